// The run classes: kinds and placeholders, text and positions, properties, protection, notes,
// markers, pictures and hyperlink use counts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "ModelTestDoc.h"
#include "TestSupport.h"
#include "TreeTestDoc.h"
#include "foundation/KDNFramework.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::AddParas;
using kdn::test::MakeRuns;
using kdn::test::ModelTestDoc;
using kdn::test::TreeTestDoc;

namespace {

// A field object that counts how many of its kind are alive.
struct Probe : TObject {
  // Holds a reference to the caller's counter, so the counter must outlive the probe. The tests
  // declare it before the lists that may own one.
  explicit Probe(int &AAlive) : Alive(AAlive) { ++Alive; }
  ~Probe() override { --Alive; }
  int &Alive;
};

// A note whose index the test sets.
struct TestNote : TKDNFootnoteBaseItem {
  String GetPlainText() override { return String(); }
  void SetPlainText(const String &) override {}
};

}  // namespace

// Constructing a run with a parent does not put it into the list: the index stays -1 and the
// position falls back to 1.
TEST(CharRun, FreshRunIsReadOnlyAtPositionOneOutsideAnyList) {
  ModelTestDoc doc;
  auto runs = doc.NewRuns();
  TKDNCharRun r(runs.get());
  EXPECT_EQ(r.StartPos(), 1);
  EXPECT_EQ(r.Index(), -1);
  // The read-only flag is set from the start but blocks nothing until the document is protected;
  // ReadOnlyActive combines the two.
  EXPECT_TRUE(r.ReadOnly());
  EXPECT_FALSE(r.DoNotCopy());
  EXPECT_EQ(r.CHPX(), nullptr);
  EXPECT_EQ(r.Type_(), acrtText);
}

// Adds one run of each kind to the same list and compares what is stored, which counts for
// positions, with what plain text shows.
TEST(CharRun, KindsCarryTheirPlaceholders) {
  ModelTestDoc doc;
  auto runs = doc.NewRuns();
  struct Case {
    const char *Name;
    // Deferred so that each run is created in the loop, in table order. The indices used after the
    // loop rely on that order.
    std::function<TKDNCharRun *()> Make;
    TKDNCharRunType Type;
    // The expected RawText; its size is the run's length. The breaks use String(1, u'\0') because
    // a literal would end at the zero and compare as empty.
    String Stored;
    // The expected GetPlainText. A line or page break turns into a line end of two characters
    // although it takes one position, and a picture gives nothing.
    String Plain;
    bool Atom;
  };
  const Case cases[] = {
      {"text", [&] { return runs->Add(); }, acrtText, u"", u"", false},
      {"tab", [&] { return runs->AddTab(); }, acrtTab, u"\t", u"", true},
      {"line break", [&] { return runs->AddBreak(acrbtLineBreak); }, acrtBreak, String(1, u'\0'), u"\r\n", true},
      {"page break", [&] { return runs->AddBreak(acrbtPageBreak); }, acrtBreak, String(1, u'\0'), u"\r\n", true},
      {"column break", [&] { return runs->AddBreak(acrbtColumn); }, acrtBreak, String(1, u'\0'), u"", true},
      {"marker", [&] { return runs->AddMarker(7); }, acrtBreak, String(1, u'\0'), u"", true},
      {"picture", [&] { return runs->AddPicture(nullptr, aptUnknown); }, acrtPicture, u"\b", u"", true},
      {"footnote", [&] { return runs->AddFootnote(); }, acrtFootnote, u"0", u"", true},
      {"footnote ref", [&] { return runs->AddFootnoteRef(); }, acrtFootnoteRef, u"0", u"", true},
      {"endnote", [&] { return runs->AddEndnote(); }, acrtFootnote, u"0", u"", true},
      {"bookmark", [&] { return runs->AddLinked(nullptr, nullptr, acrltBookmark); }, acrtLinked, u"", u"", true},
      {"hyperlink", [&] { return runs->AddHyperlink(nullptr, doc.Hyperlinks.Add(u"x", ahtURL)); }, acrtHyperlink, u"",
       u"", false},
  };
  for (const Case &c : cases) {
    TKDNCharRun *r = c.Make();
    EXPECT_EQ(r->Type_(), c.Type) << c.Name;
    EXPECT_EQ(r->RawText(), c.Stored) << c.Name;
    EXPECT_EQ(r->Len(), static_cast<Integer>(c.Stored.size())) << c.Name;
    EXPECT_EQ(r->GetPlainText(), c.Plain) << c.Name;
    EXPECT_EQ(r->IsAtom(), c.Atom) << c.Name;
    EXPECT_EQ(r->Index(), runs->Count() - 1) << c.Name;
  }
  // Index 5 is the marker's row in the table above, 8 the footnote reference and 9 the endnote. An
  // endnote shares the type acrtFootnote, so the type alone does not tell the two apart.
  EXPECT_EQ(runs->FindMarker(7), runs->Items(5));
  EXPECT_TRUE(runs->Items(9)->IsEndnote());
  EXPECT_FALSE(runs->Items(9)->IsFootnote());
  EXPECT_TRUE(runs->Items(8)->IsFootnoteRef());
}

// Protection refuses SetText on a read-only run, and new runs are read-only. The placeholders must
// get in all the same, or the runs would have no length: three of them put the paragraph's end at
// 4.
TEST(CharRun, PlaceholdersAreSetUnderProtection) {
  ModelTestDoc doc;
  doc.Protect(true);
  auto runs = doc.NewRuns();
  EXPECT_EQ(runs->AddTab()->RawText(), u"\t");
  EXPECT_EQ(runs->AddBreak(acrbtLineBreak)->Len(), 1);
  EXPECT_EQ(runs->AddFootnote()->Len(), 1);
  EXPECT_EQ(runs->EndOfParaPos(), 4);
}

