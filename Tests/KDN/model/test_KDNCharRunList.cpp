// The run list: positions, lookup, stepping through characters and words, splitting, merging,
// field sequences, copying and deletion.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ModelTestDoc.h"
#include "TestSupport.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::MakeRuns;
using kdn::test::ModelTestDoc;

namespace {

// Collects the start position of each run and, on the way, checks that the run's stored index
// equals its place in the list. A call whose result is dropped still makes that check, so every
// change of the list can be followed by it cheaply.
std::vector<Integer> Starts(const TKDNCharRuns &ARuns) {
  std::vector<Integer> s;
  for (int i = 0; i < ARuns.Count(); ++i) {
    EXPECT_EQ(ARuns.Items(i)->Index(), i);
    s.push_back(ARuns.Items(i)->StartPos());
  }
  return s;
}

// Reads the stored text, not the displayed one, so capitals from formatting don't show up here. A
// linked marker yields an empty string and a tab yields "\t".
std::vector<String> Texts(const TKDNCharRuns &ARuns) {
  std::vector<String> t;
  for (int i = 0; i < ARuns.Count(); ++i) t.push_back(ARuns.Items(i)->RawText());
  return t;
}

}  // namespace

// Follows one list through text changes, insertion, deletion and detaching. Each step builds on
// the list the previous one left, so the expected numbers only hold in this order.
TEST(CharRuns, StartPositionsAndEnd) {
  ModelTestDoc doc;
  // Positions count from 1: "ab" takes 1 and 2, the tab 3 and "c" 4. The end position is one past
  // the last character, hence 5.
  auto runs = MakeRuns(doc, {u"ab", u"\t", u"c"});
  EXPECT_EQ(Starts(*runs), (std::vector<Integer>{1, 3, 4}));
  EXPECT_EQ(runs->EndOfParaPos(), 5);
  // A marker has no width. It gets position 4 and "c" behind it stays at 4, so two runs may share
  // a start and the end doesn't move.
  runs->InsertLinked(nullptr, 2, acrltBookmark);
  EXPECT_EQ(Starts(*runs), (std::vector<Integer>{1, 3, 4, 4}));
  EXPECT_EQ(runs->EndOfParaPos(), 5);
  // An empty list reports 0 as its end, not 1.
  EXPECT_EQ(doc.NewRuns()->EndOfParaPos(), 0);

  // Local changes renumber what follows.
  runs->Items(0)->SetText(u"abcd");
  // Two more characters in the first run push all later runs on by two, the marker and "c" still
  // sharing a position.
  EXPECT_EQ(Starts(*runs), (std::vector<Integer>{1, 5, 6, 6}));
  runs->Insert(0)->SetText(u"xy");
  EXPECT_EQ(Starts(*runs), (std::vector<Integer>{1, 3, 7, 8, 8}));
  runs->Delete(1);
  EXPECT_EQ(Starts(*runs), (std::vector<Integer>{1, 3, 4, 4}));
  // Detach hands the run to the caller, who must own it from then on. Its index becomes -1, and
  // the runs after it close the gap of one character.
  std::unique_ptr<TKDNCharRun> taken(runs->Detach(1));
  EXPECT_EQ(taken->Index(), -1);
  EXPECT_EQ(Starts(*runs), (std::vector<Integer>{1, 3, 3}));
  runs->Insert(1, std::move(taken));
  EXPECT_EQ(Starts(*runs), (std::vector<Integer>{1, 3, 4, 4}));
  // "xy", the tab and "c" make 4; the marker adds nothing.
  EXPECT_EQ(runs->TextLength(), 4);
}

// Looks up runs by position, including places where a run without width shares its start with the
// next one, and positions outside the text.
TEST(CharRuns, FindAbsolute) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"ab", u"\t", u"", u"c"});
  struct Case {
    // The starts are 1, 3, 4 and 4. At 4 the inexact lookup settles for the empty run 2, while the
    // exact one goes on to run 3, which holds the character. Positions past the end, such as 99,
    // give the last run; 0 and below give none.
    Integer CP;
    bool Exact;
    int Want;  // index, -1 for none
  } cases[] = {{1, false, 0}, {2, true, 0},  {3, false, 1},  {4, false, 2}, {4, true, 3},
               {5, false, 3}, {99, true, 3}, {0, false, -1}, {-3, true, -1}};
  for (const Case &c : cases) {
    TKDNCharRun *got = runs->FindAbsolute(c.CP, c.Exact);
    EXPECT_EQ(got, c.Want < 0 ? nullptr : runs->Items(c.Want)) << c.CP << " " << c.Exact;
  }
  EXPECT_EQ(doc.NewRuns()->FindAbsolute(1, false), nullptr);

  // A marker is not preferred over the character after it; at the end the group's last marker
  // stands for it.
  auto marked = MakeRuns(doc, {u"ab", u"|", u"cd", u"|"});
  auto *start = static_cast<TKDNCharRunLinked *>(marked->Items(1));
  start->AddNext(nullptr, marked.get());
  EXPECT_EQ(marked->FindAbsolute(3, false), marked->Items(2));
  EXPECT_EQ(marked->FindAbsolute(5, false), marked->Items(4));
  EXPECT_EQ(marked->FindRelative(5), marked->Items(4));
  EXPECT_EQ(marked->FindRelative(2), marked->Items(0));
}

