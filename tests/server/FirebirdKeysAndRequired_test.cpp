// The shared tests of wide keys and required fields on the Firebird server of the run, and a
// table name longer than the catalog's names.
#include "tests/suite/KeysAndRequiredCases.h"
#include "tests/dbx/FirebirdContext.h"

namespace Plexaro::Testing {
namespace {

INSTANTIATE_TEST_SUITE_P(Servers, KeysAndRequired, testing::Values(FirebirdContext()),
                         [](const auto &info) { return info.param.Name; });

// A name longer than any the catalog holds names no table: naming it is allowed, and opening
// fails as for any other table that is not there.
TEST_P(KeysAndRequired, ATableNameLongerThanTheCatalogHoldsIsNotFoundAtOpen) {
  const std::string missing = "NO_SUCH_TABLE";
  const std::string longName = "A_TABLE_NAME_OF_FORTY_CHARACTERS_IN_ALL_";
  ASSERT_EQ(longName.size(), 40u);
  {
    auto table = NewTable(missing, false);
    EXPECT_NE(MessageOf([&] { table->Open(); }).find("Error opening table \"" + missing + "\""), std::string::npos);
  }
  auto table = Make<TKZQTable>();
  table->SetDatabaseName("Main");
  EXPECT_EQ(MessageOf([&] { table->SetTableName(longName); }), "");
  const std::string message = MessageOf([&] { table->Open(); });
  EXPECT_NE(message.find("Error opening table \"" + longName + "\""), std::string::npos) << message;
  EXPECT_EQ(message.find("truncation"), std::string::npos) << message;
  EXPECT_FALSE(table->Active());
  EXPECT_EQ(Rows("select count(*) from RDB$DATABASE").at(0).at(0).AsInt64(), 1);  // the connection is sound
}

}  // namespace
}  // namespace Plexaro::Testing
