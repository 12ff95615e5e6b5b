// The paragraph's character formatting, tracked-change marking, list numbering, tab mapping,
// layout data, character classes, word steps, search and section look-ups.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/KDNUtils.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"

namespace kdn {

namespace {

// The level text of each bullet style (private-use characters of a symbol font).
String BulletText(TKDNBulletListStyle AStyle) {
  switch (AStyle) {
    case ablsDefault:
    case ablsDisc:
      return String(1, Char(0xF06C));
    case ablsCircle:
      return String(1, Char(0xF0A1));
    case ablsSquare:
      return String(1, Char(0xF070));
    case ablsCheck:
      return String(1, Char(0xF0FC));
    case ablsRight:
      return String(1, Char(0xF0D8));
    case ablsNone:
      // Breaks out to the empty string below, so a paragraph whose container uses this style gets
      // a level with no bullet character.
      break;
  }
  return String();
}

// Null and an empty property set both count as nothing to apply. The Uncond methods depend on
// this: they delete each run's own formatting before assigning, so an empty set would strip the
// text.
bool HasCharProps(const TKDNCHPX *ACHPX) {
  return ACHPX && ACHPX->Count() > 0;
}

// Looks for the style by its key first and by its display name second. The answer is null when
// there is no style sheet or neither look-up succeeds, and callers that pass the result straight
// to SetStyle then pass null.
TKDNParaStyle *ListParagraphStyle(TKDNRootData *ARoot) {
  if (!ARoot || !ARoot->FStyles) return nullptr;
  if (TKDNParaStyle *s = ARoot->FStyles->GetParas(u"ListParagraph")) return s;
  return dynamic_cast<TKDNParaStyle *>(ARoot->FStyles->FindByName(u"List Paragraph", astPara));
}

// The per-class test of the scans. Classes without a test answer ANoTest.
bool ClassTest(TKDNCharType AType, Char C, bool ANoTest) {
  switch (AType) {
    case actWhitespace:
      return CharIsWhitespace(C);
    case actNotWhitespace:
      return !CharIsWhitespace(C);
    case actBreak:
      return CharIsBreakingChar(C);
    case actPunctuation:
      return CharIsPunctuation(C);
    case actNotPunctuation:
      return !CharIsPunctuation(C);
    default:
      return ANoTest;
  }
}

// Formatting applied through the editor names the Latin size, bold and italic; right-to-left and
// complex-script text shows its own, so those go along where the formatting names none of its own
// (bold given to Hebrew text would not show).
void WithComplexScript(TKDNCHPX *ACHPX) {
  // The additions go into the caller's own property set, not into a copy. GetValue tells whether
  // the property is named at all and fills in its value, so an explicit "bold off" is carried over
  // as off as well.
  if (!ACHPX) return;
  bool on = false;
  if (ACHPX->GetValue(kdciBold, on) && !ACHPX->Assigned(kdciBoldCs)) ACHPX->AddBoolean(kdciBoldCs, on);
  if (ACHPX->GetValue(kdciItalic, on) && !ACHPX->Assigned(kdciItalicCs)) ACHPX->AddBoolean(kdciItalicCs, on);
  double size = 0;
  if (ACHPX->GetValue(kdciSize, size) && !ACHPX->Assigned(kdciSizeCs)) ACHPX->AddFloat(kdciSizeCs, size);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Character formatting
// ---------------------------------------------------------------------------------------------

void TKDNLogPara::ApplyFormat(TKDNCHPX *ACHPX, Integer ACharPos1, Integer ACharPos2) {
  // Has to run before any merge so that the complex-script twins reach the runs together with the
  // Latin properties.
  WithComplexScript(ACHPX);
  if (ACharPos1 == ACharPos2) {
    // Formatting for the text about to be typed: an empty run carrying the merged properties.
    TKDNCharRun *at = MakeInsertionPoint(ACharPos1, true);
    TKDNCharRun *cr = FCharRuns->Insert(at ? at->Index() + 1 : FCharRuns->Count());
    // The order matters: the empty run first takes the look of the text on its left, then ACHPX is
    // merged over it, so the new properties win and the others carry on into the typed text.
    if (at && at->CHPX()) cr->SetCHPX(at->CHPX());
    if (ACHPX) cr->AddCHPX()->Merge(ACHPX);
    cr->DeleteCHPXIfEmpty();
  } else {
    // Cutting at both ends makes whole runs of the range. With "abcdefg" in one run and positions
    // 3 and 6, the runs become "ab", "cde" and "fg"; false asks for the part that starts at 3,
    // true for the part that ends before 6, and both are "cde". The indexes are read only after
    // both cuts, because a cut shifts the runs behind it.
    TKDNCharRun *r1 = MakeInsertionPoint(ACharPos1, false);
    TKDNCharRun *r2 = MakeInsertionPoint(ACharPos2, true);
    if (r1 && r2) {
      for (Integer i = r1->Index(); i <= r2->Index(); ++i) {
        TKDNCharRun *cr = FCharRuns->GetItems(i);
        if (ACHPX) cr->AddCHPX()->Merge(ACHPX);
        // AddCHPX gives the run a property record even if the merge leaves nothing in it, so an
        // empty one is dropped again.
        cr->DeleteCHPXIfEmpty();
      }
    }
  }
  // FireDirty reports the changed layout without dropping the search state, which Changed would do
  // as well.
  FireDirty();
}

void TKDNLogPara::FormatRange(TKDNCHPX *ACHPX, Integer ACharPos1, Integer ACharPos2) {
  CheckedTextRange(ACharPos1, ACharPos2);
  // CheckedTextRange only checks. CheckedTextPos then replaces KDN_PARA_APPEND_POS by the real
  // end, so that ApplyFormat can compare the two positions and recognise an empty range at the
  // end.
  ApplyFormat(ACHPX, CheckedTextPos(ACharPos1), CheckedTextPos(ACharPos2));
}

// Merges into what each run already has: a bold run given italic ends up bold and italic.
// FormatAllUncond replaces instead, and the same run would end up italic only.
void TKDNLogPara::FormatAll(TKDNCHPX *ACHPX) {
  if (!HasCharProps(ACHPX)) return;
  WithComplexScript(ACHPX);
  for (Integer i = 0; i < FCharRuns->Count(); ++i) {
    TKDNCharRun *cr = FCharRuns->GetItems(i);
    cr->AddCHPX()->Merge(ACHPX);
    cr->DeleteCHPXIfEmpty();
    FireDirty();
  }
  // Runs that differed only in the properties just set may now be alike, so neighbours are joined;
  // with fewer than two runs there is nothing to join.
  if (FCharRuns->Count() > 1) FCharRuns->Combine(0, FCharRuns->Count() - 1);
}

void TKDNLogPara::FormatAllUncond(TKDNCHPX *ACHPX) {
  if (!HasCharProps(ACHPX)) return;
  for (Integer i = 0; i < FCharRuns->Count(); ++i) {
    TKDNCharRun *cr = FCharRuns->GetItems(i);
    // The old record goes first so that no property missing from ACHPX survives. ACHPX is taken as
    // it stands here, without the complex-script additions that FormatAll makes.
    cr->DeleteCHPX();
    cr->AddCHPX()->Assign(ACHPX, nullptr);
  }
  FCharRuns->Combine2();
  FireDirty();
}

void TKDNLogPara::FormatRangeUncond(TKDNCHPX *ACHPX, Integer ACharPos1, Integer ACharPos2) {
  CheckedTextRange(ACharPos1, ACharPos2);
  ACharPos1 = CheckedTextPos(ACharPos1);
  ACharPos2 = CheckedTextPos(ACharPos2);
  if (!HasCharProps(ACHPX)) return;
  // Both ends must lie in a run before the first cut is made, so that giving up here leaves the
  // run list as it was.
  if (!FCharRuns->FindAbsolute(ACharPos1, true) || !FCharRuns->FindAbsolute(ACharPos2, true)) return;
  TKDNCharRun *r1 = MakeInsertionPoint(ACharPos1, false);
  TKDNCharRun *r2 = MakeInsertionPoint(ACharPos2, true);
  if (!r1 || !r2) return;
  for (Integer i = r1->Index(); i <= r2->Index(); ++i) {
    TKDNCharRun *cr = FCharRuns->GetItems(i);
    cr->DeleteCHPX();
    cr->AddCHPX()->Assign(ACHPX, nullptr);
  }
  FCharRuns->Combine2();
  FireDirty();
}

bool TKDNLogPara::FormatWord(TKDNCHPX *ACHPX, Integer ACharPos) {
  ACharPos = CheckedTextPos(ACharPos);
  Integer p1 = ACharPos;
  Integer p2 = ACharPos;
  TKDNCharRun *cr1 = nullptr;
  TKDNCharRun *cr2 = nullptr;
  if (!WordAtPos(ACharPos, p1, p2, cr1, cr2)) return false;
  // cr1 is the run in which the word begins. A caret beyond that run already has part of the word
  // before it, so the character test is needed only while the caret is still within cr1.
  if (ACharPos >= cr1->StartPos() && ACharPos <= cr1->GetLastPos()) {
    // Only a caret inside a word (after one of its characters) formats the whole word.
    if (ACharPos - 1 < cr1->StartPos() || CharIsWhitespace(cr1->CPGetChar(ACharPos - 1))) return false;
  }
  // p2 stands just after the word, and one whitespace character there is formatted along with it.
  // In "ab cd" with the caret at 2, p1 is 1 and p2 is 3; the space at 3 moves p2 to 4, so "ab " is
  // formatted. The step is taken only while p2 is short of the last position of cr2.
  if (p2 < cr2->GetLastPos() && CharIsWhitespace(cr2->CPGetChar(p2))) ++p2;
  ApplyFormat(ACHPX, p1, p2);
  return true;
}

void TKDNLogPara::ApplyRevision(TKDNRevisionData *ARevision) {
  if (!ARevision) return;
  // Each run gets a clone of its own, so ARevision stays with the caller and can be applied again
  // elsewhere.
  for (Integer i = 0; i < FCharRuns->Count(); ++i) FCharRuns->GetItems(i)->AddRevision(ARevision->Clone());
  FireDirty();
}

void TKDNLogPara::ApplyRevision(TKDNRevisionData *ARevision, Integer ACharPos1, Integer ACharPos2) {
  CheckedTextRange(ACharPos1, ACharPos2);
  ACharPos1 = CheckedTextPos(ACharPos1);
  ACharPos2 = CheckedTextPos(ACharPos2);
  // The null test comes after the position checks, so bad positions are reported even when there
  // is no revision to apply.
  if (!ARevision) return;
  TKDNCharRun *r1 = MakeInsertionPoint(ACharPos1, false);
  TKDNCharRun *r2 = MakeInsertionPoint(ACharPos2, true);
  if (!r1 || !r2) return;
  const Integer i1 = r1->Index();
  const Integer i2 = r2->Index();
  for (Integer i = i1; i <= i2; ++i) FCharRuns->GetItems(i)->AddRevision(ARevision->Clone());
  const Integer n = FCharRuns->Count();
  // The range is widened by one run on each side because the cuts at its ends may have left pieces
  // that can be joined to a neighbour, and it is then held within the list. With i1 = 2, i2 = 3
  // and six runs it covers 1 to 4; with i1 = 0, i2 = 2 and three runs it covers 0 to 2.
  if (n > 1) FCharRuns->Combine2(std::max<Integer>(i1 - 1, 0), std::min<Integer>(i2 + 1, n - 1));
  FireDirty();
}

void TKDNLogPara::CombineCharRuns() {
  FCharRuns->Combine2();
}

// ---------------------------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------------------------

void TKDNLogPara::BeginBullet() {
  TKDNRootData *root = RootData();
  TKDNPAPX *papx = AddPAPX();
  // A new bullet list is made only for a paragraph without numbering; calling this again keeps the
  // list it is in.
  if (!papx->GetNumbering() && root && root->FNumberings)
    papx->SetNumbering(root->FNumberings->AddNewBullet(BulletText(ablsDefault)));
  if (!FParas) return;
  if (FParas->AutoNumbering() == anstNone) FParas->SetAutoNumbering(anstBullet);
  // The text is written into the level record itself. Paragraphs can share one level, as
  // CheckNumbering makes them do, and all that point to this one take the new bullet.
  if (TKDNNumbering *level = papx->GetNumbering()) level->FText = BulletText(FParas->BulletStyle());
  FireDirty();
}

void TKDNLogPara::BeginNumbering(TKDNNumberingStyleType AListStyle) {
  TKDNRootData *root = RootData();
  TKDNPAPX *papx = AddPAPX();
  // The list and the list style are set together and only when the paragraph has no numbering yet,
  // so AListStyle has no effect on a paragraph that is already in a list.
  if (!papx->GetNumbering() && root && root->FNumberings) {
    papx->SetNumbering(root->FNumberings->AddNewNumbering(AListStyle));
    papx->SetStyle(ListParagraphStyle(root));
  }
  // Switches automatic numbering on only when it was off, and to decimal whatever AListStyle is; a
  // mode that is already set stays.
  if (FParas && FParas->AutoNumbering() == anstNone) FParas->SetAutoNumbering(anstDecimal);
  FireDirty();
}

void TKDNLogPara::BeginMultilevel(TKDNMultilevelListStyle AListStyle) {
  TKDNRootData *root = RootData();
  TKDNPAPX *papx = AddPAPX();
  // Works like BeginNumbering for the paragraph, but the container's automatic numbering mode is
  // not touched.
  if (!papx->GetNumbering() && root && root->FNumberings) {
    papx->SetNumbering(root->FNumberings->AddNewMultilevel(AListStyle));
    papx->SetStyle(ListParagraphStyle(root));
  }
  FireDirty();
}

void TKDNLogPara::MakeNumbering(TKDNNumbering *ANumbering) {
  TKDNPAPX *papx = AddPAPX();
  // Unlike the Begin methods, this replaces any numbering and style the paragraph already has.
  papx->SetNumbering(ANumbering);
  papx->SetStyle(ListParagraphStyle(RootData()));
  FireDirty();
}

void TKDNLogPara::ChangeMultilevelLevel(Integer ALevel) {
  TKDNNumbering *level = FPAPX ? FPAPX->GetNumbering() : nullptr;
  if (!level || !level->FNumList) return;
  // Levels count from 0 to 8, so -3 becomes 0 and 12 becomes 8. A list with fewer levels than that
  // ignores the request instead of taking its last level: level 8 of a one-level list changes
  // nothing.
  const Integer i = std::clamp<Integer>(ALevel, 0, 8);
  if (i >= level->FNumList->Count()) return;
  FPAPX->SetNumbering(level->FNumList->GetItems(i));
  FireDirty();
}

void TKDNLogPara::RemoveBulletNumbering() {
  if (FPAPX) {
    FPAPX->SetNumbering(nullptr);
    TKDNParaStyle *lp = ListParagraphStyle(RootData());
    TKDNParaStyle *style = FPAPX->GetStyle();
    // The paragraph style is dropped only if it is the list style the Begin methods set, compared
    // by id; any other style stays on the paragraph.
    if (lp && style && style->FId == lp->FId) FPAPX->SetStyle(nullptr);
  }
  FireDirty();
}

void TKDNLogPara::EndBulletNumbering() {
  // The mode belongs to the container. RemoveBulletNumbering on its own takes only this paragraph
  // out of its list and leaves the mode on.
  if (FParas) FParas->SetAutoNumbering(anstNone);
  RemoveBulletNumbering();
}

void TKDNLogPara::CheckNumbering() {
  auto numbered = [](TKDNLogPara *P) { return P && P->FPAPX && P->FPAPX->GetNumbering(); };
  TKDNLogPara *prev = Prev();
  // A paragraph with nothing before it is left alone even when the next one is numbered, and one
  // that already has numbering keeps it. Otherwise the previous paragraph is preferred as the
  // source and the next one is the fallback.
  if (!prev || numbered(this)) return;
  TKDNLogPara *src = nullptr;
  if (numbered(prev)) {
    src = prev;
  } else {
    TKDNLogPara *next = Next();
    if (numbered(next)) src = next;
  }
  if (!src) return;
  TKDNPAPX *papx = AddPAPX();
  papx->Inherit(src->FPAPX.get());
  // Set explicitly after Inherit so that this paragraph points to the same level record as its
  // source and continues that list.
  papx->SetNumbering(src->FPAPX->GetNumbering());
  FireDirty();
}

// ---------------------------------------------------------------------------------------------
// Tabs and layout data
// ---------------------------------------------------------------------------------------------

void TKDNLogPara::GetTabs(double APaperWidth, std::vector<double> &ATabs) {
  ATabs.clear();
  TKDNTabStops *tabs = GetTabStops();
  if (tabs && tabs->Count() > 0) {
    for (int i = 0; i < tabs->Count(); ++i) {
      const double p = tabs->GetItems(i)->FPosition;
      // The stops are expected in ascending order: the first one beyond the paper width ends the
      // loop, and later ones are not looked at.
      if (p > APaperWidth) break;
      ATabs.push_back(p);
    }
    return;
  }
  // Without stops of its own the paragraph gets the default grid, margin included. A default width
  // of 36 on paper 100 wide gives 0, 36 and 72.
  ATabs.push_back(0.0);
  TKDNRootData *root = RootData();
  const double w = root && root->FDOP ? root->FDOP->FTabWidth : 0.0;
  if (!(w > 0.0)) return;  // a broken default width must not loop forever
  for (double x = w; x <= APaperWidth; x += w) ATabs.push_back(x);
}

namespace {

// The stops of AStops (in order) with a level's stops (in order) over them: a stop of the level
// takes away every stop within the tolerance of it, an earlier one of its own level too, and a
// cleared stop only takes away. One walk over both.
std::vector<TKDNTabStop *> MergeTabLevel(const std::vector<TKDNTabStop *> &AStops, const TKDNTabStops *ALevel) {
  // These are pointers to the stops of the level, not copies, so the merged result is usable only
  // as long as the lists behind it live and stay unchanged.
  std::vector<TKDNTabStop *> level;
  level.reserve(static_cast<size_t>(ALevel->Count()));
  for (int k = 0; k < ALevel->Count(); ++k) level.push_back(ALevel->GetItems(k));
  auto before = [](const TKDNTabStop *A, const TKDNTabStop *B) { return A->FPosition < B->FPosition; };
  // A list copied stop by stop may stand out of order.
  if (!std::is_sorted(level.begin(), level.end(), before)) std::stable_sort(level.begin(), level.end(), before);
  std::vector<TKDNTabStop *> out;
  out.reserve(AStops.size() + level.size());
  size_t i = 0;
  // Stops at 36, 72 and 108 with a level that clears 72 and sets 90: at 72 the walk copies 36 and
  // skips 72, at 90 it adds the new stop, and the tail adds 108, giving 36, 90 and 108. Of two
  // stops of the level at one position the later listed wins, which is why the sort is stable.
  for (TKDNTabStop *t : level) {
    while (i < AStops.size() && AStops[i]->FPosition < t->FPosition - KDN_TAB_POS_TOLERANCE) out.push_back(AStops[i++]);
    while (i < AStops.size() && AStops[i]->FPosition <= t->FPosition + KDN_TAB_POS_TOLERANCE) ++i;
    while (!out.empty() && std::abs(out.back()->FPosition - t->FPosition) <= KDN_TAB_POS_TOLERANCE) out.pop_back();
    if (t->FAlignment != atsaClear) out.push_back(t);
  }
  out.insert(out.end(), AStops.begin() + static_cast<std::ptrdiff_t>(i), AStops.end());
  return out;
}

}  // namespace

TKDNTabStop *TKDNLogPara::MapTab(double AWidth, double &APixelPos, bool AFirstRow) {
  TKDNRootData *root = RootData();
  TKDNDOP *dop = root ? root->FDOP : nullptr;
  // Positions are kept in points, 72 to the inch. At 96 pixels per inch the factor is 4/3, so 36
  // points become 48 pixels.
  const double factor = (root ? root->FPPIX : 0) / 72.0;
  TKDNPAPX *papx = AddPAPX();
  TKDNTabStop *result = dop ? dop->FDefTab.get() : nullptr;
  // The fallback for the early returns: without a usable scale or default width the pen stays
  // where it is.
  APixelPos = AWidth;
  if (!(factor > 0.0)) return result;
  // The paragraph's own list must exist from here on, because it is added to the levels below and
  // its stamp is read without a null test.
  if (!papx->GetTabStops()) papx->AddTabStops(dop);
  // The stops in force: the style chain's, from its root, then the paragraph's own; each level
  // adds its stops and a cleared position takes away the stop an earlier level set there. Merged
  // once for the tabs of a paragraph while its lists stay the same.
  std::vector<const TKDNTabStops *> levels;
  // The depth bound ends a based-on loop.
  int depth = 0;
  for (const TKDNStyle *style = papx->GetStyle(); style && depth < 64; style = style->FBasedOn, ++depth)
    if (style->Type_() == astPara)
      if (const TKDNPAPX *own = static_cast<const TKDNParaStyle *>(style)->FPAPX.get())
        if (const TKDNTabStops *tabs = own->GetTabStops()) levels.push_back(tabs);
  std::reverse(levels.begin(), levels.end());
  levels.push_back(papx->GetTabStops());
  // A paragraph outside a container merges into the local scratch and keeps nothing. Inside one,
  // the paragraphs share a single stored result, so a paragraph with other lists replaces it.
  TKDNLogParas::TTabsInForce scratch;
  TKDNLogParas::TTabsInForce &inForce = FParas ? FParas->TabsInForce() : scratch;
  std::vector<std::pair<const TKDNTabStops *, uint64_t>> key;
  key.reserve(levels.size());
  // The stamp is paired with the address so that an edit of a list is noticed although the list is
  // still the same object.
  for (const TKDNTabStops *level : levels) key.emplace_back(level, level->Stamp());
  if (inForce.Key != key || key.empty()) {
    inForce.Stops.clear();
    for (const TKDNTabStops *level : levels) inForce.Stops = MergeTabLevel(inForce.Stops, level);
    inForce.Key = std::move(key);
  }
  const std::vector<TKDNTabStop *> &stops = inForce.Stops;
  // Where the row starts, from the margin: the left indent, on the first row moved by the first
  // line indent, or out by the hanging indent when no list label stands there. AWidth and the
  // result count from there.
  const double left = papx->GetStyledIndentLeft();
  const double hanging = papx->GetStyledIndentHanging();
  const bool numbered = papx->GetStyledNumbering() != nullptr;
  double rowStart = left;
  // The hanging indent is a stop of the first row, as the first tab of a hanging list reaches it:
  // it takes the place of the stops within the tolerance of it.
  TKDNTabStop *hangStop = nullptr;
  if (AFirstRow) {
    // With a left indent of 36, a hanging indent of 18, no first line indent and no label, the row
    // starts at 18 and the hanging stop stands at 36. That is 18 points from the start of the row,
    // or 24 pixels at 96 pixels per inch.
    rowStart += papx->GetStyledIndentFirstLine();
    if (!numbered && hanging > 0.0) {
      rowStart -= hanging;
      if (FParas && FParas->TempTab()) {
        // The container has one such stop and each call that needs it overwrites it, so a caller
        // must read a returned hanging stop before mapping the next tab.
        hangStop = FParas->TempTab();
        hangStop->FPosition = left;
        hangStop->FAlignment = atsaLeft;
        hangStop->FLeader = atslNone;
      }
    }
  }
  auto hidden = [&](const TKDNTabStop *t) {
    return hangStop && std::abs(t->FPosition - left) <= KDN_TAB_POS_TOLERANCE;
  };
  auto pixels = [&](const TKDNTabStop *t) { return (t->FPosition - rowStart) * factor; };
  // The first stop past AWidth: the pixels grow with the position.
  const double beyond = AWidth + 1e-4;
  auto it = std::upper_bound(stops.begin(), stops.end(), beyond,
                             [&](double v, const TKDNTabStop *t) { return v < pixels(t); });
  while (it != stops.end() && hidden(*it)) ++it;
  TKDNTabStop *next = it != stops.end() ? *it : nullptr;
  // The hanging stop is not in the merged list, so it is compared separately and wins only if it
  // is still ahead of the pen and nearer than the stop found.
  if (hangStop && pixels(hangStop) > beyond && (!next || hangStop->FPosition < next->FPosition)) next = hangStop;
  if (next) {
    APixelPos = pixels(next);
    return next;
  }
  // Past the last stop: the default stops, whole multiples of the default width from the margin
  // beyond the last stop.
  const double step = dop ? dop->FTabWidth : 0.0;
  if (!(step > 0.0)) return result;  // without a usable default width there is no next stop
  auto last = stops.rbegin();
  while (last != stops.rend() && hidden(*last)) ++last;
  double lastPos = 0.0;
  if (last != stops.rend()) lastPos = (*last)->FPosition;
  if (hangStop && (last == stops.rend() || left > lastPos)) lastPos = left;
  // The later of the last stop and the pen, both in points from the margin. The default grid goes
  // on from there, so it never leads back to a position in front of a set stop.
  const double after = std::max(lastPos, rowStart + AWidth / factor);
  // With a step of 36 and after = 60 the quotient is 1.67, so the next stop is at 72. The 1e-9
  // makes a quotient that rounding left just under 2 count as 2 and lead to 108. The loop that
  // follows moves on if the result is still not past the pen.
  double pos = (std::floor(after / step + 1e-9) + 1) * step;
  while ((pos - rowStart) * factor <= AWidth + 1e-4) pos += step;
  APixelPos = (pos - rowStart) * factor;
  // The default stop is one shared record of the document, so the place that was reached is given
  // only by APixelPos.
  return result;
}

void TKDNLogPara::SetupParaData(TKDNParaData *AParaData) {
  if (!AParaData) return;
  TKDNRootData *root = RootData();
  // The layers go on in a fixed order: document defaults, table cell style, the paragraph's own
  // properties, then those of its list level. Moving a layer changes which one is applied over the
  // others.
  AParaData->Reset(root ? root->FMasterPAP : nullptr);
  if (Cell()) ApplyCellStyle(AParaData);
  if (FPAPX) {
    AParaData->Apply(FPAPX.get());
    if (TKDNNumbering *n = FPAPX->GetStyledNumbering(); n && n->FPAPX) AParaData->Apply(n->FPAPX.get());
  }
}

// ---------------------------------------------------------------------------------------------
// Characters and words
// ---------------------------------------------------------------------------------------------

TKDNCharType TKDNLogPara::CharTypeAtPos(Integer CP) {
  CP = CheckedTextPos(CP);
  TKDNCharRun *cr = FCharRuns->FindAbsolute(CP, true);
  // The position after the last character is valid for a caret but holds no character, so it has
  // no class.
  if (!cr || CP >= EndOfParaPos() || CP < cr->StartPos() || CP > cr->GetLastPos()) return actInvalid;
  const Char c = cr->CPGetChar(CP);
  // The order decides for a character that fits several tests: whitespace comes before
  // punctuation, and punctuation before breaks. Letters, digits and the rest end up as
  // actNotPunctuation; actNotWhitespace is not returned.
  if (CharIsWhitespace(c)) return actWhitespace;
  if (CharIsPunctuation(c)) return actPunctuation;
  if (CharIsBreakingChar(c)) return actBreak;
  return actNotPunctuation;
}

// From a character of the class this goes forward to the end of its stretch; from any other it
// goes back to the nearest one of the class. ACharPos is both the start and the result.
bool TKDNLogPara::FindLastCharOfCharType(TKDNCharType ACharType, Integer &ACharPos) {
  TKDNCharRun *cr = FCharRuns->FindAbsolute(ACharPos, true);
  if (!cr || ACharPos >= EndOfParaPos()) return ACharPos > 0;
  Char c = GetChar(ACharPos);
  if (ClassTest(ACharType, c, true)) {
    while (FCharRuns->NextChar(cr, ACharPos, c) && ClassTest(ACharType, c, true)) {
    }
    // The scan has stopped on the first character outside the class, one too far. Looking for
    // whitespace from 3 in "ab  cd", it stops at 5 and the answer is 4.
    if (ACharPos > 1) --ACharPos;
  } else {
    while (FCharRuns->PrevChar(cr, ACharPos, c) && !ClassTest(ACharType, c, false)) {
    }
  }
  ACharPos = std::min(ACharPos, std::max<Integer>(EndOfParaPos(), 1));
  return ACharPos > 0;
}

// The mirror image of FindLastCharOfCharType: back to the start of the stretch when already in the
// class, otherwise forward to the next character of it.
bool TKDNLogPara::FindFirstCharOfCharType(TKDNCharType ACharType, Integer &ACharPos) {
  TKDNCharRun *cr = FCharRuns->FindAbsolute(ACharPos, true);
  if (!cr || ACharPos >= EndOfParaPos()) return false;
  Char c = GetChar(ACharPos);
  const Integer eop = EndOfParaPos();
  if (ClassTest(ACharType, c, true)) {
    while (FCharRuns->PrevChar(cr, ACharPos, c) && ClassTest(ACharType, c, true)) {
    }
    if (ACharPos < eop) ++ACharPos;
  } else {
    while (FCharRuns->NextChar(cr, ACharPos, c) && !ClassTest(ACharType, c, false)) {
    }
    if (ACharPos >= eop) return false;
  }
  if (ACharPos < 1 || ACharPos >= eop) return false;
  // The final test confirms what the scan landed on. A class without a test answers false here, so
  // it is never reported as found.
  return ClassTest(ACharType, GetChar(ACharPos), false);
}

bool TKDNLogPara::FindNextWord(Integer &CP) {
  CP = CheckedTextPos(CP);
  TKDNCharRun *cr = FCharRuns->FindAbsolute(CP, true);
  const Integer eop = EndOfParaPos();
  if (!cr || CP >= eop) return false;
  // An atom takes a single position and counts as a word of its own, so the step is one position;
  // the last run has nothing after it to go to.
  if (cr->IsAtom()) {
    if (cr->Index() + 1 >= FCharRuns->Count()) return false;
    ++CP;
    return true;
  }
  // Passes the rest of the word, then the whitespace after it: in "ab  cd" position 1 leads to 5.
  // If no word follows, CP ends at the end of the paragraph and the result is still true.
  Integer p = CP;
  while (p < eop && !CharIsWhitespace(GetChar(p))) ++p;
  while (p < eop && CharIsWhitespace(GetChar(p))) ++p;
  CP = p;
  return true;
}

bool TKDNLogPara::FindPrevWord(Integer &CP) {
  CP = CheckedTextPos(CP);
  TKDNCharRun *cr = FCharRuns->FindAbsolute(CP, true);
  if (!cr || CP <= 1) return false;
  if (cr->IsAtom() && CP < EndOfParaPos()) {
    if (cr->Index() == 0) return false;
    --CP;
    return true;
  }
  // Looks at the character before the position, whitespace first and then the word, so it lands on
  // the word's first character: in "ab  cd" position 5 leads to 1.
  Integer p = CP;
  while (p > 1 && CharIsWhitespace(GetChar(p - 1))) --p;
  while (p > 1 && !CharIsWhitespace(GetChar(p - 1))) --p;
  CP = p;
  return true;
}

bool TKDNLogPara::WordAtPos(Integer CP, Integer &P1, Integer &P2, TKDNCharRun *&CR1, TKDNCharRun *&CR2) {
  CP = CheckedTextPos(CP);
  TKDNCharRun *cr = FCharRuns->FindAbsolute(CP, true);
  if (!cr) return false;
  P1 = CP;
  P2 = CP;
  // P1 and P2 both start at CP and are moved outwards by the two searches, which also answer the
  // runs they end in. The word may therefore span several runs.
  CR1 = FCharRuns->FindBeginningOfWord(P1, cr);
  CR2 = FCharRuns->FindEndOfWord(P2, cr);
  return CR1 && CR2;
}

bool TKDNLogPara::WordAtPos(Integer CP, Integer &CP1, Integer &CP2) {
  TKDNCharRun *cr1 = nullptr;
  TKDNCharRun *cr2 = nullptr;
  return WordAtPos(CP, CP1, CP2, cr1, cr2);
}

// ---------------------------------------------------------------------------------------------
// Search
// ---------------------------------------------------------------------------------------------

void TKDNLogPara::BeginFindText(const String &AText, Integer ACharPos, TKDNFindTextOptions AOptions) {
  ACharPos = CheckedTextPos(ACharPos);
  // Replaces any search still open in this paragraph; the position has been checked by then, so a
  // bad one leaves the earlier search in place.
  FFind = std::make_unique<KDNLogParaFindData>(this);
  FFind->BeginFind(AText, ACharPos, AOptions);
}

bool TKDNLogPara::FindTextNext(Integer &ACharPos) {
  if (!FFind) {
    // Zero lies outside the 1-based positions, so it cannot be taken for a match.
    ACharPos = 0;
    return false;
  }
  return FFind->FindNext(ACharPos);
}

void TKDNLogPara::EndFindText() {
  if (!FFind) return;
  FFind->EndFind();
  FFind.reset();
}

void TKDNLogPara::InvalidateFind() {
  if (FFind) FFind->InvalidateScrText();
}

// ---------------------------------------------------------------------------------------------
// Sections and notes
// ---------------------------------------------------------------------------------------------

TKDNSEP *TKDNLogPara::FindNextSEP() {
  if (!FParas) return FSEP.get();
  // The search starts at this paragraph, so its own section record is found first. Items of other
  // types are passed over.
  for (Integer i = std::max<Integer>(Index(), 0); i < FParas->Count(); ++i) {
    TKDNLogParaItem *it = FParas->GetItems(i);
    if (it->Type_() == alptPara && static_cast<TKDNLogPara *>(it)->FSEP)
      return static_cast<TKDNLogPara *>(it)->FSEP.get();
  }
  return nullptr;
}

TKDNSEP *TKDNLogPara::FindPrevSEP() {
  if (!FParas) return FSEP.get();
  // Also starts at this paragraph, so FindNextSEP and FindPrevSEP give the same record when the
  // paragraph has one itself.
  for (Integer i = std::min<Integer>(Index(), FParas->Count() - 1); i >= 0; --i) {
    TKDNLogParaItem *it = FParas->GetItems(i);
    if (it->Type_() == alptPara && static_cast<TKDNLogPara *>(it)->FSEP)
      return static_cast<TKDNLogPara *>(it)->FSEP.get();
  }
  return nullptr;
}

TKDNCharRunFootnote *TKDNLogPara::FindNextFootnoteRef(Integer ACP, bool AEndnote) {
  ACP = CheckedTextPos(ACP);
  TKDNCharRun *cr = FCharRuns->FindAbsolute(ACP, true);
  if (!cr) return nullptr;
  auto scan = [AEndnote](TKDNCharRuns *ARuns, Integer AFrom) -> TKDNCharRunFootnote * {
    for (Integer i = AFrom; i < ARuns->Count(); ++i) {
      TKDNCharRun *r = ARuns->GetItems(i);
      if (r->Type_() == acrtFootnoteRef && static_cast<TKDNCharRunFootnote *>(r)->FIsEndnote == AEndnote)
        return static_cast<TKDNCharRunFootnote *>(r);
    }
    return nullptr;
  };
  // The run that holds ACP is included, so a reference at that very position is found again; to
  // move on, a caller has to pass a position behind it. Later paragraphs are scanned from their
  // first run.
  if (TKDNCharRunFootnote *f = scan(FCharRuns.get(), cr->Index())) return f;
  for (TKDNLogPara *p = Next(); p; p = p->Next())
    if (TKDNCharRunFootnote *f = scan(p->FCharRuns.get(), 0)) return f;
  return nullptr;
}

}  // namespace kdn
