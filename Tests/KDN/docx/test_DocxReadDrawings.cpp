// The DOCX reader on drawings built here: VML and DrawingML shapes and text boxes, barcodes,
// pictures of headers and notes, paragraph frames and run formatting revisions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DocxReadFixture.h"
#include "TestSupport.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNBarcode.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNRevision.h"

using namespace kdn;
using kdn::test::Loaded;
using kdn::test::P;
using kdn::test::R_;
using kdn::test::Rel;

namespace {

const std::string VmlNs =
    "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
    "xmlns:w10=\"urn:schemas-microsoft-com:office:word\"";

std::string Pict(const std::string &AVml) {
  return "<w:r><w:pict " + VmlNs + ">" + AVml + "</w:pict></w:r>";
}

// A text box holding one paragraph of text.
std::string TxbxContent(const std::string &AText) {
  return "<w:txbxContent>" + P(R_(AText)) + "</w:txbxContent>";
}

// A wp:anchor or wp:inline around a graphic of the kind AUri.
std::string Drawing(bool AInline, const std::string &AAttrs, const std::string &APos, const std::string &AWrap,
                    const std::string &AUri, const std::string &AGraphic, const std::string &AExtent) {
  const std::string tag = AInline ? "wp:inline" : "wp:anchor";
  return "<w:r><w:drawing><" + tag +
         " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" " + AAttrs + ">" +
         (AInline ? "" : "<wp:simplePos x=\"0\" y=\"0\"/>") + APos + "<wp:extent " + AExtent + "/>" + AWrap +
         "<wp:docPr id=\"7\" name=\"d\"/><a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
         "<a:graphicData uri=\"" +
         AUri + "\">" + AGraphic + "</a:graphicData></a:graphic></" + tag + "></w:drawing></w:r>";
}

const std::string WpsUri = "http://schemas.microsoft.com/office/word/2010/wordprocessingShape";
const std::string PicUri = "http://schemas.openxmlformats.org/drawingml/2006/picture";

// A shape; ATextBox marks it as a text box proper.
std::string Wsp(const std::string &AGeom, const std::string &AInner, bool ATextBox = false) {
  return "<wps:wsp xmlns:wps=\"" + WpsUri + "\"><wps:cNvSpPr" + (ATextBox ? " txBox=\"1\"" : "") + "/><wps:spPr>" +
         AGeom + "</wps:spPr>" + AInner + "</wps:wsp>";
}

std::string PicGraphic(const std::string &AName, const std::string &ARId) {
  return "<pic:pic xmlns:pic=\"" + PicUri + "\"><pic:nvPicPr><pic:cNvPr id=\"0\" name=\"" + AName +
         "\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" + ARId +
         "\"/></pic:blipFill><pic:spPr/></pic:pic>";
}

// Every graphic of a paragraph: the graphic runs in order, then the floating objects.
std::vector<TKDNGraphicObj *> GraphicsOf(TKDNLogPara *APara) {
  std::vector<TKDNGraphicObj *> out;
  for (int i = 0; i < APara->Runs()->Count(); ++i)
    if (auto *g = dynamic_cast<TKDNCharRunGraphic *>(APara->Runs()->GetItems(i))) out.push_back(g->Graphic());
  if (APara->Graphics())
    for (int i = 0; i < APara->Graphics()->Count(); ++i) out.push_back(APara->Graphics()->Items(i));
  return out;
}

// The text of the text box that AObj holds.
std::string TextBoxText(TKDNGraphicObj *AObj) {
  auto *rot = dynamic_cast<TKDNGraphicRotate *>(AObj);
  if (!rot || !rot->TextBox()) return "<no text box>";
  auto *doc = dynamic_cast<TKDNLogDocEditor *>(rot->TextBox()->Owner());
  return doc ? kdn::test::DocText(doc->Paras()) : "<no editor>";
}

}  // namespace

