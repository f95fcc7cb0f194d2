// Finding drivers: the built-in one, the null driver for unknown names, and modules loaded by
// driver name from PLEXARO_DRIVER_PATH.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dbx/DriverRegistry.h"
#include "platform/dbx/NullDriver.h"
#include "platform/dbx/drivers/fake/Driver.h"
#include "tests/dbx/DbxTestUtil.h"
#include "tests/support/TestSupport.h"

namespace Plexaro::Testing {
namespace {

using Dbx::DriverRegistry;

DriverRegistry &Registry() { return DriverRegistry::Instance(); }

// Lookup ignores case and hands back the same driver object for each spelling. Once registered,
// the fake driver is listed beside the built-in one.
TEST(DriverRegistryTest, NamesMatchWithoutCase) {
  const auto sqlite = Registry().GetDriver("Sqlite");
  EXPECT_EQ(sqlite->Name(), "Sqlite");
  EXPECT_EQ(Registry().GetDriver("SQLITE"), sqlite);
  EXPECT_EQ(Registry().GetDriver("sqlite"), sqlite);
  Dbx::RegisterFakeDriver();
  const auto names = Registry().DriverNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "Fake"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "Sqlite"), names.end());
}

TEST(DriverRegistryTest, AnUnknownNameGivesANullDriverThatSaysWhy) {
  // Clears the driver path for this scope, so only the folder beside the executable is searched.
  ScopedEnv path("PLEXARO_DRIVER_PATH", "");
  const auto driver = Registry().GetDriver("NoSuchBase");
  ASSERT_NE(driver, nullptr);
  EXPECT_NE(dynamic_cast<Dbx::NullDriver *>(driver.get()), nullptr);
  EXPECT_EQ(driver->Name(), "NoSuchBase");
  EXPECT_TRUE(driver->DefaultParams().empty());
  // The null driver is returned without error and fails only on Connect. Its message names the
  // lower-cased module file it looked for.
  EXPECT_EQ(MessageOf([&] { driver->Connect({}); }),
            "Driver \"NoSuchBase\" is not available: it is not built in and no module plexaro_driver_nosuchbase.so "
            "was found in the driver folders");
  EXPECT_THROW(driver->Connect({}), EDatabaseError);
}

TEST(DriverRegistryTest, ModuleFilesComeFromTheDriverNameAlone) {
  struct Case {
    const char *Name;
    const char *File;
  };
  // Here, names of letters, digits and underscores are lower-cased into plexaro_driver_<name>.so.
  // A path part, a dot, a space, the empty name and the escaped non-ASCII name all give "".
  const std::vector<Case> cases = {{"MySQL", "plexaro_driver_mysql.so"}, {"Firebird", "plexaro_driver_firebird.so"},
                                   {"my_db2", "plexaro_driver_my_db2.so"}, {"../evil", ""},
                                   {"a/b", ""}, {"x.so", ""}, {"two words", ""}, {"", ""},
                                   {"\xC3\xA9t\xC3\xA9", ""}};
  for (const Case &c : cases) {
    EXPECT_EQ(DriverRegistry::ModuleFileName(c.Name), c.File) << c.Name;
    // An empty expected file marks an invalid name. Such a name still gives a null driver, whose
    // connect says why.
    if (*c.File == 0) {
      const auto driver = Registry().GetDriver(c.Name);
      EXPECT_NE(dynamic_cast<Dbx::NullDriver *>(driver.get()), nullptr) << c.Name;
      EXPECT_NE(MessageOf([&] { driver->Connect({}); }).find("not a valid driver name"), std::string::npos);
    }
  }
}

TEST(DriverRegistryTest, ModuleFoldersPutTheEnvironmentFirst) {
  // The empty entry between the two colons is dropped, and the executable-relative folder is
  // appended after the environment's folders.
  ScopedEnv path("PLEXARO_DRIVER_PATH", "/opt/a::/opt/b");
  const auto folders = DriverRegistry::ModuleFolders();
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(folders[0], "/opt/a");
  EXPECT_EQ(folders[1], "/opt/b");
  EXPECT_EQ(folders[2], ExtractFilePath(ExecutableFileName()) + "../lib/plexaro/drivers");
}

TEST(DriverRegistryTest, LoadsAModuleByItsDriverName) {
  // The missing folder ahead of the real one must be passed over without failing the lookup.
  ScopedEnv path("PLEXARO_DRIVER_PATH", std::string("/nonexistent-folder:") + PLEXARO_TEST_DRIVER_DIR);
  // The upper-case lookup still finds plexaro_driver_template.so, and the driver then reports its
  // own spelling, "Template".
  const auto driver = Registry().GetDriver("TEMPLATE");
  EXPECT_EQ(dynamic_cast<Dbx::NullDriver *>(driver.get()), nullptr);
  EXPECT_EQ(driver->Name(), "Template");
  EXPECT_EQ(driver->DefaultParams(), (std::vector<std::string>{"HostName=", "Database=", "User_Name=", "Password="}));
  // The module's code runs: its connect raises its own message.
  EXPECT_EQ(MessageOf([&] { driver->Connect({{"Password", "pw-123"}}); }), "Template: connecting is not written yet");
  EXPECT_EQ(Registry().GetDriver("template"), driver);  // loaded once, kept
}

TEST(DriverRegistryTest, ModulesThatCannotServeGiveNullDrivers) {
  TempDir dir;
  ScopedEnv path("PLEXARO_DRIVER_PATH", dir.Path());
  // Two modules that cannot serve: a file that is not a shared object, and a real module under
  // another name whose driver reports "Template". Each must end in a null driver whose message
  // names the requested driver and the reason.
  dir.Write("plexaro_driver_broken.so", "not a shared object");
  std::filesystem::copy_file(std::string(PLEXARO_TEST_DRIVER_DIR) + "/plexaro_driver_template.so",
                             dir.File("plexaro_driver_impostor.so"));
  struct Case {
    const char *Name;
    const char *Says;
  };
  for (const Case &c : {Case{"Broken", "cannot be loaded"}, Case{"Impostor", "holds the driver \"Template\""}}) {
    const auto driver = Registry().GetDriver(c.Name);
    ASSERT_NE(dynamic_cast<Dbx::NullDriver *>(driver.get()), nullptr) << c.Name;
    const std::string message = MessageOf([&] { driver->Connect({}); });
    EXPECT_NE(message.find(c.Says), std::string::npos) << message;
    EXPECT_NE(message.find(std::string("Driver \"") + c.Name + "\""), std::string::npos) << message;
  }
}

// Unregistering ignores case and returns false once nothing is left to remove. Registering again
// puts a working fake back under the same name.
TEST(DriverRegistryTest, RegisteredDriversReplaceAndLeave) {
  Dbx::RegisterFakeDriver();
  const auto fake = Registry().GetDriver("Fake");
  EXPECT_EQ(fake->Name(), "Fake");
  EXPECT_TRUE(Registry().UnregisterDriver("FAKE"));
  EXPECT_FALSE(Registry().UnregisterDriver("Fake"));
  // With the path cleared, no module can stand in for the removed driver, so the name falls back
  // to a null driver.
  ScopedEnv path("PLEXARO_DRIVER_PATH", "");
  EXPECT_NE(dynamic_cast<Dbx::NullDriver *>(Registry().GetDriver("Fake").get()), nullptr);
  Dbx::RegisterFakeDriver();
  EXPECT_EQ(dynamic_cast<Dbx::NullDriver *>(Registry().GetDriver("Fake").get()), nullptr);
}

}  // namespace
}  // namespace Plexaro::Testing
