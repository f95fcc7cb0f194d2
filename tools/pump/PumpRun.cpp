// The per-table copy of a data pump run: the mover's two ends, the keyed lookup of the update
// modes and the counts that show whether every source row was either written or reported.
#include "tools/pump/PumpRun.h"

#include <algorithm>

#include "platform/db/DBError.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/dbx/DriverApi.h"
#include "platform/dbx/SqlConnection.h"
#include "platform/rtl/SysUtils.h"
#include "src/KZQDbTables.h"
#include "src/KZQMetadata.h"

namespace Plexaro {

namespace {

constexpr const char *SNoPrimaryKey = "Table %s has no primary key: its rows cannot be matched in the target";
constexpr const char *SNoMatchingRow = "No row of the target table has this primary key";
constexpr const char *SCountsDiffer =
    "Rows read: %d, written: %d, reported: %d. Some rows were neither written nor reported.";
constexpr const char *SAmbiguousTable =
    "The target has several tables named %s in different letter case: name the table exactly";
constexpr const char *SRowsNotWritten =
    "The target stopped accepting writes: rows %d to %d of the table were not written (%d rows of the table in all).";
constexpr const char *SRowsMayBeWritten =
    "The target stopped accepting writes: rows %d to %d of the table may have been written (the connection was lost "
    "during their commit)%s (%d rows of the table reported in all).";
constexpr const char *SRowsAfterNotWritten = ", rows %d to %d were not written";

// Rows appended through the keyed query that it keeps before it is started afresh: each fresh
// start costs an open of the keyed query and a new prepare of its generated insert.
constexpr int KeyedRowsKept = 4096;
// Target rows the keyed query reads at once for the update modes.
constexpr int KeyedBlock = 64;

std::string NameSQL(const std::string &name) { return DoubleQuoted(name); }

// The primary key's columns in key order, asked of the target's connection for the table in
// the connection's own database or schema: the schema name the data module gives a database
// (its user name) is no schema on every server.
std::vector<std::string> PrimaryKeyOf(TKZQDatabase *database, const std::string &tableName) {
  std::vector<std::string> keys;
  Dbx::Connection *connection = database->SQLConnection() ? database->SQLConnection()->DriverConnection() : nullptr;
  if (!connection) {
    TStringList list;
    GetKeyFieldNames(database, tableName, &list);
    for (int i = 0; i < list.Count(); ++i) keys.push_back(list[i]);
    return keys;
  }
  for (const Dbx::IndexInfo &index : connection->GetIndexes("", tableName)) {
    if (!index.Primary) continue;
    for (const Dbx::IndexColumnInfo &column : index.Columns) keys.push_back(column.Name);
    break;
  }
  return keys;
}

}  // namespace

// The destination of the update modes: a live query that is given its key columns, so its
// generated statements match rows on exactly those.
class TPumpKeyedQuery : public TKZQQuery {
 public:
  using TKZQQuery::TKZQQuery;
  void SetKeys(const std::vector<std::string> &keys) {
    KeyFieldNames()->Clear();
    for (const std::string &key : keys) KeyFieldNames()->Add(key);
  }

 protected:
  // The generated insert, update and delete name the table on every post. The keyed query's
  // text is long (a block of keys) and never changes, so the name is read from it once, when
  // the query is open on its connection (whose dialect decides the quoting).
  std::string GetTableName() override {
    if (!Active()) return TKZQQuery::GetTableName();
    if (FTableName.empty()) FTableName = TKZQQuery::GetTableName();
    return FTableName;
  }

 private:
  std::string FTableName;
};

std::string PumpSourceSQL(const std::string &tableName) { return "select * from " + NameSQL(tableName); }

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
  FMover->Mappings()->Clear();
}

std::string TPumpRun::SourceNameOf(const std::string &destinationName) const {
  std::string name = FMappings->Values(destinationName);
  return name.empty() ? destinationName : name;
}

// The key values of a record as one text, to match a source record with a target row of the
// keyed query's block.
std::string TPumpRun::KeyText(const std::vector<TField *> &keys) {
  std::string text;
  for (TField *field : keys) {
    text += field ? VarToStr(field->Value()) : std::string();
    text += '\x1f';
  }
  return text;
}

