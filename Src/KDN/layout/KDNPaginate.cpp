#include "layout/KDNPaginate.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "foundation/KDNFramework.h"
#include "foundation/KDNMemoryBudget.h"
#include "foundation/KDNUtils.h"
#include "gdi/KDNFontsLinux.h"
#include "layout/KDNGDIAbstract.h"
#include "layout/KDNSymbolFonts.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "model/KDNPhyRow.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

constexpr Integer KDN_ENDLESS_HEIGHT = 2147483647;
constexpr int KDN_MAX_STYLE_DEPTH = 64;  // a based-on chain no longer than this (and no loop)

double Ppx(TKDNGDI *AGDI) {
  return AGDI ? AGDI->PixelsPerInchX() / 72.0 : 96.0 / 72.0;
}

double Ppi(TKDNGDI *AGDI) {
  return AGDI ? AGDI->PixelsPerInchX() : KDN_LAYOUT_PPI;
}

bool IsRowBreak(const TKDNCharRun *CR) {
  auto *br = dynamic_cast<const TKDNCharRunBreak *>(CR);
  return br &&
         (br->BreakType() == acrbtLineBreak || br->BreakType() == acrbtPageBreak || br->BreakType() == acrbtColumn);
}

bool IsPageBreakRun(const TKDNCharRun *CR) {
  auto *br = dynamic_cast<const TKDNCharRunBreak *>(CR);
  return br && (br->BreakType() == acrbtPageBreak || br->BreakType() == acrbtColumn);
}

// The code point that ends just before AAt, and the one that starts at AAt.
char32_t CodePointBefore(std::u16string_view AText, size_t AAt) {
  const char16_t c = AText[AAt - 1];
  if ((c & 0xFC00) == 0xDC00 && AAt >= 2 && (AText[AAt - 2] & 0xFC00) == 0xD800)
    return 0x10000 + ((static_cast<char32_t>(AText[AAt - 2]) - 0xD800) << 10) + (c - 0xDC00);
  return c;
}

char32_t CodePointAt(std::u16string_view AText, size_t AAt) {
  const char16_t c = AText[AAt];
  if ((c & 0xFC00) == 0xD800 && AAt + 1 < AText.size() && (AText[AAt + 1] & 0xFC00) == 0xDC00)
    return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (AText[AAt + 1] - 0xDC00);
  return c;
}

}  // namespace

double KDNLineSpacingFactor(const TKDNParaData *AParaData) {
  if (!AParaData) return 1;
  switch (AParaData->FLineSpacingType) {
    case aplstAtLeast:
    case aplstExactly:
      return 1;
    default:
      return AParaData->FLineSpacing > 0 ? AParaData->FLineSpacing : 1;
  }
}

double KDNRowAdvance(const TKDNPhyRow *ARow, const TKDNParaData *AParaData, TKDNGDI *AGDI) {
  // The row right of it goes on on the same line.
  if (ARow->Flags().Contains(aprfBesideNext)) return 0;
  const double h = ARow->FAscent + ARow->FDescent;
  // A row that shows nothing (hidden text) takes no room, whatever the line spacing.
  if (h <= 0 && ARow->FLineHeight <= 0) return 0;
  // A graphic or another tall object: its own height.
  if (ARow->FAscent > ARow->FLineHeight) return h;
  double advance = ARow->FLineHeight * KDNLineSpacingFactor(AParaData);
  if (AParaData && AGDI && AParaData->FLineSpacing > 0) {
    // An exact or least height is held, as every line spacing, in single lines of 12 pt.
    const double fixed = AGDI->PtToPixYF(AParaData->FLineSpacing * 12.0);
    if (AParaData->FLineSpacingType == aplstExactly)
      advance = fixed;
    else if (AParaData->FLineSpacingType == aplstAtLeast)
      advance = std::max(advance, fixed);
  }
  return advance;
}

double KDNFormFieldRoom(TKDNGDI *AGDI, TKDNComplexField *AField) {
  if (!AGDI || !AField) return -1;
  if (AField->Type_() == acftFormCheckBox) return AGDI->TextWidthF(u"     ");
  if (AField->Type_() != acftFormList) return -1;
  const TKDNTextmetrics &tm = AGDI->TM();
  return RoundHalfAway(AGDI->TextWidthF(AField->GetPlainText())) + 0.8 * (tm.Ascent + tm.Descent);
}

double KDNAlignedTabStop(const TKDNTabStop *AStop, double APos, double ARowWidth, bool AInCell) {
  if (AStop && (KDNTabStopAlign(AStop, APos, ARowWidth, AInCell) == atsaRight || AStop->FAlignment == atsaDecimal))
    return std::min(APos, ARowWidth);
  return APos;
}

TKDNTabStopAlignment KDNTabStopAlign(const TKDNTabStop *AStop, double APos, double ARowWidth, bool AInCell) {
  if (!AStop) return atsaLeft;
  // Only a stop of the paragraph's own or its style's: the default stops and the hanging indent's
  // belong to no list.
  if ((AStop->FAlignment == atsaLeft || AStop->FAlignment == atsaCenter) && AInCell && AStop->FParent &&
      APos > ARowWidth)
    return atsaRight;
  return AStop->FAlignment;
}

double KDNLayoutRound(double APixels, double APPI) {
  return std::nearbyint(APixels * KDN_LAYOUT_PPI / APPI) * APPI / KDN_LAYOUT_PPI;
}

double KDNLayoutCeil(double APixels, double APPI) {
  return std::ceil(APixels * KDN_LAYOUT_PPI / APPI) * APPI / KDN_LAYOUT_PPI;
}

double KDNLayoutPixels(double AReferencePixels, double APPI) {
  return AReferencePixels * APPI / KDN_LAYOUT_PPI;
}

double KDNTwipPixels(double APPI) {
  return APPI / 1440.0;
}

double KDNLayoutSlack(double APPI) {
  return 0.001 * APPI / 72.0;
}

double KDNRowBaseline(const TKDNPhyRow *ARow, const TKDNParaData *AParaData, TKDNGDI *AGDI) {
  if (!AParaData || AParaData->FLineSpacing <= 0 || ARow->FAscent > ARow->FLineHeight) return ARow->FAscent;
  if (AParaData->FLineSpacingType != aplstExactly && AParaData->FLineSpacingType != aplstAtLeast) return ARow->FAscent;
  const double advance = KDNRowAdvance(ARow, AParaData, AGDI);
  if (AParaData->FLineSpacingType == aplstAtLeast && advance <= ARow->FLineHeight) return ARow->FAscent;
  return advance - ARow->FDescent;
}

bool KDNMarkShowsNothing(const TKDNCharRun *ACR) {
  const auto *note = ACR && ACR->Type_() == acrtFootnoteRef ? static_cast<const TKDNCharRunFootnote *>(ACR) : nullptr;
  return note && note->FCustomMark;
}

TKDNCharRun *KDNListLabelRun(TKDNLogPara *APara) {
  for (Integer i = 0; i < APara->Count(); ++i) {
    TKDNCharRun *run = APara->GetItems(i);
    const TKDNCharRunType type = run->Type_();
    if (type != acrtLinked && type != acrtFldChar && type != acrtInstrText && run->Len() > 0) return run;
  }
  return nullptr;
}

void KDNListLabelFont(TKDNFontDataDoc *AFont, TKDNLogPara *APara, const TKDNNumbering *ALevel,
                      const TKDNCHP *AMasterCHP, bool ABullet) {
  const TKDNPAPX *papx = APara->PAPX();
  TKDNCharRun *first = KDNListLabelRun(APara);
  double runSize = 0;
  if (first && first->CHPX()) {
    if (AMasterCHP) AFont->Apply(AMasterCHP);
    first->SetupFontData(AFont, papx);
    runSize = AFont->FSize;
  }
  if (AMasterCHP) AFont->Apply(AMasterCHP);
  if (papx) {
    if (const TKDNParaStyle *style = papx->GetStyle()) AFont->Apply(style);
    if (papx->FCHPX) AFont->Apply(papx->FCHPX.get());
  }
  if (ALevel && ALevel->FCHPX) AFont->Apply(ALevel->FCHPX.get());
  if (runSize > 0) AFont->FSize = ABullet ? runSize * 0.75 : runSize;
}

TKDNStretch KDNHorizStretch(TKDNGrObjHorizPosRelative ARel, double APageWidth, double AMargLeft, double AMargRight) {
  switch (ARel) {
    case agohprPage:
      return {0, APageWidth};
    case agohprLeftMargin:
    case agohprOutsideMargin:
      return {0, AMargLeft};
    case agohprRightMargin:
    case agohprInsideMargin:
      return {APageWidth - AMargRight, AMargRight};
    default:
      return {AMargLeft, std::max(0.0, APageWidth - AMargLeft - AMargRight)};
  }
}

