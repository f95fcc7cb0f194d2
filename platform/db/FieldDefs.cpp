// Field definitions: names stay unique without case, and a definition makes its field through
// the data set's class choice so descendants can put their own field classes in.
#include "platform/db/FieldDefs.h"

#include "platform/db/DBConsts.h"
#include "platform/db/DBError.h"
#include "platform/db/DataSet.h"

namespace Plexaro {

namespace {

// Default sizes that SetDataType gives a definition. Each matches the starting size of the class
// DefaultFieldClasses gives that type (TStringField 20, TBytesField 16, TGuidField 38, TBCDField
// 4, TFMTBCDField 8), so a definition whose type was just set gets a size that class's
// CheckTypeSize accepts.
int DefaultSizeOf(TFieldType type) {
  switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
      return 20;
    case ftBytes:
    case ftVarBytes:
      return 16;
    case ftGuid:
      return 38;
    case ftBCD:
      return 4;
    case ftFMTBcd:
      return 8;
    default:
      return 0;
  }
}

}  // namespace

// ---- TFieldDef

int TFieldDef::Index() const {
  // A definition made outside a list has no place. Otherwise the search compares pointers along
  // the list.
  if (!FCollection) return -1;
  const auto &items = FCollection->FItems;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].get() == this) return static_cast<int>(i);
  return -1;
}

void TFieldDef::Changed() {
  if (FCollection) FCollection->Changed();
}

void TFieldDef::SetName(const std::string &value) {
  // Only a definition inside a list is checked, and an empty name is never checked, so several
  // unnamed definitions, such as AddFieldDef makes, can share one list.
  if (FCollection && !value.empty()) {
    const int other = FCollection->IndexOf(value);
    // Finding itself is allowed, so renaming "ID" to "Id" on the same definition succeeds.
    if (other >= 0 && FCollection->FItems[static_cast<size_t>(other)].get() != this)
      DatabaseError(Format(DBConsts::SDuplicateName, {value, FCollection->ClassName()}));
  }
  FName = value;
  Changed();
}

void TFieldDef::SetDataType(TFieldType value) {
  // Size and precision are reset, not kept. A caller who wants another size must call SetSize
  // after SetDataType.
  FDataType = value;
  FPrecision = 0;
  FSize = DefaultSizeOf(value);
  Changed();
}

void TFieldDef::SetRequired(bool value) {
  if (value)
    FAttributes.Include(faRequired);
  else
    FAttributes.Exclude(faRequired);
  Changed();
}

int TFieldDef::FieldNo() const {
  // Without a number the result follows the list order, e.g. the third definition gives 2 + 1 = 3
  // and becomes 2 once an earlier one is deleted.
  return FFieldNo > 0 ? FFieldNo : Index() + 1;
}

TFieldClass TFieldDef::FieldClass() const {
  TDataSet *dataSet = FCollection ? FCollection->DataSet() : nullptr;
  // A data set's GetFieldClass lets descendants choose their own class. The table is used only
  // without a data set, and an out-of-range type gives nullptr, which CreateField reports as an
  // unknown type.
  if (dataSet) return dataSet->GetFieldClass(FDataType);
  const int i = static_cast<int>(FDataType);
  return (i >= 0 && i < FieldTypeCount) ? DefaultFieldClasses[i] : nullptr;
}

TField *TFieldDef::CreateField(TComponent *owner, const std::string &fieldName) {
  TFieldClass fieldClass = FieldClass();
  // Raised before anything is created, so nothing needs freeing on this path.
  if (!fieldClass || !fieldClass->Create) DatabaseErrorFmt(DBConsts::SUnknownFieldType, {FName});
  TField *field = fieldClass->Create(owner);
  // The setters below can raise (SetSize through CheckTypeSize, SetDataSet through CheckInactive
  // and the data set's name check). The catch frees the half-built field before rethrowing.
  try {
    field->SetSize(FSize);
    field->SetFieldName(fieldName.empty() ? FName : fieldName);
    field->SetRequired(FAttributes.Contains(faRequired));
    field->SetReadOnly(FAttributes.Contains(faReadonly));
    // The SetFieldType overrides shown take the type only when their class holds it, e.g.
    // TStringField takes ftString or ftFixedChar and ignores any other.
    field->SetFieldType(FDataType);
    if (auto *bcd = dynamic_cast<TBCDField *>(field)) bcd->SetPrecision(FPrecision);
    if (auto *fmt = dynamic_cast<TFMTBCDField *>(field)) fmt->SetPrecision(FPrecision);
    // TWideStringField and TGuidField derive from TStringField, so they get the fixed mark too.
    if (auto *str = dynamic_cast<TStringField *>(field); str && FAttributes.Contains(faFixed))
      str->SetFixedChar(true);
    if (FInternalCalcField) field->SetFieldKind(fkInternalCalc);
    // Binding comes last, so the data set's field list receives a field that is already named,
    // sized and typed.
    if (FCollection && FCollection->DataSet()) field->SetDataSet(FCollection->DataSet());
  } catch (...) {
    FreeComponent(field);
    throw;
  }
  return field;
}

