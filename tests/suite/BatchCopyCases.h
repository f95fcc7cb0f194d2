// One body for the batch mover's copy path on every target: each case moves a SQLite source
// into the target's table D twice, once by the copy path and once by the record loop (a
// BeforePost handler on the destination asks for it), and both must leave the same rows,
// counters, error events and value lines.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dbx/DriverRegistry.h"
#include "src/KZQDbTables.h"
#include "tests/dbx/DbxTestUtil.h"
#include "tests/support/SuiteFixture.h"

namespace Plexaro::Testing {

// The target of a copy: its alias (already in the alias file), the login password handed to
// the database in the process, how D is emptied and how its rows read, one line per row.
// The alias file holds every other setting of the target.
struct CopyTarget {
  std::string Alias;
  std::string Password;
  std::function<void()> Empty;
  std::function<std::string()> Dump;
  std::string SourceAlias = "CopySrc";  // where the source's table S is
};

struct CopyCase {
  const char *name;
  std::string sourceSql;          // on the SQLite source S
  int commitCount = 0;
  std::string mappings;           // Mappings as text, "" for none
  bool handlers = true;           // every error event handled, else AbortOnProblem raises
  int recordCount = 0;
  bool tableDestination = true;   // a TKZQTable on D, else a live query "select * from D"
  bool openBefore = false;        // the destination is open before the move
  const char *table = "D";        // the destination's table: D, or DN of nullable columns only
};

inline void PrintTo(const CopyCase &c, std::ostream *os) { *os << c.name; }

struct MoveOutcome {
  std::string Content;
  int Moved = 0, Problems = 0, Changed = 0;
  std::vector<std::string> Events;  // "message | value lines"
  std::vector<std::string> LastLines;
  std::string Raised;
  bool CopyPath = false;
  bool SourceActive = false, DestinationActive = false;
};

// The SQLite source: S has no key, so a case can repeat one; the rows change their NULL
// pattern from one to the next, carry Unicode text, blobs, 64-bit keys and milliseconds.
inline std::vector<std::string> CopySourceSql() {
  return {"create table S (ID bigint, NAME varchar(40), QTY int, STAMP timestamp, NOTE varchar(60), DATA blob)",
         "insert into S values "
         "(1099511627776, 'Z\xC3\xBCrich \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80', 10, '2024-02-29 13:45:56.789', "
         "'first', x'00ff00'),"
         "(2, 'b', null, '1999-12-31 23:59:59.999', null, null),"
         "(3, 'c', 20, null, 'third', x''),"
         "(4, 'd', null, null, null, x'01'),"
         "(5, 'e', 30, '2000-01-01 00:00:00.001', 'qty 30 is refused', null),"
         "(6, 'f', 40, '2000-01-01 00:00:00', '', x'02'),"
         "(9223372036854775807, 'g', 50, '2038-01-19 03:14:07.500', 'big key', x'ffff')"};
}

inline MoveOutcome RunCopyCase(const CopyCase &c, const CopyTarget &target, bool recordLoop) {
  target.Empty();
  MoveOutcome out;
  {
    auto database = Make<TKZQDatabase>();
    database->SetAliasName(target.Alias);
    database->SetDatabaseName(target.Alias);
    database->SetLoginPrompt(false);
    if (!target.Password.empty()) database->Params()->SetValues("Password", target.Password);
    auto source = Make<TKZQQuery>();
    source->SetDatabaseName(target.SourceAlias);
    source->SQL()->SetText(c.sourceSql);
    TComponentPtr<TKZQDBDataSet> destination;
    if (c.tableDestination) {
      auto table = Make<TKZQTable>();
      table->SetTableName(c.table);
      table->SetUpdateMode(upWhereKeyOnly);
      destination = std::move(table);
    } else {
      auto query = Make<TKZQQuery>();
      query->SQL()->SetText(std::string("select * from ") + c.table);
      query->SetRequestLive(true);
      query->SetUpdateMode(upWhereKeyOnly);
      destination = std::move(query);
    }
    destination->SetDatabaseName(target.Alias);
    if (recordLoop) destination->BeforePost = [](TDataSet *) {};
    if (c.openBefore) destination->Open();
    auto mover = Make<TKZQBatchMove>();
    mover->SetSource(source.get());
    mover->SetDestination(destination.get());
    mover->SetCommitCount(c.commitCount);
    mover->SetRecordCount(c.recordCount);
    mover->Mappings()->SetText(c.mappings);
    if (c.handlers) {
      auto log = [&out](TKZQBatchMove *sender, const std::string &message) {
        std::string lines;
        for (const std::string &line : Lines(*sender->RecordValueList())) lines += line + "; ";
        out.Events.push_back(message + " | " + lines);
      };
      mover->OnAppendError = mover->OnUnespectedError = log;
    }
    out.Raised = MessageOf([&] { mover->Execute(); });
    out.Moved = mover->MovedCount();
    out.Problems = mover->ProblemCount();
    out.Changed = mover->ChangedCount();
    out.LastLines = Lines(*mover->RecordValueList());
    out.CopyPath = mover->UsedCopyPath();
    out.SourceActive = source->Active();
    out.DestinationActive = destination->Active();
    if (c.openBefore && !recordLoop) {
      EXPECT_EQ(destination->RecordCount(), 0) << "the destination shows what it showed";
      destination->Refresh();
      destination->Last();
      EXPECT_EQ(destination->RecordCount(), out.Moved) << "the moved rows after a Refresh";
    }
  }
  out.Content = target.Dump();
  return out;
}

// The cases every target runs, with the table D made by the target as
// (ID bigint primary key, NAME varchar(40) not null, QTY int check (QTY <> 30), STAMP time stamp
// with milliseconds, NOTE varchar(60) default 'none', DATA blob, EXTRA varchar(10) default 'dflt').
inline std::vector<CopyCase> CopyCases() {
  const std::string all = "select * from S order by ID";
  return {
      {"every row, one batch", all, 0},
      {"a refused row in the middle of a batch of 1000", all, 1000},
      {"batches of two around the refused row", all, 2},
      {"one NULL pattern around the refused row", "select ID, NAME, coalesce(QTY, 1) as QTY from S order by ID", 0},
      {"a repeated key", "select * from S union all select * from S where ID = 3 order by 1", 1000},
      {"a NOT NULL field left NULL", "select ID, case when ID = 4 then null else NAME end as NAME, QTY, STAMP, "
                                     "NOTE, DATA from S order by ID", 1000},
      {"mappings rename and leave out fields", "select ID, NAME as TITLE, QTY as AMOUNT, STAMP, DATA from S order by ID",
       0, "NAME=TITLE\nQTY=AMOUNT\nEXTRA="},
      {"AbortOnProblem without handlers", all, 1000, "", false},
      {"RecordCount with a refused row", all, 3, "", true, 5},
      {"a live query as destination, open before", all, 0, "", true, 0, false, true},
      {"a table open before", all, 1000, "", true, 0, true, true},
      // The record loop writes the time stamp's text as the text field takes it.
      {"a time stamp into a text column", "select ID, NAME, STAMP as NOTE from S order by ID", 0},
      // Rows 2 and 4 have every field NULL: each is a row of DN's defaults.
      {"records whose every field is NULL", "select case when ID in (2, 4) then null else ID end as ID, NOTE from S "
       "order by ID", 2, "", true, 0, true, false, "DN"},
  };
}

// The second table of every target: nullable columns only, so that a record whose every field
// is NULL can be written.
inline std::string CopyNullableTableSql() {
  return "create table DN (ID bigint, NOTE varchar(60) default 'none', EXTRA varchar(10) default 'dflt')";
}

// Runs every case both ways on the target and compares.
inline void ExpectCopyMatchesRecordLoop(const CopyTarget &target) {
  for (const CopyCase &c : CopyCases()) {
    SCOPED_TRACE(c.name);
    const MoveOutcome loop = RunCopyCase(c, target, true);
    const MoveOutcome copy = RunCopyCase(c, target, false);
    EXPECT_FALSE(loop.CopyPath);
    EXPECT_TRUE(copy.CopyPath);
    EXPECT_EQ(copy.Content, loop.Content);
    EXPECT_EQ(copy.Moved, loop.Moved);
    EXPECT_EQ(copy.Problems, loop.Problems);
    EXPECT_EQ(copy.Changed, loop.Changed);
    EXPECT_EQ(copy.Events, loop.Events);
    EXPECT_EQ(copy.LastLines, loop.LastLines);
    EXPECT_EQ(copy.Raised, loop.Raised);
    EXPECT_EQ(copy.SourceActive, loop.SourceActive);
    EXPECT_EQ(copy.DestinationActive, loop.DestinationActive);
    EXPECT_FALSE(copy.Content.empty());
    // A Null value is left out of the insert both ways, so the column keeps its DEFAULT: EXTRA
    // has no source field, and NOTE is Null in some rows wherever the source has it.
    std::istringstream rows(copy.Content);
    for (std::string line; std::getline(rows, line);) {
      EXPECT_TRUE(line.size() >= 5 && line.compare(line.size() - 5, 5, "dflt|") == 0) << line;
    }
    if (c.sourceSql.find("NOTE") != std::string::npos || c.sourceSql.find('*') != std::string::npos)
      EXPECT_NE(copy.Content.find("|none|"), std::string::npos) << copy.Content;
  }
}

// The source rows of the SQLite file's S copied into the table S on another connection (made
// there beforehand), bound as the SQLite driver reads them.
inline void CopySourceRows(Dbx::Connection &from, Dbx::Connection &to) {
  std::vector<std::vector<Variant>> rows;
  for (const Dbx::Row &row : Query(from, "select ID, NAME, QTY, STAMP, NOTE, DATA from S")) rows.push_back(row);
  auto insert = to.Prepare("insert into S (ID, NAME, QTY, STAMP, NOTE, DATA) values (?, ?, ?, ?, ?, ?)");
  to.BeginTransaction(xilREADCOMMITTED);
  const Dbx::Statement::BulkResult written =
      insert->ExecuteBulk(rows, {ftLargeint, ftString, ftInteger, ftTimeStamp, ftString, ftBlob});
  to.Commit();
  ASSERT_EQ(written.Written, rows.size()) << written.Error;
}

// The alias section of a server target: every parameter but the password.
inline std::string ServerAlias(const std::string &alias, const std::string &driver, const Dbx::DriverParams &params) {
  std::string text = "[" + alias + "]\nDriverName=" + driver + "\n";
  for (const auto &[name, value] : params.Items())
    if (name != "Password" && !value.empty()) text += name + "=" + value + "\n";
  return text;
}

// The rows of D and then of DN ("DN|" in front) through a driver connection of its own, one
// line per row, values as text.
inline std::string DumpTable(Dbx::Connection &db) {
  std::string text;
  std::vector<Dbx::Row> rows = Query(db, "select ID, NAME, QTY, STAMP, NOTE, DATA, EXTRA from D order by ID");
  const size_t ofD = rows.size();
  for (Dbx::Row &row : Query(db, "select ID, NOTE, EXTRA from DN order by ID, NOTE")) rows.push_back(std::move(row));
  for (size_t r = 0; r < rows.size(); ++r) {
    const Dbx::Row &row = rows[r];
    if (r >= ofD) text += "DN|";
    for (const Variant &v : row) {
      if (v.IsNull()) {
        text += "~|";
      } else if (v.VarType() == varBytes) {
        static const char digits[] = "0123456789abcdef";
        for (uint8_t b : v.AsBytes()) {
          text += digits[b >> 4];
          text += digits[b & 15];
        }
        text += "|";
      } else {
        text += VarToStr(v) + "|";
      }
    }
    text += "\n";
  }
  return text;
}

// The other way round: the server's table S (made by createSql and filled from the SQLite file
// "src.db") is the source, read through the server's cursor, and the SQLite file "dst.db" the
// destination; the same cases give the same rows both ways of the mover.
class CopyFromServerTest : public SuiteTest {
 protected:
  void ExpectCopyFromServerMatchesRecordLoop(Dbx::Connection &server, const std::string &driver,
                                             const Dbx::DriverParams &params, const std::string &createSql) {
    ExecSql(server, createSql);
    CopySourceRows(*Sqlite("src.db"), server);
    WriteAliases(ServerAlias("CopySrc", driver, params) + SqliteAlias("CopyDst", "dst.db"));
    SqliteExec("dst.db",
               "create table D (ID bigint not null primary key, NAME varchar(40) not null, QTY int check (QTY <> 30), "
               "STAMP timestamp, NOTE varchar(60) default 'none', DATA blob, EXTRA varchar(10) default 'dflt')");
    CopyTarget target;
    target.Alias = "CopyDst";
    SqliteExec("dst.db", CopyNullableTableSql());
    target.Empty = [this] {
      SqliteExec("dst.db", "delete from D");
      SqliteExec("dst.db", "delete from DN");
    };
    target.Dump = [this] { return DumpTable(*Sqlite("dst.db")); };
    // The source's login: the alias file holds no password.
    target.SourceAlias = "CopySrcLogin";
    auto source = Make<TKZQDatabase>();
    source->SetAliasName("CopySrc");
    source->SetDatabaseName("CopySrcLogin");
    source->SetLoginPrompt(false);
    if (!params.Value("Password").empty()) source->Params()->SetValues("Password", params.Value("Password"));
    ExpectCopyMatchesRecordLoop(target);
  }
  std::unique_ptr<Dbx::Connection> Sqlite(const std::string &file) const {
    return Dbx::DriverRegistry::Instance().GetDriver("Sqlite")->Connect({{"Database", Dir().File(file)}});
  }
};

}  // namespace Plexaro::Testing
