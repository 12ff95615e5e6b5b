// What a DOCX element holds that the model does not is kept with the model item it belongs to and
// written back by a DOCX save, unless an edit made it stale: equations inline and as display.
// Fixtures are built here.
#include <gtest/gtest.h>

#include <string>

#include "DocxPackageCheck.h"
#include "DocxReadFixture.h"
#include "DocxTestSupport.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "rtl/StringList.h"

using namespace kdn;
using kdn::test::Loaded;
using kdn::test::P;
using kdn::test::PartText;
using kdn::test::R_;

namespace {

// Constants in one file are initialised from top to bottom, so this one must stay above kInline
// and kDisplay, which are built from it. Each equation declares the m prefix on its own root
// element and so can be spliced into a paragraph as it stands.
const std::string kMathNs = "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"";

// E = mc², in line; a/b shown on a line of its own.
const std::string kInline =
    "<m:oMath " + kMathNs +
    "><m:r><m:t>E=m</m:t></m:r><m:sSup><m:e><m:r><m:t>c</m:t></m:r></m:e><m:sup><m:r><m:t>2</m:t></m:r>"
    "</m:sup></m:sSup></m:oMath>";
// Display form wraps the m:oMath in an m:oMathPara. The tests still put it between two runs of one
// paragraph, so both forms go through the same checks.
const std::string kDisplay = "<m:oMathPara " + kMathNs +
                             "><m:oMath><m:f><m:num><m:r><m:t>a</m:t></m:r></m:num><m:den><m:r><m:t>b</m:t></m:r>"
                             "</m:den></m:f></m:oMath></m:oMathPara>";

struct TEquationCase {
  const char *Name;
  std::string Math;
  // The m:t contents joined in document order, with nothing for the superscript or the fraction
  // bar: "E=m", "c" and "2" give "E=mc2"; "a" and "b" give "ab".
  std::string Text;                    // the run's text
  // These are matched as exact substrings. "<m:oMath>" ends right after the name, so a saved
  // equation that still carried its own xmlns:m there would not match; the declaration has to
  // stand on an element further out.
  std::vector<std::string> Structure;  // what the saved part holds of it
};

std::vector<TEquationCase> EquationCases() {
  return {{"inline", kInline, "E=mc2", {"<m:oMath>", "<m:sSup>", "<m:sup><m:r><m:t>2</m:t>"}},
          {"display", kDisplay, "ab", {"<m:oMathPara>", "<m:f>", "<m:den><m:r><m:t>b</m:t>"}}};
}

TEST(DocxKeptElements, EquationsAreSavedAsReadAndShowTheirText) {
  for (const TEquationCase &c : EquationCases()) {
    SCOPED_TRACE(c.Name);
    // The equation sits between two ordinary runs, so its place in the paragraph can be checked as
    // well as its survival. The expected text ends in the line feed that closes the paragraph.
    Loaded doc(P(R_("Before ") + c.Math + R_(" after")));
    EXPECT_EQ(doc.Text(), "Before " + c.Text + " after\n");
    TMemoryStream pkg;
    TKDNWriteDOCX(&doc.Doc).SaveToStream(&pkg);
    EXPECT_EQ(kdn::test::DocxPackageFaults(pkg), "");
    const std::string xml = PartText(pkg, "word/document.xml");
    for (const std::string &part : c.Structure) EXPECT_NE(xml.find(part), std::string::npos) << part << "\n" << xml;
    // "<m:oMath" is also the start of "<m:oMathPara", so this finds the outermost equation element
    // in both cases. The angle brackets around the words tie them to the content of a text
    // element, whatever attributes that element has.
    EXPECT_LT(xml.find(">Before <"), xml.find("<m:oMath"));
    EXPECT_GT(xml.find("> after<"), xml.find("</m:oMath>"));
    // Read again, the same text; saved again, the same equation.
    TKDNErrorManager errors;
    // A new editor shares nothing with the first document, so what it holds of the equation can
    // only have come from the saved package. The error manager is declared first because the
    // editor takes its address, and locals are destroyed in reverse order.
    TKDNLogDocEditor again(aldtMain, &errors, nullptr);
    // The stream has just been written and searched, so it is set back to its start before it is
    // read as a file.
    pkg.SetPosition(0);
    TKDNReadDOCX(&again).LoadFromStream(&pkg);
    EXPECT_EQ(kdn::test::DocText(again.Paras()), doc.Text());
    TMemoryStream second;
    // The second save catches an equation that is read well from the fixture's markup but lost
    // when the writer's own output is read back.
    TKDNWriteDOCX(&again).SaveToStream(&second);
    const std::string xml2 = PartText(second, "word/document.xml");
    for (const std::string &part : c.Structure) EXPECT_NE(xml2.find(part), std::string::npos) << part << "\n" << xml2;
  }
}

// An equation whose text was edited is saved as the text shown: the kept equation is stale.
TEST(DocxKeptElements, AnEditedEquationIsSavedAsItsNewText) {
  for (const TEquationCase &c : EquationCases()) {
    SCOPED_TRACE(c.Name);
    Loaded doc(P(R_("Before ") + c.Math + R_(" after")));
    TKDNLogPara *para = doc.Para(0);
    ASSERT_NE(para, nullptr);
    TKDNCharRun *math = nullptr;
    for (int i = 0; i < para->Count(); ++i)
      if (StringToUTF8(para->Items(i)->Text()) == c.Text) math = para->Items(i);
    ASSERT_NE(math, nullptr);
    // Only the run's text is changed; the test doesn't tell the model to drop the equation. The
    // save itself has to see that the kept markup no longer fits the text.
    math->SetText(u"x=y");
    TMemoryStream pkg;
    TKDNWriteDOCX(&doc.Doc).SaveToStream(&pkg);
    const std::string xml = PartText(pkg, "word/document.xml");
    // Without a closing bracket the search covers m:oMath and m:oMathPara alike, so no part of the
    // old equation may remain beside the new text.
    EXPECT_EQ(xml.find("<m:oMath"), std::string::npos) << xml;
    EXPECT_NE(xml.find(">x=y<"), std::string::npos) << xml;
  }
}

// Table, row and cell properties the model does not hold are saved as read: fixed and floating
// tables, rows kept on one page and aligned, tracked rows, vertical cell text.
TEST(DocxKeptElements, TableRowAndCellPropertiesAreSavedAsRead) {
  // TblPr, TrPr and TcPr are raw XML placed inside the matching property elements. Saved fragments
  // without an end, such as "<w:cantSplit", leave the writer free in how it finishes the tag. The
  // one that runs on into "</w:trPr>" proves that the alignment was saved on the row, and not on
  // the table or a paragraph.
  struct TCase {
    const char *Name;
    std::string TblPr, TrPr, TcPr;
    std::vector<std::string> Saved;
  } cases[] = {
      {"fixed, kept together, centred, vertical text",
       "<w:tblLayout w:type=\"fixed\"/>",
       "<w:cantSplit/><w:jc w:val=\"center\"/>",
       "<w:textDirection w:val=\"btLr\"/>",
       {"<w:tblLayout w:type=\"fixed\"/>", "<w:cantSplit", "<w:jc w:val=\"center\"/></w:trPr>",
        "<w:textDirection w:val=\"btLr\"/>"}},
      {"floating, right, inserted row, upward text",
       "<w:tblpPr w:leftFromText=\"180\" w:tblpXSpec=\"right\" w:tblpY=\"720\"/><w:tblOverlap w:val=\"never\"/>",
       "<w:jc w:val=\"right\"/><w:ins w:id=\"5\" w:author=\"Ann\" w:date=\"2024-01-02T03:04:05Z\"/>",
       "<w:textDirection w:val=\"tbRl\"/><w:noWrap/>",
       {"w:tblpXSpec=\"right\"", "<w:tblOverlap w:val=\"never\"/>", "<w:ins w:id=\"5\" w:author=\"Ann\"",
        "<w:textDirection w:val=\"tbRl\"/>", "<w:noWrap"}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    // The smallest table that has all three property levels: one column, one row, one cell. The
    // case's fragments follow the table width that every case shares, and a plain paragraph
    // follows the table.
    const std::string body = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/>" + c.TblPr +
                             "</w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:trPr>" + c.TrPr +
                             "</w:trPr><w:tc><w:tcPr>" + c.TcPr + "</w:tcPr>" + P(R_("cell")) +
                             "</w:tc></w:tr></w:tbl>" + P(R_("after"));
    Loaded doc(body);
    TMemoryStream pkg;
    TKDNWriteDOCX(&doc.Doc).SaveToStream(&pkg);
    EXPECT_EQ(kdn::test::DocxPackageFaults(pkg), "");
    const std::string xml = PartText(pkg, "word/document.xml");
    for (const std::string &kept : c.Saved) EXPECT_NE(xml.find(kept), std::string::npos) << kept << "\n" << xml;
  }
}

// Settings the model does not hold, and each kind of document protection, are saved as read.
TEST(DocxKeptElements, SettingsAndProtectionKindsAreSavedAsRead) {
  // Settings is the inner XML of the settings part. Saved is order-sensitive because the children
  // of w:settings form a fixed sequence in the schema. Not lists what must be absent: "readOnly"
  // would mean that another kind of protection had been turned into a read-only one.
  struct TCase {
    const char *Name;
    std::string Settings;
    std::vector<std::string> Saved;  // in this order
    std::vector<std::string> Not;
  } cases[] = {
      {"mirror margins, tracked changes only",
       "<w:zoom w:percent=\"100\"/><w:mirrorMargins/><w:documentProtection w:edit=\"trackedChanges\" "
       "w:enforcement=\"1\"/>",
       {"<w:mirrorMargins", "<w:documentProtection w:edit=\"trackedChanges\""},
       {"readOnly"}},
      {"gutter at the top, formatting restricted",
       "<w:zoom w:percent=\"100\"/><w:gutterAtTop/><w:trackRevisions/><w:doNotTrackMoves/>"
       "<w:documentProtection w:edit=\"none\" w:formatting=\"1\" w:enforcement=\"1\"/>",
       {"<w:gutterAtTop", "<w:trackRevisions", "<w:doNotTrackMoves", "<w:documentProtection", "w:formatting=\"1\""},
       {"readOnly"}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    // The relationship is what links the document to its settings; its target "settings.xml" is
    // relative to the word folder, where the part is added under its full name.
    Loaded doc(P(R_("text")), kdn::test::Rel("rId9", "settings", "settings.xml"),
               {{"word/settings.xml", "<w:settings " + kdn::test::NS + ">" + c.Settings + "</w:settings>"}});
    TMemoryStream pkg;
    TKDNWriteDOCX(&doc.Doc).SaveToStream(&pkg);
    EXPECT_EQ(kdn::test::DocxPackageFaults(pkg), "");
    const std::string xml = PartText(pkg, "word/settings.xml");
    // Each search starts where the last hit began, which enforces the order. Since
    // w:documentProtection comes just before w:formatting in the list, the attribute must be found
    // after that element starts.
    size_t at = 0;
    for (const std::string &kept : c.Saved) {
      const size_t found = xml.find(kept, at);
      EXPECT_NE(found, std::string::npos) << kept << "\n" << xml;
      // The position moves only on a hit. Carrying npos forward would make every later search fail
      // too and hide which entry was really missing.
      if (found != std::string::npos) at = found;
    }
    for (const std::string &lost : c.Not) EXPECT_EQ(xml.find(lost), std::string::npos) << lost << "\n" << xml;
  }
}

// A check box control keeps what it is (its 2010 properties) in a block and in a paragraph.
TEST(DocxKeptElements, CheckBoxControlsAreSavedAsCheckBoxes) {
  // The checked state names code point 2612, and the control's content below is that same
  // character: the UTF-8 bytes E2 98 92 are U+2612.
  const std::string box =
      "<w:sdtPr><w:id w:val=\"7\"/><w14:checkbox><w14:checked w14:val=\"1\"/>"
      "<w14:checkedState w14:val=\"2612\" w14:font=\"MS Gothic\"/></w14:checkbox></w:sdtPr>";
  const std::string w14 = " xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"";
  // The first body has the control inside a paragraph, around a run; the second has it at block
  // level, around a whole paragraph. The properties are the same, so a difference in outcome comes
  // from the level alone.
  const std::string cases[] = {
      P(R_("Agree ") + "<w:sdt" + w14 + ">" + box + "<w:sdtContent>" + R_("\xe2\x98\x92") + "</w:sdtContent></w:sdt>"),
      "<w:sdt" + w14 + ">" + box + "<w:sdtContent>" + P(R_("\xe2\x98\x92")) + "</w:sdtContent></w:sdt>" + P(R_("x"))};
  for (const std::string &body : cases) {
    SCOPED_TRACE(body);
    Loaded doc(body);
    TMemoryStream pkg;
    TKDNWriteDOCX(&doc.Doc).SaveToStream(&pkg);
    const std::string xml = PartText(pkg, "word/document.xml");
    EXPECT_NE(xml.find("<w14:checkbox><w14:checked w14:val=\"1\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("xmlns:w14="), std::string::npos);
    // Ignorable lets a reader that doesn't know the w14 namespace skip its elements instead of
    // rejecting the file. It lists prefixes, not namespace addresses, so the w14 declaration
    // checked above must go with it.
    EXPECT_NE(xml.find("ve:Ignorable=\"w14\""), std::string::npos);
  }
}

// A footnote or endnote whose mark is its own symbol keeps saying so.
TEST(DocxKeptElements, NotesWithTheirOwnMarksKeepThem) {
  // The singular word builds every name needed: for "footnote" these are the root w:footnotes, the
  // part word/footnotes.xml, the mark w:footnoteRef and the body's w:footnoteReference.
  for (const std::string kind : {"footnote", "endnote"}) {
    SCOPED_TRACE(kind);
    const std::string tag = "w:" + kind;
    // Note 1 opens with a literal "*" and has no reference mark element, while note 2 has one and
    // is numbered. The separator entry has an id of its own and is not referred to from the body.
    const std::string notes = "<w:" + kind + "s " + kdn::test::NS + "><" + tag + " w:type=\"separator\" w:id=\"-1\">" +
                              P("<w:r><w:separator/></w:r>") + "</" + tag + "><" + tag + " w:id=\"1\">" +
                              P(R_("*") + R_(" Starred")) + "</" + tag + "><" + tag + " w:id=\"2\">" +
                              P("<w:r><w:" + kind + "Ref/></w:r>" + R_(" Numbered")) + "</" + tag + "></w:" + kind +
                              "s>";
    // customMarkFollows says that the text after the reference, here the "*" run, is the mark, so
    // no number is shown for it. The second reference lacks the attribute and serves as the
    // control.
    const std::string body =
        P(R_("One") + "<w:r><w:" + kind + "Reference w:customMarkFollows=\"1\" w:id=\"1\"/></w:r>" + R_("*") +
          R_(" two") + "<w:r><w:" + kind + "Reference w:id=\"2\"/></w:r>");
    Loaded doc(body, kdn::test::Rel("rId9", kind + "s", kind + "s.xml"), {{"word/" + kind + "s.xml", notes}});
    TMemoryStream pkg;
    TKDNWriteDOCX(&doc.Doc).SaveToStream(&pkg);
    EXPECT_EQ(kdn::test::DocxPackageFaults(pkg), "");
    const std::string xml = PartText(pkg, "word/document.xml");
    const size_t first = xml.find("<w:" + kind + "Reference");
    // This must stop the test rather than just record a failure: substr called with npos as its
    // start throws std::out_of_range.
    ASSERT_NE(first, std::string::npos) << xml;
    // The search is cut to the reference's own start tag, up to its first ">", so the attribute
    // can't be credited from another element.
    EXPECT_NE(xml.substr(first, xml.find('>', first) - first).find("w:customMarkFollows=\"1\""), std::string::npos)
        << xml;
    // Starting one character further on steps past the first reference.
    const size_t second = xml.find("<w:" + kind + "Reference", first + 1);
    ASSERT_NE(second, std::string::npos) << xml;
    // The numbered note must not pick up the flag from the one before it; with the flag it would
    // lose its automatic number.
    EXPECT_EQ(xml.substr(second, xml.find('>', second) - second).find("customMarkFollows"), std::string::npos) << xml;
  }
}

// Fields inside another's instruction are saved with it; the outer field's result is shown.
TEST(DocxKeptElements, NestedFieldsAreSavedInTheirFieldsInstruction) {
  // A complex field is a series of runs: begin, instruction, separate, result, end. These two
  // helpers make the markers and the instruction pieces, and the cases nest one whole field
  // between two pieces of another's instruction.
  auto fld = [](const char *AType) { return "<w:r><w:fldChar w:fldCharType=\"" + std::string(AType) + "\"/></w:r>"; };
  auto instr = [](const std::string &AText) {
    return "<w:r><w:instrText xml:space=\"preserve\">" + AText + "</w:instrText></w:r>";
  };
  struct TCase {
    const char *Name;
    // Shown is the outer result only. In the first case the inner field's own result "M" must not
    // appear, so the line reads "Salutation: Dear Sir" and not "Salutation: MDear Sir".
    std::string Body, Shown, Inner;
  } cases[] = {
      {"IF over MERGEFIELD",
       P(R_("Salutation: ") + fld("begin") + instr(" IF ") + fld("begin") + instr(" MERGEFIELD Gender ") +
         fld("separate") + R_("M") + fld("end") + instr(" = \"F\" \"Dear Madam\" \"Dear Sir\" ") + fld("separate") +
         R_("Dear Sir") + fld("end")),
       "Salutation: Dear Sir\n", " MERGEFIELD Gender "},
      {"= over PAGE",
       P(R_("Next: ") + fld("begin") + instr(" = ") + fld("begin") + instr(" PAGE ") + fld("separate") + R_("1") +
         fld("end") + instr(" + 1 ") + fld("separate") + R_("2") + fld("end")),
       "Next: 2\n", " PAGE "},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    Loaded doc(c.Body);
    EXPECT_EQ(doc.Text(), c.Shown);
    TMemoryStream pkg;
    TKDNWriteDOCX(&doc.Doc).SaveToStream(&pkg);
    const std::string xml = PartText(pkg, "word/document.xml");
    auto count = [&](const std::string &AWhat) {
      int n = 0;
      for (size_t at = xml.find(AWhat); at != std::string::npos; at = xml.find(AWhat, at + 1)) ++n;
      return n;
    };
    // Two begins and two ends mean that each field is written exactly once: one would mean that
    // the inner field was flattened to text, three or more that it was written twice.
    EXPECT_EQ(count("w:fldCharType=\"begin\""), 2) << xml;
    EXPECT_EQ(count("w:fldCharType=\"end\""), 2) << xml;
    // The brackets require the inner instruction to fill a text element by itself, not to be
    // joined to the outer pieces such as " IF ".
    EXPECT_NE(xml.find(">" + c.Inner + "<"), std::string::npos) << xml;
    // The inner field stands inside the outer one's instruction, before its separator.
    const size_t inner = xml.find(c.Inner), separators = xml.find("w:fldCharType=\"separate\"");
    EXPECT_LT(xml.find("w:fldCharType=\"begin\""), inner);
    EXPECT_LT(inner, separators);
    // Read and saved again, the same.
    TKDNErrorManager errors;
    // Reading the writer's own output shows that the nesting can be understood again, and the save
    // after it that it is still kept the second time.
    TKDNLogDocEditor again(aldtMain, &errors, nullptr);
    pkg.SetPosition(0);
    TKDNReadDOCX(&again).LoadFromStream(&pkg);
    EXPECT_EQ(kdn::test::DocText(again.Paras()), c.Shown);
    TMemoryStream second;
    TKDNWriteDOCX(&again).SaveToStream(&second);
    EXPECT_NE(PartText(second, "word/document.xml").find(">" + c.Inner + "<"), std::string::npos);
  }
}

// WordArt and a watermark keep their text and what they are through a DOCX save.
TEST(DocxKeptElements, WordArtAndWatermarkTextAreSaved) {
  const std::string vml =
      " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"";
  // The text goes into the string attribute unescaped, so callers pass it already escaped, as in
  // "DRAFT &amp; more". The shape refers to the shapetype by its id, so the two are kept in one
  // w:pict.
  auto shape = [&](const std::string &AId, const std::string &AText) {
    return "<w:r><w:pict" + vml +
           "><v:shapetype id=\"_x0000_t136\" coordsize=\"21600,21600\" o:spt=\"136\" adj=\"10800\" "
           "path=\"m@7,l@8,m@5,21600l@6,21600e\"><v:path textpathok=\"t\" o:connecttype=\"custom\"/>"
           "<v:textpath on=\"t\" fitshape=\"t\"/></v:shapetype><v:shape id=\"" +
           AId +
           "\" o:spid=\"_x0000_s2049\" type=\"#_x0000_t136\" style=\"position:absolute;margin-left:0;"
           "margin-top:0;width:412pt;height:137pt;rotation:315;z-index:-251657216\" fillcolor=\"silver\" "
           "stroked=\"f\"><v:textpath style=\"font-family:&quot;Calibri&quot;;font-size:1pt\" string=\"" +
           AText + "\"/></v:shape></w:pict></w:r>";
  };
  struct TCase {
    const char *Name;
    bool InHeader;
    std::string Id, Text;
  } cases[] = {{"watermark", true, "PowerPlusWaterMarkObject357476642", "CONFIDENTIAL"},
               {"WordArt", false, "WordArt1", "DRAFT &amp; more"}};
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string shapeXml = shape(c.Id, c.Text);
    const std::string body =
        c.InHeader ? P(R_("Body")) + "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId11\"/></w:sectPr>"
                   : P(R_("Body") + shapeXml);
    // rId11 must be the same here and in the section's headerReference, or the header would not be
    // reached. The WordArt case needs neither a relationship nor an extra part, as its shape
    // stands in the body paragraph.
    Loaded doc(body, c.InHeader ? kdn::test::Rel("rId11", "header", "header1.xml") : "",
               c.InHeader
                   ? kdn::test::Parts{{"word/header1.xml", "<w:hdr " + kdn::test::NS + ">" + P(shapeXml) + "</w:hdr>"}}
                   : kdn::test::Parts{});
    TMemoryStream pkg;
    TKDNWriteDOCX(&doc.Doc).SaveToStream(&pkg);
    EXPECT_EQ(kdn::test::DocxPackageFaults(pkg), "");
    std::string xml;
    // All the XML parts under word/ are joined, so the check doesn't depend on which part holds
    // the shape or what the writer calls its header. Relationship files are left out by folder
    // because "document.xml.rels" also contains ".xml".
    for (const auto &[name, data] : kdn::test::PackageEntries(pkg)) {
      if (name.rfind("word/", 0) == 0 && name.find(".xml") != std::string::npos &&
          name.find("_rels") == std::string::npos)
        xml += data;
    }
    // The comparison is with the escaped form, so an ampersand that was saved bare or escaped
    // twice fails.
    EXPECT_NE(xml.find("string=\"" + c.Text + "\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<v:textpath"), std::string::npos);
    if (c.InHeader) {
      // Only the fixed part of the id is required; the digits after it may differ from those read.
      EXPECT_NE(xml.find("PowerPlusWaterMarkObject"), std::string::npos);
    }
  }
}

// A box placed by a percentage of the page or the margin stands at that share of it (the 2010
// alternative a reader takes), not at the page's edge.
TEST(DocxKeptElements, BoxesPlacedByAPercentageStandThere) {
  // Percentages are in thousandths of a percent, so 5000 is 5 %: 612 * 0.05 = 30.6 points from the
  // page's left edge. For the margin case the base is the space between the margins, 612 - 144 =
  // 468 points, and 20 % of it is 93.6. That value is measured from the margin, so the margin's 72
  // points are not added.
  struct TCase {
    const char *Name;
    std::string RelH, RelV;
    int PctH, PctV;
    double Left, Top;  // points: 8.5 x 11 inch page, 1 inch margins
  } cases[] = {{"page", "page", "page", 5000, 10000, 612 * 0.05, 792 * 0.10},
               {"margin", "margin", "margin", 20000, 50000, 468 * 0.20, 648 * 0.50}};
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    // The percentage stands in the Choice and a plain offset of 0 in the Fallback. A reader that
    // took the Fallback would put the box at 0, far outside the tolerance of either case.
    auto pos = [](const char *AAxis, const std::string &ARel, int APct) {
      const std::string axis = AAxis;
      return "<wp:position" + axis + " relativeFrom=\"" + ARel +
             "\"><mc:AlternateContent><mc:Choice Requires=\"wp14\"><wp14:pctPos" + axis + "Offset>" +
             std::to_string(APct) + "</wp14:pctPos" + axis +
             "Offset></mc:Choice><mc:Fallback><wp:posOffset>0</wp:posOffset></mc:Fallback></mc:AlternateContent>"
             "</wp:position" +
             axis + ">";
    };
    // Requires="wp14" names a prefix, so the declaration must be in scope where the alternative
    // stands; all are therefore put on the enclosing w:drawing.
    const std::string ns =
        " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
        " xmlns:wp14=\"http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing\""
        " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
        " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
        " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"";
    // The page size is in twentieths of a point: 12240 by 15840 is 612 by 792 points, and margins
    // of 1440 are 72. These must agree with the numbers in the cases. The box is 635000 / 12700 =
    // 50 points square.
    const std::string body =
        "<w:p><w:r><w:drawing" + ns +
        "><wp:anchor distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" simplePos=\"0\" "
        "relativeHeight=\"1\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos "
        "x=\"0\" y=\"0\"/>" +
        pos("H", c.RelH, c.PctH) + pos("V", c.RelV, c.PctV) +
        "<wp:extent cx=\"635000\" cy=\"635000\"/><wp:wrapNone/><wp:docPr id=\"3\" name=\"Box\"/><a:graphic>"
        "<a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:wsp>"
        "<wps:cNvSpPr/><wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"635000\" cy=\"635000\"/></a:xfrm>"
        "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></wps:spPr><wps:bodyPr/></wps:wsp></a:graphicData>"
        "</a:graphic></wp:anchor></w:drawing></w:r></w:p><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar "
        "w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" w:footer=\"720\"/>"
        "</w:sectPr>";
    Loaded doc(body);
    TKDNGraphicObj *box = nullptr;
    // The scan ends at the first paragraph that has a graphic. The fixture contains a single
    // drawing, so its first item is the box.
    for (int i = 0; i < doc.Doc.Paras()->Count() && !box; ++i)
      if (TKDNLogPara *p = doc.Para(i); p && p->Graphics() && p->Graphics()->Count() > 0) box = p->Graphics()->Items(0);
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->FPosLeft, c.Left, 0.5);
    EXPECT_NEAR(box->FPosTop, c.Top, 0.5);
  }
}

// A comment's formatting and fields are saved as read, unless its text was changed.
TEST(DocxKeptElements, CommentsKeepTheirFormattingAndFields) {
  struct TCase {
    const char *Name;
    std::string Paras;
    std::vector<std::string> Saved;
  } cases[] = {
      {"bold",
       P("<w:r><w:annotationRef/></w:r>" + R_("Very ") + R_("bold", "<w:b/>") + R_(" words")),
       {"<w:b/>", ">bold<"}},
      {"a field",
       P("<w:r><w:annotationRef/></w:r>" + R_("Page ") +
         "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
         "<w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r>"
         "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
         R_("1") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>") +
           P(R_("second line", "<w:i/>")),
       {"> PAGE <", "w:fldCharType=\"separate\"", "<w:i/>"}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    // Id 0 joins the comment to the range markers and the reference in the body below, so the
    // three must change together.
    const std::string comments = "<w:comments " + kdn::test::NS + "><w:comment w:id=\"0\" w:author=\"Ann\">" + c.Paras +
                                 "</w:comment></w:comments>";
    const std::string body = P("<w:commentRangeStart w:id=\"0\"/>" + R_("Text") + "<w:commentRangeEnd w:id=\"0\"/>" +
                               "<w:r><w:commentReference w:id=\"0\"/></w:r>");
    // Each pass loads the document anew, so the edit can't affect the unedited run. Only the edit
    // differs between the two.
    for (bool edited : {false, true}) {
      Loaded doc(body, kdn::test::Rel("rId9", "comments", "comments.xml"), {{"word/comments.xml", comments}});
      ASSERT_NE(doc.Doc.Comments(), nullptr);
      ASSERT_GT(doc.Doc.Comments()->Count(), 0);
      // Adding a line changes the comment's text without touching the words already there. That is
      // enough to make all of its kept markup stale, not just the part next to the change.
      if (edited) doc.Doc.Comments()->Items(0)->Text()->Add(u"added");
      TMemoryStream pkg;
      TKDNWriteDOCX(&doc.Doc).SaveToStream(&pkg);
      EXPECT_EQ(kdn::test::DocxPackageFaults(pkg), "");
      const std::string xml = PartText(pkg, "word/comments.xml");
      // Comparing two truth values tests both directions at once: the fragments must be there when
      // the comment is untouched and gone when it was edited.
      for (const std::string &kept : c.Saved)
        EXPECT_EQ(xml.find(kept) != std::string::npos, !edited) << kept << "\n" << xml;
      EXPECT_EQ(xml.find(">added<") != std::string::npos, edited) << xml;
      // The paragraph id is expected in both passes, so it can't depend on the kept markup, which
      // the edited pass drops.
      EXPECT_NE(xml.find("w14:paraId="), std::string::npos) << xml;
    }
  }
}

}  // namespace
