// Equations through RTF: an RTF equation is read as a DOCX package's equation is (a run that shows
// its text and keeps its math markup), and a kept equation is written as RTF's math groups. The
// fixtures (Tests/data/rtf/math/make_math.py) give each equation both as RTF and as a DOCX package
// made from one tree; pandoc's reading of that package is what our DOCX saves of the RTF, and of
// our RTF of the package, must give.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KDNReadRTFTestSupport.h"
#include "RequireTool.h"
#include "RtfWriteSupport.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "formats/KDNRTFMath.h"
#include "formats/KDNReadRTF.h"
#include "formats/KDNWriteRTF.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace rtf_math {
namespace {

namespace fs = std::filesystem;
using test::U8;

struct Doc {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Editor{aldtMain, &Errors, nullptr};
};

fs::path Fixture(const std::string &AName) {
  return test::DataFile("rtf/math/" + AName);
}

std::string SaveDocx(TKDNLogDocEditor *ADoc) {
  TMemoryStream out;
  TKDNWriteDOCX(ADoc).SaveToStream(&out);
  return test::StreamBytes(out);
}

// What pandoc reads of a DOCX package as LaTeX.
std::string PandocLatex(const fs::path &AFolder, const std::string &AName, const std::string &ADocx) {
  const fs::path file = AFolder / AName;
  std::ofstream(file, std::ios::binary) << ADocx;
  return test::CommandOutput("pandoc -f docx -t latex '" + file.string() + "' 2>&1");
}

std::string Warnings(const TKDNErrorManager &AErrors) {
  std::string out;
  for (const TKDNErrorEntry &e : AErrors.Entries()) out += U8(e.Text) + "\n";
  return out;
}

// The runs of the body that keep an equation, and their text.
std::vector<std::string> EquationRuns(TKDNLogDocEditor *ADoc) {
  std::vector<std::string> out;
  TKDNLogParas *paras = ADoc->Paras();
  for (int p = 0; p < paras->Count(); ++p)
    if (auto *para = dynamic_cast<TKDNLogPara *>(paras->GetItems(p)))
      for (int i = 0; i < para->Count(); ++i) {
        const TKDNCHPX *chpx = para->Items(i)->CHPX();
        if (chpx && chpx->Find(kdciKeptXml) >= 0 &&
            U8(chpx->GetAsString(kdciKeptXml)).find(KDNKeptEquationMark) != std::string::npos)
          out.push_back(U8(para->Items(i)->Text()));
      }
  return out;
}

struct TFixture {
  const char *Name;
  const char *Text;  // the body's paragraphs as read (an equation's text is that of its runs)
  std::vector<std::string> Equations;
};

std::vector<TFixture> Fixtures() {
  return {{"inline", "Ratio ab and E=mc2 end", {"ab", "E=mc2"}},
          {"display", "Before\n1x2i=1ni2x\nAfter", {"1x2i=1ni2x"}}};
}

TEST(RtfMath, TheTableOfNamesHoldsEveryPartOfAnEquation) {
  EXPECT_EQ(RtfMathNames().size(), 98u);
  struct TCase {
    const char *Name;
    TRtfMathKind Kind;
  } cases[] = {{"oMathPara", rmkObject}, {"oMath", rmkArgument}, {"f", rmkObject},
               {"num", rmkArgument},     {"r", rmkRun},          {"begChr", rmkValue},
               {"argSz", rmkNumber},     {"degHide", rmkOnOff},  {"brk", rmkBreak},
               {"ctrlPr", rmkDrop},      {"mr", rmkObject},      {"sSubSup", rmkObject}};
  for (const TCase &c : cases) {
    const TRtfMathName *row = RtfMathFind(c.Name);
    ASSERT_NE(row, nullptr) << c.Name;
    EXPECT_EQ(row->Kind, c.Kind) << c.Name;
  }
  EXPECT_EQ(RtfMathFind("t"), nullptr);
  EXPECT_EQ(RtfMathFind("mathPict"), nullptr);
}

// Groups of RTF's math as the reader meets them, and the markup and text each must give.
TEST(RtfMath, MathGroupsBecomeTheirMarkupOneForOne) {
  struct TCase {
    const char *Rtf;  // after \mmath, up to and with the group's '}'
    const char *Markup;
    const char *Text;
  } cases[] = {
      // A run and a superscript; groups with and without \*.
      {"{\\*\\moMath{\\mr E=m}{\\*\\msSup{\\*\\me{\\mr c}}{\\msup{\\*\\mr 2}}}}}",
       "<m:oMath><m:r><m:t>E=m</m:t></m:r><m:sSup><m:e><m:r><m:t>c</m:t></m:r></m:e><m:sup><m:r><m:t>2</m:t></m:r>"
       "</m:sup></m:sSup></m:oMath>",
       "E=mc2"},
      // A property's value is the group's text; a character beyond ASCII as \u with its fallback.
      {"{\\*\\moMath{\\mnary{\\mnaryPr{\\mchr \\u8721\\'3f}{\\mlimLoc undOvr}}{\\msub{\\mr i}}{\\msup{\\mr n}}"
       "{\\me{\\mr x}}}}}",
       "<m:oMath><m:nary><m:naryPr><m:chr m:val=\"\xE2\x88\x91\"/><m:limLoc m:val=\"undOvr\"/></m:naryPr><m:sub>"
       "<m:r><m:t>i</m:t></m:r></m:sub><m:sup><m:r><m:t>n</m:t></m:r></m:sup><m:e><m:r><m:t>x</m:t></m:r></m:e>"
       "</m:nary></m:oMath>",
       "inx"},
      // A switch and a number may be the word's parameter; a word never is (the justification is
      // left out); the looks of a part and the picture for other readers are no part of it.
      {"{\\*\\moMathPara{\\*\\moMathParaPr{\\*\\mjc1}}{\\*\\moMath{\\mrad{\\mradPr{\\mdegHide1}{\\mctrlPr\\i }}"
       "{\\mdeg}{\\me{\\mr 2}}}}}{\\mmathPict{\\*\\shppict{\\pict\\pngblip 89504e47}}}}",
       "<m:oMathPara><m:oMathParaPr></m:oMathParaPr><m:oMath><m:rad><m:radPr><m:degHide m:val=\"1\"/></m:radPr>"
       "<m:deg></m:deg><m:e><m:r><m:t>2</m:t></m:r></m:e></m:rad></m:oMath></m:oMathPara>",
       "2"},
      // Formatting inside a run is its looks, not its text; escaped characters are text, spaces at
      // a run's ends are kept; loose text in an argument is a run of it.
      {"{\\*\\moMath{\\mr\\i {\\b a\\{b\\}} }{\\me q}}}",
       "<m:oMath><m:r><m:t xml:space=\"preserve\">a{b} </m:t></m:r><m:e><m:r><m:t>q</m:t></m:r></m:e></m:oMath>",
       "a{b} q"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Rtf);
    const TRtfMathGroup group =
        RtfMathRead(c.Rtf, 1, 100, [](uint8_t AByte, String &AOut) { AOut.push_back(static_cast<Char>(AByte)); });
    EXPECT_EQ(group.Error, rmeNone);
    EXPECT_EQ(group.End, std::string(c.Rtf).size() - 1);
    ASSERT_EQ(group.Equations.size(), 1u);
    const std::string ns = " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"";
    std::string markup = group.Equations[0].Markup;
    const size_t at = markup.find(ns);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(markup.erase(at, ns.size()), c.Markup);
    EXPECT_EQ(U8(group.Equations[0].Text), c.Text);
    // Written back, the same markup.
    const std::string rtf = RtfMathWrite(group.Equations[0].Markup);
    const TRtfMathGroup again = RtfMathRead(std::string_view(rtf).substr(8), 1, 100, [](uint8_t AByte, String &AOut) {
      AOut.push_back(static_cast<Char>(AByte));
    });
    ASSERT_EQ(again.Equations.size(), 1u) << rtf;
    EXPECT_EQ(again.Equations[0].Markup, group.Equations[0].Markup) << rtf;
  }
}

// Read: the RTF's equations are runs that show their text and keep their markup, so that a DOCX
// save holds them as the package made from the same tree does.
TEST(RtfMath, RtfEquationsAreReadAsDocxGivesThem) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pandoc"), "pandoc");
  const fs::path folder = test::FreshTestFolder("rtfmath");
  for (const TFixture &f : Fixtures()) {
    SCOPED_TRACE(f.Name);
    Doc doc;
    TKDNReadRTF(&doc.Editor).LoadFromFile(UTF8ToString(Fixture(std::string(f.Name) + ".rtf").string()));
    EXPECT_EQ(test::DumpParas(doc.Editor.Paras()), f.Text);
    EXPECT_EQ(EquationRuns(&doc.Editor), f.Equations);
    EXPECT_EQ(Warnings(doc.Errors), "");
    const std::string want =
        test::CommandOutput("pandoc -f docx -t latex '" + Fixture(std::string(f.Name) + ".docx").string() + "'");
    ASSERT_NE(want.find(f.Name == std::string("inline") ? "\\frac{a}{b}" : "\\sum_"), std::string::npos) << want;
    EXPECT_EQ(PandocLatex(folder, "read.docx", SaveDocx(&doc.Editor)), want);
  }
  fs::remove_all(folder);
}