TEST(CharRun, CaseTransformShowsButDoesNotCount) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"abc", u"stra\u00DFe", u"x"});
  runs->Items(0)->AddCHPX()->SetAllCaps(true);
  runs->Items(1)->AddCHPX()->SetAllCaps(true);
  runs->Items(2)->AddCHPX()->SetSmallCaps(true);
  // GetText gives the text as shown, GetPlainText the text as stored.
  EXPECT_EQ(runs->Items(0)->GetText(), u"ABC");
  EXPECT_EQ(runs->Items(0)->GetPlainText(), u"abc");
  // Small capitals keep the stored case: the device shows the lower-case letters smaller.
  EXPECT_EQ(runs->Items(2)->GetText(), u"x");
  // The sharp s may widen when shown in capitals; positions follow the stored text.
  runs->Items(1)->SetText(u"stra\u00DFe");
  // The stored word takes positions 4 to 9, so the next run starts at 10 and the sharp s stands at
  // 8, whatever width the capitals have.
  EXPECT_EQ(runs->Items(1)->Len(), 6);
  EXPECT_EQ(runs->Items(2)->StartPos(), 10);
  EXPECT_EQ(runs->EndOfParaPos(), 11);
  EXPECT_EQ(runs->Items(1)->CPGetChar(8), u'\u00DF');
}

// Index counts from 1 within the run. An index of 0 or past the end deletes nothing and returns 0,
// and a count that is too large stops at the run's end.
TEST(CharRun, DeleteChars) {
  ModelTestDoc doc;
  struct Case {
    String Text;
    Integer Index, Count;
    String Left;
    // The characters from Index to the old end, not the number deleted: deleting one character at
    // 2 of "abcd" returns 3, and asking for nine at 3 returns 2.
    Integer Result;
  } cases[] = {
      {u"abcd", 2, 1, u"acd", 3},  {u"abcd", 1, 4, u"", 4},     {u"abcd", 3, 9, u"ab", 2},
      {u"abcd", 5, 1, u"abcd", 0}, {u"abcd", 0, 1, u"abcd", 0}, {u"", 1, 1, u"", 0},
  };
  for (const Case &c : cases) {
    auto runs = MakeRuns(doc, {c.Text, u"z"});
    EXPECT_EQ(runs->Items(0)->DeleteChars(c.Index, c.Count), c.Result) << c.Index << "," << c.Count;
    EXPECT_EQ(runs->Items(0)->RawText(), c.Left);
    // The following run has moved up already, without a call to Sync.
    EXPECT_EQ(runs->Items(1)->StartPos(), static_cast<Integer>(c.Left.size()) + 1);
  }
}

TEST(CharRun, ProtectionRefusesEditsOfReadOnlyRuns) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"abcd", u"ef"});
  doc.Protect(true);
  TKDNCharRun *r = runs->Items(0);
  EXPECT_TRUE(r->ReadOnlyActive());
  // A refused edit is silent: the text stays, DeleteChars returns 0 and the list keeps the run,
  // with no exception to catch.
  r->SetText(u"zz");
  EXPECT_EQ(r->RawText(), u"abcd");
  EXPECT_EQ(r->DeleteChars(1, 1), 0);
  runs->Delete(0);
  EXPECT_EQ(runs->Count(), 2);
  // SetRawText passes the protection and still renumbers: three characters put the next run at 4.
  r->SetRawText(u"raw");
  EXPECT_EQ(runs->Items(1)->StartPos(), 4);
  // Clearing the flag on one run frees that run while the document stays protected, so both the
  // edit and the deletion now go through.
  r->SetReadOnly(false);
  EXPECT_FALSE(r->ReadOnlyActive());
  r->SetText(u"q");
  EXPECT_EQ(runs->Items(1)->StartPos(), 2);
  runs->Delete(0);
  EXPECT_EQ(runs->Count(), 1);
  EXPECT_EQ(runs->Items(0)->StartPos(), 1);
}

// Positions are those of the paragraph, not of the run. The middle run holds 2 to 7; LastPos is
// its last character and EndPos the position after it.
TEST(CharRun, TextAccess) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"x", u"abcdef", u"  ab  cd"});
  TKDNCharRun *r = runs->Items(1);
  EXPECT_EQ(r->StartPos(), 2);
  EXPECT_EQ(r->LastPos(), 7);
  EXPECT_EQ(r->EndPos(), 8);
  // The end is exclusive: 3 to 5 takes the characters at 3 and 4. Bounds outside the run are cut
  // to it, and a start after the end gives an empty text.
  EXPECT_EQ(r->CopyText(3, 5), u"bc");
  EXPECT_EQ(r->CopyText(0, 99), u"abcdef");
  EXPECT_EQ(r->CopyText(5, 3), u"");
  EXPECT_EQ(r->CPGetChar(2), u'a');
  EXPECT_EQ(r->CPChar(7), u'f');
  // A position outside the run gives the character 0, on either side, as does the first character
  // of an empty run.
  EXPECT_EQ(r->CPGetChar(8), 0);
  EXPECT_EQ(r->CPGetChar(1), 0);
  EXPECT_EQ(r->FirstChar(), u'a');
  EXPECT_EQ(r->LastChar(), u'f');
  EXPECT_EQ(runs->Add()->FirstChar(), 0);

  // Append does not renumber.
  runs->Items(0)->Append(u"yz");
  EXPECT_EQ(runs->Items(0)->RawText(), u"xyz");
  EXPECT_EQ(r->StartPos(), 2);
  // Sync renumbers from the given run on. "xyz" now takes three positions, so the next run moves
  // from 2 to 4.
  runs->Sync(0);
  EXPECT_EQ(r->StartPos(), 4);
}

