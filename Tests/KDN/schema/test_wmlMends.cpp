// The faults mended in the WordprocessingML binding, each with the case that shows it.
#include <gtest/gtest.h>

#include "WmlSupport.h"

using namespace kdn;
using namespace kdn::wml;
using namespace kdn::test;

namespace {

struct TDoc : TWmlPart<TDocxDocument> {
  explicit TDoc(const std::string &ABody) { Read(WmlDocument(ABody)); }
  TCT_Body *Body() { return Part.GetDocument()->FBody.get(); }
  TCT_BlockContent *Block(int AIndex) { return Body()->FBlockContents->GetItems(AIndex); }
  TCT_P *P(int AIndex = 0) { return Block(AIndex)->FP.get(); }
  TEG_PContent *Item(int AIndex, int APara = 0) { return P(APara)->FEG_PContents->GetItems(AIndex); }
  TCT_R *R(int AIndex, int APara = 0) { return Item(AIndex, APara)->FR.get(); }
  std::string Body2() { return WmlBodyOf(Write()); }
};


}  // namespace

// A hash hit is confirmed by the name: w:bdo sums like w:del but is no deletion. Unknown elements
// stay transparent to their children, but their attributes do not land on the enclosing element.
TEST(WmlMends, UnknownElementsAreTransparentWithoutTheirAttributes) {
  TDoc d(
      "<w:p><w:bdo w:val=\"rtl\" w:rsidR=\"00000007\"><w:r><w:t>kept</w:t></w:r></w:bdo>"
      "<w:dir w:val=\"ltr\"><w:r><w:t>too</w:t></w:r></w:dir></w:p>");
  EXPECT_EQ(d.Reports, (std::vector<std::string>{"Row 0: Unknown Element \"bdo\"", "Row 0: Unknown Element \"dir\""}));
  ASSERT_EQ(d.P()->FEG_PContents->Count(), 2);
  EXPECT_EQ(d.R(0)->FContent->GetItems(0)->FT->FContent, "kept");
  EXPECT_EQ(d.R(1)->FContent->GetItems(0)->FT->FContent, "too");
  EXPECT_EQ(d.Item(0)->FDel.get(), nullptr);
  EXPECT_EQ(d.P()->FRsidR, XSB_ABSENT_HEX);
  EXPECT_EQ(d.Body2(), "<w:p>\r<w:r>\r<w:t>kept</w:t>\r</w:r>\r<w:r>\r<w:t>too</w:t>\r</w:r>\r</w:p>\r");
}

// Elements and attributes of an ignorable prefix are skipped whole: w14:shadow never becomes
// w:shadow, wherever the prefix is declared ignorable.
TEST(WmlMends, IgnorablePrefixesAreSkippedWhole) {
  TDoc d(
      "<w:p w14:paraId=\"1A2B3C4D\"><w:r><w:rPr><w14:shadow w14:blurRad=\"1\"/><w:b w14:val=\"0\"/></w:rPr>"
      "<w:t>a</w:t></w:r></w:p>"
      "<w:p><w:r><w:rPr><x:shadow xmlns:x=\"urn:x\" mc:Ignorable=\"x\"/></w:rPr></w:r></w:p>");
  EXPECT_TRUE(d.Reports.empty()) << d.Reports.front();
  TCT_RPr *b = d.R(0)->FRPr.get();
  EXPECT_EQ(b->FShadow.get(), nullptr);
  ASSERT_NE(b->FB.get(), nullptr);
  EXPECT_TRUE(b->FB->GetIsOn());
}

