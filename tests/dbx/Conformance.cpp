// The behaviour every driver owes the framework, written once. This file is the library
// PlexaroConformance; each driver's conformance program links it and instantiates the two
// suites with its driver's context (tests/dbx/<Driver>Context.h).
#include "tests/dbx/Conformance.h"

#include "plexaro_build.h"
#include "platform/dbx/SchemaColumns.h"

namespace Plexaro::Testing {
namespace {

using Dbx::Connection;
using Dbx::Row;
namespace SC = Dbx::SchemaColumns;

// Every driver must map the declared SQL types to these field types. Precision and scale are
// checked for every column, but size only for the VARCHAR. Plain table columns are never
// read-only.
TEST_P(DriverConformance, ColumnsDescribeTheirDeclaredTypes) {
  Exec("create table TYPED (I INTEGER, L BIGINT, S SMALLINT, V VARCHAR(40), F DOUBLE PRECISION, "
       "D DECIMAL(18,4), DT DATE, TM TIME, TS TIMESTAMP, M " + Ctx().TextType + ", B " + Ctx().BlobType + ")");
  auto st = ExecSql(Db(), "select I, L, S, V, F, D, DT, TM, TS, M, B from TYPED");
  struct Expected {
    TFieldType Type;
    int Size, Precision, Scale;
  };
  const std::vector<Expected> expected = {
      {ftInteger, 0, 0, 0}, {ftLargeint, 0, 0, 0}, {ftSmallint, 0, 0, 0}, {ftString, 40, 0, 0},
      {ftFloat, 0, 0, 0},   {ftFMTBcd, 0, 18, 4},  {ftDate, 0, 0, 0},     {ftTime, 0, 0, 0},
      {ftTimeStamp, 0, 0, 0}, {ftMemo, 0, 0, 0},   {ftBlob, 0, 0, 0}};
  ASSERT_EQ(st->Columns().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const Dbx::ColumnDesc &c = st->Columns()[i];
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(FieldTypeName(c.DataType), std::string(FieldTypeName(expected[i].Type)));
    // A Size of 0 in the expected list means the size is not checked.
    if (expected[i].Size) {
      EXPECT_EQ(c.Size, expected[i].Size);
    }
    EXPECT_EQ(c.Precision, expected[i].Precision);
    EXPECT_EQ(c.Scale, expected[i].Scale);
    EXPECT_FALSE(c.ReadOnly);
  }
}

TEST_P(DriverConformance, ValuesRoundTripWithNullKeptApartFromEmpty) {
  Exec("create table VALS (K INTEGER NOT NULL, I INTEGER, L BIGINT, S SMALLINT, V VARCHAR(40), F DOUBLE PRECISION, "
       "DT DATE, TM " + Ctx().TimeType + ", M " + Ctx().TextType + ", B " + Ctx().BlobType + ")");
  // The four cases are all Null, zeros and empty values, the lowest values, and the highest
  // values. K stores each case's index so that ordering by K returns them in order.
  const std::string utf8 = "Z\xC3\xBCrich \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80";  // Zürich 漢字 😀
  const TBytes blob = {0, 1, 0, 255, 0};
  // The long text is more than 65535 bytes and ends in multi-byte characters, so both its length
  // and its encoding are tested.
  std::string longText(70000, 'x');
  longText += utf8;
  struct Case {
    std::vector<Bound> Values;  // I, L, S, V, F, DT, TM, M, B
  };
  const std::vector<Case> cases = {
      {{{Variant::Null(), ftInteger}, {Variant::Null(), ftLargeint}, {Variant::Null(), ftSmallint},
        {Variant::Null(), ftString}, {Variant::Null(), ftFloat}, {Variant::Null(), ftDate},
        {Variant::Null(), ftTime}, {Variant::Null(), ftMemo}, {Variant::Null(), ftBlob}}},
      {{{0, ftInteger}, {int64_t{0}, ftLargeint}, {0, ftSmallint}, {std::string(), ftString}, {0.0, ftFloat},
        {TDateTime(EncodeDate(2000, 1, 1)), ftDate}, {TDateTime(EncodeTime(0, 0, 0, 0)), ftTime},
        {std::string(), ftMemo}, {TBytes(), ftBlob}}},
      {{{INT32_MIN, ftInteger}, {INT64_MIN, ftLargeint}, {-32768, ftSmallint}, {utf8, ftString}, {-1.5e-300, ftFloat},
        {TDateTime(EncodeDate(1899, 12, 30)), ftDate}, {TDateTime(EncodeTime(23, 59, 59, 999)), ftTime},
        {longText, ftMemo}, {blob, ftBlob}}},
      {{{INT32_MAX, ftInteger}, {INT64_MAX, ftLargeint}, {32767, ftSmallint}, {"it's \"quoted\"", ftString},
        {0.1, ftFloat}, {TDateTime(EncodeDate(2024, 2, 29)), ftDate}, {TDateTime(EncodeTime(12, 0, 0, 1)), ftTime},
        {std::string("a\0b", 3), ftMemo}, {TBytes{0}, ftBlob}}},
  };
  auto insert = Db().Prepare("insert into VALS (K, I, L, S, V, F, DT, TM, M, B) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // There are ten parameters: K plus the nine typed values of each case.
  ASSERT_EQ(insert->ParamCount(), 10);
  for (size_t k = 0; k < cases.size(); ++k) {
    insert->Bind(0, static_cast<int>(k), ftInteger);
    for (size_t i = 0; i < cases[k].Values.size(); ++i)
      insert->Bind(static_cast<int>(i + 1), cases[k].Values[i].Value, cases[k].Values[i].Type);
    insert->Execute();
  }
  const auto rows = Query(Db(), "select I, L, S, V, F, DT, TM, M, B from VALS order by K");
  ASSERT_EQ(rows.size(), cases.size());
  for (size_t k = 0; k < cases.size(); ++k)
    for (size_t i = 0; i < cases[k].Values.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "row " << k << " column " << i);
      const Variant &want = cases[k].Values[i].Value;
      const Variant &got = rows[k][i];
      // A Null case is checked only for Null, so a driver may report any type for it.
      if (want.IsNull()) {
        EXPECT_TRUE(got.IsNull());
        continue;
      }
      ASSERT_FALSE(got.IsNull());
      // Dates compare as TDateTime numbers, bytes byte for byte and doubles exactly. Integers and
      // text compare as strings, so a driver may return any integer width.
      switch (want.VarType()) {
        case varDate: EXPECT_EQ(got.AsDateTime().Value(), want.AsDateTime().Value()); break;
        case varBytes: EXPECT_EQ(got.AsBytes(), want.AsBytes()); break;
        case varDouble: EXPECT_EQ(got.AsDouble(), want.AsDouble()); break;
        default: EXPECT_EQ(got.AsString(), want.AsString()); break;
      }
    }
  // Empty text and an empty blob are values, not NULL, also for the server's own tests.
  EXPECT_EQ(Count("VALS where V is null"), 1);
  // Row 0 holds a Null V and row 1 an empty V. Each query must match exactly one, which keeps the
  // two apart.
  EXPECT_EQ(Count("VALS where V = ''"), 1);
}

TEST_P(DriverConformance, DecimalsKeepEveryDigit) {
  Exec("create table MONEY (K INTEGER, D DECIMAL(18,4))");
  // The digit count is capped by the declared precision of 18 and by the driver's exact digits.
  // With 18 digits, wide is the first 14 digits of all followed by .5678, giving
  // 12345678901234.5678.
  const int digits = std::min(Ctx().ExactDecimalDigits, 18);
  const std::string all = "123456789012345678";
  const std::string wide = all.substr(0, static_cast<size_t>(digits - 4)) + ".5678";
  const std::vector<std::string> values = {wide, "-" + wide, "0.0001", "-0.5", "0", "99.99", "1.1000"};
  for (size_t i = 0; i < values.size(); ++i)
    Exec("insert into MONEY (K, D) values (?, ?)", {{static_cast<int>(i), ftInteger}, {TBcd::FromString(values[i]), ftFMTBcd}});
  const auto rows = Query(Db(), "select D from MONEY order by K");
  ASSERT_EQ(rows.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(values[i]);
    // The value must come back as a BCD, not a float, and compare equal to its source. Values such
    // as 1.1000 are therefore checked as numbers rather than as text.
    ASSERT_EQ(rows[i][0].VarType(), varFMTBcd);
    EXPECT_TRUE(rows[i][0].AsBcd() == TBcd::FromString(values[i])) << rows[i][0].AsBcd().ToString();
  }
  // A bound decimal finds its row: the stored form and the bound form compare equal.
  EXPECT_EQ(Query(Db(), "select K from MONEY where D = ?", {{TBcd::FromString(wide), ftFMTBcd}}).size(), 1u);
}

TEST_P(DriverConformance, TimeStampsKeepTheMillisecond) {
  Exec("create table STAMPS (K INTEGER, TS " + Ctx().TimeStampType + ")");
  // The Fractions here are milliseconds. The last stamp is one second past the largest signed
  // 32-bit count of seconds from 1970.
  const std::vector<TSQLTimeStamp> stamps = {Stamp(2024, 2, 29, 13, 45, 56, 789), Stamp(1999, 12, 31, 23, 59, 59, 999),
                                             Stamp(2000, 1, 1, 0, 0, 0, 0), Stamp(2038, 1, 19, 3, 14, 8, 1)};
  for (size_t i = 0; i < stamps.size(); ++i)
    Exec("insert into STAMPS (K, TS) values (?, ?)", {{static_cast<int>(i), ftInteger}, {stamps[i], ftTimeStamp}});
  // A date-time value binds as a time stamp too.
  Exec("insert into STAMPS (K, TS) values (?, ?)",
       {{99, ftInteger}, {TDateTime(EncodeDateTime(2021, 6, 5, 4, 3, 2, 100)), ftTimeStamp}});
  const auto rows = Query(Db(), "select TS from STAMPS order by K");
  // The date-time row with K 99 sorts last, so it is the extra row.
  ASSERT_EQ(rows.size(), stamps.size() + 1);
  for (size_t i = 0; i < stamps.size(); ++i) {
    ASSERT_EQ(rows[i][0].VarType(), varSQLTimeStamp);
    EXPECT_EQ(SQLTimeStampToStr(rows[i][0].AsSQLTimeStamp()), SQLTimeStampToStr(stamps[i]));
  }
  // The bound TDateTime comes back as a time stamp that still carries its 100 ms.
  EXPECT_EQ(SQLTimeStampToStr(rows.back()[0].AsSQLTimeStamp()), SQLTimeStampToStr(Stamp(2021, 6, 5, 4, 3, 2, 100)));
  EXPECT_EQ(Query(Db(), "select K from STAMPS where TS = ?", {{stamps[0], ftTimeStamp}}).size(), 1u);
}

TEST_P(DriverConformance, CommitKeepsAndRollbackDiscards) {
  Exec("create table TX (K INTEGER)");
  EXPECT_FALSE(Db().InTransaction());
  Db().BeginTransaction(xilREADCOMMITTED);
  EXPECT_TRUE(Db().InTransaction());
  Exec("insert into TX (K) values (1)");
  Db().Commit();
  EXPECT_FALSE(Db().InTransaction());
  Db().BeginTransaction(xilREADCOMMITTED);
  Exec("insert into TX (K) values (2)");
  Db().Rollback();
  EXPECT_EQ(Count("TX"), 1);
  // With no transaction open, both Commit and Rollback must throw.
  EXPECT_THROW(Db().Commit(), EDatabaseError);    // nothing is open
  EXPECT_THROW(Db().Rollback(), EDatabaseError);

  // Closing rolls back what is still open.
  Db().BeginTransaction(xilREADCOMMITTED);
  Exec("insert into TX (K) values (3)");
  // The connection is closed with the insert of 3 still open, and a new connection must see only
  // the committed 1.
  FDb->Close();
  EXPECT_FALSE(FDb->Connected());
  FDb = Connect();
  EXPECT_EQ(Count("TX"), 1);
}

// The level comes from the connection parameter named after the driver, compared without
// case, a value outside the three meaning read committed; without the parameter, from the
// level the transaction begins with.
TEST_P(DriverConformance, TransIsolationChoosesWhatATransactionSees) {
  // Drivers whose context reports no isolation levels skip this test.
  if (!Ctx().TransIsolationLevels) GTEST_SKIP() << Ctx().Name << " has a single isolation level";
  Exec("create table ISO (K INTEGER)");
  struct Case {
    const char *Param;
    TTransIsolationLevel Begin;
    bool SeesUncommitted, SeesLaterCommit;
  };
  // The parameter is matched without case, as RepeatableRead shows. An empty value falls back to
  // the level given to BeginTransaction, and nonsense acts as read committed.
  const std::vector<Case> cases = {
      {"dirtyread", xilREADCOMMITTED, true, true},        {"readcommitted", xilREADCOMMITTED, false, true},
      {Build::ReadCommittedName, xilREADCOMMITTED, false, true}, {"RepeatableRead", xilREADCOMMITTED, false, false},
      {"", xilDIRTYREAD, true, true},                     {"", xilREPEATABLEREAD, false, false},
      {"nonsense", xilREADCOMMITTED, false, true},
  };
  const std::string param = Ctx().DriverName + " TransIsolation";
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.Param) + " " + std::to_string(c.Begin));
    Exec("delete from ISO");
    // Each case uses a new writer and a new reader, and only the reader carries the isolation
    // parameter.
    auto writer = Connect();
    auto reader = Connect("", {{param, c.Param}});
    reader->BeginTransaction(c.Begin);
    EXPECT_EQ(Query(*reader, "select count(*) from ISO").at(0).at(0).AsInt64(), 0);
    writer->BeginTransaction(xilREADCOMMITTED);
    ExecSql(*writer, "insert into ISO (K) values (1)");
    // The uncommitted insert is visible only under dirty read, and only where the driver really
    // shows it. After the commit, repeatable read still sees its first count of 0.
    EXPECT_EQ(Query(*reader, "select count(*) from ISO").at(0).at(0).AsInt64(),
              c.SeesUncommitted && Ctx().DirtyReadSeesUncommitted ? 1 : 0);
    writer->Commit();
    EXPECT_EQ(Query(*reader, "select count(*) from ISO").at(0).at(0).AsInt64(), c.SeesLaterCommit ? 1 : 0);
    // The reader's transaction is ended here, and both connections are dropped at the end of each
    // pass.
    reader->Rollback();
  }
}

