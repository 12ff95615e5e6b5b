#pragma once
// The WordprocessingML parts as the reader sees them: the top elements of the manager's holders.
#include <memory>
#include <string>
#include <vector>

#include "docx/KDNDocxParts.h"

namespace kdn::wml {
class TCT_Document;
class TCT_HdrFtr;
class TCT_Footnotes;
class TCT_Endnotes;
class TCT_Comments;
class TCT_Styles;
class TCT_Numbering;
}  // namespace kdn::wml

namespace kdn {

class TXsbXMLAttributeList;

// The parsed tree of a holder; nullptr when the holder is of another kind or the part lacks that
// element.
wml::TCT_Document *DocxPartDocument(TDocxPartHolder *APart);
wml::TCT_HdrFtr *DocxPartHdrFtr(TDocxPartHolder *APart);
wml::TCT_Footnotes *DocxPartFootnotes(TDocxPartHolder *APart);
wml::TCT_Endnotes *DocxPartEndnotes(TDocxPartHolder *APart);
wml::TCT_Comments *DocxPartComments(TDocxPartHolder *APart);
wml::TCT_Styles *DocxPartStyles(TDocxPartHolder *APart);
wml::TCT_Numbering *DocxPartNumbering(TDocxPartHolder *APart);
// The attributes of a part's root element as read (its namespace declarations among them).
const TXsbXMLAttributeList *DocxPartRootAttributes(TDocxPartHolder *APart);

// A content control a table wraps rows (ARow) or cells in. The model's tables have no place for
// them, so the items of each cell they wrap carry them, outermost first, in the properties of their
// content control ahead of a control of the items' own: "<w:tr n="N">" or "<w:tc n="N">", the
// control's w:sdtPr (none when it has none), the closing tag. N tells the controls of one table
// apart: rows or cells next to each other with the same N stand in one control.
struct TDocxTableControl {
  bool Row = false;
  int Serial = 0;
  std::string Props;
};
std::string DocxTableControlText(const TDocxTableControl &AControl);
// The table controls at the start of AProps (a content control's properties), and the rest: the
// properties of the items' own control, empty when they have none.
std::vector<TDocxTableControl> DocxTableControls(const std::string &AProps, std::string *ARest);

}  // namespace kdn
