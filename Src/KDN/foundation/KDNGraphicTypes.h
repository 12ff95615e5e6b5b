#pragma once
// The vocabulary of floating graphics: positioning, wrapping, line styles, grips and editing;
// the VML path parser; the encoding of shape formula values; the default colour scheme; and the
// rectangle an interactive edit works on.
#include <cstdint>
#include <memory>
#include <vector>

#include "rtl/ObjectList.h"
#include "rtl/Sets.h"
#include "rtl/Types.h"

namespace kdn {

enum TKDNGrObjectAlign : uint8_t { agoaLeft, agoaRight };

enum TKDNMsoClrSchemeColor : uint8_t {
  cscLt1,
  cscDk1,
  cscLt2,
  cscDk2,
  cscAccent1,
  cscAccent2,
  cscAccent3,
  cscAccent4,
  cscAccent5,
  cscAccent6,
  cscHLink,
  cscFolHLink,
  cscExtList
};

enum TKDNGrCompoundLineStyle : uint8_t { agclsSingle, agclsDouble, agclsThickThin, agclsThinThick, agclsTri };

enum TKDNGrLineDashStyle : uint8_t {
  agldsSolid,
  agldsRoundDot,
  agldsSquareDot,
  agldsDash,
  agldsDashDot,
  agldsLongDash,
  agldsLongDashDot,
  agldsLongDashDotDot
};

enum TKDNGrEditPoint : uint8_t {
  agepN,
  agepS,
  agepE,
  agepW,
  agepNW,
  agepSW,
  agepNE,
  agepSE,
  agepCropN,
  agepCropS,
  agepCropW,
  agepCropE,
  agepRotate
};
using TKDNGrEditPointArray = std::vector<TKDNGrEditPoint>;

enum TKDNGrEdityStyle : uint8_t { agesNormal, agesSmallGrips };

enum TKDNGraphicType : uint8_t {
  agtUnknown,
  agtLine,
  agtRotate,
  agtShape,
  agtPicture,
  agtBarcode,
  agtRectangle,
  agtHorizLine,
  agtRoundRect,
  agtEllipse
};

enum TKDNGrGripStyle : uint8_t { aggsSquare, aggsSmallSquare, aggsRound, aggsCrop, aggsAdjust };

enum TKDNGrGripHit : uint8_t { aghNone, aghN, aghS, aghE, aghW, aghNW, aghSW, aghNE, aghSE, aghRotate, aghAdjust };

enum TKDNGrShapePathCommand : uint8_t {
  agspUnknown,
  agspcMoveTo,
  agspcLineTo,
  agspcCurveTo,
  agspcClose,
  agspcEnd,
  agspcRelMoveTo,
  agspcRelLineTo,
  agspcRelCurveTo,
  agspcNoFill,
  agspcNoStroke,
  agspcAngleEllipseTo,
  agspcAngleEllipse,
  agspcArcTo,
  agspcArc,
  agspcClockWiseArcTo,
  agspcClockWiseArc,
  agspcEllipticalQudrantX,
  agspcEllipticalQudrantY,
  agspcQuadraticBezier
};

enum TKDNShapeFmlaOp : uint8_t {
  asfoUnknown,
  asfoVal,
  asfoSum,
  asfoProd,
  asfoMid,
  asfoAbs,
  asfoMin,
  asfoMax,
  asfoIf,
  asfoMod,
  asfoAtan2,
  asfoSin,
  asfoCos,
  asfoCosAtan2,
  asfoSinAtan2,
  asfoSqrt,
  asfoSumAngle,
  asfoEllipse,
  asfoTan
};

enum TKDNShapeFmlaVal : uint8_t {
  asfvUnknown,
  asfvSeparator,
  asfvConstant,
  asfvFormula,
  asfvAdjustment,
  asfvWidth,
  asfvHeight,
  asfvXCenter,
  asfvYCenter,
  asfvXLimo,
  asfvYLimo,
  asfvHasStroke,
  asfvHasFill,
  asfvPixelLineWidth,
  asfvPixelWidth,
  asfvPixelHeight,
  asfvEmuWidth,
  asfvEmuHeight,
  asfvEmuWidth2,
  asfvEmuHeight2,
  asfvCenter,
  asfvTopLeft,
  asfvBottomRight
};

enum TKDNGrObjPositionType : uint8_t { agoptAlignment, agoptAbsolute, agoptPercent };
enum TKDNGrObjWidthType : uint8_t { agowtAbsolute, agowtPercent };
enum TKDNGrObjHorizAlignmentType : uint8_t { agohatLeft, agohatCentered, agohatRight };
enum TKDNGrObjVertAlignmentType : uint8_t { agovatTop, agovatCentered, agovatBottom, agovatInside, agovatOutside };
enum TKDNGrObjHorizPos : uint8_t { agohpAbsolute, agohpLeft, agohpCenter, agohpRight, agohpInside, agohpOutside };
enum TKDNGrObjHorizPosRelative : uint8_t {
  agohprMargin,
  agohprPage,
  agohprColumn,
  agohprCharacter,
  agohprLeftMargin,
  agohprRightMargin,
  agohprInsideMargin,
  agohprOutsideMargin
};
enum TKDNGrObjVertPos : uint8_t { agovpAbsolute, agovpTop, agovpCenter, agovpBottom, agovpInside, agovpOutside };
enum TKDNGrObjVertPosRelative : uint8_t {
  agovprMargin,
  agovprPage,
  agovprParagraph,
  agovprLine,
  agovprTopMargin,
  agovprBottomMargin,
  agovprInsideMargin,
  agovprOutsideMargin
};
enum TKDNGrObjWidthRelative : uint8_t {
  agowrMargin,
  agowrPage,
  agowrLeftMargin,
  agowrRightMargin,
  agowrInsideMargin,
  agowrOutsideMargin
};
enum TKDNGrObjHeightRelative : uint8_t {
  agohrMargin,
  agohrPage,
  agohrTopMargin,
  agohrBottomMargin,
  agohrInsideMargin,
  agohrOutsideMargin
};
enum TKDNGrObjWrap : uint8_t { agowInLine, agow_ParaLeft, agow_ParaRight, agowBehind, agowInFront };
enum TKDNGrObjState : uint8_t { agosNormal, agosSelected, agosGripHit, agosDrag };

using TKDNGrObjHorizPositionsVals = TSet<TKDNGrObjHorizPos>;
using TKDNGrObjVertPositionsVals = TSet<TKDNGrObjVertPos>;

// One operand of a shape formula or one handle coordinate.
struct TKDNShapeTypeVal {
  TKDNShapeFmlaVal Type_ = asfvUnknown;
  int32_t Val = 0;
  friend bool operator==(const TKDNShapeTypeVal &, const TKDNShapeTypeVal &) = default;
};

struct TKDNShapeTypeFormula {
  TKDNShapeFmlaOp Op = asfoUnknown;
  TKDNShapeTypeVal v, P1, P2;
  int32_t Res = 0;  // the computed result
};
using PKDNShapeTypeFormula = TKDNShapeTypeFormula *;

struct TKDNGrShapePathCoordItem {
  int32_t Val = 0;
  bool IsFmla = false;  // Val is the index of a shape formula rather than a number
  friend bool operator==(const TKDNGrShapePathCoordItem &, const TKDNGrShapePathCoordItem &) = default;
};

struct TKDNGraphicGrip {
  int32_t OrigX = 0, OrigY = 0, DragX = 0, DragY = 0, RX = 0, RY = 0;
  TKDNGrGripStyle Style = aggsSquare;
  TKDNGrGripHit Hit = aghNone;
  int32_t Handle = 0;
};
using TKDNGraphicGriparray = std::vector<TKDNGraphicGrip>;
using PKDNGraphicGrip = TKDNGraphicGrip *;

class TKDNGrShapePathCoord {
 public:
  TKDNGrShapePathCoord() = default;
  TKDNGrShapePathCoord(TKDNGrShapePathCoordItem AX, TKDNGrShapePathCoordItem AY) : FX(AX), FY(AY) {}
  void Assign(const TKDNGrShapePathCoord &ACoord) {
    FX = ACoord.FX;
    FY = ACoord.FY;
  }
  const TKDNGrShapePathCoordItem &X() const { return FX; }
  const TKDNGrShapePathCoordItem &Y() const { return FY; }
  void SetX(TKDNGrShapePathCoordItem AValue) { FX = AValue; }
  void SetY(TKDNGrShapePathCoordItem AValue) { FY = AValue; }

