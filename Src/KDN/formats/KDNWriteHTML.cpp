// The HTML writer's entry, the page around the body, the collect pass that gives every format a
// CSS class, the fixed selectors, and the output with its encodings. The body is
// KDNWriteHTMLBody.cpp.
#include "formats/KDNWriteHTML.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string_view>

#include "formats/KDNSaveWarnings.h"
#include "foundation/KDNDefs.h"
#include "foundation/KDNHTMLNames.h"
#include "foundation/KDNSafeFile.h"
#include "foundation/xsbKDNPUtils.h"
#include "foundation/xsbKDNPXML.h"
#include "layout/KDNListLabels.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

// Output goes to the stream in blocks of about this size.
constexpr size_t FlushSize = 1 << 16;

void AppendDecimalRef(std::string &AOut, char32_t ACode) {
  AOut += "&#";
  AOut += std::to_string(static_cast<unsigned long>(ACode));
  AOut += ';';
}

// Characters a page may not hold as text or as a reference: C0 and C1 controls but tab, CR and
// LF (a blank stands in their place), and the non-characters (U+FFFD stands in their place).
bool IsControl(char32_t C) {
  return (C < 0x20 && C != u'\t' && C != u'\r' && C != u'\n') || (C >= 0x7F && C <= 0x9F);
}
bool IsNonCharacter(char32_t C) {
  return (C >= 0xFDD0 && C <= 0xFDEF) || (C & 0xFFFE) == 0xFFFE;
}

// The next character of AText from AIndex (advanced past it): a pair of surrogates is one
// character, a lone surrogate U+FFFD.
char32_t NextChar(const String &AText, size_t &AIndex) {
  char32_t c = AText[AIndex++];
  if (c >= 0xD800 && c <= 0xDBFF && AIndex < AText.size() && AText[AIndex] >= 0xDC00 && AText[AIndex] <= 0xDFFF)
    return 0x10000 + ((c - 0xD800) << 10) + (AText[AIndex++] - 0xDC00);
  if (c >= 0xD800 && c <= 0xDFFF) return 0xFFFD;
  return c;
}

const char *BorderStyleName(TST_Border AStyle) {
  switch (AStyle) {
    case stbNil:
    case stbNone:
      return "none";
    case stbDouble:
    case stbTriple:
      return "double";
    case stbDotted:
    case stbDotDash:
    case stbDotDotDash:
      return "dotted";
    case stbDashed:
      return "dashed";
    default:
      return "solid";
  }
}

// The "text-decoration-style" of an underline; nothing for the plain line.
const char *UnderlineStyleName(TKDNChpUnderline AKind) {
  switch (AKind) {
    case kdcuDouble:
    case kdcuWavyDouble:
      return AKind == kdcuDouble ? "double" : "wavy";
    case kdcuDotted:
    case kdcuDottedHeavy:
      return "dotted";
    case kdcuDash:
    case kdcuDashedHeavy:
    case kdcuDashLong:
    case kdcuDashLongHeavy:
    case kdcuDotDash:
    case kdcuDashDotHeavy:
    case kdcuDotDotDash:
    case kdcuDashDotDotHeavy:
      return "dashed";
    case kdcuWave:
    case kdcuWavyHeavy:
      return "wavy";
    default:
      return nullptr;
  }
}

std::string Hex6Lower(Cardinal AColor) {
  char buf[16];
  std::snprintf(buf, sizeof(buf), "#%06x", static_cast<unsigned>(AColor & 0xFFFFFF));
  return buf;
}

// Style chains longer than this are taken as ending there (a damaged file can make a loop).
constexpr int kMaxStyleDepth = 64;

// Whether text is hidden, as the records in force say, later ones over earlier: a style's chain
// root first, then the list's character style, then the list's own value.
void ApplyHidden(const TKDNCHPX *ACHPX, int ADepth, bool &AHidden);

void ApplyHidden(const TKDNStyle *AStyle, int ADepth, bool &AHidden) {
  if (!AStyle || ADepth > kMaxStyleDepth) return;
  ApplyHidden(AStyle->FBasedOn, ADepth + 1, AHidden);
  if (AStyle->Type_() == astCharRun)
    ApplyHidden(static_cast<const TKDNCharStyle *>(AStyle)->FCHPX.get(), ADepth + 1, AHidden);
  else if (AStyle->Type_() == astPara)
    ApplyHidden(static_cast<const TKDNParaStyle *>(AStyle)->FCHPX.get(), ADepth + 1, AHidden);
}

