// Pictures of the body as the reader reads them: DrawingML inline pictures and VML picture shapes
// become picture runs over the document's picture store.
#include "docx/KDNReadDOCX.h"
#include "foundation/xsbKDNCommon.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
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

constexpr double EmuPerPoint = 12700.0;

bool Has(int32_t AValue) {
  return AValue != XSB_ABSENT_INT;
}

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
  // Picture relationships are those of the main document part only.
  if (!FReadingBody || !FDoc->Pictures()) return nullptr;
  if (AContent->FDrawing && AContent->FDrawing->FInline) {
    wp::TCT_Inline *inl = AContent->FDrawing->FInline.get();
    pic::TCT_DrwPicture *pict = inl->GetPict();
    if (!pict || !pict->FBlipFill || !pict->FBlipFill->FA_Blip) return nullptr;
    TKDNPicture *picture = FDoc->Pictures()->FindByRId(UTF8ToString(pict->FBlipFill->FA_Blip->FR_Embed));
    if (!picture) return nullptr;
    TKDNCharRunGraphic *run = APara->Runs()->AddGraphic(picture);
    auto *graphic = static_cast<TKDNGraphicPicture *>(run->Graphic());
    if (inl->FExtent && Has(inl->FExtent->FCx) && Has(inl->FExtent->FCy)) {
      graphic->FWidth = inl->FExtent->FCx / EmuPerPoint;
      graphic->FHeight = inl->FExtent->FCy / EmuPerPoint;
    }
    if (inl->FDocPr && Has(inl->FDocPr->FId)) graphic->FId = inl->FDocPr->FId;
    if (dml::TCT_RelativeRect *src = pict->FBlipFill->FA_SrcRect.get()) {
      graphic->FCropLeft = Has(src->FL) ? src->FL / 100000.0 : 0;
      graphic->FCropTop = Has(src->FT) ? src->FT / 100000.0 : 0;
      graphic->FCropRight = Has(src->FR) ? src->FR / 100000.0 : 0;
      graphic->FCropBottom = Has(src->FB) ? src->FB / 100000.0 : 0;
    }
    if (pict->FSpPr && pict->FSpPr->FA_Xfrm) {
      graphic->FFlipX = pict->FSpPr->FA_Xfrm->FFlipH == 1;
      graphic->FFlipY = pict->FSpPr->FA_Xfrm->FFlipV == 1;
    }
    return run;
  }
  if (AContent->FPict && AContent->FPict->FV_EG_Vml) {
    vml::TCT_ShapeStd *shape = AContent->FPict->FV_EG_Vml->Shape();
    if (!shape || !shape->FV_EG_ShapeElements || !shape->FV_EG_ShapeElements->FV_ImagedataXsbList) return nullptr;
    vml::TCT_ImageDataXsbList *images = shape->FV_EG_ShapeElements->FV_ImagedataXsbList.get();
    if (images->Count() == 0) return nullptr;
    vml::TCT_ImageData *image = images->GetItems(0);
    TKDNPicture *picture = FDoc->Pictures()->FindByRId(UTF8ToString(image->RelationshipId()));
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
  return nullptr;
}

}  // namespace kdn
