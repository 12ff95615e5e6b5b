#pragma once
// The shift state of a key or mouse event, in the platform's order: what the input entry points
// of the UI core carry and what the editor's key map reads.
#include <cstdint>

#include "rtl/Sets.h"

namespace kdn {

enum TShiftStateItem : uint8_t {
  ssShift,
  ssAlt,
  ssCtrl,
  ssLeft,
  ssRight,
  ssMiddle,
  ssDouble,
  ssTouch,
  ssPen,
  ssCommand,
  ssHorizontal
};
using TShiftState = TSet<TShiftStateItem, 16>;

}  // namespace kdn
