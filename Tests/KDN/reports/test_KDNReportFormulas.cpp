// Formulas, names and report functions; field switches, values and aggregates; the field scan's
// messages.
#include <gtest/gtest.h>

#include "ReportTestSupport.h"
#include "TestSupport.h"
#include "model/KDNCharRun.h"

using namespace kdn;
using namespace kdn::test;

namespace {

// Evaluates formulas, splits field names and scans template fields against a report whose dataset,
// people, holds three records and stands on the first. Formula tests go through Eval, which needs
// no template. Field tests add a paragraph with Para, cover it with a band comment, call
// CreateTemplate and then read the fields from the report's bands. Errors do not throw on these
// paths but gather in the report's error list, so cases that check messages take a new Fixture
// each.
struct Fixture {
  TComponent owner{nullptr};
  // The members are initialised in this order: the report needs the owner and the template builder
  // needs the report, so they cannot be rearranged.
  TKDNReport *report = KDNOwned<TKDNReport>(&owner);
  TemplateBuilder t{report};
  TClientDataSet *people = nullptr;

  Fixture() {
    people = KDNOwned<TClientDataSet>(&owner);
    people->SetName(u"people");
    people->FieldDefs().Add(u"name", ftString, 20);
    people->FieldDefs().Add(u"wide", ftWideString, 20);
    people->FieldDefs().Add(u"memo", ftWideMemo);
    people->FieldDefs().Add(u"amount", ftFloat);
    people->FieldDefs().Add(u"logo", ftBlob);
    people->CreateDataSet();
    for (auto [n, a] : {std::pair{u"Ann", 1.5}, {u"Bob", 2.25}, {u"Cy", 10.0}}) {
      people->Append();
      people->FieldByName(u"name")->SetAsString(n);
      people->FieldByName(u"wide")->SetAsString(String(u"w-") + n);
      people->FieldByName(u"memo")->SetAsString(String(u"m-") + n);
      people->FieldByName(u"amount")->SetAsFloat(a);
      people->Post();
    }
    // Appending leaves the dataset on the last record. The tests expect Ann and 1.5, the values of
    // the first.
    people->First();
    report->SetDataSet(people);
  }

  // Names in the formula are read from the record on which the dataset stands at the time of the
  // call.
  TPruvFormulaValue Eval(const String &AFormula) {
    TKDNReportFormula f(report->FmlaManager(), AFormula);
    return f.Evaluate();
  }
  // Takes the number without looking at the result's type, so it suits only formulas known to give
  // a number.
  double Number(const String &AFormula) { return Eval(AFormula).vFloat; }
  // The message numbers in the order they were recorded, for tests to which the wording does not
  // matter.
  std::vector<int> Numbers() {
    std::vector<int> r;
    for (const TKDNErrorEntry &e : report->Errors()->Entries()) r.push_back(e.Number);
    return r;
  }
};

}  // namespace

// Red is the high byte. Missing arguments count as 0, values are rounded and then held between 0
// and 255, and of four arguments the last three count: RGB(300,-5,7) gives FF0007 and RGB(1.6,0,0)
// gives 020000.
TEST(ReportFormulas, RGB) {
  struct Case {
    const char16_t *formula;
    double value;
  } cases[] = {
      {u"RGB(255)", 0xFF0000}, {u"RGB(255,128)", 0xFF8000}, {u"=RGB(1,2,3)", 0x010203}, {u"RGB(300,-5,7)", 0xFF0007},
      {u"RGB()", 0},           {u"RGB(9,1,2,3)", 0x010203}, {u"RGB(1.6,0,0)", 0x020000}};
  for (const Case &c : cases) {
    Fixture f;
    TPruvFormulaValue v = f.Eval(c.formula);
    EXPECT_EQ(v.ValType, xfvtFloat) << U8(c.formula);
    EXPECT_EQ(v.vFloat, c.value) << U8(c.formula);
    EXPECT_TRUE(f.Numbers().empty()) << U8(c.formula);
  }
}

TEST(ReportFormulas, ExecuteBandWithoutBandOrArguments) {
  Fixture f;
  // An unknown band is reported, yet the formula still gives TRUE, so the text around it can go on
  // printing.
  TPruvFormulaValue v = f.Eval(u"EXECUTEBAND(\"nowhere\")");
  EXPECT_EQ(v.ValType, xfvtBoolean);
  EXPECT_TRUE(v.vBool);
  EXPECT_EQ(Messages(f.report),
            std::vector<std::string>{"3519 Unknown band \"nowhere\" in formula \"EXECUTEBAND(\"nowhere\")\""});
  Fixture g;
  g.Eval(u"EXECUTEBAND()");
  EXPECT_EQ(Messages(g.report),
            (std::vector<std::string>{"3520 Missing argument in formula \"EXECUTEBAND\"",
                                      "3516 Unknown name \"EXECUTEBAND\" in Formula \"EXECUTEBAND()\""}));
}

