// What a DOCX → DOCX save keeps of the style sheet: the document defaults as the file gave them,
// numbering styles, a style's own attributes, its links to styles of another kind, values the model
// holds as none (a zero indent, priority 0) and what table styles' conditions hold. The fixture is
// made by Tests/data/docx-styles-kept/make_styles_kept.py.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "DocxLoaded.h"
#include "DocxSavedTwice.h"
#include "LibreOfficePdfs.h"
#include "RequireTool.h"
#include "SavedDocx.h"
#include "TestSupport.h"
#include "XmlKinds.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

const std::string kSheetFixture = "docx-styles-kept/styles-kept.docx";

// The element <w:ANAME ...>...</w:ANAME> of a part whose start tag holds AHolds (first one).
std::string SheetElement(const std::string &AXml, const std::string &AName, const std::string &AHolds = "") {
  const std::string open = "<w:" + AName, close = "</w:" + AName + ">";
  for (size_t at = AXml.find(open); at != std::string::npos; at = AXml.find(open, at + 1)) {
    const size_t tagEnd = AXml.find('>', at);
    if (AXml.substr(at, tagEnd - at).find(AHolds) == std::string::npos) continue;
    if (AXml[tagEnd - 1] == '/') return AXml.substr(at, tagEnd + 1 - at);
    const size_t end = AXml.find(close, at);
    return end == std::string::npos ? std::string() : AXml.substr(at, end + close.size() - at);
  }
  return {};
}

// The value of attribute AName in AXml's first element AElement (empty when none).
std::string SheetValue(const std::string &AXml, const std::string &AElement, const std::string &AName) {
  std::smatch m;
  const std::regex re("<w:" + AElement + "\\b[^>]*\\b" + AName + "=\"([^\"]*)\"");
  return std::regex_search(AXml, m, re) ? m[1].str() : std::string();
}

struct TSheetSaved {
  test::TDocxLoaded Loaded{test::DataFile(kSheetFixture)};
  test::TDocxSavedTwice Saves{Loaded.Doc};
  std::string Original = test::PackagePart(test::ReadFileBytes(test::DataFile(kSheetFixture)), "word/styles.xml");
  std::string Once = test::PackagePart(test::StreamBytes(Saves.Once), "word/styles.xml");
  std::string Twice = test::PackagePart(test::StreamBytes(Saves.Twice), "word/styles.xml");
};

}  // namespace

// No element or attribute of the style sheet is fewer in the save than in the file, and a save of
// the save writes the same sheet.
TEST(DocxStyleSheetKept, NoKindOfTheSheetFalls) {
  TSheetSaved saved;
  ASSERT_FALSE(saved.Original.empty());
  ASSERT_FALSE(saved.Once.empty());
  EXPECT_EQ(test::FallenKinds(saved.Original, saved.Once), "");
  EXPECT_EQ(saved.Twice, saved.Once);
}

// The defaults are the file's, not the default paragraph style's: a style resting on no other and
// text of no style take them as they did.
TEST(DocxStyleSheetKept, DocumentDefaultsAreTheFilesOwn) {
  TSheetSaved saved;
  const std::string want = SheetElement(saved.Original, "docDefaults"), got = SheetElement(saved.Once, "docDefaults");
  ASSERT_FALSE(got.empty());
  struct TCase {
    const char *Element, *Attribute, *Value;
  } cases[] = {
      {"sz", "w:val", "22"},
      {"szCs", "w:val", "22"},
      {"spacing", "w:after", "160"},
      {"spacing", "w:line", "259"},
      {"spacing", "w:before", ""},
      {"lang", "w:val", "en-US"},
      {"lang", "w:bidi", "ar-SA"},
      {"kern", "w:val", "2"},
      {"rFonts", "w:asciiTheme", "minorHAnsi"},
      {"rFonts", "w:cstheme", "minorBidi"},
      {"rFonts", "w:ascii", ""},  // the theme's face, no face of its own beside the reference
      {"rFonts", "w:cs", ""},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(std::string(c.Element) + "@" + c.Attribute);
    EXPECT_EQ(SheetValue(want, c.Element, c.Attribute), c.Value);  // the fixture says so
    EXPECT_EQ(SheetValue(got, c.Element, c.Attribute), c.Value);
  }
}

