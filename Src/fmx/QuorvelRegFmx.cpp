#include "fmx/QuorvelRegFmx.h"

#include "rtl/Streams.h"
#include "ui/KDNUiGraphics.h"
#include "ui/KDNUiRegistry.h"

namespace kdn {

namespace {

struct TPaletteMark {
  StringView Name;
  StringView Text;  // the letters drawn on the picture
  TColor Color;
};

// The deliverable carries the pictures of both packages' components under the names without the
// FMX suffix; the report and PDF writer have none here.
constexpr TPaletteMark kMarks[] = {
    {u"TQUORVEL", u"Q", 0x00A2F5},    {u"TKDNPREVIEW", u"Pv", 0x804000},  {u"TKDNPRINT", u"Pr", 0x404040},
    {u"TKDNREPORT", u"Rp", 0x008000}, {u"TKDNWRITEPDF", u"Pd", 0x0000C0},
};

}  // namespace

void RegisterFmx() {
  RegisterComponents(u"KDN", {u"TQuorvelFmx", u"TKDNPreviewFmx", u"TKDNPrintFmx"});
}

TBytes KDNPaletteBitmapFmx(StringView AName) {
  for (const TPaletteMark &mark : kMarks) {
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
    c->Font.Color = mark.Color;
    const String text(mark.Text);
    c->TextOut((24 - c->TextWidth(text)) / 2, (24 - c->TextHeight(text)) / 2, text);
    bmp.SetPixelFormat(pf24bit);
    TMemoryStream out;
    bmp.SaveToStream(&out);
    TBytes bytes(static_cast<size_t>(out.Size()));
    out.SetPosition(0);
    out.ReadBuffer(bytes.data(), out.Size());
    return bytes;
  }
  return {};
}

}  // namespace kdn
