// Key fields and index definitions from the server: the version 4.0 metadata commands, or the
// older index schema list on a temporary SQL data set, chosen by the pooled connection.
#include "src/KZQMetadata/KeyFields.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "plexaro_build.h"
#include "platform/db/DataSet.h"
#include "platform/db/IndexDefs.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/dbx/DBXMetaData.h"
#include "platform/dbx/DriverApi.h"
#include "platform/dbx/SqlConnection.h"
#include "platform/dbx/SqlDataSet.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/SysUtils.h"
#include "src/KZQConsts.h"
#include "src/KZQDbTables/Database.h"
#include "src/KZQDbTables/SQLConnection.h"
#include "src/KZQMetadata/KeyFieldsInternal.h"
#include "src/KZQMetadata/MetadataNamesInternal.h"
#include "src/KZQMetadata/MetadataNames.h"

namespace Plexaro {

namespace KZQMetadataInternal {

namespace {

// Column positions of the metadata commands' rows.
constexpr int IndexesIndexName = 3, IndexesIsPrimary = 5, IndexesIsUnique = 6, IndexesIsAscending = 7;
// These are positions in the rows of the index-columns command, which differ from the indexes
// command's positions above.
constexpr int IndexColumnsColumnName = 4, IndexColumnsIsAscending = 6;

// A part that already begins with a double quote is passed through. A part holding a space or a
// quote goes through DoubleQuoted, so "order items" is quoted while "orders" stays bare.
std::string CommandNamePart(const std::string &part) {
  if (!part.empty() && part.front() == '"') return part;
  if (part.find_first_of(" \"") != std::string::npos) return DoubleQuoted(part);
  return part;
}

// The columns of an index by position: a column not yet placed is an empty entry.
constexpr TListSplit IndexFieldEntries{.KeepEmpty = true, .Trimmed = false};

// Empty entries are kept, so {"A","","C"} joins to "A;;C", and the positions of the columns stay
// intact.
std::string JoinFields(const std::vector<std::string> &entries) {
  std::string fields;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i) fields.push_back(';');
    fields += entries[i];
  }
  return fields;
}

// The descending columns seen for one definition. DescFields follows the order of Fields and
// ixDescending marks an index whose every column is descending.
struct TDescendingColumns {
  TIndexDef *Def;
  std::vector<std::string> Columns;
};

// For Fields "A;B" with descending {"B"}, DescFields becomes "B" and ixDescending is removed. With
// {"A","B"}, it becomes "A;B" and ixDescending is set. Empty slots are not counted, and a
// definition with no columns never gets ixDescending.
void ApplyDescending(TIndexDef &def, const std::vector<std::string> &descending) {
  std::vector<std::string> desc;
  int columns = 0;
  bool all = true;
  for (const std::string &field : SplitList(def.Fields(), ';', IndexFieldEntries)) {
    if (field.empty()) continue;
    ++columns;
    if (std::find(descending.begin(), descending.end(), field) != descending.end()) desc.push_back(field);
    else all = false;
  }
  def.SetDescFields(JoinFields(desc));
  TIndexOptions options = def.Options();
  if (columns > 0 && all) options.Include(ixDescending);
  else options.Exclude(ixDescending);
  def.SetOptions(options);
}

}  // namespace

// For schema "sales" and table "orders" this gives sales.orders; with no schema only the table
// part is returned.
std::string QualifiedTableName(const std::string &schemaName, const std::string &tableName) {
  if (schemaName.empty()) return CommandNamePart(tableName);
  return CommandNamePart(schemaName) + "." + CommandNamePart(tableName);
}

std::string QuoteIndexName(const std::string &name) {
  // Unlike a table part, an index name with a dot is quoted too, and one already in quotes is
  // quoted again.
  if (name.find_first_of(" .\"") != std::string::npos) return DoubleQuoted(name);
  return name;
}

std::string AddFieldName(const std::string &list, const std::string &name) {
  if (list.empty()) return name;
  return list + ";" + name;
}

// Positions start at 1 and grow the list as needed. Placing "C" at position 3 into "A" gives
// "A;;C", and a later row for position 2 fills the gap. A position below 1 is ignored, and a
// column already at that position is overwritten.
void PlaceOracleIndexField(TIndexDef &def, const std::string &column, int position) {
  if (position < 1) return;
  std::vector<std::string> entries = SplitList(def.Fields(), ';', IndexFieldEntries);
  if (static_cast<int>(entries.size()) < position) entries.resize(position);
  entries[position - 1] = column;
  def.SetFields(JoinFields(entries));
}

