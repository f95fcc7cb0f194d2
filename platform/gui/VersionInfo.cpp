// Reads the marked version constant. The marker is assembled at run time, so the reader's own
// code holds no copy of it, and only a marker followed by four well-formed numbers counts.
#include "platform/gui/VersionInfo.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <vector>

namespace Plexaro {

namespace {

std::string Marker() {
  std::string reversed = ":1REVFXLP";
  std::string marker(reversed.rbegin(), reversed.rend());
  return std::string(1, '\x7f') + marker;
}

// Parses "a.b.c.d;" at text; true when all four are numbers of at most 65535.
bool ParseVersion(const char *text, const char *end, int (&parts)[4]) {
  for (int i = 0; i < 4; ++i) {
    long value = 0;
    int digits = 0;
    while (text < end && *text >= '0' && *text <= '9' && digits < 6) {
      value = value * 10 + (*text++ - '0');
      ++digits;
    }
    if (digits == 0 || value > 65535 || text >= end) return false;
    if (*text++ != (i < 3 ? '.' : ';')) return false;
    parts[i] = static_cast<int>(value);
  }
  return true;
}

}  // namespace

void GetFileVersionNumbers(const std::string &fileName, int &major, int &minor, int &release, int &build) {
  major = minor = release = build = 0;
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return;
  const std::string marker = Marker();
  const size_t tail = marker.size() + 4 * 6 + 4;  // room for the marker and the longest version
  std::vector<char> buffer;
  const size_t chunk = 1 << 20;
  size_t kept = 0;
  for (;;) {
    buffer.resize(kept + chunk);
    in.read(buffer.data() + kept, static_cast<std::streamsize>(chunk));
    size_t size = kept + static_cast<size_t>(in.gcount());
    buffer.resize(size);
    const bool last = !in;
    const char *begin = buffer.data();
    const char *end = begin + size;
    for (const char *at = begin;;) {
      at = std::search(at, end, marker.begin(), marker.end());
      if (at == end) break;
      // A marker too close to the end of a chunk is looked at again with the next one.
      if (!last && static_cast<size_t>(end - at) < tail) break;
      int parts[4];
      if (ParseVersion(at + marker.size(), end, parts)) {
        major = parts[0];
        minor = parts[1];
        release = parts[2];
        build = parts[3];
        return;
      }
      ++at;
    }
    if (last) return;
    kept = std::min(size, tail);
    std::copy(buffer.end() - static_cast<std::ptrdiff_t>(kept), buffer.end(), buffer.begin());
  }
}

TDateTime GetFileDateTime(const std::string &fileName) {
  struct stat info {};
  if (fileName.empty() || stat(fileName.c_str(), &info) != 0) return Now();
  std::tm local{};
  time_t seconds = info.st_mtim.tv_sec;
  if (!localtime_r(&seconds, &local)) return Now();
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        std::min(local.tm_sec, 59), static_cast<int>(info.st_mtim.tv_nsec / 1000000));
}

}  // namespace Plexaro
