// TdmMetaData, the schema metadata data module both programs share: a source and a target
// database opened by alias, the table, column and index lists of each side, and the rows of the
// source's current table.
#pragma once

#include <string>

#include "platform/rtl/Classes.h"

namespace Plexaro {

class TDataSet;
class TKZQDatabase;
class TKZQSQLMetadata;
class TKZQTable;

// Each side is either disconnected (its lists closed, its schema name empty) or connected (its
// lists on the database's pooled connection, its schema name derived from the driver). The
// column and index lists (and, on the source side, DataTable) follow the current row of the
// side's table list; they are open only while ShowMetaDetails is True and otherwise keep the
// name of the last current table. The module catches nothing: failures of connecting, of the
// schema queries and of opening DataTable reach whoever caused them.
class TdmMetaData : public TComponent {
 public:
  // Creates the nine components, named as their fields, and binds their handlers.
  explicit TdmMetaData(TComponent *owner);

  // ---- Published components, owned by the module
  TKZQDatabase *SQLMetaData = nullptr;  // the source, "DbxConfig"
  TKZQSQLMetadata *tbTables = nullptr;
  TKZQSQLMetadata *tbFields = nullptr;
  TKZQSQLMetadata *tbIndexes = nullptr;
  TKZQDatabase *SQLTargetDB = nullptr;  // the target, "DbxTarget"
  TKZQSQLMetadata *tbTargetTables = nullptr;
  TKZQSQLMetadata *tbTargetFields = nullptr;
  TKZQSQLMetadata *tbTargetIndexes = nullptr;
  TKZQTable *DataTable = nullptr;  // the rows of the source's current table

  // ---- Public
  // Closes the side's database, gives it the alias and opens it; the connect handlers do the
  // rest. A failure leaves the side disconnected.
  void OpenDatabase(const std::string &dbAliasName);
  void OpenTargetDatabase(const std::string &dbAliasName);

  // Kept for the administrator; the module never reads them.
  const std::string &ConfigFile() const { return FConfigFile; }
  void SetConfigFile(const std::string &value) { FConfigFile = value; }
  const std::string &DriversFile() const { return FDriversFile; }
  void SetDriversFile(const std::string &value) { FDriversFile = value; }
  // A different value (case counts) goes to the side's database and reads the side's table
  // list again; an equal one changes nothing.
  const std::string &SchemaName() const { return FSchemaName; }
  void SetSchemaName(const std::string &value);
  const std::string &TargetSchemaName() const { return FTargetSchemaName; }
  void SetTargetSchemaName(const std::string &value);
  // A change refreshes the source's details at once; the target's follow at its next scroll.
  bool ShowMetaDetails() const { return FShowMetaDetails; }
  void SetShowMetaDetails(bool value);
  // The source table list lists system tables instead of user tables.
  bool ShowSystemData() const { return FShowSystemData; }
  void SetShowSystemData(bool value);

  // ---- Published handlers
  void SQLMetaDataAfterConnect(TObject *sender);
  void tbTablesCalcFields(TDataSet *dataSet);  // the lists have no calculated fields
  void tbTablesAfterScroll(TDataSet *dataSet);
  void SQLMetaDataAfterDisconnect(TObject *sender);
  void SQLMetaDataBeforeConnect(TObject *sender);
  void SQLTargetDBAfterConnect(TObject *sender);
  void SQLTargetDBAfterDisconnect(TObject *sender);
  void SQLTargetDBBeforeConnect(TObject *sender);
  void tbTargetTablesAfterScroll(TDataSet *dataSet);

 private:
  void RefreshTables();
  void RefreshTargetTables();
  void RefreshDetails();
  void RefreshTargetDetails();
  // While the module is being freed its components go one by one; handlers then do nothing.
  bool IsDestroying() const { return ComponentState().Contains(csDestroying); }

  std::string FConfigFile;
  std::string FDriversFile;
  std::string FSchemaName;
  std::string FTargetSchemaName;
  bool FShowMetaDetails = false;
  bool FShowSystemData = false;
};

}  // namespace Plexaro
