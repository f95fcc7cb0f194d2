// String lists: name=value lines, text and delimited forms, sorting with duplicate rules,
// change events, assignment, ownership and index errors.
#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "tests/support/TestSupport.h"

using namespace Plexaro;

namespace {

using Lines = std::vector<std::string>;

const std::string Grusse = "Gr\xC3\xBC\xC3\x9F\x65";  // "Grüße" in UTF-8

// Copies the lines through operator[] so tests compare plain vectors and a failure prints every
// line.
Lines LinesOf(const TStrings &list) {
  Lines lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list[i]);
  return lines;
}

// Clears first, so afterwards the list holds exactly the given lines.
void Fill(TStrings &list, const Lines &lines) {
  list.Clear();
  for (const auto &s : lines) list.Add(s);
}

// Counts its own destruction, to check what an owning list frees.
class TTracked : public TObject {
 public:
  explicit TTracked(int *freed) : FFreed(freed) {}
  ~TTracked() override { ++*FFreed; }

 private:
  int *FFreed;
};

TEST(StringListValues, NamesValuesAndDeletingByEmptyValue) {
  TStringList list;
  // The text holds a line with no separator, a value that contains the separator, and a line whose
  // name is empty.
  list.SetText("DriverName=Sqlite\nDatabase=customers.db\nnoseparator\nFilter=a=b\n=anonymous\n");
  EXPECT_EQ(list.Values("drivername"), "Sqlite");
  EXPECT_EQ(list.Values("DATABASE"), "customers.db");
  EXPECT_EQ(list.Values("Filter"), "a=b");  // only the first separator splits
  // A line without a separator has no value, and IndexOfName does not find it.
  EXPECT_EQ(list.Values("noseparator"), "");
  EXPECT_EQ(list.Values("missing"), "");
  // Names match without regard to case; Filter is the fourth line, so its index is 3.
  EXPECT_EQ(list.IndexOfName("FILTER"), 3);
  EXPECT_EQ(list.IndexOfName("noseparator"), -1);

  const Lines names = {"DriverName", "Database", "", "Filter", ""};
  const Lines values = {"Sqlite", "customers.db", "", "a=b", "anonymous"};
  for (int i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list.Names(i), names[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(list.ValueFromIndex(i), values[static_cast<size_t>(i)]) << i;
  }

  list.SetValues("DATABASE", "orders.db");  // replaced in place, the new spelling of the name
  list.SetValues("User_Name", "sysdba");     // a new name goes to the end
  list.SetValues("drivername", "");          // an empty value deletes the line
  list.SetValues("NotThere", "");            // and deletes nothing when the name is absent
  EXPECT_EQ(LinesOf(list),
            (Lines{"DATABASE=orders.db", "noseparator", "Filter=a=b", "=anonymous", "User_Name=sysdba"}));

  // Only the separator changes; the part after it keeps its leading blank.
  list.SetNameValueSeparator(':');
  list.Clear();
  list.Add("Host: db1");
  EXPECT_EQ(list.Names(0), "Host");
  EXPECT_EQ(list.Values("host"), " db1");
}

TEST(StringListValues, SettingAValueOnASortedListKeepsItSorted) {
  TStringList list;
  list.SetSorted(true);
  // On a sorted list a new name goes to its sorted place rather than the end: b was added first
  // but ends up second.
  list.SetValues("b", "2");
  list.SetValues("a", "1");
  EXPECT_EQ(LinesOf(list), (Lines{"a=1", "b=2"}));
  list.SetValues("a", "");
  EXPECT_EQ(LinesOf(list), (Lines{"b=2"}));
}

TEST(StringListText, SplitsAtEveryLineBreakAndJoinsWithLineFeeds) {
  struct Case {
    std::string text;
    Lines lines;
  };
  // CR, LF and CR LF each end one line; a final break adds no empty line, while a lone break gives
  // one empty line.
  const std::vector<Case> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then CR are two breaks
      {"\n", {""}},
      {"select *\r\nfrom \"My Table\"\r\n", {"select *", "from \"My Table\""}},
  };
  TStringList list;
  for (const auto &c : cases) {
    list.SetText(c.text);
    EXPECT_EQ(LinesOf(list), c.lines) << c.text;
  }
  Fill(list, {"a", "", "b"});
  // Text ends every line, the last included, with one line feed; an empty list gives an empty
  // string.
  EXPECT_EQ(list.Text(), "a\n\nb\n");
  list.Clear();
  EXPECT_EQ(list.Text(), "");
}

