#pragma once
// TKDNNameIndex: a fixed list of names, each with an integer, looked up by name in constant time.
// The vocabularies (HTML tags, attributes, colours, entities, CSS properties and keywords) are
// built into one of these on first use and only read afterwards.
#include <unordered_map>

#include "rtl/Types.h"

namespace kdn {

class TKDNNameIndex {
 public:
  // ACaseSensitive false: names compare without regard to the case of the ASCII letters.
  explicit TKDNNameIndex(bool ACaseSensitive, int ACapacity = 0);
  TKDNNameIndex(const TKDNNameIndex &) = delete;
  TKDNNameIndex &operator=(const TKDNNameIndex &) = delete;
  TKDNNameIndex(TKDNNameIndex &&) = default;
  TKDNNameIndex &operator=(TKDNNameIndex &&) = default;

  // Appends a name; its position is the old Count. A name already present keeps its first position.
  void Add(StringView AName, int32_t AValue = 0);
  // The position of the name, -1 when absent.
  int IndexOf(StringView AName) const;
  int Count() const { return static_cast<int>(FNames.size()); }
  // Raise EListError outside 0 .. Count-1.
  const String &Strings(int AIndex) const;
  int32_t Values(int AIndex) const;

 private:
  struct Hash {
    bool FCaseSensitive;
    using is_transparent = void;
    size_t operator()(StringView AText) const;
  };
  struct Equal {
    bool FCaseSensitive;
    using is_transparent = void;
    bool operator()(StringView A, StringView B) const;
  };
  std::vector<String> FNames;
  std::vector<int32_t> FValues;
  std::unordered_map<String, int, Hash, Equal> FIndex;
};

}  // namespace kdn
