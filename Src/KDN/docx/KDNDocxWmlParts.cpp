// The schema trees of the parts the manager holds, as the reader walks them.
#include "docx/KDNDocxWmlParts.h"

#include "docx/KDNDocxSchemaParts.h"
#include "schema/wordprocessingml/xsbKDNDOCX.h"

namespace kdn {

namespace {

// Tests the holder before asking for its document, so the accessors built on this accept null and
// answer null. The result is borrowed from the part's tree: a caller such as DoFootnotesEndnotes
// keeps the holder alive while it uses it.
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
  // Any kind other than a footer is looked up as a header, which gives null when the root has no
  // such element.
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
  // The numbering's lists and instances keep attributes of the prefixes its top element declared
  // (ignorable).
  if (APart && APart->Kind() == dpkNumbering) {
    wml::TDocxNumbering *numbering = DocxNumberingOf(APart);
    return numbering && numbering->Root() ? &numbering->Root()->FRootAttributes : nullptr;
  }
  wml::T__ROOT__ *root = RootOf(APart);
  return root ? &root->FRootAttributes : nullptr;
}
std::string DocxTableControlText(const TDocxTableControl &AControl) {
  const char *tag = AControl.Row ? "w:tr" : "w:tc";
  return std::string("<") + tag + " n=\"" + std::to_string(AControl.Serial) + "\">" + AControl.Props + "</" + tag + ">";
}

// Peels controls off the front one after another, outermost first, as DocxTableControlText wrote
// them; they are not nested in the text.
std::vector<TDocxTableControl> DocxTableControls(const std::string &AProps, std::string *ARest) {
  std::vector<TDocxTableControl> controls;
  size_t at = 0;
  while (AProps.compare(at, 9, "<w:tr n=\"") == 0 || AProps.compare(at, 9, "<w:tc n=\"") == 0) {
    TDocxTableControl control;
    control.Row = AProps.compare(at, 5, "<w:tr") == 0;
    const size_t number = at + 9, open = AProps.find("\">", number);
    const size_t close = AProps.find(control.Row ? "</w:tr>" : "</w:tc>", open);
    // An unfinished control stops the loop before the position moves, so its text stays in the
    // rest.
    if (open == std::string::npos || close == std::string::npos) break;
    // At most nine characters are read, so the number cannot exceed 999999999 and fits an int.
    for (size_t i = number; i < open && i < number + 9; ++i)
      if (AProps[i] >= '0' && AProps[i] <= '9') control.Serial = control.Serial * 10 + (AProps[i] - '0');
    control.Props = AProps.substr(open + 2, close - open - 2);
    controls.push_back(std::move(control));
    // Both closing tags are seven characters long, so one step serves rows and cells.
    at = close + 7;
  }
  if (ARest) *ARest = AProps.substr(at);
  return controls;
}

// Styles and numbering have part classes of their own, so these two lookups do not go through
// RootOf.
wml::TCT_Styles *DocxPartStyles(TDocxPartHolder *APart) {
  wml::TDocxStyles *part = APart ? DocxStylesOf(APart) : nullptr;
  return part ? part->GetStyles() : nullptr;
}
wml::TCT_Numbering *DocxPartNumbering(TDocxPartHolder *APart) {
  wml::TDocxNumbering *part = APart ? DocxNumberingOf(APart) : nullptr;
  return part ? part->GetNumbering() : nullptr;
}

}  // namespace kdn
