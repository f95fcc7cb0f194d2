// TBcd: decimal digits held as text with a scale, so that parsing, printing, comparison,
// addition and subtraction are exact. A value holds at most 64 digits.
#include "platform/rtl/Bcd.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/rtl/SysUtils.h"

namespace Plexaro {

namespace {

// Filled in with the text the caller passed, by FromString and, for a non-finite double, by
// FromDouble.
constexpr const char *SInvalidBcd = "'%s' is not a valid BCD value";
constexpr const char *SBcdOverflow = "BCD overflow";
// Make checks this against the larger of the digit count and the scale, so 0.05 (digits "5", scale
// 2) counts as 2 positions.
constexpr int MaxDigits = 64;

// Gives "0" for an empty or all-zero string, so each magnitude keeps at least one digit and never
// a leading zero: "007" gives "7", "000" gives "0".
std::string StripLeadingZeros(std::string digits) {
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return "0";
  digits.erase(0, first);
  return digits;
}

// Adds one to a string of decimal digits.
void Increment(std::string &digits) {
  // Works from the last digit: nines turn to zero and carry left. When every digit was a nine, a
  // leading 1 is added, so "999" becomes "1000".
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

// Magnitudes of equal scale: a string of digits each, compared as numbers.
int CompareMagnitude(const std::string &a, const std::string &b) {
  // Needs both strings free of leading zeros. Then the longer one is the larger, and at equal
  // length character order is numeric order.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Adds digit by digit from the right and runs one more step while a carry is left. For "95" + "7":
// 5+7=12 gives 2 carry 1, then 9+1=10 gives 0 carry 1, then the carry gives 1, so the result is
// "102".
std::string AddMagnitude(const std::string &a, const std::string &b) {
  std::string sum;
  int carry = 0;
  for (size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
    int d = carry;
    if (i < a.size()) d += a[a.size() - 1 - i] - '0';
    if (i < b.size()) d += b[b.size() - 1 - i] - '0';
    sum.push_back(static_cast<char>('0' + d % 10));
    carry = d / 10;
  }
  std::reverse(sum.begin(), sum.end());
  return StripLeadingZeros(sum);
}

// a - b for a >= b.
std::string SubtractMagnitude(const std::string &a, const std::string &b) {
  std::string diff;
  int borrow = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    int d = (a[a.size() - 1 - i] - '0') - borrow;
    if (i < b.size()) d -= b[b.size() - 1 - i] - '0';
    borrow = d < 0;
    diff.push_back(static_cast<char>('0' + (d + 10) % 10));
  }
  std::reverse(diff.begin(), diff.end());
  return StripLeadingZeros(diff);
}

}  // namespace

// Builds values from sign, digits and scale within the 64-digit limit.
struct TBcdAccess {
  // Every TBcd that arithmetic and parsing produce goes through here, so the invariants hold: no
  // leading zeros, at most 64 positions, and no negative zero.
  static TBcd Make(bool negative, std::string digits, int scale, bool round) {
    TBcd b;
    digits = StripLeadingZeros(std::move(digits));
    // Too many digits: drop fraction digits, which costs nothing while they are zeros and
    // otherwise rounds half away from zero (only arithmetic and FromDouble allow that).
    auto precision = [&] { return std::max<int>(static_cast<int>(digits.size()), scale); };
    while (precision() > MaxDigits && scale > 0) {
      // Zero with an oversized scale only has its scale capped at 64, since there are no digits
      // worth rounding.
      if (digits == "0") {
        scale = MaxDigits;
        break;
      }
      // The excess can only come out of the fraction. If it exceeds the scale, the integer part
      // alone is too long.
      const int drop = precision() - MaxDigits;
      if (drop > scale) throw EConvertError(SBcdOverflow);
      // Left-pads so that both the dropped tail and a remaining head exist. With digits "5", scale
      // 70 and drop 6, this gives "0000005": removed is "000005" and the head is "0".
      if (digits.size() < static_cast<size_t>(drop) + 1)
        digits.insert(0, static_cast<size_t>(drop) + 1 - digits.size(), '0');
      const std::string removed = digits.substr(digits.size() - drop);
      if (!round && removed.find_first_not_of('0') != std::string::npos) throw EConvertError(SBcdOverflow);
      digits.erase(digits.size() - drop);
      // Rounds on the first dropped digit. The magnitude is rounded, so halves go away from zero.
      // Increment can add a digit (999 becomes 1000), which is why the loop checks the precision
      // again.
      if (removed[0] >= '5') Increment(digits);
      digits = StripLeadingZeros(std::move(digits));
      scale -= drop;
    }
    // Reached when the integer digits alone pass 64, as with scale 0.
    if (precision() > MaxDigits) throw EConvertError(SBcdOverflow);
    // A zero result, such as from "-0" or x + (-x), is stored as positive so that it compares and
    // prints as plain zero.
    b.FNegative = negative && digits != "0";
    b.FDigits = std::move(digits);
    b.FScale = scale;
    return b;
  }
  static const std::string &Digits(const TBcd &b) { return b.FDigits; }
};

bool TBcd::TryFromString(const std::string &text, TBcd &value) {
  const std::string s = Trim(text);
  size_t pos = 0;
  bool negative = false;
  // An optional leading sign. After it come only digits and at most one point, so "5." and ".5"
  // parse but "1e3", "1.2.3" and "." fail.
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) negative = s[pos++] == '-';
  std::string digits;
  int scale = 0;
  bool point = false;
  for (; pos < s.size(); ++pos) {
    const char c = s[pos];
    if (c >= '0' && c <= '9') {
      digits.push_back(c);
      // Each digit after the point adds to the scale, so "1.250" gives digits "1250" with scale 3.
      // The trailing zero is kept.
      if (point) ++scale;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (digits.empty()) return false;
  try {
    // With no rounding, text needing more than 64 positions fails unless only zeros at the end of
    // its fraction would be dropped.
    value = TBcdAccess::Make(negative, std::move(digits), scale, false);
  } catch (const EConvertError &) {
    return false;
  }
  return true;
}

TBcd TBcd::FromString(const std::string &text) {
  TBcd b;
  if (!TryFromString(text, b)) throw EConvertError(Format(SInvalidBcd, {text}));
  return b;
}

TBcd StrToBcd(const std::string &s) {
  return TBcd::FromString(s);
}

std::string BcdToStr(const TBcd &b) {
  return b.ToString();
}

TBcd TBcd::FromInt64(int64_t v) {
  const bool negative = v < 0;
  // Negating in unsigned arithmetic gives INT64_MIN its magnitude 9223372036854775808 without
  // signed overflow.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  return TBcdAccess::Make(negative, std::to_string(magnitude), 0, false);
}

// The shortest text that reads back as v, in scientific form, spelled out as plain digits.
TBcd TBcd::FromDouble(double v) {
  if (!std::isfinite(v)) throw EConvertError(Format(SInvalidBcd, {FloatToStr(v)}));
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  const std::string text(buf, r.ptr);
  const size_t e = text.find('e');
  std::string mantissa = text.substr(0, e);
  const int exponent = std::stoi(text.substr(e + 1));
  const bool negative = !mantissa.empty() && mantissa[0] == '-';
  if (negative) mantissa.erase(0, 1);
  int scale = 0;
  if (const size_t point = mantissa.find('.'); point != std::string::npos) {
    scale = static_cast<int>(mantissa.size() - point - 1);
    mantissa.erase(point, 1);
  }
  scale -= exponent;
  if (scale < 0) {
    mantissa.append(static_cast<size_t>(-scale), '0');
    scale = 0;
  }
  return TBcdAccess::Make(negative, std::move(mantissa), scale, true);
}

std::string TBcd::ToString() const {
  std::string digits = FDigits;
  // Left-pads so that a digit stands before the point: digits "5" with scale 2 become "005" and
  // then "0.05". Zeros after the point are kept, so 1.50 prints as "1.50".
  if (FScale > 0) {
    if (digits.size() < static_cast<size_t>(FScale) + 1)
      digits.insert(0, static_cast<size_t>(FScale) + 1 - digits.size(), '0');
    digits.insert(digits.size() - FScale, 1, '.');
  }
  return FNegative ? "-" + digits : digits;
}

double TBcd::ToDouble() const {
  const std::string text = ToString();
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

int64_t TBcd::ToInt64() const {
  // The whole part is every digit except the last Scale ones, or "0" when there are no more digits
  // than that. The fraction is therefore truncated toward zero.
  const std::string whole =
      FDigits.size() > static_cast<size_t>(FScale) ? FDigits.substr(0, FDigits.size() - FScale) : "0";
  uint64_t magnitude = 0;
  const auto r = std::from_chars(whole.data(), whole.data() + whole.size(), magnitude);
  // 2^63 is allowed only when negative, so INT64_MIN converts back. Whole parts beyond the uint64
  // range fail inside from_chars and also raise.
  const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (FNegative ? 1 : 0);
  if (r.ec != std::errc() || magnitude > limit) throw EConvertError(SBcdOverflow);
  return FNegative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

// The digits of the value written with Scale digits after the point and no leading zeros
// before it: the precision a NUMERIC column needs to hold it (0.05 needs 2, 1.50 needs 3).
int TBcd::Precision() const {
  // The scale counts at least 1, so zero has precision 1, not 0.
  return std::max<int>(static_cast<int>(FDigits.size()), std::max(FScale, 1));
}

bool TBcd::IsZero() const {
  // Valid because Make strips leading zeros, so zero at any scale is the single digit "0".
  return FDigits == "0";
}

namespace {

// Both magnitudes written with the larger of the two scales.
void Align(const TBcd &a, const TBcd &b, std::string &da, std::string &db, int &scale) {
  // Pads the digits of the smaller scale with zeros: 1.5 and 0.25 become "150" and "25" at scale
  // 2. A zero stays "0" so that CompareMagnitude's length rule still holds.
  scale = std::max(a.Scale(), b.Scale());
  da = TBcdAccess::Digits(a);
  db = TBcdAccess::Digits(b);
  if (da != "0") da.append(static_cast<size_t>(scale - a.Scale()), '0');
  if (db != "0") db.append(static_cast<size_t>(scale - b.Scale()), '0');
}

}  // namespace

int CompareBcd(const TBcd &a, const TBcd &b) {
  // Zero is never negative, so a sign difference means a true order and needs no digit comparison.
  if (a.FNegative != b.FNegative) return a.FNegative ? -1 : 1;
  std::string da, db;
  int scale;
  Align(a, b, da, db, scale);
  const int c = CompareMagnitude(da, db);
  return a.FNegative ? -c : c;
}

bool operator==(const TBcd &a, const TBcd &b) {
  return CompareBcd(a, b) == 0;
}

// With equal signs the magnitudes add. Otherwise the smaller is subtracted from the larger, and
// the result takes the larger one's sign: -1.5 + 0.25 gives 150 - 25 = 125 at scale 2, so -1.25.
// Rounding is allowed, since a sum can gain an integer digit beyond 64 positions.
TBcd operator+(const TBcd &a, const TBcd &b) {
  std::string da, db;
  int scale;
  Align(a, b, da, db, scale);
  if (a.IsNegative() == b.IsNegative())
    return TBcdAccess::Make(a.IsNegative(), AddMagnitude(da, db), scale, true);
  if (CompareMagnitude(da, db) >= 0)
    return TBcdAccess::Make(a.IsNegative(), SubtractMagnitude(da, db), scale, true);
  return TBcdAccess::Make(b.IsNegative(), SubtractMagnitude(db, da), scale, true);
}

TBcd operator-(const TBcd &a, const TBcd &b) {
  // Negates b by rebuilding it with the opposite sign. A zero b comes out positive again.
  return a + TBcdAccess::Make(!b.IsNegative(), TBcdAccess::Digits(b), b.Scale(), false);
}

}  // namespace Plexaro
