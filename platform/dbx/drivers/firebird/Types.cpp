// Firebird's types: descriptor and catalog types become field types, fetched values become the
// Variants of those field types, and bound Variants become input values. Scaled numerics travel
// as scaled 64-bit integers, so decimals stay exact. Time values count tenths of a millisecond
// (1/10000 s): milliseconds are kept exactly and the tenth below them is cut off on reading.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/dbx/drivers/firebird/Driver.h"
#include "platform/rtl/Utf8.h"

namespace Plexaro::Dbx {

namespace {

// Character set id that marks raw bytes: text columns in this set become byte fields, and their
// size stays a byte count instead of a character count.
constexpr int CharsetOctets = 1;

// ISC_DATE counts days from 1858-11-17.
const int64_t IscDateEpoch = DaysFromCivil(1858, 11, 17);

// Counts days from the epoch by subtracting the epoch's day number from the date's, so 1858-11-18
// gives 1 and earlier dates give negative values.
ISC_DATE IscDate(const TSQLTimeStamp &ts) {
  return static_cast<ISC_DATE>(DaysFromCivil(ts.Year, ts.Month, ts.Day) - IscDateEpoch);
}

// Ticks of 1/10000 s since midnight, from milliseconds in Fractions: 01:02:03 with Fractions 456
// gives (3723 * 10000) + 4560 = 37234560.
ISC_TIME IscTime(const TSQLTimeStamp &ts) {
  return static_cast<ISC_TIME>(((ts.Hour * 60u + ts.Minute) * 60u + ts.Second) * 10000u + (ts.Fractions % 1000) * 10u);
}

// Inverse of IscDate: adds the epoch back and splits the day number into year, month and day.
void SetDate(TSQLTimeStamp &ts, ISC_DATE date) {
  int y = 0, m = 0, d = 0;
  CivilFromDays(date + IscDateEpoch, y, m, d);
  ts.Year = static_cast<int16_t>(y);
  ts.Month = static_cast<uint16_t>(m);
  ts.Day = static_cast<uint16_t>(d);
}

// Inverse of IscTime: 37234565 ticks gives 3723 seconds, so hour 1, minute 62 % 60 = 2, second 3,
// and Fractions (4565 / 10) = 456 milliseconds.
void SetTime(TSQLTimeStamp &ts, ISC_TIME time) {
  const unsigned seconds = time / 10000;
  ts.Hour = static_cast<uint16_t>(seconds / 3600);
  ts.Minute = static_cast<uint16_t>(seconds / 60 % 60);
  ts.Second = static_cast<uint16_t>(seconds % 60);
  ts.Fractions = (time % 10000) / 10;  // the tenth of a millisecond is cut off
}

// Bytes per character of a character set id, used to turn a byte length into a character count;
// any set not listed counts one byte per character.
int CharWidth(int charset) {
  switch (charset) {
    case 3: return 3;   // UNICODE_FSS
    case 4: return 4;   // UTF8
    case 5: case 6: case 44: case 56: case 57: return 2;  // the two-byte Asian sets
    default: return 1;
  }
}

// Goes through the float's shortest decimal text so 0.1f becomes the double 0.1 instead of the
// float's exact binary value; if parsing fails, d keeps the plain widened value.
double WidenFloat(float f) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, f);
  double d = f;
  std::from_chars(buf, r.ptr, d);
  return d;
}

// Writes the unscaled integer as digits and puts the point scale places from the right: -1234 with
// scale 2 gives "-12.34", and 5 with scale 3 is padded to "0005" and gives "0.005".
TBcd ScaledToBcd(int64_t value, int scale) {
  const bool negative = value < 0;
  // Negating in uint64_t gives the magnitude even for the least int64 value, whose negation does
  // not fit in int64_t.
  std::string digits = std::to_string(negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value));
  if (scale > 0) {
    if (digits.size() <= static_cast<size_t>(scale)) digits.insert(0, static_cast<size_t>(scale) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<size_t>(scale), ".");
  }
  return TBcd::FromString((negative ? "-" : "") + digits);
}

// Reverse of ScaledToBcd: "12.34" gives value 1234 and scale 2. It returns false when there are
// more than 18 decimals or the digits do not fit in int64, and the caller then binds the text
// instead.
bool BcdToScaled(const TBcd &b, int64_t &value, int &scale) {
  std::string text = b.ToString();
  const size_t point = text.find('.');
  scale = 0;
  if (point != std::string::npos) {
    scale = static_cast<int>(text.size() - point - 1);
    text.erase(point, 1);
  }
  return scale <= 18 && TryStrToInt64(text, value);
}

