// The HTML writer's page as text: head and title, the class model, paragraphs, runs, tabs, lists,
// tables, bookmarks, notes, pictures, and the encodings that keep every character of names and
// addresses whatever code page a reader assumes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "PictureDocx.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "ZipPartsForTests.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "formats/KDNReadHTML.h"
#include "formats/KDNSaveWarnings.h"
#include "formats/KDNWriteHTML.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNFramework.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

// A white pixel as PNG.
const std::vector<uint8_t> &Png1x1 = test::WhitePixelPng();

// A placeable header (a box of 1000 x 500 units at 1000 per inch) before a metafile of a header
// and the closing record.
const std::vector<uint8_t> Wmf = {0xD7, 0xCD, 0xC6, 0x9A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE8, 0x03,
                                  0xF4, 0x01, 0xE8, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
                                  0x09, 0x00, 0x00, 0x03, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00,
                                  0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00};

size_t CountOf(const std::string &AText, const std::string &APart) {
  size_t n = 0;
  for (size_t at = AText.find(APart); at != std::string::npos; at = AText.find(APart, at + APart.size())) ++n;
  return n;
}

// The style element's text.
std::string StyleText(const std::string &AHtml) {
  const size_t b = AHtml.find("<style>\r\n"), e = AHtml.find("</style>");
  return b == std::string::npos || e == std::string::npos ? std::string() : AHtml.substr(b + 9, e - b - 9);
}

std::string Body(const std::string &AHtml) {
  const size_t b = AHtml.find("<body");
  return b == std::string::npos ? AHtml : AHtml.substr(b);
}

// The value in points of the last declaration of AProp in a declaration list; 0 when none.
double DeclaredPt(const std::string &ADecls, const std::string &AProp) {
  double value = 0;
  for (size_t at = ADecls.find(AProp + ": "); at != std::string::npos; at = ADecls.find(AProp + ": ", at + 1))
    if (at == 0 || ADecls[at - 1] == ';' || ADecls[at - 1] == '{' || ADecls[at - 1] == ' ')
      value = std::stod(ADecls.substr(at + AProp.size() + 2));
  return value;
}

// Where a browser starts the line that begins with AWord, in points from the body's edge: the
// margins and paddings of the elements around it (from their class and their own style), 40
// pixels for each list (the browser's own indent of list items), and the first-line indent of
// its paragraph.
double LineStart(const std::string &AHtml, const std::string &AWord) {
  const std::string css = StyleText(AHtml);
  auto rule = [&](const std::string &ASelector) {
    const size_t at = css.find(ASelector + " {");
    return at == std::string::npos ? std::string() : css.substr(at, css.find('}', at) - at);
  };
  const size_t body = AHtml.find("<body"), word = AHtml.find(">" + AWord + "<");
  std::vector<std::pair<std::string, std::string>> open;  // the tag and its declarations
  for (size_t at = AHtml.find('<', AHtml.find('>', body)); at < word; at = AHtml.find('<', at + 1)) {
    const size_t end = AHtml.find('>', at);
    const std::string tag = AHtml.substr(at + 1, end - at - 1);
    const std::string name = tag.substr(0, tag.find(' '));
    if (name[0] == '/') {
      while (!open.empty() && open.back().first != name.substr(1)) open.pop_back();
      if (!open.empty()) open.pop_back();
      continue;
    }
    if (name == "br" || name == "img" || name == "hr") continue;
    std::string decls;
    if (const size_t c = tag.find(" class=\""); c != std::string::npos) {
      // A class of the tag's own, else one of any element.
      const std::string cls = tag.substr(c + 8, tag.find('"', c + 8) - c - 8);
      decls = rule(name + "." + cls);
      if (decls.empty()) decls = rule("." + cls);
    }
    if (name == "ol" || name == "ul") decls = rule("ol, ul") + ";padding-left: 30.0pt;" + decls;
    if (const size_t st = tag.find(" style=\""); st != std::string::npos)
      decls += ";" + tag.substr(st + 8, tag.find('"', st + 8) - st - 8);
    open.emplace_back(name, decls);
  }
  double left = 0;
  for (const auto &[name, decls] : open) left += DeclaredPt(decls, "margin-left") + DeclaredPt(decls, "padding-left");
  for (auto it = open.rbegin(); it != open.rend(); ++it)
    if (it->first == "p") return left + DeclaredPt(it->second, "text-indent");
  return left;
}

struct HtmlWrite : ::testing::Test {
  TKDNErrorManager Errors;
  std::unique_ptr<TKDNLogDocEditor> Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);

  HtmlWrite() {
    Doc->GetMasterCHP()->FFontName = u"Arial";
    Doc->GetMasterCHP()->FSize = 10;
  }
  std::string Save(TKDNHTMLWriteOptions AOptions = KDNHTMLWriteDefaultOptions(), const String &ATitle = {},
                   const String &ATemp = {}) {
    TMemoryStream out;
    TKDNWriteHTML writer(Doc.get());
    writer.SetOptions(AOptions);
    writer.SetTitle(ATitle);
    writer.SetTempPath(ATemp);
    writer.SetPageFolder(ATemp);
    writer.SaveToStream(&out);
    std::string s(reinterpret_cast<const char *>(out.Memory()), static_cast<size_t>(out.Size()));
    // Whatever the document holds, the page is 7-bit text.
    for (char c : s) EXPECT_GE(static_cast<signed char>(c), 0) << s;
    return s;
  }
  // A paragraph in the master format: no properties of its own, its runs neither.
  TKDNLogPara *Para(const String &AText) {
    TKDNLogPara *p = Doc->Paras()->AppendPara(AText);
    if (p->PAPX()) p->PAPX()->Clear();
    for (int r = 0; r < p->Count(); ++r)
      if (p->Items(r)->CHPX()) p->Items(r)->DeleteCHPX();
    return p;
  }
  static TKDNLogPara *CellPara(TKDNLogParas *ACell) {
    return ACell->Count() > 0 ? ACell->GetParas(0) : ACell->AppendPara();
  }
  TKDNPicture *Picture(const std::vector<uint8_t> &ABytes = Png1x1, const char16_t *AExt = u"png") {
    TMemoryStream s;
    s.WriteBuffer(ABytes.data(), static_cast<Int64>(ABytes.size()));
    s.SetPosition(0);
    return Doc->Pictures()->AddPicture(&s, AExt);
  }
};

// ---------------------------------------------------------------------------------------------
// The page
// ---------------------------------------------------------------------------------------------

TEST_F(HtmlWrite, EmptyDocumentIsAWholePage) {
  const std::string html = Save();
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n", 0), 0u) << html;
  EXPECT_NE(html.find("<meta name=\"Generator\" content=\"Quorvel 2.00.49\">\r\n"), std::string::npos) << html;
  EXPECT_EQ(html.find("<title>"), std::string::npos);
  EXPECT_EQ(StyleText(html),
            ".DefaultFont {font-family: Arial;font-size: 10.0pt;font-style: initial;color: #000000;font-weight: "
            "400;text-decoration: normal;}\r\np {margin-top: 0.0pt;margin-bottom: 0.0pt;}\r\n");
  EXPECT_NE(html.find("<p>&nbsp;</p>\r\n</body>\r\n</html>\r\n"), std::string::npos) << html;
  EXPECT_EQ(CountOf(html, "<p"), 1u);
}

TEST_F(HtmlWrite, TitleIsEncodedAndOnlyWrittenWhenSet) {
  Para(u"x");
  EXPECT_EQ(Save().find("<title>"), std::string::npos);
  EXPECT_NE(Save(KDNHTMLWriteDefaultOptions(), u"a<b & \u00e9\U0001F600")
                .find("<title>a&lt;b &amp; &eacute;&#128512;</title><style>"),
            std::string::npos)
      << Save(KDNHTMLWriteDefaultOptions(), u"a<b");
}

TEST_F(HtmlWrite, SaveToFileTitlesThePageWithTheFileName) {
  Para(u"x");
  const fs::path dir = test::FreshTestFolder("quorvel-htmlw-title-");
  const fs::path file = dir / "My page.html";
  TKDNWriteHTML(Doc.get()).SaveToFile(UTF8ToString(file.string()));
  const std::string html = test::ReadFileBytes(file);
  EXPECT_NE(html.find("<title>My page.html</title>"), std::string::npos) << html;
  fs::remove_all(dir);
}

// The document's properties are the page's title and meta data, through a file too (its name is
// the title only when the document has none); a page read back, and pandoc, find them again.
TEST_F(HtmlWrite, TheDocumentsPropertiesAreThePagesTitleAndMetaData) {
  Para(u"x");
  const struct {
    String Title, Author, Comment, Tags;
    std::string Head;
  } cases[] = {
      {u"Annual report", u"Eva Carter", u"", u"",
       "<meta name=\"author\" content=\"Eva Carter\">\r\n<title>Annual report</title>"},
      {u"a<b & \u00e9", u"O'Brien & \"Sons\"", u"What it is", u"one, two",
       "<meta name=\"author\" content=\"O'Brien &amp; &quot;Sons&quot;\">\r\n<meta name=\"description\" content=\"What "
       "it is\">\r\n<meta name=\"keywords\" content=\"one, two\">\r\n<title>a&lt;b &amp; &eacute;</title>"},
  };
  const fs::path dir = test::FreshTestFolder("quorvel-htmlw-props");
  for (const auto &c : cases) {
    TKDNDocumentProperties *props = Doc->DocumentProps();
    props->FTitle = c.Title;
    props->FAuthor = c.Author;
    props->FComment = c.Comment;
    props->FTags = c.Tags;
    const fs::path file = dir / "page.html";
    TKDNWriteHTML(Doc.get()).SaveToFile(UTF8ToString(file.string()));
    const std::string html = test::ReadFileBytes(file);
    EXPECT_NE(html.find(c.Head), std::string::npos) << html;
    EXPECT_EQ(html.find("page.html"), std::string::npos) << html;
    TKDNErrorManager errors;
    TKDNLogDocEditor back(aldtMain, &errors, nullptr);
    TKDNReadHTML reader(&back);
    TBytesStream in(TBytes(html.begin(), html.end()));
    reader.LoadFromStream(&in, false);
    EXPECT_EQ(back.DocumentProps()->FTitle, c.Title);
    EXPECT_EQ(back.DocumentProps()->FAuthor, c.Author);
    EXPECT_EQ(back.DocumentProps()->FComment, c.Comment);
    EXPECT_EQ(back.DocumentProps()->FTags, c.Tags);
    if (test::HaveCommand("pandoc")) {
      std::ofstream(dir / "meta.plain") << "$title$|$author$\n";
      std::string meta = test::CommandOutput("pandoc -f html -t plain --template='" + (dir / "meta.plain").string() +
                                             "' '" + file.string() + "'");
      while (!meta.empty() && (meta.back() == '\n' || meta.back() == '\r')) meta.pop_back();
      EXPECT_EQ(meta, StringToUTF8(c.Title + u"|" + c.Author));
    }
  }
  fs::remove_all(dir);
}

TEST_F(HtmlWrite, BodyStyleFollowsTheOptions) {
  Para(u"x");
  Doc->AppendFootnote()->AppendPlainText(u"note");
  Doc->Headers()->AddDefault()->Paras()->AppendPara(u"head");
  Doc->Footers()->AddDefault()->Paras()->AppendPara(u"foot");
  const std::string none = Save(TKDNHTMLWriteOptions());
  EXPECT_NE(none.find("<body class=\"DefaultFont\" style=\"position: relative;\">\r\n"), std::string::npos) << none;
  for (const char *part : {">head<", ">foot<", ">note<", "<hr", ".HR33"})
    EXPECT_EQ(none.find(part), std::string::npos) << part;
  const std::string all = Save();
  TKDNSEP *sep = Doc->SEP();
  const std::string width = "width: " + StringToUTF8(FloatToStrF(sep->GetClientWidth(), ffFixed, 15, 1)) + "pt;";
  EXPECT_NE(all.find("<body class=\"DefaultFont\" style=\"" + width + "margin-left: "), std::string::npos) << all;
  const size_t head = all.find(">head<"), x = all.find(">x<"), hr = all.find("<hr class=\"HR33\">"),
               note = all.find(">note<"), foot = all.find(">foot<");
  ASSERT_NE(foot, std::string::npos) << all;
  EXPECT_LT(head, x);
  EXPECT_LT(x, hr);
  EXPECT_LT(hr, note);
  EXPECT_LT(note, foot);
  EXPECT_NE(StyleText(all).find(".HR33 {width: 33%;margin-left: 0;text-align: left;}"), std::string::npos);
}

