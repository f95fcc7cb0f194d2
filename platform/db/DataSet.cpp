// The data set's state machine. The descendant's cursor is the current record, so the base
// keeps only flags beside it: whether the cursor is on a record, Bof and Eof. Every move goes
// through GetRecord, which leaves the cursor alone when there is nowhere to go.
#include "platform/db/DataSet.h"

#include <algorithm>

#include "platform/db/DBConsts.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/UnicodeText.h"

namespace Plexaro {

namespace {

// Linear search; the element and item types may differ, so a list of const pointers can be
// searched with a plain pointer.
template <typename L, typename T>
bool Contains(const std::vector<L> &list, const T *item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Calculated and lookup fields keep their value in the field's FCalcValue, not in the descendant's
// record data.
bool IsCalcKind(const TField *field) {
  return field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup;
}

// A null or empty key matches only a null or empty value. String values are compared as text
// against the key run through ConvertValue; other values are compared as Variants with the
// converted key.
bool FieldMatches(TField *field, const Variant &key, TLocateOptions options) {
  const Variant value = field->Value();
  if (key.IsEmptyOrNull()) return value.IsEmptyOrNull();
  if (value.IsEmptyOrNull()) return false;
  if (value.VarType() == varString) {
    const std::string text = value.AsString();
    const std::string wanted = field->ConvertValue(key).AsString();
    if (options.Contains(loCaseInsensitive)) {
      // Data values fold Unicode case; folding may change lengths, so the prefix is cut after it.
      const std::string folded = FoldCase(text), foldedWanted = FoldCase(wanted);
      if (options.Contains(loPartialKey)) return folded.compare(0, foldedWanted.size(), foldedWanted) == 0;
      return folded == foldedWanted;
    }
    std::string_view part = text;
    // With loPartialKey the stored text is cut to the key's length, so "Smithson" matches the key
    // "Smith"; a value shorter than the key is compared whole and only matches when equal.
    if (options.Contains(loPartialKey) && part.size() > wanted.size()) part = part.substr(0, wanted.size());
    return part == wanted;
  }
  return value == field->ConvertValue(key);
}

// Restores a temporary state however the body ends.
class TTempState {
 public:
  // Switches the state and raises FDisableCount, so DataEvent sends nothing to the data sources
  // while the temporary state is in force; the destructor puts both back even when the body
  // throws.
  TTempState(TDataSetState &state, int &disableCount, TDataSetState temp)
      : FState(state), FDisableCount(disableCount), FSaved(state) {
    FState = temp;
    ++FDisableCount;
  }
  ~TTempState() {
    FState = FSaved;
    --FDisableCount;
  }
  TTempState(const TTempState &) = delete;
  TTempState &operator=(const TTempState &) = delete;

 private:
  TDataSetState &FState;
  int &FDisableCount;
  TDataSetState FSaved;
};

}  // namespace

TDataSet::TDataSet(TComponent *owner)
    : TComponent(owner),
      FFields(std::make_unique<TFields>(this)),
      FFieldDefs(std::make_unique<TFieldDefs>(this)),
      FIndexDefs(std::make_unique<TIndexDefs>(this)) {}

TDataSet::~TDataSet() {
  // Normally BeforeDestruction has emptied both lists; a plain delete must still leave no
  // field or data source pointing at this object.
  for (TField *f : FFields->FList) f->FDataSet = nullptr;
  FFields->FList.clear();
  for (TDataSource *ds : FDataSources) ds->FDataSet = nullptr;
  FDataSources.clear();
}

// Destroying marks the component so SetActive skips the close events. Errors from Close are
// swallowed, the data sources are detached, and then the fields are freed.
void TDataSet::BeforeDestruction() {
  Destroying();
  try {
    Close();
  } catch (...) {
    // Destruction goes on; the state is inactive already.
  }
  while (!FDataSources.empty()) RemoveDataSource(FDataSources.back());
  DestroyFields();
  TComponent::BeforeDestruction();
}

// ---- Opening and closing

void TDataSet::SetActive(bool value) {
  // While the component is streamed in, the value is only kept; Loaded applies it once reading has
  // finished.
  if (ComponentState().Contains(csReading)) {
    FStreamedActive = value;
    return;
  }
  if (Active() == value) return;
  const bool destroying = ComponentState().Contains(csDestroying);
  if (value) {
    DoBeforeOpen();
    try {
      // If opening fails, the state goes back to dsInactive and the cursor is closed. The open's
      // exception is rethrown, so AfterOpen never fires.
      OpenCursor(false);
    } catch (...) {
      SetState(dsInactive);
      try {
        CloseCursor();
      } catch (...) {
        // The open's own failure is the one to report.
      }
      throw;
    }
    // Browse is set only once the cursor, fields and first record are ready, so the deUpdateState
    // sent to the sources finds usable data.
    SetState(dsBrowse);
    DoAfterOpen();
  } else {
    if (!destroying) DoBeforeClose();
    SetState(dsInactive);
    CloseCursor();
    if (!destroying) DoAfterClose();
  }
}

// With infoQuery only the field definitions are read; InitFieldDefs uses this to get them without
// opening the data.
void TDataSet::OpenCursor(bool infoQuery) {
  if (infoQuery)
    InternalInitFieldDefs();
  else
    DoInternalOpen();
}

// FDefaultFields is true when there are no persistent fields; the fields created here from the
// definitions are then destroyed again by CloseCursor. BOF is always true after opening, and EOF
// is true only when the first fetch finds no record.
void TDataSet::DoInternalOpen() {
  FDefaultFields = FFields->Count() == 0;
  InternalOpen();
  InternalInitFieldDefs();
  FFieldDefs->SetUpdated(true);
  if (FDefaultFields) CreateFields();
  BindFields(true);
  InternalFirst();
  FHasRecord = GetRecord(gmNext) == grOK;
  FBOF = true;
  FEOF = !FHasRecord;
  CalculateFields();
}

// finish runs whether or not InternalClose throws, so the flags are reset either way. Default
// fields are freed, while persistent fields stay but are unbound with FieldNo 0.
void TDataSet::CloseCursor() {
  auto finish = [this] {
    BindFields(false);
    if (FDefaultFields) DestroyFields();
    FDefaultFields = false;
    FHasRecord = false;
    FBOF = FEOF = true;
    FModified = false;
  };
  try {
    InternalClose();
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

// On an open cursor the definitions are simply read again; otherwise the cursor is opened in info
// mode just long enough to read them. When that open fails, a close error is dropped in favour of
// the open's error.
void TDataSet::InitFieldDefs() {
  if (IsCursorOpen()) {
    InternalInitFieldDefs();
    return;
  }
  try {
    OpenCursor(true);
  } catch (...) {
    try {
      CloseCursor();
    } catch (...) {
    }
    throw;
  }
  CloseCursor();
}

// Definitions of unknown type and hidden columns get no field.
void TDataSet::CreateFields() {
  for (int i = 0; i < FFieldDefs->Count(); ++i) {
    TFieldDef *def = FFieldDefs->Items(i);
    if (def->DataType() != ftUnknown && !def->Attributes().Contains(faHiddenCol)) def->CreateField(this);
  }
}

// Unbinding sets every FieldNo to 0. Binding gives calculated and lookup fields -1 and sets
// FHasCalcFields. A data field with no matching definition raises SFieldNotFound, except
// fkInternalCalc, which also gets -1.
void TDataSet::BindFields(bool binding) {
  FHasCalcFields = false;
  for (TField *f : FFields->FList) {
    if (!binding) {
      f->FFieldNo = 0;
      continue;
    }
    if (IsCalcKind(f)) {
      f->FFieldNo = -1;
      FHasCalcFields = true;
      continue;
    }
    const int i = FFieldDefs->IndexOf(f->FieldName());
    if (i < 0) {
      if (f->FieldKind() == fkInternalCalc) {
        f->FFieldNo = -1;
        continue;
      }
      DatabaseErrorFmt(DBConsts::SFieldNotFound, {f->DisplayName()}, this);
    }
    f->FFieldNo = FFieldDefs->Items(i)->FieldNo();
  }
}

// deFieldListChange is sent only when there were fields to free.
void TDataSet::DestroyFields() {
  if (FFields->Count() == 0) return;
  FFields->Clear();
  DataEvent(deFieldListChange, 0);
}

void TDataSet::CheckActive() {
  if (FState == dsInactive) DatabaseError(DBConsts::SDataSetClosed, this);
}

void TDataSet::CheckInactive() {
  if (!Active()) return;
  if (ComponentState().Contains(csUpdating) || ComponentState().Contains(csDesigning)) {
    Close();
    return;
  }
  DatabaseError(DBConsts::SDataSetOpen, this);
}

// Opens only when Active was set to true while the component was being read.
void TDataSet::Loaded() {
  TComponent::Loaded();
  if (FStreamedActive) {
    FStreamedActive = false;
    SetActive(true);
  }
}

// ---- Navigation

void TDataSet::First() {
  // CheckBrowseMode first posts or cancels any pending edit.
  CheckBrowseMode();
  DoBeforeScroll();
  InternalFirst();
  // InternalFirst positions before the first record, so one gmNext fetch reaches it; EOF ends up
  // true only for an empty data set.
  FHasRecord = GetRecord(gmNext) == grOK;
  FBOF = true;
  FEOF = !FHasRecord;
  CalculateFields();
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBrowseMode();
  DoBeforeScroll();
  InternalLast();
  // This mirrors First: after InternalLast one gmPrior fetch reaches the last record, and BOF is
  // true only when there is none.
  FHasRecord = GetRecord(gmPrior) == grOK;
  FEOF = true;
  FBOF = !FHasRecord;
  CalculateFields();
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

// Returns the signed number of records actually moved. Example: with three records and the cursor
// on the first, MoveBy(5) moves twice, the third fetch fails, EOF becomes true, and the result is
// 2. A positive move at EOF, or a negative move at BOF, returns 0 with no data event.
int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  int moved = 0;
  DoBeforeScroll();
  if ((distance > 0 && !FEOF) || (distance < 0 && !FBOF)) {
    FBOF = false;
    FEOF = false;
    for (; distance > 0; --distance, ++moved) {
      if (GetRecord(gmNext) != grOK) {
        FEOF = true;
        break;
      }
    }
    for (; distance < 0; ++distance, --moved) {
      if (GetRecord(gmPrior) != grOK) {
        FBOF = true;
        break;
      }
    }
    if (moved != 0) CalculateFields();
    // The sources get the signed count moved as the event's info, even when it is 0 because the
    // first fetch failed.
    DataEvent(deDataSetScroll, moved);
    DoAfterScroll();
  }
  return moved;
}

void TDataSet::SetRecNo(int value) {}

TBookmark TDataSet::GetBookmark() {
  // Empty when inactive, when there is no record, or while inserting.
  if (!Active() || !FHasRecord || FState == dsInsert) return TBookmark();
  return InternalGetBookmark();
}

void TDataSet::GotoBookmark(const TBookmark &bookmark) {
  // An empty bookmark is ignored, with no scroll events.
  if (bookmark.empty()) return;
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(bookmark);
  Resync();
  DoAfterScroll();
}

bool TDataSet::BookmarkValid(const TBookmark &bookmark) {
  return false;
}

// Orders bookmarks by TBookmark's own comparison operators.
int TDataSet::CompareBookmarks(const TBookmark &bookmark1, const TBookmark &bookmark2) {
  if (bookmark1 == bookmark2) return 0;
  return bookmark1 < bookmark2 ? -1 : 1;
}

// Resync and AfterRefresh run even when InternalRefresh throws, and the error is then rethrown.
void TDataSet::Refresh() {
  DoBeforeRefresh();
  CheckBrowseMode();
  try {
    InternalRefresh();
  } catch (...) {
    Resync();
    DoAfterRefresh();
    throw;
  }
  Resync();
  DoAfterRefresh();
}

void TDataSet::Resync() {
  // The record may have gone (deleted, cancelled insert): the one before it, else the first.
  FHasRecord = GetRecord(gmCurrent) == grOK || GetRecord(gmPrior) == grOK || GetRecord(gmNext) == grOK;
  // When no record is found, BOF and EOF are both true; after a successful Resync both are false.
  FBOF = FEOF = !FHasRecord;
  CalculateFields();
  DataEvent(deDataSetChange, 0);
}

// ---- Editing

void TDataSet::CheckOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent &errorEvent) {
  // Only EDatabaseError is caught. When no handler is assigned, the action stays daFail and the
  // error is rethrown; daAbort turns it into EAbort; any other action runs the operation again.
  for (;;) {
    try {
      (this->*operation)();
      return;
    } catch (EDatabaseError &e) {
      TDataAction action = daFail;
      if (errorEvent) errorEvent(this, e, action);
      if (action == daFail) throw;
      if (action == daAbort) throw EAbort(DBConsts::SOperationAborted);
    }
  }
}

void TDataSet::CheckCanModify() {
  if (!CanModify()) DatabaseError(DBConsts::SDataSetReadOnly, this);
}

// Only required, writable fkData fields that are null fail; the first such field raises.
void TDataSet::CheckRequiredFields() {
  for (TField *f : FFields->FList)
    if (f->Required() && !f->ReadOnly() && f->FieldKind() == fkData && f->IsNull())
      DatabaseErrorFmt(DBConsts::SFieldRequired, {f->DisplayName()});
}

// The base post only checks the required fields.
void TDataSet::InternalPost() {
  CheckRequiredFields();
}

// Already editing or inserting is a no-op, and editing with no current record becomes an insert.
// The state turns to dsEdit only after InternalEdit succeeds.
void TDataSet::Edit() {
  if (FState == dsEdit || FState == dsInsert) return;
  if (!FHasRecord) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeEdit();
  CheckOperation(&TDataSet::InternalEdit, OnEditError);
  CalculateFields();
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  DoAfterEdit();
}

void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeInsert();
  DoBeforeScroll();
}

// If calculating fields or OnNewRecord throws, the insert is undone and the cursor resynced.
// FModified is cleared after OnNewRecord, so a record holding only the defaults set there counts
// as unmodified, and CheckBrowseMode cancels rather than posts it.
void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  try {
    CalculateFields();
    DoOnNewRecord();
  } catch (...) {
    InternalCancel();
    SetState(dsBrowse);
    Resync();
    throw;
  }
  FModified = false;
  DataEvent(deDataSetChange, 0);
  DoAfterInsert();
  DoAfterScroll();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  InternalLast();
  InternalInsert();
  // The appended record sits after the last one, so EOF is true and BOF is false.
  FBOF = false;
  FEOF = true;
  EndInsertAppend();
}

void TDataSet::Post() {
  UpdateRecord();
  // UpdateRecord has already raised for a mode it does not accept; any other mode it accepts that
  // is not edit or insert ends here, after the deUpdateRecord event.
  if (FState != dsEdit && FState != dsInsert) return;
  DataEvent(deCheckBrowseMode, 0);
  DoBeforePost();
  CheckOperation(&TDataSet::InternalPost, OnPostError);
  SetState(dsBrowse);
  Resync();
  DoAfterPost();
}

// Outside edit and insert, this does nothing.
void TDataSet::Cancel() {
  if (FState != dsEdit && FState != dsInsert) return;
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeCancel();
  InternalCancel();
  SetState(dsBrowse);
  Resync();
  DoAfterCancel();
}

void TDataSet::Delete() {
  CheckActive();
  // Deleting a record being inserted, or in dsSetKey, is a cancel.
  if (FState == dsInsert || FState == dsSetKey) {
    Cancel();
    return;
  }
  if (!FHasRecord) DatabaseError(DBConsts::SDataSetEmpty, this);
  CheckCanModify();
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeDelete();
  DoBeforeScroll();
  CheckOperation(&TDataSet::InternalDelete, OnDeleteError);
  SetState(dsBrowse);
  Resync();
  DoAfterDelete();
  DoAfterScroll();
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode, 0);
  // A record with changes is posted and an unchanged one cancelled; dsSetKey is always posted.
  if (FState == dsEdit || FState == dsInsert) {
    UpdateRecord();
    if (FModified)
      Post();
    else
      Cancel();
  } else if (FState == dsSetKey) {
    Post();
  }
}

