// Fixture of the suite's tests: each case starts from a fresh unit state, with an alias file in
// a temporary folder that a temporary per-user registry names, as on a user's machine.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbx/DriverRegistry.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/Strings.h"
#include "plexaro_build.h"
#include "tests/support/SuiteState.h"
#include "tests/support/TestSupport.h"

namespace Plexaro::Testing {

inline std::vector<std::string> Lines(const TStrings &list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list[i]);
  return lines;
}

// Tells whether a component it watches has been freed.
class TFreeWatch : public TComponent {
 public:
  explicit TFreeWatch(TComponent *watched) : TComponent(nullptr), FWatched(watched) { FreeNotification(watched); }
  bool Freed() const { return FFreed; }

 protected:
  void Notification(TComponent *component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == FWatched) FFreed = true;
  }

 private:
  TComponent *FWatched;
  bool FFreed = false;
};

class SuiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetKZQDbTablesState();
    WriteAliases("");
    RegisterAliasFile(AliasFile());
  }
  // Frees the unit's global session and what it made while the temporary files still exist.
  void TearDown() override { ResetKZQDbTablesState(); }

  const TempDir &Dir() const { return FDir; }
  std::string AliasFile() const { return FDir.File("aliases.ini"); }
  // Replaces the whole alias file.
  void WriteAliases(const std::string &content) const { FDir.Write("aliases.ini", content); }
  // One alias section over the SQLite file of that name in the temporary folder (made on
  // first connect), with further "key=value" lines.
  std::string SqliteAlias(const std::string &alias, const std::string &file, const std::string &extra = "") const {
    return "[" + alias + "]\nDriverName=Sqlite\nDatabase=" + FDir.File(file) + "\nFailIfMissing=False\n" + extra;
  }

  // The registry value names path (the key is made when missing).
  static void RegisterAliasFile(const std::string &path) {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(RegistryKey, true));
    registry.WriteString(Build::RegistryValueName, path);
  }
  // No key at all, as for a user who never ran the administrator.
  void RemoveRegistryKey() const { FDir.Write("registry.ini", ""); }

  // Runs one statement on the SQLite file through a connection of its own.
  void SqliteExec(const std::string &file, const std::string &sql) const {
    auto connection = SqliteConnect(file);
    connection->Prepare(sql)->Execute();
  }
  // The first column of the first row of a query on the SQLite file.
  Variant SqliteValue(const std::string &file, const std::string &sql) const {
    auto connection = SqliteConnect(file);
    auto statement = connection->Prepare(sql);
    statement->Execute();
    return statement->Next() ? statement->Value(0) : Variant();
  }

  static constexpr const char *RegistryKey = "\\SOFTWARE\\Plexaro";

 private:
  std::unique_ptr<Dbx::Connection> SqliteConnect(const std::string &file) const {
    return Dbx::DriverRegistry::Instance().GetDriver("Sqlite")->Connect(
        {{"Database", FDir.File(file)}, {"FailIfMissing", "False"}});
  }

  TempDir FDir;
  ScopedEnv FRegistry{"PLEXARO_REGISTRY_FILE", FDir.File("registry.ini")};
};

}  // namespace Plexaro::Testing
