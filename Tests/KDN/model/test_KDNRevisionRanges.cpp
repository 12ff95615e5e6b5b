// Tracked changes in a document: ranges collected from the runs, iterated, accepted and rejected.
#include <gtest/gtest.h>

#include "model/KDNLogPos.h"
#include "model/KDNLogSelection.h"
#include "test_KDNRevisionTree.h"

using namespace kdn;
using namespace kdn::test;

namespace {

// The ranges as "text/kind/author" joined by ";".
String Ranges(TKDNRevision &ARev) {
  // Also checks that a range's Index equals its place in the list, so the tests that compare this
  // text verify the numbering too.
  String s;
  for (int i = 0; i < ARev.Ranges()->Count(); ++i) {
    TKDNRevisionRange *r = ARev.Ranges()->GetItems(i);
    EXPECT_EQ(r->Index(), i);
    if (i > 0) s += u";";
    s += r->PlainText() + u"/" + KDNRevisionTypeName[r->Revision()->FRevType] + u"/" + r->Revision()->FAuthor;
  }
  return s;
}

}  // namespace

TEST(RevisionCollect, RunsFormRangesByEqualRecords) {
  const Piece A1{u"b", artInsert, u"Ann", 1};
  // Neighbouring runs join into one range when kind, author and id all agree: three equal "b" runs
  // read "bbb". A difference in any one of the three, or an untracked run between them, starts a
  // new range.
  const struct {
    const char *name;
    std::initializer_list<Piece> pieces;
    const char16_t *ranges;
  } cases[] = {
      {"three equal runs are one range", {{u"A"}, A1, A1, A1, {u"E"}}, u"bbb/Insert/Ann"},
      {"a plain run splits", {A1, {u"-"}, A1}, u"b/Insert/Ann;b/Insert/Ann"},
      {"another author splits", {A1, {u"c", artInsert, u"Bob", 1}}, u"b/Insert/Ann;c/Insert/Bob"},
      {"another id splits", {A1, {u"c", artInsert, u"Ann", 2}}, u"b/Insert/Ann;c/Insert/Ann"},
      {"another kind splits", {A1, {u"c", artDelete, u"Ann", 1}}, u"b/Insert/Ann;c/Delete/Ann"},
      {"format changes", {{u"x", artFormatCHPX}, {u"y", artFormatCHPX}}, u"xy/CHPX/Ann"},
      {"nothing tracked", {{u"plain"}}, u""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    RevisionDoc d;
    d.Para(c.pieces);
    int changed = 0;
    // The callback gets the manager as sender and runs once per collection, even in the last case,
    // where no range is found.
    d.Rev.SetOnChanged([&](TObject *ASender) {
      EXPECT_EQ(ASender, &d.Rev);
      ++changed;
    });
    d.Rev.Collect();
    EXPECT_EQ(U8(Ranges(d.Rev)), U8(c.ranges));
    EXPECT_EQ(changed, 1);
  }
}

TEST(RevisionCollect, ParagraphRangeComesFirstAndAuthorsAreRegistered) {
  RevisionDoc d;
  TKDNLogPara *p = d.Para({{u"one "}, {u"two", artInsert, u"Bob"}});
  d.Para({{u"three", artDelete, u"Ann"}});
  // Set last: a new paragraph may take over its neighbour's properties.
  std::unique_ptr<TKDNRevisionData> data = d.Rev.FileAdd(3, 45000.0, u"Cy", artFormatPAPX);
  // FileAdd returns the base type, but for this kind the object is the paragraph subclass, so the
  // cast is valid. After release nothing owns the record until AddRevision takes it over below.
  auto *pd = static_cast<TKDNRevisionDataPAPX *>(data.release());
  // The record holds the saved old alignment, left, while the paragraph itself carries the new
  // one, centre.
  pd->AddPAPX(&d.Doc.MasterPAP)->SetAlignment(kdptaLeft);
  p->AddPAPX()->SetAlignment(kdptaCenter);
  p->PAPX()->AddRevision(std::unique_ptr<TKDNRevisionDataPAPX>(pd));
  d.Rev.Collect();
  // The paragraph range covers the paragraph's whole text, "one two", and comes before the ranges
  // of its runs.
  EXPECT_EQ(U8(Ranges(d.Rev)), "one two/PAPX/Cy;two/Insert/Bob;three/Delete/Ann");
  // Collecting starts the authors afresh, in document order.
  ASSERT_EQ(d.Rev.Authors()->Count(), 3);
  // Cy's record was made last, but the paragraph range is collected first, so Cy gets index 0.
  // Author indices from before a collection must not be reused after it.
  EXPECT_EQ(d.Rev.Authors()->GetItems(0)->Name(), u"Cy");
  EXPECT_EQ(d.Rev.Authors()->GetItems(1)->Name(), u"Bob");
  EXPECT_EQ(d.Rev.Authors()->GetItems(2)->Name(), u"Ann");
}

TEST(RevisionCollect, DisabledAuthorsAreSkipped) {
  RevisionDoc d;
  d.Para({{u"a", artInsert, u"Ann"}, {u" "}, {u"b", artInsert, u"Bob"}, {u" "}, {u"c", artFormatCHPX, u"Bob"}});
  d.Rev.Collect();
  EXPECT_EQ(U8(Ranges(d.Rev)), "a/Insert/Ann;b/Insert/Bob;c/CHPX/Bob");
  d.Rev.EnableAuthor(String(u"Bob"), false);
  // No Collect call is needed in between: changing an author's state brings the range list up to
  // date by itself.
  EXPECT_EQ(U8(Ranges(d.Rev)), "a/Insert/Ann");
  d.Rev.EnableAuthor(String(u"Bob"), true);
  EXPECT_EQ(U8(Ranges(d.Rev)), "a/Insert/Ann;b/Insert/Bob;c/CHPX/Bob");
  d.Rev.EnableAuthors(false);  // only the runs' own records
  // The insertions of both authors disappear while the character format change stays, so this call
  // is not the same as disabling every author by name.
  EXPECT_EQ(U8(Ranges(d.Rev)), "c/CHPX/Bob");
  d.Rev.EnableAuthors(true);
  // After the collections Ann is at index 0, and disabling her leaves Bob's two ranges.
  d.Rev.EnableAuthor(0, false);  // by index: Ann
  EXPECT_EQ(U8(Ranges(d.Rev)), "b/Insert/Bob;c/CHPX/Bob");
}

TEST(RevisionResolve, EachKindAcceptedAndRejected) {
  // Accepting an insertion and rejecting a deletion keep the text, and the opposite choices remove
  // it. Two spaces then remain, because they belong to the neighbouring runs "Keep " and " end". A
  // format change keeps the text either way and decides just whether it stays bold.
  const struct {
    TKDNRevisionType kind;
    bool accept;
    const char16_t *text;
    bool bold;  // of the changed run afterwards
  } cases[] = {
      {artInsert, true, u"Keep mid end", false},    {artInsert, false, u"Keep  end", false},
      {artDelete, true, u"Keep  end", false},       {artDelete, false, u"Keep mid end", false},
      {artFormatCHPX, true, u"Keep mid end", true}, {artFormatCHPX, false, u"Keep mid end", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.kind) << (c.accept ? " accept" : " reject"));
    RevisionDoc d;
    TKDNLogPara *p = d.Para({{u"Keep "}, {u"mid", c.kind}, {u" end"}});
    d.Rev.Collect();
    ASSERT_EQ(d.Rev.Ranges()->Count(), 1);
    if (c.accept)
      d.Rev.Accept(d.Rev.Ranges()->GetItems(0));
    else
      d.Rev.Reject(d.Rev.Ranges()->GetItems(0));
    EXPECT_EQ(U8(d.Text()), U8(c.text));
    EXPECT_EQ(d.Rev.Ranges()->Count(), 0);
    for (int i = 0; i < p->Count(); ++i) {
      TKDNCharRun *cr = p->Items(i);
      // A run can hold a record in two places, directly or in its character properties, and both
      // must be empty after the change is resolved.
      EXPECT_EQ(cr->Revision(), nullptr);
      EXPECT_TRUE(!cr->CHPX() || !cr->CHPX()->GetRevision());
      if (cr->GetText().find(u"mid") != String::npos) {
        // After a rejected format change the run may have no properties at all, so the pointer is
        // tested before bold is read. Where the text was removed, no run contains "mid" and this
        // check does not run.
        EXPECT_EQ(cr->_CHPX() && cr->_CHPX()->GetBold(), c.bold);
      }
    }
  }
}

