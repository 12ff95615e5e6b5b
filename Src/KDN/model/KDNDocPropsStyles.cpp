// The style sheet: named paragraph, character, table and numbering styles with the document's
// master records.
#include <algorithm>

#include "model/KDNDocProps.h"
#include "model/KDNDocPropsPriv.h"
#include "rtl/Exception.h"
#include "rtl/StringList.h"

namespace kdn {

using docprops::FoldCase;

// ---------------------------------------------------------------------------------------------
// Styles
// ---------------------------------------------------------------------------------------------

void TKDNStyle::Assign(const TKDNStyle *AStyle, TKDNStyles *AStyles) {
  // FId and FName are not copied; callers such as TKDNStyles::Assign set them before or leave them
  // as they are. The fields shared by all kinds come first, then DoAssign adds what the kind has
  // of its own. AStyles is used here only to be handed on to DoAssign.
  if (!AStyle || AStyle == this) return;
  // The base is looked up by id in this style's own sheet, so the pointer does not lead into the
  // source's sheet. It becomes null when this sheet has no such id, and stays as it was when the
  // source has no base.
  if (AStyle->FBasedOn) FBasedOn = FStyles->Find(AStyle->FBasedOn->FId);
  FDefault = AStyle->FDefault;
  FPriority = AStyle->FPriority;
  FHidden = AStyle->FHidden;
  FCustom = AStyle->FCustom;
  FKeptXml = AStyle->FKeptXml;
  DoAssign(AStyle, AStyles);
}

void TKDNStyle::Reset() {
  FBasedOn = nullptr;
  FDefault = false;
  FPriority = 0;
  FHidden = false;
  FCustom = false;
  FKeptXml.clear();
}

// The lists take plain pointers to the sheet's master records, so AStyles must be non-null with
// its masters already built. The TKDNStyles constructor creates them before any style can be
// added.
TKDNParaStyle::TKDNParaStyle(TKDNStyles *AStyles)
    : TKDNStyle(AStyles),
      FPAPX(std::make_unique<TKDNPAPX>(AStyles->FMasterPAP.get())),
      FCHPX(std::make_unique<TKDNCHPX>(AStyles->FMasterCHP.get())) {}

TKDNParaStyle::~TKDNParaStyle() = default;

// A source of another kind gives only the common fields that TKDNStyle::Assign has already copied.
void TKDNParaStyle::DoAssign(const TKDNStyle *AStyle, TKDNStyles *AStyles) {
  auto *src = dynamic_cast<const TKDNParaStyle *>(AStyle);
  if (!src) return;
  // The next and linked styles must belong to this sheet. AddIfNotHas returns the one with the
  // same id or copies it in, which can in turn bring in the styles that one refers to.
  if (src->FNext) FNext = FStyles->AddIfNotHas(src->FNext, AStyles);
  if (src->FLink) FLink = FStyles->AddIfNotHas(src->FLink, AStyles);
  FPAPX->Assign(src->FPAPX.get(), FStyles);
  FCHPX->Assign(src->FCHPX.get(), FStyles);
}

void TKDNParaStyle::Reset() {
  TKDNStyle::Reset();
  FNext = FLink = nullptr;
  FPAPX->Clear();
  FCHPX->Clear();
}

TKDNCharStyle::TKDNCharStyle(TKDNStyles *AStyles)
    : TKDNStyle(AStyles), FCHPX(std::make_unique<TKDNCHPX>(AStyles->FMasterCHP.get())) {}

TKDNCharStyle::~TKDNCharStyle() = default;

void TKDNCharStyle::DoAssign(const TKDNStyle *AStyle, TKDNStyles *) {
  if (auto *src = dynamic_cast<const TKDNCharStyle *>(AStyle)) FCHPX->Assign(src->FCHPX.get(), FStyles);
}

void TKDNCharStyle::Reset() {
  TKDNStyle::Reset();
  FCHPX->Clear();
}

TKDNTableStyle::TKDNTableStyle(TKDNStyles *AStyles)
    : TKDNStyle(AStyles),
      FCHPX(std::make_unique<TKDNCHPX>(AStyles->FMasterCHP.get())),
      FPAPX(std::make_unique<TKDNPAPX>(AStyles->FMasterPAP.get())),
      FTAPX(std::make_unique<TKDNTAPX>(AStyles->FMasterTAP.get())) {}

TKDNTableStyle::~TKDNTableStyle() = default;

// Created on first use and owned by the style; later calls return the same object until Reset
// frees it.
TKDNTableStyleProps *TKDNTableStyle::AddProps() {
  if (!FProps) FProps = std::make_unique<TKDNTableStyleProps>();
  return FProps.get();
}

TKDNTableCellProps *TKDNTableStyle::AddCellProps() {
  if (!FCellProps) FCellProps = std::make_unique<TKDNTableCellProps>();
  return FCellProps.get();
}

void TKDNTableStyle::DoAssign(const TKDNStyle *AStyle, TKDNStyles *) {
  auto *src = dynamic_cast<const TKDNTableStyle *>(AStyle);
  if (!src) return;
  FPAPX->Assign(src->FPAPX.get(), FStyles);
  FTAPX->Assign(src->FTAPX.get(), FStyles);
  FKeptRowXml = src->FKeptRowXml;
}

// The property lists are emptied in place, so pointers to them stay valid. FProps and FCellProps
// are freed, so pointers obtained from AddProps or AddCellProps must not be kept across this call.
void TKDNTableStyle::Reset() {
  TKDNStyle::Reset();
  FCHPX->Clear();
  FPAPX->Clear();
  FTAPX->Clear();
  FProps.reset();
  FCellProps.reset();
  FKeptRowXml.clear();
}

TKDNNumberingStyle::TKDNNumberingStyle(TKDNStyles *AStyles)
    : TKDNStyle(AStyles), FPAPX(std::make_unique<TKDNPAPX>(AStyles->FMasterPAP.get())) {}

TKDNNumberingStyle::~TKDNNumberingStyle() = default;

void TKDNNumberingStyle::DoAssign(const TKDNStyle *AStyle, TKDNStyles *) {
  if (auto *src = dynamic_cast<const TKDNNumberingStyle *>(AStyle)) FPAPX->Assign(src->FPAPX.get(), FStyles);
}

void TKDNNumberingStyle::Reset() {
  TKDNStyle::Reset();
  FPAPX->Clear();
}

// ---------------------------------------------------------------------------------------------
// TKDNStyles
// ---------------------------------------------------------------------------------------------

namespace {
// The class made here must match AType: the typed Add functions below cast the result with
// static_cast and have no check of their own.
std::unique_ptr<TKDNStyle> NewStyle(TKDNStyleType AType, TKDNStyles *AStyles) {
  switch (AType) {
    case astPara:
      return std::make_unique<TKDNParaStyle>(AStyles);
    case astCharRun:
      return std::make_unique<TKDNCharStyle>(AStyles);
    case astTable:
      return std::make_unique<TKDNTableStyle>(AStyles);
    case astNumbering:
      break;
  }
  // Reached for astNumbering, and for a value outside the enumeration too, so the result is never
  // null.
  return std::make_unique<TKDNNumberingStyle>(AStyles);
}
}  // namespace

TKDNStyles::TKDNStyles()
    : FMasterTAP(std::make_unique<TKDNTAP>()),
      FMasterPAP(std::make_unique<TKDNPAP>()),
      FMasterCHP(std::make_unique<TKDNCHP>()) {}

TKDNStyles::~TKDNStyles() {
  // Styles refer to the masters through their lists: they go first.
  FItems.clear();
  FRetired.clear();
}

// Takes ownership and enters the style in both indexes, so FId and FName must be filled in before
// the call. On a duplicate id, emplace keeps the earlier entry: the new style is in the list and
// found by name, but Find still returns the first one. Names may repeat, so each name holds a list
// of styles.
TKDNStyle *TKDNStyles::Insert(std::unique_ptr<TKDNStyle> AStyle) {
  TKDNStyle *s = AStyle.get();
  FItems.push_back(std::move(AStyle));
  FIndex.emplace(FoldCase(s->FId), s);
  FNameIndex[FoldCase(s->FName)].push_back(s);
  return s;
}

// Walks FItems in order, so that for a duplicate id the first style wins, just as it does with
// successive calls of Insert.
void TKDNStyles::Reindex() {
  FIndex.clear();
  FNameIndex.clear();
  for (const auto &s : FItems) {
    FIndex.emplace(FoldCase(s->FId), s.get());
    FNameIndex[FoldCase(s->FName)].push_back(s.get());
  }
}

// Only the name changes; the id and the links from other styles stay. The indexes are rebuilt only
// when the style is in this sheet's list, since a retired style has no entries in them.
void TKDNStyles::Rename(TKDNStyle *AStyle, const String &AName) {
  if (!AStyle) return;
  AStyle->FName = AName;
  if (std::find_if(FItems.begin(), FItems.end(), [&](const auto &s) { return s.get() == AStyle; }) != FItems.end())
    Reindex();
}

TKDNStyle *TKDNStyles::Add(const String &AName, TKDNStyleType AClass) {
  // The name doubles as the id, with "1" appended until it is free. If "Body" is taken the id
  // becomes "Body1", and if that is taken too, "Body11". The style's name stays "Body" in each
  // case.
  String id = AName;
  while (Find(id)) id += u"1";
  return Add(id, AName, AClass);
}

// Does not test whether the id is free, unlike the overload that takes only a name.
TKDNStyle *TKDNStyles::Add(const String &AId, const String &AName, TKDNStyleType AClass) {
  std::unique_ptr<TKDNStyle> s = NewStyle(AClass, this);
  s->FId = AId;
  s->FName = AName;
  return Insert(std::move(s));
}

TKDNParaStyle *TKDNStyles::AddPara(const String &AName) {
  return static_cast<TKDNParaStyle *>(Add(AName, astPara));
}
TKDNParaStyle *TKDNStyles::AddPara(const String &AId, const String &AName) {
  return static_cast<TKDNParaStyle *>(Add(AId, AName, astPara));
}
TKDNCharStyle *TKDNStyles::AddChar(const String &AName) {
  return static_cast<TKDNCharStyle *>(Add(AName, astCharRun));
}
TKDNCharStyle *TKDNStyles::AddChar(const String &AId, const String &AName) {
  return static_cast<TKDNCharStyle *>(Add(AId, AName, astCharRun));
}
TKDNTableStyle *TKDNStyles::AddTable(const String &AName) {
  return static_cast<TKDNTableStyle *>(Add(AName, astTable));
}
TKDNTableStyle *TKDNStyles::AddTable(const String &AId, const String &AName) {
  return static_cast<TKDNTableStyle *>(Add(AId, AName, astTable));
}
TKDNNumberingStyle *TKDNStyles::AddNumbering(const String &AName) {
  return static_cast<TKDNNumberingStyle *>(Add(AName, astNumbering));
}
TKDNNumberingStyle *TKDNStyles::AddNumbering(const String &AId, const String &AName) {
  return static_cast<TKDNNumberingStyle *>(Add(AId, AName, astNumbering));
}

TKDNStyle *TKDNStyles::AddIfNotHas(const TKDNStyle *AStyle, TKDNStyles *AStyles) {
  if (!AStyle) return nullptr;
  // A style already here with this id is returned untouched, whatever its kind or content.
  if (TKDNStyle *own = Find(AStyle->FId)) return own;
  TKDNStyle *s = Add(AStyle->FName, AStyle->Type_());
  s->Assign(AStyle, AStyles);
  return s;
}

void TKDNStyles::Append(TKDNStyles *AStyles) {
  if (!AStyles || AStyles == this) return;
  for (const auto &src : AStyles->FItems) {
    // A style of the same name and kind already in this sheet is kept as it is, and the other
    // sheet's version is skipped.
    if (FindByName(src->FName, src->Type_())) continue;
    Add(src->FId, src->FName, src->Type_())->Assign(src.get(), this);
  }
}

// Ownership moves to FRetired, so pointers held elsewhere stay valid while Find and FindByName no
// longer reach these styles.
void TKDNStyles::RetireAll() {
  for (auto &s : FItems) FRetired.push_back(std::move(s));
  FItems.clear();
  FIndex.clear();
  FNameIndex.clear();
}

// Property lists of the document may refer to the styles of this sheet, so styles are refilled
// in place where the other sheet has a style with the same id and kind; styles that go are kept
// aside, unreachable by id but readable, until the sheet is freed.
void TKDNStyles::Assign(const TKDNStyles *AStyles) {
  if (!AStyles || AStyles == this) return;
  FLatentStylesAttributes = AStyles->FLatentStylesAttributes;
  FLatentStyles = AStyles->FLatentStyles;
  FKeptDuplicateStyles = AStyles->FKeptDuplicateStyles;
  FThemeAbsent = AStyles->FThemeAbsent;
  std::vector<std::unique_ptr<TKDNStyle>> old = std::move(FItems);
  // The indexes must be emptied with the list. A stale id entry would survive the emplace in
  // Insert and make Find return a style that may be about to retire.
  FItems.clear();
  FIndex.clear();
  FNameIndex.clear();
  // First every style with its id, so that links to styles later in the other sheet resolve.
  for (const auto &src : AStyles->FItems) {
    std::unique_ptr<TKDNStyle> s;
    for (auto &o : old) {
      // Kind and id must both match. With a paragraph style "A" and a table style "B" here, and
      // paragraph styles "A" and "B" in the other sheet, "A" is refilled, a new "B" is made and
      // the table style retires. A style already taken is null in old and is passed over.
      if (o && o->Type_() == src->Type_() && FoldCase(o->FId) == FoldCase(src->FId)) {
        s = std::move(o);
        // Needed because TKDNStyle::Assign and DoAssign set links only when the source has them;
        // an old FBasedOn or FNext would otherwise remain.
        s->Reset();
        break;
      }
    }
    if (!s) s = NewStyle(src->Type_(), this);
    s->FId = src->FId;
    s->FName = src->FName;
    // Added in the order of the other sheet, which is what lets the second pass pair styles by
    // position.
    Insert(std::move(s));
  }
  for (auto &o : old)
    if (o) FRetired.push_back(std::move(o));
  // Then the content, each style from its counterpart in the same position.
  for (size_t i = 0; i < FItems.size(); ++i)
    FItems[i]->Assign(AStyles->FItems[i].get(), const_cast<TKDNStyles *>(AStyles));
  // Follows the styles because TKDNTAP::Assign looks up its table style by id in this sheet.
  FMasterTAP->Assign(AStyles->FMasterTAP.get(), this);
  FMasterPAP->Assign(AStyles->FMasterPAP.get());
  FMasterCHP->Assign(AStyles->FMasterCHP.get());
  FMajorFont = AStyles->FMajorFont;
  FMinorFont = AStyles->FMinorFont;
}

// Styles are retired, not freed. The masters are cleared in place because the lists of retired
// styles still point to them.
void TKDNStyles::Clear() {
  RetireAll();
  FLatentStylesAttributes.clear();
  FLatentStyles.clear();
  FKeptDuplicateStyles.clear();
  FThemeAbsent = false;
  FDefaultsCHPX.reset();
  FDefaultsPAPX.reset();
  FDefaultsRead = false;
  FDefaultsPPrGiven = FDefaultsRPrGiven = false;
  FMasterCHP->Clear();
  FMasterPAP->Clear();
  FMasterTAP->Clear();
}

TKDNStyle *TKDNStyles::GetStyle(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseListIndexError(AIndex);
  return FItems[static_cast<size_t>(AIndex)].get();
}

void TKDNStyles::GetAllStyles(TStringList &AList) const {
  for (const auto &s : FItems) AList.AddObject(s->FId, s.get());
}

// Both sides go through FoldCase, so ids that fold to the same string count as one id. Returns
// null when there is none.
TKDNStyle *TKDNStyles::Find(const String &AId) const {
  auto it = FIndex.find(FoldCase(AId));
  return it == FIndex.end() ? nullptr : it->second;
}

// Styles of different kinds can share a name, so a paragraph and a character style both called
// "Quote" sit in one entry and AType picks between them. Among equals the first one added wins.
TKDNStyle *TKDNStyles::FindByName(const String &AName, TKDNStyleType AType) const {
  auto it = FNameIndex.find(FoldCase(AName));
  if (it == FNameIndex.end()) return nullptr;
  for (TKDNStyle *s : it->second)
    if (s->Type_() == AType) return s;
  return nullptr;
}

namespace {
// An unknown id gives null, but an id that belongs to another kind throws, so callers of the typed
// getters must handle both.
template <typename T>
T *Typed(TKDNStyle *S) {
  if (!S) return nullptr;
  auto *t = dynamic_cast<T *>(S);
  if (!t) throw Exception(u"Style is not of the expected type");
  return t;
}
}  // namespace

TKDNParaStyle *TKDNStyles::GetParas(const String &AId) const {
  return Typed<TKDNParaStyle>(Find(AId));
}
TKDNCharStyle *TKDNStyles::GetCharRuns(const String &AId) const {
  return Typed<TKDNCharStyle>(Find(AId));
}
TKDNTableStyle *TKDNStyles::GetTables(const String &AId) const {
  return Typed<TKDNTableStyle>(Find(AId));
}
TKDNNumberingStyle *TKDNStyles::GetNumbering(const String &AId) const {
  return Typed<TKDNNumberingStyle>(Find(AId));
}

// The first flagged style of the kind wins; without a flag the first of the kind stands in, and
// null means that the sheet has none of that kind.
TKDNStyle *TKDNStyles::FindDefault(TKDNStyleType AType) const {
  TKDNStyle *first = nullptr;
  for (const auto &s : FItems) {
    if (s->Type_() != AType) continue;
    if (s->FDefault) return s.get();
    if (!first) first = s.get();
  }
  return first;
}

TKDNParaStyle *TKDNStyles::DefaultPara() const {
  return static_cast<TKDNParaStyle *>(FindDefault(astPara));
}
TKDNCharStyle *TKDNStyles::DefaultChar() const {
  return static_cast<TKDNCharStyle *>(FindDefault(astCharRun));
}
TKDNTableStyle *TKDNStyles::DefaultTable() const {
  return static_cast<TKDNTableStyle *>(FindDefault(astTable));
}

void TKDNStyles::SetDefault(TKDNStyle *AStyle) {
  if (!AStyle) return;
  for (const auto &s : FItems)
    if (s->Type_() == AStyle->Type_()) s->FDefault = false;
  // Set after the loop, which clears the flag on this style as well when it is in the sheet. Other
  // kinds keep their defaults.
  AStyle->FDefault = true;
}

}  // namespace kdn
