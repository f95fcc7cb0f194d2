// XML data packets: what a client data set writes, that it reads it back unchanged, and that it
// reads files of the format written elsewhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/DBError.h"
#include "platform/dbclient/ClientDataSet.h"
#include "tests/support/TestSupport.h"

namespace Plexaro {
namespace {

using Testing::TempDir;

// Each text becomes one row in the first test, in order, with ids 1 to 6. The set covers a CR LF
// pair, the five XML special characters, multi-byte UTF-8, an empty string, surrounding spaces and
// a tab. The empty string at id 4 is kept apart from the Null row at id 7, so the two cases must
// stay distinct through saving.
const std::string Awkward[] = {
    "line one\r\nline two",
    "& < > \" '",
    "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x94 \xE6\x9D\xB1\xE4\xBA\xAC",
    "",
    "  leading and trailing  ",
    "tab\there",
};

// Builds one field of each type the writer is checked on. ID is marked required and AMOUNT gets
// size 2 with precision 12, which the round-trip test reads back at the end. CreateDataSet must
// come after all field definitions, so the set opens empty with this layout.
TComponentPtr<TClientDataSet> MakeTypedSet() {
  auto cds = Make<TClientDataSet>();
  auto &defs = cds->FieldDefs();
  defs.Add("ID", ftInteger, 0, true);
  defs.Add("NAME", ftString, 40);
  defs.Add("NOTE", ftMemo);
  defs.Add("AMOUNT", ftFMTBcd, 2)->SetPrecision(12);
  defs.Add("PRICE", ftFloat);
  defs.Add("WHEN", ftDateTime);
  defs.Add("DAY", ftDate);
  defs.Add("AT", ftTime);
  defs.Add("STAMP", ftTimeStamp);
  defs.Add("FLAG", ftBoolean);
  defs.Add("BIG", ftLargeint);
  defs.Add("DATA", ftBlob);
  defs.Add("WIDE", ftWideString, 30);
  defs.Add("CASH", ftCurrency);
  cds->CreateDataSet();
  return cds;
}

// Only the row with id 1 fills the non-text fields; every other row leaves them Null. That way
// Null values of every type pass through the packet too. The three text fields share the given
// Variant, which may itself be Null.
void AddTypedRow(TClientDataSet &cds, int id, const Variant &text) {
  cds.Append();
  cds.FieldByName("ID")->SetAsInteger(id);
  cds.FieldByName("NAME")->SetValue(text);
  cds.FieldByName("NOTE")->SetValue(text);
  cds.FieldByName("WIDE")->SetValue(text);
  if (id == 1) {
    // A negative value with ten integer digits and two decimals, which fits precision 12 and size
    // 2 exactly.
    cds.FieldByName("AMOUNT")->SetAsBCD(TBcd::FromString("-1234567890.05"));
    // 0.1 has no exact binary form, so the equality check further down holds only if the written
    // text reads back to the same double.
    cds.FieldByName("PRICE")->SetAsFloat(0.1);
    cds.FieldByName("WHEN")->SetAsDateTime(EncodeDateTime(2024, 2, 29, 23, 59, 58, 123));
    cds.FieldByName("DAY")->SetAsDateTime(EncodeDate(1899, 12, 30));
    cds.FieldByName("AT")->SetAsDateTime(EncodeTime(7, 5, 3, 9));
    TSQLTimeStamp ts;
    // The comma operator chains the seven assignments in one statement; Fractions is 500.
    ts.Year = 2001, ts.Month = 9, ts.Day = 9, ts.Hour = 1, ts.Minute = 46, ts.Second = 40, ts.Fractions = 500;
    cds.FieldByName("STAMP")->SetAsSQLTimeStamp(ts);
    cds.FieldByName("FLAG")->SetAsBoolean(false);
    // The magnitude is odd and above 2^53, so a double could not hold it exactly; the round trip
    // checks the large integer is not passed through floating point.
    cds.FieldByName("BIG")->SetAsLargeInt(-9007199254740993LL);
    // The bytes include a zero, 0xFF and the XML specials < and &, none of which can stand raw in
    // an attribute.
    cds.FieldByName("DATA")->SetValue(Variant(TBytes{0, 1, 2, 0xFF, '<', '&'}));
    cds.FieldByName("CASH")->SetAsFloat(12.34);
  }
  cds.Post();
}

// Walks the set from First to Eof and takes every field's Value for each row. The cursor is left
// at the end, and the rows are collected in the set's current order.
std::vector<std::vector<Variant>> AllValues(TClientDataSet &cds) {
  std::vector<std::vector<Variant>> rows;
  for (cds.First(); !cds.Eof(); cds.Next()) {
    std::vector<Variant> row;
    for (TField *f : cds.Fields()) row.push_back(f->Value());
    rows.push_back(std::move(row));
  }
  return rows;
}

TEST(DataPacketTest, RoundTripKeepsAwkwardTextNullsAndEveryType) {
  TempDir dir;
  auto cds = MakeTypedSet();
  int id = 1;
  for (const std::string &text : Awkward) AddTypedRow(*cds, id++, Variant(text));
  AddTypedRow(*cds, id++, Variant::Null());
  // The values are captured before saving, so the comparison further down is against what was in
  // memory, not against a reread.
  const auto written = AllValues(*cds);
  cds->SaveToFile(dir.File("typed.xml"));

  const std::string xml = ReadFileToString(dir.File("typed.xml"));
  // rfind with position 0 only matches at the start, so this checks the file opens with the XML
  // declaration.
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"", 0), 0u);
  EXPECT_NE(xml.find("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"), std::string::npos);
  // The CR LF pair is written as character references, so it survives attribute-value
  // normalization on reading.
  EXPECT_NE(xml.find("NAME=\"line one&#13;&#10;line two\""), std::string::npos);
  EXPECT_NE(xml.find("NAME=\"&amp; &lt; > &quot; '\""), std::string::npos);  // > and ' need no escape here
  EXPECT_NE(xml.find("NAME=\"\""), std::string::npos);  // empty text: an empty attribute
  EXPECT_NE(xml.find("\xE6\x9D\xB1\xE4\xBA\xAC"), std::string::npos);  // UTF-8 as it is
  // Neither CR nor tab may appear raw anywhere in the file, not only inside NAME.
  EXPECT_EQ(xml.find('\r'), std::string::npos);
  EXPECT_EQ(xml.find('\t'), std::string::npos);
  // Id 7 is the Null-text row. Its text fields are Null, and so are its typed fields, since only
  // id 1 fills them. That leaves ID as the row's only data attribute.
  EXPECT_NE(xml.find("<ROW RowState=\"4\" ID=\"7\"/>"), std::string::npos);  // Null: no attribute at all
  // The date part is yyyymmdd and the time is hh:mm:ss. The milliseconds follow directly after the
  // seconds with no separator: 58 then 123.
  EXPECT_NE(xml.find("WHEN=\"20240229T23:59:58123\""), std::string::npos);
  EXPECT_NE(xml.find("DAY=\"18991230\""), std::string::npos);
  EXPECT_NE(xml.find("AT=\"07:05:03009\""), std::string::npos);
  EXPECT_NE(xml.find("FLAG=\"FALSE\""), std::string::npos);

