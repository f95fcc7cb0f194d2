// The XML form of data packets through pugixml. pugixml escapes &, < and " in attribute
// values and writes every control character as a character reference, so CR LF survives
// attribute normalisation on reading.
#include "platform/dbclient/DataPacket.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "platform/db/DBError.h"
#include "platform/dbclient/DBClientConsts.h"
#include "platform/rtl/Utf8.h"

namespace Plexaro {

// A linear, case-insensitive scan over the fields; with duplicate names the first one wins, and
// the result is -1 when no field has the name.
int TDataPacket::FieldIndex(const std::string &name) const {
  for (size_t i = 0; i < Fields.size(); ++i)
    if (SameText(Fields[i].Name, name)) return static_cast<int>(i);
  return -1;
}

namespace {

// How a field type is spelled in the METADATA part.
struct TXmlType {
  TFieldType Type;
  const char *FieldType;
  const char *SubType;  // nullptr: none
};

// Written in this form; on reading the first entry whose names match wins.
const TXmlType XmlTypes[] = {
    {ftString, "string", nullptr},
    {ftFixedChar, "string", "FixedChar"},
    {ftGuid, "string", "Guid"},
    {ftWideString, "string.uni", nullptr},
    {ftFixedWideChar, "string.uni", "FixedChar"},
    {ftShortint, "i1", nullptr},
    {ftSmallint, "i2", nullptr},
    {ftInteger, "i4", nullptr},
    {ftAutoInc, "i4", "Autoinc"},
    {ftLargeint, "i8", nullptr},
    {ftByte, "ui1", nullptr},
    {ftWord, "ui2", nullptr},
    {ftLongWord, "ui4", nullptr},
    {ftBoolean, "boolean", nullptr},
    {ftFloat, "r8", nullptr},
    {ftCurrency, "r8", "Money"},
    {ftSingle, "r4", nullptr},
    {ftExtended, "r10", nullptr},
    {ftBCD, "fixed", nullptr},
    {ftFMTBcd, "fixedFMT", nullptr},
    {ftBCD, "bcd", nullptr},
    {ftDate, "date", nullptr},
    {ftTime, "time", nullptr},
    {ftDateTime, "dateTime", nullptr},
    {ftTimeStamp, "SQLdateTime", nullptr},
    {ftBytes, "bin.hex", nullptr},
    {ftVarBytes, "bin.hex", "VarBytes"},
    {ftBlob, "bin.hex", "Binary"},
    {ftMemo, "bin.hex", "Text"},
    {ftWideMemo, "bin.hex", "WideText"},
    {ftFmtMemo, "bin.hex", "Formatted"},
    {ftGraphic, "bin.hex", "Graphics"},
    {ftTypedBinary, "bin.hex", "TypedBinary"},
};

// Types without a form of their own travel as their nearest kin.
TFieldType StoredType(TFieldType type) {
  // These types have no entry of their own and are written under their kin's spelling, so they
  // read back as that kin: an ftOraClob comes back as ftMemo.
  switch (type) {
    case ftOraInterval: return ftString;
    case ftOraTimeStamp: return ftTimeStamp;
    case ftOraBlob: case ftParadoxOle: case ftDBaseOle: return ftBlob;
    case ftOraClob: return ftMemo;
    default: return type;
  }
}

// Returns the first entry for the type, so ftBCD is always written as "fixed", never as "bcd". A
// nullptr result makes DataPacketToXml raise SUnmappedFieldType.
const TXmlType *XmlTypeOf(TFieldType type) {
  for (const auto &t : XmlTypes)
    if (t.Type == type) return &t;
  return nullptr;
}

bool IsBcdType(TFieldType t) { return t == ftBCD || t == ftFMTBcd; }
bool IsWideType(TFieldType t) { return t == ftWideString || t == ftFixedWideChar; }
// Only these types are written as base64. Memo types are labelled bin.hex but go through AsString
// as plain text, and TextToValue reads them back as text in the same way.
bool IsBinary(TFieldType t) {
  switch (t) {
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftTypedBinary:
    case ftParadoxOle: case ftDBaseOle: case ftOraBlob:
      return true;
    default:
      return false;
  }
}
// These types carry a WIDTH attribute; BCD types carry WIDTH and DECIMALS from their own branch
// instead.
bool HasWidth(TFieldType t) {
  switch (t) {
    case ftString: case ftFixedChar: case ftGuid: case ftWideString: case ftFixedWideChar:
    case ftBytes: case ftVarBytes: case ftOraInterval:
      return true;
    default:
      return IsBcdType(t);
  }
}

const char Base64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each group of three bytes becomes four characters, with '=' standing in for missing bytes: 5
// bytes give two groups, 8 characters, and the last one is '='.
std::string Base64Encode(const TBytes &data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  for (size_t i = 0; i < data.size(); i += 3) {
    uint32_t n = uint32_t(data[i]) << 16;
    if (i + 1 < data.size()) n |= uint32_t(data[i + 1]) << 8;
    if (i + 2 < data.size()) n |= data[i + 2];
    out += Base64Chars[(n >> 18) & 63];
    out += Base64Chars[(n >> 12) & 63];
    out += i + 1 < data.size() ? Base64Chars[(n >> 6) & 63] : '=';
    out += i + 2 < data.size() ? Base64Chars[n & 63] : '=';
  }
  return out;
}

// Gathers 6 bits per character and emits a byte whenever at least 8 are pending. Four characters
// yield 3 bytes; three characters before '=' yield 2 bytes and 2 bits are dropped. Reading stops
// at the first '=', whitespace is skipped, and any other character outside the table fails.
bool Base64Decode(std::string_view text, TBytes &out) {
  out.clear();
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=' ) break;
    if (c == ' ' || c == '\r' || c == '\n' || c == '\t') continue;
    const char *p = nullptr;
    for (const char *q = Base64Chars; *q; ++q)
      if (*q == c) { p = q; break; }
    if (!p) return false;
    // acc is never cleared: unsigned shifts push old bits out of the top, and only the lowest
    // bits+8 bits are ever read.
    acc = (acc << 6) | uint32_t(p - Base64Chars);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
    }
  }
  return true;
}

