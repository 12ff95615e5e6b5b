#include "layout/KDNGDIText.h"

#include <algorithm>
#include <cmath>

#include "foundation/KDNDefs.h"
#include "foundation/KDNFramework.h"
#include "foundation/KDNMemoryBudget.h"
#include "gdi/KDNTextShaping.h"
#include "layout/KDNGDIAbstract.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNPaginate.h"
#include "layout/KDNPaginateDoc.h"
#include "layout/KDNSelections.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogPos.h"
#include "model/KDNLogSelection.h"
#include "model/KDNLogTable.h"
#include "model/KDNPhyRow.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

constexpr Char KDN_PILCROW = u'\u00B6';

// Where a bullet stands, in points from the text area's left: the paragraph's own indents when it
// has them (before its left indent by its hanging indent, or moved by its first-line indent), else
// its list level's; a list that a document moves in or out keeps its bullet beside the text.
double BulletIndent(const TKDNPAPX *APAPX, const TKDNNumbering *ALevel) {
  if (!ALevel->FPAPX) return 0;
  double left = 0, hanging = 0, first = 0;
  if (!APAPX->GetValue(kdpiIndentLeft, left)) left = ALevel->FPAPX->GetIndentLeft();
  if (APAPX->GetValue(kdpiIndentHanging, hanging) && hanging != 0) return left - hanging;
  if (APAPX->GetValue(kdpiIndentFirstLine, first) && first != 0) return left + first;
  return left - ALevel->FPAPX->GetIndentHanging();
}

// The change a run is drawn with: its own, else that of the row inserted or deleted whole that
// holds it (the innermost such row): the row's text goes or stays with the row when changes are
// resolved, so it looks as inserted or deleted text does.
TKDNRevisionData *ShownRevision(TKDNLogPara *APara, TKDNCharRun *ARun) {
  if (ARun->HasEnabledRevision()) return ARun->Revision();
  for (TKDNTableCell *cell = APara ? APara->Cell() : nullptr; cell;) {
    TKDNTableRow *row = cell->Row();
    if (!row) break;
    if (TKDNRevisionData *rev = row->Revision();
        rev && rev->FEnabled && (rev->FRevType == artInsert || rev->FRevType == artDelete))
      return rev;
    TKDNTable *table = row->Table();
    cell = table && table->Paras() ? table->Paras()->Cell() : nullptr;
  }
  return nullptr;
}

}  // namespace

TKDNULData::TKDNULData() {
  Clear();
}

void TKDNULData::Clear() {
  FStyle = kdcuNone;
  FMinPos = FMinSz = 2147483647.0;
  FMaxPos = FMaxSz = -2147483647.0;
}

void TKDNULData::Update(double APos, double ASize) {
  FMinPos = std::min(FMinPos, APos);
  FMaxPos = std::max(FMaxPos, APos);
  FMinSz = std::min(FMinSz, ASize);
  FMaxSz = std::max(FMaxSz, ASize);
}

TKDNTextPrint::TKDNTextPrint(TKDNGDI *AGDI, TKDNDOP *ADOP, TKDNSysOptions *ASysOptions)
    : FGDI(AGDI),
      FDOP(ADOP),
      FSysOptions(ASysOptions),
      FULData(std::make_unique<TKDNULData>()),
      FFontData(std::make_unique<TKDNFontDataDoc>()) {}

TKDNTextPrint::~TKDNTextPrint() = default;

void TKDNTextPrint::_BeginPrinting(TKDNSelections *ASelections, TKDNCHP *ACHP) {
  FSelections = ASelections;
  FMasterCHP = ACHP;
  FGDI->Reset();
  if (ACHP) FFontData->Apply(ACHP);
  FGDI->SetFont(FFontData.get());
  FULData->Clear();
  // The document may have changed since the last page: fonts are set up anew, runs found anew.
  FRunFonts.clear();
  FRunsPara = nullptr;
  FRunsAt = 0;
  FLastRevisionX = -1;
  FInFormtext = false;
  FInFormList = false;
}

const TKDNFontDataDoc &TKDNTextPrint::RunFont(TKDNLogPara *APara, const TKDNCharRun *ARun) {
  std::unique_ptr<TKDNFontDataDoc> &font = FRunFonts[ARun];
  if (!font) {
    font = std::make_unique<TKDNFontDataDoc>();
    if (FMasterCHP) font->Apply(FMasterCHP);
    ARun->SetupFontData(font.get(), APara ? APara->PAPX() : nullptr, arslKept);
  }
  return *font;
}

void TKDNTextPrint::SetupFormat(TKDNLogPara *APara, TKDNCharRun *ARun) {
  if (ARun)
    *FFontData = RunFont(APara, ARun);
  else if (FMasterCHP)
    FFontData->Apply(FMasterCHP);
  KDNBoundRaise(FFontData.get());
  FMisspelled = ARun && ARun->CHPX() && ARun->CHPX()->GetMisspelled();
  FGDI->SetFont(FFontData.get());
  FGDI->GetTextMetric();
}