// Write: a DOCX package's equations go through our RTF as RTF's math groups (no picture for other
// readers), and come back from it whole: as our DOCX save of it, and through a second RTF save.
TEST(RtfMath, KeptEquationsAreWrittenAsRtfMath) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pandoc"), "pandoc");
  const fs::path folder = test::FreshTestFolder("rtfmath");
  for (const TFixture &f : Fixtures()) {
    SCOPED_TRACE(f.Name);
    const fs::path docx = Fixture(std::string(f.Name) + ".docx");
    const std::string want = test::CommandOutput("pandoc -f docx -t latex '" + docx.string() + "'");
    Doc first, second, third;
    TKDNReadDOCX(&first.Editor).LoadFromFile(UTF8ToString(docx.string()));
    const std::string rtf = test::RtfSaved(&first.Editor);
    EXPECT_NE(rtf.find("{\\mmath {\\*\\moMath"), std::string::npos);
    EXPECT_EQ(rtf.find("mmathPict"), std::string::npos);
    test::RtfRead(&second.Editor, rtf);
    EXPECT_EQ(EquationRuns(&second.Editor), f.Equations);
    EXPECT_EQ(PandocLatex(folder, "through-rtf.docx", SaveDocx(&second.Editor)), want) << rtf;
    const std::string again = test::RtfSaved(&second.Editor);
    EXPECT_EQ(again, rtf);
    test::RtfRead(&third.Editor, again);
    EXPECT_EQ(PandocLatex(folder, "through-rtf-twice.docx", SaveDocx(&third.Editor)), want);
  }
  fs::remove_all(folder);
}

