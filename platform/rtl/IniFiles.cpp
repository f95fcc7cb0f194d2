// The in-memory INI file: parsing, case-blind look-ups, and the whole-file write-back in the
// encoding the file came in.
#include "platform/rtl/IniFiles.h"

#include <cstdint>
#include <utility>

#include "platform/rtl/Strings.h"
#include "platform/rtl/Utf8.h"

namespace Plexaro {

namespace {

// Encodes one code point as one to four UTF-8 bytes. For example U+00E9 gives 0xC0|3 = 0xC3 and
// 0x80|0x29 = 0xA9.
void AppendUtf8(std::string &out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

constexpr uint32_t Replacement = 0xFFFD;

// UTF-16 code units to UTF-8; unpaired surrogates and a dangling odd byte become U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  // Combines two bytes into one code unit in the file's byte order; callers only pass an i with i
  // + 1 inside the data.
  auto unit = [&](size_t i) -> uint32_t {
    auto b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0;
  };
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i + 1 < bytes.size()) {
    uint32_t u = unit(i);
    i += 2;
    // A high surrogate followed by a low one forms one code point: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < bytes.size()) {
      uint32_t low = unit(i);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        i += 2;
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        continue;
      }
    }
    // A lone low surrogate, or a high one not followed by a low, becomes U+FFFD. In the second
    // case the unit that followed is left to be decoded on the next pass.
    AppendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? Replacement : u);
  }
  // A final odd byte cannot form a unit and becomes one U+FFFD.
  if (i < bytes.size()) AppendUtf8(out, Replacement);
  return out;
}

std::string Utf8ToUtf16(std::string_view s, bool bigEndian) {
  std::string out;
  out.reserve(s.size() * 2);
  auto put = [&](uint32_t u) {
    char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  };
  size_t i = 0;
  while (i < s.size()) {
    const TUtf8Step step = Utf8Step(s, i);  // an ill-formed byte becomes U+FFFD
    i += step.Length;
    uint32_t cp = step.CodePoint;
    // Code points above 0xFFFF become a surrogate pair: 0x1F600 - 0x10000 = 0xF600 gives D800 +
    // 0x3D = D83D and DC00 + 0x200 = DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(0xD800 + (cp >> 10));
      put(0xDC00 + (cp & 0x3FF));
    } else {
      put(cp);
    }
  }
  return out;
}

// Splits at LF, CR or CRLF, with CRLF counting as one break. Empty lines in the middle are kept,
// but a break at the very end adds no empty last line: "a\r\n\nb\n" gives "a", "", "b".
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

bool HasLineBreak(const std::string &s) {
  return s.find_first_of("\r\n") != std::string::npos;
}

// Reading trims every line, every section name and both sides of an entry's "=", so a blank
// or tab at either end of a name or value would be lost: a key "  Password" would come back as
// "Password" and merge into that entry.
bool HasBlankAtAnEnd(const std::string &s) {
  // Any byte up to the space counts as a blank, so tabs and control characters are caught too.
  return !s.empty() && (static_cast<unsigned char>(s.front()) <= ' ' ||
                        static_cast<unsigned char>(s.back()) <= ' ');
}

// Raises before anything changes, so a rejected write leaves the in-memory file as it was.
void CheckWritable(const std::string &text) {
  if (HasLineBreak(text)) throw EIniFileException("A line break cannot be written into an INI file");
  if (HasBlankAtAnEnd(text))
    throw EIniFileException("Blanks at the start or end of a name or value cannot be written into an INI file");
}

// Trim without copying: the same blanks (every character up to the space) as Trim.
std::string_view TrimmedView(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// The index key of a section name: names match without regard to (ASCII) case.
std::string FoldedName(std::string_view name) {
  return UpperCase(name);
}

// Clears the list and refills it inside one update, which ends also when filling raises.
template <typename Fill>
void Refill(TStrings *strings, Fill &&fill) {
  // BeginUpdate and EndUpdate stay paired whether fill returns or raises.
  strings->BeginUpdate();
  try {
    strings->Clear();
    fill();
  } catch (...) {
    strings->EndUpdate();
    throw;
  }
  strings->EndUpdate();
}

}  // namespace

// Loads at once; an empty name or a missing file gives an empty file that writes back as plain
// UTF-8.
TMemIniFile::TMemIniFile(const std::string &fileName) : FFileName(fileName) {
  LoadFromFile();
}

TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::LoadFromFile() {
  // Resetting to Utf8 before the checks means a file without a byte order mark, or no file at all,
  // is written back without one.
  Clear();
  FEncoding = TEncoding::Utf8;
  if (FFileName.empty() || !FileExists(FFileName)) return;
  std::string bytes = ReadFileToString(FFileName);
  std::string text;
  std::string_view view = bytes;
  // The three-byte UTF-8 mark is tested first. UTF-16 text is converted to UTF-8 so that parsing
  // handles one encoding, and text with no mark is taken as it is.
  if (view.substr(0, 3) == "\xEF\xBB\xBF") {
    FEncoding = TEncoding::Utf8Bom;
    text = view.substr(3);
  } else if (view.substr(0, 2) == "\xFF\xFE") {
    FEncoding = TEncoding::Utf16LE;
    text = Utf16ToUtf8(view.substr(2), false);
  } else if (view.substr(0, 2) == "\xFE\xFF") {
    FEncoding = TEncoding::Utf16BE;
    text = Utf16ToUtf8(view.substr(2), true);
  } else {
    text = std::move(bytes);
  }
  ParseLines(SplitLines(text));
}

// Blank lines and lines starting with ';' are dropped, so comments are lost on write-back. A
// repeated header, in any case, adds its entries to the section already found. A line without '='
// becomes a key with HasValue false. Only the first '=' splits a line, so "a=b=c" gives key "a"
// and value "b=c".
void TMemIniFile::ParseLines(const std::vector<std::string> &lines) {
  TSection *current = nullptr;
  for (const std::string &raw : lines) {
    std::string_view line = TrimmedView(raw);
    if (line.empty() || line[0] == ';') continue;
    // "[]" yields a section whose name is empty.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      std::string name(TrimmedView(line.substr(1, line.size() - 2)));
      current = FindSection(name);
      if (!current) current = AppendSection(name);
      continue;
    }
    if (!current) continue;  // lines before the first section belong to none
    auto eq = line.find('=');
    if (eq == std::string_view::npos)
      current->Entries.push_back({std::string(line), std::string(), false});
    else
      current->Entries.push_back(
          {std::string(TrimmedView(line.substr(0, eq))), std::string(TrimmedView(line.substr(eq + 1))), true});
  }
}

// The file's lines as written back: each header, then its entries, then one empty line after each
// section.
std::vector<std::string> TMemIniFile::ContentLines() const {
  std::vector<std::string> lines;
  for (const TSection &section : FSections) {
    lines.push_back("[" + section.Name + "]");
    for (const TEntry &entry : section.Entries)
      lines.push_back(entry.HasValue ? entry.Key + "=" + entry.Value : entry.Key);
    lines.emplace_back();
  }
  return lines;
}

const TMemIniFile::TSection *TMemIniFile::FindSection(const std::string &section) const {
  // FIndex maps each case-folded name to the section's position in FSections.
  auto it = FIndex.find(FoldedName(section));
  return it == FIndex.end() ? nullptr : &FSections[it->second];
}

TMemIniFile::TSection *TMemIniFile::AppendSection(const std::string &section) {
  // Assumes the name is absent; emplace would not replace an existing index entry.
  FIndex.emplace(FoldedName(section), FSections.size());
  return &FSections.emplace_back(TSection{section, {}});
}

void TMemIniFile::RebuildIndex() {
  FIndex.clear();
  for (size_t i = 0; i < FSections.size(); ++i) FIndex.emplace(FoldedName(FSections[i].Name), i);
}

TMemIniFile::TSection *TMemIniFile::FindSection(const std::string &section) {
  return const_cast<TSection *>(std::as_const(*this).FindSection(section));
}

// A linear, case-blind search that returns the first match, so with duplicate keys from a file the
// first one wins.
const TMemIniFile::TEntry *TMemIniFile::FindEntry(const TSection &section, const std::string &ident) {
  for (const TEntry &e : section.Entries)
    if (SameText(e.Key, ident)) return &e;
  return nullptr;
}

// A missing section or key gives the default, but a key stored without '=' gives its empty value.
std::string TMemIniFile::ReadString(const std::string &section, const std::string &ident,
                                    const std::string &defaultValue) const {
  if (const TSection *s = FindSection(section))
    if (const TEntry *e = FindEntry(*s, ident)) return e->Value;
  return defaultValue;
}

void TMemIniFile::WriteString(const std::string &section, const std::string &ident,
                              const std::string &value) {
  // Such text would come back as other sections, other keys, a comment or trimmed after a
  // reload.
  CheckWritable(section);
  CheckWritable(ident);
  CheckWritable(value);
  // A '=' in a key would split it on reload, a leading ';' would turn the line into a comment, and
  // a leading '[' could make it a header. An empty key is still allowed.
  if (ident.find('=') != std::string::npos || (!ident.empty() && (ident[0] == ';' || ident[0] == '[')))
    throw EIniFileException(Format("Invalid INI key \"%s\"", {ident}));
  TSection *s = FindSection(section);
  if (!s) s = AppendSection(section);
  // Updates the first matching entry, giving a bare key a value; later duplicates stay as they
  // are.
  if (auto *e = const_cast<TEntry *>(FindEntry(*s, ident))) {
    e->Value = value;
    e->HasValue = true;
  } else {
    s->Entries.push_back({ident, value, true});
  }
}

