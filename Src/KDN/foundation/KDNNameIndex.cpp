/*
 * Keeps names and values in two parallel vectors and a hash map from name to position, so the
 * index a look-up gives reads either vector. Hash and equality carry the same case flag and fold
 * only A to Z, because names that compare equal must also hash alike. Both are transparent, so a
 * look-up takes a view without building a String.
 */
#include "foundation/KDNNameIndex.h"

#include "rtl/ObjectList.h"

namespace kdn {

namespace {

inline Char FoldAscii(Char C) {
  return (C >= u'A' && C <= u'Z') ? static_cast<Char>(C + 32) : C;
}

}  // namespace

size_t TKDNNameIndex::Hash::operator()(StringView AText) const {
  // FNV-1a over the (folded) code units.
  size_t h = 1469598103934665603ull;
  for (Char c : AText) {
    h ^= FCaseSensitive ? c : FoldAscii(c);
    h *= 1099511628211ull;
  }
  return h;
}

bool TKDNNameIndex::Equal::operator()(StringView A, StringView B) const {
  if (A.size() != B.size()) return false;
  if (FCaseSensitive) return A == B;
  for (size_t i = 0; i < A.size(); ++i)
    if (FoldAscii(A[i]) != FoldAscii(B[i])) return false;
  return true;
}

TKDNNameIndex::TKDNNameIndex(bool ACaseSensitive, int ACapacity)
    : FIndex(static_cast<size_t>(ACapacity > 0 ? ACapacity : 16), Hash{ACaseSensitive}, Equal{ACaseSensitive}) {
  FNames.reserve(static_cast<size_t>(ACapacity > 0 ? ACapacity : 0));
  FValues.reserve(FNames.capacity());
}

void TKDNNameIndex::Add(StringView AName, int32_t AValue) {
  // Count() is still the old count here, so it is the new name's position. A duplicate leaves the
  // map alone but still takes a slot in both vectors, which keeps later positions in step.
  FIndex.try_emplace(String(AName), Count());
  FNames.emplace_back(AName);
  FValues.push_back(AValue);
}

int TKDNNameIndex::IndexOf(StringView AName) const {
  auto it = FIndex.find(AName);
  return it == FIndex.end() ? -1 : it->second;
}

const String &TKDNNameIndex::Strings(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseListIndexError(AIndex);
  return FNames[static_cast<size_t>(AIndex)];
}

int32_t TKDNNameIndex::Values(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseListIndexError(AIndex);
  return FValues[static_cast<size_t>(AIndex)];
}

}  // namespace kdn
