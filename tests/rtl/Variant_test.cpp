// Variant: kinds, equality across kinds, conversions and their refusals, arrays.
#include "platform/rtl/Variant.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "tests/support/TestSupport.h"

using namespace Plexaro;

namespace {

using Testing::Stamp;

// The same leap-day moment as a TDateTime and as an SQL timestamp, so that tests can check that
// the two kinds meet in equality and conversion.
const TDateTime LeapMoment = EncodeDateTime(2024, 2, 29, 13, 45, 7, 123);
const TSQLTimeStamp LeapStamp = Stamp(2024, 2, 29, 13, 45, 7, 123);

// Only integers, doubles and BCD count as numeric here; Booleans, dates, timestamps, text, bytes
// and arrays do not.
TEST(Variant, KindsAndNumericness) {
  struct Case {
    Variant Value;
    TVarType Type;
    bool Numeric;
  };
  const Case cases[] = {
      {Unassigned, varEmpty, false},
      {Variant::Null(), varNull, false},
      {true, varBoolean, false},
      {42, varInteger, true},
      {42LL, varInt64, true},
      {2.5, varDouble, true},
      {"text", varString, false},
      {TDateTime(1.5), varDate, false},
      {LeapStamp, varSQLTimeStamp, false},
      {StrToBcd("1.5"), varFMTBcd, true},
      {TBytes{1, 2}, varBytes, false},
      {VarArrayOf({1, 2}), varArray, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.Value.VarType(), c.Type) << VarTypeName(c.Type);
    EXPECT_EQ(c.Value.IsNumeric(), c.Numeric) << VarTypeName(c.Type);
  }
  EXPECT_TRUE(VarIsEmpty(Unassigned));
  EXPECT_FALSE(VarIsNull(Unassigned));
  EXPECT_TRUE(VarIsNull(NullVariant()));
  // Null turns into empty text through VarToStr.
  EXPECT_EQ(VarToStr(NullVariant()), "");
  EXPECT_EQ(VarToStr(12), "12");
}

// Each case is checked in both orders and with !=, so equality must be symmetric and != its exact
// negation.
TEST(Variant, Equality) {
  struct Case {
    Variant A, B;
    bool Equal;
  };
  // 2^53 + 1 is 9007199254740993, which a double rounds to 9007199254740992, so the integer and
  // its cast to double must compare unequal.
  const int64_t big = (1LL << 53) + 1;
  // Numbers of different kinds compare by value, but Null, Unassigned, empty text and zero all
  // differ from each other. The double 0.1 equals BCD 0.1, while 0.1 + 0.2 does not equal 0.3. Two
  // dates 1e-10 of a day apart are equal, but dates one millisecond apart are not. A date never
  // equals a plain double, and true is not -1. Arrays compare element by element, including nested
  // arrays, and a difference in length makes them unequal.
  const Case cases[] = {
      {Unassigned, Unassigned, true},
      {Variant::Null(), Variant::Null(), true},
      {Unassigned, Variant::Null(), false},
      {Variant::Null(), 0, false},
      {Variant::Null(), "", false},
      {Variant::Null(), false, false},
      {Unassigned, 0, false},
      {Unassigned, "", false},
      {1, 1LL, true},
      {1, 1.0, true},
      {1, StrToBcd("1.00"), true},
      {1.5, StrToBcd("1.50"), true},
      {0.1, StrToBcd("0.1"), true},
      {0.1 + 0.2, StrToBcd("0.3"), false},
      {StrToBcd("0.30"), StrToBcd("0.3"), true},
      {2, 2.5, false},
      {big, static_cast<double>(big), false},
      {std::numeric_limits<int64_t>::max(), 9223372036854775807.0, false},
      {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(), false},
      {"abc", "abc", true},
      {"abc", "ABC", false},
      {"1", 1, false},
      {true, true, true},
      {true, false, false},
      {true, -1, false},
      {TDateTime(0.5), TDateTime(0.5 + 1e-10), true},
      {TDateTime(0.5), TDateTime(0.5 + 1.0 / MSecsPerDay), false},
      {TDateTime(2.0), 2.0, false},
      {LeapMoment, LeapStamp, true},
      {LeapStamp, Stamp(2024, 2, 29, 13, 45, 7, 123), true},
      {LeapStamp, Stamp(2024, 2, 29, 13, 45, 7, 124), false},
      {LeapMoment, Stamp(2024, 2, 29, 13, 45, 7, 124), false},
      {TBytes{1, 2}, TBytes{1, 2}, true},
      {TBytes{1, 2}, TBytes{1, 3}, false},
      {TBytes{}, "", false},
      {VarArrayOf({1, "a", Variant::Null()}), VarArrayOf({1.0, "a", Variant::Null()}), true},
      {VarArrayOf({1, "a"}), VarArrayOf({1, "a", Variant::Null()}), false},
      {VarArrayOf({1, "a"}), VarArrayOf({1, "A"}), false},
      {VarArrayOf({VarArrayOf({1})}), VarArrayOf({VarArrayOf({1LL})}), true},
  };
  // An index loop rather than a range loop, so that the trace can name the failing case by number.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    SCOPED_TRACE(testing::Message() << "case " << i << ": " << VarTypeName(c.A.VarType()) << " vs "
                                    << VarTypeName(c.B.VarType()));
    EXPECT_EQ(c.A == c.B, c.Equal);
    EXPECT_EQ(c.B == c.A, c.Equal);
    EXPECT_EQ(c.A != c.B, !c.Equal);
  }
}

