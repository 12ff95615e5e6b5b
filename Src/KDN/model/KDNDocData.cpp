// Root data, render font and paragraph measures.
#include "model/KDNDocData.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "gdi/KDNFontsLinux.h"
#include "gdi/KDNTextShaping.h"
#include "model/KDNDocProps.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

// Style chains come from files; a chain longer than this is a loop.
constexpr int KDN_MAX_STYLE_DEPTH = 64;

// The styles along BasedOn from AStyle, the first at depth ADepth, as deep as KDN_MAX_STYLE_DEPTH
// lets a chain go, for their callers to apply root first (the deepest first); their count. Every
// record a style applies sets values, so that what a chain gives is what its nearest styles give:
// a chain that comes back to a style it passed ends there (met a step or a lap late: marks are
// set at the 1st, 2nd, 4th, 8th... style and the walk ends on meeting one).
using TStyleChain = std::array<const TKDNStyle *, KDN_MAX_STYLE_DEPTH + 1>;
inline int StyleChain(const TKDNStyle *AStyle, int ADepth, TStyleChain &AChain) {
  int n = 0, next = 1;
  const TKDNStyle *mark = nullptr;
  for (const TKDNStyle *s = AStyle; s && s != mark && ADepth + n <= KDN_MAX_STYLE_DEPTH; s = s->FBasedOn) {
    AChain[static_cast<size_t>(n++)] = s;
    if (n == next) {
      mark = s;
      next *= 2;
    }
  }
  return n;
}

constexpr double KDN_SUBSUPER_SCALE = 0.8;
constexpr double KDN_SUBSCRIPT_OFFS = 0.2;
constexpr double KDN_SUPERSCRIPT_OFFS = -0.2 * 1.5;

}  // namespace

// ---- Root data ----

TKDNRootData::TKDNRootData(TKDNTAP *AMasterTAP, TKDNPAP *AMasterPAP, TKDNCHP *AMasterCHP, TKDNSEP *AMasterSEP,
                           TKDNHyperlinks *AHyperlinks, TKDNNumberings *ANumberings, TKDNBookmarks *ABookmarks,
                           TKDNStyles *AStyles, TKDNPictures *APictures, TKDNShapeTypes *AShapeTypes,
                           TKDNErrorManager *AErrors)
    : FMasterTAP(AMasterTAP),
      FMasterPAP(AMasterPAP),
      FMasterCHP(AMasterCHP),
      FMasterSEP(AMasterSEP),
      FTempCHPX(std::make_unique<TKDNCHPX>(AMasterCHP)),
      FTempPAPX(std::make_unique<TKDNPAPX>(AMasterPAP)),
      FErrors(AErrors),
      FHyperlinks(AHyperlinks),
      FNumberings(ANumberings),
      FBookmarks(ABookmarks),
      FStyles(AStyles),
      FPictures(APictures),
      FShapeTypes(AShapeTypes) {}

TKDNRootData::~TKDNRootData() = default;

// ---- Render font ----

TKDNFontData::TKDNFontData() {
  Clear();
}

TKDNFontData::~TKDNFontData() = default;

void TKDNFontData::Clear() {
  FKindOwner = nullptr;
  FName = u"Times New Roman";
  FSize = 12.0;
  FRotation = 0;
  FBold = false;
  FItalic = false;
  FUnderline = kdcuNone;
  FULColor = 0;
  FULPos = 0.0;
  FULSize = 0.0;
  FStrikeOut = false;
  FHidden = false;
  FDoubleStrike = false;
  FAllCaps = FSmallCaps = false;
  FCharSet = 0;
  FColor = 0;
  FHighlightColor = KDN_NO_COLOR;
  FSubSuperscript = kdcssNone;
  FSubSuperOffs = 0.0;
  FPosition = 0.0;
  FBorder = nullptr;
  FRevision = nullptr;
  FUnreducedSize = 0.0;
}