// Zero-pads the magnitude and puts the sign in front: Pad(-5, 4) gives "-0005". Values wider than
// width are never cut, so Pad(12345, 4) gives "12345".
std::string Pad(int v, int width) {
  std::string s = std::to_string(v < 0 ? -v : v);
  if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
  return v < 0 ? "-" + s : s;
}

std::string DateText(int y, int m, int d) { return Pad(y, 4) + Pad(m, 2) + Pad(d, 2); }
// The milliseconds follow the seconds with no '.', so (9, 5, 3, 7) gives "09:05:03007"; ParseTime
// accepts this form.
std::string TimeText(int h, int n, int s, int ms) {
  return Pad(h, 2) + ":" + Pad(n, 2) + ":" + Pad(s, 2) + Pad(ms, 3);
}

// Date part: "YYYYMMDD" or "YYYY-MM-DD"; consumes what it reads.
bool ParseDate(std::string_view &s, int &y, int &m, int &d) {
  // Needs exactly n digits. On a short or non-digit text it fails without consuming, although
  // earlier parts stay consumed.
  auto digits = [&](size_t n, int &v) {
    if (s.size() < n) return false;
    v = 0;
    for (size_t i = 0; i < n; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      v = v * 10 + (s[i] - '0');
    }
    s.remove_prefix(n);
    return true;
  };
  if (!digits(4, y)) return false;
  // The character after the year decides the form. A dashed date must also have its second dash,
  // so "YYYY-MMDD" fails.
  bool dashed = !s.empty() && s[0] == '-';
  if (dashed) s.remove_prefix(1);
  if (!digits(2, m)) return false;
  if (dashed) {
    if (s.empty() || s[0] != '-') return false;
    s.remove_prefix(1);
  }
  // Text after the day is left in s for the caller to check.
  return digits(2, d);
}