TEST_P(DriverConformance, ALockedRowFailsAfterTheLockTimeoutInsteadOfHanging) {
  Exec("create table LOCKED (K INTEGER PRIMARY KEY, V INTEGER)");
  Exec("insert into LOCKED (K, V) values (1, 1)");
  Db().BeginTransaction(xilREADCOMMITTED);
  Exec("update LOCKED set V = 2 where K = 1");
  // The short lock wait makes the second connection's update throw while this transaction holds
  // the row. After the rollback, the same update changes 1 row.
  auto other = Connect("", {{Ctx().ShortLockWaitParam, Ctx().ShortLockWaitValue}});
  EXPECT_THROW(ExecSql(*other, "update LOCKED set V = 3 where K = 1"), EDatabaseError);
  Db().Rollback();
  EXPECT_EQ(ExecSql(*other, "update LOCKED set V = 3 where K = 1")->RowsAffected(), 1);
}

// In both branches the depth ends at 1. The nested Rollback ends only the inner level, and a
// refused Begin leaves the outer one untouched.
TEST_P(DriverConformance, ASecondBeginNeedsNestedTransactions) {
  Db().BeginTransaction(xilREADCOMMITTED);
  if (Db().Capabilities().NestedTransactions) {
    Db().BeginTransaction(xilREADCOMMITTED);
    EXPECT_EQ(Db().TransactionDepth(), 2);
    Db().Rollback();
  } else {
    EXPECT_THROW(Db().BeginTransaction(xilREADCOMMITTED), EDatabaseError);
  }
  EXPECT_EQ(Db().TransactionDepth(), 1);
  Db().Rollback();
}

