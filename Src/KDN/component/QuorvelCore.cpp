#include "QuorvelCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "KDNFormatRoutes.h"
#include "KDNFormatRoutesPriv.h"
#include "docx/KDNReadDOCX.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNMemoryBudget.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "ole/KDNCompoundFile.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

// The built-in styles of a new document, as a WordprocessingML styles part.
const char16_t *const kDefaultStyles =
    u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    u"<w:styles xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    u"xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    u"\t<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
    u"w:val=\"Normal\"/><w:qFormat/></w:style>"
    u"\t<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\"><w:name w:val=\"Default "
    u"Paragraph Font\"/>"
    u"<w:uiPriority w:val=\"1\"/><w:semiHidden/><w:unhideWhenUsed/></w:style>"
    u"\t<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\"/>"
    u"<w:uiPriority w:val=\"99\"/><w:semiHidden/><w:unhideWhenUsed/><w:qFormat/><w:tblPr><w:tblInd w:w=\"0\" "
    u"w:type=\"dxa\"/>"
    u"<w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/><w:left w:w=\"108\" w:type=\"dxa\"/><w:bottom w:w=\"0\" "
    u"w:type=\"dxa\"/>"
    u"<w:right w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style>"
    u"\t<w:style w:type=\"table\" w:styleId=\"TableGrid\"><w:name w:val=\"Table Grid\"/><w:basedOn "
    u"w:val=\"TableNormal\"/>"
    u"<w:uiPriority w:val=\"59\"/><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr>"
    u"<w:tblPr><w:tblInd w:w=\"0\" w:type=\"dxa\"/><w:tblBorders>"
    u"<w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/><w:left w:val=\"single\" w:sz=\"4\" "
    u"w:space=\"0\" w:color=\"auto\"/>"
    u"<w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/><w:right w:val=\"single\" w:sz=\"4\" "
    u"w:space=\"0\" w:color=\"auto\"/>"
    u"<w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/><w:insideV w:val=\"single\" w:sz=\"4\" "
    u"w:space=\"0\" w:color=\"auto\"/>"
    u"</w:tblBorders><w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/><w:left w:w=\"108\" w:type=\"dxa\"/><w:bottom "
    u"w:w=\"0\" w:type=\"dxa\"/>"
    u"<w:right w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style>"
    u"\t<w:style w:type=\"numbering\" w:default=\"1\" w:styleId=\"NoList\"><w:name w:val=\"No List\"/>"
    u"<w:uiPriority w:val=\"99\"/><w:semiHidden/><w:unhideWhenUsed/></w:style>"
    u"\t<w:style w:type=\"paragraph\" w:styleId=\"FootnoteText\"><w:name w:val=\"footnote text\"/><w:basedOn "
    u"w:val=\"Normal\"/>"
    u"<w:link w:val=\"FootnoteTextChar\"/><w:uiPriority w:val=\"99\"/><w:semiHidden/><w:unhideWhenUsed/>"
    u"<w:pPr><w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr><w:rPr><w:sz w:val=\"20\"/><w:szCs "
    u"w:val=\"20\"/></w:rPr></w:style>"
    u"\t<w:style w:type=\"character\" w:customStyle=\"1\" w:styleId=\"FootnoteTextChar\"><w:name w:val=\"Footnote Text "
    u"Char\"/>"
    u"<w:basedOn w:val=\"DefaultParagraphFont\"/><w:link w:val=\"FootnoteText\"/><w:uiPriority "
    u"w:val=\"99\"/><w:semiHidden/>"
    u"<w:rPr><w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/></w:rPr></w:style>"
    u"\t<w:style w:type=\"character\" w:styleId=\"FootnoteReference\"><w:name w:val=\"footnote reference\"/>"
    u"<w:basedOn w:val=\"DefaultParagraphFont\"/><w:uiPriority w:val=\"99\"/><w:semiHidden/><w:unhideWhenUsed/>"
    u"<w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr></w:style>"
    u"\t<w:style w:type=\"paragraph\" w:styleId=\"EndnoteText\"><w:name w:val=\"endnote text\"/><w:basedOn "
    u"w:val=\"Normal\"/>"
    u"<w:link w:val=\"EndnoteTextChar\"/><w:uiPriority w:val=\"99\"/><w:semiHidden/><w:unhideWhenUsed/>"
    u"<w:pPr><w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr><w:rPr><w:sz w:val=\"20\"/><w:szCs "
    u"w:val=\"20\"/></w:rPr></w:style>"
    u"\t<w:style w:type=\"character\" w:customStyle=\"1\" w:styleId=\"EndnoteTextChar\"><w:name w:val=\"Endnote Text "
    u"Char\"/>"
    u"<w:basedOn w:val=\"DefaultParagraphFont\"/><w:link w:val=\"EndnoteText\"/><w:uiPriority "
    u"w:val=\"99\"/><w:semiHidden/>"
    u"<w:rPr><w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/></w:rPr></w:style>"
    u"\t<w:style w:type=\"character\" w:styleId=\"EndnoteReference\"><w:name w:val=\"endnote reference\"/>"
    u"<w:basedOn w:val=\"DefaultParagraphFont\"/><w:uiPriority w:val=\"99\"/><w:semiHidden/><w:unhideWhenUsed/>"
    u"<w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr></w:style>"
    u"\t<w:style w:type=\"character\" w:styleId=\"Hyperlink\"><w:name w:val=\"Hyperlink\"/><w:basedOn "
    u"w:val=\"DefaultParagraphFont\"/>"
    u"<w:uiPriority w:val=\"99\"/><w:unhideWhenUsed/><w:rPr><w:color w:val=\"0000FF\" w:themeColor=\"hyperlink\"/>"
    u"<w:u w:val=\"single\"/></w:rPr></w:style>"
    u"\t<w:style w:type=\"paragraph\" w:styleId=\"BalloonText\"><w:name w:val=\"Balloon Text\"/><w:basedOn "
    u"w:val=\"Normal\"/>"
    u"<w:link w:val=\"BalloonTextChar\"/><w:uiPriority w:val=\"99\"/><w:semiHidden/><w:unhideWhenUsed/>"
    u"<w:pPr><w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr>"
    u"<w:rPr><w:rFonts w:ascii=\"Tahoma\" w:hAnsi=\"Tahoma\" w:cs=\"Tahoma\"/><w:sz w:val=\"16\"/><w:szCs "
    u"w:val=\"16\"/></w:rPr></w:style>"
    u"\t<w:style w:type=\"character\" w:customStyle=\"1\" w:styleId=\"BalloonTextChar\"><w:name w:val=\"Balloon Text "
    u"Char\"/>"
    u"<w:basedOn w:val=\"DefaultParagraphFont\"/><w:link w:val=\"BalloonText\"/><w:uiPriority "
    u"w:val=\"99\"/><w:semiHidden/>"
    u"<w:rPr><w:rFonts w:ascii=\"Tahoma\" w:hAnsi=\"Tahoma\" w:cs=\"Tahoma\"/><w:sz w:val=\"16\"/><w:szCs "
    u"w:val=\"16\"/></w:rPr></w:style>"
    u"\t<w:style w:type=\"numbering\" w:default=\"1\" w:styleId=\"NoList\"><w:name w:val=\"No List\"/>"
    u"<w:uiPriority w:val=\"99\"/><w:semiHidden/><w:unhideWhenUsed/></w:style>"
    u"\t<w:style w:type=\"paragraph\" w:styleId=\"ListParagraph\"><w:name w:val=\"List Paragraph\"/><w:basedOn "
    u"w:val=\"Normal\"/>"
    u"<w:uiPriority w:val=\"34\"/><w:qFormat/><w:pPr><w:ind w:left=\"720\"/><w:contextualSpacing/></w:pPr></w:style>"
    u"\t<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/>"
    u"<w:next w:val=\"Normal\"/><w:link w:val=\"Heading1Char\"/><w:uiPriority w:val=\"9\"/><w:qFormat/><w:rsid "
    u"w:val=\"00834629\"/>"
    u"<w:pPr><w:keepNext/><w:keepLines/><w:spacing w:before=\"480\" w:after=\"0\"/><w:outlineLvl w:val=\"0\"/></w:pPr>"
    u"<w:rPr><w:rFonts w:asciiTheme=\"majorHAnsi\" w:eastAsiaTheme=\"majorEastAsia\" w:hAnsiTheme=\"majorHAnsi\" "
    u"w:cstheme=\"majorBidi\"/>"
    u"<w:b/><w:bCs/><w:color w:val=\"2E74B5\" w:themeColor=\"accent1\" w:themeShade=\"BF\"/><w:sz "
    u"w:val=\"28\"/><w:szCs w:val=\"28\"/></w:rPr></w:style>"
    u"\t<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/><w:basedOn w:val=\"Normal\"/>"
    u"<w:next w:val=\"Normal\"/><w:link w:val=\"Heading2Char\"/><w:uiPriority "
    u"w:val=\"9\"/><w:unhideWhenUsed/><w:qFormat/>"
    u"<w:rsid w:val=\"00834629\"/><w:pPr><w:keepNext/><w:keepLines/><w:spacing w:before=\"200\" "
    u"w:after=\"0\"/><w:outlineLvl w:val=\"1\"/></w:pPr>"
    u"<w:rPr><w:rFonts w:asciiTheme=\"majorHAnsi\" w:eastAsiaTheme=\"majorEastAsia\" w:hAnsiTheme=\"majorHAnsi\" "
    u"w:cstheme=\"majorBidi\"/>"
    u"<w:b/><w:bCs/><w:color w:val=\"5B9BD5\" w:themeColor=\"accent1\"/><w:sz w:val=\"26\"/><w:szCs "
    u"w:val=\"26\"/></w:rPr></w:style>"
    u"\t<w:style w:type=\"paragraph\" w:styleId=\"Heading3\"><w:name w:val=\"heading 3\"/><w:basedOn w:val=\"Normal\"/>"
    u"<w:next w:val=\"Normal\"/><w:link w:val=\"Heading3Char\"/><w:uiPriority "
    u"w:val=\"9\"/><w:unhideWhenUsed/><w:qFormat/>"
    u"<w:rsid w:val=\"00834629\"/><w:pPr><w:keepNext/><w:keepLines/><w:spacing w:before=\"200\" "
    u"w:after=\"0\"/><w:outlineLvl w:val=\"2\"/></w:pPr>"
    u"<w:rPr><w:rFonts w:asciiTheme=\"majorHAnsi\" w:eastAsiaTheme=\"majorEastAsia\" w:hAnsiTheme=\"majorHAnsi\" "
    u"w:cstheme=\"majorBidi\"/>"
    u"<w:b/><w:bCs/><w:color w:val=\"5B9BD5\" w:themeColor=\"accent1\"/></w:rPr></w:style>"
    u"\t<w:style w:type=\"character\" w:customStyle=\"1\" w:styleId=\"Heading1Char\"><w:name w:val=\"Heading 1 Char\"/>"
    u"<w:basedOn w:val=\"DefaultParagraphFont\"/><w:link w:val=\"Heading1\"/><w:uiPriority w:val=\"9\"/><w:rsid "
    u"w:val=\"00834629\"/>"
    u"<w:rPr><w:rFonts w:asciiTheme=\"majorHAnsi\" w:eastAsiaTheme=\"majorEastAsia\" w:hAnsiTheme=\"majorHAnsi\" "
    u"w:cstheme=\"majorBidi\"/>"
    u"<w:b/><w:bCs/><w:color w:val=\"2E74B5\" w:themeColor=\"accent1\" w:themeShade=\"BF\"/><w:sz "
    u"w:val=\"28\"/><w:szCs w:val=\"28\"/></w:rPr></w:style>"
    u"\t<w:style w:type=\"character\" w:customStyle=\"1\" w:styleId=\"Heading2Char\"><w:name w:val=\"Heading 2 Char\"/>"
    u"<w:basedOn w:val=\"DefaultParagraphFont\"/><w:link w:val=\"Heading2\"/><w:uiPriority w:val=\"9\"/><w:rsid "
    u"w:val=\"00834629\"/>"
    u"<w:rPr><w:rFonts w:asciiTheme=\"majorHAnsi\" w:eastAsiaTheme=\"majorEastAsia\" w:hAnsiTheme=\"majorHAnsi\" "
    u"w:cstheme=\"majorBidi\"/>"
    u"<w:b/><w:bCs/><w:color w:val=\"5B9BD5\" w:themeColor=\"accent1\"/><w:sz w:val=\"26\"/><w:szCs "
    u"w:val=\"26\"/></w:rPr></w:style>"
    u"\t<w:style w:type=\"character\" w:customStyle=\"1\" w:styleId=\"Heading3Char\"><w:name w:val=\"Heading 3 Char\"/>"
    u"<w:basedOn w:val=\"DefaultParagraphFont\"/><w:link w:val=\"Heading3\"/><w:uiPriority w:val=\"9\"/><w:rsid "
    u"w:val=\"00834629\"/>"
    u"<w:rPr><w:rFonts w:asciiTheme=\"majorHAnsi\" w:eastAsiaTheme=\"majorEastAsia\" w:hAnsiTheme=\"majorHAnsi\" "
    u"w:cstheme=\"majorBidi\"/>"
    u"<w:b/><w:bCs/><w:color w:val=\"5B9BD5\" w:themeColor=\"accent1\"/></w:rPr></w:style>"
    u"\t<w:style w:type=\"paragraph\" w:styleId=\"TOCHeading\"><w:name w:val=\"TOC Heading\"/><w:basedOn "
    u"w:val=\"Heading1\"/>"
    u"<w:next w:val=\"Normal\"/><w:uiPriority w:val=\"39\"/><w:unhideWhenUsed/><w:qFormat/><w:rsid w:val=\"00D80538\"/>"
    u"<w:pPr><w:outlineLvl w:val=\"9\"/></w:pPr></w:style>\r\n"
    u"  <w:style w:type=\"paragraph\" w:styleId=\"TOC1\"><w:name w:val=\"toc 1\"/><w:basedOn w:val=\"Normal\"/>"
    u"<w:next w:val=\"Normal\"/><w:autoRedefine/><w:uiPriority w:val=\"39\"/><w:unhideWhenUsed/><w:rsid "
    u"w:val=\"00D80538\"/>"
    u"<w:pPr><w:spacing w:after=\"100\"/></w:pPr></w:style>\r\n"
    u"</w:styles>";

