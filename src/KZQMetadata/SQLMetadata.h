// TKZQSQLMetadata: a read-only cached data set listing the tables, the columns of a table or
// the indexes of a table of a dbExpress connection, through its own internal SQL data set.
#pragma once

#include <string>

#include "plexaro_build.h"
#include "platform/dbx/SqlConnection.h"
#include "platform/dbx/SqlDataSet.h"
#include "src/KZQDBLocal/CachedDataSet.h"
#include "src/KZQMetadata/MetadataNames.h"

namespace Plexaro {

class TDataSource;

// The connection is one given from outside (DBConnection) or the set's own, made from a
// connection name of the connection definitions (ConnectionName); both are set only while
// the set is closed. A change of a schema setting while open runs the schema query again.
class TKZQSQLMetadata : public TKZQCustomCachedDataSet {
 public:
  explicit TKZQSQLMetadata(TComponent *owner);
  ~TKZQSQLMetadata() override;

  // Renames the internal data set too: <name>QJWMetaDataSet.
  void SetName(const std::string &name) override;

  // ---- Fixed, read-only
  const std::string &CommandText() const { return FCommandText; }
  TDataSource *MasterSource() const { return FMasterSource; }
  const std::string &MasterFields() const { return FMasterFields; }
  bool ObjectView() const { return FObjectView; }
  bool ReadOnly() const { return GetReadOnly(); }  // always True

  // ---- The connection
  // The own connection when there is one, else the internal data set's.
  TSQLConnection *DBConnection() const { return GetConnection(); }
  void SetDBConnection(TSQLConnection *value) { SetConnection(value); }
  std::string ConnectionName() const { return GetConnectionName(); }
  void SetConnectionName(const std::string &value);

  // ---- The schema query; an equal value (case counts) changes nothing
  TSchemaType SchemaInfoType() const { return FType; }
  void SetSchemaInfoType(TSchemaType value) { SetFType(value); }
  const std::string &SchemaInfoObjectName() const { return FObjectName; }
  void SetSchemaInfoObjectName(const std::string &value) { SetObjectName(value); }
  const std::string &SchemaInfoPattern() const { return FPattern; }
  void SetSchemaInfoPattern(const std::string &value) { SetPattern(value); }
  const std::string &SchemaName() const { return FSchemaName; }
  void SetSchemaName(const std::string &value);

  // The names of the rows' columns for the connection's metadata version, fixed from the
  // first read until the set next opens or closes. Never null; the object is shared.
  const TKZQMetadataNames *MetadataNames() { return GetMetadataNames(); }
  // True while DBConnection is connected to a driver reporting the metadata version "4.0".
  bool IsMetadataVersion40() const;
#if !PLEXARO_OLDEST_BUILD
  // Marks the definitions named by this column list's rows required when their column is not
  // nullable, and the others not required. Opens the set (or goes to its first row) and
  // leaves it after its last row; an error within a row passes that row over.
  void UpdateFieldDefsRequired(TFieldDefs *fieldDefs);
#endif

  // Opening gives the internal data set the schema query; while the component is loaded from
  // a form nothing opens (Active is never stored).
  void SetActive(bool value) override;
  // Only from another TKZQSQLMetadata, whose internal data set and connection this one takes.
  void CloneCursor(TCustomClientDataSet *source, bool reset, bool keepSettings = false) override;

 protected:
  TSQLConnection *GetConnection() const;
  void SetConnection(TSQLConnection *value);
  std::string GetConnectionName() const;
  bool GetReadOnly() const { return TCustomClientDataSet::ReadOnly(); }
  void SetFType(TSchemaType value);
  void SetObjectName(const std::string &value);
  void SetPattern(const std::string &value);
  const TKZQMetadataNames *GetMetadataNames();
  void CloseOpen();

 private:
  using TCustomClientDataSet::SetCommandText;
  using TCustomClientDataSet::SetReadOnly;
  using TDataSet::SetObjectView;

  void FreeOwnConnection();

  std::string FCommandText;
  TDataSource *FMasterSource = nullptr;
  std::string FMasterFields;
  bool FObjectView = false;
  TComponentPtr<TSQLDataSet> FDataSet;
  TComponentPtr<TSQLConnection> FSQLConnection;
  TSchemaType FType = stNoSchema;
  std::string FObjectName;
  std::string FPattern;
  std::string FSchemaName;
  const TKZQMetadataNames *FMetadataNames = nullptr;
};

}  // namespace Plexaro
