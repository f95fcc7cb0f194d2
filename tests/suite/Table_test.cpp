// The table: its select text (order, master/detail condition, quoting), the index-name
// fall-backs, the master link, the open failure, EmptyTable, the TableName setter, BatchMove
// and the members it accepts without carrying them out.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/suite/DataSetFixture.h"

using namespace Plexaro;
using Testing::MessageOf;

namespace {

// ---- The select text, on a table bound to no database: the index definitions are the ones
// a test gives, since nothing reloads them.

class TableTextTest : public Testing::SuiteTest {
 public:
  // Each test starts from Fresh(), so a table and a one-record master already exist when the test
  // body runs.
  void SetUp() override {
    SuiteTest::SetUp();
    Fresh();
  }
  // A new table beside a master whose one record is ID 7, NAME Ann, CUST NO 3.
  void Fresh() {
    // The table goes before the source it may take as MasterSource, and the source before the
    // master it shows, so no component is dropped while another still points at it.
    table.reset();
    source.reset();
    master.reset();
    // The master's "CUST NO" field has a blank in its name, which the quoting cases need as a
    // parameter name.
    master = Make<TClientDataSet>();
    master->FieldDefs().Add("ID", ftInteger);
    master->FieldDefs().Add("NAME", ftString, 10);
    master->FieldDefs().Add("CUST NO", ftInteger);
    master->CreateDataSet();
    master->Append();
    master->FieldByName("ID")->SetAsInteger(7);
    master->FieldByName("NAME")->SetAsString("Ann");
    master->FieldByName("CUST NO")->SetAsInteger(3);
    master->Post();
    source = Make<TDataSource>();
    source->SetDataSet(master.get());
    // No DatabaseName is set, so the table's index definitions are only the ones a test adds
    // through AddIndex.
    table = Make<TKZQTable>();
  }
  // The components are dropped in the same order as in Fresh, before the base fixture is torn
  // down.
  void TearDown() override {
    table.reset();
    source.reset();
    master.reset();
    SuiteTest::TearDown();
  }
  // Reads the select that the table built for its internal data set; the cases compare it byte for
  // byte, blanks and line breaks included.
  std::string Text() const { return table->InternalDataSet()->CommandText(); }
  // Adds a definition straight to IndexDefs; an empty descFields marks no field descending.
  TIndexDef *AddIndex(const std::string &name, const std::string &fields, TIndexOptions options = {},
                      const std::string &descFields = "") const {
    TIndexDef *def = table->IndexDefs().Add(name, fields, options);
    def->SetDescFields(descFields);
    return def;
  }
  // Two toggles leave DefaultIndex as it was but force the text to be built again, for cases where
  // adding index definitions set no property.
  void Rebuild() const {  // a change of DefaultIndex and back rebuilds the text
    table->SetDefaultIndex(!table->DefaultIndex());
    table->SetDefaultIndex(!table->DefaultIndex());
  }