TEST_F(HtmlWrite, NotesPointAtEachOther) {
  Para(u"body");
  Doc->AppendFootnote()->AppendPlainText(u"note");
  const std::string html = Save();
  EXPECT_NE(html.find("<a name=\"fnote1\" href=\"#fnoteRef1\"><sup>1</sup></a>"), std::string::npos) << html;
  EXPECT_NE(html.find("<a name=\"fnoteRef1\" href=\"#fnote1\"><sup>1</sup></a>"), std::string::npos) << html;
  // Read back, the mark is the note's mark right after the word it marks, and the note's text
  // is the note's, not the page's.
  TKDNErrorManager errors;
  TKDNLogDocEditor back(aldtMain, &errors, nullptr);
  TBytesStream in(TBytes(html.begin(), html.end()));
  TKDNReadHTML(&back).LoadFromStream(&in, false);
  EXPECT_EQ(StringToUTF8(back.GetFileText()), "body1\r\n");
  ASSERT_EQ(back.FootnotesList()->Count(), 1) << html;
  EXPECT_EQ(StringToUTF8(back.Footnotes()->GetFileText()), StringToUTF8(Doc->Footnotes()->GetFileText())) << html;
  // Without the option the reference writes nothing.
  TKDNHTMLWriteOptions options = KDNHTMLWriteDefaultOptions();
  options.Exclude(aweoSaveFootnotes);
  const std::string off = Save(options);
  EXPECT_EQ(off.find("fnote"), std::string::npos) << off;
  EXPECT_EQ(off.find("<sup>"), std::string::npos) << off;
}

// The check boxes of a paragraph, in order: each its name and whether it is checked.
std::vector<std::pair<std::string, bool>> CheckBoxes(TKDNLogPara *APara) {
  std::vector<std::pair<std::string, bool>> out;
  for (int r = 0; r < APara->Count(); ++r) {
    auto *marker = dynamic_cast<TKDNCharRunLinked *>(APara->Items(r));
    if (!marker || marker->LinkedType() != acrltComplexField || marker->Position() != acrlpFirst) continue;
    TKDNComplexField *field = marker->GetFirst() ? marker->GetFirst()->AsComplex() : nullptr;
    if (field && field->Type_() == acftFormCheckBox)
      out.emplace_back(StringToUTF8(field->Name()), field->AsCheckBox() && field->AsCheckBox()->Checked());
  }
  return out;
}

// A form's check boxes are the page's check-box inputs, each with its name and state, and a page
// read back has them as they were; the blanks that stand for a box in the text are not written
// (before: four blanks each, checked or not).
TEST_F(HtmlWrite, FormCheckBoxesAreInputsWithTheirState) {
  TKDNLogPara *p = Para(u"Agree ");
  p->AppendFormFieldCheckBox(u"agree", false)->AsCheckBox()->SetChecked(true);
  p->AppendPlainText(u" Decline ");
  p->AppendFormFieldCheckBox(u"decline", true)->AsCheckBox()->SetChecked(false);
  p->AppendPlainText(u" end");
  // In a table cell too.
  TKDNTable *table = Doc->Paras()->AddTable();
  table->AddRows(1, 1);
  TKDNLogPara *cell = CellPara(table->GetRows(0)->GetCells(0)->Paras());
  cell->AppendFormFieldCheckBox(u"cellbox", false)->AsCheckBox()->SetChecked(true);
  const std::string html = Body(Save());
  EXPECT_EQ(CountOf(html, "<input "), 3u) << html;
  const size_t agree = html.find("<input type=\"checkbox\" name=\"agree\" checked>"),
               decline = html.find("<input type=\"checkbox\" name=\"decline\">");
  ASSERT_NE(agree, std::string::npos) << html;
  ASSERT_NE(decline, std::string::npos) << html;
  EXPECT_LT(html.find("Agree"), agree);
  EXPECT_LT(agree, html.find("Decline"));
  EXPECT_LT(html.find("Decline"), decline);
  EXPECT_NE(html.find("<input type=\"checkbox\" name=\"cellbox\" checked>"), std::string::npos) << html;
  EXPECT_EQ(html.find("    "), std::string::npos) << html;
  TKDNErrorManager errors;
  TKDNLogDocEditor back(aldtMain, &errors, nullptr);
  TBytesStream in(TBytes(html.begin(), html.end()));
  TKDNReadHTML(&back).LoadFromStream(&in, false);
  ASSERT_GE(back.Paras()->Count(), 2);
  EXPECT_EQ(CheckBoxes(back.Paras()->GetParas(0)),
            (std::vector<std::pair<std::string, bool>>{{"agree", true}, {"decline", false}}));
  ASSERT_EQ(back.Paras()->Items(1)->Type_(), alptTable);
  auto *backTable = static_cast<TKDNTable *>(back.Paras()->Items(1));
  EXPECT_EQ(CheckBoxes(backTable->GetRows(0)->GetCells(0)->Paras()->GetParas(0)),
            (std::vector<std::pair<std::string, bool>>{{"cellbox", true}}));
}

// Two tables one right after the other are two tables of the page, and two again read back.
TEST_F(HtmlWrite, AdjacentTablesStayApart) {
  for (const char16_t *text : {u"first", u"second"}) {
    TKDNTable *table = Doc->Paras()->AddTable();
    table->AddRows(1, 1);
    CellPara(table->GetRows(0)->GetCells(0)->Paras())->AppendPlainText(text);
  }
  const std::string html = Save();
  EXPECT_EQ(CountOf(html, "<table"), 2u) << html;
  TKDNErrorManager errors;
  TKDNLogDocEditor back(aldtMain, &errors, nullptr);
  TBytesStream in(TBytes(html.begin(), html.end()));
  TKDNReadHTML(&back).LoadFromStream(&in, false);
  int tables = 0;
  for (int i = 0; i < back.Paras()->Count(); ++i)
    if (back.Paras()->Items(i)->Type_() == alptTable) ++tables;
  EXPECT_EQ(tables, 2) << html;
}

// WordArt draws its text along a path, which a page cannot: its text stands on the page where the
// shape stands (before: left out, and nothing said). An imported chunk of another format, which a
// DOCX save keeps, cannot be written, and the save says so.
TEST_F(HtmlWrite, WordArtsTextIsWrittenAndALostChunkIsSaid) {
  TKDNLogPara *p = Para(u"Before the art");
  auto art = std::make_unique<TKDNGraphicShape>(nullptr);
  art->FTextPath = u"Quarterly Results";
  art->FWidth = 300;
  art->FHeight = 60;
  p->PlaceGraphicAtEnd(std::move(art));
  TKDNLogPara *q = Para(u"Before the chunk");
  auto chunk = std::make_shared<TKDNKeptDrawing>();
  chunk->Xml = "<w:altChunk r:id=\"rId20\"/>";
  q->FKeptAfter.push_back(chunk);
  q->FKeptAfter.push_back(chunk);
  const std::string html = Body(Save());
  EXPECT_NE(html.find("Quarterly Results"), std::string::npos) << html;
  std::string said;
  for (const TKDNErrorEntry &e : Errors.Entries()) said += StringToUTF8(e.Text) + "\n";
  EXPECT_EQ(said, "imported chunks lost: 2 chunks of another format imported into the document left out of the page\n");
}

// ---------------------------------------------------------------------------------------------
// The class model
// ---------------------------------------------------------------------------------------------

TEST_F(HtmlWrite, PlainParagraphHasOneRunClassAndNoParagraphClass) {
  Para(u"plain");
  const std::string css = StyleText(Save());
  EXPECT_EQ(css.rfind("span.cx1 {font-size: 10.0pt;color: #000000;font-family: Arial;}\r\n.DefaultFont {", 0), 0u)
      << css;
  EXPECT_EQ(css.find(".px"), std::string::npos);
  EXPECT_NE(Save().find("<p><span class=\"cx1\">plain</span></p>"), std::string::npos) << Save();
}

TEST_F(HtmlWrite, EqualFormatsShareAClassAndNumbersRunOverAllKinds) {
  TKDNLogPara *a = Para(u"a");
  a->Items(0)->AddCHPX()->SetBold(true);
  a->AddPAPX()->SetAlignment(kdptaCenter);
  TKDNLogPara *b = Para(u"b");
  b->Items(0)->AddCHPX()->SetBold(true);
  TKDNLogPara *c = Para(u"c");
  TKDNCHPX *chpx = c->Items(0)->AddCHPX();
  chpx->SetStrikeThrough(true);
  chpx->SetUnderline(kdcuSingle);
  chpx->SetBold(false);
  const std::string html = Save();
  const std::string css = StyleText(html);
  // The paragraph's own format is complete: the master's space after comes with it.
  EXPECT_NE(css.find(".px1 {text-align: center;margin-bottom: 8.0pt;}"), std::string::npos) << css;
  EXPECT_NE(css.find("span.cx2 {font-size: 10.0pt;color: #000000;font-family: Arial;font-weight: 700;}"),
            std::string::npos)
      << css;
  EXPECT_NE(css.find("span.cx3 {font-size: 10.0pt;color: #000000;font-family: Arial;text-decoration: "
                     "line-through;text-decoration: underline;}"),
            std::string::npos)
      << css;
  EXPECT_EQ(CountOf(css, "font-weight: 700"), 1u);
  EXPECT_NE(html.find("<p class=\"px1\"><span class=\"cx2\">a</span></p>\r\n<p><span class=\"cx2\">b</span></p>"),
            std::string::npos)
      << html;
}

// CSS as written here has no double line: a double strike-through is shown as the single one
// (before: the text was written plain).
TEST_F(HtmlWrite, ADoubleStrikeIsWrittenAsTheSingleLine) {
  Para(u"twice")->Items(0)->AddCHPX()->SetDoubleStrike(true);
  Para(u"plain");
  const std::string css = StyleText(Save());
  EXPECT_EQ(CountOf(css, "text-decoration: line-through"), 1u) << css;
}

// A run's highlight, shading and border and its underline's kind and colour are written, and the
// page reads back with them (a highlight as the shading of its colour); so does an exact line
// height. Before, the page lost all of them.
TEST_F(HtmlWrite, RunBackgroundsBordersUnderlinesAndLineHeightsReadBack) {
  TKDNCHPX *marked = Para(u"marked")->Items(0)->AddCHPX();
  marked->SetHighlightColor(ahcYellow);
  Para(u"shaded")->Items(0)->AddCHPX()->SetFillColor(0xC0C0C0);
  TKDNDocPropBorder *frame = Para(u"framed")->Items(0)->AddCHPX()->AddBorder();
  frame->FStyle = stbDashed;
  frame->FWidth = 1.5;
  frame->FColor = 0x0000FF;
  TKDNCHPX *dotted = Para(u"dotted")->Items(0)->AddCHPX();
  dotted->SetUnderline(kdcuDotted);
  dotted->SetUnderlineColor(0xFF0000);
  TKDNCHPX *wavy = Para(u"wavy")->Items(0)->AddCHPX();
  wavy->SetUnderline(kdcuWave);
  TKDNPAPX *exact = Para(u"exact")->AddPAPX();
  exact->SetLineSpacingType(aplstExactly);
  exact->SetLineSpacing(1.5);  // 18 points
  const std::string html = Save();

  TKDNErrorManager errors;
  TKDNLogDocEditor back(aldtMain, &errors, nullptr);
  TBytesStream in(TBytes(html.begin(), html.end()));
  TKDNReadHTML(&back).LoadFromStream(&in, false);
  ASSERT_EQ(back.Paras()->Count(), 6) << html;
  auto chp = [&](int APara) {
    TKDNLogPara *p = back.Paras()->GetParas(APara);
    EXPECT_GT(p->Count(), 0);
    return p->Count() ? p->GetItems(0)->CHPX() : nullptr;
  };
  const TKDNCHPX *c = chp(0);
  ASSERT_NE(c, nullptr) << html;
  EXPECT_EQ(c->GetFillColor() & 0xFFFFFF, KDNHighlighColorVals[ahcYellow] & 0xFFFFFF) << html;
  ASSERT_NE(c = chp(1), nullptr);
  EXPECT_EQ(c->GetFillColor(), 0xC0C0C0u) << html;
  ASSERT_NE(c = chp(2), nullptr);
  ASSERT_NE(c->GetBorder(), nullptr) << html;
  EXPECT_EQ(c->GetBorder()->FStyle, stbDashed);
  EXPECT_DOUBLE_EQ(c->GetBorder()->FWidth, 1.5);
  EXPECT_EQ(c->GetBorder()->FColor, 0x0000FFu);
  EXPECT_FALSE(back.Paras()->GetParas(2)->PAPX() && back.Paras()->GetParas(2)->PAPX()->HasBorders());
  ASSERT_NE(c = chp(3), nullptr);
  EXPECT_EQ(c->GetUnderline(), kdcuDotted) << html;
  EXPECT_EQ(c->GetUnderlineColor(), 0xFF0000u);
  ASSERT_NE(c = chp(4), nullptr);
  EXPECT_EQ(c->GetUnderline(), kdcuWave) << html;
  const TKDNPAPX *lines = back.Paras()->GetParas(5)->PAPX();
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->GetLineSpacingType(), aplstExactly);
  EXPECT_DOUBLE_EQ(lines->GetLineSpacing(), 1.5);
}