// RowsAffected must count only the statement just run. The select, the DDL and an update that
// matches nothing report 0, not an earlier count. The update of V = 20 matches K 2 and 3, and the
// final delete finds the two rows left.
TEST_P(DriverConformance, RowsAffectedCountsTheStatementJustRun) {
  struct Step {
    std::string Sql;
    int64_t Rows;
  };
  const std::vector<Step> steps = {
      {"create table RA (K INTEGER, V INTEGER)", 0},
      {"insert into RA (K, V) values (1, 10)", 1},
      {"insert into RA (K, V) values (2, 20)", 1},
      {"insert into RA (K, V) values (3, 20)", 1},
      {"update RA set V = 30 where V = 20", 2},
      {"create index RA_V on RA (V)", 0},  // DDL right after DML reports nothing of its own
      {"update RA set V = 40 where K = 99", 0},
      {"select K from RA", 0},
      {"delete from RA where K = 1", 1},
      {"delete from RA", 2},
      {"drop table RA", 0},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.Sql);
    EXPECT_EQ(ExecSql(Db(), s.Sql)->RowsAffected(), s.Rows);
  }
}

// LastIdentity is 64-bit and must equal the key actually stored for the row just inserted, and the
// result column must carry the AutoIncrement flag.
TEST_P(DriverConformance, IdentityIsTheLastInsertedKeyInSixtyFourBits) {
  Exec("create table IDS (ID " + Ctx().IdentityKey + ", V VARCHAR(10))");
  Exec("insert into IDS (V) values ('a')");
  const int64_t first = Db().LastIdentity();
  Exec("insert into IDS (V) values ('b')");
  const int64_t second = Db().LastIdentity();
  EXPECT_EQ(Query(Db(), "select ID from IDS where V = 'b'").at(0).at(0).AsInt64(), second);
  EXPECT_GT(second, first);
  auto st = ExecSql(Db(), "select ID from IDS");
  EXPECT_TRUE(st->Columns()[0].AutoIncrement);
  if (Ctx().IdentityFollowsExplicitKeys) {
    // 5000000000 does not fit in 32 bits. Where identities continue from the largest key, the next
    // one is 5000000001, both as reported and as read back.
    Exec("insert into IDS (ID, V) values (?, 'c')", {{int64_t{5000000000}, ftLargeint}});
    Exec("insert into IDS (V) values ('d')");
    EXPECT_EQ(Db().LastIdentity(), int64_t{5000000001});
    const Variant read = Query(Db(), "select ID from IDS where V = 'd'").at(0).at(0);
    EXPECT_EQ(read.AsInt64(), int64_t{5000000001});  // never cut to 32 bits
  }
}