// Moves to the start of the next word. The run has "ab" at 2, blanks at 4 and 5, "cd" at 6 and "e"
// at 9, so 2 and 4 both lead to 6.
TEST(CharRun, ScanCharNext) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"x", u"ab  cd e", u""});
  TKDNCharRun *r = runs->Items(1);  // positions 2..9
  struct Case {
    Integer From;
    bool Result;
    Integer To;
  } cases[] = {{2, true, 6}, {4, true, 6}, {6, true, 9}, {9, false, 10}, {1, false, 1}, {10, false, 10}};
  // From the last word the scan returns false but leaves the position at 10, the run's end. A
  // start outside the run, 1 or 10, is not touched.
  for (const Case &c : cases) {
    // A copy, as the call changes its argument.
    Integer p = c.From;
    EXPECT_EQ(r->ScanCharNext(p), c.Result) << c.From;
    EXPECT_EQ(p, c.To) << c.From;
  }
  Integer p = 1;
  EXPECT_FALSE(runs->Items(2)->ScanCharNext(p));
}

// The bounds are paragraph positions with an exclusive end: "abcdef" starts at 2, so 3 to 5 cuts
// out "bc".
TEST(CharRun, CloneCutsTextOfTextKindsOnly) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"x", u"abcdef", u"\t"});
  runs->Items(1)->AddCHPX()->SetBold(true);
  runs->Items(1)->SetDoNotCopy(true);
  std::unique_ptr<TKDNCharRun> c = runs->Items(1)->Clone(3, 5);
  EXPECT_EQ(c->RawText(), u"bc");
  EXPECT_EQ(c->Index(), -1);
  // The clone knows its list but is not in it; the caller owns it. Its properties are a copy, so
  // changing one run leaves the other as it was.
  EXPECT_EQ(c->Parent(), runs.get());
  ASSERT_NE(c->CHPX(), nullptr);
  EXPECT_NE(c->CHPX(), runs->Items(1)->CHPX());
  EXPECT_TRUE(c->CHPX()->GetBold());
  EXPECT_TRUE(c->DoNotCopy());
  // The range 8 to 8 is empty, yet the tab keeps its character, as its text is a placeholder and
  // cannot be cut.
  std::unique_ptr<TKDNCharRun> t = runs->Items(2)->Clone(8, 8);
  EXPECT_EQ(t->Type_(), acrtTab);
  EXPECT_EQ(t->RawText(), u"\t");
}

// Walks through a run's own property list: absent at first, made on demand, dropped when empty,
// inherited from a neighbour, replaced and removed.
TEST(CharRun, CHPXLifecycle) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"a", u"b", u"c"});
  TKDNCharRun *a = runs->Items(0);
  TKDNCharRun *b = runs->Items(1);
  TKDNCharRun *c = runs->Items(2);
  // Without a list of its own a run reads the document's master properties, while CHPX returns
  // null.
  EXPECT_EQ(a->GetValidCHPX(), doc.MasterCHP.FCHPX.get());
  TKDNCHPX *own = a->AddCHPX();
  EXPECT_EQ(own->FCHP, &doc.MasterCHP);
  // A second call returns the same list, so pointers and settings from the first stay good.
  EXPECT_EQ(a->AddCHPX(), own);
  EXPECT_EQ(a->_CHPX(), own);

  // Empty goes; a format revision alone is a tracked change and stays.
  a->DeleteCHPXIfEmpty();
  EXPECT_EQ(a->CHPX(), nullptr);
  b->AddCHPX()->AddRevision(std::make_unique<TKDNRevisionDataCHPX>());
  b->DeleteCHPXIfEmpty();
  ASSERT_NE(b->CHPX(), nullptr);
  EXPECT_NE(b->GetRevisionCHPX(), nullptr);
  EXPECT_TRUE(b->HasAnyRevision(artUnknown));
  c->DeleteCHPXIfEmpty();
  EXPECT_EQ(c->CHPX(), nullptr);

  c->AddCHPX()->SetItalic(true);
  // The neighbour's list is copied, not shared. A run that has a list already keeps it, as the
  // bold set next shows.
  a->InheritNextCHPXIfNil();
  ASSERT_NE(a->CHPX(), nullptr);
  EXPECT_NE(a->CHPX(), b->CHPX());
  a->AddCHPX()->SetBold(true);
  a->InheritNextCHPXIfNil();
  EXPECT_TRUE(a->CHPX()->GetBold());
  TKDNCharRun *d = runs->Add();
  d->InheritPrevCHPXIfNil();
  ASSERT_NE(d->CHPX(), nullptr);
  EXPECT_TRUE(d->CHPX()->GetItalic());
  EXPECT_NE(d->CHPX(), c->CHPX());

  // A run may be given the list it already holds. Releasing the old one before looking at the new
  // would lose the italic.
  c->SetCHPX(c->CHPX());
  EXPECT_TRUE(c->CHPX()->GetItalic());
  c->SetCHPX(nullptr);
  EXPECT_EQ(c->CHPX(), nullptr);

  // A new run takes a copy only of a list that holds something.
  TKDNCHPX empty(&doc.MasterCHP);
  // An empty list is treated like none, so the new run goes on reading the master properties.
  EXPECT_EQ(runs->Add(&empty)->CHPX(), nullptr);
  empty.SetBold(true);
  TKDNCharRun *e = runs->Add(&empty);
  ASSERT_NE(e->CHPX(), nullptr);
  EXPECT_NE(e->CHPX(), &empty);
}

