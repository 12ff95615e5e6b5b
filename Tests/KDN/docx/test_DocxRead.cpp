// The DOCX reader on small packages built here: what a body, its properties and sections become
// in the document model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocxReadFixture.h"
#include "DocxReadText.h"
#include "DocxTestSupport.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNReadWriteZIP5.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "model/KDNRevision.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::Mem;

using kdn::test::Loaded;
using kdn::test::NS;
using kdn::test::P;
using kdn::test::R;
using kdn::test::R_;
using kdn::test::Rel;
using kdn::test::Rels;

// Body content and the plain text it gives: fields show their results, deleted text is not shown,
// text inside smart tags, content controls, insertions and hyperlinks is read.
TEST(DocxRead, BodyTextTable) {
  // This relationship goes into every package of the table, though only the hyperlink row refers
  // to it by rIdL. Its target is external, so no part for it has to be in the package.
  const std::string link =
      "<Relationship Id=\"rIdL\" Type=\"" + R + "hyperlink\" Target=\"http://example.com/\" TargetMode=\"External\"/>";
  // Body is raw XML placed in the document body, and Text is the whole plain text, where each
  // paragraph ends with a newline. In the row on blanks, " a\n" without xml:space gives "a", the
  // preserved " b " stays whole, and the run of two unmarked blanks gives nothing, so the line is
  // "a b ". In the row with an insertion and a deletion, the text of both comes out, giving
  // "newold".
  struct Case {
    const char *Name;
    std::string Body;
    std::string Text;
  } cases[] = {
      {"two paragraphs", P(R_("One")) + P(R_("Two")), "One\nTwo\n"},
      {"runs join", P(R_("Hel") + R_("lo", "<w:b/>")), "Hello\n"},
      {"blanks at the ends kept only when preserved",
       P("<w:r><w:t> a\n</w:t></w:r><w:r><w:t xml:space=\"preserve\"> b </w:t></w:r><w:r><w:t>  </w:t></w:r>"),
       "a b \n"},
      {"drop caps start the paragraph they drop into; other frames stand alone",
       P(R_("D"), "<w:framePr w:dropCap=\"drop\" w:lines=\"3\"/>") + P(R_("rop")) +
           P(R_("M"), "<w:framePr w:dropCap=\"margin\"/>") + P(R_("argin")) +
           P(R_("Framed"), "<w:framePr w:w=\"2000\" w:wrap=\"around\"/>") + P(R_("after")),
       "Drop\nMargin\nFramed\nafter\n"},
      {"tab and break", P("<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t></w:r>"), "a\tb\nc\n"},
      {"complex field result",
       P(R_("x") + "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>" + "<w:r><w:instrText>PAGE</w:instrText></w:r>" +
         "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + R_("7") +
         "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"),
       "x7\n"},
      {"simple field", P("<w:fldSimple w:instr=\" NUMPAGES \">" + R_("3") + "</w:fldSimple>"), "3\n"},
      {"smart tag", P("<w:smartTag w:uri=\"u\" w:element=\"place\">" + R_("Paris") + "</w:smartTag>"), "Paris\n"},
      {"insert and delete",
       P("<w:ins w:id=\"1\" w:author=\"A\">" + R_("new") +
         "</w:ins><w:del w:id=\"2\" w:author=\"A\"><w:r><w:delText>old</w:delText></w:r></w:del>"),
       "newold\n"},
      {"hyperlink inside insertion",
       P("<w:ins w:id=\"1\" w:author=\"A\"><w:hyperlink r:id=\"rIdL\">" + R_("site") + "</w:hyperlink></w:ins>"),
       "site\n"},
      {"simple field inside insertion",
       P("<w:ins w:id=\"1\" w:author=\"A\"><w:fldSimple w:instr=\"PAGE\">" + R_("9") + "</w:fldSimple></w:ins>"),
       "9\n"},
      {"content control", "<w:sdt><w:sdtContent>" + P(R_("in sdt")) + "</w:sdtContent></w:sdt>", "in sdt\n"},
      {"table in content control",
       "<w:sdt><w:sdtContent><w:tbl><w:tr><w:tc>" + P(R_("cell")) + "</w:tc></w:tr></w:tbl></w:sdtContent></w:sdt>" +
           P(""),
       "cell\n\n"},
  };
  // Each row gets a package and a document of its own, so no bookmark, style or relationship state
  // passes from one row to the next. The check is an EXPECT, so a failing row does not keep the
  // later ones from running, and the trace names the row that failed.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Loaded doc(c.Body, link);
    EXPECT_EQ(doc.Text(), c.Text);
  }
}

TEST(DocxRead, TableCells) {
  // The first row has two cells and the second a single cell spanning both columns, so the rows
  // differ in cell count while covering the same grid. The empty paragraph after the table is body
  // content of its own, which is why the table is looked up as item 0.
  Loaded doc("<w:tbl><w:tr><w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>" + P(R_("a")) + "</w:tc><w:tc>" +
             P(R_("b")) + "</w:tc></w:tr><w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr>" + P(R_("c")) +
             "</w:tc></w:tr></w:tbl>" + P(""));
  // The body's items are paragraphs and tables under one base type, and the cast gives null for
  // anything but a table. The ASSERT has to come before the row checks, since they go straight
  // through this pointer.
  auto *table = dynamic_cast<TKDNTable *>(doc.Doc.Paras()->GetItems(0));
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->Count(), 2);
  EXPECT_EQ(table->GetRows(0)->Count(), 2);
  EXPECT_EQ(table->GetRows(1)->GetCells(0)->GridSpan(), 2);
  // Widths of type dxa are twentieths of a point: 2000 / 20 = 100 points.
  EXPECT_DOUBLE_EQ(table->GetRows(0)->GetCells(0)->Width(), 100.0);
}

// Spacing of 50 points and more is read; keepNext and contextualSpacing honour an off value;
// absent page-size and margin attributes keep the defaults.
TEST(DocxRead, ParagraphPropertiesAndSection) {
  // The "off" values are written in two spellings, "0" and "false", and both must be understood.
  // The second paragraph has keepNext without a value, which means on. The section gives just a
  // page width and a top margin, so that the height has to come from the defaults.
  Loaded doc(P(R_("a"),
               "<w:keepNext w:val=\"0\"/><w:contextualSpacing w:val=\"false\"/>"
               "<w:spacing w:before=\"1200\" w:after=\"999\" w:line=\"1440\" w:lineRule=\"exact\"/>"
               "<w:jc w:val=\"both\"/>") +
             P(R_("b"), "<w:keepNext/>") + "<w:sectPr><w:pgSz w:w=\"12240\"/><w:pgMar w:top=\"1440\"/></w:sectPr>");
  TKDNPAPX *papx = doc.Para(0)->PAPX();
  ASSERT_NE(papx, nullptr);
  // Spacing before and after is in twentieths of a point, so 1200 gives 60 and 999 gives 49.95.
  // The odd value 999 shows that the fraction is kept and not rounded to whole points.
  EXPECT_DOUBLE_EQ(papx->GetSpaceBefore(), 60.0);
  EXPECT_DOUBLE_EQ(papx->GetSpaceAfter(), 49.95);
  // The line value is divided by 240, the size of a single line in the file: 1440 / 240 = 6.0. The
  // model's line spacing here is therefore a count of lines and not a length in points.
  EXPECT_DOUBLE_EQ(papx->GetLineSpacing(), 6.0);
  EXPECT_FALSE(papx->GetKeepNext());
  EXPECT_FALSE(papx->GetContextualSpacing());
  EXPECT_EQ(papx->GetAlignment(), kdptaJustify);
  EXPECT_TRUE(doc.Para(1)->PAPX()->GetKeepNext());
  TKDNSEP *sep = doc.Doc.SEP();
  EXPECT_DOUBLE_EQ(sep->FPageWidth, 612.0);
  // The file names no page height, so the default applies. The two bounds only ask for a plausible
  // height in points and do not tie the test to a particular default paper size.
  EXPECT_LT(sep->GetPageHeight(), 2000.0);
  EXPECT_GT(sep->GetPageHeight(), 0.0);
  EXPECT_DOUBLE_EQ(sep->FMargTop, 72.0);
}

// The paragraph's own bidi mark makes it right to left; off or absent, it stays left to right.
TEST(DocxRead, BidiParagraphsAreRightToLeft) {
  // The four paragraphs cover the mark without a value, switched off, switched on by "true", and
  // absent. The last one has an alignment instead, so that it carries a paragraph property that
  // must not be taken for a direction.
  Loaded doc(P(R_("a"), "<w:bidi/>") + P(R_("b"), "<w:bidi w:val=\"0\"/>") + P(R_("c"), "<w:bidi w:val=\"true\"/>") +
             P(R_("d"), "<w:jc w:val=\"left\"/>"));
  const bool want[] = {true, false, true, false};
  // A paragraph without a property object counts as left to right, so the null check is part of
  // the comparison and not a separate failure. The index is printed because all four checks share
  // one line.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(doc.Para(i)->PAPX() && doc.Para(i)->PAPX()->FRTL, want[i]) << i;
}

// Justification is by the paragraph's start and end, as the document's alignment is: "start" is
// "left" and "end" is "right", in a right-to-left paragraph too (whose end is on the left).
TEST(DocxRead, StartAndEndAreLeftAndRight) {
  // The first two paragraphs swap "end" and "start" under bidi, the third has "end" without bidi,
  // and the fourth has "right" under bidi. Together they would show a reader that mirrors the
  // alignment for right-to-left text: the first would then come out left instead of right.
  Loaded doc(P(R_("a"), "<w:bidi/><w:jc w:val=\"end\"/>") + P(R_("b"), "<w:bidi/><w:jc w:val=\"start\"/>") +
             P(R_("c"), "<w:jc w:val=\"end\"/>") + P(R_("d"), "<w:bidi/><w:jc w:val=\"right\"/>"));
  const TKDNPapTextAlign want[] = {kdptaRight, kdptaLeft, kdptaRight, kdptaRight};
  for (int i = 0; i < 4; ++i) {
    // The ASSERT comes first because the alignment is read through this pointer on the next line.
    // Every paragraph here has at least an alignment of its own, so a missing property object
    // means that it was lost in reading.
    ASSERT_NE(doc.Para(i)->PAPX(), nullptr) << i;
    EXPECT_EQ(doc.Para(i)->PAPX()->GetAlignment(), want[i]) << i;
  }
}