TEST_P(DriverConformance, ParametersAreBoundNeverSpliced) {
  Exec("create table PEOPLE (K INTEGER, NAME VARCHAR(40))");
  auto insert = Db().Prepare("insert into PEOPLE (K, NAME) values (?, ?)");
  // The names include a quote, statement text, a lone placeholder and the empty string. Finding
  // each by a bound equality shows it was stored as given and that the table still exists.
  const std::vector<std::string> names = {"O'Brien", "x'); drop table PEOPLE; --", "?", ""};
  for (size_t i = 0; i < names.size(); ++i) {
    insert->Bind(0, static_cast<int>(i), ftInteger);
    insert->Bind(1, names[i], ftString);
    insert->Execute();
    EXPECT_EQ(insert->RowsAffected(), 1);
  }
  for (const std::string &n : names)
    EXPECT_EQ(Query(Db(), "select K from PEOPLE where NAME = ?", {{n, ftString}}).size(), 1u) << n;
  // A placeholder inside a literal is text, not a parameter.
  EXPECT_EQ(Db().Prepare("select K from PEOPLE where NAME = '?' or K = ?")->ParamCount(), 1);
  // The insert has two parameters, 0 and 1, so both index 2 and index -1 must throw.
  EXPECT_THROW(insert->Bind(2, 1, ftInteger), EDatabaseError);
  EXPECT_THROW(insert->Bind(-1, 1, ftInteger), EDatabaseError);
  // Bindings stay until replaced; ClearBindings sends NULL.
  auto select = Db().Prepare("select count(*) from PEOPLE where K = ?");
  // K 1 exists, so the first count is 1. After ClearBindings the parameter is NULL, which no K
  // equals, so the count is 0.
  select->Bind(0, 1, ftInteger);
  select->Execute();
  ASSERT_TRUE(select->Next());
  EXPECT_EQ(select->Value(0).AsInt64(), 1);
  select->ClearBindings();
  select->Execute();
  ASSERT_TRUE(select->Next());
  EXPECT_EQ(select->Value(0).AsInt64(), 0);
}