  auto back = Make<TClientDataSet>();
  back->LoadFromFile(dir.File("typed.xml"));
  const auto read = AllValues(*back);
  ASSERT_EQ(read.size(), written.size());
  // Rows are compared by position, so the reader must keep the order the rows were written in.
  for (size_t r = 0; r < read.size(); ++r)
    for (size_t c = 0; c < read[r].size(); ++c) {
      SCOPED_TRACE(back->Fields()[static_cast<int>(c)]->FieldName() + " row " + std::to_string(r));
      EXPECT_EQ(read[r][c], written[r][c]);
    }
  // Id 4 carries the empty string, which must come back as a non-Null empty value.
  ASSERT_TRUE(back->Locate("ID", 4, {}));
  EXPECT_FALSE(back->FieldByName("NAME")->IsNull());
  ASSERT_TRUE(back->Locate("ID", 7, {}));
  EXPECT_TRUE(back->FieldByName("NAME")->IsNull());
  // Sizes, subtypes, the required flag and the BCD precision are all kept in the metadata, not
  // inferred from the data.
  EXPECT_EQ(back->FieldByName("NAME")->Size(), 40);
  EXPECT_EQ(back->FieldByName("WIDE")->Size(), 30);
  EXPECT_EQ(back->FieldByName("WIDE")->DataType(), ftWideString);
  EXPECT_EQ(back->FieldByName("NOTE")->DataType(), ftMemo);
  EXPECT_EQ(back->FieldByName("CASH")->DataType(), ftCurrency);
  EXPECT_TRUE(back->FieldByName("ID")->Required());
  auto *amount = dynamic_cast<TFMTBCDField *>(back->FieldByName("AMOUNT"));
  ASSERT_NE(amount, nullptr);
  EXPECT_EQ(amount->Precision(), 12);
  EXPECT_EQ(amount->Size(), 2);
}