// Splits "abcd" at several positions. The character at the given position becomes the first of the
// right part, so 3 leaves "ab" and returns "cd".
TEST(CharRuns, Split) {
  ModelTestDoc doc;
  struct Case {
    // Position 1 is allowed and leaves the run empty. Position 5, one past the last character, is
    // refused here, as is 0.
    Integer CP;
    String Left, Right;
    const char16_t *Error;
  } cases[] = {{3, u"ab", u"cd", nullptr},
               {1, u"", u"abcd", nullptr},
               {4, u"abc", u"d", nullptr},
               {5, u"abcd", u"", u"Invalid pos in Split"},
               {0, u"abcd", u"", u"Invalid pos in Split"}};
  for (const Case &c : cases) {
    auto runs = MakeRuns(doc, {u"abcd", u"e"});
    TKDNCharRun *r = runs->Items(0);
    // Gives the run a property, so that the loop can check that the split-off part carries it too.
    r->AddCHPX()->SetBold(true);
    if (c.Error) {
      try {
        runs->Split(r, c.CP);
        ADD_FAILURE() << c.CP;
      } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), c.Error);
      }
      // A refused split must leave the text of the run as it was.
      EXPECT_EQ(r->RawText(), c.Left);
      continue;
    }
    // Split only returns the right part and doesn't put it into the list; the caller owns it.
    std::unique_ptr<TKDNCharRun> rest = runs->Split(r, c.CP);
    EXPECT_EQ(r->RawText(), c.Left) << c.CP;
    EXPECT_EQ(rest->RawText(), c.Right) << c.CP;
    ASSERT_NE(rest->CHPX(), nullptr);
    EXPECT_TRUE(rest->CHPX()->GetBold());
    // Run 1 is still "e", as the rest was not inserted. It has moved up to follow the shortened
    // run: after a split at 3 it starts at 3.
    EXPECT_EQ(runs->Items(1)->StartPos(), static_cast<Integer>(c.Left.size()) + 1);
  }
  auto runs = MakeRuns(doc, {u"a", u"\t"});
  try {
    // The tab sits at position 2, so the position itself is within the run; the split fails
    // because a tab can't be divided.
    runs->Split(runs->Items(1), 2);
    ADD_FAILURE();
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), u"Char run is atom");
  }
}

// A split must cut the stored text and give the new run its own copy of the revision, and a merge
// must undo it without loss.
TEST(CharRuns, SplitKeepsStoredCaseAndRevision) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"HeLLo World"});
  TKDNCharRun *r = runs->Items(0);
  r->AddCHPX()->SetAllCaps(true);
  auto ins = std::make_unique<TKDNRevisionData>();
  ins->FRevType = artInsert;
  ins->FId = KDN_REVISION_SESSION_ID;
  r->AddRevision(std::move(ins));
  // "HeLLo " takes positions 1 to 6, so 7 is the "W". Unlike Split, this call also puts the new
  // run into the list right after the old one.
  TKDNCharRun *rest = runs->SplitAndInsert(r, 7);
  EXPECT_EQ(Texts(*runs), (std::vector<String>{u"HeLLo ", u"World"}));
  // GetText applies the capitals that were copied with the properties, while the stored text stays
  // "World".
  EXPECT_EQ(rest->GetText(), u"WORLD");
  ASSERT_NE(rest->Revision(), nullptr);
  EXPECT_EQ(rest->Revision()->FRevType, artInsert);
  // The two runs must not share one revision object, since each run holds its own.
  EXPECT_NE(rest->Revision(), r->Revision());
  EXPECT_EQ(Starts(*runs), (std::vector<Integer>{1, 7}));
  // Merging back joins the stored texts, not the capitals shown.
  runs->Combine2();
  EXPECT_EQ(Texts(*runs), (std::vector<String>{u"HeLLo World"}));
}

// Here the position one past a run's end is accepted, where Split throws. The result is an empty
// text run directly behind it.
TEST(CharRuns, SplitAndInsertAtTheEnd) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"ab", u"\t"});
  TKDNCharRun *after = runs->SplitAndInsert(runs->Items(0), 3);
  EXPECT_EQ(after->Index(), 1);
  EXPECT_EQ(after->Type_(), acrtText);
  EXPECT_EQ(after->RawText(), u"");
  // After a placeholder comes a text run, never a second, empty placeholder.
  TKDNCharRun *afterTab = runs->SplitAndInsert(runs->Items(2), 4);
  EXPECT_EQ(afterTab->Type_(), acrtText);
  EXPECT_EQ(afterTab->Index(), 3);
  // "ab" is at 1, the empty run and the tab are both at 3, and the last empty run is at 4.
  EXPECT_EQ(Starts(*runs), (std::vector<Integer>{1, 3, 3, 4}));
}

