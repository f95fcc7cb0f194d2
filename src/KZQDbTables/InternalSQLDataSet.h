// TKZQInternalSQLDataSet: the SQL data set inside every suite data set. It reads no metadata of
// its own, shows time-stamp columns as date-time columns, and carries the identity of a row just
// inserted into the statement that re-reads it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dbx/SqlDataSet.h"
#include "src/KZQDbTables/SQLConnection.h"

namespace Plexaro {

class TKZQInternalSQLDataSet;
using TKZQInternalSQLDataSetClass = const TKZQClassInfo<TKZQInternalSQLDataSet> *;

class TKZQInternalSQLDataSet : public TSQLDataSet {
 public:
  explicit TKZQInternalSQLDataSet(TComponent *owner);  // GetMetadata off
  static TKZQInternalSQLDataSetClass ClassRef() {
    return KZQClassOf<TKZQInternalSQLDataSet, TKZQInternalSQLDataSet>();
  }

  // True only while the owning data set re-reads the record whose insert just read an
  // identity; LastAutoIncValue is that identity (0 when none was read).
  bool FetchingAutoIncAfterPost() const { return FFetchingAutoIncAfterPost; }
  void SetFetchingAutoIncAfterPost(bool value) { FFetchingAutoIncAfterPost = value; }
  int64_t LastAutoIncValue() const { return FLastAutoIncValue; }
  void SetLastAutoIncValue(int64_t value) { FLastAutoIncValue = value; }

  // While re-reading a row just inserted, the first auto-increment parameter of the
  // statement carries LastAutoIncValue; otherwise the statement runs as given.
  int PSExecuteStatement(const std::string &sql, TParams *params,
                         TComponentPtr<TDataSet> *resultSet = nullptr) override;
  // A column that came as a time stamp reads as a date-time value (Null stays Null, an
  // all-zero time stamp is the date-time 0).
  bool GetFieldData(TField *field, Variant &value) override;
  // TKZQInternalDateTimeField for ftTimeStamp, the class library's class for every other type.
  TFieldClass GetFieldClass(TFieldType fieldType) override;

 protected:
  // The definitions of the columns, with each time stamp turned into a date-time.
  void InternalInitFieldDefs() override;

 private:
  bool IsConvertedColumn(int fieldNo) const;

  bool FFetchingAutoIncAfterPost = false;
  int64_t FLastAutoIncValue = 0;
  std::vector<int> FConvertedColumns;  // field numbers whose definition was a time stamp
};

}  // namespace Plexaro