TEST(RevisionResolve, WholeParagraphDeletion) {
  for (bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accept" : "reject");
    RevisionDoc d;
    d.Para(u"first");
    // Two deleted runs with equal records make one range over the whole paragraph.
    d.Para({{u"gone ", artDelete}, {u"too", artDelete}});
    d.Para(u"last");
    d.Rev.Collect();
    ASSERT_EQ(d.Rev.Ranges()->Count(), 1);
    EXPECT_EQ(d.Rev.Ranges()->GetItems(0)->PlainText(), u"gone too");
    if (accept)
      d.Rev.AcceptAll();
    else
      d.Rev.RejectAll();
    // Accepting removes the paragraph itself and does not leave an empty line between "first" and
    // "last".
    EXPECT_EQ(U8(d.Text()), accept ? "first|last" : "first|gone too|last");
    EXPECT_EQ(d.Rev.Ranges()->Count(), 0);
  }
}

TEST(RevisionResolve, DeletionAcrossParagraphs) {
  RevisionDoc d;
  d.Para({{u"keep "}, {u"del1", artDelete}});
  d.Para({{u"del2", artDelete}});
  d.Para({{u"del3", artDelete}, {u" keep"}});
  d.Rev.Collect();
  // The marks between the paragraphs carry no change here, so the deletion runs on across them as
  // a single range.
  ASSERT_EQ(d.Rev.Ranges()->Count(), 1);
  TKDNRevisionRange *r = d.Rev.Ranges()->GetItems(0);
  EXPECT_NE(r->Para1(), r->Para2());
  // The text of a range over several paragraphs has a carriage return and line feed at each
  // paragraph boundary.
  EXPECT_EQ(U8(r->PlainText()), "del1\r\ndel2\r\ndel3");
  d.Rev.Accept(r);
  // The first and third paragraphs keep some text and, since their marks were not deleted, they
  // are not joined.
  EXPECT_EQ(U8(d.Text()), "keep | keep") << "the emptied middle paragraph goes, the ends stay";
}

