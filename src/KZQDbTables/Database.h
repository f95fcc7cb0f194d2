// TKZQDatabase, the engine-style database: a named connection to an alias over the pooled
// connection of its database name, with its own connected flag and its transactions; and
// TDatabase, the same under the engine's own class name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/db/Connection.h"
#include "platform/rtl/Strings.h"
#include "src/KZQDbTables/SQLConnection.h"
#include "src/KZQDbTables/Transaction.h"

namespace Plexaro {

class TKZQSession;
class TKZQDBDataSet;
class TParams;

enum TTransIsolation { tiDirtyRead, tiReadCommitted, tiRepeatableRead };

// The class of a database's own parameter list.
class TKZQStrings : public TStringList {
 public:
  using TStringList::TStringList;
};

// Connected is the database's own flag: databases sharing one connection each have theirs,
// and a database whose connection someone else closed still reports True. Reading
// SQLConnection, Params, TransIsolation or AnyDataSetOpen joins the pool of the database
// name.
class TKZQDatabase : public TCustomConnection {
 public:
  explicit TKZQDatabase(TComponent *owner);  // registers with the global session
  ~TKZQDatabase() override;
  void BeforeDestruction() override;

  // ---- Published
  // The connection's ConnectionName once the database has its connection.
  std::string AliasName() { return GetAliasName(); }
  virtual std::string GetAliasName();
  // With a connection: it takes the name and reloads the alias section (closing it).
  virtual void SetAliasName(const std::string &value);
  const std::string &DatabaseName() const { return FDatabaseName; }
  // A changed name (case counts) leaves the pool entry of the old name; Connected stays.
  virtual void SetDatabaseName(const std::string &value);
  const std::string &SessionName() const { return FSessionName; }
  void SetSessionName(const std::string &value) { FSessionName = value; }
  // The connection parameter "<driver> TransIsolation": "dirtyread", the build's spelling of
  // "readcommitted", "repeatableread" (without case); anything else reads as read committed.
  TTransIsolation TransIsolation() { return GetTransIsolation(); }
  void SetTransIsolation(TTransIsolation value);
  bool KeepConnection() const { return FKeepConnection; }
  // Off with no data set open closes the database at once.
  void SetKeepConnection(bool value);
  bool LoginPrompt() { return GetLoginPrompt(); }
  void SetLoginPrompt(bool value);
  // The connection's parameters, copied into the database's own list, which is returned;
  // changing that list (or assigning it) copies it whole to the connection, and its lines
  // override the alias section at the next connect.
  TStrings *Params() { return GetParams(); }
  void SetParams(const TStrings *value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value) { FReadOnly = value; }
  bool HandleShared() const { return FHandleShared; }
  void SetHandleShared(bool value) { FHandleShared = value; }
  const std::string &DriverName() const { return FDriverName; }
  void SetDriverName(const std::string &value) { FDriverName = value; }
  // A disconnect already under way is not entered again (a data set closing during it may
  // call back DataSetClosed).
  void SetConnected(bool value) override;

  // ---- Public
  const std::string &SchemaName() const { return FSchemaName; }
  void SetSchemaName(const std::string &value);
  TKZQSession *Session() { return GetSession(); }
  TKZQSQLConnection *SQLConnection() { return GetSQLConnection(); }
  bool InTransaction() { return GetInTransaction(); }
  const std::string &Directory() const { return FDirectory; }
  // Stores the value, then raises "TKZQDatabase.SetDirectory not implemented".
  void SetDirectory(const std::string &value);

  // Raise "Cannot perform this operation on a closed connection" while closed.
  void StartTransaction();
  void Commit();
  void Rollback();
  // Closes the connection's SQL data sets when no other database on it is connected, then
  // the database's own data sets, newest first.
  void CloseDataSets();
  void GetTableNames(TStrings *list, bool systemTables = false);
  bool IsSQLBased() const { return true; }
  bool AnyDataSetOpen();
  // The SQL-wait cursor (and back) when the session's SQLHourGlass is on and a GUI layer set
  // ScreenCursorProc.
  void ShowSQLWait();
  void HideSQLWait();

  // ---- For the suite's data sets, batch mover and metadata routines
  void CheckActive();
  // A data set closed: without KeepConnection and with nothing open, the database closes.
  void DataSetClosed();
  TKZQSession *GetSession();
  TKZQSQLConnection *GetSQLConnection();
  TKZQTransaction *GetTransaction();
  std::unique_ptr<TKZQTransaction> CreateTransaction();
  // A connection owned by the database; the pool does not use it.
  virtual TKZQSQLConnection *CreateSQLConnection();
  void MergeParamsIntoSQLConnection();
  void UpdateDataSetsSchemaName();

 protected:
  void Notification(TComponent *component, TOperation operation) override;
  void DoConnect() override;
  void DoDisconnect() override;
  bool GetConnected() override { return FConnected; }
  TStrings *GetParams();
  bool GetLoginPrompt();
  bool GetInTransaction();
  TTransIsolation GetTransIsolation();
  void ParamsChange(TObject *sender);

 private:
  friend class TKZQSession;
  std::string TransIsolationKey();
  void ForgetSQLConnection();
  void LeaveSession() noexcept;  // pool entry, database list; once

  TKZQSQLConnection *FSQLConnection = nullptr;
  std::string FSessionName;
  std::string FDatabaseName;
  std::string FSchemaName;
  std::string FAliasName;
  bool FKeepConnection = true;
  bool FLoginPrompt = false;
  std::unique_ptr<TKZQStrings> FParams;
  bool FReadOnly = false;
  bool FHandleShared = false;
  bool FConnected = false;
  std::string FDriverName;
  std::unique_ptr<TKZQTransaction> FTransaction;
  std::string FDirectory;
  bool FDisconnecting = false;
  bool FCopyingParams = false;  // Params filling the own list from the connection
  bool FInSession = false;      // registered with the global session

  // ---- Statements and the multi-set apply
 public:
  // Applies the cached updates of the data sets, in order and each once, in one transaction;
  // their logs are committed only after the transaction committed. On any failure the
  // transaction is rolled back, the first error passes on and every log stays as it was
  // (a later CommitUpdates merges nothing). "Cannot update, %s is not owned by %s" for a data
  // set of another database.
  void ApplyUpdates(const std::vector<TKZQDBDataSet *> &dataSets);
  // Runs one statement through a temporary query on this database name, with a copy of
  // params when given; the rows it affected.
  int Execute(const std::string &sql, TParams *params = nullptr);
};

class TDatabase : public TKZQDatabase {
 public:
  using TKZQDatabase::TKZQDatabase;
  const std::string &Directory() const { return FDirectory; }
  // Stores the value, then raises "TDatabase.SetDirectory not implemented".
  void SetDirectory(const std::string &value);

 private:
  std::string FDirectory;
};

}  // namespace Plexaro
