// The per-user registry store: where its file lives, keys and values, access rights, and how
// writes create the file and fail.
#include "platform/rtl/Registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TestSupport.h"

using namespace Plexaro;
using Plexaro::Testing::ScopedEnv;
using Plexaro::Testing::TempDir;

namespace {

// Keeps only the permission bits, so 0600 and 0700 compare without the file type bits; a failed
// stat records a test failure and yields zero.
unsigned ModeOf(const std::string &path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

// Points the store at registry.ini in a fresh temporary folder for each test; members initialise
// in declaration order, so FDir exists before FFile is built and FFile before FEnv uses it.
class RegistryTest : public ::testing::Test {
 protected:
  TempDir FDir;
  std::string FFile = FDir.File("registry.ini");
  ScopedEnv FEnv{"PLEXARO_REGISTRY_FILE", FFile};
};

// An explicit file name wins; otherwise an absolute XDG_CONFIG_HOME, with or without a trailing
// slash, gets the store's folder and file name appended; otherwise HOME/.config is used.
TEST(RegistryLocation, EnvironmentThenXdgThenHome) {
  struct Case {
    const char *registryFile, *xdg, *home, *expected;
  };
  const Case cases[] = {
      {"/tmp/x/reg.ini", "/cfg", "/home/u", "/tmp/x/reg.ini"},
      {"", "/cfg", "/home/u", "/cfg/Plexaro/registry.ini"},
      {"", "/cfg/", "/home/u", "/cfg/Plexaro/registry.ini"},
      {"", "", "/home/u", "/home/u/.config/Plexaro/registry.ini"},
      {"", "relative/cfg", "/home/u", "/home/u/.config/Plexaro/registry.ini"},  // not absolute: ignored
  };
  for (const Case &c : cases) {
    // Declared inside the loop, so each case sets all three variables afresh.
    ScopedEnv file("PLEXARO_REGISTRY_FILE", c.registryFile), xdg("XDG_CONFIG_HOME", c.xdg),
        home("HOME", c.home);
    EXPECT_EQ(RegistryFileName(), c.expected) << c.registryFile << "|" << c.xdg;
  }
}

// A store that does not exist yet yields no key, and neither opening without create nor asking
// whether a key exists makes the file.
TEST_F(RegistryTest, OpeningWithoutCreateFindsNothingAndWritesNothing) {
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKey("\\SOFTWARE\\Plexaro", false));
  EXPECT_FALSE(reg.OpenKeyReadOnly("\\SOFTWARE\\Plexaro"));
  EXPECT_FALSE(reg.KeyExists("\\SOFTWARE\\Plexaro"));
  EXPECT_FALSE(FileExists(FFile));
}

TEST_F(RegistryTest, CreatedKeyExistsWithItsParentsInAnOwnerOnlyFile) {
  TRegistry reg;
  // Creating a key makes the file owner-only and writes one section line for the full path,
  // followed by a blank line.
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Plexaro", true));
  EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\Plexaro");
  EXPECT_EQ(ModeOf(FFile), 0600u);
  EXPECT_EQ(ReadFileToString(FFile), "[SOFTWARE\\Plexaro]\n\n");

  TRegistry other;
  // Key paths match without regard to case, the parent of a created key exists, and a shorter
  // prefix of a key name is not a key.
  EXPECT_TRUE(other.KeyExists("\\software\\plexaro"));
  EXPECT_TRUE(other.KeyExists("\\SOFTWARE"));
  EXPECT_FALSE(other.KeyExists("\\SOFTWARE\\Plex"));
  ASSERT_TRUE(other.OpenKey("SOFTWARE", false));  // no open key yet: from the root
  ASSERT_TRUE(other.OpenKey("Plexaro", false));   // below the open key
  EXPECT_EQ(other.CurrentPath(), "SOFTWARE\\Plexaro");
  EXPECT_FALSE(other.ValueExists("ConfigFileName5"));
  EXPECT_EQ(other.ReadString("ConfigFileName5"), "");  // a missing value reads as empty
}

TEST_F(RegistryTest, StringValuesRoundTripThroughTheFile) {
  // The values carry backslashes, edge blanks, line breaks, quotes and literal escape text, all of
  // which must come back unchanged; Empty must still exist, which tells it apart from a missing
  // value that also reads as empty.
  const std::pair<const char *, std::string> values[] = {
      {"Plain", "/home/u/KZQConnections5.ini"},
      {"Backslashes", "C:\\Data\\KZQConnections5.ini"},
      {"Blanks", "  padded  "},
      {"Breaks", "line1\nline2\r\n"},
      {"Quoted", "\"in quotes\""},
      {"Escapes", "\\n is not a break \\\""},
      {"Empty", ""},
  };
  {
    TRegistry writer;
    ASSERT_TRUE(writer.OpenKey("\\SOFTWARE\\Plexaro", true));
    for (const auto &[name, value] : values) writer.WriteString(name, value);
    // Writing Plain a second time must replace its value, which the reader then finds under a
    // different case of the name.
    writer.WriteString("Plain", "/replaced.ini");
  }
  // KEY_READ access is enough to open an existing key and read it.
  TRegistry reader(KEY_READ);
  ASSERT_TRUE(reader.OpenKey("\\SOFTWARE\\Plexaro", false));
  for (const auto &[name, value] : values) {
    EXPECT_TRUE(reader.ValueExists(name)) << name;
    if (std::string(name) != "Plain") {
      EXPECT_EQ(reader.ReadString(name), value) << name;
    }
  }
  EXPECT_EQ(reader.ReadString("plain"), "/replaced.ini");
  EXPECT_EQ(ModeOf(FFile), 0600u);
}

TEST_F(RegistryTest, WritingNeedsWriteAccessAnOpenKeyAndAUsableName) {
  {
    TRegistry setup;
    ASSERT_TRUE(setup.OpenKey("\\SOFTWARE\\Plexaro", true));
    setup.WriteString("Value", "original");
  }
  // Taken so that the end of the test can show no refused write touched the file.
  const std::string before = ReadFileToString(FFile);

  TRegistry readOnly(KEY_READ);
  ASSERT_TRUE(readOnly.OpenKey("\\SOFTWARE\\Plexaro", false));
  EXPECT_THROW(readOnly.WriteString("Value", "changed"), ERegistryException);

  TRegistry full;
  // OpenKeyReadOnly lowers an object built with default access to KEY_READ, so its later write is
  // refused as well.
  ASSERT_TRUE(full.OpenKeyReadOnly("\\SOFTWARE\\Plexaro"));
  EXPECT_EQ(full.Access(), KEY_READ);
  EXPECT_THROW(full.WriteString("Value", "changed"), ERegistryException);

  TRegistry closed;
  // Writing with no key open throws.
  EXPECT_THROW(closed.WriteString("Value", "changed"), ERegistryException);

  TRegistry writer;
  ASSERT_TRUE(writer.OpenKey("\\SOFTWARE\\Plexaro", false));
  // Names containing = or a line break, or starting with a blank, ; or [, are refused.
  for (const char *name : {"a=b", "line\nbreak", " padded", ";comment", "[bracket"})
    EXPECT_THROW(writer.WriteString(name, "x"), ERegistryException) << name;
  EXPECT_EQ(ReadFileToString(FFile), before);
}

// Writers in several processes at once: each write reads the store again under the store's
// lock, so no process writes back a copy that misses another's value.
TEST_F(RegistryTest, ConcurrentWritersInSeveralProcessesLoseNoValue) {
  constexpr int Processes = 8, ValuesEach = 20;
  // The pipe only serves as a start gate: no byte is ever sent, so each child's read returns once
  // every write end is closed.
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < Processes; ++p) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child first closes its own copy of the write end, since while any process holds one open
    // its read would block instead of seeing end of file.
    if (pid == 0) {
      ::close(start[1]);
      char c;
      (void)::read(start[0], &c, 1);  // all start together once the parent closes the pipe
      // Failures are counted rather than asserted, and the exit code carries the result to the
      // parent.
      int failures = 0;
      for (int i = 0; i < ValuesEach; ++i) {
        try {
          TRegistry reg;
          // Each process writes only below its own key, so any value that goes missing must have
          // been overwritten by another process's write.
          if (!reg.OpenKey("\\SOFTWARE\\Plexaro\\Writer" + std::to_string(p), true)) {
            ++failures;
            continue;
          }
          reg.WriteString("Value" + std::to_string(i), "p" + std::to_string(p) + " v" + std::to_string(i));
        } catch (...) {
          ++failures;
        }
      }
      ::_exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  ::close(start[0]);
  ::close(start[1]);
  // Every child is reaped and must have exited normally with status 0.
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer process failed";
  }

