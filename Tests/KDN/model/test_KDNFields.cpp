// Field objects and the stores of hyperlinks, complex fields, bookmarks, comments and permissions,
// tested on their own with a stand-in field selection (the paragraph tree's selection is tested
// with the paragraphs).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/KDNFields.h"
#include "rtl/DateUtils.h"
#include "rtl/Exception.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

// A stretch of text that answers what a test sets.
class TFakeSelection : public TKDNFieldSelection {
 public:
  // The defaults describe the plain case: empty text, a real range, all within one paragraph.
  // Tests change only the answer they care about.
  explicit TFakeSelection(String AText = String(), bool ARange = true, bool ASamePara = true)
      : FText(std::move(AText)), FRange(ARange), FSamePara(ASamePara) {}
  String GetPlainText() override { return FText; }
  void SetPlainText(const String &AText) override { FText = AText; }
  bool IsRange() override { return FRange; }
  bool SamePara() override { return FSamePara; }

  String FText;
  bool FRange;
  bool FSamePara;
};

// Each call makes a new selection and hands over its ownership, so no two fields or marks in these
// tests share one.
std::unique_ptr<TKDNFieldSelection> Sel(String AText = String(), bool ARange = true, bool ASamePara = true) {
  return std::make_unique<TFakeSelection>(std::move(AText), ARange, ASamePara);
}

// ---- Keywords and simple fields ----

TEST(KDNFieldKeywords, TableHoldsTheNineKeywordsInOrder) {
  int count = 0;
  const TKDNFieldKeyword *table = KDNFieldKeywords(count);
  ASSERT_EQ(count, 9);
  // The strict comparison demands ascending order and also rules out duplicates, so a keyword
  // added in the wrong place fails here.
  for (int i = 1; i < count; ++i) EXPECT_LT(StringView(table[i - 1].Keyword), StringView(table[i].Keyword));
  // The lookup wants upper case. CreateSimpleField still accepts page and NumPages, as the next
  // test shows, so the case must be folded before the table is asked.
  for (int i = 0; i < count; ++i) EXPECT_EQ(KDNFieldKeywordType(table[i].Keyword), table[i].Type);
  EXPECT_EQ(KDNFieldKeywordType(u"FORMULA"), asftUnknown);
  EXPECT_EQ(KDNFieldKeywordType(u"page"), asftUnknown);  // the table holds upper case only
  EXPECT_EQ(KDNFieldKeywordType(u""), asftUnknown);
}

struct SimpleFieldCase {
  const char16_t *Instr;
  TKDNSimpleFieldType Type;
  // A null here means that the stored instruction is not checked for that row.
  const char16_t *InstrText;  // as stored (trimmed)
  const char16_t *Name;       // merge field name
  const char16_t *AsText;     // nullptr: not checked
};

TEST(KDNSimpleField, CreateSimpleFieldTypesNamesAndShownText) {
  // The first word, in any case, picks the type, and it must match whole: PAGES is not PAGE. For a
  // merge field the name is what follows the keyword, up to the \* switch and without blanks and
  // quotes. City\* Upper gives City even with no blank before the switch. A backslash that does
  // not start that switch stays, as in a\b, while \* ends the name even within quotes, as in the
  // row that gives Whole quoted.
  const SimpleFieldCase cases[] = {
      {u"PAGE", asftPage, u"PAGE", u"", u""},
      {u"  page  ", asftPage, u"page", u"", u""},
      {u"NumPages \\* Arabic", asftNumpages, u"NumPages \\* Arabic", u"", u""},
      {u"AUTHOR", asftAuthor, u"AUTHOR", u"", u""},
      {u"AUTONUMLGL", asftAutonumLGL, u"AUTONUMLGL", u"", u""},
      {u"FILENAME \\p", asftFilename, u"FILENAME \\p", u"", u""},
      {u"SAVEDATE", asftSaveDate, u"SAVEDATE", u"", u""},
      {u"REF _Ref123 \\h", asftRef, u"REF _Ref123 \\h", u"", u""},
      {u"SEQ Figure", asftUnknown, u"SEQ Figure", u"", u"SEQ Figure"},
      {u" PAGES ", asftUnknown, u"PAGES", u"", u"PAGES"},
      {u"", asftUnknown, u"", u"", u""},
      {u"MERGEFIELD Name", asftMergeField, u"MERGEFIELD Name", u"Name", u""},
      {u"MERGEFIELD \"First Name\" \\* MERGEFORMAT", asftMergeField, nullptr, u"First Name", u""},
      {u"MERGEFIELD 'Last Name'", asftMergeField, nullptr, u"Last Name", u""},
      {u"mergefield  City\\* Upper", asftMergeField, nullptr, u"City", u""},
      {u"MERGEFIELD \"a\\b\" \\* Upper", asftMergeField, nullptr, u"a\\b", u""},
      {u"MERGEFIELD \"Whole quoted \\* x\"", asftMergeField, nullptr, u"Whole quoted", u""},
      {u"MERGEFIELD", asftMergeField, u"MERGEFIELD", u"", u""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Instr));
    auto f = CreateSimpleField(c.Instr);
    ASSERT_NE(f, nullptr);
    // Only an instruction that begins with an equals sign becomes a formula field; the rows here
    // must give the plain class.
    EXPECT_EQ(dynamic_cast<TKDNFormulaField *>(f.get()), nullptr);
    EXPECT_EQ(f->Type_(), c.Type);
    if (c.InstrText) {
      EXPECT_EQ(f->InstrText(), c.InstrText);
    }
    EXPECT_EQ(f->Name(), c.Name);
    if (c.AsText) {
      // A field of unknown type shows its own instruction as text. The known types listed here
      // have nothing to show at this point and give an empty string.
      EXPECT_EQ(f->AsText(), c.AsText);
    }
  }
}

