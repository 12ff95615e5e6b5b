// An enhanced metafile of fuzzed bytes played onto a raster canvas, scaled into a box. Bad records
// must end the playing with an error; nothing may crash, hang or read past the input, and the
// canvas must still draw afterwards.
#include <cstddef>
#include <cstdint>

#include "gdi/KDNCanvasLinux.h"
#include "gdi/KDNMetafileLinux.h"

// Fontconfig keeps a little of its configuration parse unreachable; not ours to free.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 65536) return 0;
  using namespace kdn;
  TKDNMetafileLinux m;
  try {
    m.LoadFromBytes(TBytes(data, data + size));
  } catch (const Exception &) {
    return 0;
  }
  TKDNCanvasLinux canvas;
  if (!canvas.SetSurfaceSize(120, 90)) return 0;
  m.Play(canvas, 10, 5, 100, 80);
  // The context is still usable: a later picture is drawn.
  canvas.FillRect(0, 0, 1, 1, 0x123456);
  if ((canvas.Pixels()[0] & 0xFFFFFF) != 0x123456) __builtin_trap();
  return 0;
}
