// The template scan: band lines, keys and values, sizes, colours, band recognition, hierarchy and
// the numbered messages, as tables of template text and what the scan makes of it.
#include <gtest/gtest.h>

#include <cmath>

#include "ReportTestSupport.h"
#include "TestSupport.h"
#include "model/KDNLogTable.h"

using namespace kdn;
using namespace kdn::test;

namespace {

// Members are built in declaration order, so owner exists before report takes its address, and
// report exists before the builder t takes it. Moving a line would hand out a pointer that is not
// yet set. Tests create a new Fixture for each table row, so messages from one row can't show up
// in the next.
struct Fixture {
  TComponent owner{nullptr};
  TKDNReport *report = KDNOwned<TKDNReport>(&owner);
  TemplateBuilder t{report};
};

// Compares whole strings, number included, so a message with one different character doesn't
// count. Tests use it where other messages may stand beside the expected one; where the full list
// matters they compare the vectors directly.
bool Has(const std::vector<std::string> &AMessages, const std::string &AText) {
  for (const std::string &m : AMessages)
    if (m == AText) return true;
  return false;
}

// Gives the cell's first paragraph and appends one when the cell has none, so a caller can attach
// a comment without checking whether the new table's cells are empty.
TKDNLogPara *CellPara(TKDNTable *ATable, int ACol, int ARow) {
  TKDNLogParas *p = ATable->GetCells(ACol, ARow)->Paras();
  return p->Count() ? p->First() : p->AppendPara();
}

}  // namespace

// A line splits at its first colon, so "expression: a:b" keeps "a:b" as its value. The key is
// trimmed, lowercased and loses a leading dash. Key and value are checked for refused lines too:
// "-band" is refused without a message but still gives the key "band". The band name in 3518 is
// empty because no band has been named yet.
TEST(ReportScan, BandLines) {
  struct Case {
    const char16_t *line;
    bool accepted;
    const char *key, *value, *message;
  } cases[] = {
      {u"", false, "", "", nullptr},
      {u"   ", false, "", "", nullptr},
      {u"; a remark: yes", false, "", "", nullptr},
      {u"-band", false, "band", "", nullptr},
      {u"-BAND", false, "band", "", nullptr},
      {u"band: x", true, "band", "x", nullptr},
      {u"-name: First", true, "name", "First", nullptr},
      {u"  Name :  a b  ", true, "name", "a b", nullptr},
      {u"maxrows:", false, "maxrows", "", "3518 Invalid parameter \"maxrows:\" in band \"\""},
      {u"justaword", false, "justaword", "", "3518 Invalid parameter \"justaword\" in band \"\""},
      {u"expression: a:b", true, "expression", "a:b", nullptr},
  };
  for (const Case &c : cases) {
    Fixture f;
    String text = c.line, key, value;
    EXPECT_EQ(f.report->GetParam(text, key, value), c.accepted) << U8(c.line);
    EXPECT_EQ(U8(key), c.key) << U8(c.line);
    EXPECT_EQ(U8(value), c.value) << U8(c.line);
    auto m = Messages(f.report);
    if (c.message)
      EXPECT_EQ(m, std::vector<std::string>{c.message}) << U8(c.line);
    else
      EXPECT_TRUE(m.empty()) << U8(c.line) << ": " << (m.empty() ? "" : m[0]);
  }
}