// The character that is searched for stays at the end of the left piece. A run that already ends
// with it, such as "d\r", isn't split, so no empty run is left behind.
TEST(CharRuns, SplitAllAtChar) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"a\rb\rc", u"\t", u"d\r"});
  runs->SplitAllAtChar(u'\r');
  EXPECT_EQ(Texts(*runs), (std::vector<String>{u"a\r", u"b\r", u"c", u"\t", u"d\r"}));
  EXPECT_EQ(Starts(*runs), (std::vector<Integer>{1, 3, 5, 6, 7}));
}

// Merges whole lists. Neighbouring text runs join when their properties agree, empty text runs
// vanish, and tabs and markers stay and keep the text on either side apart.
TEST(CharRuns, Combine2Merges) {
  ModelTestDoc doc;
  struct Case {
    const char *Name;
    std::vector<String> Pieces;
    // With 0 both runs are bold and join; with 1 only the second is bold and they don't. With 2
    // the empty middle run isn't bold, yet it is dropped and the outer two stay separate.
    int BoldFrom;  // runs from this index on are bold (-1: none)
    std::vector<String> Want;
  } cases[] = {
      {"plain", {u"ab", u"cd"}, -1, {u"abcd"}},
      {"equal properties", {u"ab", u"cd"}, 0, {u"abcd"}},
      {"different properties", {u"ab", u"cd"}, 1, {u"ab", u"cd"}},
      {"empty between", {u"ab", u"", u"cd"}, -1, {u"abcd"}},
      {"empty between different", {u"ab", u"", u"cd"}, 2, {u"ab", u"cd"}},
      {"tab between", {u"ab", u"\t", u"cd"}, -1, {u"ab", u"\t", u"cd"}},
      {"marker between", {u"ab", u"|", u"cd"}, -1, {u"ab", u"", u"cd"}},
      {"empty at end", {u"ab", u"\t", u""}, -1, {u"ab", u"\t"}},
  };
  for (const Case &c : cases) {
    auto runs = doc.NewRuns();
    for (size_t i = 0; i < c.Pieces.size(); ++i) {
      // Tabs and markers need a run of their own kind, so the piece decides which call creates it.
      // Only text runs are given text afterwards.
      TKDNCharRun *r = c.Pieces[i] == u"\t"  ? runs->AddTab()
                       : c.Pieces[i] == u"|" ? runs->AddLinked(nullptr, nullptr, acrltBookmark)
                                             : runs->Add();
      if (r->Type_() == acrtText) r->SetText(c.Pieces[i]);
      if (c.BoldFrom >= 0 && static_cast<int>(i) >= c.BoldFrom) r->AddCHPX()->SetBold(true);
    }
    runs->Combine2();
    EXPECT_EQ(Texts(*runs), c.Want) << c.Name;
    // Called just for its check that the indexes were renumbered after runs were removed.
    Starts(*runs);
  }
}

// Two runs with matching revisions stay apart under Combine, although the revisions themselves say
// they can be combined. Combine2 joins them.
TEST(CharRuns, CombineLeavesRevisedRunsApartCombine2JoinsThem) {
  ModelTestDoc doc;
  for (bool second : {false, true}) {
    auto runs = MakeRuns(doc, {u"ab", u"cd"});
    for (int i = 0; i < 2; ++i) {
      auto rev = std::make_unique<TKDNRevisionData>();
      rev->FRevType = artInsert;
      rev->FAuthor = u"Ann";
      rev->FId = KDN_REVISION_SESSION_ID;
      runs->Items(i)->AddRevision(std::move(rev));
    }
    // Asked before merging, because after Combine2 there is no second run left to ask.
    bool canJoin = runs->Items(0)->Revision()->CanCombine(runs->Items(1)->Revision());
    if (second)
      runs->Combine2(0, 1);
    else
      runs->Combine(0, 1);
    EXPECT_TRUE(canJoin);
    EXPECT_EQ(runs->Count(), second ? 1 : 2) << second;
  }
}

// Adjacent hyperlink runs join only if they point to the same link object. The reference counts
// show whether the run that disappeared gave up its hold on the link.
TEST(CharRuns, HyperlinksMergeOnlyOnTheSameTarget) {
  ModelTestDoc doc;
  TKDNHyperlink *a = doc.Hyperlinks.Add(u"http://a", ahtURL);
  TKDNHyperlink *b = doc.Hyperlinks.Add(u"http://b", ahtURL);
  auto runs = doc.NewRuns();
  runs->AddHyperlink(nullptr, a)->SetText(u"one ");
  runs->AddHyperlink(nullptr, a)->SetText(u"two");
  runs->AddHyperlink(nullptr, b)->SetText(u"three");
  runs->Combine2();
  EXPECT_EQ(Texts(*runs), (std::vector<String>{u"one two", u"three"}));
  // Two runs referred to this link before the merge, one does afterwards.
  EXPECT_EQ(a->RefCount(), 1);
  EXPECT_EQ(b->RefCount(), 1);
  runs->Combine(0, 1);
  EXPECT_EQ(runs->Count(), 2);
}