// Reads a T from a byte buffer through memcpy, so p need not be aligned for T.
template <typename T>
T Load(const char *p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Reads a whole blob by its id within the transaction, segment by segment, until the end marker;
// an isc_segment result only means the segment was longer than the buffer, so its bytes are kept
// and reading goes on.
std::string ReadBlob(FirebirdSession &session, isc_tr_handle *tr, ISC_QUAD id) {
  ISC_STATUS_ARRAY status;
  isc_blob_handle blob = 0;
  isc_open_blob2(status, &session.Db, tr, &blob, &id, 0, nullptr);
  FirebirdCheck(status);
  std::string data;
  char buffer[32768];
  for (;;) {
    unsigned short length = 0;
    const ISC_STATUS rc = isc_get_segment(status, &blob, &length, sizeof buffer - 1, buffer);
    if (rc == isc_segstr_eof) break;
    if (rc != 0 && rc != isc_segment) {
      // The status is copied before isc_close_blob writes over it, so the error raised is the
      // read's, not the close's.
      const std::vector<ISC_STATUS> failure(status, status + ISC_STATUS_LENGTH);
      isc_close_blob(status, &blob);
      FirebirdFail(failure.data());
    }
    data.append(buffer, length);
  }
  isc_close_blob(status, &blob);
  FirebirdCheck(status);
  return data;
}

// Creates a blob in the transaction and writes it in pieces of 32000 bytes, each small enough for
// the unsigned short length; empty data gives an empty blob whose id is still returned.
ISC_QUAD WriteBlob(FirebirdSession &session, isc_tr_handle *tr, const std::string &data) {
  ISC_STATUS_ARRAY status;
  isc_blob_handle blob = 0;
  ISC_QUAD id{};
  isc_create_blob2(status, &session.Db, tr, &blob, &id, 0, nullptr);
  FirebirdCheck(status);
  for (size_t at = 0; at < data.size(); at += 32000) {
    const size_t n = std::min<size_t>(32000, data.size() - at);
    isc_put_segment(status, &blob, static_cast<unsigned short>(n), data.data() + at);
    if (status[0] == 1 && status[1]) {
      // The failing status is kept before isc_cancel_blob drops the half-written blob, then
      // raised.
      const std::vector<ISC_STATUS> failure(status, status + ISC_STATUS_LENGTH);
      isc_cancel_blob(status, &blob);
      FirebirdFail(failure.data());
    }
  }
  isc_close_blob(status, &blob);
  FirebirdCheck(status);
  return id;
}

// Field types that a string value may be read into; ReadValue uses it.
bool IsStringField(TFieldType t) { return t == ftString || t == ftFixedChar || t == ftMemo; }

// Field types whose values FetchedValue returns as bytes instead of text.
bool IsBinaryField(TFieldType t) {
  return t == ftBlob || t == ftBytes || t == ftVarBytes || t == ftGraphic || t == ftTypedBinary || t == ftOraBlob;
}

}  // namespace

// Declared length in characters of a CHAR or VARCHAR, -1 for any other type; the low bit of
// sqltype is the NULL flag and is masked off, so a UTF8 VARCHAR with sqllen 40 gives 10.
int FirebirdTextChars(const XSQLVAR &v) {
  const int type = v.sqltype & ~1;
  if (type != SQL_TEXT && type != SQL_VARYING) return -1;
  return v.sqllen / CharWidth(v.sqlsubtype & 0xff);
}

