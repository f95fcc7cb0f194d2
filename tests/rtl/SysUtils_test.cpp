// Format, name comparisons, conversions and atomic file writing.
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/TestSupport.h"

using namespace Plexaro;

namespace {

// Each case gives a format text, its arguments and the exact output; the loop tags any failure
// with its format. Worked example: "%3d|%.3d" with 7 gives "  7" (a width pads with spaces) and
// "007" (a precision on an integer pads with zeros), while "%.2s" on "abcdef" cuts it to "ab".
TEST(Format, Table) {
  struct Case {
    std::string format;
    std::vector<TVarRec> args;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"Unknown alias name %s", {"IBLocal"}, "Unknown alias name IBLocal"},
      {"Cannot read \"%s\" of \"%s\"", {"ConfigFileName5", "\\SOFTWARE\\Plexaro"},
       "Cannot read \"ConfigFileName5\" of \"\\SOFTWARE\\Plexaro\""},
      {"%d rows, %u left, %x hex, 100%%", {-12, 7u, 255}, "-12 rows, 7 left, ff hex, 100%"},
      {"[%5s][%-5s][%.2s]", {"ab", "ab", "abcdef"}, "[   ab][ab   ][ab]"},
      {"%3d|%.3d", {7, 7}, "  7|007"},
      {"%.2f", {3.14159}, "3.14"},
      {"%s and %s", {std::string("x"), 5}, "x and 5"},
  };
  for (const auto &c : cases) EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
  // Too few arguments for the specifiers, and a text given to %d, both raise EConvertError instead
  // of printing something partial.
  EXPECT_THROW(Format("%s %s", {"only one"}), EConvertError);
  EXPECT_THROW(Format("%d", {"text"}), EConvertError);
}

TEST(Names, AsciiFoldingOnly) {
  EXPECT_TRUE(SameText("DriverName", "DRIVERNAME"));
  EXPECT_FALSE(SameText("\xc3\xa9", "\xc3\x89"));  // é and É stay distinct
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_EQ(CompareText("abc", "ABC"), 0);
  // When one text is a prefix of the other, the longer one sorts after it, so "abcd" is greater
  // than "ABC".
  EXPECT_GT(CompareText("abcd", "ABC"), 0);
  EXPECT_EQ(Trim("  \t x y \r\n"), "x y");
  // The result is a zero-based offset found without regard to case: "select * from t" has six
  // letters, a space, an asterisk and a space before "from", so 9.
  EXPECT_EQ(PosText("FROM", "select * from t"), 9u);
}

TEST(Conversions, IntegersFloatsAndQuotes) {
  EXPECT_EQ(StrToInt(" 42 "), 42);
  EXPECT_THROW(StrToInt("4x"), EConvertError);
  // 99999999999 is past the 32-bit range, so it is refused rather than cut down.
  EXPECT_THROW(StrToInt("99999999999"), EConvertError);
  EXPECT_EQ(StrToIntDef("", -1), -1);
  // 2^53 + 1 cannot be held by a double, yet it comes back exact.
  EXPECT_EQ(StrToInt64("9007199254740993"), 9007199254740993LL);
  EXPECT_EQ(FloatToStr(0.1), "0.1");
  // FloatToStr writes enough digits for StrToFloat to give back the same double.
  EXPECT_EQ(StrToFloat(FloatToStr(1.0 / 3.0)), 1.0 / 3.0);
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(AnsiDequotedStr("\"a\"\"b\"", '"'), "a\"b");
  // The final true matches without regard to case, so both ".DBF" and ".dbf" are removed.
  EXPECT_EQ(StringReplaceAll("a.DBF b.dbf", ".dbf", "", true), "a b");
}

TEST(Assertion, NamesUnitAndLineWithoutFolders) {
  try {
    PLEXARO_ASSERT(1 == 2);
    FAIL();
  } catch (const EAssertionFailed &e) {
    std::string m = e.Message();
    // The message names the file and the line, and has no slash, so the folders of the path are
    // left out.
    EXPECT_NE(m.find("SysUtils_test.cpp, line "), std::string::npos) << m;
    EXPECT_EQ(m.find('/'), std::string::npos) << m;
  }
}

TEST(Files, AtomicWriteIsOwnerOnlyAndReplacesWhole) {
  Testing::TempDir dir;
  std::string path = dir.File("a.ini");
  WriteFileAtomically(path, "[x]\nPassword=secret\n", 0600);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The new text is shorter than the old one, and no tail of the old content may remain.
  WriteFileAtomically(path, "short", 0644);
  EXPECT_EQ(ReadFileToString(path), "short");
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // an existing file keeps its mode
  // A destination whose folder does not exist raises EInOutError.
  EXPECT_THROW(WriteFileAtomically(dir.File("missing/dir/f"), "x"), EInOutError);
  EXPECT_TRUE(FileExists(path));
  // A directory does not count as a file.
  EXPECT_FALSE(FileExists(dir.Path()));
  EXPECT_EQ(ExtractFilePath("/a/b/c.ini"), "/a/b/");
  // The dot in the folder "a.b" is not read as an extension, so ".ini" is appended to the whole
  // path.
  EXPECT_EQ(ChangeFileExt("/a.b/c", ".ini"), "/a.b/c.ini");
}

// Field, key and parameter lists: trimmed items, empty ones left out or kept in place, and
// with quotes on, a separator inside double quotes belongs to the name.
TEST(SplitList, ItemsOfASeparatedList) {
  using Items = std::vector<std::string>;
  // With quotes on, an unclosed quote ("\"open;A") keeps the rest as one item, and a quoted blank
  // ("\" \"") is not empty after trimming, so it stays.
  const struct Case {
    const char *List;
    TListSplit How;
    Items Expected;
  } cases[] = {
      {"", {}, {}},
      {"A", {}, {"A"}},
      {"A; B ;C", {}, {"A", "B", "C"}},
      {";A;;B;", {}, {"A", "B"}},
      {" ; ", {}, {}},
      {";A;;B;", {.KeepEmpty = true}, {"", "A", "", "B", ""}},
      {"", {.KeepEmpty = true}, {}},
      {" A; B", {.KeepEmpty = true, .Trimmed = false}, {" A", " B"}},
      {"A;;C", {.KeepEmpty = true, .Trimmed = false}, {"A", "", "C"}},
      {"\"a;b\"; C", {}, {"\"a", "b\"", "C"}},
      {"\"a;b\"; C", {.Quoted = true}, {"\"a;b\"", "C"}},
      {"\"x\"\"y;z\";W", {.Quoted = true}, {"\"x\"\"y;z\"", "W"}},
      {"\"open;A", {.Quoted = true}, {"\"open;A"}},
      {" ; \" \" ;", {.Quoted = true}, {"\" \""}},
  };
  for (const Case &c : cases) EXPECT_EQ(SplitList(c.List, ';', c.How), c.Expected) << c.List;
  // Called without options, empty items are dropped: "a, b,,c" gives three items.
  EXPECT_EQ(SplitList("a, b,,c", ','), (Items{"a", "b", "c"}));
}

}  // namespace