TEST(KDNSimpleField, DateShowsTodayInTheShortDateFormat) {
  // The clock is pinned so that today is a known day. The time of 15:30 must not show up in the
  // result.
  SetClock([] { return EncodeDateTime(2024, 3, 7, 15, 30, 0, 0); });
  auto f = CreateSimpleField(u"DATE \\@ \"d.M.yyyy\"");
  EXPECT_EQ(f->Type_(), asftDate);
  // The expected text comes from DateToStr, so the test holds under any short date format. It also
  // shows that the d.M.yyyy picture in the instruction plays no part in AsText.
  EXPECT_EQ(f->AsText(), DateToStr(EncodeDate(2024, 3, 7)));
  // The pinned clock is global and would leak into later tests. The checks above are EXPECTs,
  // which carry on after a failure, so this line is still reached.
  ResetClock();
}

struct FormulaCase {
  const char16_t *Instr;
  const char16_t *Formula;
  const char16_t *Mask;
};

TEST(KDNFormulaField, FormulaAndMaskAreSplitAtTheNumberSwitch) {
  // The text is cut at \# and both halves are trimmed; the mask also loses its surrounding quotes.
  // The first row thus gives =SUM(A1:A3) and 0.00. Blanks inside a formula stay, as in = 1 + 2,
  // and a switch with nothing after it gives an empty mask, the same as no switch.
  const FormulaCase cases[] = {
      {u"  =SUM(A1:A3) \\# \"0.00\"  ", u"=SUM(A1:A3)", u"0.00"},
      {u"=SUM(A1:A3)\\#0.00", u"=SUM(A1:A3)", u"0.00"},  // mask right after the switch
      {u"=A1*2 \\#   '#,##0'", u"=A1*2", u"#,##0"},
      {u"=A1*2 \\# 0", u"=A1*2", u"0"},
      {u"=A1+B1", u"=A1+B1", u""},
      {u" = 1 + 2 ", u"= 1 + 2", u""},
      {u"=A1 \\#", u"=A1", u""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Instr));
    auto f = CreateSimpleField(c.Instr);
    auto *ff = dynamic_cast<TKDNFormulaField *>(f.get());
    ASSERT_NE(ff, nullptr);
    EXPECT_EQ(ff->Type_(), asftFormula);
    EXPECT_EQ(ff->Formula(), c.Formula);
    EXPECT_EQ(ff->Mask(), c.Mask);
    // Creating the field only splits the text. Until SetPtgs supplies compiled code the field
    // counts as not compiled and shows nothing.
    EXPECT_FALSE(ff->IsCompiled());
    EXPECT_EQ(ff->AsText(), u"");
  }
}

TEST(KDNFormulaField, CompiledCodeIsDroppedWithANewFormula) {
  TKDNFormulaField f(u"=1+1");
  f.SetPtgs(TBytes{1, 2, 3}, 3);
  EXPECT_TRUE(f.IsCompiled());
  EXPECT_EQ(f.PtgsSz(), 3);
  // A second call replaces the earlier bytes instead of adding to them.
  f.SetPtgs(TBytes{9}, 1);
  EXPECT_EQ(f.Ptgs(), TBytes{9});
  // The compiled bytes belong to the old formula. Keeping them would let the field evaluate =1+1
  // while showing =2+2, so SetFormula drops them and the size returns to 0.
  f.SetFormula(u"=2+2");
  EXPECT_FALSE(f.IsCompiled());
  EXPECT_EQ(f.PtgsSz(), 0);
  EXPECT_EQ(f.Formula(), u"=2+2");
}

// Renders each switch as name=value so that a whole list can be compared at once, order included.
std::vector<kdn::String> ParamList(const TKDNSimpleField &AField) {
  std::vector<kdn::String> r;
  for (const auto &p : *AField.Params()) r.push_back(p->Param() + u"=" + p->Value());
  return r;
}

TEST(KDNSimpleField, SwitchesAreParsedAndANewInstructionReplacesThem) {
  TKDNSimpleField f(u"DATE \\@ \"dd.MM.yyyy\" \\h extra \\* Upper", asftDate);
  // The switch name is kept without its backslash and the value without its quotes: \@
  // "dd.MM.yyyy" becomes @=dd.MM.yyyy.
  EXPECT_EQ(ParamList(f), (std::vector<kdn::String>{u"@=dd.MM.yyyy", u"=extra", u"*=Upper"}));
  // A new instruction rebuilds the list from nothing: only Roman is left, and an instruction
  // without switches empties it.
  f.SetInstrText(u"PAGE \\* Roman");
  EXPECT_EQ(ParamList(f), (std::vector<kdn::String>{u"*=Roman"}));
  EXPECT_EQ(f.InstrText(), u"PAGE \\* Roman");
  f.SetInstrText(u"PAGE");
  EXPECT_TRUE(ParamList(f).empty());
}