TEST(DocxRead, RunProperties) {
  // All properties sit in one run, so each one must be read without disturbing its neighbours.
  // Italic is present but switched off by "0", which must not be confused with the bare bold
  // element that switches it on.
  Loaded doc(P(R_("a",
                  "<w:b/><w:i w:val=\"0\"/><w:sz w:val=\"28\"/><w:color w:val=\"FF0000\"/>"
                  "<w:rFonts w:ascii=\"Courier New\"/><w:vertAlign w:val=\"superscript\"/>")));
  TKDNCharRun *run = doc.Para(0)->GetItems(0);
  ASSERT_NE(run->CHPX(), nullptr);
  EXPECT_TRUE(run->CHPX()->GetBold());
  EXPECT_FALSE(run->CHPX()->GetItalic());
  // Font sizes are stored in half points: 28 / 2 = 14 points.
  EXPECT_DOUBLE_EQ(run->CHPX()->GetSize(), 14.0);
  // The six hex digits are read as one number with red in the top byte, the same order as in the
  // file, so "FF0000" is 0xFF0000 and not its byte-swapped form.
  EXPECT_EQ(run->CHPX()->GetColor(), 0xFF0000u);
  EXPECT_EQ(StringToUTF8(run->CHPX()->GetFontName()), "Courier New");
  EXPECT_EQ(run->CHPX()->GetSubSuperscript(), kdcssSuperscript);
}

TEST(DocxRead, BrokenPackageRaisesAndLeavesDocument) {
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  // The document has content before the load, so the last check can tell a reader that fails early
  // from one that clears the document first and fails afterwards.
  doc.Paras()->AppendPara(u"kept");
  // The bytes begin with the signature of a ZIP entry and go on as plain text. A check of the
  // first four bytes alone would accept them, so the failure has to come from reading the archive
  // itself. The stream object must stay alive until the load is over, since the reader gets just a
  // plain pointer.
  auto s = Mem("PK\x03\x04 not a zip");
  TKDNReadDOCX reader(&doc);
  // ThrownMessage gives the text "no exception" when the call returns normally, so any other text
  // means that an error was raised. The wording of that error is left open.
  EXPECT_NE(kdn::test::ThrownMessage([&] { reader.LoadFromStream(s.get()); }), "no exception");
  EXPECT_EQ(StringToUTF8(doc.GetPlainText()), "kept");
}

// Percentages are fractions of 1 (5000 fiftieths of a percent are the whole), as the model
// computes with them; a cell width is converted by its type.
TEST(DocxRead, WidthsByType) {
  // The row mixes the three width types in neighbouring cells: percent, twentieths of a point and
  // automatic. A reader that applied one cell's type to the next would show up at once. The table
  // has a percent width as well and an indent given in percent.
  Loaded doc(
      "<w:tbl><w:tblPr><w:tblW w:w=\"2500\" w:type=\"pct\"/><w:tblInd w:w=\"10\" w:type=\"pct\"/></w:tblPr>"
      "<w:tr><w:tc><w:tcPr><w:tcW w:w=\"2500\" w:type=\"pct\"/></w:tcPr>" +
      P(R_("a")) + "</w:tc><w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>" + P(R_("b")) +
      "</w:tc><w:tc><w:tcPr><w:tcW w:w=\"0\" w:type=\"auto\"/></w:tcPr>" + P(R_("c")) + "</w:tc></w:tr></w:tbl>" +
      P(""));
  auto *table = dynamic_cast<TKDNTable *>(doc.Doc.Paras()->GetItems(0));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->TAPX()->GetWidthType(), atwtPercent);
  // 2500 fiftieths of a percent are 2500 / 5000 = 0.5 of the available width. The same number read
  // as twentieths of a point would give 125.
  EXPECT_DOUBLE_EQ(table->TAPX()->GetWidth(), 0.5);
  // An indent given in percent is not converted to a length; the indent stays at 0.
  EXPECT_DOUBLE_EQ(table->TAPX()->GetIndent(), 0.0);
  TKDNTableRow *row = table->GetRows(0);
  EXPECT_EQ(row->GetCells(0)->Props()->FWidthType, atwtPercent);
  EXPECT_DOUBLE_EQ(row->GetCells(0)->Props()->FWidth, 0.5);
  // The share is also asked for through the cell's own method, which must agree with the stored
  // width and not divide by a hundred or by 5000 a second time.
  EXPECT_DOUBLE_EQ(row->GetCells(0)->PercentWidth(), 0.5);
  EXPECT_EQ(row->GetCells(1)->Props()->FWidthType, atwtPoints);
  // This cell is in twentieths of a point, 2000 / 20 = 100, so the same field holds a fraction in
  // one cell and points in another. Code that uses FWidth has to look at FWidthType first.
  EXPECT_DOUBLE_EQ(row->GetCells(1)->Props()->FWidth, 100.0);
  EXPECT_EQ(row->GetCells(2)->Props()->FWidthType, atwtAuto);
}

// The settings' trackRevisions honours an off value.
TEST(DocxRead, TrackRevisionsSetting) {
  // The settings are found through this relationship of the main document. Its target is relative
  // to the word folder, which is why the part below is stored as word/settings.xml.
  const std::string rels = Rel("rIdS", "settings", "settings.xml");
  // The rows cover the bare element, both spellings of off, and settings without the element. The
  // last row matters because a part that is there but silent must leave tracking off.
  for (const auto &[value, on] :
       std::vector<std::pair<std::string, bool>>{{"<w:trackRevisions/>", true},
                                                 {"<w:trackRevisions w:val=\"0\"/>", false},
                                                 {"<w:trackRevisions w:val=\"false\"/>", false},
                                                 {"", false}}) {
    SCOPED_TRACE(value);
    Loaded doc(P(R_("a")), rels, {{"word/settings.xml", "<w:settings " + NS + ">" + value + "</w:settings>"}});
    EXPECT_EQ(doc.Doc.Revision()->TrackChanges(), on);
  }
}

// Two numbering instances over one abstract list share its levels (the second finds the levels
// made already); a paragraph after a list paragraph is not in the list.
TEST(DocxRead, ListsSharedAndNotInherited) {
  // Abstract list 7 has level 0 in lower-case roman starting at 3, and level 1 in decimals with a
  // leading zero and no start value. Instances 1 and 2 both point to it and override nothing, so
  // all that could differ between them is which instance a paragraph names.
  const std::string numbering =
      "<w:numbering " + NS +
      "><w:abstractNum w:abstractNumId=\"7\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"3\"/><w:numFmt "
      "w:val=\"lowerRoman\"/><w:lvlText w:val=\"%1)\"/></w:lvl><w:lvl w:ilvl=\"1\"><w:numFmt "
      "w:val=\"decimalZero\"/><w:lvlText w:val=\"%2.\"/></w:lvl></w:abstractNum>"
      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"7\"/></w:num><w:num w:numId=\"2\"><w:abstractNumId "
      "w:val=\"7\"/></w:num></w:numbering>";
  // Makes the list reference of a paragraph from an instance id and a zero-based level. The ids
  // are strings because they go into the XML as they are.
  auto list = [](const char *id, const char *lvl) {
    return std::string("<w:numPr><w:ilvl w:val=\"") + lvl + "\"/><w:numId w:val=\"" + id + "\"/></w:numPr>";
  };
  // The paragraphs go from instance 1 to instance 2, then to plain text, then to level 1 of
  // instance 2. The third one follows two list items directly, so a list property left over from
  // the paragraph before would reach it.
  Loaded doc(P(R_("a"), list("1", "0")) + P(R_("b"), list("2", "0")) + P(R_("c")) + P(R_("d"), list("2", "1")),
             Rel("rIdN", "numbering", "numbering.xml"), {{"word/numbering.xml", numbering}});
  TKDNNumbering *a = doc.Para(0)->PAPX()->GetNumbering();
  ASSERT_NE(a, nullptr);
  // The second instance is a list of its own (a save names it apart) that counts on with the
  // first's items, with the same levels.
  TKDNNumbering *b = doc.Para(1)->PAPX()->GetNumbering();
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->FNumList, nullptr);
  // The link holds the id of the first instance's list, and this is what lets the second paragraph
  // continue at iv instead of starting again at iii.
  EXPECT_EQ(b->FNumList->FCountsWithId, a->GetId());
  EXPECT_EQ(b->FLevel, a->FLevel);
  EXPECT_EQ(b->FStyle, a->FStyle);
  EXPECT_EQ(b->FText, a->FText);
  EXPECT_EQ(a->FStyle, anstLowerRoman);
  EXPECT_EQ(a->FStartVal, 3);
  EXPECT_EQ(StringToUTF8(a->FText), "%1)");
  // Plain text may come without any property object or with one that has no list; both are
  // accepted as being outside the list.
  EXPECT_TRUE(!doc.Para(2)->PAPX() || !doc.Para(2)->PAPX()->GetNumbering());
  TKDNNumbering *d = doc.Para(3)->PAPX()->GetNumbering();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->FStyle, anstDecimal);
  // The zero-padded format is held in two fields: the base style is plain decimal, and the
  // extended style says that zeros are added. Code that looks at FStyle alone would see an
  // ordinary decimal level.
  EXPECT_EQ(d->FStyleEx, anstxDecimalZero);
  // The first 15 characters are exactly the first three lines: 7 for "iii) a", 6 for "iv) b" and 2
  // for "c", newlines included. The start value 3 gives iii, and the second instance counts on to
  // iv. The cut leaves the fourth paragraph's label out of the comparison.
  EXPECT_EQ(doc.Text().substr(0, 15), "iii) a\niv) b\nc\n");
}