void TFieldDef::Assign(const TPersistent *source) {
  if (auto *def = dynamic_cast<const TFieldDef *>(source)) {
    // Returning early keeps self-assignment from calling Changed and marking the list not up to
    // date.
    if (def == this) return;
    // The name goes through SetName, so copying into a list that already holds that name raises
    // before any other member changes.
    SetName(def->FName);
    // These are set directly, not through SetDataType, so the source's size and precision survive
    // instead of the type defaults.
    FDataType = def->FDataType;
    FSize = def->FSize;
    FPrecision = def->FPrecision;
    FAttributes = def->FAttributes;
    FFieldNo = def->FFieldNo;
    FInternalCalcField = def->FInternalCalcField;
    Changed();
    return;
  }
  TPersistent::Assign(source);
}

// ---- TFieldDefs

TFieldDefs::~TFieldDefs() = default;

TFieldDef *TFieldDefs::Items(int index) const {
  if (index < 0 || index >= Count()) throw EListError(Format(DBConsts::SListIndexError, {index}));
  return FItems[static_cast<size_t>(index)].get();
}

TFieldDef *TFieldDefs::Add(const std::string &name, TFieldType dataType, int size, bool required) {
  // Both checks run before AddFieldDef, so a refused name leaves the list as it was.
  if (name.empty()) DatabaseError(DBConsts::SFieldNameMissing, FDataSet);
  if (IndexOf(name) >= 0) DatabaseErrorFmt(DBConsts::SDuplicateFieldName, {name}, FDataSet);
  TFieldDef *def = AddFieldDef();
  // Members are set directly, which skips SetDataType's default size: Add("Code", ftString) keeps
  // size 0, not 20.
  def->FName = name;
  def->FDataType = dataType;
  def->FSize = size;
  if (required) def->FAttributes.Include(faRequired);
  Changed();
  return def;
}

TFieldDef *TFieldDefs::AddFieldDef() {
  FItems.push_back(std::unique_ptr<TFieldDef>(new TFieldDef(this)));
  Changed();
  return FItems.back().get();
}

void TFieldDefs::Delete(int index) {
  // Called only for its range check, so an index out of range raises EListError before erase.
  Items(index);
  FItems.erase(FItems.begin() + index);
  Changed();
}

void TFieldDefs::Clear() {
  // The unique_ptrs free every definition, so pointers to them taken earlier no longer point to
  // live objects.
  FItems.clear();
  Changed();
}

int TFieldDefs::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (SameText(FItems[i]->FName, name)) return static_cast<int>(i);
  return -1;
}

TFieldDef *TFieldDefs::Find(const std::string &name) const {
  const int i = IndexOf(name);
  if (i < 0) DatabaseErrorFmt(DBConsts::SFieldNotFound, {name}, FDataSet);
  return FItems[static_cast<size_t>(i)].get();
}

// Without a data set there is nothing to fill, so the list is only marked up to date.
void TFieldDefs::Update() {
  if (!FDataSet) {
    FUpdated = true;
    return;
  }
  // While FUpdating is above zero, Changed leaves FUpdated alone, so the definitions InitFieldDefs
  // adds do not mark the list stale. The counter is restored on both paths.
  ++FUpdating;
  try {
    FDataSet->InitFieldDefs();
  } catch (...) {
    --FUpdating;
    throw;
  }
  --FUpdating;
  // Only a fill that returns marks the list up to date. After an exception FUpdated keeps its
  // earlier value.
  FUpdated = true;
}

void TFieldDefs::Assign(const TPersistent *source) {
  if (auto *defs = dynamic_cast<const TFieldDefs *>(source)) {
    if (defs == this) return;
    FItems.clear();
    // Each copy goes through TFieldDef::Assign, which also copies the column number, so the copies
    // report the same FieldNo as their sources.
    for (const auto &d : defs->FItems) AddFieldDef()->Assign(d.get());
    Changed();
    return;
  }
  TPersistent::Assign(source);
}

}  // namespace Plexaro
