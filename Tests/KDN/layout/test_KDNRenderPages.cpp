// Page pictures of documents built through the model, painted on the raster device at 96 dpi and
// compared with golden pictures (looked at when they were made) within a pixel tolerance.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "KDNGDITestSupport.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "TreeTestDoc.h"
#include "foundation/KDNErrors.h"
#include "gdi/KDNFontsLinux.h"
#include "layout/KDNGDIWin.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNPaintDoc.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "model/KDNPhyRow.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

using test::Ink;
using test::Pixel;

// Each test fills Doc and ends with Check, or paints for itself where it measures ink instead of
// comparing a picture. Errors stands before Doc because Doc is given its address: members are
// built in this order and destroyed in reverse, so the error manager outlives the document.
struct PagePictureTest : ::testing::Test {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Doc{aldtMain, &Errors, nullptr};

  void SetUp() override {
    // Row breaks and glyph shapes in the golden pictures depend on which fonts these two names
    // resolve to, so any other font would shift far more pixels than the tolerance allows.
    for (auto [name, family] : {std::pair{u"Arial", u"Liberation Sans"}, std::pair{u"Calibri", u"Carlito"}})
      KDN_REQUIRE_TOOL(KDNResolveFont(name, false, false)->Family == family, "the fonts of scripts/setup");
    Doc.MasterCHP()->FSize = 11;
    Doc.MasterPAP()->FSpaceAfter = 6;
    // At 96 dpi these points become the pixel sizes asserted later: 612 * 96 / 72 = 816 across and
    // 792 * 96 / 72 = 1056 down. The 72 point margins become 96 pixels.
    Doc.SEP()->FPageWidth = 612;
    Doc.SEP()->FPageHeight = 792;
    Doc.SEP()->FMargLeft = Doc.SEP()->FMargRight = 72;
    Doc.SEP()->FMargTop = Doc.SEP()->FMargBottom = 72;
    Doc.SEP()->FMargHeader = Doc.SEP()->FMargFooter = 36;
    // The tests address paragraphs by index, so the document has to start with none: the first one
    // added must be number 0.
    Doc.Paras()->Clear();
  }

  TKDNLogPara *Para(const String &AText) { return test::AddParas(Doc.Paras(), {AText}); }

  // Paints page 1 and compares it with the golden picture AName.
  void Check(const std::string &AName) {
    std::unique_ptr<TKDNGDI> owner = KDNCreateGDI();
    // The cast is unchecked and holds only while KDNCreateGDI returns a TKDNGDIWin.
    auto &gdi = static_cast<TKDNGDIWin &>(*owner);
    // Pagination has to come before painting, since page 0 must exist by then. A failed ASSERT
    // leaves only Check, not the calling test, which is why the tests call Check last.
    ASSERT_GE(KDNPaginateForPaint(&Doc, &gdi), 1);
    Integer w = 0, h = 0;
    KDNPagePixelSize(&Doc, &gdi, w, h);
    ASSERT_EQ(w, 816);
    ASSERT_EQ(h, 1056);
    // The surface gets its size only once the page's pixel size is known, and is made white
    // because every pixel is compared, including those the page leaves unpainted.
    gdi.SetSize(w, h);
    test::White(gdi);
    KDNPaintPage(&Doc, &gdi, 0);
    const std::string golden = test::DataFile("render/" + AName).string();
    // With the variable set, even to an empty value, the picture just painted replaces the golden
    // one and the test counts as skipped, so an updating run is not taken for a passed comparison.
    if (std::getenv("QUORVEL_UPDATE_GOLDEN")) {
      ASSERT_TRUE(test::SavePng(gdi, golden));
      GTEST_SKIP() << "golden written: " << golden;
    }
    // For a missing or unreadable file cairo returns a surface in an error state, not null. The
    // status is therefore checked before the size and data are used, and the deleter may run on
    // such a surface too.
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t *)> ref(
        cairo_image_surface_create_from_png(golden.c_str()), cairo_surface_destroy);
    ASSERT_EQ(cairo_surface_status(ref.get()), CAIRO_STATUS_SUCCESS) << golden;
    ASSERT_EQ(cairo_image_surface_get_width(ref.get()), w);
    ASSERT_EQ(cairo_image_surface_get_height(ref.get()), h);
    const auto *data = reinterpret_cast<const uint32_t *>(cairo_image_surface_get_data(ref.get()));
    // Cairo gives the stride in bytes while data is indexed in 32-bit pixels. A row may be longer
    // than the picture is wide, so rows are stepped by stride and not by w.
    const int stride = cairo_image_surface_get_stride(ref.get()) / 4;
    // A pixel differs when its darkness moved by more than 64; anti-aliasing may move a few.
    int different = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (std::abs(Ink(data[y * stride + x]) - Ink(Pixel(gdi, x, y))) > 64) ++different;
    const std::string actual = "/tmp/quorvel-" + AName;
    // The limit is a five-hundredth of the page: 816 * 1056 / 500 gives 1723 pixels in integer
    // division. The painted page is saved only when that is exceeded, so it can be held against
    // the golden one.
    if (different > w * h / 500) test::SavePng(gdi, actual);
    EXPECT_LE(different, w * h / 500) << "see " << actual;
  }
};

