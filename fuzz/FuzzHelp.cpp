// The help reader: any file either opens or gives no file, and an opened file answers for
// its pages, contents, index and context map.
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/gui/ChmFile.h"

using namespace Plexaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string path = Fuzz::WriteScratchFile("in.chm", data, size);
  auto chm = ChmFile::Open(path);
  if (!chm) return 0;
  for (const std::string &file : chm->Files()) (void)chm->Read(file);
  for (const ChmFile::Entry &e : chm->Contents()) (void)chm->Read(e.Local);
  for (const auto &[context, page] : chm->ContextMap()) (void)chm->PageOfContext(context);
  (void)chm->PageOfKeyword("a");
  (void)chm->Read(chm->DefaultTopic());
  return 0;
}