// In a protected document a read-only run and an editable one must not merge, or the whole text
// would end up with one of the two settings. Once both are editable they join.
TEST(CharRuns, MergeKeepsProtectionApart) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"locked", u"free"});
  runs->Items(1)->SetReadOnly(false);
  doc.Protect(true);
  runs->Combine2();
  EXPECT_EQ(Texts(*runs), (std::vector<String>{u"locked", u"free"}));
  runs->Items(0)->SetReadOnly(false);
  runs->Combine2();
  EXPECT_EQ(Texts(*runs), (std::vector<String>{u"lockedfree"}));
}

// Combine with two runs also takes in the neighbour on each side of the pair.
TEST(CharRuns, CombineAroundTwoRuns) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"a", u"b", u"c", u"d", u"e", u"f"});
  // The pair is "c" and "d"; "b" and "e" join as well, but "a" and "f", one step further out,
  // don't.
  runs->Combine(runs->Items(2), runs->Items(3));
  EXPECT_EQ(Texts(*runs), (std::vector<String>{u"a", u"bcde", u"f"}));
  // Run 2 is now "f". With no left run given, it joins the run before it, and "a" is again left
  // alone.
  runs->Combine(nullptr, runs->Items(2));
  EXPECT_EQ(Texts(*runs), (std::vector<String>{u"a", u"bcdef"}));
  // Either argument may be null, and with both null nothing happens.
  runs->Combine(nullptr, nullptr);
  runs->AddTab();
  runs->Combine(runs->Items(2), nullptr);
  EXPECT_EQ(runs->Count(), 3);
  // "bcdef" covers 2 to 6, which puts the tab at 7.
  EXPECT_EQ(Starts(*runs), (std::vector<Integer>{1, 2, 7}));
}

TEST(CharRuns, EmptyPropertyListsCountAsNone) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"a", u"b"});
  // Creates a property list without setting anything in it. Comparison must treat this like having
  // no list, otherwise equal-looking runs would never merge.
  runs->Items(0)->AddCHPX();
  EXPECT_TRUE(TKDNCharRuns::IsEqualCHPX(runs->Items(0), runs->Items(1)));
  runs->Items(1)->AddCHPX()->SetBold(true);
  EXPECT_FALSE(TKDNCharRuns::IsEqualCHPX(runs->Items(0), runs->Items(1)));
}

// A complex field becomes five runs: begin, instruction, separator, result and end. The call
// returns the begin run.
TEST(CharRuns, ComplexFieldSequence) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"Dear "});
  TKDNCharRunFldChar *begin = runs->AddComplexField(u"Name", u"MERGEFIELD Name");
  ASSERT_EQ(runs->Count(), 6);
  EXPECT_EQ(begin->Index(), 1);
  EXPECT_EQ(begin->FldCharType(), acrfctBegin);
  ASSERT_EQ(runs->Items(2)->Type_(), acrtInstrText);
  // The instruction is stored with a space added on each side.
  EXPECT_EQ(static_cast<TKDNCharRunInstrText *>(runs->Items(2))->InstrText(), u" MERGEFIELD Name ");
  EXPECT_EQ(static_cast<TKDNCharRunFldChar *>(runs->Items(3))->FldCharType(), acrfctSeparate);
  EXPECT_EQ(runs->Items(4)->RawText(), u"Name");
  EXPECT_EQ(static_cast<TKDNCharRunFldChar *>(runs->Items(5))->FldCharType(), acrfctEnd);
  // Only "Dear " and "Name" count, 5 + 4 = 9 characters. The instruction and the three field
  // characters have no width.
  EXPECT_EQ(runs->EndOfParaPos(), 10);
  EXPECT_EQ(runs->TextLength(), 9);
  // A leading part of the instruction is enough to find it, but upper and lower case must match.
  EXPECT_EQ(runs->FindInstrText(u" MERGE"), runs->Items(2));
  EXPECT_EQ(runs->FindInstrText(u" merge"), nullptr);
}

// The calls must come in this order: begin, the items, end. The items land between the separator
// and the end of the outer field.
TEST(CharRuns, TableOfContentsSequence) {
  ModelTestDoc doc;
  auto runs = doc.NewRuns();
  TKDNCharRunFldChar *begin = runs->BeginTOC(u"unused", u"\\o \"1-3\"");
  EXPECT_EQ(static_cast<TKDNCharRunInstrText *>(runs->Items(1))->InstrText(), u" TOC \\o \"1-3\" ");
  EXPECT_EQ(begin->Index(), 0);
  runs->AddTOCItem(u"Intro");
  runs->AddTOCItem(u"Body");
  TKDNCharRunFldChar *end = runs->EndTOC();
  EXPECT_EQ(end->FldCharType(), acrfctEnd);
  // The opening takes 3 runs, each item 7 and the closing 1. An item starts with its text and a
  // tab, followed by a nested page reference field, so the two instructions lie 7 apart, at 6 and
  // 13.
  ASSERT_EQ(runs->Count(), 3 + 7 + 7 + 1);
  EXPECT_EQ(runs->Items(3)->RawText(), u"Intro");
  EXPECT_EQ(runs->Items(4)->Type_(), acrtTab);
  auto *first = static_cast<TKDNCharRunInstrText *>(runs->Items(6));
  auto *second = static_cast<TKDNCharRunInstrText *>(runs->Items(13));
  // Names are "_Toc" and eight digits, counted on across lists.
  ASSERT_EQ(first->InstrId().size(), 12u);
  EXPECT_EQ(first->InstrId().substr(0, 4), u"_Toc");
  EXPECT_EQ(first->InstrText(), u" PAGEREF " + first->InstrId() + u" \\h ");
  Integer n1 = StrToInt(first->InstrId().substr(4));
  Integer n2 = StrToInt(second->InstrId().substr(4));
  // The counter is shared by all lists, so the first number depends on what ran earlier. The test
  // therefore compares numbers with each other and not with fixed values.
  EXPECT_EQ(n2, n1 + 1);
  // The page number isn't known when the item is added; "0" holds its place.
  EXPECT_EQ(runs->Items(8)->RawText(), u"0");
  EXPECT_EQ(KDNNextTOCBookmarkName(), Format(u"_Toc%.8d", {n2 + 1}));
}

