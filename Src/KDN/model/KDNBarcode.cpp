/*
 * Turns a text into a string of module characters, one for each bar or space, and that string into
 * widths and line values. MakeData is the entry: it sets the module widths, checks the text of
 * digit-only types and hands over to the encoder for FType. An encoder that refuses the text
 * clears FValid and returns an empty string; some also leave the text with its check digit in
 * FTextCS. GetWidth and DoLines read the characters back through OneBarProps, which looks the
 * widths up in FModules, so MakeData has to run before DoLines.
 */
#include "model/KDNBarcode.h"

#include <cmath>
#include <string>

#include "rtl/Exception.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

// The position in the table is the numeric value of the type: KDNBarcodeTypeByName casts the index
// and MakeData indexes by FType. A new type must therefore take the same place here as in the
// enumeration. The flag makes MakeData insist on digits.
const TKDNBarcodeName KDNBarcodeNames[25] = {{u" Unknown ", true},
                                             {u"2_5_interleaved", true},
                                             {u"2_5_industrial", true},
                                             {u"2_5_matrix", true},
                                             {u"Code39", false},
                                             {u"Code39_Extended", false},
                                             {u"Code128A", false},
                                             {u"Code128B", false},
                                             {u"Code128C", false},
                                             {u"Code93", false},
                                             {u"Code93_Extended", false},
                                             {u"MSI", true},
                                             {u"PostNet", true},
                                             {u"Codebar", false},
                                             {u"EAN8", true},
                                             {u"EAN13", true},
                                             {u"UPC_A", true},
                                             {u"UPC_E0", true},
                                             {u"UPC_E1", true},
                                             {u"UPC_Supp2", true},
                                             {u"UPC_Supp5", true},
                                             {u"EAN128A", false},
                                             {u"EAN128B", false},
                                             {u"EAN128C", true},
                                             {u"QR", false}};

const double KDNBarcodeTextWidthAdjust[25] = {1.0, 0.9, 0.5, 0.75, 0.5, 0.5, 0.5, 0.5, 0.75, 0.6, 0.6, 0.6, 0.5,
                                              0.7, 1.0, 1.0, 1.0,  1.0, 1.0, 0.8, 0.8, 0.4,  0.4, 0.6, 1.0};

