#pragma once
// Spreadsheet-style number-format masks: up to four sections (positive, negative, zero, text) of
// digit placeholders, separators, percent, scaling, scientific notation, literals, colours,
// conditions, and date and time codes.
#include <memory>
#include <vector>

#include "rtl/Sets.h"
#include "rtl/Types.h"

namespace kdn {

enum TMaskEntity : uint8_t {
  meNone,
  meLitteral,
  meString,
  mePlace,
  meSpace,
  meZero,
  meYear2,
  meYear4,
  meMonthDig1,
  meMonthDig2,
  meMonthShort,
  meMonthName,
  meMonthChar,
  meDayDig1,
  meDayDig2,
  meDayShort,
  meDayName,
  meHourDig1,
  meHourDig2,
  meHourDig1AmPm,
  meHourDig2AmPm,
  meHourElapsed,
  meMinuteDig1,
  meMinuteDig2,
  meMinuteElapsed,
  meSecondDig1,
  meSecondDig2,
  meSecondElapsed,
  meStrAmPmUpp,
  meStrAmPmLow,
  meStrap,
  meDecimalPos,
  mePercentPos,
  meFirstDigitPlace,
  meRightIndent
};

enum TMaskFlag : uint8_t { mfGeneral, mfThousand, mfDecimals, mfPercent, mfScientific, mfIsDateTime, mfZero };
using TMaskFlags = TSet<TMaskFlag, 8>;

struct TMaskData {
  TMaskEntity FEntity = meNone;
  String FValue;
  Char FC = 0;
  String FS;
};

using TMaskDataList = std::vector<TMaskData>;

struct TFormatData {
  std::unique_ptr<TMaskDataList> Data;  // nullptr: the section is absent
  uint32_t Color = 0xFF000000u;
  TMaskFlags Flags;
  int32_t DataDecimalPos = -1;
  int32_t DecimalCount = 0;
  int32_t Div1000Cnt = 0;
  // A condition "[<100]": its operator ("<", "<=", "=", ">=", ">", "<>") and value.
  String CondOp;
  double CondValue = 0;
  // Scientific notation: digit placeholders after E, and whether the exponent shows "+".
  int32_t ExpDigits = 0;
  bool ExpPlus = false;
  int32_t IntPlaces = 0;
  // Fractions "# ?/?": placeholders of the numerator and the denominator (or a fixed
  // denominator), whether a whole part comes first, and the literal texts around.
  int32_t FracNum = 0, FracDen = 0, FracFixed = 0;
  bool FracWhole = false;
  String FracPrefix, FracSuffix;
};

class TExcelMask {
 public:
  TExcelMask() = default;
  TExcelMask(const TExcelMask &) = delete;
  TExcelMask &operator=(const TExcelMask &) = delete;

  // Parses a mask; 256 characters or more raise "Format string more than 255 characthers".
  void SetMask(const String &AMask);
  // The number in the section for its sign; FColor becomes that section's colour.
  String FormatNumber(double AValue);
  uint32_t ValueColor(double AValue) const;
  bool IsDateTime() const;
  String FormatNumberNumber(const TFormatData &AData, double AValue) const;
  String FormatNumberDateTime(const TFormatData &AData, double AValue) const;
  // A currency mask for the locale, as the locale writes amounts.
  static String PruvGetCurrencyFormat(const String &AFirst, const String &ASecond);

  String FMask;
  int32_t FIndex = 0;
  TFormatData Formats[4];
  uint32_t FColor = 0xFF000000u;
  bool FHasColor = false;

 private:
  void ClearData();
  void AddMask(int AIndex, const String &ASection);
  // The section a value is formatted in, and whether it is formatted without its sign.
  int SectionOf(double AValue, bool &AAbsolute) const;
};

}  // namespace kdn
