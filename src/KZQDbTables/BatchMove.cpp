// The batch mover. Each record is written in a protected step; what the step catches goes to
// an error event, what escapes it ends the record and closes or gives up the batch. A batch is
// counted as moved only once it was closed, so the counters tell what the destination kept.
#include "src/KZQDbTables/BatchMove.h"

#include "src/KZQDbTables/BatchCopy.h"

#include "platform/db/DBError.h"
#include "platform/dbx/DriverApi.h"
#include "src/KZQConsts.h"
#include "src/KZQDbTables/DBDataSet.h"
#include "src/KZQDbTables/Database.h"
#include "src/KZQDbTables/Query.h"
#include "src/KZQDbTables/UpdateSQL.h"

namespace Plexaro {

namespace {

// Thrown when an event handler freed the source or the destination during the move; it passes
// every record-level handler and ends Execute.
struct EEndFreed {};
// Thrown after a report whose counting hook asked the move to end; Execute returns.
struct EEndMove {};

bool HasOldPrefix(const std::string &name) {
  return name.size() >= 4 && SameText(std::string_view(name).substr(0, 4), "OLD_");
}

// The driver connection the destination's database writes through; nullptr when the database
// is closed.
Dbx::Connection *DriverConnectionOf(TKZQDatabase *database) noexcept {
  try {
    if (!database || !database->Connected()) return nullptr;
    TKZQSQLConnection *connection = database->SQLConnection();
    return connection ? connection->DriverConnection() : nullptr;
  } catch (const std::exception &) {
    return nullptr;
  }
}

}  // namespace

TKZQBatchMove::TKZQBatchMove(TComponent *owner)
    : TComponent(owner),
      FMappings(std::make_unique<TStringList>()),
      FRecordValueList(std::make_unique<TStringList>()) {}

TKZQBatchMove::~TKZQBatchMove() = default;

void TKZQBatchMove::SetDestination(TKZQDBDataSet *value) {
  if (value == FDestination) return;
  TKZQDBDataSet *old = FDestination;
  FDestination = value;
  if (old && static_cast<TDataSet *>(old) != FSource) RemoveFreeNotification(old);
  if (value) FreeNotification(value);
}

void TKZQBatchMove::SetSource(TDataSet *value) {
  if (value == FSource) return;
  TDataSet *old = FSource;
  FSource = value;
  if (old && old != static_cast<TDataSet *>(FDestination)) RemoveFreeNotification(old);
  if (value) FreeNotification(value);
}

void TKZQBatchMove::SetMappings(const TStrings *value) {
  FMappings->Assign(value);
}

void TKZQBatchMove::Notification(TComponent *component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == static_cast<TComponent *>(FDestination)) FDestination = nullptr;
  if (component == static_cast<TComponent *>(FSource)) FSource = nullptr;
}

TKZQUpdateSQL *TKZQBatchMove::DestinationUpdateObject() const {
  return FDestination ? FDestination->UpdateObject() : nullptr;
}

std::string TKZQBatchMove::GetMapFieldName(const std::string &name) const {
  if (FMappings->Count() > 0) {
    std::string mapped = FMappings->Values(name);
    if (!mapped.empty()) return mapped;
  }
  return name;
}

TField *TKZQBatchMove::MapSourceField(TField *destinationField) const {
  return FSource->FindField(GetMapFieldName(destinationField->FieldName()));
}

// ---- Reports

void TKZQBatchMove::NotifyCount(TBatchCount what, std::string &errMsg) {
  if (!OnCount) return;
  OnCount(this, what, errMsg);
  CheckEnds();
}

void TKZQBatchMove::ReportError(const TBatchErrorEvent &event, const std::string &errMsg) {
  std::string message = errMsg;
  NotifyCount(FReportingLostBatch ? TBatchCount::LostBatch : TBatchCount::Problem, message);
  if (event) {
    event(this, message);
    CheckEnds();
  } else if (FAbortOnProblem) {
    DatabaseError(message);
  }
  if (FEndRequested) throw EEndMove();
}

void TKZQBatchMove::DoAppendError(const std::string &errMsg) {
  ReportError(OnAppendError, errMsg);
}
void TKZQBatchMove::DoUpdateError(const std::string &errMsg) {
  ReportError(OnUpdateError, errMsg);
}
void TKZQBatchMove::DoDeleteError(const std::string &errMsg) {
  ReportError(OnDeleteError, errMsg);
}
void TKZQBatchMove::DoUnsespectedError(const std::string &errMsg) {
  ReportError(OnUnespectedError, errMsg);
}

