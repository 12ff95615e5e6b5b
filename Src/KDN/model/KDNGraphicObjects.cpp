// Graphic objects: the common base, lines, rotatable objects with their text boxes, rectangles,
// rules, rounded rectangles and ellipses, and the list of floating objects.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "model/KDNDocProps.h"
#include "model/KDNGraphics.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

// Process-wide serial numbers of objects and shape ids; single-threaded like the documents.
Integer &SerialCounter() {
  // A static inside a function is created on the first call, so an object built during program
  // start-up still finds a counter that starts at 0.
  static Integer counter = 0;
  return counter;
}

// Swaps the lowest and the third byte and leaves the other two alone: 0x00FF8000 becomes
// 0x000080FF. Applying it twice gives the first value back, which is why the getters and the
// setters of the colours can share it.
uint32_t SwapRedBlue(uint32_t AColor) {
  return (AColor & 0xFF00FF00u) | ((AColor & 0xFFu) << 16) | ((AColor >> 16) & 0xFFu);
}

// Shortest text that reads back to AValue, '.' as decimal point and never an exponent: VML
// lengths are read by programs that know no exponents.
String PlainNumberText(double AValue) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, AValue, std::chars_format::fixed);
  String s;
  for (const char *p = buf; p != res.ptr; ++p) s += static_cast<Char>(*p);
  return s;
}

// A VML length in points: a number ('.' as decimal point) and a unit; no unit or an unknown
// one means English Metric Units. ADefault when the text has no number.
double ParseVmlLength(StringView APart, double ADefault) {
  // Counts the leading digits and points; whatever follows them is taken as the unit. In "2.54cm"
  // n is 4 and the unit is "cm", which gives 72 points. An empty text leaves n at 0 and so takes
  // the default.
  size_t n = 0;
  while (n < APart.size() && ((APart[n] >= u'0' && APart[n] <= u'9') || APart[n] == u'.')) ++n;
  if (n == 0) return ADefault;
  std::string digits;
  for (size_t i = 0; i < n; ++i) digits += static_cast<char>(APart[i]);
  double v = 0;
  // "1.2.3" reads as 1.2: the longest prefix that is a number; "." and numbers too large for a
  // double have none.
  if (std::from_chars(digits.data(), digits.data() + digits.size(), v, std::chars_format::fixed).ec != std::errc())
    return ADefault;
  // Lower case makes "PT" and "pt" the same unit. A bare number matches none of the names below
  // and is divided by 12700, so "914400" gives 72 points.
  String unit = LowerCase(String(APart.substr(n)));
  double pt;
  if (unit == u"cm")
    pt = v * 28.346456692913385;
  else if (unit == u"mm")
    pt = v * 2.8346456692913384;
  else if (unit == u"in")
    pt = v * 72;
  else if (unit == u"pc")
    pt = v * 12;
  else if (unit == u"pt")
    pt = v;
  else
    pt = v / 12700;
  // A length beyond any number would poison the layout's sums.
  return std::isfinite(pt) ? pt : ADefault;
}

}  // namespace

// The fullest set of handles, and the only one here with crop points. TKDNGraphicRotate starts
// with it.
const TKDNGrEditPointArray &KDNGrEditPointsRotate() {
  static const TKDNGrEditPointArray points{agepRotate, agepNW, agepN,     agepNE,    agepE,     agepSE,   agepS,
                                           agepSW,     agepW,  agepCropN, agepCropS, agepCropW, agepCropE};
  return points;
}

const TKDNGrEditPointArray &KDNGrEditPointsShape() {
  static const TKDNGrEditPointArray points{agepRotate, agepNW, agepN, agepNE, agepE, agepSE, agepS, agepSW, agepW};
  return points;
}

// Has no rotation handle. AddTextBox switches an object to this set, so the set has to change
// together with the text box.
const TKDNGrEditPointArray &KDNGrEditPointsTextBox() {
  static const TKDNGrEditPointArray points{agepNW, agepN, agepNE, agepE, agepSE, agepS, agepSW, agepW};
  return points;
}

