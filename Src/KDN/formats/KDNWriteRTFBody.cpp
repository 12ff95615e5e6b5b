// The RTF writer's body: headers and footers, paragraphs with their list labels, tab stops, frames
// and properties, runs, hyperlinks, simple fields, bookmarks, notes, tables (nested ones too),
// floating shapes and pictures.
#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

#include "formats/KDNKeptValue.h"
#include "formats/KDNRTFMath.h"
#include "formats/KDNReadRTFKeywords.h"
#include "formats/KDNWriteRTF.h"
#include "formats/KDNWriteRTFPriv.h"
#include "foundation/KDNDefs.h"
#include "foundation/KDNFramework.h"
#include "foundation/KDNGraphicTypes.h"
#include "gdi/KDNPicturePNG.h"
#include "layout/KDNListLabels.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNPaginateDoc.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

// How far a BasedOn chain is followed (a chain could close on itself).
constexpr int RtfMaxStyleDepth = 64;

void TRtfFont::Setup(TKDNLogDocEditor *ADoc, const TKDNPAPX *APAPX, const TKDNCharRun *ARun) {
  const TKDNCHP *master = ARun->CHPX() ? ARun->CHPX()->FCHP : ADoc->GetMasterCHP();
  Apply(master);
  ApplyHidden(master);
  // RTF has no table styles: text in a table is written with the formatting its style gives it.
  if (TKDNLogPara *para = ARun->Parent() ? ARun->Parent()->OwnerPara() : nullptr)
    if (TKDNTableCell *cell = para->Cell()) cell->ApplyStyleFont(this);
  if (APAPX) {
    if (const TKDNParaStyle *style = APAPX->GetStyle()) {
      Apply(style);
      ApplyHidden(style);
    }
    if (APAPX->FCHPX && !ARun->CHPX() && ARun->RawText().empty()) {
      Apply(APAPX->FCHPX.get());
      ApplyHidden(APAPX->FCHPX.get());
    }
  }
  if (ARun->CHPX()) {
    Apply(ARun->CHPX());
    ApplyHidden(ARun->CHPX());
  }
}

void TRtfFont::ApplyHidden(const TKDNStyle *AStyle, int ADepth) {
  if (!AStyle || ADepth > RtfMaxStyleDepth) return;
  ApplyHidden(AStyle->FBasedOn, ADepth + 1);
  if (AStyle->Type_() == astCharRun)
    ApplyHidden(static_cast<const TKDNCharStyle *>(AStyle)->FCHPX.get(), ADepth + 1);
  else if (AStyle->Type_() == astPara)
    ApplyHidden(static_cast<const TKDNParaStyle *>(AStyle)->FCHPX.get(), ADepth + 1);
}

void TRtfFont::ApplyHidden(const TKDNCHPX *ACHPX, int ADepth) {
  if (!ACHPX || ADepth > RtfMaxStyleDepth) return;
  if (const TKDNCharStyle *style = ACHPX->GetStyle()) ApplyHidden(style, ADepth + 1);
  bool value;
  if (ACHPX->GetValue(kdciHidden, value)) FHidden = value;
  if (ACHPX->GetValue(kdciEmboss, value)) FEmboss = value;
  if (ACHPX->GetValue(kdciEngrave, value)) FEngrave = value;
  if (ACHPX->GetValue(kdciOutline, value)) FOutline = value;
  if (ACHPX->GetValue(kdciShadow, value)) FShadow = value;
}

int RtfLevelFormat(TKDNNumberingStyleType AStyle) {
  switch (AStyle) {
    case anstNone:
      return 255;
    case anstBullet:
      return 23;
    case anstDecimal:
    case anstDecimalParen:
      return 0;
    case anstUpperRoman:
      return 1;
    case anstLowerRoman:
      return 2;
    case anstUpperLetter:
      return 3;
    case anstLowerLetter:
    case anstLowerLetterParen:
      return 4;
  }
  return 0;
}

bool RtfLevelsAlike(const TKDNNumbering *A, const TKDNNumbering *B) {
  return A && B && A->FStyle == B->FStyle && A->FStyleEx == B->FStyleEx && A->FText == B->FText;
}

