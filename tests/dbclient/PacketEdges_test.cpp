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

TEST(PacketEdgesTest, HugeAndNegativeDecimalsAndOddWidthsOpen) {
  const struct {
    const char *Attrs, *Text;
  } cases[] = {
      {"fieldtype=\"fixed\" WIDTH=\"32\" DECIMALS=\"4\"", "-9999999999999999999999999999.9999"},
      {"fieldtype=\"fixed\" WIDTH=\"5\" DECIMALS=\"9\"", "1.5"},
      {"fieldtype=\"fixedFMT\" WIDTH=\"-3\" DECIMALS=\"-1\"", "2"},
      {"fieldtype=\"r8\"", "-1.7976931348623157e308"},
      {"fieldtype=\"string\" WIDTH=\"-5\"", "abc"},
      {"fieldtype=\"string\" WIDTH=\"2\"", "abcdef"},
      {"fieldtype=\"bin.hex\" WIDTH=\"-1\"", "AAEC"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Attrs);
    try {
      const TDataPacket packet = DataPacketFromXml(Packet(c.Attrs, c.Text));
      auto cds = Make<TClientDataSet>();
      cds->SetData(packet);
      (void)cds->FieldByName("N")->AsString();
      cds->Edit();
      cds->FieldByName("N")->SetValue(cds->FieldByName("N")->Value());
      cds->Post();
    } catch (const EDatabaseError &) {
    }
  }
}

}  // namespace
}  // namespace Plexaro
