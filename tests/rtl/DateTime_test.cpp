// Date-time arithmetic: encoding, the time-stamp conversions to the millisecond, ISO text.
#include "platform/rtl/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "tests/support/TestSupport.h"

using namespace Plexaro;

namespace {

// Value is a TDateTime: days from 1899-12-30 in the integer part and the time of day in the
// fraction.
struct Moment {
  int Year, Month, Day, Hour, Minute, Second, MSec;
  double Value;  // the expected date-time
};

using Testing::Stamp;

// Before day 0 the time is subtracted from the negative day. 1899-12-29 06:00 is day -1 minus
// 0.25, so -1.25 and not -0.75. The first and last entries bound the calendar at 0001-01-01 and
// 9999-12-31, and the 2024 entry checks a single millisecond, 1/86400000 of a day.
const Moment Moments[] = {
    {1899, 12, 30, 0, 0, 0, 0, 0.0},
    {1899, 12, 30, 6, 0, 0, 0, 0.25},
    {1899, 12, 29, 6, 0, 0, 0, -1.25},
    {1899, 12, 29, 0, 0, 0, 0, -1.0},
    {1900, 1, 1, 12, 0, 0, 0, 2.5},
    {1970, 1, 1, 0, 0, 0, 0, 25569.0},
    {2000, 2, 29, 18, 0, 0, 0, 36585.75},
    {1600, 2, 29, 12, 0, 0, 0, -109512.5},
    {1752, 9, 14, 23, 59, 59, 999, -53797.0 - 86399999.0 / 86400000.0},
    {1, 1, 1, 0, 0, 0, 0, -693593.0},
    {1, 1, 1, 23, 59, 59, 999, -693593.0 - 86399999.0 / 86400000.0},
    {9999, 12, 31, 23, 59, 59, 999, 2958465.0 + 86399999.0 / 86400000.0},
    {2024, 2, 29, 0, 0, 0, 1, 45351.0 + 1.0 / 86400000.0},
};

// Each moment is encoded, decoded, and taken to a SQL time stamp and back, and every double must
// match exactly, with no tolerance.
TEST(DateTime, EncodesDecodesAndConvertsTimeStamps) {
  for (const Moment &m : Moments) {
    SCOPED_TRACE(SQLTimeStampToStr(Stamp(m.Year, m.Month, m.Day, m.Hour, m.Minute, m.Second, m.MSec)));
    const TDateTime dt = EncodeDateTime(m.Year, m.Month, m.Day, m.Hour, m.Minute, m.Second, m.MSec);
    EXPECT_EQ(dt.Value(), m.Value);
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(dt, y, mo, d, h, mi, s, ms);
    EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s, ms}),
              (std::vector<int>{m.Year, m.Month, m.Day, m.Hour, m.Minute, m.Second, m.MSec}));
    const TSQLTimeStamp ts = DateTimeToSQLTimeStamp(dt);
    EXPECT_EQ(ts, Stamp(m.Year, m.Month, m.Day, m.Hour, m.Minute, m.Second, m.MSec));
    EXPECT_EQ(SQLTimeStampToDateTime(ts).Value(), m.Value);
  }
}

TEST(DateTime, EveryMillisecondSurvivesTheRoundTrip) {
  // Days of TDateTime (0 is 1899-12-30) and the same days counted from 0001-01-01 as day 1,
  // the proleptic Gregorian day numbers of the calendar.
  struct Day {
    // dayNumber is always day + 693594; for example day -1 is number 693593.
    int64_t day;
    int year, month, dayOfMonth;
    int64_t dayNumber;
  };
  const Day days[] = {{-693593, 1, 1, 1, 1},           {-109512, 1600, 2, 29, 584082},
                      {-1, 1899, 12, 29, 693593},      {0, 1899, 12, 30, 693594},
                      {1, 1899, 12, 31, 693595},       {36585, 2000, 2, 29, 730179},
                      {2958465, 9999, 12, 31, 3652059}};
  for (const Day &c : days) {
    const int64_t day = c.day;
    int y = 0, m = 0, d = 0;
    DecodeDate(TDateTime(static_cast<double>(day)), y, m, d);
    EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{c.year, c.month, c.dayOfMonth})) << day;
    // Every millisecond of the first and last two seconds of the day is tried, where a carry into
    // the neighbouring day would show, and strides of 9973 ms are used in between to keep the loop
    // short.
    for (int64_t ms = 0; ms < MSecsPerDay; ms += ms < 2000 || ms > MSecsPerDay - 2000 ? 1 : 9973) {
      const double time = static_cast<double>(ms) / MSecsPerDay;
      // Negative days take the time away, in the same way the Moments table encodes them.
      const TDateTime dt = day >= 0 ? day + time : day - time;
      const TSQLTimeStamp ts = DateTimeToSQLTimeStamp(dt);
      // ASSERT stops at the first failing millisecond instead of reporting thousands of failures
      // from the same fault.
      ASSERT_EQ(SQLTimeStampToDateTime(ts).Value(), dt.Value()) << day << " " << ms;
      const TTimeStamp stamp = DateTimeToTimeStamp(dt);
      // The TTimeStamp date counts from 0001-01-01 as day 1 whatever the sign of the TDateTime,
      // and Time is milliseconds into the day, always counted forward.
      ASSERT_EQ(stamp.Date, c.dayNumber) << day;
      ASSERT_EQ(stamp.Time, ms);
      ASSERT_EQ(TimeStampToDateTime(stamp).Value(), dt.Value());
    }
  }
}