// Each VML element kind becomes its graphic kind, in the text or floating by its style and wrap;
// a shape whose type is unknown, and the kinds without a graphic, make nothing drawn: an object
// that draws nothing and keeps them for a save.
TEST(DocxReadDrawings, VmlShapeKinds) {
  const std::string floating = "style=\"position:absolute;margin-left:10pt;margin-top:20pt;width:100pt;height:50pt\"";
  struct Case {
    const char *Name;
    std::string Vml;
    int Kind;  // TKDNGraphicType, or -1 for nothing
    bool InLine;
  } cases[] = {
      {"rect in line", "<v:rect style=\"width:72pt;height:36pt\"/>", agtRectangle, true},
      {"oval floating", "<v:oval " + floating + "><w10:wrap type=\"none\"/></v:oval>", agtEllipse, false},
      {"round rect square wrap",
       "<v:roundrect arcsize=\"20%\" " + floating + "><w10:wrap type=\"square\"/></v:roundrect>", agtRoundRect, false},
      {"line", "<v:line from=\"10pt,40pt\" to=\"110pt,20pt\"/>", agtLine, true},
      {"horizontal rule", "<v:rect o:hr=\"t\" o:hralign=\"center\" o:hrstd=\"t\" style=\"width:0;height:1.5pt\"/>",
       agtHorizLine, true},
      {"shape of inline path", "<v:shape coordsize=\"100,100\" path=\"m,l100,100e\" style=\"width:10pt;height:10pt\"/>",
       agtShape, true},
      {"shape of unknown type", "<v:shape type=\"#nowhere\" style=\"width:10pt;height:10pt\"/>", -1, true},
      {"arc", "<v:arc style=\"width:10pt;height:10pt\"/>", -1, true},
      {"text-anchored floating stays in line",
       "<v:rect style=\"position:absolute;width:9pt;height:9pt;mso-position-horizontal:absolute;"
       "mso-position-horizontal-relative:char;mso-position-vertical:absolute;mso-position-vertical-relative:line\">"
       "<w10:wrap type=\"square\"/></v:rect>",
       agtRectangle, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Loaded doc(P(R_("a") + Pict(c.Vml)));
    EXPECT_EQ(doc.Text(), "a\n");
    std::vector<TKDNGraphicObj *> graphics = GraphicsOf(doc.Para(0));
    if (c.Kind < 0) {
      for (TKDNGraphicObj *g : graphics) {
        auto *blank = dynamic_cast<TKDNGraphicRectangle *>(g);
        ASSERT_NE(blank, nullptr);
        EXPECT_FALSE(blank->FStroked || blank->FFilled);
        EXPECT_TRUE(blank->FKept && blank->FKept->Whole);
      }
      EXPECT_LE(graphics.size(), 1u);
      continue;
    }
    ASSERT_EQ(graphics.size(), 1u);
    EXPECT_EQ(graphics[0]->Type_(), c.Kind);
    EXPECT_EQ(graphics[0]->FWrap == agowInLine, c.InLine);
    EXPECT_EQ(doc.Para(0)->Graphics() != nullptr, !c.InLine);
  }
  {
    Loaded doc(P(Pict("<v:line from=\"10pt,40pt\" to=\"110pt,20pt\"/>")));
    TKDNGraphicObj *line = GraphicsOf(doc.Para(0)).at(0);
    EXPECT_DOUBLE_EQ(line->FPosLeft, 10);
    EXPECT_DOUBLE_EQ(line->FPosTop, 40);
    EXPECT_DOUBLE_EQ(line->FWidth, 100);
    EXPECT_DOUBLE_EQ(line->FHeight, -20);  // Y2 - Y1: it runs up
  }
  {
    Loaded doc(P(Pict("<v:oval " + floating + "><w10:wrap type=\"none\"/></v:oval>") +
                 Pict("<v:rect o:hr=\"t\" o:hralign=\"right\" style=\"height:2pt\"/>")));
    std::vector<TKDNGraphicObj *> graphics = GraphicsOf(doc.Para(0));
    ASSERT_EQ(graphics.size(), 2u);
    auto *hr = dynamic_cast<TKDNGraphicHorizLine *>(graphics[0]);
    ASSERT_NE(hr, nullptr);
    EXPECT_EQ(hr->FAlign, agohatRight);
    TKDNGraphicObj *oval = graphics[1];
    EXPECT_EQ(oval->FWrap, agowInFront);  // no wrap around, placed by its position
    EXPECT_DOUBLE_EQ(oval->FPosLeft, 10);
    EXPECT_DOUBLE_EQ(oval->FPosTop, 20);
    EXPECT_DOUBLE_EQ(oval->FWidth, 100);
    EXPECT_DOUBLE_EQ(oval->FHeight, 50);
  }
}

// A VML shape with a stored shape type: the type's geometry, the shape's stroke, fill, arrows,
// position and size, and its text box with insets and anchoring as a sub-document of its own.
TEST(DocxReadDrawings, VmlShapeTypeStrokeFillAndTextBox) {
  const std::string shapetype =
      "<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" adj=\"5400\" "
      "path=\"m,l,21600r21600,l21600,xe\"><v:stroke joinstyle=\"miter\"/>"
      "<v:path gradientshapeok=\"t\" o:connecttype=\"rect\" arrowok=\"t\"/></v:shapetype>";
  const std::string shape =
      "<v:shape id=\"Box 1\" type=\"#_x0000_t202\" alt=\"Title: T - Description: D\" "
      "style=\"position:absolute;margin-left:36pt;margin-top:1in;width:2in;height:72pt;z-index:-3;"
      "mso-position-horizontal:center;mso-position-horizontal-relative:page;"
      "mso-position-vertical-relative:margin;mso-width-percent:400;mso-width-relative:margin;rotation:90;"
      "v-text-anchor:middle\" "
      "fillcolor=\"yellow\" strokecolor=\"#FF0000\" strokeweight=\"2pt\" href=\"http://x.test/\" title=\"tip\">"
      "<v:stroke dashstyle=\"dash\" linestyle=\"thinThick\" startarrow=\"oval\" startarrowlength=\"long\" "
      "endarrow=\"block\" endarrowwidth=\"wide\"/>"
      "<v:textbox inset=\"1pt,2pt,3pt,4pt\">" +
      TxbxContent("Inside the box") + "</v:textbox><w10:wrap type=\"none\"/></v:shape>";
  Loaded doc(P(R_("Body") + Pict(shapetype + shape)) + P(R_("After")));
  // The text box's text is its own document's, not the body's.
  EXPECT_EQ(doc.Text(), "Body\nAfter\n");
  std::vector<TKDNGraphicObj *> graphics = GraphicsOf(doc.Para(0));
  ASSERT_EQ(graphics.size(), 1u);
  auto *s = dynamic_cast<TKDNGraphicShape *>(graphics[0]);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->ShapeType(), nullptr);
  EXPECT_EQ(s->ShapeType()->Id(), u"_x0000_t202");
  EXPECT_EQ(s->ShapeType()->CoordsWidth(), 21600);
  EXPECT_TRUE(s->ShapeType()->ArrowsOk());
  EXPECT_GT(s->ShapeType()->Path()->Count(), 0);
  ASSERT_NE(s->Adjust(), nullptr);
  EXPECT_EQ(s->Adjust()->Items(0), 5400);
  EXPECT_EQ(s->FShapeId, u"Box 1");
  EXPECT_EQ(s->FDescription, u"D");
  EXPECT_EQ(s->FWrap, agowBehind);  // negative z-index
  EXPECT_EQ(s->FZIndex, -3);
  EXPECT_DOUBLE_EQ(s->FPosLeft, 36);
  EXPECT_DOUBLE_EQ(s->FPosTop, 72);
  EXPECT_DOUBLE_EQ(s->FWidth, 144);
  EXPECT_DOUBLE_EQ(s->FHeight, 72);
  EXPECT_EQ(s->FHorizPos, agohpCenter);
  EXPECT_EQ(s->FHorizPosType, agoptAlignment);
  EXPECT_EQ(s->FHorizPosRel, agohprPage);
  EXPECT_EQ(s->FVertPosRel, agovprMargin);
  EXPECT_DOUBLE_EQ(s->FPercentWidth, 0.4);
  EXPECT_EQ(s->FWidthRel, agowrMargin);
  EXPECT_NEAR(std::abs(s->Angle()), 3.14159265 / 2, 1e-6);
  EXPECT_EQ(s->FFillColor, 0xFFFF00u);
  EXPECT_TRUE(s->FStroked);
  EXPECT_EQ(s->FStrokeColor, 0xFF0000u);
  EXPECT_DOUBLE_EQ(s->FStrokeWeight, 2);
  EXPECT_EQ(s->FLineDashStyle, agldsDash);
  EXPECT_EQ(s->FLineStyle, agclsThinThick);
  ASSERT_NE(s->StartArrow(), nullptr);
  EXPECT_EQ(s->StartArrow()->FHead, agahOval);
  EXPECT_EQ(s->StartArrow()->FLength, agalLong);
  ASSERT_NE(s->EndArrow(), nullptr);
  EXPECT_EQ(s->EndArrow()->FHead, agahBlock);
  EXPECT_EQ(s->EndArrow()->FWidth, agawWide);
  EXPECT_EQ(s->FURL, u"http://x.test/");
  EXPECT_EQ(s->FTitle, u"tip");
  ASSERT_NE(s->TextBox(), nullptr);
  EXPECT_DOUBLE_EQ(s->TextBox()->FMargLeft, 1);
  EXPECT_DOUBLE_EQ(s->TextBox()->FMargBottom, 4);
  EXPECT_EQ(s->TextBox()->FVertAlign, atbvaCenter);
  ASSERT_EQ(doc.Doc.TextBoxes()->Count(), 1);
  TKDNLogDocEditor *box = doc.Doc.TextBoxes()->GetItems(0);
  EXPECT_EQ(box->OwnerPara(), doc.Para(0));
  EXPECT_EQ(box->TextBox(), s->TextBox());
  EXPECT_EQ(TextBoxText(s), "Inside the box\n");
  // The package's shape type is stored once, however often it is repeated.
  Loaded twice(P(Pict(shapetype + shape) + Pict(shapetype + shape)));
  int stored = 0;
  for (int i = 0; i < twice.Doc.ShapeTypes()->Count(); ++i)
    stored += twice.Doc.ShapeTypes()->GetItems(i)->Id() == u"_x0000_t202";
  EXPECT_EQ(stored, 1);
  EXPECT_EQ(twice.Doc.TextBoxes()->Count(), 2);
}

