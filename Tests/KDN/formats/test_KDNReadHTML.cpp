// The HTML reader: paragraphs and runs of pages, character references, formatting by elements and
// CSS, tables, lists, pictures, links, appending, files and deep nesting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include "PaperHook.h"
#include "PictureDocx.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "formats/KDNHTMLDOM.h"
#include "formats/KDNReadHTML.h"
#include "formats/KDNWriteHTML.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNFramework.h"
#include "layout/KDNClipboardCmd.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogPos.h"
#include "model/KDNLogTable.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"
#include "system/KDNPlatformWin.h"

namespace kdn {
namespace {

struct ReadHTML : ::testing::Test {
  test::TPaperHook Paper;
  TKDNErrorManager Errors;
  std::unique_ptr<TKDNLogDocEditor> Doc;
  std::unique_ptr<TKDNReadHTML> Reader;

  ReadHTML() {
    Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);
    Reader = std::make_unique<TKDNReadHTML>(Doc.get());
  }

  void Load(const std::string &AHtml, bool AAppend = false) {
    TBytesStream s(TBytes(AHtml.begin(), AHtml.end()));
    Reader->LoadFromStream(&s, AAppend);
  }
  TKDNLogParas *Body() { return Doc->Paras(); }
  TKDNLogPara *Para(int AIndex, TKDNLogParas *AList = nullptr) { return (AList ? AList : Body())->GetParas(AIndex); }
  // A paragraph's runs as text, a line break as "/".
  static std::string Text(TKDNLogPara *APara) {
    std::string out;
    for (int i = 0; i < APara->Count(); ++i) {
      TKDNCharRun *r = APara->GetItems(i);
      if (r->Type_() == acrtBreak) {
        out += "/";
        continue;
      }
      out += StringToUTF8(r->GetPlainText());
    }
    return out;
  }
  // The list's paragraphs joined by "|", a table as "[table]".
  static std::string Texts(TKDNLogParas *AList) {
    std::string out;
    for (int i = 0; i < AList->Count(); ++i) {
      if (i) out += "|";
      if (AList->Items(i)->Type_() == alptTable)
        out += "[table]";
      else
        out += Text(AList->GetParas(i));
    }
    return out;
  }
  std::string Texts() { return Texts(Body()); }
  // The first run whose text holds X.
  TKDNCharRun *RunX(TKDNLogParas *AList = nullptr) {
    TKDNLogParas *l = AList ? AList : Body();
    for (int p = 0; p < l->Count(); ++p) {
      if (l->Items(p)->Type_() != alptPara) continue;
      TKDNLogPara *para = l->GetParas(p);
      for (int i = 0; i < para->Count(); ++i)
        if (StringToUTF8(para->GetItems(i)->GetPlainText()).find('X') != std::string::npos) return para->GetItems(i);
    }
    return nullptr;
  }
  // A run's format; a run without properties of its own has the document's defaults.
  TKDNCHPX *Chp(TKDNCharRun *ARun) {
    if (ARun && ARun->FCHPX) return ARun->FCHPX.get();
    FDefaults = std::make_unique<TKDNCHPX>(Doc->MasterCHP());
    return FDefaults.get();
  }
  std::unique_ptr<TKDNCHPX> FDefaults;
  TKDNCHPX *ChpX() {
    TKDNCharRun *r = RunX();
    EXPECT_NE(r, nullptr) << Texts();
    return r ? Chp(r) : nullptr;
  }
  // The paragraph holding the first run with X.
  TKDNLogPara *ParaOfX() {
    for (int p = 0; p < Body()->Count(); ++p) {
      if (Body()->Items(p)->Type_() != alptPara) continue;
      if (Text(Body()->GetParas(p)).find('X') != std::string::npos) return Body()->GetParas(p);
    }
    return nullptr;
  }
};

struct TextCase {
  const char *Html;
  const char *Texts;
};

TEST_F(ReadHTML, PagesBecomeParagraphsOfText) {
  const TextCase cases[] = {
      {"<p>a</p><p>b</p>", "a|b"},
      // White space collapses; a tab is a blank between words.
      {"<p>x   \t\r\ny</p>", "x y"},
      {"<p>x\ty</p>", "x y"},
      {"<p><b>one</b> <i>two</i></p>", "one two"},
      // References are decoded once.
      {"<p>&amp;lt; &eacute;&nbsp;&#65;&#x42;</p>",
       "&lt; \xC3\xA9\xC2\xA0"
       "AB"},
      // A bad ampersand stays as written and decoding goes on after it.
      {"<p>a &b c; &lt; &; &unknown; &#xZZ; d</p>", "a &b c; < &; &unknown; &#xZZ; d"},
      // Past the basic plane: a surrogate pair; nothing, surrogates and too large: U+FFFD.
      {"<p>&#128512;|&#0;&#xD800;&#1114112;</p>", "\xF0\x9F\x98\x80|\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      // A paragraph of blanks is a paragraph without text.
      {"<p>   </p><p>b</p>", "|b"},
      // Text after a closed paragraph starts a new one; blank text does not.
      {"<p>a</p>tail", "a|tail"},
      {"<p>a</p>  \n ", "a"},
      // Sibling blocks do not run together.
      {"<div>one</div><div>two</div>", "one|two"},
      {"<dl><dt>term</dt><dd>meaning</dd></dl>", "term|meaning"},
      {"<div><p>in</p></div>", "in"},
      // The text after a comment is kept.
      {"<p>a<!-- note -->b</p>", "ab"},
      // Fragments and bare paragraphs are read as the body.
      {"plain <b>bold</b>", "plain bold"},
      {"<p>only</p>", "only"},
      {"no markup at all", "no markup at all"},
      // A "<" that starts no tag is text.
      {"<p>1 < 2</p>", "1 < 2"},
      // Scripts, styles and the title are not text.
      {"<html><head><title>T</title><style>p{}</style></head><body><script>x('<p>no</p>')</script><p>y</p></body>"
       "</html>",
       "y"},
      // Headings and preformatted text.
      {"<h1>Head</h1>text", "Head|text"},
      {"<pre>\na\n  b</pre>", "a/  b"},
      {"<p>a<br>b<br/> c</p>", "a/b/c"},
      {"<p><q>quoted</q></p>", "\"quoted\""},
      {"<table><tr><td>1</td></tr></table><p>after</p>", "[table]|after"},
      {"<ul><li>a</li><li>b</li></ul>", "a|b"},
  };
  for (const TextCase &c : cases) {
    Load(c.Html);
    EXPECT_EQ(Texts(), c.Texts) << c.Html;
  }
}

// A paragraph reads right to left under the nearest "dir" of rtl or inline direction of rtl,
// its own or an ancestor's; "ltr" nearer to it wins.
TEST_F(ReadHTML, DirectionMakesParagraphsRightToLeft) {
  Load(
      "<div dir=\"rtl\"><p>a</p><p dir=\"ltr\">b</p></div><p>c</p><p style=\"direction: rtl\">d</p>"
      "<div style=\"direction:rtl\"><div dir=\"LTR\"><p>e</p></div></div><h1 dir=\"rtl\">f</h1>");
  ASSERT_EQ(Texts(), "a|b|c|d|e|f");
  const bool want[] = {true, false, false, true, false, true};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Para(i)->PAPX() && Para(i)->PAPX()->FRTL, want[i]) << Text(Para(i));
}

TEST_F(ReadHTML, BlankParagraphHasNoRunAndPreKeepsBlanks) {
  Load("<p>   </p>");
  ASSERT_EQ(Body()->Count(), 1);
  // The body is validated: every paragraph gets a run, here an empty one.
  EXPECT_EQ(Text(Para(0)), "");
  Load("<pre>a\nb  c</pre>");
  TKDNLogPara *p = Para(0);
  ASSERT_EQ(p->Count(), 3);
  EXPECT_EQ(StringToUTF8(p->GetItems(0)->GetPlainText()), "a");
  EXPECT_EQ(p->GetItems(1)->Type_(), acrtBreak);
  EXPECT_EQ(StringToUTF8(p->GetItems(2)->GetPlainText()), "b  c");
}

struct FormatCase {
  const char *Html;
  std::function<void(TKDNCHPX *)> Check;
};

TEST_F(ReadHTML, ElementsAndCssFormatTheText) {
  const FormatCase cases[] = {
      {"<h2 style=\"font-size:30px\">X</h2>", [](TKDNCHPX *c) { EXPECT_DOUBLE_EQ(c->GetSize(), 22.5); }},
      {"<h2>X</h2>",
       [](TKDNCHPX *c) {
         EXPECT_DOUBLE_EQ(c->GetSize(), 18);
         EXPECT_TRUE(c->GetBold());
       }},
      {"<font size=9>X</font>", [](TKDNCHPX *c) { EXPECT_DOUBLE_EQ(c->GetSize(), 36); }},
      {"<font size=0>X</font>", [](TKDNCHPX *c) { EXPECT_DOUBLE_EQ(c->GetSize(), 8); }},
      {"<font size=abc>X</font>", [](TKDNCHPX *c) { EXPECT_DOUBLE_EQ(c->GetSize(), 12); }},
      {"<font size=+4>X</font>", [](TKDNCHPX *c) { EXPECT_DOUBLE_EQ(c->GetSize(), 13.5); }},
      {"<font face=Arial color=RED>X</font>",
       [](TKDNCHPX *c) {
         EXPECT_EQ(c->GetColor(), 0xFF0000u);
         EXPECT_EQ(StringToUTF8(c->GetFontName()), "arial");
       }},
      // "#RGB" is short for "#RRGGBB"; a "#" colour that is not hexadecimal changes nothing.
      {"<font color=#F00>X</font>", [](TKDNCHPX *c) { EXPECT_EQ(c->GetColor(), 0xFF0000u); }},
      {"<font color=#00ff7f>X</font>", [](TKDNCHPX *c) { EXPECT_EQ(c->GetColor(), 0x00FF7Fu); }},
      {"<font color=#GG0000>X</font>", [](TKDNCHPX *c) { EXPECT_EQ(c->GetColor(), 0u); }},
      {"<i>X</i>", [](TKDNCHPX *c) { EXPECT_TRUE(c->GetItalic()); }},
      {"<code>X</code>", [](TKDNCHPX *c) { EXPECT_EQ(StringToUTF8(c->GetFontName()), "Courier New"); }},
      // Emphasis as every browser's own style sheet shows it.
      {"<em>X</em>", [](TKDNCHPX *c) { EXPECT_TRUE(c->GetItalic()); }},
      {"<cite>X</cite>", [](TKDNCHPX *c) { EXPECT_TRUE(c->GetItalic()); }},
      {"<var>X</var>", [](TKDNCHPX *c) { EXPECT_TRUE(c->GetItalic()); }},
      {"<address>X</address>", [](TKDNCHPX *c) { EXPECT_TRUE(c->GetItalic()); }},
      {"<del>X</del>", [](TKDNCHPX *c) { EXPECT_TRUE(c->GetStrikeThrough()); }},
      {"<ins>X</ins>", [](TKDNCHPX *c) { EXPECT_EQ(c->GetUnderline(), kdcuSingle); }},
      {"<kbd>X</kbd>", [](TKDNCHPX *c) { EXPECT_EQ(StringToUTF8(c->GetFontName()), "Courier New"); }},
      {"<samp>X</samp>", [](TKDNCHPX *c) { EXPECT_EQ(StringToUTF8(c->GetFontName()), "Courier New"); }},
      {"<pre>X</pre>", [](TKDNCHPX *c) { EXPECT_EQ(StringToUTF8(c->GetFontName()), "Courier New"); }},
      // The page's own style wins over the element's.
      {"<em style=\"font-style:normal\">X</em>", [](TKDNCHPX *c) { EXPECT_FALSE(c->GetItalic()); }},
      {"<del style=\"text-decoration:none\">X</del>", [](TKDNCHPX *c) { EXPECT_FALSE(c->GetStrikeThrough()); }},
      {"<p>X</p>", [](TKDNCHPX *c) { EXPECT_EQ(StringToUTF8(c->GetFontName()), "Times New Roman"); }},
      // Smaller than the page's 12 points.
      {"<small>X</small>", [](TKDNCHPX *c) { EXPECT_DOUBLE_EQ(c->GetSize(), 9); }},
      {"<mark>X</mark>", [](TKDNCHPX *c) { EXPECT_EQ(c->GetFillColor(), 0xFFFF00u); }},
      {"<sup>X</sup>", [](TKDNCHPX *c) { EXPECT_EQ(c->GetSubSuperscript(), kdcssSuperscript); }},
      // Weights: bold, bolder and 600 to 900 are bold, lighter ones are not.
      {"<span style=\"font-weight:bold\">X</span>", [](TKDNCHPX *c) { EXPECT_TRUE(c->GetBold()); }},
      {"<span style=\"font-weight:bolder\">X</span>", [](TKDNCHPX *c) { EXPECT_TRUE(c->GetBold()); }},
      {"<span style=\"font-weight:700\">X</span>", [](TKDNCHPX *c) { EXPECT_TRUE(c->GetBold()); }},
      {"<span style=\"font-weight:600\">X</span>", [](TKDNCHPX *c) { EXPECT_TRUE(c->GetBold()); }},
      {"<b style=\"font-weight:400\">X</b>", [](TKDNCHPX *c) { EXPECT_FALSE(c->GetBold()); }},
      // Lower case is no small capitals; upper case is all capitals.
      {"<span style=\"text-transform:lowercase\">X</span>",
       [](TKDNCHPX *c) {
         EXPECT_FALSE(c->GetSmallCaps());
         EXPECT_FALSE(c->GetAllCaps());
       }},
      {"<span style=\"text-transform:uppercase\">X</span>", [](TKDNCHPX *c) { EXPECT_TRUE(c->GetAllCaps()); }},
      // The first family of a list, without its quotes.
      {"<span style=\"font-family:'Liberation Serif', serif\">X</span>",
       [](TKDNCHPX *c) { EXPECT_EQ(StringToUTF8(c->GetFontName()), "Liberation Serif"); }},
      {"<span style=\"font-family:Courier\">X</span>",
       [](TKDNCHPX *c) { EXPECT_EQ(StringToUTF8(c->GetFontName()), "Courier"); }},
      {"<div style=\"font-size:10pt\"><span style=\"font-size:1.5em\">X</span></div>",
       [](TKDNCHPX *c) { EXPECT_DOUBLE_EQ(c->GetSize(), 15); }},
      // A keyword size is a size, never nothing.
      {"<span style=\"font-size:large\">X</span>", [](TKDNCHPX *c) { EXPECT_DOUBLE_EQ(c->GetSize(), 13.5); }},
      {"<span style=\"text-decoration:line-through\">X</span>",
       [](TKDNCHPX *c) { EXPECT_TRUE(c->GetStrikeThrough()); }},
      {"<u style=\"text-decoration:none\">X</u>", [](TKDNCHPX *c) { EXPECT_EQ(c->GetUnderline(), kdcuNone); }},
      // The shorthand takes a line, its style and its colour in any order.
      {"<span style=\"text-decoration:underline dotted\">X</span>",
       [](TKDNCHPX *c) { EXPECT_EQ(c->GetUnderline(), kdcuDotted); }},
      {"<span style=\"text-decoration:wavy red underline\">X</span>",
       [](TKDNCHPX *c) {
         EXPECT_EQ(c->GetUnderline(), kdcuWave);
         EXPECT_EQ(c->GetUnderlineColor(), 0xFF0000u);
       }},
      {"<span style=\"text-decoration:line-through double\">X</span>",
       [](TKDNCHPX *c) { EXPECT_TRUE(c->GetStrikeThrough()); }},
      {"<a href=\"http://x.org/\">X</a>",
       [](TKDNCHPX *c) {
         EXPECT_EQ(c->GetUnderline(), kdcuSingle);
         EXPECT_EQ(c->GetColor(), 0x0000FFu);
       }},
  };
  for (const FormatCase &c : cases) {
    Reader = std::make_unique<TKDNReadHTML>(Doc.get());
    Load(c.Html);
    SCOPED_TRACE(c.Html);
    if (TKDNCHPX *chpx = ChpX()) c.Check(chpx);
  }
}

// A heading's style is based on the document's default paragraph style, and a paragraph after it
// takes that style: never the heading's own, also in a style sheet that has no paragraph style
// (where the heading's would be the default once added). Before, such a sheet gave "heading 1"
// based on itself, a chain without end.
TEST_F(ReadHTML, AHeadingsStyleIsNeverBasedOnItself) {
  struct TCase {
    bool Cleared;
    const char *Html;
  };
  for (const TCase &c : {TCase{true, "<h1>a</h1><p>b</p>"}, TCase{true, "<h2>a</h2><h3>b</h3>"},
                         TCase{false, "<h1>a</h1><p>b</p>"}, TCase{false, "<h2>a</h2><h3>b</h3>"}}) {
    SCOPED_TRACE(std::string(c.Html) + (c.Cleared ? " in a sheet without styles" : ""));
    Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);
    Reader = std::make_unique<TKDNReadHTML>(Doc.get());
    // A whole load starts from a sheet without styles; one added to a document keeps its sheet,
    // here with a default paragraph style of its own.
    if (!c.Cleared) Doc->Styles()->SetDefault(Doc->Styles()->AddPara(u"Normal", u"Normal"));
    Load(c.Html, !c.Cleared);
    ASSERT_TRUE(Texts().ends_with("a|b")) << Texts();
    TKDNStyles *styles = Doc->Styles();
    // The default paragraph style unless the sheet's first is a heading (it had none of its own).
    const TKDNParaStyle *normal = styles->DefaultPara();
    if (normal && StringToUTF8(normal->FName).starts_with("heading")) normal = nullptr;
    EXPECT_EQ(normal == nullptr, c.Cleared);
    int headings = 0;
    for (int i = 0; i < styles->Count(); ++i) {
      auto *style = dynamic_cast<TKDNParaStyle *>(styles->GetStyle(i));
      if (!style || !StringToUTF8(style->FName).starts_with("heading")) continue;
      ++headings;
      SCOPED_TRACE(StringToUTF8(style->FName));
      EXPECT_NE(style->FBasedOn, style);
      EXPECT_NE(style->FNext, style);
      EXPECT_EQ(style->FBasedOn, normal);
      EXPECT_EQ(style->FNext, normal);
      // The chain of styles it is based on ends.
      int steps = 0;
      for (const TKDNStyle *s = style; s && steps <= styles->Count(); s = s->FBasedOn) ++steps;
      EXPECT_LE(steps, styles->Count());
    }
    EXPECT_EQ(headings, std::string(c.Html).starts_with("<h1>") ? 1 : 2);
  }
}