void TDataSet::UpdateRecord() {
  if (!dsEditModes.Contains(FState)) DatabaseError(DBConsts::SNotEditing, this);
  DataEvent(deUpdateRecord, 0);
}

// ---- Fields and values

TField *TDataSet::FieldByName(const std::string &fieldName) const {
  return FFields->FieldByName(fieldName);
}

void TDataSet::GetFieldNames(TStrings *list) {
  if (FFields->Count() > 0) {
    FFields->GetFieldNames(list);
    return;
  }
  FFieldDefs->Update();
  list->BeginUpdate();
  try {
    list->Clear();
    for (int i = 0; i < FFieldDefs->Count(); ++i) list->Add(FFieldDefs->Items(i)->Name());
  } catch (...) {
    list->EndUpdate();
    throw;
  }
  list->EndUpdate();
}

void TDataSet::GetFieldList(std::vector<TField *> &list, const std::string &fieldNames) const {
  for (const std::string &name : SplitList(fieldNames)) list.push_back(FieldByName(name));
}

Variant TDataSet::FieldValues(const std::string &fieldNames) const {
  // A name without ';' gives the field's own value; a list such as "A;B" gives a Variant array in
  // list order.
  if (fieldNames.find(';') == std::string::npos) return FieldByName(Trim(fieldNames))->Value();
  std::vector<TField *> fields;
  GetFieldList(fields, fieldNames);
  TVariantArray values;
  values.reserve(fields.size());
  for (TField *f : fields) values.push_back(f->Value());
  return VarArrayOf(std::move(values));
}