// Time part: "HH:MM:SS" with optional milliseconds, written as "mmm" or ".mmm".
bool ParseTime(std::string_view &s, int &h, int &n, int &sec, int &ms) {
  auto digits = [&](size_t count, int &v) {
    if (s.size() < count) return false;
    v = 0;
    for (size_t i = 0; i < count; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      v = v * 10 + (s[i] - '0');
    }
    s.remove_prefix(count);
    return true;
  };
  // Hours, minutes and seconds must each be exactly two digits, separated by ':'.
  if (!digits(2, h) || s.empty() || s[0] != ':') return false;
  s.remove_prefix(1);
  if (!digits(2, n) || s.empty() || s[0] != ':') return false;
  s.remove_prefix(1);
  if (!digits(2, sec)) return false;
  ms = 0;
  if (!s.empty() && s[0] == '.') s.remove_prefix(1);
  // Any text left after the optional '.' must start with a digit, or the time fails. "12:30:45.5"
  // gives 500 ms, and "12:30:45.123456" gives 123 ms with all six digits consumed.
  if (!s.empty()) {
    // One to three digits are tenths to milliseconds; finer digits are cut off.
    size_t count = 0;
    int v = 0, used = 0;
    for (; count < s.size() && s[count] >= '0' && s[count] <= '9'; ++count)
      if (used < 3) {
        v = v * 10 + (s[count] - '0');
        ++used;
      }
    if (count == 0) return false;
    for (; used < 3; ++used) v *= 10;
    ms = v;
    s.remove_prefix(count);
  }
  return true;
}

// The result is the attribute text for one value of the stored type. Dates and times use the
// compact forms of DateText and TimeText, and a timestamp writes its Fractions in the millisecond
// slot.
std::string ValueToText(const TPacketField &f, TFieldType type, const Variant &v) {
  switch (type) {
    case ftBoolean: return v.AsBoolean() ? "TRUE" : "FALSE";
    case ftSmallint: case ftShortint: case ftByte: case ftWord: case ftInteger: case ftAutoInc:
    case ftLongWord: case ftLargeint:
      return IntToStr(v.AsInt64());
    case ftFloat: case ftCurrency: case ftSingle: case ftExtended:
      return FloatToStr(v.AsDouble());
    case ftBCD: case ftFMTBcd:
      return v.AsBcd().ToString();
    case ftDate: {
      int y, m, d;
      DecodeDate(v.AsDateTime(), y, m, d);
      return DateText(y, m, d);
    }
    case ftTime: {
      int h, n, s, ms;
      DecodeTime(v.AsDateTime(), h, n, s, ms);
      return TimeText(h, n, s, ms);
    }
    case ftDateTime: {
      int y, m, d, h, n, s, ms;
      DecodeDateTime(v.AsDateTime(), y, m, d, h, n, s, ms);
      return DateText(y, m, d) + "T" + TimeText(h, n, s, ms);
    }
    case ftTimeStamp: {
      TSQLTimeStamp ts = v.AsSQLTimeStamp();
      return DateText(ts.Year, ts.Month, ts.Day) + "T" +
             TimeText(ts.Hour, ts.Minute, ts.Second, static_cast<int>(ts.Fractions));
    }
    default:
      // Only true binary types are base64-encoded; every other type, memos included, is written as
      // its string value.
      if (IsBinary(type)) return Base64Encode(v.AsBytes());
      return v.AsString();
  }
}

