// TKZQBatchMove, the batch mover: copies the records of a source data set into a suite data set
// by mode, through the destination's update object or through the destination itself, and
// reports each failing record through an event; TBatchMove is the same under the engine's name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/DataSet.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Strings.h"

namespace Plexaro {

class TKZQBatchMove;
class TKZQDBDataSet;
class TKZQDatabase;
class TKZQQuery;
class TKZQUpdateSQL;

enum TKZQBatchMode : uint8_t { batAppend, batUpdate, batAppendUpdate, batDelete };

// Positions the destination on the record that matches the source's current one; found says
// whether there is one.
using TFindKeyEvent = std::function<void(TKZQBatchMove *sender, bool &found)>;
using TBatchErrorEvent = std::function<void(TKZQBatchMove *sender, const std::string &errMsg)>;
// Raised every ProgressInterval source records handled; recordsDone counts them from the
// start of the move. A handler may let the application handle its pending messages.
using TBatchProgressEvent = std::function<void(TKZQBatchMove *sender, int recordsDone)>;
// What the counting hook is told of: a record's problem report, the report of a batch given up
// (ReportingLostBatch is then True), or another ProgressInterval records handled.
enum class TBatchCount : uint8_t { Problem, LostBatch, Progress };
// The one observer of a move's counts. It runs before the report's event, with the message the
// event gets (empty for Progress), which it may extend; it handles no report itself (without the
// event AbortOnProblem decides, as before). It may ask EndMove.
using TBatchCountEvent = std::function<void(TKZQBatchMove *sender, TBatchCount what, std::string &errMsg)>;

// The way is fixed by the destination when Execute starts: with an UpdateObject its modify,
// insert and delete queries write each record, inside transactions of the destination's
// database committed every CommitCount records; without one each record is appended, edited
// or deleted on the destination itself, and every CommitCount records the batch is closed: a
// cached destination's updates are applied and committed, and a destination that writes at
// once has its appends held in a transaction per batch (the mover's own, committed then, when
// the database had none open).
//
// With UniqueKeyFind the update modes and the delete mode hold their batches in one
// transaction as well, since each edit or delete then touches one row at most.
//
// A record error goes to OnAppendError, OnUpdateError, OnDeleteError or OnUnespectedError and
// the move goes on; with no handler and AbortOnProblem the message is raised and ends it. A
// record step that raises ends its batch in the update-object way, which rolls the batch back.
// In the data-set way a record that fails inside a batch the mover holds in a transaction of
// its own costs no commit: the server undid the failing statement alone, so the batch goes on
// in the same transaction, once the connection has shown that it still holds it (a savepoint
// set and released). Where the server dropped the transaction with the failure, the records
// written before it are given up and reported with the record's error; elsewhere the batch is
// closed with what was written before the record. A batch with no records is never committed
// nor reported. A batch whose closing fails is given up and reported once, with the number of
// records it held; when the connection was lost during its commit, the server may have made
// it durable, and the report says so (the records still count as problems, not as moved).
// Source and destination come back open or closed as they were.
class TKZQBatchMove : public TComponent {
 public:
  explicit TKZQBatchMove(TComponent *owner);
  ~TKZQBatchMove() override;