TEST(ReportFormulas, MakeBookmark) {
  Fixture f;
  // No band is printing here, so the paragraph that receives the bookmark is set by hand.
  f.report->FCurrPara = f.report->Doc()->Paras()->First();
  EXPECT_EQ(f.Eval(u"MAKEBOOKMARK()").vStr, u"Bmk1");
  EXPECT_EQ(f.Eval(u"MAKEBOOKMARK()").vStr, u"Bmk2");
  EXPECT_NE(f.report->Doc()->Bookmarks()->Find(u"bmk2"), nullptr);
  Fixture g;
  g.report->FCurrPara = g.report->Doc()->Paras()->First();
  // Bmk1 is taken before the first call, so the numbering has to skip to Bmk2.
  g.report->FCurrPara->AppendBookmark(u"Bmk1");
  EXPECT_EQ(g.Eval(u"MAKEBOOKMARK()").vStr, u"Bmk2");
}

TEST(ReportFormulas, NamesReadFieldsByType) {
  Fixture f;
  EXPECT_EQ(f.Eval(u"name").vStr, u"Ann");
  EXPECT_EQ(f.Eval(u"people.name").vStr, u"Ann");
  // 1.5 from Ann's record, times 2.
  EXPECT_EQ(f.Number(u"amount*2"), 3.0);
  // Every text type gives its text, the wide ones too.
  EXPECT_EQ(f.Eval(u"wide").vStr, u"w-Ann");
  EXPECT_EQ(f.Eval(u"memo").vStr, u"m-Ann");
  EXPECT_TRUE(f.Numbers().empty());
  // A blob gives nothing, reported once however often it is read.
  f.Eval(u"logo");
  f.Eval(u"logo");
  f.Eval(u"missing");
  f.Eval(u"missing");
  EXPECT_EQ(Messages(f.report), (std::vector<std::string>{"3516 Unknown name \"logo\" in Formula \"logo\"",
                                                          "3516 Unknown name \"missing\" in Formula \"missing\""}));
}

// Split returns the number of dotted parts, without the aggregate after the bar, and 0 for more
// than three. A bar in first place does not separate, so "|x" is a field name as a whole. One
// splitter serves the whole table, so the last case also shows that the parts of an earlier name
// are cleared.
TEST(ReportFormulas, SplittingNames) {
  Fixture f;
  TKDNFieldNameSplitter &sp = *f.report->FFldSplitter;
  struct Case {
    const char16_t *name;
    int parts;
    const char *db, *ds, *field, *agg;
  } cases[] = {{u"name", 1, "", "", "name", ""},
               {u"people.name", 2, "", "people", "name", ""},
               {u"db.people.amount|sum", 3, "db", "people", "amount", "sum"},
               {u"band.amount|Sum", 2, "", "band", "amount", "Sum"},
               {u"|x", 1, "", "", "|x", ""},
               {u"a.b.c.d", 0, "", "", "", ""}};
  for (const Case &c : cases) {
    EXPECT_EQ(sp.Split(c.name, nullptr), c.parts) << U8(c.name);
    EXPECT_EQ(U8(sp.FDbName), c.db);
    EXPECT_EQ(U8(sp.FDsName), c.ds);
    EXPECT_EQ(U8(sp.FFldName), c.field);
    EXPECT_EQ(U8(sp.FAggName), c.agg);
  }
  EXPECT_EQ(sp.Split(u"people.name", nullptr), 2);
  EXPECT_EQ(sp.FResDS, f.people);
  // An alias leads to the dataset behind it, and its name is found whatever its case.
  f.report->Alias()->Add(u"folk", u"people");
  EXPECT_EQ(sp.Split(u"FOLK.name", nullptr), 2);
  EXPECT_EQ(sp.FResDS, f.people);
}

TEST(ReportFormulas, CounterStack) {
  Fixture f;
  TKDNReportDataStack &s = *f.report->DataStack();
  // The report's own counters lie on the stack from the start, so there is one entry before the
  // first Push.
  EXPECT_EQ(s.Count(), 1);
  TKDNReportData sub;
  // A new counter stands at page 1, so this takes it to 2 and tells it apart from the report's
  // own.
  sub.IncPage();
  s.Push(&sub);
  EXPECT_EQ(f.Number(u"PAGE()"), 2);
  s.Pop();
  EXPECT_EQ(f.Number(u"PAGE()"), 1) << "after a subpages band the report's own page counts again";
  // Takes off the report's own entry, so that the next Pop finds the stack empty.
  s.Pop();
  EXPECT_EQ(ThrownMessage([&] { s.Pop(); }), "Empty stack");
}