// A text box shape that names neither a type nor an outline keeps its text; an empty text box
// gets one empty paragraph; a text box in a header is a sub-document of the main document.
// A text box that grows to its text says so in either notation, and keeps saying so, with its
// insets, through a save (before: both were dropped, so a saved caption box shrank to its stored
// height and its text was cut off).
TEST(DocxReadDrawings, TextBoxesThatGrowToTheirText) {
  const std::string wps = Drawing(
      true, "", "", "", WpsUri,
      Wsp("<a:prstGeom prst=\"rect\"/>", "<wps:txbx>" + TxbxContent("grows") +
                                              "</wps:txbx><wps:bodyPr lIns=\"12700\"><a:spAutoFit/></wps:bodyPr>",
          true),
      "cx=\"1270000\" cy=\"635\"");
  const std::string vml = Pict(
      "<v:shape style=\"width:50pt;height:1pt\"><v:textbox style=\"mso-fit-shape-to-text:t\" inset=\"1pt,2pt,3pt,4pt\">" +
      TxbxContent("grows too") + "</v:textbox></v:shape>");
  const std::string fixed = Pict("<v:shape style=\"width:50pt;height:20pt\"><v:textbox>" + TxbxContent("fixed") +
                                 "</v:textbox></v:shape>");
  // A rectangle holding text (a page number box of a footer, say) keeps it through the save too.
  const std::string rect = Pict("<v:rect style=\"position:absolute;width:11pt;height:23pt;margin-left:400pt\">"
                                "<v:textbox inset=\"0,0,0,0\">" + TxbxContent("in a rectangle") + "</v:textbox></v:rect>");
  Loaded doc(P(R_("a") + wps) + P(R_("b") + vml) + P(R_("c") + fixed) + P(R_("d") + rect));
  TKDNLogDocEditor again{aldtMain, &doc.Errors, nullptr};
  kdn::test::SaveAndLoad(doc.Doc, again);
  auto boxTexts = [](TKDNLogDocEditor &ADoc) {
    std::vector<std::string> texts;
    for (int i = 0; i < ADoc.TextBoxes()->Count(); ++i)
      texts.push_back(kdn::test::DocText(ADoc.TextBoxes()->GetItems(i)->Paras()));
    return texts;
  };
  EXPECT_EQ(boxTexts(again), boxTexts(doc.Doc));
  EXPECT_EQ(boxTexts(again).size(), 4u);
  for (TKDNLogDocEditor *d : {&doc.Doc, &again}) {
    std::vector<bool> fits;
    std::vector<double> left;
    for (int p = 0; p < 3; ++p)
      for (TKDNGraphicObj *g : GraphicsOf(d->Paras()->GetParas(p)))
        if (auto *r = dynamic_cast<TKDNGraphicRotate *>(g); r && r->TextBox()) {
          fits.push_back(r->TextBox()->FAutoFit);
          left.push_back(r->TextBox()->FMargLeft);
        }
    EXPECT_EQ(fits, (std::vector<bool>{true, true, false})) << (d == &again ? "saved" : "read");
    EXPECT_EQ(left, (std::vector<double>{1.0, 1.0, 7.2})) << (d == &again ? "saved" : "read");
  }
}

TEST(DocxReadDrawings, VmlTextBoxesWithoutTypeEmptyAndInHeader) {
  Loaded plain(P(
      Pict("<v:shape style=\"width:50pt;height:20pt\"><v:textbox>" + TxbxContent("loose") + "</v:textbox></v:shape>") +
      Pict("<v:rect style=\"width:50pt;height:20pt\"><v:textbox><w:txbxContent/></v:textbox></v:rect>")));
  std::vector<TKDNGraphicObj *> graphics = GraphicsOf(plain.Para(0));
  ASSERT_EQ(graphics.size(), 2u);
  EXPECT_EQ(graphics[0]->Type_(), agtShape);
  EXPECT_EQ(TextBoxText(graphics[0]), "loose\n");
  EXPECT_EQ(graphics[1]->Type_(), agtRectangle);
  EXPECT_EQ(TextBoxText(graphics[1]), "\n");

  const std::string header = "<w:hdr " + kdn::test::NS + ">" +
                             P(Pict("<v:rect style=\"width:50pt;height:20pt\"><v:textbox>" + TxbxContent("in header") +
                                    "</v:textbox></v:rect>")) +
                             "</w:hdr>";
  Loaded doc(P(R_("body")) + "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/></w:sectPr>",
             Rel("rIdH", "header", "header1.xml"), {{"word/header1.xml", header}});
  ASSERT_NE(doc.Doc.Headers()->Default_(), nullptr);
  auto *hpara = dynamic_cast<TKDNLogPara *>(doc.Doc.Headers()->Default_()->Paras()->GetItems(0));
  ASSERT_NE(hpara, nullptr);
  ASSERT_EQ(GraphicsOf(hpara).size(), 1u);
  EXPECT_EQ(TextBoxText(GraphicsOf(hpara)[0]), "in header\n");
  ASSERT_EQ(doc.Doc.TextBoxes()->Count(), 1);
  EXPECT_EQ(doc.Doc.TextBoxes()->GetItems(0)->OwnerPara(), hpara);

  // A header slot read again (a section naming its default header twice) keeps only the text
  // boxes of its last reading.
  Loaded twice(P(R_("one")) +
                   "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/>"
                   "<w:headerReference w:type=\"default\" r:id=\"rIdH\"/></w:sectPr>",
               Rel("rIdH", "header", "header1.xml"), {{"word/header1.xml", header}});
  ASSERT_NE(twice.Doc.Headers()->Default_(), nullptr);
  auto *last = dynamic_cast<TKDNLogPara *>(twice.Doc.Headers()->Default_()->Paras()->GetItems(0));
  ASSERT_EQ(twice.Doc.TextBoxes()->Count(), 1);
  EXPECT_EQ(twice.Doc.TextBoxes()->GetItems(0)->OwnerPara(), last);
}

// DrawingML shapes: an anchored text box with its insets, anchoring and wrap side; outlines by
// their preset geometry with stroke and fill; an unknown outline without text makes nothing.
TEST(DocxReadDrawings, DrawingMLShapesAndTextBoxes) {
  const std::string box =
      Wsp("<a:prstGeom prst=\"rect\"/><a:solidFill><a:srgbClr val=\"00FF00\"><a:alpha val=\"50000\"/></a:srgbClr>"
          "</a:solidFill><a:ln w=\"25400\" cmpd=\"dbl\"><a:solidFill><a:schemeClr val=\"accent1\"/></a:solidFill>"
          "<a:prstDash val=\"sysDot\"/></a:ln>",
          "<wps:txbx>" + TxbxContent("Drawn box") +
              "</wps:txbx><wps:bodyPr lIns=\"12700\" tIns=\"25400\" rIns=\"38100\" bIns=\"50800\" anchor=\"b\"/>",
          true);
  const std::string anchored =
      Drawing(false, "behindDoc=\"0\" distL=\"0\" distR=\"0\"",
              "<wp:positionH relativeFrom=\"margin\"><wp:align>left</wp:align></wp:positionH>"
              "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>127000</wp:posOffset></wp:positionV>",
              "<wp:wrapSquare wrapText=\"bothSides\"/>", WpsUri, box, "cx=\"1270000\" cy=\"635000\"");
  const std::string ellipse =
      Drawing(true, "", "", "", WpsUri, Wsp("<a:prstGeom prst=\"ellipse\"/><a:ln><a:noFill/></a:ln>", ""),
              "cx=\"254000\" cy=\"254000\"");
  const std::string star =
      Drawing(true, "", "", "", WpsUri, Wsp("<a:prstGeom prst=\"star5\"/>", ""), "cx=\"254000\" cy=\"254000\"");
  const std::string starText = Drawing(
      true, "", "", "", WpsUri, Wsp("<a:prstGeom prst=\"star5\"/>", "<wps:txbx>" + TxbxContent("star") + "</wps:txbx>"),
      "cx=\"254000\" cy=\"254000\"");
  Loaded doc(P(R_("x") + anchored + ellipse + star + starText));
  EXPECT_EQ(doc.Text(), "x\n");
  std::vector<TKDNGraphicObj *> graphics = GraphicsOf(doc.Para(0));
  ASSERT_EQ(graphics.size(), 3u);  // two in the text, then the floating box
  EXPECT_EQ(graphics[0]->Type_(), agtEllipse);
  EXPECT_FALSE(static_cast<TKDNGraphicLine *>(graphics[0])->FStroked);
  EXPECT_DOUBLE_EQ(graphics[0]->FWidth, 20);
  EXPECT_EQ(graphics[1]->Type_(), agtShape);
  EXPECT_EQ(TextBoxText(graphics[1]), "star\n");
  // A text box proper is the model's text box shape.
  auto *rect = dynamic_cast<TKDNGraphicShape *>(graphics[2]);
  ASSERT_NE(rect, nullptr);
  ASSERT_NE(rect->ShapeType(), nullptr);
  EXPECT_EQ(rect->ShapeType()->Id(), KDN_TEXTBOX_SHAPETYPE_ID);
  EXPECT_EQ(rect->FWrap, agow_ParaLeft);
  EXPECT_DOUBLE_EQ(rect->FPosTop, 0);  // beside the paragraph: its own top
  EXPECT_EQ(rect->FHorizPosRel, agohprMargin);
  EXPECT_DOUBLE_EQ(rect->FWidth, 100);
  EXPECT_DOUBLE_EQ(rect->FHeight, 50);
  EXPECT_EQ(rect->FId, 7);
  EXPECT_TRUE(rect->FFilled);
  EXPECT_EQ(rect->FFillColor, 0x00FF00u);
  EXPECT_DOUBLE_EQ(rect->FFillAlpha, 0.5);
  EXPECT_TRUE(rect->FStroked);
  EXPECT_DOUBLE_EQ(rect->FStrokeWeight, 2);
  EXPECT_EQ(rect->FLineStyle, agclsDouble);
  EXPECT_EQ(rect->FStrokeColor, DocxSchemeColor("accent1"));
  EXPECT_EQ(rect->FLineDashStyle, agldsRoundDot);
  ASSERT_NE(rect->TextBox(), nullptr);
  EXPECT_DOUBLE_EQ(rect->TextBox()->FMargLeft, 1);
  EXPECT_DOUBLE_EQ(rect->TextBox()->FMargTop, 2);
  EXPECT_DOUBLE_EQ(rect->TextBox()->FMargRight, 3);
  EXPECT_DOUBLE_EQ(rect->TextBox()->FMargBottom, 4);
  EXPECT_EQ(rect->TextBox()->FVertAlign, atbvaBottom);
  EXPECT_EQ(TextBoxText(rect), "Drawn box\n");
  EXPECT_EQ(doc.Doc.TextBoxes()->Count(), 2);
}