TEST(RevisionResolve, ParagraphFormatChange) {
  for (bool accept : {true, false}) {
    RevisionDoc d;
    TKDNLogPara *p = d.Para(u"text");
    std::unique_ptr<TKDNRevisionData> data = d.Rev.FileAdd(3, 45000.0, u"Cy", artFormatPAPX);
    auto *pd = static_cast<TKDNRevisionDataPAPX *>(data.release());
    // Right is the saved value and centre the present one, so the two outcomes can be told apart:
    // accepting ends in centre, while rejecting has to copy right back.
    pd->AddPAPX(&d.Doc.MasterPAP)->SetAlignment(kdptaRight);
    p->AddPAPX()->SetAlignment(kdptaCenter);
    p->PAPX()->AddRevision(std::unique_ptr<TKDNRevisionDataPAPX>(pd));
    d.Rev.Collect();
    ASSERT_EQ(d.Rev.Ranges()->Count(), 1);
    if (accept)
      d.Rev.Accept(d.Rev.Ranges()->GetItems(0));
    else
      d.Rev.Reject(d.Rev.Ranges()->GetItems(0));
    EXPECT_EQ(p->PAPX()->GetRevision(), nullptr);
    EXPECT_EQ(p->PAPX()->GetAlignment(), accept ? kdptaCenter : kdptaRight)
        << (accept ? "accept keeps the new properties" : "reject brings the saved ones back");
    EXPECT_EQ(d.Text(), u"text");
  }
}

namespace {

// A moved sentence: marker, text, marker at the old place (move from) and at the new one (move to),
// both halves named alike.
struct MoveDoc : RevisionDoc {
  TKDNLogPara *From = nullptr;
  TKDNLogPara *To = nullptr;

  // The old place comes before the new one, so after collecting, range 0 is the move-from half and
  // range 1 the move-to half.
  MoveDoc() {
    Para(u"Start.");
    From = Paras.AppendPara();
    AddMove(From, artMoveFrom, u"Moved.");
    Para(u"Middle.");
    To = Paras.AppendPara();
    AddMove(To, artMoveTo, u"Moved.");
    Para(u"End.");
  }

  void AddMove(TKDNLogPara *APara, TKDNRevisionType AKind, const String &AText) {
    // The first marker is created without a link because its partner does not exist yet. The two
    // are joined in both directions once the second one is there.
    TKDNCharRunLinked *m1 = APara->Runs()->AddLinked(nullptr, APara);
    TKDNCharRun *text = APara->Runs()->Add();
    text->SetText(AText);
    TKDNCharRunLinked *m2 = APara->Runs()->AddLinked(nullptr, APara);
    m1->FLinkedNext = m2;
    m2->FLinkedPrev = m1;
    // The casts give the list one element type. The markers get a record as well as the text, so
    // the whole half forms one range.
    for (TKDNCharRun *cr : {static_cast<TKDNCharRun *>(m1), text, static_cast<TKDNCharRun *>(m2)}) {
      std::unique_ptr<TKDNRevisionData> r = Rev.FileAdd(AKind == artMoveFrom ? 5 : 6, 45000.0, u"Ann", AKind);
      // FileAdd makes a new name for every record. It is overwritten with a shared one because the
      // halves of a move are matched by name, not by id, and their ids differ (5 and 6).
      r->FName = u"move1";
      cr->AddRevision(std::move(r));
    }
  }
};

}  // namespace