// A header with text lands in the header set, and so does an empty one, as an empty story (it keeps
// an earlier section's off the section's pages); document properties are read.
TEST(DocxRead, HeadersFootersAndProperties) {
  // The ids here are what the section's header and footer references name. The reference gives the
  // page kind, the relationship gives the part, and both must resolve for a story to be loaded.
  const std::string rels = Rel("rIdH", "header", "header1.xml") + Rel("rIdF", "footer", "footer1.xml");
  Loaded doc(P(R_("body")) +
                 "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/>"
                 "<w:footerReference w:type=\"default\" r:id=\"rIdF\"/></w:sectPr>",
             rels,
             {{"word/header1.xml", "<w:hdr " + NS + ">" + P(R_("Head")) + "</w:hdr>"},
              {"word/footer1.xml", "<w:ftr " + NS + "><w:p/></w:ftr>"},
              {"docProps/core.xml",
               "<cp:coreProperties xmlns:cp=\"c\" xmlns:dc=\"d\" xmlns:dcterms=\"t\"><dc:title>T</dc:title>"
               "<dc:creator>Ann</dc:creator><dcterms:created>2020-01-02T03:04:05Z</dcterms:created>"
               "</cp:coreProperties>"}});
  ASSERT_NE(doc.Doc.Headers()->Default_(), nullptr);
  EXPECT_EQ(kdn::test::DocText(doc.Doc.Headers()->Default_()->Paras()), "Head\n");
  ASSERT_NE(doc.Doc.Footers()->Default_(), nullptr);
  // The footer part holds one empty paragraph, and the text of one empty paragraph is a single
  // newline. An empty result would mean a story without a paragraph, and a null story would mean
  // that the footer was dropped.
  EXPECT_EQ(kdn::test::DocText(doc.Doc.Footers()->Default_()->Paras()), "\n");
  EXPECT_EQ(StringToUTF8(doc.Doc.DocumentProps()->FTitle), "T");
  EXPECT_EQ(StringToUTF8(doc.Doc.DocumentProps()->FAuthor), "Ann");
  // Dates are day counts with the time of day as the fraction, and this one lies a little above
  // 43800. The loose bound proves that the date was parsed without tying the test to a time zone
  // or to rounding.
  EXPECT_GT(doc.Doc.DocumentProps()->FCreated, 43000.0);
}

// A section that names no header of a kind goes on with an earlier section's: the document's one
// set takes the last section's own headers and fills the rest from the sections before it.
TEST(DocxRead, HeadersAnEarlierSectionNamedCarryOn) {
  // Wraps one line of text as a complete header part. The footer below is written out by hand
  // because its root element differs.
  auto part = [](const char *AText) { return "<w:hdr " + NS + ">" + P(R_(AText)) + "</w:hdr>"; };
  const std::string rels = Rel("rIdA", "header", "header1.xml") + Rel("rIdB", "header", "header2.xml") +
                           Rel("rIdC", "header", "header3.xml") + Rel("rIdF", "footer", "footer1.xml");
  // The first section's properties sit inside the paragraph "one", which ends that section, while
  // the last section's stand at the end of the body. Both sections name a first-page header, but
  // only the first names a default one and only the last names a footer. The title page mark is
  // needed in the last section, or its first-page header would not be kept.
  Loaded doc(P(R_("one"),
               "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdA\"/>"
               "<w:headerReference w:type=\"first\" r:id=\"rIdB\"/></w:sectPr>") +
                 P(R_("two")) +
                 "<w:sectPr><w:headerReference w:type=\"first\" r:id=\"rIdC\"/>"
                 "<w:footerReference w:type=\"default\" r:id=\"rIdF\"/><w:titlePg/></w:sectPr>",
             rels,
             {{"word/header1.xml", part("Early")},
              {"word/header2.xml", part("Early first")},
              {"word/header3.xml", part("Own first")},
              {"word/footer1.xml", "<w:ftr " + NS + ">" + P(R_("Foot")) + "</w:ftr>"}});
  ASSERT_NE(doc.Doc.Headers()->Default_(), nullptr);
  // The last section names no default header, so the one from the section before it fills the gap.
  EXPECT_EQ(kdn::test::DocText(doc.Doc.Headers()->Default_()->Paras()), "Early\n");
  ASSERT_NE(doc.Doc.Headers()->First(), nullptr);
  // Both sections have a first-page header, and the later one wins: "Early first" must not appear.
  // Filling from earlier sections may therefore touch only the kinds still open.
  EXPECT_EQ(kdn::test::DocText(doc.Doc.Headers()->First()->Paras()), "Own first\n");
  ASSERT_NE(doc.Doc.Footers()->Default_(), nullptr);
  EXPECT_EQ(kdn::test::DocText(doc.Doc.Footers()->Default_()->Paras()), "Foot\n");
  // No section names an even-page header, so there is nothing to carry on and none may be made up.
  EXPECT_EQ(doc.Doc.Headers()->Even(), nullptr);
}

// A title page shows no header unless it has a first-page one with text: an empty first-page
// header stands in for a missing or empty one; without a title page there is no first-page header.
TEST(DocxRead, ATitlePageWithoutItsOwnHeaderShowsNone) {
  // All three header parts are related in every row, so the rows differ in nothing but the
  // references and the title page mark. A header that is related but not referenced must have no
  // effect, as with rIdF in the first three rows.
  const std::string rels = Rel("rIdH", "header", "header1.xml") + Rel("rIdE", "header", "header2.xml") +
                           Rel("rIdF", "header", "header3.xml");
  const kdn::test::Parts parts = {{"word/header1.xml", "<w:hdr " + NS + ">" + P(R_("Head")) + "</w:hdr>"},
                                  {"word/header2.xml", "<w:hdr " + NS + "><w:p/></w:hdr>"},
                                  {"word/header3.xml", "<w:hdr " + NS + ">" + P(R_("First")) + "</w:hdr>"}};
  // EmptyFirst answers two questions at once: whether a first-page header exists after the load,
  // and, if it does, that it is an empty one. There is no row in which a first-page header with
  // text is expected.
  const struct {
    const char *Refs;
    bool TitlePage, EmptyFirst;
  } cases[] = {
      {"<w:headerReference w:type=\"default\" r:id=\"rIdH\"/>", true, true},
      {"<w:headerReference w:type=\"default\" r:id=\"rIdH\"/><w:headerReference w:type=\"first\" r:id=\"rIdE\"/>", true,
       true},
      {"<w:headerReference w:type=\"default\" r:id=\"rIdH\"/>", false, false},
      // Without a title page a first-page header is not shown (before: it was, on the first page).
      {"<w:headerReference w:type=\"default\" r:id=\"rIdH\"/><w:headerReference w:type=\"first\" r:id=\"rIdF\"/>",
       false, false},
  };
  for (const auto &c : cases) {
    // The title page mark comes after the references, so the reader cannot settle the first-page
    // header while it is still reading them; the decision needs the whole section.
    Loaded doc(P(R_("body")) + "<w:sectPr>" + c.Refs + (c.TitlePage ? "<w:titlePg/>" : "") + "</w:sectPr>", rels,
               parts);
    ASSERT_NE(doc.Doc.Headers()->Default_(), nullptr);
    EXPECT_EQ(doc.Doc.Headers()->First() != nullptr, c.EmptyFirst) << c.Refs;
    // The text is compared only where a header exists, since three of the checks above are about
    // there being one and not about its content. A single newline stands for the one empty
    // paragraph.
    if (doc.Doc.Headers()->First()) {
      EXPECT_EQ(kdn::test::DocText(doc.Doc.Headers()->First()->Paras()), "\n");
    }
    EXPECT_EQ(doc.Doc.Footers()->First(), nullptr) << "no footers, no empty first footer";
  }
}

// Even pages get their own header only where the settings ask for it; otherwise the even-page
// header is not shown (before: it was, on every second page).
TEST(DocxRead, EvenPageHeadersOnlyWhereTheSettingsAskForThem) {
  // The two passes use the same section and the same header parts and differ just in one element
  // of the settings. The even-page header is referenced in both, so its absence in the first pass
  // can only come from the settings.
  for (const bool evenAndOdd : {false, true}) {
    const std::string settings =
        "<w:settings " + NS + ">" + (evenAndOdd ? "<w:evenAndOddHeaders/>" : "") + "</w:settings>";
    Loaded doc(P(R_("body")) +
                   "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/>"
                   "<w:headerReference w:type=\"even\" r:id=\"rIdE\"/></w:sectPr>",
               Rel("rIdH", "header", "header1.xml") + Rel("rIdE", "header", "header2.xml") +
                   Rel("rIdS", "settings", "settings.xml"),
               {{"word/header1.xml", "<w:hdr " + NS + ">" + P(R_("Odd")) + "</w:hdr>"},
                {"word/header2.xml", "<w:hdr " + NS + ">" + P(R_("Even")) + "</w:hdr>"},
                {"word/settings.xml", settings}});
    ASSERT_NE(doc.Doc.Headers()->Default_(), nullptr);
    EXPECT_EQ(kdn::test::DocText(doc.Doc.Headers()->Default_()->Paras()), "Odd\n");
    // Without the setting the even-page header is not merely hidden: the document holds none at
    // all, so later code can show what it finds without asking the settings again.
    EXPECT_EQ(doc.Doc.Headers()->Even() != nullptr, evenAndOdd);
  }
}

TEST(DocxRead, ThemeColourLightness) {
  // accent1 darkened to three quarters, and lightened by an offset.
  uint32_t dark = DocxLumColor(DocxSchemeColor("accent1"), 75000, -1);
  // The three channels are taken apart by shifting and compared with a tolerance of 2, since the
  // way from RGB to lightness and back rounds each of them separately.
  EXPECT_NEAR(static_cast<int>(dark >> 16), 0x36, 2);
  EXPECT_NEAR(static_cast<int>((dark >> 8) & 0xFF), 0x5F, 2);
  EXPECT_NEAR(static_cast<int>(dark & 0xFF), 0x91, 2);
  // Black has lightness 0, so the factor adds nothing and the offset alone counts: 0 * 0.2 + 0.8 =
  // 0.8, and 0.8 * 255 = 204 = 0xCC in each channel.
  EXPECT_EQ(DocxLumColor(0x000000, 20000, 80000), 0xCCCCCCu);
  // White has lightness 1, so the sum would be 1 * 1 + 0.5 = 1.5.
  EXPECT_EQ(DocxLumColor(0xFFFFFF, 100000, 50000), 0xFFFFFFu);  // clamped, not wrapped
  // With neither factor nor offset given, the colour must come back bit for bit, without a
  // rounding loss from a conversion.
  EXPECT_EQ(DocxLumColor(0x123456, -1, -1), 0x123456u);
}