void TKDNFontData::Assign(const TKDNFontData *AFontData) {
  if (!AFontData || AFontData == this) return;
  FName = AFontData->FName;
  FSize = AFontData->FSize;
  FRotation = AFontData->FRotation;
  FBold = AFontData->FBold;
  FItalic = AFontData->FItalic;
  FUnderline = AFontData->FUnderline;
  FULColor = AFontData->FULColor;
  FULPos = AFontData->FULPos;
  FULSize = AFontData->FULSize;
  FStrikeOut = AFontData->FStrikeOut;
  FHidden = AFontData->FHidden;
  FDoubleStrike = AFontData->FDoubleStrike;
  FAllCaps = AFontData->FAllCaps;
  FSmallCaps = AFontData->FSmallCaps;
  FCharSet = AFontData->FCharSet;
  FColor = AFontData->FColor;
  FFillColor = AFontData->FFillColor;
  FHighlightColor = AFontData->FHighlightColor;
  FSubSuperOffs = AFontData->FSubSuperOffs;
  FPosition = AFontData->FPosition;
  FSubSuperscript = AFontData->FSubSuperscript;
  FBorder = AFontData->FBorder;
  FKindOwner = AFontData->FKindOwner;
  FUnreducedSize = AFontData->FUnreducedSize;
}

String TKDNFontData::ShownText(const String &AText) const {
  String shown = FAllCaps ? AnsiUpperCase(AText) : AText;
  // A tab character inside a text run (not a tab of the paragraph) has no glyph: it stands as the
  // space that separates the words around it.
  std::replace(shown.begin(), shown.end(), u'\t', u' ');
  return shown;
}

std::vector<TKDNCapsPart> KDNSmallCapsParts(const String &AText) {
  std::vector<TKDNCapsPart> parts;
  const size_t n = AText.size();
  for (size_t i = 0; i < n;) {
    // A character with its low surrogate, if it has one.
    const bool pair =
        AText[i] >= 0xD800 && AText[i] <= 0xDBFF && i + 1 < n && AText[i + 1] >= 0xDC00 && AText[i + 1] <= 0xDFFF;
    const size_t len = pair ? 2 : 1;
    const String one = AText.substr(i, len);
    const String upper = AnsiUpperCase(one);
    const bool small = upper != one;
    if (parts.empty() || parts.back().Small != small) parts.push_back({String(), small});
    parts.back().Text += upper;
    i += len;
  }
  return parts;
}

Cardinal TKDNFontData::GetVisibleColor() const {
  return FColor == KDN_NO_COLOR ? 0 : FColor;
}

void TKDNFontDataDoc::Apply(const TKDNCHP *ACHP) {
  if (!ACHP) return;
  FName = ACHP->FFontName;
  FSize = ACHP->FSize;
  FBold = ACHP->FBold;
  FItalic = ACHP->FItalic;
  FUnderline = ACHP->FUnderline;
  FULColor = ACHP->FUnderlineColor;
  FStrikeOut = ACHP->FStrikeTrough;
  FHidden = ACHP->FHidden;
  FDoubleStrike = ACHP->FDoubleStrike;
  FAllCaps = ACHP->FAllCaps;
  FSmallCaps = ACHP->FSmallCaps;
  FColor = ACHP->FColor;
  FFillColor = ACHP->FFillColor;
  FHighlightColor = KDNHighlighColorVals[ACHP->FHighlightColor <= ahcNone ? ACHP->FHighlightColor : ahcNone];
  FSubSuperscript = ACHP->FSubSuperscript;
  FPosition = ACHP->FPosition;
  FSubSuperOffs = -FPosition;
  FRotation = 0;
  FBorder = nullptr;
  FRevision = nullptr;
  FKindOwner = ACHP;
  // A full record is taken as it is: its size is not reduced.
  FUnreducedSize = 0.0;
  FRTL = ACHP->FRTL;
  FNameCs = ACHP->FFontCs;
  FNameEastAsia = ACHP->FEastAsia;
  if (ACHP->FComplexOwn) {
    FSizeCs = ACHP->FSizeCs;
    FBoldCs = ACHP->FBoldCs;
    FItalicCs = ACHP->FItalicCs;
  } else {
    FSizeCs.reset();
    FBoldCs.reset();
    FItalicCs.reset();
  }
}