// Four rows are merged into the baseline first, so only the three later changes are logged. Those
// are one edit to Null, one delete and one insert.
TEST(DataPacketTest, ChangeLogSurvivesSavingAndLoading) {
  TempDir dir;
  auto cds = Make<TClientDataSet>();
  cds->FieldDefs().Add("ID", ftInteger);
  cds->FieldDefs().Add("NAME", ftString, 10);
  cds->CreateDataSet();
  for (int i = 1; i <= 4; ++i) {
    cds->Append();
    cds->FieldByName("ID")->SetAsInteger(i);
    cds->FieldByName("NAME")->SetAsString("n" + std::to_string(i));
    cds->Post();
  }
  cds->MergeChangeLog();
  ASSERT_TRUE(cds->Locate("ID", 2, {}));
  cds->Edit();
  cds->FieldByName("NAME")->Clear();  // changed to Null
  cds->Post();
  ASSERT_TRUE(cds->Locate("ID", 3, {}));
  cds->Delete();
  cds->Append();
  cds->FieldByName("ID")->SetAsInteger(5);
  cds->Post();
  cds->SaveToFile(dir.File("log.xml"));

  auto back = Make<TClientDataSet>();
  back->LoadFromFile(dir.File("log.xml"));
  // The three changes survive the file: one modified, one deleted and one inserted row.
  EXPECT_EQ(back->ChangeCount(), 3);
  ASSERT_TRUE(back->Locate("ID", 2, {}));
  EXPECT_EQ(back->UpdateStatus(), usModified);
  EXPECT_TRUE(back->FieldByName("NAME")->IsNull());
  // The original value n2 is saved alongside the new Null, so OldValue still works after loading.
  EXPECT_EQ(back->FieldByName("NAME")->OldValue(), Variant("n2"));
  // A deleted row is kept for the log but is not visible to Locate.
  EXPECT_FALSE(back->Locate("ID", 3, {}));
  // Undoing the log drops the inserted ID 5, restores ID 3 and the old n2. The rows then come back
  // in their original order.
  back->CancelUpdates();
  std::vector<std::string> names;
  for (back->First(); !back->Eof(); back->Next()) names.push_back(back->FieldByName("NAME")->AsString());
  EXPECT_EQ(names, (std::vector<std::string>{"n1", "n2", "n3", "n4"}));
}