// A heading is a paragraph of the outline at its level (0 for h1), which a table of contents
// collects; the paragraphs around it are not.
TEST_F(ReadHTML, HeadingsAreParagraphsOfTheOutline) {
  Load("<h1>a</h1><p>b</p><h2>c</h2><div><h6>d</h6>e</div>");
  ASSERT_EQ(Texts(), "a|b|c|d|e");
  // Headings are of the document's heading styles, which other word processors read as headings.
  const char *styles[] = {"heading 1", "", "heading 2", "heading 6", ""};
  for (int i = 0; i < 5; ++i) {
    const TKDNParaStyle *style = Para(i)->PAPX() ? Para(i)->PAPX()->GetStyle() : nullptr;
    EXPECT_EQ(style ? StringToUTF8(style->FName) : "", styles[i]) << i;
  }
  // A heading looks as the page shows it, whatever the document's style of it says.
  TKDNParaStyle *own = Doc->Styles()->GetParas(u"Heading1");
  ASSERT_NE(own, nullptr);
  own->FCHPX->SetColor(0x2E74B5);
  own->FCHPX->SetFontName(u"Cambria");
  Load("<h1>X</h1>", true);
  EXPECT_EQ(ParaOfX()->PAPX()->GetStyle(), own);
  EXPECT_EQ(ChpX()->GetColor(), 0u);
  EXPECT_EQ(StringToUTF8(ChpX()->GetFontName()), "Times New Roman");
  const int want[] = {0, -1, 1, 5, -1};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const TKDNPAPX *papx = Para(i)->PAPX();
    const bool has = papx && papx->Find(kdpiOutlineLevel) >= 0;
    EXPECT_EQ(has ? papx->GetOutlineLevel() : -1, want[i]);
  }
}

TEST_F(ReadHTML, StrictHtml5IgnoresPresentationalMarkup) {
  Reader->SetStrictHtml5(true);
  Load("<center><font size=7 color=red>X</font></center>");
  ASSERT_NE(RunX(), nullptr) << Texts();
  EXPECT_DOUBLE_EQ(ChpX()->GetSize(), 12);
  EXPECT_EQ(ChpX()->GetColor(), 0u);
  EXPECT_EQ(ParaOfX()->PAPX()->GetAlignment(), kdptaLeft);
  Load("<small>X</small>");
  ASSERT_NE(RunX(), nullptr) << Texts();
  EXPECT_DOUBLE_EQ(ChpX()->GetSize(), 9);
  Load("<a name=\"anchor\">X</a>");
  EXPECT_EQ(Doc->Bookmarks()->Find(u"anchor"), nullptr);
}

struct ParaCase {
  const char *Html;
  std::function<void(TKDNLogPara *)> Check;
};

