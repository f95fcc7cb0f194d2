// TKZQQuery, the suite's query: a data set over the statement in SQL, with parameters, a master
// source whose fields fill the parameters of their names, statement execution without rows,
// preparation, and the read-only rule of RequestLive.
#pragma once

#include <memory>
#include <string>

#include "platform/db/DataSource.h"
#include "src/KZQDbTables/DBDataSet.h"

namespace Plexaro {

// The query's link to its master source: the query reopens when the master opens or moves to
// another record, and is brought to browse mode before the master changes.
class TKZQQueryDataLink : public TDetailDataLink {
 public:
  explicit TKZQQueryDataLink(TKZQDBDataSet *dataSet) : FDataSet(dataSet) {}
  TDataSet *GetDetailDataSet() const override { return FDataSet; }

 protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void RecordChanged(TField *field) override;

 private:
  TKZQDBDataSet *FDataSet;
};

class TKZQQuery : public TKZQDBDataSet {
 public:
  explicit TKZQQuery(TComponent *owner);

  // ---- Published
  bool StoreDefs() const { return FStoreDefs; }
  void SetStoreDefs(bool value) { FStoreDefs = value; }
  using TKZQDBDataSet::SetDataSource;  // DataSource() reads it
  bool ParamCheck() const { return GetParamCheck(); }
  using TKZQDBDataSet::SetParamCheck;
  // Every change of the lines hands the statement to the internal data set and parses its
  // parameters anew; an open query closes and drops its change log.
  using TKZQDBDataSet::SQL;
  using TKZQDBDataSet::SetSQL;
  bool UniDirectional() const { return FUniDirectional; }
  void SetUniDirectional(bool value) { FUniDirectional = value; }
  bool RequestLive() const { return FRequestLive; }
  // Stores the value and runs UpdateReadOnly.
  void SetRequestLive(bool value);
  TUpdateMode UpdateMode() const { return GetUpdateMode(); }
  using TKZQDBDataSet::SetUpdateMode;
  bool Constrained() const { return FConstrained; }
  void SetConstrained(bool value) { FConstrained = value; }
  // Constraints: the client data set's, stored only when there is one (ConstraintsStored).
  // Params: streamed as "ParamData", not as a property.

  // ---- Public
  // Reading and writing bind to the database first; writing opens a closed database.
  bool Prepared();
  void SetPrepared(bool value);
  void Prepare() { SetPrepared(true); }
  void UnPrepare() { SetPrepared(false); }
  int ParamCount() { return Params().Count(); }
  bool Local() const { return false; }
  int RowsAffected() const;
  // Runs the statement without reading rows and returns the rows it affected; output
  // parameters come back into Params. The database is not opened here.
  int ExecSQL();
  // "Parameter '%s' not found" when no parameter has the name.
  TParam *ParamByName(const std::string &value) { return Params().ParamByName(value); }

 protected:
  // With RemoveTableNameExt (and KZQQueryRemovesDbfExtension), ".DBF" ending an unquoted name
  // is removed from the statement (and SQL) before the query opens.
  void OpenCursor(bool infoQuery = false) override;
  // The table the statement reads from; quoted when it holds a dot or a blank or is no plain
  // identifier.
  std::string GetTableName() override;
  // Writable when cached or with RequestLive.
  void UpdateReadOnly() override;
  std::unique_ptr<TDataLink> CreateDataLink() override;
  // The client data set's, then "ParamData".
  void DefineProperties(TFiler *filer) override;
  bool ConstraintsStored() const { return Constraints().Count() > 0; }

 private:
  bool FRequestLive = false;
  bool FConstrained = false;
  bool FUniDirectional = false;
  bool FStoreDefs = false;
};

// The statement without ".DBF" where it ends an unquoted name outside string literals, quoted
// names and comments (in any case); other text stays exactly as written.
std::string KZQRemoveDbfExtension(const std::string &sql);

// Whether the query has its ".DBF" removal step at all (on by default). The administrator of
// the oldest build turns it off at start: its query never had the step, while the data pump of
// that build and every program of the others keep it.
bool KZQQueryRemovesDbfExtension();
void SetKZQQueryRemovesDbfExtension(bool value);

}  // namespace Plexaro
