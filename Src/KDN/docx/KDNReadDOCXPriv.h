#pragma once
// Small helpers the reader's units share.
#include "model/KDNDocProps.h"

namespace kdn {

namespace wml {
class TCT_RPrOriginal;
}
class TKDNCHPX;
// The properties of a run's earlier formatting, read as the run's own are.
void ReadRPrOriginal(const wml::TCT_RPrOriginal *ARPr, TKDNCHPX *ACHPX, const TKDNStyles *AStyles);

// The style of kind T with the id; nil when the sheet has none of that kind (a style of another
// kind with the same id does not count).
template <typename T>
T *StyleOf(TKDNStyles *AStyles, const String &AId) {
  for (int i = 0; i < AStyles->Count(); ++i) {
    TKDNStyle *s = AStyles->GetStyle(i);
    if (s->FId == AId)
      if (auto *t = dynamic_cast<T *>(s)) return t;
  }
  return nullptr;
}

}  // namespace kdn