TEST_F(PagePictureTest, TextListShadingHeaderFooterAndFootnote) {
  Doc.Headers()->AddDefault()->Paras()->SetPlainText(u"Quarterly report");
  TKDNLogDocEditor *footer = Doc.Footers()->AddDefault();
  footer->Paras()->Clear();
  TKDNLogPara *fp = footer->Paras()->AppendPara();
  fp->AddPAPX()->SetAlignment(kdptaCenter);
  fp->Runs()->Add()->SetText(u"Page ");
  fp->Runs()
      ->AddSimpleField(nullptr, std::make_unique<TKDNSimpleField>(u"PAGE", asftPage).release(), true)
      ->SetText(u"0");

  // The paragraphs first (a new paragraph takes its predecessor's formatting), then their formats.
  const String long_ =
      u"Rows are broken at spaces and painted one by one with their runs, so that a long paragraph "
      u"like this one wraps over several rows of the text area and shows the left alignment.";
  test::AddParas(Doc.Paras(), {u"Painting pages", u"A shaded paragraph with a top border continues into the next one.",
                               u"The second shaded paragraph joins the band above it.", long_, long_, u"First item",
                               u"Second item", u"Third item", u"Right aligned", u"Centred"});
  TKDNLogParas *ps = Doc.Paras();
  // Indexes from here on: 0 the title, 1 and 2 the shaded pair, 3 and 4 the same long text twice,
  // 5 to 7 the list items, 8 right aligned, 9 centred.
  ps->GetParas(0)->AddPAPX()->SetColor(0xDDEEFF);
  ps->GetParas(0)->GetItems(0)->AddCHPX()->SetSize(20);
  ps->GetParas(1)->AddPAPX()->SetColor(0xFFF2CC);
  // PAPX() can be used directly here because AddPAPX on the line before has already given the
  // paragraph its properties.
  ps->GetParas(1)->PAPX()->AddBorderTop()->SetVals(1.5, 0xC00000, stbSingle, 2);
  ps->GetParas(2)->AddPAPX()->SetColor(0xFFF2CC);
  // Only the first level is set up, and the three items share that one entry, so they count on as
  // a single list: with "%1." and decimal numbers, 1., 2. and 3.
  TKDNNumbering *level0 = Doc.Numberings()->AddNewMultilevel(amls_1_1_1);
  level0->FNumList->GetItems(0)->FText = u"%1.";
  level0->FNumList->GetItems(0)->FStyle = anstDecimal;
  for (int i = 5; i <= 7; ++i) ps->GetParas(i)->AddPAPX()->SetNumbering(level0->FNumList->GetItems(0));
  ps->GetParas(8)->AddPAPX()->SetAlignment(kdptaRight);
  ps->GetParas(9)->AddPAPX()->SetAlignment(kdptaCenter);

  TKDNLogDocEditor *notes = Doc.Footnotes();
  notes->Paras()->Clear();
  TKDNLogPara *notePara = notes->Paras()->AppendPara();
  TKDNCharRunFootnote *mark = notePara->Runs()->AddFootnote();
  notePara->Runs()->Add()->SetText(u" The footnote under its separator.");
  // The item ties the footnote together: it knows the note's paragraph, and both the mark inside
  // the note and the reference in the body point to it. The reference is appended after the text
  // of paragraph 4.
  TKDNFootnoteItem *item = Doc.FootnotesList()->Add();
  item->SetFNotePara(notePara);
  mark->SetFootnote(item);
  TKDNLogPara *refPara = ps->GetParas(4);
  refPara->Runs()->AddFootnoteRef()->SetFootnote(item);
  Check("page-text.png");
}

