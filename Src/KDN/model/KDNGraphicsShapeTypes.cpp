// VML shape types: the guide formulas, their evaluation, the text-box rectangle and handles.
#include <cmath>
#include <limits>
#include <numbers>

#include "model/KDNGraphics.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

// Serves as the range limit of ParseDecimal, as the open upper end of an X or Y range and,
// negated, as the open lower end in ClampToRange.
constexpr Integer kMaxInt = std::numeric_limits<Integer>::max();
constexpr double kFixedDegree = 65536.0;

// The fraction is cut off before RoundInt sees the value, so 3.9 gives 3 and nothing is left to
// round.
Integer TruncInt(double AValue) {
  return RoundInt(std::trunc(AValue));
}

// 32-bit results wrap as the integer arithmetic of the format does.
Integer Wrap(int64_t AValue) {
  // Goes through unsigned types, so only the low 32 bits count: 2147483648 comes out as
  // -2147483648 rather than being held at the limit.
  return static_cast<Integer>(static_cast<uint32_t>(static_cast<uint64_t>(AValue)));
}

// Angles here are degrees times 65536: 5898240 is 90 degrees and gives half of pi.
double Radians(Integer AFixedDegrees) {
  return AFixedDegrees / kFixedDegree * std::numbers::pi / 180.0;
}

// Accepts an optional sign followed by digits and nothing else, blanks included. On failure AValue
// is left untouched, so a caller must test the result or preset the value as DecimalOr0 does.
bool ParseDecimal(StringView AText, Integer &AValue) {
  if (AText.empty()) return false;
  size_t i = AText[0] == u'-' || AText[0] == u'+' ? 1 : 0;
  if (i == AText.size()) return false;
  int64_t v = 0;
  for (; i < AText.size(); ++i) {
    if (AText[i] < u'0' || AText[i] > u'9') return false;
    v = v * 10 + (AText[i] - u'0');
    // Testing after each digit keeps v far from the 64-bit limit however long the text is. One
    // more than kMaxInt is let through here because -2147483648 is valid; line by line the
    // positive 2147483648 is refused only after the sign is applied.
    if (v > int64_t(kMaxInt) + 1) return false;
  }
  if (AText[0] == u'-') v = -v;
  if (v > kMaxInt) return false;
  AValue = static_cast<Integer>(v);
  return true;
}

Integer DecimalOr0(StringView AText) {
  Integer v = 0;
  return ParseDecimal(AText, v) ? v : 0;
}

// The text before and after the first comma; the second part is empty without a comma.
void SplitAtComma(StringView AText, StringView &AFirst, StringView &ASecond) {
  // Only the first comma splits: "1,2,3" gives "1" and "2,3", and the second part then reads as 0
  // in DecimalOr0.
  size_t comma = AText.find(u',');
  AFirst = AText.substr(0, comma);
  ASecond = comma == StringView::npos ? StringView() : AText.substr(comma + 1);
}

void SetTwoIntegers(StringView AText, double &A, double &B) {
  StringView a, b;
  SplitAtComma(AText, a, b);
  A = DecimalOr0(a);
  B = DecimalOr0(b);
}

// ADefaultB is handed to the decoder for the second part only; the first part is given 0. The X
// and Y ranges use this to pass kMaxInt for their maximum.
void SetTwoValues(StringView AText, TKDNShapeTypeVal &A, TKDNShapeTypeVal &B, int32_t ADefaultB) {
  StringView a, b;
  SplitAtComma(AText, a, b);
  A = DecodeShapeFmlaVal(a, 0);
  B = DecodeShapeFmlaVal(b, ADefaultB);
}

String TwoIntegers(double A, double B) {
  return IntToStr(RoundInt(A)) + u"," + IntToStr(RoundInt(B));
}

String TwoValues(TKDNShapeTypeVal A, TKDNShapeTypeVal B) {
  return EncodeShapeFmlaVal(A) + u"," + EncodeShapeFmlaVal(B);
}

}  // namespace

// ---- TKDNShapeType ----

