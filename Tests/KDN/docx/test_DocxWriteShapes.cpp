// The DOCX writer's shapes, saved and loaded again: floating text boxes keep their place, wrap,
// layer and distances; a shape of the document's own shape type keeps its geometry; a picture
// filling a shape stays the shape's fill.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DocxPackageCheck.h"
#include "DocxReadFixture.h"
#include "DocxRoundTrip.h"
#include "DocxTestSupport.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNGraphicTypes.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::PartText;

namespace {

// Holds the document to save, the one read back, the package between them and its main XML. The
// error managers are declared before the editors that are given their addresses, so they are
// destroyed after them.
struct DocxWriteShapes : ::testing::Test {
  TKDNErrorManager Errors, Errors2;
  std::unique_ptr<TKDNLogDocEditor> Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);
  std::unique_ptr<TKDNLogDocEditor> Again;
  TMemoryStream Pkg;
  std::string Xml;

  // Adds the photo to whatever Doc is at the time, so a test that replaces Doc must call this
  // afterwards. The name set here is what the tests look for in the XML as a title or description.
  TKDNPicture *Png() {
    TKDNPicture *p = test::AddPhoto(*Doc);
    p->SetUserName(u"photo");
    return p;
  }
  // The picture frame type files use for embedded objects' pictures, with its formulas.
  TKDNShapeType *FrameType() {
    TStringList formulas;
    // Order matters, because @n means the result of formula n, counted from 0, and the path below
    // uses @4, @5, @9 and @11. With no line drawn and a pixelWidth of 100, @0 is 0, @1 is 1, @2 is
    // -1 and @3 is -0.5; @4 is then -0.5 * 21600 / 100 = -108, and @9 is -108 + 21600 = 21492. The
    // frame thus lies half a pixel off the 21600 square.
    for (const char16_t *f :
         {u"if lineDrawn pixelLineWidth 0", u"sum @0 1 0", u"sum 0 0 @1", u"prod @2 1 2", u"prod @3 21600 pixelWidth",
          u"prod @3 21600 pixelHeight", u"sum @0 0 1", u"prod @6 1 2", u"prod @7 21600 pixelWidth", u"sum @8 21600 0",
          u"prod @7 21600 pixelHeight", u"sum @10 21600 0"})
      formulas.Add(f);
    TKDNShapeType *type = Doc->ShapeTypes()->Add(&formulas);
    type->SetId(u"_x0000_t75");
    type->SetCoordSize(u"21600,21600");
    type->Path()->SetAsString(u"m@4@5l@4@11@9@11@9@5xe");
    type->SetFilled(false);
    return type;
  }
  // Usable once RoundTrip has filled Again. Gives null when the first item of the loaded document
  // is not a text paragraph.
  TKDNLogPara *ReadPara() { return dynamic_cast<TKDNLogPara *>(Again->Paras()->GetItems(0)); }
  // Saves, loads the package again, and returns the first difference of the two documents.
  std::string RoundTrip() {
    // An empty result means the two documents agree. Xml and Again are left behind for the
    // caller's own checks.
    TKDNWriteDOCX(Doc.get()).SaveToStream(&Pkg);
    EXPECT_EQ(test::DocxPackageFaults(Pkg), "");
    Xml = PartText(Pkg, "word/document.xml");
    // The signature is taken after saving, so anything the save itself changed in Doc would be
    // part of the expected side.
    test::TDocSignature before;
    before.Document(*Doc);
    // Saving has moved the stream on, so it is rewound before loading.
    Pkg.SetPosition(0);
    // The document loaded earlier is destroyed here, and pointers read from it by a previous pass
    // go with it.
    Again = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors2, nullptr);
    TKDNReadDOCX(Again.get()).LoadFromStream(&Pkg);
    test::TDocSignature after;
    after.Document(*Again);
    return test::FirstDifference(before.Lines, after.Lines);
  }
};