bool TKZQBatchMove::DoFindKey() {
  bool found = false;
  if (OnFindKey) {
    OnFindKey(this, found);
    CheckEnds();
  }
  return found;
}

// A record that failed counts once, however often its failure is reported.
void TKZQBatchMove::CountProblem() {
  if (FRecordCounted) return;
  FRecordCounted = true;
  ++FProblemCount;
}

void TKZQBatchMove::CountMoved(bool changed) {
  ++FRun->BatchMoved;
  if (changed) ++FRun->BatchChanged;
  // The copy path counts its records here; the record loop counts each record as it ends.
  if (FUsedCopyPath) RecordDone();
}

void TKZQBatchMove::RecordDone() {
  ++FRowsDone;
  if (FRowsDone % ProgressInterval != 0) return;
  if (OnProgress) {
    OnProgress(this, FRowsDone);
    CheckEnds();
  }
  std::string none;
  NotifyCount(TBatchCount::Progress, none);
  if (FEndRequested) throw EEndMove();
}

void TKZQBatchMove::CheckEnds() const {
  if (FRun && (FSource != FRun->Source || FDestination != FRun->Destination)) throw EEndFreed();
}

// ---- Values

void TKZQBatchMove::SetQueryParams(TKZQQuery *query) {
  FRecordValueList->Clear();
  FPendingValueList = nullptr;
  const TStoredValuesScope stored(FSource);  // CHAR values copied with their blanks
  // A suite data set outside cached mode refuses state values; its current values are the
  // new ones.
  auto *suiteSource = dynamic_cast<TKZQDBDataSet *>(FSource);
  const bool plainValues = suiteSource && !suiteSource->CachedUpdates();
  TParams &params = query->Params();
  for (int i = 0; i < params.Count(); ++i) {
    TParam *param = params[i];
    std::string name = param->Name();
    const bool old = HasOldPrefix(name);
    if (old) name.erase(0, 4);
    TField *field = FSource->FindField(GetMapFieldName(name));
    if (!field) continue;
    Variant value;
    if (!old && !plainValues) value = field->NewValue();
    if (value.IsEmpty()) value = field->Value();
    param->AssignFieldValue(field, value);
    FRecordValueList->Add(param->Name() + ": " + ValueLineText(value));
  }
}

const std::vector<TKZQBatchMove::TFieldPair> &TKZQBatchMove::FieldPairs() {
  TFields &fields = FDestination->Fields();
  bool same = FFieldPairs.size() == static_cast<size_t>(fields.Count());
  for (int i = 0; same && i < fields.Count(); ++i) {
    const TFieldPair &pair = FFieldPairs[static_cast<size_t>(i)];
    same = pair.Destination == fields[i] && pair.Name == fields[i]->FieldName();
  }
  if (same) return FFieldPairs;
  FFieldPairs.clear();
  for (int i = 0; i < fields.Count(); ++i) {
    TField *field = fields[i];
    FFieldPairs.push_back(
        {field, field->FieldName(), MapSourceField(field), FDestination->QualifiedFieldName(field->FieldName())});
  }
  return FFieldPairs;
}

// The value lines are made only when somebody reads them, from the values each field held once
// it was set; a field whose value raised has no line, as those after it.
void TKZQBatchMove::SetFieldsValues(bool appending) {
  FRecordValueList->Clear();
  const TStoredValuesScope stored(FSource);  // CHAR values copied with their blanks
  const std::vector<TFieldPair> &pairs = FieldPairs();
  FLineValues.clear();
  FPendingValueList = [this](TStrings &list) {
    for (size_t i = 0; i < FLineValues.size() && i < FFieldPairs.size(); ++i)
      list.Add(FFieldPairs[i].LineName + ": " + ValueLineText(FLineValues[i]));
  };
  for (const TFieldPair &pair : pairs) {
    TField *field = pair.Destination;
    if (pair.Source)
      field->SetValue(pair.Source->Value());
    else if (appending && !field->IsNull())
      field->Clear();
    FLineValues.push_back(field->Value());
  }
}

// ---- Record steps