TEST(DocxRead, VmlLengthsAndColours) {
  // The rows hold a length as written in a style and the points it stands for. One inch is 72
  // points, so 2cm is 2 / 2.54 * 72 = 56.69 and 3 picas are 3 * 12 = 36. A comma works as the
  // decimal sign as well as a point. A bare number counts in EMU, of which 12700 make one point.
  const struct {
    const char16_t *Text;
    double Points;
  } lengths[] = {{u"2cm", 56.69}, {u"0.5in", 36.0}, {u"0,5in", 36.0}, {u"12700", 1.0}, {u"10pt", 10.0},
                 {u"1,5pt", 1.5}, {u"3pc", 36.0},   {u"", -7.0},      {u"abc", -7.0}};
  // The second argument is the value to return when the text is no length. It is negative here,
  // unlike every length in the table, so the empty and the "abc" rows cannot be confused with a
  // real result such as 0.
  for (const auto &c : lengths) EXPECT_NEAR(VmlLengthToPoints(c.Text, -7.0), c.Points, 0.01) << StringToUTF8(c.Text);
  // A colour name may be followed by an index in brackets, which must be cut off before the name
  // is looked up.
  EXPECT_EQ(VmlColorToRGB(u"red [2]"), 0xFF0000u);
  EXPECT_EQ(VmlColorToRGB(u"#1F497D"), 0x1F497Du);
  // Bad hex digits and unknown names both give 0, which is also the value of black, so a caller
  // cannot tell a failed conversion from a black colour by the result.
  EXPECT_EQ(VmlColorToRGB(u"#zz"), 0u);
  EXPECT_EQ(VmlColorToRGB(u"nonsense"), 0u);
}

TEST(DocxRead, BordersShadingTabsUnderline) {
  // The run and its paragraph each get a border, to check that the two are kept apart. The tab
  // stops are written with the later position first and the cleared one second, so the order in
  // the file is not the order of the positions.
  Loaded doc(P(R_("a",
                  "<w:u w:val=\"double\" w:color=\"00FF00\"/><w:highlight w:val=\"yellow\"/>"
                  "<w:bdr w:val=\"single\"/>"),
               "<w:pBdr><w:top w:val=\"single\" w:sz=\"400\" w:color=\"auto\"/></w:pBdr>"
               "<w:shd w:val=\"clear\" w:fill=\"FFFF00\"/><w:tabs><w:tab w:val=\"center\" w:pos=\"1440\" "
               "w:leader=\"dot\"/><w:tab w:val=\"clear\" w:pos=\"720\"/></w:tabs>"));
  TKDNCHPX *chpx = doc.Para(0)->GetItems(0)->CHPX();
  ASSERT_NE(chpx, nullptr);
  EXPECT_EQ(chpx->GetUnderline(), kdcuDouble);
  EXPECT_EQ(chpx->GetUnderlineColor(), 0x00FF00u);
  EXPECT_EQ(chpx->GetHighlightColor(), ahcYellow);
  ASSERT_NE(chpx->GetBorder(), nullptr);
  EXPECT_DOUBLE_EQ(chpx->GetBorder()->FWidth, 0.0625);  // no size: the thinnest line
  TKDNPAPX *papx = doc.Para(0)->PAPX();
  ASSERT_NE(papx->GetBorderTop(), nullptr);
  EXPECT_DOUBLE_EQ(papx->GetBorderTop()->FWidth, 25.0);
  // An automatic colour is stored as 0xFF000000, outside the 24 bits of an RGB value. It thus
  // stays different from black, which would be 0.
  EXPECT_EQ(papx->GetBorderTop()->FColor, 0xFF000000u);
  ASSERT_NE(papx->GetTabStops(), nullptr);
  // The cleared position is kept, so that it takes the style's stop away and is saved again.
  ASSERT_EQ(papx->GetTabStops()->Count(), 2);
  EXPECT_EQ(papx->GetTabStops()->GetItems(0)->FAlignment, atsaClear);
  // The position is in twentieths of a point: 720 / 20 = 36. This stop is second in the file but
  // first in the list, ahead of the centred stop at 1440 / 20 = 72.
  EXPECT_DOUBLE_EQ(papx->GetTabStops()->GetItems(0)->FPosition, 36.0);
}

// Bookmarks become ranges of markers around their text, within a paragraph, across paragraphs and
// begun between paragraphs; a point bookmark keeps its place; a repeated name is not a second one;
// the last edit position ("_GoBack") is dropped, in a paragraph and between paragraphs.
TEST(DocxRead, BookmarkRanges) {
  // Starts and ends are paired by id, not by nesting: Across begins in one paragraph and ends in
  // the next, with other bookmarks opened between. The ids are all different, so the repeated name
  // "word" is caught by its name alone. The end with id 99 has no start and must be passed over
  // without harm.
  Loaded doc("<w:bookmarkStart w:id=\"0\" w:name=\"Before\"/><w:bookmarkEnd w:id=\"0\"/>" +
             P(R_("Hello ") + "<w:bookmarkStart w:id=\"1\" w:name=\"Word\"/>" + R_("world") +
               "<w:bookmarkEnd w:id=\"1\"/><w:bookmarkStart w:id=\"2\" w:name=\"Across\"/>" +
               "<w:bookmarkStart w:id=\"6\" w:name=\"_GoBack\"/>" + R_("!") + "<w:bookmarkEnd w:id=\"6\"/>") +
             P(R_("next") + "<w:bookmarkEnd w:id=\"2\"/><w:bookmarkStart w:id=\"3\" w:name=\"Point\"/>"
                            "<w:bookmarkEnd w:id=\"3\"/><w:bookmarkStart w:id=\"4\" w:name=\"word\"/>"
                            "<w:bookmarkEnd w:id=\"4\"/>") +
             "<w:bookmarkStart w:id=\"5\" w:name=\"Block\"/>" + P(R_("third")) + "<w:bookmarkEnd w:id=\"5\"/>" +
             "<w:bookmarkEnd w:id=\"99\"/>" + P(R_("last")));
  EXPECT_EQ(doc.Text(), "Hello world!\nnext\nthird\nlast\n");
  TKDNBookmarks *marks = doc.Doc.Bookmarks();
  // Seven names are started in the body. "_GoBack" is dropped, and "word" is taken as a repeat of
  // "Word", so names are compared without regard to case; that leaves Before, Word, Across, Point
  // and Block.
  ASSERT_EQ(marks->Count(), 5);
  // The expected texts show where a range ends. Across runs over a paragraph break, which comes
  // out as a carriage return and line feed here, unlike the single newline of the document text
  // above. Point and Before hold no text but must still be found by name.
  const struct {
    const char16_t *Name;
    const char *Text;
  } cases[] = {{u"Word", "world"}, {u"Across", "!\r\nnext"}, {u"Point", ""}, {u"Block", "third"}, {u"Before", ""}};
  for (const auto &c : cases) {
    TKDNBookmark *bm = marks->Find(c.Name);
    ASSERT_NE(bm, nullptr) << StringToUTF8(c.Name);
    EXPECT_EQ(StringToUTF8(bm->PlainText()), c.Text) << StringToUTF8(c.Name);
  }
  // The markers sit around the text: begin, "world", end.
  TKDNCharRuns *runs = doc.Para(0)->Runs();
  int markers = 0;
  // Markers are runs of their own type among the text runs, so counting them means testing every
  // run. Across adds only its start to this paragraph, since its end is in the next one, and the
  // dropped "_GoBack" adds none.
  for (int i = 0; i < runs->Count(); ++i) markers += runs->GetItems(i)->Type_() == acrtLinked;
  EXPECT_EQ(markers, 4);

  // Here the dropped bookmark starts before the paragraph and ends after it. This goes another way
  // than one inside a paragraph, since the start has no paragraph yet to put a marker in.
  Loaded between("<w:bookmarkStart w:id=\"0\" w:name=\"_GoBack\"/>" + P(R_("text")) + "<w:bookmarkEnd w:id=\"0\"/>");
  EXPECT_EQ(between.Doc.Bookmarks()->Count(), 0);
  // One run means that just the text is left. A marker without a bookmark would show up as a
  // second run even though the bookmark count is 0.
  EXPECT_EQ(between.Para(0)->Runs()->Count(), 1);
}

// Comments take their author, initials, date and text from the comments part, over the range
// marked in the body (or at their reference when no range is marked).
TEST(DocxRead, CommentsWithAuthorInitialsAndDate) {
  // Comment 0 has two paragraphs and all its attributes, while comment 7 has no date. The text
  // belongs to this part and the place belongs to the body; the id joins the two.
  const std::string comments =
      "<w:comments " + NS +
      "><w:comment w:id=\"0\" w:author=\"Ann Lee\" w:initials=\"AL\" w:date=\"2021-03-04T05:06:07Z\">" +
      P(R_("First line")) + P(R_("second")) + "</w:comment><w:comment w:id=\"7\" w:author=\"Bob\" w:initials=\"B\">" +
      P(R_("Point")) + "</w:comment></w:comments>";
  // Range 0 starts in the first paragraph and ends in the second, where its reference follows.
  // Comment 7 has a reference but no range. The start with id 42 has no comment in the part and no
  // end either, so it must not add an entry to the list.
  Loaded doc(P(R_("one ") + "<w:commentRangeStart w:id=\"0\"/>" + R_("two")) +
                 P(R_("three") + "<w:commentRangeEnd w:id=\"0\"/>" + "<w:r><w:commentReference w:id=\"0\"/></w:r>" +
                   R_(" four") + "<w:r><w:commentReference w:id=\"7\"/></w:r><w:commentRangeStart w:id=\"42\"/>"),
             Rel("rIdC", "comments", "comments.xml"), {{"word/comments.xml", comments}});
  EXPECT_EQ(doc.Text(), "one two\nthree four\n");
  TKDNComments *list = doc.Doc.Comments();
  ASSERT_EQ(list->Count(), 2);
  TKDNComment *c = list->GetItems(0);
  EXPECT_EQ(StringToUTF8(c->Author()), "Ann Lee");
  EXPECT_EQ(StringToUTF8(c->Initials()), "AL");
  // The date is a day count with the time as its fraction: 4 March 2021 is day 44259, and 05:06:07
  // is 18367 of 86400 seconds, about 0.2126. The tolerance of 0.0001 is some nine seconds, so a
  // shift by an hour for the time zone would fail.
  EXPECT_NEAR(c->DateTime(), 44259.2126, 0.0001);
  // Each paragraph of the comment becomes one string of the list, so the number of lines is the
  // number of paragraphs.
  ASSERT_EQ(c->Text()->Count(), 2);
  EXPECT_EQ(StringToUTF8(c->Text()->Strings(0)), "First line");
  EXPECT_EQ(StringToUTF8(c->Text()->Strings(1)), "second");
  EXPECT_EQ(StringToUTF8(c->PlainText()), "two\r\nthree");
  TKDNComment *point = list->GetItems(1);
  EXPECT_EQ(StringToUTF8(point->Author()), "Bob");
  EXPECT_EQ(StringToUTF8(point->Initials()), "B");
  // A comment without a date has 0, which stands for "not given" and not for a real day.
  EXPECT_EQ(point->DateTime(), 0.0);
  // With no range marked, the comment sits at its reference and covers no text. It must not take
  // in the words before the reference.
  EXPECT_EQ(StringToUTF8(point->PlainText()), "");
}

