// The per-table copy of a data pump run: the mover's two ends, the keyed lookup of the update
// modes and the counts that show whether every source row was either written or reported.
#include "tools/src/PumpRun.h"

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
constexpr const char *SSummary = "Rows read: %d, written: %d, reported: %d";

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

// Looks the source record's primary key up in the target with one prepared keyed statement
// on the target's connection (so rows written earlier in the same batch are seen too); only
// when a row is there is the keyed destination reopened on it, for the mover to edit or
// delete. A record whose key has a Null finds nothing.
void TPumpRun::FindKey(bool &found) {
  found = false;
  TDataSet *source = FMover->Source();
  std::vector<TField *> keys;
  bool complete = source != nullptr;
  for (const std::string &key : FKeyFields) {
    TField *field = source ? source->FindField(SourceNameOf(key)) : nullptr;
    complete = complete && field && !field->IsNull();
    keys.push_back(field);
  }
  if (complete) {
    FLookup->ClearBindings();
    for (size_t i = 0; i < keys.size(); ++i) FLookup->Bind(static_cast<int>(i), keys[i]->Value(), keys[i]->DataType());
    FLookup->Execute();
    found = FLookup->Next();
    FLookup->Close();
  }
  if (found) {
    FKeyed->Close();
    for (size_t i = 0; i < keys.size(); ++i)
      FKeyed->Params().Items(static_cast<int>(i))->AssignFieldValue(keys[i], keys[i]->Value());
    FKeyed->Open();
    found = !FKeyed->IsEmpty();
  }
  // Update/Append appends what it does not find; the other two modes have nothing to write.
  if (found || FMode == batAppendUpdate) return;
  ++FNotFound;
  std::string values;
  for (const std::string &key : FKeyFields) {
    TField *field = source ? source->FindField(SourceNameOf(key)) : nullptr;
    values += key + ": " + (field ? field->AsString() : std::string()) + "\r\n";
  }
  FReport(FCurrent, FMode == batDelete ? "DELETE" : "UPDATE", std::string(SNoMatchingRow) + "\r\n" + values);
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

void TPumpRun::CopyTable(const TPumpTableJob &job) {
  FCurrent = job.TableName;
  FMode = job.Mode;
  FReadNow = 0;
  FNotFound = 0;
  struct TClearCurrent {
    std::string &Name;
    ~TClearCurrent() { Name.clear(); }
  } clearCurrent{FCurrent};

  FMappings->SetText(job.FieldsMapping);
  FMover->SetMappings(FMappings.get());
  FMover->OnFindKey = nullptr;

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
  if (job.Mode != batAppend) {
    FTable->Close();
    // The target's name as the table component reads it (upper-cased), so the keyed lookup
    // reads the same table as the one just opened.
    const std::string targetName = UpperCase(job.TableName);
    FKeyFields = PrimaryKeyOf(FTable->Database(), targetName);
    if (FKeyFields.empty()) {
      FReport(FCurrent, "BATCH", Format(SNoPrimaryKey, {job.TableName}));
      FCounts.push_back({job.TableName, 0, 0, 0});
      return;
    }
    std::string sql = PumpSourceSQL(targetName) + " where ";
    for (size_t i = 0; i < FKeyFields.size(); ++i) {
      if (i > 0) sql += " and ";
      sql += NameSQL(FKeyFields[i]) + " = :K" + IntToStr(int64_t(i));
    }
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
    // Null keys find nothing: the destination opens empty until the first lookup.
    for (int i = 0; i < FKeyed->Params().Count(); ++i) FKeyed->Params().Items(i)->Clear();
    destination = FKeyed.get();
    FMover->OnFindKey = [this](TKZQBatchMove *, bool &found) { FindKey(found); };
  }
  FMover->SetDestination(destination);
  FMover->SetMode(job.Mode);
  struct TDropLookup {
    std::unique_ptr<Dbx::Statement> &Statement;
    ~TDropLookup() { Statement.reset(); }
  } dropLookup{FLookup};
  // Rows read are counted by the source itself, not through the source's events: an event
  // handler on the source would keep the mover off its streaming copy path.
  FReadNow = CountSourceRows(job.TableName);
  FMover->Execute();

  const int written = FMover->MovedCount();
  const int reported = FMover->ProblemCount() + FNotFound;
  FCounts.push_back({job.TableName, FReadNow, written, reported});
  if (FReadNow != written + reported) FReport(FCurrent, "BATCH", Format(SCountsDiffer, {FReadNow, written, reported}));
  FReport(FCurrent, SummaryOperation, Format(SSummary, {FReadNow, written, reported}));
}

}  // namespace Plexaro
