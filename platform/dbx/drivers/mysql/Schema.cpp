// Schema facts from information_schema, every name and pattern bound as a parameter. The
// schema is the database: the connection's current one when none is named.
#include <algorithm>

#include "platform/dbx/DbxConsts.h"
#include "platform/dbx/drivers/mysql/Driver.h"

namespace Plexaro::Dbx {

namespace {

// Nullable information_schema columns such as COLUMN_DEFAULT or CHARACTER_SET_NAME read as an
// empty string when null, so the callers below compare and parse them without a null check of
// their own.
std::string Text(const Variant &v) { return v.IsEmptyOrNull() ? std::string() : v.AsString(); }
// A null number reads as 0: CHARACTER_MAXIMUM_LENGTH is null for a numeric column and
// NUMERIC_PRECISION for a text one, so MySqlTypeOfName gets 0 for the length that does not apply.
int64_t Int(const Variant &v) { return v.IsEmptyOrNull() ? 0 : v.AsInt64(); }

// The schema condition of every catalog query: the named database, else the current one.
constexpr const char *SchemaIs = "= coalesce(nullif(?, ''), database())";

// The byte length reported for a column or parameter. Fixed-width kinds get a constant, so a
// decimal reports 34 whatever its digits and a datetime 8. Every other kind, text and bytes
// included, keeps the Size the type rules gave.
int StorageLength(TFieldType type, int size) {
  switch (type) {
    case ftSmallint: return 2;
    case ftInteger: case ftDate: case ftTime: return 4;
    case ftLargeint: case ftFloat: case ftDateTime: return 8;
    case ftTimeStamp: return 16;
    case ftFMTBcd: return 34;
    default: return size;
  }
}

// Modes compare case-insensitively. A null PARAMETER_MODE arrives here as "" through Text and
// marks a function's return value. Anything not matched, "IN" included, is an input.
ParamDirection DirectionOf(const std::string &mode) {
  if (SameText(mode, "OUT")) return ParamDirection::Output;
  if (SameText(mode, "INOUT")) return ParamDirection::InputOutput;
  if (mode.empty()) return ParamDirection::Result;  // a function's value
  return ParamDirection::Input;
}

}  // namespace

// The statement reports no rows affected (countsRows false). As a catalog query it skips
// generated-column look-ups on its own result. MySqlPrepare raises first if the server refuses the
// text.
std::unique_ptr<Statement> MySqlCatalogStatement(const std::shared_ptr<MySqlSession> &session, const std::string &sql) {
  MYSQL_STMT *stmt = MySqlPrepare(*session, sql);
  auto st = std::make_unique<MySqlStatement>(session, stmt, sql, false);
  st->SetCatalogQuery();
  return st;
}

std::vector<TableInfo> MySqlConnection::GetTables(const SchemaFilter &filter, bool systemTables) {
  // Called only for its check, so a closed connection raises before any query is built.
  Db();
  // The server's own tables are those of its system databases and its system views.
  const auto rows = CatalogQuery(
      std::string("select TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE from information_schema.TABLES where TABLE_SCHEMA ") +
          SchemaIs + " and (? = '' or TABLE_NAME like ?) order by TABLE_NAME",
      {filter.Schema, filter.Pattern, filter.Pattern});
  // The bound values follow the placeholder order: schema, then the pattern twice. The first
  // copy's empty test lets an empty pattern match every name; the second feeds LIKE.
  std::vector<TableInfo> tables;
  for (const Row &r : rows) {
    TableInfo t;
    t.Schema = Text(r[0]);
    t.Name = Text(r[1]);
    const std::string type = Text(r[2]);
    const bool system = type == "SYSTEM VIEW" || SameText(t.Schema, "mysql") ||
                        SameText(t.Schema, "information_schema") || SameText(t.Schema, "performance_schema") ||
                        SameText(t.Schema, "sys");
    // The flag selects one side only: true returns just the system tables, false just the others.
    if (system != systemTables) continue;
    // TABLE_TYPE is compared exactly. "VIEW" becomes a view, and every other non-system type
    // becomes a table.
    t.Kind = system ? TableKind::SystemTable : type == "VIEW" ? TableKind::View : TableKind::Table;
    tables.push_back(std::move(t));
  }
  return tables;
}

std::vector<ColumnInfo> MySqlConnection::GetColumns(const std::string &schema, const std::string &table,
                                                    const std::string &columnPattern) {
  Db();
  const auto rows = CatalogQuery(
      std::string("select TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, COLUMN_DEFAULT, IS_NULLABLE, "
                  "DATA_TYPE, COLUMN_TYPE, CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, NUMERIC_SCALE, EXTRA, "
                  "CHARACTER_SET_NAME from information_schema.COLUMNS where TABLE_SCHEMA ") +
          SchemaIs + " and TABLE_NAME = ? and (? = '' or COLUMN_NAME like ?) order by ORDINAL_POSITION",
      {schema, table, columnPattern, columnPattern});
  std::vector<ColumnInfo> columns;
  for (const Row &r : rows) {
    ColumnInfo c;
    c.Schema = Text(r[0]);
    c.Table = Text(r[1]);
    c.Name = Text(r[2]);
    c.Ordinal = static_cast<int>(Int(r[3]));
    // MariaDB gives a default as SQL text, and the word NULL for "no default".
    const std::string def = Text(r[4]);
    c.DefaultValue = SameText(def, "NULL") ? std::string() : def;
    c.Nullable = SameText(Text(r[5]), "YES");
    const std::string columnType = Text(r[7]);
    c.TypeName = UpperCase(columnType);
    // A column whose character set is "binary" is passed to the type rules as bytes rather than
    // text.
    const bool binary = SameText(Text(r[12]), "binary");
    const MySqlType t = MySqlTypeOfName(Text(r[6]), columnType, Int(r[8]), Int(r[9]), Int(r[10]), binary);
    c.DataType = t.DataType;
    const std::string extra = LowerCase(Text(r[11]));
    // EXTRA can hold several words, so this searches the lowercased text instead of comparing it
    // whole.
    c.AutoIncrement = extra.find("auto_increment") != std::string::npos;
    c.Length = StorageLength(t.DataType, t.Size);
    // Precision is the digit count only for decimals. Every other kind repeats the size from the
    // type rules.
    c.Precision = t.DataType == ftFMTBcd ? t.Precision : t.Size;
    c.Scale = t.Scale;
    c.FixedLength = t.Fixed;
    c.Unicode = t.Unicode;
    c.Long = t.Long;
    c.Unsigned = t.Unsigned;
    columns.push_back(std::move(c));
  }
  return columns;
}

std::vector<IndexInfo> MySqlConnection::GetIndexes(const std::string &schema, const std::string &table) {
  Db();
  const auto rows = CatalogQuery(
      std::string("select s.TABLE_SCHEMA, s.TABLE_NAME, s.INDEX_NAME, s.NON_UNIQUE, s.COLUMN_NAME, s.COLLATION, "
                  "c.CONSTRAINT_NAME from information_schema.STATISTICS s "
                  "left join information_schema.TABLE_CONSTRAINTS c on c.TABLE_SCHEMA = s.TABLE_SCHEMA "
                  "and c.TABLE_NAME = s.TABLE_NAME and c.CONSTRAINT_NAME = s.INDEX_NAME "
                  "and c.CONSTRAINT_TYPE in ('PRIMARY KEY', 'UNIQUE') where s.TABLE_SCHEMA ") +
          SchemaIs + " and s.TABLE_NAME = ? order by s.INDEX_NAME, s.SEQ_IN_INDEX",
      {schema, table});
  std::vector<IndexInfo> indexes;
  for (const Row &r : rows) {
    const std::string name = Text(r[2]);
    // Rows come sorted by index name, then by position in the key, so consecutive rows with the
    // same name belong to one index. For example, rows (PRIMARY, id), (ix_a, a), (ix_a, b) give
    // two entries, and ix_a gets columns a then b.
    if (indexes.empty() || indexes.back().Name != name) {
      IndexInfo ix;
      ix.Schema = Text(r[0]);
      ix.Table = Text(r[1]);
      ix.Name = name;
      // The server gives a primary key the index name PRIMARY.
      ix.Primary = name == "PRIMARY";
      // NON_UNIQUE 0 means the index is unique.
      ix.Unique = Int(r[3]) == 0;
      // Empty for a plain index, because the left join finds no PRIMARY KEY or UNIQUE constraint
      // of that name.
      ix.ConstraintName = Text(r[6]);
      indexes.push_back(std::move(ix));
    }
    // Only COLLATION "D" is descending. "A" is ascending, and so is a null collation, which reads
    // as "".
    indexes.back().Columns.push_back({Text(r[4]), Text(r[5]) != "D"});
  }
  // The primary key first, then by name: readers that take the first primary index find it.
  std::stable_sort(indexes.begin(), indexes.end(),
                   [](const IndexInfo &a, const IndexInfo &b) { return a.Primary && !b.Primary; });
  return indexes;
}

std::vector<ProcedureInfo> MySqlConnection::GetProcedures(const SchemaFilter &filter) {
  Db();
  // An INOUT parameter counts in both totals. A function's return row, whose mode is null, counts
  // as an output. So a function f(a) reports InParams 1 and OutParams 1.
  const auto rows = CatalogQuery(
      std::string("select r.ROUTINE_SCHEMA, r.ROUTINE_NAME, r.ROUTINE_TYPE, "
                  "(select count(*) from information_schema.PARAMETERS p where p.SPECIFIC_SCHEMA = r.ROUTINE_SCHEMA "
                  "and p.SPECIFIC_NAME = r.SPECIFIC_NAME and p.ROUTINE_TYPE = r.ROUTINE_TYPE "
                  "and p.PARAMETER_MODE in ('IN', 'INOUT')), "
                  "(select count(*) from information_schema.PARAMETERS p where p.SPECIFIC_SCHEMA = r.ROUTINE_SCHEMA "
                  "and p.SPECIFIC_NAME = r.SPECIFIC_NAME and p.ROUTINE_TYPE = r.ROUTINE_TYPE "
                  "and (p.PARAMETER_MODE is null or p.PARAMETER_MODE in ('OUT', 'INOUT'))) "
                  "from information_schema.ROUTINES r where r.ROUTINE_SCHEMA ") +
          SchemaIs + " and (? = '' or r.ROUTINE_NAME like ?) order by r.ROUTINE_NAME",
      {filter.Schema, filter.Pattern, filter.Pattern});
  std::vector<ProcedureInfo> procedures;
  for (const Row &r : rows) {
    ProcedureInfo p;
    p.Schema = Text(r[0]);
    p.Name = Text(r[1]);
    // Any ROUTINE_TYPE other than FUNCTION is treated as a procedure.
    p.IsFunction = SameText(Text(r[2]), "FUNCTION");
    p.InParams = static_cast<int>(Int(r[3]));
    p.OutParams = static_cast<int>(Int(r[4]));
    procedures.push_back(std::move(p));
  }
  return procedures;
}

std::vector<ProcedureParamInfo> MySqlConnection::GetProcedureParams(const std::string &schema,
                                                                    const std::string &procedure,
                                                                    const std::string &paramPattern) {
  Db();
  // A function's value is the row of position 0, without a name or mode: it comes first.
  const auto rows = CatalogQuery(
      std::string("select SPECIFIC_SCHEMA, SPECIFIC_NAME, PARAMETER_NAME, PARAMETER_MODE, ORDINAL_POSITION, "
                  "DATA_TYPE, DTD_IDENTIFIER, CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, NUMERIC_SCALE, "
                  "CHARACTER_SET_NAME from information_schema.PARAMETERS where SPECIFIC_SCHEMA ") +
          SchemaIs + " and SPECIFIC_NAME = ? and (? = '' or PARAMETER_NAME like ?) order by ORDINAL_POSITION",
      {schema, procedure, paramPattern, paramPattern});
  std::vector<ProcedureParamInfo> params;
  for (const Row &r : rows) {
    ProcedureParamInfo p;
    p.Schema = Text(r[0]);
    p.Procedure = Text(r[1]);
    p.Name = Text(r[2]);
    p.Direction = DirectionOf(Text(r[3]));
    // The unnamed return row of a function is named "Result". A named row keeps its name, and no
    // other direction is renamed.
    if (p.Direction == ParamDirection::Result && p.Name.empty()) p.Name = "Result";
    p.Ordinal = static_cast<int>(Int(r[4]));
    // DTD_IDENTIFIER is the full declared type, such as the length and unsigned flag. It plays the
    // part that COLUMN_TYPE plays in GetColumns.
    const std::string dtd = Text(r[6]);
    p.TypeName = UpperCase(dtd);
    const bool binary = SameText(Text(r[10]), "binary");
    const MySqlType t = MySqlTypeOfName(Text(r[5]), dtd, Int(r[7]), Int(r[8]), Int(r[9]), binary);
    p.DataType = t.DataType;
    // Length and precision follow the same rules as in GetColumns.
    p.Length = StorageLength(t.DataType, t.Size);
    p.Precision = t.DataType == ftFMTBcd ? t.Precision : t.Size;
    p.Scale = t.Scale;
    params.push_back(std::move(p));
  }
  return params;
}

}  // namespace Plexaro::Dbx
