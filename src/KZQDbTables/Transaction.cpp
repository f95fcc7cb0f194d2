// The transaction objects. The object is a client of the connection its transaction is open
// on; the connection's disconnect event, which comes before it ends its transactions, tells
// the object to let go of the handle that is about to become invalid.
#include "src/KZQDbTables/Transaction.h"

#include "platform/dbx/DbxConsts.h"
#include "src/KZQDbTables/Database.h"

namespace Plexaro {

TKZQTransaction::TKZQTransaction(TKZQDatabase *database) : FDatabase(database) {
  PLEXARO_ASSERT(database != nullptr);
}

TKZQTransaction::~TKZQTransaction() {
  if (FHeldOn) FHeldOn->UnRegisterClient(this);
}

TKZQSQLConnection &TKZQTransaction::Connection() {
  TKZQSQLConnection *connection = FDatabase->SQLConnection();
  PLEXARO_ASSERT(connection != nullptr);
  return *connection;
}

void TKZQTransaction::SetHeldOn(TSQLConnection *connection) {
  if (connection == FHeldOn) return;
  if (FHeldOn) FHeldOn->UnRegisterClient(this);
  FHeldOn = connection;
  if (!connection) return;
  connection->RegisterClient(this, [this](TObject *, bool connecting) {
    if (connecting) return;
    DropHeld();
    SetHeldOn(nullptr);
  });
}

void TKZQTransaction::ConnectionFreed(TComponent *connection) {
  if (connection != FHeldOn) return;
  DropHeld();
  FHeldOn = nullptr;  // the connection forgets its clients itself
}

#if !PLEXARO_OLDEST_BUILD

TKZQDBX4Transaction::~TKZQDBX4Transaction() = default;

void TKZQDBX4Transaction::Start() {
  TKZQSQLConnection &connection = Connection();
  TDBXTransaction *transaction = connection.BeginTransaction();
  FTransaction = transaction;
  SetHeldOn(&connection);
}

// A failed end keeps the transaction held only while the connection still has it open, so
// that IsActive answers as the connection's InTransaction does.
void TKZQDBX4Transaction::End(TSQLConnection &connection, bool commit) {
  try {
    if (commit)
      connection.CommitFreeAndNil(FTransaction);
    else
      connection.RollbackFreeAndNil(FTransaction);
  } catch (...) {
    if (!FTransaction) SetHeldOn(nullptr);
    throw;
  }
  SetHeldOn(nullptr);
}

void TKZQDBX4Transaction::Commit() { End(Connection(), true); }

void TKZQDBX4Transaction::Rollback() { End(Connection(), false); }

void TKZQDBX4Transaction::RollbackHeld() {
  if (!HeldOn()) return;
  End(*HeldOn(), false);
}

#else

TKZQDBX3Transaction::~TKZQDBX3Transaction() = default;

void TKZQDBX3Transaction::Start() {
  TKZQSQLConnection &connection = Connection();
  const TTransactionDesc previous = FTransDesc;
  FTransDesc.TransactionID = FTransDesc.TransactionID >= 2147483647u ? 1u : FTransDesc.TransactionID + 1;
  switch (FDatabase->TransIsolation()) {
    case tiDirtyRead: FTransDesc.IsolationLevel = xilDIRTYREAD; break;
    case tiReadCommitted: FTransDesc.IsolationLevel = xilREADCOMMITTED; break;
    case tiRepeatableRead: FTransDesc.IsolationLevel = xilREPEATABLEREAD; break;
  }
  try {
    connection.StartTransaction(FTransDesc);
  } catch (...) {
    FTransDesc = previous;
    throw;
  }
  SetHeldOn(&connection);
}

void TKZQDBX3Transaction::End(bool commit) {
  // Only the transaction this object started: an identifier of its own that has ended may
  // by now be another database's open transaction on the same connection.
  TKZQSQLConnection &connection = Connection();
  if (HeldOn() != &connection) DatabaseError(DbxConsts::SInvalidTransaction);
  if (commit)
    connection.Commit(FTransDesc);
  else
    connection.Rollback(FTransDesc);
  SetHeldOn(nullptr);
}

void TKZQDBX3Transaction::Commit() { End(true); }

void TKZQDBX3Transaction::Rollback() { End(false); }

bool TKZQDBX3Transaction::IsActive() { return Connection().InTransaction(); }

void TKZQDBX3Transaction::RollbackHeld() {
  if (!HeldOn()) return;
  HeldOn()->Rollback(FTransDesc);
  SetHeldOn(nullptr);
}

#endif

}  // namespace Plexaro
