// Compiled help files hold their pages in an archive (read through chmlib) and a few internal
// streams: #SYSTEM (title, default topic, contents and index files), #IVB with #STRINGS (the
// context map) and the sitemaps of the contents and the index.
#include "platform/gui/ChmFile.h"

#include <chm_lib.h>

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <vector>

namespace Plexaro {

namespace {

uint32_t ReadU32(const std::string& s, size_t at) {
  if (at + 4 > s.size()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data() + at);
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t ReadU16(const std::string& s, size_t at) {
  if (at + 2 > s.size()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data() + at);
  return uint16_t(p[0] | p[1] << 8);
}

std::string CString(const std::string& s, size_t at) {
  if (at >= s.size()) return {};
  size_t end = s.find('\0', at);
  return s.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::string DecodeEntities(const std::string& s) {
  static const std::pair<const char*, char> named[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  std::string out;
  for (size_t i = 0; i < s.size();) {
    bool done = false;
    if (s[i] == '&')
      for (auto& [text, ch] : named)
        if (s.compare(i, std::strlen(text), text) == 0) {
          out += ch;
          i += std::strlen(text);
          done = true;
          break;
        }
    if (!done) out += s[i++];
  }
  return out;
}

// The value of attribute `name` inside one tag's text, "" when absent.
std::string Attribute(const std::string& tag, const std::string& name) {
  std::string lower = Lower(tag);
  size_t at = 0;
  while ((at = lower.find(name, at)) != std::string::npos) {
    size_t p = at + name.size();
    bool standalone = at > 0 && (lower[at - 1] == ' ' || lower[at - 1] == '\t' || lower[at - 1] == '\n');
    while (p < lower.size() && lower[p] == ' ') ++p;
    if (standalone && p < lower.size() && lower[p] == '=') {
      ++p;
      while (p < lower.size() && lower[p] == ' ') ++p;
      if (p < tag.size() && (tag[p] == '"' || tag[p] == '\'')) {
        size_t end = tag.find(tag[p], p + 1);
        if (end == std::string::npos) return {};
        return DecodeEntities(tag.substr(p + 1, end - p - 1));
      }
      size_t end = tag.find_first_of(" \t\n>", p);
      return DecodeEntities(tag.substr(p, end == std::string::npos ? std::string::npos : end - p));
    }
    at = p;
  }
  return {};
}

// chmlib reads the directory, the reset table and the decompressor's control data as the file
// states them: a damaged file can make it divide by zero, start the decompressor without a
// window, allocate what a size field says or follow a chain of pages for ever. The layout is
// therefore checked here first, with chmlib's own reading rules, and a file that breaks one
// of them is not handed to chmlib at all.
class TChmLayout {
public:
  // Fills the layout; false when the file is not one chmlib can read safely.
  bool Read(const std::string& path);

  uint64_t FileSize = 0;
  uint64_t DataOffset = 0;           // where the objects' offsets count from
  uint64_t UncompressedLength = 0;   // of the compressed section; 0 without one

private:
  struct TObject {
    uint64_t Space = 0, Start = 0, Length = 0;
  };
  static constexpr uint32_t MaxPathLength = CHM_MAX_PATHLEN;
  static constexpr const char* ResetTableName =
      "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/"
      "InstanceData/ResetTable";
  static constexpr const char* ContentName = "::DataSpace/Storage/MSCompressed/Content";
  static constexpr const char* ControlDataName = "::DataSpace/Storage/MSCompressed/ControlData";

  bool Fetch(uint64_t offset, uint64_t length, std::string& out) const;
  bool Page(int32_t page, std::string& out) const;
  bool CheckPage(int32_t page, std::vector<std::pair<std::string, TObject>>* entries,
                 std::vector<std::pair<std::string, int32_t>>* children, int32_t* next) const;
  bool CheckIndexTree(int32_t page, std::map<int32_t, int>& state, int depth) const;
  int Resolve(const std::string& name, TObject& object) const;  // 1 found, 0 absent, -1 damaged
  bool CheckCompression();

  mutable std::ifstream FFile;  // reading moves its position only
  uint64_t FDirOffset = 0;
  uint32_t FBlockLength = 0;
  int32_t FIndexRoot = -1, FIndexHead = -1;
};

uint64_t U64(const std::string& s, size_t at) {
  return uint64_t(ReadU32(s, at)) | uint64_t(ReadU32(s, at + 4)) << 32;
}

bool TChmLayout::Fetch(uint64_t offset, uint64_t length, std::string& out) const {
  if (offset > FileSize || length > FileSize - offset) return false;
  out.assign(size_t(length), '\0');
  FFile.clear();
  FFile.seekg(std::streamoff(offset));
  FFile.read(out.data(), std::streamsize(length));
  return FFile.gcount() == std::streamsize(length);
}

bool TChmLayout::Page(int32_t page, std::string& out) const {
  return page >= 0 && Fetch(FDirOffset + uint64_t(page) * FBlockLength, FBlockLength, out);
}

// A length or number of the directory: 7 bits a byte, the high bit set on all but the last.
bool ParseCWord(const std::string& s, size_t& at, size_t end, uint64_t& value) {
  value = 0;
  for (int bytes = 0; at < end && bytes < 10; ++bytes) {
    const unsigned char c = static_cast<unsigned char>(s[at++]);
    value = (value << 7) + (c & 0x7F);
    if (c < 0x80) return true;
  }
  return false;
}

// One page of the directory: a listing page ("PMGL": entries of a name, the section, the start
// and the length, and the next listing page) or an index page ("PMGI": entries of a name and
// the page below). Every entry must lie inside the page's used part.
bool TChmLayout::CheckPage(int32_t page, std::vector<std::pair<std::string, TObject>>* entries,
                           std::vector<std::pair<std::string, int32_t>>* children, int32_t* next) const {
  std::string block;
  if (!Page(page, block)) return false;
  const bool listing = block.compare(0, 4, "PMGL") == 0;
  if (!listing && block.compare(0, 4, "PMGI") != 0) return false;
  if (listing != (entries != nullptr)) return false;
  const size_t header = listing ? 0x14 : 0x08;
  const uint32_t freeSpace = ReadU32(block, 4);
  if (freeSpace > FBlockLength - header) return false;
  const size_t end = FBlockLength - freeSpace;
  if (next) *next = static_cast<int32_t>(ReadU32(block, 0x10));
  for (size_t at = header; at < end;) {
    uint64_t nameLength;
    if (!ParseCWord(block, at, end, nameLength) || nameLength == 0 || nameLength > MaxPathLength ||
        nameLength > end - at)
      return false;
    std::string name = block.substr(at, size_t(nameLength));
    at += size_t(nameLength);
    if (name.find('\0') != std::string::npos) return false;
    if (listing) {
      TObject o;
      if (!ParseCWord(block, at, end, o.Space) || !ParseCWord(block, at, end, o.Start) ||
          !ParseCWord(block, at, end, o.Length) || o.Space > 1)
        return false;
      entries->emplace_back(std::move(name), o);
    } else {
      uint64_t child;
      if (!ParseCWord(block, at, end, child)) return false;
      children->emplace_back(std::move(name), static_cast<int32_t>(child));
    }
  }
  return true;
}

// The index pages below `page` form a tree of sound pages without a cycle (state: 1 being
// visited, 2 done).
bool TChmLayout::CheckIndexTree(int32_t page, std::map<int32_t, int>& state, int depth) const {
  if (page == -1) return true;
  if (depth > 64) return false;
  int& mark = state[page];
  if (mark == 1) return false;
  if (mark == 2) return true;
  mark = 1;
  std::string block;
  if (!Page(page, block)) return false;
  if (block.compare(0, 4, "PMGI") == 0) {
    std::vector<std::pair<std::string, int32_t>> children;
    if (!CheckPage(page, nullptr, &children, nullptr)) return false;
    for (const auto& child : children)
      if (!CheckIndexTree(child.second, state, depth + 1)) return false;
  } else {
    std::vector<std::pair<std::string, TObject>> entries;
    if (!CheckPage(page, &entries, nullptr, nullptr)) return false;
  }
  state[page] = 2;
  return true;
}

// Finds an object as chmlib does: down the index pages from the root, comparing without case,
// then through the listing page reached.
int TChmLayout::Resolve(const std::string& name, TObject& object) const {
  int32_t page = FIndexRoot;
  for (int steps = 0; page != -1; ++steps) {
    if (steps > 64) return -1;
    std::string block;
    if (!Page(page, block)) return 0;
    if (block.compare(0, 4, "PMGL") == 0) {
      std::vector<std::pair<std::string, TObject>> entries;
      if (!CheckPage(page, &entries, nullptr, nullptr)) return -1;
      for (const auto& e : entries)
        if (strcasecmp(e.first.c_str(), name.c_str()) == 0) {
          object = e.second;
          return 1;
        }
      return 0;
    }
    if (block.compare(0, 4, "PMGI") != 0) return 0;
    std::vector<std::pair<std::string, int32_t>> children;
    if (!CheckPage(page, nullptr, &children, nullptr)) return -1;
    int32_t below = -1;
    for (const auto& child : children) {
      if (strcasecmp(child.first.c_str(), name.c_str()) > 0) break;
      below = child.second;
    }
    page = below;
  }
  return 0;
}

// The compressed section, used by chmlib when its reset table, content and control data are
// all found uncompressed: the reset table (version 2) gives the blocks' offsets, the control
// data ("LZXC") the decompressor's window and how often it resets.
bool TChmLayout::CheckCompression() {
  TObject table, content, control;
  const int t = Resolve(ResetTableName, table), c = Resolve(ContentName, content),
            d = Resolve(ControlDataName, control);
  if (t < 0 || c < 0 || d < 0) return false;
  if (t == 0 || c == 0 || d == 0 || table.Space != 0 || content.Space != 0 || control.Space != 0)
    return true;  // chmlib then reads no compressed object
  auto within = [&](const TObject& o) {
    const uint64_t room = FileSize - DataOffset;
    return o.Start <= room && o.Length <= room - o.Start;
  };
  if (!within(table) || !within(content) || !within(control)) return false;
  std::string rt, cd;
  if (table.Length < 0x28 || !Fetch(DataOffset + table.Start, table.Length, rt)) return false;
  const uint32_t version = ReadU32(rt, 0), blockCount = ReadU32(rt, 4), tableOffset = ReadU32(rt, 12);
  const uint64_t uncompressed = U64(rt, 16), compressed = U64(rt, 24), blockLength = U64(rt, 32);
  if (version != 2 || blockCount == 0 || blockLength != 0x8000 || compressed > content.Length ||
      tableOffset > table.Length || uint64_t(blockCount) * 8 > table.Length - tableOffset ||
      uncompressed > uint64_t(blockCount) * blockLength)
    return false;
  // The blocks start in order inside the content.
  uint64_t previous = 0;
  for (uint32_t i = 0; i < blockCount; ++i) {
    const uint64_t start = U64(rt, tableOffset + size_t(i) * 8);
    if (start < previous || start > compressed) return false;
    previous = start;
  }
  // chmlib uses the control data's numbers even when it finds them wrong, so they must be right.
  if (control.Length < 0x18 || control.Length > 0x100 || !Fetch(DataOffset + control.Start, control.Length, cd) ||
      cd.compare(4, 4, "LZXC") != 0)
    return false;
  uint32_t resetInterval = ReadU32(cd, 12), windowSize = ReadU32(cd, 16);
  const uint32_t windowsPerReset = ReadU32(cd, 20);
  if (ReadU32(cd, 8) == 2) {
    resetInterval *= 0x8000;  // wraps as chmlib's own arithmetic does
    windowSize *= 0x8000;
  }
  // The decompressor has windows of 2^15 to 2^21 bytes.
  if (windowSize < (1u << 15) || windowSize > (1u << 21) || (windowSize & (windowSize - 1)) != 0) return false;
  if (resetInterval == 0 || resetInterval % (windowSize / 2) != 0) return false;
  const uint32_t resetBlocks = resetInterval / (windowSize / 2) * windowsPerReset;
  if (windowsPerReset == 0 || resetBlocks == 0 ||
      uint64_t(resetInterval / (windowSize / 2)) * windowsPerReset > UINT32_MAX)
    return false;
  UncompressedLength = uncompressed;
  return true;
}

bool TChmLayout::Read(const std::string& path) {
  FFile.open(path, std::ios::binary);
  if (!FFile) return false;
  FFile.seekg(0, std::ios::end);
  const std::streamoff size = FFile.tellg();
  if (size < 0) return false;
  FileSize = uint64_t(size);
  // The file header ("ITSF", version 2 or 3) and the directory header ("ITSP", version 1).
  std::string itsf, itsp;
  if (!Fetch(0, std::min<uint64_t>(FileSize, 0x60), itsf) || itsf.size() < 0x58 || itsf.compare(0, 4, "ITSF") != 0)
    return false;
  const uint32_t version = ReadU32(itsf, 4);
  if (version != 2 && version != 3) return false;
  if (version == 3 && itsf.size() < 0x60) return false;
  const uint64_t dirOffset = U64(itsf, 0x48), dirLength = U64(itsf, 0x50);
  if (dirOffset > FileSize || dirLength > FileSize) return false;
  DataOffset = version == 3 ? U64(itsf, 0x58) : dirOffset + dirLength;
  if (DataOffset > FileSize) return false;
  if (!Fetch(dirOffset, 0x54, itsp) || itsp.compare(0, 4, "ITSP") != 0 || ReadU32(itsp, 4) != 1 ||
      ReadU32(itsp, 8) != 0x54)
    return false;
  FDirOffset = dirOffset + 0x54;
  FBlockLength = ReadU32(itsp, 0x10);
  FIndexRoot = static_cast<int32_t>(ReadU32(itsp, 0x1C));
  FIndexHead = static_cast<int32_t>(ReadU32(itsp, 0x20));
  if (FIndexRoot <= -1) FIndexRoot = FIndexHead;
  // chmlib takes a whole page into memory at a time: it must be in the file.
  if (FBlockLength < 0x20 || FBlockLength > FileSize - std::min(FileSize, FDirOffset)) return false;
  // The listing pages, from the first along their links, each once.
  std::map<int32_t, int> seen;
  for (int32_t page = FIndexHead; page != -1;) {
    if (seen[page]++) return false;
    std::vector<std::pair<std::string, TObject>> entries;
    int32_t next = -1;
    if (!CheckPage(page, &entries, nullptr, &next)) return false;
    page = next;
  }
  std::map<int32_t, int> state;
  if (!CheckIndexTree(FIndexRoot, state, 0)) return false;
  return CheckCompression();
}

int CollectFile(struct chmFile*, struct chmUnitInfo* ui, void* context) {
  auto* files = static_cast<std::vector<std::string>*>(context);
  std::string path = ui->path;
  std::string base = path.substr(path.rfind('/') + 1);
  if (!base.empty() && base[0] != '#' && base[0] != '$') files->push_back(path);
  return CHM_ENUMERATOR_CONTINUE;
}

}  // namespace

// A file that is damaged in a way not caught before gives no file rather than an error.
std::unique_ptr<ChmFile> ChmFile::Open(const std::string& path) {
  try {
    TChmLayout layout;
    if (!layout.Read(path)) return nullptr;
    struct chmFile* handle = chm_open(path.c_str());
    if (!handle) return nullptr;
    std::unique_ptr<ChmFile> file(new ChmFile(handle));
    file->FFileSize = layout.FileSize;
    file->FDataOffset = layout.DataOffset;
    file->FUncompressedLength = layout.UncompressedLength;
    file->ReadSystem();
    file->ReadContextMap();
    file->FContents = file->ReadSitemap(file->FContentsFile);
    file->FIndex = file->ReadSitemap(file->FIndexFile);
    return file;
  } catch (const std::exception&) {
    return nullptr;
  }
}

ChmFile::ChmFile(struct chmFile* handle) : FHandle(handle) {}

ChmFile::~ChmFile() { chm_close(FHandle); }

std::vector<std::string> ChmFile::Files() const {
  std::vector<std::string> files;
  chm_enumerate(FHandle, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, CollectFile, &files);
  std::sort(files.begin(), files.end());
  return files;
}

std::optional<std::string> ChmFile::Read(const std::string& path) const {
  if (path.empty()) return std::nullopt;
  std::string full = path[0] == '/' ? path : "/" + path;
  struct chmUnitInfo ui;
  if (chm_resolve_object(FHandle, full.c_str(), &ui) != CHM_RESOLVE_SUCCESS) return std::nullopt;
  // What an entry claims is capped by what the file holds: the bytes after its data offset
  // for a stored object, the compressed section's length for a compressed one.
  const uint64_t limit = ui.space == CHM_UNCOMPRESSED ? FFileSize - std::min(FFileSize, FDataOffset)
                                                      : FUncompressedLength;
  if (ui.start > limit || ui.length > limit - ui.start) return std::nullopt;
  // Read a piece at a time, so memory follows the bytes that really come.
  constexpr uint64_t Piece = 1 << 20;
  std::string data;
  for (uint64_t at = 0; at < ui.length;) {
    const uint64_t n = std::min<uint64_t>(Piece, ui.length - at);
    data.resize(size_t(at + n));
    if (chm_retrieve_object(FHandle, &ui, reinterpret_cast<unsigned char*>(data.data() + at), at,
                            LONGINT64(n)) != LONGINT64(n))
      return std::nullopt;
    at += n;
  }
  return data;
}

// #SYSTEM: a version word, then records of a 16-bit code, a 16-bit length and the data.
void ChmFile::ReadSystem() {
  auto system = Read("/#SYSTEM");
  if (!system) return;
  for (size_t at = 4; at + 4 <= system->size();) {
    uint16_t code = ReadU16(*system, at), length = ReadU16(*system, at + 2);
    std::string value = CString(system->substr(0, std::min(system->size(), at + 4 + length)), at + 4);
    switch (code) {
      case 0: FContentsFile = value; break;
      case 1: FIndexFile = value; break;
      case 2: FDefaultTopic = Resolve(value); break;
      case 3: FTitle = value; break;
      default: break;
    }
    at += 4 + length;
  }
}

// #IVB: its byte size, then pairs of a context number and an offset into #STRINGS, where the
// topic's file name stands.
void ChmFile::ReadContextMap() {
  auto ivb = Read("/#IVB");
  auto strings = Read("/#STRINGS");
  if (!ivb || !strings) return;
  size_t end = std::min<size_t>(ivb->size(), 4 + size_t(ReadU32(*ivb, 0)));
  for (size_t at = 4; at + 8 <= end; at += 8) {
    std::string page = Resolve(CString(*strings, ReadU32(*ivb, at + 4)));
    if (!page.empty()) FContexts[ReadU32(*ivb, at)] = page;
  }
}

// Some compilers store a topic with the folder it was compiled in ("/home/x/help/a.html"):
// drop leading folders until the rest names a file of the archive.
std::string ChmFile::Resolve(const std::string& page) const {
  std::string path = page;
  while (!path.empty()) {
    std::string full = path[0] == '/' ? path : "/" + path;
    struct chmUnitInfo ui;
    if (chm_resolve_object(FHandle, full.c_str(), &ui) == CHM_RESOLVE_SUCCESS) return full;
    size_t slash = path.find('/', 1);
    if (slash == std::string::npos) break;
    path = path.substr(slash);
  }
  return {};
}

std::string ChmFile::PageOfContext(uint32_t context) const {
  auto it = FContexts.find(context);
  return it == FContexts.end() ? std::string() : it->second;
}

std::string ChmFile::PageOfKeyword(const std::string& keyword) const {
  std::string key = Lower(keyword);
  for (const Entry& e : FIndex)
    if (Lower(e.Name) == key) return e.Local;
  for (const Entry& e : FIndex)
    if (Lower(e.Name).compare(0, key.size(), key) == 0) return e.Local;
  return {};
}

// A sitemap is HTML: nested <ul> lists of <object type="text/sitemap"> with <param> tags.
std::vector<ChmFile::Entry> ChmFile::ReadSitemap(const std::string& path) const {
  std::vector<Entry> entries;
  auto text = Read(path);
  if (!text) return entries;
  int depth = 0;
  bool inObject = false;
  Entry current;
  for (size_t at = 0; (at = text->find('<', at)) != std::string::npos;) {
    size_t end = text->find('>', at);
    if (end == std::string::npos) break;
    std::string tag = text->substr(at + 1, end - at - 1);
    std::string lower = Lower(tag);
    if (lower.rfind("ul", 0) == 0) ++depth;
    else if (lower.rfind("/ul", 0) == 0) depth = std::max(0, depth - 1);
    else if (lower.rfind("object", 0) == 0 && Lower(Attribute(tag, "type")) == "text/sitemap") {
      inObject = true;
      current = Entry{};
      current.Level = std::max(0, depth - 1);
    } else if (inObject && lower.rfind("param", 0) == 0) {
      std::string name = Lower(Attribute(tag, "name"));
      if (name == "name" && current.Name.empty()) current.Name = Attribute(tag, "value");
      else if (name == "local" && current.Local.empty()) current.Local = Resolve(Attribute(tag, "value"));
    } else if (inObject && lower.rfind("/object", 0) == 0) {
      inObject = false;
      if (!current.Name.empty()) entries.push_back(current);
    }
    at = end + 1;
  }
  return entries;
}

}  // namespace Plexaro
