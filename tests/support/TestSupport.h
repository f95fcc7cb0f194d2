// Test fixtures shared by every layer: temporary folders and environment switches.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "platform/rtl/DateTime.h"

namespace Plexaro::Testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &Path() const { return FPath; }
  std::string File(const std::string &name) const { return FPath + "/" + name; }
  void Write(const std::string &name, const std::string &content) const;

 private:
  std::string FPath;
};

// Sets an environment variable for the scope and restores the previous state.
class ScopedEnv {
 public:
  ScopedEnv(const std::string &name, const std::string &value);
  ~ScopedEnv();

 private:
  std::string FName, FOld;
  bool FHadOld = false;
};

// The message of the exception f raises, "" when it raises none.
template <typename F>
std::string MessageOf(F &&f) {
  try {
    f();
  } catch (const std::exception &e) {
    return e.what();
  }
  return {};
}

// A time stamp from its parts, for tables of cases.
inline TSQLTimeStamp Stamp(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  TSQLTimeStamp ts;
  ts.Year = static_cast<int16_t>(y);
  ts.Month = static_cast<uint16_t>(mo);
  ts.Day = static_cast<uint16_t>(d);
  ts.Hour = static_cast<uint16_t>(h);
  ts.Minute = static_cast<uint16_t>(mi);
  ts.Second = static_cast<uint16_t>(s);
  ts.Fractions = static_cast<uint32_t>(ms);
  return ts;
}

}  // namespace Plexaro::Testing
