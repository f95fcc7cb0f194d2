// SQLite's types: declared types become field types, stored values become the Variants of
// those field types, and bound Variants become stored values. Dates and times are stored as
// SQLite's own text forms ("YYYY-MM-DD HH:MM:SS.SSS"), so its date functions read them.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/dbx/drivers/sqlite/Driver.h"
#include "platform/rtl/Utf8.h"

namespace Plexaro::Dbx {

namespace {

struct ParsedType {
  std::string Base;       // upper case, single blanks
  std::vector<int> Args;  // the numbers in parentheses
};

// Normalises a declared type. The text is trimmed and upper-cased, and each run of bytes at or
// below a space inside the name becomes one space, so " unsigned   big int " gives Base "UNSIGNED
// BIG INT". The text between the first "(" and the next ")" is split at commas. Each trimmed part
// that parses as an integer from 0 to 999999999 is kept, so "decimal( 10 , 2 )" gives Args 10 and
// 2. A part that does not parse is dropped.
ParsedType ParseType(std::string_view declared) {
  ParsedType p;
  const std::string upper = UpperCase(Trim(declared));
  const size_t paren = upper.find('(');
  bool blank = false;
  // substr(0, npos) takes the whole text when there is no parenthesis.
  for (char c : std::string_view(upper).substr(0, paren)) {
    if (static_cast<unsigned char>(c) <= ' ') {
      // A blank counts only after a name character has been kept, and it is written only before
      // the next character, so blanks before "(" disappear.
      blank = !p.Base.empty();
      continue;
    }
    if (blank) p.Base.push_back(' ');
    blank = false;
    p.Base.push_back(c);
  }
  if (paren != std::string::npos) {
    const size_t close = upper.find(')', paren);
    // Without a ")" the numbers run to the end of the text.
    std::string inner = upper.substr(paren + 1, close == std::string::npos ? std::string::npos : close - paren - 1);
    size_t start = 0;
    while (start <= inner.size()) {
      const size_t comma = inner.find(',', start);
      const std::string part = Trim(inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      int64_t v = 0;
      // The upper bound keeps the cast to int in range.
      if (TryStrToInt64(part, v) && v >= 0 && v < 1000000000) p.Args.push_back(static_cast<int>(v));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return p;
}

bool OneOf(const std::string &base, std::initializer_list<const char *> names) {
  for (const char *n : names)
    if (base == n) return true;
  return false;
}

bool Has(const std::string &base, const char *part) { return base.find(part) != std::string::npos; }

// Builds a mapped type; size, precision and scale default to 0 when left out.
SqliteDeclaredType Typed(TFieldType type, int size = 0, int precision = 0, int scale = 0) {
  return SqliteDeclaredType{type, size, precision, scale};
}

// Throws with the column's name and field type; every conversion below calls it for a value it
// cannot read.
[[noreturn]] void Unreadable(const ColumnDesc &column) {
  throw EConvertError(std::string(SqliteDriverName) + ": a value of column \"" + column.Name + "\" cannot be read as " +
                      FieldTypeName(column.DataType));
}

// Julian day numbers (SQLite's numeric time form) to and from the date-time scale.
constexpr double JulianDayOfDateTimeZero = 2415018.5;

// A time stamp as SQLite's text of the bound type (date, time or both) into out (40 bytes);
// its length.
size_t StampText(const TSQLTimeStamp &ts, TFieldType type, char *out) {
  char *at = out;
  // Writes v in decimal, zero-padded on the left to at least width digits: put(7, 2) writes "07",
  // put(123, 2) writes "123".
  auto put = [&at](unsigned v, int width) {
    char digits[12];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0 && n < 11);
    for (int k = n; k < width; ++k) *at++ = '0';
    while (n > 0) *at++ = digits[--n];
  };
  // Every type but ftTime starts with the date, with the year padded to four digits and month and
  // day to two. ftDate stops after the day; any other type adds a blank and the time.
  if (type != ftTime) {
    // A negative year gets a sign and at least three digits, so -44 becomes "-044".
    if (ts.Year < 0) *at++ = '-';
    put(static_cast<unsigned>(ts.Year < 0 ? -ts.Year : ts.Year), ts.Year < 0 ? 3 : 4);
    *at++ = '-';
    put(ts.Month, 2);
    *at++ = '-';
    put(ts.Day, 2);
    if (type == ftDate) return static_cast<size_t>(at - out);
    *at++ = ' ';
  }
  put(ts.Hour, 2);
  *at++ = ':';
  put(ts.Minute, 2);
  *at++ = ':';
  put(ts.Second, 2);
  // Fractions are written as milliseconds, keeping only their last three digits: 5 gives ".005",
  // 1234 gives ".234", and 0 writes no dot at all.
  if (ts.Fractions != 0) {
    *at++ = '.';
    put(ts.Fractions % 1000, 3);
  }
  return static_cast<size_t>(at - out);
}

// Reads exactly n ASCII digits from position i into out. On a non-digit or too short text it
// returns false and leaves i and out untouched.
bool Digits(std::string_view s, size_t &i, size_t n, int &out) {
  if (i + n > s.size()) return false;
  int v = 0;
  for (size_t k = 0; k < n; ++k) {
    const char c = s[i + k];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  i += n;
  out = v;
  return true;
}

// "YYYY-MM-DD", "HH:MM[:SS[.fff]]" or both joined by a blank or "T", optionally ending in "Z".
// Fractions beyond the millisecond are cut off.
bool ParseStamp(std::string_view text, TSQLTimeStamp &ts, bool &hasDate, bool &hasTime) {
  std::string_view s = text;
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  size_t i = 0;
  hasDate = hasTime = false;
  ts = TSQLTimeStamp{};
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, ms = 0;
  // A date is recognised only by dashes at positions 4 and 7. A date that then fails the digit or
  // calendar checks rejects the whole text, and the text is not retried as a time.
  if (s.size() >= 10 && s[4] == '-' && s[7] == '-') {
    size_t j = 0;
    if (!Digits(s, j, 4, y) || s[j++] != '-' || !Digits(s, j, 2, mo) || s[j++] != '-' || !Digits(s, j, 2, d)) return false;
    if (!IsValidDate(y, mo, d)) return false;
    hasDate = true;
    i = 10;
    // A single blank or "T" may separate the date from the time.
    if (i < s.size() && (s[i] == ' ' || s[i] == 'T')) ++i;
  }
  // The time needs a two-digit hour and minute; seconds and a fraction are optional.
  if (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    if (!Digits(s, i, 2, h) || i >= s.size() || s[i++] != ':' || !Digits(s, i, 2, mi)) return false;
    if (i < s.size() && s[i] == ':') {
      ++i;
      if (!Digits(s, i, 2, se)) return false;
      if (i < s.size() && s[i] == '.') {
        ++i;
        // The first fraction digit weighs 100, the second 10 and the third 1. Then scale drops to
        // 0, so ".5" gives 500 and ".1234" gives 123.
        int scale = 100;
        const size_t start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
          ms += (s[i] - '0') * scale;
          scale /= 10;
          ++i;
        }
        // A dot with no digits after it is rejected.
        if (i == start) return false;
      }
    }
    if (h > 23 || mi > 59 || se > 59) return false;
    hasTime = true;
  }
  if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) ++i;
  // Anything left after an optional trailing "Z" fails, and so does text with neither a date nor a
  // time. A time alone leaves the date fields at zero.
  if (i != s.size() || !(hasDate || hasTime)) return false;
  ts.Year = static_cast<int16_t>(y);
  ts.Month = static_cast<uint16_t>(mo);
  ts.Day = static_cast<uint16_t>(d);
  ts.Hour = static_cast<uint16_t>(h);
  ts.Minute = static_cast<uint16_t>(mi);
  ts.Second = static_cast<uint16_t>(se);
  ts.Fractions = static_cast<uint32_t>(ms);
  return true;
}

TSQLTimeStamp StoredStamp(const Variant &stored, const ColumnDesc &column, bool &hasDate) {
  switch (stored.VarType()) {
    case varString: {
      TSQLTimeStamp ts;
      bool hasTime = false;
      if (!ParseStamp(stored.AsString(), ts, hasDate, hasTime)) Unreadable(column);
      return ts;
    }
    case varInt64:
    case varDouble: {
      hasDate = true;
      return DateTimeToSQLTimeStamp(TDateTime(stored.AsDouble() - JulianDayOfDateTimeZero));
    }
    default:
      // Unreadable never returns, so no value is needed after the switch.
      Unreadable(column);
  }
}

// A real counts only when it has no fraction and lies within ±9.2e18, which is inside the int64
// range: 3.0 gives 3, while 3.5 throws. Text is trimmed and must parse whole.
int64_t StoredInteger(const Variant &stored, const ColumnDesc &column) {
  switch (stored.VarType()) {
    case varInt64:
      return stored.AsInt64();
    case varDouble: {
      const double d = stored.AsDouble();
      if (std::trunc(d) != d || d < -9.2e18 || d > 9.2e18) Unreadable(column);
      return static_cast<int64_t>(d);
    }
    case varString: {
      int64_t v = 0;
      if (!TryStrToInt64(Trim(stored.AsString()), v)) Unreadable(column);
      return v;
    }
    default:
      Unreadable(column);
  }
}

TBytes BytesOf(const std::string &s) { return TBytes(s.begin(), s.end()); }

}  // namespace

// Exact names are tried first, then SQLite's affinity substrings. For example, "FLOATING POINT"
// matches no exact name but contains "INT", so it maps to ftLargeint.
SqliteDeclaredType MapDeclaredType(std::string_view declared) {
  const ParsedType t = ParseType(declared);
  const std::string &b = t.Base;
  // A blank or missing declaration gives the default result, the same as a name that no rule below
  // matches.
  if (b.empty()) return {};
  // n is the first number, for example 20 in VARCHAR(20), or 0 when there is none.
  const int n = t.Args.empty() ? 0 : t.Args[0];
  if (OneOf(b, {"INT", "INTEGER", "MEDIUMINT"})) return Typed(ftInteger);
  if (OneOf(b, {"BIGINT", "INT8", "UNSIGNED BIG INT"})) return Typed(ftLargeint);
  if (OneOf(b, {"SMALLINT", "INT2", "TINYINT"})) return Typed(ftSmallint);
  if (OneOf(b, {"REAL", "DOUBLE", "DOUBLE PRECISION", "FLOAT"})) return Typed(ftFloat);
  // Without numbers, DECIMAL or NUMERIC gives the default result; "NUMERIC(10,2)" gives ftFMTBcd
  // with precision 10 and scale 2.
  if (OneOf(b, {"DECIMAL", "NUMERIC"}))
    return t.Args.empty() ? SqliteDeclaredType{} : Typed(ftFMTBcd, 0, n, t.Args.size() > 1 ? t.Args[1] : 0);
  // A length above 0 gives a string of that size; no length gives a memo.
  if (OneOf(b, {"VARCHAR", "NVARCHAR", "VARCHAR2", "CHARACTER VARYING", "VARYING CHARACTER", "NATIVE CHARACTER"}))
    return n > 0 ? Typed(ftString, n) : Typed(ftMemo);
  if (OneOf(b, {"CHAR", "CHARACTER", "NCHAR"})) return n > 0 ? Typed(ftFixedChar, n) : Typed(ftMemo);
  if (OneOf(b, {"TEXT", "CLOB"})) return Typed(ftMemo);
  if (b == "BLOB") return Typed(ftBlob);
  if (OneOf(b, {"BOOLEAN", "BOOL"})) return Typed(ftBoolean);
  if (b == "DATE") return Typed(ftDate);
  if (b == "TIME") return Typed(ftTime);
  if (OneOf(b, {"TIMESTAMP", "DATETIME"})) return Typed(ftTimeStamp);
  // Any other name: SQLite's affinity rules, in their order.
  if (Has(b, "INT")) return Typed(ftLargeint);
  if (Has(b, "CHAR") || Has(b, "CLOB") || Has(b, "TEXT")) return n > 0 ? Typed(ftString, n) : Typed(ftMemo);
  if (Has(b, "BLOB")) return Typed(ftBlob);
  // The substrings catch names such as "FLOAT4" or "DOUBLEVAL", provided no earlier rule took
  // them.
  if (Has(b, "REAL") || Has(b, "FLOA") || Has(b, "DOUB")) return Typed(ftFloat);
  return {};
}

// Only the word INTEGER, in any case and with surrounding blanks, qualifies; "INT" or "BIGINT" do
// not.
bool IsRowidType(std::string_view declared) { return SameText(Trim(declared), "INTEGER"); }

ColumnDesc TypeFromValues(const std::vector<Row> &rows, size_t column) {
  // The most general storage class among the values decides: blob, text, real, integer.
  int rank = 0;
  // longest counts the UTF-8 characters of text values and starts at 1, so a column holding only
  // NULLs becomes a string of size 1.
  int longest = 1;
  for (const Row &row : rows) {
    const Variant &v = row[column];
    switch (v.VarType()) {
      case varInt64: rank = std::max(rank, 1); break;
      case varDouble: rank = std::max(rank, 2); break;
      case varString:
        rank = std::max(rank, 3);
        longest = std::max(longest, Utf8CharCount(v.AsString()));
        break;
      case varBytes: rank = 4; break;
      default: break;
    }
  }
  ColumnDesc c;
  // Values 3 and 2.5 give rank 2, so ftFloat. Values 7 and "abc" give rank 3, so a string of size
  // 3.
  switch (rank) {
    case 1: c.DataType = ftLargeint; break;
    case 2: c.DataType = ftFloat; break;
    case 4: c.DataType = ftBlob; break;
    default:
      // Text (or only NULLs): a string as long as the longest value; very long text is a memo.
      if (longest > 32767) {
        c.DataType = ftMemo;
      } else {
        c.DataType = ftString;
        c.Size = longest;
      }
      break;
  }
  return c;
}

// Copies the value in its own storage class. The text length comes from sqlite3_column_bytes, so
// bytes after a zero byte are kept. A null pointer gives an empty string or empty bytes.
Variant StoredValue(sqlite3_stmt *stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
      return Variant(static_cast<int64_t>(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
      return Variant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
      const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
      return Variant(std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, column))));
    }
    case SQLITE_BLOB: {
      const auto *data = static_cast<const uint8_t *>(sqlite3_column_blob(stmt, column));
      const int size = sqlite3_column_bytes(stmt, column);
      return Variant(data ? TBytes(data, data + size) : TBytes());
    }
    default:
      return Variant::Null();
  }
}