String TKDNTextPrint::RunText(TKDNCharRun *ARun, Integer AFrom, Integer ATo) {
  if (ARun->Type_() == acrtSimpleField) {
    TKDNSimpleField *f = static_cast<TKDNCharRunSimpleField *>(ARun)->SimpField();
    if (f && (f->Type_() == asftPage || f->Type_() == asftNumpages) && FPage && FPage->Pages()) {
      // Pages of a header or footer show the number of the main page they are painted on.
      TKDNPhyPage *page = FPage->Pages()->OwnerPage() ? FPage->Pages()->OwnerPage() : FPage;
      if (f->Type_() == asftPage) return KDNPageNumberText(page);
      return page->Pages() ? IntToStr(page->Pages()->Count()) : String(u"1");
    }
  }
  // A note mark shows its number, not what it stores; every other run shows its stored text, in
  // capitals where its formatting says so. Only the row's part is copied: a run of many rows
  // copied whole for each would cost its length for every row.
  if (ARun->Type_() == acrtFootnote || ARun->Type_() == acrtFootnoteRef) {
    const String s = ARun->GetText();
    const Integer len = static_cast<Integer>(s.size());
    AFrom = std::clamp<Integer>(AFrom, 0, len);
    ATo = std::clamp<Integer>(ATo, AFrom, len);
    return s.substr(AFrom, ATo - AFrom);
  }
  const String &stored = ARun->RawText();
  const Integer len = static_cast<Integer>(stored.size());
  AFrom = std::clamp<Integer>(AFrom, 0, len);
  ATo = std::clamp<Integer>(ATo, AFrom, len);
  // Painting copies the row's text a few times over (here, for the font, for the device).
  KDNBudgetReserveLarge(int64_t{8} * (ATo - AFrom) * int64_t{sizeof(Char)});
  String s = stored.substr(AFrom, ATo - AFrom);
  const TKDNCHPX *chpx = ARun->CHPX();
  return chpx && chpx->FTextTransform && chpx->GetAllCaps() ? AnsiUpperCase(s) : s;
}

double TKDNTextPrint::TrailingSpaceWidth(TKDNLogPara *APara, const std::vector<TRowPiece> &APieces) {
  double width = 0;
  for (auto it = APieces.rbegin(); it != APieces.rend(); ++it) {
    const TKDNCharRunType type = it->CR->Type_();
    if (type != acrtText && type != acrtHyperlink && type != acrtSimpleField) break;
    if (RunFont(APara, it->CR).FHidden) continue;
    const String text = RunText(it->CR, it->From, it->To);
    size_t spaces = 0;
    while (spaces < text.size() && text[text.size() - 1 - spaces] == u' ') ++spaces;
    if (spaces > 0) {
      SetupFormat(APara, it->CR);
      width += FGDI->TextWidthF(FFontData->ShownText(String(spaces, u' ')));
      // A justified row's devices widen these blanks as they do every other.
      if (FRow && FRow->BreakCharExtra() > 0) width += static_cast<double>(spaces) * FRow->BreakCharExtra();
    }
    if (spaces < text.size()) break;
  }
  return width;
}

bool TKDNTextPrint::OrderPieces(TKDNLogPara *APara, std::vector<TRowPiece> &APieces) {
  const TKDNPAPX *papx = APara->PAPX();
  const bool rtl = papx && papx->FRTL;
  // The row's text as one paragraph of the bidirectional algorithm: a tab is a segment separator,
  // any other run without text an object (a neutral).
  std::vector<String> texts(APieces.size());
  bool needed = rtl;
  for (size_t i = 0; i < APieces.size(); ++i) {
    const TRowPiece &p = APieces[i];
    if (p.CR->Type_() == acrtTab)
      texts[i] = u"\t";
    else if (p.CR->Type_() == acrtText || p.CR->Type_() == acrtHyperlink || p.CR->Type_() == acrtSimpleField ||
             p.CR->Type_() == acrtFootnoteRef || p.CR->Type_() == acrtFootnote)
      texts[i] = RunText(p.CR, p.From, p.To);
    if (texts[i].empty()) texts[i] = u"\uFFFC";
    needed = needed || KDNTextNeedsShaping(texts[i]);
  }
  if (!needed) return false;
  std::vector<char32_t> codes;
  std::vector<size_t> owner;  // the piece of each code point
  std::vector<Integer> unit;  // its code unit within the piece's text
  for (size_t i = 0; i < APieces.size(); ++i) {
    std::vector<char32_t> c;
    std::vector<size_t> u;
    KDNCodePoints(texts[i], c, u);
    for (size_t k = 0; k < c.size(); ++k) {
      codes.push_back(c[k]);
      owner.push_back(i);
      unit.push_back(static_cast<Integer>(u[k]));
    }
  }
  const std::vector<int> levels = KDNBidiLevels(codes, rtl);
  // A text run splits where the level changes; other runs take the level of their first character.
  std::vector<TRowPiece> split;
  for (size_t k = 0; k < codes.size();) {
    const TRowPiece &p = APieces[owner[k]];
    size_t j = k + 1;
    while (j < codes.size() && owner[j] == owner[k]) ++j;
    if (p.CR->Type_() != acrtText) {
      split.push_back(p);
      split.back().Level = levels[k];
      k = j;
      continue;
    }
    for (size_t m = k; m < j;) {
      size_t n = m + 1;
      while (n < j && levels[n] == levels[m]) ++n;
      TRowPiece part = p;
      part.From = p.From + unit[m];
      part.To = n < j ? p.From + unit[n] : p.To;
      part.Level = levels[m];
      if (n < j) part.Through = -1;
      split.push_back(part);
      m = n;
    }
    k = j;
  }
  std::vector<int> pieceLevels;
  for (const TRowPiece &p : split) pieceLevels.push_back(p.Level);
  APieces.clear();
  for (size_t i : KDNVisualOrder(pieceLevels)) APieces.push_back(split[i]);
  return true;
}

