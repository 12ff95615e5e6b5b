// Decoded texts come as UTF-8 strings.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <cstring>

#include "model/KDNBarcode.h"
#include "rtl/Exception.h"
#include "rtl/Unicode.h"

using namespace kdn;

namespace {

// Draws the barcode as a string with '1' for each module of a bar and '0' for each module of a
// space, the form in which the expected values are written.
std::string Modules(TKDNBarcode &b) {
  std::vector<int32_t> lines;
  b.DoLines(b.MakeData(), lines);
  std::string s;
  // DoLines ends its list with one extra entry, so 95 modules come as 96 entries and the last is
  // left out. Writing i + 1 < size() rather than subtracting keeps an empty list from wrapping
  // around.
  for (size_t i = 0; i + 1 < lines.size(); ++i) s += lines[i] ? '1' : '0';
  return s;
}

struct ZintCase {
  TKDNBarcodeType type;
  const char16_t *text;
  // Whether the encoder appends the check digit itself. The two EAN-13 entries for 400638133393
  // show both ways: 12 digits with true and 13 digits with false give the same modules.
  bool checksum;
  // Goes into FRatio. The 2 of 5 cases take 3.0, so their wide elements show as runs of three
  // equal modules.
  double ratio;
  const char *modules;
};

// The modules that an independent encoder (zint) draws for the same texts. Codabar texts there
// carry their start and stop characters; UPC-E texts their number system; supplements and
// EAN-8 are written through its EAN symbology.
// clang-format off
const ZintCase kZintCases[] = {
    {abctEAN13, u"590123412345", true, 2.0, "10100010110100111011001100100110111101001110101010110011011011001000010101110010011101000100101"},
    {abctEAN13, u"400638133393", true, 2.0, "10100011010100111010111101111010001001011001101010100001010000101000010111010010000101100110101"},
    {abctEAN13, u"4006381333931", false, 2.0, "10100011010100111010111101111010001001011001101010100001010000101000010111010010000101100110101"},
    {abctEAN8, u"5512345", true, 2.0, "1010110001011000100110010010011010101000010101110010011101000100101"},
    {abctEAN8, u"9638507", true, 2.0, "1010001011010111101111010110111010101001110111001010001001011100101"},
    {abctUPC_A, u"72527270270", true, 2.0, "10101110110010011011000100100110111011001001101010100010011100101101100100010011100101000010101"},
    {abctUPC_A, u"03600029145", true, 2.0, "10100011010111101010111100011010001101000110101010110110011101001100110101110010011101101100101"},
    {abctUPC_E0, u"123456", true, 2.0, "101011001100100110111101001110101110010101111010101"},
    {abctUPC_E0, u"654321", true, 2.0, "101000010101100010011101011110100110110011001010101"},
    {abctUPC_E1, u"123456", true, 2.0, "101001100100100110100001001110101100010000101010101"},
    {abctUPC_Supp5, u"52495", true, 2.0, "10110111001010010011010011101010001011010110001"},
    {abctUPC_Supp2, u"12", true, 2.0, "10110011001010010011"},
    {abctUPC_Supp2, u"53", true, 2.0, "10110110001010100001"},
    {abct39, u"CODE 39", false, 2.0, "10010110110101101101001010110101101001010101100101101101011001010100110101101011011001010101011001011010100101101101"},
    {abct39, u"CODE 39", true, 2.0, "100101101101011011010010101101011010010101011001011011010110010101001101011010110110010101010110010110101101010110010100101101101"},
    {abct39, u"A-1.$/+%", false, 2.0, "100101101101011010100101101001010110110110100101011011001010110101001001001010100100101001010010100100101010010010010100101101101"},
    {abct39Extended, u"Abc+1", false, 2.0, "100101101101011010100101101001010010010101101001011010010100100101101101001010100100101001011010101001101101001010110100101101101"},
    {abct39Extended, u"a@z~", false, 2.0, "100101101101010010100100101101010010110101001001001010011010101101001010010010100110110101010100100100101011010110010100101101101"},
    {abct93, u"CODE93", true, 2.0, "1010111101101000101001011001100101001100100101000010101010000101000101101100110101010111101"},
    {abct93, u"TEST 93-$", true, 2.0, "1010111101101001101100100101101011001101001101110100101000010101010000101001011101110010101000100101001000101010111101"},
    {abct93Extended, u"Abc", true, 2.0, "1010111101101010001001100101101001001001100101101000101101011101010110001010111101"},
    {abct93Extended, u"a~{", true, 2.0, "1010111101001100101101010001110110101101011001110110101000101101011101101110110101010111101"},
    {abct128B, u"Hello 128", true, 2.0, "11010010000110001010001011001000011001010000110010100001000111101011011001100100111001101100111001011101001100110001010001100011101011"},
    {abct128B, u"x", true, 2.0, "1101001000011110010010110110111101100011101011"},
    {abct128C, u"123456", true, 2.0, "11010011100101100111001000101100011100010110100011011101100011101011"},
    {abct128C, u"00998877", true, 2.0, "1101001110011011001100101110111101111001001011110111010110111010001100011101011"},
    {abct2_5_interleaved, u"123456", false, 3.0, "101011101000101011100011101110100010100011101000111000101011101"},
    {abct2_5_interleaved, u"12345", true, 3.0, "101011101000101011100011101110100010100011101011101000100011101"},
    {abct2_5_industrial, u"1234", false, 3.0, "1110111010111010101011101011101010111011101110101010101011101011101110101110"},
    {abct2_5_matrix, u"1234", false, 3.0, "111101010111010111010001011101110001010101110111011110101"},
    {abctMSI, u"1234", true, 2.0, "1101001001001101001001101001001001101101001101001001001101001001001"},
    {abctMSI, u"80523", true, 2.0, "1101101001001001001001001001001101001101001001101001001001101101001101001001001"},
    {abctCodabar, u"1234", false, 2.0, "1011001001010101100101010010110110010101010110100101001001011"},
    {abctCodabar, u"40156-$:/.+", false, 2.0, "101100100101011010010101010011010101100101101010010100101011010100110101011001010110101101101101101011011011011010101101101101001001011"},
    // GS1-128 there (data "[00]123456789012345675", "[10]1234", "[10]A1B2", "[21]ABC-12", "[10]AB12"),
    // which picks set C for the digits-only data and set B for the others; without the check sum, as
    // the modulo-10 digit appended here is no part of GS1-128.
    {abctEAN128C, u"00123456789012345675", false, 2.0, "110100111001111010111011011001100101100111001000101100011100010110110000101001101111011010110011100100010110001110001011011000010010101101110001100011101011"},
    {abctEAN128C, u"101234", false, 2.0, "1101001110011110101110110010001001011001110010001011000110111101101100011101011"},
    {abctEAN128B, u"10A1B2", false, 2.0, "1101001000011110101110100111001101001110110010100011000100111001101000101100011001110010110001001001100011101011"},
    {abctEAN128B, u"21ABC-12", false, 2.0, "11010010000111101011101100111001010011100110101000110001000101100010001000110100110111001001110011011001110010110010000101100011101011"},
    {abctEAN128B, u"10AB12", false, 2.0, "1101001000011110101110100111001101001110110010100011000100010110001001110011011001110010111101010001100011101011"},
};
// clang-format on

}  // namespace

