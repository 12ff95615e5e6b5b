// Faults of the drawing binding that are mended: names matched whatever their prefix and
// confirmed after the hash, signed offsets, absent values, VML lengths and booleans, theme fill
// lists and hyperlink ids.
#include <gtest/gtest.h>

#include <cmath>

#include "DmlSupport.h"
#include "WmlSupport.h"
#include "schema/drawingml/xsbKDNVML.h"

using namespace kdn;

namespace {

std::string RoundTrip(const std::string &ARun, test::TDrawingPart &APart) {
  APart.Read(test::DocumentWith(ARun));
  return APart.Items.empty() ? std::string() : APart.WriteItem(0);
}

const char *kLine =
    "<w:drawing><wp:inline><wp:extent cx=\"1\" cy=\"2\"/><a:graphic><a:graphicData "
    "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic><pic:spPr><a:ln w=\"9525\">"
    "<a:prstDash val=\"dash\"/><a:miter lim=\"800000\"/><a:headEnd type=\"arrow\"/><a:tailEnd/></a:ln>"
    "</pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>";

}  // namespace

TEST(DmlMends, SameHashOtherNameIsNotTakenForTheChild) {
  // headEnd and bevel, alphaRepl and duotone have the same byte sums once a prefix is counted.
  test::TDrawingPart part;
  std::string out = RoundTrip(kLine, part);
  EXPECT_TRUE(part.Reports.empty());
  auto *ln = part.Drawing(0)->FInline->GetPict()->FSpPr->FA_Ln.get();
  ASSERT_NE(ln->FA_HeadEnd.get(), nullptr);
  EXPECT_EQ(ln->FA_EG_LineJoinProperties->FA_Bevel.get(), nullptr);
  EXPECT_NE(ln->FA_EG_LineJoinProperties->FA_Miter.get(), nullptr);
  EXPECT_NE(out.find("<a:headEnd type=\"arrow\" />"), std::string::npos) << out;
  EXPECT_NE(out.find("<a:tailEnd/>"), std::string::npos) << out;
}

TEST(DmlMends, PictureChildrenAreReadWhateverThePrefix) {
  test::TDrawingPart part;
  RoundTrip(
      "<w:drawing><wp:inline><a:graphic><a:graphicData uri=\"x\"><pic:pic><pic:nvPicPr><pic:cNvPr id=\"1\" "
      "name=\"p\"/><pic:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></pic:cNvPicPr></pic:nvPicPr><pic:blipFill>"
      "<a:blip r:embed=\"rId4\"><a:alphaRepl a=\"5\"/><a:extLst><a:ext uri=\"u\"/></a:extLst></a:blip>"
      "<a:srcRect l=\"1\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:solidFill>"
      "<a:srgbClr val=\"FF0000\"/></a:solidFill><a:custGeom><a:pathLst><a:path w=\"2\"><a:moveTo><a:pt x=\"0\" "
      "y=\"-1\"/></a:moveTo><a:close/></a:path></a:pathLst></a:custGeom></pic:spPr></pic:pic></a:graphicData>"
      "</a:graphic></wp:inline></w:drawing>",
      part);
  EXPECT_TRUE(part.Reports.empty()) << part.Reports.front();
  pic::TCT_DrwPicture *p = part.Drawing(0)->FInline->GetPict();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->FNvPicPr->FCNvPicPr->FA_PicLocks->FNoChangeAspect, 1);
  dml::TCT_Blip *blip = p->FBlipFill->FA_Blip.get();
  EXPECT_EQ(blip->FR_Embed, "rId4");
  ASSERT_NE(blip->FA_AlphaReplXsbList.get(), nullptr);
  EXPECT_EQ(blip->FA_DuotoneXsbList.get(), nullptr);
  EXPECT_NE(blip->FA_ExtLst.get(), nullptr);
  EXPECT_NE(p->FBlipFill->FA_EG_FillModeProperties->FA_Stretch->FA_FillRect.get(), nullptr);
  EXPECT_EQ(p->FSpPr->FA_EG_FillProperties->FA_SolidFill->FA_EG_ColorChoice->FA_SrgbClr->FVal, 0xFF0000);
  EXPECT_NE(p->FSpPr->FA_EG_Geometry->FA_CustGeom.get(), nullptr);
}

