// The data-set core: construction of the internal provider and data set, the binding to a
// database by name, opening and closing, the statement text and its parameters, and the
// marking of key fields. The generated statements of immediate updates are in
// ImmediateUpdates.cpp.
#include "src/KZQDbTables/DBDataSet.h"

#include "platform/db/DBConsts.h"
#include "platform/dbx/DbxConsts.h"
#include "src/KZQDbTables/Database.h"
#include "src/KZQDbTables/FieldClasses.h"
#include "src/KZQDbTables/Session.h"
#include "src/KZQMetadata/KeyFields.h"

namespace Plexaro {

int KZQDefaultPacketRecords = 100;

// ---- Construction and destruction

TKZQDBDataSet::TKZQDBDataSet(TComponent *owner)
    : TCustomClientDataSet(owner),
      FSQL(std::make_unique<TStringList>()),
      FErrorList(std::make_unique<TStringList>()),
      FKeyFieldNames(std::make_unique<TStringList>()) {}

TKZQDBDataSet::~TKZQDBDataSet() = default;

void TKZQDBDataSet::AfterConstruction() {
  TCustomClientDataSet::AfterConstruction();
  FAutoRefresh = false;
  CreateInternalProvider();
  CreateInternalDataSet();
  SetUpdateMode(upWhereAll);
  FDataLink = CreateDataLink();
  FSQL->OnChange = [this](TObject *sender) { QueryChanged(sender); };
  SetReadOnly(true);
  SetObjectView(false);
  SetPacketRecords(KZQDefaultPacketRecords);
  SetCacheBlobs(true);
  FExpIndex = false;
}

void TKZQDBDataSet::BeforeDestruction() {
  Destroying();
  try {
    Close();
  } catch (...) {
    // Destruction goes on; the data set is closed in any case.
  }
  FreeLiveUpdateQueries();
  Unbind();
  FDataLink.reset();
  FSQL->OnChange = nullptr;
  TCustomClientDataSet::BeforeDestruction();
}

void TKZQDBDataSet::CreateInternalProvider() {
  FProvider = Create<TKZQDataSetProvider>(this);
  FProvider->SetName(Name() + "_InternalProvider");
  FProvider->OnUpdateError = [this](TObject *sender, TCustomClientDataSet *dataSet, EUpdateError &e,
                                    TUpdateKind updateKind, TResolverResponse &response) {
    ProviderUpdateError(sender, dataSet, e, updateKind, response);
  };
  FProvider->BeforeUpdateRecord = [this](TObject *sender, TDataSet *sourceDS, TCustomClientDataSet *deltaDS,
                                         TUpdateKind updateKind, bool &applied) {
    ProviderBeforeUpdateRecord(sender, sourceDS, deltaDS, updateKind, applied);
  };
  FProvider->AfterUpdateRecord = [this](TObject *sender, TDataSet *sourceDS, TCustomClientDataSet *deltaDS,
                                        TUpdateKind updateKind) {
    ProviderAfterUpdateRecord(sender, sourceDS, deltaDS, updateKind);
  };
  FProvider->SetOptions(FProvider->Options() + TProviderOptions{poPropogateChanges, poRetainServerOrder});
  SetProvider(FProvider);
}

void TKZQDBDataSet::CreateInternalDataSet() {
  FInternalDataSet = GetInternalDataSetClass()->Create(this);
  FInternalDataSet->SetName(Name() + "_InternalDataSet");
  FreeNotification(FInternalDataSet);
  FInternalDataSet->BeforeOpen = [this](TDataSet *) {
    FKeyFieldNamesRead = false;
    try {
      ReadKeyFieldNames();
    } catch (const std::exception &) {
      // Asked again once the statement has run, whose own failure comes first.
      FKeyFieldNames->Clear();
    }
  };
  FInternalDataSet->AfterOpen = [this](TDataSet *dataSet) { AfterInternalDataSetOpen(dataSet); };
  FProvider->SetDataSet(FInternalDataSet);
}

void TKZQDBDataSet::Notification(TComponent *component, TOperation operation) {
  TCustomClientDataSet::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == FDatabase) {
    FDatabase = nullptr;
    if (FInternalDataSet && !ComponentState().Contains(csDestroying)) FInternalDataSet->SetSQLConnection(nullptr);
  }
  if (component == FInternalDataSet) FInternalDataSet = nullptr;
  if (component == FUpdateObject) FUpdateObject = nullptr;
  if (component == FProvider) FProvider = nullptr;
}

// ---- Binding to a database

TKZQSession *TKZQDBDataSet::GetSession() { return KZQSession(); }

void TKZQDBDataSet::Unbind() {
  if (!FDatabase) return;
  FDatabase->UnRegisterClient(this);
  RemoveFreeNotification(FDatabase);
  FDatabase = nullptr;
}

