#pragma once
// The WordprocessingML parts as the reader sees them: a holder that keeps the bytes it read (so a
// package still saves back as it was) and the schema tree parsed from them.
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

// The bytes-only holder the schema holder wraps.
std::unique_ptr<TDocxPartHolder> CreateDocxBytesPart(TDocxPartKind AKind);

// The parsed tree of a holder made by CreateDocxPart; nullptr when the holder is of another kind
// or the part lacks that element.
wml::TCT_Document *DocxPartDocument(TDocxPartHolder *APart);
wml::TCT_HdrFtr *DocxPartHdrFtr(TDocxPartHolder *APart);
wml::TCT_Footnotes *DocxPartFootnotes(TDocxPartHolder *APart);
wml::TCT_Endnotes *DocxPartEndnotes(TDocxPartHolder *APart);
wml::TCT_Comments *DocxPartComments(TDocxPartHolder *APart);
wml::TCT_Styles *DocxPartStyles(TDocxPartHolder *APart);
wml::TCT_Numbering *DocxPartNumbering(TDocxPartHolder *APart);

}  // namespace kdn