void TKDNTextPrint::PrintRow(TKDNHitAreas *AHitAreas, TKDNPhyPage *APage, TKDNPhyRow *Row, double X, double Y,
                             double Width, Integer) {
  FHitAreas = AHitAreas;
  FRow = Row;
  FPage = APage;
  FTabCount = 0;
  FLeftX = X;
  FLastRevisionX = -1;
  auto *para = static_cast<TKDNLogPara *>(Row->Para());
  if (!para || Row->Empty()) return;
  // Painting a row takes and frees its text's copies and glyphs: pages of many rows are held to
  // the budget as they are painted, the process's size looked at every few hundred rows.
  KDNBudgetTick((++FRowsPainted & 255) == 0);
  const TKDNPAPX *papx = para->PAPX();
  TKDNPapTextAlign align = papx ? papx->GetStyleAlignment() : kdptaLeft;
  // In a table its style's formats may align the paragraph (a centred header row): the paragraph's
  // laid-out data holds them under its own alignment.
  if (para->Cell() && para->Rows() && para->Rows()->ParaData()) align = para->Rows()->ParaData()->FAlignment;
  if (papx && papx->FRTL) {
    // A justified row that is not widened (the paragraph's last, a row of one word) stands at the
    // side its text starts from, as a row set left does.
    if (align == kdptaLeft || (align == kdptaJustify && Row->BreakCharExtra() <= 0))
      align = kdptaRight;
    else if (align == kdptaRight)
      align = kdptaLeft;
  }
  double x = Row->X() + X;
  if (align == kdptaCenter)
    x = Row->X() + X + Width / 2 - Row->Width() / 2;
  else if (align == kdptaRight)
    x = Row->X() + X + Width - Row->Width();
  FGDI->BeginRow();
  // The row's pieces in logical order: a run with its offsets (0-based, end exclusive).
  std::vector<TRowPiece> pieces;
  FLastTab = nullptr;
  {
    TKDNCharRun *cr = Row->CR1();
    TKDNCharRun *last = Row->CR2();
    // Rows are painted in order: the search for the row's first run goes on from the last row's
    // (from the paragraph's start for another paragraph), so that a paragraph of many runs costs
    // its runs once, not once a row.
    Integer index = para == FRunsPara ? std::min(FRunsAt, para->Count()) : 0;
    while (index < para->Count() && para->GetItems(index) != cr) ++index;
    if (index >= para->Count()) {
      index = 0;
      while (index < para->Count() && para->GetItems(index) != cr) ++index;
    }
    FRunsPara = para;
    FRunsAt = index;
    for (Integer i = index; i < para->Count(); ++i) {
      TKDNCharRun *r = para->GetItems(i);
      if (r->Type_() == acrtTab) FLastTab = r;
      if (r == last) break;
    }
    while (cr) {
      const bool isLast = cr == last;
      // The row's offsets are 1-based and inclusive.
      const Integer from = cr == Row->CR1() ? Row->CRPos1() - 1 : 0;
      Integer to = isLast ? Row->CRPos2() : cr->Len();
      Integer through = -1;
      const TKDNCharRunType type = cr->Type_();
      if (isLast && to - from > kDrawnTrailingBlanks && (type == acrtText || type == acrtHyperlink)) {
        const String &stored = cr->RawText();
        Integer blankFrom = std::min<Integer>(to, static_cast<Integer>(stored.size()));
        while (blankFrom > from && CharIsSpace(stored[static_cast<size_t>(blankFrom - 1)])) --blankFrom;
        if (to - blankFrom > kDrawnTrailingBlanks) {
          through = to;
          to = blankFrom + kDrawnTrailingBlanks;
        }
      }
      pieces.push_back({cr, index, from, to, isLast, 0, through});
      if (isLast) break;
      ++index;
      cr = index < para->Count() ? para->GetItems(index) : nullptr;
    }
  }
  // A row's width leaves out the spaces that end it. A right-to-left paragraph shows them at the
  // row's left end, before its text: the row starts that much further left, so that its text ends
  // where the row was placed (not a space's width into the margin).
  if (papx && papx->FRTL) x -= TrailingSpaceWidth(para, pieces);
  const bool bidi = OrderPieces(para, pieces);
  for (const TRowPiece &piece : pieces) {
    TKDNCharRun *cr = piece.CR;
    const bool isLast = piece.IsLast;
    const Integer from = piece.From, to = piece.To;
    // Pieces shown in visual order move on after every one of them.
    const bool advance = !isLast || bidi;
    const bool endsPara = piece.Index == para->Count() - 1 && (piece.Through >= 0 ? piece.Through : to) >= cr->Len();
    if (bidi) FGDI->SetRightToLeftText((piece.Level & 1) != 0);
    // A hidden run is passed over as a field character is: nothing drawn, no room taken; so is a
    // note's reference whose mark is the text after it.
    switch (RunFont(para, cr).FHidden || KDNMarkShowsNothing(cr) ? acrtFldChar : cr->Type_()) {
      case acrtTab:
        // A tab that ends its row but not its paragraph stands where the row breaks; one that ends
        // its paragraph still reaches its stop, drawing its leader.
        if (!isLast || Row->SameCR() || endsPara) DoTab(para, static_cast<TKDNCharRunTab *>(cr), Y, x);
        if (cr == FLastTab) FLastTab = nullptr;
        break;
      case acrtFldChar:
      case acrtInstrText:
        break;
      case acrtBreak:
        // A break shows nothing of the character that holds its place, and takes no room: the mark
        // of a paragraph that ends in a page break stands atop the next page, where the next
        // paragraph's first line does.
        PrintTextMarker(para, cr, String(), cr->StartPos() + from, endsPara, Y, x);
        break;
      case acrtGraphic: {
        TKDNGraphicObj *gr = static_cast<TKDNCharRunGraphic *>(cr)->Graphic();
        if (gr) {
          DoGraphic(Y, x, gr);
          if (advance) x += FGDI->PtToPixXF(gr->FRotWidth);
        }
        break;
      }
      case acrtPicture: {
        TKDNBitmap *bmp = static_cast<TKDNCharRunPicture *>(cr)->Bitmap();
        if (bmp) {
          DoPicture(Y, x, bmp);
          if (advance) x += FGDI->PtToPixXF(bmp->Width());
        }
        break;
      }
      case acrtLinked: {
        const String text = DoCRLinked(para, x, Y, static_cast<TKDNCharRunLinked *>(cr));
        if (!text.empty()) {
          PrintTextMarker(para, cr, text, cr->StartPos(), endsPara, Y, x);
          // A form field moves on by the room layout gave it (a drop-down's arrow too).
          if (advance) x += FFormRoom >= 0 ? FFormRoom : FLastWidth;
        }
        break;
      }
      default: {
        const String text = RunText(cr, from, to);
        if (FInFormList) {
          // The field's first marker showed it already and took its room: its result takes none.
          FLastWidth = 0;
        } else
          PrintTextMarker(para, cr, text, cr->StartPos() + from, endsPara, Y, x);
        if (advance) x += FLastWidth;
        break;
      }
    }
  }
  if (bidi) FGDI->SetRightToLeftText(false);
  FGDI->SetTextJustification(0, 0);
}

