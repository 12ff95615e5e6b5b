#include "gdi/KDNMetafileLinux.h"

#include <cairo.h>

#include <algorithm>
#include <string>

#include "gdi/KDNCanvasLinux.h"
#include "gdi/KDNEmfPlayer.h"
#include "gdi/KDNEmfReader.h"
#include "gdi/KDNImageCodecs.h"
#include "gdi/KDNWmfPlayer.h"
#include "rtl/Streams.h"

namespace kdn {

namespace {

uint32_t U32(const uint8_t *p) {
  return KDNGetU32LE(p);
}
uint16_t U16(const uint8_t *p) {
  return KDNGetU16LE(p);
}
int32_t S32(const uint8_t *p) {
  return static_cast<int32_t>(U32(p));
}
int16_t S16(const uint8_t *p) {
  return static_cast<int16_t>(U16(p));
}

[[noreturn]] void Fail(const char *AReason) {
  throw Exception(std::string("Invalid metafile: ") + AReason);
}

constexpr uint32_t EmrHeader = 1;
constexpr uint32_t EmfSignature = 0x464D4520;  // " EMF"
constexpr size_t EmfHeaderSize = 88;
constexpr uint32_t PlaceableKey = 0x9AC6CDD7;
constexpr size_t PlaceableSize = 22;
constexpr size_t WmfHeaderSize = 18;

// A standard WMF header: memory or disk metafile, 9 words long, version 1 or 3.
bool IsWmfHeader(const uint8_t *p, size_t n) {
  if (n < WmfHeaderSize) return false;
  uint16_t type = U16(p), words = U16(p + 2), version = U16(p + 4);
  return (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
}

}  // namespace

uintptr_t TKDNMetafileLinux::GetHandle() {
  return FData.empty() ? 0 : reinterpret_cast<uintptr_t>(this);
}

void TKDNMetafileLinux::LoadFromStream(TStream *AStream) {
  const Int64 rest = std::max<Int64>(AStream->Size() - AStream->Position(), 0);
  TBytes bytes(static_cast<size_t>(rest));
  if (rest) AStream->ReadBuffer(bytes.data(), rest);
  LoadFromBytes(bytes);
}

void TKDNMetafileLinux::LoadFromBytes(const TBytes &ABytes) {
  const uint8_t *p = ABytes.data();
  const size_t n = ABytes.size();
  bool enhanced = false;
  double w = 0, h = 0;
  if (n >= 4 && U32(p) == EmrHeader) {
    if (n < EmfHeaderSize) Fail("the EMF header is cut short");
    if (U32(p + 40) != EmfSignature) Fail("no EMF signature");
    const uint32_t headerSize = U32(p + 4);
    if (headerSize < EmfHeaderSize || headerSize > n) Fail("bad EMF header size");
    enhanced = true;
    // The frame is in hundredths of a millimetre.
    const int64_t fw = int64_t(S32(p + 32)) - S32(p + 24), fh = int64_t(S32(p + 36)) - S32(p + 28);
    if (fw > 0 && fh > 0) {
      w = fw * 72.0 / 2540.0;
      h = fh * 72.0 / 2540.0;
    }
  } else if (n >= 4 && U32(p) == PlaceableKey) {
    if (n < PlaceableSize) Fail("the placeable header is cut short");
    if (!IsWmfHeader(p + PlaceableSize, n - PlaceableSize)) Fail("no WMF header after the placeable header");
    // The bounding box is in metafile units, Inch of them to the inch.
    const int fw = S16(p + 10) - S16(p + 6), fh = S16(p + 12) - S16(p + 8);
    const uint16_t inch = U16(p + 14);
    if (inch && fw > 0 && fh > 0) {
      w = fw * 72.0 / inch;
      h = fh * 72.0 / inch;
    }
  } else if (!IsWmfHeader(p, n)) {
    Fail("neither EMF nor WMF");
  }
  FData = ABytes;
  FEnhanced = enhanced;
  FFrameWidth = w;
  FFrameHeight = h;
}

bool TKDNMetafileLinux::Play(TKDNCanvasLinux &ACanvas, double AX, double AY, double AW, double AH) const {
  cairo_t *c = ACanvas.Context();
  if (!c || FData.empty() || !(AW > 0 && AH > 0)) return false;
  // A WMF is played as the EMF the recorder makes of it.
  TBytes converted;
  if (!FEnhanced) {
    try {
      converted = KDNWmfToEmf(FData.data(), FData.size());
    } catch (const EKDNEmfError &) {
      return false;
    }
  }
  const TBytes &emf = FEnhanced ? FData : converted;
  // Drawn aside first, with a context of its own: a picture stopped by a bad record leaves nothing
  // half drawn, and one that puts Cairo into an error spoils only that context.
  cairo_save(c);
  cairo_set_operator(c, CAIRO_OPERATOR_OVER);
  cairo_new_path(c);
  cairo_rectangle(c, AX, AY, AW, AH);
  cairo_clip(c);
  cairo_push_group(c);
  cairo_t *aside = cairo_create(cairo_get_group_target(c));
  cairo_matrix_t m;
  cairo_get_matrix(c, &m);
  cairo_set_matrix(aside, &m);
  bool played = true;
  try {
    KDNPlayEmf(aside, emf.data(), emf.size(), AX, AY, AW, AH);
  } catch (const EKDNEmfError &) {
    played = false;
  }
  played = played && cairo_status(aside) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(aside);
  if (played) {
    cairo_pop_group_to_source(c);
    cairo_paint(c);
  } else {
    cairo_pattern_destroy(cairo_pop_group(c));
  }
  cairo_restore(c);
  return played;
}

}  // namespace kdn