TEST(KDNSimpleField, AssignCopiesWithoutParsingAgain) {
  TKDNSimpleField src(u"MERGEFIELD Town \\* Upper", asftMergeField);
  src.SetLocked(true);
  // The target starts with two switches and the source has one, so the count at the end tells
  // whose list the target holds.
  TKDNSimpleField dst(u"PAGE \\* Roman \\* Arabic", asftPage);
  dst.Assign(&src);
  EXPECT_EQ(dst.Type_(), asftMergeField);
  EXPECT_EQ(dst.InstrText(), src.InstrText());
  EXPECT_TRUE(dst.Locked());
  EXPECT_EQ(dst.Name(), u"Town");
  EXPECT_EQ(dst.Params()->Count(), 2);  // still the switches of its own old instruction
}

// ---- Hyperlinks ----

TEST(KDNHyperlinks, AddFromLinesSplitsIdAndAddress) {
  TKDNHyperlinks links;
  TStringList lines;
  for (const char16_t *l : {u"rId5;x", u"y", u"rId7;http://a/?q=1;2", u";z"}) lines.Add(l);
  links.Add(lines);
  struct Want {
    const char16_t *Id, *Address;
  };
  const Want want[] = {{u"rId5", u"x"}, {u"", u"y"}, {u"rId7", u"http://a/?q=1;2"}, {u"", u"z"}};
  ASSERT_EQ(links.Count(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(links.GetItems(i)->Id(), want[i].Id) << i;
    EXPECT_EQ(links.GetItems(i)->Address(), want[i].Address) << i;
    EXPECT_EQ(links.GetItems(i)->Type_(), ahtURL) << i;
    // Adding a link does not count as using it.
    EXPECT_EQ(links.GetItems(i)->RefCount(), 0) << i;
  }
  EXPECT_EQ(links.FindById(u"rId7"), links.GetItems(2));
  EXPECT_EQ(links.FindById(u"RID7"), nullptr);
  EXPECT_EQ(links.FindByAddress(u"y"), links.GetItems(1));
  EXPECT_EQ(links.FindByAddress(u"Y"), nullptr);
  // An empty id is searched like any other, so it finds y at index 1 and not z at index 3. A
  // caller with no id gets a link back, not null.
  EXPECT_EQ(links.FindById(u""), links.GetItems(1));  // the first without id
}

TEST(KDNHyperlinks, AddUniqueBookmarkReusesAnyLinkOfThatAddress) {
  TKDNHyperlinks links;
  TKDNHyperlink *url = links.Add(u"_Toc1", ahtURL);
  TKDNHyperlink *a = links.AddUniqueBookmark(u"Intro");
  EXPECT_EQ(a->Type_(), ahtBookmark);
  EXPECT_EQ(links.AddUniqueBookmark(u"Intro"), a);
  // The match is on the address alone, whatever the kind of link. A caller may therefore get a URL
  // link back and must not assume the type is ahtBookmark.
  EXPECT_EQ(links.AddUniqueBookmark(u"_Toc1"), url);
  EXPECT_NE(links.AddUniqueBookmark(u"intro"), a);  // addresses compare exactly
  // The three are _Toc1, Intro and intro.
  EXPECT_EQ(links.Count(), 3);
}

TEST(KDNHyperlinks, UseAndReleaseCountButNeverFree) {
  TKDNHyperlinks links;
  TKDNHyperlink *h = links.Add(u"http://x", ahtURL);
  // Use returns the link itself, so taking a reference and storing the pointer can be one
  // expression.
  EXPECT_EQ(h->Use(), h);
  h->Use();
  h->Release();
  EXPECT_EQ(h->RefCount(), 1);
  h->Release();
  EXPECT_EQ(h->RefCount(), 0);
  // At a count of zero the link is still in the store, so pointers to it stay good while the store
  // keeps it.
  EXPECT_EQ(links.Count(), 1);
}

// ---- Complex fields ----

struct SetTypeCase {
  TKDNComplexFieldType Type;
  const char16_t *Instr;
  // Which of the three kinds of form data must exist after the change; at most one does.
  bool Text, CheckBox, List;
};

TEST(KDNComplexField, SetTypeMakesFormDataAndInstruction) {
  const SetTypeCase cases[] = {
      {acftFormText, u" FORMTEXT ", true, false, false},     {acftFormCheckBox, u" FORMCHECKBOX ", false, true, false},
      {acftFormList, u" FORMDROPDOWN ", false, false, true}, {acftField, u"SEQ x", false, false, false},
      {acftHyperlink, u"SEQ x", false, false, false},
  };
  // Every pair of kinds in turn: old data goes, new data comes (ASan sees leaks and stale reads).
  for (const auto &from : cases)
    for (const auto &to : cases) {
      SCOPED_TRACE(testing::Message() << int(from.Type) << " -> " << int(to.Type));
      TKDNComplexField f(Sel());
      // Written straight to the field, so the recognition done by SetInstrText does not run and
      // SetType alone is tested.
      f.FInstrText = u"SEQ x";
      f.SetType(from.Type);
      f.SetType(to.Type);
      EXPECT_EQ(f.Type_(), to.Type);
      EXPECT_EQ(f.Data().Text() != nullptr, to.Text);
      EXPECT_EQ(f.Data().CheckBox() != nullptr, to.CheckBox);
      EXPECT_EQ(f.Data().List() != nullptr, to.List);
      // Form kinds write their own keyword over the instruction. After a step from one of them to
      // a different kind, SEQ x is already gone, so the expected text in the table would not apply
      // and is left unchecked. Repeating the same kind, or starting from a kind without form data,
      // is checked.
      if (from.Type == to.Type || !(from.Text || from.CheckBox || from.List)) {
        EXPECT_EQ(f.InstrText(), to.Instr);
      }
    }
}

TEST(KDNComplexField, CreateAndFormListDefaults) {
  TKDNComplexField f(Sel(u"abc"));
  EXPECT_TRUE(f.Enabled());
  EXPECT_EQ(f.Type_(), acftUnknown);
  EXPECT_FALSE(f.Data().Assigned());
  EXPECT_EQ(f.PlainText(), u"abc");
  f.SetType(acftFormList);
  TKDNComplexFieldList *list = f.GetAsComboBox();
  // An index of -1 means that nothing is chosen.
  EXPECT_EQ(list->Default_(), -1);
  EXPECT_EQ(list->Result(), -1);
  EXPECT_EQ(list->Text(), u"");
  list->Values()->Add(u"one");
  list->Values()->Add(u"two");
  // The result is an index from 0 into the values. With two values 0 and 1 give text; 2, -1 and -5
  // are accepted by SetResult but give an empty text rather than an error.
  struct {
    int Result;
    const char16_t *Text;
  } const results[] = {{-1, u""}, {0, u"one"}, {1, u"two"}, {2, u""}, {-5, u""}};
  for (const auto &r : results) {
    list->SetResult(r.Result);
    EXPECT_EQ(list->GetText(), r.Text) << r.Result;
  }
}

TEST(KDNComplexField, TypedAccessorsRefuseOtherKinds) {
  const TKDNComplexFieldType types[] = {acftUnknown,  acftField,        acftMergeField, acftHyperlink,
                                        acftFormText, acftFormCheckBox, acftFormList};
  for (TKDNComplexFieldType t : types) {
    SCOPED_TRACE(int(t));
    TKDNComplexField f(Sel());
    f.SetType(t);
    // Returns the text of the exception, or an empty string if the call went through, so one
    // comparison covers both outcomes.
    auto message = [](auto &&call) -> std::string {
      try {
        call();
      } catch (const Exception &e) {
        return e.what();
      }
      return "";
    };
    // The inner check runs only if the getter returns. For the matching kind it must give form
    // data, for the others it must throw with its own message.
    EXPECT_EQ(message([&] { EXPECT_NE(f.GetAsText(), nullptr); }), t == acftFormText ? "" : "Field is not text");
    EXPECT_EQ(message([&] { EXPECT_NE(f.GetAsCheckBox(), nullptr); }),
              t == acftFormCheckBox ? "" : "Field is not check box");
    EXPECT_EQ(message([&] { EXPECT_NE(f.GetAsComboBox(), nullptr); }),
              t == acftFormList ? "" : "Field is not combo box");
  }
}

TEST(KDNComplexField, TypeWrittenDirectlyStillGivesFormData) {
  TKDNComplexField f(Sel());
  f.FType = acftFormCheckBox;  // as a reader may do
  // Setting FType directly skips the work of SetType, so no form data exists yet. The getter makes
  // it on the first call and must return the same object on the next, or values set in between
  // would be lost.
  TKDNComplexFieldCheckBox *cb = f.GetAsCheckBox();
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(f.GetAsCheckBox(), cb);
}

struct InstrCase {
  TKDNComplexFieldType Before;
  const char16_t *Instr;
  TKDNComplexFieldType Type;
  const char16_t *Name;
};

TEST(KDNComplexField, SetInstrTextRecognisesMergeFieldsAndHyperlinks) {
  // A recognised keyword changes type and name together. MERGEFIELD takes the name without quotes
  // or switches; HYPERLINK takes all that follows, trimmed but with its quotes and switches.
  // Anything else, including an empty text or MERGEFIELDX, leaves both as they were.
  const InstrCase cases[] = {
      {acftUnknown, u" MERGEFIELD \"First Name\" \\* MERGEFORMAT ", acftMergeField, u"First Name"},
      {acftUnknown, u"mergefield City", acftMergeField, u"City"},
      {acftFormText, u" MERGEFIELD Town ", acftMergeField, u"Town"},
      {acftUnknown, u" HYPERLINK \"http://x.org\" \\l \"top\" ", acftHyperlink, u"\"http://x.org\" \\l \"top\""},
      {acftUnknown, u"HYPERLINK", acftHyperlink, u""},
      {acftField, u" PAGE ", acftField, u"old"},
      {acftUnknown, u"", acftUnknown, u"old"},
      {acftUnknown, u" MERGEFIELDX a", acftUnknown, u"old"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Instr));
    TKDNComplexField f(Sel());
    f.SetType(c.Before);
    // A marker: if it is still there afterwards, the instruction did not touch the name.
    f.SetName(u"old");
    f.SetInstrText(c.Instr);
    // Unlike a simple field, a complex field keeps the blanks around its instruction.
    EXPECT_EQ(f.InstrText(), c.Instr);
    EXPECT_EQ(f.Type_(), c.Type);
    EXPECT_EQ(f.Name(), c.Name);
    // The row that starts as acftFormText would otherwise leave form data behind on a field that
    // is no longer a form field.
    if (c.Type == acftMergeField) {
      EXPECT_FALSE(f.Data().Assigned());
    }
  }
}

