#pragma once
// TSet<E>: a set over an unscoped enumeration with at most 256 values, as a bit set.
#include <bitset>
#include <cstddef>
#include <initializer_list>

namespace kdn {

template <typename E, std::size_t N = 256>
class TSet {
 public:
  constexpr TSet() = default;
  TSet(std::initializer_list<E> items) {
    for (E e : items) Include(e);
  }

  bool Contains(E e) const { return FBits.test(static_cast<std::size_t>(e)); }
  TSet &Include(E e) {
    FBits.set(static_cast<std::size_t>(e));
    return *this;
  }
  TSet &Exclude(E e) {
    FBits.reset(static_cast<std::size_t>(e));
    return *this;
  }
  bool Empty() const { return FBits.none(); }
  std::size_t Count() const { return FBits.count(); }
  void Clear() { FBits.reset(); }

  friend TSet operator+(TSet a, const TSet &b) {
    a.FBits |= b.FBits;
    return a;
  }
  friend TSet operator-(TSet a, const TSet &b) {
    a.FBits &= ~b.FBits;
    return a;
  }
  friend TSet operator*(TSet a, const TSet &b) {
    a.FBits &= b.FBits;
    return a;
  }
  TSet &operator+=(const TSet &b) { return *this = *this + b; }
  TSet &operator-=(const TSet &b) { return *this = *this - b; }
  TSet &operator*=(const TSet &b) { return *this = *this * b; }
  friend bool operator==(const TSet &a, const TSet &b) { return a.FBits == b.FBits; }
  // a <= b: every member of a is in b.
  friend bool operator<=(const TSet &a, const TSet &b) { return (a.FBits & ~b.FBits).none(); }

 private:
  std::bitset<N> FBits;
};

}  // namespace kdn
