// TKZQStoredProc, the suite's stored procedure: a server procedure named by StoredProcName,
// whose parameters the server describes, executed with ExecProc or opened when it returns rows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/db/DataSource.h"
#include "platform/db/Params.h"
#include "src/KZQDbTables/DBDataSet.h"

namespace Plexaro {

enum TParamBindMode { pbByName, pbByNumber };

// Handing the name over to the internal data set (Params to it, the name as its command text,
// Params back from it) reads the procedure's parameter list from a connected server, keeping
// the values of the parameters whose names stay. ParamByName, Prepare and opening hand the
// name over whenever the internal data set does not carry StoredProcName yet; ExecProc then
// gives the internal data set the name alone and sends Params as they are. So a renamed
// procedure is never called under its old name. The name reaches the driver as the
// procedure's name, the values only as parameters.
class TKZQStoredProc : public TKZQDBDataSet {
 public:
  explicit TKZQStoredProc(TComponent *owner);
  // pbByName, Overload 0, read-only.
  void AfterConstruction() override;

  // ---- Published
  TParamBindMode ParamBindMode() const { return FBindMode; }
  void SetParamBindMode(TParamBindMode value) { FBindMode = value; }
  const std::string &StoredProcName() const { return FStoredProcName; }
  // A new name is handed over at once while the database is connected (at design time the
  // database is opened for it); otherwise later.
  void SetStoredProcName(const std::string &value);
  uint16_t Overload() const { return FOverload; }
  void SetOverload(uint16_t value) { FOverload = value; }

  // ---- Public
  // Reading and writing bind to the database first; preparing opens a closed database.
  bool Prepared();
  void SetPrepared(bool value);
  uint16_t ParamCount() { return static_cast<uint16_t>(Params().Count()); }
  // Runs the procedure with exactly the parameters of Params (none when it is empty); output
  // parameters and the result come back into Params, matched by name.
  void ExecProc();
  // Opens the database when it is closed and reads the parameter list first when needed;
  // "Parameter '%s' not found" when no parameter has the name.
  TParam *ParamByName(const std::string &value);
  void Prepare() { SetPrepared(true); }
  void UnPrepare() { SetPrepared(false); }
  // Copies Params into value, preparing for the copy (and unpreparing after) when the
  // procedure is unprepared and has no parameters yet. value is required (assertion).
  void CopyParams(TParams *value);
  bool DescriptionsAvailable() const { return true; }

 protected:
  void OpenCursor(bool infoQuery = false) override;
  // The core's internal data set, running stored procedures.
  void CreateInternalDataSet() override;
  // A plain detail link that nothing attaches: no master supplies parameter values.
  std::unique_ptr<TDataLink> CreateDataLink() override;
  // The client data set's, then "ParamData".
  void DefineProperties(TFiler *filer) override;

 private:
  // The database to use, opened when closed; nullptr without DatabaseName.
  TKZQDatabase *OpenDatabase();
  void HandOverName();
  bool NameHandedOver() const;

  TParamBindMode FBindMode = pbByName;
  uint16_t FOverload = 0;
  std::string FStoredProcName;
};

}  // namespace Plexaro
