// The schema trees of the parts the manager holds, as the reader walks them.
#include "docx/KDNDocxWmlParts.h"

#include "docx/KDNDocxSchemaParts.h"
#include "schema/wordprocessingml/xsbKDNDOCX.h"

namespace kdn {

namespace {

wml::T__ROOT__ *RootOf(TDocxPartHolder *APart) {
  wml::TDocxDocument *part = APart ? DocxDocumentOf(APart) : nullptr;
  return part ? part->Root() : nullptr;
}

}  // namespace

wml::TCT_Document *DocxPartDocument(TDocxPartHolder *APart) {
  wml::T__ROOT__ *root = RootOf(APart);
  return root ? root->FDocument.get() : nullptr;
}
wml::TCT_HdrFtr *DocxPartHdrFtr(TDocxPartHolder *APart) {
  wml::T__ROOT__ *root = RootOf(APart);
  if (!root) return nullptr;
  return APart->Kind() == dpkFooter ? root->FFtr.get() : root->FHdr.get();
}
wml::TCT_Footnotes *DocxPartFootnotes(TDocxPartHolder *APart) {
  wml::T__ROOT__ *root = RootOf(APart);
  return root ? root->FFootnotes.get() : nullptr;
}
wml::TCT_Endnotes *DocxPartEndnotes(TDocxPartHolder *APart) {
  wml::T__ROOT__ *root = RootOf(APart);
  return root ? root->FEndnotes.get() : nullptr;
}
wml::TCT_Comments *DocxPartComments(TDocxPartHolder *APart) {
  wml::T__ROOT__ *root = RootOf(APart);
  return root ? root->FComments.get() : nullptr;
}
const TXsbXMLAttributeList *DocxPartRootAttributes(TDocxPartHolder *APart) {
  wml::T__ROOT__ *root = RootOf(APart);
  return root ? &root->FRootAttributes : nullptr;
}
wml::TCT_Styles *DocxPartStyles(TDocxPartHolder *APart) {
  wml::TDocxStyles *part = APart ? DocxStylesOf(APart) : nullptr;
  return part ? part->GetStyles() : nullptr;
}
wml::TCT_Numbering *DocxPartNumbering(TDocxPartHolder *APart) {
  wml::TDocxNumbering *part = APart ? DocxNumberingOf(APart) : nullptr;
  return part ? part->GetNumbering() : nullptr;
}

}  // namespace kdn
