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

}  // namespace
}  // namespace Plexaro::Testing