TEST(StringListText, FilesRoundTripAsUtf8) {
  Testing::TempDir dir;
  // The file starts with three marker bytes and uses CR LF; the expected lines show that both are
  // dropped on load.
  dir.Write("in.txt", "\xEF\xBB\xBF" + Grusse + "\r\nb");
  TStringList list;
  list.LoadFromFile(dir.File("in.txt"));
  EXPECT_EQ(LinesOf(list), (Lines{Grusse, "b"}));
  list.SaveToFile(dir.File("out.txt"));
  // Saving writes LF endings and no leading marker bytes.
  EXPECT_EQ(ReadFileToString(dir.File("out.txt")), Grusse + "\nb\n");
  EXPECT_THROW(list.LoadFromFile(dir.File("missing.txt")), EInOutError);
}

TEST(StringListDelimited, CommaTextRoundTrips) {
  struct Case {
    Lines lines;
    std::string text;
  };
  // Items with blanks, commas, quotes or tabs are quoted, with inner quotes doubled; a single
  // empty item becomes two quotes so it is not read back as an empty list, while empty items among
  // others stay bare.
  const std::vector<Case> cases = {
      {{}, ""},
      {{""}, "\"\""},
      {{"a", "b"}, "a,b"},
      {{"a b", "c"}, "\"a b\",c"},
      {{"a,b"}, "\"a,b\""},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"a", "", "b"}, "a,,b"},
      {{"a", ""}, "a,"},
      {{"", ""}, ","},
      {{"tab\tin"}, "\"tab\tin\""},
      {{"it's"}, "it's"},
      {{Grusse}, Grusse},  // non-ASCII bytes are no blanks
  };
  TStringList list;
  for (const auto &c : cases) {
    Fill(list, c.lines);
    EXPECT_EQ(list.CommaText(), c.text) << c.text;
    // Each case writes and then reads back, so both directions are checked.
    list.SetCommaText(c.text);
    EXPECT_EQ(LinesOf(list), c.lines) << c.text;
  }
}

TEST(StringListDelimited, ReadingSplitsAtBlanksUnlessStrict) {
  struct Case {
    char delimiter;
    bool strict;
    std::string text;
    Lines lines;
  };
  // Without strict, blanks split items like the delimiter and blanks around items are trimmed; a
  // quoted item ends at its closing quote, so text right after it starts a new item, and a missing
  // closing quote runs to the end. Strict splits only at the delimiter and keeps blanks.
  const std::vector<Case> cases = {
      {',', false, "a b", {"a", "b"}},
      {',', false, "  a ,  b  ", {"a", "b"}},
      {',', false, "a, ,b", {"a", "", "b"}},
      {',', false, "\"a\"b,c", {"a", "b", "c"}},
      {',', false, "\"unterminated, still", {"unterminated, still"}},
      {',', false, "   ", {}},
      {';', false, "A;B C", {"A", "B", "C"}},
      {';', false, "A;\"B C\";\"x;y\"", {"A", "B C", "x;y"}},
      {';', true, "A;B C", {"A", "B C"}},
      {';', true, " A ; B", {" A ", " B"}},
      {';', true, "\"q;uoted\";x", {"q;uoted", "x"}},
  };
  TStringList list;
  for (const auto &c : cases) {
    list.SetDelimiter(c.delimiter);
    list.SetStrictDelimiter(c.strict);
    list.SetDelimitedText(c.text);
    EXPECT_EQ(LinesOf(list), c.lines) << c.text << " strict " << c.strict;
  }
}

