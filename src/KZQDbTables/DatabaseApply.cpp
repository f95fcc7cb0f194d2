// The database's statement runner and its apply of several data sets' cached updates in one
// transaction.
#include <algorithm>
#include <exception>

#include "src/KZQConsts.h"
#include "src/KZQDbTables/DBDataSet.h"
#include "src/KZQDbTables/Database.h"
#include "src/KZQDbTables/Query.h"

namespace Plexaro {

// The logs are merged only once the server kept the changes. After a rollback the answers of
// the sets applied in the transaction name records the server no longer has, so they are
// dropped: the logs stay whole for another try, and a CommitUpdates in between merges nothing.
void TKZQDatabase::ApplyUpdates(const std::vector<TKZQDBDataSet *> &dataSets) {
  std::vector<TKZQDBDataSet *> sets;
  for (TKZQDBDataSet *dataSet : dataSets) {
    PLEXARO_ASSERT(dataSet != nullptr);
    if (std::find(sets.begin(), sets.end(), dataSet) == sets.end()) sets.push_back(dataSet);
  }
  StartTransaction();
  size_t applied = 0;
  try {
    for (TKZQDBDataSet *dataSet : sets) {
      if (dataSet->Database() != this) DatabaseErrorFmt(SKZQNotOwnedBy, {dataSet->Name(), Name()});
      ++applied;
      dataSet->ApplyUpdates();
    }
    Commit();
  } catch (...) {
    for (size_t i = 0; i < applied; ++i) sets[i]->FReconcileData.reset();
    try {
      Rollback();
    } catch (...) {
      // The failure that ended the apply is the one to report.
    }
    throw;
  }
  std::exception_ptr firstError;
  for (TKZQDBDataSet *dataSet : sets) {
    try {
      dataSet->CommitUpdates();
    } catch (...) {
      if (!firstError) firstError = std::current_exception();
    }
  }
  if (firstError) std::rethrow_exception(firstError);
}

int TKZQDatabase::Execute(const std::string &sql, TParams *params) {
  TComponentPtr<TKZQQuery> query = Make<TKZQQuery>();
  query->SetDatabaseName(DatabaseName());
  query->SQL()->SetText(sql);
  if (params) query->Params().Assign(params);
  query->ExecSQL();
  return query->RowsAffected();
}

}  // namespace Plexaro
