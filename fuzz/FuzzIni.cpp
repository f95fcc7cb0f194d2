// The INI reader: any file reads (whatever its bytes and byte-order mark), and what the object
// writes back reads again to the same content.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Strings.h"

using namespace Plexaro;

namespace {

std::vector<std::string> Lines(const TMemIniFile &ini) {
  TStringList list;
  ini.GetStrings(&list);
  std::vector<std::string> lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list[i]);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string path = Fuzz::WriteScratchFile("in.ini", data, size);
  TMemIniFile ini(path);
  TStringList sections, keys;
  ini.ReadSections(&sections);
  for (int s = 0; s < sections.Count(); ++s) {
    ini.ReadSection(sections[s], &keys);
    for (int k = 0; k < keys.Count(); ++k) {
      (void)ini.ReadString(sections[s], keys[k], "");
      (void)ini.ReadInteger(sections[s], keys[k], 0);
    }
  }
  const std::string out = Fuzz::ScratchFolder() + "/out.ini";
  ini.Rename(out, false);
  ini.UpdateFile();
  TMemIniFile again(out);
  Fuzz::Require(Lines(again) == Lines(ini), "an INI file reads back as it was written");
  return 0;
}
