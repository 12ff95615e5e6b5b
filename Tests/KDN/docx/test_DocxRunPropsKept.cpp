// What a DOCX → DOCX save keeps of run and paragraph properties: a paragraph's indent written as one
// measure (a first line or a hanging indent, not both), a switch turned off under a style that
// turns it on, values said outright that are no setting, web pages' automatic spacing. The fixture
// is made by Tests/data/docx-props-kept/make_props_kept.py.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "DocxLoaded.h"
#include "DocxSavedTwice.h"
#include "LibreOfficePdfs.h"
#include "RequireTool.h"
#include "SavedDocx.h"
#include "TestSupport.h"
#include "XmlKinds.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Unicode.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

const std::string kPropsFixture = "docx-props-kept/props-kept.docx";

// The paragraphs of a document part, each whole.
std::vector<std::string> PropsParagraphs(const std::string &AXml) {
  std::vector<std::string> out;
  const std::regex para("<w:p[ >][\\s\\S]*?</w:p>");
  for (auto it = std::sregex_iterator(AXml.begin(), AXml.end(), para); it != std::sregex_iterator(); ++it)
    out.push_back(it->str());
  return out;
}

// The start tag of AXml's first element AName ("<w:ind ...>"), empty when none.
std::string PropsTag(const std::string &AXml, const std::string &AName) {
  std::smatch m;
  const std::regex re("<w:" + AName + "\\b[^>]*>");
  return std::regex_search(AXml, m, re) ? m.str() : std::string();
}

// The value of attribute AName in start tag ATag; "-" when it has none.
std::string PropsValue(const std::string &ATag, const std::string &AName) {
  std::smatch m;
  const std::regex re("\\s" + AName + "=\"([^\"]*)\"");
  return std::regex_search(ATag, m, re) ? m[1].str() : std::string("-");
}

struct TPropsSaved {
  test::TDocxLoaded Loaded{test::DataFile(kPropsFixture)};
  test::TDocxSavedTwice Saves{Loaded.Doc};
  std::string OriginalBytes = test::ReadFileBytes(test::DataFile(kPropsFixture));
  std::string Part(const std::string &AName, int AWhich) {
    return AWhich == 0 ? test::PackagePart(OriginalBytes, AName)
                       : test::PackagePart(test::StreamBytes(AWhich == 1 ? Saves.Once : Saves.Twice), AName);
  }
};

}  // namespace

// A paragraph's first line and its hanging indent are one measure: the save writes the one the
// model holds, never a first line of 0 beside a hanging indent (which another reader takes over
// the hanging indent); a list level's indent alike.
TEST(DocxRunPropsKept, IndentIsWrittenAsOneMeasure) {
  TPropsSaved saved;
  const std::vector<std::string> paras = PropsParagraphs(saved.Part("word/document.xml", 1));
  ASSERT_GE(paras.size(), 3u);
  struct TCase {
    std::string Xml;
    const char *Left, *Hanging, *FirstLine;
  } cases[] = {
      {paras[0], "1440", "720", "-"},
      {paras[1], "1080", "720", "-"},
      {paras[2], "720", "-", "720"},
      {saved.Part("word/numbering.xml", 1), "720", "360", "-"},
  };
  for (const TCase &c : cases) {
    const std::string ind = PropsTag(c.Xml, "ind");
    SCOPED_TRACE(ind);
    EXPECT_EQ(PropsValue(ind, "w:left"), c.Left);
    EXPECT_EQ(PropsValue(ind, "w:hanging"), c.Hanging);
    EXPECT_EQ(PropsValue(ind, "w:firstLine"), c.FirstLine);
  }
}

