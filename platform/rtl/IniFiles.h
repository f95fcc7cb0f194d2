// TMemIniFile: the class library's in-memory INI file. It reads a whole file once, answers and
// changes sections and keys in memory, and writes the whole file back on UpdateFile.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace Plexaro {

class TStrings;

PLEXARO_DECLARE_EXCEPTION(EIniFileException, Exception)

// Reading: every line is trimmed; blank lines and lines that begin with ";" are skipped; a line
// "[name]" opens the section "name" (trimmed), and a name that comes again, in any case,
// continues the first section; any other line of a section is an entry split at its first "="
// into key and value, blanks around that "=" dropped (a line without "=" is a key with no
// value); lines before the first section are ignored. Line breaks may be LF, CR LF or CR.
// A byte-order mark (UTF-8, UTF-16 LE or BE) is honoured and kept for the write-back; a file
// without one is UTF-8. Sections and keys keep their order and are matched without case.
//
// Comments are not kept: UpdateFile writes sections, entries and a blank line after each
// section. A new file is created readable by its owner only (0600), since an INI file here may
// hold connection parameters; an existing file keeps its mode. The file is replaced through a
// temporary file and a rename, so readers see the old or the new content, never a mix.
class TMemIniFile : public TObject {
 public:
  // Loads the file at once. A file name that is empty or names no existing file gives an empty
  // object; a file that exists but cannot be read raises EInOutError.
  explicit TMemIniFile(const std::string &fileName);
  ~TMemIniFile() override;

  const std::string &FileName() const { return FFileName; }

  std::string ReadString(const std::string &section, const std::string &ident,
                         const std::string &defaultValue) const;
  // Adds the section and the key when missing, else changes the first entry of that key.
  // Text that would not read back as written raises EIniFileException: a line break, or a
  // blank or other control character at the start or end, of the section, key or value, or
  // a key holding "=" or beginning with ";" or "[".
  void WriteString(const std::string &section, const std::string &ident, const std::string &value);
  // The value as a decimal integer ("0x" or "$" for hexadecimal); the default when the value
  // is missing or no number.
  int ReadInteger(const std::string &section, const std::string &ident, int defaultValue) const;
  void WriteInteger(const std::string &section, const std::string &ident, int value);
  // True when the value reads as a non-zero integer; written as "1" or "0".
  bool ReadBool(const std::string &section, const std::string &ident, bool defaultValue) const;
  void WriteBool(const std::string &section, const std::string &ident, bool value);

  // These clear the list and fill it: the keys of a section, the section names (empty sections
  // too), the entries of a section as "key=value" lines ("key" for an entry without "=").
  void ReadSection(const std::string &section, TStrings *strings) const;
  void ReadSections(TStrings *strings) const;
  void ReadSectionValues(const std::string &section, TStrings *strings) const;

  // A section counts as existing only while it holds at least one entry, as the class library
  // answers; HasSection also sees an empty one.
  bool SectionExists(const std::string &section) const;
  bool HasSection(const std::string &section) const;
  // Adds an empty section at the end unless the section is there already; the name is
  // refused as WriteString refuses it.
  void AddSection(const std::string &section);
  bool ValueExists(const std::string &section, const std::string &ident) const;
  void EraseSection(const std::string &section);
  void DeleteKey(const std::string &section, const std::string &ident);

  // Points the object at another file; with reload the content is read from that file.
  void Rename(const std::string &fileName, bool reload);
  // Writes the whole content back to FileName (EInOutError when that fails or the name is
  // empty), in the encoding the file was read in.
  void UpdateFile();
  void Clear();

  // The content as the lines UpdateFile writes, and its replacement by parsed lines.
  void GetStrings(TStrings *list) const;
  void SetStrings(const TStrings *list);

 private:
  enum class TEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE };
  struct TEntry {
    std::string Key;
    std::string Value;
    bool HasValue = true;  // false for a line without "=", which is written back as it came
  };
  struct TSection {
    std::string Name;
    std::vector<TEntry> Entries;
  };

  void LoadFromFile();
  void ParseLines(const std::vector<std::string> &lines);
  std::vector<std::string> ContentLines() const;
  const TSection *FindSection(const std::string &section) const;
  TSection *FindSection(const std::string &section);
  TSection *AppendSection(const std::string &section);
  void RebuildIndex();
  static const TEntry *FindEntry(const TSection &section, const std::string &ident);

  std::string FFileName;
  TEncoding FEncoding = TEncoding::Utf8;
  std::vector<TSection> FSections;
  // Upper-cased section name -> position in FSections, so that reading a file of many
  // sections does not compare each header with every section before it.
  std::unordered_map<std::string, size_t> FIndex;
};

}  // namespace Plexaro
