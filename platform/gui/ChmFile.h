// Read access to a compiled HTML help file (.chm) through chmlib: its pages, the page of a help
// context number, the contents tree and the keyword index. The help viewer is built on it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct chmFile;

namespace Plexaro {

class ChmFile {
public:
  struct Entry {
    std::string Name;   // the text shown in the contents or the index
    std::string Local;  // the page, as a path inside the file ("/contents.html")
    int Level = 0;      // nesting depth in the contents tree, 0 at the top
  };

  // Opens the file; nullptr when it is missing or not a compiled help file.
  static std::unique_ptr<ChmFile> Open(const std::string& path);
  ~ChmFile();
  ChmFile(const ChmFile&) = delete;
  ChmFile& operator=(const ChmFile&) = delete;

  // The pages and other files of the archive (paths from "/"), without its internal streams.
  std::vector<std::string> Files() const;
  // The bytes of one file of the archive; nothing when there is no such file.
  std::optional<std::string> Read(const std::string& path) const;

  std::string Title() const { return FTitle; }
  std::string DefaultTopic() const { return FDefaultTopic; }
  // Context number -> page, from the file's context map.
  const std::map<uint32_t, std::string>& ContextMap() const { return FContexts; }
  // The page of a context number, or "" when the map does not have it.
  std::string PageOfContext(uint32_t context) const;
  const std::vector<Entry>& Contents() const { return FContents; }
  const std::vector<Entry>& Index() const { return FIndex; }
  // The page of an index keyword: the entry equal to it without regard to case, else the first
  // entry that begins with it; "" when none does.
  std::string PageOfKeyword(const std::string& keyword) const;

private:
  explicit ChmFile(struct chmFile* handle);
  void ReadSystem();
  void ReadContextMap();
  std::string Resolve(const std::string& page) const;
  std::vector<Entry> ReadSitemap(const std::string& path) const;

  struct chmFile* FHandle;
  uint64_t FFileSize = 0, FDataOffset = 0, FUncompressedLength = 0;  // bounds of what Read takes
  std::string FTitle, FDefaultTopic, FContentsFile, FIndexFile;
  std::map<uint32_t, std::string> FContexts;
  std::vector<Entry> FContents, FIndex;
};

}  // namespace Plexaro