void TKDNFontDataDoc::Apply(const TKDNStyle *AStyle) {
  ApplyStyleChain(AStyle, 0);
  ApplySubSuperscript();
}

void TKDNFontDataDoc::Apply(const TKDNCHPX *ACHPX) {
  ApplyList(ACHPX, 0);
  ApplySubSuperscript();
}

void TKDNFontDataDoc::ApplyStyleChain(const TKDNStyle *AStyle, int ADepth) {
  TStyleChain chain;
  const int n = StyleChain(AStyle, ADepth, chain);
  for (int i = n - 1; i >= 0; --i) {
    const TKDNStyle *s = chain[static_cast<size_t>(i)];
    switch (s->Type_()) {
      case astCharRun:
        ApplyList(static_cast<const TKDNCharStyle *>(s)->FCHPX.get(), ADepth + i + 1);
        break;
      case astPara:
        ApplyList(static_cast<const TKDNParaStyle *>(s)->FCHPX.get(), ADepth + i + 1);
        break;
      default:
        break;
    }
  }
}

// The colour is not reset here: a colour given by an earlier record (a paragraph style, the
// paragraph mark) stays unless this list sets its own.
void TKDNFontDataDoc::ApplyList(const TKDNCHPX *ACHPX, int ADepth) {
  if (!ACHPX || ADepth > KDN_MAX_STYLE_DEPTH) return;
  if (const TKDNCharStyle *style = ACHPX->GetStyle()) ApplyStyleChain(style, ADepth + 1);
  for (int i = 0; i < ACHPX->Count(); ++i) {
    const TKDNPropItem *p = ACHPX->GetItems(i);
    switch (ACHPX->GetItemType(i)) {
      case kdciBold:
        FBold = p->ValBool();
        break;
      case kdciItalic:
        FItalic = p->ValBool();
        break;
      case kdciBoldCs:
        FBoldCs = p->ValBool();
        break;
      case kdciItalicCs:
        FItalicCs = p->ValBool();
        break;
      case kdciRTL:
        FRTL = p->ValBool();
        break;
      case kdciStrikeThrough:
        FStrikeOut = p->ValBool();
        break;
      case kdciHidden:
        FHidden = p->ValBool();
        break;
      case kdciDoubleStrike:
        FDoubleStrike = p->ValBool();
        break;
      case kdciAllCaps:
        FAllCaps = p->ValBool();
        break;
      case kdciSmallCaps:
        FSmallCaps = p->ValBool();
        break;
      case kdciColor:
        FColor = p->ValDWord();
        break;
      case kdciFillColor:
        FFillColor = p->ValDWord();
        break;
      case kdciHighlightColor: {
        uint32_t h = p->ValDWord() & 0xFF;
        FHighlightColor = KDNHighlighColorVals[h <= ahcNone ? h : uint32_t{ahcNone}];
        break;
      }
      case kdciUnderline:
        FUnderline = static_cast<TKDNChpUnderline>(p->ValInt() & 0xFF);
        break;
      case kdciUnderlineColor:
        FULColor = p->ValDWord();
        break;
      case kdciSubSuperscript:
        FSubSuperscript = static_cast<TKDNChpSubSuperscript>(p->ValInt() & 0xFF);
        break;
      case kdciPosition:
        FPosition = p->ValFloat();
        break;
      case kdciSize:
        FSize = p->ValFloat();
        // A new size is an unreduced one.
        FUnreducedSize = 0.0;
        break;
      case kdciSizeCs:
        FSizeCs = p->ValFloat();
        break;
      case kdciBorder:
        FBorder = static_cast<TKDNDocPropBorder *>(p->ValOwnedObj());
        break;
      case kdciRevision:
        FRevision = static_cast<TKDNRevisionData *>(p->ValOwnedObj());
        break;
      case kdciFontName:
        FName = p->Str;
        break;
      case kdciFontCs:
        FNameCs = p->Str;
        break;
      case kdciEastAsia:
        FNameEastAsia = p->Str;
        break;
      default:
        break;
    }
  }
}

