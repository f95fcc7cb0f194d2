// The field classes of suite data sets: the class each column type gets, replacing and
// clearing entries of the table, the two classes with behaviour of their own, and time-stamp
// columns read as date-times.
#include <gtest/gtest.h>

#include <string>

#include "platform/dbx/drivers/fake/Driver.h"
#include "tests/suite/DataSetFixture.h"

using namespace Plexaro;
using Testing::MessageOf;

namespace {

// Puts one entry of the class table back when the test ends.
class TEntryGuard {
 public:
  // The entry is saved on construction and written back in the destructor, so a failing
  // expectation cannot leave the shared class table changed for later tests.
  explicit TEntryGuard(TFieldType type) : FType(type), FSaved(KZQDefaultFieldClasses[type]) {}
  ~TEntryGuard() { KZQDefaultFieldClasses[FType] = FSaved; }

 private:
  TFieldType FType;
  TFieldClass FSaved;
};

class FieldClassesTest : public Testing::DataSetTest {
 protected:
  void SetUp() override {
    DataSetTest::SetUp();
    // Each SQL type the suite maps gets one column, so one open query covers every class at once.
    Exec("create table TY (ID integer primary key, I integer, S smallint, B bigint, R real, D decimal(10,2), "
         "V varchar(10), C char(4), T text, BL blob, BO boolean, DA date, TI time, TS timestamp)");
    // TS carries milliseconds so the decode below can check that they survive.
    Exec("insert into TY (I, TS) values (1, '2024-02-29 13:45:12.345')");
  }
};

struct ColumnCase {
  const char *column, *className;
  TFieldType dataType;
};

TEST_F(FieldClassesTest, EachColumnTypeGetsItsClass) {
  // An integer primary key and a bigint both come back as ftLargeint in TLargeintField, while a
  // plain integer gets TKZQIntegerField. Decimal maps to ftFMTBcd and char to ftFixedChar.
  const ColumnCase cases[] = {
      {"ID", "TLargeintField", ftLargeint},   {"I", "TKZQIntegerField", ftInteger},
      {"S", "TKZQSmallintField", ftSmallint},  {"B", "TLargeintField", ftLargeint},
      {"R", "TKZQFloatField", ftFloat},        {"D", "TKZQBCDField", ftFMTBcd},
      {"V", "TKZQStringField", ftString},      {"C", "TKZQStringField", ftFixedChar},
      {"T", "TKZQMemoField", ftMemo},          {"BL", "TKZQBlobField", ftBlob},
      {"BO", "TKZQBooleanField", ftBoolean},   {"DA", "TKZQDateField", ftDate},
      {"TI", "TKZQTimeField", ftTime},         {"TS", "TKZQDateTimeField", ftDateTime},
  };
  auto q = NewQuery("select * from TY");
  q->Open();
  for (const ColumnCase &c : cases) {
    TField *field = q->FieldByName(c.column);
    EXPECT_EQ(field->ClassName(), c.className) << c.column;
    EXPECT_EQ(field->DataType(), c.dataType) << c.column;
  }
  int year, month, day, hour, minute, second, msec;
  // The leap day and the 345 milliseconds must both come back from the stored time stamp.
  DecodeDateTime(q->FieldByName("TS")->AsDateTime(), year, month, day, hour, minute, second, msec);
  EXPECT_EQ((std::vector<int>{year, month, day, hour, minute, second, msec}),
            (std::vector<int>{2024, 2, 29, 13, 45, 12, 345}));
}

TEST_F(FieldClassesTest, TheTableNamesTheSuitesClasses) {
  // The table has 38 entries in the oldest build and 52 otherwise.
  EXPECT_EQ(KZQFieldClassCount, Build::IsOldestBuild ? 38 : 52);
  EXPECT_EQ(KZQDefaultFieldClasses[ftUnknown], nullptr);
  EXPECT_EQ(KZQDefaultFieldClasses[ftCursor], nullptr);
  // ftBCD keeps the base TBCDField, while ftFMTBcd gets the suite's own class. ftFmtMemo is read
  // as a blob.
  EXPECT_EQ(KZQDefaultFieldClasses[ftGuid], TKZQBytesField::ClassRef());
  EXPECT_EQ(KZQDefaultFieldClasses[ftBCD], TBCDField::ClassRef());
  EXPECT_EQ(KZQDefaultFieldClasses[ftFMTBcd], TKZQBCDField::ClassRef());
  EXPECT_EQ(KZQDefaultFieldClasses[ftTimeStamp], TKZQTimeStampField::ClassRef());
  EXPECT_EQ(KZQDefaultFieldClasses[ftFmtMemo], TKZQBlobField::ClassRef());
  auto q = Make<TKZQQuery>();
  // The oldest build's table has no ftOraInterval entry, so GetFieldClass gives null there. Newer
  // builds map it to a string field.
  if constexpr (!Build::IsOldestBuild) {
    EXPECT_EQ(q->GetFieldClass(ftOraInterval), TKZQStringField::ClassRef());
    EXPECT_EQ(q->GetFieldClass(ftStream), nullptr);
  } else {
    EXPECT_EQ(q->GetFieldClass(ftOraInterval), nullptr);  // beyond the oldest build's table
  }
}

TEST_F(FieldClassesTest, ReplacingAnEntryCountsForDataSetsOpenedLater) {
  // The guard is declared before the entry changes, so it restores TKZQSmallintField on every exit
  // path.
  TEntryGuard guard(ftSmallint);
  auto before = NewQuery("select S from TY");
  before->Open();
  // before already holds its field, so the table is consulted only when a data set creates its
  // fields at Open.
  KZQDefaultFieldClasses[ftSmallint] = TKZQIntegerField::ClassRef();
  auto after = NewQuery("select S from TY");
  after->Open();
  EXPECT_EQ(before->FieldByName("S")->ClassName(), "TKZQSmallintField");
  EXPECT_EQ(after->FieldByName("S")->ClassName(), "TKZQIntegerField");

  // A null entry makes Open fail with the unknown-type message and leaves the query inactive. A
  // data set opened earlier stays open.
  KZQDefaultFieldClasses[ftSmallint] = nullptr;
  auto refused = NewQuery("select S from TY");
  EXPECT_EQ(MessageOf([&] { refused->Open(); }), "Field 'S' is of an unknown type");
  EXPECT_FALSE(refused->Active());
  EXPECT_TRUE(before->Active());
}

TEST_F(FieldClassesTest, TheFloatFieldTakesAnySize) {
  auto plain = Make<TFloatField>();
  // The base float field refuses a size of 8, while the suite's float field keeps it.
  EXPECT_EQ(MessageOf([&] { plain->SetSize(8); }), "Invalid field size");
  auto suite = Make<TKZQFloatField>();
  suite->SetSize(8);
  EXPECT_EQ(suite->Size(), 8);
}

TEST_F(FieldClassesTest, TheInternalDateTimeField) {
  auto dataSet = Make<TClientDataSet>();
  // The data set owns the field. SetDataSet adds it to the data set's fields, so CreateDataSet
  // builds a column for it and Append can take a value.
  auto *field = Create<TKZQInternalDateTimeField>(dataSet.get());
  field->SetFieldName("D");
  field->SetDataSet(dataSet.get());
  EXPECT_EQ(field->DataType(), ftDateTime);
  EXPECT_EQ(field->DisplayWidth(), 18);
  dataSet->CreateDataSet();
  dataSet->Append();
  // Leading and trailing spaces, tabs and newlines are trimmed before the text is parsed.
  field->SetAsString(" \t2024-01-02 03:04:05 \n");
  EXPECT_EQ(field->AsDateTime(), EncodeDateTime(2024, 1, 2, 3, 4, 5, 0));
#if !PLEXARO_OLDEST_BUILD
  field->SetValue(TDateTime(EncodeDate(1999, 12, 31)));
  EXPECT_EQ(static_cast<double>(field->Value()), static_cast<double>(EncodeDate(1999, 12, 31)));
#endif
  // Inside the internal SQL data set a time stamp gets the internal date-time field, unlike the
  // ftTimeStamp entry of the shared table.
  EXPECT_EQ(Make<TKZQInternalSQLDataSet>()->GetFieldClass(ftTimeStamp), TKZQInternalDateTimeField::ClassRef());
}

// ---- Time stamps through a driver that hands them over as they are

class TimeStampTest : public FieldClassesTest {
 protected:
  void SetUp() override {
    FieldClassesTest::SetUp();
    // The fake driver answers only scripted SQL. Resetting here and again in TearDown keeps one
    // test's scripts out of another.
    Dbx::RegisterFakeDriver();
    Dbx::TheFakeScript().Reset();
    WriteAliases("[Fake]\nDriverName=Fake\nDatabase=x\n");
  }
  void TearDown() override {
    FieldClassesTest::TearDown();
    Dbx::TheFakeScript().Reset();
  }
};

struct StampCase {
  const char *name;
  Variant stamp;
  bool isNull;
  int parts[7];  // year, month, day, hour, minute, second, millisecond
};

TEST_F(TimeStampTest, TimeStampsReadAsDateTimes) {
  // Only the Variant::Null row reads as null. The all-zero stamp is a value that decodes to
  // 1899-12-30 midnight. The 1850 row and the last millisecond of 1899-12-29 both lie before that
  // date.
  const StampCase cases[] = {
      {"Milliseconds", TSQLTimeStamp{2024, 2, 29, 13, 45, 12, 345}, false, {2024, 2, 29, 13, 45, 12, 345}},
      {"Negative", TSQLTimeStamp{1850, 6, 1, 6, 30, 0, 250}, false, {1850, 6, 1, 6, 30, 0, 250}},
      {"LastMillisecond", TSQLTimeStamp{1899, 12, 29, 23, 59, 59, 999}, false, {1899, 12, 29, 23, 59, 59, 999}},
      {"AllZero", NullSQLTimeStamp, false, {1899, 12, 30, 0, 0, 0, 0}},
      {"Null", Variant::Null(), true, {}},
  };
  Dbx::FakeResult result;
  Dbx::ColumnDesc stampColumn, dateTimeColumn;
  stampColumn.Name = "TS";
  stampColumn.DataType = ftTimeStamp;
  dateTimeColumn.Name = "DT";
  dateTimeColumn.DataType = ftDateTime;
  result.Columns = {stampColumn, dateTimeColumn};
  // Each case becomes one row in order, with the same DT value, so the loop below walks rows and
  // cases in step.
  for (const StampCase &c : cases) result.Rows.push_back({c.stamp, TDateTime(EncodeDateTime(2001, 2, 3, 4, 5, 6, 7))});
  Dbx::TheFakeScript().On("select * from STAMPS", result);

  auto q = Make<TKZQQuery>();
  q->SetDatabaseName("Fake");
  q->SQL()->SetText("select * from STAMPS");
  q->Open();
  // The ftTimeStamp column is given the date-time field class, which is why AsDateTime and
  // DecodeDateTime apply to it.
  EXPECT_EQ(q->FieldByName("TS")->ClassName(), "TKZQDateTimeField");
  for (const StampCase &c : cases) {
    TField *stamp = q->FieldByName("TS");
    EXPECT_EQ(stamp->IsNull(), c.isNull) << c.name;
    if (!c.isNull) {
      int p[7];
      DecodeDateTime(stamp->AsDateTime(), p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
      EXPECT_EQ(std::vector<int>(p, p + 7), std::vector<int>(c.parts, c.parts + 7)) << c.name;
    }
    // A column that is a date-time already passes unchanged.
    EXPECT_EQ(static_cast<double>(q->FieldByName("DT")->AsDateTime()),
              static_cast<double>(EncodeDateTime(2001, 2, 3, 4, 5, 6, 7)))
        << c.name;
    q->Next();
  }
  // Eof after the last case shows the result held exactly as many rows as there are cases.
  EXPECT_TRUE(q->Eof());
}

}  // namespace