void TKZQBatchMove::AppendRecord() {
  if (TKZQUpdateSQL *updateObject = FRun->UpdateObject) {
    TKZQQuery *query = updateObject->GetQuery(ukInsert);
    try {
      SetQueryParams(query);
      if (query->ExecSQL() == 1) {
        CountMoved(false);
      } else {
        CountProblem();
        DoAppendError(Format(SKZQBatchAppendFailed, {query->SQL()->Text()}));
      }
    } catch (const EDatabaseError &e) {
      CountProblem();
      DoAppendError(Format(SKZQBatchAppendError, {e.Message(), query->SQL()->Text()}));
    }
    return;
  }
  FDestination->Append();
  try {
    SetFieldsValues(true);
    FDestination->Post();
  } catch (...) {
    if (FDestination) FDestination->Cancel();
    throw;
  }
  CountMoved(false);
}

bool TKZQBatchMove::UpdateRecord(bool reportFailures) {
  if (TKZQUpdateSQL *updateObject = FRun->UpdateObject) {
    TKZQQuery *query = updateObject->GetQuery(ukModify);
    bool updated = false;
    try {
      SetQueryParams(query);
      updated = query->ExecSQL() == 1;
      if (updated) {
        CountMoved(true);
      } else if (reportFailures) {
        CountProblem();
        DoUpdateError(Format(SKZQBatchUpdateFailed, {query->SQL()->Text()}));
      }
    } catch (const EDatabaseError &e) {
      if (reportFailures) {
        CountProblem();
        DoUpdateError(Format(SKZQBatchUpdateError, {e.Message(), query->SQL()->Text()}));
      }
    }
    return updated;
  }
  if (!DoFindKey()) return false;
  try {
    FDestination->Edit();
    SetFieldsValues(false);
    FDestination->Post();
    CountMoved(true);
  } catch (const EDatabaseError &e) {
    FDestination->Cancel();
    if (reportFailures) {
      CountProblem();
      DoUpdateError(Format(SKZQBatchUpdateFailed, {e.Message()}));
    }
  } catch (...) {
    if (FDestination) FDestination->Cancel();
    throw;
  }
  return true;
}

bool TKZQBatchMove::DeleteRecord(bool reportFailures) {
  if (TKZQUpdateSQL *updateObject = FRun->UpdateObject) {
    TKZQQuery *query = updateObject->GetQuery(ukDelete);
    bool deleted = false;
    try {
      SetQueryParams(query);
      deleted = query->ExecSQL() == 1;
      if (deleted) {
        CountMoved(true);
      } else if (reportFailures) {
        CountProblem();
        DoDeleteError(Format(SKZQBatchDeleteFailed, {query->SQL()->Text()}));
      }
    } catch (const EDatabaseError &e) {
      if (reportFailures) {
        CountProblem();
        DoDeleteError(Format(SKZQBatchDeleteError, {e.Message(), query->SQL()->Text()}));
      }
    }
    return deleted;
  }
  if (!DoFindKey()) return false;
  try {
    FDestination->Delete();
    CountMoved(true);
  } catch (const EDatabaseError &e) {
    FDestination->Cancel();
    if (reportFailures) {
      CountProblem();
      DoDeleteError(Format(SKZQBatchDeleteFailed, {e.Message()}));
    }
    return false;
  } catch (...) {
    if (FDestination) FDestination->Cancel();
    throw;
  }
  return true;
}

// In the data-set way a failing update of a found record is reported also in batAppendUpdate:
// nothing is appended after it, so staying silent would lose the record unreported.
void TKZQBatchMove::WriteRecord() {
  const bool dataSetWay = FRun->UpdateObject == nullptr;
  switch (FRun->Mode) {
    case batAppend:
      AppendRecord();
      break;
    case batUpdate:
      UpdateRecord(true);
      break;
    case batAppendUpdate:
      if (!UpdateRecord(dataSetWay)) AppendRecord();
      break;
    case batDelete:
      DeleteRecord(true);
      break;
  }
}

// ---- Batches

void TKZQBatchMove::StartBatch() {
  TBatchRun &run = *FRun;
  FBatchFirstRow = FRowsDone + 1;
  if (run.BatchTransactions && !run.Database->InTransaction()) {
    try {
      run.Database->StartTransaction();
    } catch (const std::exception &) {
      // The connection went with a record's failure that also took the transaction: that
      // failure is the cause, the begin's own error only its echo.
      if (!run.DroppedBy.empty()) DatabaseError(run.DroppedBy);
      throw;
    }
    run.OwnTransaction = true;
  }
  run.DroppedBy.clear();
}

