// Packets written elsewhere with numbers at and past their type's range and odd widths: read
// exactly, refused with a clear error, and never taken into a client data set out of range.
#include <gtest/gtest.h>

#include <string>

#include "platform/db/DBError.h"
#include "platform/dbclient/ClientDataSet.h"
#include "platform/dbclient/DataPacket.h"

namespace Plexaro {
namespace {

std::string Packet(const std::string &fieldAttrs, const std::string &value) {
  return "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"N\" " + fieldAttrs +
         "/></FIELDS></METADATA><ROWDATA><ROW N=\"" + value + "\"/></ROWDATA></DATAPACKET>";
}

TEST(PacketEdgesTest, IntegersOutsideTheirTypesRangeAreRefused) {
  const struct {
    const char *Type, *Text;
    bool Good;
  } cases[] = {
      {"i1", "-128", true},           {"i1", "127", true},          {"i1", "128", false},
      {"i1", "-129", false},          {"ui1", "255", true},         {"ui1", "-1", false},
      {"ui1", "256", false},          {"i2", "-32768", true},       {"i2", "32768", false},
      {"ui2", "65535", true},         {"ui2", "-1", false},         {"i4", "-2147483648", true},
      {"i4", "2147483648", false},    {"ui4", "4294967295", true},  {"ui4", "-1", false},
      {"ui4", "4294967296", false},   {"i8", "-9223372036854775808", true},
      {"i8", "9223372036854775808", false},
      {"i4", "1e3", false},           {"i4", "", false},
  };
  for (const auto &c : cases) {
    const std::string xml = Packet(std::string("fieldtype=\"") + c.Type + "\"", c.Text);
    if (c.Good) {
      const TDataPacket packet = DataPacketFromXml(xml);
      EXPECT_EQ(packet.Rows.at(0).Values.at(0).AsString(), c.Text) << c.Type << " " << c.Text;
      auto cds = Make<TClientDataSet>();
      cds->SetData(packet);
      EXPECT_EQ(cds->FieldByName("N")->AsString(), c.Text) << c.Type;
    } else {
      EXPECT_THROW(DataPacketFromXml(xml), EDatabaseError) << c.Type << " " << c.Text;
    }
  }
}

// Widths and decimals as other writers declare them: values are kept digit for digit, also
// past a declared width (a width is no reason to lose data); a negative width is refused by
// the data set with a clear error.
TEST(PacketEdgesTest, HugeAndNegativeDecimalsAndOddWidthsOpen) {
  const struct {
    const char *Attrs, *Text;
    const char *Error;  // nullptr: opens and shows the value, also after an edit and a post
  } cases[] = {
      {"fieldtype=\"fixed\" WIDTH=\"32\" DECIMALS=\"4\"", "-9999999999999999999999999999.9999", nullptr},
      {"fieldtype=\"fixed\" WIDTH=\"5\" DECIMALS=\"9\"", "1.5", nullptr},
      {"fieldtype=\"fixed\" WIDTH=\"5\" DECIMALS=\"2\"", "123456.789", nullptr},
      {"fieldtype=\"fixed\" WIDTH=\"40\" DECIMALS=\"2\"", "1", nullptr},
      {"fieldtype=\"fixedFMT\" WIDTH=\"64\" DECIMALS=\"30\"",
       "-1234567890123456789012345678901234.123456789012345678901234567891", nullptr},
      {"fieldtype=\"fixedFMT\" WIDTH=\"-3\" DECIMALS=\"-1\"", "2", "Invalid field size"},
      {"fieldtype=\"r8\"", "-1.7976931348623157E308", nullptr},
      {"fieldtype=\"string\" WIDTH=\"-5\"", "abc", "Invalid field size"},
      {"fieldtype=\"string\" WIDTH=\"2\"", "abcdef", nullptr},
      {"fieldtype=\"bin.hex\" WIDTH=\"-1\"", "AAEC", "Invalid field size"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Attrs);
    const TDataPacket packet = DataPacketFromXml(Packet(c.Attrs, c.Text));
    auto cds = Make<TClientDataSet>();
    if (c.Error) {
      try {
        cds->SetData(packet);
        ADD_FAILURE() << "opened";
      } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), c.Error);
      }
      EXPECT_FALSE(cds->Active());
      continue;
    }
    cds->SetData(packet);
    TField *field = cds->FieldByName("N");
    EXPECT_EQ(field->AsString(), c.Text);
    cds->Edit();
    field->SetValue(field->Value());
    cds->Post();
    EXPECT_EQ(field->AsString(), c.Text);
    EXPECT_EQ(DataPacketFromXml(DataPacketToXml(*cds->Data())).Rows.at(0).Values.at(0).AsString(), c.Text);
  }
}

}  // namespace
}  // namespace Plexaro
