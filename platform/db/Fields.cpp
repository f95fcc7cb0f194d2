// Field values are Variants held by the data set; a field converts each value it is given to
// the one kind its DataType stores, so reading never has to guess what a column holds.
#include "platform/db/Fields.h"

#include <algorithm>
#include <cmath>

#include "platform/db/DBConsts.h"
#include "platform/db/DBError.h"
#include "platform/db/DataSet.h"
#include "platform/rtl/Strings.h"

namespace Plexaro {

namespace {

// The one form ConvertValue turns a value into for each field type. Any passes values through
// unchanged.
enum class TValueKind {
  Text,
  Integer,
  LargeInt,
  Float,
  Bcd,
  Boolean,
  Date,
  Time,
  DateTime,
  TimeStamp,
  Bytes,
  Any
};

// Memo types map to Text, not Bytes, so memos store strings. Types not listed, such as ftVariant,
// ftADT or ftCursor, fall to Any.
TValueKind ValueKindOf(TFieldType type) {
  switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftGuid:
    case ftOraInterval:
    case ftMemo:
    case ftWideMemo:
    case ftFmtMemo:
    case ftOraClob:
      return TValueKind::Text;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftShortint:
    case ftByte:
      return TValueKind::Integer;
    case ftLargeint:
    case ftLongWord:
      return TValueKind::LargeInt;
    case ftFloat:
    case ftCurrency:
    case ftExtended:
    case ftSingle:
      return TValueKind::Float;
    case ftBCD:
    case ftFMTBcd:
      return TValueKind::Bcd;
    case ftBoolean:
      return TValueKind::Boolean;
    case ftDate:
      return TValueKind::Date;
    case ftTime:
      return TValueKind::Time;
    case ftDateTime:
      return TValueKind::DateTime;
    case ftTimeStamp:
    case ftOraTimeStamp:
    case ftTimeStampOffset:
      return TValueKind::TimeStamp;
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
      return TValueKind::Bytes;
    default:
      return TValueKind::Any;
  }
}

// Byte-for-byte copies with no encoding step, so TextToBytes(BytesToText(b)) gives b back.
std::string BytesToText(const TBytes &bytes) {
  return std::string(bytes.begin(), bytes.end());
}
TBytes TextToBytes(const std::string &text) {
  return TBytes(text.begin(), text.end());
}

// Text of any value, bytes included, for conversions and AsString.
std::string TextOf(const Variant &v) {
  // Bytes bypass VarToStr and read as their raw characters.
  if (v.VarType() == varBytes) return BytesToText(v.AsBytes());
  return VarToStr(v);
}

// The message gets the refused value as text and the field's display name.
[[noreturn]] void InvalidValue(const char *format, const Variant &v, const TField *field) {
  DatabaseErrorFmt(format, {TextOf(v), field->DisplayName()});
}

// Text that is no date raises the conversion error of StrToDateTime.
TDateTime DateTimeOf(const Variant &v) {
  // Text is trimmed so surrounding blanks don't fail the parse. Any other type uses the Variant's
  // own date conversion.
  if (v.VarType() == varString) return StrToDateTime(Trim(v.AsString()));
  return v.AsDateTime();
}

// A time field also takes a time of day alone ("HH:MM", "HH:MM:SS", "HH:MM:SS.f"), the form
// its text has.
TDateTime TimeOf(const Variant &v) {
  // Prefixing a fixed date lets the time-stamp parser read a time alone. ConvertValue's Time case
  // keeps only the fraction, so that date never survives. Text holding '-' already has a date and
  // goes to DateTimeOf whole.
  if (v.VarType() == varString) {
    const std::string text = Trim(v.AsString());
    TSQLTimeStamp ts;
    if (text.find('-') == std::string::npos && TryStrToSQLTimeStamp("1899-12-30 " + text, ts))
      return SQLTimeStampToDateTime(ts);
  }
  return DateTimeOf(v);
}

}  // namespace

// ---- TField

TField::TField(TComponent *owner) : TComponent(owner) {}

TField::~TField() = default;

// Unbinding happens here, before any member is destroyed, so the data set never keeps a pointer to
// a dying field.
void TField::BeforeDestruction() {
  if (FDataSet) {
    TDataSet *dataSet = FDataSet;
    try {
      // An open data set is closed first because its open records use this field. A data set that
      // is itself being destroyed is not closed from here.
      if (dataSet->Active() && !dataSet->ComponentState().Contains(csDestroying)) dataSet->Close();
    } catch (...) {
      // A field that goes must not stay bound; the data set is closed as far as it would go.
    }
    // The field is removed from the list directly rather than through SetDataSet(nullptr), which
    // would raise in CheckInactive if Close left the data set open.
    dataSet->FFields->Remove(this);
    FDataSet = nullptr;
  }
  TComponent::BeforeDestruction();
}