TKDNStretch KDNVertStretch(TKDNGrObjVertPosRelative ARel, double APageHeight, double AMargTop, double AMargBottom) {
  switch (ARel) {
    case agovprPage:
      return {0, APageHeight};
    case agovprTopMargin:
    case agovprOutsideMargin:
      return {0, AMargTop};
    case agovprBottomMargin:
    case agovprInsideMargin:
      return {APageHeight - AMargBottom, AMargBottom};
    default:
      return {AMargTop, std::max(0.0, APageHeight - AMargTop - AMargBottom)};
  }
}

namespace {

double AlignedIn(const TKDNStretch &AStretch, double ASize, int AWhere) {
  return AWhere < 0    ? AStretch.Start
         : AWhere == 0 ? AStretch.Start + (AStretch.Length - ASize) / 2
                       : AStretch.Start + AStretch.Length - ASize;
}

}  // namespace

double KDNAlignedIn(const TKDNStretch &AStretch, double ASize, TKDNGrObjHorizPos AAlign, bool ARightHandPage) {
  const int where = AAlign == agohpCenter    ? 0
                    : AAlign == agohpRight   ? 1
                    : AAlign == agohpInside  ? (ARightHandPage ? -1 : 1)
                    : AAlign == agohpOutside ? (ARightHandPage ? 1 : -1)
                                             : -1;
  return AlignedIn(AStretch, ASize, where);
}

double KDNAlignedIn(const TKDNStretch &AStretch, double ASize, TKDNGrObjVertPos AAlign) {
  const int where = AAlign == agovpCenter ? 0 : AAlign == agovpBottom || AAlign == agovpOutside ? 1 : -1;
  return AlignedIn(AStretch, ASize, where);
}

namespace {

// Where the file puts a side graphic's left edge, in points from the column's left, wherever that
// is (in a margin too); the side's edge when the model keeps no anchor of the file.
double SideGraphicFileLeft(const TKDNGraphicObj *AGr, double AColumnWidth, double AMarginLeft, double APageWidth) {
  const double w = AGr->FWidth, room = std::max(0.0, AColumnWidth - w);
  const TKDNGrObjFileAnchor *file = AGr->FileAnchor();
  if (!file) return AGr->FWrap == agow_ParaRight ? room : 0;
  const TKDNStretch stretch = KDNHorizStretch(file->HorizPosRel, std::max(APageWidth, AMarginLeft + AColumnWidth),
                                              AMarginLeft, std::max(0.0, APageWidth - AMarginLeft - AColumnWidth));
  if (file->HorizPos == agohpAbsolute) return stretch.Start + file->PosLeft - AMarginLeft;
  return KDNAlignedIn(stretch, w, file->HorizPos, true) - AMarginLeft;
}

}  // namespace

double KDNSideGraphicLeft(const TKDNGraphicObj *AGr, double AColumnWidth, double AMarginLeft, double APageWidth) {
  const double w = AGr->FWidth;
  const double left = SideGraphicFileLeft(AGr, AColumnWidth, AMarginLeft, APageWidth);
  // Where the file places it, out into a margin too, but on the page; kept in the column only
  // without a file's place or a page to place it on.
  if (!AGr->FileAnchor() || APageWidth <= 0) return std::clamp(left, 0.0, std::max(0.0, AColumnWidth - w));
  return std::clamp(left, -AMarginLeft, std::max(-AMarginLeft, APageWidth - AMarginLeft - w));
}

bool KDNSideGraphicInMargin(const TKDNGraphicObj *AGr, double AColumnWidth, double AMarginLeft, double APageWidth) {
  if (!AGr->FileAnchor() || KDNSideGraphicAlone(AGr)) return false;
  // Half a point of overlap is rounding, not room taken.
  const double left = SideGraphicFileLeft(AGr, AColumnWidth, AMarginLeft, APageWidth);
  return left + AGr->FWidth <= 0.5 || left >= AColumnWidth - 0.5;
}

bool KDNSideGraphicBothSides(const TKDNGraphicObj *AGr, double AColumnWidth, double AMarginLeft, double APageWidth,
                             double &ALeftEnd, double &ARightStart) {
  const TKDNGrObjFileAnchor *file = AGr->FileAnchor();
  if (!file || file->WrapText != agowtBothSides || KDNSideGraphicAlone(AGr)) return false;
  const double left = KDNSideGraphicLeft(AGr, AColumnWidth, AMarginLeft, APageWidth);
  ALeftEnd = left - AGr->FOMargLeft;
  ARightStart = left + AGr->FWidth + AGr->FOMargRight;
  // Each side holds at least a narrow row.
  constexpr double least = KDN_MIN_ROW_WIDTH * 72.0 / KDN_LAYOUT_PPI;
  return ALeftEnd >= least && AColumnWidth - ARightStart >= least;
}

bool KDNSideGraphicAlone(const TKDNGraphicObj *AGr) {
  const TKDNGrObjFileAnchor *file = AGr->FileAnchor();
  return file && file->Wrap == agofwTopAndBottom;
}

double KDNSideGraphicTop(const TKDNGraphicObj *AGr) {
  const TKDNGrObjFileAnchor *file = AGr->FileAnchor();
  return file && KDNSideGraphicFromParagraph(AGr) ? file->PosTop : 0;
}

bool KDNSideGraphicFromParagraph(const TKDNGraphicObj *AGr) {
  const TKDNGrObjFileAnchor *file = AGr->FileAnchor();
  return file && file->VertPos == agovpAbsolute &&
         (file->VertPosRel == agovprParagraph || file->VertPosRel == agovprLine);
}

double KDNSideGraphicArea(const TKDNGraphicObj *AGr, double AColumnWidth, double AMarginLeft, double APageWidth) {
  if (KDNSideGraphicAlone(AGr)) return std::max(AColumnWidth, AGr->TotWidth());
  const double left = KDNSideGraphicLeft(AGr, AColumnWidth, AMarginLeft, APageWidth);
  // Of a graphic standing partly in a margin, only the part in the column holds room.
  return std::max(
      0.0, AGr->FWrap == agow_ParaRight ? AColumnWidth - left - AGr->FWidth + AGr->TotWidth() : left + AGr->TotWidth());
}

bool KDNSameParaBorders(TKDNLogPara *AFirst, TKDNLogPara *ASecond) {
  if (!AFirst || !ASecond || AFirst->Iterator() != ASecond->Iterator()) return false;
  const TKDNParaData *a = AFirst->Rows() ? AFirst->Rows()->ParaData() : nullptr;
  const TKDNParaData *b = ASecond->Rows() ? ASecond->Rows()->ParaData() : nullptr;
  if (!a || !b || !a->HasBorders()) return false;
  auto same = [](const TKDNDocPropBorder *x, const TKDNDocPropBorder *y) {
    const bool drawn = x && x->Assigned();
    return drawn == (y && y->Assigned()) && (!drawn || x->Equal(y));
  };
  const TKDNDocPropBordersView &p = *a->FBorders, &q = *b->FBorders;
  return same(p.FLeft, q.FLeft) && same(p.FTop, q.FTop) && same(p.FRight, q.FRight) && same(p.FBottom, q.FBottom);
}

double KDNHeadRowsHeight(const TKDNTable *ATable, Integer ACount) {
  if (!ATable || ACount <= 0 || ACount > ATable->Count()) return 0;
  return ATable->GetRows(ACount - 1)->FPixY2 - ATable->GetRows(0)->FPixY1;
}

Integer KDNRepeatedHeadRows(const TKDNTable *ATable, const TKDNSEP *ASEP, TKDNGDI *AGDI) {
  if (!ATable || !ASEP || !AGDI) return 0;
  Integer count = 0;
  while (count < ATable->Count() && ATable->GetRows(count)->Header()) ++count;
  // A table of heading rows only has nothing to head on a later page.
  if (count == 0 || count >= ATable->Count()) return 0;
  // A heading row that a page break went through does not stand whole anywhere.
  for (Integer r = 0; r < count; ++r) {
    const TKDNTableRow *row = ATable->GetRows(r);
    if (row->FPixY2 <= row->FPixY1) return 0;
    if (r > 0 && row->FPixY1 < ATable->GetRows(r - 1)->FPixY2 - 1) return 0;
  }
  const double body = AGDI->PtToPixYF(ASEP->GetPageHeight() - ASEP->GetMargTop() - ASEP->GetMargBottom());
  return KDNHeadRowsHeight(ATable, count) <= body / 2 ? count : 0;
}

// ---------------------------------------------------------------------------------------------
// TKDNFloatSizes
// ---------------------------------------------------------------------------------------------

