// Pictures of the body as the reader reads them: DrawingML inline pictures and VML picture shapes
// become picture runs over the document's picture store, anchored ones the paragraph's floating
// pictures.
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

// The stored picture a DrawingML picture's blip names; nil when it names none of the store's.
TKDNPicture *BlipPicture(TKDNPictures *APictures, pic::TCT_DrwPicture *APict) {
  if (!APict || !APict->FBlipFill || !APict->FBlipFill->FA_Blip) return nullptr;
  return APictures->FindByRId(UTF8ToString(APict->FBlipFill->FA_Blip->FR_Embed));
}

// Size, id, crop and flip of a DrawingML picture.
void FramePicture(TKDNGraphicPicture *AGraphic, pic::TCT_DrwPicture *APict, wp::TCT_PositiveSize2D *AExtent,
                  dml::TCT_NonVisualDrawingProps *ADocPr) {
  if (AExtent && Has(AExtent->FCx) && Has(AExtent->FCy)) {
    AGraphic->FWidth = AExtent->FCx / EmuPerPoint;
    AGraphic->FHeight = AExtent->FCy / EmuPerPoint;
  }
  if (ADocPr && Has(ADocPr->FId)) AGraphic->FId = ADocPr->FId;
  if (dml::TCT_RelativeRect *src = APict->FBlipFill->FA_SrcRect.get()) {
    AGraphic->FCropLeft = Has(src->FL) ? src->FL / 100000.0 : 0;
    AGraphic->FCropTop = Has(src->FT) ? src->FT / 100000.0 : 0;
    AGraphic->FCropRight = Has(src->FR) ? src->FR / 100000.0 : 0;
    AGraphic->FCropBottom = Has(src->FB) ? src->FB / 100000.0 : 0;
  }
  if (APict->FSpPr && APict->FSpPr->FA_Xfrm) {
    AGraphic->FFlipX = APict->FSpPr->FA_Xfrm->FFlipH == 1;
    AGraphic->FFlipY = APict->FSpPr->FA_Xfrm->FFlipV == 1;
  }
}

}  // namespace

TKDNCharRun *TKDNReadDOCX::DoPicture(TEG_RunInnerContent *AContent, TKDNLogPara *APara) {
  // Picture relationships are those of the main document part only.
  if (!FReadingBody || !FDoc->Pictures()) return nullptr;
  if (AContent->FDrawing && AContent->FDrawing->FInline) {
    wp::TCT_Inline *inl = AContent->FDrawing->FInline.get();
    pic::TCT_DrwPicture *pict = inl->GetPict();
    TKDNPicture *picture = BlipPicture(FDoc->Pictures(), pict);
    if (!picture) return nullptr;
    TKDNCharRunGraphic *run = APara->Runs()->AddGraphic(picture);
    auto *graphic = static_cast<TKDNGraphicPicture *>(run->Graphic());
    FramePicture(graphic, pict, inl->FExtent.get(), inl->FDocPr.get());
    return run;
  }
  if (AContent->FDrawing && AContent->FDrawing->FAnchor) {
    // A floating picture is the paragraph's, not a run.
    wp::TCT_Anchor *anchor = AContent->FDrawing->FAnchor.get();
    pic::TCT_DrwPicture *pict = anchor->GetPict();
    TKDNPicture *picture = BlipPicture(FDoc->Pictures(), pict);
    if (!picture) return nullptr;
    TKDNGraphicPicture *graphic = APara->AddPicture(picture, true);
    if (!graphic) return nullptr;
    FramePicture(graphic, pict, anchor->FExtent.get(), anchor->FDocPr.get());
    auto dist = [](int32_t AValue, double &ADest) {
      if (Has(AValue)) ADest = AValue / EmuPerPoint;
    };
    dist(anchor->FDistL, graphic->FOMargLeft);
    dist(anchor->FDistT, graphic->FOMargTop);
    dist(anchor->FDistR, graphic->FOMargRight);
    dist(anchor->FDistB, graphic->FOMargBottom);
    graphic->FLockAnchor = anchor->FLocked == 1;
    // The model's alignments in the order left, centre, right; the schema's in left, right, centre.
    static constexpr uint16_t align[] = {0, 1, 3, 2, 4, 5};
    if (wp::TCT_PosH *h = anchor->FPositionH.get()) {
      if (h->FPosOffset != 0x7FFFFFFF) graphic->FPosLeft = h->FPosOffset / EmuPerPoint;
      if (h->FRelativeFrom <= wp::strfhOutsideMargin)
        graphic->FHorizPosRel = static_cast<TKDNGrObjHorizPosRelative>(h->FRelativeFrom);
      if (h->FAlign < 6) graphic->FHorizPos = static_cast<TKDNGrObjHorizPos>(align[h->FAlign]);
    }
    if (wp::TCT_PosV *v = anchor->FPositionV.get()) {
      if (v->FPosOffset != 0x7FFFFFFF) graphic->FPosTop = v->FPosOffset / EmuPerPoint;
      if (v->FRelativeFrom <= wp::strfvOutsideMargin)
        graphic->FVertPosRel = static_cast<TKDNGrObjVertPosRelative>(v->FRelativeFrom);
      if (v->FAlign < 6) graphic->FVertPos = static_cast<TKDNGrObjVertPos>(align[v->FAlign]);
    }
    wp::TEG_WrapType *wrap = anchor->FEG_WrapType.get();
    if (!wrap || wrap->FWrapNone)
      graphic->FWrap = anchor->FBehindDoc == 1 ? agowBehind : agowInFront;
    else
      graphic->FWrap =
          anchor->FPositionH && anchor->FPositionH->FAlign == wp::stahRight ? agow_ParaRight : agow_ParaLeft;
    return nullptr;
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
