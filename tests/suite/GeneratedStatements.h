// Tables and live queries that write through generated statements, written once and run per
// driver: each driver's program includes this file once and instantiates the cases with its
// context (GeneratedStatements_test.cpp for Sqlite, tests/server for the servers). Names the
// dialect reserves or that need quotes, table names in the server's own letter case,
// auto-increment keys the program gives, records with every field Null, expression columns and
// time stamps in other text forms. Each test checks what the server holds afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "src/KZQDbTables.h"
#include "tests/dbx/DbxTestUtil.h"
#include "tests/dbx/ConformanceContext.h"
#include "tests/suite/DriverSuiteTest.h"

namespace Plexaro::Testing {
namespace {

class GeneratedStatements : public DriverSuiteTest {
 protected:
  std::string Q(const std::string &name) const { return FDb->QuoteIdentifier(name); }
  // The rows of a table as "a|b|c" lines, ordered by the first column.
  std::vector<std::string> Lines(const std::string &table, const std::string &columns) {
    std::vector<std::string> lines;
    for (const Dbx::Row &row : Rows("select " + columns + " from " + table + " order by 1")) {
      std::string line;
      for (size_t i = 0; i < row.size(); ++i) line += (i ? "|" : "") + (row[i].IsNull() ? "null" : VarToStr(row[i]));
      lines.push_back(line);
    }
    return lines;
  }
};

struct Mode {
  const char *Name;
  bool Cached;
};
constexpr Mode Modes[] = {{"immediate", false}, {"cached", true}};

TEST_P(GeneratedStatements, TheDialectsReservedWordsAreQuotedWherever) {
  for (const char *word : {"select", "ORDER", "Group", "values", "table"}) EXPECT_TRUE(FDb->IsReservedWord(word)) << word;
  for (const char *word : {"customers", "NAME", "Line_No"}) EXPECT_FALSE(FDb->IsReservedWord(word)) << word;
  EXPECT_TRUE(IsPlainIdentifier("ORDERS", [&](std::string_view w) { return FDb->IsReservedWord(w); }));
  EXPECT_FALSE(IsPlainIdentifier("order", [&](std::string_view w) { return FDb->IsReservedWord(w); }));

  for (const Mode &mode : Modes) {
    SCOPED_TRACE(mode.Name);
    // The table is named by a reserved word and keyed by one; its fields are reserved words.
    Exec("create table " + Q("ORDER") + " (" + Q("SELECT") + " INTEGER NOT NULL PRIMARY KEY, " + Q("GROUP") +
         " VARCHAR(20), " + Q("VALUES") + " VARCHAR(20), " + Q("TABLE") + " VARCHAR(20))");
    Exec("insert into " + Q("ORDER") + " values (1, 'g', 'v', 't')");
    auto table = NewTable("order", mode.Cached);
    table->Open();
    ASSERT_EQ(table->RecordCount(), 1);
    table->Edit();
    table->FieldByName("GROUP")->SetAsString("g2");
    table->FieldByName("VALUES")->SetAsString("v2");
    table->Post();
    table->Append();
    table->FieldByName("SELECT")->SetAsInteger(2);
    table->FieldByName("TABLE")->SetAsString("t2");
    table->Post();
    Save(*table);
    EXPECT_EQ(Lines(Q("ORDER"), Q("SELECT") + ", " + Q("GROUP") + ", " + Q("VALUES") + ", " + Q("TABLE")),
              (std::vector<std::string>{"1|g2|v2|t", "2|null|null|t2"}));
    table->First();
    table->Delete();
    Save(*table);
    EXPECT_EQ(Lines(Q("ORDER"), Q("SELECT")), (std::vector<std::string>{"2"}));
    table->EmptyTable();
    EXPECT_TRUE(Lines(Q("ORDER"), Q("SELECT")).empty());
    table->Close();
    Exec("drop table " + Q("ORDER"));
  }
}

TEST_P(GeneratedStatements, MasterAndDetailJoinOnReservedNames) {
  Exec("create table " + Q("GROUP") + " (" + Q("SELECT") + " INTEGER NOT NULL PRIMARY KEY)");
  Exec("create table " + Q("ORDER") + " (ID INTEGER NOT NULL PRIMARY KEY, " + Q("GROUP") + " INTEGER)");
  for (const char *row : {"1", "2"}) Exec("insert into " + Q("GROUP") + " values (" + row + ")");
  for (const char *row : {"(10, 1)", "(11, 1)", "(12, 2)"}) Exec("insert into " + Q("ORDER") + " values " + row);
  auto master = NewTable("group", false);
  master->Open();
  auto source = Make<TDataSource>();
  source->SetDataSet(master.get());
  auto detail = NewTable("order", false);
  detail->SetMasterSource(source.get());
  detail->SetIndexFieldNames("GROUP;ID");
  detail->SetMasterFields("SELECT");
  detail->Open();
  auto ids = [&] {
    std::vector<int> v;
    for (detail->First(); !detail->Eof(); detail->Next()) v.push_back(detail->FieldByName("ID")->AsInteger());
    return v;
  };
  EXPECT_EQ(ids(), (std::vector<int>{10, 11}));
  master->Next();
  EXPECT_EQ(ids(), (std::vector<int>{12}));
  detail->Append();
  detail->FieldByName("ID")->SetAsInteger(13);
  detail->Post();
  EXPECT_EQ(Lines(Q("ORDER"), "ID, " + Q("GROUP")), (std::vector<std::string>{"10|1", "11|1", "12|2", "13|2"}));
}

// A table created with quotes keeps the letter case (and blanks) it was given; the table
// opens by the name written in any case, while TableName keeps what was set.
TEST_P(GeneratedStatements, TablesAreNamedAsTheCatalogSpellsThem) {
  for (const Mode &mode : Modes) {
    SCOPED_TRACE(mode.Name);
    for (const char *name : {"Order Lines", "customers", "group"}) {
      SCOPED_TRACE(name);
      Exec("create table " + Q(name) + " (" + Q("Line No") + " INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
      Exec("insert into " + Q(name) + " values (1, 'a')");
      auto table = NewTable(name, mode.Cached);
      const std::string given = std::string(name).find(' ') == std::string::npos ? UpperCase(name)
                                                                              : "\"" + UpperCase(name) + "\"";
      EXPECT_EQ(table->TableName(), given);
      table->Open();
      ASSERT_EQ(table->RecordCount(), 1);
      table->Edit();
      table->FieldByName("NAME")->SetAsString("b");
      table->Post();
      table->Append();
      table->FieldByName("Line No")->SetAsInteger(2);
      table->Post();
      Save(*table);
      EXPECT_EQ(Lines(Q(name), Q("Line No") + ", NAME"), (std::vector<std::string>{"1|b", "2|null"}));
      EXPECT_EQ(table->TableName(), given);
      table->Close();
      Exec("drop table " + Q(name));
    }
  }
}

// Two tables whose names differ only in letter case, where the server keeps both: the one
// spelled exactly as the table's name is the one read and written; when no spelling is exact
// and more than one differs only in case, the table does not open and neither is touched.
TEST_P(GeneratedStatements, TablesWhoseNamesDifferOnlyInCase) {
  const auto twin = [&](const std::string &name, const std::string &value) {
    Exec("create table " + Q(name) + " (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
    Exec("insert into " + Q(name) + " values (1, '" + value + "')");
  };
  // The other spelling first, so a catalog in order of creation lists it before the exact one.
  twin("twins", "lower");
  try {
    twin("TWINS", "upper");
  } catch (const std::exception &) {
    Exec("drop table " + Q("twins"));
    GTEST_SKIP() << "the server folds the letter case of table names";
  }
  std::string before = "upper";
  for (const Mode &mode : Modes) {
    SCOPED_TRACE(mode.Name);
    auto table = NewTable("twins", mode.Cached);
    table->Open();
    ASSERT_EQ(table->RecordCount(), 1);
    EXPECT_EQ(table->FieldByName("NAME")->AsString(), before);
    before = mode.Name;
    table->Edit();
    table->FieldByName("NAME")->SetAsString(mode.Name);
    table->Post();
    Save(*table);
    table->Close();
    EXPECT_EQ(Lines(Q("TWINS"), "ID, NAME"), (std::vector<std::string>{std::string("1|") + mode.Name}));
    EXPECT_EQ(Lines(Q("twins"), "ID, NAME"), (std::vector<std::string>{"1|lower"}));
  }
  Exec("drop table " + Q("TWINS"));
  twin("Twins", "mixed");
  for (const Mode &mode : Modes) {
    SCOPED_TRACE(mode.Name);
    auto table = NewTable("twins", mode.Cached);
    EXPECT_THROW(table->Open(), EDatabaseError);
    EXPECT_FALSE(table->Active());
  }
  EXPECT_EQ(Lines(Q("twins"), "ID, NAME"), (std::vector<std::string>{"1|lower"}));
  EXPECT_EQ(Lines(Q("Twins"), "ID, NAME"), (std::vector<std::string>{"1|mixed"}));
  Exec("drop table " + Q("twins"));
  Exec("drop table " + Q("Twins"));
}

// Names as a database migrated from another server has them: created in quotes, in mixed
// case, with blanks and spelled like reserved words. Every statement the data sets generate
// (the table's select with its order, the index look-up, inserts, updates, deletes, the
// refresh after a post, the master/detail condition) names them as the catalog spells them,
// also where the program wrote a name in another letter case.
TEST_P(GeneratedStatements, QuotedMixedCaseNamesAreWrittenAsTheCatalogSpellsThem) {
  const std::string album = Q("Album"), items = Q("Line Items");
  const std::string albumColumns = Q("AlbumId") + ", " + Q("Title") + ", " + Q("Order") + ", " + Q("Sub Title");
  const auto fill = [&] {
    Exec("create table " + album + " (" + Q("AlbumId") + " INTEGER NOT NULL PRIMARY KEY, " + Q("Title") +
         " VARCHAR(40), " + Q("Order") + " INTEGER, " + Q("Sub Title") + " VARCHAR(20))");
    Exec("create index " + Q("AlbumTitle") + " on " + album + " (" + Q("Title") + ")");
    Exec("insert into " + album + " values (1, 'b', 10, 'x')");
    Exec("insert into " + album + " values (2, 'a', 20, null)");
  };
  // Edits, appends and deletes through the data set; firstId is the record it shows first.
  const auto exercise = [&](TKZQDBDataSet &dataSet, int firstId) {
    dataSet.Open();
    EXPECT_EQ(dataSet.FieldByName("ALBUMID")->AsInteger(), firstId);
    int records = 0;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) ++records;
    ASSERT_EQ(records, 2);
    ASSERT_TRUE(dataSet.Locate("AlbumId", Variant(1), {}));
    dataSet.Edit();
    dataSet.FieldByName("Title")->SetAsString("b2");
    dataSet.FieldByName("Order")->SetAsInteger(11);
    dataSet.FieldByName("Sub Title")->SetAsString("y");
    dataSet.Post();
    EXPECT_EQ(dataSet.FieldByName("Title")->AsString(), "b2");
    dataSet.Append();
    dataSet.FieldByName("AlbumId")->SetAsInteger(3);
    dataSet.FieldByName("Title")->SetAsString("c");
    dataSet.FieldByName("Sub Title")->SetAsString("z");
    dataSet.Post();
    ASSERT_TRUE(dataSet.Locate("AlbumId", Variant(2), {}));
    dataSet.Delete();
    Save(dataSet);
    EXPECT_EQ(Lines(album, albumColumns), (std::vector<std::string>{"1|b2|11|y", "3|c|null|z"}));
    dataSet.Close();
  };
  for (const Mode &mode : Modes) {
    SCOPED_TRACE(mode.Name);
    struct Source {
      const char *Name;
      std::function<TComponentPtr<TKZQDBDataSet>()> Make;
      int FirstId;
    };
    const std::vector<Source> sources = {
        {"table", [&] { return TComponentPtr<TKZQDBDataSet>(NewTable("album", mode.Cached).release()); }, 1},
        {"table, refreshed after each post",
         [&] {
           auto table = NewTable("ALBUM", mode.Cached);
           table->SetAutoRefresh(true);
           return TComponentPtr<TKZQDBDataSet>(table.release());
         },
         1},
        {"table read a record a packet",
         [&] {
           auto table = NewTable("Album", mode.Cached);
           table->SetPacketRecords(1);
           return TComponentPtr<TKZQDBDataSet>(table.release());
         },
         1},
        {"table by its index",
         [&] {
           auto table = NewTable("Album", mode.Cached);
           table->SetIndexName("AlbumTitle");
           return TComponentPtr<TKZQDBDataSet>(table.release());
         },
         2},
        {"table by fields named in another case",
         [&] {
           auto table = NewTable("Album", mode.Cached);
           table->SetIndexFieldNames("TITLE;ALBUMID");
           return TComponentPtr<TKZQDBDataSet>(table.release());
         },
         2},
        {"query",
         [&] {
           auto query = NewLiveQuery("select * from " + album + " order by " + Q("AlbumId"));
           query->SetCachedUpdates(mode.Cached);
           return TComponentPtr<TKZQDBDataSet>(query.release());
         },
         1},
        {"query of named columns",
         [&] {
           auto query = NewLiveQuery("select " + albumColumns + " from " + album + " order by " + Q("Title"));
           query->SetCachedUpdates(mode.Cached);
           return TComponentPtr<TKZQDBDataSet>(query.release());
         },
         2},
    };
    for (const Source &source : sources) {
      SCOPED_TRACE(source.Name);
      fill();
      {
        TComponentPtr<TKZQDBDataSet> dataSet = source.Make();
        exercise(*dataSet, source.FirstId);
      }
      Exec("drop table " + album);
    }

    // A detail whose keys the program names in upper case follows its master; its appended
    // record takes the master's key.
    fill();
    Exec("create table " + items + " (" + Q("LineId") + " INTEGER NOT NULL PRIMARY KEY, " + Q("AlbumId") +
         " INTEGER, " + Q("Qty") + " INTEGER)");
    for (const char *row : {"(10, 1, 5)", "(11, 2, 6)", "(12, 2, 7)"}) Exec("insert into " + items + " values " + std::string(row));
    {
      auto master = NewTable("album", false);
      master->Open();
      auto link = Make<TDataSource>();
      link->SetDataSet(master.get());
      auto detail = NewTable("line items", mode.Cached);
      detail->SetMasterSource(link.get());
      detail->SetIndexFieldNames("ALBUMID;LINEID");
      detail->SetMasterFields("ALBUMID");
      detail->Open();
      ASSERT_TRUE(master->Locate("AlbumId", Variant(2), {}));
      EXPECT_EQ(detail->RecordCount(), 2);
      EXPECT_EQ(detail->FieldByName("LineId")->AsInteger(), 11);
      detail->Edit();
      detail->FieldByName("Qty")->SetAsInteger(60);
      detail->Post();
      detail->Append();
      detail->FieldByName("LineId")->SetAsInteger(13);
      detail->FieldByName("Qty")->SetAsInteger(8);
      detail->Post();
      Save(*detail);
      EXPECT_EQ(Lines(items, Q("LineId") + ", " + Q("AlbumId") + ", " + Q("Qty")),
                (std::vector<std::string>{"10|1|5", "11|2|60", "12|2|7", "13|2|8"}));
      detail->Close();
      master->Close();
    }
    Exec("drop table " + items);
    Exec("drop table " + album);
  }
}

// Where the server folds a bare name, a query may name the table in any letter case; its
// columns created in quotes keep theirs, and the statements say both as the server reads them.
TEST_P(GeneratedStatements, AQueryNamingTheTableBareWritesColumnsCreatedInQuotes) {
  if (GetParam().TableNameCase() == NameCase::AsWritten) GTEST_SKIP() << "the server keeps the letter case of names";
  Exec("create table MEDIATYPE (" + Q("MediaTypeId") + " INTEGER NOT NULL PRIMARY KEY, " + Q("Name") +
       " VARCHAR(20))");
  Exec("insert into MEDIATYPE values (1, 'a')");
  for (const Mode &mode : Modes) {
    SCOPED_TRACE(mode.Name);
    auto query = NewLiveQuery("select * from MediaType");
    query->SetCachedUpdates(mode.Cached);
    query->Open();
    query->Edit();
    query->FieldByName("Name")->SetAsString(mode.Name);
    query->Post();
    query->Append();
    query->FieldByName("MediaTypeId")->SetAsInteger(mode.Cached ? 3 : 2);
    query->Post();
    Save(*query);
    query->Close();
  }
  EXPECT_EQ(Lines("MEDIATYPE", Q("MediaTypeId") + ", " + Q("Name")),
            (std::vector<std::string>{"1|cached", "2|null", "3|null"}));
}

// The framework's table data set selects the table as the catalog spells it, whatever the
// letter case its name was given in; a name spelled exactly so wins over one that differs.
TEST_P(GeneratedStatements, ATableDataSetSelectsTheTableAsTheCatalogSpellsIt) {
  Exec("create table " + Q("Album") + " (ID INTEGER NOT NULL PRIMARY KEY)");
  Exec("create table PLAIN_T (ID INTEGER NOT NULL PRIMARY KEY)");
  Exec("insert into " + Q("Album") + " values (1)");
  Exec("insert into PLAIN_T values (2)");
  auto connection = Make<TSQLConnection>();
  connection->SetDriverName(GetParam().DriverName);
  connection->SetLoginPrompt(false);
  for (const auto &[name, value] : FParams.Items()) connection->Params()->SetValues(name, value);
  for (const auto &[name, id] : std::vector<std::pair<std::string, int>>{
           {"Album", 1}, {"album", 1}, {"ALBUM", 1}, {"plain_t", 2}, {"PLAIN_T", 2}, {"\"Album\"", 1}}) {
    SCOPED_TRACE(name);
    auto table = Make<TSQLDataSet>();
    table->SetSQLConnection(connection.get());
    table->SetCommandType(ctTable);
    table->SetCommandText(name);
    table->Open();
    ASSERT_FALSE(table->Eof());
    EXPECT_EQ(table->FieldByName("ID")->AsInteger(), id);
    table->Close();
  }
}

// A post that writes other fields than the one before it has statements of its own: each
// insert binds exactly the fields it names, whichever text was prepared before.
TEST_P(GeneratedStatements, AnInsertAfterOneOfOtherFieldsBindsOnlyItsOwn) {
  Exec("create table FIELDS (ID INTEGER NOT NULL PRIMARY KEY, A VARCHAR(10), B VARCHAR(10), C INTEGER)");
  auto table = NewTable("FIELDS", false);
  table->Open();
  struct Row {
    int Id;
    const char *A, *B;
    int C;  // 0: left Null
  };
  for (const Row &row : {Row{1, "a", nullptr, 0}, Row{2, nullptr, "b", 0}, Row{3, nullptr, nullptr, 7},
                         Row{4, "a4", nullptr, 0}, Row{5, nullptr, "b5", 5}, Row{6, "a6", "b6", 0}}) {
    table->Append();
    table->FieldByName("ID")->SetAsInteger(row.Id);
    if (row.A) table->FieldByName("A")->SetAsString(row.A);
    if (row.B) table->FieldByName("B")->SetAsString(row.B);
    if (row.C) table->FieldByName("C")->SetAsInteger(row.C);
    table->Post();
  }
  EXPECT_EQ(Lines("FIELDS", "ID, A, B, C"),
            (std::vector<std::string>{"1|a|null|null", "2|null|b|null", "3|null|null|7", "4|a4|null|null",
                                      "5|null|b5|5", "6|a6|b6|null"}));
  table->Close();
}

TEST_P(GeneratedStatements, AutoIncrementKeysTheProgramGivesAreWritten) {
  for (const Mode &mode : Modes) {
    SCOPED_TRACE(mode.Name);
    Exec("create table KEYED (ID " + GetParam().IdentityKey + ", NAME VARCHAR(20))");
    Exec("insert into KEYED (ID, NAME) values (1, 'one')");
    auto table = NewTable("KEYED", mode.Cached);
    table->Open();
    table->Edit();
    table->FieldByName("ID")->SetAsInteger(10);  // the key moves
    table->Post();
    table->Append();
    table->FieldByName("ID")->SetAsInteger(7);
    table->FieldByName("NAME")->SetAsString("seven");
    table->Post();
    EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 7);
    table->Append();
    table->FieldByName("NAME")->SetAsString("chosen");
    table->Post();
    Save(*table);
    std::vector<std::string> lines = Lines("KEYED", "ID, NAME");
    ASSERT_EQ(lines.size(), 3u);
    // Where the server numbers from (after 10, or from 1 again) is its own affair.
    const auto chosen = std::find_if(lines.begin(), lines.end(), [](const std::string &l) { return l.find("|chosen") != std::string::npos; });
    ASSERT_NE(chosen, lines.end());
    const std::string chosenLine = *chosen;
    lines.erase(chosen);
    EXPECT_EQ(lines, (std::vector<std::string>{"7|seven", "10|one"}));
    if (!mode.Cached) {
      // The identity is read back only for the record whose key the server chose.
      EXPECT_TRUE(table->Locate("NAME", Variant("chosen"), {}));
      EXPECT_EQ(IntToStr(table->FieldByName("ID")->AsInteger()) + "|chosen", chosenLine);
    }
    table->Close();
    Exec("drop table KEYED");
  }
}

// A key the server chooses reaches the record that was posted with it Null: at once in
// immediate mode, at CommitUpdates in cached mode; the record can then be edited and deleted.
TEST_P(GeneratedStatements, KeysTheServerChoosesReachTheRecord) {
  for (const Mode &mode : Modes) {
    SCOPED_TRACE(mode.Name);
    Exec("create table KEYED (ID " + GetParam().IdentityKey + ", NAME VARCHAR(20))");
    auto table = NewTable("KEYED", mode.Cached);
    table->Open();
    TField *id = table->FieldByName("ID");
    // Every driver's identity key here is 64 bits wide (a rowid, BIGINT): so is its field.
    EXPECT_EQ(id->DataType(), ftLargeint);
    EXPECT_NE(dynamic_cast<TLargeintField *>(id), nullptr);
    for (const char *name : {"first", "second"}) {
      table->Append();
      table->FieldByName("NAME")->SetAsString(name);
      table->Post();
    }
    Save(*table);
    const std::vector<std::string> lines = Lines("KEYED", "ID, NAME");
    ASSERT_EQ(lines.size(), 2u);
    std::vector<std::string> shown;
    for (table->First(); !table->Eof(); table->Next())
      shown.push_back((id->IsNull() ? std::string("null") : IntToStr(id->AsLargeInt())) + "|" +
                      table->FieldByName("NAME")->AsString());
    std::sort(shown.begin(), shown.end());
    std::vector<std::string> sorted = lines;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(shown, sorted);
    ASSERT_TRUE(table->Locate("NAME", Variant("second"), {}));
    table->Edit();
    table->FieldByName("NAME")->SetAsString("edited");
    table->Post();
    ASSERT_TRUE(table->Locate("NAME", Variant("first"), {}));
    table->Delete();
    Save(*table);
    ASSERT_EQ(Lines("KEYED", "NAME"), (std::vector<std::string>{"edited"}));
    EXPECT_EQ(Lines("KEYED", "ID"), (std::vector<std::string>{IntToStr(id->AsLargeInt())}));
    table->Close();
    Exec("drop table KEYED");
  }
}

// Rows copied into a table with an auto-increment key keep their keys, so references to them
// from other tables still hold.
TEST_P(GeneratedStatements, ABatchMoveKeepsTheKeysItCopies) {
  Exec("create table SRC (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
  Exec("create table DST (ID " + GetParam().IdentityKey + ", NAME VARCHAR(20))");
  for (const char *row : {"(3, 'c')", "(10, 'j')", "(42, 'x')"}) Exec(std::string("insert into SRC values ") + row);
  auto source = NewTable("SRC", false);
  auto destination = NewTable("DST", false);
  destination->Open();
  EXPECT_EQ(destination->BatchMove(source.get(), batAppend), 3);
  EXPECT_EQ(Lines("DST", "ID, NAME"), (std::vector<std::string>{"3|c", "10|j", "42|x"}));
}

TEST_P(GeneratedStatements, ARecordOfNullsTakesTheServersDefaults) {
  for (const Mode &mode : Modes) {
    SCOPED_TRACE(mode.Name);
    Exec("create table DEFAULTS (ID " + GetParam().IdentityKey + ", NAME VARCHAR(20) DEFAULT 'none', QTY INTEGER)");
    auto table = NewTable("DEFAULTS", mode.Cached);
    table->Open();
    table->Append();
    table->Post();
    table->Append();
    table->Post();
    Save(*table);
    const std::vector<Dbx::Row> rows = Rows("select NAME, QTY from DEFAULTS");
    ASSERT_EQ(rows.size(), 2u);
    for (const Dbx::Row &row : rows) {
      EXPECT_EQ(VarToStr(row[0]), "none");
      EXPECT_TRUE(row[1].IsNull());
    }
    table->Close();
    Exec("drop table DEFAULTS");

    // The first column's own default too, not a NULL written in its place.
    Exec("create table DEFAULTS_FIRST (NAME VARCHAR(20) DEFAULT 'first', QTY INTEGER)");
    auto first = NewTable("DEFAULTS_FIRST", mode.Cached);
    first->Open();
    first->Append();
    first->Post();
    Save(*first);
    const std::vector<Dbx::Row> firstRows = Rows("select NAME, QTY from DEFAULTS_FIRST");
    ASSERT_EQ(firstRows.size(), 1u);
    EXPECT_EQ(VarToStr(firstRows[0][0]), "first");
    EXPECT_TRUE(firstRows[0][1].IsNull());
    first->Close();
    Exec("drop table DEFAULTS_FIRST");
  }
}

TEST_P(GeneratedStatements, ExpressionColumnsStayOutOfTheStatements) {
  Exec("create table CALC (ID INTEGER NOT NULL PRIMARY KEY, A INTEGER)");
  Exec("insert into CALC values (1, 2)");
  Exec("insert into CALC values (2, 5)");
  for (const Mode &mode : Modes) {
    SCOPED_TRACE(mode.Name);
    auto query = NewLiveQuery("select ID, A, A * 2 as DOUBLED, 'x' as LABEL from CALC");
    query->SetCachedUpdates(mode.Cached);
    query->Open();
    ASSERT_TRUE(query->Locate("ID", Variant(1), {}));
    query->Edit();
    query->FieldByName("A")->SetAsInteger(mode.Cached ? 30 : 3);
    query->Post();
    ASSERT_TRUE(query->Locate("ID", Variant(2), {}));
    query->Delete();
    Save(*query);
    EXPECT_EQ(Lines("CALC", "ID, A"), (std::vector<std::string>{mode.Cached ? "1|30" : "1|3"}));
    query->Close();
    Exec("insert into CALC values (2, 5)");
  }
  // The driver tells where each column comes from.
  auto st = ExecSql(*FDb, "select ID, A * 2 as DOUBLED from CALC");
  ASSERT_EQ(st->Columns().size(), 2u);
  EXPECT_TRUE(SameText(st->Columns()[0].BaseTable, "CALC"));
  EXPECT_TRUE(SameText(st->Columns()[0].BaseColumn, "ID"));
  EXPECT_EQ(st->Columns()[1].BaseTable, "");
  EXPECT_EQ(st->Columns()[1].BaseColumn, "");
}

// Rows another program wrote; where the server keeps a time stamp as the text it was given,
// in each of the forms that program may have used.
TEST_P(GeneratedStatements, TimeStampsInAnyFormCanBeEditedAndDeleted) {
  std::vector<std::string> forms = {"2024-01-05 10:00:00"};
  if (GetParam().KeepsTimeStampText)
    forms.insert(forms.end(), {"2024-01-05T10:00:00", "2024-01-05 10:00", "2024-01-05 10:00:00.5", "2024-01-05T10:00:00Z"});
  for (const Mode &mode : Modes) {
    SCOPED_TRACE(mode.Name);
    Exec("create table STAMPS (ID INTEGER NOT NULL PRIMARY KEY, TS " + GetParam().TimeStampType +
         ", TM " + GetParam().TimeType + ", NAME VARCHAR(20))");
    for (size_t i = 0; i < forms.size(); ++i)
      Exec("insert into STAMPS values (" + IntToStr(static_cast<int64_t>(i + 1)) + ", '" + forms[i] + "', '" +
           (GetParam().KeepsTimeStampText ? "10:00:00.5" : "10:00:00") + "', 'old')");
    auto table = NewTable("STAMPS", mode.Cached);
    table->SetUpdateMode(upWhereAll);
    table->Open();
    for (table->First(); !table->Eof(); table->Next()) {
      if (table->FieldByName("ID")->AsInteger() % 2 == 0) continue;
      table->Edit();
      table->FieldByName("NAME")->SetAsString("new");
      table->Post();
    }
    for (table->First(); !table->Eof();) {
      if (table->FieldByName("ID")->AsInteger() % 2 == 0) table->Delete();
      else table->Next();
    }
    Save(*table);
    std::vector<std::string> expected;
    for (size_t i = 0; i < forms.size(); i += 2) expected.push_back(IntToStr(static_cast<int64_t>(i + 1)) + "|new");
    EXPECT_EQ(Lines("STAMPS", "ID, NAME"), expected);
    table->Close();
    Exec("drop table STAMPS");
  }
}

// A CHAR value that ends in blanks, as the server keeps it (SQLite keeps what it was given,
// Firebird pads, MariaDB strips when it reads): a record holding one is edited and deleted
// in either mode, and the record loop of the batch mover copies it unchanged.
TEST_P(GeneratedStatements, CharValuesEndingInBlanksAreFoundAndCopiedAsStored) {
  const auto fill = [&](const std::string &table) {
    Exec("create table " + table + " (ID INTEGER NOT NULL PRIMARY KEY, CODE CHAR(10), NOTE VARCHAR(10))");
    Exec("insert into " + table + " values (1, 'abc       ', 'n1')");
    Exec("insert into " + table + " values (2, 'AB  ', null)");
    Exec("insert into " + table + " values (3, ' x', 'n3')");
  };
  fill("CH");
  const std::vector<std::string> kept = Lines("CH", "ID, CODE");
  if (GetParam().DriverName == "Sqlite") {
    EXPECT_EQ(kept, (std::vector<std::string>{"1|abc       ", "2|AB  ", "3| x"}));
  }
  Exec("drop table CH");
  for (const Mode &mode : Modes) {
    SCOPED_TRACE(mode.Name);
    fill("CH");
    for (const TUpdateMode updateMode : {upWhereAll, upWhereChanged}) {
      auto table = NewTable("CH", mode.Cached);
      table->SetUpdateMode(updateMode);
      table->Open();
      for (table->First(); !table->Eof(); table->Next()) {
        table->Edit();
        table->FieldByName("NOTE")->SetAsString(updateMode == upWhereAll ? "all" : "changed");
        table->Post();
      }
      Save(*table);
      EXPECT_EQ(Lines("CH", "ID, CODE, NOTE"),
                (std::vector<std::string>{kept[0] + "|" + (updateMode == upWhereAll ? "all" : "changed"),
                                          kept[1] + "|" + (updateMode == upWhereAll ? "all" : "changed"),
                                          kept[2] + "|" + (updateMode == upWhereAll ? "all" : "changed")}));
      table->Close();
    }
    // Copied by the record loop: into a cached table, and updating or appending by key.
    for (const TKZQBatchMode batchMode : {batAppend, batAppendUpdate}) {
      SCOPED_TRACE(batchMode == batAppend ? "append" : "append/update");
      Exec("create table CH2 (ID INTEGER NOT NULL PRIMARY KEY, CODE CHAR(10), NOTE VARCHAR(10))");
      auto source = NewTable("CH", false);
      auto destination = NewTable("CH2", mode.Cached);
      destination->Open();
      EXPECT_EQ(destination->BatchMove(source.get(), batchMode), 3);
      destination->Close();
      EXPECT_EQ(Lines("CH2", "ID, CODE"), kept);
      Exec("drop table CH2");
    }
    // And deleted again.
    auto table = NewTable("CH", mode.Cached);
    table->Open();
    while (!table->Eof()) table->Delete();
    Save(*table);
    EXPECT_TRUE(Lines("CH", "ID").empty());
    table->Close();
    Exec("drop table CH");
  }
}

// An immediate post or delete outside the caller's transaction runs in one of its own, ended
// before the call returns: committed when it hit its one row, rolled back when it hit two. Inside
// the caller's transaction it joins it: the caller's commit or rollback decides, and a failing
// statement leaves the caller's transaction and its earlier changes alone. The edits go to a
// table without a key, so their statements name every column and N = 1 matches two rows; the
// deletes go by the key of a table with the same rows.
TEST_P(GeneratedStatements, AnImmediateStatementRunsInItsOwnTransactionOrJoinsTheCallers) {
  struct Case {
    const char *Name;
    bool Callers;        // inside a transaction the caller started
    const char *Before;  // the caller's own change first, to N = 3 (nullptr: none)
    int N;               // the record edited or deleted
    bool Delete;
    const char *Raised;  // nullptr: the statement succeeds
    bool Commit;         // how the caller ends its transaction
    std::vector<std::string> After;
  };
  const char *const twoRows = "Update failed. Record changed or deleted by another user.";
  const std::vector<std::string> untouched{"1|a", "1|a", "2|b", "3|c"};
  const Case cases[] = {
      {"own, one row", false, nullptr, 2, false, nullptr, false, {"1|a", "1|a", "2|x", "3|c"}},
      {"own, two rows", false, nullptr, 1, false, twoRows, false, untouched},
      {"own, delete", false, nullptr, 2, true, nullptr, false, {"1|a", "1|a", "3|c"}},
      {"caller's, committed", true, "y", 2, false, nullptr, true, {"1|a", "1|a", "2|x", "3|y"}},
      {"caller's, rolled back", true, "y", 2, false, nullptr, false, untouched},
      {"caller's, delete rolled back", true, "y", 2, true, nullptr, false, untouched},
      {"caller's, two rows, committed", true, "y", 1, false, twoRows, true, {"1|x", "1|x", "2|b", "3|y"}},
      {"caller's, two rows, rolled back", true, "y", 1, false, twoRows, false, untouched},
  };
  Exec("create table TWICE (N INTEGER, V VARCHAR(5))");
  Exec("create table KEYED (K INTEGER NOT NULL PRIMARY KEY, N INTEGER, V VARCHAR(5))");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string table = c.Delete ? "KEYED" : "TWICE";
    Exec("delete from TWICE");
    Exec("delete from KEYED");
    int k = 0;
    for (const char *values : {"1, 'a'", "1, 'a'", "2, 'b'", "3, 'c'"}) {
      Exec(std::string("insert into TWICE (N, V) values (") + values + ")");
      Exec("insert into KEYED (K, N, V) values (" + std::to_string(++k) + ", " + values + ")");
    }
    auto query = NewLiveQuery("select * from " + table + " order by N");
    query->Open();
    TKZQDatabase *database = query->Database();
    ASSERT_NE(database, nullptr);
    if (c.Callers) database->StartTransaction();
    if (c.Before) {
      ASSERT_TRUE(query->Locate("N", 3, {}));
      query->Edit();
      query->FieldByName("V")->SetAsString(c.Before);
      query->Post();
    }
    ASSERT_TRUE(query->Locate("N", c.N, {}));
    const std::string raised = MessageOf([&] {
      if (c.Delete) {
        query->Delete();
      } else {
        query->Edit();
        query->FieldByName("V")->SetAsString("x");
        query->Post();
      }
    });
    EXPECT_EQ(raised, c.Raised ? c.Raised : "");
    // Only the caller's transaction outlives the statement.
    EXPECT_EQ(database->InTransaction(), c.Callers);
    if (c.Raised) query->Cancel();
    query->Close();
    if (c.Callers) {
      if (c.Commit) database->Commit();
      else database->Rollback();
    }
    EXPECT_FALSE(database->InTransaction());
    EXPECT_EQ(Lines(table, "N, V"), c.After);
  }
  Exec("drop table TWICE");
  Exec("drop table KEYED");
}

}  // namespace
}  // namespace Plexaro::Testing
