// The part roots' own reading and writing and the loading and saving of a part.
#include "schema/wordprocessingml/xsbKDNDOCX.h"

#include <algorithm>
#include <iterator>

#include "rtl/Streams.h"
#include "schema/drawingml/xsbKDNDrawingCommon.h"

namespace kdn::wml {

namespace {

// The attributes of the part's top element (namespace declarations, markup compatibility) are
// kept as they stand, prefixes included, to be written back on the top element.
TXSBBase *RootHandle(TXsbGenerated *ARoot, TXsbXMLAttributeList &AKept, TXsbReadXML *AReader) {
  TXSBBase *taken = ARoot->TXsbGenerated::HandleElement(AReader);
  if (taken != ARoot && AKept.Count() == 0) {
    TXsbXMLAttributeList *attrs = AReader->Attributes();
    for (int i = 0; i < attrs->Count(); ++i) AKept.Add(attrs->GetAttributes(i), attrs->GetValues(i));
  }
  return taken;
}

void RootWrite(TXsbGenerated *ARoot, const TXsbXMLAttributeList &AKept, TXsbWriteXML *AWriter) {
  std::string raw;
  for (int i = 0; i < AKept.Count(); ++i) {
    raw.append(AKept.GetAttributes(i));
    raw += "=\"";
    TXsbWriteXML::AppendEscaped(raw, AKept.GetValues(i));
    raw += "\" ";
  }
  if (!raw.empty()) raw.pop_back();
  AWriter->AddAttr(raw);
  ARoot->TXsbGenerated::Write(AWriter);
}

// What the document reads: alternate content whose choice requires any other namespace (charts,
// diagrams, ink, canvases, whatever a later word processor adds) is read through its fallback,
// the picture or shape the file keeps for readers that do not know it.
bool Unshown(std::string_view AUri) {
  static constexpr std::string_view kKnown[] = {
      "http://schemas.openxmlformats.org/wordprocessingml/2006/main",
      "http://purl.oclc.org/ooxml/wordprocessingml/main",
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
      "http://purl.oclc.org/ooxml/officeDocument/relationships",
      "http://schemas.openxmlformats.org/markup-compatibility/2006",
      "http://schemas.openxmlformats.org/officeDocument/2006/math",
      "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing",
      "http://schemas.openxmlformats.org/drawingml/2006/main",
      "http://schemas.openxmlformats.org/drawingml/2006/picture",
      "http://schemas.microsoft.com/office/word/2010/wordprocessingShape",
      "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup",
      "http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing",
      "http://schemas.microsoft.com/office/word/2010/wordml",
      "http://schemas.microsoft.com/office/drawing/2010/main",
      "urn:schemas-microsoft-com:vml",
      "urn:schemas-microsoft-com:office:office",
      "urn:schemas-microsoft-com:office:word",
  };
  return std::find(std::begin(kKnown), std::end(kKnown), AUri) == std::end(kKnown);
}

// The extension namespaces whose elements the binding reads where a part declares them ignorable,
// as word processors do: the 2010 drawing positions and sizes given as a share of the page.
bool ReadWhereIgnorable(std::string_view AUri) {
  return AUri == "http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing";
}

// Tables nested deeper than the tree keeps: their paragraphs are read into the cell that holds
// them (about 64 levels of tables stay tables), with the content controls and custom XML around
// their rows and cells.
constexpr std::string_view kUnwrapped[] = {"tbl", "tr", "tc", "sdt", "sdtContent", "customXml"};
constexpr std::string_view kDropped[] = {"tblPr", "tblGrid", "tblPrEx",  "trPr",
                                         "tcPr",  "sdtPr",   "sdtEndPr", "customXmlPr"};
const TXSBReader::TFlattening kFlattening{TXSBReader::kMaxDepth - 64, "tbl", kUnwrapped, kDropped};

}  // namespace

void XsbLoadPart(TXSBBase *ARoot, TXsbPErrors *AErrors, TStream *AStream) {
  TXSBReader reader(AErrors, ARoot, xrmWordprocessing);
  // The text boxes of drawings and VML shapes hold WordprocessingML blocks.
  reader.SetTxbxContentNew(&TCT_TxbxContent::New);
  reader.SetUnshownNamespaces(&Unshown);
  reader.SetReadNamespaces(&ReadWhereIgnorable);
  reader.SetFlattening(&kFlattening);
  reader.LoadPart(AStream);
}

void XsbSavePart(TXSBBase *ARoot, TStream *AStream) {
  TXsbWriteXML writer;
  writer.SaveToStream(AStream);
  writer.SetNamespace("w");
  ARoot->CheckAssigned();
  ARoot->Write(&writer);
}

TXSBBase *T__ROOT__::HandleElement(TXsbReadXML *AReader) {
  return RootHandle(this, FRootAttributes, AReader);
}
void T__ROOT__::Write(TXsbWriteXML *AWriter) {
  RootWrite(this, FRootAttributes, AWriter);
}
TXSBBase *T__ROOT_Styles_::HandleElement(TXsbReadXML *AReader) {
  return RootHandle(this, FRootAttributes, AReader);
}
void T__ROOT_Styles_::Write(TXsbWriteXML *AWriter) {
  RootWrite(this, FRootAttributes, AWriter);
}
TXSBBase *T__ROOT_Numbering_::HandleElement(TXsbReadXML *AReader) {
  return RootHandle(this, FRootAttributes, AReader);
}
void T__ROOT_Numbering_::Write(TXsbWriteXML *AWriter) {
  RootWrite(this, FRootAttributes, AWriter);
}
TXSBBase *T__ROOT_FontTable_::HandleElement(TXsbReadXML *AReader) {
  return RootHandle(this, FRootAttributes, AReader);
}
void T__ROOT_FontTable_::Write(TXsbWriteXML *AWriter) {
  RootWrite(this, FRootAttributes, AWriter);
}
TXSBBase *T__ROOT_Settings_::HandleElement(TXsbReadXML *AReader) {
  return RootHandle(this, FRootAttributes, AReader);
}
void T__ROOT_Settings_::Write(TXsbWriteXML *AWriter) {
  RootWrite(this, FRootAttributes, AWriter);
}

}  // namespace kdn::wml