// Two opposite corners are enough to fix both ends of a line.
const TKDNGrEditPointArray &KDNGrEditPointsLine() {
  static const TKDNGrEditPointArray points{agepNW, agepSE};
  return points;
}

Integer KDNGraphicNextSerial() {
  // Returns the value before the increment, so the first serial is 0 and no later call repeats it
  // until the counter runs out of range.
  return SerialCounter()++;
}

// ---- TKDNGrTextBox ----

TKDNGrTextBox::TKDNGrTextBox(TKDNGraphicRotate *AGrObj) : FGrObj(AGrObj) {}

// The owner and the pixel rectangle are not copied: they describe where this box sits, not how it
// is set up. Null and self-assignment change nothing.
void TKDNGrTextBox::Assign(const TKDNGrTextBox *ATextBox) {
  if (!ATextBox || ATextBox == this) return;
  FMargLeft = ATextBox->FMargLeft;
  FMargTop = ATextBox->FMargTop;
  FMargRight = ATextBox->FMargRight;
  FMargBottom = ATextBox->FMargBottom;
  FVertAlign = ATextBox->FVertAlign;
  FAutoFit = ATextBox->FAutoFit;
  FAdjX1 = ATextBox->FAdjX1;
  FAdjY1 = ATextBox->FAdjY1;
  FAdjX2 = ATextBox->FAdjX2;
  FAdjY2 = ATextBox->FAdjY2;
}

// The four values are fractions of the owner's width and height, measured from its left and top
// edge. 0, 0, 1, 1 gives the text the whole object, while X2 = 0.9 keeps the last tenth of the
// width free.
void TKDNGrTextBox::SetAdjDimension(double X1, double Y1, double X2, double Y2) {
  FAdjX1 = X1;
  FAdjY1 = Y1;
  FAdjX2 = X2;
  FAdjY2 = Y2;
}

// The area is shrunk by FHitMarg on each side. With pixels 100 to 200 and a margin of 5, X counts
// from 105 to 195; the strip outside that is left to the owner's own hit test.
bool TKDNGrTextBox::Hit(double X, double Y) const {
  return X >= FPixX1 + FHitMarg && X <= FPixX2 - FHitMarg && Y >= FPixY1 + FHitMarg && Y <= FPixY2 - FHitMarg;
}

void TKDNGrTextBox::SetType(TKDNGrTextBoxType AValue) {
  FType = AValue;
  // A table box has no inner margins. Changing to another type later does not bring the former
  // margins back, so they must be set again after the type.
  if (AValue == atbtTable) FMargLeft = FMargTop = FMargRight = FMargBottom = 0;
}

String TKDNGrTextBox::GetMargsAsString() const {
  // The order is left, top, right, bottom, as SetMargsAsString reads it, for example
  // "7.2pt,3.6pt,7.2pt,3.6pt".
  return PlainNumberText(FMargLeft) + u"pt," + PlainNumberText(FMargTop) + u"pt," + PlainNumberText(FMargRight) +
         u"pt," + PlainNumberText(FMargBottom) + u"pt";
}

void TKDNGrTextBox::SetMargsAsString(StringView AValue) {
  double *margins[4] = {&FMargLeft, &FMargTop, &FMargRight, &FMargBottom};
  static constexpr double defaults[4] = {7.2, 3.6, 7.2, 3.6};
  size_t start = 0;
  // An empty part takes its default, but parts missing after the last comma keep their present
  // value. ",,0,0" gives 7.2, 3.6, 0, 0, while "10pt" changes the left margin alone. A comma at
  // the very end makes start equal to the size, which still counts as one empty part.
  for (int i = 0; i < 4 && start <= AValue.size(); ++i) {
    size_t comma = AValue.find(u',', start);
    StringView part = AValue.substr(start, comma == StringView::npos ? StringView::npos : comma - start);
    *margins[i] = ParseVmlLength(part, defaults[i]);
    if (comma == StringView::npos) break;
    start = comma + 1;
  }
}

