// The update object: its three statement lists, the queries made from them, the filling of
// their parameters from a record's old and new values, and the one-row check of every run.
#include "src/KZQDbTables/UpdateSQL.h"

#include "platform/dbclient/ClientDataSet.h"
#include "src/KZQConsts.h"
#include "src/KZQDbTables/DBDataSet.h"
#include "src/KZQDbTables/Query.h"

namespace Plexaro {

// Each of the three statement lists reports its edits to SQLChanged, so changing a kind's text
// after its query exists reloads that query's SQL.
TKZQUpdateSQL::TKZQUpdateSQL(TComponent *owner) : TComponent(owner) {
  for (auto &text : FSQLText) {
    text = std::make_unique<TStringList>();
    text->OnChange = [this](TObject *sender) { SQLChanged(sender); };
  }
}

TKZQUpdateSQL::~TKZQUpdateSQL() {
  // The handlers are cleared before the lists are freed, since the lists are members and outlive
  // this body; a change raised while they go can then no longer reach SQLChanged.
  for (auto &text : FSQLText) text->OnChange = nullptr;
}

TDataSet *TKZQUpdateSQL::DataSet() const { return FDataSet; }

TStrings *TKZQUpdateSQL::GetSQL(TUpdateKind updateKind) const { return FSQLText[updateKind].get(); }

void TKZQUpdateSQL::SetSQL(TUpdateKind updateKind, const TStrings *value) { FSQLText[updateKind]->Assign(value); }

TKZQQuery *TKZQUpdateSQL::GetQuery(TUpdateKind updateKind) {
  // The database name is worked out again on each call, so an attached data set that moved to
  // another database takes its queries with it; FDatabaseName counts only when no data set is
  // attached.
  const std::string databaseName = FDataSet ? FDataSet->DatabaseName() : FDatabaseName;
  // A reference into the slot, so a query made here is stored for the later calls of the same
  // kind.
  TKZQQuery *&query = FQueries[updateKind];
  if (!query) {
    query = Create<TKZQQuery>(this);
    query->SetDatabaseName(databaseName);
    query->SQL()->Assign(FSQLText[updateKind].get());
  } else if (!query->Active() && query->DatabaseName() != databaseName) {
    query->SetDatabaseName(databaseName);
  }
  return query;
}

void TKZQUpdateSQL::SQLChanged(TObject *sender) {
  for (int kind = 0; kind < KindCount; ++kind) {
    if (FSQLText[kind].get() != sender) continue;
    if (TKZQQuery *query = FQueries[kind]) {
      // Parameters are cleared before the new text goes in. A kind with no query yet needs nothing
      // here, since GetQuery copies the list's current text when it makes the query.
      query->Params().Clear();
      query->SQL()->Assign(FSQLText[kind].get());
    }
    // A sender matches at most one of the three lists, so the search stops at the first match.
    return;
  }
}

void TKZQUpdateSQL::Apply(TUpdateKind updateKind) {
  SetParams(updateKind);
  ExecSQL(updateKind);
}

void TKZQUpdateSQL::SetParamsFromDelta(TUpdateKind updateKind, TCustomClientDataSet *deltaDataSet) {
  // The delta data set goes through the same field lookup as any other data set.
  SetParamsFromDataSet(updateKind, deltaDataSet);
}

// A field left unchanged has no new value; its old one stands for it.
void TKZQUpdateSQL::SetParamsFromDataSet(TUpdateKind updateKind, TDataSet *dataSet) {
  PLEXARO_ASSERT(dataSet != nullptr);
  TKZQQuery *query = GetQuery(updateKind);
  TParams &params = query->Params();
  const TStoredValuesScope stored(dataSet);  // a CHAR value keeps its blanks in the WHERE
  for (int i = 0; i < params.Count(); ++i) {
    TParam *param = params.Items(i);
    std::string name = param->Name();
    // The prefix is tested without regard to case and needs at least four characters: "old_CustNo"
    // reads field CustNo's old value, while "CustNo" or "OLD" reads a field of that exact name
    // with its new value.
    const bool old = name.size() >= 4 && SameText(name.substr(0, 4), "OLD_");
    if (old) name.erase(0, 4);
    TField *field = dataSet->FindField(name);
    if (!field) continue;
    Variant value = old ? field->OldValue() : field->NewValue();
    if (value.IsEmpty()) value = field->OldValue();
    param->AssignFieldValue(field, value);
  }
}

void TKZQUpdateSQL::SetParams(TUpdateKind updateKind) {
  if (FDataSet) SetParamsFromDataSet(updateKind, FDataSet);
}

void TKZQUpdateSQL::ExecSQL(TUpdateKind updateKind) {
  TKZQQuery *query = GetQuery(updateKind);
  query->Prepare();
  query->ExecSQL();
  // The query is prepared on each run; a count of 0 or 2 rows raises even though the statement has
  // already run.
  if (query->RowsAffected() != 1) DatabaseError(SKZQUpdateFailed);
}

void TKZQUpdateSQL::Notification(TComponent *component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  // Removal notices clear the pointers to the data set and to any owned query freed elsewhere;
  // GetQuery then makes a fresh query for that kind.
  if (component == FDataSet) FDataSet = nullptr;
  for (TKZQQuery *&query : FQueries)
    if (component == query) query = nullptr;
}

}  // namespace Plexaro
