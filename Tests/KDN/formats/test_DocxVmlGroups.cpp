// VML groups as Word writes them (Tests/data/docx-canvas/make_canvas.py): a drawing canvas in the
// line, a floating group with a group inside it, and a canvas as the fallback of a 2010 canvas.
// Each shape of a group stands at its place in the group, a text box keeps its words and a picture
// its picture, on our pages and through every save, as LibreOffice reads the file (before, a
// canvas's shapes were laid in the line one after the other, far from their places, its line was
// lost, and a group within a group was dropped with its words).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DocxLoaded.h"
#include "PlacedWords.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "component_pdf/KDNExportPDF.h"
#include "docx/KDNWriteDOCX.h"
#include "formats/KDNWriteHTML.h"
#include "formats/KDNWriteRTF.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace fs = std::filesystem;
using namespace kdn;

namespace {

fs::path Fixture() {
  return test::DataFile("docx-canvas/canvas.docx");
}

// The words of a text box, blank-separated.
std::string BoxText(const TKDNGraphicObj *AObj) {
  auto *rot = dynamic_cast<const TKDNGraphicRotate *>(AObj);
  auto *doc = rot && rot->TextBox() ? dynamic_cast<TKDNLogDocEditor *>(rot->TextBox()->Owner()) : nullptr;
  if (!doc) return "";
  std::string out;
  for (int i = 0; i < doc->Paras()->Count(); ++i)
    if (TKDNLogPara *p = doc->Paras()->GetParas(i)) out += (out.empty() ? "" : " ") + StringToUTF8(p->GetPlainText());
  return out;
}

// A graphic as the tests compare it: its kind, box in points (one decimal), how it stands, what it
// is placed from, its text and whether it shows a picture.
std::string Describe(const TKDNGraphicObj *AObj) {
  std::ostringstream out;
  auto num = [](double AValue) { return static_cast<double>(RoundHalfAway(AValue * 10)) / 10; };
  const auto *shape = dynamic_cast<const TKDNGraphicShape *>(AObj);
  const TKDNGraphicType kind = AObj->Type_();
  out << (kind == agtLine        ? "line"
          : kind == agtRectangle ? "rect"
          : kind == agtRoundRect ? "roundrect"
          : kind == agtEllipse   ? "oval"
          : shape                ? "shape"
                                 : "other")
      << " " << num(AObj->FPosLeft) << "," << num(AObj->FPosTop) << " " << num(AObj->FWidth) << "x"
      << num(AObj->FHeight);
  if (AObj->FWrap == agowInLine)
    out << " in line";
  else
    out << (AObj->FWrap == agowInFront     ? " in front"
            : AObj->FWrap == agow_ParaLeft ? " beside"
                                           : " other")
        << (AObj->FHorizPosRel == agohprCharacter ? " of char" : "")
        << (AObj->FVertPosRel == agovprLine ? " and line" : "");
  if (shape && shape->Picture()) out << " picture";
  if (const std::string text = BoxText(AObj); !text.empty()) out << " \"" << text << "\"";
  return out.str();
}

// The graphics of a paragraph: those in its text, then those anchored to it.
std::vector<std::string> GraphicsOf(TKDNLogPara *APara) {
  std::vector<std::string> out;
  for (int i = 0; i < APara->Runs()->Count(); ++i)
    if (auto *g = dynamic_cast<TKDNCharRunGraphic *>(APara->Runs()->GetItems(i))) out.push_back(Describe(g->Graphic()));
  for (int i = 0; APara->Graphics() && i < APara->Graphics()->Count(); ++i)
    out.push_back(Describe(APara->Graphics()->Items(i)));
  return out;
}

std::multiset<std::string> WordsOf(const std::vector<test::TPlacedWord> &AWords) {
  std::multiset<std::string> out;
  for (const test::TPlacedWord &w : AWords) out.insert(w.Text);
  return out;
}

std::string Listed(const std::multiset<std::string> &AWords) {
  std::string out;
  for (const std::string &w : AWords) out += w + " ";
  return out;
}

}  // namespace

// The canvas (6 by 3 inches, twips from 1800,1440) takes its room in the line, which stands for
// its background, and its shapes float over that room at their offsets from it; the later canvas, the fallback of a
// 2010 canvas, is read as the first; the group beside its paragraph (1000 by 600 units over 288 by 144 points, 36 and
// 12 points from its anchor) places the oval of the group within it by both groups' coordinates; a DrawingML group in
// the text takes its room there as a canvas does.
TEST(DocxVmlGroups, EachShapeOfAGroupStandsAtItsPlace) {
  test::TDocxLoaded in(Fixture());
  const std::vector<std::string> canvas = {
      "rect 0,0 432x216 in line",
      "shape 27,18 162x54 in front of char and line \"Canvas north words\"",
      "rect 225,18 180x54 in front of char and line \"Canvas east words\"",
      "shape 27,99 72x54 in front of char and line picture",
      "line 117,126 288x0 in front of char and line",
  };
  const struct {
    int Para;
    std::vector<std::string> Graphics;
  } cases[] = {
      {1, canvas},
      {3, canvas},
      {5,
       {"rect 0,0 288x72 in line", "shape 0,0 126x72 in front of char and line \"Drawn left words\"",
        "shape 162,0 126x72 in front of char and line \"Drawn right words\""}},
      {7,
       {"shape 36,12 288x60 beside \"Grouped west words\"", "roundrect 36,84 129.6x72 beside \"Grouped south words\"",
        "oval 180,84 144x72 beside \"Nested inner words\""}},
  };
  ASSERT_EQ(in.Doc.Paras()->Count(), 9);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Para);
    EXPECT_EQ(GraphicsOf(in.Doc.Paras()->GetParas(c.Para)), c.Graphics);
  }
}

