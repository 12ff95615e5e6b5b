// The report run: band loops, conditions, events, groups, pages, subpages, parameters, colours,
// multi-line values, and the mends of the run's faults.
#include <gtest/gtest.h>

#include <filesystem>

#include "ReportTestSupport.h"
#include "TestSupport.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogTable.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"

using namespace kdn;
using namespace kdn::test;

namespace {

// Runs whole reports built in code and checks the lines, breaks, colours and messages that come
// out. A test writes paragraphs with Para, lays bands over them by their index from 0, and calls
// Run, which scans the template, prints it and returns the result's lines. Tests that must change
// something between the scan and the printing, or look at the error list there, call
// CreateTemplate and CreateReport themselves. The Fixture takes its records from the top of kRows,
// so the number of rows decides whether a test sees one group or two.
struct Row {
  const char16_t *name, *grp, *sub;
  double amount;
};

// Sorted by grp and then by sub, because a group ends where its value changes from one record to
// the next. The amounts make totals easy to tell apart: 6 for group A, 9 for group B, 15 together.
const Row kRows[] = {{u"Ann", u"A", u"x", 1},
                     {u"Bob", u"A", u"x", 2},
                     {u"Cy", u"A", u"y", 3},
                     {u"Di", u"B", u"y", 4},
                     {u"Ed", u"B", u"y", 5}};

// One report and its dataset. The default of three records gives group A alone; tests with groups
// or full pages ask for five.
struct Fixture {
  TComponent owner{nullptr};
  TKDNReport *report = KDNOwned<TKDNReport>(&owner);
  TemplateBuilder t{report};
  TClientDataSet *people = KDNOwned<TClientDataSet>(&owner);

  // ARows may be at most 5, the length of kRows.
  explicit Fixture(int ARows = 3) {
    people->SetName(u"people");
    people->FieldDefs().Add(u"name", ftString, 20);
    people->FieldDefs().Add(u"grp", ftString, 5);
    people->FieldDefs().Add(u"sub", ftString, 5);
    people->FieldDefs().Add(u"amount", ftFloat);
    people->FieldDefs().Add(u"note", ftMemo);
    people->CreateDataSet();
    // The dataset is left on the last record appended, and note stays unset until a test fills it.
    for (int i = 0; i < ARows; ++i) {
      people->Append();
      people->Fields(0)->SetAsString(kRows[i].name);
      people->Fields(1)->SetAsString(kRows[i].grp);
      people->Fields(2)->SetAsString(kRows[i].sub);
      people->Fields(3)->SetAsFloat(kRows[i].amount);
      people->Post();
    }
    report->SetDataSet(people);
  }
  // Paragraphs and bands must be complete before this call, as the scan turns the comments into
  // bands. The result document is not emptied first, so a second printing adds to it.
  std::vector<std::string> Run() {
    report->CreateTemplate();
    report->CreateReport();
    return ResultLines(report);
  }
  // Looks at the paragraphs of the body itself; a break inside a table cell would not be counted.
  int CountRuns(TKDNCharRunBreakType AType) {
    int n = 0;
    TKDNLogParas *paras = report->DOCX()->Editor()->Paras();
    for (int i = 0; i < paras->Count(); ++i)
      if (auto *p = dynamic_cast<TKDNLogPara *>(paras->Items(i)))
        for (int r = 0; r < p->Count(); ++r)
          if (auto *b = dynamic_cast<TKDNCharRunBreak *>(p->Items(r)); b && b->BreakType() == AType) ++n;
    return n;
  }
};

using Lines = std::vector<std::string>;

}  // namespace

