// List numbering: the store of lists, their levels and the ready-made bullet, numbered and
// multilevel lists.
#include <algorithm>

#include "model/KDNDocProps.h"
#include "model/KDNDocPropsPriv.h"
#include "model/KDNGraphics.h"
#include "rtl/StringList.h"

namespace kdn {

// GetDebugList indexes this table with FStyle, so the entries must stand in the order of the style
// type's values; a value of 9 or more is printed as "?" instead of being looked up.
const char16_t *const KDNNumberingStyleTypeName[9] = {
    u"None",        u"Bullet",      u"Decimal",      u"Decimal Parenthesis",
    u"Lower Roman", u"Upper Roman", u"Lower Letter", u"Lower Letter Parenthesis",
    u"Upper Letter"};
const char16_t *const KDNMultilevelListStyleName[2] = {u"Digit-Letter", u"Digit-Digit"};
// InitMultilevel picks from this by ALevel % 3: levels 0, 1 and 2 get decimal, letter and roman,
// and level 3 starts over with decimal.
const TKDNNumberingStyleType KDNNumLevelStyleOrder_1_a_i[3] = {anstDecimal, anstLowerLetter, anstLowerRoman};
const char16_t *const KDNBulletListStyleName[7] = {u"Default", u"Disc", u"Circle", u"Square",
                                                   u"Check",   u"Righ", u"None"};
const char16_t *const KDN_BULLET_FONT = u"Wingdings";

// Codes without a case, 0 among them, come out as decimal, so an unfamiliar number format still
// numbers its paragraphs. The two parenthesis styles are not produced here.
TKDNNumberingStyleType KDNNumberingStyleOfNfc(int32_t ANfc) {
  switch (ANfc) {
    case 1:
      return anstUpperRoman;
    case 2:
      return anstLowerRoman;
    case 3:
      return anstUpperLetter;
    case 4:
      return anstLowerLetter;
    case 23:
      return anstBullet;
    case 255:
      return anstNone;
    default:
      return anstDecimal;
  }
}

namespace {
// Ready-made lists number from 1, so every reader of a saved list starts where the editor did.
constexpr int32_t ReadyMadeStart = 1;
constexpr double BulletLabelSize = 8.0;

// ANumber counts levels from 1, while the FLevel of a level counts from 0: LevelPlaceholder(3)
// gives "%3", the number of the level with FLevel 2.
String LevelPlaceholder(int ANumber) {
  // Appended to the mark: a literal put in front of a number's text trips a false overlap
  // report of the optimiser in the standard string.
  return String(u"%").append(docprops::IntText(ANumber));
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// TKDNNumbering
// ---------------------------------------------------------------------------------------------

TKDNNumbering::TKDNNumbering(TKDNNumberings *AOwner, TKDNNumberingsList *ANumList)
    : FOwner(AOwner),
      FNumList(ANumList),
      FCHPX(std::make_unique<TKDNCHPX>(AOwner ? AOwner->FCHP.get() : nullptr)),
      FPAPX(std::make_unique<TKDNPAPX>(AOwner ? AOwner->FPAP.get() : nullptr)) {}

TKDNNumbering::~TKDNNumbering() = default;

// The id belongs to the list, not to the level. A level without a list answers 0, which is also
// the id of the list that Add(ALevel) fills, so 0 alone does not tell the two apart.
int32_t TKDNNumbering::GetId() const {
  return FNumList ? FNumList->FId : 0;
}

// Needs an owner, since the step comes from FOwner->FIndent. With a step of 18, level 0 gets left
// 36 and hanging 18, so its bullet stands at 18; level 2 gets left 72 and its bullet stands at 54.
void TKDNNumbering::InitBullet(int ALevel, const String &ABulletText) {
  const double s = FOwner->FIndent;
  FStyle = anstBullet;
  FAlign = kdptaLeft;
  FText = ABulletText;
  FStartVal = ReadyMadeStart;
  FCHPX->SetFontName(KDN_BULLET_FONT);
  FCHPX->SetSize(BulletLabelSize);
  FPAPX->SetIndentLeft(s + (ALevel + 1) * s);
  FPAPX->SetIndentHanging(s);
}

// Uses the same indents as InitBullet. The label shows the number of its own level alone:
// anstDecimal at ALevel 1 gives "%2.", and anstDecimalParen gives "%2)".
void TKDNNumbering::InitNumbering(int ALevel, TKDNNumberingStyleType AStyle) {
  const double s = FOwner->FIndent;
  const int L = ALevel + 1;
  FStyle = AStyle;
  FAlign = kdptaLeft;
  FStartVal = ReadyMadeStart;
  switch (AStyle) {
    case anstNone:
      // The label is empty, but the indents below are still set, so the text lines up with that of
      // a numbered list.
      FText.clear();
      break;
    case anstBullet:
      FText = String(1, KDN_BULLET_CHAR);
      FCHPX->SetFontName(KDN_BULLET_FONT);
      FCHPX->SetSize(BulletLabelSize);
      break;
    case anstDecimal:
    case anstLowerLetter:
    case anstUpperLetter:
      FText = LevelPlaceholder(L) + u".";
      break;
    case anstDecimalParen:
    case anstLowerLetterParen:
      FText = LevelPlaceholder(L) + u")";
      break;
    case anstLowerRoman:
    case anstUpperRoman:
      FText = LevelPlaceholder(L) + u".";
      // Roman numbers differ much in width; aligned right, the labels of one level end at the same
      // place.
      FAlign = kdptaRight;
      break;
  }
  FPAPX->SetIndentLeft(s + L * s);
  FPAPX->SetIndentHanging(s);
}

void TKDNNumbering::InitMultilevel(TKDNMultilevelListStyle AStyle, int ALevel) {
  const double s = FOwner->FIndent;
  const int L = ALevel + 1;
  FAlign = kdptaLeft;
  FStartVal = ReadyMadeStart;
  if (AStyle == amls_1_a_i) {
    // Each label shows one number, and the text stands a step further left than in the other
    // style: with a step of 18, level 0 has left 18 and hanging 18, which puts its number at 0.
    FStyle = KDNNumLevelStyleOrder_1_a_i[ALevel % 3];
    FText = LevelPlaceholder(L) + u".";
    FPAPX->SetIndentLeft(s + ALevel * s);
  } else {
    FStyle = anstDecimal;
    FText.clear();
    // The label repeats the numbers of the levels above: ALevel 2 gives "%1.%2.%3.".
    for (int i = 1; i <= L; ++i) FText += LevelPlaceholder(i) + u".";
    FPAPX->SetIndentLeft(s + L * s);
  }
  FPAPX->SetIndentHanging(s);
}

// The level owns the picture. A second call destroys the one before it, so a pointer returned
// earlier must not be used after that, nor after Assign.
TKDNGraphicPicture *TKDNNumbering::AddPicture(TKDNPicture *APicture) {
  FPicture = std::make_unique<TKDNGraphicPicture>(APicture);
  FPicture->ClearCrop();
  return FPicture.get();
}

// A copy of the level. A picture bullet is copied over this store's bullet picture with the
// same bytes (added when missing), so the copy never depends on the source document.
void TKDNNumbering::Assign(const TKDNNumbering *ANumbering) {
  // Assigning a level to itself has to stop here: the lists cleared below would be the source's
  // own. FLevel, FOwner and FNumList are not copied, so the level keeps its place in its own list.
  if (!ANumbering || ANumbering == this) return;
  FStyle = ANumbering->FStyle;
  FStyleEx = ANumbering->FStyleEx;
  FSuffix = ANumbering->FSuffix;
  FText = ANumbering->FText;
  FAlign = ANumbering->FAlign;
  FStartVal = ANumbering->FStartVal;
  FKeptXml = ANumbering->FKeptXml;
  FTemplateCode = ANumbering->FTemplateCode;
  FTentative = ANumbering->FTentative;
  // Cleared first, so that no property this level held before stays beside those of the source.
  FCHPX->Clear();
  FCHPX->Assign(ANumbering->FCHPX.get(), nullptr);
  FPAPX->Clear();
  FPAPX->Assign(ANumbering->FPAPX.get(), nullptr);
  FPicture.reset();
  if (ANumbering->FPicture) {
    TKDNPictures *store = FOwner ? FOwner->FPictBullets.get() : nullptr;
    std::unique_ptr<TKDNGraphicObj> copy = KDNCopyGraphicObj(ANumbering->FPicture.get(), store, nullptr);
    FPicture.reset(static_cast<TKDNGraphicPicture *>(copy.release()));
  }
}

void TKDNNumbering::GetDebugList(TStringList &AList, const String &AIndent) const {
  using namespace docprops;
  AddLine(AList, AIndent + u"Id:" + IntText(GetId()));
  AddLine(AList, AIndent + u"Level: " + IntText(FLevel));
  AddLine(AList, AIndent + u"Style: " + (FStyle < 9 ? KDNNumberingStyleTypeName[FStyle] : u"?"));
  AddLine(AList, AIndent + u"StyleEx: " + IntText(FStyleEx));
  AddLine(AList, AIndent + u"Suffix: " + IntText(FSuffix));
  AddLine(AList, AIndent + u"Text: " + FText);
  AddLine(AList, AIndent + u"Align: " + (FAlign < 4 ? KDNPapTextAlignName[FAlign] : u"?"));
  AddLine(AList, AIndent + u"StartVal: " + IntText(FStartVal));
  AddLine(AList, AIndent + u"*** CHPX ***");
  FCHPX->GetDebugList(AList, AIndent + u"  ");
  AddLine(AList, AIndent + u"*** PAPX *** ");
  FPAPX->GetDebugList(AList, AIndent + u"  ");
  if (FPicture) AddLine(AList, AIndent + u"[Picture]");
}

// ---------------------------------------------------------------------------------------------
// TKDNNumberingsList
// ---------------------------------------------------------------------------------------------

TKDNNumbering *TKDNNumberingsList::Add() {
  auto level = std::make_unique<TKDNNumbering>(FOwner, this);
  // Set before the level is added, when Count() is still the index it will get: the first level
  // gets 0.
  level->FLevel = Count();
  return AddNew(std::move(level));
}

// Fills the list up to ALevel and returns the last level made. With two levels present, Add(4)
// makes 2, 3 and 4 and returns 4; when ALevel is already there, nothing is made and the answer is
// null.
TKDNNumbering *TKDNNumberingsList::Add(int ALevel) {
  TKDNNumbering *last = nullptr;
  while (Count() <= ALevel) last = Add();
  return last;
}

// The index is held to 0..8, not to the levels present, so a caller compares with Count() first,
// as Find does.
TKDNNumbering *TKDNNumberingsList::GetItems(int AIndex) const {
  return Items(std::clamp(AIndex, 0, 8));
}

// A list that is not in the store answers 0, the same as the first list.
int TKDNNumberingsList::Index() const {
  int i = FOwner ? FOwner->IndexOf(this) : -1;
  return i < 0 ? 0 : i;
}

// Meant for an empty list: the indents follow i while FLevel follows Count(), and the two agree
// only when the list starts empty. Returns the first of the nine levels added.
TKDNNumbering *TKDNNumberingsList::MakeBullet(const String &ABulletText) {
  for (int i = 0; i < 9; ++i) Add()->InitBullet(i, ABulletText);
  return Items(Count() - 9);
}

TKDNNumbering *TKDNNumberingsList::MakeNumbering(TKDNNumberingStyleType AStyle) {
  for (int i = 0; i < 9; ++i) Add()->InitNumbering(i, AStyle);
  return Items(Count() - 9);
}

TKDNNumbering *TKDNNumberingsList::MakeMultilevel(TKDNMultilevelListStyle AStyle) {
  for (int i = 0; i < 9; ++i) Add()->InitMultilevel(AStyle, i);
  return Items(Count() - 9);
}

// ---------------------------------------------------------------------------------------------
// TKDNNumberings
// ---------------------------------------------------------------------------------------------

TKDNNumberings::TKDNNumberings()
    : FCHP(std::make_unique<TKDNCHP>()),
      FPAP(std::make_unique<TKDNPAP>()),
      FPictBullets(std::make_unique<TKDNPictures>()) {}

// Needed in the body because the members, the masters among them, are destroyed before the base
// class that holds the lists.
TKDNNumberings::~TKDNNumberings() {
  // Levels refer to the masters: they go first.
  Clear();
}

// Makes the list when the id is new. Null means that the level was already there, not that the
// call failed; use Find to get it.
TKDNNumbering *TKDNNumberings::Add(int AId, int ALevel) {
  TKDNNumberingsList *list = FindList(AId);
  if (!list) {
    list = AddNew(std::make_unique<TKDNNumberingsList>(this));
    list->FId = AId;
  }
  return list->Add(ALevel);
}

TKDNNumbering *TKDNNumberings::Add(int ALevel) {
  TKDNNumbering *level = Add(0, ALevel);
  if (!level) return nullptr;  // list 0 already had that level
  level->FStyle = anstBullet;
  level->FAlign = kdptaLeft;
  level->FText = String(1, KDN_BULLET_CHAR);
  level->FCHPX->SetFontName(KDN_BULLET_FONT);
  level->FCHPX->SetSize(BulletLabelSize);
  // The step is a fixed 18 here, not FIndent: level 0 gets 36 and level 2 gets 72. Levels made on
  // the way up to ALevel get no bullet, font or indents from this method.
  level->FPAPX->SetIndentLeft(ALevel * 18.0 + 36.0);
  level->FPAPX->SetIndentHanging(18.0);
  return level;
}

TKDNNumbering *TKDNNumberings::AddOrGet(int ALevel) {
  if (TKDNNumbering *level = Find(ALevel)) return level;
  return Add(ALevel);
}

// A new list takes the first id from the number of lists on that no list has.
TKDNNumberingsList *TKDNNumberings::AddNewList() {
  // Ids may have gaps or start above 0. Lists with ids 1 and 2 give a count of 2, which is taken,
  // so the new list gets 3.
  int id = Count();
  while (FindList(id)) ++id;
  TKDNNumberingsList *list = AddNew(std::make_unique<TKDNNumberingsList>(this));
  list->FId = id;
  return list;
}

TKDNNumbering *TKDNNumberings::AddNewBullet(const String &ABulletText) {
  return AddNewList()->MakeBullet(ABulletText);
}
TKDNNumbering *TKDNNumberings::AddNewNumbering(TKDNNumberingStyleType AStyle) {
  return AddNewList()->MakeNumbering(AStyle);
}
TKDNNumbering *TKDNNumberings::AddNewMultilevel(TKDNMultilevelListStyle AStyle) {
  return AddNewList()->MakeMultilevel(AStyle);
}

TKDNNumbering *TKDNNumberings::Find(int ALevel) const {
  return Find(0, ALevel);
}

// A level past the end gives null, but a negative one passes the test and is clamped to level 0 by
// GetItems.
TKDNNumbering *TKDNNumberings::Find(int AId, int ALevel) const {
  const TKDNNumberingsList *list = FindList(AId);
  if (!list || ALevel >= list->Count()) return nullptr;
  return list->GetItems(ALevel);
}

void TKDNNumberings::Clear() {
  TKDNObjectList<TKDNNumberingsList>::Clear();
  FKeptXml.clear();
  FKeptAgainLists.clear();
  FKeptAgainInstances.clear();
}

// Does not check whether the id is taken. Of two lists with one id, FindList returns the one added
// first.
TKDNNumberingsList *TKDNNumberings::AddList(int AId) {
  TKDNNumberingsList *list = AddNew(std::make_unique<TKDNNumberingsList>(this));
  list->FId = AId;
  return list;
}

TKDNNumberingsList *TKDNNumberings::FindList(int AId) const {
  for (const auto &l : *this)
    if (l->FId == AId) return l.get();
  return nullptr;
}

// Clear destroys the present levels, so pointers to them end here. The new levels are made by this
// store and get their FLevel from Add, with picture bullets going to its own FPictBullets.
void TKDNNumberings::Assign(const TKDNNumberings *ANumberings) {
  if (!ANumberings || ANumberings == this) return;
  Clear();
  // The masters are written over in place, because the levels made below take their addresses in
  // the constructor.
  FCHP->Assign(ANumberings->FCHP.get());
  FPAP->Assign(ANumberings->FPAP.get());
  FIndent = ANumberings->FIndent;
  for (const auto &src : *ANumberings) {
    TKDNNumberingsList *list = AddNew(std::make_unique<TKDNNumberingsList>(this));
    list->FId = src->FId;
    for (const auto &level : *src) list->Add()->Assign(level.get());
  }
}

}  // namespace kdn