TKDNShapeType::TKDNShapeType(TKDNShapeTypes *AOwner)
    : FOwner(AOwner),
      FPath(std::make_unique<TKDNGrShapePath>()),
      FAdjust(std::make_unique<TKDNIntegerList>()),
      FConnectLocs(std::make_unique<TKDNShapeTypeValList>()),
      FTextBoxRect(std::make_unique<TKDNShapeTypeValList>()),
      FHandles(std::make_unique<TKDNGraphicHandles>(this)) {}

TKDNShapeType::~TKDNShapeType() = default;

// Copies the definition but not the id, which AddIfNotHas sets itself. The formulas are copied
// with the results of their last evaluation, so Calc has to run before those results are used for
// other adjustments.
void TKDNShapeType::Assign(TKDNShapeType *AShape) {
  FPath->Assign(*AShape->FPath);
  FFormulas = AShape->FFormulas;
  FCoordsWidth = AShape->FCoordsWidth;
  FCoordsHeight = AShape->FCoordsHeight;
  FAdjust->Assign(*AShape->FAdjust);
  FFilled = AShape->FFilled;
  FArrowsOk = AShape->FArrowsOk;
  FConnectLocs->Assign(*AShape->FConnectLocs);
  FTextBoxRect->Assign(*AShape->FTextBoxRect);
}

// Returns a copy, so its Res is a snapshot: a later Calc does not change it, and changing it does
// not touch the shape.
TKDNShapeTypeFormula TKDNShapeType::GetFormula(int AIndex) const {
  if (AIndex < 0 || AIndex >= FormulaCount()) throw Exception(u"Index out of range");
  return FFormulas[static_cast<size_t>(AIndex)];
}

String TKDNShapeType::GetCoordSize() const {
  return IntToStr(FCoordsWidth) + u"," + IntToStr(FCoordsHeight);
}

// Takes text such as "21600,21600". A missing or unreadable part becomes 0, which CalcTextBox and
// CalcPixCoord treat as no size and answer with 0 instead of dividing.
void TKDNShapeType::SetCoordSize(StringView AValue) {
  StringView w, h;
  SplitAtComma(AValue, w, h);
  FCoordsWidth = DecimalOr0(w);
  FCoordsHeight = DecimalOr0(h);
}

// The value of an operand while formula AIndex is evaluated (-1: outside an evaluation).
Integer TKDNShapeType::Operand(TKDNShapeTypeVal AVal, int AIndex) const {
  // Operand kinds without a case of their own evaluate to 0.
  switch (AVal.Type_) {
    case asfvConstant:
      return AVal.Val;
    case asfvFormula:
      // A formula cannot use its own result; a later one gives what the last evaluation left.
      if (AVal.Val < 0 || AVal.Val >= FormulaCount() || AVal.Val == AIndex) return 0;
      return FFormulas[static_cast<size_t>(AVal.Val)].Res;
    case asfvAdjustment: {
      Integer n = AVal.Val;
      // An adjustment is looked up in the list given to Calc, then in the type's own defaults, and
      // finally falls back to half the coordinate width. KDN_NO_ADJUST_VALUE marks an open entry
      // in both lists and is never returned from them as a value.
      if (FCalcAdjust && n >= 0 && n < FCalcAdjust->Count()) {
        Integer v = FCalcAdjust->Items(n);
        if (v != KDN_NO_ADJUST_VALUE) return v;
      }
      // A value the shape leaves open is the type's default.
      if (n >= 0 && n < FAdjust->Count() && FAdjust->Items(n) != KDN_NO_ADJUST_VALUE) return FAdjust->Items(n);
      return FCoordsWidth / 2;
    }
    case asfvWidth:
      return FCoordsWidth;
    case asfvHeight:
      return FCoordsHeight;
    default:
      return 0;
  }
}

// Index -1 matches no formula, so no reference is taken for a self-reference. Formula operands
// yield the results stored by the last Calc, which must therefore have run first.
Integer TKDNShapeType::ResolveValue(TKDNShapeTypeVal AVal) const {
  return Operand(AVal, -1);
}