TEST(ReportScan, Sizes) {
  struct Case {
    const char16_t *value;
    bool ok;
    // The result is in points: 2cm is 2 / 2.54 * 72 = 56.6929, and 2pc is 24. A bare number is
    // already points, and a comma works as the decimal sign. An unknown unit such as "3em" is
    // still accepted as 3, with message 3507; text without a valid number is refused with 3506.
    double points;
    int message;
  } cases[] = {
      {u"2cm", true, 56.6929, 0}, {u"1in", true, 72, 0},  {u"10", true, 10, 0},          {u"10 pt", true, 10, 0},
      {u"25.4mm", true, 72, 0},   {u"2pc", true, 24, 0},  {u"1,5", true, 1.5, 0},        {u"3em", true, 3, 3507},
      {u"cm", false, -1, 3506},   {u"", false, -1, 3506}, {u"1.2.3cm", false, -1, 3506},
  };
  for (const Case &c : cases) {
    Fixture f;
    // The start value of -1 is no result of a valid row, so a refused size shows that it left the
    // caller's variable untouched.
    double v = -1;
    EXPECT_EQ(f.report->CheckParameterSize(u"width", c.value, v), c.ok) << U8(c.value);
    EXPECT_NEAR(v, c.points, 1e-3) << U8(c.value);
    auto &e = f.report->Errors()->Entries();
    if (c.message) {
      ASSERT_EQ(e.size(), 1u) << U8(c.value);
      EXPECT_EQ(e[0].Number, c.message);
      // The text must quote the parameter name and the value as typed, for example "width: 3em";
      // the wording around it is left open.
      EXPECT_NE(U8(e[0].Text).find(U8(u"width: " + String(c.value))), std::string::npos);
    } else {
      EXPECT_TRUE(e.empty()) << U8(c.value);
    }
  }
}

TEST(ReportScan, Colours) {
  struct Case {
    const char16_t *value;
    // Colours are packed as 0xRRGGBB, and a leading plus adds the entry 0xFF000000 in front.
    // Missing components count as 0, so "(8,9)" is 0x080900 and "()" is 0. A fourth component is
    // ignored, but a fifth refuses the group. Reading stops at the first bad group:
    // "(1,2,3)(x)(4)" keeps 0x010203 and never reaches the 4.
    std::vector<uint32_t> colours;
    bool warning;
  } cases[] = {
      {u"+(255,0,0)(silver)", {0xFF000000u, 0xFF0000, 0xC0C0C0}, false},
      {u"(1,2,3)", {0x010203}, false},
      {u"(300)", {}, true},
      {u"(red)(0,0,255)", {0xFF0000, 0x0000FF}, false},
      {u"red", {0xFF0000}, false},
      {u"(7)(8,9)", {0x070000, 0x080900}, false},
      {u"(1,2,3)(x)(4)", {0x010203}, true},
      {u"(1,2,3,4)", {0x010203}, false},
      {u"(1,2,3,4,5)", {}, true},
      {u"()", {0}, false},
  };
  for (const Case &c : cases) {
    Fixture f;
    f.t.Para(u"x");
    TKDNReportBand band(f.report, nullptr, nullptr);
    band.SetColorsStr(c.value);
    EXPECT_EQ(band.Colors(), c.colours) << U8(c.value);
    EXPECT_EQ(f.report->Errors()->WarningCount(), c.warning ? 1 : 0) << U8(c.value);
    if (c.warning) {
      EXPECT_EQ(f.report->Errors()->Entries()[0].Number, 3512);
    }
  }
  Fixture f;
  TKDNReportBand band(f.report, nullptr, nullptr);
  band.SetColorsStr(u"+(1,2,3)");
  // The plus does not survive the round trip. Its entry 0xFF000000 has zero in the low 24 bits, so
  // it comes back as "(0,0,0)".
  EXPECT_EQ(band.GetColorsStr(), u"(0,0,0),(1,2,3)") << "no colour is written back from its low bits";
}

