// The SQL connection. Transactions are objects the connection keeps in a list of open ones:
// a handle is honoured only while it is in that list, so a null, ended or foreign handle is
// refused instead of being dereferenced. Closing rolls back whatever is still open.
#include "platform/dbx/SqlConnection.h"

#include <algorithm>
#include <cstdlib>

#include "platform/db/DBConsts.h"
#include "platform/dbx/DbxConsts.h"
#include "platform/dbx/DriverRegistry.h"
#include "platform/dbx/SchemaColumns.h"
#include "platform/dbx/SqlDataSet.h"
#include "platform/rtl/IniFiles.h"

namespace Plexaro {

TLoginDialogExProc LoginDialogExProc = nullptr;

namespace {

constexpr const char *UserNameParam = "User_Name";
constexpr const char *PasswordParam = "Password";

std::string EnvValue(const char *name) {
  const char *value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

}  // namespace

TSQLConnection::TSQLConnection(TComponent *owner)
    : TCustomConnection(owner), FParams(std::make_unique<TStringList>()) {
  SetLoginPrompt(true);
}

TSQLConnection::~TSQLConnection() {
  // Normally closed by BeforeDestruction already; commands kept elsewhere must never reach a
  // driver connection that goes with this object.
  FDBXConnection.Detach();
}

// ---- Configuration

void TSQLConnection::SetConnectionName(const std::string &value) {
  if (value == FConnectionName) return;
  if (!ComponentState().Contains(csLoading)) Close();
  FConnectionName = value;
  FParamsLoaded = false;
}

void TSQLConnection::SetDriverName(const std::string &value) {
  if (value == FDriverName) return;
  if (ComponentState().Contains(csLoading)) {
    FDriverName = value;
    return;
  }
  Close();
  FDriverName = value;
  // The driver found for the defaults is the one the next connect uses, so that a connect
  // asks the registry once.
  FNamedDriver = value.empty() ? nullptr : Dbx::DriverRegistry::Instance().GetDriver(value);
  const std::vector<std::string> defaults = FNamedDriver ? FNamedDriver->DefaultParams() : std::vector<std::string>();
  FParams->BeginUpdate();
  try {
    FParams->Clear();
    for (const std::string &line : defaults) FParams->Add(line);
  } catch (...) {
    FParams->EndUpdate();
    throw;
  }
  FParams->EndUpdate();
}

std::string TSQLConnection::ConnectionsFileName() {
  std::string file = EnvValue("PLEXARO_CONNECTIONS_FILE");
  if (!file.empty()) return file;
  std::string config = EnvValue("XDG_CONFIG_HOME");
  if (config.empty()) {
    const std::string home = EnvValue("HOME");
    if (home.empty()) return std::string();
    config = home + "/.config";
  }
  return IncludeTrailingPathDelimiter(config) + "Plexaro/dbxconnections.ini";
}

bool TSQLConnection::ConnectionsFileExists(const std::string &file) const {
  return !file.empty() && FileExists(file);
}

const char *TSQLConnection::UnknownConnectionMessage() const {
  return DbxConsts::SUnknownConnectionName;
}

void TSQLConnection::LoadParamsFromIniFile(const std::string &fileName) {
  if (FParamsLoaded) return;
  if (FConnectionName.empty()) DatabaseError(DbxConsts::SConnectionNameMissing);
  const std::string file = fileName.empty() ? ConnectionsFileName() : fileName;
  if (!ConnectionsFileExists(file)) DatabaseError(Format(DbxConsts::SMissingDriverRegFile, {file}));
  TMemIniFile ini(file);
  TStringList section;
  ini.ReadSectionValues(FConnectionName, &section);
  if (section.Count() == 0) DatabaseError(Format(UnknownConnectionMessage(), {FConnectionName}));
  // The driver's setter may refill Params with the driver's defaults; the section's entries
  // are put in after it, so exactly they remain.
  FParams->BeginUpdate();
  try {
    SetDriverName(section.Values("DriverName"));
    FParams->Assign(&section);
  } catch (...) {
    FParams->EndUpdate();
    throw;
  }
  FParams->EndUpdate();
  FLibraryName = section.Values("LibraryName");
  FVendorLib = section.Values("VendorLib");
  FGetDriverFunc = section.Values("GetDriverFunc");
  FParamsLoaded = true;
}

// ---- Connecting

void TSQLConnection::Login(Dbx::DriverParams &params) {
  TStringList loginParams;
  loginParams.Add(std::string(UserNameParam) + "=" + FParams->Values(UserNameParam));
  loginParams.Add(std::string(PasswordParam) + "=" + FParams->Values(PasswordParam));
  if (OnLogin) {
    OnLogin(this, &loginParams);
  } else if (LoginDialogExProc) {
    std::string user = loginParams.Values(UserNameParam);
    std::string password = loginParams.Values(PasswordParam);
    if (!LoginDialogExProc(FConnectionName.empty() ? Name() : FConnectionName, user, password))
      throw EAbort(DBConsts::SOperationAborted);
    loginParams.SetValues(UserNameParam, user);
    loginParams.SetValues(PasswordParam, password);
  } else {
    DatabaseError(Format(DbxConsts::SLoginNoHandler, {FConnectionName.empty() ? Name() : FConnectionName}));
  }
  // The user name stays in Params (schema names derive from it); the password goes to this
  // connect only and is not kept.
  const std::string user = loginParams.Values(UserNameParam);
  FParams->SetValues(UserNameParam, user);
  params.Set(UserNameParam, user);
  params.Set(PasswordParam, loginParams.Values(PasswordParam));
}

void TSQLConnection::DoConnect() {
  if (FLoadParamsOnConnect) LoadParamsFromIniFile();
  if (FDriverName.empty()) DatabaseError(DbxConsts::SMissingDriverName, this);
  Dbx::DriverParams params;
  for (int i = 0; i < FParams->Count(); ++i) params.AddLine(FParams->Strings(i));
  if (LoginPrompt()) Login(params);
  std::shared_ptr<Dbx::Driver> driver = std::move(FNamedDriver);
  if (!driver || !SameText(driver->Name(), FDriverName)) driver = Dbx::DriverRegistry::Instance().GetDriver(FDriverName);
  std::unique_ptr<Dbx::Connection> connection = driver->Connect(params);
  FDriver = std::move(driver);
  FDriverConnection = std::move(connection);
  FDBXConnection.Attach(FDriverConnection.get());
  try {
    ConnectionOptions();
  } catch (...) {
    FDBXConnection.Detach();
    FDriverConnection->Close();
    FDriverConnection.reset();
    throw;
  }
}

void TSQLConnection::ConnectionOptions() {
  const Dbx::DriverCapabilities caps = FDriverConnection->Capabilities();
  FQuoteChar = FDriverConnection->QuoteChar();
  FTransactionsSupported = caps.Transactions;
  FMultipleTransactionsSupported = caps.NestedTransactions;
}

void TSQLConnection::DoDisconnect() {
  if (!FDriverConnection) return;
  FDisconnecting = true;
  try {
    CloseDataSets();
    // The data sets' prepared statements belong to the driver connection that goes now.
    for (int i = DataSetCount() - 1; i >= 0; --i)
      if (auto *dataSet = dynamic_cast<TCustomSQLDataSet *>(DataSets(i))) {
        dataSet->FreeStatement();
        dataSet->FParamsInDialect = false;  // the next connect may reach another server
      }
  } catch (...) {
    FDisconnecting = false;
    throw;
  }
  FDisconnecting = false;
  // Every open transaction is rolled back, innermost first; a failure there must not keep the
  // connection open, and the driver rolls back on close in any case.
#if !PLEXARO_OLDEST_BUILD
  const size_t open = FTransactions.size();
  FTransactions.clear();
#else
  const size_t open = FTransactionIDs.size();
  FTransactionIDs.clear();
#endif
  for (size_t i = 0; i < open && FDriverConnection->InTransaction(); ++i) {
    try {
      FDriverConnection->Rollback();
    } catch (...) {
      break;
    }
  }
  FDBXConnection.Detach();
  std::unique_ptr<Dbx::Connection> connection = std::move(FDriverConnection);
  connection->Close();
}

void TSQLConnection::CheckConnected() {
  if (!Connected()) Open();
}

void TSQLConnection::CloseDataSets() {
  for (int i = DataSetCount() - 1; i >= 0; --i) {
    if (i >= DataSetCount()) continue;  // a closing data set may take others with it
    TDataSet *dataSet = DataSets(i);
    if (dataSet->Active()) dataSet->Close();
  }
}

void TSQLConnection::DataSetClosed() {
  // An open transaction keeps the connection: closing would roll it back.
  if (FKeepConnection || FDisconnecting || !Connected() || InTransaction()) return;
  if (ComponentState().Contains(csDestroying)) return;
  for (int i = 0; i < DataSetCount(); ++i)
    if (DataSets(i)->Active()) return;
  Close();
}

TDBXConnection *TSQLConnection::DBXConnection() const {
  return FDriverConnection ? const_cast<TDBXConnection *>(&FDBXConnection) : nullptr;
}

// ---- Transactions

void TSQLConnection::EndDriverTransaction(bool commit) {
  if (commit)
    FDriverConnection->Commit();
  else
    FDriverConnection->Rollback();
}

// The list of open transactions follows what the driver still holds after a failed commit or
// rollback, so that InTransaction never reports one the server has ended, nor misses one it
// keeps: a server that ended the transaction on the failure (or lost it with the connection)
// leaves none open, a failed commit that the server keeps open stays open for a rollback. A
// rollback that failed while the driver still holds the transaction cannot be repeated with
// any hope; the driver connection is closed, which ends it on the server, and the next use
// opens the connection afresh. Statements run after that can then never land in it unseen.
void TSQLConnection::TransactionEndFailed(size_t index, bool commit) noexcept {
#if !PLEXARO_OLDEST_BUILD
  auto &open = FTransactions;
#else
  auto &open = FTransactionIDs;
#endif
  const size_t held =
      FDriverConnection && FDriverConnection->Connected() ? static_cast<size_t>(FDriverConnection->TransactionDepth()) : 0;
  while (open.size() > held) open.pop_back();
  if (commit || open.size() <= index) return;
  open.clear();  // ended by the close below; it need not try the rollback again
  try {
    Close();
  } catch (...) {
    // The rollback's failure is the one to report.
  }
}

#if !PLEXARO_OLDEST_BUILD

TDBXTransaction *TSQLConnection::BeginTransaction(TTransIsolationLevel isolation) {
  CheckConnected();
  if (!FTransactionsSupported) DatabaseError(Format(DbxConsts::SNoTransactionSupport, {FDriverName}));
  if (!FTransactions.empty() && !FMultipleTransactionsSupported)
    DatabaseError(Format(DbxConsts::SNestedTransaction, {FDriverName}));
  FDriverConnection->BeginTransaction(isolation);
  FTransactions.push_back(std::unique_ptr<TDBXTransaction>(new TDBXTransaction(this, isolation)));
  return FTransactions.back().get();
}

void TSQLConnection::EndTransaction(TDBXTransaction *&transaction, bool commit) {
  auto it = std::find_if(FTransactions.begin(), FTransactions.end(),
                         [&](const auto &t) { return t.get() == transaction; });
  if (transaction == nullptr || it == FTransactions.end() || !FDriverConnection)
    DatabaseError(DbxConsts::SInvalidTransaction);
  // The driver ends the innermost transaction: the ones begun after this one go first.
  const size_t index = static_cast<size_t>(it - FTransactions.begin());
  try {
    while (FTransactions.size() > index) {
      EndDriverTransaction(commit);
      FTransactions.pop_back();
    }
  } catch (...) {
    TransactionEndFailed(index, commit);
    if (FTransactions.size() <= index) transaction = nullptr;
    throw;
  }
  transaction = nullptr;
}

void TSQLConnection::CommitFreeAndNil(TDBXTransaction *&transaction) { EndTransaction(transaction, true); }

void TSQLConnection::RollbackFreeAndNil(TDBXTransaction *&transaction) { EndTransaction(transaction, false); }

bool TSQLConnection::InTransaction() const { return !FTransactions.empty(); }

#else

void TSQLConnection::StartTransaction(TTransactionDesc &transDesc) {
  CheckConnected();
  if (!FTransactionsSupported) DatabaseError(Format(DbxConsts::SNoTransactionSupport, {FDriverName}));
  if (!FTransactionIDs.empty() && !FMultipleTransactionsSupported)
    DatabaseError(Format(DbxConsts::SNestedTransaction, {FDriverName}));
  if (std::find(FTransactionIDs.begin(), FTransactionIDs.end(), transDesc.TransactionID) != FTransactionIDs.end())
    DatabaseError(Format(DbxConsts::STransactionIdActive, {transDesc.TransactionID}));
  FDriverConnection->BeginTransaction(transDesc.IsolationLevel);
  FTransactionIDs.push_back(transDesc.TransactionID);
}

void TSQLConnection::EndTransaction(const TTransactionDesc &transDesc, bool commit) {
  auto it = std::find(FTransactionIDs.begin(), FTransactionIDs.end(), transDesc.TransactionID);
  if (it == FTransactionIDs.end() || !FDriverConnection) DatabaseError(DbxConsts::SInvalidTransaction);
  const size_t index = static_cast<size_t>(it - FTransactionIDs.begin());
  try {
    while (FTransactionIDs.size() > index) {
      EndDriverTransaction(commit);
      FTransactionIDs.pop_back();
    }
  } catch (...) {
    TransactionEndFailed(index, commit);
    throw;
  }
}

void TSQLConnection::Commit(const TTransactionDesc &transDesc) { EndTransaction(transDesc, true); }

void TSQLConnection::Rollback(const TTransactionDesc &transDesc) { EndTransaction(transDesc, false); }

bool TSQLConnection::InTransaction() const { return !FTransactionIDs.empty(); }

#endif

// ---- One statement's transaction

TSQLConnection::TStatementTransaction::~TStatementTransaction() {
  if (!Owned()) return;
  try {
    Rollback();
  } catch (...) {
    // The failure that ended the statement is the one reported.
  }
}

void TSQLConnection::TStatementTransaction::Begin(TSQLConnection &connection) {
  if (Owned() || connection.InTransaction()) return;
#if !PLEXARO_OLDEST_BUILD
  FTransaction = connection.BeginTransaction();
#else
  FDesc = TTransactionDesc{};
  FDesc.TransactionID = 1;
  connection.StartTransaction(FDesc);
  FHeld = true;
#endif
  FConnection = &connection;
}

bool TSQLConnection::TStatementTransaction::Owned() const {
#if !PLEXARO_OLDEST_BUILD
  return FConnection && FTransaction;
#else
  return FConnection && FHeld;
#endif
}

void TSQLConnection::TStatementTransaction::End(bool commit) {
  if (!Owned()) return;
#if !PLEXARO_OLDEST_BUILD
  // The connection sets the handle to nullptr once the transaction is ended.
  if (commit)
    FConnection->CommitFreeAndNil(FTransaction);
  else
    FConnection->RollbackFreeAndNil(FTransaction);
#else
  try {
    if (commit)
      FConnection->Commit(FDesc);
    else
      FConnection->Rollback(FDesc);
  } catch (...) {
    const std::vector<uint32_t> &open = FConnection->FTransactionIDs;
    FHeld = std::find(open.begin(), open.end(), FDesc.TransactionID) != open.end();
    throw;
  }
  FHeld = false;
#endif
}

void TSQLConnection::TStatementTransaction::Release() {
  FConnection = nullptr;
#if !PLEXARO_OLDEST_BUILD
  FTransaction = nullptr;
#else
  FHeld = false;
#endif
}

// ---- Schema lists

void TSQLConnection::ListNames(TSchemaType type, const std::string &objectName, const char *v3Column,
                               const char *v4Column, TStrings *list) {
  PLEXARO_ASSERT(list != nullptr);
  CheckConnected();
  std::unique_ptr<Dbx::Statement> rows = FDriverConnection->OpenSchemaList(type, std::string(), objectName, "");
  rows->Execute();
  const std::string wanted =
      Dbx::GenerationOf(FDriverConnection->MetaDataVersion()) == Dbx::MetaDataGeneration::V4 ? v4Column : v3Column;
  int column = -1;
  const auto &columns = rows->Columns();
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].Name == wanted) column = static_cast<int>(i);
  PLEXARO_ASSERT(column >= 0);
  list->BeginUpdate();
  try {
    list->Clear();
    while (rows->Next()) {
      const std::string name = VarToStr(rows->Value(column));
      if (type == stIndexes) {  // one row per index column
        bool seen = false;
        for (int i = 0; i < list->Count() && !seen; ++i) seen = list->Strings(i) == name;
        if (seen) continue;
      }
      list->Add(name);
    }
  } catch (...) {
    list->EndUpdate();
    throw;
  }
  list->EndUpdate();
}

void TSQLConnection::GetTableNames(TStrings *list, bool systemTables) {
  namespace SC = Dbx::SchemaColumns;
  ListNames(systemTables ? stSysTables : stTables, std::string(), SC::TABLE_NAME, SC::TableName, list);
}

void TSQLConnection::GetFieldNames(const std::string &tableName, TStrings *list) {
  namespace SC = Dbx::SchemaColumns;
  ListNames(stColumns, tableName, SC::COLUMN_NAME, SC::ColumnName, list);
}

void TSQLConnection::GetIndexNames(const std::string &tableName, TStrings *list) {
  namespace SC = Dbx::SchemaColumns;
  ListNames(stIndexes, tableName, SC::INDEX_NAME, SC::IndexName, list);
}

}  // namespace Plexaro