void TKDNFloatSizes::Add(double AWidth, double AHeight, bool AAlignRigth, bool AGraphic) {
  auto item = std::make_unique<TKDNFloatSize>();
  item->FWidth = AWidth;
  item->FHeight = AHeight;
  item->FCurrHeight = AHeight;
  item->FAlignRight = AAlignRigth;
  item->FGraphic = AGraphic;
  TKDNObjectList<TKDNFloatSize>::Add(std::move(item));
}

void TKDNFloatSizes::Apply(const TKDNPAPX *APAPX, bool AIsCell) {
  if (!APAPX) return;
  if (!AIsCell) {
    // The based-on styles first, each style over the one it is based on.
    std::vector<const TKDNPAPX *> chain;
    int depth = 0;
    for (const TKDNStyle *s = APAPX->GetStyle(); s && depth < KDN_MAX_STYLE_DEPTH; s = s->FBasedOn, ++depth)
      if (const auto *ps = dynamic_cast<const TKDNParaStyle *>(s); ps && ps->FPAPX && ps->FPAPX.get() != APAPX)
        chain.push_back(ps->FPAPX.get());
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) ApplyOwn(*it);
  }
  ApplyOwn(APAPX);
}

void TKDNFloatSizes::ApplyOwn(const TKDNPAPX *APAPX) {
  if (!APAPX) return;
  // What the list holds replaces what a style gave, a 0 as much as any other value.
  double v;
  if (APAPX->GetValue(kdpiIndentLeft, v)) (FRTL ? FIndentRight : FIndentLeft) = v;
  if (APAPX->GetValue(kdpiIndentRight, v)) (FRTL ? FIndentLeft : FIndentRight) = v;
  // The first line and the hanging indent are one measure: either replaces both.
  const bool first = APAPX->GetValue(kdpiIndentFirstLine, v);
  if (first) FIndentFirstLine = v;
  if (APAPX->GetValue(kdpiIndentHanging, v)) {
    FIndentHanging = v;
    if (!first) FIndentFirstLine = 0;
  } else if (first) {
    FIndentHanging = 0;
  }
}

void TKDNFloatSizes::SetIndents(double ALeft, double ARight, double AFirstLine, double AHanging) {
  if (FRTL) std::swap(ALeft, ARight);
  FIndentLeft = ALeft;
  FIndentRight = ARight;
  FIndentFirstLine = AFirstLine;
  FIndentHanging = AHanging;
}

void TKDNFloatSizes::AddApply() {
  const double f = Ppx(FGDI), ppi = Ppi(FGDI);
  // A negative indent sets the rows out into the margin, never past the page's edge.
  const auto left = [&](double APt) { return std::max(-FOuterLeft, KDNLayoutRound(APt * f, ppi)); };
  if (FIndentLeft != 0) Add(left(FIndentLeft), KDN_ENDLESS_HEIGHT, false);
  if (FIndentRight != 0) Add(std::max(-FOuterRight, KDNLayoutRound(FIndentRight * f, ppi)), KDN_ENDLESS_HEIGHT, true);
  // Gone after the first row.
  if (FIndentFirstLine != 0) Add(left(FIndentFirstLine + FIndentLeft), 1, false);
}

void TKDNFloatSizes::Dec(double AHeight) {
  for (int i = Count() - 1; i >= 0; --i) {
    TKDNFloatSize *item = Items(i);
    item->FCurrHeight -= AHeight;
    // An area that ends within a twip of the row's foot (lines as high as the file's exact heights
    // but for the rounding of a font's metrics) ends with it.
    if (item->FCurrHeight <= KDNTwipPixels(Ppi(FGDI))) Delete(i);
  }
}

bool TKDNFloatSizes::InForce(const TKDNFloatSize *AItem) const {
  // A row that ends on the area's top edge (within half a pixel) stays above it.
  return AItem->FStart <= 0 || AItem->FHeight - AItem->FCurrHeight + FRowGuess > AItem->FStart + 0.5;
}

bool TKDNFloatSizes::HasBothSides() const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->FBesideWidth > 0 && InForce(Items(i))) return true;
  return false;
}

bool TKDNFloatSizes::HasGraphic() const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->FGraphic && InForce(Items(i))) return true;
  return false;
}

double TKDNFloatSizes::SkipGraphic() {
  double h = 0;
  for (int i = 0; i < Count(); ++i)
    if (const TKDNFloatSize *item = Items(i); item->FGraphic && InForce(item) && (h <= 0 || item->FCurrHeight < h))
      h = item->FCurrHeight;
  for (int i = Count() - 1; i >= 0; --i) {
    TKDNFloatSize *item = Items(i);
    if (!item->FGraphic) continue;
    item->FCurrHeight -= h;
    if (item->FCurrHeight <= 0) Delete(i);
  }
  return h;
}

void TKDNFloatSizes::Clear() {
  TKDNObjectList<TKDNFloatSize>::Clear();
  FRightPart = false;
  FIndentLeft = FIndentRight = FIndentFirstLine = FIndentHanging = 0;
}

double TKDNFloatSizes::PaginateWidth() const {
  // The narrowest row in reference pixels, so that it is as narrow at every resolution.
  return std::max(KDNLayoutPixels(KDN_MIN_ROW_WIDTH, Ppi(FGDI)), FPaperWidth - FGraphicWidth);
}

double TKDNFloatSizes::SideWidth(bool ARight) const {
  // The widest area of the side; a negative indent's is below 0 (the rows reach into the margin)
  // unless another area there is wider.
  bool any = false;
  double w = 0;
  for (int i = 0; i < Count(); ++i)
    if (const TKDNFloatSize *item = Items(i); InForce(item)) {
      // One with text on both sides stands at the right of the row left of it, at the left of the
      // row right of it.
      const bool both = item->FBesideWidth > 0 && FRightPart;
      if ((both ? false : item->FAlignRight) != ARight) continue;
      const double width = both ? item->FBesideWidth : item->FWidth;
      w = any ? std::max(w, width) : width;
      any = true;
    }
  return w;
}

double TKDNFloatSizes::GetWidth() const {
  return SideWidth(false) + SideWidth(true);
}

double TKDNFloatSizes::GetXOffset() const {
  return SideWidth(false);
}

// ---------------------------------------------------------------------------------------------
// TKDNWordData
// ---------------------------------------------------------------------------------------------

TKDNWordData::TKDNWordData(TKDNFontDataDoc *AFontData)
    : FFontData(AFontData), FFloatSize(std::make_unique<TKDNFloatSizes>()) {}

TKDNWordData::~TKDNWordData() = default;

void TKDNWordData::Clear(Integer ACRPos) {
  FSourceAt = 0;
  FCRPos1 = FCRPos2 = ACRPos;
  FLeadingSpaceCount = FCharCount = FTrailingSpaceCount = 0;
  FLeadingSpaceWidth = FWidth = FTrailingSpaceWidth = 0;
}

bool TKDNWordData::CharIsSpaceLeading(Char AChar) {
  return CharIsSpace(AChar);
}

bool TKDNWordData::CharIsSpaceTrailing(Char AChar) {
  return CharIsSpace(AChar);
}

double TKDNWordData::TextWidth(const String &AText) {
  if (FInFormResult) return 0;
  size_t n = AText.size();
  while (n > 0 && AText[n - 1] == u'\v') --n;
  if (n == 0 || !FGDI) return 0;
  return FGDI->TextWidthF(n == AText.size() ? AText : AText.substr(0, n));
}

double TKDNWordData::BlankWidth(std::u16string_view ABlanks) {
  if (ABlanks.size() <= kLongWord) return TextWidth(String(ABlanks));
  if (FInFormResult || !FGDI) return 0;
  // Blanks neither kern nor join: each kind is measured once and counted.
  double width = 0;
  for (size_t i = 0; i < ABlanks.size();) {
    const Char c = ABlanks[i];
    size_t n = 1;
    while (i + n < ABlanks.size() && ABlanks[i + n] == c) ++n;
    if (c != u'\v') width += static_cast<double>(n) * FGDI->TextWidthF(String(1, c));
    i += n;
  }
  return width;
}

namespace {

// Whether the last piece placed before the run at AIndex of APara was a line, page or column
// break, so that this run begins a new row. The last piece's run is compared by address only: it
// may belong to a paragraph broken earlier.
bool FollowsRowBreak(TKDNLogPara *APara, Integer AIndex, const TKDNCharRun *ALast) {
  if (!APara || !ALast) return false;
  for (Integer i = std::min(AIndex, APara->Count()) - 1; i >= 0; --i)
    if (TKDNCharRun *run = APara->GetItems(i); run == ALast) return IsRowBreak(run);
  return false;
}

}  // namespace