// Half the owner's line lies inside the object: the text keeps clear of it.
static double StrokeInset(const TKDNGraphicRotate *AGrObj) {
  return AGrObj && AGrObj->Type_() > agtLine ? AGrObj->FStrokeWeight / 2 : 0;
}

double TKDNGrTextBox::GetRealMargLeft() const {
  // Distance from the object's left edge to the text: width 200, FAdjX1 0.1, margin 7.2 and a line
  // of 1 point give 20 + 7.2 + 0.5 = 27.7.
  return FGrObj->FWidth * FAdjX1 + FMargLeft + StrokeInset(FGrObj);
}

double TKDNGrTextBox::GetRealMargTop() const {
  return FGrObj->FHeight * FAdjY1 + FMargTop + StrokeInset(FGrObj);
}

double TKDNGrTextBox::GetRealMargRight() const {
  const double w = FGrObj->FWidth;
  // FAdjX2 is measured from the left, so it is first turned into a distance from the right edge:
  // width 200 and FAdjX2 0.9 leave 200 - 180 = 20, to which margin and line are added.
  return w - w * FAdjX2 + FMargRight + StrokeInset(FGrObj);
}

double TKDNGrTextBox::GetRealMargBottom() const {
  const double h = FGrObj->FHeight;
  return h - h * FAdjY2 + FMargBottom + StrokeInset(FGrObj);
}

double TKDNGrTextBox::GetTextWidth() const {
  // With 27.7 on both sides, an object 200 wide leaves 144.6 for the text. The result is not
  // clamped, so margins wider than the object give a negative width.
  return FGrObj->FWidth - GetRealMargLeft() - GetRealMargRight();
}

// ---- TKDNGraphicObj ----

TKDNGraphicObj::TKDNGraphicObj() {
  // SetWidth calls Precalc, and during this constructor that is the base version even when a
  // derived object is being built.
  SetWidth(150);
  FHeight = 100;
  FId = KDNGraphicNextSerial();
}

TKDNGraphicObj::~TKDNGraphicObj() = default;

// Copies position, size, wrapping and sources, but not the identity or the state: FId, FState and
// FDoNotCopy stay those of the target.
void TKDNGraphicObj::Assign(const TKDNGraphicObj *AGraphicObj) {
  if (!AGraphicObj || AGraphicObj == this) return;
  const TKDNGraphicObj &s = *AGraphicObj;
  FRotXOffs = s.FRotXOffs;
  FRotYOffs = s.FRotYOffs;
  FRotWidth = s.FRotWidth;
  FRotHeight = s.FRotHeight;
  FPosLeft = s.FPosLeft;
  FPosTop = s.FPosTop;
  // Written directly, because SetWidth would run Precalc with the angle the target had before and
  // overwrite the rotated box copied just above.
  FWidth = s.FWidth;
  FHeight = s.FHeight;
  FPercentLeft = s.FPercentLeft;
  FPercentTop = s.FPercentTop;
  FPercentWidth = s.FPercentWidth;
  FPercentHeight = s.FPercentHeight;
  FOMargLeft = s.FOMargLeft;
  FOMargTop = s.FOMargTop;
  FOMargRight = s.FOMargRight;
  FOMargBottom = s.FOMargBottom;
  FWrap = s.FWrap;
  FHorizPosType = s.FHorizPosType;
  FVertPosType = s.FVertPosType;
  FHorizPos = s.FHorizPos;
  FHorizPosRel = s.FHorizPosRel;
  FAnchorPos = s.FAnchorPos;
  FVertPosRel = s.FVertPosRel;
  FVertPos = s.FVertPos;
  FWidthRel = s.FWidthRel;
  FHeightRel = s.FHeightRel;
  FLockAnchor = s.FLockAnchor;
  FZIndex = s.FZIndex;
  FAlign = s.FAlign;
  if (s.FAdjust) AddAdjust(s.FAdjust.get());
  FEditPoints = s.FEditPoints;
  FEditSyle = s.FEditSyle;
  FURL = s.FURL;
  FSource = s.FSource;
  FTitle = s.FTitle;
  // The kept drawing and the file anchor are duplicated, so each object owns its own and either
  // one can be freed first. A source without them clears those of the target.
  FKept = s.FKept ? std::make_unique<TKDNKeptDrawing>(*s.FKept) : nullptr;
  FFileAnchor = s.FFileAnchor ? std::make_unique<TKDNGrObjFileAnchor>(*s.FFileAnchor) : nullptr;
}

