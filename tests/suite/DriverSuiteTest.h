// A suite test run on one driver of the conformance contexts: the alias "Main" names a fresh
// database of that driver, and FDb is a connection of the driver's own to it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/dbx/DriverRegistry.h"
#include "src/KZQDbTables.h"
#include "tests/dbx/ConformanceContext.h"
#include "tests/dbx/DbxTestUtil.h"
#include "tests/support/SuiteFixture.h"

namespace Plexaro::Testing {

class DriverSuiteTest : public SuiteTest, public testing::WithParamInterface<ConformanceContext> {
 protected:
  // Skips the test with the context's reason where its driver cannot run here; a subclass's
  // SetUp returns when IsSkipped().
  void SetUp() override {
    SuiteTest::SetUp();
    const std::string reason = GetParam().SkipReason();
    if (!reason.empty()) GTEST_SKIP() << GetParam().Name << ": " << reason;
    FParams = GetParam().Params(Dir().Path());
    std::string alias = "[Main]\nDriverName=" + GetParam().DriverName + "\n";
    for (const std::string &line : FParams.Lines()) alias += line + "\n";
    WriteAliases(alias);
    FDb = Dbx::DriverRegistry::Instance().GetDriver(GetParam().DriverName)->Connect(FParams);
  }
  void TearDown() override {
    FDb.reset();
    SuiteTest::TearDown();
  }

  void Exec(const std::string &sql, const std::vector<Bound> &params = {}) { ExecSql(*FDb, sql, params); }
  std::vector<Dbx::Row> Rows(const std::string &sql) { return Query(*FDb, sql); }
  // The suite's table and live query on the alias "Main".
  static TComponentPtr<TKZQTable> NewTable(const std::string &name, bool cached) {
    auto table = Make<TKZQTable>();
    table->SetDatabaseName("Main");
    table->SetTableName(name);
    table->SetCachedUpdates(cached);
    return table;
  }
  static TComponentPtr<TKZQQuery> NewLiveQuery(const std::string &sql, bool cached = false) {
    auto query = Make<TKZQQuery>();
    query->SetDatabaseName("Main");
    query->SQL()->SetText(sql);
    query->SetRequestLive(true);
    query->SetCachedUpdates(cached);
    return query;
  }
  // Applies and commits a data set's cached updates; immediate ones are on the server already.
  static void Save(TKZQDBDataSet &dataSet) {
    if (!dataSet.CachedUpdates()) return;
    dataSet.ApplyUpdates();
    dataSet.CommitUpdates();
  }

  std::unique_ptr<Dbx::Connection> FDb;
  Dbx::DriverParams FParams;  // of the database that FDb and the alias "Main" reach
};

}  // namespace Plexaro::Testing