void TField::CheckInactive() const {
  // A field without a data set can be changed at any time.
  if (FDataSet) FDataSet->CheckInactive();
}

void TField::SetDataSet(TDataSet *dataSet) {
  // Rebinding to the same data set does nothing, so the field is not refused as a duplicate of its
  // own name.
  if (dataSet == FDataSet) return;
  // All checks run before either list is touched, so a refused move leaves the field bound where
  // it was. Both data sets must be closed.
  if (FDataSet) FDataSet->CheckInactive();
  if (dataSet) {
    dataSet->CheckInactive();
    dataSet->Fields().CheckFieldName(FFieldName);
  }
  // Remove and Add each fire deFieldListChange in their own data set.
  if (FDataSet) FDataSet->FFields->Remove(this);
  FDataSet = dataSet;
  if (dataSet) dataSet->FFields->Add(this);
}

void TField::SetFieldName(const std::string &value) {
  // Only a real rename is checked. A change of case alone would find this field itself and be
  // refused as a duplicate.
  if (FDataSet && !SameText(value, FFieldName)) FDataSet->Fields().CheckFieldName(value);
  FFieldName = value;
  // A label that just repeats the new name, e.g. label "Qty" for name "Qty", is dropped.
  if (FDisplayLabel == value) FDisplayLabel.clear();
}

void TField::SetSize(int value) {
  // The closed check comes first, so on an open data set even a bad size raises the inactive
  // error.
  CheckInactive();
  CheckTypeSize(value);
  FSize = value;
}

void TField::SetFieldKind(TFieldKind value) {
  // Setting the kind the field already has skips CheckInactive, so it also succeeds on an open
  // data set.
  if (value == FFieldKind) return;
  CheckInactive();
  FFieldKind = value;
}

int TField::Index() const {
  return FDataSet ? FDataSet->Fields().IndexOf(this) : -1;
}

void TField::SetIndex(int value) {
  if (!FDataSet) return;
  auto &list = FDataSet->FFields->FList;
  const int count = static_cast<int>(list.size());
  // The target is clamped: SetIndex(10) on a 3-field list moves the field to place 2, and a
  // negative target moves it to place 0.
  value = std::clamp(value, 0, count - 1);
  const int current = Index();
  if (current < 0 || current == value) return;
  // Erase, then insert at the clamped target: with A,B,C, moving A to 2 gives B,C,A.
  list.erase(list.begin() + current);
  list.insert(list.begin() + value, this);
  // Listeners hear of the new order through the same event that Add and Remove fire.
  FDataSet->DataEvent(deFieldListChange, 0);
}

void TField::CheckTypeSize(int value) const {
  // Base rule: only fields whose IsBlob is true may have a non-zero size. Classes with sized
  // values override this.
  if (value != 0 && !IsBlob()) DatabaseError(DBConsts::SInvalidFieldSize);
}

namespace {
// True when a Variant of this type already is the stored form of the kind. varDate matches only
// DateTime, so a Date or Time field still cuts a varDate value down.
bool StoredAsIs(TValueKind kind, TVarType type) {
  switch (type) {
    case varString: return kind == TValueKind::Text;
    case varInteger: return kind == TValueKind::Integer;
    case varInt64: return kind == TValueKind::LargeInt;
    case varDouble: return kind == TValueKind::Float;
    case varBoolean: return kind == TValueKind::Boolean;
    case varDate: return kind == TValueKind::DateTime;
    case varSQLTimeStamp: return kind == TValueKind::TimeStamp;
    case varBytes: return kind == TValueKind::Bytes;
    default: return false;
  }
}
}  // namespace

bool TField::StoresAsIs(const Variant &value) const {
  const TValueKind kind = ValueKindOf(FDataType);
  // For an Any field, any value that is neither empty nor Null counts as stored as is.
  return kind == TValueKind::Any ? !value.IsEmptyOrNull() : StoredAsIs(kind, value.VarType());
}

