// TDateTime (days since 1899-12-30 with the time as the fraction) and TSQLTimeStamp, the
// driver framework's broken-down time stamp, with the conversions between them.
#pragma once

#include <cstdint>
#include <string>

namespace Plexaro {

// A distinct type over a double, so that a Variant can tell a date-time from a number.
class TDateTime {
 public:
  constexpr TDateTime() = default;
  constexpr TDateTime(double value) : FValue(value) {}
  constexpr operator double() const { return FValue; }
  constexpr double Value() const { return FValue; }

 private:
  double FValue = 0.0;
};

struct TSQLTimeStamp {
  int16_t Year = 0;
  uint16_t Month = 0;
  uint16_t Day = 0;
  uint16_t Hour = 0;
  uint16_t Minute = 0;
  uint16_t Second = 0;
  uint32_t Fractions = 0;  // milliseconds
  friend bool operator==(const TSQLTimeStamp &, const TSQLTimeStamp &) = default;
};

inline constexpr TSQLTimeStamp NullSQLTimeStamp{};

TDateTime EncodeDate(int year, int month, int day);  // EConvertError on an invalid date
TDateTime EncodeTime(int hour, int minute, int second, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);
void DecodeDate(TDateTime dt, int &year, int &month, int &day);
void DecodeTime(TDateTime dt, int &hour, int &minute, int &second, int &msec);
void DecodeDateTime(TDateTime dt, int &year, int &month, int &day, int &hour, int &minute,
                    int &second, int &msec);
bool IsValidDate(int year, int month, int day);
TDateTime Now();
TDateTime Date();

// The conversions round to the millisecond; negative date-times (before 1899-12-30) keep the
// class library's rule that the fraction counts forward from midnight of the day.
TSQLTimeStamp DateTimeToSQLTimeStamp(TDateTime dt);
TDateTime SQLTimeStampToDateTime(const TSQLTimeStamp &ts);  // all-zero gives 0
bool IsSQLTimeStampValid(const TSQLTimeStamp &ts);

// ISO forms "YYYY-MM-DD HH:MM:SS.mmm" used by drivers and data packets.
std::string SQLTimeStampToStr(const TSQLTimeStamp &ts);
bool TryStrToSQLTimeStamp(const std::string &s, TSQLTimeStamp &ts);  // date, date time, fraction
std::string DateTimeToStr(TDateTime dt);
TDateTime StrToDateTime(const std::string &s);  // EConvertError on bad text

}  // namespace Plexaro

namespace Plexaro {

// The class library's time stamp: the day counted from 1 January of year 1 (that day is 1) and
// the milliseconds of the day. TimeStampToMSecs counts milliseconds from the start of year 1.
struct TTimeStamp {
  int32_t Time = 0;  // milliseconds since midnight
  int32_t Date = 0;  // one plus the days since 0001-01-01
};

inline constexpr int32_t DateDelta = 693594;  // TTimeStamp::Date of 1899-12-30 (TDateTime 0)
inline constexpr int32_t MSecsPerDay = 86400000;

bool TryEncodeDate(int year, int month, int day, TDateTime &dt);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &dt);
TTimeStamp DateTimeToTimeStamp(TDateTime dt);     // rounded to the millisecond
TDateTime TimeStampToDateTime(const TTimeStamp &ts);  // EConvertError on an invalid stamp
double TimeStampToMSecs(const TTimeStamp &ts);
TTimeStamp MSecsToTimeStamp(double msecs);

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
constexpr int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
void CivilFromDays(int64_t z, int &year, int &month, int &day);

}  // namespace Plexaro
