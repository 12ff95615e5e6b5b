// Every DOCX file of the shared corpus, loaded and saved by this library now, read by two outside
// readers beside its original: pandoc's plain text and python-docx's body (its paragraphs' text and
// the number of tables) are the same for both, but for the files named below with why (and those
// no outside reader reads, WriteOracles.h). A saved file python-docx cannot open fails the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../KDN/docx/SectionStoriesCheck.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "WriteOracles.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "formats/KDNReadRTF.h"
#include "formats/KDNWriteRTF.h"
#include "rtl/Streams.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

// The files whose saved copy a reader reads otherwise than the original, each with why.
const std::map<std::string, std::string> kPandocDiffers = {
    {"poi-drawing.docx",
     "pandoc takes a table's first row as its header when the look is given by its value alone; the saved look "
     "names its attributes (firstRow=\"0\")"},
    {"poi-bug59058.docx",
     "pandoc keeps the blanks at the ends of a text without xml:space=\"preserve\", which this reader (and "
     "LibreOffice) drop"},
    {"pandoc-ns0-reference.docx", "pandoc reads no text from the original (its elements use the prefix ns0)"},
};

const std::map<std::string, std::string> kPythonDocxDiffers = {
    {"pandoc-normalize.docx",
     "python-docx keeps the blanks of a text without xml:space=\"preserve\", which this reader (and LibreOffice) "
     "drop"},
};

// The text with every run of blanks one space, none at the ends.
std::string Collapsed(const std::string &AText) {
  std::string out;
  for (const std::string &word : test::TextParagraphs(AText, false)) out += (out.empty() ? "" : " ") + word;
  return out;
}

// Checks the readers' verdicts against the list of known differences: a file that differs and is
// not listed fails, and so does a listed file that no longer differs (it leaves the list).
void ExpectKnown(const char *AReader, const std::vector<std::string> &ADiffer, int ACompared,
                 const std::map<std::string, std::string> &AKnown) {
  std::string unexpected, mended;
  for (const std::string &name : ADiffer)
    if (!AKnown.count(name)) unexpected += "  " + name + "\n";
  for (const auto &[name, why] : AKnown)
    if (std::find(ADiffer.begin(), ADiffer.end(), name) == ADiffer.end()) mended += "  " + name + "\n";
  std::printf("%s: %d of %d saved files read as their originals\n", AReader,
              ACompared - static_cast<int>(ADiffer.size()), ACompared);
  EXPECT_TRUE(unexpected.empty()) << AReader << " reads these saved files otherwise than their originals:\n"
                                  << unexpected;
  EXPECT_TRUE(mended.empty()) << AReader << " now reads these as their originals (take them off the list):\n" << mended;
}

TEST(DocxWritePeers, PandocAndPythonDocxReadTheSavedFilesAsTheOriginals) {
  KDN_REQUIRE_CORPUS();
  KDN_REQUIRE_TOOL(test::HaveCommand("pandoc"), "pandoc");
  KDN_REQUIRE_TOOL(test::HavePythonModule("docx"), "python3-docx");
  const fs::path dir = test::FreshTestFolder("quorvel-docx-write-peers");
  fs::create_directories(dir / "saved");
  const fs::path corpus = test::CorpusDir() / "docx";
  const std::vector<std::string> written =
      test::WriteCorpusAs(test::CorpusFiles("docx", {".docx"}), dir / "saved", ".docx");
  ASSERT_GT(written.size(), 100u);
  // A list of the originals and of the saved files, one per line, for the readers.
  std::string list;
  for (const std::string &name : written)
    list += (corpus / name).string() + "\n" + (dir / "saved" / (name + ".docx")).string() + "\n";
  std::FILE *f = std::fopen((dir / "files.txt").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(list.data(), 1, list.size(), f);
  std::fclose(f);
  // pandoc's text of each file into the saved files' folder, four at a time; python-docx's of all
  // in one run.
  test::CommandOutput(
      "cd '" + dir.string() + "' && xargs -d '\\n' -P 4 -I{} -a files.txt sh -c 'timeout 120 pandoc " +
      "-f docx -t plain --wrap=none \"$1\" -o \"saved/$(basename \"$1\").pandoc.txt\" 2>/dev/null' sh {}");
  test::CommandOutput("cd '" + dir.string() + "' && xargs -d '\\n' -a files.txt /usr/bin/python3 '" +
                      test::DataFile("docx-write/body_texts.py").string() + "' > python-docx.txt");
  const auto bodies = test::TextsByName(dir / "python-docx.txt");
  std::vector<std::string> pandocDiffers, pythonDocxDiffers;
  std::string unopened;
  for (const std::string &name : written) {
    if (test::NoComparison().count(name)) continue;
    const fs::path original = dir / "saved" / (name + ".pandoc.txt"),
                   saved = dir / "saved" / (name + ".docx.pandoc.txt");
    if (!fs::exists(original) || !fs::exists(saved) ||
        Collapsed(test::ReadFileBytes(original)) != Collapsed(test::ReadFileBytes(saved)))
      pandocDiffers.push_back(name);
    const auto first = bodies.find(name), second = bodies.find(name + ".docx");
    if (second == bodies.end() || second->second.rfind("error:", 0) == 0) unopened += name + " ";
    if (first == bodies.end() || second == bodies.end() || first->second != second->second)
      pythonDocxDiffers.push_back(name);
  }
  fs::remove_all(dir);
  EXPECT_TRUE(unopened.empty()) << "python-docx cannot open the saved " << unopened;
  const int compared = static_cast<int>(written.size()) -
                       static_cast<int>(std::count_if(written.begin(), written.end(), [](const std::string &AName) {
                         return test::NoComparison().count(AName) > 0;
                       }));
  ExpectKnown("pandoc", pandocDiffers, compared, kPandocDiffers);
  ExpectKnown("python-docx", pythonDocxDiffers, compared, kPythonDocxDiffers);
}

// A DOCX section's own headers and footers go into our RTF save as that section's: LibreOffice
// shows them on the pages it shows the original's, and our reading of the save lays them out there
// (before, the RTF named the document's for every section). A fixture listed here with why is
// still shown otherwise, and fails once it is not (it leaves the list).
TEST(DocxWritePeers, SectionsOwnHeadersAndFootersThroughRtf) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  const std::map<std::string, std::string> known = {};
  const fs::path dir = test::FreshTestFolder("quorvel-docx-section-rtf");
  const auto fixtures = test::SectionStoriesFixtures();
  std::string files;
  std::map<std::string, std::string> faults;
  for (const test::TSectionStoriesFixture &f : fixtures) {
    test::Loaded doc(f.Body, f.DocRels, f.Parts_);
    const fs::path rtf = dir / (std::string(f.Name) + ".rtf");
    TMemoryStream out;
    TKDNWriteRTF(&doc.Doc).SaveToStream(&out);
    out.SaveToFile(rtf.string());
    files += " " + rtf.filename().string();
    TKDNErrorManager errors;
    TKDNLogDocEditor again(aldtMain, &errors, nullptr);
    TKDNReadRTF(&again).LoadFromFile(UTF8ToString(rtf.string()));
    if (test::OurPageStories(again) != f.Pages) faults[f.Name] += "our reading of the save lays them out otherwise\n";
  }
  test::CommandOutput("cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() + " --headless --norestore --convert-to pdf" + files +
                      " >/dev/null 2>&1");
  for (const test::TSectionStoriesFixture &f : fixtures) {
    SCOPED_TRACE(f.Name);
    faults[f.Name] += test::PdfPageStoryFaults(dir / (std::string(f.Name) + ".pdf"), f);
    if (known.count(f.Name))
      EXPECT_NE(faults[f.Name], "") << "shown as the original now: " << f.Name << " leaves the list";
    else
      EXPECT_EQ(faults[f.Name], "");
  }
}

