// The fake's schema facts: the script's lists, filtered with exact-case names and logged.
#include "platform/dbx/NamePattern.h"
#include "platform/dbx/drivers/fake/Driver.h"

namespace Plexaro::Dbx {

namespace {

// An empty wanted schema matches every schema.
bool SchemaMatches(const std::string &wanted, const std::string &schema) { return wanted.empty() || wanted == schema; }

void LogRequest(const char *what, const std::string &schema, const std::string &name, const std::string &pattern) {
  std::string text = what;
  // "s.t" when both are given, either one alone when the other is empty, nothing when both are:
  // ("", "T") gives "T".
  const std::string object = schema.empty() ? name : name.empty() ? schema : schema + "." + name;
  if (!object.empty()) text += " " + object;
  if (!pattern.empty()) text += " " + pattern;
  // Every schema request goes into the log under the kind "schema", as in "columns T N%".
  TheFakeScript().Log.push_back({"schema", text, {}});
}

}  // namespace

std::vector<TableInfo> FakeConnection::GetTables(const SchemaFilter &filter, bool systemTables) {
  CheckOpen();
  // The request is logged before filtering, so it shows even when nothing matches.
  LogRequest(systemTables ? "systables" : "tables", filter.Schema, "", filter.Pattern);
  std::vector<TableInfo> result;
  // With systemTables only system tables are returned, otherwise only the other kinds; the
  // script's order is kept.
  for (const TableInfo &t : TheFakeScript().Tables)
    if ((t.Kind == TableKind::SystemTable) == systemTables && SchemaMatches(filter.Schema, t.Schema) &&
        MatchesPattern(filter.Pattern, t.Name, true))
      result.push_back(t);
  return result;
}

std::vector<ColumnInfo> FakeConnection::GetColumns(const std::string &schema, const std::string &table,
                                                   const std::string &columnPattern) {
  CheckOpen();
  LogRequest("columns", schema, table, columnPattern);
  std::vector<ColumnInfo> result;
  // The table name must equal exactly; the schema only when one is asked for.
  for (const ColumnInfo &c : TheFakeScript().Columns)
    if (c.Table == table && SchemaMatches(schema, c.Schema) && MatchesPattern(columnPattern, c.Name, true))
      result.push_back(c);
  return result;
}

std::vector<IndexInfo> FakeConnection::GetIndexes(const std::string &schema, const std::string &table) {
  CheckOpen();
  LogRequest("indexes", schema, table, "");
  std::vector<IndexInfo> result;
  // Indexes take no name pattern, so the request is logged without one.
  for (const IndexInfo &ix : TheFakeScript().Indexes)
    if (ix.Table == table && SchemaMatches(schema, ix.Schema)) result.push_back(ix);
  return result;
}

std::vector<ProcedureInfo> FakeConnection::GetProcedures(const SchemaFilter &filter) {
  CheckOpen();
  LogRequest("procedures", filter.Schema, "", filter.Pattern);
  std::vector<ProcedureInfo> result;
  // Procedures are filtered by schema and name pattern only.
  for (const ProcedureInfo &p : TheFakeScript().Procedures)
    if (SchemaMatches(filter.Schema, p.Schema) && MatchesPattern(filter.Pattern, p.Name, true)) result.push_back(p);
  return result;
}

std::vector<ProcedureParamInfo> FakeConnection::GetProcedureParams(const std::string &schema,
                                                                   const std::string &procedure,
                                                                   const std::string &paramPattern) {
  CheckOpen();
  LogRequest("procedureparams", schema, procedure, paramPattern);
  std::vector<ProcedureParamInfo> result;
  // Parameters are selected by exact procedure name, optional schema and parameter pattern.
  for (const ProcedureParamInfo &p : TheFakeScript().ProcedureParams)
    if (p.Procedure == procedure && SchemaMatches(schema, p.Schema) && MatchesPattern(paramPattern, p.Name, true))
      result.push_back(p);
  return result;
}

}  // namespace Plexaro::Dbx