// The update-object way commits the database's transaction, also one the caller had open; the
// data-set way applies and commits the destination's updates and commits only a transaction
// it started itself.
bool TKZQBatchMove::CloseBatch(const std::string *cause) {
  TBatchRun &run = *FRun;
  // A batch that wrote nothing into a destination that writes each post at once has nothing to
  // keep: the mover's transaction ends without a commit, and nothing is reported however that
  // goes.
  if (!run.UpdateObject && !FDestination->CachedUpdates() && run.BatchMoved == 0) {
    if (run.OwnTransaction) {
      run.OwnTransaction = false;
      try {
        if (run.Database->InTransaction()) run.Database->Rollback();
      } catch (const std::exception &) {
      }
    }
    run.BatchChanged = 0;
    return true;
  }
  try {
    if (run.UpdateObject) {
      run.Database->Commit();
    } else {
      FDestination->ApplyUpdates();
      if (run.OwnTransaction) run.Database->Commit();
      FDestination->CommitUpdates();
    }
  } catch (const Exception &e) {
    const bool unknown = CommitOutcomeUnknown();
    LoseBatch(cause ? *cause : e.Message(), unknown);
    return false;
  }
  run.OwnTransaction = false;
  FMovedCount += run.BatchMoved;
  FChangedCount += run.BatchChanged;
  run.BatchMoved = run.BatchChanged = 0;
  return true;
}

// Gives up the batch whose closing failed: nothing of it stays, it counts as problems and is
// reported once with the number of records it held. Its value lines name the batch's first
// and last row, so the records that are missing can be found in the source.
void TKZQBatchMove::LoseBatch(const std::string &errMsg, bool mayBeWritten) {
  TBatchRun &run = *FRun;
  DropBatch();
  const int lost = run.BatchMoved;
  FProblemCount += lost;
  run.BatchMoved = run.BatchChanged = 0;
  FRecordValueList->Clear();
  FPendingValueList = nullptr;
  FRecordValueList->Add("First row: " + IntToStr(static_cast<int64_t>(FBatchFirstRow)));
  FRecordValueList->Add("Last row: " + IntToStr(static_cast<int64_t>(FRowsDone)));
  struct TReporting {
    bool &Flag, &MayBeWritten;
    ~TReporting() { Flag = MayBeWritten = false; }
  } reporting{FReportingLostBatch, FLostBatchMayBeWritten};
  FReportingLostBatch = true;
  FLostBatchMayBeWritten = mayBeWritten;
  DoUnsespectedError(Format(mayBeWritten ? SKZQBatchMayBeWritten : SKZQBatchLost, {lost, errMsg}));
}

// A commit that failed while the driver still holds its transaction was refused by the server;
// one whose transaction the server ended on a connection that still takes a new one was
// refused too. When the connection is gone, the commit may have reached the server and been
// made durable before the answer was lost.
bool TKZQBatchMove::CommitOutcomeUnknown() noexcept {
  Dbx::Connection *connection = DriverConnectionOf(FRun->Database);
  if (!connection) return false;  // the commit never reached a connection
  try {
    if (!connection->Connected()) return true;
    if (connection->TransactionDepth() > 0) return false;
    connection->BeginTransaction(xilREADCOMMITTED);
  } catch (const std::exception &) {
    return true;
  }
  try {
    connection->Rollback();
  } catch (const std::exception &) {
  }
  return false;
}

// Every server the suite drives undoes a failed statement by itself and keeps the transaction,
// unless the failure took the transaction along (a deadlock, a conflict clause that rolls back,
// a lost connection). The driver tells whether it still holds the transaction; a savepoint set
// and released shows that the connection still takes statements in it.
TKZQBatchMove::TBatchState TKZQBatchMove::BatchStateAfterFailure() noexcept {
  Dbx::Connection *connection = DriverConnectionOf(FRun->Database);
  try {
    if (!connection || !connection->Connected() || connection->TransactionDepth() == 0) return TBatchState::Dropped;
    connection->Prepare("savepoint KZQ_BATCH_ROW")->Execute();
    connection->Prepare("release savepoint KZQ_BATCH_ROW")->Execute();
    return TBatchState::Held;
  } catch (const std::exception &) {
    return TBatchState::Unsure;
  }
}

// Rolls the batch back (update-object way, or a transaction of the mover's) and drops the
// destination's pending updates (data-set way); failures here change nothing more.
void TKZQBatchMove::DropBatch() noexcept {
  TBatchRun &run = *FRun;
  try {
    if ((run.UpdateObject || run.OwnTransaction) && run.Database->InTransaction()) run.Database->Rollback();
  } catch (const std::exception &) {
  }
  run.OwnTransaction = false;
  if (run.UpdateObject || !FDestination) return;
  try {
    FDestination->CancelUpdates();
  } catch (const std::exception &) {
  }
}

