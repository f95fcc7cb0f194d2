// The transaction object of a database: TKZQTransaction and its form for the driver interface
// of the build (TKZQDBX4Transaction, or TKZQDBX3Transaction in the oldest build).
#pragma once

#include "plexaro_build.h"
#include "platform/dbx/SqlConnection.h"

namespace Plexaro {

class TKZQDatabase;
class TKZQSQLConnection;

// Start, Commit, Rollback and IsActive act on the database's shared connection, reached
// through its SQLConnection on every call. An object remembers the connection on which it
// holds an open transaction of its own: when that connection closes under it (an alias
// change, the pool freeing it), the connection ends every transaction and the object lets
// go of what it held, so a later Commit or Rollback is refused with "Invalid transaction
// Object" instead of naming a transaction it was not handed.
class TKZQTransaction : public TObject {
 public:
  explicit TKZQTransaction(TKZQDatabase *database);  // asserts that database is given
  ~TKZQTransaction() override;
  TKZQTransaction(const TKZQTransaction &) = delete;
  TKZQTransaction &operator=(const TKZQTransaction &) = delete;

  virtual void Start() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual bool IsActive() = 0;

  TKZQDatabase *Database() const { return FDatabase; }
  // True while a transaction this object started is open on its connection.
  bool HoldsTransaction() const { return FHeldOn != nullptr; }
  // Rolls back the held transaction on the connection it was begun on (the database's
  // disconnect); nothing when none is held.
  virtual void RollbackHeld() = 0;
  // A connection is being freed; forget it when it is the one the transaction is held on.
  void ConnectionFreed(TComponent *connection);

 protected:
  TKZQSQLConnection &Connection();
  TSQLConnection *HeldOn() const { return FHeldOn; }
  // Marks the transaction held on connection (nullptr: none held).
  void SetHeldOn(TSQLConnection *connection);
  // The held connection closes: what the object holds is ended by the connection.
  virtual void DropHeld() = 0;

  TKZQDatabase *FDatabase;

 private:
  TSQLConnection *FHeldOn = nullptr;
};

#if !PLEXARO_OLDEST_BUILD
class TKZQDBX4Transaction : public TKZQTransaction {
 public:
  using TKZQTransaction::TKZQTransaction;
  ~TKZQDBX4Transaction() override;

  // BeginTransaction without arguments (read committed). When the connection refuses a
  // second transaction, the one held stays held and usable.
  void Start() override;
  // End the held transaction; without one the connection refuses with "Invalid transaction
  // Object". A failed commit or rollback leaves it held exactly while the connection keeps
  // it open (the connection lets go of what the server has ended).
  void Commit() override;
  void Rollback() override;
  bool IsActive() override { return FTransaction != nullptr; }
  void RollbackHeld() override;

 protected:
  void DropHeld() override { FTransaction = nullptr; }

 private:
  void End(TSQLConnection &connection, bool commit);
  TDBXTransaction *FTransaction = nullptr;
};
#else
class TKZQDBX3Transaction : public TKZQTransaction {
 public:
  using TKZQTransaction::TKZQTransaction;
  ~TKZQDBX3Transaction() override;

  // The next identifier (1 after 2147483647) with the database's TransIsolation. When the
  // connection refuses, the descriptor stays as it was, so a transaction held before stays
  // usable.
  void Start() override;
  // Without a transaction of its own still open: "Invalid transaction Object".
  void Commit() override;
  void Rollback() override;
  // Any transaction open on the shared connection, whichever database started it.
  bool IsActive() override;
  void RollbackHeld() override;
  const TTransactionDesc &TransDesc() const { return FTransDesc; }

 protected:
  void DropHeld() override {}

 private:
  void End(bool commit);
  TTransactionDesc FTransDesc{};
};
#endif

}  // namespace Plexaro