// Doubles give the shortest text that reads back to the same value, a BCD keeps its trailing zero
// ("1.50"), and dates print milliseconds only when there are some. TDateTime(-1.25) is the day
// before 1899-12-30, and its .25 is read as six hours forward.
TEST(Variant, ConvertsToText) {
  const std::pair<Variant, std::string> cases[] = {
      {Unassigned, ""},
      {Variant::Null(), ""},
      {true, "True"},
      {false, "False"},
      {-42, "-42"},
      {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
      {0.1, "0.1"},
      {2.5, "2.5"},
      {1.0 / 3.0, "0.3333333333333333"},
      {TDateTime(-1.25), "1899-12-29 06:00:00"},
      {LeapMoment, "2024-02-29 13:45:07.123"},
      {LeapStamp, "2024-02-29 13:45:07.123"},
      {StrToBcd("1.50"), "1.50"},
      {"as is", "as is"},
  };
  for (const auto &[value, text] : cases) EXPECT_EQ(value.AsString(), text);
}

// true converts to -1, a date rounds like a double (1.75 gives 2), and Unassigned gives 0.
TEST(Variant, ConvertsToNumbers) {
  struct Case {
    Variant Value;
    int64_t Integer;
  };
  // Fractions round half to even.
  const Case integers[] = {
      {Unassigned, 0},
      {true, -1},
      {false, 0},
      {"42", 42},
      {" 42 ", 42},
      {"2.5", 2},
      {"3.5", 4},
      {2.5, 2},
      {-2.5, -2},
      {2.6, 3},
      {-3.5, -4},
      {StrToBcd("2.5"), 2},
      {StrToBcd("3.5"), 4},
      {StrToBcd("-3.5"), -4},
      {StrToBcd("2.51"), 3},
      {StrToBcd("-0.7"), -1},
      {TDateTime(1.75), 2},
      {5000000000LL, 5000000000LL},
  };
  for (const Case &c : integers) {
    SCOPED_TRACE(c.Value.AsString());
    EXPECT_EQ(c.Value.AsInt64(), c.Integer);
    // AsInteger is checked only where the result fits in 32 bits; 5000000000 is left to the
    // overflow case among the refused conversions.
    if (c.Integer >= INT32_MIN && c.Integer <= INT32_MAX) {
      EXPECT_EQ(c.Value.AsInteger(), c.Integer);
    }
  }
  EXPECT_EQ(Variant("0.1").AsDouble(), 0.1);
  EXPECT_EQ(Variant(StrToBcd("-12.5")).AsDouble(), -12.5);
  EXPECT_EQ(Variant(LeapStamp).AsDouble(), LeapMoment.Value());
  // A Boolean keeps the same -1 for true when it is read as a double.
  EXPECT_EQ(Variant(true).AsDouble(), -1.0);

  // Twenty-four significant digits and a trailing zero survive from text into a BCD, which a
  // double could not hold.
  EXPECT_EQ(Variant("12345678901234567890.1230").AsBcd().ToString(), "12345678901234567890.1230");
  EXPECT_EQ(Variant(std::numeric_limits<int64_t>::max()).AsBcd().ToString(), "9223372036854775807");
  // The double 0.1 becomes "0.1" and not its long binary expansion.
  EXPECT_EQ(Variant(0.1).AsBcd().ToString(), "0.1");
  EXPECT_TRUE(Variant(Unassigned).AsBcd().IsZero());
}

TEST(Variant, ConvertsToBooleansAndDates) {
  // Text names are matched without regard to case, and any nonzero number, including the text "2"
  // and 0.5, is true.
  const std::pair<Variant, bool> booleans[] = {
      {"true", true},      {"FALSE", false}, {"True", true},
      {"0", false},        {"2", true},      {0.0, false},
      {0.5, true},         {5, true},        {StrToBcd("0.00"), false},
      {Unassigned, false},
  };
  for (const auto &[value, expected] : booleans) EXPECT_EQ(value.AsBoolean(), expected) << value.AsString();

  EXPECT_EQ(Variant("2024-02-29 13:45:07.123").AsDateTime().Value(), LeapMoment.Value());
  // Text dates are read with either a space or a "T" between the date and the time.
  EXPECT_EQ(Variant("2024-02-29T13:45:07.123").AsSQLTimeStamp(), LeapStamp);
  EXPECT_EQ(Variant(LeapStamp).AsDateTime().Value(), LeapMoment.Value());
  EXPECT_EQ(Variant(LeapMoment).AsSQLTimeStamp(), LeapStamp);
  EXPECT_EQ(Variant(TDateTime(-1.25)).AsSQLTimeStamp(), Stamp(1899, 12, 29, 6, 0, 0, 0));
  EXPECT_EQ(Variant(2).AsDateTime().Value(), 2.0);
  // Unassigned converts to the zero date and to NullSQLTimeStamp, and NullSQLTimeStamp converts
  // back to 0.
  EXPECT_EQ(Variant(Unassigned).AsDateTime().Value(), 0.0);
  EXPECT_EQ(Variant(Unassigned).AsSQLTimeStamp(), NullSQLTimeStamp);
  EXPECT_EQ(Variant(NullSQLTimeStamp).AsDateTime().Value(), 0.0);
}

// Each refused conversion raises EVariantError, and its message names the source and target types.
// Null refuses every target, and a value out of range uses the "Overflow" wording instead.
TEST(Variant, RefusedConversionsNameBothTypes) {
  // The name of the text kind is taken from VarTypeName, so the expected messages follow whatever
  // it returns.
  const std::string text = VarTypeName(varString);
  struct Case {
    Variant Value;
    std::function<void(const Variant &)> Convert;
    std::string Message;
  };
  auto message = [](const std::string &from, const std::string &to) {
    return "Could not convert variant of type (" + from + ") into type (" + to + ")";
  };
  const Case cases[] = {
      {Variant::Null(), [](const Variant &v) { v.AsInteger(); }, message("Null", "Integer")},
      {Variant::Null(), [](const Variant &v) { v.AsInt64(); }, message("Null", "Int64")},
      {Variant::Null(), [](const Variant &v) { v.AsDouble(); }, message("Null", "Double")},
      {Variant::Null(), [](const Variant &v) { v.AsBoolean(); }, message("Null", "Boolean")},
      {Variant::Null(), [](const Variant &v) { v.AsDateTime(); }, message("Null", "Date")},
      {Variant::Null(), [](const Variant &v) { v.AsSQLTimeStamp(); },
       message("Null", "SQLTimeStampVariantType")},
      {Variant::Null(), [](const Variant &v) { v.AsBcd(); }, message("Null", "FMTBcdVariantType")},
      {Variant::Null(), [](const Variant &v) { v.AsBytes(); }, message("Null", "Array Byte")},
      {"abc", [](const Variant &v) { v.AsInteger(); }, message(text, "Integer")},
      {"abc", [](const Variant &v) { v.AsDouble(); }, message(text, "Double")},
      {"maybe", [](const Variant &v) { v.AsBoolean(); }, message(text, "Boolean")},
      {"31.12.2024", [](const Variant &v) { v.AsDateTime(); }, message(text, "Date")},
      {"2024-02-30", [](const Variant &v) { v.AsSQLTimeStamp(); }, message(text, "SQLTimeStampVariantType")},
      {"1e3", [](const Variant &v) { v.AsBcd(); }, message(text, "FMTBcdVariantType")},
      {true, [](const Variant &v) { v.AsDateTime(); }, message("Boolean", "Date")},
      {LeapStamp, [](const Variant &v) { v.AsBoolean(); }, message("SQLTimeStampVariantType", "Boolean")},
      {TBytes{1}, [](const Variant &v) { v.AsString(); }, message("Array Byte", text)},
      {VarArrayOf({1}), [](const Variant &v) { v.AsInteger(); }, message("Array Variant", "Integer")},
      {1, [](const Variant &v) { v.AsArray(); }, message("Integer", "Array Variant")},
      {5000000000LL, [](const Variant &v) { v.AsInteger(); },
       "Overflow while converting variant of type (Int64) into type (Integer)"},
      {1e300, [](const Variant &v) { v.AsInt64(); },
       "Overflow while converting variant of type (Double) into type (Int64)"},
      {"3000000000", [](const Variant &v) { v.AsInteger(); },
       "Overflow while converting variant of type (" + text + ") into type (Integer)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Message);
    try {
      c.Convert(c.Value);
      // ADD_FAILURE rather than FAIL, so that one missing exception does not stop the remaining
      // cases.
      ADD_FAILURE() << "no exception";
    } catch (const EVariantError &e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
}

TEST(Variant, Arrays) {
  const Variant a = VarArrayOf({1, "two", Variant::Null()});
  EXPECT_TRUE(VarIsArray(a));
  ASSERT_EQ(a.ArrayCount(), 3);
  EXPECT_EQ(a[1].AsString(), "two");
  EXPECT_TRUE(a[2].IsNull());
  // A copy of an array compares equal to its source.
  const Variant copy = a;
  EXPECT_EQ(copy, a);
  // -1 and 3 lie just outside the valid indexes 0 to 2, and both give the same bounds message.
  for (int i : {-1, 3}) {
    try {
      a[i];
      ADD_FAILURE() << "no exception for " << i;
    } catch (const EVariantError &e) {
      EXPECT_EQ(e.Message(), "Variant or safe array index out of bounds");
    }
  }
  // Indexing a value that is not an array also raises EVariantError.
  EXPECT_THROW(Variant(1)[0], EVariantError);
  EXPECT_EQ(VarArrayOf({}).ArrayCount(), 0);
}

}  // namespace
