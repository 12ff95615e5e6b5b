// The RTF writer's entry, its collect pass, the document header, the font, colour, style and list
// tables, and the low-level output. The body is KDNWriteRTFBody.cpp.
#include "formats/KDNWriteRTF.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "formats/KDNKeptValue.h"
#include "formats/KDNSaveWarnings.h"
#include "formats/KDNWriteRTFPriv.h"
#include "foundation/KDNDefs.h"
#include "layout/KDNListLabels.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogSelection.h"
#include "model/KDNLogTable.h"
#include "model/KDNRevision.h"
#include "rtl/CodePages.h"
#include "rtl/DateUtils.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

// Output goes to the stream in blocks of about this size.
constexpr size_t RtfFlushSize = 1 << 16;

String FontKey(const String &AName) {
  return LowerCase(AName);
}

// The code page the header names: a reader that skips \\u shows its bytes.
constexpr Cardinal RtfCodePage = 1252;

// The byte of a character in that code page; 0 when it has none.
uint8_t RtfAnsiByte(Char c) {
  // From A0 hex on the code page is Latin-1; below, 32 bytes of its own.
  if (c >= 0xA0 && c <= 0xFF) return static_cast<uint8_t>(c);
  static const std::array<Char, 32> high = [] {
    std::array<Char, 32> t{};
    for (int i = 0; i < 32; ++i) t[i] = AnsiCharToChar(static_cast<uint8_t>(0x80 + i), RtfCodePage);
    return t;
  }();
  if (c < 0x100) return 0;
  for (int i = 0; i < 32; ++i)
    if (high[i] == c) return static_cast<uint8_t>(0x80 + i);
  return 0;
}

// Document text: the three characters of the syntax after a backslash, the rest of ASCII as it
// is, everything else as \\uN followed by one fallback character (the header says \\uc1): the
// code page's byte for it, else a question mark, as a hex byte too: some readers skip more than
// the one character after \\uN when it is plain text, and lose the words that follow it.
void AppendEscaped(std::string &AOut, StringView AText) {
  for (Char c : AText) {
    if (c == u'\\' || c == u'{' || c == u'}') {
      AOut += '\\';
      AOut += static_cast<char>(c);
    } else if (c < 128) {
      AOut += static_cast<char>(c);
    } else {
      char buf[24];
      const uint8_t b = RtfAnsiByte(c);
      const int n = b ? std::snprintf(buf, sizeof(buf), "\\u%u\\'%02x", static_cast<unsigned>(c), b)
                      : std::snprintf(buf, sizeof(buf), "\\u%u\\'3f", static_cast<unsigned>(c));
      AOut.append(buf, static_cast<size_t>(n));
    }
  }
}

}  // namespace

TKDNWriteRTF::TKDNWriteRTF(TKDNLogDocEditor *ADoc) : FDoc(ADoc) {}

TKDNWriteRTF::~TKDNWriteRTF() = default;

void TKDNWriteRTF::SaveToStream(TStream *AStream, TKDNLogSelection *ASelection) {
  FStream = AStream;
  FOut.clear();
  FOut.reserve(RtfFlushSize * 2);
  FDrawingsAsPictures = FDrawingsLeftOut = FRubyLost = 0;
  if (!ASelection) {
    DoMainDocument(FDoc->Paras());
    KDNWarnDrawingsLost(FDoc->Errors(), FDrawingsAsPictures, FDrawingsLeftOut, u"the file");
    KDNWarnChunksLost(FDoc->Errors(), KDNKeptChunksIn(FDoc->Paras()), u"the file");
    if (FRubyLost > 0 && FDoc->Errors())
      FDoc->Errors()->Warning(u"ruby lost: " + KDNCounted(FRubyLost, u"phonetic guide", u"phonetic guides") +
                                  u" of the document written to the file as the base text only, without the guide "
                                  u"above it",
                              3601);
  } else {
    // The copy is detached: it refers to the document's stores and styles but is in no container.
    auto paras = std::make_unique<TKDNLogParas>(nullptr, FDoc->ParaManager());
    ASelection->TagPilcrow();
    ASelection->CopyContent(paras.get());
    FSelection = true;
    DoMainDocument(paras.get());
  }
  Flush();
}

