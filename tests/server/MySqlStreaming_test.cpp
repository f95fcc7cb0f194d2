// The shared tests of results read as they come, on the MariaDB server of the run, and the
// statements that buffer. A forward-only SELECT reads its rows straight off the connection
// (no server cursor); whatever else has to run on the connection first has the rest read into
// memory, and a reader dropped half way leaves the connection usable.
#include <functional>

#include "tests/server/StreamingCases.h"
#include "tests/dbx/MySqlContext.h"

namespace Plexaro::Testing {
namespace {

INSTANTIATE_TEST_SUITE_P(Servers, ServerStreaming, testing::Values(MySqlContext()),
                         [](const auto &info) { return info.param.Name; });

// A procedure call's rows come as results of their own, without a cursor: they are buffered.
TEST_P(ServerStreaming, AStatementWithoutACursorIsBuffered) {
  ExecSql(*FDb, "create procedure FIRST_THREE() select ID from T order by ID limit 3");
  auto statement = FDb->Prepare("call FIRST_THREE()");
  statement->SetForwardOnly(true);
  statement->Execute();
  EXPECT_FALSE(statement->Streaming());
  EXPECT_EQ(NextIds(*statement, 1), Range(1, 1));
  EXPECT_EQ(Query(*FDb, "select count(*) from T").at(0).at(0).AsInt64(), StreamRows);
  EXPECT_EQ(NextIds(*statement, 5), Range(2, 3));
}

// Statements that give rows but are no SELECT (the server keeps no cursor for them) open as
// queries, and the pooled connection serves the next statement.
TEST_P(ServerStreaming, StatementsWithRowsThatAreNoSelectOpen) {
  for (const char *sql : {"check table T", "explain select * from T", "analyze table T", "optimize table T",
                          "repair table T", "checksum table T", "show create table T"}) {
    SCOPED_TRACE(sql);
    auto statement = FDb->Prepare(sql);
    statement->SetForwardOnly(true);
    statement->Execute();
    EXPECT_FALSE(statement->Streaming());
    EXPECT_TRUE(statement->Next());
    auto query = Make<TKZQQuery>();
    query->SetDatabaseName("Main");
    query->SQL()->SetText(sql);
    query->Open();
    EXPECT_FALSE(query->IsEmpty());
    query->Close();
    auto plain = Make<TKZQQuery>();
    plain->SetDatabaseName("Main");
    plain->SQL()->SetText("select count(*) as N from T");
    plain->Open();
    ASSERT_EQ(plain->Database(), query->Database());
    EXPECT_EQ(plain->FieldByName("N")->AsInteger(), StreamRows);
  }
}

// An execute the server refuses, with or without a cursor asked for, leaves the connection
// ready for the next statement.
TEST_P(ServerStreaming, AFailedExecuteLeavesTheConnectionUsable) {
  for (const bool forwardOnly : {true, false}) {
    SCOPED_TRACE(forwardOnly ? "forward-only" : "buffered");
    for (const char *sql : {"select ID from T where ID = (select ID from T)", "insert into T (ID) values (1)"}) {
      SCOPED_TRACE(sql);
      auto failing = FDb->Prepare(sql);
      failing->SetForwardOnly(forwardOnly);
      const std::string message = MessageOf([&] {
        failing->Execute();
        while (failing->Next()) {
        }
      });
      EXPECT_NE(message, "");
      EXPECT_EQ(Query(*FDb, "select count(*) from T").at(0).at(0).AsInt64(), StreamRows);
      auto again = Stream("select ID from T order by ID");
      EXPECT_EQ(NextIds(*again, 3), Range(1, 3));
    }
  }
}

// The server builds no temporary table for a forward-only SELECT: its rows come as they are
// read (a server cursor would have copied the whole result first).
TEST_P(ServerStreaming, AForwardOnlySelectMakesNoTemporaryTable) {
  auto temporaryTables = [&] {
    return Query(*FDb, "show session status like 'Created_tmp_tables'").at(0).at(1).AsInt64();
  };
  const int64_t before = temporaryTables();
  const int64_t ownCost = temporaryTables() - before;  // what the status query itself takes
  auto reader = Stream("select ID, NAME from T order by ID");  // its first run looks up its columns
  reader->Close();
  const int64_t start = temporaryTables();
  {
    reader->Execute();
    EXPECT_EQ(NextIds(*reader, 3), Range(1, 3));
    EXPECT_EQ(temporaryTables() - start, ownCost);  // the rest is read into memory for it
    EXPECT_EQ(NextIds(*reader, StreamRows), Range(4, StreamRows));
  }
}

// A failure the server meets half way through the rows reaches the reader after the rows that
// came before it, also when another statement had them read into memory.
TEST_P(ServerStreaming, AFailureHalfWayComesAfterTheRowsBeforeIt) {
  const std::string sql = "select ID, (select 1 union all select 2 from dual where T.ID > 250) as X from T order by ID";
  for (const bool interrupted : {false, true}) {
    SCOPED_TRACE(interrupted ? "read into memory" : "read as it comes");
    auto reader = Stream(sql);
    EXPECT_EQ(NextIds(*reader, 3), Range(1, 3));
    if (interrupted) {
      EXPECT_EQ(Query(*FDb, "select count(*) from T").at(0).at(0).AsInt64(), StreamRows);
    }
    std::vector<int> ids;
    const std::string message = MessageOf([&] {
      while (reader->Next()) ids.push_back(reader->Value(0).AsInteger());
    });
    EXPECT_NE(message.find("Subquery returns more than 1 row"), std::string::npos) << message;
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), 4);
    EXPECT_LE(ids.back(), 250);
    EXPECT_EQ(Query(*FDb, "select count(*) from T").at(0).at(0).AsInt64(), StreamRows);
  }
}

