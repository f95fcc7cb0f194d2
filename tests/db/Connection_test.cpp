// The connection base: the order of its connect and disconnect steps, failures, streamed
// connection, client registration, and the screen-cursor hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/Connection.h"
#include "tests/support/MemDataSet.h"

using namespace Plexaro;
using Plexaro::Testing::TMemDataSet;

namespace {

using Log = std::vector<std::string>;

// Stands in for a real connection. Each event handler and each DoConnect and DoDisconnect call
// appends its name to the shared log, so a test can check the whole order. Its connected state
// lives only in FConnected, which GetConnected reports to the base.
class TTestConnection : public TCustomConnection {
 public:
  TTestConnection(TComponent *owner, Log *log) : TCustomConnection(owner), FLog(log) {
    BeforeConnect = [this](TObject *) { FLog->push_back("BeforeConnect"); };
    AfterConnect = [this](TObject *) { FLog->push_back("AfterConnect"); };
    BeforeDisconnect = [this](TObject *) { FLog->push_back("BeforeDisconnect"); };
    AfterDisconnect = [this](TObject *) { FLog->push_back("AfterDisconnect"); };
  }
  // When true, DoConnect logs itself and then throws before FConnected is set, so the connection
  // stays disconnected.
  bool FailConnect = false;
  using TCustomConnection::SendConnectEvent;

 protected:
  // The base relies on this answer, so a second Open or Close while the state already matches logs
  // nothing (see ConnectAndDisconnectInOrder).
  bool GetConnected() override { return FConnected; }
  void DoConnect() override {
    FLog->push_back("DoConnect");
    if (FailConnect) throw EDatabaseError("refused");
    FConnected = true;
  }
  void DoDisconnect() override {
    FLog->push_back("DoDisconnect");
    FConnected = false;
  }

 private:
  Log *FLog;
  bool FConnected = false;
};

// A data set that notes the connection changes its connection sends it.
class TConnectedDataSet : public TMemDataSet {
 public:
  TConnectedDataSet(TComponent *owner, Log *log) : TMemDataSet(owner), FLog(log) {}
  // Only deConnectChange is logged, as DataSet(1) for a connect and DataSet(0) for a disconnect.
  // Every event is still passed on to TMemDataSet.
  void DataEvent(TDataEvent event, intptr_t info) override {
    if (event == deConnectChange) FLog->push_back(info ? "DataSet(1)" : "DataSet(0)");
    TMemDataSet::DataEvent(event, info);
  }

 private:
  Log *FLog;
};

}  // namespace

TEST(CustomConnection, ConnectAndDisconnectInOrder) {
  Log log;
  auto connection = Make<TTestConnection>(&log);
  auto dataSet = Make<TConnectedDataSet>(&log);
  connection->RegisterClient(dataSet.get(), [&](TObject *, bool connecting) {
    log.push_back(connecting ? "Client(1)" : "Client(0)");
  });
  connection->Open();
  connection->SetConnected(true);  // already connected: nothing
  EXPECT_TRUE(connection->Connected());
  // Clients hear of the connect only after DoConnect succeeded and before AfterConnect. The
  // callback given to RegisterClient runs before the data set's own deConnectChange notice.
  EXPECT_EQ(log, (Log{"BeforeConnect", "DoConnect", "Client(1)", "DataSet(1)", "AfterConnect"}));
  log.clear();
  connection->Close();
  connection->Close();
  EXPECT_FALSE(connection->Connected());
  // On disconnect, the clients are told before DoDisconnect rather than after it. The second Close
  // adds nothing to the log.
  EXPECT_EQ(log, (Log{"BeforeDisconnect", "Client(0)", "DataSet(0)", "DoDisconnect", "AfterDisconnect"}));
}

TEST(CustomConnection, FailedConnectStaysDisconnected) {
  Log log;
  auto connection = Make<TTestConnection>(&log);
  connection->FailConnect = true;
  bool clientHeard = false;
  // A plain TObject is registered here. RegisterClient takes any object, but DataSetCount counts
  // only data sets.
  TObject client;
  connection->RegisterClient(&client, [&](TObject *, bool) { clientHeard = true; });
  EXPECT_THROW(connection->Open(), EDatabaseError);
  EXPECT_FALSE(connection->Connected());
  EXPECT_FALSE(clientHeard);
  // The throw from DoConnect ends the sequence: neither the client callback nor AfterConnect runs.
  EXPECT_EQ(log, (Log{"BeforeConnect", "DoConnect"}));
}