// Tests the upright box around the rotated object, widened by 5 pixels on each side. An object at
// 100 with no width can thus still be hit from 95 to 105.
bool TKDNGraphicObj::Hit(double X, double Y) const {
  return X >= FPixAbsX - 5 && X <= FPixAbsX + FPixRotWidth + 5 && Y >= FPixAbsY - 5 &&
         Y <= FPixAbsY + FPixRotHeight + 5;
}

void TKDNGraphicObj::SetWidth(double AValue) {
  FWidth = AValue;
  // An absolute width replaces a relative one. To give a percentage as well, set it after this
  // call.
  FPercentWidth = 0;
  Precalc();
}

void TKDNGraphicObj::SetHeight(double AValue) {
  FHeight = AValue;
  FPercentHeight = 0;
  Precalc();
}

// Leaves a list in place in every case: another list is copied into it, null empties it, and the
// object's own list is left as it is.
void TKDNGraphicObj::AddAdjust(const TKDNIntegerList *AAdj) {
  if (!FAdjust) FAdjust = std::make_unique<TKDNIntegerList>();
  if (AAdj && AAdj != FAdjust.get())
    FAdjust->Assign(*AAdj);
  else if (!AAdj)
    FAdjust->Clear();
}

// Overlays the parsed values on the present ones instead of replacing the list. If the list holds
// 10, 20, 30 and the text yields 5 and 6, the result is 5, 6, 30; values past the end are
// appended.
void TKDNGraphicObj::UpdateAdjust(StringView AAdj) {
  TKDNIntegerList parsed;
  parsed.SetAsString(AAdj);
  if (!FAdjust) FAdjust = std::make_unique<TKDNIntegerList>();
  for (int i = 0; i < parsed.Count(); ++i) {
    if (i < FAdjust->Count())
      FAdjust->SetItems(i, parsed[i]);
    else
      FAdjust->Add(parsed[i]);
  }
}

TKDNGrEditPoint TKDNGraphicObj::GetEditPoint(int AIndex) const {
  if (AIndex < 0 || AIndex >= EditPointCount()) throw Exception(u"Index out of range");
  return FEditPoints[static_cast<size_t>(AIndex)];
}

// ---- TKDNGraphicLine ----

TKDNGraphicLine::TKDNGraphicLine() = default;

// The source may be another kind of object. The common part is copied first, and the stroke only
// when the source has one, which the cast decides.
void TKDNGraphicLine::Assign(const TKDNGraphicObj *AGraphicObj) {
  TKDNGraphicObj::Assign(AGraphicObj);
  auto *s = dynamic_cast<const TKDNGraphicLine *>(AGraphicObj);
  if (!s || s == this) return;
  FStroked = s->FStroked;
  FStrokeWeight = s->FStrokeWeight;
  FStrokeColor = s->FStrokeColor;
  FLineStyle = s->FLineStyle;
  FLineDashStyle = s->FLineDashStyle;
}

uint32_t TKDNGraphicLine::GetStrokeTColor() const {
  return SwapRedBlue(FStrokeColor);
}

void TKDNGraphicLine::SetStrokeTColor(uint32_t AValue) {
  FStrokeColor = SwapRedBlue(AValue);
}

// ---- TKDNGraphicRotate ----

TKDNGraphicRotate::TKDNGraphicRotate() {
  FEditPoints = KDNGrEditPointsRotate();
  // The base sized the object before this class could compute its box: a new object carries
  // the box of a 150 x 0 object until its size or angle is set again.
  const double h = FHeight;
  FHeight = 0;
  Precalc();
  // Restored directly, since SetHeight would compute the box anew.
  FHeight = h;
}

TKDNGraphicRotate::~TKDNGraphicRotate() = default;

