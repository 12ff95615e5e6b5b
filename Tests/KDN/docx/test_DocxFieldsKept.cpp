// Fields, links and controls go back through a DOCX save as the file held them: a field inside the
// instruction of a field without a result (which a save dropped, so that the field that refers to
// it showed an error), an instruction in pieces with their own letters, a page number in the form
// it was read in (markers and result in their own properties), a link's tooltip in a text box, a
// note's mark set back to the baseline. The fixture is made by
// Tests/data/docx-fields-kept/make_fields_kept.py.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "DocxLoaded.h"
#include "DocxPackageCheck.h"
#include "DocxTestSupport.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "docx/KDNWriteDOCX.h"
#include "model/KDNCharRun.h"
#include "model/KDNFields.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"

namespace kdn::test {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<TMemoryStream> FieldsFixture() {
  const std::string bytes = ReadFileBytes(DataFile("docx-fields-kept/fields-kept.docx").string());
  auto pkg = std::make_unique<TMemoryStream>();
  pkg->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  pkg->SetPosition(0);
  return pkg;
}

std::unique_ptr<TMemoryStream> SaveOf(TKDNLogDocEditor &ADoc) {
  auto saved = std::make_unique<TMemoryStream>();
  TKDNWriteDOCX(&ADoc).SaveToStream(saved.get());
  saved->SetPosition(0);
  return saved;
}

// The text of every part whose name matches APart.
std::string PartsText(TMemoryStream &APkg, const std::string &APart) {
  std::string text;
  for (const auto &[name, data] : PackageEntries(APkg))
    if (std::regex_match(name, std::regex(APart))) text += PartText(APkg, name);
  return text;
}

int Matches(const std::string &AText, const std::string &APattern) {
  const std::regex what(APattern);
  return static_cast<int>(std::distance(std::sregex_iterator(AText.begin(), AText.end(), what), std::sregex_iterator()));
}

// Each thing the file says is said as often by a save and by a save of that save, which equals the
// save: (part, what).
TEST(DocxFieldsKept, EachFieldGoesBackInTheFormItWasRead) {
  const struct {
    const char *Part, *What;
  } cases[] = {
      // The setting of a bookmark by a formula, without a result of its own.
      {"word/document.xml", R"(<w:instrText[^>]*> SET Total </w:instrText></w:r><w:r><w:fldChar w:fldCharType="begin" ?/>)"},
      {"word/document.xml", R"(<w:instrText[^>]*> = 2 \+ 3 </w:instrText>)"},
      {"word/document.xml", R"(<w:instrText[^>]*> MERGEFIELD Paid </w:instrText>)"},
      // Every piece of every instruction, the pieces' own letters among them.
      {"word/document.xml", R"(<w:instrText[^>]*>[^<]*</w:instrText>)"},
      {"word/document.xml", R"(<w:rPr><w:lang w:val="en-GB" ?/></w:rPr><w:instrText)"},
      // The page number in the text and in the footer: markers, instruction and result each in
      // their own properties.
      {"word/document.xml", R"x(<w:rPr><w:i/></w:rPr><w:fldChar w:fldCharType="(begin|separate|end)" ?/>)x"},
      {"word/document.xml", R"(<w:rPr><w:b/><w:noProof/></w:rPr><w:t>1</w:t>)"},
      {"word/document.xml", R"(<w:fldSimple)"},
      {R"(word/footer\d*\.xml)", R"(<w:rPr><w:sz w:val="16" ?/><w:szCs w:val="16" ?/></w:rPr><w:(fldChar|instrText))"},
      {R"(word/footer\d*\.xml)", R"(<w:sz w:val="40" ?/>)"},
      {R"(word/footer\d*\.xml)", R"(<w:fldSimple)"},
      // The link in the text box, in the drawing and in its fallback.
      {"word/document.xml", R"(<w:hyperlink [^>]*w:tooltip="Opens the project page")"},
      // The note's reference inside its control, and the note's own mark on the baseline.
      {"word/document.xml", R"(<w:footnoteReference w:id="\d+" ?/></w:r></w:sdtContent></w:sdt>)"},
      {"word/footnotes.xml", R"(<w:vertAlign w:val="baseline" ?/></w:rPr><w:footnoteRef/>)"},
  };
  std::unique_ptr<TMemoryStream> original = FieldsFixture();
  TDocxLoaded read(*original);
  std::unique_ptr<TMemoryStream> saved = SaveOf(read.Doc);
  EXPECT_EQ(DocxPackageFaults(*saved), "");
  TDocxLoaded again(*saved);
  std::unique_ptr<TMemoryStream> savedAgain = SaveOf(again.Doc);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    const int want = Matches(PartsText(*original, c.Part), c.What);
    // The file writes every field with markers.
    if (std::string(c.What) != "<w:fldSimple") {
      EXPECT_GT(want, 0);
    }
    EXPECT_EQ(Matches(PartsText(*saved, c.Part), c.What), want) << PartsText(*saved, c.Part);
    EXPECT_EQ(Matches(PartsText(*savedAgain, c.Part), c.What), want);
  }
  for (const char *part : {"word/document.xml", "word/footer1.xml", "word/footnotes.xml"})
    EXPECT_EQ(PartsText(*savedAgain, part), PartsText(*saved, part)) << part;
}