// Inline DrawingML pictures and VML picture shapes become picture runs over the stored picture,
// with their size, crop and flip; a relationship the store does not have leaves no run.
TEST(DocxRead, InlineAndVmlPictures) {
  const std::string png = kdn::test::ReadFileBytes(kdn::test::DataFile("images/rgb.png"));
  // Without the image file every later check would fail for a reason that has nothing to do with
  // the reader, so the test stops here.
  ASSERT_FALSE(png.empty());
  // Sizes are in EMU, 12700 to the point: 1270000 gives a width of 100 and 635000 a height of 50.
  // Crops are in thousandths of a percent, so 10000 is 0.1 and 25000 is 0.25. Two ids are given, 5
  // on the drawing and 0 on the picture inside it, so the test can tell which of them is taken.
  const std::string inlinePic =
      "<w:r><w:drawing><wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
      "<wp:extent cx=\"1270000\" cy=\"635000\"/><wp:docPr id=\"5\" name=\"Picture 5\"/>"
      "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
      "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
      "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
      "<pic:nvPicPr><pic:cNvPr id=\"0\" name=\"x\"/><pic:cNvPicPr/></pic:nvPicPr>"
      "<pic:blipFill><a:blip r:embed=\"rIdImg\"/><a:srcRect l=\"10000\" b=\"25000\"/></pic:blipFill>"
      "<pic:spPr><a:xfrm flipH=\"1\"><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1270000\" cy=\"635000\"/></a:xfrm>"
      "</pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
  // The size is in a style text, with a comma in the height: 0.5 inch is 36 points. The crop ends
  // in "f", which counts in parts of 65536, so 16384 / 65536 = 0.25.
  const std::string vmlPic =
      "<w:r><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\" "
      "xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
      "id=\"s1\" style=\"width:72pt;height:0,5in\"><v:imagedata r:id=\"rIdImg\" o:title=\"\" croptop=\"16384f\"/>"
      "</v:shape></w:pict></w:r>";
  // This shape names a relationship that does not exist. It follows the good one in the same
  // paragraph, so the reader must drop it and keep its neighbour.
  const std::string missing =
      "<w:r><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\" style=\"width:1pt\">"
      "<v:imagedata r:id=\"rIdNone\"/></v:shape></w:pict></w:r>";
  Loaded doc(P(R_("a") + inlinePic + R_("b")) + P(vmlPic + missing), Rel("rIdImg", "image", "media/image1.png"),
             {{"word/media/image1.png", png}});
  // Two runs use the same relationship, but the image is stored once. A second entry would mean
  // that the bytes are kept again for every use.
  ASSERT_EQ(doc.Doc.Pictures()->Count(), 1);
  TKDNPicture *stored = doc.Doc.Pictures()->Items(0);
  // Collects the picture of every graphic run in a paragraph. A graphic that is not a picture is
  // put in as null and not skipped, so the callers check the count first and then the pointer.
  auto graphicsOf = [](TKDNLogPara *APara) {
    std::vector<TKDNGraphicPicture *> out;
    for (int i = 0; i < APara->Runs()->Count(); ++i)
      if (auto *g = dynamic_cast<TKDNCharRunGraphic *>(APara->Runs()->GetItems(i)))
        out.push_back(dynamic_cast<TKDNGraphicPicture *>(g->Graphic()));
    return out;
  };
  std::vector<TKDNGraphicPicture *> first = graphicsOf(doc.Para(0));
  ASSERT_EQ(first.size(), 1u);
  ASSERT_NE(first[0], nullptr);
  EXPECT_EQ(first[0]->Picture(), stored);
  EXPECT_DOUBLE_EQ(first[0]->FWidth, 100.0);
  EXPECT_DOUBLE_EQ(first[0]->FHeight, 50.0);
  // The id is that of the drawing, 5, and not the 0 of the picture element nested in it.
  EXPECT_EQ(first[0]->FId, 5);
  EXPECT_DOUBLE_EQ(first[0]->FCropLeft, 0.1);
  EXPECT_DOUBLE_EQ(first[0]->FCropBottom, 0.25);
  EXPECT_TRUE(first[0]->FFlipX);
  EXPECT_FALSE(first[0]->FFlipY);
  // The picture stands between the texts.
  TKDNCharRuns *runs = doc.Para(0)->Runs();
  ASSERT_EQ(runs->Count(), 3);
  EXPECT_EQ(runs->GetItems(1)->Type_(), acrtGraphic);
  std::vector<TKDNGraphicPicture *> second = graphicsOf(doc.Para(1));
  // One entry, although the paragraph was given two shapes: the one without a stored picture left
  // no run behind, not even an empty one.
  ASSERT_EQ(second.size(), 1u);
  ASSERT_NE(second[0], nullptr);
  EXPECT_EQ(second[0]->Picture(), stored);
  EXPECT_DOUBLE_EQ(second[0]->FWidth, 72.0);
  EXPECT_DOUBLE_EQ(second[0]->FHeight, 36.0);
  EXPECT_DOUBLE_EQ(second[0]->FCropTop, 0.25);
}

// An anchored picture is one of the paragraph's floating pictures, with its position and wrap.
TEST(DocxRead, AnchoredPictures) {
  const std::string png = kdn::test::ReadFileBytes(kdn::test::DataFile("images/rgb.png"));
  // Builds an anchored picture from the three parts that differ: the attributes, the position and
  // the wrap. The size is the same throughout, 254000 by 127000 EMU, which is 20 by 10 points. The
  // simplePos element is present but carries zeros, so a position of 0 in the result would show
  // that it was used by mistake.
  auto anchor = [](const std::string &AAttrs, const std::string &APos, const std::string &AWrap) {
    return "<w:r><w:drawing><wp:anchor "
           "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" " +
           AAttrs + "><wp:simplePos x=\"0\" y=\"0\"/>" + APos + "<wp:extent cx=\"254000\" cy=\"127000\"/>" + AWrap +
           "<wp:docPr id=\"3\" name=\"p\"/><a:graphic "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
           "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
           "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
           "<pic:nvPicPr><pic:cNvPr id=\"0\" name=\"x\"/><pic:cNvPicPr/></pic:nvPicPr>"
           "<pic:blipFill><a:blip r:embed=\"rIdImg\"/></pic:blipFill><pic:spPr/></pic:pic></a:graphicData>"
           "</a:graphic></wp:anchor></w:drawing></w:r>";
  };
  // The first anchor mixes an offset across with an alignment down, to show that the two
  // directions are read apart from each other. The second aligns across and has an offset down,
  // with text flowing round it.
  Loaded doc(P(R_("text") +
               anchor("distL=\"12700\" distR=\"25400\" behindDoc=\"1\" locked=\"1\"",
                      "<wp:positionH relativeFrom=\"page\"><wp:posOffset>635000</wp:posOffset></wp:positionH>"
                      "<wp:positionV relativeFrom=\"paragraph\"><wp:align>center</wp:align></wp:positionV>",
                      "<wp:wrapNone/>") +
               anchor("behindDoc=\"0\"",
                      "<wp:positionH relativeFrom=\"column\"><wp:align>right</wp:align></wp:positionH>"
                      "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>0</wp:posOffset></wp:positionV>",
                      "<wp:wrapSquare wrapText=\"bothSides\"/>")),
             Rel("rIdImg", "image", "media/image1.png"), {{"word/media/image1.png", png}});
  EXPECT_EQ(doc.Text(), "text\n");
  // Floating pictures are held in a list of the paragraph and not among its runs, so the text
  // above is just "text" and the pictures are reached through Graphics.
  TKDNGraphicObjList *graphics = doc.Para(0)->Graphics();
  ASSERT_NE(graphics, nullptr);
  ASSERT_EQ(graphics->Count(), 2);
  auto *behind = dynamic_cast<TKDNGraphicPicture *>(graphics->Items(0));
  ASSERT_NE(behind, nullptr);
  EXPECT_EQ(behind->Picture(), doc.Doc.Pictures()->Items(0));
  EXPECT_DOUBLE_EQ(behind->FWidth, 20.0);
  EXPECT_DOUBLE_EQ(behind->FHeight, 10.0);
  // Distances from the text are in EMU like the sizes: 12700 is 1 point on the left and 25400 is 2
  // on the right.
  EXPECT_DOUBLE_EQ(behind->FOMargLeft, 1.0);
  EXPECT_DOUBLE_EQ(behind->FOMargRight, 2.0);
  // No wrapping can mean before or behind the text; the behindDoc attribute of the anchor decides
  // it.
  EXPECT_EQ(behind->FWrap, agowBehind);
  EXPECT_TRUE(behind->FLockAnchor);
  // The offset of 635000 EMU is 50 points, measured from the page edge because of relativeFrom.
  // The vertical side has no offset but an alignment, which is kept in a field of its own.
  EXPECT_DOUBLE_EQ(behind->FPosLeft, 50.0);
  EXPECT_EQ(behind->FHorizPosRel, agohprPage);
  EXPECT_EQ(behind->FVertPosRel, agovprParagraph);
  EXPECT_EQ(behind->FVertPos, agovpCenter);
  auto *right = dynamic_cast<TKDNGraphicPicture *>(graphics->Items(1));
  ASSERT_NE(right, nullptr);
  // The wrap value comes from two elements together: square wrapping and the alignment to the
  // right of the column. Neither of them alone would give it.
  EXPECT_EQ(right->FWrap, agow_ParaRight);
  EXPECT_EQ(right->FHorizPos, agohpRight);
}