namespace {

// By TST_Border; the thin line of "tnth" comes first, as in thinThick.
constexpr const char *const BorderStyleKeywords[] = {
    nullptr,      nullptr,          "brdrs",      "brdrth",      "brdrdb",       "brdrdot",      "brdrdash",
    "brdrdashd",  "brdrdashdd",     "brdrtriple", "brdrtnthsg",  "brdrthtnsg",   "brdrtnthtnsg", "brdrtnthmg",
    "brdrthtnmg", "brdrtnthtnmg",   "brdrtnthlg", "brdrthtnlg",  "brdrtnthtnlg", "brdrwavy",     "brdrwavydb",
    "brdrdashsm", "brdrdashdotstr", "brdremboss", "brdrengrave", "brdroutset",   "brdrinset"};

const char *BorderKeyword(TST_Border AStyle) {
  if (AStyle == stbNil || AStyle == stbNone) return nullptr;
  if (AStyle < std::size(BorderStyleKeywords) && BorderStyleKeywords[AStyle]) return BorderStyleKeywords[AStyle];
  return "brdrs";
}

constexpr const char *const UnderlineKeywords[KDNChpUnderlineCount] = {
    nullptr,   "ul",        "ulw",     "uldb",      "ulth",     "uld",        "ulthd",  "uldash",  "ulthdash",
    "ulldash", "ulthldash", "uldashd", "ulthdashd", "uldashdd", "ulthdashdd", "ulwave", "ulhwave", "ululdbwave"};

// $RRGGBB as the shape properties take it: red in the low byte.
int64_t SwapRB(uint32_t AColor) {
  return static_cast<int64_t>(((AColor & 0xFF) << 16) | (AColor & 0xFF00) | ((AColor >> 16) & 0xFF));
}

String XmlText(std::string_view AText);
String HyperlinkAddress(const TKDNHyperlink *ALink);

// A hyperlink's field instruction: the address in quotes (a quote in it URL-encoded, so that it
// cannot end the argument), a bookmark as a local link; the tooltip it keeps (\o) and the frame it
// opens in (\t), their quotes escaped.
String HyperlinkInstr(const TKDNHyperlink *ALink) {
  String more;
  if (ALink)
    for (const auto &[attr, sw] : {std::pair<const char *, const char16_t *>{"w:tooltip", u" \\o \""},
                                   std::pair<const char *, const char16_t *>{"w:tgtFrame", u" \\t \""}})
      if (const std::string kept = KDNKeptValue(ALink->FKeptXml, "hyperlink", attr); !kept.empty()) {
        more += sw;
        for (Char c : XmlText(kept)) {
          if (c == u'"') more += u'\\';
          more += c;
        }
        more += u'"';
      }
  return HyperlinkAddress(ALink) + more;
}

String HyperlinkAddress(const TKDNHyperlink *ALink) {
  String address = ALink ? ALink->Address() : String();
  String quoted;
  for (Char c : address) {
    if (c == u'"')
      quoted += u"%22";
    else
      quoted += c;
  }
  if (ALink && ALink->Type_() == ahtBookmark) return u"HYPERLINK \\l \"" + quoted + u"\"";
  return u"HYPERLINK \"" + quoted + u"\"";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Headers, footers, paragraph lists
// ---------------------------------------------------------------------------------------------

void TKDNWriteRTF::DoHeadersFooters() {
  // The first section's own, which readers take for the document's until a section after it
  // gives its own.
  const TKDNSEP *first = nullptr;
  if (!FSections.empty())
    first = FSections.front();
  else if (TKDNLogPara *last = FDoc->Paras()->Last(); last && last->SEP())
    first = last->SEP();
  else
    first = FDoc->SEP();
  FShownHdrFtrs = ShownHdrFtrs(first, nullptr);
  WriteHdrFtrs(FShownHdrFtrs, nullptr);
}

void TKDNWriteRTF::DoSectionHeadersFooters(const TKDNSEP *ASEP) {
  const THdrFtrShown before = FShownHdrFtrs;
  FShownHdrFtrs = ShownHdrFtrs(ASEP, &before);
  WriteHdrFtrs(FShownHdrFtrs, &before);
}

void TKDNWriteRTF::DoParas(TKDNLogParas *AParas, int ADepth) {
  // A field may go on over paragraphs, not past the end of their list, a table or a section.
  const size_t fields = FFields.size();
  for (int i = 0; i < AParas->Count(); ++i) {
    TKDNLogParaItem *item = AParas->Items(i);
    if (item->Type_() == alptTable) {
      CloseFields(fields);
      // Rows that follow rows are one table to a reader: a table right after another is parted
      // from it by an empty paragraph of the least height.
      if (i > 0 && AParas->Items(i - 1)->Type_() == alptTable) {
        const int savedDepth = FParaDepth;
        FParaDepth = ADepth;
        WStr("\\pard");
        WTableLevel();
        WPlain();
        WStr("\\fs2\\sl-20\\slmult0");
        WPar();
        FParaDepth = savedDepth;
      }
      DoTable(static_cast<TKDNTable *>(item), ADepth + 1);
      continue;
    }
    auto *para = static_cast<TKDNLogPara *>(item);
    // A drop cap (in the text or in the margin) followed by its paragraph is written at that
    // paragraph's start; any other framed paragraph is a paragraph of the frame.
    const Integer drop = para->Frame() ? para->Frame()->DropCap() : 0;
    if ((drop == 1 || drop == 2) && !para->SEP() && i + 1 < AParas->Count() &&
        AParas->Items(i + 1)->Type_() == alptPara) {
      FDropCap = para;
      continue;
    }
    DoPara(para, ADepth);
    // A paragraph that ends a section of the body ends with the section, which the next
    // section's setup follows.
    if (AParas == FBody && para->SEP() && para != FLastBodyPara && FNextSection + 1 < FSections.size()) {
      CloseFields(fields);
      if (FSubSuper) WStr("\\nosupersub");
      FSubSuper = false;
      WStr("\\sect");
      DoSection(FSections[++FNextSection]);
      DoSectionHeadersFooters(FSections[FNextSection]);
      continue;
    }
    // Every paragraph but the last of its list ends in a mark; the last one of a document or a
    // selection does when it has its own mark; the last one of a cell ends with the cell.
    const bool last = i + 1 == AParas->Count();
    if (!last || (ADepth == 0 && para->Pilcrow())) WParOf(para);
  }
  CloseFields(fields);
}

void TKDNWriteRTF::DoPara(TKDNLogPara *APara, int ADepth) {
  WStr("\\pard");
  // The runs' \\plain says again that the paragraph is in a table (see WPlain).
  const int savedDepth = FParaDepth;
  FParaDepth = ADepth;
  WTableLevel();
  TKDNPAPX *papx = APara->PAPX();
  // The paragraph's style, and after it all it sets itself, as before.
  if (APara == FLastLevelPara)
    WProp("s", FLastLevelStyle);
  else if (const int style = papx ? StyleRef(papx->GetStyle()) : -1; style >= 0)
    WProp("s", style);
  if (TKDNNumbering *level = papx ? papx->GetStyledNumbering() : nullptr) DoListText(APara, level);
  DoTabs(APara);
  if (APara->Frame()) DoFrame(APara->Frame());
  DoPAPX(APara);
  if (TKDNLogPara *drop = FDropCap) {
    // In a group of their own with the drop cap's words, which end with the group for readers that
    // take paragraph words at the paragraph's end, and make a drop cap of them again here.
    FDropCap = nullptr;
    WBeginGroup();
    const TKDNParaFrame *frame = drop->Frame();
    if (frame->FLines > 0 && frame->FLines != TKDNParaFrame::KDN_FRAME_UNSET) WProp("dropcapli", frame->FLines);
    WProp("dropcapt", frame->FDropCap);
    const size_t fields = FFields.size();
    for (int i = 0; i < drop->Count(); ++i) i = DoCharRun(drop, i);
    CloseFields(fields);
    WEndGroup();
  }
  // A note or a text box written inside a link's field has paragraphs of its own: the field's
  // state is this paragraph's.
  bool linkOpen = false;
  const TKDNHyperlink *link = nullptr;
  for (int i = 0; i < APara->Count(); ++i) {
    TKDNCharRun *run = APara->Items(i);
    const bool isLink = run->Type_() == acrtHyperlink;
    const TKDNHyperlink *runLink = isLink ? static_cast<TKDNCharRunHyperlink *>(run)->Hyperlink() : nullptr;
    // A run of another link ends the field of the one before: each link has a field of its own.
    if (linkOpen && (!isLink || runLink != link)) {
      WEndGroup(2);
      linkOpen = false;
    }
    if (isLink && !linkOpen) {
      WBeginField(HyperlinkInstr(runLink));
      linkOpen = true;
      link = runLink;
    }
    i = DoCharRun(APara, i);
  }
  if (linkOpen) WEndGroup(2);
  if (TKDNGraphicObjList *graphics = APara->Graphics())
    for (int g = 0; g < graphics->Count(); ++g)
      if (dynamic_cast<TKDNGraphicLine *>(graphics->Items(g))) DoGraphic(graphics->Items(g));
  FParaDepth = savedDepth;
}

void TKDNWriteRTF::WTableLevel() {
  if (FParaDepth <= 0) return;
  WStr("\\intbl");
  if (FParaDepth > 1 || FNestedTable) WProp("itap", FParaDepth);
}

void TKDNWriteRTF::WPlain() {
  // A sub- or superscript run ends with its own keyword before \\plain: some readers start a new
  // line at a superscript run that \\plain ends.
  if (FSubSuper) WStr("\\nosupersub");
  FSubSuper = false;
  // Some readers take \\plain to end the paragraph's table state too (and search for the table's
  // end without end): inside a cell the level follows it.
  WStr("\\plain");
  WTableLevel();
}

void TKDNWriteRTF::DoListText(TKDNLogPara *APara, const TKDNNumbering *ALevel) {
  // The label the layout shows: the document's paragraphs were numbered as the layout numbers
  // them before writing; a copied selection's paragraphs are counted here.
  String label = ALevel->FText;
  if (ALevel->FStyle != anstBullet) {
    if (APara->NumbText().empty()) {
      if (!FLabels) FLabels = std::make_unique<TKDNListLabels>(FDoc, FDoc);
      FLabels->Number(APara);
    }
    label = APara->NumbText();
  }
  WStr("{\\listtext\\pard\\plain ");
  WStrUC(label);
  WStr("\\tab}");
  const int list = ListRef(WrittenList(ALevel));
  if (list >= 0) WProp("ls", list + 1);
  WProp("ilvl", ALevel->FLevel);
}

const TKDNNumberingsList *TKDNWriteRTF::WrittenList(const TKDNNumbering *ALevel) {
  const TKDNNumberingsList *list = ALevel->FNumList;
  const TKDNNumberingsList *base = CountsWith(list);
  if (!base) base = list;
  const int level = std::clamp<int>(ALevel->FLevel, 0, 8);
  // The first item on a level that the list starts anew starts the shared count anew.
  if (base != list && (list->FRestartLevels >> level & 1)) FCountStart[base] = list;
  auto it = FCountStart.find(base);
  if (it == FCountStart.end() || it->second == list) return list;
  const TKDNNumberingsList *start = it->second;
  // An item above the levels started anew counts on where it did, and the next items of the
  // levels below it count anew there too: the new start is over.
  if (level < std::countr_zero(static_cast<unsigned>(start->FRestartLevels))) {
    FCountStart.erase(it);
    return list;
  }
  // An item that counts on after a new start goes into the list that made it, when that list shows
  // the item's level alike.
  return level < start->Count() && RtfLevelsAlike(start->GetItems(level), ALevel) ? start : list;
}

void TKDNWriteRTF::DoTabs(TKDNLogPara *APara) {
  TKDNTabStops *tabs = APara->GetTabStops();
  if (!tabs) return;
  for (int i = 0; i < tabs->Count(); ++i) {
    const TKDNTabStop *tab = tabs->GetItems(i);
    // A stop that clears one of the style's is no stop of this paragraph.
    if (tab->FAlignment == atsaClear) continue;
    if (tab->FAlignment == atsaCenter)
      WStr("\\tqc");
    else if (tab->FAlignment == atsaRight)
      WStr("\\tqr");
    else if (tab->FAlignment == atsaDecimal)
      WStr("\\tqdec");
    static constexpr const char *leaders[] = {nullptr, "\\tldot", "\\tlhyph", "\\tlul", "\\tlth", "\\tlmdot"};
    if (tab->FLeader < std::size(leaders) && leaders[tab->FLeader]) WStr(leaders[tab->FLeader]);
    WPropTwips("tx", tab->FPosition);
  }
}

namespace {

// A style's switch (a page break before, keep with next) along its BasedOn chain.
bool StyleSwitch(const TKDNStyle *AStyle, TKDNPapId AId) {
  bool v;
  int depth = 0;
  for (const TKDNStyle *s = AStyle; s && depth <= RtfMaxStyleDepth; s = s->FBasedOn, ++depth)
    if (auto *ps = dynamic_cast<const TKDNParaStyle *>(s); ps && ps->FPAPX && ps->FPAPX->GetValue(AId, v)) return v;
  return false;
}

// The paragraph's own switch, else its style's.
bool ParaSwitch(const TKDNPAPX *APAPX, TKDNPapId AId) {
  if (!APAPX) return false;
  bool v;
  if (APAPX->GetValue(AId, v)) return v;
  return StyleSwitch(APAPX->GetStyle(), AId);
}

// The outline level a style gives along its BasedOn chain (-1: none given).
int StyleOutlineLevel(const TKDNStyle *AStyle) {
  int depth = 0;
  for (const TKDNStyle *s = AStyle; s && depth <= RtfMaxStyleDepth; s = s->FBasedOn, ++depth)
    if (auto *ps = dynamic_cast<const TKDNParaStyle *>(s); ps && ps->FPAPX && ps->FPAPX->Find(kdpiOutlineLevel) >= 0)
      return ps->FPAPX->GetOutlineLevel();
  return -1;
}

// The outline level the paragraph or its style gives (-1: none given).
int OutlineLevel(const TKDNPAPX *APAPX) {
  if (!APAPX) return -1;
  if (APAPX->Find(kdpiOutlineLevel) >= 0) return APAPX->GetOutlineLevel();
  return StyleOutlineLevel(APAPX->GetStyle());
}

}  // namespace

void TKDNWriteRTF::DoPAPX(TKDNLogPara *APara) {
  TKDNParaData data;
  APara->SetupParaData(&data);
  const TKDNPAPX *own = APara->PAPX();
  TKDNParaData base;
  const TKDNStyle *style = WrittenParaStyle(APara);
  if (style) {
    base.Reset(FDoc->GetMasterPAP());
    base.Apply(style);
  }
  DoParaData(data, own, style ? &base : nullptr);
  if (ParaSwitch(own, kdpiPageBreakBefore)) WStr("\\pagebb");
  if (ParaSwitch(own, kdpiKeepNext)) WStr("\\keepn");
  if (ParaSwitch(own, kdpiContextualSpacing)) WStr("\\contextualspace");
  if (const int level = OutlineLevel(own); level >= 0) WProp("outlinelevel", level);
  if (own && own->FRTL) WStr("\\rtlpar");
  DoParaBorders(data);
  DoParaFormatRevision(APara);
}

void TKDNWriteRTF::DoStylePAPX(const TKDNParaStyle *AStyle) {
  TKDNParaData data, base;
  data.Reset(FDoc->GetMasterPAP());
  data.Apply(AStyle);
  const bool based = AStyle->FBasedOn && AStyle->FBasedOn->Type_() == astPara && StyleRef(AStyle->FBasedOn) >= 0;
  if (based) {
    base.Reset(FDoc->GetMasterPAP());
    base.Apply(AStyle->FBasedOn);
  }
  DoParaData(data, nullptr, based ? &base : nullptr);
  if (StyleSwitch(AStyle, kdpiPageBreakBefore)) WStr("\\pagebb");
  if (StyleSwitch(AStyle, kdpiKeepNext)) WStr("\\keepn");
  if (StyleSwitch(AStyle, kdpiContextualSpacing)) WStr("\\contextualspace");
  if (const int level = StyleOutlineLevel(AStyle); level >= 0) WProp("outlinelevel", level);
  DoParaBorders(data);
}

void TKDNWriteRTF::DoParaData(const TKDNParaData &AData, const TKDNPAPX *AOwn, const TKDNParaData *ABase) {
  static constexpr const char *aligns[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
  // RTF aligns to the page's sides: a right-to-left paragraph's start is its right.
  int align = AData.FAlignment & 3;
  if (AOwn && AOwn->FRTL && (align == kdptaLeft || align == kdptaRight)) align = 2 - align;
  WStr(AOwn && AOwn->FDistributed && AData.FAlignment == kdptaJustify ? "\\qd" : aligns[align]);
  const int color = AData.FColor == KDN_NO_COLOR ? 0 : ColorRef(AData.FColor);
  if (color > 0) WProp("cbpat", color);
  // Lengths are written when set; a zero too where the style the reader applies sets another.
  auto length = [&](const char *AName, double AValue, double ABaseValue) {
    if (AValue != 0 || (ABase && ABaseValue != 0)) WPropTwips(AName, AValue);
  };
  const TKDNParaData &base = ABase ? *ABase : AData;
  length("li", AData.FIndentLeft, base.FIndentLeft);
  length("ri", AData.FIndentRight, base.FIndentRight);
  WPropTwipsNZ("fi", AData.FIndentFirstLine);
  WPropTwipsNZ("fi", -AData.FIndentHanging);
  if (ABase && AData.FIndentFirstLine == 0 && AData.FIndentHanging == 0 &&
      (base.FIndentFirstLine != 0 || base.FIndentHanging != 0))
    WProp("fi", 0);
  if (AData.FLineSpacing != 0) {
    const int64_t sl = Round(AData.FLineSpacing * 240);
    WProp("sl", AData.FLineSpacingType == aplstExactly ? -sl : sl);
    WProp("slmult", AData.FLineSpacingType == aplstAtLeast || AData.FLineSpacingType == aplstExactly ? 0 : 1);
  } else if (ABase && base.FLineSpacing != 0) {
    WStr("\\sl240\\slmult1");
  }
  length("sb", AData.FSpaceBefore, base.FSpaceBefore);
  length("sa", AData.FSpaceAfter, base.FSpaceAfter);
  if (AOwn && (AOwn->FAutoSpacing & 1)) WStr("\\sbauto1");
  if (AOwn && (AOwn->FAutoSpacing & 2)) WStr("\\saauto1");
}

void TKDNWriteRTF::DoParaBorders(const TKDNParaData &AData) {
  if (AData.FBorders && AData.FBorders->Assigned()) {
    DoBorder("brdrl", AData.FBorders->FLeft);
    DoBorder("brdrt", AData.FBorders->FTop);
    DoBorder("brdrr", AData.FBorders->FRight);
    DoBorder("brdrb", AData.FBorders->FBottom);
  }
}

void TKDNWriteRTF::DoBorder(const char *AName, const TKDNDocPropBorder *ABorder) {
  if (!ABorder) return;
  WProp(AName);
  if (const char *kw = BorderKeyword(ABorder->FStyle)) WProp(kw);
  WProp("brdrw", Round(ABorder->FWidth * 20));
  WProp("brsp", Round(ABorder->GetSpace() * 20));
  WProp("brdrcf", ColorRef(ABorder->FColor));
}

// ---------------------------------------------------------------------------------------------
// Runs
// ---------------------------------------------------------------------------------------------

int TKDNWriteRTF::DoCharRun(TKDNLogPara *APara, int AIndex) {
  TKDNCharRun *run = APara->Items(AIndex);
  const TKDNCharRunType kind = run->Type_();
  // Ruby read from a package keeps its guide with its base text's first run: RTF gets the base
  // text only, and the save says so.
  if (const TKDNCHPX *chpx = kind == acrtText ? run->CHPX() : nullptr;
      chpx && chpx->Find(kdciKeptXml) >= 0 && chpx->GetAsString(kdciKeptXml).find(u"<!--ruby--><") != String::npos)
    ++FRubyLost;
  if (kind == acrtSimpleField) return DoSimpleField(APara, AIndex);
  if (kind == acrtFldChar || kind == acrtInstrText ||
      (kind == acrtLinked && static_cast<TKDNCharRunLinked *>(run)->LinkedType() == acrltComplexField)) {
    DoFieldMark(run);
    return AIndex;
  }
  // A tracked insertion or deletion is a group of its own: readers let a change that a keyword
  // switches off outlast it, to the document's end.
  const TKDNRevisionData *revision = run->Revision();
  const bool tracked = revision && (revision->FRevType == artInsert || revision->FRevType == artDelete);
  if (tracked) WBeginGroup();
  if (kind == acrtText || kind == acrtHyperlink) WPlain();
  // A note of its own mark is written in its mark's look, inside its group (a raised look before
  // the group makes readers take the text after the note as its mark).
  if (kind != acrtFootnoteRef || !static_cast<TKDNCharRunFootnote *>(run)->FCustomMark) DoCHPX(APara, run);
  switch (kind) {
    case acrtText:
    case acrtHyperlink:
      // An equation the run keeps unedited is written as one; any other text as text.
      if (const std::string math = kind == acrtText ? RtfMathOfRun(run) : std::string(); !math.empty()) {
        WStr(math);
        break;
      }
      WChar(' ');
      WStrUC(run->RawText());
      break;
    case acrtTab:
      WStr("\\tab");
      break;
    case acrtBreak:
      switch (static_cast<TKDNCharRunBreak *>(run)->BreakType()) {
        case acrbtLineBreak:
          WStr("\\line");
          break;
        case acrbtPageBreak:
          WStr("\\page");
          break;
        case acrbtColumn:
          WStr("\\column");
          break;
        default:
          break;
      }
      break;
    case acrtPicture:
      DoPicture(static_cast<TKDNCharRunPicture *>(run));
      break;
    case acrtGraphic: {
      TKDNGraphicObj *graphic = static_cast<TKDNCharRunGraphic *>(run)->Graphic();
      if (!dynamic_cast<TKDNGraphicLine *>(graphic)) break;
      graphic->BeforeSave();
      if (!APara->Frame()) {
        DoGraphic(graphic, true);
      } else if (TKDNPicture *shown = ShownPicture(graphic)) {
        WBeginGroup();
        DoPicture(graphic, shown);
        WEndGroup();
      }
      break;
    }
    case acrtLinked: {
      auto *marker = static_cast<TKDNCharRunLinked *>(run);
      if (marker->LinkedType() == acrltComment) DoComment(marker);
      if (marker->LinkedType() == acrltPermission) {
        // An editing permission range, from its first marker to its last (one never ended is
        // none), by the entry of the user who may edit it.
        const TKDNPermission *perm = marker->GetFirst()->AsPermission();
        const int user = perm ? ProtUserRef(perm) : -1;
        const TKDNCharRunLinkedPos pos = marker->Position();
        if (user >= 0 && pos == acrlpFirst) WProp("protstart", user);
        if (user >= 0 && pos == acrlpLast) WProp("protend", user);
        break;
      }
      if (marker->LinkedType() != acrltBookmark) break;
      const TKDNBookmark *bookmark = marker->GetFirst()->AsBookmark();
      if (!bookmark) break;
      const TKDNCharRunLinkedPos pos = marker->Position();
      if (pos == acrlpSingle || pos == acrlpFirst) {
        WStr("{\\*\\bkmkstart ");
        WStrUC(bookmark->Name());
        WEndGroup();
      }
      if (pos == acrlpSingle || pos == acrlpLast) {
        WStr("{\\*\\bkmkend ");
        WStrUC(bookmark->Name());
        WEndGroup();
      }
      break;
    }
    case acrtFootnoteRef: {
      // A note of its own mark: the mark's text and the note in one group, with no \chftn, which
      // readers take as a note that brings its mark (the text after the reference is the mark).
      auto *note = static_cast<TKDNCharRunFootnote *>(run);
      TKDNCharRun *mark = note->FCustomMark && AIndex + 1 < APara->Count() ? APara->Items(AIndex + 1) : nullptr;
      if (mark && (mark->Type_() != acrtText || mark->FText.empty() || mark->FText.size() > 16 ||
                   mark->Revision() != run->Revision()))
        mark = nullptr;
      if (note->FCustomMark) {
        WBeginGroup();
        WPlain();
        DoCHPX(APara, mark ? mark : run);
        if (mark) {
          WChar(' ');
          WStrUC(mark->RawText());
        }
      }
      DoNote(run);
      if (note->FCustomMark) WEndGroup();
      if (mark) ++AIndex;
      break;
    }
    default:
      break;
  }
  if (tracked) WEndGroup();
  return AIndex;
}

namespace {

// Text of a right-to-left script (Hebrew, Arabic, Syriac, Thaana, N'Ko and their presentation forms).
bool RightToLeftText(const String &AText) {
  return std::any_of(AText.begin(), AText.end(), [](Char c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
  });
}

}  // namespace

void TKDNWriteRTF::DoCHPX(TKDNLogPara *APara, const TKDNCharRun *ARun) {
  // Only \plain ends a formatting change's words: a run that does not start with it does so here.
  if (FFormatChangeOpen && ARun->Type_() != acrtText && ARun->Type_() != acrtHyperlink &&
      ARun->Type_() != acrtSimpleField)
    WPlain();
  FFormatChangeOpen = false;
  TRtfFont font;
  font.Setup(FDoc, APara->PAPX(), ARun);
  // A reader gives the run its paragraph style's letters: what the run does not show says "off".
  DoFontData(font, ARun->CHPX() ? ARun->CHPX()->GetStyle() : nullptr, ParaStyleFont(WrittenParaStyle(APara)),
             RightToLeftText(ARun->RawText()));
  // An emphasis mark a package gave the run (kept with it as its element).
  if (const TKDNCHPX *chpx = ARun->CHPX(); chpx && chpx->Find(kdciKeptXml) >= 0) {
    const std::string em = KDNKeptValue(StringToUTF8(chpx->GetAsString(kdciKeptXml)), "em", "w:val");
    static constexpr std::pair<std::string_view, const char *> marks[] = {
        {"dot", "\\accdot"}, {"comma", "\\acccomma"}, {"circle", "\\acccircle"}, {"underDot", "\\accunderdot"}};
    for (const auto &[value, word] : marks)
      if (em == value) WStr(word);
  }
  DoRevision(ARun);
  DoFormatRevision(APara, ARun);
}

const TKDNStyle *TKDNWriteRTF::WrittenParaStyle(const TKDNLogPara *APara) const {
  const TKDNPAPX *papx = APara->PAPX();
  if (const TKDNParaStyle *style = papx ? papx->GetStyle() : nullptr; style && StyleRef(style) >= 0) return style;
  // A paragraph without a style has the sheet's first one for readers.
  return FStyleBase == 0 && !FStyles.empty() && FStyles.front()->Type_() == astPara ? FStyles.front() : nullptr;
}

const TRtfFont *TKDNWriteRTF::ParaStyleFont(const TKDNStyle *AStyle) {
  if (!AStyle) return nullptr;
  std::unique_ptr<TRtfFont> &font = FStyleFonts[AStyle];
  if (!font) {
    font = std::make_unique<TRtfFont>();
    font->Apply(FDoc->GetMasterCHP());
    font->Apply(AStyle);
    font->ApplyHidden(FDoc->GetMasterCHP());
    font->ApplyHidden(AStyle);
  }
  return font.get();
}

void TKDNWriteRTF::DoRevision(const TKDNCharRun *ARun) {
  DoRevision(ARun->Revision());
}

void TKDNWriteRTF::DoRevision(const TKDNRevisionData *ARevision) {
  const bool ins = ARevision && ARevision->FRevType == artInsert;
  const bool del = ARevision && ARevision->FRevType == artDelete;
  if (!ins && !del) return;
  auto author = FRevAuthorIndex.find(ARevision->FAuthor);
  const int32_t dttm = RtfDateTimeToDttm(ARevision->FDate);
  WStr(del ? "\\deleted" : "\\revised");
  if (author != FRevAuthorIndex.end()) WProp(del ? "revauthdel" : "revauth", author->second);
  if (dttm) WProp(del ? "revdttmdel" : "revdttm", dttm);
}

void TKDNWriteRTF::WParOf(const TKDNLogPara *APara) {
  const TKDNRevisionData *mark = APara->MarkRevision();
  if (!mark || (mark->FRevType != artInsert && mark->FRevType != artDelete)) {
    WPar();
    return;
  }
  // An inserted or deleted mark is the paragraph mark's own group, as word processors write it.
  WBeginGroup();
  DoRevision(mark);
  WPar();
  WEndGroup();
}

String TKDNWriteRTF::PermissionUser(const TKDNPermission *APermission) {
  static constexpr const char16_t *groups[] = {u"",       u"everyone", u"administrators", u"contributors",
                                               u"editors", u"owners",   u"current"};
  const TKDNPermEditGrp group = APermission->EditGroup();
  if (group != apegNone && group < std::size(groups)) return groups[group];
  return APermission->EditBy().empty() ? String(u"everyone") : APermission->EditBy();
}

int TKDNWriteRTF::ProtUserRef(const TKDNPermission *APermission) const {
  const auto at = std::find(FProtUsers.begin(), FProtUsers.end(), PermissionUser(APermission));
  return at == FProtUsers.end() ? -1 : static_cast<int>(at - FProtUsers.begin());
}

void TKDNWriteRTF::DoProtUsers() {
  TKDNPermissions *perms = FDoc->Permissions();
  if (!perms) return;
  for (int i = 0; i < perms->Count(); ++i) {
    const String who = PermissionUser(perms->Items(i));
    if (std::find(FProtUsers.begin(), FProtUsers.end(), who) == FProtUsers.end()) FProtUsers.push_back(who);
  }
  if (FProtUsers.empty()) return;
  WStr("{\\*\\protusertbl ");
  for (const String &who : FProtUsers) {
    WChar('{');
    WStrUC(who);
    WStr(";}");
  }
  WEndGroup();
}

void TKDNWriteRTF::DoRevTable() {
  WStr("{\\*\\revtbl {Unknown;}");
  for (const String &author : FRevAuthors) {
    WChar('{');
    WStrUC(author);
    WStr(";}");
  }
  WEndGroup();
}

void TKDNWriteRTF::DoComment(const TKDNCharRunLinked *AMarker) {
  const TKDNComment *comment = AMarker->GetFirst()->AsComment();
  if (!comment) return;
  const TKDNCharRunLinkedPos pos = AMarker->Position();
  auto [it, added] = FCommentIds.try_emplace(comment, static_cast<int>(FCommentIds.size()) + 1);
  const std::string id = std::to_string(it->second);
  if (pos == acrlpFirst) WStr("{\\*\\atrfstart " + id + "}");
  if (pos != acrlpSingle && pos != acrlpLast) return;
  if (pos == acrlpLast) WStr("{\\*\\atrfend " + id + "}");
  WStr("{\\*\\atnid ");
  WStrUC(comment->Initials());
  WStr("}{\\*\\atnauthor ");
  WStrUC(comment->Author());
  WStr("}\\chatn{\\*\\annotation{\\*\\atnref " + id + "}");
  if (const int32_t dttm = RtfDateTimeToDttm(comment->DateTime())) WStr("{\\*\\atndate " + std::to_string(dttm) + "}");
  // Its paragraphs with their looks, fields and links, as a package gave them; else its lines.
  if (!DoKeptComment(comment)) {
    const TStringList *lines = comment->Text();
    for (int i = 0; i < lines->Count(); ++i) {
      WStr(i > 0 ? "\\par\\pard\\plain " : "\\pard\\plain ");
      WStrUC(lines->Strings(i));
    }
  }
  WEndGroup();
}

void TKDNWriteRTF::DoFontData(const TRtfFont &AFont, const TKDNStyle *ACharStyle, const TRtfFont *AStyleFont,
                              bool ARightToLeft) {
  // A character style comes first and what the run sets follows it, an "off" included, so that a
  // reader that applies the style's formatting at \cs keeps the run's own.
  const int charStyle = ACharStyle ? StyleRef(ACharStyle) : -1;
  if (charStyle >= 0) WProp("cs", charStyle);
  // What the paragraph's style shows and the run does not is switched off too.
  auto off = [&](bool AStyleOn) { return charStyle >= 0 || (AStyleFont && AStyleOn); };
  const TRtfFont none;
  const TRtfFont &base = AStyleFont ? *AStyleFont : none;
  // Right-to-left and complex-script text's own bold, italic and size come after \rtlch, the
  // others' after \ltrch: a reader that is not told whose they are gives them to any text.
  WStr("\\rtlch");
  if (const String *cs = AFont.NameCs(); cs && FontRef(*cs) >= 0) WProp("af", FontRef(*cs));
  if (AFont.BoldCs())
    WStr("\\ab");
  else if (off(base.BoldCs()))
    WStr("\\ab0");
  if (AFont.ItalicCs())
    WStr("\\ai");
  else if (off(base.ItalicCs()))
    WStr("\\ai0");
  // Always, as with \fs: a reader takes its own default for a size not given.
  WProp("afs", Round(AFont.SizeCs() * 2));
  WStr("\\ltrch");
  if (AFont.FBold)
    WStr("\\b");
  else if (off(base.FBold))
    WStr("\\b0");
  if (AFont.FItalic)
    WStr("\\i");
  else if (off(base.FItalic))
    WStr("\\i0");
  if (AFont.FStrikeOut)
    WStr("\\strike");
  else if (off(base.FStrikeOut))
    WStr("\\strike0");
  if (AFont.FDoubleStrike)
    WStr("\\striked1");
  else if (off(base.FDoubleStrike))
    WStr("\\striked0");
  WProp("cf", ColorRef(AFont.FColor));
  if (AFont.FUnderline < KDNChpUnderlineCount && UnderlineKeywords[AFont.FUnderline]) {
    WProp(UnderlineKeywords[AFont.FUnderline]);
    if (AFont.FULColor != KDN_NO_COLOR) WProp("ulc", ColorRef(AFont.FULColor));
  } else if (off(base.FUnderline != kdcuNone)) {
    WStr("\\ulnone");
  }
  if (AFont.FHidden)
    WStr("\\v");
  else if (off(base.FHidden))
    WStr("\\v0");
  if (AFont.FAllCaps)
    WStr("\\caps");
  else if (off(base.FAllCaps))
    WStr("\\caps0");
  if (AFont.FSmallCaps)
    WStr("\\scaps");
  else if (off(base.FSmallCaps))
    WStr("\\scaps0");
  static constexpr const char *effects[] = {"embo", "impr", "outl", "shad"};
  const bool on[] = {AFont.FEmboss, AFont.FEngrave, AFont.FOutline, AFont.FShadow};
  const bool styleOn[] = {base.FEmboss, base.FEngrave, base.FOutline, base.FShadow};
  for (size_t e = 0; e < std::size(effects); ++e)
    if (on[e])
      WProp(effects[e]);
    else if (off(styleOn[e]))
      WProp(effects[e], 0);
  // Shading without a pattern: the fill colour is the background.
  if (AFont.FFillColor != KDN_NO_COLOR) WProp("chcbpat", ColorRef(AFont.FFillColor));
  if (AFont.FBorder && AFont.FBorder->FStyle != stbNil) DoBorder("chbrdr", AFont.FBorder);
  if (const int highlight = AFont.FHighlightColor == KDN_NO_COLOR ? 0 : ColorRef(AFont.FHighlightColor); highlight > 0)
    WProp("highlight", highlight);
  else if (off(base.FHighlightColor != KDN_NO_COLOR && ColorRef(base.FHighlightColor) > 0))
    WStr("\\highlight0");
  if (AFont.FSubSuperscript == kdcssSubscript)
    WStr("\\sub");
  else if (AFont.FSubSuperscript == kdcssSuperscript)
    WStr("\\super");
  if (AFont.FSubSuperscript == kdcssSubscript || AFont.FSubSuperscript == kdcssSuperscript) FSubSuper = true;
  // Raised or lowered, in half-points.
  if (const int halves =
          static_cast<int>(Round(std::clamp(AFont.FPosition, -KDN_CHP_POSITION_MAX, KDN_CHP_POSITION_MAX) * 2));
      halves > 0)
    WProp("up", halves);
  else if (halves < 0)
    WProp("dn", -halves);
  else if (off(base.FPosition != 0))
    WStr("\\up0");
  // Half points: 10.5 pt stays 10.5 pt.
  WProp("fs", Round(AFont.UnreducedSize() * 2));
  // The East-Asian face as double-byte text's font, before the Latin one: \f after \loch sets the
  // font that decodes the bytes that follow again.
  if (const String *eastAsia = AFont.NameEastAsia(); eastAsia && FontRef(*eastAsia) >= 0) {
    WStr("\\dbch");
    WProp("af", FontRef(*eastAsia));
    WStr("\\loch");
  }
  WProp("f", FontRef(AFont.FName));
  // A run of right-to-left text, or one the file says reads right to left (digits, Latin letters
  // in a right-to-left run), is marked so last, as its text is.
  // (No text is complex script only by the run's own direction.)
  if (ARightToLeft || AFont.ComplexScript(StringView())) WStr("\\rtlch");
}

int TKDNWriteRTF::DoSimpleField(TKDNLogPara *APara, int AIndex) {
  auto *first = static_cast<TKDNCharRunSimpleField *>(APara->Items(AIndex));
  const TKDNSimpleField *field = first->SimpField();
  // A locked result stays as stored.
  WStr(field && field->Locked() ? "{\\field\\fldlock{\\*\\fldinst " : "{\\field{\\*\\fldinst ");
  WStrUC(u" " + (field ? field->InstrText() : String()));
  WStr("}{\\fldrslt ");
  int i = AIndex;
  // The result runs of this field; a following field gets a field of its own.
  for (; i < APara->Count(); ++i) {
    TKDNCharRun *run = APara->Items(i);
    if (run->Type_() != acrtSimpleField || static_cast<TKDNCharRunSimpleField *>(run)->SimpField() != field) break;
    WStr("{");
    WPlain();
    DoCHPX(APara, run);
    WChar(' ');
    WStrUC(run->RawText());
    WEndGroup();
  }
  WEndGroup(2);
  return i - 1;
}

void TKDNWriteRTF::DoFieldMark(const TKDNCharRun *ARun) {
  auto open = [this](const TKDNCharRun *AFirst, bool AInInstr, bool ALocked = false) {
    WStr(ALocked ? "{\\field\\fldlock{\\*\\fldinst " : "{\\field{\\*\\fldinst ");
    FFields.push_back({AFirst, AInInstr});
  };
  switch (ARun->Type_()) {
    case acrtFldChar:
      switch (static_cast<const TKDNCharRunFldChar *>(ARun)->FldCharType()) {
        case acrfctBegin:
          open(nullptr, true);
          break;
        case acrfctSeparate:
          if (!FFields.empty() && !FFields.back().First && FFields.back().InInstr) {
            WStr("}{\\fldrslt ");
            FFields.back().InInstr = false;
          }
          break;
        case acrfctEnd:
          if (!FFields.empty() && !FFields.back().First) CloseFields(FFields.size() - 1);
          break;
      }
      return;
    case acrtInstrText:
      // A space first: the instruction does not run into the keyword before it.
      if (!FFields.empty() && FFields.back().InInstr)
        WStrUC(u" " + static_cast<const TKDNCharRunInstrText *>(ARun)->InstrText());
      return;
    default:
      break;
  }
  auto *marker = static_cast<const TKDNCharRunLinked *>(ARun);
  const TKDNCharRunLinked *first = marker->GetFirst();
  const TKDNCharRunLinkedPos pos = marker->Position();
  if (pos == acrlpFirst || pos == acrlpSingle) {
    const TKDNComplexField *field = first->AsComplex();
    // A field without a result (an entry of a table of contents or an index: its end marker
    // follows its begin) is written without one.
    const TKDNCharRunLinked *next = pos == acrlpFirst ? first->LinkedNext() : nullptr;
    const bool result = !next || next->Position() != acrlpLast;
    open(first, !result, field && field->FLocked);
    // Fields inside the instruction stand in the runs it was read with, while it is unchanged.
    // (An instruction kept for its pieces alone is its text.)
    if (field && field->FKeptInstrXml.find("<w:fldChar") != std::string::npos &&
        field->InstrText() == field->FKeptInstrText)
      DoKeptInstruction(field->FKeptInstrXml);
    else
      WStrUC(u" " + (field ? field->InstrText() : String()));
    if (field) DoFormField(field);
    if (result) WStr("}{\\fldrslt ");
  }
  if (pos == acrlpLast || pos == acrlpSingle) {
    // A field whose groups were closed already (at a table or a section's end) ends nowhere.
    for (size_t i = FFields.size(); i-- > 0;)
      if (FFields[i].First == first) {
        CloseFields(i);
        break;
      }
  }
}

namespace {

// An XML text with its character references replaced.
String XmlText(std::string_view AText) {
  std::string out;
  out.reserve(AText.size());
  for (size_t i = 0; i < AText.size(); ++i) {
    const size_t semi = AText[i] == '&' ? AText.find(';', i) : std::string_view::npos;
    if (semi == std::string_view::npos || semi - i > 10) {
      out += AText[i];
      continue;
    }
    const std::string_view name = AText.substr(i + 1, semi - i - 1);
    static constexpr std::pair<std::string_view, char> named[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    bool done = false;
    for (const auto &[n, c] : named)
      if (name == n) {
        out += c;
        done = true;
      }
    if (!done && name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      uint32_t code = 0;
      bool valid = name.size() > (hex ? 2u : 1u);
      for (size_t k = hex ? 2 : 1; valid && k < name.size(); ++k) {
        const char c = name[k];
        const int digit = c >= '0' && c <= '9'          ? c - '0'
                          : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                        : -1;
        valid = digit >= 0 && code < 0x110000;
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(std::max(digit, 0));
      }
      if (valid && code > 0 && code < 0x110000 && (code < 0xD800 || code > 0xDFFF)) {
        // UTF-8, as the rest of the text is.
        if (code < 0x80) {
          out += static_cast<char>(code);
        } else if (code < 0x800) {
          out += static_cast<char>(0xC0 | (code >> 6));
          out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
          out += static_cast<char>(0xE0 | (code >> 12));
          out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
          out += static_cast<char>(0xF0 | (code >> 18));
          out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
          out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (code & 0x3F));
        }
        done = true;
      }
    }
    if (!done) {
      out += AText[i];
      continue;
    }
    i = semi;
  }
  return UTF8ToString(out);
}

}  // namespace

void TKDNWriteRTF::DoKeptInstruction(const std::string &AXml) {
  // The fields opened here, each true while it is in its instruction.
  std::vector<bool> inner;
  size_t i = 0;
  while ((i = AXml.find('<', i)) != std::string::npos) {
    const size_t close = AXml.find('>', i);
    if (close == std::string::npos) break;
    const std::string_view tag(AXml.data() + i + 1, close - i - 1);
    i = close + 1;
    if (tag.empty() || tag[0] == '/' || tag[0] == '?' || tag[0] == '!') continue;
    const bool empty = tag.back() == '/';
    const std::string_view name = tag.substr(0, tag.find_first_of(" \t\r\n/"));
    if (name == "w:fldChar") {
      const size_t at = tag.find("w:fldCharType=");
      const std::string_view type = at == std::string_view::npos ? std::string_view() : tag.substr(at + 15);
      if (type.starts_with("begin")) {
        WStr("{\\field{\\*\\fldinst ");
        inner.push_back(true);
      } else if (type.starts_with("separate") && !inner.empty() && inner.back()) {
        WStr("}{\\fldrslt ");
        inner.back() = false;
      } else if (type.starts_with("end") && !inner.empty()) {
        WStr("}}");
        inner.pop_back();
      }
    } else if (!empty && (name == "w:instrText" || name == "w:delInstrText" || name == "w:t" || name == "w:delText")) {
      const size_t end = AXml.find("</" + std::string(name), i);
      if (end == std::string::npos) break;
      const bool instr = name == "w:instrText" || name == "w:delInstrText";
      // The instruction's own words, an inner field's instruction, or an inner field's result.
      if (instr ? inner.empty() || inner.back() : !inner.empty() && !inner.back())
        WStrUC(XmlText(std::string_view(AXml).substr(i, end - i)));
      i = end;
    } else if (name == "w:tab" && !inner.empty() && !inner.back()) {
      WStr("\\tab ");
    }
  }
  for (size_t k = inner.size(); k > 0; --k) WStr("}}");
}

void TKDNWriteRTF::CloseFields(size_t ADepth) {
  // A field still in its instruction has no result: its groups end there.
  while (FFields.size() > ADepth) {
    WStr("}}");
    FFields.pop_back();
  }
}

void TKDNWriteRTF::DoFormField(const TKDNComplexField *AField) {
  const TKDNComplexFieldType type = AField->Type_();
  if (type != acftFormText && type != acftFormCheckBox && type != acftFormList) return;
  auto text = [this](const char *AName, const String &AValue) {
    if (AValue.empty()) return;
    WStr("{\\*\\");
    WStr(AName);
    WChar(' ');
    WStrUC(AValue);
    WEndGroup();
  };
  WStr("{\\*\\formfield{");
  WProp("fftype", type == acftFormText ? 0 : type == acftFormCheckBox ? 1 : 2);
  if (!AField->HelpText().empty()) WStr("\\ffownhelp1");
  if (!AField->StatusText().empty()) WStr("\\ffownstat1");
  if (!AField->Enabled()) WStr("\\ffprot1");
  if (AField->CalcOnExit()) WStr("\\ffrecalc1");
  if (const TKDNComplexFieldText *t = AField->Data().Text(); t && type == acftFormText) {
    // Current date and current time are 3 and 4 here, the other way round from the model.
    static constexpr int kinds[] = {0, 1, 2, 4, 3, 5};
    if (t->FTextType < std::size(kinds)) WProp("fftypetxt", kinds[t->FTextType]);
    if (t->FMaxLength > 0) WProp("ffmaxlen", t->FMaxLength);
  } else if (const TKDNComplexFieldCheckBox *box = AField->Data().CheckBox(); box && type == acftFormCheckBox) {
    WProp("ffres", box->FChecked ? 1 : 0);
    WProp("ffdefres", box->FDefault ? 1 : 0);
    WProp("ffsize", box->FAutoSize || box->FSize <= 0 ? 0 : 1);
    if (box->FSize > 0) WProp("ffhps", Round(box->FSize * 2));
  } else if (const TKDNComplexFieldList *list = AField->Data().List(); list && type == acftFormList) {
    WStr("\\ffhaslistbox1");
    if (list->FResult >= 0) WProp("ffres", list->FResult);
    if (list->FDefault >= 0) WProp("ffdefres", list->FDefault);
  }
  text("ffname", AField->Name());
  if (const TKDNComplexFieldText *t = AField->Data().Text(); t && type == acftFormText) {
    text("ffdeftext", t->FDefault);
    text("ffformat", t->FFormat);
  }
  text("ffhelptext", AField->HelpText());
  text("ffstattext", AField->StatusText());
  text("ffentrymcr", AField->EntryMacro());
  text("ffexitmcr", AField->ExitMacro());
  if (const TKDNComplexFieldList *list = AField->Data().List(); list && type == acftFormList && list->FValues)
    for (int i = 0; i < list->FValues->Count(); ++i) {
      WStr("{\\*\\ffl ");
      WStrUC(list->FValues->Strings(i));
      WEndGroup();
    }
  WEndGroup(2);
}

void TKDNWriteRTF::DoNote(const TKDNCharRun *ARun) {
  auto *mark = static_cast<const TKDNCharRunFootnote *>(ARun);
  // A mark raised by its own words (written with the run's) keeps them, in the note too; any
  // other is superscript.
  const TKDNCHPX *own = ARun->CHPX();
  std::string words = "\\super";
  if (mark->FCustomMark) {
    // The mark is the text written before the note, and the note's text holds it too.
  } else if (own && (own->Assigned(kdciPosition) || own->Assigned(kdciSubSuperscript))) {
    const TKDNChpSubSuperscript sub = own->Assigned(kdciSubSuperscript) ? own->GetSubSuperscript() : kdcssNone;
    const int64_t halves = own->Assigned(kdciPosition) ? Round(own->GetPosition() * 2) : 0;
    words = sub == kdcssSuperscript ? "\\super" : sub == kdcssSubscript ? "\\sub" : "";
    if (halves != 0) words += (halves > 0 ? "\\up" : "\\dn") + std::to_string(halves > 0 ? halves : -halves);
    if (own->Assigned(kdciSize)) words += "\\fs" + std::to_string(Round(own->GetSize() * 2));
  } else {
    WPlain();
    WStr(words);
  }
  if (!mark->FCustomMark) WStr("\\chftn");
  FSubSuper = true;
  // An endnote is a footnote group marked \ftnalt.
  WStr(mark->FIsEndnote ? "{\\footnote\\ftnalt{}" : "{\\footnote{}");
  if (!mark->FCustomMark) WStr(words + "\\chftn");
  auto *note = dynamic_cast<TKDNFootnoteItem *>(mark->Footnote());
  TKDNLogDocEditor *sub = mark->FIsEndnote ? FDoc->Endnotes() : FDoc->Footnotes();
  const size_t fields = FFields.size();
  // The note's range is of the story's top-level items: a paragraph at either end may stand in a
  // table of the note.
  TKDNLogParas *story =
      note && note->StartPara() && note->StartPara()->Paras() ? note->StartPara()->Paras()->RootParas() : nullptr;
  if (sub && story == sub->Paras() && note->EndPara()) {
    TKDNLogParas *paras = sub->Paras();
    const int last = note->EndPara()->RootIndex();
    // The note's paragraphs stay paragraphs: a mark between them, none after the last.
    for (int i = note->StartPara()->RootIndex(); i <= last && i < paras->Count(); ++i) {
      TKDNLogParaItem *item = paras->Items(i);
      if (item->Type_() == alptTable)
        DoTable(static_cast<TKDNTable *>(item), 1);
      else
        DoPara(static_cast<TKDNLogPara *>(item), 0);
      if (i < last && item->Type_() == alptPara) WParOf(static_cast<TKDNLogPara *>(item));
    }
  }
  CloseFields(fields);
  WEndGroup();
}

// ---------------------------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------------------------

void TKDNWriteRTF::DoTable(TKDNTable *ATable, int ADepth) {
  const bool outer = ADepth == 1;
  const bool savedNested = FNestedTable;
  // The paragraphs of a table that holds tables say their level, so that a paragraph after an
  // inner table is known to be back in the outer one.
  if (outer) FNestedTable = ATable->NestedCount() > 0;
  const std::vector<double> grid = GridEdges(ATable);
  for (int r = 0; r < ATable->Count(); ++r) {
    TKDNTableRow *row = ATable->GetRows(r);
    if (outer) {
      WStr("{\\pard\\intbl");
      DoRowProps(ATable, row, grid);
    }
    // The cells stand past the grid columns the row leaves empty.
    double right = SkippedWidth(row, grid, false);
    int column = right > 0 ? row->FProps->FGridBefore : 0;
    for (int c = 0; c < row->Count(); ++c) {
      TKDNTableCell *cell = row->GetCells(c);
      TKDNLogParas *paras = cell->Paras();
      DoParas(paras, ADepth);
      // The cell mark stands in a paragraph of this level, also after an inner table.
      if (!paras || paras->Count() == 0 || paras->Items(paras->Count() - 1)->Type_() == alptTable) {
        WStr("\\pard\\intbl");
        if (ADepth > 1 || FNestedTable) WProp("itap", ADepth);
      }
      WStr(outer ? "\\cell" : "\\nestcell");
      // The empty cells that continue a merge across columns.
      const double left = right;
      right += cell->GetWidth();
      const size_t pieces = SpanEdges(cell, grid, column, left, right).size();
      for (size_t k = 1; k < pieces; ++k) {
        WStr("\\pard\\intbl");
        if (ADepth > 1 || FNestedTable) WProp("itap", ADepth);
        WStr(outer ? "\\cell" : "\\nestcell");
      }
      column += std::max(1, cell->GridSpan());
    }
    if (outer) {
      WStr("\\row}");
    } else {
      WStr("{\\*\\nesttableprops");
      DoRowProps(ATable, row, grid);
      WStr("\\nestrow}{\\nonesttables\\par}");
    }
  }
  if (outer) FNestedTable = savedNested;
}

bool TKDNWriteRTF::MergeAbove(TKDNTable *ATable, TKDNTableRow *ARow, int64_t ALeft) {
  const int index = ARow->Index();
  if (index <= 0) return false;
  TKDNTableRow *above = ATable->GetRows(index - 1);
  double right = 0;
  for (int c = 0; c < above->Count(); ++c) {
    TKDNTableCell *cell = above->GetCells(c);
    const int64_t left = Round(right);
    right += cell->GetWidth();
    if (left == ALeft) return cell->MergedRoot() || cell->Merged();
    if (left > ALeft) break;
  }
  return false;
}

std::vector<double> TKDNWriteRTF::GridEdges(TKDNTable *ATable) {
  auto skipped = [](const TKDNTableRow *ARow, bool AAfter) {
    return ARow->FProps
               ? static_cast<size_t>(std::clamp(AAfter ? ARow->FProps->FGridAfter : ARow->FProps->FGridBefore, 0, 64))
               : size_t(0);
  };
  size_t columns = 0;
  for (int r = 0; r < ATable->Count(); ++r) {
    TKDNTableRow *row = ATable->GetRows(r);
    size_t n = skipped(row, false) + skipped(row, true);
    for (int c = 0; c < row->Count(); ++c) n += static_cast<size_t>(std::max(1, row->GetCells(c)->GridSpan()));
    columns = std::max(columns, n);
  }
  // Each edge from the first row with a cell ending there, as the rows place their cells: the rows
  // that skip no columns first, then those that do, past the columns they skip (at the width they
  // state, else at the edge the rows before gave).
  std::vector<double> edges(columns + 1, -1);
  edges[0] = 0;
  for (bool skipping : {false, true})
    for (int r = 0; r < ATable->Count(); ++r) {
      TKDNTableRow *row = ATable->GetRows(r);
      size_t k = skipped(row, false);
      if ((k > 0) != skipping) continue;
      double x = row->SkippedWidthBefore();
      if (k > 0 && x <= 0) x = edges[k];
      if (x < 0) continue;
      if (edges[k] < 0) edges[k] = x;
      for (int c = 0; c < row->Count(); ++c) {
        TKDNTableCell *cell = row->GetCells(c);
        k += static_cast<size_t>(std::max(1, cell->GridSpan()));
        x += cell->GetWidth();
        if (edges[k] < 0) edges[k] = x;
      }
      const TKDNTableRowProps *props = row->FProps.get();
      if (const size_t after = skipped(row, true); after > 0 && props->FWAfterType == atwtPoints && props->FWAfter > 0)
        if (edges[k + after] < 0) edges[k + after] = x + props->FWAfter;
    }
  return edges;
}

std::vector<int64_t> TKDNWriteRTF::SpanEdges(const TKDNTableCell *ACell, const std::vector<double> &AGrid, int AColumn,
                                             double ALeft, double ARight) {
  const int64_t left = Round(ALeft), right = Round(ARight);
  const int span = ACell->GridSpan();
  // Past the columns a table can have (what the DOCX reader reads of a grid) a span is one cell:
  // an outside file's span of a thousand columns writes no thousand cells.
  constexpr int kMostColumns = 64;
  if (span <= 1 || span > kMostColumns || right - left < span) return {right};
  // The edges the grid has inside the cell, where they part it in order; the others share out
  // the room between their neighbours.
  std::vector<int64_t> edges(static_cast<size_t>(span), -1);
  edges.back() = right;
  int64_t before = left;
  for (int k = 1; k < span; ++k) {
    const size_t at = static_cast<size_t>(AColumn + k);
    if (at >= AGrid.size() || AGrid[at] < 0) continue;
    const int64_t x = Round(AGrid[at]);
    // Room for the columns still to come at a point each.
    if (x > before && x <= right - (span - k)) edges[static_cast<size_t>(k - 1)] = before = x;
  }
  int64_t from = left;
  for (int k = 0; k < span;) {
    int next = k;
    while (edges[static_cast<size_t>(next)] < 0) ++next;
    const int64_t to = edges[static_cast<size_t>(next)];
    for (int j = k; j < next; ++j) edges[static_cast<size_t>(j)] = from + (to - from) * (j - k + 1) / (next - k + 1);
    from = to;
    k = next + 1;
  }
  return edges;
}

void TKDNWriteRTF::DoTableLayout(const TKDNTAPX *ATAPX) {
  const std::string &xml = ATAPX->FKeptXml;
  if (KDNKeptValue(xml, "tblLayout", "w:type") == "fixed") WStr("\\trautofit0");
  const TTAPXFloating *fl = ATAPX->FFloating.get();
  if (!fl) return;
  // A floating table: the room it keeps from the text, what its place is measured from, and its
  // place or alignment.
  const std::pair<int32_t, const char *> dists[] = {{fl->FLeftFromText, "tdfrmtxtLeft"},
                                                    {fl->FRightFromText, "tdfrmtxtRight"},
                                                    {fl->FTopFromText, "tdfrmtxtTop"},
                                                    {fl->FBottomFromText, "tdfrmtxtBottom"}};
  for (const auto &[value, word] : dists)
    if (value != 0) WProp(word, std::clamp<int64_t>(value, 0, 31680));
  // Anchors: text, margin, page; alignments across: left, centre, right, inside, outside; down:
  // in line, top, centre, bottom, inside, outside (as the model numbers them).
  static constexpr const char *horz[] = {"\\tphcol", "\\tphmrg", "\\tphpg"};
  static constexpr const char *vert[] = {"\\tpvpara", "\\tpvmrg", "\\tpvpg"};
  static constexpr const char *xspecs[] = {"\\tposxl", "\\tposxc", "\\tposxr", "\\tposxi", "\\tposxo"};
  static constexpr const char *yspecs[] = {"\\tposyil", "\\tposyt", "\\tposyc", "\\tposyb", "\\tposyin", "\\tposyout"};
  if (fl->FHorzAnchor >= 0 && fl->FHorzAnchor < 3) WStr(horz[fl->FHorzAnchor]);
  if (fl->FVertAnchor >= 0 && fl->FVertAnchor < 3) WStr(vert[fl->FVertAnchor]);
  const bool xspec = fl->FTblpXSpec >= 0 && fl->FTblpXSpec < 5;
  const bool yspec = fl->FTblpYSpec >= 0 && fl->FTblpYSpec < 6;
  if (xspec) WStr(xspecs[fl->FTblpXSpec]);
  if (yspec) WStr(yspecs[fl->FTblpYSpec]);
  const int64_t x = std::clamp<int64_t>(fl->FTblpX, -31680, 31680);
  const int64_t y = std::clamp<int64_t>(fl->FTblpY, -31680, 31680);
  // The place is a table's that floats even at the origin, where no alignment stands for it.
  if (!xspec || x != 0) WProp(x < 0 ? "tposnegx" : "tposx", x);
  if (!yspec || y != 0) WProp(y < 0 ? "tposnegy" : "tposy", y);
  if (KDNKeptValue(xml, "tblOverlap", "w:val") == "never") WStr("\\tabsnoovrlp");
}

void TKDNWriteRTF::DoRowProps(TKDNTable *ATable, TKDNTableRow *ARow, const std::vector<double> &AGrid) {
  WStr("\\trowd");
  // The row's left edge (where its first cell's text stands, less that cell's margin) and the
  // cells' margins, so that a reader sets the cells where they stand here. The cells' edges count
  // from the margin as the row's does: the first cell is as wide as it is here.
  int64_t rowLeft = 0;
  if (const TKDNTAPX *tapx = ATable->TAPX()) {
    rowLeft = Round((tapx->GetIndent() - tapx->GetCellMargLeft()) * 20);
    if (rowLeft != 0) WProp("trleft", rowLeft);
    const double margins[4] = {tapx->GetCellMargLeft(), tapx->GetCellMargTop(), tapx->GetCellMargRight(),
                               tapx->GetCellMargBottom()};
    static constexpr const char *pads[4] = {"trpaddl", "trpaddt", "trpaddr", "trpaddb"};
    static constexpr const char *units[4] = {"trpaddfl", "trpaddft", "trpaddfr", "trpaddfb"};
    for (int k = 0; k < 4; ++k) {
      WPropTwips(pads[k], margins[k]);
      WProp(units[k], 3);
    }
    // Each row carries the table's place across its area; a reader takes it from the first. A
    // row aligned otherwise (as a package gave it) says its own.
    const std::string own = KDNKeptValue(ARow->FKeptXml, "jc", "w:val");
    const TKDNPapTextAlign align = own == "center"                   ? kdptaCenter
                                   : own == "right" || own == "end"  ? kdptaRight
                                   : own == "left" || own == "start" ? kdptaLeft
                                                                     : tapx->GetAlignment();
    if (align == kdptaCenter) WStr("\\trqc");
    if (align == kdptaRight) WStr("\\trqr");
    if (align == kdptaLeft && tapx->GetAlignment() != kdptaLeft) WStr("\\trql");
    DoTableLayout(tapx);
  }
  if (ARow->Header()) WStr("\\trhdr");
  if (ARow->FCantSplit) WStr("\\trkeep");
  // The row's width with the room it leaves empty before its first cell and after its last (its
  // cells stand past the first), so that rows that skip columns are as wide as the others.
  const double skipBefore = SkippedWidth(ARow, AGrid, false), skipAfter = SkippedWidth(ARow, AGrid, true);
  WProp("trftsWidth", 3);
  WPropTwips("trwWidth", skipBefore + ARow->GetWidth() + skipAfter);
  if (skipBefore > 0) {
    WPropTwips("trwWidthB", skipBefore);
    WProp("trftsWidthB", 3);
  }
  if (skipAfter > 0) {
    WPropTwips("trwWidthA", skipAfter);
    WProp("trftsWidthA", 3);
  }
  // An exact height is written negative, a least height positive.
  if (ARow->FAHeight > 0) WPropTwips("trrh", ARow->FExactHeight ? -ARow->FAHeight : ARow->FAHeight);
  const bool firstRow = ARow->Index() == 0;
  const bool lastRow = ARow->Index() == ATable->Count() - 1;
  double right = skipBefore;
  int column = skipBefore > 0 ? ARow->FProps->FGridBefore : 0;
  for (int c = 0; c < ARow->Count(); ++c) {
    TKDNTableCell *cell = ARow->GetCells(c);
    const bool firstCell = c == 0;
    const bool lastCell = c == ARow->Count() - 1;
    auto sides = [&] {
      if (firstCell) DoCellBorder(ATable, cell, 0);
      if (lastCell) DoCellBorder(ATable, cell, 2);
      if (!lastCell) DoCellBorder(ATable, cell, 4);
    };
    // A cell over several grid columns is written as its columns, the first beginning a merge
    // across and each other continuing it, with the cell's properties each: readers then keep the
    // columns that no other row parts there.
    const std::vector<int64_t> edges = SpanEdges(cell, AGrid, column, right, right + cell->GetWidth());
    column += std::max(1, cell->GridSpan());
    // A cell continues a merge only under a cell of a merge at its own left edge: a continuation
    // with nothing to continue sends other readers looking for the merge's start without end.
    const bool mergeDown = cell->MergedRoot();
    const bool mergeUp = !mergeDown && (cell->Merged() || cell->MergedLast()) && MergeAbove(ATable, ARow, Round(right));
    int64_t pieceLeft = Round(right);
    for (size_t piece = 0; piece < edges.size(); ++piece) {
      if (firstRow) {
        sides();
        DoCellBorder(ATable, cell, 1);
      }
      if (lastRow) {
        sides();
        DoCellBorder(ATable, cell, 3);
      }
      if (!lastRow) {
        sides();
        DoCellBorder(ATable, cell, 5);
      }
      if (edges.size() > 1) WStr(piece == 0 ? "\\clmgf" : "\\clmrg");
      if (mergeDown)
        WStr("\\clvmgf");
      else if (mergeUp)
        WStr("\\clvmrg");
      if (cell->AlignVert() == atcavCenter)
        WStr("\\clvertalc");
      else if (cell->AlignVert() == atcavBottom)
        WStr("\\clvertalb");
      if (const uint8_t direction = cell->Props() ? cell->Props()->FTextDirection : 0; direction == 1)
        WStr("\\cltxtbrl");
      else if (direction == 2)
        WStr("\\cltxbtlr");
      if (cell->GetFillColor() != KDN_NO_COLOR) WProp("clcbpat", ColorRef(cell->GetFillColor()));
      // A cell's own margins. Word processors write and read the left one as \clpadt and the top
      // one as \clpadl.
      if (const TKDNTableCellProps *props = cell->Props()) {
        const struct {
          bool Set;
          double Value;
          const char *Pad, *Unit;
        } sides[4] = {{props->FMargLeftSet, props->FMargLeft, "clpadt", "clpadft"},
                      {props->FMargTopSet, props->FMargTop, "clpadl", "clpadfl"},
                      {props->FMargRightSet, props->FMargRight, "clpadr", "clpadfr"},
                      {props->FMargBottomSet, props->FMargBottom, "clpadb", "clpadfb"}};
        for (const auto &side : sides)
          if (side.Set) {
            WPropTwips(side.Pad, side.Value);
            WProp(side.Unit, 3);
          }
      }
      // A cell's own width; a piece of a merge across is as wide as its columns.
      WProp("clftsWidth", 3);
      WPropTwips("clwWidth", edges.size() > 1 ? static_cast<double>(edges[piece] - pieceLeft) : cell->GetWidth());
      // The right edges at whole points from the row's left edge.
      WProp("cellx", rowLeft + edges[piece] * 20);
      pieceLeft = edges[piece];
    }
    right += cell->GetWidth();
  }
}

void TKDNWriteRTF::DoCellBorder(TKDNTable *ATable, TKDNTableCell *ACell, int ASide) {
  static constexpr const char *names[] = {"clbrdrl", "clbrdrt", "clbrdrr", "clbrdrb", "clbrdrr", "clbrdrb"};
  const TKDNDocPropBorder *border = nullptr;
  if (TKDNTableCellProps *props = ACell->Props()) {
    const TKDNDocPropBorders *own = props->FBorders.get();
    switch (ASide) {
      case 0:
        border = own ? own->Left() : nullptr;
        break;
      case 1:
        border = own ? own->Top() : nullptr;
        break;
      case 2:
        border = own ? own->Right() : nullptr;
        break;
      case 3:
        border = own ? own->Bottom() : nullptr;
        break;
      // A cell's right side between cells and its bottom between rows: its own border there
      // first (as read from RTF and DOC), else its inside line.
      case 4:
        border = own && own->Right() && own->Right()->FStyle != stbNil ? own->Right() : props->FBorderInsideV.get();
        break;
      default:
        border = own && own->Bottom() && own->Bottom()->FStyle != stbNil ? own->Bottom() : props->FBorderInsideH.get();
        break;
    }
  }
  if (!border && ATable->TAPX()) {
    const TKDNTAPX *tapx = ATable->TAPX();
    switch (ASide) {
      case 0:
        border = tapx->GetBorderLeft();
        break;
      case 1:
        border = tapx->GetBorderTop();
        break;
      case 2:
        border = tapx->GetBorderRight();
        break;
      case 3:
        border = tapx->GetBorderBottom();
        break;
      case 4:
        border = tapx->GetBorderInsideVert();
        break;
      default:
        border = tapx->GetBorderInsideHoriz();
        break;
    }
  }
  // A side without a border stays without one (a line there would be one the table never had).
  if (!border || border->FStyle == stbNil) return;
  WProp(names[ASide]);
  if (border->FStyle == stbNone) return;
  DoBorder("brdrs", border);
}

// ---------------------------------------------------------------------------------------------
// Frames, graphics and pictures
// ---------------------------------------------------------------------------------------------

void TKDNWriteRTF::DoFrame(const TKDNParaFrame *AFrame) {
  constexpr Integer unset = TKDNParaFrame::KDN_FRAME_UNSET;
  static constexpr const char *vanchors[] = {"\\pvpara", "\\pvmrg", "\\pvpg"};
  static constexpr const char *hanchors[] = {"\\phcol", "\\phmrg", "\\phpg"};
  if (AFrame->FVAnchor >= 0 && AFrame->FVAnchor < 3) WStr(vanchors[AFrame->FVAnchor]);
  if (AFrame->FHAnchor >= 0 && AFrame->FHAnchor < 3) WStr(hanchors[AFrame->FHAnchor]);
  if (AFrame->FH != unset && AFrame->FH > 0) WProp("absh", AFrame->FH);
  if (AFrame->FW != unset && AFrame->FW > 0) WProp("absw", AFrame->FW);
  if (AFrame->FX != unset) WProp(AFrame->FX >= 0 ? "posx" : "posnegx", AFrame->FX);
  if (AFrame->FY != unset) WProp(AFrame->FY >= 0 ? "posy" : "posnegy", AFrame->FY);
  // An alignment stands for the position; one at the start edge (left, in the line) only where no
  // position is given, as frames made without alignment hold that value.
  static constexpr const char *xaligns[] = {"\\posxl", "\\posxc", "\\posxr", "\\posxi", "\\posxo"};
  static constexpr const char *yaligns[] = {"\\posyil", "\\posyt", "\\posyc", "\\posyb", "\\posyin", "\\posyout"};
  if (AFrame->FXAlign > 0 && AFrame->FXAlign < 5) WStr(xaligns[AFrame->FXAlign]);
  if (AFrame->FXAlign == 0 && AFrame->FX == unset) WStr(xaligns[0]);
  if (AFrame->FYAlign > 0 && AFrame->FYAlign < 6) WStr(yaligns[AFrame->FYAlign]);
  // The room from the text on every side, for readers that know no other word, then across and
  // down, as word processors write them (down none where only across is given, which the room on
  // every side would give it).
  const bool across = AFrame->FHSpace != unset && AFrame->FHSpace > 0;
  if (across) WProp("dxfrtext", AFrame->FHSpace);
  if (AFrame->FHSpace != unset) WProp("dfrmtxtx", std::max<Integer>(AFrame->FHSpace, 0));
  if (AFrame->FVSpace != unset || across)
    WProp("dfrmtxty", AFrame->FVSpace != unset ? std::max<Integer>(AFrame->FVSpace, 0) : 0);
  // By the model's wrap: no text beside the frame is \nowrap, text over it \overlay (the words
  // that other readers take so).
  static constexpr const char *wraps[] = {"\\wrapdefault", "\\nowrap",      "\\wraparound",
                                          "\\wraptight",   "\\wrapthrough", "\\overlay"};
  if (AFrame->FWrap >= 0 && AFrame->FWrap < 6) WStr(wraps[AFrame->FWrap]);
}

TKDNPicture *TKDNWriteRTF::ShownPicture(const TKDNGraphicObj *AGraphic) {
  if (auto *picture = dynamic_cast<const TKDNGraphicPicture *>(AGraphic)) return picture->Picture();
  if (auto *shape = dynamic_cast<const TKDNGraphicShape *>(AGraphic); shape && !shape->TextBox())
    return shape->Picture();
  return nullptr;
}

namespace {

// The value of an attribute in a start tag of AXml (empty when absent).
std::string XmlAttribute(const std::string &AXml, const std::string &AName) {
  const std::string key = " " + AName + "=\"";
  const size_t at = AXml.find(key);
  if (at == std::string::npos) return std::string();
  const size_t from = at + key.size(), end = AXml.find('"', from);
  return end == std::string::npos ? std::string() : AXml.substr(from, end - from);
}

bool IsCompound(const std::string &AData) {
  return AData.size() > KDN_MAGIC_COMPOUND.size() && std::equal(KDN_MAGIC_COMPOUND.begin(), KDN_MAGIC_COMPOUND.end(),
                                                                reinterpret_cast<const uint8_t *>(AData.data()));
}

// The head of an object's data as RTF holds it: the old object format's version, "embedded", the
// class name (counted with its closing zero), no topic and no item, then the size of the native
// data, which is the compound file.
std::string RtfObjectHeader(const std::string &AClass, size_t ANativeSize) {
  std::string out;
  auto u32 = [&](uint32_t AValue) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((AValue >> (8 * i)) & 0xFF));
  };
  u32(0x0501);
  u32(2);
  u32(static_cast<uint32_t>(AClass.size() + 1));
  out += AClass;
  out.push_back('\0');
  u32(0);
  u32(0);
  u32(static_cast<uint32_t>(ANativeSize));
  return out;
}

}  // namespace

bool TKDNWriteRTF::WBeginObject(const TKDNGraphicObj *AGraphic) {
  // Only an object embedded whole as a compound file has the form RTF holds; a linked one, or the
  // package of a newer program's file, is shown by its picture alone.
  const TKDNKeptDrawing *kept = AGraphic->FKept.get();
  const size_t at = kept ? kept->Xml.find(":OLEObject ") : std::string::npos;
  if (at == std::string::npos) return false;
  const std::string ole = kept->Xml.substr(at, kept->Xml.find('>', at) - at);
  if (XmlAttribute(ole, "Type") != "Embed") return false;
  const std::string id = XmlAttribute(ole, "r:id"), progId = XmlAttribute(ole, "ProgID");
  const TKDNPackagePart *data = nullptr;
  for (const TKDNPackagePart &part : kept->Parts)
    if (part.Owner.empty() && StringToUTF8(part.Id) == id && !part.External) data = &part;
  if (!data || progId.empty() || !IsCompound(data->Data)) return false;
  WStr("{\\object\\objemb");
  WPropTwips("objw", AGraphic->FWidth);
  WPropTwips("objh", AGraphic->FHeight);
  WStr("{\\*\\objclass ");
  WStrUC(UTF8ToString(progId));
  WStr("}{\\*\\objdata ");
  const std::string head = RtfObjectHeader(progId, data->Data.size());
  WHex(reinterpret_cast<const uint8_t *>(head.data()), head.size());
  WHex(reinterpret_cast<const uint8_t *>(data->Data.data()), data->Data.size());
  WStr("}{\\result ");
  return true;
}

void TKDNWriteRTF::DoGraphic(TKDNGraphicObj *AGraphic, bool AInFlow) {
  if (AGraphic->Type_() == agtLine) {
    DoLine(static_cast<const TKDNGraphicLine *>(AGraphic), AInFlow);
    return;
  }
  auto *rotate = static_cast<TKDNGraphicRotate *>(AGraphic);
  auto *picture = dynamic_cast<TKDNGraphicPicture *>(AGraphic);
  // What a picture or a shape filled by one without text (an embedded object's frame) shows.
  TKDNPicture *shown = ShownPicture(AGraphic);
  const bool filled = shown && !picture;
  // A graphic run is laid out in its line: readers that keep the default wrap of a new object
  // (pictures read from web pages, RTF and VML) leave it saying otherwise.
  const bool inlined = AInFlow || AGraphic->FWrap == agowInLine;
  // An empty frame (where a picture was not there) is a rectangle shape; in the text it stands
  // in its line as a character would.
  const bool frame = AGraphic->Type_() == agtRectangle && !rotate->TextBox() && !AGraphic->FKept;
  TKDNGrTextBox *box = shown ? nullptr : rotate->TextBox();
  auto *text = box ? dynamic_cast<TKDNLogDocEditor *>(box->Owner()) : nullptr;
  // WordArt and a watermark: a shape that draws its text along its path.
  auto *drawn = dynamic_cast<TKDNGraphicShape *>(AGraphic);
  const bool textPath = drawn && !drawn->FTextPath.empty() && !text && !shown;
  // A text box in the line is a shape marked so, as an empty frame is; other drawings in the line
  // have no form in the text.
  const bool shape = !inlined || frame || text || textPath;
  // A watermark the program set (of no shape type) is written as a DOCX save writes it: across the
  // middle of the margins, turned 315 degrees, silver, behind the text.
  const bool setMark = textPath && drawn->FIsWatermark && !drawn->ShapeType();
  // A chart, diagram or object the model keeps for a package: RTF holds it as itself only as an
  // embedded object, else as its picture, if it has one.
  const bool kept = AGraphic->FKept && (!AGraphic->FKept->Whole || !AGraphic->FKept->Xml.empty());
  if (!shape && !shown) {
    if (kept) ++FDrawingsLeftOut;
    return;
  }
  // An embedded object goes with its picture: readers that take objects keep it, the others show
  // the picture of its result.
  const bool object = WBeginObject(AGraphic);
  if (kept && !object) ++(shown ? FDrawingsAsPictures : FDrawingsLeftOut);
  WBeginGroup();
  if (shape) {
    WStr("\\shp{\\*\\shpinst");
    // A graphic the model keeps beside its paragraph or in the text that a file placed elsewhere
    // (text beside it on a side or both, or only above and below it) stands where the file placed
    // it, with the file's wrap.
    const TKDNGrObjFileAnchor *file = inlined || setMark ? nullptr : AGraphic->FileAnchor();
    const double left = inlined || setMark ? 0 : file ? file->PosLeft : AGraphic->FPosLeft;
    const double top = inlined || setMark ? 0 : file ? file->PosTop : AGraphic->FPosTop;
    WPropTwips("shpleft", left);
    WPropTwips("shptop", top);
    WPropTwips("shpright", left + (setMark ? 491.9 : AGraphic->FWidth));
    WPropTwips("shpbottom", top + (setMark ? 147.55 : AGraphic->FHeight));
    const bool paraWrap = !file && !setMark && (AGraphic->FWrap == agow_ParaLeft || AGraphic->FWrap == agow_ParaRight);
    const TKDNGrObjHorizPosRelative horizRel = setMark ? agohprMargin
                                               : file  ? file->HorizPosRel
                                                       : AGraphic->FHorizPosRel;
    const TKDNGrObjVertPosRelative vertRel = setMark ? agovprMargin : file ? file->VertPosRel : AGraphic->FVertPosRel;
    if (horizRel == agohprMargin)
      WStr("\\shpbxmargin");
    else if (horizRel == agohprPage)
      WStr("\\shpbxpage");
    else
      WStr("\\shpbxcolumn");
    // A place counted from an area the keywords cannot name goes in the properties below.
    if (paraWrap || (file && horizRel > agohprColumn)) WStr("\\shpbxignore");
    if (vertRel == agovprMargin)
      WStr("\\shpbymargin");
    else if (vertRel == agovprPage)
      WStr("\\shpbypage");
    else
      WStr("\\shpbypara");
    if (paraWrap || (file && vertRel > agovprParagraph)) WStr("\\shpbyignore");
    // How text flows by a floating shape: as the file had it; above and below it only, beside it
    // on the side its wrap names, or not at all (the shape in front of the text or behind it).
    if (file) {
      static constexpr int32_t wraps[] = {2, 4, 5, 1};  // square, tight, through, above and below
      WProp("shpwr", wraps[std::min<int>(file->Wrap, 3)]);
      // Both sides, the left, the right, the wider.
      if (file->Wrap != agofwTopAndBottom) WProp("shpwrk", std::min<int>(file->WrapText, 3));
    } else if (inlined) {
      // A shape in the line lets no text around it: said so, a reader that takes the default wrap
      // would flow the line's text around it and hide the lines after.
      WProp("shpwr", 3);
    } else {
      if (paraWrap) {
        WProp("shpwr", 2);
        WProp("shpwrk", AGraphic->FWrap == agow_ParaLeft ? 2 : 1);
      } else {
        WProp("shpwr", 3);
        WProp("shpfblwtxt", AGraphic->FWrap == agowBehind || setMark ? 1 : 0);
      }
    }
    // A place aligned rather than offset, and one counted from an area the keywords cannot name.
    if (file) {
      if (file->HorizPos != agohpAbsolute) WShpProp("posh", file->HorizPos);
      if (horizRel > agohprColumn) WShpProp("posrelh", horizRel);
      if (file->VertPos != agovpAbsolute) WShpProp("posv", file->VertPos);
      if (vertRel > agovprParagraph) WShpProp("posrelv", vertRel);
    }
    if (AGraphic->Type_() == agtShape && rotate->TextBox())
      WShpProp("shapeType", 202);
    else if (shown)
      WShpProp("shapeType", 75);
    else if (textPath)
      WShpProp("shapeType", 136);
    else if (frame || (text && AGraphic->Type_() == agtRectangle))
      WShpProp("shapeType", 1);
    else if (text && AGraphic->Type_() == agtRoundRect)
      WShpProp("shapeType", 2);
    else if (text && AGraphic->Type_() == agtEllipse)
      WShpProp("shapeType", 3);
    // Degrees clockwise in 16.16 fixed point.
    if (rotate->FAngle != 0)
      WShpProp("rotation", Round(-rotate->FAngle * 180 / std::numbers::pi * 65536));
    else if (setMark)
      WShpProp("rotation", 315 * 65536);
    if (inlined) WShpProp("fPseudoInline", 1);
    if (textPath) DoTextPath(drawn, setMark);
  }
  if (AGraphic->Type_() != agtShape && (frame || text)) {
    if (!rotate->FFilled) WShpProp("fFilled", 0);
    WShpProp("fillColor", SwapRB(rotate->FFillColor));
    if (!rotate->FStroked) WShpProp("fLine", 0);
    WShpProp("lineColor", SwapRB(rotate->FStrokeColor));
    WShpProp("lineWidth", Round(rotate->FStrokeWeight * 12700));
    // The title is the shape's description: a picture that was not there keeps its words so.
    if (!AGraphic->FTitle.empty()) {
      WStr("{\\sp{\\sn wzDescription}{\\sv ");
      WStrUC(AGraphic->FTitle);
      WEndGroup(2);
    }
  }
  if (AGraphic->Type_() == agtShape && !filled) {
    WShpProp("fillColor", SwapRB(setMark ? 0xC0C0C0 : rotate->FFillColor));
    if (setMark) WShpProp("fLine", 0);
    if (rotate->FStrokeColor != 0) WShpProp("lineColor", SwapRB(rotate->FStrokeColor));
    if (rotate->FStrokeWeight != 0) WShpProp("lineWidth", Round(rotate->FStrokeWeight * 12700));
  }
  if (text) {
    WStr("{\\shptxt ");
    DoParas(text->Paras(), 0);
    WEndGroup();
  }
  if (shown) {
    if (!inlined) WStr("{\\sp{\\sn pib}{\\sv ");
    DoPicture(AGraphic, shown);
    if (!inlined) WEndGroup(2);
  }
  if (shape) WEndGroup();
  // A reader that shows no picture of a shape shows its result: the picture itself.
  if (shown && !inlined) {
    WStr("{\\shprslt ");
    DoPicture(AGraphic, shown);
    WEndGroup();
  }
  WEndGroup();
  // The object's result and the object.
  if (object) WEndGroup(2);
}

void TKDNWriteRTF::DoTextPath(const TKDNGraphicShape *AShape, bool AMarkPlace) {
  auto text = [&](const char *AName, const String &AValue) {
    WStr(std::string("{\\sp{\\sn ") + AName + "}{\\sv ");
    WStrUC(AValue);
    WEndGroup(2);
  };
  text("gtextUNICODE", AShape->FTextPath);
  WShpProp("fGtext", 1);
  // Readers know a watermark by its name.
  static constexpr StringView markName = u"PowerPlusWaterMarkObject";
  String name = AShape->FShapeId;
  if (AShape->FIsWatermark && !name.starts_with(markName)) name = String(markName) + u"1";
  if (!name.empty()) text("wzName", name);
  // Where the shape is aligned rather than placed (a watermark set by the program in the middle of
  // the margins).
  TKDNGrObjHorizPos horiz = AShape->FHorizPos;
  TKDNGrObjVertPos vert = AShape->FVertPos;
  if (AMarkPlace) horiz = agohpCenter, vert = agovpCenter;
  if (horiz != agohpAbsolute) WShpProp("posh", horiz);
  if (vert != agovpAbsolute) WShpProp("posv", vert);
}

namespace {

// The bytes and kind a picture is written with. Kinds RTF has no keyword for become PNG (WMF
// keeps its kind without the placeable header); a bitmap the program drew has no bytes of its own
// and is written as PNG too.
struct TPictData {
  const char *Kind = nullptr;
  TMemoryStream *Data = nullptr;
  std::unique_ptr<TMemoryStream> Own;
  Integer MetaW = 0, MetaH = 0;  // a metafile's size in hundredths of a millimetre
};

constexpr uint32_t PlaceableKey = 0x9AC6CDD7u;

uint32_t LE32(const uint8_t *P) {
  return static_cast<uint32_t>(P[0]) | static_cast<uint32_t>(P[1]) << 8 | static_cast<uint32_t>(P[2]) << 16 |
         static_cast<uint32_t>(P[3]) << 24;
}
int16_t LE16(const uint8_t *P) {
  return static_cast<int16_t>(static_cast<uint16_t>(P[0] | P[1] << 8));
}

TPictData PictData(TKDNPictureType AType, TMemoryStream *AData, TKDNBitmap *ABitmap) {
  TPictData out;
  out.Data = AData;
  const Int64 size = AData ? AData->Size() : 0;
  const auto *bytes = AData ? static_cast<const uint8_t *>(AData->Memory()) : nullptr;
  if (size > 0) switch (AType) {
      case aptJPG:
        out.Kind = "\\jpegblip";
        return out;
      case aptPNG:
        out.Kind = "\\pngblip";
        return out;
      case aptEMF:
        out.Kind = "\\emfblip";
        return out;
      case aptBMP:
        // A device-independent bitmap is the file without its 14-byte file header.
        if (size > 14 && bytes[0] == 'B' && bytes[1] == 'M') {
          out.Own = std::make_unique<TMemoryStream>();
          out.Own->WriteBuffer(bytes + 14, size - 14);
          out.Data = out.Own.get();
          out.Kind = "\\dibitmap0";
          return out;
        }
        break;
      case aptWMF:
        out.Kind = "\\wmetafile8";
        if (size > 22 && LE32(bytes) == PlaceableKey) {
          const int16_t left = LE16(bytes + 6), top = LE16(bytes + 8), right = LE16(bytes + 10),
                        bottom = LE16(bytes + 12);
          const uint16_t inch = static_cast<uint16_t>(LE16(bytes + 14));
          if (inch > 0) {
            out.MetaW = static_cast<Integer>(Round((right - left) * 2540.0 / inch));
            out.MetaH = static_cast<Integer>(Round((bottom - top) * 2540.0 / inch));
          }
          out.Own = std::make_unique<TMemoryStream>();
          out.Own->WriteBuffer(bytes + 22, size - 22);
          out.Data = out.Own.get();
        }
        return out;
      default:
        break;
    }
  if (std::unique_ptr<TMemoryStream> png = KDNPictureToPNG(size > 0 ? AData : nullptr, AType, ABitmap)) {
    out.Own = std::move(png);
    out.Data = out.Own.get();
    out.Kind = "\\pngblip";
  }
  return out;
}

}  // namespace

void TKDNWriteRTF::DoPicture(const TKDNCharRunPicture *ARun) {
  TKDNBitmap *bitmap = ARun->Bitmap();
  const Integer w = bitmap ? bitmap->GetPixWidth() : 0;
  const Integer h = bitmap ? bitmap->GetPixHeight() : 0;
  // The bitmap's pixels at the screen's 96 per inch.
  DoPictureData(ARun->OrigType(), ARun->Origdata(), w * 0.75, h * 0.75, w, h, nullptr, bitmap);
}

void TKDNWriteRTF::DoPicture(const TKDNGraphicObj *AGraphic, TKDNPicture *APicture) {
  if (!APicture) return;
  auto *bmp = dynamic_cast<TKDNPictureBMP *>(APicture);
  DoPictureData(APicture->OrigType(), APicture->OrigData(), AGraphic->FWidth, AGraphic->FHeight, APicture->Width(),
                APicture->Height(), dynamic_cast<const TKDNGraphicPicture *>(AGraphic),
                bmp && !APicture->OrigData() ? bmp->Bitmap() : nullptr);
}

void TKDNWriteRTF::DoPictureData(TKDNPictureType AType, TMemoryStream *AData, double AGoalW, double AGoalH,
                                 Integer APixW, Integer APixH, const TKDNGraphicPicture *ACrop, TKDNBitmap *ABitmap) {
  TPictData pict = PictData(AType, AData, ABitmap);
  // A crop is cut from the whole picture, whose size the goal gives.
  double cl = 0, ct = 0, cr = 0, cb = 0;
  if (ACrop && ACrop->HasCrop()) {
    cl = ACrop->FCropLeft;
    ct = ACrop->FCropTop;
    cr = ACrop->FCropRight;
    cb = ACrop->FCropBottom;
    if (cl + cr < 1) AGoalW /= 1 - cl - cr;
    if (ct + cb < 1) AGoalH /= 1 - ct - cb;
  }
  WStr("{\\pict");
  WPropTwips("picwgoal", AGoalW);
  WPropTwips("pichgoal", AGoalH);
  if (pict.Kind) WStr(pict.Kind);
  WProp("picw", pict.MetaW > 0 ? pict.MetaW : APixW);
  WProp("pich", pict.MetaH > 0 ? pict.MetaH : APixH);
  WPropTwipsNZ("piccropl", cl * AGoalW);
  WPropTwipsNZ("piccropt", ct * AGoalH);
  WPropTwipsNZ("piccropr", cr * AGoalW);
  WPropTwipsNZ("piccropb", cb * AGoalH);
  WChar(' ');
  WStream(pict.Data);
  WEndGroup();
}

// ---------------------------------------------------------------------------------------------
// Tracked formatting changes
// ---------------------------------------------------------------------------------------------

void TKDNWriteRTF::WRevisionBy(const char *AAuthor, const char *ADate, const TKDNRevisionData *ARevision) {
  // Always a word last: the text that follows after its space is the run's.
  auto author = FRevAuthorIndex.find(ARevision->FAuthor);
  WProp(AAuthor, author != FRevAuthorIndex.end() ? author->second : 0);
  if (const int32_t dttm = RtfDateTimeToDttm(ARevision->FDate)) WProp(ADate, dttm);
}

void TKDNWriteRTF::DoFormatRevision(TKDNLogPara *APara, const TKDNCharRun *ARun) {
  const TKDNRevisionDataCHPX *change = ARun->CHPX() ? ARun->CHPX()->GetRevision() : nullptr;
  if (!change) return;
  FFormatChangeOpen = true;
  // The look before the change whole, as the run's paragraph and its former properties give it.
  const TKDNCHPX *before = change->FCHPX.get();
  TRtfFont font;
  const TKDNCHP *master = before && before->FCHP ? before->FCHP : FDoc->GetMasterCHP();
  font.Apply(master);
  font.ApplyHidden(master);
  if (TKDNTableCell *cell = APara->Cell()) cell->ApplyStyleFont(&font);
  if (const TKDNParaStyle *style = APara->PAPX() ? APara->PAPX()->GetStyle() : nullptr) {
    font.Apply(style);
    font.ApplyHidden(style);
  }
  if (before) {
    font.Apply(before);
    font.ApplyHidden(before);
  }
  WStr("{\\*\\oldcprops \\plain");
  const bool subSuper = FSubSuper;
  DoFontData(font, before ? before->GetStyle() : nullptr, ParaStyleFont(WrittenParaStyle(APara)),
             RightToLeftText(ARun->RawText()));
  FSubSuper = subSuper;
  WEndGroup();
  WRevisionBy("crauth", "crdate", change);
}

void TKDNWriteRTF::DoParaFormatRevision(TKDNLogPara *APara) {
  const TKDNPAPX *own = APara->PAPX();
  const TKDNRevisionDataPAPX *change = own ? own->GetRevision() : nullptr;
  if (!change) return;
  // The paragraph's look before the change whole; a former look that names no style had the
  // paragraph's.
  const TKDNPAPX *before = change->FPAPX.get();
  const TKDNStyle *style = before && before->GetStyle() ? before->GetStyle() : WrittenParaStyle(APara);
  TKDNParaData data, base;
  data.Reset(FDoc->GetMasterPAP());
  if (style) {
    data.Apply(style);
    base.Reset(FDoc->GetMasterPAP());
    base.Apply(style);
  }
  if (before) data.Apply(before);
  WStr("{\\*\\oldpprops \\pard");
  if (const int ref = StyleRef(style); ref >= 0) WProp("s", ref);
  DoParaData(data, before, style ? &base : nullptr);
  DoParaBorders(data);
  WEndGroup();
  WRevisionBy("prauth", "prdate", change);
}

// ---------------------------------------------------------------------------------------------
// A comment's kept text
// ---------------------------------------------------------------------------------------------

namespace {

// The value of attribute AName in the start tag ATag ("" when absent).
std::string TagAttribute(std::string_view ATag, std::string_view AName) {
  for (size_t at = ATag.find(AName); at != std::string_view::npos; at = ATag.find(AName, at + 1)) {
    const size_t eq = at + AName.size();
    if (at == 0 || ATag[at - 1] != ' ' || eq + 1 >= ATag.size() || ATag[eq] != '=' ||
        (ATag[eq + 1] != '"' && ATag[eq + 1] != '\''))
      continue;
    const size_t close = ATag.find(ATag[eq + 1], eq + 2);
    if (close == std::string_view::npos) return std::string();
    return std::string(ATag.substr(eq + 2, close - eq - 2));
  }
  return std::string();
}

bool TagSwitchOn(std::string_view ATag) {
  const std::string v = TagAttribute(ATag, "w:val");
  return v.empty() || v == "1" || v == "true" || v == "on";
}

// The paragraphs of a comment's kept XML (prefix w), each its pieces in order: runs' text with
// their bold, italic and colour, fields of field characters or simple fields, and links (whose
// addresses ALink gives by relationship id).
std::vector<std::vector<TCommentPiece>> PiecesOfXml(const std::string &AXml,
                                                    const std::function<String(const std::string &)> &ALink) {
  std::vector<std::vector<TCommentPiece>> paras;
  std::vector<TCommentPiece> *para = nullptr;
  TCommentPiece look;  // the run's look
  int inPPr = 0, inRPr = 0, inChange = 0;
  auto add = [&](TCommentPiece::TKind AKind, const String &AText) {
    if (!para) para = &paras.emplace_back();
    TCommentPiece p = look;
    p.Kind = AKind;
    p.Text = AText;
    if (AKind == TCommentPiece::cpText && !para->empty() && para->back().Kind == TCommentPiece::cpText &&
        para->back().Bold == p.Bold && para->back().Italic == p.Italic && para->back().Color == p.Color)
      para->back().Text += AText;
    else
      para->push_back(std::move(p));
  };
  for (size_t i = AXml.find('<'); i != std::string::npos; i = AXml.find('<', i)) {
    const size_t close = AXml.find('>', i);
    if (close == std::string::npos) break;
    const std::string_view tag(AXml.data() + i + 1, close - i - 1);
    i = close + 1;
    if (tag.empty() || tag[0] == '?' || tag[0] == '!') continue;
    const bool end = tag[0] == '/', empty = tag.back() == '/';
    const std::string_view body = end ? tag.substr(1) : tag;
    const std::string_view name = body.substr(0, std::min(body.find_first_of(" /\t\r\n"), body.size()));
    if (name == "w:pPr") {
      if (!empty) inPPr += end ? -1 : 1;
      continue;
    }
    if (name == "w:rPrChange") {
      if (!empty) inChange += end ? -1 : 1;
      continue;
    }
    if (inPPr > 0 || inChange > 0) continue;
    if (name == "w:p") {
      if (!end && !empty) para = &paras.emplace_back();
      if (end || empty) {
        if (!para) paras.emplace_back();
        para = nullptr;
      }
    } else if (name == "w:r") {
      if (!end) look = TCommentPiece();
    } else if (name == "w:rPr") {
      if (!empty) inRPr += end ? -1 : 1;
    } else if (inRPr > 0) {
      if (end) continue;
      if (name == "w:b") look.Bold = TagSwitchOn(tag);
      if (name == "w:i") look.Italic = TagSwitchOn(tag);
      if (const std::string color = TagAttribute(tag, "w:val"); name == "w:color" && color.size() == 6)
        look.Color = color == "auto" ? -1 : static_cast<int64_t>(std::strtoul(color.c_str(), nullptr, 16));
    } else if ((name == "w:t" || name == "w:instrText") && !end && !empty) {
      const size_t to = AXml.find('<', i);
      const String text =
          XmlText(std::string_view(AXml).substr(i, to == std::string::npos ? std::string::npos : to - i));
      add(name == "w:t" ? TCommentPiece::cpText : TCommentPiece::cpInstr, text);
    } else if (name == "w:tab" && !end) {
      add(TCommentPiece::cpText, u"\t");
    } else if ((name == "w:br" || name == "w:cr") && !end) {
      add(TCommentPiece::cpText, u"\v");
    } else if (name == "w:fldChar" && !end) {
      const std::string kind = TagAttribute(tag, "w:fldCharType");
      if (kind == "begin") add(TCommentPiece::cpFieldBegin, String());
      if (kind == "separate") add(TCommentPiece::cpFieldSeparate, String());
      if (kind == "end") add(TCommentPiece::cpFieldEnd, String());
    } else if (name == "w:fldSimple") {
      look = TCommentPiece();
      if (end) {
        add(TCommentPiece::cpFieldEnd, String());
        continue;
      }
      add(TCommentPiece::cpFieldBegin, String());
      add(TCommentPiece::cpInstr, XmlText(TagAttribute(tag, "w:instr")));
      add(empty ? TCommentPiece::cpFieldEnd : TCommentPiece::cpFieldSeparate, String());
    } else if (name == "w:hyperlink" && !empty) {
      look = TCommentPiece();
      if (end) {
        add(TCommentPiece::cpLinkEnd, String());
        continue;
      }
      const String address = ALink(TagAttribute(tag, "r:id"));
      const String anchor = XmlText(TagAttribute(tag, "w:anchor"));
      String instr = u"HYPERLINK";
      if (!address.empty()) instr += u" \"" + address + u"\"";
      if (!anchor.empty()) instr += u" \\l \"" + anchor + u"\"";
      add(TCommentPiece::cpLinkBegin, address.empty() && anchor.empty() ? String() : instr);
    }
  }
  return paras;
}

}  // namespace

std::vector<std::vector<TCommentPiece>> CommentPieces(const TKDNComment *AComment) {
  // Only while its lines are those it was read as: an edit made the package's paragraphs stale.
  if (!AComment || AComment->FKeptXml.empty() || AComment->Text()->Text() != AComment->FKeptText) return {};
  const TKDNKeptDrawing *related = AComment->FKeptRelated.get();
  std::vector<std::vector<TCommentPiece>> paras = PiecesOfXml(AComment->FKeptXml, [related](const std::string &AId) {
    if (related && !AId.empty())
      for (const TKDNPackagePart &part : related->Parts)
        if (part.Owner.empty() && StringToUTF8(part.Id) == AId) return part.Target;
    return String();
  });
  // Only where they hold the comment's lines, word for word.
  const TStringList *lines = AComment->Text();
  if (static_cast<int>(paras.size()) != lines->Count()) return {};
  for (int i = 0; i < lines->Count(); ++i) {
    String text;
    for (const TCommentPiece &piece : paras[static_cast<size_t>(i)])
      if (piece.Kind == TCommentPiece::cpText) text += piece.Text;
    if (text != lines->Strings(i)) return {};
  }
  return paras;
}

bool TKDNWriteRTF::DoKeptComment(const TKDNComment *AComment) {
  const std::vector<std::vector<TCommentPiece>> paras = CommentPieces(AComment);
  if (paras.empty()) return false;
  // The fields and links open, innermost last: in its instruction, in its result, or a link to
  // nowhere, which is only its text.
  enum TOpen : uint8_t { oInstr, oResult, oText };
  std::vector<TOpen> open;
  for (size_t i = 0; i < paras.size(); ++i) {
    WStr(i > 0 ? "\\par\\pard\\plain " : "\\pard\\plain ");
    for (const TCommentPiece &piece : paras[i]) switch (piece.Kind) {
        case TCommentPiece::cpText: {
          const bool plain = !piece.Bold && !piece.Italic && piece.Color < 0;
          if (!plain) {
            WBeginGroup();
            if (piece.Bold) WStr("\\b");
            if (piece.Italic) WStr("\\i");
            if (piece.Color >= 0) WProp("cf", ColorRef(static_cast<uint32_t>(piece.Color)));
            WChar(' ');
          }
          // Tabs and line breaks as their words.
          size_t from = 0;
          for (size_t k = 0; k <= piece.Text.size(); ++k) {
            if (k < piece.Text.size() && piece.Text[k] != u'\t' && piece.Text[k] != u'\v') continue;
            WStrUC(piece.Text.substr(from, k - from));
            if (k < piece.Text.size()) WStr(piece.Text[k] == u'\t' ? "\\tab " : "\\line ");
            from = k + 1;
          }
          if (!plain) WEndGroup();
          break;
        }
        case TCommentPiece::cpFieldBegin:
          WStr("{\\field{\\*\\fldinst ");
          open.push_back(oInstr);
          break;
        case TCommentPiece::cpInstr:
          if (!open.empty() && open.back() == oInstr) WStrUC(piece.Text);
          break;
        case TCommentPiece::cpFieldSeparate:
          if (!open.empty() && open.back() == oInstr) {
            WStr("}{\\fldrslt ");
            open.back() = oResult;
          }
          break;
        case TCommentPiece::cpFieldEnd:
        case TCommentPiece::cpLinkEnd:
          if (!open.empty()) {
            if (open.back() != oText) WEndGroup(2);
            open.pop_back();
          }
          break;
        case TCommentPiece::cpLinkBegin:
          // A link is a field of its own; one to nowhere is its text.
          if (piece.Text.empty()) {
            open.push_back(oText);
            break;
          }
          WStr("{\\field{\\*\\fldinst ");
          WStrUC(u" " + piece.Text);
          WStr("}{\\fldrslt ");
          open.push_back(oResult);
          break;
      }
  }
  for (; !open.empty(); open.pop_back())
    if (open.back() != oText) WEndGroup(2);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Sections' headers and footers
// ---------------------------------------------------------------------------------------------

namespace {

// The slots of THdrFtrShown: headers, then footers, each first page, every page, even pages (the
// order the groups are written in).
constexpr int HdrFtrSlot(bool AHeader, TKDNSEPHdrFtrType AType) {
  return (AHeader ? 0 : 3) + (AType == ashfFirst ? 0 : AType == ashfEven ? 2 : 1);
}

}  // namespace

TKDNWriteRTF::THdrFtrShown TKDNWriteRTF::ShownHdrFtrs(const TKDNSEP *ASEP, const THdrFtrShown *ABefore) const {
  auto own = [this](bool AHeader, TKDNSEPHdrFtrType AType) -> TKDNLogDocEditor * {
    TKDNHeadersFooters *set = AHeader ? FDoc->Headers() : FDoc->Footers();
    if (!set) return nullptr;
    return AType == ashfFirst ? set->First() : AType == ashfEven ? set->Even() : set->Default_();
  };
  THdrFtrShown shown{};
  if (!ASEP || !ASEP->FHdrFtrsRead) {
    for (const bool header : {true, false})
      for (const TKDNSEPHdrFtrType type : {ashfFirst, ashfDefault, ashfEven})
        shown[static_cast<size_t>(HdrFtrSlot(header, type))] = own(header, type);
    return shown;
  }
  if (ABefore) shown = *ABefore;
  for (const TKDNSEPHdrFtr &ref : ASEP->FHdrFtrs) {
    // An even-page one the file's settings show nowhere stays unshown: written, it would be shown.
    if (ref.Unused) continue;
    shown[static_cast<size_t>(HdrFtrSlot(ref.Header, ref.Type))] =
        ref.Story ? static_cast<TKDNLogDocEditor *>(ref.Story.get()) : own(ref.Header, ref.SetType);
  }
  return shown;
}

void TKDNWriteRTF::WriteHdrFtrs(const THdrFtrShown &AShown, const THdrFtrShown *ABefore) {
  static constexpr const char *groups[] = {"{\\headerf ", "{\\header ", "{\\headerl ",
                                           "{\\footerf ", "{\\footer ", "{\\footerl "};
  // A first page's own story shows on a document's first page when no section says whether its
  // first page has one, as layout shows it; where sections say, their setups say it (a title page
  // here would give the first section one it has not).
  const bool title = !ABefore && (!FDoc->SEP() || !FDoc->SEP()->FTitlePg) && !FDoc->Paras()->SectionsAskForTitlePages();
  for (size_t slot = 0; slot < AShown.size(); ++slot) {
    TKDNLogDocEditor *story = AShown[slot];
    TKDNHeadersFooters *set = slot < 3 ? FDoc->Headers() : FDoc->Footers();
    // Our reading shows sections' own even-page ones only where the first section gives one: where
    // the document has even pages' own and the first section none, an empty one stands in, as its
    // even pages show.
    const bool evenStandIn = !ABefore && slot % 3 == 2 && set && set->Even();
    if (ABefore ? story == (*ABefore)[slot] : !story && !evenStandIn) continue;
    WStr(groups[slot]);
    if (title && slot % 3 == 0 && set && story == set->First()) WStr("\\titlepg ");
    // A kind the section before showed and this one does not: an empty one stands in.
    if (story) DoParas(story->Paras(), 0);
    WEndGroup();
  }
}

// ---------------------------------------------------------------------------------------------
// Sections' line numbers and page borders
// ---------------------------------------------------------------------------------------------

namespace {

// The start of the first element AName (prefix w) of kept XML, not of one whose name goes on.
size_t ElementAt(const std::string &AXml, std::string_view AName, size_t AFrom) {
  const std::string open = "<w:" + std::string(AName);
  for (size_t at = AXml.find(open, AFrom); at != std::string::npos; at = AXml.find(open, at + 1)) {
    const char after = at + open.size() < AXml.size() ? AXml[at + open.size()] : '\0';
    if (after == '>' || after == ' ' || after == '/') return at;
  }
  return std::string::npos;
}

// The element AName (prefix w) of kept XML with what it holds; empty when there is none.
std::string KeptElement(const std::string &AXml, std::string_view AName) {
  const size_t at = ElementAt(AXml, AName, 0);
  if (at == std::string::npos) return std::string();
  const size_t tagEnd = AXml.find('>', at);
  if (tagEnd == std::string::npos) return std::string();
  if (AXml[tagEnd - 1] == '/') return AXml.substr(at, tagEnd + 1 - at);
  const std::string close = "</w:" + std::string(AName) + ">";
  const size_t end = AXml.find(close, tagEnd);
  return end == std::string::npos ? AXml.substr(at) : AXml.substr(at, end + close.size() - at);
}

// A number of kept XML; ADefault for none or another text.
int64_t KeptNumber(const std::string &AValue, int64_t ADefault) {
  return AValue.empty() ? ADefault : StrToInt64Def(String(AValue.begin(), AValue.end()), ADefault);
}

// A side of a section's page borders: its RTF word and the attributes of its element.
struct TKeptPageBorder {
  const char *Word;
  std::string Style, Size, Space, Color, Shadow, Frame;
};

// The sides a section's kept page borders set, in the order top, left, bottom, right.
std::vector<TKeptPageBorder> KeptPageBorders(const std::string &AXml) {
  std::vector<TKeptPageBorder> sides;
  const std::string borders = KeptElement(AXml, "pgBorders");
  if (borders.empty()) return sides;
  // The sides are the elements inside: the start tag's own attributes are not theirs.
  const std::string inner = borders.substr(std::min(borders.size(), borders.find('>') + 1));
  static constexpr std::pair<const char *, const char *> names[] = {
      {"top", "pgbrdrt"}, {"left", "pgbrdrl"}, {"bottom", "pgbrdrb"}, {"right", "pgbrdrr"}};
  for (const auto &[name, word] : names) {
    if (ElementAt(inner, name, 0) == std::string::npos) continue;
    sides.push_back({word, KDNKeptValue(inner, name, "w:val"), KDNKeptValue(inner, name, "w:sz"),
                     KDNKeptValue(inner, name, "w:space"), KDNKeptValue(inner, name, "w:color"),
                     KDNKeptValue(inner, name, "w:shadow"), KDNKeptValue(inner, name, "w:frame")});
  }
  return sides;
}

// A kept colour ("FF0000"); KDN_NO_COLOR for "auto" or none.
uint32_t KeptColor(const std::string &AValue) {
  if (AValue.size() != 6 || AValue.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return KDN_NO_COLOR;
  return static_cast<uint32_t>(std::strtoul(AValue.c_str(), nullptr, 16));
}

bool KeptFlag(const std::string &AValue) {
  return AValue == "1" || AValue == "true" || AValue == "on";
}

}  // namespace

void TKDNWriteRTF::CollectPageBorderColors(TKDNLogParas *AParas) {
  auto collect = [this](const TKDNSEP *ASEP) {
    if (ASEP)
      for (const TKeptPageBorder &side : KeptPageBorders(ASEP->FKeptXml))
        if (const uint32_t color = KeptColor(side.Color); color != KDN_NO_COLOR) AddColor(color);
  };
  for (int i = 0; i < AParas->Count(); ++i)
    if (AParas->Items(i)->Type_() == alptPara) collect(static_cast<TKDNLogPara *>(AParas->Items(i))->SEP());
  collect(FDoc->SEP());
}

void TKDNWriteRTF::DoLineNumbers(const std::string &AXml) {
  const std::string numbers = KeptElement(AXml, "lnNumType");
  if (numbers.empty()) return;
  // Numbered every so many lines (1: every line); a package's first number counts from 0.
  WProp("linemod", std::clamp<int64_t>(KeptNumber(KDNKeptValue(numbers, "lnNumType", "w:countBy"), 1), 1, 100));
  if (const int64_t distance = KeptNumber(KDNKeptValue(numbers, "lnNumType", "w:distance"), -1); distance >= 0)
    WProp("linex", distance);
  if (const int64_t start = KeptNumber(KDNKeptValue(numbers, "lnNumType", "w:start"), 0); start > 0)
    WProp("linestarts", std::min<int64_t>(start + 1, 32767));
  const std::string restart = KDNKeptValue(numbers, "lnNumType", "w:restart");
  WStr(restart == "newSection" ? "\\linerestart" : restart == "continuous" ? "\\linecont" : "\\lineppage");
}

void TKDNWriteRTF::DoPageBorders(const std::string &AXml) {
  const std::vector<TKeptPageBorder> sides = KeptPageBorders(AXml);
  if (sides.empty()) return;
  // The pages they go round, whether behind the text, and from where they are measured.
  const std::string borders = KeptElement(AXml, "pgBorders");
  const std::string display = KDNKeptValue(borders, "pgBorders", "w:display");
  const int64_t options = (display == "firstPage"      ? 1
                           : display == "notFirstPage" ? 2
                                                       : 0) |
                          (KDNKeptValue(borders, "pgBorders", "w:zOrder") == "back" ? 8 : 0) |
                          (KDNKeptValue(borders, "pgBorders", "w:offsetFrom") == "page" ? 32 : 0);
  if (options != 0) WProp("pgbrdropt", options);
  for (const TKeptPageBorder &side : sides) {
    const TST_Border style = RtfBorderOfXmlName(side.Style);
    // A kind of line RTF has no word for (a picture border) is drawn as a single line.
    const char *word = BorderKeyword(style == stbNil && side.Style != "nil" ? stbSingle : style);
    if (!word) continue;
    WProp(side.Word);
    WProp(word);
    // Widths in eighths of a point, the space in points.
    WProp("brdrw", Round(static_cast<double>(KeptNumber(side.Size, 4)) * 2.5));
    if (const int64_t space = KeptNumber(side.Space, 0); space > 0) WProp("brsp", std::min<int64_t>(space, 31) * 20);
    // Black is the automatic colour, as "auto" is.
    if (const int color = ColorRef(KeptColor(side.Color)); color > 0) WProp("brdrcf", color);
    if (KeptFlag(side.Shadow)) WProp("brdrsh");
    if (KeptFlag(side.Frame)) WProp("brdrframe");
  }
}

// ---------------------------------------------------------------------------------------------
// Rows' skipped columns and lines
// ---------------------------------------------------------------------------------------------

double TKDNWriteRTF::SkippedWidth(const TKDNTableRow *ARow, const std::vector<double> &AGrid, bool AAfter) {
  const TKDNTableRowProps *props = ARow->FProps.get();
  if (!props) return 0;
  const size_t before = static_cast<size_t>(std::clamp(props->FGridBefore, 0, 64));
  const size_t after = static_cast<size_t>(std::clamp(props->FGridAfter, 0, 64));
  if (!AAfter) {
    if (before == 0) return 0;
    if (const double stated = ARow->SkippedWidthBefore(); stated > 0) return stated;
    return before < AGrid.size() && AGrid[before] > 0 ? AGrid[before] : 0;
  }
  if (after == 0) return 0;
  if (props->FWAfterType == atwtPoints && props->FWAfter > 0) return props->FWAfter;
  // The last columns of the grid read with the table, where it has the row's columns; else the
  // grid's edge after them, from where the row's cells end.
  size_t k = before;
  for (int c = 0; c < ARow->Count(); ++c) k += static_cast<size_t>(std::max(1, ARow->GetCells(c)->GridSpan()));
  const TKDNTable *table = ARow->Table();
  if (const TKDNTAPX *tapx = table ? table->TAPX() : nullptr; tapx && tapx->FGrid.size() == k + after) {
    double w = 0;
    for (size_t i = k; i < k + after; ++i) w += std::max(0.0, tapx->FGrid[i]);
    if (w > 0) return w;
  }
  const double end = SkippedWidth(ARow, AGrid, false) + ARow->GetWidth();
  return k + after < AGrid.size() && AGrid[k + after] > end ? AGrid[k + after] - end : 0;
}

void TKDNWriteRTF::DoLine(const TKDNGraphicLine *ALine, bool AInFlow) {
  // The model's line runs from its place across its width and down its height; RTF's across its
  // box from the top left, unless flipped across (from the right) or down (from the bottom).
  const bool inlined = AInFlow || ALine->FWrap == agowInLine;
  const double x1 = inlined ? 0 : ALine->FPosLeft, y1 = inlined ? 0 : ALine->FPosTop;
  const double x2 = x1 + ALine->FWidth, y2 = y1 + ALine->FHeight;
  WStr("{\\shp{\\*\\shpinst");
  WPropTwips("shpleft", std::min(x1, x2));
  WPropTwips("shptop", std::min(y1, y2));
  WPropTwips("shpright", std::max(x1, x2));
  WPropTwips("shpbottom", std::max(y1, y2));
  const TKDNGrObjHorizPosRelative horizRel = ALine->FHorizPosRel;
  const TKDNGrObjVertPosRelative vertRel = ALine->FVertPosRel;
  WStr(horizRel == agohprMargin ? "\\shpbxmargin" : horizRel == agohprPage ? "\\shpbxpage" : "\\shpbxcolumn");
  if (horizRel > agohprColumn) WStr("\\shpbxignore");
  WStr(vertRel == agovprMargin ? "\\shpbymargin" : vertRel == agovprPage ? "\\shpbypage" : "\\shpbypara");
  if (vertRel > agovprParagraph) WStr("\\shpbyignore");
  // Text goes on over and under a line, in front of it or behind it.
  WProp("shpwr", 3);
  WProp("shpfblwtxt", ALine->FWrap == agowBehind ? 1 : 0);
  WShpProp("shapeType", 20);
  if (horizRel > agohprColumn) WShpProp("posrelh", horizRel);
  if (vertRel > agovprParagraph) WShpProp("posrelv", vertRel);
  if (x2 < x1) WShpProp("fFlipH", 1);
  if (y2 < y1) WShpProp("fFlipV", 1);
  if (ALine->FStroked) {
    WShpProp("lineColor", SwapRB(ALine->FStrokeColor));
    WShpProp("lineWidth", Round(ALine->FStrokeWeight * 12700));
  } else {
    WShpProp("fLine", 0);
  }
  if (inlined) WShpProp("fPseudoInline", 1);
  WEndGroup(2);
}

}  // namespace kdn
