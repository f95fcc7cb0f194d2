// A statement over rows already in memory: schema lists, metadata commands and canned results.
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

class RowSet : public BufferedStatement {
 public:
  // owner names the driver in messages. The rows are ready to read: Execute only rewinds.
  RowSet(std::string owner, std::vector<ColumnDesc> columns, std::vector<Row> rows);

  int ParamCount() const override { return 0; }
  void Bind(int index, const Variant &value, TFieldType type) override;
  void ClearBindings() override {}
  void Execute() override { FCurrent = -1; }
  int64_t RowsAffected() const override { return 0; }
  const std::vector<ColumnDesc> &Columns() const override { return FColumns; }
  Variant OutputValue(int index) const override { return Unassigned; }
  void Close() override { ClearRows(); }

  const std::vector<Row> &Rows() const { return FRows; }

 private:
  std::vector<ColumnDesc> FColumns;
};

// Gives every string column the size of its longest value in characters, at least minimum.
void FitStringSizes(std::vector<ColumnDesc> &columns, const std::vector<Row> &rows, int minimum);

}  // namespace Plexaro::Dbx
