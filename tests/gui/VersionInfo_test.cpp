// The version information written by the build and read back from files, the file date, and
// the locale-free name order.
#include <sys/stat.h>
#include <utime.h>

#include <QApplication>

#include "platform/gui/SortedList.h"
#include "platform/gui/VersionInfo.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace Plexaro;

namespace {

std::string Version(const std::string &file) {
  int a = -1, b = -1, c = -1, d = -1;
  GetFileVersionNumbers(file, a, b, c, d);
  return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." + std::to_string(d);
}

std::string Marked(const std::string &version) {
  return std::string("\x7fPLXFVER1:") + version + ";";
}

TEST(VersionInfoTest, TheBuildWritesTheProjectVersionIntoTheProgram) {
  char path[4096];
  // readlink does not end the path with a null, so the string is built from the length n it
  // returns; the size limit leaves one byte spare.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  ASSERT_GT(n, 0);
  // The test program is itself a file that the build marks, so it carries the project version.
  EXPECT_EQ(Version(std::string(path, static_cast<size_t>(n))), "5.0.0.0");
}

TEST(VersionInfoTest, FilesWithAndWithoutAVersion) {
  Testing::TempDir dir;
  // Three MiB of filler is more than the 1 MiB offset the first large case aims at. That case
  // starts the marker 5 bytes before that offset, so the marker straddles it.
  std::string junk(3 << 20, 'x');
  struct Case {
    std::string content;
    std::string version;
  };
  const Case cases[] = {
      {"plain text", "0.0.0.0"},
      {"", "0.0.0.0"},
      {"ab" + Marked("1.0.0.7") + "cd", "1.0.0.7"},
      {Marked("2.3.2.0"), "2.3.2.0"},
      // A marker not followed by four numbers is no version; a later good one is.
      {Marked("1.2") + "zz" + Marked("70000.1.1.1") + Marked("4.5.6.7"), "4.5.6.7"},
      {Marked("1.2.3.4").substr(0, 14), "0.0.0.0"},
      // Across the reader's chunks of a large file.
      {junk.substr(0, (1 << 20) - 5) + Marked("9.8.7.6") + junk, "9.8.7.6"},
      {junk + Marked("3.1.4.1"), "3.1.4.1"},
  };
  // The counter names the files f0, f1 and so on, and the streamed name tells which case failed.
  int i = 0;
  for (const auto &c : cases) {
    std::string name = "f" + std::to_string(i++);
    dir.Write(name, c.content);
    EXPECT_EQ(Version(dir.File(name)), c.version) << name;
  }
  EXPECT_EQ(Version(dir.File("missing")), "0.0.0.0");
  EXPECT_EQ(Version(dir.Path()), "0.0.0.0");
}

TEST(VersionInfoTest, FileDateFollowsLinksAndFallsBackToNow) {
  Testing::TempDir dir;
  dir.Write("prog", "x");
  // The same local instant is built twice: as a TDateTime for the expectation, and below as a
  // struct tm for utime.
  TDateTime known = EncodeDateTime(2021, 3, 4, 5, 6, 7, 0);
  std::tm local{};
  // tm_year counts from 1900 and tm_mon from 0, so these values match the year and month passed to
  // EncodeDateTime.
  local.tm_year = 121;
  local.tm_mon = 2;
  local.tm_mday = 4;
  local.tm_hour = 5;
  local.tm_min = 6;
  local.tm_sec = 7;
  // -1 lets mktime decide whether daylight saving applies at that instant.
  local.tm_isdst = -1;
  // The access time and the modification time are both set to the same instant.
  struct utimbuf times {mktime(&local), mktime(&local)};
  ASSERT_EQ(utime(dir.File("prog").c_str(), &times), 0);
  EXPECT_DOUBLE_EQ(GetFileDateTime(dir.File("prog")), known);
  ASSERT_EQ(symlink(dir.File("prog").c_str(), dir.File("link").c_str()), 0);
  // The link was made after the utime call, so matching the file's time shows that GetFileDateTime
  // follows the link.
  EXPECT_DOUBLE_EQ(GetFileDateTime(dir.File("link")), known);
  TDateTime before = Now();
  TDateTime missing = GetFileDateTime(dir.File("none"));
  // A missing file gives the current time; it is bracketed by Now() before and after, with one
  // second (1/86400 of a day) of slack.
  EXPECT_GE(missing, before - 1.0 / 86400);
  EXPECT_LE(missing, Now() + 1.0 / 86400);
}

TEST(SortedListTest, NamesSortOrdinallyWithoutCaseThenWithCase) {
  // Sorting compares without case first, ties go upper case before lower, and bytes are compared
  // ordinally: "10" comes before "9", the prefix "a" comes before "ALPHA", and the multi-byte "ä"
  // comes last.
  std::vector<std::string> names = {"beta", "Alpha", "alpha", "ALPHA", "_x", "Zeta", "a", "ä", "10", "9"};
  SortNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"10", "9", "a", "ALPHA", "Alpha", "alpha", "beta", "Zeta", "_x", "ä"}));
  // TListBox is a widget and cannot be built without a QApplication.
  Testing::EnsureQApplication();
  TListBox box;
  box.SetSorted(true);
  box.SetItems({"Sales", "accounts", "Zoo"});
  // Add returns the sorted position: "ACCOUNTS" ties with "accounts" and goes first by the case
  // rule (0), and "mid" lands between "accounts" and "Sales" (2).
  EXPECT_EQ(box.Add("ACCOUNTS"), 0);
  EXPECT_EQ(box.Add("mid"), 2);
  EXPECT_EQ(box.Items(), (std::vector<std::string>{"ACCOUNTS", "accounts", "mid", "Sales", "Zoo"}));
  // IndexOf matches without case.
  EXPECT_EQ(box.IndexOf("sales"), 3);
  EXPECT_EQ(box.ItemIndex(), -1);
  box.SetItemIndex(4);
  EXPECT_EQ(box.ItemIndex(), 4);
  // -1 clears the selection again.
  box.SetItemIndex(-1);
  EXPECT_EQ(box.ItemIndex(), -1);
}

}  // namespace
