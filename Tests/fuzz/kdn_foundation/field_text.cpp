// Feeds arbitrary text to the helpers that parse text taken from documents: field switches, report
// parameters, tags, line ends, colour and number text. None of them may raise or misbehave.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/KDNUtils.h"
#include "rtl/Unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace kdn;
  String text = UTF8ToString(std::string_view(reinterpret_cast<const char *>(data), size));
  size_t sink = 0;

  TKDNParameterList params;
  params.AssignField(text);
  params.Assign(text);
  String value;
  sink += params.Find(u"*", value) + params.FindAsteriks(u"upper") + value.size();

  String rest = text, name, tagText, inner;
  int index = 0;
  while (ExtractTaggedText(rest, u"<", u">", name, tagText, inner, index, (sink & 1) != 0)) sink += index;
  rest = text;
  String before;
  for (int guard = 0; guard < 1000 && ExtractTaggedText(rest, before, u"<", u">", name, tagText, inner); ++guard)
    sink += before.size() + inner.size();

  int start = 1, len = 0;
  for (int p; (p = ParaBreakPos(start, text, len)) > 0;) {
    if (p < start) __builtin_trap();  // a caller's loop must advance
    start = p + len;
  }

  rest = text;
  while (!rest.empty()) sink += SplitAtChars(u'(', u')', rest).size() + SplitAtCharExclQuoted(u',', rest).size();
  TKDNIntegerList ints;
  ints.SetAsString(text);
  sink += ints.AsString().size() + RGBStrToColor(text) + HexStrToInt(text) + BinStrToInt(text);
  sink += static_cast<size_t>(XmlStrToFloatDef(text, 0) != 0) + TitleCase(text).size() + ValidateText(text).size();
  TKDNSysOptions options;
  sink += static_cast<size_t>(options.UnitStrToVal(text) > 0);
  sink += KDNUTF8Decode(KDNUTF8Encode(text)).size() + PictureTypeFromExt(text) + UnixExtractFilename(text).size();
  return sink == 0xFFFFFFFF ? 1 : 0;
}
