// The character properties that switch on and off (bold, italic, hidden, ...): a run's operand 80
// hex takes the value its styles give, 81 hex the opposite of it. The styles' value is the run's
// character style's where it sets one, else its paragraph style's; each style's own value comes
// through the styles it is based on, an 81 hex turning the base's over. The cases' values are
// LibreOffice's reading of the same files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocBuilder.h"
#include "DocRead.h"
#include "doc/KDNReadDOC.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::TDocBuilder;

namespace {

void Put16(std::vector<uint8_t> &A, unsigned AValue) {
  A.push_back(static_cast<uint8_t>(AValue));
  A.push_back(static_cast<uint8_t>(AValue >> 8));
}

// A style as stored: its kind (1 paragraph, 2 character), the style it is based on (FFF hex for
// none), its name and its character property codes.
struct TStyle {
  unsigned Kind, Base;
  std::u16string Name;
  std::vector<uint8_t> CharProps;
};

// A style sheet: the styles at their indexes, those between them empty.
std::vector<uint8_t> StyleSheet(const std::vector<std::pair<unsigned, TStyle>> &AStyles) {
  const unsigned count = AStyles.back().first + 1;
  std::vector<uint8_t> out;
  Put16(out, 18);     // the header's length
  Put16(out, count);  // styles
  Put16(out, 10);     // the fixed part of each style
  Put16(out, 1);      // the built-in styles' names are written
  Put16(out, 0x5B);   // the highest built-in style number known
  Put16(out, 15);     // the fixed styles' slots
  Put16(out, 0);
  for (int i = 0; i < 3; ++i) Put16(out, 0);  // default fonts
  size_t next = 0;
  for (const auto &[index, s] : AStyles) {
    for (; next < index; ++next) Put16(out, 0);
    std::vector<uint8_t> std;
    Put16(std, index == 0 ? 0 : 0xFFE);  // Normal, else a style of the document's own
    Put16(std, s.Kind | s.Base << 4);
    Put16(std, (s.Kind == 1 ? 2 : 1) | index << 4);
    Put16(std, 0);
    Put16(std, 0);
    Put16(std, static_cast<unsigned>(s.Name.size()));
    for (char16_t c : s.Name) Put16(std, c);
    Put16(std, 0);
    auto list = [&std](const std::vector<uint8_t> &ABytes) {
      if (std.size() % 2) std.push_back(0);
      Put16(std, static_cast<unsigned>(ABytes.size()));
      std.insert(std.end(), ABytes.begin(), ABytes.end());
    };
    if (s.Kind == 1) list({static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8)});
    list(s.CharProps);
    if (std.size() % 2) std.push_back(0);
    Put16(out, static_cast<unsigned>(std.size()));
    out.insert(out.end(), std.begin(), std.end());
    next = index + 1;
  }
  return out;
}

constexpr uint8_t kVanish = 0x3C, kItalic = 0x36, kBold = 0x35;
std::vector<uint8_t> Toggle(uint8_t ACode, uint8_t AValue) {
  return {ACode, 0x08, AValue};
}

// One paragraph "styled" of the paragraph style AParaStyle of the style sheet ASheet, its run of
// the properties AProps; AFonts the file's fonts (none by default).
TDocBuilder Styled(const std::vector<uint8_t> &ASheet, uint16_t AParaStyle, const std::vector<uint8_t> &AProps,
                   const std::vector<std::u16string> &AFonts = {}) {
  TDocBuilder b;
  b.Pieces = {{u"styled\r", true}};
  if (!AFonts.empty()) b.Fonts = AFonts;
  b.CharRuns = {{0, 7, AProps}};
  b.ParaRuns = {{0, 7, {}, AParaStyle}};
  b.Blobs = {{2, ASheet}};
  return b;
}

}  // namespace

