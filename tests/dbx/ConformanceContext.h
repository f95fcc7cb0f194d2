// What the shared driver tests need to know about one driver: how to reach an empty database
// and the few spellings and limits in which drivers differ. Each driver has one of these.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "platform/dbx/DriverApi.h"
#include "tests/support/TestSupport.h"

namespace Plexaro::Testing {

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
};

inline void PrintTo(const ConformanceContext &c, std::ostream *os) { *os << c.Name; }

}  // namespace Plexaro::Testing