void TDataSet::SetFieldValues(const std::string &fieldNames, const Variant &value) {
  if (fieldNames.find(';') == std::string::npos) {
    FieldByName(Trim(fieldNames))->SetValue(value);
    return;
  }
  std::vector<TField *> fields;
  GetFieldList(fields, fieldNames);
  // The value is indexed by position, so it needs at least one element per listed field.
  for (size_t i = 0; i < fields.size(); ++i) fields[i]->SetValue(value[static_cast<int>(i)]);
}

TFieldClass TDataSet::GetFieldClass(TFieldType fieldType) {
  const int i = static_cast<int>(fieldType);
  // A type outside the table gives nullptr.
  return (i >= 0 && i < FieldTypeCount) ? DefaultFieldClasses[i] : nullptr;
}

Variant TDataSet::ReadFieldValue(TField *field) {
  if (FState == dsInactive) return Variant::Null();
  // An unset calculated value reads as Null, and so does failed GetFieldData.
  if (IsCalcKind(field)) return field->FCalcValue.IsEmpty() ? Variant::Null() : field->FCalcValue;
  Variant value;
  if (!GetFieldData(field, value)) return Variant::Null();
  return value;
}

bool TDataSet::ReadStoredValue(TField *field, TStoredValue &value) {
  // Inactive data sets and calculated or lookup fields have no stored value.
  if (FState == dsInactive || IsCalcKind(field)) return false;
  return GetStoredValue(field, value);
}