  // ---- Published
  bool AbortOnProblem() const { return FAbortOnProblem; }
  void SetAbortOnProblem(bool value) { FAbortOnProblem = value; }
  // Records per batch; 0 or below: one batch for the whole move.
  int CommitCount() const { return FCommitCount; }
  void SetCommitCount(int value) { FCommitCount = value; }
  // Both ends are watched: a freed source or destination leaves nullptr behind.
  TKZQDBDataSet *Destination() const { return FDestination; }
  void SetDestination(TKZQDBDataSet *value);
  // Lines "destination field=source field"; a destination field without a line, or whose
  // line has nothing after "=", takes the source field of its own name.
  TStrings *Mappings() const { return FMappings.get(); }
  void SetMappings(const TStrings *value);
  TKZQBatchMode Mode() const { return FMode; }
  void SetMode(TKZQBatchMode value) { FMode = value; }
  // The most records to handle, from the current one of an open source; 0: all from the first.
  int RecordCount() const { return FRecordCount; }
  void SetRecordCount(int value) { FRecordCount = value; }
  TDataSet *Source() const { return FSource; }
  void SetSource(TDataSet *value);
  // OnFindKey positions the destination by a unique key (a primary key), so a found record
  // is exactly one row of the destination's table.
  bool UniqueKeyFind() const { return FUniqueKeyFind; }
  void SetUniqueKeyFind(bool value) { FUniqueKeyFind = value; }
  TFindKeyEvent OnFindKey;
  TBatchErrorEvent OnAppendError, OnUpdateError, OnDeleteError, OnUnespectedError;
  TBatchProgressEvent OnProgress;
  static constexpr int ProgressInterval = 256;
  TBatchCountEvent OnCount;
  // Asked by OnCount: once the report's event has run, the move ends at once (as a handler
  // that frees an end makes it end) and Execute returns. The counters keep what they hold.
  void EndMove() { FEndRequested = true; }

  // ---- Public, read-only; counted afresh by each Execute
  // Records written to the destination (appended, updated or deleted) whose batch was kept.
  int MovedCount() const { return FMovedCount; }
  // No driver tells key violations apart, so this stays 0.
  int KeyViolCount() const { return FKeyViolCount; }
  // Records that failed, and those of a batch that was rolled back or could not be committed
  // (also one whose commit was cut off with the connection, which the server may hold).
  int ProblemCount() const { return FProblemCount; }
  // Of the moved records, those that changed or deleted an existing destination record.
  int ChangedCount() const { return FChangedCount; }
  // The values of the record being written, one line "name: value" each, for the error
  // handlers; emptied when the next record starts, kept after the move.
  TStrings *RecordValueList() const;
  // True while OnUnespectedError reports a batch that was given up because its closing
  // failed; RecordValueList then names its first and last row ("First row: n").
  bool ReportingLostBatch() const { return FReportingLostBatch; }
  // While a lost batch is reported: the connection was lost during its commit, so the server
  // may hold its records.
  bool LostBatchMayBeWritten() const { return FLostBatchMayBeWritten; }
  // The row number (1 for the first record the move handles) of the current batch's first
  // record; while a lost batch is reported, of that batch.
  int BatchFirstRow() const { return FBatchFirstRow; }
  // Records handled so far by the move, written or failed.
  int RecordsDone() const { return FRowsDone; }
  // Whether the last Execute took the copy path: an append through a destination that writes
  // at once, read forward only and written by prepared inserts, keeping no rows on either end.
  bool UsedCopyPath() const { return FUsedCopyPath; }

  // "Invalid batch move parameters" (before anything opens) without a source or destination,
  // with both the same, or with an update object on a destination that has no database.
  void Execute();

 protected:
  void Notification(TComponent *component, TOperation operation) override;

  TKZQUpdateSQL *DestinationUpdateObject() const;
  void AppendRecord();
  // True when the destination record was found (data-set way) or exactly one row was
  // changed (update-object way); failures are reported only when reportFailures is set.
  bool UpdateRecord(bool reportFailures);
  bool DeleteRecord(bool reportFailures);
  // Fills the update-object query from the source record and writes the value lines.
  void SetQueryParams(TKZQQuery *query);
  // Copies the source record into the destination's fields and writes the value lines; a
  // destination field without a source field is cleared when appending and kept when editing.
  void SetFieldsValues(bool appending);
  std::string GetMapFieldName(const std::string &name) const;
  bool DoFindKey();
  void DoAppendError(const std::string &errMsg);
  void DoUpdateError(const std::string &errMsg);
  void DoDeleteError(const std::string &errMsg);
  void DoUnsespectedError(const std::string &errMsg);

 private:
  struct TBatchRun;