Variant TField::ConvertValue(const Variant &value) const {
  // Empty and Null become Null, and arrays pass through unchanged, before the kind is looked at.
  if (value.IsEmptyOrNull() || value.IsArray()) return value.IsArray() ? value : Variant::Null();
  const TValueKind kind = ValueKindOf(FDataType);
  if (kind == TValueKind::Any) return value;
  // A value already of the kind's own type stays as it is (the conversions below give it back).
  if (StoredAsIs(kind, value.VarType())) return value;
  // Every other value, bytes included, becomes its text through TextOf.
  if (kind == TValueKind::Text) return Variant(TextOf(value));
  if (kind == TValueKind::Bytes) {
    if (value.VarType() == varBytes) return value;
    // Other values become the bytes of their text, e.g. integer 42 becomes the two bytes of "42".
    return Variant(TextToBytes(TextOf(value)));
  }
  // Every other kind reads empty text as Null, as clearing the field.
  if (value.VarType() == varString && Trim(value.AsString()).empty()) return Variant::Null();
  switch (kind) {
    case TValueKind::Integer:
    case TValueKind::LargeInt: {
      int64_t i = 0;
      if (value.VarType() == varString) {
        // Text must be a whole number, so "12.5" on an integer field raises the integer error.
        if (!TryStrToInt64(Trim(value.AsString()), i))
          InvalidValue(DBConsts::SInvalidIntegerValue, value, this);
      } else if (value.VarType() == varBoolean) {
        // Booleans count as 1 and 0.
        i = value.AsBoolean() ? 1 : 0;
      } else {
        // Other Variant types go through the Variant's AsInt64 conversion.
        i = value.AsInt64();
      }
      if (kind == TValueKind::LargeInt) return Variant(static_cast<long long>(i));
      // Every Integer-kind type, ftSmallint and ftByte included, is checked against 32 bits only.
      // 3000000000 raises here but is kept by a LargeInt field.
      if (i < INT32_MIN || i > INT32_MAX) InvalidValue(DBConsts::SInvalidIntegerValue, value, this);
      return Variant(static_cast<int>(i));
    }
    case TValueKind::Float: {
      double d = 0;
      if (value.VarType() == varString) {
        if (!TryStrToFloat(Trim(value.AsString()), d))
          InvalidValue(DBConsts::SInvalidFloatValue, value, this);
        // Parsed text is returned here. Every other type goes through AsDouble.
        return Variant(d);
      }
      return Variant(value.AsDouble());
    }
    case TValueKind::Bcd: {
      // Text goes to TBcd::FromString, which decides how text that is no number is handled.
      if (value.VarType() == varString) return Variant(TBcd::FromString(Trim(value.AsString())));
      return Variant(value.AsBcd());
    }
    case TValueKind::Boolean: {
      if (value.VarType() == varString) {
        // Any leading part of "True" or "False", without case.
        const std::string text = Trim(value.AsString());
        // Blank text became Null above, so the empty prefix, which both words start with, never
        // gets here. "t" gives true, "f" gives false, and "yes" raises.
        if (StartsText(text, "True")) return Variant(true);
        if (StartsText(text, "False")) return Variant(false);
        InvalidValue(DBConsts::SInvalidBoolValue, value, this);
      }
      // Values other than text use the Variant's own boolean conversion.
      return Variant(value.AsBoolean());
    }
    case TValueKind::Date: {
      const double d = DateTimeOf(value);
      // Only the whole days are kept, e.g. 45000.75 becomes 45000.
      return Variant(TDateTime(std::trunc(d)));
    }
    case TValueKind::Time: {
      const double d = TimeOf(value);
      // Only the fraction is kept, as an absolute value, so -1.25 gives 0.25 rather than -0.25.
      return Variant(TDateTime(std::fabs(d - std::trunc(d))));
    }
    case TValueKind::DateTime:
      return Variant(DateTimeOf(value));
    case TValueKind::TimeStamp: {
      if (value.VarType() == varString) {
        TSQLTimeStamp ts;
        // The SQL time-stamp form is tried first. Failing that, the same text gets a general
        // date-time parse.
        if (TryStrToSQLTimeStamp(Trim(value.AsString()), ts)) return Variant(ts);
        return Variant(DateTimeToSQLTimeStamp(DateTimeOf(value)));  // raises for bad text
      }
      // Values other than text convert through AsSQLTimeStamp.
      return Variant(value.AsSQLTimeStamp());
    }
    default:
      return value;
  }
}

Variant TField::GetAsVariant() const {
  // Reading needs a data set, which supplies the value.
  if (!FDataSet) DatabaseErrorFmt(DBConsts::SDataSetMissing, {DisplayName()});
  return FDataSet->ReadFieldValue(const_cast<TField *>(this));
}