  int kept = 0;
  for (int p = 0; p < Processes; ++p) {
    TRegistry reg(KEY_READ);
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Plexaro\\Writer" + std::to_string(p), false)) << p;
    for (int i = 0; i < ValuesEach; ++i) {
      std::string name = "Value" + std::to_string(i);
      if (reg.ReadString(name) == "p" + std::to_string(p) + " v" + std::to_string(i))
        ++kept;
      else
        ADD_FAILURE() << "lost Writer" << p << "\\" << name;
    }
  }
  // With 8 processes writing 20 values each, all 160 values must be present.
  EXPECT_EQ(kept, Processes * ValuesEach);
  // The store's lock is a separate file named after it with .lock appended, and it is also
  // owner-only.
  EXPECT_EQ(ModeOf(FFile + ".lock"), 0600u);
}

// A symbolic link in place of the lock file is not followed: the writer fails and creates
// nothing where the link points. A link in place of the store itself stays a link.
TEST_F(RegistryTest, TheLockFileIsNeverOpenedThroughASymlink) {
  const std::string elsewhere = FDir.File("elsewhere");
  // The link points at a name that does not exist yet.
  ASSERT_EQ(::symlink(elsewhere.c_str(), (FFile + ".lock").c_str()), 0);
  TRegistry reg;
  // The create fails; lstat then finds nothing at the link's target, and no store file was made.
  EXPECT_FALSE(reg.OpenKey("\\SOFTWARE\\Plexaro", true));
  struct stat st {};
  EXPECT_NE(::lstat(elsewhere.c_str(), &st), 0);
  EXPECT_FALSE(FileExists(FFile));
}

