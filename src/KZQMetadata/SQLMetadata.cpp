// The SQL metadata data set: connection handling, the schema settings and the open.
#include "src/KZQMetadata/SQLMetadata.h"

#include "platform/db/DBError.h"
#include "platform/dbclient/DBClientConsts.h"
#include "src/KZQMetadata/KeyFields.h"
#include "src/KZQMetadata/MetadataNamesInternal.h"

namespace Plexaro {

namespace {
constexpr const char *InternalDataSetSuffix = "QJWMetaDataSet";
}  // namespace

TKZQSQLMetadata::TKZQSQLMetadata(TComponent *owner) : TKZQCustomCachedDataSet(owner) {
  FDataSet = Make<TSQLDataSet>();
  FDataSet->SetName(Name() + InternalDataSetSuffix);
  OwnProvider()->SetDataSet(FDataSet.get());
  TCustomClientDataSet::SetReadOnly(true);
}

TKZQSQLMetadata::~TKZQSQLMetadata() {
  // Normally closed already (BeforeDestruction); the internal data set must outlive the open set.
  if (Active()) {
    try {
      Close();
    } catch (...) {
    }
  }
  FMetadataNames = nullptr;
  FDataSet.reset();
  FSQLConnection.reset();
}

void TKZQSQLMetadata::SetName(const std::string &name) {
  TKZQCustomCachedDataSet::SetName(name);
  FDataSet->SetName(name + InternalDataSetSuffix);
}

// ---- The connection

TSQLConnection *TKZQSQLMetadata::GetConnection() const {
  if (FSQLConnection) return FSQLConnection.get();
  return FDataSet->SQLConnection();
}

void TKZQSQLMetadata::SetConnection(TSQLConnection *value) {
  // The names follow the metadata version of the connection given, which may have connected
  // to another driver since they were made.
  FMetadataNames = nullptr;
  if (value == FDataSet->SQLConnection()) return;
  CheckInactive();
  // The own connection given back (after DBConnection := nil) is attached again, not freed.
  if (value && value != FSQLConnection.get()) SetConnectionName(std::string());
  FDataSet->SetSQLConnection(value);
}

std::string TKZQSQLMetadata::GetConnectionName() const {
  if (FSQLConnection) return FSQLConnection->ConnectionName();
  return std::string();
}

void TKZQSQLMetadata::FreeOwnConnection() {
  if (FDataSet->SQLConnection() == FSQLConnection.get()) FDataSet->SetSQLConnection(nullptr);
  FSQLConnection.reset();
}

void TKZQSQLMetadata::SetConnectionName(const std::string &value) {
  if (value.empty()) {
    if (FSQLConnection) FreeOwnConnection();
    return;
  }
  CheckInactive();
  // A connection given from outside is only let go: others may be using it.
  if (FDataSet->SQLConnection() && FDataSet->SQLConnection() != FSQLConnection.get())
    FDataSet->SetSQLConnection(nullptr);
  if (FSQLConnection) {
    FSQLConnection->Close();
    if (FSQLConnection->ConnectionName() == value) {
      FDataSet->SetSQLConnection(FSQLConnection.get());
      return;
    }
    FreeOwnConnection();
  }
  TComponentPtr<TSQLConnection> connection = Make<TSQLConnection>();
  connection->SetLoadParamsOnConnect(true);
  connection->SetConnectionName(value);
  FSQLConnection = std::move(connection);
  FDataSet->SetSQLConnection(FSQLConnection.get());
}

bool TKZQSQLMetadata::IsMetadataVersion40() const {
  if constexpr (Build::IsOldestBuild) {
    return false;
  } else {
    const TSQLConnection *connection = GetConnection();
    if (!connection) return false;
    const TDBXConnection *dbx = connection->DBXConnection();
    return dbx && dbx->DatabaseMetaData().MetaDataVersion() == "4.0";
  }
}

const TKZQMetadataNames *TKZQSQLMetadata::GetMetadataNames() {
  if (!FMetadataNames) FMetadataNames = CreateMetadataNames(IsMetadataVersion40());
  return FMetadataNames;
}

// ---- The schema settings

void TKZQSQLMetadata::CloseOpen() {
  Close();
  Open();
}

void TKZQSQLMetadata::SetFType(TSchemaType value) {
  if (value == FType) return;
  FType = value;
  if (Active()) CloseOpen();
}

void TKZQSQLMetadata::SetObjectName(const std::string &value) {
  if (value == FObjectName) return;
  FObjectName = value;
  if (Active()) CloseOpen();
}

void TKZQSQLMetadata::SetPattern(const std::string &value) {
  if (value == FPattern) return;
  FPattern = value;
  if (Active()) CloseOpen();
}

void TKZQSQLMetadata::SetSchemaName(const std::string &value) {
  if (value == FSchemaName) return;
  FSchemaName = value;
  if (Active()) CloseOpen();
}

// ---- Opening and closing

void TKZQSQLMetadata::SetActive(bool value) {
  FMetadataNames = nullptr;
  if (!value) {
    TKZQCustomCachedDataSet::SetActive(false);
    return;
  }
  if (ComponentState().Contains(csLoading) || Active()) return;
  FDataSet->SetSchemaInfo(FType, AdjustSchemaInfoObjName(FObjectName), FPattern);
  FDataSet->SetSchemaName(FSchemaName);
  FDataSet->Close();
  TKZQCustomCachedDataSet::SetActive(true);
}

#if !PLEXARO_OLDEST_BUILD
void TKZQSQLMetadata::UpdateFieldDefsRequired(TFieldDefs *fieldDefs) {
  if (Active()) First();
  else Open();
  const TKZQMetadataNames *names = MetadataNames();
  while (!Eof()) {
    try {
      const std::string column = FieldByName(names->META_COLUMN_NAME())->AsString();
      TFieldDef *def = fieldDefs->Find(column);
      def->SetRequired(FieldByName(names->META_COLUMN_NULLABLE())->AsInteger() == 0);
    } catch (const Exception &) {
      // A row that names no definition of the list, or lacks a column, is passed over.
    }
    Next();
  }
}
#endif

void TKZQSQLMetadata::CloneCursor(TCustomClientDataSet *source, bool reset, bool keepSettings) {
  auto *metadata = dynamic_cast<TKZQSQLMetadata *>(source);
  if (!metadata) DatabaseError(DBClientConsts::SCloneConnectionInvalid);
  // The connection first: refused while this set is open, it leaves everything as it was.
  SetConnection(metadata->GetConnection());
  OwnProvider()->SetDataSet(metadata->OwnProvider()->DataSet());
  TKZQCustomCachedDataSet::CloneCursor(source, reset, keepSettings);
}

}  // namespace Plexaro