// Opens the keyed query on the target rows of the next KeyedBlock source records, from the
// current one (the source comes back to it), and notes where each row is. The statement keeps
// its text, the last key standing in for the records past the source's end, so it is prepared
// once and the generated update of the destination stays prepared across blocks.
void TPumpRun::LoadBlock() {
  TDataSet *source = FMover->Source();
  FBlock.clear();
  FKeyed->Close();
  int param = 0;
  std::vector<Variant> last(FKeyFields.size());
  const TBookmark here = source->GetBookmark();
  try {
    for (int n = 0; n < KeyedBlock; ++n) {
      if (!source->Eof()) {
        for (size_t i = 0; i < FKeyFields.size(); ++i) {
          TField *field = source->FindField(SourceNameOf(FKeyFields[i]));
          last[i] = field ? field->Value() : Variant::Null();
          TParam *p = FKeyed->Params().Items(param + static_cast<int>(i));
          if (field) p->AssignFieldValue(field, last[i]);
          else p->Clear();
        }
        source->Next();
      } else {
        for (size_t i = 0; i < FKeyFields.size(); ++i) {
          TParam *p = FKeyed->Params().Items(param + static_cast<int>(i));
          if (last[i].IsEmptyOrNull()) p->Clear();
          else p->SetValue(last[i]);
        }
      }
      param += static_cast<int>(FKeyFields.size());
    }
  } catch (...) {
    source->GotoBookmark(here);
    throw;
  }
  source->GotoBookmark(here);
  FKeyed->Open();
  std::vector<TField *> keys;
  for (const std::string &key : FKeyFields) keys.push_back(FKeyed->FindField(key));
  for (FKeyed->First(); !FKeyed->Eof(); FKeyed->Next()) FBlock.emplace(KeyText(keys), FKeyed->GetBookmark());
}

// Puts the keyed query on the block's row of that key; false when the block has none.
bool TPumpRun::PositionInBlock(const std::string &key) {
  auto row = FBlock.find(key);
  if (row == FBlock.end()) return false;
  FKeyed->GotoBookmark(row->second);
  return true;
}

// The source fields of the key, found once and found again when the source's fields are
// other ones than those they were found among.
const std::vector<TField *> &TPumpRun::SourceKeys(TDataSet *source) {
  bool same = source && FSourceKeys.size() == FKeyFields.size() && FSourceKeyIndexes.size() == FKeyFields.size();
  for (size_t i = 0; same && i < FSourceKeys.size(); ++i) {
    const int index = FSourceKeyIndexes[i];
    same = index < 0 ? FSourceKeys[i] == nullptr
                     : index < source->Fields().Count() && source->Fields()[index] == FSourceKeys[i];
  }
  if (same) return FSourceKeys;
  FSourceKeys.clear();
  FSourceKeyIndexes.clear();
  for (const std::string &key : FKeyFields) {
    TField *field = source ? source->FindField(SourceNameOf(key)) : nullptr;
    FSourceKeys.push_back(field);
    FSourceKeyIndexes.push_back(field ? source->Fields().IndexOf(field) : -1);
  }
  return FSourceKeys;
}

// Looks the source record's primary key up in the target with one prepared keyed statement
// on the target's connection (so rows written earlier in the same batch are seen too); only
// when a row is there is the keyed destination put on it, for the mover to edit or delete: on
// its row in the block of target rows the keyed query holds, and when the block has none, a
// new block from this record on. A record whose key has a Null finds nothing.
void TPumpRun::FindKey(bool &found) {
  found = false;
  TDataSet *source = FMover->Source();
  const std::vector<TField *> &keys = SourceKeys(source);
  bool complete = source != nullptr;
  for (TField *field : keys) complete = complete && field && !field->IsNull();
  if (complete) {
    FLookup->ClearBindings();
    for (size_t i = 0; i < keys.size(); ++i) FLookup->Bind(static_cast<int>(i), keys[i]->Value(), keys[i]->DataType());
    FLookup->Execute();
    found = FLookup->Next();
    FLookup->Close();
  }
  if (!found && FKeyed->Active() && FKeyed->RecordCount() >= KeyedRowsKept) {
    // The rows appended through the keyed query stay in its records: start it afresh now and
    // then, so a long copy into an empty table keeps its memory flat.
    FKeyed->Close();
    FBlock.clear();
    for (int i = 0; i < FKeyed->Params().Count(); ++i) FKeyed->Params().Items(i)->Clear();
    FKeyed->Open();
  }
  if (found) {
    const std::string key = KeyText(keys);
    if (!PositionInBlock(key)) {
      LoadBlock();
      if (!PositionInBlock(key)) {
        // The server matched a row whose key reads otherwise (a text key compared without
        // regard to case, say): the keyed query is opened on this key alone, and the row the
        // server gives is the one written, as the server's own lookup found it.
        FBlock.clear();
        FKeyed->Close();
        for (int i = 0; i < FKeyed->Params().Count(); ++i) {
          TField *field = keys[static_cast<size_t>(i) % keys.size()];
          FKeyed->Params().Items(i)->AssignFieldValue(field, field->Value());
        }
        FKeyed->Open();
        found = FKeyed->RecordCount() == 1;
      }
    }
  }
  // Update/Append appends what it does not find; the other two modes have nothing to write.
  if (found || FMode == batAppendUpdate) return;
  ++FNotFound;
  FReport(FCurrent, FMode == batDelete ? "DELETE" : "UPDATE", std::string(SNoMatchingRow) + "\r\n" + KeyLines(source));
}

