// Finding, registering and caching the alias configuration file, over every registry state.
#include "src/KZQDbTables.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/rtl/Strings.h"
#include "plexaro_build.h"
#include "src/KZQDbTables/ConfigFileInternal.h"
#include "tests/support/SuiteState.h"
#include "tests/support/TestSupport.h"

using namespace Plexaro;
using Plexaro::Testing::ScopedEnv;
using Plexaro::Testing::TempDir;

namespace {

// The key the tests create and read. RegistryMessage spells out the same key text instead of using
// Key, so a change to one must be made in the other.
const std::string Key = "\\SOFTWARE\\Plexaro";
const std::string ValueName = Build::RegistryValueName;
const std::string RegistryMessage =
    "Cannot read Windows registry parameter \"" + ValueName + "\" of key \"\\SOFTWARE\\Plexaro\"";

// The four registry set-ups, from no key at all to a key holding a non-empty value.
enum class TKeyState { Missing, NoValue, EmptyValue, Value };

class ConfigFileTest : public ::testing::Test {
 protected:
  // Resetting both before and after each test keeps a cached copy or a custom name from one test
  // out of the next.
  void SetUp() override { Testing::ResetKZQDbTablesState(); }
  void TearDown() override { Testing::ResetKZQDbTablesState(); }

  // Missing writes nothing. Every other state opens the key with create set, so the key is present
  // afterwards. NoValue stops there, EmptyValue writes "" and Value writes the given path.
  void SetKeyState(TKeyState state, const std::string &value = "/registered/aliases.ini") {
    if (state == TKeyState::Missing) return;
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key, true));
    if (state != TKeyState::NoValue) reg.WriteString(ValueName, state == TKeyState::Value ? value : "");
  }
  static bool KeyExists() { return TRegistry().KeyExists(Key); }
  // Opens the key read-only without creating it. The "<no key>" result lets a test tell a missing
  // key apart from an empty value.
  static std::string RegisteredValue() {
    TRegistry reg(KEY_READ);
    return reg.OpenKey(Key, false) ? reg.ReadString(ValueName) : "<no key>";
  }
  // Passes only when the call throws ERegistryException with exactly RegistryMessage, and only
  // when that exception is not also an EDatabaseError. A call that returns normally is reported as
  // a failure, and any other exception type escapes and fails the test.
  static void ExpectRegistryError(const std::function<void()> &call) {
    try {
      call();
      ADD_FAILURE() << "no exception";
    } catch (const ERegistryException &e) {
      EXPECT_EQ(e.Message(), RegistryMessage);
      EXPECT_EQ(dynamic_cast<const EDatabaseError *>(&e), nullptr);
    }
  }

  // Members are initialised in declaration order. FDir must exist before FRegistryFile names a
  // file inside it, and FEnv then points PLEXARO_REGISTRY_FILE at that file, so each test starts
  // with its own empty registry.
  TempDir FDir;
  std::string FRegistryFile = FDir.File("registry.ini");
  ScopedEnv FEnv{"PLEXARO_REGISTRY_FILE", FRegistryFile};
};

// One table row: the registry state, the custom name, createKey and the default path passed to
// GetConfigFileName, the expected result, and whether the key should exist after the call.
struct NameCase {
  const char *name;
  TKeyState state;
  const char *custom;
  bool createKey;
  const char *defaultPath;
  std::optional<std::string> expected;  // nullopt: the registry exception
  bool keyAfterwards;
};

void PrintTo(const NameCase &c, std::ostream *os) { *os << c.name; }

class GetConfigFileNameTable : public ConfigFileTest, public ::testing::WithParamInterface<NameCase> {};

// The rows show the precedence: a non-empty custom name first, then a non-empty registered value,
// then the default. A missing key raises unless createKey makes it. An existing key without a
// usable value returns the default, even an empty one.
TEST_P(GetConfigFileNameTable, ResultForEachRegistryState) {
  const NameCase &c = GetParam();
  SetKeyState(c.state);
  SetCustomConfigFileName(c.custom);
  if (c.expected)
    EXPECT_EQ(GetConfigFileName(c.createKey, c.defaultPath), *c.expected);
  else
    ExpectRegistryError([&] { GetConfigFileName(c.createKey, c.defaultPath); });
  EXPECT_EQ(KeyExists(), c.keyAfterwards);
}

