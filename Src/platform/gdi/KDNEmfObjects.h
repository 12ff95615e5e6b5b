#pragma once
// The objects of a metafile replay (pens, brushes, fonts and the stock objects) and the rules that
// create, select and delete them, with the depth of saved states: one machine behind the screen
// player and the PDF replay, so that a picture selects the same pen and brush on both.
#include <cstdint>
#include <vector>

#include "gdi/KDNCanvasIntf.h"

namespace kdn {

class TKDNEmfRecord;

struct TKDNEmfPen {
  bool Null = false;
  TKDNColorRef Color = 0;
  uint32_t Style = 0;  // line style, end cap and join bits
  double Width = 0;    // logical units; 0 draws one device pixel (a cosmetic pen)
  bool operator==(const TKDNEmfPen &) const = default;
};

struct TKDNEmfBrush {
  bool Null = false;
  TKDNColorRef Color = 0xFFFFFF;
  uint32_t Style = KDN_BS_SOLID;
  bool operator==(const TKDNEmfBrush &) const = default;
};

// What a device context has selected; a new one has the black pen and the white brush.
struct TKDNEmfSelection {
  TKDNEmfPen Pen;
  TKDNEmfBrush Brush;
  TKDNLogFont Font;
};

struct TKDNEmfObject {
  enum TKind : uint8_t { okNone, okPen, okBrush, okFont };
  TKind Kind = okNone;
  TKDNEmfPen Pen;
  TKDNEmfBrush Brush;
  TKDNLogFont Font;
};

// The saved states a replay keeps; deeper saves are ignored.
constexpr int KDNEmfMaxStates = 32;

// How many of ASaved saved states a RESTOREDC with this argument pops: a negative one goes that
// many back, a positive one back to the state saved by that save (1 the first).
int KDNEmfRestoreLevels(int32_t ARelative, int ASaved);

// The LOGFONTW at AOffset of the record.
TKDNLogFont KDNEmfLogFontAt(const TKDNEmfRecord &R, size_t AOffset);

// The metafile's handle table.
class TKDNEmfObjects {
 public:
  // AHandles as the header gives it: handles 1 .. AHandles - 1 are usable (0 is the metafile's).
  void Reset(uint32_t AHandles);
  // Creates or deletes an object for the records that do (pens, extended pens, brushes, fonts,
  // DELETEOBJECT); false for any other record. A handle outside the table changes nothing.
  bool Record(const TKDNEmfRecord &R);
  // The object of a handle, nullptr for a stock handle, one outside the table or a deleted one.
  const TKDNEmfObject *Find(uint32_t AHandle) const;
  // Selects a stock object or one of the table into ASel: the kind of what was selected, okNone
  // (and ASel unchanged) when the handle names nothing.
  TKDNEmfObject::TKind Select(uint32_t AHandle, TKDNEmfSelection &ASel) const;
  // Enters an object directly (a replay that makes its own font).
  void Put(uint32_t AHandle, const TKDNEmfObject &AObject);

 private:
  TKDNEmfObject *Slot(uint32_t AHandle);
  std::vector<TKDNEmfObject> FObjects;  // by handle
};

}  // namespace kdn
