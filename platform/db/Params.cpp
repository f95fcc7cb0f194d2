// Parameters keep their value exactly as given (Unassigned stays distinct from Null), so a
// copy compares equal to its source and an unbound parameter can be told from a Null one.
#include "platform/db/Params.h"

#include <algorithm>

#include "platform/db/DBConsts.h"
#include "platform/db/DBError.h"
#include "platform/db/Fields.h"
#include "platform/db/SqlParse.h"

namespace Plexaro {

namespace {

// Maps a variant's runtime type to the field type that a parameter of type ftUnknown adopts on its
// first value. Every other variant type, Empty and Null included, gives ftUnknown, so the
// parameter stays untyped and a later value may still type it.
TFieldType FieldTypeOfVariant(const Variant &value) {
  switch (value.VarType()) {
    case varBoolean: return ftBoolean;
    case varInteger: return ftInteger;
    case varInt64: return ftLargeint;
    case varDouble: return ftFloat;
    case varString: return ftString;
    case varDate: return ftDateTime;
    case varSQLTimeStamp: return ftTimeStamp;
    case varFMTBcd: return ftFMTBcd;
    case varBytes: return ftBlob;
    default: return ftUnknown;
  }
}

// SetAsString leaves these types in place, so a ftFixedChar or ftWideMemo parameter keeps its kind
// when given a string; any other type becomes ftString.
bool IsCharacterType(TFieldType t) {
  return t == ftString || t == ftFixedChar || t == ftWideString || t == ftFixedWideChar ||
         t == ftMemo || t == ftWideMemo || t == ftFmtMemo;
}

// "A; B;C" into its trimmed names; an empty name keeps its place, so looking it up fails.
constexpr TListSplit NameList{.KeepEmpty = true};

}  // namespace

// ---- TParam

int TParam::Index() const {
  if (!FCollection) return -1;
  const auto &items = FCollection->FItems;
  // Matches by identity, not by name, so two parameters with the same name still report different
  // places.
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].get() == this) return static_cast<int>(i);
  return -1;
}

void TParam::SetValue(const Variant &value) {
  // The type is inferred only while it is ftUnknown: given Variant(int), a new parameter becomes
  // ftInteger, and a later double leaves DataType at ftInteger while FData holds the double.
  if (FDataType == ftUnknown) FDataType = FieldTypeOfVariant(value);
  FData = value;
  // Only an Empty (Unassigned) value leaves the parameter unbound; an explicit Null still binds,
  // so "set to Null" stays distinct from "never set".
  FBound = !value.IsEmpty();
}

// IsNull covers both Null and Empty, so each typed reader returns its default for a parameter that
// was never given a value.
std::string TParam::AsString() const { return IsNull() ? std::string() : FData.AsString(); }
int32_t TParam::AsInteger() const { return IsNull() ? 0 : FData.AsInteger(); }
int64_t TParam::AsLargeInt() const { return IsNull() ? 0 : FData.AsInt64(); }
double TParam::AsFloat() const { return IsNull() ? 0.0 : FData.AsDouble(); }
TDateTime TParam::AsDateTime() const { return IsNull() ? TDateTime() : FData.AsDateTime(); }
bool TParam::AsBoolean() const { return IsNull() ? false : FData.AsBoolean(); }
TBcd TParam::AsBCD() const { return IsNull() ? TBcd() : FData.AsBcd(); }
TSQLTimeStamp TParam::AsSQLTimeStamp() const {
  return IsNull() ? NullSQLTimeStamp : FData.AsSQLTimeStamp();
}

void TParam::SetAsString(const std::string &value) {
  if (!IsCharacterType(FDataType)) FDataType = ftString;
  SetValue(Variant(value));
}
void TParam::SetAsInteger(int32_t value) {
  // The type is set before SetValue, so SetValue's ftUnknown inference never applies and the
  // writer's type wins over the variant's.
  FDataType = ftInteger;
  SetValue(Variant(static_cast<int>(value)));
}
void TParam::SetAsLargeInt(int64_t value) {
  FDataType = ftLargeint;
  SetValue(Variant(static_cast<long long>(value)));
}
void TParam::SetAsFloat(double value) {
  FDataType = ftFloat;
  SetValue(Variant(value));
}
void TParam::SetAsDateTime(TDateTime value) {
  FDataType = ftDateTime;
  SetValue(Variant(value));
}
void TParam::SetAsBoolean(bool value) {
  FDataType = ftBoolean;
  SetValue(Variant(value));
}
void TParam::SetAsBCD(const TBcd &value) {
  FDataType = ftFMTBcd;
  SetValue(Variant(value));
}
void TParam::SetAsSQLTimeStamp(const TSQLTimeStamp &value) {
  FDataType = ftTimeStamp;
  SetValue(Variant(value));
}