Variant ColumnValue(sqlite3_stmt *stmt, int index, const ColumnDesc &column) {
  // The common pairs of declared type and storage class straight from SQLite's own value (one
  // look-up of the column, no lock per part of it); the others through the stored value's
  // general reading.
  sqlite3_value *value = sqlite3_column_value(stmt, index);
  const int storage = sqlite3_value_type(value);
  // NULL reads as Null whatever the field type.
  if (storage == SQLITE_NULL) return Variant::Null();
  const auto text = [value] {
    const auto *chars = reinterpret_cast<const char *>(sqlite3_value_text(value));
    // The byte count is read only when there is a text pointer; without one the view is empty.
    return std::string_view(chars ? chars : "", chars ? static_cast<size_t>(sqlite3_value_bytes(value)) : 0);
  };
  switch (column.DataType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      if (storage == SQLITE_INTEGER) {
        const int64_t v = sqlite3_value_int64(value);
        // Small integer types yield an int32 when the value fits and an int64 otherwise.
        if (v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<int32_t>(v));
        return Variant(v);
      }
      break;
    case ftLargeint:
      if (storage == SQLITE_INTEGER) return Variant(static_cast<int64_t>(sqlite3_value_int64(value)));
      break;
    case ftFloat:
      // A float column also takes integer storage, which SQLite converts to a double.
      if (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER) return Variant(sqlite3_value_double(value));
      break;
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftMemo:
    case ftWideMemo:
      if (storage == SQLITE_TEXT) return Variant(std::string(text()));
      break;
    case ftTimeStamp:
      if (storage == SQLITE_TEXT) {
        TSQLTimeStamp ts;
        bool hasDate = false, hasTime = false;
        // A time stamp stored as text must carry a date; a time alone throws.
        if (!ParseStamp(text(), ts, hasDate, hasTime) || !hasDate) Unreadable(column);
        return Variant(ts);
      }
      break;
    default:
      break;
  }
  // Every other pairing, such as ftDate or a float column holding text, goes through ReadValue on
  // the stored value.
  return ReadValue(StoredValue(stmt, index), column);
}