  void ReportError(const TBatchErrorEvent &event, const std::string &errMsg);
  // Tells OnCount, when there is one; the caller leaves the move when it asked EndMove.
  void NotifyCount(TBatchCount what, std::string &errMsg);
  void CountProblem();
  void CountMoved(bool changed);
  // Raises past every record-level handler when an event handler freed either end.
  void CheckEnds() const;
  TField *MapSourceField(TField *destinationField) const;
  void WriteRecord();
  void StartBatch();
  // False when the batch could not be closed; it is then given up and reported, with cause
  // as its reason when one is given (the record failure that led to the closing).
  bool CloseBatch(const std::string *cause = nullptr);
  void LoseBatch(const std::string &errMsg, bool mayBeWritten = false);
  // After a failed commit: whether the connection was lost with it, so its outcome is unknown.
  bool CommitOutcomeUnknown() noexcept;
  // After a record failed inside the mover's own batch transaction: whether the connection
  // still holds that transaction and takes statements.
  enum class TBatchState { Held, Dropped, Unsure };
  TBatchState BatchStateAfterFailure() noexcept;
  void DropBatch() noexcept;
  void RecordFailed(const std::string &errMsg);
  void EndOwnTransaction() noexcept;
  // One more source record handled; raises OnProgress every ProgressInterval records.
  void RecordDone();
  // The destination's fields with the source field each takes its value from and the name
  // its value line shows, found once per move and found again when the destination's fields
  // are other ones (a destination reopened during the move makes its fields afresh).
  struct TFieldPair {
    TField *Destination;
    std::string Name;
    TField *Source;
    std::string LineName;
  };
  const std::vector<TFieldPair> &FieldPairs();

  // ---- The steps of Execute
  // How the ends stood before the move, and what it changed of them.
  struct TEnds {
    bool SourceActive = false, DestinationActive = false;
    bool SourceDisabled = false, DestinationDisabled = false;
    bool CopyPossible = false;
  };
  void StartRun(TBatchRun &run);
  void OpenEnds(TEnds &ends);
  bool BatchesInTransactions() const;
  bool CopiedAll(const TEnds &ends);
  void MoveRecords();
  void RestoreEnds(const TEnds &ends, bool quiet);

  // ---- The copy path (BatchCopy.cpp)
  struct TCopyPlan;
  // The source and destination as they stand before anything opens allow the copy path.
  bool CopyPathPossible(bool sourceActive) const;
  // With both ends open: the plan (mappings resolved, types checked), or nullptr when some
  // field pair asks for the row-by-row way.
  std::unique_ptr<TCopyPlan> MakeCopyPlan();
  void CopyRecords(TCopyPlan &plan);
  void FlushCopyRows(TCopyPlan &plan);
  void SetPendingValues(TCopyPlan &plan, const std::vector<Variant> &row);

  TKZQDBDataSet *FDestination = nullptr;  // not owned; cleared when it dies
  TDataSet *FSource = nullptr;            // not owned; cleared when it dies
  TKZQBatchMode FMode = batAppend;
  bool FAbortOnProblem = true;
  int FRecordCount = 0;
  int FMovedCount = 0;
  int FKeyViolCount = 0;
  int FProblemCount = 0;
  int FChangedCount = 0;
  std::unique_ptr<TStringList> FMappings;
  std::unique_ptr<TStringList> FRecordValueList;
  int FCommitCount = 0;
  TBatchRun *FRun = nullptr;    // while Execute runs
  bool FRecordCounted = false;  // the current record's failure is in ProblemCount
  bool FUsedCopyPath = false;
  bool FUniqueKeyFind = false;
  bool FReportingLostBatch = false;
  bool FEndRequested = false;
  bool FLostBatchMayBeWritten = false;
  int FRowsDone = 0;
  int FBatchFirstRow = 1;
  std::vector<TFieldPair> FFieldPairs;
  std::vector<Variant> FLineValues;  // the current record's values, for its value lines
  // The copy path makes the value lines only when somebody reads them.
  mutable std::function<void(TStrings &)> FPendingValueList;
};

class TBatchMove : public TKZQBatchMove {
 public:
  using TKZQBatchMove::TKZQBatchMove;
};

}  // namespace Plexaro