// The message for a type this deliverable does not carry; a file is named, with what it is where
// its first bytes tell.
[[noreturn]] void Unknown(bool AWrite, const String &AFile = String(), const String &AWhat = String()) {
  String message = AWrite ? u"Do not know how to write this file." : u"Do not know how to read this file.";
  if (!AFile.empty())
    message += u" \"" + AFile + u"\" " +
               (!AWhat.empty() ? u"is " + AWhat + u"."
                               : String(AWrite ? u"names a format this library does not write."
                                               : u"is in a format this library does not read."));
  throw Exception(message);
}

// Whether the first bytes are an HTML page: after a byte-order mark (UTF-8 or UTF-16), blanks, an
// XML declaration and comments, the document type "html" or an html, head or body element.
bool LooksLikeHTML(const uint8_t *AHead, size_t ACount) {
  size_t i = 0, step = 1, low = 0;  // low: where in a UTF-16 unit its low byte lies
  if (ACount >= 3 && AHead[0] == 0xEF && AHead[1] == 0xBB && AHead[2] == 0xBF) {
    i = 3;
  } else if (ACount >= 2 && ((AHead[0] == 0xFF && AHead[1] == 0xFE) || (AHead[0] == 0xFE && AHead[1] == 0xFF))) {
    i = 2, step = 2, low = AHead[0] == 0xFF ? 0 : 1;
  }
  std::string text;  // the ASCII characters from the start, in lower case
  for (; i + step <= ACount; i += step) {
    if (step == 2 && AHead[i + 1 - low] != 0) break;
    const uint8_t c = AHead[i + low];
    text += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  }
  size_t at = 0;
  for (;;) {
    at = text.find_first_not_of(" \t\r\n\f", at);
    if (at == std::string::npos) return false;
    const char *end = text.compare(at, 4, "<!--") == 0 ? "-->" : text.compare(at, 2, "<?") == 0 ? "?>" : nullptr;
    if (!end) break;
    at = text.find(end, at + 2);
    if (at == std::string::npos) return false;
    at += std::strlen(end);
  }
  for (const char *start : {"<!doctype html", "<html", "<head", "<body"}) {
    const size_t n = std::strlen(start);
    if (text.compare(at, n, start) != 0) continue;
    const char after = at + n < text.size() ? text[at + n] : '\0';
    if (after == '>' || after == '/' || after == ' ' || after == '\t' || after == '\r' || after == '\n' ||
        after == '\f')
      return true;
  }
  return false;
}

