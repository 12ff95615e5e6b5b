/*
 * Draws a mark's letters centred in a framed square and returns it as BMP bytes, taking the first
 * mark whose name matches exactly.
 */
#include "frontend/KDNPalette.h"

#include "rtl/Streams.h"
#include "ui/KDNUiGraphics.h"

namespace kdn {

TBytes KDNPaletteBitmapOf(std::span<const TKDNPaletteMark> AMarks, StringView AName) {
  for (const TKDNPaletteMark &mark : AMarks) {
    if (mark.Name != AName) continue;
    TBitmap bmp;
    bmp.SetSize(24, 24);
    TCanvas *c = bmp.Canvas();
    c->Pen.Color = clGray;
    c->Brush.Color = clWhite;
    c->Rectangle(0, 0, 24, 24);
    c->Font.Name = u"Arial";
    c->Font.Size = 9;
    c->Font.Style = TFontStyles{fsBold};
    c->Font.Color = static_cast<TColor>(mark.Color);
    const String text(mark.Text);
    // Text 10 pixels wide starts at (24 - 10) / 2 = 7.
    c->TextOut((24 - c->TextWidth(text)) / 2, (24 - c->TextHeight(text)) / 2, text);
    bmp.SetPixelFormat(pf24bit);
    TMemoryStream out;
    bmp.SaveToStream(&out);
    TBytes bytes(static_cast<size_t>(out.Size()));
    // Saving left the position at the end, so reading needs a rewind.
    out.SetPosition(0);
    out.ReadBuffer(bytes.data(), out.Size());
    return bytes;
  }
  return {};
}

}  // namespace kdn