bool TKDNWordData::NextWord(TKDNCharRun *&CR, std::u16string_view &ASource, Integer &CRIndex) {
  if (ASource.empty() && CR && CR->Len() > 0) return false;
  const bool wasEmpty = ASource.empty();
  // The words taken are skipped, not erased: erasing each piece of a long unbroken stretch would
  // move the rest of it every time.
  if (FSourceAt > ASource.size()) FSourceAt = 0;
  const std::u16string_view Source = ASource.substr(FSourceAt);
  // The piece before this one lay in another run (a word may go on from it into this one).
  const bool runChanged = FCR2 != CR;
  FCR1 = CR;
  FCRPos1 = FCRPos2;
  FLeadingSpaceCount = FCharCount = FTrailingSpaceCount = 0;
  FLeadingSpaceWidth = FWidth = FTrailingSpaceWidth = 0;
  const TKDNCharRunType type = CR ? CR->Type_() : acrtText;
  size_t p = 0;
  while (p < Source.size() && CharIsSpaceLeading(Source[p])) ++p;
  FLeadingSpaceCount = static_cast<Integer>(p);
  if (p > 0) FLeadingSpaceWidth = BlankWidth(Source.substr(0, p));
  // The word: up to a space, or through a hyphen that follows a taken character.
  const double avail = PaginateWidth() + KDNLayoutSlack(Ppi(FGDI));
  // A word far wider than a row is taken only as far as a row reaches (a prefix of doubling
  // length), so that cutting a long stretch into rows takes time in proportion to its length.
  const bool capped = !FTabStop && type != acrtLinked;
  size_t cap = capped ? kLongWord : String::npos;
  size_t q = p;
  // The word ends at a boundary where ideographic text may break, without a space.
  bool atBreak = false;
  for (bool ended = false; !ended;) {
    ended = true;
    while (q < Source.size() && !CharIsSpace(Source[q])) {
      if (q - p >= cap) {
        if ((Source[q - 1] & 0xFC00) == 0xD800) ++q;  // never between the halves of a pair
        ended = TextWidth(String(Source.substr(p, q - p))) > avail;
        cap *= 2;
        break;
      }
      ++q;
      if (q < Source.size() && q > p && CharIsBreakingChar(Source[q])) {
        ++q;
        break;
      }
      if (q < Source.size() && (Source[q - 1] >= 0x1100 || Source[q] >= 0x1100) && (Source[q - 1] & 0xFC00) != 0xD800 &&
          !CharIsSpace(Source[q]) && CharsBreakBetween(CodePointBefore(Source, q), CodePointAt(Source, q))) {
        atBreak = true;
        break;
      }
    }
  }
  // Whether this piece goes on with a word that the piece before began (in an earlier run), with
  // no space or break opportunity between them.
  const bool joinsOpen = runChanged && FWordOpen && p == 0 && q > p && FRowWidth > 0 &&
                         (type == acrtText || type == acrtHyperlink) &&
                         !CharsBreakBetween(FLastChar, CodePointAt(Source, p));
  String word(Source.substr(p, q - p));
  FWordFallback = false;
  if (!FFallbackCodes.empty())
    for (size_t i = 0; i < word.size() && !FWordFallback; ++i) {
      const char32_t c = CodePointAt(word, i);
      if (c > 0xFFFF) ++i;
      FWordFallback = std::binary_search(FFallbackCodes.begin(), FFallbackCodes.end(), c);
    }
  double w = 0;
  double tabOwnRow = 0;
  bool measured = false;
  switch (type) {
    case acrtTab: {
      ++FTabCount;
      // A tab after a line break begins the next row, and the painter finds its stop from that
      // row's start: so does the measure, or the tab's advance is lost from the row.
      const bool rowStart = FollowsRowBreak(FPara, CRIndex, FCR2);
      const double from = rowStart ? 0 : FRowWidth;
      double pos = from;
      FTabStop = FPara ? FPara->MapTab(from, pos, FOnFirstRow && !rowStart) : nullptr;
      const bool inCell = FPara && FPara->Paras() && FPara->Paras()->Cell();
      FTabAlign = KDNTabStopAlign(FTabStop, pos, PaginateWidth(), inCell);
      pos = KDNAlignedTabStop(FTabStop, pos, PaginateWidth(), inCell);
      FTabFrom = from;
      FTabAt = pos;
      FTabTotal = 0;
      // The advance is the tab's width, counted against the room as a word's is (a right stop's
      // text is aligned back on it instead).
      if (!FTabStop || FTabAlign != atsaRight) w = std::max(0.0, pos - from);
      // A tab that does not fit goes to the next row, where it reaches that row's first stop.
      if (!rowStart && FPara) {
        double next = 0;
        const TKDNTabStop *stop = FPara->MapTab(0, next, false);
        tabOwnRow = stop && stop->FAlignment == atsaRight ? 0 : next;
      }
      measured = true;
      break;
    }
    case acrtBreak:
      break;  // the break mark takes no room
    case acrtGraphic: {
      auto *gr = static_cast<TKDNCharRunGraphic *>(CR);
      TKDNGraphicObj *obj = gr->Graphic();
      if (obj) {
        if (auto *line = dynamic_cast<TKDNGraphicHorizLine *>(obj))
          line->FFullWidth = static_cast<Integer>(std::nearbyint(FFloatSize->FPaperWidth));
        w = gr->FullWidth() ? avail : (FGDI ? FGDI->PtToPixXF(obj->FRotWidth) : 0);
      }
      w = std::min(w, avail);
      FWidthAfterTab += w;
      measured = true;
      break;
    }
    case acrtPicture: {
      // The bitmap's size is in points on both axes, so width and height convert alike.
      auto *pict = static_cast<TKDNCharRunPicture *>(CR);
      w = pict->Bitmap() && FGDI ? FGDI->PtToPixXF(pict->Bitmap()->Width()) : 0;
      FWidthAfterTab += w;
      measured = true;
      break;
    }
    case acrtLinked: {
      auto *lk = static_cast<TKDNCharRunLinked *>(CR);
      TKDNComplexField *cf = lk->AsComplex();
      if (lk->Position() == acrlpLast) FInFormResult = false;
      if (cf && lk->Position() != acrlpMiddle && lk->Position() != acrlpLast && lk == lk->GetFirst()) {
        FInFormResult = false;
        if (const double room = KDNFormFieldRoom(FGDI, cf); room >= 0) {
          w = room;
          FInFormResult = true;
        }
      }
      measured = true;
      break;
    }
    case acrtFldChar:
    case acrtInstrText:
      measured = true;
      break;
    default: {
      w = TextWidth(word);
      Integer dp = 0;
      if (FTabStop && FTabStop->FAlignment == atsaDecimal) {
        const size_t at = word.find(u'.');
        if (at != String::npos) dp = static_cast<Integer>(at) + 1;
      }
      FWidthAfterTab += dp >= 1 ? TextWidth(word.substr(0, dp)) : w;
      FHasFootnote = type == acrtFootnoteRef;
      measured = true;
      break;
    }
  }
  (void)measured;
  // A word wider than the whole row is cut to what fits, keeping at least one character so that
  // every row makes progress.
  bool cut = false;
  // A word begun in an earlier run that goes on here is cut to what a row holds beside its pieces
  // so far, as one run's word would be: it has no blank to break at.
  double room = avail;
  if (joinsOpen) room = std::max(0.0, avail - FOpenWordWidth);
  if (type != acrtTab && w > room && word.size() > 1 && type != acrtGraphic && type != acrtPicture) {
    cut = true;
    FTabStop = nullptr;
    FWidthAfterTab = 0;
    while (word.size() > 1 && w > room) {
      String last = word.substr(word.size() - 1);
      if (word.size() >= 2 && (word.back() & 0xFC00) == 0xDC00) last = word.substr(word.size() - 2);
      if (last.size() >= word.size()) break;
      w -= TextWidth(last);
      word.resize(word.size() - last.size());
      q -= last.size();
    }
    if (w > room) w = TextWidth(word);
  }
  FWidth = FPlainWidth = w;
  if (type == acrtTab) FPlainWidth = tabOwnRow;
  FCharCount = static_cast<Integer>(q - p);
  FEndsInHyphen = (!word.empty() && CharIsBreakingChar(word.back())) || (atBreak && !cut);
  if (!word.empty()) {
    FFirstChar = CodePointAt(word, 0);
    FEndChar = CodePointBefore(word, word.size());
  }
  size_t t = q;
  // Spaces after a word that was cut belong to the next piece.
  if (!cut)
    while (t < Source.size() && CharIsSpaceTrailing(Source[t])) ++t;
  FTrailingSpaceCount = static_cast<Integer>(t - q);
  if (FTrailingSpaceCount > 0) FTrailingSpaceWidth = BlankWidth(Source.substr(q, t - q));
  FWidthAfterTab += FLeadingSpaceWidth + FTrailingSpaceWidth;
  const TKDNTabStopAlignment align = FTabStop ? FTabAlign : atsaLeft;
  if (type != acrtTab && (align == atsaCenter || align == atsaRight || align == atsaDecimal)) {
    // Text after a centre, right or decimal stop is aligned on the stop, but never moves back over
    // the text before the tab: the row then ends where the text does, as the row painter draws it.
    FTabTotal += FLeadingSpaceWidth + w + FTrailingSpaceWidth;
    double start = FTabAt - FWidthAfterTab;
    if (align == atsaCenter) start = FTabAt - FWidthAfterTab / 2;
    start = std::max(start, FTabFrom);
    FWidth = start + FTabTotal - FRowWidth - FLeadingSpaceWidth - FTrailingSpaceWidth;
  }
  FCRPos2 += static_cast<Integer>(t);
  // Shown text longer than the run (a drop-down's choice) still ends inside the run.
  if (CR && FCRPos2 > CR->Len() + 1) FCRPos2 = CR->Len() + 1;
  FCR2 = CR;
  FSourceAt += t;
  if (FSourceAt >= ASource.size()) {
    ASource = {};
    FSourceAt = 0;
  }
  return !wasEmpty || (CR && CR->Len() == 0);
}

