// A query's :name parameters read as its server reads the text: comments and literals of the
// server's dialect hide what is inside them, code inside MariaDB's /*! */ counts. Written once
// and run per driver (ParamDialect_test.cpp for Sqlite, tests/server for the servers), with the
// text given while the database is connected and while it is not yet.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "src/KZQDbTables.h"
#include "tests/dbx/ConformanceContext.h"
#include "tests/dbx/DbxTestUtil.h"
#include "tests/suite/DriverSuiteTest.h"

namespace Plexaro::Testing {
namespace {

struct ParamDialectCase {
  const char *Sql;
  bool MySqlOnly;                     // the text is MariaDB's own
  std::vector<std::string> Names;     // the parameters the server sees, in text order
  std::vector<Variant> Values;        // one per name
  std::vector<int64_t> Ids;           // the rows it selects
};

const ParamDialectCase ParamDialectCases[] = {
    {"select ID from PD # :skip\nwhere ID = :id", true, {"id"}, {2}, {2}},
    {"select ID from PD # it's\nwhere ID = :id", true, {"id"}, {2}, {2}},
    {"select ID from PD /*! where ID = :id */", true, {"id"}, {2}, {2}},
    {"select ID from PD # first\nwhere ID > :low # and it's :skip\nand NAME = :name", true, {"low", "name"},
     {0, std::string("two")}, {2}},
    {"select ID from PD -- it's :skip\nwhere ID = :id", false, {"id"}, {1}, {1}},
    {"select ID from PD /* :skip it's */ where ID = :id or NAME = :name", false, {"id", "name"},
     {1, std::string("two")}, {1, 2}},
};

class ParamDialect : public DriverSuiteTest {
 protected:
  void SetUp() override {
    DriverSuiteTest::SetUp();
    if (IsSkipped()) return;
    Exec("create table PD (ID integer not null primary key, NAME varchar(20))");
    Exec("insert into PD (ID, NAME) values (1, 'one')");
    Exec("insert into PD (ID, NAME) values (2, 'two')");
  }
  static std::vector<std::string> NamesOf(TKZQQuery &query) {
    std::vector<std::string> names;
    for (int i = 0; i < query.Params().Count(); ++i) names.push_back(query.Params()[i]->Name());
    return names;
  }
  // Sets the values of the case's names that the query has; false when one is missing.
  static bool SetValues(TKZQQuery &query, const ParamDialectCase &c) {
    bool all = true;
    for (size_t i = 0; i < c.Names.size(); ++i) {
      TParam *param = query.Params().FindParam(c.Names[i]);
      if (param)
        param->SetValue(c.Values[i]);
      else
        all = false;
    }
    return all;
  }
  static std::vector<int64_t> IdsOf(TKZQQuery &query) {
    std::vector<int64_t> ids;
    for (query.First(); !query.Eof(); query.Next()) ids.push_back(query.FieldByName("ID")->AsLargeInt());
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  bool Applies(const ParamDialectCase &c) const { return !c.MySqlOnly || GetParam().Name == "MySQL"; }
};

TEST_P(ParamDialect, TextGivenOnAConnectedDatabase) {
  KZQSession()->FindDatabase("Main")->Open();
  for (const ParamDialectCase &c : ParamDialectCases) {
    if (!Applies(c)) continue;
    SCOPED_TRACE(c.Sql);
    auto query = Make<TKZQQuery>();
    query->SetDatabaseName("Main");
    query->SQL()->SetText(c.Sql);
    EXPECT_EQ(NamesOf(*query), c.Names);
    EXPECT_TRUE(SetValues(*query, c));
    query->Open();
    EXPECT_EQ(IdsOf(*query), c.Ids);
  }
}

// Before the connect the text is read in the default dialect; the open reads it again in the
// server's, keeping the values given for the names that stay, and a name found only then is
// reported without a value until it has one.
TEST_P(ParamDialect, TextGivenBeforeTheConnect) {
  for (const ParamDialectCase &c : ParamDialectCases) {
    if (!Applies(c)) continue;
    SCOPED_TRACE(c.Sql);
    TKZQDatabase *database = KZQSession()->FindDatabase("Main");
    database->Close();
    auto query = Make<TKZQQuery>();
    query->SetDatabaseName("Main");
    query->SQL()->SetText(c.Sql);
    ASSERT_FALSE(database->Connected());
    if (!SetValues(*query, c)) {
      const std::string message = MessageOf([&] { query->Open(); });
      EXPECT_NE(message.find("No value for parameter '"), std::string::npos) << message;
      EXPECT_FALSE(query->Active());
      EXPECT_EQ(NamesOf(*query), c.Names);
      EXPECT_TRUE(SetValues(*query, c));
    }
    query->Open();
    EXPECT_EQ(NamesOf(*query), c.Names);
    EXPECT_EQ(IdsOf(*query), c.Ids);
  }
}

}  // namespace
}  // namespace Plexaro::Testing
