// TKZQDBDataSet, the base of the suite's data sets: a client data set fed by its own provider
// over an internal SQL data set that runs on the pooled connection of the database its
// DatabaseName names. Posts and deletes go to the server at once by generated SQL unless the
// data set caches its updates.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/DataSource.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/dbclient/ClientDataSet.h"
#include "platform/dbx/SqlDataSet.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Strings.h"
#include "src/KZQDbTables/InternalSQLDataSet.h"
#include "src/KZQDbTables/UpdateSQL.h"

namespace Plexaro {

class TKZQDatabase;
class TKZQQueryDataLink;
class TKZQSession;

// The kinds of logged record a cached data set shows (UpdateRecordTypes), one per update status.
enum TUpdateRecordType { rtModified, rtInserted, rtDeleted, rtUnmodified };
using TUpdateRecordTypes = TSet<TUpdateRecordType>;

// The internal provider of a suite data set.
class TKZQDataSetProvider : public TDataSetProvider {
 public:
  using TDataSetProvider::TDataSetProvider;
};

// The PacketRecords every new suite data set starts with.
extern int KZQDefaultPacketRecords;

using TUpdateErrorEvent =
    std::function<void(TDataSet *dataSet, EDatabaseError &e, TUpdateKind updateKind, TUpdateAction &action)>;
using TUpdateRecordEvent = std::function<void(TDataSet *dataSet, TUpdateKind updateKind, TUpdateAction &action)>;

// Created through Create<T> (or Make<T>): the internal provider, the internal data set and the
// data link are made by virtual steps in AfterConstruction, so a subclass's overrides take
// part. A subclass that changes what the construction set (ReadOnly, for instance) does so in
// its own AfterConstruction after calling this one's.
class TKZQDBDataSet : public TCustomClientDataSet {
 public:
  explicit TKZQDBDataSet(TComponent *owner);
  ~TKZQDBDataSet() override;
  void AfterConstruction() override;
  // Closes the data set (telling its database), drops the generated statements and leaves
  // its database while the whole object is alive.
  void BeforeDestruction() override;

  // ---- Published
  // Opening binds to the database first and attaches the internal provider.
  void SetActive(bool value) override;
  bool CachedUpdates() const { return FCachedUpdates; }
  // A changed value runs UpdateReadOnly.
  void SetCachedUpdates(bool value);
  bool AutoRefresh() const { return FAutoRefresh; }
  // "Cannot perform this operation on an open dataset" while open.
  void SetAutoRefresh(bool value);
  const std::string &DatabaseName() const { return FDatabaseName; }
  // A changed name (case counts) on a closed data set binds it to the database the session
  // finds for the new name; while read from a stream the name is only stored.
  virtual void SetDatabaseName(const std::string &value);
  const std::string &SessionName() const { return FSessionName; }
  void SetSessionName(const std::string &value) { FSessionName = value; }
  bool QualifiedFieldNames() const { return FQualifiedFieldNames; }
  void SetQualifiedFieldNames(bool value) { FQualifiedFieldNames = value; }
  // Stored only; the suite never calls them.
  TUpdateErrorEvent OnUpdateError;
  TUpdateRecordEvent OnUpdateRecord;
  // The suite's apply events (the client data set's own remote events are not published).
  TDataSetNotifyEvent BeforeApplyUpdates, AfterApplyUpdates;

  // ---- Public
  // Binds first when unbound; nullptr when DatabaseName is empty.
  TKZQDatabase *Database() { return GetDatabase(); }
  // True: blob values come with their rows (the provider's poFetchBlobsOnDemand is off).
  bool CacheBlobs() const;
  void SetCacheBlobs(bool value);
  bool ExpIndex() const { return FExpIndex; }
  TKZQSession *DBSession() { return GetSession(); }
  // Fetches every remaining packet unless the data set is at its end.
  void FetchAll();
  bool Locate(const std::string &keyFields, const Variant &keyValues, TLocateOptions options) override;
  // The master source of the data link; nullptr without one.
  TDataSource *GetDataSource() const override;
  // The entry of KZQDefaultFieldClasses for the type.
  TFieldClass GetFieldClass(TFieldType fieldType) override;
  std::string PSGetTableName() override { return GetTableName(); }