// Anchored pictures: a square wrap without alignment takes the side with more room; other wraps
// than none and square, and a square wrap without an inch of room beside the picture, put the
// picture in the text; a missing relationship makes nothing.
TEST(DocxReadDrawings, AnchoredPictureWrapSides) {
  const std::string png = kdn::test::ReadFileBytes(kdn::test::DataFile("images/rgb.png"));
  auto anchored = [](const std::string &AOffsetEmu, const std::string &AWrap, const std::string &ARId,
                     const std::string &AWidthEmu = "1270000") {
    return Drawing(false, "behindDoc=\"0\"",
                   "<wp:positionH relativeFrom=\"column\"><wp:posOffset>" + AOffsetEmu +
                       "</wp:posOffset></wp:positionH><wp:positionV relativeFrom=\"paragraph\">"
                       "<wp:posOffset>0</wp:posOffset></wp:positionV>",
                   AWrap, PicUri, PicGraphic("p", ARId), "cx=\"" + AWidthEmu + "\" cy=\"1270000\"");
  };
  struct Case {
    const char *Name;
    std::string Run;
    int Wrap;  // -1: nothing made
  } cases[] = {
      {"near the right margin", anchored("5080000", "<wp:wrapSquare wrapText=\"bothSides\"/>", "rIdImg"),
       agow_ParaRight},
      {"near the left margin", anchored("12700", "<wp:wrapSquare wrapText=\"bothSides\"/>", "rIdImg"), agow_ParaLeft},
      // Beside its paragraph, which keeps no text beside it (before: in the line, at no place of its own).
      {"top and bottom", anchored("0", "<wp:wrapTopAndBottom/>", "rIdImg"), agow_ParaLeft},
      // Nearly as wide as the column: no text fits beside it (before: the text ran under it).
      {"no room beside", anchored("0", "<wp:wrapSquare wrapText=\"bothSides\"/>", "rIdImg", "5900000"), agowInLine},
      {"missing relationship", anchored("0", "<wp:wrapNone/>", "rIdGone"), -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Loaded doc(P(R_("t") + c.Run), Rel("rIdImg", "image", "media/image1.png"), {{"word/media/image1.png", png}});
    std::vector<TKDNGraphicObj *> graphics = GraphicsOf(doc.Para(0));
    if (c.Wrap < 0) {
      EXPECT_TRUE(graphics.empty());
      continue;
    }
    ASSERT_EQ(graphics.size(), 1u);
    EXPECT_EQ(graphics[0]->Type_(), agtPicture);
    EXPECT_EQ(graphics[0]->FWrap, c.Wrap);
    if (c.Wrap != agowInLine) {
      EXPECT_DOUBLE_EQ(graphics[0]->FPosLeft, 0);
    }
  }
}

// An inline picture named as a barcode becomes a barcode over a canvas named by its size; a
// second barcode of that size shares the canvas.
TEST(DocxReadDrawings, BarcodePictures) {
  const std::string png = kdn::test::ReadFileBytes(kdn::test::DataFile("images/rgb.png"));
  auto barcode = [](const std::string &AName) {
    return Drawing(true, "", "", "", PicUri, PicGraphic(AName, "rIdImg"), "cx=\"1828800\" cy=\"457200\"");
  };
  Loaded doc(
      P(barcode("kdnbarcode+Code128B+10.00+ABC+DEF") + barcode("KDNBarcode+Code128B+8+XYZ") + barcode("Picture 3")),
      Rel("rIdImg", "image", "media/image1.png"), {{"word/media/image1.png", png}});
  std::vector<TKDNGraphicObj *> graphics = GraphicsOf(doc.Para(0));
  ASSERT_EQ(graphics.size(), 3u);
  auto *first = dynamic_cast<TKDNGraphicBarcode *>(graphics[0]);
  auto *second = dynamic_cast<TKDNGraphicBarcode *>(graphics[1]);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->FBarcodeType, abct128B);
  EXPECT_EQ(first->FText, u"ABC");  // the text ends at the next "+"
  EXPECT_DOUBLE_EQ(first->FFontsize, 10);
  EXPECT_DOUBLE_EQ(first->FWidth, 144);
  EXPECT_DOUBLE_EQ(first->FHeight, 36);
  ASSERT_NE(first->Canvas(), nullptr);
  EXPECT_EQ(first->Canvas()->IdName(), u"Barcode144x36");
  EXPECT_EQ(second->Canvas(), first->Canvas());
  EXPECT_EQ(second->FText, u"XYZ");
  EXPECT_EQ(graphics[2]->Type_(), agtPicture);
}