// Raised and lowered text is written as a length of vertical-align and read back from it; a
// superscript keeps its own keyword (before: the position was neither written nor read).
TEST_F(HtmlWrite, RaisedTextIsAVerticalAlignLength) {
  const struct {
    const char16_t *Text;
    double Position;
    bool Super;
    const char *Css;  // the declaration of the run's class; nullptr: none of vertical-align
  } cases[] = {{u"up", 3.0, false, "vertical-align: 3.0pt"},
               {u"down", -2.5, false, "vertical-align: -2.5pt"},
               {u"superup", 2.0, true, "vertical-align: super"},
               {u"flat", 0.0, false, nullptr}};
  for (const auto &c : cases) {
    TKDNCHPX *chpx = Para(c.Text)->Items(0)->AddCHPX();
    chpx->SetPosition(c.Position);
    if (c.Super) chpx->SetSubSuperscript(kdcssSuperscript);
  }
  const std::string html = Save();
  const std::string css = StyleText(html);
  for (const auto &c : cases)
    if (c.Css) {
      EXPECT_NE(css.find(c.Css), std::string::npos) << c.Css << "\n" << css;
    }
  EXPECT_EQ(CountOf(css, "vertical-align"), 3u) << css;
  TKDNErrorManager errors;
  TKDNLogDocEditor back(aldtMain, &errors, nullptr);
  TBytesStream in(TBytes(html.begin(), html.end()));
  TKDNReadHTML(&back).LoadFromStream(&in, false);
  for (int i = 0; i < back.Paras()->Count(); ++i) {
    auto *para = dynamic_cast<TKDNLogPara *>(back.Paras()->GetItems(i));
    if (!para) continue;
    for (const auto &c : cases) {
      if (para->GetText() != c.Text) continue;
      const TKDNCHPX *chpx = para->Count() > 0 ? para->Items(0)->CHPX() : nullptr;
      EXPECT_EQ(chpx ? chpx->GetPosition() : 0.0, c.Super ? 0.0 : c.Position) << StringToUTF8(c.Text) << html;
    }
  }
}

TEST_F(HtmlWrite, ParagraphIndentsAndBorders) {
  TKDNLogPara *p = Para(u"x");
  TKDNPAPX *papx = p->AddPAPX();
  papx->SetIndentHanging(18);
  papx->AddBorders();
  for (TKDNDocPropBorder *side :
       {papx->GetBorderLeft(), papx->GetBorderTop(), papx->GetBorderRight(), papx->GetBorderBottom()})
    side->SetVals(0.5, 0, stbSingle, 4);
  const std::string css = StyleText(Save());
  EXPECT_NE(css.find(".px1 {text-indent: -18.0pt;"), std::string::npos) << css;
  EXPECT_NE(css.find("border: 0.5pt solid #000000;padding: 4.0pt;}\r\n"), std::string::npos) << css;
  // Sides that differ are written one by one.
  papx->GetBorderTop()->SetVals(1, 0xFF0000, stbDouble, 0);
  const std::string sides = StyleText(Save());
  EXPECT_NE(
      sides.find("border-left: 0.5pt solid #000000;padding-left: 4.0pt;border-top: 1pt double #ff0000;border-right"),
      std::string::npos)
      << sides;
}

TEST_F(HtmlWrite, FontNamesUseCssEscapes) {
  TKDNLogPara *p = Para(u"x");
  p->Items(0)->AddCHPX()->SetFontName(u"\u30E1\u30A4\u30EA\u30AA 3of9 <x>");
  const std::string css = StyleText(Save());
  EXPECT_NE(css.find("font-family: \\30E1 \\30A4 \\30EA \\30AA  \\33 of9 \\3C x\\3E ;"), std::string::npos) << css;
}

TEST_F(HtmlWrite, TheDocumentIsNotChanged) {
  TKDNLogPara *p = Para(u"one");
  p->AddPAPX()->SetAlignment(kdptaRight);
  p->Runs()->Add()->SetText(u" two");
  TKDNTable *table = Doc->Paras()->AddTable(1, 1);
  table->TAPX();
  CellPara(table->GetCells(0, 0)->Paras())->AppendPlainText(u"cell");
  auto counts = [&] {
    std::vector<int> out;
    for (int r = 0; r < p->Count(); ++r) out.push_back(p->Items(r)->CHPX() ? p->Items(r)->CHPX()->Count() : -1);
    out.push_back(p->PAPX()->Count());
    if (table->TAPX()) out.push_back(table->TAPX()->Count());
    return out;
  };
  const std::vector<int> before = counts();
  Save();
  EXPECT_EQ(counts(), before);
  // Also when the save fails half-way.
  struct TFailing : TMemoryStream {
    Int64 Write(const void *, Int64) override { throw Exception(String(u"disk full")); }
  } failing;
  TKDNWriteHTML writer(Doc.get());
  EXPECT_THROW(writer.SaveToStream(&failing), Exception);
  EXPECT_EQ(counts(), before);
}

// ---------------------------------------------------------------------------------------------
// Body
// ---------------------------------------------------------------------------------------------

// A tab takes the text after it to its stop through a box that holds the text before it and
// reaches at least to the stop, so that a browser never puts the text after a tab over the text
// before it; a default stop is the browser's own tab.
TEST_F(HtmlWrite, TabsNeverPlaceTextOverTheTextBefore) {
  struct Case {
    const char *Name;
    TKDNTabStopAlignment Align;  // atsaClear: no stop of the paragraph's own
    const char *Expected;
  } cases[] = {
      {"left stop", atsaLeft,
       "<p class=\"px1\"><span style=\"display: inline-block;min-width: 72.0pt;\"><span class=\"cx2\">A</span><span "
       "style=\"white-space: pre;\"> </span></span>"
       "<span class=\"cx2\">B</span></p>"},
      {"right stop", atsaRight,
       "<p class=\"px1\"><span style=\"display: inline-flex;justify-content: space-between;min-width: 72.0pt;\"><span>"
       "<span class=\"cx2\">A</span><span style=\"white-space: pre;\"> </span></span><span><span "
       "class=\"cx2\">B</span></span></span></p>"},
      {"default stops", atsaClear,
       "<p><span class=\"cx1\">A</span><span class=\"cx1\" style=\"white-space: pre;tab-size: 36.0pt;\">\t</span>"
       "<span class=\"cx1\">B</span></p>"},
  };
  Doc->DOP()->FTabWidth = 36;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Doc->Paras()->Clear();
    TKDNLogPara *p = Para(u"A");
    if (c.Align != atsaClear) p->AddPAPX()->AddTabStops()->Add(72, c.Align, atslNone);
    p->Runs()->AddTab();
    p->Runs()->Add()->SetText(u"B");
    const std::string html = Save();
    EXPECT_NE(html.find(c.Expected), std::string::npos) << html;
    EXPECT_EQ(html.find("position: absolute"), std::string::npos) << html;
  }
  // A stop left of where the text before the tab starts is passed: a default stop takes the tab.
  Doc->Paras()->Clear();
  TKDNLogPara *p = Para(u"A");
  p->AddPAPX()->SetIndentLeft(100);
  p->AddPAPX()->AddTabStops()->Add(72, atsaLeft, atslNone);
  p->Runs()->AddTab();
  p->Runs()->Add()->SetText(u"B");
  const std::string html = Save();
  EXPECT_EQ(html.find("min-width"), std::string::npos) << html;
  EXPECT_NE(html.find("tab-size: 36.0pt;\">\t</span><span class=\"cx2\">B</span>"), std::string::npos) << html;
}

TEST_F(HtmlWrite, BulletsThenATable) {
  TKDNLogPara *a = Para(u"one");
  a->BeginNumbering(anstBullet);
  TKDNLogPara *b = Para(u"two");
  b->AddPAPX()->SetNumbering(a->PAPX()->GetNumbering());
  TKDNTable *table = Doc->Paras()->AddTable(1, 1);
  CellPara(table->GetCells(0, 0)->Paras())->AppendPlainText(u"cell");
  const std::string html = Body(Save());
  EXPECT_EQ(CountOf(html, "<ul"), 1u) << html;
  EXPECT_EQ(CountOf(html, "<li"), 2u);
  const size_t ul = html.find("</ul>"), tableAt = html.find("<table");
  EXPECT_LT(ul, tableAt);
  EXPECT_NE(StyleText(Save()).find("ol, ul {display: block;margin-left: 0;margin-right: 0;}"), std::string::npos);
}

TEST_F(HtmlWrite, NestedNumberedList) {
  ASSERT_NE(Doc->Numberings()->Add(1, 8), nullptr);
  TKDNNumberingsList *list = Doc->Numberings()->FindList(1);
  list->Items(0)->FStyle = anstDecimal;
  list->Items(1)->FStyle = anstLowerLetter;
  Para(u"first")->AddPAPX()->SetNumbering(list->Items(0));
  Para(u"inner")->AddPAPX()->SetNumbering(list->Items(1));
  Para(u"second")->AddPAPX()->SetNumbering(list->Items(0));
  const std::string html = Body(Save());
  const size_t outer = html.find("<ol style=\"list-style-type: decimal;\">"),
               inner = html.find("<ol style=\"list-style-type: lower-latin;\">");
  ASSERT_NE(outer, std::string::npos) << html;
  ASSERT_NE(inner, std::string::npos) << html;
  const size_t first = html.find(">first<"), in = html.find(">inner<"), second = html.find(">second<");
  EXPECT_LT(outer, first);
  EXPECT_LT(first, inner);
  EXPECT_LT(in, second);
  // The inner list stands in the first item, which ends after it.
  const size_t innerEnd = html.find("</ol>", in);
  EXPECT_EQ(html.substr(innerEnd, 16), "</ol>\r\n</li>\r\n<l") << html;
  EXPECT_EQ(CountOf(html, "</ol>"), 2u);
}

// The page keeps the numbers the document shows: a list that other text interrupts goes on from
// its own number (start), an item that counts anew says so (value), and the page read back shows
// the same labels.
TEST_F(HtmlWrite, ListNumbersAreKeptAcrossOtherText) {
  ASSERT_NE(Doc->Numberings()->Add(1, 8), nullptr);
  ASSERT_NE(Doc->Numberings()->Add(2, 8), nullptr);
  TKDNNumbering *first = Doc->Numberings()->FindList(1)->Items(0), *other = Doc->Numberings()->FindList(2)->Items(0);
  first->FStyle = other->FStyle = anstDecimal;
  first->FText = other->FText = u"%1.";
  Para(u"one")->AddPAPX()->SetNumbering(first);
  Para(u"two")->AddPAPX()->SetNumbering(first);
  Para(u"between");
  Para(u"three")->AddPAPX()->SetNumbering(first);
  // Another list right after it, counting from its own start.
  other->FStartVal = 7;
  Para(u"seven")->AddPAPX()->SetNumbering(other);
  Para(u"eight")->AddPAPX()->SetNumbering(other);
  const std::string html = Save();
  const std::string body = Body(html);
  EXPECT_EQ(CountOf(body, "<ol"), 2u) << body;
  EXPECT_EQ(body.find("<ol start="), body.rfind("<ol")) << body;
  EXPECT_NE(body.find("<ol start=\"3\" "), std::string::npos) << body;
  EXPECT_NE(body.find("<li value=\"7\""), std::string::npos) << body;
  EXPECT_EQ(CountOf(body, "value="), 1u) << body;

  TKDNErrorManager errors;
  TKDNLogDocEditor back(aldtMain, &errors, nullptr);
  TBytesStream in(TBytes(html.begin(), html.end()));
  TKDNReadHTML(&back).LoadFromStream(&in, false);
  (void)back.GetFileText();  // numbers the labels
  std::string labels;
  for (int i = 0; i < back.Paras()->Count(); ++i) {
    auto *para = static_cast<TKDNLogPara *>(back.Paras()->Items(i));
    labels += StringToUTF8(Trim(para->ListLabelText()) + u" " + para->GetPlainText()) + "|";
  }
  EXPECT_EQ(labels, "1. one|2. two| between|3. three|7. seven|8. eight|");
}