TEST(DateTime, RoundsToTheNearestMillisecondAndCarries) {
  // Just below midnight by less than half a millisecond is the next day.
  EXPECT_EQ(DateTimeToSQLTimeStamp(1.0 - 1e-10), Stamp(1899, 12, 31));
  // Worked: day -1 with a time just under a whole day rounds to a full day, so the carry moves the
  // stamp to day -2, 1899-12-28 at 00:00.
  EXPECT_EQ(DateTimeToSQLTimeStamp(-1.0 - (1.0 - 1e-10)), Stamp(1899, 12, 28));
  // 0.4 ms past noon rounds down to noon, and 0.6 ms rounds up to 12:00:00.001.
  EXPECT_EQ(DateTimeToSQLTimeStamp(0.5 + 0.4 / MSecsPerDay), Stamp(1899, 12, 30, 12));
  EXPECT_EQ(DateTimeToSQLTimeStamp(0.5 + 0.6 / MSecsPerDay), Stamp(1899, 12, 30, 12, 0, 0, 1));
  // Between -1 and 0 the day is 1899-12-30 and the magnitude is the time.
  EXPECT_EQ(DateTimeToSQLTimeStamp(-0.75), Stamp(1899, 12, 30, 18));
}

// The null stamp counts as valid and converts to 0.0, but 0.0 converts back to the 1899-12-30
// stamp, not to the null stamp.
TEST(DateTime, AllZeroStampIsDateTimeZero) {
  EXPECT_EQ(SQLTimeStampToDateTime(NullSQLTimeStamp).Value(), 0.0);
  EXPECT_TRUE(IsSQLTimeStampValid(NullSQLTimeStamp));
  EXPECT_EQ(DateTimeToSQLTimeStamp(0.0), Stamp(1899, 12, 30));
}

TEST(DateTime, InvalidPartsRaise) {
  // Years 0 and 10000 fall outside the calendar, 1900 and 2001 are not leap years, and the
  // remaining cases each have a month or day out of range. The same three fields as a stamp must
  // be invalid too.
  const int badDates[][3] = {{0, 1, 1},     {10000, 1, 1}, {1900, 2, 29}, {2001, 2, 29},
                             {2000, 13, 1}, {2000, 0, 1},  {2000, 4, 31}, {2000, 1, 0}};
  for (const auto &d : badDates) {
    SCOPED_TRACE(testing::Message() << d[0] << "-" << d[1] << "-" << d[2]);
    EXPECT_FALSE(IsValidDate(d[0], d[1], d[2]));
    try {
      EncodeDate(d[0], d[1], d[2]);
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError &e) {
      EXPECT_EQ(e.Message(), "Invalid argument to date encode");
    }
    EXPECT_FALSE(IsSQLTimeStampValid(Stamp(d[0], d[1], d[2])));
    EXPECT_THROW(SQLTimeStampToDateTime(Stamp(d[0], d[1], d[2])), EConvertError);
  }
  // Each case puts one field one past its range (hour 24, minute 60, second 60, 1000 ms), plus a
  // negative hour.
  const int badTimes[][4] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
  for (const auto &t : badTimes) {
    try {
      EncodeTime(t[0], t[1], t[2], t[3]);
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError &e) {
      EXPECT_EQ(e.Message(), "Invalid argument to time encode");
    }
    EXPECT_THROW(EncodeDateTime(2000, 1, 1, t[0], t[1], t[2], t[3]), EConvertError);
  }
  // A time without a date, and fractions past 999, are no valid stamps either.
  for (const TSQLTimeStamp &ts :
       {Stamp(0, 0, 0, 10), Stamp(2000, 1, 1, 0, 0, 0, 1000), Stamp(2000, 1, 1, 24)}) {
    EXPECT_FALSE(IsSQLTimeStampValid(ts));
    EXPECT_THROW(SQLTimeStampToDateTime(ts), EConvertError);
  }
}