// Builds a column description from a described output variable plus catalog facts; an even sqltype
// means the column cannot be NULL.
ColumnDesc FirebirdColumnOf(XSQLVAR &v, const FirebirdColumnFacts &facts) {
  ColumnDesc c;
  c.Name.assign(v.aliasname, static_cast<size_t>(std::max<short>(v.aliasname_length, 0)));
  c.NotNull = (v.sqltype & 1) == 0;
  c.AutoIncrement = facts.Identity;
  // A column with no relation (an expression) or a computed one cannot be written back.
  c.ReadOnly = v.relname_length <= 0 || facts.Computed;
  if (v.relname_length > 0 && v.sqlname_length > 0) {
    c.BaseTable.assign(v.relname, static_cast<size_t>(v.relname_length));
    c.BaseColumn.assign(v.sqlname, static_cast<size_t>(v.sqlname_length));
  }
  const int type = v.sqltype & ~1;
  const int charset = v.sqlsubtype & 0xff;
  // A negative sqlscale means a scaled integer, which becomes an exact BCD field: a NUMERIC(9,2)
  // described as SQL_LONG with sqlscale -2 gives Scale 2 and Precision 9 from the facts, or the
  // type's own digit count when the facts give none.
  auto numeric = [&](TFieldType whole, const char *name, int digits) {
    if (v.sqlscale < 0) {
      c.DataType = ftFMTBcd;
      c.Scale = -v.sqlscale;
      c.Precision = facts.Precision > 0 ? facts.Precision : digits;
      c.TypeName = "NUMERIC";
    } else {
      c.DataType = whole;
      c.TypeName = name;
    }
  };
  // The catalog's character length wins; otherwise the byte length is divided by the character
  // width of the set.
  const int chars = facts.CharLength > 0 ? facts.CharLength : v.sqllen / CharWidth(charset);
  switch (type) {
    case SQL_SHORT: numeric(ftSmallint, "SMALLINT", 4); break;
    case SQL_LONG: numeric(ftInteger, "INTEGER", 9); break;
    case SQL_INT64: numeric(ftLargeint, "BIGINT", 18); break;
    case SQL_FLOAT: c.DataType = ftFloat; c.TypeName = "FLOAT"; break;
    case SQL_DOUBLE: case SQL_D_FLOAT: c.DataType = ftFloat; c.TypeName = "DOUBLE PRECISION"; break;
    case SQL_TYPE_DATE: c.DataType = ftDate; c.TypeName = "DATE"; break;
    case SQL_TYPE_TIME: c.DataType = ftTime; c.TypeName = "TIME"; break;
    case SQL_TIMESTAMP: c.DataType = ftTimeStamp; c.TypeName = "TIMESTAMP"; break;
    case SQL_BOOLEAN: c.DataType = ftBoolean; c.TypeName = "BOOLEAN"; break;
    case SQL_TEXT:
      c.DataType = charset == CharsetOctets ? ftBytes : ftFixedChar;
      // An octets column keeps its byte length; a text column has at least one character.
      c.Size = charset == CharsetOctets ? v.sqllen : std::max(chars, 1);
      c.TypeName = "CHAR";
      break;
    case SQL_VARYING:
      c.DataType = charset == CharsetOctets ? ftVarBytes : ftString;
      c.Size = charset == CharsetOctets ? v.sqllen : std::max(chars, 1);
      c.TypeName = "VARCHAR";
      break;
    case SQL_BLOB:
      c.DataType = v.sqlsubtype == 1 ? ftMemo : ftBlob;
      c.TypeName = v.sqlsubtype == 1 ? "BLOB SUB_TYPE TEXT" : "BLOB";
      break;
    default:  // arrays and types this driver does not know
      c.DataType = ftBytes;
      c.Size = v.sqllen;
      c.TypeName = "ARRAY";
      break;
  }
  // A whole number the server chooses itself is typed as an auto-increment field, so the
  // data set reads the chosen key back after an insert. That field holds 32 bits: a 64-bit
  // column stays ftLargeint, marked AutoIncrement, so its keys past 2^31 keep their value.
  if (c.AutoIncrement && (c.DataType == ftSmallint || c.DataType == ftInteger)) c.DataType = ftAutoInc;
  return c;
}