TEST_F(DocxWriteShapes, FloatingTextBoxKeepsPlaceWrapLayerAndDistances) {
  struct Case {
    TKDNGrObjWrap Wrap;
    TKDNGrObjHorizPos HorizPos;
    TKDNGrObjVertPos VertPos;
    TKDNGrObjHorizPosRelative HorizRel;
    TKDNGrObjVertPosRelative VertRel;
    const char *Expected;  // in the saved shape
  };
  // One telling fragment of the XML is searched for per row. The row behind the text is known by
  // its negative z-index, which is how VML places a shape under the text; the two rows wrapped at
  // a side both end up as square wrapping, checked through different attributes.
  const Case cases[] = {
      {agowInFront, agohpCenter, agovpBottom, agohprColumn, agovprMargin, "<w10:wrap type=\"none\"/>"},
      {agowBehind, agohpAbsolute, agovpAbsolute, agohprPage, agovprPage, "z-index:-251657216"},
      {agow_ParaLeft, agohpAbsolute, agovpAbsolute, agohprColumn, agovprParagraph, "<w10:wrap type=\"square\"/>"},
      {agow_ParaRight, agohpAbsolute, agovpAbsolute, agohprMargin, agovprParagraph, "mso-wrap-style:square"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Wrap));
    // A fresh document and an empty package for each pass: ReadPara looks at paragraph 0, and
    // bytes of the previous package must not remain in the stream.
    Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);
    Pkg.Clear();
    TKDNGraphicShape *shape = Doc->Paras()->AppendPara(u"body")->AddTextBox();
    ASSERT_NE(shape, nullptr);
    shape->FWidth = 120;
    shape->FHeight = 48;
    // The offset of 36 goes to the shapes in front of and behind the text, the centred one
    // included; the two wrapped at a side stay at 0.
    shape->FPosLeft = c.Wrap == agowInFront || c.Wrap == agowBehind ? 36 : 0;
    shape->FPosTop = 12;
    shape->FWrap = c.Wrap;
    shape->FHorizPos = c.HorizPos;
    shape->FVertPos = c.VertPos;
    shape->FHorizPosRel = c.HorizRel;
    shape->FVertPosRel = c.VertRel;
    // Four different distances, so that a mix-up of two sides cannot pass unseen.
    shape->FOMargLeft = 5;
    shape->FOMargRight = 4;
    shape->FOMargTop = 3;
    shape->FOMargBottom = 2;
    shape->FFilled = false;
    // The text box has a document of its own, whose editor is the owner of TextBox(); its text is
    // added there and not in the main document.
    dynamic_cast<TKDNLogDocEditor *>(shape->TextBox()->Owner())->Paras()->AppendPara(u"inside");
    EXPECT_EQ(RoundTrip(), "") << Xml;
    EXPECT_NE(Xml.find(c.Expected), std::string::npos) << Xml;
    ASSERT_NE(ReadPara()->Graphics(), nullptr);
    auto *read = dynamic_cast<TKDNGraphicShape *>(ReadPara()->Graphics()->Items(0));
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->FFilled);
    EXPECT_DOUBLE_EQ(read->FOMargBottom, 2);
  }
}