// A run that turns bold off under a bold character or paragraph style holds bold off.
TEST(DocxRunPropsKept, BoldOffUnderABoldStyleIsHeld) {
  TPropsSaved saved;
  for (TKDNLogDocEditor *doc : {&saved.Loaded.Doc, &saved.Saves.Again}) {
    const std::pair<int, int> runs[] = {{3, 1}, {7, 1}};  // "not bold", the heading's "plain"
    for (const auto &[p, r] : runs) {
      auto *para = dynamic_cast<TKDNLogPara *>(doc->Paras()->GetItems(p));
      ASSERT_NE(para, nullptr);
      ASSERT_GT(para->Count(), r);
      TKDNCHPX *chpx = para->GetItems(r)->CHPX();
      ASSERT_NE(chpx, nullptr);
      SCOPED_TRACE(StringToUTF8(para->GetItems(r)->RawText()));
      bool bold = true;
      EXPECT_TRUE(chpx->GetValue(kdciBold, bold));
      EXPECT_FALSE(bold);
    }
  }
}

// Values said outright that are no setting, or that the model holds otherwise (automatic colour as
// black), go back as the file said them, in a save and in a save of the save; theme references
// alone stay references.
TEST(DocxRunPropsKept, ValuesSaidOutrightGoBackAsRead) {
  TPropsSaved saved;
  for (int which : {1, 2}) {
    SCOPED_TRACE(which == 1 ? "save" : "save of the save");
    const std::vector<std::string> paras = PropsParagraphs(saved.Part("word/document.xml", which));
    ASSERT_GE(paras.size(), 7u);
    const std::string heading =
        std::regex_replace(saved.Part("word/styles.xml", which), std::regex("[\\s\\S]*w:styleId=\"Heading1\""), "");
    struct TCase {
      std::string Xml;
      const char *Element, *Attribute, *Value;
    } cases[] = {
        {paras[4], "u", "w:val", "none"},
        {paras[4], "color", "w:val", "auto"},
        {paras[4], "kern", "w:val", "0"},
        {paras[4], "rFonts", "w:hint", "default"},
        {paras[4], "lang", "w:val", "en-US"},
        {paras[5], "spacing", "w:beforeAutospacing", "1"},
        {paras[5], "spacing", "w:afterAutospacing", "1"},
        {paras[6], "spacing", "w:beforeAutospacing", "0"},
        {heading, "rFonts", "w:asciiTheme", "majorHAnsi"},
        {heading, "rFonts", "w:ascii", "-"},
        {heading, "rFonts", "w:cs", "-"},
    };
    for (const TCase &c : cases) {
      SCOPED_TRACE(std::string(c.Element) + "@" + c.Attribute);
      EXPECT_EQ(PropsValue(PropsTag(c.Xml, c.Element), c.Attribute), c.Value);
    }
  }
}

// No element or attribute of the document, its styles or its numbering is fewer in the save than
// in the file (values said outright that are no setting among them), and a save of the save
// writes the same parts.
TEST(DocxRunPropsKept, NoKindFallsAndASaveOfTheSaveIsTheSave) {
  TPropsSaved saved;
  // What a save renews (revision ids, paragraph ids) is no kind the file holds.
  const std::regex bookkeeping("w:(p|r|sectPr)@(w:rsid.*|w14:paraId|w14:textId)");
  for (const char *part : {"word/document.xml", "word/styles.xml"}) {
    SCOPED_TRACE(part);
    const std::string original = saved.Part(part, 0), once = saved.Part(part, 1);
    ASSERT_FALSE(original.empty());
    ASSERT_FALSE(once.empty());
    EXPECT_EQ(test::FallenKinds(original, once, bookkeeping), "");
    EXPECT_EQ(saved.Part(part, 2), once);
  }
}

// LibreOffice sets the words of the original and of the save in the same places: the hanging
// indents (of lines and of a list's label), the first line's indent, bold turned off, the
// automatic spacing.
TEST(DocxRunPropsKept, LibreOfficePlacesTheSaveAsTheFile) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  TPropsSaved saved;
  const fs::path dir = test::FreshTestFolder("quorvel-docx-props-kept");
  test::LibreOfficePdfs(dir, {{"in.docx", saved.OriginalBytes}, {"out.docx", test::StreamBytes(saved.Saves.Once)}});
  test::ExpectWordsSetAlike(dir / "out.pdf", dir / "in.pdf");
  std::error_code ec;
  fs::remove_all(dir, ec);
}
