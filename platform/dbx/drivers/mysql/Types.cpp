// MySQL's types: result columns and information_schema type names become field types, fetched
// values become the Variants of those field types, and bound Variants become the binary
// protocol's parameter values. Decimals travel as decimal text both ways, so they stay exact.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/dbx/drivers/mysql/Driver.h"

namespace Plexaro::Dbx {

namespace {

// The character-set number that marks a column as binary: such columns map to byte field types,
// and their length counts bytes rather than characters.
constexpr unsigned BinaryCharset = 63;

// The types that BindResult fetches into one 64-bit integer buffer and FetchedValue reads as
// integers. YEAR is one of them, and MySqlTypeName adds " UNSIGNED" only to these.
bool IsIntegerType(enum_field_types t) {
  return t == MYSQL_TYPE_TINY || t == MYSQL_TYPE_SHORT || t == MYSQL_TYPE_INT24 || t == MYSQL_TYPE_LONG ||
         t == MYSQL_TYPE_LONGLONG || t == MYSQL_TYPE_YEAR;
}

// The only field types that ReadValue lets hold a string Variant.
bool IsStringField(TFieldType t) {
  return t == ftString || t == ftFixedChar || t == ftMemo || t == ftWideString || t == ftWideMemo ||
         t == ftFixedWideChar;
}

// Field types whose fetched bytes come back as TBytes and whose string parameters are sent as
// BLOB.
bool IsBinaryField(TFieldType t) {
  return t == ftBlob || t == ftBytes || t == ftVarBytes || t == ftGraphic || t == ftTypedBinary || t == ftOraBlob;
}

// Bytes per character, which turns a display length into characters: length 40 in a charset with
// char_maxlen 4 gives 10. An unknown charset or a zero char_maxlen gives 1, so the length is used
// as it is.
int CharWidth(unsigned charsetnr) {
  if (charsetnr == BinaryCharset) return 1;
  const MARIADB_CHARSET_INFO *cs = mariadb_get_charset_by_nr(charsetnr);
  return cs && cs->char_maxlen > 0 ? static_cast<int>(cs->char_maxlen) : 1;
}

// The float's own shortest text read as a double: 0.1 stays 0.1, not 0.10000000149.
double WidenFloat(float f) {
  // to_chars of a float writes its shortest round-trip text. If from_chars fails, d keeps the
  // plain widened value set just before.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, f);
  double d = f;
  std::from_chars(buf, r.ptr, d);
  return d;
}

// For ftTime the date parts stay zero, and for ftDate the time parts do. Every other type fills
// both. Fractions counts milliseconds: 250 becomes 250000 microseconds, and only the remainder
// below 1000 is kept.
MYSQL_TIME TimeOf(const TSQLTimeStamp &ts, TFieldType type) {
  MYSQL_TIME t{};
  if (type != ftTime) {
    t.year = static_cast<unsigned>(ts.Year);
    t.month = ts.Month;
    t.day = ts.Day;
  }
  if (type != ftDate) {
    t.hour = ts.Hour;
    t.minute = ts.Minute;
    t.second = ts.Second;
    t.second_part = static_cast<unsigned long>(ts.Fractions % 1000) * 1000;
  }
  // The time_type chosen here always matches the buffer type that TimeBufferType picks for the
  // same field type.
  t.time_type = type == ftDate   ? MYSQL_TIMESTAMP_DATE
                : type == ftTime ? MYSQL_TIMESTAMP_TIME
                                 : MYSQL_TIMESTAMP_DATETIME;
  return t;
}

enum_field_types TimeBufferType(TFieldType type) {
  return type == ftDate ? MYSQL_TYPE_DATE : type == ftTime ? MYSQL_TYPE_TIME : MYSQL_TYPE_DATETIME;
}

// A string Variant: ReadValue throws when such a value reaches a column that is not a string
// field.
Variant Text(const std::string &s) { return Variant(s); }

}  // namespace

// Builds a column description from result metadata. The type rules here match MySqlTypeOfName, so
// both routes give the same field type for the same column.
ColumnDesc MySqlColumnOf(const MYSQL_FIELD &f) {
  ColumnDesc c;
  c.Name = f.name ? f.name : "";
  c.TypeName = MySqlTypeName(f);
  c.NotNull = (f.flags & NOT_NULL_FLAG) != 0;
  c.AutoIncrement = (f.flags & AUTO_INCREMENT_FLAG) != 0;
  // With no origin table or column the value is computed, so the column is read-only and gets no
  // base names.
  c.ReadOnly = !f.org_table || !*f.org_table || !f.org_name || !*f.org_name;  // an expression
  if (!c.ReadOnly) {
    c.BaseTable = f.org_table;
    c.BaseColumn = f.org_name;
  }
  const bool binary = f.charsetnr == BinaryCharset;
  const bool unsignedValue = (f.flags & UNSIGNED_FLAG) != 0;
  // The display length in characters, used for the Size of non-binary string columns.
  const int chars = static_cast<int>(f.length / static_cast<unsigned long>(CharWidth(f.charsetnr)));
  switch (f.type) {
    // TINY fits a smallint even when unsigned. An unsigned SHORT (up to 65535) needs 32 bits and
    // an unsigned LONG (up to 4294967295) needs 64, which is why they widen. INT24 fits a signed
    // 32-bit integer either way.
    case MYSQL_TYPE_TINY: case MYSQL_TYPE_YEAR: c.DataType = ftSmallint; break;
    case MYSQL_TYPE_SHORT: c.DataType = unsignedValue ? ftInteger : ftSmallint; break;
    case MYSQL_TYPE_INT24: c.DataType = ftInteger; break;
    case MYSQL_TYPE_LONG: c.DataType = unsignedValue ? ftLargeint : ftInteger; break;
    // BIT values come as bytes, and FetchedValue folds them into one integer.
    case MYSQL_TYPE_LONGLONG: case MYSQL_TYPE_BIT: c.DataType = ftLargeint; break;
    case MYSQL_TYPE_FLOAT: case MYSQL_TYPE_DOUBLE: c.DataType = ftFloat; break;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: {
      // The display width holds the digits, the point (when there is a scale) and the sign.
      c.DataType = ftFMTBcd;
      c.Scale = static_cast<int>(f.decimals);
      // Traced: a signed column with scale 2 and length 12 gives 12 − 1 − 1 = 10. The max keeps
      // the precision at 1 or more.
      c.Precision = std::max(1, static_cast<int>(f.length) - (f.decimals > 0 ? 1 : 0) - (unsignedValue ? 0 : 1));
      break;
    }
    case MYSQL_TYPE_DATE: case MYSQL_TYPE_NEWDATE: c.DataType = ftDate; break;
    case MYSQL_TYPE_TIME: c.DataType = ftTime; break;
    case MYSQL_TYPE_DATETIME: case MYSQL_TYPE_TIMESTAMP: c.DataType = ftTimeStamp; break;
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
      // A binary VARCHAR sizes in bytes. Text sizes in characters, never below 1.
      c.DataType = binary ? ftVarBytes : ftString;
      c.Size = binary ? static_cast<int>(f.length) : std::max(chars, 1);
      break;
    case MYSQL_TYPE_STRING:
      // ENUM and SET can arrive as MYSQL_TYPE_STRING with only a flag to tell them apart. They are
      // variable text, not fixed CHAR.
      if (f.flags & (ENUM_FLAG | SET_FLAG)) {
        c.DataType = ftString;
        c.Size = std::max(chars, 1);
      } else {
        c.DataType = binary ? ftBytes : ftFixedChar;
        c.Size = binary ? static_cast<int>(f.length) : std::max(chars, 1);
      }
      break;
    case MYSQL_TYPE_ENUM: case MYSQL_TYPE_SET:
      c.DataType = ftString;
      c.Size = std::max(chars, 1);
      break;
    case MYSQL_TYPE_TINY_BLOB: case MYSQL_TYPE_BLOB: case MYSQL_TYPE_MEDIUM_BLOB: case MYSQL_TYPE_LONG_BLOB:
      // The blob types get no Size. The charset alone splits bytes from text.
      c.DataType = binary ? ftBlob : ftMemo;
      break;
    case MYSQL_TYPE_JSON: c.DataType = ftMemo; break;
    case MYSQL_TYPE_GEOMETRY: c.DataType = ftBlob; break;
    default:  // NULL and types this driver does not know: their text
      c.DataType = ftString;
      c.Size = std::max(chars, 1);
      break;
  }
  // A whole number the server chooses itself is typed as an auto-increment field, so the
  // data set reads the chosen key back after an insert. That field holds 32 bits: a 64-bit
  // column stays ftLargeint, marked AutoIncrement, so its keys past 2^31 keep their value.
  if (c.AutoIncrement && (c.DataType == ftSmallint || c.DataType == ftInteger)) c.DataType = ftAutoInc;
  return c;
}

// A name not listed here (the default case) leaves the text empty, and an empty name gets no
// UNSIGNED suffix.
std::string MySqlTypeName(const MYSQL_FIELD &f) {
  const bool binary = f.charsetnr == BinaryCharset;
  const char *name = "";
  switch (f.type) {
    case MYSQL_TYPE_TINY: name = "TINYINT"; break;
    case MYSQL_TYPE_SHORT: name = "SMALLINT"; break;
    case MYSQL_TYPE_INT24: name = "MEDIUMINT"; break;
    case MYSQL_TYPE_LONG: name = "INT"; break;
    case MYSQL_TYPE_LONGLONG: name = "BIGINT"; break;
    case MYSQL_TYPE_YEAR: name = "YEAR"; break;
    case MYSQL_TYPE_BIT: name = "BIT"; break;
    case MYSQL_TYPE_FLOAT: name = "FLOAT"; break;
    case MYSQL_TYPE_DOUBLE: name = "DOUBLE"; break;
    case MYSQL_TYPE_DECIMAL: case MYSQL_TYPE_NEWDECIMAL: name = "DECIMAL"; break;
    case MYSQL_TYPE_DATE: case MYSQL_TYPE_NEWDATE: name = "DATE"; break;
    case MYSQL_TYPE_TIME: name = "TIME"; break;
    case MYSQL_TYPE_DATETIME: name = "DATETIME"; break;
    case MYSQL_TYPE_TIMESTAMP: name = "TIMESTAMP"; break;
    case MYSQL_TYPE_VARCHAR: case MYSQL_TYPE_VAR_STRING: name = binary ? "VARBINARY" : "VARCHAR"; break;
    case MYSQL_TYPE_STRING:
      // The flags are checked before the charset: ENUM wins over SET, and SET wins over BINARY or
      // CHAR.
      name = (f.flags & ENUM_FLAG) ? "ENUM" : (f.flags & SET_FLAG) ? "SET" : binary ? "BINARY" : "CHAR";
      break;
    case MYSQL_TYPE_ENUM: name = "ENUM"; break;
    case MYSQL_TYPE_SET: name = "SET"; break;
    case MYSQL_TYPE_TINY_BLOB: case MYSQL_TYPE_BLOB: case MYSQL_TYPE_MEDIUM_BLOB: case MYSQL_TYPE_LONG_BLOB:
      name = binary ? "BLOB" : "TEXT";
      break;
    case MYSQL_TYPE_JSON: name = "JSON"; break;
    case MYSQL_TYPE_GEOMETRY: name = "GEOMETRY"; break;
    default: break;
  }
  std::string s = name;
  // Only integer types get the suffix: an unsigned INT becomes "INT UNSIGNED", while an unsigned
  // DECIMAL stays "DECIMAL".
  if (!s.empty() && (f.flags & UNSIGNED_FLAG) && IsIntegerType(f.type)) s += " UNSIGNED";
  return s;
}

// Maps information_schema text to a type. The data type is trimmed and lowercased, and it is
// unsigned when the column type contains "unsigned". The character length is clamped to
// 0..2147483647, so a negative or missing length becomes 0.
MySqlType MySqlTypeOfName(const std::string &dataType, const std::string &columnType, int64_t charLength,
                          int64_t precision, int64_t scale, bool binary) {
  const std::string t = LowerCase(Trim(dataType));
  const bool unsignedValue = PosText("unsigned", columnType) != std::string::npos;
  const int length = static_cast<int>(std::clamp<int64_t>(charLength, 0, 0x7fffffff));
  MySqlType r;
  r.Unsigned = unsignedValue;
  auto is = [&](std::initializer_list<const char *> names) {
    for (const char *n : names)
      if (t == n) return true;
    return false;
  };
  if (is({"tinyint", "year"})) r.DataType = ftSmallint;
  else if (t == "smallint") r.DataType = unsignedValue ? ftInteger : ftSmallint;
  else if (t == "mediumint") r.DataType = ftInteger;
  else if (is({"int", "integer"})) r.DataType = unsignedValue ? ftLargeint : ftInteger;
  else if (is({"bigint", "bit"})) r.DataType = ftLargeint;
  else if (is({"float", "double", "real", "double precision"})) r.DataType = ftFloat;
  else if (is({"decimal", "numeric", "dec", "fixed"})) {
    // Precision and scale are narrowed straight to int, without the clamp the length gets.
    r.DataType = ftFMTBcd;
    r.Precision = static_cast<int>(precision);
    r.Scale = static_cast<int>(scale);
  } else if (t == "date") r.DataType = ftDate;
  else if (t == "time") r.DataType = ftTime;
  else if (is({"datetime", "timestamp"})) r.DataType = ftTimeStamp;
  else if (t == "varchar") {
    r.DataType = binary ? ftVarBytes : ftString;
    r.Size = length;
    r.Unicode = !binary;
  } else if (t == "char") {
    r.DataType = binary ? ftBytes : ftFixedChar;
    r.Size = length;
    r.Fixed = true;
    r.Unicode = !binary;
  } else if (t == "varbinary") {
    r.DataType = ftVarBytes;
    r.Size = length;
  } else if (t == "binary") {
    r.DataType = ftBytes;
    r.Size = length;
    r.Fixed = true;
  } else if (is({"enum", "set"})) {
    r.DataType = ftString;
    r.Size = length;
    r.Unicode = true;
  } else if (is({"tinytext", "text", "mediumtext", "longtext", "json"})) {
    r.DataType = ftMemo;
    r.Long = r.Unicode = true;
  } else {  // the blobs and the geometry types
    r.DataType = ftBlob;
    r.Long = true;
  }
  return r;
}

// False for the types with a fixed-size binary form. BIT, the decimals, strings, blobs and the
// rest return true.
bool IsVariableLength(const MYSQL_FIELD &f) {
  switch (f.type) {
    case MYSQL_TYPE_TINY: case MYSQL_TYPE_SHORT: case MYSQL_TYPE_INT24: case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG: case MYSQL_TYPE_YEAR: case MYSQL_TYPE_FLOAT: case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DATE: case MYSQL_TYPE_NEWDATE: case MYSQL_TYPE_TIME: case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
      return false;
    default:
      return true;
  }
}

// Sets up one result column before fetching. memset zeroes every field not set here. A
// variable-length column gets no buffer, so the fetch reports only its length in buffer.Length,
// and FetchedValue later reads the bytes from buffer.Bytes.
void BindResult(MYSQL_BIND &bind, MySqlBuffer &buffer, const MYSQL_FIELD &f) {
  std::memset(&bind, 0, sizeof bind);
  bind.is_null = &buffer.IsNull;
  bind.error = &buffer.Error;
  bind.length = &buffer.Length;
  // Every integer width lands in one LONGLONG buffer. is_unsigned keeps an unsigned value's bit
  // pattern, which FetchedValue reinterprets.
  if (IsIntegerType(f.type)) {
    bind.buffer_type = MYSQL_TYPE_LONGLONG;
    bind.buffer = &buffer.Integer;
    bind.is_unsigned = (f.flags & UNSIGNED_FLAG) != 0;
  } else if (f.type == MYSQL_TYPE_FLOAT) {
    bind.buffer_type = MYSQL_TYPE_FLOAT;
    bind.buffer = &buffer.Single;
  } else if (f.type == MYSQL_TYPE_DOUBLE) {
    bind.buffer_type = MYSQL_TYPE_DOUBLE;
    bind.buffer = &buffer.Double;
  } else if (!IsVariableLength(f)) {  // the temporal types
    // NEWDATE is bound as DATE. The other temporal types keep their own type.
    bind.buffer_type = f.type == MYSQL_TYPE_NEWDATE ? MYSQL_TYPE_DATE : f.type;
    bind.buffer = &buffer.Time;
    bind.buffer_length = sizeof buffer.Time;
  } else {
    bind.buffer_type = MYSQL_TYPE_BLOB;  // the bytes as the server sends them
    bind.buffer = nullptr;
    bind.buffer_length = 0;
  }
}

// An unsigned value above INT64_MAX becomes decimal text, so 18446744073709551615 arrives as a
// string. A value in 32-bit range in a column that is not ftLargeint becomes an int, ftAutoInc
// included. Everything else becomes a long long.
Variant FetchedValue(const MySqlBuffer &b, const MYSQL_FIELD &f, const ColumnDesc &column) {
  if (b.IsNull) return Variant::Null();
  if (IsIntegerType(f.type)) {
    if ((f.flags & UNSIGNED_FLAG) && static_cast<uint64_t>(b.Integer) > static_cast<uint64_t>(INT64_MAX))
      return Text(std::to_string(static_cast<uint64_t>(b.Integer)));  // wider than the field type
    if (column.DataType != ftLargeint && b.Integer >= INT32_MIN && b.Integer <= INT32_MAX)
      return Variant(static_cast<int>(b.Integer));
    return Variant(static_cast<long long>(b.Integer));
  }
  switch (f.type) {
    // A FLOAT is widened through its text, so 0.1 reads as 0.1.
    case MYSQL_TYPE_FLOAT: return Variant(WidenFloat(b.Single));
    case MYSQL_TYPE_DOUBLE: return Variant(b.Double);
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE: {
      TDateTime d;
      // Any date that TryEncodeDate rejects, including one with zero parts, comes back as this
      // same text.
      if (!TryEncodeDate(static_cast<int>(b.Time.year), static_cast<int>(b.Time.month), static_cast<int>(b.Time.day), d))
        return Text("0000-00-00");  // a zero date: no date-time holds it
      return Variant(d);
    }
    case MYSQL_TYPE_TIME: {
      // A non-negative TIME under 24 hours becomes a time of day with milliseconds.
      if (!b.Time.neg && b.Time.hour < 24)
        return Variant(EncodeTime(static_cast<int>(b.Time.hour), static_cast<int>(b.Time.minute),
                                  static_cast<int>(b.Time.second), static_cast<int>(b.Time.second_part / 1000)));
      // TIME spans -838:59:59 to 838:59:59: beyond a day, whole days and the time of day.
      const double seconds = b.Time.hour * 3600.0 + b.Time.minute * 60.0 + b.Time.second;
      const double ms = static_cast<double>(b.Time.second_part / 1000);
      const double days = (seconds * 1000.0 + ms) / MSecsPerDay;
      return Variant(TDateTime(b.Time.neg ? -days : days));
    }
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP: {
      // The fields are copied without checks, so a zero DATETIME passes through as a time stamp
      // with zero fields.
      TSQLTimeStamp ts;
      ts.Year = static_cast<int16_t>(b.Time.year);
      ts.Month = static_cast<uint16_t>(b.Time.month);
      ts.Day = static_cast<uint16_t>(b.Time.day);
      ts.Hour = static_cast<uint16_t>(b.Time.hour);
      ts.Minute = static_cast<uint16_t>(b.Time.minute);
      ts.Second = static_cast<uint16_t>(b.Time.second);
      ts.Fractions = static_cast<uint32_t>(b.Time.second_part / 1000);  // microseconds cut to milliseconds
      return Variant(ts);
    }
    case MYSQL_TYPE_BIT: {
      int64_t v = 0;
      // The bytes are big-endian: 0x01 0x02 gives 258.
      for (unsigned char c : b.Bytes) v = (v << 8) | c;
      return Variant(static_cast<long long>(v));
    }
    default: break;
  }
  // The decimal text is parsed exactly into a TBcd. Text that will not parse comes back as a
  // string.
  if (column.DataType == ftFMTBcd) {
    TBcd d;
    if (TBcd::TryFromString(b.Bytes, d)) return Variant(d);
    return Text(b.Bytes);
  }
  // Columns of other types fall back to their raw bytes: binary fields as TBytes and everything
  // else as text.
  if (IsBinaryField(column.DataType)) return Variant(TBytes(b.Bytes.begin(), b.Bytes.end()));
  return Text(b.Bytes);
}

Variant ReadValue(const Variant &stored, const ColumnDesc &column) {
  // Only string columns hold text; text in another column is a value its type cannot hold.
  if (stored.VarType() == varString && !IsStringField(column.DataType))
    throw EConvertError(std::string(MySqlDriverName) + ": a value of column \"" + column.Name + "\" cannot be read as " +
                        FieldTypeName(column.DataType));
  return stored;
}

// The bind points into b's fields and the storage of b.Bytes, so b must stay in place and
// unchanged until the statement runs. index is used only in the error message.
void BindParam(MYSQL_BIND &bind, MySqlBuffer &b, const MySqlParam &param, int index) {
  std::memset(&bind, 0, sizeof bind);
  bind.is_null = &b.IsNull;
  bind.length = &b.Length;
  const Variant &v = param.Value;
  // The data is moved into b.Bytes first, so the pointer and both length fields describe the
  // stored copy.
  auto bytes = [&](std::string data, enum_field_types type) {
    b.Bytes = std::move(data);
    bind.buffer_type = type;
    bind.buffer = b.Bytes.data();
    bind.buffer_length = b.Length = static_cast<unsigned long>(b.Bytes.size());
  };
  // The field type param.Type, not the kind of the Variant, decides which date and time parts are
  // sent.
  auto time = [&](const TSQLTimeStamp &ts) {
    b.Time = TimeOf(ts, param.Type);
    bind.buffer_type = TimeBufferType(param.Type);
    bind.buffer = &b.Time;
    bind.buffer_length = sizeof b.Time;
  };
  switch (v.VarType()) {
    // Both Empty and Null bind SQL NULL.
    case varEmpty:
    case varNull:
      bind.buffer_type = MYSQL_TYPE_NULL;
      b.IsNull = 1;
      break;
    case varBoolean:
      // A boolean is sent as TINY 1 or 0.
      b.Tiny = v.AsBoolean() ? 1 : 0;
      bind.buffer_type = MYSQL_TYPE_TINY;
      bind.buffer = &b.Tiny;
      break;
    case varInteger:
      // 32-bit integers widen to LONGLONG, like varInt64 below.
      b.Integer = v.AsInteger();
      bind.buffer_type = MYSQL_TYPE_LONGLONG;
      bind.buffer = &b.Integer;
      break;
    case varInt64:
      b.Integer = v.AsInt64();
      bind.buffer_type = MYSQL_TYPE_LONGLONG;
      bind.buffer = &b.Integer;
      break;
    case varDouble:
      b.Double = v.AsDouble();
      bind.buffer_type = MYSQL_TYPE_DOUBLE;
      bind.buffer = &b.Double;
      break;
    case varString:
      // A string goes as BLOB to a binary field type and as STRING to any other.
      bytes(v.AsString(), IsBinaryField(param.Type) ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING);
      break;
    case varDate:
      time(DateTimeToSQLTimeStamp(v.AsDateTime()));
      break;
    case varSQLTimeStamp:
      time(v.AsSQLTimeStamp());
      break;
    case varFMTBcd:
      // A BCD travels as its decimal text typed NEWDECIMAL, so no digits are rounded.
      bytes(v.AsBcd().ToString(), MYSQL_TYPE_NEWDECIMAL);
      break;
    case varBytes: {
      const TBytes data = v.AsBytes();
      bytes(std::string(data.begin(), data.end()), MYSQL_TYPE_BLOB);
      break;
    }
    // Any other kind of Variant raises, naming the parameter index and the kind.
    default:
      throw EDriverError(std::string(MySqlDriverName) + ": parameter " + IntToStr(index) +
                         " holds a value of a kind that cannot be bound (" + VarTypeName(v.VarType()) + ")");
  }
}

}  // namespace Plexaro::Dbx
