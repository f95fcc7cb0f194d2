// The internal SQL data set. Only the columns whose definition this data set changed from a
// time stamp are converted on reading, so a column the driver reports as a date-time already
// passes untouched.
#include "src/KZQDbTables/InternalSQLDataSet.h"

#include <algorithm>

#include "src/KZQDbTables/FieldClasses.h"

namespace Plexaro {

namespace {

// The date-time of a time stamp read from the server, to the millisecond; an all-zero stamp
// gives 0 (30 December 1899).
Variant TimeStampToDateTimeValue(const Variant &value) {
  if (value.IsEmptyOrNull() || value.VarType() != varSQLTimeStamp) return value;
  return Variant(SQLTimeStampToDateTime(value.AsSQLTimeStamp()));
}

}  // namespace

TKZQInternalSQLDataSet::TKZQInternalSQLDataSet(TComponent *owner) : TSQLDataSet(owner) {
  SetGetMetadata(false);
}

void TKZQInternalSQLDataSet::InternalInitFieldDefs() {
  TSQLDataSet::InternalInitFieldDefs();
  FConvertedColumns.clear();
  for (int i = 0; i < FieldDefs().Count(); ++i) {
    TFieldDef *def = FieldDefs().Items(i);
    if (def->DataType() != ftTimeStamp) continue;
    def->SetDataType(ftDateTime);
    FConvertedColumns.push_back(def->FieldNo());
  }
}

bool TKZQInternalSQLDataSet::IsConvertedColumn(int fieldNo) const {
  return std::find(FConvertedColumns.begin(), FConvertedColumns.end(), fieldNo) != FConvertedColumns.end();
}

bool TKZQInternalSQLDataSet::GetFieldData(TField *field, Variant &value) {
  const bool present = TSQLDataSet::GetFieldData(field, value);
  if (present && field->DataType() == ftDateTime && IsConvertedColumn(field->FieldNo()))
    value = TimeStampToDateTimeValue(value);
  return present;
}

TFieldClass TKZQInternalSQLDataSet::GetFieldClass(TFieldType fieldType) {
  if (fieldType == ftTimeStamp) return TKZQInternalDateTimeField::ClassRef();
  return DefaultFieldClasses[fieldType];
}

int TKZQInternalSQLDataSet::PSExecuteStatement(const std::string &sql, TParams *params,
                                               TComponentPtr<TDataSet> *resultSet) {
  if (FFetchingAutoIncAfterPost && FLastAutoIncValue != 0 && params && resultSet) {
    for (int i = 0; i < params->Count(); ++i) {
      TParam *param = params->Items(i);
      if (param->DataType() != ftAutoInc) continue;
      param->SetValue(Variant(static_cast<long long>(FLastAutoIncValue)));
      break;
    }
  }
  return TSQLDataSet::PSExecuteStatement(sql, params, resultSet);
}

}  // namespace Plexaro
