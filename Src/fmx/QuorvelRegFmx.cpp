#include "fmx/QuorvelRegFmx.h"

#include "frontend/KDNPalette.h"
#include "ui/KDNUiRegistry.h"

namespace kdn {

namespace {

// The deliverable carries the pictures of both packages' components under the names without the
// FMX suffix; the report and PDF writer have none here.
constexpr TKDNPaletteMark kMarks[] = {
    {u"TQUORVEL", u"Q", 0x00A2F5},    {u"TKDNPREVIEW", u"Pv", 0x804000},  {u"TKDNPRINT", u"Pr", 0x404040},
    {u"TKDNREPORT", u"Rp", 0x008000}, {u"TKDNWRITEPDF", u"Pd", 0x0000C0},
};

}  // namespace

void RegisterFmx() {
  RegisterComponents(u"KDN", {u"TQuorvelFmx", u"TKDNPreviewFmx", u"TKDNPrintFmx"});
}

TBytes KDNPaletteBitmapFmx(StringView AName) {
  return KDNPaletteBitmapOf(kMarks, AName);
}

}  // namespace kdn
