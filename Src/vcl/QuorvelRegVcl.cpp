#include "vcl/QuorvelRegVcl.h"

#include <cctype>
#include <string>

#include "rtl/Streams.h"
#include "rtl/Unicode.h"
#include "ui/KDNUiGraphics.h"
#include "ui/KDNUiRegistry.h"

namespace kdn {

namespace {

struct TPaletteMark {
  StringView Name;
  StringView Text;  // the letters drawn on the picture
  TColor Color;
};

// One picture per component, and one for the writer that no registered class uses.
constexpr TPaletteMark kMarks[] = {
    {u"TKDNREPORTVCL", u"Rp", 0x008000}, {u"TKDNPREVIEWVCL", u"Pv", 0x804000}, {u"TKDNPRINTVCL", u"Pr", 0x404040},
    {u"TQUORVELVCL", u"Q", 0x00A2F5},    {u"TKDNWRITEPDF", u"Pd", 0x0000C0},   {u"TKDNWRITER", u"W", 0x808080},
};

}  // namespace

void Register() {
  RegisterComponents(String(KDNPalettePage),
                     {u"TKDNReportVcl", u"TKDNPreviewVcl", u"TKDNPrintVcl", u"TQuorvelVcl", u"TKDNWritePDF"});
}

TBytes KDNPaletteBitmap(StringView AName) {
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
