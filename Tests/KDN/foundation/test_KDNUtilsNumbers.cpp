// Number, unit, colour, paper-size and picture-type helpers, and the shared constant tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "foundation/KDNUtils.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

// Pins the exact results of small conversion helpers for numbers, units, colours and file types,
// and checks that the constant tables agree with the enumerations that index them. Most tests walk
// a local array of inputs and expected results, streaming the input into the failure message so
// that the failing row can be found. The tests share no state and can run in any order. Many rows
// fix what happens at the edges: empty text, values out of range, NaN and truncated data.
TEST(KDNUtilsNumbers, ForkWithinNormalizeSwap) {
  EXPECT_EQ(Fork(5, 1, 10), 5);
  EXPECT_EQ(Fork(-5, 1, 10), 1);
  EXPECT_EQ(Fork(50, 1, 10), 10);
  EXPECT_DOUBLE_EQ(Fork(2.5, 0.0, 1.0), 1.0);
  EXPECT_DOUBLE_EQ(Fork(-0.5, 0.0, 1.0), 0.0);
  EXPECT_TRUE(Within(1, 1, 3));
  EXPECT_TRUE(Within(3, 1, 3));
  EXPECT_FALSE(Within(4, 1, 3));
  EXPECT_FALSE(Within(0.99, 1.0, 3.0));
  int a = 5, b = 2;
  Normalize(a, b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 5);
  // A second call on an ordered pair must leave it alone, so Normalize sorts the two values rather
  // than just exchanging them.
  Normalize(a, b);
  EXPECT_EQ(a, 2);
  Swap(a, b);
  EXPECT_EQ(a, 5);
  double x = 1, y = 2;
  Swap(x, y);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 1);
}

TEST(KDNUtilsNumbers, HexAndBinaryText) {
  // Only text of exactly two hex digits gives a value. One digit, three digits, a foreign
  // character and empty text all give 0, so the result alone cannot tell "00" from bad input.
  struct HexCase {
    StringView Text;
    int Value;
  } hex[] = {{u"fF", 255}, {u"F", 0}, {u"0a", 10}, {u"g0", 0}, {u"123", 0}, {u"", 0}, {u"7E", 126}};
  for (const auto &c : hex) EXPECT_EQ(HexStrToInt(c.Text), c.Value) << StringToUTF8(c.Text);

  // A character other than 0 or 1 still takes up a bit position and counts as 0, so "1x1" reads as
  // 4 + 0 + 1 = 5.
  struct BinCase {
    StringView Text;
    int Value;
  } bin[] = {{u"101", 5}, {u"", 0}, {u"1x1", 5}, {u"0", 0}, {u"10000000", 128}};
  for (const auto &c : bin) EXPECT_EQ(BinStrToInt(c.Text), c.Value) << StringToUTF8(c.Text);
  // The limit is 32 digits, the width of the result: 33 digits give 0, while 32 ones set every bit
  // and read as -1.
  EXPECT_EQ(BinStrToInt(String(33, u'1')), 0);
  EXPECT_EQ(BinStrToInt(String(32, u'1')), -1);
  EXPECT_EQ(BinStrToInt(u"1" + String(31, u'0')), std::numeric_limits<int>::min());

  // A digit count of 0 or 33 is outside the accepted range and falls back to 8 digits. A count too
  // small for the value keeps the low bits, so 255 in 4 digits is 1111.
  struct ToBin {
    int Value, Digits;
    StringView Text;
  } tobin[] = {{5, 0, u"00000101"}, {5, 3, u"101"}, {5, 33, u"00000101"}, {255, 4, u"1111"}, {0, 1, u"0"}};
  for (const auto &c : tobin) EXPECT_EQ(IntToBinStr(c.Value, c.Digits), c.Text) << c.Value << "/" << c.Digits;
  EXPECT_EQ(IntToBinStr(-1, 32), String(32, u'1'));
  // All 32 digits are needed here because the sign of -12345 sits in the top bit; a shorter text
  // would lose it.
  for (int v : {0, 1, 77, 1 << 30, -12345}) EXPECT_EQ(BinStrToInt(IntToBinStr(v, 32)), v);
}

