// The session, its connection pool and the global session of the unit.
#include "src/KZQDbTables/Session.h"

#include <algorithm>

#include "platform/db/DBConsts.h"
#include "platform/dbx/SqlDataSet.h"
#include "src/KZQConsts.h"
#include "src/KZQDbTables/ConfigFileInternal.h"
#include "src/KZQDbTables/Database.h"

namespace Plexaro {

namespace {

// Plain pointers, constant-initialized: usable from any unit's start-up and still valid while
// the unit's finalization runs at process exit.
TKZQSession *GDefaultSession = nullptr;
TKZQSessionClass GSessionClass = nullptr;  // nullptr: TKZQSession
// Made by the first KeepOnTheFly and deleted by FinalizeKZQSession; while it is null,
// ForgetOnTheFly has nothing to search and returns.
std::vector<TKZQDatabase *> *GOnTheFlyDatabases = nullptr;

TKZQSessionClass CurrentSessionClass() {
  return GSessionClass ? GSessionClass : TKZQSession::ClassRef();
}

// BeginUpdate/EndUpdate around body, also when it raises.
template <typename Body>
void InListUpdate(TStrings *list, Body &&body) {
  list->BeginUpdate();
  try {
    body();
  } catch (...) {
    // EndUpdate runs before the rethrow so the list's BeginUpdate and EndUpdate calls stay paired;
    // otherwise a failed query would leave the caller's list stuck in update state.
    list->EndUpdate();
    throw;
  }
  list->EndUpdate();
}

}  // namespace

TKZQSession::TKZQSession(TComponent *owner)
    : TComponent(owner), FConnections(std::make_unique<TStringList>()), FConfigMode{cfmSession} {
  // Case-insensitive, sorted and dupError together let Find locate a database name such as "main"
  // or "MAIN" by binary search, and make AddObject raise for a name already pooled.
  FConnections->SetCaseSensitive(false);
  FConnections->SetDuplicates(dupError);
  FConnections->SetSorted(true);
}

TKZQSession::~TKZQSession() {
  // Clears the global pointer here too, so KZQSession never returns a session that is being
  // destroyed.
  if (GDefaultSession == this) GDefaultSession = nullptr;
}

void TKZQSession::BeforeDestruction() {
  // FReleased makes a second BeforeDestruction skip the release and only reach the base class.
  if (!FReleased) {
    FReleased = true;
    if (GDefaultSession == this) GDefaultSession = nullptr;
    // The databases are not owned, so they are only forgotten here, not freed.
    FDatabases.clear();
    while (FConnections->Count() > 0) RemoveConnection(FConnections->Count() - 1);
  }
  TComponent::BeforeDestruction();
}

TKZQSession *TKZQSession::Existing() {
  return GDefaultSession;
}

void TKZQSession::KeepOnTheFly(TKZQDatabase *database) {
  if (!GOnTheFlyDatabases) GOnTheFlyDatabases = new std::vector<TKZQDatabase *>();
  GOnTheFlyDatabases->push_back(database);
}

void TKZQSession::ForgetOnTheFly(TKZQDatabase *database) noexcept {
  if (!GOnTheFlyDatabases) return;
  auto &list = *GOnTheFlyDatabases;
  // Erase-remove drops every entry equal to database; a database not in the list leaves it
  // unchanged.
  list.erase(std::remove(list.begin(), list.end(), database), list.end());
}

void TKZQSession::SetConfigMode(TConfigMode value) {
  // Only the set holding exactly cfmSession passes; for example [cfmSession, cfmPersistent] raises
  // and leaves the mode as it was.
  if (!(value == TConfigMode{cfmSession})) throw Exception(SKZQSessionConfigModeNotImpl);
  FConfigMode = value;
}

// ---- Databases

void TKZQSession::AddDatabase(TKZQDatabase *database) {
  // Nothing checks for duplicates; a database added twice is listed twice, and RemoveDatabase
  // takes out only the first entry.
  FDatabases.push_back(database);
}

void TKZQSession::RemoveDatabase(TKZQDatabase *database) {
  auto it = std::find(FDatabases.begin(), FDatabases.end(), database);
  if (it != FDatabases.end()) FDatabases.erase(it);
}

TKZQDatabase *TKZQSession::GetDatabase(int index) const {
  if (index < 0 || index >= GetDatabaseCount()) throw EListError(Format(DBConsts::SListIndexError, {index}));
  return FDatabases[index];
}

TKZQDatabase *TKZQSession::FindDatabase(const std::string &databaseName) {
  for (TKZQDatabase *database : FDatabases)
    if (!database->DatabaseName().empty() && SameText(database->DatabaseName(), databaseName)) return database;
  TKZQDatabase *database = Create<TKZQDatabase>(Owner());
  // Any exception while setting the names or reading SQLConnection frees the new database before
  // it propagates, so no half-made database remains.
  try {
    database->SetAliasName(databaseName);
    database->SetDatabaseName(databaseName);
    TKZQSQLConnection *connection = database->SQLConnection();
    PLEXARO_ASSERT(connection != nullptr);
  } catch (...) {
    FreeComponent(database);
    throw;
  }
  // A database made without an owner has nothing to free it, so it stays on the on-the-fly list
  // until FinalizeKZQSession frees it.
  if (!Owner()) KeepOnTheFly(database);
  return database;
}

void TKZQSession::GetDatabaseNames(TStrings *list) {
  TStringList names;
  names.SetCaseSensitive(false);
  // Sorted with dupIgnore, databases named "Main" and "MAIN" give one line, and two unnamed
  // databases give one empty line.
  names.SetDuplicates(dupIgnore);
  names.SetSorted(true);
  for (TKZQDatabase *database : FDatabases) names.Add(database->DatabaseName());
  list->Assign(&names);
}

// ---- Alias queries

void TKZQSession::GetAliasNames(TStrings *list) {
  // The cached copy of the alias file is made on the first query; later queries read that copy.
  EnsureConfigIniFile();
  ConfigIniFile()->ReadSections(list);
}

void TKZQSession::GetAliasParams(const std::string &aliasName, TStrings *list) {
  InListUpdate(list, [&] {
    // Clearing first means a missing alias leaves an empty list rather than the caller's old
    // lines.
    list->Clear();
    EnsureConfigIniFile();
    ConfigIniFile()->ReadSectionValues(aliasName, list);
  });
}

std::string TKZQSession::GetAliasDriverName(const std::string &aliasName) {
  EnsureConfigIniFile();
  return ConfigIniFile()->ReadString(aliasName, "DriverName", std::string());
}

void TKZQSession::GetTableNames(const std::string &databaseName, const std::string &pattern, bool extensions,
                                bool systemTables, TStrings *list) {
  InternalGetTableNames(databaseName, pattern, extensions, systemTables, list);
}

// The list runs on the shared connection as it is: a closed one is opened by the data set
// with the parameters it holds, and the database itself stays as it was.
void TKZQSession::InternalGetTableNames(const std::string &databaseName, const std::string &pattern, bool,
                                        bool, TStrings *list) {
  // This may make and pool a new database, which stays alive even when the listing below fails.
  TKZQDatabase *database = FindDatabase(databaseName);
  InListUpdate(list, [&] {
    list->Clear();
    TComponentPtr<TCustomSQLDataSet> tables = Make<TCustomSQLDataSet>();
    tables->SetSQLConnection(database->SQLConnection());
    tables->SetSchemaInfo(stTables, std::string(), pattern);
    tables->SetSchemaName(database->SchemaName());
    tables->Open();
    TField *newer = tables->FindField("TableName");
    TField *older = tables->FindField("TABLE_NAME");
    while (!tables->Eof()) {
      // Either column may be present; when both are, each row adds two names, and when neither is,
      // the list stays empty.
      if (newer) list->Add(newer->AsString());
      if (older) list->Add(older->AsString());
      tables->Next();
    }
  });
}

// ---- Alias editing, which the suite does not carry out

void TKZQSession::AddAlias(const std::string &name, const std::string &driver, TStrings *list) {
  InternalAddAlias(name, driver, list, ConfigMode(), true);
}

void TKZQSession::DeleteAlias(const std::string &name) {
  InternalDeleteAlias(name, ConfigMode(), true);
}

void TKZQSession::AddStandardAlias(const std::string &name, const std::string &path,
                                   const std::string &defaultDriver) {
  TStringList list;
  // A path "/data" gives the line "PATH=/data"; AddAlias then raises, because InternalAddAlias
  // always does.
  list.Add(Format("%s=%s", {"PATH", path}));
  list.Add(Format("%s=%s", {"DEFAULT DRIVER", defaultDriver}));
  AddAlias(name, "STANDARD", &list);
}

void TKZQSession::InternalAddAlias(const std::string &, const std::string &, TStrings *, TConfigMode, bool) {
  throw Exception(SKZQSessionAddAliasNotImpl);
}

void TKZQSession::InternalDeleteAlias(const std::string &, TConfigMode, bool) {
  throw Exception(SKZQSessionDeleteAliasNotImpl);
}

// ---- The pool

TKZQSQLConnectionClass TKZQSession::GetSQLConnectionClass() {
  return TKZQSQLConnection::ClassRef();
}

TKZQSQLConnection *TKZQSession::FindConnection(const std::string &name) const {
  int index = -1;
  return FindConnection(name, index);
}

TKZQSQLConnection *TKZQSession::FindConnection(const std::string &name, int &index) const {
  // Find searches the sorted list; on failure the result is nullptr.
  if (!FConnections->Find(name, index)) return nullptr;
  return static_cast<TKZQSQLConnection *>(FConnections->Objects(index));
}

TKZQSQLConnection *TKZQSession::AddConnection(TKZQDatabase *database) {
  PLEXARO_ASSERT(database != nullptr);
  if (TKZQSQLConnection *connection = FindConnection(database->DatabaseName())) {
    // A name already pooled shares the existing connection; the same database joining twice is
    // listed twice in FReferences.
    connection->FReferences.push_back(database);
    return connection;
  }
  // The session owns the new connection; if it cannot be registered under the name, it is freed
  // before the exception propagates.
  TKZQSQLConnection *connection = GetSQLConnectionClass()->Create(this);
  try {
    connection->FReferences.push_back(database);
    FConnections->AddObject(database->DatabaseName(), connection);
  } catch (...) {
    FreeComponent(connection);
    throw;
  }
  return connection;
}

void TKZQSession::ReleaseConnection(TKZQDatabase *database) {
  PLEXARO_ASSERT(database != nullptr);
  int index = -1;
  TKZQSQLConnection *connection = FindConnection(database->DatabaseName(), index);
  if (!connection) return;
  auto &references = connection->FReferences;
  auto it = std::find(references.begin(), references.end(), database);
  // A database that never joined this entry changes nothing, so a second release is harmless.
  if (it == references.end()) return;
  references.erase(it);
  // The index from FindConnection is still valid, because the pool list has not changed since the
  // lookup.
  if (references.empty()) RemoveConnection(index);
}

void TKZQSession::RemoveConnection(int index) {
  auto *connection = static_cast<TKZQSQLConnection *>(FConnections->Objects(index));
  // The entry is deleted before the connection is freed, so the pool never lists a freed
  // connection.
  FConnections->Delete(index);
  FreeComponent(connection);
}

// ---- The global session

TKZQSession *KZQSession() {
  // Made without an owner; it lives until SetKZQSessionClass switches class or FinalizeKZQSession
  // frees it.
  if (!GDefaultSession) GDefaultSession = CurrentSessionClass()->Create(nullptr);
  return GDefaultSession;
}

TKZQSession *Session() {
  return KZQSession();
}

void SetKZQSessionClass(TKZQSessionClass sessionClass) {
  if (!sessionClass) sessionClass = TKZQSession::ClassRef();
  // Setting the current class again keeps the existing global session and its pool.
  if (sessionClass == CurrentSessionClass()) return;
  TKZQSession *session = GDefaultSession;
  // The pointer is cleared before the free, so KZQSession and Existing never see the session while
  // it is destroyed.
  GDefaultSession = nullptr;
  FreeComponent(session);
  GSessionClass = sessionClass;
}

void FinalizeKZQSession() {
  if (GOnTheFlyDatabases) {
    while (!GOnTheFlyDatabases->empty()) {
      TKZQDatabase *database = GOnTheFlyDatabases->back();
      // Each database leaves the list before it is freed, newest first, so the list never holds a
      // freed pointer.
      GOnTheFlyDatabases->pop_back();
      FreeComponent(database);
    }
    delete GOnTheFlyDatabases;
    GOnTheFlyDatabases = nullptr;
  }
  TKZQSession *session = GDefaultSession;
  GDefaultSession = nullptr;
  FreeComponent(session);
  // A later KZQSession call makes a TKZQSession again, unless a new class is set first.
  GSessionClass = nullptr;
}

}  // namespace Plexaro
