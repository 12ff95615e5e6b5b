#pragma once
// Key objects that can be compared and hashed: integers, doubles and strings (case-sensitive or not).
#include "rtl/Exception.h"
#include "rtl/Types.h"

namespace kdn {

// A comparison between objects of classes that cannot be compared.
class ECompareException : public Exception {
 public:
  using Exception::Exception;
};

class tComparable : public TObject {
 public:
  // Negative, 0 or positive; raises ECompareException for an object of another kind.
  virtual Integer compareObjects(const tComparable *AOther) const = 0;
  virtual Integer hashCode() const = 0;
  virtual String ClassName() const = 0;
  // -1 for nil, else compareObjects.
  Integer compareTo(const tComparable *AOther) const;
};

class tNumeric : public tComparable {
 public:
  virtual double asDouble() const = 0;
  // 1, 0 or -1 by asDouble.
  Integer compareObjects(const tComparable *AOther) const override;
};

class tInteger : public tNumeric {
 public:
  explicit tInteger(Integer AValue) : fValue(AValue) {}
  Integer value() const { return fValue; }
  // The value when negative, the value + 1 otherwise.
  Integer hashCode() const override;
  double asDouble() const override { return fValue; }
  String ClassName() const override { return u"tInteger"; }

 private:
  Integer fValue;
};

class tDouble : public tNumeric {
 public:
  explicit tDouble(double AValue) { setValue(AValue); }
  // Stores the value and computes its hash code (equal values hash alike, including 0 and -0).
  void setValue(double AValue);
  double value() const { return fValue; }
  Integer hashCode() const override { return fHashCode; }
  double asDouble() const override { return fValue; }
  String ClassName() const override { return u"tDouble"; }

 private:
  double fValue = 0;
  Integer fHashCode = 0;
};

class tString : public tComparable {
 public:
  explicit tString(const String &AValue) { setValue(AValue); }
  // Stores the text and its hash h = h * 31 + code over the characters, wrapping at 32 bits.
  virtual void setValue(const String &AValue);
  const String &value() const { return fValue; }
  // Ordinal, case-sensitive.
  Integer compareObjects(const tComparable *AOther) const override;
  Integer hashCode() const override { return fHashCode; }
  String ClassName() const override { return u"tString"; }

 protected:
  String fValue;
  Integer fHashCode = 0;
};

// Compares and hashes ignoring the case of the letters A to Z.
class tStringNoCase : public tString {
 public:
  explicit tStringNoCase(const String &AValue) : tString(AValue) { setValue(AValue); }
  void setValue(const String &AValue) override;
  Integer compareObjects(const tComparable *AOther) const override;
  String ClassName() const override { return u"tStringNoCase"; }
};

// True when both are nil or the same object, or when A is assigned, B is of exactly A's class and
// A.compareTo(B) is 0.
bool comp_equal(const tComparable *A, const tComparable *B);
// 0 when both are nil or the same object; -1 when A is nil; else A.compareTo(B).
Integer compare(const tComparable *A, const tComparable *B);
// Raises ECompareException "<T> cannot be compared with <class of AObject>" unless AObject is a T.
template <class T>
void throwComparableException(const tComparable *AObject, StringView AClassName) {
  if (dynamic_cast<const T *>(AObject)) return;
  String other = AObject ? AObject->ClassName() : String(u"nil");
  throw ECompareException(String(AClassName) + u" cannot be compared with " + other);
}

}  // namespace kdn
