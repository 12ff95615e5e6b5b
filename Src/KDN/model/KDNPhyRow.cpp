/*
 * Rows of laid-out text and the lists that hold and search them. A row stores no text: it points
 * at its first and last character run, with a 1-based position in each, and works out its length
 * and text by walking the run list, so those runs must outlive it. One list type owns its rows and
 * finds them by text position or by point; the other borrows rows from such lists to search them
 * by height. The searches are binary and rely on rows being in ascending order.
 */
#include "model/KDNPhyRow.h"

#include <algorithm>
#include <cmath>

#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

// The run after ARun in its list; nullptr at the end or for a run outside a list.
TKDNCharRun *NextRun(const TKDNCharRun *ARun) {
  TKDNCharRuns *runs = ARun->FParent;
  if (runs == nullptr) return nullptr;
  int i = ARun->Index() + 1;
  // i is 0 when Index() gives -1, and without the i > 0 test the walk would restart at the list's
  // first run.
  return i > 0 && i < runs->Count() ? runs->GetItems(i) : nullptr;
}

}  // namespace

// ---- TKDNPhyRow ----

void TKDNPhyRow::Assign(const TKDNPhyRow *ARow) {
  // FY, FColX and FBreakCharExtra are not copied, so the target keeps its own place and space
  // stretching. The run pointers are shared with ARow.
  FWidth = ARow->FWidth;
  FAscent = ARow->FAscent;
  FDescent = ARow->FDescent;
  FLineHeight = ARow->FLineHeight;
  FCR1 = ARow->FCR1;
  FCR2 = ARow->FCR2;
  FCRPos1 = ARow->FCRPos1;
  FCRPos2 = ARow->FCRPos2;
  FLogPos1 = ARow->FLogPos1;
  FFlags = ARow->FFlags;
}

Integer TKDNPhyRow::FirstPos() const {
  return FCR1 == nullptr ? 0 : FCR1->StartPos() + FCRPos1 - 1;
}

// One past the last character: with StartPos() 10 and positions 3 to 5, FirstPos() is 12 and
// LastPos() is 15, three characters.
Integer TKDNPhyRow::LastPos() const {
  return FCR2 == nullptr ? 0 : FCR2->StartPos() + FCRPos2;
}

Integer TKDNPhyRow::Len() const {
  if (Empty()) return 0;
  if (SameCR()) return FCRPos2 - FCRPos1 + 1;
  // Runs of 10, 4 and 8 characters, from position 7 of the first to position 3 of the last, give 4
  // + 4 + 3 = 11.
  Integer len = FCR1->Len() - FCRPos1 + 1;
  // The runs strictly between the two ends count whole; a last run that is not found after the
  // first (a row left over from an older layout) stops the walk at the end of the list.
  TKDNCharRun *cr = NextRun(FCR1);
  for (; cr != nullptr && cr != FCR2; cr = NextRun(cr)) len += cr->Len();
  if (cr == FCR2) len += FCRPos2;
  return len;
}

String TKDNPhyRow::PlainText() const {
  if (Empty()) return String();
  if (SameCR()) return Copy(FCR1->GetText(), FCRPos1, FCRPos2 - FCRPos1 + 1);
  String text = Copy(FCR1->GetText(), FCRPos1);
  TKDNCharRun *cr = NextRun(FCR1);
  for (; cr != nullptr && cr != FCR2; cr = NextRun(cr)) text += cr->GetText();
  if (cr == FCR2) text += Copy(FCR2->GetText(), 1, FCRPos2);
  return text;
}

void TKDNPhyRow::CollectBreakChars(float AWidth) {
  // Spaces at the end of the row are trimmed first, so they take no share of the slack.
  const String text = TrimRight(PlainText());
  CollectBreakChars(AWidth, static_cast<Integer>(std::count(text.begin(), text.end(), u' ')));
}

void TKDNPhyRow::CollectBreakChars(float AWidth, Integer ASpaces) {
  FBreakCharExtra = 0;
  // A row without room to fill (or a zero width), without spaces, or already wider than AWidth
  // gets nothing.
  if (!(AWidth > 0) || ASpaces <= 0) return;
  // A row 188 wide in a width of 200 with 4 spaces gets 3 extra per space.
  const float slack = AWidth - FWidth;
  if (slack > 0) FBreakCharExtra = slack / static_cast<float>(ASpaces);
}

void TKDNPhyRow::SetIsPageBreak(bool AValue) {
  if (AValue)
    FFlags.Include(aprfPageBreak);
  else
    FFlags.Exclude(aprfPageBreak);
}

// ---- TKDNPhyRows ----

TKDNPhyRows::TKDNPhyRows() : FParaData(std::make_unique<TKDNParaData>()) {}

TKDNPhyRows::~TKDNPhyRows() = default;

void TKDNPhyRows::Clear() {
  TKDNObjectList<TKDNPhyRow>::Clear();
  FWidth = 0;
  FHeight = 0;
}

TKDNPhyRow *TKDNPhyRows::Add() {
  return AddNew(std::make_unique<TKDNPhyRow>());
}

void TKDNPhyRows::Replace(int Index, std::unique_ptr<TKDNPhyRow> ARow) {
  // Deleting first leaves the list one shorter, so replacing the last row inserts at the end.
  Delete(Index);
  Insert(Index, std::move(ARow));
}