// The same once the reader has seen plain elements of the part's own prefix, which it then binds
// without its general checks: an ignorable element or attribute among them is still skipped.
TEST(WmlMends, IgnorablePrefixesAreSkippedAmongPlainElements) {
  TDoc d(
      "<w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr><w:r><w:rPr><w:i w:val=\"0\"/></w:rPr><w:t>a</w:t></w:r></w:p>"
      "<w:p><w:r><w:rPr><w14:shadow/><w:b w14:val=\"0\"/><w:i w:val=\"0\" w14:val=\"1\"/></w:rPr>"
      "<w:t>b</w:t></w:r></w:p>");
  EXPECT_TRUE(d.Reports.empty()) << d.Reports.front();
  TCT_RPr *rpr = d.R(0, 1)->FRPr.get();
  EXPECT_EQ(rpr->FShadow.get(), nullptr);
  ASSERT_NE(rpr->FB.get(), nullptr);
  EXPECT_TRUE(rpr->FB->GetIsOn());
  ASSERT_NE(rpr->FI.get(), nullptr);
  EXPECT_FALSE(rpr->FI->GetIsOn());
  EXPECT_EQ(d.R(0, 1)->FContent->GetItems(0)->FT->FContent, "b");
}

// The change records hold the earlier properties; they are never read into the current ones.
TEST(WmlMends, ChangeRecordsHoldTheEarlierProperties) {
  TDoc d(
      "<w:p><w:pPr><w:jc w:val=\"center\"/><w:pPrChange w:id=\"1\" w:author=\"A\"><w:pPr><w:jc w:val=\"right\"/>"
      "</w:pPr></w:pPrChange></w:pPr><w:r><w:rPr><w:b/><w:rPrChange w:id=\"2\"><w:rPr><w:i/></w:rPr></w:rPrChange>"
      "</w:rPr><w:t>x</w:t></w:r></w:p>"
      "<w:tbl><w:tblPr><w:tblW w:w=\"100\" w:type=\"dxa\"/><w:tblPrChange w:id=\"3\"><w:tblPr>"
      "<w:tblW w:w=\"50\" w:type=\"pct\"/></w:tblPr></w:tblPrChange></w:tblPr><w:tr><w:trPr><w:cantSplit/>"
      "<w:trPrChange w:id=\"4\"><w:trPr><w:tblHeader/></w:trPr></w:trPrChange></w:trPr><w:tc><w:tcPr>"
      "<w:tcW w:w=\"7\"/><w:tcPrChange w:id=\"5\"><w:tcPr><w:tcW w:w=\"8\"/></w:tcPr></w:tcPrChange></w:tcPr>"
      "<w:p/></w:tc></w:tr></w:tbl>");
  EXPECT_TRUE(d.Reports.empty()) << d.Reports.front();
  TCT_PPr *ppr = d.P()->FPPr.get();
  EXPECT_EQ(ppr->FJc->FVal, stjCenter);
  EXPECT_EQ(ppr->FPPrChange->FPPr->FJc->FVal, stjRight);
  EXPECT_EQ(ppr->FPPrChange->FAuthor, "A");
  TCT_RPr *rpr = d.R(0)->FRPr.get();
  EXPECT_EQ(rpr->FI.get(), nullptr);
  EXPECT_NE(rpr->FRPrChange->FRPr->FI.get(), nullptr);
  TCT_Tbl *tbl = d.Block(1)->FTbl.get();
  EXPECT_EQ(tbl->FTblPr->FTblW->FW, 100);
  EXPECT_EQ(tbl->FTblPr->FTblPrChange->FTblPr->FTblW->FW, 50);
  TCT_Row *row = tbl->FRows->GetItems(0)->FTr.get();
  EXPECT_EQ(row->FTrPr->FTblHeader.get(), nullptr);
  EXPECT_NE(row->FTrPr->FTrPrChange->FTrPr->FTblHeader.get(), nullptr);
  TCT_TcPr *tcpr = row->FCells->GetItems(0)->FTc->FTcPr.get();
  EXPECT_EQ(tcpr->FTcW->FW, 7);
  EXPECT_EQ(tcpr->FTcPrChange->FTcPr->FTcW->FW, 8);
}

