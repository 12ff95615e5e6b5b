// What a DOCX → DOCX save keeps of runs: tracked formatting changes with the properties before
// them (those the model does not hold among them, and none said as none), a paragraph's and a run's
// right-to-left said off under a style that sets it, a style's right-to-left, runs of properties
// alone beside text (in the body and in a header), a paragraph's and a run's shading of a pattern
// over a fill, a line break that clears floating objects, a run border drawn as a frame, a comment
// reference's own properties and a paragraph mark's fonts beside a tracked change that names them
// too, and a check box's size on its field's runs. The fixture is made by
// Tests/data/docx-runs-kept/make_runs_kept.py.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "DocxLoaded.h"
#include "DocxSavedTwice.h"
#include "RequireTool.h"
#include "SavedDocx.h"
#include "TestSupport.h"
#include "XmlKinds.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

const std::string kRunsFixture = "docx-runs-kept/runs-kept.docx";

std::string RunsBytes(TMemoryStream &AStream) {
  return std::string(reinterpret_cast<const char *>(AStream.Memory()), static_cast<size_t>(AStream.Size()));
}

// The package's parts of a kind: "document", "header" (every header, in order), "styles".
std::string RunsPart(const std::string &AZip, const std::string &AKind) {
  const std::regex name("word/" + AKind + "[0-9]*\\.xml");
  std::string out;
  for (const auto &[part, bytes] : test::PackageParts(AZip))
    if (std::regex_match(part, name)) out += bytes;
  return out;
}

struct TRunsSaved {
  test::TDocxLoaded Loaded{test::DataFile(kRunsFixture)};
  test::TDocxSavedTwice Saves{Loaded.Doc};
  std::string Original = test::ReadFileBytes(test::DataFile(kRunsFixture));
  std::string Once = RunsBytes(Saves.Once), Twice = RunsBytes(Saves.Twice);
};

}  // namespace