Variant TStoredValue::ToVariant() const {
  switch (Kind) {
    case Null: break;
    case Boolean: return Variant(AsBoolean);
    // Integer is narrowed to int and LargeInt kept as long long; DateTime is built from AsFloat,
    // and Bytes copies the characters of AsText.
    case Integer: return Variant(static_cast<int>(AsInteger));
    case LargeInt: return Variant(static_cast<long long>(AsInteger));
    case Float: return Variant(AsFloat);
    case DateTime: return Variant(TDateTime(AsFloat));
    case TimeStamp: return Variant(AsTimeStamp);
    case Text: return Variant(std::string(AsText));
    case Bytes: return Variant(TBytes(AsText.begin(), AsText.end()));
    case Boxed: return AsBoxed ? *AsBoxed : Variant::Null();
  }
  return Variant::Null();
}

void TDataSet::WriteFieldValue(TField *field, const Variant &value) {
  // Read-only data fields can still be written in dsSetKey and dsFilter. No deFieldChange is sent
  // in the calc, filter and new-value states, so computing fields neither marks the record
  // modified nor triggers a recalculation.
  if (!dsWriteModes.Contains(FState)) DatabaseError(DBConsts::SNotEditing, this);
  const bool calc = IsCalcKind(field);
  if (!calc && field->ReadOnly() && FState != dsSetKey && FState != dsFilter)
    DatabaseErrorFmt(DBConsts::SFieldReadOnly, {field->DisplayName()});
  Variant converted = field->ConvertValue(value);
  if (calc)
    field->FCalcValue = std::move(converted);
  else
    SetFieldData(field, converted);
  if (FState != dsCalcFields && FState != dsFilter && FState != dsNewValue)
    DataEvent(deFieldChange, FieldEventInfo(field));
}

