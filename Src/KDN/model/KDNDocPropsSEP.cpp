// Section page setup and document options.
#include <algorithm>
#include <cmath>

#include "model/KDNDocProps.h"
#include "rtl/Exception.h"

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

namespace {
bool ValidPage(double AValue) {
  return AValue > 0.0 && std::isfinite(AValue);
}
// A margin and the one opposite it leave some of the page for the text (where the page and the
// other margin are known).
bool ValidMargin(double AValue, double AOpposite, double APage) {
  if (!(AValue >= 0.0 && std::isfinite(AValue))) return false;
  return APage <= 0.0 || AValue + std::max(AOpposite, 0.0) < APage;
}
}  // namespace

void TKDNSEP::SetPageWidth(double AValue) {
  if (!ValidPage(AValue)) throw Exception(u"Invalid page width");
  FPageWidth = AValue;
}
void TKDNSEP::SetPageHeight(double AValue) {
  if (!ValidPage(AValue)) throw Exception(u"Invalid page height");
  FPageHeight = AValue;
}
void TKDNSEP::SetMargLeft(double AValue) {
  if (!ValidMargin(AValue, GetMargRight(), GetPageWidth())) throw Exception(u"Invalid page margin");
  FMargLeft = AValue;
}
void TKDNSEP::SetMargRight(double AValue) {
  if (!ValidMargin(AValue, GetMargLeft(), GetPageWidth())) throw Exception(u"Invalid page margin");
  FMargRight = AValue;
}
void TKDNSEP::SetMargTop(double AValue) {
  if (!ValidMargin(AValue, GetMargBottom(), GetPageHeight())) throw Exception(u"Invalid page margin");
  FMargTop = AValue;
}
void TKDNSEP::SetMargBottom(double AValue) {
  if (!ValidMargin(AValue, GetMargTop(), GetPageHeight())) throw Exception(u"Invalid page margin");
  FMargBottom = AValue;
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

void TKDNSEP::AddCols(int ACount, double ASpace) {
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
  constexpr double MinPage = 100.0, MaxPage = 300000.0;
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
}

void TKDNDOP::SetTabWidth(double AValue) {
  if (AValue > 0.0) FTabWidth = AValue;
}

}  // namespace kdn
