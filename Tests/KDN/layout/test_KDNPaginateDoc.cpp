// Document pagination on the recording device (12 pt at 96 ppi: rows 16 pixels high, advancing
// 20 pixels at single spacing): page ends, page breaks, tables, headers, notes, web layout, list
// numbers and simple fields.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "KDNPageTestSupport.h"
#include "TreeTestDoc.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNUtils.h"
#include "layout/KDNGDIRecorder.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNPaginateDoc.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "model/KDNPhyRow.h"
#include "rtl/SysUtils.h"

namespace kdn {
namespace {

using test::U8;

struct DocTest : ::testing::Test {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Doc{aldtMain, &Errors, nullptr};
  TKDNGDIRecorder Gdi;
  TKDNClientArea Area;

  DocTest() {
    Gdi.FLogging = false;
    test::LetterPageOfFiveRows(Doc, Area);
  }

  TKDNLogPara *Para(const String &AText) { return test::AddParas(Doc.Paras(), {AText}); }

  void Run(TKDNGDI *AGdi = nullptr, double AWidth = 400) {
    TKDNPaginatorDoc pag(&Doc, AGdi ? AGdi : &Gdi, &Area);
    pag.Paginate(&Doc, AWidth, true);
  }

  // Each page's rows as text, rows joined by "|".
  std::vector<std::string> PagesText(TKDNPhyPages *APages) {
    std::vector<std::string> out;
    for (int i = 0; i < APages->Count(); ++i) {
      std::string s;
      TKDNPhyRowsList *rows = APages->Items(i)->Rows();
      for (int r = 0; r < rows->Count(); ++r) {
        if (r) s += "|";
        for (char c : U8(rows->Items(r)->PlainText()))
          if (c == '\0')
            s += '#';
          else if (c != '\r' && c != '\n')
            s += c;
      }
      out.push_back(s);
    }
    return out;
  }
  std::vector<std::string> PagesText() { return PagesText(Doc.Pages()); }
};

TEST_F(DocTest, RowsFillPagesAndATallRowStaysOnItsPage) {
  for (int i = 0; i < 7; ++i) Para(String(u"p") + IntToStr(i));
  Run();
  EXPECT_EQ(PagesText(), (std::vector<std::string>{"p0|p1|p2|p3|p4", "p5|p6"}));
  TKDNPhyPage *second = Doc.Pages()->Items(1);
  EXPECT_EQ(second->Rows()->Items(0)->FY, 12);  // baseline: top of the body + ascent
  EXPECT_EQ(second->FirstPos()->Para(), Doc.Paras()->GetParas(5));
  EXPECT_EQ(Doc.Pages()->Items(0)->LastPos()->Para(), Doc.Paras()->GetParas(4));
  // Page lookup by paragraph and by the caret.
  EXPECT_EQ(Doc.Pages()->FindPage(Doc.Paras()->GetParas(6)), second);
  Doc.CaretPos()->Reset(Doc.Paras()->GetParas(6));
  EXPECT_EQ(Doc.GetCaretPage(), second);
  Doc.CaretPos()->TKDNLogPos::Assign(Doc.Paras()->GetParas(1));
  EXPECT_EQ(Doc.GetCaretPage(), Doc.Pages()->Items(0));

  // A paragraph taller than a page is split between rows; a single row taller than the body stays.
  Doc.Paras()->Clear();
  Para(u"aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd eeeeeeeee fffffffff");  // one word a row at 80 px
  Run(nullptr, 60);
  EXPECT_EQ(PagesText(),
            (std::vector<std::string>{"aaaaaaaaa |bbbbbbbbb |ccccccccc |ddddddddd |eeeeeeeee ", "fffffffff"}));
  Doc.Paras()->Clear();
  Para(u"big");
  Doc.MasterCHP()->FSize = 120;  // 200-pixel rows
  Run();
  EXPECT_EQ(Doc.Pages()->Count(), 1);
}

TEST_F(DocTest, PageBreaksWhereverTheyStand) {
  // Before: only a break that was the paragraph's first run counted, and the text after it was
  // dropped from the page list.
  TKDNLogPara *lead = Doc.Paras()->AppendPara();
  lead->Runs()->AddBreak(acrbtPageBreak);
  lead->Runs()->Add()->SetText(u"after");
  TKDNLogPara *mid = Doc.Paras()->AppendPara();
  mid->Runs()->Add()->SetText(u"one");
  mid->Runs()->AddBreak(acrbtPageBreak);
  mid->Runs()->Add()->SetText(u"two");
  Para(u"three");
  Run();
  EXPECT_EQ(PagesText(), (std::vector<std::string>{"#", "after|one#", "two|three"}));
  // A break at the end of a paragraph, as the editor and the readers store it.
  Doc.Paras()->Clear();
  Para(u"first");
  Doc.Paras()->GetParas(0)->Runs()->AddBreak(acrbtPageBreak);
  Para(u"second");
  Run();
  ASSERT_EQ(Doc.Pages()->Count(), 2);
  EXPECT_EQ(PagesText()[1].substr(PagesText()[1].size() - 6), "second");
}

TEST_F(DocTest, SectionsStartPagesAsTheNextSectionAsks) {
  // Before: section ends were laid out as ordinary paragraphs, so a document of three sections
  // each starting a page came out as one page. How a section starts is kept with the section
  // that starts: the next paragraph ending one, or the document's own section for the last.
  Para(u"a");
  Para(u"b")->AddSEP(Doc.SEP(), nullptr, astUndefined);
  Para(u"c")->AddSEP(Doc.SEP(), nullptr, astEvenPage);   // this section starts a page
  Para(u"d")->AddSEP(Doc.SEP(), nullptr, astContinous);  // these two run on
  Para(u"e")->AddSEP(Doc.SEP(), nullptr, astNextColumn);
  TKDNTable *table = test::AddTable(Doc.Paras(), 1, 2);
  Doc.SEP()->FType = astOddPage;
  Run();
  EXPECT_EQ(PagesText(), (std::vector<std::string>{"a|b", "c|d|e", "00|01"}));
  EXPECT_EQ(Doc.Pages()->Items(2)->FirstPos()->Para(), table->GetRows(0)->GetCells(0)->Paras()->GetParas(0));
  // A section that begins at the top of a page adds no empty page; an unknown start breaks.
  Doc.Paras()->Clear();
  for (int i = 0; i < 5; ++i) Para(u"f");
  Doc.Paras()->GetParas(4)->AddSEP(Doc.SEP(), nullptr, astNextPage);
  Para(u"g");
  Doc.SEP()->FType = astUndefined;
  Run();
  EXPECT_EQ(PagesText(), (std::vector<std::string>{"f|f|f|f|f", "g"}));
  // Continuous sections run on: the page fills as without sections.
  Doc.SEP()->FType = astContinous;
  Doc.Paras()->GetParas(4)->SEP()->FType = astContinous;
  Run();
  EXPECT_EQ(Doc.Pages()->Count(), 2);
}

TEST_F(DocTest, KeptWithTheNextParagraph) {
  // Before: a heading kept with its text could end a page alone. Five rows a page; texts starting
  // with "k" are kept with the next paragraph.
  const auto make = [&](std::initializer_list<const char16_t *> ATexts) {
    Doc.Paras()->Clear();
    for (const char16_t *t : ATexts) Para(t)->AddPAPX()->SetKeepNext(t[0] == u'k');
    Run();
    return PagesText();
  };
  using Pages = std::vector<std::string>;
  EXPECT_EQ(make({u"p", u"p", u"p", u"p", u"kh", u"t"}), (Pages{"p|p|p|p", "kh|t"}));
  // A chain of kept paragraphs moves whole; one that fits with the next row stays.
  EXPECT_EQ(make({u"p", u"p", u"p", u"k1", u"k2", u"t"}), (Pages{"p|p|p", "k1|k2|t"}));
  EXPECT_EQ(make({u"p", u"p", u"k1", u"k2", u"t", u"t"}), (Pages{"p|p|k1|k2|t", "t"}));
  // Before a table the chain goes with the table's first row.
  Doc.Paras()->Clear();
  for (int i = 0; i < 4; ++i) Para(u"p")->AddPAPX()->SetKeepNext(false);
  Para(u"kh")->AddPAPX()->SetKeepNext(true);
  test::AddTable(Doc.Paras(), 1, 1);
  Run();
  EXPECT_EQ(PagesText(), (Pages{"p|p|p|p", "kh|00"}));
  // A chain longer than a page is not moved, nor is a kept paragraph at the end.
  EXPECT_EQ(make({u"p", u"k", u"k", u"k", u"k", u"k", u"k", u"t"}), (Pages{"p|k|k|k|k", "k|k|t"}));
  EXPECT_EQ(make({u"p", u"p", u"p", u"p", u"k"}), (Pages{"p|p|p|p|k"}));
}

// A paragraph with a page break before, its own or its style's, starts a page; not the document's
// first paragraph, nor one in a table cell; a paragraph kept with it stays before the break (before:
// pagination ignored the property, so the three paragraphs stood on one page).
TEST_F(DocTest, APageBreakBeforeStartsAPage) {
  using Pages = std::vector<std::string>;
  const auto make = [&](std::initializer_list<const char16_t *> ATexts) {
    Doc.Paras()->Clear();
    for (const char16_t *t : ATexts) {
      TKDNPAPX *papx = Para(t)->AddPAPX();
      papx->SetPageBreakBefore(t[0] == u'b');
      papx->SetKeepNext(t[0] == u'k');
    }
    Run();
    return PagesText();
  };
  EXPECT_EQ(make({u"one", u"break two", u"break three"}), (Pages{"one", "break two", "break three"}));
  EXPECT_EQ(make({u"b first", u"p"}), (Pages{"b first|p"}));
  EXPECT_EQ(make({u"p", u"p", u"p", u"p", u"k", u"b"}), (Pages{"p|p|p|p|k", "b"}));
  // From the paragraph's style.
  Doc.Paras()->Clear();
  TKDNParaStyle *chapter = Doc.Styles()->AddPara(u"Chapter");
  chapter->FPAPX->SetPageBreakBefore(true);
  Para(u"a")->AddPAPX()->SetStyle(nullptr);
  Para(u"c")->AddPAPX()->SetStyle(chapter);
  // In a cell it starts no page.
  TKDNTable *table = test::AddTable(Doc.Paras(), 1, 1);
  table->GetRows(0)->GetCells(0)->Paras()->GetParas(0)->AddPAPX()->SetPageBreakBefore(true);
  Run();
  EXPECT_EQ(PagesText(), (Pages{"a", "c|00"}));
}

// Text goes on beside a graphic wrapped at a side below the paragraph it belongs to, until the
// graphic ends (before: only its own paragraph's rows made room, and the next paragraphs ran under
// it).
TEST_F(DocTest, TextGoesOnBesideAWrappedGraphicBelowItsParagraph) {
  for (const bool left : {true, false}) {
    SCOPED_TRACE(left);
    Doc.Paras()->Clear();
    TKDNLogPara *anchor = Para(u"anchor");
    auto box = std::make_unique<TKDNGraphicRectangle>();
    box->FWidth = 90;
    box->FHeight = 36;  // 48 px: three rows
    box->FWrap = left ? agow_ParaLeft : agow_ParaRight;
    const double w = static_cast<double>(Round(box->TotWidth() * 96 / 72));  // with the room around it
    anchor->AddGraphic(std::move(box));
    for (int i = 0; i < 3; ++i) Para(u"text");
    Run();
    for (int i = 0; i < 4; ++i) {
      const TKDNPhyRow *row = Doc.Paras()->GetParas(i)->Rows()->Items(0);
      const bool beside = i < 3;
      EXPECT_EQ(row->FXOffset, left && beside ? w : 0) << i;
      EXPECT_NEAR(row->FPagWidth, 400 * 96 / 72.0 - (beside ? w : 0), 1e-3) << i;
    }
  }
}

TEST_F(DocTest, ParagraphSpacing) {
  Doc.MasterPAP()->FSpaceAfter = 6;  // 8 pixels
  Para(u"a");
  Para(u"b")->AddPAPX()->SetSpaceBefore(12);  // 16 pixels
  Para(u"c")->AddPAPX()->SetSpaceBefore(0);
  Run();
  TKDNPhyRowsList *rows = Doc.Pages()->Items(0)->Rows();
  EXPECT_EQ(rows->Items(1)->FY - rows->Items(0)->FY, 20 + 8 + 16);
  EXPECT_EQ(rows->Items(2)->FY - rows->Items(1)->FY, 20 + 8);
}

TEST_F(DocTest, NumberingContinuesAndRestarts) {
  TKDNNumbering *level0 = Doc.Numberings()->AddNewMultilevel(amls_1_1_1);
  TKDNNumberingsList *list = level0->FNumList;
  list->GetItems(0)->FText = u"%1.";
  list->GetItems(1)->FText = u"%1.%2.";
  for (int l = 0; l < 2; ++l) list->GetItems(l)->FStyle = anstDecimal;
  auto numbered = [&](const String &AText, int ALevel) {
    TKDNLogPara *p = Para(AText);
    p->AddPAPX()->SetNumbering(list->GetItems(ALevel));
    return p;
  };
  TKDNLogPara *a = numbered(u"a", 0);
  TKDNLogPara *b = numbered(u"b", 0);
  TKDNLogPara *b1 = numbered(u"b1", 1);
  TKDNLogPara *c = numbered(u"c", 0);
  Para(u"");  // an empty paragraph keeps the count
  TKDNLogPara *d = numbered(u"d", 0);
  Para(u"text")->AddPAPX()->SetNumbering(nullptr);  // nor does a paragraph with text
  TKDNLogPara *e = numbered(u"e", 0);
  // A list started anew, as the editor's numbering command starts one, counts from its start.
  TKDNLogPara *fresh = Para(u"f");
  fresh->BeginNumbering(anstDecimal);
  Run();
  EXPECT_EQ(U8(a->NumbText()), "1.");
  EXPECT_EQ(U8(b->NumbText()), "2.");
  EXPECT_EQ(U8(b1->NumbText()), "2.1.");
  EXPECT_EQ(U8(c->NumbText()), "3.");
  EXPECT_EQ(U8(d->NumbText()), "4.");
  // Before: a paragraph with text restarted the count, so a list interrupted by text, as
  // documents number their steps, began again at 1.
  EXPECT_EQ(U8(e->NumbText()), "5.");
  EXPECT_EQ(U8(fresh->NumbText()).substr(0, 1), "1");
}

TEST_F(DocTest, EachListCountsOnItsOwn) {
  auto makeList = [&](const char16_t *ASecond, TKDNNumberingStyleType AStyle) {
    TKDNNumberingsList *list = Doc.Numberings()->AddNewMultilevel(amls_1_1_1)->FNumList;
    list->GetItems(0)->FText = u"%1.";
    list->GetItems(0)->FStyle = anstDecimal;
    list->GetItems(1)->FText = ASecond;
    list->GetItems(1)->FStyle = AStyle;
    return list;
  };
  TKDNNumberingsList *a = makeList(u"%1.%2)", anstLowerLetter);
  TKDNNumberingsList *b = makeList(u"%1.%2.", anstDecimal);
  auto numbered = [&](TKDNNumberingsList *AList, int ALevel) {
    TKDNLogPara *p = Para(u"x");
    p->AddPAPX()->SetNumbering(AList->GetItems(ALevel));
    return p;
  };
  TKDNLogPara *a1 = numbered(a, 0);
  TKDNLogPara *b1 = numbered(b, 0);  // another list between: it starts at its own 1
  TKDNLogPara *a2 = numbered(a, 0);  // and leaves the first list's count as it was
  TKDNLogPara *a2a = numbered(a, 1);
  TKDNLogPara *b11 = numbered(b, 1);  // nested in the first list, counting in its own
  TKDNLogPara *a2b = numbered(a, 1);
  TKDNLogPara *a3 = numbered(a, 0);
  TKDNLogPara *a3a = numbered(a, 1);  // a deeper level starts again after a higher item
  Run();
  // Before: one count ran through every list (b1 was "2.", a2 "3.").
  const std::vector<std::pair<TKDNLogPara *, const char *>> expected = {
      {a1, "1."}, {b1, "1."}, {a2, "2."}, {a2a, "2.a)"}, {b11, "1.1."}, {a2b, "2.b)"}, {a3, "3."}, {a3a, "3.a)"}};
  for (const auto &[p, text] : expected) EXPECT_EQ(U8(p->NumbText()), text);
}

TEST_F(DocTest, NumberStylesChangeOnlyTheNumber) {
  // Before: roman and upper-letter styles upper- or lower-cased the whole label, and letters past
  // 26 read outside the alphabet.
  struct Case {
    TKDNNumberingStyleType Style;
    const char16_t *Pattern;
    Integer Start;
    const char *Expected;
  };
  const Case cases[] = {
      {anstUpperRoman, u"Article %1", 4, "Article IV"},
      {anstLowerRoman, u"Part %1)", 4, "Part iv)"},
      {anstUpperLetter, u"Annex %1", 3, "Annex C"},
      {anstLowerLetter, u"(%1)", 27, "(aa)"},
      {anstLowerLetter, u"%1.", 54, "bbb."},
      {anstDecimal, u"No. %1", 5, "No. 5"},
  };
  for (const Case &k : cases) {
    Doc.Paras()->Clear();
    TKDNNumbering *n = Doc.Numberings()->AddNewNumbering(k.Style);
    n->FStyle = k.Style;
    n->FText = k.Pattern;
    n->FStartVal = k.Start;
    TKDNLogPara *p = Para(u"x");
    p->AddPAPX()->SetNumbering(n);
    Run();
    EXPECT_EQ(U8(p->NumbText()), k.Expected) << k.Expected;
  }
  EXPECT_EQ(U8(KDNNumberToLetters(0)), "");
  EXPECT_EQ(U8(KDNNumberToLetters(26)), "z");
  EXPECT_EQ(U8(KDNNumberToLetters(52)), "zz");
}

TEST_F(DocTest, SimpleFields) {
  auto field = [&](TKDNLogPara *APara, const String &AInstr, TKDNSimpleFieldType AType) {
    auto *f = std::make_unique<TKDNSimpleField>(AInstr, AType).release();
    TKDNCharRunSimpleField *run = APara->Runs()->AddSimpleField(nullptr, f, true);
    run->SetText(u"old");
    return run;
  };
  TKDNLogPara *p1 = Doc.Paras()->AppendPara();
  TKDNCharRunSimpleField *l1 = field(p1, u"AUTONUMLGL", asftAutonumLGL);
  TKDNLogPara *p2 = Doc.Paras()->AppendPara();
  TKDNCharRunSimpleField *l2 = field(p2, u"AUTONUMLGL", asftAutonumLGL);
  TKDNLogPara *p3 = Doc.Paras()->AppendPara();
  p3->AddPAPX()->SetOutlineLevel(1);
  TKDNCharRunSimpleField *l3 = field(p3, u"AUTONUMLGL", asftAutonumLGL);
  TKDNLogPara *p4 = Doc.Paras()->AppendPara();
  p4->AddPAPX()->SetOutlineLevel(0);
  TKDNCharRunSimpleField *l4 = field(p4, u"AUTONUMLGL", asftAutonumLGL);
  TKDNLogPara *p5 = Doc.Paras()->AppendPara();
  TKDNCharRunSimpleField *page = field(p5, u"PAGE", asftPage);
  TKDNCharRunSimpleField *ref = field(p5, u"REF missing", asftRef);
  // A field whose old value spans two runs: the second goes when the value is set.
  TKDNCharRunSimpleField *spread = field(p5, u"PAGE", asftPage);
  p5->Runs()->AddSimpleField(nullptr, spread->SimpField(), false)->SetText(u" more");
  p5->Runs()->Add()->SetText(u" end");
  // A kind not computed here (a cross-reference) keeps the result it was stored with.
  TKDNLogPara *p6 = Doc.Paras()->AppendPara();
  TKDNCharRunSimpleField *other = field(p6, u"PAGEREF _Ref1 \\h", asftUnknown);
  Run();
  EXPECT_EQ(U8(other->RawText()), "old");
  EXPECT_EQ(U8(p5->GetPlainText()), "88old88 end");
  EXPECT_EQ(U8(l1->RawText()), "1.");
  EXPECT_EQ(U8(l2->RawText()), "2.");
  EXPECT_EQ(U8(l3->RawText()), "2.1.");
  EXPECT_EQ(U8(l4->RawText()), "3.");
  EXPECT_EQ(U8(page->RawText()), "88");
  EXPECT_EQ(U8(ref->RawText()), "old");
}

TEST_F(DocTest, TableRowHeightsAndIndent) {
  TKDNTable *table = test::AddTable(Doc.Paras(), 2, 2);
  table->TAPX()->SetCellMargTop(3);     // 4 pixels
  table->TAPX()->SetCellMargBottom(6);  // 8 pixels
  table->GetRows(0)->FAHeight = 30;     // 40 pixels
  Run();
  TKDNTableRow *row0 = table->GetRows(0);
  TKDNTableRow *row1 = table->GetRows(1);
  const float border = static_cast<float>(row1->TopBorderMaxSize(true) * 96 / 72);
  EXPECT_FLOAT_EQ(row0->FPixY2 - row0->FPixY1, 40 + 4 + 8 + border);
  EXPECT_FLOAT_EQ(row1->FPixY2 - row1->FPixY1, 20 + 4 + 8 + border);  // one row of text
  TKDNHitArea *area = Doc.Pages()->Items(0)->HitAreas()->ByPaginate()->Find(table);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->Index2(), 1);