TEST(KDNUtilsNumbers, RomanNumerals) {
  // Zero and negative values have no numeral and give empty text. Thousands simply repeat M, so
  // 4000 becomes MMMM instead of being refused.
  struct Case {
    int Value;
    StringView Text;
  } cases[] = {{1994, u"MCMXCIV"}, {0, u""},          {-5, u""}, {3999, u"MMMCMXCIX"}, {4, u"IV"}, {9, u"IX"},
               {40, u"XL"},        {2024, u"MMXXIV"}, {1, u"I"}, {4000, u"MMMM"}};
  for (const auto &c : cases) EXPECT_EQ(IntToRoman(c.Value), c.Text) << c.Value;
}

TEST(KDNUtilsNumbers, NumericTextAndArithmetic) {
  // Empty text counts as numeric, so a caller that needs at least one digit must check for that
  // itself. Signs and decimal points are refused, as only digits pass.
  EXPECT_TRUE(StrIsNumeric(u""));
  EXPECT_TRUE(StrIsNumeric(u"0123"));
  EXPECT_FALSE(StrIsNumeric(u"12a"));
  EXPECT_FALSE(StrIsNumeric(u"-1"));
  EXPECT_FALSE(StrIsNumeric(u"1.5"));

  EXPECT_EQ(KDNMulDiv(1000000, 1000000, 1000), 1000000000);  // the product does not overflow
  EXPECT_EQ(KDNMulDiv(-7, 3, 2), -10);                       // truncated towards zero
  EXPECT_EQ(KDNMulDiv(7, 3, -2), -10);
  // A zero divisor is reported by an exception, not by a special return value.
  EXPECT_THROW(KDNMulDiv(7, 3, 0), Exception);
  EXPECT_FLOAT_EQ(KDNMulDivF(3.0f, 4.0f, 6.0f), 2.0f);

  // Halves move away from zero, on both sides: 2.5 gives 3 and -2.5 gives -3. The inputs 1.25 and
  // 0.125 are exact in binary, so they are true halves and not values slightly below one.
  struct RoundCase {
    double Value;
    int Decimals;
    double Expected;
  } rounds[] = {{2.5, 0, 3},      {-2.5, 0, -3},    {1.25, 1, 1.3}, {1.24, 1, 1.2},
                {-1.25, 1, -1.3}, {0.125, 2, 0.13}, {7, 2, 7},      {2.4, 0, 2}};
  for (const auto &c : rounds)
    EXPECT_DOUBLE_EQ(RoundToDecimal(c.Value, c.Decimals), c.Expected) << c.Value << "/" << c.Decimals;
}

TEST(KDNUtilsNumbers, SortDoubleArraySortsAscending) {
  // The fixed seed repeats the same sequence of arrays on each run, so a failure can be
  // reproduced.
  std::mt19937 rng(7);
  // Sizes start at 0 to cover empty and one-element arrays. With only 41 possible values, the
  // longer arrays are bound to hold duplicates.
  std::uniform_int_distribution<int> size(0, 60), value(-20, 20);
  for (int round = 0; round < 200; ++round) {
    TDynDoubleArray a(static_cast<size_t>(size(rng)));
    // Quarters are exact in binary, so the arrays can be compared for equality without a
    // tolerance.
    for (double &d : a) d = value(rng) / 4.0;
    TDynDoubleArray expected = a;
    std::sort(expected.begin(), expected.end());
    SortDoubleArray(a);
    ASSERT_EQ(a, expected);
  }
  // Values that do not compare (NaN) must not send the partitioning off the array.
  double nan = std::nan("");
  TDynDoubleArray withNaN{3, nan, 1, nan, 2, nan, -1, 0};
  SortDoubleArray(withNaN);
  TDynDoubleArray numbers;
  int nans = 0;
  // NaN is unequal even to itself, so the array cannot be compared as a whole. The NaNs are
  // counted and the numbers collected, which shows that no element was lost or overwritten.
  for (double d : withNaN) {
    if (std::isnan(d))
      ++nans;
    else
      numbers.push_back(d);
  }
  EXPECT_EQ(nans, 3);
  // The order of the numbers around NaNs is not promised, so they are sorted before the
  // comparison. std::sort may be used only now, because NaN breaks the ordering it requires.
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, (TDynDoubleArray{-1, 0, 1, 2, 3}));

  TDynDoubleArray ascending(1000), descending(1000);
  // One pass fills both arrays: i = 0 puts 0 at the front of ascending and at index 999 of
  // descending.
  for (int i = 0; i < 1000; ++i) ascending[i] = descending[999 - i] = i;
  SortDoubleArray(descending);
  EXPECT_EQ(descending, ascending);
}