// Dates are xsd:dateTime whatever the locale; fractions and zones are dropped.
TEST(WmlMends, DatesAreReadAsSchemaDateTimes) {
  struct Case {
    const char *text, *written;
  } cases[] = {
      {"2020-01-02T03:04:05Z", "2020-01-02T03:04:05Z"},
      {"2020-01-02T03:04:05.123+01:00", "2020-01-02T03:04:05Z"},
      {"1999-12-31T23:59:59", "1999-12-31T23:59:59Z"},
  };
  for (const Case &c : cases) {
    std::string date = c.text;
    TDoc d("<w:p><w:ins w:id=\"1\" w:author=\"A\" w:date=\"" + date + "\"><w:r><w:t>x</w:t></w:r></w:ins>" +
           "<w:sdt><w:sdtPr><w:date w:fullDate=\"" + date + "\"/></w:sdtPr></w:sdt></w:p>");
    TCT_RunTrackChange *ins = d.Item(0)->FIns.get();
    ASSERT_NE(ins, nullptr);
    EXPECT_NE(ins->FDate, 0) << c.text;
    std::string body = d.Body2();
    EXPECT_NE(body.find(std::string("w:date=\"") + c.written + "\""), std::string::npos) << body;
    // A content control's properties keep what the reader does not take as read, so its date is
    // written as the schema date it was read as, or as the file gave it (a date with a fraction or
    // no zone): either is a schema date.
    EXPECT_TRUE(body.find(std::string("w:fullDate=\"") + c.written + "\"") != std::string::npos ||
                body.find(std::string("w:fullDate=\"") + c.text + "\"") != std::string::npos)
        << body;
  }
  TWmlPart<TDocxDocument> comments;
  comments.Read(
      "<w:comments xmlns:w=\"w\"><w:comment w:id=\"0\" w:author=\"A\" w:date=\"2019-07-08T09:10:11Z\">"
      "<w:p/></w:comment></w:comments>");
  EXPECT_NE(comments.Write().find("w:date=\"2019-07-08T09:10:11Z\""), std::string::npos);
}

// The writer's attribute buffer grows: a long field instruction is written whole.
TEST(WmlMends, LongAttributesAreWrittenWhole) {
  std::string url = "http://example.org/" + std::string(100000, 'a');
  TDoc d("<w:p><w:fldSimple w:instr=\"HYPERLINK &quot;" + url + "&quot;\"><w:r><w:t>x</w:t></w:r></w:fldSimple></w:p>");
  EXPECT_EQ(d.Item(0)->FFldSimple->FInstr, "HYPERLINK \"" + url + "\"");
  EXPECT_NE(d.Body2().find("w:instr=\"HYPERLINK &quot;http://example.org/" + std::string(100000, 'a')),
            std::string::npos);
}

// Cell and row properties are written in schema order, whatever the order read.
TEST(WmlMends, CellAndRowPropertiesInSchemaOrder) {
  TDoc d(
      "<w:tbl><w:tr><w:trPr><w:del w:id=\"9\"/><w:ins w:id=\"8\"/><w:jc w:val=\"center\"/><w:trHeight w:val=\"5\"/>"
      "<w:cnfStyle w:val=\"1\"/></w:trPr><w:tc><w:tcPr><w:hideMark/><w:vAlign w:val=\"center\"/>"
      "<w:tcFitText/><w:textDirection w:val=\"btLr\"/><w:tcMar/><w:noWrap/><w:shd w:val=\"clear\"/>"
      "<w:tcBorders/><w:vMerge/><w:hMerge/><w:gridSpan w:val=\"2\"/><w:tcW w:w=\"1\"/><w:cnfStyle w:val=\"2\"/>"
      "</w:tcPr><w:p/></w:tc></w:tr></w:tbl>");
  EXPECT_TRUE(d.Reports.empty()) << d.Reports.front();
  std::string body = d.Body2();
  std::vector<std::string> order = {"cnfStyle w:val=\"1\"",
                                    "trHeight",
                                    "<w:jc",
                                    "<w:ins",
                                    "<w:del",
                                    "cnfStyle w:val=\"2\"",
                                    "tcW",
                                    "gridSpan",
                                    "hMerge",
                                    "vMerge",
                                    "<w:shd",
                                    "noWrap",
                                    "textDirection",
                                    "tcFitText",
                                    "vAlign",
                                    "hideMark"};
  size_t at = 0;
  for (const std::string &name : order) {
    size_t found = body.find(name, at);
    ASSERT_NE(found, std::string::npos) << name << " after " << at << " in " << body;
    at = found;
  }
}