TEST_P(DriverConformance, OneExecuteRunsExactlyOneStatement) {
  Exec("create table ONE (K INTEGER, T VARCHAR(10))");
  // Text with two statements is refused at Prepare, and the count of 0 below shows that neither
  // statement ran.
  EXPECT_THROW(Db().Prepare("insert into ONE (K) values (1); insert into ONE (K) values (2)"), EDatabaseError);
  EXPECT_THROW(Db().Prepare("insert into ONE (K) values (1);delete from ONE"), EDatabaseError);
  EXPECT_EQ(Count("ONE"), 0);  // neither part ran
  for (const char *fine : {"insert into ONE (K) values (1);", "insert into ONE (K) values (2) ; ;  ",
                           "insert into ONE (K) values (3); -- done", "insert into ONE (K) values (4) /* x; y */",
                           "insert into ONE (K) values (5); /* trailing */ ;"})
    EXPECT_NO_THROW(Exec(fine)) << fine;
  EXPECT_EQ(Count("ONE"), 5);
  // Text holding only a semicolon and a comment has no statement, so Prepare refuses it.
  EXPECT_THROW(Db().Prepare(" ; -- nothing here"), EDatabaseError);
  Exec("insert into ONE (K, T) values (6, 'a;b')");  // a semicolon in a literal ends nothing
  EXPECT_EQ(Count("ONE where T = 'a;b'"), 1);
}

TEST_P(DriverConformance, IdentifiersAreQuotedWithEmbeddedQuotesDoubled) {
  // The quote character must be a single character. If it were a double quote, the name odd "name"
  // would become "odd ""name""", with each embedded quote doubled and the whole name enclosed.
  const std::string q = Db().QuoteChar();
  ASSERT_EQ(q.size(), 1u);
  const std::string name = "odd " + q + "name" + q;
  const std::string quoted = Db().QuoteIdentifier(name);
  EXPECT_EQ(quoted, q + "odd " + q + q + "name" + q + q + q);
  // A reserved word like select works as a column name once quoted.
  Exec("create table " + quoted + " (" + Db().QuoteIdentifier("select") + " INTEGER)");
  Exec("insert into " + quoted + " (" + Db().QuoteIdentifier("select") + ") values (7)");
  EXPECT_EQ(Query(Db(), "select " + Db().QuoteIdentifier("select") + " from " + quoted).at(0).at(0).AsInt64(), 7);
}

// The dialect's reserved words are the ones a name must be quoted for; the rest may go bare.
TEST_P(DriverConformance, ReservedWordsAreTheDialectsOwn) {
  // Reserved words are matched without case, and ORDERS is not reserved merely because it contains
  // ORDER.
  for (const char *word : {"select", "SELECT", "Order", "group", "values", "table", "where", "from"})
    EXPECT_TRUE(Db().IsReservedWord(word)) << word;
  for (const char *word : {"customers", "NAME", "Line_No", "ORDERS", "", "x y"})
    EXPECT_FALSE(Db().IsReservedWord(word)) << word;
  // Every word reported reserved works as a name once quoted.
  const std::string quoted = Db().QuoteIdentifier("group");
  Exec("create table " + quoted + " (" + Db().QuoteIdentifier("order") + " INTEGER)");
  Exec("insert into " + quoted + " (" + Db().QuoteIdentifier("order") + ") values (1)");
  EXPECT_EQ(Count(quoted), 1);
}

// Each result column names the table and column it comes from; an expression names none.
TEST_P(DriverConformance, ColumnsTellTheirBaseTableAndColumn) {
  // A renamed column still reports its base column, while an expression or literal reports neither
  // a table nor a column and is read-only. Names are compared without case because drivers may
  // report either case.
  Exec("create table BASE (ID INTEGER NOT NULL PRIMARY KEY, A INTEGER)");
  Exec("create table OTHER (ID INTEGER NOT NULL PRIMARY KEY, B INTEGER)");
  auto st = ExecSql(Db(), "select BASE.ID, BASE.A as RENAMED, BASE.A * 2 as DOUBLED, OTHER.B, 'x' as LABEL "
                          "from BASE join OTHER on OTHER.ID = BASE.ID");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"BASE", "ID"}, {"BASE", "A"}, {"", ""}, {"OTHER", "B"}, {"", ""}};
  ASSERT_EQ(st->Columns().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const Dbx::ColumnDesc &c = st->Columns()[i];
    SCOPED_TRACE(c.Name);
    EXPECT_TRUE(SameText(c.BaseTable, expected[i].first)) << c.BaseTable;
    EXPECT_TRUE(SameText(c.BaseColumn, expected[i].second)) << c.BaseColumn;
    EXPECT_EQ(c.ReadOnly, expected[i].second.empty());
  }
}