Integer TKDNShapeType::Evaluate(const TKDNShapeTypeFormula &F, int AIndex) const {
  // The operands are widened to 64 bits so that sums and products of two 32-bit values cannot
  // overflow before Wrap narrows them.
  const int64_t v = Operand(F.v, AIndex), p1 = Operand(F.P1, AIndex), p2 = Operand(F.P2, AIndex);
  const double dv = static_cast<double>(v), d1 = static_cast<double>(p1), d2 = static_cast<double>(p2);
  switch (F.Op) {
    case asfoVal:
      return Wrap(v);
    case asfoSum:
      return Wrap(v + p1 - p2);
    case asfoProd:
      // Multiplies before dividing to keep precision, and the division drops the fraction: 10 * 7
      // / 4 gives 17. A zero divisor gives 0.
      return p2 == 0 ? 0 : Wrap(v * p1 / p2);
    case asfoMid:
      return Wrap((v + p1) / 2);
    case asfoAbs:
      return Wrap(v < 0 ? -v : v);
    case asfoMin:
      return Wrap(std::min(v, p1));
    case asfoMax:
      return Wrap(std::max(v, p1));
    case asfoIf:
      return Wrap(v > 0 ? p1 : p2);
    case asfoMod:
      return RoundInt(std::sqrt(dv * dv + d1 * d1 + d2 * d2));
    case asfoAtan2:
      // The first operand is the x side and the second the y side; the result is in 65536ths of a
      // degree. Operands 1 and 1 give 45 degrees, which is 2949120.
      return RoundInt(std::atan2(d1, dv) * 180.0 / std::numbers::pi * kFixedDegree);
    case asfoSin:
      return RoundInt(dv * std::sin(Radians(static_cast<Integer>(p1))));
    case asfoCos:
      return RoundInt(dv * std::cos(Radians(static_cast<Integer>(p1))));
    case asfoCosAtan2:
      // Scales v by the cosine of the angle of the point (P1, P2): v 10 with the point 3, 4 gives
      // 6, and the sine case below gives 8.
      return RoundInt(dv * std::cos(std::atan2(d2, d1)));
    case asfoSinAtan2:
      return RoundInt(dv * std::sin(std::atan2(d2, d1)));
    case asfoSqrt:
      return v < 0 ? 0 : TruncInt(std::sqrt(dv));
    case asfoSumAngle:
      // The second and third operands are whole degrees, the first is already in 65536ths: 0, 90,
      // 0 gives 5898240.
      return Wrap(v + p1 * 65536 - p2 * 65536);
    case asfoEllipse: {
      if (p1 == 0) return 0;
      // Gives the height of an ellipse with half-axes P1 and P2 at distance v from its centre: 3,
      // 5, 10 makes q 0.64 and the result 8. At or beyond the edge q is not positive, and
      // returning 0 avoids the root of a negative number.
      double q = 1.0 - (dv / d1) * (dv / d1);
      return q <= 0 ? 0 : RoundInt(d2 * std::sqrt(q));
    }
    case asfoTan:
      return RoundInt(dv * std::tan(Radians(static_cast<Integer>(p1))));
    default:
      return 0;  // an operator this library does not know
  }
}

// Evaluates in list order, so a formula sees fresh results of those before it: "val #0" with
// adjustment 5400 gives 5400, and a following "sum 21600 0 @0" gives 16200. The list is kept by
// pointer and read again by ResolveValue, so it must stay alive until Calc is given another.
void TKDNShapeType::Calc(const TKDNIntegerList *AAdjust) {
  FCalcAdjust = AAdjust;
  for (size_t i = 0; i < FFormulas.size(); ++i) FFormulas[i].Res = Evaluate(FFormulas[i], static_cast<int>(i));
}

// Yields the text rectangle as fractions of the shape size, which the caller can scale to any
// size. With fewer than four entries the outputs are 0 and the result is false.
bool TKDNShapeType::CalcTextBox(const TKDNIntegerList *AAdjust, double &X1, double &Y1, double &X2, double &Y2) {
  X1 = Y1 = X2 = Y2 = 0;
  if (FTextBoxRect->Count() < 4) return false;
  Calc(AAdjust);
  // Turns one entry into a fraction of the given coordinate size: a formula result of 10800 over
  // 21600 gives 0.5. Formula entries rely on the Calc call just before.
  auto fraction = [this](int AIndex, Integer ASize) {
    TKDNShapeTypeVal val = FTextBoxRect->GetItems(AIndex);
    Integer v = 0;
    if (val.Type_ == asfvConstant)
      v = val.Val;
    else if (val.Type_ == asfvFormula)
      v = Operand(val, -1);
    else if (val.Type_ == asfvAdjustment && val.Val >= 0 && val.Val < FAdjust->Count())
      v = FAdjust->Items(val.Val);
    return ASize == 0 ? 0.0 : static_cast<double>(v) / ASize;
  };
  X1 = fraction(0, FCoordsWidth);
  Y1 = fraction(1, FCoordsHeight);
  X2 = fraction(2, FCoordsWidth);
  Y2 = fraction(3, FCoordsHeight);
  return true;
}