void MergeDBX3IndexRows(TDataSet &schemaList, TIndexDefs &indexDefs, bool oracle) {
  const TKZQMetadataNames &names = *CreateMetadataNames(false);
  TField *indexName = schemaList.FieldByName(names.META_INDEX_NAME());
  TField *columnName = schemaList.FieldByName(names.META_COLUMN_NAME());
  TField *columnPosition = schemaList.FieldByName(names.META_COLUMN_POSITION());
  TField *indexType = schemaList.FieldByName(names.META_INDEX_TYPE());
  TField *sortOrder = schemaList.FieldByName(names.META_SORT_ORDER());
  std::vector<TDescendingColumns> descending;

  // Definitions from an earlier call are dropped, so the descending records below always point
  // into this list.
  indexDefs.Clear();
  for (schemaList.First(); !schemaList.Eof(); schemaList.Next()) {
    const std::string name = indexName->AsString();
    // Rows without an index name are skipped and take no part in the definitions.
    if (name.empty()) continue;
    const std::string column = columnName->AsString();
    const int position = columnPosition->AsInteger();
    const int type = indexType->AsInteger();
    const bool desc = sortOrder->AsString() == "D";
    TIndexOptions flags;
    // Bit 4 marks a primary index and also makes it unique, and bit 2 marks a unique one; a type
    // of 6 sets both.
    if (type & 4) flags = flags + TIndexOptions{ixPrimary, ixUnique};
    if (type & 2) flags.Include(ixUnique);

    TIndexDef *def = nullptr;
    if (const int i = indexDefs.IndexOf(name); i >= 0) {
      def = indexDefs.Items(i);
      // Options of all the rows of one index add up; a later row never removes a flag.
      def->SetOptions(def->Options() + flags);
      // A non-Oracle row with position 0 adds no column to a definition that already exists.
      if (oracle) PlaceOracleIndexField(*def, column, position);
      else if (position != 0) def->SetFields(def->Fields() + ";" + column);
    } else {
      def = indexDefs.Add(name, std::string(), flags);
      // Each definition added here gets its record at once, so the search below always finds an
      // entry for def.
      descending.push_back({def, {}});
      if (oracle) PlaceOracleIndexField(*def, column, position);
      else def->SetFields(column);
    }
    auto entry = std::find_if(descending.begin(), descending.end(),
                              [def](const TDescendingColumns &d) { return d.Def == def; });
    if (desc) entry->Columns.push_back(column);
    // Direction is worked out again after every row, so the index's last row leaves its DescFields
    // and ixDescending final.
    ApplyDescending(*def, entry->Columns);
  }
}

}  // namespace KZQMetadataInternal

using namespace KZQMetadataInternal;