// A name that cannot be resolved gives a message and no field, while an unknown switch gives a
// message but keeps the field. Parameter numbers 0, 100 and ab are refused with 3521. A name of
// four parts is reported twice, first for its form and then as a field not found.
TEST(ReportFields, ScanMessagesAndKinds) {
  struct Case {
    const char16_t *para;
    std::vector<int> messages;
    int fields;
    TKDNReportFieldType type;
  } cases[] = {
      {u"{#0}", {3521}, 0, arftUnknown},
      {u"{#100}", {3521}, 0, arftUnknown},
      {u"{#ab}", {3521}, 0, arftUnknown},
      {u"{#7}", {}, 1, arftParameter},
      {u"{=1+1}", {}, 1, arftFormula},
      {u"{name}", {}, 1, arftDatabase},
      {u"{nothing}", {3503}, 0, arftUnknown},
      {u"{other.name}", {3501}, 0, arftUnknown},
      {u"{a.b.c.d}", {3510, 3503}, 0, arftUnknown},
      {u"{name \\* bogus: 1}", {3513}, 1, arftDatabase},
      {u"{name \\* MERGEFORMAT \\* bold: true}", {}, 1, arftDatabase},
      {u"{name \\* FieldType: parapicture \\* Width: 1in}", {}, 1, arftGraphic},
  };
  for (const Case &c : cases) {
    Fixture f;
    f.t.Para(c.para);
    f.t.Band(0, 0, u"-band\nname: b");
    f.report->CreateTemplate();
    EXPECT_EQ(f.Numbers(), c.messages) << U8(c.para);
    TKDNReportBand *b = f.report->Bands()->Items(0);
    // Must hold before the first field is read below; the cases that expect no field end here.
    ASSERT_EQ(b->Count(), c.fields) << U8(c.para);
    if (c.fields) {
      EXPECT_EQ(b->Items(0)->Type_(), c.type) << U8(c.para);
    }
  }
  Fixture f;
  f.t.Para(u"{#7}");
  f.t.Band(0, 0, u"-band\nname: b");
  f.report->CreateTemplate();
  // Parameters are written from 1 and stored from 0, so #7 is kept as 6.
  EXPECT_EQ(static_cast<TKDNReportFieldParameter *>(f.report->Bands()->Items(0)->Items(0))->FParameter, 6);
}

// The fields of a user dataset are defined by their switches in the template. Without a type a
// field is text of 40 characters, FieldSize changes that length, and for an integer the size is
// ignored: count asks for 12 and gets 0. An image index is stored as an integer and marked on the
// field.
TEST(ReportFields, UserDataSetFieldDefinitions) {
  Fixture f;
  f.t.Para(
      u"{extra.count \\* FieldType: integer \\* FieldSize: 12}{extra.label \\* FieldSize: 7}{extra.plain}"
      u"{extra.pic \\* FieldType: ImageIndex}");
  f.t.Band(0, 0, u"-band\nname: b\nuserdataset: extra");
  f.report->CreateTemplate();
  EXPECT_TRUE(f.Numbers().empty());
  TClientDataSet *extra = f.report->UserDataSets()->Find(u"EXTRA");
  ASSERT_NE(extra, nullptr);
  struct Def {
    const char16_t *name;
    TFieldType type;
    int size;
  } defs[] = {{u"count", ftInteger, 0}, {u"label", ftString, 7}, {u"plain", ftString, 40}, {u"pic", ftInteger, 0}};
  for (const Def &d : defs) {
    TFieldDef *def = extra->FieldDefs().Find(d.name);
    ASSERT_NE(def, nullptr) << U8(d.name);
    EXPECT_EQ(def->DataType(), d.type) << U8(d.name);
    EXPECT_EQ(def->Size(), d.size) << U8(d.name);
  }
  EXPECT_TRUE(extra->Active()) << "the scan creates the user datasets";
  EXPECT_TRUE(f.report->Bands()->Items(0)->Items(3)->FImageIndex);
}

