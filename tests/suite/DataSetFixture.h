// Fixture of the data-set tests: the alias "Main" over a SQLite file the test fills, queries on
// it, and a query that records the statement text it generates for each post and delete.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/KZQDbTables.h"
#include "tests/support/SuiteFixture.h"

namespace Plexaro::Testing {

// Shows the core's protected members and keeps the generated text of every immediate post
// and delete, taken right before the data set runs it.
class TProbeQuery : public TKZQQuery {
 public:
  using TKZQQuery::TKZQQuery;
  using TKZQDBDataSet::CheckParams;
  using TKZQDBDataSet::GetLiveDeleteSQL;
  using TKZQDBDataSet::GetLiveInsertSQL;
  using TKZQDBDataSet::GetLiveModifySQL;
  using TKZQDBDataSet::GetTableName;
  using TKZQDBDataSet::KeyFieldNames;
  using TKZQDBDataSet::StoredFieldValues;

  std::vector<std::string> Statements;

 protected:
  void InternalPost() override {
    if (!CachedUpdates()) Record([this] { return State() == dsEdit ? GetLiveModifySQL() : GetLiveInsertSQL(); });
    TKZQQuery::InternalPost();
  }
  void InternalDelete() override {
    if (!CachedUpdates()) Record([this] { return GetLiveDeleteSQL(); });
    TKZQQuery::InternalDelete();
  }

 private:
  template <typename F>
  void Record(F &&text) {
    try {
      Statements.push_back(text());
    } catch (const std::exception &e) {
      Statements.push_back(std::string("error: ") + e.what());
    }
  }
};

class DataSetTest : public SuiteTest {
 protected:
  void SetUp() override {
    SuiteTest::SetUp();
    WriteAliases(SqliteAlias("Main", "main.db"));
  }

  void Exec(const std::string &sql) const { SqliteExec("main.db", sql); }
  Variant Value(const std::string &sql) const { return SqliteValue("main.db", sql); }
  std::string Text(const std::string &sql) const { return VarToStr(Value(sql)); }

  // A query on "Main"; live: RequestLive, so posts and deletes go to the server at once.
  template <typename T = TKZQQuery>
  static TComponentPtr<T> NewQuery(const std::string &sql, bool live = false) {
    auto query = Make<T>();
    query->SetDatabaseName("Main");
    query->SQL()->SetText(sql);
    query->SetRequestLive(live);
    return query;
  }
};

}  // namespace Plexaro::Testing