// Example: NoKeyCreated starts without a key and passes createKey true. The key is made, no value
// is written, "/d.ini" comes back, and the key exists afterwards. In CustomWinsWithoutKey the
// custom name is returned and the key is never created.
INSTANTIATE_TEST_SUITE_P(
    States, GetConfigFileNameTable,
    ::testing::Values(
        NameCase{"CustomWinsWithoutKey", TKeyState::Missing, "/custom.ini", false, "/d.ini", "/custom.ini",
                 false},
        NameCase{"CustomWinsOverValue", TKeyState::Value, "/custom.ini", true, "/d.ini", "/custom.ini", true},
        NameCase{"NoKeyRaises", TKeyState::Missing, "", false, "/d.ini", std::nullopt, false},
        NameCase{"NoKeyNoDefaultRaises", TKeyState::Missing, "", false, "", std::nullopt, false},
        NameCase{"NoKeyCreated", TKeyState::Missing, "", true, "/d.ini", "/d.ini", true},
        NameCase{"NoValueGivesDefault", TKeyState::NoValue, "", false, "/d.ini", "/d.ini", true},
        NameCase{"NoValueNoDefaultIsEmpty", TKeyState::NoValue, "", false, "", "", true},
        NameCase{"NoValueCreateKey", TKeyState::NoValue, "", true, "/d.ini", "/d.ini", true},
        NameCase{"EmptyValueGivesDefault", TKeyState::EmptyValue, "", false, "/d.ini", "/d.ini", true},
        NameCase{"ValueWins", TKeyState::Value, "", false, "/d.ini", "/registered/aliases.ini", true},
        NameCase{"ValueWinsCreateKey", TKeyState::Value, "", true, "/d.ini", "/registered/aliases.ini",
                 true}),
    [](const auto &info) { return std::string(info.param.name); });

// The first call creates the key. The second finds it without create, sees no value, and returns
// its empty default.
TEST_F(ConfigFileTest, AKeyMadeOnceServesLaterCallsWithoutCreate) {
  EXPECT_EQ(GetConfigFileName(true, "/d.ini"), "/d.ini");
  EXPECT_EQ(GetConfigFileName(false, ""), "");
  EXPECT_EQ(RegisteredValue(), "");  // creating the key writes no value
}

// A plain file named "plain" makes a registry file beneath it impossible to create, so the create
// path raises the same registry error as a missing key.
TEST_F(ConfigFileTest, KeyThatCannotBeMadeRaisesTheSameError) {
  FDir.Write("plain", "x");
  ScopedEnv unusable("PLEXARO_REGISTRY_FILE", FDir.File("plain/registry.ini"));
  ExpectRegistryError([] { GetConfigFileName(true, "/d.ini"); });
}

// Registering writes only into an existing key. With no key it raises and leaves neither the key
// nor the registry file behind. Once the key exists, the new path replaces the old one and
// GetConfigFileName returns it.
TEST_F(ConfigFileTest, RegisteringNeedsTheKeyAndCreatesNothing) {
  ExpectRegistryError([] { SetConfigFileNameInRegistry("/new.ini"); });
  EXPECT_FALSE(KeyExists());
  EXPECT_FALSE(FileExists(FRegistryFile));

  SetKeyState(TKeyState::Value, "/old.ini");
  SetConfigFileNameInRegistry("/new.ini");
  EXPECT_EQ(RegisteredValue(), "/new.ini");
  EXPECT_EQ(GetConfigFileName(false, "/d.ini"), "/new.ini");
}

// Both setters go through the same loop. An empty custom name counts as none, so the registered
// value is returned again.
TEST_F(ConfigFileTest, BothCustomNameSettersActAlikeAndEmptyRestoresTheRegistry) {
  SetKeyState(TKeyState::Value, "/registered.ini");
  for (auto setter : {&SetCustomConfigFileName, &SetCustomConfigFieName}) {
    setter("/custom.ini");
    EXPECT_EQ(GetConfigFileName(false, ""), "/custom.ini");
    setter("");
    EXPECT_EQ(GetConfigFileName(false, ""), "/registered.ini");
  }
}

TEST_F(ConfigFileTest, RemoveTableNameExtStartsTrue) {
  EXPECT_TRUE(RemoveTableNameExt());
  Set_RemoveTableNameExt(false);
  EXPECT_FALSE(RemoveTableNameExt());
  Set_RemoveTableNameExt(true);
  EXPECT_TRUE(RemoveTableNameExt());
}