// AddRevision takes the revision over, and a disabled one stays attached: HasEnabledRevision turns
// false while Revision still returns it.
TEST(CharRun, Revisions) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"a"});
  TKDNCharRun *r = runs->Items(0);
  EXPECT_FALSE(r->HasAnyRevision(artUnknown));
  auto rev = std::make_unique<TKDNRevisionData>();
  rev->FRevType = artInsert;
  r->AddRevision(std::move(rev));
  EXPECT_TRUE(r->HasEnabledRevision());
  EXPECT_TRUE(r->HasAnyRevision(artInsert));
  EXPECT_FALSE(r->HasAnyRevision(artDelete));
  r->Revision()->FEnabled = false;
  EXPECT_FALSE(r->HasEnabledRevision());
  // Null does not clear the revision: it is replaced by a fresh one of unknown type. Clearing
  // takes RemoveRevision.
  r->AddRevision(nullptr);
  ASSERT_NE(r->Revision(), nullptr);
  EXPECT_EQ(r->Revision()->FRevType, artUnknown);
  r->RemoveRevision();
  EXPECT_EQ(r->Revision(), nullptr);
}

// The number is stored as the run's text, so each digit takes a position and a longer number
// pushes the following runs on.
TEST(CharRun, NoteNumbersTakeAsManyPositionsAsDigits) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"see"});
  TKDNCharRunFootnote *mark = runs->AddFootnote();
  runs->Add()->SetText(u"after");
  // A mark without a note shows a question mark; in the list it takes one position.
  EXPECT_EQ(mark->GetText(), u"?");
  TestNote note;
  // The note and its mark point at each other. Through this pointer a new index reaches the run
  // and the positions after it.
  note.FCharRun = mark;
  note.SetIndex(11);
  mark->SetFootnote(&note);
  // The index counts from 0, so 11 shows as 12. The mark takes 4 and 5, "after" 6 to 10, and the
  // paragraph ends at 11.
  EXPECT_EQ(mark->GetText(), u"12");
  EXPECT_EQ(mark->Len(), 2);
  EXPECT_EQ(mark->CPGetChar(5), u'2');
  EXPECT_EQ(runs->Items(2)->StartPos(), 6);
  EXPECT_EQ(runs->EndOfParaPos(), 11);
  EXPECT_EQ(runs->TextLength(), 10);

  // Renumbering the note moves what follows it.
  struct Case {
    Integer Index;
    // Where the text after the mark starts, 4 plus the number of digits: index 8 shows 9 and gives
    // 5, index 9 shows 10 and gives 6, index 99 shows 100 and gives 7.
    Integer After;
  } cases[] = {{8, 5}, {9, 6}, {99, 7}, {0, 5}};
  for (const Case &c : cases) {
    note.SetIndex(c.Index);
    EXPECT_EQ(mark->GetText(), IntToStr(c.Index + 1));
    EXPECT_EQ(runs->Items(2)->StartPos(), c.After) << c.Index;
  }
  mark->SetFootnote(nullptr);
  // Letting go of the note brings back the one-character placeholder.
  EXPECT_EQ(mark->Len(), 1);
  EXPECT_EQ(runs->Items(2)->StartPos(), 5);
}

// A note shown in roman numbers keeps its stored number, and the positions it takes, when runs
// before it come and go.
TEST(CharRun, RomanNoteNumbersStayWhenRunsMove) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"see"});
  TKDNCharRunFootnote *mark = runs->AddFootnote();
  runs->Add()->SetText(u"after");
  TestNote note;
  note.FNumStyle = anstLowerRoman;
  note.FCharRun = mark;
  note.SetIndex(3);
  mark->SetFootnote(&note);
  // Index 3 is the fourth note, written "iv", so the mark takes two positions where the digit 4
  // would take one.
  ASSERT_EQ(mark->RawText(), u"iv");
  runs->Insert(0)->SetText(u"ab");
  runs->Delete(1);
  EXPECT_EQ(mark->RawText(), u"iv");
  // The list is now "ab", the mark and "after": 1 and 2, 3 and 4, then 5 to 9. A mark renumbered
  // in digits would put "after" at 4.
  EXPECT_EQ(runs->Items(2)->StartPos(), 5);
  EXPECT_EQ(runs->EndOfParaPos(), 10);
}

