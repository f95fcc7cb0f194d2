// The per-table copy of a data pump run: the mover's two ends, the suite's keyed lookup for the
// update modes, and the counts that show whether every source row was either written or
// reported.
#include "tools/pump/PumpRun.h"

#include <algorithm>

#include "platform/db/DBError.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/rtl/SysUtils.h"

namespace Plexaro {

namespace {

constexpr const char *SNoPrimaryKey = "Table %s has no primary key: its rows cannot be matched in the target";
constexpr const char *SNoMatchingRow = "No row of the target table has this primary key";
constexpr const char *SCountsDiffer =
    "Rows read: %d, written: %d, reported: %d. Some rows were neither written nor reported.";
constexpr const char *SRowsNotWritten =
    "The target stopped accepting writes: rows %d to %d of the table were not written (%d rows of the table in all).";
constexpr const char *SRowsMayBeWritten =
    "The target stopped accepting writes: rows %d to %d of the table may have been written (the connection was lost "
    "during their commit)%s (%d rows of the table reported in all).";
constexpr const char *SRowsAfterNotWritten = ", rows %d to %d were not written";

}  // namespace

std::string PumpSourceSQL(const std::string &tableName) { return "select * from " + DoubleQuoted(tableName); }

TPumpRun::TPumpRun(TKZQBatchMove *mover, std::string sourceDatabaseName, std::string targetDatabaseName,
                   TReportLine report)
    : FMover(mover),
      FSourceDatabaseName(std::move(sourceDatabaseName)),
      FTargetDatabaseName(std::move(targetDatabaseName)),
      FReport(std::move(report)),
      FMappings(std::make_unique<TStringList>()) {
  FSource = Make<TKZQQuery>();
  FSource->SetDatabaseName(FSourceDatabaseName);
  FTable = Make<TKZQTable>();
  FTable->SetDatabaseName(FTargetDatabaseName);
  FTable->SetUpdateMode(upWhereKeyOnly);
}

TPumpRun::~TPumpRun() {
  // The mover outlives the run: it must not keep pointing at what the run frees.
  FMover->SetSource(nullptr);
  FMover->SetDestination(nullptr);
  FMover->OnFindKey = nullptr;
  FMover->OnCount = nullptr;
  FMover->Mappings()->Clear();
}

int TPumpRun::CountSourceRows(const std::string &tableName) {
  auto count = Make<TKZQQuery>();
  count->SetDatabaseName(FSourceDatabaseName);
  count->SQL()->SetText("select count(*) from " + DoubleQuoted(tableName));
  count->Open();
  const int rows = count->Fields()[0]->AsInteger();
  count->Close();
  return rows;
}

// The rows from the batch that was lost to the last row of the table, counted as the mover read
// them when rows were added during the copy. A batch whose commit's outcome is unknown is named
// apart: the target may hold its rows.
std::string TPumpRun::RowsNotWritten(int from) const {
  const int last = std::max(FReadNow, FMover->RecordsDone());
  const int reported = std::max(0, last - FMover->MovedCount());
  if (!FMover->LostBatchMayBeWritten()) return Format(SRowsNotWritten, {from, last, reported});
  const int batchLast = FMover->RecordsDone();
  const std::string after = batchLast < last ? Format(SRowsAfterNotWritten, {batchLast + 1, last}) : std::string();
  return Format(SRowsMayBeWritten, {from, batchLast, after, reported});
}

// The mover's counting hook while a table is copied: progress goes to OnProgress, and a batch
// that could not be committed ends the table, reported once with the rows that were not written.
void TPumpRun::Counted(TKZQBatchMove *mover, TBatchCount what, std::string &errMsg) {
  if (what == TBatchCount::Progress) {
    if (OnProgress) OnProgress(mover->RecordsDone());
  } else if (what == TBatchCount::LostBatch) {
    FTableEnded = true;
    errMsg += "\r\n" + RowsNotWritten(mover->BatchFirstRow());
    mover->EndMove();
  }
}

// The job's mappings and source; the mover's handlers of the last table are gone.
void TPumpRun::BeginTable(const TPumpTableJob &job) {
  FCurrent = job.TableName;
  FMode = job.Mode;
  FReadNow = 0;
  FTableEnded = false;
  FMappings->SetText(job.FieldsMapping);
  FMover->SetMappings(FMappings.get());
  FLookup.reset();
  FMover->OnFindKey = nullptr;
  FMover->SetUniqueKeyFind(false);
  FSource->Close();
  FSource->SQL()->SetText(PumpSourceSQL(job.TableName));
  FMover->SetSource(FSource.get());
}

// The table is opened in every mode, structure only: a missing target table fails here with the
// table's own error, which names it. The key is looked up by the name the target's catalog
// spells, so a server with case-sensitive names finds it; in every mode a target where several
// tables differ from the name only in letter case is refused, as no one of them is meant. False
// when the table is not to be moved: Only Update into a table without a primary key.
bool TPumpRun::PrepareDestination(const TPumpTableJob &job) {
  FTable->Close();
  FTable->SetTableName(DoubleQuoted(job.TableName));
  FTable->SetPacketRecords(0);
  FTable->Open();
  TKZQDatabase *target = FTable->Database();
  const std::string targetName = TKZQKeyLookup::CatalogName(target, job.TableName);
  std::vector<std::string> keys;
  if (job.Mode != batAppend) keys = TKZQKeyLookup::PrimaryKeyOf(target, targetName);
  FMover->SetDestination(FTable.get());
  // Update/Append without a key appends every row, as Only Append does.
  FMover->SetMode(keys.empty() && job.Mode == batAppendUpdate ? batAppend : job.Mode);
  if (keys.empty() && job.Mode != batAppend && job.Mode != batAppendUpdate) {
    FReport(FCurrent, "BATCH", Format(SNoPrimaryKey, {job.TableName}));
    FReadNow = CountSourceRows(job.TableName);
    FCounts.push_back({job.TableName, FReadNow, 0, FReadNow});
    return false;
  }
  if (keys.empty()) return true;
  FTable->Close();
  FLookup = std::make_unique<TKZQKeyLookup>(target, targetName, std::move(keys));
  FLookup->OnNotFound = [this](const std::string &keyLines) {
    FReport(FCurrent, FMode == batDelete ? "DELETE" : "UPDATE", std::string(SNoMatchingRow) + "\r\n" + keyLines);
  };
  FLookup->Install(FMover);
  return true;
}

// Rows read are counted by the source itself, not through the source's events: an event handler
// on the source would keep the mover off its streaming copy path.
void TPumpRun::Move() {
  FReadNow = CountSourceRows(FCurrent);
  FMover->OnCount = [this](TKZQBatchMove *mover, TBatchCount what, std::string &errMsg) {
    Counted(mover, what, errMsg);
  };
  try {
    FMover->Execute();
  } catch (const std::exception &e) {
    // The move ended in the middle of the table (the target's server went away, the source
    // failed): the table gets its line, and the run goes on.
    FTableEnded = true;
    FReport(FCurrent, "BATCH", std::string(e.what()) + "\r\n" + RowsNotWritten(FMover->BatchFirstRow()));
  }
  EndTable();
}

// Rows added to the source during the copy were read by the mover all the same.
void TPumpRun::EndTable() {
  FReadNow = std::max(FReadNow, FMover->RecordsDone());
  const int written = FMover->MovedCount();
  const int notFound = FLookup ? FLookup->NotFoundCount() : 0;
  const int reported = FTableEnded ? std::max(0, FReadNow - written) : FMover->ProblemCount() + notFound;
  FCounts.push_back({FCurrent, FReadNow, written, reported});
  if (FReadNow != written + reported) FReport(FCurrent, "BATCH", Format(SCountsDiffer, {FReadNow, written, reported}));
}

// The mover keeps no handler of the table, and no table is being copied.
void TPumpRun::LeaveTable() {
  FMover->OnCount = nullptr;
  if (FLookup) FLookup->Remove(FMover);
  FCurrent.clear();
}

void TPumpRun::CopyTable(const TPumpTableJob &job) {
  BeginTable(job);
  try {
    if (PrepareDestination(job)) Move();
  } catch (...) {
    LeaveTable();
    throw;
  }
  LeaveTable();
}

std::string PumpCountsLine(const TPumpTableCounts &c) {
  return Format("%s: %d read, %d written, %d reported", {c.TableName, c.Read, c.Written, c.Reported});
}

}  // namespace Plexaro
