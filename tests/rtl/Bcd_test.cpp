// TBcd: exact parsing and printing, comparison by value, exact addition and subtraction.
#include "platform/rtl/Bcd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/rtl/SysUtils.h"

using namespace Plexaro;

namespace {

TEST(Bcd, ParsesAndKeepsTheScale) {
  // Each case pairs an input with its canonical printing and the precision and scale the parse
  // must report. Precision counts integer digits without leading zeros plus the scale, and is at
  // least 1. For example "007.50" prints as 7.50 with precision 3 and scale 2, and "-0.00" has no
  // integer digits, so its precision is its scale, 2.
  struct Case {
    const char *Text, *Printed;
    int Precision, Scale;
    bool Negative;
  };
  const Case cases[] = {
      {"-12.3400", "-12.3400", 6, 4, true},
      {"+1", "1", 1, 0, false},
      {".5", "0.5", 1, 1, false},
      {"5.", "5", 1, 0, false},
      {"1.50", "1.50", 3, 2, false},
      {"0.05", "0.05", 2, 2, false},
      {"007.50", "7.50", 3, 2, false},
      {"-0", "0", 1, 0, false},
      {"-0.00", "0.00", 2, 2, false},
      {" 42 ", "42", 2, 0, false},
      {"12345678901234567890123456789012345678", "12345678901234567890123456789012345678", 38, 0, false},
      {"-0.12345678901234567890123456789012345678", "-0.12345678901234567890123456789012345678", 38, 38,
       true},
      {"1234567890123456789.0123456789012345678", "1234567890123456789.0123456789012345678", 38, 19, false},
  };
  // Negative zero is normalised: "-0" and "-0.00" print without a sign and report IsNegative
  // false, while the trailing fraction zeros of "-0.00" are kept.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    const TBcd b = StrToBcd(c.Text);
    EXPECT_EQ(b.ToString(), c.Printed);
    EXPECT_EQ(BcdToStr(b), c.Printed);
    EXPECT_EQ(b.Precision(), c.Precision);
    EXPECT_EQ(b.Scale(), c.Scale);
    EXPECT_EQ(b.IsNegative(), c.Negative);
    // Parsing the printed text again must print the same, so ToString's output is always valid
    // input for StrToBcd.
    EXPECT_EQ(StrToBcd(b.ToString()).ToString(), c.Printed);
  }
}

TEST(Bcd, RejectsMalformedText) {
  // The rejected texts include exponents, a comma separator, doubled or mixed signs, inner blanks,
  // hex and currency prefixes, trailing letters, and the words inf and nan.
  for (const char *text : {"", " ", "+", "-", ".", "1e3", "1E-2", "1,5", "1.2.3", "--1", "+-1", "1 2", "abc",
                           "0x10", "$10", "1.5x", "inf", "nan"}) {
    SCOPED_TRACE(text);
    // The output is preloaded with 7, so the check below proves that a failed TryFromString leaves
    // its argument untouched.
    TBcd b = StrToBcd("7");
    EXPECT_FALSE(TBcd::TryFromString(text, b));
    EXPECT_EQ(b, StrToBcd("7"));
    try {
      StrToBcd(text);
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError &e) {
      // StrToBcd's error quotes the offending text in its message, and the empty text as well.
      EXPECT_EQ(e.Message(), Format("'%s' is not a valid BCD value", {text}));
    }
  }
}

// The capacity is 64 significant digits, whether they sit before or after the point; a 65th digit
// is refused when parsing, in either place.
TEST(Bcd, HoldsSixtyFourDigits) {
  const std::string digits64(64, '9');
  EXPECT_EQ(StrToBcd(digits64).ToString(), digits64);
  EXPECT_EQ(StrToBcd("0." + digits64).ToString(), "0." + digits64);
  TBcd scratch;
  EXPECT_FALSE(TBcd::TryFromString(digits64 + "9", scratch));
  EXPECT_FALSE(TBcd::TryFromString("1." + digits64, scratch));
  // Fraction zeros beyond the limit carry no value and are dropped.
  EXPECT_EQ(StrToBcd(digits64 + ".000").ToString(), digits64);
  // 64 nines plus 1 needs 65 integer digits, and there are no fraction digits to give up, so the
  // sum throws "BCD overflow".
  try {
    StrToBcd(digits64) + StrToBcd("1");
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError &e) {
    EXPECT_EQ(e.Message(), "BCD overflow");
  }
  // A sum that needs a 65th digit gives up fraction digits, rounding half away from zero.
  const std::string big = "1" + std::string(62, '0');  // 63 digits
  // Worked: 63 integer digits plus 0.25 leaves room for one fraction digit, so 0.25 becomes 0.3 by
  // rounding half away from zero.
  EXPECT_EQ((StrToBcd(big) + StrToBcd("0.25")).ToString(), big + ".3");
  // The negative mirror: -0.25 rounds away from zero to -0.3, not toward zero to -0.2.
  EXPECT_EQ((StrToBcd("-" + big) - StrToBcd("0.25")).ToString(), "-" + big + ".3");
}

