// The reader's styles and lists: document defaults, style definitions and their links, theme
// fonts, numbering definitions and the list level a paragraph refers to.
#include <algorithm>
#include <charconv>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "docx/KDNDocxManager.h"
#include "docx/KDNDocxWmlParts.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNReadDOCXPriv.h"
#include "foundation/xsbKDNPSimpleDOM.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocProps.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogTable.h"
#include "rtl/Unicode.h"
#include "schema/wordprocessingml/xsbKDNDOCX.h"
#include "xsbgen/vml.h"

namespace kdn {

using namespace wml;

namespace {
bool IsAscii(std::string_view AText) {
  for (char c : AText)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// A child the reader took whose value the model holds as none, which a save does not write: it
// counts as not taken, so that it goes back as read.
void Untake(const TXSBBase *AChild) {
  if (AChild) AChild->FTaken = false;
}

// What a style's (or the defaults') run properties give that the model does not hold: fonts named
// only for scripts whose face the model keeps none of (theme references alone), a baseline raise.
void KeepUnheldRun(const TCT_RPr *ARPr, TKDNCHPX *ACHPX) {
  bool untaken = false;
  if (ARPr->FRFonts && ACHPX->Find(kdciFontName) < 0 && ACHPX->Find(kdciEastAsia) < 0 && ACHPX->Find(kdciFontCs) < 0) {
    Untake(ARPr->FRFonts.get());
    untaken = true;
  }
  if (ARPr->FVertAlign && ACHPX->Find(kdciSubSuperscript) < 0) {
    Untake(ARPr->FVertAlign.get());
    untaken = true;
  }
  if (untaken) ACHPX->SetAsString(kdciKeptXml, UTF8ToString(DocxKeptXml(const_cast<TCT_RPr *>(ARPr))));
}

// The same for paragraph properties: a list reference that names no list (a level alone), a
// shading the model holds none of, left-to-right said outright.
void KeepUnheldPara(const TCT_PPr *APPr, TKDNPAPX *APAPX) {
  bool untaken = false;
  if (APPr->FNumPr && APAPX->Find(kdpiNumbering) < 0) {
    Untake(APPr->FNumPr.get());
    untaken = true;
  }
  if (APPr->FShd && APAPX->Find(kdpiShade) < 0 && APAPX->Find(kdpiColor) < 0) {
    Untake(APPr->FShd.get());
    untaken = true;
  }
  if (APPr->FBidi && !APAPX->FRTL) {
    Untake(APPr->FBidi.get());
    untaken = true;
  }
  if (untaken) APAPX->SetAsString(kdpiKeptXml, UTF8ToString(DocxKeptXml(const_cast<TCT_PPr *>(APPr))));
}

// A style's own paragraph and run properties (nil for a kind that has none), and whether a list
// holds nothing a save writes.
const TKDNPAPX *StylePAPX(const TKDNStyle *AStyle) {
  if (auto *p = dynamic_cast<const TKDNParaStyle *>(AStyle)) return p->FPAPX.get();
  if (auto *t = dynamic_cast<const TKDNTableStyle *>(AStyle)) return t->FPAPX.get();
  if (auto *n = dynamic_cast<const TKDNNumberingStyle *>(AStyle)) return n->FPAPX.get();
  return nullptr;
}
const TKDNCHPX *StyleCHPX(const TKDNStyle *AStyle) {
  if (auto *p = dynamic_cast<const TKDNParaStyle *>(AStyle)) return p->FCHPX.get();
  if (auto *c = dynamic_cast<const TKDNCharStyle *>(AStyle)) return c->FCHPX.get();
  if (auto *t = dynamic_cast<const TKDNTableStyle *>(AStyle)) return t->FCHPX.get();
  return nullptr;
}
bool Unheld(const TKDNPropList *AList) {
  return !AList || AList->Count() == 0;
}

// Cell borders of no line (nil, none) are the model's none, which a save does not write; borders
// all of no line leave the element to go back whole.
void KeepNilCellBorders(const TCT_TcPr *ATcPr) {
  if (!ATcPr->FTcBorders) return;
  TCT_TcBorders *b = ATcPr->FTcBorders.get();
  // The sides as held, without taking any the reader left.
  const TXSBBase *sides[] = {b->FTop.FPtr.get(),   b->FStart.FPtr.get(), b->FLeft.FPtr.get(),    b->FBottom.FPtr.get(),
                             b->FEnd.FPtr.get(),   b->FRight.FPtr.get(), b->FInsideH.FPtr.get(), b->FInsideV.FPtr.get(),
                             b->FTl2br.FPtr.get(), b->FTr2bl.FPtr.get()};
  bool any = false;
  for (const TXSBBase *held : sides) {
    const auto *side = static_cast<const TCT_Border *>(held);
    if (!side || !side->FTaken) continue;
    if (side->FVal == wml::stbNil || side->FVal == wml::stbNone ||
        side->FVal == static_cast<wml::TST_Border>(XSB_ABSENT_ENUM8))
      Untake(side);
    else
      any = true;
  }
  if (!any) Untake(b);
}

// What a style's table properties hold that the model does not, kept with them for a save: a zero
// indent is the model's none, which a save does not write, so the file's element goes back as read.
void KeepStyleTblPr(const TCT_TblPrBase *ATblPr, TKDNTAPX *ATAPX) {
  if (ATblPr->FTblInd && ATAPX->GetIndent() == 0) ATblPr->FTblInd->FTaken = false;
  // So is a left alignment, the model's start value.
  if (ATblPr->FJc && ATAPX->GetAlignment() == kdptaLeft) ATblPr->FJc->FTaken = false;
  ATAPX->FKeptXml = DocxKeptXml(const_cast<TCT_TblPrBase *>(ATblPr));
}
}  // namespace

void TKDNReadDOCX::DoTheme() {
  FDoc->Styles()->FKeptTheme = FManager->FThemeXml;
  const TDocxManager::TThemeFonts *theme = FManager->ThemeFonts();
  FDoc->Styles()->FThemeAbsent = !theme;
  if (!theme) return;
  if (theme->Major) FDoc->Styles()->FMajorFont = UTF8ToString(*theme->Major);
  if (theme->Minor) FDoc->Styles()->FMinorFont = UTF8ToString(*theme->Minor);
}

void TKDNReadDOCX::DoStyles(TCT_Styles *AStyles) {
  if (!AStyles) return;
  TKDNStyles *sheet = FDoc->Styles();
  if (TCT_LatentStyles *latent = AStyles->FLatentStyles.get(); latent && !latent->FWriteRaw) {
    // One without entries (an empty element) was read as objects: its attributes as they write.
    const std::pair<TXSBBase *, const char *> element[] = {{latent, "latentStyles"}};
    const std::string xml = DocxXmlOf(element);
    const size_t from = xml.find(' '), to = xml.rfind("/>");
    if (from != std::string::npos && to != std::string::npos && from < to) {
      const size_t last = xml.find_last_not_of(" \t\r\n", to - 1);
      sheet->FLatentStylesAttributes = xml.substr(from + 1, last + 1 - (from + 1));
      sheet->FLatentStyles.clear();
    }
  } else if (latent) {
    sheet->FLatentStylesAttributes = latent->FRawAttributes;
    // Without the line end a save puts after the start tag (a bare carriage return; a file's own
    // line ends stay), so that it is not added again on every save.
    const std::string &raw = latent->FRaw;
    const bool ours = raw.size() > 1 && raw[0] == '\r' && raw[1] != '\n';
    sheet->FLatentStyles = ours ? raw.substr(1) : raw;
  }
  // Without run defaults, or fonts in them, the document names no default font.
  const TCT_DocDefaults *d = AStyles->FDocDefaults.get();
  const TCT_Fonts *fonts = d && d->FRPrDefault && d->FRPrDefault->FRPr ? d->FRPrDefault->FRPr->FRFonts.get() : nullptr;
  sheet->FDefaultFontUnnamed =
      !fonts || (fonts->FAscii.empty() && fonts->FHAnsi.empty() && fonts->FCs.empty() && fonts->FEastAsia.empty() &&
                 fonts->FAsciiTheme == XSB_ABSENT_ENUM && fonts->FHAnsiTheme == XSB_ABSENT_ENUM &&
                 fonts->FCstheme == XSB_ABSENT_ENUM && fonts->FEastAsiaTheme == XSB_ABSENT_ENUM);
  // The defaults as the file gives them are held apart from the masters, which take the default
  // paragraph style's properties too (AfterRead): a save writes these, so that a style resting on
  // no other, and text of no style, keep the defaults they had.
  sheet->FDefaultsRead = true;
  sheet->FDefaultsCHPX.reset();
  sheet->FDefaultsPAPX.reset();
  sheet->FDefaultsPPrGiven = sheet->FDefaultsRPrGiven = false;
  if (TCT_DocDefaults *defs = AStyles->FDocDefaults.get()) {
    if (defs->FPPrDefault) {
      sheet->FMasterPAP->SetDefault(true);
      sheet->FDefaultsPAPX = std::make_unique<TKDNPAPX>(sheet->FMasterPAP.get());
      if (defs->FPPrDefault->FPPr) {
        sheet->FDefaultsPPrGiven = true;
        DoPAPX(defs->FPPrDefault->FPPr.get(), sheet->FDefaultsPAPX.get());
        KeepUnheldPara(defs->FPPrDefault->FPPr.get(), sheet->FDefaultsPAPX.get());
        sheet->FMasterPAP->Merge(sheet->FDefaultsPAPX.get());
      }
    }
    // Complex-script text has its own defaults: 10 points, neither bold nor italic, unless the
    // run defaults say otherwise; not the Latin ones.
    TKDNCHP *master = sheet->FMasterCHP.get();
    master->FComplexOwn = true;
    master->FSizeCs = 10.0;
    master->FBoldCs = master->FItalicCs = false;
    if (defs->FRPrDefault) {
      sheet->FDefaultsCHPX = std::make_unique<TKDNCHPX>(sheet->FMasterCHP.get());
      if (defs->FRPrDefault->FRPr) {
        sheet->FDefaultsRPrGiven = true;
        DoCHPX(defs->FRPrDefault->FRPr.get(), sheet->FDefaultsCHPX.get());
        KeepUnheldRun(defs->FRPrDefault->FRPr.get(), sheet->FDefaultsCHPX.get());
        sheet->FMasterCHP->Merge(sheet->FDefaultsCHPX.get());
        const TCT_Fonts *f = defs->FRPrDefault->FRPr->FRFonts.get();
        sheet->FMasterCHP->F_HasDefaultFont = f && !f->FHAnsi.empty();
      }
    }
  }
  TCT_StyleXsbList *list = AStyles->FStyleXsbList.get();
  if (!list) return;
  auto runProps = [&](const TCT_RPr *ARPr, TKDNCHPX *ACHPX) {
    DoCHPX(ARPr, ACHPX);
    KeepUnheldRun(ARPr, ACHPX);
  };
  auto paraProps = [&](const TCT_PPr *APPr, TKDNPAPX *APAPX) {
    DoPAPX(APPr, APAPX);
    KeepUnheldPara(APPr, APAPX);
  };
  // The style each entry of the file was read into (nil for one not read), for the links below:
  // an id may name styles of several kinds.
  std::vector<TKDNStyle *> read(static_cast<size_t>(list->Count()), nullptr);
  // The kinds and ids read from this file: a second style of one the model already took from it
  // leaves the first as it is (the first one counts) and goes back whole after the others.
  std::set<std::pair<int, std::string>> seen;
  sheet->FKeptDuplicateStyles.clear();
  for (int i = 0; i < list->Count(); ++i) {
    TCT_Style *s = list->GetItems(i);
    if (s->FType >= ststParagraph && s->FType <= ststNumbering &&
        !seen.insert({static_cast<int>(s->FType), s->FStyleId}).second) {
      const std::pair<TXSBBase *, const char *> whole[] = {{s, "style"}};
      sheet->FKeptDuplicateStyles += DocxXmlOf(whole);
      continue;
    }
    String id = UTF8ToString(s->FStyleId);
    String name = s->FName ? UTF8ToString(s->FName->FVal) : String();
    TKDNStyle *style = nullptr;
    switch (s->FType) {
      case ststParagraph: {
        TKDNParaStyle *p = StylesOf(s->FStyleId).Para;
        if (!p) p = sheet->AddPara(id, name);
        if (s->FPPr) paraProps(s->FPPr.get(), p->FPAPX.get());
        if (s->FRPr) runProps(s->FRPr.get(), p->FCHPX.get());
        style = p;
        break;
      }
      case ststCharacter: {
        TKDNCharStyle *c = StylesOf(s->FStyleId).Char;
        if (!c) c = sheet->AddChar(id, name);
        if (s->FRPr) runProps(s->FRPr.get(), c->FCHPX.get());
        style = c;
        break;
      }
      case ststTable: {
        TKDNTableStyle *t = StylesOf(s->FStyleId).Table;
        if (!t) t = sheet->AddTable(id, name);
        if (s->FRPr) runProps(s->FRPr.get(), t->FCHPX.get());
        if (s->FPPr) paraProps(s->FPPr.get(), t->FPAPX.get());
        if (s->FTblPr) {
          DoTAPX(s->FTblPr.get(), t->FTAPX.get());
          KeepStyleTblPr(s->FTblPr.get(), t->FTAPX.get());
        }
        if (s->FTcPr) {
          TKDNTableCellProps *cell = t->AddCellProps();
          DoCellProps(s->FTcPr.get(), cell);
          KeepNilCellBorders(s->FTcPr.get());
          cell->FKeptXml = DocxKeptXml(s->FTcPr.get());
        }
        // Row properties the model does not hold for a style: kept whole.
        t->FKeptRowXml = s->FTrPr ? DocxKeptXml(s->FTrPr.get()) : std::string();
        if (s->FTblStylePrXsbList) DoTblStylePr(s->FTblStylePrXsbList.get(), t);
        style = t;
        break;
      }
      case ststNumbering: {
        // A list style: its paragraph properties name the list it stands for, which the save
        // writes under the list's new id.
        TKDNNumberingStyle *n = nullptr;
        if (TKDNStyle *found = sheet->Find(id); found && found->Type_() == astNumbering)
          n = static_cast<TKDNNumberingStyle *>(found);
        if (!n) n = sheet->AddNumbering(id, name);
        n->FPAPX->Clear();
        if (s->FPPr) paraProps(s->FPPr.get(), n->FPAPX.get());
        style = n;
        break;
      }
      default:
        break;  // a style of no kind the file names is not kept
    }
    if (!style) continue;
    read[static_cast<size_t>(i)] = style;
    if (IsOnValue(s->FDefault) && s->FDefault != XSB_ABSENT_ENUM) sheet->SetDefault(style);
    style->FCustom = IsOnValue(s->FCustomStyle) && s->FCustomStyle != XSB_ABSENT_ENUM;
    // A priority of 0 is a value the model does not hold apart from none: it goes back as read.
    if (s->FUiPriority) {
      if (Has(s->FUiPriority->FVal) && s->FUiPriority->FVal > 0)
        style->FPriority = s->FUiPriority->FVal;
      else
        s->FUiPriority->FTaken = false;
    }
    // Hidden until used: the model shows a style once text takes it, and so does the reading of the
    // text; the file's mark goes back as read all the same (a save writes its own while hidden).
    if (s->FSemiHidden) {
      style->FHidden = s->FSemiHidden->GetIsOn();
      s->FSemiHidden->FTaken = false;
    }
  }
  // A link names a style of the same kind, except a paragraph style's link to its character style
  // and back. The one of another kind is looked up by kind, not by id alone (ids may be shared).
  auto ofKind = [&](const std::string &AId, TKDNStyleType AType) -> TKDNStyle * {
    if (AType == astNumbering) return sheet->GetNumbering(UTF8ToString(AId));
    const TStyleKinds &kinds = StylesOf(AId);
    if (AType == astPara) return kinds.Para;
    if (AType == astCharRun) return kinds.Char;
    return kinds.Table;
  };
  for (int i = 0; i < list->Count(); ++i) {
    TCT_Style *s = list->GetItems(i);
    TKDNStyle *style = read[static_cast<size_t>(i)];
    if (!style) continue;
    if (s->FBasedOn) {
      TKDNStyle *base = s->FBasedOn->FVal.empty() ? nullptr : ofKind(s->FBasedOn->FVal, style->Type_());
      // A style never rests on itself or on a style that rests on it.
      for (TKDNStyle *b = base; b; b = b->FBasedOn)
        if (b == style) {
          base = nullptr;
          break;
        }
      style->FBasedOn = base;
      // One the model cannot hold goes back as read.
      if (!base) s->FBasedOn->FTaken = false;
    }
    if (auto *p = dynamic_cast<TKDNParaStyle *>(style)) {
      if (s->FLink) {
        const std::string &id = s->FLink->FVal;
        p->FLink = id.empty() ? nullptr : StylesOf(id).Char;
        if (!p->FLink && !id.empty()) p->FLink = StylesOf(id).Para;
        if (!p->FLink) s->FLink->FTaken = false;
      }
      if (s->FNext) {
        p->FNext = s->FNext->FVal.empty() ? nullptr : StylesOf(s->FNext->FVal).Para;
        if (!p->FNext) s->FNext->FTaken = false;
      }
    }
    // What the model does not hold goes back out with the style as the file gave it; properties
    // given empty too, while the model holds none for them.
    style->FKeptXml = DocxKeptXml(s);
    if (s->FPPr && Unheld(StylePAPX(style)) && style->FKeptXml.find("<w:pPr") == std::string::npos)
      style->FKeptXml += "<w:pPr/>";
    if (s->FRPr && Unheld(StyleCHPX(style)) && style->FKeptXml.find("<w:rPr") == std::string::npos)
      style->FKeptXml += "<w:rPr/>";
    if (auto *t = dynamic_cast<TKDNTableStyle *>(style);
        t && s->FTblPr && t->FTAPX && Unheld(t->FTAPX.get()) && t->FTAPX->FKeptXml.empty())
      style->FKeptXml += "<w:tblPr/>";
  }
}

void TKDNReadDOCX::DoTblStylePr(TCT_TblStylePrXsbList *AList, TKDNTableStyle *AStyle) {
  TKDNStyles *sheet = FDoc->Styles();
  // A style read again (the built-in ones) takes the file's conditional formats in place of its own.
  AStyle->AddProps()->Clear();
  for (int i = 0; i < AList->Count(); ++i) {
    TCT_TblStylePr *pr = AList->GetItems(i);
    if (pr->FType > sttsotSwCell) continue;
    TKDNTableStyleProp *entry = AStyle->FProps->Add();
    entry->FType = static_cast<TKDNTableStylePropsType>(pr->FType);
    if (pr->FPPr) {
      TKDNPAPX *papx = entry->AddPAPX(sheet->FMasterPAP.get());
      DoPAPX(pr->FPPr.get(), papx);
      KeepUnheldPara(pr->FPPr.get(), papx);
    }
    if (pr->FRPr) {
      TKDNCHPX *chpx = entry->AddCHPX(sheet->FMasterCHP.get());
      DoCHPX(pr->FRPr.get(), chpx);
      KeepUnheldRun(pr->FRPr.get(), chpx);
    }
    if (pr->FTblPr) {
      TKDNTAPX *tapx = entry->AddTAPX(sheet->FMasterTAP.get());
      DoTAPX(pr->FTblPr.get(), tapx);
      KeepStyleTblPr(pr->FTblPr.get(), tapx);
    }
    if (pr->FTrPr) {
      if (pr->FTrPr->FTrHeight && Has(pr->FTrPr->FTrHeight->FVal) && pr->FTrPr->FTrHeight->FVal > 0)
        entry->FRowHeight = pr->FTrPr->FTrHeight->FVal / 20.0;
      else if (pr->FTrPr->FTrHeight)
        pr->FTrPr->FTrHeight->FTaken = false;
      entry->FKeptRowXml = DocxKeptXml(pr->FTrPr.get());
    }
    if (pr->FTcPr) {
      TKDNTableCellProps *cell = entry->AddCellProps();
      DoCellProps(pr->FTcPr.get(), cell);
      KeepNilCellBorders(pr->FTcPr.get());
      cell->FKeptXml = DocxKeptXml(pr->FTcPr.get());
    }
  }
}

const TKDNReadDOCX::TStyleKinds &TKDNReadDOCX::StylesOf(const std::string &AId) {
  static const TStyleKinds none;
  const TKDNStyles *sheet = FDoc->Styles();
  if (sheet->Count() < FStylesIndexed) {
    FStyleIndex.clear();
    FStylesIndexed = 0;
  }
  for (; FStylesIndexed < sheet->Count(); ++FStylesIndexed) {
    TKDNStyle *style = sheet->GetStyle(FStylesIndexed);
    TStyleKinds &kinds = FStyleIndex[StringToUTF8(style->FId)];
    if (auto *p = dynamic_cast<TKDNParaStyle *>(style)) {
      if (!kinds.Para) kinds.Para = p;
    } else if (auto *c = dynamic_cast<TKDNCharStyle *>(style)) {
      if (!kinds.Char) kinds.Char = c;
    } else if (auto *t = dynamic_cast<TKDNTableStyle *>(style)) {
      if (!kinds.Table) kinds.Table = t;
    }
  }
  auto found = FStyleIndex.find(AId);
  if (found == FStyleIndex.end() && !IsAscii(AId)) {
    // Bytes that are not UTF-8 name the style whose id their conversion gives (ASCII converts to
    // itself).
    const std::string converted = StringToUTF8(UTF8ToString(AId));
    if (converted != AId) found = FStyleIndex.find(converted);
  }
  return found == FStyleIndex.end() ? none : found->second;
}

void TKDNReadDOCX::AfterRead() {
  // The default paragraph style is the one the file marks so, else its "Normal"; without either,
  // paragraphs that name no style take none (not the first style listed, which may be any).
  TKDNParaStyle *style = FDoc->Styles()->DefaultPara();
  if (style && !style->FDefault) style = FDoc->Styles()->GetParas(u"Normal");
  if (style) {
    if (style->FPAPX) FDoc->MasterPAP()->Merge(style->FPAPX.get());
    if (style->FCHPX) FDoc->MasterCHP()->Merge(style->FCHPX.get());
  }
}

void TKDNReadDOCX::DoLevel(const TCT_Lvl *ALvl, TKDNNumbering *ALevel) {
  ALevel->FStyleEx = anstxNone;
  ALevel->FAlign = kdptaLeft;
  if (ALvl->FLvlJc) {
    if (ALvl->FLvlJc->FVal == stjCenter) ALevel->FAlign = kdptaCenter;
    if (ALvl->FLvlJc->FVal == stjRight) ALevel->FAlign = kdptaRight;
  }
  TST_NumberFormat fmt = ALvl->FNumFmt && ALvl->FNumFmt->FVal != XSB_ABSENT_ENUM ? ALvl->FNumFmt->FVal : stnfDecimal;
  switch (fmt) {
    case stnfDecimal:
      ALevel->FStyle = anstDecimal;
      break;
    case stnfUpperRoman:
      ALevel->FStyle = anstUpperRoman;
      break;
    case stnfLowerRoman:
      ALevel->FStyle = anstLowerRoman;
      break;
    case stnfUpperLetter:
      ALevel->FStyle = anstUpperLetter;
      break;
    case stnfLowerLetter:
      ALevel->FStyle = anstLowerLetter;
      break;
    case stnfBullet:
      ALevel->FStyle = anstBullet;
      break;
    case stnfNone:
      ALevel->FStyle = anstNone;
      break;
    default:
      // Ordinals and the other formats count in decimals; the format itself is kept beside.
      ALevel->FStyle = anstDecimal;
      ALevel->FStyleEx = static_cast<TKDNNumberingStyleExType>(fmt);
      break;
  }
  if (ALvl->FSuff && ALvl->FSuff->FVal != XSB_ABSENT_ENUM) ALevel->FSuffix = ALvl->FSuff->FVal;
  if (ALvl->FLvlText) {
    ALevel->FText = UTF8ToString(ALvl->FLvlText->FVal);
    // An empty text is one the model holds as none (a save writes no element for it): the element
    // goes back out as read.
    if (ALevel->FText.empty()) ALvl->FLvlText->FTaken = false;
  }
  if (ALvl->FTplc != XSB_ABSENT_HEX) ALevel->FTemplateCode = static_cast<uint32_t>(ALvl->FTplc);
  if (ALvl->FTentative != static_cast<TST_OnOff>(XSB_ABSENT_ENUM)) ALevel->FTentative = IsOnValue(ALvl->FTentative);
  if (ALvl->FStart && Has(ALvl->FStart->FVal)) ALevel->FStartVal = ALvl->FStart->FVal;
  if (ALvl->FLvlPicBulletId && Has(ALvl->FLvlPicBulletId->FVal) && ALvl->FLvlPicBulletId->FVal >= 0)
    if (auto bullet = FPicBullets.find(ALvl->FLvlPicBulletId->FVal); bullet != FPicBullets.end())
      ALevel->AddPicture(bullet->second);
  // The model holds the bullet's picture, not its id: the element goes back out as read (with the
  // numbering's kept bullets) while the level still shows what it named.
  if (ALvl->FLvlPicBulletId) ALvl->FLvlPicBulletId->FTaken = false;
  if (ALvl->FRPr) DoLevelRPr(ALvl->FRPr.get(), ALevel);
  if (ALvl->FPPr) {
    // The level's paragraph properties are the element's, not added to those a level it overrides
    // had (its tab stops were added again on every save).
    ALevel->FPAPX->Clear();
    DoPAPX(ALvl->FPPr.get(), ALevel->FPAPX.get());
  }
  // What the model does not hold goes back out with the level as the file gave it.
  ALevel->FKeptXml = DocxKeptXml(const_cast<TCT_Lvl *>(ALvl));
}

void TKDNReadDOCX::DoLevelRPr(TCT_RPr *ARPr, TKDNNumbering *ALevel) {
  // A save writes the label's face for every script slot the level does not name a face of its
  // own for: the element is read as the model gives it, so that what is kept with it (the hint)
  // does not count as stale on the save.
  TCT_Fonts *fonts = ARPr->FRFonts ? ARPr->FRFonts.get() : nullptr;
  if (fonts) {
    const std::string latin = !fonts->FHAnsi.empty() ? fonts->FHAnsi : fonts->FAscii;
    if (!latin.empty()) {
      if (fonts->FAscii.empty()) fonts->FAscii = latin;
      if (fonts->FHAnsi.empty()) fonts->FHAnsi = latin;
      if (fonts->FCs.empty()) fonts->FCs = latin;
    }
  }
  TKDNCHPX *chpx = ALevel->FCHPX.get();
  DoCHPX(ARPr, chpx);
  // Fonts that name no face the model takes (only a hint, an unknown theme reference) give it
  // nothing: the element goes back out as read.
  if (fonts && chpx->Find(kdciFontName) < 0 && chpx->Find(kdciFontCs) < 0 && chpx->Find(kdciEastAsia) < 0) {
    fonts->FTaken = false;
    if (const std::string xml = DocxKeptXml(ARPr); !xml.empty()) chpx->SetAsString(kdciKeptXml, UTF8ToString(xml));
  }
}

void TKDNReadDOCX::DoNumbering() {
  TCT_Numbering *numbering = DocxPartNumbering(FManager->DocxNumbering());
  if (!numbering || !numbering->FNumXsbList || numbering->FNumXsbList->Count() == 0) return;
  TKDNNumberings *lists = FDoc->Numberings();
  TCT_AbstractNumXsbList *abstracts = numbering->FAbstractNumXsbList.get();
  if (!abstracts) return;
  auto findAbstract = [&](int32_t AId) -> TCT_AbstractNum * {
    for (int a = 0; a < abstracts->Count(); ++a)
      if (abstracts->GetItems(a)->FAbstractNumId == AId) return abstracts->GetItems(a);
    return nullptr;
  };
  // Picture bullets by their id: the VML image's relationship names a picture of the bullet store.
  if (TCT_NumPicBulletXsbList *bullets = numbering->FNumPicBulletXsbList.get(); bullets && lists->FPictBullets)
    for (int b = 0; b < bullets->Count(); ++b) {
      TCT_NumPicBullet *bullet = bullets->GetItems(b);
      vml::TCT_ShapeStd *shape =
          bullet->FPict && bullet->FPict->FV_EG_Vml ? bullet->FPict->FV_EG_Vml->Shape() : nullptr;
      if (!Has(bullet->FNumPicBulletId) || !shape || !shape->FV_EG_ShapeElements ||
          !shape->FV_EG_ShapeElements->FV_ImagedataXsbList ||
          shape->FV_EG_ShapeElements->FV_ImagedataXsbList->Count() == 0)
        continue;
      vml::TCT_ImageData *image = shape->FV_EG_ShapeElements->FV_ImagedataXsbList->GetItems(0);
      if (TKDNPicture *picture = lists->FPictBullets->FindByRId(UTF8ToString(image->RelationshipId())))
        FPicBullets[bullet->FNumPicBulletId] = picture;
    }
  // A list a numbering style defines (its entry links to the style and has no levels of its own)
  // is the one that gives that style its levels. Links are looked at, not taken: the model holds
  // none, and they go back out with the lists as read.
  auto linkOf = [](const TXsbChild<TCT_String> &ALink) {
    return ALink.FPtr ? static_cast<const TCT_String *>(ALink.FPtr.get())->FVal : std::string();
  };
  auto definition = [&](TCT_AbstractNum *AAbstract) -> TCT_AbstractNum * {
    const std::string style = AAbstract && !AAbstract->FLvlXsbList ? linkOf(AAbstract->FNumStyleLink) : std::string();
    if (style.empty()) return AAbstract;
    for (int a = 0; a < abstracts->Count(); ++a)
      if (TCT_AbstractNum *other = abstracts->GetItems(a); other->FLvlXsbList && linkOf(other->FStyleLink) == style)
        return other;
    return AAbstract;
  };
  // One model list per abstract numbering, read once however many instances refer to it; the first
  // instance with an id is the one paragraphs find.
  std::set<int32_t> done;
  for (int n = 0; n < numbering->FNumXsbList->Count(); ++n) {
    TCT_Num *num = numbering->FNumXsbList->GetItems(n);
    if (!num->FAbstractNumId || !Has(num->FAbstractNumId->FVal)) continue;
    int32_t abstractId = num->FAbstractNumId->FVal;
    TCT_AbstractNum *abs = definition(findAbstract(abstractId));
    if (abs) abstractId = abs->FAbstractNumId;
    FNumAbstract.emplace(num->FNumId, abstractId);
    if (!abs || !abs->FLvlXsbList || !done.insert(abstractId).second) continue;
    for (int l = 0; l < abs->FLvlXsbList->Count(); ++l) {
      TCT_Lvl *lvl = abs->FLvlXsbList->GetItems(l);
      if (!Has(lvl->FIlvl) || lvl->FIlvl < 0 || lvl->FIlvl > 8) continue;
      // Levels may come in any order: one made as the filler below a later level is read here.
      TKDNNumbering *level = lists->Add(abstractId, lvl->FIlvl);
      if (!level) level = lists->Find(abstractId, lvl->FIlvl);
      if (level) DoLevel(lvl, level);
    }
    // What the model does not hold of the list (its id, kind, template, the numbering style it
    // defines) goes back out with it as the file gave it.
    if (TKDNNumberingsList *list = lists->FindList(abstractId)) list->FKeptXml = DocxKeptXml(abs);
  }
  // The lists by id, and the next id free for a copy (one no instance names either, so that a
  // paragraph of an instance whose list is missing does not find a copy): a file may hold many
  // instances, and each is found and added once.
  std::unordered_map<int32_t, TKDNNumberingsList *> byId;
  for (int i = 0; i < lists->Count(); ++i) byId.emplace(lists->GetItems(i)->FId, lists->GetItems(i));
  std::set<int32_t> named;
  for (const auto &[numId, listId] : FNumAbstract) named.insert(listId);
  // An entry that only links to a numbering style keeps its id: it goes back out as read.
  for (int a = 0; a < abstracts->Count(); ++a)
    if (TCT_AbstractNum *abs = abstracts->GetItems(a); definition(abs) != abs) named.insert(abs->FAbstractNumId);
  int32_t nextId = lists->Count();
  // Every further instance of an abstract list (one that overrides levels: a new start, a level
  // of its own; or another instance as it stands, which a paragraph or a style may name apart)
  // gets a copy of the abstract list with the overrides applied; it counts on with the abstract
  // list's items, and a new start sets the count of its level back at the instance's first item
  // there. The first instance as it stands is the abstract list itself.
  std::set<int32_t> seen, plain;
  // What the model does not hold of an instance (its durable id ...): of its overrides, those that
  // hold neither a level nor a start (a level named alone), as read; the others the model holds.
  auto keptNum = [](TCT_Num *ANum) {
    std::set<int32_t> held;
    for (int o = 0; ANum->FLvlOverrideXsbList && o < ANum->FLvlOverrideXsbList->Count(); ++o)
      if (const TCT_NumLvl *over = ANum->FLvlOverrideXsbList->GetItems(o);
          Has(over->FIlvl) && over->FIlvl >= 0 && over->FIlvl <= 8 &&
          (over->FLvl || (over->FStartOverride && Has(over->FStartOverride->FVal))))
        held.insert(over->FIlvl);
    std::string xml = DocxKeptXml(ANum);
    for (size_t at = xml.find("<w:lvlOverride"); at != std::string::npos; at = xml.find("<w:lvlOverride", at)) {
      const size_t end = XsbElementEnd(xml, at);
      if (end == std::string::npos) break;
      size_t from = 0;
      const std::string_view tag = std::string_view(xml).substr(at, xml.find('>', at) - at);
      const std::optional<std::string_view> level = XsbNextAttributeValue(tag, "w:ilvl", from);
      int32_t ilvl = -1;
      if (level) std::from_chars(level->data(), level->data() + level->size(), ilvl);
      if (level && held.count(ilvl))
        xml.erase(at, end - at);
      else
        at = end;
    }
    return xml;
  };
  for (int n = 0; n < numbering->FNumXsbList->Count(); ++n) {
    TCT_Num *num = numbering->FNumXsbList->GetItems(n);
    if (!num->FAbstractNumId || !Has(num->FAbstractNumId->FVal)) continue;
    // An id given again names nothing more: paragraphs find the first.
    if (!seen.insert(num->FNumId).second) continue;
    const auto found = FNumAbstract.find(num->FNumId);
    const auto known = found == FNumAbstract.end() ? byId.end() : byId.find(found->second);
    TKDNNumberingsList *base = known == byId.end() ? nullptr : known->second;
    if (!base) continue;
    const bool overrides = num->FLvlOverrideXsbList && num->FLvlOverrideXsbList->Count() > 0;
    if (!overrides && plain.insert(base->FId).second) {
      base->FKeptNumXml = keptNum(num);
      continue;
    }
    while (byId.count(nextId) || named.count(nextId)) ++nextId;
    TKDNNumberingsList *list = lists->AddList(nextId);
    byId.emplace(nextId, list);
    for (int l = 0; l < base->Count(); ++l) list->Add()->Assign(base->GetItems(l));
    list->FCountsWithId = base->FId;
    list->FKeptNumXml = keptNum(num);
    list->FSharedLevels = static_cast<uint16_t>((1u << base->Count()) - 1);
    for (int o = 0; overrides && o < num->FLvlOverrideXsbList->Count(); ++o) {
      TCT_NumLvl *over = num->FLvlOverrideXsbList->GetItems(o);
      if (!Has(over->FIlvl) || over->FIlvl < 0 || over->FIlvl > 8) continue;
      TKDNNumbering *level = list->Add(over->FIlvl);
      if (!level) level = list->GetItems(over->FIlvl);
      if (over->FLvl) {
        DoLevel(over->FLvl.get(), level);
        list->FSharedLevels &= static_cast<uint16_t>(~(1u << over->FIlvl));
      }
      if (over->FStartOverride && Has(over->FStartOverride->FVal)) {
        level->FStartVal = over->FStartOverride->FVal;
        list->FRestartLevels |= static_cast<uint16_t>(1u << over->FIlvl);
      }
    }
    FNumLists[num->FNumId] = list->FId;
  }
  // A list or an instance under an id given before it names nothing, and nothing names it: it goes
  // back out as read, after the others.
  // What was looked at of it is no value the model holds: all of it is kept.
  auto whole = [](TXsbGenerated *AElement) {
    for (int j = 0; j < AElement->Desc().ChildCount; ++j)
      if (TXSBBase *child = AElement->ChildAt(j)) child->FTaken = false;
    return DocxKeptXml(AElement);
  };
  // So does an entry that only links to a numbering style (its instances are instances of the list
  // the style defines).
  std::set<int32_t> listIds, numIds;
  for (int a = 0; a < abstracts->Count(); ++a)
    if (TCT_AbstractNum *abs = abstracts->GetItems(a);
        !listIds.insert(abs->FAbstractNumId).second || definition(abs) != abs)
      lists->FKeptAgainLists.emplace_back(abs->FAbstractNumId, whole(abs));
  // An instance again goes under the id the save gives the instance it repeats (that of its list).
  for (int n = 0; n < numbering->FNumXsbList->Count(); ++n) {
    TCT_Num *num = numbering->FNumXsbList->GetItems(n);
    if (numIds.insert(num->FNumId).second) continue;
    const auto own = FNumLists.find(num->FNumId);
    const auto base = FNumAbstract.find(num->FNumId);
    const int32_t list = own != FNumLists.end() ? own->second : base != FNumAbstract.end() ? base->second : -1;
    if (list >= 0 && lists->FindList(list)) lists->FKeptAgainInstances.emplace_back(list, whole(num));
  }
  // What the part holds beyond its lists (the id of its last clean-up, the picture bullets ...) goes
  // back out as read; the relationships it names, a save names again as it relates the same
  // pictures.
  TXsbSlot abstractLists = std::move(numbering->FAbstractNumXsbList.FPtr);
  TXsbSlot nums = std::move(numbering->FNumXsbList.FPtr);
  lists->FKeptXml = XsbKeptChildren(numbering);
  numbering->FAbstractNumXsbList.FPtr = std::move(abstractLists);
  numbering->FNumXsbList.FPtr = std::move(nums);
}

TKDNNumbering *TKDNReadDOCX::FindNumbering(int ANumId, int ALevel) {
  auto num = FNumAbstract.find(ANumId);
  if (num == FNumAbstract.end()) return nullptr;
  int32_t listId = num->second;
  if (auto own = FNumLists.find(ANumId); own != FNumLists.end()) listId = own->second;
  return ListLevel(listId, ALevel);
}

TKDNNumbering *TKDNReadDOCX::ListLevel(int32_t AListId, int ALevel) {
  TKDNNumberings *lists = FDoc->Numberings();
  // Before the body the lists are still being made and numbered.
  if (!FReadingBody) return lists->Find(AListId, ALevel);
  if (lists->Count() < FListsIndexed) {
    FListIndex.clear();
    FListsIndexed = 0;
  }
  for (; FListsIndexed < lists->Count(); ++FListsIndexed) {
    TKDNNumberingsList *list = lists->GetItems(FListsIndexed);
    FListIndex.emplace(list->FId, list);
  }
  auto found = FListIndex.find(AListId);
  if (found == FListIndex.end() || ALevel >= found->second->Count()) return nullptr;
  return found->second->GetItems(ALevel);
}

}  // namespace kdn
