#pragma once
// The basic vocabulary of the library: UTF-16 text, bytes and the numeric types.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kdn {

using Char = char16_t;

// Every block the library's strings take passes here, so that a load's memory budget sees each
// string a file brings and each copy later made of it, whichever reader, layout step or save makes
// it: the budget (KDN/foundation) sets the watch while it holds a load, and a string's blocks are
// counted until they add up to a look at the process's size. Strings carry this allocator rather
// than the process's operator new being replaced: a shared library must not take over its host's
// allocations, and the sanitizers' own allocator stays underneath.
namespace rtl_detail {
extern bool G_BlockWatch;           // a budget holds a load
extern size_t G_BlockBytes;         // bytes taken by strings since the budget last looked
constexpr size_t kBlockLook = size_t{1} << 20;  // a look at the process's size at least this often
// The budget's look (G_BlockLook, which it sets), before ABytes more are taken; raises when they
// would pass the budget.
extern void (*G_BlockLook)(size_t ABytes);
void LookAtBlocks(size_t ABytes);
}  // namespace rtl_detail

template <class T>
class TBudgetAllocator {
 public:
  using value_type = T;
  TBudgetAllocator() noexcept = default;
  template <class U>
  TBudgetAllocator(const TBudgetAllocator<U> &) noexcept {}
  T *allocate(size_t ACount) {
    if (rtl_detail::G_BlockWatch) {
      const size_t bytes = ACount * sizeof(T);
      rtl_detail::G_BlockBytes += bytes;
      if (rtl_detail::G_BlockBytes >= rtl_detail::kBlockLook) rtl_detail::LookAtBlocks(bytes);
    }
    return std::allocator<T>().allocate(ACount);
  }
  void deallocate(T *APointer, size_t ACount) noexcept { std::allocator<T>().deallocate(APointer, ACount); }
  template <class U>
  bool operator==(const TBudgetAllocator<U> &) const noexcept {
    return true;
  }
};

using String = std::basic_string<Char, std::char_traits<Char>, TBudgetAllocator<Char>>;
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

// Text is looked up by its characters, as std::u16string is.
template <>
struct std::hash<kdn::String> {
  size_t operator()(const kdn::String &AText) const noexcept { return std::hash<kdn::StringView>()(AText); }
};