// A reader dropped half way, closed or freed, holds the connection up for nothing: the next
// statement, transaction or reader runs, the transaction it was read in goes on, and closing
// the connection with rows still coming works. A short rest is read and dropped; a long one
// (a cross join of T with itself) is stopped on the server.
TEST_P(ServerStreaming, AReaderDroppedHalfWayLeavesTheConnectionUsable) {
  const std::vector<std::pair<const char *, std::function<void(std::unique_ptr<Dbx::Statement> &)>>> drops = {
      {"closed", [](std::unique_ptr<Dbx::Statement> &s) { s->Close(); }},
      {"freed", [](std::unique_ptr<Dbx::Statement> &s) { s.reset(); }},
      {"closed, then freed", [](std::unique_ptr<Dbx::Statement> &s) { s->Close(); s.reset(); }},
      {"run again", [](std::unique_ptr<Dbx::Statement> &s) { s->Execute(); }}};
  auto stops = [&] { return Query(*FDb, "show global status like 'Com_kill'").at(0).at(1).AsInt64(); };
  for (const bool large : {false, true}) {
    const std::string sql = large ? "select a.ID, b.NAME from T a cross join T b" : "select ID, NAME from T order by ID";
    for (const auto &[name, drop] : drops) {
      SCOPED_TRACE(sql + ", " + name);
      const int64_t stopsBefore = stops();
      FDb->BeginTransaction(xilREADCOMMITTED);
      ExecSql(*FDb, "update T set NAME = 'kept' where ID = 2");
      auto reader = Stream(sql);
      EXPECT_EQ(NextIds(*reader, 10).size(), 10u);
      drop(reader);
      if (reader && std::string(name) == "run again") {
        EXPECT_EQ(NextIds(*reader, 1).size(), 1u);
      } else if (reader) {
        EXPECT_FALSE(reader->Next());
      }
      EXPECT_EQ(Query(*FDb, "select NAME from T where ID = 2").at(0).at(0).AsString(), "kept");
      EXPECT_EQ(stops() - stopsBefore, large ? 1 : 0);
      ASSERT_TRUE(FDb->InTransaction());
      FDb->Commit();
      reader.reset();
      EXPECT_EQ(Query(*FDb, "select count(*) from T where NAME = 'kept'").at(0).at(0).AsInt64(), 1);
      ExecSql(*FDb, "update T set NAME = 'n2' where ID = 2");
      auto next = Stream("select ID from T order by ID desc");
      EXPECT_EQ(NextIds(*next, 2), Range(StreamRows, StreamRows - 1));
    }
  }
  // The connection closed while rows still come, then a statement that outlived it.
  auto reader = Stream("select ID from T order by ID");
  EXPECT_EQ(NextIds(*reader, 5), Range(1, 5));
  FDb->Close();
  EXPECT_NE(MessageOf([&] { reader->Execute(); }), "");
  reader.reset();
  FDb = ConnectDriver("MySQL", FParams);
  EXPECT_EQ(Query(*FDb, "select count(*) from T").at(0).at(0).AsInt64(), StreamRows);
}