// Only a comment whose first line is "-band", in either case, makes a band; blank lines and
// remarks after it are skipped. A bad parameter gives a message but keeps the band, hence the
// count of 1 in those rows. "parentband: A" in band "a" finds the band itself, because names match
// without regard to case, and the message quotes the name as typed.
TEST(ReportScan, BandRecognitionAndKeys) {
  struct Case {
    const char16_t *comment;
    int bands;
    std::vector<std::string> messages;
  } cases[] = {
      {u"-band\nname: a", 1, {}},
      {u"-BAND\nname: a", 1, {}},
      {u"band\nname: a", 0, {}},
      {u"a remark", 0, {}},
      {u"-band\n\n; remark\n-name: a\nband: x", 1, {"3508 Unknown parameter \"band\" in band \"a\""}},
      {u"-band\nname: a\nfield: x\nwidth: 2cm",
       1,
       {"3508 Unknown parameter \"field\" in band \"a\"", "3508 Unknown parameter \"width\" in band \"a\""}},
      {u"-band\nname: a\nenabled: yes", 1, {"3504 Invalid value for boolean parameter \"enabled\""}},
      {u"-band\nname: a\nmaxrows: two", 1, {"3505 Invalid value for integer parameter \"maxrows\""}},
      {u"-band\nname: a\nheaderparagraphs: two", 1, {}},
      {u"-band\nname: a\ntype: sideways", 1, {"3511 Unknown band type \"sideways\" in Band \"a\""}},
      {u"-band\nname: a\ndataset: nowhere", 1, {"3500 Can not find Data Set \"nowhere\""}},
      {u"-band\nname: a\nparentband: A", 1, {"4500 Parent band \"A\" can not have child band \"a\""}},
      {u"-band\nname: a\nparentband: nobody", 1, {"3509 Can not find parent band \"nobody\""}},
      {u"-band\nname: g\ntype: groupheader", 1, {"3515 Missing condition in band \"g\""}},
  };
  for (const Case &c : cases) {
    Fixture f;
    f.t.Para(u"x");
    f.t.Band(0, 0, c.comment);
    f.report->CreateTemplate();
    EXPECT_EQ(f.report->Bands()->Count(), c.bands) << U8(c.comment);
    // The whole list is compared, so an extra message or a changed order fails too. The row with
    // "field" and "width" expects its two messages in the order of the lines.
    EXPECT_EQ(Messages(f.report), c.messages) << U8(c.comment);
  }
}

TEST(ReportScan, ABandCommentWithoutItsRangeEndIsNamed) {
  // The comment starts before the paragraph's text and its range is never closed: the band ends
  // at its start and would print the text once per record with its field unfilled.
  Fixture f;
  // The paragraph starts empty so that the comment can be appended ahead of the text and the
  // field. EndComment is deliberately not called here; that call is what closes the range in the
  // table test below.
  TKDNLogPara *p = f.t.Para(u"");
  TKDNComment *c = p->AppendComment(u"t", u"-band\nname: items");
  f.report->Template()->Editor()->Comments()->Add(c);
  p->AppendTextUncond(nullptr, u"Item ");
  p->AppendField(u"\u00ABname\u00BB", u"MERGEFIELD name");
  f.report->CreateTemplate();
  EXPECT_EQ(Messages(f.report), (std::vector<std::string>{"3523 Missing range end of band \"items\""}));
}

TEST(ReportScan, ErrorsStopTheScanAndTheRun) {
  struct Case {
    const char16_t *first, *second;
    // The text starts with a four-digit number and a space, which substr(5) cuts off below: "4502
    // Band ..." becomes "Band ...", the form the refusal uses.
    const char *error;
  } cases[] = {
      {u"-band\nname: Items", u"-band\nname: items", "4502 Band \"items\" is allready defined"},
      {u"-band\nname: a\nparentband: a", u"-band\nname: b", "4500 Parent band \"a\" can not have child band \"a\""},
  };
  for (const Case &c : cases) {
    Fixture f;
    f.t.Para(u"x");
    f.t.Para(u"y");
    f.t.Band(0, 0, c.first);
    f.t.Band(1, 1, c.second);
    f.report->CreateTemplate();
    EXPECT_TRUE(Has(Messages(f.report), c.error)) << c.error;
    // Exactly one error is expected even though two bands are defined; messages that are not
    // errors don't enter this count.
    EXPECT_EQ(f.report->Errors()->ErrorCount(), 1);
    // The refusal says what the error is (its text, without the number).
    EXPECT_EQ(ThrownMessage([&] { f.report->CreateReport(); }),
              "Can not create report, there are errors: " + std::string(c.error).substr(5));
  }
}

