// What a DOCX save writes for notes that bring their own mark and for WordArt, judged by what the
// package holds and by LibreOffice's reading of the save against its reading of the original.
// Note fixtures: Tests/data/layout-marks (its make_fixtures.py, with LibreOffice's words of each);
// the WordArt documents are built here.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "DocxLoaded.h"
#include "DocxPackageCheck.h"
#include "DocxReadFixture.h"
#include "DocxTestSupport.h"
#include "PlacedWords.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "TextCount.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::Loaded;
using kdn::test::P;
using kdn::test::PartText;
using kdn::test::R_;

namespace {

namespace fs = std::filesystem;

// The note element of ANotes (a notes part's text) whose text holds AWord.
std::string NoteHolding(const std::string &ANotes, const std::string &ATag, const std::string &AWord) {
  const size_t at = ANotes.find(AWord);
  if (at == std::string::npos) return "";
  const size_t from = ANotes.rfind("<w:" + ATag + " ", at);
  const size_t to = ANotes.find("</w:" + ATag + ">", at);
  return from == std::string::npos || to == std::string::npos ? "" : ANotes.substr(from, to - from);
}

struct TNoteCase {
  const char *Fixture, *Tag;
  const char *Star, *First, *Plus, *Second;
};
const TNoteCase kNoteCases[] = {{"custom_footnotes", "footnote", "StarNote", "FirstNote", "PlusNote", "SecondNote"},
                                {"custom_endnotes", "endnote", "StarEnd", "FirstEnd", "PlusEnd", "SecondEnd"}};

void SaveFixture(const std::string &AFixture, TMemoryStream &AOut) {
  test::TDocxLoaded fixture(test::DataFile("layout-marks/" + AFixture + ".docx"));
  TKDNWriteDOCX(&fixture.Doc).SaveToStream(&AOut);
}

// A note whose reference brings its own mark is saved without a number mark in its text (a
// reader numbers a note by that mark); the numbered notes keep theirs, and the references keep
// saying that their mark follows.
TEST(DocxOwnNoteMarks, SavedNoteOfItsOwnMarkHasNoNumberMark) {
  for (const TNoteCase &c : kNoteCases) {
    SCOPED_TRACE(c.Fixture);
    TMemoryStream pkg;
    SaveFixture(c.Fixture, pkg);
    EXPECT_EQ(kdn::test::DocxPackageFaults(pkg), "");
    const std::string tag = c.Tag;
    const std::string notes = PartText(pkg, "word/" + tag + "s.xml");
    const std::string mark = "<w:" + tag + "Ref/>";
    EXPECT_EQ(NoteHolding(notes, tag, c.Star).find(mark), std::string::npos) << notes;
    EXPECT_EQ(NoteHolding(notes, tag, c.Plus).find(mark), std::string::npos) << notes;
    EXPECT_NE(NoteHolding(notes, tag, c.First).find(mark), std::string::npos) << notes;
    EXPECT_NE(NoteHolding(notes, tag, c.Second).find(mark), std::string::npos) << notes;
    EXPECT_EQ(test::CountOf(notes, mark), 2) << notes;
    EXPECT_EQ(test::CountOf(PartText(pkg, "word/document.xml"), "w:customMarkFollows=\"1\""), 2);
  }
}

std::string Joined(const std::vector<std::string> &AWords) {
  std::string out;
  for (const std::string &w : AWords) out += w + " ";
  return out;
}

// LibreOffice reads our save's notes as it reads the original: every word the same, in order (the
// notes of their own mark unnumbered, the others 1, 2 or i, ii).
TEST(DocxOwnNoteMarksPeers, LibreOfficeReadsOurSavesNotesAsTheOriginal) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  const fs::path dir = test::FreshTestFolder("quorvel-docx-own-note-marks");
  for (const TNoteCase &c : kNoteCases) {
    SCOPED_TRACE(c.Fixture);
    TMemoryStream pkg;
    SaveFixture(c.Fixture, pkg);
    const fs::path saved = dir / (std::string(c.Fixture) + ".docx");
    pkg.SaveToFile(UTF8ToString(saved.string()));
    test::CommandOutput("cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                        (dir / (std::string("profile-") + c.Tag)).string() +
                        " --headless --norestore --convert-to pdf '" + saved.filename().string() + "' >/dev/null 2>&1");
    const std::vector<std::string> expected = test::WordTexts(
        test::PlacedWordsOfList(test::DataFile("layout-marks/" + std::string(c.Fixture) + "-docx.words")));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Joined(test::WordTexts(test::PlacedWordsOfPdf(dir / (std::string(c.Fixture) + ".pdf")))),
              Joined(expected));
  }
}

// ---- WordArt

const std::string kVmlNs =
    " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"";

