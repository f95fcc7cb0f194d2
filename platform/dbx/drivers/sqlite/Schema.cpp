// Schema facts from SQLite's pragma functions, every name bound as a parameter. The schema is
// the attached database ("main" when none is named).
#include <algorithm>

#include "platform/dbx/DbxConsts.h"
#include "platform/dbx/NamePattern.h"
#include "platform/dbx/drivers/sqlite/Driver.h"

namespace Plexaro::Dbx {

namespace {

// The name SQLite never gives an index of its own ("sqlite_" is reserved), for the rowid
// primary key, which has no index.
constexpr const char *RowidIndexName = "sqlite_rowid_pk";

// A blank or whitespace-only schema becomes "main". Any other name passes through untrimmed.
std::string SchemaOrMain(const std::string &schema) { return Trim(schema).empty() ? "main" : schema; }

std::string Text(const Variant &v) { return v.IsNull() ? std::string() : v.AsString(); }
int64_t Int(const Variant &v) { return v.IsNull() ? 0 : v.AsInt64(); }

// The match is case-insensitive. ReadTableFacts, GetColumns and GetIndexes all return empty
// results when the schema is not attached.
bool SchemaExists(const std::shared_ptr<SqliteSession> &session, const std::string &schema) {
  const auto query = SqliteCatalogStatement(session, "select 1 from pragma_database_list where name = ?1 collate nocase");
  return !RunCatalogQuery(*query, {schema}).empty();
}

}  // namespace

// Only the first statement in sql is prepared, since the tail is ignored. The catalog flag hands
// values back in their storage classes, unconverted.
std::unique_ptr<Statement> SqliteCatalogStatement(const std::shared_ptr<SqliteSession> &session, const std::string &sql) {
  if (!session->Db) throw EDriverError(Format(DbxConsts::SConnectionClosed, {SqliteDriverName}));
  sqlite3_stmt *stmt = nullptr;
  SqliteCheck(session->Db, sqlite3_prepare_v2(session->Db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr));
  auto st = std::make_unique<SqliteStatement>(session, stmt);
  st->SetCatalogQuery();
  return st;
}

// Every query here binds ?1 to the table and ?2 to the schema.
SqliteTableFacts ReadTableFacts(const std::shared_ptr<SqliteSession> &session, const std::string &schema,
                                const std::string &table) {
  SqliteTableFacts facts;
  if (!SchemaExists(session, schema)) return facts;
  auto query = [&](const char *sql) { return RunCatalogQuery(*SqliteCatalogStatement(session, sql), {table, schema}); };
  // A rowid alias: the only primary key column, declared exactly INTEGER, and no index behind
  // the key (INTEGER PRIMARY KEY DESC and WITHOUT ROWID tables have one, and no alias).
  const auto columns = query("select name, type, pk, hidden from pragma_table_xinfo(?1, ?2)");
  int keys = 0;
  std::string key;
  bool integerKey = false;
  for (const Row &c : columns) {
    // A pk above 0 marks a key member. key and integerKey keep the last such column, and they
    // count only when exactly one exists.
    if (Int(c[2]) > 0) {
      ++keys;
      key = Text(c[0]);
      integerKey = IsRowidType(Text(c[1]));
    }
    // The hidden values this code treats as generated columns. Names are upper-cased for
    // case-insensitive lookups.
    if (Int(c[3]) == 2 || Int(c[3]) == 3) facts.GeneratedColumns.insert(UpperCase(Text(c[0])));
  }
  // Traced: "id INTEGER PRIMARY KEY" gives one key, declared INTEGER, with no 'pk'-origin index,
  // so RowidColumn is "id". A two-column key, or a key declared INT, gives none.
  if (keys == 1 && integerKey &&
      query("select 1 from pragma_index_list(?1, ?2) where origin = 'pk'").empty())
    facts.RowidColumn = key;
  return facts;
}

// An empty pattern lists every table and any other goes through LIKE. systemTables picks either
// the system tables only or the other tables only, never both.
std::vector<TableInfo> SqliteConnection::GetTables(const SchemaFilter &filter, bool systemTables) {
  const std::string schema = SchemaOrMain(filter.Schema);
  const auto rows = CatalogQuery(
      "select schema, name, type from pragma_table_list "
      "where schema = ?1 collate nocase and (?2 = '' or name like ?2) order by name",
      {schema, filter.Pattern});
  std::vector<TableInfo> tables;
  for (const Row &r : rows) {
    const std::string name = Text(r[1]);
    const std::string type = Text(r[2]);
    const bool system = StartsText("sqlite_", name) || type == "shadow";
    if (system != systemTables) continue;
    TableInfo t;
    t.Schema = Text(r[0]);
    t.Name = name;
    t.Kind = system ? TableKind::SystemTable : type == "view" ? TableKind::View : TableKind::Table;
    tables.push_back(std::move(t));
  }
  return tables;
}

std::vector<ColumnInfo> SqliteConnection::GetColumns(const std::string &schemaName, const std::string &table,
                                                     const std::string &columnPattern) {
  // Raises when the connection is closed, before any query runs.
  Db();
  const std::string schema = SchemaOrMain(schemaName);
  if (!SchemaExists(FSession, schema)) return {};
  const SqliteTableFacts facts = ReadTableFacts(FSession, schema, table);
  const auto rows = CatalogQuery(
      "select cid, name, type, \"notnull\", dflt_value, pk, hidden from pragma_table_xinfo(?1, ?2) order by cid",
      {table, schema});
  // The table name as stored, so a differently cased argument reports the stored name. An unknown
  // table keeps the name as given.
  const auto real = CatalogQuery(
      "select name from pragma_table_list(?1) where schema = ?2 collate nocase", {table, schema});
  std::vector<ColumnInfo> columns;
  int ordinal = 0;
  for (const Row &r : rows) {
    // Hidden columns are skipped before counting, so ordinals count only visible columns. The
    // pattern filter runs after counting, so a column keeps its ordinal under any pattern.
    if (Int(r[6]) == 1) continue;  // a virtual table's hidden column
    ++ordinal;
    ColumnInfo c;
    c.Schema = schema;
    c.Table = real.empty() ? table : Text(real.front()[0]);
    c.Name = Text(r[1]);
    if (!MatchesPattern(columnPattern, c.Name, false)) continue;
    c.Ordinal = ordinal;
    c.TypeName = Text(r[2]);
    const SqliteDeclaredType t = MapDeclaredType(c.TypeName);
    c.DataType = t.DataType;
    c.Nullable = Int(r[3]) == 0;
    c.DefaultValue = Text(r[4]);
    // The rowid alias overrides the declared mapping as a non-null auto-increment key.
    if (!facts.RowidColumn.empty() && SameText(facts.RowidColumn, c.Name)) {
      c.DataType = ftAutoInc;
      c.AutoIncrement = true;
      c.RowId = true;
      c.Nullable = false;
    }
    c.Length = StorageLength(c.DataType, t.Size);
    // Decimals report their precision, and every other type reports its declared size.
    c.Precision = t.DataType == ftFMTBcd ? t.Precision : t.Size;
    c.Scale = t.Scale;
    c.FixedLength = c.DataType == ftFixedChar;
    c.Unicode = c.DataType == ftString || c.DataType == ftFixedChar || c.DataType == ftMemo;
    c.Long = c.DataType == ftMemo || c.DataType == ftBlob;
    columns.push_back(std::move(c));
  }
  return columns;
}

std::vector<IndexInfo> SqliteConnection::GetIndexes(const std::string &schemaName, const std::string &table) {
  Db();
  const std::string schema = SchemaOrMain(schemaName);
  if (!SchemaExists(FSession, schema)) return {};
  const auto real = CatalogQuery(
      "select name from pragma_table_list(?1) where schema = ?2 collate nocase", {table, schema});
  // An unknown table has no indexes.
  if (real.empty()) return {};
  const std::string tableName = Text(real.front()[0]);
  std::vector<IndexInfo> indexes;
  const SqliteTableFacts facts = ReadTableFacts(FSession, schema, table);
  // A rowid key has no index in SQLite, so a made-up entry named RowidIndexName stands for it and
  // goes first.
  if (!facts.RowidColumn.empty()) {
    IndexInfo pk;
    pk.Schema = schema;
    pk.Table = tableName;
    pk.Name = RowidIndexName;
    pk.ConstraintName = RowidIndexName;
    pk.Primary = pk.Unique = true;
    pk.Columns.push_back({facts.RowidColumn, true});
    indexes.push_back(std::move(pk));
  }
  const auto list = CatalogQuery(
      "select name, \"unique\", origin from pragma_index_list(?1, ?2)", {table, schema});
  std::vector<IndexInfo> others;
  for (const Row &r : list) {
    IndexInfo ix;
    ix.Schema = schema;
    ix.Table = tableName;
    ix.Name = Text(r[0]);
    ix.Unique = Int(r[1]) != 0;
    const std::string origin = Text(r[2]);
    ix.Primary = origin == "pk";
    // Only key and unique-constraint indexes carry a constraint name. Indexes of other origins get
    // none.
    if (origin == "pk" || origin == "u") ix.ConstraintName = ix.Name;
    const auto cols = CatalogQuery(
      "select cid, name, \"desc\" from pragma_index_xinfo(?1, ?2) where key = 1 order by seqno", {ix.Name, schema});
    bool expression = false;
    for (const Row &c : cols) {
      // A negative cid makes the whole index skipped below.
      if (Int(c[0]) < 0) expression = true;  // -2: an expression, -1: the rowid itself
      ix.Columns.push_back({Text(c[1]), Int(c[2]) == 0});
    }
    if (expression || ix.Columns.empty()) continue;  // no column list can describe it
    others.push_back(std::move(ix));
  }
  // The primary key first, then by name: readers that take the first primary index find it.
  std::stable_sort(others.begin(), others.end(), [](const IndexInfo &a, const IndexInfo &b) {
    if (a.Primary != b.Primary) return a.Primary;
    return a.Name < b.Name;
  });
  for (IndexInfo &ix : others) indexes.push_back(std::move(ix));
  return indexes;
}

}  // namespace Plexaro::Dbx