// The page number read from markers is the model's page number (a simple field, which painting
// fills in); while it is the field read it goes back in its markers, and once its instruction or
// its lock is changed it is written from the model: (change, what the document says, how often).
TEST(DocxFieldsKept, APageNumberChangedIsWrittenAsTheModelHoldsIt) {
  enum TChange { None, Instruction, Lock };
  const struct {
    TChange Change;
    const char *What;
    int Count;
  } cases[] = {
      {None, R"(<w:instrText[^>]*> PAGE </w:instrText>)", 1},
      {None, R"(<w:fldSimple)", 0},
      {Instruction, R"(<w:fldSimple w:instr="NUMPAGES")", 1},
      {Instruction, R"(<w:instrText[^>]*> PAGE </w:instrText>)", 0},
      {Lock, R"x(<w:fldSimple w:instr="PAGE" w:fldLock="(1|true|on)")x", 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    std::unique_ptr<TMemoryStream> original = FieldsFixture();
    TDocxLoaded read(*original);
    TKDNSimpleField *page = nullptr;
    for (int i = 0; i < read.Doc.Paras()->Count() && !page; ++i)
      if (TKDNLogPara *p = read.Doc.Paras()->GetParas(i))
        for (int r = 0; r < p->Count() && !page; ++r)
          if (p->Items(r)->Type_() == acrtSimpleField)
            page = static_cast<TKDNCharRunSimpleField *>(p->Items(r))->SimpField();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Type_(), asftPage);
    if (c.Change == Instruction) page->SetInstrText(u"NUMPAGES");
    if (c.Change == Lock) page->SetLocked(true);
    std::unique_ptr<TMemoryStream> saved = SaveOf(read.Doc);
    EXPECT_EQ(Matches(PartText(*saved, "word/document.xml"), c.What), c.Count) << PartText(*saved, "word/document.xml");
  }
}

// LibreOffice shows our save as it shows the file: the total the bookmark's setting gives ("5",
// where a save that dropped the setting shows an error), the page numbers, the note.
TEST(DocxFieldsKeptPeers, LibreOfficeShowsTheSaveAsTheFile) {
  KDN_REQUIRE_TOOL(HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(HaveCommand("pdftotext"), "poppler-utils");
  const fs::path dir = FreshTestFolder("quorvel-docx-fields-kept");
  std::unique_ptr<TMemoryStream> original = FieldsFixture();
  original->SaveToFile(UTF8ToString((dir / "original.docx").string()));
  TDocxLoaded read(*original);
  SaveOf(read.Doc)->SaveToFile(UTF8ToString((dir / "saved.docx").string()));
  CommandOutput("cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                (dir / "profile").string() +
                " --headless --norestore --convert-to pdf original.docx saved.docx >/dev/null 2>&1");
  auto words = [&](const char *AName) {
    const std::string text = CommandOutput("pdftotext '" + (dir / AName).string() + "' -");
    std::istringstream in(text);
    std::string all;
    for (std::string w; in >> w;) all += w + " ";
    return all;
  };
  const std::string file = words("original.pdf");
  ASSERT_NE(file.find("Total:"), std::string::npos) << file;
  EXPECT_EQ(words("saved.pdf"), file);
}

}  // namespace
}  // namespace kdn::test
