// Selections: text, deletion, formatting, lists, bookmarks, hyperlinks, words and cells of a range
// of the paragraph tree.
#include "model/KDNLogSelection.h"

#include <cmath>
#include <vector>

#include "foundation/KDNHTMLUtils.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogPos.h"
#include "model/KDNLogTable.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

// Separator that GetPlainText puts after a paragraph's text when another paragraph follows.
constexpr const char16_t *CRLF = u"\r\n";

// Nil both for an unassigned position and for a paragraph outside tables, so a nil result alone
// does not tell the two apart.
TKDNTableCell *CellOf(const TKDNLogPos *APos) {
  return APos->Para() ? APos->Para()->Cell() : nullptr;
}

// The item of AList that holds APara: the paragraph itself, or the table (at any depth) around it.
TKDNLogParaItem *ItemIn(TKDNLogParas *AList, TKDNLogPara *APara) {
  TKDNLogParaItem *item = APara;
  // Climbs from an item to the table whose cell holds it until the wanted list is reached. For a
  // paragraph in a cell of a top-level table, the cell's list gives the paragraph itself and the
  // top list gives the table. Running out of tables ends the loop with nil.
  while (item && item->Paras() != AList) {
    TKDNTableCell *cell = item->Paras() ? item->Paras()->Cell() : nullptr;
    item = cell ? cell->Table() : nullptr;
  }
  return item;
}

// The innermost list that holds (directly or inside its tables) both paragraphs; nil when they lie
// in different trees.
TKDNLogParas *CommonList(TKDNLogPara *APara1, TKDNLogPara *APara2) {
  // Starts at the first paragraph's own list and goes outwards, so the first list that also holds
  // the second paragraph is the innermost. Two cells of one table meet in the list that holds the
  // table, where ItemIn returns that same table for both. APara1 must not be nil.
  for (TKDNLogParas *list = APara1->Paras(); list;) {
    if (ItemIn(list, APara2)) return list;
    TKDNTableCell *cell = list->Cell();
    TKDNTable *table = cell ? cell->Table() : nullptr;
    list = table ? table->Paras() : nullptr;
  }
  return nullptr;
}

// The characters lie in Unicode's private use area, so how they look depends on the font used for
// the bullet. MakeBullet turns ablsNone away before it gets here.
const char16_t *BulletText(TKDNBulletListStyle AStyle) {
  switch (AStyle) {
    case ablsDefault:
    case ablsDisc:
      return u"\uF06C";
    case ablsCircle:
      return u"\uF0A1";
    case ablsSquare:
      return u"\uF070";
    case ablsCheck:
      return u"\uF0FC";
    case ablsRight:
      return u"\uF0D8";
    case ablsNone:
      break;
  }
  return u"";
}

