// The drawing property facade over shape properties, fills, lines, colours and text bodies.
#include <gtest/gtest.h>

#include "schema/drawingml/KDNMSODrawing.h"

using namespace kdn;

namespace {

class TOwner : public TXSBDocBase {};

}  // namespace

TEST(DmlFacade, ColoursOfEveryKind) {
  TOwner owner;
  TEG_ColorChoice choice(&owner);
  TPruvDrwColor color(&choice);
  // An empty choice becomes accent1, whose default is the usual blue as $RRGGBB.
  EXPECT_EQ(color.GetAsScheme(), stscvAccent1);
  EXPECT_EQ(color.GetAsRGB(), 0x4F81BDu);
  EXPECT_THROW(color.GetAsHSL(), Exception);
  color.SetAsPreset(stpcvRed);
  EXPECT_EQ(color.GetAsRGB(), 0xFFFFFFu);
  EXPECT_EQ(choice.FA_SchemeClr.get(), nullptr);  // the other kind is gone
  color.SetAsSystem(stscvWindow);
  EXPECT_EQ(color.GetAsRGB(), 0u);
  color.SetAsRGB(0x123456);
  color.SetAsARGB(0x80ABCDEF);
  EXPECT_EQ(choice.FA_SrgbClr->FVal, 0xABCDEF);
  EXPECT_NEAR(color.GetTransparency(), 128 / 255.0, 0.001);
  EXPECT_EQ(color.GetAsARGB(), 0x80ABCDEFu);
  color.SetAsHSL(0x102030);
  EXPECT_EQ(color.GetAsHSL(), 0x102030u);
  for (uint32_t rgb : {0x000000u, 0xFF8000u, 0x336699u}) {
    TCT_ScRgbColor sc(&owner);
    sc.SetRGB(rgb);
    EXPECT_EQ(static_cast<uint32_t>(sc.GetRGB()), rgb);
  }
}

TEST(DmlFacade, FillChoiceAndPictureOptions) {
  TOwner owner;
  TCT_ShapeProperties spPr(&owner);
  TPruvDrwShapeProperies shape(&spPr);
  EXPECT_EQ(shape.Fill()->GetFillType(), xdftNone);
  EXPECT_NE(spPr.FA_EG_FillProperties->FA_NoFill.get(), nullptr);
  EXPECT_THROW(shape.Fill()->GetAsSolid(), Exception);
  shape.Fill()->SetFillType(xdftPicture);
  EXPECT_EQ(spPr.FA_EG_FillProperties->FA_NoFill.get(), nullptr);
  TPruvDrwFillPicture *pict = shape.Fill()->GetAsPicture();
  EXPECT_TRUE(pict->GetTilePicture());
  pict->SetTransparency(0.25);
  TCT_Blip *blip = spPr.FA_EG_FillProperties->FA_BlipFill->FA_Blip.get();
  EXPECT_EQ(blip->FA_AlphaModFix->FAmt, 25000);
  pict->SetTransparency(0);
  EXPECT_EQ(blip->FA_AlphaModFix.get(), nullptr);
  pict->SetContrast(0.5);
  pict->SetBrightness(0.1);
  EXPECT_DOUBLE_EQ(pict->GetBrightness(), 0.1);
  pict->SetContrast(0);
  pict->SetBrightness(0);
  EXPECT_EQ(blip->FA_Lum.get(), nullptr);
  pict->SetTilePicture(false);
  pict->FStretch->SetOffsetLeft(0.1);
  EXPECT_EQ(spPr.FA_EG_FillProperties->FA_BlipFill->FA_EG_FillModeProperties->FA_Stretch->FA_FillRect->FL, 10000);
}

TEST(DmlFacade, GradientStopsTypesAndDirections) {
  TOwner owner;
  TEG_FillProperties fill(&owner);
  fill.Create_A_GradFill()->Create_A_GsLst()->Create_A_GsXsbList()->Add()->FPos = 0;
  TPruvDrwFillChoice choice(&fill);
  TPruvDrwFillGradient *g = choice.GetAsGradient();
  // One stop is not a gradient: the three default stops replace it.
  ASSERT_EQ(g->Stops()->Count(), 3);
  EXPECT_DOUBLE_EQ(g->Stops()->GetItems(1)->GetStopPosition(), 0.5);
  g->Stops()->GetItems(1)->Color()->AssignColorTransform();
  EXPECT_EQ(g->Stops()->GetItems(1)->Color()->FColorTransform->GetAsInteger("tint"), 44500);
  EXPECT_EQ(g->GetGradientType(), xdgftLinear);
  g->SetDirection(xdgfdTopRight);
  EXPECT_DOUBLE_EQ(g->GetAngle(), 135);
  g->SetGradientType(xdgftRadial);
  g->SetDirection(xdgfdTopLeft);
  EXPECT_EQ(g->GetDirection(), xdgfdTopLeft);
  EXPECT_EQ(g->GetGradientType(), xdgftRadial);
  g->SetDirection(xdgfdCentre);
  EXPECT_EQ(g->FFill->FA_TileRect.get(), nullptr);
  EXPECT_EQ(g->GetDirection(), xdgfdCentre);
  g->SetGradientType(xdgftLinear);
  EXPECT_EQ(g->FFill->FA_EG_ShadeProperties->FA_Path.get(), nullptr);
}