Variant ReadValue(const Variant &stored, const ColumnDesc &column) {
  // NULL passes unchanged whatever the field type.
  if (stored.IsNull()) return stored;
  switch (column.DataType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc: {
      const int64_t v = StoredInteger(stored, column);
      if (v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<int32_t>(v));
      return Variant(v);  // never cut down: the field decides what it can hold
    }
    case ftLargeint:
      return Variant(StoredInteger(stored, column));
    case ftFloat: {
      if (stored.VarType() == varString) {
        double d = 0;
        if (!TryStrToFloat(Trim(stored.AsString()), d)) Unreadable(column);
        return Variant(d);
      }
      if (stored.VarType() == varBytes) Unreadable(column);
      return Variant(stored.AsDouble());
    }
    case ftBoolean: {
      if (stored.VarType() == varString) {
        const std::string s = Trim(stored.AsString());
        // Text booleans are "true" or "false" in any case, or "1" or "0", after trimming; any
        // other text throws. Numbers are true when non-zero, so 0.5 gives true.
        if (SameText(s, "true") || s == "1") return Variant(true);
        if (SameText(s, "false") || s == "0") return Variant(false);
        Unreadable(column);
      }
      if (stored.VarType() == varBytes) Unreadable(column);
      return Variant(stored.AsDouble() != 0);
    }
    case ftFMTBcd:
    case ftBCD: {
      switch (stored.VarType()) {
        case varInt64: return Variant(TBcd::FromInt64(stored.AsInt64()));
        case varDouble: return Variant(TBcd::FromDouble(stored.AsDouble()));
        case varString: {
          TBcd b;
          if (!TBcd::TryFromString(stored.AsString(), b)) Unreadable(column);
          return Variant(b);
        }
        default: Unreadable(column);
      }
    }
    case ftDate: {
      bool hasDate = false;
      const TSQLTimeStamp ts = StoredStamp(stored, column, hasDate);
      if (!hasDate) Unreadable(column);
      return Variant(EncodeDate(ts.Year, ts.Month, ts.Day));
    }
    case ftTime: {
      bool hasDate = false;
      // ftTime accepts text with or without a date and uses only the time fields, with the
      // fractions as milliseconds.
      const TSQLTimeStamp ts = StoredStamp(stored, column, hasDate);
      return Variant(EncodeTime(ts.Hour, ts.Minute, ts.Second, static_cast<int>(ts.Fractions)));
    }
    case ftDateTime: {
      bool hasDate = false;
      // ftDateTime also accepts a time alone, whose date fields are then zero.
      return Variant(SQLTimeStampToDateTime(StoredStamp(stored, column, hasDate)));
    }
    case ftTimeStamp: {
      bool hasDate = false;
      const TSQLTimeStamp ts = StoredStamp(stored, column, hasDate);
      if (!hasDate) Unreadable(column);
      return Variant(ts);
    }
    case ftBlob:
    case ftBytes:
    case ftVarBytes:
    case ftGraphic:
    case ftTypedBinary:
    case ftOraBlob:
      if (stored.VarType() == varBytes) return stored;
      // Text becomes its bytes unchanged; integers and reals go through AsString.
      if (stored.VarType() == varString) return Variant(BytesOf(stored.AsString()));
      return Variant(BytesOf(stored.AsString()));
    default:  // the string types
      // String types take blob bytes one for one and turn reals into text with FloatToStr.
      if (stored.VarType() == varBytes) {
        const TBytes b = stored.AsBytes();
        return Variant(std::string(b.begin(), b.end()));
      }
      if (stored.VarType() == varDouble) return Variant(FloatToStr(stored.AsDouble()));
      return Variant(stored.AsString());
  }
}