// Pictures of headers and notes are named by their own part's relationships, even where the
// main document uses the same relationship id for another picture.
TEST(DocxReadDrawings, PicturesOfHeadersAndNotes) {
  const std::string png = kdn::test::ReadFileBytes(kdn::test::DataFile("images/rgb.png"));
  const std::string gif = kdn::test::ReadFileBytes(kdn::test::DataFile("images/animated.gif"));
  ASSERT_FALSE(png.empty());
  ASSERT_FALSE(gif.empty());
  auto pic = [](const std::string &ARId) {
    return Drawing(true, "", "", "", PicUri, PicGraphic("p", ARId), "cx=\"127000\" cy=\"127000\"");
  };
  const std::string header = "<w:hdr " + kdn::test::NS + ">" + P(pic("rId1")) + "</w:hdr>";
  const std::string notes = "<w:footnotes " + kdn::test::NS + "><w:footnote w:id=\"1\">" +
                            P("<w:r><w:footnoteRef/></w:r>" + pic("rId1")) + "</w:footnote></w:footnotes>";
  const std::string rels = kdn::test::Rels(Rel("rId1", "image", "media/note.gif"));
  Loaded doc(P(pic("rId1") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>") +
                 "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/></w:sectPr>",
             Rel("rId1", "image", "media/body.png") + Rel("rIdH", "header", "header1.xml") +
                 Rel("rIdF", "footnotes", "footnotes.xml"),
             {{"word/media/body.png", png},
              {"word/media/note.gif", gif},
              {"word/header1.xml", header},
              {"word/_rels/header1.xml.rels", rels},
              {"word/footnotes.xml", notes},
              {"word/_rels/footnotes.xml.rels", rels}});
  auto pictureOf = [](TKDNLogParas *AParas) -> TKDNPicture * {
    for (int i = 0; i < AParas->Count(); ++i)
      if (auto *para = dynamic_cast<TKDNLogPara *>(AParas->GetItems(i)))
        for (TKDNGraphicObj *g : GraphicsOf(para))
          if (auto *p = dynamic_cast<TKDNGraphicPicture *>(g)) return p->Picture();
    return nullptr;
  };
  TKDNPicture *body = pictureOf(doc.Doc.Paras());
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->Target(), u"media/body.png");
  ASSERT_NE(doc.Doc.Headers()->Default_(), nullptr);
  TKDNPicture *inHeader = pictureOf(doc.Doc.Headers()->Default_()->Paras());
  ASSERT_NE(inHeader, nullptr);
  EXPECT_EQ(inHeader->Target(), u"media/note.gif");
  TKDNPicture *inNote = pictureOf(doc.Doc.Footnotes()->Paras());
  ASSERT_NE(inNote, nullptr);
  EXPECT_EQ(inNote, inHeader);
}

// Paragraph frames keep the file's values (twips and choices), absent ones unset; a run's
// formatting change becomes a revision of its properties holding the earlier ones.
TEST(DocxReadDrawings, FramesAndRunFormatChanges) {
  Loaded doc(P(R_("Drop"),
               "<w:framePr w:dropCap=\"drop\" w:lines=\"3\" w:wrap=\"around\" w:vAnchor=\"text\" "
               "w:hAnchor=\"page\" w:x=\"1440\" w:hSpace=\"72\" w:anchorLock=\"1\"/>") +
             P(R_("plain")) +
             P("<w:r><w:rPr><w:b/><w:rPrChange w:id=\"9\" w:author=\"Ann\" w:date=\"2020-01-02T03:04:05Z\">"
               "<w:rPr><w:i/><w:sz w:val=\"30\"/></w:rPr></w:rPrChange></w:rPr><w:t>changed</w:t></w:r>"));
  EXPECT_EQ(doc.Text(), "Dropplain\nchanged\n");  // the drop cap starts the paragraph it drops into
  TKDNParaFrame *frame = doc.Para(0)->Frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->FDropCap, wml::stdcDrop);
  EXPECT_EQ(frame->FLines, 3);
  EXPECT_EQ(frame->FX, 1440);
  EXPECT_EQ(frame->FHSpace, 72);
  EXPECT_EQ(frame->FW, TKDNParaFrame::KDN_FRAME_UNSET);
  EXPECT_EQ(frame->FY, TKDNParaFrame::KDN_FRAME_UNSET);
  EXPECT_EQ(frame->FWrap, wml::stwAround);
  EXPECT_EQ(frame->FHAnchor, wml::sthaPage);
  EXPECT_EQ(frame->FAnchorLock, 1);
  EXPECT_EQ(doc.Para(1)->Frame(), nullptr);

  TKDNCharRun *run = doc.Para(2)->Runs()->GetItems(0);
  ASSERT_NE(run->CHPX(), nullptr);
  EXPECT_TRUE(run->CHPX()->GetBold());
  TKDNRevisionDataCHPX *revision = run->CHPX()->GetRevision();
  ASSERT_NE(revision, nullptr);
  EXPECT_EQ(revision->FRevType, artFormatCHPX);
  EXPECT_EQ(revision->FId, 9);
  EXPECT_EQ(revision->FAuthor, u"Ann");
  EXPECT_GT(revision->FDate, 0);
  ASSERT_NE(revision->FCHPX, nullptr);
  EXPECT_TRUE(revision->FCHPX->GetItalic());
  EXPECT_DOUBLE_EQ(revision->FCHPX->GetSize(), 15);
}

// Form fields: text input, check box and drop-down list with their data, the text input's result
// as its shown text; a field whose end lies in another paragraph keeps its result as text.
TEST(DocxReadDrawings, FormFields) {
  auto field = [](const std::string &AData, const std::string &AResult) {
    return "<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData>" + AData +
           "</w:ffData></w:fldChar></w:r><w:r><w:instrText> FORMTEXT </w:instrText></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
           AResult + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  };
  const std::string text = field(
      "<w:name w:val=\"Who\"/><w:enabled/><w:calcOnExit w:val=\"1\"/><w:helpText w:type=\"text\" w:val=\"help\"/>"
      "<w:statusText w:type=\"text\" w:val=\"status\"/><w:textInput><w:type w:val=\"number\"/>"
      "<w:default w:val=\"0\"/><w:maxLength w:val=\"8\"/><w:format w:val=\"0.00\"/></w:textInput>",
      R_("John", "<w:b/>"));
  const std::string check = field(
      "<w:name w:val=\"Ok\"/><w:checkBox><w:size w:val=\"20\"/><w:default w:val=\"0\"/><w:checked/></w:checkBox>", "");
  const std::string list = field(
      "<w:name w:val=\"Pick\"/><w:ddList><w:result w:val=\"1\"/><w:default w:val=\"2\"/>"
      "<w:listEntry w:val=\"one\"/><w:listEntry w:val=\"two\"/><w:listEntry w:val=\"three\"/></w:ddList>",
      "");
  Loaded doc(P(R_("Name: ") + text + R_(" end")) + P(check + list) +
             P(R_("a") +
               "<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"Split\"/><w:textInput/>"
               "</w:ffData></w:fldChar></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
               R_("first")) +
             P(R_("second") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"));
  auto fieldsOf = [](TKDNLogPara *APara) {
    std::vector<TKDNComplexField *> out;
    for (int i = 0; i < APara->Runs()->Count(); ++i)
      if (auto *l = dynamic_cast<TKDNCharRunLinked *>(APara->Runs()->GetItems(i)))
        if (auto *f = dynamic_cast<TKDNComplexField *>(l->FField); f && l->FOwnsField) out.push_back(f);
    return out;
  };
  std::vector<TKDNComplexField *> first = fieldsOf(doc.Para(0));
  ASSERT_EQ(first.size(), 1u);
  TKDNComplexField *who = first[0];
  EXPECT_EQ(who->Type_(), acftFormText);
  EXPECT_EQ(who->Name(), u"Who");
  EXPECT_TRUE(who->CalcOnExit());
  EXPECT_TRUE(who->Enabled());
  EXPECT_EQ(who->HelpText(), u"help");
  EXPECT_EQ(who->StatusText(), u"status");
  EXPECT_EQ(who->AsText()->MaxLength(), 8);
  EXPECT_EQ(who->AsText()->Format(), u"0.00");
  EXPECT_EQ(who->AsText()->Default_(), u"0");
  EXPECT_EQ(who->AsText()->TextType(), acfttNumber);
  EXPECT_EQ(StringToUTF8(who->PlainText()), "John");
  std::vector<TKDNComplexField *> second = fieldsOf(doc.Para(1));
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0]->Type_(), acftFormCheckBox);
  EXPECT_TRUE(second[0]->AsCheckBox()->Checked());
  EXPECT_FALSE(second[0]->AsCheckBox()->Default_());
  EXPECT_DOUBLE_EQ(second[0]->AsCheckBox()->Size(), 10);
  EXPECT_EQ(second[1]->Type_(), acftFormList);
  EXPECT_EQ(second[1]->AsComboBox()->Values()->Count(), 3);
  EXPECT_EQ(second[1]->AsComboBox()->Result(), 1);
  EXPECT_EQ(second[1]->AsComboBox()->Default_(), 2);
  EXPECT_EQ(second[1]->AsComboBox()->Text(), u"two");
  EXPECT_TRUE(fieldsOf(doc.Para(2)).empty());
  const std::string all = doc.Text();
  EXPECT_NE(all.find("Name: John end\n"), std::string::npos) << all;
  EXPECT_NE(all.find("afirst\nsecond\n"), std::string::npos) << all;
}