TEST(CustomConnection, ConnectedSetWhileReadingConnectsAtLoaded) {
  Log log;
  auto connection = Make<TTestConnection>(&log);
  connection->BeginLoading();
  // While loading, the value is only stored (StreamedConnected), and Loaded applies it.
  connection->SetConnected(true);
  EXPECT_TRUE(connection->StreamedConnected());
  EXPECT_FALSE(connection->Connected());
  connection->Loaded();
  EXPECT_TRUE(connection->Connected());
}

TEST(CustomConnection, ClientsAndTheirDataSets) {
  Log log;
  auto connection = Make<TTestConnection>(&log);
  auto first = Make<TMemDataSet>();
  auto second = Make<TMemDataSet>();
  TObject plain;
  connection->RegisterClient(first.get());
  connection->RegisterClient(&plain);
  connection->RegisterClient(second.get());
  // Registering the same client again keeps one entry. ClientCount is therefore 3 (first, plain,
  // second), while DataSetCount counts the two data sets in registration order.
  connection->RegisterClient(first.get());  // again: still one entry
  EXPECT_EQ(connection->ClientCount(), 3);
  ASSERT_EQ(connection->DataSetCount(), 2);
  EXPECT_EQ(connection->DataSets(0), first.get());
  EXPECT_EQ(connection->DataSets(1), second.get());
  // An index at or past DataSetCount throws EListError.
  EXPECT_THROW(connection->DataSets(2), EListError);

  connection->UnRegisterClient(first.get());
  EXPECT_EQ(connection->DataSetCount(), 1);
  EXPECT_EQ(connection->DataSets(0), second.get());
  second.reset();  // a destroyed client leaves the list by itself
  EXPECT_EQ(connection->DataSetCount(), 0);
  EXPECT_EQ(connection->ClientCount(), 1);
  connection->UnRegisterClient(&plain);
  EXPECT_EQ(connection->ClientCount(), 0);
}

// a's callback removes b while the event is being sent, and b's callback is then never called. The
// send loop must therefore cope with the list shrinking under it.
TEST(CustomConnection, ClientMayUnregisterDuringTheConnectEvent) {
  Log log;
  auto connection = Make<TTestConnection>(&log);
  TObject a, b;
  connection->RegisterClient(&a, [&](TObject *, bool) {
    log.push_back("a");
    connection->UnRegisterClient(&b);
  });
  connection->RegisterClient(&b, [&](TObject *, bool) { log.push_back("b"); });
  // The using declaration makes this callable, so the event is sent without a real connect and no
  // connection events are logged.
  connection->SendConnectEvent(true);
  EXPECT_EQ(log, (Log{"a"}));
}

TEST(CustomConnection, DestroyingDisconnects) {
  Log log;
  auto connection = Make<TTestConnection>(&log);
  connection->Open();
  log.clear();
  connection.reset();
  // Destroying an open connection runs the full disconnect sequence. There are no clients here, so
  // only the connection's own steps appear.
  EXPECT_EQ(log, (Log{"BeforeDisconnect", "DoDisconnect", "AfterDisconnect"}));
}

TEST(ScreenCursor, HookIsUnsetUntilTheGuiSetsIt) {
  // ScreenCursorProc is global state: the test expects it unset at the start and sets it back to
  // null before its checks end.
  EXPECT_EQ(ScreenCursorProc, nullptr);
  DBScreen().SetCursor(dcrSQLWait);  // without a hook nothing happens
  // Without a hook, DBScreen still records the cursor it was given.
  EXPECT_EQ(DBScreen().Cursor(), dcrSQLWait);
  // shown is static so the lambda below, which captures nothing, can reach it.
  static std::vector<int> shown;
  ScreenCursorProc = [](int cursor) { shown.push_back(cursor); };
  DBScreen().SetCursor(dcrSQLWait);
  DBScreen().SetCursor(dcrDefault);
  ScreenCursorProc = nullptr;
  // The hook receives the cr values, crSQLWait then crDefault, for the dcr values passed to
  // SetCursor.
  EXPECT_EQ(shown, (std::vector<int>{crSQLWait, crDefault}));
  EXPECT_EQ(crSQLWait, -17);
}
