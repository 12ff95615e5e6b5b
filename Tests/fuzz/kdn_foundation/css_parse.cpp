// Style sheets and style attributes from arbitrary bytes: the parser must never crash, hang or
// read a value record as the wrong kind.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/KDNCSSParse.h"
#include "rtl/StringList.h"
#include "rtl/Unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace kdn;
  if (size == 0) return 0;
  bool inlineStyle = data[0] & 1;
  String text = UTF8ToString(std::string_view(reinterpret_cast<const char *>(data + 1), size - 1));
  TStringList errors;
  TStringList lines;
  int indent = 0;
  if (inlineStyle) {
    std::unique_ptr<TKdCSSSelector> sel = KdCSSParseInline(text);
    TKdCSSProperties &p = *sel->FProps;
    (void)p.GetWidth();
    (void)p.GetHeight();
    (void)p.GetMarginLeft();
    (void)p.GetMarginTop();
    (void)p.GetZIndex();
    (void)p.GetMsoRotation();
    (void)p.GetMsoWidthPercent();
    (void)p.GetMsoPositionHorizontal();
    for (int i = 0; i < p.Count(); ++i) (void)CSSPropSizeToPt(p.GetSize(p.Items(i)->PropId));
    sel->DEBUG_Dump(indent, lines);
  } else {
    TKdCSS css;
    TKdCSSParser parser(&css);
    parser.SetErrorList(&errors);
    parser.Parse(text);
    css.DEBUG_Dump(indent, lines);
  }
  return 0;
}