// A record step raised. The update-object way rolls back the whole batch, and the next record
// starts a new one. The data-set way keeps what was written before the record: a batch held in
// the mover's own transaction goes on in it while the connection holds it, is given up with the
// record's error when the server dropped it, and is closed when neither is certain; any other
// batch is closed there.
void TKZQBatchMove::RecordFailed(const std::string &errMsg) {
  TBatchRun &run = *FRun;
  CountProblem();
  const int batchCount = run.BatchCount;
  run.BatchCount = 0;
  if (run.UpdateObject) {
    // A rollback that fails too gives way to the record's error; the connection has then
    // ended the transaction by closing, so the next record starts a new one.
    try {
      if (run.Database->InTransaction()) run.Database->Rollback();
    } catch (const std::exception &) {
    }
    run.OwnTransaction = false;
    FProblemCount += run.BatchMoved;
    run.BatchMoved = run.BatchChanged = 0;
  } else {
    if (dsEditModes.Contains(FDestination->State())) FDestination->Cancel();
    const TBatchState state = run.OwnTransaction && !FDestination->CachedUpdates() ? BatchStateAfterFailure()
                                                                                   : TBatchState::Unsure;
    if (state == TBatchState::Held) {
      run.BatchCount = batchCount;
    } else if (state == TBatchState::Dropped) {
      run.DroppedBy = errMsg;
      if (run.BatchMoved > 0)
        LoseBatch(errMsg);
      else
        DropBatch();
    } else {
      CloseBatch(run.OwnTransaction ? &errMsg : nullptr);
    }
  }
  DoUnsespectedError(errMsg);
  RecordDone();
}

// Execute is leaving with an exception while the mover's own transaction is open: the data-set
// way keeps what it wrote, the update-object way rolls the batch back.
void TKZQBatchMove::EndOwnTransaction() noexcept {
  TBatchRun &run = *FRun;
  if (!run.OwnTransaction) return;
  run.OwnTransaction = false;
  try {
    if (!run.Database->InTransaction()) return;
    if (run.UpdateObject) {
      run.Database->Rollback();
      FProblemCount += run.BatchMoved;
    } else {
      run.Database->Commit();
      FMovedCount += run.BatchMoved;
      FChangedCount += run.BatchChanged;
    }
  } catch (const std::exception &) {
    try {
      if (run.Database->InTransaction()) run.Database->Rollback();
    } catch (const std::exception &) {
    }
    FProblemCount += run.BatchMoved;
  }
  run.BatchMoved = run.BatchChanged = 0;
}

// ---- Execute

// The parameters are checked and the way is fixed before anything opens.
void TKZQBatchMove::StartRun(TBatchRun &run) {
  FMovedCount = FKeyViolCount = FProblemCount = FChangedCount = 0;
  FRowsDone = 0;
  FBatchFirstRow = 1;
  FUsedCopyPath = false;
  FEndRequested = false;
  FPendingValueList = nullptr;
  FFieldPairs.clear();
  if (!FDestination || !FSource || static_cast<TDataSet *>(FDestination) == FSource)
    DatabaseError(SKZQInvalidBatchMoveParams, this);
  run.Source = FSource;
  run.Destination = FDestination;
  run.UpdateObject = DestinationUpdateObject();
  if (run.UpdateObject) {
    run.Database = FDestination->Database();
    if (!run.Database) DatabaseError(SKZQInvalidBatchMoveParams, this);
  }
}

// The source from its first record (or the current one when RecordCount limits the move), the
// destination from its first in the data-set way. A suite source that the copy path will read
// is opened without rows: the copy path reads them from its SQL data set.
void TKZQBatchMove::OpenEnds(TEnds &ends) {
  FSource->DisableControls();
  ends.SourceDisabled = true;
  FDestination->DisableControls();
  ends.DestinationDisabled = true;
  auto *suite = dynamic_cast<TKZQDBDataSet *>(FSource);
  if (FSource->Active()) {
    if (FRecordCount == 0) FSource->First();
  } else if (suite && ends.CopyPossible) {
    const int packetRecords = suite->PacketRecords();
    suite->SetPacketRecords(0);
    try {
      FSource->Open();
    } catch (...) {
      suite->SetPacketRecords(packetRecords);
      throw;
    }
    suite->SetPacketRecords(packetRecords);
  } else {
    FSource->Open();
  }
  if (FRun->UpdateObject) return;
  if (FDestination->Active())
    FDestination->First();
  else
    FDestination->Open();
  FRun->Database = FDestination->Database();
}

