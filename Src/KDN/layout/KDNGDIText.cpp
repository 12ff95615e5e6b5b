#include "layout/KDNGDIText.h"

#include <algorithm>
#include <cmath>

#include "foundation/KDNDefs.h"
#include "layout/KDNGDIAbstract.h"
#include "layout/KDNLogPhyPosition.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNLogPara.h"
#include "model/KDNPhyRow.h"
#include "rtl/SysUtils.h"

namespace kdn {

TKDNTextPrint::TKDNTextPrint(TKDNGDI *AGDI, TKDNDOP *ADOP, TKDNSysOptions *ASysOptions)
    : FGDI(AGDI), FDOP(ADOP), FSysOptions(ASysOptions), FFontData(std::make_unique<TKDNFontDataDoc>()) {}

TKDNTextPrint::~TKDNTextPrint() = default;

void TKDNTextPrint::_BeginPrinting(TKDNSelections *ASelections, TKDNCHP *ACHP) {
  FSelections = ASelections;
  FMasterCHP = ACHP;
  FGDI->Reset();
  if (ACHP) FFontData->Apply(ACHP);
  FGDI->SetFont(FFontData.get());
}

void TKDNTextPrint::SetupFormat(TKDNLogPara *APara, TKDNCharRun *ARun) {
  if (FMasterCHP) FFontData->Apply(FMasterCHP);
  if (ARun) ARun->SetupFontData(FFontData.get(), APara ? APara->PAPX() : nullptr);
  FGDI->SetFont(FFontData.get());
  FGDI->GetTextMetric();
}

String TKDNTextPrint::RunText(TKDNCharRun *ARun, Integer AFrom, Integer ATo) {
  if (ARun->Type_() == acrtSimpleField) {
    TKDNSimpleField *f = static_cast<TKDNCharRunSimpleField *>(ARun)->SimpField();
    if (f && (f->Type_() == asftPage || f->Type_() == asftNumpages) && FPage && FPage->Pages()) {
      // Pages of a header or footer show the number of the main page they are painted on.
      TKDNPhyPage *page = FPage->Pages()->OwnerPage() ? FPage->Pages()->OwnerPage() : FPage;
      if (f->Type_() == asftPage) return IntToStr(page->Index() + 1);
      return page->Pages() ? IntToStr(page->Pages()->Count()) : String(u"1");
    }
  }
  String s = ARun->GetText();
  const Integer len = static_cast<Integer>(s.size());
  AFrom = std::clamp<Integer>(AFrom, 0, len);
  ATo = std::clamp<Integer>(ATo, AFrom, len);
  return s.substr(AFrom, ATo - AFrom);
}

void TKDNTextPrint::PrintRow(TKDNHitAreas *AHitAreas, TKDNPhyPage *APage, TKDNPhyRow *Row, double X, double Y,
                             double Width, Integer) {
  FHitAreas = AHitAreas;
  FRow = Row;
  FPage = APage;
  FTabCount = 0;
  FLeftX = X;
  auto *para = static_cast<TKDNLogPara *>(Row->Para());
  if (!para || Row->Empty()) return;
  const TKDNPAPX *papx = para->PAPX();
  TKDNPapTextAlign align = papx ? papx->GetStyleAlignment() : kdptaLeft;
  if (papx && papx->FRTL) {
    if (align == kdptaLeft)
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
  TKDNCharRun *cr = Row->CR1();
  TKDNCharRun *last = Row->CR2();
  Integer index = 0;
  while (index < para->Count() && para->GetItems(index) != cr) ++index;
  while (cr) {
    const bool isLast = cr == last;
    // The row's offsets are 1-based and inclusive.
    const Integer from = cr == Row->CR1() ? Row->CRPos1() - 1 : 0;
    const Integer to = isLast ? Row->CRPos2() : cr->Len();
    switch (cr->Type_()) {
      case acrtTab:
        if (!isLast || Row->SameCR()) DoTab(para, static_cast<TKDNCharRunTab *>(cr), Y, x);
        break;
      case acrtFldChar:
      case acrtInstrText:
      case acrtGraphic:
      case acrtPicture:
      case acrtLinked:
        break;
      default: {
        const String text = RunText(cr, from, to);
        PrintTextMarker(para, cr, text, Y, x);
        if (!isLast) x += FLastWidth;
        break;
      }
    }
    if (isLast) break;
    ++index;
    cr = index < para->Count() ? para->GetItems(index) : nullptr;
  }
  FGDI->SetTextJustification(0, 0);
}

void TKDNTextPrint::PrintTextMarker(TKDNLogPara *APara, TKDNCharRun *ARun, const String &AText, double Y, double X) {
  SetupFormat(APara, ARun);
  if (FRow->BreakCharExtra() > 0) FGDI->SetTextJustificationF(FRow->BreakCharExtra(), 0);
  const TKDNTextmetrics tm = FGDI->TM();
  const double w = FGDI->TextWidthF(AText);
  if (FShowFields && ARun->Type_() == acrtSimpleField) {
    FGDI->SetPaintColor(0xAFAFAF);
    FGDI->RectangleF(X, Y - tm.Ascent + 2, X + std::round(w), Y + tm.Descent - 2);
  }
  FGDI->SetFontColor(FFontData->FColor);
  FGDI->TextOutF(X, Y, AText);
  FLastWidth = w;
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

void TKDNTextPrint::DoTab(TKDNLogPara *APara, TKDNCharRunTab *ATab, double Y, double &X) {
  ++FTabCount;
  const double p = X - FRow->X() - FLeftX;
  double pos = 0;
  const bool first = FTabCount == 1 && APara->Rows()->Count() > 0 && APara->Rows()->GetItems(0) == FRow;
  TKDNTabStop *stop = APara->MapTab(std::max(0.0, p), pos, first);
  double target = FRow->X() + pos;
  if (stop) {
    if (stop->FAlignment == atsaRight || stop->FAlignment == atsaDecimal)
      target -= ATab->PixelWidth();
    else if (stop->FAlignment == atsaCenter)
      target -= ATab->PixelWidth() / 2;
  }
  if (stop && target > p) {
    Char leader = 0;
    switch (stop->FLeader) {
      case atslNone:
      case atslHeavy:
      case atslMiddleDot:
        break;
      case atslHyphen:
        leader = u'-';
        break;
      case atslUnderscore:
        leader = u'_';
        break;
      default:
        leader = u'.';
        break;
    }
    if (leader) {
      SetupFormat(APara, ATab);
      const double cw = FGDI->TextWidthF(String(1, leader));
      // Whole characters only, ending at or before the stop.
      const Integer n = cw > 0 ? static_cast<Integer>(std::floor((target - p) / cw)) : 0;
      if (n > 0) FGDI->TextOutF(X, Y, String(n, leader));
    }
  }
  X = FLeftX + target;
}

void TKDNTextPrint::PrintNumbering(TKDNLogPara *APara, double AX, double AY) {
  const String &text = APara->NumbText();
  if (text.empty()) return;
  SetupFormat(APara, APara->Count() > 0 ? APara->GetItems(0) : nullptr);
  const TKDNPAPX *papx = APara->PAPX();
  const double x = AX + std::round(FGDI->PtToPixXF(papx ? papx->NumberingNumIndent() : 0));
  FGDI->SetFontColor(FFontData->FColor);
  FGDI->TextOutF(x, AY, text);
}

void TKDNTextPrint::PaintMisspelled(double Y, double X2, double X1) {
  FGDI->GetTextMetric();
  FGDI->SetPaintColor(0xFF0000);
  // A wave at least one pixel high: a zero height never advances at small zooms.
  const Integer h = std::max<Integer>(1, static_cast<Integer>(std::round(FGDI->PtToPixYF(2))));
  FGDI->LineHorizWaveSmall(static_cast<Integer>(std::round(X1)), static_cast<Integer>(std::round(X2)),
                           static_cast<Integer>(std::round(Y - FGDI->TM().UnderscorePosition)), h);
}

}  // namespace kdn