// ---- TKDNShapeTypes ----

TKDNShapeType *TKDNShapeTypes::Add(const TStringList *AFormulas) {
  // FCurrShape is set before the formulas are parsed, because GetValue reads the coordinate size
  // from it for the width and height words.
  auto shape = std::make_unique<TKDNShapeType>(this);
  FCurrShape = shape.get();
  if (AFormulas)
    for (int i = 0; i < AFormulas->Count(); ++i) FCurrShape->AddFormula(ParseFormula(AFormulas->Strings(i)));
  return AddNew(std::move(shape));
}

TKDNShapeType *TKDNShapeTypes::Find(StringView AId) const {
  for (const auto &t : *this)
    if (t->Id() == AId) return t.get();
  return nullptr;
}

// Shapes are matched by id alone: one already held under the same id is returned even when its
// contents differ from AShape.
TKDNShapeType *TKDNShapeTypes::AddIfNotHas(TKDNShapeType *AShape) {
  if (TKDNShapeType *found = Find(AShape->Id())) return found->Use();
  auto shape = std::make_unique<TKDNShapeType>(this);
  shape->Assign(AShape);
  shape->SetId(AShape->Id());
  return AddNew(std::move(shape));
}

// The first call builds the type, a rectangle path over the full 21600 by 21600 coordinate space;
// later calls find it by its id and return the same one.
TKDNShapeType *TKDNShapeTypes::AddIfNotHasTextBox() {
  TKDNShapeType *shape = Find(KDN_TEXTBOX_SHAPETYPE_ID);
  if (!shape) {
    shape = AddNew(std::make_unique<TKDNShapeType>(this));
    shape->SetId(String(KDN_TEXTBOX_SHAPETYPE_ID));
    shape->SetCoordsWidth(21600);
    shape->SetCoordsHeight(21600);
    shape->Path()->SetAsString(u"m,l,21600r21600,l21600,xe");
  }
  return shape->Use();
}

// The word is not lowered here, so operators must arrive in lower case. A new operator needs a sum
// of its own, or a text comparison as for "val" and "tan", which both add up to 323.
TKDNShapeFmlaOp TKDNShapeTypes::GetOperator(StringView AText) {
  // Operator words are told apart by the sum of their characters.
  switch (KDNHash(AText)) {
    case 207:
      return asfoIf;
    case 310:
      return asfoAbs;
    case 314:
      return asfoMid;
    case 320:
      return asfoMod;
    case 323:
      return AText == u"val" ? asfoVal : asfoTan;
    case 324:
      return asfoMin;
    case 325:
      return asfoCos;
    case 326:
      return asfoMax;
    case 330:
      return asfoSin;
    case 341:
      return asfoSum;
    case 437:
      return asfoProd;
    case 458:
      return asfoSqrt;
    case 470:
      return asfoAtan2;
    case 750:
      return asfoEllipse;
    case 795:
      return asfoCosAtan2;
    case 800:
      return asfoSinAtan2;
    case 860:
      return asfoSumAngle;
    default:
      return asfoUnknown;
  }
}

