// Variant: the class library's tagged value. Unassigned and Null are distinct; equality follows
// "Null differs from non-Null, two Nulls are equal".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/rtl/Bcd.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"

namespace Plexaro {

using TBytes = std::vector<uint8_t>;

enum TVarType {
  varEmpty,         // Unassigned
  varNull,
  varBoolean,
  varInteger,       // 32 bits
  varInt64,
  varDouble,
  varString,        // UTF-8
  varDate,          // TDateTime
  varSQLTimeStamp,
  varFMTBcd,
  varBytes,
  varArray,
};

class Variant;
using TVariantArray = std::vector<Variant>;

class Variant {
 public:
  struct NullTag {};
  Variant() = default;  // Unassigned
  Variant(NullTag) : FValue(NullTag{}) {}
  Variant(bool v) : FValue(v) {}
  Variant(int v) : FValue(static_cast<int32_t>(v)) {}
  Variant(long v) : FValue(static_cast<int64_t>(v)) {}
  Variant(long long v) : FValue(static_cast<int64_t>(v)) {}
  Variant(unsigned v) : FValue(static_cast<int64_t>(v)) {}
  Variant(double v) : FValue(v) {}
  Variant(const char *v) : FValue(std::string(v ? v : "")) {}
  Variant(std::string v) : FValue(std::move(v)) {}
  Variant(TDateTime v) : FValue(v) {}
  Variant(const TSQLTimeStamp &v) : FValue(v) {}
  Variant(const TBcd &v) : FValue(v) {}
  Variant(TBytes v) : FValue(std::move(v)) {}
  Variant(TVariantArray v) : FValue(std::make_shared<const TVariantArray>(std::move(v))) {}

  static Variant Null() { return Variant(NullTag{}); }

  TVarType VarType() const;
  bool IsEmpty() const { return FValue.index() == 0; }
  bool IsNull() const { return FValue.index() == 1; }
  bool IsEmptyOrNull() const { return FValue.index() <= 1; }
  bool IsArray() const { return VarType() == varArray; }
  bool IsNumeric() const;  // boolean excluded

  // Conversions raise EVariantError "Could not convert variant of type (%s) into type (%s)"
  // where the class library would; Null converts to nothing but AsString's "".
  std::string AsString() const;
  int32_t AsInteger() const;
  int64_t AsInt64() const;
  double AsDouble() const;
  bool AsBoolean() const;
  TDateTime AsDateTime() const;
  TSQLTimeStamp AsSQLTimeStamp() const;
  TBcd AsBcd() const;
  TBytes AsBytes() const;
  const TVariantArray &AsArray() const;  // EVariantError unless an array

  // The value held when it is of type T (bool, int32_t, int64_t, double, std::string,
  // TDateTime, TSQLTimeStamp, TBcd, TBytes), else nullptr: a read without conversion or copy.
  template <class T>
  const T *Peek() const {
    return std::get_if<T>(&FValue);
  }

  int ArrayCount() const { return static_cast<int>(AsArray().size()); }
  const Variant &operator[](int i) const;

  friend bool operator==(const Variant &a, const Variant &b);
  friend bool operator!=(const Variant &a, const Variant &b) { return !(a == b); }

 private:
  using Storage = std::variant<std::monostate, NullTag, bool, int32_t, int64_t, double, std::string,
                               TDateTime, TSQLTimeStamp, TBcd, TBytes,
                               std::shared_ptr<const TVariantArray>>;
  Storage FValue;
};

inline const Variant Unassigned{};
inline Variant NullVariant() { return Variant::Null(); }

inline bool VarIsEmpty(const Variant &v) { return v.IsEmpty(); }
inline bool VarIsNull(const Variant &v) { return v.IsNull(); }
inline bool VarIsClear(const Variant &v) { return v.IsEmpty(); }
inline bool VarIsArray(const Variant &v) { return v.IsArray(); }
inline std::string VarToStr(const Variant &v) { return v.IsEmptyOrNull() ? std::string() : v.AsString(); }
inline Variant VarArrayOf(TVariantArray values) { return Variant(std::move(values)); }
const char *VarTypeName(TVarType t);

}  // namespace Plexaro
