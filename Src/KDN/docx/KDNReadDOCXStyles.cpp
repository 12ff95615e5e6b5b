// The reader's styles and lists: document defaults, style definitions and their links, theme
// fonts, numbering definitions and the list level a paragraph refers to.
#include "docx/KDNDocxManager.h"
#include "docx/KDNDocxWmlParts.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNReadDOCXPriv.h"
#include "foundation/xsbKDNPSimpleDOM.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocProps.h"
#include "rtl/Unicode.h"
#include "schema/wordprocessingml/xsbKDNDOCX.h"

namespace kdn {

using namespace wml;

namespace {

bool Has(int32_t AValue) {
  return AValue != XSB_ABSENT_INT;
}

bool IsOn(TST_OnOff AValue) {
  return AValue == stooTrue || AValue == stooOn || AValue == stoo1;
}

}  // namespace

void TKDNReadDOCX::DoTheme() {
  TXsbSimpleDOM *theme = FManager->DocxTheme();
  if (!theme) return;
  TXsbDOMNode *root = theme->Root();
  if (!root) return;
  auto typeface = [&](const char *APath, String &AName) {
    if (TXsbDOMNode *n = root->Find(APath)) AName = UTF8ToString(n->Attributes().FindValue("typeface"));
  };
  typeface("a:theme/a:themeElements/a:fontScheme/a:majorFont/a:latin", FDoc->Styles()->FMajorFont);
  typeface("a:theme/a:themeElements/a:fontScheme/a:minorFont/a:latin", FDoc->Styles()->FMinorFont);
}

void TKDNReadDOCX::DoStyles(TCT_Styles *AStyles) {
  if (!AStyles) return;
  TKDNStyles *sheet = FDoc->Styles();
  if (TCT_DocDefaults *defs = AStyles->FDocDefaults.get()) {
    if (defs->FPPrDefault) {
      sheet->FMasterPAP->SetDefault(true);
      if (defs->FPPrDefault->FPPr) {
        TKDNPAPX papx(sheet->FMasterPAP.get());
        DoPAPX(defs->FPPrDefault->FPPr.get(), &papx);
        sheet->FMasterPAP->Merge(&papx);
      }
    }
    if (defs->FRPrDefault && defs->FRPrDefault->FRPr) {
      TKDNCHPX chpx(sheet->FMasterCHP.get());
      DoCHPX(defs->FRPrDefault->FRPr.get(), &chpx);
      sheet->FMasterCHP->Merge(&chpx);
      const TCT_Fonts *f = defs->FRPrDefault->FRPr->FRFonts.get();
      sheet->FMasterCHP->F_HasDefaultFont = f && !f->FHAnsi.empty();
    }
  }
  TCT_StyleXsbList *list = AStyles->FStyleXsbList.get();
  if (!list) return;
  for (int i = 0; i < list->Count(); ++i) {
    TCT_Style *s = list->GetItems(i);
    String id = UTF8ToString(s->FStyleId);
    String name = s->FName ? UTF8ToString(s->FName->FVal) : String();
    TKDNStyle *style = nullptr;
    switch (s->FType) {
      case ststParagraph: {
        TKDNParaStyle *p = StyleOf<TKDNParaStyle>(sheet, id);
        if (!p) p = sheet->AddPara(id, name);
        if (s->FPPr) DoPAPX(s->FPPr.get(), p->FPAPX.get());
        if (s->FRPr) DoCHPX(s->FRPr.get(), p->FCHPX.get());
        style = p;
        break;
      }
      case ststCharacter: {
        TKDNCharStyle *c = StyleOf<TKDNCharStyle>(sheet, id);
        if (!c) c = sheet->AddChar(id, name);
        if (s->FRPr) DoCHPX(s->FRPr.get(), c->FCHPX.get());
        style = c;
        break;
      }
      case ststTable: {
        TKDNTableStyle *t = StyleOf<TKDNTableStyle>(sheet, id);
        if (!t) t = sheet->AddTable(id, name);
        if (s->FRPr) DoCHPX(s->FRPr.get(), t->FCHPX.get());
        if (s->FPPr) DoPAPX(s->FPPr.get(), t->FPAPX.get());
        if (s->FTblPr) DoTAPX(s->FTblPr.get(), t->FTAPX.get());
        style = t;
        break;
      }
      default:
        break;  // numbering styles are not kept
    }
    if (!style) continue;
    if (IsOn(s->FDefault) && s->FDefault != XSB_ABSENT_ENUM) sheet->SetDefault(style);
    if (s->FUiPriority && Has(s->FUiPriority->FVal)) style->FPriority = s->FUiPriority->FVal;
    if (s->FSemiHidden) style->FHidden = s->FSemiHidden->GetIsOn();
  }
  for (int i = 0; i < list->Count(); ++i) {
    TCT_Style *s = list->GetItems(i);
    TKDNStyle *style = sheet->Find(UTF8ToString(s->FStyleId));
    if (!style) continue;
    if (s->FBasedOn) {
      TKDNStyle *base = sheet->Find(UTF8ToString(s->FBasedOn->FVal));
      // A style never rests on itself or on a style that rests on it.
      for (TKDNStyle *b = base; b; b = b->FBasedOn)
        if (b == style) {
          base = nullptr;
          break;
        }
      style->FBasedOn = base;
    }
    if (auto *p = dynamic_cast<TKDNParaStyle *>(style)) {
      if (s->FLink && !s->FLink->FVal.empty()) p->FLink = StyleOf<TKDNParaStyle>(sheet, UTF8ToString(s->FLink->FVal));
      if (s->FNext && !s->FNext->FVal.empty()) p->FNext = StyleOf<TKDNParaStyle>(sheet, UTF8ToString(s->FNext->FVal));
    }
  }
}

void TKDNReadDOCX::AfterRead() {
  if (TKDNParaStyle *style = FDoc->Styles()->DefaultPara()) {
    if (style->FPAPX) FDoc->MasterPAP()->Merge(style->FPAPX.get());
    if (style->FCHPX) FDoc->MasterCHP()->Merge(style->FCHPX.get());
  }
}

void TKDNReadDOCX::DoNumbering() {
  TCT_Numbering *numbering = DocxPartNumbering(FManager->DocxNumbering());
  if (!numbering || !numbering->FNumXsbList || numbering->FNumXsbList->Count() == 0) return;
  TKDNNumberings *lists = FDoc->Numberings();
  TCT_AbstractNumXsbList *abstracts = numbering->FAbstractNumXsbList.get();
  if (!abstracts) return;
  for (int n = 0; n < numbering->FNumXsbList->Count(); ++n) {
    TCT_Num *num = numbering->FNumXsbList->GetItems(n);
    if (!num->FAbstractNumId || !Has(num->FAbstractNumId->FVal)) continue;
    int32_t abstractId = num->FAbstractNumId->FVal;
    for (int a = 0; a < abstracts->Count(); ++a) {
      TCT_AbstractNum *abs = abstracts->GetItems(a);
      if (abs->FAbstractNumId != abstractId || !abs->FLvlXsbList) continue;
      for (int l = 0; l < abs->FLvlXsbList->Count(); ++l) {
        TCT_Lvl *lvl = abs->FLvlXsbList->GetItems(l);
        if (!Has(lvl->FIlvl) || lvl->FIlvl < 0 || lvl->FIlvl > 8) continue;
        // A level that exists already (a second instance of the same list) is left as read.
        TKDNNumbering *level = lists->Add(abstractId, lvl->FIlvl);
        if (!level) continue;
        level->FStyleEx = anstxNone;
        level->FAlign = kdptaLeft;
        if (lvl->FLvlJc) {
          if (lvl->FLvlJc->FVal == stjCenter) level->FAlign = kdptaCenter;
          if (lvl->FLvlJc->FVal == stjRight) level->FAlign = kdptaRight;
        }
        TST_NumberFormat fmt = lvl->FNumFmt && lvl->FNumFmt->FVal != XSB_ABSENT_ENUM ? lvl->FNumFmt->FVal : stnfDecimal;
        switch (fmt) {
          case stnfDecimal:
            level->FStyle = anstDecimal;
            break;
          case stnfUpperRoman:
            level->FStyle = anstUpperRoman;
            break;
          case stnfLowerRoman:
            level->FStyle = anstLowerRoman;
            break;
          case stnfUpperLetter:
            level->FStyle = anstUpperLetter;
            break;
          case stnfLowerLetter:
            level->FStyle = anstLowerLetter;
            break;
          case stnfOrdinal:
            break;
          case stnfBullet:
            level->FStyle = anstBullet;
            break;
          default:
            level->FStyle = anstDecimal;
            level->FStyleEx = static_cast<TKDNNumberingStyleExType>(fmt);
            break;
        }
        if (lvl->FSuff && lvl->FSuff->FVal != XSB_ABSENT_ENUM) level->FSuffix = lvl->FSuff->FVal;
        if (lvl->FLvlText) level->FText = UTF8ToString(lvl->FLvlText->FVal);
        if (lvl->FStart && Has(lvl->FStart->FVal)) level->FStartVal = lvl->FStart->FVal;
        if (lvl->FRPr) DoCHPX(lvl->FRPr.get(), level->FCHPX.get());
        if (lvl->FPPr) DoPAPX(lvl->FPPr.get(), level->FPAPX.get());
      }
    }
  }
}

TKDNNumbering *TKDNReadDOCX::FindNumbering(int ANumId, int ALevel) {
  TCT_Numbering *numbering = DocxPartNumbering(FManager->DocxNumbering());
  if (!numbering || !numbering->FNumXsbList) return nullptr;
  for (int n = 0; n < numbering->FNumXsbList->Count(); ++n) {
    TCT_Num *num = numbering->FNumXsbList->GetItems(n);
    if (num->FNumId != ANumId) continue;
    if (!num->FAbstractNumId || !Has(num->FAbstractNumId->FVal)) return nullptr;
    return FDoc->Numberings()->Find(num->FAbstractNumId->FVal, ALevel);
  }
  return nullptr;
}

}  // namespace kdn