// The typed readers take the value as the data set stores it where that form answers them
// exactly as the Variant would; any other form reads the Variant, as Value gives it.
bool TField::ReadStored(TStoredValue &value) const {
  // False without a data set, or when the data set offers no stored form for this field. The
  // readers then fall back to Value.
  return FDataSet && FDataSet->ReadStoredValue(const_cast<TField *>(this), value);
}

bool TField::IsNull() const {
  TStoredValue stored;
  // The stored form answers without building a Variant.
  if (ReadStored(stored)) return stored.Kind == TStoredValue::Null;
  return Value().IsEmptyOrNull();
}

namespace {
// A time stamp held for a field of another type (a date-time shown converted) reads as that
// field's value, not as the stamp.
bool IsStampType(TFieldType t) { return t == ftTimeStamp || t == ftOraTimeStamp || t == ftTimeStampOffset; }
}  // namespace

std::string TField::GetAsString() const {
  TStoredValue stored;
  if (ReadStored(stored)) {
    switch (stored.Kind) {
      case TStoredValue::Null: return std::string();
      // Booleans print as "True" and "False", words that ConvertValue's Boolean case accepts back.
      case TStoredValue::Boolean: return stored.AsBoolean ? "True" : "False";
      case TStoredValue::Integer:
      case TStoredValue::LargeInt: return IntToStr(stored.AsInteger);
      case TStoredValue::Float: return FloatToStr(stored.AsFloat);
      case TStoredValue::DateTime: return DateTimeToStr(TDateTime(stored.AsFloat));
      case TStoredValue::TimeStamp:
        // A time stamp held for a field of a non-stamp type breaks out to the Variant path below.
        if (IsStampType(DataType())) return SQLTimeStampToStr(stored.AsTimeStamp);
        break;
      case TStoredValue::Text:
      case TStoredValue::Bytes: return std::string(stored.AsText);
      case TStoredValue::Boxed:
        // A boxed value prints as itself, except a boxed time stamp on a non-stamp field, which
        // goes through Value like the case above.
        if (stored.AsBoxed && (stored.AsBoxed->VarType() != varSQLTimeStamp || IsStampType(DataType())))
          return TextOf(*stored.AsBoxed);
        break;
    }
  }
  // Fallback when there is no stored form and for the cases that broke out above.
  return TextOf(Value());
}

int32_t TField::GetAsInteger() const {
  TStoredValue stored;
  if (ReadStored(stored)) {
    if (stored.Kind == TStoredValue::Null) return 0;
    // A stored 64-bit value outside 32 bits is not truncated. It falls through to the Variant
    // path.
    if ((stored.Kind == TStoredValue::Integer || stored.Kind == TStoredValue::LargeInt) &&
        stored.AsInteger >= INT32_MIN && stored.AsInteger <= INT32_MAX)
      return static_cast<int32_t>(stored.AsInteger);
  }
  const Variant v = Value();
  // Null reads as 0 here, as it reads as the zero value in each typed reader, never as an error.
  if (v.IsEmptyOrNull()) return 0;
  if (v.VarType() == varString) {
    int64_t i = 0;
    // Text must parse and fit 32 bits, so "5000000000" raises the integer error.
    if (!TryStrToInt64(Trim(v.AsString()), i) || i < INT32_MIN || i > INT32_MAX)
      InvalidValue(DBConsts::SInvalidIntegerValue, v, this);
    return static_cast<int32_t>(i);
  }
  return v.AsInteger();
}

int64_t TField::GetAsLargeInt() const {
  TStoredValue stored;
  if (ReadStored(stored)) {
    if (stored.Kind == TStoredValue::Null) return 0;
    // A stored Float is not taken here. It goes through the Variant's AsInt64.
    if (stored.Kind == TStoredValue::Integer || stored.Kind == TStoredValue::LargeInt) return stored.AsInteger;
  }
  const Variant v = Value();
  if (v.IsEmptyOrNull()) return 0;
  if (v.VarType() == varString) {
    int64_t i = 0;
    if (!TryStrToInt64(Trim(v.AsString()), i)) InvalidValue(DBConsts::SInvalidIntegerValue, v, this);
    return i;
  }
  return v.AsInt64();
}

double TField::GetAsFloat() const {
  TStoredValue stored;
  if (ReadStored(stored)) {
    switch (stored.Kind) {
      case TStoredValue::Null: return 0.0;
      case TStoredValue::Float: return stored.AsFloat;
      case TStoredValue::Integer:
      // Integers widen to double, so magnitudes beyond 2^53 can lose their lowest digits.
      case TStoredValue::LargeInt: return static_cast<double>(stored.AsInteger);
      default: break;
    }
  }
  const Variant v = Value();
  if (v.IsEmptyOrNull()) return 0.0;
  if (v.VarType() == varString) {
    double d = 0;
    // Text, e.g. from a string field, must parse: "1.5" gives 1.5 and "abc" raises the float
    // error.
    if (!TryStrToFloat(Trim(v.AsString()), d)) InvalidValue(DBConsts::SInvalidFloatValue, v, this);
    return d;
  }
  return v.AsDouble();
}