TEST_F(RegistryTest, AStoreReachedThroughASymlinkIsWrittenAtItsTarget) {
  const std::string target = FDir.File("real-registry.ini");
  // A relative link target resolves against the link's own folder, so the link points at
  // real-registry.ini in the temporary folder.
  ASSERT_EQ(::symlink("real-registry.ini", FFile.c_str()), 0);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Plexaro", true));
  reg.WriteString("ConfigFileName5", "/data/alias.ini");
  struct stat st {};
  // After the write the store's path is still a link rather than a regular file, while the target
  // holds the value with mode 0600.
  ASSERT_EQ(::lstat(FFile.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ModeOf(target), 0600u);
  EXPECT_NE(ReadFileToString(target).find("ConfigFileName5=/data/alias.ini"), std::string::npos);
}

TEST_F(RegistryTest, OnlyTheCurrentUserHasKeys) {
  TRegistry reg;
  // The root can be set and read back, but under this root the open fails, no key exists and no
  // file is made.
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(reg.RootKey(), HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(reg.OpenKey("\\SOFTWARE\\Plexaro", true));
  EXPECT_FALSE(reg.KeyExists("\\SOFTWARE"));
  EXPECT_FALSE(FileExists(FFile));
}

TEST(RegistryFolders, DefaultLocationIsMadeOwnerOnly) {
  TempDir dir;
  // An empty file variable falls back to XDG_CONFIG_HOME, which names a folder that does not exist
  // yet.
  ScopedEnv file("PLEXARO_REGISTRY_FILE", ""), xdg("XDG_CONFIG_HOME", dir.File("config"));
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Plexaro", true));
  reg.WriteString("ConfigFileName5", "/a.ini");
  // Both folders made on the way to the store are owner-only.
  EXPECT_EQ(ModeOf(dir.File("config")), 0700u);
  EXPECT_EQ(ModeOf(dir.File("config/Plexaro")), 0700u);
  EXPECT_EQ(ModeOf(dir.File("config/Plexaro/registry.ini")), 0600u);
}

TEST(RegistryFolders, AFolderThatCannotBeMadeFailsTheWrite) {
  TempDir dir;
  dir.Write("plain", "a file where a folder would have to be");
  struct Case {
    const char *registryFile, *xdg;
  };
  const Case cases[] = {
      {"plain/registry.ini", ""},    // a named file: its folder is never made
      {"missing/registry.ini", ""},  // likewise
      {"", "plain/config"},          // the default location under a plain file
  };
  for (const Case &c : cases) {
    // An empty entry in the table sets an empty variable rather than a path inside the temporary
    // folder.
    auto path = [&](const char *p) { return *p ? dir.File(p) : std::string(); };
    ScopedEnv file("PLEXARO_REGISTRY_FILE", path(c.registryFile)), xdg("XDG_CONFIG_HOME", path(c.xdg));
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey("\\SOFTWARE\\Plexaro", true)) << c.registryFile << c.xdg;
    ASSERT_TRUE(reg.OpenKey("\\", false));  // the root is always there
    // With the root open but no file reachable, the write reports failure by throwing rather than
    // returning false.
    EXPECT_THROW(reg.WriteString("Value", "x"), ERegistryException) << c.registryFile << c.xdg;
  }
  // The missing folder named in a case was not created.
  EXPECT_FALSE(DirectoryExists(dir.File("missing")));
}

}  // namespace