// List labels as the text shows them: formats, several levels in one label, starts, instances that
// override levels, levels given out of order, and "no list" over a style's list.
TEST(DocxRead, ListLabelsTable) {
  // Writes one level. AMore goes in ahead of the number format and holds what a row needs besides
  // it, such as a start value or a suffix. A level that needs run properties after the label is
  // written by hand in its row.
  auto lvl = [](int AIlvl, const std::string &AFmt, const std::string &AText, const std::string &AMore = "") {
    return "<w:lvl w:ilvl=\"" + std::to_string(AIlvl) + "\">" + AMore + "<w:numFmt w:val=\"" + AFmt +
           "\"/><w:lvlText w:val=\"" + AText + "\"/></w:lvl>";
  };
  auto abs = [](int AId, const std::string &ALevels) {
    return "<w:abstractNum w:abstractNumId=\"" + std::to_string(AId) + "\">" + ALevels + "</w:abstractNum>";
  };
  // Writes an instance over an abstract list. The overrides are left out unless a row gives them,
  // and then the instance follows the abstract list throughout.
  auto num = [](int AId, int AAbs, const std::string &AOverrides = "") {
    return "<w:num w:numId=\"" + std::to_string(AId) + "\"><w:abstractNumId w:val=\"" + std::to_string(AAbs) + "\"/>" +
           AOverrides + "</w:num>";
  };
  // Makes an override that changes the start value alone; the format and the label of the level
  // stay those of the abstract list.
  auto start = [](int ALevel, int AValue) {
    return "<w:lvlOverride w:ilvl=\"" + std::to_string(ALevel) + "\"><w:startOverride w:val=\"" +
           std::to_string(AValue) + "\"/></w:lvlOverride>";
  };
  // Writes a list item. Instance 0 is the file's way of saying "no list", and the last row uses it
  // along with an instance 9 that is not defined.
  auto item = [](const std::string &AText, int ANumId, int AIlvl = 0) {
    return P(R_(AText), "<w:numPr><w:ilvl w:val=\"" + std::to_string(AIlvl) + "\"/><w:numId w:val=\"" +
                            std::to_string(ANumId) + "\"/></w:numPr>");
  };
  const std::string symbol = "<w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\"/></w:rPr>";
  // Labels are part of the text, with a blank for the default suffix. Counters belong to the
  // abstract list: in the restart row instance 1 gives 1, instance 2 starts at 7 and goes on to 8,
  // and instance 1 then gives 9. Over two abstract lists the same kind of sequence gives 1, 3, 2.
  // Level "none" has an empty label but keeps its suffix, hence the blank before "c". Paragraphs
  // outside a list do not disturb the count.
  struct Case {
    const char *Name;
    std::string Numbering;
    std::string Body;
    std::string Text;
  } cases[] = {
      {"formats",
       abs(1, lvl(0, "upperRoman", "%1.") + lvl(1, "lowerLetter", "(%2)") + lvl(2, "decimalZero", "%3") +
                  lvl(3, "ordinal", "%4")) +
           num(1, 1),
       item("a", 1) + item("b", 1) + item("c", 1, 1) + item("d", 1, 2) + item("e", 1, 3),
       "I. a\nII. b\n(a) c\n01 d\n1st e\n"},
      {"several levels in one label",
       abs(1, lvl(0, "decimal", "%1.") + lvl(1, "decimal", "%1.%2.") + lvl(2, "lowerRoman", "%1.%2.%3")) + num(1, 1),
       item("a", 1) + item("b", 1, 1) + item("c", 1, 1) + item("d", 1, 2) + item("e", 1),
       "1. a\n1.1. b\n1.2. c\n1.2.i d\n2. e\n"},
      {"suffixes",
       abs(1, lvl(0, "decimal", "%1.", "<w:suff w:val=\"nothing\"/>") +
                  lvl(1, "decimal", "(%2)", "<w:suff w:val=\"space\"/>")) +
           num(1, 1),
       item("a", 1) + item("b", 1, 1), "1.a\n(1) b\n"},
      {"start value and a format without number",
       abs(1, lvl(0, "decimal", "%1)", "<w:start w:val=\"4\"/>") + lvl(1, "none", "")) + num(1, 1),
       item("a", 1) + item("b", 1) + item("c", 1, 1), "4) a\n5) b\n c\n"},
      {"an instance with a new start restarts the list, the others go on from it",
       abs(1, lvl(0, "decimal", "%1.")) + num(1, 1) + num(2, 1, start(0, 7)),
       item("a", 1) + item("b", 2) + item("c", 2) + item("d", 1), "1. a\n7. b\n8. c\n9. d\n"},
      {"an instance with a new start over a list of its own",
       abs(1, lvl(0, "decimal", "%1.")) + abs(2, lvl(0, "decimal", "%1.")) + num(1, 1) + num(2, 2, start(0, 3)),
       item("a", 1) + item("b", 2) + item("c", 1), "1. a\n3. b\n2. c\n"},
      {"an instance redefining a level",
       abs(1, lvl(0, "decimal", "%1.")) +
           num(1, 1, "<w:lvlOverride w:ilvl=\"0\">" + lvl(0, "upperLetter", "%1)") + "</w:lvlOverride>"),
       item("a", 1) + item("b", 1), "A) a\nB) b\n"},
      {"levels given out of order", abs(1, lvl(1, "lowerLetter", "%2)") + lvl(0, "upperRoman", "%1.")) + num(1, 1),
       item("a", 1) + item("b", 1, 1), "I. a\na) b\n"},
      {"bullets show by level, whatever their character",
       abs(1, "<w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\xEF\x82\xB7\"/>" + symbol +
                  "</w:lvl>" + lvl(1, "bullet", "o") + lvl(2, "bullet", "\xE2\x80\x93")) +
           num(1, 1),
       item("a", 1) + item("b", 1, 1) + item("c", 1, 2), "\xE2\x80\xA2 a\n\xE2\x97\xA6 b\n\xE2\x96\xAA c\n"},
      {"no list, and a list that is not there", abs(1, lvl(0, "decimal", "%1.")) + num(1, 1),
       item("a", 1) + item("b", 0) + item("c", 9) + item("d", 1), "1. a\nb\nc\n2. d\n"},
  };
  // The numbering part is made anew for each row, so the same ids can be used again without one
  // row's counters reaching the next.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    Loaded doc(c.Body, Rel("rIdN", "numbering", "numbering.xml"),
               {{"word/numbering.xml", "<w:numbering " + NS + ">" + c.Numbering + "</w:numbering>"}});
    EXPECT_EQ(doc.Text(), c.Text);
  }
}

// Items that are list items by their style alone go on counting in the list that an instance with
// a new start restarted.
TEST(DocxRead, StyleListItemsFollowARestart) {
  // Both instances share abstract list 0. Instance 2 overrides the start with 1, the value the
  // list would start with anyway, so the restart has to come from the override being there and not
  // from a changed number.
  const std::string numbering =
      "<w:numbering " + NS +
      "><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/><w:lvlText "
      "w:val=\"%1.\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num><w:num "
      "w:numId=\"2\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"0\"><w:startOverride "
      "w:val=\"1\"/></w:lvlOverride></w:num></w:numbering>";
  // The style names instance 1 and no level, which means level 0. Items with this style therefore
  // need no list property of their own.
  const std::string styles = "<w:styles " + NS +
                             "><w:style w:type=\"paragraph\" w:styleId=\"ListNumber\"><w:name w:val=\"List "
                             "Number\"/><w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:style></w:styles>";
  const std::string item = "<w:pStyle w:val=\"ListNumber\"/>";
  // The fourth paragraph has both the style and a direct reference to instance 2, and the direct
  // one wins. The two after it have the style alone, which still names instance 1.
  Loaded doc(P(R_("a"), item) + P(R_("b"), item) + P(R_("Next")) +
                 P(R_("c"), item + "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/></w:numPr>") +
                 P(R_("d"), item) + P(R_("e"), item),
             Rel("rIdN", "numbering", "numbering.xml") + Rel("rIdS", "styles", "styles.xml"),
             {{"word/numbering.xml", numbering}, {"word/styles.xml", styles}});
  // The count goes 1, 2, then 1 at the restart, then 2, 3. Counters kept per instance would make
  // "d" 3 instead, going on from "b".
  EXPECT_EQ(doc.Text(), "1. a\n2. b\nNext\n1. c\n2. d\n3. e\n");
}

// A paragraph that names only a level takes that level of its style's list.
TEST(DocxRead, LevelOfStyleList) {
  const std::string numbering =
      "<w:numbering " + NS +
      "><w:abstractNum w:abstractNumId=\"4\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/><w:lvlText "
      "w:val=\"%1.\"/></w:lvl><w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"lowerLetter\"/><w:lvlText "
      "w:val=\"%1.%2\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId "
      "w:val=\"4\"/></w:num></w:numbering>";
  // L2 has no list of its own and gets it from L, on which it is based. The instance must
  // therefore be searched for up the chain of styles.
  const std::string styles =
      "<w:styles " + NS +
      "><w:style w:type=\"paragraph\" w:styleId=\"L\"><w:pPr><w:numPr><w:numId "
      "w:val=\"1\"/></w:numPr></w:pPr></w:style><w:style w:type=\"paragraph\" w:styleId=\"L2\"><w:basedOn "
      "w:val=\"L\"/></w:style></w:styles>";
  // The second paragraph joins its own level 1 to the instance found through L2 and L, giving
  // "1.a". The third has a level but neither an instance nor a style, so there is no list to take
  // a level from and it stays plain.
  Loaded doc(P(R_("a"), "<w:pStyle w:val=\"L\"/>") +
                 P(R_("b"), "<w:pStyle w:val=\"L2\"/><w:numPr><w:ilvl w:val=\"1\"/></w:numPr>") +
                 P(R_("c"), "<w:numPr><w:ilvl w:val=\"1\"/></w:numPr>"),
             Rel("rIdN", "numbering", "numbering.xml") + Rel("rIdS", "styles", "styles.xml"),
             {{"word/numbering.xml", numbering}, {"word/styles.xml", styles}});
  EXPECT_EQ(doc.Text(), "1. a\n1.a b\nc\n");
}

