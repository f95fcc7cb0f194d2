// TBcd: an exact decimal number (up to 64 digits), never passed through double.
#pragma once

#include <cstdint>
#include <string>

namespace Plexaro {

class TBcd {
 public:
  TBcd() = default;                       // zero
  static TBcd FromString(const std::string &text);  // EConvertError "'%s' is not a valid BCD value"
  static bool TryFromString(const std::string &text, TBcd &value);
  static TBcd FromInt64(int64_t v);
  static TBcd FromDouble(double v);      // through its shortest decimal text

  std::string ToString() const;          // plain decimal text, "." separator, no exponent
  double ToDouble() const;
  int64_t ToInt64() const;               // truncates the fraction; EConvertError on overflow
  int Precision() const;                 // significant digits (at least 1)
  int Scale() const { return FScale; }   // digits after the point
  bool IsNegative() const { return FNegative; }
  bool IsZero() const;

  friend bool operator==(const TBcd &a, const TBcd &b);  // by value: 1.50 == 1.5
  friend int CompareBcd(const TBcd &a, const TBcd &b);

 private:
  bool FNegative = false;
  std::string FDigits = "0";  // decimal digits without sign or point, no leading zeros
  int FScale = 0;             // how many of FDigits lie after the point
  friend struct TBcdAccess;   // construction from parts, in Bcd.cpp
};

TBcd StrToBcd(const std::string &s);
std::string BcdToStr(const TBcd &b);
TBcd operator+(const TBcd &a, const TBcd &b);
TBcd operator-(const TBcd &a, const TBcd &b);

}  // namespace Plexaro
