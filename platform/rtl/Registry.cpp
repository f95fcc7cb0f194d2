// The per-user registry over one INI-form file. Each call reads the file afresh; each change
// takes the store's lock, reads the file again, applies itself and writes the file whole, so
// several processes see one another's values and keep them, as the real registry would.
#include "platform/rtl/Registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Strings.h"

namespace Plexaro {

namespace {

constexpr const char *SRegGetDataFailed = "Failed to get data for '%s'";
constexpr const char *SRegSetDataFailed = "Failed to set data for '%s'";

std::string EnvValue(const char *name) {
  const char *value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// Makes the folders of the default location as needed, readable by the owner only.
void MakeFolders(const std::string &folder) {
  if (folder.empty() || DirectoryExists(folder)) return;
  std::string parent = ExtractFilePath(folder.substr(0, folder.size() - 1));
  if (!parent.empty() && parent != folder) MakeFolders(parent);
  std::string path = folder.back() == PathDelim ? folder.substr(0, folder.size() - 1) : folder;
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    throw EInOutError(Format("Cannot create folder \"%s\". %s", {path, std::strerror(errno)}));
}

// A folder named through PLEXARO_REGISTRY_FILE must exist already; only the default location
// is made on first use.
void PrepareFolder(const std::string &fileName) {
  if (!EnvValue("PLEXARO_REGISTRY_FILE").empty()) return;
  MakeFolders(ExtractFilePath(fileName));
}

// Values that would not survive the INI form as they are (a line break, blanks at either end,
// a leading double quote) are stored between double quotes with \\, \", \n and \r escaped.
std::string EncodeValue(const std::string &value) {
  bool plain = value.find_first_of("\r\n") == std::string::npos && Trim(value) == value &&
               (value.empty() || value[0] != '"');
  if (plain) return value;
  std::string out = "\"";
  for (char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

std::string DecodeValue(const std::string &stored) {
  if (stored.size() < 2 || stored.front() != '"' || stored.back() != '"') return stored;
  std::string out;
  for (size_t i = 1; i + 1 < stored.size(); ++i) {
    char c = stored[i];
    if (c == '\\' && i + 2 < stored.size()) {
      char next = stored[++i];
      out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    } else {
      out += c;
    }
  }
  return out;
}

// A value name that the INI form cannot carry as a key.
bool ValidValueName(const std::string &name) {
  return name.find_first_of("=\r\n") == std::string::npos && Trim(name) == name &&
         (name.empty() || (name[0] != ';' && name[0] != '['));
}

// The advisory lock of a writer: an exclusive flock on the file beside the store with
// ".lock" appended, held while the writer reads the store afresh, changes it and writes it
// back. Writers of other processes wait, so none writes back a copy that misses another's
// change. Readers take no lock; the store is replaced by a rename, so they see a whole file.
class TStoreLock {
 public:
  explicit TStoreLock(const std::string &fileName) {
    std::string lockName = fileName + ".lock";
    // Never through a symbolic link: a planted link would make the writer create or lock
    // a file elsewhere.
    FHandle = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (FHandle < 0)
      throw EInOutError(Format("Cannot create file \"%s\". %s", {lockName, std::strerror(errno)}));
    int rc;
    while ((rc = ::flock(FHandle, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
      int saved = errno;
      ::close(FHandle);
      throw EInOutError(Format("Cannot lock file \"%s\". %s", {lockName, std::strerror(saved)}));
    }
  }
  ~TStoreLock() { ::close(FHandle); }  // closing the last descriptor releases the lock
  TStoreLock(const TStoreLock &) = delete;
  TStoreLock &operator=(const TStoreLock &) = delete;

 private:
  int FHandle = -1;
};

bool KeyPresent(const TMemIniFile &store, const std::string &path) {
  if (path.empty() || store.HasSection(path)) return true;
  TStringList sections;
  store.ReadSections(&sections);
  std::string prefix = path + "\\";
  for (int i = 0; i < sections.Count(); ++i)
    if (StartsText(prefix, sections.Strings(i))) return true;
  return false;
}

}  // namespace

std::string RegistryFileName() {
  if (std::string file = EnvValue("PLEXARO_REGISTRY_FILE"); !file.empty()) return file;
  std::string config = EnvValue("XDG_CONFIG_HOME");
  if (config.empty() || config[0] != PathDelim) {
    std::string home = EnvValue("HOME");
    if (home.empty())
      if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    if (home.empty()) return std::string();
    config = IncludeTrailingPathDelimiter(home) + ".config";
  }
  return IncludeTrailingPathDelimiter(config) + "Plexaro/registry.ini";
}

void TRegistry::SetRootKey(HKEY value) {
  CloseKey();
  FRootKey = value;
}

// Drops empty parts and the leading "\" ("\A\\B\" becomes "A\B"); a relative path goes
// below the open key.
std::string TRegistry::ResolvePath(const std::string &key) const {
  bool absolute = !key.empty() && key[0] == '\\';
  std::string joined = absolute || !FKeyOpen ? key : FCurrentPath + "\\" + key;
  std::string path;
  size_t start = 0;
  while (start <= joined.size()) {
    size_t end = joined.find('\\', start);
    if (end == std::string::npos) end = joined.size();
    if (end > start) {
      if (!path.empty()) path += '\\';
      path.append(joined, start, end - start);
    }
    start = end + 1;
  }
  return path;
}

bool TRegistry::OpenKey(const std::string &key, bool canCreate) {
  if (FRootKey != HKEY_CURRENT_USER) return false;
  if (key.find_first_of("\r\n") != std::string::npos) return false;
  std::string path = ResolvePath(key);
  if (Trim(path) != path) return false;
  try {
    std::string fileName = RegistryFileName();
    if (!KeyPresent(TMemIniFile(fileName), path)) {
      if (!canCreate) return false;
      PrepareFolder(fileName);
      TStoreLock lock(fileName);
      TMemIniFile store(fileName);  // read again under the lock: another writer may have been first
      if (!KeyPresent(store, path)) {
        store.AddSection(path);
        store.UpdateFile();
      }
    }
  } catch (const Exception &) {
    return false;
  }
  CloseKey();
  FKeyOpen = true;
  FCurrentPath = path;
  FOpenAccess = FAccess;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string &key) {
  FAccess = KEY_READ;
  return OpenKey(key, false);
}

void TRegistry::CloseKey() {
  FKeyOpen = false;
  FCurrentPath.clear();
  FOpenAccess = 0;
}

bool TRegistry::KeyExists(const std::string &key) const {
  if (FRootKey != HKEY_CURRENT_USER || key.find_first_of("\r\n") != std::string::npos) return false;
  try {
    return KeyPresent(TMemIniFile(RegistryFileName()), ResolvePath(key));
  } catch (const Exception &) {
    return false;
  }
}

bool TRegistry::ValueExists(const std::string &name) const {
  if (!FKeyOpen) return false;
  try {
    return TMemIniFile(RegistryFileName()).ValueExists(FCurrentPath, name);
  } catch (const Exception &) {
    return false;
  }
}

std::string TRegistry::ReadString(const std::string &name) const {
  if (!FKeyOpen) return std::string();
  try {
    return DecodeValue(TMemIniFile(RegistryFileName()).ReadString(FCurrentPath, name, std::string()));
  } catch (const Exception &e) {
    throw ERegistryException(Format(SRegGetDataFailed, {name}) + " (" + e.Message() + ")");
  }
}

void TRegistry::WriteString(const std::string &name, const std::string &value) {
  if (!FKeyOpen || !(FOpenAccess & KEY_SET_VALUE) || !ValidValueName(name))
    throw ERegistryException(Format(SRegSetDataFailed, {name}));
  try {
    std::string fileName = RegistryFileName();
    PrepareFolder(fileName);
    TStoreLock lock(fileName);
    TMemIniFile store(fileName);
    store.WriteString(FCurrentPath, name, EncodeValue(value));
    store.UpdateFile();
  } catch (const Exception &e) {
    throw ERegistryException(Format(SRegSetDataFailed, {name}) + " (" + e.Message() + ")");
  }
}

}  // namespace Plexaro
