// The copy of one table in a data pump run: the source query and target table around the
// window's batch mover, the suite's keyed lookup for the update modes, and the rows read,
// written and reported per table. No widget code: the wizard drives it table by table.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "src/KZQDbTables.h"

namespace Plexaro {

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

// The counts of a table as the run's memo shows them: "CUSTOMERS: 3 read, 3 written, 0 reported".
std::string PumpCountsLine(const TPumpTableCounts &counts);

// "select * from " and the name, always in double quotes: the name comes from the catalog, so
// quoting it is always exact, also for a reserved word such as order.
std::string PumpSourceSQL(const std::string &tableName);

// Lives for one run. Each CopyTable points the batch mover at a fresh source query and a
// destination on the target: the table itself for Only Append (and for Update/Append into a
// table without a primary key, where no row can be matched), and for the update modes the
// suite's keyed lookup (TKZQKeyLookup), which the run installs as the mover's OnFindKey and
// destination. The update modes find rows by the primary key, so their batches are
// transactions of the commit count like an append's. The destructor resets the mover's Source
// and Destination.
//
// Every source row is either written or reported: a failing record gets its own report line;
// a batch whose commit fails means the target stopped accepting writes, and the table ends
// with one line naming the cause and the rows not written (a batch whose commit was cut off
// with the connection is named as rows that may have been written: they count as reported, not
// as written); an error that ends the move in the middle of a table gets one line as well, and
// the run goes on with the next table. The run hears of the mover's reports through its one
// counting hook (OnCount), set while a table is copied; the error events stay the window's.
class TPumpRun {
 public:
  // object, operation word, error text: one report line.
  using TReportLine = std::function<void(const std::string &, const std::string &, const std::string &)>;

  TPumpRun(TKZQBatchMove *mover, std::string sourceDatabaseName, std::string targetDatabaseName,
           TReportLine report);
  ~TPumpRun();
  TPumpRun(const TPumpRun &) = delete;
  TPumpRun &operator=(const TPumpRun &) = delete;

  // Copies one table. A target table that cannot be opened raises its opening error; an error
  // of the move itself is reported for the table. Reports Only Update into a target without
  // a primary key once, and a table whose counts do not add up.
  void CopyTable(const TPumpTableJob &job);
  // Called every few hundred records of a table with the records handled so far.
  std::function<void(int)> OnProgress;

  // The table being copied, empty between tables: the object of the mover's error reports.
  const std::string &CurrentTable() const { return FCurrent; }
  const std::vector<TPumpTableCounts> &Counts() const { return FCounts; }

 private:
  void BeginTable(const TPumpTableJob &job);
  bool PrepareDestination(const TPumpTableJob &job);
  void Move();
  void EndTable();
  void LeaveTable();
  void Counted(TKZQBatchMove *mover, TBatchCount what, std::string &errMsg);
  std::string RowsNotWritten(int from) const;
  int CountSourceRows(const std::string &tableName);

  TKZQBatchMove *FMover;
  std::string FSourceDatabaseName, FTargetDatabaseName;
  TReportLine FReport;
  TComponentPtr<TKZQQuery> FSource;       // Q
  TComponentPtr<TKZQTable> FTable;        // T, the destination of Only Append
  std::unique_ptr<TKZQKeyLookup> FLookup;  // the destination and OnFindKey of the update modes
  std::unique_ptr<TStringList> FMappings;
  std::string FCurrent;
  TKZQBatchMode FMode = batAppend;
  int FReadNow = 0;
  bool FTableEnded = false;
  std::vector<TPumpTableCounts> FCounts;
};

}  // namespace Plexaro
