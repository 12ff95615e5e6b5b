// Section page setup and document options.
#include <algorithm>
#include <cmath>

#include "foundation/KDNMemoryBudget.h"
#include "foundation/xsbKDNCommon.h"
#include "model/KDNDocProps.h"
#include "rtl/Exception.h"
#include "rtl/SysUtils.h"

namespace kdn {

// ---------------------------------------------------------------------------------------------
// Columns
// ---------------------------------------------------------------------------------------------

// A column starts after the previous column's width and gap, whatever its own size.
TKDNSEPCol *TKDNSEPCols::Add(double AWidth, double ASpace) {
  auto col = std::make_unique<TKDNSEPCol>();
  col->FWidth = AWidth;
  col->FSpace = ASpace;
  if (Count() > 0) {
    const TKDNSEPCol *prev = Last();
    col->FXOffs = prev->FXOffs + prev->FWidth + prev->FSpace;
  }
  return AddNew(std::move(col));
}

void TKDNSEPCols::Assign(const TKDNSEPCols *ACols) {
  if (ACols == this) return;
  Clear();
  if (!ACols) return;
  for (const auto &c : *ACols) Add(c->FWidth, c->FSpace);
}

bool TKDNSEPCols::Equal(const TKDNSEPCols *ACols) const {
  if (!ACols || Count() != ACols->Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (!Items(i)->Equal(ACols->Items(i))) return false;
  return true;
}

double TKDNSEPCols::AverageColSpace() const {
  if (Count() == 0) return 0.0;
  double sum = 0.0;
  for (const auto &c : *this) sum += c->FSpace;
  return sum / Count();
}

// ---------------------------------------------------------------------------------------------
// TKDNSEP
// ---------------------------------------------------------------------------------------------

TKDNSEP::TKDNSEP(TKDNSEP *AMasterSEP, TKDNDOP *ADOP)
    : FMasterSEP(AMasterSEP), FDOP(ADOP), FCols(std::make_unique<TKDNSEPCols>()) {
  Clear();
}

TKDNSEP::~TKDNSEP() = default;

void TKDNSEP::Clear() {
  FCols->Clear();
  FPageWidth = FPageHeight = KDN_SEP_UNSET;
  FMargLeft = FMargTop = FMargRight = FMargBottom = KDN_SEP_UNSET;
  FMargWeb = 18.0;
  FHdrFtrsRead = false;
  FHdrFtrs.clear();
  FKeptXml.clear();
}

bool TKDNSEP::Web() const {
  return FDOP && FDOP->FWebLayout;
}

// The own stored value when set, else the master's stored value.
double TKDNSEP::Own(double AValue, double TKDNSEP::*AField) const {
  if (AValue >= 0.0 || !FMasterSEP) return AValue;
  return FMasterSEP->*AField;
}

double TKDNSEP::GetPageWidth() const {
  return Web() ? FDOP->FScreenWidth : Own(FPageWidth, &TKDNSEP::FPageWidth);
}
double TKDNSEP::GetPageHeight() const {
  return Web() ? FDOP->FWebHeight : Own(FPageHeight, &TKDNSEP::FPageHeight);
}
double TKDNSEP::GetMargLeft() const {
  return Web() ? FMargWeb : Own(FMargLeft, &TKDNSEP::FMargLeft);
}
double TKDNSEP::GetMargTop() const {
  return Web() ? FMargWeb : Own(FMargTop, &TKDNSEP::FMargTop);
}
double TKDNSEP::GetMargRight() const {
  return Web() ? FMargWeb : Own(FMargRight, &TKDNSEP::FMargRight);
}
double TKDNSEP::GetMargBottom() const {
  return Web() ? FMargWeb : Own(FMargBottom, &TKDNSEP::FMargBottom);
}
double TKDNSEP::GetMargHeader() const {
  return Own(FMargHeader, &TKDNSEP::FMargHeader);
}
double TKDNSEP::GetMargFooter() const {
  return Own(FMargFooter, &TKDNSEP::FMargFooter);
}
double TKDNSEP::GetGutter() const {
  return Own(FGutter, &TKDNSEP::FGutter);
}
int32_t TKDNSEP::GetPageCode() const {
  return FPageCode >= 0 || !FMasterSEP ? FPageCode : FMasterSEP->FPageCode;
}
double TKDNSEP::GetClientWidth() const {
  return GetPageWidth() - GetMargLeft() - GetMargRight();
}
double TKDNSEP::GetClientHeight() const {
  return GetPageHeight() - GetMargTop() - GetMargBottom();
}

TKDNBoundedValue KDNBoundPageSide(double AValue) {
  if (std::isnan(AValue)) return {KDN_PAGE_SIDE_MIN, true};
  const double v = std::clamp(AValue, KDN_PAGE_SIDE_MIN, KDN_PAGE_SIDE_MAX);
  return {v, v != AValue};
}

TKDNBoundedValue KDNBoundPageMargin(double AValue, double AOpposite, double APageSide) {
  if (std::isnan(AValue) || AValue < 0.0) return {0.0, true};
  const double opposite = std::isnan(AOpposite) ? 0.0 : std::max(AOpposite, 0.0);
  if (!(APageSide > 0.0) || AValue + opposite < APageSide) return {AValue, false};
  return {std::max(APageSide - opposite - KDN_PAGE_TEXT_MIN, 0.0), true};
}

TKDNBoundedValue KDNBoundHdrFtrDistance(double AValue, double APageSide) {
  return KDNBoundPageMargin(AValue, 0.0, APageSide);
}

namespace {

// To the hundredth of a point: a size converted from millimetres or twips would otherwise be said
// with all its digits ("841.889763779528 pt").
String PointsText(double AValue) {
  if (std::isfinite(AValue) && std::fabs(AValue) < 1e12) AValue = static_cast<double>(Round(AValue * 100)) / 100;
  return FloatToStr(AValue) + u" pt";
}

// Stores a value its bounding leaves as it is; refuses any other with what it is and may be.
void SetBounded(double &AField, double AValue, const TKDNBoundedValue &ABound, const char16_t *AWhat,
                const String &ARange) {
  if (ABound.Bounded) throw Exception(String(AWhat) + u" " + PointsText(AValue) + u": " + ARange);
  AField = AValue;
}

String SideRange() {
  return u"a page side is from " + PointsText(KDN_PAGE_SIDE_MIN) + u" to " + PointsText(KDN_PAGE_SIDE_MAX);
}

String MarginRange(double AOpposite, double APage) {
  return u"a margin is from 0 pt and leaves room on the page (" + PointsText(APage) + u", opposite margin " +
         PointsText(std::max(AOpposite, 0.0)) + u")";
}

String DistanceRange(double APage) {
  return u"a distance from the page edge is from 0 pt to less than the page height (" + PointsText(APage) + u")";
}

}  // namespace

void TKDNSEP::SetPageWidth(double AValue) {
  SetBounded(FPageWidth, AValue, KDNBoundPageSide(AValue), u"Invalid page width", SideRange());
}
void TKDNSEP::SetPageHeight(double AValue) {
  SetBounded(FPageHeight, AValue, KDNBoundPageSide(AValue), u"Invalid page height", SideRange());
}
void TKDNSEP::SetMargLeft(double AValue) {
  const double opposite = GetMargRight(), page = GetPageWidth();
  SetBounded(FMargLeft, AValue, KDNBoundPageMargin(AValue, opposite, page), u"Invalid page margin",
             MarginRange(opposite, page));
}
void TKDNSEP::SetMargRight(double AValue) {
  const double opposite = GetMargLeft(), page = GetPageWidth();
  SetBounded(FMargRight, AValue, KDNBoundPageMargin(AValue, opposite, page), u"Invalid page margin",
             MarginRange(opposite, page));
}
void TKDNSEP::SetMargTop(double AValue) {
  const double opposite = GetMargBottom(), page = GetPageHeight();
  SetBounded(FMargTop, AValue, KDNBoundPageMargin(AValue, opposite, page), u"Invalid page margin",
             MarginRange(opposite, page));
}
void TKDNSEP::SetMargBottom(double AValue) {
  const double opposite = GetMargTop(), page = GetPageHeight();
  SetBounded(FMargBottom, AValue, KDNBoundPageMargin(AValue, opposite, page), u"Invalid page margin",
             MarginRange(opposite, page));
}
void TKDNSEP::SetMargHeader(double AValue) {
  const double page = GetPageHeight();
  SetBounded(FMargHeader, AValue, KDNBoundHdrFtrDistance(AValue, page), u"Invalid header distance",
             DistanceRange(page));
}
void TKDNSEP::SetMargFooter(double AValue) {
  const double page = GetPageHeight();
  SetBounded(FMargFooter, AValue, KDNBoundHdrFtrDistance(AValue, page), u"Invalid footer distance",
             DistanceRange(page));
}

void TKDNSEP::SetLandscape(bool AValue) {
  if ((AValue && FPageWidth < FPageHeight) || (!AValue && FPageWidth > FPageHeight)) std::swap(FPageWidth, FPageHeight);
}

void TKDNSEP::ZeroMargs() {
  FMargLeft = FMargTop = FMargRight = FMargBottom = 0.0;
}

namespace {
// Takes the element AName (with its content) out of kept XML written under the prefix w.
void DropKeptElement(std::string &AXml, const std::string &AName) {
  const std::string open = "<w:" + AName;
  for (size_t at = AXml.find(open); at != std::string::npos; at = AXml.find(open, at + 1)) {
    const size_t after = at + open.size();
    if (after < AXml.size() && AXml[after] != ' ' && AXml[after] != '>' && AXml[after] != '/') continue;
    const size_t tagEnd = AXml.find('>', after);
    if (tagEnd == std::string::npos) return;
    size_t end = tagEnd + 1;
    if (AXml[tagEnd - 1] != '/') {
      const std::string close = "</w:" + AName + ">";
      const size_t c = AXml.find(close, end);
      if (c == std::string::npos) return;
      end = c + close.size();
    }
    // With the mark of an element the reader took, which would else stand for the next one.
    const size_t mark = XsbTakenMark.size();
    if (at >= mark && AXml.compare(at - mark, mark, XsbTakenMark) == 0) at -= mark;
    AXml.erase(at, end - at);
    return;
  }
}
}  // namespace

// Columns a program sets replace those a package gave: the kept element that would stand for them
// in a save goes.
void TKDNSEP::ClearCols() {
  FCols->Clear();
  DropKeptElement(FKeptXml, "cols");
}

namespace {
// What a column takes, about: its record in the section and what a save writes for it.
constexpr int64_t kColumnBytes = 256;
}  // namespace

void TKDNSEP::AddCols(int ACount, double ASpace) {
  if (ACount >= 2) {
    // A program may ask for more columns than a machine holds: they are asked of the memory
    // budget (under a budget of their own where none is held), as a table's cells are; refused,
    // the section keeps its columns.
    const TKDNLoadBudget budget;
    KDNBudgetReserve(static_cast<int64_t>(ACount) * kColumnBytes);
  }
  ClearCols();
  if (ACount < 2) return;
  double width = (GetClientWidth() - (ACount - 1) * ASpace) / ACount;
  for (int i = 0; i < ACount; ++i) FCols->Add(width, ASpace);
}

void TKDNSEP::Assign(const TKDNSEP *ASEP) {
  if (!ASEP || ASEP == this) return;
  FType = ASEP->FType;
  FPageCode = ASEP->FPageCode;
  FPageWidth = ASEP->FPageWidth;
  FPageHeight = ASEP->FPageHeight;
  FCols->Assign(ASEP->FCols.get());
  FMargLeft = ASEP->FMargLeft;
  FMargTop = ASEP->FMargTop;
  FMargRight = ASEP->FMargRight;
  FMargBottom = ASEP->FMargBottom;
  FMargHeader = ASEP->FMargHeader;
  FMargFooter = ASEP->FMargFooter;
  FDOP = ASEP->FDOP;
  // Gutter, first-page headers and direction belong to the section too: a copied section keeps them.
  FGutter = ASEP->FGutter;
  FTitlePg = ASEP->FTitlePg;
  FBiDi = ASEP->FBiDi;
  // So do what a package gave of it that the model does not hold.
  FHdrFtrsRead = ASEP->FHdrFtrsRead;
  FHdrFtrs = ASEP->FHdrFtrs;
  FKeptXml = ASEP->FKeptXml;
}

std::unique_ptr<TKDNSEP> TKDNSEP::Clone() const {
  auto sep = std::make_unique<TKDNSEP>(FMasterSEP, FDOP);
  sep->Assign(this);
  return sep;
}

bool TKDNSEP::Equal(const TKDNSEP *ASEP) const {
  return ASEP && FCols->Equal(ASEP->FCols.get()) && FType == ASEP->FType && FPageCode == ASEP->FPageCode &&
         FPageWidth == ASEP->FPageWidth && FPageHeight == ASEP->FPageHeight && FMargLeft == ASEP->FMargLeft &&
         FMargTop == ASEP->FMargTop && FMargRight == ASEP->FMargRight && FMargBottom == ASEP->FMargBottom &&
         FMargHeader == ASEP->FMargHeader && FMargFooter == ASEP->FMargFooter && FGutter == ASEP->FGutter;
}

void TKDNSEP::CheckValues() {
  constexpr double MinPage = 100.0, MaxPage = KDN_PAGE_SIDE_MAX;
  FPageWidth = std::clamp(FPageWidth, MinPage, MaxPage);
  FPageHeight = std::clamp(FPageHeight, MinPage, MaxPage);
  double halfW = FPageWidth / 2, halfH = FPageHeight / 2;
  FMargLeft = std::clamp(FMargLeft, 0.0, halfW);
  FMargRight = std::clamp(FMargRight, 0.0, halfW);
  FMargTop = std::clamp(FMargTop, 0.0, halfH);
  FMargBottom = std::clamp(FMargBottom, 0.0, halfH);
  FMargHeader = std::clamp(FMargHeader, 0.0, halfH);
  FMargFooter = std::clamp(FMargFooter, 0.0, halfH);
}

// ---------------------------------------------------------------------------------------------
// Document options
// ---------------------------------------------------------------------------------------------

void TKDNDOPProtection::Clear() {
  FEditing = adpeNone;
  FEnforcement = false;
  FCryptProviderType.clear();
  FCryptAlgorithmClass.clear();
  FCryptAlgorithmType.clear();
  FCryptAlgorithmSid.clear();
  FCryptSpinCount = 0;
  FHash.clear();
  FSalt.clear();
  FFormatting = false;
}

void TKDNDOPProtection::Protect(TKDNDOPProtectionEditing AEditing) {
  Clear();
  FEditing = AEditing;
}

// Switching forms protection off lifts it only when it is the protection in force.
void TKDNDOPProtection::SetFormEnabled(bool AValue) {
  if (AValue) {
    FEditing = adpeForms;
    FEnforcement = true;
  } else if (FEditing == adpeForms) {
    FEditing = adpeNone;
    FEnforcement = false;
  }
}

void TKDNDOPProtection::PreparePassword() {
  FEditing = adpeReadOnly;
  FEnforcement = true;
  FCryptProviderType = u"rsaFull";
  FCryptAlgorithmClass = u"hash";
  FCryptAlgorithmType = u"typeAny";
  // A string made whole, not a one-letter literal copied in: GCC 12 misreads the latter's copy as
  // overlapping (-Wrestrict).
  FCryptAlgorithmSid = String(u"4");
  FCryptSpinCount = 100000;
  FHash.clear();
  FSalt.clear();
}

TKDNDOP::TKDNDOP()
    : FDefTab(std::make_unique<TKDNTabStop>(nullptr)), FProtection(std::make_unique<TKDNDOPProtection>()) {
  Clear();
}

TKDNDOP::~TKDNDOP() = default;

void TKDNDOP::Clear() {
  FMacrosNotKept = false;
  FColor = 0xFFFFFF;
  FTabWidth = 65.2;
  FDefTab->FPosition = 0.0;
  FDefTab->FAlignment = atsaLeft;
  FDefTab->FLeader = atslNone;
  FProtection->Clear();
  FShowTableOutline = false;
  FInterpageSpace = 20.0;
  FWebLayout = false;
  FCollapseParaSpacing = false;
  FCollapseAllParaSpacing = false;
  FMirrorMargins = false;
  FAutoHyphenation = false;
  FNoteRestart[0] = FNoteRestart[1] = anrContinuous;
  FPageColor = false;
  FKeptBackground.clear();
  FKeptRoots.clear();
  FKeptNoteSeparators[0].clear();
  FKeptNoteSeparators[1].clear();
}

void TKDNDOP::SetTabWidth(double AValue) {
  if (AValue > 0.0) FTabWidth = AValue;
}

}  // namespace kdn
