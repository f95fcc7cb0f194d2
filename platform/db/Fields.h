// Fields of a data set: TField and its classes by field type, the class references that create
// them, the default class table by TFieldType, and TFields, a data set's list of fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/FieldTypes.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Set.h"
#include "platform/rtl/Variant.h"

namespace Plexaro {

class TDataSet;
class TField;
struct TStoredValue;
class TStrings;

// How a control shows a field's text in its cell or box.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

enum TProviderFlag { pfInUpdate, pfInWhere, pfInKey, pfHidden, pfRefreshOnInsert, pfRefreshOnUpdate };
using TProviderFlags = TSet<TProviderFlag>;
inline constexpr TProviderFlags DefaultProviderFlags{pfInUpdate, pfInWhere};

// A class reference: the class's name and a factory that makes a field of that class for an
// owner (two-phase, like Create<T>). A TFieldClass of nullptr is "no class".
struct TFieldClassInfo {
  const char *Name;
  TField *(*Create)(TComponent *owner);
};
using TFieldClass = const TFieldClassInfo *;

template <typename T>
TField *CreateFieldInstance(TComponent *owner) {
  return Create<T>(owner);
}

// Declares T::ClassRef(), the class reference of a field class T.
#define PLEXARO_FIELD_CLASS(T)                                                            \
  static ::Plexaro::TFieldClass ClassRef() {                                              \
    static const ::Plexaro::TFieldClassInfo info{#T, &::Plexaro::CreateFieldInstance<T>}; \
    return &info;                                                                         \
  }

// One column of a data set's current record. Values live in the data set: reading asks its
// GetFieldData, writing goes through its SetFieldData after the state and read-only checks,
// and the state values (OldValue, NewValue, CurValue) go through its virtual
// GetStateFieldValue / SetStateFieldValue. Every value written is first converted to the kind
// this field's DataType stores (ConvertValue), so all fields of a type hold values alike.
class TField : public TComponent {
 public:
  explicit TField(TComponent *owner);
  ~TField() override;
  void BeforeDestruction() override;

  TDataSet *DataSet() const { return FDataSet; }
  // Moves the field into a data set's Fields (both data sets must be closed; the name must be
  // free there).
  void SetDataSet(TDataSet *dataSet);

  const std::string &FieldName() const { return FFieldName; }
  void SetFieldName(const std::string &value);  // "Duplicate field name '%s'" in its data set
  const std::string &FullName() const { return FFieldName; }
  std::string DisplayName() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
  std::string DisplayLabel() const { return DisplayName(); }
  void SetDisplayLabel(const std::string &value) {
    FDisplayLabel = value == FFieldName ? std::string() : value;
  }
  TFieldType DataType() const { return FDataType; }
  int Size() const { return FSize; }
  void SetSize(int value);  // the data set must be closed; then CheckTypeSize
  bool Required() const { return FRequired; }
  void SetRequired(bool value) { FRequired = value; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value) { FReadOnly = value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool value) { FVisible = value; }
  int DisplayWidth() const { return FDisplayWidth > 0 ? FDisplayWidth : GetDefaultWidth(); }
  void SetDisplayWidth(int value) { FDisplayWidth = value; }
  // Left for text and most kinds; the numeric classes start right-aligned.
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value) { FAlignment = value; }
  TFieldKind FieldKind() const { return FFieldKind; }
  void SetFieldKind(TFieldKind value);  // the data set must be closed
  bool Calculated() const { return FFieldKind == fkCalculated; }
  // The number of the column in the data set's FieldDefs while bound (open), 0 otherwise;
  // -1 for fields without a column (calculated, lookup).
  int FieldNo() const { return FFieldNo; }
  int Index() const;  // place in the data set's Fields, -1 without a data set
  void SetIndex(int value);
  TProviderFlags ProviderFlags() const { return FProviderFlags; }
  void SetProviderFlags(TProviderFlags value) { FProviderFlags = value; }
  const std::string &Origin() const { return FOrigin; }
  void SetOrigin(const std::string &value) { FOrigin = value; }
  virtual bool IsBlob() const { return false; }

  // Reading: a field of a closed data set or of a missing record is Null.
  bool IsNull() const;
  Variant Value() const { return GetAsVariant(); }
  void SetValue(const Variant &value) { SetAsVariant(value); }
  Variant AsVariant() const { return GetAsVariant(); }
  // The typed readers give "", 0, False or a zero value for Null.
  std::string AsString() const { return GetAsString(); }
  int32_t AsInteger() const { return GetAsInteger(); }
  int64_t AsLargeInt() const { return GetAsLargeInt(); }
  double AsFloat() const { return GetAsFloat(); }
  TDateTime AsDateTime() const { return GetAsDateTime(); }
  bool AsBoolean() const { return GetAsBoolean(); }
  TBcd AsBCD() const { return GetAsBCD(); }
  TSQLTimeStamp AsSQLTimeStamp() const { return GetAsSQLTimeStamp(); }
  virtual Variant GetAsVariant() const;
  virtual std::string GetAsString() const;
  virtual int32_t GetAsInteger() const;
  virtual int64_t GetAsLargeInt() const;
  virtual double GetAsFloat() const;
  virtual TDateTime GetAsDateTime() const;
  virtual bool GetAsBoolean() const;
  virtual TBcd GetAsBCD() const;
  virtual TSQLTimeStamp GetAsSQLTimeStamp() const;

  // Writing needs the data set in a write state ("Dataset not in edit or insert mode") and a
  // field that is not read-only ("Field '%s' cannot be modified"). Empty text clears every
  // field that does not hold text.
  virtual void SetAsVariant(const Variant &value);
  virtual void SetAsString(const std::string &value);
  virtual void SetAsInteger(int32_t value);
  virtual void SetAsLargeInt(int64_t value);
  virtual void SetAsFloat(double value);
  virtual void SetAsDateTime(TDateTime value);
  virtual void SetAsBoolean(bool value);
  virtual void SetAsBCD(const TBcd &value);
  virtual void SetAsSQLTimeStamp(const TSQLTimeStamp &value);
  void Clear() { SetAsVariant(Variant::Null()); }

  // The state values, through the data set's GetStateFieldValue / SetStateFieldValue.
  Variant OldValue() const;
  Variant CurValue() const;
  Variant NewValue() const;
  void SetNewValue(const Variant &value);

  // The value converted to what this field stores: text for character and memo types, a
  // 32-bit integer for the small integer types, a 64-bit one for Largeint and LongWord, a
  // double, a TBcd, a Boolean, a TDateTime (date part only for ftDate, time part only for
  // ftTime), a TSQLTimeStamp, bytes for binary and blob types; Null and Unassigned give Null.
  // Unconvertible text raises EDatabaseError "'%s' is not a valid integer value for field
  // '%s'" (floating point, boolean likewise); for dates and BCD the EConvertError of the text
  // conversion.
  virtual Variant ConvertValue(const Variant &value) const;
  // True when TField's ConvertValue gives the value back as it is (it is already of the type
  // this field stores), so a caller may keep it without the copy.
  bool StoresAsIs(const Variant &value) const;
  // Refuses a size the class cannot take with EDatabaseError "Invalid field size"; the base
  // accepts only 0 (blob fields any size not below 0).
  virtual void CheckTypeSize(int value) const;

 protected:
  void SetDataType(TFieldType value) { FDataType = value; }
  void InitSize(int value) { FSize = value; }  // a class's default size, unchecked
  // Takes another type of the class's family (ftFixedChar for a string field, ...); the base
  // keeps its own type. Called by TFieldDef::CreateField.
  virtual void SetFieldType(TFieldType value) {}
  virtual int GetDefaultWidth() const { return 10; }
  void CheckInactive() const;
  // The value as the data set stores it (see TDataSet::GetStoredValue); false: read Value.
  bool ReadStored(TStoredValue &value) const;

 private:
  friend class TDataSet;
  friend class TFieldDef;
  friend class TFields;

  TDataSet *FDataSet = nullptr;
  std::string FFieldName;
  std::string FDisplayLabel;
  std::string FOrigin;
  TFieldType FDataType = ftUnknown;
  TFieldKind FFieldKind = fkData;
  TProviderFlags FProviderFlags = DefaultProviderFlags;
  int FSize = 0;
  int FFieldNo = 0;
  int FDisplayWidth = 0;
  TAlignment FAlignment = taLeftJustify;
  bool FRequired = false;
  bool FReadOnly = false;
  bool FVisible = true;
  Variant FCalcValue;  // value of a calculated or lookup field for the current record
};

// ---- The field classes. Each names its TFieldType; most add nothing.

class TStringField : public TField {
 public:
  explicit TStringField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TStringField)
  bool FixedChar() const { return FFixedChar; }
  void SetFixedChar(bool value) { FFixedChar = value; }
  void CheckTypeSize(int value) const override;  // any size not below 0