void TKDNGraphicRotate::Assign(const TKDNGraphicObj *AGraphicObj) {
  TKDNGraphicLine::Assign(AGraphicObj);
  auto *s = dynamic_cast<const TKDNGraphicRotate *>(AGraphicObj);
  if (!s || s == this) return;
  // Set without Precalc: the box that belongs to this angle has already been copied by the base.
  FAngle = s->FAngle;
  FFillColor = s->FFillColor;
  FFillAlpha = s->FFillAlpha;
  FFilled = s->FFilled;
  // Creates a new box owned by this object and frees the old one, so pointers to the former text
  // box end here.
  if (s->FTextBox) AddTextBox()->Assign(s->FTextBox.get());
}

// A point in the inner area of the text box does not count as a hit, so the object is caught by
// its rim and the text keeps the rest.
bool TKDNGraphicRotate::Hit(double X, double Y) const {
  if (!TKDNGraphicObj::Hit(X, Y)) return false;
  return !(FTextBox && FTextBox->Hit(X, Y));
}

// Finds the upright box around the object turned by FAngle, in radians, about its centre. An 80 x
// 60 object has r = 50; at a quarter turn w is 30 and h is 40, so the box is 60 x 80 and the
// offsets are -10 and 10. A negative offset means the box is narrower than the object on that
// axis.
void TKDNGraphicRotate::Precalc() {
  const double a = FWidth / 2, b = FHeight / 2;
  const double r = std::hypot(a, b);
  // Without any size there is no direction to a corner, and the former box stays. Written this
  // way, the test also stops NaN.
  if (!(r > 0)) return;
  const double phi = std::atan2(b, a);
  const double alpha = FAngle;
  // Opposite corners lie mirrored about the centre, so one corner of each diagonal is enough to
  // find the furthest reach.
  double w = std::max(std::fabs(std::cos(phi + alpha)), std::fabs(std::cos(alpha - phi))) * r;
  double h = std::max(std::fabs(std::sin(phi + alpha)), std::fabs(std::sin(alpha - phi))) * r;
  FRotXOffs = w - a;
  FRotYOffs = h - b;
  FRotWidth = 2 * w;
  FRotHeight = 2 * h;
}

// Any earlier text box is destroyed. The object keeps ownership; the caller gets a pointer that
// lasts until the next call or the object's end.
TKDNGrTextBox *TKDNGraphicRotate::AddTextBox() {
  FTextBox = std::make_unique<TKDNGrTextBox>(this);
  FEditPoints = KDNGrEditPointsTextBox();
  return FTextBox.get();
}

void TKDNGraphicRotate::SetAngle(double AValue) {
  FAngle = AValue;
  Precalc();
}

uint32_t TKDNGraphicRotate::GetFillTColor() const {
  return SwapRedBlue(FFillColor);
}

void TKDNGraphicRotate::SetFillTColor(uint32_t AValue) {
  FFillColor = SwapRedBlue(AValue);
}

uint32_t TKDNGraphicRotate::GetFillARGB() const {
  const uint32_t alpha = static_cast<uint32_t>(Round(std::clamp(FFillAlpha, 0.0, 1.0) * 255));
  // An alpha of 0.2 becomes 51, or 0x33 in the top byte. Adding it joins the parts properly only
  // while the top byte of FFillColor is zero.
  return (alpha << 24) + FFillColor;
}

// ---- TKDNGraphicHorizLine, TKDNGraphicRoundRect ----

void TKDNGraphicHorizLine::Assign(const TKDNGraphicObj *AGraphicObj) {
  TKDNGraphicRectangle::Assign(AGraphicObj);
  auto *s = dynamic_cast<const TKDNGraphicHorizLine *>(AGraphicObj);
  if (!s || s == this) return;
  FFullWidth = s->FFullWidth;
  FAlign = s->FAlign;
  FPercent = s->FPercent;
}

void TKDNGraphicHorizLine::SetPercent(double AValue) {
  // A fraction, not a percentage: 0.5 is half, and 50 would be cut to 1.
  FPercent = std::clamp(AValue, 0.0, 1.0);
}