// Sub- and superscript text is drawn at 80 % of the size, shifted by a fifth of the size down
// (subscript) or three tenths up (superscript); a raised or lowered position moves it further.
// Applied to the merged result, so the reduction happens once whatever number of records set the
// value.
void TKDNFontDataDoc::ApplySubSuperscript() {
  SubSuperscriptOf(FSize, FUnreducedSize, FSubSuperOffs);
}

void TKDNFontDataDoc::SubSuperscriptOf(double &ASize, double &AUnreducedSize, double &AOffs) const {
  // A size that was changed directly since the last reduction counts as unreduced.
  double base = ASize;
  if (AUnreducedSize > 0.0 && ASize == AUnreducedSize * KDN_SUBSUPER_SCALE) base = AUnreducedSize;
  double script = 0.0;
  switch (FSubSuperscript) {
    case kdcssSubscript:
      script = base * KDN_SUBSCRIPT_OFFS;
      ASize = base * KDN_SUBSUPER_SCALE;
      AUnreducedSize = base;
      break;
    case kdcssSuperscript:
      script = base * KDN_SUPERSCRIPT_OFFS;
      ASize = base * KDN_SUBSUPER_SCALE;
      AUnreducedSize = base;
      break;
    default:
      if (AUnreducedSize > 0.0) {
        // A later record switched sub/superscript off again.
        ASize = base;
        AUnreducedSize = 0.0;
      }
      break;
  }
  AOffs = script - FPosition;
}

// One pass over the text's code units, copying nothing and ending at the answer: letters of the
// plain scripts (most text) are passed over cheaply. The text is set in the complex-script values
// when it holds a letter of a complex script and a character past U+058F that is shaped (the
// first is mostly also the second).
bool TKDNFontDataDoc::ComplexScript(StringView AText) const {
  if (FRTL) return true;
  // Every code unit below U+0200 is plain; four are passed over at once while none reaches it
  // (each 16-bit lane's top seven bits clear).
  static_assert(sizeof(Char) == 2);
  constexpr uint64_t kAtOrAbove0200 = 0xFE00FE00FE00FE00ull;
  const size_t n = AText.size();
  bool shaped = false, complex = false;
  size_t i = 0;
  while (i < n) {
    for (uint64_t four; i + 4 <= n; i += 4) {
      std::memcpy(&four, AText.data() + i, sizeof four);
      if (four & kAtOrAbove0200) break;
    }
    for (const size_t stop = std::min(n, i + 4); i < stop; ++i) {
      char32_t c = AText[i];
      if (c < 0x0200) continue;
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && AText[i + 1] >= 0xDC00 && AText[i + 1] < 0xE000)
        c = 0x10000 + ((c - 0xD800) << 10) + (AText[++i] - 0xDC00);
      if (KDNUnshapedCharacter(c)) continue;
      if (c >= 0x0590) shaped = true;
      if (!complex) complex = KDNComplexScript(c);
      if (shaped && complex) return true;
    }
  }
  return false;
}