TEST_F(ReadHTML, TheCascadeDecidesParagraphFormats) {
  const ParaCase cases[] = {
      // Later steps win: the style attribute over the type rule.
      {"<style>p{color:red}</style><p style=\"color:blue\">X</p>",
       [this](TKDNLogPara *p) { EXPECT_EQ(Chp(p->GetItems(0))->GetColor(), 0x0000FFu); }},
      // The type-and-class rule hides the class rule for that element.
      {"<style>p.note{color:red} .note{color:green}</style><p class=note>X</p>",
       [this](TKDNLogPara *p) { EXPECT_EQ(Chp(p->GetItems(0))->GetColor(), 0xFF0000u); }},
      {"<style>p.note{color:red} .note{color:green}</style><div class=\"x Note\">X</div>",
       [this](TKDNLogPara *p) { EXPECT_EQ(Chp(p->GetItems(0))->GetColor(), 0x008000u); }},
      {"<style>#main{color:red}</style><p id=main>X</p>",
       [this](TKDNLogPara *) { EXPECT_EQ(ChpX()->GetColor(), 0xFF0000u); }},
      {"<p style=\"margin-left:1in\">X</p>", [](TKDNLogPara *p) { EXPECT_DOUBLE_EQ(p->PAPX()->GetIndentLeft(), 72); }},
      {"<div style=\"font-size:10pt\"><p style=\"margin-left:2em\">X</p></div>",
       [](TKDNLogPara *p) { EXPECT_DOUBLE_EQ(p->PAPX()->GetIndentLeft(), 20); }},
      {"<p style=\"margin:6pt 12pt\">X</p>",
       [](TKDNLogPara *p) {
         EXPECT_DOUBLE_EQ(p->PAPX()->GetSpaceBefore(), 6);
         EXPECT_DOUBLE_EQ(p->PAPX()->GetIndentLeft(), 12);
         EXPECT_DOUBLE_EQ(p->PAPX()->GetIndentRight(), 12);
         EXPECT_DOUBLE_EQ(p->PAPX()->GetSpaceAfter(), 6);
       }},
      // Paddings convert their units and move the text in.
      {"<p style=\"padding-left:10px\">X</p>",
       [](TKDNLogPara *p) { EXPECT_DOUBLE_EQ(p->PAPX()->GetIndentLeft(), 7.5); }},
      {"<p style=\"line-height:150%\">X</p>",
       [](TKDNLogPara *p) { EXPECT_DOUBLE_EQ(p->PAPX()->GetLineSpacing(), 1.5); }},
      // A length is the exact height of each line (kept in lines of 12 points); a bare number and
      // "normal" count lines.
      {"<p style=\"line-height:20px\">X</p>",
       [](TKDNLogPara *p) {
         EXPECT_EQ(p->PAPX()->GetLineSpacingType(), aplstExactly);
         EXPECT_DOUBLE_EQ(p->PAPX()->GetLineSpacing(), 15.0 / 12);
       }},
      {"<div style=\"font-size:10pt\"><p style=\"line-height:1.5em\">X</p></div>",
       [](TKDNLogPara *p) {
         EXPECT_EQ(p->PAPX()->GetLineSpacingType(), aplstExactly);
         EXPECT_DOUBLE_EQ(p->PAPX()->GetLineSpacing(), 15.0 / 12);
       }},
      {"<p style=\"line-height:1.2\">X</p>",
       [](TKDNLogPara *p) {
         EXPECT_EQ(p->PAPX()->GetLineSpacingType(), aplstMultiple);
         EXPECT_DOUBLE_EQ(p->PAPX()->GetLineSpacing(), 1.2);
       }},
      {"<style>p{line-height:200%}</style><p style=\"line-height:normal\">X</p>",
       [](TKDNLogPara *p) { EXPECT_DOUBLE_EQ(p->PAPX()->GetLineSpacing(), 1); }},
      {"<p style=\"text-indent:-18pt\">X</p>",
       [](TKDNLogPara *p) { EXPECT_DOUBLE_EQ(p->PAPX()->GetIndentHanging(), 18); }},
      {"<p style=\"text-align:center\">X</p>",
       [](TKDNLogPara *p) { EXPECT_EQ(p->PAPX()->GetAlignment(), kdptaCenter); }},
      {"<p align=RIGHT>X</p>", [](TKDNLogPara *p) { EXPECT_EQ(p->PAPX()->GetAlignment(), kdptaRight); }},
      {"<blockquote>X</blockquote>",
       [](TKDNLogPara *p) {
         EXPECT_DOUBLE_EQ(p->PAPX()->GetIndentLeft(), 30);
         EXPECT_DOUBLE_EQ(p->PAPX()->GetIndentRight(), 30);
       }},
      // Border widths: two values are top and bottom, then right and left.
      {"<p style=\"border-style:solid; border-width:1px 2px\">X</p>",
       [](TKDNLogPara *p) {
         ASSERT_NE(p->PAPX()->GetBorderTop(), nullptr);
         ASSERT_NE(p->PAPX()->GetBorderLeft(), nullptr);
         EXPECT_DOUBLE_EQ(p->PAPX()->GetBorderTop()->FWidth, 0.75);
         EXPECT_DOUBLE_EQ(p->PAPX()->GetBorderBottom()->FWidth, 0.75);
         EXPECT_DOUBLE_EQ(p->PAPX()->GetBorderLeft()->FWidth, 1.5);
         EXPECT_EQ(p->PAPX()->GetBorderLeft()->FStyle, stbSingle);
       }},
      // Widths without a style draw no line.
      {"<p style=\"border-width:1px\">X</p>", [](TKDNLogPara *p) { EXPECT_FALSE(p->PAPX()->HasBorders()); }},
      // Combinators: child steps and an adjacent sibling across white space.
      {"<style>ul > li > a {color:red}</style><ul><li><a href=\"#x\">X</a></li></ul>",
       [this](TKDNLogPara *p) { EXPECT_EQ(Chp(p->GetItems(0))->GetColor(), 0xFF0000u); }},
      {"<style>h1 + p {color:red}</style><h1>h</h1>\n  <p>X</p>",
       [this](TKDNLogPara *p) { EXPECT_EQ(Chp(p->GetItems(0))->GetColor(), 0xFF0000u); }},
      {"<style>div p {color:red}</style><div><span><p>X</p></span></div>",
       [this](TKDNLogPara *p) { EXPECT_EQ(Chp(p->GetItems(0))->GetColor(), 0xFF0000u); }},
      {"<style>p:nth-child(1) {color:red}</style><div><p>X</p><p>b</p></div>",
       [this](TKDNLogPara *p) { EXPECT_EQ(Chp(p->GetItems(0))->GetColor(), 0xFF0000u); }},
      {"<style>p:nth-child(odd) {color:red}</style><div><p>X</p></div>",
       [this](TKDNLogPara *p) { EXPECT_EQ(Chp(p->GetItems(0))->GetColor(), 0u); }},
  };
  for (const ParaCase &c : cases) {
    // The CSS of a load stays with its reader: a reader for each page.
    Reader = std::make_unique<TKDNReadHTML>(Doc.get());
    Load(c.Html);
    SCOPED_TRACE(c.Html);
    TKDNLogPara *p = ParaOfX();
    ASSERT_NE(p, nullptr);
    c.Check(p);
  }
}

// Which paragraphs combinator rules reach, each written as its text and "+" when red: sibling steps
// count only earlier siblings of the same parent, descendant steps take the nearest ancestor that
// fits and walk on from there, and steps of both kinds mix.
TEST_F(ReadHTML, CombinatorRulesReachTheRightElements) {
  struct Case {
    const char *Html;
    const char *Reached;
  };
  const Case cases[] = {
      {"<style>h1 ~ p{color:red}</style><p>a</p><h1>h</h1><p>b</p><div>d</div><p>c</p><div><p>e</p></div>",
       "a|h|b+|d|c+|e"},
      {"<style>h1 + p{color:red}</style><h1>h</h1><p>a</p><p>b</p><h1>i</h1>\n<p>c</p>", "h|a+|b|i|c+"},
      {"<style>div.k p{color:red}</style><div class=\"j K\"><div class=j><p>a</p></div></div>"
       "<div class=j><p>b</p></div><p>c</p>",
       "a+|b|c"},
      {"<style>#m p{color:red}</style><div id=m><div><p>a</p></div></div><div id=n><p>b</p></div>", "a+|b"},
      // The element's sibling, then that sibling's ancestor.
      {"<style>div.s h2 ~ div p{color:red}</style><div class=s><div><p>a</p></div><h2>h</h2><div><p>b</p></div>"
       "</div><h2>i</h2><div><p>c</p></div>",
       "a|h|b+|i|c"},
      {"<style>div.a div p{color:red}</style><div class=a><p>a</p><div><p>b</p></div></div><div><p>c</p></div>",
       "a|b+|c"},
      // Every step compares its whole selector, tag, class and id, whatever its combinator.
      {"<style>div.book>div.toc>p{color:red}</style><div class=book><div class=toc><p>a</p></div><div><p>b</p>"
       "</div></div><div class=toc><p>c</p></div><div><div class=toc><p>d</p></div></div>",
       "a+|b|c|d"},
      {"<style>#m > p{color:red}</style><div id=m><p>a</p><div><p>b</p></div></div><div><p>c</p></div>", "a+|b|c"},
      {"<style>.t > p{color:red}</style><div class=t><p>a</p></div><div><p>b</p></div>", "a+|b"},
      {"<style>h1.t + p{color:red}</style><h1 class=t>h</h1><p>a</p><h1>i</h1><p>b</p>", "h|a+|i|b"},
      {"<style>#x + p{color:red}</style><h1 id=x>h</h1><p>a</p><h1>i</h1><p>b</p>", "h|a+|i|b"},
      {"<style>h1.t ~ p{color:red}</style><h1>h</h1><p>a</p><h1 class=t>i</h1><p>b</p><p>c</p>", "h|a|i|b+|c+"},
      {"<style>.t ~ p{color:red}</style><p>a</p><div class=t>d</div><p>b</p>", "a|d|b+"},
      // Rules needing different ancestors apply in the order they were written.
      {"<style>div.a p{color:green} div.b p{color:red}</style><div class=b><div class=a><p>a</p></div></div>"
       "<div class=a><p>b</p></div>",
       "a+|b"},
      {"<style>div.b p{color:red} div.a p{color:green}</style><div class=b><div class=a><p>a</p></div></div>"
       "<div class=b><p>b</p></div>",
       "a|b+"},
  };
  for (const Case &c : cases) {
    Reader = std::make_unique<TKDNReadHTML>(Doc.get());
    Load(c.Html);
    SCOPED_TRACE(c.Html);
    std::string reached;
    for (int i = 0; i < Body()->Count(); ++i) {
      TKDNLogPara *p = Para(i);
      if (i) reached += "|";
      reached += Text(p);
      // (An element's id stands before its text as a bookmark.)
      TKDNCharRun *first = nullptr;
      for (int k = 0; k < p->Count() && !first; ++k)
        if (p->GetItems(k)->Type_() == acrtText) first = p->GetItems(k);
      if (first && Chp(first)->GetColor() == 0xFF0000u) reached += "+";
    }
    EXPECT_EQ(reached, c.Reached);
  }
}

// The blank between two inline elements stands in their parent: it takes neither's format or link.
TEST_F(ReadHTML, TheBlankBetweenInlineElementsKeepsTheParentsFormat) {
  struct Case {
    const char *Html;
    const char *Runs;  // each run's text, "u" when underlined, "b" when bold, "@" when a link
  };
  const Case cases[] = {
      {"<p><b>one</b> <u>two</u></p>", "one b| |two u"},
      {"<p><u>one</u> <u>two</u></p>", "one u| |two u"},
      {"<p><b>one <u>two</u></b></p>", "one  b|two bu"},
      {"<p><a href=\"http://a.org/\">one</a> <a href=\"http://b.org/\">two</a></p>", "one u@| |two u@"},
  };
  for (const Case &c : cases) {
    Reader = std::make_unique<TKDNReadHTML>(Doc.get());
    Load(c.Html);
    SCOPED_TRACE(c.Html);
    ASSERT_EQ(Body()->Count(), 1);
    std::string runs;
    for (int i = 0; i < Para(0)->Count(); ++i) {
      TKDNCharRun *r = Para(0)->GetItems(i);
      if (i) runs += "|";
      runs += StringToUTF8(r->GetPlainText());
      std::string marks;
      if (Chp(r)->GetBold()) marks += "b";
      if (Chp(r)->GetUnderline() != kdcuNone) marks += "u";
      if (r->Type_() == acrtHyperlink) marks += "@";
      if (!marks.empty()) runs += " " + marks;
    }
    EXPECT_EQ(runs, c.Runs);
  }
}