TEST(RevisionResolve, Moves) {
  {
    MoveDoc d;
    d.Rev.Collect();
    ASSERT_EQ(d.Rev.Ranges()->Count(), 2);
    EXPECT_EQ(d.Rev.Ranges()->GetItems(0)->Revision()->FRevType, artMoveFrom);
    // The markers are part of the range but add nothing to its text.
    EXPECT_EQ(d.Rev.Ranges()->GetItems(0)->PlainText(), u"Moved.");
    d.Rev.Accept(d.Rev.Ranges()->GetItems(1));
    EXPECT_EQ(d.Rev.Ranges()->Count(), 0) << "accepting one half accepts the other";
    // The paragraph at the old place is gone completely, although the call was made on the range
    // at the new place.
    EXPECT_EQ(U8(d.Text()), "Start.|Middle.|Moved.|End.");
    for (int i = 0; i < d.To->Count(); ++i) {
      EXPECT_NE(d.To->Items(i)->Type_(), acrtLinked) << "the markers go";
      EXPECT_EQ(d.To->Items(i)->Revision(), nullptr);
    }
  }
  {
    MoveDoc d;
    d.Rev.Collect();
    // Rejecting the old half keeps its text where it was and leaves the half at the new place to
    // be resolved separately.
    d.Rev.Reject(d.Rev.Ranges()->GetItems(0));
    ASSERT_EQ(d.Rev.Ranges()->Count(), 1) << "rejecting one half leaves the other";
    EXPECT_EQ(d.Rev.Ranges()->GetItems(0)->Revision()->FRevType, artMoveTo);
    d.Rev.Reject(d.Rev.Ranges()->GetItems(0));
    // Rejecting the new half removes its text but not its paragraph, hence the empty entry between
    // "Middle." and "End.".
    EXPECT_EQ(U8(d.Text()), "Start.|Moved.|Middle.||End.");
  }
}

TEST(RevisionIterate, StepsAndEnds) {
  RevisionDoc d;
  d.Para({{u"a", artInsert}, {u" "}, {u"b", artDelete}, {u" "}, {u"c", artInsert, u"Bob"}});
  TKDNLogPos start;
  // Character positions start at 1, so this is the very beginning of the paragraph.
  start.Assign(d.Paras.First(), 1);
  // There is no Collect before this: BeginIterate collects the ranges itself when they are out of
  // date, which the next check confirms.
  ASSERT_TRUE(d.Rev.BeginIterate(&start, true));
  EXPECT_FALSE(d.Rev.Invalid());
  // BeginIterate already stands on the first range, so that range is read before the first step. A
  // loop that steps first would miss "a".
  String seen = d.Rev.IterRange()->PlainText();
  while (d.Rev.IterateNext()) seen += d.Rev.IterRange()->PlainText();
  EXPECT_EQ(seen, u"abc");
  EXPECT_EQ(d.Rev.IterRange(), nullptr) << "past the last range the iteration ends";
  EXPECT_FALSE(d.Rev.IterateNext());

  TKDNLogPos end;
  end.AssignEnd(d.Paras.Last());
  // Going backwards from the end starts on "c". Two steps reach "b" and "a", and the third runs
  // off the front and ends the iteration.
  ASSERT_TRUE(d.Rev.BeginIterate(&end, false));
  EXPECT_EQ(d.Rev.IterRange()->PlainText(), u"c");
  EXPECT_TRUE(d.Rev.IteratePrev());
  EXPECT_TRUE(d.Rev.IteratePrev());
  EXPECT_FALSE(d.Rev.IteratePrev());
  EXPECT_EQ(d.Rev.IterRange(), nullptr);
}

TEST(RevisionIterate, IterationFollowsAcceptAndReject) {
  const struct {
    bool accept;
    int at;                 // index of the iteration range that is resolved
    const char16_t *after;  // the iteration range's text afterwards, empty for none
  } cases[] = {{true, 0, u"b"}, {false, 0, u"b"}, {true, 1, u"c"}, {false, 1, u"c"}, {true, 2, u""}, {false, 2, u""}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << (c.accept ? "accept " : "reject ") << c.at);
    RevisionDoc d;
    d.Para({{u"a", artInsert}, {u" "}, {u"b", artInsert}, {u" "}, {u"c", artInsert}});
    TKDNLogPos start;
    start.Assign(d.Paras.First(), 1);
    ASSERT_TRUE(d.Rev.BeginIterate(&start, true));
    // Moves from "a" to the range to be resolved: index 1 takes one step to "b", index 2 takes two
    // to "c".
    for (int i = 0; i < c.at; ++i) ASSERT_TRUE(d.Rev.IterateNext());
    if (c.accept)
      d.Rev.Accept();
    else
      d.Rev.Reject();
    EXPECT_EQ(d.Rev.Ranges()->Count(), 2);
    // The iteration goes on to the range that followed the resolved one: resolving "a" leaves it
    // on "b", and resolving "c", the last, ends it.
    String now = d.Rev.IterRange() ? d.Rev.IterRange()->PlainText() : String();
    EXPECT_EQ(U8(now), U8(c.after));
    if (d.Rev.IterRange()) {
      // Resolving a change collects the ranges again. The current range has to belong to the new
      // list, not to the one that was dropped.
      EXPECT_EQ(d.Rev.Ranges()->IndexOf(d.Rev.IterRange()), d.Rev.IterRange()->Index());
    }
  }
}

