// Rows in memory behind the statement interface.
#include "platform/dbx/RowSet.h"

#include <algorithm>

#include "platform/dbx/DbxConsts.h"
#include "platform/rtl/Utf8.h"

namespace Plexaro::Dbx {

bool BufferedStatement::Next() {
  if (Streams()) {
    // The current row is the one row held.
    FRows.resize(1);
    FCurrent = 0;
    if (FetchRow(FRows.front())) return true;
    FRows.clear();
    return false;
  }
  if (FCurrent < static_cast<long>(FRows.size())) ++FCurrent;
  if (FCurrent >= static_cast<long>(FRows.size()) && !FPendingError.empty()) {
    // The reader learns of a failure while reading ahead where the rows read end.
    const std::string message = std::move(FPendingError);
    FPendingError.clear();
    throw EDriverError(message);
  }
  return FCurrent < static_cast<long>(FRows.size());
}

Variant BufferedStatement::Value(int column) const {
  if (FCurrent < 0 || FCurrent >= static_cast<long>(FRows.size()))
    throw EDriverError(Format(DbxConsts::SNoCurrentRow, {FOwner}));
  const std::vector<ColumnDesc> &columns = Columns();
  if (column < 0 || column >= static_cast<int>(columns.size()))
    throw EDriverError(Format(DbxConsts::SColumnIndex, {FOwner, column, static_cast<int>(columns.size())}));
  const Row &row = FRows[static_cast<size_t>(FCurrent)];
  const size_t i = static_cast<size_t>(column);
  return i < row.size() ? ReadStored(row[i], columns[i]) : Variant::Null();
}

RowSet::RowSet(std::string owner, std::vector<ColumnDesc> columns, std::vector<Row> rows)
    : BufferedStatement(std::move(owner)), FColumns(std::move(columns)) {
  FRows = std::move(rows);
}

void RowSet::Bind(int index, const Variant &, TFieldType) {
  throw EDriverError(Format(DbxConsts::SParamIndex, {Owner(), index, 0}));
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