void TKDNWriteRTF::DoMainDocument(TKDNLogParas *AParas) {
  if (FDoc->Bookmarks()) FDoc->Bookmarks()->Reindex();
  // The list labels as the layout shows them, also for a document never laid out.
  TKDNListLabels(FDoc, FDoc).NumberAll(FDoc->Paras());
  AddFont(FDoc->GetMasterCHP()->FFontName);
  AddFont(FDoc->GetMasterCHP()->FFontCs);
  AddFont(FDoc->GetMasterCHP()->FEastAsia);
  // The tables always describe the whole document, so that a pasted part keeps its fonts.
  CollectParas(FDoc->Paras());
  const bool main = FDoc->Type_() == aldtMain;
  if (main) {
    for (TKDNHeadersFooters *set : {FDoc->Headers(), FDoc->Footers()})
      if (set)
        for (TKDNLogDocEditor *sub : {set->Default_(), set->First(), set->Even()})
          if (sub) CollectParas(sub->Paras());
    // Notes and text boxes are written inline and use the same tables.
    for (TKDNLogDocEditor *sub : {FDoc->Footnotes(), FDoc->Endnotes()})
      if (sub) CollectParas(sub->Paras());
    if (FDoc->FTextBoxes)
      for (int i = 0; i < FDoc->FTextBoxes->Count(); ++i) CollectParas(FDoc->FTextBoxes->Items(i)->Paras());
  }
  CollectStylesData();
  CollectNumberingsData();
  if (main && !FSelection) CollectPageBorderColors(AParas);
  if (TKDNLogParaItem *item = AParas->_Last(); item && item->Type_() == alptPara) {
    auto *last = static_cast<TKDNLogPara *>(item);
    const TKDNNumbering *level = last->PAPX() ? last->PAPX()->GetStyledNumbering() : nullptr;
    if (level && level->FLevel > 0) {
      FLastLevelPara = last;
      // The style the paragraph is written with carries the level; without one, a style of its own.
      const TKDNStyle *style = WrittenParaStyle(last);
      FLastLevelOwn = !style && FStyleBase == 0;
      FLastLevelStyle = style ? StyleRef(style) : FLastLevelOwn ? static_cast<int>(FStyles.size()) : 0;
    }
  }

  DoHeader();
  WStr("{\\*\\ftnsep\\pard\\plain\\chftnsep }{\\*\\ftnsepc\\pard\\plain\\chftnsepc}");
  DoFontTable();
  DoColorTable();
  DoStyles();
  WStr("{\\*\\generator Quorvel_2.00.49}");
  if (main && !FSelection) DoInfo();
  if (FHasNumbering) DoNumberings();
  if (!FRevAuthors.empty()) DoRevTable();
  if (main && !FSelection) DoProtUsers();
  if (main && !FSelection) DoPageColor();
  // A copied selection is only the selected text: the headers, footers and sections stay behind.
  if (main && !FSelection) {
    CollectSections(AParas);
    // The first section's setup comes before the headers and footers, which belong to it.
    if (!FSections.empty()) DoSection(FSections.front());
    DoHeadersFooters();
  }
  DoParas(AParas, 0);
  WEndGroup();
}

void TKDNWriteRTF::DoPageColor() {
  // The page's colour is the fill of a background shape, shown (\viewbksp1), red in the fill's low
  // byte.
  const TKDNDOP *dop = FDoc->DOP();
  if (!dop || (!dop->FPageColor && dop->FColor == 0xFFFFFF) || dop->FColor > 0xFFFFFF) return;
  const uint32_t c = dop->FColor;
  WStr("\\viewbksp1{\\*\\background{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright0\\shpbottom0\\shpfhdr0"
       "\\shpbxmargin\\shpbymargin\\shpwr0\\shpwrk0\\shpfblwtxt1\\shpz0{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn fillColor}{\\sv ");
  WStr(std::to_string(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)).c_str());
  WStr("}}{\\sp{\\sn fFilled}{\\sv 1}}{\\sp{\\sn fLine}{\\sv 0}}{\\sp{\\sn fBackground}{\\sv 1}}}}}");
}

// ---------------------------------------------------------------------------------------------
// Collect pass
// ---------------------------------------------------------------------------------------------

void TKDNWriteRTF::AddFont(const String &AName) {
  if (AName.empty()) return;
  auto [it, added] = FFontIndex.try_emplace(FontKey(AName), static_cast<int>(FFontTable.size()));
  if (added) FFontTable.push_back(AName);
}

void TKDNWriteRTF::AddColor(uint32_t AColor) {
  // Black is the automatic colour 0 of the table.
  if (AColor == 0) return;
  auto [it, added] = FColorIndex.try_emplace(AColor, static_cast<int>(FColorTable.size()));
  if (added) FColorTable.push_back(AColor);
}

void TKDNWriteRTF::CollectBorder(const TKDNDocPropBorder *ABorder) {
  if (ABorder) AddColor(ABorder->FColor);
}

void TKDNWriteRTF::CollectCHPX(const TKDNCHPX *ACHPX) {
  if (!ACHPX) return;
  if (ACHPX->Assigned(kdciFontName)) AddFont(ACHPX->GetFontName());
  if (ACHPX->Assigned(kdciFontCs)) AddFont(ACHPX->GetFontCs());
  if (ACHPX->Assigned(kdciEastAsia)) AddFont(ACHPX->GetEastAsia());
  AddColor(ACHPX->GetColor());
  if (ACHPX->Assigned(kdciUnderlineColor) && ACHPX->GetUnderlineColor() != KDN_NO_COLOR)
    AddColor(ACHPX->GetUnderlineColor());
  if (ACHPX->Assigned(kdciFillColor) && ACHPX->GetFillColor() != KDN_NO_COLOR) AddColor(ACHPX->GetFillColor());
  if (ACHPX->Assigned(kdciBorder)) CollectBorder(ACHPX->GetBorder());
}

