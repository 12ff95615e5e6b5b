#pragma once
// TSet<E>: a set over an unscoped enumeration with at most 256 values, as a bit set.
#include <bit>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace kdn {

// The bits of a set of at most 64 values: the smallest unsigned word that holds them, so that
// small sets kept in objects made by the hundred thousand (schema objects, runs, rows) take a
// byte or two instead of a bit set's eight.
template <std::size_t N>
class TSetWord {
 public:
  using Word = std::conditional_t<N <= 8, uint8_t,
                                  std::conditional_t<N <= 16, uint16_t, std::conditional_t<N <= 32, uint32_t, uint64_t>>>;
  bool test(std::size_t i) const { return (FWord >> i) & 1u; }
  void set(std::size_t i) { FWord = static_cast<Word>(FWord | (Word{1} << i)); }
  void reset(std::size_t i) { FWord = static_cast<Word>(FWord & ~(Word{1} << i)); }
  void reset() { FWord = 0; }
  bool none() const { return FWord == 0; }
  std::size_t count() const { return static_cast<std::size_t>(std::popcount(FWord)); }
  TSetWord &operator|=(const TSetWord &b) {
    FWord = static_cast<Word>(FWord | b.FWord);
    return *this;
  }
  TSetWord &operator&=(const TSetWord &b) {
    FWord = static_cast<Word>(FWord & b.FWord);
    return *this;
  }
  TSetWord operator~() const {
    TSetWord r;
    r.FWord = static_cast<Word>(~FWord);
    return r;
  }
  TSetWord operator&(const TSetWord &b) const {
    TSetWord r;
    r.FWord = static_cast<Word>(FWord & b.FWord);
    return r;
  }
  bool operator==(const TSetWord &b) const { return FWord == b.FWord; }

 private:
  Word FWord = 0;
};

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
  std::conditional_t<(N <= 64), TSetWord<N>, std::bitset<N>> FBits;
};

}  // namespace kdn