namespace {

// Letters and marks of the East-Asian scripts: CJK ideographs, kana, Hangul, Bopomofo, the CJK
// symbols and punctuation, and full-width forms.
bool EastAsianLetter(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xA960 && c <= 0xA97F) ||
         (c >= 0xAC00 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Text of East-Asian letters, with spaces, digits and punctuation between them: such a run is set
// in the East-Asian face its records name. A Latin letter, or a letter of any other script, keeps
// the run in the Latin face (the face that shapes every other character it holds).
bool EastAsianText(StringView AText) {
  bool found = false;
  const size_t n = AText.size();
  for (size_t i = 0; i < n; ++i) {
    char32_t c = AText[i];
    if (c < 0x80) {
      if ((c | 0x20) >= u'a' && (c | 0x20) <= u'z') return false;
      continue;
    }
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && AText[i + 1] >= 0xDC00 && AText[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (AText[++i] - 0xDC00);
    if (EastAsianLetter(c)) {
      found = true;
      continue;
    }
    // Latin-1 and general punctuation stand between East-Asian letters as between any others.
    if ((c >= 0xA0 && c <= 0xBF) || (c >= 0x2000 && c <= 0x206F)) continue;
    return false;
  }
  return found;
}

// A face named for a script is taken only where it is installed (itself, or the family that
// stands for it): a face the machine does not have would be replaced by an unrelated default,
// where the Latin face the run also names is the closer stand-in.
bool FaceInstalled(const String &AName) {
  const TKDNFontFace *face = KDNResolveFont(AName, false, false);
  return face && SameText(face->Family, KDNFontAlias(AName));
}

}  // namespace

int8_t TKDNFontDataDoc::TextScript(StringView AText) const {
  if (ComplexScript(AText)) return 1;
  return EastAsianText(AText) ? 2 : 0;
}

// Whether setting the text in the complex-script values would change anything: where it would
// not (none given, or the plain ones given again), the text need not be looked at.
bool TKDNFontDataDoc::ScriptChanges() const {
  if (!FNameCs.empty() && !(FNameCs == FName)) return true;
  if (FBoldCs && *FBoldCs != FBold) return true;
  if (FItalicCs && *FItalicCs != FItalic) return true;
  if (!FSizeCs) return false;
  double size = *FSizeCs, unreduced = 0.0, offs = 0.0;
  SubSuperscriptOf(size, unreduced, offs);
  return size != FSize || unreduced != FUnreducedSize || offs != FSubSuperOffs;
}

// Asked for each run of every row measured and painted: a run whose values would not change is
// left at once, however long its text.
void TKDNFontDataDoc::ApplyScript(StringView AText) {
  if (!ScriptChanges() || !ComplexScript(AText)) {
    if (!FNameEastAsia.empty() && !(FNameEastAsia == FName) && EastAsianText(AText) && FaceInstalled(FNameEastAsia))
      FName = FNameEastAsia;
    return;
  }
  if (!FNameCs.empty() && FaceInstalled(FNameCs)) FName = FNameCs;
  if (FBoldCs) FBold = *FBoldCs;
  if (FItalicCs) FItalic = *FItalicCs;
  if (FSizeCs) {
    // The complex size is an unreduced one: sub- and superscript reduce it as they do the Latin.
    FSize = *FSizeCs;
    FUnreducedSize = 0.0;
    ApplySubSuperscript();
  }
}

// ---- Paragraph measures ----

TKDNParaData::TKDNParaData() : FBorders(std::make_unique<TKDNDocPropBordersView>()) {}

TKDNParaData::~TKDNParaData() = default;

void TKDNParaData::Reset(const TKDNPAP *APAP) {
  if (APAP) {
    FAlignment = APAP->FAlignment;
    FIndentLeft = APAP->FIndentLeft;
    FIndentRight = APAP->FIndentRight;
    FIndentFirstLine = APAP->FIndentFirstLine;
    FIndentHanging = APAP->FIndentHanging;
    FLineSpacing = APAP->FLineSpacing;
    FLineSpacingType = APAP->FLineSpacingType;
    FSpaceBefore = APAP->FSpaceBefore;
    FSpaceAfter = APAP->FSpaceAfter;
    FColor = APAP->FColor;
  }
  FBorders->Clear();
}

void TKDNParaData::Apply(const TKDNStyle *AStyle) {
  ApplyStyleChain(AStyle, 0);
  if (FColor == KDN_NO_COLOR) FColor = 0xFFFFFF;
}

void TKDNParaData::Apply(const TKDNPAPX *APAPX) {
  ApplyList(APAPX, 0);
  if (FColor == KDN_NO_COLOR) FColor = 0xFFFFFF;
}

void TKDNParaData::ApplyStyleChain(const TKDNStyle *AStyle, int ADepth) {
  TStyleChain chain;
  const int n = StyleChain(AStyle, ADepth, chain);
  for (int i = n - 1; i >= 0; --i)
    if (const TKDNStyle *s = chain[static_cast<size_t>(i)]; s->Type_() == astPara)
      ApplyList(static_cast<const TKDNParaStyle *>(s)->FPAPX.get(), ADepth + i + 1);
}

void TKDNParaData::ApplyList(const TKDNPAPX *APAPX, int ADepth) {
  if (!APAPX || ADepth > KDN_MAX_STYLE_DEPTH) return;
  if (const TKDNParaStyle *style = APAPX->GetStyle()) ApplyStyleChain(style, ADepth + 1);
  for (int i = 0; i < APAPX->Count(); ++i) {
    const TKDNPropItem *p = APAPX->GetItems(i);
    switch (APAPX->GetItemType(i)) {
      case kdpiAlignment:
        FAlignment = static_cast<TKDNPapTextAlign>(p->ValInt() & 0xFF);
        break;
      case kdpiColor:
        FColor = p->ValDWord();
        break;
      case kdpiLineSpacingType:
        FLineSpacingType = static_cast<TKDNPAPLineSpacingType>(p->ValInt() & 0xFF);
        break;
      case kdpiIndentLeft:
        FIndentLeft = p->ValFloat();
        break;
      case kdpiIndentRight:
        FIndentRight = p->ValFloat();
        break;
      case kdpiIndentFirstLine:
        FIndentFirstLine = p->ValFloat();
        break;
      case kdpiIndentHanging:
        FIndentHanging = p->ValFloat();
        break;
      case kdpiLineSpacing:
        FLineSpacing = p->ValFloat();
        break;
      case kdpiSpaceBefore:
        FSpaceBefore = p->ValFloat();
        break;
      case kdpiSpaceAfter:
        FSpaceAfter = p->ValFloat();
        break;
      case kdpiBorderLeft:
        FBorders->FLeft = static_cast<TKDNDocPropBorder *>(p->ValOwnedObj());
        break;
      case kdpiBorderTop:
        FBorders->FTop = static_cast<TKDNDocPropBorder *>(p->ValOwnedObj());
        break;
      case kdpiBorderRight:
        FBorders->FRight = static_cast<TKDNDocPropBorder *>(p->ValOwnedObj());
        break;
      case kdpiBorderBottom:
        FBorders->FBottom = static_cast<TKDNDocPropBorder *>(p->ValOwnedObj());
        break;
      default:
        break;
    }
  }
}

Cardinal TKDNParaData::GetVisibleColor() const {
  return FColor == KDN_NO_COLOR ? 0xFFFFFF : FColor;
}

bool TKDNParaData::HasBorders() const {
  return FBorders->FLeft || FBorders->FTop || FBorders->FRight || FBorders->FBottom;
}

double TKDNParaData::MargLeft() const {
  return FBorders->FLeft ? FBorders->FLeft->Margin() : 0.0;
}

double TKDNParaData::MargRight() const {
  return FBorders->FRight ? FBorders->FRight->Margin() : 0.0;
}

TKDNFontData *G_FontDataLineNum() {
  static TKDNFontData *font = [] {
    static TKDNFontData f;
    f.Clear();
    f.FName = u"Helvetica";
    f.FSize = 8.0;
    return &f;
  }();
  return font;
}

}  // namespace kdn
