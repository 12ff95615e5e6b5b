// The DOCX writer's pictures: extents, rotation, crop, floating positions, barcode names and
// canvases without stored bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "DocxPackageCheck.h"
#include "DocxTestSupport.h"
#include "TestSupport.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNGraphicTypes.h"
#include "foundation/KDNReadWriteZIP5.h"
#include "foundation/KDNZip5.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNBarcode.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::PartText;
using kdn::test::ReadAll;

namespace {

// Builds small documents in memory, saves them with the DOCX writer and looks for exact pieces of
// XML or media bytes in the package. A test fills Doc with paragraphs, runs and graphics, then
// calls Save, which writes Pkg, checks the package for faults and returns the main document part;
// other parts are read from Pkg afterwards, so Save has to come first. Tests that loop over cases
// replace Doc each time, and write to a stream of their own or clear Pkg. Errors is declared
// before Doc because the editor is given its address and members are destroyed in reverse order.
struct DocxWritePictures : ::testing::Test {
  TKDNErrorManager Errors;
  std::unique_ptr<TKDNLogDocEditor> Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);
  TMemoryStream Pkg;

  // The picture goes into whatever document Doc holds at the call, so a test that replaces Doc has
  // to ask for a new picture afterwards.
  TKDNPicture *Png() {
    TKDNPicture *p = test::AddPhoto(*Doc);
    p->SetUserName(u"photo");
    return p;
  }
  std::string Save() {
    TKDNWriteDOCX writer(Doc.get());
    writer.SaveToStream(&Pkg);
    // An EXPECT, since gtest's ASSERT macros need a function returning void; a fault is recorded
    // and the text still reaches the caller's checks.
    EXPECT_EQ(test::DocxPackageFaults(Pkg), "");
    return PartText(Pkg, "word/document.xml");
  }
};

TEST_F(DocxWritePictures, InlinePictureExtentRotationAndCrop) {
  TKDNLogPara *p = Doc->Paras()->AppendPara();
  auto *g = static_cast<TKDNGraphicPicture *>(p->Runs()->AddGraphic(Png())->Graphic());
  // Sizes are in points and the file wants EMU, 12700 to a point: 72 becomes 914400 and 36 becomes
  // 457200.
  g->FWidth = 72;
  g->FHeight = 36;
  // The model's angle is in radians, while DrawingML counts 60000ths of a degree clockwise. 30
  // degrees gives 1800000, and the expected minus sign shows that the model turns the other way.
  g->FAngle = 30 * M_PI / 180;
  // The crop is a fraction of the picture's width, written in thousandths of a percent: 0.1 is 10
  // percent, so l is 10000.
  g->FCropLeft = 0.1;
  g->FStroked = false;
  std::string doc = Save();
  EXPECT_NE(doc.find("<wp:inline"), std::string::npos) << doc;
  EXPECT_NE(doc.find("<wp:extent cx=\"914400\" cy=\"457200\"/>"), std::string::npos) << doc;
  EXPECT_NE(doc.find("rot=\"-1800000\""), std::string::npos) << doc;
  EXPECT_NE(doc.find("<a:srcRect l=\"10000\""), std::string::npos) << doc;
  EXPECT_NE(doc.find("name=\"photo\""), std::string::npos) << doc;
  EXPECT_NE(doc.find("r:embed=\"rId"), std::string::npos) << doc;
  EXPECT_NE(PartText(Pkg, "word/media/image1.png"), "<missing>");
}

// A picture's name is written as its description unless it is the name the store made up for a
// picture read without one ("Picture" and a number with the type's extension, or the file's name).
TEST_F(DocxWritePictures, GeneratedPictureNamesAreNoDescription) {
  // The picture is a PNG, which is why "Picture12.png" counts as made up while "Picture1.jpeg" is
  // kept: its extension is not the type's own. "Picture of a cat" is kept because no number
  // follows the first word.
  const struct {
    const char16_t *Name;  // nullptr: the name the store gave
    const char *Descr;     // nullptr: no description written
  } cases[] = {{nullptr, nullptr},
               {u"Picture12.png", nullptr},
               {u"Picture3", nullptr},
               {u"photo", "photo"},
               {u"Picture of a cat", "Picture of a cat"},
               {u"Picture1.jpeg", "Picture1.jpeg"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Descr ? c.Descr : "none");
    Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);
    TKDNPicture *picture = Png();
    // Png has already renamed the picture to "photo", so the null case rebuilds the store's form
    // of name from the id name, a dot and the extension.
    picture->SetUserName(c.Name ? String(c.Name) : picture->IdName() + u"." + picture->Ext());
    Doc->Paras()->AppendPara()->Runs()->AddGraphic(picture);
    // A stream local to the loop gives each case an empty package to start from.
    TMemoryStream pkg;
    TKDNWriteDOCX(Doc.get()).SaveToStream(&pkg);
    const std::string doc = PartText(pkg, "word/document.xml");
    if (c.Descr)
      EXPECT_NE(doc.find("descr=\"" + std::string(c.Descr) + "\""), std::string::npos) << doc;
    else
      EXPECT_EQ(doc.find("descr="), std::string::npos) << doc;
  }
}