// A table read without a cursor, with quoted mixed-case names, NULLs and 64-bit keys, walks on
// unchanged across other work on its connection half way (DDL, a second data set, a commit, a
// rollback) and then locates, filters and edits; a second reader dropped half way leaves the
// pooled connection usable. With 1, 10 and the default PacketRecords.
TEST_P(ServerStreaming, ATableWalksOnAcrossOtherWorkOnItsConnection) {
  constexpr int Count = 300;
  constexpr int64_t Base = 5000000000LL;
  ExecSql(*FDb, "create table \"Wide Keys\" (\"Key\" bigint not null primary key, \"Note\" varchar(20), QTY int)");
  {
    std::vector<std::vector<Variant>> rows;
    for (int i = 0; i < Count; ++i)
      rows.push_back({Variant(Base + 3 * i), i % 3 == 0 ? Variant::Null() : Variant("note " + IntToStr(i)), Variant(i % 5)});
    auto insert = FDb->Prepare("insert into \"Wide Keys\" values (?, ?, ?)");
    ASSERT_EQ(insert->ExecuteBulk(rows, {ftLargeint, ftString, ftInteger}).Written, static_cast<size_t>(Count));
  }
  auto checkRecord = [&](TKZQTable &t, int i) {
    ASSERT_EQ(t.FieldByName("Key")->AsLargeInt(), Base + 3 * i);
    if (i % 3 == 0) EXPECT_TRUE(t.FieldByName("Note")->IsNull()) << i;
    else EXPECT_EQ(t.FieldByName("Note")->AsString(), "note " + IntToStr(i));
  };
  struct Work {
    const char *Name;
    std::function<void(TKZQDatabase &)> Run;
  };
  const std::vector<Work> works = {
      {"DDL", [](TKZQDatabase &db) {
         db.Execute("create table OTHER (A int)");
         db.Execute("drop table OTHER");
       }},
      {"a second data set",
       [](TKZQDatabase &db) {
         auto other = Make<TKZQQuery>();
         other->SetDatabaseName("Main");
         other->SQL()->SetText("select ID, NAME from T order by ID");
         other->Open();
         ASSERT_EQ(other->Database(), &db);
         EXPECT_EQ(other->FieldByName("NAME")->AsString(), "n1");
         other->Next();
         EXPECT_EQ(other->FieldByName("ID")->AsInteger(), 2);
       }},
      {"a commit",
       [](TKZQDatabase &db) {
         db.StartTransaction();
         db.Execute("update T set QTY = QTY where ID = 1");
         db.Commit();
       }},
      {"a rollback", [](TKZQDatabase &db) {
         db.StartTransaction();
         db.Execute("update T set NAME = 'gone' where ID = 1");
         db.Rollback();
       }}};
  for (const int packet : {1, 10, 0}) {
    for (const Work &work : works) {
      SCOPED_TRACE(std::string(work.Name) + ", PacketRecords " + (packet ? IntToStr(packet) : std::string("default")));
      auto table = NewTable("Wide Keys", false);
      if (packet) table->SetPacketRecords(packet);
      table->Open();
      int i = 0;
      for (; i < Count / 2; ++i, table->Next()) checkRecord(*table, i);
      work.Run(*table->Database());
      for (; !table->Eof(); ++i, table->Next()) checkRecord(*table, i);
      EXPECT_EQ(i, Count);
      ASSERT_TRUE(table->Locate("Key", Variant(Base + 3 * 200), {}));
      checkRecord(*table, 200);
      table->SetFilter("QTY = 2");
      table->SetFiltered(true);
      int matched = 0;
      for (table->First(); !table->Eof(); table->Next()) ++matched;
      EXPECT_EQ(matched, Count / 5);
      table->SetFiltered(false);
      ASSERT_TRUE(table->Locate("Key", Variant(Base + 3 * 99), {}));
      table->Edit();
      table->FieldByName("Note")->SetAsString(work.Name);
      table->Post();
      EXPECT_EQ(Query(*FDb, "select \"Note\" from \"Wide Keys\" where \"Key\" = " + IntToStr(Base + 3 * 99))
                    .at(0).at(0).AsString(), work.Name);
      // A second reader of the pooled connection dropped half way; the connection reads on.
      {
        auto half = NewTable("T", false);
        if (packet) half->SetPacketRecords(packet);
        half->Open();
        for (int k = 0; k < 5; ++k) half->Next();
        EXPECT_EQ(half->FieldByName("ID")->AsInteger(), 6);
        ASSERT_EQ(half->Database(), table->Database());
      }
      table->Database()->Execute("update \"Wide Keys\" set \"Note\" = null where \"Key\" = " + IntToStr(Base + 3 * 99));
      table->Close();
      table->Open();
      checkRecord(*table, 0);
    }
  }
}

}  // namespace
}  // namespace Plexaro::Testing