// Checks the messages of calls that can't be carried out: deleting a group through a run that
// isn't linked, and recreating a field result that is cut off from its owner.
TEST(CharRuns, Failures) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"text"});
  try {
    runs->DeleteLinkedAndContent(0);
    ADD_FAILURE();
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), u"Char run is not linked");
  }
  try {
    runs->_DeleteLinked(0);
    ADD_FAILURE();
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), u"Char run is not linked");
  }
  auto *field = std::make_unique<TKDNSimpleField>(u"PAGE", asftPage).release();
  // The flag marks the first run as the owner of the field; the second only refers to it.
  // CreateSame works for the result as long as a field run stands directly before it.
  runs->AddSimpleField(nullptr, field, true);
  TKDNCharRun *result = runs->AddSimpleField(nullptr, field, false);
  EXPECT_EQ(runs->CreateSame(result)->Type_(), acrtSimpleField);
  runs->Insert(2);  // a text run between the owner and the result
  try {
    runs->CreateSame(result);
    ADD_FAILURE();
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), u"Unhandled char run");
  }
}

// One deletion removes the two markers and keeps the text between them, the other removes that
// text as well.
TEST(CharRuns, DeleteLinkedGroups) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"a", u"|", u"b", u"c", u"|", u"d"});
  auto *start = static_cast<TKDNCharRunLinked *>(runs->Items(1));
  // Pair the two markers.
  auto *end = static_cast<TKDNCharRunLinked *>(runs->Items(4));
  start->FLinkedNext = end;
  end->FLinkedPrev = start;
  int deleted = 0;
  runs->SetOnDeleteCR([&deleted](TObject *) { ++deleted; });
  // Copied before the first deletion, so that both ways of deleting start from the same six runs.
  // The copy has its own pairing, which the deletion by index 1 relies on.
  auto copy = doc.NewRuns();
  copy->Assign(runs.get());
  // Starting from the last marker works too, since its link leads back to the first.
  runs->_DeleteLinked(4);
  EXPECT_EQ(Texts(*runs), (std::vector<String>{u"a", u"b", u"c", u"d"}));
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(Starts(*runs), (std::vector<Integer>{1, 2, 3, 4}));

  copy->DeleteLinkedAndContent(1);
  EXPECT_EQ(Texts(*copy), (std::vector<String>{u"a", u"d"}));
}

// Copies one run of nearly every kind into another document. Links between markers must lead to
// runs of the copy, and hyperlinks to entries of the target document.
TEST(CharRuns, AssignCopiesKindsAndRechainsGroups) {
  ModelTestDoc doc;
  TKDNHyperlink *link = doc.Hyperlinks.Add(u"http://a", ahtURL);
  auto runs = MakeRuns(doc, {u"a"});
  // The list becomes "a" at 0, the bookmark pair at 1 and 3 around the hyperlink at 2, the field
  // at 4 to 8, the endnote reference at 9, the marker at 10 and the comment marker at 11.
  TKDNCharRunLinked *bm = runs->AddLinked(nullptr, nullptr, acrltBookmark);
  runs->AddHyperlink(nullptr, link)->SetText(u"link");
  bm->AddNext(nullptr, runs.get());
  runs->AddComplexField(u"Name", u"MERGEFIELD Name");
  runs->AddEndnoteRef();
  runs->AddMarker(42);
  runs->AddLinked(nullptr, nullptr, acrltComment);

  ModelTestDoc other;
  auto copy = other.NewRuns();
  copy->Assign(runs.get());
  ASSERT_EQ(copy->Count(), runs->Count());
  for (int i = 0; i < runs->Count() - 1; ++i) EXPECT_EQ(copy->Items(i)->Type_(), runs->Items(i)->Type_()) << i;
  // A comment marker without its comment becomes an empty text run.
  EXPECT_EQ(copy->Items(runs->Count() - 1)->Type_(), acrtText);
  // The positions agree although the last run changes its kind, because both kinds have no width
  // there.
  EXPECT_EQ(Starts(*copy), Starts(*runs));

  auto *cbm = static_cast<TKDNCharRunLinked *>(copy->Items(1));
  EXPECT_EQ(cbm->Position(), acrlpFirst);
  EXPECT_EQ(cbm->GetLast(), copy->Items(3));
  auto *chl = static_cast<TKDNCharRunHyperlink *>(copy->Items(2));
  ASSERT_NE(chl->Hyperlink(), nullptr);
  EXPECT_NE(chl->Hyperlink(), link);
  EXPECT_EQ(other.Hyperlinks.FindByAddress(u"http://a"), chl->Hyperlink());
  // Only the copied run refers to the new entry; the source's count is not touched by it.
  EXPECT_EQ(chl->Hyperlink()->RefCount(), 1);
  EXPECT_EQ(static_cast<TKDNCharRunInstrText *>(copy->Items(5))->InstrText(), u" MERGEFIELD Name ");
  EXPECT_EQ(static_cast<TKDNCharRunFldChar *>(copy->Items(8))->FldCharType(), acrfctEnd);
  EXPECT_TRUE(copy->Items(9)->IsEndnoteRef());
  EXPECT_EQ(copy->FindMarker(42), copy->Items(10));

  // Appending to a list of the same document reuses its hyperlink.
  auto again = doc.NewRuns();
  again->Append(runs.get());
  EXPECT_EQ(static_cast<TKDNCharRunHyperlink *>(again->Items(2))->Hyperlink(), link);
  // One reference comes from the source run and one from the appended run.
  EXPECT_EQ(link->RefCount(), 2);
}