TEST(ReportFields, Values) {
  Fixture f;
  // A formula's number shows two decimals without a mask, so 3.14159 gives 3.14. The division by
  // zero gives a marker in place of a value and does not stop the others.
  f.t.Para(u"{name \\* mask: 0.000}{amount \\* mask: 0.000}{=3.14159}{=1>0}{=\"t\"}{=1/0}{amount}");
  f.t.Band(0, 0, u"-band\nname: b");
  f.report->CreateTemplate();
  TKDNReportBand *b = f.report->Bands()->Items(0);
  ASSERT_EQ(b->Count(), 7);
  EXPECT_EQ(b->Items(0)->AsString(), u"Ann") << "a mask leaves text as it is";
  EXPECT_EQ(b->Items(1)->AsString(), u"1.500");
  EXPECT_EQ(b->Items(2)->AsString(), u"3.14");
  EXPECT_EQ(b->Items(3)->AsString(), u"TRUE");
  EXPECT_EQ(b->Items(4)->AsString(), u"t");
  EXPECT_EQ(b->Items(5)->AsString(), u"[???]");
  EXPECT_EQ(b->Items(6)->AsInteger(), 2) << "1.5 rounds half to even";
  // A field with no dataset field behind it reads as null: a marker as text, 0 as a number.
  TKDNReportFieldDb unbound(b, u"x", nullptr, nullptr);
  EXPECT_EQ(unbound.AsString(), u"[Null]");
  EXPECT_EQ(unbound.AsInteger(), 0);
}

// A result of the wrong type or a size out of range, such as 0 or 250, is passed over silently,
// while an unknown word for underline or subsuperscript records 3514. In these cases the property
// is left unset.
TEST(ReportFields, CharacterFormulas) {
  struct Case {
    const char16_t *switch_;
    std::vector<int> messages;
    std::function<bool(TKDNCHPX *)> check;
  } cases[] = {
      {u"bold: 1=1", {}, [](TKDNCHPX *c) { return c->GetChpxAsBoolean(kdciBold); }},
      {u"bold: 5", {}, [](TKDNCHPX *c) { return !(c->Find(kdciBold) >= 0); }},
      {u"underline: TRIM(\" Double\")", {}, [](TKDNCHPX *c) { return c->GetUnderline() == kdcuDouble; }},
      {u"underline: TRIM(\"zigzag\")", {3514}, [](TKDNCHPX *c) { return !(c->Find(kdciUnderline) >= 0); }},
      {u"subsuperscript: TRIM(\"sideways\")", {3514}, [](TKDNCHPX *) { return true; }},
      {u"size: 0", {}, [](TKDNCHPX *c) { return !(c->Find(kdciSize) >= 0); }},
      {u"size: 250", {}, [](TKDNCHPX *c) { return !(c->Find(kdciSize) >= 0); }},
      {u"size: 14", {}, [](TKDNCHPX *c) { return c->GetSize() == 14; }},
      {u"color: RGB(255,0,0)", {}, [](TKDNCHPX *c) { return c->GetColor() == 0xFF0000; }},
      {u"color: TRIM(\"Blue\")", {}, [](TKDNCHPX *c) { return c->GetColor() == 0x0000FF; }},
  };
  // A switch value loses its surrounding quotes, so a text is written as a formula that gives it.
  for (const Case &c : cases) {
    Fixture f;
    f.t.Para(String(u"{name \\* ") + c.switch_ + u"}");
    f.t.Band(0, 0, u"-band\nname: b");
    f.report->CreateTemplate();
    TKDNReportField *field = f.report->Bands()->Items(0)->Items(0);
    ASSERT_NE(field->FCHPX, nullptr) << U8(c.switch_);
    // Starts from the document's master properties, so a negative Find afterwards means that the
    // formula set nothing.
    TKDNCHPX chpx(f.report->Doc()->GetMasterCHP());
    field->FCHPX->Calculate(&chpx);
    EXPECT_EQ(f.Numbers(), c.messages) << U8(c.switch_);
    EXPECT_TRUE(c.check(&chpx)) << U8(c.switch_);
  }
}

TEST(ReportFields, AggregatesByName) {
  Fixture f;
  TKDNReportAggregateList used;
  TKDNReportAggregate agg(nullptr, &used);
  for (double v : {3.0, -1.0, 4.0}) agg.Update(v);
  // Counts a record without a value: the count becomes 4 and the average 6 / 4 = 1.5, while sum,
  // minimum and maximum stay.
  agg.Update();
  struct Case {
    const char16_t *name;
    bool found;
    double value;
  } cases[] = {{u"Sum", true, 6}, {u"sum", true, 6},   {u"ums", true, 6},       {u"MIN", true, -1},
               {u"max", true, 4}, {u"count", true, 4}, {u"average", true, 1.5}, {u"avg", false, 0}};
  for (const Case &c : cases) {
    double v = 0;
    EXPECT_EQ(agg.Find(c.name, v), c.found) << U8(c.name);
    EXPECT_EQ(v, c.value) << U8(c.name);
  }
  // Each successful Find enters the aggregate in the list, repeats included: seven of the eight
  // names are found.
  EXPECT_EQ(used.Count(), 7);
  used.ClearAndZero();
  // Starts at 1 so that the 0 checked below must come from Find.
  double v = 1;
  agg.Find(u"sum", v);
  EXPECT_EQ(v, 0);
}