void TDataSet::SetFieldData(TField *field, const Variant &value) {
  // In the base, writing a stored field raises SDataSetReadOnly.
  DatabaseError(DBConsts::SDataSetReadOnly, this);
}

// Reads a field's value as seen in another state by switching FState for the call only; fields
// that are neither fkData nor fkInternalCalc give Null.
Variant TDataSet::GetStateFieldValue(TDataSetState state, TField *field) {
  if (FState == dsInactive) return Variant::Null();
  if (field->FieldKind() != fkData && field->FieldKind() != fkInternalCalc) return Variant::Null();
  TTempState temp(FState, FDisableCount, state);
  return field->Value();
}

void TDataSet::SetStateFieldValue(TDataSetState state, TField *field, const Variant &value) {
  CheckActive();
  // Fields other than fkData are skipped silently.
  if (field->FieldKind() != fkData) return;
  TTempState temp(FState, FDisableCount, state);
  field->SetValue(value);
}

// This must be paired with RestoreState, passing back the returned state, so that FDisableCount
// returns to its value before the call.
TDataSetState TDataSet::SetTempState(TDataSetState value) {
  const TDataSetState saved = FState;
  FState = value;
  ++FDisableCount;
  return saved;
}

void TDataSet::RestoreState(TDataSetState value) {
  FState = value;
  --FDisableCount;
}

