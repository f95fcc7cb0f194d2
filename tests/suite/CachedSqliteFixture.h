// A SQLite connection in a temporary folder with cached data sets over queries of their own,
// for the tests of the cached data set's members.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dbx/SqlDataSet.h"
#include "src/KZQDBLocal.h"
#include "tests/support/SqlConnectionSupport.h"
#include "tests/support/SuiteFixture.h"

namespace Plexaro::Testing {

class TTestCachedDataSet : public TKZQCustomCachedDataSet {
 public:
  using TKZQCustomCachedDataSet::TKZQCustomCachedDataSet;
  TDataSetProvider *Own() const { return OwnProvider(); }
};

class CachedSqliteTest : public testing::Test {
 protected:
  // Connects to a new database file of that name in the test's folder.
  void Connect(const std::string &file) {
    Testing::UseSqliteFile(*Db, Dir.File(file));
  }
  void Exec(const std::string &sql) { Testing::ExecOn(*Db, sql); }
  int64_t Count(const std::string &sql) {
    auto q = Testing::OpenOn(*Db, sql);
    return q->Fields()[0]->AsLargeInt();
  }
  // A cached data set over a query of its own.
  TTestCachedDataSet *Over(const std::string &sql) {
    auto source = Make<TSQLQuery>();
    source->SetSQLConnection(Db.get());
    source->SQL()->SetText(sql);
    auto set = Make<TTestCachedDataSet>();
    set->Own()->SetDataSet(source.get());
    Sources.push_back(std::move(source));
    Sets.push_back(std::move(set));
    return Sets.back().get();
  }
  static std::vector<int> Ids(TDataSet &set) {
    std::vector<int> ids;
    for (set.First(); !set.Eof(); set.Next()) ids.push_back(set.FieldByName("ID")->AsInteger());
    return ids;
  }

  TempDir Dir;
  TComponentPtr<TSQLConnection> Db = Make<TSQLConnection>();
  std::vector<TComponentPtr<TSQLQuery>> Sources;
  std::vector<TComponentPtr<TTestCachedDataSet>> Sets;
};

}  // namespace Plexaro::Testing
