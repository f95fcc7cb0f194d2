// TSQLConnection: the driver framework's connection component. It opens a driver connection
// through the driver registry by DriverName with its Params, owns the transactions begun on
// it, serves the SQL data sets attached to it and hands out its object interface
// (DBXConnection) while connected.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plexaro_build.h"
#include "platform/db/Connection.h"
#include "platform/dbx/DBXMetaData.h"
#include "platform/dbx/DriverApi.h"
#include "platform/rtl/Strings.h"

namespace Plexaro {

class TSQLConnection;
class TCustomSQLDataSet;

// The login event: loginParams holds the lines "User_Name=..." and "Password=..." and the
// handler may change both; the connection then logs in with them.
using TSQLConnectionLoginEvent = std::function<void(TSQLConnection *connection, TStrings *loginParams)>;

// The login dialog a GUI layer installs; it answers False when the user cancels. Null until
// set. A connection with LoginPrompt and no OnLogin uses it.
using TLoginDialogExProc = bool (*)(const std::string &connectionName, std::string &userName,
                                    std::string &password);
extern TLoginDialogExProc LoginDialogExProc;

// The isolation levels of BeginTransaction, by the driver interface's codes.
namespace TDBXIsolations {
inline constexpr TTransIsolationLevel ReadCommitted = xilREADCOMMITTED;
inline constexpr TTransIsolationLevel RepeatableRead = xilREPEATABLEREAD;
inline constexpr TTransIsolationLevel DirtyRead = xilDIRTYREAD;
}  // namespace TDBXIsolations

#if !PLEXARO_OLDEST_BUILD
// A transaction begun by BeginTransaction. The connection owns it and frees it when it is
// committed or rolled back (CommitFreeAndNil, RollbackFreeAndNil) or when the connection
// closes; a handle used after that is refused.
class TDBXTransaction {
 public:
  TSQLConnection *Connection() const { return FConnection; }
  TTransIsolationLevel IsolationLevel() const { return FIsolationLevel; }

 private:
  friend class TSQLConnection;
  TDBXTransaction(TSQLConnection *connection, TTransIsolationLevel isolation)
      : FConnection(connection), FIsolationLevel(isolation) {}
  TSQLConnection *FConnection;
  TTransIsolationLevel FIsolationLevel;
};
#else
// The older interface's transaction descriptor: the caller names each transaction by its
// identifier and passes the same descriptor to Commit or Rollback.
struct TTransactionDesc {
  uint32_t TransactionID = 0;
  uint32_t GlobalID = 0;
  TTransIsolationLevel IsolationLevel = xilREADCOMMITTED;
  uint32_t CustomIsolation = 0;
};
#endif

class TSQLConnection : public TCustomConnection {
 public:
  explicit TSQLConnection(TComponent *owner);
  ~TSQLConnection() override;

  // ---- Configuration
  // A changed name closes the connection and marks the parameters not loaded.
  const std::string &ConnectionName() const { return FConnectionName; }
  virtual void SetConnectionName(const std::string &value);
  // A changed name closes the connection and (outside loading) replaces Params by the
  // driver's default parameters.
  const std::string &DriverName() const { return FDriverName; }
  virtual void SetDriverName(const std::string &value);
  // Kept and shown only: drivers are found by DriverName alone, no library path is loaded.
  const std::string &LibraryName() const { return FLibraryName; }
  void SetLibraryName(const std::string &value) { FLibraryName = value; }
  const std::string &VendorLib() const { return FVendorLib; }
  void SetVendorLib(const std::string &value) { FVendorLib = value; }
  const std::string &GetDriverFunc() const { return FGetDriverFunc; }
  void SetGetDriverFunc(const std::string &value) { FGetDriverFunc = value; }
  TStrings *Params() const { return FParams.get(); }
  void SetParams(const TStrings *value) { FParams->Assign(value); }
  // Load the parameters of ConnectionName from the connection definitions file at connect.
  bool LoadParamsOnConnect() const { return FLoadParamsOnConnect; }
  void SetLoadParamsOnConnect(bool value) { FLoadParamsOnConnect = value; }
  // False: the connection closes when its last data set closes (or a statement ran).
  bool KeepConnection() const { return FKeepConnection; }
  void SetKeepConnection(bool value) { FKeepConnection = value; }
  // LoginPrompt (inherited, True for a new connection): log in through OnLogin, else through
  // LoginDialogExProc; with neither the connect is refused.
  TSQLConnectionLoginEvent OnLogin;

  // The section ConnectionName of an INI file of connection definitions into DriverName,
  // Params (exactly the section's entries), LibraryName, VendorLib and GetDriverFunc; the file
  // is read once, and not at all when the parameters are loaded already. An empty name means
  // ConnectionsFileName(). Raises "Connection name missing", "Driver/Connection Registry File
  // '%s' not found" or UnknownConnectionMessage(), leaving Params as they were.
  virtual void LoadParamsFromIniFile(const std::string &fileName = std::string());
  // PLEXARO_CONNECTIONS_FILE when set, else $XDG_CONFIG_HOME/Plexaro/dbxconnections.ini
  // (~/.config when unset).
  static std::string ConnectionsFileName();

  // ---- The open connection
  // The object interface and the driver connection; nullptr while closed.
  TDBXConnection *DBXConnection() const;
  Dbx::Connection *DriverConnection() const { return FDriverConnection.get(); }
  // Read from the driver when it connected (ConnectionOptions).
  bool TransactionsSupported() const { return FTransactionsSupported; }
  bool MultipleTransactionsSupported() const { return FMultipleTransactionsSupported; }
  const std::string &QuoteChar() const { return FQuoteChar; }