float TKDNPhyRows::GetY1() const {
  return Count() == 0 ? 0.0f : First()->Y1();
}

void TKDNPhyRows::OffsetRows(float ADelta) {
  for (const auto &row : *this) row->FY += ADelta;
}

void TKDNPhyRows::ClearColX(int AStartRow) {
  for (int i = std::max(AStartRow, 0); i < Count(); ++i) Items(i)->FColX = 0;
}

// Only sets flags: after rows are added or removed, ClearFirstLast has to run first or old marks
// stay. A single row gets both.
void TKDNPhyRows::SetFirstLast() {
  if (Count() == 0) return;
  First()->FFlags.Include(aprfFirst);
  Last()->FFlags.Include(aprfLast);
}

void TKDNPhyRows::ClearFirstLast() {
  for (const auto &row : *this) row->FFlags.Exclude(aprfFirst).Exclude(aprfLast);
}

void TKDNPhyRows::UpdateArea() {
  // Looks at the last row alone, so it has to be called after each row is added and measured. The
  // width never shrinks here; Clear resets it.
  if (Count() > 0) FWidth = std::max(FWidth, static_cast<double>(Last()->FWidth));
}

int TKDNPhyRows::FindRow(Integer Pos) const {
  // The last row is left out so that mid + 1 is a valid index. With starts 0, 10 and 25, position
  // 12 gives row 1.
  int lo = 0, hi = Count() - 2;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    if (Pos < Items(mid)->FLogPos1)
      hi = mid - 1;
    else if (Pos >= Items(mid + 1)->FLogPos1)
      lo = mid + 1;
    else
      return mid;
  }
  if (Count() == 0) return -1;
  const TKDNPhyRow *last = Last();
  // The end position itself belongs to the last row: starting at 25 with length 5 it takes 30,
  // while 31 gives -1.
  if (last->FLogPos1 <= Pos && Pos <= last->FLogPos1 + last->Len()) return Count() - 1;
  return -1;
}

int TKDNPhyRows::Find(double AX, double AY, double &ABestH, int &ABest) const {
  return Find(0, Count() - 1, AX, AY, ABestH, ABest);
}

int TKDNPhyRows::Find(int AFirst, int ALast, double AX, double AY, double &ABestH, int &ABest) const {
  AFirst = std::max(AFirst, 0);
  ALast = std::min(ALast, Count() - 1);
  int mid = -1;
  while (AFirst <= ALast) {
    mid = (AFirst + ALast) / 2;
    const TKDNPhyRow *row = Items(mid);
    bool inX = row->FColX <= AX && AX <= row->FColX + row->FWidth;
    if (inX && row->Y1() <= AY && AY <= row->Y2()) return mid;
    // Rows to the side (another column) lie further on in the list.
    if (inX && AY < row->Y1())
      ALast = mid - 1;
    else
      AFirst = mid + 1;
  }
  // On a miss, the last row probed competes by the distance from AY to its bottom. ABestH and
  // ABest change only when it is nearer, so the caller must set ABestH beforehand and can carry
  // both through several searches.
  if (mid >= 0) {
    double d = std::fabs(AY - Items(mid)->Y2());
    if (d < ABestH) {
      ABestH = d;
      ABest = mid;
    }
  }
  return -1;
}

// ---- TKDNPhyRowsList ----

void TKDNPhyRowsList::Add(const TKDNPhyRows *ARows) {
  // The pointers are borrowed: deleting or replacing a row in ARows leaves a dangling one here.
  for (const auto &row : *ARows) FItems.push_back(row.get());
}

TKDNPhyRow *TKDNPhyRowsList::GetItems(int Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  return FItems[static_cast<size_t>(Index)];
}

int TKDNPhyRowsList::Find(int AFirst, int ALast, double AY) const {
  if (Count() == 0) return -1;
  if (AY < 0) return 0;
  AFirst = std::max(AFirst, 0);
  ALast = std::min(ALast, Count() - 1);
  if (AFirst > ALast) return -1;
  if (AY > FItems[static_cast<size_t>(ALast)]->Y2()) return ALast;
  int mid = AFirst;
  while (AFirst <= ALast) {
    mid = (AFirst + ALast) / 2;
    const TKDNPhyRow *row = FItems[static_cast<size_t>(mid)];
    double top = row->Y1();
    bool lastRow = mid == Count() - 1;
    // A row reaches down to the top of the next, so the gap below it counts as its own; the last
    // row ends at its own bottom, inclusive.
    double bottom = lastRow ? row->Y2() : FItems[static_cast<size_t>(mid) + 1]->Y1();
    if (top <= AY && (AY < bottom || (lastRow && AY <= bottom))) return mid;
    if (AY >= top)
      AFirst = mid + 1;
    else
      ALast = mid - 1;
  }
  // In a gap between rows: a neighbouring row.
  return mid;
}

double TKDNPhyRowsList::Height() const {
  if (Count() == 0) return 0;
  const TKDNPhyRow *first = FItems.front();
  if (Count() == 1) return first->FAscent + first->FDescent;
  return FItems.back()->FY - first->FY + first->FAscent + first->FDescent;
}

}  // namespace kdn
