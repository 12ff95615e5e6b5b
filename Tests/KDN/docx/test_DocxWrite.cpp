// The DOCX writer on documents built through the model: the parts of an empty document, header
// references, switches written both ways, spacing, columns, merged cells and the safe file save.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "DocxPackageCheck.h"
#include "DocxTestSupport.h"
#include "TestSupport.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNDefs.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNReadWriteZIP5.h"
#include "foundation/KDNZip5.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::PartText;
using kdn::test::ReadAll;

namespace {

struct DocxWrite : ::testing::Test {
  TKDNErrorManager Errors;
  std::unique_ptr<TKDNLogDocEditor> Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);
  TMemoryStream Pkg;

  void Save() {
    TKDNWriteDOCX writer(Doc.get());
    writer.SaveToStream(&Pkg);
    EXPECT_EQ(test::DocxPackageFaults(Pkg), "");
  }
  std::string Document() { return PartText(Pkg, "word/document.xml"); }
};

TEST_F(DocxWrite, EmptyDocumentHasStylesNumberingBodyAndSectionButNoNotesOrComments) {
  Doc->Paras()->AppendPara();
  Save();
  std::string doc = Document();
  EXPECT_NE(doc.find("<w:body><w:p/><w:sectPr>"), std::string::npos) << doc;
  EXPECT_NE(doc.find("<w:pgSz w:w=\"11906\" w:h=\"16838\""), std::string::npos) << doc;
  EXPECT_NE(PartText(Pkg, "word/styles.xml").find("<w:docDefaults>"), std::string::npos);
  EXPECT_NE(PartText(Pkg, "word/numbering.xml"), "<missing>");
  EXPECT_EQ(PartText(Pkg, "word/footnotes.xml"), "<missing>");
  EXPECT_EQ(PartText(Pkg, "word/comments.xml"), "<missing>");
}

TEST_F(DocxWrite, OnlyAFirstPageHeaderIsHeaderThreeWithTitlePage) {
  Doc->Paras()->AppendPara(u"body");
  Doc->Headers()->AddFirst()->Paras()->AppendPara(u"first");
  Save();
  EXPECT_NE(PartText(Pkg, "word/header3.xml").find("<w:t>first</w:t>"), std::string::npos);
  std::string doc = Document();
  EXPECT_NE(doc.find("w:headerReference w:type=\"first\""), std::string::npos) << doc;
  EXPECT_NE(doc.find("<w:titlePg w:val=\"on\"/>"), std::string::npos) << doc;
}

// A list level made by its kind alone (by a reader of another format or by the editor, its
// extended kind as it started) is written as that kind: a bullet as a bullet, not as a number; a
// format that counts in decimals, read so from a package, as it was read.
TEST_F(DocxWrite, ListLevelsKeepTheirNumberFormat) {
  const struct {
    TKDNNumberingStyleType Style;
    TKDNNumberingStyleExType StyleEx;
    const char *Format;
  } cases[] = {{anstBullet, anstxDecimal, "bullet"},
               {anstNone, anstxDecimal, "none"},
               {anstLowerRoman, anstxDecimal, "lowerRoman"},
               {anstUpperLetter, anstxDecimal, "upperLetter"},
               {anstLowerLetter, anstxDecimal, "lowerLetter"},
               {anstDecimal, anstxDecimal, "decimal"},
               {anstBullet, anstxNone, "bullet"},
               {anstDecimal, anstxChineseCounting, "chineseCounting"},
               {anstDecimalParen, anstxNone, "decimal"}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    TKDNNumbering *level = Doc->Numberings()->Add(static_cast<int>(i), 0);
    level->FStyle = cases[i].Style;
    level->FStyleEx = cases[i].StyleEx;
    level->FText = u"%1.";
  }
  Doc->Paras()->AppendPara(u"item");
  Save();
  const std::string numbering = PartText(Pkg, "word/numbering.xml");
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const std::string open = "<w:abstractNum w:abstractNumId=\"" + std::to_string(i) + "\"";
    const size_t at = numbering.find(open), end = numbering.find("</w:abstractNum>", at);
    ASSERT_NE(at, std::string::npos) << numbering;
    EXPECT_NE(numbering.substr(at, end - at).find("<w:numFmt w:val=\"" + std::string(cases[i].Format) + "\""),
              std::string::npos)
        << numbering.substr(at, end - at);
  }
}

TEST_F(DocxWrite, SwitchesAreWrittenOffAsWellAsOn) {
  TKDNLogPara *p = Doc->Paras()->AppendPara();
  TKDNCharRun *on = p->Runs()->Add();
  on->SetText(u"on");
  on->AddCHPX()->SetBold(true);
  TKDNCharRun *off = p->Runs()->Add();
  off->SetText(u"off");
  off->AddCHPX()->SetBold(false);
  off->CHPX()->SetItalic(false);
  off->CHPX()->SetAllCaps(false);
  p->AddPAPX()->AddBoolean(kdpiKeepNext, false);
  Save();
  std::string doc = Document();
  EXPECT_NE(doc.find("<w:pPr><w:keepNext w:val=\"off\"/></w:pPr>"), std::string::npos) << doc;
  EXPECT_NE(doc.find("<w:rPr><w:b/></w:rPr><w:t>on</w:t>"), std::string::npos) << doc;
  EXPECT_NE(doc.find("<w:b w:val=\"off\"/><w:i w:val=\"off\"/><w:caps w:val=\"off\"/>"), std::string::npos) << doc;
}

