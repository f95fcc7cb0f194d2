// TDataSet: the framework's data set, a state machine over a cursor that descendants supply
// through virtual steps. README.md beside this file describes each step a descendant overrides.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/DBError.h"
#include "platform/db/FieldDefs.h"
#include "platform/db/Fields.h"
#include "platform/db/IndexDefs.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Set.h"
#include "platform/rtl/Variant.h"

namespace Plexaro {

class TServerDialect;

class TDataSet;
class TDataSource;
class TParams;
class TStrings;

enum TDataSetState {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsCurValue,
  dsBlockRead,
  dsInternalCalc,
  dsOpening,
};
using TDataSetStates = TSet<TDataSetState>;
inline constexpr TDataSetStates dsEditModes{dsEdit, dsInsert, dsSetKey};
inline constexpr TDataSetStates dsWriteModes{dsEdit,   dsInsert,   dsSetKey,      dsCalcFields,
                                             dsFilter, dsNewValue, dsInternalCalc};

// A value of a field as its data set stores it, read without building a Variant. Text and Bytes
// view the data set's own bytes, Boxed points to a value it holds: both stay valid until the
// data set moves, changes or closes.
struct TStoredValue {
  enum TKind : uint8_t {
    Null, Boolean, Integer, LargeInt, Float, DateTime, TimeStamp, Text, Bytes,
    Boxed,  // any value, held by the data set as a Variant
  };
  TKind Kind = Null;
  union {
    bool AsBoolean;
    int64_t AsInteger;  // Integer (32 bits) and LargeInt
    double AsFloat;     // Float, and DateTime as a TDateTime's days
  };
  TSQLTimeStamp AsTimeStamp{};
  std::string_view AsText;  // Text and Bytes
  const Variant *AsBoxed = nullptr;
  TStoredValue() : AsInteger(0) {}
  // The value as GetFieldData gives it (Null for Null).
  Variant ToVariant() const;
};

// What a data set tells its data sources. The info of deFieldChange and deRecordChange is the
// TField concerned (or none), of deDataSetScroll the distance moved, of deConnectChange
// whether the connection is connecting.
enum TDataEvent {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deLayoutChange,
  deUpdateRecord,
  deUpdateState,
  deCheckBrowseMode,
  dePropertyChange,
  deFieldListChange,
  deFocusControl,
  deParentScroll,
  deConnectChange,
  deReconcileError,
  deDisabledStateChange,
};
inline intptr_t FieldEventInfo(TField *field) {
  return reinterpret_cast<intptr_t>(field);
}
inline TField *EventInfoField(intptr_t info) {
  return reinterpret_cast<TField *>(info);
}

enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };

enum TLocateOption { loCaseInsensitive, loPartialKey };
using TLocateOptions = TSet<TLocateOption>;
enum TFilterOption { foCaseInsensitive, foNoPartialCompare };
using TFilterOptions = TSet<TFilterOption>;
enum TDataAction { daFail, daAbort, daRetry };

enum TUpdateMode { upWhereAll, upWhereChanged, upWhereKeyOnly };
enum TUpdateKind { ukModify, ukInsert, ukDelete };
enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
using TUpdateStatusSet = TSet<TUpdateStatus>;
enum TUpdateAction { uaFail, uaAbort, uaSkip, uaRetry, uaApplied };

// An opaque position of a record; empty means none. Only the data set that made it reads it.
using TBookmark = TBytes;

using TDataSetNotifyEvent = std::function<void(TDataSet *dataSet)>;
using TDataSetErrorEvent = std::function<void(TDataSet *dataSet, EDatabaseError &e, TDataAction &action)>;
using TFilterRecordEvent = std::function<void(TDataSet *dataSet, bool &accept)>;

// The data set keeps the state, the position flags (Bof, Eof, whether there is a current
// record) and the fields; the descendant keeps the records, the cursor and the edit buffer.
// The descendant's cursor is always on the current record: every step below reads or moves
// that one cursor. Destroy it through FreeComponent (or an owner), so that BeforeDestruction
// closes it while the whole object is alive.
class TDataSet : public TComponent {
 public:
  explicit TDataSet(TComponent *owner);
  ~TDataSet() override;
  void BeforeDestruction() override;