// A w:pict given as XML text becomes the paragraph's graphic with its text box; text that holds
// no shape, or broken XML, gives nothing.
TEST(DocxReadDrawings, ShapeFromXmlText) {
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNLogPara *para = doc.Paras()->AppendPara();
  TKDNGraphicObj *obj = KDNReadXmlDefaultShape(
      &doc, para,
      u"<w:pict><v:roundrect arcsize=\"10%\" style=\"width:30pt;height:20pt\" fillcolor=\"navy\">"
      u"<v:textbox><w:txbxContent><w:p><w:r><w:t>note</w:t></w:r></w:p></w:txbxContent></v:textbox>"
      u"</v:roundrect></w:pict>");
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->Type_(), agtRoundRect);
  EXPECT_EQ(static_cast<TKDNGraphicRoundRect *>(obj)->FFillColor, 0x000080u);
  EXPECT_DOUBLE_EQ(obj->FWidth, 30);
  ASSERT_EQ(GraphicsOf(para).size(), 1u);
  EXPECT_EQ(GraphicsOf(para)[0], obj);
  EXPECT_EQ(TextBoxText(obj), "note\n");
  EXPECT_EQ(KDNReadXmlDefaultShape(&doc, para, u"<w:pict/>"), nullptr);
  EXPECT_EQ(KDNReadXmlDefaultShape(&doc, para, u"<w:t>text</w:t>"), nullptr);
  EXPECT_EQ(KDNReadXmlDefaultShape(&doc, para, u"<w:pict><v:rect"), nullptr);
  EXPECT_EQ(GraphicsOf(para).size(), 1u);
}

// The members of a DrawingML group (nested groups too) become objects of their own, sized and
// placed by the group's transforms; a text box in a group keeps its text.
TEST(DocxReadDrawings, DrawingMLGroups) {
  const std::string png = kdn::test::ReadFileBytes(kdn::test::DataFile("images/rgb.png"));
  auto xfrm = [](const std::string &ATag, int AX, int AY, int ACx, int ACy, const std::string &AChild = "") {
    return "<a:" + ATag + "><a:off x=\"" + std::to_string(AX) + "\" y=\"" + std::to_string(AY) + "\"/><a:ext cx=\"" +
           std::to_string(ACx) + "\" cy=\"" + std::to_string(ACy) + "\"/>" + AChild + "</a:" + ATag + ">";
  };
  const std::string picture = "<pic:pic xmlns:pic=\"" + PicUri +
                              "\"><pic:nvPicPr><pic:cNvPr id=\"0\" name=\"p\"/><pic:cNvPicPr/></pic:nvPicPr>"
                              "<pic:blipFill><a:blip r:embed=\"rIdImg\"/></pic:blipFill><pic:spPr>" +
                              xfrm("xfrm", 0, 0, 1000, 500) + "</pic:spPr></pic:pic>";
  const std::string box = "<wps:wsp><wps:cNvSpPr txBox=\"1\"/><wps:spPr>" + xfrm("xfrm", 0, 500, 1000, 500) +
                          "<a:prstGeom prst=\"rect\"/></wps:spPr><wps:txbx>" + TxbxContent("caption") +
                          "</wps:txbx><wps:bodyPr/></wps:wsp>";
  // The inner group doubles its members: its 500 x 250 space fills 1000 x 500 of the outer one.
  const std::string inner =
      "<wpg:grpSp><wpg:grpSpPr>" +
      xfrm("xfrm", 1000, 0, 1000, 500, "<a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"500\" cy=\"250\"/>") +
      "</wpg:grpSpPr><wps:wsp><wps:cNvSpPr/><wps:spPr>" + xfrm("xfrm", 250, 0, 250, 250) +
      "<a:prstGeom prst=\"ellipse\"/></wps:spPr><wps:bodyPr/></wps:wsp></wpg:grpSp>";
  // The outer group's 2000 x 1000 space is the drawing's 200 x 100 points.
  const std::string group =
      "<wpg:wgp xmlns:wpg=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\" xmlns:wps=\"" + WpsUri +
      "\"><wpg:cNvGrpSpPr/><wpg:grpSpPr>" +
      xfrm("xfrm", 0, 0, 2000, 1000, "<a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"2000\" cy=\"1000\"/>") +
      "</wpg:grpSpPr>" + picture + box + inner + "</wpg:wgp>";
  const std::string drawing =
      Drawing(false, "behindDoc=\"1\"",
              "<wp:positionH relativeFrom=\"page\"><wp:posOffset>127000</wp:posOffset>"
              "</wp:positionH><wp:positionV relativeFrom=\"page\"><wp:posOffset>254000"
              "</wp:posOffset></wp:positionV>",
              "<wp:wrapNone/>", "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup", group,
              "cx=\"2540000\" cy=\"1270000\"");
  Loaded doc(P(R_("g") + drawing), Rel("rIdImg", "image", "media/image1.png"), {{"word/media/image1.png", png}});
  std::vector<TKDNGraphicObj *> graphics = GraphicsOf(doc.Para(0));
  ASSERT_EQ(graphics.size(), 3u);
  const struct {
    int Kind;
    double Left, Top, Width, Height;
  } want[] = {{agtPicture, 10, 20, 100, 50}, {agtShape, 10, 70, 100, 50}, {agtEllipse, 160, 20, 50, 50}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(graphics[i]->Type_(), want[i].Kind);
    EXPECT_EQ(graphics[i]->FWrap, agowBehind);
    EXPECT_DOUBLE_EQ(graphics[i]->FPosLeft, want[i].Left);
    EXPECT_DOUBLE_EQ(graphics[i]->FPosTop, want[i].Top);
    EXPECT_DOUBLE_EQ(graphics[i]->FWidth, want[i].Width);
    EXPECT_DOUBLE_EQ(graphics[i]->FHeight, want[i].Height);
  }
  EXPECT_EQ(TextBoxText(graphics[1]), "caption\n");
}

// Sizes, offsets and numbers beyond any page are cut to what a page can hold; a barcode larger
// than any canvas is read as its picture.
TEST(DocxReadDrawings, OversizedValuesAreCut) {
  const std::string png = kdn::test::ReadFileBytes(kdn::test::DataFile("images/rgb.png"));
  const std::string huge(400, '9');
  Loaded doc(P(Pict("<v:rect style=\"width:" + huge + "pt;height:1e400pt;margin-left:-" + huge + "pt;z-index:" + huge +
                    ";rotation:" + huge + "\"/>") +
               Drawing(true, "", "", "", PicUri, PicGraphic("KDNBarcode+Code128B+10+1", "rIdImg"),
                       "cx=\"2147483000\" cy=\"2147483000\"")),
             Rel("rIdImg", "image", "media/image1.png"), {{"word/media/image1.png", png}});
  std::vector<TKDNGraphicObj *> graphics = GraphicsOf(doc.Para(0));
  ASSERT_EQ(graphics.size(), 2u);
  for (TKDNGraphicObj *g : graphics) {
    EXPECT_LE(g->FWidth, 100000);
    EXPECT_LE(g->FHeight, 100000);
    EXPECT_GE(g->FPosLeft, -100000);
  }
  EXPECT_TRUE(std::isfinite(static_cast<TKDNGraphicRotate *>(graphics[0])->Angle()));
  EXPECT_EQ(graphics[1]->Type_(), agtPicture);
}

