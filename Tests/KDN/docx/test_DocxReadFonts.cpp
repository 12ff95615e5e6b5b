// Which font and formatting a loaded run ends up with: theme font references resolved through the
// package's theme, and the paragraph mark's formatting kept to the mark.
#include <gtest/gtest.h>

#include <iterator>

#include "DocxReadFixture.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"

using namespace kdn;
using namespace kdn::test;

namespace {

const std::string kTheme =
    "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:themeElements>"
    "<a:fontScheme name=\"x\"><a:majorFont><a:latin typeface=\"Cambria\"/></a:majorFont>"
    "<a:minorFont><a:latin typeface=\"Calibri\"/></a:minorFont></a:fontScheme></a:themeElements></a:theme>";

std::string Styles(const std::string &ADefaultRPr) {
  return "<w:styles " + NS + "><w:docDefaults><w:rPrDefault><w:rPr>" + ADefaultRPr +
         "</w:rPr></w:rPrDefault></w:docDefaults></w:styles>";
}

// The font a run is drawn with: master, paragraph style, paragraph mark and run folded together.
TKDNFontDataDoc RenderFont(TKDNLogPara *APara, int ARun) {
  TKDNFontDataDoc font;
  APara->GetItems(ARun)->SetupFontData(&font, APara->PAPX());
  return font;
}

}  // namespace

TEST(DocxReadFonts, ThemeFontReferences) {
  struct Case {
    const char *RFonts;
    const char *Expected;
  } cases[] = {
      {"<w:rFonts w:asciiTheme=\"majorHAnsi\" w:hAnsiTheme=\"majorHAnsi\"/>", "Cambria"},
      {"<w:rFonts w:asciiTheme=\"minorAscii\"/>", "Calibri"},
      // The high-ANSI reference wins over the ASCII one, and a named font over both.
      {"<w:rFonts w:asciiTheme=\"minorHAnsi\" w:hAnsiTheme=\"majorAscii\"/>", "Cambria"},
      {"<w:rFonts w:ascii=\"Arial\" w:asciiTheme=\"majorHAnsi\"/>", "Arial"},
  };
  const std::string rels = Rel("rIdS", "styles", "styles.xml") + Rel("rIdT", "theme", "theme/theme1.xml");
  for (const Case &c : cases) {
    Loaded doc(P(R_("a", c.RFonts)), rels,
               {{"word/styles.xml", Styles("<w:rFonts w:asciiTheme=\"minorHAnsi\" w:hAnsiTheme=\"minorHAnsi\"/>")},
                {"word/theme/theme1.xml", kTheme}});
    EXPECT_EQ(StringToUTF8(doc.Doc.Styles()->FMasterCHP->FFontName), "Calibri") << c.RFonts;
    TKDNCharRun *run = doc.Para(0)->GetItems(0);
    ASSERT_NE(run->CHPX(), nullptr) << c.RFonts;
    EXPECT_EQ(StringToUTF8(run->CHPX()->GetFontName()), c.Expected) << c.RFonts;
  }
}

// A document whose theme has its own body font keeps it through a save, although the saved
// package carries the library's theme (before: its text turned into the library theme's font).
TEST(DocxReadFonts, TheThemesBodyFontSurvivesASave) {
  const std::string rels = Rel("rIdS", "styles", "styles.xml") + Rel("rIdT", "theme", "theme/theme1.xml");
  for (const std::string body : {"Cambria", "Calibri"}) {
    std::string theme = kTheme;
    theme.replace(theme.find("Calibri"), 7, body);
    Loaded doc(P(R_("a")), rels,
               {{"word/styles.xml", Styles("<w:rFonts w:asciiTheme=\"minorHAnsi\" w:hAnsiTheme=\"minorHAnsi\"/>")},
                {"word/theme/theme1.xml", theme}});
    TKDNLogDocEditor again{aldtMain, &doc.Errors, nullptr};
    SaveAndLoad(doc.Doc, again);
    EXPECT_EQ(RenderFont(doc.Para(0), 0).FName, UTF8ToString(body));
    auto *para = dynamic_cast<TKDNLogPara *>(again.Paras()->GetItems(0));
    ASSERT_NE(para, nullptr);
    EXPECT_EQ(RenderFont(para, 0).FName, UTF8ToString(body)) << body;
  }
}

TEST(DocxReadFonts, ThemeReferenceWithoutThemeSetsNoFont) {
  // East Asian and complex-script references, and any reference without a theme part, name nothing.
  Loaded doc(P(R_("a", "<w:rFonts w:eastAsiaTheme=\"minorEastAsia\"/><w:b/>")) +
             P(R_("b", "<w:rFonts w:asciiTheme=\"majorHAnsi\"/><w:b/>")));
  for (int i = 0; i < 2; ++i) {
    TKDNCharRun *run = doc.Para(i)->GetItems(0);
    ASSERT_NE(run->CHPX(), nullptr);
    EXPECT_EQ(run->CHPX()->Find(kdciFontName), -1) << i;
  }
}