TEST(KDNUtilsNumbers, XmlStrToFloatDefUsesThePoint) {
  // The second argument, -1, comes back for text that is not wholly a number. Spaces around the
  // number are accepted, but a space inside it, a comma or trailing letters are not.
  struct Case {
    StringView Text;
    double Expected;
  } cases[] = {{u"1.5", 1.5}, {u" 2.25 ", 2.25}, {u"1,5", -1},  {u"abc", -1}, {u"", -1},     {u"-3e2", -300},
               {u"+4", 4},    {u".5", 0.5},      {u"1.5x", -1}, {u"--1", -1}, {u"1 000", -1}};
  for (const auto &c : cases) EXPECT_EQ(XmlStrToFloatDef(c.Text, -1), c.Expected) << StringToUTF8(c.Text);
}

TEST(KDNUtilsNumbers, CurrencyText) {
  TFormatSettings front;  // "$1"
  front.CurrencyString = u"EUR";
  // This copy is taken after the currency string is set, so both settings use EUR and differ only
  // in the symbol's place and the decimal separator.
  TFormatSettings behind = front;  // "1 EUR"
  behind.CurrencyFormat = 3;
  behind.DecimalSeparator = u',';
  struct Case {
    StringView Text;
    // The rows refer to the settings and do not copy them, so front and behind must be declared
    // before the table and outlive it.
    const TFormatSettings &Settings;
    bool Ok;
    double Value;
  } cases[] = {
      {u"EUR12.5", front, true, 12.5},   {u" EUR 3 ", front, true, 3},
      {u"12.5EUR", front, false, 0},     {u"EURx", front, false, 0},
      {u"12,5 EUR", behind, true, 12.5}, {u"EUR 12,5", behind, false, 0},
      {u"EUR", behind, false, 0},        {u"", front, false, 0},
  };
  for (const auto &c : cases) {
    double v = -1;
    EXPECT_EQ(TryCurrencyStrToFloat(c.Text, v, c.Settings), c.Ok) << StringToUTF8(c.Text);
    // The value is compared only after success; what a failed call leaves in v is not fixed here.
    if (c.Ok) {
      EXPECT_EQ(v, c.Value) << StringToUTF8(c.Text);
    }
  }
  double v = 0;
  EXPECT_TRUE(TryCurrencyStrToFloat(u"$1.25", v));  // the default settings put "$" in front
  EXPECT_EQ(v, 1.25);
}

TEST(KDNUtilsNumbers, ChooseAndChoiceIC) {
  EXPECT_EQ(Choose(u"b", {u"a", u"b"}), 1);
  // Choose gives 0 both for the first entry and for no match, so callers cannot tell them apart.
  // ChoiceIC gives -1 for no match, and takes the list before the text.
  EXPECT_EQ(Choose(u"z", {u"a", u"b"}), 0);
  EXPECT_EQ(Choose(u"B", {u"a", u"b"}), 0);  // case-sensitive
  EXPECT_EQ(ChoiceIC({u"a", u"b"}, u"B"), 1);
  EXPECT_EQ(ChoiceIC({u"a", u"b"}, u"z"), -1);
  static constexpr StringView table[] = {u"left", u"center", u"right"};
  EXPECT_EQ(Choose(u"right", table), 2);
  EXPECT_EQ(ChoiceIC(table, u"CENTER"), 1);
}

