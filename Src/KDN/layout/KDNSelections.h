#pragma once
// The editor's selections: the plain selection list with the editor and its caret as the moving
// end. The editing engine adds the anchor, cell mode and the operations on every selected range.
#include "model/KDNLogSelection.h"

namespace kdn {

class TKDNLogDocEditor;
class TKDNCaretLogPhyPosition;

class TKDNSelections : public TKDNLogSelections {
 public:
  TKDNSelections(TKDNLogDocEditor *ADoc, TKDNCaretLogPhyPosition *ACaretPos) : FDoc(ADoc), FCaretPos(ACaretPos) {}
  ~TKDNSelections() override = default;

  TKDNLogDocEditor *Doc() const { return FDoc; }
  TKDNCaretLogPhyPosition *CaretPos() const { return FCaretPos; }

 private:
  TKDNLogDocEditor *FDoc = nullptr;              // not owned
  TKDNCaretLogPhyPosition *FCaretPos = nullptr;  // not owned
};

}  // namespace kdn