TEST(DateTime, DateTimesOutsideTheCalendarRaise) {
  // 2958466 is the day after 9999-12-31 and -693594 the day before 0001-01-01; -693593 - (1 -
  // 1e-10) rounds to that earlier day, so it throws as well.
  for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                   2958466.0, -693594.0, -693593.0 - (1.0 - 1e-10), 1e300}) {
    EXPECT_THROW(DateTimeToSQLTimeStamp(v), EConvertError) << v;
    EXPECT_THROW(DateTimeToTimeStamp(v), EConvertError) << v;
  }
  // TTimeStamp dates start at 1, so date 0 or -1 is rejected even with a valid time.
  EXPECT_THROW(TimeStampToDateTime(TTimeStamp{-1, DateDelta}), EConvertError);
  EXPECT_THROW(TimeStampToDateTime(TTimeStamp{0, 0}), EConvertError);
}

TEST(DateTime, TimeStampMilliseconds) {
  const TTimeStamp ts = DateTimeToTimeStamp(-1.25);
  // -1.25 gives the date number of day -1 and a time of +6 h, since the time's magnitude is stored
  // as forward milliseconds.
  EXPECT_EQ(ts.Date, DateDelta - 1);
  EXPECT_EQ(ts.Time, 6 * 3600000);
  // TimeStampToMSecs is Date * MSecsPerDay + Time; 0.5 is date 693594 plus half a day.
  EXPECT_EQ(TimeStampToMSecs(DateTimeToTimeStamp(0.5)), 693594.0 * MSecsPerDay + MSecsPerDay / 2);
  const TTimeStamp back = MSecsToTimeStamp(TimeStampToMSecs(ts));
  EXPECT_EQ(back.Date, ts.Date);
  EXPECT_EQ(back.Time, ts.Time);
}

struct ParseCase {
  const char *Text;
  bool Ok;
  TSQLTimeStamp Expected;
};

TEST(DateTime, ParsesIsoText) {
  // The accepted form is year-month-day, then optionally a single blank or T and hour:minute with
  // optional seconds and up to nine fraction digits, rounded to the millisecond. ".0005" rounds to
  // 1 ms, and ".9996" at the last second of 2024 carries into 2025-01-01. The same carry past
  // 9999-12-31 leaves the calendar and fails.
  const ParseCase cases[] = {
      {"2024-02-29", true, Stamp(2024, 2, 29)},
      {"2024-02-29 13:45", true, Stamp(2024, 2, 29, 13, 45)},
      {"2024-02-29T13:45:07", true, Stamp(2024, 2, 29, 13, 45, 7)},
      {"2024-02-29 13:45:07.5", true, Stamp(2024, 2, 29, 13, 45, 7, 500)},
      {"2024-02-29 13:45:07.1234", true, Stamp(2024, 2, 29, 13, 45, 7, 123)},
      {"2024-02-29 13:45:07.123456789", true, Stamp(2024, 2, 29, 13, 45, 7, 123)},
      {"2024-02-29 13:45:07.0005", true, Stamp(2024, 2, 29, 13, 45, 7, 1)},
      {"2024-12-31 23:59:59.9996", true, Stamp(2025, 1, 1)},
      {"  0001-01-01 00:00:00.000 ", true, Stamp(1, 1, 1)},
      {"2024-2-9 3:04:05", true, Stamp(2024, 2, 9, 3, 4, 5)},
      {"9999-12-31 23:59:59.9999", false, {}},
      {"", false, {}},
      {"2024-01", false, {}},
      {"24-01-01", false, {}},
      {"2024-02-30", false, {}},
      {"2023-02-29", false, {}},
      {"2024/01/01", false, {}},
      {"2024-01-01x", false, {}},
      {"2024-01-01 10", false, {}},
      {"2024-01-01 24:00", false, {}},
      {"2024-01-01 10:60", false, {}},
      {"2024-01-01 10:00:00.", false, {}},
      {"2024-01-01 10:00:00.1234567890", false, {}},
      {"2024-01-01 10:00.5", false, {}},
      {"2024-01-01 10:00:00Z", false, {}},
      {"2024-01-01  10:00", false, {}},
  };
  for (const ParseCase &c : cases) {
    SCOPED_TRACE(c.Text);
    // The preloaded stamp must survive every failed parse unchanged.
    TSQLTimeStamp ts = Stamp(1234, 5, 6);
    EXPECT_EQ(TryStrToSQLTimeStamp(c.Text, ts), c.Ok);
    EXPECT_EQ(ts, c.Ok ? c.Expected : Stamp(1234, 5, 6));
  }
}

