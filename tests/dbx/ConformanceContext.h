// What the shared driver tests need to know about one driver: how to reach an empty database
// and the few spellings and limits in which drivers differ. Each driver has one of these.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "platform/dbx/DriverApi.h"
#include "tests/support/TestSupport.h"

namespace Plexaro::Testing {

// How a server stores a name it is given unquoted: as written, or folded to one case.
enum class NameCase { AsWritten, Lower, Upper };

struct ConformanceContext {
  std::string Name;        // the test instance name
  std::string DriverName;  // as the registry knows it
  // Parameters of a connection to an empty database that the tests may fill. folder is a
  // fresh temporary folder the driver may use for files.
  std::function<Dbx::DriverParams(const std::string &folder)> Params;
  // Parameters with which connecting fails (a missing database, a wrong host).
  std::function<Dbx::DriverParams(const std::string &folder)> FailingParams;
  // Why the database cannot be reached (a server that is not running); "" when it can.
  std::function<std::string()> SkipReason = [] { return std::string(); };

  std::string IdentityKey;      // the column spelling of an identity primary key
  std::string TextType;         // a text type without length (a memo)
  std::string BlobType;         // a binary large object
  int ExactDecimalDigits = 18;  // significant digits a DECIMAL(18,4) keeps exactly
  bool IdentityFollowsExplicitKeys = true;  // an insert with a key of its own moves the identity on
  std::string DefaultSchema;    // the schema name the lists report for unqualified tables
  std::string TimeType = "TIME";            // a time of day that keeps the millisecond
  std::string TimeStampType = "TIMESTAMP";  // a date and time that keeps the millisecond, also past 2038
  bool KeepsTimeStampText = false;  // a time stamp stays the text it was written as ("T", "Z", ...)
  // How the server stores table and view names, and so how the lists report them. Asked only
  // once the database can be reached.
  std::function<NameCase()> TableNameCase = [] { return NameCase::AsWritten; };
  // Set where one order holds for a whole index (CREATE INDEX takes no order after a column):
  // the statement creating a unique index whose columns all descend. Unset where each column
  // of an index takes its own order.
  std::function<std::string(const std::string &index, const std::string &table, const std::string &columns)>
      WholeIndexDescending;
  // The parameter and value with which a connection waits about a second for a row that
  // another transaction holds locked, then fails.
  std::string ShortLockWaitParam = "LockTimeout";
  std::string ShortLockWaitValue = "1";
  // Whether the driver takes isolation levels, from the connection parameter named after the
  // driver plus " TransIsolation" or from the level a transaction begins with; and whether
  // the lowest of them reads rows that another transaction has not committed yet.
  bool TransIsolationLevels = true;
  bool DirtyReadSeesUncommitted = true;
};

inline void PrintTo(const ConformanceContext &c, std::ostream *os) { *os << c.Name; }

}  // namespace Plexaro::Testing
