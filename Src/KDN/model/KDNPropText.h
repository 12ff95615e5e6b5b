#pragma once
// A string value of the model's property lists and font records.
#include <cstddef>
#include <memory>

#include "rtl/Types.h"

namespace kdn {

// The characters of a string value, held apart so that the records of the other kinds (nearly all
// of them) stay small. A copy shares the characters: a name every run's list takes from a style
// or another run (a font's) is held once, however many lists hold it.
class TKDNPropText {
 public:
  TKDNPropText() = default;
  TKDNPropText(const TKDNPropText &) = default;
  TKDNPropText(TKDNPropText &&) = default;
  TKDNPropText &operator=(const TKDNPropText &) = default;
  TKDNPropText &operator=(TKDNPropText &&) = default;
  TKDNPropText &operator=(const String &AValue);

  const String &Get() const { return FText ? *FText : kNone; }
  operator const String &() const { return Get(); }
  operator StringView() const { return Get(); }
  bool empty() const { return !FText; }
  size_t size() const { return Get().size(); }
  // The same characters, shared: equal at once, however long.
  bool operator==(const TKDNPropText &AOther) const { return FText == AOther.FText || Get() == AOther.Get(); }
  bool operator==(StringView AOther) const { return StringView(Get()) == AOther; }

 private:
  static inline const String kNone;
  std::shared_ptr<const String> FText;
};

}  // namespace kdn
