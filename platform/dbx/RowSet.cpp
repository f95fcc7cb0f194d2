// Rows in memory behind the statement interface.
#include "platform/dbx/RowSet.h"

#include <algorithm>

#include "platform/dbx/DbxConsts.h"
#include "platform/rtl/Utf8.h"

namespace Plexaro::Dbx {

// The rows go into FRows, a member of BufferedStatement, so they are ready to read at once;
// Execute only resets the cursor to before the first row.
RowSet::RowSet(std::string owner, std::vector<ColumnDesc> columns, std::vector<Row> rows)
    : BufferedStatement(std::move(owner)), FColumns(std::move(columns)) {
  // FRows belongs to the base class, so it is filled here in the body rather than in the
  // initializer list.
  FRows = std::move(rows);
}

// A RowSet has no parameters (ParamCount is 0), so every index is out of range; the message
// carries the owner, the index and the count 0.
void RowSet::Bind(int index, const Variant &, TFieldType) {
  throw EDriverError(Format(DbxConsts::SParamIndex, {Owner(), index, 0}));
}

// Sizes are counted in UTF-8 characters, not bytes, and only varString values count, so NULLs are
// skipped. Rows shorter than the column list are skipped for that column. Columns of other types
// keep their size. Example: minimum 128 and a longest value of 200 characters gives 200; values
// all shorter give 128.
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
