#pragma once
// The frames of an OpenDocument text that hold a text box ("draw:frame" with "draw:text-box"),
// as the model's text-box shapes: of the frame's size, wrapped and placed as its anchor and its
// graphic style say, with the frame's border, fill and inner spacing.
#include <memory>
#include <string>
#include <string_view>

namespace kdn {

class TKDNGraphicShape;
class TKDNOdtStyles;
class TKDNShapeTypes;

// The attributes of one "draw:frame" and of the "draw:text-box" in it, as written.
struct TKDNOdtFrame {
  // "paragraph", "char", "as-char", "page" or "frame" (empty: "paragraph").
  std::string AnchorType;
  std::string StyleName;
  // Of a frame or shape in a group ("draw:g"): the outermost group's graphic style, which places
  // the group in the text (its wrap and the side and edge it is placed by); the frame's own style
  // gives the rest.
  std::string PlaceStyleName;
  std::string X, Y, Width, Height;
  std::string ZIndex;
  // The text box's least size, for a frame that grows with its text.
  std::string MinWidth, MinHeight;
};

// A text-box shape for AFrame (its text box made, without text). The graphic style is looked up
// in ALocal, then AShared (either may be nil), and so are the styles it derives from.
// AClientWidth is the text's width, which a frame without a width of its own takes and against
// which the side of a frame that text flows around is chosen. Never nil when ATypes is given.
std::unique_ptr<TKDNGraphicShape> KDNMakeOdtTextFrame(const TKDNOdtFrame &AFrame, const TKDNOdtStyles *ALocal,
                                                      const TKDNOdtStyles *AShared, TKDNShapeTypes *ATypes,
                                                      double AClientWidth);
// A shape that draws its words along its path (WordArt: a custom shape whose geometry is a text
// path), placed as KDNMakeOdtTextFrame places a frame, without a text box; its words are set by
// the caller. Never nil when ATypes is given.
std::unique_ptr<TKDNGraphicShape> KDNMakeOdtTextPath(const TKDNOdtFrame &AFrame, const TKDNOdtStyles *ALocal,
                                                     const TKDNOdtStyles *AShared, TKDNShapeTypes *ATypes,
                                                     double AClientWidth);

}  // namespace kdn