namespace {

// True when the routines take the metadata commands. The oldest build has only the schema
// lists and refuses a connection that claims the newer version.
bool UsesMetadataCommands(TKZQSQLConnection &connection) {
  if constexpr (Build::IsOldestBuild) {
    const TDBXConnection *dbx = connection.DBXConnection();
    // In the oldest build a connection reporting metadata version "4.0" raises rather than falling
    // back to the schema list.
    if (dbx && dbx->DatabaseMetaData().MetaDataVersion() == "4.0") throw Exception(SKZQUnexpectedDBXVersion);
    return false;
  } else {
    return connection.IsMetadataVersion40();
  }
}

TKZQSQLConnection &OpenConnection(TKZQDatabase &database) {
  // An unconnected database is opened first, so both routines may open the connection as a side
  // effect.
  if (!database.Connected()) database.Open();
  TKZQSQLConnection *connection = database.SQLConnection();
  PLEXARO_ASSERT(connection != nullptr);
  return *connection;
}

// The command is handed back through the parameter so it stays alive; callers declare it before
// the reader, so the reader is destroyed first.
std::unique_ptr<TDBXReader> RunMetaDataCommand(TDBXConnection &dbx, std::unique_ptr<TDBXCommand> &command,
                                               const std::string &text) {
  command = dbx.CreateCommand();
  command->SetCommandType(TDBXCommandTypes::DbxMetaData);
  command->SetText(text);
  return command->ExecuteQuery();
}

TDBXConnection &DBXConnectionOf(TKZQSQLConnection &connection) {
  TDBXConnection *dbx = connection.DBXConnection();
  PLEXARO_ASSERT(dbx != nullptr);
  return *dbx;
}

// The columns of the first primary index; later primary indexes are not read.
int GetDBX4KeyFieldNames(TDBXConnection &dbx, const std::string &qualifiedName, TStrings &keyFields) {
  int count = 0;
  std::unique_ptr<TDBXCommand> indexesCommand;
  std::unique_ptr<TDBXReader> indexes =
      RunMetaDataCommand(dbx, indexesCommand, std::string(TDBXMetaDataCommands::GetIndexes) + " " + qualifiedName);
  while (indexes->Next()) {
    const std::string name = indexes->Value(IndexesIndexName).GetString();
    // Without an index name the columns command would list the columns of every index.
    if (name.empty() || !indexes->Value(IndexesIsPrimary).GetBoolean()) continue;
    std::unique_ptr<TDBXCommand> columnsCommand;
    std::unique_ptr<TDBXReader> columns = RunMetaDataCommand(
        dbx, columnsCommand,
        std::string(TDBXMetaDataCommands::GetIndexColumns) + " " + qualifiedName + " " + QuoteIndexName(name));
    while (columns->Next()) {
      // Key columns are appended to keyFields without clearing it, and the count covers only those
      // added here.
      keyFields.Add(columns->Value(IndexColumnsColumnName).GetString());
      ++count;
    }
    // Only the first primary index with a name is read, even if the reader lists more.
    break;
  }
  return count;
}

void UpdateDBX4IndexDefs(TDBXConnection &dbx, const std::string &qualifiedName, TIndexDefs &indexDefs) {
  std::unique_ptr<TDBXCommand> indexesCommand;
  std::unique_ptr<TDBXReader> indexes =
      RunMetaDataCommand(dbx, indexesCommand, std::string(TDBXMetaDataCommands::GetIndexes) + " " + qualifiedName);
  // Earlier definitions are dropped before the server's list is read.
  indexDefs.Clear();
  while (indexes->Next()) {
    const std::string name = indexes->Value(IndexesIndexName).GetString();
    if (name.empty()) continue;  // as in the schema list; its columns could not be asked for
    TIndexOptions options;
    if (indexes->Value(IndexesIsPrimary).GetBoolean()) options.Include(ixPrimary);
    if (indexes->Value(IndexesIsUnique).GetBoolean()) options.Include(ixUnique);
    // A duplicate name raises here, before a definition is added.
    TIndexDef *def = indexDefs.Add(name, std::string(), options);

    std::unique_ptr<TDBXCommand> columnsCommand;
    std::unique_ptr<TDBXReader> columns = RunMetaDataCommand(
        dbx, columnsCommand,
        std::string(TDBXMetaDataCommands::GetIndexColumns) + " " + qualifiedName + " " + QuoteIndexName(name));
    std::vector<std::string> descending;
    bool anyColumn = false;
    while (columns->Next()) {
      const std::string column = columns->Value(IndexColumnsColumnName).GetString();
      anyColumn = true;
      def->SetFields(AddFieldName(def->Fields(), column));
      if (!columns->Value(IndexColumnsIsAscending).GetBoolean()) descending.push_back(column);
      // Direction is recomputed after each column, so it matches all the columns read so far.
      ApplyDescending(*def, descending);
    }
    // Without listed columns only the index's own direction is known.
    if (!anyColumn && !indexes->Value(IndexesIsAscending).GetBoolean()) {
      TIndexOptions o = def->Options();
      o.Include(ixDescending);
      def->SetOptions(o);
    }
  }
}

TComponentPtr<TSQLDataSet> OpenIndexSchemaList(TKZQDatabase &database, TKZQSQLConnection &connection,
                                               const std::string &objectName) {
  // A temporary data set asks for the index schema list of objectName in the database's schema;
  // the caller closes it.
  TComponentPtr<TSQLDataSet> list = Make<TSQLDataSet>();
  list->SetSQLConnection(&connection);
  list->SetSchemaInfo(stIndexes, objectName, std::string());
  list->SetSchemaName(database.SchemaName());
  list->Open();
  return list;
}

// Whether the catalog holds a table spelled exactly so. A server that keeps the letter case
// of names (MariaDB on Linux) may hold both "orders" and "ORDERS": the name in capitals is
// then another table, never a second spelling of this one.
bool CatalogHasExactTable(TKZQSQLConnection &connection, const std::string &schemaName, const std::string &tableName) {
  // With no driver connection the table is treated as absent, which lets the caller go on to the
  // name in capitals.
  Dbx::Connection *driver = connection.DriverConnection();
  if (!driver) return false;
  // The given schema is tried first, then the empty schema; with no schema name only one pass is
  // made.
  for (const char *schema : {schemaName.c_str(), ""}) {
    for (const Dbx::TableInfo &table : driver->GetTables({schema, tableName}, false))
      if (table.Name == tableName) return true;
    if (schemaName.empty()) break;
  }
  return false;
}

}  // namespace