TEST(RevisionIterate, DeletedRecordDropsRangesAndKeepsThePlace) {
  RevisionDoc d;
  TKDNLogPara *p = d.Para({{u"a", artInsert}, {u" "}, {u"b", artInsert, u"Bob"}, {u" "}, {u"c", artInsert}});
  TKDNLogPos start;
  start.Assign(p, 1);
  ASSERT_TRUE(d.Rev.BeginIterate(&start, true));
  ASSERT_TRUE(d.Rev.IterateNext());
  int deleted = 0;
  d.Rev.SetOnRevDeleted([&](TObject *ASender) {
    EXPECT_EQ(ASender, nullptr);
    ++deleted;
  });
  // The ranges point to the records, so freeing one record drops the whole list. The manager
  // remembers the place and not the range, which lets the next step collect again and carry on
  // from there.
  p->Items(0)->RemoveRevision();  // an edit frees a record
  EXPECT_EQ(deleted, 1);
  EXPECT_TRUE(d.Rev.Invalid());
  EXPECT_EQ(d.Rev.IterRange(), nullptr) << "never a freed range";
  // Ann had registrations for "a" and "c". Freeing the record of "a" gives back one of them, so
  // she stays listed.
  EXPECT_EQ(d.Rev.Authors()->IndexOf(u"Ann"), 0) << "c still names Ann";
  // Collected again, the iteration is still on "b" (now the first range) and goes on to "c".
  ASSERT_TRUE(d.Rev.IterateNext());
  EXPECT_EQ(d.Rev.IterRange()->PlainText(), u"c");
}

TEST(RevisionResolve, AllAtOnce) {
  for (bool accept : {true, false}) {
    RevisionDoc d;
    d.Para({{u"This is "}, {u"new ", artInsert}, {u"old ", artDelete, u"Bob"}, {u"text", artFormatCHPX}});
    d.Para({{u"Whole line", artInsert, u"Cy"}});
    d.Para({{u"End."}});
    d.Rev.Collect();
    // The four ranges are the insertion, Bob's deletion, the format change and Cy's inserted line.
    EXPECT_EQ(d.Rev.Ranges()->Count(), 4);
    if (accept)
      d.Rev.AcceptAll();
    else
      d.Rev.RejectAll();
    EXPECT_EQ(d.Rev.Ranges()->Count(), 0);
    // Rejecting Cy's insertion empties the paragraph but leaves it in place, because its mark
    // carries no change. Compare an accepted deletion of a whole paragraph, which removes it.
    EXPECT_EQ(U8(d.Text()), accept ? "This is new text|Whole line|End." : "This is old text||End.");
  }
}