void TKZQDBDataSet::RefreshConnection() {
  if (FDatabase) FDatabase->UnRegisterClient(this);
  if (!FDatabaseName.empty()) {
    if (!FDatabase) {
      FDatabase = GetSession()->FindDatabase(FDatabaseName);
      FreeNotification(FDatabase);
    }
    FDatabase->RegisterClient(this);
  } else if (FDatabase) {
    RemoveFreeNotification(FDatabase);
    FDatabase = nullptr;
  }
  FInternalDataSet->SetSQLConnection(FDatabase ? FDatabase->SQLConnection() : nullptr);
}

TKZQDatabase *TKZQDBDataSet::GetDatabase() {
  if (!FDatabase) RefreshConnection();
  return FDatabase;
}

void TKZQDBDataSet::SetDatabaseName(const std::string &value) {
  if (ComponentState().Contains(csReading)) {
    FDatabaseName = value;
    return;
  }
  if (value == FDatabaseName) return;
  CheckInactive();
  FDatabaseName = value;
  Unbind();
  RefreshConnection();
}

// ---- Properties

void TKZQDBDataSet::SetCachedUpdates(bool value) {
  if (value == FCachedUpdates) return;
  FCachedUpdates = value;
  UpdateReadOnly();
}

void TKZQDBDataSet::UpdateReadOnly() { SetReadOnly(!FCachedUpdates); }

void TKZQDBDataSet::SetAutoRefresh(bool value) {
  CheckInactive();
  FAutoRefresh = value;
}

bool TKZQDBDataSet::CacheBlobs() const { return !FProvider->Options().Contains(poFetchBlobsOnDemand); }

void TKZQDBDataSet::SetCacheBlobs(bool value) {
  TProviderOptions options = FProvider->Options();
  if (value)
    options.Exclude(poFetchBlobsOnDemand);
  else
    options.Include(poFetchBlobsOnDemand);
  FProvider->SetOptions(options);
}

TUpdateMode TKZQDBDataSet::GetUpdateMode() const { return FProvider->UpdateMode(); }

void TKZQDBDataSet::SetUpdateMode(TUpdateMode value) { FProvider->SetUpdateMode(value); }

bool TKZQDBDataSet::GetParamCheck() const { return FInternalDataSet->ParamCheck(); }

void TKZQDBDataSet::SetParamCheck(bool value) { FInternalDataSet->SetParamCheck(value); }

TFieldDefs &TKZQDBDataSet::GetFieldDefs() { return FInternalDataSet->FieldDefs(); }

void TKZQDBDataSet::SetFieldDefs(const TFieldDefs *value) { FInternalDataSet->SetFieldDefs(value); }

TDataSource *TKZQDBDataSet::GetDataSource() const { return FDataLink ? FDataLink->DataSource() : nullptr; }

void TKZQDBDataSet::SetDataSource(TDataSource *value) {
  if (value && IsLinkedTo(value)) DatabaseError(DBConsts::SCircularDataLink, this);
  if (FDataLink) FDataLink->SetDataSource(value);
}

TFieldClass TKZQDBDataSet::GetFieldClass(TFieldType fieldType) {
  const int index = static_cast<int>(fieldType);
  return index >= 0 && index < KZQFieldClassCount ? KZQDefaultFieldClasses[index] : nullptr;
}

void TKZQDBDataSet::FetchAll() {
  if (Eof()) return;
  CheckBrowseMode();
  Last();
}

bool TKZQDBDataSet::Locate(const std::string &keyFields, const Variant &keyValues, TLocateOptions options) {
  CheckActive();
  return TCustomClientDataSet::Locate(keyFields, keyValues, options);
}

// ---- Opening and closing

void TKZQDBDataSet::SetActive(bool value) {
  if (value && !Active() && !ComponentState().Contains(csReading)) {
    RefreshConnection();
    SetProvider(FProvider);
  }
  TCustomClientDataSet::SetActive(value);
  if (!value && FProvider) SetProvider(FProvider);
}

void TKZQDBDataSet::ConnectDatabase(TKZQDatabase &database) {
  if (!database.Connected()) database.Open();
  if (FInternalDataSet->ParseParamsInDialect()) {
    TParams kept;
    kept.Assign(&Params());
    Params().Assign(&FInternalDataSet->Params());
    Params().AssignValues(kept);
  }
}

void TKZQDBDataSet::OpenCursor(bool infoQuery) {
  SetProvider(FProvider);
  if (!FInternalDataSet->SQLConnection()) RefreshConnection();
  SetParamsFromMaster();
  CheckParams();
  if (!FDatabase) DatabaseError(DbxConsts::SMissingSQLConnection);
  TKZQDatabase *database = FDatabase;
  database->ShowSQLWait();
  try {
    ConnectDatabase(*database);
    FInternalDataSet->Params().AssignValues(Params());
    TCustomClientDataSet::OpenCursor(infoQuery);
  } catch (...) {
    database->HideSQLWait();
    throw;
  }
  database->HideSQLWait();
}

