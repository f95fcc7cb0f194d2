// A statement over rows already in memory: schema lists, metadata commands and canned results.
#pragma once

#include <string>
#include <vector>

#include "platform/dbx/BufferedStatement.h"
#include "platform/dbx/DriverApi.h"

namespace Plexaro::Dbx {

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