// A destination that writes each post at once gets a transaction per batch only while every
// write is an append or finds its row by a unique key: an edit or a delete inside it could not
// be undone alone when its statement touched more than one row, so without a unique key those
// commit one by one as the destination writes them. A cached destination applies each batch in
// a transaction of its provider.
bool TKZQBatchMove::BatchesInTransactions() const {
  const TBatchRun &run = *FRun;
  if (run.UpdateObject) return true;
  if (!run.Database || FDestination->CachedUpdates()) return false;
  return run.Mode == batAppend || (run.Mode == batAppendUpdate && !OnFindKey) || (FUniqueKeyFind && OnFindKey);
}

// The copy path, where the ends allow it and every field pair suits it; false when the record
// loop is to move the records. A suite source opened for the copy path without its rows gets
// them then.
bool TKZQBatchMove::CopiedAll(const TEnds &ends) {
  if (!ends.CopyPossible) return false;
  std::unique_ptr<TCopyPlan> plan;
  if (FRun->BatchTransactions) plan = MakeCopyPlan();
  if (plan) {
    FUsedCopyPath = true;
    CopyRecords(*plan);
    return true;
  }
  if (!ends.SourceActive && dynamic_cast<TKZQDBDataSet *>(FSource)) {
    FSource->Close();
    FSource->Open();
  }
  return false;
}

// One protected step per record; what escapes it ends the record's batch (RecordFailed).
// A batch is closed at the commit count, at RecordCount and at the source's end; one whose
// closing failed is given up, the source being past it already.
void TKZQBatchMove::MoveRecords() {
  TBatchRun &run = *FRun;
  while (!FSource->Eof()) {
    if (run.BatchCount == 0) StartBatch();
    try {
      FRecordValueList->Clear();
      FPendingValueList = nullptr;
      FRecordCounted = false;
      WriteRecord();
      ++run.BatchCount;
      ++run.Handled;
      FSource->Next();
    } catch (const std::exception &e) {
      RecordFailed(e.what());
      FSource->Next();
      continue;
    }
    RecordDone();
    const bool limitReached = FRecordCount > 0 && run.Handled == FRecordCount;
    if (run.BatchCount == FCommitCount || limitReached || FSource->Eof()) {
      run.BatchCount = 0;
      CloseBatch();
      if (limitReached) break;
    }
  }
  // A batch that went on past a failing last record is closed here.
  if (!run.UpdateObject && (run.BatchCount > 0 || run.OwnTransaction)) {
    run.BatchCount = 0;
    CloseBatch();
  }
}

// Closes what was closed before and enables the controls again; when an exception is on its
// way out (quiet), failures here give way to it.
void TKZQBatchMove::RestoreEnds(const TEnds &ends, bool quiet) {
  const TBatchRun &run = *FRun;
  auto step = [&](auto &&action) {
    if (!quiet) return action();
    try {
      action();
    } catch (const std::exception &) {
    }
  };
  EndOwnTransaction();
  FRun = nullptr;
  if (!ends.SourceActive && FSource == run.Source) step([&] { FSource->Close(); });
  if (!ends.DestinationActive && FDestination == run.Destination) step([&] { FDestination->Close(); });
  if (ends.DestinationDisabled && FDestination == run.Destination) FDestination->EnableControls();
  if (ends.SourceDisabled && FSource == run.Source) FSource->EnableControls();
}

void TKZQBatchMove::Execute() {
  TBatchRun run;
  StartRun(run);
  TEnds ends;
  ends.SourceActive = FSource->Active();
  ends.DestinationActive = FDestination->Active();
  ends.CopyPossible = CopyPathPossible(ends.SourceActive);
  FRun = &run;
  try {
    OpenEnds(ends);
    run.Mode = FMode;
    run.BatchTransactions = BatchesInTransactions();
    if (!CopiedAll(ends)) MoveRecords();
  } catch (const EEndFreed &) {
    RestoreEnds(ends, true);
    DatabaseError(SKZQInvalidBatchMoveParams, this);
  } catch (const EEndMove &) {
    // OnCount asked for the end: the move stops where it is.
    RestoreEnds(ends, true);
    return;
  } catch (...) {
    RestoreEnds(ends, true);
    throw;
  }
  RestoreEnds(ends, false);
}

}  // namespace Plexaro