TEST(DateTime, WritesIsoText) {
  // The fraction is left out when it is zero and otherwise printed with three digits.
  EXPECT_EQ(SQLTimeStampToStr(Stamp(2024, 2, 29, 13, 45, 7)), "2024-02-29 13:45:07");
  EXPECT_EQ(SQLTimeStampToStr(Stamp(2024, 2, 29, 13, 45, 7, 7)), "2024-02-29 13:45:07.007");
  EXPECT_EQ(SQLTimeStampToStr(Stamp(1, 1, 1)), "0001-01-01 00:00:00");
  EXPECT_EQ(DateTimeToStr(-1.25), "1899-12-29 06:00:00");
  EXPECT_EQ(DateTimeToStr(EncodeDateTime(9999, 12, 31, 23, 59, 59, 999)), "9999-12-31 23:59:59.999");
  // Every moment, including negative values, must survive DateTimeToStr followed by StrToDateTime
  // exactly.
  for (const Moment &m : Moments) EXPECT_EQ(StrToDateTime(DateTimeToStr(m.Value)).Value(), m.Value);
  try {
    // Only the ISO order is read; a day-first dotted date is refused, and the message quotes the
    // text.
    StrToDateTime("31.12.2024");
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError &e) {
    EXPECT_EQ(e.Message(), "'31.12.2024' is not a valid date and time");
  }
}

// The text is written digit by digit: every part, out of range too, reads as printf's
// zero-padded decimal would write it (the year with its sign).
TEST(DateTime, WritesEveryPartAsZeroPaddedDecimal) {
  struct Case {
    TSQLTimeStamp Stamp;
    const char *Text;
  };
  // The lambda fills the fields directly, bypassing validation, so out-of-range parts reach the
  // printer. Year -1 prints "-001" because the sign takes one of the four places, and fractions
  // above 999 print all their digits, so 1000 becomes ".1000".
  const auto stamp = [](int y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s, unsigned f) {
    TSQLTimeStamp ts;
    ts.Year = static_cast<int16_t>(y);
    ts.Month = static_cast<uint16_t>(mo);
    ts.Day = static_cast<uint16_t>(d);
    ts.Hour = static_cast<uint16_t>(h);
    ts.Minute = static_cast<uint16_t>(mi);
    ts.Second = static_cast<uint16_t>(s);
    ts.Fractions = f;
    return ts;
  };
  const Case cases[] = {
      {stamp(0, 0, 0, 0, 0, 0, 0), "0000-00-00 00:00:00"},
      {stamp(9, 1, 2, 3, 4, 5, 6), "0009-01-02 03:04:05.006"},
      {stamp(2024, 12, 31, 23, 59, 59, 999), "2024-12-31 23:59:59.999"},
      {stamp(2024, 6, 1, 10, 20, 30, 50), "2024-06-01 10:20:30.050"},
      {stamp(-1, 1, 1, 0, 0, 0, 0), "-001-01-01 00:00:00"},
      {stamp(-32768, 1, 1, 0, 0, 0, 0), "-32768-01-01 00:00:00"},
      {stamp(32767, 65535, 100, 255, 60, 61, 4294967295u), "32767-65535-100 255:60:61.4294967295"},
      {stamp(12345, 1, 1, 0, 0, 0, 1000), "12345-01-01 00:00:00.1000"},
  };
  for (const Case &c : cases) EXPECT_EQ(SQLTimeStampToStr(c.Stamp), c.Text);
}

// Date() is a whole day after 2020-01-01, and Now() is no earlier than it.
TEST(DateTime, NowIsTodayPlusTime) {
  const double today = Date();
  const double now = Now();
  EXPECT_EQ(today, std::trunc(today));
  EXPECT_GT(today, EncodeDate(2020, 1, 1).Value());
  EXPECT_GE(now, today);
}

}  // namespace