void TKDNWriteRTF::CollectPAPX(const TKDNPAPX *APAPX, bool AOwnColor) {
  if (!APAPX) return;
  const uint32_t color = APAPX->GetColor();
  if (!AOwnColor || color != KDN_NO_COLOR) AddColor(color == KDN_NO_COLOR ? 0 : color);
  CollectBorder(APAPX->GetBorderLeft());
  CollectBorder(APAPX->GetBorderTop());
  CollectBorder(APAPX->GetBorderRight());
  CollectBorder(APAPX->GetBorderBottom());
  CollectCHPX(APAPX->FCHPX.get());
}

void TKDNWriteRTF::CollectPara(TKDNLogPara *APara) {
  TKDNPAPX *papx = APara->PAPX();
  if (papx && papx->Count() > 0) CollectPAPX(papx, true);
  if (papx && papx->GetStyledNumbering()) FHasNumbering = true;
  auto collectAuthor = [this](const TKDNRevisionData *ARevision) {
    if (ARevision && (ARevision->FRevType == artInsert || ARevision->FRevType == artDelete ||
                      ARevision->FRevType == artFormatCHPX || ARevision->FRevType == artFormatPAPX))
      if (FRevAuthorIndex.try_emplace(ARevision->FAuthor, static_cast<int>(FRevAuthors.size()) + 1).second)
        FRevAuthors.push_back(ARevision->FAuthor);
  };
  collectAuthor(APara->MarkRevision());
  if (const TKDNRevisionDataPAPX *change = papx ? papx->GetRevision() : nullptr) {
    collectAuthor(change);
    if (change->FPAPX) CollectPAPX(change->FPAPX.get(), true);
  }
  for (int i = 0; i < APara->Count(); ++i) {
    TKDNCharRun *run = APara->Items(i);
    CollectCHPX(run->CHPX());
    collectAuthor(run->Revision());
    // A formatting change's author, and the fonts and colours of the look before it.
    if (const TKDNRevisionDataCHPX *change = run->CHPX() ? run->CHPX()->GetRevision() : nullptr) {
      collectAuthor(change);
      CollectCHPX(change->FCHPX.get());
    }
    // The font the run shows, which may come from its paragraph's style.
    TRtfFont font;
    font.Setup(FDoc, papx, run);
    AddFont(font.FName);
    if (const String *cs = font.NameCs()) AddFont(*cs);
    if (const String *eastAsia = font.NameEastAsia()) AddFont(*eastAsia);
    AddColor(font.FColor);
    if (font.FUnderline != kdcuNone && font.FULColor != KDN_NO_COLOR) AddColor(font.FULColor);
    if (font.FHighlightColor != KDN_NO_COLOR) AddColor(font.FHighlightColor);
    if (font.FFillColor != KDN_NO_COLOR) AddColor(font.FFillColor);
    CollectBorder(font.FBorder);
    if (run->Type_() == acrtLinked && static_cast<TKDNCharRunLinked *>(run)->LinkedType() == acrltComment)
      for (const auto &para : CommentPieces(static_cast<TKDNCharRunLinked *>(run)->GetFirst()->AsComment()))
        for (const TCommentPiece &piece : para)
          if (piece.Kind == TCommentPiece::cpText && piece.Color >= 0) AddColor(static_cast<uint32_t>(piece.Color));
  }
}

void TKDNWriteRTF::CollectParas(TKDNLogParas *AParas) {
  if (!AParas) return;
  for (int i = 0; i < AParas->Count(); ++i) {
    TKDNLogParaItem *item = AParas->Items(i);
    if (item->Type_() == alptPara) {
      CollectPara(static_cast<TKDNLogPara *>(item));
      continue;
    }
    auto *table = static_cast<TKDNTable *>(item);
    if (TKDNTAPX *tapx = table->TAPX()) {
      CollectBorder(tapx->GetBorderLeft());
      CollectBorder(tapx->GetBorderTop());
      CollectBorder(tapx->GetBorderRight());
      CollectBorder(tapx->GetBorderBottom());
      CollectBorder(tapx->GetBorderInsideVert());
      CollectBorder(tapx->GetBorderInsideHoriz());
    }
    for (int r = 0; r < table->Count(); ++r) {
      TKDNTableRow *row = table->GetRows(r);
      for (int c = 0; c < row->Count(); ++c) {
        TKDNTableCell *cell = row->GetCells(c);
        if (TKDNTableCellProps *props = cell->Props()) {
          if (props->FBorders) {
            CollectBorder(props->FBorders->Left());
            CollectBorder(props->FBorders->Top());
            CollectBorder(props->FBorders->Right());
            CollectBorder(props->FBorders->Bottom());
          }
          CollectBorder(props->FBorderInsideH.get());
          CollectBorder(props->FBorderInsideV.get());
          CollectBorder(props->FBorderTl2br.get());
          CollectBorder(props->FBorderTr2bl.get());
          if (props->FFillColor != KDN_NO_COLOR) AddColor(props->FFillColor);
        }
        CollectParas(cell->Paras());
      }
    }
  }
}