// A record of defaults only: "default values" where the dialect has it, else one column set
// to NULL (an auto-increment key takes its next number from it).
TEST_P(DriverConformance, ARowOfDefaultsCanBeInserted) {
  Exec("create table DEFS (ID " + Ctx().IdentityKey + ", NAME VARCHAR(10) DEFAULT 'none')");
  // The row gets NAME's default either way, and the identity key takes a value that is not Null.
  Exec(Db().HasInsertDefaultValues() ? "insert into DEFS default values" : "insert into DEFS (ID) values (NULL)");
  const auto rows = Query(Db(), "select ID, NAME from DEFS");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(rows[0][0].IsNull());
  EXPECT_EQ(VarToStr(rows[0][1]), "none");
}

// A time stamp found again by the value read from it, through the comparison the dialect
// gives for generated WHERE clauses.
TEST_P(DriverConformance, TimeStampsCompareAsTheValuesTheyHold) {
  Exec("create table STAMPED (K INTEGER, TS " + Ctx().TimeStampType + ")");
  // Where the dialect keeps time stamp text as written, the four rows spell the same instant
  // differently. ComparableValue must normalize both sides so all four match; otherwise only row 1
  // is stored and found.
  Exec("insert into STAMPED (K, TS) values (1, '2024-01-05 10:00:00')");
  if (Ctx().KeepsTimeStampText) {
    Exec("insert into STAMPED (K, TS) values (2, '2024-01-05T10:00:00')");
    Exec("insert into STAMPED (K, TS) values (3, '2024-01-05 10:00:00.000Z')");
    Exec("insert into STAMPED (K, TS) values (4, '2024-01-05 10:00')");
  }
  const Variant read = Query(Db(), "select TS from STAMPED where K = 1").at(0).at(0);
  const std::string where = Db().ComparableValue("TS", ftTimeStamp) + " = " + Db().ComparableValue("?", ftTimeStamp);
  EXPECT_EQ(Query(Db(), "select K from STAMPED where " + where, {{read, ftTimeStamp}}).size(),
            Ctx().KeepsTimeStampText ? 4u : 1u);
  // For a string, ComparableValue leaves the expression unchanged.
  EXPECT_EQ(Db().ComparableValue("NAME", ftString), "NAME");
}

// The cursor was opened inside the transaction. After the rollback it must still yield all 5 rows
// it selected, with seen starting at 1 for the row already read, even though the table is now
// empty.
TEST_P(DriverConformance, ARollbackCannotPullRowsFromAnOpenCursor) {
  Exec("create table READER (K INTEGER)");
  Db().BeginTransaction(xilREADCOMMITTED);
  for (int i = 0; i < 5; ++i) Exec("insert into READER (K) values (?)", {{i, ftInteger}});
  auto cursor = ExecSql(Db(), "select K from READER order by K");
  ASSERT_TRUE(cursor->Next());
  Db().Rollback();
  int seen = 1;
  while (cursor->Next()) ++seen;
  EXPECT_EQ(seen, 5);
  EXPECT_EQ(Count("READER"), 0);
}

TEST_P(DriverConformance, StatementsOutlivingTheirConnectionFailCleanly) {
  Exec("create table LATE (K INTEGER)");
  auto st = Db().Prepare("select K from LATE");
  // Resetting FDb destroys the connection while the prepared statement survives, and executing it
  // must throw EDatabaseError.
  FDb.reset();
  EXPECT_THROW(st->Execute(), EDatabaseError);
}

TEST_P(DriverConformance, MessagesNeverCarryThePassword) {
  // FailingParams makes the connect fail. The message it raises must be non-empty and must not
  // contain the password set just before.
  Dbx::DriverParams p = Ctx().FailingParams(FFolder.Path());
  p.Set("Password", "s3cr3t-Pa55");
  const std::string message = MessageOf([&] { Dbx::DriverRegistry::Instance().GetDriver(Ctx().DriverName)->Connect(p); });
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(message.find("s3cr3t-Pa55"), std::string::npos) << message;
}

// The default connection reports the build's metadata version and 3.0 is honored, while the oldest
// build answers 4.0 with 3.0 and every build refuses 5.0.
TEST_P(SchemaConformance, TheConnectionReportsItsMetadataVersion) {
  EXPECT_EQ(Connect()->MetaDataVersion(), Build::MetadataVersion);
  EXPECT_EQ(Connect("3.0")->MetaDataVersion(), "3.0");
  EXPECT_EQ(Connect("4.0")->MetaDataVersion(), Build::IsOldestBuild ? "3.0" : "4.0");
  EXPECT_THROW(Connect("5.0"), EDatabaseError);
}