// What a file really holds, by the signature of its first bytes, where that is another format
// than its name says: a package, a compound file or an RTF file is read as what it is, whatever
// its name, and a picture or a PDF file is no document at all (AWhat says what it is). A file
// loaded by name (AByName) that begins as an HTML page is read as one, unless its name says plain
// text: the name of a stream's type is the caller's word, and a text file shows markup as the text
// it is, losing nothing.
TKDNFileType ContentType(TStream *AStream, TKDNFileType ANamed, bool AByName, String &AWhat) {
  const Int64 at = AStream->Position();
  uint8_t head[1024] = {};
  const Int64 got = AStream->Read(head, sizeof head);
  AStream->SetPosition(at);
  const auto starts = [&](const char *ASignature, size_t ALength, size_t AAt = 0) {
    return got >= static_cast<Int64>(AAt + ALength) && std::memcmp(head + AAt, ASignature, ALength) == 0;
  };
  if (starts("PK\x03\x04", 4)) {
    // An OpenDocument package names its kind in a first entry "mimetype", stored as it is.
    if (starts("mimetype", 8, 30) && starts("application/vnd.oasis.opendocument.text", 39, 38)) return aftODT;
    if (ANamed != aftODT) return aftDOCX;
    // Named as OpenDocument without saying so first: a package is known by its content types,
    // which the archive's directory at its end lists.
    const Int64 size = AStream->Size();
    const Int64 from = std::max<Int64>(at, size - 65536);
    std::string tail(static_cast<size_t>(size - from), '\0');
    AStream->SetPosition(from);
    tail.resize(static_cast<size_t>(std::max<Int64>(0, AStream->Read(tail.data(), static_cast<Int64>(tail.size())))));
    AStream->SetPosition(at);
    return tail.find("[Content_Types].xml") != std::string::npos ? aftDOCX : aftODT;
  }
  if (TKDNCompoundFile::IsCompoundFile(AStream)) return ANamed == aftDOCX ? aftDOCX : aftDOC;
  if (starts("{\\rtf", 5)) return aftRTF;
  static const struct {
    const char *Signature;
    size_t Length;
    const char16_t *What;
  } kNoDocuments[] = {
      {"\x89PNG\r\n\x1a\n", 8, u"a PNG picture"},
      {"\xff\xd8\xff", 3, u"a JPEG picture"},
      {"GIF87a", 6, u"a GIF picture"},
      {"GIF89a", 6, u"a GIF picture"},
      {"%PDF-", 5, u"a PDF document"},
      {"II*\0", 4, u"a TIFF picture"},
      {"MM\0*", 4, u"a TIFF picture"},
  };
  for (const auto &n : kNoDocuments) {
    if (starts(n.Signature, n.Length)) {
      AWhat = n.What;
      return aftUnknown;
    }
  }
  if (AByName && ANamed != aftTXT && got > 0 && LooksLikeHTML(head, static_cast<size_t>(got))) return aftHTML;
  return ANamed;
}