void ApplyHidden(const TKDNCHPX *ACHPX, int ADepth, bool &AHidden) {
  if (!ACHPX || ADepth > kMaxStyleDepth) return;
  ApplyHidden(ACHPX->GetStyle(), ADepth + 1, AHidden);
  if (ACHPX->Find(kdciHidden) >= 0) AHidden = ACHPX->GetHidden();
}

// The same for a paragraph's own property (a page break before, keep with next, line spacing):
// the paragraph's own list if it holds AId, else the first of its style chain that does.
const TKDNPAPX *HolderOf(const TKDNPAPX *APAPX, TKDNPapId AId) {
  if (!APAPX) return nullptr;
  if (APAPX->Find(AId) >= 0) return APAPX;
  int depth = 0;
  for (const TKDNStyle *s = APAPX->GetStyle(); s && depth <= kMaxStyleDepth; s = s->FBasedOn, ++depth)
    if (s->Type_() == astPara)
      if (const TKDNPAPX *own = static_cast<const TKDNParaStyle *>(s)->FPAPX.get(); own && own->Find(AId) >= 0)
        return own;
  return nullptr;
}

bool BreaksPageBefore(const TKDNPAPX *APAPX) {
  const TKDNPAPX *holder = HolderOf(APAPX, kdpiPageBreakBefore);
  return holder && holder->GetPageBreakBefore();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Encodings
// ---------------------------------------------------------------------------------------------

std::string KDNHTMLEncodeText(const String &AText) {
  std::string out;
  out.reserve(AText.size() + AText.size() / 8);
  String plain;  // characters the vocabulary's encoder takes as they are
  auto flush = [&] {
    if (plain.empty()) return;
    const String encoded = KDNHtmlEntityEncodeStr(plain);
    for (Char c : encoded) out += static_cast<char>(c);  // 7-bit after the encoder
    plain.clear();
  };
  for (size_t i = 0; i < AText.size();) {
    const char32_t c = NextChar(AText, i);
    if (IsControl(c)) {
      plain += u' ';
    } else if (c > 0xFFFF || IsNonCharacter(c) || c == 0xFFFD) {
      flush();
      AppendDecimalRef(out, IsNonCharacter(c) ? 0xFFFD : c);
    } else {
      plain += static_cast<Char>(c);
    }
  }
  flush();
  return out;
}

std::string KDNHTMLEncodeAttr(const String &AText) {
  std::string out;
  out.reserve(AText.size());
  for (size_t i = 0; i < AText.size();) {
    char32_t c = NextChar(AText, i);
    if (IsControl(c)) c = u' ';
    if (IsNonCharacter(c)) c = 0xFFFD;
    if (c >= 0x80) {
      AppendDecimalRef(out, c);
      continue;
    }
    const char ch = static_cast<char>(c);
    TXsbWriteXML::AppendEscapedInQuotes(out, std::string_view(&ch, 1));
  }
  return out;
}

namespace {

std::string EncodeAddress(const String &AAddress, std::string_view AKept) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string out;
  // Each character as UTF-8 (a lone surrogate as U+FFFD), then byte by byte.
  String clean;
  for (size_t i = 0; i < AAddress.size();) {
    const char32_t c = NextChar(AAddress, i);
    if (c > 0xFFFF) {
      clean += static_cast<Char>(0xD800 + ((c - 0x10000) >> 10));
      clean += static_cast<Char>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      clean += static_cast<Char>(c);
    }
  }
  for (unsigned char b : StringToUTF8(clean)) {
    const bool keep = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                      AKept.find(static_cast<char>(b)) != std::string_view::npos;
    if (keep) {
      out += static_cast<char>(b);
    } else {
      out += '%';
      out += Hex[b >> 4];
      out += Hex[b & 15];
    }
  }
  return out;
}

}  // namespace

std::string KDNHTMLEncodeURL(const String &AAddress) {
  return EncodeAddress(AAddress, "-._~:/?#[]@!$&'()*+,;=%");
}

std::string KDNHTMLEncodePath(const String &APath) {
  return EncodeAddress(APath, "-._~:/[]@!$&'()*+,;=");
}

// ---------------------------------------------------------------------------------------------
// Entry
// ---------------------------------------------------------------------------------------------

TKDNWriteHTML::TKDNWriteHTML(TKDNLogDocEditor *ADoc)
    : FDoc(ADoc),
      FCSS(std::make_unique<TKDNCSS>()),
      FOptions(KDNHTMLWriteDefaultOptions()),
      FScript(std::make_unique<TStringList>()),
      FExtraCSS(std::make_unique<TStringList>()) {}

TKDNWriteHTML::~TKDNWriteHTML() = default;

