// The part roots' own reading and writing and the loading and saving of a part.
#include "schema/wordprocessingml/xsbKDNDOCX.h"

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

// Charts and diagrams: the document has no drawing of its own for them, so alternate content that
// requires them is read through its fallback, the picture the file keeps of them.
bool Unshown(std::string_view AUri) {
  return AUri == "http://schemas.openxmlformats.org/drawingml/2006/chart" ||
         AUri == "http://schemas.openxmlformats.org/drawingml/2006/diagram" ||
         (AUri.starts_with("http://schemas.microsoft.com/office/drawing/") && AUri.ends_with("/chartex"));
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