void TParam::AssignParam(const TParam &source, bool withName) {
  // withName is false only for AssignValues, which keeps the target's name. FCollection is never
  // copied, so the target stays in its own list.
  if (&source == this) return;
  if (withName) FName = source.FName;
  FDataType = source.FDataType;
  // The direction is kept once known: a ptOutput target stays ptOutput when the source is ptInput,
  // while a ptUnknown target takes ptInput.
  if (FParamType == ptUnknown) FParamType = source.FParamType;
  FSize = source.FSize;
  FPrecision = source.FPrecision;
  FNumericScale = source.FNumericScale;
  FData = source.FData;
  FBound = source.FBound;
}

void TParam::Assign(const TPersistent *source) {
  if (auto *param = dynamic_cast<const TParam *>(source)) {
    AssignParam(*param, true);
    return;
  }
  // A field source goes to AssignField; anything that is neither a TParam nor a TField is left to
  // the base class.
  if (auto *field = dynamic_cast<const TField *>(source)) {
    AssignField(field);
    return;
  }
  TPersistent::Assign(source);
}

void TParam::AssignField(const TField *field) {
  if (!field) return;
  AssignFieldValue(field, field->Value());
  // The name is taken after the value, and only when empty, so a parameter already named keeps its
  // name.
  if (FName.empty()) FName = field->FieldName();
}

void TParam::AssignFieldValue(const TField *field, const Variant &value) {
  if (!field) return;
  TFieldType type = field->DataType();
  // The casts are asked only of the types their classes report (the decimal classes keep
  // their own type): a parameter is filled once per field of every record written.
  if (type == ftString || type == ftWideString) {
    // The cast runs only for the two string types: a fixed-length field turns ftString into
    // ftFixedChar and ftWideString into ftFixedWideChar.
    if (auto *s = dynamic_cast<const TStringField *>(field); s && s->FixedChar())
      type = type == ftString ? ftFixedChar : ftFixedWideChar;
  }
  FDataType = type;
  // For a decimal field with Precision 10 and Size 2, the parameter gets FSize 2, FPrecision 10
  // and FNumericScale 2.
  FSize = field->Size();
  // Exact decimals carry their precision; the field's size is the digits after the point.
  if (type == ftBCD || type == ftFMTBcd) {
    if (auto *b = dynamic_cast<const TFMTBCDField *>(field)) {
      FPrecision = b->Precision();
      FNumericScale = b->Size();
    } else if (auto *c = dynamic_cast<const TBCDField *>(field)) {
      FPrecision = c->Precision();
      FNumericScale = c->Size();
    }
  }
  if (value.IsEmptyOrNull())
    FData = Variant::Null();
  else
    FData = value;
  // Unlike SetValue, this binds even when the value is Empty or Null.
  FBound = true;
}

// The name is compared with case, although FindParam ignores case.
bool TParam::IsEqual(const TParam &other) const {
  if (FName != other.FName || FDataType != other.FDataType || FParamType != other.FParamType ||
      FBound != other.FBound || FSize != other.FSize || FPrecision != other.FPrecision ||
      FNumericScale != other.FNumericScale)
    return false;
  // Variant types are compared first, so Integer 1 and Int64 1 differ. Once the types match, two
  // Null or two Empty values are equal without comparing them.
  if (FData.VarType() != other.FData.VarType()) return false;
  return FData.IsEmptyOrNull() || FData == other.FData;
}

// ---- TParams

TParams::~TParams() = default;

TParam *TParams::Items(int index) const {
  if (index < 0 || index >= Count())
    throw EListError(Format(DBConsts::SListIndexError, {index}));
  return FItems[static_cast<size_t>(index)].get();
}

TParam *TParams::Add() {
  // Adding through AddParam sets the back-pointer; back() is then the parameter just added.
  AddParam(std::make_unique<TParam>());
  return FItems.back().get();
}

