// Barcode texts from documents: any type, any text, any module settings; no crash, no hang.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/KDNBarcode.h"
#include "rtl/Exception.h"
#include "rtl/Unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3 || size > 2048) return 0;
  using namespace kdn;
  TKDNBarcode b;
  b.FType = static_cast<TKDNBarcodeType>(data[0] % 25);
  b.FCheckSum = data[1] & 1;
  b.FCheckSumMethod = (data[1] & 2) ? csmNone : csmModulo10;
  b.FModul = 1 + data[2] % 8;
  b.FRatio = 1.0 + (data[1] >> 2) / 16.0;
  b.SetText(UTF8ToString(std::string_view(reinterpret_cast<const char *>(data + 3), size - 3)));
  try {
    std::vector<int32_t> lines;
    b.DoLines(b.MakeData(), lines);
    b.GetWidth();
  } catch (const Exception &) {
    // Unknown and QR types are refused with the library's exception.
  }
  return 0;
}