TEST(StringListDelimited, WritingQuotesByTheListsSettings) {
  TStringList list;
  Fill(list, {"ID", "FIRST NAME", "it's", "a;b"});
  list.SetDelimiter(';');
  // Not strict, a blank forces quotes because it would split on reading; strict, only the
  // delimiter and the quote character do.
  EXPECT_EQ(list.DelimitedText(), "ID;\"FIRST NAME\";it's;\"a;b\"");
  list.SetStrictDelimiter(true);
  EXPECT_EQ(list.DelimitedText(), "ID;FIRST NAME;it's;\"a;b\"");
  list.SetQuoteChar('\'');
  // With ' as the quote character, it's needs quotes and its inner quote is doubled.
  EXPECT_EQ(list.DelimitedText(), "ID;FIRST NAME;'it''s';'a;b'");
  list.SetDelimitedText("'x'';y';z");
  // Reading back, a doubled quote gives one quote and the delimiter inside the quotes is kept.
  EXPECT_EQ(LinesOf(list), (Lines{"x';y", "z"}));
  // The comma form keeps its own rules whatever the delimited settings are.
  Fill(list, {"FIRST NAME", "b"});
  EXPECT_EQ(list.CommaText(), "\"FIRST NAME\",b");
  list.SetCommaText("a b,c");
  EXPECT_EQ(LinesOf(list), (Lines{"a", "b", "c"}));
}

TEST(StringListSorted, DuplicatesAndCaseSensitivity) {
  struct Case {
    bool caseSensitive;
    TDuplicates duplicates;
    Lines expected;
  };
  const Lines adds = {"beta", "Alpha", "ALPHA", "gamma", "alpha"};
  // The adds include three spellings of alpha. Ignoring case, dupIgnore keeps the first one added,
  // while dupAccept lists the equal items in reverse order of arrival; case-sensitive order puts
  // upper case first, and dupError then finds no duplicate.
  const std::vector<Case> cases = {
      {false, dupIgnore, {"Alpha", "beta", "gamma"}},  // the first spelling stays
      {true, dupIgnore, {"ALPHA", "Alpha", "alpha", "beta", "gamma"}},
      {false, dupAccept, {"alpha", "ALPHA", "Alpha", "beta", "gamma"}},
      {true, dupError, {"ALPHA", "Alpha", "alpha", "beta", "gamma"}},
  };
  for (const auto &c : cases) {
    TStringList list;
    list.SetCaseSensitive(c.caseSensitive);
    list.SetDuplicates(c.duplicates);
    list.SetSorted(true);
    for (const auto &s : adds) list.Add(s);
    EXPECT_EQ(LinesOf(list), c.expected) << c.caseSensitive << " " << c.duplicates;
  }

  TStringList pool;
  pool.SetCaseSensitive(false);
  pool.SetDuplicates(dupError);
  pool.SetSorted(true);
  pool.Add("Alpha");
  try {
    // Ignoring case, ALPHA equals Alpha, so dupError throws and the list is left unchanged.
    pool.Add("ALPHA");
    ADD_FAILURE() << "duplicate accepted";
  } catch (const EStringListError &e) {
    EXPECT_EQ(e.Message(), "String list does not allow duplicates");
  }
  EXPECT_EQ(LinesOf(pool), (Lines{"Alpha"}));
}

TEST(StringListSorted, IgnoredDuplicateKeepsItsObjectAndIndex) {
  int freed = 0;
  TTracked first(&freed), second(&freed);
  TStringList list;
  list.SetSorted(true);
  list.AddObject("b", nullptr);
  list.AddObject("Conn", &first);
  // The ignored add returns the index of the existing equal line, which keeps its own object;
  // second is never stored.
  EXPECT_EQ(list.AddObject("CONN", &second), 1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Objects(1), &first);
  EXPECT_EQ(list.IndexOfObject(&first), 1);
  EXPECT_EQ(list.IndexOfObject(&second), -1);
}

