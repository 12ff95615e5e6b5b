// The DOCX writer: styles, the main document with its sections, tables and runs, headers and
// footers, notes and comments, each part built as schema objects and handed to the part manager.
#include "docx/KDNWriteDOCX.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_set>

#include "docx/KDNDocxManager.h"
#include "docx/KDNDocxSchemaParts.h"
#include "docx/KDNDocxTemplates.h"
#include "docx/KDNDocxWmlParts.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNReadWriteOPC5.h"
#include "foundation/KDNFramework.h"
#include "foundation/KDNGraphicTypes.h"
#include "foundation/KDNSafeFile.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNUtils.h"
#include "foundation/xsbKDNPXMLUtils.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNBarcode.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "model/KDNRevision.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"
#include "schema/drawingml/xsbKDNDrawingCommon.h"
#include "schema/wordprocessingml/xsbKDNDOCX.h"
#include "schema/wordprocessingml/xsbKDNDOCXTypes.h"
#include "xsbgen/dml.h"
#include "xsbgen/pic.h"
#include "xsbgen/vml.h"
#include "xsbgen/wp.h"

namespace kdn {

using namespace wml;

namespace {

// Table properties into a table's (or a table style's) property element; below.
void DoTAPX(TKDNTAPX *ATAPX, TCT_TblPrBase *ATblPr);
void DoCellProps(TKDNTableCellProps *AProps, TCT_TcPr *ATcPr);

constexpr uint32_t NoColor = 0xFF000000u;

// Past the 32-bit range a length is the range's end, never a wrapped number.
int Twips(double APoints) {
  const double twips = APoints * 20;
  if (std::isnan(twips)) return 0;
  return RoundI(std::clamp(twips, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// The page a DOCX holds: the model's page sides, margins and header and footer distances of at
// most the largest side; only the top and bottom margins may be below 0 (text over the header or
// footer).
int PageSideTwips(double APoints) {
  return Twips(KDNBoundPageSide(APoints).Value);
}
int PageMarginTwips(double APoints, bool ASigned) {
  return Twips(std::isnan(APoints) ? 0.0 : std::clamp(APoints, ASigned ? -KDN_PAGE_SIDE_MAX : 0.0, KDN_PAGE_SIDE_MAX));
}
std::string U8(const String &S) {
  return StringToUTF8(S);
}

void SetColor(uint32_t AColor, TST_HexColor &AValue) {
  if (AColor == NoColor) {
    AValue.nVal = 0;
  } else {
    AValue.nVal = 1;
    AValue.Val2 = static_cast<int32_t>(AColor & 0xFFFFFF);
  }
}

void SetOn(TCT_OnOff *AOnOff, bool AValue) {
  AOnOff->FVal = AValue ? stooOn : stooOff;
}

// Serialises a part built here into the manager's holder of that part.
template <typename TPart>
void Hand(TPart &APart, TDocxPartHolder *AHolder) {
  TMemoryStream bytes;
  APart.SaveToStream(&bytes);
  bytes.SetPosition(0);
  AHolder->Clear();
  AHolder->LoadFromStream(&bytes);
}

// The holder's own schema part, filled in place; a holder without one gets the text of a part
// built here.
wml::TDocxDocument *SchemaPartOf(TDocxPartHolder *AHolder, wml::TDocxDocument *) {
  return DocxDocumentOf(AHolder);
}
wml::TDocxStyles *SchemaPartOf(TDocxPartHolder *AHolder, wml::TDocxStyles *) {
  return DocxStylesOf(AHolder);
}
wml::TDocxNumbering *SchemaPartOf(TDocxPartHolder *AHolder, wml::TDocxNumbering *) {
  return DocxNumberingOf(AHolder);
}

template <typename W>
class TPartOf {
 public:
  explicit TPartOf(TDocxPartHolder *AHolder)
      : FHolder(AHolder), FPart(SchemaPartOf(AHolder, static_cast<W *>(nullptr))) {
    if (!FPart) {
      FOwn = std::make_unique<W>();
      FPart = FOwn.get();
    }
  }
  auto *Root() const { return FPart->Root(); }
  void Done() {
    if (FOwn) Hand(*FOwn, FHolder);
  }

 private:
  TDocxPartHolder *FHolder;
  W *FPart;
  std::unique_ptr<W> FOwn;
};

constexpr std::string_view CompatibilityNamespace = "http://schemas.openxmlformats.org/markup-compatibility/2006";
constexpr std::pair<const char *, std::string_view> PartNamespaces[] = {
    {"xmlns:ve", CompatibilityNamespace},
    {"xmlns:o", "urn:schemas-microsoft-com:office:office"},
    {"xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
    {"xmlns:m", "http://schemas.openxmlformats.org/officeDocument/2006/math"},
    {"xmlns:v", "urn:schemas-microsoft-com:vml"},
    {"xmlns:wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
    {"xmlns:w10", "urn:schemas-microsoft-com:office:word"},
    {"xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
    {"xmlns:wne", "http://schemas.microsoft.com/office/word/2006/wordml"},
    // Content kept as read may use the 2010 extensions (a check box control, paragraph ids),
    // which a reader that does not know them passes over.
    {"xmlns:w14", "http://schemas.microsoft.com/office/word/2010/wordml"},
};

// A part's own declarations, then what the top elements of the parts of its kind declared as read
// (AKept): content given back as read may use their prefixes, and what they made ignorable stays
// so (a reader that does not know an extension passes it over rather than refusing the file). A
// prefix declared otherwise here is not made ignorable for them; the compatibility attribute keeps
// the prefix the file gave it, as one element has one such attribute.
void Declare(TXsbXMLAttributeList &AList, const TDocxRootAttributes *AKept) {
  AList.Clear();
  for (const auto &[name, value] : PartNamespaces) AList.Add(name, std::string(value));
  auto declared = [&](std::string_view APrefix) {
    const int at = AList.Find("xmlns:" + std::string(APrefix));
    return at < 0 ? std::optional<std::string>() : std::optional<std::string>(AList.GetValues(at));
  };
  std::string ignorable = "w14", compatibility = "ve";
  if (AKept) {
    for (const auto &[name, value] : *AKept)
      if (name.starts_with("xmlns:") && AList.Find(name) < 0) AList.Add(name, value);
    auto keptValue = [&](std::string_view AName) {
      for (const auto &[name, value] : *AKept)
        if (name == AName) return std::optional<std::string>(value);
      return std::optional<std::string>();
    };
    for (const auto &[name, value] : *AKept) {
      if (!name.ends_with(":Ignorable")) continue;
      if (const std::string prefix = name.substr(0, name.find(':')); declared(prefix) == CompatibilityNamespace)
        compatibility = prefix;
      for (size_t at = 0; at < value.size();) {
        const size_t end = std::min(value.find(' ', at), value.size());
        const std::string prefix = value.substr(at, end - at);
        at = end + 1;
        const std::optional<std::string> uri = declared(prefix);
        if (prefix.empty() || prefix == "w14" || !uri || uri != keptValue("xmlns:" + prefix)) continue;
        ignorable += " " + prefix;
      }
    }
  }
  AList.Add(compatibility + ":Ignorable", ignorable);
}

// The declarations of ADeclarations (name="value" pairs, as kept with content read) that AList
// does not hold a declaration of the same name of.
void DeclareAlso(TXsbXMLAttributeList &AList, const std::string &ADeclarations) {
  for (size_t at = ADeclarations.find("xmlns:"); at != std::string::npos; at = ADeclarations.find("xmlns:", at + 1)) {
    const size_t eq = ADeclarations.find("=\"", at);
    const size_t end = eq == std::string::npos ? eq : ADeclarations.find('"', eq + 2);
    if (end == std::string::npos) break;
    const std::string name = ADeclarations.substr(at, eq - at);
    bool held = false;
    for (int i = 0; i < AList.Count() && !held; ++i) held = AList.GetAttributes(i) == name;
    std::string value;
    XsbAppendText(std::string_view(ADeclarations).substr(eq + 2, end - eq - 2), value);
    if (!held) AList.Add(name, value);
    at = end;
  }
}

TCT_P *NewP(TCT_BlockContentXsbList *ABlocks) {
  return ABlocks->Add()->Create_P();
}
TCT_R *NewR(TEG_PContentXsbList *AContents) {
  return AContents->Add()->Create_R();
}
TEG_RunInnerContent *NewInner(TCT_R *AR) {
  if (!AR->FContent) AR->Create_Content();
  return AR->FContent->Add();
}
TEG_PContentXsbList *Contents(TCT_P *AP) {
  if (!AP->FEG_PContents) AP->Create_EG_PContents();
  return AP->FEG_PContents.get();
}

void SetText(TCT_Text *AText, std::string AValue) {
  if (!AValue.empty() && (AValue.front() == ' ' || AValue.back() == ' ')) AText->FSpace = "preserve";
  AText->FContent = std::move(AValue);
}

// The tracked change of ARev's kind (inserted, deleted, moved from or to) under AOwner, a run's
// or a paragraph mark's properties, numbered as every change of the save is; none for another kind.
template <typename TOwner>
auto NewTrackChange(TOwner *AOwner, const TKDNRevisionData *ARev, int &ANextId) -> decltype(AOwner->Create_Ins()) {
  decltype(AOwner->Create_Ins()) change = nullptr;
  switch (ARev->FRevType) {
    case artInsert:
      change = AOwner->Create_Ins();
      break;
    case artDelete:
      change = AOwner->Create_Del();
      break;
    case artMoveFrom:
      change = AOwner->Create_MoveFrom();
      break;
    case artMoveTo:
      change = AOwner->Create_MoveTo();
      break;
    default:
      break;
  }
  if (change) {
    change->FId = ANextId++;
    change->FAuthor = U8(ARev->FAuthor);
    change->FDate = ARev->FDate;
  }
  return change;
}

}  // namespace

TKDNWriteDOCX::TKDNWriteDOCX(TKDNLogDocEditor *ADoc)
    : FManager(std::make_unique<TDocxManager>(ADoc->DOP(), ADoc->Numberings(), ADoc->Hyperlinks(), ADoc->Pictures())),
      FDoc(ADoc) {}

TKDNWriteDOCX::~TKDNWriteDOCX() = default;

void TKDNWriteDOCX::SaveToFile(const String &AFilename) {
  // Through the safe-save file: the target is replaced only by a complete package.
  // The package is made in memory (as the archive would buffer it anyway) and written at once.
  TKDNSafeFile file(AFilename);
  TMemoryStream package;
  SaveToStream(&package);
  file.Write(package.Memory(), package.Size());
  file.Commit();
}

void TKDNWriteDOCX::SaveToStream(TStream *AStream) {
  // Even pages show their own where the document has one or a section names one of its own that
  // is not kept unused.
  FManager->FEvenHeaders = FDoc->Headers() && FDoc->Headers()->Even();
  auto evenOwn = [](const TKDNSEP *ASEP) {
    return ASEP && std::any_of(ASEP->FHdrFtrs.begin(), ASEP->FHdrFtrs.end(), [](const TKDNSEPHdrFtr &ARef) {
             return ARef.Type == ashfEven && ARef.Story && !ARef.Unused;
           });
  };
  for (int i = 0; !FManager->FEvenHeaders && i < FDoc->Paras()->Count(); ++i)
    if (TKDNLogParaItem *item = FDoc->Paras()->Items(i); item->Type_() != alptTable)
      FManager->FEvenHeaders = evenOwn(static_cast<TKDNLogPara *>(item)->SEP());
  FManager->FEvenHeaders = FManager->FEvenHeaders || evenOwn(FDoc->SEP());
  FManager->FTrackRevisions = FDoc->Revision() && FDoc->Revision()->TrackChanges();
  FManager->FThemeXml = FDoc->Styles() ? FDoc->Styles()->FKeptTheme : std::string();
  // A package read without a theme gets none, unless the sheet's defaults are the writer's own
  // (which name the default theme's faces).
  FManager->FNoTheme = FDoc->Styles() && FDoc->Styles()->FThemeAbsent && FDoc->Styles()->FDefaultsRead;
  // The document's properties are written back; only the time of the change is this save's.
  FManager->FDocumentProps = FDoc->DocumentProps();
  // A macro-enabled file's macros are not kept: the save says so.
  if (FDoc->DOP() && FDoc->DOP()->FMacrosNotKept && FDoc->Errors())
    FDoc->Errors()->Warning(u"macros lost: the macros of the file read are not written to the file", 3601);
  FManager->BeginSaveToStream(AStream);
  // The parts of kept drawings keep their names; the writer's own pictures take others.
  std::vector<String> kept;
  KeptPartNames(FDoc->Paras(), kept);
  for (TKDNHeadersFooters *set : {FDoc->Headers(), FDoc->Footers()})
    if (set)
      for (TKDNLogDocEditor *sub : {set->Even(), set->Default_(), set->First()})
        if (sub) KeptPartNames(sub->Paras(), kept);
  if (FDoc->SEP())
    for (const TKDNSEPHdrFtr &ref : FDoc->SEP()->FHdrFtrs)
      if (ref.Story) KeptPartNames(static_cast<TKDNLogDocEditor *>(ref.Story.get())->Paras(), kept);
  if (TKDNLogDocEditors *boxes = FDoc->TextBoxes())
    for (int i = 0; i < boxes->Count(); ++i) KeptPartNames(boxes->Items(i)->Paras(), kept);
  if (TKDNComments *comments = FDoc->Comments())
    for (int i = 0; i < comments->Count(); ++i)
      if (const TKDNComment *comment = comments->Items(i); comment && comment->FKeptRelated)
        for (const TKDNPackagePart &part : comment->FKeptRelated->Parts)
          if (!part.External) kept.push_back(part.Name);
  FManager->ReserveNames(kept);
  try {
    DoStyles();
    DoMainDocument();
    DoNumbering();
    if (FDoc->DocumentProps()) FManager->WritePackageParts(FDoc->DocumentProps()->FPackageParts);
  } catch (...) {
    FManager->CommitSaveToStream();
    throw;
  }
  FManager->CommitSaveToStream();
}

// ---- Property mapping

namespace {

void DoBorder(TKDNDocPropBorder *ABorder, TCT_Border *AElement) {
  AElement->FVal = static_cast<wml::TST_Border>(ABorder->FStyle);
  // A width of 0 read is held as the least width drawn, half an eighth of a point: it goes back as 0
  // (and what was kept beside it with it).
  const double eighths = ABorder->FWidth * 8;
  AElement->FSz = eighths < 1 ? 0 : RoundI(eighths);
  SetColor(ABorder->FColor, AElement->FColor);
  AElement->FSpace = RoundI(ABorder->_FSpace);
}

template <typename TRPr>
void DoCHPX(TKDNCHPX *ACHPX, TRPr *ARPr) {
  for (int i = 0; i < ACHPX->Count(); ++i) {
    TKDNChpId id = ACHPX->GetItemType(i);
    // Switches are written both ways: a false value overrides a style that switches it on.
    auto onoff = [&](TCT_OnOff *AElement) { SetOn(AElement, ACHPX->BoolValue(i)); };
    switch (id) {
      case kdciBold:
        onoff(ARPr->Create_B());
        break;
      case kdciItalic:
        onoff(ARPr->Create_I());
        break;
      case kdciStrikeThrough:
        onoff(ARPr->Create_Strike());
        break;
      case kdciDoubleStrike:
        onoff(ARPr->Create_Dstrike());
        break;
      case kdciHidden:
        onoff(ARPr->Create_Vanish());
        break;
      case kdciShadow:
        onoff(ARPr->Create_Shadow());
        break;
      case kdciOutline:
        onoff(ARPr->Create_Outline());
        break;
      case kdciEmboss:
        onoff(ARPr->Create_Emboss());
        break;
      case kdciEngrave:
        onoff(ARPr->Create_Imprint());
        break;
      case kdciSmallCaps:
        onoff(ARPr->Create_SmallCaps());
        break;
      case kdciAllCaps:
        onoff(ARPr->Create_Caps());
        break;
      case kdciRTL:
        onoff(ARPr->Create_Rtl());
        break;
      case kdciColor:
        SetColor(ACHPX->GetColor(), ARPr->Create_Color()->FVal);
        break;
      case kdciFillColor: {
        TCT_Shd *shd = ARPr->Create_Shd();
        shd->FVal = stsClear;
        shd->FColor.nVal = 0;
        SetColor(ACHPX->GetFillColor(), shd->FFill);
        break;
      }
      case kdciHighlightColor:
        if (ACHPX->GetHighlightColor() != ahcNone)
          ARPr->Create_Highlight()->FVal = static_cast<TST_HighlightColor>(ACHPX->GetHighlightColor());
        break;
      case kdciUnderline:
        (ARPr->FU ? ARPr->FU.get() : ARPr->Create_U())->FVal = static_cast<TST_Underline>(ACHPX->GetUnderline());
        break;
      case kdciUnderlineColor:
        SetColor(ACHPX->GetUnderlineColor(), (ARPr->FU ? ARPr->FU.get() : ARPr->Create_U())->FColor);
        break;
      case kdciSubSuperscript:
        if (ACHPX->GetSubSuperscript() == kdcssSubscript)
          ARPr->Create_VertAlign()->FVal = stvarSubscript;
        else if (ACHPX->GetSubSuperscript() == kdcssSuperscript)
          ARPr->Create_VertAlign()->FVal = stvarSuperscript;
        break;
      case kdciSize:
        ARPr->Create_Sz()->FVal = RoundI(ACHPX->GetSize() * 2);
        break;
      case kdciSizeCs:
        ARPr->Create_SzCs()->FVal = RoundI(ACHPX->GetSizeCs() * 2);
        break;
      case kdciBoldCs:
        onoff(ARPr->Create_BCs());
        break;
      case kdciItalicCs:
        onoff(ARPr->Create_ICs());
        break;
      case kdciPosition: {
        // Raised or lowered no further than the model bounds what it reads.
        const double position = ACHPX->GetPosition();
        ARPr->Create_Position()->FVal =
            std::isnan(position) ? 0 : RoundI(std::clamp(position, -KDN_CHP_POSITION_MAX, KDN_CHP_POSITION_MAX) * 2);
        break;
      }
      case kdciStyle:
        if (TKDNCharStyle *style = ACHPX->GetStyle()) ARPr->Create_RStyle()->FVal = U8(style->FId);
        break;
      case kdciBorder:
        if (TKDNDocPropBorder *border = ACHPX->GetBorder()) DoBorder(border, ARPr->Create_Bdr());
        break;
      case kdciFontName:
      case kdciEastAsia:
      case kdciFontCs: {
        // The run's font stands for the scripts the list does not name itself: falling back to the
        // document's fonts would write the run in another font than it has. The East-Asian and
        // complex-script faces the list names are its own.
        TCT_Fonts *fonts = ARPr->FRFonts ? ARPr->FRFonts.get() : ARPr->Create_RFonts();
        if (ACHPX->Find(kdciFontName) >= 0) {
          const std::string latin = U8(ACHPX->GetFontName());
          fonts->FCs = latin;
          fonts->FAscii = ACHPX->Find(kdciAscii) >= 0 ? U8(ACHPX->GetAscii()) : latin;
          fonts->FHAnsi = ACHPX->Find(kdcihAnsi) >= 0 ? U8(ACHPX->GethAnsi()) : latin;
        }
        if (ACHPX->Find(kdciFontCs) >= 0) fonts->FCs = U8(ACHPX->GetFontCs());
        if (ACHPX->Find(kdciEastAsia) >= 0) fonts->FEastAsia = U8(ACHPX->GetEastAsia());
        break;
      }
      default:
        break;
    }
  }
}

void DoThemeColor(const TKDNThemeColor &AColor, TST_HexColor &AValue, TST_ThemeColor &ATheme, int32_t &ATint,
                  int32_t &AShade) {
  SetColor(AColor.Color, AValue);
  if (AColor.ThemeColor != atctNotUsed) ATheme = static_cast<TST_ThemeColor>(AColor.ThemeColor);
  if (AColor.Tint != std::numeric_limits<int32_t>::max()) ATint = AColor.Tint;
  if (AColor.Shade != std::numeric_limits<int32_t>::max()) AShade = AColor.Shade;
}

void DoTblWidth(double APoints, TCT_TblWidth *AWidth) {
  AWidth->FW = Twips(APoints);
  AWidth->FType = sttwDxa;
}

// A width of a kind: a percentage is a fraction of 1, written in fiftieths of a percent.
void DoWidth(double AValue, TKDNTAPWidthType AType, TCT_TblWidth *AWidth) {
  switch (AType) {
    case atwtAuto:
      AWidth->FType = sttwAuto;
      break;
    case atwtPercent:
      AWidth->FType = sttwPct;
      AWidth->FW = RoundI(AValue * 5000);
      break;
    case atwtPoints:
    default:
      DoTblWidth(AValue, AWidth);
      break;
  }
}

void DoTabs(TKDNTabStops *ATabs, TCT_Tabs *AElement) {
  static constexpr TST_TabJc jc[] = {sttjClear, sttjLeft, sttjCenter, sttjRight, sttjDecimal, sttjNum};
  TCT_TabStopXsbList *list = AElement->Create_TabXsbList();
  for (int i = 0; i < ATabs->FItems.Count(); ++i) {
    TKDNTabStop *stop = ATabs->FItems.Items(i);
    TCT_TabStop *tab = list->Add();
    tab->FVal = jc[stop->FAlignment];
    tab->FLeader = static_cast<TST_TabTlc>(stop->FLeader);
    tab->FPos = Twips(stop->FPosition);
  }
}

// Whether the paragraph properties say anything a save writes: the direction, distributed
// alignment and automatic spacing are held beside the list.
bool PAPXSays(const TKDNPAPX *APAPX) {
  return APAPX && (APAPX->Count() > 0 || APAPX->FRTL || APAPX->FDistributed || APAPX->FAutoSpacing != 0);
}

bool KeptWholeSameFill(std::string_view AKept, const TCT_Shd *AShd);
void DropStaleKeptShading(std::string &AKept);

}  // namespace

template <typename TPPr>
void TKDNWriteDOCX::DoPAPX(TKDNPAPX *APAPX, TPPr *APPr) {
  auto spacing = [&] { return APPr->FSpacing ? APPr->FSpacing.get() : APPr->Create_Spacing(); };
  auto ind = [&] { return APPr->FInd ? APPr->FInd.get() : APPr->Create_Ind(); };
  auto pbdr = [&] { return APPr->FPBdr ? APPr->FPBdr.get() : APPr->Create_PBdr(); };
  bool firstWritten = false;
  for (int i = 0; i < APAPX->Count(); ++i) {
    switch (APAPX->GetItemType(i)) {
      case kdpiContextualSpacing:
        SetOn(APPr->Create_ContextualSpacing(), APAPX->BoolValue(i));
        break;
      case kdpiKeepNext:
        SetOn(APPr->Create_KeepNext(), APAPX->BoolValue(i));
        break;
      case kdpiPageBreakBefore:
        SetOn(APPr->Create_PageBreakBefore(), APAPX->BoolValue(i));
        break;
      case kdpiAlignment: {
        static constexpr TST_Jc jc[] = {stjLeft, stjCenter, stjRight, stjBoth};
        int a = static_cast<int>(APAPX->GetAlignment());
        if (a >= 0 && a < 4) APPr->Create_Jc()->FVal = jc[a];
        break;
      }
      case kdpiColor: {
        TCT_Shd *shd = APPr->Create_Shd();
        shd->FVal = stsClear;
        SetColor(APAPX->GetColor(), shd->FFill);
        break;
      }
      case kdpiIndentLeft:
        ind()->FLeft = Twips(APAPX->GetIndentLeft());
        break;
      case kdpiIndentRight:
        ind()->FRight = Twips(APAPX->GetIndentRight());
        break;
      case kdpiIndentFirstLine:
      case kdpiIndentHanging: {
        // One measure, written once: a first line of 0 beside a hanging indent makes another
        // reader drop the hanging indent. A hanging indent wins; so does a first line set back.
        if (firstWritten) break;
        firstWritten = true;
        double first = 0, hanging = 0;
        const bool hasFirst = APAPX->GetValue(kdpiIndentFirstLine, first);
        const bool hasHanging = APAPX->GetValue(kdpiIndentHanging, hanging);
        if (hasHanging && hanging != 0) {
          (hanging > 0 ? ind()->FHanging : ind()->FFirstLine) = Twips(std::abs(hanging));
        } else if (hasFirst && first != 0) {
          (first > 0 ? ind()->FFirstLine : ind()->FHanging) = Twips(std::abs(first));
        } else {
          // Neither indents: each given is written as none (a file's own 0 stays as it said it).
          if (hasFirst) ind()->FFirstLine = 0;
          if (hasHanging) ind()->FHanging = 0;
        }
        break;
      }
      case kdpiLineSpacingType:
        // A kind without a value of its own (the value is inherited) is still written, or the
        // kind would be lost; with a value, that item writes both.
        if (APAPX->Find(kdpiLineSpacing) >= 0) break;
        [[fallthrough]];
      case kdpiLineSpacing: {
        TCT_Spacing *s = spacing();
        s->FLine = RoundI(APAPX->GetLineSpacing() * 240);
        // The rule is said also where it is the default, so that a reader keeps the kind.
        s->FLineRule = stlsrAuto;
        switch (APAPX->GetLineSpacingType()) {
          case aplstSingle:
            s->FLine = 240;
            break;
          case aplst1_5Lines:
            s->FLine = 360;
            break;
          case aplstDouble:
            s->FLine = 480;
            break;
          case aplstAtLeast:
            s->FLineRule = stlsrAtLeast;
            break;
          case aplstExactly:
            s->FLineRule = stlsrExact;
            break;
          default:
            break;
        }
        break;
      }
      case kdpiOutlineLevel:
        APPr->Create_OutlineLvl()->FVal = APAPX->GetOutlineLevel();
        break;
      case kdpiSpaceBefore:
        spacing()->FBefore = Twips(APAPX->GetSpaceBefore());
        break;
      case kdpiSpaceAfter:
        spacing()->FAfter = Twips(APAPX->GetSpaceAfter());
        break;
      case kdpiStyle:
        if (TKDNParaStyle *style = APAPX->GetStyle()) APPr->Create_PStyle()->FVal = U8(style->FId);
        break;
      case kdpiBorderLeft:
        DoBorder(APAPX->GetBorderLeft(), pbdr()->Create_Left());
        break;
      case kdpiBorderTop:
        DoBorder(APAPX->GetBorderTop(), pbdr()->Create_Top());
        break;
      case kdpiBorderRight:
        DoBorder(APAPX->GetBorderRight(), pbdr()->Create_Right());
        break;
      case kdpiBorderBottom:
        DoBorder(APAPX->GetBorderBottom(), pbdr()->Create_Bottom());
        break;
      case kdpiNumbering:
        if (TKDNNumbering *level = APAPX->GetNumbering()) {
          TCT_NumPr *num = APPr->Create_NumPr();
          num->Create_NumId()->FVal = (level->FNumList ? level->FNumList->FId : 0) + 1;
          num->Create_Ilvl()->FVal = level->FLevel;
        } else {
          // Held with no list: the paragraph switches off its style's list, which numId 0 says.
          APPr->Create_NumPr()->Create_NumId()->FVal = 0;
        }
        break;
      case kdpiShade:
        if (TKDNPAPXShade *shade = APAPX->GetShade()) {
          TCT_Shd *shd = APPr->FShd ? APPr->FShd.get() : APPr->Create_Shd();
          shd->FVal = static_cast<TST_Shd>(shade->FPattern);
          DoThemeColor(shade->FColor, shd->FColor, shd->FThemeColor, shd->FThemeTint, shd->FThemeShade);
          DoThemeColor(shade->FFill, shd->FFill, shd->FThemeFill, shd->FThemeFillTint, shd->FThemeFillShade);
        }
        break;
      default:
        break;
    }
  }
  // The direction is held beside the list, not in it; so are distributed alignment and automatic
  // spacing.
  if (APAPX->FRTL) SetOn(APPr->Create_Bidi(), true);
  if (APAPX->FDistributed && APAPX->GetAlignment() == kdptaJustify)
    (APPr->FJc ? APPr->FJc.get() : APPr->Create_Jc())->FVal = stjDistribute;
  if (APAPX->FAutoSpacing & 1) spacing()->FBeforeAutospacing = stoo1;
  if (APAPX->FAutoSpacing & 2) spacing()->FAfterAutospacing = stoo1;
  if constexpr (std::is_same_v<TPPr, TCT_PPr>)
    if (APAPX->FCHPX && APAPX->FCHPX->Count() > 0) DoRPr(APAPX->FCHPX.get(), APPr->Create_RPr());
  if constexpr (std::is_same_v<TPPr, TCT_PPr>)
    if (TKDNRevisionDataPAPX *rev = APAPX->GetRevision()) {
      TCT_PPrChange *change = APPr->Create_PPrChange();
      change->FId = FRevisionId++;
      change->FAuthor = U8(rev->FAuthor);
      change->FDate = rev->FDate;
      // The properties the paragraph had before the change, for a reject to restore; said empty
      // where it had none, as a change without them is no valid change.
      if (PAPXSays(rev->FPAPX.get()))
        DoPAPX(rev->FPAPX.get(), change->Create_PPr());
      else
        change->MergeKept("<w:pPr/>");
    }
  TKDNTabStops *tabs = APAPX->GetTabStops();
  if (tabs && tabs->FItems.Count() > 0) DoTabs(tabs, APPr->Create_Tabs());
  // What the model does not hold of the paragraph goes back as read, beside the model's own.
  if (APAPX->Find(kdpiKeptXml) >= 0) {
    std::string kept = U8(APAPX->GetAsString(kdpiKeptXml));
    // A shading kept whole (a pattern over the fill) goes back for the fill the model wrote, and
    // not where an edit took the fill off.
    if (!APPr->FShd)
      DropStaleKeptShading(kept);
    else if (KeptWholeSameFill(kept, APPr->FShd.get()))
      APPr->FShd.reset();
    APPr->MergeKept(kept);
  }
}

// ---- Parts

namespace {

// A style's (or a conditional format's) table and cell properties: the model's, with what was kept
// beside them as read.
template <typename TOwner>
void StyleTblPr(TKDNTAPX *ATAPX, TOwner *AOwner, bool AGiven = false) {
  if (ATAPX->Count() == 0 && ATAPX->FKeptXml.empty()) {
    // A condition's table properties given empty stay given.
    if (AGiven) AOwner->MergeKept("<w:tblPr/>");
    return;
  }
  TCT_TblPrBase *tblPr = AOwner->Create_TblPr();
  if (ATAPX->Count() > 0) DoTAPX(ATAPX, tblPr);
  if (!ATAPX->FKeptXml.empty()) tblPr->MergeKept(ATAPX->FKeptXml);
}

// The start tag of the first element AName ("<w:shd") of kept XML AKept that the reader did not take
// (kept whole); nullopt when there is none. Only the owner's own elements count: one inside another
// (the properties before a tracked change of a paragraph mark) says nothing of the owner's.
std::optional<std::string_view> KeptWholeTag(std::string_view AKept, std::string_view AName) {
  bool taken = false;
  for (size_t at = 0; (at = AKept.find('<', at)) != std::string_view::npos;) {
    if (AKept.compare(at, XsbTakenMark.size(), XsbTakenMark) == 0) {
      taken = true;
      at += XsbTakenMark.size();
      continue;
    }
    if (AKept.compare(at, 2, "<!") == 0 || AKept.compare(at, 2, "<?") == 0) {
      const size_t close = AKept.compare(at, 4, "<!--") == 0 ? AKept.find("-->", at) : AKept.find('>', at);
      if (close == std::string_view::npos) return std::nullopt;
      at = close + 1;
      continue;
    }
    const size_t after = at + AName.size();
    if (!taken && AKept.compare(at, AName.size(), AName) == 0 && after < AKept.size() &&
        std::strchr(" \t\r\n/>", AKept[after])) {
      const size_t end = AKept.find('>', at);
      if (end == std::string_view::npos) return std::nullopt;
      return AKept.substr(at, end - at);
    }
    taken = false;
    const size_t end = XsbElementEnd(AKept, at);
    if (end == std::string_view::npos) return std::nullopt;
    at = end;
  }
  return std::nullopt;
}

// The value of attribute AName ("w:ascii") in start tag ATag; nullopt when it has none.
std::optional<std::string_view> TagValue(std::string_view ATag, std::string_view AName) {
  for (size_t at = ATag.find(AName); at != std::string_view::npos; at = ATag.find(AName, at + 1)) {
    const size_t eq = at + AName.size();
    if (at == 0 || !std::strchr(" \t\r\n", ATag[at - 1]) || eq + 1 >= ATag.size() || ATag[eq] != '=') continue;
    const char quote = ATag[eq + 1];
    const size_t close = ATag.find(quote, eq + 2);
    if (close == std::string_view::npos) return std::nullopt;
    return ATag.substr(eq + 2, close - eq - 2);
  }
  return std::nullopt;
}

// Whether colour AColor, as a save wrote it, is the one a kept value AValue ("auto", "1F3864") gives:
// automatic for a colour written as none, else the same digits.
bool SameKeptColor(const TST_HexColor &AColor, std::string_view AValue) {
  if (AColor.nVal != 1) return AValue == "auto";
  char hex[8];
  std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(AColor.Val2 & 0xFFFFFF));
  return AValue.size() == 6 && std::equal(AValue.begin(), AValue.end(), hex, [](char A, char B) {
           return std::toupper(static_cast<unsigned char>(A)) == B;
         });
}

// Whether AKept holds a shading element the reader did not take whose fill is the one AShd, as a
// save wrote it, gives.
bool KeptWholeSameFill(std::string_view AKept, const TCT_Shd *AShd) {
  const std::optional<std::string_view> tag = KeptWholeTag(AKept, "<w:shd");
  const std::optional<std::string_view> fill = tag ? TagValue(*tag, "w:fill") : std::nullopt;
  return fill && SameKeptColor(AShd->FFill, *fill);
}

// A shading kept whole that gave a fill (a colour) its owner no longer has, as an edit took it off,
// is stale: it leaves AKept. One that says no shading over a style's stays.
void DropStaleKeptShading(std::string &AKept) {
  if (const std::optional<std::string_view> tag = KeptWholeTag(AKept, "<w:shd"); tag && TagValue(*tag, "w:val") != "nil")
    if (const std::optional<std::string_view> fill = TagValue(*tag, "w:fill");
        fill && fill->size() == 6 && std::all_of(fill->begin(), fill->end(), [](char C) {
          return std::isxdigit(static_cast<unsigned char>(C)) != 0;
        })) {
      const size_t at = static_cast<size_t>(tag->data() - AKept.data());
      AKept.erase(at, tag->size() + 1);
    }
}

// What a cell kept goes back beside what the model wrote of it, but for a stale shading.
void MergeCellKept(const TKDNTableCellProps *AProps, TCT_TcPr *ATcPr) {
  std::string kept = AProps->FKeptXml;
  if (kept.empty()) return;
  if (AProps->FFillColor == NoColor) DropStaleKeptShading(kept);
  ATcPr->MergeKept(kept);
}

template <typename TOwner>
void StyleTcPr(TKDNTableCellProps *AProps, TOwner *AOwner) {
  TCT_TcPr *tcPr = AOwner->Create_TcPr();
  DoCellProps(AProps, tcPr);
  // A style's cell borders between the cells and across them (its conditions give them to the
  // cells of a row or column), beside the four sides.
  const std::pair<TKDNDocPropBorder *, TCT_Border *(TCT_TcBorders::*)()> more[] = {
      {AProps->FBorderInsideH.get(), &TCT_TcBorders::Create_InsideH},
      {AProps->FBorderInsideV.get(), &TCT_TcBorders::Create_InsideV},
      {AProps->FBorderTl2br.get(), &TCT_TcBorders::Create_Tl2br},
      {AProps->FBorderTr2bl.get(), &TCT_TcBorders::Create_Tr2bl}};
  for (const auto &[border, create] : more) {
    if (!border || !border->Assigned()) continue;
    TCT_TcBorders *borders = tcPr->FTcBorders ? tcPr->FTcBorders.get() : tcPr->Create_TcBorders();
    DoBorder(border, (borders->*create)());
  }
  // Borders of no line are not written: an element left empty by them gives way to the one kept.
  if (TXSBBase *borders = tcPr->FTcBorders.FPtr.get()) {
    borders->CheckAssigned();
    if (!borders->Assigned()) tcPr->FTcBorders.reset();
  }
  MergeCellKept(AProps, tcPr);
}

}  // namespace

void TKDNWriteDOCX::DoStyles() {
  FManager->CreateStyles();
  TPartOf<TDocxStyles> part(FManager->DocxStyles());
  StartPart(part.Root()->FRootAttributes, dpkStyles);
  TCT_Styles *styles = part.Root()->FStyles ? part.Root()->FStyles.get() : part.Root()->Create_Styles();
  TKDNStyles *model = FDoc->Styles();
  // The document defaults a package gave go back as read (each held list with what it kept); the
  // masters also hold the default paragraph style's properties, which are not defaults.
  if (model->FDefaultsRead) {
    if (model->FDefaultsCHPX || model->FDefaultsPAPX) {
      TCT_DocDefaults *defaults = styles->Create_DocDefaults();
      // Each given, empty or not.
      if (TKDNCHPX *held = model->FDefaultsCHPX.get()) {
        if (held->Count() > 0)
          DoRPr(held, defaults->Create_RPrDefault()->Create_RPr());
        else
          defaults->MergeKept(model->FDefaultsRPrGiven ? "<w:rPrDefault><w:rPr/></w:rPrDefault>" : "<w:rPrDefault/>");
      }
      if (TKDNPAPX *held = model->FDefaultsPAPX.get()) {
        if (held->Count() > 0)
          DoPAPX(held, defaults->Create_PPrDefault()->Create_PPr());
        else
          defaults->MergeKept(model->FDefaultsPPrGiven ? "<w:pPrDefault><w:pPr/></w:pPrDefault>" : "<w:pPrDefault/>");
      }
    }
  } else {
    TKDNCHP *chp = FDoc->MasterCHP();
    TKDNPAP *pap = FDoc->MasterPAP();
    TCT_DocDefaults *defaults = styles->Create_DocDefaults();
    TCT_RPr *rpr = defaults->Create_RPrDefault()->Create_RPr();
    // Defaults that named no font are saved naming none.
    TCT_Fonts *fonts = model->FDefaultFontUnnamed && !chp->F_HasDefaultFont ? nullptr : rpr->Create_RFonts();
    if (!fonts) {
    } else if (chp->F_HasDefaultFont) {
      fonts->FAscii = fonts->FHAnsi = U8(chp->FFontName);
      fonts->FCs = U8(chp->FFontCs.empty() ? chp->FFontName : chp->FFontCs);
      fonts->FEastAsia = chp->FEastAsia.empty() ? std::string("Lucida Sans Unicode") : U8(chp->FEastAsia);
    } else if (!model->FMinorFont.empty() && model->FMinorFont != DocxTemplateMinorFont) {
      // The package gets the library's own theme: a document whose theme has another body font names
      // that font, so that its text keeps it (before: it turned into the theme's after a save).
      fonts->FAscii = fonts->FHAnsi = U8(model->FMinorFont);
      fonts->FEastAsiaTheme = sttMinorHAnsi;
      fonts->FCstheme = sttMinorBidi;
    } else {
      fonts->FAsciiTheme = fonts->FEastAsiaTheme = fonts->FHAnsiTheme = sttMinorHAnsi;
      fonts->FCstheme = sttMinorBidi;
    }
    rpr->Create_Sz()->FVal = RoundI(chp->FSize * 2);
    rpr->Create_SzCs()->FVal = RoundI((chp->FComplexOwn ? chp->FSizeCs : chp->FSize) * 2);
    TCT_Spacing *spacing = defaults->Create_PPrDefault()->Create_PPr()->Create_Spacing();
    spacing->FBefore = Twips(pap->FSpaceBefore);
    spacing->FAfter = Twips(pap->FSpaceAfter);
    spacing->FLine = RoundI(pap->FLineSpacing * 240);
    spacing->FLineRule = stlsrAuto;
    switch (pap->FLineSpacingType) {
      case aplstSingle:
        spacing->FLine = 240;
        break;
      case aplst1_5Lines:
        spacing->FLine = 360;
        break;
      case aplstDouble:
        spacing->FLine = 480;
        break;
      case aplstAtLeast:
        spacing->FLineRule = stlsrAtLeast;
        break;
      case aplstExactly:
        spacing->FLineRule = stlsrExact;
        break;
      default:
        break;
    }
  }
  // The latent styles go back as the bytes they came in.
  if (!FDoc->Styles()->FLatentStyles.empty() || !FDoc->Styles()->FLatentStylesAttributes.empty()) {
    TCT_LatentStyles *latent = styles->Create_LatentStyles();
    latent->FRawAttributes = FDoc->Styles()->FLatentStylesAttributes;
    latent->FRaw = FDoc->Styles()->FLatentStyles;
    latent->FWriteRaw = true;
  }
  TStringList all;
  if (model) model->GetAllStyles(all);
  TCT_StyleXsbList *list = styles->FStyleXsbList ? styles->FStyleXsbList.get() : styles->Create_StyleXsbList();
  for (int i = 0; i < all.Count(); ++i) {
    auto *style = dynamic_cast<TKDNStyle *>(all.Objects(i));
    if (!style) continue;
    TCT_Style *s = list->Add();
    s->FStyleId = U8(style->FId);
    s->Create_Name()->FVal = U8(style->FName);
    if (style->FDefault) s->FDefault = stoo1;
    if (style->FCustom) s->FCustomStyle = stoo1;
    if (style->FBasedOn) s->Create_BasedOn()->FVal = U8(style->FBasedOn->FId);
    if (style->FPriority > 0) s->Create_UiPriority()->FVal = style->FPriority;
    // The model's hidden style is the one kept out of the lists until used: semiHidden, as read.
    if (style->FHidden) s->Create_SemiHidden();
    switch (style->Type_()) {
      case astPara: {
        auto *ps = static_cast<TKDNParaStyle *>(style);
        s->FType = ststParagraph;
        if (ps->FNext) s->Create_Next()->FVal = U8(ps->FNext->FId);
        if (ps->FLink) s->Create_Link()->FVal = U8(ps->FLink->FId);
        if (PAPXSays(ps->FPAPX.get())) DoPAPX(ps->FPAPX.get(), s->Create_PPr());
        if (ps->FCHPX && ps->FCHPX->Count() > 0) DoRPr(ps->FCHPX.get(), s->Create_RPr());
        break;
      }
      case astCharRun: {
        auto *cs = static_cast<TKDNCharStyle *>(style);
        s->FType = ststCharacter;
        if (cs->FCHPX && cs->FCHPX->Count() > 0) DoRPr(cs->FCHPX.get(), s->Create_RPr());
        break;
      }
      case astTable: {
        // The style's own paragraph, run and table properties (before: only its name was kept,
        // and the cells' paragraphs of a saved file took the body's spacing).
        auto *ts = static_cast<TKDNTableStyle *>(style);
        s->FType = ststTable;
        if (PAPXSays(ts->FPAPX.get())) DoPAPX(ts->FPAPX.get(), s->Create_PPr());
        if (ts->FCHPX && ts->FCHPX->Count() > 0) DoRPr(ts->FCHPX.get(), s->Create_RPr());
        if (ts->FTAPX) StyleTblPr(ts->FTAPX.get(), s);
        if (!ts->FKeptRowXml.empty()) s->Create_TrPr()->MergeKept(ts->FKeptRowXml);
        if (ts->FCellProps) StyleTcPr(ts->FCellProps.get(), s);
        // The conditional formats: header row, first column, bands ...
        if (ts->FProps && ts->FProps->Count() > 0) {
          TCT_TblStylePrXsbList *list = s->Create_TblStylePrXsbList();
          for (int k = 0; k < ts->FProps->Count(); ++k) {
            TKDNTableStyleProp *entry = ts->FProps->GetItems(k);
            TCT_TblStylePr *pr = list->Add();
            pr->FType = static_cast<TST_TblStyleOverrideType>(entry->FType);
            if (PAPXSays(entry->FPAPX.get())) DoPAPX(entry->FPAPX.get(), pr->Create_PPr());
            if (entry->FCHPX && entry->FCHPX->Count() > 0) DoRPr(entry->FCHPX.get(), pr->Create_RPr());
            if (entry->FTAPX) StyleTblPr(entry->FTAPX.get(), pr, true);
            if (entry->FRowHeight > 0 || !entry->FKeptRowXml.empty()) {
              TCT_TrPr *trPr = pr->Create_TrPr();
              if (entry->FRowHeight > 0) trPr->Create_TrHeight()->FVal = Twips(entry->FRowHeight);
              trPr->MergeKept(entry->FKeptRowXml);
            }
            if (entry->FCellProps) StyleTcPr(entry->FCellProps.get(), pr);
          }
        }
        break;
      }
      case astNumbering: {
        auto *ns = static_cast<TKDNNumberingStyle *>(style);
        s->FType = ststNumbering;
        if (PAPXSays(ns->FPAPX.get())) DoPAPX(ns->FPAPX.get(), s->Create_PPr());
        break;
      }
    }
    // What the model does not hold of the style goes back as read, beside the model's own.
    if (!style->FKeptXml.empty()) s->MergeKept(style->FKeptXml);
  }
  // A file's second styles of an id it gave before, after the others as read.
  if (model && !model->FKeptDuplicateStyles.empty() && styles->FOwner)
    styles->FOwner->FRawChildren[styles].emplace_back(styles->Desc().ChildCount, model->FKeptDuplicateStyles);
  part.Done();
  FManager->WriteStyles();
}

namespace {

TST_NumberFormat NoteFormatOf(TKDNNumberingStyleType AStyle) {
  switch (AStyle) {
    case anstUpperRoman:
      return stnfUpperRoman;
    case anstLowerRoman:
      return stnfLowerRoman;
    case anstUpperLetter:
      return stnfUpperLetter;
    case anstLowerLetter:
      return stnfLowerLetter;
    default:
      return stnfDecimal;
  }
}

// A list's kept XML (AKept) without the links to numbering styles that AStyles does not hold: the
// save writes no such style, and a link to none is a list without levels.
std::string KeptListLinks(const std::string &AKept, const TKDNStyles *AStyles) {
  static constexpr std::string_view links[] = {"<w:styleLink", "<w:numStyleLink"};
  std::string kept;
  for (size_t at = 0; at < AKept.size();) {
    const size_t start = AKept.find('<', at);
    if (start == std::string::npos) break;
    kept.append(AKept, at, start - at);
    const size_t end = AKept.compare(start, 2, "<!") == 0 ? AKept.find('>', start) + 1 : XsbElementEnd(AKept, start);
    if (end == 0 || end == std::string::npos) {
      kept.append(AKept, start);
      break;
    }
    const std::string_view element(AKept.data() + start, end - start);
    bool drop = false;
    for (std::string_view link : links)
      if (element.starts_with(link) && element.size() > link.size() && std::strchr(" \t\r\n/>", element[link.size()])) {
        size_t from = 0;
        std::string id;
        if (const std::optional<std::string_view> value =
                XsbNextAttributeValue(element.substr(0, element.find('>')), "w:val", from))
          XsbAppendAttributeValue(*value, id);
        drop = !AStyles || id.empty() || !AStyles->GetNumbering(UTF8ToString(id));
      }
    if (!drop) kept.append(element);
    at = end;
  }
  return kept;
}

// One element of kept XML as it stands: its name, its start tag's attributes and its content.
struct TKeptElement {
  std::string_view Name;
  std::string_view Attributes;
  std::string_view Content;
  std::string_view Whole;
};

// The next whole element of AXml from AAt on (comments and marks passed over); AAt then is past
// it. Nullopt when none is left.
std::optional<TKeptElement> NextKeptElement(std::string_view AXml, size_t &AAt) {
  while ((AAt = AXml.find('<', AAt)) != std::string_view::npos) {
    if (AXml.compare(AAt, 2, "<!") == 0 || AXml.compare(AAt, 2, "<?") == 0 || AXml.compare(AAt, 2, "</") == 0) {
      const size_t close = AXml.compare(AAt, 4, "<!--") == 0 ? AXml.find("-->", AAt) : AXml.find('>', AAt);
      if (close == std::string_view::npos) break;
      AAt = close + 1;
      continue;
    }
    const size_t end = XsbElementEnd(AXml, AAt);
    if (end == std::string_view::npos) break;
    const std::string_view element = AXml.substr(AAt, end - AAt);
    AAt = end;
    size_t n = 1;
    while (n < element.size() && !std::strchr(" \t\r\n/>", element[n])) ++n;
    // The start tag's end: the first '>' outside a quoted value.
    size_t close = n;
    for (char quote = 0; close < element.size() && (quote || element[close] != '>'); ++close)
      if (quote ? element[close] == quote : (element[close] == '"' || element[close] == '\''))
        quote = quote ? 0 : element[close];
    if (close >= element.size()) break;
    TKeptElement e{element.substr(1, n - 1), element.substr(n, close - n), {}, element};
    if (element[close - 1] == '/') {
      e.Attributes.remove_suffix(1);
    } else if (const size_t endTag = element.rfind("</"); endTag != std::string_view::npos && endTag > close) {
      e.Content = element.substr(close + 1, endTag - close - 1);
    }
    return e;
  }
  return std::nullopt;
}

// AElement's attributes given to AObject as a reader gives them (local names), those of AOmit
// and declarations left out; its content written in AObject after the object's own children, as
// it stands: kept XML is not parsed again to be written.
void KeptInto(const TKeptElement &AElement, TXsbGenerated *AObject, std::initializer_list<std::string_view> AOmit = {},
              int AChild = -1) {
  TXsbXMLAttributeList attrs;
  const std::string_view tag = AElement.Attributes;
  for (size_t p = 0; p < tag.size();) {
    while (p < tag.size() && std::strchr(" \t\r\n", tag[p])) ++p;
    const size_t from = p;
    while (p < tag.size() && tag[p] != '=' && !std::strchr(" \t\r\n", tag[p])) ++p;
    const std::string_view name = tag.substr(from, p - from);
    const size_t q = tag.find_first_of("\"'", p);
    if (name.empty() || q == std::string_view::npos) break;
    const size_t close = tag.find(tag[q], q + 1);
    if (close == std::string_view::npos) break;
    p = close + 1;
    // The part's own prefix and the relationships' are the schema's; others are no attribute of
    // the object's class.
    const size_t colon = name.find(':');
    const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
    if (prefix != "w" && prefix != "r") continue;
    const std::string_view local = name.substr(colon + 1);
    if (std::find(AOmit.begin(), AOmit.end(), local) != AOmit.end()) continue;
    std::string value;
    XsbAppendAttributeValue(tag.substr(q + 1, close - q - 1), value);
    attrs.Add(local, value);
  }
  if (attrs.Count() > 0) AObject->AssignAttributes(&attrs);
  if (!AElement.Content.empty() && AObject->FOwner)
    AObject->FOwner->FRawChildren[AObject].emplace_back(AChild >= 0 ? AChild : AObject->Desc().ChildCount,
                                                        std::string(AElement.Content));
}

// The whole number attribute AName of kept element AElement holds; nullopt when it holds none.
std::optional<int32_t> KeptIntAttribute(const TKeptElement &AElement, std::string_view AName) {
  size_t at = 0;
  const std::optional<std::string_view> text = XsbNextAttributeValue(AElement.Attributes, AName, at);
  if (!text) return std::nullopt;
  int32_t value = 0;
  const char *from = text->data(), *to = text->data() + text->size();
  if (from < to && *from == '+') ++from;
  if (const auto [end, error] = std::from_chars(from, to, value); error == std::errc() && end == to) return value;
  return std::nullopt;
}

// The value of attribute AName in the start tag of AElement, empty for none.
std::string_view StartTagValue(std::string_view AElement, std::string_view AName) {
  size_t at = 0;
  return XsbNextAttributeValue(AElement.substr(0, AElement.find('>')), AName, at).value_or(std::string_view());
}

// The numbering's kept XML (AKept) with each relationship an element names (r:id="...") named as
// ARelated gives it in this save; an element one of whose relationships it gives none for is left
// out. The ids of the picture bullets it then holds go to ABullets, each with whether it names a
// picture.
std::string KeptRelated(std::string_view AKept, const std::function<std::string(const std::string &)> &ARelated,
                        std::map<std::string, bool> &ABullets) {
  static constexpr std::string_view rid = " r:id=\"";
  std::string kept;
  for (size_t at = 0; at < AKept.size();) {
    const size_t start = AKept.find('<', at);
    if (start == std::string_view::npos) break;
    kept.append(AKept.substr(at, start - at));
    const size_t end =
        AKept.compare(start, 2, "<!") == 0 ? AKept.find('>', start) + 1 : XsbElementEnd(AKept, start);
    if (end == 0 || end == std::string_view::npos) break;
    const std::string_view element = AKept.substr(start, end - start);
    at = end;
    std::string out;
    bool related = true;
    size_t from = 0;
    for (size_t r = element.find(rid); r != std::string_view::npos && related; r = element.find(rid, from)) {
      const size_t value = r + rid.size();
      const size_t close = element.find('"', value);
      if (close == std::string_view::npos) break;
      std::string read;
      XsbAppendAttributeValue(element.substr(value, close - value), read);
      const std::string now = ARelated(read);
      related = !now.empty();
      out.append(element.substr(from, value - from));
      TXsbWriteXML::AppendEscaped(out, now, true);
      from = close;
    }
    if (!related) continue;
    out.append(element.substr(from));
    if (element.starts_with("<w:numPicBullet") && std::strchr(" \t\r\n/>", element[15]))
      ABullets.emplace(StartTagValue(element, "w:numPicBulletId"), from > 0);
    kept += out;
  }
  return kept;
}

// A level's kept XML without its picture bullet (the level shows none, or the save writes none of
// that id).
std::string KeptWithoutBullet(const std::string &AKept) {
  const size_t at = AKept.find("<w:lvlPicBulletId");
  const size_t end = at == std::string::npos ? at : XsbElementEnd(AKept, at);
  if (end == std::string::npos) return AKept;
  return AKept.substr(0, at) + AKept.substr(end);
}

}  // namespace

void TKDNWriteDOCX::DoNumbering() {
  FManager->CreateNumbering();
  TPartOf<TDocxNumbering> part(FManager->DocxNumbering());
  StartPart(part.Root()->FRootAttributes, dpkNumbering);
  TCT_Numbering *numbering = part.Root()->FNumbering ? part.Root()->FNumbering.get() : part.Root()->Create_Numbering();
  TCT_AbstractNumXsbList *abstracts = numbering->Create_AbstractNumXsbList();
  TCT_NumXsbList *nums = numbering->Create_NumXsbList();
  TKDNNumberings *model = FDoc->Numberings();
  static constexpr TST_NumberFormat formats[] = {stnfNone,        stnfBullet,      stnfDecimal,
                                                 stnfDecimal,     stnfLowerRoman,  stnfUpperRoman,
                                                 stnfLowerLetter, stnfLowerLetter, stnfUpperLetter};
  static constexpr TST_Jc jc[] = {stjLeft, stjCenter, stjRight, stjBoth};
  Integer pictureBullets = 0;
  // The picture bullets as read, each naming its picture as this package relates it from the
  // numbering part; one whose picture the store does not hold is not written.
  std::map<std::string, bool> bullets;
  std::map<TKDNPicture *, std::string> related;
  const std::string keptPart =
      model && !model->FKeptXml.empty()
          ? KeptRelated(model->FKeptXml,
                        [&](const std::string &AId) {
                          TKDNPicture *picture =
                              model->FPictBullets ? model->FPictBullets->FindByRId(UTF8ToString(AId)) : nullptr;
                          if (!picture) return std::string();
                          auto [at, made] = related.try_emplace(picture);
                          if (made) at->second = FManager->WriteRel(picture);
                          return at->second;
                        },
                        bullets)
          : std::string();
  auto doLevel = [&](TKDNNumbering *ALevel, TCT_Lvl *ALvl, int AIndex) {
    ALvl->FIlvl = AIndex;
    if (ALevel->FTemplateCode) ALvl->FTplc = static_cast<int32_t>(*ALevel->FTemplateCode);
    if (ALevel->FTentative) ALvl->FTentative = *ALevel->FTentative ? stoo1 : stoo0;
    // The two parenthesised kinds have no format of their own: decimal and lower letter
    // keep the numbers, the level text carries the parenthesis. The extended kind is a format
    // that counts in decimals (read so from a package); a level that says it is a bullet, a
    // letter or a roman number is that, whatever the extended kind it started with.
    const bool counts = ALevel->FStyle == anstDecimal || ALevel->FStyle == anstDecimalParen;
    ALvl->Create_NumFmt()->FVal = ALevel->FStyleEx == anstxNone || !counts
                                      ? formats[ALevel->FStyle]
                                      : static_cast<TST_NumberFormat>(ALevel->FStyleEx);
    if (ALevel->FSuffix > 0) ALvl->Create_Suff()->FVal = static_cast<TST_LevelSuffix>(ALevel->FSuffix);
    int a = static_cast<int>(ALevel->FAlign);
    ALvl->Create_LvlJc()->FVal = jc[a >= 0 && a < 4 ? a : 0];
    if (!ALevel->FText.empty()) ALvl->Create_LvlText()->FVal = U8(ALevel->FText);
    ALvl->Create_Start()->FVal = ALevel->FStartVal == std::numeric_limits<int32_t>::max() ? 1 : ALevel->FStartVal;
    if (ALevel->FCHPX) DoRPr(ALevel->FCHPX.get(), ALvl->Create_RPr());
    if (ALevel->FPAPX) DoPAPX(ALevel->FPAPX.get(), ALvl->Create_PPr());
    // The level's picture bullet goes back as read while the save writes that bullet and the level
    // still shows what it names (its picture, or none of a bullet without one). A level with a
    // picture no written bullet holds (one that came from no package's bullets, or whose picture
    // is gone) keeps its text bullet, and the save says so.
    std::string kept = ALevel->FKeptXml;
    const std::string_view id = StartTagValue(
        std::string_view(kept).substr(std::min(kept.find("<w:lvlPicBulletId"), kept.size())), "w:val");
    const auto bullet = bullets.find(std::string(id));
    if (bullet == bullets.end() || bullet->second != (ALevel->FPicture != nullptr)) {
      kept = KeptWithoutBullet(kept);
      if (ALevel->FPicture) ++pictureBullets;
    }
    // What the model does not hold of the level goes back as read, beside the model's own.
    if (!kept.empty()) ALvl->MergeKept(kept);
  };
  // The lists' ids, looked up once per list that counts with another: a document may hold many.
  std::unordered_set<int32_t> ids;
  for (int i = 0; model && i < model->Count(); ++i) ids.insert(model->Items(i)->FId);
  for (int i = 0; model && i < model->Count(); ++i) {
    TKDNNumberingsList *list = model->Items(i);
    TCT_Num *num = nums->Add();
    num->FNumId = list->FId + 1;
    // A list that counts with another is an instance of that one's abstract list whose levels
    // are its own, so that the count goes on across both as it did.
    if (list->FCountsWithId >= 0 && ids.count(list->FCountsWithId)) {
      num->Create_AbstractNumId()->FVal = list->FCountsWithId;
      TCT_NumLvlXsbList *overrides = num->Create_LvlOverrideXsbList();
      // The instance's overrides that hold nothing the model holds (a level named alone) go back as
      // read, among the model's in the order of their levels, where the model writes none of theirs.
      std::vector<TKeptElement> keptOverrides;
      for (size_t at = 0; const std::optional<TKeptElement> e = NextKeptElement(list->FKeptNumXml, at);)
        if (e->Name == "w:lvlOverride") keptOverrides.push_back(*e);
      auto keptOverride = [&](std::optional<int32_t> ALevel) {
        for (const TKeptElement &e : keptOverrides)
          if (const std::optional<int32_t> level = KeptIntAttribute(e, "w:ilvl");
              ALevel ? level == ALevel : !level || *level < 0 || *level >= list->Count())
            KeptInto(e, overrides->Add());
      };
      // A level that is the other list's as it stands is named by that list, not written again.
      for (int l = 0; l < list->Count(); ++l) {
        const bool restarts = list->FRestartLevels >> l & 1, shared = list->FSharedLevels >> l & 1;
        if (!restarts && shared) {
          keptOverride(l);
          continue;
        }
        TCT_NumLvl *over = overrides->Add();
        over->FIlvl = l;
        if (restarts)
          over->Create_StartOverride()->FVal =
              list->Items(l)->FStartVal == std::numeric_limits<int32_t>::max() ? 1 : list->Items(l)->FStartVal;
        if (!shared) doLevel(list->Items(l), over->Create_Lvl(), l);
      }
      keptOverride(std::nullopt);
      if (!list->FKeptNumXml.empty()) num->MergeKept(list->FKeptNumXml);
      continue;
    }
    if (!list->FKeptNumXml.empty()) num->MergeKept(list->FKeptNumXml);
    num->Create_AbstractNumId()->FVal = list->FId;
    TCT_AbstractNum *abstract = abstracts->Add();
    abstract->FAbstractNumId = list->FId;
    TCT_LvlXsbList *levels = abstract->Create_LvlXsbList();
    for (int l = 0; l < list->Count(); ++l) doLevel(list->Items(l), levels->Add(), l);
    if (!list->FKeptXml.empty()) abstract->MergeKept(KeptListLinks(list->FKeptXml, FDoc->Styles()));
  }
  // Lists and instances under an id given before, as read, after the others.
  if (model) {
    for (const auto &[id, xml] : model->FKeptAgainLists) {
      // One that only linked to a numbering style the save does not write is no list.
      const std::string kept = KeptListLinks(xml, FDoc->Styles());
      if (kept.find("<w:lvl") == std::string::npos && kept.find("StyleLink") == std::string::npos &&
          kept.find("<w:styleLink") == std::string::npos)
        continue;
      TCT_AbstractNum *again = abstracts->Add();
      again->FAbstractNumId = id;
      again->MergeKept(kept);
    }
    for (const auto &[id, xml] : model->FKeptAgainInstances) {
      if (!ids.count(id)) continue;  // its list is gone
      TCT_Num *again = nums->Add();
      again->FNumId = id + 1;
      again->MergeKept(xml);
    }
  }
  // What the part held beyond its lists, as read.
  if (!keptPart.empty()) numbering->MergeKept(keptPart);
  if (pictureBullets > 0 && FDoc->Errors())
    FDoc->Errors()->Warning(u"picture bullets lost: " + KDNCounted(pictureBullets, u"list level", u"list levels") +
                                u" written with the text bullet in place of the picture",
                            3601);
  part.Done();
  FManager->WriteNumbering();
}

namespace {

// What a run's kept XML holds after mark AMark (from AFrom on), up to the next mark; npos-started
// (empty) when it has none.
std::string_view KeptSection(std::string_view AKept, std::string_view AMark, size_t AFrom = 0) {
  const size_t at = AKept.find(AMark, AFrom);
  if (at == std::string_view::npos) return {};
  const size_t from = at + AMark.size();
  size_t end = AKept.size();
  for (std::string_view mark : KeptRunMarks) end = std::min(end, AKept.find(mark, from));
  return AKept.substr(from, end - from);
}

// The tags (smart tags, custom XML marks) around a run as read (AKept, its kept XML), outer ones
// first: each its serial number and element.
std::vector<std::string_view> KeptWrappers(std::string_view AKept) {
  std::vector<std::string_view> wraps;
  for (size_t at = AKept.find(KeptWrapMark); at != std::string_view::npos; at = AKept.find(KeptWrapMark, at + 1))
    wraps.push_back(KeptSection(AKept, KeptWrapMark, at));
  return wraps;
}

// The range marks the model does not hold that a run kept after AMark, into AContents; each once
// (AWritten: those written, in the paragraph: the halves of a run split since keep both its marks).
void KeptRangeMarks(std::string_view AKept, std::string_view AMark, TEG_PContentXsbList *AContents,
                    std::unordered_set<std::string> &AWritten) {
  const std::string_view marks = KeptSection(AKept, AMark);
  for (size_t at = 0, from = 0; const std::optional<TKeptElement> e = NextKeptElement(marks, at); from = at) {
    if (!AWritten.insert(std::string(marks.substr(from, at - from))).second) continue;
    TEG_PContent *item = AContents->Add();
    const std::string_view name = e->Name;
    TXsbGenerated *mark =
        name == "w:moveFromRangeStart"       ? static_cast<TXsbGenerated *>(item->Create_MoveFromRangeStart())
        : name == "w:moveFromRangeEnd"       ? static_cast<TXsbGenerated *>(item->Create_MoveFromRangeEnd())
        : name == "w:moveToRangeStart"       ? static_cast<TXsbGenerated *>(item->Create_MoveToRangeStart())
        : name == "w:moveToRangeEnd"         ? static_cast<TXsbGenerated *>(item->Create_MoveToRangeEnd())
        : name == "w:customXmlInsRangeStart" ? static_cast<TXsbGenerated *>(item->Create_CustomXmlInsRangeStart())
        : name == "w:customXmlInsRangeEnd"   ? static_cast<TXsbGenerated *>(item->Create_CustomXmlInsRangeEnd())
        : name == "w:customXmlDelRangeStart" ? static_cast<TXsbGenerated *>(item->Create_CustomXmlDelRangeStart())
        : name == "w:customXmlDelRangeEnd"   ? static_cast<TXsbGenerated *>(item->Create_CustomXmlDelRangeEnd())
        : name == "w:customXmlMoveFromRangeStart"
            ? static_cast<TXsbGenerated *>(item->Create_CustomXmlMoveFromRangeStart())
        : name == "w:customXmlMoveFromRangeEnd" ? static_cast<TXsbGenerated *>(item->Create_CustomXmlMoveFromRangeEnd())
        : name == "w:customXmlMoveToRangeStart" ? static_cast<TXsbGenerated *>(item->Create_CustomXmlMoveToRangeStart())
        : name == "w:customXmlMoveToRangeEnd"   ? static_cast<TXsbGenerated *>(item->Create_CustomXmlMoveToRangeEnd())
        // A run of properties alone, which the model holds none of.
        : name == "w:r" ? static_cast<TXsbGenerated *>(item->Create_R())
                        : nullptr;
    if (mark) KeptInto(*e, mark);
  }
}

// The text of AXml's elements of name AName (or of any prefix's "t" when AName is empty), as read:
// an equation's or a guide's base text.
std::string KeptTextOf(std::string_view AXml, std::string_view AName = {}) {
  std::string text;
  for (size_t at = 0; (at = AXml.find('<', at)) != std::string_view::npos;) {
    size_t n = ++at;
    while (n < AXml.size() && !std::strchr(" \t\r\n/>", AXml[n])) ++n;
    const std::string_view name = AXml.substr(at, n - at);
    const bool match = AName.empty() ? name == "t" || (name.size() > 2 && name.ends_with(":t")) : name == AName;
    const size_t close = AXml.find('>', n);
    if (close == std::string_view::npos) break;
    if (!match || AXml[close - 1] == '/') continue;
    const size_t end = AXml.find('<', close + 1);
    XsbAppendText(AXml.substr(close + 1, (end == std::string_view::npos ? AXml.size() : end) - close - 1), text);
    at = close + 1;
  }
  return text;
}

}  // namespace

void TKDNWriteDOCX::DoMainDocument() {
  if (FDoc->Bookmarks()) FDoc->Bookmarks()->Reindex();
  // The notes are numbered after the separators the file gave (ids its settings name).
  const TKDNDOP *dop = FDoc->DOP();
  for (bool endnotes : {false, true}) {
    FFirstNoteId[endnotes] = 1;
    const std::string_view kept = dop ? std::string_view(dop->FKeptNoteSeparators[endnotes]) : std::string_view();
    for (size_t at = 0; const std::optional<TKeptElement> e = NextKeptElement(kept, at);)
      if (const std::optional<int32_t> id = KeptIntAttribute(*e, "w:id"))
        FFirstNoteId[endnotes] = std::max(FFirstNoteId[endnotes], std::min(*id, int32_t{1} << 30) + 1);
  }
  DoHeadersFooters();
  // A notes part the file gave is written with its separators, its notes or none.
  if ((FDoc->Footnotes() && FDoc->Footnotes()->Paras()->Count() > 0 && FDoc->FootnotesList() &&
       FDoc->FootnotesList()->Count() > 0) ||
      (dop && !dop->FKeptNoteSeparators[0].empty()))
    DoNotes(false);
  if ((FDoc->Endnotes() && FDoc->Endnotes()->Paras()->Count() > 0 && FDoc->EndnotesList() &&
       FDoc->EndnotesList()->Count() > 0) ||
      (dop && !dop->FKeptNoteSeparators[1].empty()))
    DoNotes(true);
  TPartOf<TDocxDocument> part(FManager->DocxDocument());
  StartPart(part.Root()->FRootAttributes, dpkDocument);
  TCT_Document *document = part.Root()->Create_Document();
  // The page colour, with what its element held beside the colour while the colour is the one read.
  if (dop && (dop->FPageColor || dop->FColor != 0xFFFFFF) && dop->FColor <= 0xFFFFFF) {
    TCT_Background *bg = document->Create_Background();
    SetColor(dop->FColor, bg->FColor);
    size_t at = 0;
    if (const std::optional<TKeptElement> kept = NextKeptElement(dop->FKeptBackground, at);
        kept && kept->Name == "w:background") {
      TCT_Background read(nullptr);
      KeptInto(TKeptElement{kept->Name, kept->Attributes, {}, {}}, &read);
      if (read.FColor.nVal == 1 && (static_cast<uint32_t>(read.FColor.Val2) & 0xFFFFFF) == dop->FColor)
        KeptInto(*kept, bg, {"color"});
    }
  }
  TCT_Body *body = document->Create_Body();
  DoParas(FDoc->Paras(), body->Create_BlockContents(), 0, std::numeric_limits<int>::max());
  TCT_SectPr *sect = body->Create_SectPr();
  // The notes' number format goes where it is read back: the final section's properties; so does
  // where their numbers start again. Before what the section kept as read, which goes into them.
  if (FDoc->FootnotesList() && FDoc->FootnotesList()->Count() > 0)
    sect->Create_FootnotePr()->Create_NumFmt()->FVal = NoteFormatOf(FDoc->FootnotesList()->Items(0)->FNumStyle);
  if (FDoc->EndnotesList() && FDoc->EndnotesList()->Count() > 0)
    sect->Create_EndnotePr()->Create_NumFmt()->FVal = NoteFormatOf(FDoc->EndnotesList()->Items(0)->FNumStyle);
  if (const TKDNDOP *dop = FDoc->DOP()) {
    constexpr TST_RestartNumber restarts[] = {strnContinuous, strnEachSect, strnEachPage};
    if (dop->FNoteRestart[0] != TKDNDOP::anrContinuous)
      (sect->FFootnotePr ? sect->FFootnotePr.get() : sect->Create_FootnotePr())->Create_NumRestart()->FVal =
          restarts[dop->FNoteRestart[0]];
    if (dop->FNoteRestart[1] != TKDNDOP::anrContinuous)
      (sect->FEndnotePr ? sect->FEndnotePr.get() : sect->Create_EndnotePr())->Create_NumRestart()->FVal =
          restarts[dop->FNoteRestart[1]];
  }
  DoSEP(FDoc->SEP(), sect);
  if (!FComments.empty()) DoComments();
  part.Done();
  FManager->WriteMainDocument();
}

void TKDNWriteDOCX::StartPart(TXsbXMLAttributeList &ARoot, TDocxPartKind AKind) {
  const TKDNDOP *dop = FDoc->DOP();
  const auto kept = dop ? dop->FKeptRoots.find(DocxPartKindName(AKind)) : decltype(dop->FKeptRoots)::const_iterator();
  Declare(ARoot, dop && kept != dop->FKeptRoots.end() ? &kept->second : nullptr);
  FShapeTypeWritten = false;
  FShapeTypeIds.clear();
}

void TKDNWriteDOCX::DoHeadersFooters() {
  for (bool header : {true, false}) {
    TKDNHeadersFooters *set = header ? FDoc->Headers() : FDoc->Footers();
    if (!set) continue;
    if (set->Even()) DoHeaderFooter(set->Even(), 1, header);
    if (set->Default_()) DoHeaderFooter(set->Default_(), 2, header);
    if (set->First()) DoHeaderFooter(set->First(), 3, header);
  }
  // A section's own story is a part of its own, written once however many sections show it; its
  // number follows the document's three.
  int next = 4;
  auto stories = [&](TKDNSEP *ASEP) {
    for (const TKDNSEPHdrFtr &ref : ASEP->FHdrFtrs) {
      if (!ref.Story || !FStoryHdrFtrs.insert(ref.Story.get()).second) continue;
      DoHeaderFooter(static_cast<TKDNLogDocEditor *>(ref.Story.get()), next++, ref.Header);
    }
  };
  for (int i = 0; i < FDoc->Paras()->Count(); ++i)
    if (TKDNLogParaItem *item = FDoc->Paras()->Items(i); item->Type_() != alptTable)
      if (TKDNSEP *sep = static_cast<TKDNLogPara *>(item)->SEP()) stories(sep);
  if (FDoc->SEP()) stories(FDoc->SEP());
}

void TKDNWriteDOCX::DoHeaderFooter(TKDNLogDocEditor *ADoc, int AIndex, bool AIsHeader) {
  TOPCItem *item = nullptr;
  std::unique_ptr<TDocxPartHolder> holder = FManager->CreateHeaderFooter(AIsHeader, AIndex, item);
  ADoc->Set_RId(item ? item->GetId() : String());
  TPartOf<TDocxDocument> part(holder.get());
  StartPart(part.Root()->FRootAttributes, AIsHeader ? dpkHeader : dpkFooter);
  TCT_HdrFtr *hf = AIsHeader ? part.Root()->Create_Hdr() : part.Root()->Create_Ftr();
  TCT_BlockContentXsbList *blocks = hf->Create_BlockContents();
  DoParas(ADoc->Paras(), blocks, 0, std::numeric_limits<int>::max());
  // A part without a paragraph is not valid; an empty header still holds one.
  if (blocks->Count() == 0) NewP(blocks);
  part.Done();
  FManager->WriteHeaderFooter(holder.get(), item, AIsHeader);
}

void TKDNWriteDOCX::DoNotes(bool AEndnotes) {
  // A note's drawings are written as the model holds them (the reader keeps none of a note's as
  // read); its pictures and links are related from the notes part, which is made first.
  FKeepDrawings = false;
  struct Restore {
    bool &Keep;
    ~Restore() { Keep = true; }
  } restore{FKeepDrawings};
  std::unique_ptr<TDocxPartHolder> holder = AEndnotes ? FManager->CreateEndnotes() : FManager->CreateFootnotes();
  TPartOf<TDocxDocument> part(holder.get());
  StartPart(part.Root()->FRootAttributes, AEndnotes ? dpkEndnotes : dpkFootnotes);
  TCT_FtnEdnXsbList *notes = AEndnotes ? part.Root()->Create_Endnotes()->Create_EndnoteXsbList()
                                       : part.Root()->Create_Footnotes()->Create_FootnoteXsbList();
  // The separators as the file gave them, else the usual two.
  const std::string_view kept = FDoc->DOP() ? std::string_view(FDoc->DOP()->FKeptNoteSeparators[AEndnotes]) : "";
  for (size_t at = 0; const std::optional<TKeptElement> e = NextKeptElement(kept, at);) KeptInto(*e, notes->Add());
  for (int id : {-1, 0}) {
    if (!kept.empty()) break;
    TCT_FtnEdn *note = notes->Add();
    note->FId = id;
    note->FType = id < 0 ? stftSeparator : stftContinuationSeparator;
    TCT_P *p = NewP(note->Create_BlockContents());
    TCT_Spacing *spacing = p->Create_PPr()->Create_Spacing();
    spacing->FAfter = 0;
    spacing->FLineRule = stlsrAuto;
    spacing->FLine = 240;
    TEG_RunInnerContent *inner = NewInner(NewR(Contents(p)));
    if (id < 0)
      inner->Create_Separator();
    else
      inner->Create_ContinuationSeparator();
  }
  TKDNLogDocEditor *sub = AEndnotes ? FDoc->Endnotes() : FDoc->Footnotes();
  TKDNFootnotesList *list = AEndnotes ? FDoc->EndnotesList() : FDoc->FootnotesList();
  for (int i = 0; list && i < list->Count(); ++i) {
    TKDNFootnoteItem *item = list->Items(i);
    TCT_FtnEdn *note = notes->Add();
    note->FId = FFirstNoteId[AEndnotes] + i;
    TCT_BlockContentXsbList *blocks = note->Create_BlockContents();
    // A note's first or last paragraph may stand in a table of its text: the note holds the whole table.
    if (item->StartPara() && item->EndPara())
      DoParas(sub->Paras(), blocks, item->StartPara()->RootIndex(), item->EndPara()->RootIndex());
    if (blocks->Count() == 0) NewP(blocks);
  }
  part.Done();
  if (AEndnotes)
    FManager->WriteEndnotes(holder.get());
  else
    FManager->WriteFootnotes(holder.get());
}

namespace {

// Gives the last paragraph of a comment's kept XML (its top-level elements) the paragraph id AId
// its state and thread are keyed to; false when it has no paragraph.
bool KeptCommentParaId(std::string &AXml, int32_t AId) {
  size_t last = std::string::npos;
  for (size_t at = AXml.find('<'); at != std::string::npos; at = AXml.find('<', at)) {
    if (AXml.compare(at, 2, "<!") == 0 || AXml.compare(at, 2, "<?") == 0) {
      at = AXml.find('>', at);
      continue;
    }
    if (AXml.compare(at, 4, "<w:p") == 0 && at + 4 < AXml.size() &&
        (AXml[at + 4] == ' ' || AXml[at + 4] == '>' || AXml[at + 4] == '/'))
      last = at;
    at = XsbElementEnd(AXml, at);
  }
  if (last == std::string::npos) return false;
  size_t tagEnd = AXml.find('>', last);
  if (tagEnd == std::string::npos) return false;
  if (AXml[tagEnd - 1] == '/') --tagEnd;
  // The ids it had go: the part's ids are unique.
  std::string tag = AXml.substr(last + 4, tagEnd - last - 4);
  for (const char *name : {" w14:paraId=\"", " w14:textId=\""})
    if (const size_t at = tag.find(name); at != std::string::npos) {
      const size_t close = tag.find('"', at + std::strlen(name));
      if (close != std::string::npos) tag.erase(at, close + 1 - at);
    }
  char ids[64];
  std::snprintf(ids, sizeof ids, " w14:paraId=\"%08X\" w14:textId=\"77777777\"", static_cast<uint32_t>(AId));
  AXml.replace(last + 4, tagEnd - last - 4, ids + tag);
  return true;
}

}  // namespace

void TKDNWriteDOCX::DoComments() {
  std::unique_ptr<TDocxPartHolder> holder = FManager->CreateComments();
  TPartOf<TDocxDocument> part(holder.get());
  StartPart(part.Root()->FRootAttributes, dpkComments);
  // What comments kept as read use of the prefixes their part declared (a picture's DrawingML)
  // is declared here too, where the part does not declare it already.
  for (TKDNComment *comment : FComments)
    if (comment->FKeptRelated) DeclareAlso(part.Root()->FRootAttributes, comment->FKeptRelated->Namespaces);
  // The paragraph ids that the comments' states and threads are keyed to are of the 2010
  // extensions every part declares.
  TCT_CommentXsbList *list = part.Root()->Create_Comments()->Create_CommentXsbList();
  std::vector<TDocxManager::TCommentEx> states(FComments.size());
  for (size_t i = 0; i < FComments.size(); ++i) {
    TKDNComment *comment = FComments[i];
    TCT_Comment *c = list->Add();
    c->FId = static_cast<int32_t>(i);
    c->FAuthor = U8(comment->Author().empty() ? FDoc->Author() : comment->Author());
    c->FInitials = U8(comment->Initials().empty() ? FDoc->Initials() : comment->Initials());
    // A comment without a date (made here and never dated) is written without one.
    if (comment->DateTime() != 0) c->FDate = comment->DateTime();
    TCT_P *p = nullptr;
    // A comment read from a package whose lines are still those it was read as is written as it
    // was read, with its formatting and fields: its paragraphs as they stand, not read again into
    // objects (that cost a part parsed per comment). The last one takes the id its state and
    // thread are keyed to. Its pictures and links are related from the comments part, under ids
    // given anew.
    states[i].ParaId = 0x10000001 + static_cast<int32_t>(i);
    bool written = false;
    if (!comment->FKeptXml.empty() && comment->Text()->Text() == comment->FKeptText) {
      std::string xml = comment->FKeptRelated ? FManager->WriteKept(*comment->FKeptRelated) : comment->FKeptXml;
      if (KeptCommentParaId(xml, states[i].ParaId) && c->FOwner) {
        const TXsbClassDesc &d = c->Desc();
        int seq = d.ChildCount;
        for (int j = 0; j < d.ChildCount; ++j)
          if (d.Children[j].Kind == xckSeq) seq = j;
        c->FOwner->FRawChildren[c].emplace_back(seq, std::move(xml));
        written = true;
      }
    }
    if (!written) {
      TCT_BlockContentXsbList *blocks = c->Create_BlockContents();
      // The reference mark opens the first paragraph of the text: a paragraph of its own would be
      // an empty first line of the comment.
      p = NewP(blocks);
      NewInner(NewR(Contents(p)))->Create_AnnotationRef();
      for (int j = 0; j < comment->Text()->Count(); ++j) {
        if (j > 0) p = NewP(blocks);
        SetText(NewInner(NewR(Contents(p)))->Create_T(), U8(comment->Text()->Strings(j)));
      }
    }
    // Ids below 0x80000000, each of eight digits, unique in the package (no other paragraph has one).
    if (p) {
      p->FParaId = states[i].ParaId;
      p->FTextId = 0x77777777;
    }
    states[i].Done = comment->Done();
    // A written comment's scratch number is its place in FComments (a parent not written keeps
    // an older one, which names another comment or none).
    if (TKDNComment *parent = comment->Parent()) {
      Integer at = parent->TempId();
      if (at >= 0 && static_cast<size_t>(at) < FComments.size() && FComments[static_cast<size_t>(at)] == parent)
        states[i].Parent = static_cast<int>(at);
    }
  }
  part.Done();
  FManager->WriteComments(holder.get());
  FManager->WriteCommentsExtended(states);
}

// ---- Body

void TKDNWriteDOCX::DoParas(TKDNLogParas *AParas, TBlocks *ABlocks, int AFirst, int ALast) {
  int last = std::min(ALast, AParas->Count() - 1);
  for (int i = AFirst; i <= last; ++i) {
    TKDNLogParaItem *item = AParas->Items(i);
    TBlocks *blocks = ABlocks;
    if (const TKDNContentControl *control = item->FContentControl.get()) {
      // The items of one content control are wrapped in it again, with its properties as read
      // (those of controls around the cell they stand in go to the cell).
      std::string own;
      DocxTableControls(control->Props, &own);
      if (!own.empty()) {
        TCT_SdtBlock *sdt = ABlocks->Add()->Create_Sdt();
        KeptControl(own, sdt);
        blocks = sdt->Create_SdtContent()->Create_BlockContents();
      }
    }
    for (int k = i;; ++k) {
      TKDNLogParaItem *each = AParas->Items(k);
      if (each->Type_() == alptPara) {
        DoPara(static_cast<TKDNLogPara *>(each), blocks->Add()->Create_P());
      } else {
        // Two tables one after the other would be read as one: an empty paragraph keeps them
        // apart, as word processors write them.
        if (blocks->Count() > 0 && blocks->GetItems(blocks->Count() - 1)->FTbl) NewP(blocks);
        DoTable(static_cast<TKDNTable *>(each), blocks->Add()->Create_Tbl());
      }
      if (!each->FKeptAfter.empty()) KeptBlocksAfter(each, blocks);
      i = k;
      if (blocks == ABlocks || k == last || AParas->Items(k + 1)->FContentControl != item->FContentControl) break;
    }
  }
}

template <typename TSdt>
void TKDNWriteDOCX::KeptControl(const std::string &AProps, TSdt *ASdt) {
  // The properties as read (and what the end of the control's text is formatted as) go into the
  // part as they stand: read again into objects, each control of a save cost a part parsed.
  if (AProps.compare(0, 8, "<w:sdtPr") != 0) return;
  size_t at = 0;
  if (const std::optional<TKeptElement> props = NextKeptElement(AProps, at); props && props->Name == "w:sdtPr") {
    auto *pr = ASdt->Create_SdtPr();
    KeptInto(*props, pr);
    // An empty one too, as read: a control without its properties is read as none.
    if (props->Content.empty() && props->Attributes.find('=') == std::string_view::npos && pr->FOwner)
      pr->FOwner->FRawChildren[pr].emplace_back(pr->Desc().ChildCount, "");
  }
  if (const std::optional<TKeptElement> end = NextKeptElement(AProps, at); end && end->Name == "w:sdtEndPr") {
    auto *pr = ASdt->Create_SdtEndPr();
    KeptInto(*end, pr);
    // An empty one too, as read.
    if (end->Content.empty() && pr->FOwner) pr->FOwner->FRawChildren[pr].emplace_back(pr->Desc().ChildCount, "");
  }
}

namespace {

// Whether the fonts AFonts a save wrote of a run say no more than the fonts element the run kept
// whole (AKept, untaken: its faces are the theme's, which the reader took for the run's face): each
// face written is the one the kept element names, or the theme's face its reference names.
bool FontsAreKeptTheme(std::string_view AKept, const TCT_Fonts *AFonts, const TKDNStyles *AStyles) {
  const std::optional<std::string_view> kept = KeptWholeTag(AKept, "<w:rFonts");
  if (!kept || !AStyles) return false;
  const std::string_view tag = *kept;
  const auto themeFace = [&](std::string_view AReference) -> std::string {
    const std::optional<std::string_view> ref = TagValue(tag, AReference);
    if (!ref) return std::string();
    if (*ref == "majorHAnsi" || *ref == "majorAscii") return U8(AStyles->FMajorFont);
    if (*ref == "minorHAnsi" || *ref == "minorAscii") return U8(AStyles->FMinorFont);
    return std::string();
  };
  std::string latin = themeFace("w:hAnsiTheme");
  if (latin.empty()) latin = themeFace("w:asciiTheme");
  const auto same = [&](const std::string &AWritten, std::string_view AFace, bool ALatin) {
    if (AWritten.empty()) return true;
    const std::optional<std::string_view> named = TagValue(tag, AFace);
    if (named) return *named == AWritten;
    return ALatin && !latin.empty() && AWritten == latin;
  };
  return same(AFonts->FAscii, "w:ascii", true) && same(AFonts->FHAnsi, "w:hAnsi", true) &&
         same(AFonts->FCs, "w:cs", true) && same(AFonts->FEastAsia, "w:eastAsia", false);
}

}  // namespace

template <typename TRPr>
void TKDNWriteDOCX::DoRPr(TKDNCHPX *ACHPX, TRPr *ARPr) {
  DoCHPX(ACHPX, ARPr);
  if (ACHPX->Find(kdciKeptXml) < 0) return;
  // An equation kept with the run is the run's content, not its properties.
  std::string elements = U8(ACHPX->GetAsString(kdciKeptXml));
  // So are a phonetic guide over it, the symbol it was read from and the tags around it.
  for (std::string_view mark : KeptRunMarks)
    if (const size_t at = elements.find(mark); at != std::string::npos) elements.erase(at);
  // Faces the run takes from the theme go back as the file's references to the theme while the run
  // still has them: faces written beside the references would stay when the theme changes.
  if (ARPr->FRFonts && FontsAreKeptTheme(elements, ARPr->FRFonts.get(), FDoc->Styles())) ARPr->FRFonts.reset();
  // So do an automatic colour and shading of no fill, which the model holds as black and as none.
  if (ARPr->FColor)
    if (const std::optional<std::string_view> tag = KeptWholeTag(elements, "<w:color"))
      if (const std::optional<std::string_view> value = TagValue(*tag, "w:val");
          value && *value == "auto" && SameKeptColor(ARPr->FColor->FVal, "000000"))
        ARPr->FColor.reset();
  if (ARPr->FShd && KeptWholeSameFill(elements, ARPr->FShd.get())) ARPr->FShd.reset();
  if (!elements.empty()) ARPr->MergeKept(elements);
}

bool TKDNWriteDOCX::KeptEquation(TKDNCharRun *ARun, TPContents *AContents) {
  TKDNCHPX *chpx = ARun->CHPX();
  if (!chpx || chpx->Find(kdciKeptXml) < 0) return false;
  const std::string kept = U8(chpx->GetAsString(kdciKeptXml));
  const size_t mark = kept.find(KDNKeptEquationMark);
  if (mark == std::string::npos) return false;
  size_t at = mark + KDNKeptEquationMark.size();
  const std::optional<TKeptElement> math = NextKeptElement(kept, at);
  if (!math || (math->Name != "m:oMath" && math->Name != "m:oMathPara")) return false;
  // An equation whose text was edited is written as the text the run now shows.
  const std::string text = KeptTextOf(math->Content);
  if (U8(ARun->Text()) != (text.empty() ? std::string(" ") : text)) return false;
  TEG_PContent *to = AContents->Add();
  KeptInto(*math, math->Name == "m:oMath" ? to->Create_OMath() : to->Create_OMathPara());
  return true;
}

namespace {

// What the base of a phonetic guide keeps after its mark: the guide on the first run, empty on
// the others; nullopt for a run of no guide.
std::optional<std::string> KeptRubyOf(const TKDNCharRun *ARun) {
  const TKDNCHPX *chpx = ARun->Type_() == acrtText ? ARun->CHPX() : nullptr;
  if (!chpx || chpx->Find(kdciKeptXml) < 0) return std::nullopt;
  const std::string kept = U8(chpx->GetAsString(kdciKeptXml));
  if (kept.find(KeptRubyMark) == std::string::npos) return std::nullopt;
  return std::string(KeptSection(kept, KeptRubyMark));
}

}  // namespace

bool TKDNWriteDOCX::KeptRuby(TKDNLogPara *APara, int AIndex, TPContents *AContents, int &ANext) {
  const std::optional<std::string> guide = KeptRubyOf(APara->Items(AIndex));
  if (!guide || guide->empty()) return false;
  size_t at = 0;
  const std::optional<TKeptElement> ruby = NextKeptElement(*guide, at);
  if (!ruby || ruby->Name != "w:ruby") return false;
  std::string base;
  for (size_t in = 0; const std::optional<TKeptElement> e = NextKeptElement(ruby->Content, in);)
    if (e->Name == "w:rubyBase") base = KeptTextOf(e->Content, "w:t");
  // The base's runs as the paragraph holds them now: a guide over text since changed is stale.
  std::string text = U8(APara->Items(AIndex)->FText);
  int next = AIndex + 1;
  for (; next < APara->Count(); ++next) {
    const std::optional<std::string> more = KeptRubyOf(APara->Items(next));
    if (!more || !more->empty()) break;
    text += U8(APara->Items(next)->FText);
  }
  if (text != base) return false;
  KeptInto(*ruby, NewInner(NewR(AContents))->Create_Ruby());
  ANext = next;
  return true;
}

void TKDNWriteDOCX::KeptBlocksAfter(TKDNLogParaItem *AItem, TCT_BlockContentXsbList *ABlocks) {
  for (const std::shared_ptr<const TKDNKeptDrawing> &kept : AItem->FKeptAfter) {
    // Its parts are related from the part being written, under ids its XML is given anew.
    const std::string xml = kept ? FManager->WriteKept(*kept) : std::string();
    for (size_t at = 0; const std::optional<TKeptElement> e = NextKeptElement(xml, at);)
      if (e->Name == "w:altChunk") KeptInto(*e, ABlocks->Add()->Create_AltChunk());
  }
}

void TKDNWriteDOCX::KeptLink(const std::string &AXml, TCT_Hyperlink *ALink) {
  // What the model holds of a link (its target) is the model's.
  size_t at = 0;
  if (const std::optional<TKeptElement> kept = NextKeptElement(AXml, at); kept && kept->Name == "w:hyperlink")
    KeptInto(TKeptElement{kept->Name, kept->Attributes, {}, {}}, ALink, {"id", "anchor"});
}

void TKDNWriteDOCX::DoSEP(TKDNSEP *ASEP, TCT_SectPr *ASectPr) {
  // A section read from a package names the headers and footers it named there.
  for (const TKDNSEPHdrFtr &ref : ASEP->FHdrFtrs) {
    String id;
    if (ref.Story) {
      id = static_cast<TKDNLogDocEditor *>(ref.Story.get())->_RId();
    } else {
      TKDNHeadersFooters *set = ref.Header ? FDoc->Headers() : FDoc->Footers();
      TKDNLogDocEditor *sub = !set                       ? nullptr
                              : ref.SetType == ashfEven  ? set->Even()
                              : ref.SetType == ashfFirst ? set->First()
                                                         : set->Default_();
      if (sub) id = sub->_RId();
    }
    if (id.empty()) continue;
    if (!ASectPr->FEG_HdrFtrReferences) ASectPr->Create_EG_HdrFtrReferences();
    TEG_HdrFtrRef *item = ASectPr->FEG_HdrFtrReferences->Add();
    TCT_HdrFtrRef *r = ref.Header ? item->Create_HeaderReference() : item->Create_FooterReference();
    r->FType = ref.Type == ashfEven ? sthfEven : ref.Type == ashfFirst ? sthfFirst : sthfDefault;
    r->FId = U8(id);
  }
  // A first-page header of a document whose sections say nothing of title pages shows on its first
  // page, as layout shows it: the section asks for a title page. Where some section does, the
  // others keep their own word (a first-page header of an earlier section read into the document
  // does not give the last one a title page).
  // The last section of sections a package gave names what it named of the set (above) and what no
  // section names (one made here): the rest it had from an earlier section, which names it.
  auto named = [](const TKDNSEP *ASection, bool AHeader, TKDNSEPHdrFtrType ASetType) {
    return std::any_of(ASection->FHdrFtrs.begin(), ASection->FHdrFtrs.end(), [&](const TKDNSEPHdrFtr &ARef) {
      return !ARef.Story && ARef.Header == AHeader && ARef.SetType == ASetType;
    });
  };
  std::vector<const TKDNSEP *> earlier;
  for (int i = 0; !ASEP->FHdrFtrsRead && ASEP == FDoc->SEP() && i < FDoc->Paras()->Count(); ++i)
    if (TKDNLogParaItem *item = FDoc->Paras()->Items(i); item->Type_() != alptTable)
      if (const TKDNSEP *sep = static_cast<TKDNLogPara *>(item)->SEP(); sep && sep->FHdrFtrsRead) earlier.push_back(sep);
  for (bool header : {true, false}) {
    if (ASEP->FHdrFtrsRead) break;
    TKDNHeadersFooters *set = header ? FDoc->Headers() : FDoc->Footers();
    if (!set) continue;
    std::pair<TKDNLogDocEditor *, TST_HdrFtr> refs[] = {
        {set->Even(), sthfEven}, {set->Default_(), sthfDefault}, {set->First(), sthfFirst}};
    for (auto &[sub, type] : refs) {
      const TKDNSEPHdrFtrType setType = type == sthfEven ? ashfEven : type == sthfFirst ? ashfFirst : ashfDefault;
      if (!sub || named(ASEP, header, setType) ||
          std::any_of(earlier.begin(), earlier.end(), [&](const TKDNSEP *ASep) { return named(ASep, header, setType); }))
        continue;
      if (!ASectPr->FEG_HdrFtrReferences) ASectPr->Create_EG_HdrFtrReferences();
      TEG_HdrFtrRef *ref = ASectPr->FEG_HdrFtrReferences->Add();
      TCT_HdrFtrRef *r = header ? ref->Create_HeaderReference() : ref->Create_FooterReference();
      r->FType = type;
      r->FId = U8(sub->_RId());
      if (type == sthfFirst && !ASEP->FTitlePg && !FDoc->Paras()->SectionsAskForTitlePages())
        SetOn(ASectPr->Create_TitlePg(), true);
    }
  }
  static constexpr TST_SectionMark marks[] = {stsmNextPage, stsmContinuous, stsmEvenPage,
                                              stsmOddPage,  stsmNextColumn, stsmNextPage};
  if (ASEP->FType != astUndefined) ASectPr->Create_Type()->FVal = marks[ASEP->FType];
  TCT_PageSz *size = ASectPr->Create_PgSz();
  if (ASEP->GetPageCode() != 0) size->FCode = ASEP->GetPageCode();
  size->FW = PageSideTwips(ASEP->GetPageWidth());
  size->FH = PageSideTwips(ASEP->GetPageHeight());
  size->FOrient = size->FW > size->FH ? stpoLandscape : stpoPortrait;
  TCT_PageMar *mar = ASectPr->Create_PgMar();
  mar->FLeft = PageMarginTwips(ASEP->GetMargLeft(), false);
  mar->FTop = PageMarginTwips(ASEP->GetMargTop(), true);
  mar->FRight = PageMarginTwips(ASEP->GetMargRight(), false);
  mar->FBottom = PageMarginTwips(ASEP->GetMargBottom(), true);
  mar->FHeader = PageMarginTwips(ASEP->GetMargHeader(), false);
  mar->FFooter = PageMarginTwips(ASEP->GetMargFooter(), false);
  mar->FGutter = PageMarginTwips(ASEP->GetGutter(), false);
  if (ASEP->FTitlePg) SetOn(ASectPr->FTitlePg ? ASectPr->FTitlePg.get() : ASectPr->Create_TitlePg(), true);
  if (ASEP->FBiDi) SetOn(ASectPr->Create_Bidi(), true);
  TKDNSEPCols *cols = ASEP->FCols ? ASEP->FCols.get() : (ASEP->FMasterSEP ? ASEP->FMasterSEP->FCols.get() : nullptr);
  if (cols && cols->Count() >= 2) {
    TCT_Columns *c = ASectPr->Create_Cols();
    c->FNum = cols->Count();
    c->FSpace = Twips(cols->Items(0)->FSpace);
  }
  if (ASEP->FKeptXml.empty()) return;
  // What the model does not hold of the section goes back as read, beside the model's own.
  ASectPr->MergeKept(ASEP->FKeptXml);
}

void TKDNWriteDOCX::DoPara(TKDNLogPara *APara, TCT_P *AP) {
  FRangeMarksWritten.clear();
  if (APara->SEP()) DoSEP(APara->SEP(), AP->Create_PPr()->Create_SectPr());
  TEG_PContentXsbList *contents = Contents(AP);
  if (TKDNGraphicObjList *graphics = APara->Graphics()) {
    for (int i = 0; i < graphics->Count(); ++i) {
      TKDNGraphicObj *graphic = graphics->Items(i);
      graphic->BeforeSave();
      if (graphic->FKept && FKeepDrawings) {
        if (!graphic->FKept->Xml.empty()) DoKept(graphic, NewR(contents));
        continue;
      }
      TKDNPicture *pict = nullptr;
      if (graphic->Type_() == agtPicture || graphic->Type_() == agtBarcode)
        pict = static_cast<TKDNGraphicPicture *>(graphic)->Picture();
      if (pict)
        DoPicture(static_cast<TKDNGraphicRotate *>(graphic), pict, NewR(contents), true);
      else if (graphic->Type_() == agtShape && static_cast<TKDNGraphicShape *>(graphic)->FIsWatermark)
        DoInjectShape(static_cast<TKDNGraphicShape *>(graphic), NewR(contents));
      else if (graphic->Type_() == agtShape)
        DoShape(static_cast<TKDNGraphicShape *>(graphic), NewR(contents), false);
      else if (graphic->Type_() == agtRectangle || graphic->Type_() == agtRoundRect || graphic->Type_() == agtEllipse)
        DoRectangle(static_cast<TKDNGraphicRotate *>(graphic), NewR(contents));
      else if (graphic->Type_() == agtLine)
        DoLine(static_cast<TKDNGraphicLine *>(graphic), NewR(contents), false);
    }
  }
  // The runs of each content control inside the paragraph are wrapped in it again, a control
  // inside another in that one: a run keeps the controls around it, the outermost first.
  auto controls = [APara](int AIndex) {
    const TKDNCHPX *chpx = APara->Items(AIndex)->CHPX();
    return chpx && chpx->Find(kdciContentControl) >= 0 ? U8(chpx->GetAsString(kdciContentControl)) : std::string();
  };
  // The end of the control that begins at AFrom of AControls (its properties, and how the end of its
  // text is formatted where it says so); npos when none begins there.
  auto controlEnd = [](std::string_view AControls, size_t AFrom) {
    if (AControls.compare(AFrom, 8, "<w:sdtPr") != 0) return std::string_view::npos;
    size_t at = AFrom;
    if (const std::optional<TKeptElement> props = NextKeptElement(AControls, at); !props || props->Name != "w:sdtPr")
      return std::string_view::npos;
    size_t after = at;
    if (const std::optional<TKeptElement> end = NextKeptElement(AControls, after); end && end->Name == "w:sdtEndPr")
      at = after;
    // With the line end written after it.
    while (at < AControls.size() && std::strchr(" \t\r\n", AControls[at]) && AControls[at] != '\0') ++at;
    return at;
  };
  // The runs from AAt on inside the controls whose properties are the first AFrom bytes of run
  // AAt's: gives the run after them.
  std::function<int(int, TEG_PContentXsbList *, size_t)> wrap = [&](int AAt, TEG_PContentXsbList *AInto,
                                                                    size_t AFrom) {
    const std::string around = AAt < APara->Count() ? controls(AAt).substr(0, AFrom) : std::string();
    int i = AAt;
    while (i < APara->Count()) {
      const std::string own = controls(i);
      if (own.size() < AFrom || own.compare(0, AFrom, around) != 0) break;
      const size_t end = controlEnd(own, AFrom);
      if (end == std::string_view::npos) {
        i = DoWrappedRun(APara, i, AInto, 0);
        continue;
      }
      TCT_SdtRun *sdt = AInto->Add()->Create_Sdt();
      KeptControl(own.substr(AFrom, end - AFrom), sdt);
      i = wrap(i, sdt->Create_SdtContent()->Create_EG_PContents(), end);
    }
    return i;
  };
  wrap(0, contents, 0);
  if (APara->PAPX()) DoPAPX(APara->PAPX(), AP->FPPr ? AP->FPPr.get() : AP->Create_PPr());
  // The tracked change of the paragraph mark, numbered as a run's; a kept one of another kind
  // stays beside it.
  if (TKDNRevisionData *rev = APara->MarkRevision()) {
    TCT_PPr *pPr = AP->FPPr ? AP->FPPr.get() : AP->Create_PPr();
    TCT_ParaRPr *rPr = pPr->FRPr ? pPr->FRPr.get() : pPr->Create_RPr();
    NewTrackChange(rPr, rev, FRevisionId);
  }
  if (TKDNParaFrame *frame = APara->Frame()) {
    TCT_FramePr *f = (AP->FPPr ? AP->FPPr.get() : AP->Create_PPr())->Create_FramePr();
    // The model keeps the schema's values; unset numbers stay absent.
    auto num = [](Integer AValue, int32_t &AField) {
      if (AValue != TKDNParaFrame::KDN_FRAME_UNSET) AField = AValue;
    };
    f->FDropCap = static_cast<TST_DropCap>(frame->FDropCap);
    num(frame->FLines, f->FLines);
    num(frame->FW, f->FW);
    num(frame->FH, f->FH);
    num(frame->FVSpace, f->FVSpace);
    num(frame->FHSpace, f->FHSpace);
    f->FWrap = static_cast<TST_Wrap>(frame->FWrap);
    f->FHAnchor = static_cast<TST_HAnchor>(frame->FHAnchor);
    f->FVAnchor = static_cast<TST_VAnchor>(frame->FVAnchor);
    num(frame->FX, f->FX);
    f->FXAlign = static_cast<TST_XAlign>(frame->FXAlign);
    num(frame->FY, f->FY);
    f->FYAlign = static_cast<TST_YAlign>(frame->FYAlign);
    f->FHRule = static_cast<TST_HeightRule>(frame->FHRule);
    f->FAnchorLock = frame->FAnchorLock ? stooTrue : stooFalse;
  }
}

void TKDNWriteDOCX::DoCharRun(TKDNCharRun *ARun, TCT_R *AR) {
  // The shown text is empty only when the stored one is (a note reference shows its number), so
  // the stored text answers first, without building the shown one.
  if (ARun->FText.empty() && ARun->GetText().empty()) return;
  bool deleted = ARun->Revision() && ARun->Revision()->FRevType == artDelete;
  // A symbol read as one goes back as one while the run holds its character in its font.
  if (TKDNCHPX *chpx = ARun->CHPX(); chpx && ARun->FText.size() == 1 && chpx->Find(kdciKeptXml) >= 0) {
    const std::string kept = U8(chpx->GetAsString(kdciKeptXml));
    size_t at = kept.find(KeptSymbolMark);
    if (at != std::string::npos) {
      at += KeptSymbolMark.size();
      if (const std::optional<TKeptElement> sym = NextKeptElement(kept, at); sym && sym->Name == "w:sym") {
        TCT_Sym read(nullptr);
        KeptInto(*sym, &read);
        if (read.FChar != XSB_ABSENT_HEX && static_cast<Char>(read.FChar & 0xFFFF) == ARun->FText[0] &&
            UTF8ToString(read.FFont) == chpx->GetFontName()) {
          // As read, after the run's properties, its character in the four digits of its type
          // (the kept element was written with at least six).
          std::string whole(sym->Whole);
          if (const size_t value = whole.find("w:char=\""); value != std::string::npos) {
            const size_t from = value + 8, end = whole.find('"', from);
            char digits[16];
            std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(read.FChar & 0xFFFF));
            if (end != std::string::npos) whole.replace(from, end - from, digits);
          }
          AR->FOwner->FRawChildren[AR].emplace_back(AR->Desc().ChildCount, std::move(whole));
          if (chpx->Count() > 0) DoCHPXRevision(chpx, AR->Create_RPr());
          return;
        }
      }
    }
  }
  // Soft and non-breaking hyphens are elements of their own in the file, not characters of a text.
  const String &text = ARun->FText;
  size_t from = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    const bool end = i == text.size();
    if (!end && text[i] != u'\u00AD' && text[i] != u'\u2011') continue;
    if (i > from) {
      TEG_RunInnerContent *inner = NewInner(AR);
      SetText(deleted ? inner->Create_DelText() : inner->Create_T(),
              StringToUTF8(StringView(text).substr(from, i - from)));
    }
    if (!end) {
      if (text[i] == u'\u00AD')
        NewInner(AR)->Create_SoftHyphen();
      else
        NewInner(AR)->Create_NoBreakHyphen();
    }
    from = i + 1;
  }
  if (ARun->CHPX() && ARun->CHPX()->Count() > 0) DoCHPXRevision(ARun->CHPX(), AR->Create_RPr());
}

void TKDNWriteDOCX::DoCHPXRevision(TKDNCHPX *ACHPX, TCT_RPr *ARPr) {
  DoRPr(ACHPX, ARPr);
  if (TKDNRevisionDataCHPX *rev = ACHPX->GetRevision()) {
    TCT_RPrChange *change = ARPr->Create_RPrChange();
    change->FId = FRevisionId++;
    change->FAuthor = U8(rev->FAuthor);
    change->FDate = rev->FDate;
    // The look the run had before the change, for a reject to restore; said empty where it had
    // none, as a change without it is no valid change.
    if (rev->FCHPX && rev->FCHPX->Count() > 0)
      DoRPr(rev->FCHPX.get(), change->Create_RPr());
    else
      change->MergeKept("<w:rPr/>");
  }
}

// Writes the run at AIndex (and the runs it takes with it); answers the index of the next run.
int TKDNWriteDOCX::DoWrappedRun(TKDNLogPara *APara, int AIndex, TPContents *AContents, size_t ALevel) {
  auto wrappers = [&](int AAt) {
    const TKDNCHPX *chpx = APara->Items(AAt)->CHPX();
    return chpx && chpx->Find(kdciKeptXml) >= 0 ? U8(chpx->GetAsString(kdciKeptXml)) : std::string();
  };
  const std::string kept = wrappers(AIndex);
  const std::vector<std::string_view> wraps = KeptWrappers(kept);
  if (wraps.size() <= ALevel) {
    // The range marks kept before and after the runs written.
    KeptRangeMarks(kept, KeptBeforeMark, AContents, FRangeMarksWritten);
    const int next = DoRun(APara, AIndex, AContents);
    for (int k = AIndex; k < next && k < APara->Count(); ++k) {
      const std::string more = k == AIndex ? kept : wrappers(k);
      if (k > AIndex) KeptRangeMarks(more, KeptBeforeMark, AContents, FRangeMarksWritten);
      KeptRangeMarks(more, KeptAfterMark, AContents, FRangeMarksWritten);
    }
    return next;
  }
  const std::string_view wrap = wraps[ALevel];
  size_t at = wrap.find("-->");
  const std::optional<TKeptElement> tag = at == std::string_view::npos ? std::nullopt : NextKeptElement(wrap, at);
  if (!tag || (tag->Name != "w:smartTag" && tag->Name != "w:customXml")) return DoRun(APara, AIndex, AContents);
  // The tag again, its properties before the runs it holds now.
  TEG_PContent *item = AContents->Add();
  TPContents *inner;
  if (tag->Name == "w:smartTag") {
    TCT_SmartTagRun *t = item->Create_SmartTag();
    KeptInto(*tag, t, {}, 0);
    inner = t->Create_EG_PContents();
  } else {
    TCT_CustomXmlRun *t = item->Create_CustomXml();
    KeptInto(*tag, t, {}, 0);
    inner = t->Create_EG_PContents();
  }
  int i = AIndex;
  do {
    i = DoWrappedRun(APara, i, inner, ALevel + 1);
  } while (i < APara->Count() && [&] {
    const std::string more = wrappers(i);
    const std::vector<std::string_view> around = KeptWrappers(more);
    return around.size() > ALevel && around[ALevel] == wrap;
  }());
  return i;
}

int TKDNWriteDOCX::DoRun(TKDNLogPara *APara, int AIndex, TPContents *AContents) {
  TKDNCharRun *run = APara->Items(AIndex);
  TEG_PContentXsbList *contents = AContents;
  TKDNRevisionData *rev = run->Revision();
  // Markers of ranges carry their revisions themselves; a complex field's markers are runs of the
  // tracked change like its text.
  auto *marker = dynamic_cast<TKDNCharRunLinked *>(run);
  if (rev && (!marker || marker->LinkedType() == acrltComplexField)) {
    TEG_PContent *entry = contents->Add();
    if (TCT_RunTrackChange *change = NewTrackChange(entry, rev, FRevisionId)) contents = change->Create_Content();
  }
  auto withProps = [&](TCT_R *r) {
    if (run->CHPX() && run->CHPX()->Count() > 0) DoRPr(run->CHPX(), r->Create_RPr());
    return r;
  };
  int next = AIndex + 1;
  if (run->Type_() == acrtText && KeptEquation(run, contents)) return next;
  if (run->Type_() == acrtText && KeptRuby(APara, AIndex, contents, next)) return next;
  switch (run->Type_()) {
    case acrtText:
      DoCharRun(run, NewR(contents));
      break;
    case acrtTab: {
      TCT_R *r = withProps(NewR(contents));
      // A positional tab goes back as read.
      if (TKDNCHPX *chpx = run->CHPX(); chpx && chpx->Find(kdciKeptXml) >= 0) {
        const std::string kept = U8(chpx->GetAsString(kdciKeptXml));
        if (size_t at = kept.find(KeptPtabMark); at != std::string::npos) {
          at += KeptPtabMark.size();
          if (const std::optional<TKeptElement> ptab = NextKeptElement(kept, at); ptab && ptab->Name == "w:ptab") {
            r->FOwner->FRawChildren[r].emplace_back(r->Desc().ChildCount, std::string(ptab->Whole));
            break;
          }
        }
      }
      NewInner(r)->Create_Tab();
      break;
    }
    case acrtBreak: {
      TCT_R *r = withProps(NewR(contents));
      switch (static_cast<TKDNCharRunBreak *>(run)->BreakType()) {
        case acrbtLineBreak:
          // One that clears floating objects goes back as read.
          if (TKDNCHPX *chpx = run->CHPX(); chpx && chpx->Find(kdciKeptXml) >= 0) {
            const std::string kept = U8(chpx->GetAsString(kdciKeptXml));
            if (size_t at = kept.find(KeptBreakMark); at != std::string::npos) {
              at += KeptBreakMark.size();
              if (const std::optional<TKeptElement> br = NextKeptElement(kept, at); br && br->Name == "w:br") {
                r->FOwner->FRawChildren[r].emplace_back(r->Desc().ChildCount, std::string(br->Whole));
                break;
              }
            }
          }
          NewInner(r)->Create_Br()->FType = stbtTextWrapping;
          break;
        case acrbtPageBreak:
          NewInner(r)->Create_Br()->FType = stbtPage;
          break;
        case acrbtColumn:
          NewInner(r)->Create_Br()->FType = stbtColumn;
          break;
        default:
          break;
      }
      break;
    }
    case acrtHyperlink: {
      // Also inside a tracked change: the link's text is not dropped.
      TKDNHyperlink *link = static_cast<TKDNCharRunHyperlink *>(run)->Hyperlink();
      TCT_Hyperlink *h = contents->Add()->Create_Hyperlink();
      if (link && link->Type_() == ahtBookmark)
        h->FAnchor = U8(link->Address());
      else if (link)
        h->FId = U8(FManager->LinkRelId(link));
      // The place in the target goes in the link's own attribute, as the relationship names the
      // target without it.
      if (link && link->Type_() != ahtBookmark)
        if (const size_t hash = DocxLinkFragment(link->Address()); hash != String::npos)
          h->FAnchor = U8(link->Address().substr(hash + 1));
      if (link && !link->FKeptXml.empty()) KeptLink(link->FKeptXml, h);
      TEG_PContentXsbList *inner = h->Create_EG_PContents();
      for (; next - 1 < APara->Count(); ++next) {
        TKDNCharRun *r = APara->Items(next - 1);
        if (r->Type_() != acrtHyperlink || static_cast<TKDNCharRunHyperlink *>(r)->Hyperlink() != link) break;
        DoCharRun(r, NewR(inner));
      }
      --next;
      break;
    }
    case acrtSimpleField: {
      if (DoKeptFieldForm(APara, AIndex, contents, next)) break;
      TKDNSimpleField *field = static_cast<TKDNCharRunSimpleField *>(run)->SimpField();
      TCT_SimpleField *f = contents->Add()->Create_FldSimple();
      if (field) {
        f->FInstr = U8(field->InstrText());
        f->FFldLock = field->Locked() ? stooTrue : stooFalse;
      }
      TEG_PContentXsbList *inner = f->Create_EG_PContents();
      for (; next - 1 < APara->Count(); ++next) {
        TKDNCharRun *r = APara->Items(next - 1);
        if (r->Type_() != acrtSimpleField || static_cast<TKDNCharRunSimpleField *>(r)->SimpField() != field) break;
        TCT_R *result = NewR(inner);
        DoCharRun(r, result);
        // A field without a stored result keeps the properties its value is shown in.
        if (!result->FRPr && r->CHPX() && r->CHPX()->Count() > 0) DoCHPXRevision(r->CHPX(), result->Create_RPr());
      }
      --next;
      break;
    }
    case acrtLinked: {
      auto *linked = static_cast<TKDNCharRunLinked *>(run);
      TKDNCharRunLinkedPos pos = linked->Position();
      switch (linked->LinkedType()) {
        case acrltBookmark: {
          TKDNBookmark *bm = linked->GetFirst()->AsBookmark();
          if (!bm) break;
          if (pos == acrlpMiddle) throw Exception(u"Invalid bookmark");
          if (pos == acrlpSingle || pos == acrlpFirst) {
            TCT_Bookmark *b = contents->Add()->Create_BookmarkStart();
            b->FId = bm->TempId();
            b->FName = U8(bm->Name());
            // A bookmark over table columns names them.
            if (bm->FirstCol() >= 0 && bm->LastCol() >= 0) {
              b->FColFirst = bm->FirstCol();
              b->FColLast = bm->LastCol();
            }
          }
          if (pos == acrlpSingle || pos == acrlpLast) contents->Add()->Create_BookmarkEnd()->FId = bm->TempId();
          break;
        }
        case acrltComment: {
          TKDNComment *c = linked->GetFirst()->AsComment();
          if (!c) break;
          if (pos == acrlpMiddle) throw Exception(u"Invalid comment");
          if (pos == acrlpSingle || pos == acrlpFirst) {
            c->SetTempId(static_cast<Integer>(FComments.size()));
            FComments.push_back(c);
            contents->Add()->Create_CommentRangeStart()->FId = c->TempId();
          }
          if (pos == acrlpSingle || pos == acrlpLast) {
            contents->Add()->Create_CommentRangeEnd()->FId = c->TempId();
            TCT_R *ref = NewR(contents);
            // The reference's own run properties, as read.
            if (TKDNCHPX *chpx = linked->CHPX(); chpx && chpx->Find(kdciKeptXml) >= 0) {
              const std::string kept = U8(chpx->GetAsString(kdciKeptXml));
              if (size_t at = kept.find(KeptCommentReferenceMark); at != std::string::npos) {
                at += KeptCommentReferenceMark.size();
                if (const std::optional<TKeptElement> rpr = NextKeptElement(kept, at); rpr && rpr->Name == "w:rPr")
                  KeptInto(*rpr, ref->Create_RPr());
              }
            }
            NewInner(ref)->Create_CommentReference()->FId = c->TempId();
          }
          break;
        }
        case acrltPermission: {
          auto *perm = dynamic_cast<TKDNPermission *>(linked->GetFirst()->Field());
          if (!perm) break;
          if (pos == acrlpFirst) {
            TCT_PermStart *start = contents->Add()->Create_PermStart();
            start->FId = U8(perm->Id());
            // A range for a user names no group.
            if (perm->EditGroup() != apegNone || perm->EditBy().empty())
              start->FEdGrp = static_cast<TST_EdGrp>(perm->EditGroup());
            if (!perm->EditBy().empty()) start->FEd = U8(perm->EditBy());
            if (perm->FirstCol() >= 0 && perm->LastCol() >= 0) {
              start->FColFirst = perm->FirstCol();
              start->FColLast = perm->LastCol();
            }
          } else if (pos == acrlpLast) {
            contents->Add()->Create_PermEnd()->FId = U8(perm->Id());
          }
          break;
        }
        case acrltComplexField:
          DoComplexField(linked, NewR(contents), contents);
          break;
        case acrltRevision: {
          TKDNRevisionData *mark = linked->Revision();
          if (!mark || (mark->FRevType != artMoveFrom && mark->FRevType != artMoveTo)) break;
          bool from = mark->FRevType == artMoveFrom;
          if (!linked->LinkedPrev()) {
            TCT_MoveBookmark *start =
                from ? contents->Add()->Create_MoveFromRangeStart() : contents->Add()->Create_MoveToRangeStart();
            start->FId = FRevisionId;
            start->FAuthor = U8(mark->FAuthor);
            start->FDate = mark->FDate;
            start->FName = U8(mark->FName);
            TKDNCharRunLinked *end = linked;
            while (end->LinkedNext()) end = end->LinkedNext();
            if (end != linked && end->Revision()) end->Revision()->FId = FRevisionId;
            ++FRevisionId;
          } else {
            TCT_MarkupRange *end =
                from ? contents->Add()->Create_MoveFromRangeEnd() : contents->Add()->Create_MoveToRangeEnd();
            end->FId = mark->FId;
          }
          break;
        }
        default:
          break;
      }
      break;
    }
    case acrtFootnote:
    case acrtFootnoteRef: {
      auto *note = static_cast<TKDNCharRunFootnote *>(run);
      // A note with a mark of its own shows that mark in its text; a number mark there would be
      // numbered by the reader.
      if (run->Type_() == acrtFootnote && note->Footnote() && note->Footnote()->FCustomMark) break;
      TCT_R *r = withProps(NewR(contents));
      TEG_RunInnerContent *inner = NewInner(r);
      if (run->Type_() == acrtFootnote) {
        if (note->FIsEndnote)
          inner->Create_EndnoteRef();
        else
          inner->Create_FootnoteRef();
      } else {
        TCT_FtnEdnRef *ref = note->FIsEndnote ? inner->Create_EndnoteReference() : inner->Create_FootnoteReference();
        ref->FId = FFirstNoteId[note->FIsEndnote] + (note->Footnote() ? note->Footnote()->Index() : 0);
        if (note->FCustomMark) ref->FCustomMarkFollows = stoo1;
        // A reader takes a note's own mark from the text after the reference in the reference's
        // run: the mark (a text run alike in look, one word) goes into that run.
        TKDNCharRun *mark = note->FCustomMark && next < APara->Count() ? APara->Items(next) : nullptr;
        if (mark && mark->Type_() == acrtText && !mark->FText.empty() &&
            mark->FText.find_first_of(u" \u00AD\u2011") == String::npos && mark->Revision() == run->Revision() &&
            TKDNCharRuns::IsEqualCHPX(run, mark)) {
          const bool deleted = mark->Revision() && mark->Revision()->FRevType == artDelete;
          TEG_RunInnerContent *text = NewInner(r);
          SetText(deleted ? text->Create_DelText() : text->Create_T(), StringToUTF8(mark->FText));
          ++next;
        }
      }
      break;
    }
    case acrtFldChar: {
      static constexpr TST_FldCharType types[] = {stfctBegin, stfctSeparate, stfctEnd};
      NewInner(withProps(NewR(contents)))->Create_FldChar()->FFldCharType =
          types[static_cast<TKDNCharRunFldChar *>(run)->FldCharType()];
      break;
    }
    case acrtGraphic: {
      TKDNGraphicObj *graphic = static_cast<TKDNCharRunGraphic *>(run)->Graphic();
      if (!graphic) break;
      graphic->BeforeSave();
      if (graphic->FKept && FKeepDrawings) {
        if (!graphic->FKept->Xml.empty()) DoKept(graphic, withProps(NewR(contents)));
        break;
      }
      switch (graphic->Type_()) {
        case agtPicture:
        case agtBarcode:
          // One the model sets in the text for the text above and below it is anchored again.
          DoPicture(static_cast<TKDNGraphicRotate *>(graphic), static_cast<TKDNGraphicPicture *>(graphic)->Picture(),
                    withProps(NewR(contents)), graphic->FileAnchor() != nullptr);
          break;
        case agtHorizLine:
          DoHorizLine(static_cast<TKDNGraphicHorizLine *>(graphic), withProps(NewR(contents)));
          break;
        case agtShape: {
          // A watermark floats behind the text whatever the run holding it.
          auto *shape = static_cast<TKDNGraphicShape *>(graphic);
          DoShape(shape, withProps(NewR(contents)), !graphic->FileAnchor() && !shape->FIsWatermark);
          break;
        }
        case agtRectangle:
        case agtRoundRect:
        case agtEllipse:
          // Before: a rectangle in the text was not written at all.
          DoRectangle(static_cast<TKDNGraphicRotate *>(graphic), withProps(NewR(contents)), true);
          break;
        case agtLine:
          DoLine(static_cast<TKDNGraphicLine *>(graphic), withProps(NewR(contents)), true);
          break;
        default:
          break;
      }
      break;
    }
    case acrtInstrText:
      SetText(NewInner(withProps(NewR(contents)))->Create_InstrText(),
              U8(static_cast<TKDNCharRunInstrText *>(run)->InstrText()));
      break;
    default:
      break;
  }
  return next;
}

namespace {

int Emu(double APoints) {
  return PtsToEmu(APoints);
}

// A picture that holds no file bytes (a canvas drawn by the program) is stored as PNG, so that
// the package never gets an empty media part.
bool EnsurePictureBytes(TKDNPicture *APicture) {
  if (APicture->OrigData() && APicture->OrigData()->Size() > 0) return true;
  auto *bmp = dynamic_cast<TKDNPictureBMP *>(APicture);
  if (!bmp || !bmp->Bitmap() || bmp->Bitmap()->GetPixWidth() <= 0 || bmp->Bitmap()->GetPixHeight() <= 0) return false;
  auto png = std::make_unique<TMemoryStream>();
  bmp->Bitmap()->SaveToStream(png.get(), aptPNG);
  if (png->Size() == 0) return false;
  // The bitmap stays as it is: only the stored bytes and their type are set.
  APicture->SetOrigType(aptPNG);
  APicture->TKDNPicture::LoadFromStream(png.get());
  return true;
}

// The picture the model shows AObject with, or nil.
TKDNPicture *PictureOfObject(TKDNGraphicObj *AObject) {
  if (auto *pict = dynamic_cast<TKDNGraphicPicture *>(AObject)) return pict->Picture();
  if (auto *shape = dynamic_cast<TKDNGraphicShape *>(AObject)) return shape->Picture();
  return nullptr;
}

}  // namespace

namespace {

std::string Description(const TKDNPicture *APicture) {
  return U8(APicture->Description());
}

}  // namespace

void TKDNWriteDOCX::KeptPartNames(TKDNLogParas *AParas, std::vector<String> &ANames) {
  if (!AParas) return;
  auto add = [&](TKDNGraphicObj *AGraphic) {
    const TKDNKeptDrawing *both[] = {AGraphic ? AGraphic->FKept.get() : nullptr,
                                     AGraphic ? AGraphic->FKeptRead.get() : nullptr};
    for (const TKDNKeptDrawing *kept : both) {
      if (!kept) continue;
      for (const TKDNPackagePart &part : kept->Parts)
        if (!part.External) ANames.push_back(part.Name);
      // The shapes the save writes from the model are numbered past those the kept ones name, so
      // that no two shapes of the document share an id.
      for (const std::string_view name : {"_x0000_s", "_x0000_i"})
        for (size_t at = kept->Xml.find(name); at != std::string::npos; at = kept->Xml.find(name, at + 1)) {
          int number = 0;
          size_t p = at + name.size();
          for (; p < kept->Xml.size() && std::isdigit(static_cast<unsigned char>(kept->Xml[p])) && number < 100000000;
               ++p)
            number = number * 10 + (kept->Xml[p] - '0');
          if (p > at + name.size()) FShapeId = std::max(FShapeId, number + 1);
        }
    }
  };
  for (int i = 0; i < AParas->Count(); ++i) {
    TKDNLogParaItem *item = AParas->Items(i);
    for (const std::shared_ptr<const TKDNKeptDrawing> &block : item->FKeptAfter)
      for (const TKDNPackagePart &part : block ? block->Parts : std::vector<TKDNPackagePart>())
        if (!part.External) ANames.push_back(part.Name);
    if (item->Type_() == alptTable) {
      auto *table = static_cast<TKDNTable *>(item);
      for (int r = 0; r < table->Rows()->Count(); ++r) {
        TKDNTableRow *row = table->Rows()->Items(r);
        for (int c = 0; c < row->Count(); ++c) KeptPartNames(row->Cells(c)->Paras(), ANames);
      }
      continue;
    }
    auto *para = static_cast<TKDNLogPara *>(item);
    // Those of a section's own headers and footers.
    if (para->SEP())
      for (const TKDNSEPHdrFtr &ref : para->SEP()->FHdrFtrs)
        if (ref.Story) KeptPartNames(static_cast<TKDNLogDocEditor *>(ref.Story.get())->Paras(), ANames);
    if (TKDNGraphicObjList *graphics = para->Graphics())
      for (int g = 0; g < graphics->Count(); ++g) add(graphics->Items(g));
    for (int r = 0; r < para->Runs()->Count(); ++r)
      if (TKDNCharRun *run = para->Runs()->GetItems(r); run->Type_() == acrtGraphic)
        add(static_cast<TKDNCharRunGraphic *>(run)->Graphic());
  }
}

void TKDNWriteDOCX::DoKept(TKDNGraphicObj *AGraphic, TCT_R *AR) {
  wp::TCT_WordDrawing *drawing = NewInner(AR)->Create_Drawing();
  const TKDNKeptDrawing &kept = *AGraphic->FKept;
  drawing->FRaw = FManager->WriteKept(kept);
  drawing->FWriteRaw = true;
  if (!kept.Whole) {
    drawing->FRawAttributes = kept.Namespaces;
    return;
  }
  // A whole element declares the prefixes it uses in its own start tag, after its name.
  drawing->FWriteWhole = true;
  if (kept.Namespaces.empty()) return;
  size_t at = 1;
  while (at < drawing->FRaw.size() && !std::strchr(" \t\r\n/>", drawing->FRaw[at])) ++at;
  drawing->FRaw.insert(at, " " + kept.Namespaces);
}

namespace {

// The bytes of AObject written as the element AName under the prefix w, without the writer's line
// ends (a carriage return of the text is written as a reference).
std::string ElementBytes(TXSBBase *AObject, std::string_view AName) {
  TBytesStream out;
  {
    TXsbWriteXML writer;
    writer.SaveToStream(&out);
    writer.SetNamespace("w");
    AObject->CheckAssigned();
    XsbWriteElement(&writer, AObject, AName, false);
    TBytesStream rest;
    writer.SaveToStream(&rest);
  }
  std::string text(out.Bytes().begin(), out.Bytes().end());
  std::erase(text, '\r');
  const size_t from = text.find("<w:" + std::string(AName));
  return from == std::string::npos ? std::string() : text.substr(from);
}

}  // namespace

namespace {

// The text boxes' editors of AObjects, in order; false when one has no editor.
bool BoxEditors(const std::vector<TKDNGraphicObj *> &AObjects, std::vector<TKDNLogDocEditor *> &AEditors) {
  for (TKDNGraphicObj *object : AObjects)
    if (auto *rot = dynamic_cast<TKDNGraphicRotate *>(object); rot && rot->TextBox()) {
      auto *sub = dynamic_cast<TKDNLogDocEditor *>(rot->TextBox()->Owner());
      if (!sub) return false;
      AEditors.push_back(sub);
    }
  return true;
}

// How many of the text boxes' places in AXml lie before its fallback (all, without one), in
// AInChoice; false unless those before and those after are each none or ABoxes, and some are.
// Without boxes of the model's the places hold what was read.
bool BoxesFit(const std::string &AXml, bool AWhole, size_t ABoxes, size_t &AInChoice) {
  const std::vector<TDocxBoxText> places = DocxBoxTexts(AXml);
  const size_t fallback = AWhole ? DocxFallbackStart(AXml) : std::string::npos;
  AInChoice = 0;
  for (const TDocxBoxText &place : places) AInChoice += place.Open < fallback;
  const size_t inFallback = places.size() - AInChoice;
  if (ABoxes == 0) return true;
  return !places.empty() && (AInChoice == 0 || AInChoice == ABoxes) && (inFallback == 0 || inFallback == ABoxes);
}

}  // namespace

std::vector<TKDNGraphicObj *> TKDNWriteDOCX::KeptGroup(TKDNGraphicObj *AGraphic) {
  const uint64_t key = AGraphic->FKeptRead->Group;
  if (auto it = FKeptGroups.find(key); it != FKeptGroups.end()) return it->second;
  std::vector<TKDNGraphicObj *> &objects = FKeptGroups[key];
  // The objects made of one drawing stand in one paragraph: in its text, or floating beside it.
  TKDNLogPara *para = dynamic_cast<TKDNLogPara *>(AGraphic->Owner());
  if (auto *run = dynamic_cast<TKDNCharRun *>(AGraphic->Owner()); !para && run && run->Parent())
    para = run->Parent()->OwnerPara();
  if (!para) return objects;
  std::vector<TKDNGraphicObj *> found;
  auto take = [&](TKDNGraphicObj *AObject) {
    if (AObject && AObject->FKeptRead && AObject->FKeptRead->Group == key) found.push_back(AObject);
  };
  for (int i = 0; i < para->Runs()->Count(); ++i)
    if (TKDNCharRun *run = para->Runs()->GetItems(i); run->Type_() == acrtGraphic)
      take(static_cast<TKDNCharRunGraphic *>(run)->Graphic());
  for (int i = 0; para->Graphics() && i < para->Graphics()->Count(); ++i) take(para->Graphics()->Items(i));
  // All of them, each once in its place, as read: one deleted, copied or changed is an edit.
  const TKDNGraphicObj *first = nullptr;
  for (const TKDNGraphicObj *each : found)
    if (!each->FKeptRead->Xml.empty()) {
      if (first) return objects;
      first = each;
    }
  if (!first || first->FKeptRead->Members < 1 || found.size() != static_cast<size_t>(first->FKeptRead->Members) + 1)
    return objects;
  std::vector<TKDNGraphicObj *> order(found.size(), nullptr);
  for (TKDNGraphicObj *each : found) {
    const size_t at = each == first ? 0 : static_cast<size_t>(each->FKeptRead->Members);
    if ((each != first && at == 0) || at >= order.size() || order[at] ||
        each->FKeptRead->Stamp != DocxDrawingStamp(each))
      return objects;
    order[at] = each;
  }
  // The first writes them all: what it could not write is not left to the others to skip.
  std::vector<TKDNLogDocEditor *> subs;
  size_t inChoice = 0;
  if (!BoxEditors(order, subs) || !BoxesFit(first->FKeptRead->Xml, first->FKeptRead->Whole, subs.size(), inChoice))
    return objects;
  for (const auto &[id, index] : first->FKeptRead->Pictures)
    if (index < 0 || static_cast<size_t>(index) >= order.size() || !PictureOfObject(order[static_cast<size_t>(index)]))
      return objects;
  objects = std::move(order);
  return objects;
}

bool TKDNWriteDOCX::DoKeptRead(TKDNGraphicObj *AGraphic, TCT_R *AR, const std::function<void(TCT_R *)> &AFallback) {
  const TKDNKeptDrawing *kept = AGraphic->FKeptRead.get();
  if (!kept || !FKeepDrawings) return false;
  // The objects made of the drawing, in the order they were read.
  std::vector<TKDNGraphicObj *> objects{AGraphic};
  if (kept->Group) {
    objects = KeptGroup(AGraphic);
    if (objects.empty()) return false;
    // The others are written with the first.
    if (kept->Xml.empty()) return true;
  } else if (kept->Xml.empty() || kept->Stamp != DocxDrawingStamp(AGraphic)) {
    return false;
  }
  // What the model holds of it goes under the ids this save gives it.
  std::vector<std::pair<std::string, std::string>> held;
  auto hold = [&](const std::string &AId, TKDNGraphicObj *AObject) {
    TKDNPicture *picture = PictureOfObject(AObject);
    if (!picture || !EnsurePictureBytes(picture)) return false;
    held.emplace_back(AId, U8(FManager->WriteImage(picture)));
    return !held.back().second.empty();
  };
  if (!kept->PictureId.empty() && !hold(kept->PictureId, AGraphic)) return false;
  for (const auto &[id, index] : kept->Pictures)
    if (index < 0 || static_cast<size_t>(index) >= objects.size() || !hold(id, objects[static_cast<size_t>(index)]))
      return false;
  if (!kept->LinkId.empty()) held.emplace_back(kept->LinkId, U8(FManager->UrlRelId(AGraphic->FURL)));
  std::string xml = FManager->WriteKept(*kept, held);
  // A VML picture's part named by the office namespace's attribute: under its new id as well.
  if (const std::string office = DocxOfficePrefix(xml.substr(0, xml.find('>')) + " " + kept->Namespaces);
      !office.empty() && !kept->Pictures.empty()) {
    const std::string key = office + ":relid=\"";
    for (size_t at = xml.find(key); at != std::string::npos; at = xml.find(key, at + 1)) {
      const size_t from = at + key.size(), close = xml.find('"', from);
      if (close == std::string::npos) break;
      for (const auto &[was, is] : held)
        if (xml.compare(from, close - from, was) == 0) {
          xml.replace(from, close - from, is);
          break;
        }
    }
  }
  // A link the model holds that the drawing did not name (the picture stood in a link): named by
  // the drawing, as the model's own drawing names it.
  if (!kept->Whole && !kept->Group && kept->LinkId.empty() && !AGraphic->FURL.empty())
    if (const std::string rid = U8(FManager->UrlRelId(AGraphic->FURL)); !rid.empty()) {
      size_t at = xml.find("docPr");
      while (at != std::string::npos && !(at > 0 && (xml[at - 1] == ':' || xml[at - 1] == '<')))
        at = xml.find("docPr", at + 1);
      const size_t open = at == std::string::npos ? at : xml.rfind('<', at);
      const size_t close = open == std::string::npos ? open : xml.find('>', at);
      if (close == std::string::npos) return false;
      const std::string click =
          "<a:hlinkClick xmlns:a=\"" + std::string(dml::kMainNsText) + "\" r:id=\"" + rid + "\"/>";
      if (xml[close - 1] == '/')
        xml.replace(close - 1, 2, ">" + click + "</" + xml.substr(open + 1, at + 5 - open - 1) + ">");
      else
        xml.insert(close + 1, click);
    }
  // The text boxes' texts, from the model, in the places the drawing kept for them (again in its
  // fallback, which shows the same boxes). A drawing whose texts the model does not hold, or holds
  // otherwise, is the model's to write.
  std::vector<TKDNLogDocEditor *> subs;
  size_t inChoice = 0;
  if (!BoxEditors(objects, subs) || !BoxesFit(xml, kept->Whole, subs.size(), inChoice)) return false;
  if (const std::vector<TDocxBoxText> places = DocxBoxTexts(xml); !subs.empty()) {
    std::vector<std::string> texts(subs.size());
    for (size_t i = 0; i < subs.size(); ++i) {
      // Written apart, in a part of its own that lives while it is written: what the paragraphs
      // keep beside the model's values goes with their elements.
      TDocxDocument fragment;
      TCT_TxbxContent content(&fragment);
      TCT_BlockContentXsbList *blocks = content.Create_BlockContents();
      DoParas(subs[i]->Paras(), blocks, 0, std::numeric_limits<int>::max());
      if (blocks->Count() == 0) NewP(blocks);
      texts[i] = ElementBytes(&content, "txbxContent");
      if (texts[i].empty()) return false;
    }
    // From the last, so that the places before stay where they are.
    for (size_t i = places.size(); i-- > 0;) {
      const size_t box = i < inChoice ? i : i - inChoice;
      xml.replace(places[i].Open, places[i].End - places[i].Open, texts[box]);
    }
  }
  // The properties of the run that held a drawing the model holds no run of.
  if (!kept->RunProps.empty() && !AR->FRPr) {
    size_t at = 0;
    if (const std::optional<TKeptElement> e = NextKeptElement(kept->RunProps, at)) KeptInto(*e, AR->Create_RPr());
  }
  if (kept->Whole) {
    // A whole element declares the prefixes it uses in its own start tag, after its name.
    size_t at = 1;
    while (at < xml.size() && !std::strchr(" \t\r\n/>", xml[at])) ++at;
    if (!kept->Namespaces.empty()) xml.insert(at, " " + kept->Namespaces);
    wp::TCT_WordDrawing *drawing = NewInner(AR)->Create_Drawing();
    drawing->FRaw = std::move(xml);
    drawing->FWriteRaw = true;
    drawing->FWriteWhole = true;
    return true;
  }
  const size_t colon = kept->Choice.find(':');
  const size_t nameEnd = kept->Choice.find_first_of(" \t\r\n>");
  if (!kept->Choice.empty() && colon < nameEnd) {
    // The choice again, with a fallback the model makes of the object for readers that cannot
    // take it (made apart: a shape type it declares is declared again for the shapes after it).
    const std::string mc = kept->Choice.substr(1, colon);
    std::string fallback;
    if (AFallback) {
      TDocxDocument fragment;
      TCT_R run(&fragment);
      struct TRestore {
        TKDNWriteDOCX &W;
        bool Keep, TypeWritten;
        std::vector<std::string> TypeIds;
        ~TRestore() {
          W.FKeepDrawings = Keep;
          W.FShapeTypeWritten = TypeWritten;
          W.FShapeTypeIds.swap(TypeIds);
        }
      } restore{*this, FKeepDrawings, FShapeTypeWritten, FShapeTypeIds};
      FKeepDrawings = false;
      AFallback(&run);
      const std::string made = ElementBytes(&run, "r");
      const size_t from = made.find('>'), to = made.rfind("</w:r>");
      if (from != std::string::npos && to != std::string::npos && to > from && made[from - 1] != '/')
        fallback = "<" + mc + "Fallback>" + made.substr(from + 1, to - from - 1) + "</" + mc + "Fallback>";
    }
    wp::TCT_WordDrawing *drawing = NewInner(AR)->Create_Drawing();
    drawing->FRaw = kept->Choice + "<w:drawing" + (kept->Namespaces.empty() ? "" : " ") + kept->Namespaces + ">" + xml +
                    "</w:drawing></" + mc + "Choice>" + fallback + "</" + mc + "AlternateContent>";
    drawing->FWriteRaw = true;
    drawing->FWriteWhole = true;
    return true;
  }
  wp::TCT_WordDrawing *drawing = NewInner(AR)->Create_Drawing();
  drawing->FRaw = std::move(xml);
  drawing->FWriteRaw = true;
  drawing->FRawAttributes = kept->Namespaces;
  return true;
}

void TKDNWriteDOCX::DoPicture(TKDNGraphicRotate *AGraphic, TKDNPicture *APicture, TCT_R *AR, bool AAnchored,
                              const String &ALinked) {
  if (DoKeptRead(AGraphic, AR)) return;
  // A picture the document does not hold is linked to its address, as read.
  if (!APicture && ALinked.empty()) return;
  if (APicture && !EnsurePictureBytes(APicture)) return;
  std::string rid = U8(APicture ? FManager->WriteImage(APicture) : FManager->LinkedImageRelId(ALinked));
  if (rid.empty()) return;
  auto *drawing = NewInner(AR)->Create_Drawing();
  double sw = AAnchored || !AGraphic->FStroked || AGraphic->FStrokeWeight <= 0 ? 0 : AGraphic->FStrokeWeight;
  std::string name = APicture ? U8(APicture->UserName()) : U8(ALinked.substr(ALinked.find_last_of(u"/\\") + 1));
  if (!AAnchored && AGraphic->Type_() == agtBarcode) {
    auto *barcode = static_cast<TKDNGraphicBarcode *>(AGraphic);
    char size[32];
    std::snprintf(size, sizeof size, "%.2f", barcode->FFontsize);
    name = "KDNBarcode+" + U8(KDNBarcodeNames[barcode->FBarcodeType].Name) + "+" + size + "+" + U8(barcode->FText);
  }
  pic::TCT_DrwPicture *pict;
  auto extentOf = [&](auto *AFrame) {
    AFrame->FDocPr_Id = AGraphic->FId;
    AFrame->FDocPr_Descr = APicture ? Description(APicture) : U8(AGraphic->FTitle);
    AFrame->FDistL = Emu(AGraphic->FOMargLeft);
    AFrame->FDistT = Emu(AGraphic->FOMargTop);
    AFrame->FDistR = Emu(AGraphic->FOMargRight);
    AFrame->FDistB = Emu(AGraphic->FOMargBottom);
    wp::TCT_PositiveSize2D *ext = AFrame->Create_Extent();
    ext->FCx = Emu(AGraphic->FWidth);
    ext->FCy = Emu(AGraphic->FHeight);
    wp::TCT_EffectExtent *eff = AFrame->Create_EffectExtent();
    eff->FL = eff->FR = Emu(AGraphic->GetRotXOffs() + sw);
    eff->FT = eff->FB = Emu(AGraphic->GetRotYOffs() + sw);
    // A picture one clicks to follow a link names it through the relationships of its own part.
    if (const String rid = FManager->UrlRelId(AGraphic->FURL); !rid.empty()) {
      dml::TCT_NonVisualDrawingProps *docPr = AFrame->Create_DocPr();
      docPr->FId = AGraphic->FId + 1;
      docPr->FName = "Picture " + std::to_string(AGraphic->FId);
      docPr->FDescr = AFrame->FDocPr_Descr;
      dml::TCT_Hyperlink *click = docPr->Create_A_HlinkClick();
      click->FXmlnsA = dml::kMainNsText;
      click->FR_Id = U8(rid);
    }
  };
  if (AAnchored) {
    wp::TCT_Anchor *anchor = drawing->Create_Anchor();
    extentOf(anchor);
    anchor->FLocked = AGraphic->FLockAnchor ? 1 : 0;
    anchor->Create_SimplePos();
    if (!anchor->FEG_WrapType) anchor->FEG_WrapType = std::make_unique<wp::TEG_WrapType>(anchor->FOwner);
    static constexpr uint16_t alignH[] = {wp::stahUnassigned, wp::stahLeft,   wp::stahCenter,
                                          wp::stahRight,      wp::stahInside, wp::stahOutside};
    static constexpr uint16_t alignV[] = {wp::stavUnassigned, wp::stavTop,    wp::stavCenter,
                                          wp::stavBottom,     wp::stavInside, wp::stavOutside};
    if (const TKDNGrObjFileAnchor *file = AGraphic->FileAnchor()) {
      // The wrap and the position the file gave.
      wp::TEG_WrapType *wrap = anchor->FEG_WrapType.get();
      // A tight or through wrap needs an outline: the object's box.
      auto box = [](wp::TCT_WrapPath *APath) {
        wp::TCT_Point2D *start = APath->Create_Start();
        start->FX = start->FY = 0;
        wp::TCT_Point2DXsbList *to = APath->Create_LineToXsbList();
        for (auto [x, y] : {std::pair{0, 21600}, {21600, 21600}, {21600, 0}, {0, 0}}) {
          wp::TCT_Point2D *p = to->Add();
          p->FX = x;
          p->FY = y;
        }
      };
      // The sides the text goes on, as the file named them (the model's order is the schema's).
      static_assert(static_cast<int>(agowtLargest) == static_cast<int>(wp::stwtLargest));
      const auto side = static_cast<wp::TST_WrapText>(file->WrapText);
      switch (file->Wrap) {
        case agofwTopAndBottom:
          wrap->Create_WrapTopAndBottom();
          break;
        case agofwTight: {
          wp::TCT_WrapTight *tight = wrap->Create_WrapTight();
          tight->FWrapText = side;
          box(tight->Create_WrapPolygon());
          break;
        }
        case agofwThrough: {
          wp::TCT_WrapThrough *through = wrap->Create_WrapThrough();
          through->FWrapText = side;
          box(through->Create_WrapPolygon());
          break;
        }
        default:
          wrap->Create_WrapSquare()->FWrapText = side;
          break;
      }
      wp::TCT_PosH *h = anchor->Create_PositionH();
      h->FRelativeFrom = static_cast<wp::TST_RelFromH>(file->HorizPosRel);
      if (file->HorizPos != agohpAbsolute)
        h->FAlign = alignH[file->HorizPos];
      else
        h->FPosOffset = Emu(file->PosLeft);
      wp::TCT_PosV *v = anchor->Create_PositionV();
      v->FRelativeFrom = static_cast<wp::TST_RelFromV>(file->VertPosRel);
      if (file->VertPos != agovpAbsolute)
        v->FAlign = alignV[file->VertPos];
      else
        v->FPosOffset = Emu(file->PosTop);
    } else
      switch (AGraphic->FWrap) {
        case agow_ParaLeft:
        case agow_ParaRight: {
          anchor->FEG_WrapType->Create_WrapSquare()->FWrapText = wp::stwtBothSides;
          // The place the model holds, whichever reader made it; one at the right edge that holds
          // no place of its own stands at the column's right.
          wp::TCT_PosH *h = anchor->Create_PositionH();
          h->FRelativeFrom = static_cast<wp::TST_RelFromH>(AGraphic->FHorizPosRel);
          if (AGraphic->FHorizPos != agohpAbsolute)
            h->FAlign = alignH[AGraphic->FHorizPos];
          else if (AGraphic->FWrap == agow_ParaRight && AGraphic->FPosLeft == 0 &&
                   AGraphic->FHorizPosRel == agohprColumn)
            h->FPosOffset = Emu(FDoc->SEP()->GetClientWidth() - AGraphic->FWidth);
          else
            h->FPosOffset = Emu(AGraphic->FPosLeft);
          wp::TCT_PosV *v = anchor->Create_PositionV();
          v->FRelativeFrom = static_cast<wp::TST_RelFromV>(AGraphic->FVertPosRel);
          if (AGraphic->FVertPos != agovpAbsolute)
            v->FAlign = alignV[AGraphic->FVertPos];
          else
            v->FPosOffset = Emu(AGraphic->FPosTop);
          break;
        }
        case agowBehind:
        case agowInFront: {
          anchor->FEG_WrapType->Create_WrapNone();
          anchor->FBehindDoc = AGraphic->FWrap == agowBehind ? 1 : 0;
          wp::TCT_PosH *h = anchor->Create_PositionH();
          h->FPosOffset = Emu(AGraphic->FPosLeft);
          h->FRelativeFrom = static_cast<wp::TST_RelFromH>(AGraphic->FHorizPosRel);
          h->FAlign = alignH[AGraphic->FHorizPos];
          wp::TCT_PosV *v = anchor->Create_PositionV();
          v->FPosOffset = Emu(AGraphic->FPosTop);
          v->FRelativeFrom = static_cast<wp::TST_RelFromV>(AGraphic->FVertPosRel);
          v->FAlign = alignV[AGraphic->FVertPos];
          break;
        }
        default:
          break;
      }
    pict = anchor->Create_Pict();
  } else {
    wp::TCT_Inline *inl = drawing->Create_Inline();
    extentOf(inl);
    pict = inl->Create_Pict();
  }
  dml::TCT_ShapeProperties *spPr = pict->Create_SpPr();
  dml::TCT_Transform2D *xfrm = spPr->Create_A_Xfrm();
  dml::TCT_Point2D *off = xfrm->Create_A_Off();
  off->FX = off->FY = 0;
  dml::TCT_PositiveSize2D *ext = xfrm->Create_A_Ext();
  ext->FCx = Emu(AGraphic->FWidth);
  ext->FCy = Emu(AGraphic->FHeight);
  int rot = RoundI(-60000.0 * AGraphic->FAngle * 180.0 / M_PI);
  if (rot != 0) xfrm->FRot = rot;
  auto *gp = dynamic_cast<TKDNGraphicPicture *>(AGraphic);
  if (gp && gp->FFlipX) xfrm->FFlipH = 1;
  if (gp && gp->FFlipY) xfrm->FFlipV = 1;
  if (!spPr->FA_EG_Geometry) spPr->FA_EG_Geometry = std::make_unique<dml::TEG_Geometry>(spPr->FOwner);
  dml::TCT_PresetGeometry2D *geom = spPr->FA_EG_Geometry->Create_A_PrstGeom();
  geom->FPrst = dml::ststRect;
  geom->Create_A_AvLst();
  if (sw > 0) {
    dml::TCT_LineProperties *ln = spPr->Create_A_Ln();
    ln->FW = Emu(sw);
    if (!ln->FA_EG_LineFillProperties)
      ln->FA_EG_LineFillProperties = std::make_unique<dml::TEG_LineFillProperties>(ln->FOwner);
    dml::TCT_SolidColorFillProperties *fill = ln->FA_EG_LineFillProperties->Create_A_SolidFill();
    if (!fill->FA_EG_ColorChoice) fill->FA_EG_ColorChoice = std::make_unique<dml::TEG_ColorChoice>(fill->FOwner);
    fill->FA_EG_ColorChoice->Create_A_SrgbClr()->FVal = static_cast<int32_t>(AGraphic->FStrokeColor & 0xFFFFFF);
  }
  pic::TCT_PictureNonVisual *nv = pict->Create_NvPicPr();
  dml::TCT_NonVisualDrawingProps *cnv = nv->Create_CNvPr();
  cnv->FId = AGraphic->FId;
  cnv->FName = name;
  nv->Create_CNvPicPr();
  dml::TCT_BlipFillProperties *blipFill = pict->Create_BlipFill();
  if (APicture)
    blipFill->Create_A_Blip()->FR_Embed = rid;
  else
    blipFill->Create_A_Blip()->FR_Link = rid;
  if (gp && gp->HasCrop()) {
    dml::TCT_RelativeRect *src = blipFill->Create_A_SrcRect();
    src->FL = RoundI(gp->FCropLeft * 100000);
    src->FT = RoundI(gp->FCropTop * 100000);
    src->FR = RoundI(gp->FCropRight * 100000);
    src->FB = RoundI(gp->FCropBottom * 100000);
  }
  if (!blipFill->FA_EG_FillModeProperties)
    blipFill->FA_EG_FillModeProperties = std::make_unique<dml::TEG_FillModeProperties>(blipFill->FOwner);
  blipFill->FA_EG_FillModeProperties->Create_A_Stretch()->Create_A_FillRect();
}

namespace {

std::string VmlColor(uint32_t AColor) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", AColor & 0xFFFFFF);
  return text;
}

std::string Pt(double AValue) {
  char text[32];
  std::snprintf(text, sizeof text, "%gpt", AValue);
  return text;
}

// How text flows past a floating shape: beside it, or not at all (the shape lies in front of or
// behind the text). Without it, a shape placed on the page is read back as lying in front.
void WriteVmlWrap(vml::TCT_ShapeStd *AShape, const TKDNGraphicObj *AObj) {
  if (!AShape->FV_EG_ShapeElements)
    AShape->FV_EG_ShapeElements = std::make_unique<vml::TEG_ShapeElements>(AShape->FOwner);
  const bool around = AObj->FWrap == agow_ParaLeft || AObj->FWrap == agow_ParaRight;
  std::string type = around ? "square" : "none", side;
  // The wrap the file gave an object the model places beside its paragraph or in the text, and the
  // sides the text goes on.
  if (const TKDNGrObjFileAnchor *file = AObj->FileAnchor()) {
    static constexpr const char *wraps[] = {"square", "tight", "through", "topAndBottom"};
    // Both sides, the default, go unsaid.
    static constexpr const char *sides[] = {"", "left", "right", "largest"};
    type = wraps[std::min<int>(file->Wrap, 3)];
    if (file->Wrap != agofwTopAndBottom) side = sides[std::min<int>(file->WrapText, 3)];
  }
  vml::TCT_Wrap *wrap = AShape->FV_EG_ShapeElements->Create_Wrap();
  wrap->FType = type;
  wrap->FSide = side;
}

}  // namespace

void TKDNWriteDOCX::DoHorizLine(TKDNGraphicHorizLine *ALine, TCT_R *AR) {
  if (DoKeptRead(ALine, AR)) return;
  TCT_Picture *pict = NewInner(AR)->Create_Pict();
  if (!pict->FV_EG_Vml) pict->FV_EG_Vml = std::make_unique<vml::TEG_Vml>(pict->FOwner);
  vml::TCT_ShapeStd *rect = pict->FV_EG_Vml->Add("v:rect");
  if (!rect) return;
  int id = FShapeId++;
  rect->FId = "_x0000_i" + std::to_string(id);
  std::string style = "width:0;height:" + Pt(ALine->FHeight);
  if (ALine->FWrap == agowBehind) style += ";z-index:-251657216";
  rect->FStyle = style;
  static constexpr const char *align[] = {"left", "center", "right"};
  int a = static_cast<int>(ALine->FAlign);
  rect->FO_Hralign = align[a >= 0 && a < 3 ? a : 0];
  rect->FO_Hrstd = vml::sttfT;
  rect->FO_Hrnoshade = vml::sttfT;
  rect->FO_Hr = vml::sttfT;
  rect->FStroked = ALine->FStroked ? vml::sttfT : vml::sttfF;
  if (ALine->FStroked) {
    rect->FStrokecolor = VmlColor(ALine->FStrokeColor);
    rect->FStrokeweight = Pt(ALine->FStrokeWeight);
  }
  // White is the rule's default and is written as 0.
  rect->FFillcolor = (ALine->FFillColor & 0xFFFFFF) == 0xFFFFFF ? "0" : VmlColor(ALine->FFillColor);
}

namespace {

// What a VML shape is placed by, for each of the model's references; only values the schema allows:
// a column or a paragraph is "text".
constexpr const char *kVmlHorizRel[] = {"margin",
                                        "page",
                                        "text",
                                        "char",
                                        "left-margin-area",
                                        "right-margin-area",
                                        "inside-margin-area",
                                        "outside-margin-area"};
constexpr const char *kVmlVertRel[] = {"margin",
                                       "page",
                                       "text",
                                       "line",
                                       "top-margin-area",
                                       "bottom-margin-area",
                                       "inside-margin-area",
                                       "outside-margin-area"};

}  // namespace

void TKDNWriteDOCX::DoLine(TKDNGraphicLine *ALine, TCT_R *AR, bool AInline) {
  if (DoKeptRead(ALine, AR, [&](TCT_R *AFallback) { DoLine(ALine, AFallback, AInline); })) return;
  TCT_Picture *pict = NewInner(AR)->Create_Pict();
  if (!pict->FV_EG_Vml) pict->FV_EG_Vml = std::make_unique<vml::TEG_Vml>(pict->FOwner);
  auto *line = static_cast<vml::TCT_Line *>(pict->FV_EG_Vml->Add("v:line"));
  if (!line) return;
  line->FId = "_x0000_s" + std::to_string(FShapeId++);
  // From its start across its width and down its height.
  line->FX1 = ALine->FPosLeft;
  line->FY1 = ALine->FPosTop;
  line->FX2 = ALine->FPosLeft + ALine->FWidth;
  line->FY2 = ALine->FPosTop + ALine->FHeight;
  // The ends are measured from what the line is placed by (the column and the paragraph unless
  // said).
  std::string style = AInline
                          ? std::string()
                          : std::string("position:absolute;mso-position-horizontal-relative:") +
                                kVmlHorizRel[std::min<int>(ALine->FHorizPosRel, 7)] +
                                ";mso-position-vertical-relative:" + kVmlVertRel[std::min<int>(ALine->FVertPosRel, 7)];
  if (ALine->FWrap == agowBehind) style += std::string(style.empty() ? "" : ";") + "z-index:-251657216";
  line->FStyle = style;
  line->FStroked = ALine->FStroked ? vml::sttfT : vml::sttfF;
  if (ALine->FStroked) {
    line->FStrokecolor = VmlColor(ALine->FStrokeColor);
    line->FStrokeweight = Pt(ALine->FStrokeWeight);
  }
  static constexpr const char *dashes[] = {"",        "1 1",      "1 1",         "dash",
                                           "dashDot", "longDash", "longDashDot", "longDashDotDot"};
  static constexpr const char *styles[] = {"", "thinThin", "thickThin", "thinThick", "thickBetweenThin"};
  const auto dash = static_cast<size_t>(ALine->FLineDashStyle);
  const auto compound = static_cast<size_t>(ALine->FLineStyle);
  const char *dashText = dash < std::size(dashes) ? dashes[dash] : "";
  const char *styleText = compound < std::size(styles) ? styles[compound] : "";
  if (*dashText || *styleText) {
    if (!line->FV_EG_ShapeElements) line->FV_EG_ShapeElements = std::make_unique<vml::TEG_ShapeElements>(line->FOwner);
    vml::TCT_StrokeChild *stroke = line->FV_EG_ShapeElements->Create_V_Stroke();
    stroke->FDashstyle = dashText;
    stroke->FLinestyle = styleText;
  }
  line->FAlt = StringToUTF8(ALine->FTitle);
  if (!AInline) WriteVmlWrap(line, ALine);
}

void TKDNWriteDOCX::DoRectangle(TKDNGraphicRotate *ARect, TCT_R *AR, bool AInline) {
  if (DoKeptRead(ARect, AR, [&](TCT_R *AFallback) { DoRectangle(ARect, AFallback, AInline); })) return;
  // The frame of a picture that was not there: the picture again, linked to its address (with
  // the link one clicks to follow).
  if (!ARect->FSource.empty()) {
    DoPicture(ARect, nullptr, AR, !AInline && ARect->FWrap != agowInLine, ARect->FSource);
    return;
  }
  TCT_Picture *pict = NewInner(AR)->Create_Pict();
  if (!pict->FV_EG_Vml) pict->FV_EG_Vml = std::make_unique<vml::TEG_Vml>(pict->FOwner);
  // An oval and a rounded rectangle are written as their own elements, with the rectangle's place,
  // looks and text.
  const TKDNGraphicType kind = ARect->Type_();
  vml::TCT_ShapeStd *rect =
      pict->FV_EG_Vml->Add(kind == agtEllipse ? "v:oval" : kind == agtRoundRect ? "v:roundrect" : "v:rect");
  if (!rect) return;
  if (kind == agtRoundRect)
    static_cast<vml::TCT_RoundRect *>(rect)->FArcsize =
        StringToUTF8(static_cast<TKDNGraphicRoundRect *>(ARect)->StrArcSize());
  rect->FId = "_x0000_s" + std::to_string(FShapeId++);
  std::string style = AInline ? "width:" + Pt(ARect->FWidth) + ";height:" + Pt(ARect->FHeight)
                              : "position:absolute;margin-left:" + Pt(ARect->FPosLeft) +
                                    ";margin-top:" + Pt(ARect->FPosTop) + ";width:" + Pt(ARect->FWidth) +
                                    ";height:" + Pt(ARect->FHeight);
  if (ARect->FWrap == agowBehind) style += ";z-index:-251657216";
  rect->FStyle = style;
  rect->FStroked = ARect->FStroked ? vml::sttfT : vml::sttfF;
  if (ARect->FStroked) {
    rect->FStrokecolor = VmlColor(ARect->FStrokeColor);
    rect->FStrokeweight = Pt(ARect->FStrokeWeight);
  }
  rect->FFillcolor = VmlColor(ARect->FFillColor);
  // An outline alone (an empty frame) stays one: a reader fills a rectangle that does not say.
  if (!ARect->FFilled) rect->FFilled = vml::sttfF;
  // The title is the shape's alternative text (a picture that was not there keeps its words so).
  rect->FAlt = StringToUTF8(ARect->FTitle);
  if (!AInline) WriteVmlWrap(rect, ARect);
  // A rectangle that holds text keeps it (before: the text was lost on save).
  DoVmlTextBox(ARect->TextBox(), rect);
}

namespace {

// The watermark: a fixed text-path shape whose size, angle and colour do not follow the model.
constexpr const char *WatermarkFragment =
    "<v:shapetype id=\"_x0000_t136\" coordsize=\"21600,21600\" o:spt=\"136\" adj=\"10800\" "
    "path=\"m@7,l@8,m@5,21600l@6,21600e\"><v:formulas><v:f eqn=\"sum #0 0 10800\"/><v:f eqn=\"prod #0 2 1\"/>"
    "<v:f eqn=\"sum 21600 0 @1\"/><v:f eqn=\"sum 0 0 @2\"/><v:f eqn=\"sum 21600 0 @3\"/><v:f eqn=\"if @0 @3 0\"/>"
    "<v:f eqn=\"if @0 21600 @1\"/><v:f eqn=\"if @0 0 @2\"/><v:f eqn=\"if @0 @4 21600\"/><v:f eqn=\"mid @5 @6\"/>"
    "<v:f eqn=\"mid @8 @5\"/><v:f eqn=\"mid @7 @8\"/><v:f eqn=\"mid @6 @7\"/><v:f eqn=\"sum @6 0 @5\"/></v:formulas>"
    "<v:path textpathok=\"t\" o:connecttype=\"custom\" o:connectlocs=\"@9,0;@10,10800;@11,21600;@12,10800\" "
    "o:connectangles=\"270,180,90,0\"/>   <v:textpath on=\"t\" fitshape=\"t\"/>   <v:handles><v:h "
    "position=\"#0,bottomRight\" xrange=\"6629,14971\"/></v:handles>   <o:lock v:ext=\"edit\" text=\"t\" "
    "shapetype=\"t\"/></v:shapetype><v:shape id=\"PowerPlusWaterMarkObject86504829\" o:spid=\"_x0000_s2050\" "
    "type=\"#_x0000_t136\" style=\"position:absolute;margin-left:0;margin-top:0;width:491.9pt;height:147.55pt;"
    "rotation:315;z-index:-251654144;mso-position-horizontal:center;mso-position-horizontal-relative:margin;"
    "mso-position-vertical:center;mso-position-vertical-relative:margin\" o:allowincell=\"f\" "
    "fillcolor=\"silver\" stroked=\"f\"><v:fill opacity=\".5\"/><v:textpath style=\"font-family:&quot;Calibri&quot;;"
    "font-size:1pt\" string=\"__WATERMARK_TEXT__\"/><w10:wrap anchorx=\"margin\" anchory=\"margin\"/></v:shape>";

}  // namespace

namespace {

// A shape formula as the file writes it ("sum #0 0 10800"); the inverse of the model's parser.
std::string FormulaText(const TKDNShapeTypeFormula &AFormula) {
  static constexpr const char *ops[] = {"val",      "val",  "sum",      "prod",    "mid", "abs", "min",
                                        "max",      "if",   "mod",      "atan2",   "sin", "cos", "cosatan2",
                                        "sinatan2", "sqrt", "sumangle", "ellipse", "tan"};
  auto value = [](const TKDNShapeTypeVal &AVal) -> std::string {
    switch (AVal.Type_) {
      case asfvConstant:
        return std::to_string(AVal.Val);
      case asfvFormula:
        return "@" + std::to_string(AVal.Val);
      case asfvAdjustment:
        return "#" + std::to_string(AVal.Val);
      case asfvWidth:
        return "width";
      case asfvHeight:
        return "height";
      case asfvXCenter:
        return "xcenter";
      case asfvYCenter:
        return "ycenter";
      case asfvXLimo:
        return "xlimo";
      case asfvYLimo:
        return "ylimo";
      case asfvHasStroke:
        return "hasStroke";
      case asfvHasFill:
        return "hasFill";
      case asfvPixelLineWidth:
        return "pixelLineWidth";
      case asfvPixelWidth:
        return "pixelWidth";
      case asfvPixelHeight:
        return "pixelHeight";
      case asfvEmuWidth:
        return "emuWidth";
      case asfvEmuHeight:
        return "emuHeight";
      case asfvEmuWidth2:
        return "emuWidth2";
      case asfvEmuHeight2:
        return "emuHeight2";
      default:
        return "0";
    }
  };
  const int op = static_cast<int>(AFormula.Op);
  std::string text = ops[op >= 0 && op < 19 ? op : 0];
  // Operands the formula does not have are left off; one the model could not name reads 0.
  const TKDNShapeTypeVal *operands[] = {&AFormula.v, &AFormula.P1, &AFormula.P2};
  int count = 3;
  while (count > 1 && operands[count - 1]->Type_ == asfvUnknown) --count;
  for (int i = 0; i < count; ++i) {
    text += ' ';
    text += value(*operands[i]);
  }
  return text;
}

// A shape path as the file writes it ("m,l,21600r21600,l21600,xe"): each command's letters, then
// its coordinates separated by commas, a formula's as "@n".
std::string PathText(const TKDNGrShapePath *APath) {
  static constexpr const char *letters[] = {"",   "m",  "l",  "c",  "x",  "e",  "r",  "t",  "v",  "nf",
                                            "ns", "ae", "al", "at", "ar", "wa", "wr", "qx", "qy", "qb"};
  std::string text;
  if (!APath) return text;
  for (int i = 0; i < APath->Count(); ++i) {
    const TKDNGrShapePathItem *item = APath->GetItems(i);
    const int command = static_cast<int>(item->Command());
    if (command <= 0 || command >= 20) continue;
    text += letters[command];
    const TKDNGrShapePathCoords &coords = item->Coords();
    for (int c = 0; c < coords.Count(); ++c) {
      for (const TKDNGrShapePathCoordItem *v : {&coords.Items(c)->X(), &coords.Items(c)->Y()}) {
        if (c > 0 || v != &coords.Items(c)->X()) text += ',';
        if (v->IsFmla) text += '@';
        text += std::to_string(v->Val);
      }
    }
  }
  return text;
}

// A shape type declared as the file does: geometry, formulas, adjust values, text rectangle.
void FillVmlShapeType(vml::TCT_ShapeStd *AType, TKDNShapeType *AModel, bool ATextPath) {
  AType->FId = U8(AModel->Id());
  AType->FCoordsize = U8(AModel->CoordSize());
  AType->FPath = PathText(AModel->Path());
  if (AModel->Adjust() && AModel->Adjust()->Count() > 0) AType->FAdj = U8(AModel->Adjust()->AsString());
  AType->FFilled = AModel->Filled() ? vml::sttfT : vml::sttfF;
  if (!AType->FV_EG_ShapeElements) AType->FV_EG_ShapeElements = std::make_unique<vml::TEG_ShapeElements>(AType->FOwner);
  vml::TEG_ShapeElements *el = AType->FV_EG_ShapeElements.get();
  if (AModel->FormulaCount() > 0) {
    vml::TCT_FXsbList *list = el->Create_V_Formulas()->Create_V_FXsbList();
    for (int i = 0; i < AModel->FormulaCount(); ++i) list->Add()->FEqn = FormulaText(AModel->Formula(i));
  }
  vml::TCT_Path *path = el->Create_V_Path();
  if (AModel->ArrowsOk()) path->FArrowok = vml::sttfT;
  // WordArt: a type without these is read as a plain shape holding the words.
  if (ATextPath) {
    // The kind of WordArt is named by the type's number, which its id carries ("_x0000_t136").
    const std::string prefix = "_x0000_t";
    if (AType->FId.size() > prefix.size() && AType->FId.compare(0, prefix.size(), prefix) == 0 &&
        AType->FId.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
      AType->FO_Spt = AType->FId.substr(prefix.size());
    path->FTextpathok = vml::sttfT;
    vml::TCT_TextPath *text = el->Create_V_TextpathXsbList()->Add();
    text->FOn = vml::sttfT;
    text->FFitshape = vml::sttfT;
  }
}

}  // namespace

void TKDNWriteDOCX::DoShape(TKDNGraphicShape *AShape, TCT_R *AR, bool AInline) {
  if (DoKeptRead(AShape, AR, [&](TCT_R *AFallback) { DoShape(AShape, AFallback, AInline); })) return;
  TKDNGrTextBox *box = AShape->TextBox();
  auto *sub = box ? dynamic_cast<TKDNLogDocEditor *>(box->Owner()) : nullptr;
  TKDNShapeType *model = AShape->ShapeType();
  TKDNPicture *picture = AShape->Picture();
  if (picture && !EnsurePictureBytes(picture)) picture = nullptr;
  // A shape of the model's own text-box type, or none, is written with the file's text-box type.
  // A file's own text-box type (type 202, whose id names it) is written as the model's is: the
  // type a save declared, read back, stays the one it declares.
  const bool fileTextBoxType = model && model->Id() == u"_x0000_t202";
  const bool textBoxType = !model || model->Id() == KDN_TEXTBOX_SHAPETYPE_ID || model->Id().empty() || fileTextBoxType;
  if (textBoxType && !sub && !picture && (!model || model->Path()->Count() == 0)) return;
  // A picture-filled shape without text is an embedded object's picture; any other is a drawing.
  vml::TEG_Vml *items;
  if (picture && !sub) {
    TCT_Object *object = NewInner(AR)->Create_Object();
    if (!object->FV_EG_Vml) object->FV_EG_Vml = std::make_unique<vml::TEG_Vml>(object->FOwner);
    items = object->FV_EG_Vml.get();
  } else {
    TCT_Picture *pict = NewInner(AR)->Create_Pict();
    if (!pict->FV_EG_Vml) pict->FV_EG_Vml = std::make_unique<vml::TEG_Vml>(pict->FOwner);
    items = pict->FV_EG_Vml.get();
  }
  std::string typeRef;
  if (textBoxType && (!model || model->Id() == KDN_TEXTBOX_SHAPETYPE_ID || fileTextBoxType)) {
    if (!FShapeTypeWritten) {
      // The text-box shape type the shapes refer to, declared once per save.
      if (vml::TCT_ShapeStd *type = items->Add("v:shapetype")) {
        type->FId = "_x0000_t202";
        type->FCoordsize = "21600,21600";
        type->FO_Spt = "202";
        type->FPath = "m,l,21600r21600,l21600,xe";
        if (!type->FV_EG_ShapeElements)
          type->FV_EG_ShapeElements = std::make_unique<vml::TEG_ShapeElements>(type->FOwner);
        type->FV_EG_ShapeElements->Create_V_Stroke()->FJoinstyle = "miter";
        vml::TCT_Path *path = type->FV_EG_ShapeElements->Create_V_Path();
        path->FGradientshapeok = vml::sttfT;
        path->FO_Connecttype = "rect";
      }
      FShapeTypeWritten = true;
    }
    typeRef = "#_x0000_t202";
  } else if (!textBoxType) {
    // The model's shape type, declared before its first shape.
    const std::string id = U8(model->Id());
    if (std::find(FShapeTypeIds.begin(), FShapeTypeIds.end(), id) == FShapeTypeIds.end()) {
      if (vml::TCT_ShapeStd *type = items->Add("v:shapetype"))
        FillVmlShapeType(type, model, !AShape->FTextPath.empty());
      FShapeTypeIds.push_back(id);
    }
    typeRef = "#" + id;
  }
  vml::TCT_ShapeStd *shape = items->Add("v:shape");
  if (!shape) return;
  // A watermark is known to readers by its shape's name, with the shape's number beside it.
  const std::string number = std::to_string(FShapeId++);
  shape->FId = (AShape->FIsWatermark ? "PowerPlusWaterMarkObject" : "_x0000_s") + number;
  if (AShape->FIsWatermark) shape->FO_Spid = "_x0000_s" + number;
  if (!typeRef.empty()) {
    shape->FType = typeRef;
  } else {
    // A type without a name: its geometry goes on the shape.
    shape->FCoordsize = U8(model->CoordSize());
    shape->FPath = PathText(model->Path());
  }
  if (AShape->Adjust() && AShape->Adjust()->Count() > 0) shape->FAdj = U8(AShape->Adjust()->AsString());
  const auto &h = kVmlHorizRel;
  const auto &v = kVmlVertRel;
  // The position the file gave a shape the model places beside its paragraph or in the text.
  const TKDNGrObjFileAnchor *file = AInline ? nullptr : AShape->FileAnchor();
  const std::string horiz = h[std::min<int>(file ? file->HorizPosRel : AShape->FHorizPosRel, 7)];
  const std::string vert = v[std::min<int>(file ? file->VertPosRel : AShape->FVertPosRel, 7)];
  const bool around = AShape->FWrap == agow_ParaLeft || AShape->FWrap == agow_ParaRight;
  std::string style;
  if (!AInline) {
    double left = AShape->FPosLeft, top = AShape->FPosTop;
    if (AShape->FWrap == agow_ParaLeft) left = 0;
    if (AShape->FWrap == agow_ParaRight) left = FDoc->SEP()->GetClientWidth() - AShape->FWidth;
    if (file) left = file->PosLeft, top = file->PosTop;
    style = "position:absolute;margin-left:" + Pt(left) + ";margin-top:" + Pt(top) + ";";
  }
  style += "width:" + Pt(AShape->FWidth) + ";height:" + Pt(AShape->FHeight);
  if (!AInline) {
    // Behind the text is a negative stacking order, in front a positive one.
    int z = AShape->FZIndex;
    if ((AShape->FWrap == agowBehind || AShape->FIsWatermark) && z >= 0) z = -251657216;
    if (AShape->FWrap != agowBehind && !AShape->FIsWatermark && z < 0) z = 251659264;
    if (z != 0) style += ";z-index:" + std::to_string(z);
  }
  if (AShape->Angle() != 0)
    style += ";rotation:" + std::to_string(RoundHalfAway(-AShape->Angle() * 180 / 3.14159265358979));
  if (around) style += ";mso-wrap-style:square";
  static constexpr const char *hPos[] = {"absolute", "left", "center", "right", "inside", "outside"};
  static constexpr const char *vPos[] = {"absolute", "top", "center", "bottom", "inside", "outside"};
  const TKDNGrObjHorizPos hAlign = file ? file->HorizPos : AShape->FHorizPos;
  const TKDNGrObjVertPos vAlign = file ? file->VertPos : AShape->FVertPos;
  if (!AInline && (!around || file) && hAlign != agohpAbsolute)
    style += std::string(";mso-position-horizontal:") + hPos[std::min<int>(hAlign, 5)];
  style += ";mso-position-horizontal-relative:" + horiz;
  if (!AInline && vAlign != agovpAbsolute)
    style += std::string(";mso-position-vertical:") + vPos[std::min<int>(vAlign, 5)];
  style += ";mso-position-vertical-relative:" + vert;
  // The distances kept between the shape and the text around it.
  const std::pair<const char *, double> distances[] = {{"left", AShape->FOMargLeft},
                                                       {"top", AShape->FOMargTop},
                                                       {"right", AShape->FOMargRight},
                                                       {"bottom", AShape->FOMargBottom}};
  for (const auto &[side, value] : distances) style += std::string(";mso-wrap-distance-") + side + ":" + Pt(value);
  shape->FStyle = style;
  // WordArt: the text the shape draws along its path.
  if (!AShape->FTextPath.empty()) {
    if (!shape->FV_EG_ShapeElements)
      shape->FV_EG_ShapeElements = std::make_unique<vml::TEG_ShapeElements>(shape->FOwner);
    vml::TCT_TextPath *path = shape->FV_EG_ShapeElements->Create_V_TextpathXsbList()->Add();
    path->FOn = vml::sttfT;
    path->FFitshape = vml::sttfT;
    path->FString = U8(AShape->FTextPath);
  }
  shape->FStroked = AShape->FStroked ? vml::sttfT : vml::sttfF;
  if (AShape->FStroked) {
    shape->FStrokecolor = VmlColor(AShape->FStrokeColor);
    shape->FStrokeweight = Pt(AShape->FStrokeWeight);
  }
  shape->FFilled = AShape->FFilled ? vml::sttfT : vml::sttfF;
  if (AShape->FFilled) shape->FFillcolor = VmlColor(AShape->FFillColor);
  if (!shape->FV_EG_ShapeElements) shape->FV_EG_ShapeElements = std::make_unique<vml::TEG_ShapeElements>(shape->FOwner);
  if (picture) {
    vml::TCT_ImageData *image = shape->FV_EG_ShapeElements->Create_V_ImagedataXsbList()->Add();
    image->FR_Id = U8(FManager->WriteImage(picture));
    image->FO_Title = U8(picture->UserName());
  }
  if (!AInline) WriteVmlWrap(shape, AShape);
  DoVmlTextBox(box, shape);
}

void TKDNWriteDOCX::DoVmlTextBox(TKDNGrTextBox *ABox, vml::TCT_ShapeStd *AShape) {
  auto *sub = ABox ? dynamic_cast<TKDNLogDocEditor *>(ABox->Owner()) : nullptr;
  if (!sub) return;
  if (!AShape->FV_EG_ShapeElements)
    AShape->FV_EG_ShapeElements = std::make_unique<vml::TEG_ShapeElements>(AShape->FOwner);
  vml::TCT_Textbox *textbox = AShape->FV_EG_ShapeElements->Create_V_Textbox();
  if (ABox->FAutoFit) textbox->FStyle = "mso-fit-shape-to-text:t";
  // The distances of the text from the shape's edges, where they are not the format's defaults.
  if (ABox->FMargLeft != 7.2 || ABox->FMargTop != 3.6 || ABox->FMargRight != 7.2 || ABox->FMargBottom != 3.6)
    textbox->FInset = U8(ABox->GetMargsAsString());
  auto made = std::make_unique<TCT_TxbxContent>(AShape->FOwner);
  TCT_TxbxContent *content = made.get();
  textbox->FBox.FTxbxContent = std::move(made);
  TCT_BlockContentXsbList *blocks = content->Create_BlockContents();
  DoParas(sub->Paras(), blocks, 0, std::numeric_limits<int>::max());
  if (blocks->Count() == 0) NewP(blocks);
}

void TKDNWriteDOCX::DoInjectShape(TKDNGraphicShape *AShape, TCT_R *AR) {
  if (DoKeptRead(AShape, AR)) return;
  // The text goes into an attribute value: escaped, and carried as UTF-8.
  std::string text;
  TXsbWriteXML::AppendEscaped(text, U8(AShape->FTextPath), true);
  std::string fragment = WatermarkFragment;
  const std::string mark = "__WATERMARK_TEXT__";
  for (size_t p; (p = fragment.find(mark)) != std::string::npos;) fragment.replace(p, mark.size(), text);
  // The fragment is read as the picture of a small part of its own, which lives as long as the
  // writer, and the picture is moved into the run.
  std::string xml =
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
      "xmlns:w10=\"urn:schemas-microsoft-com:office:word\"><w:body><w:p><w:r><w:pict>" +
      fragment + "</w:pict></w:r></w:p></w:body></w:document>";
  auto part = std::make_unique<TDocxDocument>();
  TMemoryStream stream;
  stream.WriteBuffer(xml.data(), static_cast<Int64>(xml.size()));
  stream.SetPosition(0);
  part->LoadFromStream(&stream);
  TCT_Document *doc = part->GetDocument();
  if (!doc || !doc->FBody || !doc->FBody->FBlockContents || doc->FBody->FBlockContents->Count() == 0) return;
  TCT_P *p = doc->FBody->FBlockContents->GetItems(0)->FP.get();
  if (!p || !p->FEG_PContents || p->FEG_PContents->Count() == 0) return;
  TCT_R *r = p->FEG_PContents->GetItems(0)->FR.get();
  if (!r || !r->FContent || r->FContent->Count() == 0 || !r->FContent->GetItems(0)->FPict) return;
  NewInner(AR)->FPict.FPtr = std::move(r->FContent->GetItems(0)->FPict.FPtr);
  FFragments.push_back(std::move(part));
}

void TKDNWriteDOCX::DoComplexField(TKDNCharRunLinked *ARun, TCT_R *AR, TPContents *AContents) {
  auto *field = dynamic_cast<TKDNComplexField *>(ARun->GetFirst()->Field());
  TKDNCharRunLinkedPos pos = ARun->Position();
  auto props = [&](TCT_R *r) {
    if (ARun->CHPX() && ARun->CHPX()->Count() > 0) DoRPr(ARun->CHPX(), r->Create_RPr());
  };
  if (pos == acrlpMiddle || pos == acrlpLast) {
    NewInner(AR)->Create_FldChar()->FFldCharType = pos == acrlpMiddle ? stfctSeparate : stfctEnd;
    props(AR);
    return;
  }
  // A lone marker has no field character of its own: begin and end are written together, so
  // the field stays well formed.
  TCT_FldChar *begin = NewInner(AR)->Create_FldChar();
  begin->FFldCharType = stfctBegin;
  if (field && field->FLocked) begin->FFldLock = stooTrue;
  props(AR);
  if (field &&
      (field->Type_() == acftFormText || field->Type_() == acftFormCheckBox || field->Type_() == acftFormList)) {
    TCT_FFData *ff = begin->Create_FfData();
    // Off is said too, as the files say it (the model holds no "unsaid").
    SetOn(ff->Create_CalcOnExit(), field->CalcOnExit());
    if (field->Enabled()) SetOn(ff->Create_Enabled(), true);
    if (!field->EntryMacro().empty()) ff->Create_EntryMacro()->FVal = U8(field->EntryMacro());
    if (!field->ExitMacro().empty()) ff->Create_ExitMacro()->FVal = U8(field->ExitMacro());
    if (!field->HelpText().empty()) ff->Create_HelpText()->FVal = U8(field->HelpText());
    if (!field->StatusText().empty()) ff->Create_StatusText()->FVal = U8(field->StatusText());
    ff->Create_Name()->FVal = U8(field->Name());
    if (TKDNComplexFieldText *text = field->Data().Text(); text && field->Type_() == acftFormText) {
      TCT_FFTextInput *input = ff->Create_TextInput();
      if (!text->FDefault.empty()) input->Create_Default()->FVal = U8(text->FDefault);
      if (!text->FFormat.empty()) input->Create_Format()->FVal = U8(text->FFormat);
      if (text->FMaxLength > 0) input->Create_MaxLength()->FVal = text->FMaxLength;
      if (text->FTextType != acfttRegular) input->Create_Type()->FVal = static_cast<TST_FFTextType>(text->FTextType);
    } else if (TKDNComplexFieldCheckBox *box = field->Data().CheckBox(); box && field->Type_() == acftFormCheckBox) {
      TCT_FFCheckBox *check = ff->Create_CheckBox();
      if (box->FChecked) SetOn(check->Create_Checked(), true);
      if (box->FDefault) SetOn(check->Create_Default(), true);
      if (!check->FEG_FFCheckBoxSize) check->FEG_FFCheckBoxSize = std::make_unique<TEG_FFCheckBoxSize>(check->FOwner);
      TEG_FFCheckBoxSize *size = check->FEG_FFCheckBoxSize.get();
      if (box->FSize > 0) size->Create_Size()->FVal = RoundI(box->FSize * 2);
      if (box->FAutoSize) SetOn(size->Create_SizeAuto(), true);
    } else if (TKDNComplexFieldList *list = field->Data().List(); list && field->Type_() == acftFormList) {
      TCT_FFDDList *dd = ff->Create_DdList();
      if (list->FDefault >= 0) dd->Create_Default()->FVal = list->FDefault;
      if (list->FResult >= 0) dd->Create_Result()->FVal = list->FResult;
      TCT_StringXsbList *entries = dd->Create_ListEntryXsbList();
      for (int i = 0; i < list->FValues->Count(); ++i) entries->Add()->FVal = U8(list->FValues->Strings(i));
    }
  }
  // An instruction that holds fields is written as it was read while the field's instruction
  // is the one read.
  if (field && !field->FKeptInstrXml.empty() && field->InstrText() == field->FKeptInstrText) {
    bool written = false;
    for (size_t at = 0; const std::optional<TKeptElement> e = NextKeptElement(field->FKeptInstrXml, at);)
      if (e->Name == "w:r") {
        KeptInto(*e, NewR(AContents));
        written = true;
      }
    if (written) {
      if (pos == acrlpSingle) NewInner(NewR(AContents))->Create_FldChar()->FFldCharType = stfctEnd;
      return;
    }
  }
  TCT_R *instr = NewR(AContents);
  // The instruction of a deleted field is deleted text.
  TEG_RunInnerContent *inner = NewInner(instr);
  const bool deleted = ARun->Revision() && ARun->Revision()->FRevType == artDelete;
  SetText(deleted ? inner->Create_DelInstrText() : inner->Create_InstrText(),
          field ? U8(field->InstrText()) : std::string());
  props(instr);
  if (pos == acrlpSingle) {
    TCT_R *end = NewR(AContents);
    NewInner(end)->Create_FldChar()->FFldCharType = stfctEnd;
    props(end);
  }
}

bool TKDNWriteDOCX::DoKeptFieldForm(TKDNLogPara *APara, int AIndex, TPContents *AContents, int &ANext) {
  TKDNCharRun *run = APara->Items(AIndex);
  const TKDNSimpleField *field = static_cast<TKDNCharRunSimpleField *>(run)->SimpField();
  if (!field || !run->CHPX() || run->CHPX()->Find(kdciKeptXml) < 0) return false;
  const std::string kept = U8(run->CHPX()->GetAsString(kdciKeptXml));
  const std::string_view form = KeptSection(kept, KeptFieldMark);
  size_t at = 0;
  const std::optional<TKeptElement> stamp = NextKeptElement(form, at);
  if (!stamp || stamp->Name != "w:fldSimple" ||
      TagValue(stamp->Whole, "w:instr") != TXsbWriteXML::Escaped(U8(field->InstrText()), true) ||
      TagValue(stamp->Whole, "w:fldLock") != (field->Locked() ? "1" : "0"))
    return false;
  std::vector<TKeptElement> marks;
  bool separated = false;
  while (const std::optional<TKeptElement> e = NextKeptElement(form, at))
    if (e->Name == "w:r") {
      marks.push_back(*e);
      separated = separated || e->Whole.find("w:fldCharType=\"separate\"") != std::string_view::npos;
    }
  int next = AIndex;
  bool shown = false;
  for (; next < APara->Count(); ++next) {
    TKDNCharRun *r = APara->Items(next);
    if (r->Type_() != acrtSimpleField || static_cast<TKDNCharRunSimpleField *>(r)->SimpField() != field) break;
    shown = shown || !r->RawText().empty();
  }
  // A result where the field had none has no place in that form.
  if (marks.size() < 3 || (shown && !separated)) return false;
  for (size_t i = 0; i + 1 < marks.size(); ++i) KeptInto(marks[i], NewR(AContents));
  if (separated)
    for (int i = AIndex; i < next; ++i) DoCharRun(APara->Items(i), NewR(AContents));
  KeptInto(marks.back(), NewR(AContents));
  ANext = next;
  return true;
}

namespace {

// A border side the model holds: a line as the model has it, no line (nil, none) by its kind
// alone. No line is a value too: it hides the line the table, the row or a style draws there.
void DoHeldBorder(TKDNDocPropBorder *ABorder, TCT_Border *AElement) {
  if (ABorder->Assigned()) {
    DoBorder(ABorder, AElement);
    return;
  }
  AElement->FVal = static_cast<wml::TST_Border>(ABorder->FStyle);
  AElement->FSz = XSB_ABSENT_INT;
  AElement->FSpace = XSB_ABSENT_INT;
}

template <typename TBorders>
void DoSideBorders(TKDNDocPropBorder *ALeft, TKDNDocPropBorder *ATop, TKDNDocPropBorder *ARight,
                   TKDNDocPropBorder *ABottom, TBorders *AElement) {
  if (ALeft) DoHeldBorder(ALeft, AElement->Create_Left());
  if (ATop) DoHeldBorder(ATop, AElement->Create_Top());
  if (ARight) DoHeldBorder(ARight, AElement->Create_Right());
  if (ABottom) DoHeldBorder(ABottom, AElement->Create_Bottom());
}

void DoTableBorders(TKDNTableBorderProps *AProps, TCT_TblBorders *AElement) {
  TKDNDocPropBorders *b = AProps->FBorders.get();
  if (b) DoSideBorders(b->Left(), b->Top(), b->Right(), b->Bottom(), AElement);
  if (AProps->FBorderInsideH) DoHeldBorder(AProps->FBorderInsideH.get(), AElement->Create_InsideH());
  if (AProps->FBorderInsideV) DoHeldBorder(AProps->FBorderInsideV.get(), AElement->Create_InsideV());
}

void DoTAPX(TKDNTAPX *ATAPX, TCT_TblPrBase *ATblPr) {
  if (TKDNTableStyle *style = ATAPX->GetStyle()) ATblPr->Create_TblStyle()->FVal = U8(style->FId);
  // The table's own sides, lines or none; those of its style are the style's.
  auto side = [ATAPX](TKDNTapId AId, TKDNDocPropBorder *AShown) {
    return ATAPX->Find(AId) >= 0 ? AShown : nullptr;
  };
  TKDNDocPropBorder *sides[] = {side(kdtiBorderLeft, ATAPX->GetBorderLeft()),
                                side(kdtiBorderTop, ATAPX->GetBorderTop()),
                                side(kdtiBorderRight, ATAPX->GetBorderRight()),
                                side(kdtiBorderBottom, ATAPX->GetBorderBottom()),
                                side(kdtiBorderInsideHoriz, ATAPX->GetBorderInsideHoriz()),
                                side(kdtiBorderInsideVert, ATAPX->GetBorderInsideVert())};
  if (std::any_of(std::begin(sides), std::end(sides), [](TKDNDocPropBorder *ABorder) { return ABorder; })) {
    TCT_TblBorders *borders = ATblPr->Create_TblBorders();
    DoSideBorders(sides[0], sides[1], sides[2], sides[3], borders);
    if (sides[4]) DoHeldBorder(sides[4], borders->Create_InsideH());
    if (sides[5]) DoHeldBorder(sides[5], borders->Create_InsideV());
  }
  TCT_TblCellMar *mar = ATblPr->Create_TblCellMar();
  DoTblWidth(ATAPX->GetCellMargLeft(), mar->Create_Left());
  DoTblWidth(ATAPX->GetCellMargTop(), mar->Create_Top());
  DoTblWidth(ATAPX->GetCellMargRight(), mar->Create_Right());
  DoTblWidth(ATAPX->GetCellMargBottom(), mar->Create_Bottom());
  switch (ATAPX->GetWidthType()) {
    case atwtAuto:
      ATblPr->Create_TblW()->FType = sttwAuto;
      break;
    case atwtPercent: {
      // The model holds a percent width as a fraction of 1; the file counts fiftieths of a percent.
      TCT_TblWidth *w = ATblPr->Create_TblW();
      w->FType = sttwPct;
      w->FW = RoundI(ATAPX->GetWidth() * 5000);
      break;
    }
    case atwtPoints:
      DoTblWidth(ATAPX->GetWidth(), ATblPr->Create_TblW());
      break;
    default:
      break;
  }
  // A zero indent and a left alignment held are written too: they override a style's.
  if (ATAPX->Find(kdtiIndent) >= 0) DoTblWidth(ATAPX->GetIndent(), ATblPr->Create_TblInd());
  switch (ATAPX->GetAlignment()) {
    case kdptaLeft:
      if (ATAPX->Find(kdtiAlignment) >= 0) ATblPr->Create_Jc()->FVal = stjLeft;
      break;
    case kdptaCenter:
      ATblPr->Create_Jc()->FVal = stjCenter;
      break;
    case kdptaRight:
      ATblPr->Create_Jc()->FVal = stjRight;
      break;
    case kdptaJustify:
      ATblPr->Create_Jc()->FVal = stjBoth;
      break;
    default:
      break;
  }
  if (TTAPXFloating *fl = ATAPX->FFloating.get()) {
    TCT_TblPPr *p = ATblPr->Create_TblpPr();
    p->FLeftFromText = fl->FLeftFromText;
    p->FRightFromText = fl->FRightFromText;
    p->FTopFromText = fl->FTopFromText;
    p->FBottomFromText = fl->FBottomFromText;
    if (fl->FVertAnchor != KDN_TBLP_NOT_SET) p->FVertAnchor = static_cast<TST_VAnchor>(fl->FVertAnchor);
    if (fl->FHorzAnchor != KDN_TBLP_NOT_SET) p->FHorzAnchor = static_cast<TST_HAnchor>(fl->FHorzAnchor);
    if (fl->FTblpXSpec != KDN_TBLP_NOT_SET) p->FTblpXSpec = static_cast<TST_XAlign>(fl->FTblpXSpec);
    p->FTblpX = fl->FTblpX;
    if (fl->FTblpYSpec != KDN_TBLP_NOT_SET) p->FTblpYSpec = static_cast<TST_YAlign>(fl->FTblpYSpec);
    p->FTblpY = fl->FTblpY;
  }
  if (ATAPX->FLook != KDN_TBLLOOK_NOT_SET) {
    // The value and the named attributes alike: readers that read the value alone would take
    // the look of none given.
    TCT_TblLook *look = ATblPr->Create_TblLook();
    look->FVal = ATAPX->FLook & 0xFFFF;
    auto on = [&](int32_t ABit) { return (ATAPX->FLook & ABit) != 0 ? stoo1 : stoo0; };
    look->FFirstRow = on(0x0020);
    look->FLastRow = on(0x0040);
    look->FFirstColumn = on(0x0080);
    look->FLastColumn = on(0x0100);
    look->FNoHBand = on(0x0200);
    look->FNoVBand = on(0x0400);
  }
  if (!ATAPX->FCaption.empty()) ATblPr->Create_TblCaption()->FVal = U8(ATAPX->FCaption);
}

// A cell's properties: its sides and its borders between and across the cells, the lines; with
// ANoLines also the sides of no line it holds (a style's go back as its reader kept them).
void DoCellPropsOf(TKDNTableCellProps *AProps, TCT_TcPr *ATcPr, bool ANoLines) {
  TKDNDocPropBorders *b = AProps->FBorders.get();
  auto held = [ANoLines](TKDNDocPropBorder *ABorder) {
    return ABorder && (ANoLines || ABorder->Assigned()) ? ABorder : nullptr;
  };
  TKDNDocPropBorder *sides[] = {held(b ? b->Left() : nullptr),      held(b ? b->Top() : nullptr),
                                held(b ? b->Right() : nullptr),     held(b ? b->Bottom() : nullptr),
                                held(AProps->FBorderInsideH.get()), held(AProps->FBorderInsideV.get()),
                                held(AProps->FBorderTl2br.get()),   held(AProps->FBorderTr2bl.get())};
  if (std::any_of(std::begin(sides), std::end(sides), [](TKDNDocPropBorder *ABorder) { return ABorder; })) {
    TCT_TcBorders *borders = ATcPr->Create_TcBorders();
    DoSideBorders(sides[0], sides[1], sides[2], sides[3], borders);
    if (sides[4]) DoHeldBorder(sides[4], borders->Create_InsideH());
    if (sides[5]) DoHeldBorder(sides[5], borders->Create_InsideV());
    if (sides[6]) DoHeldBorder(sides[6], borders->Create_Tl2br());
    if (sides[7]) DoHeldBorder(sides[7], borders->Create_Tr2bl());
  }
  if (AProps->FFillColor != NoColor) {
    TCT_Shd *shd = ATcPr->Create_Shd();
    shd->FVal = stsClear;
    SetColor(AProps->FFillColor, shd->FFill);
    // Shading kept whole (of a pattern the model does not hold) goes back as read while the cell
    // keeps the fill it gave.
    if (KeptWholeSameFill(AProps->FKeptXml, shd)) ATcPr->FShd.reset();
  }
  if (AProps->FMargLeftSet || AProps->FMargTopSet || AProps->FMargRightSet || AProps->FMargBottomSet) {
    TCT_TcMar *mar = ATcPr->Create_TcMar();
    if (AProps->FMargLeftSet) DoTblWidth(AProps->FMargLeft, mar->Create_Left());
    if (AProps->FMargTopSet) DoTblWidth(AProps->FMargTop, mar->Create_Top());
    if (AProps->FMargRightSet) DoTblWidth(AProps->FMargRight, mar->Create_Right());
    if (AProps->FMargBottomSet) DoTblWidth(AProps->FMargBottom, mar->Create_Bottom());
  }
  if (AProps->FWidthType != atwtNone) DoWidth(AProps->FWidth, AProps->FWidthType, ATcPr->Create_TcW());
}

void DoCellProps(TKDNTableCellProps *AProps, TCT_TcPr *ATcPr) {
  DoCellPropsOf(AProps, ATcPr, false);
}

// The grid columns a row skips (before its first cell, after its last), or 0.
int SkippedBefore(const TKDNTableRow *ARow) {
  return ARow->FProps ? std::max(0, ARow->FProps->FGridBefore) : 0;
}

int SkippedAfter(const TKDNTableRow *ARow) {
  return ARow->FProps ? std::max(0, ARow->FProps->FGridAfter) : 0;
}

// Whether the row holds a side of its own, a line or none.
bool HasRowBorders(const TKDNTableRowProps *AProps) {
  const TKDNDocPropBorders *b = AProps->FBorders.get();
  return (b && (b->Left() || b->Top() || b->Right() || b->Bottom())) || AProps->FBorderInsideH ||
         AProps->FBorderInsideV;
}

// The grid read with the table still serves while it has the table's columns and every cell with
// a width in points (automatic ones whose width is known among them) is as wide as the columns it
// spans, within a point; editing the columns or their widths gives a grid made from the cells.
bool GridFits(TKDNTable *ATable, int AColumns) {
  if (!ATable->TAPX()) return false;
  const std::vector<double> &grid = ATable->TAPX()->FGrid;
  if (grid.empty() || grid.size() != static_cast<size_t>(AColumns)) return false;
  if (std::any_of(grid.begin(), grid.end(), [](double w) { return w <= 0; })) return false;
  for (int i = 0; i < ATable->Rows()->Count(); ++i) {
    TKDNTableRow *row = ATable->Rows()->Items(i);
    size_t col = static_cast<size_t>(SkippedBefore(row));
    for (int j = 0; j < row->Count(); ++j) {
      const size_t span = static_cast<size_t>(std::max(1, row->Cells(j)->FGridSpan));
      if (col + span > grid.size()) return false;
      const TKDNTableCellProps *p = row->Cells(j)->Props();
      if (p && p->FWidth > 0 && (p->FWidthType == atwtPoints || p->FWidthType == atwtAuto)) {
        double sum = 0;
        for (size_t k = col; k < col + span; ++k) sum += grid[k];
        if (std::fabs(sum - p->FWidth) > 1) return false;
      }
      col += span;
    }
  }
  return true;
}

std::string CnfText(Word AValue) {
  return U8(IntToBinStr(AValue, 12));
}

}  // namespace

namespace {

// The lists that rows (cells) go into, inside the content controls around them: the controls a row
// shares with the row before stay open, the others close, and those it adds open inside.
template <typename TList>
class TTableControls {
 public:
  explicit TTableControls(TList *AList) : FBase(AList) {}

  // AOpen(list, properties) adds a control to the list and gives the list inside it.
  template <typename TOpen>
  TList *ListFor(const std::vector<TDocxTableControl> &AControls, const TOpen &AOpen) {
    size_t same = 0;
    while (same < FOpen.size() && same < AControls.size() && FOpen[same].first == AControls[same].Serial) ++same;
    FOpen.resize(same);
    for (size_t i = same; i < AControls.size(); ++i)
      FOpen.emplace_back(AControls[i].Serial, AOpen(FOpen.empty() ? FBase : FOpen.back().second, AControls[i].Props));
    return FOpen.empty() ? FBase : FOpen.back().second;
  }

 private:
  TList *FBase;
  std::vector<std::pair<int, TList *>> FOpen;
};

}  // namespace

void TKDNWriteDOCX::DoTable(TKDNTable *ATable, TCT_Tbl *ATbl) {
  TCT_TblPrBase *tblPr = ATbl->Create_TblPr();
  if (ATable->TAPX()) DoTAPX(ATable->TAPX(), tblPr);
  // What the model does not hold of the table, its rows and cells goes back out as read, beside
  // the writer's own elements.
  if (ATable->TAPX() && !ATable->TAPX()->FKeptXml.empty()) tblPr->MergeKept(ATable->TAPX()->FKeptXml);
  // The grid has the columns of the row with the most: readers that size tables by it (and the
  // schema's consumers that require it) get one column a grid cell.
  TCT_TblGridColXsbList *grid = ATbl->Create_TblGrid()->Create_GridColXsbList();
  TKDNTableRow *widest = nullptr;
  int columns = 0;
  for (int i = 0; i < ATable->Rows()->Count(); ++i) {
    TKDNTableRow *row = ATable->Rows()->Items(i);
    int n = SkippedBefore(row) + SkippedAfter(row);
    for (int j = 0; j < row->Count(); ++j) n += std::max(1, row->Cells(j)->FGridSpan);
    if (n > columns) {
      columns = n;
      widest = row;
    }
  }
  // Grid column edges, in points from the table's start, from the cells' own widths: points as
  // they are, percents of the table's width, an automatic cell's width where the model knows it.
  // Each row fixes the edge after every cell while the cells before it all have widths; the widest
  // row comes first, the others fix edges still open (so cells spanning other columns in other
  // rows give those columns their widths). Widths in points go first: a percent depends on a table
  // width that is only estimated here. Open edges share what lies between fixed ones.
  // (Laid-out widths are not asked: a document that was never laid out has none.)
  const double client = FDoc->SEP()->GetClientWidth();
  double total = client;
  if (TKDNTAPX *tapx = ATable->TAPX()) {
    if (tapx->GetWidthType() == atwtPercent && tapx->GetWidth() > 0) total = client * tapx->GetWidth();
    if (tapx->GetWidthType() == atwtPoints && tapx->GetWidth() > 0) total = tapx->GetWidth();
  }
  auto widthOf = [&](const TKDNTableCell *ACell, bool APercent) {
    const TKDNTableCellProps *p = ACell->Props();
    if (!p || p->FWidth <= 0) return 0.0;
    if (p->FWidthType == atwtPoints || p->FWidthType == atwtAuto) return p->FWidth;
    if (p->FWidthType == atwtPercent && APercent) return total * p->FWidth;
    return 0.0;
  };
  const size_t edgeCount = static_cast<size_t>(columns) + 1;
  std::vector<double> edges(edgeCount, -1);
  edges[0] = 0;
  auto fixEdges = [&](const TKDNTableRow *ARow, bool APercent) {
    // A row that skips columns starts at the edge after them: known already, or from the width
    // the row states for them.
    size_t k = static_cast<size_t>(SkippedBefore(ARow));
    if (k >= edgeCount) return;
    const TKDNTableRowProps *props = ARow->FProps.get();
    if (k > 0 && edges[k] < 0 && props && props->FWBeforeType == atwtPoints && props->FWBefore > 0)
      edges[k] = props->FWBefore;
    if (edges[k] < 0) return;
    double x = edges[k];
    for (int j = 0; j < ARow->Count(); ++j) {
      const double w = widthOf(ARow->Cells(j), APercent);
      k += static_cast<size_t>(std::max(1, ARow->Cells(j)->FGridSpan));
      if (w <= 0 || k >= edgeCount) return;
      x += w;
      if (edges[k] < 0) edges[k] = x;
    }
  };
  for (bool percent : {false, true}) {
    if (widest) fixEdges(widest, percent);
    for (int i = 0; i < ATable->Rows()->Count(); ++i)
      if (ATable->Rows()->Items(i) != widest) fixEdges(ATable->Rows()->Items(i), percent);
  }
  // An edge not beyond the fixed one before it is open again; columns left without a width get
  // at least a point each, so that no grid column is empty.
  size_t lastFixed = 0;
  for (size_t k = 1; k < edgeCount; ++k) {
    if (edges[k] <= edges[lastFixed]) edges[k] = -1;
    if (edges[k] >= 0) lastFixed = k;
  }
  if (edges[edgeCount - 1] < 0)
    edges[edgeCount - 1] = std::max(total, edges[lastFixed] + static_cast<double>(edgeCount - 1 - lastFixed));
  for (size_t k = 1, from = 0; k < edgeCount; ++k) {
    if (edges[k] < 0) continue;
    for (size_t m = from + 1; m < k; ++m)
      edges[m] = edges[from] + (edges[k] - edges[from]) * static_cast<double>(m - from) / static_cast<double>(k - from);
    from = k;
  }
  if (GridFits(ATable, columns)) {
    for (double width : ATable->TAPX()->FGrid) grid->Add()->FW = std::max(1, Twips(width));
  } else {
    for (size_t k = 0; k + 1 < edgeCount; ++k) grid->Add()->FW = std::max(1, Twips(edges[k + 1]) - Twips(edges[k]));
  }
  // Rows and cells go inside the content controls their cells' items carry for them again.
  auto controlsOf = [](TKDNTableCell *ACell, bool ARow) {
    std::vector<TDocxTableControl> controls;
    TKDNLogParas *paras = ACell ? ACell->Paras() : nullptr;
    if (paras && paras->Count() > 0)
      if (const TKDNContentControl *control = paras->Items(0)->FContentControl.get())
        for (TDocxTableControl &each : DocxTableControls(control->Props, nullptr))
          if (each.Row == ARow) controls.push_back(std::move(each));
    return controls;
  };
  TTableControls<TCT_RowContentXsbList> rows(ATbl->Create_Rows());
  auto openRows = [&](TCT_RowContentXsbList *AList, const std::string &AProps) {
    TCT_SdtRow *sdt = AList->Add()->Create_Sdt();
    KeptControl(AProps, sdt);
    return sdt->Create_SdtContent()->Create_Rows();
  };
  auto openCells = [&](TCT_CellContentXsbList *AList, const std::string &AProps) {
    TCT_SdtCell *sdt = AList->Add()->Create_Sdt();
    KeptControl(AProps, sdt);
    return sdt->Create_SdtContent()->Create_Cells();
  };
  for (int i = 0; i < ATable->Rows()->Count(); ++i) {
    TKDNTableRow *row = ATable->Rows()->Items(i);
    TCT_Row *tr =
        rows.ListFor(controlsOf(row->Count() > 0 ? row->Cells(0) : nullptr, true), openRows)->Add()->Create_Tr();
    if (row->FProps && HasRowBorders(row->FProps.get()))
      DoTableBorders(row->FProps.get(), tr->Create_TblPrEx()->Create_TblBorders());
    // The row's kept properties, and after them its kept exceptions to the table's.
    std::string_view kept = row->FKeptXml;
    if (const size_t mark = kept.find(KeptRowExceptionsMark); mark != std::string_view::npos) {
      (tr->FTblPrEx ? tr->FTblPrEx.get() : tr->Create_TblPrEx())
          ->MergeKept(kept.substr(mark + KeptRowExceptionsMark.size()));
      kept = kept.substr(0, mark);
    }
    if (row->FAHeight > 0 || row->FCnfStyle != 0 || row->FHeader || row->FCantSplit || SkippedBefore(row) > 0 ||
        SkippedAfter(row) > 0 || !kept.empty() || row->Revision()) {
      TCT_TrPr *trPr = tr->Create_TrPr();
      if (const TKDNTableRowProps *props = row->FProps.get()) {
        if (props->FGridBefore > 0) trPr->Create_GridBefore()->FVal = props->FGridBefore;
        if (props->FGridAfter > 0) trPr->Create_GridAfter()->FVal = props->FGridAfter;
        if (props->FGridBefore > 0 && props->FWBeforeType != atwtNone)
          DoWidth(props->FWBefore, props->FWBeforeType, trPr->Create_WBefore());
        if (props->FGridAfter > 0 && props->FWAfterType != atwtNone)
          DoWidth(props->FWAfter, props->FWAfterType, trPr->Create_WAfter());
      }
      if (row->FAHeight > 0) {
        TCT_Height *height = trPr->Create_TrHeight();
        height->FVal = Twips(row->FAHeight);
        if (row->FExactHeight) height->FHRule = sthrExact;
      }
      if (row->FCnfStyle != 0) trPr->Create_CnfStyle()->FVal = CnfText(row->FCnfStyle);
      if (row->FHeader) SetOn(trPr->Create_TblHeader(), true);
      if (row->FCantSplit && !trPr->FCantSplit) SetOn(trPr->Create_CantSplit(), true);
      // The row's own tracked change, with the number a file gave it (as a save gave it back when
      // it was kept as read); one made here is numbered as every change of the save is.
      if (const TKDNRevisionData *rev = row->Revision()) {
        TCT_TrackChange *change = nullptr;
        if (rev->FRevType == artInsert && !trPr->FIns)
          change = trPr->Create_Ins();
        else if (rev->FRevType == artDelete && !trPr->FDel)
          change = trPr->Create_Del();
        if (change) {
          change->FId = rev->FId >= 0 ? rev->FId : FRevisionId++;
          change->FAuthor = U8(rev->FAuthor);
          change->FDate = rev->FDate;
        }
      }
      if (!kept.empty()) trPr->MergeKept(kept);
    }
    TTableControls<TCT_CellContentXsbList> cells(tr->Create_Cells());
    int count = row->Count();
    for (int j = 0; j < count; ++j) {
      TKDNTableCell *cell = row->Cells(j);
      TCT_Tc *tc = cells.ListFor(controlsOf(cell, false), openCells)->Add()->Create_Tc();
      TCT_TcPr *tcPr = tc->Create_TcPr();
      if (const uint8_t direction = cell->FProps ? cell->FProps->FTextDirection : 0; direction && !tcPr->FTextDirection)
        tcPr->Create_TextDirection()->FVal = direction == 1 ? sttdTbRl : sttdBtLr;
      switch (cell->FAlignVert) {
        case atcavCenter:
          tcPr->Create_VAlign()->FVal = stvjCenter;
          break;
        case atcavBottom:
          tcPr->Create_VAlign()->FVal = stvjBottom;
          break;
        case atcavBoth:
          tcPr->Create_VAlign()->FVal = stvjBoth;
          break;
        default:
          break;
      }
      if (cell->FGridSpan > 1) tcPr->Create_GridSpan()->FVal = cell->FGridSpan;
      if (cell->FProps) DoCellPropsOf(cell->FProps.get(), tcPr, true);
      if (cell->FFlags.Contains(atcfMergedRoot))
        tcPr->Create_VMerge()->FVal = stmRestart;
      else if (cell->FFlags.Contains(atcfMerged))
        tcPr->Create_VMerge()->FVal = stmContinue;
      if (cell->FCnfStyle != 0) tcPr->Create_CnfStyle()->FVal = CnfText(cell->FCnfStyle);
      if (cell->FProps) MergeCellKept(cell->FProps.get(), tcPr);
      TCT_BlockContentXsbList *blocks = tc->Create_BlockContents();
      DoParas(cell->Paras(), blocks, 0, std::numeric_limits<int>::max());
      // A cell must end with a paragraph, also when its last block is a nested table.
      if (blocks->Count() == 0 || !blocks->GetItems(blocks->Count() - 1)->FP) NewP(blocks);
      if (!row->FPermission) continue;
      // Editing permissions of the row's editable cells: starts in the first cell, ends in the
      // last; a single-cell row gets both in its only cell, so no range is left open.
      TCT_P *first = nullptr;
      for (int b = 0; b < blocks->Count() && !first; ++b) first = blocks->GetItems(b)->FP.get();
      TEG_PContentXsbList *marks = Contents(first);
      if (j == 0) {
        for (int k = 0; k < count; ++k) {
          TKDNTableCell *c = row->Cells(k);
          if (c->FReadOnly) continue;
          c->FPermId = ++FPermissionId;
          TCT_PermStart *start = marks->Add()->Create_PermStart();
          start->FColFirst = start->FColLast = k;
          start->FId = std::to_string(FPermissionId);
        }
      }
      if (j == count - 1) {
        for (int k = 0; k < count; ++k) {
          TKDNTableCell *c = row->Cells(k);
          if (!c->FReadOnly) marks->Add()->Create_PermEnd()->FId = std::to_string(c->FPermId);
        }
      }
    }
  }
}

}  // namespace kdn