  // The SQL data sets attached to this connection (DataSetCount, DataSets) and closing them.
  void CloseDataSets();

  // ---- Transactions. A closed connection is opened first. A second transaction while one is
  // open is refused unless the driver nests them; closing rolls back every open one.
#if !PLEXARO_OLDEST_BUILD
  TDBXTransaction *BeginTransaction(TTransIsolationLevel isolation = TDBXIsolations::ReadCommitted);
  // Ends the transaction (and any begun after it) and sets the handle to nullptr. A null,
  // ended or foreign handle raises "Invalid transaction Object". When the driver fails, what
  // stays open is what the driver still holds: a failed commit that the server keeps open
  // leaves the handle open for a rollback (else it is set to nullptr); a failed rollback that
  // the driver still holds closes the connection, which ends the transaction on the server.
  void CommitFreeAndNil(TDBXTransaction *&transaction);
  void RollbackFreeAndNil(TDBXTransaction *&transaction);
#else
  // A descriptor whose identifier is already open is refused; Commit and Rollback of an
  // identifier that is not open raise "Invalid transaction Object". A failed commit or
  // rollback leaves open what the driver still holds, as CommitFreeAndNil does.
  void StartTransaction(TTransactionDesc &transDesc);
  void Commit(const TTransactionDesc &transDesc);
  void Rollback(const TTransactionDesc &transDesc);
#endif
  bool InTransaction() const;

  // One statement's transaction. Begin joins the transaction open on the connection (the
  // caller's: nothing is begun, and Commit and Rollback leave it alone), else begins one of
  // the statement's own, as BeginTransaction does, which Commit commits and Rollback, or the
  // end of the object, rolls back. A failed end leaves it held exactly while the connection
  // still has it open, so that the rollback after a failed commit still ends it.
  class TStatementTransaction {
   public:
    TStatementTransaction() = default;
    ~TStatementTransaction();  // rolls back what it holds; the failure that ended the statement stays the one raised
    TStatementTransaction(const TStatementTransaction &) = delete;
    TStatementTransaction &operator=(const TStatementTransaction &) = delete;

    void Begin(TSQLConnection &connection);
    bool Owned() const;  // a transaction of its own is held
    TSQLConnection *Connection() const { return FConnection; }
    void Commit() { End(true); }
    void Rollback() { End(false); }
    // Lets go of what it holds without ending it (its connection is gone).
    void Release();

   private:
    void End(bool commit);
    TSQLConnection *FConnection = nullptr;  // where the transaction of its own was begun
#if !PLEXARO_OLDEST_BUILD
    TDBXTransaction *FTransaction = nullptr;
#else
    TTransactionDesc FDesc{};
    bool FHeld = false;
#endif
  };

  // ---- Schema lists (the connection is opened when closed)
  void GetTableNames(TStrings *list, bool systemTables = false);
  void GetFieldNames(const std::string &tableName, TStrings *list);
  void GetIndexNames(const std::string &tableName, TStrings *list);

 protected:
  void DoConnect() override;
  void DoDisconnect() override;
  bool GetConnected() override { return FDriverConnection != nullptr; }
  // Runs right after the driver connected: reads the quote character and the transaction
  // capabilities. Descendants add their driver options here.
  virtual void ConnectionOptions();
  // What LoadParamsFromIniFile takes for a file that is there (a name that is not empty and
  // names an existing file), and its message for a section that is missing or empty.
  virtual bool ConnectionsFileExists(const std::string &file) const;
  virtual const char *UnknownConnectionMessage() const;

  bool FParamsLoaded = false;  // Params hold what LoadParamsFromIniFile would load

 private:
  friend class TCustomSQLDataSet;
  // Opens the connection when closed (the implicit open of data sets and transactions).
  void CheckConnected();
  // A data set closed or a statement ran: without KeepConnection and with no active data
  // set the connection closes.
  void DataSetClosed();
  void Login(Dbx::DriverParams &params);
  void EndDriverTransaction(bool commit);
  // After a failed end of the transaction at position index of the open list.
  void TransactionEndFailed(size_t index, bool commit) noexcept;
  void ListNames(TSchemaType type, const std::string &objectName, const char *v3Column,
                 const char *v4Column, TStrings *list);

  std::string FConnectionName;
  std::string FDriverName;
  std::string FLibraryName;
  std::string FVendorLib;
  std::string FGetDriverFunc;
  std::unique_ptr<TStringList> FParams;
  bool FLoadParamsOnConnect = false;
  bool FKeepConnection = true;
  bool FDisconnecting = false;
  bool FTransactionsSupported = false;
  bool FMultipleTransactionsSupported = false;
  std::string FQuoteChar;
  std::shared_ptr<Dbx::Driver> FDriver;                // keeps the driver of the connection alive
  std::shared_ptr<Dbx::Driver> FNamedDriver;           // found by SetDriverName, for the next connect
  std::unique_ptr<Dbx::Connection> FDriverConnection;  // nullptr while closed
  TDBXConnection FDBXConnection;
#if !PLEXARO_OLDEST_BUILD
  std::vector<std::unique_ptr<TDBXTransaction>> FTransactions;  // open ones, oldest first
  void EndTransaction(TDBXTransaction *&transaction, bool commit);
#else
  std::vector<uint32_t> FTransactionIDs;  // open ones, oldest first
  void EndTransaction(const TTransactionDesc &transDesc, bool commit);
#endif
};

}  // namespace Plexaro
