// The stored procedure: handing its name to the internal data set, execution with output
// values, preparation, parameter look-up and copying, and opening a procedure that returns
// rows.
#include "src/KZQDbTables/StoredProc.h"

#include "src/KZQDbTables/Database.h"

namespace Plexaro {

TKZQStoredProc::TKZQStoredProc(TComponent *owner) : TKZQDBDataSet(owner) {}

void TKZQStoredProc::AfterConstruction() {
  TKZQDBDataSet::AfterConstruction();
  FBindMode = pbByName;
  FOverload = 0;
  SetReadOnly(true);
}

void TKZQStoredProc::CreateInternalDataSet() {
  TKZQDBDataSet::CreateInternalDataSet();
  InternalDataSet()->SetCommandType(ctStoredProc);
}

std::unique_ptr<TDataLink> TKZQStoredProc::CreateDataLink() { return std::make_unique<TDetailDataLink>(); }

void TKZQStoredProc::DefineProperties(TFiler *filer) {
  TKZQDBDataSet::DefineProperties(filer);
  filer->DefineProperty(
      "ParamData", [this](TReader &reader) { ReadParamData(reader); },
      [this](TWriter &writer) { WriteParamData(writer); }, ParamsContainData(filer));
}

TKZQDatabase *TKZQStoredProc::OpenDatabase() {
  if (DatabaseName().empty()) return nullptr;
  TKZQDatabase *database = Database();
  if (!database->Connected()) database->Open();
  return database;
}

bool TKZQStoredProc::NameHandedOver() const { return InternalDataSet()->CommandText() == FStoredProcName; }

// The values go with the name, so the parameters that the server lists under the same names
// keep them.
void TKZQStoredProc::HandOverName() {
  TKZQInternalSQLDataSet *internal = InternalDataSet();
  internal->Params().Assign(&Params());
  internal->SetCommandText(FStoredProcName);
  Params().Assign(&internal->Params());
}

void TKZQStoredProc::SetStoredProcName(const std::string &value) {
  if (value == FStoredProcName) return;
  RefreshConnection();
  FStoredProcName = value;
  if (DatabaseName().empty()) return;
  TKZQDatabase *database = Database();
  if (database->Connected()) {
    HandOverName();
    return;
  }
  const TComponentState state = ComponentState();
  if (state.Contains(csDesigning) && !state.Contains(csLoading)) {
    database->Open();
    HandOverName();
  }
}

void TKZQStoredProc::ExecProc() {
  RefreshConnection();
  CheckParams();
  TKZQDatabase *database = DatabaseName().empty() ? nullptr : Database();
  if (database) database->ShowSQLWait();
  try {
    if (database && !database->Connected()) database->Open();
    // The internal data set learns the name (and reads the server's list), but what is sent is
    // Params as the program holds them: an empty list sends no parameters.
    if (database && !NameHandedOver()) InternalDataSet()->SetCommandText(FStoredProcName);
    TKZQInternalSQLDataSet *internal = InternalDataSet();
    CopyParamsPreservingParamType(Params(), internal->Params());
    internal->ExecSQL(false);
    Params().AssignValues(internal->Params());
  } catch (...) {
    if (database) database->HideSQLWait();
    throw;
  }
  if (database) database->HideSQLWait();
}

TParam *TKZQStoredProc::ParamByName(const std::string &value) {
  RefreshConnection();
  if (OpenDatabase() && !NameHandedOver()) HandOverName();
  return Params().ParamByName(value);
}

bool TKZQStoredProc::Prepared() {
  RefreshConnection();
  return InternalDataSet()->Prepared();
}

void TKZQStoredProc::SetPrepared(bool value) {
  RefreshConnection();
  if (value && OpenDatabase() && !NameHandedOver()) HandOverName();
  InternalDataSet()->SetPrepared(value);
}

void TKZQStoredProc::CopyParams(TParams *value) {
  PLEXARO_ASSERT(value != nullptr);
  if (Prepared() || Params().Count() > 0) {
    value->Assign(&Params());
    return;
  }
  SetPrepared(true);
  try {
    value->Assign(&Params());
  } catch (...) {
    SetPrepared(false);
    throw;
  }
  SetPrepared(false);
}

// A renamed procedure is described afresh before it opens: the database is opened for that
// here rather than only later in the core's opening.
void TKZQStoredProc::OpenCursor(bool infoQuery) {
  TKZQInternalSQLDataSet *internal = InternalDataSet();
  if (internal->Active()) internal->Close();
  if (!NameHandedOver() && OpenDatabase()) {
    HandOverName();
  } else {
    internal->Params().Assign(&Params());
    internal->SetCommandText(FStoredProcName);
  }
  TKZQDBDataSet::OpenCursor(infoQuery);
}

}  // namespace Plexaro
