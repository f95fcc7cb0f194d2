// The template's type rules: one table from the server's type names to field types, written
// down in platform/dbx/README.md beside the other drivers' tables.
#include "platform/dbx/drivers/template/Driver.h"

namespace Plexaro::Dbx {

ColumnDesc TemplateColumnType(const std::string &serverTypeName, int length, int precision, int scale) {
  ColumnDesc c;
  c.TypeName = serverTypeName;
  c.DataType = ftUnknown;
  c.Size = length;
  c.Precision = precision;
  c.Scale = scale;
  return c;
}

}  // namespace Plexaro::Dbx
