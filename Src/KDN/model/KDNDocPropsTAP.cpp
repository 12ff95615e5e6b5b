// Table properties: the master record, the sparse list over it, row and cell border properties
// and the conditional formats of table styles.
#include "foundation/KDNUtils.h"
#include "model/KDNDocProps.h"

namespace kdn {

// ---------------------------------------------------------------------------------------------
// TKDNTAP
// ---------------------------------------------------------------------------------------------

TKDNTAP::TKDNTAP() {
  Clear();
}

// These margins are the last fallback of TKDNTAPX::CellMarg: a table with no left margin of its
// own or from its style gets 5.6.
void TKDNTAP::Clear() {
  FCellMargLeft = 5.6;
  FCellMargTop = 0.0;
  FCellMargRight = 5.6;
  FCellMargBottom = 0.0;
}

void TKDNTAP::Assign(const TKDNTAP *ATAP, TKDNStyles *AStyles) {
  if (!ATAP || ATAP == this) return;
  FCellMargLeft = ATAP->FCellMargLeft;
  FCellMargTop = ATAP->FCellMargTop;
  FCellMargRight = ATAP->FCellMargRight;
  FCellMargBottom = ATAP->FCellMargBottom;
  FAlignment = ATAP->FAlignment;
  FIndent = ATAP->FIndent;
  FWidth = ATAP->FWidth;
  FWidthType = ATAP->FWidthType;
  // Without a target sheet the style pointer is shared with the source. With one, the style is
  // replaced by that sheet's own, or by null if the id is missing there or belongs to a style that
  // is not a table style.
  if (!ATAP->FStyle) {
    FStyle = nullptr;
  } else if (!AStyles) {
    FStyle = ATAP->FStyle;
  } else {
    // Styles are keyed by id; a name may be shared or translated.
    FStyle = dynamic_cast<TKDNTableStyle *>(AStyles->Find(ATAP->FStyle->FId));
  }
}

// ---------------------------------------------------------------------------------------------
// TKDNTAPX
// ---------------------------------------------------------------------------------------------

TKDNTAPX::TKDNTAPX(TKDNTAP *ATAP) : FTAP(ATAP) {}

TKDNTAPX::~TKDNTAPX() {
  ReleaseAll();
}

void TKDNTAPX::Clear() {
  TKDNPropList::Clear();
  // Frees the position object, so a pointer from CreateFloating must not be kept across this call.
  FFloating.reset();
  FLook = KDN_TBLLOOK_NOT_SET;
  FGrid.clear();
}

bool TKDNTAPX::IsInteger(int AId) const {
  return AId == kdtiAlignment || AId == kdtiWidthType;
}
// A range test: it holds only while the enumerators from kdtiIndent to kdtiCellMargBottom stay
// together, so an id of another value type must not be placed between them.
bool TKDNTAPX::IsFloat(int AId) const {
  return AId >= kdtiIndent && AId <= kdtiCellMargBottom;
}
bool TKDNTAPX::IsStyle(int AId) const {
  return AId == kdtiStyle;
}
// Relies on the six border ids being consecutive, as the loop in HasBorders does.
bool TKDNTAPX::IsOwnedObject(int AId) const {
  return AId >= kdtiBorderLeft && AId <= kdtiBorderInsideHoriz;
}

// A copy keeps the table's position, caption, look and grid, which files store with the table.
void TKDNTAPX::CopyExtras(const TKDNPropList *AList) {
  // AList may be another kind of property list, which has none of these fields; nothing is copied
  // then.
  auto *src = dynamic_cast<const TKDNTAPX *>(AList);
  if (!src) return;
  // Copied by value, so each table owns its position and a later change to one does not reach the
  // other.
  if (src->FFloating) *CreateFloating() = *src->FFloating;
  FCaption = src->FCaption;
  FLook = src->FLook;
  FGrid = src->FGrid;
  FKeptXml = src->FKeptXml;
}

// The base class copies the listed properties, and CopyExtras the fields kept outside the list.
// The overload below differs only in passing on the source's sheet.
void TKDNTAPX::Assign(const TKDNPropList *AList, TKDNStyles *AStyles) {
  if (!AList || AList == this) return;
  TKDNPropList::Assign(AList, AStyles);
  CopyExtras(AList);
}

void TKDNTAPX::Assign(const TKDNPropList *AList, TKDNStyles *AStyles, TKDNStyles *ASrcStyles) {
  if (!AList || AList == this) return;
  TKDNPropList::Assign(AList, AStyles, ASrcStyles);
  CopyExtras(AList);
}

TKDNPapTextAlign TKDNTAPX::GetAlignment() const {
  int32_t v;
  // Only the low byte counts, so a stored 0x0102 reads as 2. An unset value gives kdptaLeft, with
  // no look at the table style or master as CellMarg does.
  return GetValue(kdtiAlignment, v) ? static_cast<TKDNPapTextAlign>(v & 0xFF) : kdptaLeft;
}
TKDNTAPWidthType TKDNTAPX::GetWidthType() const {
  int32_t v;
  return GetValue(kdtiWidthType, v) ? static_cast<TKDNTAPWidthType>(v & 0xFF) : atwtAuto;
}
double TKDNTAPX::GetIndent() const {
  return GetAsFloat(kdtiIndent);
}
double TKDNTAPX::GetWidth() const {
  return GetAsFloat(kdtiWidth);
}

// The table's own value comes first, then that of its style, then the master's. The test is
// whether a value is present, not whether it is nonzero: with a style margin of 2.0 and a master
// of 5.6, an unset table gets 2.0, but a table set to 0.0 gets 0.0.
double TKDNTAPX::CellMarg(TKDNTapId AId, double AMaster) const {
  double v;
  if (GetValue(AId, v)) return v;
  if (const TKDNTableStyle *s = GetStyle(); s && s->FTAPX && s->FTAPX->GetValue(AId, v)) return v;
  return AMaster;
}
double TKDNTAPX::GetCellMargLeft() const {
  // The master's value is read before the call, even if the table has its own, so FTAP must be
  // valid for as long as the list is used.
  return CellMarg(kdtiCellMargLeft, FTAP->FCellMargLeft);
}
double TKDNTAPX::GetCellMargTop() const {
  return CellMarg(kdtiCellMargTop, FTAP->FCellMargTop);
}
double TKDNTAPX::GetCellMargRight() const {
  return CellMarg(kdtiCellMargRight, FTAP->FCellMargRight);
}
double TKDNTAPX::GetCellMargBottom() const {
  return CellMarg(kdtiCellMargBottom, FTAP->FCellMargBottom);
}

TKDNTableStyle *TKDNTAPX::GetStyle() const {
  // SetStyle stores the pointer as a TKDNStyle, so it is first taken back to that type and then
  // tested for a table style. Null means no style or one of another kind.
  return dynamic_cast<TKDNTableStyle *>(dynamic_cast<TKDNStyle *>(GetAsObject(kdtiStyle)));
}

// The result may belong to the table style, where a change would show in every table that uses it.
// Use it for reading and take a border to change from AddBorderSide. Null means that neither the
// table nor its style has this side.
TKDNDocPropBorder *TKDNTAPX::BorderSide(TKDNTapId AId) const {
  if (const TKDNPropItem *p = GetAsProp(AId)) return static_cast<TKDNDocPropBorder *>(p->ValOwnedObj());
  if (const TKDNTableStyle *s = GetStyle(); s && s->FTAPX)
    if (const TKDNPropItem *p = s->FTAPX->GetAsProp(AId)) return static_cast<TKDNDocPropBorder *>(p->ValOwnedObj());
  return nullptr;
}
TKDNDocPropBorder *TKDNTAPX::GetBorderLeft() const {
  return BorderSide(kdtiBorderLeft);
}
TKDNDocPropBorder *TKDNTAPX::GetBorderTop() const {
  return BorderSide(kdtiBorderTop);
}
TKDNDocPropBorder *TKDNTAPX::GetBorderRight() const {
  return BorderSide(kdtiBorderRight);
}
TKDNDocPropBorder *TKDNTAPX::GetBorderBottom() const {
  return BorderSide(kdtiBorderBottom);
}
TKDNDocPropBorder *TKDNTAPX::GetBorderInsideVert() const {
  return BorderSide(kdtiBorderInsideVert);
}
TKDNDocPropBorder *TKDNTAPX::GetBorderInsideHoriz() const {
  return BorderSide(kdtiBorderInsideHoriz);
}

void TKDNTAPX::SetAlignment(TKDNPapTextAlign AValue) {
  SetAsInteger(kdtiAlignment, AValue);
}
void TKDNTAPX::SetWidthType(TKDNTAPWidthType AValue) {
  SetAsInteger(kdtiWidthType, AValue);
}
void TKDNTAPX::SetIndent(double AValue) {
  SetAsFloat(kdtiIndent, AValue);
}
void TKDNTAPX::SetWidth(double AValue) {
  SetAsFloat(kdtiWidth, AValue);
}
void TKDNTAPX::SetCellMargLeft(double AValue) {
  SetAsFloat(kdtiCellMargLeft, AValue);
}
void TKDNTAPX::SetCellMargTop(double AValue) {
  SetAsFloat(kdtiCellMargTop, AValue);
}
void TKDNTAPX::SetCellMargRight(double AValue) {
  SetAsFloat(kdtiCellMargRight, AValue);
}
void TKDNTAPX::SetCellMargBottom(double AValue) {
  SetAsFloat(kdtiCellMargBottom, AValue);
}

// Stores explicit zeros instead of removing the values; with them removed, CellMarg would fall
// back to the style or the master.
void TKDNTAPX::ZeroMargs() {
  SetCellMargLeft(0.0);
  SetCellMargTop(0.0);
  SetCellMargRight(0.0);
  SetCellMargBottom(0.0);
}

void TKDNTAPX::SetStyle(TKDNTableStyle *AStyle) {
  if (!AStyle) {
    // With the entry gone, margins and borders no longer come from a style: margins fall back to
    // the master, and sides the table lacks become null.
    Remove(kdtiStyle);
    return;
  }
  SetAsObject(kdtiStyle, static_cast<TKDNStyle *>(AStyle));
  AStyle->Use();
}

// Looks only at the table's own list. A new border starts with default values, not with those of
// the style, and from then on hides the style's border in BorderSide.
TKDNDocPropBorder *TKDNTAPX::AddBorderSide(TKDNTapId AId) {
  if (const TKDNPropItem *p = GetAsProp(AId)) return static_cast<TKDNDocPropBorder *>(p->ValOwnedObj());
  auto b = std::make_unique<TKDNDocPropBorder>();
  // Taken before the move, since b is empty once the list owns the border.
  TKDNDocPropBorder *p = b.get();
  SetAsOwnedObject(AId, std::move(b));
  return p;
}
TKDNDocPropBorder *TKDNTAPX::AddBorderLeft() {
  return AddBorderSide(kdtiBorderLeft);
}
TKDNDocPropBorder *TKDNTAPX::AddBorderTop() {
  return AddBorderSide(kdtiBorderTop);
}
TKDNDocPropBorder *TKDNTAPX::AddBorderRight() {
  return AddBorderSide(kdtiBorderRight);
}
TKDNDocPropBorder *TKDNTAPX::AddBorderBottom() {
  return AddBorderSide(kdtiBorderBottom);
}
TKDNDocPropBorder *TKDNTAPX::AddBorderInsideVert() {
  return AddBorderSide(kdtiBorderInsideVert);
}
TKDNDocPropBorder *TKDNTAPX::AddBorderInsideHoriz() {
  return AddBorderSide(kdtiBorderInsideHoriz);
}

void TKDNTAPX::AddBorders() {
  AddBorderLeft();
  AddBorderRight();
  AddBorderTop();
  AddBorderBottom();
}

// Overwrites the four outer borders, including ones already set: width 0.5, color 0, single line,
// no space. Inside borders are not touched.
void TKDNTAPX::SetDefaultBorders() {
  for (TKDNDocPropBorder *b : {AddBorderLeft(), AddBorderTop(), AddBorderRight(), AddBorderBottom()})
    b->SetVals(0.5, 0, stbSingle, 0.0);
}

void TKDNTAPX::RemoveBorders(bool ALeft, bool ATop, bool ARight, bool ABottom, bool AInsideH, bool AInsideV) {
  // Makes the four getters below return the table's own borders. Without it they could return null
  // or the style's shared border.
  AddBorders();
  // The border stays in the list with style stbNone; if it were taken out, BorderSide would find
  // the style's border again.
  if (ALeft) GetBorderLeft()->FStyle = stbNone;
  if (ATop) GetBorderTop()->FStyle = stbNone;
  if (ARight) GetBorderRight()->FStyle = stbNone;
  if (ABottom) GetBorderBottom()->FStyle = stbNone;
  // An inside border may be the table style's, shared by every table of that style: the table
  // gets its own copy to switch off.
  auto own = [this](TKDNTapId AId) {
    // Must be read before AddBorderSide, after which BorderSide finds only the table's own border.
    // If the table already had one, both pointers are equal and the copy is skipped; if it came
    // from the style, its values are copied before the line is switched off.
    TKDNDocPropBorder *inherited = BorderSide(AId);
    TKDNDocPropBorder *mine = AddBorderSide(AId);
    if (inherited && inherited != mine) mine->Assign(inherited);
    mine->FStyle = stbNone;
  };
  if (AInsideH) own(kdtiBorderInsideHoriz);
  if (AInsideV) own(kdtiBorderInsideVert);
}

// Asks only the table's own list, so borders that come from the style do not count, while an own
// border set to stbNone does.
bool TKDNTAPX::HasBorders() const {
  for (int id = kdtiBorderLeft; id <= kdtiBorderInsideHoriz; ++id)
    if (Find(id) >= 0) return true;
  return false;
}

// Merges: sides that ABorders lacks keep what the table has. Values go into the table's own
// borders, never into those of the style.
void TKDNTAPX::Assign(const TKDNDocPropBorders *ABorders) {
  if (!ABorders) return;
  if (ABorders->Left()) AddBorderLeft()->Assign(ABorders->Left());
  if (ABorders->Top()) AddBorderTop()->Assign(ABorders->Top());
  if (ABorders->Right()) AddBorderRight()->Assign(ABorders->Right());
  if (ABorders->Bottom()) AddBorderBottom()->Assign(ABorders->Bottom());
}

// The view borrows its pointers, some perhaps from the table style, and null marks a missing side.
// It must not outlive the list or that style, and ABorders must not be null.
void TKDNTAPX::CopyTo(TKDNDocPropBordersView *ABorders) const {
  ABorders->FLeft = GetBorderLeft();
  ABorders->FTop = GetBorderTop();
  ABorders->FRight = GetBorderRight();
  ABorders->FBottom = GetBorderBottom();
}

// A margin set on the cell wins, even if it is 0.0; otherwise, or with no cell properties, the
// table's own lookup through style and master decides.
double TKDNTAPX::CalcCellMargLeft(const TKDNTableCellProps *ACellProps) const {
  return ACellProps && ACellProps->FMargLeftSet ? ACellProps->FMargLeft : GetCellMargLeft();
}

double TKDNTAPX::CalcCellMargRight(const TKDNTableCellProps *ACellProps) const {
  return ACellProps && ACellProps->FMargRightSet ? ACellProps->FMargRight : GetCellMargRight();
}

TTAPXFloating *TKDNTAPX::CreateFloating() {
  if (!FFloating) FFloating = std::make_unique<TTAPXFloating>();
  return FFloating.get();
}

// ---------------------------------------------------------------------------------------------
// Row and cell border properties
// ---------------------------------------------------------------------------------------------

TKDNTableBorderProps::TKDNTableBorderProps() : FBorders(std::make_unique<TKDNDocPropBorders>()) {}

TKDNTableBorderProps::~TKDNTableBorderProps() {
  Clear();
}

// FBorders is emptied but kept, as the AddBorder functions use it without a check. The inside
// borders are freed, and null there means none.
void TKDNTableBorderProps::Clear() {
  FBorders->Clear();
  FBorderInsideH.reset();
  FBorderInsideV.reset();
}

TKDNDocPropBorder *TKDNTableBorderProps::AddBorderLeft() {
  return FBorders->AddLeft();
}
TKDNDocPropBorder *TKDNTableBorderProps::AddBorderTop() {
  return FBorders->AddTop();
}
TKDNDocPropBorder *TKDNTableBorderProps::AddBorderRight() {
  return FBorders->AddRight();
}
TKDNDocPropBorder *TKDNTableBorderProps::AddBorderBottom() {
  return FBorders->AddBottom();
}

TKDNDocPropBorder *TKDNTableBorderProps::AddBorderLeft(double AWidth, uint32_t AColor, TST_Border AStyle,
                                                       double ASpace) {
  TKDNDocPropBorder *b = AddBorderLeft();
  b->SetVals(AWidth, AColor, AStyle, ASpace);
  // Called after SetVals, so the handler sees the new values. The flags stand for left, top, right
  // and bottom, in that order. The overload without values does not call it.
  if (FBorderChanged) FBorderChanged(b, true, false, false, false);
  return b;
}
TKDNDocPropBorder *TKDNTableBorderProps::AddBorderTop(double AWidth, uint32_t AColor, TST_Border AStyle,
                                                      double ASpace) {
  TKDNDocPropBorder *b = AddBorderTop();
  b->SetVals(AWidth, AColor, AStyle, ASpace);
  if (FBorderChanged) FBorderChanged(b, false, true, false, false);
  return b;
}
TKDNDocPropBorder *TKDNTableBorderProps::AddBorderRight(double AWidth, uint32_t AColor, TST_Border AStyle,
                                                        double ASpace) {
  TKDNDocPropBorder *b = AddBorderRight();
  b->SetVals(AWidth, AColor, AStyle, ASpace);
  if (FBorderChanged) FBorderChanged(b, false, false, true, false);
  return b;
}
TKDNDocPropBorder *TKDNTableBorderProps::AddBorderBottom(double AWidth, uint32_t AColor, TST_Border AStyle,
                                                         double ASpace) {
  TKDNDocPropBorder *b = AddBorderBottom();
  b->SetVals(AWidth, AColor, AStyle, ASpace);
  if (FBorderChanged) FBorderChanged(b, false, false, false, true);
  return b;
}

// With a handler set, it is called four times, once for each side.
void TKDNTableBorderProps::AddBorders(double AWidth, uint32_t AColor, TST_Border AStyle, double ASpace) {
  AddBorderLeft(AWidth, AColor, AStyle, ASpace);
  AddBorderTop(AWidth, AColor, AStyle, ASpace);
  AddBorderRight(AWidth, AColor, AStyle, ASpace);
  AddBorderBottom(AWidth, AColor, AStyle, ASpace);
}

TKDNDocPropBorder *TKDNTableBorderProps::AddBorderInsideH() {
  if (!FBorderInsideH) FBorderInsideH = std::make_unique<TKDNDocPropBorder>();
  return FBorderInsideH.get();
}

TKDNDocPropBorder *TKDNTableBorderProps::AddBorderInsideV() {
  if (!FBorderInsideV) FBorderInsideV = std::make_unique<TKDNDocPropBorder>();
  return FBorderInsideV.get();
}

// Merges: a border the source lacks stays as it is here. The borders are filled through the
// overloads without values, so FBorderChanged is not called, and the handler itself is not copied.
void TKDNTableBorderProps::Assign(const TKDNTableBorderProps *AProps) {
  if (!AProps || AProps == this) return;
  const TKDNDocPropBorders *src = AProps->FBorders.get();
  if (src->Top()) AddBorderTop()->Assign(src->Top());
  if (src->Left()) AddBorderLeft()->Assign(src->Left());
  if (src->Bottom()) AddBorderBottom()->Assign(src->Bottom());
  if (src->Right()) AddBorderRight()->Assign(src->Right());
  if (AProps->FBorderInsideH) AddBorderInsideH()->Assign(AProps->FBorderInsideH.get());
  if (AProps->FBorderInsideV) AddBorderInsideV()->Assign(AProps->FBorderInsideV.get());
}

TKDNTableCellProps::~TKDNTableCellProps() = default;

TKDNDocPropBorder *TKDNTableCellProps::AddBorderTl2br() {
  if (!FBorderTl2br) FBorderTl2br = std::make_unique<TKDNDocPropBorder>();
  return FBorderTl2br.get();
}

TKDNDocPropBorder *TKDNTableCellProps::AddBorderTr2bl() {
  if (!FBorderTr2bl) FBorderTr2bl = std::make_unique<TKDNDocPropBorder>();
  return FBorderTr2bl.get();
}

void TKDNTableCellProps::Assign(const TKDNTableCellProps *AProps) {
  if (!AProps || AProps == this) return;
  // Diagonal borders merge like the other borders, while plain fields such as FWidth and
  // FFillColor are overwritten in any case.
  TKDNTableBorderProps::Assign(AProps);
  if (AProps->FBorderTl2br) AddBorderTl2br()->Assign(AProps->FBorderTl2br.get());
  if (AProps->FBorderTr2bl) AddBorderTr2bl()->Assign(AProps->FBorderTr2bl.get());
  FWidth = AProps->FWidth;
  FWidthType = AProps->FWidthType;
  FFillColor = AProps->FFillColor;
  FMargLeft = AProps->FMargLeft;
  FMargTop = AProps->FMargTop;
  FMargRight = AProps->FMargRight;
  FMargBottom = AProps->FMargBottom;
  FTextDirection = AProps->FTextDirection;
  FKeptXml = AProps->FKeptXml;
}

// Covers the borders held in FBorders only, not the inside or diagonal ones.
bool TKDNTableCellProps::HasBorders() const {
  return FBorders->Assigned();
}
bool TKDNTableCellProps::HasMargs() const {
  return FMargLeftSet || FMargTopSet || FMargRightSet || FMargBottomSet;
}

// The flag is what makes the margin count. CalcCellMargLeft ignores FMargLeft without it, and it
// tells a margin of 0.0 from one that was not given.
void TKDNTableCellProps::SetMargLeft(double AValue) {
  FMargLeft = AValue;
  FMargLeftSet = true;
}
void TKDNTableCellProps::SetMargTop(double AValue) {
  FMargTop = AValue;
  FMargTopSet = true;
}
void TKDNTableCellProps::SetMargRight(double AValue) {
  FMargRight = AValue;
  FMargRightSet = true;
}
void TKDNTableCellProps::SetMargBottom(double AValue) {
  FMargBottom = AValue;
  FMargBottomSet = true;
}

// Getter and setter apply the same RevRGB, so a color comes back unchanged only as long as that
// function undoes itself.
uint32_t TKDNTableCellProps::GetFillTColor() const {
  return RevRGB(FFillColor);
}
void TKDNTableCellProps::SetFillTColor(uint32_t AColor) {
  FFillColor = RevRGB(AColor);
}

// ---------------------------------------------------------------------------------------------
// Conditional formats of table styles
// ---------------------------------------------------------------------------------------------

TKDNTableStyleProp::~TKDNTableStyleProp() = default;

// The master matters only on the first call; later calls return the existing list, even when given
// another master. The same holds for AddCHPX and AddTAPX.
TKDNPAPX *TKDNTableStyleProp::AddPAPX(TKDNPAP *AMasterPAP) {
  if (!FPAPX) FPAPX = std::make_unique<TKDNPAPX>(AMasterPAP);
  return FPAPX.get();
}
TKDNCHPX *TKDNTableStyleProp::AddCHPX(TKDNCHP *AMasterCHP) {
  if (!FCHPX) FCHPX = std::make_unique<TKDNCHPX>(AMasterCHP);
  return FCHPX.get();
}
TKDNTAPX *TKDNTableStyleProp::AddTAPX(TKDNTAP *AMasterTAP) {
  if (!FTAPX) FTAPX = std::make_unique<TKDNTAPX>(AMasterTAP);
  return FTAPX.get();
}
TKDNTableCellProps *TKDNTableStyleProp::AddCellProps() {
  if (!FCellProps) FCellProps = std::make_unique<TKDNTableCellProps>();
  return FCellProps.get();
}

// Each call adds another entry, unlike the Add functions above that return an existing object. The
// list takes ownership, and the caller only borrows the result.
TKDNTableStyleProp *TKDNTableStyleProps::Add() {
  return AddNew(std::make_unique<TKDNTableStyleProp>());
}

}  // namespace kdn