void TKZQDBDataSet::CloseCursor() {
  // The default fields go with the cursor; nothing may keep pointing at them.
  FAutoIncField = nullptr;
  FStoredFieldValues.clear();
  FIdentityRead = false;
  if (FInternalDataSet) FInternalDataSet->Close();
  TCustomClientDataSet::CloseCursor();
  if (FDatabase) FDatabase->DataSetClosed();
}

void TKZQDBDataSet::DoAfterClose() {
  TCustomClientDataSet::DoAfterClose();
  FreeLiveUpdateQueries();
}

// The auto-increment field is known before AfterOpen fires, so a record a handler posts there
// gets its identity.
void TKZQDBDataSet::DoAfterOpen() {
  StoreAutoincFieldReference();
  TCustomClientDataSet::DoAfterOpen();
}

void TKZQDBDataSet::DoAfterDelete() {
  TCustomClientDataSet::DoAfterDelete();
  if (!FCachedUpdates) MergeChangeLog();
}

void TKZQDBDataSet::DoBeforeDelete() {
  TCustomClientDataSet::DoBeforeDelete();
  StoreFieldValues();
}

void TKZQDBDataSet::DoBeforeEdit() {
  TCustomClientDataSet::DoBeforeEdit();
  StoreFieldValues();
}

void TKZQDBDataSet::CloseOpen() {
  DisableControls();
  try {
    Close();
    Open();
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
}

// ---- Statement text and parameters

void TKZQDBDataSet::QueryChanged(TObject *) {
  FreeLiveUpdateQueries();
  if (Active()) {
    CancelUpdates();
    Close();
  }
  FKeyFieldNames->Clear();
  FKeyFieldNamesRead = false;
  if (GetParamCheck() || ComponentState().Contains(csDesigning)) {
    FInternalDataSet->Params().AssignValues(Params());
    TParams kept;
    kept.Assign(&FInternalDataSet->Params());
    UpdateInternalCommandText(FSQL->Text());
    FInternalDataSet->Params().AssignValues(kept);
  } else {
    UpdateInternalCommandText(FSQL->Text());
  }
  Params().Assign(&FInternalDataSet->Params());
}

// The SQL data set parses the parameters of a text without a connection, so a data set that
// has no database yet takes its statement as well.
void TKZQDBDataSet::UpdateInternalCommandText(const std::string &text) {
  if (!ComponentState().Contains(csLoading)) RefreshConnection();
  FInternalDataSet->SetCommandText(text);
}

void TKZQDBDataSet::SetParamsFromMaster() {
  TDataSource *source = GetDataSource();
  if (!source || !source->DataSet()) return;
  TDataSet *master = source->DataSet();
  master->FieldDefs().Update();
  for (int i = 0; i < Params().Count(); ++i) {
    TParam *param = Params().Items(i);
    TField *field = master->FindField(param->Name());
    if (!field) continue;
    param->AssignFieldValue(field, field->Value());
    param->SetParamType(ptInput);
  }
}

void TKZQDBDataSet::CheckParams() {
  for (int i = 0; i < Params().Count(); ++i) {
    TParam *param = Params().Items(i);
    if (param->DataType() != ftDateTime && param->DataType() != ftTimeStamp) continue;
    if (param->IsNull()) {
      param->SetDataType(ftTimeStamp);
      continue;
    }
    const Variant value = param->AsVariant();
    param->SetAsSQLTimeStamp(value.AsSQLTimeStamp());
  }
}

void TKZQDBDataSet::CopyParamsPreservingParamType(const TParams &source, TParams &dest) {
  dest.Assign(&source);
  for (int i = 0; i < source.Count() && i < dest.Count(); ++i) dest.Items(i)->SetParamType(source.Items(i)->ParamType());
}

// ---- Key fields

void TKZQDBDataSet::AfterInternalDataSetOpen(TDataSet *) {
  SetProviderFlags();
  FKeyFieldNamesRead = false;  // the next open asks again
}

// The key is read before the internal data set runs its statement: a result read as it comes
// may hold the connection until its last row, and a question asked after it would have the
// whole result read first.
void TKZQDBDataSet::ReadKeyFieldNames() {
  if (ReadOnly() || FKeyFieldNamesRead || FKeyFieldNames->Count() != 0) return;
  const std::string table = GetTableName();
  if (!table.empty()) GetKeyFieldNames(GetDatabase(), table, FKeyFieldNames.get());
  FKeyFieldNamesRead = true;
}

void TKZQDBDataSet::SetProviderFlags() {
  if (ReadOnly()) return;
  ReadKeyFieldNames();
  for (int i = 0; i < FKeyFieldNames->Count(); ++i) {
    TField *field = FInternalDataSet->FieldByName(FKeyFieldNames->Strings(i));
    field->SetProviderFlags(field->ProviderFlags() + TProviderFlags{pfInKey});
  }
  ExcludeForeignColumns();
}

// An expression, or a column of another table than the one written to, has no column of that
// table to set or compare: it takes no part in generated statements. When no column comes from
// the table by name (a view, whose columns the driver traces to the tables below it), only the
// expressions are left out.
void TKZQDBDataSet::ExcludeForeignColumns() {
  std::string table;
  for (const TSqlToken &t : TokenizeSql(GetTableName())) table = t.Identifier();
  if (table.empty()) return;
  bool tableSeen = false;
  for (TField *field : FInternalDataSet->Fields()) {
    const Dbx::ColumnDesc *column = FInternalDataSet->ColumnOf(field);
    tableSeen = tableSeen || (column && SameText(column->BaseTable, table));
  }
  for (TField *field : FInternalDataSet->Fields()) {
    const Dbx::ColumnDesc *column = FInternalDataSet->ColumnOf(field);
    if (!column) continue;
    const bool expression = column->BaseColumn.empty();
    if (expression || (tableSeen && !SameText(column->BaseTable, table)))
      field->SetProviderFlags(field->ProviderFlags() - TProviderFlags{pfInUpdate, pfInWhere, pfInKey});
  }
}

// ---- Hooks of the update paths

// By field index, so names with blanks, quotes or ";" and columns of equal names all keep
// their values. A delete that begins while the record is edited stores the record as it is
// stored, not the pending edit.
// The values as stored, so the WHERE of the statement finds a CHAR value with its blanks.
void TKZQDBDataSet::StoreFieldValues() {
  FStoredFieldValues.clear();
  const TStoredValuesScope stored(this);
  const bool editing = State() == dsEdit;
  for (TField *field : Fields()) {
    Variant value = editing && field->FieldKind() == fkData
                        ? TCustomClientDataSet::GetStateFieldValue(dsCurValue, field)
                        : field->Value();
    if (value.IsEmpty()) value = Variant::Null();
    FStoredFieldValues.push_back(std::move(value));
  }
}

// An auto-increment field, or a 64-bit whole number the server numbers itself (its field
// class holds 64 bits, so it is no auto-increment field).
void TKZQDBDataSet::StoreAutoincFieldReference() {
  FAutoIncField = nullptr;
  for (TField *field : Fields()) {
    if (field->DataType() == ftAutoInc || dynamic_cast<TAutoIncField *>(field)) {
      FAutoIncField = field;
      return;
    }
  }
  if (!FInternalDataSet) return;
  for (TField *field : Fields()) {
    if (field->DataType() != ftLargeint || field->FieldKind() != fkData) continue;
    const Dbx::ColumnDesc *column = FInternalDataSet->ColumnOf(field->FieldName());
    if (column && column->AutoIncrement) {
      FAutoIncField = field;
      return;
    }
  }
}

void TKZQDBDataSet::FreeLiveUpdateQueries() {
  for (TLiveQuery *live : {&FLiveDelete, &FLiveInsert, &FLiveModify}) {
    live->Query.reset();
    // Spare statements stay prepared on the server (Firebird holds the table in use), so they
    // go with the query.
    live->Spares.clear();
    live->Statement = TLiveStatement();
  }
}

void TKZQDBDataSet::ProviderAfterUpdateRecord(TObject *, TDataSet *, TCustomClientDataSet *deltaDS,
                                              TUpdateKind updateKind) {
  if (updateKind != ukInsert || !FAutoIncField || !deltaDS) return;
  // A value the program gave was inserted as it is; only a Null one was chosen by the server.
  TField *field = deltaDS->FindField(FAutoIncField->FieldName());
  if (field && field->NewValue().IsEmptyOrNull()) SetAutoIncField(field);
}

void TKZQDBDataSet::ProviderUpdateError(TObject *, TCustomClientDataSet *, EUpdateError &e, TUpdateKind,
                                        TResolverResponse &response) {
  FErrorList->Add(e.Message());
  response = rrAbort;
}

void TKZQDBDataSet::DoBeforeApplyUpdates(Variant &ownerData) {
  if (BeforeApplyUpdates) BeforeApplyUpdates(this);
  TCustomClientDataSet::DoBeforeApplyUpdates(ownerData);
}

void TKZQDBDataSet::DoAfterApplyUpdates(Variant &ownerData) {
  if (AfterApplyUpdates) AfterApplyUpdates(this);
  TCustomClientDataSet::DoAfterApplyUpdates(ownerData);
}

}  // namespace Plexaro