// Plain numbers are tried first, so "-5" is a constant; "@3" refers to formula 3 and "#0" to
// adjustment 0. A marker without a readable number refers to index 0.
TKDNShapeTypeVal TKDNShapeTypes::GetValue(StringView AText) const {
  if (AText.empty()) return {asfvUnknown, 0};
  Integer n = 0;
  if (ParseDecimal(AText, n)) return {asfvConstant, n};
  if (AText[0] == u'@') return {asfvFormula, DecimalOr0(AText.substr(1))};
  if (AText[0] == u'#') return {asfvAdjustment, DecimalOr0(AText.substr(1))};
  // The names are matched in lower case ("hasStroke", "pixelLineWidth" as files write them).
  String lower(AText);
  for (Char &c : lower)
    if (c >= u'A' && c <= u'Z') c = static_cast<Char>(c - u'A' + u'a');
  switch (KDNHash(lower)) {
    case 544:
      // The size stored here is the one at parse time; Operand ignores it and reads the shape's
      // current width, so a later SetCoordSize still takes effect. The height word works the same
      // way.
      return {asfvWidth, FCurrShape ? FCurrShape->CoordsWidth() : 0};
    case 553:
      return {asfvXLimo, 0};
    case 554:
      return {asfvYLimo, 0};
    case 633:
      return {asfvHeight, FCurrShape ? FCurrShape->CoordsHeight() : 0};
    case 739:
      return {asfvHasFill, 0};
    case 761:
      return {asfvXCenter, 0};
    case 762:
      return {asfvYCenter, 0};
    case 871:
      return {asfvEmuWidth, 0};
    case 921:
      return {asfvEmuWidth2, 0};
    case 960:
      return {asfvEmuHeight, 0};
    case 980:
      return {asfvHasStroke, 0};
    case 1010:
      return {asfvEmuHeight2, 0};
    case 1090:
      return {asfvPixelWidth, 0};
    case 1179:
      return {asfvPixelHeight, 0};
    case 1514:
      return {asfvPixelLineWidth, 0};
    default:
      return {asfvUnknown, 0};  // a word this library does not know: evaluates to 0
  }
}

// Splits at single blanks into an operator and at most three operands; further words are ignored.
// Two blanks in a row make an empty word, which uses up an operand place and evaluates to 0.
// Operands that are absent keep the formula's defaults.
TKDNShapeTypeFormula TKDNShapeTypes::ParseFormula(StringView AText) const {
  TKDNShapeTypeFormula f;
  StringView words[4];
  int count = 0;
  size_t start = 0;
  while (count < 4) {
    size_t blank = AText.find(u' ', start);
    words[count++] = AText.substr(start, blank == StringView::npos ? StringView::npos : blank - start);
    if (blank == StringView::npos) break;
    start = blank + 1;
  }
  f.Op = GetOperator(words[0]);
  if (count > 1) f.v = GetValue(words[1]);
  if (count > 2) f.P1 = GetValue(words[2]);
  if (count > 3) f.P2 = GetValue(words[3]);
  return f;
}

// ---- TKDNGraphicHandles ----

TKDNGraphicHandle *TKDNGraphicHandles::Add() {
  return AddNew(std::make_unique<TKDNGraphicHandle>(FOwner));
}

void TKDNGraphicHandles::Calc(bool AisDragging, const TKDNIntegerList *AAdjust, Integer AWidth, Integer AHeight) {
  // The formulas come first, since handle positions are resolved from their stored results.
  FOwner->Calc(AAdjust);
  for (const auto &h : *this) h->CalcPixCoords(AisDragging, AWidth, AHeight);
}

// ---- TKDNGraphicHandle ----

Integer TKDNGraphicHandle::CalcPixCoord(TKDNShapeTypeVal AVal, Integer ASize, Integer ACoordSize) const {
  // The three named places need no shape coordinates: the middle, or 16 pixels outside the near or
  // far edge. Other values are scaled: 10800 of 21600 on a 200 pixel side gives 100.
  switch (AVal.Type_) {
    case asfvCenter:
      return ASize / 2;
    case asfvTopLeft:
      return -16;
    case asfvBottomRight:
      return ASize + 16;
    default:
      if (ACoordSize == 0) return 0;
      return RoundInt(static_cast<double>(FOwner->ResolveValue(AVal)) / ACoordSize * ASize);
  }
}

void TKDNGraphicHandle::CalcPixCoords(bool AIsDragging, Integer AWidth, Integer AHeight) {
  // A polar handle keeps its drag position, as its position values are not resolved here.
  if (!FPolar) {
    FDragX = CalcPixCoord(FPosX, AWidth, FOwner->CoordsWidth());
    FDragY = CalcPixCoord(FPosY, AHeight, FOwner->CoordsHeight());
  }
  // The original position is refreshed only outside a drag, so during one it remains where the
  // drag began.
  if (!AIsDragging) {
    FOrigX = FDragX;
    FOrigY = FDragY;
  }
}

