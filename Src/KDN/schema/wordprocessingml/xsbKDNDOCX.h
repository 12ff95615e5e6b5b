#pragma once
// The part wrappers of WordprocessingML: each owns the root of its part's tree, reads a part into
// it and writes the tree back.
#include <memory>

#include "foundation/xsbKDNCommon.h"
#include "xsbgen/wml.h"

namespace kdn {
class TStream;
}

namespace kdn::wml {

// One part: its root, its error sink and the reading and writing of the part.
template <typename TRoot>
class TDocxPart : public TXSBDocBase {
 public:
  TDocxPart() : FRoot(std::make_unique<TRoot>(this)) { FErrors = &FSink; }
  ~TDocxPart() override = default;

  // Reads a whole part into the root; errors of the XML text raise, unknown content and damage the
  // reader gets over (a part cut short, elements nested too deep) are reported to the error sink
  // and reading goes on.
  void LoadFromStream(TStream *AStream) { XsbLoadPart(FRoot.get(), &FSink, AStream); }
  // The declaration and the top element, every name under the prefix "w".
  void SaveToStream(TStream *AStream) { XsbSavePart(FRoot.get(), AStream); }

  TRoot *Root() const { return FRoot.get(); }
  TXsbPErrors *Sink() { return &FSink; }

  std::unique_ptr<TRoot> FRoot;

 private:
  TXsbPErrors FSink;
};

void XsbLoadPart(TXSBBase *ARoot, TXsbPErrors *AErrors, TStream *AStream);
void XsbSavePart(TXSBBase *ARoot, TStream *AStream);

// The main document, a header, footer, footnotes, endnotes or comments part.
class TDocxDocument : public TDocxPart<T__ROOT__> {
 public:
  TCT_Document *GetDocument() const { return FRoot->FDocument.get(); }
  TCT_Footnotes *GetFootnotes() const { return FRoot->FFootnotes.get(); }
  TCT_Endnotes *GetEndnotes() const { return FRoot->FEndnotes.get(); }
  TCT_Comments *GetComments() const { return FRoot->FComments.get(); }
};

class TDocxStyles : public TDocxPart<T__ROOT_Styles_> {
 public:
  TCT_Styles *GetStyles() const { return FRoot->FStyles.get(); }
};

class TDocxNumbering : public TDocxPart<T__ROOT_Numbering_> {
 public:
  TCT_Numbering *GetNumbering() const { return FRoot->FNumbering.get(); }
};

class TDocxFontTable : public TDocxPart<T__ROOT_FontTable_> {
 public:
  TCT_FontsList *GetFonts() const { return FRoot->FFonts.get(); }
};

class TDocxSettings : public TDocxPart<T__ROOT_Settings_> {
 public:
  TCT_Settings *GetSettings() const { return FRoot->FSettings.get(); }
};

}  // namespace kdn::wml