bool TKDNTextPrint::SelectedPart(TKDNLogPara *APara, Integer APos, Integer ALen, Integer &AFrom, Integer &ATo,
                                 bool &AParaMark) {
  AParaMark = false;
  if (!FSelections || FSelections->Count() == 0) return false;
  TKDNLogSelection *sel = FSelections->Last();
  if (!sel || !sel->Valid() || sel->IsEmpty()) return false;
  // Cells selected as a whole are painted as cells.
  if (TKDNTableCell *cell = APara->Cell())
    if (cell->Row() && cell->Row()->Table() && cell->Row()->Table()->AnySelected()) return false;
  TKDNLogPos *first = sel->FirstPos(), *last = sel->LastPos();
  if (first->Greater(last)) std::swap(first, last);
  TKDNLogPos a, b;
  a.Assign(APara, APos);
  b.Assign(APara, APos + ALen);
  if (!first->Less(&b) && !(ALen == 0 && first->LessEqual(&a))) return false;
  if (!a.Less(last)) return false;
  AFrom = first->Greater(&a) ? first->CharPos() - APos : 0;
  ATo = last->Less(&b) ? last->CharPos() - APos : ALen;
  AFrom = std::clamp<Integer>(AFrom, 0, ALen);
  ATo = std::clamp<Integer>(ATo, AFrom, ALen);
  AParaMark = last->Greater(&b);
  return ATo > AFrom || AParaMark;
}

void TKDNTextPrint::PaintCharBox(double AX, double AY, double AWidth, Cardinal AFill,
                                 const TKDNDocPropBorder *ABorder) {
  const TKDNTextmetrics tm = FGDI->TM();
  const double y1 = AY - tm.Ascent, y2 = AY + tm.Descent;
  if (AFill != KDN_NO_COLOR) {
    FGDI->SetPaintColor(AFill);
    FGDI->RectangleF(AX, y1, AX + AWidth, y2);
  }
  if (ABorder) {
    FGDI->SetPenColor(ABorder->FColor == KDN_NO_COLOR ? FFontData->GetVisibleColor() : ABorder->FColor);
    FGDI->SetPenWidthF(std::max(1.0, FGDI->PtToPixXF(ABorder->FWidth)));
    FGDI->RectOutlineF(AX, y1, AX + AWidth, y2);
    FGDI->SetPenWidth(1);
  }
}

void TKDNTextPrint::PrintSelection(const String &AText, double &X, TKDNDocPropBorder *ABorder, bool AFrame,
                                   bool AParaMark, Cardinal AColor, double Y) {
  double w = RoundHalfAway(FGDI->TextWidthF(AText));
  if (AParaMark) w += RoundHalfAway(FGDI->TextWidthF(String(1, KDN_PILCROW)));
  const TKDNTextmetrics tm = FGDI->TM();
  const double y1 = Y - tm.Ascent + 2, y2 = Y + tm.Descent - 2;
  FGDI->SetPaintColor(AColor);
  if (ABorder) {
    FGDI->SetPenColor(ABorder->FColor);
    FGDI->SetPenWidth(RoundI(FGDI->PtToPixXF(ABorder->FWidth)));
  }
  FGDI->RectangleF(X, y1, X + w, y2);
  FGDI->SetPenWidth(1);
  if (AFrame) {
    // Bracket marks at both ends of an editable region.
    FGDI->SetPenColor(0xA4A000);
    const double r = X + w;
    FGDI->LineF(X, y1, X, y2);
    FGDI->LineF(X + 1, y1, X + 1, y2);
    FGDI->LineF(X, y1, X + 5, y1);
    FGDI->LineF(X, y2, X + 5, y2);
    FGDI->LineF(r, y1, r, y2);
    FGDI->LineF(r - 1, y1, r - 1, y2);
    FGDI->LineF(r - 6, y1, r, y1);
    FGDI->LineF(r - 6, y2, r, y2);
  }
  X += w;
}

void TKDNTextPrint::CalcUnderline(TKDNLogPara *APara, TKDNCharRun *ARun) {
  const TKDNChpUnderline style = FFontData->FUnderline;
  FULData->Clear();
  FULData->FStyle = style;
  FULData->FColor = FFontData->FULColor == KDN_NO_COLOR ? FFontData->GetVisibleColor() : FFontData->FULColor;
  FGDI->GetTextMetric();
  FULData->Update(FGDI->TM().UnderscorePosition, FGDI->TM().UnderscoreSize);
  // The neighbours with the same style share one line: the lowest position, the thickest size.
  TKDNFontDataDoc font;
  auto take = [&](TKDNCharRun *ACR) {
    if (RunFont(APara, ACR).FUnderline != style) return false;
    font = RunFont(APara, ACR);
    FGDI->SetFont(&font);
    FGDI->GetTextMetric();
    FULData->Update(FGDI->TM().UnderscorePosition, FGDI->TM().UnderscoreSize);
    return true;
  };
  // Only the row's runs share its line: a paragraph of many underlined runs (links) is not walked
  // whole for each of them.
  TKDNCharRun *first = FRow ? FRow->CR1() : nullptr, *last = FRow ? FRow->CR2() : nullptr;
  if (ARun != first)
    for (TKDNCharRun *cr = ARun->Prev(); cr && take(cr) && cr != first; cr = cr->Prev()) {
    }
  if (ARun != last)
    for (TKDNCharRun *cr = ARun->Next(); cr && take(cr) && cr != last; cr = cr->Next()) {
    }
}