// Random edits of a paragraph's runs, one at a time and in blocks, against the lengths kept
// beside them: every start position, the paragraph's end and the run found at a position are
// right whenever asked, also when only one of them is asked between edits (so that positions
// are read from every state the list passes through).
TEST(CharRun, PositionsStayRightThroughRandomEdits) {
  ModelTestDoc doc;
  auto runs = doc.NewRuns();
  auto other = doc.NewRuns();
  // The length of each run, in list order. Every edit below must change this vector in the same
  // way, or the checks fail for the wrong reason.
  std::vector<Integer> lens;
  // The fixed seed repeats the same edits on each run, so a step number in a failure message can
  // be reached again.
  std::mt19937 rng(7);
  // Gives AMin to AMin + 4 characters. Only lengths matter here, so the letter is the same
  // throughout.
  auto text = [&rng](int AMin) { return String(static_cast<size_t>(AMin + static_cast<int>(rng() % 5)), u'x'); };
  // Adds up the lengths before a run, starting at 1. With the number of runs as index it gives the
  // paragraph's end.
  auto startOf = [&lens](int AIndex) {
    Integer p = 1;
    for (int i = 0; i < AIndex; ++i) p += lens[static_cast<size_t>(i)];
    return p;
  };
  for (int step = 0; step < 3000; ++step) {
    const int n = runs->Count();
    const int at = n ? static_cast<int>(rng() % static_cast<unsigned>(n)) : 0;
    switch (rng() % 11) {
      case 0:
      case 1: {
        // Ranges up to n, one more than a valid index, so that insertion at the very end occurs
        // too.
        const int where = n ? static_cast<int>(rng() % static_cast<unsigned>(n + 1)) : 0;
        const String t = text(1);
        runs->Insert(where)->SetText(t);
        lens.insert(lens.begin() + where, static_cast<Integer>(t.size()));
        break;
      }
      case 2:
        runs->Add()->SetText(u"abc");
        lens.push_back(3);
        break;
      case 3:
        if (n) {
          runs->Delete(at);
          lens.erase(lens.begin() + at);
        }
        break;
      case 4:
        if (n) {
          // Taken before the run leaves, as the detached run must still answer with the position
          // it had.
          const Integer start = startOf(at);
          std::unique_ptr<TKDNCharRun> taken = runs->Detach(at);
          EXPECT_EQ(taken->StartPos(), start) << "step " << step;
          lens.erase(lens.begin() + at);
        }
        break;
      case 5:
        if (n) {
          const String t = text(0);
          // May be empty, so inserting nothing is covered as well.
          runs->Items(at)->InsertChars(1, t);
          lens[static_cast<size_t>(at)] += static_cast<Integer>(t.size());
        }
        break;
      case 6:
        // Leaves at least one character. No run here is ever empty, so every position below the
        // end lies inside a run and FindAbsolute has one to return.
        if (n && lens[static_cast<size_t>(at)] > 1) {
          runs->Items(at)->DeleteChars(1, 1);
          --lens[static_cast<size_t>(at)];
        }
        break;
      case 7:
        if (n) {
          // Appending moves nothing until the list is told.
          runs->Items(at)->Append(u"yz");
          runs->Sync(at);
          lens[static_cast<size_t>(at)] += 2;
        }
        break;
      case 8:
        if (n) {
          // The tail goes to another list and comes back in one block.
          runs->Move(at, other.get());
          // The vector stays as it is: the tail is appended in its old order, and the other list
          // is empty again for the next round.
          other->Move(0, runs.get());
        }
        break;
      case 9:
        if (n) {
          // From 1 up to the number of runs left from here, so the range stays within the list.
          const int k = static_cast<int>(rng() % static_cast<unsigned>(n - at)) + 1;
          runs->DeleteRange(at, k);
          lens.erase(lens.begin() + at, lens.begin() + at + k);
        }
        break;
      case 10:
        if (n > 1) {
          const int to = static_cast<int>(rng() % static_cast<unsigned>(n));
          // Named through the base class because the Move of the run list takes another list as
          // its target. This one shifts a single run within the list.
          runs->TKDNIndexObjectList::Move(at, to);
          const Integer len = lens[static_cast<size_t>(at)];
          lens.erase(lens.begin() + at);
          lens.insert(lens.begin() + to, len);
        }
        break;
    }
    ASSERT_EQ(runs->Count(), static_cast<int>(lens.size())) << "step " << step;
    const int count = runs->Count();
    if (count == 0) {
      // A list without runs answers 0, not 1. The checks below are skipped, as they would divide
      // by the count of zero.
      EXPECT_EQ(runs->EndOfParaPos(), 0);
      continue;
    }
    const Integer end = startOf(count);
    switch (step % 3) {
      case 0: {
        const int i = static_cast<int>(rng() % static_cast<unsigned>(count));
        ASSERT_EQ(runs->Items(i)->StartPos(), startOf(i)) << "step " << step << " run " << i;
        break;
      }
      case 1: {
        ASSERT_EQ(runs->EndOfParaPos(), end) << "step " << step;
        // Picks 1 to end - 1. The end itself belongs to no run.
        const Integer cp = 1 + static_cast<Integer>(rng() % static_cast<unsigned>(end - 1));
        TKDNCharRun *found = runs->FindAbsolute(cp, true);
        ASSERT_NE(found, nullptr) << "step " << step;
        ASSERT_LE(found->StartPos(), cp) << "step " << step;
        ASSERT_GT(found->GetEndPos(), cp) << "step " << step;
        break;
      }
      default:
        for (int i = 0; i < count; ++i) ASSERT_EQ(runs->Items(i)->StartPos(), startOf(i)) << "step " << step;
        ASSERT_EQ(runs->EndOfParaPos(), end) << "step " << step;
    }
  }
}

// The markers of a field take no positions: with "code" at 1 to 4 and "result" at 5 to 10, the
// middle marker stands at 5 and the last at 11.
TEST(CharRun, LinkedGroupPositions) {
  ModelTestDoc doc;
  int alive = 0;
  auto runs = doc.NewRuns();
  // The run takes the object over; release hands it on without freeing it.
  TKDNCharRunLinked *first = runs->AddLinked(nullptr, std::make_unique<Probe>(alive).release(), acrltComplexField);
  runs->Add()->SetText(u"code");
  TKDNCharRunLinked *mid = first->AddNext(nullptr, runs.get());
  runs->Add()->SetText(u"result");
  // Called on the first marker again, and still the new one goes to the end of the group, after
  // the middle one.
  TKDNCharRunLinked *last = first->AddNext(nullptr, runs.get());
  EXPECT_EQ(first->Position(), acrlpFirst);
  EXPECT_EQ(mid->Position(), acrlpMiddle);
  EXPECT_EQ(last->Position(), acrlpLast);
  EXPECT_EQ(mid->GetFirst(), first);
  EXPECT_EQ(first->GetLast(), last);
  EXPECT_EQ(first->GetTextCR(), last);
  EXPECT_EQ(last->LinkSpan(), 3);
  EXPECT_TRUE(first->IsComplexField());
  EXPECT_FALSE(mid->IsComplexField());
  EXPECT_EQ(mid->StartPos(), 5);
  EXPECT_EQ(last->StartPos(), 11);

  // Removing a marker joins its neighbours to each other. The field object lives on, since its
  // owner, the first marker, is still there.
  runs->Delete(mid->Index());
  EXPECT_EQ(first->FLinkedNext, last);
  EXPECT_EQ(last->FLinkedPrev, first);
  EXPECT_EQ(alive, 1);
}