TEST(KDNUtilsUnits, EmuConversions) {
  // One point is 12700 EMU, so -635000 / 12700 = -50.
  EXPECT_NEAR(EmuToPts(12700), 1.0, 1e-12);
  EXPECT_NEAR(EmuToPts(-635000), -50.0, 1e-12);
  EXPECT_EQ(PtsToEmu(1), 12700);
  EXPECT_EQ(PtsToEmu(-1), -12700);
  EXPECT_EQ(PtsToEmu(72.5), 920750);
  // Results beyond the int range are held at its limits: 1e9 points would be 1.27e13 EMU. NaN has
  // no nearest limit and becomes 0.
  EXPECT_EQ(PtsToEmu(1e9), std::numeric_limits<int>::max());
  EXPECT_EQ(PtsToEmu(-1e9), std::numeric_limits<int>::min());
  EXPECT_EQ(PtsToEmu(std::nan("")), 0);
  // 635 EMU is 0.05 points, which binary cannot hold exactly, so the way back has to absorb that
  // error to return the same integer.
  for (int emu : {0, 12700, 635, 914400, -25400}) EXPECT_EQ(PtsToEmu(EmuToPts(emu)), emu);
  EXPECT_DOUBLE_EQ(PtToCm(72), 2.54);
  EXPECT_DOUBLE_EQ(CmToPt(2.54), 72);
}