namespace {

// ---- Tables of the symbologies ----------------------------------------------------------------

// EAN and UPC digits: the widths of the odd-parity (left, set A) pattern, space first.
const char *const EanWidths[10] = {"3211", "2221", "2122", "1411", "1132", "1231", "1114", "1312", "1213", "3112"};
// Indexed by the first digit of the number, which gets no bars of its own; a reader recovers it
// from the sets used for the next six digits.
const char *const Ean13Parity[10] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                     "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};
// UPC-E and the five-digit supplement: E even parity (set B), o odd parity (set A).
const char *const UpcEParity[10] = {"EEEooo", "EEoEoo", "EEooEo", "EEoooE", "EoEEoo",
                                    "EooEEo", "EoooEE", "EoEoEo", "EoEooE", "EooEoE"};
// Two of five: wide (1) and narrow (0) elements of each digit.
const char *const TwoOfFive[10] = {"00110", "10001", "01001", "11000", "00101",
                                   "10100", "01100", "00011", "10010", "01010"};
// Code 39: characters in value order and their nine elements (bar first; 1 wide).
const char16_t Code39Chars[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
// Entry 43 is the start and stop character. It has no counterpart in Code39Chars, so neither a
// text nor the check sum modulo 43 can produce it.
const char *const Code39Patterns[44] = {
    "000110100", "100100001", "001100001", "101100000", "000110001", "100110000", "001110000", "000100101", "100100100",
    "001100100", "100001001", "001001001", "101001000", "000011001", "100011000", "001011000", "000001101", "100001100",
    "001001100", "000011100", "100000011", "001000011", "101000010", "000010011", "100010010", "001010010", "000000111",
    "100000110", "001000110", "000010110", "110000001", "011000001", "111000000", "010010001", "110010000", "011010000",
    "010000101", "110000100", "011000100", "010101000", "010100010", "010001010", "000101010", "010010100" /* "*" */};
// Full-ASCII sequences of codes 0..127 for Code 39 extended; Code 93 extended uses the same
// letters with its own shift characters.
const char *const FullAscii[128] = {
    "%U", "$A", "$B", "$C", "$D", "$E", "$F", "$G", "$H", "$I", "$J", "$K", "$L", "$M", "$N", "$O", "$P", "$Q", "$R",
    "$S", "$T", "$U", "$V", "$W", "$X", "$Y", "$Z", "%A", "%B", "%C", "%D", "%E", " ",  "/A", "/B", "/C", "/D", "/E",
    "/F", "/G", "/H", "/I", "/J", "/K", "/L", "-",  ".",  "/O", "0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",
    "9",  "/Z", "%F", "%G", "%H", "%I", "%J", "%V", "A",  "B",  "C",  "D",  "E",  "F",  "G",  "H",  "I",  "J",  "K",
    "L",  "M",  "N",  "O",  "P",  "Q",  "R",  "S",  "T",  "U",  "V",  "W",  "X",  "Y",  "Z",  "%K", "%L", "%M", "%N",
    "%O", "%W", "+A", "+B", "+C", "+D", "+E", "+F", "+G", "+H", "+I", "+J", "+K", "+L", "+M", "+N", "+O", "+P", "+Q",
    "+R", "+S", "+T", "+U", "+V", "+W", "+X", "+Y", "+Z", "%P", "%Q", "%R", "%S", "%T"};
// Code 93: characters in value order, the shifts ($) (%) (/) (+) written "[", "]", "{", "}".
const char16_t Code93Chars[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%[]{}";
// Runs parallel to Code93Chars, so a character's index there is both its value in the check sums
// and its row here.
const char *const Code93Widths[47] = {"131112", "111213", "111312", "111411", "121113", "121212", "121311", "111114",
                                      "131211", "141111", "211113", "211212", "211311", "221112", "221211", "231111",
                                      "112113", "112212", "112311", "122112", "132111", "111123", "111222", "111321",
                                      "121122", "131121", "212112", "212211", "211122", "211221", "221121", "222111",
                                      "112122", "112221", "122121", "123111", "121131", "311112", "311211", "321111",
                                      "112131", "113121", "211131", "121221", "312111", "311121", "122211"};
// Code 128: the widths of values 0..106 (106 is the stop).
const char *const Code128Widths[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};
// MSI: the four bits of each digit.
const char *const MsiBits[10] = {"0000", "0001", "0010", "0011", "0100", "0101", "0110", "0111", "1000", "1001"};
// PostNet: full (1) and half (0) bars.
const char *const PostNetBars[10] = {"11000", "00011", "00101", "00110", "01001",
                                     "01010", "01100", "10001", "10010", "10100"};
// Codabar: characters and their seven elements (bar first; 1 wide).
const char16_t CodabarChars[] = u"0123456789-$:/.+ABCD";
// Entries 16 to 19 are the letters A to D; Code_Codabar takes 16 as the start and 17 as the stop.
const char *const CodabarPatterns[20] = {"0000011", "0000110", "0001001", "1100000", "0010010", "1000010", "0100001",
                                         "0100100", "0110000", "1001000", "0001100", "0011000", "1000101", "1010001",
                                         "1010100", "0010101", "0011010", "0101001", "0001011", "0001110"};

// The six characters that stand for one FNC1 code inside a text. MakeData and Code_128 strip them
// before testing for digits, and Code_128 turns each occurrence into value 102.
const String Fnc1 = u"&FNC1;";

// There is no range check, and callers index ten-entry tables with the result, so the character
// must already be known to be a digit. MakeData sees to that for the digit-only types.
int Digit(Char c) {
  return c - u'0';
}
// True for an empty string, so an empty text passes the test in MakeData and it is up to the
// encoder's own length check, where it has one, to refuse it.
bool IsDigits(const String &s) {
  for (Char c : s)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// Widths 1..4 as module characters: bars "5".."8", spaces "0".."3".
String FromWidths(const char *widths, bool barFirst) {
  // "3211" with the space first gives "2605": a space of 3, a bar of 2, a space of 1, a bar of 1.
  String out;
  bool bar = barFirst;
  for (const char *p = widths; *p; ++p, bar = !bar) out.push_back(static_cast<Char>((bar ? u'5' : u'0') + (*p - '1')));
  return out;
}

// Wide and narrow elements, bar first: a bar "6"/"5", a space "1"/"0".
String FromWideNarrow(const char *pattern) {
  // "000110100" becomes "505160605". Bars and spaces alternate by position, so only the wide or
  // narrow choice comes from the pattern.
  String out;
  bool bar = true;
  for (const char *p = pattern; *p; ++p, bar = !bar)
    out.push_back(bar ? (*p == '1' ? u'6' : u'5') : (*p == '1' ? u'1' : u'0'));
  return out;
}

// All three sets come from one table. Set A starts with a space, set C has the same widths
// starting with a bar, and any other letter means set B, the widths reversed and starting with a
// space. Digit 0 is "2605" in A, "7150" in C and "0517" in B.
String EanDigit(Char d, char set) {
  const char *w = EanWidths[Digit(d)];
  if (set == 'A') return FromWidths(w, false);
  if (set == 'C') return FromWidths(w, true);
  const char rev[5] = {w[3], w[2], w[1], w[0], 0};
  return FromWidths(rev, false);
}

// Modulo-10 check digit: weights 3, 1, 3 ... from the rightmost digit.
int Modulo10(const String &digits) {
  // Subtracting from 4 flips the weight between 3 and 1. "123456789012" sums to 92 and gives 8; a
  // sum that is already a multiple of ten, such as 60 for "1234567", gives 0 and not 10.
  int sum = 0, weight = 3;
  for (size_t i = digits.size(); i-- > 0;) {
    sum += Digit(digits[i]) * weight;
    weight = 4 - weight;
  }
  return sum % 10 == 0 ? 0 : 10 - sum % 10;
}

}  // namespace

// Case is ignored but blanks are not trimmed. A name without a match gives abctUnknown, for which
// MakeData raises an exception.
TKDNBarcodeType KDNBarcodeTypeByName(const String &AName) {
  String want = LowerCase(AName);
  for (int t = 0; t < 25; ++t)
    if (LowerCase(KDNBarcodeNames[t].Name) == want) return static_cast<TKDNBarcodeType>(t);
  return abctUnknown;
}

TKDNBarcode::TKDNBarcode() = default;

// FModules and FValid are not copied; the next MakeData sets both from the copied settings.
void TKDNBarcode::Assign(const TKDNBarcode &ASource) {
  FText = ASource.FText;
  FTextCS = ASource.FTextCS;
  FModul = ASource.FModul;
  FRatio = ASource.FRatio;
  FType = ASource.FType;
  FCheckSum = ASource.FCheckSum;
  FCheckSumMethod = ASource.FCheckSumMethod;
}

// Both texts start out equal; FTextCS differs only once an encoder has added a check digit.
void TKDNBarcode::SetText(const String &AText) {
  FText = AText;
  FTextCS = AText;
}

void TKDNBarcode::MakeModules() {
  // The limit is written back to FRatio and so outlasts the call: a ratio of 2.0 becomes 2.25 for
  // the matrix type and stays 2.25 when the type is changed afterwards.
  auto limit = [this](double lo, double hi) {
    if (FRatio < lo) FRatio = lo;
    if (FRatio > hi) FRatio = hi;
  };
  switch (FType) {
    case abct2_5_interleaved:
    case abct2_5_industrial:
    case abct39:
    case abct39Extended:
    case abctCodabar:
    case abctEAN8:
    case abctEAN13:
    case abctUPC_A:
    case abctUPC_E0:
    case abctUPC_E1:
    case abctUPC_Supp2:
    case abctUPC_Supp5:
      limit(2.0, 3.0);
      break;
    case abct2_5_matrix:
      limit(2.25, 3.0);
      break;
    // The remaining types use the ratio as it was set.
    default:
      break;
  }
  // The four widths behind the digits of the module characters. FModul 1 with ratio 2 gives 1, 2,
  // 3, 4; with ratio 3 it gives 1, 3, 4, 6, since the third is cut to a whole number (9 / 2).
  FModules[0] = FModul;
  FModules[1] = static_cast<int32_t>(std::nearbyint(FModul * FRatio));  // halves to even
  FModules[2] = FModules[1] * 3 / 2;
  FModules[3] = FModules[1] * 2;
}

String TKDNBarcode::DoCheckSumming(const String &AText) const {
  if (FCheckSumMethod == csmNone) return AText;
  // Modulo10 reads each character as a digit without checking, so anything else has to be stopped
  // here.
  if (!IsDigits(AText)) throw EConvertError(u"'" + AText + u"' is not a valid integer value");
  return AText + static_cast<Char>(u'0' + Modulo10(AText));
}

// ALength counts the digits without the check digit. For EAN-13 it is 12: with FCheckSum on the
// text must have 12 digits and a thirteenth is computed, with it off the text must have 13. A
// wrong length clears FValid, and the caller then returns an empty string.
bool TKDNBarcode::DoChecksum(int ALength) {
  FTextCS = FText;
  // With the check sum off the text must bring its own check digit.
  const int length = FCheckSum ? ALength : ALength + 1;
  FValid = static_cast<int>(FText.size()) == length;
  if (FValid && FCheckSum) FTextCS = DoCheckSumming(FText);
  return FValid;
}

// Three bands of characters, each indexing the same four widths: '0' to '3' are spaces, '5' to '8'
// full bars, 'A' to 'D' half-height bars. The characters between the bands, such as '4' and '9',
// have no meaning and raise the exception. FModules must have been filled by MakeModules.
void TKDNBarcode::OneBarProps(Char ACode, int32_t &AWidth, TfrxBarLineType &ALineType) const {
  if (ACode >= u'0' && ACode <= u'3') {
    AWidth = FModules[ACode - u'0'];
    ALineType = white;
  } else if (ACode >= u'5' && ACode <= u'8') {
    AWidth = FModules[ACode - u'5'];
    ALineType = black;
  } else if (ACode >= u'A' && ACode <= u'D') {
    AWidth = FModules[ACode - u'A'];
    ALineType = black_half;
  } else {
    throw Exception("TKDNBarcode: internal Error");
  }
}

// Writes one value per unit of width: 0 for white, 255 for a full bar, 127 for a half bar. With
// FModules[0] equal to 2, the data "50" becomes 255, 255, 0, 0 and the closing 0.
void TKDNBarcode::DoLines(const String &AData, std::vector<int32_t> &ALines) const {
  ALines.assign(256, 0);
  size_t count = 0;
  for (Char c : AData) {
    int32_t width;
    TfrxBarLineType kind;
    OneBarProps(c, width, kind);
    // This must come before the cast to size_t below, where a negative width would turn into a
    // huge count.
    if (width < 0) width = 0;
    while (count + static_cast<size_t>(width) > ALines.size()) ALines.resize(ALines.size() + 64, 0);
    int32_t value = kind == white ? 0 : (kind == black ? 255 : 127);
    for (int32_t i = 0; i < width; ++i) ALines[count++] = value;
  }
  // Cuts off the unused part of the buffer and keeps one extra 0, so a final bar is still followed
  // by white. The array is therefore one longer than the sum of the widths.
  ALines.resize(count + 1);
  ALines[count] = 0;
}

// Encodes the text anew on each call, so it has the side effects of MakeData on FText, FTextCS,
// FRatio and FValid. A refused text has width 0.
int32_t TKDNBarcode::GetWidth() {
  String data = MakeData();
  int32_t total = 0;
  for (Char c : data) {
    int32_t width;
    TfrxBarLineType kind;
    OneBarProps(c, width, kind);
    total += width;
  }
  return total;
}

String TKDNBarcode::MakeData() {
  // Comes first because the widths depend on FType, FModul and FRatio, any of which may have
  // changed since the last call.
  MakeModules();
  FTextCS = FText;
  if (KDNBarcodeNames[FType].Digits && FType != abctUnknown) {
    // The trimmed text replaces the stored one, because the encoders read FText and count its
    // characters.
    FText = Trim(FText);
    FTextCS = FText;
    String test = FText;
    if (FType == abctEAN128C) {
      // Only the copy loses its FNC1 marks; Code_128 still needs them in FText to place the codes.
      for (size_t p; (p = test.find(Fnc1)) != String::npos;) test.erase(p, Fnc1.size());
    }
    if (!IsDigits(test)) {
      FValid = false;
      return String();
    }
  }
  // Set before the encoder runs, so an encoder without conditions of its own need not touch it and
  // the others clear it on refusal.
  FValid = true;
  switch (FType) {
    case abctEAN8:
      return Code_EAN8();
    case abctEAN13:
      return Code_EAN13();
    case abctUPC_A:
      return Code_UPC_A();
    case abctUPC_E0:
      return Code_UPC_E(false);
    case abctUPC_E1:
      return Code_UPC_E(true);
    case abctUPC_Supp5:
      return Code_Supp5();
    case abctUPC_Supp2:
      return Code_Supp2();
    case abct2_5_interleaved:
      return Code_2_5_interleaved();
    case abct2_5_industrial:
      return Code_2_5_industrial();
    case abct2_5_matrix:
      return Code_2_5_matrix();
    case abct39:
      return Code_39(FText);
    case abct39Extended:
      return Code_39Extended();
    case abct93:
      return Code_93(FText);
    case abct93Extended:
      return Code_93Extended();
    case abct128A:
    case abct128B:
    case abct128C:
    case abctEAN128A:
    case abctEAN128B:
    case abctEAN128C:
      return Code_128();
    case abctMSI:
      return Code_MSI();
    case abctPostNet:
      return Code_PostNet();
    case abctCodabar:
      return Code_Codabar();
    default:
      // Reached for abctUnknown and any other type without an encoder above. This is an exception,
      // unlike an unsuitable text, which only clears FValid.
      throw Exception("TKDNBarcode: wrong BarcodeType");
  }
}

// ---- EAN and UPC ------------------------------------------------------------------------------

String TKDNBarcode::Code_EAN13() {
  // Twelve digits are drawn, six on each side of the centre guard, and the first one only selects
  // the parity row. With FModul 1 and ratio 2 the symbol is 3 + 42 + 5 + 42 + 3 = 95 wide.
  if (!DoChecksum(12)) return String();
  const char *parity = Ean13Parity[Digit(FTextCS[0])];
  String out = u"505";
  for (int i = 1; i <= 6; ++i) out += EanDigit(FTextCS[static_cast<size_t>(i)], parity[i - 1]);
  out += u"05050";
  for (int i = 7; i <= 12; ++i) out += EanDigit(FTextCS[static_cast<size_t>(i)], 'C');
  return out + u"505";
}

// Works like EAN-13 with four digits a side, but the left half stays in set A because there is no
// further digit to convey through parity.
String TKDNBarcode::Code_EAN8() {
  if (!DoChecksum(7)) return String();
  String out = u"505";
  for (int i = 0; i < 4; ++i) out += EanDigit(FTextCS[static_cast<size_t>(i)], 'A');
  out += u"05050";
  for (int i = 4; i < 8; ++i) out += EanDigit(FTextCS[static_cast<size_t>(i)], 'C');
  return out + u"505";
}

// Gives the same bars as EAN-13 with a leading 0, whose parity row is all A; here that digit is
// simply not part of the text.
String TKDNBarcode::Code_UPC_A() {
  if (!DoChecksum(11)) return String();
  String out = u"505";
  for (int i = 0; i < 6; ++i) out += EanDigit(FTextCS[static_cast<size_t>(i)], 'A');
  out += u"05050";
  for (int i = 6; i < 12; ++i) out += EanDigit(FTextCS[static_cast<size_t>(i)], 'C');
  return out + u"505";
}

// The UPC-E check digit is that of the UPC-A number the six digits stand for.
static int UpcECheckDigit(const String &six, bool AE1) {
  int d[6];
  for (int i = 0; i < 6; ++i) d[i] = Digit(six[static_cast<size_t>(i)]);
  std::string a(1, AE1 ? '1' : '0');
  auto dig = [](int v) { return static_cast<char>('0' + v); };
  // The sixth digit tells where the dropped zeros belong. Each branch adds ten digits to the
  // leading 0 or 1, so the sum always runs over eleven. For UPC-E0, "123450" expands to
  // "01200000345", whose weighted sum 35 gives check digit 5.
  if (d[5] <= 2) {
    a += {dig(d[0]), dig(d[1]), dig(d[5]), '0', '0', '0', '0', dig(d[2]), dig(d[3]), dig(d[4])};
  } else if (d[5] == 3) {
    a += {dig(d[0]), dig(d[1]), dig(d[2]), '0', '0', '0', '0', '0', dig(d[3]), dig(d[4])};
  } else if (d[5] == 4) {
    a += {dig(d[0]), dig(d[1]), dig(d[2]), dig(d[3]), '0', '0', '0', '0', '0', dig(d[4])};
  } else {
    a += {dig(d[0]), dig(d[1]), dig(d[2]), dig(d[3]), dig(d[4]), '0', '0', '0', '0', dig(d[5])};
  }
  return Modulo10(Latin1ToString(a));
}

String TKDNBarcode::Code_UPC_E(bool AE1) {
  FTextCS = FText;
  // Six digits when the check digit is to be computed, seven when the text brings it.
  const size_t length = FCheckSum ? 6 : 7;
  FValid = FText.size() == length;
  if (!FValid) return String();
  if (FCheckSum) FTextCS = FText + static_cast<Char>(u'0' + UpcECheckDigit(FText, AE1));
  // The seventh digit is not drawn; it lives in the choice of sets for the other six. Check digit
  // 5 selects "EooEEo", hence sets B, A, A, B, B, A.
  const char *parity = UpcEParity[Digit(FTextCS[6])];
  String out = u"505";
  for (int i = 0; i < 6; ++i) {
    // UPC-E1 uses the opposite parity throughout, which is how a reader tells it from UPC-E0: the
    // same check digit 5 gives A, B, B, A, A, B.
    const bool even = (parity[i] == 'E') != AE1;
    out += EanDigit(FTextCS[static_cast<size_t>(i)], even ? 'B' : 'A');
  }
  return out + u"050505";
}

String TKDNBarcode::Code_Supp5() {
  FValid = FText.size() == 5;
  if (!FValid) return String();
  int sum = 0;
  // Weights 3, 9, 3, 9, 3 from the left: "12345" sums to 81, so the check value is 1. It shapes
  // the parity whether or not FCheckSum is set; the flag only decides if the digit appears in
  // FTextCS.
  for (int i = 0; i < 5; ++i) sum += Digit(FText[static_cast<size_t>(i)]) * (i % 2 == 0 ? 3 : 9);
  const int check = sum % 10;
  FTextCS = FCheckSum ? FText + static_cast<Char>(u'0' + check) : FText;
  // Each row of the table begins with E, and skipping that letter leaves the five needed here.
  // Check value 1 turns "EEoEoo" into "EoEoo", that is B, A, B, A, A.
  const char *parity = UpcEParity[check] + 1;
  String out = u"506";
  for (int i = 0; i < 5; ++i) {
    // A narrow space and a narrow bar separate the digits; the supplement has no closing guard.
    if (i > 0) out += u"05";
    out += EanDigit(FText[static_cast<size_t>(i)], parity[i] == 'E' ? 'B' : 'A');
  }
  return out;
}

String TKDNBarcode::Code_Supp2() {
  FValid = FText.size() == 2;
  if (!FValid) return String();
  const int value = Digit(FText[0]) * 10 + Digit(FText[1]);
  static const char *const parities[4] = {"oo", "oE", "Eo", "EE"};
  // The remainder by 4 picks the sets: 53 leaves 1, so the 5 is drawn in set A and the 3 in set B.
  const char *parity = parities[value % 4];
  if (FCheckSum) {
    // This digit goes into FTextCS only and has no effect on the bars. For "53" it is 5 * 9 + 3 *
    // 3 = 54, so 4.
    int sum = Digit(FText[0]) * 9 + Digit(FText[1]) * 3;
    FTextCS = FText + static_cast<Char>(u'0' + sum % 10);
  }
  String out = u"506";
  out += EanDigit(FText[0], parity[0] == 'E' ? 'B' : 'A');
  out += u"05";
  out += EanDigit(FText[1], parity[1] == 'E' ? 'B' : 'A');
  return out;
}

// ---- Two of five ------------------------------------------------------------------------------

String TKDNBarcode::Code_2_5_interleaved() {
  String digits = FText;
  // Digits are drawn in pairs, so a check digit is added only where it makes the count even; a
  // text of even length is drawn without one.
  if (FCheckSum && digits.size() % 2 == 1) digits += static_cast<Char>(u'0' + Modulo10(digits));
  FTextCS = digits;
  String out = u"5050";
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    // The first digit of a pair sets the bars and the second the spaces between them. "12"
    // combines 10001 and 01001 into "6051505061".
    const char *a = TwoOfFive[Digit(digits[i])];
    const char *b = TwoOfFive[Digit(digits[i + 1])];
    for (int k = 0; k < 5; ++k) {
      out.push_back(a[k] == '1' ? u'6' : u'5');
      out.push_back(b[k] == '1' ? u'1' : u'0');
    }
  }
  return out + u"605";
}

// Only the bars carry data and each space is narrow: digit 1, 10001, becomes "6050505060".
// FCheckSum is not consulted, so a check digit has to be part of the text.
String TKDNBarcode::Code_2_5_industrial() {
  // Wide bars as wide bars, so that start and stop follow the ratio like the digits.
  String out = u"606050";
  for (Char c : FText)
    for (const char *p = TwoOfFive[Digit(c)]; *p; ++p) out += *p == '1' ? u"60" : u"50";
  return out + u"605060";
}

// Here the spaces carry data as well, so a digit takes three bars and two spaces, then a narrow
// space that parts it from the next. Digit 1 becomes "605060". The start and stop open with the
// third module width, which no digit uses.
String TKDNBarcode::Code_2_5_matrix() {
  String out = u"705050";
  for (Char c : FText) {
    const char *p = TwoOfFive[Digit(c)];
    for (int k = 0; k < 5; ++k) {
      bool bar = k % 2 == 0;
      out.push_back(bar ? (p[k] == '1' ? u'6' : u'5') : (p[k] == '1' ? u'1' : u'0'));
    }
    out.push_back(u'0');
  }
  return out + u"70505";
}

// ---- Code 39 and Code 93 ----------------------------------------------------------------------

String TKDNBarcode::Code_39(const String &AText) {
  // A pattern begins and ends with a bar, so each character but the last needs a narrow space
  // after it.
  String out = FromWideNarrow(Code39Patterns[43]) + u"0";
  int sum = 0;
  for (Char c : AText) {
    const Char *p = std::char_traits<Char>::find(Code39Chars, 43, c);
    // Characters outside the set, lower-case letters among them, are left out of both the bars and
    // the sum, and the barcode stays valid.
    if (!p) continue;
    int value = static_cast<int>(p - Code39Chars);
    sum += value;
    out += FromWideNarrow(Code39Patterns[value]) + u"0";
  }
  // "AB" has the values 10 and 11, sum 21, so the check character is L. It is drawn but not added
  // to FTextCS.
  if (FCheckSum) out += FromWideNarrow(Code39Patterns[sum % 43]) + u"0";
  return out + FromWideNarrow(Code39Patterns[43]);
}

String TKDNBarcode::Code_39Extended() {
  String text;
  // Codes from 128 up have no sequence and are dropped. The others grow to one or two characters,
  // such as "+A" for "a", and the check sum in Code_39 counts both.
  for (Char c : FText)
    if (c < 128) text += Latin1ToString(FullAscii[c]);
  return Code_39(text);
}

String TKDNBarcode::Code_93(const String &AText) {
  std::vector<int> values;
  for (Char c : AText) {
    const Char *p = std::char_traits<Char>::find(Code93Chars, 47, c);
    // Unlike Code_39, one unknown character refuses the whole text.
    if (!p) {
      FValid = false;
      return String();
    }
    values.push_back(static_cast<int>(p - Code93Chars));
  }
  // Weights run 1, 2, 3 ... from the rightmost value and start again at 1 after maxWeight.
  auto weighted = [&](int maxWeight) {
    int sum = 0, weight = 1;
    for (size_t i = values.size(); i-- > 0;) {
      sum += values[i] * weight;
      if (++weight > maxWeight) weight = 1;
    }
    return sum % 47;
  };
  // The order matters: the second check character also covers the first, which by then is the last
  // value. For "A", value 10, the first is 10 and the second 10 * 1 + 10 * 2 = 30. Both are drawn
  // whatever FCheckSum says.
  values.push_back(weighted(20));
  values.push_back(weighted(15));
  std::string widths = "111141";
  for (int v : values) widths += Code93Widths[v];
  widths += "1111411";
  String out;
  // The start and each character have six widths, an even number, so bars fall on even positions
  // throughout. The stop has a seventh so that the symbol ends with a bar.
  for (size_t i = 0; i < widths.size(); ++i)
    out.push_back(static_cast<Char>(i % 2 == 0 ? u'5' + (widths[i] - '1') : u'0' + (widths[i] - '1')));
  return out;
}

String TKDNBarcode::Code_93Extended() {
  String text;
  for (Char c : FText) {
    if (c >= 128) continue;
    const char *seq = FullAscii[c];
    // The shifts of Code 93 stand where Code 39 writes "$", "%", "/" and "+" as a prefix.
    if (seq[1] != 0) {
      // For example "a", "+A" in the table, is passed on as "}A". A literal "+" is "/K" there and
      // becomes "{K", so it cannot be confused with a shift.
      Char shift = seq[0] == '$' ? u'[' : seq[0] == '%' ? u']' : seq[0] == '/' ? u'{' : u'}';
      text.push_back(shift);
      text.push_back(static_cast<Char>(seq[1]));
    } else {
      text.push_back(static_cast<Char>(seq[0]));
    }
  }
  return Code_93(text);
}

// ---- Code 128 ---------------------------------------------------------------------------------

String TKDNBarcode::Code_128() {
  const bool ean = FType == abctEAN128A || FType == abctEAN128B || FType == abctEAN128C;
  const bool setC = FType == abct128C || FType == abctEAN128C;
  const bool setA = FType == abct128A || FType == abctEAN128A;
  // The start value tells the reader which set follows, and it also enters the check sum.
  const int start = setA ? 103 : (setC ? 105 : 104);
  std::vector<int> values{start};
  String text = FText;
  if (ean) {
    // FNC1 straight after the start is what marks the symbol as EAN-128.
    values.push_back(102);
    if (FCheckSum) {
      // The modulo-10 digit is computed over the digits alone, with the FNC1 marks taken out, but
      // is appended to the text that still has them.
      String plain = text;
      for (size_t p; (p = plain.find(Fnc1)) != String::npos;) plain.erase(p, Fnc1.size());
      // A text that is not all digits cannot carry a modulo-10 digit: no barcode.
      if (!IsDigits(plain)) {
        FValid = false;
        return String();
      }
      text += static_cast<Char>(u'0' + Modulo10(plain));
      FTextCS = text;
    }
  }
  // Split into FNC1 codes and characters.
  size_t i = 0;
  String pending;  // digits of set C waiting for their pair
  auto flushDigits = [&]() {
    // Set C encodes two digits per value, so an odd run gets a leading zero: "123" is sent as 01
    // and 23.
    if (pending.size() % 2 == 1) pending.insert(pending.begin(), u'0');
    for (size_t k = 0; k + 1 < pending.size(); k += 2) {
      int v = Digit(pending[k]) * 10 + Digit(pending[k + 1]);
      if (v < 0 || v > 99) v = 0;
      values.push_back(v);
    }
    pending.clear();
  };
  while (i < text.size()) {
    if (text.compare(i, Fnc1.size(), Fnc1) == 0) {
      // Digits waiting from before the FNC1 must go out first; otherwise they would land behind it
      // or pair up with digits from the next field.
      if (setC) flushDigits();
      values.push_back(102);
      i += Fnc1.size();
      continue;
    }
    Char c = text[i++];
    if (setC) {
      // A character that is not a digit takes its place as 0, which keeps the pairing of those
      // around it.
      pending.push_back(c >= u'0' && c <= u'9' ? c : u'0');
    } else {
      int v = 0;  // a character outside the set counts as a blank
      if (setA && c >= 32 && c <= 95) v = c - 32;
      if (!setA && c >= 32 && c <= 127) v = c - 32;
      values.push_back(v);
    }
  }
  // The last run has no FNC1 after it to send it out, and it must be in the list before the sum is
  // taken.
  if (setC) flushDigits();
  // The start value counts once and each later value is multiplied by its position. Set C with
  // "1234" gives 105 + 12 * 1 + 34 * 2 = 185, so the check value is 82. It is added regardless of
  // FCheckSum, which governs only the modulo-10 digit.
  int sum = values[0];
  for (size_t k = 1; k < values.size(); ++k) sum += values[k] * static_cast<int>(k);
  values.push_back(sum % 103);
  std::string widths;
  for (int v : values) widths += Code128Widths[v];
  widths += Code128Widths[106];
  String out;
  for (size_t k = 0; k < widths.size(); ++k)
    out.push_back(static_cast<Char>(k % 2 == 0 ? u'5' + (widths[k] - '1') : u'0' + (widths[k] - '1')));
  return out;
}

// ---- MSI, PostNet, Codabar --------------------------------------------------------------------

String TKDNBarcode::Code_MSI() {
  auto digitPattern = [](int d) {
    String s;
    // Each bit is one bar and one space, wide bar with narrow space for 1 and the reverse for 0,
    // so both take the same width.
    for (const char *p = MsiBits[d]; *p; ++p) s += *p == '1' ? u"60" : u"51";
    return s;
  };
  String out = u"60";
  int sum = 0;
  int pos = 0;
  for (size_t i = FText.size(); i-- > 0; ++pos) {
    int d = Digit(FText[i]);
    // Counting from the right, the first, third, fifth ... digits are doubled and the digits of
    // the product added, so 7 gives 14 and then 5. "1234" sums to 8 + 3 + 4 + 1 = 16, which makes
    // the check digit 4.
    if (pos % 2 == 0) {
      int doubled = d * 2;
      sum += doubled / 10 + doubled % 10;
    } else {
      sum += d;
    }
  }
  for (Char c : FText) out += digitPattern(Digit(c));
  int check = sum % 10 == 0 ? 0 : 10 - sum % 10;
  // The check digit is drawn in each case; FCheckSum is not consulted.
  out += digitPattern(check);
  FTextCS = FText + static_cast<Char>(u'0' + check);
  return out + u"515";
}

String TKDNBarcode::Code_PostNet() {
  String out = u"51";
  auto digit = [&out](int d) {
    // Height carries the data here, not width: 'A' is a bar as narrow as '5' but half high, and
    // the space after it is the same for both.
    for (const char *p = PostNetBars[d]; *p; ++p) out += *p == '1' ? u"51" : u"A1";
  };
  int sum = 0;
  for (Char c : FText) {
    digit(Digit(c));
    sum += Digit(c);
  }
  // The correction digit brings the digit sum to a multiple of ten; readers require it.
  if (FCheckSum) {
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten; digits
    // summing to 15 give 5.
    const int check = (10 - sum % 10) % 10;
    digit(check);
    FTextCS = FText + static_cast<Char>(u'0' + check);
  }
  return out + u"5";
}

String TKDNBarcode::Code_Codabar() {
  // The symbol is framed by A at the start and B at the end, added here and not expected in the
  // text. Letters A to D found in the text are drawn as ordinary characters.
  String out = FromWideNarrow(CodabarPatterns[16]) + u"0";
  for (Char c : FText) {
    const Char *p = std::char_traits<Char>::find(CodabarChars, 20, c);
    // Characters outside the set are skipped without clearing FValid, as in Code_39.
    if (!p) continue;
    out += FromWideNarrow(CodabarPatterns[p - CodabarChars]) + u"0";
  }
  return out + FromWideNarrow(CodabarPatterns[17]);
}

}  // namespace kdn
