#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace Plexaro::Fuzz {

namespace {

// In memory where the system has it: the readers of files write (and sync) a file a run.
struct TScratch {
  std::string Path;
  TScratch() {
    Path = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/plexaro-fuzz.XXXXXX" : "/tmp/plexaro-fuzz.XXXXXX";
    if (!::mkdtemp(Path.data())) std::abort();
  }
  ~TScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
};

}  // namespace

const std::string &ScratchFolder() {
  static const TScratch scratch;
  return scratch.Path;
}

std::string WriteScratchFile(const std::string &name, const uint8_t *data, size_t size) {
  std::string path = ScratchFolder() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  out.close();
  if (!out) std::abort();
  return path;
}

}  // namespace Plexaro::Fuzz