TEST(DmlFacade, LinesJoinsAndArrows) {
  TOwner owner;
  TCT_ShapeProperties spPr(&owner);
  TPruvDrwShapeProperies shape(&spPr);
  EXPECT_FALSE(shape.GetHasLine());
  shape.SetHasLine(true);
  TPruvDrwLineStyle *line = shape.Line();
  line->SetWidth(0.75);
  EXPECT_EQ(spPr.FA_Ln->FW, 9525);
  line->SetJoinType(xdljtRound);
  line->SetJoinType(xdljtMiter);
  EXPECT_EQ(spPr.FA_Ln->FA_EG_LineJoinProperties->FA_Round.get(), nullptr);
  EXPECT_EQ(line->GetJoinType(), xdljtMiter);
  EXPECT_EQ(line->GetDashType(), stpldvSolid);
  line->SetDashType(stpldvDash);
  EXPECT_EQ(line->GetDashType(), stpldvDash);
  EXPECT_THROW(line->SetHasBeginArrow(true), Exception);
  TPruvDrwLineStyle open(spPr.FA_Ln.get(), true);
  open.SetHasEndArrow(true);
  open.EndArrow()->SetEndType(stletTriangle);
  EXPECT_EQ(spPr.FA_Ln->FA_TailEnd->FType, stletTriangle);
  open.SetHasEndArrow(false);
  EXPECT_EQ(spPr.FA_Ln->FA_TailEnd.get(), nullptr);
  TPruvDrwLineFillChoice lineFill(spPr.FA_Ln->FA_EG_LineFillProperties.get());
  EXPECT_THROW(lineFill.SetFillType(xdftPicture), Exception);
  shape.SetHasLine(false);
  EXPECT_EQ(spPr.FA_Ln.get(), nullptr);
  shape.SetHasLine(false);
}

TEST(DmlFacade, TextBodyPlainTextAndFonts) {
  TOwner owner;
  TCT_TextBody body(&owner);
  TPruvDrwTextBody text(&body);
  // No font anywhere: a run without character properties.
  text.SetPlainText("A");
  auto *run = static_cast<TCT_RegularTextRun *>(body.FA_PXsbList->GetItems(0)->FA_EG_TextRun->FRuns.GetItems(0));
  EXPECT_EQ(run->FA_RPr.get(), nullptr);
  text.Paras()->Add()->AddText("B");
  EXPECT_EQ(text.GetPlainText(), "A\rB");
  TPruvDrwTextRun *r = text.Paras()->GetItems(0)->Runs()->GetItems(0);
  r->AddFont();
  r->Font()->SetBold(true);
  r->Font()->SetSize(11);
  r->Font()->SetName("Calibri");
  text.Paras()->GetItems(1)->AddText("C");
  auto *c = static_cast<TCT_RegularTextRun *>(body.FA_PXsbList->GetItems(1)->FA_EG_TextRun->FRuns.GetItems(1));
  ASSERT_NE(c->FA_RPr.get(), nullptr);
  EXPECT_EQ(c->FA_RPr->FSz, 1100);
  EXPECT_EQ(c->FA_RPr->FA_Latin->FTypeface, "Calibri");
  // A run becomes a line break and back, keeping its character properties.
  r->SetText("\r");
  EXPECT_EQ(r->GetText(), "\r");
  EXPECT_EQ(body.FA_PXsbList->GetItems(0)->FA_EG_TextRun->FRuns.KindOf(0), 1);
  r->SetText("D");
  EXPECT_EQ(r->GetText(), "D");
  EXPECT_TRUE(r->Font()->GetBold());
  // The body's own summaries: regular runs only.
  EXPECT_EQ(body.AsPlainText(), "DBC");
  EXPECT_DOUBLE_EQ(body.MaxFontHeight(), 11);
  c->FA_RPr->FSz = 100000;  // out of range: not a font height
  r->Font()->SetSize(24);
  EXPECT_DOUBLE_EQ(body.MaxFontHeight(), 24);
  text.Paras()->GetItems(0)->SetAlign(xdtaCentre);
  EXPECT_EQ(text.Paras()->GetItems(0)->GetAlign(), xdtaCentre);
}