// The message for a type whose reader (writer) this program did not enter.
[[noreturn]] void NotAvailable(const TKDNFormat &AFormat, bool AWrite) {
  const String what = AFormat.Name;
  throw EQuorvelNotAvailable(Format(AWrite ? u"%s files cannot be written: this build has no %s writer"
                                           : u"%s files cannot be read: this build has no %s reader",
                                    {what, what}));
}

}  // namespace

TQuorvelCore::TQuorvelCore(uint8_t ADeliverable) : FDeliverable(ADeliverable) {
  FErrors = std::make_unique<TKDNErrorManager>();
  FSaveTarget = std::make_unique<TKDNSaveTarget>();
  FEditor = std::make_unique<TKDNLogDocEditor>(aldtMain, FErrors.get(), nullptr);
  FEditor->Paras()->SetPlainText(String());
  KDNStartFormats();
}

void TQuorvelCore::ReadBuiltInStyles() const {
  FStylesPending = false;
  KDNReadXmlDefaultStyles(FEditor.get(), kDefaultStyles);
}

// The editor refers to the error manager: free it first.
TQuorvelCore::~TQuorvelCore() {
  FConversion.reset();
  FEditor.reset();
  FErrors.reset();
}

void TQuorvelCore::Clear() {
  FStylesPending = false;  // emptied with the rest
  FErrors->Clear();
  FEditor->Clear();
}