// Our PDF shows every word LibreOffice's PDF of the file shows, the canvases' where LibreOffice
// has them; a save as DOCX, RTF or HTML keeps every word of the groups' shapes, as LibreOffice
// reads each save.
TEST(DocxVmlGroups, TheWordsOfGroupsAreOnThePageAndInEverySave) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "pdftotext");
  const fs::path dir = test::FreshTestFolder("quorvel-vml-groups-");
  test::TDocxLoaded in(Fixture());
  const std::vector<test::TPlacedWord> want = test::PlacedWordsOfList(test::DataFile("docx-canvas/canvas.words"));
  ASSERT_FALSE(want.empty());
  const fs::path pdf = dir / "ours.pdf";
  KDNExportPDFToFile(&in.Doc, UTF8ToString(pdf.string()), TKDNPdfExportOptions());
  const std::vector<test::TPlacedWord> got = test::PlacedWordsOfPdf(pdf);
  EXPECT_EQ(Listed(WordsOf(got)), Listed(WordsOf(want)));
  // Each word of a group in the text stands where LibreOffice has it, taken in order (the first
  // canvas's, then the later one's).
  for (const char *word : {"north", "east", "left", "right"}) {
    SCOPED_TRACE(word);
    std::vector<const test::TPlacedWord *> g, w;
    for (const test::TPlacedWord &x : got)
      if (x.Text == word) g.push_back(&x);
    for (const test::TPlacedWord &x : want)
      if (x.Text == word) w.push_back(&x);
    ASSERT_EQ(g.size(), w.size());
    for (size_t i = 0; i < g.size(); ++i) {
      EXPECT_EQ(g[i]->Page, w[i]->Page);
      EXPECT_NEAR(g[i]->Left, w[i]->Left, 12);
      EXPECT_NEAR(g[i]->Top, w[i]->Top, 12);
    }
  }

  // The saves, as LibreOffice reads them.
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  TKDNWriteDOCX(&in.Doc).SaveToFile(UTF8ToString((dir / "saved-docx.docx").string()));
  {
    TFileStream rtf(UTF8ToString((dir / "saved-rtf.rtf").string()), fmCreate);
    TKDNWriteRTF(&in.Doc).SaveToStream(&rtf);
  }
  TKDNWriteHTML(&in.Doc).SaveToFile(UTF8ToString((dir / "saved-html.html").string()));
  test::CommandOutput("timeout -k 10 300 soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                      " --headless --norestore --convert-to pdf --outdir '" + (dir / "lo").string() + "' '" +
                      (dir / "saved-docx.docx").string() + "' '" + (dir / "saved-rtf.rtf").string() +
                      "' >/dev/null 2>&1");
  // An HTML page is read by LibreOffice's web filter, which makes no PDF of it: its text is compared.
  test::CommandOutput("timeout -k 10 300 soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                      " --headless --norestore --infilter=HTML --convert-to 'txt:Text (encoded):UTF8' --outdir '" +
                      (dir / "lo").string() + "' '" + (dir / "saved-html.html").string() + "' >/dev/null 2>&1");
  // Every word of the groups' shapes is in each save as LibreOffice reads it.
  std::multiset<std::string> shapes;
  for (const char *text :
       {"Canvas north words", "Canvas east words", "Canvas north words", "Canvas east words", "Grouped west words",
        "Grouped south words", "Nested inner words", "Drawn left words", "Drawn right words"})
    for (const std::string &word : test::BlankSeparatedWords(text)) shapes.insert(word);
  auto missing = [&](const std::multiset<std::string> &AWant, const std::multiset<std::string> &AGot) {
    std::multiset<std::string> out;
    std::set_difference(AWant.begin(), AWant.end(), AGot.begin(), AGot.end(), std::inserter(out, out.begin()));
    return Listed(out);
  };
  EXPECT_EQ(missing(shapes, WordsOf(test::PlacedWordsOfPdf(dir / "lo" / "saved-rtf.pdf"))), "");
  EXPECT_EQ(missing(shapes, test::BlankSeparatedWords(test::ReadFileBytes(dir / "lo" / "saved-html.txt"))), "");
  EXPECT_EQ(missing(shapes, WordsOf(test::PlacedWordsOfPdf(dir / "lo" / "saved-docx.pdf"))), "");
  fs::remove_all(dir);
}