TEST_F(DocxWritePictures, ParagraphRightPictureIsPlacedAgainstTheColumnsRightEdge) {
  TKDNLogPara *p = Doc->Paras()->AppendPara(u"text");
  TKDNGraphicPicture *g = p->AddPicture(Png(), false);
  ASSERT_NE(g, nullptr);
  g->FWidth = 100;
  g->FHeight = 50;
  g->FWrap = agow_ParaRight;
  Doc->SEP()->FMargLeft = 72;
  // The right margin takes what a 72 pt left margin and a 451.3 pt column leave over, so the
  // column's width is known whatever the page width is.
  Doc->SEP()->FMargRight = Doc->SEP()->GetPageWidth() - 72 - 451.3;
  ASSERT_NEAR(Doc->SEP()->GetClientWidth(), 451.3, 1e-9);
  std::string doc = Save();
  EXPECT_NE(doc.find("<wp:anchor"), std::string::npos) << doc;
  EXPECT_NE(doc.find("<wp:wrapSquare wrapText=\"bothSides\"/>"), std::string::npos) << doc;
  // The left edge is the column's width less the picture's: 451.3 - 100 = 351.3 pt, times 12700 is
  // 4461510 EMU.
  EXPECT_NE(doc.find("<wp:positionH relativeFrom=\"column\"><wp:posOffset>4461510</wp:posOffset>"), std::string::npos)
      << doc;
}

// A picture that text wraps around is written at the place the model holds, whichever reader
// made it (an RTF picture 144 pt right of its column and 24 pt below its paragraph's top).
TEST_F(DocxWritePictures, WrappedPictureIsWrittenAtThePlaceTheModelHolds) {
  struct Case {
    TKDNGrObjWrap Wrap;
    double Left, Top;
    TKDNGrObjHorizPosRelative HorizRel;
    TKDNGrObjVertPosRelative VertRel;
    const char *H, *V;
  } cases[] = {
      {agow_ParaLeft, 144, 24, agohprColumn, agovprParagraph,
       "<wp:positionH relativeFrom=\"column\"><wp:posOffset>1828800</wp:posOffset>",
       "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>304800</wp:posOffset>"},
      {agow_ParaRight, 200, -10, agohprPage, agovprPage,
       "<wp:positionH relativeFrom=\"page\"><wp:posOffset>2540000</wp:posOffset>",
       "<wp:positionV relativeFrom=\"page\"><wp:posOffset>-127000</wp:posOffset>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.H);
    Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);
    TKDNLogPara *p = Doc->Paras()->AppendPara(u"text");
    TKDNGraphicPicture *g = p->AddPicture(Png(), false);
    ASSERT_NE(g, nullptr);
    g->FWidth = 100;
    g->FHeight = 50;
    g->FWrap = c.Wrap;
    // These cases give a place of their own, and it is written as held even for agow_ParaRight,
    // with no alignment to the right edge: 200 pt becomes 2540000, and a top of -10 pt, above the
    // page's edge, becomes -127000. In the first case 144 * 12700 = 1828800 and 24 * 12700 =
    // 304800.
    g->FPosLeft = c.Left;
    g->FPosTop = c.Top;
    g->FHorizPosRel = c.HorizRel;
    g->FVertPosRel = c.VertRel;
    TMemoryStream pkg;
    TKDNWriteDOCX(Doc.get()).SaveToStream(&pkg);
    const std::string doc = PartText(pkg, "word/document.xml");
    // Both wrap values come out as wrapping on both sides; left or right shows only in the
    // position.
    EXPECT_NE(doc.find("<wp:wrapSquare wrapText=\"bothSides\"/>"), std::string::npos) << doc;
    EXPECT_NE(doc.find(c.H), std::string::npos) << doc;
    EXPECT_NE(doc.find(c.V), std::string::npos) << doc;
  }
}