TEST_F(DocxWriteShapes, PictureFillIsAnEmbeddedObjectsPictureAndItsTypeIsDeclaredOnce) {
  TKDNShapeType *type = FrameType();
  TKDNPicture *picture = Png();
  TKDNLogPara *p = Doc->Paras()->AppendPara();
  // Two shapes of different width share one type and one picture, so the second has to refer to
  // the type that the first declared.
  for (double width : {80.0, 40.0}) {
    auto shape = std::make_unique<TKDNGraphicShape>(type);
    shape->FWidth = width;
    shape->FHeight = 30;
    shape->FStroked = false;
    // An inline shape stands among the runs like a character, which is why it is looked for in the
    // runs after loading and not in Graphics().
    shape->FWrap = agowInLine;
    shape->SetPicture(picture);
    p->Runs()->AddGraphic(std::move(shape));
  }
  EXPECT_EQ(RoundTrip(), "") << Xml;
  ASSERT_NE(Xml.find("<w:object><v:shapetype id=\"_x0000_t75\""), std::string::npos) << Xml;
  // The assertion above guarantees a match here, so the search from declared + 1 can find nothing
  // but a second declaration.
  const size_t declared = Xml.find("<v:shapetype");
  EXPECT_EQ(Xml.find("<v:shapetype", declared + 1), std::string::npos) << Xml;
  // The path was given without separators, and the writer puts commas between the parameters: @4@5
  // comes out as @4,@5.
  EXPECT_NE(Xml.find("path=\"m@4,@5l@4,@11,@9,@11,@9,@5xe\""), std::string::npos) << Xml;
  EXPECT_NE(Xml.find("<v:f eqn=\"prod @2 1 2\"/>"), std::string::npos) << Xml;
  // The closing tag directly after this formula shows that it is the last of the twelve and that
  // their order was kept.
  EXPECT_NE(Xml.find("<v:f eqn=\"sum @10 21600 0\"/></v:formulas>"), std::string::npos) << Xml;
  EXPECT_NE(Xml.find("<v:imagedata o:title=\"photo\" r:id=\"rId"), std::string::npos) << Xml;
  // Both read back as shapes of the one type, filled with the one picture.
  int shapes = 0;
  TKDNLogPara *read = ReadPara();
  ASSERT_NE(read, nullptr);
  // Other runs are passed over, and the count checked after the loop keeps the test from passing
  // when no shape was found.
  for (int i = 0; i < read->Count(); ++i)
    if (auto *g = dynamic_cast<TKDNCharRunGraphic *>(read->GetItems(i)))
      if (auto *s = dynamic_cast<TKDNGraphicShape *>(g->Graphic())) {
        ++shapes;
        ASSERT_NE(s->Picture(), nullptr);
        EXPECT_EQ(s->ShapeType()->Id(), u"_x0000_t75");
        EXPECT_EQ(s->ShapeType()->FormulaCount(), 12);
        EXPECT_FALSE(s->FStroked);
      }
  EXPECT_EQ(shapes, 2);
}

// The names a shape formula may use are kept as files write them, mixed case included.
TEST_F(DocxWriteShapes, ShapeFormulaNamesAreWrittenBackAsRead) {
  const char16_t *names[] = {u"width",     u"height",     u"xcenter",        u"ycenter",    u"xlimo",
                             u"ylimo",     u"hasFill",    u"hasStroke",      u"emuWidth",   u"emuHeight",
                             u"emuWidth2", u"emuHeight2", u"pixelLineWidth", u"pixelWidth", u"pixelHeight"};
  TStringList formulas;
  // Each name sits in a formula of the same form, such as "sum width 0 1". The path below refers
  // to no formula, so it is their text that is tested and not their values.
  for (const char16_t *name : names) formulas.Add(u"sum " + String(name) + u" 0 1");
  TKDNShapeType *type = Doc->ShapeTypes()->Add(&formulas);
  type->SetId(u"_x0000_t4");
  type->SetCoordSize(u"21600,21600");
  type->Path()->SetAsString(u"m,l,21600r21600,l21600,xe");
  auto shape = std::make_unique<TKDNGraphicShape>(type);
  shape->FWidth = 50;
  shape->FHeight = 50;
  shape->FWrap = agowInFront;
  Doc->Paras()->AppendPara(u"body")->AddGraphic(std::move(shape));
  EXPECT_EQ(RoundTrip(), "") << Xml;
  for (const char16_t *name : names)
    EXPECT_NE(Xml.find("<v:f eqn=\"sum " + StringToUTF8(name) + " 0 1\"/>"), std::string::npos) << StringToUTF8(name);
}