  // ---- Opening and closing
  bool Active() const { return FState != dsInactive && FState != dsOpening; }
  // Opening: BeforeOpen, OpenCursor, browse state, DoAfterOpen (AfterOpen, then AfterScroll
  // when there is a record). Closing: BeforeClose, inactive state, CloseCursor, AfterClose.
  // While the component is read from a stream the value is kept for Loaded.
  virtual void SetActive(bool value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const { return FState; }
  // EDatabaseError "Cannot perform this operation on a closed dataset", naming the data set.
  virtual void CheckActive();
  // EDatabaseError "Cannot perform this operation on an open dataset"; in design mode the data
  // set is closed instead.
  void CheckInactive();
  bool DefaultFields() const { return FDefaultFields; }
  void Loaded() override;  // opens when Active was set while reading

  // ---- Navigation (each leaves a pending edit through CheckBrowseMode first)
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  int MoveBy(int distance);  // the number of records moved, negative backwards
  bool Bof() const { return FBOF; }
  bool Eof() const { return FEOF; }
  bool IsEmpty() const { return !FHasRecord && FState != dsInsert; }
  int RecordCount() { return GetRecordCount(); }
  int RecNo() { return GetRecNo(); }
  virtual void SetRecNo(int value);  // the base does nothing
  TBookmark GetBookmark();           // empty when there is no current record or no bookmark support
  void GotoBookmark(const TBookmark &bookmark);
  virtual bool BookmarkValid(const TBookmark &bookmark);
  virtual int CompareBookmarks(const TBookmark &bookmark1, const TBookmark &bookmark2);
  void Refresh();
  // Re-reads the current record after the cursor moved under the data set (post, cancel,
  // delete, a descendant's own move), then tells the data sources of a data-set change.
  virtual void Resync();

  // ---- Editing
  void Edit();    // on an empty data set: Insert
  void Insert();  // a new record before the current one
  void Append();  // a new record after the last one
  void Post();
  void Cancel();
  void Delete();  // in insert state: Cancel
  // A pending edit is posted when modified, else cancelled.
  void CheckBrowseMode();
  // Asks the data links to write their pending values (deUpdateRecord).
  void UpdateRecord();
  bool CanModify() { return GetCanModify(); }
  bool Modified() const { return FModified; }

  // ---- Fields
  TFields &Fields() { return *FFields; }
  const TFields &Fields() const { return *FFields; }
  int FieldCount() const { return FFields->Count(); }
  TFieldDefs &FieldDefs() { return *FFieldDefs; }
  void SetFieldDefs(const TFieldDefs *value) { FFieldDefs->Assign(value); }
  TIndexDefs &IndexDefs() { return *FIndexDefs; }
  TField *FindField(std::string_view fieldName) const { return FFields->FindField(fieldName); }
  // EDatabaseError "Field '%s' not found", naming the data set.
  TField *FieldByName(const std::string &fieldName) const;
  // The field names, or the definition names (brought up to date) when there are no fields.
  void GetFieldNames(TStrings *list);
  // The fields named in a ";"-separated list, in that order (FieldByName errors).
  void GetFieldList(std::vector<TField *> &list, const std::string &fieldNames) const;
  // One field's value, or for "A;B" an array of the values in that order.
  Variant FieldValues(const std::string &fieldNames) const;
  void SetFieldValues(const std::string &fieldNames, const Variant &value);
  // The class of a new field of a type; the base reads DefaultFieldClasses.
  virtual TFieldClass GetFieldClass(TFieldType fieldType);

  // ---- Search. The key is one value, or an array with one value per field of "A;B".
  // Locate moves to the first matching record (BeforeScroll always, AfterScroll when found)
  // and stays where it was when none matches; Lookup returns the result fields of the match
  // (Null when none) and leaves the position alone. Both need bookmarks to return.
  virtual bool Locate(const std::string &keyFields, const Variant &keyValues, TLocateOptions options);
  virtual Variant Lookup(const std::string &keyFields, const Variant &keyValues,
                         const std::string &resultFields);

  // ---- Data sources
  // Nested: while disabled no data source hears anything; the last EnableControls reports a
  // state change when the state changed and one data-set change when open before and after.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return FDisableCount != 0; }
  // True when the data source, or a master of its data set's chain, is this data set's.
  bool IsLinkedTo(const TDataSource *dataSource) const;
  // The master source of this data set; the base has none.
  virtual TDataSource *GetDataSource() const { return nullptr; }
  TDataSource *DataSource() const { return GetDataSource(); }
  // The data sets that detail data links attached to this data set's sources follow.
  void GetDetailDataSets(std::vector<TDataSet *> &list) const;
  virtual void DataEvent(TDataEvent event, intptr_t info);

  // ---- Stored properties (kept for descendants; the base filters nothing)
  const std::string &Filter() const { return FFilterText; }
  void SetFilter(const std::string &value) { SetFilterText(value); }
  virtual void SetFilterText(const std::string &value) { FFilterText = value; }
  bool Filtered() const { return FFiltered; }
  virtual void SetFiltered(bool value) { FFiltered = value; }
  TFilterOptions FilterOptions() const { return FFilterOptions; }
  virtual void SetFilterOptions(TFilterOptions value) { FFilterOptions = value; }
  bool ObjectView() const { return FObjectView; }
  void SetObjectView(bool value) { FObjectView = value; }
  bool AutoCalcFields() const { return FAutoCalcFields; }
  void SetAutoCalcFields(bool value) { FAutoCalcFields = value; }

  // ---- Values of the current record
  // The value of a data field in the current record (the edit buffer while editing), by the
  // state the data set is in (dsOldValue, dsCurValue and dsNewValue among them). False: no
  // value (Null).
  virtual bool GetFieldData(TField *field, Variant &value) = 0;
  // The same value as the data set stores it, for readers that need no Variant (a field's
  // typed readers, a copy): true when the data set answers for this field now. The answer is
  // the value GetFieldData gives, except that a data set may answer a time stamp it holds for
  // a date-time field it shows converted (the reader converts it when it needs the other
  // form). False (the base): read through GetFieldData.
  virtual bool GetStoredValue(TField *field, TStoredValue &value) {
    (void)field;
    (void)value;
    return false;
  }
  // Stores a value already converted by the field; the base refuses (read-only data set).
  virtual void SetFieldData(TField *field, const Variant &value);
  // The state values of a field: the base reads or writes the field in that temporary state,
  // so GetFieldData / SetFieldData see it; fields without a column give Null.
  virtual Variant GetStateFieldValue(TDataSetState state, TField *field);
  virtual void SetStateFieldValue(TDataSetState state, TField *field, const Variant &value);

  // ---- Provider support: what a provider asks of the data set it reads and resolves to
  virtual std::string PSGetTableName() { return std::string(); }
  // Runs one statement; with resultSet the rows it returns. The base raises "SQL not supported".
  virtual int PSExecuteStatement(const std::string &sql, TParams *params,
                                 TComponentPtr<TDataSet> *resultSet = nullptr);
  virtual bool PSInTransaction() { return false; }
  virtual void PSStartTransaction() {}
  virtual void PSEndTransaction(bool commit) {}
  virtual std::string PSGetKeyFields();  // the fields marked pfInKey, joined by ";"
  virtual EUpdateError PSGetUpdateException(const Exception &e, const EUpdateError *prior);
  virtual bool PSIsSQLBased() { return false; }
  virtual void PSReset();  // back to the first record when open
  virtual TParams *PSGetParams() { return nullptr; }
  virtual void PSSetParams(TParams *params) {}
  virtual void PSSetCommandText(const std::string &commandText) {}
  virtual std::string PSGetQuoteChar() { return std::string(); }
  // The dialect of the server the statements go to (its reserved words among it); nullptr
  // when the data set has none at hand (no server, or not connected).
  virtual const TServerDialect *PSGetDialect() { return nullptr; }
  // The statement text the data set reads its rows with; empty when it reads no statement
  // (a table by name, a procedure).
  virtual std::string PSGetCommandText() { return std::string(); }
  // True when the data set applied the change itself; the base leaves it to the provider.
  virtual bool PSUpdateRecord(TUpdateKind updateKind, TDataSet *delta) { return false; }

  // ---- Events
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent BeforeRefresh, AfterRefresh, OnCalcFields;
  TDataSetErrorEvent OnDeleteError, OnEditError;
  TFilterRecordEvent OnFilterRecord;
  TDataSetNotifyEvent OnNewRecord;
  TDataSetErrorEvent OnPostError;

 protected:
  // ---- Cursor steps
  // infoQuery: only InternalInitFieldDefs (for FieldDefs.Update on a closed data set);
  // otherwise the open: InternalOpen, InternalInitFieldDefs, CreateFields (no persistent
  // fields), BindFields, InternalFirst and the first GetRecord(gmNext).
  virtual void OpenCursor(bool infoQuery = false);
  // InternalClose, then the fields are unbound and default fields freed. Runs also after a
  // failed or an info-only open, so InternalClose must cope with a cursor not (fully) open.
  virtual void CloseCursor();
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() const = 0;
  virtual void InternalInitFieldDefs() {}  // fill FieldDefs from the cursor
  // FieldDefs.Update's hook: InternalInitFieldDefs on an open cursor, else an info-only open.
  virtual void InitFieldDefs();
  virtual void CreateFields();
  virtual void BindFields(bool binding);
  void DestroyFields();
  // InternalFirst and InternalLast put the cursor on the crack before the first and after the
  // last record. GetRecord moves it to the next or prior record (gmCurrent: checks that it is
  // on one) and answers grOK; when there is none it answers grEOF / grBOF (or grError) and
  // leaves the cursor where it was.
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual TGetResult GetRecord(TGetMode mode) = 0;
  virtual int GetRecordCount() { return -1; }
  virtual int GetRecNo() { return -1; }
  virtual TBookmark InternalGetBookmark() { return TBookmark(); }  // of the current record
  virtual void InternalGotoBookmark(const TBookmark &bookmark) {}
  virtual void InternalRefresh() {}
  // Editing steps: InternalEdit fills the edit buffer from the current record; InternalInsert
  // starts an empty one at the cursor (before the current record, or after the last when the
  // cursor is past it, as Append puts it); InternalPost (after the base's required-field
  // check) stores the buffer and leaves the cursor on the stored record; InternalCancel drops
  // the buffer of an edit or insert; InternalDelete removes the current record (dropping an
  // edit) and leaves the cursor on the record that followed it, or past the last.
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  virtual void InternalPost();
  virtual void InternalCancel() {}
  virtual void InternalDelete() {}
  virtual bool GetCanModify() { return true; }

  // ---- Event hooks: each fires its event; descendants add to them
  virtual void DoBeforeOpen();
  virtual void DoAfterOpen();  // AfterOpen, then AfterScroll when there is a record
  virtual void DoBeforeClose();
  virtual void DoAfterClose();
  virtual void DoBeforeInsert();
  virtual void DoAfterInsert();
  virtual void DoBeforeEdit();
  virtual void DoAfterEdit();
  virtual void DoBeforePost();
  virtual void DoAfterPost();
  virtual void DoBeforeCancel();
  virtual void DoAfterCancel();
  virtual void DoBeforeDelete();
  virtual void DoAfterDelete();
  virtual void DoBeforeScroll();
  virtual void DoAfterScroll();
  virtual void DoBeforeRefresh();
  virtual void DoAfterRefresh();
  virtual void DoOnCalcFields();
  virtual void DoOnNewRecord();

  // ---- Helpers for descendants
  void SetState(TDataSetState value);  // tells the data sources when it changes
  // A temporary state (no notifications) and its end; used for state values and filters.
  TDataSetState SetTempState(TDataSetState value);
  void RestoreState(TDataSetState value);
  void SetModified(bool value) { FModified = value; }
  // EDatabaseError "Cannot modify a read-only dataset" unless CanModify.
  void CheckCanModify();
  // EDatabaseError "Field '%s' must have a value" for a required, writable data field that is
  // Null.
  void CheckRequiredFields();
  // Recomputes the calculated fields of the current record (OnCalcFields in dsCalcFields).
  void CalculateFields();
  // OnFilterRecord for the cursor's record, in dsFilter; True without a handler or filter.
  bool FilterRecord();

 private:
  friend class TField;
  friend class TFieldDefs;
  friend class TDataSource;

  void DoInternalOpen();
  void BeginInsertAppend();
  void EndInsertAppend();
  void CheckOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent &errorEvent);
  void ReadCurrentRecord(TGetMode first);
  Variant ReadFieldValue(TField *field);
  // GetStoredValue where the data set reads its data fields (not while inactive, nor for a
  // calculated field).
  bool ReadStoredValue(TField *field, TStoredValue &value);
  void WriteFieldValue(TField *field, const Variant &value);
  void AddDataSource(TDataSource *dataSource);
  void RemoveDataSource(TDataSource *dataSource);
  // Scans the records from the first for a match; onMatch runs on the matching record. The
  // cursor goes back to where it was unless stay is set and a record matched.
  bool LocateRecord(const std::string &keyFields, const Variant &keyValues, TLocateOptions options, bool stay,
                    const std::function<void()> &onMatch);

  std::unique_ptr<TFields> FFields;
  std::unique_ptr<TFieldDefs> FFieldDefs;
  std::unique_ptr<TIndexDefs> FIndexDefs;
  std::vector<TDataSource *> FDataSources;
  TDataSetState FState = dsInactive;
  TDataSetState FDisableState = dsInactive;
  TDataEvent FEnableEvent = deDataSetChange;
  int FDisableCount = 0;
  bool FBOF = true;
  bool FEOF = true;
  bool FHasRecord = false;  // the cursor is on a record
  bool FModified = false;
  bool FDefaultFields = false;
  bool FHasCalcFields = false;
  bool FStreamedActive = false;
  bool FFiltered = false;
  bool FObjectView = false;
  bool FAutoCalcFields = true;
  TFilterOptions FFilterOptions;
  std::string FFilterText;
};

}  // namespace Plexaro