  // The field definitions of the internal data set, where the rows come from.
  TFieldDefs &GetFieldDefs();
  void SetFieldDefs(const TFieldDefs *value);
  TKZQInternalSQLDataSet *InternalDataSet() const { return FInternalDataSet; }
  TKZQDataSetProvider *InternalProvider() const { return FProvider; }

  // How a field name is written in a generated statement: in double quotes (embedded ones
  // doubled) when it holds a blank or a dot, is one of the words ADMIN, UPDATE, INSERT,
  // DELETE, USER, DESC, ORDER, WHERE (without case), or is no plain identifier (which takes
  // in the reserved words of the connected driver's dialect, and a lower-case letter where
  // the server reads bare names in upper case).
  std::string QualifiedFieldName(const std::string &fieldName) const;
  // The parameter name derived from a field name: blanks and dots become "_", and ADMIN
  // (without case) gets a leading "@".
  std::string QualifiedParamName(const std::string &fieldName) const;
  // The connected driver, which knows the dialect of generated statements; nullptr while none is.
  Dbx::Connection *DialectConnection() const;
  // The rules by which a name needs quotes in that dialect (none while no driver is connected).
  TIdentifierRules IdentifierRules() const;

  // Dest becomes a copy of Source, each parameter with the ParamType of Source's at its place.
  static void CopyParamsPreservingParamType(const TParams &source, TParams &dest);

 protected:
  // Opens the database when it is closed (so its alias's parameters reach the connection), then
  // reads a text given before the connect again in the server's dialect; where that finds other
  // parameter names the list follows, with the values set so far.
  void ConnectDatabase(TKZQDatabase &database);
  void Notification(TComponent *component, TOperation operation) override;
  void OpenCursor(bool infoQuery = false) override;
  void CloseCursor() override;
  void DoAfterClose() override;
  void DoAfterDelete() override;
  void DoAfterOpen() override;
  void DoAfterPost() override;
  void DoBeforeDelete() override;
  void DoBeforeEdit() override;
  void DoBeforeApplyUpdates(Variant &ownerData) override;
  void DoAfterApplyUpdates(Variant &ownerData) override;
  // Not cached: the generated statement runs first, and the client's own post or delete
  // follows only when the server took the change.
  void InternalDelete() override;
  void InternalPost() override;

  // ---- New virtual steps
  virtual void PrepareCursor() {}
  virtual void *CreateHandle() { return nullptr; }
  // Reads the connection's last identity into field: its NewValue in cached mode, else its
  // value (and the internal data set's LastAutoIncValue).
  virtual void SetAutoIncField(TField *field);
  virtual void ProviderBeforeUpdateRecord(TObject *sender, TDataSet *sourceDS, TCustomClientDataSet *deltaDS,
                                          TUpdateKind updateKind, bool &applied);
  virtual void ProviderAfterUpdateRecord(TObject *sender, TDataSet *sourceDS, TCustomClientDataSet *deltaDS,
                                         TUpdateKind updateKind);
  // The table the data set's rows come from and its generated statements write to; empty in
  // the base. The name reaches statements as given when it is a well-formed (possibly
  // quoted, possibly qualified) name, else quoted whole.
  virtual std::string GetTableName() { return std::string(); }
  virtual void CreateInternalDataSet();
  virtual TKZQInternalSQLDataSetClass GetInternalDataSetClass() { return TKZQInternalSQLDataSet::ClassRef(); }
  virtual void CreateInternalProvider();
  // ReadOnly := not CachedUpdates.
  virtual void UpdateReadOnly();
  // The master link; none in the base.
  virtual std::unique_ptr<TDataLink> CreateDataLink() { return nullptr; }