TEST_F(DocxWriteShapes, FloatingShapeOfTheDocumentsTypeKeepsItsGeometryWithoutText) {
  TStringList formulas;
  // #0 stands for the first adjust value, so this formula yields the 5400 set below.
  formulas.Add(u"val #0");
  TKDNShapeType *type = Doc->ShapeTypes()->Add(&formulas);
  type->SetId(u"_x0000_t4");
  type->SetCoordSize(u"21600,21600");
  // A diamond with its zeros left out: "m10800,l,10800" means 10800,0 and then 0,10800. The writer
  // spells the zeros out, as the path expected below shows.
  type->Path()->SetAsString(u"m10800,l,10800,10800,21600,21600,10800xe");
  type->Adjust()->SetAsString(u"5400");
  auto owned = std::make_unique<TKDNGraphicShape>(type);
  TKDNGraphicShape *shape = owned.get();
  shape->FWidth = 50;
  shape->FHeight = 50;
  shape->FPosLeft = 100;
  shape->FPosTop = 20;
  shape->FWrap = agowInFront;
  shape->FFillColor = 0x00FF00;
  Doc->Paras()->AppendPara(u"body")->AddGraphic(std::move(owned));
  EXPECT_EQ(RoundTrip(), "") << Xml;
  EXPECT_NE(Xml.find("<v:shapetype id=\"_x0000_t4\" path=\"m10800,0l0,10800,10800,21600,21600,10800xe\" adj=\"5400\""),
            std::string::npos)
      << Xml;
  EXPECT_NE(Xml.find("<v:f eqn=\"val #0\"/>"), std::string::npos) << Xml;
  EXPECT_NE(Xml.find("type=\"#_x0000_t4\""), std::string::npos) << Xml;
  // No text was added to the shape, so no text box may appear in the XML.
  EXPECT_EQ(Xml.find("<v:textbox"), std::string::npos) << Xml;
  ASSERT_NE(ReadPara()->Graphics(), nullptr);
  auto *read = dynamic_cast<TKDNGraphicShape *>(ReadPara()->Graphics()->Items(0));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->ShapeType()->Path()->Count(), type->Path()->Count());
  // The mask drops the top byte and compares the 24 colour bits. Pure green reads the same with
  // red and blue exchanged, so this says nothing about their order.
  EXPECT_EQ(read->FFillColor & 0xFFFFFF, 0x00FF00u);
}

// The description a picture is saved with is its name again when loaded.
TEST_F(DocxWriteShapes, PictureDescriptionIsItsNameAgain) {
  auto *g = static_cast<TKDNGraphicPicture *>(Doc->Paras()->AppendPara()->Runs()->AddGraphic(Png())->Graphic());
  g->FWidth = 40;
  g->FHeight = 20;
  // Called for the Xml and Again it fills; the difference it returns is not part of this test.
  RoundTrip();
  EXPECT_NE(Xml.find("descr=\"photo\""), std::string::npos) << Xml;
  TKDNLogPara *read = ReadPara();
  ASSERT_NE(read, nullptr);
  auto *run = dynamic_cast<TKDNCharRunGraphic *>(read->GetItems(0));
  ASSERT_NE(run, nullptr);
  auto *picture = dynamic_cast<TKDNGraphicPicture *>(run->Graphic());
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(picture->Picture(), nullptr);
  EXPECT_EQ(StringToUTF8(picture->Picture()->UserName()), "photo");
}

// A shape that says nothing of its stroke or fill takes its shape type's, which the writer then
// states on the shape: an embedded object's picture gains no frame.
TEST(DocxReadShapes, StrokeAndFillUnsaidOnTheShapeAreTheShapeTypes) {
  // The type turns both fill and stroke off, so a shape that takes over its values differs visibly
  // from one that states "t".
  const std::string type =
      "<v:shapetype id=\"_x0000_t75\" coordsize=\"21600,21600\" path=\"m,l,21600r21600,l21600,xe\" "
      "filled=\"f\" stroked=\"f\"/>";
  auto shape = [](const std::string &AAttributes) {
    return "<v:shape type=\"#_x0000_t75\" style=\"position:absolute;width:20pt;height:10pt\" " + AAttributes +
           "><w10:wrap type=\"none\"/></v:shape>";
  };
  // The first paragraph's shape leaves both attributes out and the second sets them. Both
  // paragraphs declare the type under the same id.
  test::Loaded doc(test::P("<w:r><w:pict>" + type + shape("") + "</w:pict></w:r>") +
                   test::P("<w:r><w:pict>" + type + shape("stroked=\"t\" filled=\"t\"") + "</w:pict></w:r>"));
  for (int i : {0, 1}) {
    SCOPED_TRACE(i);
    ASSERT_NE(doc.Para(i), nullptr);
    ASSERT_NE(doc.Para(i)->Graphics(), nullptr);
    auto *read = dynamic_cast<TKDNGraphicShape *>(doc.Para(i)->Graphics()->Items(0));
    ASSERT_NE(read, nullptr);
    // Paragraph 0 must show the type's false, paragraph 1 the shape's own true.
    EXPECT_EQ(read->FStroked, i == 1);
    EXPECT_EQ(read->FFilled, i == 1);
  }
}

}  // namespace