// Encodes each text with a fresh barcode, so that no setting is left over from the case before,
// and compares module by module.
TEST(Barcode, ModulesAgreeWithAnIndependentEncoder) {
  for (const ZintCase &c : kZintCases) {
    TKDNBarcode b;
    b.FType = c.type;
    b.FCheckSum = c.checksum;
    b.FRatio = c.ratio;
    b.SetText(c.text);
    EXPECT_EQ(Modules(b), c.modules) << StringToUTF8(KDNBarcodeNames[c.type].Name) << " " << StringToUTF8(c.text);
    // FValid is read after Modules has run MakeData, as it tells about the text just encoded.
    EXPECT_TRUE(b.FValid);
  }
}

// PostNet carries its data in bar heights, so the test reads the data string itself rather than a
// list of equal bars.
TEST(Barcode, PostNetBarsAndCorrectionDigit) {
  TKDNBarcode b;
  b.FType = abctPostNet;
  b.SetText(u"12345");
  String data = b.MakeData();
  std::string bars;
  // In the data string '5' is a full bar and 'A' a half one. The spaces between them are dropped,
  // which leaves 1 + 6 * 5 + 1 = 32 letters.
  for (Char c : data)
    if (c == u'5' || c == u'A') bars += c == u'5' ? 'F' : 'H';
  // Frame bar, five digits, the correction digit 5, frame bar.
  EXPECT_EQ(bars, "FHHHFFHHFHFHHFFHHFHHFHFHFHHFHFHF");
  // The digits add up to 15, and the correction digit 5 brings them to 20, a multiple of ten.
  // TextCS includes that digit while Text stays as it was set.
  EXPECT_EQ(b.TextCS(), u"123455");
  EXPECT_EQ(b.Text(), u"12345");
}

