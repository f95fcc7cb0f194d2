// The copy of one table in a data pump run: the source query and target table around the
// window's batch mover, the keyed lookup of the update modes, and the rows read, written and
// reported per table. No widget code: the wizard drives it table by table.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "src/KZQDbTables/BatchMove.h"

namespace Plexaro {

namespace Dbx {
class Statement;
}
class TKZQQuery;
class TPumpKeyedQuery;
class TKZQTable;
class TStringList;

// One table of the run as the mappings held it when the run started.
struct TPumpTableJob {
  std::string TableName;      // the whole name, as the source's table list gives it
  std::string FieldsMapping;  // "destination=source" lines; "C=C" lines change nothing
  TKZQBatchMode Mode = batAppendUpdate;
};

struct TPumpTableCounts {
  std::string TableName;
  int Read = 0;      // source records the mover stepped over
  int Written = 0;   // records the target kept
  int Reported = 0;  // records that went to the report instead
};

// "select * from " and the name, quoted wherever it is not a plain identifier (a reserved word
// such as order is quoted too: the name comes from the catalog, so quoting it is always exact).
std::string PumpSourceSQL(const std::string &tableName);

// Lives for one run. Each CopyTable points the batch mover at a fresh source query and a
// destination on the target: the table itself for Only Append, and for the update modes a
// live query that holds at most the target row with the source record's primary key. Each
// record costs one keyed query (a prepared existence check; the live query is reopened only
// when the row exists), so the run stays linear in the rows and never holds the target table
// in memory. The destructor resets the mover's Source and Destination.
class TPumpRun {
 public:
  // object, operation word, error text: one report line.
  using TReportLine = std::function<void(const std::string &, const std::string &, const std::string &)>;

  TPumpRun(TKZQBatchMove *mover, std::string sourceDatabaseName, std::string targetDatabaseName,
           TReportLine report);
  ~TPumpRun();
  TPumpRun(const TPumpRun &) = delete;
  TPumpRun &operator=(const TPumpRun &) = delete;

  // Copies one table; exceptions that escape the mover (a table that cannot be opened, a
  // failing source query) pass on. Reports a target without a primary key in the update
  // modes once, and a table whose counts do not add up.
  void CopyTable(const TPumpTableJob &job);

  // The table being copied, empty between tables: the object of the mover's error reports.
  const std::string &CurrentTable() const { return FCurrent; }
  const std::vector<TPumpTableCounts> &Counts() const { return FCounts; }

  static constexpr const char *SummaryOperation = "SUMMARY";

 private:
  void FindKey(bool &found);
  int CountSourceRows(const std::string &tableName);
  std::string SourceNameOf(const std::string &destinationName) const;

  TKZQBatchMove *FMover;
  std::string FSourceDatabaseName, FTargetDatabaseName;
  TReportLine FReport;
  TComponentPtr<TKZQQuery> FSource;     // Q
  TComponentPtr<TKZQTable> FTable;      // T, the destination of Only Append
  TComponentPtr<TPumpKeyedQuery> FKeyed;  // the destination of the update modes
  std::unique_ptr<Dbx::Statement> FLookup;  // the keyed existence check of the update modes
  std::unique_ptr<TStringList> FMappings;
  std::vector<std::string> FKeyFields;    // the target's primary key, for the keyed lookup
  std::string FCurrent;
  TKZQBatchMode FMode = batAppend;
  int FReadNow = 0, FNotFound = 0;
  std::vector<TPumpTableCounts> FCounts;
};

}  // namespace Plexaro