  TComponentPtr<TClientDataSet> master;
  TComponentPtr<TDataSource> source;
  TComponentPtr<TKZQTable> table;
};

// One select-text case: a label for the failure message, the steps on the fixture, and the exact
// text expected.
struct TextCase {
  const char *what;
  std::function<void(TableTextTest &)> setup;
  const char *text;
};

TEST_F(TableTextTest, SelectTextByteForByte) {
  const TextCase cases[] = {
      {"index field names", [](TableTextTest &t) { t.table->SetIndexFieldNames("CUSTID;ORDERDATE"); },
       "select * from ORDERS order by CUSTID,ORDERDATE"},
      {"index field names win over the index name",
       [](TableTextTest &t) {
         t.AddIndex("BYNAME", "NAME");
         // IndexFieldNames is set after IndexName here, and the expected order shows that
         // IndexFieldNames is the one used.
         t.table->SetIndexName("BYNAME");
         t.table->SetIndexFieldNames("A;B");
       },
       "select * from ORDERS order by A,B"},
      {"descending fields of an index",
       [](TableTextTest &t) {
         t.AddIndex("BYNAME", "NAME;ID", {}, "ID");
         // "byname" finds "BYNAME", so index names are matched without regard to case; DescFields
         // "ID" adds " desc" to ID alone.
         t.table->SetIndexName("byname");
       },
       "select * from ORDERS order by NAME, ID desc"},
      {"descending index",
       [](TableTextTest &t) {
         // ixDescending marks every field of the index descending, not only the ones named in
         // DescFields.
         t.AddIndex("BYNAME", "NAME;ID", {ixDescending});
         t.table->SetIndexName("BYNAME");
       },
       "select * from ORDERS order by NAME desc, ID desc"},
      {"an index name without definition gives no order",
       [](TableTextTest &t) {
         t.AddIndex("PK", "ID", {ixPrimary});
         // A primary index exists, yet an IndexName with no definition gives no order at all
         // rather than falling back to it.
         t.table->SetIndexName("NOSUCH");
       },
       "select * from ORDERS"},
      {"only the first primary index gives the order",
       [](TableTextTest &t) {
         t.AddIndex("BYNAME", "NAME");
         // PK1 is descending, but the expected text has no " desc": the default order takes the
         // primary index's fields only, and PK2, the second primary index, is ignored.
         t.AddIndex("PK1", "ID;LINE", {ixPrimary, ixDescending});
         t.AddIndex("PK2", "NAME", {ixPrimary});
         t.Rebuild();
       },
       "select * from ORDERS order by ID,LINE"},
      {"no default index",
       [](TableTextTest &t) {
         t.AddIndex("PK", "ID", {ixPrimary});
         // With DefaultIndex off, the primary index gives no order.
         t.table->SetDefaultIndex(false);
       },
       "select * from ORDERS"},
      {"names that are no plain identifiers are quoted",
       [](TableTextTest &t) {
         t.table->SetTableName("order details");
         // Expected: the blank before ID is trimmed, the empty entry is dropped, the already
         // quoted "LINE NO" is kept, "ID desc" is quoted whole as one name, and ORDER is quoted
         // too.
         t.table->SetIndexFieldNames("UNIT PRICE; ID;;\"LINE NO\";ID desc;ORDER");
       },
       "select * from \"ORDER DETAILS\" order by \"UNIT PRICE\",ID,\"LINE NO\",\"ID desc\",\"ORDER\""},
      {"names with blanks in an index stay whole",
       [](TableTextTest &t) {
         // DescFields "unit price" in lower case still marks "UNIT PRICE" descending.
         t.AddIndex("BYPRICE", "UNIT PRICE;ID", {}, "unit price");
         t.table->SetIndexName("BYPRICE");
       },
       "select * from ORDERS order by \"UNIT PRICE\" desc, ID"},
      {"one master field",
       [](TableTextTest &t) {
         t.table->SetMasterSource(t.source.get());
         t.table->SetIndexFieldNames("CUSTID;ORDERDATE");
         // The condition pairs the master field ID with the first index field, CUSTID, prefixes
         // the table name and keeps the three blanks after "where".
         t.table->SetMasterFields("ID");
       },
       "select * from ORDERS where   ORDERS.CUSTID = :ID order by CUSTID,ORDERDATE"},
      {"two master fields",
       [](TableTextTest &t) {
         t.table->SetMasterSource(t.source.get());
         t.table->SetIndexFieldNames("CUSTID;CUSTNAME;ORDERDATE");
         // A second pair joins the first with " and " followed by a CR LF and two blanks, matched
         // in order: ID with CUSTID and NAME with CUSTNAME.
         t.table->SetMasterFields("ID;NAME");
       },
       "select * from ORDERS where   ORDERS.CUSTID = :ID and \r\n  ORDERS.CUSTNAME = :NAME order by "
       "CUSTID,CUSTNAME,ORDERDATE"},
      {"a null master key",
       [](TableTextTest &t) {
         t.master->Edit();
         // A null master value turns that pair into "is null" instead of a parameter.
         t.master->FieldByName("ID")->SetValue(Variant::Null());
         t.master->Post();
         t.table->SetMasterSource(t.source.get());
         t.table->SetIndexFieldNames("CUSTID");
         t.table->SetMasterFields("ID");
       },
       "select * from ORDERS where   ORDERS.CUSTID is null order by CUSTID"},
      {"quoted detail key and parameter",
       [](TableTextTest &t) {
         t.table->SetMasterSource(t.source.get());
         t.table->SetIndexFieldNames("CUST ID");
         // The detail field and the parameter are both quoted, since both names contain a blank.
         t.table->SetMasterFields("CUST NO");
       },
       "select * from ORDERS where   ORDERS.\"CUST ID\" = :\"CUST NO\" order by \"CUST ID\""},
      {"master fields without index field names give no condition",
       [](TableTextTest &t) {
         t.table->SetMasterSource(t.source.get());
         // With no IndexFieldNames there is nothing to pair the master field with, so no condition
         // is built and nothing is raised.
         t.table->SetMasterFields("ID");
       },
       "select * from ORDERS"},
  };
  for (const TextCase &c : cases) {
    // Each case gets a new table and master, so no earlier case's index definitions or links carry
    // over; the setup may still replace the ORDERS name.
    Fresh();
    table->SetTableName("ORDERS");
    c.setup(*this);
    EXPECT_EQ(Text(), c.text) << c.what;
  }
}

TEST_F(TableTextTest, TheMasterConditionNamesItsParameters) {
  table->SetMasterSource(source.get());
  table->SetTableName("ORDERS");
  table->SetIndexFieldNames("CUSTID;CUSTNAME");
  table->SetMasterFields("ID;CUST NO");
  // One parameter per master field, named after that field and kept in the order the fields were
  // given.
  ASSERT_EQ(table->Params().Count(), 2);
  EXPECT_EQ(table->Params()[0]->Name(), "ID");
  EXPECT_EQ(table->Params()[1]->Name(), "CUST NO");

  // Three master fields against two index fields raise the error.
  EXPECT_EQ(MessageOf([&] { table->SetMasterFields("ID;NAME;CUST NO"); }),
            "Error in master/detail definition: insufficient IndexFieldNames information");
  // A master field that the master data set does not have raises at once.
  EXPECT_EQ(MessageOf([&] { table->SetMasterFields("NOPE"); }), "Field 'NOPE' not found");
}

TEST_F(TableTextTest, NewTable) {
  EXPECT_FALSE(table->ReadOnly());
  EXPECT_TRUE(table->DefaultIndex());
  EXPECT_EQ(table->TableType(), ttDefault);
  EXPECT_EQ(table->TableLevel(), 0);
  EXPECT_FALSE(table->IndexDefs().Updated());
  EXPECT_EQ(table->UpdateMode(), upWhereAll);
  EXPECT_EQ(table->TableName(), "");
  // Turning CachedUpdates on and then off leaves the table read-only until SetReadOnly(false) is
  // called.
  table->SetCachedUpdates(true);
  table->SetCachedUpdates(false);
  EXPECT_TRUE(table->ReadOnly());  // the read-only rule holds for a table too
  table->SetReadOnly(false);
  EXPECT_FALSE(table->ReadOnly());
}

struct NameCase {
  bool removeExt;
  const char *given, *read;
};

TEST_F(TableTextTest, TableNameSetter) {
  // Expected forms: the name is upper-cased, a name with a dot between plain words stays unquoted,
  // any other name is quoted whole with embedded quotes doubled, and with extension removal off
  // "customer.dbf" keeps its dot inside the quotes.
  const NameCase cases[] = {
      {true, "customer.dbf", "CUSTOMER"},
      {false, "customer.dbf", "\"CUSTOMER.DBF\""},
      {true, "x.dbitems", "XITEMS"},
      {false, "\"CUSTOMER.DBF\"", "\"CUSTOMER.DBF\""},
      {true, "sales.orders", "SALES.ORDERS"},
      {true, "order details", "\"ORDER DETAILS\""},
      {true, "a\"b", "\"A\"\"B\""},
      {true, "t; drop table x", "\"T; DROP TABLE X\""},
      // A word the tokenizer reads but that is no plain identifier is quoted whole.
      {true, "stock$1", "\"STOCK$1\""},
      {true, "s.n#1", "\"S.N#1\""},
  };
  for (const NameCase &c : cases) {
    // The extension setting is global, so each case sets it before its table is made.
    Set_RemoveTableNameExt(c.removeExt);
    auto t = Make<TKZQTable>();
    t->SetTableName(c.given);
    EXPECT_EQ(t->TableName(), c.read) << c.given;
    t->SetTableName(t->TableName());  // the SQL form assigned again stays as it is
    EXPECT_EQ(t->TableName(), c.read) << c.given;
  }
}

TEST_F(TableTextTest, MembersNotCarriedOut) {
  table->SetTableName("customer");
  // CreateTable and Exists raise instead of acting; CreateTable's message carries the quoted,
  // upper-cased name.
  EXPECT_EQ(MessageOf([&] { table->CreateTable(); }), "CreateTable for \"CUSTOMER\" not implemented");
  EXPECT_EQ(MessageOf([&] { table->Exists(); }), "GetExists not implemented");
  // Every type but ttDefault is refused, and the table type stays ttDefault after each refusal.
  for (TTableType type : {ttParadox, ttDBase, ttFoxPro, ttASCII}) {
    EXPECT_EQ(MessageOf([&] { table->SetTableType(type); }), "TKZQTable.SetTableType Value not accepted");
    EXPECT_EQ(table->TableType(), ttDefault);
  }
  EXPECT_EQ(MessageOf([&] { table->SetTableType(ttDefault); }), "");
  // Exclusive, TableLevel and IndexFiles are accepted without raising, and they leave the table
  // name as it was.
  table->SetExclusive(true);
  table->SetTableLevel(7);
  table->IndexFiles()->Add("CUSTOMER.MDX");
  EXPECT_EQ(table->TableName(), "CUSTOMER");
}

// ---- On SQLite

class TableTest : public Testing::DataSetTest {
 protected:
  void SetUp() override {
    DataSetTest::SetUp();
    Exec("create table CUSTOMER (ID integer primary key, NAME varchar(20), CITY varchar(20))");
    // The server index is named CUSTOMER_BYNAME, which lets OrderFromTheServersIndexes show an
    // IndexName of "BYNAME" resolving to it.
    Exec("create index CUSTOMER_BYNAME on CUSTOMER (NAME)");
    Exec("create index BYCITY on CUSTOMER (CITY desc)");
    // Bob (ID 2) has a null CITY; the null-key and descending-city cases rely on that row.
    Exec("insert into CUSTOMER values (1, 'Eve', 'Oslo'), (2, 'Bob', null), (3, 'Dan', 'Bergen'), "
         "(4, 'Cy', 'Oslo'), (5, 'Al', 'Tromso')");
    Exec("create table ORDERS (ONO integer primary key, CUSTID int, CITY varchar(20), ITEM varchar(20))");
    Exec("insert into ORDERS values (10, 1, 'Oslo', 'a'), (11, 1, 'Oslo', 'b'), (12, 2, null, 'c'), "
         "(13, 3, 'Bergen', 'd')");
    Exec("create table \"ORDER DETAILS\" (\"LINE NO\" integer primary key, \"UNIT PRICE\" real)");
    Exec("insert into \"ORDER DETAILS\" values (1, 3.5), (2, 1.5), (3, 2.5)");
  }

