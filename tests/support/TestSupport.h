// Test fixtures shared by every layer: temporary folders and environment switches.
#pragma once

#include <string>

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

}  // namespace Plexaro::Testing