// The file has a standalone declaration followed by CR LF, and type names from the format. r8
// reads as a float, bin.hex with SUBTYPE Text as a memo and fixed as BCD. The i2 type reads as a
// small integer, and i4 with SUBTYPE Autoinc as a read-only auto-increment field.
TEST(DataPacketTest, ReadsPacketsWrittenElsewhere) {
  TempDir dir;
  dir.Write("customers.xml",
            "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n"
            "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
            "<FIELD attrname=\"CustNo\" fieldtype=\"r8\"/>"
            "<FIELD attrname=\"Company\" fieldtype=\"string\" WIDTH=\"30\"/>"
            "<FIELD attrname=\"LastInvoiceDate\" fieldtype=\"dateTime\"/>"
            "<FIELD attrname=\"Notes\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
            "<FIELD attrname=\"TaxRate\" fieldtype=\"fixed\" DECIMALS=\"2\" WIDTH=\"5\"/>"
            "<FIELD attrname=\"Active\" fieldtype=\"boolean\"/>"
            "<FIELD attrname=\"Qty\" fieldtype=\"i2\"/>"
            "<FIELD attrname=\"Seq\" fieldtype=\"i4\" SUBTYPE=\"Autoinc\" readonly=\"true\"/>"
            "<FIELD attrname=\"Title\" fieldtype=\"string.uni\" WIDTH=\"40\"/>"
            "</FIELDS><PARAMS DEFAULT_ORDER=\"1\" PRIMARY_KEY=\"1\" LCID=\"1033\"/></METADATA>"
            "<ROWDATA>"
            "<ROW CustNo=\"1221\" Company=\"Kauai &amp; Co\" LastInvoiceDate=\"19950202T01:15:00000\" "
            "Notes=\"a&#13;&#10;b\" TaxRate=\"8.50\" Active=\"TRUE\" Qty=\"3\" Seq=\"1\" Title=\"\xC3\xA9t\xC3\xA9\"/>"
            "<ROW CustNo=\"1231\" Seq=\"2\"/>"
            "</ROWDATA></DATAPACKET>");
  auto cds = Make<TClientDataSet>();
  cds->LoadFromFile(dir.File("customers.xml"));
  ASSERT_EQ(cds->RecordCount(), 2);
  EXPECT_EQ(cds->FieldByName("CustNo")->AsFloat(), 1221);
  EXPECT_EQ(cds->FieldByName("Company")->AsString(), "Kauai & Co");
  EXPECT_EQ(cds->FieldByName("Company")->Size(), 30);
  EXPECT_EQ(cds->FieldByName("LastInvoiceDate")->AsDateTime(), EncodeDateTime(1995, 2, 2, 1, 15, 0, 0));
  EXPECT_EQ(cds->FieldByName("Notes")->AsString(), "a\r\nb");
  EXPECT_EQ(cds->FieldByName("Notes")->DataType(), ftMemo);
  // The text 8.50 and the BCD 8.5 compare equal, so trailing zeros do not matter.
  EXPECT_EQ(cds->FieldByName("TaxRate")->AsBCD(), TBcd::FromString("8.5"));
  EXPECT_TRUE(cds->FieldByName("Active")->AsBoolean());
  EXPECT_EQ(cds->FieldByName("Qty")->DataType(), ftSmallint);
  EXPECT_EQ(cds->FieldByName("Seq")->DataType(), ftAutoInc);
  EXPECT_TRUE(cds->FieldByName("Seq")->ReadOnly());
  // WIDTH 40 on string.uni yields a field size of 20, half the stated width.
  EXPECT_EQ(cds->FieldByName("Title")->Size(), 20);
  EXPECT_EQ(cds->FieldByName("Title")->AsString(), "\xC3\xA9t\xC3\xA9");
  // The second row names only CustNo and Seq, so every other field in it is Null.
  cds->Next();
  EXPECT_TRUE(cds->FieldByName("Company")->IsNull());
}

// Each case must throw EDatabaseError, and its message must begin with the given text. The first
// case is cut off mid-tag, and its message carries detail after the colon.
TEST(DataPacketTest, MalformedOrUnknownPacketsAreRefused) {
  const struct {
    const char *Xml;
    const char *Message;
  } cases[] = {
      {"<DATAPACKET", "Invalid data packet: "},
      {"<OTHER/>", "Invalid data packet"},
      {"<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"X\" fieldtype=\"nested\"/></FIELDS>"
       "</METADATA></DATAPACKET>",
       "Field 'X' has an unsupported type 'nested'"},
      {"<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"N\" fieldtype=\"i4\"/></FIELDS>"
       "</METADATA><ROWDATA><ROW N=\"twelve\"/></ROWDATA></DATAPACKET>",
       "Invalid value 'twelve' for field 'N'"},
      // Two columns of one attribute.
      {"<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"W\" fieldtype=\"i4\"/>"
       "<FIELD attrname=\"W\" fieldname=\"V\" fieldtype=\"string\" WIDTH=\"5\"/></FIELDS>"
       "</METADATA><ROWDATA><ROW W=\"1\"/></ROWDATA></DATAPACKET>",
       "Invalid data packet"},
      // Row states outside the format: a packet saved from them could not be read back.
      {"<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"N\" fieldtype=\"i4\"/></FIELDS>"
       "</METADATA><ROWDATA><ROW RowState=\"240229\" N=\"1\"/></ROWDATA></DATAPACKET>",
       "Invalid data packet"},
      {"<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"N\" fieldtype=\"i4\"/></FIELDS>"
       "</METADATA><ROWDATA><ROW RowState=\"12\" N=\"1\"/></ROWDATA></DATAPACKET>",
       "Invalid data packet"},
      {"<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"N\" fieldtype=\"i4\"/></FIELDS>"
       "</METADATA><ROWDATA><ROW RowState=\"-4\" N=\"1\"/></ROWDATA></DATAPACKET>",
       "Invalid data packet"},
      {"<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"N\" fieldtype=\"i4\"/></FIELDS>"
       "</METADATA><ROWDATA><ROW RowState=\"new\" N=\"1\"/></ROWDATA></DATAPACKET>",
       "Invalid data packet"},
      {"<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"N\" fieldtype=\"i4\"/></FIELDS>"
       "<PARAMS CHANGE_LOG=\"1 0 240229\"/></METADATA><ROWDATA><ROW N=\"1\"/></ROWDATA></DATAPACKET>",
       "Invalid data packet"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Xml);
    try {
      DataPacketFromXml(c.Xml);
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseError &e) {
      // rfind from position 0 is a starts-with test, so any detail after the expected prefix is
      // allowed.
      EXPECT_EQ(e.Message().rfind(c.Message, 0), 0u) << e.Message();
    }
  }
}