// Every real state change clears FModified.
void TDataSet::SetState(TDataSetState value) {
  if (FState == value) return;
  FState = value;
  FModified = false;
  DataEvent(deUpdateState, 0);
}

void TDataSet::CalculateFields() {
  if (!FHasCalcFields) return;
  for (TField *f : FFields->FList)
    if (IsCalcKind(f)) f->FCalcValue = Variant::Null();
  if (!FHasRecord && FState != dsInsert) return;
  // Under dsCalcFields, writes in OnCalcFields go to FCalcValue without field-change events.
  TTempState temp(FState, FDisableCount, dsCalcFields);
  DoOnCalcFields();
}

bool TDataSet::FilterRecord() {
  // Every record is accepted unless Filtered is set and a handler exists; the handler runs in
  // dsFilter.
  if (!FFiltered || !OnFilterRecord) return true;
  bool accept = true;
  TTempState temp(FState, FDisableCount, dsFilter);
  OnFilterRecord(this, accept);
  return accept;
}

// ---- Search

bool TDataSet::LocateRecord(const std::string &keyFields, const Variant &keyValues, TLocateOptions options,
                            bool stay, const std::function<void()> &onMatch) {
  CheckBrowseMode();
  std::vector<TField *> fields;
  GetFieldList(fields, keyFields);
  if (fields.empty()) return false;
  std::vector<Variant> keys;
  // One key field takes a scalar or a one-element array; several key fields need an array indexed
  // in field order.
  if (fields.size() == 1)
    keys.push_back(keyValues.IsArray() && keyValues.ArrayCount() == 1 ? keyValues[0] : keyValues);
  else
    for (size_t i = 0; i < fields.size(); ++i) keys.push_back(keyValues[static_cast<int>(i)]);

  // The cursor is put back when nothing is found, when stay is false, or when the scan throws.
  // Without a bookmark, a record that was current is fetched again as the current or prior one.
  const TBookmark saved = FHasRecord ? InternalGetBookmark() : TBookmark();
  auto restore = [&] {
    if (!saved.empty())
      InternalGotoBookmark(saved);
    else if (FHasRecord)
      FHasRecord = GetRecord(gmCurrent) == grOK || GetRecord(gmPrior) == grOK;
    CalculateFields();
  };
  bool found = false;
  try {
    InternalFirst();
    while (GetRecord(gmNext) == grOK) {
      CalculateFields();
      bool match = true;
      // Fields are compared in list order, stopping at the first mismatch.
      for (size_t i = 0; i < fields.size() && match; ++i) match = FieldMatches(fields[i], keys[i], options);
      if (match) {
        found = true;
        // onMatch runs on the matched record before any restore, which is how Lookup reads the
        // result fields there.
        if (onMatch) onMatch();
        break;
      }
    }
  } catch (...) {
    restore();
    throw;
  }
  if (!found || !stay) restore();
  return found;
}

