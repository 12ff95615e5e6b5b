// The graphics of a run: DrawingML graphics go to the drawing reader, VML picture frames become
// picture runs over the document's picture store, other VML shapes go to the shape reader.
#include "docx/KDNReadDOCX.h"
#include "foundation/xsbKDNCommon.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "rtl/Unicode.h"
#include "xsbgen/dml.h"
#include "xsbgen/pic.h"
#include "xsbgen/vml.h"
#include "xsbgen/wml.h"
#include "xsbgen/wp.h"

namespace kdn {

using namespace wml;

namespace {

// A VML style's value of AName ("width:72pt;height:1in"), empty when absent.
String StyleValue(const std::string &AStyle, std::string_view AName) {
  size_t pos = 0;
  while (pos < AStyle.size()) {
    size_t end = AStyle.find(';', pos);
    if (end == std::string::npos) end = AStyle.size();
    std::string_view item(AStyle.data() + pos, end - pos);
    size_t colon = item.find(':');
    if (colon != std::string_view::npos) {
      std::string_view key = item.substr(0, colon);
      while (!key.empty() && key.front() == ' ') key.remove_prefix(1);
      while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
      if (key == AName) return UTF8ToString(std::string(item.substr(colon + 1)));
    }
    pos = end + 1;
  }
  return String();
}

// A VML crop fraction: "f" suffix for 65536ths, else a plain fraction.
double VmlFraction(const std::string &AText) {
  if (AText.empty()) return 0;
  char *end = nullptr;
  double v = std::strtod(AText.c_str(), &end);
  if (end && *end == 'f') v /= 65536.0;
  return v;
}

}  // namespace

TKDNCharRun *TKDNReadDOCX::DoPicture(TEG_RunInnerContent *AContent, TKDNLogPara *APara) {
  // What the model does not hold of the graphic: the alternate content whose fallback it is (a
  // chart shown by its fallback picture), else an embedded object whole (its OLE data).
  const std::string *whole = nullptr;
  if (AContent->FDrawing)
    whole = &AContent->FDrawing->FAlternate;
  else if (AContent->FPict)
    whole = &AContent->FPict->FAlternate;
  else if (AContent->FObject)
    whole = AContent->FObject->FAlternate.empty() ? &AContent->FObject->FWhole : &AContent->FObject->FAlternate;
  if (!whole || whole->empty()) return DoPictureOf(AContent, APara);
  const int runs = APara->Runs()->Count(), graphics = APara->Graphics() ? APara->Graphics()->Count() : 0;
  TKDNCharRun *run = DoPictureOf(AContent, APara);
  // Kept with the one object made of it, which a save writes as the whole element.
  TKDNGraphicObj *made = nullptr;
  const int newRuns = APara->Runs()->Count() - runs;
  const int newGraphics = (APara->Graphics() ? APara->Graphics()->Count() : 0) - graphics;
  if (newRuns == 1 && newGraphics == 0 && run && run->Type_() == acrtGraphic)
    made = static_cast<TKDNCharRunGraphic *>(run)->Graphic();
  else if (newRuns == 0 && newGraphics == 1)
    made = APara->Graphics()->Items(graphics);
  if (made && !made->FKept) made->FKept = KeepXml(*whole, std::string(), true);
  return run;
}

TKDNCharRun *TKDNReadDOCX::DoPictureOf(TEG_RunInnerContent *AContent, TKDNLogPara *APara) {
  if (AContent->FDrawing) return DoPict(AContent->FDrawing.get(), APara);
  vml::TEG_Vml *vmlItems = AContent->FPict     ? AContent->FPict->FV_EG_Vml.get()
                           : AContent->FObject ? AContent->FObject->FV_EG_Vml.get()
                                               : nullptr;
  if (!vmlItems) return nullptr;
  vml::TCT_ShapeStd *shape = vmlItems->Shape();
  vml::TEG_ShapeElements *elements = shape ? shape->FV_EG_ShapeElements.get() : nullptr;
  vml::TCT_ImageDataXsbList *images = elements ? elements->FV_ImagedataXsbList.get() : nullptr;
  // A picture frame of w:pict without text is a picture in the text; an embedded object's picture
  // is the fill of its shape.
  if (AContent->FPict && images && images->Count() > 0 && !elements->FV_Textbox) {
    vml::TCT_ImageData *image = images->GetItems(0);
    TKDNPicture *picture = GetPictureByRId(UTF8ToString(image->RelationshipId()));
    if (!picture) return nullptr;
    TKDNCharRunGraphic *run = APara->Runs()->AddGraphic(picture);
    auto *graphic = static_cast<TKDNGraphicPicture *>(run->Graphic());
    graphic->FWidth = VmlLengthToPoints(StyleValue(shape->FStyle, "width"), 0);
    graphic->FHeight = VmlLengthToPoints(StyleValue(shape->FStyle, "height"), 0);
    graphic->FCropLeft = VmlFraction(image->FCropleft);
    graphic->FCropTop = VmlFraction(image->FCroptop);
    graphic->FCropRight = VmlFraction(image->FCropright);
    graphic->FCropBottom = VmlFraction(image->FCropbottom);
    return run;
  }
  TKDNCharRun *run = nullptr;
  DoShape(vmlItems, AContent->FPict != nullptr, APara, run);
  return run;
}

}  // namespace kdn