TEST(Bcd, ComparesByValue) {
  struct Case {
    const char *A, *B;
    int Order;
  };
  // Comparison ignores scale and the sign of zero: "1.50" equals "1.5" and "-0.0" equals "0".
  // Ordering across different digit counts is checked too, such as "100" against "99.999".
  const Case cases[] = {
      {"1.50", "1.5", 0}, {"0.00", "0", 0},
      {"-0.0", "0", 0},   {"0.001", "0.0010", 0},
      {"-1", "1", -1},    {"-0.5", "-0.25", -1},
      {"10", "9.99", 1},  {"-10", "-9.99", -1},
      {"0.1", "0.09", 1}, {"100", "99.999", 1},
      {"-0.01", "0", -1}, {"123456789012345678901234567890", "123456789012345678901234567891", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.A) + " vs " + c.B);
    const TBcd a = StrToBcd(c.A), b = StrToBcd(c.B);
    // CompareBcd is expected to return exactly -1, 0 or 1, and swapping its arguments must negate
    // the result.
    EXPECT_EQ(CompareBcd(a, b), c.Order);
    EXPECT_EQ(CompareBcd(b, a), -c.Order);
    EXPECT_EQ(a == b, c.Order == 0);
  }
}

// Decimal digits make 0.1 + 0.2 exactly 0.3. With binary doubles the same sum differs from 0.3.
TEST(Bcd, AddsAndSubtractsExactly) {
  EXPECT_EQ(StrToBcd("0.1") + StrToBcd("0.2"), StrToBcd("0.3"));
  EXPECT_EQ((StrToBcd("0.1") + StrToBcd("0.2")).ToString(), "0.3");
  struct Case {
    const char *A, *B, *Sum, *Difference;
  };
  // A result keeps the larger scale of its operands: 1.005 + 0.005 prints "1.010", and -0.1 + 0.1
  // prints "0.0". Two scale-0 operands that cancel print plain "0".
  const Case cases[] = {
      {"1.005", "0.005", "1.010", "1.000"},
      {"5", "-7.5", "-2.5", "12.5"},
      {"-0.1", "0.1", "0.0", "-0.2"},
      {"-3", "-4", "-7", "1"},
      {"0", "0.00", "0.00", "0.00"},
      {"99999999999999999999", "1", "100000000000000000000", "99999999999999999998"},
      {"1000000000000000000000", "0.000000000000000000001", "1000000000000000000000.000000000000000000001",
       "999999999999999999999.999999999999999999999"},
      {"12345678901234567890123456789012345678", "-12345678901234567890123456789012345678", "0",
       "24691357802469135780246913578024691356"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.A) + " and " + c.B);
    const TBcd a = StrToBcd(c.A), b = StrToBcd(c.B);
    EXPECT_EQ((a + b).ToString(), c.Sum);
    EXPECT_EQ((a - b).ToString(), c.Difference);
    EXPECT_EQ((b + a).ToString(), c.Sum);
    // Subtracting b and then adding it back must restore a; the comparison is by value, so a
    // change of scale alone would not fail it.
    EXPECT_EQ((a - b) + b, a);
  }
}

TEST(Bcd, ConvertsToAndFromBinaryNumbers) {
  // ToInt64 drops the fraction toward zero (123.99 gives 123 and -123.99 gives -123), and values
  // outside int64's range throw instead of wrapping.
  EXPECT_EQ(StrToBcd("123.99").ToInt64(), 123);
  EXPECT_EQ(StrToBcd("-123.99").ToInt64(), -123);
  EXPECT_EQ(StrToBcd("0.5").ToInt64(), 0);
  EXPECT_EQ(StrToBcd("9223372036854775807").ToInt64(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(StrToBcd("-9223372036854775808").ToInt64(), std::numeric_limits<int64_t>::min());
  EXPECT_THROW(StrToBcd("9223372036854775808").ToInt64(), EConvertError);
  EXPECT_THROW(StrToBcd("-9223372036854775809").ToInt64(), EConvertError);
  EXPECT_EQ(TBcd::FromInt64(std::numeric_limits<int64_t>::min()).ToString(), "-9223372036854775808");
  EXPECT_EQ(TBcd::FromInt64(0).ToString(), "0");

  EXPECT_EQ(StrToBcd("0.1").ToDouble(), 0.1);
  EXPECT_EQ(StrToBcd("-12345.678").ToDouble(), -12345.678);
  struct Case {
    double Value;
    std::string Text;
  };
  // FromDouble prints the short decimal form, "0.1" rather than the longer exact value of the
  // binary double, and that text converts back to the same double. 1e-64 needs 64 fraction digits,
  // which just fits the capacity.
  const Case cases[] = {{0.1, "0.1"},
                        {-2.5e-7, "-0.00000025"},
                        {1e20, "100000000000000000000"},
                        {1.5, "1.5"},
                        {-0.0, "0"},
                        {123456789.125, "123456789.125"},
                        {0.3, "0.3"},
                        {1e-64, "0." + std::string(63, '0') + "1"}};
  for (const Case &c : cases) {
    EXPECT_EQ(TBcd::FromDouble(c.Value).ToString(), c.Text) << c.Value;
    EXPECT_EQ(TBcd::FromDouble(c.Value).ToDouble(), c.Value);
  }
  // NaN and infinity have no decimal form. 1e70 needs 71 integer digits, more than the 64
  // available, so all three throw.
  EXPECT_THROW(TBcd::FromDouble(std::numeric_limits<double>::quiet_NaN()), EConvertError);
  EXPECT_THROW(TBcd::FromDouble(std::numeric_limits<double>::infinity()), EConvertError);
  EXPECT_THROW(TBcd::FromDouble(1e70), EConvertError);
}

}  // namespace