// Maps a catalog field type code, sub type, scale and character set to a field type, with the same
// field types as FirebirdColumnOf. Sub types 1 and 2 make a whole number an exact BCD field even
// with scale 0.
FirebirdType FirebirdTypeOfField(int fieldType, int subType, int length, int precision, int scale, int charLength,
                                 int charsetId) {
  FirebirdType t;
  auto numeric = [&](TFieldType whole, const char *name, int digits) {
    if (scale < 0 || subType == 1 || subType == 2) {
      t.DataType = ftFMTBcd;
      t.Precision = precision > 0 ? precision : digits;
      t.Scale = -scale;
      t.TypeName = subType == 2 ? "DECIMAL" : "NUMERIC";
    } else {
      t.DataType = whole;
      t.TypeName = name;
    }
  };
  // Same character count rule as FirebirdColumnOf.
  const int chars = charLength > 0 ? charLength : length / CharWidth(charsetId);
  switch (fieldType) {
    case 7: numeric(ftSmallint, "SMALLINT", 4); break;
    case 8: numeric(ftInteger, "INTEGER", 9); break;
    case 16: numeric(ftLargeint, "BIGINT", 18); break;
    case 10: t.DataType = ftFloat; t.TypeName = "FLOAT"; break;
    case 27: case 11: t.DataType = ftFloat; t.TypeName = "DOUBLE PRECISION"; break;
    case 12: t.DataType = ftDate; t.TypeName = "DATE"; break;
    case 13: t.DataType = ftTime; t.TypeName = "TIME"; break;
    case 35: t.DataType = ftTimeStamp; t.TypeName = "TIMESTAMP"; break;
    case 23: t.DataType = ftBoolean; t.TypeName = "BOOLEAN"; break;
    case 14:
      t.DataType = charsetId == CharsetOctets ? ftBytes : ftFixedChar;
      t.Size = charsetId == CharsetOctets ? length : chars;
      t.TypeName = "CHAR";
      t.Fixed = true;
      t.Unicode = charsetId != CharsetOctets;
      break;
    case 37:
      t.DataType = charsetId == CharsetOctets ? ftVarBytes : ftString;
      t.Size = charsetId == CharsetOctets ? length : chars;
      t.TypeName = "VARCHAR";
      t.Unicode = charsetId != CharsetOctets;
      break;
    case 261:
      t.DataType = subType == 1 ? ftMemo : ftBlob;
      t.TypeName = subType == 1 ? "BLOB SUB_TYPE TEXT" : "BLOB";
      t.Long = true;
      t.Unicode = subType == 1;
      break;
    default:
      t.DataType = ftBytes;
      t.Size = length;
      t.TypeName = "ARRAY";
      break;
  }
  return t;
}

// Points the variable at a buffer for one fetched value; the buffer and the indicator must stay
// alive and must not be resized while the variable refers to them.
void AllocateOutput(XSQLVAR &v, std::vector<char> &data, short &indicator) {
  const int type = v.sqltype & ~1;
  // A VARYING value carries a two-byte length before its bytes, hence the extra 2; every buffer
  // has at least 8 bytes.
  const size_t size = static_cast<size_t>(v.sqllen) + (type == SQL_VARYING ? 2 : 0);
  data.assign(std::max<size_t>(size, 8), 0);
  v.sqldata = data.data();
  v.sqlind = &indicator;
  v.sqltype = static_cast<ISC_SHORT>(v.sqltype | 1);  // every value comes with its NULL flag
}

// Turns one fetched value into a Variant by its described type. A negative indicator means NULL;
// values with no Variant form come back as marker strings, which ReadValue then rejects for
// non-string columns.
Variant FetchedValue(FirebirdSession &session, isc_tr_handle *tr, XSQLVAR &v, const ColumnDesc &column) {
  if (*v.sqlind < 0) return Variant::Null();
  const char *p = v.sqldata;
  // Positive for scaled integers: a SQL_LONG 12345 with sqlscale -2 returns the BCD 123.45.
  const int scale = -v.sqlscale;
  switch (v.sqltype & ~1) {
    case SQL_SHORT: {
      const int16_t x = Load<int16_t>(p);
      return scale > 0 ? Variant(ScaledToBcd(x, scale)) : Variant(static_cast<int>(x));
    }
    case SQL_LONG: {
      const int32_t x = Load<int32_t>(p);
      return scale > 0 ? Variant(ScaledToBcd(x, scale)) : Variant(static_cast<int>(x));
    }
    case SQL_INT64: {
      const int64_t x = Load<int64_t>(p);
      return scale > 0 ? Variant(ScaledToBcd(x, scale)) : Variant(static_cast<long long>(x));
    }
    case SQL_FLOAT: return Variant(WidenFloat(Load<float>(p)));
    case SQL_DOUBLE: case SQL_D_FLOAT: return Variant(Load<double>(p));
    case SQL_BOOLEAN: return Variant(Load<FB_BOOLEAN>(p) != 0);
    case SQL_TYPE_DATE: {
      TSQLTimeStamp ts;
      SetDate(ts, Load<ISC_DATE>(p));
      TDateTime d;
      // A day count that TryEncodeDate rejects comes back as the marker text "date".
      if (!TryEncodeDate(ts.Year, ts.Month, ts.Day, d)) return Variant(std::string("date"));
      return Variant(d);
    }
    case SQL_TYPE_TIME: {
      TSQLTimeStamp ts;
      SetTime(ts, Load<ISC_TIME>(p));
      return Variant(EncodeTime(ts.Hour, ts.Minute, ts.Second, static_cast<int>(ts.Fractions)));
    }
    case SQL_TIMESTAMP: {
      const ISC_TIMESTAMP stamp = Load<ISC_TIMESTAMP>(p);
      TSQLTimeStamp ts;
      SetDate(ts, stamp.timestamp_date);
      SetTime(ts, stamp.timestamp_time);
      return Variant(ts);
    }
    case SQL_TEXT: {
      std::string s(p, static_cast<size_t>(v.sqllen));
      if (IsBinaryField(column.DataType)) return Variant(TBytes(s.begin(), s.end()));
      // The value comes padded to the byte length; the column holds its declared characters.
      if (column.Size > 0) s.resize(Utf8Prefix(s, static_cast<size_t>(column.Size)));
      return Variant(s);
    }
    case SQL_VARYING: {
      const uint16_t length = Load<uint16_t>(p);
      // The length prefix is clamped to the described capacity, so a bad length never reads past
      // the buffer.
      std::string s(p + 2, std::min<size_t>(length, static_cast<size_t>(v.sqllen)));
      if (IsBinaryField(column.DataType)) return Variant(TBytes(s.begin(), s.end()));
      return Variant(s);
    }
    case SQL_BLOB: {
      const std::string data = ReadBlob(session, tr, Load<ISC_QUAD>(p));
      if (column.DataType == ftMemo) return Variant(data);
      return Variant(TBytes(data.begin(), data.end()));
    }
    default:
      return Variant(std::string("array"));  // no field type reads it
  }
}