TEST(StringListSorted, FindAndIndexOf) {
  TStringList list;
  list.SetSorted(true);
  for (const char *s : {"orders", "Customer", "items", "EMPLOYEE"}) list.Add(s);
  EXPECT_EQ(LinesOf(list), (Lines{"Customer", "EMPLOYEE", "items", "orders"}));
  struct Case {
    std::string search;
    bool found;
    int index;
  };
  // A missing string reports the place it would be inserted: a before Customer at 0, f between
  // EMPLOYEE and items at 2, zz after the end at 4; IndexOf gives -1 for these.
  const std::vector<Case> cases = {
      {"customer", true, 0}, {"Employee", true, 1}, {"ORDERS", true, 3},
      {"a", false, 0},       {"f", false, 2},       {"zz", false, 4},
  };
  for (const auto &c : cases) {
    int index = -1;
    EXPECT_EQ(list.Find(c.search, index), c.found) << c.search;
    EXPECT_EQ(index, c.index) << c.search;
    EXPECT_EQ(list.IndexOf(c.search), c.found ? c.index : -1) << c.search;
  }

  list.SetCaseSensitive(true);  // re-sorts: upper case before lower case
  // The order is unchanged here because the capitalised names already sort ahead of the lower-case
  // ones.
  EXPECT_EQ(LinesOf(list), (Lines{"Customer", "EMPLOYEE", "items", "orders"}));
  int index = -1;
  EXPECT_FALSE(list.Find("customer", index));
  // Case-sensitive, Items sorts before items instead of being ignored as a duplicate.
  list.Add("Items");
  EXPECT_EQ(LinesOf(list), (Lines{"Customer", "EMPLOYEE", "Items", "items", "orders"}));
}

TEST(StringListSorted, PositionalChangesAreRefused) {
  TStringList list;
  Fill(list, {"b", "a"});
  list.SetSorted(true);
  EXPECT_EQ(LinesOf(list), (Lines{"a", "b"}));
  // Each operation would place a string by position, so on a sorted list all five are refused with
  // the same message and nothing changes.
  const std::vector<std::pair<const char *, std::function<void()>>> ops = {
      {"Insert", [&] { list.Insert(0, "z"); }},
      {"InsertObject", [&] { list.InsertObject(0, "z", nullptr); }},
      {"SetStrings", [&] { list.SetStrings(0, "z"); }},
      {"Exchange", [&] { list.Exchange(0, 1); }},
      {"Move", [&] { list.Move(0, 1); }},
  };
  for (const auto &[name, op] : ops) {
    try {
      op();
      ADD_FAILURE() << name << " accepted";
    } catch (const EStringListError &e) {
      EXPECT_EQ(e.Message(), "Operation not allowed on sorted list") << name;
    }
  }
  EXPECT_EQ(LinesOf(list), (Lines{"a", "b"}));
  // Turning Sorted off allows positional changes again and does not reorder the lines.
  list.SetSorted(false);
  list.Insert(0, "z");
  EXPECT_EQ(LinesOf(list), (Lines{"z", "a", "b"}));
}

TEST(StringListSort, SortAndCustomSortAreStable) {
  TStringList list;
  Fill(list, {"b=2", "a=10", "B=2", "c=1"});
  // Sort compares whole lines without regard to case, so a=10 comes before b=2; b=2 and B=2
  // compare equal and keep their order.
  list.Sort();
  EXPECT_EQ(LinesOf(list), (Lines{"a=10", "b=2", "B=2", "c=1"}));  // b and B keep their order
  // CustomSort passes the list and two indexes; this comparer reads the values as numbers, so 10
  // sorts last, unlike in text order.
  list.CustomSort([](TStringList *l, int i1, int i2) {
    return StrToInt(l->ValueFromIndex(i1)) - StrToInt(l->ValueFromIndex(i2));
  });
  EXPECT_EQ(LinesOf(list), (Lines{"c=1", "b=2", "B=2", "a=10"}));
  // Once Sorted is set, the list shows text order again, whatever the comparer below would give.
  list.SetSorted(true);
  list.CustomSort([](TStringList *, int i1, int i2) { return i2 - i1; });  // a sorted list stays
  EXPECT_EQ(LinesOf(list), (Lines{"a=10", "b=2", "B=2", "c=1"}));
}