bool TDataSet::Locate(const std::string &keyFields, const Variant &keyValues, TLocateOptions options) {
  CheckBrowseMode();
  DoBeforeScroll();
  const bool found = LocateRecord(keyFields, keyValues, options, true, nullptr);
  // AfterScroll and Resync happen only on a match; otherwise the cursor is back where it was.
  if (found) {
    Resync();
    DoAfterScroll();
  }
  return found;
}

Variant TDataSet::Lookup(const std::string &keyFields, const Variant &keyValues,
                         const std::string &resultFields) {
  Variant result = Variant::Null();
  // Gives Null when nothing matches; the cursor always returns and no scroll events fire.
  LocateRecord(keyFields, keyValues, TLocateOptions(), false, [&] { result = FieldValues(resultFields); });
  return result;
}

// ---- Data sources

void TDataSet::DisableControls() {
  // Calls nest; only the outermost call records the state and plans deDataSetChange for the
  // matching EnableControls.
  if (FDisableCount == 0) {
    FDisableState = FState;
    FEnableEvent = deDataSetChange;
  }
  ++FDisableCount;
}

void TDataSet::EnableControls() {
  // An extra EnableControls at zero is ignored. The last one sends deUpdateState if the state
  // changed, then the planned event, but only when the data set was active both before and now.
  if (FDisableCount == 0) return;
  if (--FDisableCount != 0) return;
  if (FDisableState != FState) DataEvent(deUpdateState, 0);
  if (FDisableState != dsInactive && FState != dsInactive) DataEvent(FEnableEvent, 0);
}

// Follows the master chain from source to data set to that set's own source. It returns true when
// the chain reaches this data set. Example: A's source is on B and B's source is on this one, so
// the result is true. The seen list stops on a loop that does not include this data set.
bool TDataSet::IsLinkedTo(const TDataSource *dataSource) const {
  std::vector<const TDataSet *> seen;
  while (dataSource) {
    const TDataSet *dataSet = dataSource->DataSet();
    if (!dataSet) break;
    if (dataSet == this) return true;
    if (Contains(seen, dataSet)) break;
    seen.push_back(dataSet);
    dataSource = dataSet->GetDataSource();
  }
  return false;
}

void TDataSet::GetDetailDataSets(std::vector<TDataSet *> &list) const {
  // Appends detail data sets without duplicates; the list is not cleared first.
  for (TDataSource *source : FDataSources)
    for (TDataLink *link : source->FDataLinks)
      if (auto *detail = dynamic_cast<TDetailDataLink *>(link))
        if (TDataSet *dataSet = detail->DetailDataSet(); dataSet && !Contains(list, dataSet))
          list.push_back(dataSet);
}