// Lists of other kinds one after the other stay lists of their own, each with its own marks and
// start: upper-case letters, then upper-case roman numbers, then letters again counting on.
TEST_F(HtmlWrite, EachListKeepsItsKindOfNumbers) {
  ASSERT_NE(Doc->Numberings()->Add(1, 8), nullptr);
  ASSERT_NE(Doc->Numberings()->Add(2, 8), nullptr);
  TKDNNumbering *letters = Doc->Numberings()->FindList(1)->Items(0), *roman = Doc->Numberings()->FindList(2)->Items(0);
  letters->FStyle = anstUpperLetter;
  letters->FText = u"%1.";
  roman->FStyle = anstUpperRoman;
  roman->FText = u"%1.";
  Para(u"alpha")->AddPAPX()->SetNumbering(letters);
  Para(u"beta")->AddPAPX()->SetNumbering(letters);
  Para(u"one")->AddPAPX()->SetNumbering(roman);
  Para(u"two")->AddPAPX()->SetNumbering(roman);
  Para(u"gamma")->AddPAPX()->SetNumbering(letters);
  const std::string body = Body(Save());
  EXPECT_EQ(CountOf(body, "<ol"), 3u) << body;
  const size_t upper = body.find("<ol style=\"list-style-type: upper-latin;\">"),
               romanList = body.find("<ol style=\"list-style-type: upper-roman;\">"),
               on = body.find("<ol start=\"3\" style=\"list-style-type: upper-latin;\">");
  ASSERT_NE(upper, std::string::npos) << body;
  ASSERT_NE(romanList, std::string::npos) << body;
  ASSERT_NE(on, std::string::npos) << body;
  EXPECT_LT(upper, body.find(">beta<"));
  EXPECT_LT(body.find(">beta<"), romanList);
  EXPECT_LT(romanList, body.find(">one<"));
  EXPECT_LT(body.find(">two<"), on);
}

// Tracked changes are written as changes: an insertion in ins, a deletion in del, so that no
// deletion shows as live text; read back, the deletion is struck and the insertion underlined.
TEST_F(HtmlWrite, TrackedChangesAreInsertionsAndDeletions) {
  TKDNLogPara *p = Para(u"kept ");
  const struct {
    const char16_t *Text;
    TKDNRevisionType Type;
  } changes[] = {{u"added", artInsert}, {u"gone", artDelete}, {u"moved", artMoveFrom}};
  for (const auto &c : changes) {
    TKDNCharRun *run = p->AppendTextUncond(nullptr, c.Text);
    auto rev = std::make_unique<TKDNRevisionData>();
    rev->FRevType = c.Type;
    rev->FAuthor = u"A";
    run->AddRevision(std::move(rev));
  }
  const std::string html = Save();
  const std::string body = Body(html);
  EXPECT_NE(body.find("<ins><span class=\"cx"), std::string::npos) << body;
  for (const char *t : {">added</span></ins>", ">gone</span></del>", ">moved</span></del>"})
    EXPECT_NE(body.find(t), std::string::npos) << t << body;

  TKDNErrorManager errors;
  TKDNLogDocEditor back(aldtMain, &errors, nullptr);
  TBytesStream in(TBytes(html.begin(), html.end()));
  TKDNReadHTML(&back).LoadFromStream(&in, false);
  std::string seen;
  TKDNLogPara *para = back.Paras()->GetParas(0);
  for (int r = 0; r < para->Count(); ++r) {
    const TKDNCharRun *run = para->GetItems(r);
    const bool struck = run->CHPX() && run->CHPX()->GetStrikeThrough();
    const bool under = run->CHPX() && run->CHPX()->GetUnderline() == kdcuSingle;
    seen += StringToUTF8(run->GetPlainText()) + (struck ? "-" : "") + (under ? "_" : "") + "|";
  }
  EXPECT_EQ(seen, "kept |added_|gone-|moved-|");
}

// Paragraphs of the outline are headings of their level, with their own format (a class, as a
// paragraph's) and none of a browser's own; exact and least line heights are written in points.
TEST_F(HtmlWrite, HeadingsAndLineHeights) {
  // The first level, as readers keep it (the master's own level is the same number).
  Para(u"Title")->AddPAPX()->SetAsInteger(kdpiOutlineLevel, 0);
  TKDNPAPX *sub = Para(u"Sub")->AddPAPX();
  sub->SetOutlineLevel(2);
  sub->SetAlignment(kdptaCenter);
  Para(u"body")->AddPAPX()->SetOutlineLevel(9);
  TKDNPAPX *exact = Para(u"exact")->AddPAPX();
  exact->SetLineSpacingType(aplstExactly);
  exact->SetLineSpacing(1.5);  // 18 points
  TKDNPAPX *least = Para(u"least")->AddPAPX();
  least->SetLineSpacingType(aplstAtLeast);
  least->SetLineSpacing(2);
  const std::string html = Save();
  const std::string body = Body(html), css = StyleText(html);
  EXPECT_NE(body.find("<h1 class=\"px"), std::string::npos) << body;
  EXPECT_NE(body.find("Title</span></h1>"), std::string::npos) << body;
  const size_t h3 = body.find("<h3 class=\"px");
  ASSERT_NE(h3, std::string::npos) << body;
  const std::string cls = body.substr(h3 + 11, body.find('"', h3 + 11) - h3 - 11);
  EXPECT_NE(css.find("." + cls + " {text-align: center;"), std::string::npos) << css;
  EXPECT_NE(body.find("Sub</span></h3>"), std::string::npos) << body;
  EXPECT_NE(body.find(">body</span></p>"), std::string::npos) << body;
  EXPECT_NE(
      css.find("h1, h2, h3, h4, h5, h6 {margin-top: 0.0pt;margin-bottom: 0.0pt;font-size: 1.00em;font-weight: 400;}"),
      std::string::npos)
      << css;
  EXPECT_NE(css.find("line-height: 18.0pt;"), std::string::npos) << css;
  EXPECT_NE(css.find("line-height: 24.0pt;"), std::string::npos) << css;

  // Read back: the levels, and the headings' own format.
  TKDNErrorManager errors;
  TKDNLogDocEditor back(aldtMain, &errors, nullptr);
  TBytesStream in(TBytes(html.begin(), html.end()));
  TKDNReadHTML(&back).LoadFromStream(&in, false);
  TKDNLogPara *title = back.Paras()->GetParas(0), *subBack = back.Paras()->GetParas(1);
  ASSERT_NE(title->PAPX(), nullptr);
  EXPECT_EQ(title->PAPX()->GetOutlineLevel(), 0);
  ASSERT_NE(subBack->PAPX(), nullptr);
  EXPECT_EQ(subBack->PAPX()->GetOutlineLevel(), 2);
  EXPECT_EQ(subBack->PAPX()->GetAlignment(), kdptaCenter);
  ASSERT_GT(title->Count(), 0);
  EXPECT_FALSE(title->GetItems(0)->CHPX() && title->GetItems(0)->CHPX()->GetBold());
  EXPECT_DOUBLE_EQ(title->GetItems(0)->CHPX() ? title->GetItems(0)->CHPX()->GetSize() : back.GetMasterCHP()->FSize, 10);
}

// The page's header and footer stand in header and footer elements, which a reader keeps apart
// from the text; note marks keep their numbers.
TEST_F(HtmlWrite, HeaderAndFooterStayApartWhenReadBack) {
  Para(u"body");
  for (TKDNLogDocEditor *sub : {Doc->Headers()->AddDefault(), Doc->Footers()->AddDefault()}) {
    sub->Paras()->Clear();
    sub->Paras()->AppendPara(sub == Doc->Headers()->Default_() ? u"head" : u"foot");
  }
  const std::string html = Save();
  const size_t header = html.find("<header>"), footer = html.find("<footer>");
  ASSERT_NE(header, std::string::npos) << html;
  ASSERT_NE(footer, std::string::npos) << html;
  EXPECT_LT(header, html.find(">head<"));
  EXPECT_LT(html.find(">head<"), html.find("</header>"));
  EXPECT_LT(footer, html.find(">foot<"));
  EXPECT_LT(html.find(">foot<"), html.find("</footer>"));
  TKDNErrorManager errors;
  TKDNLogDocEditor back(aldtMain, &errors, nullptr);
  TBytesStream in(TBytes(html.begin(), html.end()));
  TKDNReadHTML(&back).LoadFromStream(&in, false);
  EXPECT_EQ(Trim(back.GetFileText()), u"body");
  ASSERT_NE(back.Headers()->Default_(), nullptr);
  ASSERT_NE(back.Footers()->Default_(), nullptr);
  EXPECT_EQ(Trim(back.Headers()->Default_()->GetFileText()), u"head");
  EXPECT_EQ(Trim(back.Footers()->Default_()->GetFileText()), u"foot");
}