  // Binds to the "Main" alias; the name passes through the TableName setter, so "customer" becomes
  // CUSTOMER.
  static TComponentPtr<TKZQTable> NewTable(const std::string &name) {
    auto table = Make<TKZQTable>();
    table->SetDatabaseName("Main");
    table->SetTableName(name);
    return table;
  }
  // Walks the data set from First to Eof, so the cursor is left past the last record.
  static std::vector<int> Column(TDataSet &dataSet, const std::string &field) {
    std::vector<int> values;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) values.push_back(dataSet.FieldByName(field)->AsInteger());
    return values;
  }
  // Callers may append a where clause to the table name, as in Count("PEOPLE where ...").
  int Count(const std::string &table) const { return Value("select count(*) from " + table).AsInteger(); }
};

struct ServerOrderCase {
  const char *indexName;
  bool defaultIndex;
  const char *text, *indexNameAfter;
  std::vector<int> ids;
};

TEST_F(TableTest, OrderFromTheServersIndexes) {
  const ServerOrderCase cases[] = {
      {"", true, "select * from CUSTOMER order by ID", "", {1, 2, 3, 4, 5}},
      {"", false, "select * from CUSTOMER", "", {1, 2, 3, 4, 5}},
      {"BYCITY", true, "select * from CUSTOMER order by CITY desc", "BYCITY", {5, 1, 4, 3, 2}},
      {"BYNAME", true, "select * from CUSTOMER order by NAME", "CUSTOMER_BYNAME", {5, 2, 4, 3, 1}},
      {"NOSUCH", true, "select * from CUSTOMER", "NOSUCH", {1, 2, 3, 4, 5}},
  };
  for (const ServerOrderCase &c : cases) {
    auto table = NewTable("customer");
    table->SetDefaultIndex(c.defaultIndex);
    table->SetIndexName(c.indexName);
    table->Open();
    EXPECT_EQ(table->InternalDataSet()->CommandText(), c.text) << c.indexName;
    EXPECT_EQ(table->IndexName(), c.indexNameAfter) << c.indexName;
    // Opening a table bound to a database loads its index definitions from the server, which marks
    // IndexDefs updated.
    EXPECT_TRUE(table->IndexDefs().Updated());
    EXPECT_EQ(Column(*table, "ID"), c.ids) << c.indexName;
  }
}

