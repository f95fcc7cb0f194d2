// The administrator's schema browser on the run's Firebird server, which has no schemas: the
// schema name is the user's, and every table shows its rows under its name alone.
#include "tests/dbx/FirebirdContext.h"
#include "tests/server/SchemaBrowserTest.h"

namespace Plexaro::Testing {
namespace {

class FirebirdSchemaBrowserTest : public SchemaBrowserTest {
 protected:
  TBrowsedServer Server() const override {
    auto params = [] {
      Dbx::DriverParams p = FirebirdServerParams();
      if (p.Value("User_Name").empty()) p.Set("User_Name", "SYSDBA");
      return p;
    };
    return {"Firebird", FirebirdSkipReason, FirebirdEmptyDatabase, params,
            [params] { return params().Value("User_Name"); }};
  }
};

TEST_F(FirebirdSchemaBrowserTest, TablesOfEveryLetterCaseShowTheirColumnsAndRows) { BrowseEveryTable(); }

}  // namespace
}  // namespace Plexaro::Testing
