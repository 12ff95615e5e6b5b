// Decodes the input into a sequence of edits on the run lists of a small document (three
// paragraphs' worth of runs: text, tabs, breaks, notes, markers chained across lists, hyperlinks,
// complex fields) and checks after every edit what the lists promise: run i has index i, its list
// as parent and the start position 1 + the lengths of the runs before it; marker chains are linked
// both ways and lead only to runs that are in a list; the run search and the character walks agree
// with a plain count. A broken promise traps.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "../../support/ModelTestDoc.h"
#include "../../support/TreeTestDoc.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogPos.h"
#include "model/KDNLogTable.h"
#include "rtl/Exception.h"

namespace {

using namespace kdn;

// Input bytes are replayed as edits on one of two models: three run lists that exchange runs and
// marker links, or a paragraph tree with nested tables. Reader deals out the bytes, Step and
// TreeStep take a target, an operation and its arguments from them, and the Check functions then
// walk the structure and recompute what it stores. Limits on the number of runs, paragraphs and
// tables hold back the growing edits so that the walks stay short. An exception of the library
// ends just the step that raised it, while a failed CHECK stops the process at once.
#define CHECK(c)                             \
  do {                                       \
    if (!(c)) __builtin_trap(); /* NOLINT */ \
  } while (0)

// Past the end of the input Byte goes on returning 0, so a step that runs dry halfway still
// finishes, with 0 for its remaining choices. The driving loops therefore need to test Done only
// between steps.
class Reader {
 public:
  Reader(const uint8_t *AData, size_t ASize) : FData(AData), FSize(ASize) {}
  bool Done() const { return FPos >= FSize; }
  uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
  // A number below AMax (0 when AMax is 0).
  int Below(int AMax) { return AMax <= 0 ? 0 : Byte() % AMax; }
  String Text() {
    // The array has 12 elements with its terminator, and the - 1 in the bound below keeps that
    // zero out of the text. Bytes 8, 1, 14 give a length of 8 % 6 = 2, then the indexes 1 and 14 %
    // 11 = 3, which makes "bc".
    static const Char kChars[] = u"ab c.d\tXy,-";
    int n = Below(6);
    String s;
    for (int i = 0; i < n; ++i) s += kChars[Below(static_cast<int>(std::size(kChars)) - 1)];
    return s;
  }