// Parses the attribute text back into a Variant of the stored type. Numbers are trimmed before
// parsing; Booleans accept TRUE/FALSE in any case or 1/0. Every invalid text ends in
// SInvalidPacketValue.
Variant TextToValue(const TPacketField &f, TFieldType type, const std::string &text) {
  auto bad = [&]() -> Variant {
    DatabaseErrorFmt(DBClientConsts::SInvalidPacketValue, {text, f.Name});
  };
  switch (type) {
    case ftBoolean:
      if (SameText(text, "TRUE") || text == "1") return Variant(true);
      if (SameText(text, "FALSE") || text == "0") return Variant(false);
      return bad();
    case ftLargeint: {
      int64_t n;
      if (!TryStrToInt64(Trim(text), n)) return bad();
      return Variant(static_cast<long long>(n));
    }
    case ftLongWord: {
      int64_t n;
      // The text is checked against the unsigned 32-bit range but held as a 64-bit integer, since
      // values above INT32_MAX do not fit an int.
      if (!TryStrToInt64(Trim(text), n) || n < 0 || n > UINT32_MAX) return bad();
      return Variant(static_cast<long long>(n));
    }
    case ftSmallint: case ftShortint: case ftByte: case ftWord: case ftInteger: case ftAutoInc: {
      // Each width keeps to its own range: a value past it would wrap in the field.
      int64_t n, low = INT32_MIN, high = INT32_MAX;
      // For example, "300" for ftByte is above UINT8_MAX (255) and is rejected rather than
      // wrapped.
      if (type == ftShortint) low = INT8_MIN, high = INT8_MAX;
      if (type == ftByte) low = 0, high = UINT8_MAX;
      if (type == ftSmallint) low = INT16_MIN, high = INT16_MAX;
      if (type == ftWord) low = 0, high = UINT16_MAX;
      if (!TryStrToInt64(Trim(text), n) || n < low || n > high) return bad();
      return Variant(static_cast<int>(n));
    }
    case ftFloat: case ftCurrency: case ftSingle: case ftExtended: {
      double d;
      if (!TryStrToFloat(Trim(text), d)) return bad();
      return Variant(d);
    }
    case ftBCD: case ftFMTBcd: {
      TBcd b;
      if (!TBcd::TryFromString(Trim(text), b)) return bad();
      return Variant(b);
    }
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: {
      std::string_view s = text;
      int y = 0, m = 0, d = 0, h = 0, n = 0, sec = 0, ms = 0;
      // ftTime takes a time alone. The other date types need a date, optionally followed by 'T' or
      // a space and a time, so a date-only dateTime gives midnight.
      if (type == ftTime) {
        if (!ParseTime(s, h, n, sec, ms)) return bad();
      } else {
        if (!ParseDate(s, y, m, d)) return bad();
        if (!s.empty()) {
          if (s[0] != 'T' && s[0] != ' ') return bad();
          s.remove_prefix(1);
          if (!ParseTime(s, h, n, sec, ms)) return bad();
        }
        // Rejects dates that do not exist, such as month 13 or day 31 of a 30-day month.
        if (!IsValidDate(y, m, d)) return bad();
      }
      // Any trailing characters make the text invalid.
      if (!s.empty()) return bad();
      // Only the upper bounds need checking, since the parsers read digits and never produce a
      // negative value; 24:00:00 is rejected.
      if (h > 23 || n > 59 || sec > 59) return bad();
      if (type == ftTimeStamp) {
        TSQLTimeStamp ts;
        ts.Year = static_cast<int16_t>(y);
        ts.Month = static_cast<uint16_t>(m);
        ts.Day = static_cast<uint16_t>(d);
        ts.Hour = static_cast<uint16_t>(h);
        ts.Minute = static_cast<uint16_t>(n);
        ts.Second = static_cast<uint16_t>(sec);
        // Fractions holds the parsed milliseconds (0 to 999), the same number ValueToText writes
        // back through TimeText.
        ts.Fractions = static_cast<uint32_t>(ms);
        return Variant(ts);
      }
      if (type == ftTime) return Variant(EncodeTime(h, n, sec, ms));
      if (type == ftDate) return Variant(EncodeDate(y, m, d));
      return Variant(EncodeDateTime(y, m, d, h, n, sec, ms));
    }
    default:
      // Binary text must be valid base64. Any other type keeps the text verbatim, without
      // trimming, so string values keep their blanks.
      if (IsBinary(type)) {
        TBytes bytes;
        if (!Base64Decode(text, bytes)) return bad();
        return Variant(std::move(bytes));
      }
      return Variant(text);
  }
}

// XML 1.0 names: a letter, '_' or any non-ASCII byte first, then also digits, '.' and '-'.
bool IsXmlName(const std::string &s) {
  // An empty name is not usable.
  if (s.empty()) return false;
  auto start = [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
  };
  if (!start(static_cast<unsigned char>(s[0]))) return false;
  for (unsigned char c : s)
    if (!start(c) && !(c >= '0' && c <= '9') && c != '.' && c != '-') return false;
  // Names starting with "xml" in any case are also refused, so a field called XmlData gets a
  // made-up attribute name.
  return !StartsText("xml", s);
}

// Also used as a column's attribute name would clash with it, which is why DataPacketToXml renames
// a field called RowState.
const char RowStateAttr[] = "RowState";

// The row states the format defines; any other number is an invalid packet, since a writer
// could not write it back in a form a reader accepts.
bool IsRowState(int64_t state) {
  return state == rowUnmodified || state == rowOriginal || state == rowDeleted ||
         state == rowInserted || state == rowModified;
}
// The PARAMS attribute that carries the change log. A packet property of this name is never
// written as it is: it is replaced by the computed log, and on reading it is taken out of
// Properties.
const char ChangeLogParam[] = "CHANGE_LOG";

