// The fixtures of the shared driver tests. Their cases are written once (tests/dbx/Conformance.cpp,
// the library PlexaroConformance); a driver's conformance program links that library and runs
// them with its driver's context:
//   INSTANTIATE_TEST_SUITE_P(Drivers, DriverConformance, testing::Values(SqliteContext()), ConformanceName);
//   INSTANTIATE_TEST_SUITE_P(Drivers, SchemaConformance, testing::Values(SqliteContext()), ConformanceName);
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/dbx/DriverRegistry.h"
#include "tests/dbx/ConformanceContext.h"
#include "tests/dbx/DbxTestUtil.h"
#include "tests/support/TestSupport.h"

namespace Plexaro::Testing {

// Every case of the shared tests on one driver: a fresh folder and the parameters of an
// empty database, or the case is skipped with the context's reason.
class DriverConformance : public testing::TestWithParam<ConformanceContext> {
 protected:
  void SetUp() override {
    const std::string reason = Ctx().SkipReason();
    if (!reason.empty()) GTEST_SKIP() << Ctx().Name << ": " << reason;
    FParams = Ctx().Params(FFolder.Path());
  }

  const ConformanceContext &Ctx() const { return GetParam(); }

  // A connection of its own; extra parameters are set over the context's.
  std::unique_ptr<Dbx::Connection> Connect(const std::string &metaDataVersion = "",
                                      const std::vector<std::pair<std::string, std::string>> &extra = {}) {
    Dbx::DriverParams p = FParams;
    if (!metaDataVersion.empty()) p.Set(Dbx::ParamMetaDataVersion, metaDataVersion);
    for (const auto &[name, value] : extra) p.Set(name, value);
    return Dbx::DriverRegistry::Instance().GetDriver(Ctx().DriverName)->Connect(p);
  }

  Dbx::Connection &Db() {
    if (!FDb) FDb = Connect();
    return *FDb;
  }

  void Exec(const std::string &sql, const std::vector<Bound> &params = {}) { ExecSql(Db(), sql, params); }

  int64_t Count(const std::string &table) {
    const auto rows = Query(Db(), "select count(*) from " + table);
    return rows.at(0).at(0).AsInt64();
  }

  TempDir FFolder;
  Dbx::DriverParams FParams;
  std::unique_ptr<Dbx::Connection> FDb;
};

// The schema lists, in the generation a connection reports: the oldest build always "3.0",
// the others "4.0" unless MetaDataVersion=3.0 asks for the older lists.
class SchemaConformance : public DriverConformance {
 protected:
  // ORDERS_CUST orders CUSTOMER up and PLACED down; where one order holds for a whole index,
  // both columns descend. FSortOrders keeps the orders the lists must report for its columns.
  void CreateSchema() {
    Exec("create table ORDERS (ID " + Ctx().IdentityKey + ", CUSTOMER VARCHAR(30) NOT NULL, "
         "AMOUNT DECIMAL(18,4), PLACED " + Ctx().TimeStampType + ")");
    if (Ctx().WholeIndexDescending) {
      Exec(Ctx().WholeIndexDescending("ORDERS_CUST", "ORDERS", "CUSTOMER, PLACED"));
      FSortOrders = {"D", "D"};
    } else {
      Exec("create unique index ORDERS_CUST on ORDERS (CUSTOMER, PLACED desc)");
      FSortOrders = {"A", "D"};
    }
    Exec("create table ITEMS (ORDER_ID INTEGER, LINE INTEGER)");
    Exec("create view BIG_ORDERS as select ID from ORDERS where AMOUNT > 100");
  }
  // Table and view names as the server stores them, and so as the lists report them.
  std::vector<std::string> StoredNames(std::vector<std::string> names) const {
    const NameCase folding = Ctx().TableNameCase();
    for (std::string &n : names)
      if (folding != NameCase::AsWritten) n = folding == NameCase::Lower ? LowerCase(n) : UpperCase(n);
    return names;
  }
  static std::vector<std::string> Column(const std::vector<Dbx::Row> &rows, int i) {
    std::vector<std::string> v;
    for (const Dbx::Row &r : rows) v.push_back(VarToStr(r[static_cast<size_t>(i)]));
    return v;
  }

  std::vector<std::string> FSortOrders;
};

// The instance name of a context in the test names ("Drivers/DriverConformance.X/Sqlite").
inline std::string ConformanceName(const testing::TestParamInfo<ConformanceContext> &info) { return info.param.Name; }

}  // namespace Plexaro::Testing