TEST(KDNUtilsUnits, PointsToEachUnitAndBack) {
  // A pica is 12 points.
  struct Case {
    TKDNSysOptDistUnit Unit;
    double Value;  // of 72 points
    // Centimetres and inches show two decimals, the other units one. The label carries its own
    // leading space, so value and label are joined without a separator.
    StringView Text, Label;
  } cases[] = {{asoduPoints, 72, u"72.0", u" pt"},
               {asoduCentimeters, 2.54, u"2.54", u" cm"},
               {asoduMillimeters, 25.4, u"25.4", u" mm"},
               {asoduInches, 1, u"1.00", u" in"},
               {asoduPicas, 6, u"6.0", u" pc"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(int(c.Unit));
    EXPECT_NEAR(PtToUnit(72, c.Unit), c.Value, 1e-12);
    EXPECT_NEAR(UnitToPt(c.Value, c.Unit), 72, 1e-12);
    EXPECT_NEAR(UnitToPt(PtToUnit(13.7, c.Unit), c.Unit), 13.7, 1e-12);
    EXPECT_EQ(PtToUnitStr(72, c.Unit, false), c.Text);
    EXPECT_EQ(PtToUnitStr(72, c.Unit, true), String(c.Text) + String(c.Label));
    EXPECT_EQ(UnitLabel(c.Unit), c.Label);
  }
  EXPECT_DOUBLE_EQ(PtToUnit(12, asoduPicas), 1);
  EXPECT_DOUBLE_EQ(UnitToPt(1, asoduMillimeters), 72 / 25.4);
  // 10 × 2.54 / 72 = 0.3528, shown as 0.35.
  EXPECT_EQ(PtToUnitStr(10, asoduCentimeters, true), u"0.35 cm");
  EXPECT_EQ(PtToUnitStr(-3, asoduPoints, false), u"-3.0");
  EXPECT_EQ(PtToUnitStr(0.25, asoduPoints, false), u"0.3");  // halves of the shown digit round up
}

TEST(KDNUtilsUnits, MatchPaperSize) {
  // Sizes match within a small tolerance: a width of 595.3 still finds A4, whose table width is
  // 595.35. Letter and Ansi A lie so close together that 612.05 x 792.05 could suit either, and
  // the table expects Letter.
  struct Case {
    double W, H;
    TKDNPaperSize Size;
  } cases[] = {{595.3, 842.0, apsA4},       {0, 0, apsCustom},
               {612, 792, apsLetter},       {612.1, 792.1, apsAnsiA},
               {612.05, 792.05, apsLetter}, {792.1, 1224.15, apsAnsiB},
               {842.0, 595.3, apsCustom},  // landscape is not matched
               {612, 1008.6, apsLegal},     {498.95, 708.75, apsEnvelopeB5},
               {600, 800, apsCustom}};
  for (const auto &c : cases) EXPECT_EQ(MatchPaperSize(c.W, c.H), c.Size) << c.W << "x" << c.H;
  // Each row must find itself from its own dimensions, so a new size that lies too close to an
  // existing one would show up here.
  for (const auto &row : KDNDefPaperSizes)
    EXPECT_EQ(MatchPaperSize(row.Width, row.Height), row.Size) << StringToUTF8(row.Name);
}

TEST(KDNUtilsColours, PackingAndOrder) {
  EXPECT_EQ(MakeRGB(0x12, 0x34, 0x56), 0x123456u);
  uint8_t r, g, b;
  // The top byte, 0xFF, is not part of the colour and must not leak into a component.
  SplitRGB(0xFF123456, r, g, b);
  EXPECT_EQ(r, 0x12);
  EXPECT_EQ(g, 0x34);
  EXPECT_EQ(b, 0x56);
  // Red and blue change places and the top byte is cleared, so reversing twice restores only
  // colours whose top byte was 0.
  EXPECT_EQ(RevRGB(0x11223344), 0x00443322u);
  EXPECT_EQ(RevRGB(RevRGB(0x00ABCDEF)), 0x00ABCDEFu);
  // Here red is the lowest byte, the opposite of MakeRGB, and the top byte is the flag. Index
  // takes the low two bytes, green above red, giving 0x2211.
  TRGBRec rec = TRGBRec::FromValue(0x80332211);
  EXPECT_EQ(rec.Red(), 0x11);
  EXPECT_EQ(rec.Green(), 0x22);
  EXPECT_EQ(rec.Blue(), 0x33);
  EXPECT_EQ(rec.Flag, 0x80);
  EXPECT_EQ(rec.Index(), 0x2211);
  EXPECT_EQ(rec.Value(), 0x80332211u);
}

TEST(KDNUtilsColours, DarkerColorStaysInRange) {
  // Each component is multiplied by the factor and held within 0 to 255. In 0x80FF10 doubled, 0x80
  // would be 256 and stops at 0xFF, while 0x10 becomes 0x20. A negative factor gives black.
  struct Case {
    uint32_t Color;
    double Factor;
    uint32_t Expected;
  } cases[] = {{0xFF8001, 0.5, 0x804000},  // 127.5 rounds to the even 128
               {0x80FF10, 2.0, 0xFFFF20}, {0x123456, -1.0, 0x000000},  {0x123456, 1.0, 0x123456},
               {0x123456, 0.0, 0x000000}, {0x010101, 1000.0, 0xFFFFFF}};
  for (const auto &c : cases)
    EXPECT_EQ(DarkerColor(c.Color, c.Factor), c.Expected) << std::hex << c.Color << " x " << c.Factor;
}

TEST(KDNUtilsColours, LighterColor) {
  EXPECT_EQ(LighterColor(0x000000, 0.5), 0x808080u);
  EXPECT_EQ(LighterColor(0x123456, 1.0), 0x123456u);
  EXPECT_EQ(LighterColor(0x123456, 0.0), 0xFFFFFFu);
  // The factor is the share of the old colour and the rest is white: 0x40 gives 64 × 0.5 = 32,
  // plus 127.5 rounded to 128, making 160 or 0xA0.
  EXPECT_EQ(LighterColor(0x400000, 0.5), 0xA08080u);
  EXPECT_EQ(LighterColor(0xFF0000, 0.5), 0x008080u);  // 128 + 128 keeps its low byte
}

TEST(KDNUtilsColours, RGBStrToColor) {
  // Numbers are held within 0 to 255, and one that cannot be read counts as 0 but keeps its place.
  // A lone number lands in the lowest byte, so rgb(7) is 0x000007. The closing bracket may be
  // absent.
  struct Case {
    StringView Text;
    uint32_t Expected;
  } cases[] = {{u"rgb(255,0,128)", 0xFF0080},
               {u"rgb(300,-5,12)", 0xFF000C},
               {u"rgb(1,x,3)", 0x010003},
               {u"rgb( 10, 20, 30)", 0x0A141E},
               {u"rgb(7)", 0x07},
               {u"rgb()", 0},
               {u"rgb(1,2,3", 0x010203}};
  for (const auto &c : cases) EXPECT_EQ(RGBStrToColor(c.Text), c.Expected) << StringToUTF8(c.Text);
}

// The explicit casts are needed because braces do not allow an int to narrow to uint8_t silently.
THLSRec HLS(int h, int l, int s) {
  return THLSRec{uint8_t(h), uint8_t(l), uint8_t(s)};
}
TRGBRec RGB(int r, int g, int b) {
  return TRGBRec{uint8_t(r), uint8_t(g), uint8_t(b), 0};
}

TEST(KDNUtilsColours, HLSOfKnownColours) {
  // The whole hue circle is scaled to one byte, so green is at 85 and blue at 170. Lightness is
  // the middle of the largest and smallest component, (255 + 0) / 2 = 127. Greys have no hue or
  // saturation and get 0 for both.
  struct Case {
    TRGBRec Rgb;
    THLSRec Hls;
  } cases[] = {
      {RGB(0, 0, 0), HLS(0, 0, 0)},           {RGB(255, 255, 255), HLS(0, 255, 0)},
      {RGB(128, 128, 128), HLS(0, 128, 0)},   {RGB(255, 0, 0), HLS(0, 127, 255)},
      {RGB(0, 255, 0), HLS(85, 127, 255)},    {RGB(0, 0, 255), HLS(170, 127, 255)},
      {RGB(255, 0, 255), HLS(214, 127, 255)},  // a negative hue wraps round
  };
  for (const auto &c : cases) {
    THLSRec h = RGBToHLS(c.Rgb);
    // The casts to int make the components print as numbers; a uint8_t would be streamed as a
    // character.
    SCOPED_TRACE(testing::Message() << int(c.Rgb.R) << "," << int(c.Rgb.G) << "," << int(c.Rgb.B));
    EXPECT_EQ(h.H, c.Hls.H);
    EXPECT_EQ(h.L, c.Hls.L);
    EXPECT_EQ(h.S, c.Hls.S);
  }
  // With saturation 0 the hue of 99 has no effect and each component equals the lightness.
  TRGBRec grey = HLSToRGB(HLS(99, 77, 0));
  EXPECT_EQ(grey.R, 77);
  EXPECT_EQ(grey.G, 77);
  EXPECT_EQ(grey.B, 77);
}

// HLS keeps 8 bits per component, so a round trip lands near the colour it started from (within 14
// for every colour of a 5-step grid).
TEST(KDNUtilsColours, HLSRoundTripStaysClose) {
  // The steps 15, 17 and 51 all divide 255, so each component reaches both 0 and 255.
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 17)
      for (int b = 0; b < 256; b += 51) {
        TRGBRec back = HLSToRGB(RGBToHLS(RGB(r, g, b)));
        ASSERT_NEAR(back.R, r, 16) << r << "," << g << "," << b;
        ASSERT_NEAR(back.G, g, 16) << r << "," << g << "," << b;
        ASSERT_NEAR(back.B, b, 16) << r << "," << g << "," << b;
      }
}

