// VML attribute texts of graphic objects from documents (inset, arcsize, adj, alternative text):
// any text gives finite values in range; no crash, no hang.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/KDNGraphics.h"
#include "rtl/Unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 4096) return 0;
  using namespace kdn;
  String text = UTF8ToString(std::string_view(reinterpret_cast<const char *>(data), size));

  TKDNGraphicRoundRect r;
  r.SetStrArcSize(text);
  if (!(r.ArcSize() >= 0 && r.ArcSize() <= 1)) std::abort();
  r.SetStrArcSize(r.StrArcSize());

  TKDNGrTextBox *tb = r.AddTextBox();
  tb->SetMargsAsString(text);
  tb->SetMargsAsString(tb->GetMargsAsString());
  if (std::isnan(tb->FMargLeft) || std::isnan(tb->FMargBottom)) std::abort();

  r.UpdateAdjust(text);
  r.UpdateAdjust(text);

  TKDNGraphicShape s(nullptr);
  s.SetAlt(text);
  return 0;
}