// Other writers spell the format's attribute names in other letter cases.
pugi::xml_attribute Attr(const pugi::xml_node &node, const char *name) {
  // Tries the exact name first, then any case; returns a null attribute (false) when there is
  // none.
  if (auto a = node.attribute(name)) return a;
  for (auto a : node.attributes())
    if (SameText(a.name(), name)) return a;
  return {};
}

// CHANGE_LOG: one triple per change in the order made: the changed row, the row of its
// original values (0: none) and the row state; rows count from 1.
std::string ChangeLogText(const TDataPacket &packet) {
  // Uses the packet's own change order if it has one. Otherwise it takes every row that is neither
  // unmodified nor an original, in row order.
  std::vector<int> order = packet.ChangeLog;
  if (order.empty())
    for (size_t i = 0; i < packet.Rows.size(); ++i)
      if (packet.Rows[i].RowState != rowUnmodified && packet.Rows[i].RowState != rowOriginal)
        order.push_back(static_cast<int>(i));
  std::string text;
  for (int i : order) {
    // Indexes outside the rows are skipped without error.
    if (i < 0 || static_cast<size_t>(i) >= packet.Rows.size()) continue;
    const int state = packet.Rows[static_cast<size_t>(i)].RowState;
    // The original is taken to be the row just before, when that row is rowOriginal and this state
    // has the rowModified bit. Rows [original, modified] with order {1} give "2 1 state".
    const bool hasOriginal = (state & rowModified) && i > 0 && packet.Rows[static_cast<size_t>(i - 1)].RowState == rowOriginal;
    if (!text.empty()) text += ' ';
    text += IntToStr(i + 1) + ' ' + IntToStr(hasOriginal ? i : 0) + ' ' + IntToStr(state);
  }
  return text;
}

// Reads CHANGE_LOG into the packet's change order; rows without a state of their own take
// the log's. A malformed log is an invalid packet.
void ReadChangeLog(const std::string &text, TDataPacket &packet, const std::vector<bool> &hasState) {
  // Splits on whitespace; a token that is not an integer makes the packet invalid.
  std::vector<int64_t> numbers;
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t start = rest.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const size_t end = std::min(rest.find_first_of(" \t\r\n"), rest.size());
    int64_t n;
    if (!TryStrToInt64(rest.substr(0, end), n)) DatabaseError(DBClientConsts::SInvalidDataPacket);
    numbers.push_back(n);
    rest.remove_prefix(end);
  }
  // Only whole triples are accepted.
  if (numbers.size() % 3 != 0) DatabaseError(DBClientConsts::SInvalidDataPacket);
  const int64_t rows = static_cast<int64_t>(packet.Rows.size());
  for (size_t k = 0; k < numbers.size(); k += 3) {
    const int64_t row = numbers[k], original = numbers[k + 1], state = numbers[k + 2];
    if (row < 1 || row > rows || original < 0 || original > rows || !IsRowState(state))
      DatabaseError(DBClientConsts::SInvalidDataPacket);
    // A row's own RowState attribute wins over the state the log gives it.
    if (!hasState[static_cast<size_t>(row - 1)]) packet.Rows[static_cast<size_t>(row - 1)].RowState = static_cast<int>(state);
    if (original > 0 && !hasState[static_cast<size_t>(original - 1)])
      packet.Rows[static_cast<size_t>(original - 1)].RowState = rowOriginal;
    // The change order is kept 0-based, while the text counts from 1.
    packet.ChangeLog.push_back(static_cast<int>(row - 1));
  }
}

}  // namespace

// Null and Empty pass unchanged. Every other value becomes the Variant kind TextToValue builds for
// the same type: int, long long, double, BCD, date-time, SQL timestamp, bytes or string.
Variant NormalizePacketValue(TFieldType type, const Variant &value) {
  if (value.IsEmptyOrNull()) return value;
  switch (type) {
    case ftBoolean: return Variant(value.AsBoolean());
    case ftSmallint: case ftShortint: case ftByte: case ftWord: case ftInteger: case ftAutoInc:
      return Variant(static_cast<int>(value.AsInteger()));
    case ftLargeint: case ftLongWord:
      return Variant(static_cast<long long>(value.AsInt64()));
    case ftFloat: case ftCurrency: case ftSingle: case ftExtended:
      return Variant(value.AsDouble());
    case ftBCD: case ftFMTBcd: return Variant(value.AsBcd());
    case ftDate: case ftTime: case ftDateTime: return Variant(value.AsDateTime());
    case ftTimeStamp: case ftOraTimeStamp: case ftTimeStampOffset:
      return Variant(value.AsSQLTimeStamp());
    default:
      if (IsBinary(type)) return value.VarType() == varBytes ? value : Variant(value.AsBytes());
      return value.VarType() == varString ? value : Variant(value.AsString());
  }
}