 private:
  const uint8_t *FData;
  size_t FSize;
  size_t FPos = 0;
};

constexpr int kLists = 3;
// Tested before an edit, not after it: a list of 63 runs still takes one more insertion, however
// many runs that brings.
constexpr int kMaxRuns = 64;

struct Doc {
  // Declared ahead of Lists, so it is built before them and destroyed after them; the lists come
  // from its NewRuns.
  test::ModelTestDoc Model;
  std::unique_ptr<TKDNCharRuns> Lists[kLists];
  Doc() {
    for (auto &l : Lists) l = Model.NewRuns();
  }
  // Compares addresses and never follows ARuns, so a caller can test a parent pointer here before
  // using it.
  bool Ours(const TKDNCharRuns *ARuns) const {
    for (const auto &l : Lists)
      if (l.get() == ARuns) return true;
    return false;
  }
};

// Positions are rebuilt from the run lengths and compared with the stored ones. Lengths 3, 0, 2
// must give the starts 1, 4, 4 and the end 6, so a run without length shares its start with the
// run behind it.
void CheckList(const Doc &ADoc, const TKDNCharRuns *ARuns) {
  Integer pos = 1;
  for (int i = 0; i < ARuns->Count(); ++i) {
    const TKDNCharRun *r = ARuns->GetItems(i);
    CHECK(r->Index() == i);
    CHECK(r->Parent() == ARuns);
    CHECK(r->StartPos() == pos);
    CHECK(ARuns->IndexOf(r) == i);
    pos += r->Len();
    if (r->Type_() == acrtLinked) {
      auto *m = static_cast<const TKDNCharRunLinked *>(r);
      CHECK(m->Len() == 0);
      // The neighbour may be in another list than this one, but it must point back, and its parent
      // must be one of the three lists before IndexOf is called through it.
      if (m->LinkedNext()) {
        CHECK(m->LinkedNext()->LinkedPrev() == m);
        CHECK(ADoc.Ours(m->LinkedNext()->Parent()));
        CHECK(m->LinkedNext()->Parent()->IndexOf(m->LinkedNext()) >= 0);
      }
      if (m->LinkedPrev()) {
        CHECK(m->LinkedPrev()->LinkedNext() == m);
        CHECK(ADoc.Ours(m->LinkedPrev()->Parent()));
        CHECK(m->LinkedPrev()->Parent()->IndexOf(m->LinkedPrev()) >= 0);
      }
    }
  }
  // An empty list must answer 0 here, not the 1 that pos starts with. The position loop below then
  // has nothing to visit, and the walks must not take a single step.
  const Integer end = ARuns->EndOfParaPos();
  CHECK(end == (ARuns->Count() > 0 ? pos : 0));
  // The search answers the run holding each position; the walks read the stored characters.
  for (Integer cp = 1; cp < end; ++cp) {
    // Several runs can start at one position. With lengths 3, 0, 2 position 4 belongs to both the
    // second and the third run, and the call with true must answer the third, which really covers
    // it. The call with false may answer an earlier run, so only its index is bounded.
    TKDNCharRun *r = ARuns->FindAbsolute(cp, true);
    CHECK(r && r->Parent() == ARuns && r->StartPos() <= cp && cp < r->EndPos());
    TKDNCharRun *loose = ARuns->FindAbsolute(cp, false);
    CHECK(loose && loose->Index() <= r->Index());
  }
  TKDNCharRun *cr = nullptr;
  Integer p = 0;
  Char c = 0;
  Integer steps = 0;
  // The walk starts from no run and position 0 and must visit each position once, which is 5 steps
  // for an end of 6. The bound inside the loop traps a walk that goes in circles, which would
  // otherwise hang.
  while (ARuns->NextChar(cr, p, c)) {
    CHECK(cr && cr->CPChar(p) == c);
    CHECK(++steps <= end);
  }
  CHECK(end == 0 || steps == end - 1);
  cr = nullptr;
  p = end;
  steps = 0;
  // The backward walk starts at the end position, again without a run. Its characters and an upper
  // bound are checked, but not an exact number of steps.
  while (ARuns->PrevChar(cr, p, c)) {
    CHECK(cr && cr->CPChar(p) == c);
    CHECK(++steps <= end);
  }
}

void CheckAll(const Doc &ADoc) {
  for (const auto &l : ADoc.Lists) CheckList(ADoc, l.get());
}

// A run of the list picked by the input, nil when the list is empty.
TKDNCharRun *PickRun(Reader &AIn, TKDNCharRuns *ARuns) {
  if (ARuns->Count() == 0) return nullptr;
  return ARuns->GetItems(AIn.Below(ARuns->Count()));
}

// Markers are gathered first so that one byte chooses among them alone. Without a marker the
// answer is null and no byte is used up.
TKDNCharRunLinked *PickLinked(Reader &AIn, TKDNCharRuns *ARuns) {
  std::vector<TKDNCharRunLinked *> v;
  for (int i = 0; i < ARuns->Count(); ++i)
    if (ARuns->GetItems(i)->Type_() == acrtLinked) v.push_back(static_cast<TKDNCharRunLinked *>(ARuns->GetItems(i)));
  return v.empty() ? nullptr : v[static_cast<size_t>(AIn.Below(static_cast<int>(v.size())))];
}

// The bytes are read in a fixed order: list, second list, operation, then arguments. Bytes 4, 2,
// 37 mean list 1, list 2 and operation 5. Both picks can be the same list, so the cases that
// cannot work with that test for it.
void Step(Doc &ADoc, Reader &AIn) {
  TKDNCharRuns *runs = ADoc.Lists[AIn.Below(kLists)].get();
  TKDNCharRuns *other = ADoc.Lists[AIn.Below(kLists)].get();
  const int op = AIn.Below(32);
  // Operations 0 to 11 insert runs or lengthen text and are dropped for a full list. The deleting
  // and combining ones after them stay available, so the list can shrink again.
  if (runs->Count() >= kMaxRuns && op < 12) return;
  switch (op) {
    case 0:
      runs->Add()->SetText(AIn.Text());
      break;
    case 1:
      // Count() + 1 as the bound lets the index be one past the last run, so inserting at the end,
      // or into an empty list, can be drawn too.
      runs->Insert(AIn.Below(runs->Count() + 1))->SetText(AIn.Text());
      break;
    case 2:
      runs->InsertTab(AIn.Below(runs->Count() + 1));
      break;
    case 3:
      runs->InsertBreak(static_cast<TKDNCharRunBreakType>(AIn.Below(2)), AIn.Below(runs->Count() + 1));
      break;
    case 4:
      runs->InsertMarker(AIn.Below(4), AIn.Below(runs->Count() + 1));
      break;
    case 5:
      if (AIn.Below(2))
        runs->InsertFootnote(AIn.Below(runs->Count() + 1));
      else
        runs->InsertEndnoteRef(AIn.Below(runs->Count() + 1));
      break;
    case 6:
      runs->InsertLinked(nullptr, AIn.Below(runs->Count() + 1), acrltBookmark);
      break;
    case 7: {
      // Continues a marker group into this or another list.
      TKDNCharRunLinked *m = PickLinked(AIn, runs);
      if (!m) break;
      // The new marker is attached behind the last one of the chain, whichever marker was picked.
      // As other may equal runs, a chain can lie in one list or cross several.
      m = m->GetLast();
      if (AIn.Below(2))
        m->AddNext(nullptr, other);
      else
        m->InsertNext(other, AIn.Below(other->Count() + 1));
      break;
    }
    case 8: {
      TKDNHyperlink *link = ADoc.Model.Hyperlinks.Add(AIn.Below(2) ? u"http://a" : u"http://b", ahtURL);
      runs->InsertHyperlink(nullptr, link, AIn.Below(runs->Count() + 1))->SetText(AIn.Text());
      break;
    }
    case 9:
      if (AIn.Below(2))
        runs->AddComplexField(AIn.Text(), u"PAGE");
      else
        runs->AddTOCItem(AIn.Text());
      break;
    case 10:
      if (TKDNCharRun *r = PickRun(AIn, runs); r && r->IsNotAtom()) r->SetText(AIn.Text());
      break;
    case 11:
      if (TKDNCharRun *r = PickRun(AIn, runs); r && r->IsNotAtom()) {
        r->Append(AIn.Text());
        // A longer run moves the start of the runs behind it, so the list is told which run grew
        // before CheckAll compares the positions.
        runs->Sync(r->Index());
      }
      break;
    case 12:
      // For a run of length 3 both arguments range from 0 to 4, so values beyond the run's
      // characters are passed as well as ones inside it.
      if (TKDNCharRun *r = PickRun(AIn, runs); r && r->IsNotAtom())
        r->DeleteChars(AIn.Below(r->Len() + 2), AIn.Below(5));
      break;
    case 13:
      if (TKDNCharRun *r = PickRun(AIn, runs); r && r->IsNotAtom() && r->Len() > 0) {
        // Below(Len()) keeps cp in front of the run's end: a run that starts at 4 with length 3 is
        // split at 4, 5 or 6. Split returns a run owned by the caller, and unless it is inserted
        // right behind r it would be destroyed at the end of this case.
        Integer cp = r->StartPos() + AIn.Below(r->Len());
        std::unique_ptr<TKDNCharRun> rest = runs->Split(r, cp);
        runs->Insert(r->Index() + 1, std::move(rest));
      }
      break;
    case 14:
      if (TKDNCharRun *r = PickRun(AIn, runs)) {
        Integer cp = r->StartPos() + AIn.Below(r->Len() + 1);
        // Here cp can also be EndPos(), where nothing has to be cut, and that is the one position
        // accepted for an atom. An atom without length has its start there and passes.
        if (cp < r->EndPos() && r->IsAtom()) break;
        runs->SplitAndInsert(r, cp);
      }
      break;
    case 15:
      runs->SplitAllAtChar(AIn.Below(2) ? u' ' : u'.');
      break;
    case 16: {
      // The bounds are drawn independently and not sorted, so a can be above b, the two can be
      // equal, and either can be Count().
      int a = AIn.Below(runs->Count() + 1);
      int b = AIn.Below(runs->Count() + 1);
      if (AIn.Below(2))
        runs->Combine(a, b);
      else
        runs->Combine2(a, b);
      break;
    }
    case 17:
      runs->Combine();
      break;
    case 18:
      if (runs->Count() > 0) runs->Combine(PickRun(AIn, runs), PickRun(AIn, runs));
      break;
    case 19:
      if (runs->Count() > 0) runs->Delete(AIn.Below(runs->Count()));
      break;
    case 20:
      // Moves one run to another list.
      if (runs->Count() > 0 && other != runs) {
        // Between the two calls r is the only owner of the run, which then belongs to no list.
        std::unique_ptr<TKDNCharRun> r = runs->Detach(AIn.Below(runs->Count()));
        other->Insert(AIn.Below(other->Count() + 1), std::move(r));
      }
      break;
    case 21:
      if (other != runs) runs->Move(AIn.Below(runs->Count() + 1), other);
      break;
    case 22:
      // Append can make the list as long as both together, so the sum is tested. The two may be
      // the same list, which makes this an assignment or an append to itself.
      if (other->Count() + runs->Count() <= kMaxRuns) {
        if (AIn.Below(2))
          runs->Assign(other);
        else
          runs->Append(other);
      }
      break;
    case 23:
      if (TKDNCharRun *r = PickRun(AIn, runs); r && r->Type_() == acrtText) {
        TKDNHyperlink *link = ADoc.Model.Hyperlinks.Add(u"http://c", ahtURL);
        runs->MakeHyperlink(link, r->Index());
      }
      break;
    case 24:
      if (TKDNCharRunLinked *m = PickLinked(AIn, runs)) {
        if (AIn.Below(2))
          runs->_DeleteLinked(m->Index());
        else
          runs->DeleteLinkedAndContent(m->Index());
      }
      break;
    case 25:
      // A clone of part of a run goes in after it.
      if (TKDNCharRun *r = PickRun(AIn, runs); r && runs->Count() < kMaxRuns) {
        // Neither end is clipped to the run. With start 4 and length 3, cp1 goes up to 7 and cp2
        // up to 10, so Clone is also asked for empty ranges and for ranges that reach past the
        // run.
        Integer cp1 = r->StartPos() + AIn.Below(r->Len() + 1);
        Integer cp2 = cp1 + AIn.Below(r->Len() + 1);
        runs->Insert(r->Index() + 1, r->Clone(cp1, cp2));
      }
      break;
    case 26: {
      // Word walks from a character.
      TKDNCharRun *r = PickRun(AIn, runs);
      if (!r || r->Len() == 0) break;
      Integer p = r->StartPos() + AIn.Below(r->Len());
      // Each walk moves p, so q keeps the starting position and p is set back to it in between.
      // The walk to the beginning of a word must not end behind q, and the walk to the end must
      // not end before it.
      Integer q = p;
      if (TKDNCharRun *b = runs->FindBeginningOfWord(p, r)) CHECK(b->Parent() == runs && p >= 1 && p <= q);
      p = q;
      if (TKDNCharRun *e = runs->FindEndOfWord(p, r)) CHECK(e->Parent() == runs && p >= q && p <= runs->EndOfParaPos());
      p = q;
      if (TKDNCharRun *s = runs->SkipSpaces(p, r)) CHECK(s->Parent() == runs && p <= runs->EndOfParaPos());
      break;
    }
    case 27:
      // Protection goes on when the draw is 0 and off for 1 to 3. It stays as set until this
      // operation is drawn again, so the edits in between run under it.
      ADoc.Model.Protect(AIn.Below(4) == 0);
      break;
    case 28:
      if (TKDNCharRun *r = PickRun(AIn, runs)) r->SetReadOnly(AIn.Below(2));
      break;
    case 29: {
      auto rev = std::make_unique<TKDNRevisionData>();
      rev->FRevType = static_cast<TKDNRevisionType>(AIn.Below(3));
      rev->FAuthor = AIn.Below(2) ? u"A" : u"B";
      // The bytes for the revision are read before a run is picked. When the list is empty, rev
      // still owns the revision and frees it.
      if (TKDNCharRun *r = PickRun(AIn, runs)) r->AddRevision(std::move(rev));
      break;
    }
    case 30:
      if (TKDNCharRun *r = PickRun(AIn, runs)) r->RemoveRevision();
      break;
    default:
      if (runs->Count() + 3 <= kMaxRuns) {
        // Runs take over what a run of their own kind holds (a marker never takes text).
        TKDNCharRun *r = PickRun(AIn, runs);
        TKDNCharRun *src = PickRun(AIn, other);
        // Both picks can give the same run when runs and other are one list, so assigning a run to
        // itself is covered too.
        if (r && src && r->Type_() == src->Type_()) r->Assign(src);
      }
      break;
  }
}

// ---- The paragraph tree: paragraphs, tables, nested tables and positions ----

struct Tree {
  test::TreeTestDoc T;
  // Its initialiser takes an address inside T, so T has to stay declared before it: members are
  // built in the order of declaration.
  TKDNCHPX Bold{&T.Model.MasterCHP};
  Tree() { Bold.SetBold(true); }
};

void CheckParas(TKDNLogParas *AParas, int ADepth);

void CheckPara(TKDNLogPara *APara, TKDNLogParas *AParas) {
  CHECK(APara->Paras() == AParas);
  TKDNCharRuns *runs = APara->Runs();
  Integer pos = 1;
  Integer len = 0;
  for (int i = 0; i < runs->Count(); ++i) {
    const TKDNCharRun *r = runs->GetItems(i);
    CHECK(r->Index() == i && r->Parent() == runs && r->StartPos() == pos);
    pos += r->Len();
    len += r->Len();
  }
  CHECK(APara->EndOfParaPos() == (runs->Count() > 0 ? pos : 0));
  // The text must have one character for each position the runs take up, so runs without length
  // must add nothing to it.
  CHECK(static_cast<Integer>(APara->GetText().size()) == len);
  for (Integer cp = 1; cp < APara->EndOfParaPos(); ++cp) {
    TKDNCharRun *r = runs->FindAbsolute(cp, true);
    CHECK(r && r->StartPos() <= cp && cp < r->EndPos());
  }
}

void CheckParas(TKDNLogParas *AParas, int ADepth) {
  // A list that contained itself through a table would recurse without end; the bound turns that
  // into a trap.
  CHECK(ADepth < 16);
  for (int i = 0; i < AParas->Count(); ++i) {
    TKDNLogParaItem *item = AParas->GetItems(i);
    CHECK(item->Index() == i && item->Paras() == AParas);
    if (item->Type_() == alptPara) {
      CheckPara(static_cast<TKDNLogPara *>(item), AParas);
      continue;
    }
    auto *table = static_cast<TKDNTable *>(item);
    for (int r = 0; r < table->Count(); ++r) {
      TKDNTableRow *row = table->GetRows(r);
      CHECK(row->Index() == r && row->Table() == table);
      for (int c = 0; c < row->Count(); ++c) {
        TKDNTableCell *cell = row->GetCells(c);
        CHECK(cell->Index() == c && cell->Row() == row);
        // Ownership is checked from below as well as from above: item to list, row to table, cell
        // to row, and here the cell's own list back to the cell.
        CHECK(cell->Paras()->Cell() == cell);
        CheckParas(cell->Paras(), ADepth + 1);
      }
    }
  }
}

// After Validate every list, recursively, holds a paragraph and every paragraph a run.
void CheckValid(TKDNLogParas *AParas) {
  // This is not part of CheckParas, which accepts empty lists and paragraphs without runs, because
  // edits may leave those behind until Validate is called.
  CHECK(AParas->Count() > 0);
  for (int i = 0; i < AParas->Count(); ++i) {
    TKDNLogParaItem *item = AParas->GetItems(i);
    if (item->Type_() == alptPara) {
      CHECK(static_cast<TKDNLogPara *>(item)->Count() > 0);
      continue;
    }
    auto *table = static_cast<TKDNTable *>(item);
    for (int r = 0; r < table->Count(); ++r)
      for (int c = 0; c < table->GetRows(r)->Count(); ++c) CheckValid(table->GetRows(r)->GetCells(c)->Paras());
  }
}

// Paragraphs come out in document order, with those in a table's cells before the item that
// follows the table, and an outer table before the tables nested in it. An edit can free what the
// pointers lead to, so the vectors are filled again for each use.
void Collect(TKDNLogParas *AParas, std::vector<TKDNLogPara *> &AOut, std::vector<TKDNTable *> &ATables) {
  for (int i = 0; i < AParas->Count(); ++i) {
    TKDNLogParaItem *item = AParas->GetItems(i);
    if (item->Type_() == alptPara) {
      AOut.push_back(static_cast<TKDNLogPara *>(item));
      continue;
    }
    auto *table = static_cast<TKDNTable *>(item);
    ATables.push_back(table);
    for (int r = 0; r < table->Count(); ++r)
      for (int c = 0; c < table->GetRows(r)->Count(); ++c)
        Collect(table->GetRows(r)->GetCells(c)->Paras(), AOut, ATables);
  }
}

// A position in the paragraph, from 1 to one past its end.
Integer PickPos(Reader &AIn, TKDNLogPara *APara) {
  // An end position of 6 gives 1 to 7. A paragraph without runs reports 0, which is raised to 1
  // and gives 1 or 2.
  return 1 + AIn.Below(std::max<Integer>(APara->EndOfParaPos(), 1) + 1);
}

void CheckPos(TKDNLogPos &APos, Tree &ATree) {
  if (!APos.Assigned()) return;
  // The position's paragraph is looked up by address among those now in the tree before it is
  // asked for its end, so a pointer to a removed paragraph traps here instead of being followed.
  std::vector<TKDNLogPara *> paras;
  std::vector<TKDNTable *> tables;
  Collect(&ATree.T.Body, paras, tables);
  CHECK(std::find(paras.begin(), paras.end(), APos.Para()) != paras.end());
  // From the first position to the pilcrow position, one past the end.
  CHECK(APos.CharPos() >= 1 && APos.CharPos() <= APos.Para()->EndOfParaPos() + 1);
}

// The paragraph is chosen first, then the operation, then its arguments. Drawn numbers 22 and 23
// both reach the default case, so inserting a new paragraph has two of the 24 values.
void TreeStep(Tree &ATree, Reader &AIn) {
  std::vector<TKDNLogPara *> paras;
  std::vector<TKDNTable *> tables;
  Collect(&ATree.T.Body, paras, tables);
  if (paras.empty()) {
    // No byte is read on this path, so the loop in RunTree advances only because Validate leaves
    // the body with a paragraph for the next step to pick.
    ATree.T.Body.Validate();
    return;
  }
  TKDNLogPara *para = paras[static_cast<size_t>(AIn.Below(static_cast<int>(paras.size())))];
  TKDNLogParas *list = para->Paras();
  const int op = AIn.Below(24);
  // Measured before the edit, over the whole tree and the runs of the chosen paragraph. It
  // switches off the operations that add content, while deleting, merging, formatting and moving
  // go on; copying lists into each other could otherwise grow the tree at every step.
  const bool big = paras.size() > 40 || tables.size() > 8 || para->Count() > 40;
  switch (op) {
    case 0:
      if (!big) para->InsertText(AIn.Text(), PickPos(AIn, para));
      break;
    case 1:
      if (!big) para->InsertTab(PickPos(AIn, para));
      break;
    case 2:
      if (!big) para->InsertBreak(static_cast<TKDNCharRunBreakType>(AIn.Below(2)), PickPos(AIn, para));
      break;
    case 3: {
      // The two positions come in any order and are sorted in the calls below. Equal ones make an
      // empty range, and either can lie one past the end.
      Integer a = PickPos(AIn, para);
      Integer b = PickPos(AIn, para);
      if (AIn.Below(2)) {
        TKDNRevisionData rev;
        rev.FRevType = artDelete;
        rev.FAuthor = u"A";
        rev.FId = AIn.Below(2) ? -1 : 1;
        para->DeleteText(std::min(a, b), std::max(a, b), &rev);
      } else {
        para->DeleteText(std::min(a, b), std::max(a, b));
      }
      break;
    }
    case 4:
      if (!big) {
        TKDNLogPos pos;
        pos.Assign(para, PickPos(AIn, para));
        list->SplitAtPos(&pos);
      }
      break;
    case 5:
      list->MergeNext(AIn.Below(list->Count()));
      break;
    case 6: {
      // A range from this paragraph to a later one of the same list, tracked or not.
      TKDNLogPara *last = list->GetItems(list->Count() - 1)->Type_() == alptPara ? list->Last() : para;
      if (!last || last->Index() < para->Index()) break;
      TKDNLogPos p1;
      TKDNLogPos p2;
      p1.Assign(para, PickPos(AIn, para));
      p2.Assign(last, PickPos(AIn, last));
      if (AIn.Below(2)) {
        TKDNRevisionData rev;
        rev.FRevType = artDelete;
        list->DeleteText(&p1, &p2, &rev);
      } else {
        list->DeleteText(&p1, &p2, nullptr);
      }
      break;
    }
    case 7:
      if (!big) test::AddTable(list, 1 + AIn.Below(3), 1 + AIn.Below(3), u"t");
      break;
    case 8:
      if (!tables.empty()) {
        TKDNTable *t = tables[static_cast<size_t>(AIn.Below(static_cast<int>(tables.size())))];
        // Earlier edits can leave a table without rows or a row without cells. Below answers 0 for
        // an empty range, so without these tests a row or cell that does not exist would be asked
        // for.
        if (t->Count() == 0 || t->GetRows(0)->Count() == 0) break;
        TKDNTableRow *row = t->GetRows(AIn.Below(t->Count()));
        if (row->Count() == 0) break;
        TKDNTableCell *cell = row->GetCells(AIn.Below(row->Count()));
        switch (AIn.Below(4)) {
          case 0:
            if (!big) t->InsertRow(cell, AIn.Below(2));
            break;
          case 1:
            if (!big) t->InsertCol(cell, AIn.Below(2));
            break;
          case 2:
            t->DeleteRow(cell);
            break;
          default:
            t->DeleteCol(cell, AIn.Below(2));
            break;
        }
      }
      break;
    case 9:
      // A table nested in a cell.
      if (!big && !tables.empty()) {
        TKDNTable *t = tables[static_cast<size_t>(AIn.Below(static_cast<int>(tables.size())))];
        if (t->Count() > 0 && t->GetRows(0)->Count() > 0)
          test::AddTable(t->GetRows(0)->GetCells(0)->Paras(), 2, 2, u"n");
      }
      break;
    case 10:
      if (!big) para->Clone(list);
      break;
    case 11:
      if (!big) {
        // Copies of the body or a cell's list into another list.
        TKDNLogPara *dest = paras[static_cast<size_t>(AIn.Below(static_cast<int>(paras.size())))];
        // Two paragraphs of one list would make source and target the same list, so lists are
        // compared here, not paragraphs.
        if (dest->Paras() == list || dest->Paras()->Level() < list->Level()) break;
        if (AIn.Below(2))
          dest->Paras()->Assign(list, true);
        else
          dest->Paras()->Append(list);
      }
      break;
    case 12: {
      Integer a = PickPos(AIn, para);
      Integer b = PickPos(AIn, para);
      para->FormatRange(&ATree.Bold, std::min(a, b), std::max(a, b));
      break;
    }
    case 13: {
      TKDNLogPos pos;
      pos.Assign(para, PickPos(AIn, para));
      pos.SetWithinLimits();
      // Up to five moves follow one another, each from where the last one stopped. The position is
      // checked after each move, since a later move could otherwise hide a stray one.
      for (int i = AIn.Below(6); i > 0; --i) {
        switch (AIn.Below(8)) {
          case 0:
            pos.MoveCharNext();
            break;
          case 1:
            pos.MoveCharPrev();
            break;
          case 2:
            pos.MoveWordNext();
            break;
          case 3:
            pos.MoveWordPrev();
            break;
          case 4:
            pos.MoveParaNext();
            break;
          case 5:
            pos.MoveParaPrev();
            break;
          case 6:
            pos.MoveCellNext();
            break;
          default:
            pos.MoveCellPrev();
            break;
        }
        CheckPos(pos, ATree);
      }
      break;
    }
    case 14:
      ATree.T.Body.Validate();
      CheckValid(&ATree.T.Body);
      break;
    case 15:
      if (!big) para->AppendPlainText(AIn.Text());
      break;
    case 16:
      if (!big) {
        TKDNLogPara *src = paras[static_cast<size_t>(AIn.Below(static_cast<int>(paras.size())))];
        // Source and target would be the same run list, read and extended at once, so a paragraph
        // is not inserted into itself.
        if (src == para) break;
        Integer a = PickPos(AIn, src);
        Integer b = PickPos(AIn, src);
        para->Insert(PickPos(AIn, para), src, std::min(a, b), std::max(a, b));
      }
      break;
    case 17:
      if (!big) {
        TKDNLogPos pos;
        pos.Assign(para, PickPos(AIn, para));
        list->InsertPageBreak(&pos);
      }
      break;
    case 18:
      para->CombineCharRuns();
      break;
    case 19:
      ATree.T.Model.Protect(AIn.Below(4) == 0);
      break;
    case 20:
      if (para->Count() > 0) para->GetItems(AIn.Below(para->Count()))->SetReadOnly(AIn.Below(2));
      break;
    case 21:
      if (!big) {
        TKDNLogPos pos;
        pos.Assign(para, PickPos(AIn, para));
        pos.SetWithinLimits();
        pos.InsertText(AIn.Text());
      }
      break;
    default:
      if (!big) list->Insert(AIn.Below(list->Count() + 1))->SetPlainText(AIn.Text());
      break;
  }
}

// An exception ends one step only, and CheckParas runs after it just as after a completed step, so
// a refused edit must also leave the tree consistent.
void RunTree(Reader &AIn) {
  Tree tree;
  test::AddParas(&tree.T.Body, {u"one two", u"x.y"});
  while (!AIn.Done()) {
    try {
      TreeStep(tree, AIn);
    } catch (const kdn::Exception &) {
    }
    CheckParas(&tree.T.Body, 0);
  }
  // This stands outside the try block, so an exception raised while the final tree is put in order
  // is not swallowed.
  tree.T.Body.Validate();
  CheckValid(&tree.T.Body);
  CheckParas(&tree.T.Body, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 4096) return 0;
  // A first byte with the high bit set edits a paragraph tree; any other input edits run lists.
  if (size > 0 && (data[0] & 0x80)) {
    // The first byte has served as the switch and is left out of the edits. In the other mode it
    // stays in the input and picks the first list: 0x04 picks list 4 % 3 = 1.
    Reader tree(data + 1, size - 1);
    RunTree(tree);
    return 0;
  }
  Reader in(data, size);
  Doc doc;
  // Two lists start with content and the third stays empty, so edits can meet an empty list from
  // the first step on.
  doc.Lists[0]->Add()->SetText(u"one two");
  doc.Lists[1]->AddTab();
  doc.Lists[1]->Add()->SetText(u"x.y");
  while (!in.Done()) {
    try {
      Step(doc, in);
    } catch (const kdn::Exception &) {
      // Refusals are answers; the lists must still hold.
    }
    // All three lists are walked even if the step named one, because moving runs and linking
    // markers can change another list.
    CheckAll(doc);
  }
  return 0;
}
