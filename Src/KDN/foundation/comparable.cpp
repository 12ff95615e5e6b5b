/*
 * Orders and hashes key objects. compareTo answers for nil and passes the rest to the virtual
 * compareObjects, whose versions here check the other object's class before casting it. Doubles
 * and strings compute their hash when the value is set, so hashCode only hands it back.
 */
#include "foundation/comparable.h"

#include <cmath>
#include <limits>
#include <typeinfo>

#include "rtl/SysUtils.h"

namespace kdn {

Integer tComparable::compareTo(const tComparable *AOther) const {
  if (!AOther) return -1;
  return compareObjects(AOther);
}

Integer tNumeric::compareObjects(const tComparable *AOther) const {
  throwComparableException<tNumeric>(AOther, u"tNumeric");
  double a = asDouble(), b = static_cast<const tNumeric *>(AOther)->asDouble();
  if (a > b) return 1;
  if (a == b) return 0;
  return -1;
}

Integer tInteger::hashCode() const {
  if (fValue < 0) return fValue;
  // Added as unsigned because 2147483647 + 1 would overflow an Integer; 0 gives 1.
  return static_cast<Integer>(static_cast<uint32_t>(fValue) + 1u);
}

namespace {

// Scales a positive finite value into [214748364.7, 2147483647] and rounds it.
Integer PositiveHash(double v) {
  // 1.5 is multiplied up to 1500000000 and so is 15, so values a power of ten apart can share a
  // hash.
  constexpr double kLimit = 2147483647.0;
  while (v * 10 < kLimit) v *= 10;
  while (v > kLimit) v /= 10;
  return static_cast<Integer>(std::nearbyint(v));
}

}  // namespace

void tDouble::setValue(double AValue) {
  fValue = AValue;
  // Zero (of either sign) and NaN would never reach the scaled range; infinities never leave it.
  if (AValue == 0 || std::isnan(AValue))
    fHashCode = 0;
  else if (std::isinf(AValue))
    fHashCode = AValue > 0 ? std::numeric_limits<Integer>::max() : -std::numeric_limits<Integer>::max();
  else if (AValue > 0)
    fHashCode = PositiveHash(AValue);
  else
    fHashCode = -PositiveHash(-AValue);
}

void tString::setValue(const String &AValue) {
  fValue = AValue;
  uint32_t h = 0;
  for (Char c : AValue) h = h * 31u + c;
  fHashCode = static_cast<Integer>(h);
}

Integer tString::compareObjects(const tComparable *AOther) const {
  throwComparableException<tString>(AOther, u"tString");
  return CompareStr(fValue, static_cast<const tString *>(AOther)->fValue);
}

// A base constructor runs only tString's own setValue, so the constructor of this class calls this
// one again to replace the case-sensitive hash.
void tStringNoCase::setValue(const String &AValue) {
  fValue = AValue;
  uint32_t h = 0;
  for (Char c : AValue) h = h * 31u + ((c >= u'A' && c <= u'Z') ? Char(c + 32) : c);
  fHashCode = static_cast<Integer>(h);
}

Integer tStringNoCase::compareObjects(const tComparable *AOther) const {
  throwComparableException<tString>(AOther, u"tString");
  return CompareText(fValue, static_cast<const tString *>(AOther)->value());
}

bool comp_equal(const tComparable *A, const tComparable *B) {
  if (A == B) return true;
  if (!A || !B) return false;
  // Testing the class first makes unlike kinds unequal instead of raising. tInteger 5 and tDouble
  // 5 differ here, though compare gives 0; their hashes, 6 and 500000000, differ too.
  return typeid(*A) == typeid(*B) && A->compareTo(B) == 0;
}

Integer compare(const tComparable *A, const tComparable *B) {
  if (A == B) return 0;
  if (!A) return -1;
  return A->compareTo(B);
}

}  // namespace kdn