void TKDNWriteRTF::CollectStylesData() {
  TKDNStyles *styles = FDoc->Styles();
  if (!styles) return;
  for (int i = 0; i < styles->Count(); ++i) {
    TKDNStyle *style = styles->GetStyle(i);
    FStyleIndex.emplace(style, static_cast<int>(FStyles.size()));
    FStyles.push_back(style);
    switch (style->Type_()) {
      case astPara: {
        auto *s = static_cast<TKDNParaStyle *>(style);
        CollectPAPX(s->FPAPX.get(), true);
        CollectCHPX(s->FCHPX.get());
        break;
      }
      case astCharRun:
        CollectCHPX(static_cast<TKDNCharStyle *>(style)->FCHPX.get());
        break;
      case astTable:
        CollectPAPX(static_cast<TKDNTableStyle *>(style)->FPAPX.get(), true);
        break;
      default:
        break;
    }
  }
  // Readers give a paragraph without a style the style numbered 0: the default paragraph style.
  // Without one, and with paragraph styles, style 0 is the master formatting's, which such a
  // paragraph has.
  TKDNStyle *normal = nullptr;
  for (TKDNStyle *style : FStyles)
    if (style->Type_() == astPara && style->FDefault) {
      normal = style;
      break;
    }
  if (normal && StyleRef(normal) > 0) {
    FStyles.erase(std::find(FStyles.begin(), FStyles.end(), normal));
    FStyles.insert(FStyles.begin(), normal);
  }
  if (!normal && std::any_of(FStyles.begin(), FStyles.end(), [](const TKDNStyle *s) { return s->Type_() == astPara; }))
    FStyleBase = 1;
  for (size_t i = 0; i < FStyles.size(); ++i) FStyleIndex[FStyles[i]] = static_cast<int>(i) + FStyleBase;
}

void TKDNWriteRTF::CollectNumberingsData() {
  TKDNNumberings *lists = FDoc->Numberings();
  if (!lists) return;
  for (int p = 0; p < lists->Count(); ++p) {
    TKDNNumberingsList *list = lists->Items(p);
    FListIndex.emplace(list, p);
    for (int k = 0; k < list->Count(); ++k) {
      TKDNNumbering *level = list->Items(k);
      CollectPAPX(level->FPAPX.get(), true);
      CollectCHPX(level->FCHPX.get());
    }
  }
}

int TKDNWriteRTF::FontRef(const String &AName) const {
  auto it = FFontIndex.find(FontKey(AName));
  return it == FFontIndex.end() ? -1 : it->second;
}

int TKDNWriteRTF::ColorRef(uint32_t AColor) const {
  auto it = FColorIndex.find(AColor);
  return it == FColorIndex.end() ? 0 : it->second + 1;
}

int TKDNWriteRTF::StyleRef(const TKDNStyle *AStyle) const {
  auto it = FStyleIndex.find(AStyle);
  return it == FStyleIndex.end() ? -1 : it->second;
}

int TKDNWriteRTF::ListRef(const TKDNNumberingsList *AList) const {
  auto it = FListIndex.find(AList);
  return it == FListIndex.end() ? -1 : it->second;
}