void TKDNTextPrint::PrintTextMarker(TKDNLogPara *APara, TKDNCharRun *ARun, const String &AText, Integer AOffset,
                                    bool AParaMark, double Y, double X) {
  SetupFormat(APara, ARun);
  // Capitals that a style asks for (the run's own are in its text already).
  const String text = FFontData->ShownText(AText);
  // A justified row widens only the spaces after its last tab: the tab's stop holds the text
  // before it.
  if (FRow->BreakCharExtra() > 0 && !FLastTab) FGDI->SetTextJustificationF(FRow->BreakCharExtra(), 0);
  // One underline geometry for the stretch of runs of the same style.
  if (FFontData->FUnderline == kdcuNone)
    FULData->Clear();
  else if (FFontData->FUnderline != FULData->FStyle) {
    CalcUnderline(APara, ARun);
    SetupFormat(APara, ARun);
  }
  const TKDNTextmetrics tm = FGDI->TM();
  const double w = FGDI->TextWidthF(text);
  if (FFontData->FHighlightColor != KDN_NO_COLOR) {
    FGDI->SetPaintColor(FFontData->FHighlightColor);
    FGDI->RectangleF(X, Y - tm.Ascent, X + w, Y + tm.Descent);
  }
  const TKDNDocPropBorder *border = FFontData->FBorder && FFontData->FBorder->Assigned() ? FFontData->FBorder : nullptr;
  if (FFontData->FFillColor != KDN_NO_COLOR || border) PaintCharBox(X, Y, w, FFontData->FFillColor, border);
  FGDI->SetFontColor(FFontData->GetVisibleColor());
  TKDNRevisionUnderline revUL = krulNone;
  if (TKDNRevisionData *rev = ShownRevision(APara, ARun)) {
    switch (rev->FRevType) {
      case artInsert:
        FFontData->FColor = rev->FColor;
        revUL = krulSingle;
        break;
      case artDelete:
        FFontData->FColor = rev->FColor;
        FFontData->FStrikeOut = true;
        FLastRevisionX = -1;
        break;
      case artMoveFrom:
        FFontData->FColor = 0x008000;
        FFontData->FStrikeOut = true;
        break;
      case artMoveTo:
        FFontData->FColor = 0x008000;
        revUL = krulDouble;
        FLastRevisionX = -1;
        break;
      default:
        break;
    }
    FGDI->SetFont(FFontData.get());
    FGDI->SetFontColor(FFontData->GetVisibleColor());
  } else
    FLastRevisionX = -1;
  // Field shading and the editable-region band help the user on screen; a printed page, a PDF
  // or a page picture shows the text alone.
  if (FGDI->Printing()) {
  } else if (FShowFields && (FInFormtext || ARun->Type_() == acrtSimpleField)) {
    double x = X;
    PrintSelection(text, x, nullptr, false, false, 0xAFAFAF, Y);
  } else if (FDOP && FDOP->FProtection && FDOP->FProtection->FEnforcement && !ARun->ReadOnly()) {
    double x = X;
    PrintSelection(text, x, nullptr, true, false, 0xFFFED5, Y);
  }
  Integer s1 = 0, s2 = 0;
  bool selMark = false;
  if (SelectedPart(APara, AOffset, static_cast<Integer>(text.size()), s1, s2, selMark)) {
    double x = X + (s1 > 0 ? FGDI->TextWidthF(text.substr(0, s1)) : 0);
    PrintSelection(text.substr(s1, s2 - s1), x, nullptr, false, selMark && AParaMark && s2 == Integer(text.size()),
                   0x80BFFF, Y);
  }
  FGDI->TextOutF(X, Y, text);
  FLastWidth = w;
  if (FSysOptions && FSysOptions->ShowParagraphMarks() && AParaMark)
    FGDI->TextOutF(X + FLastWidth, Y, String(1, KDN_PILCROW));
  if (FULData->FStyle != kdcuNone) {
    FGDI->SetPaintColor(FULData->FColor);
    PaintUnderline(Y, X + FLastWidth, X);
  }
  if (revUL != krulNone) PaintRevisionUnderline(revUL, Y, X + FLastWidth, X);
  if (TKDNRevisionData *fr = FFontData->FRevision; fr && fr->FEnabled)
    FGDI->CircleAlpha(X, Y, RoundI(FGDI->PtToPixXF(4)), 1.0, fr->FColor);
  if (FMisspelled) PaintMisspelled(Y, X + FLastWidth, X);
  if (FSysOptions && FSysOptions->TextHighlightFootnotes() && ARun->Type_() == acrtFootnote)
    FGDI->CircleAlpha(X - 0.8 * FLastWidth, Y - tm.Ascent, tm.Height, 0.4, FSysOptions->TextHighlightFootnotesColor());
  if (ARun->Type_() == acrtHyperlink) {
    TKDNHyperlink *link = static_cast<TKDNCharRunHyperlink *>(ARun)->Hyperlink();
    if (!link) return;
    if (FGDI->Printing())
      FGDI->SaveHyperlink(X, Y - tm.Ascent, X + FLastWidth, Y + tm.Descent, link->Address(), link->Type_() == ahtURL);
    else if (FHitAreas && FPage)
      FHitAreas->AddByPaint(ahatHyperlink, X - FPage->FAbsCX1, Y - tm.Ascent - FPage->FAbsCY1,
                            X + FLastWidth - FPage->FAbsCX1, Y + tm.Descent - FPage->FAbsCY1, ARun);
  }
}

