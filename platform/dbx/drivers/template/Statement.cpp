// The template statement: binding, executing with all rows buffered, reading values.
#include "platform/dbx/drivers/template/Driver.h"

namespace Plexaro::Dbx {

TemplateStatement::TemplateStatement(std::shared_ptr<TemplateSession> session, std::string sql)
    : BufferedStatement(TemplateDriverName), FSession(std::move(session)), FSql(std::move(sql)) {}

int TemplateStatement::ParamCount() const { TemplateNotWritten("ParamCount"); }

// Bind by position (from 0) as a parameter of the library, converting by the Variant's kind
// and the field type (DriverApi.h lists the kinds); never splice a value into the text.
void TemplateStatement::Bind(int, const Variant &, TFieldType) { TemplateNotWritten("Bind"); }
void TemplateStatement::ClearBindings() { TemplateNotWritten("ClearBindings"); }

// Run once; fetch every row into FRows before returning, the cursor before the first
// (ClearRows first); set the rows affected of this statement alone (0 for DDL and queries) and
// describe the columns (Types.cpp).
void TemplateStatement::Execute() { TemplateNotWritten("Execute"); }

// A stored value as its column's field type reads it (DriverApi.h lists the kinds); a value
// that does not fit raises EConvertError naming the column.
Variant TemplateStatement::ReadStored(const Variant &, const ColumnDesc &) const { TemplateNotWritten("ReadStored"); }
Variant TemplateStatement::OutputValue(int) const { return Unassigned; }
void TemplateStatement::Close() { ClearRows(); }

}  // namespace Plexaro::Dbx