TDateTime TField::GetAsDateTime() const {
  TStoredValue stored;
  if (ReadStored(stored)) {
    // Null reads as TDateTime(0.0).
    if (stored.Kind == TStoredValue::Null) return TDateTime(0.0);
    if (stored.Kind == TStoredValue::DateTime) return TDateTime(stored.AsFloat);
  }
  const Variant v = Value();
  if (v.IsEmptyOrNull()) return TDateTime(0.0);
  // Text goes through StrToDateTime and raises when it is no date.
  return DateTimeOf(v);
}

bool TField::GetAsBoolean() const {
  TStoredValue stored;
  if (ReadStored(stored)) {
    if (stored.Kind == TStoredValue::Null) return false;
    if (stored.Kind == TStoredValue::Boolean) return stored.AsBoolean;
  }
  const Variant v = Value();
  if (v.IsEmptyOrNull()) return false;
  // Text is converted by the Variant here, not by ConvertValue's True/False prefix rule.
  return v.AsBoolean();
}

TBcd TField::GetAsBCD() const {
  // There is no stored-form shortcut, so BCD values always come through the Variant.
  const Variant v = Value();
  if (v.IsEmptyOrNull()) return TBcd();
  return v.AsBcd();
}

TSQLTimeStamp TField::GetAsSQLTimeStamp() const {
  const Variant v = Value();
  // Null gives NullSQLTimeStamp. A varDate value is converted, so date-time fields can also be
  // read as stamps.
  if (v.IsEmptyOrNull()) return NullSQLTimeStamp;
  if (v.VarType() == varDate) return DateTimeToSQLTimeStamp(v.AsDateTime());
  return v.AsSQLTimeStamp();
}

void TField::SetAsVariant(const Variant &value) {
  // Each typed setter below wraps its value in a Variant and ends here. WriteFieldValue receives
  // it without conversion by this method.
  if (!FDataSet) DatabaseErrorFmt(DBConsts::SDataSetMissing, {DisplayName()});
  FDataSet->WriteFieldValue(this, value);
}

void TField::SetAsString(const std::string &value) {
  SetAsVariant(Variant(value));
}
void TField::SetAsInteger(int32_t value) {
  SetAsVariant(Variant(static_cast<int>(value)));
}
void TField::SetAsLargeInt(int64_t value) {
  SetAsVariant(Variant(static_cast<long long>(value)));
}
void TField::SetAsFloat(double value) {
  SetAsVariant(Variant(value));
}
void TField::SetAsDateTime(TDateTime value) {
  SetAsVariant(Variant(value));
}
void TField::SetAsBoolean(bool value) {
  SetAsVariant(Variant(value));
}
void TField::SetAsBCD(const TBcd &value) {
  SetAsVariant(Variant(value));
}
void TField::SetAsSQLTimeStamp(const TSQLTimeStamp &value) {
  SetAsVariant(Variant(value));
}

Variant TField::OldValue() const {
  if (!FDataSet) DatabaseErrorFmt(DBConsts::SDataSetMissing, {DisplayName()});
  // Old, current and new values are all read through GetStateFieldValue, each with its matching
  // state.
  return FDataSet->GetStateFieldValue(dsOldValue, const_cast<TField *>(this));
}

Variant TField::CurValue() const {
  if (!FDataSet) DatabaseErrorFmt(DBConsts::SDataSetMissing, {DisplayName()});
  return FDataSet->GetStateFieldValue(dsCurValue, const_cast<TField *>(this));
}

Variant TField::NewValue() const {
  if (!FDataSet) DatabaseErrorFmt(DBConsts::SDataSetMissing, {DisplayName()});
  return FDataSet->GetStateFieldValue(dsNewValue, const_cast<TField *>(this));
}

void TField::SetNewValue(const Variant &value) {
  if (!FDataSet) DatabaseErrorFmt(DBConsts::SDataSetMissing, {DisplayName()});
  FDataSet->SetStateFieldValue(dsNewValue, this, value);
}

// ---- The field classes

