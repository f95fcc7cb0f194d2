// Calendar arithmetic of TDateTime, TTimeStamp and TSQLTimeStamp, and their ISO text forms.
// Every conversion goes through whole milliseconds, rounded once, so that no millisecond is lost
// to the floating-point fraction.
#include "platform/rtl/DateTime.h"

#include <time.h>

#include <cmath>
#include <cstdio>

#include "platform/rtl/SysUtils.h"

namespace Plexaro {

namespace {

constexpr const char *SDateEncodeError = "Invalid argument to date encode";
constexpr const char *STimeEncodeError = "Invalid argument to time encode";
constexpr const char *SInvalidDateTime = "'%s' is not a valid date and time";
// Filled with the Date and Time fields of the rejected TTimeStamp.
constexpr const char *SInvalidTimeStamp = "'%d.%d' is not a valid timestamp";
constexpr const char *SInvalidMSecs = "'%s' is not a valid timestamp";

// Day numbers relative to day zero, the limits of IsValidDate's years 1 to 9999.
constexpr int64_t MinDay = -693593;  // 0001-01-01
constexpr int64_t MaxDay = 2958465;  // 9999-12-31

// Constant, so that date-times made during static initialisation elsewhere are right.
constexpr int64_t DayOfZero = DaysFromCivil(1899, 12, 30);
// DaysFromCivil and CivilFromDays share a day zero. This fixes the date-time day zero at -25569 on
// that count, and the rest of the file converts by adding or subtracting it.
static_assert(DayOfZero == -25569);

bool IsLeapYear(int year) {
  // Gregorian rule: divisible by 4, except centuries not divisible by 400.
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must lie in 1..12, because it indexes the table.
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool IsValidTime(int hour, int minute, int second, int msec) {
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 && msec >= 0 &&
         msec < 1000;
}

// A date-time as its day and the milliseconds of that day. The integer part is the day and the
// magnitude of the fraction is the time, also for negative values (-1.25 is 1899-12-29 06:00).
struct TDayTime {
  // Counts from day zero and is negative before it. TrySplit and Compose keep it paired with MSec
  // as described above.
  int64_t Day = 0;   // days since 1899-12-30
  int64_t MSec = 0;  // 0 .. MSecsPerDay - 1
};

bool TrySplit(double dt, TDayTime &out) {
  if (!std::isfinite(dt)) return false;
  const double magnitude = std::fabs(dt);
  // Checked before llround so that the millisecond count can't overflow int64. The day range is
  // checked after rounding.
  if (magnitude > static_cast<double>(MaxDay + 2)) return false;
  // Rounds once to whole milliseconds. For -1.25 the magnitude gives 108000000 ms: day 1 and
  // 21600000 ms (06:00), so Day is -1. A value just below a whole day can round up into the next
  // day with MSec 0.
  const int64_t total = std::llround(magnitude * MSecsPerDay);
  const int64_t day = total / MSecsPerDay;
  // Also makes -0.5 and 0.5 decode to the same day 0 at 12:00.
  out.Day = dt < 0 ? -day : day;
  out.MSec = total % MSecsPerDay;
  return out.Day >= MinDay && out.Day <= MaxDay;
}

TDayTime Split(double dt) {
  TDayTime parts;
  if (!TrySplit(dt, parts)) throw EConvertError(Format(SInvalidDateTime, {FloatToStr(dt)}));
  return parts;
}

// The date-time of a day and a time of day; before 1899-12-30 the time counts away from zero.
TDateTime Compose(int64_t day, int64_t msec) {
  const double time = static_cast<double>(msec) / MSecsPerDay;
  const double d = static_cast<double>(day);
  // The inverse of TrySplit: day -1 with 06:00 gives -1 - 0.25 = -1.25.
  return d >= 0 ? d + time : d - time;
}

void DecodeParts(const TDayTime &parts, int &year, int &month, int &day, int &hour, int &minute, int &second,
                 int &msec) {
  CivilFromDays(parts.Day + DayOfZero, year, month, day);
  int64_t ms = parts.MSec;
  // Splits the milliseconds of the day: 45296789 gives 12 h, 34 min, 56 s and 789 ms.
  hour = static_cast<int>(ms / 3600000);
  minute = static_cast<int>(ms / 60000 % 60);
  second = static_cast<int>(ms / 1000 % 60);
  msec = static_cast<int>(ms % 1000);
}

bool IsBlank(const TSQLTimeStamp &ts) {
  return ts == NullSQLTimeStamp;
}

// Reads between minDigits and maxDigits decimal digits at text[pos].
bool ReadNumber(const std::string &text, size_t &pos, size_t minDigits, size_t maxDigits, int &value,
                size_t *count = nullptr) {
  size_t n = 0;
  value = 0;
  // Stops after maxDigits, so a five-digit year leaves its last digit and the following
  // Expect('-') fails. count tells the caller how many fraction digits were read.
  while (pos < text.size() && n < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + (text[pos] - '0');
    ++pos;
    ++n;
  }
  if (count) *count = n;
  return n >= minDigits;
}

bool Expect(const std::string &text, size_t &pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

void CivilFromDays(int64_t z, int &year, int &month, int &day) {
  // Shifts the count so that each 400-year era of 146097 days starts on 1 March. This puts January
  // and February at the end of the computed year. Negative counts are floored into the previous
  // era.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // Month indices 10 and 11 (January and February) belong to the next calendar year, hence the +1
  // on the year.
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(era * 400 + yoe + (month <= 2));
}


bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

bool TryEncodeDate(int year, int month, int day, TDateTime &dt) {
  if (!IsValidDate(year, month, day)) return false;
  dt = static_cast<double>(DaysFromCivil(year, month, day) - DayOfZero);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &dt) {
  if (!IsValidTime(hour, minute, second, msec)) return false;
  // A fraction of a day: 12:00:00.000 gives 43200000 / 86400000 = 0.5.
  dt = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + msec) / MSecsPerDay;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime dt;
  if (!TryEncodeDate(year, month, day, dt)) throw EConvertError(SDateEncodeError);
  return dt;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  TDateTime dt;
  if (!TryEncodeTime(hour, minute, second, msec, dt)) throw EConvertError(STimeEncodeError);
  return dt;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
  const double date = EncodeDate(year, month, day);
  // Checked apart from EncodeDate, so a bad time raises the time message, not the date one.
  if (!IsValidTime(hour, minute, second, msec)) throw EConvertError(STimeEncodeError);
  // Through Compose, so on a day before day zero the time is subtracted.
  return Compose(static_cast<int64_t>(date), ((hour * 60 + minute) * 60 + second) * 1000 + msec);
}

void DecodeDate(TDateTime dt, int &year, int &month, int &day) {
  int hour, minute, second, msec;
  DecodeParts(Split(dt), year, month, day, hour, minute, second, msec);
}

void DecodeTime(TDateTime dt, int &hour, int &minute, int &second, int &msec) {
  int year, month, day;
  DecodeParts(Split(dt), year, month, day, hour, minute, second, msec);
}

void DecodeDateTime(TDateTime dt, int &year, int &month, int &day, int &hour, int &minute, int &second,
                    int &msec) {
  DecodeParts(Split(dt), year, month, day, hour, minute, second, msec);
}

TDateTime Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // A leap second (tm_sec 60) is clamped to 59, which IsValidTime would otherwise reject. The
  // milliseconds come from the nanoseconds of the same reading.
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec > 59 ? 59 : local.tm_sec, static_cast<int>(now.tv_nsec / 1000000));
}

TDateTime Date() {
  // trunc toward zero keeps the day for negative values too, since their fraction counts away from
  // zero.
  return std::trunc(Now().Value());
}

TSQLTimeStamp DateTimeToSQLTimeStamp(TDateTime dt) {
  int year, month, day, hour, minute, second, msec;
  DecodeParts(Split(dt), year, month, day, hour, minute, second, msec);
  TSQLTimeStamp ts;
  ts.Year = static_cast<int16_t>(year);
  ts.Month = static_cast<uint16_t>(month);
  ts.Day = static_cast<uint16_t>(day);
  ts.Hour = static_cast<uint16_t>(hour);
  ts.Minute = static_cast<uint16_t>(minute);
  ts.Second = static_cast<uint16_t>(second);
  // Fractions holds milliseconds here, and every function in this file reads it that way.
  ts.Fractions = static_cast<uint32_t>(msec);
  return ts;
}

TDateTime SQLTimeStampToDateTime(const TSQLTimeStamp &ts) {
  // NullSQLTimeStamp converts to 0.0 instead of failing the date check.
  if (IsBlank(ts)) return 0.0;
  const double date = EncodeDate(ts.Year, ts.Month, ts.Day);
  if (ts.Hour >= 24 || ts.Minute >= 60 || ts.Second >= 60 || ts.Fractions >= 1000)
    throw EConvertError(STimeEncodeError);
  const int64_t msec = ((ts.Hour * 60 + ts.Minute) * 60 + ts.Second) * 1000 + ts.Fractions;
  return Compose(static_cast<int64_t>(date), msec);
}

// True when SQLTimeStampToDateTime accepts the stamp; the all-zero stamp counts as valid.
bool IsSQLTimeStampValid(const TSQLTimeStamp &ts) {
  return IsBlank(ts) || (IsValidDate(ts.Year, ts.Month, ts.Day) && ts.Hour < 24 && ts.Minute < 60 &&
                         ts.Second < 60 && ts.Fractions < 1000);
}

namespace {

// value in decimal, zero-padded to width characters (a minus sign counts among them), as
// printf's "%0*d" writes it; returns the end of the text.
char *PutPadded(char *at, int64_t value, int width) {
  // The magnitude is taken in unsigned arithmetic, so the most negative value doesn't overflow.
  // The sign counts toward the width: (-5, 4) writes "-005".
  uint64_t magnitude = value < 0 ? uint64_t(0) - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  if (value < 0) {
    *at++ = '-';
    --width;
  }
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  for (int i = count; i < width; ++i) *at++ = '0';
  while (count > 0) *at++ = digits[--count];
  return at;
}

}  // namespace

// "YYYY-MM-DD HH:MM:SS", followed by ".mmm" only when the milliseconds are not zero. Written
// digit by digit: a grid reads a time stamp's text for every cell it shows.
std::string SQLTimeStampToStr(const TSQLTimeStamp &ts) {
  char buf[64];
  char *at = PutPadded(buf, ts.Year, 4);
  *at++ = '-';
  at = PutPadded(at, ts.Month, 2);
  *at++ = '-';
  at = PutPadded(at, ts.Day, 2);
  *at++ = ' ';
  at = PutPadded(at, ts.Hour, 2);
  *at++ = ':';
  at = PutPadded(at, ts.Minute, 2);
  *at++ = ':';
  at = PutPadded(at, ts.Second, 2);
  if (ts.Fractions != 0) {
    *at++ = '.';
    at = PutPadded(at, ts.Fractions, 3);
  }
  return std::string(buf, at);
}

// Accepts "YYYY-MM-DD", optionally followed by " " or "T" and "HH:MM", "HH:MM:SS" or
// "HH:MM:SS.f" with 1 to 9 fraction digits; the fraction is rounded to the millisecond,
// carrying into the following second (and day) where it rounds up to 1000.
bool TryStrToSQLTimeStamp(const std::string &s, TSQLTimeStamp &ts) {
  const std::string text = Trim(s);
  size_t pos = 0;
  int year, month, day, hour = 0, minute = 0, second = 0;
  int64_t nanos = 0;
  if (!ReadNumber(text, pos, 4, 4, year) || !Expect(text, pos, '-') || !ReadNumber(text, pos, 1, 2, month) ||
      !Expect(text, pos, '-') || !ReadNumber(text, pos, 1, 2, day))
    return false;
  if (pos < text.size()) {
    if (text[pos] != ' ' && text[pos] != 'T') return false;
    ++pos;
    if (!ReadNumber(text, pos, 1, 2, hour) || !Expect(text, pos, ':') || !ReadNumber(text, pos, 1, 2, minute))
      return false;
    if (pos < text.size()) {
      if (!Expect(text, pos, ':') || !ReadNumber(text, pos, 1, 2, second)) return false;
      if (pos < text.size()) {
        int fraction;
        size_t digits;
        if (!Expect(text, pos, '.') || !ReadNumber(text, pos, 1, 9, fraction, &digits)) return false;
        nanos = fraction;
        // Scales the fraction to nanoseconds: "5" read as one digit becomes 500000000.
        for (size_t i = digits; i < 9; ++i) nanos *= 10;
      }
    }
  }
  // The fraction is validated apart from the time, so the time is checked with milliseconds 0.
  if (pos != text.size() || !IsValidDate(year, month, day) || !IsValidTime(hour, minute, second, 0))
    return false;
  int64_t dayNo = DaysFromCivil(year, month, day);
  // Half up to the millisecond: ".9996" gives (999600000 + 500000) / 1000000 = 1000 ms and carries
  // into the next second.
  int64_t msec = ((hour * 60 + minute) * 60 + second) * 1000LL + (nanos + 500000) / 1000000;
  // A carry at 23:59:59.9996 reaches a full day. The milliseconds wrap and the day number
  // advances.
  if (msec >= MSecsPerDay) {
    msec -= MSecsPerDay;
    ++dayNo;
  }
  // Recomputing from the day number carries correctly across month and year ends. A carry past
  // year 9999 fails.
  CivilFromDays(dayNo, year, month, day);
  if (year > 9999) return false;
  ts.Year = static_cast<int16_t>(year);
  ts.Month = static_cast<uint16_t>(month);
  ts.Day = static_cast<uint16_t>(day);
  ts.Hour = static_cast<uint16_t>(msec / 3600000);
  ts.Minute = static_cast<uint16_t>(msec / 60000 % 60);
  ts.Second = static_cast<uint16_t>(msec / 1000 % 60);
  ts.Fractions = static_cast<uint32_t>(msec % 1000);
  return true;
}

// The ISO form of SQLTimeStampToStr: date and time always, milliseconds when not zero.
std::string DateTimeToStr(TDateTime dt) {
  return SQLTimeStampToStr(DateTimeToSQLTimeStamp(dt));
}

TDateTime StrToDateTime(const std::string &s) {
  TSQLTimeStamp ts;
  // A parse failure quotes the caller's untrimmed text.
  if (!TryStrToSQLTimeStamp(s, ts)) throw EConvertError(Format(SInvalidDateTime, {s}));
  return SQLTimeStampToDateTime(ts);
}

TTimeStamp DateTimeToTimeStamp(TDateTime dt) {
  const TDayTime parts = Split(dt);
  TTimeStamp ts;
  // DateDelta moves the day from day zero to TTimeStamp's own count. Time holds the milliseconds
  // of the day.
  ts.Date = static_cast<int32_t>(parts.Day + DateDelta);
  ts.Time = static_cast<int32_t>(parts.MSec);
  return ts;
}

TDateTime TimeStampToDateTime(const TTimeStamp &ts) {
  // TimeStampToDateTime rejects Date <= 0 and Time outside one day, and so has no negative branch.
  if (ts.Time < 0 || ts.Time >= MSecsPerDay || ts.Date <= 0 || ts.Date > MaxDay + DateDelta)
    throw EConvertError(Format(SInvalidTimeStamp, {ts.Date, ts.Time}));
  return Compose(static_cast<int64_t>(ts.Date) - DateDelta, ts.Time);
}

double TimeStampToMSecs(const TTimeStamp &ts) {
  // The full count of milliseconds since TTimeStamp's day zero. MSecsToTimeStamp is its inverse.
  return static_cast<double>(ts.Date) * MSecsPerDay + ts.Time;
}

TTimeStamp MSecsToTimeStamp(double msecs) {
  // Rounded to whole milliseconds before the range check: 86400001.4 gives Date 1 and Time 1.
  const double rounded = std::round(msecs);
  if (!std::isfinite(rounded) || rounded < 0 ||
      rounded >= static_cast<double>(MaxDay + DateDelta + 1) * MSecsPerDay)
    throw EConvertError(Format(SInvalidMSecs, {FloatToStr(msecs)}));
  const int64_t total = static_cast<int64_t>(rounded);
  TTimeStamp ts;
  ts.Date = static_cast<int32_t>(total / MSecsPerDay);
  ts.Time = static_cast<int32_t>(total % MSecsPerDay);
  return ts;
}

}  // namespace Plexaro
