#include "docx/KDNDocxManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "docx/KDNDocxTemplates.h"
#include "docx/KDNDocxWmlParts.h"
#include "docx/KDNReadWriteOPC5.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNMemoryBudget.h"
#include "foundation/KDNReadWriteZIP5.h"
#include "foundation/KDNZip5.h"
#include "foundation/xsbKDNCommon.h"
#include "foundation/xsbKDNPSimpleDOM.h"
#include "foundation/xsbKDNPUtils.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "rtl/DateUtils.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"
#include "schema/wordprocessingml/xsbKDNDOCX.h"

namespace kdn {

namespace {

// The namespaces a new main document declares, in this order.
constexpr std::pair<std::string_view, std::string_view> DocumentNamespaces[] = {
    {"xmlns:ve", "http://schemas.openxmlformats.org/markup-compatibility/2006"},
    {"xmlns:o", "urn:schemas-microsoft-com:office:office"},
    {"xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
    {"xmlns:m", "http://schemas.openxmlformats.org/officeDocument/2006/math"},
    {"xmlns:v", "urn:schemas-microsoft-com:vml"},
    {"xmlns:wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
    {"xmlns:w10", "urn:schemas-microsoft-com:office:word"},
    {"xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
    {"xmlns:wne", "http://schemas.microsoft.com/office/word/2006/wordml"},
};

// The file name part of a target.
String FileNameOf(const String &ATarget) {
  size_t p = ATarget.rfind(u'/');
  return p == String::npos ? ATarget : ATarget.substr(p + 1);
}

// An on/off element is on unless its w:val says off.
bool IsOn(const TXsbDOMNode *ANode, const char *AAttribute = "w:val", bool AAbsent = true) {
  const TXsbDOMAttribute *val = ANode->Attributes().Find(AAttribute);
  if (!val) return AAbsent;
  std::string v = val->Value();
  for (char &c : v)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return v != "0" && v != "false" && v != "off";
}

TKDNDOPProtectionEditing EditingOf(const std::string &AEdit, TKDNDOPProtectionEditing ACurrent) {
  // No editing restriction named (formatting restricted alone) is none: the editing stays as free
  // as it was.
  if (AEdit.empty() || AEdit == "none") return ACurrent;
  if (AEdit == "comments") return adpeComments;
  if (AEdit == "forms") return adpeForms;
  if (AEdit == "trackedChanges" || AEdit == "trackChanges") return adpeTrackChanges;
  return adpeReadOnly;
}

// The settings in the order of their schema, up to the last the model writes itself: where the
// model's own settings (mirrored margins, tracking, protection, the default tab stop, automatic
// hyphenation, even and odd headers, the notes' numbering) go among those read.
constexpr std::string_view SettingsOrder[] = {
    "w:writeProtection", "w:view", "w:zoom", "w:removePersonalInformation", "w:removeDateAndTime",
    "w:doNotDisplayPageBoundaries", "w:displayBackgroundShape", "w:printPostScriptOverText",
    "w:printFractionalCharacterWidth", "w:printFormsData", "w:embedTrueTypeFonts", "w:embedSystemFonts",
    "w:saveSubsetFonts", "w:saveFormsData", "w:mirrorMargins", "w:alignBordersAndEdges", "w:bordersDoNotSurroundHeader",
    "w:bordersDoNotSurroundFooter", "w:gutterAtTop", "w:hideSpellingErrors", "w:hideGrammaticalErrors",
    "w:activeWritingStyle", "w:proofState", "w:formsDesign", "w:attachedTemplate", "w:linkStyles",
    "w:stylePaneFormatFilter", "w:stylePaneSortMethod", "w:documentType", "w:mailMerge", "w:revisionView",
    "w:trackRevisions", "w:doNotTrackMoves", "w:doNotTrackFormatting", "w:documentProtection", "w:autoFormatOverride",
    "w:styleLockTheme", "w:styleLockQFSet", "w:defaultTabStop", "w:autoHyphenation", "w:consecutiveHyphenLimit",
    "w:hyphenationZone", "w:doNotHyphenateCaps", "w:showEnvelope", "w:summaryLength", "w:clickAndTypeStyle",
    "w:defaultTableStyle", "w:evenAndOddHeaders", "w:bookFoldRevPrinting", "w:bookFoldPrinting",
    "w:bookFoldPrintingSheets", "w:drawingGridHorizontalSpacing", "w:drawingGridVerticalSpacing",
    "w:displayHorizontalDrawingGridEvery", "w:displayVerticalDrawingGridEvery", "w:doNotUseMarginsForDrawingGridOrigin",
    "w:drawingGridHorizontalOrigin", "w:drawingGridVerticalOrigin", "w:doNotShadeFormData", "w:noPunctuationKerning",
    "w:characterSpacingControl", "w:printTwoOnOne", "w:strictFirstAndLastChars", "w:noLineBreaksAfter",
    "w:noLineBreaksBefore", "w:savePreviewPicture", "w:doNotValidateAgainstSchema", "w:saveInvalidXml",
    "w:ignoreMixedContent", "w:alwaysShowPlaceholderText", "w:doNotDemarcateInvalidXml", "w:saveXmlDataOnly",
    "w:useXSLTWhenSaving", "w:saveThroughXslt", "w:showXMLTags", "w:alwaysMergeEmptyNamespace", "w:updateFields",
    "w:hdrShapeDefaults", "w:footnotePr", "w:endnotePr"};

// The settings that stand before AName.
std::vector<std::string_view> SettingsBefore(std::string_view AName) {
  std::vector<std::string_view> names;
  for (std::string_view name : SettingsOrder) {
    if (name == AName) break;
    names.push_back(name);
  }
  return names;
}

// Puts the last child of AParent right after the last of ABefore that AParent has, so that
// the settings keep the order of their schema; at the start when none is there.
template <typename TNames = std::initializer_list<std::string_view>>
void PlaceAfter(TXsbDOMNode *AParent, const TNames &ABefore) {
  int from = AParent->Count() - 1, to = 0;
  for (int i = 0; i < from; ++i)
    for (std::string_view name : ABefore)
      if (AParent->Items(i)->QName() == name) to = i + 1;
  if (to < from) AParent->FChilds.Move(from, to);
}

// A value written into a part of the package (a document property, a setting) is copied several
// times on the way (its UTF-8, the part's XML text as it grows, the archive's buffers): a long one
// asks the budget first.
std::string Utf8(const String &S) {
  KDNBudgetReserveLarge(static_cast<int64_t>(S.size()) * 6);
  return StringToUTF8(S);
}

// The theme part is the same in every package: its template is parsed and written once.
const std::string &ThemePart() {
  static const std::string part = [] {
    TXsbSimpleDOM theme;
    theme.LoadFromString(DocxTemplateTheme());
    TMemoryStream m;
    theme.SaveToStream(&m);
    return std::string(reinterpret_cast<const char *>(m.Memory()), static_cast<size_t>(m.Size()));
  }();
  return part;
}

// ... and deflated once for each way an archive deflates its entries.
TPruvPrepacked &ThemePacked() {
  static TPruvPrepacked packed(ThemePart());
  return packed;
}

// Calls AOnValue(name start, value start, value length) for each attribute of the XML text AXml
// (tags only, not text or comments) whose name has one of APrefixes ("r:" and the like).
template <typename F>
void ForEachPrefixedAttribute(const std::string &AXml, const std::vector<std::string> &APrefixes, F AOnValue) {
  size_t i = 0;
  const size_t n = AXml.size();
  while ((i = AXml.find('<', i)) != std::string::npos) {
    if (AXml.compare(i, 4, "<!--") == 0) {
      i = AXml.find("-->", i);
      if (i == std::string::npos) return;
      continue;
    }
    ++i;
    while (i < n && AXml[i] != '>') {
      const char c = AXml[i];
      if (c == '"' || c == '\'') {
        const size_t close = AXml.find(c, i + 1);
        if (close == std::string::npos) return;
        i = close + 1;
        continue;
      }
      const bool startsName = (c == ' ' || c == '\t' || c == '\n' || c == '\r') && i + 1 < n;
      ++i;
      if (!startsName) continue;
      for (const std::string &prefix : APrefixes) {
        if (AXml.compare(i, prefix.size(), prefix) != 0) continue;
        size_t eq = i + prefix.size();
        while (eq < n && AXml[eq] != '=' && AXml[eq] != '>' && AXml[eq] != ' ') ++eq;
        size_t q = eq + 1;
        while (q < n && (AXml[q] == ' ' || AXml[q] == '\t')) ++q;
        if (eq >= n || AXml[eq] != '=' || q >= n || (AXml[q] != '"' && AXml[q] != '\'')) break;
        const size_t close = AXml.find(AXml[q], q + 1);
        if (close == std::string::npos) return;
        AOnValue(q + 1, close - q - 1);
        i = close + 1;
        break;
      }
    }
  }
}

// The prefixes (with their ':') that AText declares for the relationships namespace.
void RelationshipPrefixes(const std::string &AText, std::vector<std::string> &APrefixes) {
  static constexpr std::string_view kNames[] = {"http://schemas.openxmlformats.org/officeDocument/2006/relationships",
                                                "http://purl.oclc.org/ooxml/officeDocument/relationships"};
  for (size_t at = AText.find("xmlns:"); at != std::string::npos; at = AText.find("xmlns:", at + 6)) {
    const size_t eq = AText.find('=', at);
    if (eq == std::string::npos || eq + 1 >= AText.size()) return;
    const char quote = AText[eq + 1];
    const size_t close = AText.find(quote, eq + 2);
    if (close == std::string::npos) return;
    const std::string_view value(AText.data() + eq + 2, close - eq - 2);
    for (std::string_view name : kNames)
      if (value == name) {
        std::string prefix = AText.substr(at + 6, eq - at - 6) + ":";
        if (std::find(APrefixes.begin(), APrefixes.end(), prefix) == APrefixes.end()) APrefixes.push_back(prefix);
      }
  }
}

std::vector<std::string> KeptRelationshipPrefixes(const std::string &AXml, const std::string &ANamespaces) {
  std::vector<std::string> prefixes;
  RelationshipPrefixes(ANamespaces, prefixes);
  RelationshipPrefixes(AXml, prefixes);
  return prefixes;
}

}  // namespace

std::vector<std::string> KeptRelationshipIds(const std::string &AXml, const std::string &ANamespaces) {
  std::vector<std::string> ids;
  ForEachPrefixedAttribute(AXml, KeptRelationshipPrefixes(AXml, ANamespaces), [&](size_t AAt, size_t ALength) {
    std::string id = AXml.substr(AAt, ALength);
    if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(std::move(id));
  });
  return ids;
}

std::vector<std::string> KeptDataRelIds(const std::string &AData) {
  std::vector<std::string> ids;
  for (size_t at = AData.find(" relId=\""); at != std::string::npos; at = AData.find(" relId=\"", at + 1)) {
    const size_t from = at + 8, close = AData.find('"', from);
    if (close == std::string::npos) break;
    std::string id = AData.substr(from, close - from);
    if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(std::move(id));
  }
  return ids;
}

std::string MapKeptRelationshipIds(const std::string &AXml, const std::string &ANamespaces,
                                   const std::vector<std::pair<std::string, std::string>> &AIds) {
  std::string out;
  size_t copied = 0;
  ForEachPrefixedAttribute(AXml, KeptRelationshipPrefixes(AXml, ANamespaces), [&](size_t AAt, size_t ALength) {
    const std::string_view id(AXml.data() + AAt, ALength);
    // An id whose part the package named but did not hold is left empty: kept, it could name
    // another relationship of the part written.
    std::string_view to;
    for (const auto &[was, is] : AIds)
      if (id == was) {
        to = is;
        break;
      }
    out.append(AXml, copied, AAt - copied);
    out += to;
    copied = AAt + ALength;
  });
  out.append(AXml, copied, std::string::npos);
  return out;
}

TDocxManager::TDocxManager(TKDNDOP *ADOP, TKDNNumberings *ANumberings, TKDNHyperlinks *AHyperlinks,
                           TKDNPictures *APictures)
    : FDocPropsCore(std::make_unique<TXsbSimpleDOM>()),
      FDocPropsApp(std::make_unique<TXsbSimpleDOM>()),
      FDOP(ADOP),
      FNumberings(ANumberings),
      FHyperlinks(AHyperlinks),
      FPictures(APictures),
      FOPC(std::make_unique<TOPC_DOCX>()) {
  FDocxDocument = CreateDocument();
}

TDocxManager::~TDocxManager() {
  // Destructors only free: a package left open for writing is not finished here.
}

void TDocxManager::Clear() {
  FDocxDocument->Clear();
  FDocPropsCore->Clear();
  FDocPropsApp->Clear();
  FDocxStyles.reset();
  FDocxNumbering.reset();
  FThemeFonts.reset();
  FDocxSettings.reset();
  FOPC->Clear();
  FOPCDoc = FCurrOPCItem = nullptr;
}

void TDocxManager::Report(const String &AMessage) {
  if (FErrorList) FErrorList->Add(AMessage);
}

namespace {
constexpr const char16_t *kCutShort =
    u"is cut short: its data end before its elements are closed; what comes before is read.";
}  // namespace

void TDocxManager::Damaged(const String &AWhat) {
  if (!FErrors) return;
  const String text = u"The part \"" + FOPC->LastPartRead() + u"\" " + AWhat;
  for (const TKDNErrorEntry &e : FErrors->Entries())
    if (e.Text == text) return;
  FErrors->Warning(text, 3600);
}

TXsbErrorEvent TDocxManager::ErrorHandler() {
  return [this](TXsbPErrors *ASender) {
    switch (ASender->LastError()) {
      case xemTooDeep:
        Damaged(u"nests elements deeper than the reader keeps; the elements below that depth are left out.");
        break;
      case xemFlattened:
        Damaged(
            u"nests tables deeper than the reader keeps; the deeper tables are read as text of the cell "
            u"that holds them.");
        break;
      case xemCutShort:
        // The main part's is told once its reading shows that something was read.
        if (FReadingMain)
          FMainCutShort = true;
        else
          Damaged(kCutShort);
        break;
      default:
        Report(UTF8ToString(ASender->LastErrorText()));
        break;
    }
  };
}

std::unique_ptr<TDocxPartHolder> TDocxManager::NewPart(TDocxPartKind AKind) {
  return CreateDocxPart(AKind, ErrorHandler());
}

std::unique_ptr<TDocxPartHolder> TDocxManager::ParsePart(TDocxPartKind AKind, std::unique_ptr<TStream> AStream) {
  if (!AStream) return nullptr;
  std::unique_ptr<TDocxPartHolder> part = NewPart(AKind);
  part->LoadFromStream(AStream.get());
  KeepRoot(part.get());
  return part;
}

void TDocxManager::KeepRoot(TDocxPartHolder *APart) {
  const TXsbXMLAttributeList *read = DocxPartRootAttributes(APart);
  if (!read || !FDOP) return;
  TDocxRootAttributes &kept = FDOP->FKeptRoots[DocxPartKindName(APart->Kind())];
  for (int i = 0; i < read->Count(); ++i) DocxKeepRootAttribute(kept, read->GetAttributes(i), read->GetValues(i));
}

namespace {

// Walks a theme part for the two typefaces the model takes from it, stopping once both are found:
// the font scheme comes before the formats, which are most of a theme. As a path is followed in a
// tree of the part, each step takes the first element of its name.
class TThemeFontsReader : public TXsbReadXML {
 public:
  TDocxManager::TThemeFonts Fonts;

  void BeginTag() override {
    ++FDepth;
    const std::string_view name = QNameView();
    for (TPath &p : FPaths) {
      if (p.Matched >= kSteps || FDepth != p.Matched + 1 || p.Taken[p.Matched]) continue;
      if (name != Step(p, p.Matched)) continue;
      p.Taken[p.Matched++] = true;
      if (p.Matched < kSteps) {
        p.Taken[p.Matched] = false;
        continue;
      }
      TXsbXMLAttributeList *attributes = Attributes();
      const int at = attributes->Find("typeface");
      *p.Result = at >= 0 ? attributes->GetValues(at) : std::string();
      if (++FFound == 2) Abort();
    }
  }
  void EndTag() override {
    // A stray end tag closes nothing, as in a tree of the part.
    if (FDepth == 0) return;
    for (TPath &p : FPaths)
      if (p.Matched < kSteps && p.Matched == FDepth) --p.Matched;
    --FDepth;
  }

 private:
  static constexpr int kSteps = 5;
  struct TPath {
    std::string_view Font;  // the fourth step
    std::optional<std::string> *Result;
    int Matched = 0;          // the open elements at depths 1..Matched are the path's first steps
    bool Taken[kSteps] = {};  // the element of that step was met under the current parent
  };
  static std::string_view Step(const TPath &APath, int AStep) {
    static constexpr std::string_view kShared[] = {"a:theme", "a:themeElements", "a:fontScheme"};
    return AStep < 3 ? kShared[AStep] : AStep == 3 ? APath.Font : "a:latin";
  }
  TPath FPaths[2] = {{"a:majorFont", &Fonts.Major}, {"a:minorFont", &Fonts.Minor}};
  int FDepth = 0;
  int FFound = 0;
};

}  // namespace

TDocxManager::TThemeFonts TDocxManager::ReadThemeFonts(TStream *AStream) {
  TThemeFontsReader reader;
  reader.LoadFromStream(AStream);
  return std::move(reader.Fonts);
}

void TDocxManager::LoadDOM(TXsbSimpleDOM &ADOM, std::unique_ptr<TStream> AStream) {
  ADOM.Clear();
  ADOM.LoadFromStream(AStream.get());
}

// ---- Loading

void TDocxManager::LoadFromFile(const String &AFilename) {
  TFileStream f(AFilename, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&f);
}

void TDocxManager::LoadFromStream(TStream *AStream) {
  if (TKDNErrorManager *errors = FErrors)
    FOPC->FOnDamage = [errors](const String &, const String &AMessage) { errors->Warning(AMessage, 3600); };
  else
    FOPC->FOnDamage = nullptr;
  FOPC->OpenRead(AStream, FUseAltZip);
  if (FDOP) FDOP->FKeptRoots.clear();
  if (std::unique_ptr<TStream> s = FOPC->ReadDocument()) {
    FDocxDocument->Clear();
    FReadingMain = true;
    FMainCutShort = false;
    try {
      FDocxDocument->LoadFromStream(s.get());
    } catch (...) {
      FReadingMain = false;
      throw;
    }
    FReadingMain = false;
    // Without its top element read (the holder makes one for writing) there is no document, only
    // an empty one in its place: the part is not XML, or not a document, which is no damage to
    // read around. A secondary part in that state is read around (a warning), as the document
    // stands without it.
    const wml::TCT_Document *top = DocxPartDocument(FDocxDocument.get());
    if (!top || !top->Available())
      throw Exception(u"The main document part \"" + FOPC->LastPartRead() +
                      u"\" cannot be read: it is not XML holding a document element.");
    if (FMainCutShort) Damaged(kCutShort);
    KeepRoot(FDocxDocument.get());
  }
  // Pictures of the body in relationship order, then those of headers, footers and notes that the
  // store does not have yet.
  if (FOPC->ReadDocImages())
    for (TOPCItem *item : TOPCItemList(FOPC->ResultList())) AddPicture(item);
  if (FOPC->ReadHeaderFooterImages()) {
    // The targets stored, looked up by a set: a store walked for each picture costs the square of
    // their count.
    std::unordered_set<String> stored;
    for (int i = 0; i < FPictures->Count(); ++i) stored.insert(FPictures->Items(i)->Target());
    for (TOPCItem *item : TOPCItemList(FOPC->ResultList()))
      if (stored.insert(item->GetTarget()).second) AddPicture(item);
  }
  ReadSettings();
  FThemeXml.clear();
  if (std::unique_ptr<TStream> s = FOPC->ReadTheme()) {
    FThemeFonts = ReadThemeFonts(s.get());
    // Kept for a save, unless it relates other parts (pictures of its fills), which a save would
    // not carry.
    std::string xml(static_cast<size_t>(std::max<int64_t>(s->Size(), 0)), '\0');
    s->SetPosition(0);
    if (!xml.empty()) s->ReadBuffer(xml.data(), static_cast<int64_t>(xml.size()));
    if (xml.find(" r:") == std::string::npos) FThemeXml = std::move(xml);
  }
  FDocxStyles = ParsePart(dpkStyles, FOPC->ReadStyles());
  FDocxNumbering = ParsePart(dpkNumbering, FOPC->ReadNumbering());
  if (FDocxNumbering && FOPC->ReadNumberingImages())
    for (TOPCItem *item : TOPCItemList(FOPC->ResultList())) AddBulletPicture(item);
  if (std::unique_ptr<TStream> s = FOPC->ReadDocPropsCore()) LoadDOM(*FDocPropsCore, std::move(s));
  if (std::unique_ptr<TStream> s = FOPC->ReadDocPropsApp()) LoadDOM(*FDocPropsApp, std::move(s));
  TStringList links;
  if (FOPC->ReadHyperlinks(links)) FHyperlinks->Add(links);
}

std::unique_ptr<TStream> TDocxManager::PictureData(TOPCItem *AItem, String &AExt) {
  String target = AItem->GetTarget();
  // A picture outside the package is not fetched: the document names it, nothing more.
  if (AItem->TargetMode() == otmExternal) {
    Report(u"Picture skipped, external target: " + target);
    return nullptr;
  }
  AExt = LowerCase(ExtractFileExt(FileNameOf(target)));
  if (!AExt.empty()) AExt.erase(0, 1);
  if (PictureTypeFromExt(AExt) == aptUnknown) {
    Report(u"Picture skipped, unknown file extension: " + target);
    return nullptr;
  }
  if (FOPC->Zip()->Find(AItem->AbsoluteTarget()) < 0) {
    Report(u"Picture skipped, missing part: " + target);
    return nullptr;
  }
  return FOPC->ItemOpenStream(AItem);
}

void TDocxManager::AddPicture(TOPCItem *AItem) {
  String ext;
  std::unique_ptr<TStream> data = PictureData(AItem, ext);
  if (!data) return;
  TKDNPicture *pict = FPictures->AddPicture(data.get(), ext);
  if (!pict) return;
  pict->SetIdName(FileNameOf(AItem->GetTarget()));
  pict->SetRId(AItem->GetId());
  pict->SetTarget(AItem->GetTarget());
}

void TDocxManager::AddBulletPicture(TOPCItem *AItem) {
  String ext;
  std::unique_ptr<TStream> data = PictureData(AItem, ext);
  if (!data || !FNumberings->FPictBullets) return;
  if (TKDNPicture *pict = FNumberings->FPictBullets->AddPicture(data.get(), ext)) pict->SetRId(AItem->GetId());
}

void TDocxManager::ReadSettings() {
  // Automatic (web-page) paragraph spacing collapses unless the settings ask for it to be added;
  // a package with settings collapses all its spacing so, as word processors set it (one without
  // settings adds spacing set in points).
  FDOP->FCollapseParaSpacing = true;
  FDOP->FCollapseAllParaSpacing = false;
  // Default tab stops are half an inch apart unless the settings say otherwise.
  FDOP->SetTabWidth(36.0);
  FDOP->FMacrosNotKept = FOPC->HasMacros();
  std::unique_ptr<TStream> s = FOPC->ReadSettings();
  if (!s) return;
  FDOP->FCollapseAllParaSpacing = true;
  FDocxSettings = std::make_unique<TXsbSimpleDOM>();
  LoadDOM(*FDocxSettings, std::move(s));
  TXsbDOMNode *root = FDocxSettings->Root();
  TXsbDOMNode *n = root->Find("w:settings/w:trackRevisions");
  FTrackRevisions = n && IsOn(n);
  n = root->Find("w:settings/w:evenAndOddHeaders");
  FEvenHeaders = n && IsOn(n);
  if ((n = root->Find("w:settings/w:compat/w:doNotUseHTMLParagraphAutoSpacing")) && IsOn(n))
    FDOP->FCollapseParaSpacing = FDOP->FCollapseAllParaSpacing = false;
  if ((n = root->Find("w:settings/w:defaultTabStop"))) FDOP->SetTabWidth(n->Attributes().FindValueInt("w:val") / 20.0);
  if ((n = root->Find("w:settings/w:documentProtection"))) {
    TKDNDOPProtection *p = FDOP->FProtection.get();
    const TXsbDOMAttributes &a = n->Attributes();
    p->FEditing = EditingOf(a.FindValue("w:edit"), p->FEditing);
    // An on/off value: "1", "true" and "on" all enforce it.
    p->FEnforcement = IsOn(n, "w:enforcement", false);
    p->FCryptProviderType = UTF8ToString(a.FindValue("w:cryptProviderType"));
    p->FCryptAlgorithmClass = UTF8ToString(a.FindValue("w:cryptAlgorithmClass"));
    p->FCryptAlgorithmType = UTF8ToString(a.FindValue("w:cryptAlgorithmType"));
    p->FCryptAlgorithmSid = UTF8ToString(a.FindValue("w:cryptAlgorithmSid"));
    p->FCryptSpinCount = a.FindValueInt("w:cryptSpinCount");
    p->FHash = UTF8ToString(a.FindValue("w:hash"));
    p->FSalt = UTF8ToString(a.FindValue("w:salt"));
    p->FFormatting = IsOn(n, "w:formatting", false);
  }
  // Mirrored margins are the model's, so that every writer gives them back.
  if ((n = root->Find("w:settings/w:mirrorMargins"))) FDOP->FMirrorMargins = IsOn(n);
  // The rest goes back as read, with the relationships its elements name outside the package.
  FDOP->FKeptSettings.clear();
  if (root->Find("w:settings")) {
    for (const TOPC_DOCX::TExternalRel &rel : FOPC->SettingsExternalRels())
      FDOP->FKeptSettings += Utf8(rel.Id) + "\t" + Utf8(rel.Type) + "\t" + Utf8(rel.Target) + "\n";
    FDOP->FKeptSettings += "\n" + FDocxSettings->SaveToString();
  }
  if (FDOP->FDefaultHdrsFtrs && (n = root->Find("w:settings/w:evenAndOddHeaders")) && IsOn(n))
    FDOP->FDefaultHdrsFtrs = false;
}

std::unique_ptr<TDocxPartHolder> TDocxManager::ReadHeader(const String &ArId) {
  return ParsePart(dpkHeader, FOPC->ReadHeader(ArId));
}

std::unique_ptr<TDocxPartHolder> TDocxManager::ReadFooter(const String &ArId) {
  return ParsePart(dpkFooter, FOPC->ReadFooter(ArId));
}

std::unique_ptr<TDocxPartHolder> TDocxManager::ReadFootnotes() {
  return ParsePart(dpkFootnotes, FOPC->ReadFootnotes());
}

std::unique_ptr<TDocxPartHolder> TDocxManager::ReadEndnotes() {
  return ParsePart(dpkEndnotes, FOPC->ReadEndnotes());
}

std::unique_ptr<TDocxPartHolder> TDocxManager::ReadComments() {
  return ParsePart(dpkComments, FOPC->ReadComments());
}

namespace {

// The local name of a qualified one ("w14:paraId" gives "paraId"): the parts' prefixes are their
// own choice.
std::string_view LocalName(std::string_view AName) {
  const size_t colon = AName.rfind(':');
  return colon == std::string_view::npos ? AName : AName.substr(colon + 1);
}

// The value of the attribute of local name ALocal, nullopt when absent.
std::optional<std::string> AttributeOf(TXsbXMLAttributeList *AList, std::string_view ALocal) {
  for (int i = 0; i < AList->Count(); ++i)
    if (LocalName(AList->NameView(i)) == ALocal) {
      std::string scratch;
      return std::string(AList->ValueView(i, scratch));
    }
  return std::nullopt;
}

std::optional<int32_t> HexId(const std::optional<std::string> &AText) {
  int32_t v = 0;
  if (!AText || !XsbTryHexToInt(*AText, v)) return std::nullopt;
  return v;
}

// The paragraph ids of the comments part: the id of each comment's last paragraph, by the
// comment's id. Walked apart from the part's schema reading, which passes over the paragraph ids
// where a part declares their namespace ignorable (as word processors do).
class TCommentParaIdsReader : public TXsbReadXML {
 public:
  std::map<int32_t, int32_t> Ids;

  void BeginTag() override {
    ++FDepth;
    const std::string_view local = LocalName(QNameView());
    if (FDepth == 2 && local == "comment") {
      FComment = FDepth;
      int32_t id = 0;
      const std::optional<std::string> text = AttributeOf(Attributes(), "id");
      FId = text && TryStrToInt(*text, id) ? std::optional<int32_t>(id) : std::nullopt;
      FLast.reset();
    } else if (FComment > 0 && local == "p") {
      FLast = HexId(AttributeOf(Attributes(), "paraId"));
    }
  }
  void EndTag() override {
    if (FDepth == FComment) {
      if (FId && FLast) Ids[*FId] = *FLast;
      FComment = 0;
    }
    if (FDepth > 0) --FDepth;
  }

 private:
  static bool TryStrToInt(const std::string &AText, int32_t &AValue) {
    const char *end = AText.data() + AText.size();
    auto r = std::from_chars(AText.data(), end, AValue);
    return r.ec == std::errc() && r.ptr == end;
  }
  int FDepth = 0;
  int FComment = 0;  // the depth of the comment element open, 0 outside one
  std::optional<int32_t> FId, FLast;
};

// The extended comments part: resolved state and the paragraph id of the comment answered, by
// the paragraph id of the comment's last paragraph.
class TCommentsExReader : public TXsbReadXML {
 public:
  struct TEntry {
    bool Done = false;
    std::optional<int32_t> ParentParaId;
  };
  std::map<int32_t, TEntry> Entries;

  void BeginTag() override {
    if (LocalName(QNameView()) != "commentEx") return;
    const std::optional<int32_t> id = HexId(AttributeOf(Attributes(), "paraId"));
    if (!id) return;
    TEntry &e = Entries[*id];
    const std::optional<std::string> done = AttributeOf(Attributes(), "done");
    e.Done = done && (*done == "1" || *done == "true" || *done == "on");
    e.ParentParaId = HexId(AttributeOf(Attributes(), "paraIdParent"));
  }
};

}  // namespace

std::map<int32_t, TDocxManager::TCommentState> TDocxManager::ReadCommentStates() {
  std::map<int32_t, TCommentState> states;
  std::unique_ptr<TStream> ex = FOPC->ReadCommentsExtended();
  if (!ex) return states;
  // Neither part is needed for the text: one that is no XML leaves the comments open, unanswered.
  TCommentsExReader exReader;
  TCommentParaIdsReader idsReader;
  try {
    exReader.LoadFromStream(ex.get());
    std::unique_ptr<TStream> comments = FOPC->ReadComments();
    if (!comments) return states;
    idsReader.LoadFromStream(comments.get());
  } catch (const Exception &) {
    Damaged(u"cannot be read: the comments' resolved states and answers are left out.");
    return states;
  }
  std::map<int32_t, int32_t> commentOfPara;
  for (const auto &[comment, para] : idsReader.Ids) commentOfPara.emplace(para, comment);
  for (const auto &[comment, para] : idsReader.Ids) {
    auto e = exReader.Entries.find(para);
    if (e == exReader.Entries.end()) continue;
    TCommentState &state = states[comment];
    state.Done = e->second.Done;
    if (e->second.ParentParaId)
      if (auto parent = commentOfPara.find(*e->second.ParentParaId); parent != commentOfPara.end())
        state.Parent = parent->second;
  }
  return states;
}

String TDocxManager::FindPictTargetByRId(const String &ArId) const {
  TOPCItem *owner = FCurrOPCItem ? FCurrOPCItem : FOPC->Document();
  return owner ? owner->FindTarget(ArId) : String();
}

String TDocxManager::MainPartNameOf(const String &ArId) const {
  TOPCItem *doc = FOPC ? FOPC->Document() : nullptr;
  TOPCItem *item = doc ? doc->Find(ArId) : nullptr;
  if (!item || item->TargetMode() == otmExternal) return String();
  return item->AbsoluteTarget();
}

void TDocxManager::SaveCurrOPCItem() {
  FCurrOPCItem = FOPC->CurrItem();
}

// ---- Saving

void TDocxManager::WriteDOM(TXsbSimpleDOM &ADOM, void (TOPC_DOCX::*AAdd)(TStream *)) {
  TMemoryStream m;
  ADOM.SaveToStream(&m);
  m.SetPosition(0);
  (FOPC.get()->*AAdd)(&m);
}

void TDocxManager::PatchCore(TXsbSimpleDOM &ADOM) {
  TXsbDOMNode *core = ADOM.Root()->Find("cp:coreProperties");
  if (!core) return;
  auto set = [core](std::string_view AName, const String &AValue, bool AKeepWhenEmpty) {
    if (AValue.empty() && AKeepWhenEmpty) return;
    core->AddOrGetChild(AName)->SetContent(Utf8(AValue));
  };
  auto stamp = [core](std::string_view AName, TDateTime AValue) {
    TXsbDOMNode *n = core->AddOrGetChild(AName);
    n->SetContent(XmlDateTimeToStr(AValue));
    n->Attributes().Update("xsi:type", "dcterms:W3CDTF");
  };
  TDateTime now = NowUTC();
  if (const TKDNDocumentProperties *p = FDocumentProps) {
    set("dc:title", p->FTitle, true);
    set("dc:subject", p->FSubject, true);
    set("dc:creator", p->FAuthor, false);
    set("cp:keywords", p->FTags, true);
    set("dc:description", p->FComment, true);
    set("cp:lastModifiedBy", p->FLastModifiedBy, false);
    set("cp:revision", p->FRevision, true);
    set("cp:category", p->FCategories, true);
    set("cp:contentStatus", p->FStatus, true);
    stamp("dcterms:created", p->FCreated != 0.0 ? p->FCreated : now);
  } else {
    stamp("dcterms:created", now);
  }
  stamp("dcterms:modified", now);
}

void TDocxManager::PatchApp(TXsbSimpleDOM &ADOM) {
  const TKDNDocumentProperties *p = FDocumentProps;
  TXsbDOMNode *props = ADOM.Root()->Find("Properties");
  if (!p || !props) return;
  auto set = [props](std::string_view AName, const String &AValue) {
    if (!AValue.empty()) props->AddOrGetChild(AName)->SetContent(Utf8(AValue));
  };
  set("Template", p->FTemplate);
  set("Application", p->FApplication);
  set("Company", p->FCompany);
  set("Manager", p->FManager);
  set("HyperlinkBase", p->FHyperlinkBase);
  set("AppVersion", p->FAppVersion);
}

void TDocxManager::BeginSaveToStream(TStream *AStream) {
  FNumberingItem = nullptr;
  FOPC->OpenWrite(AStream, FUseAltZip);
  FOPCDoc = FOPC->CreateDocument();
  {
    TXsbSimpleDOM core;
    core.LoadFromString(DocxTemplateCore());
    PatchCore(core);
    WriteDOM(core, &TOPC_DOCX::AddDocPropsCore);
  }
  {
    TXsbSimpleDOM app;
    app.LoadFromString(DocxTemplateApp());
    PatchApp(app);
    WriteDOM(app, &TOPC_DOCX::AddDocPropsApp);
  }
  WriteSettings();
  // Picture numbering: each picture is written under its position in the store, once.
  for (int i = 0; i < FPictures->Count(); ++i) {
    FPictures->GetItems(i)->SetTempName(String());
    FPictures->GetItems(i)->SetTempIndex(i + 1);
  }
  if (!FThemeXml.empty()) {
    // The document's own theme, which its theme references name.
    TMemoryStream theme;
    theme.WriteBuffer(FThemeXml.data(), static_cast<int64_t>(FThemeXml.size()));
    FOPC->AddTheme(&theme);
  } else if (!FNoTheme) {
    TPruvPrepackedStream theme(ThemePacked());
    FOPC->AddTheme(&theme);
  }
  FLinkIds.clear();
  FUrlIds.clear();
}

String TDocxManager::LinkRelId(TKDNHyperlink *ALink) {
  if (!ALink || ALink->Type_() != ahtURL) return String();
  TOPCItem *owner = FOPC->CurrItem() ? FOPC->CurrItem() : FOPCDoc;
  if (!owner) return String();
  auto [it, made] = FLinkIds.try_emplace({owner, ALink});
  if (made) {
    const String &address = ALink->Address();
    it->second =
        FOPC->ItemCreateExternal(owner, opcrel::Hyperlink, address.substr(0, DocxLinkFragment(address)))->GetId();
  }
  return it->second;
}

size_t DocxLinkFragment(const String &AAddress) {
  const size_t hash = AAddress.find(u'#');
  return hash == 0 ? String::npos : hash;
}

String TDocxManager::UrlRelId(const String &AUrl) {
  if (AUrl.empty()) return String();
  TOPCItem *owner = FOPC->CurrItem() ? FOPC->CurrItem() : FOPCDoc;
  if (!owner) return String();
  auto [it, made] = FUrlIds.try_emplace({owner, AUrl});
  if (made) it->second = FOPC->ItemCreateExternal(owner, opcrel::Hyperlink, AUrl)->GetId();
  return it->second;
}

String TDocxManager::LinkedImageRelId(const String &AUrl) {
  if (AUrl.empty()) return String();
  TOPCItem *owner = FOPC->CurrItem() ? FOPC->CurrItem() : FOPCDoc;
  if (!owner) return String();
  auto [it, made] = FLinkedImageIds.try_emplace({owner, AUrl});
  if (made) it->second = FOPC->ItemCreateExternal(owner, opcrel::Image, AUrl)->GetId();
  return it->second;
}

void TDocxManager::WriteSettings() {
  TXsbSimpleDOM dom;
  // The settings as read, when the document was read with some: the external relationships they
  // name, one a line, then the part.
  std::vector<TOPC_DOCX::TExternalRel> rels;
  bool kept = false;
  if (const std::string &read = FDOP->FKeptSettings; !read.empty()) {
    size_t at = 0;
    while (at < read.size() && read[at] != '\n') {
      const size_t end = std::min(read.find('\n', at), read.size());
      const std::string_view line(read.data() + at, end - at);
      const size_t tab1 = line.find('\t'), tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
      if (tab2 != std::string_view::npos)
        rels.push_back({UTF8ToString(std::string(line.substr(0, tab1))),
                        UTF8ToString(std::string(line.substr(tab1 + 1, tab2 - tab1 - 1))),
                        UTF8ToString(std::string(line.substr(tab2 + 1)))});
      at = end + 1;
    }
    if (at < read.size()) {
      try {
        dom.LoadFromString(std::string_view(read).substr(at + 1));
        kept = dom.Root()->Find("w:settings") != nullptr;
      } catch (const Exception &) {
        kept = false;
      }
    }
  }
  TKDNDOPProtection *p = FDOP->FProtection.get();
  // A package read without settings adds the spacing of two paragraphs where settings would have
  // another reader take the larger (the model holds it so): its save writes none unless the model
  // needs some, and then says that spacing adds up.
  const bool readWithout = !kept && FDOP->FCollapseParaSpacing && !FDOP->FCollapseAllParaSpacing;
  if (readWithout && !FDOP->FMirrorMargins && !(p && (p->FEditing != adpeNone || p->FFormatting)) &&
      std::nearbyint(FDOP->FTabWidth * 20.0) == 720 && !FDOP->FPageColor && !FDOP->FAutoHyphenation &&
      FDOP->FNoteRestart[0] == TKDNDOP::anrContinuous && FDOP->FNoteRestart[1] == TKDNDOP::anrContinuous &&
      !FEvenHeaders && !FTrackRevisions)
    return;
  if (!kept) {
    dom.Clear();
    dom.LoadFromString(DocxTemplateSettings());
    rels.clear();
  }
  TXsbDOMNode *settings = dom.Root()->Find("w:settings", true);
  // Settings that do not say so have other readers take the larger of two paragraphs' spacing:
  // those written anew say that it adds up wherever the model adds it (a document made here or
  // read from another format), as settings read say it themselves.
  if (!kept && !FDOP->FCollapseAllParaSpacing)
    settings->AddOrGetChild("w:compat")->AddOrGetChild("w:doNotUseHTMLParagraphAutoSpacing");
  // The model's own settings are written from the model below, wherever they were read.
  for (std::string_view name : {"w:mirrorMargins", "w:trackRevisions", "w:evenAndOddHeaders", "w:documentProtection"})
    settings->DeleteChildAll(name);
  // Automatic hyphenation as read while the model's is the same, else the model's.
  if (TXsbDOMNode *read = settings->Find("w:autoHyphenation"); read && IsOn(read) != FDOP->FAutoHyphenation)
    settings->DeleteChildAll("w:autoHyphenation");
  // An element naming a relationship the save does not give (a part of the package read) goes.
  std::vector<std::pair<TXsbDOMNode *, TXsbDOMAttribute *>> named;
  std::vector<TXsbDOMNode *> nodes{settings};
  for (size_t k = 0; k < nodes.size(); ++k) {
    TXsbDOMNode *node = nodes[k];
    for (int i = node->Count() - 1; i >= 0; --i) {
      TXsbDOMNode *child = node->Items(i);
      TXsbDOMAttribute *id = child->Attributes().Find("r:id");
      const bool external =
          id && std::any_of(rels.begin(), rels.end(), [&](const auto &ARel) { return Utf8(ARel.Id) == id->Value(); });
      if (id && !external) {
        node->Delete(i);
        continue;
      }
      if (id) named.emplace_back(child, id);
      nodes.push_back(child);
    }
  }
  // Elements added take their place in the schema's order of the settings.
  if (FDOP->FMirrorMargins) {
    settings->AddChild("w:mirrorMargins");
    PlaceAfter(settings, SettingsBefore("w:mirrorMargins"));
  }
  if (p && (p->FEditing != adpeNone || p->FFormatting)) {
    TXsbDOMNode *n = settings->AddChild("w:documentProtection");
    static constexpr const char *Edits[] = {"", "readOnly", "comments", "forms", "trackedChanges"};
    if (p->FEditing != adpeNone) n->AddAttribute("w:edit", Edits[p->FEditing]);
    if (p->FFormatting) n->AddAttribute("w:formatting", "1");
    if (p->FEditing == adpeForms) n->AddAttribute("w:enforcement", "0");
    if (p->FEnforcement) n->Attributes().Update("w:enforcement", "1");
    auto text = [n](std::string_view AName, const String &AValue) {
      if (!AValue.empty()) n->AddAttribute(AName, Utf8(AValue));
    };
    text("w:cryptProviderType", p->FCryptProviderType);
    text("w:cryptAlgorithmClass", p->FCryptAlgorithmClass);
    text("w:cryptAlgorithmType", p->FCryptAlgorithmType);
    text("w:cryptAlgorithmSid", p->FCryptAlgorithmSid);
    if (p->FCryptSpinCount > 0) n->AddAttribute("w:cryptSpinCount", p->FCryptSpinCount);
    text("w:hash", p->FHash);
    text("w:salt", p->FSalt);
    PlaceAfter(settings, SettingsBefore("w:documentProtection"));
  }
  // The symbols of this system's numbers where the settings read name none.
  const TFormatSettings &fs = FormatSettings();
  if (!kept || !settings->Find("w:decimalSymbol"))
    settings->AddOrGetChild("w:decimalSymbol")->Attributes().Update("w:val", Utf8(String(1, fs.DecimalSeparator)));
  if (!kept || !settings->Find("w:listSeparator"))
    settings->AddOrGetChild("w:listSeparator")->Attributes().Update("w:val", Utf8(String(1, fs.ListSeparator)));
  if (!settings->Find("w:defaultTabStop")) {
    settings->AddChild("w:defaultTabStop");
    PlaceAfter(settings, SettingsBefore("w:defaultTabStop"));
  }
  settings->Find("w:defaultTabStop", true)
      ->Attributes()
      .Update("w:val", static_cast<int32_t>(std::nearbyint(FDOP->FTabWidth * 20.0)));
  // A page colour from another format is shown, as there (a package's settings say it themselves).
  if (!kept && FDOP->FPageColor && !settings->Find("w:displayBackgroundShape")) {
    settings->AddChild("w:displayBackgroundShape");
    PlaceAfter(settings, SettingsBefore("w:displayBackgroundShape"));
  }
  if (FDOP->FAutoHyphenation && !settings->Find("w:autoHyphenation")) {
    settings->AddChild("w:autoHyphenation");
    PlaceAfter(settings, SettingsBefore("w:autoHyphenation"));
  }
  // Where note numbers start again, in the notes' properties (after their position, format and
  // start, before the separators they name).
  for (bool endnote : {false, true}) {
    const std::string_view name = endnote ? "w:endnotePr" : "w:footnotePr";
    TXsbDOMNode *pr = settings->Find(name);
    if (pr) pr->DeleteChildAll("w:numRestart");
    const TKDNDOP::TNoteRestart restart = FDOP->FNoteRestart[endnote];
    if (restart == TKDNDOP::anrContinuous) continue;
    if (!pr) {
      pr = settings->AddChild(name);
      PlaceAfter(settings, SettingsBefore(name));
    }
    pr->AddChild("w:numRestart")->AddAttribute("w:val", restart == TKDNDOP::anrEachPage ? "eachPage" : "eachSect");
    PlaceAfter(pr, {"w:pos", "w:numFmt", "w:numStart"});
  }
  if (FEvenHeaders) {
    settings->AddChild("w:evenAndOddHeaders");
    PlaceAfter(settings, SettingsBefore("w:evenAndOddHeaders"));
  }
  if (FTrackRevisions) {
    settings->AddChild("w:trackRevisions");
    PlaceAfter(settings, SettingsBefore("w:trackRevisions"));
  }
  // The external relationships named, related anew from the part written.
  FOPC->AddSettings(rels, [&](const std::vector<String> &AIds) {
    for (auto &[node, id] : named)
      for (size_t i = 0; i < rels.size() && i < AIds.size(); ++i)
        if (Utf8(rels[i].Id) == id->Value()) {
          id->SetValue(Utf8(AIds[i]));
          break;
        }
    auto m = std::make_unique<TMemoryStream>();
    dom.SaveToStream(m.get());
    m->SetPosition(0);
    return std::unique_ptr<TStream>(std::move(m));
  });
}

std::unique_ptr<TDocxPartHolder> TDocxManager::CreateDocument() {
  std::unique_ptr<TDocxPartHolder> doc = NewPart(dpkDocument);
  doc->ClearRootAttributes();
  for (const auto &[name, value] : DocumentNamespaces) doc->AddRootAttribute(name, value);
  return doc;
}

std::unique_ptr<TDocxPartHolder> TDocxManager::CreateHeaderFooter(bool AIsHeader, int AIndex, TOPCItem *&AItem) {
  AItem = AIsHeader ? FOPC->CreateHeader(AIndex) : FOPC->CreateFooter(AIndex);
  return NewPart(AIsHeader ? dpkHeader : dpkFooter);
}

std::unique_ptr<TDocxPartHolder> TDocxManager::CreateFootnotes() {
  FPendingItem = FOPC->CreateFootnotes();
  return NewPart(dpkFootnotes);
}

std::unique_ptr<TDocxPartHolder> TDocxManager::CreateEndnotes() {
  FPendingItem = FOPC->CreateEndnotes();
  return NewPart(dpkEndnotes);
}

std::unique_ptr<TDocxPartHolder> TDocxManager::CreateComments() {
  FPendingItem = FOPC->CreateComments();
  return NewPart(dpkComments);
}

void TDocxManager::CreateStyles() {
  FDocxStyles = NewPart(dpkStyles);
}

void TDocxManager::CreateNumbering() {
  FDocxNumbering = NewPart(dpkNumbering);
  // The part is made first: the pictures of its bullets are related from it as it is filled.
  FNumberingItem = FOPC->CreateNumbering();
}

void TDocxManager::WritePart(TDocxPartHolder *ADocument, TOPCItem *AItem, bool AWithRel) {
  if (!ADocument || !AItem) return;
  // A part whose root declares nothing would not be well-formed under its prefixes.
  if (!ADocument->HasRootAttributes())
    for (const auto &[name, value] : DocumentNamespaces) ADocument->AddRootAttribute(name, value);
  if (AWithRel) ADocument->SetOnRId([this](TObject *AObject) { return WriteRel(AObject); });
  std::unique_ptr<TStream> s = FOPC->ItemCreateStream(AItem);
  ADocument->SaveToStream(s.get());
  FOPC->ItemCloseStream(AItem, std::move(s));
  FOPC->ItemClose(AItem);
  ADocument->Clear();
}

void TDocxManager::WriteHeaderFooter(TDocxPartHolder *ADocument, TOPCItem *AItem, bool) {
  WritePart(ADocument, AItem, true);
}

void TDocxManager::WriteFootnotes(TDocxPartHolder *ADocument) {
  WritePart(ADocument, std::exchange(FPendingItem, nullptr), true);
}

void TDocxManager::WriteEndnotes(TDocxPartHolder *ADocument) {
  WritePart(ADocument, std::exchange(FPendingItem, nullptr), true);
}

void TDocxManager::WriteComments(TDocxPartHolder *ADocument) {
  WritePart(ADocument, std::exchange(FPendingItem, nullptr), true);
}

void TDocxManager::WriteCommentsExtended(const std::vector<TCommentEx> &AComments) {
  auto hex = [](int32_t AValue) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", static_cast<uint32_t>(AValue));
    return std::string(buf);
  };
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<w15:commentsEx xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
      "xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\" mc:Ignorable=\"w15\">";
  for (const TCommentEx &c : AComments) {
    xml += "<w15:commentEx w15:paraId=\"" + hex(c.ParaId) + "\"";
    if (c.Parent >= 0 && static_cast<size_t>(c.Parent) < AComments.size())
      xml += " w15:paraIdParent=\"" + hex(AComments[static_cast<size_t>(c.Parent)].ParaId) + "\"";
    xml += c.Done ? " w15:done=\"1\"/>" : " w15:done=\"0\"/>";
  }
  xml += "</w15:commentsEx>";
  TMemoryStream m;
  m.Write(xml.data(), static_cast<Int64>(xml.size()));
  m.SetPosition(0);
  FOPC->AddCommentsExtended(&m);
}

void TDocxManager::WriteMainDocument() {
  WritePart(FDocxDocument.get(), FOPCDoc, true);
}

void TDocxManager::WriteStyles() {
  if (FDocxStyles) WritePart(FDocxStyles.get(), FOPC->CreateStyles(), false);
}

void TDocxManager::WriteNumbering() {
  TOPCItem *item = std::exchange(FNumberingItem, nullptr);
  if (FDocxNumbering) WritePart(FDocxNumbering.get(), item ? item : FOPC->CreateNumbering(), false);
}

namespace {

// Relationship types (by their last segment) whose parts are carried through a save: the model
// does not hold them and nothing the writer makes refers to them. Parts the body refers to by
// relationship id (charts, embedded objects, diagrams) are left out: the saved body names its own.
bool IsCarried(const String &AType, bool AFromPackage) {
  const size_t slash = AType.rfind(u'/');
  const String kind = slash == String::npos ? AType : AType.substr(slash + 1);
  if (AFromPackage) return kind == u"custom-properties" || kind == u"thumbnail" || kind == u"customXml";
  return kind == u"customXml" || kind == u"glossaryDocument" || kind == u"fontTable" || kind == u"webSettings" ||
         kind == u"people";
}

}  // namespace

void TDocxManager::CollectPackageParts(std::vector<TKDNPackagePart> &AParts) {
  AParts.clear();
  std::vector<TCarry> todo;
  if (TOPCItem *root = FOPC->Root())
    for (int i = 0; i < root->Count(); ++i)
      if (IsCarried(root->Items(i)->Type_(), true)) todo.push_back({root->Items(i), String(), true});
  if (TOPCItem *doc = FOPC->Document())
    for (int i = 0; i < doc->Count(); ++i)
      if (IsCarried(doc->Items(i)->Type_(), false)) todo.push_back({doc->Items(i), u"*", true});
  CollectParts(todo, AParts);
}

void TDocxManager::CollectRelated(const std::vector<String> &AIds, std::vector<TKDNPackagePart> &AParts) {
  AParts.clear();
  TOPCItem *owner = FCurrOPCItem ? FCurrOPCItem : FOPC->Document();
  if (!owner) return;
  std::vector<TCarry> todo;
  for (const String &id : AIds)
    if (TOPCItem *item = owner->Find(id)) todo.push_back({item, String(), true, true});
  CollectParts(todo, AParts);
}

void TDocxManager::CollectParts(std::vector<TCarry> &ATodo, std::vector<TKDNPackagePart> &AParts) {
  std::vector<TCarry> &todo = ATodo;
  TOPC_ContentTypes *types = FOPC->ContentTypes();
  std::unordered_set<String> taken;
  // Breadth first, so that every part comes after the part that relates to it.
  for (size_t t = 0; t < todo.size(); ++t) {
    TOPCItem *item = todo[t].Item;
    TKDNPackagePart part;
    part.Owner = todo[t].Owner;
    part.Type = item->Type_();
    part.External = item->TargetMode() == otmExternal;
    part.Target = item->GetTarget();
    if (!todo[t].Top || todo[t].KeepId) part.Id = item->GetId();
    if (!part.External) {
      part.Name = item->AbsoluteTarget();
      if (FOPC->Zip()->Find(part.Name) < 0) continue;  // named, not held
      if (todo[t].Top) part.Target = u"/" + part.Name;
      int at = types->FindOverride(u"/" + part.Name);
      if (at < 0) at = types->FindOverride(part.Name);
      if (at < 0) {
        String ext = LowerCase(ExtractFileExt(part.Name));
        if (!ext.empty()) ext.erase(0, 1);
        at = types->FindDefault(ext);
      }
      if (at >= 0) part.ContentType = types->GetItems(at)->ContentType();
      if (std::unique_ptr<TStream> data = FOPC->ItemOpenStream(item)) {
        TPruvZipArchive *zip = FOPC->Zip()->Zip();
        const int at = zip->Find(part.Name);
        TPruvZipFile *entry = at >= 0 ? zip->Items(at) : nullptr;
        // The bytes go into room of the size the entry gives, asked of the budget, not into room
        // grown by doubling, which holds a large part (a font table) in several sizes on the way.
        // A size no deflating can reach from the stored bytes, or past the budget, is not believed.
        if (const int64_t size = entry ? entry->UncompressedSize() : 0;
            size > 0 && size <= int64_t{1032} * entry->CompressedSize() + 65536 && size <= KDNMemoryBudget()) {
          KDNBudgetReserveLarge(size);
          part.Data.reserve(static_cast<size_t>(size));
        }
        char buf[65536];
        for (Int64 n; (n = data->Read(buf, sizeof buf)) > 0;) part.Data.append(buf, static_cast<size_t>(n));
        // Damaged data (read through the damage handler) never match the CRC-32, so a save packs
        // what was read anew.
        if (entry && entry->ReadDeflated(part.Packed)) {
          part.PackedCrc32 = entry->FLocalFile.Crc32;
          part.PackedSize = entry->UncompressedSize();
        }
      }
      if (taken.insert(LowerCase(part.Name)).second)
        for (int i = 0; i < item->Count(); ++i) todo.push_back({item->Items(i), part.Name, false, false});
    }
    AParts.push_back(std::move(part));
  }
}

void TDocxManager::WritePackageParts(const std::vector<TKDNPackagePart> &AParts) {
  std::unordered_map<String, TOPCItem *> made;  // lower-cased names of the parts carried
  for (const TKDNPackagePart &part : AParts) {
    TOPCItem *owner = part.Owner.empty() ? FOPC->Root() : part.Owner == u"*" ? FOPC->Document() : nullptr;
    if (!owner) {
      auto it = made.find(LowerCase(part.Owner));
      if (it == made.end()) continue;  // its owner was not carried
      owner = it->second;
    }
    TPruvRepackStream data(part.Data, part.Packed, part.PackedCrc32, part.PackedSize);
    const bool again = !part.External && FOPC->Carried(part.Name);
    TOPCItem *item =
        FOPC->AddCarried(owner, part.Id, part.Type, part.Target, part.External, part.Name, part.ContentType, &data);
    // A part a kept drawing carried already has its relationships: they are not made twice.
    if (item && !part.External && !again) made.emplace(LowerCase(part.Name), item);
  }
}

void TDocxManager::ReserveNames(const std::vector<String> &ANames) {
  for (const String &name : ANames) FOPC->ReserveName(name);
}

std::string TDocxManager::WriteKept(const TKDNKeptDrawing &AKept, std::vector<std::pair<std::string, std::string>> AHeld) {
  TOPCItem *owner = FOPC->CurrItem() ? FOPC->CurrItem() : FOPCDoc;
  std::unordered_map<String, TOPCItem *> made;  // lower-cased names of the parts carried
  std::vector<std::pair<std::string, std::string>> ids = std::move(AHeld);
  // The drawing's own relationships first, those of parts that name others of them (a diagram's
  // data naming its drawing) once those have their new ids; then the parts' own relationships.
  std::vector<const TKDNPackagePart *> order;
  for (int pass = 0; pass < 3; ++pass)
    for (const TKDNPackagePart &part : AKept.Parts) {
      const bool top = part.Owner.empty(), naming = top && !KeptDataRelIds(part.Data).empty();
      if ((pass == 0 && top && !naming) || (pass == 1 && naming) || (pass == 2 && !top)) order.push_back(&part);
    }
  for (const TKDNPackagePart *kept : order) {
    const TKDNPackagePart &part = *kept;
    TOPCItem *from = owner;
    if (!part.Owner.empty()) {
      auto it = made.find(LowerCase(part.Owner));
      if (it == made.end()) continue;  // its owner was not carried
      from = it->second;
    }
    std::string renamed;
    if (part.Owner.empty() && !KeptDataRelIds(part.Data).empty()) {
      size_t copied = 0;
      for (size_t at = part.Data.find(" relId=\""); at != std::string::npos; at = part.Data.find(" relId=\"", at + 1)) {
        const size_t from = at + 8, close = part.Data.find('"', from);
        if (close == std::string::npos) break;
        const std::string_view id(part.Data.data() + from, close - from);
        for (const auto &[was, is] : ids)
          if (id == was) {
            renamed.append(part.Data, copied, from - copied);
            renamed += is;
            copied = close;
            break;
          }
      }
      renamed.append(part.Data, copied, std::string::npos);
    }
    const std::string &bytes = renamed.empty() ? part.Data : renamed;
    TPruvRepackStream data(bytes, part.Packed, part.PackedCrc32, part.PackedSize);
    const bool again = !part.External && FOPC->Carried(part.Name);
    // The drawing's own relationships are numbered by the part it now stands in.
    TOPCItem *item = FOPC->AddCarried(from, part.Owner.empty() ? String() : part.Id, part.Type, part.Target,
                                      part.External, part.Name, part.ContentType, &data);
    if (!item) continue;
    if (part.Owner.empty()) ids.emplace_back(Utf8(part.Id), Utf8(item->GetId()));
    // A part carried before (another drawing of the same chart) is written once, and so are its
    // relationships: only the relationship to it is new, and the parts it relates to are not
    // related again.
    if (!part.External && !again) made.emplace(LowerCase(part.Name), item);
  }
  return MapKeptRelationshipIds(AKept.Xml, AKept.Namespaces, ids);
}

void TDocxManager::CommitSaveToStream() {
  FOPC->Close();
}

std::string TDocxManager::WriteRel(TObject *AObject) {
  auto *pict = dynamic_cast<TKDNPicture *>(AObject);
  if (!pict) throw Exception(u"Unknown object in WriteRel");
  return Utf8(WriteImage(pict));
}

String TDocxManager::WriteImage(TKDNPicture *APicture) {
  // A picture type without an extension of its own is still stored under one.
  String ext = APicture->Ext();
  if (ext.empty()) ext = u"bin";
  TOPCItem *item;
  if (APicture->TempName().empty()) {
    TMemoryStream copy;
    TStream *data = APicture->OrigData();
    if (!data) {
      APicture->SaveToStream(&copy);
      data = &copy;
    }
    data->SetPosition(0);
    item = FOPC->AddImage(APicture->TempIndex(), ext, data);
    data->SetPosition(0);
    APicture->SetTempName(u"Done");
  } else {
    item = FOPC->AddImage(APicture->TempIndex(), ext, nullptr);
  }
  return item->GetId();
}

}  // namespace kdn
