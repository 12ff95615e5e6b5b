// Character properties: the master record, the sparse list over it and its save stack.
#include <algorithm>

#include "foundation/KDNUtils.h"
#include "model/KDNDocProps.h"
#include "model/KDNDocPropsPriv.h"
#include "rtl/StringList.h"

namespace kdn {

// Indexed by the underline value, as GetDebugList does, so the order of the names must follow
// TKDNChpUnderline.
const char16_t *const KDNChpUnderlineName[KDNChpUnderlineCount] = {
    u"None",         u"Single",     u"Words",           u"Double",   u"Thick",         u"Dotted",
    u"DottedHeavy",  u"Dash",       u"DashedHeavy",     u"DashLong", u"DashLongHeavy", u"DotDash",
    u"DashDotHeavy", u"DotDotDash", u"DashDotDotHeavy", u"Wave",     u"WavyHeavy",     u"WavyDouble"};

// The same entries in the same order as KDNChpUnderlineName, spaced for display; a new underline
// needs a name at the same place in both tables.
const char16_t *const KDNChpUnderlineNiceName[KDNChpUnderlineCount] = {u"None",
                                                                       u"Single",
                                                                       u"Words",
                                                                       u"Double",
                                                                       u"Thick",
                                                                       u"Dotted",
                                                                       u"Dotted Heavy",
                                                                       u"Dash",
                                                                       u"Dashed Heavy",
                                                                       u"Dash Long",
                                                                       u"Dash Long Heavy",
                                                                       u"Dot Dash",
                                                                       u"Dash Dot Heavy",
                                                                       u"Dot Dot Dash",
                                                                       u"Dash Dot Dot Heavy",
                                                                       u"Wave",
                                                                       u"Wavy Heavy",
                                                                       u"Wavy Double"};

// The last entry, index 16, is KDN_NO_COLOR and no colour to paint with, so code reading this
// table has to allow for it.
const uint32_t KDNHighlighColorVals[17] = {0x000000, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFF00FF,    0xFF0000,
                                           0xFFFF00, 0xFFFFFF, 0x000080, 0x008080, 0x008000,    0x800080,
                                           0x800000, 0x808000, 0x767676, 0xC0C0C0, KDN_NO_COLOR};

// Tells which kind of value an id carries. The range tests rest on the order of TKDNChpId, and ids
// outside the ranges are named one by one. A new id that is not entered here is of unknown kind,
// and the Is tests of TKDNCHPX answer false for it.
TKDNPropIdType ChpxVarType(TKDNChpId AId) {
  if ((AId >= kdciBold && AId <= kdciRTL) || AId == kdciDoubleStrike || AId == kdciBoldCs || AId == kdciItalicCs)
    return kdcitBoolean;
  if (AId >= kdciColor && AId <= kdciColorHLinkVisited) return kdcitInteger;
  if (AId == kdciSize || AId == kdciPosition || AId == kdciSizeCs) return kdcitFloat;
  if (AId == kdciStyle) return kdcitObject;
  if (AId == kdciBorder || AId == kdciRevision) return kdcitOwnedObject;
  if (AId >= kdciFontName && AId <= kdcihAnsi) return kdcitString;
  if (AId == kdciKeptXml || AId == kdciContentControl || AId == kdciFontCs) return kdcitString;
  return kdcitUnknown;
}

namespace {

// The master's field of each Boolean id; Misspelled has none.
bool TKDNCHP::*const MasterBool[] = {nullptr,
                                     &TKDNCHP::FBold,
                                     &TKDNCHP::FItalic,
                                     &TKDNCHP::FStrikeTrough,
                                     &TKDNCHP::FHidden,
                                     &TKDNCHP::FShadow,
                                     &TKDNCHP::FOutline,
                                     &TKDNCHP::FEmboss,
                                     &TKDNCHP::FEngrave,
                                     &TKDNCHP::FSmallCaps,
                                     &TKDNCHP::FAllCaps,
                                     nullptr,
                                     &TKDNCHP::FRTL};

// The same test as the Boolean case of ChpxVarType. The two have to change together, or a property
// would be stored as one kind and read or merged as another.
bool IsChpBool(TKDNChpId AId) {
  return (AId >= kdciBold && AId <= kdciRTL) || AId == kdciDoubleStrike || AId == kdciBoldCs || AId == kdciItalicCs;
}

// The master's field of a Boolean id, the appended ones included; null when it has none.
bool TKDNCHP::*MasterBoolOf(TKDNChpId AId) {
  // The ids named singly are tested first because they lie outside MasterBool. That table has 13
  // entries, 0 to 12, and is indexed by the id itself, so its order must follow the ids from
  // kdciBold to kdciRTL.
  if (AId == kdciDoubleStrike) return &TKDNCHP::FDoubleStrike;
  if (AId == kdciBoldCs) return &TKDNCHP::FBoldCs;
  if (AId == kdciItalicCs) return &TKDNCHP::FItalicCs;
  return AId >= kdciBold && AId <= kdciRTL ? MasterBool[AId] : nullptr;
}

// Indexed by id like MasterBool. A null entry means GetDebugList writes no line; that is the case
// for Misspelled and RTL, the last two.
const char16_t *const BoolLabel[] = {nullptr,      u"Bold: ",    u"Italic: ", u"StrikeTrough: ", u"Hidden: ",
                                     u"Shadow: ",  u"Outline: ", u"Emboss: ", u"Engrave: ",      u"SmallCaps: ",
                                     u"AllCaps: ", nullptr,      nullptr};

// The enum fields widen to the same unsigned type as the colours, so that OwnInt can treat all
// integer properties alike. An id without a case gives 0.
uint32_t MasterInt(const TKDNCHP *C, TKDNChpId AId) {
  switch (AId) {
    case kdciColor:
      return C->FColor;
    case kdciFillColor:
      return C->FFillColor;
    case kdciHighlightColor:
      return C->FHighlightColor;
    case kdciUnderline:
      return C->FUnderline;
    case kdciUnderlineColor:
      return C->FUnderlineColor;
    case kdciSubSuperscript:
      return C->FSubSuperscript;
    case kdciColorHLinkHoover:
      return C->FColorHLinkHoover;
    case kdciColorHLinkVisited:
      return C->FColorHLinkVisited;
    default:
      return 0;
  }
}

// The character list of a style of any kind that has one.
const TKDNCHPX *StyleCHPX(const TKDNStyle *S) {
  // Each cast tries one kind of style. A null style fails all three and gives null, so callers
  // need not test it first. The list stays with its style.
  if (auto *c = dynamic_cast<const TKDNCharStyle *>(S)) return c->FCHPX.get();
  if (auto *p = dynamic_cast<const TKDNParaStyle *>(S)) return p->FCHPX.get();
  if (auto *t = dynamic_cast<const TKDNTableStyle *>(S)) return t->FCHPX.get();
  return nullptr;
}

// The first value along the style chain that differs from ANone.
template <typename T, typename F>
T WalkStyles(const TKDNStyle *AStyle, T ANone, F AGet) {
  // The depth limit ends the walk even if styles are based on each other in a circle.
  int depth = 0;
  for (const TKDNStyle *s = AStyle; s && depth < docprops::MaxStyleDepth; s = s->FBasedOn, ++depth) {
    if (const TKDNCHPX *l = StyleCHPX(s)) {
      // AGet asks the style's list, which falls back on that list's own master. A style that does
      // not give the property is therefore passed over only if its master also holds ANone;
      // otherwise the master's value ends the walk.
      T v = AGet(l);
      if (v != ANone) return v;
    }
  }
  return ANone;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TKDNCHP
// ---------------------------------------------------------------------------------------------

TKDNCHP::TKDNCHP() : FCHPX(std::make_unique<TKDNCHPX>(this)) {
  // The record owns a list of its own, FCHPX, which points back to it as master.
  Clear();
}
TKDNCHP::~TKDNCHP() = default;

// Also drops FCreateCHPXEvent, so lists made for this master afterwards are no longer announced
// until the event is set again.
void TKDNCHP::Clear() {
  FUnderline = kdcuNone;
  FUnderlineColor = KDN_NO_COLOR;
  // Here 0 is the starting value, and GetStyledColor takes it for a colour not given. Fill and
  // underline colours use KDN_NO_COLOR for that instead.
  FColor = 0;
  FFillColor = KDN_NO_COLOR;
  FHighlightColor = ahcNone;
  FFontName = u"Arial";
  FFontCs = TKDNPropText();
  FSize = 10.0;
  FItalic = FBold = FStrikeTrough = FDoubleStrike = false;
  FPosition = 0.0;
  FSubSuperscript = kdcssNone;
  FHidden = FShadow = FOutline = FEmboss = FEngrave = FSmallCaps = FAllCaps = FRTL = false;
  // While this is false, the three complex-script fields below are not consulted: GetBoldCs,
  // GetItalicCs and GetSizeCs follow the ordinary bold, italic and size.
  FComplexOwn = false;
  FSizeCs = 10.0;
  FBoldCs = FItalicCs = false;
  FCreateCHPXEvent = nullptr;
  F_HasDefaultFont = false;
}

// Copies the values alone. FCHPX and FCreateCHPXEvent stay this record's own, so lists that refer
// to this master remain attached to it.
void TKDNCHP::Assign(const TKDNCHP *ACHP) {
  if (!ACHP || ACHP == this) return;
  FUnderline = ACHP->FUnderline;
  FUnderlineColor = ACHP->FUnderlineColor;
  FColor = ACHP->FColor;
  FColorHLinkHoover = ACHP->FColorHLinkHoover;
  FColorHLinkVisited = ACHP->FColorHLinkVisited;
  FFontName = ACHP->FFontName;
  FEastAsia = ACHP->FEastAsia;
  FAscii = ACHP->FAscii;
  FhAnsi = ACHP->FhAnsi;
  FFontCs = ACHP->FFontCs;
  FSize = ACHP->FSize;
  FItalic = ACHP->FItalic;
  FBold = ACHP->FBold;
  FStrikeTrough = ACHP->FStrikeTrough;
  FDoubleStrike = ACHP->FDoubleStrike;
  FPosition = ACHP->FPosition;
  FSubSuperscript = ACHP->FSubSuperscript;
  FHidden = ACHP->FHidden;
  FShadow = ACHP->FShadow;
  FOutline = ACHP->FOutline;
  FEmboss = ACHP->FEmboss;
  FEngrave = ACHP->FEngrave;
  FSmallCaps = ACHP->FSmallCaps;
  FAllCaps = ACHP->FAllCaps;
  FRTL = ACHP->FRTL;
  FComplexOwn = ACHP->FComplexOwn;
  FSizeCs = ACHP->FSizeCs;
  FBoldCs = ACHP->FBoldCs;
  FItalicCs = ACHP->FItalicCs;
  // Dropped, not copied, whatever the source has.
  F_HasDefaultFont = false;
}

// Writes the items of the list over the fields of the master; a property the list does not hold
// keeps its present value. Style, border and revision have no field here and fall through to the
// default case.
void TKDNCHP::Merge(const TKDNCHPX *ACHPX) {
  if (!ACHPX) return;
  for (int i = 0; i < ACHPX->Count(); ++i) {
    const TKDNPropItem *p = ACHPX->GetItems(i);
    auto id = static_cast<TKDNChpId>(p->Id);
    // Complex-script values given are the document's own from then on.
    if (id == kdciBoldCs || id == kdciItalicCs || id == kdciSizeCs) FComplexOwn = true;
    if (IsChpBool(id)) {
      // Misspelled is a Boolean id without a field in the master, so the member pointer can be
      // null and the item is then passed over.
      if (bool TKDNCHP::*f = MasterBoolOf(id)) this->*f = p->ValBool();
      continue;
    }
    switch (id) {
      case kdciColor:
        FColor = p->ValDWord();
        break;
      case kdciFillColor:
        FFillColor = p->ValDWord();
        break;
      case kdciHighlightColor:
        // Only the low byte is kept before the cast to the enum, as the getters of the list do
        // too: 0x107 would become 7.
        FHighlightColor = static_cast<TKDNHighlighColor>(p->ValInt() & 0xFF);
        break;
      case kdciUnderline:
        FUnderline = static_cast<TKDNChpUnderline>(p->ValInt() & 0xFF);
        break;
      case kdciUnderlineColor:
        FUnderlineColor = p->ValDWord();
        break;
      case kdciSubSuperscript:
        FSubSuperscript = static_cast<TKDNChpSubSuperscript>(p->ValInt() & 0xFF);
        break;
      case kdciColorHLinkHoover:
        FColorHLinkHoover = p->ValDWord();
        break;
      case kdciColorHLinkVisited:
        FColorHLinkVisited = p->ValDWord();
        break;
      case kdciSize:
        FSize = p->ValFloat();
        break;
      case kdciSizeCs:
        FSizeCs = p->ValFloat();
        break;
      case kdciPosition:
        FPosition = p->ValFloat();
        break;
      case kdciFontName:
        FFontName = p->Str;
        break;
      case kdciEastAsia:
        FEastAsia = p->Str;
        break;
      case kdciFontCs:
        FFontCs = p->Str;
        break;
      default:
        break;
    }
  }
}

uint32_t TKDNCHP::GetTColor() const {
  return RevRGB(FColor);
}
void TKDNCHP::SetTColor(uint32_t AColor) {
  FColor = RevRGB(AColor);
}

// ---------------------------------------------------------------------------------------------
// TKDNCHPX
// ---------------------------------------------------------------------------------------------

TKDNCHPX::TKDNCHPX(TKDNCHP *ACHP) : FCHP(ACHP) {
  // The owner of the master gets to see every list created for it, including the copies made by
  // TKDNCHPXStack::Push. At this point the list is still empty. A list without a master is allowed
  // and announces nothing.
  if (FCHP && FCHP->FCreateCHPXEvent) FCHP->FCreateCHPXEvent(this);
}

TKDNCHPX::~TKDNCHPX() {
  ReleaseAll();
}

namespace {
TKDNPropIdType ChpKind(int AId) {
  // Takes a plain int, so the range is checked before the cast. kdciFontCs is treated as the
  // highest id; an id added behind it needs this bound moved.
  return AId < 0 || AId > kdciFontCs ? kdcitUnknown : ChpxVarType(static_cast<TKDNChpId>(AId));
}
}  // namespace

bool TKDNCHPX::IsBoolean(int AId) const {
  // An id out of range is of unknown kind, so this test and the five after it all answer false.
  return ChpKind(AId) == kdcitBoolean;
}
bool TKDNCHPX::IsString(int AId) const {
  return ChpKind(AId) == kdcitString;
}
bool TKDNCHPX::IsInteger(int AId) const {
  return ChpKind(AId) == kdcitInteger;
}
bool TKDNCHPX::IsFloat(int AId) const {
  return ChpKind(AId) == kdcitFloat;
}
bool TKDNCHPX::IsStyle(int AId) const {
  return ChpKind(AId) == kdcitObject;
}
bool TKDNCHPX::IsOwnedObject(int AId) const {
  return ChpKind(AId) == kdcitOwnedObject;
}

void TKDNCHPX::AfterChanged() {
  // The caps getters fall back on the master's fields and would read through a null pointer
  // without one, so a list with no master leaves FTextTransform alone.
  if (FCHP) CheckTextTransform();
}

// FTextTransform is a stored result, true when small caps or all caps holds in the list or,
// failing that, in its master. A change made to the master alone is not noticed until this runs
// again.
bool TKDNCHPX::CheckTextTransform() {
  FTextTransform = GetSmallCaps() || GetAllCaps();
  return FTextTransform;
}

namespace {
// The list's own item wins, even when it is false; otherwise the master decides. The character
// style is not asked. Misspelled has no master field and is false unless set.
bool OwnBool(const TKDNCHPX *L, TKDNChpId AId) {
  bool v;
  // v has no starting value and may be read only when GetValue reports success.
  if (L->GetValue(AId, v)) return v;
  bool TKDNCHP::*f = MasterBoolOf(AId);
  return f ? L->FCHP->*f : false;
}
uint32_t OwnInt(const TKDNCHPX *L, TKDNChpId AId) {
  uint32_t v;
  if (L->GetValue(AId, v)) return v;
  // Reads through FCHP, so the getters built on this need a list with a master.
  return MasterInt(L->FCHP, AId);
}
}  // namespace

bool TKDNCHPX::GetBold() const {
  return OwnBool(this, kdciBold);
}
bool TKDNCHPX::GetItalic() const {
  return OwnBool(this, kdciItalic);
}
bool TKDNCHPX::GetStrikeThrough() const {
  return OwnBool(this, kdciStrikeThrough);
}
bool TKDNCHPX::GetDoubleStrike() const {
  return OwnBool(this, kdciDoubleStrike);
}
bool TKDNCHPX::GetHidden() const {
  return OwnBool(this, kdciHidden);
}
bool TKDNCHPX::GetShadow() const {
  return OwnBool(this, kdciShadow);
}
bool TKDNCHPX::GetOutline() const {
  return OwnBool(this, kdciOutline);
}
bool TKDNCHPX::GetEmboss() const {
  return OwnBool(this, kdciEmboss);
}
bool TKDNCHPX::GetEngrave() const {
  return OwnBool(this, kdciEngrave);
}
bool TKDNCHPX::GetSmallCaps() const {
  return OwnBool(this, kdciSmallCaps);
}
bool TKDNCHPX::GetAllCaps() const {
  return OwnBool(this, kdciAllCaps);
}
bool TKDNCHPX::GetMisspelled() const {
  return OwnBool(this, kdciMisspelled);
}
bool TKDNCHPX::GetRTL() const {
  return OwnBool(this, kdciRTL);
}
uint32_t TKDNCHPX::GetColor() const {
  return OwnInt(this, kdciColor);
}
uint32_t TKDNCHPX::GetFillColor() const {
  return OwnInt(this, kdciFillColor);
}
TKDNHighlighColor TKDNCHPX::GetHighlightColor() const {
  return static_cast<TKDNHighlighColor>(OwnInt(this, kdciHighlightColor) & 0xFF);
}
TKDNChpUnderline TKDNCHPX::GetUnderline() const {
  return static_cast<TKDNChpUnderline>(OwnInt(this, kdciUnderline) & 0xFF);
}
uint32_t TKDNCHPX::GetUnderlineColor() const {
  return OwnInt(this, kdciUnderlineColor);
}
TKDNChpSubSuperscript TKDNCHPX::GetSubSuperscript() const {
  return static_cast<TKDNChpSubSuperscript>(OwnInt(this, kdciSubSuperscript) & 0xFF);
}
uint32_t TKDNCHPX::GetColorHLinkHoover() const {
  return OwnInt(this, kdciColorHLinkHoover);
}
uint32_t TKDNCHPX::GetColorHLinkVisited() const {
  return OwnInt(this, kdciColorHLinkVisited);
}
double TKDNCHPX::GetSize() const {
  double v;
  return GetValue(kdciSize, v) ? v : FCHP->FSize;
}
// Looks in three places. An own item wins. Without one, the master's FBoldCs counts once the
// master has complex-script values of its own. Otherwise the text follows plain bold: with Bold
// set in the list and FComplexOwn false, the answer is true. GetItalicCs works the same way.
bool TKDNCHPX::GetBoldCs() const {
  bool v;
  if (GetValue(kdciBoldCs, v)) return v;
  return FCHP->FComplexOwn ? FCHP->FBoldCs : GetBold();
}
bool TKDNCHPX::GetItalicCs() const {
  bool v;
  if (GetValue(kdciItalicCs, v)) return v;
  return FCHP->FComplexOwn ? FCHP->FItalicCs : GetItalic();
}
double TKDNCHPX::GetSizeCs() const {
  double v;
  if (GetValue(kdciSizeCs, v)) return v;
  // FComplexOwn covers bold, italic and size together. With a size of 14 in the list and the flag
  // false this gives 14; once a Merge has brought in just a BoldCs, it gives FSizeCs, which is 10
  // if nothing has changed it since Clear.
  return FCHP->FComplexOwn ? FCHP->FSizeCs : GetSize();
}
double TKDNCHPX::GetPosition() const {
  double v;
  return GetValue(kdciPosition, v) ? v : FCHP->FPosition;
}
TKDNCharStyle *TKDNCHPX::GetStyle() const {
  // SetStyle stores the object as a TKDNStyle, so the way back goes through that type. The result
  // is null when there is no style or it is not a character style.
  return dynamic_cast<TKDNCharStyle *>(dynamic_cast<TKDNStyle *>(GetAsObject(kdciStyle)));
}
TKDNDocPropBorder *TKDNCHPX::GetBorder() const {
  const TKDNPropItem *p = GetAsProp(kdciBorder);
  // Unchecked cast: whatever is stored under kdciBorder has to be a TKDNDocPropBorder, as
  // AddBorder makes it.
  return p ? static_cast<TKDNDocPropBorder *>(p->ValOwnedObj()) : nullptr;
}
TKDNRevisionDataCHPX *TKDNCHPX::GetRevision() const {
  const TKDNPropItem *p = GetAsProp(kdciRevision);
  return p ? dynamic_cast<TKDNRevisionDataCHPX *>(p->ValOwnedObj()) : nullptr;
}
// Asks the list, then its character style, then the master. Only the style set directly on the
// list is looked at; styles it is based on are not followed, unlike in the GetStyled methods.
const String &TKDNCHPX::GetFontName() const {
  if (const TKDNPropItem *p = GetAsProp(kdciFontName)) return p->Str.Get();
  if (const TKDNCharStyle *s = GetStyle(); s && s->FCHPX)
    if (const TKDNPropItem *p = s->FCHPX->GetAsProp(kdciFontName)) return p->Str.Get();
  return FCHP->FFontName.Get();
}
String TKDNCHPX::GetEastAsia() const {
  String v;
  if (GetValue(kdciEastAsia, v)) return v;
  if (const TKDNCharStyle *s = GetStyle(); s && s->FCHPX && s->FCHPX->GetValue(kdciEastAsia, v)) return v;
  return FCHP->FFontName;
}
String TKDNCHPX::GetAscii() const {
  String v;
  return GetValue(kdciAscii, v) ? v : FCHP->FAscii;
}
String TKDNCHPX::GethAnsi() const {
  String v;
  return GetValue(kdcihAnsi, v) ? v : FCHP->FhAnsi;
}
String TKDNCHPX::GetFontCs() const {
  String v;
  if (GetValue(kdciFontCs, v)) return v;
  // GetValue fills v only in the branch that returns it, so the same variable can serve both the
  // list and the style.
  if (const TKDNCharStyle *s = GetStyle(); s && s->FCHPX && s->FCHPX->GetValue(kdciFontCs, v)) return v;
  return FCHP->FFontCs;
}

void TKDNCHPX::SetBold(bool AValue) {
  SetAsBoolean(kdciBold, AValue);
}
void TKDNCHPX::SetItalic(bool AValue) {
  SetAsBoolean(kdciItalic, AValue);
}
void TKDNCHPX::SetStrikeThrough(bool AValue) {
  SetAsBoolean(kdciStrikeThrough, AValue);
}
void TKDNCHPX::SetDoubleStrike(bool AValue) {
  SetAsBoolean(kdciDoubleStrike, AValue);
}
void TKDNCHPX::SetHidden(bool AValue) {
  SetAsBoolean(kdciHidden, AValue);
}
void TKDNCHPX::SetShadow(bool AValue) {
  SetAsBoolean(kdciShadow, AValue);
}
void TKDNCHPX::SetOutline(bool AValue) {
  SetAsBoolean(kdciOutline, AValue);
}
void TKDNCHPX::SetEmboss(bool AValue) {
  SetAsBoolean(kdciEmboss, AValue);
}
void TKDNCHPX::SetEngrave(bool AValue) {
  SetAsBoolean(kdciEngrave, AValue);
}
void TKDNCHPX::SetSmallCaps(bool AValue) {
  SetAsBoolean(kdciSmallCaps, AValue);
  // Keeps FTextTransform in step with the item just written. SetAllCaps does the same, and a caps
  // item stored by another route needs this call as well.
  CheckTextTransform();
}
void TKDNCHPX::SetAllCaps(bool AValue) {
  SetAsBoolean(kdciAllCaps, AValue);
  CheckTextTransform();
}
void TKDNCHPX::SetMisspelled(bool AValue) {
  SetAsBoolean(kdciMisspelled, AValue);
}
void TKDNCHPX::SetRTL(bool AValue) {
  SetAsBoolean(kdciRTL, AValue);
}
void TKDNCHPX::SetColor(uint32_t AValue) {
  // Integer items are stored signed. The cast keeps the bits, and OwnInt reads them back unsigned:
  // 0xFF000000 is held as -16777216 and returns as 0xFF000000.
  SetAsInteger(kdciColor, static_cast<int32_t>(AValue));
}
void TKDNCHPX::SetFillColor(uint32_t AValue) {
  SetAsInteger(kdciFillColor, static_cast<int32_t>(AValue));
}
void TKDNCHPX::SetHighlightColor(TKDNHighlighColor AValue) {
  SetAsInteger(kdciHighlightColor, AValue);
}
void TKDNCHPX::SetUnderline(TKDNChpUnderline AValue) {
  SetAsInteger(kdciUnderline, AValue);
}
void TKDNCHPX::SetUnderlineColor(uint32_t AValue) {
  SetAsInteger(kdciUnderlineColor, static_cast<int32_t>(AValue));
}
void TKDNCHPX::SetSubSuperscript(TKDNChpSubSuperscript AValue) {
  SetAsInteger(kdciSubSuperscript, AValue);
}
void TKDNCHPX::SetColorHLinkHoover(uint32_t AValue) {
  SetAsInteger(kdciColorHLinkHoover, static_cast<int32_t>(AValue));
}
void TKDNCHPX::SetColorHLinkVisited(uint32_t AValue) {
  SetAsInteger(kdciColorHLinkVisited, static_cast<int32_t>(AValue));
}
void TKDNCHPX::SetSize(double AValue) {
  SetAsFloat(kdciSize, AValue);
}
void TKDNCHPX::SetBoldCs(bool AValue) {
  SetAsBoolean(kdciBoldCs, AValue);
}
void TKDNCHPX::SetItalicCs(bool AValue) {
  SetAsBoolean(kdciItalicCs, AValue);
}
void TKDNCHPX::SetSizeCs(double AValue) {
  SetAsFloat(kdciSizeCs, AValue);
}
void TKDNCHPX::SetPosition(double AValue) {
  SetAsFloat(kdciPosition, AValue);
}
void TKDNCHPX::SetFontName(const String &AValue) {
  SetAsString(kdciFontName, AValue);
}
void TKDNCHPX::SetEastAsia(const String &AValue) {
  SetAsString(kdciEastAsia, AValue);
}
void TKDNCHPX::SetAscii(const String &AValue) {
  SetAsString(kdciAscii, AValue);
}
void TKDNCHPX::SethAnsi(const String &AValue) {
  SetAsString(kdcihAnsi, AValue);
}
void TKDNCHPX::SetFontCs(const String &AValue) {
  SetAsString(kdciFontCs, AValue);
}

void TKDNCHPX::SetStyle(TKDNCharStyle *AStyle) {
  // Null means no style, so the item itself is removed and no item with a null object stays
  // behind.
  if (!AStyle) {
    Remove(kdciStyle);
    return;
  }
  // The list refers to the style without owning it, whereas border and revision are handed over as
  // unique_ptr. The style must therefore outlive its use here.
  SetAsObject(kdciStyle, static_cast<TKDNStyle *>(AStyle));
  AStyle->Use();
}

TKDNDocPropBorder *TKDNCHPX::AddBorder() {
  // A border already present is returned with its values as they are.
  if (TKDNDocPropBorder *b = GetBorder()) return b;
  auto b = std::make_unique<TKDNDocPropBorder>();
  // A border added to characters starts as a single line, not with the style a new border object
  // has.
  b->FStyle = stbSingle;
  // Taken before the move empties b. It stays valid because the list now owns that same object.
  TKDNDocPropBorder *p = b.get();
  SetAsOwnedObject(kdciBorder, std::move(b));
  return p;
}

// Ownership passes to the list, and the caller's pointer is null afterwards.
void TKDNCHPX::AddRevision(std::unique_ptr<TKDNRevisionDataCHPX> ARevision) {
  SetAsOwnedObject(kdciRevision, std::move(ARevision));
}

void TKDNCHPX::RemoveRevision() {
  Remove(kdciRevision);
}

// AIndex is a position in the list, from 0 to Count() - 1, and not a property id.
TKDNChpId TKDNCHPX::GetItemType(int AIndex) const {
  return static_cast<TKDNChpId>(GetItems(AIndex)->Id);
}

bool TKDNCHPX::GetChpxAsBoolean(TKDNChpId AId) const {
  // These two cannot go through OwnBool, which would read the master's field without asking
  // FComplexOwn and so miss the fallback to plain bold or italic.
  if (AId == kdciBoldCs) return GetBoldCs();
  if (AId == kdciItalicCs) return GetItalicCs();
  return IsChpBool(AId) ? OwnBool(this, AId) : false;
}
int32_t TKDNCHPX::GetChpxAsInteger(TKDNChpId AId) const {
  // The same id range as the integer kind in ChpxVarType; any other id gives 0. Colours come back
  // as signed numbers with the same bits.
  return AId >= kdciColor && AId <= kdciColorHLinkVisited ? static_cast<int32_t>(OwnInt(this, AId)) : 0;
}
// Goes through the getters, so that the fallbacks apply, above all the one from complex-script
// size to plain size. An id of another kind gives 0.
double TKDNCHPX::GetChpxAsFloat(TKDNChpId AId) const {
  switch (AId) {
    case kdciSize:
      return GetSize();
    case kdciSizeCs:
      return GetSizeCs();
    case kdciPosition:
      return GetPosition();
    default:
      return 0.0;
  }
}
String TKDNCHPX::GetChpxAsString(TKDNChpId AId) const {
  return AId == kdciFontName ? GetFontName() : String();
}
void TKDNCHPX::SetChpxAsBoolean(TKDNChpId AId, bool AValue) {
  // An id of another kind is ignored, so no Boolean can be stored under it.
  if (!IsChpBool(AId)) return;
  // The two caps ids go through their setters because those also bring FTextTransform up to date.
  if (AId == kdciSmallCaps)
    SetSmallCaps(AValue);
  else if (AId == kdciAllCaps)
    SetAllCaps(AValue);
  else
    SetAsBoolean(AId, AValue);
}

uint32_t TKDNCHPX::GetTColor() const {
  return RevRGB(GetColor());
}
void TKDNCHPX::SetTColor(uint32_t AColor) {
  SetColor(RevRGB(AColor));
}
uint32_t TKDNCHPX::GetFillTColor() const {
  return RevRGB(GetFillColor());
}
void TKDNCHPX::SetFillTColor(uint32_t AColor) {
  SetFillColor(RevRGB(AColor));
}
void TKDNCHPX::ColorRGB(uint8_t AR, uint8_t AG, uint8_t AB) {
  // Builds the same layout as TKDNDocPropBorder::ColorRGB: 255, 128, 0 gives 0xFF8000.
  SetColor((uint32_t(AR) << 16) | (uint32_t(AG) << 8) | AB);
}

uint32_t TKDNCHPX::GetStyledColor() const {
  uint32_t c = GetColor();
  // A colour of 0 counts as not given, whether it comes from the list or the master. With 0 here
  // and 0xFF0000 in the style, the result is 0xFF0000. If no style has another colour either, 0 is
  // returned.
  if (c != 0) return c;
  return WalkStyles<uint32_t>(GetStyle(), 0u, [](const TKDNCHPX *l) { return l->GetColor(); });
}

TKDNChpUnderline TKDNCHPX::GetStyledUnderline() const {
  TKDNChpUnderline u = GetUnderline();
  // An underline of kdcuNone counts as not given, so the style's underline shows even where the
  // list itself says none.
  if (u != kdcuNone) return u;
  return WalkStyles<TKDNChpUnderline>(GetStyle(), kdcuNone, [](const TKDNCHPX *l) { return l->GetUnderline(); });
}

uint32_t TKDNCHPX::GetStyledUnderlineColor() const {
  // The automatic colour is the one not given: a black underline is a colour of its own.
  uint32_t c = GetUnderlineColor();
  if (c != KDN_NO_COLOR) return c;
  return WalkStyles<uint32_t>(GetStyle(), KDN_NO_COLOR, [](const TKDNCHPX *l) { return l->GetUnderlineColor(); });
}

namespace {

// The characters as a decimal integer; false when they are not one.
bool ParseInt(const String &S, int &AValue) {
  size_t i = 0;
  bool neg = false;
  if (i < S.size() && (S[i] == u'-' || S[i] == u'+')) neg = S[i++] == u'-';
  // Rejects empty text and a sign standing alone. On any failure AValue is left untouched, so the
  // caller has to supply its own default.
  if (i >= S.size()) return false;
  int v = 0;
  for (; i < S.size(); ++i) {
    if (S[i] < u'0' || S[i] > u'9') return false;
    // AssignFmtText passes at most two characters, so v stays below 100. A caller with longer text
    // would have to think of overflow.
    v = v * 10 + (S[i] - u'0');
  }
  AValue = neg ? -v : v;
  return true;
}
}  // namespace

// Applies the codes at the front of the text to this list and returns what follows them. Reading
// stops at the first character that is not a backslash, so codes further on stay in the text. For
// \B\s12Title it sets bold and size 12 and returns Title.
String TKDNCHPX::AssignFmtText(const String &AText) {
  size_t i = 0;
  const size_t n = AText.size();
  while (i < n && AText[i] == u'\\') {
    if (i + 1 >= n) {  // a lone backslash at the end
      i = n;
      break;
    }
    Char code = AText[i + 1];
    switch (code) {
      // For bold, italic and underline the capital switches on and the small letter off. The codes
      // C, F and s exist in one case only; the other case is skipped as unknown.
      case u'B':
      case u'b':
        SetBold(code == u'B');
        i += 2;
        break;
      case u'I':
      case u'i':
        SetItalic(code == u'I');
        i += 2;
        break;
      case u'U':
      case u'u':
        SetUnderline(code == u'U' ? kdcuSingle : kdcuNone);
        i += 2;
        break;
      case u'C': {
        // The check at the top of the loop guarantees i + 2 <= n, so substr cannot throw; near the
        // end of the text it just returns fewer than six characters.
        String digits = AText.substr(i + 2, 6);
        uint32_t color = 0;
        bool ok = digits.size() == 6;
        for (Char c : digits) {
          int d = HexDigit(c);
          if (d < 0) ok = false;
          // Each digit moves the earlier ones up four bits, so FF8000 becomes 0xFF8000. A bad
          // digit adds 0 to keep the loop going; ok already marks the whole value as unusable.
          color = (color << 4) | static_cast<uint32_t>(d < 0 ? 0 : d);
        }
        SetColor(ok ? color : 0);
        // Backslash, letter and six digits are used up even when the digits were wrong and colour
        // 0 was set. The limit covers text that ends sooner.
        i = std::min(n, i + 8);
        break;
      }
      case u'F': {
        size_t start = i + 3;  // the character after the letter is taken for the opening quote
        // For \F"Arial"x the name starts at 3, the closing quote is at 8 and reading goes on at 9,
        // which is the x.
        size_t close = start < n ? AText.find(u'"', start) : String::npos;
        if (close == String::npos) {
          // Without a closing quote there is no telling where the name ends: the rest of the text
          // is dropped and the font stays unchanged.
          i = n;
        } else {
          SetFontName(AText.substr(start, close - start));
          i = close + 1;
        }
        break;
      }
      case u's': {
        int size;
        // The size always takes two characters, so 8 has to be written 08. In \s8x the pair 8x is
        // no number: the size becomes 10 and the x is lost with it.
        if (!ParseInt(AText.substr(i + 2, 2), size)) size = 10;
        // 00 and negative values such as -5 end up as 1.
        SetSize(std::clamp(size, 1, 99));
        i = std::min(n, i + 4);
        break;
      }
      default:
        // An unknown code is dropped together with its backslash. That includes a doubled
        // backslash, which does not produce a literal one.
        i += 2;
        break;
    }
  }
  // i never exceeds n here; when the codes use up the whole text, the result is empty.
  return AText.substr(i);
}

// Writes the items the list itself holds, in their stored order; values that come from the master
// or a style do not appear.
void TKDNCHPX::GetDebugList(TStringList &AList, const String &AIndent) const {
  using namespace docprops;
  for (int i = 0; i < Count(); ++i) {
    const TKDNPropItem *p = GetItems(i);
    auto id = static_cast<TKDNChpId>(p->Id);
    String line;
    if (id >= kdciBold && id <= kdciRTL) {
      if (!BoolLabel[id]) continue;
      line = String(BoolLabel[id]) + BoolText(p->ValBool());
    } else {
      switch (id) {
        case kdciColor:
          line = u"Color: " + Hex8(p->ValDWord());
          break;
        case kdciFillColor:
          line = u"Fill Color: " + Hex8(p->ValDWord());
          break;
        case kdciHighlightColor:
          line = u"Highlight color: " + Hex8(p->ValDWord());
          break;
        case kdciUnderline: {
          int u = p->ValInt() & 0xFF;
          // The stored byte can be larger than the name table, so it is checked before it is used
          // as an index.
          line = String(u"Underline: ") + (u < KDNChpUnderlineCount ? KDNChpUnderlineName[u] : u"?");
          break;
        }
        case kdciUnderlineColor:
          line = u"Underline color: " + Hex8(p->ValDWord());
          break;
        case kdciColorHLinkHoover:
          line = u"Hyperlink hoover color: " + IntText(p->ValInt());
          break;
        case kdciColorHLinkVisited:
          line = u"Hyperlink visited color: " + IntText(p->ValInt());
          break;
        case kdciSize:
          line = u"Size: " + FloatText(p->ValFloat());
          break;
        case kdciStyle: {
          auto *s = dynamic_cast<const TKDNStyle *>(p->ValObj());
          // An object that is missing or not a style is shown with an empty name.
          line = u"Style: " + (s ? s->FName : String());
          break;
        }
        case kdciBorder:
          if (auto *b = dynamic_cast<const TKDNDocPropBorder *>(p->ValOwnedObj()))
            b->GetDebugList(u"Border", AList, AIndent);
          // The border has written its lines itself, so the common AddLine at the end is skipped.
          continue;
        case kdciFontName:
          line = u"FontName: " + p->Str.Get();
          break;
        case kdciEastAsia:
          line = u"EastAsia: " + p->Str.Get();
          break;
        case kdciFontCs:
          line = u"FontCs: " + p->Str.Get();
          break;
        case kdciDoubleStrike:
          line = u"DoubleStrike: " + BoolText(p->ValBool());
          break;
        case kdciBoldCs:
          line = u"BoldCs: " + BoolText(p->ValBool());
          break;
        case kdciItalicCs:
          line = u"ItalicCs: " + BoolText(p->ValBool());
          break;
        case kdciSizeCs:
          line = u"SizeCs: " + FloatText(p->ValFloat());
          break;
        case kdciPosition:
          line = u"Position: " + FloatText(p->ValFloat());
          break;
        case kdciKeptXml:
          line = KeptXmlText(p->Str.Get());
          // When KeptXmlText has nothing to show, the item gets no line, not even its label.
          if (line.empty()) continue;
          line = u"KeptXml: " + line;
          break;
        case kdciContentControl:
          line = u"ContentControl: " + p->Str.Get();
          break;
        default:
          // Ids without a case, kdciRevision among them, are left out of the output.
          continue;
      }
    }
    AddLine(AList, AIndent + line);
  }
}

// ---------------------------------------------------------------------------------------------
// TKDNCHPXStack
// ---------------------------------------------------------------------------------------------

void TKDNCHPXStack::Push(const TKDNCHPX *ACHPX) {
  // The copy is made for the same master, so its getters fall back on the same values as the
  // original. ACHPX must not be null, unlike in TKDNDocPropBordersStack::Push.
  auto copy = std::make_unique<TKDNCHPX>(ACHPX->FCHP);
  copy->Assign(ACHPX, nullptr);
  FItems.push_back(std::move(copy));
}

void TKDNCHPXStack::Pop(TKDNCHPX *ACHPX) {
  if (FItems.empty()) return;
  // Moved out first, because pop_back would destroy the saved list before it is copied. On an
  // empty stack ACHPX keeps its present items, and a null ACHPX merely discards the entry.
  std::unique_ptr<TKDNCHPX> top = std::move(FItems.back());
  FItems.pop_back();
  if (ACHPX) ACHPX->Assign(top.get(), nullptr);
}

// Null on an empty stack. The entry stays owned by the stack, and the pointer ends with the Pop
// that removes it.
TKDNCHPX *TKDNCHPXStack::Peek() const {
  return FItems.empty() ? nullptr : FItems.back().get();
}

}  // namespace kdn