TEST_F(ReadHTML, ABorderOnABlockReachesItsParagraphsOnly) {
  Load("<div style=\"border:1px solid black\"><p>in</p><p>in2</p></div><p>out</p>");
  ASSERT_EQ(Texts(), "in|in2|out");
  EXPECT_TRUE(Para(0)->PAPX()->HasBorders());
  EXPECT_TRUE(Para(1)->PAPX()->HasBorders());
  EXPECT_FALSE(Para(2)->PAPX()->HasBorders());
}

TEST_F(ReadHTML, StyleSheetLinksByRelationAndMedia) {
  struct Case {
    const char *Attrs;
    bool Read;
  };
  const Case cases[] = {
      {"rel=stylesheet media=print", false},
      {"rel=stylesheet media=\"screen, print\"", true},
      {"rel=\"alternate stylesheet\"", false},
      {"rel=StyleSheet", true},
  };
  for (const Case &c : cases) {
    TKDNHtmlLinks links;
    std::string html = std::string("<link href=a.css ") + c.Attrs + ">";
    TKDNHtmlDOM dom(nullptr);
    TBytesStream s(TBytes(html.begin(), html.end()));
    dom.LoadFromStreamHtml(&s);
    links.Add(dom.Root()->GetItems(0)->FAttributes);
    EXPECT_EQ(links.MakeCSSList(), c.Read) << c.Attrs;
  }
}

TEST_F(ReadHTML, TablesSpansWidthsAndCaptions) {
  Load("<table><tr><td rowspan=2>a</td><td>b</td></tr><tr><td>c</td></tr></table>");
  TKDNTable *t = Body()->GetTables(0);
  ASSERT_EQ(t->Count(), 2);
  ASSERT_EQ(t->GetRows(1)->Count(), 2);
  EXPECT_TRUE(t->GetRows(0)->GetCells(0)->MergedRoot() || t->GetRows(0)->GetCells(0)->Merged());
  EXPECT_TRUE(t->GetRows(1)->GetCells(0)->Merged());
  EXPECT_EQ(Texts(t->GetRows(1)->GetCells(1)->Paras()), "c");
  // The spanning cell keeps its own text alone (the cells it covers add no empty paragraph).
  EXPECT_EQ(Texts(t->GetRows(0)->GetCells(0)->Paras()), "a");
  // A span past the last row is cut there.
  Load("<table><tr><td rowspan=5>a</td></tr><tr><td>c</td></tr></table>");
  t = Body()->GetTables(0);
  ASSERT_EQ(t->Count(), 2);
  EXPECT_EQ(t->GetRows(1)->Count(), 2);
  // Column spans are clamped to 1..1000.
  Load("<table><tr><td colspan=5000>a</td><td colspan=0>b</td><td colspan=3>c</td></tr></table>");
  t = Body()->GetTables(0);
  EXPECT_EQ(t->GetRows(0)->GetCells(0)->GridSpan(), 1000);
  EXPECT_EQ(t->GetRows(0)->GetCells(1)->GridSpan(), 0);
  EXPECT_EQ(t->GetRows(0)->GetCells(2)->GridSpan(), 3);
  // A cell of 100px in a table of 300pt: 75 points; the other two share the rest.
  Load("<table style=\"width:300pt\"><tr><td style=\"width:100px\">a</td><td>b</td><td>c</td></tr></table>");
  t = Body()->GetTables(0);
  EXPECT_DOUBLE_EQ(t->GetRows(0)->GetCells(0)->CalculatedWidth(), 75);
  EXPECT_DOUBLE_EQ(t->GetRows(0)->GetCells(1)->CalculatedWidth(), 112.5);
  EXPECT_DOUBLE_EQ(t->GetRows(0)->GetCells(2)->CalculatedWidth(), 112.5);
  // Cell width attributes.
  Load("<table><tr><td width=\"50%\">a</td><td width=120>b</td><td width=abc>c</td></tr></table>");
  t = Body()->GetTables(0);
  EXPECT_DOUBLE_EQ(t->GetRows(0)->GetCells(0)->GetPcWidth(), 0.5);
  EXPECT_EQ(t->GetRows(0)->GetCells(1)->Props()->FWidthType, atwtPoints);
  EXPECT_DOUBLE_EQ(t->GetRows(0)->GetCells(1)->Props()->FWidth, 90);
  EXPECT_DOUBLE_EQ(t->GetRows(0)->GetCells(2)->Props()->FWidth, 112.5);
  // The caption stands centred before the table, even after white space.
  Load("<table>\n <caption>Cap</caption><tr><td>a</td></tr></table>");
  ASSERT_EQ(Texts(), "Cap|[table]");
  EXPECT_EQ(Para(0)->PAPX()->GetAlignment(), kdptaCenter);
  EXPECT_EQ(Body()->GetTables(1)->Count(), 1);
  // A cell colour as "#RGB", a name in capitals, or text that is no colour.
  Load("<table><tr><td bgcolor=#F00>a</td><td bgcolor=NAVY>b</td><td bgcolor=#XYZ>c</td></tr></table>");
  t = Body()->GetTables(0);
  EXPECT_EQ(t->GetRows(0)->GetCells(0)->GetFillColor(), 0xFF0000u);
  EXPECT_EQ(t->GetRows(0)->GetCells(1)->GetFillColor(), 0x000080u);
  EXPECT_EQ(t->GetRows(0)->GetCells(2)->GetFillColor(), 0xFF000000u);
}

TEST_F(ReadHTML, ListsNumberTheirItems) {
  Load("<ol type=i><li>a</li><li>b</li></ol>");
  ASSERT_NE(Para(0)->PAPX()->GetNumbering(), nullptr);
  EXPECT_EQ(Para(0)->PAPX()->GetNumbering()->FStyle, anstLowerRoman);
  EXPECT_EQ(Para(1)->PAPX()->GetNumbering(), Para(0)->PAPX()->GetNumbering());
  Load("<ol style=\"list-style-type:upper-alpha\"><li>a</li></ol>");
  EXPECT_EQ(Para(0)->PAPX()->GetNumbering()->FStyle, anstUpperLetter);
  // After a nested list the outer list numbers on, in its own list.
  Load("<ol><li>one<ul><li>dot</li></ul></li><li>two</li></ol><p>after</p>");
  ASSERT_EQ(Texts(), "one|dot|two|after");
  TKDNNumbering *outer = Para(0)->PAPX()->GetNumbering();
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(Para(1)->PAPX()->GetNumbering(), nullptr);
  EXPECT_EQ(Para(1)->PAPX()->GetNumbering()->FStyle, anstBullet);
  ASSERT_NE(Para(2)->PAPX()->GetNumbering(), nullptr);
  EXPECT_EQ(Para(2)->PAPX()->GetNumbering()->FNumList, outer->FNumList);
  EXPECT_EQ(Para(3)->PAPX()->GetNumbering(), nullptr);
}

TEST_F(ReadHTML, LinksAnchorsAndBookmarks) {
  Load("<p><a href=\"#sec\">X</a></p>");
  auto *link = dynamic_cast<TKDNCharRunHyperlink *>(RunX());
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->FHyperlink->FType, ahtBookmark);
  EXPECT_EQ(StringToUTF8(link->FHyperlink->FAddress), "sec");
  // A name makes a bookmark and no link.
  Load("<p><a name=\"n1\" href=\"http://x.org\">X</a></p>");
  EXPECT_NE(Doc->Bookmarks()->Find(u"n1"), nullptr);
  EXPECT_EQ(dynamic_cast<TKDNCharRunHyperlink *>(RunX()), nullptr);
  EXPECT_EQ(ChpX()->GetUnderline(), kdcuNone);
  // Addresses of links: a relative one stays as written without a base address and follows the
  // base address once the page gives one, whether or not anything else in the process has started
  // the platform before the load (one reader: its base address stays for later loads).
  const struct {
    const char *Html;
    const char *Addresses;
  } cases[] = {
      {"<p><a href=\"page.html\">X</a></p>", "page.html|"},
      {"<base href=\"http://example.org/\"><p><a href=\"page.html\">X</a></p>", "http://example.org/page.html|"},
      {"<base href=\"http://example.org/\"><p><a href=\"https://other.org/a/b.html\">X</a></p>",
       "https://other.org/a/b.html|"},
      // Where in its target a link leads stays with it.
      {"<p><a href=\"http://x.org/a/i.html#frag2\">X</a></p>", "http://x.org/a/i.html#frag2|"},
      {"<p><a href=\" http://x.org/find?q=a&amp;n=2 \">X</a></p>", "http://x.org/find?q=a&n=2|"},
      {"<base href=\"http://example.org/\"><p><a href=\"page.html#top\">X</a></p>",
       "http://example.org/page.html#top|"},
  };
  for (const auto &c : cases) {
    Load(c.Html);
    std::string addresses;
    TKDNLogPara *para = ParaOfX();
    ASSERT_NE(para, nullptr) << c.Html;
    for (int i = 0; i < para->Count(); ++i)
      if (auto *l = dynamic_cast<TKDNCharRunHyperlink *>(para->GetItems(i))) {
        EXPECT_EQ(l->FHyperlink->FType, ahtURL) << c.Html;
        addresses += StringToUTF8(l->FHyperlink->FAddress) + "|";
      }
    EXPECT_EQ(addresses, c.Addresses) << c.Html;
  }
}

// The paragraph holding a bookmark, written as its text with "^" where the bookmark stands; empty
// when the document has no such bookmark.
std::string BookmarkPlace(TKDNLogDocEditor *ADoc, const String &AName) {
  const TKDNBookmark *mark = ADoc->Bookmarks()->Find(AName);
  std::string found;
  std::function<void(TKDNLogParas *)> walk = [&](TKDNLogParas *AList) {
    for (int i = 0; i < AList->Count() && found.empty(); ++i) {
      if (AList->Items(i)->Type_() == alptTable) {
        auto *t = static_cast<TKDNTable *>(AList->Items(i));
        for (int r = 0; r < t->Count(); ++r)
          for (int c = 0; c < t->GetRows(r)->Count(); ++c) walk(t->GetRows(r)->GetCells(c)->Paras());
        continue;
      }
      TKDNLogPara *p = AList->GetParas(i);
      std::string text;
      bool here = false;
      for (int k = 0; k < p->Count(); ++k) {
        auto *linked = dynamic_cast<TKDNCharRunLinked *>(p->GetItems(k));
        if (mark && linked && linked->FField == mark) {
          text += "^";
          here = true;
        }
        text += StringToUTF8(p->GetItems(k)->GetPlainText());
      }
      if (here) found = text;
    }
  };
  walk(ADoc->Paras());
  return found;
}

// Every element with an id, and every named anchor, is a place a link of the page may lead to: a
// bookmark where the element's text starts.
TEST_F(ReadHTML, IdsAndNamedAnchorsBecomeBookmarksWhereTheTextStarts) {
  Load(
      "<p><a href=\"#s1\">go</a></p><h2 id=\"s1\">Section</h2><p>t <a id=\"a1\">anchor</a> u</p>"
      "<dl><dt id=\"d1\">Term</dt><dd>Def</dd></dl><div id=\"v\">\n<p>Inner</p></div>"
      "<table><tr><td id=\"c1\">Cell</td></tr></table><p><span id=\"sp\">Span</span></p>"
      "<p><a name=\"n1\"></a>Named</p><p>Last <a id=\"end\"></a></p>");
  const struct {
    const char16_t *Name;
    const char *Place;
  } cases[] = {{u"s1", "^Section"}, {u"a1", "t ^anchor u"}, {u"d1", "^Term"},  {u"v", "^Inner"},
               {u"c1", "^Cell"},    {u"sp", "^Span"},       {u"n1", "^Named"}, {u"end", "Last ^"}};
  for (const auto &c : cases) EXPECT_EQ(BookmarkPlace(Doc.get(), c.Name), c.Place) << StringToUTF8(c.Name);
  // No paragraph is added for a target.
  EXPECT_EQ(Texts(), "go|Section|t anchor u|Term|Def|Inner|[table]|Span|Named|Last ");
  // The first element of the page, and one id only once.
  Load("<div id=\"top\"><p id=\"top\">X</p></div>");
  EXPECT_EQ(BookmarkPlace(Doc.get(), u"top"), "^X");
  EXPECT_EQ(Texts(), "X");
}