TEST_F(DocxWritePictures, BarcodeIsNamedForTheReaderAndItsCanvasStoredWithBytes) {
  TKDNGraphicBMPCanvas *canvas = Doc->Pictures()->AddCanvas(u"bc", 40, 20);
  ASSERT_NE(canvas, nullptr);
  // A precondition: the new canvas holds no stored bytes, so what the media part contains later
  // was produced after this point.
  ASSERT_EQ(canvas->OrigData()->Size(), 0);
  auto barcode = std::make_unique<TKDNGraphicBarcode>(canvas, abctEAN128B);
  barcode->FText = u"ABC";
  barcode->FFontsize = 8;
  barcode->FWidth = 40;
  barcode->FHeight = 20;
  Doc->Paras()->AppendPara()->Runs()->AddGraphic(std::move(barcode));
  std::string doc = Save();
  // The name joins the barcode's data with plus signs and ends with the font size to two decimals
  // and the text, so 8 and ABC give +8.00+ABC.
  EXPECT_NE(doc.find("name=\"KDNBarcode+"), std::string::npos) << doc;
  EXPECT_NE(doc.find("+8.00+ABC\""), std::string::npos) << doc;
  // The canvas is drawn before the save; whatever its format, the media part holds the picture.
  std::string rels = PartText(Pkg, "word/_rels/document.xml.rels");
  size_t at = rels.find("Target=\"media/");
  ASSERT_NE(at, std::string::npos) << rels;
  // The word Target with its equals sign and quote is 8 characters, so the text from at + 8 to the
  // next quote is the target itself, for instance media/image1.png. It is relative to the word
  // folder, hence the prefix on the next line.
  std::string target = rels.substr(at + 8, rels.find('"', at + 8) - at - 8);
  std::string media = PartText(Pkg, "word/" + target);
  ASSERT_GE(media.size(), 8u) << target;
  // A BMP file starts with BM; a PNG file has its three letters after one leading byte.
  EXPECT_TRUE(media.substr(0, 2) == "BM" || media.substr(1, 3) == "PNG") << target;
}

}  // namespace

namespace {

TEST_F(DocxWritePictures, CanvasWithoutBytesIsStoredAsPng) {
  TKDNGraphicBMPCanvas *canvas = Doc->Pictures()->AddCanvas(u"plain", 8, 4);
  ASSERT_EQ(canvas->OrigData()->Size(), 0);
  // The canvas is used directly, with no barcode around it, and here the format is fixed: the part
  // has to be a PNG named image1.png.
  TKDNCharRunGraphic *run = Doc->Paras()->AppendPara()->Runs()->AddGraphic(canvas);
  run->Graphic()->FWidth = 8;
  run->Graphic()->FHeight = 4;
  Save();
  std::string media = PartText(Pkg, "word/media/image1.png");
  ASSERT_GE(media.size(), 8u) << media;
  EXPECT_EQ(media.substr(1, 3), "PNG");
}

}  // namespace

namespace {

TEST_F(DocxWritePictures, PicturesAreRelatedFromThePartThatShowsThem) {
  // One picture object is shown in both the header and the body, so two relationship parts have to
  // lead to the same media file.
  TKDNPicture *pict = Png();
  TKDNLogDocEditor *header = Doc->Headers()->AddDefault();
  TKDNCharRunGraphic *inHeader = header->Paras()->AppendPara()->Runs()->AddGraphic(pict);
  inHeader->Graphic()->FWidth = inHeader->Graphic()->FHeight = 10;
  TKDNCharRunGraphic *inBody = Doc->Paras()->AppendPara()->Runs()->AddGraphic(pict);
  inBody->Graphic()->FWidth = inBody->Graphic()->FHeight = 10;
  std::string doc = Save();
  std::string headerRels = PartText(Pkg, "word/_rels/header2.xml.rels");
  std::string docRels = PartText(Pkg, "word/_rels/document.xml.rels");
  EXPECT_NE(headerRels.find("media/image1.png"), std::string::npos) << headerRels;
  EXPECT_NE(docRels.find("media/image1.png"), std::string::npos) << docRels;
  // Each part's blip names an id of its own relationships.
  size_t at = doc.find("r:embed=\"");
  ASSERT_NE(at, std::string::npos) << doc;
  std::string id = doc.substr(at + 9, doc.find('"', at + 9) - at - 9);
  EXPECT_NE(docRels.find("Id=\"" + id + "\""), std::string::npos) << id << docRels;
  size_t image = docRels.find("media/image1.png");
  // Searching backwards from the image target and from the id has to reach the same opening tag,
  // which shows that the id belongs to the picture and not to another relationship. The space
  // after the name keeps the enclosing Relationships element from matching.
  EXPECT_EQ(docRels.rfind("<Relationship ", image), docRels.rfind("<Relationship ", docRels.find("Id=\"" + id + "\"")));
}

}  // namespace