TEST(KDNUtilsColours, HSLConversions) {
  struct Case {
    // Hue is in degrees. L is the largest component, not the middle value RGBToHLS uses, and S is
    // the spread relative to it: for 100, 50, 50 that is 50 / 100 × 255 = 127.5, cut to 127.
    int R, G, B, H, S, L;
  } cases[] = {{255, 0, 0, 0, 255, 255},     {0, 255, 0, 120, 255, 255}, {0, 0, 255, 240, 255, 255},
               {255, 0, 255, 300, 255, 255}, {10, 10, 10, 0, 0, 10},     {255, 128, 0, 30, 255, 255},
               {100, 50, 50, 0, 127, 100}};
  for (const auto &c : cases) {
    // -1 is outside the range of each result, so an output that was never written would fail the
    // comparison.
    int h = -1, s = -1, l = -1;
    RGBToHSL(c.R, c.G, c.B, h, s, l);
    EXPECT_EQ(h, c.H) << c.R << "," << c.G << "," << c.B;
    EXPECT_EQ(s, c.S) << c.R << "," << c.G << "," << c.B;
    EXPECT_EQ(l, c.L) << c.R << "," << c.G << "," << c.B;
    int h2, s2, l2;
    RGBToHSL(MakeRGB(uint8_t(c.R), uint8_t(c.G), uint8_t(c.B)), h2, s2, l2);
    EXPECT_EQ(h2, h);
  }
  // These arguments are fractions from 0 to 1, and a lightness of 0.5 gives the pure colour.
  // RGBToHSL uses other scales and another L, so its results cannot be passed straight in.
  EXPECT_EQ(HSLToRGB(0.0, 1.0, 0.5), 0xFF0000u);
  EXPECT_EQ(HSLToRGB(1.0 / 3, 1.0, 0.5), 0x00FF00u);
  EXPECT_EQ(HSLToRGB(2.0 / 3, 1.0, 0.5), 0x0000FFu);
  EXPECT_EQ(HSLToRGB(0.0, 0.0, 0.5), 0x808080u);
  EXPECT_EQ(HSLToRGB(0.0, 1.0, 0.25), 0x800000u);
  // Lightness 0x80 is 128 / 255, slightly above one half, so the smaller components come out as 2
  // × 128 - 255 = 1 instead of 0.
  EXPECT_EQ(HSLToRGB(0x00FF80u), 0xFF0101u);  // packed bytes, 255 standing for 1
  EXPECT_EQ(HSLToRGB(0x000080u), 0x808080u);
}

