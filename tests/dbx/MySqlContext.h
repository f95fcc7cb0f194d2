// The MySQL driver's quirks for the shared driver tests, and how a test reaches the run's
// MariaDB server: PLEXARO_MYSQL_SOCKET (or PLEXARO_MYSQL_HOST and PLEXARO_MYSQL_PORT),
// PLEXARO_MYSQL_DATABASE, PLEXARO_MYSQL_USER and PLEXARO_MYSQL_PASSWORD. Every test starts on
// the emptied database, so the tests of one server run one at a time.
#pragma once

#include "platform/dbx/StatementText.h"
#include "tests/dbx/ConformanceContext.h"
#include "tests/dbx/DbxTestUtil.h"
#include "tests/dbx/ServerTestUtil.h"

namespace Plexaro::Testing {

inline Dbx::DriverParams MySqlServerParams() {
  Dbx::DriverParams p;
  p.Set("HostName", EnvValue("PLEXARO_MYSQL_HOST"));
  p.Set("Port", EnvValue("PLEXARO_MYSQL_PORT"));
  p.Set("Socket", EnvValue("PLEXARO_MYSQL_SOCKET"));
  p.Set("Database", EnvValue("PLEXARO_MYSQL_DATABASE"));
  p.Set("User_Name", EnvValue("PLEXARO_MYSQL_USER"));
  p.Set("Password", EnvValue("PLEXARO_MYSQL_PASSWORD"));
  p.Set("LockTimeout", "5");
  return p;
}

inline const std::string &MySqlUnreachable() {
  static const std::string reason = [] {
    const bool missing = EnvValue("PLEXARO_MYSQL_DATABASE").empty() ||
                         (EnvValue("PLEXARO_MYSQL_SOCKET").empty() && EnvValue("PLEXARO_MYSQL_HOST").empty());
    return ProbeServer("MySQL", missing ? "PLEXARO_MYSQL_DATABASE and PLEXARO_MYSQL_SOCKET (or PLEXARO_MYSQL_HOST)" : "",
                       MySqlServerParams);
  }();
  return reason;
}

// A server started with lower_case_table_names=1 stores table names in lower case.
inline bool MySqlFoldsTableNames() {
  static const bool folds = [] {
    auto db = ConnectDriver("MySQL", MySqlServerParams());
    return Query(*db, "select @@lower_case_table_names").at(0).at(0).AsInt64() != 0;
  }();
  return folds;
}

// Drops every view, table and routine of the test database and makes its default character
// set utf8mb4, so that four-byte UTF-8 fits.
inline void MySqlEmptyDatabase() {
  auto db = ConnectDriver("MySQL", MySqlServerParams());
  ExecSql(*db, "set foreign_key_checks = 0");
  if (Query(*db, "select DEFAULT_CHARACTER_SET_NAME from information_schema.SCHEMATA where SCHEMA_NAME = database()")
          .at(0).at(0).AsString() != "utf8mb4")
    ExecSql(*db, "alter database " + db->QuoteIdentifier(EnvValue("PLEXARO_MYSQL_DATABASE")) + " character set utf8mb4");
  for (const Dbx::TableInfo &t : db->GetTables({"", ""}, false))
    if (t.Kind == Dbx::TableKind::View) ExecSql(*db, "drop view " + db->QuoteIdentifier(t.Name));
  for (const Dbx::TableInfo &t : db->GetTables({"", ""}, false))
    ExecSql(*db, "drop table " + db->QuoteIdentifier(t.Name));
  for (const Dbx::ProcedureInfo &p : db->GetProcedures({"", ""}))
    ExecSql(*db, std::string(p.IsFunction ? "drop function " : "drop procedure ") + db->QuoteIdentifier(p.Name));
}

inline std::string MySqlSkipReason() { return UnreachableReason(MySqlUnreachable()); }

inline ConformanceContext MySqlContext() {
  ConformanceContext c;
  c.Name = "MySQL";
  c.DriverName = "MySQL";
  c.Params = [](const std::string &) {
    MySqlEmptyDatabase();
    return MySqlServerParams();
  };
  c.FailingParams = [](const std::string &) {  // the test gives it a wrong password
    return MySqlServerParams();
  };
  c.SkipReason = MySqlSkipReason;
  c.IdentityKey = "BIGINT AUTO_INCREMENT PRIMARY KEY";
  c.TextType = "LONGTEXT";
  c.BlobType = "LONGBLOB";
  c.ExactDecimalDigits = 18;
  c.IdentityFollowsExplicitKeys = true;
  c.DefaultSchema = EnvValue("PLEXARO_MYSQL_DATABASE");
  // Without a precision TIME and DATETIME keep whole seconds; TIMESTAMP also ends in 2038.
  c.TimeType = "TIME(3)";
  c.TimeStampType = "DATETIME(3)";
  c.TableNameCase = [] { return MySqlFoldsTableNames() ? NameCase::Lower : NameCase::AsWritten; };
  return c;
}

}  // namespace Plexaro::Testing