TEST_F(DocxWrite, LineSpacingIndentsAndColumns) {
  struct Case {
    TKDNPAPLineSpacingType Type;
    double Factor;
    std::string Expected;
  };
  for (const Case &c : {Case{aplstMultiple, 1.15, "w:line=\"276\" w:lineRule=\"auto\"/>"},
                        Case{aplstDouble, 1.0, "w:line=\"480\" w:lineRule=\"auto\"/>"},
                        Case{aplstExactly, 1.0, "w:line=\"240\" w:lineRule=\"exact\""}}) {
    Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);
    TKDNPAPX *papx = Doc->Paras()->AppendPara(u"x")->AddPAPX();
    papx->SetLineSpacing(c.Factor);
    papx->SetLineSpacingType(c.Type);
    papx->SetIndentLeft(36);
    papx->SetIndentHanging(18);
    Doc->SEP()->FCols = std::make_unique<TKDNSEPCols>();
    Doc->SEP()->FCols->Add(200, 18);
    Doc->SEP()->FCols->Add(200, 18);
    Pkg.Clear();
    Save();
    std::string doc = Document();
    EXPECT_NE(doc.find(c.Expected), std::string::npos) << doc;
    EXPECT_NE(doc.find("<w:ind w:left=\"720\" w:hanging=\"360\"/>"), std::string::npos) << doc;
    EXPECT_NE(doc.find("<w:cols w:space=\"360\" w:num=\"2\"/>"), std::string::npos) << doc;
  }
}

TEST_F(DocxWrite, VerticalMergeAndEveryCellEndsWithAParagraph) {
  TKDNTable *table = Doc->Paras()->AddTable(1, 3);
  ASSERT_NE(table, nullptr);
  table->Rows()->Items(0)->Cells(0)->FFlags.Include(atcfMergedRoot);
  table->Rows()->Items(1)->Cells(0)->FFlags.Include(atcfMerged);
  table->Rows()->Items(2)->Cells(0)->FFlags.Include(atcfMerged);
  table->Rows()->Items(2)->Cells(0)->Paras()->Clear();
  Doc->Paras()->AppendPara();
  Save();
  std::string doc = Document();
  EXPECT_NE(doc.find("<w:vMerge w:val=\"restart\"/>"), std::string::npos) << doc;
  size_t n = 0;
  for (size_t p = doc.find("<w:vMerge w:val=\"continue\"/>"); p != std::string::npos;
       p = doc.find("<w:vMerge w:val=\"continue\"/>", p + 1))
    ++n;
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(doc.find("</w:tcPr></w:tc>"), std::string::npos) << doc;
}

TEST_F(DocxWrite, FileSaveReplacesTheFileOnlyWhenThePackageIsComplete) {
  // Of this process alone: other runs of this test may share the temporary folder.
  std::string path = testing::TempDir() + "docx_write_safe" + std::to_string(::getpid()) + ".docx";
  { std::ofstream(path) << "old contents"; }
  // A comment range with a middle marker cannot be written: the save fails.
  TKDNLogPara *p = Doc->Paras()->AppendPara(u"x");
  auto *first = static_cast<TKDNCharRunLinked *>(
      p->Runs()->AddLinked(nullptr, std::make_unique<TKDNComment>(nullptr).release(), acrltComment));
  first->AddNext(nullptr, p->Runs());
  first->AddNext(nullptr, p->Runs());
  {
    TKDNWriteDOCX writer(Doc.get());
    EXPECT_ANY_THROW(writer.SaveToFile(UTF8ToString(path)));
  }
  std::stringstream old;
  old << std::ifstream(path).rdbuf();
  EXPECT_EQ(old.str(), "old contents");
  EXPECT_FALSE(std::ifstream(path + ".~sav").good());

  Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);
  Doc->Paras()->AppendPara(u"new");
  TKDNWriteDOCX(Doc.get()).SaveToFile(UTF8ToString(path));
  std::stringstream now;
  now << std::ifstream(path, std::ios::binary).rdbuf();
  EXPECT_EQ(now.str().substr(0, 2), "PK");
  EXPECT_FALSE(std::ifstream(path + ".~sav").good());
  std::remove(path.c_str());
}