// The search is a substring test in capitals, so "orders.dbf" and "my.dbase" both come back in
// double quotes; ".DB" also covers ".DBF".
std::string AdjustSchemaInfoObjName(const std::string &name) {
  const std::string upper = UpperCase(name);
  for (const char *extension : {".DBF", ".DB", ".TXT"})
    if (upper.find(extension) != std::string::npos) return "\"" + name + "\"";
  return name;
}

int GetKeyFieldNames(TKZQDatabase *database, const std::string &tableName, TStrings *keyFields) {
  PLEXARO_ASSERT(database != nullptr);
  PLEXARO_ASSERT(!tableName.empty());
  PLEXARO_ASSERT(keyFields != nullptr);
  TKZQSQLConnection &connection = OpenConnection(*database);
  // The version 4.0 connection takes the metadata commands; otherwise the index schema list is
  // read below.
  if (UsesMetadataCommands(connection))
    return GetDBX4KeyFieldNames(DBXConnectionOf(connection), QualifiedTableName(database->SchemaName(), tableName),
                                *keyFields);

  int count = 0;
  TComponentPtr<TSQLDataSet> list = OpenIndexSchemaList(*database, connection, tableName);
  const TKZQMetadataNames &names = *CreateMetadataNames(false);
  TField *indexType = list->FieldByName(names.META_INDEX_TYPE());
  TField *columnName = list->FieldByName(names.META_COLUMN_NAME());
  for (list->First(); !list->Eof(); list->Next()) {
    // Only rows with type bit 4, the primary ones, give key columns; the columns come in the
    // list's row order.
    if (indexType->AsInteger() & 4) {
      keyFields->Add(columnName->AsString());
      ++count;
    }
  }
  list->Close();
  return count;
}

void UpdateDataSetIndexDefs(TKZQDatabase *database, const std::string &tableName, TIndexDefs *indexDefs) {
  PLEXARO_ASSERT(database != nullptr);
  PLEXARO_ASSERT(!tableName.empty());
  PLEXARO_ASSERT(indexDefs != nullptr);
  TKZQSQLConnection &connection = OpenConnection(*database);
  if (UsesMetadataCommands(connection)) {
    TDBXConnection &dbx = DBXConnectionOf(connection);
    UpdateDBX4IndexDefs(dbx, QualifiedTableName(database->SchemaName(), tableName), *indexDefs);
    // For example, when "orders" yields no index and the catalog holds no table spelled exactly
    // "orders", the lookup is made again as "ORDERS". A name already in capitals, or one the
    // catalog has exactly, is not retried.
    if (indexDefs->Count() == 0 && UpperCase(tableName) != tableName &&
        !CatalogHasExactTable(connection, database->SchemaName(), tableName))
      UpdateDBX4IndexDefs(dbx, QualifiedTableName(database->SchemaName(), UpperCase(tableName)), *indexDefs);
    return;
  }

  // Only this path runs the name through AdjustSchemaInfoObjName; GetKeyFieldNames passes the
  // table name as given.
  TComponentPtr<TSQLDataSet> list = OpenIndexSchemaList(*database, connection, AdjustSchemaInfoObjName(tableName));
  // Only the driver name's first six characters are compared, ignoring case; Oracle rows are then
  // placed by their column position.
  const bool oracle = SameText(connection.DriverName().substr(0, 6), "Oracle");
  MergeDBX3IndexRows(*list, *indexDefs, oracle);
  list->Close();
}

}  // namespace Plexaro