void TKDNTextPrint::PaintUnderline(double Y, double X2, double X1) {
  const Integer x1 = RoundI(X1), x2 = RoundI(X2);
  const double s = FULData->Size();
  const Integer g = RoundI(Y - FULData->Pos());
  auto d = [&](double APt) { return std::max<Integer>(1, RoundI(FGDI->PtToPixYF(APt))); };
  const Integer thin = RoundI(0.7 * s), heavy = std::max<Integer>(2, RoundI(0.8 * s));
  auto styled = [&](Integer w, std::vector<Integer> APattern) { FGDI->LineHorizStyled(x1, x2, g - w, w, APattern); };
  switch (FULData->FStyle) {
    case kdcuNone:
      break;
    case kdcuSingle:
    case kdcuWords:
      FGDI->LineHoriz(x1, x2, g - thin, thin);
      break;
    case kdcuDouble: {
      const Integer w = RoundI(0.4 * s);
      const Integer y1 = RoundI(Y - FULData->Pos() - s);
      FGDI->LineHoriz(x1, x2, y1, w);
      FGDI->LineHoriz(x1, x2, std::max(y1 + 3, g), w);
      break;
    }
    case kdcuThick:
      FGDI->LineHoriz(x1, x2, g - heavy, heavy);
      break;
    case kdcuDotted:
      styled(thin, {d(1), d(1)});
      break;
    case kdcuDottedHeavy:
      styled(RoundI(0.8 * s), {d(1), d(1)});
      break;
    case kdcuDash:
      styled(thin, {d(6), d(3)});
      break;
    case kdcuDashedHeavy:
      styled(heavy, {d(6), d(3)});
      break;
    case kdcuDashLong:
      styled(thin, {d(12), d(6)});
      break;
    case kdcuDashLongHeavy:
      styled(heavy, {d(12), d(6)});
      break;
    case kdcuDotDash:
      styled(thin, {d(2), d(2), d(6), d(2)});
      break;
    case kdcuDashDotHeavy:
      styled(heavy, {d(2), d(2), d(6), d(2)});
      break;
    case kdcuDotDotDash:
      styled(thin, {d(2), d(2), d(2), d(2), d(6), d(2)});
      break;
    case kdcuDashDotDotHeavy:
      styled(heavy, {d(2), d(2), d(2), d(2), d(6), d(2)});
      break;
    case kdcuWave:
    case kdcuWavyHeavy: {
      const Integer h = std::max<Integer>(4, RoundI(1.1 * s));
      if (FULData->FStyle == kdcuWavyHeavy) FGDI->SetPenWidth(2);
      FGDI->LineHorizWave(x1, x2, std::max(RoundI(Y), g - h), h);
      FGDI->SetPenWidth(1);
      break;
    }
    case kdcuWavyDouble: {
      const Integer h = std::max<Integer>(2, RoundI(0.2 * s));
      if (g - 3 * h >= RoundI(Y)) {
        FGDI->LineHorizWaveSmall(x1, x2, g - 3 * h, h);
        FGDI->LineHorizWaveSmall(x1, x2, g - h, h);
      } else {
        FGDI->LineHorizWaveSmall(x1, x2, g - h, h);
        FGDI->LineHorizWaveSmall(x1, x2, g + h, h);
      }
      break;
    }
  }
}

void TKDNTextPrint::PaintRevisionUnderline(TKDNRevisionUnderline AType, double Y, double X2, double X1) {
  FGDI->GetTextMetric();
  const TKDNTextmetrics tm = FGDI->TM();
  const Integer x1 = FLastRevisionX >= 0 ? FLastRevisionX : RoundI(X1);
  const Integer x2 = RoundI(X2);
  FGDI->SetPaintColor(FGDI->GetFontColor());
  if (AType == krulDouble) {
    const Integer w = RoundI(0.4 * tm.UnderscoreSize);
    const Integer y1 = RoundI(Y - tm.UnderscorePosition - tm.UnderscoreSize);
    FGDI->LineHoriz(x1, x2, y1, w);
    FGDI->LineHoriz(x1, x2, std::max(y1 + 3, RoundI(Y - tm.UnderscorePosition)), w);
  }
  const Integer w = RoundI(0.7 * tm.UnderscoreSize);
  FGDI->LineHoriz(x1, x2, RoundI(Y - tm.UnderscorePosition) - w, w);
  FLastRevisionX = x2;
}

void TKDNTextPrint::DoGraphic(double Y, double X, TKDNGraphicObj *AGraphic) {
  // The graphic stands on the baseline.
  FGDI->DrawF(X, Y - RoundHalfAway(FGDI->PtToPixYF(AGraphic->FHeight)), AGraphic);
  if (auto *rot = dynamic_cast<TKDNGraphicRotate *>(AGraphic);
      rot && rot->TextBox() && rot->TextBox()->Owner() && FPage)
    FPage->TxtBoxInline()->Add(rot);
}

void TKDNTextPrint::DoPicture(double Y, double X, TKDNBitmap *ABitmap) {
  // The bitmap's size is in points; (X, Y) is its bottom left on the baseline.
  FGDI->DrawF(X, Y, FGDI->PtToPixXF(ABitmap->Width()), FGDI->PtToPixYF(ABitmap->Height()), ABitmap);
}