// A packet of one field of the given type and attributes with one row of the given value.
std::string OneFieldPacket(const std::string &fieldAttrs, const std::string &value) {
  // The value is pasted in without escaping, so callers pass only text that needs none.
  return "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"D\" " + fieldAttrs +
         "/></FIELDS></METADATA><ROWDATA><ROW D=\"" + value + "\"/></ROWDATA></DATAPACKET>";
}

// Element content is fixed, but attribute names and type names appear in mixed case. rowstate 4
// still reads as an insert.
TEST(DataPacketTest, AttributeAndTypeNamesAreReadWithoutRegardToCase) {
  const TDataPacket packet = DataPacketFromXml(
      "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
      "<FIELD ATTRNAME=\"Memo\" FieldType=\"BIN.HEX\" subtype=\"text\"/>"
      "<FIELD attrname=\"Name\" fieldtype=\"String\" width=\"25\" Required=\"TRUE\"/>"
      "<FIELD attrname=\"When\" fieldtype=\"datetime\"/>"
      "<FIELD attrname=\"Rate\" fieldtype=\"FIXED\" decimals=\"3\" Width=\"9\"/>"
      "</FIELDS></METADATA><ROWDATA>"
      "<ROW rowstate=\"4\" Memo=\"a&#10;b\" Name=\"x\" When=\"20240105T10:00:00000\" Rate=\"1.250\"/>"
      "</ROWDATA></DATAPACKET>");
  ASSERT_EQ(packet.Fields.size(), 4u);
  EXPECT_EQ(packet.Fields[0].DataType, ftMemo);
  EXPECT_EQ(packet.Fields[1].DataType, ftString);
  EXPECT_EQ(packet.Fields[1].Size, 25);
  EXPECT_TRUE(packet.Fields[1].Required);
  EXPECT_EQ(packet.Fields[2].DataType, ftDateTime);
  // Here fixed maps to ftBCD, with DECIMALS giving the size and WIDTH the precision: 3 and 9.
  EXPECT_EQ(packet.Fields[3].DataType, ftBCD);
  EXPECT_EQ(packet.Fields[3].Size, 3);
  EXPECT_EQ(packet.Fields[3].Precision, 9);
  ASSERT_EQ(packet.Rows.size(), 1u);
  EXPECT_EQ(packet.Rows[0].RowState, rowInserted);
  EXPECT_EQ(packet.Rows[0].Values[0].AsString(), "a\nb");
  EXPECT_EQ(packet.Rows[0].Values[2].AsDateTime(), EncodeDateTime(2024, 1, 5, 10, 0, 0, 0));
}