// What the page must carry for its text to read back as the document's: capitals, a dropped
// capital, the levels of a list (each with its own bullet), bullets between numbers, note marks in
// the style their notes number in. Each case builds a document; the page read back has its text.
TEST_F(HtmlWrite, ThePageReadsBackWithTheDocumentsText) {
  ASSERT_NE(Doc->Numberings()->Add(1, 8), nullptr);
  ASSERT_NE(Doc->Numberings()->Add(2, 8), nullptr);
  TKDNNumberingsList *bullets = Doc->Numberings()->FindList(1), *numbers = Doc->Numberings()->FindList(2);
  for (int i = 0; i < 3; ++i) {
    bullets->Items(i)->FStyle = anstBullet;
    bullets->Items(i)->FText = String(1, u'\uF0B7');
    numbers->Items(i)->FStyle = anstDecimal;
    numbers->Items(i)->FText = u"%" + IntToStr(i + 1) + u".";
  }
  auto item = [this](const char16_t *AText, TKDNNumbering *ALevel) { Para(AText)->AddPAPX()->SetNumbering(ALevel); };
  struct TCase {
    const char *Name;
    std::function<void()> Build;
    const char *Text;
  };
  const TCase cases[] = {
      {"capitals",
       [&] {
         TKDNLogPara *p = Para(u"caps");
         p->Items(0)->AddCHPX()->SetAllCaps(true);
         p->Runs()->Add()->SetText(u" and ");
         p->Runs()->Add()->SetText(u"small");
         p->Items(p->Count() - 1)->AddCHPX()->SetSmallCaps(true);
       },
       // Small capitals keep their letters' case (the page shows them as small capitals).
       "CAPS and small\r\n"},
      {"dropped capital",
       [&] {
         Para(u"D")->AddFrame()->SetDropCap(1);
         Para(u"rop cap.");
       },
       "Drop cap.\r\n"},
      {"bullets at three levels",
       [&] {
         item(u"a", bullets->Items(0));
         item(u"b", bullets->Items(1));
         item(u"c", bullets->Items(2));
         item(u"d", bullets->Items(0));
       },
       "\xE2\x80\xA2\ta\r\n\xE2\x97\xA6\tb\r\n\xE2\x96\xAA\tc\r\n\xE2\x80\xA2\td\r\n"},
      {"bullets between numbers",
       [&] {
         item(u"one", numbers->Items(0));
         item(u"dot", bullets->Items(0));
         item(u"two", numbers->Items(0));
       },
       "1.\tone\r\n\xE2\x80\xA2\tdot\r\n2.\ttwo\r\n"},
      {"numbers under bullets",
       [&] {
         item(u"dot", bullets->Items(0));
         item(u"one", numbers->Items(1));
         item(u"two", numbers->Items(1));
       },
       "\xE2\x80\xA2\tdot\r\n1.\tone\r\n2.\ttwo\r\n"},
      {"endnote in roman numbers",
       [&] {
         Para(u"word");
         Doc->AppendEndnote()->AppendPlainText(u"note");
         Doc->EndnotesList()->Last()->FNumStyle = anstLowerRoman;
       },
       "wordi\r\n"},
      // Last: the document keeps its text boxes.
      {"text box",
       [&] {
         TKDNGraphicShape *shape = Para(u"before")->AddTextBox();
         shape->FWidth = 100;
         shape->FHeight = 50;
         auto *box = dynamic_cast<TKDNLogDocEditor *>(shape->TextBox()->Owner());
         box->Paras()->Clear();
         box->Paras()->AppendPara(u"inside");
         Para(u"after");
       },
       "before\r\nafter\r\n"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    Doc->Paras()->Clear();
    c.Build();
    ASSERT_EQ(StringToUTF8(Doc->GetFileText()), c.Text);
    const std::string html = Save();
    TKDNErrorManager errors;
    TKDNLogDocEditor back(aldtMain, &errors, nullptr);
    TBytesStream in(TBytes(html.begin(), html.end()));
    TKDNReadHTML(&back).LoadFromStream(&in, false);
    EXPECT_EQ(StringToUTF8(back.GetFileText()), c.Text) << Body(html);
    // What stands apart from the text reads back apart from it.
    ASSERT_EQ(back.TextBoxes()->Count(), Doc->TextBoxes()->Count());
    for (int i = 0; i < back.TextBoxes()->Count(); ++i)
      EXPECT_EQ(back.TextBoxes()->Items(i)->GetFileText(), Doc->TextBoxes()->Items(i)->GetFileText());
  }
}

// Each item's text stands at its paragraph's left indent, however deep its list: the lists
// around it supply that place, the item only what differs, and the paragraph adds none.
TEST_F(HtmlWrite, NestedItemsStandAtTheirIndent) {
  ASSERT_NE(Doc->Numberings()->Add(1, 8), nullptr);
  ASSERT_NE(Doc->Numberings()->Add(2, 8), nullptr);
  TKDNNumberingsList *list = Doc->Numberings()->FindList(1), *bullets = Doc->Numberings()->FindList(2);
  for (int i = 0; i < 3; ++i) {
    list->Items(i)->FStyle = i == 1 ? anstLowerLetter : anstDecimal;
    bullets->Items(i)->FText = String(1, u'\uF0B7');
  }
  struct TCase {
    const char16_t *Text;
    TKDNNumbering *Level;
    double Left, Hanging;
  };
  const TCase cases[] = {{u"one", list->Items(0), 24, 24},     {u"inner", list->Items(1), 60, 24},
                         {u"deeper", list->Items(2), 96, 24},  {u"two", list->Items(0), 24, 24},
                         {u"dot", bullets->Items(0), 24, 24},  {u"dot2", bullets->Items(1), 60, 24},
                         {u"dot3", bullets->Items(2), 96, 18}, {u"three", list->Items(0), 24, 24}};
  for (const TCase &c : cases) {
    c.Level->FPAPX->SetIndentLeft(c.Left);
    c.Level->FPAPX->SetIndentHanging(c.Hanging);
    TKDNPAPX *papx = Para(c.Text)->AddPAPX();
    papx->SetNumbering(c.Level);
    // The paragraph's own indent, which its level overrides, must not add to it.
    papx->SetIndentLeft(c.Left);
    papx->SetIndentHanging(c.Hanging);
  }
  Para(u"after")->AddPAPX()->SetIndentLeft(96);
  const std::string html = Save();
  for (const TCase &c : cases) EXPECT_NEAR(LineStart(html, StringToUTF8(c.Text)), c.Left, 0.05) << Body(html);
  EXPECT_NEAR(LineStart(html, "after"), 96, 0.05);
  // Items at the place the list gives them write no place of their own.
  EXPECT_NE(Body(html).find("<li class=\"cx"), std::string::npos);
}

TEST_F(HtmlWrite, BookmarksAndLinks) {
  TKDNLogPara *p = Para(u"");
  p->AppendBookmark(u"_Toc1");
  p->AppendBookmark(u"b\"k &1");
  TKDNHyperlink *a = Doc->Hyperlinks()->Add(u"http://x/?a=1&b=\"2\" \u00e9", ahtURL);
  TKDNHyperlink *b = Doc->Hyperlinks()->Add(u"http://y/", ahtURL);
  TKDNHyperlink *c = Doc->Hyperlinks()->Add(u"b\"k &1", ahtBookmark);
  p->AppendHyperlink(a, u"a1");
  p->AppendHyperlink(a, u"a2");
  p->AppendHyperlink(b, u"b");
  p->AppendHyperlink(c, u"c");
  const std::string html = Body(Save());
  EXPECT_EQ(html.find("_Toc1"), std::string::npos) << html;
  EXPECT_NE(html.find("<a name=\"b&quot;k &amp;1\"></a>"), std::string::npos) << html;
  EXPECT_NE(html.find("<a href=\"http://x/?a=1&amp;b=%222%22%20%C3%A9\"><span class=\"cx1\">a1</span><span "
                      "class=\"cx1\">a2</span></a><a href=\"http://y/\"><span class=\"cx1\">b</span></a>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<a href=\"#b%22k%20&amp;1\">"), std::string::npos) << html;
}

TEST_F(HtmlWrite, TextKeepsEveryCharacter) {
  Para(u"<&>\"' \u00a0\u00e9\u20ac\u0100 \U0001F600\x01\x85 \xD800!");
  const std::string html = Body(Save());
  EXPECT_NE(html.find(">&lt;&amp;&gt;&quot;' &nbsp;&eacute;&euro;&#256; &#128512;   &#65533;!<"), std::string::npos)
      << html;
}

TEST_F(HtmlWrite, CellMergedOverTwoRows) {
  TKDNTable *table = Doc->Paras()->AddTable(2, 2);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) CellPara(table->GetCells(c, r)->Paras());
  table->MergeCells(0, 0, 0, 1);
  const std::string html = Body(Save());
  EXPECT_EQ(CountOf(html, "rowspan=\"2\""), 1u) << html;
  EXPECT_EQ(CountOf(html, "<td"), 3u);
  // An empty cell paragraph shows a no-break space.
  EXPECT_NE(html.find(">&nbsp;</p>"), std::string::npos) << html;
  EXPECT_NE(StyleText(Save()).find("table, th, td {border-width: thin;border-style: solid;border-color: "
                                   "#000000;border-collapse: collapse;border-spacing: 0.0pt;}\r\ntd p {"),
            std::string::npos);
}

TEST_F(HtmlWrite, PicturesAreFilesBesideThePage) {
  const fs::path dir = test::FreshTestFolder("quorvel-htmlw-pict-");
  const String folder = UTF8ToString(dir.string() + "/");
  TKDNLogPara *p = Para(u"x");
  TMemoryStream png;
  png.WriteBuffer(Png1x1.data(), static_cast<Int64>(Png1x1.size()));
  png.SetPosition(0);
  p->Runs()->AddPicture(&png, aptPNG);
  TKDNPicture *described = Picture();
  described->SetUserName(u"A dot & more");
  p->Runs()->AddGraphic(described)->Graphic()->FWrap = agowInLine;
  p->Runs()->AddGraphic(Picture())->Graphic()->FWrap = agowInLine;
  const std::string html = Save(KDNHTMLWriteDefaultOptions(), {}, folder);
  // A picture's text is its description; one without says nothing (it is there, not missing).
  EXPECT_NE(html.find("<img src=\"Pict1.png\" alt=\"\" width=\"1\" height=\"1\">"), std::string::npos) << html;
  EXPECT_NE(html.find("<img src=\"Pict2.png\" alt=\"A dot &amp; more\""), std::string::npos) << html;
  EXPECT_NE(html.find("<img src=\"Pict3.png\" alt=\"\""), std::string::npos) << html;
  EXPECT_EQ(html.find("Missing picture"), std::string::npos) << html;
  EXPECT_EQ(test::ReadFileBytes(dir / "Pict1.png").size(), Png1x1.size());
  EXPECT_EQ(test::ReadFileBytes(dir / "Pict2.png").size(), Png1x1.size());
  // A picture folder of its own below the page is addressed relative to the page, encoded.
  TMemoryStream out;
  TKDNWriteHTML writer(Doc.get());
  fs::create_directories(dir / "my pics");
  writer.SetTempPath(folder + u"my pics/");
  writer.SetPageFolder(folder);
  writer.SaveToStream(&out);
  const std::string sub(reinterpret_cast<const char *>(out.Memory()), static_cast<size_t>(out.Size()));
  EXPECT_NE(sub.find("<img src=\"my%20pics/Pict1.png\" "), std::string::npos) << sub;
  EXPECT_EQ(sub.find("file:"), std::string::npos);
  fs::remove_all(dir);
  // Without a folder no picture file is written anywhere.
  const std::string streamOnly = Save();
  EXPECT_NE(streamOnly.find("<img src=\"Pict1.png\" "), std::string::npos);
  EXPECT_FALSE(fs::exists("Pict1.png"));
}

// A picture in a link, found or not, is read with the link and written inside it again; a picture
// not found keeps its address (not "data:,"). pandoc's reading of the saved page finds the links
// and the addresses.
TEST_F(HtmlWrite, PicturesKeepTheirLinksAndTheAddressesOfMissingOnes) {
  // Two red pixels side by side, as PNG.
  const std::string png =
      "data:image/png;base64,"
      "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAADUlEQVR4nGP4z8AARAAI/gH/xp559wAAAABJRU5ErkJggg==";
  const struct {
    std::string Src, Href, WantSrc, WantHref;
  } cases[] = {
      {png, "http://example.org/a?b=1&c=2", "Pict1.png", "http://example.org/a?b=1&amp;c=2"},
      {png, "#top", "Pict1.png", "#top"},
      {"missing pic.png", "http://example.org/", "missing%20pic.png", "http://example.org/"},
      {"img/absent.gif", "#top", "img/absent.gif", "#top"},
      {"http://example.org/logo.png", "", "http://example.org/logo.png", ""},
  };
  const fs::path dir = test::FreshTestFolder("quorvel-htmlw-linked-pictures");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Src.substr(0, 30) + " " + c.Href);
    const std::string img = "<img src=\"" + c.Src + "\" alt=\"Logo\">";
    const std::string page =
        "<p id=\"top\">x " + (c.Href.empty() ? img : "<a href=\"" + c.Href + "\">" + img + "</a>") + " y</p>";
    { std::ofstream(dir / "in.html") << page; }
    Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);
    TKDNReadHTML reader(Doc.get());
    reader.LoadFromFile(UTF8ToString((dir / "in.html").string()));
    const fs::path out = dir / "out.html";
    TKDNWriteHTML(Doc.get()).SaveToFile(UTF8ToString(out.string()));
    const std::string html = test::ReadFileBytes(out);
    const std::string src = c.WantSrc == "Pict1.png" ? "out_files/Pict1.png" : c.WantSrc;
    const std::string want =
        (c.Href.empty() ? "" : "<a href=\"" + c.WantHref + "\">") + "<img src=\"" + src + "\" alt=\"Logo\"";
    EXPECT_NE(html.find(want), std::string::npos) << html;
    EXPECT_EQ(html.find("data:,"), std::string::npos) << html;
    if (test::HaveCommand("pandoc")) {
      // The image, its address and (in a link) the link's target, as pandoc's document tree has them.
      const std::string tree = test::CommandOutput("pandoc -f html -t json '" + out.string() + "'");
      const std::string image = "[{\"t\":\"Str\",\"c\":\"Logo\"}],[\"" + src + "\",\"\"]]}";
      EXPECT_NE(tree.find(c.Href.empty() ? image : image + "],[\"" + c.Href + "\""), std::string::npos) << tree;
    }
  }
  fs::remove_all(dir);
}

// A page saved under a name holding "#" or "?" points at its pictures with those characters
// encoded: unencoded they would be the address's fragment or query, and a browser would find none.
TEST_F(HtmlWrite, PictureAddressesEncodeTheFoldersName) {
  TKDNLogPara *p = Para(u"x");
  p->Runs()->AddGraphic(Picture())->Graphic()->FWrap = agowInLine;
  const struct {
    const char *Page, *Src, *Folder;
  } cases[] = {{"a#b.html", "a%23b_files/Pict1.png", "a#b_files"},
               {"what? 100%.html", "what%3F%20100%25_files/Pict1.png", "what? 100%_files"}};
  const fs::path dir = test::FreshTestFolder("quorvel-htmlw-odd-names");
  for (const auto &c : cases) {
    const fs::path page = dir / c.Page;
    TKDNWriteHTML(Doc.get()).SaveToFile(UTF8ToString(page.string()));
    const std::string html = test::ReadFileBytes(page);
    EXPECT_NE(html.find(std::string("<img src=\"") + c.Src + "\""), std::string::npos) << html;
    EXPECT_TRUE(fs::exists(dir / c.Folder / "Pict1.png")) << c.Folder;
    // What the address names, decoded by python's URL library, is the picture's file.
    const std::string decoded = test::CommandOutput(
        "/usr/bin/python3 -c 'import sys, urllib.parse; "
        "print(urllib.parse.unquote(urllib.parse.urlsplit(sys.argv[1]).path), "
        "end=\"\")' '" +
        std::string(c.Src) + "'");
    EXPECT_TRUE(fs::exists(dir / decoded)) << decoded;
  }
  fs::remove_all(dir);
}

