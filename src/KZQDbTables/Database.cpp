// The database. It reaches the global session through KZQSession only where it may make it;
// its destructor and its notifications use the session that exists, if any.
#include "src/KZQDbTables/Database.h"

#include <exception>

#include "platform/db/DBConsts.h"
#include "platform/db/DBError.h"
#include "platform/dbx/SqlDataSet.h"
#include "plexaro_build.h"
#include "src/KZQConsts.h"
#include "src/KZQDbTables/Session.h"

namespace Plexaro {

namespace {

// The values written under the driver's TransIsolation key and compared without case when it is
// read back; the read-committed value comes from the build instead.
constexpr const char *DirtyReadName = "dirtyread";
constexpr const char *RepeatableReadName = "repeatableread";

}  // namespace

// Joins the global session at once, creating it when needed, and records that through FInSession
// so that LeaveSession knows there is something to undo.
TKZQDatabase::TKZQDatabase(TComponent *owner)
    : TCustomConnection(owner), FSessionName("Default"), FParams(std::make_unique<TKZQStrings>()) {
  // Pushes every edit of the database's own list to the connection; the hook is cleared at
  // teardown so that late assignments no longer reach a dying connection.
  FParams->OnChange = [this](TObject *sender) { ParamsChange(sender); };
  KZQSession()->AddDatabase(this);
  FInSession = true;
}

// LeaveSession clears FInSession on its first run, so after BeforeDestruction this call does
// nothing.
TKZQDatabase::~TKZQDatabase() {
  // Reached without BeforeDestruction when a descendant's constructor failed.
  LeaveSession();
  FParams->OnChange = nullptr;
}

void TKZQDatabase::BeforeDestruction() {
  Destroying();
  try {
    // A failing close must not stop the object from leaving its session and dropping its
    // transaction below.
    Close();
  } catch (...) {
    // Destruction goes on; the disconnect has completed in any case.
  }
  LeaveSession();
  FParams->OnChange = nullptr;
  FTransaction.reset();
  TCustomConnection::BeforeDestruction();
}

// FInSession is cleared first, so a second call returns at once. Without a session only the
// connection reference goes. A failing release is swallowed so that RemoveDatabase still runs, as
// this is noexcept.
void TKZQDatabase::LeaveSession() noexcept {
  if (!FInSession) return;
  FInSession = false;
  TKZQSession::ForgetOnTheFly(this);
  TKZQSession *session = TKZQSession::Existing();
  if (!session) {
    ForgetSQLConnection();
    return;
  }
  try {
    session->ReleaseConnection(this);
  } catch (...) {
  }
  ForgetSQLConnection();
  session->RemoveDatabase(this);
}

// Removing the free notification keeps a later freeing of the pooled connection from calling back
// into this database.
void TKZQDatabase::ForgetSQLConnection() {
  if (!FSQLConnection) return;
  RemoveFreeNotification(FSQLConnection);
  FSQLConnection = nullptr;
}

// The transaction hears of the freed component before FSQLConnection is cleared, since it may hold
// state on that connection.
void TKZQDatabase::Notification(TComponent *component, TOperation operation) {
  TCustomConnection::Notification(component, operation);
  if (operation != opRemove) return;
  if (FTransaction) FTransaction->ConnectionFreed(component);
  if (component == FSQLConnection) FSQLConnection = nullptr;
}

// ---- Session and connection

TKZQSession *TKZQDatabase::GetSession() {
  return KZQSession();
}

// Asks the session for the pooled connection only once, then copies the alias and login prompt on
// every call, so each caller sees the current settings.
TKZQSQLConnection *TKZQDatabase::GetSQLConnection() {
  if (!FSQLConnection) {
    FSQLConnection = KZQSession()->AddConnection(this);
    FSQLConnection->FreeNotification(this);
  }
  FSQLConnection->SetConnectionName(FAliasName);
  FSQLConnection->SetLoginPrompt(FLoginPrompt);
  return FSQLConnection;
}

TKZQSQLConnection *TKZQDatabase::CreateSQLConnection() {
  return Create<TKZQSQLConnection>(this);
}

std::string TKZQDatabase::GetAliasName() {
  return FSQLConnection ? FSQLConnection->ConnectionName() : FAliasName;
}

void TKZQDatabase::SetAliasName(const std::string &value) {
  FAliasName = value;
  if (!FSQLConnection) return;
  FSQLConnection->SetConnectionName(value);
  FSQLConnection->UpdateDriverParams();
}

// Releasing the pooled connection makes the next GetSQLConnection ask the session again under the
// new name.
void TKZQDatabase::SetDatabaseName(const std::string &value) {
  if (value == FDatabaseName) return;
  if (TKZQSession *session = TKZQSession::Existing()) session->ReleaseConnection(this);
  ForgetSQLConnection();
  FDatabaseName = value;
}

// ---- Parameters

TStrings *TKZQDatabase::GetParams() {
  // FCopyingParams keeps ParamsChange from writing the copied list straight back to the
  // connection; it is reset before a failure is raised again.
  TKZQSQLConnection *connection = GetSQLConnection();
  FCopyingParams = true;
  try {
    FParams->Assign(connection->Params());
  } catch (...) {
    FCopyingParams = false;
    throw;
  }
  FCopyingParams = false;
  return FParams.get();
}

// Stored in the database's own list, from where it reaches the connection now and overrides
// the alias section at every later connect.
void TKZQDatabase::SetParams(const TStrings *value) {
  FParams->Assign(value);
}

void TKZQDatabase::ParamsChange(TObject *) {
  if (FCopyingParams) return;
  GetSQLConnection()->SetParams(FParams.get());
}

// Only name=value entries override the connection's values; lines without a name are skipped, and
// keys absent here keep what the alias section gave, so a single entry such as User_Name=a changes
// that key alone.
void TKZQDatabase::MergeParamsIntoSQLConnection() {
  TStrings *target = GetSQLConnection()->Params();
  for (int i = 0; i < FParams->Count(); ++i) {
    const std::string name = FParams->Names(i);
    if (name.empty()) continue;
    target->SetValues(name, FParams->ValueFromIndex(i));
  }
}

bool TKZQDatabase::GetLoginPrompt() {
  return FSQLConnection ? FSQLConnection->LoginPrompt() : FLoginPrompt;
}

void TKZQDatabase::SetLoginPrompt(bool value) {
  FLoginPrompt = value;
  TCustomConnection::SetLoginPrompt(value);
  if (FSQLConnection) FSQLConnection->SetLoginPrompt(value);
}

// The key is the driver's name followed by " TransIsolation".
std::string TKZQDatabase::TransIsolationKey() {
  return Format("%s TransIsolation", {GetSQLConnection()->DriverName()});
}

TTransIsolation TKZQDatabase::GetTransIsolation() {
  const std::string key = TransIsolationKey();
  // FSQLConnection is set here because TransIsolationKey went through GetSQLConnection; a missing
  // or unknown value reads as tiReadCommitted.
  const std::string value = FSQLConnection->Params()->Values(key);
  if (value.empty()) return tiReadCommitted;
  if (SameText(value, DirtyReadName)) return tiDirtyRead;
  if (SameText(value, Build::ReadCommittedName)) return tiReadCommitted;
  if (SameText(value, RepeatableReadName)) return tiRepeatableRead;
  return tiReadCommitted;
}

// Only the connection's list changes: the next connect of a closed connection rebuilds it
// from the alias section and Params.
void TKZQDatabase::SetTransIsolation(TTransIsolation value) {
  const std::string key = TransIsolationKey();
  // Every value other than dirty read and repeatable read is written as read committed.
  const char *text = value == tiDirtyRead        ? DirtyReadName
                     : value == tiRepeatableRead ? RepeatableReadName
                                                 : Build::ReadCommittedName;
  FSQLConnection->Params()->SetValues(key, text);
}

void TKZQDatabase::SetSchemaName(const std::string &value) {
  if (value == FSchemaName) return;
  FSchemaName = value;
  UpdateDataSetsSchemaName();
}

// Only the data sets that are SQL data sets take the schema name; the others are skipped.
void TKZQDatabase::UpdateDataSetsSchemaName() {
  for (int i = 0; i < DataSetCount(); ++i)
    if (auto *dataSet = dynamic_cast<TSQLDataSet *>(DataSets(i))) dataSet->SetSchemaName(FSchemaName);
}

void TKZQDatabase::SetDirectory(const std::string &value) {
  FDirectory = value;
  throw Exception(SKZQDatabaseDirectoryNotImpl);
}

void TDatabase::SetDirectory(const std::string &value) {
  FDirectory = value;
  throw Exception(SKZQTDatabaseDirectoryNotImpl);
}

// ---- Connecting

void TKZQDatabase::SetConnected(bool value) {
  // While DoDisconnect runs, closing data sets call DataSetClosed and then Close; ignoring those
  // requests keeps the disconnect from running again inside itself.
  if (!value && FDisconnecting) return;
  TCustomConnection::SetConnected(value);
}

// The connection is reloaded and opened only when it is not yet connected, so one already opened
// for another database keeps its parameters; this database counts as connected in both cases.
void TKZQDatabase::DoConnect() {
  if (GetAliasName().empty()) DatabaseError(Format(SKZQAliasNameRequired, {Name()}));
  if (FDatabaseName.empty()) DatabaseError(Format(SKZQDatabaseNameRequired, {GetAliasName()}));
  TKZQSQLConnection *connection = GetSQLConnection();
  connection->CheckDatabaseNameUnique(this);
  if (!connection->Connected()) {
    connection->UpdateDriverParams();
    MergeParamsIntoSQLConnection();
    connection->Open();
  }
  FConnected = true;
}

// An open transaction of this database is rolled back before its object goes: on a
// connection that stays open for other databases it would otherwise hold their later work.
// A failing rollback still completes the disconnect and is raised at its end.
void TKZQDatabase::DoDisconnect() {
  FDisconnecting = true;
  std::exception_ptr rollbackError;
  try {
    TCustomConnection::DoDisconnect();
    CloseDataSets();
    if (FTransaction && FTransaction->HoldsTransaction()) {
      try {
        FTransaction->RollbackHeld();
      } catch (...) {
        rollbackError = std::current_exception();
      }
    }
    if (FSQLConnection) FSQLConnection->TryClose(this);
  } catch (...) {
    FDisconnecting = false;
    throw;
  }
  FConnected = false;
  FTransaction.reset();
  FDisconnecting = false;
  // The rollback error is raised only after the state has been reset, so the database ends up
  // closed anyway.
  if (rollbackError) std::rethrow_exception(rollbackError);
}

// The connection's SQL data sets may belong to other databases on it; they are closed only
// by the last connected one.
void TKZQDatabase::CloseDataSets() {
  if (FSQLConnection && !FSQLConnection->AnyOtherConnected(this)) FSQLConnection->CloseDataSets();
  // Runs from the end, and the index is checked again on each pass because closing one data set
  // can remove others from the list.
  for (int i = DataSetCount() - 1; i >= 0; --i) {
    if (i >= DataSetCount()) continue;  // a closing data set may take others with it
    TDataSet *dataSet = DataSets(i);
    if (dataSet->Active()) dataSet->Close();
  }
}

// Also counts the open data sets of the pooled connection, which may belong to other databases;
// GetSQLConnection may bind a connection as a side effect.
bool TKZQDatabase::AnyDataSetOpen() {
  for (int i = DataSetCount() - 1; i >= 0; --i)
    if (DataSets(i)->Active()) return true;
  TKZQSQLConnection *connection = GetSQLConnection();
  for (int i = 0; i < connection->DataSetCount(); ++i)
    if (connection->DataSets(i)->Active()) return true;
  return false;
}

void TKZQDatabase::SetKeepConnection(bool value) {
  if (value == FKeepConnection) return;
  FKeepConnection = value;
  // Switching KeepConnection off closes the database at once when nothing is open; switching it on
  // never opens it.
  if (!value && !AnyDataSetOpen()) Close();
}

void TKZQDatabase::DataSetClosed() {
  if (!FKeepConnection && !AnyDataSetOpen()) Close();
}

void TKZQDatabase::CheckActive() {
  if (!Connected()) DatabaseError(DBConsts::SConnectionClosed, this);
}

// ---- Transactions

std::unique_ptr<TKZQTransaction> TKZQDatabase::CreateTransaction() {
#if !PLEXARO_OLDEST_BUILD
  return std::make_unique<TKZQDBX4Transaction>(this);
#else
  return std::make_unique<TKZQDBX3Transaction>(this);
#endif
}

// The transaction object is made lazily, and its kind depends on the build.
TKZQTransaction *TKZQDatabase::GetTransaction() {
  if (!FTransaction) FTransaction = CreateTransaction();
  return FTransaction.get();
}

bool TKZQDatabase::GetInTransaction() {
  // Reports false without creating a transaction object.
  return FTransaction ? FTransaction->IsActive() : false;
}

void TKZQDatabase::StartTransaction() {
  // CheckActive runs before GetTransaction, so a closed database raises without making a
  // transaction object.
  CheckActive();
  GetTransaction()->Start();
}

void TKZQDatabase::Commit() {
  CheckActive();
  GetTransaction()->Commit();
}

void TKZQDatabase::Rollback() {
  CheckActive();
  GetTransaction()->Rollback();
}

// ---- Lists and the wait cursor

void TKZQDatabase::GetTableNames(TStrings *list, bool systemTables) {
  // The list is looked up by this database's name through the session, not through its own
  // connection.
  KZQSession()->GetTableNames(FDatabaseName, std::string(), false, systemTables, list);
}

void TKZQDatabase::ShowSQLWait() {
  // The cursor changes only when the session asks for the hourglass and a cursor procedure is
  // assigned.
  if (KZQSession()->SQLHourGlass() && ScreenCursorProc) ScreenCursorProc(crSQLWait);
}

void TKZQDatabase::HideSQLWait() {
  if (KZQSession()->SQLHourGlass() && ScreenCursorProc) ScreenCursorProc(crDefault);
}

}  // namespace Plexaro
