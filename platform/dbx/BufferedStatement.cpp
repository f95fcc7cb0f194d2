// Rows a statement holds in memory, read one at a time; or, while the server streams, the one
// row fetched last.
#include "platform/dbx/BufferedStatement.h"

#include "platform/dbx/DbxConsts.h"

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

}  // namespace Plexaro::Dbx