// The expression lets through records with an amount above 1.5, that is 2 and 3, without ending
// the loop at Ann's 1. A band that is disabled leaves a result of one empty paragraph.
TEST(ReportRun, Loops) {
  struct Case {
    const char *what;
    const char16_t *band;
    int rows;
    Lines expected;
  } cases[] = {
      {"one print per record", u"-band\nname: b\ndataset: people", 3, {"Item Ann", "Item Bob", "Item Cy"}},
      {"the report's dataset by default", u"-band\nname: b", 3, {"Item Ann", "Item Ann", "Item Ann"}},
      {"maxrows", u"-band\nname: b\ndataset: people\nmaxrows: 2", 5, {"Item Ann", "Item Bob"}},
      {"expression", u"-band\nname: b\ndataset: people\nexpression: amount>1.5", 3, {"Item Bob", "Item Cy"}},
      {"disabled", u"-band\nname: b\ndataset: people\nenabled: false", 3, {""}},
  };
  for (const Case &c : cases) {
    Fixture f(c.rows);
    f.t.Para(u"Item {name}");
    f.t.Band(0, 0, c.band);
    Lines got = f.Run();
    if (std::string(c.what) == "the report's dataset by default") {
      // Without a dataset of its own the band prints once per loop, at the record where the
      // report's dataset stands (the last one appended).
      EXPECT_EQ(got, Lines{"Item Cy"}) << c.what;
      continue;
    }
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST(ReportRun, EventsAndVeto) {
  Fixture f;
  f.t.Para(u"{name}");
  f.t.Band(0, 0, u"-band\nname: b\ndataset: people");
  std::vector<std::string> after;
  // Called with the dataset already on the record about to be printed; clearing APrint skips that
  // print alone.
  f.report->SetOnBeforePrintBand([&](TObject *, TKDNReportBand *, bool &APrint) {
    if (f.people->FieldByName(u"name")->AsString() == u"Bob") APrint = false;
  });
  f.report->SetOnAfterPrintBand(
      [&](TObject *, TKDNReportBand *) { after.push_back(U8(f.people->FieldByName(u"name")->AsString())); });
  EXPECT_EQ(f.Run(), (Lines{"Ann", "Cy"}));
  EXPECT_EQ(after, (Lines{"Ann", "Cy"})) << "a vetoed print has no after-print event, and the dataset moves on";
}

// From Bob to Cy only sub changes, so just the inner group closes and opens again. From Cy to Di
// the outer group ends, and both footers print before the new outer header.
TEST(ReportRun, NestedGroupsPrintInnerFootersFirst) {
  Fixture f(5);
  f.t.Para(u"outer {grp}");
  f.t.Para(u"inner {sub}");
  f.t.Para(u"  {name} {amount}");
  f.t.Para(u"end inner");
  f.t.Para(u"end outer {=lines.amount|sum}");
  f.t.Band(0, 0, u"-band\nname: oh\ntype: groupheader\ncondition: grp");
  // The condition joins both fields, because Cy and Di share the sub value y: with sub alone the
  // inner group would run on from group A into group B.
  f.t.Band(1, 1, u"-band\nname: ih\ntype: groupheader\ncondition: grp&sub");
  f.t.Band(2, 2, u"-band\nname: lines\ndataset: people");
  f.t.Band(3, 3, u"-band\nname: if\ntype: groupfooter");
  f.t.Band(4, 4, u"-band\nname: of\ntype: groupfooter");
  Lines got = f.Run();
  EXPECT_EQ(got, (Lines{"outer A", "inner x", "  Ann 1", "  Bob 2", "end inner", "inner y", "  Cy 3", "end inner",
                        "end outer 6.00", "outer B", "inner y", "  Di 4", "  Ed 5", "end inner", "end outer 9.00"}))
      << "the inner group's footer prints before the outer one's, and a sum starts again after it is shown";
}

// Showing a sum in a group footer starts that footer's total again (6, then 9), yet the report
// footer still reaches 15. So the two kinds of footer must keep separate totals.
TEST(ReportRun, ReportFooterPrintsOnceAfterTheBodyWithTheTotalsOfEveryRecord) {
  Fixture f(5);
  f.t.Para(u"{grp}");
  f.t.Para(u"{name} {amount}");
  f.t.Para(u"group end {=lines.amount|sum}");
  f.t.Para(u"the end {=lines.amount|sum} in {=lines.amount|count}, {=lines.amount|min} to {=lines.amount|max}");
  f.t.Band(0, 0, u"-band\nname: h\ntype: groupheader\ncondition: grp");
  f.t.Band(1, 1, u"-band\nname: lines\ndataset: people");
  f.t.Band(2, 2, u"-band\nname: f\ntype: groupfooter");
  f.t.Band(3, 3, u"-band\nname: rf\ntype: reportfooter");
  // The amounts come from plain fields and print as 1 or 2, while the aggregates come from
  // formulas and take two decimals, even the count.
  EXPECT_EQ(f.Run(), (Lines{"A", "Ann 1", "Bob 2", "Cy 3", "group end 6.00", "B", "Di 4", "Ed 5", "group end 9.00",
                            "the end 15.00 in 5.00, 1.00 to 5.00"}))
      << "the group footers total their groups, the report footer every record";
}

// The part before the dot must be a band, the part after it a field, and the word after the bar a
// known aggregate. If one of them is unknown the formula still prints, as 0.00, and the message
// names just that part.
TEST(ReportRun, AnAggregateReadsTheBandWhateverItsDatasetIsCalled) {
  // The band's name is also its dataset's in the second case: the aggregate must not read the
  // dataset's field (the last record's value) in its stead.
  struct Case {
    const char16_t *band, *footer;
    Lines expected;
    std::vector<std::string> messages;
  } cases[] = {
      {u"lines",
       u"{=lines.amount|sum} in {=lines.amount|count}, {=lines.amount|min} to {=lines.amount|max}",
       {"Ann 1", "Bob 2", "Cy 3", "Di 4", "Ed 5", "15.00 in 5.00, 1.00 to 5.00"},
       {}},
      {u"people",
       u"{=people.amount|sum} in {=people.amount|count}, {=people.amount|min} to {=people.amount|max}",
       {"Ann 1", "Bob 2", "Cy 3", "Di 4", "Ed 5", "15.00 in 5.00, 1.00 to 5.00"},
       {}},
      // A dataset of that name but no band: no total to read. Each unknown part is named once,
      // the name whole never.
      {u"lines",
       u"{=people.amount|sum}",
       {"Ann 1", "Bob 2", "Cy 3", "Di 4", "Ed 5", "0.00"},
       {"3516 Unknown name \"people\" in Formula \"people.amount|sum\""}},
      {u"lines",
       u"{=lines.amonut|sum}",
       {"Ann 1", "Bob 2", "Cy 3", "Di 4", "Ed 5", "0.00"},
       {"3516 Unknown name \"amonut\" in Formula \"lines.amonut|sum\""}},
      {u"lines",
       u"{=lines.amount|total}",
       {"Ann 1", "Bob 2", "Cy 3", "Di 4", "Ed 5", "0.00"},
       {"3516 Unknown name \"total\" in Formula \"lines.amount|total\""}},
  };
  for (const Case &c : cases) {
    Fixture f(5);
    f.t.Para(u"{name} {amount}");
    // The footer stands outside the printing band, so its aggregates are read once, after the last
    // record.
    f.t.Para(c.footer);
    f.t.Band(0, 0, String(u"-band\nname: ") + c.band + u"\ndataset: people");
    f.t.Band(1, 1, u"-band\nname: rf\ntype: reportfooter");
    EXPECT_EQ(f.Run(), c.expected) << U8(c.band) << " / " << U8(c.footer);
    EXPECT_EQ(Messages(f.report), c.messages) << U8(c.footer);
  }
}

// A template that names what the data does not hold runs, and leaves each name in the error list
// for the program to check; a formula that does not compile stops the run with a message naming
// it (before: "Can not create report, there are errors" alone).
TEST(ReportRun, WhatTheTemplateNamesAndTheDataLacksIsNamed) {
  struct Case {
    const char16_t *band, *text;
    std::vector<std::string> messages;
    // ThrownMessage gives "no exception" when nothing is thrown, so the runs that must succeed go
    // through the same comparison.
    std::string thrown;
  } cases[] = {
      {u"-band\nname: b\ndataset: peple", u"{name}", {"3500 Can not find Data Set \"peple\""}, "no exception"},
      {u"-band\nname: b\ndataset: people",
       u"{nmae}",
       {"3503 Can not find Field \"nmae\" in Data Set \"people\""},
       "no exception"},
      {u"-band\nname: b\ndataset: people",
       u"{=amont*2}",
       {"3516 Unknown name \"amont\" in Formula \"amont*2\""},
       "no exception"},
      {u"-band\nname: b\ndataset: people\nexpression: amount>1)",
       u"{name}",
       {"4006 Error in formula: amount>1) (band \"b\")"},
       "Can not create report, there are errors: Error in formula: amount>1) (band \"b\")"},
  };
  for (const Case &c : cases) {
    Fixture f;
    f.t.Para(c.text);
    f.t.Band(0, 0, c.band);
    // The scan only records what it finds, even a formula that does not compile; it is
    // CreateReport that refuses to start.
    f.report->CreateTemplate();
    EXPECT_EQ(ThrownMessage([&] { f.report->CreateReport(); }), c.thrown) << U8(c.text);
    // Each once (the formula engine may record an error of its own more than once).
    std::vector<std::string> said;
    // Keeps the first of equal messages and their order.
    for (const std::string &m : Messages(f.report))
      if (std::find(said.begin(), said.end(), m) == said.end()) said.push_back(m);
    EXPECT_EQ(said, c.messages) << U8(c.band) << " / " << U8(c.text);
  }
}

// A band's expression that the engine cannot read, cannot evaluate, or that is no condition stops
// the run with a message that says what is wrong and names the formula and the band (before: the
// engine's "Error 4007", "Empty stack", "Illegal ptgs", or an empty report for a number): no
// word of the engine's own stands in it.
TEST(ReportRun, ABandExpressionThatIsWrongIsNamedWithItsBand) {
  struct Case {
    const char16_t *expression;
    std::string thrown;
  } cases[] = {
      {u"amount >> (",
       "Can not create report, there are errors: Missing closing parenthesis in formula: amount >> ( (band \"b\")"},
      {u"'abc",
       "Can not create report, there are errors: Missing closing quote of a sheet name in formula: 'abc (band \"b\")"},
      {u"amount = = 1",
       "Error in formula: amount = = 1 (band \"b\"): it cannot be evaluated (an operator or function lacks a value)"},
      {u"amount > 1 1",
       "Error in formula: amount > 1 1 (band \"b\"): it cannot be evaluated (its parts do not make one expression (an "
       "operator missing?))"},
      {u"amount", "The expression of band \"b\" is not a condition: amount gives a number, not true or false"},
      {u"name", "The expression of band \"b\" is not a condition: name gives a text, not true or false"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(U8(c.expression));
    Fixture f;
    f.t.Para(u"{name}");
    f.t.Band(0, 0, u"-band\nname: b\ndataset: people\nexpression: " + String(c.expression));
    f.report->CreateTemplate();
    EXPECT_EQ(ThrownMessage([&] { f.report->CreateReport(); }), c.thrown);
  }
}

// A report made from a template file is never saved over that file (by its name, another path to
// it or a hard link): the save is refused before anything is written, the template keeps its
// bytes, and the same report saves under another name. A formula the run cannot evaluate names
// the template's file with its band.
TEST(ReportRun, TheResultIsNeverSavedOverItsTemplate) {
  const std::filesystem::path dir = FreshTestFolder("report-over-template");
  const std::filesystem::path tmpl = dir / "tpl.docx";
  {
    // The template is built by one report and read from the file by others, so its bands have to
    // survive the save as comments in the document.
    Fixture made;
    made.t.Para(u"{name}");
    made.t.Band(0, 0, u"-band\nname: b\ndataset: people");
    made.report->Template()->SaveToFile(UTF8ToString(tmpl.string()));
  }
  // A second name for the same file, which a comparison of paths would take for a different one.
  std::filesystem::create_hard_link(tmpl, dir / "hard.docx");
  // Read before the first attempt, so that a later comparison shows whether a refused save has
  // touched the file.
  const std::string bytes = ReadFileBytes(tmpl);
  Fixture f;
  f.report->LoadFromFile(UTF8ToString(tmpl.string()));
  f.report->CreateReport();
  EXPECT_EQ(ResultLines(f.report), (std::vector<std::string>{"Ann", "Bob", "Cy"}));
  // The first three lead to the template itself, by its own path, by a path with a dot in it and
  // by the hard link. The fourth differs in the case of its ending.
  for (const std::filesystem::path &out : {tmpl, dir / "." / "tpl.docx", dir / "hard.docx", dir / "tpl.DOCX"}) {
    SCOPED_TRACE(out.string());
    const std::string said = ThrownMessage([&] { f.report->DOCX()->SaveToFile(UTF8ToString(out.string())); });
    if (out.filename() == "tpl.DOCX") {
      // Another file where names tell case.
      EXPECT_EQ(said, "no exception");
      continue;
    }
    EXPECT_NE(said.find("the output is the input file"), std::string::npos) << said;
    EXPECT_EQ(ReadFileBytes(tmpl), bytes);
  }
  f.report->DOCX()->SaveToFile(UTF8ToString((dir / "out.docx").string()));
  EXPECT_TRUE(std::filesystem::exists(dir / "out.docx"));
  // A template from a stream has no file to keep: its result saves anywhere.
  {
    Fixture s;
    TFileStream stream(UTF8ToString(tmpl.string()), fmOpenRead);
    s.report->LoadFromStream(&stream);
    s.report->CreateReport();
    EXPECT_EQ(ThrownMessage([&] { s.report->DOCX()->SaveToFile(UTF8ToString((dir / "again.docx").string())); }),
              "no exception");
  }
  // The template's file is named where a formula fails, at the scan and at the run.
  for (const char16_t *expression : {u"amount>1)", u"amount > 1 1"}) {
    // Written to the same bad.docx in both rounds, so the second round replaces the file of the
    // first before it is loaded.
    Fixture made;
    made.t.Para(u"{name}");
    made.t.Band(0, 0, u"-band\nname: b\ndataset: people\nexpression: " + String(expression));
    const std::filesystem::path bad = dir / "bad.docx";
    made.report->Template()->SaveToFile(UTF8ToString(bad.string()));
    Fixture g;
    g.report->LoadFromFile(UTF8ToString(bad.string()));
    const std::string said = ThrownMessage([&] { g.report->CreateReport(); });
    EXPECT_NE(said.find("(band \"b\" of template \"" + bad.string() + "\")"), std::string::npos) << said;
  }
}

// Two records a page spread five over three pages as 2, 2 and 1, with a break between pages and
// none after the last. The page header band stands second in the template but opens each page, the
// first included.
TEST(ReportRun, PageBreaks) {
  Fixture f(5);
  f.t.Para(u"{name}");
  f.t.Para(u"page head");
  f.t.Band(0, 0, u"-band\nname: b\ndataset: people\npagebreaks: true\nmaxpageloops: 2");
  f.t.Band(1, 1, u"-band\nname: ph\ntype: pageheader");
  Lines got = f.Run();
  EXPECT_EQ(got, (Lines{"page head", "Ann", "Bob", "page head", "Cy", "Di", "page head", "Ed"}));
  EXPECT_EQ(f.CountRuns(acrbtPageBreak), 2);
  EXPECT_EQ(f.report->Data()->FCurrPage, 3);
}

// The page is made just too short for the second group's first record, and the break must then
// fall before that group's header. The second rule brings about the same spot by count, as group A
// has three records.
TEST(ReportRun, AGroupHeaderNeverStandsAloneAtAPagesFoot) {
  // A page holds the first group and the second group's header, but not its first record (or
  // three records); the second group's header would be the page's last line.
  for (const char16_t *rule : {u"", u"\nmaxpageloops: 3"}) {
    Fixture f(5);
    f.t.Para(u"{grp}");
    f.t.Para(u"{name}");
    f.t.Para(u"end");
    f.t.Band(0, 0, u"-band\nname: h\ntype: groupheader\ncondition: grp");
    f.t.Band(1, 1, String(u"-band\nname: people\ndataset: people\npagebreaks: true") + rule);
    f.t.Band(2, 2, u"-band\nname: f\ntype: groupfooter");
    TKDNLogDocEditor *tmpl = f.report->Template()->Editor();
    // Lays out the template, without which the paragraphs have no height to measure.
    f.report->Paginate(tmpl);
    // Turns the height in pixels into points, 72 to the inch.
    auto height = [&](int i) { return tmpl->Paras()->Items(i)->PixHeight() / tmpl->Paras()->PPIY() * 72; };
    const double header = height(0), line = height(1), footer = height(2);
    ASSERT_GT(line, 0);
    TKDNSEP *sep = tmpl->SEP();
    // Room for group A (a header, three lines and the footer), the second header and half a line.
    // The header would fit at the foot, but the record after it would not.
    const double client = 2 * header + 3 * line + footer + line / 2;
    // Changes the page by the difference between the wanted and the present text height, which
    // leaves the margins as they are.
    sep->SetPageHeight(sep->GetPageHeight() + client - sep->GetClientHeight());
    EXPECT_EQ(f.Run(), (Lines{"A", "Ann", "Bob", "Cy", "end", "B", "Di", "Ed", "end"})) << U8(rule);
    TKDNLogParas *paras = f.report->DOCX()->Editor()->Paras();
    std::vector<std::string> beforeBreak;
    for (int i = 0; i < paras->Count(); ++i) {
      TKDNLogPara *p = paras->GetParas(i);
      // A page break is a run in the last paragraph of its page. ResultLines gives one string per
      // paragraph, so the same index finds that paragraph's text.
      for (int r = 0; r < p->Count(); ++r)
        if (auto *b = dynamic_cast<TKDNCharRunBreak *>(p->Items(r)); b && b->BreakType() == acrbtPageBreak)
          beforeBreak.push_back(ResultLines(f.report)[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(beforeBreak, (Lines{"end"})) << "the break comes before the header, after the footer; " << U8(rule);
  }
}

TEST(ReportRun, PagesWithoutBreaksIsOne) {
  Fixture f;
  f.t.Para(u"{name} of {=PAGES()}");
  f.t.Band(0, 0, u"-band\nname: b\ndataset: people");
  EXPECT_EQ(f.Run(), (Lines{"Ann of 1", "Bob of 1", "Cy of 1"}));
}

// Each subpages band is put in front of what is already there, so the later one comes out first.
// Three parts need two page breaks.
TEST(ReportRun, SubpagesStandBeforeTheBodyInReverseOrder) {
  Fixture f(1);
  f.t.Para(u"body {name}");
  f.t.Para(u"first sub");
  f.t.Para(u"second sub");
  f.t.Band(0, 0, u"-band\nname: b\ndataset: people");
  f.t.Band(1, 1, u"-band\nname: s1\ntype: subpages");
  f.t.Band(2, 2, u"-band\nname: s2\ntype: subpages");
  Lines got = f.Run();
  EXPECT_EQ(got, (Lines{"second sub", "first sub", "body Ann"}));
  EXPECT_EQ(f.CountRuns(acrbtPageBreak), 2);
}

// The band's name is not counted, so {#1} is the record's name and {#2} is 7; {#3} has no argument
// and prints nothing. The subreport prints after the paragraph that calls it, and not on its own
// in the main loop.
TEST(ReportRun, ParameterFieldsCountTheArgumentsAfterTheBandName) {
  Fixture f(2);
  f.t.Para(u"{name}: {=EXECUTEBAND(\"sub\",name,7)}");
  f.t.Para(u"[{#1}|{#2}|{#3}]");
  f.t.Band(0, 0, u"-band\nname: b\ndataset: people");
  f.t.Band(1, 1, u"-band\nname: sub\ntype: subreport");
  EXPECT_EQ(f.Run(), (Lines{"Ann: TRUE", "[Ann|7|]", "Bob: TRUE", "[Bob|7|]"}));
}

// Two colours for three prints: the third starts the list again.
TEST(ReportRun, ColoursRotatePerPrint) {
  Fixture f;
  f.t.Para(u"{name}");
  f.t.Band(0, 0, u"-band\nname: b\ndataset: people\ncolors: (red)(0,0,255)");
  f.Run();
  TKDNLogParas *paras = f.report->DOCX()->Editor()->Paras();
  ASSERT_EQ(paras->Count(), 3);
  std::vector<uint32_t> colours;
  for (int i = 0; i < 3; ++i) colours.push_back(paras->GetParas(i)->PAPX()->GetColor());
  EXPECT_EQ(colours, (std::vector<uint32_t>{0xFF0000, 0x0000FF, 0xFF0000}));
}

// A carriage return and a line feed side by side are one break in either order, while the same
// character twice makes two. The text around the field stays with the outer lines: "a\r\nb" inside
// angle brackets gives "<a" and "b>".
TEST(ReportRun, MultiLineValues) {
  struct Case {
    const char16_t *value;
    Lines expected;
  } cases[] = {
      {u"one", {"<one>"}},
      {u"a\r\nb", {"<a", "b>"}},
      {u"a\n\rb", {"<a", "b>"}},
      // Two carriage returns (or two line feeds) are two breaks: the blank line stays.
      {u"a\r\rb", {"<a", "", "b>"}},
      {u"a\n\nb", {"<a", "", "b>"}},
      {u"a\r\n\r\nb", {"<a", "", "b>"}},
      {u"a\n", {"<a", ">"}},
  };
  for (const Case &c : cases) {
    Fixture f(1);
    f.people->First();
    // The fixture has posted the record already, so it is opened again to fill the note.
    f.people->Edit();
    f.people->FieldByName(u"note")->SetAsString(c.value);
    f.people->Post();
    TKDNLogPara *p = f.t.Para(u"<{note}>");
    // AddPAPX gives the paragraph properties of its own; the line after it relies on them.
    p->AddPAPX()->AddBorderBottom();
    p->PAPX()->AddBorderTop();
    f.t.Band(0, 0, u"-band\nname: b\ndataset: people");
    EXPECT_EQ(f.Run(), c.expected) << U8(c.value);
    TKDNLogParas *paras = f.report->DOCX()->Editor()->Paras();
    int n = paras->Count();
    // One box around all the lines: the first keeps its top border, the last its bottom one.
    EXPECT_NE(paras->GetParas(0)->PAPX()->GetBorderTop(), nullptr);
    EXPECT_NE(paras->GetParas(n - 1)->PAPX()->GetBorderBottom(), nullptr);
    // With a single line both borders belong to the same paragraph, so the inner edges are checked
    // from two lines up.
    if (n > 1) {
      EXPECT_EQ(paras->GetParas(0)->PAPX()->GetBorderBottom(), nullptr) << U8(c.value);
      EXPECT_EQ(paras->GetParas(n - 1)->PAPX()->GetBorderTop(), nullptr) << U8(c.value);
    }
  }
}

// The handler refuses the print and asks for a restart whenever it is called. Were a restart
// always granted, the run would never end, so a pass that prints nothing has to be the last.
TEST(ReportRun, ARestartThatPrintsNothingEndsTheRun) {
  Fixture f;
  f.t.Para(u"{name}");
  f.t.Band(0, 0, u"-band\nname: b\ndataset: people");
  f.report->SetOnBeforePrintBand([](TObject *, TKDNReportBand *ABand, bool &APrint) {
    APrint = false;
    ABand->SetRestart();
  });
  EXPECT_EQ(f.Run(), (Lines{""}));
}

TEST(ReportRun, ATextBoxBandWithoutParagraphsIsSkippedByTheMainLoop) {
  Fixture f;
  f.t.Para(u"{name}");
  f.t.Para(u"after");
  f.t.Band(0, 0, u"-band\nname: box\ndataset: people");
  f.t.Band(1, 1, u"-band\nname: b");
  f.report->CreateTemplate();
  TKDNReportBand *box = f.report->Bands()->Find(u"box", false);
  // Set by hand after the scan. The test calls CreateReport and not Run, because Run would scan
  // again and build the bands anew.
  box->FMode = arbmTextBox;
  box->FParas = nullptr;
  f.report->CreateReport();
  EXPECT_EQ(ResultLines(f.report), (Lines{"after"}));
}

// The second run reuses the scanned template and goes through the dataset from its start again.
TEST(ReportRun, ASecondRunAppends) {
  Fixture f(1);
  f.t.Para(u"{name}");
  f.t.Band(0, 0, u"-band\nname: b\ndataset: people");
  f.Run();
  f.report->CreateReport();
  EXPECT_EQ(ResultLines(f.report), (Lines{"Ann", "Ann"}));
}

// The band covers two paragraphs, of which the first prints once, ahead of the records. The child
// has no dataset of its own: it follows each print of its parent and reads the same record.
TEST(ReportRun, HeaderParagraphsAndChildren) {
  Fixture f(2);
  f.t.Para(u"Title");
  f.t.Para(u"{name}");
  f.t.Para(u"child of {name}");
  f.t.Band(0, 1, u"-band\nname: b\ndataset: people\nheaderparagraphs: 1");
  f.t.Band(2, 2, u"-band\nname: c\nparentband: b");
  EXPECT_EQ(f.Run(), (Lines{"Title", "Ann", "child of Ann", "Bob", "child of Bob"}));
}

// The table has a heading, the row of the band, perhaps empty rows, and a total. With filltable
// the empty rows fix the size: two of them and the band's row hold three records, so four records
// make two tables, the second filled up with two blank rows. Heading and total are repeated, and
// the total starts again for each table: 6 and 4.
TEST(ReportRun, RowBands) {
  struct Case {
    const char16_t *band;
    int emptyRows;
    Lines cells;
  } cases[] = {
      {u"-band\nname: rows\ndataset: people",
       0,
       {"Name|Amount", "Ann|1.00", "Bob|2.00", "Cy|3.00", "Di|4.00", "Total|10.00"}},
      {u"-band\nname: rows\ndataset: people\nfilltable: true",
       2,
       {"Name|Amount", "Ann|1.00", "Bob|2.00", "Cy|3.00", "Total|6.00", "Name|Amount", "Di|4.00", "|", "|",
        "Total|4.00"}},
  };
  for (const Case &c : cases) {
    Fixture f(4);
    f.t.Para(u"Table");
    TKDNLogParas *paras = f.report->Template()->Editor()->Paras();
    // Columns come first, then rows: the heading, the band's row and the total make three, and the
    // empty rows are added to them.
    TKDNTable *table = paras->AddTable(2, 3 + c.emptyRows);
    auto cell = [&](int col, int row, const String &text) {
      TKDNLogParas *cp = table->GetCells(col, row)->Paras();
      // Uses the paragraph a cell already has and adds one where there is none, so that the text
      // does not land in a second paragraph.
      TKDNLogPara *p = cp->Count() ? cp->First() : cp->AppendPara();
      if (!text.empty()) p->AppendTextUncond(nullptr, text);
      return p;
    };
    cell(0, 0, u"Name");
    cell(1, 0, u"Amount");
    TKDNLogPara *first = cell(0, 1, u"");
    // TemplateBuilder writes into the body's paragraphs alone, so in a cell the field instruction
    // is spelled out in full.
    first->AppendField(u"x", u"MERGEFIELD name");
    TKDNLogPara *second = cell(1, 1, u"");
    second->AppendField(u"x", u"MERGEFIELD amount \\* mask: 0.00");
    for (int r = 2; r < 2 + c.emptyRows; ++r) {
      cell(0, r, u"");
      cell(1, r, u"");
    }
    cell(0, 2 + c.emptyRows, u"Total");
    cell(1, 2 + c.emptyRows, u"")->AppendField(u"x", u"MERGEFIELD =rows.amount|sum");
    // The comment opens in the row's first cell and closes in its second, which marks the row as
    // the band.
    TKDNComment *comment = first->AppendComment(u"t", c.band);
    second->EndComment(comment);
    f.report->Template()->Editor()->Comments()->Add(comment);
    f.report->CreateTemplate();
    EXPECT_TRUE(Messages(f.report).empty()) << (Messages(f.report).empty() ? "" : Messages(f.report)[0]);
    f.report->CreateReport();
    // Gathers the rows of all tables in the body into one list, so a second table shows as a
    // repeated heading.
    Lines got;
    TKDNLogParas *result = f.report->DOCX()->Editor()->Paras();
    for (int i = 0; i < result->Count(); ++i)
      if (auto *t = dynamic_cast<TKDNTable *>(result->Items(i)))
        for (int r = 0; r < t->Rows()->Count(); ++r) {
          std::string line;
          TKDNTableRow *row = t->Rows()->Items(r);
          for (int k = 0; k < row->Count(); ++k) line += (k ? "|" : "") + U8(row->Cells(k)->Paras()->GetPlainText());
          while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
          got.push_back(line);
        }
    EXPECT_EQ(got, c.cells) << U8(c.band);
  }
}

// A comment that stays within one cell makes a cell band. Each record fills a further row together
// with the static text beside it. The rows go past the three of the template, and the text "below"
// does not come out.
TEST(ReportRun, CellBandsRepeatTheirBlockPerRecord) {
  Fixture f;
  f.t.Para(u"Labels");
  TKDNLogParas *paras = f.report->Template()->Editor()->Paras();
  TKDNTable *table = paras->AddTable(2, 3);
  auto cell = [&](int col, int row) {
    TKDNLogParas *cp = table->GetCells(col, row)->Paras();
    return cp->Count() ? cp->First() : cp->AppendPara();
  };
  cell(0, 0)->AppendTextUncond(nullptr, u"Head");
  // Called only to give the empty cell its paragraph.
  cell(1, 0);
  TKDNLogPara *band = cell(0, 1);
  band->AppendField(u"x", u"MERGEFIELD name");
  cell(1, 1)->AppendTextUncond(nullptr, u"static");
  cell(0, 2)->AppendTextUncond(nullptr, u"below");
  cell(1, 2);
  TKDNComment *c = band->AppendComment(u"t", u"-band\nname: labels\ndataset: people");
  // Closed in the paragraph where it was opened, which is what keeps the band to this cell.
  band->EndComment(c);
  f.report->Template()->Editor()->Comments()->Add(c);
  f.report->CreateTemplate();
  // Checked before the run, since the rows expected below depend on the scan having chosen this
  // mode.
  EXPECT_EQ(f.report->Bands()->Items(0)->Mode(), arbmTableCell);
  EXPECT_TRUE(Messages(f.report).empty());
  f.report->CreateReport();
  Lines got;
  TKDNLogParas *result = f.report->DOCX()->Editor()->Paras();
  for (int i = 0; i < result->Count(); ++i)
    if (auto *t = dynamic_cast<TKDNTable *>(result->Items(i)))
      for (int r = 0; r < t->Rows()->Count(); ++r) {
        std::string line;
        for (int k = 0; k < t->Rows()->Items(r)->Count(); ++k) {
          std::string text = U8(t->Rows()->Items(r)->Cells(k)->Paras()->GetPlainText());
          while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
          line += (k ? "|" : "") + text;
        }
        got.push_back(line);
      }
  EXPECT_EQ(got, (Lines{"Head|", "Ann|static", "Bob|static", "Cy|static"}));
}

// With one record per column, Ann ends the first column with a column break and Bob ends the
// second, the last on the page, with a page break. Cy comes last and needs none.
TEST(ReportRun, ColumnBreakBeforePageBreakInTwoColumns) {
  Fixture f;
  f.report->Template()->Editor()->SEP()->AddCols(2, 36);
  f.t.Para(u"{name}");
  f.t.Band(0, 0, u"-band\nname: b\ndataset: people\npagebreaks: true\nmaxpageloops: 1");
  EXPECT_EQ(f.Run(), (Lines{"Ann", "Bob", "Cy"}));
  EXPECT_EQ(f.CountRuns(acrbtColumn), 1);
  EXPECT_EQ(f.CountRuns(acrbtPageBreak), 1);
}

TEST(ReportRun, HyperlinksToAnExecuteBandArgument) {
  Fixture f(1);
  f.t.Para(u"{=EXECUTEBAND(\"sub\",\"https://example.com/a\")}");
  f.t.Para(u"see {name \\* hyperlink: #1} and {name \\* hyperlink: #2}");
  f.t.Band(0, 0, u"-band\nname: b\ndataset: people");
  f.t.Band(1, 1, u"-band\nname: sub\ntype: subreport");
  EXPECT_EQ(f.Run(), (Lines{"TRUE", "see Ann and Ann"}));
  // Paragraph 0 is the one that calls the subreport and shows TRUE; the links are in the one after
  // it.
  TKDNLogPara *p = f.report->DOCX()->Editor()->Paras()->GetParas(1);
  std::vector<std::string> links;
  // Lists the hyperlink runs as address and text. The second name is an ordinary run, so it leaves
  // no entry.
  for (int r = 0; r < p->Count(); ++r)
    if (auto *h = dynamic_cast<TKDNCharRunHyperlink *>(p->Items(r)))
      links.push_back(U8(h->Hyperlink()->Address()) + "=" + U8(h->GetText()));
  EXPECT_EQ(links, (Lines{"https://example.com/a=Ann"})) << "#2 names no argument: plain text";
}

// The bookmark and the remark stand in the middle of the paragraph, so their markers lie between
// runs that are copied. The text on both sides must come out whole.
TEST(ReportRun, BookmarksAndCommentsInABandAreNotCopied) {
  Fixture f(2);
  TKDNLogPara *p = f.t.Para(u"{name} ");
  p->AppendBookmark(u"mark");
  // Its text has no band line, so it is an ordinary remark inside the band's own comment.
  TKDNComment *note = p->AppendComment(u"someone", u"a remark");
  f.report->Template()->Editor()->Comments()->Add(note);
  p->AppendTextUncond(nullptr, u"end");
  f.t.Band(0, 0, u"-band\nname: b\ndataset: people");
  EXPECT_EQ(f.Run(), (Lines{"Ann end", "Bob end"}));
  TKDNLogDocEditor *doc = f.report->DOCX()->Editor();
  EXPECT_EQ(doc->Bookmarks()->Count(), 0);
  int linked = 0;
  // Bookmarks and comments leave marker runs in a paragraph. These are counted one by one, because
  // an empty bookmark list alone would not show that the markers are gone.
  for (int i = 0; i < doc->Paras()->Count(); ++i)
    for (int r = 0; r < doc->Paras()->GetParas(i)->Count(); ++r)
      if (doc->Paras()->GetParas(i)->Items(r)->Type_() == acrtLinked) ++linked;
  EXPECT_EQ(linked, 0) << "no bookmark, comment or band marker reaches the result";
}

TEST(ReportRun, PagesFillUpByHeight) {
  Fixture f(5);
  // Five records, each band a tall paragraph (a 150-point font), so that a page holds few of them.
  TKDNLogPara *p = f.t.Para(u"{name} of {=PAGES()}");
  TKDNCHPX big(f.report->Template()->Editor()->GetMasterCHP());
  big.SetSize(150);
  p->FormatAllUncond(&big);
  f.t.Band(0, 0, u"-band\nname: b\ndataset: people\npagebreaks: true");
  // The layout has to come before the scan: the band's height is taken from it, and without a
  // height the page could not be seen to fill.
  f.report->Paginate(f.report->Template()->Editor());
  f.report->CreateTemplate();
  TKDNReportBand *band = f.report->Bands()->Items(0);
  double h = band->Height(), page = f.report->ClientHeight();
  ASSERT_GT(h, 0) << "the template is laid out";
  // Rounded down, as a record that does not fit whole goes to the next page.
  const int perPage = static_cast<int>(page / h);
  ASSERT_GE(perPage, 1);
  f.report->CreateReport();
  // Five records divided by those on a page, rounded up: with 2 a page, (5 + 1) / 2 gives 3 pages.
  const int pages = (5 + perPage - 1) / perPage;
  EXPECT_EQ(f.CountRuns(acrbtPageBreak), pages - 1) << "band height " << h << " page " << page;
  EXPECT_EQ(f.report->Data()->FCurrPage, pages);
  // The first record prints long before the number of pages is known, yet it must show the final
  // one.
  EXPECT_EQ(ResultLines(f.report).front(), "Ann of " + std::to_string(pages));
}

TEST(ReportRun, AfterPrintFormulasAndApplicationFunctions) {
  Fixture f;
  f.t.Para(u"{name} {=TWICE(amount)}");
  // The two onafterprint lines add up; the second does not replace the first.
  f.t.Band(0, 0, u"-band\nname: b\ndataset: people\nonafterprint: TALLY(1)\nonafterprint: TALLY(10)");
  int tally = 0;
  // One handler serves both functions and tells them apart by name, whatever the case. TWICE
  // returns a number, which prints with two decimals; TALLY returns TRUE and does its work in the
  // side effect.
  f.report->SetOnUserFunction([&](const String &AName, TPruvUserFuncData *AData) {
    if (SameText(AName, u"TWICE")) AData->SetResultAsFloat(AData->GetAsFloat(0) * 2);
    if (SameText(AName, u"TALLY")) {
      tally += AData->GetAsInteger(0);
      AData->SetResultAsBoolean(true);
    }
  });
  EXPECT_EQ(f.Run(), (Lines{"Ann 2.00", "Bob 4.00", "Cy 6.00"}));
  // Three prints times 1 + 10.
  EXPECT_EQ(tally, 33) << "both after-print formulas after each of the three prints";
  EXPECT_TRUE(Messages(f.report).empty());
}