// Each good case is parsed, checked against the encoded value, then written and read once more.
// Each bad case must fail with a message that names both the text and the field.
TEST(DataPacketTest, TimeValuesInOtherWritersFormsAndImpossibleOnesRefused) {
  const struct {
    const char *Type, *Text;
    int Year, Month, Day, Hour, Minute, Second, Msec;
  } good[] = {
      {"dateTime", "2024-01-05 10:00:00", 2024, 1, 5, 10, 0, 0, 0},
      {"dateTime", "2024-01-05T10:00:00.5", 2024, 1, 5, 10, 0, 0, 500},
      {"dateTime", "2024-01-05T10:00:00.25", 2024, 1, 5, 10, 0, 0, 250},
      {"dateTime", "20240105 23:59:59.999", 2024, 1, 5, 23, 59, 59, 999},
      {"dateTime", "20240105T10:00:00123", 2024, 1, 5, 10, 0, 0, 123},
      {"dateTime", "2024-02-29", 2024, 2, 29, 0, 0, 0, 0},
      // Ten and more fraction digits are cut to milliseconds, never wrapped around.
      {"dateTime", "2024-01-05T10:00:00.1234567890123", 2024, 1, 5, 10, 0, 0, 123},
      {"SQLdateTime", "2024-01-05 10:00:00.9999999999", 2024, 1, 5, 10, 0, 0, 999},
      {"time", "10:00:00.5", 0, 0, 0, 10, 0, 0, 500},
      {"date", "2024-12-31", 2024, 12, 31, 0, 0, 0, 0},
  };
  for (const auto &c : good) {
    SCOPED_TRACE(c.Text);
    const std::string xml = OneFieldPacket(std::string("fieldtype=\"") + c.Type + "\"", c.Text);
    const TDataPacket packet = DataPacketFromXml(xml);
    const Variant v = packet.Rows.at(0).Values.at(0);
    // For SQLdateTime only year, second and fraction are compared. Fraction holds the
    // milliseconds, so .9999999999 becomes 999 by cutting, not rounding.
    if (std::string(c.Type) == "SQLdateTime") {
      const TSQLTimeStamp ts = v.AsSQLTimeStamp();
      EXPECT_EQ(ts.Year, c.Year);
      EXPECT_EQ(ts.Second, c.Second);
      EXPECT_EQ(ts.Fractions, static_cast<uint32_t>(c.Msec));
    } else if (std::string(c.Type) == "time") {
      EXPECT_EQ(v.AsDateTime(), EncodeTime(c.Hour, c.Minute, c.Second, c.Msec));
    } else {
      EXPECT_EQ(v.AsDateTime(), EncodeDateTime(c.Year, c.Month, c.Day, c.Hour, c.Minute, c.Second, c.Msec));
    }
    // What was read saves and reads back the same.
    const TDataPacket again = DataPacketFromXml(DataPacketToXml(packet));
    EXPECT_EQ(again.Rows.at(0).Values.at(0), v);
  }
  const struct {
    const char *Type, *Text;
  } bad[] = {
      {"dateTime", "2024-02-30 10:00:00"}, {"date", "2023-02-29"},      {"dateTime", "2024-13-01"},
      {"dateTime", "2024-01-05 24:00:00"}, {"time", "10:60:00"},        {"dateTime", "2024-01-05 10:00:00.5x"},
      {"dateTime", "2024-01-05X10:00:00"}, {"SQLdateTime", "2024-00-10"}, {"boolean", "yes"},
  };
  for (const auto &c : bad) {
    SCOPED_TRACE(c.Text);
    try {
      DataPacketFromXml(OneFieldPacket(std::string("fieldtype=\"") + c.Type + "\"", c.Text));
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseError &e) {
      // The message is compared whole and quotes the raw attribute text.
      EXPECT_EQ(e.Message(), std::string("Invalid value '") + c.Text + "' for field 'D'");
    }
  }
  // Only 1/0 and true/false in the three casings shown are accepted; yes is refused among the bad
  // cases above.
  for (const auto &[text, value] : {std::pair{"1", true}, {"0", false}, {"true", true}, {"True", true},
                                     {"TRUE", true}, {"false", false}, {"False", false}, {"FALSE", false}})
    EXPECT_EQ(DataPacketFromXml(OneFieldPacket("fieldtype=\"boolean\"", text)).Rows.at(0).Values.at(0).AsBoolean(),
              value)
        << text;
}