// The insertion and deletion marks of a paragraph mark and of a cell carry their required id.
TEST(WmlMends, ParagraphMarkAndCellRevisionsCarryTheirId) {
  TDoc d(
      "<w:tbl><w:tr><w:tc><w:tcPr><w:cellIns w:id=\"0\" w:author=\"A\"/></w:tcPr><w:p><w:pPr><w:rPr>"
      "<w:ins w:id=\"0\" w:author=\"B\"/><w:del w:id=\"4\"/></w:rPr></w:pPr></w:p></w:tc></w:tr></w:tbl>");
  std::string body = d.Body2();
  EXPECT_NE(body.find("<w:cellIns w:id=\"0\" w:author=\"A\" />"), std::string::npos) << body;
  EXPECT_NE(body.find("<w:ins w:id=\"0\" w:author=\"B\" />"), std::string::npos) << body;
  EXPECT_NE(body.find("<w:del w:id=\"4\" />"), std::string::npos) << body;
  // A mark made by a writer that sets no id still carries one.
  TCT_TrackChange mark(nullptr);
  mark.FAuthor = "C";
  TXsbWriteXML w;
  TBytesStream s;
  w.SaveToStream(&s);
  w.SetNamespace("w");
  mark.CheckAssigned();
  XsbWriteElement(&w, &mark, "ins");
  EXPECT_NE(std::string(s.Bytes().begin(), s.Bytes().end()).find("w:id="), std::string::npos);
}

// A check box has a fixed size or an automatic one, never both; ruby writes only what it has.
TEST(WmlMends, CheckBoxSizeAndRubyWriteWhatTheyHold) {
  TCT_FFCheckBox box(nullptr);
  box.FEG_FFCheckBoxSize->Create_SizeAuto();
  TCT_HpsMeasure *size = box.FEG_FFCheckBoxSize->Create_Size();
  size->FVal = 20;
  EXPECT_EQ(box.FEG_FFCheckBoxSize->FSizeAuto.get(), nullptr);
  TXsbWriteXML w;
  TBytesStream s;
  w.SaveToStream(&s);
  w.SetNamespace("w");
  box.CheckAssigned();
  box.Write(&w);
  std::string out(s.Bytes().begin(), s.Bytes().end());
  EXPECT_NE(out.find("<w:size w:val=\"20\" />"), std::string::npos) << out;
  EXPECT_EQ(out.find("sizeAuto"), std::string::npos) << out;

  TDoc d(
      "<w:p><w:r><w:ruby><w:rt><w:r><w:t>r</w:t></w:r></w:rt><w:rubyBase><w:r><w:t>b</w:t></w:r></w:rubyBase>"
      "</w:ruby></w:r></w:p>");
  EXPECT_EQ(d.Body2(),
            "<w:p>\r<w:r>\r<w:ruby>\r<w:rt>\r<w:r>\r<w:t>r</w:t>\r</w:r>\r</w:rt>\r<w:rubyBase>\r<w:r>\r<w:t>b</w:t>\r"
            "</w:r>\r</w:rubyBase>\r</w:ruby>\r</w:r>\r</w:p>\r");
}

// A run keeps repeated tabs and breaks in their order with its text.
TEST(WmlMends, RunsKeepTheirContentInOrder) {
  TDoc d("<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:tab/><w:br/><w:br w:type=\"page\"/><w:t>c</w:t></w:r></w:p>");
  ASSERT_EQ(d.P()->FEG_PContents->Count(), 1);
  EXPECT_EQ(d.R(0)->FContent->Count(), 7);
  EXPECT_EQ(d.Body2(),
            "<w:p>\r<w:r>\r<w:t>a</w:t>\r<w:tab/>\r<w:t>b</w:t>\r<w:tab/>\r<w:br/>\r<w:br w:type=\"page\" />\r"
            "<w:t>c</w:t>\r</w:r>\r</w:p>\r");
}