// One marker of a group owns the field object. When that marker goes, the next takes the object
// over, and the last one left frees it.
TEST(CharRun, FieldOfAFreedFirstMarkerLivesOnWithTheGroup) {
  ModelTestDoc doc;
  for (TKDNCharRunLinkedType type : {acrltBookmark, acrltComplexField}) {
    int alive = 0;
    auto runs = doc.NewRuns();
    // Kept as a plain pointer to check below that the same object, not a copy, was passed on.
    auto *field = std::make_unique<Probe>(alive).release();
    TKDNCharRunLinked *first = runs->AddLinked(nullptr, field, type);
    EXPECT_TRUE(first->OwnsField());
    runs->Add()->SetText(u"x");
    TKDNCharRunLinked *second = first->AddNext(nullptr, runs.get());
    EXPECT_FALSE(second->OwnsField());
    // Index 0 is the owning marker, so this passes the object on rather than freeing it.
    runs->Delete(0);
    EXPECT_EQ(second->Position(), acrlpSingle);
    EXPECT_EQ(second->Field(), field);
    EXPECT_TRUE(second->OwnsField());
    EXPECT_EQ(alive, 1);
    runs->Delete(second->Index());
    EXPECT_EQ(alive, 0);
  }
}

TEST(CharRun, GroupAcrossParagraphsUnlinksWhenAListGoes) {
  ModelTestDoc doc;
  int alive = 0;
  // Declared outside the block, so this list and its marker outlive the list that holds the first
  // one.
  auto second = doc.NewRuns();
  TKDNCharRunLinked *end = nullptr;
  {
    auto first = doc.NewRuns();
    TKDNCharRunLinked *start = first->AddLinked(nullptr, std::make_unique<Probe>(alive).release(), acrltBookmark);
    end = start->AddNext(nullptr, second.get());
    EXPECT_EQ(end->GetFirst(), start);
  }
  // The marker in the destroyed list has cut its link; otherwise this would point at freed memory.
  // The object has moved to the marker that remains and goes with its list.
  EXPECT_EQ(end->FLinkedPrev, nullptr);
  EXPECT_EQ(alive, 1);
  second.reset();
  EXPECT_EQ(alive, 0);
}

TEST(CharRun, TextCHPXIsTheFirstTextRunInsideTheGroup) {
  ModelTestDoc doc;
  auto runs = doc.NewRuns();
  TKDNCharRunLinked *first = runs->AddLinked(nullptr, nullptr, acrltBookmark);
  runs->AddTab();
  TKDNCharRun *text = runs->Add();
  text->AddCHPX()->SetBold(true);
  TKDNCharRunLinked *last = first->AddNext(nullptr, runs.get());
  // Either end of the group finds the same list: the tab between them is passed over and the bold
  // text run is taken.
  EXPECT_EQ(first->TextCHPX(), text->CHPX());
  EXPECT_EQ(last->TextCHPX(), text->CHPX());
  // The new marker inherits the properties of the run before it.
  ASSERT_NE(last->CHPX(), nullptr);
  EXPECT_TRUE(last->CHPX()->GetBold());
  TKDNCharRunLinked *lone = runs->AddLinked(nullptr, nullptr, acrltBookmark);
  // A marker without a partner encloses no text, so there is nothing to return.
  EXPECT_EQ(lone->TextCHPX(), nullptr);
}

TEST(CharRun, InsertLinkedBeforeAndAfter) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"ab", u"cd"});
  TKDNCharRun *cd = runs->Items(1);
  // Inserting in front moves "cd" from index 1 to 2, but not its text: the marker has no length,
  // so both start at 3. The marker after it stands at 5.
  TKDNCharRunLinked *before = cd->InsertLinkedBefore(nullptr, acrltPermission);
  TKDNCharRunLinked *after = cd->InsertLinkedAfter(nullptr, acrltPermission);
  EXPECT_EQ(before->Index(), 1);
  EXPECT_EQ(cd->Index(), 2);
  EXPECT_EQ(after->Index(), 3);
  EXPECT_EQ(before->StartPos(), 3);
  EXPECT_EQ(after->StartPos(), 5);
}

TEST(CharRun, HyperlinkStretchFirstAndLast) {
  ModelTestDoc doc;
  TKDNHyperlink *link = doc.Hyperlinks.Add(u"http://a", ahtURL);
  auto runs = MakeRuns(doc, {u"x"});
  TKDNCharRunHyperlink *h1 = runs->AddHyperlink(nullptr, link);
  TKDNCharRunHyperlink *h2 = runs->AddHyperlink(nullptr, link);
  TKDNCharRunHyperlink *h3 = runs->AddHyperlink(nullptr, link);
  // One call marks the whole stretch of neighbouring link runs, so the flags of the second and
  // third are set as well.
  h1->TagFirstLast();
  EXPECT_TRUE(h1->HLinkFirst());
  EXPECT_FALSE(h1->HLinkLast());
  EXPECT_FALSE(h2->HLinkLast());
  EXPECT_TRUE(h3->HLinkLast());
  runs->Add()->SetText(u"y");
  // The run it is called on counts as the first, even with link runs of the same target before it.
  // To mark a whole stretch, start at its first run.
  h3->TagFirstLast();
  EXPECT_TRUE(h3->HLinkFirst());
  EXPECT_TRUE(h3->HLinkLast());
}