// ---------------------------------------------------------------------------------------------
// TKDNRowPaginateStack
// ---------------------------------------------------------------------------------------------

TKDNRowPaginateStack::TKDNRowPaginateStack(TKDNFontDataDoc *AFontData) : TKDNWordData(AFontData) {}

TKDNRowPaginateStack::~TKDNRowPaginateStack() = default;

void TKDNRowPaginateStack::Clear(TKDNLogPara *APara) {
  FPara = APara;
  FFloatSize->FGDI = FGDI;
  FFloatSize->Clear();
  FFloatSize->FRTL = APara && APara->PAPX() && APara->PAPX()->FRTL;
  FRowIndex = -1;
  FMaxAscent = FMaxDescent = FMaxLineSpacing = 0;
  FRowWidth = 0;
  FDeltaChars = 0;
  FNextIsLineBreak = false;
  FRowForced = false;
  FWordOpen = FWordStartValid = false;
  FOpenWordWidth = 0;
  FLastChar = 0;
  FTabStop = nullptr;
  FOnFirstRow = true;
  FFloatSize->FRowGuess = FGDI ? FGDI->TM().LineHeight : 0;
  // An area from above begins where the graphic does, which may be below the paragraph's top.
  if (FPixGrHeightL > 0) {
    FFloatSize->Add(FPixGrWidthL, FPixGrHeightL, false, true);
    FFloatSize->Items(FFloatSize->Count() - 1)->FStart = FPixGrStartL;
  }
  if (FPixGrHeightR > 0) {
    FFloatSize->Add(FPixGrWidthR, FPixGrHeightR, true, true);
    FFloatSize->Items(FFloatSize->Count() - 1)->FStart = FPixGrStartR;
  }
  if (FPixGrBothHeight > 0 && FFloatSize->FPaperWidth > 0) {
    // As the right side's for the row left of it; the row right of it begins past it.
    FFloatSize->Add(std::max(0.0, FFloatSize->FPaperWidth - FPixGrBothEnd), FPixGrBothHeight, true, true);
    TKDNFloatSize *item = FFloatSize->Items(FFloatSize->Count() - 1);
    item->FBesideWidth = std::max(1.0, FPixGrBothStart);
    item->FStart = FPixGrBothTop;
  }
  if (const TKDNPAPX *papx = APara ? APara->PAPX() : nullptr) {
    // The style's, the list level's and the paragraph's own, in turn, from none. (The master record
    // is no base: a reader may leave a style's values in it.)
    FFloatSize->Apply(papx, APara->Cell() != nullptr);
    if (TKDNNumbering *numb = papx->GetStyledNumbering(); numb && numb->FPAPX) {
      FFloatSize->ApplyOwn(numb->FPAPX.get());
      FFloatSize->ApplyOwn(papx);
    }
  }
  FFloatSize->AddApply();
  FFloatSize->SetGraphicWidth();
  // A first row that a hanging indent moves out to the left (no list label standing there) is as
  // much wider, as it ends where the others do.
  FFirstRowWiden = APara && !HasLabel(APara) ? std::max(0.0, Ppx(FGDI) * FFloatSize->FIndentHanging) : 0;
  // Out into the page margin at most (where one is known).
  if (FFloatSize->FOuterLeft > 0)
    FFirstRowWiden = std::clamp(FFloatSize->GetXOffset() + FFloatSize->FOuterLeft, 0.0, FFirstRowWiden);
  FLastTrailingWidth = 0;
  FRow = nullptr;
  FLogPos = 1;
  TKDNWordData::Clear(1);
  FCollectBreakChars = APara && APara->Rows()->ParaData() && APara->Rows()->ParaData()->FAlignment == kdptaJustify;
}

void TKDNRowPaginateStack::GrowMetrics(double AAscent, double ADescent, double ALineHeight) {
  FMaxAscent = std::max(FMaxAscent, AAscent);
  FMaxDescent = std::max(FMaxDescent, ADescent);
  FMaxLineSpacing = std::max(FMaxLineSpacing, ALineHeight);
}

void TKDNRowPaginateStack::SkipNarrowRoom(double AWidth) {
  // A word processor sets no text letter by letter in a narrow gap beside graphics: the row goes
  // on below the lowest-ending of them, and again below the next while the room stays too narrow.
  const double least = std::max(AWidth, KDNLayoutPixels(KDN_MIN_ROW_WIDTH, Ppi(FGDI)));
  // Left of a graphic with text on both sides, the row goes on right of it instead.
  if (!FFloatSize->FRightPart && FFloatSize->HasBothSides()) {
    const double room = FFloatSize->FPaperWidth - FFloatSize->GetWidth() + (FOnFirstRow ? FFirstRowWiden : 0);
    if (room + KDNLayoutSlack(FGDI->PixelsPerInchX()) < least) {
      FFloatSize->FRightPart = true;
      FFloatSize->SetGraphicWidth();
    }
  }
  while (FFloatSize->HasGraphic()) {
    const double room = FFloatSize->FPaperWidth - FFloatSize->GetWidth() + (FOnFirstRow ? FFirstRowWiden : 0);
    if (room + KDNLayoutSlack(FGDI->PixelsPerInchX()) >= least) break;
    FSkipped += FFloatSize->SkipGraphic();
    FFloatSize->SetGraphicWidth();
  }
}

void TKDNRowPaginateStack::BeginRow(TKDNCharRun *CR, Integer CRPos, bool ANewPara) {
  FRowWidth = 0;
  FSkipped = 0;
  FRowSpaces = FLastTrailingCount = 0;
  FWordStartValid = false;
  FWidthAfterTab = 0;
  FTabStop = nullptr;
  FHasFootnote = false;
  if (ANewPara) {
    FMaxAscent = FMaxDescent = FMaxLineSpacing = 0;
  } else {
    const TKDNTextmetrics &tm = FGDI->TM();
    FMaxAscent = tm.Ascent;
    if (auto *gr = dynamic_cast<TKDNCharRunGraphic *>(CR); gr && gr->Graphic())
      FMaxAscent = FGDI->PtToPixYF(gr->Graphic()->FRotHeight);
    else if (auto *pict = dynamic_cast<TKDNCharRunPicture *>(CR); pict && pict->Bitmap())
      FMaxAscent = FGDI->PtToPixYF(pict->Bitmap()->Height());
    FMaxDescent = tm.Descent;
    FMaxLineSpacing = tm.LineHeight;
  }
  ++FRowIndex;
  TKDNPhyRows *rows = FPara->Rows();
  if (FRowIndex < rows->Count()) {
    FRow = rows->Items(FRowIndex);
  } else {
    // A paragraph of a long run makes rows by the hundred thousand: each is a block the layout
    // takes from the budget, and every few hundred the process's size is looked at.
    KDNBudgetTick((FRowIndex & 255) == 255);
    FRow = rows->Add();
    FRow->FPara = FPara;
  }
  FRow->FPara = FPara;
  if (FRow->FLogPos1 != FLogPos - FDeltaChars) FRow->FFlags = TKDNPhyRowFlags{aprfDirty};
  FRow->SetIsPageBreak(false);
  FRow->FFlags.Exclude(aprfHasFootnote);
  FRow->FFlags.Exclude(aprfBesideNext);
  FRow->FCR1 = CR;
  FRow->FCRPos1 = CRPos;
  FRow->FCR2 = nullptr;
  FRow->FCRPos2 = 0;
  FRow->FLogPos1 = FLogPos;
  FRow->FWidth = 0;
  FRow->FXOffset = 0;
  FRow->FBreakCharExtra = 0;
}