// Resolving every change is one walk over the ranges and one collection, not a collection per
// change: the ranges are collected (OnChanged) a fixed number of times however many changes there
// are, and the text is the one each change resolved alone gives. Changes of every kind over the
// same runs (a format change over an insertion, a deletion over a format change) and across
// paragraphs.
TEST(RevisionResolve, AllIsOnePassOverTheRanges) {
  const struct {
    bool accept;
    const char *text;
  } cases[] = {
      {true, "a new b c|d e|x|y"},
      {false, "a b old c|d gone e|x|"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.accept ? "accept" : "reject");
    // The same bound on collections is checked for 6 and for 48 changes, so work that grew with
    // the number of changes would show up with eight copies.
    for (int copies : {1, 8}) {
      RevisionDoc d;
      for (int i = 0; i < copies; ++i) {
        d.Para({{u"a "}, {u"new ", artInsert}, {u"b "}, {u"old ", artDelete, u"Bob"}, {u"c", artFormatCHPX}});
        TKDNLogPara *p = d.Para({{u"d "}, {u"gone ", artDelete, u"Cy"}, {u"e"}});
        // Items(1) is the run "gone ", which now carries a deletion by Cy and a format change by
        // Dan and so counts as two ranges.
        d.AddChange(p->Items(1), {u"", artFormatCHPX, u"Dan"});  // a format change over a deletion
        d.Para({{u"x"}});
        d.Para({{u"y", artInsert, u"Eve"}});
      }
      d.Rev.Collect();
      // One copy gives six ranges: "new ", "old " and "c" in the first paragraph, two over "gone
      // ", and "y".
      ASSERT_EQ(d.Rev.Ranges()->Count(), 6 * copies);
      int collected = 0;
      // The counter is attached after the first collection, so it counts just those made while
      // resolving.
      d.Rev.SetOnChanged([&](TObject *) { ++collected; });
      if (c.accept)
        d.Rev.AcceptAll();
      else
        d.Rev.RejectAll();
      EXPECT_EQ(d.Rev.Ranges()->Count(), 0);
      // The limit does not depend on the number of copies. Collecting again after every change
      // would break it.
      EXPECT_LE(collected, 2) << copies << " copies";
      std::string expected;
      for (int i = 0; i < copies; ++i) expected += (i ? "|" : "") + std::string(c.text);
      EXPECT_EQ(U8(d.Text()), expected);
    }
  }
}

TEST(RevisionRanges, FindByPosition) {
  RevisionDoc d;
  // "aa" inserted at 1..2, "bb" deleted at 5..6 of "aa--bb--".
  TKDNLogPara *p = d.Para({{u"aa", artInsert}, {u"--"}, {u"bb", artDelete}, {u"--"}});
  d.Rev.Collect();
  ASSERT_EQ(d.Rev.Ranges()->Count(), 2);
  TKDNRevisionRange *a = d.Rev.Ranges()->GetItems(0);
  TKDNRevisionRange *b = d.Rev.Ranges()->GetItems(1);
  // Here "aa" covers positions 1 and 2 and ends at 3. Find still accepts the position just behind
  // a range, so 3 gives the first range and 4 gives none. FindNext wants a range that starts at or
  // after the position, and FindPrev one that ends at or before it: 3 gives "bb" as next and "aa"
  // as previous.
  const struct {
    int cp;
    TKDNRevisionRange *find, *next, *prev;
  } cases[] = {
      {1, a, a, nullptr}, {2, a, b, nullptr}, {3, a, b, a},       {4, nullptr, b, a},
      {5, b, b, a},       {6, b, nullptr, a}, {7, b, nullptr, b}, {9, nullptr, nullptr, b},
  };
  for (const auto &c : cases) {
    TKDNLogPos pos;
    pos.Assign(p, c.cp);
    EXPECT_EQ(d.Rev.Ranges()->Find(&pos), c.find) << c.cp;
    EXPECT_EQ(d.Rev.Ranges()->FindNext(&pos), c.next) << c.cp;
    EXPECT_EQ(d.Rev.Ranges()->FindPrev(&pos), c.prev) << c.cp;
  }
  TKDNLogSelection sel;
  b->CopyTo(&sel);
  EXPECT_EQ(sel.FirstPos()->CharPos(), 5);
  // The end of a selection lies behind its last character: "bb" starts at 5 and is two long, so it
  // ends at 7.
  EXPECT_EQ(sel.LastPos()->CharPos(), 7);
  EXPECT_EQ(sel.IsRevision(), b->Revision()) << "a selection over exactly one changed run";
  // The selection now covers just one of the two characters, so it no longer matches the changed
  // run.
  sel.LastPos()->SetCharPos(6);
  EXPECT_EQ(sel.IsRevision(), nullptr);
}

namespace {

// Gives a paragraph's mark a tracked change.
void MarkChange(RevisionDoc &ADoc, TKDNLogPara *APara, TKDNRevisionType AKind, const String &AAuthor = u"Ann") {
  // The record is handed over to the paragraph. Marks made here share id and date and differ in
  // kind and author.
  APara->SetMarkRevision(ADoc.Rev.FileAdd(9, 45000.0, AAuthor, AKind));
}

// The paragraphs' alignments, "L", "C" or "R" each.
std::string Alignments(RevisionDoc &ADoc) {
  std::string s;
  for (int i = 0; i < ADoc.Paras.Count(); ++i) {
    TKDNLogPara *p = ADoc.Paras.GetParas(i);
    // A paragraph without properties of its own counts as left aligned.
    const TKDNPapTextAlign a = p->PAPX() ? p->PAPX()->GetAlignment() : kdptaLeft;
    s += a == kdptaCenter ? "C" : a == kdptaRight ? "R" : "L";
  }
  return s;
}

}  // namespace