TEST(StringListEvents, OneChangePerOperationAndOneAtTheFinalEndUpdate) {
  struct Case {
    const char *name;
    std::function<void(TStringList &)> op;
    int changes;
  };
  TStringList other;
  Fill(other, {"x", "y"});
  // Each case starts from a and b; every listed operation reports one change however many lines it
  // touches, and none when it changes nothing.
  const std::vector<Case> cases = {
      {"Add", [](TStringList &l) { l.Add("c"); }, 1},
      {"SetStrings", [](TStringList &l) { l.SetStrings(0, "z"); }, 1},
      {"Delete", [](TStringList &l) { l.Delete(0); }, 1},
      {"Clear", [](TStringList &l) { l.Clear(); }, 1},
      {"SetText", [](TStringList &l) { l.SetText("select *\nfrom t\nwhere 1=1\n"); }, 1},
      {"SetCommaText", [](TStringList &l) { l.SetCommaText("p,q,r"); }, 1},
      {"Assign", [&](TStringList &l) { l.Assign(&other); }, 1},
      {"AddStrings", [&](TStringList &l) { l.AddStrings(&other); }, 1},
      {"SetValues new", [](TStringList &l) { l.SetValues("k", "v"); }, 1},
      {"SetValues delete missing", [](TStringList &l) { l.SetValues("k", ""); }, 0},
      {"Move", [](TStringList &l) { l.Move(0, 1); }, 1},
      {"Adds in nested updates",
       [](TStringList &l) {
         l.BeginUpdate();
         l.Add("c");
         l.BeginUpdate();
         l.Add("d");
         l.EndUpdate();
         l.Add("e");
         l.EndUpdate();
       },
       1},
      {"Empty update",
       [](TStringList &l) {
         l.BeginUpdate();
         l.EndUpdate();
       },
       0},
  };
  for (const auto &c : cases) {
    TStringList list;
    Fill(list, {"a", "b"});
    int changes = 0, changings = 0;
    // OnChanging must fire before each OnChange, so inside the handler changings already leads
    // changes by one.
    list.OnChange = [&](TObject *sender) {
      EXPECT_EQ(sender, &list);
      EXPECT_EQ(changings, changes + 1) << "OnChanging precedes each OnChange";
      ++changes;
    };
    list.OnChanging = [&](TObject *) { ++changings; };
    c.op(list);
    EXPECT_EQ(changes, c.changes) << c.name;
    EXPECT_EQ(changings, c.changes) << c.name;
    // No case may leave an update open.
    EXPECT_EQ(list.UpdateCount(), 0) << c.name;
  }
}

TEST(StringListEvents, NestedUpdateReportsOnlyAtTheEndAndEndsOnFailure) {
  TStringList list;
  int changes = 0;
  list.OnChange = [&](TObject *) { ++changes; };
  list.BeginUpdate();
  list.BeginUpdate();
  list.Add("a");
  list.EndUpdate();
  EXPECT_EQ(changes, 0);
  list.EndUpdate();
  EXPECT_EQ(changes, 1);

  // A failing whole-text assignment still ends its update and reports what it changed.
  list.SetDuplicates(dupError);
  list.SetSorted(true);
  changes = 0;
  // X equals x without regard to case, so SetText throws after adding x and y.
  EXPECT_THROW(list.SetText("x\ny\nX\n"), EStringListError);
  EXPECT_EQ(list.UpdateCount(), 0);
  // The lines added before the failure are reported as one change.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(LinesOf(list), (Lines{"x", "y"}));
  list.Add("z");
  // A later add reports again, so the failure left no update pending.
  EXPECT_EQ(changes, 2);
}