TStringField::TStringField(TComponent *owner) : TField(owner) {
  // Each constructor sets its own type after its parent's, so the most derived class's type wins.
  // A TWideStringField ends as ftWideString, keeping the size 20 set here.
  SetDataType(ftString);
  InitSize(20);
}

void TStringField::CheckTypeSize(int value) const {
  // Strings accept any size from 0 up, in place of the base rule that only blobs may have a size.
  if (value < 0) DatabaseError(DBConsts::SInvalidFieldSize);
}

void TStringField::SetFieldType(TFieldType value) {
  // Other types are ignored without error, so the field keeps the type it had.
  if (value == ftString || value == ftFixedChar) SetDataType(value);
}

TWideStringField::TWideStringField(TComponent *owner) : TStringField(owner) {
  SetDataType(ftWideString);
}

void TWideStringField::SetFieldType(TFieldType value) {
  // A wide string field keeps TStringField's size rule but accepts only the wide string types.
  if (value == ftWideString || value == ftFixedWideChar) SetDataType(value);
}

TGuidField::TGuidField(TComponent *owner) : TStringField(owner) {
  SetDataType(ftGuid);
  InitSize(38);
}

void TGuidField::CheckTypeSize(int value) const {
  // Only 38, the size the constructor gives, is accepted. Any other size raises.
  if (value != 38) DatabaseError(DBConsts::SInvalidFieldSize);
}

TIntegerField::TIntegerField(TComponent *owner) : TNumericField(owner) {
  SetDataType(ftInteger);
}
TSmallintField::TSmallintField(TComponent *owner) : TIntegerField(owner) {
  SetDataType(ftSmallint);
}
TShortintField::TShortintField(TComponent *owner) : TIntegerField(owner) {
  SetDataType(ftShortint);
}
TByteField::TByteField(TComponent *owner) : TIntegerField(owner) {
  SetDataType(ftByte);
}
TWordField::TWordField(TComponent *owner) : TIntegerField(owner) {
  SetDataType(ftWord);
}
TAutoIncField::TAutoIncField(TComponent *owner) : TIntegerField(owner) {
  SetDataType(ftAutoInc);
}
TLongWordField::TLongWordField(TComponent *owner) : TNumericField(owner) {
  SetDataType(ftLongWord);
}
TLargeintField::TLargeintField(TComponent *owner) : TNumericField(owner) {
  SetDataType(ftLargeint);
}
TFloatField::TFloatField(TComponent *owner) : TNumericField(owner) {
  SetDataType(ftFloat);
}

void TFloatField::CheckTypeSize(int value) const {
  // Float fields keep the base rule: a non-zero size raises unless IsBlob is true.
  TField::CheckTypeSize(value);
}

TCurrencyField::TCurrencyField(TComponent *owner) : TFloatField(owner) {
  SetDataType(ftCurrency);
}
TExtendedField::TExtendedField(TComponent *owner) : TNumericField(owner) {
  SetDataType(ftExtended);
}
TSingleField::TSingleField(TComponent *owner) : TNumericField(owner) {
  SetDataType(ftSingle);
}

TBCDField::TBCDField(TComponent *owner) : TNumericField(owner) {
  SetDataType(ftBCD);
  InitSize(4);
}

void TBCDField::CheckTypeSize(int value) const {
  // BCD sizes run from 0 to 32, so 40 raises.
  if (value < 0 || value > 32) DatabaseError(DBConsts::SInvalidFieldSize);
}

TFMTBCDField::TFMTBCDField(TComponent *owner) : TNumericField(owner) {
  SetDataType(ftFMTBcd);
  InitSize(8);
}

void TFMTBCDField::CheckTypeSize(int value) const {
  // FMTBcd sizes run from 0 to 64.
  if (value < 0 || value > 64) DatabaseError(DBConsts::SInvalidFieldSize);
}

TBooleanField::TBooleanField(TComponent *owner) : TField(owner) {
  SetDataType(ftBoolean);
}
TDateTimeField::TDateTimeField(TComponent *owner) : TField(owner) {
  SetDataType(ftDateTime);
}
TDateField::TDateField(TComponent *owner) : TDateTimeField(owner) {
  SetDataType(ftDate);
}

std::string TDateField::GetAsString() const {
  // A Null field prints as empty text instead of the day-zero date that GetAsDateTime gives.
  if (IsNull()) return std::string();
  const std::string text = DateTimeToStr(GetAsDateTime());
  // Keeps the text before the first space. With no space, find gives npos and the whole text is
  // kept.
  return text.substr(0, text.find(' '));
}

TTimeField::TTimeField(TComponent *owner) : TDateTimeField(owner) {
  SetDataType(ftTime);
}

