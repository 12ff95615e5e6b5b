// Reads any bytes as a WordprocessingML part whose drawings (w:drawing, w:pict, w:object) go into
// the DrawingML, wordprocessing-drawing and VML classes, and as a theme part; writes every tree
// back and wraps the pictures' shape properties in the property facade. No input may crash, hang
// or leak.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "../../KDN/schema/DmlSupport.h"
#include "rtl/Exception.h"
#include "schema/drawingml/KDNMSODrawing.h"

namespace {

void ReadDrawings(const uint8_t *AData, size_t ASize) {
  kdn::test::TDrawingPart part;
  try {
    part.Read(std::string(reinterpret_cast<const char *>(AData), ASize));
  } catch (const kdn::Exception &) {
    // A malformed part ends reading; what was read is still written below.
  }
  for (size_t i = 0; i < part.Items.size(); ++i) {
    part.WriteItem(i);
    kdn::wp::TCT_WordDrawing *d = part.Drawing(i);
    if (!d) continue;
    kdn::pic::TCT_DrwPicture *p = d->FInline ? d->FInline->GetPict() : d->FAnchor ? d->FAnchor->GetPict() : nullptr;
    if (!p || !p->FSpPr) continue;
    kdn::TPruvDrwShapeProperies shape(p->FSpPr.get());
    if (shape.GetHasLine()) shape.Line()->GetJoinType();
    if (shape.Fill()->GetFillType() == kdn::xdftSolid) shape.Fill()->GetAsSolid()->Color()->GetAsARGB();
    part.WriteItem(i);
  }
}

void ReadTheme(const uint8_t *AData, size_t ASize) {
  kdn::test::TDrawingPart part;
  auto root = std::make_unique<kdn::dml::T__ROOT_Theme_>(&part);
  try {
    kdn::TBytesStream in(kdn::TBytes(AData, AData + ASize));
    kdn::TXSBReader reader(part.Errors(), root.get(), kdn::xrmCore);
    reader.LoadFromStream(&in);
  } catch (const kdn::Exception &) {
  }
  kdn::TBytesStream out;
  kdn::TXsbWriteXML writer;
  writer.SaveToStream(&out);
  root->CheckAssigned();
  root->Write(&writer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  ReadDrawings(AData, ASize);
  ReadTheme(AData, ASize);
  return 0;
}
