// TKZQTable, the suite's table: one server table read through "select * from" the table, with
// an optional master/detail condition and an order from IndexFieldNames, IndexName or the
// primary index, plus the engine table's EmptyTable, BatchMove and its accepted-only members.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/db/DataSource.h"
#include "platform/db/IndexDefs.h"
#include "platform/rtl/Strings.h"
#include "src/KZQDbTables/BatchMove.h"
#include "src/KZQDbTables/DBDataSet.h"

namespace Plexaro {

enum TTableType { ttDefault, ttParadox, ttDBase, ttFoxPro, ttASCII };

// Names reach the statement quoted (embedded double quotes doubled) unless they are plain
// identifiers or quoted already; a table name may also be a well-formed qualified name.
// Changing the order or the master link of an open table brings it to browse mode and
// reopens it on the new statement, so its rows all come from one statement.
class TKZQTable : public TKZQDBDataSet {
 public:
  explicit TKZQTable(TComponent *owner);
  ~TKZQTable() override;
  // DefaultIndex on, writable, TableLevel 0, index definitions not up to date, ttDefault.
  void AfterConstruction() override;

  // ---- Published
  bool StoreDefs() const { return FStoreDefs; }
  void SetStoreDefs(bool value) { FStoreDefs = value; }
  TCheckConstraints &Constraints() { return FConstraints; }
  void SetConstraints(const TCheckConstraints *value) { FConstraints.Assign(value); }
  bool DefaultIndex() const { return FDefaultIndex; }
  // Without IndexFieldNames and IndexName the rows come in the primary index's order.
  void SetDefaultIndex(bool value);
  bool Exclusive() const { return FExclusive; }
  void SetExclusive(bool value) { FExclusive = value; }
  // The detail key fields (first) and the order, names separated by ";". The client data
  // set's own local index by field names is not used: the server orders the rows.
  const std::string &IndexFieldNames() const { return FIndexFieldNames; }
  void SetIndexFieldNames(const std::string &value) override;
  TStrings *IndexFiles() const { return FIndexFiles.get(); }
  void SetIndexFiles(const TStrings *value) { FIndexFiles->Assign(value); }
  // The client data set's index name; the server orders by that index's fields.
  const std::string &IndexName() const { return GetIndexName(); }
  void SetIndexName(const std::string &value) override;
  std::string MasterFields() const { return GetMasterFields(); }
  void SetMasterFields(const std::string &value);
  TDataSource *MasterSource() const { return GetMasterSource(); }
  // "Circular datalinks are not allowed" when the source follows this table.
  void SetMasterSource(TDataSource *value) { SetDataSource(value); }
  // The table name in its SQL form as it was set: in double quotes when it reads like a
  // desktop file or is no well-formed name. Statements name the table as the catalog spells
  // it (GetTableName).
  std::string TableName() const;
  // Upper case, and without the first ".DBF" and then the first ".DB" while
  // RemoveTableNameExt; a new name closes an open table (dropping its cached changes).
  void SetTableName(const std::string &value);
  TTableType TableType() const { return FTableType; }
  // Accepts ttDefault only; anything else raises "TKZQTable.SetTableType Value not accepted"
  // and stores nothing.
  virtual void SetTableType(TTableType value);
  TUpdateMode UpdateMode() const { return GetUpdateMode(); }
  using TKZQDBDataSet::SetUpdateMode;

  // ---- Public
  int32_t TableLevel() const { return FTableLevel; }
  void SetTableLevel(int32_t value) { FTableLevel = value; }
  // Raises "GetExists not implemented".
  bool Exists() { return GetExists(); }

  // Deletes every row of the table on the server; an open table shows no rows afterwards.
  void EmptyTable();
  // Moves the records of source into this table and returns the number moved.
  int BatchMove(TKZQDBDataSet *source, TKZQBatchMode mode);
  // Raises "CreateTable for "%s" not implemented".
  void CreateTable();

 protected:
  // Copies the master's key values into the detail key fields before OnNewRecord.
  void DoOnNewRecord() override;
  // Rebuilds the statement, resolves IndexName and opens; a failure after the rebuild is
  // reported as "Error opening table ...".
  void OpenCursor(bool infoQuery = false) override;
  // Prefers the index named table + "_" + IndexName when there is one.
  void InternalOpen() override;
  std::string GetTableName() override;
  // A table is writable, cached or not.
  std::unique_ptr<TDataLink> CreateDataLink() override;
  virtual bool GetExists();
  // Reloads the index definitions from the server when the table is bound to its database
  // and named; the index definitions' update hook.
  virtual void UpdateIndexDefs();

  // Builds the select text and hands it to the internal data set when it changed.
  void UpdateInternalSQLStatement();
  std::string GetMasterDetailWhereClause();
  // An IndexName the server does not know is tried with the table name in front.
  void CheckIndexName();
  std::string TableNameNoExt() const;
  void MasterChanged(TObject *sender);
  [[noreturn]] void RefuseMasterMove();
  TDataSource *GetMasterSource() const { return GetDataSource(); }
  std::string GetMasterFields() const;
  const std::string &GetIndexName() const { return TCustomClientDataSet::IndexName(); }
  TMasterDataLink *GetDataLink() const;
  bool ConstraintsStored() const { return FConstraints.Count() > 0; }
  bool FieldDefsStored();
  bool IndexDefsStored();

 private:
  // Runs a change of the statement's order or master link: an open table is brought to
  // browse mode and closed first and opened again afterwards; a closed one only rebuilds.
  template <typename Change>
  void ChangeStatement(Change &&change);

  std::string FTableName;
  // The name in SQL as the catalog of FSQLNameConnection spells it, found for FSQLNameOf.
  std::string FSQLName, FSQLNameOf;
  const void *FSQLNameConnection = nullptr;
  // The schema and name under which that catalog lists the table, and its columns once a name
  // the program gave had to be matched to them.
  std::string FCatalogSchema, FCatalogTable;
  std::vector<std::string> FCatalogColumns;
  bool FCatalogColumnsRead = false;
  // A column name from IndexFieldNames, the detail keys or an index as the statement takes it:
  // as given when quoted already, else spelled as the catalog spells the column (a name that
  // differs from one column only in letter case becomes that column's) and quoted where a
  // generated statement quotes it.
  std::string ColumnSQL(const std::string &name);
  std::string FIndexFieldNames;
  bool FDefaultIndex = true;
  std::unique_ptr<TStringList> FMasterKeyFields;
  std::unique_ptr<TStringList> FDetailKeyFields;
  bool FExclusive = false;
  int32_t FTableLevel = 0;
  std::unique_ptr<TStringList> FIndexFiles;
  TTableType FTableType = ttDefault;
  bool FStoreDefs = false;
  TCheckConstraints FConstraints{this};
  TBookmark FFollowedMaster;      // the master record whose lines the detail shows
  bool FRestoringMaster = false;  // the master is going back after a refused move
};

}  // namespace Plexaro