// What LibreOffice reads of a document as places and headings: its bookmarks, the targets of its
// links and the style of each heading (an automatic style by the style it is made from).
struct TOfficeReading {
  std::set<std::string> Bookmarks;
  std::vector<std::string> Links, Headings;
};

TOfficeReading ReadByOffice(const std::filesystem::path &ADir, const std::string &AFile, const std::string &AFilter) {
  test::CommandOutput("cd '" + ADir.string() + "' && timeout -k 10 300 soffice -env:UserInstallation=file://" +
                      (ADir / "profile").string() + " --headless --norestore " + AFilter + " --convert-to fodt '" +
                      AFile + "' >/dev/null 2>&1");
  const std::string xml = test::ReadFileBytes(ADir / (std::filesystem::path(AFile).stem().string() + ".fodt"));
  TOfficeReading out;
  std::map<std::string, std::string> parents;
  const std::regex style(
      "<style:style style:name=\"([^\"]+)\" style:family=\"paragraph\" "
      "style:parent-style-name=\"([^\"]+)\""),
      mark("<text:bookmark(?:-start)? text:name=\"([^\"]+)\""), link("xlink:href=\"([^\"]+)\""),
      heading("<text:h text:style-name=\"([^\"]+)\"");
  for (std::sregex_iterator it(xml.begin(), xml.end(), style), end; it != end; ++it) parents[(*it)[1]] = (*it)[2];
  for (std::sregex_iterator it(xml.begin(), xml.end(), mark), end; it != end; ++it) out.Bookmarks.insert((*it)[1]);
  for (std::sregex_iterator it(xml.begin(), xml.end(), link), end; it != end; ++it) out.Links.push_back((*it)[1]);
  for (std::sregex_iterator it(xml.begin(), xml.end(), heading), end; it != end; ++it) {
    const std::string name = (*it)[1];
    out.Headings.push_back(parents.count(name) ? parents[name] : name);
  }
  return out;
}

// A page saved as DOCX leads where the page leads: LibreOffice reads in our save every bookmark it
// reads in the page (ids and named anchors), the same link targets (with their fragments) and the
// same heading styles.
TEST_F(ReadHTML, ADocxSaveKeepsThePagesTargetsLinksAndHeadingsForLibreOffice) {
  const std::string page =
      "<html><body><p><a href=\"#s1\">go</a> <a href=\"http://x.org/a/i.html#frag2\">out</a></p>"
      "<h1>Top</h1><h2 id=\"s1\">Section</h2><p>t <a id=\"a1\">anchor</a> u</p><dl><dt id=\"d1\">Term</dt>"
      "<dd>Def</dd></dl><table><tr><td id=\"c1\">Cell</td></tr></table><p><span id=\"sp\">Span</span></p>"
      "<h3><a name=\"n1\"></a>Named</h3></body></html>";
  Load(page);
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const std::filesystem::path dir = test::FreshTestFolder("quorvel-html-targets-");
  std::ofstream(dir / "page.html", std::ios::binary) << page;
  TKDNWriteDOCX(Doc.get()).SaveToFile(UTF8ToString((dir / "ours.docx").string()));
  const TOfficeReading theirs = ReadByOffice(dir, "page.html", "--infilter='HTML (StarWriter)'");
  const TOfficeReading ours = ReadByOffice(dir, "ours.docx", "");
  std::filesystem::remove_all(dir);
  ASSERT_FALSE(theirs.Bookmarks.empty()) << "LibreOffice read no bookmark of the page";
  for (const std::string &name : theirs.Bookmarks) EXPECT_TRUE(ours.Bookmarks.count(name)) << name;
  EXPECT_EQ(ours.Links, theirs.Links);
  EXPECT_EQ(ours.Headings, theirs.Headings);
  EXPECT_EQ(ours.Headings.size(), 3u);
}

struct TempDir {
  std::filesystem::path Path;
  TempDir() {
    Path = std::filesystem::temp_directory_path() /
           ("kdn-html-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(Path);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
  String Write(const std::string &AName, const std::string &ABytes) {
    std::ofstream(Path / AName, std::ios::binary) << ABytes;
    return UTF8ToString((Path / AName).string());
  }
};

TEST_F(ReadHTML, PicturesBesideThePageOnly) {
  TempDir dir;
  dir.Write("pic.png", test::ReadFileBytes(test::DataFile("html/pic200x100.png")));
  // 200 pixels wide without a height: 150 by 75 points, in proportion.
  Reader->LoadFromFile(dir.Write("page.html", "<p>a<img src=\"pic.png\" width=200>b</p>"));
  EXPECT_EQ(Texts(), "ab");
  TKDNCharRunGraphic *g = nullptr;
  for (int i = 0; i < Para(0)->Count(); ++i)
    if (!g) g = dynamic_cast<TKDNCharRunGraphic *>(Para(0)->GetItems(i));
  ASSERT_NE(g, nullptr);
  EXPECT_NEAR(g->FGraphic->Width(), 150, 0.01);
  EXPECT_NEAR(g->FGraphic->Height(), 75, 0.01);
  // A file that is not there, a network address and a path outside the page's folder.
  for (const char *src : {"absent.png", "http://example.org/pic.png", "data:image/png;base64,AAAA", "/etc/passwd"}) {
    Reader->LoadFromFile(dir.Write("page.html", std::string("<p><img src=\"") + src + "\"></p>"));
    EXPECT_EQ(Texts(), "") << src;
    auto *frame = dynamic_cast<TKDNCharRunGraphic *>(Para(0)->GetItems(0));
    ASSERT_NE(frame, nullptr) << src;
    EXPECT_EQ(frame->FGraphic->Type_(), agtRectangle) << src;
  }
  // The application may hand over a local file for any address.
  String local = UTF8ToString((dir.Path / "pic.png").string());
  Reader->SetOnGetFile([&](TObject *, const String &, String &APath) { APath = local; });
  Load("<p><img src=\"http://example.org/x.png\"></p>");
  EXPECT_EQ(Texts(), "");
  EXPECT_EQ(Para(0)->GetItems(0)->Type_(), acrtGraphic);
}

// A picture given in the page itself (a data address, in base64) is read like a file beside it,
// and its text becomes its description. Pictures the document cannot show are said, once a load.
TEST_F(ReadHTML, PicturesInThePageAreReadAndMissingOnesSaid) {
  TempDir dir;
  // Two red pixels side by side, as PNG.
  const std::string png =
      "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAADUlEQVR4nGP4z8AARAAI/gH/xp559wAAAABJRU5ErkJggg==";
  Reader->LoadFromFile(dir.Write("page.html", "<p>a<img src=\"data:image/png;base64," + png +
                                                  "\" alt=\"Two dots\">b<img src=\" DATA:image/PNG;base64," +
                                                  png.substr(0, 40) + "\n" + png.substr(40) + "\">c</p>"));
  EXPECT_EQ(Texts(), "abc");
  std::vector<TKDNGraphicObj *> pictures;
  for (int i = 0; i < Para(0)->Count(); ++i)
    if (auto *g = dynamic_cast<TKDNCharRunGraphic *>(Para(0)->GetItems(i)))
      if (g->FGraphic->Type_() == agtPicture) pictures.push_back(g->FGraphic.get());
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_NEAR(pictures[0]->Width(), 1.5, 0.01);
  EXPECT_EQ(StringToUTF8(static_cast<TKDNGraphicPicture *>(pictures[0])->Picture()->Description()), "Two dots");
  EXPECT_EQ(Errors.WarningCount(), 0);

  // A file that is not there (twice) and a network address are not found; a data address and a
  // file beside the page that hold no picture are there and cannot be read. Counts are in words.
  Reader = std::make_unique<TKDNReadHTML>(Doc.get());
  dir.Write("bad.png", "no picture at all");
  Reader->LoadFromFile(dir.Write("page.html",
                                 "<p><img src=\"absent.png\">a<img src=absent.png><img "
                                 "src=\"http://example.org/x.png\"><img src=\"data:image/png;base64,AAAA\">"
                                 "<img src=\"bad.png\"></p>"));
  TStringList warnings;
  Errors.GetWarnings(warnings);
  ASSERT_EQ(warnings.Count(), 2);
  EXPECT_EQ(StringToUTF8(warnings[0]),
            "pictures not found: 3 pictures of the page, shown as empty frames (the first: \"absent.png\")");
  EXPECT_EQ(StringToUTF8(warnings[1]),
            "pictures that cannot be read: 2 pictures of the page, shown as empty frames (the first: \"data:\")");
  Errors.Clear();
  Reader = std::make_unique<TKDNReadHTML>(Doc.get());
  Reader->LoadFromFile(dir.Write("page.html", "<p><img src=\"bad.png\"></p>"));
  warnings.Clear();
  Errors.GetWarnings(warnings);
  ASSERT_EQ(warnings.Count(), 1);
  EXPECT_EQ(StringToUTF8(warnings[0]),
            "pictures that cannot be read: 1 picture of the page, shown as an empty frame (the first: \"bad.png\")");
  // Each stands as the empty frame the message says, also where the application names a file that
  // is not there.
  auto frames = [this] {
    int n = 0;
    for (int i = 0; i < Para(0)->Count(); ++i)
      if (auto *g = dynamic_cast<TKDNCharRunGraphic *>(Para(0)->GetItems(i)))
        n += dynamic_cast<TKDNGraphicRectangle *>(g->FGraphic.get()) != nullptr;
    return n;
  };
  EXPECT_EQ(frames(), 1);
  Reader = std::make_unique<TKDNReadHTML>(Doc.get());
  Reader->SetOnGetFile(
      [&dir](TObject *, const String &, String &APath) { APath = UTF8ToString((dir.Path / "gone.png").string()); });
  Reader->LoadFromFile(dir.Write("page.html", "<p>a<img src=\"x.png\">b</p>"));
  EXPECT_EQ(Texts(), "ab");
  EXPECT_EQ(frames(), 1);
}

// The header of a JPEG of the size given whose JFIF segment states a density in AUnit (1 dots per
// inch, 2 per centimetre, 0 an aspect ratio only): enough for its size, which is all a load reads.
std::string JpegHead(uint16_t AWidth, uint16_t AHeight, uint8_t AUnit, uint16_t ADensity) {
  auto be16 = [](uint16_t v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; };
  return std::string("\xFF\xD8\xFF\xE0", 4) + be16(16) + std::string("JFIF\0\x01\x01", 7) + static_cast<char>(AUnit) +
         be16(ADensity) + be16(ADensity) + std::string("\0\0", 2) + std::string("\xFF\xC0", 2) + be16(11) + '\x08' +
         be16(AHeight) + be16(AWidth) + std::string("\x01\x01\x11\x00", 4) + std::string("\xFF\xD9", 2);
}

// A picture without a size of its own on the page is as large as a browser shows it: its pixels at
// 96 to the inch, unless the file states its resolution. Whatever its size, a picture of the text
// is a character of its line.
TEST_F(ReadHTML, PicturesTakeTheSizeTheirPixelsHave) {
  const struct {
    const char *Name;
    std::string Bytes;
    const char *Attrs;
    double Width, Height;  // points
  } cases[] = {
      {"plain.png", test::SolidPng(120, 60, 0x808080), "", 90, 45},
      {"plain.png", test::SolidPng(120, 60, 0x808080), " width=60", 45, 22.5},
      // 11811 pixels per metre: 300 to the inch.
      {"300dpi.png", test::SolidPng(120, 60, 0x808080, 11811), "", 28.8, 14.4},
      {"aspect.png", test::SolidPng(120, 60, 0x808080, 11811, 0), "", 90, 45},
      {"150dpi.jpg", JpegHead(300, 150, 1, 150), "", 144, 72},
      {"per-cm.jpg", JpegHead(300, 150, 2, 100), "", 300 * 72 / 254.0, 150 * 72 / 254.0},
      {"aspect.jpg", JpegHead(300, 150, 0, 1), "", 225, 112.5},
  };
  TempDir dir;
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.Name) + c.Attrs);
    dir.Write(c.Name, c.Bytes);
    Reader = std::make_unique<TKDNReadHTML>(Doc.get());
    Reader->LoadFromFile(dir.Write("page.html", std::string("<p>a<img src=\"") + c.Name + "\"" + c.Attrs + ">b</p>"));
    auto *run = dynamic_cast<TKDNCharRunGraphic *>(Para(0)->GetItems(1));
    ASSERT_NE(run, nullptr) << Texts();
    ASSERT_EQ(run->Graphic()->Type_(), agtPicture);
    // (A resolution per metre is not a whole number per inch.)
    EXPECT_NEAR(run->Graphic()->Width(), c.Width, 1e-3);
    EXPECT_NEAR(run->Graphic()->Height(), c.Height, 1e-3);
    EXPECT_EQ(run->Graphic()->FWrap, agowInLine);
  }
  // A floating picture floats, of the same size.
  dir.Write("plain.png", test::SolidPng(120, 60, 0x808080));
  Reader = std::make_unique<TKDNReadHTML>(Doc.get());
  Reader->LoadFromFile(dir.Write("page.html", "<p>a<img src=plain.png style=\"float:right\">b</p>"));
  ASSERT_NE(Para(0)->Graphics(), nullptr);
  ASSERT_EQ(Para(0)->Graphics()->Count(), 1);
  const TKDNGraphicObj *floating = Para(0)->Graphics()->Items(0);
  EXPECT_EQ(floating->FWrap, agow_ParaRight);
  EXPECT_NEAR(floating->Width(), 90, 1e-9);
}