void TDataSet::DataEvent(TDataEvent event, intptr_t info) {
  switch (event) {
    case deFieldChange: {
      TField *field = EventInfoField(info);
      // Only fkData and fkInternalCalc changes mark the record modified; only fkData changes
      // recalculate, and then only with FAutoCalcFields set and outside dsSetKey.
      if (field && (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc)) FModified = true;
      if (field && field->FieldKind() == fkData && FAutoCalcFields && FState != dsSetKey) CalculateFields();
      break;
    }
    case dePropertyChange:
      FFieldDefs->SetUpdated(false);
      break;
    case deLayoutChange:
    case deFieldListChange:
      // Fields made or freed while controls are off: the links rebind at EnableControls.
      if (ControlsDisabled()) FEnableEvent = deLayoutChange;
      break;
    default:
      break;
  }
  if (ControlsDisabled() || FState == dsBlockRead) return;
  // The copy and the Contains check skip sources removed while the event runs; sources added
  // meanwhile get nothing this round.
  const std::vector<TDataSource *> sources = FDataSources;
  for (TDataSource *source : sources)
    if (Contains(FDataSources, source)) source->DataEvent(event, info);
}

// Keeps the source's back pointer and this list in step; RemoveDataSource undoes both.
void TDataSet::AddDataSource(TDataSource *dataSource) {
  FDataSources.push_back(dataSource);
  dataSource->FDataSet = this;
  dataSource->UpdateState();
}

void TDataSet::RemoveDataSource(TDataSource *dataSource) {
  dataSource->FDataSet = nullptr;
  FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), dataSource), FDataSources.end());
  dataSource->UpdateState();
}

// ---- Provider support

int TDataSet::PSExecuteStatement(const std::string &sql, TParams *params,
                                 TComponentPtr<TDataSet> *resultSet) {
  DatabaseError(DBConsts::SProviderSQLNotSupported, this);
}

// A ';'-separated list of the pfInKey field names, in field order; it is empty when there are
// none.
std::string TDataSet::PSGetKeyFields() {
  std::string result;
  for (TField *f : FFields->FList) {
    if (!f->ProviderFlags().Contains(pfInKey)) continue;
    if (!result.empty()) result += ';';
    result += f->FieldName();
  }
  return result;
}

EUpdateError TDataSet::PSGetUpdateException(const Exception &e, const EUpdateError *prior) {
  // The context is empty and the code 0; the prior error's code becomes the previous error.
  return EUpdateError(e.Message(), std::string(), 0, prior ? prior->ErrorCode() : 0);
}

void TDataSet::PSReset() {
  if (Active()) First();
}

// ---- Event hooks

#define PLEXARO_FIRE(Hook, Event) \
  void TDataSet::Hook() {         \
    if (Event) Event(this);       \
  }
// Each hook calls its event with this data set when the event is assigned.
PLEXARO_FIRE(DoBeforeOpen, BeforeOpen)
PLEXARO_FIRE(DoBeforeClose, BeforeClose)
PLEXARO_FIRE(DoAfterClose, AfterClose)
PLEXARO_FIRE(DoBeforeInsert, BeforeInsert)
PLEXARO_FIRE(DoAfterInsert, AfterInsert)
PLEXARO_FIRE(DoBeforeEdit, BeforeEdit)
PLEXARO_FIRE(DoAfterEdit, AfterEdit)
PLEXARO_FIRE(DoBeforePost, BeforePost)
PLEXARO_FIRE(DoAfterPost, AfterPost)
PLEXARO_FIRE(DoBeforeCancel, BeforeCancel)
PLEXARO_FIRE(DoAfterCancel, AfterCancel)
PLEXARO_FIRE(DoBeforeDelete, BeforeDelete)
PLEXARO_FIRE(DoAfterDelete, AfterDelete)
PLEXARO_FIRE(DoBeforeScroll, BeforeScroll)
PLEXARO_FIRE(DoAfterScroll, AfterScroll)
PLEXARO_FIRE(DoBeforeRefresh, BeforeRefresh)
PLEXARO_FIRE(DoAfterRefresh, AfterRefresh)
PLEXARO_FIRE(DoOnCalcFields, OnCalcFields)
PLEXARO_FIRE(DoOnNewRecord, OnNewRecord)
#undef PLEXARO_FIRE

void TDataSet::DoAfterOpen() {
  if (AfterOpen) AfterOpen(this);
  // AfterScroll follows AfterOpen only when there is a record.
  if (!IsEmpty()) DoAfterScroll();
}

}  // namespace Plexaro