void TKDNGraphicRoundRect::Assign(const TKDNGraphicObj *AGraphicObj) {
  TKDNGraphicRotate::Assign(AGraphicObj);
  auto *s = dynamic_cast<const TKDNGraphicRoundRect *>(AGraphicObj);
  if (!s || s == this) return;
  FArcSize = s->FArcSize;
}

void TKDNGraphicRoundRect::SetArcSize(double AValue) {
  FArcSize = std::clamp(AValue, 0.0, 1.0);
}

// The VML text is file data: '.' as decimal point whatever the user's settings.
String TKDNGraphicRoundRect::GestStrArcSize() const {
  // The stored value is a fraction, so 0.25 is written as "25%", a form SetStrArcSize reads back.
  return FloatToStr(FArcSize * 100, TFormatSettings::Invariant()) + u"%";
}

// Accepts a percentage or a number of 65536ths marked with "f": "25%" and "16384f" both give 0.25.
// Text with any other ending leaves the arc size as it was.
void TKDNGraphicRoundRect::SetStrArcSize(StringView AValue) {
  if (AValue.empty()) return;
  double divisor;
  if (AValue.back() == u'%')
    divisor = 100;
  else if (AValue.back() == u'f')
    divisor = 65536;
  else
    return;
  // With a known ending but no readable number the arc size becomes 0, unlike an unknown ending,
  // which changes nothing.
  double v = 0;
  if (!TryStrToFloat(Trim(String(AValue.substr(0, AValue.size() - 1))), v, TFormatSettings::Invariant()) ||
      !std::isfinite(v))
    v = 0;
  // SetArcSize limits the result, so "150%" ends as 1.
  SetArcSize(v / divisor);
}

// ---- TKDNGraphicArrow ----

void TKDNGraphicArrow::Assign(const TKDNGraphicArrow *AArrow) {
  if (!AArrow) return;
  FHead = AArrow->FHead;
  FLength = AArrow->FLength;
  FWidth = AArrow->FWidth;
}

// ---- TKDNGraphicObjs ----

TKDNGraphicObj *TKDNGraphicObjs::GetItems(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseListIndexError(AIndex);
  return At(AIndex);
}

// Compares addresses, not contents: a copy of a listed object is not found and gives -1.
int TKDNGraphicObjs::IndexOf(const TKDNGraphicObj *AGrObject) const {
  for (int i = 0, n = Count(); i < n; ++i)
    if (At(i) == AGrObject) return i;
  return -1;
}

TKDNGraphicShape *TKDNGraphicObjs::FindShapeById(StringView AId) const {
  for (int i = 0, n = Count(); i < n; ++i) {
    TKDNGraphicObj *obj = At(i);
    // The type must be tested first, because the static cast is valid for shapes only. With equal
    // ids the first shape wins.
    if (obj->Type_() == agtShape && static_cast<TKDNGraphicShape *>(obj)->FShapeId == AId)
      return static_cast<TKDNGraphicShape *>(obj);
  }
  return nullptr;
}

TKDNGraphicShape *TKDNGraphicObjs::FindWatermark() const {
  for (int i = 0, n = Count(); i < n; ++i) {
    TKDNGraphicObj *obj = At(i);
    if (obj->Type_() == agtShape && static_cast<TKDNGraphicShape *>(obj)->FIsWatermark)
      return static_cast<TKDNGraphicShape *>(obj);
  }
  return nullptr;
}

// Where objects overlap, the one with the lowest index is returned; FZIndex plays no part.
TKDNGraphicObj *TKDNGraphicObjs::Hit(double X, double Y) const {
  for (int i = 0, n = Count(); i < n; ++i)
    if (At(i)->Hit(X, Y)) return At(i);
  return nullptr;
}

TKDNGraphicObj *TKDNGraphicObjs::HitPara(double X, double Y) const {
  for (int i = 0, n = Count(); i < n; ++i) {
    TKDNGraphicObj *obj = At(i);
    // Only objects wrapped at the left or right of a paragraph count, so one with another wrapping
    // never hides them here.
    if ((obj->FWrap == agow_ParaLeft || obj->FWrap == agow_ParaRight) && obj->Hit(X, Y)) return obj;
  }
  return nullptr;
}

