// Schema facts from the RDB$ tables, every name bound as a parameter. Firebird has no schemas:
// the schema asked for is ignored and every list reports none. Names are compared as stored
// (an unquoted name is stored in upper case).
#include <algorithm>

#include "platform/dbx/DbxConsts.h"
#include "platform/dbx/NamePattern.h"
#include "platform/dbx/drivers/firebird/Driver.h"

namespace Plexaro::Dbx {

namespace {

// Null or empty catalog values read as "" and 0. This lets columns without a coalesce, such as the
// default source, be read without a null check.
std::string Text(const Variant &v) { return v.IsEmptyOrNull() ? std::string() : v.AsString(); }
int Int(const Variant &v) { return v.IsEmptyOrNull() ? 0 : v.AsInteger(); }

// Bytes for a value of a fixed-size type. For every other type (text, blobs and the rest) it
// returns the size from the type rules. For example, ftTimeStamp gives 16 whatever size was
// passed.
int StorageLength(TFieldType type, int size) {
  switch (type) {
    case ftSmallint: return 2;
    case ftInteger: case ftDate: case ftTime: return 4;
    case ftLargeint: case ftFloat: return 8;
    case ftBoolean: return 1;
    case ftTimeStamp: return 16;
    case ftFMTBcd: return 34;
    default: return size;
  }
}

// "DEFAULT 7" as the catalog keeps it: the expression alone.
std::string DefaultExpression(const std::string &source) {
  // For example, "  DEFAULT 7 " trims to "DEFAULT 7", drops its first seven characters to get "
  // 7", and returns "7". A source that does not start with DEFAULT comes back trimmed only.
  const std::string t = Trim(source);
  return StartsText("DEFAULT", t) ? Trim(t.substr(7)) : t;
}

// Seven columns in the order TypeAt reads them. GetColumns splices them in at index 2 and
// GetProcedureParams at index 3, so adding or moving a column here shifts every later index those
// methods read (r[9] to r[11], and r[10]).
constexpr const char *FieldColumns =
    "f.RDB$FIELD_TYPE, coalesce(f.RDB$FIELD_SUB_TYPE, 0), coalesce(f.RDB$FIELD_LENGTH, 0), "
    "coalesce(f.RDB$FIELD_PRECISION, 0), coalesce(f.RDB$FIELD_SCALE, 0), coalesce(f.RDB$CHARACTER_LENGTH, 0), "
    "coalesce(f.RDB$CHARACTER_SET_ID, 0)";

// Reads the seven FieldColumns values that begin at index first.
FirebirdType TypeAt(const Row &r, size_t first) {
  return FirebirdTypeOfField(Int(r[first]), Int(r[first + 1]), Int(r[first + 2]), Int(r[first + 3]), Int(r[first + 4]),
                             Int(r[first + 5]), Int(r[first + 6]));
}

}  // namespace

std::unique_ptr<Statement> FirebirdCatalogStatement(const std::shared_ptr<FirebirdSession> &session,
                                                    const std::string &sql) {
  // Testing Db first makes a closed connection raise the closed-connection message instead of a
  // client error from allocating the statement.
  if (!session->Db) throw EDriverError(Format(DbxConsts::SConnectionClosed, {FirebirdDriverName}));
  auto st = std::make_unique<FirebirdStatement>(session, sql);
  // Marks the statement as a catalog query. Its own result columns are then not looked up in the
  // catalog, and Execute returns no rows when a bound name is longer than the catalog column
  // holds.
  st->SetCatalogQuery();
  return st;
}

std::vector<TableInfo> FirebirdConnection::GetTables(const SchemaFilter &filter, bool systemTables) {
  CheckOpen();
  // The pattern is bound twice: an empty pattern passes the first test for every relation, and any
  // other pattern goes through LIKE. System relations are fetched too and filtered below, so the
  // list holds either system relations only or user tables and views only.
  const auto rows = CatalogQuery(
      "select trim(RDB$RELATION_NAME), iif(RDB$VIEW_BLR is null, 0, 1), coalesce(RDB$SYSTEM_FLAG, 0) "
      "from RDB$RELATIONS where cast(? as varchar(252)) = '' or trim(RDB$RELATION_NAME) like cast(? as varchar(252)) "
      "order by RDB$RELATION_NAME",
      {filter.Pattern, filter.Pattern});
  std::vector<TableInfo> tables;
  for (const Row &r : rows) {
    const bool system = Int(r[2]) != 0;
    if (system != systemTables) continue;
    TableInfo t;
    t.Name = Text(r[0]);
    // A system relation is reported as a system table even when it is a view.
    t.Kind = system ? TableKind::SystemTable : Int(r[1]) ? TableKind::View : TableKind::Table;
    tables.push_back(std::move(t));
  }
  return tables;
}

std::vector<ColumnInfo> FirebirdConnection::GetColumns(const std::string &, const std::string &table,
                                                       const std::string &columnPattern) {
  CheckOpen();
  // The table is compared with "=", so it matches only the name as stored; an unquoted name must
  // already be in upper case.
  const auto rows = CatalogQuery(
      std::string("select trim(rf.RDB$RELATION_NAME), trim(rf.RDB$FIELD_NAME), ") + FieldColumns +
          ", coalesce(rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0), iif(rf.RDB$IDENTITY_TYPE is null, 0, 1), "
          "coalesce(rf.RDB$DEFAULT_SOURCE, f.RDB$DEFAULT_SOURCE) from RDB$RELATION_FIELDS rf "
          "join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE where rf.RDB$RELATION_NAME = ? "
          "order by rf.RDB$FIELD_POSITION",
      {table});
  std::vector<ColumnInfo> columns;
  // The ordinal counts every column of the table before the pattern filter, so a column keeps its
  // position. With columns A, B and C and the pattern "C", C gets ordinal 3.
  int ordinal = 0;
  for (const Row &r : rows) {
    ++ordinal;
    ColumnInfo c;
    c.Table = Text(r[0]);
    c.Name = Text(r[1]);
    if (!MatchesPattern(columnPattern, c.Name, true)) continue;
    c.Ordinal = ordinal;
    const FirebirdType t = TypeAt(r, 2);
    c.TypeName = t.TypeName;
    c.DataType = t.DataType;
    // The column's own NULL flag, else its domain's flag, else 0. Only 0 means the column may be
    // NULL.
    c.Nullable = Int(r[9]) == 0;
    c.AutoIncrement = Int(r[10]) != 0;
    c.DefaultValue = DefaultExpression(Text(r[11]));
    c.Length = StorageLength(t.DataType, t.Size);
    // Digits for an ftFMTBcd column, otherwise the size.
    c.Precision = t.DataType == ftFMTBcd ? t.Precision : t.Size;
    c.Scale = t.Scale;
    c.FixedLength = t.Fixed;
    c.Unicode = t.Unicode;
    c.Long = t.Long;
    columns.push_back(std::move(c));
  }
  return columns;
}

std::vector<IndexInfo> FirebirdConnection::GetIndexes(const std::string &, const std::string &table) {
  CheckOpen();
  // An index on an expression has no columns to list and is left out. A descending index
  // orders all its columns so.
  const auto rows = CatalogQuery(
      "select trim(i.RDB$INDEX_NAME), trim(i.RDB$RELATION_NAME), coalesce(i.RDB$UNIQUE_FLAG, 0), "
      "coalesce(i.RDB$INDEX_TYPE, 0), trim(s.RDB$FIELD_NAME), trim(c.RDB$CONSTRAINT_NAME), trim(c.RDB$CONSTRAINT_TYPE) "
      "from RDB$INDICES i join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
      "left join RDB$RELATION_CONSTRAINTS c on c.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
      "and c.RDB$CONSTRAINT_TYPE in ('PRIMARY KEY', 'UNIQUE') "
      "where i.RDB$RELATION_NAME = ? and i.RDB$EXPRESSION_BLR is null order by i.RDB$INDEX_NAME, s.RDB$FIELD_POSITION",
      {table});
  std::vector<IndexInfo> indexes;
  // Rows arrive ordered by index name and then segment position, so the segments of one index are
  // consecutive. A new IndexInfo starts whenever the name changes.
  for (const Row &r : rows) {
    const std::string name = Text(r[0]);
    if (indexes.empty() || indexes.back().Name != name) {
      IndexInfo ix;
      ix.Table = Text(r[1]);
      ix.Name = name;
      ix.Unique = Int(r[2]) != 0;
      ix.Primary = Text(r[6]) == "PRIMARY KEY";
      ix.ConstraintName = Text(r[5]);
      indexes.push_back(std::move(ix));
    }
    // The index type belongs to the whole index: type 0 marks every segment ascending, any other
    // value marks every segment descending.
    indexes.back().Columns.push_back({Text(r[4]), Int(r[3]) == 0});
  }
  // The stable sort moves the primary key's index first and keeps the others in name order.
  std::stable_sort(indexes.begin(), indexes.end(),
                   [](const IndexInfo &a, const IndexInfo &b) { return a.Primary && !b.Primary; });
  return indexes;
}

std::vector<ProcedureInfo> FirebirdConnection::GetProcedures(const SchemaFilter &filter) {
  CheckOpen();
  // System procedures and packaged procedures are excluded in SQL. The name pattern is applied
  // afterwards with MatchesPattern rather than in the query.
  const auto rows = CatalogQuery(
      "select trim(RDB$PROCEDURE_NAME), coalesce(RDB$PROCEDURE_INPUTS, 0), "
                                  "coalesce(RDB$PROCEDURE_OUTPUTS, 0) from RDB$PROCEDURES "
                                  "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$PACKAGE_NAME is null "
                                  "order by RDB$PROCEDURE_NAME",
                                  {});
  std::vector<ProcedureInfo> procedures;
  for (const Row &r : rows) {
    ProcedureInfo p;
    p.Name = Text(r[0]);
    if (!MatchesPattern(filter.Pattern, p.Name, true)) continue;
    p.InParams = Int(r[1]);
    p.OutParams = Int(r[2]);
    procedures.push_back(std::move(p));
  }
  return procedures;
}

std::vector<ProcedureParamInfo> FirebirdConnection::GetProcedureParams(const std::string &, const std::string &procedure,
                                                                       const std::string &paramPattern) {
  CheckOpen();
  // Inputs (type 0) first, then outputs (type 1), each in declaration order: the call order.
  const auto rows = CatalogQuery(
      std::string("select trim(pp.RDB$PROCEDURE_NAME), trim(pp.RDB$PARAMETER_NAME), pp.RDB$PARAMETER_TYPE, ") +
          FieldColumns +
          ", coalesce(pp.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0) from RDB$PROCEDURE_PARAMETERS pp "
          "join RDB$FIELDS f on f.RDB$FIELD_NAME = pp.RDB$FIELD_SOURCE "
          "where pp.RDB$PROCEDURE_NAME = ? and pp.RDB$PACKAGE_NAME is null "
          "order by pp.RDB$PARAMETER_TYPE, pp.RDB$PARAMETER_NUMBER",
      {procedure});
  std::vector<ProcedureParamInfo> params;
  // The ordinal counts inputs and then outputs before the pattern filter. A procedure with inputs
  // X and Y and output Z gives Z ordinal 3, even when only Z matches.
  int ordinal = 0;
  for (const Row &r : rows) {
    ++ordinal;
    ProcedureParamInfo p;
    p.Procedure = Text(r[0]);
    p.Name = Text(r[1]);
    if (!MatchesPattern(paramPattern, p.Name, true)) continue;
    // Parameter type 0 is an input and any other value an output, so InputOutput is never
    // reported.
    p.Direction = Int(r[2]) == 0 ? ParamDirection::Input : ParamDirection::Output;
    p.Ordinal = ordinal;
    const FirebirdType t = TypeAt(r, 3);
    p.TypeName = t.TypeName;
    p.DataType = t.DataType;
    p.Length = StorageLength(t.DataType, t.Size);
    p.Precision = t.DataType == ftFMTBcd ? t.Precision : t.Size;
    p.Scale = t.Scale;
    p.Nullable = Int(r[10]) == 0;
    params.push_back(std::move(p));
  }
  return params;
}

}  // namespace Plexaro::Dbx
