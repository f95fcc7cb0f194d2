// The query: its read-only rule, ExecSQL, preparation, the master link, the table its statement
// reads from and the ".DBF" removal before opening.
#include <gtest/gtest.h>

#include <string>

#include "src/KZQDBLocal.h"
#include "tests/suite/DataSetFixture.h"

using namespace Plexaro;
using Testing::MessageOf;
using Testing::TProbeQuery;

namespace {

// Each test starts with CUSTOMER rows 1 Ann, 2 Bob and 3 Cy. In ORDERS, customer 1 has orders 10
// and 11, customer 2 has order 12 and customer 3 has none. The counts checked below (two rows for
// CUST 1, one for CUST 2) come from this split.
class QueryTest : public Testing::DataSetTest {
 protected:
  void SetUp() override {
    DataSetTest::SetUp();
    Exec("create table CUSTOMER (ID int primary key, NAME varchar(20))");
    Exec("insert into CUSTOMER values (1, 'Ann'), (2, 'Bob'), (3, 'Cy')");
    Exec("create table ORDERS (ID int primary key, CUST int, ITEM varchar(20))");
    Exec("insert into ORDERS values (10, 1, 'a'), (11, 1, 'b'), (12, 2, 'c')");
  }
};

// One row of the truth table: the two settings applied to a fresh query and the ReadOnly value
// expected from them.
struct ReadOnlyCase {
  bool requestLive, cached, readOnly;
};

TEST_F(QueryTest, ReadOnlyRule) {
  // A query is read-only only when RequestLive and CachedUpdates are both false; either one set on
  // its own makes it writable.
  const ReadOnlyCase cases[] = {{false, false, true}, {true, false, false}, {false, true, false}, {true, true, false}};
  for (const ReadOnlyCase &c : cases) {
    auto q = NewQuery("select * from CUSTOMER");
    q->SetRequestLive(c.requestLive);
    q->SetCachedUpdates(c.cached);
    EXPECT_EQ(q->ReadOnly(), c.readOnly) << c.requestLive << c.cached;
  }
  // A query left at the defaults (neither setting on) opens, but Edit raises the read-only error.
  auto q = NewQuery("select * from CUSTOMER");
  q->Open();
  EXPECT_EQ(MessageOf([&] { q->Edit(); }), "Cannot modify a read-only dataset");
}

TEST_F(QueryTest, ExecSQLReturnsTheRowsAffected) {
  // ITEM || '!' appends a mark to each item; CUST 1 matches orders 10 and 11, so both ExecSQL and
  // RowsAffected report 2.
  auto q = NewQuery("update ORDERS set ITEM = ITEM || '!' where CUST = :CUST");
  q->Database()->Open();
  q->ParamByName("CUST")->SetAsInteger(1);
  EXPECT_EQ(q->ExecSQL(), 2);
  EXPECT_EQ(q->RowsAffected(), 2);
  EXPECT_EQ(Text("select ITEM from ORDERS where ID = 11"), "b!");
  // An unknown parameter name raises an error rather than returning nothing.
  EXPECT_EQ(MessageOf([&] { q->ParamByName("NOPE"); }), "Parameter 'NOPE' not found");
}

// A query whose database is still closed (as the one the session makes for an alias name is)
// opens it as Open does, so the alias's parameters reach the connection, and a failing
// statement reports the server's own error.
TEST_F(QueryTest, ExecSQLOpensTheDatabaseFirst) {
  // CUST 2 matches only order 12, so one row is affected.
  auto q = NewQuery("update ORDERS set ITEM = 'x' where CUST = :CUST");
  ASSERT_FALSE(q->Database()->Connected());
  q->ParamByName("CUST")->SetAsInteger(2);
  EXPECT_EQ(q->ExecSQL(), 1);
  EXPECT_TRUE(q->Database()->Connected());
  EXPECT_EQ(Text("select ITEM from ORDERS where ID = 12"), "x");

  auto bad = NewQuery("drop table NOSUCH");
  // Closing the database makes ExecSQL go through its own open step; the driver's message then
  // comes back with the "Sqlite: " prefix.
  bad->Database()->Close();
  EXPECT_EQ(MessageOf([&] { bad->ExecSQL(); }), "Sqlite: no such table: NOSUCH");
}

TEST_F(QueryTest, ParametersTakeTheMastersValues) {
  auto master = NewQuery("select * from CUSTOMER order by ID");
  master->Open();
  // The :ID parameter below has the master's field name ID, so it takes Bob's value 2 and touches
  // only order 12.
  master->Next();  // Bob, ID 2
  auto source = Make<TDataSource>();
  source->SetDataSet(master.get());
  auto q = NewQuery("update ORDERS set ITEM = 'x' where CUST = :ID");
  q->SetDataSource(source.get());
  // Starting from ptUnknown shows that taking the master's value also sets the parameter type to
  // ptInput.
  q->ParamByName("ID")->SetParamType(ptUnknown);
  EXPECT_EQ(q->ExecSQL(), 1);
  EXPECT_EQ(q->ParamByName("ID")->AsInteger(), 2);
  EXPECT_EQ(q->ParamByName("ID")->ParamType(), ptInput);
  EXPECT_EQ(Text("select ITEM from ORDERS where ID = 12"), "x");
}

TEST_F(QueryTest, TheDetailFollowsItsMaster) {
  auto master = NewQuery("select * from CUSTOMER order by ID");
  master->SetCachedUpdates(true);
  master->Open();
  auto source = Make<TDataSource>();
  source->SetDataSet(master.get());
  auto detail = NewQuery("select * from ORDERS where CUST = :ID order by ID");
  detail->SetDataSource(source.get());
  EXPECT_EQ(detail->DataSource(), source.get());
  // opens counts every AfterOpen of the detail, so each reopen caused by the master is visible.
  int opens = 0;
  detail->AfterOpen = [&](TDataSet *) { ++opens; };
  detail->Open();
  // The master stands on Ann (ID 1), who has orders 10 and 11.
  EXPECT_EQ(detail->RecordCount(), 2);

  master->Next();
  // Moving the master to Bob reopens the detail exactly once, bringing the count to 2.
  EXPECT_EQ(opens, 2);
  EXPECT_EQ(detail->RecordCount(), 1);
  EXPECT_EQ(detail->FieldByName("ITEM")->AsString(), "c");

  master->Edit();
  const int beforeFieldChange = opens;
  master->FieldByName("NAME")->SetAsString("Bobby");
  EXPECT_EQ(opens, beforeFieldChange);  // a change of one master field does not reopen
  master->Cancel();

  // Closing the master leaves the detail open on the rows of the last master record, Bob's single
  // order.
  master->Close();
  EXPECT_TRUE(detail->Active());
  EXPECT_EQ(detail->RecordCount(), 1);
  const int beforeOpen = opens;
  master->Open();  // back on Ann
  EXPECT_EQ(opens, beforeOpen + 1);
  EXPECT_EQ(detail->RecordCount(), 2);
}

// b is already a's detail; making a the detail of b would close the loop a, b, a, so the call
// fails and a's DataSource stays null.
TEST_F(QueryTest, CircularLinksAreRefused) {
  auto a = NewQuery("select * from CUSTOMER");
  auto b = NewQuery("select * from ORDERS where CUST = :ID");
  auto sourceA = Make<TDataSource>();
  auto sourceB = Make<TDataSource>();
  sourceA->SetDataSet(a.get());
  sourceB->SetDataSet(b.get());
  b->SetDataSource(sourceA.get());
  EXPECT_EQ(MessageOf([&] { a->SetDataSource(sourceB.get()); }), "Circular datalinks are not allowed");
  EXPECT_EQ(a->DataSource(), nullptr);
}

TEST_F(QueryTest, PreparingOpensTheDatabase) {
  auto q = NewQuery("select * from CUSTOMER");
  TKZQDatabase *database = q->Database();
  ASSERT_FALSE(database->Connected());
  // UnPrepare on a query never prepared still connects its database.
  q->UnPrepare();
  EXPECT_TRUE(database->Connected());
  q->Prepare();
  EXPECT_TRUE(q->Prepared());
  q->UnPrepare();
  EXPECT_FALSE(q->Prepared());

  // No database name is set, so both Prepare and ExecSQL fail with the same missing-connection
  // message.
  auto unbound = Make<TKZQQuery>();
  unbound->SQL()->SetText("select 1");
  EXPECT_EQ(MessageOf([&] { unbound->Prepare(); }), "SQLConnection property required for this operation");
  EXPECT_EQ(MessageOf([&] { unbound->ExecSQL(); }), "SQLConnection property required for this operation");
}

struct TableNameCase {
  const char *sql, *table;
};

TEST_F(QueryTest, TheTableNameComesFromTheStatement) {
  // A single plain name comes back as written, and a quoted name keeps its quotes, doubled quote
  // included. A dotted name comes back quoted as one whole name. A join, a statement without FROM
  // and an empty text all give "".
  const TableNameCase cases[] = {
      {"select * from CUSTOMER", "CUSTOMER"},
      {"select NAME from CUSTOMER where ID = :ID order by NAME", "CUSTOMER"},
      {"select * from \"first table\"", "\"first table\""},
      {"select * from sales.orders", "\"sales.orders\""},
      {"select * from \"we\"\"ird\"", "\"we\"\"ird\""},
      {"select * from CUSTOMER c join ORDERS o on o.CUST = c.ID", ""},
      {"select 1", ""},
      {"", ""},
  };
  // No database is set: GetTableName works from the statement text alone.
  auto q = Make<TProbeQuery>();
  for (const TableNameCase &c : cases) {
    q->SQL()->SetText(c.sql);
    EXPECT_EQ(q->GetTableName(), c.table) << c.sql;
  }
}

struct DbfCase {
  const char *sql, *stripped;
};

TEST_F(QueryTest, DbfIsRemovedOnlyWhereItEndsAName) {
  // The function strips the extension in either case, but only where it ends an unquoted name. The
  // extension stays inside string literals, comments and quoted identifiers, after a quoted name,
  // in a longer word such as DBFILE, and when spaces separate the dot.
  const DbfCase cases[] = {
      {"select * from CUSTOMER.DBF", "select * from CUSTOMER"},
      {"select * from customer.dbf where ID > 1", "select * from customer where ID > 1"},
      {"select c.NAME from CUSTOMER.DBF c", "select c.NAME from CUSTOMER c"},
      {"update T.DBF set N = 'a.DBF' -- T.DBF\n", "update T set N = 'a.DBF' -- T.DBF\n"},
      {"select \"X.DBF\", \"Y\".DBF from T /* Z.DBF */", "select \"X.DBF\", \"Y\".DBF from T /* Z.DBF */"},
      {"select * from X.DBFILE", "select * from X.DBFILE"},
      {"select * from X . DBF", "select * from X . DBF"},
  };
  for (const DbfCase &c : cases) EXPECT_EQ(KZQRemoveDbfExtension(c.sql), c.stripped) << c.sql;
}

TEST_F(QueryTest, OpeningStripsDbfFromTheStatement) {
  auto q = NewQuery("select * from CUSTOMER.DBF where NAME <> 'X.DBF'");
  q->Open();
  // Only the table name loses its extension; the string literal keeps it. The stored text gains a
  // closing newline.
  EXPECT_EQ(q->SQL()->Text(), "select * from CUSTOMER where NAME <> 'X.DBF'\n");
  EXPECT_EQ(q->RecordCount(), 3);

  // Only an upper-case ".DBF" starts the removal.
  auto lower = NewQuery("select * from customer.dbf");
  // KZQRemoveDbfExtension strips "customer.dbf" on its own, but Open leaves it in place, so this
  // open fails.
  EXPECT_NE(MessageOf([&] { lower->Open(); }), "");
  EXPECT_EQ(lower->SQL()->Text(), "select * from customer.dbf\n");

  // With the setting off, the statement keeps its extension and the open fails.
  Set_RemoveTableNameExt(false);
  auto kept = NewQuery("select * from CUSTOMER.DBF");
  EXPECT_NE(MessageOf([&] { kept->Open(); }), "");
  EXPECT_EQ(kept->SQL()->Text(), "select * from CUSTOMER.DBF\n");
}

// A program whose query has no removal step (the oldest build's administrator) opens the
// statement as written, whatever RemoveTableNameExt says.
TEST_F(QueryTest, WithoutTheRemovalStepTheStatementStaysAsWritten) {
  ASSERT_TRUE(KZQQueryRemovesDbfExtension());
  SetKZQQueryRemovesDbfExtension(false);
  auto q = NewQuery("select * from CUSTOMER.DBF");
  const std::string message = MessageOf([&] { q->Open(); });
  // The step is switched back on before any check, so the same query's second Open below runs with
  // it and strips the name.
  SetKZQQueryRemovesDbfExtension(true);
  EXPECT_NE(message, "");
  EXPECT_EQ(q->SQL()->Text(), "select * from CUSTOMER.DBF\n");
  q->Open();
  EXPECT_EQ(q->SQL()->Text(), "select * from CUSTOMER\n");
}

// The query and the client data sets keep check constraints as the table does: a list that
// takes copies and survives opening and closing.
TEST_F(QueryTest, ConstraintsAreKeptByTheQueryAndTheClientDataSets) {
  TCheckConstraints source;
  TCheckConstraint *positive = source.Add();
  positive->SetCustomConstraint("ID > 0");
  positive->SetErrorMessage("ID must be positive");
  auto q = NewQuery("select * from CUSTOMER");
  auto cached = Make<TKZQCustomCachedDataSet>();
  auto client = Make<TClientDataSet>();
  // All three are used through the TCustomClientDataSet base. Each starts empty, receives a copy
  // of the source's one constraint (a different object, with the same text and message) and keeps
  // it.
  for (TCustomClientDataSet *set : std::initializer_list<TCustomClientDataSet *>{q.get(), cached.get(), client.get()}) {
    EXPECT_EQ(set->Constraints().Count(), 0);
    set->SetConstraints(&source);
    ASSERT_EQ(set->Constraints().Count(), 1);
    EXPECT_EQ(set->Constraints().Items(0)->CustomConstraint(), "ID > 0");
    EXPECT_EQ(set->Constraints().Items(0)->ErrorMessage(), "ID must be positive");
    EXPECT_NE(set->Constraints().Items(0), positive);
  }
  // The copied constraint outlives an Open and a Close of the query.
  q->Open();
  q->Close();
  EXPECT_EQ(q->Constraints().Count(), 1);
}

TEST_F(QueryTest, ALiveQueryWritesToTheTableOfItsStatement) {
  // The query reads CUSTOMER, so the posted edit is written to row 2 of that table.
  auto q = NewQuery("select * from CUSTOMER where ID = 2", true);
  q->Open();
  q->Edit();
  q->FieldByName("NAME")->SetAsString("Robert");
  q->Post();
  EXPECT_EQ(Text("select NAME from CUSTOMER where ID = 2"), "Robert");
}

}  // namespace