// A page saved by its file name keeps its pictures in the folder named after it; a failed save
// removes the pictures and the folder it made.
TEST_F(HtmlWrite, SaveToFileKeepsPicturesInTheFolderNamedAfterThePage) {
  const struct {
    const char16_t *Page, *Folder;
  } names[] = {{u"a/report.html", u"a/report_files/"},
               {u"page", u"./page_files/"},
               {u"a/x.y.htm", u"a/x.y_files/"},
               {u"a/.html", u"a/.html_files/"}};
  for (const auto &n : names) EXPECT_EQ(StringToUTF8(KDNHTMLPictureFolder(n.Page)), StringToUTF8(n.Folder));

  TKDNLogPara *p = Para(u"x");
  TMemoryStream png;
  png.WriteBuffer(Png1x1.data(), static_cast<Int64>(Png1x1.size()));
  png.SetPosition(0);
  p->Runs()->AddPicture(&png, aptPNG);
  const fs::path dir = test::FreshTestFolder("quorvel-htmlw-files-");
  TKDNWriteHTML(Doc.get()).SaveToFile(UTF8ToString((dir / "doc.html").string()));
  EXPECT_NE(test::ReadFileBytes(dir / "doc.html").find("<img src=\"doc_files/Pict1.png\" "), std::string::npos);
  EXPECT_EQ(test::ReadFileBytes(dir / "doc_files" / "Pict1.png").size(), Png1x1.size());
  // The page does not fit under a file size limit: the save fails after its picture was written.
  {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    limit.rlim_cur = 200;
    setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_THROW(TKDNWriteHTML(Doc.get()).SaveToFile(UTF8ToString((dir / "bad.html").string())), Exception);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, handler);
  }
  EXPECT_FALSE(fs::exists(dir / "bad_files"));
  EXPECT_FALSE(fs::exists(dir / "bad.html"));
  fs::remove_all(dir);
}

// A stream that, at the first bytes written to it, tells through a pipe that it got there and
// waits for the end of the process.
class TStreamThatStops : public TMemoryStream {
 public:
  explicit TStreamThatStops(int APipe) : FPipe(APipe) {}
  Int64 Write(const void *, Int64) override {
    (void)!::write(FPipe, "w", 1);
    for (;;) ::pause();
  }

 private:
  int FPipe;
};

// A save's pictures stand where the page names them only once the page is in place: a process
// killed (SIGKILL, which nothing can catch) while it writes the page leaves no picture in the
// pictures folder that no page names, and no pictures folder where there was none (before: 8 to 60
// pictures of a save under way stood there). A save that ends puts them there, beside an older
// picture of the same name, which it keeps, and leaves nothing else.
TEST_F(HtmlWrite, PicturesStandBesideThePageOnlyWithThePage) {
  TKDNLogPara *p = Para(u"x");
  for (int i = 0; i < 3; ++i) {
    TMemoryStream png;
    png.WriteBuffer(Png1x1.data(), static_cast<Int64>(Png1x1.size()));
    png.SetPosition(0);
    p->Runs()->AddPicture(&png, aptPNG);
  }
  const fs::path dir = test::FreshTestFolder("quorvel-htmlw-killed-");
  int stopped[2];
  ASSERT_EQ(::pipe(stopped), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // As the document core saves a page: the pictures listed, the page into a stream.
    std::vector<String> written;
    TKDNWriteHTML writer(Doc.get());
    writer.SetTempPath(UTF8ToString((dir / "page_files").string() + "/"));
    writer.SetPageFolder(UTF8ToString(dir.string() + "/"));
    writer.SetWrittenFiles(&written);
    TStreamThatStops out(stopped[1]);
    writer.SaveToStream(&out);
    ::_exit(3);
  }
  ::close(stopped[1]);
  char byte = 0;
  ASSERT_EQ(::read(stopped[0], &byte, 1), 1);
  ::close(stopped[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_FALSE(fs::exists(dir / "page_files"));
  for (const auto &e : fs::directory_iterator(dir)) fs::remove_all(e.path());
  // A save that ends, over an older picture of the first name.
  fs::create_directories(dir / "page_files");
  std::ofstream(dir / "page_files" / "Pict1.png") << "an older picture";
  TKDNWriteHTML(Doc.get()).SaveToFile(UTF8ToString((dir / "page.html").string()));
  const std::string html = test::ReadFileBytes(dir / "page.html");
  std::vector<std::string> names;
  for (const auto &e : fs::recursive_directory_iterator(dir)) names.push_back(fs::relative(e.path(), dir).string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"page.html", "page_files", "page_files/Pict1.png", "page_files/Pict1_2.png",
                                             "page_files/Pict2.png", "page_files/Pict3.png"}));
  EXPECT_EQ(test::ReadFileBytes(dir / "page_files" / "Pict1.png"), "an older picture");
  for (const char *name : {"Pict1_2.png", "Pict2.png", "Pict3.png"})
    EXPECT_NE(html.find(std::string("page_files/") + name), std::string::npos) << name;
  fs::remove_all(dir);
}

// The attributes and style of the first img element of a page; empty when there is none.
std::string ImgTag(const std::string &AHtml) {
  const size_t at = AHtml.find("<img ");
  return at == std::string::npos ? std::string() : AHtml.substr(at, AHtml.find('>', at) - at + 1);
}

// A picture held by a run of the text is a character of its line, as the layout shows it, whatever
// its wrap says: it is written in the paragraph's flow with its size, never placed over the page.
// One the paragraph places in front of or behind its text is placed.
TEST_F(HtmlWrite, PicturesOfTheTextStandInTheirLine) {
  const struct {
    bool InRun;
    TKDNGrObjWrap Wrap;
    bool Placed;
  } cases[] = {
      {true, agowInLine, false},  {true, agowInFront, false}, {true, agowBehind, false},
      {false, agowInFront, true}, {false, agowBehind, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.InRun) + " " + std::to_string(c.Wrap));
    Doc->Clear();
    Para(u"Before.");
    TKDNLogPara *p = Para(u"");
    TKDNGraphicObj *g = nullptr;
    if (c.InRun) {
      g = p->Runs()->AddGraphic(Picture())->Graphic();
    } else {
      g = p->AddPicture(Picture(), true);
    }
    g->FWrap = c.Wrap;
    g->SetWidth(90);
    g->SetHeight(45);
    Para(u"After.");
    const std::string html = Body(Save());
    const std::string img = ImgTag(html);
    EXPECT_NE(img.find(" width=\"120\" height=\"60\""), std::string::npos) << img;
    EXPECT_EQ(img.find("position: absolute") != std::string::npos, c.Placed) << img;
    // The distance a floating object keeps from the text around it is no room in the line.
    EXPECT_EQ(img.find("padding-left: 9.0pt;") != std::string::npos, c.Placed) << img;
    // In the paragraph between the two others.
    EXPECT_LT(html.find("Before."), html.find("<img "));
    EXPECT_LT(html.find("<img "), html.find("After."));
  }
}

// A picture of a page without a size of its own, read and saved again as a page, directly and
// through a DOCX save, keeps its size in pixels and its place in the text.
TEST_F(HtmlWrite, APagesPictureKeepsItsSizeAndPlaceThroughSaves) {
  const fs::path dir = test::FreshTestFolder("quorvel-htmlw-again");
  std::ofstream(dir / "red.png", std::ios::binary) << test::SolidPng(120, 60, 0xFF0000);
  std::ofstream(dir / "page.html", std::ios::binary)
      << "<html><body><p>Before.</p><p><img src=\"red.png\"></p><p>After: this line must be below the red box.</p>"
         "</body></html>";
  TKDNReadHTML(Doc.get()).LoadFromFile(UTF8ToString((dir / "page.html").string()));
  const String folder = UTF8ToString((dir / "out").string() + "/");
  fs::create_directories(dir / "out");
  const std::string direct = Body(Save(KDNHTMLWriteDefaultOptions(), {}, folder));
  TKDNErrorManager errors;
  TKDNLogDocEditor back(aldtMain, &errors, nullptr);
  {
    TMemoryStream docx;
    TKDNWriteDOCX(Doc.get()).SaveToStream(&docx);
    docx.SetPosition(0);
    TKDNReadDOCX(&back).LoadFromStream(&docx);
  }
  Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);
  TMemoryStream out;
  TKDNWriteHTML writer(&back);
  writer.SetTempPath(folder);
  writer.SetPageFolder(folder);
  writer.SaveToStream(&out);
  const std::string throughDocx = Body(std::string(reinterpret_cast<const char *>(out.Memory()), out.Size()));
  for (const std::string &html : {direct, throughDocx}) {
    const std::string img = ImgTag(html);
    EXPECT_NE(img.find(" width=\"120\" height=\"60\""), std::string::npos) << img;
    EXPECT_EQ(img.find("position"), std::string::npos) << img;
    EXPECT_LT(html.find("Before."), html.find("<img "));
    EXPECT_LT(html.find("<img "), html.find("After: this"));
  }
  fs::remove_all(dir);
}

// A paragraph that starts a page says so to a browser's print and to a reader of the page, from
// its own properties or its style's.
TEST_F(HtmlWrite, PageBreaksBeforeParagraphs) {
  Para(u"one");
  Para(u"two")->AddPAPX()->SetPageBreakBefore(true);
  TKDNParaStyle *style = Doc->Styles()->AddPara(u"Chapter");
  style->FPAPX->SetPageBreakBefore(true);
  Para(u"three")->AddPAPX()->SetStyle(style);
  Para(u"four")->AddPAPX()->SetIndentLeft(10);
  const std::string html = Save();
  const std::string css = StyleText(html);
  // The class of each paragraph, and whether it breaks the page.
  auto breaks = [&](const std::string &AText) {
    const size_t at = html.rfind("<p", html.find(">" + AText + "<"));
    const std::string tag = html.substr(at, html.find('>', at) - at);
    const size_t c = tag.find(" class=\"");
    if (c == std::string::npos) return false;
    const std::string rule = "." + tag.substr(c + 8, tag.find('"', c + 8) - c - 8) + " {";
    const size_t r = css.find(rule);
    return r != std::string::npos &&
           css.substr(r, css.find('}', r) - r).find("page-break-before: always;") != std::string::npos;
  };
  EXPECT_FALSE(breaks("one"));
  EXPECT_TRUE(breaks("two")) << html;
  EXPECT_TRUE(breaks("three")) << html;
  EXPECT_FALSE(breaks("four")) << html;
  // Read back, the two paragraphs start their pages.
  TKDNErrorManager errors;
  TKDNLogDocEditor back(aldtMain, &errors, nullptr);
  TBytesStream in(TBytes(html.begin(), html.end()));
  TKDNReadHTML(&back).LoadFromStream(&in, false);
  std::string got;
  for (int i = 0; i < back.Paras()->Count(); ++i) {
    TKDNLogPara *p = back.Paras()->GetParas(i);
    got += std::string(i ? "|" : "") + (p->PAPX() && p->PAPX()->GetPageBreakBefore() ? "^" : "") +
           StringToUTF8(p->GetPlainText());
  }
  EXPECT_EQ(got, "one|^two|^three|four");
}

// Hidden text stays in the page, not shown; read back it is hidden again. Text around it is shown.
TEST_F(HtmlWrite, HiddenTextIsWrittenHidden) {
  TKDNLogPara *p = Para(u"shown ");
  p->Runs()->Add()->SetText(u"secret");
  p->Items(1)->AddCHPX()->SetHidden(true);
  p->Runs()->Add()->SetText(u" again");
  TKDNCharStyle *style = Doc->Styles()->AddChar(u"Quiet");
  style->FCHPX->SetHidden(true);
  p->Runs()->Add()->SetText(u" styled");
  p->Items(3)->AddCHPX()->SetStyle(style);
  // A list whose labels are hidden: its item's text is shown.
  ASSERT_NE(Doc->Numberings()->Add(1, 8), nullptr);
  TKDNNumbering *level = Doc->Numberings()->FindList(1)->Items(0);
  level->FStyle = anstDecimal;
  level->FText = u"%1.";
  if (!level->FCHPX) level->FCHPX = std::make_unique<TKDNCHPX>(Doc->MasterCHP());
  level->FCHPX->SetHidden(true);
  Para(u"item")->AddPAPX()->SetNumbering(level);
  const std::string html = Save();
  const std::string css = StyleText(html);
  auto hidden = [&](const std::string &AText) {
    const size_t at = html.rfind("<span class=\"", html.find(">" + AText + "<"));
    const std::string name = html.substr(at + 13, html.find('"', at + 13) - at - 13);
    const size_t r = css.find("span." + name + " {");
    return r != std::string::npos && css.substr(r, css.find('}', r) - r).find("display: none;") != std::string::npos;
  };
  EXPECT_FALSE(hidden("shown ")) << html;
  EXPECT_TRUE(hidden("secret")) << html;
  EXPECT_FALSE(hidden(" again")) << html;
  EXPECT_TRUE(hidden(" styled")) << html;
  EXPECT_FALSE(hidden("item")) << html;
  const size_t li = html.find("<li class=\"");
  ASSERT_NE(li, std::string::npos) << html;
  // (Its class may be a run's of equal format.)
  const std::string liClass = "." + html.substr(li + 11, html.find('"', li + 11) - li - 11) + " {";
  const size_t rule = css.find(liClass);
  ASSERT_NE(rule, std::string::npos) << liClass << css;
  EXPECT_EQ(css.substr(rule, css.find('}', rule) - rule).find("display"), std::string::npos) << css;
  TKDNErrorManager errors;
  TKDNLogDocEditor back(aldtMain, &errors, nullptr);
  TBytesStream in(TBytes(html.begin(), html.end()));
  TKDNReadHTML(&back).LoadFromStream(&in, false);
  TKDNLogPara *read = back.Paras()->GetParas(0);
  std::string got;
  for (int i = 0; i < read->Count(); ++i) {
    TKDNCHPX *chpx = read->Items(i)->CHPX();
    got += (chpx && chpx->GetHidden() ? "[" : "") + StringToUTF8(read->Items(i)->GetText()) +
           (chpx && chpx->GetHidden() ? "]" : "");
  }
  EXPECT_EQ(got, "shown [secret] again[ styled]");
}

