// The template's schema facts: catalog queries with every name bound as a parameter. Run them
// with CatalogQuery(sql, params), which prepares them through PrepareCatalogQuery (override it
// when the driver's statement must skip look-ups of its own for them), and map the rows. The
// framework lays the facts out in both metadata generations; a driver only fills the structs.
#include "platform/dbx/drivers/template/Driver.h"

namespace Plexaro::Dbx {

// User tables and views (systemTables false) or the server's own tables (true), by name.
std::vector<TableInfo> TemplateConnection::GetTables(const SchemaFilter &, bool) { TemplateNotWritten("GetTables"); }

// The columns in table order, Ordinal from 1, with the field type of Types.cpp.
std::vector<ColumnInfo> TemplateConnection::GetColumns(const std::string &, const std::string &,
                                                       const std::string &) {
  TemplateNotWritten("GetColumns");
}

// Every index with its columns in index order; the primary key first.
std::vector<IndexInfo> TemplateConnection::GetIndexes(const std::string &, const std::string &) {
  TemplateNotWritten("GetIndexes");
}

std::vector<ProcedureInfo> TemplateConnection::GetProcedures(const SchemaFilter &) { return {}; }

std::vector<ProcedureParamInfo> TemplateConnection::GetProcedureParams(const std::string &, const std::string &,
                                                                       const std::string &) {
  return {};
}

}  // namespace Plexaro::Dbx