TEST_F(TableTest, QuotedNamesReachTheServer) {
  auto table = NewTable("order details");
  table->SetIndexFieldNames("UNIT PRICE");
  table->Open();
  EXPECT_EQ(Column(*table, "LINE NO"), (std::vector<int>{2, 3, 1}));
  table->First();
  table->Edit();
  table->FieldByName("UNIT PRICE")->SetValue(9.5);
  table->Post();
  EXPECT_EQ(Value("select \"UNIT PRICE\" from \"ORDER DETAILS\" where \"LINE NO\" = 2").AsDouble(), 9.5);
}

struct ReopenCase {
  const char *what;
  std::function<void(TKZQTable &)> before, change;
  const char *text;
  std::vector<int> ids;
};

// A table that has fetched part of its rows and holds a pending edit gets its rows from the new
// statement alone, and the edit is posted.
TEST_F(TableTest, ChangingTheOrderOfAnOpenTableReopensIt) {
  Exec("create table PEOPLE (ID integer primary key, NAME varchar(20), CITY varchar(20))");
  // Cities B, A, C, E and D give 2, 1, 3, 5, 4 when ordered by CITY, the order the IndexName case
  // expects.
  Exec("insert into PEOPLE values (1, 'x', 'B'), (2, 'x', 'A'), (3, 'x', 'C'), (4, 'x', 'E'), (5, 'x', 'D')");
  Exec("create index PEOPLE_BYCITY on PEOPLE (CITY)");
  // The master holds only ID 2, so the MasterFields case expects the single row 2.
  auto master = NewQuery("select * from CUSTOMER where ID = 2");
  master->Open();
  auto source = Make<TDataSource>();
  source->SetDataSet(master.get());
  const auto nothing = [](TKZQTable &) {};
  const ReopenCase cases[] = {
      {"IndexFieldNames", [](TKZQTable &t) { t.SetIndexFieldNames("CITY"); },
       [](TKZQTable &t) { t.SetIndexFieldNames("ID"); }, "select * from PEOPLE order by ID", {1, 2, 3, 4, 5}},
      {"IndexName", nothing, [](TKZQTable &t) { t.SetIndexName("BYCITY"); }, "select * from PEOPLE order by CITY",
       {2, 1, 3, 5, 4}},
      {"DefaultIndex", nothing, [](TKZQTable &t) { t.SetDefaultIndex(false); }, "select * from PEOPLE", {1, 2, 3, 4, 5}},
      {"MasterFields",
       [&](TKZQTable &t) {
         t.SetIndexFieldNames("ID");
         t.SetMasterSource(source.get());
       },
       [](TKZQTable &t) { t.SetMasterFields("ID"); }, "select * from PEOPLE where   PEOPLE.ID = :ID order by ID", {2}},
  };
  for (const ReopenCase &c : cases) {
    // An earlier case posted its edit, so the names are reset and exactly one row can read
    // "edited" afterwards.
    Exec("update PEOPLE set NAME = 'x'");
    auto table = NewTable("PEOPLE");
    // Only two rows are fetched at first, so the reopened table must bring its rows from the new
    // statement rather than from the partial fetch.
    table->SetPacketRecords(2);
    c.before(*table);
    table->Open();
    // The edited row is the first one in the starting order, for example ID 1 in the MasterFields
    // case even though the new rows show only ID 2.
    const int edited = table->FieldByName("ID")->AsInteger();
    table->Edit();
    table->FieldByName("NAME")->SetAsString("edited");
    // The change comes while the table is in edit state; the checks expect the table active, the
    // new text, every new row and the edit posted exactly once.
    c.change(*table);
    EXPECT_TRUE(table->Active()) << c.what;
    EXPECT_EQ(table->InternalDataSet()->CommandText(), c.text) << c.what;
    EXPECT_EQ(Column(*table, "ID"), c.ids) << c.what;
    EXPECT_EQ(Value("select ID from PEOPLE where NAME = 'edited'").AsInteger(), edited) << c.what;
    EXPECT_EQ(Count("PEOPLE where NAME = 'edited'"), 1) << c.what;
  }
}