int TMemIniFile::ReadInteger(const std::string &section, const std::string &ident, int defaultValue) const {
  // A missing key reads as empty text, so StrToIntDef falls back to the default, as it also does
  // for text that is not a number.
  return StrToIntDef(ReadString(section, ident, std::string()), defaultValue);
}

void TMemIniFile::WriteInteger(const std::string &section, const std::string &ident, int value) {
  WriteString(section, ident, IntToStr(value));
}

bool TMemIniFile::ReadBool(const std::string &section, const std::string &ident, bool defaultValue) const {
  // Any integer other than 0 reads as true, and non-numeric text gives the default.
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TMemIniFile::WriteBool(const std::string &section, const std::string &ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

bool TMemIniFile::SectionExists(const std::string &section) const {
  const TSection *s = FindSection(section);
  // Unlike HasSection, a section with no entries counts as absent here.
  return s && !s->Entries.empty();
}

bool TMemIniFile::HasSection(const std::string &section) const {
  return FindSection(section) != nullptr;
}

void TMemIniFile::AddSection(const std::string &section) {
  CheckWritable(section);
  if (!FindSection(section)) AppendSection(section);
}

bool TMemIniFile::ValueExists(const std::string &section, const std::string &ident) const {
  const TSection *s = FindSection(section);
  return s && FindEntry(*s, ident);
}

void TMemIniFile::EraseSection(const std::string &section) {
  // Every section whose name matches, ignoring case, is removed. The index is rebuilt because the
  // positions of the sections after it shift.
  if (std::erase_if(FSections, [&](const TSection &s) { return SameText(s.Name, section); }) > 0)
    RebuildIndex();
}

void TMemIniFile::DeleteKey(const std::string &section, const std::string &ident) {
  // Every entry of the key goes, so that a duplicate cannot surface once the first is deleted.
  if (TSection *s = FindSection(section))
    std::erase_if(s->Entries, [&](const TEntry &e) { return SameText(e.Key, ident); });
}

void TMemIniFile::Rename(const std::string &fileName, bool reload) {
  // Without reload the current contents stay in memory and go to the new name on the next
  // UpdateFile.
  FFileName = fileName;
  if (reload) LoadFromFile();
}

void TMemIniFile::UpdateFile() {
  // The whole file is rewritten from ContentLines, with a break after every line, in the encoding
  // noted at load. Mode 0600 gives read and write to the owner only.
  if (FFileName.empty()) throw EInOutError("Cannot create file \"\". No file name given");
  std::string text;
  for (const std::string &line : ContentLines()) {
    text += line;
    text += sLineBreak;
  }
  std::string bytes;
  switch (FEncoding) {
    case TEncoding::Utf8:
      bytes = std::move(text);
      break;
    case TEncoding::Utf8Bom:
      bytes = "\xEF\xBB\xBF" + text;
      break;
    case TEncoding::Utf16LE:
      bytes = "\xFF\xFE" + Utf8ToUtf16(text, false);
      break;
    case TEncoding::Utf16BE:
      bytes = "\xFE\xFF" + Utf8ToUtf16(text, true);
      break;
  }
  WriteFileAtomically(FFileName, bytes, 0600);
}

void TMemIniFile::Clear() {
  FSections.clear();
  FIndex.clear();
}

void TMemIniFile::ReadSection(const std::string &section, TStrings *strings) const {
  Refill(strings, [&] {
    // A missing section leaves the list empty.
    if (const TSection *s = FindSection(section))
      for (const TEntry &e : s->Entries) strings->Add(e.Key);
  });
}

void TMemIniFile::ReadSections(TStrings *strings) const {
  Refill(strings, [&] {
    for (const TSection &s : FSections) strings->Add(s.Name);
  });
}

void TMemIniFile::ReadSectionValues(const std::string &section, TStrings *strings) const {
  Refill(strings, [&] {
    if (const TSection *s = FindSection(section))
      for (const TEntry &e : s->Entries) strings->Add(e.HasValue ? e.Key + "=" + e.Value : e.Key);
  });
}

void TMemIniFile::GetStrings(TStrings *list) const {
  Refill(list, [&] {
    // The same lines UpdateFile writes, including the empty line after each section.
    for (const std::string &line : ContentLines()) list->Add(line);
  });
}

void TMemIniFile::SetStrings(const TStrings *list) {
  std::vector<std::string> lines;
  lines.reserve(list->Count());
  // Each string is split at its line breaks, so one string holding several lines parses like those
  // lines. All lines are collected before Clear, and the file name and encoding are kept.
  for (int i = 0; i < list->Count(); ++i)
    for (std::string &line : SplitLines(list->Strings(i))) lines.push_back(std::move(line));
  Clear();
  ParseLines(lines);
}

}  // namespace Plexaro