// An RTF whose even pages show their own header or footer only from the second section on: our
// DOCX save turns even pages' own on in its settings, so LibreOffice and our reading of the save
// show them on the second section's even page as LibreOffice shows the RTF's, and none of the
// other kind there, which no section gives even pages (before, the save named the even part but
// its settings did not ask for it).
TEST(DocxWritePeers, ASectionsOwnEvenPageHeaderFromRtfIsShown) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  const fs::path dir = test::FreshTestFolder("quorvel-docx-even-from-rtf");
  const std::string head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\facingp\n\\sectd";
  const std::string one =
      "{\\header \\pard HeadOne\\par}{\\footer \\pard FootOne\\par}\\pard BodyOne\\par\\sect\n\\sectd";
  const std::string two = "\\pard BodyTwo\\page BodyThree\\par}";
  struct TCase {
    test::TSectionStoriesFixture Expected;
    std::string Rtf;
  } cases[] = {{{"even_header", {}, {}, {}, {{"HeadOne", "FootOne"}, {"EvenTwo", ""}, {"HeadTwo", "FootOne"}}},
                head + one + "{\\header \\pard HeadTwo\\par}{\\headerl \\pard EvenTwo\\par}" + two},
               {{"even_footer", {}, {}, {}, {{"HeadOne", "FootOne"}, {"", "EvenFoot"}, {"HeadOne", "FootTwo"}}},
                head + one + "{\\footer \\pard FootTwo\\par}{\\footerl \\pard EvenFoot\\par}" + two}};
  std::string files;
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Expected.Name);
    const fs::path rtf = dir / (std::string(c.Expected.Name) + ".rtf");
    {
      std::FILE *f = std::fopen(rtf.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(c.Rtf.data(), 1, c.Rtf.size(), f);
      std::fclose(f);
    }
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadRTF(&doc).LoadFromFile(UTF8ToString(rtf.string()));
    const fs::path saved = dir / (std::string(c.Expected.Name) + "-saved.docx");
    TKDNWriteDOCX(&doc).SaveToFile(UTF8ToString(saved.string()));
    TKDNLogDocEditor again(aldtMain, &errors, nullptr);
    TKDNReadDOCX(&again).LoadFromFile(UTF8ToString(saved.string()));
    EXPECT_EQ(test::OurPageStories(again), c.Expected.Pages);
    files += " " + rtf.filename().string() + " " + saved.filename().string();
  }
  test::CommandOutput("cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() + " --headless --norestore --convert-to pdf" + files +
                      " >/dev/null 2>&1");
  for (const TCase &c : cases)
    for (const char *which : {"", "-saved"}) {
      SCOPED_TRACE(std::string(c.Expected.Name) + which);
      EXPECT_EQ(test::PdfPageStoryFaults(dir / (std::string(c.Expected.Name) + which + ".pdf"), c.Expected), "");
    }
}

}  // namespace
}  // namespace kdn