// A style belongs to its document's sheet, so the copy must use a style of the same name from the
// target, and its properties must build on the target's defaults.
TEST(CharRuns, CopyTranslatesStylesIntoTheTargetSheet) {
  ModelTestDoc doc;
  TKDNCharStyle *emph = doc.Styles.AddChar(u"Emph", u"Emph");
  auto runs = MakeRuns(doc, {u"x"});
  runs->Items(0)->AddCHPX()->SetStyle(emph);
  ModelTestDoc other;
  auto copy = other.NewRuns();
  copy->Assign(runs.get());
  TKDNCHPX *chpx = copy->Items(0)->CHPX();
  ASSERT_NE(chpx, nullptr);
  EXPECT_EQ(chpx->FCHP, &other.MasterCHP);
  ASSERT_NE(chpx->GetStyle(), nullptr);
  EXPECT_NE(chpx->GetStyle(), emph);
  EXPECT_EQ(other.Styles.GetCharRuns(u"Emph"), chpx->GetStyle());
}

// Walks over run borders in both directions. The marker yields no character, and run and position
// are updated by the calls.
TEST(CharRuns, StepThroughCharacters) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"ab", u"|", u"c", u"\t"});
  TKDNCharRun *cr = runs->Items(0);
  // Position 0 stands before the first character. The forward walk ends at 5, one past the tab,
  // which is also where the backward walk has to start.
  Integer p = 0;
  Char c = 0;
  String seen;
  while (runs->NextChar(cr, p, c)) seen.push_back(c);
  EXPECT_EQ(seen, u"abc\t");
  EXPECT_EQ(p, 5);
  cr = runs->Last();
  p = 5;
  seen.clear();
  while (runs->PrevChar(cr, p, c)) seen.push_back(c);
  EXPECT_EQ(seen, u"\tcba");
  EXPECT_EQ(p, 0);
}

// Finds words that may reach over several runs. The position passed in is moved to the result, and
// the run holding it is returned.
TEST(CharRuns, Words) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"one tw", u"o, ", u"three"});
  // "one two, three": o1 n2 e3 _4 t5 w6 o7 ,8 _9 t10 ...
  struct Case {
    // The end is one past the last letter: "two" covers 5 to 7 and ends at 8, although its "o"
    // lies in the next run. "three" ends at 15, the end of the paragraph.
    Integer P;
    Integer Begin;
    Integer End;
  } cases[] = {{2, 1, 4}, {6, 5, 8}, {7, 5, 8}, {12, 10, 15}, {1, 1, 4}};
  for (const Case &c : cases) {
    TKDNCharRun *at = runs->FindAbsolute(c.P, true);
    Integer b = c.P;
    TKDNCharRun *br = runs->FindBeginningOfWord(b, at);
    ASSERT_NE(br, nullptr) << c.P;
    EXPECT_EQ(b, c.Begin) << c.P;
    EXPECT_EQ(br, runs->FindAbsolute(c.Begin, true)) << c.P;
    Integer e = c.P;
    TKDNCharRun *er = runs->FindEndOfWord(e, at);
    ASSERT_NE(er, nullptr) << c.P;
    EXPECT_EQ(e, c.End) << c.P;
  }
  // Position 4 is a space and 8 the comma, so there is no word and the result is null.
  Integer p = 4;
  EXPECT_EQ(runs->FindBeginningOfWord(p, runs->Items(0)), nullptr);
  p = 8;
  EXPECT_EQ(runs->FindEndOfWord(p, runs->Items(1)), nullptr);

  // Only the border between "tw" and "o, " cuts through a word. The second run ends in a space,
  // and the outer runs have no neighbour on one side.
  EXPECT_TRUE(runs->IsSplitWordNext(runs->Items(0)));
  EXPECT_FALSE(runs->IsSplitWordNext(runs->Items(1)));
  EXPECT_FALSE(runs->IsSplitWordNext(runs->Items(2)));
  EXPECT_TRUE(runs->IsSplitWordPrev(runs->Items(1)));
  EXPECT_FALSE(runs->IsSplitWordPrev(runs->Items(0)));

  // From the "e" at 3 the position goes to 4, still in the first run. From 14, the last letter, it
  // goes to the end of the paragraph, and the last run is returned.
  p = 3;
  TKDNCharRun *r = runs->SkipSpaces(p, runs->Items(0));
  EXPECT_EQ(p, 4);
  EXPECT_EQ(r, runs->Items(0));
  p = 14;
  r = runs->SkipSpaces(p, runs->Items(2));
  EXPECT_EQ(p, runs->EndOfParaPos());
  EXPECT_EQ(r, runs->Last());
}