// A paragraph mark's tracked change is a range of its own after the paragraph's runs (it ends a
// run range); the list shows it, and hiding its author or every run's change hides it.
TEST(RevisionCollect, ParagraphMarksAreRangesAfterTheirRuns) {
  RevisionDoc d;
  TKDNLogPara *p1 = d.Para({{u"one "}, {u"new", artInsert}});
  d.Para({{u"more", artInsert}, {u" two"}});
  TKDNLogPara *p3 = d.Para(u"three");
  d.Para(u"four");
  MarkChange(d, p1, artInsert);
  MarkChange(d, p3, artDelete, u"Bob");
  d.Rev.Collect();
  // The insertions "new" and "more" have the same author but stay separate, since the mark's own
  // range lies between them. A mark shows as a line break in the range text.
  EXPECT_EQ(U8(Ranges(d.Rev)), "new/Insert/Ann;\r\n/Insert/Ann;more/Insert/Ann;\r\n/Delete/Bob");
  TKDNRevisionRange *mark = d.Rev.Ranges()->GetItems(1);
  EXPECT_TRUE(mark->Mark());
  EXPECT_EQ(mark->Para1(), p1);
  EXPECT_EQ(d.Rev.Authors()->IndexOf(u"Bob"), 1);
  // Found at the end of its paragraph, between the ranges before and after it.
  TKDNLogPos pos;
  // The end position of the paragraph belongs to the mark, so FindNext returns the mark's range
  // and not the insertion that opens the next paragraph.
  pos.Assign(p1, p1->EndOfParaPos());
  EXPECT_EQ(d.Rev.Ranges()->FindNext(&pos), mark);
  d.Rev.EnableAuthor(String(u"Bob"), false);
  EXPECT_EQ(U8(Ranges(d.Rev)), "new/Insert/Ann;\r\n/Insert/Ann;more/Insert/Ann");
  d.Rev.EnableAuthors(false);
  // There is no character format change in this document, so nothing is left once the authors are
  // disabled, marks included.
  EXPECT_EQ(d.Rev.Ranges()->Count(), 0);
}

// Accepting a deleted mark or rejecting an inserted one (a move likewise) joins its paragraph with
// the next, which keeps the first's paragraph properties and ends with the next one's mark; the
// other way round only the change goes.
TEST(RevisionResolve, ParagraphMarkChanges) {
  // The alignments tell whose properties survive. The paragraphs start as centre, right and left:
  // "CRL" means all three remain, and "CL" means the first two were joined with the first one's
  // centre, while the second one's right is lost.
  const struct {
    TKDNRevisionType kind;
    bool accept;
    const char *text, *alignments;
  } cases[] = {
      {artDelete, true, "firstsecond|third", "CL"},   {artDelete, false, "first|second|third", "CRL"},
      {artInsert, true, "first|second|third", "CRL"}, {artInsert, false, "firstsecond|third", "CL"},
      {artMoveFrom, true, "firstsecond|third", "CL"}, {artMoveTo, false, "firstsecond|third", "CL"},
      {artMoveTo, true, "first|second|third", "CRL"},
  };
  for (const auto &c : cases) {
    for (bool all : {false, true}) {
      SCOPED_TRACE(testing::Message() << U8(String(KDNRevisionTypeName[c.kind])) << (c.accept ? " accept" : " reject")
                                      << (all ? " all" : " one"));
      RevisionDoc d;
      TKDNLogPara *p1 = d.Para(u"first");
      TKDNLogPara *p2 = d.Para(u"second");
      d.Para(u"third");
      p1->AddPAPX()->SetAlignment(kdptaCenter);
      p2->AddPAPX()->SetAlignment(kdptaRight);
      MarkChange(d, p1, c.kind);
      // Used just when a single change is resolved, since accepting or rejecting everything would
      // resolve this mark as well.
      if (!all) MarkChange(d, p2, artInsert, u"Bob");  // stays with the joined paragraph's mark
      d.Rev.Collect();
      ASSERT_EQ(d.Rev.Ranges()->Count(), all ? 1 : 2);
      if (all) {
        if (c.accept)
          d.Rev.AcceptAll();
        else
          d.Rev.RejectAll();
      } else if (c.accept) {
        d.Rev.Accept(d.Rev.Ranges()->GetItems(0));
      } else {
        d.Rev.Reject(d.Rev.Ranges()->GetItems(0));
      }
      EXPECT_EQ(U8(d.Text()), c.text);
      EXPECT_EQ(Alignments(d), c.alignments);
      // After a join, paragraph 0 ends with what was the second paragraph's mark, so Bob's change
      // is found there. Without a join its own change has been resolved and it has none.
      EXPECT_EQ(d.Paras.GetParas(0)->MarkRevision() != nullptr, !all && std::string(c.alignments) == "CL")
          << "the joined paragraph ends with the second's mark and its change";
      // Resolving the first mark alone leaves Bob's range, whether or not the paragraphs were
      // joined.
      EXPECT_EQ(d.Rev.Ranges()->Count(), all ? 0 : 1);
      if (!all) {
        EXPECT_EQ(U8(d.Rev.Ranges()->GetItems(0)->Revision()->FAuthor), "Bob");
      }
    }
  }
}