void TQuorvelCore::BeginConversion(const String &AName) {
  if (!FConversion) FConversion = std::make_unique<TKDNLoadBudget>(AName);
}

void TQuorvelCore::EndConversion() {
  FConversion.reset();
}

String TQuorvelCore::GetComponentVersion() const {
  return u"2.00.49";
}

TKDNFileType TQuorvelCore::GetFiletype(const String &AFilename) {
  const TKDNFormat *format = KDNFormatOfFile(AFilename);
  return format ? format->Type : aftDOC;
}

void TQuorvelCore::LoadFromFile(const String &AFilename) {
  if (AFilename.empty()) throw Exception(String(u"Filename is missing"));
  const TKDNLoadBudget budget(AFilename);  // names the file if the load outgrows its budget
  TFileStream stream(AFilename, fmOpenRead | fmShareDenyNone);
  // The reader is told the file, for what lies beside it (the pictures of an HTML page), and
  // messages name it.
  FLoadingFile = AFilename;
  try {
    LoadFromStream(&stream, GetFiletype(AFilename));
  } catch (...) {
    FLoadingFile.clear();
    throw;
  }
  FLoadingFile.clear();
  FFilename = AFilename;
  NameDocument(AFilename);
}

// The name FILENAME fields show.
void TQuorvelCore::NameDocument(const String &AFilename) {
  if (TKDNDocumentProperties *props = FEditor ? Editor()->DocumentProps() : nullptr) props->FFilename = AFilename;
}

