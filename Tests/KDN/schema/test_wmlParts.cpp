// The WordprocessingML parts read into their roots and written back: part wrappers, value
// elements, enumerations, runs, tables, styles, numbering, notes, comments and the font table.
#include <gtest/gtest.h>

#include "WmlSupport.h"

using namespace kdn;
using namespace kdn::wml;
using namespace kdn::test;

namespace {

// The namespace declaration that the parts not built by WmlDocument splice into their top element.
// It has no leading blank, so the literal before it must end with one, as in "<w:hdr ". The
// expected strings spell the declaration out again, so changing it here means changing them too.
const char *kW = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

// Reads AXml into a fresh part and returns what that part writes, so no state passes from one case
// to the next. The reports are copied before writing and replace what AReports held; they
// therefore show the reading only. With a null AReports they are dropped, and a caller that wants
// a clean read has to ask for them.
template <typename TPart>
std::string RoundTrip(const std::string &AXml, std::vector<std::string> *AReports = nullptr) {
  TWmlPart<TPart> p;
  p.Read(AXml);
  if (AReports) *AReports = p.Reports;
  return p.Write();
}

// What follows the top element's start tag.
std::string AfterTop(const std::string &AOut) {
  // The first ">\r" closes the XML declaration. The search resumes two characters later, so the
  // second match closes the top element's start tag, and the last 2 steps over it. The result
  // still ends with the top element's end tag, which is why the expected strings include it.
  return AOut.substr(AOut.find(">\r", AOut.find(">\r") + 2) + 2);
}

// Takes block markup without a document around it and returns the written blocks alone, so cases
// need not repeat the top element. Use RoundTrip directly where the top element itself is under
// test.
std::string Body(const std::string &ABody, std::vector<std::string> *AReports = nullptr) {
  return WmlBodyOf(RoundTrip<TDocxDocument>(WmlDocument(ABody), AReports));
}

}  // namespace