// A WordArt shape of the plain-text kind holding AText.
std::string WordArt(const std::string &AId, const std::string &AText, const std::string &AFont) {
  return "<w:r><w:pict" + kVmlNs +
         "><v:shapetype id=\"_x0000_t136\" coordsize=\"21600,21600\" o:spt=\"136\" adj=\"10800\" "
         "path=\"m@7,l@8,m@5,21600l@6,21600e\"><v:formulas><v:f eqn=\"sum #0 0 10800\"/><v:f eqn=\"prod #0 2 1\"/>"
         "<v:f eqn=\"sum 21600 0 @1\"/><v:f eqn=\"sum 0 0 @2\"/><v:f eqn=\"sum 21600 0 @3\"/><v:f eqn=\"if @0 @3 0\"/>"
         "<v:f eqn=\"if @0 21600 @1\"/><v:f eqn=\"if @0 0 @2\"/><v:f eqn=\"if @0 @4 21600\"/><v:f eqn=\"mid @5 @6\"/>"
         "<v:f eqn=\"mid @8 @5\"/><v:f eqn=\"mid @7 @8\"/><v:f eqn=\"mid @6 @7\"/><v:f eqn=\"sum @6 0 @5\"/>"
         "</v:formulas><v:path textpathok=\"t\" o:connecttype=\"custom\" "
         "o:connectlocs=\"@9,0;@10,10800;@11,21600;@12,10800\" o:connectangles=\"270,180,90,0\"/>"
         "<v:textpath on=\"t\" fitshape=\"t\"/><o:lock v:ext=\"edit\" text=\"t\" shapetype=\"t\"/></v:shapetype>"
         "<v:shape id=\"" +
         AId +
         "\" type=\"#_x0000_t136\" style=\"position:absolute;margin-left:36pt;margin-top:20pt;width:300pt;"
         "height:60pt;z-index:251659264\" fillcolor=\"black\" stroked=\"f\"><v:textpath style=\"font-family:&quot;" +
         AFont + "&quot;;font-size:40pt\" string=\"" + AText + "\"/></v:shape></w:pict></w:r>";
}

struct TArtCase {
  const char *Name;
  std::string Body;
  const char *Text;
};

std::vector<TArtCase> ArtCases() {
  return {{"one WordArt", P(R_("Before") + WordArt("WordArt1", "ARTWORDS", "Liberation Sans")), "ARTWORDS"},
          {"two WordArts",
           P(R_("Top") + WordArt("WordArt2", "HEADLINE", "Liberation Serif")) +
               P(R_("Next") + WordArt("WordArt3", "SECONDART", "Liberation Serif")),
           "HEADLINE"}};
}

// The shape type of a saved WordArt says it draws text along its path, as the type read did.
TEST(DocxWordArt, SavedShapeTypeDrawsItsTextAlongThePath) {
  for (const TArtCase &c : ArtCases()) {
    SCOPED_TRACE(c.Name);
    Loaded doc(c.Body);
    TMemoryStream pkg;
    TKDNWriteDOCX(&doc.Doc).SaveToStream(&pkg);
    EXPECT_EQ(kdn::test::DocxPackageFaults(pkg), "");
    const std::string xml = PartText(pkg, "word/document.xml");
    const size_t type = xml.find("<v:shapetype");
    ASSERT_NE(type, std::string::npos) << xml;
    const std::string shapeType = xml.substr(type, xml.find("</v:shapetype>", type) - type);
    EXPECT_NE(shapeType.find("textpathok=\"t\""), std::string::npos) << shapeType;
    EXPECT_NE(shapeType.find("<v:textpath on=\"t\" fitshape=\"t\"/>"), std::string::npos) << shapeType;
    EXPECT_NE(xml.find("string=\"" + std::string(c.Text) + "\""), std::string::npos);
  }
}

// The text-path shapes LibreOffice makes of a DOCX, each with the words it draws and its kind: the
// ODT it writes of it, its shapes whose geometry follows a text path.
std::string LibreOfficeTextPaths(const fs::path &ADir, const std::string &AName, TMemoryStream &APkg) {
  const fs::path file = ADir / (AName + ".docx");
  APkg.SaveToFile(UTF8ToString(file.string()));
  const std::string in = "cd '" + ADir.string() + "' && ";
  test::CommandOutput(in + "timeout 300 soffice -env:UserInstallation=file://" +
                      (ADir / ("profile-" + AName)).string() + " --headless --norestore --convert-to odt '" + AName +
                      ".docx' >/dev/null 2>&1");
  const std::string content = test::CommandOutput(in + "unzip -p '" + AName + ".odt' content.xml");
  std::string out;
  static const std::regex shape("<draw:custom-shape\\b.*?</draw:custom-shape>");
  for (auto it = std::sregex_iterator(content.begin(), content.end(), shape); it != std::sregex_iterator(); ++it) {
    const std::string s = it->str();
    if (s.find("draw:text-path=\"true\"") == std::string::npos) continue;
    static const std::regex para("<text:p[^>]*>([^<]*)</text:p>");
    static const std::regex kind("draw:type=\"([^\"]*)\"");
    std::smatch m, k;
    out += std::regex_search(s, m, para) ? "[" + m[1].str() : "[";
    out += std::regex_search(s, k, kind) ? " " + k[1].str() + "]" : "]";
  }
  return out;
}

// LibreOffice reads our save's WordArt as WordArt with its words, as it reads the original's.
TEST(DocxWordArtPeers, LibreOfficeReadsOurSavesWordArtAsTheOriginals) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("unzip"), "unzip");
  const fs::path dir = test::FreshTestFolder("quorvel-docx-wordart-lo");
  int n = 0;
  for (const TArtCase &c : ArtCases()) {
    SCOPED_TRACE(c.Name);
    TMemoryStream original;
    kdn::test::MakeDocx(original, c.Body);
    const std::string name = "art" + std::to_string(++n);
    const std::string expected = LibreOfficeTextPaths(dir, name + "-original", original);
    ASSERT_NE(expected.find(c.Text), std::string::npos) << expected;
    Loaded doc(c.Body);
    TMemoryStream pkg;
    TKDNWriteDOCX(&doc.Doc).SaveToStream(&pkg);
    EXPECT_EQ(LibreOfficeTextPaths(dir, name + "-saved", pkg), expected);
  }
}

}  // namespace