  // ---- For the subclasses
  // The stream property "ParamData" of the query and the stored procedure.
  // The collection marker, then the parameters into Params.
  void ReadParamData(TReader &reader);
  // Params as a collection.
  void WriteParamData(TWriter &writer);
  // Whether Params are written: they differ from the ancestor's, or without an ancestor there
  // is at least one.
  bool ParamsContainData(TFiler *filer);

  TStrings *SQL() const { return FSQL.get(); }
  void SetSQL(const TStrings *value) { FSQL->Assign(value); }
  bool GetParamCheck() const;
  void SetParamCheck(bool value);
  // "Circular datalinks are not allowed" when this data set is linked to the source.
  void SetDataSource(TDataSource *value);
  TDataLink *DataLink() const { return FDataLink.get(); }
  TUpdateMode GetUpdateMode() const;
  void SetUpdateMode(TUpdateMode value);
  // Binds to the database of DatabaseName (found or made by the session) and hands its pooled
  // connection to the internal data set.
  void RefreshConnection();
  TKZQDatabase *GetDatabase();
  TKZQSession *GetSession();
  void SetParamsFromMaster();
  // Date-time parameters become time-stamp parameters with the same moment.
  void CheckParams();
  // The OnChange of SQL: an open data set drops its change log and closes; the key list and
  // generated statements go; the parameters are parsed anew, keeping the values of those
  // whose names stay (with ParamCheck or in design mode).
  void QueryChanged(TObject *sender);
  void UpdateInternalCommandText(const std::string &text);
  void CloseOpen();
  void AfterInternalDataSetOpen(TDataSet *dataSet);
  void ReadKeyFieldNames();  // once an open
  // Marks the key columns of the table pfInKey on the internal data set (writable data sets).
  void SetProviderFlags();
  void ExcludeForeignColumns();
  void StoreFieldValues();
  void StoreAutoincFieldReference();
  void FreeLiveUpdateQueries();
  void ProviderUpdateError(TObject *sender, TCustomClientDataSet *dataSet, EUpdateError &e,
                           TUpdateKind updateKind, TResolverResponse &response);

  // ---- Immediate updates by generated SQL
  bool UseFieldInUpdate(TField *field, const Variant &storedValue) const;
  bool UseFieldInWhere(TField *field, TUpdateMode updateMode, const Variant &storedValue) const;
  std::string GetUpdateSQLClause();
  std::string GetUpdateWhereSQLClause(const std::string &paramPrefix, TUpdateMode updateMode);
  std::string GetLiveModifySQL();
  std::string GetLiveDeleteSQL();
  std::string GetLiveInsertSQL();
  void LiveModifyRecord();
  void LiveInsertRecord();
  void LiveDeleteRecord();
  void CallRefreshRecord();

  TStringList *KeyFieldNames() const { return FKeyFieldNames.get(); }
  TStringList *ErrorList() const { return FErrorList.get(); }
  TField *AutoIncField() const { return FAutoIncField; }
  // The values of every field, by index, when the current edit or delete began.
  const std::vector<Variant> &StoredFieldValues() const { return FStoredFieldValues; }

 private:
  friend class TKZQQueryDataLink;
  friend class TKZQBatchMove;  // its copy path writes the generated insert itself

  // A generated statement: the text with ":name" parameters as it reads, the text the driver
  // runs with one "?" per parameter, and what each "?" takes, fixed when it was generated.
  struct TLiveBinding {
    int FieldIndex;  // in Fields
    bool Stored;     // the value stored when the edit or delete began, else the current one
  };
  struct TLiveStatement {
    std::string Text;
    std::string ExecText;
    std::vector<TLiveBinding> Bindings;
    void AddText(const std::string &text);
    void AddParam(const std::string &name, int fieldIndex, bool stored);
  };
  struct TLiveQuery {
    TComponentPtr<TSQLQuery> Query;
    TLiveStatement Statement;
    // Queries prepared earlier for other texts (other NULL patterns), by text, newest last;
    // dropped when Query is.
    std::vector<std::pair<std::string, TComponentPtr<TSQLQuery>>> Spares;
  };