// An unfit text is reported through FValid and not by an exception. With the check sum on, EAN-13
// wants 12 digits and refuses 11 or 13; with it off, it wants 13 and refuses 12.
TEST(Barcode, ValidityAndCheckDigits) {
  struct Case {
    TKDNBarcodeType type;
    const char16_t *text;
    bool checksum;
    bool valid;
    // What TextCS must return. For 590123412345 the weights 1 and 3 give 17 + 3 * 22 = 83, so the
    // digit 7 is appended. In 12&FNC1;34 the FNC1 mark is skipped: 1 + 3 * 2 + 3 + 3 * 4 = 22
    // gives 8. An invalid text comes back unchanged.
    const char16_t *withCheck;
  } cases[] = {
      {abctEAN13, u"590123412345", true, true, u"5901234123457"},
      {abctEAN13, u"59012341234", true, false, u"59012341234"},
      {abctEAN13, u"5901234123457", true, false, u"5901234123457"},
      {abctEAN13, u"5901234123457", false, true, u"5901234123457"},
      {abctEAN13, u"590123412345", false, false, u"590123412345"},
      {abctEAN13, u"59012341234x", true, false, u"59012341234x"},
      {abctUPC_Supp5, u"1234", true, false, u"1234"},
      {abctEAN128C, u"12&FNC1;34", true, true, u"12&FNC1;348"},
      {abctEAN128B, u"AB12", true, false, u"AB12"},  // no modulo-10 digit for letters: no barcode
      {abct93, u"abc", true, false, u"abc"},         // lower case is not in the table
      {abct2_5_interleaved, u"123", true, true, u"1236"},
  };
  for (const auto &c : cases) {
    TKDNBarcode b;
    b.FType = c.type;
    b.FCheckSum = c.checksum;
    b.SetText(c.text);
    String data;
    EXPECT_NO_THROW(data = b.MakeData()) << StringToUTF8(c.text);
    EXPECT_EQ(b.FValid, c.valid) << StringToUTF8(c.text);
    // A refused text yields empty data. Code 93 is left out of this check, so nothing is asserted
    // here about its data.
    if (!c.valid && c.type != abct93) {
      EXPECT_TRUE(data.empty());
    }
    EXPECT_EQ(b.TextCS(), c.withCheck) << StringToUTF8(c.text);
    EXPECT_EQ(b.Text(), c.text);  // the text itself never changes
  }
}