// EnsureConfigIniFile loads the file named at its first call and never replaces or reloads that
// copy. A new registered path, a custom name and rewritten file text all leave it as first read.
// Lookups ignore case: "first"/"drivername" find "[First]"/"DriverName". A section holding only
// comment lines is absent from the copy.
TEST_F(ConfigFileTest, CachedCopyIsMadeOnceAndNeverReloaded) {
  FDir.Write("first.ini", "[First]\nDriverName=Sqlite\n[Comments only]\n; DriverName=x\n");
  FDir.Write("second.ini", "[Second]\nDriverName=MySQL\n");
  SetKeyState(TKeyState::Value, FDir.File("first.ini"));
  EXPECT_EQ(ConfigIniFile(), nullptr);
  EnsureConfigIniFile();
  TMemIniFile *copy = ConfigIniFile();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->ReadString("first", "drivername", ""), "Sqlite");
  EXPECT_FALSE(copy->SectionExists("Comments only"));  // counts as a missing alias

  // A new registered file, a custom name and a changed file reach connections, not the copy.
  SetConfigFileNameInRegistry(FDir.File("second.ini"));
  FDir.Write("first.ini", "[Rewritten]\nDriverName=Oracle\n");
  EnsureConfigIniFile();
  EXPECT_EQ(ConfigIniFile(), copy);
  EXPECT_EQ(copy->FileName(), FDir.File("first.ini"));
  EXPECT_TRUE(copy->SectionExists("First"));
  EXPECT_FALSE(copy->SectionExists("Second"));
  EXPECT_FALSE(copy->SectionExists("Rewritten"));
  EXPECT_EQ(GetConfigFileName(false, ""), FDir.File("second.ini"));
  SetCustomConfigFileName(FDir.File("second.ini"));
  EnsureConfigIniFile();
  EXPECT_FALSE(ConfigIniFile()->SectionExists("Second"));
}

// A failed first load caches nothing. ConfigIniFile stays null, so the next EnsureConfigIniFile
// after the key appears loads normally.
TEST_F(ConfigFileTest, MissingKeyLeavesNoCopySoTheNextQueryTriesAgain) {
  ExpectRegistryError([] { EnsureConfigIniFile(); });
  EXPECT_EQ(ConfigIniFile(), nullptr);
  FDir.Write("aliases.ini", "[A]\nk=v\n");
  SetKeyState(TKeyState::Value, FDir.File("aliases.ini"));
  EnsureConfigIniFile();
  ASSERT_NE(ConfigIniFile(), nullptr);
  EXPECT_TRUE(ConfigIniFile()->SectionExists("A"));
}

// With NoValue there is no registered path, and with Value the registered file does not exist yet.
// Either way an empty copy is cached, and writing the file afterwards leaves it empty. The reset
// at the top makes each state start without a copy.
TEST_F(ConfigFileTest, NoPathOrNoFileGivesAnEmptyCopyForGood) {
  for (TKeyState state : {TKeyState::NoValue, TKeyState::Value}) {
    Testing::ResetKZQDbTablesState();
    const std::string later = FDir.File(state == TKeyState::Value ? "registered.ini" : "default.ini");
    SetKeyState(state, later);
    EnsureConfigIniFile();
    ASSERT_NE(ConfigIniFile(), nullptr);
    FDir.Write(ExtractFileName(later), "[A]\nk=v\n");
    EnsureConfigIniFile();
    TStringList sections;
    ConfigIniFile()->ReadSections(&sections);
    EXPECT_EQ(sections.Count(), 0);
  }
}

// Finalizing frees the copy and drops the custom name, so the name lookup falls back to the
// registered value.
TEST_F(ConfigFileTest, FinalizationFreesTheCopyAndClearsTheCustomName) {
  SetKeyState(TKeyState::Value, "/registered.ini");
  SetCustomConfigFileName(FDir.File("none.ini"));
  EnsureConfigIniFile();
  ASSERT_NE(ConfigIniFile(), nullptr);
  FinalizeKZQDbTables();
  EXPECT_EQ(ConfigIniFile(), nullptr);
  EXPECT_EQ(GetConfigFileName(false, ""), "/registered.ini");
}

}  // namespace
