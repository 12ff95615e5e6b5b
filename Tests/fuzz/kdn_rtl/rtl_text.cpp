// Text that comes from documents and files goes through the runtime's parsers and formatters:
// number, date and delimited text, number and date masks, format strings. The first byte picks the
// routine, the rest is the text (UTF-8).
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "rtl/DateUtils.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

using namespace kdn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const uint8_t pick = data[0];
  const String text = UTF8ToString(std::string_view(reinterpret_cast<const char *>(data + 1), size - 1));
  TFormatSettings comma;
  comma.DecimalSeparator = u',';
  comma.ThousandSeparator = u'.';
  const TFormatSettings &fs = pick & 0x80 ? comma : FormatSettings();
  try {
    switch (pick & 0x0F) {
      case 0: {
        double d = 0;
        Integer i = 0;
        Int64 l = 0;
        TryStrToFloat(text, d, fs);
        TryStrToInt(text, i);
        TryStrToInt64(text, l);
        break;
      }
      case 1: {
        TDateTime d = 0;
        TryStrToDate(text, d, fs);
        TryStrToTime(text, d, fs);
        TryStrToDateTime(text, d, fs);
        break;
      }
      case 2:
        for (double v : {0.0, -1234.5678, 1e300, 5e-324, 0.125}) FormatFloat(text, v, fs);
        break;
      case 3:
        for (double v : {0.0, 45293.5432, -1.25, 2958465.99999}) FormatDateTime(text, v, fs);
        break;
      case 4:
        Format(text, {42, Int64(-7), 3.5, u"s", u'c', nullptr}, fs);
        break;
      case 5: {
        TStringList l;
        l.SetStrictDelimiter(pick & 0x10);
        l.SetDelimitedText(text);
        TStringList back;
        back.SetStrictDelimiter(pick & 0x10);
        back.SetDelimitedText(l.DelimitedText());
        if (back.Count() != l.Count()) __builtin_trap();  // what is written reads back the same
        for (int k = 0; k < l.Count(); ++k)
          if (back[k] != l[k]) __builtin_trap();
        l.SetText(text);
        l.Values(u"a");
        break;
      }
      default: {
        double d = 0;
        // The general text reads back (15 digits round the largest doubles past the range).
        if (TryStrToFloat(text, d, fs) && std::fabs(d) < 1.7e308) {
          double back = 0;
          if (!TryStrToFloat(FloatToStr(d, fs), back, fs)) __builtin_trap();
        }
        break;
      }
    }
  } catch (const Exception &) {
    // Format raises on bad format strings: that is its contract.
  }
  return 0;
}