// The 3.0 lists put RECNO first and name their columns in upper case.
TEST_P(SchemaConformance, OlderListsCarryUpperCaseColumns) {
  CreateSchema();
  auto db = Connect("3.0");
  auto tables = db->OpenSchemaList(stTables, "", "", "");
  EXPECT_EQ(ColumnNames(*tables),
            (std::vector<std::string>{"RECNO", "CATALOG_NAME", "SCHEMA_NAME", "TABLE_NAME", "TABLE_TYPE"}));
  const auto tableRows = AllRows(*tables);
  EXPECT_EQ(Column(tableRows, 3), StoredNames({"BIG_ORDERS", "ITEMS", "ORDERS"}));
  // Pairing this with the 4.0 list shows that TABLE_TYPE 2 marks BIG_ORDERS as the view, while 1
  // marks the two tables.
  EXPECT_EQ(Column(tableRows, 4), (std::vector<std::string>{"2", "1", "1"}));
  if (!Ctx().DefaultSchema.empty()) {
    EXPECT_EQ(Column(tableRows, 2).front(), Ctx().DefaultSchema);
  }
  // The pattern is matched from the start of the name, so OR% finds ORDERS but not BIG_ORDERS.
  EXPECT_EQ(Column(AllRows(*db->OpenSchemaList(stTables, "", "", "OR%")), 3), StoredNames({"ORDERS"}));

  auto columns = db->OpenSchemaList(stColumns, "", "ORDERS", "");
  EXPECT_EQ(ColumnNames(*columns),
            (std::vector<std::string>{"RECNO", "CATALOG_NAME", "SCHEMA_NAME", "TABLE_NAME", "COLUMN_NAME",
                                      "COLUMN_POSITION", "COLUMN_TYPE", "COLUMN_DATATYPE", "COLUMN_TYPENAME",
                                      "COLUMN_SUBTYPE", "COLUMN_PRECISION", "COLUMN_SCALE", "COLUMN_LENGTH",
                                      "COLUMN_NULLABLE"}));
  const auto colRows = AllRows(*columns);
  EXPECT_EQ(Column(colRows, 4), (std::vector<std::string>{"ID", "CUSTOMER", "AMOUNT", "PLACED"}));
  EXPECT_EQ(Column(colRows, 5), (std::vector<std::string>{"1", "2", "3", "4"}));
  // ID and CUSTOMER are not nullable, while AMOUNT and PLACED are.
  EXPECT_EQ(Column(colRows, 13), (std::vector<std::string>{"0", "0", "1", "1"}));
  // COLUMN_TYPE is a bit set, so only the auto-increment bit is tested.
  EXPECT_EQ(colRows[0][6].AsInteger() & Dbx::ColumnTypeAutoIncrement, Dbx::ColumnTypeAutoIncrement);
  // AMOUNT's precision 18 and scale 4 come back as numbers.
  EXPECT_EQ(colRows[2][10].AsInteger(), 18);
  EXPECT_EQ(colRows[2][11].AsInteger(), 4);

  auto indexes = db->OpenSchemaList(stIndexes, "", "ORDERS", "");
  EXPECT_EQ(ColumnNames(*indexes),
            (std::vector<std::string>{"RECNO", "CATALOG_NAME", "SCHEMA_NAME", "TABLE_NAME", "INDEX_NAME", "PKEY_NAME",
                                      "COLUMN_NAME", "COLUMN_POSITION", "INDEX_TYPE", "SORT_ORDER", "FILTER"}));
  const auto ixRows = AllRows(*indexes);
  ASSERT_EQ(ixRows.size(), 3u);  // the primary key's one column, then the two of ORDERS_CUST
  EXPECT_EQ(ixRows[0][6].AsString(), "ID");
  EXPECT_EQ(ixRows[0][8].AsInteger() & Dbx::IndexTypePrimary, Dbx::IndexTypePrimary);
  EXPECT_FALSE(ixRows[0][5].IsNull());
  // The server chooses the primary key index's name, so the test takes it from that index's own
  // row.
  EXPECT_EQ(Column(ixRows, 4), (std::vector<std::string>{ixRows[0][4].AsString(), "ORDERS_CUST", "ORDERS_CUST"}));
  EXPECT_EQ(Column(ixRows, 6), (std::vector<std::string>{"ID", "CUSTOMER", "PLACED"}));
  // COLUMN_POSITION counts within each index: 1 for ID, then 1 and 2 for ORDERS_CUST.
  EXPECT_EQ(Column(ixRows, 7), (std::vector<std::string>{"1", "1", "2"}));
  EXPECT_EQ(ixRows[1][8].AsInteger(), Dbx::IndexTypeUnique);
  // The primary key reads A, while ORDERS_CUST's sort orders depend on the driver's FSortOrders.
  EXPECT_EQ(Column(ixRows, 9), (std::vector<std::string>{"A", FSortOrders[0], FSortOrders[1]}));
}