void BindValue(sqlite3_stmt *stmt, int index, const Variant &value, TFieldType type) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, which the stamp's stack buffer
  // relies on.
  auto text = [&](std::string_view s) {
    return sqlite3_bind_text64(stmt, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  };
  auto stamp = [&](const TSQLTimeStamp &ts) {
    char buffer[40];
    return text(std::string_view(buffer, StampText(ts, type, buffer)));
  };
  // For a binary field type, string values bind as blobs rather than text.
  const bool binary = type == ftBlob || type == ftBytes || type == ftVarBytes || type == ftGraphic ||
                      type == ftTypedBinary || type == ftOraBlob;
  int rc = SQLITE_OK;
  switch (value.VarType()) {
    case varEmpty:
    case varNull:
      rc = sqlite3_bind_null(stmt, index);
      break;
    case varBoolean:
      // Booleans bind as 0 or 1.
      rc = sqlite3_bind_int(stmt, index, value.AsBoolean() ? 1 : 0);
      break;
    case varInteger:
    case varInt64:
      rc = sqlite3_bind_int64(stmt, index, value.AsInt64());
      break;
    case varDouble:
      rc = sqlite3_bind_double(stmt, index, value.AsDouble());
      break;
    case varString: {
      const std::string &s = *value.Peek<std::string>();
      rc = binary ? sqlite3_bind_blob64(stmt, index, s.data(), s.size(), SQLITE_TRANSIENT) : text(s);
      break;
    }
    case varDate:
      // Date-times bind as text shaped by the bound field type. ftDate keeps only the date, ftTime
      // only the time, and any other type, ftUnknown included, keeps both.
      rc = stamp(DateTimeToSQLTimeStamp(value.AsDateTime()));
      break;
    case varSQLTimeStamp:
      rc = stamp(*value.Peek<TSQLTimeStamp>());
      break;
    case varFMTBcd:
      // Decimal text: SQLite's numeric affinity stores it as an integer or a real, exactly up
      // to 15 significant digits (README: declared types).
      rc = text(value.AsBcd().ToString());
      break;
    case varBytes: {
      const TBytes &b = *value.Peek<TBytes>();
      // An empty array passes "" rather than a null pointer, because SQLite binds a null data
      // pointer as NULL; an empty blob thus stays apart from NULL.
      rc = sqlite3_bind_blob64(stmt, index, b.empty() ? "" : static_cast<const void *>(b.data()), b.size(),
                               SQLITE_TRANSIENT);
      break;
    }
    default:
      // The message counts parameters from 0, as Bind's index does, while SQLite counts from 1.
      throw EDriverError(std::string(SqliteDriverName) + ": parameter " + IntToStr(index - 1) +
                         " holds a value of a kind that cannot be bound (" + VarTypeName(value.VarType()) + ")");
  }
  // A failed bind is raised through SqliteFail with the statement's own connection.
  if (rc != SQLITE_OK) SqliteFail(sqlite3_db_handle(stmt), rc);
}

// Gives a fixed byte width for each of these field types; any other type, such as strings and
// blobs, uses the size passed in.
int StorageLength(TFieldType type, int size) {
  switch (type) {
    case ftSmallint: return 2;
    case ftInteger: case ftAutoInc: case ftDate: case ftTime: return 4;
    case ftLargeint: case ftFloat: case ftDateTime: return 8;
    case ftBoolean: return 2;
    case ftTimeStamp: return 16;
    case ftFMTBcd: return 34;
    default: return size;
  }
}

}  // namespace Plexaro::Dbx