TKDNGraphicObj *TKDNGraphicObjs::Selected() const {
  for (int i = 0, n = Count(); i < n; ++i)
    if (At(i)->FState == agosSelected) return At(i);
  return nullptr;
}

// ---- TKDNGraphicObjList ----

TKDNGraphicObjList::TKDNGraphicObjList(TKDNPictures *APictures, TKDNShapeTypes *AShapeTypes)
    : FPictures(APictures), FShapeTypes(AShapeTypes) {}

TKDNGraphicObjList::~TKDNGraphicObjList() {
  Clear();
}

// The list takes ownership. The returned index holds only until an earlier item is removed.
int TKDNGraphicObjList::Add(std::unique_ptr<TKDNGraphicObj> AGrObject) {
  FItems.push_back(std::move(AGrObject));
  return Count() - 1;
}

void TKDNGraphicObjList::Delete(int AIndex) {
  GetItems(AIndex);  // range check
  // Moved out first, so the object is destroyed at the end of the method, when the list no longer
  // contains its slot.
  std::unique_ptr<TKDNGraphicObj> obj = std::move(FItems[static_cast<size_t>(AIndex)]);
  FItems.erase(FItems.begin() + AIndex);
}

// Freed after the list is empty, so that an object's destructor never sees a half-cleared list.
void TKDNGraphicObjList::Clear() {
  std::vector<std::unique_ptr<TKDNGraphicObj>> items;
  items.swap(FItems);
}

// Replaces the contents with copies made for this list's pictures and shape types, and tells
// whether any copy has a text box. Null or the list itself returns false and keeps the contents.
bool TKDNGraphicObjList::Assign(const TKDNGraphicObjs *AList) {
  if (!AList || AList == this) return false;
  Clear();
  bool hasTextBox = false;
  for (int i = 0, n = AList->Count(); i < n; ++i) {
    const TKDNGraphicObj *src = AList->GetItems(i);
    // Objects skipped here, or for which no copy is made, leave no gap, so indexes may differ from
    // those in the source.
    if (src->FDoNotCopy) continue;
    std::unique_ptr<TKDNGraphicObj> copy = KDNCopyGraphicObj(src, FPictures, FShapeTypes);
    if (!copy) continue;
    // Read before the move below, which leaves the pointer empty.
    if (copy->Type_() > agtLine && static_cast<TKDNGraphicRotate *>(copy.get())->FTextBox) hasTextBox = true;
    Add(std::move(copy));
  }
  return hasTextBox;
}

// Takes the object out without destroying it and passes ownership to the caller; later items move
// down by one. An object not in the list gives null.
std::unique_ptr<TKDNGraphicObj> TKDNGraphicObjList::Snatch(TKDNGraphicObj *AGrObject) {
  int i = IndexOf(AGrObject);
  if (i < 0) return nullptr;
  std::unique_ptr<TKDNGraphicObj> taken = std::move(FItems[static_cast<size_t>(i)]);
  FItems.erase(FItems.begin() + i);
  return taken;
}

// ---- TKDNGraphicObjView ----

int TKDNGraphicObjView::Add(TKDNGraphicObj *AGrObject) {
  // Only the pointer is stored. The view owns nothing, so an object must be removed from it before
  // its owner frees it.
  FItems.push_back(AGrObject);
  return Count() - 1;
}

void TKDNGraphicObjView::Delete(int AIndex) {
  GetItems(AIndex);  // range check
  FItems.erase(FItems.begin() + AIndex);
}

// Drops the first entry for the object and leaves the object alive. Add does not look for
// duplicates, so one added twice needs two calls.
bool TKDNGraphicObjView::Remove(TKDNGraphicObj *AGrObject) {
  int i = IndexOf(AGrObject);
  if (i < 0) return false;
  FItems.erase(FItems.begin() + i);
  return true;
}

}  // namespace kdn