// A formula the engine cannot compile, in a merge field or in a band's formula lines, is the
// template's error: the scan records the engine's message for it and returns, and the run refuses.
TEST(ReportScan, MalformedFormulasAreTheTemplatesErrors) {
  const char16_t *formulas[] = {
      u"Sheet1!SUM(1)",                                 // a function call after a sheet prefix
      u"'My sheet'!PI()+1",                             // ... a quoted one
      u"S1:S2!Tbl[Col]",                                // a table after a prefix
      u"[Book1]Sheet1!A1",                              // another workbook
      u"EXECUTEBAND(\"items\", name, me:(i!ems\n(it)",  // as the template-scan fuzzing found it
      u"1+#",                                           // a character of no formula
  };
  for (const char16_t *formula : formulas) {
    // Each formula is tried in a merge field and in three band lines, since all four places must
    // report it in the same way.
    for (const String &where :
         {String(u"field"), String(u"expression"), String(u"condition"), String(u"onafterprint")}) {
      SCOPED_TRACE(U8(where) + ": " + U8(formula));
      if (where != u"field" && String(formula).find(u'\n') != String::npos) continue;  // a band line ends there
      Fixture f;
      TKDNLogPara *p = f.t.Para(u"x ");
      // The band is named "a" in every case, also when the formula stands in the field, because
      // the expected message names the band around it.
      String band = u"-band\nname: a";
      // The formula goes in unescaped, so the EXECUTEBAND one puts quotes and a line break inside
      // the quoted field code. The message must still give it back whole.
      if (where == u"field")
        p->AppendField(u"f", u"MERGEFIELD \"=" + String(formula) + u"\"");
      else
        band += u"\n" + where + u": " + formula;
      f.t.Band(0, 0, band);
      // An assertion rather than an expectation, because the checks below read the result of a
      // finished scan.
      ASSERT_NO_THROW(f.report->CreateTemplate());
      EXPECT_EQ(f.report->Bands()->Count(), 1);
      // ... naming the band it stands in.
      EXPECT_TRUE(Has(Messages(f.report), "4006 Error in formula: " + U8(formula) + " (band \"a\")"))
          << (Messages(f.report).empty() ? std::string() : Messages(f.report)[0]);
      // The refusal names the formula.
      const std::string thrown = ThrownMessage([&] { f.report->CreateReport(); });
      // rfind with position 0 matches only at the start of the string, so this is a prefix test.
      EXPECT_EQ(thrown.rfind("Can not create report, there are errors: ", 0), 0u) << thrown;
      EXPECT_NE(thrown.find("Error in formula: " + U8(formula)), std::string::npos) << thrown;
    }
  }
}

TEST(ReportScan, Hierarchy) {
  Fixture f;
  for (int i = 0; i < 7; ++i) f.t.Para(u"p");
  f.t.Band(0, 0, u"-band\nname: early footer\ntype: groupfooter");
  // The condition is needed: a group header without one gives message 3515, and the test expects
  // no messages at all.
  f.t.Band(1, 1, u"-band\nname: head\ntype: groupheader\ncondition: 1");
  f.t.Band(2, 2, u"-band\nname: main");
  f.t.Band(3, 3, u"-band\nname: child\nparentband: main");
  f.t.Band(4, 4, u"-band\nname: foot\ntype: groupfooter");
  f.t.Band(5, 5, u"-band\nname: pages\ntype: subpages");
  f.t.Band(6, 6, u"-band\nname: under\nparentband: pages");
  f.report->CreateTemplate();
  EXPECT_TRUE(Messages(f.report).empty());
  // Of the seven bands only "main" is listed here. The header and the later footer hang on it,
  // "child" is below it, and neither the subpages band nor the band under it counts as a main
  // band.
  TKDNReportBandList *mains = f.report->MainBands();
  ASSERT_EQ(mains->Count(), 1);
  TKDNReportBand *main = mains->Items(0);
  EXPECT_EQ(main->Name(), u"main");
  EXPECT_EQ(main->Headers()->Count(), 1);
  ASSERT_EQ(main->Footers()->Count(), 1) << "the footer before every data band is dropped";
  EXPECT_EQ(main->Footers()->Items(0)->Name(), u"foot");
  ASSERT_EQ(main->Childs()->Count(), 1);
  EXPECT_EQ(main->Childs()->Items(0)->Level(), 1);
  // The upper-case name must find the band declared as "under".
  EXPECT_EQ(f.report->Bands()->Find(u"UNDER", true)->Parent()->Name(), u"pages");
  // The pointers are compared, so both bands must share one paragraph list; equal content would
  // not be enough.
  EXPECT_EQ(f.report->Bands()->Find(u"under", true)->Paras(), f.report->Bands()->Find(u"pages", false)->Paras())
      << "a band under a subpages band writes into the subpages band's own paragraphs";
}