TEST(KDNComplexField, MergeFieldNameAgreesBetweenSimpleAndComplexFields) {
  const char16_t *instrs[] = {u"MERGEFIELD \"Two Words\" \\* MERGEFORMAT", u"MERGEFIELD  x\\b", u"MERGEFIELD 'q'"};
  for (const char16_t *instr : instrs) {
    TKDNComplexField cf(Sel());
    cf.SetInstrText(instr);
    // The type is passed in directly, so only the extraction of the name is compared. Two classes
    // read the same instruction, and a change to one must be matched in the other.
    TKDNSimpleField sf(instr, asftMergeField);
    EXPECT_EQ(cf.Name(), sf.Name()) << StringToUTF8(instr);
  }
}

TEST(KDNComplexField, CanBeSimpleFieldOnlyForPlainFieldsInOneParagraph) {
  struct Case {
    const char *What;
    void (*Change)(TKDNComplexField &);
    bool SamePara;
    bool Want;
  };
  // Each row spoils one thing about a field that would qualify. The form data row resets the
  // instruction to X because SetType leaves FORMTEXT with a blank in front, which would be refused
  // for the blank alone and prove nothing about form data.
  const Case cases[] = {
      {"plain", [](TKDNComplexField &) {}, true, true},
      {"empty instruction", [](TKDNComplexField &f) { f.FInstrText.clear(); }, true, true},
      {"leading blank", [](TKDNComplexField &f) { f.FInstrText = u" PAGE "; }, true, false},
      {"two paragraphs", [](TKDNComplexField &) {}, false, false},
      {"form data", [](TKDNComplexField &f) { f.SetType(acftFormText), f.FInstrText = u"X"; }, true, false},
      {"calc on exit", [](TKDNComplexField &f) { f.SetCalcOnExit(true); }, true, false},
      {"disabled", [](TKDNComplexField &f) { f.SetEnabled(false); }, true, false},
      {"entry macro", [](TKDNComplexField &f) { f.SetEntryMacro(u"m"); }, true, false},
      {"exit macro", [](TKDNComplexField &f) { f.SetExitMacro(u"m"); }, true, false},
      {"help text", [](TKDNComplexField &f) { f.SetHelpText(u"h"); }, true, false},
      {"status text", [](TKDNComplexField &f) { f.SetStatusText(u"s"); }, true, false},
  };
  for (const auto &c : cases) {
    TKDNComplexField f(Sel(u"", true, c.SamePara));
    f.FInstrText = u"PAGE";
    c.Change(f);
    EXPECT_EQ(f.CanBeSimpleField(), c.Want) << c.What;
  }
  // With no selection there is nothing to say whether the field stays within one paragraph, so the
  // answer is no.
  TKDNComplexField noSel(nullptr);
  EXPECT_FALSE(noSel.CanBeSimpleField());
}