 protected:
  void SetFieldType(TFieldType value) override;  // ftString, ftFixedChar
  int GetDefaultWidth() const override { return Size(); }

 private:
  bool FFixedChar = false;
};

class TWideStringField : public TStringField {
 public:
  explicit TWideStringField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TWideStringField)

 protected:
  void SetFieldType(TFieldType value) override;  // ftWideString, ftFixedWideChar
};

class TGuidField : public TStringField {
 public:
  explicit TGuidField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TGuidField)
  void CheckTypeSize(int value) const override;  // 38 only
};

class TNumericField : public TField {
 public:
  explicit TNumericField(TComponent *owner) : TField(owner) { SetAlignment(taRightJustify); }
};

class TIntegerField : public TNumericField {
 public:
  explicit TIntegerField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TIntegerField)
};

class TSmallintField : public TIntegerField {
 public:
  explicit TSmallintField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TSmallintField)
};

class TShortintField : public TIntegerField {
 public:
  explicit TShortintField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TShortintField)
};

class TByteField : public TIntegerField {
 public:
  explicit TByteField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TByteField)
};

class TWordField : public TIntegerField {
 public:
  explicit TWordField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TWordField)
};

class TAutoIncField : public TIntegerField {
 public:
  explicit TAutoIncField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TAutoIncField)
};