// An equation whose text was edited is written as the text the run now shows: the kept markup is
// stale, as a DOCX save judges it.
TEST(RtfMath, AnEditedEquationIsWrittenAsItsText) {
  for (const TFixture &f : Fixtures()) {
    SCOPED_TRACE(f.Name);
    Doc doc, back;
    TKDNReadDOCX(&doc.Editor).LoadFromFile(UTF8ToString(Fixture(std::string(f.Name) + ".docx").string()));
    TKDNLogParas *paras = doc.Editor.Paras();
    int edited = 0;
    for (int p = 0; p < paras->Count(); ++p)
      if (auto *para = dynamic_cast<TKDNLogPara *>(paras->GetItems(p)))
        for (int i = 0; i < para->Count(); ++i)
          if (U8(para->Items(i)->Text()) == f.Equations[0]) {
            para->Items(i)->SetText(u"x=y");
            ++edited;
          }
    ASSERT_EQ(edited, 1);
    const std::string rtf = test::RtfSaved(&doc.Editor);
    test::RtfRead(&back.Editor, rtf);
    const std::vector<std::string> rest(f.Equations.begin() + 1, f.Equations.end());
    EXPECT_EQ(EquationRuns(&back.Editor), rest) << rtf;
    EXPECT_NE(test::DumpParas(back.Editor.Paras()).find("x=y"), std::string::npos) << rtf;
  }
}