TEST(KDNComplexField, AssignCopiesFormDataDeeply) {
  TKDNComplexField src(Sel());
  src.SetType(acftFormList);
  src.GetAsComboBox()->Values()->Add(u"a");
  src.GetAsComboBox()->SetResult(0);
  src.SetName(u"Pick");
  src.SetHelpText(u"help");
  src.SetEnabled(false);
  TKDNComplexField dst(Sel());
  // The target holds form data of another kind first, so Assign has to replace it and not only
  // fill an empty field.
  dst.SetType(acftFormText);
  dst.Assign(&src);
  // Emptying the source before the target is read exposes a shared list: Text would come back
  // empty instead of a.
  src.GetAsComboBox()->Values()->Clear();  // the copy has its own data
  EXPECT_EQ(dst.Type_(), acftFormList);
  EXPECT_EQ(dst.GetAsComboBox()->Text(), u"a");
  EXPECT_EQ(dst.Name(), u"Pick");
  EXPECT_EQ(dst.HelpText(), u"help");
  EXPECT_FALSE(dst.Enabled());
  EXPECT_EQ(dst.InstrText(), u" FORMDROPDOWN ");
  // The selection is not copied, as each field marks its own place in the text.
  EXPECT_NE(dst.Selction(), src.Selction());
}

