// How opaque a shape's fill is, as Word writes it: a VML shape's v:fill opacity (a fraction, or
// 65536ths with "f"; a watermark's is a half), a DrawingML fill colour's a:alpha. The layout paints
// the fill (a watermark's letters) through it.
#include <gtest/gtest.h>

#include <string>

#include "DocxReadFixture.h"
#include "model/KDNCharRun.h"
#include "model/KDNGraphics.h"

using namespace kdn;

namespace {

// The leading space lets this follow directly on an element name such as "<w:pict". It declares v,
// o and w10 but not w, which the surrounding document has to declare.
const std::string kVml =
    " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\""
    " xmlns:w10=\"urn:schemas-microsoft-com:office:word\"";

// A paragraph holding a watermark's text-path shape with the fill element AFill.
std::string Watermark(const std::string &AFill) {
  // AFill goes in as a child of v:shape, ahead of its text path; an empty AFill leaves the shape
  // with no v:fill at all. The shape names its shapetype by id, so the two ids must stay equal.
  return "<w:p><w:r><w:pict" + kVml +
         "><v:shapetype id=\"_x0000_t136\" coordsize=\"21600,21600\" o:spt=\"136\" adj=\"10800\" "
         "path=\"m@7,l@8,m@5,21600l@6,21600e\"><v:path textpathok=\"t\" o:connecttype=\"custom\"/><v:textpath "
         "on=\"t\" fitshape=\"t\"/><o:lock v:ext=\"edit\" text=\"t\" shapetype=\"t\"/></v:shapetype><v:shape "
         "id=\"PowerPlusWaterMarkObject1\" o:spid=\"_x0000_s2049\" type=\"#_x0000_t136\" style=\"position:absolute;"
         "margin-left:0;margin-top:0;width:412pt;height:137pt;rotation:315;z-index:-251657216;"
         "mso-position-horizontal:center;mso-position-horizontal-relative:margin;mso-position-vertical:center;"
         "mso-position-vertical-relative:margin\" o:allowincell=\"f\" fillcolor=\"silver\" stroked=\"f\">" +
         AFill +
         "<v:textpath style=\"font-family:&quot;Calibri&quot;;font-size:1pt\" string=\"DRAFT\"/><w10:wrap "
         "anchorx=\"margin\" anchory=\"margin\"/></v:shape></w:pict></w:r></w:p>";
}

// A paragraph holding a DrawingML rectangle filled red with the colour's children AColor.
std::string Rectangle(const std::string &AColor) {
  // AColor lands inside a:srgbClr, because in DrawingML alpha belongs to the colour and not to the
  // fill. The extent and the a:ext are both 635000 EMU, 50 points at 12700 to the point.
  return "<w:p><w:r><w:drawing xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
         "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wp:anchor distT=\"0\" "
         "distB=\"0\" distL=\"0\" distR=\"0\" simplePos=\"0\" relativeHeight=\"1\" behindDoc=\"0\" locked=\"0\" "
         "layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/><wp:positionH relativeFrom=\"column\">"
         "<wp:posOffset>0</wp:posOffset></wp:positionH><wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>0"
         "</wp:posOffset></wp:positionV><wp:extent cx=\"635000\" cy=\"635000\"/><wp:wrapNone/><wp:docPr id=\"1\" "
         "name=\"Box\"/><a:graphic><a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/"
         "wordprocessingShape\"><wps:wsp><wps:cNvSpPr/><wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext "
         "cx=\"635000\" cy=\"635000\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:solidFill>"
         "<a:srgbClr val=\"FF0000\">" +
         AColor +
         "</a:srgbClr></a:solidFill></wps:spPr><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:anchor>"
         "</w:drawing></w:r></w:p>";
}

// Searches paragraph by paragraph, floating graphics before those in the runs, so both ways of
// anchoring a shape are found. The pointer is borrowed from the document and must not outlive
// ADoc.
TKDNGraphicRotate *FirstShape(TKDNLogDocEditor &ADoc) {
  for (int i = 0; i < ADoc.Paras()->Count(); ++i) {
    TKDNLogPara *p = dynamic_cast<TKDNLogPara *>(ADoc.Paras()->GetItems(i));
    if (!p) continue;
    // Only the first floating graphic is looked at; if it is of another type the search goes on in
    // this paragraph's runs.
    if (p->Graphics() && p->Graphics()->Count() > 0)
      if (auto *g = dynamic_cast<TKDNGraphicRotate *>(p->Graphics()->Items(0))) return g;
    for (int r = 0; r < p->Runs()->Count(); ++r)
      if (auto *run = dynamic_cast<TKDNCharRunGraphic *>(p->Runs()->GetItems(r)))
        if (auto *g = dynamic_cast<TKDNGraphicRotate *>(run->FGraphic.get())) return g;
  }
  return nullptr;
}

}  // namespace

// Before, a VML fill's opacity was not read: a watermark was painted solid.
TEST(DocxFillOpacity, AFillIsAsOpaqueAsTheFileSays) {
  // The expected values are fractions of one: 16384f is 16384 / 65536 = 0.25, and a:alpha counts
  // thousandths of a percent, so 40000 is 40% or 0.4. An opacity above one is held to 1.0, and a
  // missing or unreadable one also gives 1.0, a solid fill.
  const struct {
    const char *What;
    std::string Body;
    double Alpha;
  } cases[] = {
      {"a watermark's half", Watermark("<v:fill opacity=\".5\"/>"), 0.5},
      {"in 65536ths", Watermark("<v:fill opacity=\"16384f\"/>"), 0.25},
      {"none given", Watermark(""), 1.0},
      {"more than whole", Watermark("<v:fill opacity=\"1.5\"/>"), 1.0},
      {"not a number", Watermark("<v:fill opacity=\"half\"/>"), 1.0},
      {"a DrawingML colour's alpha", Rectangle("<a:alpha val=\"40000\"/>"), 0.4},
      {"a DrawingML colour without", Rectangle(""), 1.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    TMemoryStream pkg;
    test::MakeDocx(pkg, c.Body);
    // Declared before the document that is given its address, so it is destroyed after it.
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadDOCX(&doc).LoadFromStream(&pkg);
    TKDNGraphicRotate *shape = FirstShape(doc);
    // Stops the whole test, later cases included, since the next line dereferences the shape.
    ASSERT_NE(shape, nullptr);
    // The tolerance allows for floating-point error only: a half rounded to a byte, 128 / 255,
    // would be off by about 0.002 and fail.
    EXPECT_NEAR(shape->FFillAlpha, c.Alpha, 1e-9);
  }
}