// After the merge the three rows form the baseline. The changes are then made in this order:
// delete ID 3, edit ID 2, append ID 4.
TEST(DataPacketTest, ChangeLogIsWrittenInTheOrderOfTheChangesAndRead) {
  auto cds = Make<TClientDataSet>();
  cds->FieldDefs().Add("ID", ftInteger);
  cds->FieldDefs().Add("NAME", ftString, 10);
  cds->CreateDataSet();
  for (int id = 1; id <= 3; ++id) {
    cds->Append();
    cds->FieldByName("ID")->SetAsInteger(id);
    cds->Post();
  }
  cds->MergeChangeLog();
  // Changes made last-row first: the log keeps that order, the rows keep theirs.
  cds->Last();
  cds->Delete();
  cds->First();
  // First then Next lands on ID 2, since the deleted last row is no longer visited.
  cds->Next();
  cds->Edit();
  cds->FieldByName("NAME")->SetAsString("two");
  cds->Post();
  cds->Append();
  cds->FieldByName("ID")->SetAsInteger(4);
  cds->Post();
  // Row 1 holds ID 1, row 2 the original ID 2, row 3 its modified copy, row 4 the deleted ID 3 and
  // row 5 the inserted ID 4. Read in triples of row, original row and state numbered from 1, the
  // log lists row 4 first, then row 3 from row 2, then row 5: change order, not row order.
  const TDataPacketPtr data = cds->Data();
  const std::string xml = DataPacketToXml(*data);
  // Rows: ID 1 unmodified, ID 2 original and modified, ID 3 deleted, ID 4 inserted.
  EXPECT_NE(xml.find("CHANGE_LOG=\"4 0 2 3 2 8 5 0 4\""), std::string::npos) << xml;

  // A reader that goes by the log alone: rows without states take them from it.
  const TDataPacket read = DataPacketFromXml(
      "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"ID\" fieldtype=\"i4\"/></FIELDS>"
      "<PARAMS change_log=\"3 0 4 2 1 8\" LCID=\"1033\" ORIGIN=\"elsewhere\"/></METADATA><ROWDATA>"
      "<ROW ID=\"1\"/><ROW ID=\"2\"/><ROW ID=\"20\"/></ROWDATA></DATAPACKET>");
  ASSERT_EQ(read.Rows.size(), 3u);
  EXPECT_EQ(read.Rows[0].RowState, rowOriginal);
  EXPECT_EQ(read.Rows[1].RowState, rowModified);
  EXPECT_EQ(read.Rows[2].RowState, rowInserted);
  // ChangeLog holds zero-based row indexes in log order: rows 3 and 2 from the triples become 2
  // and 1.
  EXPECT_EQ(read.ChangeLog, (std::vector<int>{2, 1}));
  // PARAMS attributes other than the change log are kept as name and value pairs, in file order,
  // and written back on save.
  EXPECT_EQ(read.Properties, (std::vector<std::pair<std::string, std::string>>{{"LCID", "1033"}, {"ORIGIN", "elsewhere"}}));
  auto loaded = Make<TClientDataSet>();
  loaded->SetData(read);
  // Loading the packet restores both logged changes.
  EXPECT_EQ(loaded->ChangeCount(), 2);
  const std::string saved = DataPacketToXml(*loaded->Data());
  EXPECT_NE(saved.find("LCID=\"1033\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("ORIGIN=\"elsewhere\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("CHANGE_LOG=\"3 0 4 2 1 8\""), std::string::npos) << saved;

  // A log of two numbers, a row beyond the one row present, a non-numeric entry and a negative
  // original row are all refused.
  for (const char *log : {"1 0", "9 0 4", "x 0 4", "1 -1 4"}) {
    SCOPED_TRACE(log);
    EXPECT_THROW(DataPacketFromXml(std::string("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                                               "<FIELD attrname=\"ID\" fieldtype=\"i4\"/></FIELDS><PARAMS CHANGE_LOG=\"") +
                                   log + "\"/></METADATA><ROWDATA><ROW ID=\"1\"/></ROWDATA></DATAPACKET>"),
                 EDatabaseError);
  }
}

