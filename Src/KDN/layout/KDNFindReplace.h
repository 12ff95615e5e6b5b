#pragma once
// Find and replace over an editor's document. The search itself comes with the editing engine;
// the editor owns one from its creation.
#include "rtl/Types.h"

namespace kdn {

class TKDNLogDocEditor;

class TKDNFindReplaceText : public TObject {
 public:
  explicit TKDNFindReplaceText(TKDNLogDocEditor *ADoc) : FDoc(ADoc) {}
  ~TKDNFindReplaceText() override = default;

  TKDNLogDocEditor *Doc() const { return FDoc; }

 private:
  TKDNLogDocEditor *FDoc = nullptr;  // not owned
};

}  // namespace kdn