// The shapes of a VML group become objects of their own, wrapped as the group is and placed by
// the group's coordinates; a member's text box keeps its text.
TEST(DocxReadDrawings, VmlGroups) {
  Loaded doc(P(R_("g") + Pict("<v:group style=\"position:absolute;margin-left:10pt;margin-top:20pt;width:200pt;"
                              "height:100pt;z-index:5\" coordorigin=\"100,100\" coordsize=\"2000,1000\">"
                              "<v:rect style=\"position:absolute;left:100;top:100;width:1000;height:500\">"
                              "<v:textbox>" +
                              TxbxContent("grouped") +
                              "</v:textbox></v:rect>"
                              "<v:oval style=\"position:absolute;left:1100;top:600;width:500;height:500\"/>"
                              "<w10:wrap type=\"none\"/></v:group>")));
  std::vector<TKDNGraphicObj *> graphics = GraphicsOf(doc.Para(0));
  ASSERT_EQ(graphics.size(), 2u);
  const struct {
    int Kind;
    double Left, Top, Width, Height;
  } want[] = {{agtRectangle, 10, 20, 100, 50}, {agtEllipse, 110, 70, 50, 50}};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(graphics[i]->Type_(), want[i].Kind);
    EXPECT_EQ(graphics[i]->FWrap, agowInFront);
    EXPECT_EQ(graphics[i]->FZIndex, 5);
    EXPECT_DOUBLE_EQ(graphics[i]->FPosLeft, want[i].Left);
    EXPECT_DOUBLE_EQ(graphics[i]->FPosTop, want[i].Top);
    EXPECT_DOUBLE_EQ(graphics[i]->FWidth, want[i].Width);
    EXPECT_DOUBLE_EQ(graphics[i]->FHeight, want[i].Height);
  }
  EXPECT_EQ(TextBoxText(graphics[0]), "grouped\n");
}

// A VML shape or group placed on the page that says nothing of wrapping floats in front of the
// text, or behind it below stacking order 0, so a group's text boxes stand where the group puts
// them instead of flowing in the line; a shape placed in the text stays there. A floating shape
// keeps how it floats through a save (before: a rectangle's wrap was dropped, so a text box that
// text flowed around came back lying in front of it).
TEST(DocxReadDrawings, VmlShapesPlacedOnThePageFloat) {
  const std::string place = "position:absolute;margin-left:144pt;margin-top:216pt;width:216pt;height:144pt";
  const std::string box = "<v:textbox>" + TxbxContent("boxed") + "</v:textbox>";
  auto group = [&](const std::string &AStyle, const std::string &AWrap) {
    return "<v:group style=\"" + place + AStyle +
           "\" coordorigin=\"0,0\" coordsize=\"1000,1000\"><v:rect style=\"position:absolute;left:0;top:0;"
           "width:1000;height:500\">" +
           box + "</v:rect><v:rect style=\"position:absolute;left:0;top:500;width:500;height:500\">" + box +
           "</v:rect>" + AWrap + "</v:group>";
  };
  const struct {
    const char *Name;
    std::string Vml;
    TKDNGrObjWrap Wrap;  // of every graphic made
  } cases[] = {
      {"rectangle without wrap", "<v:rect style=\"" + place + "\">" + box + "</v:rect>", agowInFront},
      {"rectangle without wrap below 0", "<v:rect style=\"" + place + ";z-index:-5\">" + box + "</v:rect>",
       agowBehind},
      {"group without wrap", group(";z-index:1", ""), agowInFront},
      {"group without wrap below 0", group(";z-index:-1", ""), agowBehind},
      {"group wrapped square", group("", "<w10:wrap type=\"square\"/>"), agow_ParaLeft},
      {"rectangle wrapped square", "<v:rect style=\"" + place + "\">" + box + "<w10:wrap type=\"square\"/></v:rect>",
       agow_ParaLeft},
      {"rectangle wrapped none", "<v:rect style=\"" + place + "\">" + box + "<w10:wrap type=\"none\"/></v:rect>",
       agowInFront},
      {"rectangle not placed", "<v:rect style=\"width:72pt;height:36pt\">" + box + "</v:rect>", agowInLine},
      {"rectangle placed in the line",
       "<v:rect style=\"position:absolute;width:9pt;height:9pt;mso-position-horizontal:absolute;"
       "mso-position-horizontal-relative:char;mso-position-vertical:absolute;mso-position-vertical-relative:line\">" +
           box + "</v:rect>",
       agowInLine},
  };
  // Unedited, a shape goes back as read (its wrap as the file gave it); edited (its fill), it is
  // written from the model with a wrap that says how it floats.
  for (const auto &c : cases)
    for (const bool edited : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (edited ? ", edited" : ""));
      Loaded doc(P(R_("body") + Pict(c.Vml)));
      std::vector<TKDNGraphicObj *> graphics = GraphicsOf(doc.Para(0));
      ASSERT_FALSE(graphics.empty());
      for (TKDNGraphicObj *g : graphics) {
        EXPECT_EQ(g->FWrap, c.Wrap);
        EXPECT_EQ(TextBoxText(g), "boxed\n");
        if (auto *rot = dynamic_cast<TKDNGraphicRotate *>(g); rot && edited) rot->FFillColor = 0xFFFF00;
      }
      EXPECT_EQ(doc.Para(0)->Graphics() != nullptr, c.Wrap != agowInLine);
      if (c.Wrap == agowInLine) continue;
      TMemoryStream saved;
      TKDNWriteDOCX(&doc.Doc).SaveToStream(&saved);
      const std::string xml = kdn::test::PartText(saved, "word/document.xml");
      auto count = [](const std::string &AText, const std::string &AWhat) {
        size_t n = 0;
        for (size_t at = AText.find(AWhat); at != std::string::npos; at = AText.find(AWhat, at + 1)) ++n;
        return n;
      };
      if (edited)
        EXPECT_NE(xml.find(c.Wrap == agow_ParaLeft ? "<w10:wrap type=\"square\"/>" : "<w10:wrap type=\"none\"/>"),
                  std::string::npos)
            << xml;
      else
        EXPECT_EQ(count(xml, "<w10:wrap"), count(c.Vml, "<w10:wrap")) << xml;
      saved.SetPosition(0);
      TKDNErrorManager errors;
      TKDNLogDocEditor again{aldtMain, &errors, nullptr};
      TKDNReadDOCX(&again).LoadFromStream(&saved);
      std::vector<TKDNGraphicObj *> read = GraphicsOf(dynamic_cast<TKDNLogPara *>(again.Paras()->GetItems(0)));
      ASSERT_EQ(read.size(), graphics.size()) << xml;
      for (TKDNGraphicObj *g : read) {
        EXPECT_EQ(g->FWrap, c.Wrap) << xml;
        EXPECT_EQ(TextBoxText(g), "boxed\n");
      }
    }
}

