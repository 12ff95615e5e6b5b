#pragma once
// A part wrapper for the pilot vocabulary: reads XML text into a tree, writes it back as text and
// keeps every report of its error sink.
#include <memory>
#include <string>
#include <vector>

#include "foundation/xsbKDNCommon.h"
#include "rtl/Streams.h"
#include "xsbgen/pilot.h"

namespace kdn::test {

constexpr const char *kPilotDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r";

class TPilotPart : public TXSBDocBase {
 public:
  TPilotPart() {
    FErrors = &FSink;
    FSink.SetErrorEvent([this](TXsbPErrors *ASender) { Reports.push_back(ASender->LastErrorText()); });
    Root = std::make_unique<xsbpilot::T__ROOT_Pilot_>(this);
  }

  // Reads a whole part.
  void Read(const std::string &AXml, TXsbReaderMode AMode = xrmWordprocessing) {
    TBytesStream s(TBytes(AXml.begin(), AXml.end()));
    TXSBReader reader(&FSink, Root.get(), AMode);
    reader.LoadFromStream(&s);
  }
  // Reads paragraphs inside a document and body whose root declares the usual prefixes and
  // "w14" as ignorable.
  void ReadBody(const std::string &AParagraphs) {
    Read(
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
        "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" mc:Ignorable=\"w14\">"
        "<w:body>" +
        AParagraphs + "</w:body></w:document>");
  }
  // The part as the writer writes it, with the prefix "w".
  std::string Write() {
    TBytesStream out;
    TXsbWriteXML writer;
    writer.SaveToStream(&out);
    writer.SetNamespace("w");
    Root->CheckAssigned();
    Root->Write(&writer);
    return std::string(out.Bytes().begin(), out.Bytes().end());
  }
  // Only the body's children as written, without declaration, document and body tags.
  std::string WriteBody() {
    std::string all = Write();
    const std::string open = "<w:body>\r", close = "</w:body>\r";
    size_t a = all.find(open), b = all.rfind(close);
    if (a == std::string::npos || b == std::string::npos) return all;
    return all.substr(a + open.size(), b - a - open.size());
  }

  xsbpilot::TCT_PilotBody *Body() const { return Root->FDocument ? Root->FDocument->FBody.get() : nullptr; }
  int ParaCount() const {
    auto *b = Body();
    return b && b->FPXsbList ? b->FPXsbList->Count() : 0;
  }
  xsbpilot::TCT_PilotPara *Para(int AIndex) const { return Body()->FPXsbList->GetItems(AIndex); }

  std::unique_ptr<xsbpilot::T__ROOT_Pilot_> Root;
  std::vector<std::string> Reports;

 private:
  TXsbPErrors FSink;
};

}  // namespace kdn::test