TEST(CharRun, EveryHyperlinkRunHoldsOneUse) {
  ModelTestDoc doc;
  TKDNHyperlink *link = doc.Hyperlinks.Add(u"http://a", ahtURL);
  TKDNHyperlink *other = doc.Hyperlinks.Add(u"http://b", ahtURL);
  {
    auto runs = MakeRuns(doc, {u"x"});
    TKDNCharRunHyperlink *h = runs->AddHyperlink(nullptr, link);
    h->SetText(u"link");
    EXPECT_EQ(link->RefCount(), 1);
    std::unique_ptr<TKDNCharRun> c = h->Clone();
    EXPECT_EQ(static_cast<TKDNCharRunHyperlink *>(c.get())->Hyperlink(), link);
    // A clone counts as a use although it stands in no list, and gives it back when it is freed.
    EXPECT_EQ(link->RefCount(), 2);
    c.reset();
    EXPECT_EQ(link->RefCount(), 1);
    // The link text takes 2 to 5, so position 4 splits it into "li" and "nk". Both halves refer to
    // the link and count separately.
    runs->SplitAndInsert(h, 4);
    EXPECT_EQ(link->RefCount(), 2);
    runs->MakeHyperlink(other, 0);
    EXPECT_EQ(other->RefCount(), 1);
    // Changing the target moves one use from the old link to the new; the other half of the split
    // still holds the old one.
    h->SetHyperlink(other);
    EXPECT_EQ(link->RefCount(), 1);
    EXPECT_EQ(other->RefCount(), 2);
  }
  EXPECT_EQ(link->RefCount(), 0);
  EXPECT_EQ(other->RefCount(), 0);
}

// Two runs may be joined when they are of one kind, share their link target and agree in their
// tracked changes. A tab is an atom and does not combine, not even with itself.
TEST(CharRun, CombineTests) {
  ModelTestDoc doc;
  TKDNHyperlink *a = doc.Hyperlinks.Add(u"http://a", ahtURL);
  TKDNHyperlink *b = doc.Hyperlinks.Add(u"http://b", ahtURL);
  auto runs = MakeRuns(doc, {u"t1", u"t2"});
  TKDNCharRun *h1 = runs->AddHyperlink(nullptr, a);
  TKDNCharRun *h2 = runs->AddHyperlink(nullptr, a);
  TKDNCharRun *h3 = runs->AddHyperlink(nullptr, b);
  TKDNCharRun *tab = runs->AddTab();
  TKDNCharRun *t1 = runs->Items(0);
  TKDNCharRun *t2 = runs->Items(1);
  EXPECT_TRUE(t1->CanCombine(t2));
  EXPECT_TRUE(h1->CanCombine(h2));
  EXPECT_FALSE(h2->CanCombine(h3));
  EXPECT_FALSE(t2->CanCombine(h1));
  EXPECT_FALSE(tab->CanCombine(tab));
  EXPECT_TRUE(t2->CanCombineLeft(t1));
  EXPECT_TRUE(t1->CanCombineRight(t2));
  // Without an argument the run looks at its neighbour in the list; the first run has none to its
  // left.
  EXPECT_FALSE(t1->CanCombineLeft());

  auto ins = std::make_unique<TKDNRevisionData>();
  ins->FRevType = artInsert;
  // Built, then moved in: an assignment from a literal makes the optimizer warn of an overlap
  // that cannot happen.
  ins->FAuthor = String(u"A");
  t1->AddRevision(ins->Clone());
  // A change on one side alone keeps the runs apart, as joining them would spread it to text it
  // does not cover.
  EXPECT_FALSE(t1->CanCombine(t2));
  t2->AddRevision(ins->Clone());
  // With a change on both sides the revisions themselves decide.
  EXPECT_EQ(t1->CanCombine(t2), t1->Revision()->CanCombine(t2->Revision()));
  EXPECT_FALSE(t2->CanCombineLeft());
}

// A simple field is one owning run followed by result runs that refer to the same field object.
TEST(CharRun, SimpleFieldResultRuns) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"a"});
  auto *field = std::make_unique<TKDNSimpleField>(u"PAGE", asftPage).release();
  // The last argument makes this run the owner. The runs below pass false, so the object is freed
  // once and not three times.
  TKDNCharRunSimpleField *owner = runs->AddSimpleField(nullptr, field, true);
  runs->AddSimpleField(nullptr, field, false)->SetText(u"1");
  runs->AddSimpleField(nullptr, field, false)->SetText(u"2");
  TKDNCharRun *after = runs->Add();
  // Skips the two result runs, which belong to the same field.
  EXPECT_EQ(owner->NextNotField(), after);
  owner->DeleteText();
  // Of five runs the two results are gone; the text before, the owner and the run after remain.
  EXPECT_EQ(runs->Count(), 3);
  EXPECT_EQ(owner->Next(), after);
  EXPECT_EQ(owner->NextNotField(), after);
  auto *unknown = std::make_unique<TKDNSimpleField>(u"XYZ abc", asftUnknown).release();
  // For a field of unknown type the run takes the field's code as its text.
  EXPECT_EQ(runs->AddSimpleField(nullptr, unknown, true)->RawText(), u"XYZ abc");
}

