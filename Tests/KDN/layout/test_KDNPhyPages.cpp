// Pages and their clickable areas: header and footer extents per page kind, the body height,
// nested and overlapping areas, page lookup by point and graphic placement on the page.
#include <gtest/gtest.h>

#include "foundation/KDNErrors.h"
#include "foundation/KDNFramework.h"
#include "layout/KDNGDIRecorder.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNGraphics.h"
#include "rtl/Exception.h"

namespace kdn {
namespace {

struct PagesTest : ::testing::Test {
  TKDNDOP DOP;
  TKDNSEP SEP{nullptr, &DOP};
  TKDNPhyPages Pages{&SEP, aldtMain};

  TKDNPhyPage *AddPage(double AY1, double AY2) {
    TKDNPhyPage *page = Pages.BeginPage(&SEP, nullptr);
    page->FAbsX1 = 10;
    page->FAbsX2 = 110;
    page->FAbsY1 = AY1;
    page->FAbsY2 = AY2;
    return page;
  }
};

TEST_F(PagesTest, HeaderAndFooterExtentsByPageKind) {
  TKDNPhyPage *p0 = AddPage(0, 100);
  TKDNPhyPage *p1 = AddPage(110, 210);
  TKDNPhyPage *p2 = AddPage(220, 320);
  for (TKDNPhyPage *p : {p0, p1, p2}) p->FFirstHdrExHeight = 7;  // a first-page header only
  EXPECT_EQ(p0->HeaderExHeight(), 7);
  EXPECT_EQ(p1->HeaderExHeight(), 0);
  EXPECT_EQ(p2->HeaderExHeight(), 0);
  // An even page (index 1) with an even footer and a default header reserves both.
  for (TKDNPhyPage *p : {p0, p1, p2}) {
    p->FDefHdrExHeight = 3;
    p->FEvenFtrExHeight = 5;
  }
  EXPECT_EQ(p1->HeaderExHeight(), 3);
  EXPECT_EQ(p1->FooterExHeight(), 5);
  EXPECT_EQ(p2->FooterExHeight(), 0);
  // The notes' room counts even on a page that shows none: 20 until pagination sets it.
  EXPECT_EQ(p2->PageExtra(), 3 + 0 + 20);
  EXPECT_EQ(p2->PageHeight(500, 100), 400 - 23);
  EXPECT_EQ(p2->FNotesHeight(), 0);
}

TEST_F(PagesTest, PageLookupByPoint) {
  EXPECT_EQ(Pages.FindPage(50.0, 50.0), nullptr);  // no pages
  AddPage(0, 100);
  AddPage(110, 210);
  AddPage(220, 320);
  EXPECT_EQ(Pages.FindPage(5.0, 50.0), nullptr);  // left of the pages
  EXPECT_EQ(Pages.FindPage(50.0, 150.0), Pages.Items(1));
  EXPECT_EQ(Pages.FindPage(50.0, 105.0), nullptr);  // between pages
  EXPECT_EQ(Pages.FindPage(250.0), Pages.Items(2));
  try {
    Pages.FindPage(1000.0);
    FAIL();
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), u"Can not find caret page");
  }
  EXPECT_EQ(Pages.FindPage(static_cast<TKDNLogPara *>(nullptr)), Pages.Items(2));
  Pages.ClearFrom(1);
  EXPECT_EQ(Pages.Count(), 1);
}