TEST(ReadDOCToggles, ARunsSwitchResolvesAgainstItsParagraphAndCharacterStyles) {
  // 15: a paragraph style of hidden italic notes; 16: one based on it, its hidden turned over;
  // 17: a character style that hides; 18: a character style that turns italic over.
  const std::vector<uint8_t> sheet = StyleSheet({
      {0, {1, 0xFFF, u"Normal", {}}},
      {15, {1, 0, u"Note", {0x3C, 0x08, 1, 0x36, 0x08, 1}}},
      {16, {1, 15, u"Shown note", Toggle(kVanish, 0x81)}},
      {17, {2, 0xFFF, u"Hidden chars", Toggle(kVanish, 1)}},
      {18, {2, 0xFFF, u"Turned", Toggle(kItalic, 0x81)}},
  });
  const struct {
    const char *What;
    uint16_t ParaStyle;
    int CharStyle;  // -1: none
    uint8_t Code, Operand;
    bool Want;
  } cases[] = {
      {"81 over a style that shows: hidden", 0, -1, kVanish, 0x81, true},
      {"80 over a style that shows: shown", 0, -1, kVanish, 0x80, false},
      {"81 over the hidden note style: shown", 15, -1, kVanish, 0x81, false},
      {"80 over the hidden note style: hidden", 15, -1, kVanish, 0x80, true},
      {"81 over a style based on the note style, its hidden turned over: hidden", 16, -1, kVanish, 0x81, true},
      {"81 over a hiding character style: shown", 0, 17, kVanish, 0x81, false},
      {"81 over a hiding character style in the note style: shown", 15, 17, kVanish, 0x81, false},
      {"80 of italic in the note style: italic", 15, -1, kItalic, 0x80, true},
      {"81 of italic in the note style: upright", 15, -1, kItalic, 0x81, false},
      {"81 of italic, a turning character style (italic) in the note style: upright", 15, 18, kItalic, 0x81, false},
      {"80 of italic, a turning character style (italic) in the note style: italic", 15, 18, kItalic, 0x80, true},
      {"81 of bold, which no style sets: bold", 15, 18, kBold, 0x81, true},
      {"0 and 1 as they say", 15, -1, kVanish, 0, false},
      {"1 as it says", 0, -1, kVanish, 1, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    TDocBuilder b;
    b.Pieces = {{u"plain styled\r", true}};
    std::vector<uint8_t> props;
    if (c.CharStyle >= 0) props = {0x30, 0x4A, static_cast<uint8_t>(c.CharStyle), 0};  // sprmCIstd
    props.insert(props.end(), {c.Code, 0x08, c.Operand});
    b.CharRuns = {{0, 6, {}}, {6, 13, props}};
    b.ParaRuns = {{0, 13, {}, c.ParaStyle}};
    b.Blobs = {{2, sheet}};
    test::TDocRead read(b.Bytes());
    TKDNLogDocEditor &doc = *read.Doc;
    ASSERT_EQ(doc.Paras()->Count(), 1);
    TKDNLogPara *para = doc.Paras()->GetParas(0);
    ASSERT_EQ(para->Runs()->Count(), 2);
    TKDNCHPX *x = para->Runs()->GetItems(1)->CHPX();
    ASSERT_NE(x, nullptr);
    const bool got = c.Code == kVanish ? x->GetHidden() : c.Code == kItalic ? x->GetItalic() : x->GetBold();
    EXPECT_EQ(got, c.Want);
  }
}

// The model holds no styles of these files: a run takes the size, the font and the switches its
// paragraph style gives (through the style it is based on), and its character style's over them;
// its own codes change them.
TEST(ReadDOCToggles, RunsTakeTheSizeFontAndSwitchesOfTheirStyles) {
  const std::vector<uint8_t> sheet = StyleSheet({
      {0, {1, 0xFFF, u"Normal", {0x43, 0x4A, 24, 0}}},               // 12 points
      {15, {1, 0, u"Heading", {0x4F, 0x4A, 1, 0, 0x35, 0x08, 1}}},   // Courier, bold
      {16, {2, 0xFFF, u"Big", {0x43, 0x4A, 40, 0, 0x36, 0x08, 1}}},  // 20 points, italic
  });
  const struct {
    const char *What;
    uint16_t ParaStyle;
    std::vector<uint8_t> Props;
    double Size;
    const char *Font;
    bool Bold, Italic;
  } cases[] = {
      {"Normal", 0, {}, 12, "", false, false},
      {"Heading, based on Normal", 15, {}, 12, "Courier", true, false},
      {"Heading, its own size and bold off", 15, {0x43, 0x4A, 20, 0, 0x35, 0x08, 0}, 10, "Courier", false, false},
      {"a character style over Heading", 15, {0x30, 0x4A, 16, 0}, 20, "Courier", true, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    test::TDocRead read(Styled(sheet, c.ParaStyle, c.Props, {u"Times New Roman", u"Courier"}).Bytes());
    TKDNLogDocEditor &doc = *read.Doc;
    ASSERT_EQ(doc.Paras()->Count(), 1);
    TKDNCHPX *x = doc.Paras()->GetParas(0)->Runs()->GetItems(0)->CHPX();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->GetSize(), c.Size);
    if (*c.Font) {
      EXPECT_EQ(StringToUTF8(x->GetFontName()), c.Font);
    }
    EXPECT_EQ(x->GetBold(), c.Bold);
    EXPECT_EQ(x->GetItalic(), c.Italic);
  }
}

// Complex-script text has its own size, bold and italic in styles as in runs: a style's come
// through the styles it is based on, and where none gives them the file's defaults stand (10
// points, neither bold nor italic), not the Latin ones.
TEST(ReadDOCToggles, ComplexScriptSizeAndSwitchesComeThroughTheStyles) {
  const std::vector<uint8_t> sheet = StyleSheet({
      {0, {1, 0xFFF, u"Normal", {0x43, 0x4A, 24, 0, 0x61, 0x4A, 28, 0}}},  // 12 points, complex 14
      {15, {1, 0, u"Heading", {0x35, 0x08, 1, 0x5C, 0x08, 1}}},            // bold, complex bold
      {16, {1, 0xFFF, u"Plain", {0x43, 0x4A, 40, 0, 0x35, 0x08, 1}}},      // 20 points, bold
  });
  const struct {
    const char *What;
    uint16_t ParaStyle;
    std::vector<uint8_t> Props;
    double SizeCs;
    bool BoldCs, ItalicCs;
  } cases[] = {
      {"Normal", 0, {}, 14, false, false},
      {"Heading, based on Normal", 15, {}, 14, true, false},
      {"Heading, complex bold turned over, complex italic", 15, {0x5C, 0x08, 0x81, 0x5D, 0x08, 1}, 14, false, true},
      {"Plain: the defaults, not its Latin size and bold", 16, {}, 10, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    test::TDocRead read(Styled(sheet, c.ParaStyle, c.Props).Bytes());
    TKDNLogDocEditor &doc = *read.Doc;
    ASSERT_EQ(doc.Paras()->Count(), 1);
    TKDNCHPX *x = doc.Paras()->GetParas(0)->Runs()->GetItems(0)->CHPX();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->GetSizeCs(), c.SizeCs);
    EXPECT_EQ(x->GetBoldCs(), c.BoldCs);
    EXPECT_EQ(x->GetItalicCs(), c.ItalicCs);
  }
}