TEST_F(PagePictureTest, TableWithMergesBordersAndFills) {
  Para(u"A table:");
  TKDNTable *table = test::AddTable(Doc.Paras(), 3, 3, u"cell ");
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      TKDNTableCell *cell = table->GetRows(r)->GetCells(c);
      // Every cell gets its own borders, so the edge between rows 0 and 1 is given both 2.25 and
      // 0.75 points; the golden picture fixes how that conflict is painted.
      cell->Props()->AddBorders(r == 0 ? 2.25 : 0.75, 0x000000, stbSingle, 0);
      if (r == 0) cell->SetFillColor(0xD9D9D9);
    }
  // A vertical merge of two cells in column 0: row 1 holds the root, and the cell below is flagged
  // both as merged and as the last of the merge.
  TKDNTableCell *root = table->GetRows(1)->GetCells(0);
  root->SetFillColor(0xC6EFCE);
  root->SetFlags(TKDNTableCellFlags{atcfMergedRoot});
  table->GetRows(2)->GetCells(0)->SetFlags(TKDNTableCellFlags{atcfMerged, atcfMergedLast});
  table->GetRows(2)->GetCells(0)->SetFillColor(0xFF0000);  // hidden under the merge: never filled
  Para(u"After the table.");
  Check("page-table.png");
}

// A picture of 160 x 100 pixels made here (a gradient with a disc and a frame), as PNG bytes.
TKDNPicture *MakePicture(TKDNLogDocEditor &ADoc) {
  cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 160, 100);
  cairo_t *cr = cairo_create(s);
  cairo_pattern_t *g = cairo_pattern_create_linear(0, 0, 160, 0);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.1, 0.3, 0.8);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.9, 0.9, 0.2);
  cairo_set_source(cr, g);
  cairo_paint(cr);
  // The context holds its own reference to the pattern since cairo_set_source, so this one can be
  // given up after painting.
  cairo_pattern_destroy(g);
  cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
  cairo_arc(cr, 60, 50, 30, 0, 6.2832);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 4);
  // A stroke lies half on each side of its path. With width 4 and the path running from 2 to 158
  // across and 2 to 98 down, the frame covers the outermost 4 pixels exactly and nothing is cut
  // off.
  cairo_rectangle(cr, 2, 2, 156, 96);
  cairo_stroke(cr);
  cairo_destroy(cr);
  TMemoryStream bytes;
  // The lambda captures nothing, so it converts to cairo's plain C callback; the stream reaches it
  // through the closure pointer. Cairo may call it many times, each call appending a piece of the
  // PNG.
  cairo_surface_write_to_png_stream(
      s,
      [](void *AStream, const unsigned char *AData, unsigned int ALength) {
        static_cast<TMemoryStream *>(AStream)->Write(AData, ALength);
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes);
  cairo_surface_destroy(s);
  // Writing has left the position at the end of the stream.
  bytes.Seek(0, soBeginning);
  return ADoc.Pictures()->AddPicture(&bytes, u"png");
}