TEST(DmlMends, PositionsAndWrapsWithoutUnsetValues) {
  test::TDrawingPart part;
  std::string out = RoundTrip(
      "<w:drawing><wp:anchor><wp:positionH relativeFrom=\"page\"><wp:posOffset>-457200</wp:posOffset>"
      "</wp:positionH><wp:positionV><wp:align>top</wp:align></wp:positionV><wp:wrapSquare/></wp:anchor></w:drawing>",
      part);
  wp::TCT_Anchor *a = part.Drawing(0)->FAnchor.get();
  EXPECT_EQ(a->FPositionH->FPosOffset, -457200);
  EXPECT_EQ(a->FPositionV->FAlign, wp::stavTop);
  EXPECT_NE(out.find("<wp:posOffset>-457200</wp:posOffset>"), std::string::npos) << out;
  // relativeFrom absent: written with the usual default; wrapText absent: not written.
  EXPECT_NE(out.find("<wp:positionV relativeFrom=\"paragraph\" >"), std::string::npos) << out;
  EXPECT_NE(out.find("<wp:wrapSquare/>"), std::string::npos) << out;
  // Attributes of the anchor are written once.
  EXPECT_EQ(out.find("distT"), std::string::npos) << out;
}

TEST(DmlMends, VmlLengthsKeepTheirSignAndPixelsArePoints) {
  struct {
    const char *Text;
    double Pt;
  } cases[] = {{"10pt", 10}, {"-5pt", -5}, {"4px", 3}, {"1in", 72}, {"12700", 1}, {"-2.54cm", -72}, {"x", 7}};
  for (const auto &c : cases) EXPECT_DOUBLE_EQ(vml::XsbVmlLengthToPt(c.Text, 7), c.Pt) << c.Text;
  test::TDrawingPart part;
  RoundTrip("<w:pict><v:line from=\"-5pt,3pt\" to=\"8px,0\" stroked=\"maybe\"/></w:pict>", part);
  auto *line = dynamic_cast<vml::TCT_Line *>(part.Vml(0)->Vml.Shape());
  ASSERT_NE(line, nullptr);
  EXPECT_DOUBLE_EQ(line->FX1, -5);
  EXPECT_DOUBLE_EQ(line->FX2, 6);
  // A bad boolean is reported and leaves the default: the line stays stroked.
  EXPECT_TRUE(line->IsStroked());
  EXPECT_EQ(part.Reports, std::vector<std::string>{"Row 0: Unknown Attribute \"stroked=maybe\""});
}

TEST(DmlMends, EveryVmlShapeReadsItsTextBox) {
  for (const char *kind : {"shape", "rect", "roundrect", "oval", "arc", "curve", "polyline", "line"}) {
    test::TDrawingPart part;
    std::string k = kind;
    std::string out = RoundTrip("<w:pict><v:" + k +
                                    "><v:textbox inset=\"1pt\"><w:txbxContent><w:p/></w:txbxContent>"
                                    "</v:textbox></v:" +
                                    k + "></w:pict>",
                                part);
    EXPECT_TRUE(part.Reports.empty()) << kind;
    EXPECT_NE(out.find("<w:txbxContent>"), std::string::npos) << out;
  }
}

// How a text box's content is read depends on the reader alone, not on what the process read
// before: a reader told how reads it into the WordprocessingML classes, any other keeps it as it
// was read; before a document part was loaded and after.
TEST(DmlMends, TextBoxContentReadsTheSameWhateverWasReadBefore) {
  const std::string pict =
      "<w:pict><v:shape style=\"width:10pt\"><v:textbox><w:txbxContent><w:p><w:r><w:t>in</w:t></w:r></w:p>"
      "</w:txbxContent></v:textbox></v:shape></w:pict>";
  auto textboxOf = [](test::TDrawingPart &APart) -> vml::TCT_Textbox * {
    if (APart.Items.size() != 1 || !APart.Vml(0) || !APart.Vml(0)->Vml.Shape()) return nullptr;
    vml::TEG_ShapeElements *elements = APart.Vml(0)->Vml.Shape()->FV_EG_ShapeElements.get();
    return elements ? elements->FV_Textbox.get() : nullptr;
  };
  auto readBoth = [&](const char *AWhen) {
    SCOPED_TRACE(AWhen);
    test::TDrawingPart kept;
    kept.Read(test::DocumentWith(pict));
    EXPECT_TRUE(kept.Reports.empty()) << kept.Reports.front();
    vml::TCT_Textbox *box = textboxOf(kept);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->FBox.FTxbxContent, nullptr);
    EXPECT_EQ(box->FBox.FAnyElements.Count(), 1);
    const std::string written = kept.WriteItem(0);
    EXPECT_NE(written.find("<w:t>in</w:t>"), std::string::npos) << written;

    test::TDrawingPart read;
    {
      const std::string xml = test::DocumentWith(pict);
      TBytesStream in(TBytes(xml.begin(), xml.end()));
      TXSBReader reader(read.Errors(), &read, xrmWordprocessing);
      reader.SetTxbxContentNew(&wml::TCT_TxbxContent::New);
      reader.LoadFromStream(&in);
    }
    EXPECT_TRUE(read.Reports.empty()) << read.Reports.front();
    box = textboxOf(read);
    ASSERT_NE(box, nullptr);
    auto *content = dynamic_cast<wml::TCT_TxbxContent *>(box->FBox.FTxbxContent.get());
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->FBlockContents->Count(), 1);
    EXPECT_EQ(box->FBox.FAnyElements.Count(), 0);
  };
  readBoth("before");
  test::TWmlPart<wml::TDocxDocument> document;
  document.Read(test::WmlDocument("<w:p><w:r>" + pict + "</w:r></w:p>"));
  EXPECT_TRUE(document.Reports.empty()) << document.Reports.front();
  readBoth("after a document part was read");
}