// A field's result is text the document shows.
TEST_F(HtmlWrite, SimpleFieldResultIsWritten) {
  TKDNLogPara *p = Para(u"page ");
  auto *field =
      p->Runs()->AddSimpleField(nullptr, std::make_unique<TKDNSimpleField>(u"PAGE", asftPage).release(), true);
  field->SetText(u"7");
  EXPECT_NE(Body(Save()).find(">page </span><span class=\"cx1\">7</span></p>"), std::string::npos) << Save();
}

// A picture alone in a table cell is not an empty cell.
TEST_F(HtmlWrite, PictureAloneInACellIsKept) {
  TKDNTable *table = Doc->Paras()->AddTable(1, 1);
  TKDNLogPara *cell = CellPara(table->GetCells(0, 0)->Paras());
  TMemoryStream png;
  png.WriteBuffer(Png1x1.data(), static_cast<Int64>(Png1x1.size()));
  png.SetPosition(0);
  cell->Runs()->AddPicture(&png, aptPNG);
  const std::string html = Body(Save());
  EXPECT_NE(html.find("<img src=\"Pict1.png\""), std::string::npos) << html;
  EXPECT_EQ(html.find("&nbsp;"), std::string::npos) << html;
}

// A metafile, which no browser shows, is written as the PNG it draws; a horizontal line inside a
// paragraph does not end it.
TEST_F(HtmlWrite, MetafilesBecomePngAndLinesStayInTheParagraph) {
  const fs::path dir = test::FreshTestFolder("quorvel-htmlw-wmf-");
  TKDNLogPara *p = Para(u"x");
  TKDNGraphicObj *g = p->Runs()->AddGraphic(Picture(Wmf, u"wmf"))->Graphic();
  g->FWrap = agowInLine;
  auto line = std::make_unique<TKDNGraphicHorizLine>();
  line->SetWidth(100);
  line->SetHeight(2);
  p->Runs()->AddGraphic(std::move(line));
  const std::string html = Save(KDNHTMLWriteDefaultOptions(), {}, UTF8ToString(dir.string() + "/"));
  EXPECT_NE(html.find("<img src=\"Pict1.png\" "), std::string::npos) << html;
  EXPECT_EQ(test::ReadFileBytes(dir / "Pict1.png").substr(1, 3), "PNG");
  EXPECT_FALSE(fs::exists(dir / "Pict1.wmf"));
  EXPECT_EQ(html.find("<div"), std::string::npos) << html;
  EXPECT_NE(html.find("<span style=\"display: block;margin-left: 0.0pt;width: 100.0pt;height: 2.0pt;"),
            std::string::npos)
      << html;
  fs::remove_all(dir);
}

// Labels that a browser's list marks cannot show ("2.1", "2.3.1") stand in the items as the
// document shows them; the page read back, and LibreOffice's text of it, show the same labels.
TEST_F(HtmlWrite, MultiLevelLabelsAreShownAsTheDocumentShowsThem) {
  ASSERT_NE(Doc->Numberings()->Add(1, 8), nullptr);
  TKDNNumberingsList *list = Doc->Numberings()->FindList(1);
  const char16_t *texts[] = {u"%1.", u"%1.%2", u"%1.%2.%3"};
  for (int l = 0; l < 3; ++l) {
    list->Items(l)->FStyle = anstDecimal;
    list->Items(l)->FText = texts[l];
  }
  const struct {
    int Level;
    const char16_t *Text;
  } items[] = {{0, u"one"}, {0, u"two"}, {1, u"twoone"}, {1, u"twotwo"}, {1, u"twothree"}, {2, u"deep"}, {0, u"three"}};
  for (const auto &item : items) Para(item.Text)->AddPAPX()->SetNumbering(list->Items(item.Level));
  const std::string html = Save();
  const std::vector<std::string> shown = {"1. one",       "2. two",     "2.1 twoone", "2.2 twotwo",
                                          "2.3 twothree", "2.3.1 deep", "3. three"};

  TKDNErrorManager errors;
  TKDNLogDocEditor back(aldtMain, &errors, nullptr);
  TBytesStream in(TBytes(html.begin(), html.end()));
  TKDNReadHTML(&back).LoadFromStream(&in, false);
  (void)back.GetFileText();  // numbers the labels
  std::vector<std::string> read;
  for (int i = 0; i < back.Paras()->Count(); ++i) {
    auto *para = static_cast<TKDNLogPara *>(back.Paras()->Items(i));
    String label = Trim(para->ListLabelText());
    read.push_back(StringToUTF8(label.empty() ? Trim(para->GetPlainText()) : label + u" " + para->GetPlainText()));
  }
  EXPECT_EQ(read, shown) << Body(html);

  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const fs::path dir = test::FreshTestFolder("quorvel-htmlw-labels-");
  std::ofstream(dir / "labels.html", std::ios::binary) << html;
  test::CommandOutput("cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() +
                      " --headless --convert-to 'txt:Text (encoded):UTF8' labels.html >/dev/null 2>&1");
  std::string text = test::ReadFileBytes(dir / "labels.txt");
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  EXPECT_EQ(test::TextParagraphs(text, false), shown) << text;
  fs::remove_all(dir);
}

// The warnings a save recorded, one a line.
std::string WarningsOf(const TKDNErrorManager &AErrors) {
  std::string s;
  for (const TKDNErrorEntry &e : AErrors.Entries())
    if (e.Number >= 3000 && e.Number <= 3999) s += StringToUTF8(e.Text) + "\n";
  return s;
}

// Charts and an embedded object a DOCX file keeps (Tests/data/docx-kept/make_kept.py) are shown on
// the page by the pictures the file gives of them, at their sizes: each picture file holds the
// package's own picture and decodes. The page holds no chart or object itself, and the save says
// so.
TEST(HtmlWriteDrawings, ChartsAndEmbeddedObjectsAreShownByTheirPictures) {
  const fs::path fixture = test::DataFile("docx-kept/kept-objects.docx");
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadDOCX(&doc).LoadFromFile(UTF8ToString(fixture.string()));
  errors.Clear();
  const fs::path dir = test::FreshTestFolder("quorvel-htmlw-objects");
  TKDNWriteHTML(&doc).SaveToFile(UTF8ToString((dir / "page.html").string()));
  const std::string html = test::ReadFileBytes(dir / "page.html");
  // The two charts' fallbacks (144 x 72 pt and 108 x 54 pt), then the object's picture (72 x 36 pt).
  const struct {
    const char *Size, *Media;
    int Width, Height;
  } expected[] = {{"width=\"192\" height=\"96\"", "image1.png", 4, 2},
                  {"width=\"144\" height=\"72\"", "image2.png", 2, 2},
                  {"width=\"96\" height=\"48\"", "image3.png", 3, 3}};
  ASSERT_EQ(CountOf(html, "<img "), 3u) << html;
  size_t at = 0;
  for (const auto &e : expected) {
    SCOPED_TRACE(e.Media);
    at = html.find("<img ", at);
    ASSERT_NE(at, std::string::npos);
    const std::string img = html.substr(at, html.find('>', at) - at);
    ++at;
    EXPECT_NE(img.find(e.Size), std::string::npos) << img;
    const size_t src = img.find("src=\"") + 5;
    const fs::path file = dir / img.substr(src, img.find('"', src) - src);
    KDN_REQUIRE_TOOL(test::HaveCommand("unzip"), "unzip");
    EXPECT_EQ(test::ReadFileBytes(file),
              test::CommandOutput("unzip -p '" + fixture.string() + "' word/media/" + e.Media));
    TFileStream stream(UTF8ToString(file.string()), fmOpenRead);
    auto bitmap = KDNCreate<TKDNBitmap>();
    bitmap->LoadFromStream(&stream, aptPNG);
    EXPECT_EQ(bitmap->GetPixWidth(), e.Width);
    EXPECT_EQ(bitmap->GetPixHeight(), e.Height);
  }
  EXPECT_EQ(WarningsOf(errors),
            "drawings lost: 3 charts, diagrams or embedded objects of the document written to the page as the "
            "pictures the file gives of them, not as themselves\n");
  fs::remove_all(dir);
}

// A drawing kept with no picture of it (a chart saved without one) cannot be shown: the save says
// it is left out, and writes nothing in its place.
TEST(HtmlWriteDrawings, ADrawingWithoutAPictureIsSaidToBeLeftOut) {
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNLogPara *para = doc.Paras()->AppendPara();
  para->Runs()->Add()->SetText(u"Chart:");
  auto blank = std::make_unique<TKDNGraphicRectangle>();
  blank->FFilled = false;
  blank->FKept = std::make_unique<TKDNKeptDrawing>();
  blank->FKept->Xml = "<w:drawing/>";
  blank->FWidth = 100;
  blank->FHeight = 50;
  para->PlaceGraphicAtEnd(std::move(blank));
  TMemoryStream out;
  TKDNWriteHTML(&doc).SaveToStream(&out);
  const std::string html(reinterpret_cast<const char *>(out.Memory()), static_cast<size_t>(out.Size()));
  EXPECT_EQ(html.find("<img"), std::string::npos) << html;
  EXPECT_EQ(WarningsOf(errors),
            "drawings lost: 1 chart, diagram or embedded object of the document with no picture to show, left out "
            "of the page\n");
}

// A save's words agree with the count it gives: one drawing is written as the picture the file
// gives of it, not as itself (before: "1 chart, diagram or embedded object ... as the pictures the
// file gives of them, not as themselves").
TEST(HtmlWriteDrawings, TheLossMessagesAgreeWithTheirCounts) {
  const struct {
    Integer AsPictures;
    const char *Said;
  } cases[] = {
      {1,
       "drawings lost: 1 chart, diagram or embedded object of the document written to the page as the picture the "
       "file gives of it, not as itself\n"},
      {2,
       "drawings lost: 2 charts, diagrams or embedded objects of the document written to the page as the pictures "
       "the file gives of them, not as themselves\n"},
  };
  for (const auto &c : cases) {
    TKDNErrorManager errors;
    KDNWarnDrawingsLost(&errors, c.AsPictures, 0, u"the page");
    EXPECT_EQ(WarningsOf(errors), c.Said);
  }
  TKDNErrorManager errors;
  KDNWarnChunksLost(&errors, 1, u"the file");
  KDNWarnWordArtLost(&errors, 2, u"the file");
  EXPECT_EQ(WarningsOf(errors),
            "imported chunks lost: 1 chunk of another format imported into the document left out of the file\n"
            "WordArt lost: 2 shapes drawing their text along a path of the document left out of the file, their text "
            "with them\n");
}

// ---------------------------------------------------------------------------------------------
// What a document holds beyond its text comes through an HTML save: its title (not the file's
// name a save by file name sets), subject and category as the page's title and meta data, a
// table's fixed layout, rows kept on one page and their heights, and cells' text directions. The
// documents are scripted DOCX files, the expected values the script's (Tests/data/html-writer/
// make_held.py); LibreOffice's and pandoc's readings of the page, and our own, find what they read.
// ---------------------------------------------------------------------------------------------