TEST_F(PagePictureTest, InlineAndFloatingPictures) {
  test::AddParas(Doc.Paras(), {u"Pictures", u"An inline picture ", u"", u"A floating picture sits at the right."});
  TKDNLogParas *ps = Doc.Paras();
  ps->GetParas(0)->GetItems(0)->AddCHPX()->SetSize(20);
  TKDNPicture *picture = MakePicture(Doc);
  ASSERT_NE(picture, nullptr);
  // Inline: 120 x 75 pt on the baseline between two pieces of text.
  TKDNLogPara *inl = ps->GetParas(1);
  // The graphic is appended after the paragraph's first text and the next text is added after it,
  // which puts the picture in the middle of the row. 120 x 75 points is the size of 160 x 100
  // pixels at 96 dpi.
  auto *small =
      static_cast<TKDNGraphicPicture *>(inl->AppendGraphic(std::make_unique<TKDNGraphicPicture>(picture).release()));
  small->FWidth = 120;
  small->FHeight = 75;
  small->Precalc();
  inl->Runs()->Add()->SetText(u" stands on the baseline of its row.");
  // A picture 240 x 150 pt, in front of the text, 230 pt from the column's left, 10 pt below the
  // paragraph's top.
  TKDNGraphicPicture *big = ps->GetParas(3)->AddPicture(picture, true);
  big->FWrap = agowInFront;
  // The same picture is used a second time, larger but in its own proportions: 180 / 112.5 = 160 /
  // 100 = 1.6. The sizes and offsets are set before Precalc is called.
  big->FWidth = 180;
  big->FHeight = 112.5;
  big->FPosLeft = 280;
  big->FPosTop = 20;
  big->Precalc();
  Check("page-picture.png");
}

TEST_F(PagePictureTest, TextBoxesUnderlinesAndMarks) {
  const String body = u"A second paragraph in the box wraps at the box's width less its insets.";
  test::AddParas(Doc.Paras(), {u"Text boxes", u"Single ", u"Styles: ", u"Marked: ", u"Below the box."});
  TKDNLogParas *ps = Doc.Paras();
  ps->GetParas(0)->GetItems(0)->AddCHPX()->SetSize(20);
  // Mixed sizes under one underline.
  TKDNLogPara *u = ps->GetParas(1);
  u->Runs()->Add()->SetText(u"underline ");
  u->Runs()->Add()->SetText(u"BIG");
  u->Runs()->Add()->SetText(u" and small.");
  // Run 0 is the paragraph's own "Single ", which stays plain; runs 1 to 3 are those just added.
  // Only "BIG" then departs from the 11 point default, at 22.
  for (int i : {1, 2, 3}) u->GetItems(i)->AddCHPX()->SetUnderline(kdcuSingle);
  u->GetItems(2)->CHPX()->SetSize(22);
  TKDNLogPara *st = ps->GetParas(2);
  for (TKDNChpUnderline style : {kdcuDouble, kdcuDotted, kdcuDash, kdcuWave, kdcuThick}) {
    TKDNCharRun *cr = st->Runs()->Add();
    cr->SetText(u"styled");
    cr->AddCHPX()->SetUnderline(style);
    // A space without underline separates the styled words, so each line style starts and ends on
    // its own.
    st->Runs()->Add()->SetText(u" ");
  }
  TKDNLogPara *mk = ps->GetParas(3);
  mk->Runs()->Add()->SetText(u"highlight");
  mk->GetItems(1)->AddCHPX()->SetHighlightColor(ahcYellow);
  mk->Runs()->Add()->SetText(u" shaded ");
  mk->GetItems(2)->AddCHPX()->SetFillColor(0xCCE5FF);
  mk->Runs()->Add()->SetText(u"struck");
  mk->GetItems(3)->AddCHPX()->SetStrikeThrough(true);
  // A framed, filled text box of two paragraphs in front of the text at the right.
  TKDNGraphicShape *box = ps->GetParas(4)->AddTextBox();
  box->FWidth = 200;
  box->FHeight = 100;
  box->FWrap = agowInFront;
  box->FPosLeft = 260;
  box->FPosTop = -40;
  box->FFillColor = 0xFFF2CC;
  box->FStrokeColor = 0xC00000;
  box->FStrokeWeight = 1.5;
  box->Precalc();
  // The box's text is a document of its own, reached through the owner of its text. SetPlainText
  // provides paragraph 0, which is made bold below, and the wrapping text is added after it.
  auto *boxDoc = static_cast<TKDNLogDocEditor *>(box->TextBox()->Owner());
  boxDoc->Paras()->SetPlainText(u"Inside the box");
  test::AddParas(boxDoc->Paras(), {body});
  boxDoc->Paras()->GetParas(0)->GetItems(0)->AddCHPX()->SetBold(true);
  Check("page-textbox.png");
}