// The data pump's failure report: three fields, no change log, saved as UTF-8.
TEST(DataPacketTest, ReportWithoutChangeLogHoldsPlainRows) {
  TempDir dir;
  auto report = Make<TClientDataSet>();
  report->FieldDefs().Add("OBJECT", ftString, 30);
  report->FieldDefs().Add("OPERATION", ftString, 30);
  report->FieldDefs().Add("ERROR", ftMemo, 200);
  report->CreateDataSet();
  // With logging off, the appended row is stored without a RowState attribute. The empty packet
  // writes an empty PARAMS and ROWDATA. The memo's 200 does not appear as a WIDTH attribute.
  report->SetLogChanges(false);
  report->SaveToFile(dir.File("empty.xml"));
  EXPECT_EQ(ReadFileToString(dir.File("empty.xml")),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
            "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
            "<FIELD attrname=\"OBJECT\" fieldtype=\"string\" WIDTH=\"30\"/>"
            "<FIELD attrname=\"OPERATION\" fieldtype=\"string\" WIDTH=\"30\"/>"
            "<FIELD attrname=\"ERROR\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
            "</FIELDS><PARAMS/></METADATA><ROWDATA/></DATAPACKET>");

  report->Append();
  report->FieldByName("OBJECT")->SetAsString("CUSTOMER");
  report->FieldByName("OPERATION")->SetAsString("BATCH");
  report->FieldByName("ERROR")->SetAsString("UNIQUE constraint failed\r\nID=1\r\n");
  report->Post();
  report->SaveToFile(dir.File("report.xml"));
  const std::string xml = ReadFileToString(dir.File("report.xml"));
  // The row has no RowState attribute, and the CR LF pairs in the memo are written as character
  // references.
  EXPECT_NE(xml.find("<ROWDATA><ROW OBJECT=\"CUSTOMER\" OPERATION=\"BATCH\" "
                     "ERROR=\"UNIQUE constraint failed&#13;&#10;ID=1&#13;&#10;\"/></ROWDATA>"),
            std::string::npos)
      << xml;
}

// The names include a digit start, a space, one that clashes with the row's RowState attribute,
// and a duplicate. FIELD_1 and FIELD_3 could collide with made-up attribute names.
TEST(DataPacketTest, FieldNamesThatAreNoXmlNamesStillRoundTrip) {
  TDataPacket packet;
  // Made-up attribute names never take one that another column goes by.
  for (const auto &[name, type] : {std::pair{"FIELD_3", ftString}, {"RowState", ftInteger}, {"1st", ftInteger},
                                   {"Order Date", ftString}, {"FIELD_1", ftString}, {"same", ftInteger}, {"same", ftInteger}}) {
    TPacketField f;
    f.Name = name;
    f.DataType = type;
    // Strings get width 10; integers need no size.
    f.Size = type == ftString ? 10 : 0;
    packet.Fields.push_back(f);
  }
  // Values line up with the fields by position; the two columns named same hold 6 and 7.
  packet.Rows.push_back({rowUnmodified, {Variant("x"), Variant(2), Variant(3), Variant("y"), Variant("z"), Variant(6), Variant(7)}});
  const TDataPacket back = DataPacketFromXml(DataPacketToXml(packet));
  ASSERT_EQ(back.Fields.size(), 7u);
  for (size_t i = 0; i < back.Fields.size(); ++i) EXPECT_EQ(back.Fields[i].Name, packet.Fields[i].Name) << i;
  ASSERT_EQ(back.Rows.size(), 1u);
  EXPECT_EQ(back.Rows[0].RowState, rowUnmodified);
  // All seven values come back in order, so the two same columns are not merged.
  EXPECT_EQ(back.Rows[0].Values, packet.Rows[0].Values);
}

// The file name is set to the very file being loaded, so loading must read it without first saving
// the in-memory edit over it.
TEST(DataPacketTest, LoadingTheFileNamedInFileNameDoesNotOverwriteIt) {
  TempDir dir;
  auto cds = Make<TClientDataSet>();
  cds->FieldDefs().Add("NAME", ftString, 10);
  cds->CreateDataSet();
  cds->Append();
  cds->FieldByName("NAME")->SetAsString("on disk");
  cds->Post();
  cds->SaveToFile(dir.File("a.xml"));

  cds->SetFileName(dir.File("a.xml"));
  cds->Edit();
  cds->FieldByName("NAME")->SetAsString("in memory");
  cds->Post();
  // The in-memory edit is dropped and the file still holds on disk.
  cds->LoadFromFile(dir.File("a.xml"));
  EXPECT_EQ(cds->FieldByName("NAME")->AsString(), "on disk");

  cds->Edit();
  cds->FieldByName("NAME")->SetAsString("closing");
  cds->Post();
  cds->Close();  // a changed data set with a file name writes it back
  // Open reads the file that Close wrote back, so the last edit is seen again.
  cds->Open();
  EXPECT_EQ(cds->FieldByName("NAME")->AsString(), "closing");
}

}  // namespace
}  // namespace Plexaro