std::string TTimeField::GetAsString() const {
  if (IsNull()) return std::string();
  const std::string text = DateTimeToStr(GetAsDateTime());
  const size_t space = text.find(' ');
  // Keeps the text after the first space, or the whole text when there is none.
  return space == std::string::npos ? text : text.substr(space + 1);
}
TSQLTimeStampField::TSQLTimeStampField(TComponent *owner) : TField(owner) {
  SetDataType(ftTimeStamp);
}
TSQLTimeStampOffsetField::TSQLTimeStampOffsetField(TComponent *owner) : TSQLTimeStampField(owner) {
  SetDataType(ftTimeStampOffset);
}

void TBinaryField::CheckTypeSize(int value) const {
  // Binary fields accept any size from 0 up.
  if (value < 0) DatabaseError(DBConsts::SInvalidFieldSize);
}

TBytesField::TBytesField(TComponent *owner) : TBinaryField(owner) {
  SetDataType(ftBytes);
  InitSize(16);
}

TVarBytesField::TVarBytesField(TComponent *owner) : TBytesField(owner) {
  SetDataType(ftVarBytes);
}

TBlobField::TBlobField(TComponent *owner) : TField(owner) {
  SetDataType(ftBlob);
}

void TBlobField::CheckTypeSize(int value) const {
  if (value < 0) DatabaseError(DBConsts::SInvalidFieldSize);
}

void TBlobField::SetFieldType(TFieldType value) {
  // Accepts exactly the ten types IsBlobType accepts. Any other type is ignored and the field
  // keeps its current type.
  switch (value) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob:
    case ftWideMemo:
      SetDataType(value);
      break;
    default:
      break;
  }
}

TMemoField::TMemoField(TComponent *owner) : TBlobField(owner) {
  SetDataType(ftMemo);
}
TWideMemoField::TWideMemoField(TComponent *owner) : TBlobField(owner) {
  SetDataType(ftWideMemo);
}
TGraphicField::TGraphicField(TComponent *owner) : TBlobField(owner) {
  SetDataType(ftGraphic);
}
TVariantField::TVariantField(TComponent *owner) : TField(owner) {
  SetDataType(ftVariant);
}
TInterfaceField::TInterfaceField(TComponent *owner) : TField(owner) {
  SetDataType(ftInterface);
}
TIDispatchField::TIDispatchField(TComponent *owner) : TInterfaceField(owner) {
  SetDataType(ftIDispatch);
}
TADTField::TADTField(TComponent *owner) : TObjectField(owner) {
  SetDataType(ftADT);
}
TArrayField::TArrayField(TComponent *owner) : TObjectField(owner) {
  SetDataType(ftArray);
}
TDataSetField::TDataSetField(TComponent *owner) : TObjectField(owner) {
  SetDataType(ftDataSet);
}
TReferenceField::TReferenceField(TComponent *owner) : TDataSetField(owner) {
  SetDataType(ftReference);
}

