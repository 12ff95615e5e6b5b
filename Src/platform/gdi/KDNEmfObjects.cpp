// The handle table of a metafile replay.
#include "gdi/KDNEmfObjects.h"

#include <algorithm>

#include "gdi/KDNEmfReader.h"
#include "gdi/KDNImageCodecs.h"

namespace kdn {

namespace {
// Stock objects beyond the pens and brushes: the fonts (15 is the palette).
constexpr uint32_t StockFirstFont = 10, StockLastFont = 17, StockPalette = 15;
// An extended pen's style: geometric pens have a width, cosmetic ones are one pixel.
constexpr uint32_t PsGeometric = 0x10000;
}  // namespace

// With 3 states saved, 1 gives 3 + 1 - 1 = 3 pops and 3 gives one pop, while -2 gives two. A save
// number past the last one, such as 5 of 3, comes out as -1 and is clamped to no pop at all. The
// clamp to ASaved keeps a replay from popping states it did not push.
int KDNEmfRestoreLevels(int32_t ARelative, int ASaved) {
  if (ASaved <= 0) return 0;
  // Worked out in 64 bits because negating the smallest int32 would overflow in 32.
  const int64_t levels = ARelative < 0 ? -int64_t(ARelative) : int64_t(ASaved) + 1 - ARelative;
  return static_cast<int>(std::clamp<int64_t>(levels, 0, ASaved));
}

TKDNLogFont KDNEmfLogFontAt(const TKDNEmfRecord &R, size_t AOffset) {
  // The fields below reach up to p + 91 (28 bytes and 32 two-byte units), so the block asked for
  // has to cover 92 bytes.
  const uint8_t *p = R.Bytes(AOffset, 1, KDNLogFontSize);
  TKDNLogFont f;
  f.Height = static_cast<int32_t>(KDNGetU32LE(p));
  f.Width = static_cast<int32_t>(KDNGetU32LE(p + 4));
  f.Escapement = static_cast<int32_t>(KDNGetU32LE(p + 8));
  f.Orientation = static_cast<int32_t>(KDNGetU32LE(p + 12));
  f.Weight = static_cast<int32_t>(KDNGetU32LE(p + 16));
  f.Italic = p[20] != 0;
  f.Underline = p[21] != 0;
  f.StrikeOut = p[22] != 0;
  f.CharSet = p[23];
  f.PitchAndFamily = p[27];
  // The name ends at the first zero unit, or after 32 units when it fills the field without a
  // terminator.
  for (int i = 0; i < 32; ++i) {
    const Char c = KDNGetU16LE(p + 28 + 2 * i);
    if (!c) break;
    f.FaceName += c;
  }
  return f;
}

void TKDNEmfObjects::Reset(uint32_t AHandles) {
  // At least one slot is kept, and assign drops the objects of an earlier replay.
  FObjects.assign(std::max<uint32_t>(AHandles, 1), TKDNEmfObject{});
}

// Unlike Find, this also returns an empty slot, which a creating record needs in order to fill it.
TKDNEmfObject *TKDNEmfObjects::Slot(uint32_t AHandle) {
  return AHandle && AHandle < FObjects.size() ? &FObjects[AHandle] : nullptr;
}

const TKDNEmfObject *TKDNEmfObjects::Find(uint32_t AHandle) const {
  if (!AHandle || AHandle >= FObjects.size()) return nullptr;
  const TKDNEmfObject &o = FObjects[AHandle];
  return o.Kind == TKDNEmfObject::okNone ? nullptr : &o;
}

void TKDNEmfObjects::Put(uint32_t AHandle, const TKDNEmfObject &AObject) {
  if (TKDNEmfObject *o = Slot(AHandle)) *o = AObject;
}

bool TKDNEmfObjects::Record(const TKDNEmfRecord &R) {
  TKDNEmfObject o;
  switch (R.Type) {
    case EMR_CREATEPEN: {
      o.Kind = TKDNEmfObject::okPen;
      o.Pen.Style = R.U32(12);
      const int32_t width = R.S32(16);
      o.Pen.Width = std::max(width, 0);
      // The top byte is no part of the colour: 0x02FF8040 becomes 0xFF8040.
      o.Pen.Color = R.U32(24) & 0xFFFFFF;
      // A negative width draws nothing, like the null style.
      o.Pen.Null = (o.Pen.Style & 0xF) == KDN_PS_NULL || width < 0;
      break;
    }
    case EMR_EXTCREATEPEN: {
      const uint32_t style = R.U32(28);
      o.Kind = TKDNEmfObject::okPen;
      // The geometric bit lies above the 16 bits kept here, so the width below has to test style
      // and not o.Pen.Style.
      o.Pen.Style = style & 0xFFFF;
      // A cosmetic pen is one pixel wide whatever it says.
      o.Pen.Width = (style & PsGeometric) ? std::max(R.S32(32), 0) : 0;
      o.Pen.Color = R.U32(40) & 0xFFFFFF;
      // A pen whose brush is hollow draws nothing.
      o.Pen.Null = (style & 0xF) == KDN_PS_NULL || R.U32(36) == KDN_BS_NULL;
      break;
    }
    case EMR_CREATEBRUSHINDIRECT:
      o.Kind = TKDNEmfObject::okBrush;
      o.Brush.Style = R.U32(12);
      o.Brush.Color = R.U32(16) & 0xFFFFFF;
      o.Brush.Null = o.Brush.Style == KDN_BS_NULL;
      break;
    case EMR_EXTCREATEFONTINDIRECTW:
      o.Kind = TKDNEmfObject::okFont;
      o.Font = KDNEmfLogFontAt(R, 12);
      break;
    // The object stays okNone, and storing it below empties the slot.
    case EMR_DELETEOBJECT:
      break;
    default:
      return false;
  }
  // The new object replaces whatever the handle held. A handle outside the table is dropped, yet
  // the record still counts as handled.
  if (TKDNEmfObject *slot = Slot(R.U32(8))) *slot = o;
  return true;
}

// The selection receives copies, so deleting or replacing an object later does not change what is
// already selected.
TKDNEmfObject::TKind TKDNEmfObjects::Select(uint32_t AHandle, TKDNEmfSelection &ASel) const {
  if (AHandle & KDN_STOCK) {
    const uint32_t stock = AHandle & ~KDN_STOCK;
    static constexpr TKDNColorRef kBrushes[5] = {0xFFFFFF, 0xAAAAAA, 0x808080, 0x666666, 0x000000};
    // The number indexes kBrushes directly, so KDN_BLACK_BRUSH must stay below the size of that
    // array.
    if (stock <= KDN_BLACK_BRUSH) {
      ASel.Brush = TKDNEmfBrush{false, kBrushes[stock], KDN_BS_SOLID};
      return TKDNEmfObject::okBrush;
    }
    if (stock == KDN_NULL_BRUSH) {
      // The previous colour is kept; Null is what stops the drawing.
      ASel.Brush = TKDNEmfBrush{true, ASel.Brush.Color, KDN_BS_NULL};
      return TKDNEmfObject::okBrush;
    }
    if (stock == KDN_WHITE_PEN || stock == KDN_BLACK_PEN) {
      ASel.Pen = TKDNEmfPen{false, stock == KDN_WHITE_PEN ? 0xFFFFFFu : 0u, KDN_PS_SOLID, 0};
      return TKDNEmfObject::okPen;
    }
    if (stock == KDN_NULL_PEN) {
      ASel.Pen = TKDNEmfPen{true, ASel.Pen.Color, KDN_PS_NULL, 0};
      return TKDNEmfObject::okPen;
    }
    if (stock >= StockFirstFont && stock <= StockLastFont && stock != StockPalette) {
      // Each stock font number selects the same default font.
      ASel.Font = TKDNLogFont{};
      return TKDNEmfObject::okFont;
    }
    return TKDNEmfObject::okNone;
  }
  const TKDNEmfObject *o = Find(AHandle);
  if (!o) return TKDNEmfObject::okNone;
  switch (o->Kind) {
    case TKDNEmfObject::okPen:
      ASel.Pen = o->Pen;
      break;
    case TKDNEmfObject::okBrush:
      ASel.Brush = o->Brush;
      break;
    case TKDNEmfObject::okFont:
      ASel.Font = o->Font;
      break;
    default:
      break;
  }
  return o->Kind;
}

}  // namespace kdn