TEST(KDNComplexFields, FilesUnderTheNameAtAddAndForgetsFreedFields) {
  TKDNComplexFields store;
  // The tests own the fields; the store only lists them and must cope with their being freed at
  // any time.
  auto a = std::make_unique<TKDNComplexField>(Sel());
  a->SetName(u"Total");
  auto b = std::make_unique<TKDNComplexField>(Sel());
  b->SetName(u"Name");
  store.Add(a.get());
  store.Add(b.get());
  EXPECT_EQ(store.Count(), 2);
  // Names are found without regard to case.
  EXPECT_EQ(store.Find(u"TOTAL"), a.get());
  EXPECT_EQ(store.GetFields(u"name"), b.get());
  EXPECT_EQ(store.Find(u"nothing"), nullptr);
  a->SetName(u"Sum");  // a rename is not reflected
  EXPECT_EQ(store.Find(u"Sum"), nullptr);
  EXPECT_EQ(store.Find(u"Total"), a.get());
  // Adding a listed field moves it to its current name. If the old key stayed, the count would be
  // 3 and Total would still lead to this field, even after it is freed.
  store.Add(a.get());  // filed again, under its new name only
  EXPECT_EQ(store.Count(), 2);
  EXPECT_EQ(store.Find(u"Sum"), a.get());
  EXPECT_EQ(store.Find(u"Total"), nullptr);
  // The field tells its owner as it is destroyed. Without that, Items and Find would hand out a
  // dangling pointer.
  a.reset();  // a freed field leaves the store
  EXPECT_EQ(store.Count(), 1);
  EXPECT_EQ(store.Find(u"Sum"), nullptr);
  EXPECT_EQ(store.Items(0), b.get());
  EXPECT_TRUE(store.Remove(b.get()));
  // Removing a field that is not listed is harmless and only reports false.
  EXPECT_FALSE(store.Remove(b.get()));
  EXPECT_EQ(b->Owner(), nullptr);
}

TEST(KDNComplexFields, FieldsOutliveTheirStore) {
  auto f = std::make_unique<TKDNComplexField>(Sel());
  {
    TKDNComplexFields store;
    store.Add(f.get());
    EXPECT_EQ(f->Owner(), &store);
  }
  // The store clears the owner of its fields as it goes. Otherwise the reset below would call into
  // freed memory.
  EXPECT_EQ(f->Owner(), nullptr);
  f.reset();  // must not reach back into the freed store
}

// ---- Bookmarks ----

TEST(KDNBookmarks, DuplicateNamesShareAKeyAndFindTheFirst) {
  TKDNBookmarks store;
  TKDNBookmark *a = store.Add(u"Intro", Sel());
  // The key ignores case, so this is a duplicate. Both are kept, each with its own spelling, and a
  // search gives the one added first.
  TKDNBookmark *b = store.Add(u"INTRO", Sel());
  EXPECT_EQ(store.Count(), 2);
  EXPECT_EQ(a->Name(), u"Intro");
  EXPECT_EQ(b->Name(), u"INTRO");
  EXPECT_EQ(a->FirstCol(), -1);
  EXPECT_EQ(a->LastCol(), -1);
  EXPECT_EQ(store.Find(u"intro"), a);
  EXPECT_EQ(store.GetBookmarks(u"InTrO"), a);
  // The whole name must match; a leading part is not enough.
  EXPECT_EQ(store.Find(u"Intr"), nullptr);
}

TEST(KDNBookmarks, AFreedBookmarkTakesOnlyItsOwnEntry) {
  // The second of two bookmarks with the same name goes; the first stays findable.
  {
    TKDNBookmarks store;
    TKDNBookmark *a = store.Add(u"Intro", Sel());
    TKDNBookmark *b = store.Add(u"intro", Sel());
    store.Add(u"Other", Sel());
    // Both bookmarks share one key, so the entry to drop has to be picked by the bookmark itself.
    // Dropping by name would remove the first one and leave the freed one listed.
    delete b;  // plain delete: as the bookmark's run frees it
    EXPECT_EQ(store.Count(), 2);
    EXPECT_EQ(store.Find(u"INTRO"), a);
    EXPECT_EQ(store.Items(0), a);
  }
  // The first goes; the second is found under the shared name.
  {
    TKDNBookmarks store;
    TKDNBookmark *a = store.Add(u"Intro", Sel());
    TKDNBookmark *b = store.Add(u"intro", Sel());
    delete a;  // plain delete: as the bookmark's run frees it
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(store.Find(u"Intro"), b);
  }
}

TEST(KDNBookmarks, DeleteByNameRemovesExactlyThatBookmark) {
  TKDNBookmarks store;
  store.Add(u"A", Sel());
  TKDNBookmark *b = store.Add(u"B", Sel());
  TKDNBookmark *c = store.Add(u"C", Sel());
  // The name is matched without regard to case, and the remaining bookmarks close up in their
  // order. A second call finds nothing and returns false.
  EXPECT_TRUE(store.Delete(u"a"));
  EXPECT_FALSE(store.Delete(u"a"));
  ASSERT_EQ(store.Count(), 2);
  EXPECT_EQ(store.Items(0), b);
  EXPECT_EQ(store.Items(1), c);
  EXPECT_EQ(store.Find(u"A"), nullptr);
}

TEST(KDNBookmarks, ReindexAndCopyToListFollowListOrder) {
  TKDNBookmarks store;
  const char16_t *names[] = {u"One", u"Two", u"two", u"Three"};
  // No position in this list is 99, so each id must really be rewritten by Reindex.
  for (const char16_t *n : names) store.Add(n, Sel())->SetTempId(99);
  store.Reindex();
  TStringList list;
  list.Add(u"before");
  // The list is appended to, not cleared, which is why the bookmarks start at index 1. Two and two
  // both appear, in the order of adding, and each line carries its bookmark as object.
  store.CopyToList(&list);
  ASSERT_EQ(list.Count(), 5);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(store.Items(i)->TempId(), i);
    EXPECT_EQ(list[i + 1], names[i]);
    EXPECT_EQ(list.Objects(i + 1), store.Items(i));
  }
}