void TKDNRowPaginateStack::UpdateRow(TKDNCharRun *CR, Integer CRPos) {
  FRow->FCR2 = CR;
  FRow->FCRPos2 = CRPos;
  FRow->FAscent = static_cast<float>(FMaxAscent + FSkipped);
  FRow->FDescent = static_cast<float>(FMaxDescent);
  FRow->FLineHeight = static_cast<float>(FMaxLineSpacing);
  FRow->FWidth = static_cast<float>(FRowWidth);
  FRow->FPagWidth = static_cast<float>(PaginateWidth());
  if (FHasFootnote) FRow->FFlags.Include(aprfHasFootnote);
}

void TKDNRowPaginateStack::EndRow(TKDNCharRun *CR, Integer CRPos) {
  UpdateRow(CR, CRPos);
  EndRow();
}

// Whether the paragraph's first row begins with a label that the text follows at the indent: a
// number with text, or a bullet. A level that shows nothing and no tab after it leaves the first
// row where an unnumbered paragraph's stands.
bool TKDNRowPaginateStack::HasLabel(TKDNLogPara *APara) {
  const TKDNPAPX *papx = APara->PAPX();
  const TKDNNumbering *level = papx ? papx->GetStyledNumbering() : nullptr;
  if (!level) return false;
  const bool shown =
      level->FStyle == anstBullet ? !level->FText.empty() || level->FPicture : !APara->NumbText().empty();
  return shown || level->FSuffix == 0;
}

void TKDNRowPaginateStack::EndRow(bool AWrapped) {
  if (!FKeepTrailingSpaces) FRow->FWidth = std::max(0.0f, FRow->FWidth - static_cast<float>(FLastTrailingWidth));
  FPara->Rows()->UpdateArea();
  FRow->FXOffset = static_cast<float>(FFloatSize->GetXOffset());
  if (FRowIndex == 0 && !HasLabel(FPara))
    FRow->FXOffset -=
        static_cast<float>(FFloatSize->FIndentHanging > 0 ? FFirstRowWiden : Ppx(FGDI) * FFloatSize->FIndentHanging);
  if (FHasFootnote) FRow->FFlags.Include(aprfHasFootnote);
  // A paragraph's last row and a row ended by a line break keep their natural spacing, and so does
  // a row whose text ends aligned on a centre, right or decimal stop.
  const bool aligned = FTabStop && FTabAlign != atsaLeft;
  if (FCollectBreakChars && AWrapped && !aligned)
    FRow->CollectBreakChars(static_cast<float>(PaginateWidth()), FRowSpaces - FLastTrailingCount);
  // Left of a graphic with text on both sides, the next row goes on on this line, right of it.
  if (!FFloatSize->FRightPart && FFloatSize->HasBothSides()) {
    FRow->FFlags.Include(aprfBesideNext);
    FFloatSize->FRightPart = true;
  } else {
    FFloatSize->FRightPart = false;
  }
  // The graphics the row skipped lost that height already.
  const double advance = KDNRowAdvance(FRow, FPara->Rows()->ParaData(), FGDI);
  FFloatSize->Dec(advance - FSkipped);
  FFloatSize->FRowGuess = FRow->FLineHeight;
  FFloatSize->SetGraphicWidth();
  FSkipped = 0;
  FLastTrailingWidth = 0;
  FLastTrailingCount = 0;
  FOnFirstRow = false;
}

void TKDNRowPaginateStack::EndLineBreak() {
  EndRow();
  BeginRow(FCR1, FCRPos1, false);
  UpdateRow(FCR2, FCRPos2 - 1);
  FNextIsLineBreak = false;
  FRowForced = true;
}

namespace {

// A piece of text that a word may continue into from the run before.
bool IsTextPiece(const TKDNCharRun *CR) {
  return CR && (CR->Type_() == acrtText || CR->Type_() == acrtHyperlink);
}

}  // namespace

void TKDNRowPaginateStack::Push() {
  FRowForced = false;
  // This piece goes on with a word that an earlier piece began on this row: no blank between them.
  // The row can end before the word when something precedes it there.
  const bool joins = FWordOpen && IsTextPiece(FCR1) && FLeadingSpaceCount == 0 && FCharCount > 0 && FRowWidth > 0 &&
                     !CharsBreakBetween(FLastChar, FFirstChar);
  const bool continues = joins && FWordStartValid;
  bool placeOnly = false;
  if (IsRowBreak(FCR1)) {
    if (FNextIsLineBreak) EndLineBreak();
    FNextIsLineBreak = true;
    placeOnly = true;
  } else if (FNextIsLineBreak) {
    EndLineBreak();
    placeOnly = true;
  }
  if (!placeOnly) {
    const bool overflow =
        PaginateWidth() + KDNLayoutSlack(FGDI->PixelsPerInchX()) < FRowWidth + FLeadingSpaceWidth + FWidth &&
        FCharCount > 0;
    // An empty row takes the word whatever its width: every row holds at least one character.
    if (overflow && continues) {
      // The row ends before the word, whose pieces so far go on to the next row with this one.
      const double moved = FRowWidth - FWordStart.Width;
      TKDNCharRun *movedEnd = FRow->FCR2;
      const Integer movedEndPos = FRow->FCRPos2;
      FRowWidth = FWordStart.Width;
      FLastTrailingWidth = FWordStart.Trailing;
      FLastTrailingCount = FWordStart.TrailingCount;
      FRowSpaces = FWordStart.Spaces;
      UpdateRow(FWordStart.EndCR, FWordStart.EndCRPos);
      EndRow(true);
      BeginRow(FWordStart.CR, FWordStart.CRPos, false);
      FRow->FLogPos1 = FWordStart.LogPos;
      FRow->FFlags.Include(aprfDirty);
      FRowWidth = moved;
      FWidth = FPlainWidth;
      if (moved > 0 && PaginateWidth() + KDNLayoutSlack(FGDI->PixelsPerInchX()) < FRowWidth + FWidth) {
        // Not even a row of its own holds the word: the row ends inside it, as a one run's word
        // wider than a row is cut, and no glyph stands past the row's end.
        UpdateRow(movedEnd, movedEndPos);
        EndRow(true);
        BeginRow(FCR1, FCRPos1, false);
      }
      UpdateRow(FCR2, FCRPos2 - 1);
    } else if (overflow && FRowWidth > 0) {
      if (!FRow->FCR2) UpdateRow(FCR2, FCRPos2 - 1);
      EndRow(true);
      BeginRow(FCR1, FCRPos1, false);
      // On a row of its own the word is no longer aligned on the tab stop of the row before.
      FWidth = FPlainWidth;
      UpdateRow(FCR2, FCRPos2 - 1);
    }
  }
  // The row's first word, whole, goes below graphics it cannot stand beside.
  if (!placeOnly && FRowWidth == 0 && FCharCount > 0 && FFloatSize->HasGraphic()) SkipNarrowRoom(FWidth + FCutRest);
  FCutRest = 0;
  // An empty piece (a marker) neither begins nor ends a word.
  const bool empty = TotCharCount() == 0;
  if (!joins && !empty) {
    // A new word begins here, after the piece's leading spaces.
    FWordStartValid = FRowWidth > 0 && FRow->FCR2;
    FWordStart.CR = FCR1;
    FWordStart.CRPos = FCRPos1 + FLeadingSpaceCount;
    FWordStart.LogPos = FLogPos + FLeadingSpaceCount;
    FWordStart.Width = FRowWidth + FLeadingSpaceWidth;
    FWordStart.Spaces = FRowSpaces + FLeadingSpaceCount;
    if (FLeadingSpaceCount > 0) {
      FWordStart.EndCR = FCR1;
      FWordStart.EndCRPos = FCRPos1 + FLeadingSpaceCount - 1;
      FWordStart.Trailing = FLeadingSpaceWidth;
      FWordStart.TrailingCount = FLeadingSpaceCount;
    } else {
      FWordStart.EndCR = FRow->FCR2;
      FWordStart.EndCRPos = FRow->FCRPos2;
      FWordStart.Trailing = FLastTrailingWidth;
      FWordStart.TrailingCount = FLastTrailingCount;
    }
  }
  // Only the spaces after a row's last tab are widened in a justified row.
  if (FCR1 && FCR1->Type_() == acrtTab) FRowSpaces = 0;
  // Spaces that begin a wrapped row stay at the end of the row before.
  if (FLeadingSpaceCount > 0 && FRowIndex > 0 && FRowWidth == 0 && !FRowForced && FRow->FLogPos1 == FLogPos) {
    TKDNPhyRow *prev = FPara->Rows()->Items(FRowIndex - 1);
    prev->FCR2 = FCR1;
    prev->FCRPos2 = FCRPos1 + FLeadingSpaceCount - 1;
    FRow->FCR1 = FCR1;
    FRow->FCRPos1 = FCRPos1 + FLeadingSpaceCount;
    FRow->FLogPos1 = FLogPos + FLeadingSpaceCount;
    FRowWidth += FWidth + FTrailingSpaceWidth;
    FRowSpaces += FTrailingSpaceCount;
  } else {
    FRowWidth += FLeadingSpaceWidth + FWidth + FTrailingSpaceWidth;
    FRowSpaces += FLeadingSpaceCount + FTrailingSpaceCount;
  }
  FLastTrailingWidth = FTrailingSpaceWidth;
  FLastTrailingCount = FTrailingSpaceCount;
  if (!empty) {
    FWordOpen = IsTextPiece(FCR1) && FCharCount > 0 && FTrailingSpaceCount == 0 && FCR2 == FCR1 && !FEndsInHyphen;
    FLastChar = FEndChar;
    // The open word's pieces on this row, which move with it when the row ends before it.
    FOpenWordWidth = FWordStartValid ? FRowWidth - FWordStart.Width : FRowWidth;
  }
  // A word drawn from a fallback font makes its row as tall as that font's lines.
  if (FWordFallback && !empty) GrowMetrics(FFallbackAscent, FFallbackDescent, FFallbackLineHeight);
  UpdateRow(FCR2, FCRPos2 - 1);
  if (IsPageBreakRun(FCR1)) FRow->SetIsPageBreak(true);
  FLogPos += TotCharCount();
}

