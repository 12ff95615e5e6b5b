// VML paths, coordinate sizes and adjust values of shapes from documents, and barcode texts, drawn
// on the raster device and the recording device: any input draws something or nothing, without a
// crash or a hang. Input: "coordsize|adj|path|barcode text".
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "layout/KDNGDIRecorder.h"
#include "layout/KDNGDIWin.h"
#include "model/KDNBarcode.h"
#include "model/KDNGraphics.h"
#include "rtl/Unicode.h"

// Fontconfig keeps a little of its configuration parse unreachable; not ours to free.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 2048) return 0;
  using namespace kdn;
  String text = UTF8ToString(std::string_view(reinterpret_cast<const char *>(data), size));
  String part[4];
  for (int i = 0, from = 0; i < 4; ++i) {
    const size_t bar = i < 3 ? text.find(u'|', from) : String::npos;
    part[i] = text.substr(from, bar == String::npos ? String::npos : bar - from);
    if (bar == String::npos) break;
    from = static_cast<int>(bar) + 1;
  }
  static TKDNGDIWin gdi;
  static TKDNGDIRecorder recorder;
  if (!gdi.Ready()) gdi.SetSize(64, 64);
  recorder.FLogging = false;
  TKDNShapeTypes types;
  TKDNShapeType *type = types.Add(nullptr);
  type->SetCoordSize(part[0]);
  type->Path()->SetAsString(part[2]);
  TKDNGraphicShape shape(type);
  shape.UpdateAdjust(part[1]);
  shape.FWidth = 40;
  shape.FHeight = 30;
  shape.FStrokeWeight = size % 7;
  shape.FLineDashStyle = static_cast<TKDNGrLineDashStyle>(size % 8);
  shape.FLineStyle = static_cast<TKDNGrCompoundLineStyle>(size % 5);
  gdi.DrawShape(2, 2, 1, 1, &shape, false);
  gdi.DrawShape(2, 2, 0.5, 2, &shape, true);
  for (TKDNBarcodeType t : {abctQR, abctEAN13, abct128B, abctUPC_E0}) {
    TKDNGraphicBarcode code(nullptr, t);
    code.FText = part[3];
    recorder.DrawBarcode(0, 0, 60 + static_cast<Integer>(size % 50), 40, &code);
  }
  return 0;
}