TEST_F(TableTest, TheDetailFollowsItsMasterAndTakesItsKeys) {
  auto master = NewQuery("select * from CUSTOMER order by ID");
  master->Open();
  auto source = Make<TDataSource>();
  source->SetDataSet(master.get());
  auto detail = NewTable("ORDERS");
  detail->SetMasterSource(source.get());
  detail->SetIndexFieldNames("CUSTID;ONO");
  // The master starts on Eve (ID 1), so the detail shows orders 10 and 11; after Next it shows
  // Bob's order 12.
  detail->SetMasterFields("ID");
  detail->Open();
  EXPECT_EQ(Column(*detail, "ONO"), (std::vector<int>{10, 11}));

  master->Next();
  EXPECT_EQ(Column(*detail, "ONO"), (std::vector<int>{12}));

  Variant seen;
  // The handler sees CUSTID already set to the master's ID 2, so keys from the master are filled
  // in before OnNewRecord runs.
  detail->OnNewRecord = [&](TDataSet *ds) { seen = ds->FieldByName("CUSTID")->Value(); };
  detail->Append();
  EXPECT_EQ(seen.AsInteger(), 2);
  detail->FieldByName("ITEM")->SetAsString("new");
  detail->Post();
  EXPECT_EQ(Value("select CUSTID from ORDERS where ITEM = 'new'").AsInteger(), 2);

  master->Close();  // a closed master leaves the detail as it is
  EXPECT_TRUE(detail->Active());
  // Two rows: order 12 and the record just appended, both kept after the master closes.
  EXPECT_EQ(detail->RecordCount(), 2);
}

