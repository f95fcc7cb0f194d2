// Shared by the fuzz targets: a scratch folder of the process for readers that take a file
// name, and the check that stops a run on a broken promise of the code under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Plexaro::Fuzz {

// A folder made once per process (in /dev/shm where it can be) and removed at its end.
const std::string &ScratchFolder();
// Writes the bytes to a file of the scratch folder and returns its path.
std::string WriteScratchFile(const std::string &name, const uint8_t *data, size_t size);

// A property every input must keep; a violation ends the run as a crash with the reason.
inline void Require(bool condition, const char *what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz property violated: %s\n", what);
    std::abort();
  }
}

}  // namespace Plexaro::Fuzz