// Follows the widths from the data string over the module table to the list of lines. The barcode
// is reused on purpose, so each block depends on the fields set before it.
TEST(Barcode, Widths) {
  TKDNBarcode b;
  b.SetText(u"590123412345");
  // A fresh barcode encodes as EAN-13: 3 + 6 * 4 + 5 + 6 * 4 + 3 = 59 bars and spaces. They cover
  // 3 + 42 + 5 + 42 + 3 = 95 modules.
  EXPECT_EQ(b.MakeData().size(), 59u);
  EXPECT_EQ(b.GetWidth(), 95);
  // The module string digits stand for the four module widths.
  b.FModul = 2;
  // The table does not follow FModul or FRatio by itself; MakeModules has to run after either
  // changes.
  b.MakeModules();
  EXPECT_EQ(b.FModules, (std::array<int32_t, 4>{2, 4, 6, 8}));
  b.FType = abct39;
  b.FModul = 1;
  b.FRatio = 1.5;
  b.MakeModules();
  // MakeModules writes the raised ratio back into the field, which is why FRatio is set to 1.5
  // again below for Code 128.
  EXPECT_EQ(b.FRatio, 2.0);  // raised for Code 39
  b.FType = abct128B;
  b.FRatio = 1.5;
  b.MakeModules();
  EXPECT_EQ(b.FRatio, 1.5);     // kept for Code 128
  EXPECT_EQ(b.FModules[1], 2);  // 1.5 rounds to the even 2
  b.FRatio = 2.5;
  b.MakeModules();
  EXPECT_EQ(b.FModules[1], 2);  // 2.5 rounds to the even 2 as well
  std::vector<int32_t> lines;
  // Each '5' is a one-module bar (255) and '0' a one-module space (0). The final 0 is the extra
  // entry that Modules leaves out.
  b.DoLines(u"505", lines);
  EXPECT_EQ(lines, (std::vector<int32_t>{255, 0, 255, 0}));
  // A half bar is told from a full one by the value 127. The list is replaced and not extended: it
  // held four entries and now holds three.
  b.DoLines(u"5A", lines);
  EXPECT_EQ(lines, (std::vector<int32_t>{255, 127, 0}));
  std::vector<int32_t> big;
  // The list grows with the data: 300 characters of one module each give 300 entries and the
  // closing one.
  b.DoLines(String(300, u'5'), big);
  EXPECT_EQ(big.size(), 301u);
  // A letter that stands for no bar or space raises an exception instead of being skipped.
  EXPECT_THROW(b.DoLines(u"5X", lines), Exception);
}

// A name that is not found gives abctUnknown and no exception. The table spells Codabar as
// "codebar", so callers must use that spelling.
TEST(Barcode, TypesByNameAndErrors) {
  EXPECT_EQ(KDNBarcodeTypeByName(u"ean13"), abctEAN13);
  EXPECT_EQ(KDNBarcodeTypeByName(u"Codabar"), abctUnknown);
  EXPECT_EQ(KDNBarcodeTypeByName(u"codebar"), abctCodabar);
  TKDNBarcode b;
  b.FType = abctQR;
  // A type that MakeData cannot encode throws, unlike a text that does not fit its type, which
  // just clears FValid.
  EXPECT_THROW(b.MakeData(), Exception);
  b.FType = abctUnknown;
  EXPECT_THROW(b.MakeData(), Exception);
  TKDNBarcode copy;
  b.FType = abct39;
  b.SetText(u"X");
  b.FModul = 3;
  // The source has been through two failed MakeData calls by now; type, text and module width set
  // afterwards must still reach the copy.
  copy.Assign(b);
  EXPECT_EQ(copy.FType, abct39);
  EXPECT_EQ(copy.Text(), u"X");
  EXPECT_EQ(copy.FModul, 3);
}

// Code 39 drops the characters it lacks, so "aA1b" is encoded as "A1". Code 93 differs: it refuses
// lower case as invalid.
TEST(Barcode, CodeFromLowerCaseSkipsWhatCode39Lacks) {
  TKDNBarcode upper, lower;
  upper.FType = lower.FType = abct39;
  // Without a check character the two data strings differ by nothing but the characters encoded.
  upper.FCheckSum = lower.FCheckSum = false;
  upper.SetText(u"A1");
  lower.SetText(u"aA1b");
  EXPECT_EQ(upper.MakeData(), lower.MakeData());
}