// Move takes the run at the index and all runs after it, and appends them to the other list. The
// run objects themselves change hands, so pointers to them stay valid.
TEST(CharRuns, MoveAndAddLists) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"ab", u"cd", u"ef"});
  auto dest = MakeRuns(doc, {u"x"});
  TKDNCharRun *cd = runs->Items(1);
  runs->Move(1, dest.get());
  EXPECT_EQ(Texts(*runs), (std::vector<String>{u"ab"}));
  EXPECT_EQ(Texts(*dest), (std::vector<String>{u"x", u"cd", u"ef"}));
  EXPECT_EQ(cd->Parent(), dest.get());
  EXPECT_EQ(Starts(*dest), (std::vector<Integer>{1, 2, 4}));

  auto more = MakeRuns(doc, {u"g", u"h"});
  runs->Add(more.get());
  EXPECT_EQ(more->Count(), 0);  // the runs changed hands
  // Freeing the emptied list first shows that the runs really belong to their new list before they
  // are read.
  more.reset();
  EXPECT_EQ(Starts(*runs), (std::vector<Integer>{1, 3, 4}));
  EXPECT_EQ(runs->Items(2)->Parent(), runs.get());
}

TEST(CharRuns, DeleteTellsTheParagraph) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"a", u"b"});
  std::vector<String> gone;
  int dirty = 0;
  runs->SetOnChange([&gone](TKDNCharRun *ACR, TKDNCharRunChange AChange) {
    // The text is read inside the handler, so the run must still be intact when its deletion is
    // reported.
    if (AChange == acrcDeleted) gone.push_back(ACR->RawText());
  });
  runs->SetOnDirtyCR([&dirty](TObject *) { ++dirty; });
  runs->Delete(0);
  EXPECT_EQ(gone, (std::vector<String>{u"a"}));
  // Asks for a minimum only, as the exact number of notices per change isn't part of the contract
  // tested here.
  EXPECT_GE(dirty, 1);
  runs->Items(0)->SetText(u"bb");
  EXPECT_GE(dirty, 2);
}

TEST(CharRuns, RevisionsMisspellingsAndHyperlinkConversion) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"a", u"b", u"c"});
  TKDNRevisionData rev;
  rev.FRevType = artDelete;
  rev.FAuthor = u"Bo";
  // Each run gets its own copy, so the local object stays with the test.
  runs->AddRevision(&rev);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(runs->Items(i)->Revision(), nullptr);
    EXPECT_EQ(runs->Items(i)->Revision()->FRevType, artDelete);
    EXPECT_NE(runs->Items(i)->Revision(), &rev);
  }
  runs->Items(0)->AddCHPX()->SetMisspelled(true);
  runs->Items(1)->AddCHPX()->SetMisspelled(true);
  runs->Items(1)->CHPX()->SetBold(true);
  runs->ClearMisspelled();
  // The misspelled mark was the only property, so the whole list goes away with it. Run 1 is also
  // bold and keeps its list, only without the mark.
  EXPECT_EQ(runs->Items(0)->CHPX(), nullptr);
  ASSERT_NE(runs->Items(1)->CHPX(), nullptr);
  EXPECT_FALSE(runs->Items(1)->CHPX()->Assigned(kdciMisspelled));

  runs->Items(1)->AddCHPX()->SetAllCaps(true);
  TKDNHyperlink *link = doc.Hyperlinks.Add(u"http://x", ahtURL);
  // The hyperlink run takes the place of run 1, so the count stays 3. It takes over properties and
  // revision, and the stored "b" rather than the capital shown.
  TKDNCharRunHyperlink *h = runs->MakeHyperlink(link, 1);
  EXPECT_EQ(h->Index(), 1);
  EXPECT_EQ(h->RawText(), u"b");
  ASSERT_NE(h->CHPX(), nullptr);
  EXPECT_TRUE(h->CHPX()->GetBold());
  EXPECT_EQ(h->Hyperlink(), link);
  ASSERT_NE(h->Revision(), nullptr);
  EXPECT_EQ(runs->Count(), 3);
}

