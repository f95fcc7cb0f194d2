/*
 * TempDir makes a unique folder under the system's temporary folder and removes it with its
 * contents when destroyed; ScopedEnv sets an environment variable, then restores the earlier value
 * or unsets it.
 */
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace Plexaro::Testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "plexaro-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so pattern then holds the new folder's path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  FPath = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(FPath, ec);
}

void TempDir::Write(const std::string &name, const std::string &content) const {
  std::ofstream out(File(name), std::ios::binary);
  out << content;
}

ScopedEnv::ScopedEnv(const std::string &name, const std::string &value) : FName(name) {
  if (const char *old = std::getenv(name.c_str())) {
    FHadOld = true;
    FOld = old;
  }
  setenv(name.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (FHadOld)
    setenv(FName.c_str(), FOld.c_str(), 1);
  else
    unsetenv(FName.c_str());
}

}  // namespace Plexaro::Testing