// A page break asked for before an element goes before the first paragraph it starts, whether the
// style attribute or a style sheet asks, by the older name or the newer; elements inside text
// have none.
TEST_F(ReadHTML, PageBreaksBeforeElements) {
  const struct {
    const char *Html;
    const char *Paras;  // each paragraph's text, "^" before one that starts a page
  } cases[] = {
      {"<p>a</p><p style=\"page-break-before:always\">b</p><p>c</p>", "a|^b|c"},
      {"<p>a</p><p style=\"break-before: page\">b</p><p>c</p>", "a|^b|c"},
      {"<p>a</p><p style=\"page-break-before:right\">b</p>", "a|^b"},
      {"<p>a</p><p style=\"break-before:recto\">b</p>", "a|^b"},
      {"<style>h2{page-break-before:always}</style><p>a</p><h2>b</h2><p>c</p>", "a|^b|c"},
      {"<style>.np{break-before:page}</style><p>a</p><div class=np><p>b</p><p>c</p></div><p>d</p>", "a|^b|c|d"},
      {"<style>.np{page-break-before:always}</style><p>a</p><div class=np>b<p>c</p></div>", "a|^b|c"},
      {"<p>a</p><p style=\"page-break-before:auto\">b</p>", "a|b"},
      {"<p>a</p><p style=\"break-before:column\">b</p>", "a|b"},
      {"<p>a <span style=\"page-break-before:always\">b</span></p><p>c</p>", "a b|c"},
      {"<p>a</p><ul><li style=\"page-break-before:always\">b</li><li>c</li></ul>", "a|^b|c"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Html);
    Reader = std::make_unique<TKDNReadHTML>(Doc.get());
    Load(c.Html);
    std::string got;
    for (int i = 0; i < Body()->Count(); ++i) {
      TKDNLogPara *p = Para(i);
      got += std::string(i ? "|" : "") + (p->PAPX() && p->PAPX()->GetPageBreakBefore() ? "^" : "") + Text(p);
    }
    EXPECT_EQ(got, c.Paras);
  }
  // A break that found no paragraph in its page is not the next page's.
  Reader = std::make_unique<TKDNReadHTML>(Doc.get());
  Load("<p>a</p><div style=\"page-break-before:always\"></div>");
  Load("<p>b</p>");
  EXPECT_EQ(Texts(), "b");
  EXPECT_FALSE(Para(0)->PAPX() && Para(0)->PAPX()->GetPageBreakBefore());
}

// Text a page does not show is hidden text of the document, from the style attribute or a class;
// the text around it is shown.
TEST_F(ReadHTML, TextThatIsNotShownIsHidden) {
  const struct {
    const char *Html;
    bool Hidden;
  } cases[] = {
      {"<p>a<span style=\"display:none\">X</span>b</p>", true},
      {"<style>.h{display:none}</style><p>a<span class=h>X</span>b</p>", true},
      {"<style>span.h{display:none}</style><p>a<span class=\"x h\">X</span>b</p>", true},
      {"<style>#h{display:none}</style><p>a<span id=h>X</span>b</p>", true},
      {"<p>a<span style=\"display:none\"><b>X</b></span>b</p>", true},
      {"<p style=\"display:none\">X</p>", true},
      {"<p>a<span style=\"display:inline\">X</span>b</p>", false},
      {"<style>.h{display:none}</style><p class=g>a<span class=g>X</span>b</p>", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Html);
    Reader = std::make_unique<TKDNReadHTML>(Doc.get());
    Load(c.Html);
    TKDNCharRun *x = RunX();
    ASSERT_NE(x, nullptr) << Texts();
    EXPECT_EQ(Chp(x)->GetHidden(), c.Hidden);
    for (int i = 0; i < Para(0)->Count(); ++i) {
      if (Para(0)->GetItems(i) == x) continue;
      EXPECT_FALSE(Chp(Para(0)->GetItems(i))->GetHidden()) << i;
    }
  }
  // A division not shown keeps all it holds, hidden, as a span does (before: its paragraphs were
  // dropped); what follows it is shown.
  for (const char *html : {"<p>a</p><div style=\"display:none\">X<p>kept <b>too</b></p></div><p>b</p>",
                           "<style>.h{display:none}</style><p>a</p><div class=h>X<p>kept <b>too</b></p></div><p>b</p>"}) {
    SCOPED_TRACE(html);
    Reader = std::make_unique<TKDNReadHTML>(Doc.get());
    Load(html);
    EXPECT_EQ(Texts(), "a|X|kept too|b");
    for (int p = 1; p <= 2; ++p)
      for (int i = 0; i < Para(p)->Count(); ++i) EXPECT_TRUE(Chp(Para(p)->GetItems(i))->GetHidden()) << p << " " << i;
    for (int i = 0; i < Para(3)->Count(); ++i) EXPECT_FALSE(Chp(Para(3)->GetItems(i))->GetHidden()) << i;
  }
}

TEST_F(ReadHTML, FilesLoseTheirScriptBlocksAndLoadIntoTheGivenList) {
  TempDir dir;
  String name = dir.Write("s.html", "<script>a</script><p>x</p><script>b</script><SCRIPT>c</SCRIPT><p>y</p>");
  Reader->LoadFromFile(name);
  EXPECT_EQ(Texts(), "x|y");
  // A list of the caller's: the page goes there, the body stays.
  Load("<p>body</p>");
  TKDNLogParas list(nullptr, Doc->ParaManager());
  Reader->LoadFromFile(dir.Write("t.html", "<p>other</p>"), &list);
  EXPECT_EQ(Texts(&list), "other");
  EXPECT_EQ(Texts(), "body");
  // A missing file changes nothing.
  Reader->LoadFromFile(UTF8ToString((dir.Path / "none.html").string()));
  EXPECT_EQ(Texts(&list), "other");
}

TEST_F(ReadHTML, AppendingContinuesTheLastParagraph) {
  Load("<p>x</p>");
  Load("tail <b>y</b><p>z</p>", true);
  EXPECT_EQ(Texts(), "xtail y|z");
}

// The editor's append and its paste of "HTML Format" reach the reader once it is registered; the
// clipboard hands HTML over as UTF-8, with or without a meta element saying so.
TEST_F(ReadHTML, AppendAndPasteThroughTheEditor) {
  KDNRegisterImporter(aftHTML, [](TKDNLogDocEditor *AEditor) -> std::unique_ptr<TKDNImportDoc> {
    return std::make_unique<TKDNReadHTML>(AEditor);
  });
  Doc->Clear();
  Doc->SetFileText(u"x");
  std::string page = "<p>caf\xC3\xA9</p>";
  TBytesStream s(TBytes(page.begin(), page.end()));
  Doc->AppendHTMLText(&s);
  EXPECT_EQ(StringToUTF8(Doc->GetFileText()), "x\r\ncaf\xC3\xA9\r\n");
  TKDNClipboardStore &store = TKDNClipboardStore::Instance();
  for (std::string html :
       {std::string("<html><body><b>caf\xC3\xA9</b></body></html>"),
        std::string("<html><head><meta charset=\"utf-8\"></head><body><b>caf\xC3\xA9</b></body></html>")}) {
    Doc->Clear();
    Doc->SetFileText(u"[]");
    TKDNLogPos pos;
    pos.Assign(Doc->Paras()->Items(0), 2);
    Doc->CaretPos()->MoveToPos(&pos);
    store.Close();
    store.Empty();
    store.SetData(store.RegisterFormat(u"HTML Format"), TBytes(html.begin(), html.end()));
    KDNGetClipboard()->SetOkPasteFormats({acfHTML, acfText});
    DoClipboardPaste(Doc.get(), acfHTML);
    EXPECT_EQ(StringToUTF8(Doc->GetFileText()), "[caf\xC3\xA9]\r\n") << html;
    store.Close();
  }
  KDNRegisterImporter(aftHTML, nullptr);
}

TEST_F(ReadHTML, DeepNestingLoads) {
  std::string html;
  const int depth = 100000;
  for (int i = 0; i < depth; ++i) html += (i % 2) ? "<span>" : "<div>";
  html += "deep";
  Load(html);
  EXPECT_EQ(Texts(), "deep");
  html.clear();
  for (int i = 0; i < 2000; ++i) html += "<table><tr><td>";
  html += "cell";
  Load(html);
  EXPECT_NE(Texts().find("[table]"), std::string::npos);
}