 private:
  TKDNGrShapePathCoordItem FX, FY;
};

class TKDNGrShapePathCoords : public TKDNObjectList<TKDNGrShapePathCoord> {
 public:
  using TKDNObjectList<TKDNGrShapePathCoord>::Add;
  // Appends a coordinate pair.
  TKDNGrShapePathCoord *Add(TKDNGrShapePathCoordItem AX, TKDNGrShapePathCoordItem AY);
  void Assign(const TKDNGrShapePathCoords &ACoords);
};

class TKDNGrShapePathItem {
 public:
  explicit TKDNGrShapePathItem(TKDNGrShapePathCommand ACommand) : FCommand(ACommand) {}
  void Assign(const TKDNGrShapePathItem &AItem);
  TKDNGrShapePathCommand Command() const { return FCommand; }
  TKDNGrShapePathCoords &Coords() { return FCoords; }
  const TKDNGrShapePathCoords &Coords() const { return FCoords; }

 private:
  TKDNGrShapePathCommand FCommand;
  TKDNGrShapePathCoords FCoords;
};

// One parsed VML path: a list of commands, each with its coordinate pairs.
class TKDNGrShapePath : public TKDNObjectList<TKDNGrShapePathItem> {
 public:
  using TKDNObjectList<TKDNGrShapePathItem>::Add;
  TKDNGrShapePathItem *Add(std::unique_ptr<TKDNGrShapePathItem> AItem) { return AddNew(std::move(AItem)); }
  TKDNGrShapePathItem *GetItems(int AIndex) const { return Items(AIndex); }
  // Clears and appends a deep copy of every item of APath.
  void Assign(const TKDNGrShapePath &APath);
  // Paths are never written back as text: raises "TODO".
  String AsString() const;
  // Clears and parses a VML path text. Never fails: unknown commands are skipped, bad numbers read 0.
  void SetAsString(StringView AValue);
};

// A list of shape formula operands, as in a shape type's adjust handles.
class TKDNShapeTypeValList {
 public:
  // Raises "TODO".
  String AsString() const;
  // Sets the list from groups separated by ';', each a list separated by ','; a separator entry
  // stands between groups.
  void SetAsString(StringView AValue);
  // Stores at AIndex (from 0), growing the list as far as needed.
  void AddValue(int AIndex, int32_t AValue, TKDNShapeFmlaVal AType);
  void AddValue(int AIndex, TKDNShapeTypeVal AVal);
  // Raises "Index out of range" outside 0 .. Count-1.
  TKDNShapeTypeVal GetItems(int AIndex) const;
  // The number of values written (one past the highest index written).
  int Count() const { return FCount; }
  void Assign(const TKDNShapeTypeValList &AList);
  void Clear();