// A package saved to a file is written whole, ending with the archive's directory, and holds the
// text; a write the system refuses (here the limit on a file's size, as a full disk refuses one)
// names the file and the reason, keeps the old file and leaves nothing behind.
TEST_F(DocxWrite, AFileSaveIsWholeOrRefusedNamingTheFile) {
  const std::string dir = testing::TempDir() + "docx_write_whole" + std::to_string(::getpid());
  std::filesystem::create_directory(dir);
  const std::string path = dir + "/a.docx";
  { std::ofstream(path) << "old contents"; }
  // Text that does not pack small, so the package is larger than the limit below.
  kdn::String text;
  for (uint32_t x = 1; text.size() < 40000;) {
    x = x * 1103515245 + 12345;
    text.push_back(static_cast<char16_t>(u'a' + (x >> 16) % 26));
  }
  Doc->Paras()->AppendPara(text);
  TKDNWriteDOCX(Doc.get()).SaveToFile(UTF8ToString(path));
  std::stringstream saved;
  saved << std::ifstream(path, std::ios::binary).rdbuf();
  const std::string bytes = saved.str();
  ASSERT_GT(bytes.size(), 22u);
  EXPECT_EQ(bytes.substr(bytes.size() - 22, 4), std::string("PK\x05\x06"));
  TMemoryStream package;
  package.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  EXPECT_NE(PartText(package, "word/document.xml").find(StringToUTF8(text.substr(0, 100))), std::string::npos);

  { std::ofstream(path) << "old contents"; }
  struct rlimit saved_limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
  struct rlimit small = saved_limit;
  small.rlim_cur = 4096;
  void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string message = test::ThrownMessage([&] { TKDNWriteDOCX(Doc.get()).SaveToFile(UTF8ToString(path)); });
  ::setrlimit(RLIMIT_FSIZE, &saved_limit);
  std::signal(SIGXFSZ, handler);
  EXPECT_EQ(message, "Cannot write to file \"" + path + "\". File too large");
  std::stringstream old;
  old << std::ifstream(path).rdbuf();
  EXPECT_EQ(old.str(), "old contents");
  size_t files = 0;
  for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1u);
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// A run's font is its font for every script it does not name otherwise; tab and break runs keep
// their properties; a paragraph's outline level is written.
TEST_F(DocxWrite, RunFontsTabPropertiesAndOutlineLevelSurvive) {
  Doc->MasterCHP()->FFontName = u"Arial";
  TKDNLogPara *p = Doc->Paras()->AppendPara();
  TKDNCharRun *sym = p->Runs()->Add();
  sym->SetText(u"a");
  sym->AddCHPX()->SetFontName(u"Symbol");
  TKDNCharRun *own = p->Runs()->Add();
  own->SetText(u"b");
  own->AddCHPX()->SetFontName(u"Cambria");
  own->CHPX()->SetEastAsia(u"MS Mincho");
  TKDNCharRunTab *tab = p->Runs()->AddTab();
  tab->AddCHPX()->SetBold(true);
  p->AddPAPX()->SetOutlineLevel(2);
  Save();
  std::string doc = Document();
  EXPECT_NE(doc.find("<w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\" w:cs=\"Symbol\"/>"), std::string::npos) << doc;
  EXPECT_NE(doc.find("<w:rFonts w:ascii=\"Cambria\" w:hAnsi=\"Cambria\" w:eastAsia=\"MS Mincho\" w:cs=\"Cambria\"/>"),
            std::string::npos)
      << doc;
  EXPECT_EQ(doc.find("Arial"), std::string::npos) << doc;
  EXPECT_NE(doc.find("<w:r><w:rPr><w:b/></w:rPr><w:tab/></w:r>"), std::string::npos) << doc;
  EXPECT_NE(doc.find("<w:outlineLvl w:val=\"2\"/>"), std::string::npos) << doc;
}

}  // namespace

namespace {

// A style that sets only the kind of line spacing (its value inherited) keeps the kind; a style
// kept out of the lists until used is semi-hidden, as the reader takes it.
TEST_F(DocxWrite, StyleLineSpacingKindWithoutValueAndSemiHiddenAreWritten) {
  TKDNParaStyle *style = Doc->Styles()->AddPara(u"Loose", u"Loose");
  ASSERT_NE(style->FPAPX, nullptr);
  style->FPAPX->SetLineSpacingType(aplstAtLeast);
  ASSERT_LT(style->FPAPX->Find(kdpiLineSpacing), 0);
  style->FHidden = true;
  Doc->Paras()->AppendPara(u"x");
  Save();
  std::string styles = PartText(Pkg, "word/styles.xml");
  size_t at = styles.find("w:styleId=\"Loose\"");
  ASSERT_NE(at, std::string::npos) << styles;
  std::string loose = styles.substr(at, styles.find("</w:style>", at) - at);
  EXPECT_NE(loose.find("w:lineRule=\"atLeast\""), std::string::npos) << loose;
  EXPECT_NE(loose.find("<w:semiHidden w:val=\"on\"/>"), std::string::npos) << loose;
  EXPECT_EQ(loose.find("<w:hidden"), std::string::npos) << loose;
}

}  // namespace

namespace {

TEST_F(DocxWrite, SoftAndNonBreakingHyphensAreTheirOwnElements) {
  Doc->Paras()->AppendPara(u"Soft\u00ADhyphen non\u2011breaking \u00AD");
  Save();
  EXPECT_NE(Document().find("<w:r><w:t>Soft</w:t><w:softHyphen/><w:t>hyphen non</w:t><w:noBreakHyphen/><w:t "
                            "xml:space=\"preserve\">breaking </w:t><w:softHyphen/></w:r>"),
            std::string::npos)
      << Document();
}

}  // namespace
