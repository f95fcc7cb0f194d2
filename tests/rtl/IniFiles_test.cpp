// The in-memory INI file: the reading rules, look-ups without case, byte-order marks, and the
// whole-file write-back with its permissions and refusals.
#include "platform/rtl/IniFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/rtl/Strings.h"
#include "tests/support/TestSupport.h"

using namespace Plexaro;
using Plexaro::Testing::TempDir;

namespace {

using Lines = std::vector<std::string>;

// Flattens GetStrings into a vector so whole layouts can be compared with EXPECT_EQ.
Lines ContentOf(const TMemIniFile &ini) {
  TStringList list;
  ini.GetStrings(&list);
  Lines lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list[i]);
  return lines;
}

// Returns one section's entries as "key=value", or the bare key for lines that had no equals sign.
Lines SectionValues(const TMemIniFile &ini, const std::string &section) {
  TStringList list;
  ini.ReadSectionValues(section, &list);
  Lines lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list[i]);
  return lines;
}

// Keeps only the permission bits; if stat fails, the failure is reported and the zeroed struct
// gives 0.
unsigned ModeOf(const std::string &path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

// Sorted file names, used to prove that a write-back leaves no temporary file behind.
std::vector<std::string> FolderEntries(const std::string &folder) {
  std::vector<std::string> names;
  for (const auto &e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Test-side UTF-16 encoder for the short texts below.
std::string Utf16(const std::u16string &text, bool bigEndian) {
  // Each UTF-16 code unit becomes two bytes, high first for big-endian. A character beyond U+FFFF
  // is already two units (a surrogate pair) in a u16string, so it needs no special case.
  std::string out;
  for (char16_t u : text) {
    char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

struct ParseCase {
  const char *name;
  std::string text;
  Lines content;  // what GetStrings gives: each section, its entries, a blank line
};

// Lets gtest name each case by its name field instead of dumping its bytes.
void PrintTo(const ParseCase &c, std::ostream *os) { *os << c.name; }

class IniParsing : public ::testing::TestWithParam<ParseCase> {};

// Each case writes its text to a file, loads it, and compares the flattened content.
TEST_P(IniParsing, ReadsAsTheClassLibraryDoes) {
  TempDir dir;
  dir.Write("a.ini", GetParam().text);
  TMemIniFile ini(dir.File("a.ini"));
  EXPECT_EQ(ContentOf(ini), GetParam().content);
}

// Worked rules: a line splits at its first '=', so "Filter = a = b" keeps "a = b" as the value. A
// header repeated in other case appends to the first section, under its first spelling. A lone CR
// ends a line just as CRLF does. Lines before any header are dropped. Sections with no entries are
// kept.
INSTANTIATE_TEST_SUITE_P(
    Rules, IniParsing,
    ::testing::Values(
        ParseCase{"CommentsAndBlankLinesSkipped",
                  "[A]\n; a comment\n\n   \n  ;indented\nk=v\n",
                  {"[A]", "k=v", ""}},
        ParseCase{
            "BlanksAroundEqualsDropped", "[A]\n  Key   =   some value  \n", {"[A]", "Key=some value", ""}},
        ParseCase{"SplitAtTheFirstEquals", "[A]\nFilter = a = b\n", {"[A]", "Filter=a = b", ""}},
        ParseCase{"LineWithoutEqualsIsAKey", "[A]\n  flag  \nk=\n", {"[A]", "flag", "k=", ""}},
        ParseCase{"LinesBeforeFirstSectionIgnored", "orphan=1\nstray\n[A]\nk=v\n", {"[A]", "k=v", ""}},
        ParseCase{"RepeatedSectionInOtherCaseContinuesFirst",
                  "[Alias]\na=1\n[Other]\nz=9\n[ALIAS]\nb=2\n",
                  {"[Alias]", "a=1", "b=2", "", "[Other]", "z=9", ""}},
        ParseCase{"CrLfAndLoneCr", "[A]\r\na=1\r\nb=2\rc=3\r\n", {"[A]", "a=1", "b=2", "c=3", ""}},
        ParseCase{"SectionNameTrimmed", "  [  Spaced Name  ]  \nk=v", {"[Spaced Name]", "k=v", ""}},
        ParseCase{"UnclosedBracketIsAnEntry", "[A]\n[notasection\n", {"[A]", "[notasection", ""}},
        ParseCase{"EmptyAndCommentOnlySectionsKept",
                  "[Empty]\n[Comments]\n; only\n;this\n[Full]\nk=v\n",
                  {"[Empty]", "", "[Comments]", "", "[Full]", "k=v", ""}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(IniLookups, SectionsAndKeysMatchWithoutCaseAndKeepTheirOrder) {
  TempDir dir;
  dir.Write("a.ini", "[Alias]\nDriverName=Sqlite\nflag\nDatabase=x.db\n[Only Comments]\n;c\n");
  TMemIniFile ini(dir.File("a.ini"));
  EXPECT_EQ(ini.ReadString("ALIAS", "drivername", "d"), "Sqlite");
  // A bare key reads as an empty string, yet ValueExists counts it as present.
  EXPECT_EQ(ini.ReadString("alias", "FLAG", "d"), "");
  EXPECT_TRUE(ini.ValueExists("Alias", "FLAG"));
  EXPECT_EQ(ini.ReadString("alias", "missing", "d"), "d");
  EXPECT_EQ(ini.ReadString("missing", "DriverName", "d"), "d");
  EXPECT_EQ(SectionValues(ini, "aLiAs"), (Lines{"DriverName=Sqlite", "flag", "Database=x.db"}));

  TStringList keys, sections;
  ini.ReadSection("Alias", &keys);
  EXPECT_EQ(keys.CommaText(), "DriverName,flag,Database");
  ini.ReadSections(&sections);
  // CommaText quotes the section name that contains a blank.
  EXPECT_EQ(sections.CommaText(), "Alias,\"Only Comments\"");

  // A section that holds no entry does not count as existing, though it is kept.
  EXPECT_TRUE(ini.SectionExists("alias"));
  EXPECT_FALSE(ini.SectionExists("Only Comments"));
  EXPECT_TRUE(ini.HasSection("only comments"));
  EXPECT_FALSE(ini.SectionExists("Nowhere"));
}

TEST(IniLookups, NumbersAndBooleans) {
  TMemIniFile ini("");
  struct Case {
    const char *text;
    int integer;
    bool boolean;
  };
  // ReadInteger takes decimal, "0x" hex and "$" hex; unreadable, empty or out-of-int-range text
  // gives the default 7. Of these texts only "0" reads as false; the default passed to ReadBool is
  // true.
  const Case cases[] = {{"12", 12, true},  {"-3", -3, true},    {"0", 0, false}, {"0x1F", 31, true},
                        {"$10", 16, true}, {"twelve", 7, true}, {"", 7, true},   {"99999999999", 7, true}};
  for (const Case &c : cases) {
    ini.WriteString("S", "k", c.text);
    EXPECT_EQ(ini.ReadInteger("S", "k", 7), c.integer) << c.text;
    EXPECT_EQ(ini.ReadBool("S", "k", true), c.boolean) << c.text;
  }
  EXPECT_EQ(ini.ReadInteger("S", "missing", 5), 5);
  // A missing key gives ReadBool's default.
  EXPECT_FALSE(ini.ReadBool("S", "missing", false));
  ini.WriteInteger("S", "n", -42);
  ini.WriteBool("S", "b", true);
  EXPECT_EQ(ini.ReadString("S", "n", ""), "-42");
  // WriteBool stores true as "1", which ReadBool reads back as true.
  EXPECT_EQ(ini.ReadString("S", "b", ""), "1");
}

TEST(IniFileAccess, MissingOrEmptyNameGivesAnEmptyObject) {
  TempDir dir;
  // An empty name, a missing file and a folder all load as empty content, and FileName keeps the
  // name as given.
  for (const std::string &name : {std::string(), dir.File("none.ini"), dir.Path()}) {
    TMemIniFile ini(name);
    EXPECT_TRUE(ContentOf(ini).empty()) << name;
    EXPECT_EQ(ini.FileName(), name);
  }
  TMemIniFile unnamed("");
  unnamed.WriteString("S", "k", "v");
  // With no file name, write-back throws EInOutError.
  EXPECT_THROW(unnamed.UpdateFile(), EInOutError);
}

// bom is the byte prefix written before the text; utf16 and bigEndian choose how the text itself
// is encoded.
struct EncodingCase {
  const char *name;
  std::string bom;
  bool utf16;
  bool bigEndian;
};

void PrintTo(const EncodingCase &c, std::ostream *os) { *os << c.name; }

class IniEncoding : public ::testing::TestWithParam<EncodingCase> {};

// Read in the encoding the mark names, written back in the same one.
TEST_P(IniEncoding, ConvertedOnReadingAndKeptOnWriting) {
  const EncodingCase &c = GetParam();
  // The text mixes 2-, 3- and 4-byte UTF-8 characters; the last lies beyond U+FFFF, so in UTF-16
  // it needs a surrogate pair.
  const std::u16string text16 = u"[Müller]\r\nName=Straße 5 € \U0001D11E\r\n";
  const std::string text8 = "[Müller]\r\nName=Straße 5 € \U0001D11E\r\n";
  TempDir dir;
  dir.Write("a.ini", c.bom + (c.utf16 ? Utf16(text16, c.bigEndian) : text8));
  TMemIniFile ini(dir.File("a.ini"));
  EXPECT_EQ(ini.ReadString("MÜLLER", "name", ""), "");  // non-ASCII letters do not fold
  EXPECT_EQ(ini.ReadString("Müller", "NAME", ""), "Straße 5 € \U0001D11E");

  ini.WriteString("Müller", "Ort", "Köln");
  ini.UpdateFile();
  // After write-back the line endings are LF even though the file was read with CRLF, and the mark
  // and the encoding are kept.
  const std::u16string expected16 = u"[Müller]\nName=Straße 5 € \U0001D11E\nOrt=Köln\n\n";
  const std::string expected8 = "[Müller]\nName=Straße 5 € \U0001D11E\nOrt=Köln\n\n";
  EXPECT_EQ(ReadFileToString(dir.File("a.ini")),
            c.bom + (c.utf16 ? Utf16(expected16, c.bigEndian) : expected8));
}

// Four cases: no mark (read as UTF-8), the UTF-8 mark, and the two UTF-16 byte orders.
INSTANTIATE_TEST_SUITE_P(Marks, IniEncoding,
                         ::testing::Values(EncodingCase{"NoMarkIsUtf8", "", false, false},
                                           EncodingCase{"Utf8Mark", "\xEF\xBB\xBF", false, false},
                                           EncodingCase{"Utf16LittleEndian", "\xFF\xFE", true, false},
                                           EncodingCase{"Utf16BigEndian", "\xFE\xFF", true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Write-back drops comments, keeps the order of sections and entries, adds new keys at the end of
// their section and new sections at the end of the file, and ends every section, empty ones too,
// with a blank line.
TEST(IniWriteBack, WholeFileInOrderWithoutComments) {
  TempDir dir;
  dir.Write("a.ini", "; header\n[B]\nx=1\n; note\ny=2\n[Empty]\n[A]\nz=3\n");
  TMemIniFile ini(dir.File("a.ini"));
  ini.WriteString("b", "X", "changed");  // the first spelling of section and key stays
  ini.WriteString("New", "k", "v");
  ini.WriteString("A", "added", "");
  ini.UpdateFile();
  EXPECT_EQ(ReadFileToString(dir.File("a.ini")),
            "[B]\nx=changed\ny=2\n\n[Empty]\n\n[A]\nz=3\nadded=\n\n[New]\nk=v\n\n");
  EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"a.ini"}));  // no temporary left
  // A fresh load of the written file must give the same content as the in-memory object.
  EXPECT_EQ(ContentOf(TMemIniFile(dir.File("a.ini"))), ContentOf(ini));
}

TEST(IniWriteBack, NewFileIsOwnerOnlyAndAnExistingFileKeepsItsMode) {
  TempDir dir;
  TMemIniFile created(dir.File("new.ini"));
  created.WriteString("Alias", "Password", "secret");
  created.UpdateFile();
  // A file created by write-back gets mode 0600 (owner only), while an existing file's mode, here
  // 0644, is kept.
  EXPECT_EQ(ModeOf(dir.File("new.ini")), 0600u);

  dir.Write("shared.ini", "[A]\nk=v\n");
  ASSERT_EQ(::chmod(dir.File("shared.ini").c_str(), 0644), 0);
  TMemIniFile existing(dir.File("shared.ini"));
  existing.WriteString("A", "k", "w");
  existing.UpdateFile();
  EXPECT_EQ(ModeOf(dir.File("shared.ini")), 0644u);
}

// A configuration file reached through a symbolic link: the link stays, the file it names is
// replaced in its own folder and keeps its mode; one created through a dangling link is
// owner-only.
TEST(IniWriteBack, ASymlinkedFileIsWrittenAtItsTargetAndTheLinkStays) {
  namespace fs = std::filesystem;
  // A target starting with '@' stands for an absolute path inside the temporary folder; other
  // targets are written relative, as given.
  struct Case {
    const char *Name;
    std::vector<std::pair<std::string, std::string>> Links;  // link -> its target, as written
    std::string Target;                                      // the file finally written
    bool Exists;
  };
  // The chain case goes through two links; in the dangling case the target does not exist yet and
  // is created through the link.
  const Case cases[] = {
      {"relative", {{"conf/alias.ini", "../store/alias.ini"}}, "store/alias.ini", true},
      {"absolute", {{"conf/alias.ini", "@/store/alias.ini"}}, "store/alias.ini", true},
      {"chain", {{"conf/alias.ini", "next.ini"}, {"conf/next.ini", "../store/alias.ini"}}, "store/alias.ini", true},
      {"dangling", {{"conf/alias.ini", "../store/alias.ini"}}, "store/alias.ini", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    fs::create_directory(dir.File("conf"));
    fs::create_directory(dir.File("store"));
    if (c.Exists) {
      dir.Write(c.Target, "[A]\nk=v\n");
      ASSERT_EQ(::chmod(dir.File(c.Target).c_str(), 0640), 0);
    }
    // Links are made only after the target is written, so the relative and absolute links resolve
    // to a real file.
    for (const auto &[link, target] : c.Links)
      fs::create_symlink(target[0] == '@' ? dir.Path() + target.substr(1) : target, dir.File(link));
    TMemIniFile ini(dir.File("conf/alias.ini"));
    ini.WriteString("A", "Password", "secret");
    ini.UpdateFile();
    for (const auto &[link, target] : c.Links) EXPECT_TRUE(fs::is_symlink(dir.File(link))) << link;
    EXPECT_FALSE(fs::is_symlink(dir.File(c.Target)));
    EXPECT_NE(ReadFileToString(dir.File(c.Target)).find("Password=secret"), std::string::npos);
    // An existing target keeps its 0640 mode, and a file created through the dangling link is
    // owner-only.
    EXPECT_EQ(ModeOf(dir.File(c.Target)), c.Exists ? 0640u : 0600u);
    EXPECT_EQ(FolderEntries(dir.File("store")), (std::vector<std::string>{"alias.ini"}));  // no temporary left
    // conf must hold only the links, which means no file was written beside them.
    EXPECT_EQ(FolderEntries(dir.File("conf")).size(), c.Links.size());
  }
}

// Each refused write would read back differently. A CR or LF in any part would start new lines, an
// '=' in a key would move the split, and a key starting ';' is a comment. Key "[k" with value "v]"
// would form the line "[k=v]", a section header. The content must stay unchanged after every
// refusal.
TEST(IniWriteBack, TextThatWouldNotReadBackIsRefused) {
  TMemIniFile ini("");
  ini.WriteString("A", "k", "v");
  const Lines before = ContentOf(ini);
  EXPECT_THROW(ini.WriteString("A", "k", "x\n[Other]\nPassword=p"), EIniFileException);
  EXPECT_THROW(ini.WriteString("A", "k", "x\ry"), EIniFileException);
  EXPECT_THROW(ini.WriteString("A\n[B", "k", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("A", "User=admin", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("A", ";k", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("A", "[k", "v]"), EIniFileException);
  EXPECT_EQ(ContentOf(ini), before);
}

// Reading trims names and values, so blanks or tabs at their ends would read back trimmed: a
// key "  Password  " would set the alias's Password, a section "  Main  " merge into "Main".
TEST(IniWriteBack, BlanksAtTheEndsOfNamesAndValuesAreRefused) {
  // Refused cases put a blank or tab at either end of the section, key or value, or make a name or
  // value only a blank.
  struct Case {
    const char *section, *key, *value;
  };
  const Case refused[] = {
      {"Main", "  Password  ", "p"}, {"Main", "\tPassword", "p"}, {"Main", "Password ", "p"},
      {"  Main  ", "k", "v"},        {"Main\t", "k", "v"},        {" Main", "k", "v"},
      {"Main", "k", " v"},           {"Main", "k", "v "},          {"Main", "k", "\tv"},
      {"Main", "k", "v\t"},          {"Main", "k", " "},           {"Main", " ", "v"},
  };
  TempDir dir;
  TMemIniFile ini(dir.File("a.ini"));
  ini.WriteString("Main", "Password", "secret");
  const Lines before = ContentOf(ini);
  // Each refusal must leave the existing content untouched.
  for (const Case &c : refused) {
    EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), EIniFileException)
        << "[" << c.section << "] \"" << c.key << "\" = \"" << c.value << "\"";
    EXPECT_EQ(ContentOf(ini), before) << c.section << "|" << c.key << "|" << c.value;
  }
  EXPECT_THROW(ini.AddSection("  Main  "), EIniFileException);
  EXPECT_THROW(ini.AddSection("Other\t"), EIniFileException);
  EXPECT_EQ(ContentOf(ini), before);

  // Blanks inside names and values, and an empty value, are kept and read back as written.
  ini.WriteString("Main Alias", "User Name", "a  b");
  // An empty value is written as "Empty=" and reads back as an empty string, not as the default.
  ini.WriteString("Main Alias", "Empty", "");
  ini.UpdateFile();
  TMemIniFile reread(dir.File("a.ini"));
  EXPECT_EQ(reread.ReadString("main alias", "user name", "d"), "a  b");
  EXPECT_EQ(reread.ReadString("Main Alias", "Empty", "d"), "");
  EXPECT_EQ(reread.ReadString("Main", "Password", "d"), "secret");
}

TEST(IniLookups, ManySectionsAreFoundWithoutRegardToCase) {
  constexpr int Count = 50000;
  std::string text;
  text.reserve(Count * 30);
  // 50000 distinct sections exercise look-ups that ignore case over many names.
  for (int i = 0; i < Count; ++i) text += "[Alias" + std::to_string(i) + "]\nDatabase=db" + std::to_string(i) + "\n";
  // Headers that come again in other case continue their first section.
  text += "[ALIAS0]\nUser_Name=first\n[alias" + std::to_string(Count - 1) + "]\nUser_Name=last\n";
  TempDir dir;
  dir.Write("many.ini", text);
  TMemIniFile ini(dir.File("many.ini"));

  TStringList sections;
  ini.ReadSections(&sections);
  // The count stays at 50000 because the two repeated headers continue existing sections instead
  // of adding new ones.
  ASSERT_EQ(sections.Count(), Count);
  EXPECT_EQ(sections[0], "Alias0");
  EXPECT_EQ(sections[Count - 1], "Alias" + std::to_string(Count - 1));
  EXPECT_EQ(SectionValues(ini, "alias0"), (Lines{"Database=db0", "User_Name=first"}));
  const std::string last = "ALIAS" + std::to_string(Count - 1);
  EXPECT_EQ(SectionValues(ini, last), (Lines{"Database=db" + std::to_string(Count - 1), "User_Name=last"}));
  EXPECT_EQ(ini.ReadString("aLiAs12345", "DATABASE", "d"), "db12345");
  EXPECT_FALSE(ini.HasSection("Alias" + std::to_string(Count)));

  // The index follows erasing, adding and clearing.
  ini.EraseSection("alias5");
  // Erasing one section must not break look-ups of its neighbours or of the last section.
  EXPECT_FALSE(ini.HasSection("Alias5"));
  EXPECT_EQ(ini.ReadString("Alias6", "Database", "d"), "db6");
  EXPECT_EQ(ini.ReadString("Alias" + std::to_string(Count - 1), "Database", "d"),
            "db" + std::to_string(Count - 1));
  // A section written again after being erased is added at the end, under the spelling used in
  // this call.
  ini.WriteString("alias5", "Database", "again");
  ini.ReadSections(&sections);
  EXPECT_EQ(sections[Count - 1], "alias5");
  EXPECT_EQ(ini.ReadString("ALIAS5", "Database", "d"), "again");
  // After Clear, AddSection creates a section that exists but holds no keys.
  ini.Clear();
  EXPECT_FALSE(ini.HasSection("Alias6"));
  ini.AddSection("Alias6");
  EXPECT_TRUE(ini.HasSection("alias6"));
  EXPECT_FALSE(ini.ValueExists("Alias6", "Database"));
}

// DeleteKey removes every entry of a repeated key. AddSection with an existing name in other case
// ("c") adds nothing, while a new name is appended at the end.
TEST(IniEditing, EraseDeleteClearAndStrings) {
  TMemIniFile ini("");
  TStringList lines;
  lines.SetText("[A]\nk=1\nk=2\nj=3\n[B]\nx=1\n[C]\n");
  ini.SetStrings(&lines);
  ini.DeleteKey("a", "K");  // both entries of the key go
  EXPECT_EQ(SectionValues(ini, "A"), (Lines{"j=3"}));
  EXPECT_FALSE(ini.ValueExists("A", "k"));
  ini.EraseSection("b");
  EXPECT_EQ(ContentOf(ini), (Lines{"[A]", "j=3", "", "[C]", ""}));
  ini.AddSection("c");
  ini.AddSection("D");
  EXPECT_EQ(ContentOf(ini), (Lines{"[A]", "j=3", "", "[C]", "", "[D]", ""}));
  ini.Clear();
  EXPECT_TRUE(ContentOf(ini).empty());
}

// Rename without reload only changes the file name and keeps the loaded entries; with reload the
// content is replaced by the new file's.
TEST(IniEditing, RenameWithAndWithoutReload) {
  TempDir dir;
  dir.Write("one.ini", "[A]\nk=1\n");
  dir.Write("two.ini", "[B]\nk=2\n");
  TMemIniFile ini(dir.File("one.ini"));
  ini.Rename(dir.File("two.ini"), false);
  EXPECT_EQ(ini.ReadString("A", "k", ""), "1");
  ini.Rename(dir.File("two.ini"), true);
  EXPECT_EQ(ContentOf(ini), (Lines{"[B]", "k=2", ""}));
}

}  // namespace
