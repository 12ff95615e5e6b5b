#pragma once
// What the VML classes share beyond their descriptions: the kinds of shape and VML lengths.
#include <string_view>

#include "schema/drawingml/xsbKDNDrawingCommon.h"

namespace kdn::vml {

// The kind of a VML shape element (the holders choose by it).
enum TXsbStdShapeType : int {
  xsstArc,
  xsstCurve,
  xsstImage,
  xsstLine,
  xsstOval,
  xsstPolyline,
  xsstRect,
  xsstRoundRect,
  xsstShape,
  xsstShapetype,
  xsstGroup,
};

// A VML length in points: a signed number and a unit (cm, mm, in, pc, pt, px at 0.75 pt, emu or
// none for EMU); ADefault when there is no number or the unit is unknown.
double XsbVmlLengthToPt(std::string_view AText, double ADefault);

}  // namespace kdn::vml