// Run-level custom XML and smart tags hold their content in order; none overwrites another.
TEST(WmlMends, SmartTagsAndCustomXmlHoldAContentList) {
  TDoc d(
      "<w:p><w:smartTag w:element=\"a\"><w:r><w:t>1</w:t></w:r><w:r><w:t>2</w:t></w:r></w:smartTag>"
      "<w:smartTag w:element=\"b\"><w:r><w:t>3</w:t></w:r></w:smartTag>"
      "<w:customXml w:element=\"c\"><w:r><w:t>4</w:t></w:r><w:customXml w:element=\"d\"><w:r><w:t>5</w:t></w:r>"
      "</w:customXml></w:customXml></w:p>");
  EXPECT_TRUE(d.Reports.empty()) << d.Reports.front();
  ASSERT_EQ(d.P()->FEG_PContents->Count(), 3);
  EXPECT_EQ(d.Item(0)->FSmartTag->FEG_PContents->Count(), 2);
  EXPECT_EQ(d.Item(1)->FSmartTag->FElement, "b");
  std::string body = d.Body2();
  size_t at = 0;
  for (const char *t : {"1", "2", "3", "4", "5"}) {
    size_t found = body.find(std::string("<w:t>") + t, at);
    ASSERT_NE(found, std::string::npos) << t << " in " << body;
    at = found;
  }
}

// VML formulas below w:pict do not end the reading of the part; pictures are written back as read.
TEST(WmlMends, VmlFormulasDoNotEndReading) {
  std::string pict =
      "<w:pict><v:shapetype id=\"t\"><v:formulas><v:f eqn=\"sum 1 0 0\"/></v:formulas></v:shapetype>"
      "<v:formulas><v:f eqn=\"x\"/></v:formulas></w:pict>";
  TDoc d("<w:p><w:r>" + pict + "</w:r></w:p><w:p><w:r><w:t>after</w:t></w:r></w:p>");
  EXPECT_TRUE(d.Reports.empty()) << d.Reports.front();
  EXPECT_EQ(d.R(0, 1)->FContent->GetItems(0)->FT->FContent, "after");
  std::string body = d.Body2();
  EXPECT_NE(body.find("<v:f eqn=\"sum 1 0 0\" />"), std::string::npos) << body;
  EXPECT_NE(body.find("<v:formulas>\r<v:f eqn=\"x\" />\r</v:formulas>\r</w:pict>"), std::string::npos) << body;
}

// Printer settings and sub-documents keep their relationship id, written as r:id.
TEST(WmlMends, RelationshipIdsAreKept) {
  TDoc d(
      "<w:p><w:subDoc r:id=\"rId7\"/></w:p><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId3\"/>"
      "<w:printerSettings r:id=\"rId9\"/></w:sectPr>");
  EXPECT_TRUE(d.Reports.empty()) << d.Reports.front();
  EXPECT_EQ(d.Item(0)->FSubDoc->FId, "rId7");
  EXPECT_EQ(d.Body()->FSectPr->FPrinterSettings->FId, "rId9");
  std::string body = d.Body2();
  for (const char *s : {"<w:subDoc r:id=\"rId7\" />", "<w:printerSettings r:id=\"rId9\" />",
                        "<w:headerReference w:type=\"default\" r:id=\"rId3\" />"})
    EXPECT_NE(body.find(s), std::string::npos) << s << " in " << body;
}

// The fallback of alternate content whose choice was read is not read as well.
TEST(WmlMends, AlternateContentIsReadOnce) {
  TDoc d(
      "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"w14\"><w:t>A</w:t></mc:Choice>"
      "<mc:Fallback><w:t>B</w:t></mc:Fallback></mc:AlternateContent></w:r></w:p>");
  EXPECT_TRUE(d.Reports.empty()) << d.Reports.front();
  ASSERT_EQ(d.R(0)->FContent->Count(), 1);
  EXPECT_EQ(d.R(0)->FContent->GetItems(0)->FT->FContent, "A");
}