// Drawn at 3 pixels a module, the bars read back as the text with a barcode reader.
TEST(Barcode, ReadBackByABarcodeReader) {
  struct Case {
    TKDNBarcodeType type;
    const char16_t *text;
    ZXing::BarcodeFormat format;
    const char *expected;
  } cases[] = {
      {abctEAN13, u"590123412345", ZXing::BarcodeFormat::EAN13, "5901234123457"},
      {abct128B, u"Quorvel 128", ZXing::BarcodeFormat::Code128, "Quorvel 128"},
      {abct39, u"CODE-39", ZXing::BarcodeFormat::Code39, "CODE-39"},
  };
  for (const auto &c : cases) {
    TKDNBarcode b;
    b.FType = c.type;
    // The check character is optional in Code 39, so a reader can return it as part of the text.
    // It is left off to keep the expected text equal to the input.
    b.FCheckSum = c.type != abct39;
    b.SetText(c.text);
    std::vector<int32_t> lines;
    b.DoLines(b.MakeData(), lines);
    // The reader needs a blank margin to find the bars: 10 modules on each side. An EAN-13 image
    // is thus (95 + 20) * 3 = 345 pixels wide.
    const int quiet = 10, scale = 3, height = 60;
    const int width = (static_cast<int>(lines.size()) - 1 + 2 * quiet) * scale;
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height), 255);
    // Module i covers the three pixels from (10 + i) * 3 on, so the first bar starts at pixel 30.
    // The whole column is painted black on the white ground.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
      if (lines[i])
        for (int y = 0; y < height; ++y)
          for (int s = 0; s < scale; ++s)
            pixels[static_cast<size_t>(y * width + (quiet + static_cast<int>(i)) * scale + s)] = 0;
    // The view refers to the pixels without copying them, so the vector must live until the read
    // is done.
    ZXing::ImageView image(pixels.data(), width, height, ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    // Limiting the reader to the expected format makes a symbol that passes for another kind fail.
    hints.setFormats(c.format);
    ZXing::Result r = ZXing::ReadBarcode(image, hints);
    ASSERT_TRUE(r.isValid()) << c.expected;
    EXPECT_EQ(r.text(), std::string(c.expected));
  }
}

// EAN-128 A has no counterpart in the other encoder, which chooses set B for such data: both
// symbols must read back as the same GS1 data.
TEST(Barcode, Ean128AReadsAsTheOtherEncodersGs1128) {
  // The other encoder's GS1-128 of "[10]AB12" (set B).
  const std::string zint =
      "110100100001111010111010011100110100111011001010001100010001011000100111001101100111001011110101000110001110101"
      "1";
  TKDNBarcode b;
  b.FType = abctEAN128A;
  // The modulo-10 digit would become part of the data, and the other encoder's symbol has none.
  b.FCheckSum = false;
  b.SetText(u"10AB12");
  std::string own = Modules(b);
  EXPECT_TRUE(b.FValid);
  // The two module strings cannot be compared directly, as the sets differ; the first 11 modules,
  // the start character, prove that set A was used.
  EXPECT_EQ(own.substr(0, 11), "11010000100");  // start A, not B
  // Paints a module string as the test above does. Here the string has no extra closing entry, so
  // its full size counts towards the width.
  auto read = [](const std::string &modules) {
    const int quiet = 10, scale = 3, height = 40;
    const int width = (static_cast<int>(modules.size()) + 2 * quiet) * scale;
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height), 255);
    for (size_t i = 0; i < modules.size(); ++i)
      if (modules[i] == '1')
        for (int y = 0; y < height; ++y)
          for (int s = 0; s < scale; ++s)
            pixels[static_cast<size_t>(y * width + (quiet + static_cast<int>(i)) * scale + s)] = 0;
    ZXing::ImageView image(pixels.data(), width, height, ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Code128);
    ZXing::Result r = ZXing::ReadBarcode(image, hints);
    // A failed read gives a word that can be compared and shown in the failure message.
    if (!r.isValid()) return std::string("unreadable");
    // The symbology identifier is kept in front because the text alone would not tell GS1-128 from
    // plain Code 128.
    return r.symbologyIdentifier() + "|" + r.text();
  };
  EXPECT_EQ(read(own), read(zint));
  // Pins the value down: if both symbols were unreadable, the comparison above would still pass.
  // The prefix ]C1 marks GS1 data in Code 128.
  EXPECT_EQ(read(zint), "]C1|10AB12");
}