String KDNHTMLPictureFolder(const String &AFileName) {
  // A name without a folder is in the working folder.
  String folder = ExtractFilePath(AFileName);
  if (folder.empty()) folder = u"./";
  String name = ExtractFileName(AFileName);
  const size_t dot = name.rfind(u'.');
  if (dot != String::npos && dot > 0) name.erase(dot);
  return folder + name + u"_files/";
}

void TKDNWriteHTML::SaveToFile(const String &AFilename) {
  String folder = ExtractFilePath(AFilename);
  if (folder.empty()) folder = u"./";
  if (FTempPath.empty()) FTempPath = KDNHTMLPictureFolder(AFilename);
  if (FPageFolder.empty()) FPageFolder = folder;
  // A page needs a title: the document's own, else the one set, else the file's name.
  const TKDNDocumentProperties *props = FDoc ? FDoc->DocumentProps() : nullptr;
  if (FTitle.empty() && (!props || props->FTitle.empty())) FTitle = ExtractFileName(AFilename);
  std::vector<String> made;
  std::vector<String> *const callers = FWrittenFiles;
  if (!FWrittenFiles) FWrittenFiles = &made;
  const size_t before = FWrittenFiles->size();
  try {
    TKDNSafeFile file(AFilename);
    file.Write([this](TStream *AStream) { SaveToStream(AStream); });
    // A caller that gave the list keeps what is on it once its own save is done; else the pictures
    // are kept in the same step as the page is put in place, so a signal never parts them.
    file.Commit([&] {
      if (!callers) KDNKeepCreated(made);
    }, [&] { KDNPlaceCreated(*FWrittenFiles); });
  } catch (...) {
    KDNRemoveCreated(
        std::vector<String>(FWrittenFiles->begin() + static_cast<std::ptrdiff_t>(before), FWrittenFiles->end()));
    FWrittenFiles->resize(before);
    FWrittenFiles = callers;
    throw;
  }
  FWrittenFiles = callers;
}

void TKDNWriteHTML::SaveToStream(TStream *AStream) {
  FStream = AStream;
  FOut.clear();
  FOut.reserve(FlushSize * 2);
  // A second save collects again into the same model.
  FCSS->FSelectors->Clear();
  FParaClass.clear();
  FRunClass.clear();
  FLevelClass.clear();
  FTableClass.clear();
  FSelDefFont = FSelHR33 = nullptr;
  FHasNumb = FHasTable = FHasHR33 = FHasTextBox = false;
  FPictCnt = 0;
  FDrawingsAsPictures = FDrawingsLeftOut = FEquationsAsText = FChunksLost = 0;
  FPictFolderReady = false;
  FStagingPath.clear();
  FDropCap = nullptr;
  FLabels = std::make_unique<TKDNListLabels>(FDoc, FDoc);
  CollectData();
  SetDefault();
  DoDocument();
  Flush();
  WarnDrawingsLost();
  KDNWarnEquationsAsText(FDoc->Errors(), FEquationsAsText, u"the page");
}

TKDNLogDocEditor *TKDNWriteHTML::HeaderDoc() const {
  TKDNHeadersFooters *set = FDoc->Headers();
  if (!set) return nullptr;
  return set->First() ? set->First() : set->Default_();
}

