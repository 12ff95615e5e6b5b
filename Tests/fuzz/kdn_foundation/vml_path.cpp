// VML paths, shape formula values and value lists from arbitrary bytes: parsing must end, never
// write outside its arrays and never raise.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/KDNGraphicTypes.h"
#include "rtl/Unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace kdn;
  String text = UTF8ToString(std::string_view(reinterpret_cast<const char *>(data), size));
  TKDNGrShapePath path;
  path.SetAsString(text);
  TKDNGrShapePath copy;
  copy.Assign(path);
  TKDNShapeTypeValList list;
  list.SetAsString(text);
  for (int i = 0; i < list.Count(); ++i) (void)EncodeShapeFmlaVal(list.GetItems(i));
  (void)EncodeShapeFmlaVal(DecodeShapeFmlaVal(text, 0));
  return 0;
}