TEST_F(TableTest, ANullMasterKeySelectsTheNullRows) {
  auto master = NewQuery("select * from CUSTOMER order by ID");
  master->Open();
  master->Next();  // Bob, no city
  auto source = Make<TDataSource>();
  source->SetDataSet(master.get());
  auto detail = NewTable("ORDERS");
  detail->SetMasterSource(source.get());
  detail->SetIndexFieldNames("CITY;ONO");
  detail->SetMasterFields("CITY");
  detail->Open();
  // Bob's null city gives the "is null" form; moving to Eve below switches the text back to a
  // parameter.
  EXPECT_EQ(detail->InternalDataSet()->CommandText(),
            "select * from ORDERS where   ORDERS.CITY is null order by CITY,ONO");
  EXPECT_EQ(Column(*detail, "ONO"), (std::vector<int>{12}));
  master->Prior();  // Eve in Oslo
  EXPECT_EQ(detail->InternalDataSet()->CommandText(),
            "select * from ORDERS where   ORDERS.CITY = :CITY order by CITY,ONO");
  EXPECT_EQ(Column(*detail, "ONO"), (std::vector<int>{10, 11}));
}

struct OpenFailureCase {
  // An empty string means an owner whose name is left unset.
  const char *owner;  // nullptr: no owner
  const char *table;
  const char *start;
};