namespace {

TEST_F(DocxWritePictures, HorizontalRuleIsAVmlRuleWithItsHeightAndAlignment) {
  TKDNLogPara *p = Doc->Paras()->AppendPara(u"ab");
  // The height of 3 comes back as height:3pt and the centring as o:hralign; o:hr marks the
  // rectangle as a horizontal rule instead of an ordinary shape.
  ASSERT_NE(p->InsertHorizontalLine(1, agohatCentered, 3), nullptr);
  std::string doc = Save();
  EXPECT_NE(doc.find("<w:pict><v:rect"), std::string::npos) << doc;
  EXPECT_NE(doc.find("style=\"width:0;height:3pt\""), std::string::npos) << doc;
  EXPECT_NE(doc.find("o:hralign=\"center\""), std::string::npos) << doc;
  EXPECT_NE(doc.find("o:hr=\"t\""), std::string::npos) << doc;
}

}  // namespace

namespace {

TEST_F(DocxWritePictures, WatermarkIsTheFixedShapeWithItsTextOnce) {
  Doc->Paras()->AppendPara(u"body");
  // The text exercises both encodings: the u with umlaut is expected as its UTF-8 bytes C3 BC, and
  // the quotes as entities, since a bare quote would end the attribute early.
  Doc->SetWatermark(u"Entw\u00FCrf \"A\"");
  std::string doc = Save();
  EXPECT_NE(doc.find("<v:shapetype id=\"_x0000_t136\""), std::string::npos) << doc;
  EXPECT_NE(doc.find("id=\"PowerPlusWaterMarkObject86504829\""), std::string::npos) << doc;
  EXPECT_NE(doc.find("string=\"Entw\xC3\xBCrf &quot;A&quot;\""), std::string::npos) << doc;
  EXPECT_NE(doc.find("width:491.9pt;height:147.55pt;rotation:315"), std::string::npos) << doc;
  size_t first = doc.find("_x0000_t136\"");
  // The search goes on from the first mention of the type's id, which lies past the opening of its
  // declaration, so only a second declaration could match.
  EXPECT_EQ(doc.find("<v:shapetype", first + 1), std::string::npos);
}

}  // namespace