TEST(WmlParts, TheTopElementKeepsItsDeclarationsAndTheDeclarationComesFirst) {
  std::vector<std::string> reports;
  std::string out = RoundTrip<TDocxDocument>(WmlDocument("<w:p/>"), &reports);
  EXPECT_TRUE(reports.empty());
  // rfind with position 0 can match only at the very start, so this is a prefix test: a blank or a
  // line before the declaration would fail it.
  EXPECT_EQ(out.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r<w:document xmlns:w=", 0), 0u);
  // The declarations between the two checked pieces are not compared. The start tag closes without
  // a blank after its last attribute, unlike the "w:id=\"1\" >" of elements such as w:footnote,
  // and an empty paragraph is written as <w:p/>.
  EXPECT_NE(out.find(" mc:Ignorable=\"w14\">\r<w:body>\r<w:p/>\r</w:body>\r</w:document>\r"), std::string::npos) << out;
}

// One part class serves all four top elements, so each case must come back under the element it
// was read from. The cases also pin that an id of 0 or -1 is written, and that "&" in an author is
// escaped again.
TEST(WmlParts, HeadersFootersNotesAndCommentsHaveTheirOwnTopElements) {
  struct Case {
    std::string xml, expected;
  } cases[] = {
      {std::string("<w:hdr ") + kW + "><w:p><w:r><w:t>h</w:t></w:r></w:p></w:hdr>",
       "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">\r<w:p>\r<w:r>\r<w:t>h</w:t>"
       "\r</w:r>\r</w:p>\r</w:hdr>\r"},
      {std::string("<w:ftr ") + kW + "><w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl></w:ftr>",
       "<w:ftr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">\r<w:tbl>\r<w:tr>\r<w:tc>\r"
       "<w:p/>\r</w:tc>\r</w:tr>\r</w:tbl>\r</w:ftr>\r"},
      {std::string("<w:footnotes ") + kW +
           "><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
           "<w:footnote w:id=\"1\"><w:p/></w:footnote></w:footnotes>",
       "<w:footnotes xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">\r<w:footnote "
       "w:type=\"separator\" w:id=\"-1\" >\r<w:p>\r<w:r>\r<w:separator/>\r</w:r>\r</w:p>\r</w:footnote>\r<w:footnote "
       "w:id=\"1\" >\r<w:p/>\r</w:footnote>\r</w:footnotes>\r"},
      {std::string("<w:comments ") + kW +
           "><w:comment w:id=\"0\" w:author=\"A &amp; B\" w:initials=\"AB\"><w:p/></w:comment></w:comments>",
       "<w:comments xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">\r<w:comment w:id=\"0\" "
       "w:author=\"A &amp; B\" w:initials=\"AB\" >\r<w:p/>\r</w:comment>\r</w:comments>\r"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> reports;
    std::string out = RoundTrip<TDocxDocument>(c.xml, &reports);
    EXPECT_TRUE(reports.empty()) << c.xml;
    // Cuts the XML declaration, which ends at the first "\r". The rest is compared whole, so an
    // extra or lost element anywhere in the part fails, as does a changed attribute order.
    EXPECT_EQ(out.substr(out.find('\r') + 1), c.expected);
  }
}

// Reading a part with the wrong root class does not throw. The unknown top element is transparent,
// so its child w:num is offered to the styles root as well and gives the second report.
TEST(WmlParts, AnUnknownTopElementIsReportedAndNothingIsRead) {
  TWmlPart<TDocxStyles> p;
  p.Read(std::string("<w:numbering ") + kW + "><w:num w:numId=\"1\"/></w:numbering>");
  // The attributes of an unknown element are not offered to the root.
  EXPECT_EQ(p.Reports,
            (std::vector<std::string>{"Row 0: Unknown Element \"numbering\"", "Row 0: Unknown Element \"num\""}));
  // The root's content object is made only when its element is met, so code that reads a foreign
  // part has to check for null before using it.
  EXPECT_EQ(p.Part.GetStyles(), nullptr);
}

TEST(WmlParts, ValueElementsReadAndWriteTheirValues) {
  struct Case {
    // out is what stands between the paragraph's tags, in the writer's order and not the input's:
    // w:sz, w:szCs, w:kern, w:w come back as w:w, w:kern, w:sz, w:szCs, and w:rsidR moves behind
    // w:rsidRPr and w:rsidDel. "$1F" gives 1 * 16 + 15 = 31. A bare switch stays bare in run
    // properties, while w:keepNext is written with "on".
    const char *in, *out;
  } cases[] = {
      // On/off: bare is on; off values keep their text; an unknown text is reported.
      {"<w:r><w:rPr><w:b/><w:i w:val=\"0\"/><w:caps w:val=\"false\"/><w:strike w:val=\"true\"/></w:rPr></w:r>",
       "<w:r>\r<w:rPr>\r<w:b/>\r<w:i w:val=\"0\" />\r<w:caps w:val=\"false\" />\r<w:strike/>\r</w:rPr>\r</w:r>\r"},
      {"<w:pPr><w:keepNext/></w:pPr>", "<w:pPr>\r<w:keepNext w:val=\"on\" />\r</w:pPr>\r"},
      // Borders write their size and space, 0 by default; colours auto or six hexadecimal digits.
      {"<w:pPr><w:pBdr><w:top w:val=\"single\" w:color=\"auto\"/><w:left w:val=\"zigZagStitch\" w:sz=\"4\" "
       "w:color=\"ff0000\"/></w:pBdr></w:pPr>",
       "<w:pPr>\r<w:pBdr>\r<w:top w:val=\"single\" w:color=\"auto\" w:sz=\"0\" w:space=\"0\" />\r<w:left "
       "w:val=\"zigZagStitch\" w:color=\"FF0000\" w:sz=\"4\" w:space=\"0\" />\r</w:pBdr>\r</w:pPr>\r"},
      // Shading: val, color, fill in this order.
      {"<w:pPr><w:shd w:fill=\"FFFF00\" w:color=\"auto\" w:val=\"clear\"/></w:pPr>",
       "<w:pPr>\r<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"FFFF00\" />\r</w:pPr>\r"},
      // Languages: codes of four hexadecimal digits stay four digits; tags stay as they are.
      {"<w:r><w:rPr><w:lang w:val=\"en-US\" w:eastAsia=\"0409\" w:bidi=\"de\"/></w:rPr></w:r>",
       "<w:r>\r<w:rPr>\r<w:lang w:val=\"en-US\" w:eastAsia=\"0409\" w:bidi=\"de\" />\r</w:rPr>\r</w:r>\r"},
      // Hexadecimal numbers in upper case, with the digits of their type's bytes: revision ids
      // eight (fewer is no valid id), a symbol's code four; FFFFFFF0 is the absent value.
      {"<w:r w:rsidR=\"00a1b2c3\" w:rsidRPr=\"FFFFFFF0\"><w:t>x</w:t></w:r>",
       "<w:r w:rsidR=\"00A1B2C3\" >\r<w:t>x</w:t>\r</w:r>\r"},
      {"<w:r w:rsidR=\"00000007\" w:rsidDel=\"FFFFFFFF\" w:rsidRPr=\"1234abcd\"><w:t>x</w:t></w:r>",
       "<w:r w:rsidRPr=\"1234ABCD\" w:rsidDel=\"FFFFFFFF\" w:rsidR=\"00000007\" >\r<w:t>x</w:t>\r</w:r>\r"},
      {"<w:r><w:sym w:font=\"Wingdings\" w:char=\"f0e8\"/><w:sym w:char=\"41\"/></w:r>",
       "<w:r>\r<w:sym w:font=\"Wingdings\" w:char=\"F0E8\" />\r<w:sym w:char=\"0041\" />\r</w:r>\r"},
      // Half-points stay half-points; a number that does not convert reads as 0.
      {"<w:r><w:rPr><w:sz w:val=\"24\"/><w:szCs w:val=\"12.5\"/></w:rPr></w:r>",
       "<w:r>\r<w:rPr>\r<w:sz w:val=\"24\" />\r<w:szCs w:val=\"0\" />\r</w:rPr>\r</w:r>\r"},
      // Leading zeros, a sign, blanks around, hexadecimal after '$' and more digits than fit.
      {"<w:r><w:rPr><w:sz w:val=\"0012\"/><w:szCs w:val=\"&#45;7\"/><w:kern w:val=\"$1F\"/>"
       "<w:w w:val=\"99999999999\"/></w:rPr></w:r>",
       "<w:r>\r<w:rPr>\r<w:w w:val=\"0\" />\r<w:kern w:val=\"31\" />\r<w:sz w:val=\"12\" />\r"
       "<w:szCs w:val=\"-7\" />\r</w:rPr>\r</w:r>\r"},
      // Text with blanks at its ends keeps xml:space.
      {"<w:r><w:t xml:space=\"preserve\"> a &amp; b </w:t></w:r>",
       "<w:r>\r<w:t xml:space=\"preserve\" > a &amp; b </w:t>\r</w:r>\r"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> reports;
    std::string in = c.in;
    // Runs and paragraph properties both need a paragraph around them. Once wrapped, the text
    // starts with "<w:p>", which does not match "<w:pPr", so the next line cannot wrap it a second
    // time.
    if (in.rfind("<w:r", 0) == 0) in = "<w:p>" + in + "</w:p>";
    if (in.rfind("<w:pPr", 0) == 0) in = "<w:p>" + in + "</w:p>";
    std::string out = Body(in, &reports);
    // The streamed operands are evaluated only when the expectation fails, so front() is not
    // called on an empty list.
    EXPECT_TRUE(reports.empty()) << c.in << ": " << reports.front();
    EXPECT_EQ(out, std::string("<w:p>\r") + c.out + "</w:p>\r") << c.in;
  }
}

// The loop checks the way through text: names match after character references are resolved, so
// "&#99;enter" equals "center", and they are written in the schema's spelling. The second half
// checks the numbers the fields hold, which a round trip alone would not show.
TEST(WmlParts, EnumerationValuesAreCaseBlindAndUnknownOnesReported) {
  struct Case {
    const char *xml;
    std::string written;  // empty: reported and left out
  } cases[] = {
      {"<w:jc w:val=\"center\"/>", "<w:jc w:val=\"center\" />"},
      {"<w:jc w:val=\"CENTER\"/>", "<w:jc w:val=\"center\" />"},
      {"<w:jc w:val=\"&#99;enter\"/>", "<w:jc w:val=\"center\" />"},
      {"<w:jc w:val=\"middle\"/>", ""},
      {"<w:textAlignment w:val=\"baseline\"/>", "<w:textAlignment w:val=\"baseline\" />"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> reports;
    std::string out = Body(std::string("<w:p><w:pPr>") + c.xml + "</w:pPr></w:p>", &reports);
    if (c.written.empty()) {
      // One bad value must give exactly one report; a second would mean that the attribute was
      // handled twice.
      EXPECT_EQ(reports.size(), 1u) << c.xml;
    } else {
      EXPECT_TRUE(reports.empty()) << c.xml;
      EXPECT_NE(out.find(c.written), std::string::npos) << out;
    }
  }
  TWmlPart<TDocxDocument> d;
  d.Read(
      WmlDocument("<w:sectPr><w:type w:val=\"evenPage\"/><w:pgBorders><w:top w:val=\"zigZagStitch\"/></w:pgBorders>"
                  "</w:sectPr>"));
  // The section properties hang on the body itself, not in its list of blocks. The reference
  // points into the tree that d owns, so it is valid only while d lives and is not read again.
  auto &sect = *d.Part.GetDocument()->FBody->FSectPr;
  EXPECT_EQ(sect.FType->FVal, stsmEvenPage);
  // Compared as a plain number on purpose of the check: if the number behind a name shifted,
  // reading and writing would still agree with each other and only a test like this would notice.
  EXPECT_EQ(sect.FPgBorders->FTop->FVal, 190);
  TWmlPart<TDocxNumbering> n;
  n.Read(std::string("<w:numbering ") + kW +
         "><w:abstractNum w:abstractNumId=\"0\"><w:multiLevelType w:val=\"hybridMultilevel\"/><w:lvl w:ilvl=\"0\">"
         "<w:suff w:val=\"space\"/></w:lvl></w:abstractNum></w:numbering>");
  TCT_AbstractNum *a = n.Part.GetNumbering()->FAbstractNumXsbList->GetItems(0);
  // These numbers agree with the positions in the schema's lists counted from 0: singleLevel,
  // multilevel, hybridMultilevel gives 2, and tab, space gives 1.
  EXPECT_EQ(a->FMultiLevelType->FVal, 2);
  EXPECT_EQ(a->FLvlXsbList->GetItems(0)->FSuff->FVal, 1);
  TWmlPart<TDocxFontTable> f;
  f.Read(std::string("<w:fonts ") + kW +
         "><w:font w:name=\"A\"><w:family w:val=\"swiss\"/><w:pitch w:val=\"variable\"/></w:font></w:fonts>");
  TCT_Font *font = f.Part.GetFonts()->FFontXsbList->GetItems(0);
  // Again the schema's order from 0: decorative, modern, roman, script, swiss gives 4, and fixed,
  // variable gives 1.
  EXPECT_EQ(font->FFamily->FVal, 4);
  EXPECT_EQ(font->FPitch->FVal, 1);
}

// The bookmark opens between two rows and closes after the table, so the row list and the block
// list must each hold marks among their own items. Grouping items by kind would move the start
// before or behind the rows. The third row adds a table inside a cell, followed by the paragraph
// that closes the cell.
TEST(WmlParts, BlocksRowsAndMarksKeepTheirOrder) {
  std::string in =
      "<w:p/><w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"10\"/>"
      "</w:tblGrid><w:tr><w:tc><w:p/></w:tc></w:tr><w:tr><w:tc><w:p/></w:tc></w:tr><w:bookmarkStart w:id=\"1\" "
      "w:name=\"b\"/><w:tr><w:tc><w:tcPr><w:tcW w:w=\"5\" w:type=\"dxa\"/></w:tcPr><w:tbl><w:tr><w:tc><w:p/></w:tc>"
      "</w:tr></w:tbl><w:p/></w:tc></w:tr></w:tbl><w:bookmarkEnd w:id=\"1\"/><w:p/>";
  std::vector<std::string> reports;
  std::string out = Body(in, &reports);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(
      out,
      "<w:p/>\r<w:tbl>\r<w:tblPr>\r<w:tblW w:w=\"0\" w:type=\"auto\" />\r</w:tblPr>\r<w:tblGrid>\r<w:gridCol "
      "w:w=\"10\" />\r</w:tblGrid>\r<w:tr>\r<w:tc>\r<w:p/>\r</w:tc>\r</w:tr>\r<w:tr>\r<w:tc>\r<w:p/>\r</w:tc>\r"
      "</w:tr>\r<w:bookmarkStart w:id=\"1\" w:name=\"b\" />\r<w:tr>\r<w:tc>\r<w:tcPr>\r<w:tcW w:w=\"5\" "
      "w:type=\"dxa\" />\r</w:tcPr>\r<w:tbl>\r<w:tr>\r<w:tc>\r<w:p/>\r</w:tc>\r</w:tr>\r</w:tbl>\r<w:p/>\r</w:tc>\r"
      "</w:tr>\r</w:tbl>\r<w:bookmarkEnd w:id=\"1\" />\r<w:p/>\r");
}

// Latent styles go out as the bytes they came in (only the start tag is the writer's own).
TEST(WmlParts, StylesAreWrittenDefaultsLatentStylesStyles) {
  // The input is deliberately out of order: a style, the latent styles, the defaults, another
  // style. The writer puts the groups in schema order but keeps the two styles in the order they
  // were read.
  std::string in = std::string("<w:styles ") + kW +
                   "><w:style w:type=\"paragraph\" w:styleId=\"\"><w:name w:val=\"N\"/></w:style>"
                   "<w:latentStyles w:count=\"2\"><w:lsdException/></w:latentStyles>"
                   "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault></w:docDefaults>"
                   "<w:style w:type=\"unknownKind\" w:styleId=\"X\"/></w:styles>";
  std::vector<std::string> reports;
  std::string out = RoundTrip<TDocxStyles>(in, &reports);
  // An unknown value is reported as name=value, an unknown attribute by its name alone. Only that
  // attribute is lost: the second style is still written with its w:styleId.
  EXPECT_EQ(reports, (std::vector<std::string>{"Row 0: Unknown Attribute \"type=unknownKind\""}));
  // No "\r" stands between <w:lsdException/> and the end tag after it, which shows the copied
  // bytes; content the writer formats itself has one there.
  EXPECT_EQ(AfterTop(out),
            "<w:docDefaults>\r<w:rPrDefault>\r<w:rPr>\r<w:sz w:val=\"22\" />\r</w:rPr>\r</w:rPrDefault>\r"
            "</w:docDefaults>\r<w:latentStyles w:count=\"2\">\r<w:lsdException/></w:latentStyles>\r"
            "<w:style w:type=\"paragraph\" >\r<w:name w:val=\"N\" />\r</w:style>\r<w:style w:styleId=\"X\" />\r"
            "</w:styles>\r");
}

// w:num precedes w:abstractNum in the input and follows it in the output, as the schema demands.
// The zeros of w:abstractNumId, w:ilvl and the reference in w:num must be written: left out as
// defaults, they would break the link between a number and its definition.
TEST(WmlParts, NumberingKeepsItsRequiredAttributesAndEmptyLevelTexts) {
  std::string in = std::string("<w:numbering ") + kW +
                   "><w:num w:numId=\"2\"><w:abstractNumId w:val=\"0\"/></w:num><w:abstractNum w:abstractNumId=\"0\">"
                   "<w:nsid w:val=\"00ABCDEF\"/><w:lvl w:ilvl=\"0\" w:tplc=\"04090001\"><w:start w:val=\"1\"/>"
                   "<w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\"/></w:lvl></w:abstractNum>"
                   "<w:numIdMacAtCleanup w:val=\"3\"/></w:numbering>";
  std::vector<std::string> reports;
  std::string out = RoundTrip<TDocxNumbering>(in, &reports);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(AfterTop(out),
            "<w:abstractNum w:abstractNumId=\"0\" >\r<w:nsid w:val=\"00ABCDEF\" />\r<w:lvl w:ilvl=\"0\" "
            "w:tplc=\"04090001\" >\r<w:start w:val=\"1\" />\r<w:numFmt w:val=\"bullet\" />\r<w:lvlText w:val=\"\" />\r"
            "</w:lvl>\r</w:abstractNum>\r<w:num w:numId=\"2\" >\r<w:abstractNumId w:val=\"0\" />\r</w:num>\r"
            "<w:numIdMacAtCleanup w:val=\"3\" />\r</w:numbering>\r");
}

TEST(WmlParts, SettingsAndDrawingsAreKeptAsRead) {
  std::string in = std::string("<w:settings ") + kW +
                   " xmlns:m=\"urn:m\"><w:zoom w:percent=\"100\"/><m:mathPr><m:mathFont m:val=\"Cambria Math\"/>"
                   "</m:mathPr><w:rsids><w:rsidRoot w:val=\"00A1\"/></w:rsids></w:settings>";
  std::vector<std::string> reports;
  std::string out = RoundTrip<TDocxSettings>(in, &reports);
  EXPECT_TRUE(reports.empty());
  // Kept markup still passes through the writer, which adds line ends and the blank before "/>".
  // Its values are untouched: the four digits "00A1" stay, though a run's revision id needs eight,
  // and the elements of the foreign prefix m remain in place.
  EXPECT_EQ(AfterTop(out),
            "<w:zoom w:percent=\"100\" />\r<m:mathPr>\r<m:mathFont m:val=\"Cambria Math\" />\r</m:mathPr>\r"
            "<w:rsids>\r<w:rsidRoot w:val=\"00A1\" />\r</w:rsids>\r</w:settings>\r");
  // Drawings and VML pictures are read into the drawing classes; their text boxes hold blocks.
  TWmlPart<TDocxDocument> d;
  d.Read(WmlDocument(
      "<w:p><w:r><w:drawing><wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/"
      "wordprocessingDrawing\"><wp:extent cx=\"10\" cy=\"20\"/></wp:inline></w:drawing></w:r>"
      "<w:r><w:pict><v:shape style=\"width:10pt\"><v:textbox><w:txbxContent><w:p><w:r><w:t>in</w:t></w:r></w:p>"
      "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>"));
  EXPECT_TRUE(d.Reports.empty()) << d.Reports.front();
  // These pointers are borrowed from the tree in d. Each list item holds one alternative, so FP
  // and FR are set here because the first block is a paragraph and its items are runs.
  TCT_P *p = d.Part.GetDocument()->FBody->FBlockContents->GetItems(0)->FP.get();
  TCT_R *r0 = p->FEG_PContents->GetItems(0)->FR.get();
  // An assertion, since the next line goes through FInline and a null there would crash the test
  // program instead of failing this test.
  ASSERT_NE(r0->FContent->GetItems(0)->FDrawing->FInline.get(), nullptr);
  EXPECT_EQ(r0->FContent->GetItems(0)->FDrawing->FInline->FExtent->FCx, 10);
  TCT_R *r1 = p->FEG_PContents->GetItems(1)->FR.get();
  // Reaching the shape and the extent through typed fields proves that the markup was parsed into
  // objects and not merely carried along as text.
  vml::TCT_ShapeStd *shape = r1->FContent->GetItems(0)->FPict->FV_EG_Vml->Shape();
  ASSERT_NE(shape, nullptr);
  std::string body = WmlBodyOf(d.Write());
  // Only fragments are compared, so the test does not depend on how the rest of the drawing and
  // the shape is written.
  EXPECT_NE(body.find("<wp:extent cx=\"10\" cy=\"20\" />"), std::string::npos) << body;
  EXPECT_NE(body.find("<w:txbxContent>\r<w:p>\r<w:r>\r<w:t>in</w:t>"), std::string::npos) << body;
}
