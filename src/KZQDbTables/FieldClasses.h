// The suite's field classes, one over each of the class library's common field classes, and the
// table that gives each field of a suite data set its class by field type.
#pragma once

#include <string>

#include "platform/db/Fields.h"
#include "plexaro_build.h"

namespace Plexaro {

class TKZQStringField : public TStringField {
 public:
  using TStringField::TStringField;
  PLEXARO_FIELD_CLASS(TKZQStringField)
};

class TKZQWideStringField : public TWideStringField {
 public:
  using TWideStringField::TWideStringField;
  PLEXARO_FIELD_CLASS(TKZQWideStringField)
};

class TKZQSmallintField : public TSmallintField {
 public:
  using TSmallintField::TSmallintField;
  PLEXARO_FIELD_CLASS(TKZQSmallintField)
};

class TKZQIntegerField : public TIntegerField {
 public:
  using TIntegerField::TIntegerField;
  PLEXARO_FIELD_CLASS(TKZQIntegerField)
};

class TKZQWordField : public TWordField {
 public:
  using TWordField::TWordField;
  PLEXARO_FIELD_CLASS(TKZQWordField)
};

class TKZQBooleanField : public TBooleanField {
 public:
  using TBooleanField::TBooleanField;
  PLEXARO_FIELD_CLASS(TKZQBooleanField)
};

// Accepts a definition of any size: servers report a storage size for floating columns.
class TKZQFloatField : public TFloatField {
 public:
  using TFloatField::TFloatField;
  PLEXARO_FIELD_CLASS(TKZQFloatField)
  void CheckTypeSize(int value) const override {}
};

#if !PLEXARO_OLDEST_BUILD
class TKZQSingleField : public TSingleField {
 public:
  using TSingleField::TSingleField;
  PLEXARO_FIELD_CLASS(TKZQSingleField)
};
#endif

class TKZQCurrencyField : public TCurrencyField {
 public:
  using TCurrencyField::TCurrencyField;
  PLEXARO_FIELD_CLASS(TKZQCurrencyField)
};

// An exact decimal of up to 64 digits (the FMT BCD field), not the 4-decimal BCD field.
class TKZQBCDField : public TFMTBCDField {
 public:
  using TFMTBCDField::TFMTBCDField;
  PLEXARO_FIELD_CLASS(TKZQBCDField)
};

class TKZQDateField : public TDateField {
 public:
  using TDateField::TDateField;
  PLEXARO_FIELD_CLASS(TKZQDateField)
};

class TKZQTimeField : public TTimeField {
 public:
  using TTimeField::TTimeField;
  PLEXARO_FIELD_CLASS(TKZQTimeField)
};

// The date-time field over a time-stamp column of the internal SQL data set: a time-stamp
// field whose DataType is ftDateTime, so it holds date-time values.
class TKZQInternalDateTimeField : public TSQLTimeStampField {
 public:
  explicit TKZQInternalDateTimeField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TKZQInternalDateTimeField)
  // Text with leading or trailing blanks and control characters is read without them.
  void SetAsString(const std::string &value) override;
#if !PLEXARO_OLDEST_BUILD
  TDateTime Value() const { return AsDateTime(); }
  void SetValue(TDateTime value) { SetAsDateTime(value); }
  using TField::SetValue;
#endif
};

class TKZQDateTimeField : public TDateTimeField {
 public:
  using TDateTimeField::TDateTimeField;
  PLEXARO_FIELD_CLASS(TKZQDateTimeField)
};

class TKZQTimeStampField : public TSQLTimeStampField {
 public:
  using TSQLTimeStampField::TSQLTimeStampField;
  PLEXARO_FIELD_CLASS(TKZQTimeStampField)
};

class TKZQBytesField : public TBytesField {
 public:
  using TBytesField::TBytesField;
  PLEXARO_FIELD_CLASS(TKZQBytesField)
};

class TKZQVarBytesField : public TVarBytesField {
 public:
  using TVarBytesField::TVarBytesField;
  PLEXARO_FIELD_CLASS(TKZQVarBytesField)
};

class TKZQAutoIncField : public TAutoIncField {
 public:
  using TAutoIncField::TAutoIncField;
  PLEXARO_FIELD_CLASS(TKZQAutoIncField)
};

class TKZQBlobField : public TBlobField {
 public:
  using TBlobField::TBlobField;
  PLEXARO_FIELD_CLASS(TKZQBlobField)
};

class TKZQMemoField : public TMemoField {
 public:
  using TMemoField::TMemoField;
  PLEXARO_FIELD_CLASS(TKZQMemoField)
};

class TKZQGraphicField : public TGraphicField {
 public:
  using TGraphicField::TGraphicField;
  PLEXARO_FIELD_CLASS(TKZQGraphicField)
};

#if !PLEXARO_OLDEST_BUILD
class TKZQFMTBCDField : public TFMTBCDField {
 public:
  using TFMTBCDField::TFMTBCDField;
  PLEXARO_FIELD_CLASS(TKZQFMTBCDField)
};
#endif

// The class of each field type in a suite data set, ftUnknown to ftSingle (to ftFMTBcd in the
// oldest build); nullptr where a suite data set takes no field of that type. Writable:
// programs may replace entries before they open data sets; data sets open keep their fields.
inline constexpr int KZQFieldClassCount = Build::IsOldestBuild ? static_cast<int>(ftFMTBcd) + 1 : FieldTypeCount;
extern TFieldClass KZQDefaultFieldClasses[KZQFieldClassCount];

}  // namespace Plexaro