String TKDNTextPrint::DoCRLinked(TKDNLogPara *APara, double X, double Y, TKDNCharRunLinked *ALinked) {
  SetupFormat(APara, ALinked);
  // The field is held by the group's first marker.
  TKDNCharRunLinked *first = ALinked->GetFirst();
  TKDNComplexField *cf = ALinked->LinkedType() == acrltComplexField && first ? first->AsComplex() : nullptr;
  const TKDNCharRunLinkedPos pos = ALinked->Position();
  FInFormtext = cf && pos == acrlpMiddle && cf->Type_() == acftFormText;
  if (pos == acrlpLast) FInFormList = false;
  if (!cf || pos != acrlpFirst) return String();
  FFormRoom = KDNFormFieldRoom(FGDI, cf);
  const TKDNTextmetrics tm = FGDI->TM();
  auto hit = [&](TKDNHitAreaType AType, double X1, double Y1, double X2, double Y2) {
    if (FHitAreas && FPage && !FGDI->Printing())
      FHitAreas->AddByPaint(AType, X1 - FPage->FAbsCX1, Y1 - FPage->FAbsCY1, X2 - FPage->FAbsCX1, Y2 - FPage->FAbsCY1,
                            cf);
  };
  if (cf->Type_() == acftFormCheckBox) {
    const String text(5, u' ');
    const double f = 0.9 * RoundHalfAway(FGDI->TextWidthF(text));
    hit(ahatFieldCheckBox, X, Y - 0.9 * f, X + f, Y + 0.1 * f);
    TKDNComplexFieldCheckBox *cb = cf->AsCheckBox();
    PrintCheckBox(0xFFFED5, cb && cb->Checked(), X, Y - 0.9 * f, X + f, Y + 0.1 * f);
    FInFormList = true;
    return text;
  }
  if (cf->Type_() == acftFormList) {
    FInFormtext = true;
    FInFormList = true;
    const String text = cf->GetPlainText();
    const double w = RoundHalfAway(FGDI->TextWidthF(text));
    const double f = 0.8 * (tm.Ascent + tm.Descent);
    hit(ahatFieldDropDown, X, Y - f, X + w + f, Y + 0.2 * f);
    PrintDropDown(0xAFAFAF, X + w, Y - f, X + w + f, Y + 0.2 * f);
    return text;
  }
  return String();
}

void TKDNTextPrint::PrintCheckBox(Cardinal AColor, bool AChecked, double X1, double Y1, double X2, double Y2) {
  FGDI->SetPenWidth(2);
  FGDI->SetPenColor(0);
  FGDI->SetBrushColor(AColor);
  FGDI->RectangleF(X1, Y1, X2, Y2);
  FGDI->SetPenWidth(1);
  if (AChecked) {
    FGDI->LineF(X1, Y1, X2, Y2);
    FGDI->LineF(X1, Y2, X2, Y1);
  }
}

void TKDNTextPrint::PrintDropDown(Cardinal AColor, double X1, double Y1, double X2, double Y2) {
  FGDI->SetPenColor(0);
  FGDI->SetBrushColor(AColor);
  FGDI->RectangleF(X1, Y1, X2, Y2);
  // A down arrow of 2-pixel lines in the middle third of the box.
  const double w = X2 - X1, h = Y2 - Y1, mx = (X1 + X2) / 2;
  FGDI->SetPenWidth(2);
  FGDI->LineF(X1 + w / 4, Y1 + h / 3, mx, Y2 - h / 3);
  FGDI->LineF(mx, Y2 - h / 3, X2 - w / 4, Y1 + h / 3);
  FGDI->SetPenWidth(1);
}

void TKDNTextPrint::DoTab(TKDNLogPara *APara, TKDNCharRunTab *ATab, double Y, double &X) {
  ++FTabCount;
  const double p = X - FRow->X() - FLeftX;
  double pos = 0;
  const bool first = APara->Rows()->Count() > 0 && APara->Rows()->GetItems(0) == FRow;
  TKDNTabStop *stop = APara->MapTab(std::max(0.0, p), pos, first);
  const bool inCell = APara->Paras() && APara->Paras()->Cell();
  const TKDNTabStopAlignment align = KDNTabStopAlign(stop, pos, FRow->PagWidth(), inCell);
  pos = KDNAlignedTabStop(stop, pos, FRow->PagWidth(), inCell);
  double target = FRow->X() + pos;
  if (stop) {
    if (align == atsaRight || align == atsaDecimal)
      target -= ATab->PixelWidth();
    else if (align == atsaCenter)
      target -= ATab->PixelWidth() / 2;
  }
  // The stop and the pen as distances from the row's start: the row begins at its indent. Text that
  // the stop would align back over what precedes the tab starts where that ends.
  double reach = target - FRow->X();
  if (reach < p) {
    reach = p;
    target = FRow->X() + p;
  }
  if (stop && reach > p) {
    Char leader = 0;
    switch (stop->FLeader) {
      case atslNone:
        break;
      case atslHyphen:
        leader = u'-';
        break;
      case atslUnderscore:
      case atslHeavy:
        leader = u'_';
        break;
      case atslMiddleDot:
        leader = u'\u00B7';
        break;
      default:
        leader = u'.';
        break;
    }
    if (leader) {
      SetupFormat(APara, ATab);
      if (stop->FLeader == atslHeavy) {
        // A heavy leader is a bold line.
        FFontData->FBold = true;
        FGDI->SetFont(FFontData.get());
      }
      const double cw = FGDI->TextWidthF(String(1, leader));
      // Whole characters only, ending where the text after the tab begins: what is left over
      // stays before them.
      const Integer n = cw > 0 ? static_cast<Integer>(std::floor((reach - p) / cw)) : 0;
      if (n > 0) FGDI->TextOutF(X + (reach - p) - n * cw, Y, String(n, leader));
    }
  }
  X = FLeftX + target;
}

