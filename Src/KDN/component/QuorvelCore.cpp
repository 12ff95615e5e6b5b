#include "QuorvelCore.h"

#include <string>

#include "KDNFormatRoutes.h"
#include "docx/KDNReadDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNImportDoc.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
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

// The message for a type that has no reader (writer) in this program.
[[noreturn]] void NotAvailable(TKDNFileType AType, bool AWrite) {
  const char16_t *what = nullptr;
  switch (AType) {
    case aftDOCX:
      what = u"DOCX";
      break;
    case aftDOC:
      what = u"Word 97-2003";
      break;
    case aftRTF:
      what = u"RTF";
      break;
    case aftHTML:
      what = u"HTML";
      break;
    case aftODT:
      what = u"ODT";
      break;
    default:
      break;
  }
  if (!what)
    throw Exception(String(AWrite ? u"Do not know how to write this file." : u"Do not know how to read this file."));
  throw EQuorvelNotAvailable(Format(AWrite ? u"%s files cannot be written: this build has no %s writer"
                                           : u"%s files cannot be read: this build has no %s reader",
                                    {String(what), String(what)}));
}

}  // namespace

TQuorvelCore::TQuorvelCore() {
  FErrors = std::make_unique<TKDNErrorManager>();
  FSaveTarget = std::make_unique<TKDNSaveTarget>();
  FEditor = std::make_unique<TKDNLogDocEditor>(aldtMain, FErrors.get(), nullptr);
  FEditor->Paras()->SetPlainText(String());
  KDNReadXmlDefaultStyles(FEditor.get(), kDefaultStyles);
  KDNStartFormats();
}

// The editor refers to the error manager: free it first.
TQuorvelCore::~TQuorvelCore() {
  FEditor.reset();
  FErrors.reset();
}

void TQuorvelCore::Clear() {
  FErrors->Clear();
  FEditor->Clear();
}

String TQuorvelCore::GetComponentVersion() const {
  return u"2.00.49";
}

TKDNFileType TQuorvelCore::GetFiletype(const String &AFilename) {
  String ext = LowerCase(ExtractFileExt(AFilename));
  // Templates and macro-enabled documents are the same WordprocessingML packages.
  if (ext == u".docx" || ext == u".dotx" || ext == u".docm" || ext == u".dotm") return aftDOCX;
  if (ext == u".doc") return aftDOC;
  if (ext == u".rtf") return aftRTF;
  if (ext == u".html" || ext == u".htm") return aftHTML;
  if (ext == u".pdf") return aftPDF;
  if (ext == u".odt") return aftODT;
  if (ext == u".txt") return aftTXT;
  return aftDOC;
}

void TQuorvelCore::LoadFromFile(const String &AFilename) {
  if (AFilename.empty()) throw Exception(String(u"Filename is missing"));
  TFileStream stream(AFilename, fmOpenRead | fmShareDenyNone);
  LoadFromStream(&stream, GetFiletype(AFilename));
  FFilename = AFilename;
  NameDocument(AFilename);
}

// The name FILENAME fields show.
void TQuorvelCore::NameDocument(const String &AFilename) {
  if (TKDNDocumentProperties *props = FEditor ? FEditor->DocumentProps() : nullptr) props->FFilename = AFilename;
}

// What a file said to be a DOCX package really is, by its first bytes: a compound file is a Word
// 97-2003 document, or a package encrypted with a password; anything but a zip archive is no
// package at all.
TKDNFileType TQuorvelCore::SniffDOCX(TStream *AStream) {
  const Int64 at = AStream->Position();
  uint8_t head[4] = {0, 0, 0, 0};
  const Int64 got = AStream->Read(head, 4);
  AStream->SetPosition(at);
  if (got == 4 && head[0] == 'P' && head[1] == 'K') return aftDOCX;
  if (TKDNCompoundFile::IsCompoundFile(AStream)) {
    TKDNCompoundFile cf;
    try {
      cf.LoadFromStream(AStream);
    } catch (const Exception &) {
      AStream->SetPosition(at);
      return aftDOC;  // the Word 97-2003 route names the damage
    }
    AStream->SetPosition(at);
    if (cf.Find(0, u"EncryptionInfo") != TKDNCompoundFile::kNoEntry)
      throw Exception(String(u"The document is encrypted with a password."));
    return aftDOC;
  }
  throw Exception(String(u"The file is not a DOCX package (no zip archive)."));
}