TParam *TParams::CreateParam(TFieldType fieldType, const std::string &name, TParamType paramType) {
  // A name already in the list is not rejected; FindParam returns the first parameter with that
  // name.
  TParam *param = Add();
  param->SetName(name);
  param->SetDataType(fieldType);
  param->SetParamType(paramType);
  return param;
}

void TParams::AddParam(std::unique_ptr<TParam> param) {
  PLEXARO_ASSERT(param && !param->FCollection);
  param->FCollection = this;
  FItems.push_back(std::move(param));
}

// Searches by identity. A parameter not in this list gives nullptr and is left as it is; later
// parameters move down one index.
std::unique_ptr<TParam> TParams::RemoveParam(TParam *param) {
  auto it = std::find_if(FItems.begin(), FItems.end(),
                         [param](const std::unique_ptr<TParam> &p) { return p.get() == param; });
  if (it == FItems.end()) return nullptr;
  std::unique_ptr<TParam> result = std::move(*it);
  FItems.erase(it);
  // Clearing the back-pointer lets the result pass AddParam's precondition in another list.
  result->FCollection = nullptr;
  return result;
}

// Destroys every parameter, so any TParam* a caller still holds no longer points to a live object.
void TParams::Clear() { FItems.clear(); }

TParam *TParams::FindParam(const std::string &name) const {
  for (const auto &p : FItems)
    if (SameText(p->Name(), name)) return p.get();
  return nullptr;
}

TParam *TParams::ParamByName(const std::string &name) const {
  if (TParam *p = FindParam(name)) return p;
  DatabaseError(Format(DBConsts::SParameterNotFound, {name}), dynamic_cast<const TComponent *>(FOwner));
}

Variant TParams::ParamValues(const std::string &names) const {
  // A name without ';' gives the bare value, not a one-element array.
  if (names.find(';') == std::string::npos) return ParamByName(names)->Value();
  TVariantArray values;
  // The split keeps empty entries, so array positions match the positions in names: "A;B" gives
  // [A, B].
  for (const std::string &name : SplitList(names, ';', NameList)) values.push_back(ParamByName(name)->Value());
  return VarArrayOf(std::move(values));
}

void TParams::SetParamValues(const std::string &names, const Variant &value) {
  if (names.find(';') == std::string::npos) {
    ParamByName(names)->SetValue(value);
    return;
  }
  std::vector<TParam *> params;
  for (const std::string &name : SplitList(names, ';', NameList)) params.push_back(ParamByName(name));
  // Every name and the array's size are checked before any parameter changes.
  if (!value.IsArray() || value.ArrayCount() < static_cast<int>(params.size()))
    throw EVariantError(DBConsts::SVarArrayBounds);
  for (size_t i = 0; i < params.size(); ++i) params[i]->SetValue(value[static_cast<int>(i)]);
}

void TParams::Assign(const TPersistent *source) {
  if (auto *params = dynamic_cast<const TParams *>(source)) {
    // This check must come before Clear, which would otherwise destroy the source's own
    // parameters.
    if (params == this) return;
    Clear();
    // Each copy is a new parameter owned by this list; FOwner is not copied.
    for (const auto &p : params->FItems) Add()->AssignParam(*p, true);
    return;
  }
  TPersistent::Assign(source);
}

void TParams::AssignValues(const TParams &source) {
  for (const auto &p : source.FItems)
    if (TParam *target = FindParam(p->Name())) target->AssignParam(*p, false);
}

bool TParams::IsEqual(const TParams &other) const {
  if (Count() != other.Count()) return false;
  // Comparison is by position, so the same parameters in a different order are unequal.
  for (size_t i = 0; i < FItems.size(); ++i)
    if (!FItems[i]->IsEqual(*other.FItems[i])) return false;
  return true;
}

std::string TParams::ParseSQL(const std::string &sql, bool doCreate, std::vector<std::string> *occurrenceNames,
                              const TSqlDialect &dialect) {
  TParsedSQL parsed = ParseSQLParams(sql, dialect);
  if (doCreate) {
    // With doCreate, the values, types and directions set earlier are all discarded.
    Clear();
    for (const std::string &name : parsed.ParamNames)
      if (!FindParam(name)) CreateParam(ftUnknown, name, ptUnknown);
  }
  // ParamNames is moved out, which is why it is read no more after this line.
  if (occurrenceNames) *occurrenceNames = std::move(parsed.ParamNames);
  return std::move(parsed.Text);
}

}  // namespace Plexaro
