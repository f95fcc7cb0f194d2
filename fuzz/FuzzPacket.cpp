// The data packet reader: any bytes either read or are refused with a database error, and a
// packet that was read is written and read back, and then stays as it is.
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/db/DBError.h"
#include "platform/dbclient/ClientDataSet.h"
#include "platform/dbclient/DataPacket.h"

using namespace Plexaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TDataPacket packet;
  try {
    packet = DataPacketFromXml(std::string(reinterpret_cast<const char *>(data), size));
  } catch (const Exception &) {
    return 0;
  }
  const std::string xml = DataPacketToXml(packet);
  TDataPacket again;
  try {
    again = DataPacketFromXml(xml);
  } catch (const Exception &e) {
    std::fprintf(stderr, "%s\n%s\n", e.what(), xml.c_str());
    Fuzz::Require(false, "a packet that was read reads back after writing");
  }
  // Writing replaces what XML cannot hold (U+FFFD for bad bytes), so the first copy may differ
  // from the input; from then on a packet reads and writes back unchanged.
  const std::string xmlAgain = DataPacketToXml(again);
  const std::string xmlThird = DataPacketToXml(DataPacketFromXml(xmlAgain));
  if (xmlThird != xmlAgain) std::fprintf(stderr, "%s\n%s\n", xmlAgain.c_str(), xmlThird.c_str());
  Fuzz::Require(xmlThird == xmlAgain, "a written packet reads and writes back unchanged");
  // A client data set takes the packet or refuses it with an error; either way it stays whole.
  try {
    auto cds = Make<TClientDataSet>();
    cds->SetData(packet);
    for (cds->First(); !cds->Eof(); cds->Next())
      for (int i = 0; i < cds->FieldCount(); ++i) (void)cds->Fields()[i]->AsString();
  } catch (const Exception &) {
  }
  return 0;
}