TKDNLogDocEditor *TKDNWriteHTML::FooterDoc() const {
  TKDNHeadersFooters *set = FDoc->Footers();
  return set ? set->Default_() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Collect pass
// ---------------------------------------------------------------------------------------------

TKDNCSSSelector *TKDNWriteHTML::ShareOrAdd(std::unique_ptr<TKDNCSSSelector> ASelector, const char *APrefix) {
  TKDNCSSSelectors *list = FCSS->FSelectors.get();
  if (TKDNCSSSelector *same = list->Find(ASelector.get())) return same;
  ASelector->FName = APrefix + std::to_string(list->Count() + 1);
  return list->AddNew(std::move(ASelector));
}

void TKDNWriteHTML::CollectData() {
  CollectParasData(FDoc->Paras());
  if (FOptions.Contains(aweoSaveHeader))
    if (TKDNLogDocEditor *header = HeaderDoc()) CollectParasData(header->Paras());
  if (FOptions.Contains(aweoSaveFooter))
    if (TKDNLogDocEditor *footer = FooterDoc()) CollectParasData(footer->Paras());
  if (FOptions.Contains(aweoSaveFootnotes)) {
    // The note bodies always hold a paragraph; whether there are notes is what their lists say.
    const bool footnotes = FDoc->FootnotesList() && FDoc->FootnotesList()->Count() > 0;
    const bool endnotes = FDoc->EndnotesList() && FDoc->EndnotesList()->Count() > 0;
    if (footnotes && FDoc->Footnotes()) CollectParasData(FDoc->Footnotes()->Paras());
    if (endnotes && FDoc->Endnotes()) CollectParasData(FDoc->Endnotes()->Paras());
    FHasHR33 = footnotes || endnotes;
  }
  if (FOptions.Contains(aweoSaveTextBoxes) && FDoc->TextBoxes()) {
    FHasTextBox = FDoc->TextBoxes()->Count() > 0;
    for (int i = 0; i < FDoc->TextBoxes()->Count(); ++i) CollectParasData(FDoc->TextBoxes()->Items(i)->Paras());
  }
}

void TKDNWriteHTML::CollectParasData(TKDNLogParas *AParas) {
  if (!AParas) return;
  for (int i = 0; i < AParas->Count(); ++i) {
    TKDNLogParaItem *item = AParas->Items(i);
    if (item->Type_() == alptTable) {
      CollectTableData(static_cast<TKDNTable *>(item));
      continue;
    }
    auto *para = static_cast<TKDNLogPara *>(item);
    TKDNPAPX *papx = para->PAPX();
    if (papx && papx->Count() > 0) CollectPAPXData(para);
    if (HeadingTag(para)) FHasHeading = true;
    if (TKDNNumbering *level = papx ? papx->GetStyledNumbering() : nullptr) {
      if (!FLevelClass.count(level))
        FLevelClass[level] = CollectCHPXData("li", level->FPAPX.get(), nullptr, level->FCHPX.get());
      FHasNumb = true;
    }
    for (int r = 0; r < para->Count(); ++r) {
      TKDNCharRun *run = para->Items(r);
      FRunClass[run] = CollectCHPXData("span", papx, run, nullptr);
    }
  }
}

void TKDNWriteHTML::CollectPAPXData(TKDNLogPara *APara) {
  TKDNParaData data;
  APara->SetupParaData(&data);
  auto sel = std::make_unique<TKDNCSSSelector>();
  switch (data.FAlignment) {
    case kdptaCenter:
      sel->AddValue(KDNCSSProp("text-align"), KDNCSSValue("center"));
      break;
    case kdptaRight:
      sel->AddValue(KDNCSSProp("text-align"), KDNCSSValue("right"));
      break;
    case kdptaJustify:
      sel->AddValue(KDNCSSProp("text-align"), KDNCSSValue("justify"));
      break;
    default:
      break;
  }
  // A list item's place comes from its li element (the marker stands in the hanging indent).
  const bool item = APara->PAPX()->GetStyledNumbering() != nullptr;
  if (data.FIndentLeft > 0 && !item) sel->AddSizePt(KDNCSSProp("margin-left"), data.FIndentLeft);
  if (data.FIndentRight > 0) sel->AddSizePt(KDNCSSProp("margin-right"), data.FIndentRight);
  if (data.FIndentFirstLine > 0 && !item) sel->AddSizePt(KDNCSSProp("text-indent"), data.FIndentFirstLine);
  if (data.FIndentHanging != 0 && !item) sel->AddSizePt(KDNCSSProp("text-indent"), -data.FIndentHanging);
  if (data.FSpaceBefore > 0) sel->AddSizePt(KDNCSSProp("margin-top"), data.FSpaceBefore);
  if (data.FSpaceAfter > 0) sel->AddSizePt(KDNCSSProp("margin-bottom"), data.FSpaceAfter);
  const Cardinal color = data.GetVisibleColor();
  if (color != 0xFFFFFF) sel->AddHex(KDNCSSProp("background-color"), color);
  if (data.FBorders && data.FBorders->Assigned()) CollectBordersData(sel.get(), *data.FBorders);
  if (BreaksPageBefore(APara->PAPX())) sel->AddValue(KDNCSSProp("page-break-before"), KDNCSSValue("always"));
  if (const TKDNPAPX *keep = HolderOf(APara->PAPX(), kdpiKeepNext); keep && keep->GetKeepNext())
    sel->AddValue(KDNCSSProp("page-break-after"), KDNCSSValue("avoid"));
  // Spacing in lines, where the paragraph or its style sets it: a share of the font's line.
  if (const TKDNPAPX *lines = HolderOf(APara->PAPX(), kdpiLineSpacing); lines && data.FLineSpacing > 0) {
    // An exact or least height is in lines of 12 points; CSS has no least height, so the line
    // gets the height the document asks for at least.
    if (data.FLineSpacingType == aplstMultiple)
      sel->AddSizePercent(KDNCSSProp("line-height"), data.FLineSpacing);
    else if (data.FLineSpacingType == aplstExactly || data.FLineSpacingType == aplstAtLeast)
      sel->AddSizePt(KDNCSSProp("line-height"), data.FLineSpacing * 12);
  }
  if (sel->Count() == 0) return;
  // A class of its own (no tag): headings carry it as paragraphs do.
  FParaClass[APara->PAPX()] = ShareOrAdd(std::move(sel), ".px");
}

TKDNCSSSelector *TKDNWriteHTML::CollectCHPXData(const std::string &ATag, const TKDNPAPX *APAPX, const TKDNCharRun *ARun,
                                                const TKDNCHPX *ACHPX) {
  TKDNFontDataDoc font;
  if (ARun) {
    // The font the layout shows the run in.
    ARun->SetupFontData(&font, APAPX);
  } else {
    font.Apply(FDoc->GetMasterCHP());
    if (APAPX)
      if (const TKDNParaStyle *style = APAPX->GetStyle()) font.Apply(style);
    if (ACHPX) font.Apply(ACHPX);
  }
  auto sel = std::make_unique<TKDNCSSSelector>();
  sel->AddSizePt(KDNCSSProp("font-size"), font.FSize);
  sel->AddHex(KDNCSSProp("color"), font.GetVisibleColor());
  if (!font.FName.empty()) sel->AddString(KDNCSSProp("font-family"), KDNCSSEscapeName(font.FName));
  if (font.FBold) sel->AddInteger(KDNCSSProp("font-weight"), 700);
  if (font.FItalic) sel->AddValue(KDNCSSProp("font-style"), KDNCSSValue("italic"));
  // CSS here has no double line: a double strike is written as the single one.
  if (font.FStrikeOut || font.FDoubleStrike) sel->AddValue(KDNCSSProp("text-decoration"), KDNCSSValue("line-through"));
  if (font.FUnderline != kdcuNone) {
    sel->AddValue(KDNCSSProp("text-decoration"), KDNCSSValue("underline"));
    // The line's kind as near as CSS has it (a single, thick or words-only line is the plain one).
    if (const char *kind = UnderlineStyleName(font.FUnderline))
      sel->AddValue(KDNCSSProp("text-decoration-style"), KDNCSSValue(kind));
    if (font.FULColor != KDN_NO_COLOR) sel->AddHex(KDNCSSProp("text-decoration-color"), font.FULColor & 0xFFFFFF);
  }
  // A run's background: the highlight, drawn over any shading, else the shading; and its border.
  // A list label's class is its item's, where a background would fill the whole paragraph.
  if (ARun) {
    if (font.FHighlightColor != KDN_NO_COLOR)
      sel->AddHex(KDNCSSProp("background-color"), font.FHighlightColor & 0xFFFFFF);
    else if (font.FFillColor != KDN_NO_COLOR)
      sel->AddHex(KDNCSSProp("background-color"), font.FFillColor & 0xFFFFFF);
    if (font.FBorder && font.FBorder->Assigned()) CollectBorderData(sel.get(), KDNCSSProp("border"), font.FBorder);
  }
  if (font.FSubSuperscript == kdcssSubscript)
    sel->AddValue(KDNCSSProp("vertical-align"), KDNCSSValue("sub"));
  else if (font.FSubSuperscript == kdcssSuperscript)
    sel->AddValue(KDNCSSProp("vertical-align"), KDNCSSValue("super"));
  else if (font.FPosition != 0)
    // Raised (positive) or lowered text: a length moves the baseline as the position does.
    sel->AddSizePt(KDNCSSProp("vertical-align"), font.FPosition);
  // Text set in capitals is stored as typed: the page shows it as the document does.
  if (font.FAllCaps)
    sel->AddValue(KDNCSSProp("text-transform"), KDNCSSValue("uppercase"));
  else if (font.FSmallCaps)
    sel->AddValue(KDNCSSProp("font-variant"), KDNCSSValue("small-caps"));
  // Hidden text stays in the page, not shown (a list item's class is not its text's: a hidden
  // label does not hide the item).
  if (ARun) {
    bool hidden = FDoc->GetMasterCHP() && FDoc->GetMasterCHP()->FHidden;
    if (APAPX) ApplyHidden(APAPX->GetStyle(), 0, hidden);
    ApplyHidden(ARun->CHPX(), 0, hidden);
    if (hidden) sel->AddValue(KDNCSSProp("display"), KDNCSSValue("none"));
  }
  return ShareOrAdd(std::move(sel), (ATag + ".cx").c_str());
}

void TKDNWriteHTML::CollectTableData(TKDNTable *ATable) {
  FHasTable = true;
  for (int r = 0; r < ATable->Count(); ++r) {
    TKDNTableRow *row = ATable->GetRows(r);
    for (int c = 0; c < row->Count(); ++c) CollectParasData(row->GetCells(c)->Paras());
  }
  TKDNTAPX *tapx = ATable->TAPX();
  if (!tapx) return;
  auto sel = std::make_unique<TKDNCSSSelector>();
  if (tapx->GetCellMargLeft() > 0) sel->AddSizePt(KDNCSSProp("padding-left"), tapx->GetCellMargLeft());
  if (tapx->GetCellMargRight() > 0) sel->AddSizePt(KDNCSSProp("padding-right"), tapx->GetCellMargRight());
  if (sel->Count() == 0) return;
  FTableClass[ATable] = ShareOrAdd(std::move(sel), "td.tx");
}

void TKDNWriteHTML::CollectBordersData(TKDNCSSSelector *ASelector, const TKDNDocPropBordersView &ABorders) {
  if (ABorders.AllEqual()) {
    CollectBorderData(ASelector, KDNCSSProp("border"), ABorders.FLeft);
    return;
  }
  CollectBorderData(ASelector, KDNCSSProp("border-left"), ABorders.FLeft);
  CollectBorderData(ASelector, KDNCSSProp("border-top"), ABorders.FTop);
  CollectBorderData(ASelector, KDNCSSProp("border-right"), ABorders.FRight);
  CollectBorderData(ASelector, KDNCSSProp("border-bottom"), ABorders.FBottom);
}

void TKDNWriteHTML::CollectBorderData(TKDNCSSSelector *ASelector, TKdCSSProp AProp, const TKDNDocPropBorder *ABorder) {
  if (!ABorder) return;
  ASelector->AddString(AProp, XmlFloatToStr(std::isfinite(ABorder->FWidth) ? ABorder->FWidth : 0) + "pt " +
                                  BorderStyleName(ABorder->FStyle) + " " + Hex6Lower(ABorder->FColor));
  if (ABorder->GetSpace() > 0) {
    TKdCSSProp padding = KDNCSSProp("padding");
    if (AProp == KDNCSSProp("border-left"))
      padding = KDNCSSProp("padding-left");
    else if (AProp == KDNCSSProp("border-top"))
      padding = KDNCSSProp("padding-top");
    else if (AProp == KDNCSSProp("border-right"))
      padding = KDNCSSProp("padding-right");
    else if (AProp == KDNCSSProp("border-bottom"))
      padding = KDNCSSProp("padding-bottom");
    ASelector->AddSizePt(padding, ABorder->GetSpace());
  }
}

void TKDNWriteHTML::SetDefault() {
  TKDNCSSSelectors *list = FCSS->FSelectors.get();
  const TKDNCHP *chp = FDoc->GetMasterCHP();
  auto def = std::make_unique<TKDNCSSSelector>(".DefaultFont");
  if (!chp->FFontName.empty()) def->AddString(KDNCSSProp("font-family"), KDNCSSEscapeName(chp->FFontName));
  def->AddSizePt(KDNCSSProp("font-size"), chp->FSize);
  def->AddValue(KDNCSSProp("font-style"), KDNCSSValue("initial"));
  def->AddHex(KDNCSSProp("color"), chp->FColor == KDN_NO_COLOR ? 0 : chp->FColor);
  def->AddInteger(KDNCSSProp("font-weight"), 400);
  def->AddValue(KDNCSSProp("text-decoration"), KDNCSSValue("normal"));
  FSelDefFont = list->AddNew(std::move(def));

  auto p = std::make_unique<TKDNCSSSelector>("p");
  p->AddSizePt(KDNCSSProp("margin-top"), 0);
  p->AddSizePt(KDNCSSProp("margin-bottom"), 0);
  list->Add(std::move(p));
  // A heading shows as its paragraph format and its runs say, not as a browser's own headings.
  if (FHasHeading) {
    auto h = std::make_unique<TKDNCSSSelector>("h1, h2, h3, h4, h5, h6");
    h->AddSizePt(KDNCSSProp("margin-top"), 0);
    h->AddSizePt(KDNCSSProp("margin-bottom"), 0);
    h->AddSizeEm(KDNCSSProp("font-size"), 1);
    h->AddInteger(KDNCSSProp("font-weight"), 400);
    list->Add(std::move(h));
  }

  if (FHasTable) {
    auto table = std::make_unique<TKDNCSSSelector>("table, th, td");
    table->AddValue(KDNCSSProp("border-width"), KDNCSSValue("thin"));
    table->AddValue(KDNCSSProp("border-style"), KDNCSSValue("solid"));
    table->AddHex(KDNCSSProp("border-color"), 0);
    table->AddValue(KDNCSSProp("border-collapse"), KDNCSSValue("collapse"));
    table->AddSizePt(KDNCSSProp("border-spacing"), 0);
    list->Add(std::move(table));
    auto cellP = std::make_unique<TKDNCSSSelector>("td p");
    cellP->AddSizePt(KDNCSSProp("margin-bottom"), 0);
    cellP->AddSizePt(KDNCSSProp("margin-top"), 0);
    cellP->AddValue(KDNCSSProp("line-height"), KDNCSSValue("normal"));
    list->Add(std::move(cellP));
  }
  if (FHasNumb) {
    auto lists = std::make_unique<TKDNCSSSelector>("ol, ul");
    lists->AddValue(KDNCSSProp("display"), KDNCSSValue("block"));
    lists->AddInteger(KDNCSSProp("margin-left"), 0);
    lists->AddInteger(KDNCSSProp("margin-right"), 0);
    list->Add(std::move(lists));
  }
  if (FHasHR33) {
    auto hr = std::make_unique<TKDNCSSSelector>(".HR33");
    hr->AddSizePercent(KDNCSSProp("width"), 0.33);
    hr->AddInteger(KDNCSSProp("margin-left"), 0);
    hr->AddValue(KDNCSSProp("text-align"), KDNCSSValue("left"));
    FSelHR33 = list->AddNew(std::move(hr));
  }
}

const char *TKDNWriteHTML::HeadingTag(const TKDNLogPara *APara) {
  const TKDNPAPX *holder = HolderOf(APara->PAPX(), kdpiOutlineLevel);
  if (!holder) return nullptr;
  // Levels below the sixth are the sixth's; 9 is the body text's.
  static constexpr const char *tags[] = {"h1", "h2", "h3", "h4", "h5", "h6", "h6", "h6", "h6"};
  const int32_t level = holder->GetOutlineLevel();
  return level >= 0 && level <= 8 ? tags[level] : nullptr;
}

TKDNCSSSelector *TKDNWriteHTML::ParaSelector(const TKDNLogPara *APara) const {
  auto it = FParaClass.find(APara->PAPX());
  return APara->PAPX() && it != FParaClass.end() ? it->second : nullptr;
}

TKDNCSSSelector *TKDNWriteHTML::RunSelector(const TKDNCharRun *ARun) const {
  auto it = FRunClass.find(ARun);
  return it == FRunClass.end() ? nullptr : it->second;
}

TKDNCSSSelector *TKDNWriteHTML::LevelSelector(const TKDNNumbering *ALevel) const {
  auto it = FLevelClass.find(ALevel);
  return it == FLevelClass.end() ? nullptr : it->second;
}

TKDNCSSSelector *TKDNWriteHTML::TableSelector(const TKDNTable *ATable) const {
  auto it = FTableClass.find(ATable);
  return it == FTableClass.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------------------------
// The page
// ---------------------------------------------------------------------------------------------

void TKDNWriteHTML::DoDocument() {
  WTagCR("!DOCTYPE html");
  WTagCR("html");
  WTagCR("head");
  WAttr("name", std::string("Generator"));
  WAttr("content", std::string("Quorvel 2.00.49"));
  WTagCR("meta");
  // The document's properties are the page's title and meta data; the title set (a save by file
  // name sets the file's name) titles only a document without one of its own. The subject goes
  // under both names readers take it from ("subject", and "classification", which LibreOffice
  // reads as the subject).
  const TKDNDocumentProperties *props = FDoc->DocumentProps();
  const String title = props && !props->FTitle.empty() ? props->FTitle : FTitle;
  if (props) {
    const std::pair<const char *, const String *> metas[] = {
        {"author", &props->FAuthor},   {"description", &props->FComment},    {"keywords", &props->FTags},
        {"subject", &props->FSubject}, {"classification", &props->FSubject}, {"category", &props->FCategories}};
    for (const auto &[name, value] : metas)
      if (!value->empty()) {
        WAttr("name", std::string(name));
        WAttr("content", *value);
        WTagCR("meta");
      }
  }
  if (!title.empty()) {
    WTag("title");
    WStr(KDNHTMLEncodeText(title));
    WEndTag("title");
  }
  WTagCR("style");
  WStr(FCSS->FSelectors->AsText());
  WEndTagCR("style");
  WEndTagCR("head");

  TKDNSEP *sep = FDoc->SEP();
  TKDNCSSSelector body;
  if (sep && FOptions.Contains(aweoUsePageWidth)) {
    body.AddSizePt(KDNCSSProp("width"), sep->GetClientWidth());
    if (FOptions.Contains(aweoUsePageMargins)) {
      body.AddSizePt(KDNCSSProp("margin-left"), sep->GetMargLeft());
      body.AddSizePt(KDNCSSProp("margin-right"), sep->GetMargRight());
    }
  }
  body.AddValue(KDNCSSProp("position"), KDNCSSValue("relative"));
  WAttr("class", std::string("DefaultFont"));
  WAttrStyle(body.AsStringProps());
  WTagCR("body");

  // The page's header and footer in elements of their own, which a reader keeps apart from the text.
  if (FOptions.Contains(aweoSaveHeader))
    if (TKDNLogDocEditor *header = HeaderDoc()) {
      WTagCR("header");
      DoParas(header->Paras(), false, nullptr);
      WEndTagCR("header");
    }
  DoParas(FDoc->Paras(), false, nullptr);
  // A document without paragraphs still shows its one empty line.
  if (!FDoc->Paras() || FDoc->Paras()->Count() == 0) {
    WTag("p");
    WStrEncoded(String(1, u'\u00A0'));
    WEndTagCR("p");
  }
  if (FOptions.Contains(aweoSaveFootnotes)) {
    const std::pair<TKDNFootnotesList *, TKDNLogDocEditor *> notes[] = {{FDoc->FootnotesList(), FDoc->Footnotes()},
                                                                        {FDoc->EndnotesList(), FDoc->Endnotes()}};
    // Each kind of note in a block of its own, which a reader keeps apart from the text.
    const char *kinds[] = {"footnotes", "endnotes"};
    for (int k = 0; k < 2; ++k) {
      const auto &[list, sub] = notes[k];
      if (!list || list->Count() == 0 || !sub) continue;
      WAttr("class", std::string("HR33"));
      WTag("hr");
      WAttr("class", std::string(kinds[k]));
      WTagCR("div");
      DoParas(sub->Paras(), false, nullptr);
      WEndTagCR("div");
    }
  }
  if (FOptions.Contains(aweoSaveFooter))
    if (TKDNLogDocEditor *footer = FooterDoc()) {
      WTagCR("footer");
      DoParas(footer->Paras(), false, nullptr);
      WEndTagCR("footer");
    }
  WEndTagCR("body");
  WEndTagCR("html");
}

// ---------------------------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------------------------

void TKDNWriteHTML::Flush() {
  if (!FOut.empty() && FStream) FStream->WriteBuffer(FOut.data(), static_cast<Int64>(FOut.size()));
  FOut.clear();
}

// Every value is quoted: an unquoted one ending in "/" (an address of a folder) reads to a peer as
// the end of an empty tag.
void TKDNWriteHTML::WAttr(const char *AName, const std::string &AValue) {
  std::string attr = std::string(AName) + "=\"";
  TXsbWriteXML::AppendEscapedInQuotes(attr, AValue);
  FAttrs.push_back(attr + "\"");
}

void TKDNWriteHTML::WAttr(const char *AName, const String &AValue) {
  FAttrs.push_back(std::string(AName) + "=\"" + KDNHTMLEncodeAttr(AValue) + "\"");
}

void TKDNWriteHTML::WAttr(const char *AName, Integer AValue) {
  FAttrs.push_back(std::string(AName) + "=\"" + std::to_string(AValue) + "\"");
}

void TKDNWriteHTML::WAttrStyle(const std::string &AText) {
  std::string attr = "style=\"";
  TXsbWriteXML::AppendEscapedInQuotes(attr, AText);
  FAttrs.push_back(attr + "\"");
}

void TKDNWriteHTML::WTag(const char *AName) {
  FOut += '<';
  FOut += AName;
  for (const std::string &attr : FAttrs) {
    FOut += ' ';
    FOut += attr;
  }
  FOut += '>';
  FAttrs.clear();
  if (FOut.size() >= FlushSize) Flush();
}

void TKDNWriteHTML::WTagCR(const char *AName) {
  WTag(AName);
  WCRLF();
}

void TKDNWriteHTML::WEndTag(const char *AName) {
  FOut += "</";
  FOut += AName;
  FOut += '>';
}

void TKDNWriteHTML::WEndTagCR(const char *AName) {
  WEndTag(AName);
  WCRLF();
}

void TKDNWriteHTML::WStrEncoded(const String &AText) {
  if (AText.empty()) return;
  FOut += KDNHTMLEncodeText(AText);
  FTextWritten = true;
  if (FOut.size() >= FlushSize) Flush();
}

}  // namespace kdn