namespace {

// XML 1.0 allows no control character but TAB, LF and CR (not even as a character reference),
// nor U+FFFE and U+FFFF; those, and bytes that are not UTF-8, become U+FFFD, so the document
// always parses. TAB, LF and CR stay and are written as character references.
std::string XmlSafeText(const std::string &text) {
  static constexpr const char *Replacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  // Bytes are read as unsigned so values of 0x80 and above compare as such.
  const auto *p = reinterpret_cast<const unsigned char *>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') out += Replacement; else out += char(c);
      ++i;
      continue;
    }
    // Ill-formed bytes, and the two non-characters XML does not allow.
    const TUtf8Step step = Utf8Step(text, i);
    if (step.WellFormed && step.CodePoint != 0xFFFE && step.CodePoint != 0xFFFF) out.append(text, i, step.Length);
    else out += Replacement;
    i += step.Length;
  }
  return out;
}

}  // namespace

// The document is built in one pass: the declaration, DATAPACKET, METADATA with FIELDS and then
// PARAMS, and ROWDATA with one ROW per packet row. The result is the serialised text.
std::string DataPacketToXml(const TDataPacket &packet) {
  pugi::xml_document doc;
  auto decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  decl.append_attribute("standalone") = "yes";
  auto root = doc.append_child("DATAPACKET");
  root.append_attribute("Version") = "2.0";
  auto fields = root.append_child("METADATA").append_child("FIELDS");

  // The attribute name of each column: the field name when it is a usable XML name distinct
  // from the row-state attribute, else a made-up name with the real one in fieldname.
  std::vector<std::string> attrNames;
  // The mapped type of each column, used later when its values are turned into text.
  std::vector<TFieldType> stored;
  for (size_t i = 0; i < packet.Fields.size(); ++i) {
    const TPacketField &f = packet.Fields[i];
    TFieldType t = StoredType(f.DataType);
    const TXmlType *xt = XmlTypeOf(t);
    // A field without an XML form raises before any text is returned, so no part of a packet is
    // ever produced.
    if (!xt) DatabaseErrorFmt(DBClientConsts::SUnmappedFieldType, {f.Name, FieldTypeName(f.DataType)});
    stored.push_back(t);
    // A made-up name is one that no column uses, neither as its attribute nor as its name, so
    // no two columns share an attribute and the packet reads back column for column.
    auto taken = [&](const std::string &name) {
      for (const auto &a : attrNames)
        if (a == name) return true;
      return false;
    };
    auto named = [&](const std::string &name) {
      for (const auto &other : packet.Fields)
        if (other.Name == name) return true;
      return false;
    };
    std::string attr = f.Name;
    // A field named "Order Date" in the third column has a space, so it becomes FIELD_3. If
    // another field is literally named FIELD_3, the name becomes FIELD_3_1 and the suffix keeps
    // counting up.
    if (!IsXmlName(attr) || attr == RowStateAttr || taken(attr)) {
      attr = "FIELD_" + IntToStr(int64_t(i + 1));
      for (int n = 1; taken(attr) || named(attr); ++n)
        attr = "FIELD_" + IntToStr(int64_t(i + 1)) + "_" + IntToStr(n);
    }
    attrNames.push_back(attr);

    auto node = fields.append_child("FIELD");
    node.append_attribute("attrname") = attr.c_str();
    // The real name travels in fieldname only when it differs from the attribute. It passes
    // through XmlSafeText, so control characters in it come back changed.
    if (attr != f.Name) node.append_attribute("fieldname") = XmlSafeText(f.Name).c_str();
    node.append_attribute("fieldtype") = xt->FieldType;
    if (IsBcdType(t)) {
      // DECIMALS takes Size and WIDTH takes Precision; the reader swaps them back the same way.
      node.append_attribute("DECIMALS") = f.Size;
      node.append_attribute("WIDTH") = f.Precision;
    } else if (HasWidth(t)) {
      // Wide types give WIDTH in bytes, so Size 20 is written as 40 and read back as 20.
      node.append_attribute("WIDTH") = IsWideType(t) ? f.Size * 2 : f.Size;
    }
    if (xt->SubType) node.append_attribute("SUBTYPE") = xt->SubType;
    if (f.Required) node.append_attribute("required") = "true";
    if (f.ReadOnly) node.append_attribute("readonly") = "true";
    // Only flags that differ from the defaults are written; a missing PROVFLAGS reads back as
    // DefaultProviderFlags.
    if (!(f.ProviderFlags == DefaultProviderFlags))
      node.append_attribute("PROVFLAGS") = static_cast<unsigned>(f.ProviderFlags.Bits());
  }
  // root.child finds the METADATA node created above, so PARAMS follows FIELDS inside it.
  auto params = root.child("METADATA").append_child("PARAMS");
  // Properties whose names are not XML names are dropped.
  for (const auto &[name, value] : packet.Properties)
    if (!SameText(name, ChangeLogParam) && IsXmlName(name))
      params.append_attribute(name.c_str()) = XmlSafeText(value).c_str();
  const std::string changeLog = ChangeLogText(packet);
  // When there are no changes, the CHANGE_LOG attribute is left out.
  if (!changeLog.empty()) params.append_attribute(ChangeLogParam) = changeLog.c_str();

  auto rows = root.append_child("ROWDATA");
  for (const TPacketRow &row : packet.Rows) {
    auto node = rows.append_child("ROW");
    // Unmodified rows carry no RowState, and the reader treats such a row as having no state of
    // its own, which the change log may then fill in.
    if (row.RowState != rowUnmodified) node.append_attribute(RowStateAttr) = row.RowState;
    // Bounded by both counts, so a row with extra values has them ignored and a short row writes
    // what it has.
    for (size_t i = 0; i < packet.Fields.size() && i < row.Values.size(); ++i) {
      const Variant &v = row.Values[i];
      // Null and Empty values leave no attribute; the reader fills missing attributes with Null,
      // so Empty comes back as Null.
      if (v.IsEmptyOrNull()) continue;
      node.append_attribute(attrNames[i].c_str()) =
          XmlSafeText(ValueToText(packet.Fields[i], stored[i], v)).c_str();
    }
  }

  std::ostringstream out;
  // format_raw writes no indentation. format_no_declaration stops pugixml from adding its own
  // declaration, so the one built above, with standalone, is the one written.
  doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}