TEST(StringListAssign, CopiesLinesAndObjectsAndKeepsOwnSettings) {
  int freed = 0;
  TTracked a(&freed), b(&freed);
  TStringList source;
  source.AddObject("zeta", &a);
  source.AddObject("Alpha", &b);
  source.AddObject("alpha", nullptr);

  TStringList copy;
  copy.Add("old");
  // Assign drops the old lines and copies both the strings and the object pointers.
  copy.Assign(&source);
  EXPECT_TRUE(copy.Equals(&source));
  EXPECT_EQ(copy.Objects(0), &a);
  EXPECT_EQ(copy.Objects(1), &b);

  TStringList sorted;
  sorted.SetSorted(true);
  sorted.Assign(&source);  // the target's own rules apply: sorted, duplicates ignored
  // Ignoring case, alpha is dropped as a duplicate of Alpha, and Alpha keeps object b.
  EXPECT_EQ(LinesOf(sorted), (Lines{"Alpha", "zeta"}));
  EXPECT_EQ(sorted.Objects(0), &b);
  EXPECT_FALSE(sorted.Equals(&source));

  copy.Assign(&copy);  // assigning a list to itself keeps it
  EXPECT_EQ(LinesOf(copy), (Lines{"zeta", "Alpha", "alpha"}));

  TPersistent notAList;
  // Assigning from anything but a string list, or from null, throws EConvertError.
  EXPECT_THROW(copy.Assign(&notAList), EConvertError);
  EXPECT_THROW(copy.Assign(nullptr), EConvertError);
  // None of these lists owns its objects, so nothing was freed.
  EXPECT_EQ(freed, 0);
}

TEST(StringListObjects, OwningListFreesWhatLeavesItButNotWhatMoves) {
  int freed = 0;
  {
    // Passing true makes the list own its objects.
    TStringList list(true);
    for (const char *s : {"a", "b", "c", "d"}) list.AddObject(s, new TTracked(&freed));
    // Move and Exchange only reorder and free nothing: a, b, c, d becomes b, c, d, a and then c,
    // b, d, a.
    list.Move(0, 3);
    list.Exchange(0, 1);
    EXPECT_EQ(LinesOf(list), (Lines{"c", "b", "d", "a"}));
    EXPECT_EQ(freed, 0);
    list.Delete(0);
    EXPECT_EQ(freed, 1);
    // Clear frees the three remaining objects; e is freed by the destructor at the end of the
    // scope.
    list.Clear();
    EXPECT_EQ(freed, 4);
    list.AddObject("e", new TTracked(&freed));
  }
  EXPECT_EQ(freed, 5);

  TTracked kept(&freed);
  {
    TStringList list;  // not owning by default
    list.AddObject("k", &kept);
    list.Delete(0);
    list.AddObject("k", &kept);
  }
  EXPECT_EQ(freed, 5);
}

TEST(StringListErrors, IndexOutOfBounds) {
  TStringList list;
  Fill(list, {"a", "b"});
  // Reads, writes, Delete, Exchange and Move fail at Count, while Insert fails only beyond it;
  // each message quotes the offending index.
  const std::vector<std::tuple<const char *, std::function<void()>, int>> ops = {
      {"Strings", [&] { (void)list.Strings(2); }, 2},
      {"operator[]", [&] { (void)list[-1]; }, -1},
      {"SetStrings", [&] { list.SetStrings(5, "x"); }, 5},
      {"Objects", [&] { (void)list.Objects(2); }, 2},
      {"SetObjects", [&] { list.SetObjects(-1, nullptr); }, -1},
      {"Names", [&] { (void)list.Names(3); }, 3},
      {"ValueFromIndex", [&] { (void)list.ValueFromIndex(2); }, 2},
      {"Delete", [&] { list.Delete(2); }, 2},
      {"Insert", [&] { list.Insert(3, "x"); }, 3},
      {"Exchange", [&] { list.Exchange(0, 2); }, 2},
      {"Move", [&] { list.Move(2, 0); }, 2},
  };
  for (const auto &[name, op, index] : ops) {
    try {
      op();
      ADD_FAILURE() << name << " accepted";
    } catch (const EStringListError &e) {
      EXPECT_EQ(e.Message(), Format("List index out of bounds (%d)", {index})) << name;
    }
  }
  list.Insert(2, "c");  // the end is a valid place to insert
  EXPECT_EQ(LinesOf(list), (Lines{"a", "b", "c"}));
}

}  // namespace