void TKDNTextPrint::PrintNumbering(TKDNLogPara *APara, double AX, double AY) {
  const TKDNPAPX *papx = APara->PAPX();
  TKDNNumbering *level = papx ? papx->GetStyledNumbering() : nullptr;
  TKDNCharRun *first = KDNListLabelRun(APara);
  const bool bullet = level && level->FStyle == anstBullet;
  String text = APara->NumbText();
  if (bullet && !level->FText.empty()) text = level->FText;
  if (text.empty() && !(bullet && level->FPicture)) return;
  // The label begins its row: what the row painted before it handed out to widened spaces (a
  // justified line) does not move it.
  FGDI->BeginRow();
  SetupFormat(APara, first);
  if (level) {
    KDNListLabelFont(FFontData.get(), APara, level, FMasterCHP, bullet);
    FGDI->SetFont(FFontData.get());
    FGDI->GetTextMetric();
  }
  FGDI->SetFontColor(FFontData->GetVisibleColor());
  if (bullet) {
    const double x = AX + FGDI->PtToPixXF(BulletIndent(papx, level));
    if (TKDNGraphicPicture *pict = level->FPicture.get(); pict && pict->FHeight > 0) {
      // A picture bullet 0.9 of the font size high, its width in proportion.
      // The level's own size is put back: painting changes nothing that is saved.
      const double w0 = pict->FWidth, h0 = pict->FHeight, h = 0.9 * FFontData->FSize;
      pict->FWidth = w0 * h / h0;
      pict->FHeight = h;
      pict->FCalcPosLeft = pict->FCalcPosTop = 0;
      pict->Precalc();
      FGDI->DrawF(x, AY - FGDI->PtToPixYF(pict->FRotHeight), pict);
      pict->FWidth = w0;
      pict->FHeight = h0;
      pict->Precalc();
    } else
      FGDI->TextOutF(x, AY, text);
    return;
  }
  double x = AX + RoundHalfAway(FGDI->PtToPixXF(papx ? papx->NumberingNumIndent() : 0));
  if (level && level->FAlign == kdptaCenter)
    x -= FGDI->TextWidthF(text) / 2;
  else if (level && level->FAlign == kdptaRight)
    x -= FGDI->TextWidthF(text);
  FGDI->TextOutF(x, AY, text);
}

void TKDNTextPrint::PaintMisspelled(double Y, double X2, double X1) {
  FGDI->GetTextMetric();
  FGDI->SetPaintColor(0xFF0000);
  // A wave at least one pixel high: a zero height never advances at small zooms.
  const Integer h = std::max<Integer>(1, static_cast<Integer>(RoundHalfAway(FGDI->PtToPixYF(2))));
  FGDI->LineHorizWaveSmall(static_cast<Integer>(RoundHalfAway(X1)), static_cast<Integer>(RoundHalfAway(X2)),
                           static_cast<Integer>(RoundHalfAway(Y - FGDI->TM().UnderscorePosition)), h);
}

Cardinal KDNOverPaper(Cardinal AColor, double AAlpha) {
  const double alpha = std::clamp(AAlpha, 0.0, 1.0);
  Cardinal color = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const double part = ((AColor >> shift) & 0xFF) * alpha + 255 * (1 - alpha);
    color |= static_cast<Cardinal>(RoundHalfAway(part)) << shift;
  }
  return color;
}

bool KDNFitTextPath(TKDNGDI *AGDI, TKDNGraphicShape *AShape, double AWidth, double AHeight, TKDNTextPathFit &AFit) {
  if (!AGDI || !AShape || AShape->FTextPath.empty() || AWidth <= 0 || AHeight <= 0) return false;
  const String &text = AShape->FTextPath;
  // The ink of the letters, in ems of the face: capitals, digits and tall letters reach the cap
  // height, short letters only the x-height; letters with tails reach below the baseline.
  bool tall = false, tails = false;
  for (const char16_t c : text) {
    if (c >= u'a' && c <= u'z') {
      if (String(u"bdfhiklt").find(c) != String::npos) tall = true;
      if (String(u"gjpqy").find(c) != String::npos) tails = true;
    } else if (c != u' ' && c != u'.' && c != u'-' && c != u'_' && c != u'~') {
      tall = true;
      if (c > 0x7F || c == u',' || c == u';' || c == u'(' || c == u')' || c == u'[' || c == u']') tails = true;
    }
  }
  const double top = tall ? 0.716 : 0.519, bottom = tails ? 0.21 : 0.0;
  TKDNFontData font;
  font.FName = u"Liberation Sans";
  font.FSize = KDNTextPathSize;
  // The fill colour over the page's white, as far as the fill is opaque.
  const Cardinal color = KDNOverPaper(AShape->FFilled ? AShape->FFillColor : 0, AShape->FFillAlpha);
  font.FColor = color;
  AGDI->SetFont(&font);
  AGDI->SetFontColor(color);
  AGDI->GetTextMetric();
  const double width = AGDI->TextWidthF(text);
  const double em = KDNTextPathSize * AGDI->PixelsPerInchY() / 72.0;
  if (width <= 0 || em <= 0) return false;
  AFit.ScaleY = AHeight / ((top + bottom) * em);
  AFit.ScaleX = AWidth / width;
  AFit.Baseline = top * em * AFit.ScaleY;
  AFit.Left = 0;
  AFit.Color = color;
  // A watermark's box may be of any shape (a file's may be far higher than its text is long): its
  // letters are not stretched to it but stand as the reference sets them.
  if (const double line = AGDI->TM().Ascent + AGDI->TM().Descent; AShape->FIsWatermark && line > 0) {
    double inkWidth = AWidth, inkHeight = AWidth * line / width;
    if (inkHeight > AHeight) {
      inkWidth = AHeight * width / line;
      inkHeight = AHeight;
    }
    AFit.ScaleX = inkWidth / width;
    AFit.ScaleY = inkHeight / ((top + bottom) * em);
    AFit.Left = (AWidth - inkWidth) / 2;
    AFit.Baseline = (AHeight - inkHeight) / 2 + top * em * AFit.ScaleY;
  }
  return true;
}

}  // namespace kdn