TEST(DocxReadFonts, ParagraphMarkFormattingStaysOnTheMark) {
  // The mark is bold and red; the first run has formatting of its own without either, the second
  // has none at all, and the empty paragraph's only run stands for its mark.
  const std::string mark = "<w:rPr><w:b/><w:color w:val=\"FF0000\"/><w:sz w:val=\"40\"/></w:rPr>";
  Loaded doc(P(R_("plain", "<w:sz w:val=\"24\"/>") + "<w:r><w:t>bare</w:t></w:r>", mark) + P("", mark));
  TKDNLogPara *para = doc.Para(0);
  ASSERT_NE(para->PAPX()->FCHPX, nullptr);
  EXPECT_TRUE(para->PAPX()->FCHPX->GetBold());

  TKDNFontDataDoc own = RenderFont(para, 0);
  EXPECT_FALSE(own.FBold);
  EXPECT_NE(own.FColor, 0xFF0000u);
  EXPECT_DOUBLE_EQ(own.FSize, 12.0);

  // Text without formatting of its own does not take the mark's either (before: it did, so a mark
  // in capitals showed a plain heading in capitals).
  TKDNFontDataDoc bare = RenderFont(para, 1);
  EXPECT_FALSE(bare.FBold);
  EXPECT_NE(bare.FColor, 0xFF0000u);

  TKDNFontDataDoc empty = RenderFont(doc.Para(1), 0);
  EXPECT_TRUE(empty.FBold);
  EXPECT_DOUBLE_EQ(empty.FSize, 20.0);
}

// A size out of range (negative, nought) is no size: the text takes the size its defaults or style
// give, as where none is given; a size beyond the largest a run can have is taken at that largest.
// Before, a negative size went to the run and the PDF export failed on it.
TEST(DocxReadFonts, ASizeOutOfRangeIsNotTaken) {
  struct Case {
    const char *Defaults;  // the run properties of the document defaults
    const char *Style;     // of the paragraph's style
    const char *Run;       // of the run
    double Expected;       // the size the text is drawn at
  } cases[] = {
      {"<w:sz w:val=\"24\"/>", "", "<w:sz w:val=\"-40\"/>", 12},
      {"<w:sz w:val=\"24\"/>", "", "<w:sz w:val=\"0\"/>", 12},
      {"<w:sz w:val=\"24\"/>", "<w:sz w:val=\"-40\"/>", "", 12},
      {"<w:sz w:val=\"-40\"/>", "<w:sz w:val=\"28\"/>", "", 14},
      {"<w:sz w:val=\"-40\"/>", "", "<w:sz w:val=\"18\"/>", 9},
      {"<w:sz w:val=\"24\"/>", "", "<w:sz w:val=\"99999\"/>", 1638},
  };
  const std::string rels = Rel("rIdS", "styles", "styles.xml");
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.Defaults) + " | " + c.Style + " | " + c.Run);
    const std::string styles = "<w:styles " + NS + "><w:docDefaults><w:rPrDefault><w:rPr>" + c.Defaults +
                               "</w:rPr></w:rPrDefault></w:docDefaults><w:style w:type=\"paragraph\" "
                               "w:styleId=\"Odd\"><w:name w:val=\"Odd\"/><w:rPr>" +
                               c.Style + "</w:rPr></w:style></w:styles>";
    Loaded doc(P(R_("text", c.Run), "<w:pStyle w:val=\"Odd\"/>"), rels, {{"word/styles.xml", styles}});
    EXPECT_GT(doc.Doc.Styles()->FMasterCHP->FSize, 0);
    EXPECT_DOUBLE_EQ(RenderFont(doc.Para(0), 0).FSize, c.Expected);
  }
}

// A complex-script font is the face of right-to-left runs only: a style that names no other font
// leaves Latin text in the face of the style it rests on, for runs anywhere in the paragraph
// (inside smart tags, nested or not, and custom XML as well). LibreOffice sets the same document's
// Latin text in the Normal style's face.
TEST(DocxReadFonts, AComplexScriptFontIsNotTheFaceOfLatinText) {
  const std::string styles =
      "<w:styles " + NS +
      "><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\"/></w:rPr>"
      "</w:rPrDefault></w:docDefaults>"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:rPr>"
      "<w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" w:cs=\"Times New Roman\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Body\"><w:name w:val=\"Body\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:rPr><w:rFonts w:cs=\"Arial\"/></w:rPr></w:style></w:styles>";
  const std::string tag = "<w:smartTag w:uri=\"urn:schemas-microsoft-com:office:smarttags\" w:element=\"place\">";
  const struct {
    const char *Name;
    std::string Run;
    const char *Font;
  } cases[] = {
      {"plain", R_("plain"), "Times New Roman"},
      {"smart tag", tag + R_("tagged") + "</w:smartTag>", "Times New Roman"},
      {"nested smart tags", tag + tag + R_("nested") + "</w:smartTag></w:smartTag>", "Times New Roman"},
      {"custom XML", "<w:customXml w:element=\"x\">" + R_("custom") + "</w:customXml>", "Times New Roman"},
      {"own complex font", R_("own", "<w:rFonts w:cs=\"Courier New\"/>"), "Times New Roman"},
      {"right to left", R_("rtl", "<w:rFonts w:cs=\"Courier New\"/><w:rtl/>"), "Courier New"},
      {"complex script", R_("cs", "<w:rFonts w:cs=\"Courier New\"/><w:cs/>"), "Courier New"},
      {"named face", R_("named", "<w:rFonts w:ascii=\"Georgia\" w:hAnsi=\"Georgia\" w:cs=\"Courier New\"/>"),
       "Georgia"},
  };
  std::string body;
  for (const auto &c : cases) body += P(c.Run, "<w:pStyle w:val=\"Body\"/>");
  Loaded doc(body, Rel("rIdS", "styles", "styles.xml"), {{"word/styles.xml", styles}});
  ASSERT_EQ(doc.Doc.Paras()->Count(), static_cast<int>(std::size(cases)));
  for (int i = 0; i < doc.Doc.Paras()->Count(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    EXPECT_EQ(StringToUTF8(RenderFont(doc.Para(i), 0).FName), cases[i].Font);
  }
}