// A choice that requires what the document cannot draw (a chart, or any namespace the reader does
// not know, wherever its namespace is declared) is passed over for the fallback; a choice without
// such a need is read alone, and a fallback without a choice passed over is not read.
TEST(WmlMends, AlternateContentFallsBackForChartsAndDiagrams) {
  const std::string chartex = "http://schemas.microsoft.com/office/drawing/2015/9/8/chartex";
  const std::string diagram = "http://schemas.openxmlformats.org/drawingml/2006/diagram";
  const struct {
    std::string Content;
    const char *Text;
  } cases[] = {
      {"<mc:Choice xmlns:cx1=\"" + chartex +
           "\" Requires=\"cx1\"><w:t>A</w:t></mc:Choice>"
           "<mc:Fallback><w:t>B</w:t></mc:Fallback>",
       "B"},
      {"<mc:Choice xmlns:dgm=\"" + diagram +
           "\" Requires=\"w14 dgm\"><w:t>A</w:t></mc:Choice>"
           "<mc:Choice Requires=\"w14\"><w:t>C</w:t></mc:Choice><mc:Fallback><w:t>B</w:t></mc:Fallback>",
       "C"},
      {"<mc:Choice Requires=\"wps\"><w:t>A</w:t></mc:Choice><mc:Fallback><w:t>B</w:t></mc:Fallback>", "A"},
      // A namespace the reader does not know, however the choice declares it.
      {"<mc:Choice xmlns:xl=\"urn:x-later\" Requires=\"xl\"><w:t>A</w:t></mc:Choice>"
       "<mc:Fallback><w:t>B</w:t></mc:Fallback>",
       "B"},
      {"<mc:Choice xmlns:w16=\"http://schemas.microsoft.com/office/word/2023/wordml\" Requires=\"wps w16\">"
       "<w:t>A</w:t></mc:Choice><mc:Choice Requires=\"wps\"><w:t>C</w:t></mc:Choice>"
       "<mc:Fallback><w:t>B</w:t></mc:Fallback>",
       "C"},
      {"<mc:Fallback><w:t>B</w:t></mc:Fallback>", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Content);
    TDoc d("<w:p><w:r><mc:AlternateContent>" + c.Content + "</mc:AlternateContent></w:r></w:p>");
    EXPECT_TRUE(d.Reports.empty()) << d.Reports.front();
    std::string text;
    for (int i = 0; d.R(0)->FContent && i < d.R(0)->FContent->Count(); ++i)
      if (d.R(0)->FContent->GetItems(i)->FT) text += d.R(0)->FContent->GetItems(i)->FT->FContent;
    EXPECT_EQ(text, c.Text);
  }
}

// Nesting deeper than any document is reported and skipped instead of exhausting the stack.
TEST(WmlMends, DeepNestingIsSkipped) {
  std::string open, close;
  for (int i = 0; i < 5000; ++i) {
    open += "<w:ins><w:r><w:t>a</w:t></w:r>";
    close += "</w:ins>";
  }
  TDoc d("<w:p>" + open + close + "</w:p><w:p><w:r><w:t>after</w:t></w:r></w:p>");
  ASSERT_FALSE(d.Reports.empty());
  // Reported once, as the damage it is (before: as an unknown element).
  ASSERT_EQ(d.Reports.size(), 1u);
  EXPECT_EQ(d.Reports[0].rfind("Row 0: Elements nested too deep at \"", 0), 0u) << d.Reports[0];
  EXPECT_EQ(d.R(0, 1)->FContent->GetItems(0)->FT->FContent, "after");
  EXPECT_FALSE(d.Write().empty());
}