// Each thing the model does not hold goes back as the file said it, in a save and in a save of the
// save: the properties before a tracked change (a character width and a language; keeping lines
// together and no widow control), right-to-left said off under a style that sets it, a style's
// right-to-left, runs of properties alone.
TEST(DocxRunsKept, WhatTheModelDoesNotHoldGoesBackAsRead) {
  TRunsSaved saved;
  const std::string off = "w:val=\"(0|off|false)\"";
  struct TCase {
    const char *Part, *What;
    std::string Pattern;
  } cases[] = {
      {"document", "a run's properties before its change",
       "<w:rPrChange [^>]*>\\s*<w:rPr>\\s*<w:w w:val=\"90\"\\s*/>\\s*<w:lang w:val=\"en-GB\" "
       "w:eastAsia=\"ru-RU\"\\s*/>"},
      {"document", "a paragraph's properties before its change",
       "<w:pPrChange [^>]*>\\s*<w:pPr>\\s*<w:keepLines[^>]*/>\\s*<w:widowControl " + off},
      {"document", "right-to-left off in a right-to-left paragraph style",
       "<w:pStyle w:val=\"RightToLeft\"\\s*/>\\s*<w:bidi " + off},
      {"document", "right-to-left off in a right-to-left character style",
       "<w:rStyle w:val=\"RightToLeftChar\"\\s*/>\\s*<w:rtl " + off},
      {"styles", "a paragraph style's right-to-left",
       "w:styleId=\"RightToLeft\"[^>]*>(?:(?!</w:style>)[\\s\\S])*<w:bidi(\\s*/>| w:val=\"(1|on|true)\")"},
      {"document", "a run of a size alone beside text",
       "<w:r\\b[^>]*>\\s*<w:rPr>\\s*<w:sz w:val=\"2\"\\s*/>\\s*<w:szCs w:val=\"2\"\\s*/>\\s*</w:rPr>\\s*</w:r>"},
      {"document", "a run of right-to-left off alone",
       "<w:r\\b[^>]*>\\s*<w:rPr>\\s*<w:rtl " + off + "\\s*/>\\s*</w:rPr>"},
      {"header", "a header's run of a size alone",
       "<w:r\\b[^>]*>\\s*<w:rPr>\\s*<w:sz w:val=\"2\"\\s*/>\\s*<w:szCs w:val=\"2\"\\s*/>\\s*</w:rPr>\\s*</w:r>"},
      {"document", "a paragraph's shading of a pattern",
       "<w:shd w:val=\"pct25\" w:color=\"FF0000\" w:fill=\"FFFF00\"\\s*/>(?:(?!</w:p>)[\\s\\S])*Shaded paragraph"},
      {"document", "a run's shading of a pattern",
       "<w:shd w:val=\"diagStripe\" w:color=\"0000FF\" w:fill=\"00FF00\"\\s*/>\\s*</w:rPr>\\s*<w:t>Shaded run"},
      {"document", "a run's pattern that names no fill",
       "<w:shd w:val=\"pct10\" w:color=\"auto\"\\s*/>\\s*</w:rPr>\\s*<w:t\\b[^>]*> pattern without fill"},
      {"document", "a line break that clears floating objects",
       "Before the break</w:t>\\s*</w:r>\\s*<w:r\\b[^>]*>\\s*<w:br "
       "(?=[^>]*w:type=\"textWrapping\")[^>]*w:clear=\"all\""},
      {"document", "a run border of a line drawn as a frame",
       "<w:bdr "
       "(?=[^>]*w:val=\"single\")(?=[^>]*w:sz=\"4\")[^>]*w:frame=\"(1|on|true)\"[^>]*/>\\s*</w:rPr>\\s*<w:t>Framed"},
      {"document", "a run border of none and width 0 drawn as a frame",
       "<w:bdr "
       "(?=[^>]*w:val=\"none\")(?=[^>]*w:sz=\"0\")[^>]*w:frame=\"(1|on|true)\"[^>]*/>\\s*</w:rPr>\\s*<w:t>framed by "
       "none"},
      {"document", "a comment reference in the comment mark's style",
       "<w:r\\b[^>]*>\\s*<w:rPr>\\s*<w:rStyle w:val=\"CommentReference\"\\s*/>\\s*</w:rPr>\\s*<w:commentReference "},
      {"document", "a paragraph mark's fonts beside a tracked change that names them too",
       "<w:rPr>\\s*<w:rFonts (?=[^>]*w:ascii=\"Arial\")[^>]*/>\\s*<w:sz w:val=\"28\"\\s*/>\\s*<w:rPrChange "},
      // (A check box shows no text: its size is its field runs' own.)
      {"document", "a check box's size on its field's runs",
       "<w:r\\b[^>]*>\\s*<w:rPr>\\s*<w:sz w:val=\"40\"\\s*/>\\s*<w:szCs w:val=\"40\"\\s*/>\\s*</w:rPr>\\s*"
       "<w:fldChar w:fldCharType=\"begin\""},
  };
  for (const std::string *zip : {&saved.Original, &saved.Once, &saved.Twice}) {
    SCOPED_TRACE(zip == &saved.Original ? "the file" : zip == &saved.Once ? "the save" : "the save of the save");
    for (const TCase &c : cases) {
      SCOPED_TRACE(c.What);
      EXPECT_TRUE(std::regex_search(RunsPart(*zip, c.Part), std::regex(c.Pattern)));
    }
  }
}

// A paragraph's patterned shading whose fill an edit took off is stale: the save writes none.
TEST(DocxRunsKept, AShadingAnEditTookOffStaysOut) {
  test::TDocxLoaded loaded{test::DataFile(kRunsFixture)};
  bool found = false;
  for (int i = 0; i < loaded.Doc.Paras()->Count(); ++i) {
    auto *para = dynamic_cast<TKDNLogPara *>(loaded.Doc.Paras()->Items(i));
    if (!para || para->Text() != u"Shaded paragraph") continue;
    ASSERT_NE(para->PAPX(), nullptr);
    para->PAPX()->Remove(kdpiColor);
    found = true;
  }
  ASSERT_TRUE(found);
  test::TDocxSavedTwice saves{loaded.Doc};
  const std::string document = RunsPart(RunsBytes(saves.Once), "document");
  EXPECT_EQ(document.find("w:val=\"pct25\""), std::string::npos);
  EXPECT_NE(document.find("Shaded paragraph"), std::string::npos);
}

// What a run kept as read goes back once: a bookmark that begins the next paragraph takes on the
// look of the run before it, not the runs kept beside that run.
TEST(DocxRunsKept, KeptRunsGoBackOnce) {
  TRunsSaved saved;
  const std::regex kept("<w:r\\b[^>]*>\\s*<w:rPr>\\s*<w:(rtl|sz) [^>]*/>(\\s*<w:szCs [^>]*/>)?\\s*</w:rPr>\\s*</w:r>");
  const auto count = [&](const std::string &AZip) {
    const std::string xml = RunsPart(AZip, "document");
    return std::distance(std::sregex_iterator(xml.begin(), xml.end(), kept), std::sregex_iterator());
  };
  ASSERT_EQ(count(saved.Original), 3);
  EXPECT_EQ(count(saved.Once), 3);
  EXPECT_EQ(count(saved.Twice), 3);
}

