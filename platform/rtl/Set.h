// TSet<E>: a set of the values of an enumeration whose values are below 64.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace Plexaro {

template <typename E>
class TSet {
 public:
  constexpr TSet() = default;
  // Each value sets its own bit, and a repeated value sets the same bit again, so {A, A} equals
  // {A}.
  constexpr TSet(std::initializer_list<E> values) {
    for (E v : values) FBits |= Bit(v);
  }
  constexpr bool Contains(E v) const { return (FBits & Bit(v)) != 0; }
  constexpr TSet &Include(E v) { FBits |= Bit(v); return *this; }
  constexpr TSet &Exclude(E v) { FBits &= ~Bit(v); return *this; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr uint64_t Bits() const { return FBits; }
  static constexpr TSet FromBits(uint64_t bits) { TSet s; s.FBits = bits; return s; }

  constexpr TSet operator+(TSet o) const { return FromBits(FBits | o.FBits); }
  // Clears every bit that o holds. For example, {1, 2, 3} - {2} gives {1, 3}.
  constexpr TSet operator-(TSet o) const { return FromBits(FBits & ~o.FBits); }
  constexpr TSet operator*(TSet o) const { return FromBits(FBits & o.FBits); }
  constexpr TSet &operator+=(TSet o) { FBits |= o.FBits; return *this; }
  constexpr TSet &operator-=(TSet o) { FBits &= ~o.FBits; return *this; }
  // True when no bit of this set lies outside o. The empty set is therefore a subset of any set.
  constexpr bool operator<=(TSet o) const { return (FBits & ~o.FBits) == 0; }  // subset
  friend constexpr bool operator==(TSet a, TSet b) { return a.FBits == b.FBits; }

 private:
  // Value v maps to bit v; the value 3 gives 0x8. Values must be below 64, because shifting a
  // 64-bit one by 64 or more is undefined.
  static constexpr uint64_t Bit(E v) { return uint64_t{1} << static_cast<unsigned>(v); }
  uint64_t FBits = 0;
};

}  // namespace Plexaro