Integer TKDNGraphicHandle::ClampToRange(double AValue, TKDNShapeTypeVal AMin, TKDNShapeTypeVal AMax) const {
  // Only constants and formulas bound the value; any other kind leaves that side open. Formula
  // bounds need an earlier Calc.
  auto bound = [this](TKDNShapeTypeVal AVal, Integer ADefault) {
    return AVal.Type_ == asfvConstant || AVal.Type_ == asfvFormula ? FOwner->ResolveValue(AVal) : ADefault;
  };
  Integer lo = bound(AMin, -kMaxInt), hi = bound(AMax, kMaxInt);
  Integer v = RoundInt(AValue);
  // The lower bound is tested first and wins should the two cross. With a range of 0 to 10800, a
  // value of 12000 gives 10800.
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

// Converts a pixel movement to adjustment units and holds it in the X range: 50 pixels of 200 with
// an adjust width of 21600 gives 5400. The product is taken in floating point, so it cannot
// overflow; a zero pixel width counts as no movement.
Integer TKDNGraphicHandle::CalcAdjustX(Integer Delta, Integer PixWidth, Integer AdjustWidth) const {
  double v = PixWidth == 0 ? 0.0 : static_cast<double>(AdjustWidth) * Delta / PixWidth;
  return ClampToRange(v, FXRangeMin, FXRangeMax);
}

Integer TKDNGraphicHandle::CalcAdjustY(Integer Delta, Integer PixHeight, Integer AdjustHeight) const {
  double v = PixHeight == 0 ? 0.0 : static_cast<double>(AdjustHeight) * Delta / PixHeight;
  return ClampToRange(v, FYRangeMin, FYRangeMax);
}

// Gives the index of the adjustment the horizontal position is tied to, or -1 when dragging
// sideways changes none.
Integer TKDNGraphicHandle::GetAdjustX() const {
  return FPosX.Type_ == asfvAdjustment ? FPosX.Val : -1;
}

Integer TKDNGraphicHandle::GetAdjustY() const {
  return FPosY.Type_ == asfvAdjustment ? FPosY.Val : -1;
}

String TKDNGraphicHandle::StrMap() const {
  return TwoIntegers(FMapX, FMapY);
}

void TKDNGraphicHandle::SetStrMap(StringView AValue) {
  SetTwoIntegers(AValue, FMapX, FMapY);
}

String TKDNGraphicHandle::StrPolar() const {
  return FPolar ? TwoIntegers(FPolarX, FPolarY) : String();
}

void TKDNGraphicHandle::SetStrPolar(StringView AValue) {
  SetTwoIntegers(AValue, FPolarX, FPolarY);
}

String TKDNGraphicHandle::StrPosition() const {
  return TwoValues(FPosX, FPosY);
}

void TKDNGraphicHandle::SetStrPosition(StringView AValue) {
  SetTwoValues(AValue, FPosX, FPosY, 0);
}

String TKDNGraphicHandle::StrRadRange() const {
  return TwoValues(FRadRangeMin, FRadRangeMax);
}

void TKDNGraphicHandle::SetStrRadRange(StringView AValue) {
  SetTwoValues(AValue, FRadRangeMin, FRadRangeMax, 0);
}

String TKDNGraphicHandle::StrXRange() const {
  return TwoValues(FXRangeMin, FXRangeMax);
}

// kMaxInt goes along as the default for an absent maximum; the radius range passes 0 instead.
void TKDNGraphicHandle::SetStrXRange(StringView AValue) {
  SetTwoValues(AValue, FXRangeMin, FXRangeMax, kMaxInt);
}

String TKDNGraphicHandle::StrYRange() const {
  return TwoValues(FYRangeMin, FYRangeMax);
}

void TKDNGraphicHandle::SetStrYRange(StringView AValue) {
  SetTwoValues(AValue, FYRangeMin, FYRangeMax, kMaxInt);
}

}  // namespace kdn