// A tracked change says what was before it even where that was nothing (an empty w:rPr): a change
// without it is no valid change, and another reader drops it.
TEST(DocxRunsKept, EveryChangeSaysWhatWasBefore) {
  TRunsSaved saved;
  const std::string document = RunsPart(saved.Once, "document");
  const std::pair<const char *, const char *> changes[] = {{"rPrChange", "rPr"}, {"pPrChange", "pPr"}};
  for (const auto &[change, before] : changes) {
    SCOPED_TRACE(change);
    const std::regex any(std::string("<w:") + change + "\\b[^>]*>");
    const std::regex held(std::string("<w:") + change + "\\b[^>/]*>\\s*<w:" + before + "\\b");
    const auto count = [&](const std::regex &ARe) {
      return std::distance(std::sregex_iterator(document.begin(), document.end(), ARe), std::sregex_iterator());
    };
    EXPECT_EQ(count(any), change == std::string("rPrChange") ? 4 : 1);
    EXPECT_EQ(count(held), count(any));
  }
}

// No element or attribute of the document, its header or its styles is fewer in the save than in
// the file, and a save of the save writes the same parts.
TEST(DocxRunsKept, NoKindFallsAndASaveOfTheSaveIsTheSave) {
  TRunsSaved saved;
  for (const char *part : {"document", "header", "styles", "comments"}) {
    SCOPED_TRACE(part);
    const std::string original = RunsPart(saved.Original, part), once = RunsPart(saved.Once, part);
    ASSERT_FALSE(original.empty());
    ASSERT_FALSE(once.empty());
    // The bookkeeping a save renews (revision ids, paragraph ids, tracked changes' ids) left out.
    EXPECT_EQ(test::FallenKinds(original, once, std::regex(".*@(w:rsid.*|w14:paraId|w14:textId|w:id)")), "");
    EXPECT_EQ(RunsPart(saved.Twice, part), once);
  }
}

// LibreOffice reads the same tracked changes (kind and author, in order) and the same directions of
// paragraphs and styles from the save as from the file.
TEST(DocxRunsKept, LibreOfficeReadsTheSaveAsTheFile) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  TRunsSaved saved;
  const fs::path dir = test::FreshTestFolder("quorvel-docx-runs-kept");
  fs::copy_file(test::DataFile(kRunsFixture), dir / "in.docx");
  {
    std::ofstream out(dir / "out.docx", std::ios::binary);
    out << saved.Once;
  }
  test::CommandOutput("cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() +
                      " --headless --norestore --convert-to odt in.docx out.docx >/dev/null 2>&1");
  // The changes, each "kind author", then each direction, of the content and of the styles.
  const auto listing = [](const fs::path &APath) {
    const std::string zip = test::ReadFileBytes(APath);
    std::string out;
    const std::regex change("<text:(format-change|insertion|deletion|UnknownChange)>[\\s\\S]*?<dc:creator>([^<]*)<");
    const std::regex mode("style:writing-mode=\"([^\"]*)\"");
    const std::string content = test::PackagePart(zip, "content.xml");
    for (auto it = std::sregex_iterator(content.begin(), content.end(), change); it != std::sregex_iterator(); ++it)
      out += (*it)[1].str() + " " + (*it)[2].str() + "\n";
    for (const char *part : {"content.xml", "styles.xml"}) {
      const std::string xml = test::PackagePart(zip, part);
      for (auto it = std::sregex_iterator(xml.begin(), xml.end(), mode); it != std::sregex_iterator(); ++it)
        out += std::string(part) + " " + (*it)[1].str() + "\n";
    }
    return out;
  };
  const std::string want = listing(dir / "in.odt");
  ASSERT_NE(want.find("format-change Ben Builder"), std::string::npos) << want;
  ASSERT_NE(want.find("content.xml lr-tb"), std::string::npos) << want;
  EXPECT_EQ(listing(dir / "out.odt"), want);
  std::error_code ec;
  fs::remove_all(dir, ec);
}
