// Variant conversions and comparison. Unassigned reads as zero, empty text or False; Null
// converts to nothing except AsString's empty text; every refused conversion names both types.
#include "platform/rtl/Variant.h"

#include <cmath>

#include "plexaro_build.h"

namespace Plexaro {

namespace {

// Format fills the two %s with the VarTypeName of the source type and then the target type, so
// each message names the source first.
constexpr const char *SVarTypeCouldNotConvert = "Could not convert variant of type (%s) into type (%s)";
constexpr const char *SVarTypeConvertOverflow =
    "Overflow while converting variant of type (%s) into type (%s)";
// Raised by operator[] for an index below zero or at or past the array's size.
constexpr const char *SVarArrayBounds = "Variant or safe array index out of bounds";

// Marked noreturn, so the conversion functions below can end on a call to it after their switch
// instead of a return. A type that cannot convert at all comes here.
[[noreturn]] void CastError(TVarType from, TVarType to) {
  throw EVariantError(Format(SVarTypeCouldNotConvert, {VarTypeName(from), VarTypeName(to)}));
}

// For a source type that does convert but whose value does not fit the target, such as a double
// past the int64 range or an Int64 past 32 bits.
[[noreturn]] void OverflowError(TVarType from, TVarType to) {
  throw EVariantError(Format(SVarTypeConvertOverflow, {VarTypeName(from), VarTypeName(to)}));
}

// Numbers become integers rounded half to even (2.5 gives 2, 3.5 gives 4), as the class
// library's variant conversions round.
bool TryRoundToInt64(double v, int64_t &out) {
  // NaN and the infinities have no integer value; callers report them as overflow.
  if (!std::isfinite(v)) return false;
  double r = std::round(v);
  // std::round takes halves away from zero, so an exact half is redone as twice the rounded
  // half-value, which lands on the even neighbour: -2.5 gives 2 * round(-1.25) = -2.
  if (std::fabs(v - std::trunc(v)) == 0.5) r = 2.0 * std::round(v / 2.0);
  // -2^63 is an int64 but 2^63 is not, hence the exclusive upper bound; the cast below would be
  // undefined outside it.
  if (r < -9223372036854775808.0 || r >= 9223372036854775808.0) return false;
  out = static_cast<int64_t>(r);
  return true;
}

// Rounds on the BCD's decimal text rather than through a double, so no digit is lost; the whole
// part is the text before the point, that is, the value truncated toward zero.
bool TryRoundBcdToInt64(const TBcd &b, int64_t &out) {
  const std::string text = b.ToString();
  const size_t point = text.find('.');
  TBcd whole = TBcd::FromString(text.substr(0, point));
  if (point != std::string::npos) {
    const std::string fraction = text.substr(point + 1);
    // Any digit other than zero after the first fraction digit means the value lies past the half,
    // so "2.51" rounds up while "2.50" is an exact half.
    const size_t rest = fraction.find_first_not_of('0', 1);
    const bool half = fraction[0] == '5' && rest == std::string::npos;
    bool up = fraction[0] > '5' || (fraction[0] == '5' && !half);
    if (half) {
      // An exact half rounds to the even neighbour by the last digit of the whole part: "-3.5" has
      // odd 3, so it moves away from zero to -4, while "2.5" stays 2.
      const char last = text[point - 1];
      up = (last - '0') % 2 != 0;
    }
    if (up) whole = b.IsNegative() ? whole - TBcd::FromInt64(1) : whole + TBcd::FromInt64(1);
  }
  // ToInt64 raising EConvertError means the whole part does not fit; the caller turns false into
  // an overflow.
  try {
    out = whole.ToInt64();
  } catch (const EConvertError &) {
    return false;
  }
  return true;
}

// The integer value of v for AsInteger and AsInt64 (target names the type in messages).
// True reads as -1, the class library's variant truth value.
int64_t ToInteger(const Variant &v, TVarType target) {
  int64_t i = 0;
  double d;
  switch (v.VarType()) {
    case varEmpty:
      return 0;
    case varBoolean:
      return v.AsBoolean() ? -1 : 0;
    case varInteger:
    case varInt64:
      // AsInt64 returns these two types itself before calling ToInteger, so this call does not
      // come back here.
      return v.AsInt64();  // read directly there
    case varDouble:
    case varDate:
    case varSQLTimeStamp:
      if (!TryRoundToInt64(v.AsDouble(), i)) OverflowError(v.VarType(), target);
      return i;
    case varFMTBcd:
      if (!TryRoundBcdToInt64(v.AsBcd(), i)) OverflowError(v.VarType(), target);
      return i;
    case varString:
      // Text is read first as an exact integer, then as a number rounded half to even ("3.5" gives
      // 4). Text that is neither reaches the cast error, not an overflow.
      if (TryStrToInt64(v.AsString(), i)) return i;
      if (TryStrToFloat(v.AsString(), d)) {
        if (!TryRoundToInt64(d, i)) OverflowError(v.VarType(), target);
        return i;
      }
      break;
    case varNull:
    case varBytes:
    case varArray:
      break;
  }
  // Reached only through a break, for types and text that have no integer reading.
  CastError(v.VarType(), target);
}

// Integers of both sizes, doubles and BCD compare by value; a double meets a BCD through its
// shortest decimal text, so 0.1 equals the BCD 0.1.
bool NumbersEqual(const Variant &a, const Variant &b) {
  // Called only when both sides are numeric: integer, Int64, double or BCD.
  const TVarType ta = a.VarType(), tb = b.VarType();
  auto integral = [](TVarType t) { return t == varInteger || t == varInt64; };
  if (integral(ta) && integral(tb)) return a.AsInt64() == b.AsInt64();
  if (ta == varDouble && tb == varDouble) return a.AsDouble() == b.AsDouble();
  if (ta == varDouble || tb == varDouble) {
    const Variant &d = ta == varDouble ? a : b;
    const Variant &other = ta == varDouble ? b : a;
    const double value = d.AsDouble();
    // A NaN or infinite double never equals an integer or a BCD.
    if (!std::isfinite(value)) return false;
    if (integral(other.VarType())) {
      // Checked before the cast, which would be undefined for a fraction-free double outside the
      // int64 range.
      if (value != std::trunc(value) || value < -9223372036854775808.0 || value >= 9223372036854775808.0)
        return false;
      return static_cast<int64_t>(value) == other.AsInt64();
    }
    // The other side is a BCD here. The BCD made from the double must also read back as the same
    // double, or the two are unequal.
    try {
      const TBcd asBcd = TBcd::FromDouble(value);
      return asBcd.ToDouble() == value && asBcd == other.AsBcd();
    } catch (const EConvertError &) {
      return false;  // beyond what a BCD can hold
    }
  }
  // Neither side is a double and not both are integers, so at least one is a BCD; AsBcd takes an
  // integer exactly.
  return a.AsBcd() == b.AsBcd();
}

// Date-times are equal when they name the same millisecond.
bool DateTimesEqual(TDateTime a, TDateTime b) {
  // Both values are split into a day and a time of day, and both parts must match.
  try {
    const TTimeStamp x = DateTimeToTimeStamp(a), y = DateTimeToTimeStamp(b);
    return x.Date == y.Date && x.Time == y.Time;
  } catch (const EConvertError &) {
    // When the time-stamp conversion refuses a value, the raw day numbers are compared exactly
    // instead.
    return a.Value() == b.Value();
  }
}

}  // namespace

// Names as the class library prints them in conversion messages; text is "String" in the oldest
// generation and "UnicodeString" in the later ones.
const char *VarTypeName(TVarType t) {
  switch (t) {
    case varEmpty:
      return "Empty";
    case varNull:
      return "Null";
    case varBoolean:
      return "Boolean";
    case varInteger:
      return "Integer";
    case varInt64:
      return "Int64";
    case varDouble:
      return "Double";
    case varString:
      return Build::IsOldestBuild ? "String" : "UnicodeString";
    case varDate:
      return "Date";
    case varSQLTimeStamp:
      return "SQLTimeStampVariantType";
    case varFMTBcd:
      return "FMTBcdVariantType";
    case varBytes:
      return "Array Byte";
    case varArray:
      return "Array Variant";
  }
  return "Unknown";
}

// The enumerator's value is taken as the index of FValue's alternative, so the order of the
// alternatives must match the TVarType numbering. Every switch in this file relies on that.
TVarType Variant::VarType() const {
  return static_cast<TVarType>(FValue.index());
}

// Booleans and date-times are not numeric, so operator== never finds True equal to -1 or a date
// equal to its day number.
bool Variant::IsNumeric() const {
  const TVarType t = VarType();
  return t == varInteger || t == varInt64 || t == varDouble || t == varFMTBcd;
}

// Date-times and time stamps print as "YYYY-MM-DD HH:MM:SS", with ".mmm" when the milliseconds
// are not zero; doubles as their shortest text that reads back the same; booleans as
// "True"/"False".
std::string Variant::AsString() const {
  switch (VarType()) {
    case varEmpty:
    case varNull:
      return std::string();
    case varBoolean:
      return std::get<bool>(FValue) ? "True" : "False";
    case varInteger:
      return IntToStr(std::get<int32_t>(FValue));
    case varInt64:
      return IntToStr(std::get<int64_t>(FValue));
    case varDouble:
      return FloatToStr(std::get<double>(FValue));
    case varString:
      return std::get<std::string>(FValue);
    case varDate:
      return DateTimeToStr(std::get<TDateTime>(FValue));
    case varSQLTimeStamp:
      return SQLTimeStampToStr(std::get<TSQLTimeStamp>(FValue));
    case varFMTBcd:
      return std::get<TBcd>(FValue).ToString();
    case varBytes:
    case varArray:
      break;
  }
  CastError(VarType(), varString);
}

// Passing varInteger as the target makes ToInteger's messages name Integer. The 32-bit check
// follows, so an Int64 of 3000000000 raises the overflow error.
int32_t Variant::AsInteger() const {
  const int64_t v = ToInteger(*this, varInteger);
  if (v < INT32_MIN || v > INT32_MAX) OverflowError(VarType(), varInteger);
  return static_cast<int32_t>(v);
}

int64_t Variant::AsInt64() const {
  if (VarType() == varInteger) return std::get<int32_t>(FValue);
  if (VarType() == varInt64) return std::get<int64_t>(FValue);
  return ToInteger(*this, varInt64);
}

double Variant::AsDouble() const {
  double d;
  switch (VarType()) {
    case varEmpty:
      return 0.0;
    case varBoolean:
      return std::get<bool>(FValue) ? -1.0 : 0.0;
    case varInteger:
      return std::get<int32_t>(FValue);
    case varInt64:
      // An Int64 above 2^53 can lose digits here.
      return static_cast<double>(std::get<int64_t>(FValue));
    case varDouble:
      return std::get<double>(FValue);
    case varDate:
      // The day number of the date-time.
      return std::get<TDateTime>(FValue);
    case varSQLTimeStamp:
      return SQLTimeStampToDateTime(std::get<TSQLTimeStamp>(FValue));
    case varFMTBcd:
      return std::get<TBcd>(FValue).ToDouble();
    case varString:
      if (TryStrToFloat(std::get<std::string>(FValue), d)) return d;
      break;
    case varNull:
    case varBytes:
    case varArray:
      break;
  }
  CastError(VarType(), varDouble);
}

// Text reads "True" or "False" in any case, or a number; numbers are True when not zero.
bool Variant::AsBoolean() const {
  switch (VarType()) {
    case varEmpty:
      return false;
    case varBoolean:
      return std::get<bool>(FValue);
    case varInteger:
      return std::get<int32_t>(FValue) != 0;
    case varInt64:
      return std::get<int64_t>(FValue) != 0;
    case varDouble:
      return std::get<double>(FValue) != 0.0;
    case varDate:
      // False only at day zero, midnight of 1899-12-30.
      return std::get<TDateTime>(FValue).Value() != 0.0;
    case varFMTBcd:
      return !std::get<TBcd>(FValue).IsZero();
    case varString: {
      const std::string &s = std::get<std::string>(FValue);
      double d;
      if (SameText(Trim(s), "True")) return true;
      if (SameText(Trim(s), "False")) return false;
      if (TryStrToFloat(s, d)) return d != 0.0;
      break;
    }
    case varNull:
    // A time stamp has no truth value, although a date-time does.
    case varSQLTimeStamp:
    case varBytes:
    case varArray:
      break;
  }
  CastError(VarType(), varBoolean);
}

// Numbers read as days since 1899-12-30; text in the ISO forms of TryStrToSQLTimeStamp.
TDateTime Variant::AsDateTime() const {
  TSQLTimeStamp ts;
  switch (VarType()) {
    case varEmpty:
      // Unassigned reads as day zero, while AsSQLTimeStamp gives NullSQLTimeStamp for it instead.
      return 0.0;
    case varInteger:
    case varInt64:
    case varDouble:
    case varFMTBcd:
      // A BCD or Int64 reaches the date through a double.
      return AsDouble();
    case varDate:
      return std::get<TDateTime>(FValue);
    case varSQLTimeStamp:
      return SQLTimeStampToDateTime(std::get<TSQLTimeStamp>(FValue));
    case varString:
      if (TryStrToSQLTimeStamp(std::get<std::string>(FValue), ts)) return SQLTimeStampToDateTime(ts);
      break;
    case varNull:
    case varBoolean:
    case varBytes:
    case varArray:
      break;
  }
  CastError(VarType(), varDate);
}

TSQLTimeStamp Variant::AsSQLTimeStamp() const {
  TSQLTimeStamp ts;
  switch (VarType()) {
    case varEmpty:
      return NullSQLTimeStamp;
    case varSQLTimeStamp:
      return std::get<TSQLTimeStamp>(FValue);
    case varInteger:
    case varInt64:
    case varDouble:
    case varFMTBcd:
    case varDate:
      // Numbers and date-times go through AsDateTime, so they share its reading of numbers as
      // days.
      return DateTimeToSQLTimeStamp(AsDateTime());
    case varString:
      if (TryStrToSQLTimeStamp(std::get<std::string>(FValue), ts)) return ts;
      break;
    case varNull:
    case varBoolean:
    case varBytes:
    case varArray:
      break;
  }
  CastError(VarType(), varSQLTimeStamp);
}

// Integers and text are taken exactly; doubles and date-times through their shortest text.
TBcd Variant::AsBcd() const {
  TBcd b;
  switch (VarType()) {
    case varEmpty:
      return TBcd();
    case varBoolean:
      // True is -1, the same as ToInteger.
      return TBcd::FromInt64(std::get<bool>(FValue) ? -1 : 0);
    case varInteger:
      return TBcd::FromInt64(std::get<int32_t>(FValue));
    case varInt64:
      return TBcd::FromInt64(std::get<int64_t>(FValue));
    case varFMTBcd:
      return std::get<TBcd>(FValue);
    case varDouble:
    case varDate:
    case varSQLTimeStamp:
      try {
        return TBcd::FromDouble(AsDouble());
      } catch (const EConvertError &) {
        // OverflowError does not return, so control never falls through into the text case below.
        OverflowError(VarType(), varFMTBcd);
      }
    case varString:
      if (TBcd::TryFromString(std::get<std::string>(FValue), b)) return b;
      break;
    case varNull:
    case varBytes:
    case varArray:
      break;
  }
  CastError(VarType(), varFMTBcd);
}

TBytes Variant::AsBytes() const {
  if (VarType() == varEmpty) return TBytes();
  // Returns a copy of the stored bytes.
  if (VarType() == varBytes) return std::get<TBytes>(FValue);
  CastError(VarType(), varBytes);
}

const TVariantArray &Variant::AsArray() const {
  if (VarType() != varArray) CastError(VarType(), varArray);
  // The reference points into the shared array and stays valid only while some Variant still holds
  // that array.
  return *std::get<std::shared_ptr<const TVariantArray>>(FValue);
}

const Variant &Variant::operator[](int i) const {
  // A value that is not an array raises the cast error before the bounds are checked.
  const TVariantArray &items = AsArray();
  if (i < 0 || static_cast<size_t>(i) >= items.size()) throw EVariantError(SVarArrayBounds);
  return items[static_cast<size_t>(i)];
}

// Values of different kinds are unequal, except numbers among themselves and a date-time with
// a time stamp. Unassigned equals only Unassigned and Null only Null.
bool operator==(const Variant &a, const Variant &b) {
  const TVarType ta = a.VarType(), tb = b.VarType();
  // Numbers are compared before the types are, so the integer 1 equals the double 1.0 and the BCD
  // 1.
  if (a.IsNumeric() && b.IsNumeric()) return NumbersEqual(a, b);
  if ((ta == varDate && tb == varSQLTimeStamp) || (ta == varSQLTimeStamp && tb == varDate)) {
    const Variant &date = ta == varDate ? a : b;
    const Variant &stamp = ta == varDate ? b : a;
    try {
      // The date-time is converted to a time stamp; a date-time the conversion refuses equals no
      // time stamp.
      return DateTimeToSQLTimeStamp(std::get<TDateTime>(date.FValue)) ==
             std::get<TSQLTimeStamp>(stamp.FValue);
    } catch (const EConvertError &) {
      return false;
    }
  }
  // Any other pair of different kinds is unequal; for example, the text "1" does not equal the
  // integer 1.
  if (ta != tb) return false;
  switch (ta) {
    case varEmpty:
    case varNull:
      return true;
    case varBoolean:
      return std::get<bool>(a.FValue) == std::get<bool>(b.FValue);
    case varString:
      // Byte by byte, so case matters.
      return std::get<std::string>(a.FValue) == std::get<std::string>(b.FValue);
    case varDate:
      // Two date-times compare by millisecond through DateTimesEqual, while a date-time against a
      // time stamp compares as converted above.
      return DateTimesEqual(std::get<TDateTime>(a.FValue), std::get<TDateTime>(b.FValue));
    case varSQLTimeStamp:
      return std::get<TSQLTimeStamp>(a.FValue) == std::get<TSQLTimeStamp>(b.FValue);
    case varBytes:
      return std::get<TBytes>(a.FValue) == std::get<TBytes>(b.FValue);
    case varArray:
      return a.AsArray() == b.AsArray();
    default:
      return false;  // numbers were compared above
  }
}

}  // namespace Plexaro
