/*
 * Collects the graphics of a parsed part in document order, so that a test can inspect or rewrite
 * one by its index. The reader hands each element to TDrawingPart, which passes through the
 * surrounding markup and makes an object for each graphic it meets; that object then takes the
 * content. Error texts gather in Reports during reading. WriteItem turns a single item back into
 * text, with TVmlHolder writing its own tags because it mixes VML and OLE content.
 */
#pragma once
// A part reader for drawing tests: every w:drawing, w:pict and w:object of a WordprocessingML part
// is read into the drawing and VML classes, and each can be written back as XML text.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/xsbKDNCommon.h"
#include "foundation/xsbKDNPSimpleDOM.h"
#include "rtl/Streams.h"
#include "xsbgen/vml.h"
#include "xsbgen/wp.h"

namespace kdn::test {

// The VML content of a w:pict or w:object, read with prefixes kept.
class TVmlHolder : public TXSBBase {
 public:
  explicit TVmlHolder(TXSBDocBase *AOwner, std::string AName) : TXSBBase(AOwner), Name(std::move(AName)), Vml(AOwner) {}
  // The reader's setting is saved only on the first call. HandleElement can return this holder
  // again for an unknown child, and saving then would store the true set here instead of the
  // original value.
  void BeforeTag(TXsbReadXML *AReader) override {
    if (!FReader) FKept = AReader->IncludeNamespace();
    FReader = AReader;
    AReader->SetIncludeNamespace(true);
  }
  void AfterTag() override {
    if (FReader) FReader->SetIncludeNamespace(FKept);
    FReader = nullptr;
  }
  // The VML group gets the first chance at a child, then OLEObject is tried. Anything else is
  // reported and its attributes are skipped, but this holder stays the handler, so known elements
  // nested inside are still picked up.
  TXSBBase *HandleElement(TXsbReadXML *AReader) override {
    if (TXSBBase *taken = Vml.HandleElement(AReader)) return taken;
    if (AReader->Tag() == "OLEObject") {
      Ole.push_back(std::make_unique<vml::TCT_OLEObject>(FOwner));
      Ole.back()->FAssigneds = TXsbAssigneds{xaRead};
      return Ole.back().get();
    }
    XsbReport(this, xemUnknownElement, AReader->QNameView());
    if (auto *r = dynamic_cast<TXSBReader *>(AReader)) r->SkipAttributes();
    return this;
  }
  // OLE objects are written after the VML content, wherever they stood in the input. Their tag is
  // passed with its own prefix "o", while Name has none and takes the writer's.
  void WriteTo(TXsbWriteXML *AWriter) {
    Vml.CheckAssigned();
    for (auto &o : Ole) o->CheckAssigned();
    AWriter->BeginTag(Name);
    Vml.Write(AWriter);
    for (auto &o : Ole) XsbWriteElement(AWriter, o.get(), "o:OLEObject");
    AWriter->EndTag();
  }

  std::string Name;
  vml::TEG_Vml Vml;
  std::vector<std::unique_ptr<vml::TCT_OLEObject>> Ole;

 private:
  TXsbReadXML *FReader = nullptr;
  bool FKept = false;
};

// Owner of the objects and handler of the top level in one. TXSBDocBase has to stay the first
// base, because TXSBBase is constructed with a pointer to it.
class TDrawingPart : public TXSBDocBase, public TXSBBase {
 public:
  TDrawingPart() : TXSBBase(this) {
    FErrors = &FSink;
    FSink.SetErrorEvent([this](TXsbPErrors *ASender) { Reports.push_back(ASender->LastErrorText()); });
  }
  TXSBBase *HandleElement(TXsbReadXML *AReader) override {
    std::string local = AReader->Tag();
    TXSBBase *made = nullptr;
    if (local == "drawing") {
      auto d = std::make_unique<wp::TCT_WordDrawing>(this);
      made = d.get();
      Items.push_back(std::move(d));
    } else if (local == "pict" || local == "object") {
      auto h = std::make_unique<TVmlHolder>(this, local);
      made = h.get();
      Items.push_back(std::move(h));
    } else {
      // Returning itself keeps this object in charge of the children, which is how a drawing below
      // w:body, w:p and w:r is reached.
      return this;
    }
    made->FAssigneds = TXsbAssigneds{xaRead};
    return made;
  }
  // Items and Reports are not cleared, so a second call appends to what the first one read.
  void Read(const std::string &AXml) {
    TBytesStream s(TBytes(AXml.begin(), AXml.end()));
    TXSBReader reader(&FSink, this, xrmWordprocessing);
    reader.LoadFromStream(&s);
  }
  // Item AIndex as written under the prefix "w", without the declaration.
  std::string WriteItem(size_t AIndex) {
    TBytesStream out;
    TXsbWriteXML w;
    w.SaveToStream(&out);
    w.SetNamespace("w");
    TXSBBase *item = Items.at(AIndex).get();
    if (auto *h = dynamic_cast<TVmlHolder *>(item)) {
      h->WriteTo(&w);
    } else {
      item->CheckAssigned();
      XsbWriteElement(&w, item, "drawing");
    }
    std::string s(out.Bytes().begin(), out.Bytes().end());
    // The declaration ends with the first carriage return. Without one, find gives npos, npos + 1
    // is 0, and the whole text is returned.
    return s.substr(s.find('\r') + 1);
  }
  // Null if the item is of the other kind; an index past the end throws.
  wp::TCT_WordDrawing *Drawing(size_t AIndex) const {
    return dynamic_cast<wp::TCT_WordDrawing *>(Items.at(AIndex).get());
  }
  TVmlHolder *Vml(size_t AIndex) const { return dynamic_cast<TVmlHolder *>(Items.at(AIndex).get()); }

  std::vector<std::unique_ptr<TXSBBase>> Items;
  std::vector<std::string> Reports;

 private:
  TXsbPErrors FSink;
};

// Namespaces a part's drawings use, for fragments in tests.
constexpr const char *kDrawingNamespaces =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
    "xmlns:w10=\"urn:schemas-microsoft-com:office:word\"";

// A body paragraph run holding AContent, as a whole document part.
inline std::string DocumentWith(const std::string &AContent) {
  return std::string("<w:document ") + kDrawingNamespaces + "><w:body><w:p><w:r>" + AContent +
         "</w:r></w:p></w:body></w:document>";
}

}  // namespace kdn::test