TEST(KDNUtilsTypes, PictureTypeFromExt) {
  // Case is ignored and one leading dot is optional. Only one dot is removed, so "..png" is
  // unknown.
  struct Case {
    StringView Ext;
    TKDNPictureType Type;
  } cases[] = {{u"JPEG", aptJPG}, {u".pcx", aptUnknown}, {u"bmp", aptBMP}, {u".TIFF", aptTIF},
               {u"", aptUnknown}, {u".jpg", aptJPG},     {u"png", aptPNG}, {u"gif", aptGIF},
               {u".Emf", aptEMF}, {u"wmf", aptWMF},      {u"tif", aptTIF}, {u"..png", aptUnknown}};
  for (const auto &c : cases) EXPECT_EQ(PictureTypeFromExt(c.Ext), c.Type) << StringToUTF8(c.Ext);
}

TEST(KDNUtilsTypes, MagicBytes) {
  struct Case {
    std::vector<uint8_t> Bytes;
    TPruvKnownFiletype Type;
  } cases[] = {
      {{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}, xkftCompound},
      {{0xD0, 0xCF, 0x11, 0xE0, 0xA1}, xkftUnknown},  // shorter than the signature
      {{'P', 'K', 3, 4, 20, 0}, xkftZIP},
      {{'P', 'K', 5, 6}, xkftUnknown},
      {{'{', '\\', 'r', 't', 'f', '1'}, xkftRTF},
      {{'{', '\\', 'r', 't'}, xkftUnknown},
      {{}, xkftUnknown},
  };
  for (const auto &c : cases) {
    TMemoryStream s;
    // An empty vector may return a null data pointer, so nothing is written for it and the stream
    // stays empty.
    if (!c.Bytes.empty()) s.WriteBuffer(c.Bytes.data(), Int64(c.Bytes.size()));
    // Starting away from 0 shows that the check reads from the beginning whatever the current
    // position, and that it leaves the stream at 0, ready for a reader.
    s.SetPosition(1);
    EXPECT_EQ(FileTypeFromMagic(s), c.Type) << c.Bytes.size();
    EXPECT_EQ(s.Position(), 0);
  }
  TMemoryStream png;
  png.WriteBuffer(KDN_MAGIC_PNG.data(), 8);
  EXPECT_TRUE(TestMagic(png, KDN_MAGIC_PNG));
  EXPECT_FALSE(TestMagic(png, KDN_MAGIC_GIF89a));
  EXPECT_TRUE(TestMagic(png, std::span<const uint8_t>()));  // nothing to compare
  TMemoryStream shortStream;
  shortStream.WriteBuffer(KDN_MAGIC_PNG.data(), 3);
  // A stream shorter than the signature is a mismatch and not a read error, even though its three
  // bytes agree, and the position still returns to 0.
  EXPECT_FALSE(TestMagic(shortStream, KDN_MAGIC_PNG));
  EXPECT_EQ(shortStream.Position(), 0);
}