TEST(CharRun, PictureCopiesKeepTheOriginalBytes) {
  ModelTestDoc doc;
  std::string png = test::ReadFileBytes(test::DataFile("images/rgb.png"));
  TMemoryStream src;
  src.WriteBuffer(png.data(), static_cast<Int64>(png.size()));
  // Writing leaves the stream at its end, so it is wound back before the picture is read from it.
  src.SetPosition(0);
  auto runs = doc.NewRuns();
  TKDNCharRunPicture *pict = runs->AddPicture(&src, aptPNG);
  ASSERT_EQ(pict->Origdata()->Size(), static_cast<Int64>(png.size()));
  EXPECT_EQ(pict->OrigType(), aptPNG);

  // Reads a picture's kept bytes and compares them with the file. The stream is wound back before
  // reading and again after, so that the check leaves it at its start.
  auto sameBytes = [&](const TKDNCharRunPicture *p) {
    std::string got(static_cast<size_t>(p->Origdata()->Size()), '\0');
    p->Origdata()->SetPosition(0);
    p->Origdata()->ReadBuffer(got.data(), static_cast<Int64>(got.size()));
    p->Origdata()->SetPosition(0);
    return got == png;
  };
  std::unique_ptr<TKDNCharRun> clone = pict->Clone();
  ASSERT_EQ(clone->Type_(), acrtPicture);
  auto *c = static_cast<TKDNCharRunPicture *>(clone.get());
  EXPECT_EQ(c->OrigType(), aptPNG);
  EXPECT_TRUE(sameBytes(c));
  EXPECT_EQ(c->Bitmap()->PixWidth(), pict->Bitmap()->PixWidth());

  ModelTestDoc other;
  auto copies = other.NewRuns();
  // Copying into the list of another document must carry the bytes and the type along, not just
  // the decoded bitmap.
  copies->Assign(runs.get());
  ASSERT_EQ(copies->Count(), 1);
  auto *a = static_cast<TKDNCharRunPicture *>(copies->Items(0));
  EXPECT_EQ(a->OrigType(), aptPNG);
  EXPECT_TRUE(sameBytes(a));
  EXPECT_EQ(a->RawText(), u"\b");

  std::string path = ::testing::TempDir() + "runs_pict.png";
  a->SavePictToFile(Latin1ToString(path));
  // The saved file equals the source byte for byte, so the kept bytes are written and the bitmap
  // is not encoded anew.
  EXPECT_EQ(test::ReadFileBytes(path), png);
}

TEST(CharRun, GraphicRunsOwnTheirObject) {
  ModelTestDoc doc;
  auto runs = MakeRuns(doc, {u"a"});
  auto line = std::make_unique<TKDNGraphicLine>();
  // Kept for the comparisons below, as the run takes the object itself over.
  TKDNGraphicObj *obj = line.get();
  TKDNCharRunGraphic *g = runs->AddGraphic(std::move(line));
  EXPECT_EQ(g->Graphic(), obj);
  EXPECT_EQ(obj->Owner(), g);
  EXPECT_EQ(g->RawText(), u"\b");
  EXPECT_EQ(g->StartPos(), 2);
  g->SetFullWidth(true);
  std::unique_ptr<TKDNCharRun> c = g->Clone();
  auto *cg = static_cast<TKDNCharRunGraphic *>(c.get());
  ASSERT_NE(cg->Graphic(), nullptr);
  // The clone has a graphic of its own, whose owner is the clone. A shared object would be freed
  // twice.
  EXPECT_NE(cg->Graphic(), obj);
  EXPECT_EQ(cg->Graphic()->Type_(), agtLine);
  EXPECT_EQ(cg->Graphic()->Owner(), cg);
  EXPECT_TRUE(cg->FullWidth());

  // Taking the object out leaves it alive and the run gone.
  std::unique_ptr<TKDNGraphicObj> taken(obj);
  // The pointer above already counts as an owner, so the run must give the object up before it is
  // destroyed, or both would free it.
  runs->SnatchGraphic(obj);
  EXPECT_EQ(runs->Count(), 1);
  EXPECT_EQ(taken->Owner(), nullptr);
}

TEST(CharRun, GraphicCopyUsesTheTargetStores) {
  ModelTestDoc doc;
  std::string png = test::ReadFileBytes(test::DataFile("images/rgb.png"));
  TMemoryStream src;
  src.WriteBuffer(png.data(), static_cast<Int64>(png.size()));
  TKDNPicture *pict = doc.Pictures.AddPicture(&src, u"png");
  ASSERT_NE(pict, nullptr);
  auto runs = doc.NewRuns();
  TKDNCharRunGraphic *g = runs->AddGraphic(pict);
  ASSERT_EQ(g->Graphic()->Type_(), agtPicture);
  // The graphic refers to the picture in the document's store and holds no copy of it.
  EXPECT_EQ(static_cast<TKDNGraphicPicture *>(g->Graphic())->Picture(), pict);

  ModelTestDoc other;
  auto copy = other.NewRuns();
  copy->Assign(runs.get());
  auto *cg = static_cast<TKDNCharRunGraphic *>(copy->Items(0));
  ASSERT_NE(cg->Graphic(), nullptr);
  ASSERT_EQ(cg->Graphic()->Type_(), agtPicture);
  TKDNPicture *copied = static_cast<TKDNGraphicPicture *>(cg->Graphic())->Picture();
  ASSERT_NE(copied, nullptr);
  // The copied graphic points into the other document's store, which now holds one picture, so the
  // copy does not depend on the first document.
  EXPECT_EQ(copied->Owner(), &other.Pictures);
  EXPECT_EQ(other.Pictures.Count(), 1);
  EXPECT_EQ(cg->Graphic()->Owner(), cg);
}

// The markers carry the paragraph itself as their field, and get the type acrltRevision from that
// without being told.
TEST(CharRun, MoveMarkersReferToTheirParagraph) {
  TreeTestDoc doc;
  TKDNLogPara *para = AddParas(&doc.Body, {u"moved"});
  TKDNCharRuns *runs = para->Runs();
  TKDNCharRunLinked *from = runs->AddLinked(nullptr, para);
  TKDNCharRunLinked *to = runs->InsertLinked(para, 0);
  EXPECT_EQ(from->LinkedType(), acrltRevision);
  EXPECT_EQ(from->AsPara(), para);
  EXPECT_EQ(to->AsPara(), para);
  // The paragraph holds the markers, so they must not own it: deleting one would free the
  // paragraph around it.
  EXPECT_FALSE(from->OwnsField());
  EXPECT_EQ(from->AsBookmark(), nullptr);
  runs->Delete(from->Index());
  // The index is asked for at each deletion, since inserting at 0 and deleting both shift the
  // runs. The paragraph and its text survive the loss of both markers.
  runs->Delete(to->Index());
  EXPECT_EQ(para->GetPlainText(), u"moved");
}