// A page picture shows right-to-left words from their first letter on the right: in "של" (shin,
// lamed) and "با" (beh, alef) the tall letter, the only ink in the top quarter of the word, is
// the second one and stands on the left. A right-to-left paragraph stands on the right of the
// text area, a left-to-right one on the left.
TEST_F(PagePictureTest, RightToLeftWordsReadFromTheRight) {
  struct Case {
    const char16_t *text;
    bool rtl;
  };
  // Each word is painted in both paragraph directions, so the order of the letters is checked
  // apart from the side on which the paragraph stands.
  for (const Case &c : {Case{u"\u05E9\u05DC", false}, Case{u"\u05E9\u05DC", true}, Case{u"\u0628\u0627", false},
                        Case{u"\u0628\u0627", true}}) {
    SCOPED_TRACE(StringToUTF8(c.text) + (c.rtl ? " rtl" : " ltr"));
    Doc.Paras()->Clear();
    Para(c.text)->AddPAPX()->FRTL = c.rtl;
    Doc.Paras()->GetParas(0)->GetItems(0)->AddCHPX()->SetSize(36);
    std::unique_ptr<TKDNGDI> owner = KDNCreateGDI();
    auto &gdi = static_cast<TKDNGDIWin &>(*owner);
    ASSERT_GE(KDNPaginateForPaint(&Doc, &gdi), 1);
    Integer w = 0, h = 0;
    KDNPagePixelSize(&Doc, &gdi, w, h);
    gdi.SetSize(w, h);
    test::White(gdi);
    KDNPaintPage(&Doc, &gdi, 0);
    // The bounds start inside out, so the first inked pixel sets all four. A blank page leaves
    // right at -1 and left at w, which the assertion after the loop catches.
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (Ink(Pixel(gdi, x, y)) > 128) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, left) << "no ink";
    double sum = 0;
    int count = 0;
    // For ink from row 100 to row 140 this takes rows 100 to 110, where only the tall letter has
    // ink. The mean of its columns is then compared with the middle of the word; letters painted
    // in reverse order would put it right of the middle.
    for (int y = top; y <= top + (bottom - top) / 4; ++y)
      for (int x = left; x <= right; ++x)
        if (Ink(Pixel(gdi, x, y)) > 128) {
          sum += x;
          ++count;
        }
    ASSERT_GT(count, 0);
    EXPECT_LT(sum / count, (left + right) / 2.0) << "the tall letter stands on the left";
    // The text area is 96 px to 720 px: a right-to-left word ends at its right edge.
    if (c.rtl)
      EXPECT_NEAR(right, 720, 8);
    else
      EXPECT_NEAR(left, 96, 8);
  }
}
}  // namespace
}  // namespace kdn