TEST(KDNDefs, Tables) {
  // The enumeration values index this table, so names and values must stay in step. The checks at
  // the start, middle and end catch an entry inserted or removed in only one of them.
  EXPECT_EQ(TST_BorderStr.size(), 191u);
  EXPECT_EQ(TST_BorderStr[stbNil], u"Nil");
  EXPECT_EQ(TST_BorderStr[stbInset], u"Inset");
  EXPECT_EQ(stbApples, 27);
  EXPECT_EQ(TST_BorderStr[stbApples], u"Apples");
  EXPECT_EQ(stbZigZagStitch, 190);
  EXPECT_EQ(TST_BorderStr[stbZigZagStitch], u"ZigZagStitch");
  EXPECT_EQ(TST_BorderStr[stbThreeDEmboss], u"ThreeDEmboss");
  EXPECT_EQ(TST_BorderStr[stbStars3d], u"Stars3d");
  EXPECT_EQ(stbPeopleWaving + 1, stbPeopleHats);
  // Note2 comes before Note1 in the enumeration; putting them in numeric order would shift the
  // names against their values.
  EXPECT_EQ(stbPushPinNote2 + 1, stbPushPinNote1);
  // Comparing each pair catches a name entered twice, which the size check alone would miss.
  for (size_t i = 0; i < TST_BorderStr.size(); ++i)
    for (size_t j = i + 1; j < TST_BorderStr.size(); ++j) ASSERT_NE(TST_BorderStr[i], TST_BorderStr[j]);

  // The length is passed explicitly, so the two-character entries need no terminating zero.
  EXPECT_EQ(std::string(HexStrs255[0xAB].data(), 2), "AB");
  EXPECT_EQ(std::string(HexStrs255[0x0F].data(), 2), "0F");
  // Characters that are not hex digits map to 0, the same as '0', so the table cannot be used to
  // validate text.
  for (int c = 0; c < 128; ++c) {
    int expected = (c >= '0' && c <= '9')   ? c - '0'
                   : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                   : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                            : 0;
    EXPECT_EQ(HexCharTable[c], expected) << c;
    EXPECT_EQ(NonPrintableCharMap[c], c == 13 ? 0xB6 : c == 32 ? 0xB7 : c) << c;
  }
  // A row's position must equal its enumeration value, because the lines below index the table
  // directly by paper size.
  for (size_t i = 0; i < KDNDefPaperSizes.size(); ++i) EXPECT_EQ(KDNDefPaperSizes[i].Size, TKDNPaperSize(i));
  EXPECT_EQ(KDNDefPaperSizes[apsEnvelopeB5].Name, u"Envelope  B5");
  EXPECT_EQ(KDNDefPaperSizes[apsA4].Width, 595.35);
  EXPECT_EQ(TKDNClipboardFormatNames[acfMetafile], u"Picture (Windows Metafile)");
  EXPECT_EQ(KDNPictureTypeName[aptUnknown], u"_unknown_");
  EXPECT_EQ(TKDNSysOptDistUnitNames[asoduPicas], u"Picas");
  EXPECT_EQ(KDNStdFontSizes.front(), 8);
  EXPECT_EQ(KDNStdFontSizes.back(), 72);
}

}  // namespace
}  // namespace kdn
