#include "KDNReadODTFrames.h"

#include <algorithm>
#include <cmath>

#include "foundation/xsbKDNPUtils.h"
#include "model/KDNGraphics.h"
#include "xmlODT.h"

namespace kdn {

namespace {

// Styles derive from styles; a chain longer than this is a loop of names, not a document's.
constexpr int kMaxStyleChain = 16;
// Sizes and places a file states beyond any page are cut to what a page can hold.
constexpr double kMaxPoints = 100000.0;
// Text flows beside a frame only where this much room is left beside it.
constexpr double kMinWrapRoom = 72.0;
// The height of a frame that states none grows from one line.
constexpr double kLineHeight = 14.4;

// A property of the graphic style of that name, or of the first style it derives from that sets
// it; empty when none does.
std::string GraphicProp(const TKDNOdtStyles *ALocal, const TKDNOdtStyles *AShared, std::string AName,
                        std::string_view AProp) {
  for (int step = 0; step < kMaxStyleChain && !AName.empty(); ++step) {
    const TKDNAutoGraphicStyle *style = ALocal ? ALocal->FindGraphicStyle(AName) : nullptr;
    if (!style && AShared) style = AShared->FindGraphicStyle(AName);
    if (!style) break;
    std::string value = style->Get(AProp);
    if (!value.empty()) return value;
    AName = style->GetParentName();
  }
  return {};
}

double Length(std::string_view AValue) {
  const double v = KDNOdfLengthToPt(AValue);
  return std::isfinite(v) ? std::clamp(v, -kMaxPoints, kMaxPoints) : 0;
}

// "#RRGGBB" as $RRGGBB; -1 when it is no such colour.
int32_t Colour(std::string_view AValue) {
  if (AValue.size() != 7 || AValue[0] != '#') return -1;
  return XmlStrHexToIntDef(AValue, -1);
}

// A border "width style colour" ("0.06pt solid #000000"): false for none.
bool Border(std::string_view AValue, double &AWidth, uint32_t &AColour) {
  const TKDNOdtBorder b = KDNOdfBorder(AValue);
  if (!b.On) return false;
  if (b.Color >= 0) AColour = static_cast<uint32_t>(b.Color);
  if (b.Width > 0) AWidth = b.Width;
  return true;
}

TKDNGrObjHorizPosRelative HorizRel(std::string_view AValue, bool APage) {
  if (AValue == "page") return agohprPage;
  if (AValue == "page-content") return agohprMargin;
  if (AValue == "page-start-margin") return agohprLeftMargin;
  if (AValue == "page-end-margin") return agohprRightMargin;
  if (AValue == "char") return agohprCharacter;
  if (AValue.empty() && APage) return agohprPage;
  return agohprColumn;
}

TKDNGrObjVertPosRelative VertRel(std::string_view AValue, bool APage) {
  if (AValue == "page") return agovprPage;
  if (AValue == "page-content") return agovprMargin;
  if (AValue == "char" || AValue == "line" || AValue == "baseline" || AValue == "text") return agovprLine;
  if (AValue.empty() && APage) return agovprPage;
  return agovprParagraph;
}

TKDNGrObjHorizPos HorizPos(std::string_view AValue) {
  if (AValue == "left") return agohpLeft;
  if (AValue == "center") return agohpCenter;
  if (AValue == "right") return agohpRight;
  if (AValue == "inside") return agohpInside;
  if (AValue == "outside") return agohpOutside;
  return agohpAbsolute;  // from-left, from-inside, or not given: the frame's own x
}

TKDNGrObjVertPos VertPos(std::string_view AValue) {
  if (AValue == "top") return agovpTop;
  if (AValue == "middle") return agovpCenter;
  if (AValue == "bottom") return agovpBottom;
  return agovpAbsolute;  // from-top, below, or not given: the frame's own y
}

// A shape of AType for AFrame, sized, placed and wrapped as the frame and its style say, with a
// text box (ATextBox) of the style's inner spacing.
std::unique_ptr<TKDNGraphicShape> PlacedShape(const TKDNOdtFrame &AFrame, const TKDNOdtStyles *ALocal,
                                              const TKDNOdtStyles *AShared, TKDNShapeType *AType, double AClientWidth,
                                              bool ATextBox);

}  // namespace

std::unique_ptr<TKDNGraphicShape> KDNMakeOdtTextFrame(const TKDNOdtFrame &AFrame, const TKDNOdtStyles *ALocal,
                                                      const TKDNOdtStyles *AShared, TKDNShapeTypes *ATypes,
                                                      double AClientWidth) {
  if (!ATypes) return nullptr;
  TKDNShapeType *type = ATypes->AddIfNotHasTextBox();
  type->Release();  // the shape counts its own use
  return PlacedShape(AFrame, ALocal, AShared, type, AClientWidth, true);
}

std::unique_ptr<TKDNGraphicShape> KDNMakeOdtTextPath(const TKDNOdtFrame &AFrame, const TKDNOdtStyles *ALocal,
                                                     const TKDNOdtStyles *AShared, TKDNShapeTypes *ATypes,
                                                     double AClientWidth) {
  if (!ATypes) return nullptr;
  // The plain text path: the words set between a line along the top and one along the bottom,
  // under the number packages know it by.
  TKDNShapeType *type = ATypes->Find(u"_x0000_t136");
  if (!type) {
    type = ATypes->AddNew(std::make_unique<TKDNShapeType>(ATypes));
    type->SetId(u"_x0000_t136");
    type->SetCoordsWidth(21600);
    type->SetCoordsHeight(21600);
    type->Path()->SetAsString(u"m,l21600,em,21600l21600,21600e");
  }
  return PlacedShape(AFrame, ALocal, AShared, type, AClientWidth, false);
}

namespace {

std::unique_ptr<TKDNGraphicShape> PlacedShape(const TKDNOdtFrame &AFrame, const TKDNOdtStyles *ALocal,
                                              const TKDNOdtStyles *AShared, TKDNShapeType *AType, double AClientWidth,
                                              bool ATextBox) {
  auto prop = [&](std::string_view AProp) { return GraphicProp(ALocal, AShared, AFrame.StyleName, AProp); };
  // Where a group stands and how text goes around it is the group's, not its members'.
  auto place = [&](std::string_view AProp) {
    return AFrame.PlaceStyleName.empty() ? prop(AProp) : GraphicProp(ALocal, AShared, AFrame.PlaceStyleName, AProp);
  };
  auto shape = std::make_unique<TKDNGraphicShape>(AType);
  TKDNGraphicShape *g = shape.get();
  // A shape's words drawn along its path have no box.
  TKDNGrTextBox *box = ATextBox ? g->AddTextBox() : nullptr;

  // The size: the frame's own, else the least the text box takes; a frame without a height grows
  // with its text.
  double width = Length(AFrame.Width);
  if (width <= 0) width = Length(AFrame.MinWidth);
  if (width <= 0) width = AClientWidth > 0 ? AClientWidth : kLineHeight;
  double height = Length(AFrame.Height);
  if (height <= 0) {
    height = Length(AFrame.MinHeight);
    if (box) box->FAutoFit = true;
  }
  if (height <= 0) height = kLineHeight;
  g->FWidth = std::min(width, kMaxPoints);
  g->FHeight = std::min(height, kMaxPoints);
  g->FZIndex = std::clamp(XmlStrToIntDef(AFrame.ZIndex, 0), 0, 1 << 24);
  // The frame's own distance from the text around it is its margins; the model's default is
  // another format's.
  g->FOMargLeft = g->FOMargRight = 0;

  // Inside: the inner spacing (0 when none is given, as the format has it).
  const double padding = Length(prop("fo:padding"));
  auto pad = [&](std::string_view AProp) {
    const std::string v = prop(AProp);
    return std::max(0.0, v.empty() ? padding : Length(v));
  };
  if (box) {
    box->FMargLeft = pad("fo:padding-left");
    box->FMargTop = pad("fo:padding-top");
    box->FMargRight = pad("fo:padding-right");
    box->FMargBottom = pad("fo:padding-bottom");
  }
  std::string border = prop("fo:border");
  if (border.empty()) border = prop("fo:border-top");
  double weight = g->FStrokeWeight;
  uint32_t stroke = 0;
  g->FStroked = Border(border, weight, stroke);
  g->FStrokeWeight = weight;
  g->FStrokeColor = stroke;
  // A frame is see-through unless it has a fill of its own.
  int32_t fill = Colour(prop("fo:background-color"));
  if (fill < 0 && prop("draw:fill") == "solid") fill = Colour(prop("draw:fill-color"));
  g->FFilled = fill >= 0;
  if (fill >= 0) g->FFillColor = static_cast<uint32_t>(fill);

  // The wrap: a frame as a character stands in the line; text flows beside it, runs through it
  // or goes on under it (as under an object in the line) as the style says.
  const std::string anchor = AFrame.AnchorType;
  const bool page = anchor == "page";
  const std::string wrap = place("style:wrap");
  const std::string hpos = place("style:horizontal-pos");
  const double x = Length(AFrame.X);
  if (anchor == "as-char") {
    g->FWrap = agowInLine;
  } else if (wrap == "run-through") {
    g->FWrap = place("style:run-through") == "background" ? agowBehind : agowInFront;
  } else if ((wrap == "left" || wrap == "right" || wrap == "parallel" || wrap == "dynamic" || wrap == "biggest") &&
             g->FWidth <= AClientWidth - kMinWrapRoom) {
    if (wrap == "right" || hpos == "left" || hpos == "inside") {
      g->FWrap = agow_ParaLeft;  // the text on the frame's right
    } else if (wrap == "left" || hpos == "right" || hpos == "outside") {
      g->FWrap = agow_ParaRight;
    } else {
      // The side with more room beside the frame.
      const double left = hpos == "center" ? (AClientWidth - g->FWidth) / 2 : x;
      g->FWrap = AClientWidth - (left + g->FWidth) > left ? agow_ParaLeft : agow_ParaRight;
    }
  } else {
    // No text beside the frame: in the text's flow where it is anchored in the text, at its place
    // on the page where it is anchored to the page.
    g->FWrap = page ? agowInFront : agowInLine;
  }
  if (g->FWrap == agowInFront || g->FWrap == agowBehind) {
    g->FHorizPos = HorizPos(hpos);
    g->FVertPos = VertPos(place("style:vertical-pos"));
    g->FHorizPosRel = HorizRel(place("style:horizontal-rel"), page);
    g->FVertPosRel = VertRel(place("style:vertical-rel"), page);
    if (g->FHorizPos == agohpAbsolute) g->FPosLeft = x;
    if (g->FVertPos == agovpAbsolute) g->FPosTop = Length(AFrame.Y);
    g->FHorizPosType = g->FHorizPos == agohpAbsolute ? agoptAbsolute : agoptAlignment;
    g->FVertPosType = g->FVertPos == agovpAbsolute ? agoptAbsolute : agoptAlignment;
  }
  return shape;
}

}  // namespace

}  // namespace kdn
