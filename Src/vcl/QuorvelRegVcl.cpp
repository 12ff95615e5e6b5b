#include "vcl/QuorvelRegVcl.h"

#include "frontend/KDNPalette.h"
#include "ui/KDNUiRegistry.h"

namespace kdn {

namespace {

// One picture per component, and one for the writer that no registered class uses.
constexpr TKDNPaletteMark kMarks[] = {
    {u"TKDNREPORTVCL", u"Rp", 0x008000}, {u"TKDNPREVIEWVCL", u"Pv", 0x804000}, {u"TKDNPRINTVCL", u"Pr", 0x404040},
    {u"TQUORVELVCL", u"Q", 0x00A2F5},    {u"TKDNWRITEPDF", u"Pd", 0x0000C0},   {u"TKDNWRITER", u"W", 0x808080},
};

}  // namespace

void Register() {
  RegisterComponents(String(KDNPalettePage),
                     {u"TKDNReportVcl", u"TKDNPreviewVcl", u"TKDNPrintVcl", u"TQuorvelVcl", u"TKDNWritePDF"});
}

TBytes KDNPaletteBitmap(StringView AName) {
  return KDNPaletteBitmapOf(kMarks, AName);
}

}  // namespace kdn