void TQuorvelCore::LoadFromStream(TStream *AStream, TKDNFileType AFiletype) {
  if (!AStream) throw Exception(String(u"Stream is missing"));
  // What the stream really holds, where its format can tell from the first bytes: never the bytes
  // of one format read as another.
  String what;
  AFiletype = ContentType(AStream, AFiletype, !FLoadingFile.empty(), what);
  if (AFiletype == aftUnknown) Unknown(false, FLoadingFile, what);
  if (TKDNSniffRoute sniff = KDNFindSniffRoute(AFiletype)) {
    try {
      AFiletype = sniff(AStream);
    } catch (Exception &e) {
      KDNNameFileIn(e, FLoadingFile);  // "not a package", "encrypted": of the file loaded
      throw;
    }
  }
  // Decided before the document is touched: a type that cannot be read leaves it as it was.
  const TKDNFormat *format = KDNFormatOf(AFiletype);
  if (!format || !format->Reads || (FDeliverable && !(format->Reads & FDeliverable)))
    Unknown(false, FLoadingFile,
            format ? u"in a format this library does not read (" + String(format->Name) + u")" : String());
  TKDNReadRoute route = KDNFindReadRoute(AFiletype);
  if (!route) NotAvailable(*format, false);
  // A Word 97-2003 file is always a compound file; the reader, which reads a stream, cannot name
  // the file that is none.
  if (AFiletype == aftDOC && !FLoadingFile.empty() && !TKDNCompoundFile::IsCompoundFile(AStream))
    throw Exception(
        Format(u"The file \"%s\" is not a Word 97-2003 document: the stream is not a compound file", {FLoadingFile}));
  Clear();
  const TKDNLoadBudget budget;
  try {
    route(FEditor.get(), AStream, FLoadingFile);
  } catch (const EKDNMemoryBudget &) {
    Clear();  // what the load built goes now, not with the next document
    throw;
  }
  FFilename.clear();
}