TEST(HitAreas, NestedAreasGiveTheInnerOneOverlappingTheFirst) {
  TKDNHitAreaList list;
  TObject outerObj, innerObj, otherObj;
  TKDNHitArea *outer = list.Add(ahatTable, 0, 0, 100, 100, &outerObj);
  TKDNHitArea *other = list.Add(ahatTable, 50, 50, 150, 150, &otherObj);  // overlaps, not nested
  TKDNHitArea *inner = list.Add(ahatHyperlink, 10, 10, 20, 20, &innerObj);
  EXPECT_EQ(list.Hit(15, 15), inner);  // added later, lies inside
  EXPECT_EQ(list.Hit(60, 60), outer);  // the first of two overlapping
  EXPECT_EQ(list.Hit(120, 120), other);
  EXPECT_EQ(list.Hit(100, 100), outer);  // edges count
  EXPECT_EQ(list.Hit(200, 200), nullptr);
  EXPECT_EQ(list.Find(&otherObj), other);
  EXPECT_EQ(list.Find(ahatHyperlink), inner);

  TKDNHitAreas areas;
  auto started = areas.Start(ahatTable, &outerObj, 0, 0, 0);
  TKDNHitArea *table = areas.AddByPaginate(std::move(started), 100, 100, 3);
  TKDNHitArea *link = areas.AddByPaint(ahatHyperlink, 0, 0, 100, 100, &innerObj);
  EXPECT_EQ(table->Index2(), 3);
  EXPECT_EQ(areas.Hit(50, 50), link);  // paint areas first
  areas.RemoveByPaginate(ahatTable);
  EXPECT_EQ(areas.Find(&outerObj), nullptr);
}

TEST_F(PagesTest, ClearingPagesFinishesTheAreasPendingActions) {
  TKDNPhyPage *page = AddPage(0, 100);
  TKDNHitArea *area = page->HitAreas()->AddByPaint(ahatHyperlink, 0, 0, 10, 10, nullptr);
  int fired = 0;
  area->Timer()->OnTimer = [&fired](TObject *) { ++fired; };
  Pages.Clear();
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(Pages.Count(), 0);
}

TEST_F(PagesTest, GraphicCentredOnTheMarginOfAnA4Page) {
  SEP.FPageWidth = 595.3;
  SEP.FPageHeight = 841.9;
  SEP.FMargLeft = SEP.FMargRight = 72;
  SEP.FMargTop = SEP.FMargBottom = 72;
  TKDNPhyPage *page = AddPage(0, 100);
  TKDNGDIRecorder gdi;
  TKDNGraphicRectangle gr;
  gr.FWidth = 100;
  gr.FHeight = 50;
  gr.FHorizPosType = agoptAlignment;
  gr.FHorizPosRel = agohprMargin;
  gr.FHorizPos = agohpCenter;
  gr.FVertPosType = agoptAbsolute;
  gr.FVertPosRel = agovprPage;
  gr.FPosTop = 30;
  page->ApplyGraphicPosition(&gr, &gdi, 0);
  EXPECT_NEAR(gr.FCalcPosLeft, 247.65, 1e-9);
  EXPECT_EQ(gr.FCalcPosTop, 30);
  EXPECT_EQ(gr.FWidth, 100);
}

TEST_F(PagesTest, PagePlacementsAsTheReferenceRendersThem) {
  // Tests/data/layout/placement: a 100 x 50 pt picture on a 612 x 792 pt page with 72 pt margins,
  // rendered by the reference word processor at 72 dpi. Right on the page put its left edge at 512
  // (before: 540, the right margin), top of the page its top at 0 (before: 22, above the margin).
  // Centred on a character: see PageFidelity.FloatingPicturesStandWhereTheReferencePutsThem.
  SEP.FPageWidth = 612;
  SEP.FPageHeight = 792;
  SEP.FMargLeft = SEP.FMargRight = SEP.FMargTop = SEP.FMargBottom = 72;
  TKDNPhyPage *page = AddPage(0, 100);
  TKDNGDIRecorder gdi;
  TKDNGraphicRectangle gr;
  gr.FWidth = 100;
  gr.FHeight = 50;
  gr.FHorizPosType = agoptAlignment;
  gr.FHorizPosRel = agohprPage;
  gr.FHorizPos = agohpRight;
  gr.FVertPosType = agoptAlignment;
  gr.FVertPosRel = agovprPage;
  gr.FVertPos = agovpTop;
  page->ApplyGraphicPosition(&gr, &gdi, 0);
  EXPECT_EQ(gr.FCalcPosLeft, 512);
  EXPECT_EQ(gr.FCalcPosTop, 0);
}

}  // namespace
}  // namespace kdn