void TQuorvelCore::LoadFromStream(TStream *AStream, TKDNFileType AFiletype) {
  if (AFiletype == aftDOCX) AFiletype = SniffDOCX(AStream);
  // Decided before the document is touched: a type that cannot be read leaves it as it was.
  TKDNReadRoute route = nullptr;
  if (AFiletype != aftTXT) {
    // There is no PDF reader, and none is to come.
    if (AFiletype == aftUnknown || AFiletype == aftPDF) throw Exception(String(u"Do not know how to read this file."));
    route = KDNFindReadRoute(AFiletype);
    if (!route) NotAvailable(AFiletype, false);
  }
  Clear();
  if (route)
    route(FEditor.get(), AStream);
  else
    LoadText(AStream);
  FFilename.clear();
}

// What remains of the stream from its position, as text: after a byte-order mark in its
// encoding, else UTF-8 when the bytes are UTF-8 (the code page of text files on this system), else
// the 8-bit code page.
void TQuorvelCore::LoadText(TStream *AStream) {
  Int64 count = AStream->Size() - AStream->Position();
  RawByteString bytes(static_cast<size_t>(count > 0 ? count : 0), '\0');
  if (!bytes.empty()) AStream->ReadBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  String text = KDNDecodePlainText(bytes);
  // The text save ends every paragraph with a line end; the last one closes the last paragraph
  // rather than starting an empty one, so a saved file loads back with the same paragraphs.
  if (!text.empty() && text.back() == u'\n') text.pop_back();
  if (!text.empty() && text.back() == u'\r') text.pop_back();
  // Files written on other systems end their lines with a lone LF or CR: each is a paragraph end.
  String lines;
  lines.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    Char c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines += u"\r\n";
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      lines += c;
    }
  }
  FEditor->Clear();
  FEditor->BeginUpdate();
  FEditor->SetFileText(lines);
  FEditor->EndUpdate();
}

void TQuorvelCore::SaveToFile(const String &AFilename) {
  if (AFilename.empty()) throw Exception(String(u"Filename is missing"));
  TKDNFileType type = GetFiletype(AFilename);
  std::vector<String> written;
  TKDNSafeFile file(AFilename);
  try {
    FSaveTarget->Folder = ExtractFilePath(AFilename);
    FSaveTarget->FileName = ExtractFileName(AFilename);
    FSaveTarget->WrittenFiles = &written;
    file.Write([&](TStream *AStream) { SaveToStream(AStream, type); });
    *FSaveTarget = TKDNSaveTarget();
    file.Commit();
  } catch (...) {
    *FSaveTarget = TKDNSaveTarget();
    // What the writer put beside the document goes with the failed save.
    KDNRemoveCreated(written);
    throw;
  }
  FFilename = AFilename;
  NameDocument(AFilename);
}

void TQuorvelCore::CannotWrite() {
  throw Exception(String(u"Do not know how to write this file."));
}

void TQuorvelCore::SaveToStream(TStream *AStream, TKDNFileType AFiletype) {
  switch (AFiletype) {
    case aftTXT: {
      // UTF-8 without a byte-order mark: the code page of text files on this system, which holds
      // every letter of the document.
      const std::string text = StringToUTF8(FEditor->GetFileText());
      if (!text.empty()) AStream->WriteBuffer(text.data(), static_cast<Int64>(text.size()));
      return;
    }
    // No writer for these, and none is to come: raising keeps an existing file of that name as it was.
    case aftUnknown:
    case aftDOC:
    case aftODT:
    case aftPDF:
      CannotWrite();
    default:
      break;
  }
  TKDNWriteRoute route = KDNFindWriteRoute(AFiletype);
  if (!route) NotAvailable(AFiletype, true);
  route(FEditor.get(), AStream, *FSaveTarget);
}

}  // namespace kdn
