// The administrator's schema browser on the run's MariaDB server, whose table names are
// case-sensitive: the schema starts as the alias's database, and every table shows its rows.
#include "tests/dbx/MySqlContext.h"
#include "tests/server/SchemaBrowserTest.h"

namespace Plexaro::Testing {
namespace {

class MySqlSchemaBrowserTest : public SchemaBrowserTest {
 protected:
  TBrowsedServer Server() const override {
    return {"MySQL", MySqlSkipReason, MySqlEmptyDatabase, MySqlServerParams,
            [] { return EnvValue("PLEXARO_MYSQL_DATABASE"); }};
  }
};

TEST_F(MySqlSchemaBrowserTest, TablesOfEveryLetterCaseShowTheirColumnsAndRows) { BrowseEveryTable(); }

}  // namespace
}  // namespace Plexaro::Testing