// The 4.0 lists drop RECNO and use mixed-case names, so their columns are found by name through
// ColumnIndex rather than by position.
TEST_P(SchemaConformance, CurrentListsAndMetadataCommandsCarryMixedCaseColumns) {
  if (Build::IsOldestBuild) GTEST_SKIP() << "the oldest build has only the older lists";
  CreateSchema();
  auto db = Connect();
  ASSERT_EQ(db->MetaDataVersion(), "4.0");
  auto tables = db->OpenSchemaList(stTables, "", "", "");
  EXPECT_EQ(ColumnNames(*tables), (std::vector<std::string>{"CatalogName", "SchemaName", "TableName", "TableType"}));
  const auto tableRows = AllRows(*tables);
  EXPECT_EQ(Column(tableRows, 2), StoredNames({"BIG_ORDERS", "ITEMS", "ORDERS"}));
  EXPECT_EQ(Column(tableRows, 3), (std::vector<std::string>{"VIEW", "TABLE", "TABLE"}));

  auto columns = db->OpenSchemaList(stColumns, "", "ORDERS", "");
  const auto colRows = AllRows(*columns);
  const int name = ColumnIndex(*columns, SC::ColumnName), ordinal = ColumnIndex(*columns, SC::Ordinal),
            nullable = ColumnIndex(*columns, SC::IsNullable);
  EXPECT_EQ(Column(colRows, name), (std::vector<std::string>{"ID", "CUSTOMER", "AMOUNT", "PLACED"}));
  EXPECT_EQ(Column(colRows, ordinal), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_FALSE(colRows[1][static_cast<size_t>(nullable)].AsBoolean());
  // A false IsNullable must also read as 0 when taken as a number.
  EXPECT_EQ(colRows[1][static_cast<size_t>(nullable)].AsInteger(), 0);  // read as a number, as callers do

  // The index list: one row per index column, read under the 4.0 names.
  auto indexes = db->OpenSchemaList(stIndexes, "", "ORDERS", "");
  const auto ixRows = AllRows(*indexes);
  ASSERT_EQ(ixRows.size(), 3u);
  EXPECT_EQ(Column(ixRows, ColumnIndex(*indexes, SC::ColumnName)), (std::vector<std::string>{"ID", "CUSTOMER", "PLACED"}));
  EXPECT_EQ(Column(ixRows, ColumnIndex(*indexes, SC::Ordinal)), (std::vector<std::string>{"1", "1", "2"}));
  EXPECT_TRUE(ixRows[0][static_cast<size_t>(ColumnIndex(*indexes, SC::IsPrimary))].AsBoolean());
  const std::string primary = ixRows[0][static_cast<size_t>(ColumnIndex(*indexes, SC::IndexName))].AsString();

  // GetIndexes: IndexName 3, IsPrimary 5, IsUnique 6, IsAscending 7.
  auto gi = db->ExecuteMetaDataCommand("GetIndexes ORDERS");
  const auto giRows = AllRows(*gi);
  ASSERT_EQ(giRows.size(), 2u);
  EXPECT_EQ(giRows[0][3].AsString(), primary);
  EXPECT_TRUE(giRows[0][5].AsBoolean());
  EXPECT_EQ(giRows[1][3].AsString(), "ORDERS_CUST");
  EXPECT_FALSE(giRows[1][5].AsBoolean());
  EXPECT_TRUE(giRows[1][6].AsBoolean());
  EXPECT_FALSE(giRows[1][7].AsBoolean());  // one of its columns descends, or all do

  // GetIndexColumns: ColumnName 4, IsAscending 6.
  const auto gic = AllRows(*db->ExecuteMetaDataCommand("GetIndexColumns ORDERS ORDERS_CUST"));
  ASSERT_EQ(gic.size(), 2u);
  EXPECT_EQ(gic[0][4].AsString(), "CUSTOMER");
  // CUSTOMER's ascending flag follows FSortOrders[0], and PLACED must descend.
  EXPECT_EQ(gic[0][6].AsBoolean(), FSortOrders[0] == "A");
  EXPECT_EQ(gic[1][4].AsString(), "PLACED");
  EXPECT_FALSE(gic[1][6].AsBoolean());
  // Asking for the primary key index by its reported name must return ID first.
  EXPECT_EQ(AllRows(*db->ExecuteMetaDataCommand("GetIndexColumns ORDERS " + primary)).at(0).at(4).AsString(), "ID");

  const auto gt = AllRows(*db->ExecuteMetaDataCommand("GetTables"));
  EXPECT_EQ(Column(gt, 2), StoredNames({"BIG_ORDERS", "ITEMS", "ORDERS"}));
  const auto gc = AllRows(*db->ExecuteMetaDataCommand("GetColumns ITEMS"));
  EXPECT_EQ(Column(gc, 3), (std::vector<std::string>{"ORDER_ID", "LINE"}));
  if (!Ctx().DefaultSchema.empty()) {
    // A table name qualified with the default schema must find the same two ITEMS columns.
    const auto qualified = AllRows(*db->ExecuteMetaDataCommand("GetColumns " + Ctx().DefaultSchema + ".ITEMS"));
    EXPECT_EQ(qualified.size(), 2u);
  }
}

// An unknown table gives an empty list rather than throwing.
TEST_P(SchemaConformance, UnknownTablesGiveEmptyLists) {
  auto db = Connect("3.0");
  EXPECT_FALSE(db->OpenSchemaList(stColumns, "", "NO_SUCH_TABLE", "")->Next());
  EXPECT_FALSE(db->OpenSchemaList(stIndexes, "", "NO_SUCH_TABLE", "")->Next());
}

}  // namespace
}  // namespace Plexaro::Testing