// The reverse of DataPacketToXml. Malformed XML, missing DATAPACKET or METADATA, unknown types and
// invalid values or states all raise. A missing FIELDS or ROWDATA gives empty lists.
TDataPacket DataPacketFromXml(const std::string &xml) {
  pugi::xml_document doc;
  // encoding_auto lets pugixml pick the encoding from a BOM or the declaration.
  pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default,
                                                  pugi::encoding_auto);
  if (!parsed) DatabaseErrorFmt(DBClientConsts::SInvalidPacketXml, {std::string(parsed.description())});
  auto root = doc.child("DATAPACKET");
  auto metadata = root.child("METADATA");
  if (!root || !metadata) DatabaseError(DBClientConsts::SInvalidDataPacket);

  TDataPacket packet;
  std::vector<std::string> attrNames;
  for (auto node : metadata.child("FIELDS").children("FIELD")) {
    TPacketField f;
    std::string attr = Attr(node, "attrname").as_string();
    // Without a fieldname attribute, the attribute name is the field name.
    f.Name = Attr(node, "fieldname") ? Attr(node, "fieldname").as_string() : attr;
    // Two columns of one attribute would both read its values.
    if (attr.empty() || std::find(attrNames.begin(), attrNames.end(), attr) != attrNames.end())
      DatabaseError(DBClientConsts::SInvalidDataPacket);
    std::string type = Attr(node, "fieldtype").as_string();
    std::string subtype = Attr(node, "SUBTYPE").as_string();
    int width = Attr(node, "WIDTH").as_int();
    f.DataType = ftUnknown;
    // Takes the first entry whose fieldtype matches and whose SUBTYPE matches; an entry without a
    // sub-type only matches an empty SUBTYPE.
    for (const auto &t : XmlTypes) {
      if (!SameText(type, t.FieldType)) continue;
      bool same = t.SubType ? SameText(subtype, t.SubType) : subtype.empty();
      if (same) { f.DataType = t.Type; break; }
    }
    // Sub-types this format knows but that change nothing here.
    if (f.DataType == ftUnknown && SameText(type, "bin.hex") && subtype.empty())
      f.DataType = width > 0 ? ftBytes : ftBlob;
    // A known fieldtype with a SUBTYPE not in the table falls back to that fieldtype's entry
    // without a sub-type: "i4" with an unknown SUBTYPE reads as ftInteger, and "bin.hex" reads as
    // ftBytes.
    if (f.DataType == ftUnknown) {
      for (const auto &t : XmlTypes)
        if (SameText(type, t.FieldType) && !t.SubType) { f.DataType = t.Type; break; }
    }
    // Only a fieldtype that is not in the table at all gets this far.
    if (f.DataType == ftUnknown)
      DatabaseErrorFmt(DBClientConsts::SUnknownPacketFieldType,
                       {f.Name, subtype.empty() ? type : type + "/" + subtype});
    if (IsBcdType(f.DataType)) {
      f.Precision = width;
      f.Size = Attr(node, "DECIMALS").as_int();
    } else if (HasWidth(f.DataType)) {
      // Wide types halve WIDTH back into characters; other widthed types take it as it is.
      f.Size = IsWideType(f.DataType) ? width / 2 : width;
    }
    f.Required = Attr(node, "required").as_bool();
    f.ReadOnly = Attr(node, "readonly").as_bool();
    auto flags = Attr(node, "PROVFLAGS");
    // A missing PROVFLAGS gives the default flags.
    f.ProviderFlags = flags ? TProviderFlags::FromBits(flags.as_uint() & 0x3F) : DefaultProviderFlags;
    // Kept parallel to Fields, so column i is read from attrNames[i].
    attrNames.push_back(attr);
    packet.Fields.push_back(std::move(f));
  }
  std::string changeLog;
  bool hasChangeLog = false;
  // All other PARAMS attributes become properties, in document order and with the names as
  // written.
  for (auto a : metadata.child("PARAMS").attributes()) {
    if (SameText(a.name(), ChangeLogParam)) {
      changeLog = a.value();
      hasChangeLog = true;
    } else {
      packet.Properties.emplace_back(a.name(), a.value());
    }
  }

  std::vector<bool> hasState;
  for (auto node : root.child("ROWDATA").children("ROW")) {
    TPacketRow row;
    auto state = Attr(node, RowStateAttr);
    // Kept parallel to Rows, so ReadChangeLog can tell which rows already have a state.
    hasState.push_back(static_cast<bool>(state));
    if (state) {
      int64_t n;
      // The attribute text is trimmed and must be one of the format's row states.
      if (!TryStrToInt64(Trim(state.value()), n) || !IsRowState(n))
        DatabaseError(DBClientConsts::SInvalidDataPacket);
      row.RowState = static_cast<int>(n);
    }
    // Every column starts as Null, and only the attributes present overwrite it.
    row.Values.assign(packet.Fields.size(), Variant::Null());
    for (size_t i = 0; i < packet.Fields.size(); ++i) {
      // Column attributes are looked up by exact name, unlike the format's own attributes, which
      // go through Attr.
      auto a = node.attribute(attrNames[i].c_str());
      if (a) row.Values[i] = TextToValue(packet.Fields[i], packet.Fields[i].DataType, a.value());
    }
    packet.Rows.push_back(std::move(row));
  }
  // The log is applied after all rows are read, so its row numbers can be checked against the full
  // row count.
  if (hasChangeLog) ReadChangeLog(changeLog, packet, hasState);
  return packet;
}

void SaveDataPacketToFile(const TDataPacket &packet, const std::string &fileName) {
  // The whole XML text is built before the file is written, so a field without an XML form raises
  // before the file is touched.
  WriteFileAtomically(fileName, DataPacketToXml(packet));
}

TDataPacket LoadDataPacketFromFile(const std::string &fileName) {
  // The whole file is read into memory first, then parsed with DataPacketFromXml's checks.
  return DataPacketFromXml(ReadFileToString(fileName));
}

}  // namespace Plexaro