void TKDNRowPaginateStack::CoverHidden(TKDNCharRun *CR) {
  // Only a row that holds something reaches over the hidden run: one that has nothing yet begins
  // with it.
  if (!FRow || !FRow->FCR2) return;
  FRow->FCR2 = CR;
  FRow->FCRPos2 = CR->Len();
}

void TKDNRowPaginateStack::Cleanup() {
  TKDNPhyRows *rows = FPara->Rows();
  for (int i = rows->Count() - 1; i > FRowIndex; --i) rows->Delete(i);
}

// ---------------------------------------------------------------------------------------------
// TKDNPaginator
// ---------------------------------------------------------------------------------------------

TKDNPaginator::TKDNPaginator(TKDNCHP *AMasterCHP, TKDNPAP *AMasterPAP)
    : FFontData(std::make_unique<TKDNFontDataDoc>()),
      FMasterCHP(AMasterCHP),
      FMasterPAP(AMasterPAP),
      FRowStack(std::make_unique<TKDNRowPaginateStack>(nullptr)) {
  FRowStack->FFontData = FFontData.get();
  FRowStack->FNewCharRunEvent = [this](Integer &AIndex, TKDNCharRun *&ACR) { WordDataNewCharRun(AIndex, ACR); };
}

TKDNPaginator::~TKDNPaginator() = default;

void TKDNPaginator::Clear() {
  FCRTab = nullptr;
  FRowStack->FTabCount = 0;
}

void TKDNPaginator::CalcField(TKDNLogPara *, TKDNCharRunSimpleField *) {}

void TKDNPaginator::WordDataNewCharRun(Integer &Index, TKDNCharRun *&CR) {
  CR = BeginCharRun(Index);
}

TKDNCharRun *TKDNPaginator::BeginCharRun(Integer Index) {
  TKDNCharRun *cr = FPara->GetItems(Index);
  cr->SetupFontData(FFontData.get(), FPara->PAPX(), arslReadAndKeep);
  KDNBoundRaise(FFontData.get());
  FGDI->SetFont(FFontData.get());
  FGDI->GetTextMetric();
  const TKDNTextmetrics &tm = FGDI->TM();
  TKDNRowPaginateStack *rs = FRowStack.get();
  rs->FHasFootnote = false;
  rs->FFallbackCodes.clear();
  rs->FFallbackAscent = rs->FFallbackDescent = rs->FFallbackLineHeight = 0;
  FSource = {};
  // Hidden text has no words and no height; its row only covers it. So has a note's reference
  // that shows the mark following it instead of a number (its stored number keeps its positions).
  if (FFontData->FHidden || KDNMarkShowsNothing(cr)) {
    if (!FFontData->FHidden) static_cast<TKDNCharRunFootnote *>(cr)->UpdateNumber();
    FText.clear();
    return cr;
  }
  switch (cr->Type_()) {
    case acrtTab:
      if (FCRTab) FCRTab->FPixelWidth = rs->FWidthAfterTab;
      FText.assign(1, u'\t');  // not = u"\t": the optimiser reports a false overlap there
      rs->GrowMetrics(tm.Ascent, tm.Descent, 0);
      rs->FWidthAfterTab = 0;
      FCRTab = static_cast<TKDNCharRunTab *>(cr);
      break;
    case acrtGraphic: {
      auto *gr = static_cast<TKDNCharRunGraphic *>(cr);
      FText = String(1, KDN_CR_GRAPHIC_CHAR);
      if (gr->Graphic()) {
        gr->Graphic()->Precalc();
        rs->GrowMetrics(FGDI->PtToPixYF(gr->Graphic()->FRotHeight), 0, 0);
      }
      break;
    }
    case acrtPicture: {
      auto *pict = static_cast<TKDNCharRunPicture *>(cr);
      FText = String(1, KDN_CR_GRAPHIC_CHAR);
      if (pict->Bitmap()) rs->GrowMetrics(FGDI->PtToPixYF(pict->Bitmap()->Height()), 0, 0);
      break;
    }
    case acrtLinked: {
      auto *lk = static_cast<TKDNCharRunLinked *>(cr);
      TKDNComplexField *cf = lk->AsComplex();
      if (cf && lk == lk->GetFirst() && cf->Type_() == acftFormList) FText = cf->GetPlainText();
      rs->GrowMetrics(tm.Ascent, tm.Descent, 0);
      break;
    }
    case acrtFldChar:
    case acrtInstrText:
      FText.clear();
      break;
    case acrtFootnote:
    case acrtFootnoteRef:
      // A note's number may have grown or shrunk since the mark was made (notes renumbered after
      // it, "9" become "10" or "i" become "ii"): the mark takes as many positions as it shows.
      static_cast<TKDNCharRunFootnote *>(cr)->UpdateNumber();
      [[fallthrough]];
    default: {
      // Capitals that a style asks for (the run's own are in GetText already); a text shown as
      // stored is read where it is.
      const TKDNCHPX *chpx = cr->CHPX();
      const String &stored = cr->RawText();
      if ((cr->Type_() == acrtText || cr->Type_() == acrtHyperlink) && !FFontData->FAllCaps &&
          !(chpx && chpx->FTextTransform && chpx->GetAllCaps()) && stored.find(u'\t') == String::npos) {
        FText.clear();
        FSource = stored;
      } else {
        FText = FFontData->ShownText(cr->GetText());
      }
      rs->GrowMetrics(tm.Ascent, tm.Descent, tm.LineHeight);
      if (FSource.empty()) FSource = FText;
      FindFallbacks(FSource, tm);
      rs->FHasFootnote = cr->Type_() == acrtFootnoteRef;
      return cr;
    }
  }
  FSource = FText;
  return cr;
}

void TKDNPaginator::FindFallbacks(std::u16string_view AText, const TKDNTextmetrics &ATM) {
  // Plain text, and symbol fonts (whose codes are mapped to other characters), keep the font's
  // own height.
  if (std::all_of(AText.begin(), AText.end(), [](Char c) { return c < 0x80; })) return;
  if (KDNIsSymbolFontFamily(FFontData->FName)) return;
  TKDNFontFace *face = KDNResolveFont(FFontData->FName, FFontData->FBold, FFontData->FItalic, FFontData->FKindOwner);
  TKDNFontOutline own;
  if (!face || face->Symbol || !KDNFontOutlineMetrics(face, own) || own.Ascent <= 0) return;
  // The device's pixels per em for this run, whatever size and resolution it measures at.
  const double em = own.EmSquare > 0 ? own.EmSquare : 2048;
  const double px = ATM.Ascent * em / own.Ascent;
  TKDNRowPaginateStack *rs = FRowStack.get();
  const TKDNFontFace *last = nullptr;
  for (size_t i = 0; i < AText.size(); ++i) {
    const char32_t code = CodePointAt(AText, i);
    if (code > 0xFFFF) ++i;
    // Controls and the soft hyphen show nothing.
    if (code < 0xA0 || code == 0xAD) continue;
    auto [it, added] = FFallbackFaces.try_emplace({face, code}, nullptr);
    if (added && !KDNFontGlyph(face, code)) {
      TKDNFontFace *other = KDNFontFallback(face, code);
      if (other != face && other && KDNFontGlyph(other, code)) it->second = other;
    }
    const auto *other = static_cast<const TKDNFontFace *>(it->second);
    if (!other) continue;
    rs->FFallbackCodes.push_back(code);
    if (other == last) continue;
    last = other;
    TKDNFontOutline m;
    if (!KDNFontOutlineMetrics(other, m)) continue;
    const double f = px / (m.EmSquare > 0 ? m.EmSquare : 2048);
    rs->FFallbackAscent = std::max(rs->FFallbackAscent, m.Ascent * f);
    rs->FFallbackDescent = std::max(rs->FFallbackDescent, m.Descent * f);
    rs->FFallbackLineHeight = std::max(rs->FFallbackLineHeight, (m.Ascent + m.Descent + m.LineGap) * f);
  }
  std::sort(rs->FFallbackCodes.begin(), rs->FFallbackCodes.end());
  rs->FFallbackCodes.erase(std::unique(rs->FFallbackCodes.begin(), rs->FFallbackCodes.end()), rs->FFallbackCodes.end());
}