namespace held {

const char *const kKinds[] = {"held-one", "held-two"};

// The fixture saved as HTML by file name, titled with the file's name as a save through the
// document core titles it: the page's path.
fs::path SavePage(const std::string &AKind, const fs::path &ADir) {
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadDOCX(&doc).LoadFromFile(UTF8ToString(test::DataFile("html-writer/" + AKind + ".docx").string()));
  const fs::path page = ADir / (AKind + ".html");
  TKDNWriteHTML writer(&doc);
  writer.SetTitle(UTF8ToString(page.filename().string()));
  writer.SaveToFile(UTF8ToString(page.string()));
  return page;
}

std::string Expected(const std::string &AKind) {
  return test::ReadFileBytes(test::DataFile("html-writer/" + AKind + ".expected.txt"));
}

// The lines of the expected listing that begin with APrefix.
std::string ExpectedLines(const std::string &AKind, const std::string &APrefix) {
  std::istringstream in(Expected(AKind));
  std::string out;
  for (std::string line; std::getline(in, line);)
    if (line.rfind(APrefix, 0) == 0) out += line + "\n";
  return out;
}

std::string Text(const std::string &AHtml) {
  return std::regex_replace(AHtml, std::regex("<[^>]*>|\\s+|&nbsp;"), "");
}

std::string Style(const std::string &ATag) {
  std::smatch m;
  return std::regex_search(ATag, m, std::regex("style=\"([^\"]*)\"")) ? m[1].str() : std::string();
}

// The page listed as the script lists what it put in.
std::string Listing(const std::string &AHtml) {
  std::string out;
  auto meta = [&](const std::string &AName) {
    std::smatch m;
    return std::regex_search(AHtml, m, std::regex("<meta name=\"" + AName + "\" content=\"([^\"]*)\">"))
               ? m[1].str()
               : std::string("(none)");
  };
  std::smatch title;
  out +=
      "title: " + (std::regex_search(AHtml, title, std::regex("<title>([^<]*)</title>")) ? title[1].str() : "") + "\n";
  // LibreOffice takes the subject from "classification", pandoc from "subject".
  const std::string subject = meta("subject"), classification = meta("classification");
  out += "subject: " + subject + (classification == subject ? "" : " / classification " + classification) + "\n";
  out += "category: " + meta("category") + "\n";
  const std::regex table("(<table[^>]*>)([\\s\\S]*?)</table>"), row("(<tr[^>]*>)([\\s\\S]*?)</tr>"),
      cell("(<td[^>]*>)([\\s\\S]*?)</td>"), height("height: ([0-9.]+)pt");
  std::string cells;
  for (std::sregex_iterator t(AHtml.begin(), AHtml.end(), table), end; t != end; ++t) {
    const std::string body = (*t)[2].str();
    std::smatch first;
    std::regex_search(body, first, cell);
    out += "table " + Text(first[2].str()) + " " +
           (Style((*t)[1].str()).find("table-layout: fixed") != std::string::npos ? "fixed" : "auto") + "\n";
    for (std::sregex_iterator r(body.begin(), body.end(), row); r != end; ++r) {
      const std::string tr = Style((*r)[1].str()), tds = (*r)[2].str();
      std::smatch h, c;
      std::regex_search(tds, c, cell);
      std::ostringstream line;
      line << "row " << Text(c[2].str()) << " "
           << (tr.find("page-break-inside: avoid") != std::string::npos ? "kept" : "free") << " "
           << (std::regex_search(tr, h, height) ? std::stod(h[1].str()) : 0.0) << "\n";
      out += line.str();
      for (std::sregex_iterator d(tds.begin(), tds.end(), cell); d != end; ++d) {
        const std::string style = Style((*d)[1].str());
        const std::string flow = style.find("writing-mode: sideways-lr") != std::string::npos   ? "btLr"
                                 : style.find("writing-mode: vertical-rl") != std::string::npos ? "tbRl"
                                                                                                : "lrTb";
        cells += "cell " + Text((*d)[2].str()) + " " + flow + "\n";
      }
    }
  }
  return out + cells;
}

}  // namespace held

// Before, the page's title was the file's name, the subject and category were not written, nor
// were fixed layouts, rows kept on one page and cells' text directions.
TEST(HtmlWriteHeld, ThePageHoldsWhatTheDocumentHolds) {
  const fs::path dir = test::FreshTestFolder("quorvel-htmlw-held");
  for (const char *kind : held::kKinds) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(held::Listing(test::ReadFileBytes(held::SavePage(kind, dir))), held::Expected(kind));
  }
  fs::remove_all(dir);
}

// Our reader takes back the title and the rows' heights.
TEST(HtmlWriteHeld, OurReaderFindsTheTitleAndRowHeights) {
  const fs::path dir = test::FreshTestFolder("quorvel-htmlw-held-back");
  for (const char *kind : held::kKinds) {
    SCOPED_TRACE(kind);
    const std::string html = test::ReadFileBytes(held::SavePage(kind, dir));
    TKDNErrorManager errors;
    TKDNLogDocEditor back(aldtMain, &errors, nullptr);
    TKDNReadHTML reader(&back);
    TBytesStream in(TBytes(html.begin(), html.end()));
    reader.LoadFromStream(&in, false);
    EXPECT_EQ("title: " + StringToUTF8(back.DocumentProps()->FTitle) + "\n", held::ExpectedLines(kind, "title: "));
    std::string rows;
    for (int i = 0; i < back.Paras()->Count(); ++i)
      if (auto *table = dynamic_cast<TKDNTable *>(back.Paras()->Items(i)))
        for (int r = 0; r < table->Count(); ++r) {
          std::ostringstream line;
          line << Round(table->GetRows(r)->GetHeight()) << "\n";
          rows += line.str();
        }
    std::string want;
    std::istringstream lines(held::ExpectedLines(kind, "row "));
    for (std::string line; std::getline(lines, line);) want += line.substr(line.rfind(' ') + 1) + "\n";
    EXPECT_EQ(rows, want);
  }
  fs::remove_all(dir);
}

// LibreOffice reads the page's title and subject as the document's; pandoc its title, subject and
// category.
TEST(HtmlWriteHeld, LibreOfficeAndPandocFindTheProperties) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("pandoc"), "pandoc");
  const fs::path dir = test::FreshTestFolder("quorvel-htmlw-held-peers");
  for (const char *kind : held::kKinds) held::SavePage(kind, dir);
  test::CommandOutput("cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() + " --headless --convert-to docx:'MS Word 2007 XML' *.html " +
                      ">/dev/null 2>&1");
  std::ofstream(dir / "meta.plain") << "title: $title$\nsubject: $subject$\ncategory: $category$\n";
  for (const char *kind : held::kKinds) {
    SCOPED_TRACE(kind);
    const std::string want = held::ExpectedLines(kind, "title: ") + held::ExpectedLines(kind, "subject: ");
    std::string core;
    for (const test::TZipPart &p : test::ReadZipParts(test::ReadFileBytes(dir / (std::string(kind) + ".docx")),
                                                      [](const std::string &A) { return A == "docProps/core.xml"; }))
      core = p.data;
    std::smatch title, subject;
    std::regex_search(core, title, std::regex("<dc:title>([^<]*)</dc:title>"));
    std::regex_search(core, subject, std::regex("<dc:subject>([^<]*)</dc:subject>"));
    EXPECT_EQ("title: " + title[1].str() + "\nsubject: " + subject[1].str() + "\n", want) << core;
    const std::string pandoc =
        test::CommandOutput("pandoc -f html -t plain --template='" + (dir / "meta.plain").string() + "' '" +
                            (dir / (std::string(kind) + ".html")).string() + "'");
    EXPECT_EQ(pandoc, want + held::ExpectedLines(kind, "category: "));
  }
  fs::remove_all(dir);
}

// ---------------------------------------------------------------------------------------------
// Where tables stand comes through an HTML save: a floating table floats to its side with its
// place and the room the text keeps from it, and a row aligned otherwise than its table stands
// so. The documents are scripted DOCX files, the expected values the script's (Tests/data/
// html-writer/make_placed.py), as far as a page can say them.
// ---------------------------------------------------------------------------------------------

namespace placed {

const char *const kKinds[] = {"placed-one", "placed-two"};

std::string Points(double AValue) {
  std::ostringstream out;
  out << static_cast<double>(RoundHalfAway(AValue * 10)) / 10;
  return out.str();
}

std::string FirstCellText(TKDNTableRow *ARow) {
  const String text = ARow->GetCells(0)->Paras()->GetFileText();
  return StringToUTF8(text.substr(0, text.find_first_of(u"\r\n")));
}

// The tables of a document listed as the script lists what it put in.
std::string Listing(TKDNLogDocEditor &ADoc) {
  std::string out;
  static const char *const aligns[] = {"left", "center", "right", "justify"};
  for (int i = 0; i < ADoc.Paras()->Count(); ++i) {
    auto *table = dynamic_cast<TKDNTable *>(ADoc.Paras()->Items(i));
    if (!table || table->Count() == 0) continue;
    if (const TTAPXFloating *fl = table->TAPX()->FFloating.get()) {
      const bool right = fl->FTblpXSpec == 2;
      out += "float " + FirstCellText(table->GetRows(0)) +
             (right ? " right 0 " : " left " + Points(fl->FTblpX / 20.0) + " ") + Points(fl->FTblpY / 20.0) + " " +
             Points((right ? fl->FLeftFromText : fl->FRightFromText) / 20.0) + " " +
             Points(fl->FBottomFromText / 20.0) + "\n";
      continue;
    }
    for (int r = 0; r < table->Count(); ++r) {
      TKDNTableRow *row = table->GetRows(r);
      std::smatch own;
      const std::string align = std::regex_search(row->FKeptXml, own, std::regex("<w:jc w:val=\"([a-z]+)\""))
                                    ? own[1].str()
                                    : aligns[table->TAPX()->GetAlignment() & 3];
      out += "row " + FirstCellText(row) + " " + align + "\n";
    }
  }
  return out;
}

}  // namespace placed

// Before, a floating table was written as any other (read back in the text's flow) and every row
// of a table stood where its table stands.
TEST(HtmlWritePlaced, OurReaderFindsWhereTablesStand) {
  for (const char *kind : placed::kKinds) {
    SCOPED_TRACE(kind);
    const std::string want = test::ReadFileBytes(test::DataFile("html-writer/" + std::string(kind) + ".expected.txt"));
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadDOCX(&doc).LoadFromFile(
        UTF8ToString(test::DataFile("html-writer/" + std::string(kind) + ".docx").string()));
    TMemoryStream out;
    TKDNWriteHTML(&doc).SaveToStream(&out);
    const std::string html(reinterpret_cast<const char *>(out.Memory()), static_cast<size_t>(out.Size()));
    TKDNErrorManager backErrors;
    TKDNLogDocEditor back(aldtMain, &backErrors, nullptr);
    TBytesStream in(TBytes(html.begin(), html.end()));
    TKDNReadHTML(&back).LoadFromStream(&in, false);
    EXPECT_EQ(placed::Listing(back), want) << html;
  }
}

// A page's floated and aligned tables read back where they stand, also when the page goes on after
// them: the rows of tables that go on with the one before join it, and only those.
TEST(HtmlReadPlaced, TablesThatGoOnJoinTheTableBefore) {
  const std::string html =
      "<html><body><p>Opening</p>"
      "<table style=\"float: right; margin-left: 6pt; margin-top: 3pt; margin-bottom: 2pt\"><tr><td>Aside</td></tr>"
      "</table><table><tr><td>One</td></tr></table>"
      "<table class=\"TableGoesOn\" style=\"margin-left: auto; margin-right: auto\"><tr><td>Two</td></tr>"
      "<tr><td>Three</td></tr></table>"
      "<table class=\"TableGoesOn\" style=\"margin-left: auto\"><tr><td>Four</td></tr></table>"
      "<p>Between</p><table class=\"TableGoesOn\"><tr><td>Alone</td></tr></table>"
      "<table style=\"margin-left: auto; margin-right: auto\"><tr><td>Centred</td></tr></table>"
      "</body></html>";
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TBytesStream in(TBytes(html.begin(), html.end()));
  TKDNReadHTML(&doc).LoadFromStream(&in, false);
  EXPECT_EQ(placed::Listing(doc),
            "float Aside right 0 3 6 2\n"
            "row One left\nrow Two center\nrow Three center\nrow Four right\n"
            "row Alone left\nrow Centred center\n");
  // The tables that went on are gone, their rows in the table before them.
  int tables = 0;
  for (int i = 0; i < doc.Paras()->Count(); ++i) tables += dynamic_cast<TKDNTable *>(doc.Paras()->Items(i)) != nullptr;
  EXPECT_EQ(tables, 4);
  // No cell's text is indented by the margins that place its table.
  for (int i = 0; i < doc.Paras()->Count(); ++i)
    if (auto *table = dynamic_cast<TKDNTable *>(doc.Paras()->Items(i))) {
      TKDNParaData data;
      auto *para = static_cast<TKDNLogPara *>(table->GetRows(0)->GetCells(0)->Paras()->Items(0));
      para->SetupParaData(&data);
      EXPECT_EQ(data.FIndentLeft, 0) << i;
      EXPECT_EQ(data.FSpaceBefore, 0) << i;
    }
}

}  // namespace
}  // namespace kdn