std::string TPumpRun::KeyLines(TDataSet *source) const {
  std::string values;
  for (const std::string &key : FKeyFields) {
    TField *field = source ? source->FindField(SourceNameOf(key)) : nullptr;
    values += key + ": " + (field ? field->AsString() : std::string()) + "\r\n";
  }
  return values;
}

int TPumpRun::CountSourceRows(const std::string &tableName) {
  auto count = Make<TKZQQuery>();
  count->SetDatabaseName(FSourceDatabaseName);
  count->SQL()->SetText("select count(*) from " + NameSQL(tableName));
  count->Open();
  const int rows = count->Fields()[0]->AsInteger();
  count->Close();
  return rows;
}

std::string TPumpRun::TargetTableName(TKZQDatabase *target, const std::string &name) {
  Dbx::Connection *connection = target && target->SQLConnection() ? target->SQLConnection()->DriverConnection() : nullptr;
  if (!connection) return name;
  std::vector<std::string> matches;
  for (const Dbx::TableInfo &table : connection->GetTables(Dbx::SchemaFilter{}, false)) {
    if (table.Name == name) return name;
    if (SameText(table.Name, name)) matches.push_back(table.Name);
  }
  if (matches.size() > 1) DatabaseErrorFmt(SAmbiguousTable, {name});
  return matches.empty() ? name : matches.front();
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

// Every report of the mover passes here: record failures are counted, and a batch that could
// not be committed ends the table, reported once with the rows that were not written.
void TPumpRun::MoverError(const TBatchErrorEvent &inner, TKZQBatchMove *mover, const std::string &errMsg) {
  if (mover->ReportingLostBatch()) {
    FTableEnded = true;
    if (inner) inner(mover, errMsg + "\r\n" + RowsNotWritten(mover->BatchFirstRow()));
    throw ETableEnded();
  }
  ++FReportedNow;
  if (inner) inner(mover, errMsg);
}

void TPumpRun::CopyTable(const TPumpTableJob &job) {
  FCurrent = job.TableName;
  FMode = job.Mode;
  FReadNow = 0;
  FNotFound = 0;
  FReportedNow = 0;
  FTableEnded = false;
  struct TClearCurrent {
    std::string &Name;
    ~TClearCurrent() { Name.clear(); }
  } clearCurrent{FCurrent};

  FMappings->SetText(job.FieldsMapping);
  FMover->SetMappings(FMappings.get());
  FMover->OnFindKey = nullptr;
  FMover->SetUniqueKeyFind(false);
  FSourceKeys.clear();
  FSourceKeyIndexes.clear();

  FSource->Close();
  FSource->SQL()->SetText(PumpSourceSQL(job.TableName));
  FMover->SetSource(FSource.get());

  // The table is opened in every mode, structure only: a missing target table fails here
  // with the table's own error, which names it.
  TKZQDBDataSet *destination = FTable.get();
  FTable->Close();
  FTable->SetTableName(DoubleQuoted(job.TableName));
  FTable->SetPacketRecords(0);
  FTable->Open();
  TKZQBatchMode mode = job.Mode;
  // The key and the keyed statements name the target's table as its catalog spells it, so a
  // server with case-sensitive names finds its key; in every mode a target where several
  // tables differ from the name only in letter case is refused, as no one of them is meant.
  const std::string targetName = TargetTableName(FTable->Database(), job.TableName);
  if (job.Mode != batAppend) {
    FKeyFields = PrimaryKeyOf(FTable->Database(), targetName);
    if (FKeyFields.empty() && job.Mode == batAppendUpdate) {
      // No row can be matched: every row is appended, as Only Append does.
      mode = batAppend;
    } else if (FKeyFields.empty()) {
      FReport(FCurrent, "BATCH", Format(SNoPrimaryKey, {job.TableName}));
      FReadNow = CountSourceRows(job.TableName);
      FCounts.push_back({job.TableName, FReadNow, 0, FReadNow});
      return;
    }
  }
  if (mode != batAppend) {
    FTable->Close();
    // The rows of a block of source keys: (K1 = :P0 and K2 = :P1) or (K1 = :P2 ...).
    std::string sql = PumpSourceSQL(targetName) + " where ";
    int param = 0;
    for (int n = 0; n < KeyedBlock; ++n) {
      sql += n > 0 ? " or (" : "(";
      for (size_t i = 0; i < FKeyFields.size(); ++i) {
        if (i > 0) sql += " and ";
        sql += NameSQL(FKeyFields[i]) + " = :P" + IntToStr(int64_t(param++));
      }
      sql += ")";
    }
    FBlock.clear();
    std::string lookup = "select 1 from " + NameSQL(targetName) + " where ";
    for (size_t i = 0; i < FKeyFields.size(); ++i)
      lookup += std::string(i > 0 ? " and " : "") + NameSQL(FKeyFields[i]) + " = ?";
    Dbx::Connection *connection = FTable->Database()->SQLConnection()->DriverConnection();
    if (!connection) DatabaseError("The target database has no open connection");
    FLookup = connection->Prepare(lookup);
    FKeyed = Make<TPumpKeyedQuery>();
    FKeyed->SetDatabaseName(FTargetDatabaseName);
    FKeyed->SQL()->SetText(sql);
    FKeyed->SetRequestLive(true);
    FKeyed->SetUpdateMode(upWhereKeyOnly);
    FKeyed->SetKeys(FKeyFields);
    FKeyed->SetPacketRecords(-1);
    // Null keys find nothing: the destination opens empty until the first lookup. Prepared
    // once, it is reopened on each found row without being parsed again.
    for (int i = 0; i < FKeyed->Params().Count(); ++i) FKeyed->Params().Items(i)->Clear();
    FKeyed->Prepare();
    destination = FKeyed.get();
    FMover->OnFindKey = [this](TKZQBatchMove *, bool &found) { FindKey(found); };
    // The primary key finds one row at most: a batch is one transaction, as an append's.
    FMover->SetUniqueKeyFind(true);
  }
  FMover->SetDestination(destination);
  FMover->SetMode(mode);
  struct TDropLookup {
    std::unique_ptr<Dbx::Statement> &Statement;
    ~TDropLookup() { Statement.reset(); }
  } dropLookup{FLookup};
  // Rows read are counted by the source itself, not through the source's events: an event
  // handler on the source would keep the mover off its streaming copy path.
  FReadNow = CountSourceRows(job.TableName);

  // The mover's reports and progress pass through the run while the table is copied.
  TBatchErrorEvent *events[] = {&FMover->OnAppendError, &FMover->OnUpdateError, &FMover->OnDeleteError,
                                &FMover->OnUnespectedError};
  TBatchErrorEvent saved[4];
  for (int i = 0; i < 4; ++i) {
    saved[i] = *events[i];
    *events[i] = [this, inner = saved[i]](TKZQBatchMove *m, const std::string &e) { MoverError(inner, m, e); };
  }
  FMover->OnProgress = [this](TKZQBatchMove *, int done) {
    if (OnProgress) OnProgress(done);
  };
  struct TRestoreEvents {
    TKZQBatchMove *Mover;
    TBatchErrorEvent **Events;
    TBatchErrorEvent *Saved;
    ~TRestoreEvents() {
      for (int i = 0; i < 4; ++i) *Events[i] = std::move(Saved[i]);
      Mover->OnProgress = nullptr;
    }
  } restoreEvents{FMover, events, saved};

  try {
    FMover->Execute();
  } catch (const ETableEnded &) {
    // Reported by MoverError.
  } catch (const std::exception &e) {
    // The move ended in the middle of the table (the target's server went away, the source
    // failed): the table gets its line, and the run goes on.
    FTableEnded = true;
    FReport(FCurrent, "BATCH", std::string(e.what()) + "\r\n" + RowsNotWritten(FMover->BatchFirstRow()));
  }

  // Rows added to the source during the copy were read by the mover all the same.
  FReadNow = std::max(FReadNow, FMover->RecordsDone());
  const int written = FMover->MovedCount();
  const int reported = FTableEnded ? std::max(0, FReadNow - written) : FMover->ProblemCount() + FNotFound;
  FCounts.push_back({job.TableName, FReadNow, written, reported});
  if (FReadNow != written + reported) FReport(FCurrent, "BATCH", Format(SCountsDiffer, {FReadNow, written, reported}));
}

std::string PumpCountsLine(const TPumpTableCounts &c) {
  return Format("%s: %d read, %d written, %d reported", {c.TableName, c.Read, c.Written, c.Reported});
}

}  // namespace Plexaro