TEST(KDNBookmarks, EntriesRemovedWithoutFreeingLeaveTheBookmarkDetached) {
  // Declared outside the block so that they are destroyed after the store.
  std::unique_ptr<TKDNBookmark> kept, dropped;
  {
    TKDNBookmarks store;
    // For a moment the store and the pointer both count as owner. The entry must leave the store
    // before the block ends, or the bookmark would be freed twice.
    kept.reset(store.Add(u"Kept", Sel()));
    dropped.reset(store.Add(u"Dropped", Sel()));
    TKDNBookmark *freed = store.Add(u"Freed", Sel());
    // Both DeleteItem, by name, and Remove, by pointer, take the entry out and clear the owner
    // without freeing; from then on the caller must free the bookmark.
    store.DeleteItem(u"DROPPED");
    EXPECT_EQ(store.Find(u"Dropped"), nullptr);
    EXPECT_EQ(dropped->Owner(), nullptr);
    EXPECT_TRUE(store.Remove(kept.get()));
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(store.Items(0), freed);  // freed with the store
  }
  // Neither reaches back into the freed store.
  kept.reset();
  dropped.reset();
}

TEST(KDNBookmarks, ClearForgetsWithoutFreeing) {
  TKDNBookmarks store;
  // Clear does not free, so the test has to own the bookmark; its name is still readable
  // afterwards.
  std::unique_ptr<TKDNBookmark> a(store.Add(u"A", Sel()));
  store.Clear();
  EXPECT_EQ(store.Count(), 0);
  EXPECT_EQ(a->Owner(), nullptr);
  EXPECT_EQ(a->Name(), u"A");
}

TEST(KDNMarkup, SelectionAnswersForTheRange) {
  TKDNBookmarks store;
  // The second argument makes the selection answer that it is not a range. The bookmark has no
  // state of its own for this and passes each question on.
  TKDNBookmark *bm = store.Add(u"x", Sel(u"marked", false));
  EXPECT_FALSE(bm->IsRange());
  EXPECT_EQ(bm->PlainText(), u"marked");
  bm->SetPlainText(u"new");
  EXPECT_EQ(bm->GetPlainText(), u"new");
  // A new selection takes over at once, for the text and for the range.
  bm->_SetSelection(Sel(u"other", true));
  EXPECT_TRUE(bm->IsRange());
  EXPECT_EQ(bm->PlainText(), u"other");
}

// ---- Comments and permissions ----

TEST(KDNComments, CommentsKeepTheirOrderAndLeaveWhenFreed) {
  // A comment takes its date when it is created, so the clock has to be pinned before the three
  // are made and can be released straight after.
  SetClock([] { return EncodeDateTime(2025, 1, 2, 3, 4, 5, 0); });
  TKDNComments store;
  auto a = std::make_unique<TKDNComment>(Sel());
  auto b = std::make_unique<TKDNComment>(Sel());
  auto c = std::make_unique<TKDNComment>(Sel());
  ResetClock();
  EXPECT_EQ(a->DateTime(), EncodeDateTime(2025, 1, 2, 3, 4, 5, 0));
  EXPECT_EQ(a->Text()->Count(), 0);
  store.Add(a.get());
  store.Add(b.get());
  store.Add(c.get());
  b.reset();
  ASSERT_EQ(store.Count(), 2);
  EXPECT_EQ(store.Items(0), a.get());
  EXPECT_EQ(store.Items(1), c.get());
  EXPECT_TRUE(store.Remove(a.get()));
  EXPECT_EQ(store.IndexOf(a.get()), -1);
  EXPECT_EQ(store.IndexOf(c.get()), 0);
  // Only c is left, so index 1 is out of range and throws instead of returning null.
  EXPECT_THROW(store.Items(1), Exception);
  // A comment is listed once; adding it again moves it to the end.
  store.Add(a.get());
  // The list goes from c to c, a and then, with c moved to the end, to a, c.
  store.Add(c.get());
  ASSERT_EQ(store.Count(), 2);
  EXPECT_EQ(store.Items(0), a.get());
  EXPECT_EQ(store.Items(1), c.get());
}

TEST(KDNComments, CommentsOutliveTheirStore) {
  auto a = std::make_unique<TKDNComment>(Sel());
  {
    TKDNComments store;
    store.Add(a.get());
  }
  // As with the complex fields, the dying store detaches its comments so that they can be freed
  // later.
  EXPECT_EQ(a->Owner(), nullptr);
}