TEST(DmlMends, ThemeFillListsKeepEveryFillAndTransformsWithoutValue) {
  test::TDrawingPart part;
  dml::TCT_FillStyleList list(&part);
  auto *fill = static_cast<dml::TCT_SolidColorFillProperties *>(list.FA_EG_FillList->FFills.Add(&part, 1));
  list.FA_EG_FillList->FFills.Add(&part, 1);
  list.FA_EG_FillList->FFills.Add(&part, 0);
  dml::TCT_SchemeColor *c = fill->FA_EG_ColorChoice->Create_A_SchemeClr();
  c->FVal = dml::stscvPhClr;
  c->FA_EG_ColorTransform->ReadAddValue("inv", "");
  c->FA_EG_ColorTransform->SetAsInteger("lumMod", 50000);
  EXPECT_TRUE(std::isnan(c->FA_EG_ColorTransform->GetAsDouble("alpha")));
  EXPECT_EQ(c->FA_EG_ColorTransform->GetAsDouble("lumMod"), 50000);
  TBytesStream out;
  TXsbWriteXML w;
  w.SaveToStream(&out);
  list.CheckAssigned();
  XsbWriteElement(&w, &list, "a:fillStyleLst");
  std::string s(out.Bytes().begin(), out.Bytes().end());
  EXPECT_NE(s.find("<a:schemeClr val=\"phClr\" >\r<a:inv/>\r<a:lumMod val=\"50000\" />"), std::string::npos) << s;
  EXPECT_NE(s.find("<a:solidFill/>\r<a:noFill/>"), std::string::npos) << s;
}

TEST(DmlMends, HyperlinksWriteTheirAttributesAndTheIdFromTheCallback) {
  test::TDrawingPart part;
  dml::TCT_NonVisualDrawingProps props(&part);
  props.FId = 1;
  props.FName = "n";
  dml::TCT_Hyperlink *h = props.Create_A_HlinkClick();
  h->FTooltip = "tip";
  h->FRelObj = h;
  part.SetOnRId([](TXSBBase *) { return std::string("rId9"); });
  TBytesStream out;
  TXsbWriteXML w;
  w.SaveToStream(&out);
  props.CheckAssigned();
  XsbWriteElement(&w, &props, "wp:docPr");
  std::string s(out.Bytes().begin(), out.Bytes().end());
  EXPECT_NE(s.find("<a:hlinkClick r:id=\"rId9\" tooltip=\"tip\" />"), std::string::npos) << s;
}

TEST(DmlMends, BadEnumerationValuesAreReportedAndReadingGoesOn) {
  test::TDrawingPart part;
  std::string out = RoundTrip(
      "<w:drawing><wp:inline><a:graphic><a:graphicData uri=\"x\"><pic:pic><pic:spPr><a:effectLst>"
      "<a:outerShdw algn=\"middle\" dir=\"5400000\"/></a:effectLst><a:scene3d><a:camera prst=\"orthographicFront\"/>"
      "<a:lightRig rig=\"threePt\" dir=\"up\"/></a:scene3d><a:ln w=\"12700\"/></pic:spPr></pic:pic></a:graphicData>"
      "</a:graphic></wp:inline></w:drawing>",
      part);
  EXPECT_EQ(part.Reports, (std::vector<std::string>{"Row 0: Unknown Attribute \"algn=middle\"",
                                                    "Row 0: Unknown Attribute \"dir=up\""}));
  dml::TCT_ShapeProperties *sp = part.Drawing(0)->FInline->GetPict()->FSpPr.get();
  dml::TCT_OuterShadowEffect *shadow = sp->FA_EG_EffectProperties->FA_EffectLst->FA_OuterShdw.get();
  EXPECT_EQ(shadow->FAlgn, XSB_ABSENT_ENUM);
  EXPECT_EQ(shadow->FDir, 5400000);
  EXPECT_EQ(sp->FA_Ln->FW, 12700);  // read after the bad values
  EXPECT_NE(out.find("<a:outerShdw dir=\"5400000\" />"), std::string::npos) << out;
}
