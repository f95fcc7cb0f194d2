// The schema metadata data module: its components, the connect handlers that bind each side's
// lists to the pooled connection, and the refresh of the table lists and of their details.
#include "tools/common/DMetaData.h"

#include <initializer_list>

#include "platform/db/SqlTokenizer.h"
#include "platform/rtl/SysUtils.h"
#include "src/KZQDbTables.h"
#include "src/KZQMetadata.h"

namespace Plexaro {

namespace {

TKZQSQLMetadata *CreateList(TComponent *owner, const char *name, TSchemaType type) {
  auto *list = Create<TKZQSQLMetadata>(owner);
  list->SetName(name);
  list->SetSchemaInfoType(type);
  list->SetOptions(TProviderOptions{poAllowCommandText});
  return list;
}

TKZQDatabase *CreateDatabase(TComponent *owner, const char *name, const char *databaseName) {
  auto *database = Create<TKZQDatabase>(owner);
  database->SetName(name);
  database->SetDatabaseName(databaseName);
  database->SetSessionName("Default");
  database->SetLoginPrompt(false);
  return database;
}

// On MySQL and MariaDB a schema is one of the server's databases, and a connection starts in the
// database its alias names.
bool SchemaIsDatabase(TKZQSQLConnection *connection) {
  return connection && (SameText(connection->DriverName(), "MySQL") || SameText(connection->DriverName(), "MariaDB"));
}

std::string DatabaseOf(TKZQSQLConnection *connection) { return Trim(connection->Params()->Values("Database")); }

// "dbo" on the two SQL Server drivers, whatever the user; the alias's database where the schema
// is the database; else the user name the connection was made with. These are read from the
// connection itself: reading the database's Params copies them into the database's own list,
// which would then override the section of every alias opened after this one.
std::string SchemaNameOf(TKZQDatabase *database) {
  TKZQSQLConnection *connection = database->SQLConnection();
  if (SameText(connection->DriverName(), "MSSQL") || SameText(connection->DriverName(), "SQLServer")) return "dbo";
  if (SchemaIsDatabase(connection)) return DatabaseOf(connection);
  return connection->Params()->Values("User_Name");
}

void BindLists(TKZQDatabase *database, std::initializer_list<TKZQSQLMetadata *> lists) {
  for (TKZQSQLMetadata *list : lists) list->SetDBConnection(database->SQLConnection());
}

// The detail lists are ordered by the names of the connection just made (a list's names follow
// the connection it was given). They must have them before the table list opens, whose first
// scroll may open the detail lists.
void OrderDetailLists(TKZQSQLMetadata *fields, TKZQSQLMetadata *indexes) {
  fields->SetIndexFieldNames(fields->MetadataNames()->META_COLUMN_POSITION());
  indexes->SetIndexFieldNames(indexes->MetadataNames()->META_INDEX_NAME());
}

void ReloadTables(TKZQDatabase *database, TKZQSQLMetadata *tables, TKZQSQLMetadata *fields,
                  TKZQSQLMetadata *indexes) {
  indexes->Close();
  fields->Close();
  tables->Close();
  for (TKZQSQLMetadata *list : {tables, fields, indexes}) list->SetSchemaName(database->SchemaName());
  if (database->Connected()) tables->Open();
}

// The table of the list's current row; empty when the list is closed or has no rows.
std::string CurrentTableName(TKZQSQLMetadata *tables) {
  if (!tables->Active() || tables->IsEmpty()) return std::string();
  return tables->FieldByName(tables->MetadataNames()->META_TABLE_NAME())->AsString();
}

// Whether the catalog gives the current table a schema: a server without schemas (Firebird)
// gives none, and a name with one in front is no name it takes.
bool CurrentTableHasSchema(TKZQSQLMetadata *tables) {
  const std::string column = tables->MetadataNames()->META_SCHEMA_NAME();
  const TField *field = column.empty() ? nullptr : tables->FindField(column);
  return !field || !field->AsString().empty();
}

// Points the column and index lists at the current table, open only when shown; without a
// current table they stay closed on the table they had. Returns the current table.
std::string ReloadDetails(TKZQSQLMetadata *tables, TKZQSQLMetadata *fields, TKZQSQLMetadata *indexes, bool show) {
  const std::string table = CurrentTableName(tables);
  for (TKZQSQLMetadata *list : {fields, indexes}) {
    list->Close();
    if (table.empty()) continue;
    list->SetSchemaInfoObjectName(table);
    if (show) list->Open();
  }
  return table;
}

}  // namespace

TdmMetaData::TdmMetaData(TComponent *owner) : TComponent(owner) {
  SetName("dmMetaData");
  SQLMetaData = CreateDatabase(this, "SQLMetaData", "DbxConfig");
  SQLTargetDB = CreateDatabase(this, "SQLTargetDB", "DbxTarget");
  tbTables = CreateList(this, "tbTables", stTables);
  tbFields = CreateList(this, "tbFields", stColumns);
  tbIndexes = CreateList(this, "tbIndexes", stIndexes);
  tbTargetTables = CreateList(this, "tbTargetTables", stTables);
  tbTargetFields = CreateList(this, "tbTargetFields", stColumns);
  tbTargetFields->SetIndexFieldNames("COLUMN_POSITION");
  tbTargetIndexes = CreateList(this, "tbTargetIndexes", stIndexes);
  tbTargetIndexes->SetIndexFieldNames("INDEX_NAME;COLUMN_POSITION");
  DataTable = Create<TKZQTable>(this);
  DataTable->SetName("DataTable");

  SQLMetaData->AfterConnect = [this](TObject *sender) { SQLMetaDataAfterConnect(sender); };
  SQLMetaData->BeforeConnect = [this](TObject *sender) { SQLMetaDataBeforeConnect(sender); };
  SQLMetaData->AfterDisconnect = [this](TObject *sender) { SQLMetaDataAfterDisconnect(sender); };
  tbTables->AfterScroll = [this](TDataSet *dataSet) { tbTablesAfterScroll(dataSet); };
  tbTables->OnCalcFields = [this](TDataSet *dataSet) { tbTablesCalcFields(dataSet); };
  SQLTargetDB->AfterConnect = [this](TObject *sender) { SQLTargetDBAfterConnect(sender); };
  SQLTargetDB->BeforeConnect = [this](TObject *sender) { SQLTargetDBBeforeConnect(sender); };
  SQLTargetDB->AfterDisconnect = [this](TObject *sender) { SQLTargetDBAfterDisconnect(sender); };
  tbTargetTables->AfterScroll = [this](TDataSet *dataSet) { tbTargetTablesAfterScroll(dataSet); };
  tbTargetTables->OnCalcFields = [this](TDataSet *dataSet) { tbTablesCalcFields(dataSet); };
}

void TdmMetaData::OpenDatabase(const std::string &dbAliasName) {
  SQLMetaData->Close();
  SQLMetaData->SetAliasName(dbAliasName);
  SQLMetaData->Open();
}

void TdmMetaData::OpenTargetDatabase(const std::string &dbAliasName) {
  SQLTargetDB->Close();
  SQLTargetDB->SetAliasName(dbAliasName);
  SQLTargetDB->Open();
}

void TdmMetaData::SetSchemaName(const std::string &value) {
  if (value == FSchemaName) return;
  FSchemaName = value;
  SQLMetaData->SetSchemaName(value);
  RefreshTables();
}

void TdmMetaData::SetTargetSchemaName(const std::string &value) {
  if (value == FTargetSchemaName) return;
  FTargetSchemaName = value;
  SQLTargetDB->SetSchemaName(value);
  RefreshTargetTables();
}

void TdmMetaData::SetShowMetaDetails(bool value) {
  if (value == FShowMetaDetails) return;
  FShowMetaDetails = value;
  RefreshDetails();
}

void TdmMetaData::SetShowSystemData(bool value) {
  if (value == FShowSystemData) return;
  FShowSystemData = value;
  tbTables->SetSchemaInfoType(value ? stSysTables : stTables);
  RefreshTables();
}

// ---- Connecting and disconnecting

// The table list opens through the change of the schema name: a name equal to the one held
// (written while disconnected, or empty) leaves the list as it is, closed, until a caller opens
// it or writes another name.
void TdmMetaData::SQLMetaDataAfterConnect(TObject *sender) {
  BindLists(SQLMetaData, {tbTables, tbFields, tbIndexes});
  DataTable->SetDatabaseName(SQLMetaData->DatabaseName());
  OrderDetailLists(tbFields, tbIndexes);
  SetSchemaName(SchemaNameOf(SQLMetaData));
}

void TdmMetaData::SQLTargetDBAfterConnect(TObject *sender) {
  BindLists(SQLTargetDB, {tbTargetTables, tbTargetFields, tbTargetIndexes});
  OrderDetailLists(tbTargetFields, tbTargetIndexes);
  SetTargetSchemaName(SchemaNameOf(SQLTargetDB));
}

void TdmMetaData::SQLMetaDataBeforeConnect(TObject *sender) { SQLMetaData->SetKeepConnection(true); }

void TdmMetaData::SQLTargetDBBeforeConnect(TObject *sender) { SQLTargetDB->SetKeepConnection(true); }

void TdmMetaData::SQLMetaDataAfterDisconnect(TObject *sender) {
  if (IsDestroying()) return;
  tbIndexes->Close();
  tbFields->Close();
  tbTables->Close();
  SetSchemaName(std::string());
}

void TdmMetaData::SQLTargetDBAfterDisconnect(TObject *sender) {
  if (IsDestroying()) return;
  tbTargetIndexes->Close();
  tbTargetFields->Close();
  tbTargetTables->Close();
  SetTargetSchemaName(std::string());
}

// ---- The lists

void TdmMetaData::tbTablesCalcFields(TDataSet *dataSet) {}

void TdmMetaData::tbTablesAfterScroll(TDataSet *dataSet) {
  if (!IsDestroying()) RefreshDetails();
}

void TdmMetaData::tbTargetTablesAfterScroll(TDataSet *dataSet) {
  if (!IsDestroying()) RefreshTargetDetails();
}

void TdmMetaData::RefreshTables() { ReloadTables(SQLMetaData, tbTables, tbFields, tbIndexes); }

void TdmMetaData::RefreshTargetTables() { ReloadTables(SQLTargetDB, tbTargetTables, tbTargetFields, tbTargetIndexes); }

// Without a schema name the table's name stands alone: a name led by a bare point is no name
// any server takes. So it does where the catalog gives the table no schema, and in the
// database the connection works in where the schema is the database: the table names it then
// as the catalog spells it, while a schema put in front would reach the server in upper case,
// which a server with case-sensitive names does not find.
void TdmMetaData::RefreshDetails() {
  const std::string table = ReloadDetails(tbTables, tbFields, tbIndexes, FShowMetaDetails);
  DataTable->Close();
  if (table.empty()) return;
  TKZQSQLConnection *connection = SQLMetaData->Connected() ? SQLMetaData->SQLConnection() : nullptr;
  const bool ownDatabase = SchemaIsDatabase(connection) && FSchemaName == DatabaseOf(connection);
  const bool qualified = !FSchemaName.empty() && !ownDatabase && CurrentTableHasSchema(tbTables);
  // A table name that is not a plain identifier ("Order Lines") is quoted, so the schema
  // name in front of it stays a part of its own.
  const std::string name = qualified ? FSchemaName + "." + QuotedIfNeeded(table) : table;
  DataTable->SetTableName(name);
  if (FShowMetaDetails) DataTable->Open();
}

void TdmMetaData::RefreshTargetDetails() {
  ReloadDetails(tbTargetTables, tbTargetFields, tbTargetIndexes, FShowMetaDetails);
}

}  // namespace Plexaro