// Hands a fetched value to a field: a string for a column that is not a string field raises
// EConvertError naming the column and field type; any other value passes unchanged.
Variant ReadValue(const Variant &stored, const ColumnDesc &column) {
  if (stored.VarType() == varString && !IsStringField(column.DataType))
    throw EConvertError(std::string(FirebirdDriverName) + ": a value of column \"" + column.Name + "\" cannot be read as " +
                        FieldTypeName(column.DataType));
  return stored;
}

// Lays one parameter value into its own buffer and points the variable at it; the value is sent in
// its own type, replacing the described one, and the server converts it to the column's type.
void BindInput(FirebirdSession &session, isc_tr_handle *tr, XSQLVAR &v, std::vector<char> &data, short &indicator,
               const Variant &value, TFieldType type, int index) {
  const int described = v.sqltype & ~1;
  // Copies the value's bytes and makes the variable nullable with indicator 0, so the value counts
  // as not NULL.
  auto set = [&](int sqltype, const void *bytes, size_t n, int scale = 0) {
    data.assign(static_cast<const char *>(bytes), static_cast<const char *>(bytes) + n);
    // An empty value still gets one byte, so sqldata points into storage.
    if (data.empty()) data.push_back(0);
    v.sqltype = static_cast<ISC_SHORT>(sqltype | 1);
    v.sqllen = static_cast<ISC_SHORT>(n);
    v.sqlscale = static_cast<ISC_SHORT>(scale);
    v.sqldata = data.data();
    v.sqlind = &indicator;
    indicator = 0;
  };
  const bool describedText = described == SQL_TEXT || described == SQL_VARYING;
  auto text = [&](std::string_view s, int charset) {
    if (s.size() > 32765)
      throw EDriverError(std::string(FirebirdDriverName) + ": parameter " + IntToStr(index) +
                         " holds more than 32765 bytes, which only a BLOB parameter takes");
    // The length and the bytes straight into the kept buffer, as a VARCHAR is laid out. A
    // text parameter keeps the capacity the server described, so the parameters' layout is
    // the same from row to row (the client library and the server then read every row's
    // values by the layout they have); a longer value widens it for its row.
    const uint16_t length = static_cast<uint16_t>(s.size());
    // A described VARCHAR(40) with the value "abc" gets capacity 40, a 42-byte buffer and length
    // 3; a 50-byte value gets capacity 50 for that row.
    const size_t capacity = std::max<size_t>(s.size(), describedText ? static_cast<size_t>(std::max<ISC_SHORT>(v.sqllen, 0)) : 0);
    data.resize(2 + capacity);
    std::memcpy(data.data(), &length, 2);
    if (!s.empty()) std::memcpy(data.data() + 2, s.data(), s.size());
    v.sqltype = static_cast<ISC_SHORT>(SQL_VARYING | 1);
    v.sqlscale = 0;
    v.sqldata = data.data();
    v.sqlind = &indicator;
    indicator = 0;
    v.sqllen = static_cast<ISC_SHORT>(capacity);
    v.sqlsubtype = static_cast<ISC_SHORT>(charset);
  };
  // The field type decides what is sent: ftDate sends only the day, ftTime only the time of day,
  // and any other type a full timestamp.
  auto stamp = [&](const TSQLTimeStamp &ts) {
    if (type == ftDate) {
      const ISC_DATE d = IscDate(ts);
      set(SQL_TYPE_DATE, &d, sizeof d);
    } else if (type == ftTime) {
      const ISC_TIME t = IscTime(ts);
      set(SQL_TYPE_TIME, &t, sizeof t);
    } else {
      const ISC_TIMESTAMP s{IscDate(ts), IscTime(ts)};
      set(SQL_TIMESTAMP, &s, sizeof s);
    }
  };
  if (value.IsEmptyOrNull()) {
    // A NULL keeps the described type and gets a zeroed buffer large enough for it plus a length
    // prefix; indicator -1 marks it NULL.
    data.assign(static_cast<size_t>(std::max<int>(v.sqllen, 8)) + 2, 0);
    v.sqltype = static_cast<ISC_SHORT>(v.sqltype | 1);
    v.sqldata = data.data();
    v.sqlind = &indicator;
    indicator = -1;
    return;
  }
  // Text or bytes for a BLOB parameter are first written as a new blob in the transaction, and
  // only its id is bound.
  if (described == SQL_BLOB && (value.VarType() == varString || value.VarType() == varBytes)) {
    std::string bytes;
    if (value.VarType() == varBytes) {
      const TBytes b = value.AsBytes();
      bytes.assign(b.begin(), b.end());
    } else {
      bytes = value.AsString();
    }
    const ISC_QUAD id = WriteBlob(session, tr, bytes);
    const ISC_SHORT subtype = v.sqlsubtype;
    set(SQL_BLOB, &id, sizeof id);
    v.sqlsubtype = subtype;
    return;
  }
  switch (value.VarType()) {
    case varBoolean: {
      // A boolean is sent as 1 or 0 in a 32-bit integer unless the parameter was described as
      // BOOLEAN.
      if (described == SQL_BOOLEAN) {
        const FB_BOOLEAN b = value.AsBoolean() ? 1 : 0;
        set(SQL_BOOLEAN, &b, sizeof b);
      } else {
        const int32_t x = value.AsBoolean() ? 1 : 0;
        set(SQL_LONG, &x, sizeof x);
      }
      break;
    }
    case varInteger: {
      const int32_t x = value.AsInteger();
      set(SQL_LONG, &x, sizeof x);
      break;
    }
    case varInt64: {
      const int64_t x = value.AsInt64();
      set(SQL_INT64, &x, sizeof x);
      break;
    }
    case varDouble: {
      const double x = value.AsDouble();
      set(SQL_DOUBLE, &x, sizeof x);
      break;
    }
    case varString:
      // Text takes the character set of a described text parameter; for any other parameter it
      // goes with set id 0.
      text(*value.Peek<std::string>(), describedText ? (v.sqlsubtype & 0xff) : 0);
      break;
    case varDate:
      stamp(DateTimeToSQLTimeStamp(value.AsDateTime()));
      break;
    case varSQLTimeStamp:
      stamp(value.AsSQLTimeStamp());
      break;
    case varFMTBcd: {
      int64_t x = 0;
      int scale = 0;
      // The BCD 12.34 gives x 1234 and scale 2, sent as SQL_INT64 with sqlscale -2.
      if (BcdToScaled(value.AsBcd(), x, scale)) set(SQL_INT64, &x, sizeof x, -scale);
      else text(value.AsBcd().ToString(), 0);  // wider than 64 bits: the server converts the text
      break;
    }
    case varBytes: {
      const TBytes b = value.AsBytes();
      // Bytes take the octets set unless the parameter was described as text, so the server does
      // not treat them as characters.
      text(std::string(b.begin(), b.end()), describedText ? (v.sqlsubtype & 0xff) : CharsetOctets);
      break;
    }
    default:
      // Any other kind of Variant raises an error naming the parameter index and the value's kind.
      throw EDriverError(std::string(FirebirdDriverName) + ": parameter " + IntToStr(index) +
                         " holds a value of a kind that cannot be bound (" + VarTypeName(value.VarType()) + ")");
  }
}

}  // namespace Plexaro::Dbx