// The marks inside a stretch that carry its change go with it: a deletion across paragraphs whose
// marks are deleted too is one paragraph when accepted and the whole text again when rejected; a
// moved stretch of paragraphs leaves one paragraph behind.
TEST(RevisionResolve, MarksInsideAStretchGoWithIt) {
  for (bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accept" : "reject");
    RevisionDoc d;
    TKDNLogPara *p1 = d.Para({{u"keep "}, {u"del1", artDelete}});
    TKDNLogPara *p2 = d.Para({{u"del2", artDelete}});
    d.Para({{u"del3", artDelete}, {u" keep"}});
    MarkChange(d, p1, artDelete);
    MarkChange(d, p2, artDelete);
    d.Rev.Collect();
    // The five ranges are "del1", its mark, "del2", its mark and "del3". Marks with their own
    // change split the deletion, which was a single range when the marks had none.
    ASSERT_EQ(d.Rev.Ranges()->Count(), 5);
    if (accept)
      d.Rev.AcceptAll();
    else
      d.Rev.RejectAll();
    // Both spaces remain after the join, one from "keep " and one from " keep".
    EXPECT_EQ(U8(d.Text()), accept ? "keep  keep" : "keep del1|del2|del3 keep");
    EXPECT_EQ(d.Rev.Ranges()->Count(), 0);
  }
  {
    RevisionDoc d;
    TKDNLogPara *from = d.Paras.AppendPara();
    d.AddPieces(from, {{u"stay "}});
    TKDNLogPara *mid = d.Para(u"");
    TKDNLogPara *to = d.Para(u"");
    d.Para(u"end");
    // The opening marker stands after "stay " in the first paragraph and its partner after "part"
    // in the third. The move thus begins and ends inside paragraphs that are not moved as a whole.
    TKDNCharRunLinked *m1 = from->Runs()->AddLinked(nullptr, from);
    TKDNCharRun *t1 = from->Runs()->Add();
    t1->SetText(u"gone");
    // The runs are cleared so that the run added next is the first one, as Items(0) below expects.
    mid->Runs()->Clear();
    d.AddPieces(mid, {{u"whole"}});
    TKDNCharRun *t3 = to->Runs()->Add();
    t3->SetText(u"part");
    TKDNCharRunLinked *m2 = to->Runs()->AddLinked(nullptr, to);
    m1->FLinkedNext = m2;
    m2->FLinkedPrev = m1;
    // Every run from marker to marker gets a record of its own with equal values, so that
    // collecting sees one unbroken stretch across the three paragraphs.
    for (TKDNCharRun *cr : {static_cast<TKDNCharRun *>(m1), t1, mid->Items(0), t3, static_cast<TKDNCharRun *>(m2)}) {
      std::unique_ptr<TKDNRevisionData> r = d.Rev.FileAdd(5, 45000.0, u"Ann", artMoveFrom);
      r->FName = u"move1";
      cr->AddRevision(std::move(r));
    }
    MarkChange(d, from, artMoveFrom);
    MarkChange(d, mid, artMoveFrom);
    // The third paragraph's mark lies behind the closing marker, so its change does not belong to
    // the move and gets a range of its own.
    MarkChange(d, to, artInsert);  // after the stretch's end
    d.Rev.Collect();
    EXPECT_EQ(U8(Ranges(d.Rev)), "gone\r\nwhole\r\npart/Move from/Ann;\r\n/Insert/Ann")
        << "the marks of the stretch are inside it, the one after it is listed";
    d.Rev.Accept(d.Rev.Ranges()->GetItems(0));
    // Accepting takes out the moved text and the two marks inside the stretch, so three paragraphs
    // shrink to one that holds just "stay ".
    EXPECT_EQ(U8(d.Text()), "stay |end");
    EXPECT_EQ(U8(Ranges(d.Rev)), "\r\n/Insert/Ann") << "the joined paragraph ends with the last one's mark";
    // The remaining mark was inserted, so rejecting it joins the paragraph with the next one,
    // "end".
    d.Rev.Reject(d.Rev.Ranges()->GetItems(0));
    EXPECT_EQ(U8(d.Text()), "stay end");
  }
}
