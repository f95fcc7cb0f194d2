// The Sqlite driver's quirks for the shared driver tests.
#pragma once

#include "tests/dbx/ConformanceContext.h"

namespace Plexaro::Testing {

inline ConformanceContext SqliteContext() {
  ConformanceContext c;
  c.Name = "Sqlite";
  c.DriverName = "Sqlite";
  c.Params = [](const std::string &folder) {
    return Dbx::DriverParams{{"Database", folder + "/conformance.db"}, {"FailIfMissing", "False"}};
  };
  c.FailingParams = [](const std::string &folder) {
    return Dbx::DriverParams{{"Database", folder + "/no/such/folder/x.db"}, {"FailIfMissing", "False"}};
  };
  c.IdentityKey = "INTEGER PRIMARY KEY";
  c.KeepsTimeStampText = true;
  c.TextType = "TEXT";
  c.BlobType = "BLOB";
  c.ExactDecimalDigits = 15;  // numeric affinity keeps a decimal as an integer or a real
  c.DefaultSchema = "main";
  c.ShortLockWaitParam = "BusyTimeout";  // milliseconds
  c.ShortLockWaitValue = "1000";
  c.TransIsolationLevels = false;  // one level: a transaction sees only what was committed
  return c;
}

}  // namespace Plexaro::Testing