// Tables nested deeper than the reader keeps are read as blocks, rows and cells included: they
// add no rows to the innermost table kept, which holds its one cell, and every word stays.
TEST_F(ReadHTML, TablesNestedTooDeepAddNoRowsToTheTableAroundThem) {
  for (const int depth : {60, 3000}) {
    std::string html;
    for (int i = 0; i < depth; ++i) html += "<table><tr><td>w" + std::to_string(i) + " ";
    for (int i = 0; i < depth; ++i) html += "</td></tr></table>";
    Load(html);
    TKDNLogParas *paras = Body();
    TKDNTable *innermost = nullptr;
    int tables = 0;
    for (;;) {
      TKDNTable *table = nullptr;
      for (int i = 0; i < paras->Count() && !table; ++i) table = dynamic_cast<TKDNTable *>(paras->Items(i));
      if (!table) break;
      ++tables;
      innermost = table;
      EXPECT_EQ(table->Count(), 1) << "table " << tables;
      paras = table->GetRows(0)->GetCells(0)->Paras();
    }
    ASSERT_NE(innermost, nullptr);
    EXPECT_LT(tables, depth);
    const std::string text = StringToUTF8(Doc->GetFileText());
    EXPECT_NE(text.find("w0"), std::string::npos);
    EXPECT_NE(text.find("w" + std::to_string(depth - 1)), std::string::npos);
  }
}

TEST_F(ReadHTML, TitleAndUtf8WithoutMeta) {
  Load("<html><head><title> The  Title </title></head><body><p>caf\xC3\xA9</p></body></html>");
  EXPECT_EQ(StringToUTF8(Reader->Title()), "The Title");
  EXPECT_EQ(Texts(), "caf\xC3\xA9");
}

// The choices of a form are the document's check-box form fields, with their names and whether
// they are chosen: a radio button too (the document has none), which a warning says once.
TEST_F(ReadHTML, RadioButtonsAndCheckBoxesAreCheckBoxFields) {
  const struct {
    const char *Html;
    std::vector<std::pair<std::string, bool>> Fields;  // name, chosen
    std::string Warning;
  } cases[] = {
      {"<p>Size: <input type=\"radio\" name=\"size\" value=\"s\"> S <input type=radio name=size value=m "
       "checked=\"checked\"> M</p>",
       {{"size", false}, {"size", true}},
       "radio buttons read as check boxes: 2 radio buttons of the page (the document has no radio buttons; each "
       "keeps its name and whether it is chosen)"},
      {"<form><p><INPUT TYPE=\" Radio \" NAME=\"ok\" CHECKED=\"\">Yes <input type=\"checkbox\" name=\"news\">News "
       "<input "
       "type=\"text\" value=\"typed\"></p></form>",
       {{"ok", true}, {"news", false}},
       "radio buttons read as check boxes: 1 radio button of the page (the document has no radio buttons; each "
       "keeps its name and whether it is chosen)"},
      {"<p><input type=checkbox name=a checked=checked>A</p>", {{"a", true}}, ""},
      // An attribute without a value is present: the box is chosen whatever stands after the name.
      {"<p><input type=\"checkbox\" name=\"b\" checked> B <input checked type=checkbox name=c>C "
       "<input type=checkbox name=d>D</p>",
       {{"b", true}, {"c", true}, {"d", false}},
       ""},
      {"<p><input type=radio name=e CHECKED/>E <input name=f type=\"checkbox\" disabled checked\n>F</p>",
       {{"e", true}, {"f", true}},
       "radio buttons read as check boxes: 1 radio button of the page (the document has no radio buttons; each "
       "keeps its name and whether it is chosen)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Html);
    Errors.Clear();
    Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);
    Reader = std::make_unique<TKDNReadHTML>(Doc.get());
    Load(c.Html);
    std::vector<std::pair<std::string, bool>> fields;
    for (int i = 0; i < Para(0)->Count(); ++i)
      if (auto *link = dynamic_cast<TKDNCharRunLinked *>(Para(0)->GetItems(i)))
        if (TKDNComplexField *f = link->LinkedType() == acrltComplexField ? link->AsComplex() : nullptr)
          if (link->Position() == acrlpFirst)
            if (TKDNComplexFieldCheckBox *box = f->AsCheckBox())
              fields.emplace_back(StringToUTF8(f->FName), box->Checked());
    EXPECT_EQ(fields, c.Fields);
    TStringList warnings;
    Errors.GetWarnings(warnings);
    EXPECT_EQ(warnings.Count() > 0 ? StringToUTF8(warnings[0]) : std::string(), c.Warning);
  }
}

// A page's title and its "author", "description" and "keywords" meta elements are the document's
// properties (any case of the names); a page appended to a document leaves the document's own.
TEST_F(ReadHTML, TitleAndMetaDataAreTheDocumentsProperties) {
  const struct {
    const char *Html, *Title, *Author, *Comment, *Tags;
  } cases[] = {
      {"<html><head><title>Annual\n  report &amp; more</title><meta name=\"author\" content=\"Eva Carter\">"
       "</head><body><p>x</p></body></html>",
       "Annual report & more", "Eva Carter", "", ""},
      {"<HTML><HEAD><META NAME=\"Author\" CONTENT=\" O&#39;Brien \"><META name=\"Description\" content=\"What it "
       "is\"><meta name=\"KEYWORDS\" content=\"one, two\"><meta name=\"generator\" content=\"Other\"><TITLE>Caf\xC3\xA9"
       "</TITLE></HEAD><BODY><P>x</P></BODY></HTML>",
       "Caf\xC3\xA9", "O'Brien", "What it is", "one, two"},
  };
  for (const auto &c : cases) {
    Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);
    Reader = std::make_unique<TKDNReadHTML>(Doc.get());
    Load(c.Html);
    const TKDNDocumentProperties *props = Doc->DocumentProps();
    EXPECT_EQ(StringToUTF8(props->FTitle), c.Title) << c.Html;
    EXPECT_EQ(StringToUTF8(props->FAuthor), c.Author) << c.Html;
    EXPECT_EQ(StringToUTF8(props->FComment), c.Comment) << c.Html;
    EXPECT_EQ(StringToUTF8(props->FTags), c.Tags) << c.Html;
  }
  Doc->DocumentProps()->FTitle = u"Own";
  Load("<html><head><title>Other</title><meta name=\"author\" content=\"Someone\"></head><body>y</body></html>", true);
  EXPECT_EQ(StringToUTF8(Doc->DocumentProps()->FTitle), "Own");
  EXPECT_EQ(StringToUTF8(Doc->DocumentProps()->FAuthor), "O'Brien");
}

// The document's text save (list labels as the page shows them, a paragraph a line) of pages with
// lists as office programs and converters write them.
TEST_F(ReadHTML, ListItemsCarryOneLabelEach) {
  const TextCase cases[] = {
      // A paragraph in an item fills the item's own paragraph: one label, not an empty item.
      {"<ol><li><p>Foo</p></li><li><p>Bar</p></li></ol>", "1.\tFoo|2.\tBar|"},
      // Later paragraphs of an item belong to it and carry no label of their own.
      {"<ol><li><p>a</p><p>more</p></li><li>b</li></ol>", "1.\ta|more|2.\tb|"},
      // A list split by other text goes on at the number its start attribute gives.
      {"<ol><li>a</li><li>b</li></ol><p>text</p><ol start=\"3\"><li>c</li></ol>", "1.\ta|2.\tb|text|3.\tc|"},
      {"<ol start=\"x\"><li>a</li></ol><ol start=\"-4\"><li>b</li></ol>", "1.\ta|1.\tb|"},
      // Items whose end tags are left out: the next item and the list's end close them.
      {"<ol><li>a<li>b<li><h1>c</h1>\n</ol><p>after</p>", "1.\ta|2.\tb|3.\tc|after|"},
      // A list in an item is the next level of its list, with that level's bullet.
      {"<ul><li>a<ul><li>in</ul><li>b</ul>", "\xE2\x80\xA2\ta|\xE2\x97\xA6\tin|\xE2\x80\xA2\tb|"},
      // After a nested list, the outer list numbers on.
      {"<ol><li>one<ol type=a><li>x<li>y</ol><li>two</ol>", "1.\tone|a.\tx|b.\ty|2.\ttwo|"},
  };
  for (const TextCase &c : cases) {
    Load(c.Html);
    std::string text = StringToUTF8(Doc->GetFileText());
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "|");
    EXPECT_EQ(text, c.Texts) << c.Html;
  }
}

// A page's notes: a block of footnotes or endnotes (a child of the body) whose notes each start
// with a mark linked to the mark in the text. Marks and blocks that do not fit together stay text.
TEST_F(ReadHTML, NoteBlocksBecomeTheDocumentsNotes) {
  struct TCase {
    const char *Html;
    const char *Text;  // the body's text save, a paragraph a line ("|")
    int Footnotes;
  };
  const TCase cases[] = {
      {"<p>a<a name=fnote1 href=\"#fnoteRef1\"><sup>1</sup></a> b</p><hr class=HR33><div class=footnotes>\n"
       "<p><a name=fnoteRef1 href=\"#fnote1\"><sup>1</sup></a>note</p></div>",
       "a1 b|", 1},
      // A mark whose note the page does not hold still marks a note.
      {"<p>a<a name=fnote1 href=\"#fnoteRef1\">1</a></p>", "a1|", 1},
      // Anchors that do not point at each other are anchors.
      {"<p>a<a name=fnote1 href=\"#fnoteRef2\">1</a></p>", "a1|", 0},
      {"<p>a<a name=fnoteRef1 href=\"#fnote1\">1</a></p>", "a1|", 0},
      // A note does not start in a table among the notes; a block that is no child of the body is
      // text of the page.
      {"<div class=footnotes><table><tr><td><a name=fnoteRef1 href=\"#fnote1\">1</a>n</td></tr></table></div>", "|", 0},
      {"<div><div class=footnotes><p>x</p></div></div>", "x|", 0},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Html);
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    const std::string html = c.Html;
    TBytesStream in(TBytes(html.begin(), html.end()));
    TKDNReadHTML(&doc).LoadFromStream(&in, false);
    std::string text = StringToUTF8(doc.GetFileText());
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "|");
    EXPECT_EQ(text, c.Text);
    EXPECT_EQ(doc.FootnotesList()->Count(), c.Footnotes);
    (void)doc.Footnotes()->GetFileText();
  }
}

// End tags that close nothing open (a second "</li>", a list's end tag after it) leave the body
// open: the rest of the page is still read.
TEST_F(ReadHTML, StrayEndTagsKeepTheRestOfThePage) {
  Load("<html><body><ul><li>a</li><li>b</li></li></ul><p>rest</p></ul></div><p>end</p></body></html>");
  EXPECT_EQ(Texts(), "a|b|rest|end");
}

// The page's own header and footer go to the document's; those of its parts stay in the text.
TEST_F(ReadHTML, HeadersOfPartsStayInTheText) {
  Load(
      "<body><header><p>top</p></header><div><header><h1>Title</h1></header><p>text</p></div>"
      "<footer><p>bottom</p></footer></body>");
  EXPECT_EQ(Texts(), "Title|text");

  ASSERT_NE(Doc->Headers()->Default_(), nullptr);
  EXPECT_EQ(Texts(Doc->Headers()->Default_()->Paras()), "top");
  ASSERT_NE(Doc->Footers()->Default_(), nullptr);
  EXPECT_EQ(Texts(Doc->Footers()->Default_()->Paras()), "bottom");
}