// Deep or endless math is refused as deep groups are, and a group that does not close is named.
TEST(RtfMath, BadMathGroupsEndTheLoadWithAClearError) {
  std::string deep = "{\\rtf1 {\\mmath{\\*\\moMath";
  for (int i = 0; i < 20000; ++i) deep += "{\\me ";
  struct TCase {
    std::string Rtf;
    int Code;
  } cases[] = {
      {deep, ecTooDeep},
      {"{\\rtf1 {\\mmath{\\*\\moMath{\\mr a\\bin99 }}}}", ecBinPastEnd},
      {"{\\rtf1 {\\mmath{\\*\\moMath{\\mr a\\'zz}}}}", ecInvalidHex},
      {"{\\rtf1 {\\mmath{\\*\\moMath{\\mr a}", ecUnmatchedBrace},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Rtf.substr(0, 60));
    Doc doc;
    try {
      test::RtfRead(&doc.Editor, c.Rtf);
      ADD_FAILURE() << "read";
    } catch (const EKDNReadRTF &e) {
      EXPECT_EQ(e.Code(), c.Code) << e.what();
    }
  }
  // Many equations in a row are each an equation.
  std::string many = "{\\rtf1 \\pard ";
  for (int i = 0; i < 2000; ++i) many += "{\\mmath{\\*\\moMath{\\mr x" + std::to_string(i) + "}}}";
  Doc doc;
  test::RtfRead(&doc.Editor, many + "\\par}");
  EXPECT_EQ(EquationRuns(&doc.Editor).size(), 2000u);
}

// Text of an equation group outside its equations is kept as text, and the load says so.
TEST(RtfMath, TextOutsideTheEquationsIsReadAsTextAndSaid) {
  Doc doc;
  test::RtfRead(&doc.Editor, "{\\rtf1 \\pard A {\\mmath loose{\\*\\moMath{\\mr q}}} B\\par}");
  EXPECT_EQ(test::DumpParas(doc.Editor.Paras()), "A looseq B");
  EXPECT_EQ(EquationRuns(&doc.Editor), std::vector<std::string>{"q"});
  EXPECT_EQ(Warnings(doc.Errors), "RTF: text outside the equations of 1 equation group is read as plain text\n");
  // The word further into a group makes no equation group of the rest of it: the document's text
  // after it stays text, in its paragraphs.
  Doc late;
  test::RtfRead(&late.Editor, "{\\rtf1 \\pard A \\mmath {\\mr q} B\\par\\pard C\\par}");
  EXPECT_EQ(test::DumpParas(late.Editor.Paras()), "A q B\nC");
  EXPECT_TRUE(EquationRuns(&late.Editor).empty());
}

// Two equations alike side by side stay two: runs of equal looks merge, and an equation's run once
// merged with its twin, whose text then no longer matched the equation kept, so each save wrote
// the text "xx".
TEST(RtfMath, EquationsAlikeSideBySideStayTwo) {
  const std::string rtf =
      "{\\rtf1\\ansi Before {\\mmath{\\*\\moMath{\\mr x}}}{\\mmath{\\*\\moMath{\\mr x}}} after\\par}";
  Doc doc, docx, again;
  test::RtfRead(&doc.Editor, rtf);
  const std::vector<std::string> two{"x", "x"};
  EXPECT_EQ(EquationRuns(&doc.Editor), two);
  const std::string saved = SaveDocx(&doc.Editor);
  TMemoryStream in;
  in.WriteBuffer(saved.data(), static_cast<Int64>(saved.size()));
  in.SetPosition(0);
  TKDNReadDOCX(&docx.Editor).LoadFromStream(&in);
  EXPECT_EQ(EquationRuns(&docx.Editor), two);
  test::RtfRead(&again.Editor, test::RtfSaved(&docx.Editor));
  EXPECT_EQ(EquationRuns(&again.Editor), two);
}

}  // namespace
}  // namespace rtf_math
}  // namespace kdn