void TQuorvelCore::SaveToFile(const String &AFilename) {
  if (AFilename.empty()) throw Exception(String(u"Filename is missing"));
  KDNRefuseSameFile(FMadeFrom, AFilename);
  TKDNFileType type = GetFiletype(AFilename);
  const TKDNLoadBudget budget(AFilename);  // a save decodes pictures: held as a load, naming the file
  std::vector<String> written;
  TKDNSafeFile file(AFilename);
  try {
    FSaveTarget->Folder = ExtractFilePath(AFilename);
    FSaveTarget->FileName = ExtractFileName(AFilename);
    FSaveTarget->WrittenFiles = &written;
    file.Write([&](TStream *AStream) { SaveToStream(AStream, type); });
    *FSaveTarget = TKDNSaveTarget();
    // The page and what it refers to are kept in one step with the rename: a signal finds the
    // old page or the new one with all its pictures.
    file.Commit([&] { KDNKeepCreated(written); }, [&] { KDNPlaceCreated(written); });
  } catch (...) {
    *FSaveTarget = TKDNSaveTarget();
    // What the writer put beside the document goes with the failed save.
    KDNRemoveCreated(written);
    throw;
  }
  FFilename = AFilename;
  NameDocument(AFilename);
}

void TQuorvelCore::SaveToStream(TStream *AStream, TKDNFileType AFiletype) {
  if (!AStream) throw Exception(String(u"Stream is missing"));
  // Raising before anything is written keeps an existing file of that name as it was.
  const TKDNFormat *format = KDNFormatOf(AFiletype);
  if (!format || !format->Writes || (FDeliverable && !(format->Writes & FDeliverable)))
    Unknown(true, FSaveTarget->FileName.empty() ? String() : FSaveTarget->Folder + FSaveTarget->FileName);
  TKDNWriteRoute route = KDNFindWriteRoute(AFiletype);
  if (!route) NotAvailable(*format, true);
  const TKDNLoadBudget budget;
  // Every writer copies the document's text at least once over (the text writer holds it in
  // UTF-16 and in UTF-8 together), in strings the budget does not see grow: that much is asked for
  // before the save starts.
  KDNBudgetReserve(int64_t{3} * std::max<Integer>(Editor()->Paras()->TextLength(), 0));
  route(Editor(), AStream, *FSaveTarget);
}

}  // namespace kdn