// A reference run inside a note is not a note itself: it comes first in the list, yet the search
// passes over it.
TEST(CharRuns, FindNotesAndMarkers) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"a"});
  EXPECT_EQ(runs->FindFootnoteEndnote(false), nullptr);
  TKDNCharRunFootnote *ref = runs->AddFootnoteRef();
  TKDNCharRunFootnote *end = runs->AddEndnote();
  TKDNCharRunFootnote *foot = runs->AddFootnote();
  EXPECT_NE(ref, nullptr);
  EXPECT_EQ(runs->FindFootnoteEndnote(true), end);
  EXPECT_EQ(runs->FindFootnoteEndnote(false), foot);
  runs->InsertMarker(5, 0);
  EXPECT_EQ(runs->FindMarker(5), runs->First());
  EXPECT_EQ(runs->FindMarker(6), nullptr);
  EXPECT_EQ(runs->First()->Next(), runs->Items(1));
  EXPECT_EQ(runs->Next(runs->Last()), nullptr);
  EXPECT_EQ(runs->Prev(runs->First()), nullptr);
}

// In a marker pair only the first marker holds the field. A copy must get a field of its own, with
// the instruction still recognised as a merge field.
TEST(CharRuns, CopiedComplexFieldMarkersKeepTheirField) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"a"});
  auto *field = std::make_unique<TKDNComplexField>(nullptr).release();
  field->SetInstrText(u"MERGEFIELD Name");
  TKDNCharRunLinked *begin = runs->AddLinked(nullptr, field, acrltComplexField);
  runs->Add()->SetText(u"Name");
  begin->AddNext(nullptr, runs.get());

  ModelTestDoc other;
  auto copy = other.NewRuns();
  copy->Assign(runs.get());
  auto *cbegin = static_cast<TKDNCharRunLinked *>(copy->Items(1));
  ASSERT_TRUE(cbegin->IsComplexField());
  TKDNComplexField *cfield = cbegin->AsComplex();
  ASSERT_NE(cfield, nullptr);
  EXPECT_NE(cfield, field);
  EXPECT_TRUE(cbegin->OwnsField());
  EXPECT_EQ(cfield->Type_(), acftMergeField);
  EXPECT_EQ(cfield->Name(), u"Name");
  auto *cend = static_cast<TKDNCharRunLinked *>(copy->Items(3));
  EXPECT_EQ(cend->GetFirst(), cbegin);
  EXPECT_EQ(cend->AsComplex(), nullptr);
  // Freeing the copy's first marker hands the field on; the source keeps its own.
  copy->Delete(1);
  EXPECT_EQ(cend->AsComplex(), cfield);
  EXPECT_EQ(begin->AsComplex(), field);
}

// Even within one document the copy gets a new field. Its result run must point to the field of
// the copied owner, not to that of the source.
TEST(CharRuns, CopiedSimpleFieldOwnsItsOwnField) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"p. "});
  auto *field = std::make_unique<TKDNSimpleField>(u"PAGE \\* roman", asftPage).release();
  field->SetLocked(true);
  runs->AddSimpleField(nullptr, field, true)->SetText(u"i");
  runs->AddSimpleField(nullptr, field, false)->SetText(u"v");
  auto copy = doc.NewRuns();
  copy->Assign(runs.get());
  auto *owner = static_cast<TKDNCharRunSimpleField *>(copy->Items(1));
  auto *result = static_cast<TKDNCharRunSimpleField *>(copy->Items(2));
  EXPECT_TRUE(owner->OwnsField());
  EXPECT_FALSE(result->OwnsField());
  ASSERT_NE(owner->SimpField(), nullptr);
  EXPECT_NE(owner->SimpField(), field);
  EXPECT_EQ(result->SimpField(), owner->SimpField());
  EXPECT_EQ(owner->SimpField()->Type_(), asftPage);
  EXPECT_EQ(owner->SimpField()->InstrText(), field->InstrText());
  EXPECT_TRUE(owner->SimpField()->Locked());
  EXPECT_EQ(Texts(*copy), Texts(*runs));
  // The source goes first, so what follows works on the copy alone. Only field runs come after the
  // owner, which is why nothing is found.
  runs.reset();
  EXPECT_EQ(owner->NextNotField(), nullptr);
}

// An unknown file extension is tolerated even if the file doesn't exist, whereas a missing file of
// a known kind throws.
TEST(CharRuns, PicturesFromFiles) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"a", u"b"});
  TKDNCharRunPicture *png = runs->InsertPicture(Latin1ToString(test::DataFile("images/rgb.png").string()), 1);
  EXPECT_EQ(png->Index(), 1);
  EXPECT_EQ(png->OrigType(), aptPNG);
  EXPECT_GT(png->Origdata()->Size(), 0);
  // A kind the library does not read gives an empty picture at the end, even when inserting.
  TKDNCharRunPicture *odd = runs->InsertPicture(u"/nonexistent/picture.xyz", 0);
  EXPECT_EQ(odd->Index(), 3);
  EXPECT_EQ(odd->OrigType(), aptUnknown);
  EXPECT_EQ(odd->Origdata()->Size(), 0);
  EXPECT_THROW(runs->AddPicture(u"/nonexistent/picture.png"), Exception);
  // "a", the picture, "b" and the empty picture; the call that threw left no run behind.
  EXPECT_EQ(runs->Count(), 4);
}
