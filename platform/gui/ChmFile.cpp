// Compiled help files hold their pages in an archive (read through chmlib) and a few internal
// streams: #SYSTEM (title, default topic, contents and index files), #IVB with #STRINGS (the
// context map) and the sitemaps of the contents and the index.
#include "platform/gui/ChmFile.h"

#include <chm_lib.h>

#include <algorithm>
#include <cstring>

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

int CollectFile(struct chmFile*, struct chmUnitInfo* ui, void* context) {
  auto* files = static_cast<std::vector<std::string>*>(context);
  std::string path = ui->path;
  std::string base = path.substr(path.rfind('/') + 1);
  if (!base.empty() && base[0] != '#' && base[0] != '$') files->push_back(path);
  return CHM_ENUMERATOR_CONTINUE;
}

}  // namespace

std::unique_ptr<ChmFile> ChmFile::Open(const std::string& path) {
  struct chmFile* handle = chm_open(path.c_str());
  if (!handle) return nullptr;
  std::unique_ptr<ChmFile> file(new ChmFile(handle));
  file->ReadSystem();
  file->ReadContextMap();
  file->FContents = file->ReadSitemap(file->FContentsFile);
  file->FIndex = file->ReadSitemap(file->FIndexFile);
  return file;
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
  std::string data(size_t(ui.length), '\0');
  if (ui.length > 0 &&
      chm_retrieve_object(FHandle, &ui, reinterpret_cast<unsigned char*>(data.data()), 0,
                          LONGINT64(ui.length)) != LONGINT64(ui.length))
    return std::nullopt;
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