  // Before: the indent was converted with the vertical resolution.
  TKDNGDIRecorder wide(144, 96);
  wide.FLogging = false;
  table->TAPX()->SetIndent(36);
  table->TAPX()->SetCellMargLeft(0);
  Run(&wide);
  TKDNLogPara *cellPara = table->GetRows(0)->GetCells(0)->Paras()->First();
  EXPECT_EQ(cellPara->Rows()->Items(0)->FXOffset, 72);
}

TEST_F(DocTest, CellsKeepTheSpaceAroundTheirParagraphsAndTextAfterATableItsSpaceBefore) {
  // Cell paragraphs with 6 pt (8 px) before and 9 pt (12 px) after; a paragraph after the table
  // with 15 pt (20 px) before (before: all three were dropped).
  TKDNTable *table = test::AddTable(Doc.Paras(), 1, 2);
  for (int c = 0; c < 2; ++c) {
    TKDNPAPX *papx = table->GetRows(0)->GetCells(c)->Paras()->First()->AddPAPX();
    papx->SetSpaceBefore(6);
    papx->SetSpaceAfter(9);
  }
  TKDNLogPara *after = Para(u"after");
  after->AddPAPX()->SetSpaceBefore(15);
  Run();
  TKDNTableRow *row = table->GetRows(0);
  TKDNPhyRow *text = row->GetCells(0)->Paras()->First()->Rows()->Items(0);
  const double top = row->FPixY1 + row->TopBorderMaxSize(false) * 96 / 72;
  EXPECT_NEAR(text->FY - text->FAscent - top, 8, 0.01);
  EXPECT_NEAR(row->FPixY2 - top, 8 + 20 + 12, 0.01);  // one row of text
  TKDNPhyRow *next = after->Rows()->Items(0);
  EXPECT_NEAR(next->FY - next->FAscent - row->FPixY2, 20, 0.01);
}

TEST_F(DocTest, TableRowsContinueOnTheNextPage) {
  TKDNTable *table = test::AddTable(Doc.Paras(), 2, 2);
  TKDNTableCell *tall = table->GetRows(0)->GetCells(0);
  tall->Paras()->Clear();
  test::AddParas(tall->Paras(), {u"l1", u"l2", u"l3", u"l4", u"l5", u"l6", u"l7"});
  TKDNTableCell *next = table->GetRows(0)->GetCells(1);
  next->Paras()->Clear();
  test::AddParas(next->Paras(), {u"m1", u"m2", u"m3", u"m4", u"m5", u"m6"});
  Run();
  ASSERT_EQ(Doc.Pages()->Count(), 2);
  // The rows that fit stay; the rest of each cell and the next table row follow on page 2.
  EXPECT_EQ(PagesText(), (std::vector<std::string>{"l1|l2|l3|l4|l5|m1|m2|m3|m4|m5", "l6|l7|m6|10|11"}));
  TKDNTableRow *row1 = table->GetRows(1);
  EXPECT_EQ(row1->FPixY1, 40);
  EXPECT_EQ(Doc.Pages()->Items(1)->FirstPos()->Para(), tall->Paras()->GetParas(5));
}

TEST_F(DocTest, HeaderExtentsAndSubDocumentPages) {
  TKDNLogDocEditor *header = Doc.Headers()->AddDefault();
  header->Paras()->SetPlainText(u"head");
  for (int i = 0; i < 6; ++i) Para(u"p");
  Run();
  // The header fits in its area (36 pt): one pixel of extent, so four rows a page.
  EXPECT_EQ(Doc.Pages()->Items(0)->HeaderExHeight(), 1);
  EXPECT_EQ(Doc.Pages()->Count(), 2);
  EXPECT_EQ(header->Pages()->Count(), 1);

  // Before: pages begun while a sub-document was laid out went to the main list.
  test::AddParas(header->Paras(), {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10", u"11"});
  Run();
  EXPECT_EQ(header->Pages()->Count(), 1);  // laid out whole
  EXPECT_EQ(Doc.Pages()->Items(0)->FirstPos()->Para()->Paras(), Doc.Paras());
  for (int i = 0; i < Doc.Pages()->Count(); ++i) EXPECT_EQ(Doc.Pages()->Items(i)->Pages(), Doc.Pages());
  // Twelve rows take 240 pixels against a 48-pixel area: 193 pixels of extent, more than the page.
  EXPECT_EQ(Doc.Pages()->Items(0)->HeaderExHeight(), 240 - 48 + 1);
  EXPECT_EQ(Doc.Pages()->Count(), 6);  // one row a page, never an endless run
}

TEST_F(DocTest, EndnotesFollowTheTextAndGoOnToPagesOfTheirOwn) {
  // Three endnotes of one 20-pixel row each after three rows of text, on a 130-pixel body: two fit
  // under the text with the separator, the third goes to a new page (before: none was shown).
  TKDNLogDocEditor *notes = Doc.Endnotes();
  ASSERT_NE(notes, nullptr);
  notes->Paras()->Clear();
  std::vector<TKDNFootnoteItem *> items;
  for (int i = 0; i < 3; ++i) {
    TKDNLogPara *notePara = notes->Paras()->AppendPara();
    notePara->Runs()->AddFootnote();
    notePara->Runs()->Add()->SetText(u" end");
    items.push_back(Doc.EndnotesList()->Add());
    items.back()->SetFNotePara(notePara);
  }
  for (int i = 0; i < 3; ++i) {
    TKDNLogPara *p = Para(u"p");
    TKDNCharRunFootnote *ref = p->Runs()->AddFootnoteRef();
    ref->MakeEndnote(true);
    ref->SetFootnote(items[i]);
  }
  // A note the text no longer refers to is not shown.
  TKDNLogPara *orphan = notes->Paras()->AppendPara();
  orphan->Runs()->AddFootnote();
  Doc.EndnotesList()->Add()->SetFNotePara(orphan);
  Area.SetCY2(130);
  Run();
  ASSERT_EQ(Doc.Pages()->Count(), 2);
  TKDNPhyPage *first = Doc.Pages()->Items(0), *second = Doc.Pages()->Items(1);
  ASSERT_EQ(first->Footnotes()->Count(), 2);
  EXPECT_EQ(first->Footnotes()->Items(0), items[0]);
  EXPECT_EQ(first->FNotesHeight(), 20 + 2 * 20);
  ASSERT_EQ(second->Footnotes()->Count(), 1);
  EXPECT_EQ(second->Footnotes()->Items(0), items[2]);
  EXPECT_EQ(second->Rows()->Count(), 0);
  // The notes' rows stand in the notes area, one under the other after the separator.
  const TKDNPhyRow *row0 = items[0]->FNotePara()->Rows()->Items(0);
  EXPECT_EQ(items[1]->FNotePara()->Rows()->Items(0)->FY - row0->FY, row0->FAscent + row0->FDescent);
}

// A table of two 100 pt cells in a 400 pt column, with 6 pt cell margins, stands where its
// alignment or (floating) its place puts its left edge: centred, at the right, at its indent (which
// counts to the text of its first cell) when aligned left; a floating one by the file's values, in
// its column, the margins or the page (612 pt wide, 72 pt margins), clear of the room it keeps at
// its right. In a cell the cell's text width is the room. Before: every table stood at its indent.
TEST_F(DocTest, TablesStandWhereTheirAlignmentPutsThem) {
  constexpr int32_t kNot = KDN_TBLP_NOT_SET, kLeft = 0, kCentre = 1, kRight = 2, kText = 0, kPage = 2;
  struct Case {
    const char *what;
    TKDNPapTextAlign align;
    double indent;
    bool floating;
    int32_t spec, anchor, x, rightFromText;
    double left;  // the table's left edge, points from the column's
  };
  const Case cases[] = {
      {"left", kdptaLeft, 0, false, kNot, kNot, 0, 0, -6},
      {"left, indented", kdptaLeft, 36, false, kNot, kNot, 0, 0, 30},
      {"centred", kdptaCenter, 36, false, kNot, kNot, 0, 0, 100},
      {"right", kdptaRight, 0, false, kNot, kNot, 0, 0, 200},
      {"floating at the right of the column", kdptaLeft, 0, true, kRight, kText, 0, 180, 191},
      {"floating centred on the page", kdptaLeft, 0, true, kCentre, kPage, 0, 0, 134},
      {"floating at the left", kdptaCenter, 0, true, kLeft, kText, 0, 0, 0},
      // The place given is where the first cell's text starts (LibreOffice's reading of a DOCX
      // and of a Word 97-2003 file alike), its edge the cell's margin left of it.
      {"floating 72 pt in", kdptaLeft, 0, true, kNot, kText, 1440, 0, 66},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Doc.Paras()->Clear();
    Para(u"p");
    TKDNTable *table = test::AddTable(Doc.Paras(), 2, 2);
    for (int r = 0; r < 2; ++r)
      for (int col = 0; col < 2; ++col) table->GetRows(r)->GetCells(col)->SetWidth(100);
    table->TAPX()->SetCellMargLeft(6);
    table->TAPX()->SetCellMargRight(6);
    table->TAPX()->SetAlignment(c.align);
    table->TAPX()->SetIndent(c.indent);
    if (c.floating) {
      TTAPXFloating *fl = table->TAPX()->CreateFloating();
      fl->FTblpXSpec = c.spec;
      fl->FHorzAnchor = c.anchor;
      fl->FTblpX = c.x;
      fl->FRightFromText = c.rightFromText;
    }
    Run();
    for (int r = 0; r < 2; ++r) {
      EXPECT_NEAR(table->GetRows(r)->GetCells(0)->FPixX1, c.left * 96 / 72, 0.01) << r;
      EXPECT_NEAR(table->GetRows(r)->GetCells(1)->FPixX1, (c.left + 100) * 96 / 72, 0.01) << r;
    }
  }
  // A table centred in a cell of 212 pt (200 pt of text between its margins).
  Doc.Paras()->Clear();
  TKDNTable *outer = test::AddTable(Doc.Paras(), 1, 1);
  TKDNTableCell *cell = outer->GetRows(0)->GetCells(0);
  cell->SetWidth(212);
  outer->TAPX()->SetCellMargLeft(6);
  outer->TAPX()->SetCellMargRight(6);
  TKDNTable *inner = test::AddTable(cell->Paras(), 1, 1);
  inner->GetRows(0)->GetCells(0)->SetWidth(100);
  inner->TAPX()->SetAlignment(kdptaCenter);
  Run();
  // The outer cell's text starts at 0; the inner table's edge 50 pt in.
  EXPECT_NEAR(inner->GetRows(0)->GetCells(0)->FPixX1, 50 * 96.0 / 72, 0.01);
}

// A paragraph in a frame set in the text (its place across the column, none down it) stands at the
// top of the paragraph after it and takes no room in the text; the text after it goes beside it
// while the frame goes down, or below it when the frame lets nothing beside it (before: the framed
// paragraph was set full width in the text, pushing the text down).
TEST_F(DocTest, TextGoesAroundAFrameSetInIt) {
  // The file's wraps: around (text beside it), not beside; a wrap left to the application (auto)
  // lets nothing beside it, as the reference sets it (Tests/data/frames/framed.docx).
  constexpr Integer kNotBeside = 1, kAround = 2;
  for (const bool beside : {true, false}) {
    SCOPED_TRACE(beside);
    Doc.Paras()->Clear();
    Para(u"before");
    TKDNLogPara *framed = Para(u"boxed");
    TKDNParaFrame *frame = framed->AddFrame();
    frame->FW = 2000;  // 100 pt, 133 pixels
    frame->FWrap = beside ? kAround : kNotBeside;
    TKDNLogPara *after = Para(u"after");
    Run();
    ASSERT_EQ(framed->Rows()->Count(), 1);
    ASSERT_EQ(after->Rows()->Count(), 1);
    TKDNPhyRow *box = framed->Rows()->Items(0), *next = after->Rows()->Items(0);
    EXPECT_FLOAT_EQ(box->FXOffset, 0);
    EXPECT_FLOAT_EQ(box->FY, 20 + 12);  // at the top of the text below "before"
    if (beside) {
      EXPECT_FLOAT_EQ(next->FY, box->FY);
      EXPECT_GE(next->FXOffset, 2000 / 20.0 * 96 / 72 - 0.01);
    } else {
      EXPECT_FLOAT_EQ(next->FY, box->FY + 20);
      EXPECT_FLOAT_EQ(next->FXOffset, 0);
    }
  }
}

// A note's marks, in the text and in the notes area, are made before the notes are numbered (a
// reader makes them as it meets them): each shows its whole number once laid out, "10" to "12" of
// footnotes and "ii", "iii" of lower-roman endnotes (before: they kept the length of the "1" they
// were made with, and showed "1" and "i").
TEST_F(DocTest, NoteMarksShowTheirWholeNumbers) {
  Area.SetCY2(100000);
  struct Kind {
    TKDNLogDocEditor *notes;
    TKDNFootnotesList *list;
    int count;
    TKDNNumberingStyleType style;
    std::vector<std::string> shown;
  };
  std::vector<std::string> decimals;
  for (int n = 1; n <= 12; ++n) decimals.push_back(std::to_string(n));
  Kind kinds[] = {{Doc.Footnotes(), Doc.FootnotesList(), 12, anstDecimal, decimals},
                  {Doc.Endnotes(), Doc.EndnotesList(), 3, anstLowerRoman, {"i", "ii", "iii"}}};
  std::vector<std::pair<TKDNLogPara *, TKDNLogPara *>> made;  // the referring paragraph, the note's
  for (Kind &k : kinds) {
    k.notes->Paras()->Clear();
    for (int i = 0; i < k.count; ++i) {
      TKDNFootnoteItem *item = k.list->Add();
      item->FNumStyle = k.style;
      TKDNLogPara *notePara = k.notes->Paras()->AppendPara();
      notePara->Runs()->AddFootnote()->SetFootnote(item);
      notePara->Runs()->Add()->SetText(u" note");
      item->SetFNotePara(notePara);
      TKDNLogPara *body = Para(u"body");
      TKDNCharRunFootnote *ref = body->Runs()->AddFootnoteRef();
      ref->MakeEndnote(k.list == Doc.EndnotesList());
      ref->SetFootnote(item);
      made.emplace_back(body, notePara);
    }
    k.list->Reindex();
  }
  Run();
  size_t at = 0;
  for (const Kind &k : kinds)
    for (const std::string &number : k.shown) {
      SCOPED_TRACE(number);
      auto [body, note] = made[at++];
      ASSERT_EQ(body->Rows()->Count(), 1);
      ASSERT_EQ(note->Rows()->Count(), 1);
      EXPECT_EQ(U8(body->Rows()->Items(0)->PlainText()), "body" + number);
      EXPECT_EQ(U8(note->Rows()->Items(0)->PlainText()), number + " note");
    }
}

TEST_F(DocTest, FootnotesTakeRoomFromTheBodyForTheDeviceAtHand) {
  TKDNLogDocEditor *notes = Doc.Footnotes();
  ASSERT_NE(notes, nullptr);
  notes->Paras()->Clear();
  TKDNLogPara *notePara = notes->Paras()->AppendPara();
  notePara->Runs()->AddFootnote();
  notePara->Runs()->Add()->SetText(u" note text");
  TKDNFootnoteItem *item = Doc.FootnotesList()->Add();
  item->SetFNotePara(notePara);
  for (int i = 0; i < 3; ++i) Para(u"p");
  TKDNLogPara *refPara = Para(u"q");
  TKDNCharRunFootnote *ref = refPara->Runs()->AddFootnoteRef();
  ref->SetFootnote(item);
  Para(u"r");
  Area.SetCY2(130);
  Run();
  // The note (one 20-pixel row) and its separator (20) leave 90 pixels: four rows, and the
  // referencing row on the first page with its note.
  TKDNPhyPage *first = Doc.Pages()->Items(0);
  ASSERT_EQ(first->Footnotes()->Count(), 1);
  EXPECT_EQ(first->FNotesHeight(), 20 + 20);
  EXPECT_EQ(PagesText()[0], "p|p|p|q1");
  // A page without notes keeps no room for them, so painting and layout agree on its body.
  EXPECT_EQ(Doc.Pages()->Items(1)->FFNotesHeight, 0);
  EXPECT_EQ(Doc.Pages()->Items(1)->PageExtra(), 0);
  EXPECT_EQ(notePara->Rows()->Items(0)->FAscent, 12);

  // Before: a note was attached only within 250 pixels of the body's top (250 points on a PDF
  // page); now anywhere the body has room for it.
  for (int i = 0; i < 30; ++i) Doc.Paras()->Insert(0)->SetPlainText(u"p");
  Area.SetCY2(1000);
  Run();
  ASSERT_EQ(Doc.Pages()->Count(), 1);
  EXPECT_EQ(Doc.Pages()->Items(0)->Footnotes()->Count(), 1);
  EXPECT_GT(refPara->Rows()->Items(0)->FY, 600);

  // Before: the notes were laid out once and kept the screen's rows for printing.
  TKDNGDIRecorder print(192, 192);
  print.FLogging = false;
  Area.SetCY2(260);
  Run(&print);
  EXPECT_EQ(notePara->Rows()->Items(0)->FAscent, 24);
}

TEST_F(DocTest, WebLayoutIsOnePage) {
  Doc.DOP()->FWebLayout = true;
  for (int i = 0; i < 12; ++i) Para(u"p");
  Run();
  EXPECT_EQ(Doc.Pages()->Count(), 1);
  EXPECT_EQ(Area.CY2(), 100);
  EXPECT_DOUBLE_EQ(Doc.DOP()->FWebHeight, 2 * Doc.SEP()->FMargWeb + 240.0 * 72 / 96);
  Doc.DOP()->FWebLayout = false;
}

}  // namespace
}  // namespace kdn
