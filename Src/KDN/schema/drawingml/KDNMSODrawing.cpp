// The drawing property facade: wrappers over DrawingML schema objects in familiar units.
#include "schema/drawingml/KDNMSODrawing.h"

#include <cmath>

#include "foundation/KDNUtils.h"
#include "rtl/SysUtils.h"

namespace kdn {

// Scheme colours as $RRGGBB, like every other colour value of the binding.
constinit const uint32_t SpxDefColorScheme[13] = {0xFFFFFF, 0x000000, 0xEEECE1, 0x1F497D, 0x4F81BD, 0xC0504D, 0x9BBB59,
                                                  0x8064A2, 0x4BACC6, 0xF79646, 0x0000FF, 0x800080, 0x7F7F7F};

namespace {

// Callers rely on this not returning, since they dereference the pointer they have just checked in
// the next statement.
[[noreturn]] void Fail(const char *AMessage) {
  throw Exception(std::string_view(AMessage));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
TPruvDrwColor::TPruvDrwColor(TEG_ColorChoice *AColorChoice) : FColorChoice(AColorChoice) {
  // Called for its side effect: an empty choice gets a default colour, so wrapping one already
  // changes the document object.
  PruvColorType();
}

// The first child present decides, in the order tested. When there is none, an accent 1 scheme
// colour is created, so afterwards the child for the returned kind exists. The switch in
// AssignColorTransform depends on that. Getters that come through here can therefore write too.
TPruvDrwXMLColorType TPruvDrwColor::PruvColorType() {
  TEG_ColorChoice *c = FColorChoice;
  if (c->FA_ScrgbClr) return xdxctCRGB;
  if (c->FA_SrgbClr) return xdxctRGB;
  if (c->FA_HslClr) return xdxctHSL;
  if (c->FA_PrstClr) return xdxctPreset;
  if (c->FA_SchemeClr) return xdxctScheme;
  if (c->FA_SysClr) return xdxctSystem;
  c->Create_A_SchemeClr()->FVal = stscvAccent1;
  return xdxctScheme;
}

// The two stored RGB forms are presented as one kind; callers that must tell them apart use
// PruvColorType.
TPruvDrwColorType TPruvDrwColor::GetColorType() {
  switch (PruvColorType()) {
    case xdxctCRGB:
    case xdxctRGB:
      return xdctRGB;
    case xdxctHSL:
      return xdctHSL;
    case xdxctPreset:
      return xdctPreset;
    case xdxctScheme:
      return xdctScheme;
    case xdxctSystem:
      return xdctSystem;
  }
  return xdctScheme;
}

// Gives the base colour without consulting the transform list, so a tint or alpha stored there
// does not show in the result. Scheme colours come from the fixed default table, not from a theme
// of the document.
uint32_t TPruvDrwColor::GetAsRGB() {
  switch (PruvColorType()) {
    case xdxctRGB:
      return static_cast<uint32_t>(FColorChoice->FA_SrgbClr->FVal) & 0xFFFFFF;
    case xdxctCRGB:
      return static_cast<uint32_t>(FColorChoice->FA_ScrgbClr->GetRGB());
    case xdxctHSL:
      return HSLToRGB(GetAsHSL());
    case xdxctPreset:
      return 0xFFFFFF;
    case xdxctSystem:
      return 0;
    case xdxctScheme:
      break;
  }
  switch (FColorChoice->FA_SchemeClr->FVal) {
    case stscvBg1:
    case stscvTx1:
    case stscvBg2:
    case stscvTx2:
    case stscvPhClr:
      return 0xFFFFFF;
    case stscvAccent1:
    case stscvAccent2:
    case stscvAccent3:
    case stscvAccent4:
    case stscvAccent5:
    case stscvAccent6:
      // The accents follow one another in both enumerations, so the distance from accent 1 carries
      // over: accent 3 lies 2 after it and reads the entry at cscAccent1 + 2.
      return SpxDefColorScheme[cscAccent1 + (FColorChoice->FA_SchemeClr->FVal - stscvAccent1)];
    case stscvHlink:
      return SpxDefColorScheme[cscHLink];
    case stscvFolHlink:
      return SpxDefColorScheme[cscFolHLink];
    case stscvDk1:
      return SpxDefColorScheme[cscDk1];
    case stscvLt1:
      return SpxDefColorScheme[cscLt1];
    case stscvDk2:
      return SpxDefColorScheme[cscDk2];
    case stscvLt2:
      return SpxDefColorScheme[cscLt2];
    default:
      return 0;
  }
}

uint32_t TPruvDrwColor::GetAsHSL() {
  // Unlike GetAsRGB, the kind-specific getters do not convert; asking for a kind that is not
  // stored raises.
  if (!FColorChoice->FA_HslClr) Fail("Color is not HSL");
  return static_cast<uint32_t>(FColorChoice->FA_HslClr->GetHSL());
}
TST_PresetColorVal TPruvDrwColor::GetAsPreset() {
  if (!FColorChoice->FA_PrstClr) Fail("Color is not Preset");
  return static_cast<TST_PresetColorVal>(FColorChoice->FA_PrstClr->FVal);
}
TST_SchemeColorVal TPruvDrwColor::GetAsScheme() {
  if (!FColorChoice->FA_SchemeClr) Fail("Color is not Scheme");
  return static_cast<TST_SchemeColorVal>(FColorChoice->FA_SchemeClr->FVal);
}
TST_SystemColorVal TPruvDrwColor::GetAsSystem() {
  if (!FColorChoice->FA_SysClr) Fail("Color is not System");
  return static_cast<TST_SystemColorVal>(FColorChoice->FA_SysClr->FVal);
}

// The top byte is dropped, so 0xFF112233 is stored as 0x112233. Alpha lives in the transform list
// and is not touched by this value.
void TPruvDrwColor::SetAsRGB(uint32_t AValue) {
  FColorChoice->Create_A_SrgbClr()->FVal = static_cast<int32_t>(AValue & 0xFFFFFF);
}
void TPruvDrwColor::SetAsHSL(uint32_t AValue) {
  FColorChoice->Create_A_HslClr()->SetHSL(AValue);
}
void TPruvDrwColor::SetAsPreset(TST_PresetColorVal AValue) {
  FColorChoice->Create_A_PrstClr()->FVal = AValue;
}
void TPruvDrwColor::SetAsScheme(TST_SchemeColorVal AValue) {
  FColorChoice->Create_A_SchemeClr()->FVal = AValue;
}
void TPruvDrwColor::SetAsSystem(TST_SystemColorVal AValue) {
  FColorChoice->Create_A_SysClr()->FVal = AValue;
}

// Each colour kind carries its own transform list. The pointer has to be fetched again before each
// use, since after a change of kind an earlier one would refer to the list of the former colour.
void TPruvDrwColor::AssignColorTransform() {
  TEG_ColorChoice *c = FColorChoice;
  switch (PruvColorType()) {
    case xdxctCRGB:
      FColorTransform = c->FA_ScrgbClr->FA_EG_ColorTransform.get();
      break;
    case xdxctRGB:
      FColorTransform = c->FA_SrgbClr->FA_EG_ColorTransform.get();
      break;
    case xdxctHSL:
      FColorTransform = c->FA_HslClr->FA_EG_ColorTransform.get();
      break;
    case xdxctPreset:
      FColorTransform = c->FA_PrstClr->FA_EG_ColorTransform.get();
      break;
    case xdxctScheme:
      FColorTransform = c->FA_SchemeClr->FA_EG_ColorTransform.get();
      break;
    case xdxctSystem:
      FColorTransform = c->FA_SysClr->FA_EG_ColorTransform.get();
      break;
  }
}

double TPruvDrwColor::GetTransparency() {
  AssignColorTransform();
  // A colour without an alpha entry reads as 0, which is why its presence is tested before the
  // value is fetched.
  if (FColorTransform->Find("alpha") < 0) return 0;
  return FColorTransform->GetAsInteger("alpha") / 1000.0;
}

void TPruvDrwColor::SetTransparency(double AValue) {
  AssignColorTransform();
  FColorTransform->SetAsInteger("alpha", RoundI(AValue * 1000));
}

uint32_t TPruvDrwColor::GetAsARGB() {
  uint32_t alpha = static_cast<uint32_t>(RoundI(GetTransparency() * 255)) & 0xFF;
  return GetAsRGB() | alpha << 24;
}

// The alpha goes into the transform list of the current colour kind. The RGB kinds then take the
// lower 24 bits into their existing element, which leaves the alpha just stored in place. For the
// other kinds the colour itself stays as it is.
void TPruvDrwColor::SetAsARGB(uint32_t AValue) {
  SetTransparency((AValue >> 24) / 255.0);
  switch (PruvColorType()) {
    case xdxctRGB:
      FColorChoice->FA_SrgbClr->FVal = static_cast<int32_t>(AValue & 0xFFFFFF);
      break;
    case xdxctCRGB:
      FColorChoice->FA_ScrgbClr->SetRGB(AValue & 0xFFFFFF);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
TPruvDrwFillSolid::TPruvDrwFillSolid(TCT_SolidColorFillProperties *AFill)
    : FColor(std::make_unique<TPruvDrwColor>(AFill->FA_EG_ColorChoice.get())), FFill(AFill) {}

// The colour wrapper works directly on the stop's own colour choice, and a stop without a colour
// gets the default one here.
TPruvDrwFillGradientStop::TPruvDrwFillGradientStop(TCT_GradientStop *AStop)
    : FStop(AStop), FColor(std::make_unique<TPruvDrwColor>(AStop->FA_EG_ColorChoice.get())) {}

// Positions are fractions of the gradient's length, stored in 100000ths: 50000 reads as 0.5.
double TPruvDrwFillGradientStop::GetStopPosition() const {
  return FStop->FPos / 100000.0;
}
void TPruvDrwFillGradientStop::SetStopPosition(double AValue) {
  FStop->FPos = RoundI(AValue * 100000);
}

TPruvDrwFillGradientStops::TPruvDrwFillGradientStops(TCT_GradientStopList *AGSList) : FGSList(AGSList) {
  if (auto *list = FGSList->FA_GsXsbList.get())
    for (int i = 0; i < list->Count(); ++i)
      FItems.push_back(std::make_unique<TPruvDrwFillGradientStop>(list->GetItems(i)));
  // A gradient needs at least two stops; a list with none or one is replaced by the three default
  // stops.
  if (FItems.size() < 2) Clear();
}

// Appends to the schema list and to the wrappers together, so that one index means the same stop
// in both. Remove depends on this.
TPruvDrwFillGradientStop *TPruvDrwFillGradientStops::Add() {
  if (!FGSList->FA_GsXsbList) FGSList->Create_A_GsXsbList();
  FItems.push_back(std::make_unique<TPruvDrwFillGradientStop>(FGSList->FA_GsXsbList->Add()));
  return FItems.back().get();
}

// AIndex must lie in 0 to Count - 1. The wrapper goes first because it points at the schema stop
// deleted next.
void TPruvDrwFillGradientStops::Remove(int AIndex) {
  FItems.erase(FItems.begin() + AIndex);
  FGSList->FA_GsXsbList->Delete(AIndex);
}

// Does not leave the list empty: the default stops are put in at once.
void TPruvDrwFillGradientStops::Clear() {
  FItems.clear();
  if (FGSList->FA_GsXsbList) FGSList->FA_GsXsbList->Clear();
  SetDefault();
}

// Expects both lists to be empty, since Add only appends. Each new stop gets its accent 1 colour
// from the TPruvDrwColor constructor, and the tints then turn this one colour into a gradient with
// stops at 0, 0.5 and 1.
void TPruvDrwFillGradientStops::SetDefault() {
  const int32_t pos[3] = {0, 50000, 100000}, tint[3] = {66000, 44500, 23500};
  for (int i = 0; i < 3; ++i) {
    TPruvDrwFillGradientStop *stop = Add();
    stop->FStop->FPos = pos[i];
    TPruvDrwColor *c = stop->Color();
    // FColorTransform must be fetched before the entries below can be added to it.
    c->AssignColorTransform();
    c->FColorTransform->ReadAddValue("tint", XmlIntToStr(tint[i]));
    c->FColorTransform->ReadAddValue("satMod", "160000");
  }
}

// ---------------------------------------------------------------------------------------------
TPruvDrwFillGradient::TPruvDrwFillGradient(TCT_GradientFillProperties *AFill) : FFill(AFill) {
  // The stops wrapper needs a list to work on. A newly created one is empty and so is filled with
  // the default stops.
  if (!FFill->FA_GsLst) FFill->Create_A_GsLst();
  FStops = std::make_unique<TPruvDrwFillGradientStops>(FFill->FA_GsLst.get());
}

// Stored in 60000ths of a degree, so 5400000 reads as 90. Gradients that are not linear have no
// angle and answer 0.
double TPruvDrwFillGradient::GetAngle() const {
  TCT_LinearShadeProperties *lin = FFill->FA_EG_ShadeProperties->FA_Lin.get();
  return lin ? lin->FAng / 60000.0 : 0;
}

void TPruvDrwFillGradient::SetAngle(double AValue) {
  // Without a linear shade there is nowhere to keep an angle, and the call does nothing.
  if (TCT_LinearShadeProperties *lin = FFill->FA_EG_ShadeProperties->FA_Lin.get()) lin->FAng = RoundI(AValue * 60000);
}

// A fill with neither a linear nor a path shade is made linear here, so the getter may write. When
// the result is another type, FA_Path exists; SetDirection dereferences it on that ground.
TPruvDrwGradientFillType TPruvDrwFillGradient::GetGradientType() {
  TEG_ShadeProperties *shade = FFill->FA_EG_ShadeProperties.get();
  if (shade->FA_Lin) return xdgftLinear;
  if (!shade->FA_Path) {
    shade->Create_A_Lin();
    return xdgftLinear;
  }
  switch (shade->FA_Path->FPath) {
    case stpstCircle:
      return xdgftRadial;
    case stpstRect:
      return xdgftRectangular;
    default:
      return xdgftPath;
  }
}

void TPruvDrwFillGradient::SetGradientType(TPruvDrwGradientFillType AValue) {
  // Returning early keeps the angle or rectangles of the present shade, which Clear would
  // otherwise discard.
  if (GetGradientType() == AValue) return;
  TEG_ShadeProperties *shade = FFill->FA_EG_ShadeProperties.get();
  shade->Clear();
  if (AValue == xdgftLinear) {
    // The tile rectangle belongs to the path directions, so a linear gradient does not keep it.
    FFill->FA_TileRect.reset();
    shade->Create_A_Lin();
    return;
  }
  shade->Create_A_Path()->FPath = AValue == xdgftRadial        ? stpstCircle
                                  : AValue == xdgftRectangular ? stpstRect
                                                               : stpstShape;
}

namespace {

// One direction as its pair of rectangles, with the sides in the order left, top, right, bottom
// that SetRect and SameRect use.
struct TDirRects {
  TPruvDrwGradientFillDirection Dir;
  int32_t Fill[4];
  int32_t Tile[4];
  bool HasTile;
};

// Read by GetDirection and written by SetDirection, so a direction that was set is recognised
// again. Values are 100000ths: the centre row insets each side by 50000, or one half.
constexpr TDirRects kDirections[] = {
    {xdgfdTopLeft, {100000, 0, 0, 100000}, {0, -100000, -100000, 0}, true},
    {xdgfdTopRight, {0, 0, 100000, 100000}, {-100000, -100000, 0, 0}, true},
    {xdgfdBottomLeft, {0, 100000, 100000, 0}, {-100000, 0, 0, -100000}, true},
    {xdgfdBottomRight, {100000, 100000, 0, 0}, {0, 0, -100000, -100000}, true},
    {xdgfdCentre, {50000, 50000, 50000, 50000}, {0, 0, 0, 0}, false},
};

void SetRect(TCT_RelativeRect *ARect, const int32_t *AValues) {
  ARect->FL = AValues[0];
  ARect->FT = AValues[1];
  ARect->FR = AValues[2];
  ARect->FB = AValues[3];
}

// Absent sides count as 0, and a missing rectangle equals four zeros. This is how the centre
// direction, which is stored without a tile rectangle, still matches its row.
bool SameRect(const TCT_RelativeRect *ARect, const int32_t *AValues) {
  auto v = [](int32_t x) { return x == XSB_ABSENT_INT ? 0 : x; };
  if (!ARect) return AValues[0] == 0 && AValues[1] == 0 && AValues[2] == 0 && AValues[3] == 0;
  return v(ARect->FL) == AValues[0] && v(ARect->FT) == AValues[1] && v(ARect->FR) == AValues[2] &&
         v(ARect->FB) == AValues[3];
}

}  // namespace

// Only circle and rectangle paths with a fill rectangle have a direction. Both rectangles must
// match a row exactly; other combinations, and linear gradients, answer xdgfdNone.
TPruvDrwGradientFillDirection TPruvDrwFillGradient::GetDirection() {
  TCT_PathShadeProperties *path = FFill->FA_EG_ShadeProperties->FA_Path.get();
  if (!path || (path->FPath != stpstCircle && path->FPath != stpstRect) || !path->FA_FillToRect) return xdgfdNone;
  for (const TDirRects &d : kDirections)
    if (SameRect(path->FA_FillToRect.get(), d.Fill) && SameRect(FFill->FA_TileRect.get(), d.Tile)) return d.Dir;
  return xdgfdNone;
}

// Expresses a direction as an angle for linear gradients and as a pair of rectangles for radial
// and rectangular ones. Gradients of the general path type are left alone.
void TPruvDrwFillGradient::SetDirection(TPruvDrwGradientFillDirection AValue) {
  TPruvDrwGradientFillType type = GetGradientType();
  TEG_ShadeProperties *shade = FFill->FA_EG_ShadeProperties.get();
  if (type == xdgftLinear) {
    // Starting from a new element drops the old angle, also when the direction is xdgfdNone and no
    // new angle is written.
    shade->FA_Lin.reset();
    TCT_LinearShadeProperties *lin = shade->Create_A_Lin();
    // Indexed by the direction's enumeration value, so a change to that enumeration needs the same
    // change here. An entry of 45 is stored as 2700000.
    static constexpr double kAngles[] = {0, 0, 45, 135, 315, 225};
    if (AValue != xdgfdNone) lin->FAng = RoundI(kAngles[AValue] * 60000);
    return;
  }
  if (type == xdgftPath) return;
  // Saved because the path element is replaced below and the gradient must remain radial or
  // rectangular.
  TST_PathShadeType kind = shade->FA_Path->FPath;
  shade->FA_Path.reset();
  TCT_PathShadeProperties *path = shade->Create_A_Path();
  path->FPath = kind;
  TCT_RelativeRect *fill = path->Create_A_FillToRect();
  // Must agree with HasTile in the table: the four corners are the rows that write to the tile
  // rectangle, and it has to exist by then.
  bool corner = AValue != xdgfdNone && AValue != xdgfdCentre;
  if (corner)
    FFill->Create_A_TileRect();
  else
    FFill->FA_TileRect.reset();
  // Clearing the shade also removes the path created above, so the fill pointer must not be used
  // after this.
  if (AValue == xdgfdNone) {
    shade->Clear();
    return;
  }
  for (const TDirRects &d : kDirections) {
    if (d.Dir != AValue) continue;
    SetRect(fill, d.Fill);
    if (d.HasTile) SetRect(FFill->FA_TileRect.get(), d.Tile);
  }
}

// ---------------------------------------------------------------------------------------------
void TPruvDrwFillPictTileOpts::SetOffsetX(double AValue) {
  // Offsets are given in points and stored in EMU, 12700 to the point: 2.5 becomes 31750.
  FTile->FTx = RoundI(AValue * 12700);
}
void TPruvDrwFillPictTileOpts::SetOffsetY(double AValue) {
  FTile->FTy = RoundI(AValue * 12700);
}
void TPruvDrwFillPictTileOpts::SetScaleX(double AValue) {
  // Scales are fractions stored in 100000ths, so 0.5 becomes 50000 and 1 keeps the full size.
  FTile->FSx = RoundI(AValue * 100000);
}
void TPruvDrwFillPictTileOpts::SetScaleY(double AValue) {
  FTile->FSy = RoundI(AValue * 100000);
}
void TPruvDrwFillPictTileOpts::SetScale(double AValue) {
  SetScaleX(AValue);
  SetScaleY(AValue);
}
TPruvDrwMirrorType TPruvDrwFillPictTileOpts::GetMirrorType() const {
  // A stored value beyond the last known flip mode reads as no mirroring. The cast requires both
  // enumerations to have the same order.
  return FTile->FFlip <= sttfmXy ? static_cast<TPruvDrwMirrorType>(FTile->FFlip) : xdmtNone;
}
void TPruvDrwFillPictTileOpts::SetMirrorType(TPruvDrwMirrorType AValue) {
  FTile->FFlip = static_cast<TST_TileFlipMode>(AValue);
}

void TPruvDrwFillPictStretchOpts::SetOffsetLeft(double AValue) {
  // Stretch offsets are fractions, not points: 0.1 is stored as 10000.
  Rect()->FL = RoundI(AValue * 100000);
}
void TPruvDrwFillPictStretchOpts::SetOffsetTop(double AValue) {
  Rect()->FT = RoundI(AValue * 100000);
}
void TPruvDrwFillPictStretchOpts::SetOffsetRight(double AValue) {
  Rect()->FR = RoundI(AValue * 100000);
}
void TPruvDrwFillPictStretchOpts::SetOffsetBottom(double AValue) {
  Rect()->FB = RoundI(AValue * 100000);
}

// Exactly one of FStretch and FTile is set, following the stored mode. A fill without a stretch
// element is treated as tiled, and its tile element is created if need be.
TPruvDrwFillPicture::TPruvDrwFillPicture(TCT_BlipFillProperties *ABlip) : FBlip(ABlip) {
  TEG_FillModeProperties *mode = FBlip->FA_EG_FillModeProperties.get();
  if (mode->FA_Stretch)
    FStretch = std::make_unique<TPruvDrwFillPictStretchOpts>(mode->FA_Stretch.get());
  else
    FTile = std::make_unique<TPruvDrwFillPictTileOpts>(mode->Create_A_Tile());
}

// Asking for the current mode changes nothing and keeps its options. On a switch the old options
// wrapper is released first, because it points into the mode element being replaced; pointers to
// it held elsewhere become invalid.
void TPruvDrwFillPicture::SetTilePicture(bool AValue) {
  TEG_FillModeProperties *mode = FBlip->FA_EG_FillModeProperties.get();
  if (AValue && !FTile) {
    FStretch.reset();
    FTile = std::make_unique<TPruvDrwFillPictTileOpts>(mode->Create_A_Tile());
  } else if (!AValue && !FStretch) {
    FTile.reset();
    FStretch = std::make_unique<TPruvDrwFillPictStretchOpts>(mode->Create_A_Stretch());
  }
}

// Creates the element on demand, so the getters below need no null test for it, but reading a
// property can add an empty one to the fill.
TCT_Blip *TPruvDrwFillPicture::Blip() const {
  if (!FBlip->FA_Blip) FBlip->Create_A_Blip();
  return FBlip->FA_Blip.get();
}

double TPruvDrwFillPicture::GetBrightness() const {
  TCT_LuminanceEffect *lum = Blip()->FA_Lum.get();
  // A missing element and a missing attribute both mean no change of brightness. A stored -20000
  // reads as -0.2.
  return lum && lum->FBright != XSB_ABSENT_INT ? lum->FBright / 100000.0 : 0;
}
double TPruvDrwFillPicture::GetContrast() const {
  TCT_LuminanceEffect *lum = Blip()->FA_Lum.get();
  return lum && lum->FContrast != XSB_ABSENT_INT ? lum->FContrast / 100000.0 : 0;
}

// Brightness and contrast share one element, which is removed once both are zero or absent. With
// no contrast set, a brightness of 0.2 writes 20000, and setting it back to 0 takes the element
// away.
void TPruvDrwFillPicture::SetLum(bool ABright, double AValue) {
  TCT_Blip *blip = Blip();
  TCT_LuminanceEffect *lum = blip->Create_A_Lum();
  (ABright ? lum->FBright : lum->FContrast) = RoundI(AValue * 100000);
  auto zero = [](int32_t v) { return v == 0 || v == XSB_ABSENT_INT; };
  if (zero(lum->FBright) && zero(lum->FContrast)) blip->FA_Lum.reset();
}
void TPruvDrwFillPicture::SetBrightness(double AValue) {
  SetLum(true, AValue);
}
void TPruvDrwFillPicture::SetContrast(double AValue) {
  SetLum(false, AValue);
}

double TPruvDrwFillPicture::GetTransparency() const {
  TCT_AlphaModulateFixedEffect *a = Blip()->FA_AlphaModFix.get();
  return a && a->FAmt != XSB_ABSENT_INT ? a->FAmt / 100000.0 : 0;
}
void TPruvDrwFillPicture::SetTransparency(double AValue) {
  TCT_Blip *blip = Blip();
  // Zero and negative values remove the element, which GetTransparency reads as 0; 0.25 is stored
  // as 25000.
  if (AValue <= 0) {
    blip->FA_AlphaModFix.reset();
    return;
  }
  blip->Create_A_AlphaModFix()->FAmt = RoundI(AValue * 100000);
}

// ---------------------------------------------------------------------------------------------
TPruvDrwFillChoice::TPruvDrwFillChoice(TEG_FillProperties *AFillChoice) : FFillChoice(AFillChoice) {
  // A fill that is none of the three kinds tested is taken as no fill, and SetFillType below then
  // writes that into the choice.
  TPruvDrwFillType t = xdftNone;
  if (FFillChoice->FA_SolidFill)
    t = xdftSolid;
  else if (FFillChoice->FA_GradFill)
    t = xdftGradient;
  else if (FFillChoice->FA_BlipFill)
    t = xdftPicture;
  SetFillType(t);
}

// Keeping the same type returns early, so the present wrapper and its settings survive. A change
// destroys the wrapper, and pointers obtained from the GetAs methods must not be used afterwards.
void TPruvDrwFillChoice::SetFillType(TPruvDrwFillType AValue) {
  if (FFill && FFill->GetFillType() == AValue) return;
  FFill.reset();
  switch (AValue) {
    case xdftNone:
      FFill = std::make_unique<TPruvDrwFillNone>(FFillChoice->Create_A_NoFill());
      break;
    case xdftSolid:
      FFill = std::make_unique<TPruvDrwFillSolid>(FFillChoice->Create_A_SolidFill());
      break;
    case xdftGradient:
      FFill = std::make_unique<TPruvDrwFillGradient>(FFillChoice->Create_A_GradFill());
      break;
    case xdftPicture:
      FFill = std::make_unique<TPruvDrwFillPicture>(FFillChoice->Create_A_BlipFill());
      break;
  }
}

// The type test is what makes the static_cast valid; the wrapper stays owned by this object.
TPruvDrwFillNone *TPruvDrwFillChoice::GetAsNone() const {
  if (GetFillType() != xdftNone) Fail("Fill is not None Fill");
  return static_cast<TPruvDrwFillNone *>(FFill.get());
}
TPruvDrwFillSolid *TPruvDrwFillChoice::GetAsSolid() const {
  if (GetFillType() != xdftSolid) Fail("Fill is not Solid Fill");
  return static_cast<TPruvDrwFillSolid *>(FFill.get());
}
TPruvDrwFillGradient *TPruvDrwFillChoice::GetAsGradient() const {
  if (GetFillType() != xdftGradient) Fail("Fill is not Gradient Fill");
  return static_cast<TPruvDrwFillGradient *>(FFill.get());
}
TPruvDrwFillPicture *TPruvDrwFillChoice::GetAsPicture() const {
  if (GetFillType() != xdftPicture) Fail("Fill is not Pictuer Fill");
  return static_cast<TPruvDrwFillPicture *>(FFill.get());
}

TPruvDrwLineFillChoice::TPruvDrwLineFillChoice(TEG_LineFillProperties *AFillChoice) : FFillChoice(AFillChoice) {
  // Lines know only solid and gradient fills here; anything else becomes an explicit no fill.
  TPruvDrwFillType t = xdftNone;
  if (FFillChoice->FA_SolidFill)
    t = xdftSolid;
  else if (FFillChoice->FA_GradFill)
    t = xdftGradient;
  SetFillType(t);
}

void TPruvDrwLineFillChoice::SetFillType(TPruvDrwFillType AValue) {
  // Refused before anything is released, so the present fill survives a failed call.
  if (AValue == xdftPicture) Fail("Lines can not have picture fill");
  if (FFill && FFill->GetFillType() == AValue) return;
  FFill.reset();
  switch (AValue) {
    case xdftNone:
      FFill = std::make_unique<TPruvDrwFillNone>(FFillChoice->Create_A_NoFill());
      break;
    case xdftSolid:
      FFill = std::make_unique<TPruvDrwFillSolid>(FFillChoice->Create_A_SolidFill());
      break;
    // Only the gradient can arrive here, since the picture type has been refused above.
    default:
      FFill = std::make_unique<TPruvDrwFillGradient>(FFillChoice->Create_A_GradFill());
      break;
  }
}

TPruvDrwFillNone *TPruvDrwLineFillChoice::GetAsNone() const {
  if (GetFillType() != xdftNone) Fail("Fill is not No Fill");
  return static_cast<TPruvDrwFillNone *>(FFill.get());
}
TPruvDrwFillSolid *TPruvDrwLineFillChoice::GetAsSolid() const {
  if (GetFillType() != xdftSolid) Fail("Fill is not Solid Fill");
  return static_cast<TPruvDrwFillSolid *>(FFill.get());
}
TPruvDrwFillGradient *TPruvDrwLineFillChoice::GetAsGradient() const {
  if (GetFillType() != xdftGradient) Fail("Fill is not Gradient Fill");
  return static_cast<TPruvDrwFillGradient *>(FFill.get());
}

// ---------------------------------------------------------------------------------------------
TPruvDrwLineStyle::TPruvDrwLineStyle(TCT_LineProperties *ALineStyle, bool AIsOpenLine)
    : FLineStyle(ALineStyle), FIsOpenLine(AIsOpenLine) {}

// Points to EMU, so 0.75 is stored as 9525.
void TPruvDrwLineStyle::SetWidth(double AValue) {
  FLineStyle->FW = RoundI(AValue * 12700);
}

TST_PresetLineDashVal TPruvDrwLineStyle::GetDashType() const {
  TCT_PresetLineDashProperties *dash = FLineStyle->FA_EG_LineDashProperties->FA_PrstDash.get();
  // A missing dash element or a value outside the preset range reads as a solid line.
  return dash && dash->FVal <= stpldvSysDashDotDot ? static_cast<TST_PresetLineDashVal>(dash->FVal) : stpldvSolid;
}

void TPruvDrwLineStyle::SetDashType(TST_PresetLineDashVal AValue) {
  FLineStyle->FA_EG_LineDashProperties->Create_A_PrstDash()->FVal = AValue;
}

// Answers with the first join element found; a line without one reports xdljtNone, which
// SetJoinType writes by clearing the group.
TPruvDrwLineJoinType TPruvDrwLineStyle::GetJoinType() const {
  TEG_LineJoinProperties *join = FLineStyle->FA_EG_LineJoinProperties.get();
  if (join->FA_Round) return xdljtRound;
  if (join->FA_Bevel) return xdljtBevel;
  if (join->FA_Miter) return xdljtMiter;
  return xdljtNone;
}

void TPruvDrwLineStyle::SetJoinType(TPruvDrwLineJoinType AValue) {
  TEG_LineJoinProperties *join = FLineStyle->FA_EG_LineJoinProperties.get();
  switch (AValue) {
    case xdljtNone:
      join->Clear();
      break;
    case xdljtRound:
      join->Create_A_Round();
      break;
    case xdljtBevel:
      join->Create_A_Bevel();
      break;
    case xdljtMiter:
      join->Create_A_Miter();
      break;
  }
}

// Raises for a line that cannot have arrows even when AValue is false. Setting true again builds a
// new wrapper, so an earlier pointer to the arrow becomes invalid.
void TPruvDrwLineStyle::SetHasBeginArrow(bool AValue) {
  if (!CanHaveArrows()) Fail("This line can not have arrows");
  if (AValue) {
    FBeginArrow = std::make_unique<TPruvDrwLineEndStyle>(FLineStyle->Create_A_HeadEnd());
  } else {
    // The wrapper is released before the head end element it points to.
    FBeginArrow.reset();
    FLineStyle->FA_HeadEnd.reset();
  }
}

// Works as for the beginning, with the end arrow kept in the tail end element.
void TPruvDrwLineStyle::SetHasEndArrow(bool AValue) {
  if (!CanHaveArrows()) Fail("This line can not have arrows");
  if (AValue) {
    FEndArrow = std::make_unique<TPruvDrwLineEndStyle>(FLineStyle->Create_A_TailEnd());
  } else {
    FEndArrow.reset();
    FLineStyle->FA_TailEnd.reset();
  }
}

TPruvDrwShapeProperies::TPruvDrwShapeProperies(TCT_ShapeProperties *ASpPr) : FSpPr(ASpPr) {
  // A line wrapper exists only where the shape has a line element, whereas the fill is always
  // wrapped.
  if (FSpPr->FA_Ln) FLine = std::make_unique<TPruvDrwLineStyle>(FSpPr->FA_Ln.get(), false);
  FFill = std::make_unique<TPruvDrwFillChoice>(FSpPr->FA_EG_FillProperties.get());
}

// Does nothing when the state already fits, so an existing line keeps its settings.
void TPruvDrwShapeProperies::SetHasLine(bool AValue) {
  if (AValue && !FLine) {
    FLine = std::make_unique<TPruvDrwLineStyle>(FSpPr->Create_A_Ln(), false);
  } else if (!AValue && FLine) {
    FLine.reset();
    FSpPr->FA_Ln.reset();
  }
}

// ---------------------------------------------------------------------------------------------
TPruvDrwTextFont::TPruvDrwTextFont(TCT_TextCharacterProperties *AProps, TXSBDocBase *AOwner) : FProps(AProps) {
  // Without properties to wrap, the font works on a private set of its own; this is how the text
  // body's default font exists outside the runs.
  if (!FProps) {
    FOwnedProps = std::make_unique<TCT_TextCharacterProperties>(AOwner);
    FProps = FOwnedProps.get();
  }
}

// Removes a fill group that holds nothing. It reads FProps, so the wrapped properties must still
// exist when the font is destroyed.
TPruvDrwTextFont::~TPruvDrwTextFont() {
  TEG_FillProperties *fill = FProps->FA_EG_FillProperties.get();
  if (fill && fill->CheckAssigned() == 0) fill->Clear();  // a group counts only what it holds
}

bool TPruvDrwTextFont::Assigned() const {
  // Brings the flags read below up to date; without this call they could describe an earlier
  // state.
  FProps->CheckAssigned();
  return FProps->Assigneds().Contains(xaAttributes) || FProps->Assigneds().Contains(xaElements);
}

void TPruvDrwTextFont::SetSize(double AValue) {
  // Stored in hundredths of a point: 10.5 becomes 1050.
  FProps->FSz = RoundI(AValue * 100);
}

std::string TPruvDrwTextFont::GetName() const {
  return FProps->FA_Latin ? FProps->FA_Latin->FTypeface : std::string();
}

void TPruvDrwTextFont::SetName(const std::string &AValue) {
  FProps->Create_A_Latin()->FTypeface = AValue;
}

void TPruvDrwTextFont::SetColor(uint32_t AValue) {
  // FColor keeps the full value, while the document gets only the lower 24 bits.
  FColor = AValue;
  FProps->FA_EG_FillProperties->Create_A_SolidFill()->FA_EG_ColorChoice->Create_A_SrgbClr()->FVal =
      static_cast<int32_t>(AValue & 0xFFFFFF);
}

namespace {

enum { kRun = 0, kBreak = 1, kField = 2 };

// Returns the holder and not the properties, so that a caller can test it, fill it or leave it
// empty. Items other than text runs and line breaks give null.
TXsbChild<TCT_TextCharacterProperties> *PropsSlot(TXSBBase *AItem) {
  if (auto *r = dynamic_cast<TCT_RegularTextRun *>(AItem)) return &r->FA_RPr;
  if (auto *b = dynamic_cast<TCT_TextLineBreak *>(AItem)) return &b->FA_RPr;
  return nullptr;
}

// Missing properties are created under the item's own owner. Null means that the item cannot carry
// any.
TCT_TextCharacterProperties *MakeProps(TXSBBase *AItem) {
  TXsbChild<TCT_TextCharacterProperties> *slot = PropsSlot(AItem);
  if (!slot) return nullptr;
  if (!*slot) *slot = std::make_unique<TCT_TextCharacterProperties>(AItem->FOwner);
  return slot->get();
}

}  // namespace

// Wrapping a text run or break gives it character properties if it had none; Add and AddLineBreak
// take them away again where none are wanted.
TPruvDrwTextRun::TPruvDrwTextRun(TEG_TextRun *ARuns, int AIndex) : FRun(ARuns), FIndex(AIndex) {
  if (TCT_TextCharacterProperties *props = MakeProps(Item())) FFont = std::make_unique<TPruvDrwTextFont>(props);
}

// Looked up by index on each call, because a change of kind can put another object in this place.
// FIndex must therefore follow each deletion.
TXSBBase *TPruvDrwTextRun::Item() const {
  return FRun->FRuns.GetItems(FIndex);
}

void TPruvDrwTextRun::AddFont() {
  if (FFont) return;
  if (TCT_TextCharacterProperties *props = MakeProps(Item())) FFont = std::make_unique<TPruvDrwTextFont>(props);
}

// A line break reads as a carriage return, and an item that is neither run nor break as an empty
// string.
std::string TPruvDrwTextRun::GetText() const {
  TXSBBase *item = Item();
  if (auto *r = dynamic_cast<TCT_RegularTextRun *>(item)) return r->FA_T ? r->FA_T->FContent : std::string();
  if (dynamic_cast<TCT_TextLineBreak *>(item)) return "\r";
  return {};
}

// A leading carriage return turns the run into a line break, and any text after it is dropped;
// other text turns a break back into a run. Fields are left unchanged.
void TPruvDrwTextRun::SetText(const std::string &AValue) {
  TXSBBase *item = Item();
  bool toBreak = !AValue.empty() && AValue[0] == '\r';
  int kind = FRun->FRuns.KindOf(FIndex);
  if (kind == kField) return;
  // True for a run that must become a break and for a break that must become a run.
  if ((kind == kRun) == toBreak) {
    // The run changes kind; its character properties go with it.
    FFont.reset();
    if (toBreak)
      FRun->ConvertToBreak(FIndex);
    else
      FRun->ConvertToRun(FIndex);
    // Fetched again, since the pointer from before the conversion may no longer be the item. The
    // font is rebuilt only if the converted item has properties, so none are added here.
    item = Item();
    if (auto *slot = PropsSlot(item); slot && *slot) FFont = std::make_unique<TPruvDrwTextFont>(slot->get());
  }
  if (auto *r = dynamic_cast<TCT_RegularTextRun *>(item)) r->Create_A_T()->FContent = AValue;
}

TPruvDrwTextRuns::TPruvDrwTextRuns(TPruvDrwTextPara *AParent, TEG_TextRun *ARuns) : FParent(AParent), FRuns(ARuns) {
  // Wrappers and schema items are in the same order, and each wrapper carries its own position as
  // index.
  for (int i = 0; i < FRuns->FRuns.Count(); ++i) FItems.push_back(std::make_unique<TPruvDrwTextRun>(FRuns, i));
}

TPruvDrwTextRun *TPruvDrwTextRuns::Add() {
  FRuns->Create_R();
  auto run = std::make_unique<TPruvDrwTextRun>(FRuns, FRuns->FRuns.Count() - 1);
  // A new run has no font until one is asked for.
  run->FFont.reset();
  // Undoes what the wrapper's constructor created. The font was released first, because its
  // destructor still reads these properties.
  static_cast<TCT_RegularTextRun *>(run->Item())->FA_RPr.reset();
  FItems.push_back(std::move(run));
  return FItems.back().get();
}

// The new run takes over the font of the last run in the body that has one, or else an assigned
// default font. When neither exists, or the runs have no parent, it stays without properties.
TPruvDrwTextRun *TPruvDrwTextRuns::AddText(const std::string &AText) {
  TPruvDrwTextFont *last = FParent && FParent->FParent ? FParent->FParent->LastFont() : nullptr;
  TPruvDrwTextRun *run = Add();
  static_cast<TCT_RegularTextRun *>(run->Item())->Create_A_T()->FContent = AText;
  if (last) {
    run->AddFont();
    run->FFont->FProps->AssignFont(last->FProps);
  }
  return run;
}

// The break is appended at the end; ARun only supplies the font to copy and may be null.
TPruvDrwTextRun *TPruvDrwTextRuns::AddLineBreak(TPruvDrwTextRun *ARun) {
  FRuns->Create_Br();
  TXSBBase *item = FRuns->FRuns.GetItems(FRuns->FRuns.Count() - 1);
  TCT_TextCharacterProperties *from = nullptr;
  if (ARun)
    if (auto *slot = PropsSlot(ARun->Item()); slot && *slot) from = slot->get();
  if (from) MakeProps(item)->AssignFont(from);
  auto run = std::make_unique<TPruvDrwTextRun>(FRuns, FRuns->FRuns.Count() - 1);
  // The constructor above has just created empty properties; without a font to copy they are
  // removed again.
  if (!from) {
    run->FFont.reset();
    static_cast<TCT_TextLineBreak *>(item)->FA_RPr.reset();
  }
  FItems.push_back(std::move(run));
  return FItems.back().get();
}

void TPruvDrwTextRuns::Delete(int AIndex) {
  FRuns->FRuns.Delete(AIndex);
  FItems.erase(FItems.begin() + AIndex);
  // Items behind the deleted one have moved down: after deleting index 1 of four, the former 2 and
  // 3 become 1 and 2.
  for (size_t i = static_cast<size_t>(AIndex); i < FItems.size(); ++i) FItems[i]->FIndex = static_cast<int>(i);
}

void TPruvDrwTextRuns::Clear() {
  // Wrappers go first, since the destructors of their fonts still read the schema properties.
  FItems.clear();
  FRuns->FRuns.Clear();
}

TPruvDrwTextPara::TPruvDrwTextPara(TPruvDrwTextParas *AParent, TCT_TextParagraph *APara)
    : FParent(AParent), FPara(APara), FRuns(std::make_unique<TPruvDrwTextRuns>(this, APara->FA_EG_TextRun.get())) {}

void TPruvDrwTextPara::Clear() {
  FRuns->Clear();
  FPara->Clear();
}

TPruvDrwTextAlign TPruvDrwTextPara::GetAlign() const {
  // Missing properties or a value beyond the last known alignment read as left.
  if (!FPara->FA_PPr || FPara->FA_PPr->FAlgn > sttatDist) return xdtaLeft;
  return static_cast<TPruvDrwTextAlign>(FPara->FA_PPr->FAlgn);
}

void TPruvDrwTextPara::SetAlign(TPruvDrwTextAlign AValue) {
  FPara->Create_A_PPr()->FAlgn = static_cast<TST_TextAlignType>(AValue);
}

// Line breaks appear as carriage returns inside the text, and fields contribute nothing.
std::string TPruvDrwTextPara::GetPlainText() const {
  std::string s;
  for (int i = 0; i < FRuns->Count(); ++i) s += FRuns->GetItems(i)->GetText();
  return s;
}

void TPruvDrwTextPara::SetPlainText(const std::string &AText) {
  Clear();
  AddText(AText);
}

TPruvDrwTextParas::TPruvDrwTextParas(TPruvDrwTextBody *AParent, TCT_TextParagraphXsbList *AParas)
    : FParent(AParent), FParas(AParas) {
  for (int i = 0; i < FParas->Count(); ++i)
    FItems.push_back(std::make_unique<TPruvDrwTextPara>(this, FParas->GetItems(i)));
}

TPruvDrwTextPara *TPruvDrwTextParas::Add() {
  // The schema paragraph is created first and wrapped at once, which keeps both lists equal in
  // length and order.
  FItems.push_back(std::make_unique<TPruvDrwTextPara>(this, FParas->Add()));
  return FItems.back().get();
}

void TPruvDrwTextParas::Clear() {
  // Releases paragraphs, runs and fonts before the schema objects they point to are destroyed.
  FItems.clear();
  FParas->Clear();
}

// Searches from the last paragraph and its last run backwards, passing over runs without a font.
// The default font counts only when something has been set on it; otherwise the result is null.
TPruvDrwTextFont *TPruvDrwTextParas::LastFont() const {
  for (auto p = FItems.rbegin(); p != FItems.rend(); ++p) {
    TPruvDrwTextRuns *runs = (*p)->Runs();
    for (int i = runs->Count() - 1; i >= 0; --i)
      if (TPruvDrwTextFont *f = runs->GetItems(i)->Font()) return f;
  }
  if (FParent && FParent->DefaultFont()->Assigned()) return FParent->DefaultFont();
  return nullptr;
}

TPruvDrwTextBody::TPruvDrwTextBody(TCT_TextBody *ABody)
    : FBody(ABody), FDefaultFont(std::make_unique<TPruvDrwTextFont>(nullptr, ABody->FOwner)) {
  // Makes sure there is a paragraph list to wrap, also for a body that has none yet.
  TCT_TextParagraphXsbList *list = FBody->Create_A_PXsbList();
  FParas = std::make_unique<TPruvDrwTextParas>(this, list);
}

// Joins the paragraphs with carriage returns, so "ab" and "cd" give "ab\rcd". The test before
// removing the final one covers a body without paragraphs.
std::string TPruvDrwTextBody::GetPlainText() const {
  std::string s;
  for (int i = 0; i < FParas->Count(); ++i) s += FParas->GetItems(i)->GetPlainText() + "\r";
  if (!s.empty()) s.pop_back();
  return s;
}

// Afterwards the body has exactly one paragraph; carriage returns in AText are not turned into
// further paragraphs here.
void TPruvDrwTextBody::SetPlainText(const std::string &AText) {
  FParas->Clear();
  FParas->Add()->SetPlainText(AText);
}

}  // namespace kdn