// Threads linked together as a reader links them: each in the order given, a link that would
// close a loop refused where it would close (as SetParent refuses it), a comment not listed left
// alone, a comment already answering another moved.
TEST(KDNComments, LinkThreadsLinksInOrderAndRefusesLoops) {
  // Declared before the store, so the store is destroyed first and the comments afterwards.
  std::vector<std::unique_ptr<TKDNComment>> c;
  TKDNComments store;
  for (int i = 0; i < 7; ++i) {
    c.push_back(std::make_unique<TKDNComment>(Sel()));
    // The seventh comment is left out on purpose, to serve as one the store does not list.
    if (i < 6) store.Add(c.back().get());
  }
  TKDNComment *const outside = c[6].get();
  // 1 answers 0 and 2 answers 1 already: 0 answering 2 closes the loop 0-2-1-0.
  ASSERT_TRUE(c[1]->SetParent(c[0].get()));
  // In each pair the first comment answers the second.
  const std::vector<std::pair<TKDNComment *, TKDNComment *>> links = {
      {c[2].get(), c[1].get()}, {c[0].get(), c[2].get()},  // loop through a link made before
      {c[4].get(), c[3].get()}, {c[5].get(), c[4].get()}, {c[3].get(), c[5].get()},  // loop among these
      {c[5].get(), outside},    {outside, c[0].get()},  // not listed
      {c[4].get(), c[2].get()},  // moved: 4 answered 3
      {c[2].get(), c[2].get()},  // itself
  };
  store.LinkThreads(links);
  // Start: 1 answers 0. Then 2 answers 1; 0 to 2 is refused, since 2 leads back to 0; 4 answers 3
  // and 5 answers 4; 3 to 5 is refused, since 5 leads back to 3. The pairs with the unlisted
  // comment do nothing, 4 moves under 2, and 2 under itself is refused. Order matters: had 4 moved
  // before the pair 3 to 5, that pair would have closed no loop and been accepted.
  const int want[] = {-1, 0, 1, -1, 2, 4};  // each one's parent, -1 none
  for (size_t i = 0; i < 6; ++i)
    EXPECT_EQ(c[i]->Parent(), want[i] < 0 ? nullptr : c[static_cast<size_t>(want[i])].get()) << i;
  EXPECT_EQ(outside->Parent(), nullptr);
  // The same links given one at a time by SetParent end the same.
  std::vector<std::unique_ptr<TKDNComment>> d;
  for (int i = 0; i < 6; ++i) d.push_back(std::make_unique<TKDNComment>(Sel()));
  ASSERT_TRUE(d[1]->SetParent(d[0].get()));
  // Finds the comment at the same position in the second set. The unlisted one has no twin and
  // gives null, so the loop below skips its pairs.
  const auto twin = [&](const TKDNComment *x) -> TKDNComment * {
    for (size_t i = 0; i < 6; ++i)
      if (c[i].get() == x) return d[i].get();
    return nullptr;
  };
  // The results of SetParent are ignored because some of these links are meant to be refused; what
  // counts is that the final parents are the same.
  for (const auto &[a, b] : links)
    if (twin(a) && twin(b)) twin(a)->SetParent(twin(b));
  for (size_t i = 0; i < 6; ++i)
    EXPECT_EQ(d[i]->Parent(), want[i] < 0 ? nullptr : d[static_cast<size_t>(want[i])].get()) << i;
  // A long thread linked from its end up is linked whole.
  std::vector<std::unique_ptr<TKDNComment>> chain;
  TKDNComments long_store;
  std::vector<std::pair<TKDNComment *, TKDNComment *>> up;
  for (int i = 0; i < 1000; ++i) {
    chain.push_back(std::make_unique<TKDNComment>(Sel()));
    long_store.Add(chain.back().get());
  }
  // The order runs 999 to 998 first and 1 to 0 last, so each new parent is still without a parent
  // of its own when it is linked. The loop check has to cope with a thread that grows at its top.
  for (size_t i = chain.size() - 1; i > 0; --i) up.emplace_back(chain[i].get(), chain[i - 1].get());
  up.emplace_back(chain[0].get(), chain.back().get());  // closes the loop: refused
  long_store.LinkThreads(up);
  EXPECT_EQ(chain[0]->Parent(), nullptr);
  // ASSERT stops at the first wrong link, which avoids up to 999 failures with one cause.
  for (size_t i = 1; i < chain.size(); ++i) ASSERT_EQ(chain[i]->Parent(), chain[i - 1].get()) << i;
  long_store.Release();
}

TEST(KDNPermissions, PermissionsLeaveTheStoreWhenFreed) {
  TKDNPermissions store;
  std::unique_ptr<TKDNPermission> p1(store.Add(u"1", Sel()));
  std::unique_ptr<TKDNPermission> p2(store.Add(u"2", Sel()));
  std::unique_ptr<TKDNPermission> p3(store.Add(u"3", Sel()));
  EXPECT_EQ(p2->Id(), u"2");
  EXPECT_EQ(p2->EditGroup(), apegNone);
  EXPECT_EQ(p2->FirstCol(), -1);
  EXPECT_EQ(p2->LastCol(), -1);
  // Freeing the middle one must close the gap: 1 and 3 remain, at positions 0 and 1.
  p2.reset();
  ASSERT_EQ(store.Count(), 2);
  EXPECT_EQ(store.Items(0)->Id(), u"1");
  EXPECT_EQ(store.Items(1)->Id(), u"3");
  store.Clear();
  // Clear detaches the permissions but leaves them alive, so p1 can still be asked and is freed by
  // its own pointer.
  EXPECT_EQ(p1->Owner(), nullptr);
}

TEST(KDNPermissions, PermissionsOutliveTheirStore) {
  std::unique_ptr<TKDNPermission> p;
  {
    TKDNPermissions store;
    // The permission is still listed when the store is destroyed and is used afterwards. This
    // store therefore must not free its entries, unlike the bookmark store, which frees those it
    // still lists.
    p.reset(store.Add(u"7", Sel()));
  }
  EXPECT_EQ(p->Owner(), nullptr);
}

}  // namespace
}  // namespace kdn