TEST_F(TableTest, OpenFailures) {
  const OpenFailureCase cases[] = {
      {nullptr, "nosuch", "Error opening table \"NOSUCH\" of Module \"(Unknown)\": \""},
      {"Form1", "nosuch", "Error opening table \"NOSUCH\" of Module \"Form1\": \""},
      {"", "nosuch", "Error opening table \"NOSUCH\" of Module \"\": \""},
      {nullptr, "", "Error opening table \"\" of Module \"(Unknown)\": \""},
  };
  for (const OpenFailureCase &c : cases) {
    // An owner is made only when one is asked for, and named only when the name is not empty; the
    // table it owns goes with it, and an unowned table is freed by hand after its case.
    TComponentPtr<TComponent> owner(c.owner ? Create<TComponent>(nullptr) : nullptr);
    if (owner && *c.owner) owner->SetName(c.owner);
    auto *table = Create<TKZQTable>(owner.get());
    table->SetDatabaseName("Main");
    table->SetTableName(c.table);
    const std::string message = MessageOf([&] { table->Open(); });
    // The message must start with the prefix, carry at least some server text after it, and end
    // with the closing quote; the table name appears upper-cased and "(Unknown)" stands for a
    // missing owner.
    EXPECT_EQ(message.rfind(c.start, 0), 0u) << message;
    EXPECT_GT(message.size(), std::string(c.start).size() + 1) << message;  // the server's words
    EXPECT_EQ(message.back(), '"') << message;
    EXPECT_FALSE(table->Active());
    if (!owner) FreeComponent(table);
  }

  // The master/detail error comes unwrapped.
  auto master = NewQuery("select * from CUSTOMER");
  // MasterFields is set before MasterSource, and the error comes at Open as its own message, not
  // inside "Error opening table".
  master->Open();
  auto source = Make<TDataSource>();
  source->SetDataSet(master.get());
  auto detail = NewTable("ORDERS");
  detail->SetIndexFieldNames("CUSTID");
  detail->SetMasterFields("ID;NAME");
  detail->SetMasterSource(source.get());
  EXPECT_EQ(MessageOf([&] { detail->Open(); }),
            "Error in master/detail definition: insufficient IndexFieldNames information");
}

TEST_F(TableTest, TableNameOfAnOpenTable) {
  auto table = NewTable("CUSTOMER");
  table->Open();
  // A name equal once upper-cased leaves the table open; a different name closes it.
  table->SetTableName("customer");  // the same once in upper case
  EXPECT_TRUE(table->Active());
  table->SetTableName("ORDERS");
  EXPECT_FALSE(table->Active());
  table->Open();
  EXPECT_EQ(table->RecordCount(), 4);
}

TEST_F(TableTest, EmptyTable) {
  auto open = NewTable("order details");
  // With a pending edit and a one-row packet, EmptyTable leaves the table open and empty and
  // deletes every server row.
  open->SetPacketRecords(1);
  open->Open();
  open->Edit();
  open->FieldByName("UNIT PRICE")->SetValue(7.0);
  open->EmptyTable();
  EXPECT_TRUE(open->Active());
  EXPECT_TRUE(open->IsEmpty());
  EXPECT_EQ(open->RecordCount(), 0);
  EXPECT_EQ(Count("\"ORDER DETAILS\""), 0);

  auto closed = NewTable("ORDERS");
  // A closed table still empties its server table and stays closed.
  closed->EmptyTable();
  EXPECT_FALSE(closed->Active());
  EXPECT_EQ(Count("ORDERS"), 0);

  auto unbound = Make<TKZQTable>();
  unbound->SetTableName("CUSTOMER");
  // A table bound to no database raises nothing, and the CUSTOMER table keeps its five rows.
  EXPECT_EQ(MessageOf([&] { unbound->EmptyTable(); }), "");
  EXPECT_EQ(Count("CUSTOMER"), 5);

  auto missing = NewTable("NOSUCH");
  EXPECT_NE(MessageOf([&] { missing->EmptyTable(); }), "");
}

TEST_F(TableTest, BatchMoveReturnsTheRecordsMoved) {
  Exec("create table COPY (ID integer primary key, NAME varchar(20), CITY varchar(20))");
  Exec("insert into COPY values (9, 'Zed', null)");
  auto source = NewQuery("select * from CUSTOMER order by ID");
  auto target = NewTable("COPY");
  // The returned count, 5, is the number of source rows appended; the target's existing row brings
  // the table to 6.
  EXPECT_EQ(target->BatchMove(source.get(), batAppend), 5);
  EXPECT_EQ(Count("COPY"), 6);
  EXPECT_EQ(Count("COPY where NAME = 'Dan' and CITY = 'Bergen'"), 1);

  // A null source raises instead of moving anything.
  EXPECT_EQ(MessageOf([&] { target->BatchMove(nullptr, batAppend); }), "Invalid batch move parameters");
}

}  // namespace
