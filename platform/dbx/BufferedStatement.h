// The cursor over rows a statement holds in memory, shared by RowSet and the drivers' statements.
#pragma once

#include <string>
#include <vector>

#include "platform/dbx/DriverApi.h"

namespace Plexaro::Dbx {

// The cursor over rows a statement holds in memory, written once for RowSet and for every
// driver's statement that buffers rows. The base keeps the rows as the driver stores them and
// the position; a driver supplies how a stored value reads for its column (ReadStored) and,
// while a cursor of the server streams, how the next row is fetched (Streams, FetchRow): the
// fetched row is then the one row held.
class BufferedStatement : public Statement {
 public:
  bool Next() override;
  Variant Value(int column) const override;

 protected:
  // owner names the driver in messages.
  explicit BufferedStatement(std::string owner) : FOwner(std::move(owner)) {}

  // Whether Next fetches from a cursor of the server rather than stepping through FRows.
  virtual bool Streams() const { return false; }
  // The cursor's next row into row; false at its end.
  virtual bool FetchRow(Row &row) { return false; }
  // The value a stored one gives when read for column; the default hands it on as it is.
  virtual Variant ReadStored(const Variant &stored, const ColumnDesc &column) const { return stored; }
  const std::string &Owner() const { return FOwner; }
  // Drops the rows held; the position is before the first row again.
  void ClearRows() {
    FRows.clear();
    FCurrent = -1;
  }

  std::vector<Row> FRows;     // as stored; converted on reading
  long FCurrent = -1;         // the current row's index, -1 before the first
  std::string FPendingError;  // a failure met while reading ahead, raised by the Next past the rows

 private:
  std::string FOwner;
};

}  // namespace Plexaro::Dbx