TEST(ReportScan, RowModeAndTableRanges) {
  Fixture f;
  f.t.Para(u"before");
  TKDNLogParas *paras = f.report->Template()->Editor()->Paras();
  TKDNTable *table = paras->AddTable(2, 2);
  TKDNLogPara *outside = paras->AppendPara(u"after");
  TKDNLogPara *cell = CellPara(table, 0, 0);
  // A band over one cell is a cell band; "rowmode: true" makes it a row band.
  TKDNComment *c = cell->AppendComment(u"t", u"-band\nname: cell");
  // Ending the comment in the paragraph where it began keeps its range within a single cell.
  cell->EndComment(c);
  // Comments made without the builder are added to the editor's list by hand.
  f.report->Template()->Editor()->Comments()->Add(c);
  // Column 0, row 1: the second band gets a row of its own, apart from the cell band in row 0.
  TKDNLogPara *cell2 = CellPara(table, 0, 1);
  TKDNComment *c2 = cell2->AppendComment(u"t", u"-band\nname: row\nrowmode: true");
  cell2->EndComment(c2);
  f.report->Template()->Editor()->Comments()->Add(c2);
  f.report->CreateTemplate();
  EXPECT_EQ(f.report->Bands()->Find(u"cell", false)->Mode(), arbmTableCell);
  EXPECT_EQ(f.report->Bands()->Find(u"row", false)->Mode(), arbmTableRow);
  EXPECT_TRUE(Messages(f.report).empty());

  // A comment from a cell to a paragraph outside the table.
  Fixture g;
  // A second template keeps the expected 4501 error away from the check above that there are no
  // messages.
  g.t.Para(u"before");
  TKDNLogParas *gp = g.report->Template()->Editor()->Paras();
  TKDNTable *gt = gp->AddTable(2, 1);
  TKDNLogPara *after = gp->AppendPara(u"after");
  TKDNComment *bad = CellPara(gt, 0, 0)->AppendComment(u"t", u"-band\nname: bad");
  after->EndComment(bad);
  g.report->Template()->Editor()->Comments()->Add(bad);
  g.report->CreateTemplate();
  EXPECT_TRUE(
      Has(Messages(g.report), "4501 Invalid report band comment. Start and end must be on the same table row."));
  (void)outside;
}

TEST(ReportScan, KeywordLists) {
  // The three sizes pin the keyword lists, so adding or removing a keyword means changing the
  // number here as well.
  EXPECT_EQ(ReportBandParams().size(), 22u);
  EXPECT_EQ(ReportFieldParams().size(), 21u);
  EXPECT_EQ(ReportFuncNames().size(), 7u);
  // Lookup ignores case, and a word that is not in the list gives arpiUnknown. Templates must
  // therefore write the switch as "StrikeTrough"; correcting the keyword would stop that form from
  // being found.
  EXPECT_EQ(KDNReportLookup(ReportFieldParams(), u"StrikeTrough"), arpiStrikeTrough);
  EXPECT_EQ(KDNReportLookup(ReportFieldParams(), u"strikethrough"), arpiUnknown) << "the switch keeps its spelling";
  EXPECT_EQ(KDNReportLookup(ReportBandParams(), u"ONAFTERPRINT"), arpiOnAfterPrint);
  EXPECT_EQ(KDNReportLookup(ReportFuncNames(), u"ExecuteBandLoop"), arpiExecuteBandLoop);
}