 private:
  std::vector<TKDNShapeTypeVal> FValues;  // grows in steps of 32
  int FCount = 0;
};

// The rectangle (device pixels) an interactive edit of a graphic works on.
class TKDNGrEditCoords {
 public:
  // ALinked: the object's full rectangle during the edit; not owned.
  explicit TKDNGrEditCoords(TKDNGrEditCoords *ALinked = nullptr) : FLinked(ALinked) {}
  // Copies corners, crops, aspect and angle, not the link.
  void Assign(const TKDNGrEditCoords &ACoords);

  int32_t X1() const { return FX1; }
  int32_t Y1() const { return FY1; }
  int32_t X2() const { return FX2; }
  int32_t Y2() const { return FY2; }
  void SetX1(int32_t AValue) { FX1 = AValue; }
  void SetY1(int32_t AValue) { FY1 = AValue; }
  void SetX2(int32_t AValue) { FX2 = AValue; }
  void SetY2(int32_t AValue) { FY2 = AValue; }
  double CropLeft() const { return FCropLeft; }
  double CropTop() const { return FCropTop; }
  double CropRight() const { return FCropRight; }
  double CropBottom() const { return FCropBottom; }
  void SetCropLeft(double AValue) { FCropLeft = AValue; }
  void SetCropTop(double AValue) { FCropTop = AValue; }
  void SetCropRight(double AValue) { FCropRight = AValue; }
  void SetCropBottom(double AValue) { FCropBottom = AValue; }
  double Aspect() const { return FAspect; }
  void SetAspect(double AValue) { FAspect = AValue; }
  double Angle() const { return FAngle; }
  void SetAngle(double AValue) { FAngle = AValue; }
  TKDNGrEditCoords *Linked() const { return FLinked; }

  int32_t Width() const { return FX2 - FX1; }
  int32_t Height() const { return FY2 - FY1; }
  int32_t CentreX() const { return FX1 + (FX2 - FX1) / 2; }
  int32_t CentreY() const { return FY1 + (FY2 - FY1) / 2; }
  bool Hit(int32_t AX, int32_t AY) const { return FX1 <= AX && AX <= FX2 && FY1 <= AY && AY <= FY2; }
  void Move(int32_t ADeltaX, int32_t ADeltaY);
  // The linked rectangle's width (height) over this one's; 1 without a link or a positive size.
  double XScale() const;
  double YScale() const;

 private:
  int32_t FX1 = 0, FY1 = 0, FX2 = 0, FY2 = 0;
  double FCropLeft = 0, FCropTop = 0, FCropRight = 0, FCropBottom = 0, FAspect = 0, FAngle = 0;
  TKDNGrEditCoords *FLinked;
};

// Empty text: asfvUnknown; "#n" adjustment n; "@n" formula n; "center", "topLeft", "bottomRight"
// (case-sensitive); anything else a constant (ADefault when it is not a number).
TKDNShapeTypeVal DecodeShapeFmlaVal(StringView AText, int32_t ADefault);
String EncodeShapeFmlaVal(TKDNShapeTypeVal AVal);

// The default colour scheme by TKDNMsoClrSchemeColor, $RRGGBB; theme colours resolve with it.
extern const uint32_t TKDNMsoDefColorScheme[13];
extern const StringView KDNGrCompoundLineStyleName[5];
extern const StringView KDNGrLineDashStyleName[8];
extern const StringView KDNGrObjHorizAlignmentTypeName[3];
extern const StringView KDNGrObjWrapName[5];

}  // namespace kdn