// Indexed by TFieldType in enum order. A nullptr entry means no field can be made for that type,
// which CreateField reports as unknown. Several types share a class, and CreateField's
// SetFieldType then sets the actual type where the class accepts it.
TFieldClass DefaultFieldClasses[FieldTypeCount] = {
    nullptr,                               // ftUnknown
    TStringField::ClassRef(),              // ftString
    TSmallintField::ClassRef(),            // ftSmallint
    TIntegerField::ClassRef(),             // ftInteger
    TWordField::ClassRef(),                // ftWord
    TBooleanField::ClassRef(),             // ftBoolean
    TFloatField::ClassRef(),               // ftFloat
    TCurrencyField::ClassRef(),            // ftCurrency
    TBCDField::ClassRef(),                 // ftBCD
    TDateField::ClassRef(),                // ftDate
    TTimeField::ClassRef(),                // ftTime
    TDateTimeField::ClassRef(),            // ftDateTime
    TBytesField::ClassRef(),               // ftBytes
    TVarBytesField::ClassRef(),            // ftVarBytes
    TAutoIncField::ClassRef(),             // ftAutoInc
    TBlobField::ClassRef(),                // ftBlob
    TMemoField::ClassRef(),                // ftMemo
    TGraphicField::ClassRef(),             // ftGraphic
    TBlobField::ClassRef(),                // ftFmtMemo
    TBlobField::ClassRef(),                // ftParadoxOle
    TBlobField::ClassRef(),                // ftDBaseOle
    TBlobField::ClassRef(),                // ftTypedBinary
    nullptr,                               // ftCursor
    TStringField::ClassRef(),              // ftFixedChar
    TWideStringField::ClassRef(),          // ftWideString
    TLargeintField::ClassRef(),            // ftLargeint
    TADTField::ClassRef(),                 // ftADT
    TArrayField::ClassRef(),               // ftArray
    TReferenceField::ClassRef(),           // ftReference
    TDataSetField::ClassRef(),             // ftDataSet
    TBlobField::ClassRef(),                // ftOraBlob
    TMemoField::ClassRef(),                // ftOraClob
    TVariantField::ClassRef(),             // ftVariant
    TInterfaceField::ClassRef(),           // ftInterface
    TIDispatchField::ClassRef(),           // ftIDispatch
    TGuidField::ClassRef(),                // ftGuid
    TSQLTimeStampField::ClassRef(),        // ftTimeStamp
    TFMTBCDField::ClassRef(),              // ftFMTBcd
    TWideStringField::ClassRef(),          // ftFixedWideChar
    TWideMemoField::ClassRef(),            // ftWideMemo
    TSQLTimeStampField::ClassRef(),        // ftOraTimeStamp
    TStringField::ClassRef(),              // ftOraInterval
    TLongWordField::ClassRef(),            // ftLongWord
    TShortintField::ClassRef(),            // ftShortint
    TByteField::ClassRef(),                // ftByte
    TExtendedField::ClassRef(),            // ftExtended
    nullptr,                               // ftConnection
    nullptr,                               // ftParams
    nullptr,                               // ftStream
    TSQLTimeStampOffsetField::ClassRef(),  // ftTimeStampOffset
    nullptr,                               // ftObject
    TSingleField::ClassRef(),              // ftSingle
};

// ---- TFields

TFields::~TFields() = default;

TField *TFields::Fields(int index) const {
  // Same range rule as TFieldDefs::Items.
  if (index < 0 || index >= Count()) throw EListError(Format(DBConsts::SListIndexError, {index}));
  return FList[static_cast<size_t>(index)];
}

TField *TFields::FindField(std::string_view name) const {
  // The first match without regard to case wins. The result is nullptr when there is no match.
  for (TField *f : FList)
    if (SameText(f->FieldName(), name)) return f;
  return nullptr;
}

TField *TFields::FieldByName(const std::string &name) const {
  TField *f = FindField(name);
  if (!f) DatabaseErrorFmt(DBConsts::SFieldNotFound, {name}, FDataSet);
  return f;
}

TField *TFields::FieldByNumber(int fieldNo) const {
  for (TField *f : FList)
    if (f->FieldNo() == fieldNo) return f;
  // nullptr when no field has that number.
  return nullptr;
}

int TFields::IndexOf(const TField *field) const {
  auto it = std::find(FList.begin(), FList.end(), field);
  return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

void TFields::GetFieldNames(TStrings *list) const {
  // EndUpdate runs on both paths, so a failing Add doesn't leave the list in update mode.
  list->BeginUpdate();
  try {
    list->Clear();
    for (TField *f : FList) list->Add(f->FieldName());
  } catch (...) {
    list->EndUpdate();
    throw;
  }
  list->EndUpdate();
}

void TFields::CheckFieldName(const std::string &name) const {
  // Run before a field joins this data set or is renamed in it. Empty names and names already
  // taken, compared without case, raise.
  if (name.empty()) DatabaseError(DBConsts::SFieldNameMissing, FDataSet);
  if (FindField(name)) DatabaseErrorFmt(DBConsts::SDuplicateFieldName, {name}, FDataSet);
}

void TFields::Add(TField *field) {
  // Adding a field twice keeps one entry, but the change event still fires.
  if (IndexOf(field) < 0) FList.push_back(field);
  if (FDataSet) FDataSet->DataEvent(deFieldListChange, 0);
}

void TFields::Remove(TField *field) {
  auto it = std::find(FList.begin(), FList.end(), field);
  if (it == FList.end()) return;
  FList.erase(it);
  // The event is skipped while the data set is being destroyed. A field that was not in the list
  // returned silently above.
  if (FDataSet && !FDataSet->ComponentState().Contains(csDestroying))
    FDataSet->DataEvent(deFieldListChange, 0);
}

void TFields::Clear() {
  while (!FList.empty()) {
    TField *f = FList.back();
    FList.pop_back();
    // FDataSet is cleared before freeing, so the field's BeforeDestruction neither closes the data
    // set nor removes an entry that is already gone.
    f->FDataSet = nullptr;
    FreeComponent(f);
  }
}

}  // namespace Plexaro