double TKDNPaginator::CutRestWidth(TKDNCharRun *ACR) {
  // Only the first word of a row beside graphics needs it: the room there may be too narrow for it.
  TKDNRowPaginateStack *rs = FRowStack.get();
  if (rs->FRowWidth > 0 || !rs->FFloatSize->HasGraphic() || rs->FCharCount == 0 || rs->FTrailingSpaceCount > 0 ||
      rs->FEndsInHyphen || !ACR || (ACR->Type_() != acrtText && ACR->Type_() != acrtHyperlink))
    return 0;
  const size_t from = rs->FSourceAt;
  if (FSource.empty() || from >= FSource.size() || CharIsSpace(FSource[from])) return 0;
  // A rest longer than this is wider than the room beside any graphic: it is not measured whole.
  const size_t most = std::min(FSource.size(), from + 4 * TKDNWordData::kLongWord);
  size_t to = from;
  while (to < most && !CharIsSpace(FSource[to])) ++to;
  return rs->TextWidth(String(FSource.substr(from, to - from)));
}

void TKDNPaginator::HiddenParagraph(TKDNLogPara *APara) {
  // A paragraph of hidden text keeps the line of its mark; one whose mark is hidden too takes no
  // room at all, its spacing included.
  TKDNFontDataDoc mark;
  if (FMasterCHP) mark.Apply(FMasterCHP);
  const TKDNPAPX *papx = APara->PAPX();
  if (papx) {
    if (const TKDNParaStyle *style = papx->GetStyle()) mark.Apply(style);
    if (papx->FCHPX) mark.Apply(papx->FCHPX.get());
  }
  if (mark.FHidden) {
    if (TKDNParaData *pd = APara->Rows()->ParaData()) pd->FSpaceBefore = pd->FSpaceAfter = 0;
    return;
  }
  FGDI->SetFont(&mark);
  FGDI->GetTextMetric();
  const TKDNTextmetrics &tm = FGDI->TM();
  FRowStack->GrowMetrics(tm.Ascent, tm.Descent, tm.LineHeight);
}

double TKDNPaginator::TextStartAfterLabel(TKDNLogPara *APara) {
  const TKDNPAPX *papx = APara->PAPX();
  TKDNNumbering *level = papx ? papx->GetStyledNumbering() : nullptr;
  // Only a label followed by a tab; bullets are narrow.
  if (!level || level->FSuffix != 0 || papx->FRTL || level->FPicture) return 0;
  const String text = level->FStyle == anstBullet ? level->FText : APara->NumbText();
  TKDNDOP *dop = APara->Paras() ? APara->Paras()->DOP() : nullptr;
  const double step = dop ? dop->FTabWidth : 0;
  if (text.empty() || !(step > 0)) return 0;
  TKDNFontDataDoc font;
  KDNListLabelFont(&font, APara, level, FMasterCHP, false);
  FGDI->SetFont(&font);
  const double ppx = FGDI->PixelsPerInchX() / 72.0;
  const double width = FGDI->TextWidthF(text);
  // Where the label ends and the first row's text would start, in points from the text area's
  // left: compared unrounded, so that a label passing the indent by less than a pixel moves the
  // text on as well instead of running into it.
  double endPt = papx->NumberingNumIndent() + width / ppx;
  if (level->FAlign == kdptaCenter)
    endPt -= width / ppx / 2;
  else if (level->FAlign == kdptaRight)
    endPt -= width / ppx;
  FGDI->SetFont(FFontData.get());
  const TKDNFloatSizes *areas = FRowStack->FFloatSize.get();
  // The first row starts at the wider of the left indent and the first line's.
  const double indentPt = std::max(areas->FIndentLeft, areas->FIndentLeft + areas->FIndentFirstLine);
  const double indentPx = KDNLayoutRound(indentPt * ppx, FGDI->PixelsPerInchX());
  // A graphic at the side may hold the row's start further right than the indent.
  const double startPt = areas->GetXOffset() > indentPx ? areas->GetXOffset() / ppx : indentPt;
  // A label that ends before the text's start leaves the text there; a wider one sends it, as the
  // tab after the label does, to the next default tab stop.
  if (endPt <= startPt + 1e-3) return 0;
  // The paragraph's own stops first, as the tab after the label reaches them.
  const double rowStartPt = papx->GetStyledIndentLeft() + papx->GetStyledIndentFirstLine();
  double next = 0;
  if (APara->MapTab((endPt - rowStartPt) * ppx, next, true) && next > 0) return rowStartPt * ppx + next;
  const double end = endPt * ppx;
  const double stepPx = step * ppx;
  // A label ending on a stop goes on to the next one at every resolution.
  return (std::floor(end / stepPx + 1e-9) + 1) * stepPx;
}

void TKDNPaginator::Paginate(TKDNGDI *AGDI, TKDNLogPara *APara, double APaperWidth) {
  KDNBudgetTick();  // a layout is held to the memory budget of the conversion it is for
  FGDI = AGDI;
  FRowStack->FGDI = AGDI;
  FRowStack->FFloatSize->FGDI = AGDI;
  FPara = APara;
  Clear();
  if (FMasterCHP) FFontData->Apply(FMasterCHP);
  AGDI->SetFont(FFontData.get());
  AGDI->GetTextMetric();
  APara->SetupParaData(APara->Rows()->ParaData());
  APara->Rows()->ClearFirstLast();
  // Before the areas are made: one with text on both sides is measured from the column's right.
  FRowStack->FFloatSize->FPaperWidth = APaperWidth;
  FRowStack->Clear(APara);
  // The first row starts after a label wider than the room before the text, and is as much
  // narrower.
  if (const double start = TextStartAfterLabel(APara); start > 0) {
    FRowStack->FFloatSize->Add(KDNLayoutCeil(start, AGDI->PixelsPerInchX()), 1, false);
    FRowStack->FFloatSize->SetGraphicWidth();
  }
  const Integer count = APara->Count();
  FRowStack->BeginRow(count > 0 ? APara->GetItems(0) : nullptr, 1, true);
  bool shown = false;
  // A field's new value may drop the later runs of its old one: the count is read each time.
  for (Integer i = 0; i < APara->Count(); ++i) {
    TKDNCharRun *cr = APara->GetItems(i);
    if (cr->Type_() == acrtSimpleField) CalcField(APara, static_cast<TKDNCharRunSimpleField *>(cr));
    cr = BeginCharRun(i);
    if (FFontData->FHidden || KDNMarkShowsNothing(cr)) {
      FRowStack->CoverHidden(cr);
      // The row still holds the reference: its note goes to the row's page.
      if (!FFontData->FHidden && FRowStack->FRow) {
        FRowStack->FHasFootnote = true;
        FRowStack->FRow->FFlags.Include(aprfHasFootnote);
      }
      continue;
    }
    shown = true;
    FRowStack->TKDNWordData::Clear(1);
    const bool emptyRun = cr->Len() == 0;
    bool pushed = false;
    FRowStack->FLogPos = cr->StartPos();
    // The guard only protects against a run whose words make no progress.
    for (int guard = 0; guard <= cr->Len() + 1 && FRowStack->NextWord(cr, FSource, i); ++guard) {
      FRowStack->FCutRest = CutRestWidth(cr);
      FRowStack->Push();
      pushed = true;
      if (emptyRun) break;
    }
    if (!pushed && emptyRun) FRowStack->Push();
  }
  if (!shown) HiddenParagraph(APara);
  if (FRowStack->FNextIsLineBreak) FRowStack->EndLineBreak();
  TKDNCharRun *last = APara->Count() > 0 ? APara->GetItems(APara->Count() - 1) : nullptr;
  if (FRowStack->FRow->FCR2)
    FRowStack->EndRow();
  else
    FRowStack->EndRow(last, last ? last->Len() : 0);
  // Nothing goes on right of the last row.
  FRowStack->FRow->FFlags.Exclude(aprfBesideNext);
  FRowStack->FFloatSize->FRightPart = false;
  if (FCRTab) FCRTab->FPixelWidth = FRowStack->FWidthAfterTab;
  // Rows of an earlier, longer layout of this paragraph go.
  FRowStack->Cleanup();
  APara->Rows()->SetFirstLast();
}

}  // namespace kdn