  Variant StoredValue(int index) const;
  std::string StatementTableName();
  void AppendSetClause(TLiveStatement &statement);
  void AppendWhereClause(TLiveStatement &statement, const std::string &paramPrefix, TUpdateMode updateMode);
  TLiveStatement BuildModifyStatement();
  TLiveStatement BuildDeleteStatement();
  TLiveStatement BuildInsertStatement();
  // Gives the query the statement (creating the query on the database's connection at first
  // use) and prepares it; a failure frees the query, so the next use starts afresh.
  void SetLiveStatement(TLiveQuery &live, TLiveStatement statement);
  int RunLiveQuery(TLiveQuery &live);
  // Runs a modify or delete that must touch exactly one row; outside a transaction of the
  // caller it runs in one of its own, rolled back before message is raised.
  void RunSingleRowStatement(TLiveQuery &live, const char *message);
  void Unbind();

  TKZQInternalSQLDataSet *FInternalDataSet = nullptr;  // owned as a component
  TKZQDatabase *FDatabase = nullptr;                   // not owned; cleared when it dies
  TKZQDataSetProvider *FProvider = nullptr;            // owned as a component
  std::unique_ptr<TStringList> FSQL;
  std::string FDatabaseName;
  std::string FSessionName;
  bool FCachedUpdates = false;
  std::unique_ptr<TDataLink> FDataLink;
  std::unique_ptr<TStringList> FErrorList;
  bool FAutoRefresh = false;
  std::unique_ptr<TStringList> FKeyFieldNames;
  bool FKeyFieldNamesRead = false;  // asked for in this open already (BeforeOpen of the internal set)
  bool FExpIndex = false;
  TLiveQuery FLiveDelete, FLiveInsert, FLiveModify;
  std::vector<Variant> FStoredFieldValues;
  TField *FAutoIncField = nullptr;  // one of this data set's fields while open
  bool FQualifiedFieldNames = false;
  bool FIdentityRead = false;  // the last post was an insert that read an identity

  // ---- Cached updates
 public:
  TKZQUpdateSQL *UpdateObject() const { return FUpdateObject; }
  // The update object's DataSet becomes this data set (one replaced keeps its own); then
  // UpdateReadOnly, also for nullptr.
  void SetUpdateObject(TKZQUpdateSQL *value);
  // Posts a pending edit and sends the change log through the internal provider, record by
  // record; the first failing record ends the run with "Update error: "..."". The log stays
  // until CommitUpdates merges the provider's answer, or CancelUpdates drops it.
  void ApplyUpdates();
  // Merges the answer of the last successful ApplyUpdates into the change log; nothing
  // without one.
  void CommitUpdates();
  bool UpdatesPending() const { return ChangeCount() > 0; }
  // ApplyUpdates after leaving the edit; when the provider committed its own transaction the
  // log is committed too, inside a transaction of the caller it stays for CommitUpdates.
  void FlushBuffers();
  // Empty on a closed data set; "Not in cached update mode" on an open one that does not
  // cache (and for every write).
  TUpdateRecordTypes UpdateRecordTypes() { return GetUpdateRecordTypes(); }
  void SetUpdateRecordTypes(TUpdateRecordTypes value);
  // OldValue, CurValue and NewValue: "Not in cached update mode" unless the data set caches.
  Variant GetStateFieldValue(TDataSetState state, TField *field) override;
  void SetStateFieldValue(TDataSetState state, TField *field, const Variant &value) override;

 protected:
  void CheckCachedUpdateMode();
  TUpdateRecordTypes GetUpdateRecordTypes();
  // The provider's answer kept for CommitUpdates; empty when there is none.
  const TReconcileData &ReconcileData() const { return FReconcileData; }

 private:
  friend class TKZQDatabase;  // drops the answers of a multi-set apply it rolled back

  TKZQUpdateSQL *FUpdateObject = nullptr;  // not owned; cleared when it dies
  TReconcileData FReconcileData;
};

}  // namespace Plexaro
