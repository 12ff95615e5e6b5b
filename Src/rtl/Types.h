#pragma once
// The basic vocabulary of the library: UTF-16 text, bytes and the numeric types.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kdn {

using Char = char16_t;
using String = std::u16string;
using StringView = std::u16string_view;
using TBytes = std::vector<uint8_t>;
using RawByteString = std::string;  // bytes or UTF-8, as the context says

using Integer = int32_t;
using Cardinal = uint32_t;
using Int64 = int64_t;
using Word = uint16_t;
using Byte = uint8_t;

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

// The root of classes whose objects are held by pointer in the runtime's lists (the objects of a
// string list, an object stack): the virtual destructor lets an owning list free them.
class TObject {
 public:
  virtual ~TObject() = default;
};

// A pointer-width integer stored where a list keeps an object pointer, and back.
inline TObject *IntToObject(intptr_t value) {
  return reinterpret_cast<TObject *>(value);
}
inline intptr_t ObjectToInt(const TObject *object) {
  return reinterpret_cast<intptr_t>(object);
}

}  // namespace kdn