// Each style keeps what it said of itself and of the styles it names, per style.
TEST(DocxStyleSheetKept, StylesKeepTheirAttributesAndLinks) {
  TSheetSaved saved;
  struct TCase {
    const char *Style, *Element, *Attribute, *Value;
  } cases[] = {
      {"Heading1", "link", "w:val", "Heading1Char"},  // a paragraph style's character style
      {"Heading1", "next", "w:val", "Normal"},
      {"Heading1Char", "link", "w:val", "Heading1"},
      {"Heading1Char", "style", "w:customStyle", "1"},
      {"Plain", "style", "w:customStyle", "1"},
      {"Plain", "uiPriority", "w:val", "0"},
      {"Plain", "semiHidden", "w:val", "0"},
      {"TableNormal", "tblInd", "w:w", "0"},
      {"TableNormal", "style", "w:default", "1"},
      {"NoList", "style", "w:type", "numbering"},
      {"NoList", "style", "w:default", "1"},
      {"NoList", "unhideWhenUsed", "", ""},
      {"Grid", "tblStyleRowBandSize", "w:val", "1"},
      {"Grid", "tblCellSpacing", "w:w", "15"},
      {"Grid", "cantSplit", "", ""},
      {"Grid", "tblHeader", "", ""},
      {"Grid", "tl2br", "w:val", "single"},
      {"Grid", "insideH", "w:themeColor", "text1"},
      {"Grid", "shd", "w:themeFill", "accent1"},
      {"Outline", "style", "w:type", "numbering"},
      {"Quiet", "pPr", "", ""},  // given empty
      {"Quiet", "rPr", "", ""},
      {"Grid/lastRow", "shd", "w:val", "pct25"},  // a pattern the model does not hold, over its fill
      {"Grid/lastRow", "shd", "w:color", "FFFF00"},
      {"Grid/lastRow", "shd", "w:fill", "FFFFFF"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(std::string(c.Style) + ": " + c.Element + "@" + c.Attribute);
    // A style's id, or its id and one of its conditions.
    const std::string id(c.Style), name = id.substr(0, id.find('/'));
    std::string style = SheetElement(saved.Once, "style", "w:styleId=\"" + name + "\"");
    if (name != id) style = SheetElement(style, "tblStylePr", "w:type=\"" + id.substr(name.size() + 1) + "\"");
    ASSERT_FALSE(style.empty());
    if (*c.Attribute)
      EXPECT_EQ(SheetValue(style, c.Element, c.Attribute), c.Value);
    else
      EXPECT_NE(style.find(std::string("<w:") + c.Element), std::string::npos);
  }
}

// A second style of an id read before goes back after the others as read; the first is the one
// the model holds.
TEST(DocxStyleSheetKept, ASecondStyleOfAnIdIsKeptAndTheFirstCounts) {
  TSheetSaved saved;
  for (const std::string *sheet : {&saved.Once, &saved.Twice}) {
    const std::regex id("w:styleId=\"Plain\"");
    EXPECT_EQ(std::distance(std::sregex_iterator(sheet->begin(), sheet->end(), id), std::sregex_iterator()), 2);
    const std::string first = SheetElement(*sheet, "style", "w:styleId=\"Plain\"");
    const std::string second =
        SheetElement(sheet->substr(sheet->find(first) + first.size()), "style", "w:styleId=\"Plain\"");
    EXPECT_EQ(SheetValue(first, "name", "w:val"), "Plain");
    EXPECT_EQ(first.find("<w:b"), std::string::npos);
    EXPECT_EQ(SheetValue(second, "name", "w:val"), "Plain bold");
    EXPECT_NE(second.find("<w:b"), std::string::npos);
  }
  auto *plain = dynamic_cast<TKDNParaStyle *>(saved.Loaded.Doc.Styles()->Find(u"Plain"));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->FCHPX->Find(kdciBold), -1);
  EXPECT_TRUE(plain->FCHPX->GetItalic());
}

// A numbering style names the list it stands for by the list's id in the saved numbering part.
TEST(DocxStyleSheetKept, NumberingStyleNamesItsList) {
  TSheetSaved saved;
  const std::string style = SheetElement(saved.Once, "style", "w:styleId=\"Outline\"");
  const std::string numId = SheetValue(style, "numId", "w:val");
  ASSERT_FALSE(numId.empty());
  const std::string numbering = test::PackagePart(test::StreamBytes(saved.Saves.Once), "word/numbering.xml");
  const std::string num = SheetElement(numbering, "num", "w:numId=\"" + numId + "\"");
  const std::string abstractId = SheetValue(num, "abstractNumId", "w:val");
  ASSERT_FALSE(abstractId.empty());
  const std::string abstract = SheetElement(numbering, "abstractNum", "w:abstractNumId=\"" + abstractId + "\"");
  EXPECT_EQ(SheetValue(abstract, "numFmt", "w:val"), "upperRoman");
}

// LibreOffice sets the text of the original and of the save alike: the defaults, the styles' links
// and the table style's conditions read the same.
TEST(DocxStyleSheetKept, LibreOfficeReadsTheSaveAsTheFile) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  TSheetSaved saved;
  const fs::path dir = test::FreshTestFolder("quorvel-docx-styles-kept");
  test::LibreOfficePdfs(dir, {{"in.docx", test::ReadFileBytes(test::DataFile(kSheetFixture))},
                              {"out.docx", test::StreamBytes(saved.Saves.Once)}});
  test::ExpectWordsSetAlike(dir / "out.pdf", dir / "in.pdf");
  std::error_code ec;
  fs::remove_all(dir, ec);
}