// Alternate content whose choice the document does not show falls back on its fallback picture,
// in every story: a choice that requires a namespace the reader does not know (passed over as it
// is read), and a shape the model cannot draw (an outline of its own, read and found to make
// nothing). A choice the model shows is read alone. A save keeps the whole alternate content
// (outside the notes).
TEST(DocxReadDrawings, AFallbackStandsInForAChoiceNotShown) {
  const std::string mc = "http://schemas.openxmlformats.org/markup-compatibility/2006";
  const std::string ext = "cx=\"762000\" cy=\"381000\"";  // 60 x 30 pt
  // The w:drawing of a graphic, without the run around it.
  auto drawingOf = [&](const std::string &AUri, const std::string &AGraphic) {
    const std::string run = Drawing(true, "", "", "", AUri, AGraphic, ext);
    return run.substr(5, run.size() - 11);
  };
  const std::string dmlPicture = drawingOf(PicUri, PicGraphic("logo", "rIdLogo"));
  const std::string vmlPicture = "<w:pict " + VmlNs +
                                 "><v:shape style=\"width:60pt;height:30pt\"><v:imagedata r:id=\"rIdLogo\" "
                                 "o:title=\"\"/></v:shape></w:pict>";
  const std::string later = drawingOf("urn:x-later", "<xl:thing xmlns:xl=\"urn:x-later\"/>");
  const std::string outline =
      drawingOf(WpsUri, Wsp("<a:custGeom><a:pathLst/></a:custGeom><a:solidFill><a:srgbClr val=\"00A000\"/>"
                            "</a:solidFill>",
                            "<wps:bodyPr/>"));
  const std::string rect = drawingOf(WpsUri, Wsp("<a:prstGeom prst=\"rect\"/>", "<wps:bodyPr/>"));
  auto alternate = [&](const std::string &ARequires, const std::string &AChoice, const std::string &AFallback) {
    return "<w:r><mc:AlternateContent xmlns:mc=\"" + mc + "\"><mc:Choice xmlns:xl=\"urn:x-later\" Requires=\"" +
           ARequires + "\">" + AChoice + "</mc:Choice><mc:Fallback>" + AFallback +
           "</mc:Fallback></mc:AlternateContent></w:r>";
  };
  const struct {
    const char *Name;
    std::string Run;
    TKDNGraphicType Type;
    const char *Kept;  // what the saved package keeps of the choice; empty: the choice is not kept whole
  } kinds[] = {
      {"a namespace not known", alternate("xl", later, dmlPicture), agtPicture, "urn:x-later"},
      {"a shape not drawn", alternate("wps", outline, vmlPicture), agtPicture, "a:custGeom"},
      {"a shape drawn", alternate("wps", rect, dmlPicture), agtRectangle, ""},
  };
  const std::string png = kdn::test::ReadFileBytes(kdn::test::DataFile("images/rgb.png"));
  const std::string logo = Rel("rIdLogo", "image", "media/logo.png");
  const char *stories[] = {"body", "header", "footer", "footnote", "text box"};
  for (const auto &k : kinds)
    for (const std::string story : stories) {
      SCOPED_TRACE(std::string(k.Name) + " in the " + story);
      auto storyPart = [&](const std::string &ATag, const std::string &AInner) {
        return "<w:" + ATag + " " + kdn::test::NS + ">" + AInner + "</w:" + ATag + ">";
      };
      const std::string plain = P(R_("text"));
      const std::string withGraphic = P(R_("logo ") + k.Run);
      std::string body = story == "body" ? withGraphic : plain;
      if (story == "footnote") body = P(R_("noted") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>");
      if (story == "text box")
        body = P(Pict("<v:shape style=\"width:200pt;height:80pt\"><v:textbox><w:txbxContent>" + withGraphic +
                      "</w:txbxContent></v:textbox></v:shape>"));
      body +=
          "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/>"
          "<w:footerReference w:type=\"default\" r:id=\"rIdF\"/></w:sectPr>";
      const kdn::test::Parts parts = {
          {"word/header1.xml", storyPart("hdr", story == "header" ? withGraphic : plain)},
          {"word/footer1.xml", storyPart("ftr", story == "footer" ? withGraphic : plain)},
          {"word/footnotes.xml",
           storyPart("footnotes",
                     "<w:footnote w:id=\"1\">" + (story == "footnote" ? withGraphic : plain) + "</w:footnote>")},
          {"word/_rels/header1.xml.rels", kdn::test::Rels(logo)},
          {"word/_rels/footer1.xml.rels", kdn::test::Rels(logo)},
          {"word/_rels/footnotes.xml.rels", kdn::test::Rels(logo)},
          {"word/media/logo.png", png}};
      Loaded doc(body,
                 logo + Rel("rIdH", "header", "header1.xml") + Rel("rIdF", "footer", "footer1.xml") +
                     Rel("rIdN", "footnotes", "footnotes.xml"),
                 parts);
      TKDNLogParas *paras = story == "body"                    ? doc.Doc.Paras()
                            : story == "header"                ? doc.Doc.Headers()->Default_()->Paras()
                            : story == "footer"                ? doc.Doc.Footers()->Default_()->Paras()
                            : story == "footnote"              ? doc.Doc.Footnotes()->Paras()
                            : doc.Doc.TextBoxes()->Count() > 0 ? doc.Doc.TextBoxes()->GetItems(0)->Paras()
                                                               : nullptr;
      ASSERT_NE(paras, nullptr);
      std::vector<TKDNGraphicObj *> graphics;
      for (int i = 0; i < paras->Count(); ++i)
        if (auto *para = dynamic_cast<TKDNLogPara *>(paras->GetItems(i)))
          for (TKDNGraphicObj *g : GraphicsOf(para)) graphics.push_back(g);
      ASSERT_EQ(graphics.size(), 1u);
      EXPECT_EQ(graphics[0]->Type_(), k.Type);
      EXPECT_DOUBLE_EQ(graphics[0]->FWidth, 60);
      EXPECT_DOUBLE_EQ(graphics[0]->FHeight, 30);
      if (auto *pict = dynamic_cast<TKDNGraphicPicture *>(graphics[0])) {
        ASSERT_NE(pict->Picture(), nullptr);
        EXPECT_EQ(StringToUTF8(pict->Picture()->Target()), "media/logo.png");
      }
      // Notes keep the picture for a save, not the whole alternate content (drawings kept whole are
      // written with relationships of the main document or a header or footer only).
      if (!*k.Kept || story == "footnote") continue;
      TMemoryStream saved;
      TKDNWriteDOCX(&doc.Doc).SaveToStream(&saved);
      std::string xml;
      for (const auto &[name, data] : kdn::test::PackageEntries(saved))
        if (name.ends_with(".xml")) xml += data;
      EXPECT_NE(xml.find(k.Kept), std::string::npos) << xml;
      EXPECT_NE(xml.find("Fallback>"), std::string::npos) << xml;
    }
}

// Alternate content whose choice needs what the document cannot draw (a chart of the newer kind, a
// classic chart) shows its fallback picture, DrawingML or VML, at the fallback's size; a choice the
// reader can take (a shape) is read, its fallback not. The fixture's script names LibreOffice's
// rendering of the same file (the two fallback pictures and the shape).
TEST(DocxReadDrawings, ChartsShowTheirFallbackPicture) {
  TKDNErrorManager errors;
  TKDNLogDocEditor doc{aldtMain, &errors, nullptr};
  TKDNReadDOCX(&doc).LoadFromFile(UTF8ToString(kdn::test::DataFile("docx-fallback/chart-fallback.docx").string()));
  ASSERT_EQ(doc.Paras()->Count(), 3);
  const struct {
    TKDNGraphicType Type;
    double Width, Height;
    const char *Target;  // of the picture shown; empty for a shape
  } expected[] = {
      {agtPicture, 144, 72, "media/red.png"}, {agtPicture, 108, 54, "media/blue.png"}, {agtRectangle, 90, 45, ""}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    auto *para = dynamic_cast<TKDNLogPara *>(doc.Paras()->GetItems(i));
    ASSERT_NE(para, nullptr);
    std::vector<TKDNGraphicObj *> graphics = GraphicsOf(para);
    ASSERT_EQ(graphics.size(), 1u);
    EXPECT_EQ(graphics[0]->Type_(), expected[i].Type);
    EXPECT_DOUBLE_EQ(graphics[0]->FWidth, expected[i].Width);
    EXPECT_DOUBLE_EQ(graphics[0]->FHeight, expected[i].Height);
    if (auto *pict = dynamic_cast<TKDNGraphicPicture *>(graphics[0])) {
      ASSERT_NE(pict->Picture(), nullptr);
      EXPECT_EQ(StringToUTF8(pict->Picture()->Target()), expected[i].Target);
    }
  }
}