// Elements of one class carry their attributes in any order, some unknown, some with references:
// each attribute lands on its own field whatever the element before it had.
TEST(WmlMends, AttributesAreFoundInAnyOrder) {
  TDoc d(
      "<w:p><w:pPr><w:pStyle w:val=\"A\"/><w:spacing w:before=\"1\" w:after=\"2\" w:line=\"3\"/></w:pPr></w:p>"
      "<w:p><w:pPr><w:pStyle w:val=\"B&amp;C\"/><w:spacing w:line=\"6\" w:before=\"4\" w:zz=\"9\" w:after=\"5\"/></w:pPr></w:p>"
      "<w:p><w:pPr><w:spacing w:after=\"8\"/></w:pPr></w:p>");
  EXPECT_EQ(d.Reports, (std::vector<std::string>{"Row 0: Unknown Attribute \"zz\""}));
  const struct {
    int para;
    int32_t before, after, line;
  } cases[] = {{0, 1, 2, 3}, {1, 4, 5, 6}, {2, XSB_ABSENT_INT, 8, XSB_ABSENT_INT}};
  for (const auto &c : cases) {
    TCT_Spacing *s = d.P(c.para)->FPPr->FSpacing.get();
    ASSERT_NE(s, nullptr) << c.para;
    EXPECT_EQ(s->FBefore, c.before) << c.para;
    EXPECT_EQ(s->FAfter, c.after) << c.para;
    EXPECT_EQ(s->FLine, c.line) << c.para;
  }
  EXPECT_EQ(d.P(0)->FPPr->FPStyle->FVal, "A");
  EXPECT_EQ(d.P(1)->FPPr->FPStyle->FVal, "B&C");
}

// Children are looked up by name with the last find of each class kept: names of one class with
// the same length and first and last letters (w:ins and w:iCs of a paragraph mark, the two
// suppress flags of a paragraph, the custom XML range starts), read in turn and in other classes,
// each land on their own child.
TEST(WmlMends, NamesAlikeInLengthAndEndsLandOnTheirOwnChildren) {
  std::string body;
  for (int k = 0; k < 3; ++k)
    body +=
        "<w:p><w:pPr><w:suppressLineNumbers/><w:suppressAutoHyphens w:val=\"0\"/>"
        "<w:rPr><w:ins w:id=\"1\" w:author=\"a\"/><w:iCs/><w:i/></w:rPr></w:pPr>"
        "<w:customXmlInsRangeStart w:id=\"2\" w:author=\"b\"/><w:customXmlDelRangeStart w:id=\"3\" w:author=\"c\"/>"
        "<w:r><w:rPr><w:iCs/><w:i w:val=\"0\"/></w:rPr><w:t>x</w:t></w:r></w:p>";
  TDoc d(body);
  EXPECT_TRUE(d.Reports.empty()) << d.Reports.front();
  for (int k = 0; k < 3; ++k) {
    TCT_PPr *ppr = d.P(k)->FPPr.get();
    ASSERT_NE(ppr, nullptr);
    ASSERT_TRUE(ppr->FSuppressLineNumbers);
    ASSERT_TRUE(ppr->FSuppressAutoHyphens);
    EXPECT_NE(ppr->FSuppressLineNumbers->FVal, ppr->FSuppressAutoHyphens->FVal);
    ASSERT_TRUE(ppr->FRPr);
    ASSERT_TRUE(ppr->FRPr->FIns);
    EXPECT_EQ(ppr->FRPr->FIns->FAuthor, "a");
    EXPECT_TRUE(ppr->FRPr->FICs);
    EXPECT_TRUE(ppr->FRPr->FI);
    ASSERT_TRUE(d.Item(0, k)->FCustomXmlInsRangeStart);
    EXPECT_EQ(d.Item(0, k)->FCustomXmlInsRangeStart->FAuthor, "b");
    ASSERT_TRUE(d.Item(1, k)->FCustomXmlDelRangeStart);
    EXPECT_EQ(d.Item(1, k)->FCustomXmlDelRangeStart->FAuthor, "c");
    TCT_RPr *rpr = d.R(2, k)->FRPr.get();
    ASSERT_NE(rpr, nullptr);
    EXPECT_TRUE(rpr->FICs);
    ASSERT_TRUE(rpr->FI);
    EXPECT_NE(rpr->FI->FVal, ppr->FRPr->FI->FVal);
  }
  EXPECT_EQ(CanonicalDiff(*Canonical(WmlDocument(body), {}), *Canonical(d.Write(), {})), "");
}
