#pragma once
// Number and string text: format settings, Format, integer and float conversion, rounding and the
// string routines of the runtime. Positions of the string routines count from 1.
#include <array>
#include <initializer_list>
#include <vector>

#include "rtl/Exception.h"
#include "rtl/Sets.h"
#include "rtl/Types.h"

namespace kdn {

// Separators, currency and date/time texts used by the conversions. A default-constructed object
// holds the invariant en-US settings. Code that needs other separators makes its own object;
// nothing changes a process-wide setting.
struct TFormatSettings {
  Char DecimalSeparator = u'.';
  Char ThousandSeparator = u',';
  Char ListSeparator = u',';
  String CurrencyString = u"$";
  // Positive amounts: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
  Byte CurrencyFormat = 0;
  // Negative amounts: 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)", 5 "-1$", 6 "1-$", 7 "1$-",
  // 8 "-1 $", 9 "-$ 1", 10 "1 $-", 11 "$ 1-", 12 "$ -1", 13 "1- $", 14 "($ 1)", 15 "(1 $)".
  Byte NegCurrFormat = 0;
  Byte CurrencyDecimals = 2;
  Char DateSeparator = u'/';
  Char TimeSeparator = u':';
  String ShortDateFormat = u"M/d/yyyy";
  String LongDateFormat = u"dddd, mmmm d, yyyy";
  String ShortTimeFormat = u"h:nn AMPM";
  String LongTimeFormat = u"h:nn:ss AMPM";
  String TimeAMString = u"AM";
  String TimePMString = u"PM";
  std::array<String, 12> ShortMonthNames{u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                         u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  std::array<String, 12> LongMonthNames{u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                        u"July",    u"August",   u"September", u"October", u"November", u"December"};
  // Sunday first.
  std::array<String, 7> ShortDayNames{u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
  std::array<String, 7> LongDayNames{u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                     u"Thursday", u"Friday", u"Saturday"};
  // Two-digit years fall within this many years before or after the current year.
  Word TwoDigitYearCenturyWindow = 50;

  // The en-US settings (also what a default-constructed object holds).
  static const TFormatSettings &Invariant();
};

// The settings the conversions use when none are given: the invariant en-US set. Read-only.
const TFormatSettings &FormatSettings();

// ---- Format

// One argument of Format: an integer, a 64-bit integer, a float, a text, a character or a pointer.
class TVarRec {
 public:
  enum TKind : uint8_t { vtInteger, vtInt64, vtExtended, vtString, vtChar, vtPointer };
  TVarRec(int v) : FKind(vtInteger), FInt(v) {}
  TVarRec(unsigned v) : FKind(vtInt64), FInt(v) {}
  TVarRec(long v) : FKind(vtInt64), FInt(v) {}
  TVarRec(unsigned long v) : FKind(vtInt64), FInt(static_cast<Int64>(v)) {}
  TVarRec(long long v) : FKind(vtInt64), FInt(v) {}
  TVarRec(unsigned long long v) : FKind(vtInt64), FInt(static_cast<Int64>(v)) {}
  TVarRec(double v) : FKind(vtExtended), FFloat(v) {}
  TVarRec(float v) : FKind(vtExtended), FFloat(v) {}
  TVarRec(Char v) : FKind(vtChar), FInt(v) {}
  TVarRec(const Char *v) : FKind(vtString), FString(v ? v : u"") {}
  TVarRec(String v) : FKind(vtString), FString(std::move(v)) {}
  TVarRec(StringView v) : FKind(vtString), FString(v) {}
  // UTF-8 text.
  TVarRec(const char *v);
  TVarRec(const std::string &v);
  TVarRec(const void *v) : FKind(vtPointer), FInt(static_cast<Int64>(reinterpret_cast<uintptr_t>(v))) {}
  TVarRec(std::nullptr_t) : FKind(vtPointer), FInt(0) {}

  TKind Kind() const { return FKind; }
  Int64 AsInt64() const { return FInt; }
  double AsFloat() const { return FFloat; }
  const String &AsString() const { return FString; }

 private:
  TKind FKind;
  Int64 FInt = 0;
  double FFloat = 0;
  String FString;
};
// An argument list kept for a later Format call.
using TVarRecs = std::vector<TVarRec>;

// Formats with the platform's syntax: "%" [index ":"] ["-"] [width] ["." precision] type, where
// index, width and precision may be "*" (taken from the arguments) and type is one of
// d u x X e f g n m p s; "%%" is a percent sign. A bad format or argument raises EConvertError.
String Format(StringView AFormat, std::initializer_list<TVarRec> AArgs);
String Format(StringView AFormat, std::initializer_list<TVarRec> AArgs, const TFormatSettings &AFormatSettings);
String Format(StringView AFormat, const TVarRecs &AArgs);
String Format(StringView AFormat, const TVarRecs &AArgs, const TFormatSettings &AFormatSettings);

// ---- Integers

String IntToStr(Int64 AValue);
// Upper-case hexadecimal with at least ADigits digits; negative values as their 32- or 64-bit
// two's complement.
String IntToHex(Integer AValue, int ADigits);
String IntToHex(Cardinal AValue, int ADigits);
String IntToHex(Int64 AValue, int ADigits);
String IntToHex(uint64_t AValue, int ADigits);
// Decimal, or hexadecimal after "$", "0x" or "x"; leading blanks and a sign are allowed.
// Out of range is a failure (hexadecimal may use all 32 bits: "$FFFFFFFF" is -1).
bool TryStrToInt(StringView S, Integer &AValue);
bool TryStrToInt64(StringView S, Int64 &AValue);
// Raises EConvertError "'S' is not a valid integer value".
Integer StrToInt(StringView S);
Int64 StrToInt64(StringView S);
Integer StrToIntDef(StringView S, Integer ADefault);
Int64 StrToInt64Def(StringView S, Int64 ADefault);

// ---- Floats

enum TFloatFormat : uint8_t { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// The general format with 15 significant digits: "0.1", "1E15", "1.5E-7".
String FloatToStr(double AValue);
String FloatToStr(double AValue, const TFormatSettings &AFormatSettings);
// ffGeneral: APrecision significant digits, the shorter notation; ffExponent: APrecision
// significant digits and at least ADigits exponent digits; ffFixed: ADigits decimals; ffNumber:
// ffFixed with thousand separators; ffCurrency: ffNumber in the currency formats.
String FloatToStrF(double AValue, TFloatFormat AFormat, int APrecision, int ADigits);
String FloatToStrF(double AValue, TFloatFormat AFormat, int APrecision, int ADigits,
                   const TFormatSettings &AFormatSettings);
// A number by a mask: '0' digit, '#' optional digit, '.' decimal point, ',' thousand separators,
// "E+" "E-" "e+" "e-" exponent, quoted text, up to three sections ';' (positive, negative, zero).
String FormatFloat(StringView AFormat, double AValue);
String FormatFloat(StringView AFormat, double AValue, const TFormatSettings &AFormatSettings);
// The text must be a number in the settings' decimal separator (no thousand separators);
// surrounding blanks are allowed, and "Inf", "-Inf", "NaN".
bool TryStrToFloat(StringView S, double &AValue);
bool TryStrToFloat(StringView S, double &AValue, const TFormatSettings &AFormatSettings);
// Raises EConvertError "'S' is not a valid floating point value".
double StrToFloat(StringView S);
double StrToFloat(StringView S, const TFormatSettings &AFormatSettings);
double StrToFloatDef(StringView S, double ADefault);
double StrToFloatDef(StringView S, double ADefault, const TFormatSettings &AFormatSettings);

// Rounds halves to the even neighbour: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2.
Int64 Round(double AValue);
// Rounds halves away from zero: 0.5 -> 1, -2.5 -> -3.
Int64 RoundHalfAway(double AValue);
// Round to a 32-bit integer (pixels, device units): past its range the nearest end, NaN 0.
Integer RoundInt(double AValue);
// RoundHalfAway taken to a 32-bit integer as a cast takes it (lengths in device and file units).
Integer RoundI(double AValue);
Int64 Trunc(double AValue);
// A * B / C in 64 bits, rounded half away from zero; -1 when C is 0 or the result does not fit.
Integer MulDiv(Integer A, Integer B, Integer C);

// ---- Strings

// ASCII letters only, as the platform's plain routines do.
String UpperCase(StringView S);
String LowerCase(StringView S);
// The same over bytes (UTF-8 or ASCII names): other bytes are kept.
std::string LowerCase(std::string_view S);
// Every letter (full Unicode case mapping).
String AnsiUpperCase(StringView S);
String AnsiLowerCase(StringView S);
// Without leading and/or trailing characters up to the blank (controls included).
String Trim(StringView S);
String TrimLeft(StringView S);
String TrimRight(StringView S);
// The same as a view into S, without copying.
StringView TrimView(StringView S);
std::string_view TrimView(std::string_view S);
// The 1-based position of ASubStr in S at or after AOffset, 0 when absent.
int Pos(StringView ASubStr, StringView S, int AOffset = 1);
// ACount characters from the 1-based AIndex (clipped to the text).
String Copy(StringView S, int AIndex, int ACount = 0x7FFFFFFF);
// Deletes ACount characters at the 1-based AIndex; inserts ASource before the 1-based AIndex.
void Delete(String &S, int AIndex, int ACount);
void Insert(StringView ASource, String &S, int AIndex);
String StringOfChar(Char C, int ACount);

enum TReplaceFlag : uint8_t { rfReplaceAll, rfIgnoreCase };
using TReplaceFlags = TSet<TReplaceFlag, 2>;
String StringReplace(StringView S, StringView OldPattern, StringView NewPattern, TReplaceFlags Flags);

// Ordinal comparison (<0, 0, >0); the Text forms ignore the case of ASCII letters.
int CompareStr(StringView S1, StringView S2);
int CompareText(StringView S1, StringView S2);
bool SameText(StringView S1, StringView S2);
// Comparison ignoring the case of every letter (Unicode case folding), then ordinal.
int AnsiCompareText(StringView S1, StringView S2);
int AnsiCompareStr(StringView S1, StringView S2);
bool AnsiSameText(StringView S1, StringView S2);
// The text with full Unicode case folding: equal keys for texts that AnsiSameText finds equal.
String FoldCase(StringView S);
bool StartsText(StringView ASubText, StringView AText);
bool EndsText(StringView ASubText, StringView AText);

// 'it''s' for it's.
String QuotedStr(StringView S);
String AnsiQuotedStr(StringView S, Char Quote);
// Removes the quotes and undoubles inner quotes; S unchanged when it does not start with Quote.
String AnsiDequotedStr(StringView S, Char Quote);

// File names ('/' separates folders; a '.' in the last part starts the extension).
String ExtractFileExt(StringView FileName);
String ExtractFileName(StringView FileName);
String ExtractFilePath(StringView FileName);
String ChangeFileExt(StringView FileName, StringView Extension);
bool FileExists(const String &FileName);
bool DeleteFile(const String &FileName);

}  // namespace kdn