namespace {

TEST_F(DocxWritePictures, TextBoxHoldsItsParagraphsAndAnchorsOnSchemaValues) {
  TKDNLogPara *p = Doc->Paras()->AppendPara(u"body");
  TKDNGraphicShape *shape = p->AddTextBox();
  ASSERT_NE(shape, nullptr);
  shape->FWidth = 100;
  shape->FHeight = 40;
  shape->FHorizPosRel = agohprColumn;
  shape->FVertPosRel = agovprParagraph;
  // The box's content lives in a document editor of its own, reached as the owner of the text box;
  // paragraphs added there belong to the box and not to the body.
  auto *sub = dynamic_cast<TKDNLogDocEditor *>(shape->TextBox()->Owner());
  ASSERT_NE(sub, nullptr);
  sub->Paras()->AppendPara(u"inside the box");
  std::string doc = Save();
  EXPECT_NE(doc.find("<w:txbxContent>"), std::string::npos) << doc;
  EXPECT_NE(doc.find("<w:t>inside the box</w:t>"), std::string::npos) << doc;
  // Column and paragraph both turn into "text" in the VML style.
  EXPECT_NE(doc.find("mso-position-horizontal-relative:text;mso-position-vertical-relative:text"), std::string::npos)
      << doc;
  EXPECT_EQ(doc.find("relative:char;mso-position-vertical-relative:char"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(DocxWritePictures, TwoTextBoxesDeclareTheShapeTypeOnceAndBothReferToIt) {
  for (const char16_t *text : {u"first box", u"second box"}) {
    TKDNGraphicShape *shape = Doc->Paras()->AppendPara(u"body")->AddTextBox();
    ASSERT_NE(shape, nullptr);
    shape->FWidth = 100;
    shape->FHeight = 40;
    dynamic_cast<TKDNLogDocEditor *>(shape->TextBox()->Owner())->Paras()->AppendPara(text);
  }
  std::string doc = Save();
  size_t type = doc.find(
      "<v:shapetype id=\"_x0000_t202\" path=\"m,l,21600r21600,l21600,xe\" coordsize=\"21600,21600\" o:spt=\"202\">");
  ASSERT_NE(type, std::string::npos) << doc;
  EXPECT_EQ(doc.find("<v:shapetype", type + 1), std::string::npos) << doc;
  EXPECT_NE(doc.find("<v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/><v:stroke joinstyle=\"miter\"/>", type),
            std::string::npos)
      << doc;
  // The declaration comes before the first shape that uses it; each shape numbers on.
  size_t first = doc.find("type=\"#_x0000_t202\"");
  EXPECT_LT(type, first);
  // The type is declared once but used twice: searching on from first + 1 finds the second box's
  // reference.
  EXPECT_NE(doc.find("type=\"#_x0000_t202\"", first + 1), std::string::npos);
  EXPECT_NE(doc.find("id=\"_x0000_s1000\""), std::string::npos) << doc;
  EXPECT_NE(doc.find("id=\"_x0000_s1001\""), std::string::npos) << doc;
}

TEST_F(DocxWritePictures, FloatingRectangleIsAVmlRectangleWithItsPlaceColoursAndLayer) {
  struct Case {
    TKDNGrObjWrap Wrap;
    bool Stroked;
    bool Behind;
  };
  for (const Case &c : {Case{agowBehind, true, true}, Case{agowInFront, false, false}}) {
    Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);
    auto rect = std::make_unique<TKDNGraphicRectangle>();
    rect->FPosLeft = 10;
    rect->FPosTop = 20.5;
    rect->FWidth = 100;
    rect->FHeight = 50;
    rect->FWrap = c.Wrap;
    rect->FStroked = c.Stroked;
    rect->FStrokeColor = 0x0000FF;
    rect->FStrokeWeight = 1.5;
    rect->FFillColor = 0x00FF00;
    Doc->Paras()->AppendPara(u"body")->AddGraphic(std::move(rect));
    // Save writes to the fixture's stream, which outlives a turn of the loop, so the first case's
    // package is cleared away before the second is written.
    Pkg.Clear();
    std::string doc = Save();
    SCOPED_TRACE(doc);
    EXPECT_NE(doc.find("<w:r><w:pict><v:rect id=\"_x0000_s1000\""), std::string::npos);
    // The fraction of 20.5 is kept, while whole numbers get no decimals. For the rectangle in
    // front the pattern ends with the closing quote right after the height, so a z-index there
    // would fail the check.
    EXPECT_NE(doc.find("style=\"position:absolute;margin-left:10pt;margin-top:20.5pt;width:100pt;height:50pt" +
                       std::string(c.Behind ? ";z-index:-251657216\"" : "\"")),
              std::string::npos);
    EXPECT_NE(doc.find("fillcolor=\"#00FF00\""), std::string::npos);
    // The colour keeps its hex digits in order, 0x0000FF giving #0000FF, and is expected only when
    // the rectangle has a line.
    EXPECT_EQ(doc.find("strokecolor=\"#0000FF\"") != std::string::npos, c.Stroked);
    EXPECT_NE(doc.find(c.Stroked ? "stroked=\"t\"" : "stroked=\"f\""), std::string::npos);
  }
}

TEST_F(DocxWritePictures, PictureBulletLevelKeepsItsTextBulletAndWritesNoEmptyPictureEntry) {
  TKDNNumbering *plain = Doc->Numberings()->Add(0, 0);
  plain->FStyle = anstBullet;
  plain->FText = u"o";
  // The second argument is the level: the 1 here is the w:ilvl="1" looked for below.
  TKDNNumbering *pictured = Doc->Numberings()->Add(0, 1);
  pictured->FStyle = anstBullet;
  pictured->FStyleEx = anstxNone;
  pictured->FText = u"-";
  // This level has both a text bullet and a picture. The save is expected to keep the "-" and to
  // write no picture bullet entry at all.
  pictured->FPicture = std::make_unique<TKDNGraphicPicture>(Png());
  Doc->Paras()->AppendPara(u"item");
  Save();
  std::string numbering = PartText(Pkg, "word/numbering.xml");
  EXPECT_EQ(numbering.find("numPicBullet"), std::string::npos) << numbering;
  EXPECT_NE(numbering.find("<w:lvl w:ilvl=\"1\"><w:start w:val=\"0\"/><w:numFmt w:val=\"bullet\"/><w:lvlText "
                           "w:val=\"-\"/>"),
            std::string::npos)
      << numbering;
}

}  // namespace
