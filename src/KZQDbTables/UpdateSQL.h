// TKZQUpdateSQL: the modify, insert and delete statements a data set applies its cached records
// with, one query per kind. Parameters named "OLD_" plus a field name (any case) take the
// record's old value, the others its new value; every run must touch exactly one row.
#pragma once

#include <memory>
#include <string>

#include "platform/db/DataSet.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Strings.h"

namespace Plexaro {

class TCustomClientDataSet;
class TKZQDBDataSet;
class TKZQQuery;

class TKZQUpdateSQL : public TComponent {
 public:
  explicit TKZQUpdateSQL(TComponent *owner);
  ~TKZQUpdateSQL() override;

  // ---- Published: reading gives the list itself, writing copies the lines into it.
  TStrings *ModifySQL() const { return GetSQL(ukModify); }
  void SetModifySQL(const TStrings *value) { SetSQL(ukModify, value); }
  TStrings *InsertSQL() const { return GetSQL(ukInsert); }
  void SetInsertSQL(const TStrings *value) { SetSQL(ukInsert, value); }
  TStrings *DeleteSQL() const { return GetSQL(ukDelete); }
  void SetDeleteSQL(const TStrings *value) { SetSQL(ukDelete, value); }

  // ---- Public
  // The data set whose UpdateObject this became last; cleared when that data set dies.
  TDataSet *DataSet() const;
  // Used for the queries when no data set is attached.
  const std::string &DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const std::string &value) { FDatabaseName = value; }
  TKZQQuery *Query(TUpdateKind updateKind) { return GetQuery(updateKind); }
  TStrings *SQL(TUpdateKind updateKind) const { return GetSQL(updateKind); }

  // The query of the kind, made at the first call with the kind's text. A closed query whose
  // database name differs from the attached data set's (else DatabaseName) is moved to it
  // first, so the statements follow the data set to the database it uses now.
  TKZQQuery *GetQuery(TUpdateKind updateKind);
  TStrings *GetSQL(TUpdateKind updateKind) const;
  void SetSQL(TUpdateKind updateKind, const TStrings *value);
  // SetParams, then ExecSQL, for the attached data set's current record.
  void Apply(TUpdateKind updateKind);
  void SetParamsFromDelta(TUpdateKind updateKind, TCustomClientDataSet *deltaDataSet);

 protected:
  void Notification(TComponent *component, TOperation operation) override;
  // Fills the kind's parameters from the fields of dataSet; a parameter without a field of
  // its name keeps the value it had.
  virtual void SetParamsFromDataSet(TUpdateKind updateKind, TDataSet *dataSet);
  // From the attached data set; nothing without one.
  virtual void SetParams(TUpdateKind updateKind);
  // Prepares and runs the kind's query; "Update failed. Record changed or deleted by another
  // user." when it touched other than one row (the statement has run by then).
  virtual void ExecSQL(TUpdateKind updateKind);

 private:
  friend class TKZQDBDataSet;  // attaches itself, and runs the statements while applying

  static constexpr int KindCount = 3;
  void SQLChanged(TObject *sender);

  TKZQDBDataSet *FDataSet = nullptr;             // not owned; cleared when it dies
  TKZQQuery *FQueries[KindCount] = {};           // owned as components; made on demand
  std::unique_ptr<TStringList> FSQLText[KindCount];
  std::string FDatabaseName;
};

}  // namespace Plexaro