class TLongWordField : public TNumericField {
 public:
  explicit TLongWordField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TLongWordField)
};

class TLargeintField : public TNumericField {
 public:
  explicit TLargeintField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TLargeintField)
};

class TFloatField : public TNumericField {
 public:
  explicit TFloatField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TFloatField)
  int Precision() const { return FPrecision; }
  void SetPrecision(int value) { FPrecision = value; }
  void CheckTypeSize(int value) const override;  // a size other than 0 is refused

 private:
  int FPrecision = 15;
};

class TCurrencyField : public TFloatField {
 public:
  explicit TCurrencyField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TCurrencyField)
};

class TExtendedField : public TNumericField {
 public:
  explicit TExtendedField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TExtendedField)
};

class TSingleField : public TNumericField {
 public:
  explicit TSingleField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TSingleField)
};

// Size is the number of digits after the decimal point.
class TBCDField : public TNumericField {
 public:
  explicit TBCDField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TBCDField)
  int Precision() const { return FPrecision; }
  void SetPrecision(int value) { FPrecision = value; }
  void CheckTypeSize(int value) const override;  // 0 to 32

 private:
  int FPrecision = 0;
};

class TFMTBCDField : public TNumericField {
 public:
  explicit TFMTBCDField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TFMTBCDField)
  int Precision() const { return FPrecision; }
  void SetPrecision(int value) { FPrecision = value; }
  void CheckTypeSize(int value) const override;  // 0 to 64

 private:
  int FPrecision = 0;
};

class TBooleanField : public TField {
 public:
  explicit TBooleanField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TBooleanField)

 protected:
  int GetDefaultWidth() const override { return 5; }
};

class TDateTimeField : public TField {
 public:
  explicit TDateTimeField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TDateTimeField)
};

// The text of a date field is the date alone ("YYYY-MM-DD").
class TDateField : public TDateTimeField {
 public:
  explicit TDateField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TDateField)
  std::string GetAsString() const override;
};

