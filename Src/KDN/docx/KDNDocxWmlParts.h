#pragma once
// The WordprocessingML parts as the reader sees them: the top elements of the manager's holders.
#include <memory>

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

}  // namespace kdn
