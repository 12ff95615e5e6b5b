#include "gdi/KDNMetafileLinux.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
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
  // Drawn aside first, on a surface and context of its own covering the picture's box on the
  // device: a picture stopped by a bad record leaves nothing half drawn, and one that puts Cairo
  // into an error (a font the font engine fails on) spoils only that surface, never the canvas.
  cairo_matrix_t m;
  cairo_get_matrix(c, &m);
  double x0 = AX, y0 = AY, x1 = AX + AW, y1 = AY + AH;
  double px[4] = {x0, x1, x0, x1}, py[4] = {y0, y0, y1, y1};
  double dl = 0, dt = 0, dr = 0, db = 0;
  for (int i = 0; i < 4; ++i) {
    cairo_user_to_device(c, &px[i], &py[i]);
    dl = i ? std::min(dl, px[i]) : px[i];
    dr = i ? std::max(dr, px[i]) : px[i];
    dt = i ? std::min(dt, py[i]) : py[i];
    db = i ? std::max(db, py[i]) : py[i];
  }
  // No more than the canvas can show: its own surface's size where it has one.
  cairo_surface_t *target = cairo_get_target(c);
  if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
    dl = std::max(dl, 0.0);
    dt = std::max(dt, 0.0);
    dr = std::min(dr, double(cairo_image_surface_get_width(target)));
    db = std::min(db, double(cairo_image_surface_get_height(target)));
  }
  const double left = std::floor(dl), top = std::floor(dt);
  const double width = std::ceil(dr) - left, height = std::ceil(db) - top;
  if (!(width >= 1 && height >= 1 && width <= 32767 && height <= 32767)) return false;
  cairo_surface_t *aside = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height));
  cairo_surface_set_device_offset(aside, -left, -top);
  cairo_t *ctx = cairo_create(aside);
  cairo_set_matrix(ctx, &m);
  bool played = cairo_surface_status(aside) == CAIRO_STATUS_SUCCESS && cairo_status(ctx) == CAIRO_STATUS_SUCCESS;
  if (played) {
    try {
      KDNPlayEmf(ctx, emf.data(), emf.size(), AX, AY, AW, AH);
    } catch (const EKDNEmfError &) {
      played = false;
    }
  }
  played = played && cairo_status(ctx) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(ctx);
  cairo_surface_flush(aside);
  played = played && cairo_surface_status(aside) == CAIRO_STATUS_SUCCESS;
  if (played) {
    cairo_save(c);
    cairo_set_operator(c, CAIRO_OPERATOR_OVER);
    cairo_new_path(c);
    cairo_rectangle(c, AX, AY, AW, AH);
    cairo_clip(c);
    cairo_identity_matrix(c);
    cairo_set_source_surface(c, aside, 0, 0);
    cairo_paint(c);
    cairo_restore(c);
  }
  cairo_surface_destroy(aside);
  return played;
}

}  // namespace kdn