// A picture that is not there is an empty frame where it stood, of the page's size for it (a
// small square without one), with its own text as the frame's title only: neither that text nor a
// marker becomes words of the paragraph, which a save would write into the document.
TEST_F(ReadHTML, MissingPictureKeepsItsText) {
  TempDir dir;
  struct Case {
    const char *Img;
    const char *Title;
    double Width, Height;
  } cases[] = {{"<img src=\"home.png\" alt=\" Home \">", "Home", 12, 12},
               {"<img src=\"logo.png\" width=\"200\" height=\"40\" alt=\"Logo\">", "Logo", 150, 30},
               {"<img src=\"wide.png\" width=\"96\">", "", 72, 12}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Img);
    Reader->LoadFromFile(dir.Write("page.html", std::string("<p>") + c.Img + "next</p>"));
    EXPECT_EQ(Texts(), "next");
    EXPECT_EQ(Para(0)->Count(), 2);
    auto *frame = dynamic_cast<TKDNCharRunGraphic *>(Para(0)->GetItems(0));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(StringToUTF8(frame->FGraphic->FTitle), c.Title);
    EXPECT_DOUBLE_EQ(frame->FGraphic->FWidth, c.Width);
    EXPECT_DOUBLE_EQ(frame->FGraphic->FHeight, c.Height);
  }
}

// Attribute values decode the references HTML names as a browser does: a picture's text and a
// link's address keep their letters; what is no reference stays as written.
TEST_F(ReadHTML, AttributeValuesDecodeHtmlsCharacterReferences) {
  TempDir dir;
  const struct {
    const char *Alt, *Title;
  } cases[] = {
      {"Zur&uuml;ck", "Zur\u00FCck"},       {"caf&eacute; &euro;5", "caf\u00E9 \u20AC5"},
      {"a &amp; b &lt;c&gt;", "a & b <c>"}, {"&#x41;&#66;", "AB"},
      {"R&D &bogus; &", "R&D &bogus; &"},   {"&#0;&#xD800;", "\uFFFD\uFFFD"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Alt);
    Reader->LoadFromFile(dir.Write("page.html", std::string("<p><img src=\"none.png\" alt=\"") + c.Alt + "\">x</p>"));
    auto *frame = dynamic_cast<TKDNCharRunGraphic *>(Para(0)->GetItems(0));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(StringToUTF8(frame->FGraphic->FTitle), c.Title);
  }
  Load("<p><a href=\"caf&eacute;.html\">X</a></p>");
  auto *link = dynamic_cast<TKDNCharRunHyperlink *>(RunX());
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(StringToUTF8(link->FHyperlink->FAddress), "caf\u00E9.html");
}

// A "::first-letter" rule formats the first letter of the element's content as a run of its own.
TEST_F(ReadHTML, FirstLetterRuleFormatsTheFirstLetter) {
  Load(
      "<html><head><style>p::first-letter{color:#ff0000;font-size:20pt} p{color:#0000ff}</style></head>"
      "<body><p> Hello <b>you</b></p><p>&amp;c</p><div>no</div></body></html>");
  ASSERT_EQ(Texts(), "Hello you|&c|no");
  ASSERT_GE(Para(0)->Count(), 2);
  EXPECT_EQ(StringToUTF8(Para(0)->GetItems(0)->GetText()), "H");
  EXPECT_EQ(Chp(Para(0)->GetItems(0))->GetColor(), 0xFF0000u);
  EXPECT_DOUBLE_EQ(Chp(Para(0)->GetItems(0))->GetSize(), 20);
  EXPECT_EQ(StringToUTF8(Para(0)->GetItems(1)->GetText()), "ello ");
  EXPECT_EQ(Chp(Para(0)->GetItems(1))->GetColor(), 0x0000FFu);
  // A reference is one letter.
  EXPECT_EQ(StringToUTF8(Para(1)->GetItems(0)->GetText()), "&");
  EXPECT_EQ(Chp(Para(1)->GetItems(0))->GetColor(), 0xFF0000u);
  EXPECT_EQ(Para(2)->Count(), 1);
}

// ---------------------------------------------------------------------------------------------
// What a page holds beyond its text comes into the document: its subject (also when only a
// "classification" gives it) and category, a table's fixed layout, rows kept on one page and cells'
// text directions. The pages are our writer's saves of scripted DOCX files (Tests/data/html-writer/
// make_held.py) and hand-written pages (Tests/data/html/make_held_pages.py); the expected values are
// the scripts' own, listed as they list them.
// ---------------------------------------------------------------------------------------------

namespace htmlheld {

namespace fs = std::filesystem;

std::string CellText(TKDNTableCell *ACell) {
  std::string out;
  for (int i = 0; i < ACell->Paras()->Count(); ++i) {
    if (ACell->Paras()->Items(i)->Type_() == alptTable) continue;
    TKDNLogPara *p = ACell->Paras()->GetParas(i);
    for (int k = 0; p && k < p->Count(); ++k) out += StringToUTF8(p->GetItems(k)->GetPlainText());
  }
  return out;
}

// The document listed as the scripts list what they put in; AHeights adds each row's least height.
std::string Listing(TKDNLogDocEditor &ADoc, bool AHeights) {
  const TKDNDocumentProperties *props = ADoc.DocumentProps();
  std::string out = "title: " + StringToUTF8(props->FTitle) + "\nsubject: " + StringToUTF8(props->FSubject) +
                    "\ncategory: " + StringToUTF8(props->FCategories) + "\n";
  std::string cells;
  for (int i = 0; i < ADoc.Paras()->Count(); ++i) {
    if (ADoc.Paras()->Items(i)->Type_() != alptTable) continue;
    auto *table = static_cast<TKDNTable *>(ADoc.Paras()->Items(i));
    // The kept element as a package's reader writes it, whatever its spacing.
    const std::string &kept = table->TAPX()->FKeptXml;
    const size_t at = kept.find("<w:tblLayout");
    const bool fixed = at != std::string::npos &&
                       kept.substr(at, kept.find('>', at) - at).find("w:type=\"fixed\"") != std::string::npos;
    out += "table " + CellText(table->GetRows(0)->GetCells(0)) + (fixed ? " fixed\n" : " auto\n");
    for (int r = 0; r < table->Count(); ++r) {
      TKDNTableRow *row = table->GetRows(r);
      out += "row " + CellText(row->GetCells(0)) + (row->FCantSplit ? " kept" : " free");
      if (AHeights) out += " " + std::to_string(RoundHalfAway(row->GetHeight()));
      out += "\n";
      for (int c = 0; c < row->Count(); ++c) {
        static const char *const kDirections[] = {"lrTb", "tbRl", "btLr"};
        const uint8_t d = row->GetCells(c)->Props()->FTextDirection;
        cells += "cell " + CellText(row->GetCells(c)) + " " + (d < 3 ? kDirections[d] : "?") + "\n";
      }
    }
  }
  return out + cells;
}

void ReadPage(TKDNLogDocEditor &ADoc, const std::string &AHtml) {
  TKDNReadHTML reader(&ADoc);
  TBytesStream in(TBytes(AHtml.begin(), AHtml.end()));
  reader.LoadFromStream(&in, false);
}

// The document saved as DOCX by our writer and read back by our DOCX reader.
std::string ListingThroughDocx(TKDNLogDocEditor &ADoc, bool AHeights) {
  TMemoryStream docx;
  TKDNWriteDOCX(&ADoc).SaveToStream(&docx);
  docx.SetPosition(0);
  TKDNErrorManager errors;
  TKDNLogDocEditor back(aldtMain, &errors, nullptr);
  TKDNReadDOCX(&back).LoadFromStream(&docx);
  return Listing(back, AHeights);
}

const char *const kWriterKinds[] = {"held-one", "held-two"};
const char *const kPages[] = {"held-page-one", "held-page-two"};

// Before, the subject, category, fixed layouts, kept rows and cell directions of our own HTML save
// were lost when the page was read again (a DOCX -> HTML -> DOCX trip dropped them too).
TEST(HtmlReadHeld, OurWritersPageComesBackWhole) {
  const fs::path dir = test::FreshTestFolder("quorvel-htmlr-held");
  for (const char *kind : kWriterKinds) {
    SCOPED_TRACE(kind);
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadDOCX(&doc).LoadFromFile(
        UTF8ToString(test::DataFile(std::string("html-writer/") + kind + ".docx").string()));
    const fs::path page = dir / (std::string(kind) + ".html");
    TKDNWriteHTML(&doc).SaveToFile(UTF8ToString(page.string()));
    TKDNErrorManager backErrors;
    TKDNLogDocEditor back(aldtMain, &backErrors, nullptr);
    ReadPage(back, test::ReadFileBytes(page));
    const std::string want = test::ReadFileBytes(test::DataFile(std::string("html-writer/") + kind + ".expected.txt"));
    EXPECT_EQ(Listing(back, true), want);
    EXPECT_EQ(ListingThroughDocx(back, true), want);
  }
  fs::remove_all(dir);
}

// Pages written by hand: rules of a style sheet and the elements' own styles, the current and the
// older writing-mode names, "horizontal-tb" and "table-layout: auto" as the defaults they are, and
// the subject from "classification" only where the page has no "subject".
TEST(HtmlReadHeld, HandWrittenPagesGiveTheirItems) {
  for (const char *name : kPages) {
    SCOPED_TRACE(name);
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    ReadPage(doc, test::ReadFileBytes(test::DataFile(std::string("html/") + name + ".html")));
    const std::string want = test::ReadFileBytes(test::DataFile(std::string("html/") + name + ".expected.txt"));
    EXPECT_EQ(Listing(doc, false), want);
    EXPECT_EQ(ListingThroughDocx(doc, false), want);
  }
}

// Text added to a document from a page leaves the document's own subject and category, as it
// leaves its title.
TEST(HtmlReadHeld, AppendedPageLeavesTheDocumentsProperties) {
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  doc.DocumentProps()->FSubject = u"Own subject";
  doc.DocumentProps()->FCategories = u"Own category";
  const std::string html = test::ReadFileBytes(test::DataFile("html/held-page-one.html"));
  TKDNReadHTML reader(&doc);
  TBytesStream in(TBytes(html.begin(), html.end()));
  reader.LoadFromStream(&in, true);
  EXPECT_EQ(StringToUTF8(doc.DocumentProps()->FSubject), "Own subject");
  EXPECT_EQ(StringToUTF8(doc.DocumentProps()->FCategories), "Own category");
}

// Every writing-mode name a page may give, in any case, as the direction a cell keeps: 0 across,
// 1 from the top down, 2 from the bottom up; names the style sheet does not know leave it across.
TEST(HtmlReadHeld, WritingModeNamesGiveTheCellsDirection) {
  const struct {
    const char *Mode;
    int Direction;
  } kCases[] = {{"vertical-rl", 1},
                {"VERTICAL-RL", 1},
                {"vertical-lr", 1},
                {"sideways-rl", 1},
                {"tb-rl", 1},
                {"tb-lr", 1},
                {"sideways-lr", 2},
                {"Sideways-LR", 2},
                {"bt-lr", 2},
                {"bt-rl", 2},
                {"horizontal-tb", 0},
                {"lr-tb", 0},
                {"rl-tb", 0},
                {"inherit", 0},
                {"vertical", 0},
                {"upright", 0},
                {"", 0},
                {"vertical-rl x", 0}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.Mode);
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    ReadPage(doc, std::string("<table><tr><td style=\"writing-mode: ") + c.Mode + "\">A</td><td>B</td></tr></table>");
    ASSERT_EQ(doc.Paras()->GetTables(0)->GetRows(0)->Count(), 2);
    EXPECT_EQ(doc.Paras()->GetTables(0)->GetRows(0)->GetCells(0)->Props()->FTextDirection, c.Direction);
    EXPECT_EQ(doc.Paras()->GetTables(0)->GetRows(0)->GetCells(1)->Props()->FTextDirection, 0);
  }
}

}  // namespace htmlheld

}  // namespace
}  // namespace kdn