// Note numbers show in the format of the final section, else of the settings; without either,
// footnotes count in decimals and endnotes in lower-case roman numbers.
TEST(DocxRead, NoteNumberFormatsTable) {
  // Builds a notes part for either kind, since the element names differ only in the word passed
  // in. Each of the four notes starts with a run that holds its own mark, followed by a run with
  // the text "n".
  auto notes = [](const char *AKind) {
    const std::string k = AKind;
    std::string part = "<w:" + k + "s " + NS + ">";
    for (int id = 1; id <= 4; ++id)
      part += "<w:" + k + " w:id=\"" + std::to_string(id) + "\"><w:p><w:r><w:" + k + "Ref/></w:r>" + R_("n") +
              "</w:p></w:" + k + ">";
    return part + "</w:" + k + "s>";
  };
  std::string refs;
  // Footnote and endnote references alternate, so the text shows both counts side by side. A
  // counter shared by the two kinds would give 1, ii, 3, iv instead of 1, i, 2, ii.
  for (int id = 1; id <= 4; ++id)
    refs += "<w:r><w:footnoteReference w:id=\"" + std::to_string(id) + "\"/></w:r><w:r><w:endnoteReference w:id=\"" +
            std::to_string(id) + "\"/></w:r>";
  // Settings and SectPr are dropped into their parts as they are, and Text is the row of reference
  // marks without the final newline. In the last row the footnote format is unknown and falls back
  // to decimals, while the endnotes, which have none given, keep lower-case roman.
  struct Case {
    const char *Name;
    std::string Settings;
    std::string SectPr;
    std::string Text;
  } cases[] = {
      {"defaults", "", "", "1i2ii3iii4iv"},
      {"settings",
       "<w:footnotePr><w:numFmt w:val=\"upperLetter\"/></w:footnotePr>"
       "<w:endnotePr><w:numFmt w:val=\"decimal\"/></w:endnotePr>",
       "", "A1B2C3D4"},
      {"section over settings", "<w:footnotePr><w:numFmt w:val=\"upperLetter\"/></w:footnotePr>",
       "<w:footnotePr><w:numFmt w:val=\"lowerLetter\"/></w:footnotePr>"
       "<w:endnotePr><w:numFmt w:val=\"upperRoman\"/></w:endnotePr>",
       "aIbIIcIIIdIV"},
      {"formats without a kind of their own count in decimals", "",
       "<w:footnotePr><w:numFmt w:val=\"chicago\"/></w:footnotePr>", "1i2ii3iii4iv"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    Loaded doc(P(refs) + "<w:sectPr>" + c.SectPr + "</w:sectPr>",
               Rel("rIdF", "footnotes", "footnotes.xml") + Rel("rIdE", "endnotes", "endnotes.xml") +
                   Rel("rIdS", "settings", "settings.xml"),
               {{"word/footnotes.xml", notes("footnote")},
                {"word/endnotes.xml", notes("endnote")},
                {"word/settings.xml", "<w:settings " + NS + ">" + c.Settings + "</w:settings>"}});
    EXPECT_EQ(doc.Text(), c.Text + "\n");
    // The mark inside the note shows the same number as its reference.
    std::string marks;
    // The first run of each note is its mark. All footnotes are gone through before the endnotes,
    // while the body mixes the two.
    for (TKDNLogDocEditor *sub : {doc.Doc.Footnotes(), doc.Doc.Endnotes()})
      for (int i = 0; i < sub->Paras()->Count(); ++i)
        marks += StringToUTF8(dynamic_cast<TKDNLogPara *>(sub->Paras()->GetItems(i))->GetItems(0)->GetText());
    // Because the orders differ, the lengths are compared and not the strings. By default both
    // have 12 characters: four digits, plus 1 + 2 + 3 + 2 for i, ii, iii and iv. A mark that was
    // missing or in another format would usually change the length.
    EXPECT_EQ(marks.size(), c.Text.size());
  }
}

// In a right-to-left section the runs stay in the file's (logical) order, unmerged, through a load
// and through a save and a second load.
TEST(DocxRead, RightToLeftRunsKeepTheirOrder) {
  const std::string alef = "\xD7\x90\xD7\x91", gimel = "\xD7\x92\xD7\x93";
  // The last two runs have equal text and equal properties, which is just the case in which runs
  // are normally joined. The second run holds digits between blanks, the kind of text that display
  // order would move about in a right-to-left line.
  const std::string body = P(R_(alef, "<w:b/><w:rtl/>") + R_(" 12 ", "<w:rtl/>") + R_(gimel, "<w:i/><w:rtl/>") +
                             R_(gimel, "<w:i/><w:rtl/>")) +
                           "<w:sectPr><w:bidi/></w:sectPr>";
  // Reads the stored text of each run rather than the joined text of the paragraph, so a merge or
  // a swap of runs shows even when the whole line would read the same.
  auto runs = [](TKDNLogDocEditor &ADoc) {
    std::vector<std::string> out;
    auto *para = dynamic_cast<TKDNLogPara *>(ADoc.Paras()->GetItems(0));
    for (int k = 0; k < para->Count(); ++k) out.push_back(StringToUTF8(para->GetItems(k)->RawText()));
    return out;
  };
  const std::vector<std::string> want = {alef, " 12 ", gimel, gimel};
  Loaded doc(body);
  EXPECT_TRUE(doc.Doc.SEP()->FBiDi);
  EXPECT_EQ(runs(doc.Doc), want);
  ASSERT_NE(doc.Para(0)->GetItems(0)->CHPX(), nullptr);
  // The bold mark must still be on the first run. An order that looks right could otherwise hide
  // properties that had moved to another run.
  EXPECT_TRUE(doc.Para(0)->GetItems(0)->CHPX()->GetBold());

  TKDNErrorManager errors;
  // The error manager is declared before the document that holds a pointer to it, so that it is
  // destroyed after it.
  TKDNLogDocEditor again(aldtMain, &errors, nullptr);
  test::SaveAndLoad(doc.Doc, again);
  EXPECT_TRUE(again.SEP()->FBiDi);
  // Saving must not join the equal runs either. The second load would find them as one, with no
  // way to part them again.
  EXPECT_EQ(runs(again), want);

  // Without the right-to-left section, runs of equal properties join.
  Loaded ltr(P(R_("a", "<w:i/>") + R_("b", "<w:i/>")));
  // The same kind of equal neighbours in a left-to-right section become a single run. This shows
  // that they stay apart above because of the section and not because joining never happens.
  EXPECT_EQ(runs(ltr.Doc), std::vector<std::string>{"ab"});
}

// A level with a picture bullet gets the picture its numbering part relates; an unknown bullet id
// gives none.
TEST(DocxRead, PictureBullets) {
  const std::string png = kdn::test::ReadFileBytes(kdn::test::DataFile("images/rgb.png"));
  // Level 0 asks for bullet 3, which is defined at the top of the part, and level 1 for bullet 9,
  // which is not. Both also have an ordinary bullet character to fall back on.
  const std::string numbering =
      "<w:numbering " + NS +
      " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\">"
      "<w:numPicBullet w:numPicBulletId=\"3\"><w:pict><v:shape id=\"b\" style=\"width:9pt;height:9pt\" "
      "o:bullet=\"t\"><v:imagedata r:id=\"rIdB\" o:title=\"\"/></v:shape></w:pict></w:numPicBullet>"
      "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/><w:lvlText "
      "w:val=\"\xEF\x82\xB7\"/><w:lvlPicBulletId w:val=\"3\"/></w:lvl><w:lvl w:ilvl=\"1\"><w:numFmt "
      "w:val=\"bullet\"/><w:lvlText w:val=\"o\"/><w:lvlPicBulletId w:val=\"9\"/></w:lvl></w:abstractNum>"
      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";
  // The image is related from the numbering part, through a relationship file of that part's own.
  // Looking up rIdB among the relationships of the main document would find nothing, since it is
  // not listed there.
  Loaded doc(P(R_("a"), "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>"),
             Rel("rIdN", "numbering", "numbering.xml"),
             {{"word/numbering.xml", numbering},
              {"word/_rels/numbering.xml.rels", Rels(Rel("rIdB", "image", "media/bullet.png"))},
              {"word/media/bullet.png", png}});
  TKDNNumbering *level = doc.Para(0)->PAPX()->GetNumbering();
  ASSERT_NE(level, nullptr);
  ASSERT_NE(level->FPicture, nullptr);
  EXPECT_EQ(level->FStyle, anstBullet);
  // No paragraph uses level 1, so it cannot be reached through one and is looked up among the
  // document's numberings.
  TKDNNumbering *second = doc.Doc.Numberings()->Find(0, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->FPicture, nullptr);
}

// A symbol keeps its font (over the run's own) and its character; without a font the run's stays.
TEST(DocxRead, SymbolKeepsFontAndCharacter) {
  // Run is the whole run as XML, Font the font expected afterwards, and Char the one character the
  // run must hold.
  struct Case {
    std::string Run;
    std::string Font;
    char16_t Char;
  };
  // The first run has no font of its own, the second has one that the symbol's font must replace,
  // and in the third the symbol names no font. The codes F0E0 and F0B7 are in the private use area
  // and must stay as they are, for they have a meaning only together with the symbol's font.
  for (const Case &c :
       std::vector<Case>{{"<w:r><w:sym w:font=\"Wingdings\" w:char=\"F0E0\"/></w:r>", "Wingdings", u'\uF0E0'},
                         {"<w:r><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/></w:rPr>"
                          "<w:sym w:font=\"Symbol\" w:char=\"F0B7\"/></w:r>",
                          "Symbol", u'\uF0B7'},
                         {"<w:r><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/></w:rPr>"
                          "<w:sym w:char=\"2022\"/></w:r>",
                          "Arial", u'\u2022'}}) {
    SCOPED_TRACE(c.Run);
    Loaded doc("<w:p>" + c.Run + "</w:p>");
    TKDNLogPara *para = doc.Para(0);
    ASSERT_NE(para, nullptr);
    // A single run shows that the symbol was not split from its formatting and that no empty run
    // was left beside it.
    ASSERT_EQ(para->Runs()->Count(), 1);
    TKDNCharRun *run = para->Runs()->GetItems(0);
    EXPECT_EQ(run->GetText(), String(1, c.Char));
    ASSERT_NE(run->CHPX(), nullptr);
    EXPECT_EQ(StringToUTF8(run->CHPX()->GetFontName()), c.Font);
  }
}

// Paragraphs, runs and tables find their style by id and kind: styles of three kinds may share an
// id, the id is matched exactly, a style defined after the one linking to it is found, and so is a
// style the document had before it loaded.
TEST(DocxRead, StylesByIdAndKind) {
  // Id S is used by a paragraph, a character and a table style, so the id alone does not name one
  // of them. S links to Later, which is defined last, so the link can be settled only when all the
  // styles are known. OnlyChar has no name and exists as a character style alone.
  const std::string styles =
      "<w:styles " + NS +
      "><w:style w:type=\"paragraph\" w:styleId=\"S\"><w:name w:val=\"Para S\"/><w:next w:val=\"Later\"/>"
      "</w:style><w:style w:type=\"character\" w:styleId=\"S\"><w:name w:val=\"Char S\"/></w:style>"
      "<w:style w:type=\"table\" w:styleId=\"S\"><w:name w:val=\"Table S\"/></w:style>"
      "<w:style w:type=\"character\" w:styleId=\"OnlyChar\"/>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Later\"><w:name w:val=\"Later\"/></w:style></w:styles>";
  // The first paragraph and its run both ask for S and must get different styles. The second asks
  // for a lower-case s. The third uses ids that exist, but each for the wrong kind. The fourth
  // names a style that is not in the package, and the table comes fifth, at index 4.
  const std::string body =
      P(R_("a", "<w:rStyle w:val=\"S\"/>"), "<w:pStyle w:val=\"S\"/>") + P(R_("b"), "<w:pStyle w:val=\"s\"/>") +
      P(R_("c", "<w:rStyle w:val=\"Later\"/>"), "<w:pStyle w:val=\"OnlyChar\"/>") +
      P(R_("d"), "<w:pStyle w:val=\"Before\"/>") + "<w:tbl><w:tblPr><w:tblStyle w:val=\"S\"/></w:tblPr><w:tr><w:tc>" +
      P(R_("e")) + "</w:tc></w:tr></w:tbl>";
  // The package is loaded by hand here, since a style has to be in the document before the reader
  // runs.
  TMemoryStream s;
  kdn::test::MakeDocx(s, body, Rel("rIdS", "styles", "styles.xml"), {{"word/styles.xml", styles}});
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  // The pointer is kept so that the later check can compare the object itself. A style made again
  // under the same name would not pass.
  TKDNParaStyle *before = doc.Styles()->AddPara(u"Before", u"Before");
  TKDNReadDOCX(&doc).LoadFromStream(&s);

  auto para = [&](int i) { return dynamic_cast<TKDNLogPara *>(doc.Paras()->GetItems(i)); };
  // Gives "none" for a missing style, so a failed lookup shows as a readable difference instead of
  // a crash.
  auto styleName = [](TKDNStyle *AStyle) { return AStyle ? StringToUTF8(AStyle->FName) : std::string("none"); };
  ASSERT_NE(para(0), nullptr);
  EXPECT_EQ(styleName(para(0)->PAPX()->GetStyle()), "Para S");
  ASSERT_NE(para(0)->Runs()->GetItems(0)->CHPX(), nullptr);
  EXPECT_EQ(styleName(para(0)->Runs()->GetItems(0)->CHPX()->GetStyle()), "Char S");
  EXPECT_EQ(styleName(para(0)->PAPX()->GetStyle()->FNext), "Later");
  // Ids are matched as written, and a style of another kind does not count.
  EXPECT_EQ(para(1)->PAPX()->GetStyle(), nullptr);
  EXPECT_EQ(para(2)->PAPX()->GetStyle(), nullptr);
  const TKDNCHPX *lateRun = para(2)->Runs()->GetItems(0)->CHPX();
  // The run may have no properties at all or properties without a style. Both mean that the
  // paragraph style was not taken for a character style.
  EXPECT_TRUE(lateRun == nullptr || lateRun->GetStyle() == nullptr);
  EXPECT_EQ(para(3)->PAPX()->GetStyle(), before);
  auto *table = dynamic_cast<TKDNTable *>(doc.Paras()->GetItems(4));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(styleName(table->TAPX()->GetStyle()), "Table S");
}

// Elements with many attributes read them all, whatever their place: the attribute store of the
// XML reader starts small and grows as an element needs (here past 8, 16 and 32).
TEST(DocxRead, ManyAttributesOnOneElement) {
  std::string declarations;
  // Thirty namespace declarations, which count as attributes while the element is being read. With
  // the seven margins that makes 37, enough to go past the last of the sizes.
  for (int i = 0; i < 30; ++i) declarations += " xmlns:x" + std::to_string(i) + "=\"urn:x" + std::to_string(i) + "\"";
  // The declarations come first, so the margins are at the very end, in the part of the store
  // added last. A store that lost or mixed up entries while growing would give wrong margins here.
  Loaded doc(P(R_("a")) + "<w:sectPr><w:pgMar" + declarations +
             " w:top=\"1440\" w:right=\"1000\" w:bottom=\"1200\" w:left=\"800\" w:header=\"700\" w:footer=\"600\" "
             "w:gutter=\"20\"/></w:sectPr>");
  const TKDNSEP *sep = doc.Doc.SEP();
  // All seven values differ, so an attribute that took its neighbour's value would be seen. They
  // are in twentieths of a point, from 1440 / 20 = 72 down to 20 / 20 = 1.
  EXPECT_DOUBLE_EQ(sep->FMargTop, 72.0);
  EXPECT_DOUBLE_EQ(sep->FMargRight, 50.0);
  EXPECT_DOUBLE_EQ(sep->FMargBottom, 60.0);
  EXPECT_DOUBLE_EQ(sep->FMargLeft, 40.0);
  EXPECT_DOUBLE_EQ(sep->FMargHeader, 35.0);
  EXPECT_DOUBLE_EQ(sep->FMargFooter, 30.0);
  EXPECT_DOUBLE_EQ(sep->FGutter, 1.0);
  EXPECT_EQ(doc.Text(), "a\n");
}

// Relationships may name parts the package does not hold: without its settings, font table, styles,
// numbering, theme, header or footnotes the document loads with its text; only a missing main
// document part refuses the package.
TEST(DocxRead, MissingOptionalPartsAreLeftOut) {
  // The header reference names the id "rIdheader", which is what the loop makes for the "header"
  // row. In the other rows the reference therefore has no relationship at all, and that must not
  // stop the load either.
  const std::string body =
      P(R_("kept")) + "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdheader\"/></w:sectPr>";
  const struct {
    const char *Type;
    const char *Target;
  } parts[] = {{"settings", "settings.xml"},   {"fontTable", "fontTable.xml"},    {"styles", "styles.xml"},
               {"numbering", "numbering.xml"}, {"theme", "theme/theme1.xml"},     {"header", "header1.xml"},
               {"footnotes", "footnotes.xml"}, {"webSettings", "webSettings.xml"}};
  std::string all;
  for (const auto &part : parts) {
    SCOPED_TRACE(part.Type);
    // The id is made from the type, so that all the relationships can be put together later
    // without two of them having the same id.
    const std::string rel = Rel(std::string("rId") + part.Type, part.Type, part.Target);
    all += rel;
    // Each package also has a relationship that leads out of the word folder to custom data. Its
    // target is missing too and must not matter.
    Loaded doc(body, rel + Rel("rIdH0", "customXml", "../customXml/item1.xml"));
    EXPECT_EQ(doc.Text(), "kept\n");
    // A part the reader looks for and misses is told as a warning naming it.
    TStringList warnings;
    doc.Errors.GetWarnings(warnings);
    const std::string said = StringToUTF8(warnings.Text());
    // These two parts are left out of the check for a warning, as the reader does not look for
    // them.
    if (std::string(part.Type) != "fontTable" && std::string(part.Type) != "webSettings") {
      // The name is expected with its folder, "word/" and the target, so the relative target must
      // have been resolved before the warning was written.
      EXPECT_NE(said.find(std::string("word/") + part.Target), std::string::npos) << said;
    }
  }
  // All the parts are missing at once, with a second header relationship besides, in case one
  // missing part changes how the next is handled.
  Loaded doc(body, all + Rel("rIdH", "header", "header2.xml"));
  EXPECT_EQ(doc.Text(), "kept\n");
  // The main document itself missing: the package is refused.
  test::Parts noDocument = {{"[Content_Types].xml", "<Types/>"},
                            {"_rels/.rels", Rels(Rel("rId1", "officeDocument", "word/gone.xml"))}};
  // The package is put together entry by entry, because it must lack the main document part while
  // its root relationship still points to one.
  TMemoryStream pkg;
  auto zip = CreateZipArchiveIntf(true);
  // The archive is tied to its stream before the entries are written, and Close must come before
  // the stream is read, since a ZIP has its directory at the end.
  zip->SaveToStream(&pkg);
  for (const auto &[name, data] : noDocument) zip->Write(UTF8ToString(name), Mem(data).get());
  zip->Close();
  // Writing leaves the position at the end of the stream, so it is set back to the start for the
  // reader.
  pkg.SetPosition(0);
  TKDNErrorManager errors;
  TKDNLogDocEditor doc2(aldtMain, &errors, nullptr);
  EXPECT_NE(test::ThrownMessage([&] { TKDNReadDOCX(&doc2).LoadFromStream(&pkg); }), "no exception");
}
