// Rows in memory behind the statement interface.
#include "platform/dbx/RowSet.h"

#include <algorithm>

#include "platform/dbx/DbxConsts.h"

namespace Plexaro::Dbx {

RowSet::RowSet(std::string owner, std::vector<ColumnDesc> columns, std::vector<Row> rows)
    : FOwner(std::move(owner)), FColumns(std::move(columns)), FRows(std::move(rows)) {}

void RowSet::Bind(int index, const Variant &, TFieldType) {
  throw EDriverError(Format(DbxConsts::SParamIndex, {FOwner, index, 0}));
}

bool RowSet::Next() {
  if (FCurrent < static_cast<long>(FRows.size())) ++FCurrent;
  return FCurrent < static_cast<long>(FRows.size());
}

Variant RowSet::Value(int column) const {
  if (FCurrent < 0 || FCurrent >= static_cast<long>(FRows.size()))
    throw EDriverError(Format(DbxConsts::SNoCurrentRow, {FOwner}));
  if (column < 0 || column >= static_cast<int>(FColumns.size()))
    throw EDriverError(Format(DbxConsts::SColumnIndex, {FOwner, column, static_cast<int>(FColumns.size())}));
  const Row &row = FRows[static_cast<size_t>(FCurrent)];
  return column < static_cast<int>(row.size()) ? row[static_cast<size_t>(column)] : Variant::Null();
}

void RowSet::Close() {
  FRows.clear();
  FCurrent = -1;
}

int Utf8CharCount(std::string_view s) {
  int n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

void FitStringSizes(std::vector<ColumnDesc> &columns, const std::vector<Row> &rows, int minimum) {
  for (size_t c = 0; c < columns.size(); ++c) {
    const TFieldType t = columns[c].DataType;
    if (t != ftString && t != ftFixedChar && t != ftWideString) continue;
    int size = minimum;
    for (const Row &row : rows)
      if (c < row.size() && row[c].VarType() == varString)
        size = std::max(size, Utf8CharCount(row[c].AsString()));
    columns[c].Size = size;
  }
}

}  // namespace Plexaro::Dbx