// The text of a time field is the time of day alone ("HH:MM:SS", with ".mmm" when the
// milliseconds are not zero); text written to it may be a time of day alone.
class TTimeField : public TDateTimeField {
 public:
  explicit TTimeField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TTimeField)
  std::string GetAsString() const override;
};

class TSQLTimeStampField : public TField {
 public:
  explicit TSQLTimeStampField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TSQLTimeStampField)
};

class TSQLTimeStampOffsetField : public TSQLTimeStampField {
 public:
  explicit TSQLTimeStampOffsetField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TSQLTimeStampOffsetField)
};

class TBinaryField : public TField {
 public:
  using TField::TField;
  void CheckTypeSize(int value) const override;  // any size not below 0
};

class TBytesField : public TBinaryField {
 public:
  explicit TBytesField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TBytesField)
};

class TVarBytesField : public TBytesField {
 public:
  explicit TVarBytesField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TVarBytesField)
};

class TBlobField : public TField {
 public:
  explicit TBlobField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TBlobField)
  bool IsBlob() const override { return true; }
  void CheckTypeSize(int value) const override;  // any size not below 0

 protected:
  void SetFieldType(TFieldType value) override;  // every blob and memo type
};

class TMemoField : public TBlobField {
 public:
  explicit TMemoField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TMemoField)
};

class TWideMemoField : public TBlobField {
 public:
  explicit TWideMemoField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TWideMemoField)
};

class TGraphicField : public TBlobField {
 public:
  explicit TGraphicField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TGraphicField)
};

class TVariantField : public TField {
 public:
  explicit TVariantField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TVariantField)
};

class TInterfaceField : public TField {
 public:
  explicit TInterfaceField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TInterfaceField)
};

class TIDispatchField : public TInterfaceField {
 public:
  explicit TIDispatchField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TIDispatchField)
};

class TObjectField : public TField {
 public:
  using TField::TField;
};

class TADTField : public TObjectField {
 public:
  explicit TADTField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TADTField)
};

class TArrayField : public TObjectField {
 public:
  explicit TArrayField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TArrayField)
};

class TDataSetField : public TObjectField {
 public:
  explicit TDataSetField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TDataSetField)
};

class TReferenceField : public TDataSetField {
 public:
  explicit TReferenceField(TComponent *owner);
  PLEXARO_FIELD_CLASS(TReferenceField)
};

// The field class of each field type (nullptr where the framework has none: ftUnknown,
// ftCursor, ftConnection, ftParams, ftStream, ftObject). Writable: programs may replace
// entries before they open data sets; TDataSet::GetFieldClass reads it.
extern TFieldClass DefaultFieldClasses[FieldTypeCount];

// The fields of one data set, in index order. The list does not own its fields (they belong
// to their owner component), except that Clear frees them all.
class TFields : public TObject {
 public:
  explicit TFields(TDataSet *dataSet) : FDataSet(dataSet) {}
  ~TFields() override;
  TFields(const TFields &) = delete;
  TFields &operator=(const TFields &) = delete;

  TDataSet *DataSet() const { return FDataSet; }
  int Count() const { return static_cast<int>(FList.size()); }
  TField *Fields(int index) const;  // EListError "List index out of bounds (%d)"
  TField *operator[](int index) const { return Fields(index); }
  TField *FindField(std::string_view name) const;  // without case; nullptr when absent
  // EDatabaseError "Field '%s' not found", naming the data set.
  TField *FieldByName(const std::string &name) const;
  TField *FieldByNumber(int fieldNo) const;  // nullptr when no field has that FieldNo
  int IndexOf(const TField *field) const;
  void GetFieldNames(TStrings *list) const;
  // "Field name missing" for an empty name, "Duplicate field name '%s'" for a taken one.
  void CheckFieldName(const std::string &name) const;

  void Add(TField *field);
  void Remove(TField *field);
  void Clear();  // frees every field, newest first

  std::vector<TField *>::const_iterator begin() const { return FList.begin(); }
  std::vector<TField *>::const_iterator end() const { return FList.end(); }

 private:
  friend class TField;
  friend class TDataSet;
  TDataSet *FDataSet;
  std::vector<TField *> FList;
};

}  // namespace Plexaro