const TKDNNumberingsList *TKDNWriteRTF::CountsWith(const TKDNNumberingsList *AList) const {
  if (!AList || AList->FCountsWithId < 0 || !AList->FOwner) return nullptr;
  const TKDNNumberingsList *base = AList->FOwner->FindList(AList->FCountsWithId);
  return base != AList && ListRef(base) >= 0 ? base : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Header and tables
// ---------------------------------------------------------------------------------------------

void TKDNWriteRTF::DoHeader() {
  WStr("{\\rtf1\\fbidis\\ansi\\ansicpg1252\\uc1\\deff0\\fet2");
  DoSEP(FDoc->SEP());
  // The document's settings: mirrored margins, changes tracked, the protection enforced by the
  // editing it allows.
  if (const TKDNDOP *dop = FDoc->DOP(); dop && !FSelection) {
    if (dop->FMirrorMargins) WStr("\\margmirror");
    if (const TKDNDOPProtection *p = dop->FProtection.get(); p && p->FEnforcement) {
      static constexpr const char *words[] = {nullptr, "\\readprot", "\\annotprot", "\\formprot", "\\revprot"};
      if (p->FEditing < std::size(words) && words[p->FEditing]) WStr(words[p->FEditing]);
    }
    // Formatting restricted to the allowed styles, with or without editing restricted.
    if (const TKDNDOPProtection *p = dop->FProtection.get(); p && p->FFormatting) {
      WStr("\\stylelock");
      if (p->FEnforcement) WStr("\\stylelockenforced");
    }
    // The room between two paragraphs is the larger of the two spaces, not their sum (readers add
    // them unless told so).
    if (dop->FCollapseAllParaSpacing) WStr("\\htmautsp");
    // Automatic hyphenation, and where note numbers start again.
    if (dop->FAutoHyphenation) WStr("\\hyphauto1");
    static constexpr const char *footnotes[] = {nullptr, "\\ftnrestart", "\\ftnrstpg"};
    if (dop->FNoteRestart[0] < std::size(footnotes) && footnotes[dop->FNoteRestart[0]])
      WStr(footnotes[dop->FNoteRestart[0]]);
    if (dop->FNoteRestart[1] == TKDNDOP::anrEachSection) WStr("\\aftnrestart");
  }
  if (FDoc->Revision() && FDoc->Revision()->TrackChanges() && !FSelection) WStr("\\revisions");
  // The first page's own headers and footers are shown (sections written one by one say it again).
  if (FDoc->SEP() && FDoc->SEP()->FTitlePg) WStr("\\titlepg");
  // Even pages show their own header and footer where the document's set has one for them or a
  // section names one of its own that is shown: a document setting, which readers take only here,
  // before the first section (inside the even header's group it is lost).
  if (FDoc->Type_() == aldtMain && !FSelection) {
    auto evenOwn = [](const TKDNSEP *ASEP) {
      return ASEP && ASEP->FHdrFtrsRead &&
             std::any_of(ASEP->FHdrFtrs.begin(), ASEP->FHdrFtrs.end(),
                         [](const TKDNSEPHdrFtr &ARef) { return ARef.Type == ashfEven && ARef.Story && !ARef.Unused; });
    };
    bool facing = (FDoc->Headers() && FDoc->Headers()->Even()) || (FDoc->Footers() && FDoc->Footers()->Even()) ||
                  evenOwn(FDoc->SEP());
    for (int i = 0; !facing && i < FDoc->Paras()->Count(); ++i)
      if (TKDNLogParaItem *item = FDoc->Paras()->Items(i); item->Type_() != alptTable)
        facing = evenOwn(static_cast<TKDNLogPara *>(item)->SEP());
    if (facing) WStr("\\facingp");
  }
  // How the notes count, from the first note of each kind (the document numbers all of a kind alike).
  for (const bool endnote : {false, true}) {
    const TKDNFootnotesList *notes = endnote ? FDoc->EndnotesList() : FDoc->FootnotesList();
    if (!notes || notes->Count() == 0) continue;
    WStr(endnote ? "\\aftnn" : "\\ftnn");
    switch (notes->Items(0)->FNumStyle) {
      case anstLowerLetter:
        WStr("alc");
        break;
      case anstUpperLetter:
        WStr("auc");
        break;
      case anstLowerRoman:
        WStr("rlc");
        break;
      case anstUpperRoman:
        WStr("ruc");
        break;
      default:
        WStr("ar");
        break;
    }
  }
}

void TKDNWriteRTF::CollectSections(TKDNLogParas *AParas) {
  // A section ends at the paragraph that holds its setup; the document's own setup is the last
  // section's, unless the body's last paragraph holds one (then nothing follows it).
  std::vector<const TKDNSEP *> sections;
  TKDNLogPara *last = AParas->Last();
  for (int i = 0; i < AParas->Count(); ++i)
    if (AParas->Items(i)->Type_() == alptPara)
      if (auto *para = static_cast<TKDNLogPara *>(AParas->Items(i)); para->SEP() && para != last)
        sections.push_back(para->SEP());
  sections.push_back(last && last->SEP() ? last->SEP() : FDoc->SEP());
  // One section of one column is the document's page, which the header gives.
  if (sections.size() == 1 && (!sections.front() || !sections.front()->FCols || sections.front()->FCols->Count() < 2) &&
      !HasSectionKept(sections.front()))
    return;
  FSections = std::move(sections);
  FBody = AParas;
  FLastBodyPara = last;
}

void TKDNWriteRTF::DoSection(const TKDNSEP *ASEP) {
  WStr("\\sectd");
  if (!ASEP) return;
  switch (ASEP->FType) {
    case astContinous:
      WStr("\\sbknone");
      break;
    case astNextColumn:
      WStr("\\sbkcol");
      break;
    case astEvenPage:
      WStr("\\sbkeven");
      break;
    case astOddPage:
      WStr("\\sbkodd");
      break;
    default:
      break;
  }
  if (ASEP->FTitlePg) WStr("\\titlepg");
  if (ASEP->GetPageWidth() > ASEP->GetPageHeight()) WStr("\\lndscpsxn");
  WPropTwips("pgwsxn", ASEP->GetPageWidth());
  WPropTwips("pghsxn", ASEP->GetPageHeight());
  WPropTwips("marglsxn", ASEP->GetMargLeft());
  WPropTwips("margrsxn", ASEP->GetMargRight());
  WPropTwips("margtsxn", ASEP->GetMargTop());
  WPropTwips("margbsxn", ASEP->GetMargBottom());
  if (ASEP->FCols && ASEP->FCols->Count() > 1) {
    WProp("cols", ASEP->FCols->Count());
    WPropTwips("colsx", ASEP->FCols->AverageColSpace());
  }
  DoSectionKept(ASEP);
}

bool TKDNWriteRTF::HasSectionKept(const TKDNSEP *ASEP) {
  if (!ASEP) return false;
  for (const char *element : {"<w:pgNumType", "<w:vAlign", "<w:lnNumType", "<w:pgBorders"})
    if (ASEP->FKeptXml.find(element) != std::string::npos) return true;
  return false;
}

void TKDNWriteRTF::DoSectionKept(const TKDNSEP *ASEP) {
  if (!HasSectionKept(ASEP)) return;
  const std::string &xml = ASEP->FKeptXml;
  static constexpr std::pair<const char *, const char *> formats[] = {{"upperRoman", "\\pgnucrm"},
                                                                      {"lowerRoman", "\\pgnlcrm"},
                                                                      {"upperLetter", "\\pgnucltr"},
                                                                      {"lowerLetter", "\\pgnlcltr"}};
  const std::string format = KDNKeptValue(xml, "pgNumType", "w:fmt");
  for (const auto &[name, word] : formats)
    if (format == name) WStr(word);
  // A first number restarts the numbering there.
  if (const std::string start = KDNKeptValue(xml, "pgNumType", "w:start"); !start.empty()) {
    WStr("\\pgnrestart");
    WProp("pgnstarts", std::clamp<int64_t>(StrToInt64Def(String(start.begin(), start.end()), 1), 0, 32767));
  }
  const std::string align = KDNKeptValue(xml, "vAlign", "w:val");
  if (align == "center") WStr("\\vertalc");
  if (align == "bottom") WStr("\\vertalb");
  if (align == "both") WStr("\\vertalj");
  DoLineNumbers(xml);
  DoPageBorders(xml);
}

void TKDNWriteRTF::DoInfo() {
  const TKDNDocumentProperties *props = FDoc->DocumentProps();
  if (!props) return;
  const std::pair<const char *, const String *> texts[] = {{"title", &props->FTitle},
                                                           {"subject", &props->FSubject},
                                                           {"author", &props->FAuthor},
                                                           {"*\\manager", &props->FManager},
                                                           {"*\\company", &props->FCompany},
                                                           {"operator", &props->FLastModifiedBy},
                                                           {"*\\category", &props->FCategories},
                                                           {"keywords", &props->FTags},
                                                           {"doccomm", &props->FComment},
                                                           {"*\\hlinkbase", &props->FHyperlinkBase}};
  const std::pair<const char *, TDateTime> times[] = {
      {"creatim", props->FCreated}, {"revtim", props->FLastModified}, {"printim", props->FLastPrinted}};
  bool open = false;
  auto begin = [&] {
    if (!open) WStr("{\\info");
    open = true;
  };
  for (const auto &[word, text] : texts) {
    if (text->empty()) continue;
    begin();
    WStr(std::string("{\\") + word + " ");
    WStrUC(*text);
    WEndGroup();
  }
  for (const auto &[word, when] : times) {
    if (when <= 0) continue;
    Word year, month, day, hour, minute, second, msec;
    DecodeDateTime(when, year, month, day, hour, minute, second, msec);
    begin();
    WStr(std::string("{\\") + word);
    WProp("yr", year);
    WProp("mo", month);
    WProp("dy", day);
    WProp("hr", hour);
    WProp("min", minute);
    WProp("sec", second);
    WEndGroup();
  }
  if (open) WEndGroup();
}

void TKDNWriteRTF::DoSEP(const TKDNSEP *ASEP) {
  if (!ASEP) return;
  WPropTwips("paperw", ASEP->GetPageWidth());
  WPropTwips("paperh", ASEP->GetPageHeight());
  WPropTwips("margl", ASEP->GetMargLeft());
  WPropTwips("margt", ASEP->GetMargTop());
  WPropTwips("margr", ASEP->GetMargRight());
  WPropTwips("margb", ASEP->GetMargBottom());
}

void TKDNWriteRTF::DoFontTable() {
  WStr("{\\fonttbl");
  for (size_t i = 0; i < FFontTable.size(); ++i) {
    WStr("{\\f");
    WInt(static_cast<int64_t>(i));
    WStr("\\fnil\\fcharset0 ");
    WStrUC(FFontTable[i]);
    WStr(";}");
  }
  WEndGroup();
}

void TKDNWriteRTF::DoColorTable() {
  if (FColorTable.empty()) return;
  WStr("{\\colortbl;");
  for (uint32_t color : FColorTable) {
    // No colour is written as black.
    const uint32_t rgb = color == KDN_NO_COLOR ? 0 : color;
    WProp("red", (rgb >> 16) & 0xFF);
    WProp("green", (rgb >> 8) & 0xFF);
    WProp("blue", rgb & 0xFF);
    WChar(';');
  }
  WEndGroup();
}

void TKDNWriteRTF::DoStyles() {
  if (FStyles.empty() && !FLastLevelPara) return;
  WStr("{\\stylesheet");
  if (FStyleBase > 0) {
    WStr("{\\s0");
    if (FLastLevelPara && !FLastLevelOwn && FLastLevelStyle == 0)
      WProp("ilvl", FLastLevelPara->PAPX()->GetStyledNumbering()->FLevel);
    TKDNParaData data;
    data.Reset(FDoc->GetMasterPAP());
    DoParaData(data, nullptr, nullptr);
    TRtfFont font;
    font.Apply(FDoc->GetMasterCHP());
    font.ApplyHidden(FDoc->GetMasterCHP());
    DoFontData(font, nullptr);
    WStr(" Normal;}");
  }
  for (size_t i = 0; i < FStyles.size(); ++i) {
    const int number = static_cast<int>(i) + FStyleBase;
    if (FStyles[i]->Type_() == astPara) {
      // A paragraph style keeps its name and what it sets; a reader that takes only the paragraphs'
      // own formatting loses a heading's outline level and style.
      auto *style = static_cast<TKDNParaStyle *>(FStyles[i]);
      WBeginGroup("s");
      WInt(number);
      if (FLastLevelPara && !FLastLevelOwn && number == FLastLevelStyle)
        WProp("ilvl", FLastLevelPara->PAPX()->GetStyledNumbering()->FLevel);
      DoStylePAPX(style);
      TRtfFont font;
      font.Apply(FDoc->GetMasterCHP());
      font.Apply(style);
      font.ApplyHidden(FDoc->GetMasterCHP());
      font.ApplyHidden(style);
      const bool based = style->FBasedOn && style->FBasedOn->Type_() == astPara && StyleRef(style->FBasedOn) >= 0;
      DoFontData(font, nullptr, based ? ParaStyleFont(style->FBasedOn) : nullptr);
      if (based) WProp("sbasedon", StyleRef(style->FBasedOn));
      if (const int next = StyleRef(style->FNext); next >= 0 && style->FNext->Type_() == astPara) WProp("snext", next);
      WChar(' ');
      WStrUC(style->FName);
      WStr(";}");
      continue;
    }
    if (FStyles[i]->Type_() != astCharRun) continue;
    auto *style = static_cast<TKDNCharStyle *>(FStyles[i]);
    WStr("{\\*");
    WProp("cs", number);
    WChar(' ');
    TRtfFont font;
    font.Apply(FDoc->GetMasterCHP());
    font.Apply(style);
    font.ApplyHidden(FDoc->GetMasterCHP());
    font.ApplyHidden(style);
    DoFontData(font, nullptr);
    WChar(' ');
    WStrUC(style->FName);
    WStr(";}");
  }
  if (FLastLevelPara && FLastLevelOwn) {
    // The last paragraph's level, under the name of its own style, so that a reader that knows the
    // style adds none.
    const TKDNNumbering *level = FLastLevelPara->PAPX()->GetStyledNumbering();
    const TKDNParaStyle *own = FLastLevelPara->PAPX()->GetStyle();
    WStr("{\\s");
    WInt(FLastLevelStyle);
    WProp("ilvl", level->FLevel);
    WChar(' ');
    WStrUC(own && !own->FName.empty() ? own->FName : String(u"Normal"));
    WStr(";}");
  }
  WEndGroup();
}

void TKDNWriteRTF::DoLevelText(const TKDNNumbering *ALevel) {
  // The length byte counts the characters that follow: each placeholder "%N" is one character
  // (the level number N-1), every other character one more; \levelnumbers lists where the
  // placeholders stand.
  String text = ALevel->FText;
  if (ALevel->FStyle == anstNone || ALevel->FStyle == anstBullet) {
    if (text.empty()) text = ALevel->FStyle == anstBullet ? String(1, u'\u00B7') : String();
  }
  std::string body;
  std::string numbers;
  int count = 0;
  auto hex = [](int AValue) {
    const auto &h = HexStrs255[static_cast<size_t>(AValue & 0xFF)];
    return std::string("\\'") + h[0] + h[1];
  };
  const bool numbered = ALevel->FStyle > anstBullet;
  for (size_t i = 0; i < text.size(); ++i) {
    if (numbered && text[i] == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'9') {
      ++count;
      body += hex(text[i + 1] - u'1');
      numbers += hex(count);
      ++i;
      continue;
    }
    ++count;
    AppendEscaped(body, StringView(&text[i], 1));
  }
  WStr("{\\leveltext");
  WStr(hex(count));
  WStr(body);
  WStr(";}{\\levelnumbers");
  WStr(numbers);
  WStr(";}");
}

void TKDNWriteRTF::DoListLevel(const TKDNNumbering *ALevel) {
  WStr("{\\listlevel");
  WProp("levelnfc", RtfLevelFormat(ALevel->FStyle));
  if (ALevel->FAlign == kdptaCenter)
    WProp("leveljc", 1);
  else if (ALevel->FAlign == kdptaRight)
    WProp("leveljc", 2);
  double left = 0, first = 0;
  if (ALevel->FPAPX) {
    left = ALevel->FPAPX->GetIndentLeft();
    first = ALevel->FPAPX->GetIndentFirstLine();
    if (first == 0) first = -ALevel->FPAPX->GetIndentHanging();
  }
  WPropTwips("li", left);
  WPropTwips("fi", first);
  WProp("jclisttab");
  WPropTwips("tx", left);
  WProp("levelstartat", ALevel->FStartVal > 0 ? ALevel->FStartVal : 1);
  DoLevelText(ALevel);
  TRtfFont font;
  font.Apply(FDoc->GetMasterCHP());
  if (ALevel->FCHPX) font.Apply(ALevel->FCHPX.get());
  DoFontData(font, nullptr);
  WEndGroup();
}

void TKDNWriteRTF::DoNumberings() {
  TKDNNumberings *lists = FDoc->Numberings();
  WStr("{\\*\\listtable");
  for (int p = 0; p < lists->Count(); ++p) {
    TKDNNumberingsList *list = lists->Items(p);
    WStr("{\\list");
    for (int k = 0; k < list->Count(); ++k) DoListLevel(list->Items(k));
    WProp("listid", p + 1000);
    WEndGroup();
  }
  WEndGroup();
  WStr("{\\*\\listoverridetable");
  for (int p = 0; p < lists->Count(); ++p) {
    // A list that goes on with another's count names that list, so that readers count both as
    // one, with the formats of the levels it shows otherwise; one that starts the count anew keeps
    // its own (readers take no start from an override).
    const TKDNNumberingsList *list = lists->Items(p);
    const TKDNNumberingsList *base = list->FRestartLevels == 0 ? CountsWith(list) : nullptr;
    if (base && list->Count() > base->Count()) base = nullptr;
    DoListOverride(list, base ? base : list, p + 1);
  }
  WEndGroup();
}

void TKDNWriteRTF::DoListOverride(const TKDNNumberingsList *AList, const TKDNNumberingsList *ACountIn, int ALs) {
  // The levels AList shows otherwise than the list it counts in are its own formats, one override
  // a level up to the last that differs.
  int formats = 0;
  if (ACountIn != AList)
    for (int k = 0; k < AList->Count(); ++k)
      if (!RtfLevelsAlike(AList->Items(k), ACountIn->Items(k))) formats = k + 1;
  WStr("{\\listoverride");
  WProp("listid", ListRef(ACountIn) + 1000);
  WProp("listoverridecount", formats);
  for (int k = 0; k < formats; ++k) {
    WStr("{\\lfolevel");
    if (!RtfLevelsAlike(AList->Items(k), ACountIn->Items(k))) {
      WStr("\\listoverrideformat1");
      DoListLevel(AList->Items(k));
    }
    WEndGroup();
  }
  WProp("ls", ALs);
  WEndGroup();
}

// ---------------------------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------------------------

void TKDNWriteRTF::Flush() {
  if (!FOut.empty() && FStream) FStream->WriteBuffer(FOut.data(), static_cast<Int64>(FOut.size()));
  FOut.clear();
}

void TKDNWriteRTF::WInt(int64_t N) {
  char buf[24];
  char *end = buf + sizeof(buf);
  char *p = end;
  const bool negative = N < 0;
  uint64_t u = negative ? 0 - static_cast<uint64_t>(N) : static_cast<uint64_t>(N);
  do {
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u);
  if (negative) *--p = '-';
  FOut.append(p, static_cast<size_t>(end - p));
}

void TKDNWriteRTF::WProp(const char *AName) {
  FOut += '\\';
  FOut += AName;
}

namespace {

// A keyword's parameter is a 32-bit number: a larger value is written as the nearest it can hold.
int64_t RtfParam(int64_t N) {
  return std::clamp<int64_t>(N, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

}  // namespace

void TKDNWriteRTF::WProp(const char *AName, int64_t N) {
  WProp(AName);
  WInt(RtfParam(N));
}

void TKDNWriteRTF::WPropTwips(const char *AName, double APoints) {
  WProp(AName, Round(APoints * 20));
}

void TKDNWriteRTF::WPropTwipsNZ(const char *AName, double APoints) {
  if (APoints != 0) WPropTwips(AName, APoints);
}

void TKDNWriteRTF::WBeginGroup(const char *AName) {
  FOut += "{\\";
  FOut += AName;
}

void TKDNWriteRTF::WShpProp(const char *AName, int64_t AValue) {
  FOut += "{\\sp{\\sn ";
  FOut += AName;
  FOut += "}{\\sv ";
  WInt(RtfParam(AValue));
  FOut += "}}";
}

void TKDNWriteRTF::WBeginField(const String &AInstr) {
  WStr("{\\field{\\*\\fldinst ");
  WStrUC(AInstr);
  WStr("}{\\fldrslt ");
}

void TKDNWriteRTF::WStrUC(const String &AText) {
  AppendEscaped(FOut, AText);
  if (FOut.size() >= RtfFlushSize) Flush();
}

void TKDNWriteRTF::WStream(TMemoryStream *AStream) {
  if (AStream) WHex(static_cast<const uint8_t *>(AStream->Memory()), static_cast<size_t>(AStream->Size()));
}

void TKDNWriteRTF::WHex(const uint8_t *ABytes, size_t ASize) {
  // In pieces that fill the buffer to its flush size, two digits a byte.
  for (size_t i = 0; i < ASize;) {
    const size_t room = FOut.size() < RtfFlushSize ? (RtfFlushSize - FOut.size() + 1) / 2 : 1;
    const size_t n = std::min(room, ASize - i);
    const size_t at = FOut.size();
    FOut.resize(at + 2 * n);
    char *out = FOut.data() + at;
    for (size_t k = 0; k < n; ++k) {
      const auto &h = HexStrs255[ABytes[i + k]];
      out[2 * k] = h[0];
      out[2 * k + 1] = h[1];
    }
    i += n;
    if (FOut.size() >= RtfFlushSize) Flush();
  }
}

}  // namespace kdn