// Accepts nil so that the result of ParaBefore can be passed in directly.
TKDNNumbering *NumberingOf(TKDNLogPara *APara) {
  return APara && APara->PAPX() ? APara->PAPX()->GetNumbering() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TKDNLogSelection
// ---------------------------------------------------------------------------------------------

TKDNLogSelection::TKDNLogSelection(TKDNLogSelections *Parent)
    : FParent(Parent), FFirst(std::make_unique<TKDNLogPos>()), FLast(std::make_unique<TKDNLogPos>()) {}

TKDNLogSelection::~TKDNLogSelection() = default;

void TKDNLogSelection::Clear() {
  FFirst->Clear();
  FLast->Clear();
}

bool TKDNLogSelection::Valid() const {
  // The order is compared only once both ends are known to be valid. Equal ends pass, so an empty
  // selection can be valid; ends in reverse order make it invalid.
  return FFirst->Valid() && FLast->Valid() && FFirst->LessEqual(FLast.get());
}

bool TKDNLogSelection::Assigned() const {
  return FFirst->Assigned() && FLast->Assigned();
}

bool TKDNLogSelection::IsEmpty() const {
  // Only identical ends count as empty. Ends in reverse order do not, and validity is not checked
  // here.
  return !Assigned() || (FFirst->Para() == FLast->Para() && FFirst->CharPos() == FLast->CharPos());
}

void TKDNLogSelection::Assign(const TKDNLogSelection *ASelection) {
  FFirst->Assign(ASelection->FFirst.get());
  FLast->Assign(ASelection->FLast.get());
}

void TKDNLogSelection::Assign(TKDNLogPara *APara) {
  // Both ends get the same position, so this places an empty selection and does not cover the
  // paragraph. TKDNLogSelections::Add with two paragraphs covers text, because it uses AssignEnd
  // for the last one.
  FFirst->Assign(APara);
  FLast->Assign(APara);
}

void TKDNLogSelection::Assign(TKDNLogParas *AParas) {
  FFirst->Assign(AParas->First());
  FLast->Assign(AParas->Last());
}

void TKDNLogSelection::Assign(TKDNBookmark *ABookmark) {
  auto *sel = ABookmark ? dynamic_cast<TKDNFieldSelectionImpl *>(ABookmark->Selection()) : nullptr;
  // A bookmark keeps its place as paragraphs and runs, which are turned into positions here.
  // Without a first paragraph there is nothing to convert, and the selection is left cleared.
  if (!sel || !sel->FFirstPara) {
    Clear();
    return;
  }
  FFirst->Assign(sel->FFirstPara, sel->FFirstRun);
  // A bookmark that is not a range, or has no last paragraph, becomes an empty selection at its
  // start.
  if (sel->IsRange() && sel->FLastPara)
    FLast->AssignEnd(sel->FLastPara, sel->FLastRun);
  else
    FLast->Assign(FFirst.get());
}

void TKDNLogSelection::SetToBeginningOfDoc() {
  if (!FFirst->Valid()) return;
  // The list is the one that directly holds the first position's paragraph, so from inside a table
  // cell this goes to the start of that cell's text.
  TKDNLogPara *p = FFirst->Para()->Paras()->First();
  FFirst->Assign(p);
  FLast->Assign(p);
}

void TKDNLogSelection::SetToEndOfDoc() {
  if (!FFirst->Valid()) return;
  TKDNLogPara *p = FFirst->Para()->Paras()->Last();
  FFirst->AssignEnd(p);
  FLast->AssignEnd(p);
}

bool TKDNLogSelection::SamePara() const {
  return FFirst->Para() && FFirst->Para() == FLast->Para();
}

bool TKDNLogSelection::HasPara() const {
  if (IsEmpty()) return false;
  // Ends in two paragraphs are enough here, even if each is only partly selected. Within one
  // paragraph the whole text must be selected.
  if (FFirst->Para() != FLast->Para()) return true;
  return FFirst->CharPos() == 1 && FLast->CharPos() == FLast->EndOfParaPos();
}

bool TKDNLogSelection::IsEntirePara() const {
  // Unlike HasPara, this accepts an empty paragraph, where the first position is also the end
  // position.
  return SamePara() && FFirst->CharPos() == 1 && FLast->CharPos() == FLast->EndOfParaPos();
}

bool TKDNLogSelection::IsEntireParas() const {
  if (IsEmpty()) return false;
  TKDNLogParas *list = FFirst->Para()->Paras();
  // Both ends must lie directly in the same list; a range that runs from body text into a table
  // cell does not qualify.
  if (!list || list != FLast->Para()->Paras()) return false;
  return FFirst->Para() == list->First() && FFirst->CharPos() == 1 && FLast->Para() == list->Last() &&
         FLast->CharPos() == FLast->EndOfParaPos();
}

bool TKDNLogSelection::IsCells() const {
  // Looks at the first position only; the last one may lie outside the table.
  return CellOf(FFirst.get()) != nullptr;
}

bool TKDNLogSelection::IsEntireCell() const {
  TKDNTableCell *c = CellOf(FFirst.get());
  return c && c == CellOf(FLast.get()) && IsEntireParas();
}

bool TKDNLogSelection::IsRectCells() const {
  TKDNTableCell *c1 = CellOf(FFirst.get());
  TKDNTableCell *c2 = CellOf(FLast.get());
  // Anything that is not a range over several cells of one table counts as rectangular, so callers
  // that need real cells must check for them as well, as MergeCells does.
  if (!c1 || !c2 || c1 == c2 || c1->Table() != c2->Table()) return true;
  const double eps = 0.00001;
  double left = c1->FPixX1, right = c2->FPixX2;
  Integer col1 = c1->Index(), col2 = c2->Index();
  Integer row1 = c1->Row()->Index(), row2 = c2->Row()->Index();
  TKDNTable *table = c1->Table();
  // Rows may be divided differently, so edges are compared and not just indexes. Say the first row
  // has cells 0-50 and 50-100 and the second a single cell 0-100. From the first cell of each,
  // left is 0 and right is 100, but in the first row the cell at col2 ends at 50, so the result is
  // false.
  for (Integer r = row1; r <= row2; ++r) {
    TKDNTableRow *row = table->Rows()->Items(r);
    if (row->Count() == 0) return false;
    // A row may have fewer cells than the index asks for; its last cell then stands in, and the
    // edge comparison decides whether it fits.
    TKDNTableCell *a = row->Cells(std::min(col1, row->Count() - 1));
    TKDNTableCell *b = row->Cells(std::min(col2, row->Count() - 1));
    // Edges are floating-point values, hence the small tolerance instead of an exact comparison.
    if (std::fabs(a->FPixX1 - left) > eps || std::fabs(b->FPixX2 - right) > eps) return false;
  }
  return true;
}

TKDNSelectionMode TKDNLogSelection::SelectionMode() const {
  TKDNTableCell *c1 = CellOf(FFirst.get());
  TKDNTableCell *c2 = CellOf(FLast.get());
  if (!c1 || !c2) return kdsmText;
  if (c1->Table() != c2->Table()) return kdsmRows;
  return c1 == c2 ? kdsmCells : kdsmText;
}

bool TKDNLogSelection::IsText() {
  // The text is trimmed first, so a selection of nothing but blanks does not count as text.
  return Valid() && !Trim(GetPlainText()).empty();
}

TKDNRevisionData *TKDNLogSelection::IsRevision() const {
  if (!Valid()) return nullptr;
  TKDNCharRun *cr = FFirst->GetCharRun();
  if (!cr || !cr->Revision()) return nullptr;
  // The revision is reported only when the selection covers its run exactly, from StartPos to
  // EndPos. Selecting part of the run, or more than it, gives nil.
  if (FFirst->Para() != FLast->Para() || FFirst->CharPos() != cr->StartPos() || FLast->CharPos() != cr->EndPos())
    return nullptr;
  return cr->Revision();
}

Integer TKDNLogSelection::Len() const {
  if (!FFirst->Valid() || !FLast->Valid()) return 0;
  // The difference counts characters only when both ends lie in one paragraph, which is why
  // IsGraphic asks SamePara first.
  return FLast->CharPos() - FFirst->CharPos();
}

bool TKDNLogSelection::CharRuns(TKDNCharRun *&ACharRun1, TKDNCharRun *&ACharRun2) const {
  ACharRun1 = ACharRun2 = nullptr;
  if (!Valid()) return false;
  ACharRun1 = FFirst->GetCharRun();
  // The last position lies just after the selected text: positions 3 and 6 select characters 3 to
  // 5. Stepping back finds the run of the last selected character, and the copy keeps FLast where
  // it is.
  TKDNLogPos last(*FLast);
  last.MovePosPrev();
  ACharRun2 = last.GetCharRun();
  return true;
}

bool TKDNLogSelection::Hit(TKDNLogPos *APos) const {
  return FFirst->LessEqual(APos) && APos->LessEqual(FLast.get());
}

bool TKDNLogSelection::Hit(TKDNLogPara *APara, Integer ACharPos, bool ACmpEqual) const {
  TKDNLogPos pos;
  pos.Assign(APara, ACharPos);
  // With ACmpEqual both ends count as hits. Without it neither does, so a selection from 3 to 6 is
  // hit only at 4 and 5.
  if (ACmpEqual) return FFirst->LessEqual(&pos) && pos.LessEqual(FLast.get());
  return FFirst->Less(&pos) && pos.Less(FLast.get());
}

TKDNLogSelectionHit TKDNLogSelection::Hit(TKDNLogSelection *ASelection) const {
  // The result tells where ASelection lies relative to this one. For this selection at 5 to 10, 1
  // to 3 gives alshBothLess, 7 to 12 alshFirst, 2 to 7 alshLast and 2 to 20
  // alshFirstLessLastGreater. Touching ends count as hits, so 10 to 12 gives alshFirst. The
  // disjoint cases must be ruled out first, or they would fall through to the final return.
  if (FFirst->Greater(ASelection->FLast.get())) return alshBothLess;
  if (FLast->Less(ASelection->FFirst.get())) return alshBothGreater;
  bool first = Hit(ASelection->FFirst.get());
  bool last = Hit(ASelection->FLast.get());
  if (first && last) return alshFirstAndLast;
  if (first) return alshFirst;
  if (last) return alshLast;
  return alshFirstLessLastGreater;
}

bool TKDNLogSelection::LastPosIsPilcrow() const {
  if (!FFirst->Valid() || !FLast->Valid() || !FFirst->Less(FLast.get())) return false;
  // An end at the start of a paragraph means that the mark of the paragraph before it is included.
  // At the end of the list no next paragraph exists, so its very end stands for the final mark.
  return FLast->CPIsAtBOP() || FLast->IsAtEndOfParas();
}

void TKDNLogSelection::TagPilcrow() {
  if (!Valid()) return;
  TKDNLogPara *last = FLast->Para();
  // The paragraphs before the last one have their marks inside the selection. The last is set
  // separately, which also resets a flag left over from an earlier call.
  for (TKDNLogPara *p = FFirst->Para(); p && p != last; p = p->Next()) p->SetPilcrow(true);
  last->SetPilcrow(LastPosIsPilcrow());
}

String TKDNLogSelection::GetPlainText() {
  if (!Valid()) return String();
  TKDNLogPara *p1 = FFirst->Para();
  TKDNLogPara *p2 = FLast->Para();
  // AsPlainText takes the last character to include, while FLast lies one past it: a selection
  // from 3 to 6 asks for 3 to 5.
  if (p1 == p2) return p1->AsPlainText(FFirst->CharPos(), FLast->CharPos() - 1);
  String s = p1->AsPlainTextRight(FFirst->CharPos()) + CRLF;
  TKDNLogPara *p = p1->Next();
  for (; p && p != p2; p = p->Next()) s += p->GetPlainText() + CRLF;
  if (p) s += p2->AsPlainTextLeft(FLast->CharPos());
  return s;
}

void TKDNLogSelection::SetPlainText(const String &AText) {
  if (!Valid()) return;
  const Integer len = static_cast<Integer>(AText.size());
  const Integer first = FFirst->CharPos();
  const Integer oldLast = FLast->CharPos();
  TKDNLogPara *oldLastPara = FLast->Para();
  // The length change of the paragraph: replacing 3 to 6 with five characters gives 5 + 3 - 6 = 2.
  // Positions from the old end onwards move by that much. A selection over several paragraphs is
  // handled after the edit instead.
  if (FParent && SamePara()) FParent->Adjust(this, oldLast - 1, len + first - oldLast);

  std::unique_ptr<TKDNCHPX> props;
  // The formatting at the start is copied before the deletion, because the run it belongs to may
  // go with the deleted text.
  if (TKDNCHPX *chpx = FFirst->GetCHPX()) {
    props = std::make_unique<TKDNCHPX>(chpx->FCHP);
    props->Assign(chpx, nullptr);
  }

  TKDNLogParas *paras = FFirst->Para()->Paras();
  paras->DeleteText(FFirst.get(), FLast.get(), nullptr);
  FFirst->InsertText(AText);
  // The old last paragraph may no longer exist from here on. Its pointer is only compared, so do
  // not read through it.
  const bool movedPara = oldLastPara != FFirst->Para();
  // Counts on FFirst still standing before the inserted text; the new end is then its position
  // plus the length.
  FLast->Assign(FFirst->Para(), FFirst->CharPos() + len);
  if (props) FFirst->Para()->Paras()->FormatRangeUncond(props.get(), FFirst.get(), FLast.get());

  if (movedPara && FParent) {
    // The text after the old last position now follows the inserted text in the first paragraph:
    // positions of other selections there move with it (and only those).
    const Integer delta = len + first - oldLast;
    // With first at 4, the old end at 6 and five new characters, delta is 3, so a position at 9 in
    // the old last paragraph becomes 12 in the first. Positions inside the deleted part could fall
    // below 1 and are held at 1.
    for (const auto &s : *FParent) {
      if (s.get() == this) continue;
      for (TKDNLogPos *pos : {s->FFirst.get(), s->FLast.get()})
        if (pos->Para() == oldLastPara) pos->Assign(FFirst->Para(), std::max(1, pos->CharPos() + delta));
    }
  }
}

bool TKDNLogSelection::CopyContent(TKDNLogParas *AParas) {
  if (IsEmpty()) return false;
  TagPilcrow();
  TKDNLogPos last(*FLast);
  // An end at the start of a later paragraph selects nothing of that paragraph. The copy of the
  // end is pulled back to the end of the previous one, so that Clone is not asked to reach into
  // it; the selection itself stays unchanged.
  if (last.CPIsAtBOP() && last.Para() != FFirst->Para()) {
    if (TKDNLogPara *prev = last.Para()->Prev()) last.AssignEnd(prev);
  }
  FFirst->Para()->Paras()->Clone(AParas, FFirst.get(), &last);
  return true;
}

void TKDNLogSelection::Delete(TKDNRevisionData *ARevision) {
  if (Valid()) {
    TKDNTableCell *c1 = CellOf(FFirst.get());
    TKDNTableCell *c2 = CellOf(FLast.get());
    TKDNLogParas *paras = FFirst->Para()->Paras();
    // Outside tables both cells are nil and therefore equal, so this case covers body text as well
    // as text within one cell.
    if (c1 == c2 && paras == FLast->Para()->Paras()) {
      paras->DeleteText(FFirst.get(), FLast.get(), ARevision);
    } else if (c1 && c2 && c1->Table() == c2->Table()) {
      // A range over several cells of one table empties the cells and keeps the table, and
      // enforced document protection blocks it. ARevision plays no part here. Ends in any other
      // combination delete nothing, but the selection is still cleared.
      TKDNDOP *dop = paras->DOP();
      bool enforced = dop && dop->FProtection && dop->FProtection->FEnforcement;
      if (!enforced) c1->Table()->SetEmpty(c1, c2);
    }
    Clear();
    return;
  }
  // A paragraph mark selected alone.
  if (FFirst->Para() && FLast->Para() && FLast->CPIsAtPilcrow()) {
    // The paragraph and its list are fetched before Clear, which resets the positions. Clear comes
    // before the deletion so that this selection does not keep a pointer to a paragraph that is
    // gone.
    TKDNLogPara *para = FFirst->Para();
    TKDNLogParas *paras = para->Paras();
    Clear();
    paras->Delete(para->Index());
    if (paras->Count() == 0) paras->Validate();
  }
}

void TKDNLogSelection::Format(TKDNCHPX *ACHPX) {
  if (!Valid()) return;
  TKDNLogPara *p1 = FFirst->Para();
  TKDNLogPara *p2 = FLast->Para();
  if (p1 == p2) {
    p1->FormatRange(ACHPX, FFirst->CharPos(), FLast->CharPos());
    return;
  }
  // The items between the ends are taken from the list that holds both; a table there (or one that
  // holds an end) is formatted whole.
  TKDNLogParas *list = CommonList(p1, p2);
  if (!list) return;
  TKDNLogParaItem *i1 = ItemIn(list, p1);
  TKDNLogParaItem *i2 = ItemIn(list, p2);
  // The two paragraphs differ at this point, so one shared item must be a table around both, for
  // example with the ends in two of its cells.
  if (i1 == i2) {
    i1->FormatAll(ACHPX);
    return;
  }
  if (i1 == p1)
    p1->FormatRange(ACHPX, FFirst->CharPos(), p1->EndOfParaPos());
  else
    i1->FormatAll(ACHPX);
  // Valid has ensured that the first position is not after the last, so the index runs forwards;
  // neighbouring items leave nothing to do here.
  for (Integer i = i1->Index() + 1; i < i2->Index(); ++i) list->Items(i)->FormatAll(ACHPX);
  if (i2 == p2)
    p2->FormatRange(ACHPX, 1, FLast->CharPos());
  else
    i2->FormatAll(ACHPX);
}

namespace {

// The paragraphs of the selection's list from the first to the last position's item; tables are
// skipped (list numbering belongs to paragraphs).
std::vector<TKDNLogPara *> SelectedParas(TKDNLogPos *AFirst, TKDNLogPos *ALast) {
  std::vector<TKDNLogPara *> result;
  if (!AFirst->Para() || !ALast->Para()) return result;
  TKDNLogParas *list = CommonList(AFirst->Para(), ALast->Para());
  if (!list) return result;
  TKDNLogParaItem *i1 = ItemIn(list, AFirst->Para());
  TKDNLogParaItem *i2 = ItemIn(list, ALast->Para());
  // For a paragraph, a table and a paragraph the result is the two paragraphs. When both ends lie
  // in different cells of one table, the table is the only item and the result is empty, so the
  // list commands do nothing.
  for (Integer i = i1->Index(); i <= i2->Index(); ++i)
    if (auto *p = dynamic_cast<TKDNLogPara *>(list->Items(i))) result.push_back(p);
  return result;
}

// The paragraph right before the first selected one in its list, nil when that is a table or
// there is none.
TKDNLogPara *ParaBefore(TKDNLogPara *APara) {
  TKDNLogParas *list = APara->Paras();
  if (!list || APara->Index() <= 0) return nullptr;
  return dynamic_cast<TKDNLogPara *>(list->Items(APara->Index() - 1));
}

// Level ALevel of a list, created when the list is shorter.
TKDNNumbering *LevelOf(TKDNNumbering *AAnyLevel, Integer ALevel) {
  TKDNNumberingsList *list = AAnyLevel ? AAnyLevel->FNumList : nullptr;
  // A numbering that belongs to no list has no other levels to offer and is returned as it is; nil
  // gives nil.
  if (!list) return AAnyLevel;
  if (ALevel < 0) ALevel = 0;
  if (ALevel < list->Count()) return list->Items(ALevel);
  return list->Add(ALevel);
}

TKDNNumberings *DocNumberings(TKDNLogPara *APara) {
  TKDNLogParas *list = APara->Paras();
  TKDNRootData *root = list ? list->RootData() : nullptr;
  return root ? root->FNumberings : nullptr;
}

}  // namespace

void TKDNLogSelection::MakeBullet(TKDNBulletListStyle ABulletStyle) {
  if (ABulletStyle == ablsNone) return;
  std::vector<TKDNLogPara *> paras = SelectedParas(FFirst.get(), FLast.get());
  if (paras.empty()) return;
  const String text = BulletText(ABulletStyle);
  TKDNNumbering *level = nullptr;
  TKDNNumbering *prev = NumberingOf(ParaBefore(paras.front()));
  // Bullets right before the selection are continued, and the requested style is then ignored.
  // After a numbered paragraph a new bullet list is made in the same owner, at that paragraph's
  // level. Otherwise the document's own store is used.
  if (prev && prev->FStyle == anstBullet) {
    level = prev;
  } else if (prev && prev->FOwner) {
    level = LevelOf(prev->FOwner->AddNewBullet(text), prev->FLevel);
  } else if (TKDNNumberings *store = DocNumberings(paras.front())) {
    level = store->AddNewBullet(text);
  }
  if (!level) return;
  // The paragraphs share a single level object, which makes them one list.
  for (TKDNLogPara *p : paras) p->MakeNumbering(level);
}

void TKDNLogSelection::MakeNumbering(TKDNNumberingStyleType ANumberingStyle) {
  std::vector<TKDNLogPara *> paras = SelectedParas(FFirst.get(), FLast.get());
  if (paras.empty()) return;
  TKDNNumbering *level = nullptr;
  TKDNNumbering *prev = NumberingOf(ParaBefore(paras.front()));
  // A numbered list right before the selection is continued at its top level, whatever style was
  // asked for. The branch below is therefore reached only after a bullet, and it starts a new
  // list.
  if (prev && prev->FStyle != anstBullet) {
    level = LevelOf(prev, 0);
  } else if (prev && prev->FOwner) {
    level = prev->FOwner->AddNewNumbering(ANumberingStyle);
  } else if (TKDNNumberings *store = DocNumberings(paras.front())) {
    level = store->AddNewNumbering(ANumberingStyle);
  }
  if (!level) return;
  for (TKDNLogPara *p : paras) p->MakeNumbering(level);
}

void TKDNLogSelection::MakeMultilevelList(TKDNMultilevelListStyle AMultilevelStyle, Integer ALevel) {
  std::vector<TKDNLogPara *> paras = SelectedParas(FFirst.get(), FLast.get());
  if (paras.empty()) return;
  TKDNNumbering *level = nullptr;
  TKDNNumbering *prev = NumberingOf(ParaBefore(paras.front()));
  // Chosen as in MakeNumbering, but at level ALevel, which LevelOf adds when the list is too
  // short. AMultilevelStyle matters only when a new list is made.
  if (prev && prev->FStyle != anstBullet) {
    level = LevelOf(prev, ALevel);
  } else if (prev && prev->FOwner) {
    level = LevelOf(prev->FOwner->AddNewMultilevel(AMultilevelStyle), ALevel);
  } else if (TKDNNumberings *store = DocNumberings(paras.front())) {
    level = LevelOf(store->AddNewMultilevel(AMultilevelStyle), ALevel);
  }
  if (!level) return;
  for (TKDNLogPara *p : paras) p->MakeNumbering(level);
}

void TKDNLogSelection::RemoveBulletNumbering() {
  for (TKDNLogPara *p : SelectedParas(FFirst.get(), FLast.get())) p->RemoveBulletNumbering();
}

namespace {

// The numbered (not bulleted) list level of a paragraph, nil otherwise.
TKDNNumbering *NumberedLevel(TKDNLogPara *APara) {
  TKDNNumbering *n = NumberingOf(APara);
  // The comparison relies on the order of the style values: only those after anstBullet count as
  // numbered. The list is required because MoveToLevel reads it without a check.
  return n && n->FStyle > anstBullet && n->FNumList ? n : nullptr;
}

void MoveToLevel(TKDNLogPara *APara, TKDNNumbering *ALevel, Integer ANew) {
  TKDNNumberingsList *list = ALevel->FNumList;
  // Unlike LevelOf, this does not extend the list. Raising a paragraph already at the last level,
  // or lowering one at level 0, leaves it as it is.
  if (ANew < 0 || ANew >= list->Count() || ANew == ALevel->FLevel) return;
  APara->MakeNumbering(list->Items(ANew));
}

}  // namespace

void TKDNLogSelection::ChangeMultilevelListLevel(Integer ALevel) {
  for (TKDNLogPara *p : SelectedParas(FFirst.get(), FLast.get()))
    if (TKDNNumbering *n = NumberedLevel(p)) MoveToLevel(p, n, ALevel);
}

void TKDNLogSelection::IncMultilevelListLevel() {
  // Each paragraph moves from its own level, so relative depth is kept: levels 0 and 2 become 1
  // and 3 if the list has them.
  for (TKDNLogPara *p : SelectedParas(FFirst.get(), FLast.get()))
    if (TKDNNumbering *n = NumberedLevel(p)) MoveToLevel(p, n, n->FLevel + 1);
}

void TKDNLogSelection::DecMultilevelListLevel() {
  for (TKDNLogPara *p : SelectedParas(FFirst.get(), FLast.get()))
    if (TKDNNumbering *n = NumberedLevel(p)) MoveToLevel(p, n, n->FLevel - 1);
}

TKDNBookmark *TKDNLogSelection::MakeBookmark(const String &AName) {
  if (!FFirst->Valid() || !FLast->Valid()) return nullptr;
  TKDNLogPara *p = FFirst->Para();
  // An empty selection makes a bookmark at a single point.
  if (FFirst->Para() == FLast->Para() && FFirst->CharPos() == FLast->CharPos())
    return p->InsertBookmark(FFirst->CharPos(), AName);
  // A bookmark lies in one paragraph: one that would reach into the next ends at this one's end.
  Integer last = FLast->Para() == p ? FLast->CharPos() : p->EndOfParaPos();
  return p->InsertBookmark(FFirst->CharPos(), last, AName);
}

TKDNHyperlink *TKDNLogSelection::MakeHyperlink(const String &AAddress, TKDNHyperlinkType) {
  if (!FFirst->Valid() || !FLast->Valid() || !SamePara() || FFirst->CharPos() == FLast->CharPos()) return nullptr;
  TKDNLogPara *para = FFirst->Para();
  TKDNRootData *root = para->Paras() ? para->Paras()->RootData() : nullptr;
  if (!root || !root->FHyperlinks) return nullptr;
  // The type parameter is not used; the address alone decides between a URL and a bookmark link.
  TKDNHyperlink *link = root->FHyperlinks->Add(AAddress, IsURL(AAddress) ? ahtURL : ahtBookmark);
  // Only the validity of each end was checked, not their order, so the two are sorted here.
  const Integer cp1 = std::min(FFirst->CharPos(), FLast->CharPos());
  const Integer cp2 = std::max(FFirst->CharPos(), FLast->CharPos());
  TKDNCharRun *first = para->MakeInsertionPoint(cp1, false);
  TKDNCharRun *last = para->MakeInsertionPoint(cp2, true);
  if (!first || !last) return link;
  TKDNCharRuns *runs = para->Runs();
  // The indexes are read after both insertion points exist, because making the second may add a
  // run and shift the numbering.
  const Integer i1 = first->Index(), i2 = last->Index();
  for (Integer i = i1; i <= i2 && i < runs->Count(); ++i) para->UseHyperlinkStyle(runs->MakeHyperlink(link, i));
  return link;
}

void TKDNLogSelection::MergeCells() {
  if (!IsRectCells()) return;
  TKDNTableCell *c1 = CellOf(FFirst.get());
  TKDNTableCell *c2 = CellOf(FLast.get());
  // IsRectCells also returns true when there are no cells or the tables differ, so these cases
  // must be stopped here.
  if (!c1 || !c2 || c1->Table() != c2->Table()) return;
  c1->Table()->MergeCells(c1->Index(), c1->Row()->Index(), c2->Index(), c2->Row()->Index());
}

void TKDNLogSelection::SplitParas() {
  if (!FFirst->Para() || !FLast->Para()) return;
  TKDNLogParas *list = FFirst->Para()->Paras();
  if (!list || list != FLast->Para()->Paras()) return;
  TKDNLogPara *first = nullptr;
  TKDNLogPara *last = nullptr;
  const bool same = FFirst->Para() == FLast->Para();
  if (FFirst->CPIsAtBOP()) {
    // The selection starts a paragraph, so one split at its end is enough. The selected part then
    // ends just before the new paragraph; if no split was made, it ends with the last paragraph
    // itself.
    TKDNLogPara *np = list->SplitAtPos(FLast.get());
    first = FFirst->Para();
    last = np ? np->Prev() : FLast->Para();
  } else if (FLast->CPIsAtEOP()) {
    // The selection ends a paragraph, so only its start is split. Within a single paragraph the
    // new one is the whole selected part; otherwise the old last paragraph still ends it.
    TKDNLogPara *lastOwn = FLast->Para();
    TKDNLogPara *np = list->SplitAtPos(FFirst.get());
    first = np;
    last = same ? np : lastOwn;
  } else {
    // The end is split first, because splitting at the start would move the end's text to another
    // paragraph. For "abcdef" with positions 3 and 5 this gives "abcd" and "ef", then "ab", "cd"
    // and "ef". Prev is read after both splits and finds "cd", which is also the first.
    TKDNLogPara *npLast = list->SplitAtPos(FLast.get());
    TKDNLogPara *npFirst = list->SplitAtPos(FFirst.get());
    first = npFirst;
    last = npLast ? npLast->Prev() : nullptr;
  }
  if (!first || !last) return;
  FFirst->Assign(first);
  FLast->AssignEnd(last);
}

bool TKDNLogSelection::MoveWordNext() {
  if (!Valid()) return false;
  // The search begins one position past the old end. FLast stops on the word's last character and
  // is then moved one further, since the end lies after the selected text. On false the ends may
  // already have moved, so a caller that needs the old range must copy it beforehand.
  FFirst->Assign(FLast.get());
  FFirst->MovePosNext();
  if (!FFirst->MoveStartOfCharType(actNotPunctuation)) return false;
  FLast->Assign(FFirst.get());
  if (!FLast->MoveEndOfCharType(actNotPunctuation)) return false;
  FLast->MovePosNext();
  return true;
}

bool TKDNLogSelection::MoveWordPrev() {
  if (!Valid()) return false;
  // Works backwards: the end of the previous word is found first, then its start. FLast is stepped
  // past the last character even when the start was not found, and the result reports that
  // failure.
  FLast->Assign(FFirst.get());
  FLast->MovePosPrev();
  if (!FLast->MoveEndOfCharType(actNotPunctuation)) return false;
  FFirst->Assign(FLast.get());
  bool ok = FFirst->MoveStartOfCharType(actNotPunctuation);
  FLast->MovePosNext();
  return ok;
}

bool TKDNLogSelection::SelectWordAtFirstPos(bool AInsideWord) {
  if (!FFirst->Valid()) return false;
  Integer cp1 = 0, cp2 = 0;
  TKDNLogPara *para = FFirst->Para();
  if (!para->WordAtPos(FFirst->CharPos(), cp1, cp2)) return false;
  if (!AInsideWord) {
    FFirst->Assign(para, cp1);
    // WordAtPos gives the first and last characters of the word, so the end position is one
    // further: a word at 4 to 7 is selected with positions 4 and 8.
    FLast->Assign(para, cp2 + 1);
    return true;
  }
  // At or before the word's first character the position does not count as inside the word.
  if (FFirst->CharPos() <= cp1) return false;
  FFirst->Assign(para, cp1);
  FLast->Assign(para, cp2);
  return true;
}

bool TKDNLogSelection::SelectHyperlinkAtFirstPos() {
  if (!FFirst->Valid()) return false;
  auto *cr = dynamic_cast<TKDNCharRunHyperlink *>(FFirst->GetCharRun());
  if (!cr || !cr->Hyperlink()) return false;
  TKDNCharRuns *runs = cr->Parent();
  Integer i1 = cr->Index(), i2 = cr->Index();
  // One link may be spread over several neighbouring runs. They are joined by the link object and
  // not by its address, so two separate links to the same place stay apart.
  auto same = [&](Integer i) {
    auto *h = dynamic_cast<TKDNCharRunHyperlink *>(runs->Items(i));
    return h && h->Hyperlink() == cr->Hyperlink();
  };
  while (i1 > 0 && same(i1 - 1)) --i1;
  while (i2 + 1 < runs->Count() && same(i2 + 1)) ++i2;
  TKDNLogPara *para = FFirst->Para();
  FFirst->Assign(para, runs->Items(i1));
  FLast->AssignEnd(para, runs->Items(i2));
  return true;
}

bool TKDNLogSelection::IterateCharRuns(const TKDNCharRunIterEvent &AProc) {
  if (!Valid()) return false;
  TKDNCharRun *cr = FFirst->GetCharRun();
  TKDNCharRun *lastCR = FLast->GetCharRun();
  if (!cr || !lastCR) return false;
  TKDNLogPara *para = FFirst->Para();
  bool cont = false;
  while (cr) {
    // The flag is reset before each call, so the callback must set it to true every time to go on.
    // The value from the last call is the result: true means that nothing stopped the walk.
    cont = false;
    AProc(cr, cont);
    if (!cont || cr == lastCR) break;
    TKDNCharRun *next = para->Runs()->Next(cr);
    // Paragraphs without runs are skipped; when no paragraph follows, the walk ends.
    while (!next) {
      para = para->Next();
      if (!para) break;
      next = para->CRFirst();
    }
    cr = next;
  }
  return cont;
}

// ---------------------------------------------------------------------------------------------
// TKDNLogSelections
// ---------------------------------------------------------------------------------------------

TKDNLogSelections::TKDNLogSelections() = default;

TKDNLogSelections::~TKDNLogSelections() = default;

void TKDNLogSelections::Clear() {
  TKDNObjectList<TKDNLogSelection>::Clear();
  // IsGraphic falls back to this field, so without the reset it would still report the old graphic
  // after the list is emptied.
  FGraphic = nullptr;
}

TKDNLogSelection *TKDNLogSelections::Add() {
  // The new selection gets this list as its parent, through which SetPlainText reaches the other
  // selections.
  return AddNew(std::make_unique<TKDNLogSelection>(this));
}

TKDNLogSelection *TKDNLogSelections::Add(const TKDNLogSelection *ASelection) {
  TKDNLogSelection *s = Add();
  s->Assign(ASelection);
  return s;
}

TKDNLogSelection *TKDNLogSelections::Add(TKDNLogPara *APara1, TKDNLogPara *APara2) {
  TKDNLogSelection *s = Add();
  s->FirstPos()->Assign(APara1);
  // AssignEnd makes the selection take in the whole of the second paragraph.
  s->LastPos()->AssignEnd(APara2);
  return s;
}

TKDNLogSelection *TKDNLogSelections::Add(TKDNLogPara *APara1, Integer ACharPos1, TKDNLogPara *APara2,
                                         Integer ACharPos2) {
  // Both ends are checked before the selection is listed: a refused end leaves no selection.
  TKDNLogPos first, last;
  first.Assign(APara1, ACharPos1);
  last.Assign(APara2, ACharPos2);
  TKDNLogSelection *s = Add();
  s->FirstPos()->Assign(APara1, ACharPos1);
  s->LastPos()->Assign(APara2, ACharPos2);
  return s;
}

void TKDNLogSelections::Assign(TKDNBookmarks *ABookmarks) {
  if (!ABookmarks) return;
  for (int i = 0; i < ABookmarks->Count(); ++i) {
    TKDNBookmark *b = ABookmarks->GetItems(i);
    // Bookmarks that are not ranges are skipped. The selections already in the list are kept, so
    // clear it first if they should be replaced.
    if (b && b->Selection() && b->Selection()->IsRange()) Add()->Assign(b);
  }
}

bool TKDNLogSelections::HasText() {
  for (const auto &s : *this)
    if (s->IsText()) return true;
  return false;
}

TKDNGraphicObj *TKDNLogSelections::IsGraphic() {
  if (Count() == 1) {
    TKDNLogSelection *s = First();
    // A single selection of one character whose run is a graphic takes precedence over the stored
    // graphic.
    if (s->SamePara() && s->Len() == 1) {
      if (auto *g = dynamic_cast<TKDNCharRunGraphic *>(s->FirstPos()->GetCharRun())) return g->Graphic();
    }
  }
  return FGraphic;
}

void TKDNLogSelections::Delete(TKDNRevisionData *ARevision) {
  // Goes from last to first so that, when the selections are listed in document order, removing
  // one does not shift the text of those still to be deleted.
  for (Integer i = Count() - 1; i >= 0; --i) Items(i)->Delete(ARevision);
  Clear();
}

void TKDNLogSelections::SetPlainText(const String &AText) {
  // Can go forwards because SetPlainText shifts the other selections itself. The same text goes
  // into each one.
  for (Integer i = 0; i < Count(); ++i) Items(i)->SetPlainText(AText);
}

bool TKDNLogSelections::IterateCharRuns(const TKDNCharRunIterEvent &AProc) {
  for (const auto &s : *this)
    if (!s->IterateCharRuns(AProc)) return false;
  return true;
}

bool TKDNLogSelections::SetPosToOutside(TKDNLogPos *APos) {
  if (!APos->Para() || !APos->Para()->Paras()) return false;
  TKDNLogParas *list = APos->Para()->Paras();
  TKDNLogPos listFirst(*list->GetFirstPos());
  TKDNLogPos listLast(*list->GetLastPos());
  // Each starts at the opposite end of the list, so that valid selections can only pull it towards
  // themselves. In a paragraph with positions 1 to 11, a selection from 4 to 7 gives 4, and one
  // from 1 to 7 gives 7. One from 1 to 11 leaves no room, so the result is false and APos is
  // unchanged.
  TKDNLogPos earliest(listLast);
  TKDNLogPos latest(listFirst);
  for (const auto &s : *this) {
    if (s->FirstPos()->Valid() && earliest.Greater(s->FirstPos())) earliest.Assign(s->FirstPos());
    if (s->LastPos()->Valid() && latest.Less(s->LastPos())) latest.Assign(s->LastPos());
  }
  // Room before the selections: the position goes there; else after them when there is room.
  if (earliest.Greater(&listFirst)) {
    APos->Assign(&earliest);
    return true;
  }
  if (latest.Less(&listLast)) {
    APos->Assign(&latest);
    return true;
  }
  return false;
}

void TKDNLogSelections::Adjust(TKDNLogSelection *ASelection, Integer ACharPos, Integer ADelta) {
  TKDNLogPara *para = ASelection->FirstPos()->Para();
  if (!para || ADelta == 0) return;
  for (const auto &s : *this) {
    if (s.get() == ASelection) continue;
    // Selections that reach into another paragraph are left alone, as are those that start at or
    // before ACharPos.
    if (s->FirstPos()->Para() != para || s->LastPos()->Para() != para) continue;
    if (s->FirstPos()->CharPos() <= ACharPos) continue;
    // SetPlainText calls this before it changes the text, so a new position may lie beyond the
    // current end of the paragraph. MoveRelative does no check and allows that. With ACharPos 5
    // and ADelta 2, a selection from 8 to 10 becomes 10 to 12.
    s->FirstPos()->MoveRelative(ADelta);
    s->LastPos()->MoveRelative(ADelta);
  }
}

void TKDNLogSelections::ReplacePara(TKDNLogPara *APara, TKDNLogPara *ANewPara) {
  // Character positions are carried over as they are, so the new paragraph must be long enough to
  // contain them.
  for (const auto &s : *this)
    for (TKDNLogPos *pos : {s->FirstPos(), s->LastPos()})
      if (pos->Para() == APara) pos->Assign(ANewPara, pos->CharPos());
}

}  // namespace kdn
