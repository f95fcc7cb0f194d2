// The shared tests of results read from the server's cursor, on the Firebird server of the run.
#include "tests/server/StreamingCases.h"
#include "tests/dbx/FirebirdContext.h"

namespace Plexaro::Testing {
namespace {

INSTANTIATE_TEST_SUITE_P(Servers, ServerStreaming, testing::Values(FirebirdContext()),
                         [](const auto &info) { return info.param.Name; });

// A cursor outside the connection's transaction reads in a transaction of its own, which ends
// with the cursor: at its last row, or when the reader closes halfway.
TEST_P(ServerStreaming, ACursorsOwnTransactionEndsWithIt) {
  const std::string count =
      "select count(*) from MON$TRANSACTIONS where MON$ATTACHMENT_ID = current_connection";
  const int64_t idle = Query(*FDb, count).at(0).at(0).AsInt64();
  auto reader = Stream("select ID from T order by ID");
  EXPECT_EQ(NextIds(*reader, 10), Range(1, 10));
  EXPECT_EQ(Query(*FDb, count).at(0).at(0).AsInt64(), idle + 1);
  reader->Close();
  EXPECT_EQ(Query(*FDb, count).at(0).at(0).AsInt64(), idle);
  reader->Execute();
  EXPECT_EQ(NextIds(*reader, StreamRows + 1).size(), static_cast<size_t>(StreamRows));
  EXPECT_EQ(Query(*FDb, count).at(0).at(0).AsInt64(), idle);
}

// A cursor of the connection's transaction reads its rest into memory when the transaction
// commits; a row that fails there ends the rows read with the error, where the failing row is.
TEST_P(ServerStreaming, ARowThatFailsAfterACommitEndsTheRowsWithItsError) {
  FDb->BeginTransaction(xilREADCOMMITTED);
  auto reader = Stream("select ID, 1 / (ID - 150) from T order by ID");
  EXPECT_EQ(NextIds(*reader, 4), Range(1, 4));
  FDb->Commit();
  std::vector<int> ids;
  const std::string message = MessageOf([&] {
    while (reader->Next()) ids.push_back(reader->Value(0).AsInteger());
  });
  EXPECT_EQ(ids, Range(5, 149));
  EXPECT_NE(message.find("divi"), std::string::npos) << message;
}

}  // namespace
}  // namespace Plexaro::Testing
