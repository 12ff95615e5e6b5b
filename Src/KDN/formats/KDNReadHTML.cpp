#include "formats/KDNReadHTML.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "formats/KDNHTMLDOM.h"
#include "formats/KDNWriteHTML.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNFramework.h"
#include "foundation/KDNMemoryBudget.h"
#include "foundation/KDNUtils.h"
#include "foundation/xsbKDNPUtils.h"
#include "gdi/KDNFontsLinux.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

// Tables nested deeper than this are read as plain content: the model walks tables recursively.
constexpr int kMaxTableDepth = 48;
constexpr uint32_t kNoColor = 0xFF000000u;
// A page printed by a word processor: 2 cm from the paper's left edge and 1 cm from the others.
constexpr double kPageMargin = 72 / 2.54;
// The room below a block of text (a paragraph, a list, preformatted lines): half a centimetre.
constexpr double kBlockRoom = 72 / 2.54 / 2;
// How far each level of a list stands in from the one before it: 1.25 cm.
constexpr double kListStep = 72 / 2.54 * 1.25;
// Headings h1 to h6: the room above and below them, in points.
constexpr double kHeadingAbove[] = {12, 10, 7, 6, 6, 3};
constexpr double kHeadingBelow[] = {kBlockRoom, 6, 6, 6, 3, 3};

String U(std::string_view AUtf8) {
  return UTF8ToString(AUtf8);
}

std::string AttrValue(const TXsbHtmlDOMNode *ANode, TKDNHAttributeId AId) {
  const TXsbDOMAttribute *a = FindHtmlAttr(ANode, AId);
  return a ? a->FValue : std::string();
}

// Whether the element's text runs right to left: the nearest "dir" attribute or inline
// "direction" of it and its ancestors (of the nearest 64, so that deep nesting stays cheap).
bool ReadsRightToLeft(const TXsbDOMNode *ANode) {
  for (int depth = 0; ANode && depth < 64; ANode = ANode->Parent(), ++depth) {
    const auto *html = dynamic_cast<const TXsbHtmlDOMNode *>(ANode);
    if (!html) continue;
    const std::string dir = LowerCase(AttrValue(html, kdaDir));
    if (dir == "rtl" || dir == "ltr") return dir == "rtl";
    std::string style = LowerCase(AttrValue(html, kdaStyle));
    std::erase_if(style, [](char c) { return c == ' ' || c == '\t'; });
    if (style.find("direction:rtl") != std::string::npos) return true;
    if (style.find("direction:ltr") != std::string::npos) return false;
  }
  return false;
}

// An integer attribute: optional sign and digits, nothing else.
bool AttrInt(const TXsbHtmlDOMNode *ANode, TKDNHAttributeId AId, int32_t &AValue) {
  const TXsbDOMAttribute *a = FindHtmlAttr(ANode, AId);
  if (!a) return false;
  std::string_view v = TrimView(a->FValue);
  if (!v.empty() && v[0] == '+') v.remove_prefix(1);
  return XmlTryStrToInt(v, AValue);
}

inline bool IsWsChar(Char c) {
  return c == u' ' || c == u'\t' || c == u'\f' || c == 0x200B;
}

bool IsBlockName(const TXsbHtmlDOMNode *ANode) {
  switch (ANode->FHtmlTag) {
    case kdtDIV:
    case kdtDL:
    case kdtDT:
    case kdtDD:
    case kdtADDRESS:
    case kdtCENTER:
    case kdtFORM:
    case kdtFIELDSET:
    case kdtMENU:
    case kdtNOFRAMES:
      return true;
    case KDNHtmlNoTag: {
      static constexpr std::string_view names[] = {"section", "article",    "aside",   "nav",     "main",
                                                   "figure",  "figcaption", "details", "summary", "hgroup"};
      for (std::string_view n : names)
        if (ANode->FQName == n) return true;
      return false;
    }
    default:
      return false;
  }
}

// Whether the element starts paragraphs of its own (a page break before it has a paragraph to go
// to); text-level elements do not.
bool StartsBlock(const TXsbHtmlDOMNode *ANode) {
  switch (ANode->FHtmlTag) {
    case kdtP:
    case kdtH1:
    case kdtH2:
    case kdtH3:
    case kdtH4:
    case kdtH5:
    case kdtH6:
    case kdtBLOCKQUOTE:
    case kdtPRE:
    case kdtUL:
    case kdtOL:
    case kdtDIR:
    case kdtLI:
    case kdtTABLE:
    case kdtTR:
    case kdtTD:
    case kdtTH:
      return true;
    default:
      return IsBlockName(ANode);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Links, row spans

TKDNHtmlLink::TKDNHtmlLink(const TXsbDOMAttributes &AAttributes) {
  for (int i = 0; i < AAttributes.Count(); ++i) {
    const TXsbDOMAttribute *a = AAttributes.GetItems(i);
    switch (a->FId) {
      case kdaHref:
        FHref = U(a->FValue);
        break;
      case kdaHreflang:
        FHrefLang = U(LowerCase(a->FValue));
        break;
      case kdaType:
        FType = U(LowerCase(a->FValue));
        break;
      case kdaMedia: {
        std::string v = LowerCase(a->FValue);
        size_t s = 0;
        while (s < v.size()) {
          size_t e = v.find_first_of(", ", s);
          if (e == std::string::npos) e = v.size();
          String item = U(std::string_view(v).substr(s, e - s));
          for (int m = 0; m < ahlmdUnknown; ++m)
            if (item == KDNHtmlLinkMediaDeviceNames[m]) FMedia.push_back(static_cast<TKDNHtmlLinkMediaDevice>(m));
          s = e + 1;
        }
        break;
      }
      case kdaRel: {
        String rel = U(LowerCase(a->FValue));
        FRelation = ahlrUnknown;
        for (int r = 0; r < ahlrUnknown; ++r)
          if (rel == KDNHtmlLinkRelationNames[r]) FRelation = static_cast<TKDNHtmlLinkRelation>(r);
        break;
      }
      default:
        break;
    }
  }
  if (FMedia.empty()) FMedia.push_back(ahlmdAll);
  FIsCSS = FRelation == ahlrStylesheet;
}

bool TKDNHtmlLink::HasMediaDevice(TKDNHtmlLinkMediaDevice AMedia) const {
  return std::find(FMedia.begin(), FMedia.end(), AMedia) != FMedia.end();
}

bool TKDNHtmlLink::HasMediaDevice(std::initializer_list<TKDNHtmlLinkMediaDevice> AMedias) const {
  for (TKDNHtmlLinkMediaDevice m : AMedias)
    if (HasMediaDevice(m)) return true;
  return false;
}

TKDNHtmlLink *TKDNHtmlLinks::Add(const TXsbDOMAttributes &AAttributes) {
  auto link = std::make_unique<TKDNHtmlLink>(AAttributes);
  TKDNHtmlLink *result = link.get();
  TKDNObjectList<TKDNHtmlLink>::Add(std::move(link));
  return result;
}

bool TKDNHtmlLinks::MakeCSSList() {
  FResultList.clear();
  for (int i = 0; i < Count(); ++i) {
    TKDNHtmlLink *l = Items(i);
    if (l->FIsCSS && l->HasMediaDevice({ahlmdAll, ahlmdScreen})) FResultList.push_back(l->FHref);
  }
  return !FResultList.empty();
}

void TKDNHtmlRowSpans::Add(TKDNTable *ATable, TKDNTableCell *ACell, int32_t ARows) {
  TKDNObjectList<TKDNHtmlRowSpan>::Add(std::make_unique<TKDNHtmlRowSpan>(ATable, ACell, ARows));
}

bool TKDNHtmlRowSpans::GetAndDelete(TKDNTable *ATable, TKDNTableCell *&ACell, int32_t &ARows) {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->FTable == ATable) {
      ACell = Items(i)->FCell;
      ARows = Items(i)->FRows;
      Delete(i);
      return true;
    }
  return false;
}

// ---------------------------------------------------------------------------------------------
// The reader

// One open element of the walk.
struct TKDNReadHTML::TFrame {
  TXsbHtmlDOMNode *Node = nullptr;
  int Next = 0;      // the next child to walk
  uint8_t Kind = 0;  // the element's tag id (KDNHtmlNoTag for names outside the list)
  bool Begun = false;
  bool Saved = false;    // the formats were saved and are restored on leaving
  bool Block = false;    // a new paragraph is due after it
  bool Table = false;    // a table frame that pushed a table
  bool Caption = false;  // the table's first child is its caption, walked before the table
  bool Skip = false;     // the children are not walked
  bool SavedRaw = false;
  bool HasList = false;
  bool HasItem = false;
  TKDNNumberingStyleType SavedNumbering = anstNone;
  TKDNBulletListStyle SavedBullet = ablsDefault;
  TKDNLogPara *SavedListLast = nullptr;
  bool SavedListOpen = false;
  bool SavedInItem = false;
  int SavedListStart = 0;
  TKDNLogPara *SavedItemPara = nullptr;
  TKDNLogParas *SavedParas = nullptr;
  TKDNTableStack SavedTables;
  bool HasParas = false;
  String SavedURL;
  bool HasURL = false;
  TKDNTable *TableObj = nullptr;
  // A table of our pages that goes on with the one before it (its rows join that table when it
  // ends), and where its rows stand across the text.
  TKDNTable *GoesOnFrom = nullptr;
  TKDNPapTextAlign RowsAlign = kdptaLeft;
  bool Padding = false;  // a list item's padding-left
  double PaddingPt = 0;
  bool SavedListFirst = false;
  int SavedListDepth = 0;
  TKDNLogParas *SavedListParas = nullptr;
  int SavedNumberingLevel = 0;
  bool HasNotes = false;   // the page's notes block: the destination and the kind return on leaving
  bool RoomBelow = false;  // a block whose last paragraph leaves a block's room below it
};

TKDNReadHTML::TKDNReadHTML(TKDNLogDocEditor *AEditor)
    : TKDNImportDoc(AEditor),
      FDefaultCSS(std::make_unique<TStringList>()),
      FLinks(std::make_unique<TKDNHtmlLinks>()),
      FPageHLinks(std::make_unique<TStringList>()),
      FOptions{arhoIgnoreAlignOnLI} {
  FParas = AEditor->Paras();
  FCHPX = std::make_unique<TKDNCHPX>(AEditor->MasterCHP());
  FCHPX->SetFontName(u"Times New Roman");
  // Text without a size of its own is of the size a browser and a word processor give it.
  FCHPX->SetSize(12);
  FCurrBrdrs = std::make_unique<TKDNDocPropBorders>();
}

TKDNReadHTML::~TKDNReadHTML() = default;

void TKDNReadHTML::LoadFromFile(const String &AFilename) {
  if (!FileExists(AFilename)) return;
  const TKDNLoadBudget budget(AFilename);
  FFilename = AFilename;
  TFileStream f(AFilename, fmOpenRead | fmShareDenyNone);
  Int64 size = f.Size();
  std::string bytes(static_cast<size_t>(std::max<Int64>(0, size)), '\0');
  bytes.resize(static_cast<size_t>(f.Read(bytes.data(), size)));
  // Script blocks go before parsing; the search is case-sensitive.
  for (;;) {
    size_t s = bytes.find("<script");
    if (s == std::string::npos) break;
    size_t e = bytes.find("</script>");
    if (e == std::string::npos || e < s) break;
    bytes.erase(s, e + 9 - s);
  }
  TBytesStream stream(TBytes(bytes.begin(), bytes.end()));
  LoadFromStream(&stream, false);
}

void TKDNReadHTML::LoadFromFile(const String &AFilename, TKDNLogParas *AParas) {
  FParas = AParas;
  LoadFromFile(AFilename);
}

void TKDNReadHTML::LoadFromStream(TStream *AStream, bool AAppend) {
  Load(AStream, AAppend);
}

void TKDNReadHTML::LoadFromStream(TStream *AStream, TKDNLogParas *AParas, bool AAppend) {
  FParas = AParas;
  Load(AStream, AAppend);
}

namespace {

// The first element of that name within a few levels below ANode (pages without html, or with
// body inside an unclosed head, have it deeper or higher than usual).
TXsbHtmlDOMNode *FindElement(TXsbHtmlDOMNode *ANode, TKDNHTagId ATag, int ADepth) {
  for (int i = 0; i < ANode->Count(); ++i)
    if (ANode->GetItems(i)->FHtmlTag == ATag) return ANode->GetItems(i);
  if (ADepth <= 0) return nullptr;
  for (int i = 0; i < ANode->Count(); ++i) {
    TXsbHtmlDOMNode *c = ANode->GetItems(i);
    if (c->FHtmlTag == kdtHTML || c->FHtmlTag == kdtHEAD || c->FHtmlTag == kdtBODY)
      if (TXsbHtmlDOMNode *f = FindElement(c, ATag, ADepth - 1)) return f;
  }
  return nullptr;
}

}  // namespace

void TKDNReadHTML::Load(TStream *AStream, bool AAppend) {
  const TKDNLoadBudget budget;
  // Link addresses and the base address are split by the platform's URL hook: installed here, so
  // that a page reads the same whether or not something else in the process started the platform.
  KDNPlatformStartup();
  auto dom = std::make_unique<TKDNHtmlDOM>(FCascade.CSS());
  dom->LoadFromStreamHtml(AStream);
  // The page's style comments went into the store as the tree was built.
  FCascade.Changed();
  TXsbHtmlDOMNode *root = dom->Root();
  TXsbHtmlDOMNode *html = FindElement(root, kdtHTML, 0);
  TXsbHtmlDOMNode *head = FindElement(root, kdtHEAD, 2);
  TXsbHtmlDOMNode *body = FindElement(root, kdtBODY, 3);
  ReadHead(head);
  // Style sheets outside the head (pasted fragments carry them in their body) count as well.
  std::vector<TXsbHtmlDOMNode *> work{root};
  while (!work.empty()) {
    TXsbHtmlDOMNode *n = work.back();
    work.pop_back();
    if (n == head) continue;
    if (n->FHtmlTag == kdtSTYLE) {
      if (!n->FContent.empty()) ReadCSS(U(n->FContent));
      continue;
    }
    for (int i = n->Count() - 1; i >= 0; --i)
      if (!n->GetItems(i)->IsText()) work.push_back(n->GetItems(i));
  }
  // A page without a body element (a fragment, a bare paragraph) is all body.
  if (!body) body = html ? html : root;
  ReadBody(body, AAppend);
}

void TKDNReadHTML::ReadHead(TXsbHtmlDOMNode *AHead) {
  for (int i = 0; AHead && i < AHead->Count(); ++i) {
    TXsbHtmlDOMNode *n = AHead->GetItems(i);
    switch (n->FHtmlTag) {
      case kdtBASE:
        FBaseURL.SetAsString(U(AttrValue(n, kdaHref)));
        break;
      case kdtLINK:
        if (!FOptions.Contains(arhoIgnoreCSS)) FLinks->Add(n->FAttributes);
        break;
      case kdtSTYLE:
        if (!n->FContent.empty()) ReadCSS(U(n->FContent));
        break;
      case kdtTITLE: {
        // The title's text, with its references decoded and its blanks collapsed.
        String t;
        std::string raw = n->FContent;
        for (int k = 0; k < n->Count(); ++k)
          if (n->GetItems(k)->IsText()) raw += n->GetItems(k)->FContent;
        String decoded = DecodeRefs(U(raw));
        bool blank = true;
        for (Char c : decoded) {
          bool ws = IsWsChar(c) || c == u'\r' || c == u'\n';
          if (ws) {
            if (!blank) t += u' ';
            blank = true;
          } else {
            t += c;
            blank = false;
          }
        }
        while (!t.empty() && t.back() == u' ') t.pop_back();
        FTitle = t;
        break;
      }
      case kdtMETA: {
        std::string name = AttrValue(n, kdaName);
        for (char &c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        String *into = name == "author"           ? &FAuthor
                       : name == "description"    ? &FDescription
                       : name == "keywords"       ? &FKeywords
                       : name == "subject"        ? &FSubject
                       : name == "classification" ? &FClassification
                       : name == "category"       ? &FCategory
                                                  : nullptr;
        if (into) *into = Trim(U(AttrValue(n, kdaContent)));
        break;
      }
      default:
        break;
    }
  }
  if (FDefaultCSS->Count() > 0) {
    String all;
    for (int i = 0; i < FDefaultCSS->Count(); ++i) all += FDefaultCSS->Strings(i) + u"\n";
    ReadCSS(all);
  }
  if (!FOptions.Contains(arhoIgnoreCSS) && !FFilename.empty() && FLinks->MakeCSSList()) {
    for (const String &href : FLinks->FResultList) {
      String path;
      if (HtmlFindFileOnDisk(FFilename, href, path)) ReadCSSFile(path);
    }
  }
}

void TKDNReadHTML::ReadBody(TXsbHtmlDOMNode *ABody, bool AAppend) {
  TKDNLogDocEditor *doc = Doc();
  const bool own = FParas == doc->Paras();
  if (!AAppend && own) doc->Clear();
  // A page read as the whole document gives it its title and the head's meta data; text added
  // to a document leaves the document's own.
  if (!AAppend && own && !doc->ParentDoc())
    if (TKDNDocumentProperties *props = doc->DocumentProps()) {
      props->FTitle = FTitle;
      props->FAuthor = FAuthor;
      props->FComment = FDescription;
      props->FTags = FKeywords;
      props->FSubject = FSubject.empty() ? FClassification : FSubject;
      props->FCategories = FCategory;
    }
  // A page has no paper of its own: it is printed with a word processor's margins, whatever
  // margins its body has on a screen.
  if (!AAppend && own && ModifyLayout())
    if (TKDNSEP *sep = doc->SEP()) {
      sep->FMargLeft = 2 * kPageMargin;
      sep->FMargTop = sep->FMargRight = sep->FMargBottom = kPageMargin;
    }
  // The page's default font becomes the document's.
  if (own) doc->MasterCHP()->Merge(FCHPX.get());
  FCurrPAPX = std::make_unique<TKDNPAPX>(doc->MasterPAP());
  // Lines follow each other single-spaced and blocks have no room around them but what their
  // kind gives them (below), whatever the document's defaults are.
  FCurrPAPX->SetLineSpacingType(aplstSingle);
  FCurrPAPX->SetLineSpacing(1);
  FCurrPAPX->SetSpaceBefore(0);
  FCurrPAPX->SetSpaceAfter(0);
  FCurrCHPX = std::make_unique<TKDNCHPX>(doc->MasterCHP());
  FCurrBrdrs->Clear();
  FSavedCount = 0;
  FCurrText.clear();
  FBlankHeld = false;
  FAddParaOnCR = false;
  FPageBreakDue = false;
  FRawMode = false;
  FCurrURL.clear();
  FListLast = nullptr;
  FListOpen = false;
  FListParas = nullptr;
  FListDepth = 0;
  FNoteMarks.clear();
  FPendingTargets.clear();
  FNotesKind = -1;
  FBodyNode = ABody;
  FBoxPara = nullptr;
  FNotFound = TMissing();
  FUnreadable = TMissing();
  FRadios = 0;
  doc->BeginUpdate();
  // The update ends also after a failure, as a step of the load rather than from a destructor: it
  // can raise too (the load's budget), and then that error ends the load.
  try {
    Save();
    Start(ABody, false);
    Walk(ABody);
    Restore();
    Flush();
    // Targets after the last text lead to the end of the page.
    if (!FPendingTargets.empty()) PlaceTargets(CurrentPara());
    FinishNotes();
    // "1 picture ..., shown as an empty frame", "2 pictures ..., shown as empty frames".
    auto shown = [](const TMissing &AMissing) {
      return Format(u"%s of the page, shown as %s (the first: \"%s\")",
                    {KDNCounted(AMissing.Count, u"picture", u"pictures"),
                     String(AMissing.Count == 1 ? u"an empty frame" : u"empty frames"), AMissing.First});
    };
    if (FNotFound.Count > 0 && doc->Errors()) doc->Errors()->Warning(u"pictures not found: " + shown(FNotFound), 3601);
    if (FUnreadable.Count > 0 && doc->Errors())
      doc->Errors()->Warning(u"pictures that cannot be read: " + shown(FUnreadable), 3600);
    if (FRadios > 0 && doc->Errors())
      doc->Errors()->Warning(Format(u"radio buttons read as check boxes: %s of the page (the document has no radio "
                                    u"buttons; each keeps its name and whether it is chosen)",
                                    {KDNCounted(FRadios, u"radio button", u"radio buttons")}),
                             3601);
    if (own) {
      FParas->Validate();
    } else if (!FParas->Empty() && FParas->_Last()->Type_() == alptPara) {
      // Content for pasting ends without a paragraph end of its own, as pasted text does.
      static_cast<TKDNLogPara *>(FParas->_Last())->SetPilcrow(false);
    }
  } catch (...) {
    doc->EndUpdate();
    throw;
  }
  doc->EndUpdate();
}

// ---------------------------------------------------------------------------------------------
// The walk: an explicit stack of open elements, so that deep nesting cannot exhaust the call stack.

void TKDNReadHTML::Walk(TXsbHtmlDOMNode *ABody) {
  std::vector<TFrame> stack;
  stack.emplace_back();
  stack.back().Node = ABody;
  stack.back().Kind = KDNHtmlNoTag;
  stack.back().Begun = true;
  while (!stack.empty()) {
    TFrame &f = stack.back();
    if (!f.Begun) {
      f.Begun = true;
      Begin(f, stack);
      continue;
    }
    if (!f.Skip && f.Next < f.Node->Count()) {
      TXsbHtmlDOMNode *child = f.Node->GetItems(f.Next++);
      Enter(child, stack);
      continue;
    }
    if (stack.size() == 1) break;
    Leave(stack.back());
    // What lies inside a walked element is not looked at again (rules look at an element, its
    // ancestors and its earlier siblings themselves): freed now, its room serves the document.
    TXsbHtmlDOMNode *done = stack.back().Node;
    stack.pop_back();
    done->Clear();
  }
}

namespace {

// Most elements have no formatting of their own: their saved formats and the formats restored
// after them are then empty both, which a copy would leave as they are.
bool NoSides(const TKDNDocPropBorders *ABorders) {
  return !ABorders->Left() && !ABorders->Top() && !ABorders->Right() && !ABorders->Bottom();
}

void CopyFormats(TKDNCHPX *ACHPX, const TKDNCHPX *AFrom) {
  if (ACHPX->Count() > 0 || AFrom->Count() > 0) ACHPX->Assign(AFrom, nullptr);
}

void CopyFormats(TKDNPAPX *APAPX, const TKDNPAPX *AFrom) {
  if (APAPX->Count() > 0 || AFrom->Count() > 0 || APAPX->FCHPX || AFrom->FCHPX) APAPX->Assign(AFrom, nullptr);
}

void CopyFormats(TKDNDocPropBorders *ABorders, const TKDNDocPropBorders *AFrom) {
  if (!NoSides(ABorders) || !NoSides(AFrom)) ABorders->Assign(AFrom);
}

}  // namespace

void TKDNReadHTML::Save() {
  if (FSavedCount == FSaved.size())
    FSaved.push_back({std::make_unique<TKDNCHPX>(FCurrCHPX->FCHP), std::make_unique<TKDNPAPX>(FCurrPAPX->FPAP),
                      std::make_unique<TKDNDocPropBorders>()});
  TSavedFormats &s = FSaved[FSavedCount++];
  if (s.CHPX->FCHP != FCurrCHPX->FCHP) s.CHPX = std::make_unique<TKDNCHPX>(FCurrCHPX->FCHP);
  if (s.PAPX->FPAP != FCurrPAPX->FPAP) s.PAPX = std::make_unique<TKDNPAPX>(FCurrPAPX->FPAP);
  CopyFormats(s.CHPX.get(), FCurrCHPX.get());
  // Copying keeps a paragraph mark's format the source lacks: the slot's earlier one goes first.
  s.PAPX->FCHPX.reset();
  CopyFormats(s.PAPX.get(), FCurrPAPX.get());
  CopyFormats(s.Brdrs.get(), FCurrBrdrs.get());
}

void TKDNReadHTML::Restore() {
  if (FSavedCount == 0) return;
  const TSavedFormats &s = FSaved[--FSavedCount];
  CopyFormats(FCurrCHPX.get(), s.CHPX.get());
  CopyFormats(FCurrPAPX.get(), s.PAPX.get());
  CopyFormats(FCurrBrdrs.get(), s.Brdrs.get());
}

void TKDNReadHTML::RoomBelowLast() {
  TKDNLogParas *d = Dest();
  if (d->Empty() || d->_Last()->Type_() != alptPara) return;
  TKDNLogPara *p = static_cast<TKDNLogPara *>(d->_Last());
  // An item's paragraph still waiting for its text is no block of text yet.
  if (p->Count() == 0 || p == FItemPara) return;
  if (!p->PAPX() || p->PAPX()->GetSpaceAfter() == 0) p->AddPAPX()->SetSpaceAfter(kBlockRoom);
}

void TKDNReadHTML::BlockStart() {
  TKDNLogParas *d = Dest();
  if (d->Empty()) return;
  TKDNLogParaItem *last = d->_Last();
  if (last->Type_() != alptPara || static_cast<TKDNLogPara *>(last)->Count() > 0 || !FCurrText.empty())
    FAddParaOnCR = true;
}

bool TKDNReadHTML::Enter(TXsbHtmlDOMNode *ANode, std::vector<TFrame> &AStack) {
  const uint8_t tag = ANode->FHtmlTag;
  if (tag == kdtTEXT) {
    EnterText(ANode);
    return false;
  }
  // Any element with an id is a place a link may lead to.
  if (const TXsbDOMAttribute *id = FindHtmlAttr(ANode, kdaId)) MarkTarget(id->FValue);
  if (EnterLeaf(ANode)) return false;
  AStack.emplace_back();
  TFrame &f = AStack.back();
  f.Node = ANode;
  f.Kind = tag;
  f.Begun = true;
  switch (tag) {
    case kdtA:
    case kdtB:
    case kdtSTRONG:
    case kdtI:
    case kdtDFN:
    case kdtEM:
    case kdtCITE:
    case kdtVAR:
    case kdtU:
    case kdtINS:
    case kdtS:
    case kdtSTRIKE:
    case kdtDEL:
    case kdtCODE:
    case kdtTT:
    case kdtKBD:
    case kdtSAMP:
    case kdtMARK:
    case kdtSUB:
    case kdtSUP:
    case kdtBIG:
    case kdtSMALL:
    case kdtFONT:
    case kdtQ:
    case kdtBDO:
      EnterCharacter(f, ANode);
      break;
    case kdtHEADER:
    case kdtFOOTER:
      EnterHeaderFooter(f, ANode);
      break;
    case kdtTABLE:
    case kdtTR:
    case kdtTD:
    case kdtTH:
      // Last: the table's caption pushes a frame of its own.
      EnterTable(AStack, ANode);
      break;
    case kdtOL:
    case kdtUL:
    case kdtDIR:
    case kdtLI:
      EnterList(f, ANode);
      break;
    default:
      EnterBlock(f, ANode);
      break;
  }
  return true;
}

void TKDNReadHTML::EnterText(TXsbHtmlDOMNode *ANode) {
  if (FAddParaOnCR && !ANode->ContentIsWhitespaceOrCRLF()) AddPara();
  FCurrText += U(ANode->FContent);
  Flush();
}

// Elements without children of their own to walk: skipped ones, lines, breaks, pictures, the base
// address. True when ANode was one of them.
bool TKDNReadHTML::EnterLeaf(TXsbHtmlDOMNode *ANode) {
  switch (ANode->FHtmlTag) {
    case kdtSCRIPT:
    case kdtNOSCRIPT:
    case kdtIFRAME:
    case kdtSTYLE:
    case kdtHEAD:
    case kdtTITLE:
      return true;
    case kdtHR: {
      // The line that parts the text from its notes is no line of the text.
      if (ANode->HasClass("hr33"))
        for (TXsbHtmlDOMNode *next = ANode->NextSibling(); next; next = next->NextSibling()) {
          if (next->IsText() && next->ContentIsWhitespaceOrCRLF()) continue;
          if (next->FHtmlTag == kdtDIV && (next->HasClass("footnotes") || next->HasClass("endnotes"))) return true;
          break;
        }
      Flush();
      if (FAddParaOnCR) AddPara();
      CurrentPara()->AppendHorizontalLine(agohatCentered, 1.5);
      AddContent(U(ANode->FContent));
      return true;
    }
    case kdtBR: {
      Flush();
      if (FAddParaOnCR) AddPara();
      CurrentPara()->AppendBreak(acrbtLineBreak);
      Save();
      // The text after the break starts its line: its leading blanks go (not its trailing ones,
      // which part it from the next word).
      String content = U(ANode->FContent);
      size_t k = 0;
      while (k < content.size() && (IsWsChar(content[k]) || content[k] == u'\r' || content[k] == u'\n')) ++k;
      StartCSS(ANode);
      StartContent(ANode, false, content.substr(k));
      Restore();
      return true;
    }
    case kdtIMG:
      DoIMG(ANode);
      return true;
    case kdtINPUT:
      DoInput(ANode);
      return true;
    case kdtBASE:
      FBaseURL.SetAsString(U(AttrValue(ANode, kdaHref)));
      AddContent(U(ANode->FContent));
      return true;
    default:
      return false;
  }
}

// Elements that change the character format of their content (and the quote and link marks).
void TKDNReadHTML::EnterCharacter(TFrame &f, TXsbHtmlDOMNode *ANode) {
  const uint8_t tag = ANode->FHtmlTag;
  switch (tag) {
    case kdtA: {
      if (EnterNoteMark(f, ANode)) break;
      Save();
      f.Saved = true;
      f.HasURL = true;
      f.SavedURL = FCurrURL;
      std::string name = AttrValue(ANode, kdaName);
      const TXsbDOMAttribute *href = FindHtmlAttr(ANode, kdaHref);
      if (!name.empty()) {
        if (!FStrictHtml5) MarkTarget(name);
      } else if (href) {
        FCurrURL = U(href->FValue);
      }
      // Only a link looks like one; a named anchor is a place, not a link.
      if (!FCurrURL.empty()) {
        FCurrCHPX->SetUnderline(kdcuSingle);
        FCurrCHPX->SetColor(0x0000FF);
      }
      Start(ANode, false);
      break;
    }
    case kdtB:
    case kdtSTRONG:
      Save();
      f.Saved = true;
      FCurrCHPX->SetBold(true);
      Start(ANode, false);
      break;
    // As a browser's own style sheet shows them.
    case kdtI:
    case kdtDFN:
    case kdtEM:
    case kdtCITE:
    case kdtVAR:
      Save();
      f.Saved = true;
      FCurrCHPX->SetItalic(true);
      Start(ANode, false);
      break;
    case kdtU:
    case kdtINS:
      Save();
      f.Saved = true;
      FCurrCHPX->SetUnderline(kdcuSingle);
      Start(ANode, false);
      break;
    case kdtS:
    case kdtSTRIKE:
    case kdtDEL:
      Save();
      f.Saved = true;
      FCurrCHPX->SetStrikeThrough(true);
      Start(ANode, false);
      break;
    case kdtCODE:
    case kdtTT:
    case kdtKBD:
    case kdtSAMP:
      Save();
      f.Saved = true;
      FCurrCHPX->SetFontName(u"Courier New");
      Start(ANode, false);
      break;
    case kdtMARK:
      Save();
      f.Saved = true;
      FCurrCHPX->SetFillColor(0xFFFF00);
      Start(ANode, false);
      break;
    case kdtSUB:
    case kdtSUP:
      Save();
      f.Saved = true;
      FCurrCHPX->SetSubSuperscript(tag == kdtSUB ? kdcssSubscript : kdcssSuperscript);
      Start(ANode, false);
      break;
    case kdtBIG:
    case kdtSMALL:
      Save();
      f.Saved = true;
      if (tag == kdtSMALL)
        FCurrCHPX->SetSize(FCurrCHPX->GetSize() * 0.75);
      else if (!FStrictHtml5)
        FCurrCHPX->SetSize(FCurrCHPX->GetSize() * 1.25);
      Start(ANode, false);
      break;
    case kdtFONT:
      Save();
      f.Saved = true;
      if (!FStrictHtml5) {
        if (const TXsbDOMAttribute *c = FindHtmlAttr(ANode, kdaColor))
          FCurrCHPX->SetColor(GetAttrColor(c->FValue, FCurrCHPX->GetColor()));
        std::string face = LowerCase(TrimView(AttrValue(ANode, kdaFace)));
        if (!face.empty()) FCurrCHPX->SetFontName(U(face));
        if (FindHtmlAttr(ANode, kdaSize)) {
          int32_t size = 3;
          if (!AttrInt(ANode, kdaSize, size)) size = 3;
          static constexpr double sizes[] = {8, 10, 12, 13.5, 18, 24, 36};
          FCurrCHPX->SetSize(sizes[std::clamp(size, 1, 7) - 1]);
        }
      }
      Start(ANode, false);
      break;
    case kdtQ:
      Save();
      f.Saved = true;
      FCurrText += u'"';
      Start(ANode, false);
      break;
    case kdtBDO:
      Save();
      f.Saved = true;
      if (AttrValue(ANode, kdaDir) == "rtl") FCurrCHPX->SetRTL(true);
      Start(ANode, false);
      break;
    default:
      break;
  }
}

// Block elements: paragraphs, headings, quotes, preformatted text, divisions, and every other name.
void TKDNReadHTML::EnterBlock(TFrame &f, TXsbHtmlDOMNode *ANode) {
  const uint8_t tag = ANode->FHtmlTag;
  switch (tag) {
    case kdtCENTER:
      Save();
      f.Saved = true;
      f.Block = true;
      BlockStart();
      if (!FStrictHtml5) FCurrPAPX->SetAlignment(kdptaCenter);
      Start(ANode, false);
      break;
    case kdtP:
      Save();
      f.Saved = true;
      f.Block = true;
      FAddParaOnCR = false;
      if (!FStrictHtml5)
        if (const TXsbDOMAttribute *a = FindHtmlAttr(ANode, kdaAlign)) FCurrPAPX->SetAlignment(GetAttrAlign(a->FValue));
      FCurrPAPX->SetSpaceBefore(0);
      FCurrPAPX->SetSpaceAfter(kBlockRoom);
      StartCSS(ANode);
      RoomBelowLast();
      StartContent(ANode, true, U(ANode->FContent));
      break;
    case kdtH1:
    case kdtH2:
    case kdtH3:
    case kdtH4:
    case kdtH5:
    case kdtH6: {
      Save();
      f.Saved = true;
      f.Block = true;
      FAddParaOnCR = false;
      FCurrCHPX->SetBold(true);
      // A heading of the document's own kind, which word processors list and number; the page's
      // look stays: the style's colour and font give way to the text's.
      FCurrPAPX->SetStyle(HeadingStyle(tag - kdtH1 + 1));
      if (!FCurrCHPX->Assigned(kdciColor)) FCurrCHPX->SetColor(FCurrCHPX->GetColor());
      if (!FCurrCHPX->Assigned(kdciFontName)) FCurrCHPX->SetFontName(FCurrCHPX->GetFontName());
      // The heading's level in the outline (0 for h1), which a table of contents collects; kept
      // also where it equals the master's.
      FCurrPAPX->SetAsInteger(kdpiOutlineLevel, tag - kdtH1);
      FCurrPAPX->SetSpaceBefore(kHeadingAbove[tag - kdtH1]);
      FCurrPAPX->SetSpaceAfter(kHeadingBelow[tag - kdtH1]);
      StartCSS(ANode);
      if (!FValues.HasFontSize) {
        static constexpr double sizes[] = {24, 18, 13.5, 12, 10, 8};
        FCurrCHPX->SetSize(sizes[tag - kdtH1]);
      }
      RoomBelowLast();
      StartContent(ANode, true, U(ANode->FContent));
      break;
    }
    case kdtBLOCKQUOTE:
      Save();
      f.Saved = true;
      f.Block = true;
      f.RoomBelow = true;
      FCurrPAPX->SetIndentLeft(30);
      FCurrPAPX->SetIndentRight(30);
      StartCSS(ANode);
      RoomBelowLast();
      StartContent(ANode, true, U(ANode->FContent));
      break;
    case kdtPRE: {
      Save();
      f.Saved = true;
      f.Block = true;
      f.SavedRaw = FRawMode;
      FRawMode = true;
      FCurrCHPX->SetFontName(u"Courier New");
      // Preformatted lines are set as a browser sets them: smaller than the text, single-spaced,
      // as a block of their own.
      FCurrCHPX->SetSize(10);
      FCurrPAPX->SetLineSpacingType(aplstSingle);
      FCurrPAPX->SetLineSpacing(1);
      FCurrPAPX->SetSpaceBefore(0);
      FCurrPAPX->SetSpaceAfter(kBlockRoom);
      StartCSS(ANode);
      RoomBelowLast();
      // A line end right after the start tag is not part of the text.
      String content = U(ANode->FContent);
      if (!content.empty() && content[0] == u'\r') content.erase(0, 1);
      if (!content.empty() && content[0] == u'\n') content.erase(0, 1);
      StartContent(ANode, true, content);
      break;
    }
    case kdtDIV:
      if (EnterNotes(f, ANode)) break;
      Save();
      f.Saved = true;
      f.Block = true;
      BlockStart();
      Start(ANode, false);
      // A division not shown is read whole as hidden text (Start hides it), as a span is; one
      // placed absolutely is left out when the caller asks so.
      if (FAbsElement) f.Skip = true;
      break;
    default:
      Save();
      f.Saved = true;
      if (tag == kdtADDRESS) FCurrCHPX->SetItalic(true);
      // A definition stands a centimetre in from its term.
      if (tag == kdtDD) FCurrPAPX->SetIndentLeft(FCurrPAPX->GetIndentLeft() + kPageMargin);
      if (IsBlockName(ANode)) {
        f.Block = true;
        BlockStart();
      }
      Start(ANode, false);
      if (tag == kdtDL) {
        f.RoomBelow = true;
        RoomBelowLast();
      }
      break;
  }
}

// The element's content goes to AList, outside the tables and lists open around it, until the
// element is left (which switches back).
void TKDNReadHTML::SwitchParas(TFrame &f, TKDNLogParas *AList) {
  f.HasParas = true;
  f.SavedParas = FParas;
  std::swap(f.SavedTables, FTableStack);
  f.SavedListLast = FListLast;
  f.SavedListOpen = FListOpen;
  FListLast = nullptr;
  FListOpen = false;
  FParas = AList;
  FAddParaOnCR = false;
}

// The page's own header and footer go into the document's; those of sections stay in the text.
void TKDNReadHTML::EnterHeaderFooter(TFrame &f, TXsbHtmlDOMNode *ANode) {
  const uint8_t tag = ANode->FHtmlTag;
  Save();
  f.Saved = true;
  f.Block = true;
  // Only the page's own header and footer (children of the body) become the page's; those of
  // its sections and articles stay where they stand in the text.
  TXsbHtmlDOMNode *parent = ANode->Parent();
  if (FParas == Doc()->Paras() && !Doc()->ParentDoc() && parent && parent->FHtmlTag == kdtBODY) {
    Flush();
    TKDNLogDocEditor *sub = tag == kdtHEADER ? Doc()->Headers()->AddDefault() : Doc()->Footers()->AddDefault();
    TKDNLogParas *list = sub->Paras();
    // A new header or footer holds one empty paragraph (with an empty run): the page's text
    // takes its place.
    if (list->Count() == 1 && list->_Last()->Type_() == alptPara &&
        static_cast<TKDNLogPara *>(list->_Last())->GetFileText().empty())
      list->Clear();
    SwitchParas(f, list);
  } else {
    BlockStart();
  }
  Start(ANode, false);
}

namespace {

// A note's anchor name: "fnote" or "enote", "Ref" for the mark that starts the note itself, and
// the note's number ("fnote3", "enoteRef12"); false for any other name.
bool NoteAnchor(std::string_view AName, bool &AEndnote, bool &ARef, int &ANumber) {
  if (AName.size() < 6 || (AName[0] != 'f' && AName[0] != 'e') || AName.substr(1, 4) != "note") return false;
  AEndnote = AName[0] == 'e';
  std::string_view rest = AName.substr(5);
  ARef = rest.substr(0, 3) == "Ref";
  if (ARef) rest.remove_prefix(3);
  if (rest.empty() || rest.size() > 6) return false;
  ANumber = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return false;
    ANumber = ANumber * 10 + (c - '0');
  }
  return true;
}

// The style a note's number is shown in, from the mark's text on the page.
TKDNNumberingStyleType NoteNumberStyle(const TXsbHtmlDOMNode *AMark, int ANumber) {
  std::string text;
  std::vector<const TXsbHtmlDOMNode *> work{AMark};
  while (!work.empty() && text.size() < 64) {
    const TXsbHtmlDOMNode *n = work.back();
    work.pop_back();
    text += n->FContent;
    for (int i = n->Count() - 1; i >= 0; --i) work.push_back(n->GetItems(i));
  }
  const String shown = Trim(UTF8ToString(text));
  if (ANumber <= 0 || shown.empty()) return anstDecimal;
  const String roman = IntToRoman(ANumber);
  const String letters(static_cast<size_t>(std::min((ANumber - 1) / 26 + 1, 1000)),
                       static_cast<Char>(u'a' + (ANumber - 1) % 26));
  if (shown == LowerCase(roman)) return anstLowerRoman;
  if (shown == roman) return anstUpperRoman;
  if (shown == letters) return anstLowerLetter;
  if (shown == UpperCase(letters)) return anstUpperLetter;
  return anstDecimal;
}

// The note body's one empty paragraph, which the first note takes the place of.
bool HoldsOnlyEmptyPara(TKDNLogParas *AParas) {
  return AParas->Count() == 1 && AParas->_Last()->Type_() == alptPara &&
         static_cast<TKDNLogPara *>(AParas->_Last())->GetFileText().empty();
}

}  // namespace

// A page's notes stand after its text in a block of their kind; each note starts with a mark that
// links to the mark in the text. Read into the document's notes, they are no text of the page.
bool TKDNReadHTML::EnterNotes(TFrame &f, TXsbHtmlDOMNode *ANode) {
  const bool endnotes = ANode->HasClass("endnotes");
  if (!endnotes && !ANode->HasClass("footnotes")) return false;
  TXsbHtmlDOMNode *parent = ANode->Parent();
  if (FNotesKind >= 0 || FParas != Doc()->Paras() || Doc()->ParentDoc() || !parent ||
      (parent != FBodyNode && parent->FHtmlTag != kdtBODY))
    return false;
  TKDNLogDocEditor *sub = endnotes ? Doc()->Endnotes() : Doc()->Footnotes();
  TKDNFootnotesList *list = endnotes ? Doc()->EndnotesList() : Doc()->FootnotesList();
  if (!sub || !list) return false;
  Save();
  f.Saved = true;
  f.Block = true;
  Flush();
  TKDNLogParas *paras = sub->Paras();
  if (list->Count() == 0 && HoldsOnlyEmptyPara(paras)) paras->Clear();
  f.HasNotes = true;
  SwitchParas(f, paras);
  FNotesKind = endnotes ? 1 : 0;
  Start(ANode, false);
  return true;
}

bool TKDNReadHTML::EnterNoteMark(TFrame &f, TXsbHtmlDOMNode *ANode) {
  if (Doc()->ParentDoc() || (FNotesKind < 0 && FParas != Doc()->Paras())) return false;
  bool endnote = false, ref = false, toEndnote = false, toRef = false;
  int number = 0, toNumber = 0;
  if (!NoteAnchor(AttrValue(ANode, kdaName), endnote, ref, number)) return false;
  // The mark in the text and the mark in the note point at each other.
  const std::string href = AttrValue(ANode, kdaHref);
  if (href.size() < 2 || href[0] != '#' || !NoteAnchor(std::string_view(href).substr(1), toEndnote, toRef, toNumber) ||
      toEndnote != endnote || toRef == ref || toNumber != number)
    return false;
  const bool inNotes = FNotesKind == (endnote ? 1 : 0);
  if (ref != inNotes || (!inNotes && FNoteMarks.count({endnote, number}))) return false;
  // A note starts in the notes' own paragraphs, not in a table among them.
  if (inNotes && FTableStack.Count() > 0) return false;
  TKDNFootnotesList *list = endnote ? Doc()->EndnotesList() : Doc()->FootnotesList();
  if (!list) return false;
  Save();
  f.Saved = true;
  // The mark's number comes from its note, not from the page's text.
  f.Skip = true;
  StartCSS(ANode);
  if (FAddParaOnCR) AddPara();
  TKDNLogPara *para = CurrentPara();
  if (!inNotes) {
    TKDNCharRunFootnote *mark = para->Runs()->AddFootnoteRef();
    mark->MakeEndnote(endnote);
    FNoteMarks[{endnote, number}] = {mark, NoteNumberStyle(ANode, number)};
    return true;
  }
  // The note's mark starts its paragraph: blanks before it are no text of the note.
  if (HtmlIsOnlyWhitespaceOrCRLF(FCurrText)) {
    FCurrText.clear();
    FBlankHeld = false;
  }
  TKDNFootnoteItem *item = list->Add();
  item->FNumStyle = NoteNumberStyle(ANode, number);
  list->Reindex();
  TKDNCharRunFootnote *own = para->Runs()->AddFootnote();
  own->MakeEndnote(endnote);
  own->SetFootnote(item);
  item->SetFNotePara(para);
  if (auto it = FNoteMarks.find({endnote, number}); it != FNoteMarks.end()) {
    it->second.Run->SetFootnote(item);
    FNoteMarks.erase(it);
  }
  return true;
}

void TKDNReadHTML::FinishNotes() {
  for (const auto &[key, mark] : FNoteMarks) {
    TKDNLogDocEditor *sub = key.first ? Doc()->Endnotes() : Doc()->Footnotes();
    TKDNFootnotesList *list = key.first ? Doc()->EndnotesList() : Doc()->FootnotesList();
    TKDNLogParas *paras = sub->Paras();
    TKDNLogPara *para = list->Count() == 0 && HoldsOnlyEmptyPara(paras) ? static_cast<TKDNLogPara *>(paras->_Last())
                                                                        : paras->AppendPara();
    TKDNFootnoteItem *item = list->Add();
    item->FNumStyle = mark.Style;
    list->Reindex();
    TKDNCharRunFootnote *own = para->Runs()->AddFootnote();
    own->MakeEndnote(key.first);
    own->SetFootnote(item);
    item->SetFNotePara(para);
    item->CalcLimits();
    mark.Run->SetFootnote(item);
  }
  FNoteMarks.clear();
}

bool TKDNReadHTML::EnterTextBox(TFrame &f, TXsbHtmlDOMNode *ANode) {
  if (FTableStack.Count() > 0 || FNotesKind >= 0 || FParas != Doc()->Paras() || Doc()->ParentDoc() ||
      FOptions.Contains(arhoIgnoreAbsoluteElements))
    return false;
  // Only the table's own style places it: a style sheet that places every table makes no boxes.
  std::string style = LowerCase(AttrValue(ANode, kdaStyle));
  style.erase(std::remove_if(style.begin(), style.end(), [](char c) { return c == ' ' || c == '\t'; }), style.end());
  if (style.find("position:absolute") == std::string::npos) return false;
  TKDNHtmlCSSValues box;
  FCascade.Collect(ANode, BaseSize(), box);
  if (!box.Absolute) return false;
  Flush();
  // A box stands before the paragraph that holds it: that paragraph is made now and filled by the
  // block that follows.
  TKDNLogParas *d = Dest();
  TKDNLogPara *anchor = nullptr;
  if (FAddParaOnCR || d->Empty() || d->_Last()->Type_() != alptPara) {
    anchor = AddPara();
    FBoxPara = anchor;
  } else {
    anchor = CurrentPara();
  }
  TKDNGraphicShape *shape = anchor->AddTextBox();
  TKDNGrTextBox *text = shape ? shape->TextBox() : nullptr;
  auto *sub = text ? dynamic_cast<TKDNLogDocEditor *>(text->Owner()) : nullptr;
  if (!sub) return false;
  if (box.HasMargin[0]) shape->FPosLeft = box.Margin[0];
  if (box.HasMargin[1]) shape->FPosTop = box.Margin[1];
  if (box.HasWidth && !box.WidthPercent && box.Width > 0) shape->FWidth = box.Width;
  if (box.HasHeight && box.Height > 0) shape->FHeight = box.Height;
  // The box's rows and cells are its frame, its text is the box's: read into the box's own
  // paragraphs, as blocks.
  Save();
  f.Saved = true;
  f.Block = true;
  TKDNLogParas *list = sub->Paras();
  if (HoldsOnlyEmptyPara(list)) list->Clear();
  SwitchParas(f, list);
  return true;
}

// Tables, rows and cells; rows and cells outside a table are read as blocks.
void TKDNReadHTML::EnterTable(std::vector<TFrame> &AStack, TXsbHtmlDOMNode *ANode) {
  TFrame &f = AStack.back();
  // Rows and cells of a table read as a block are blocks too: they are no rows of the table
  // around it.
  const TXsbHtmlDOMNode *within = ANode->FHtmlTag == kdtTABLE ? nullptr : ANode->FindParent(kdtTABLE);
  const bool tableOpen = FTableStack.Count() > 0 && !(within && within->FFlatTable);
  switch (ANode->FHtmlTag) {
    case kdtTABLE:
      if (EnterTextBox(f, ANode)) break;
      if (FTableStack.Count() >= kMaxTableDepth) {
        ANode->FFlatTable = true;
        Save();
        f.Saved = true;
        f.Block = true;
        BlockStart();
        Start(ANode, false);
        break;
      }
      f.Table = true;
      f.Begun = false;
      // The caption stands before the table: it is walked first.
      for (int i = 0; i < ANode->Count(); ++i) {
        TXsbHtmlDOMNode *c = ANode->GetItems(i);
        if (c->IsText() && c->ContentIsWhitespaceOrCRLF()) continue;
        if (c->FHtmlTag == kdtCAPTION) {
          f.Caption = true;
          f.Next = i + 1;
        }
        break;
      }
      if (f.Caption) {
        TXsbHtmlDOMNode *caption = ANode->GetItems(f.Next - 1);
        AStack.emplace_back();
        TFrame &c = AStack.back();
        c.Node = caption;
        c.Kind = kdtCAPTION;
        c.Begun = true;
        c.Saved = true;
        c.Block = true;
        Save();
        FCurrPAPX->SetAlignment(kdptaCenter);
        FCurrPAPX->SetSpaceAfter(0);
        Start(caption, true);
      }
      break;
    case kdtTR:
      if (!tableOpen) {
        Save();
        f.Saved = true;
        f.Block = true;
        BlockStart();
        Start(ANode, false);
        break;
      }
      Save();
      f.Saved = true;
      DoTR(ANode);
      break;
    case kdtTD:
    case kdtTH:
      if (!tableOpen) {
        Save();
        f.Saved = true;
        f.Block = true;
        BlockStart();
        Start(ANode, false);
        break;
      }
      Save();
      f.Saved = true;
      f.RoomBelow = true;
      DoTD(ANode);
      break;
  }
}

// Ordered and bulleted lists and their items.
void TKDNReadHTML::EnterList(TFrame &f, TXsbHtmlDOMNode *ANode) {
  const uint8_t tag = ANode->FHtmlTag;
  switch (tag) {
    case kdtOL:
    case kdtUL:
    case kdtDIR: {
      Save();
      f.Saved = true;
      f.Block = true;
      f.HasList = true;
      TKDNLogParas *d = Dest();
      f.SavedNumbering = d->AutoNumbering();
      f.SavedBullet = d->BulletStyle();
      f.SavedListLast = FListLast;
      f.SavedListOpen = FListOpen;
      f.SavedInItem = FInItem;
      f.SavedListStart = FListStart;
      f.SavedItemPara = FItemPara;
      f.SavedParas = d;
      BlockStart();
      Start(ANode, false);
      // A list of its own is a block; one inside an item is a line of that item's.
      if (!(FListOpen && FInItem && FListParas == d)) {
        f.RoomBelow = true;
        RoomBelowLast();
      }
      using V = TKDNHtmlCSSValues;
      const V::TListStyle style = GetNumberingStyle(ANode);
      if (tag == kdtOL) {
        TKDNNumberingStyleType t = anstDecimal;
        if (style == V::lsLowerLatin) t = anstLowerLetter;
        if (style == V::lsUpperLatin) t = anstUpperLetter;
        if (style == V::lsLowerRoman) t = anstLowerRoman;
        if (style == V::lsUpperRoman) t = anstUpperRoman;
        d->SetAutoNumbering(t);
      } else {
        d->SetAutoNumbering(anstBullet);
        TKDNBulletListStyle b = ablsDisc;
        if (style == V::lsCircle) b = ablsCircle;
        if (style == V::lsSquare) b = ablsSquare;
        if (style == V::lsHidden) b = ablsNone;
        d->SetBulletStyle(b);
      }
      // A list inside an item of a list is that list's next level: of the same list when both
      // are bulleted or both numbered, else a list of its own at that level.
      const bool nested = FListOpen && FInItem && FListParas == d;
      const bool sameKind = (f.SavedNumbering == anstBullet) == (tag != kdtOL);
      f.SavedListFirst = FListFirst;
      f.SavedListDepth = FListDepth;
      f.SavedListParas = FListParas;
      f.SavedNumberingLevel = d->NumberingLevel();
      FListDepth = nested ? std::min(FListDepth + 1, 8) : 0;
      FListParas = d;
      d->SetNumberingLevel(FListDepth);
      FListFirst = true;
      FListOpen = true;
      FInItem = false;
      FItemPara = nullptr;
      // An ordered list may start at another number than 1 (a list split by other text).
      FListStart = 0;
      if (tag == kdtOL) {
        int32_t start = 0;
        if (AttrInt(ANode, kdaStart, start) && start > 1) FListStart = std::min<int32_t>(start, 32767);
      }
      // A list of its own when it starts at a number of its own: the level it would share counts
      // from 1 in the lists that follow.
      if (!nested || !sameKind || FListStart > 1) FListLast = nullptr;
      break;
    }
    case kdtLI:
      Save();
      f.Saved = true;
      f.Block = true;
      f.HasItem = true;
      f.SavedInItem = FInItem;
      f.SavedItemPara = FItemPara;
      // The items of a list follow each other as lines.
      FCurrPAPX->SetSpaceBefore(0);
      FCurrPAPX->SetSpaceAfter(0);
      // An item with a number of its own starts counting anew from it.
      if (int32_t value = 0; FListOpen && AttrInt(ANode, kdaValue, value) && value > 0) {
        FListLast = nullptr;
        FListFirst = true;
        FListStart = std::min<int32_t>(value, 32767);
      }
      // Only the item's first paragraph carries its number; the item's own paragraph is the one
      // its first block fills.
      FItemDue = true;
      FItemPara = nullptr;
      if (FOptions.Contains(arhoIgnoreAlignOnLI)) {
        FCurrPAPX->SetAlignment(kdptaLeft);
        Flush();
        FItemPara = AddPara();
        FAddParaOnCR = false;
        FItemDue = false;
        FInItem = true;
        Start(ANode, false);
        // The item's paragraph came before its CSS.
        if (FItemPara) TakePageBreak(FItemPara);
      } else {
        FAddParaOnCR = false;
        FInItem = true;
        Start(ANode, true);
        FItemPara = Dest()->Empty() || Dest()->_Last()->Type_() != alptPara ? nullptr : Dest()->Last();
        FItemDue = false;
      }
      f.Padding = FValues.HasPaddingLeft;
      f.PaddingPt = FValues.PaddingLeft;
      break;
  }
}

void TKDNReadHTML::Begin(TFrame &AFrame, std::vector<TFrame> &) {
  if (AFrame.Table) DoTableStart(AFrame);
}

void TKDNReadHTML::Leave(TFrame &AFrame) {
  const uint8_t tag = AFrame.Kind;
  if (tag == kdtQ) {
    FCurrText += u'"';
    Flush();
  }
  if (tag == kdtLI) {
    // A list item whose CSS gives a left padding indents its text past the number by it.
    if (AFrame.Padding) {
      TKDNLogPara *p = Dest()->Empty() ? nullptr : Dest()->Last();
      if (p && p->PAPX() && p->PAPX()->GetNumbering())
        p->AddPAPX()->SetIndentLeft(p->PAPX()->GetIndentHanging() + AFrame.PaddingPt);
    }
  }
  if (AFrame.HasItem) {
    FInItem = AFrame.SavedInItem;
    FItemPara = nullptr;
  }
  if (AFrame.HasList) {
    // The enclosing list numbers on where it stopped.
    AFrame.SavedParas->SetAutoNumbering(AFrame.SavedNumbering);
    AFrame.SavedParas->SetBulletStyle(AFrame.SavedBullet);
    FListLast = AFrame.SavedListLast;
    FListOpen = AFrame.SavedListOpen;
    FInItem = AFrame.SavedInItem;
    FListStart = AFrame.SavedListStart;
    FItemPara = AFrame.SavedItemPara;
    FListFirst = AFrame.SavedListFirst;
    FListDepth = AFrame.SavedListDepth;
    FListParas = AFrame.SavedListParas;
    AFrame.SavedParas->SetNumberingLevel(AFrame.SavedNumberingLevel);
  }
  if (tag == kdtPRE) {
    Flush();
    // The line end that closes the text (before the end tag) makes no empty line below it.
    TKDNLogParas *d = Dest();
    if (!d->Empty() && d->_Last()->Type_() == alptPara) {
      TKDNLogPara *p = static_cast<TKDNLogPara *>(d->_Last());
      const TKDNCharRun *last = p->CRLast();
      if (last && last->Type_() == acrtBreak &&
          static_cast<const TKDNCharRunBreak *>(last)->BreakType() == acrbtLineBreak && p->Len() > 1)
        p->DeleteTextToEnd(p->Len());
    }
    FRawMode = AFrame.SavedRaw;
  }
  if (AFrame.RoomBelow) {
    Flush();
    RoomBelowLast();
  }
  if (AFrame.Table) {
    Flush();
    FTableStack.Pop();
  }
  if (AFrame.HasNotes) {
    Flush();
    TKDNFootnotesList *list = FNotesKind == 1 ? Doc()->EndnotesList() : Doc()->FootnotesList();
    for (int i = 0; i < list->Count(); ++i) list->Items(i)->CalcLimits();
    FNotesKind = -1;
  }
  if (AFrame.HasParas) {
    Flush();
    FParas->Validate();
    FParas = AFrame.SavedParas;
    std::swap(AFrame.SavedTables, FTableStack);
    FListLast = AFrame.SavedListLast;
    FListOpen = AFrame.SavedListOpen;
  }
  if (AFrame.HasURL) {
    Flush();
    FCurrURL = AFrame.SavedURL;
  }
  if (AFrame.Saved) Restore();
  if (AFrame.Table && AFrame.TableObj) {
    PostProcessTABLE(AFrame.TableObj);
    if (AFrame.GoesOnFrom) JoinTable(AFrame.TableObj, AFrame.GoesOnFrom, AFrame.RowsAlign);
  }
  if (AFrame.Block || AFrame.Table) FAddParaOnCR = true;
  FAbsElement = false;
}

// ---------------------------------------------------------------------------------------------
// Elements

void TKDNReadHTML::StartCSS(TXsbHtmlDOMNode *ANode) {
  FNotDispElem = false;
  FAbsElement = false;
  Flush();
  DoCSS(ANode);
}

void TKDNReadHTML::StartContent(TXsbHtmlDOMNode *ANode, bool AAddPara, const String &AContent) {
  FRightToLeft = ReadsRightToLeft(ANode);
  if (AAddPara) {
    AddPara();
  } else if (FAddParaOnCR && !ANode->ContentIsWhitespaceOrCRLF()) {
    AddPara();
  }
  // The element's text starts here, in its own paragraph: its targets stand here even when it has
  // no text of its own.
  // A table just opened has no cell yet: its targets wait for the first cell's paragraph.
  TKDNLogParas *d = FPendingTargets.empty() || FAddParaOnCR ? nullptr : OpenDest();
  if (d && !d->Empty() && d->_Last()->Type_() == alptPara) PlaceTargets(static_cast<TKDNLogPara *>(d->_Last()));
  if (!FValues.FirstLetter.empty()) {
    AddFirstLetter(ANode, AContent);
    return;
  }
  AddContent(AContent);
}

// The element's content with its first letter (a reference counts as one) in the format of the
// element's "::first-letter" rules, the rest in the element's own.
void TKDNReadHTML::AddFirstLetter(TXsbHtmlDOMNode *ANode, const String &AContent) {
  size_t k = 0;
  while (k < AContent.size() && (IsWsChar(AContent[k]) || AContent[k] == u'\r' || AContent[k] == u'\n')) ++k;
  if (k == AContent.size()) {
    AddContent(AContent);
    return;
  }
  size_t end = k + 1;
  if (AContent[k] == u'&') {
    const size_t semi = AContent.find(u';', k);
    if (semi != String::npos && semi - k <= 10) end = semi + 1;
  } else if (AContent[k] >= 0xD800 && AContent[k] < 0xDC00 && end < AContent.size()) {
    ++end;
  }
  Flush();
  const TKDNHtmlCSSValues own = FValues;
  const bool notDisp = FNotDispElem, abs = FAbsElement;
  Save();
  FCascade.CollectRules(own.FirstLetter, BaseSize(), FValues);
  CollectCSSProps(ANode);
  AddContent(AContent.substr(0, end));
  Restore();
  FValues = own;
  FNotDispElem = notDisp;
  FAbsElement = abs;
  AddContent(AContent.substr(end));
}

void TKDNReadHTML::Start(TXsbHtmlDOMNode *ANode, bool AAddPara, bool AKeepContent) {
  StartCSS(ANode);
  StartContent(ANode, AAddPara, AKeepContent ? U(ANode->FContent) : String());
}

void TKDNReadHTML::AddContent(const String &AText) {
  if (AText.empty()) return;
  if (FAddParaOnCR && !HtmlIsOnlyWhitespaceOrCRLF(AText)) AddPara();
  FCurrText += AText;
  Flush();
}

String TKDNReadHTML::LinkAddress() const {
  if (FCurrURL.empty() || FCurrURL[0] == u'#') return FCurrURL;
  String url;
  return MakeURL(FCurrURL, url) ? url : FCurrURL;
}

TKDNLogParas *TKDNReadHTML::OpenDest() {
  if (FTableStack.Count() == 0) return FParas;
  TKDNTable *t = FTableStack.Peek();
  if (t->Count() == 0 || t->LastRow()->Count() == 0) return nullptr;
  return t->LastCell()->Paras();
}

TKDNLogParas *TKDNReadHTML::Dest() {
  if (FTableStack.Count() == 0) return FParas;
  TKDNTable *t = FTableStack.Peek();
  if (t->Count() == 0) t->Add();
  TKDNTableRow *row = t->LastRow();
  if (row->Count() == 0) row->Add();
  return t->LastCell()->Paras();
}

void TKDNReadHTML::TakePageBreak(TKDNLogPara *APara) {
  if (!FPageBreakDue) return;
  FPageBreakDue = false;
  APara->AddPAPX()->SetPageBreakBefore(true);
}

TKDNLogPara *TKDNReadHTML::AddPara() {
  TKDNLogParas *d = Dest();
  TKDNLogPara *prev = nullptr;
  if (!d->Empty() && d->_Last()->Type_() == alptPara) prev = static_cast<TKDNLogPara *>(d->_Last());
  // The first block of a list item (a paragraph in the item) fills the item's still empty
  // paragraph rather than leaving it as an empty numbered line.
  if (FItemPara && prev == FItemPara && prev->Count() == 0) {
    FItemPara = nullptr;
    FAddParaOnCR = false;
    // It takes the room of the block that fills it (a paragraph leaves room below it).
    TKDNPAPX *own = prev->AddPAPX();
    own->SetSpaceBefore(FCurrPAPX->GetSpaceBefore());
    own->SetSpaceAfter(FCurrPAPX->GetSpaceAfter());
    TakePageBreak(prev);
    return prev;
  }
  FItemPara = nullptr;
  if (FBoxPara && prev == FBoxPara && prev->Count() == 0) {
    FBoxPara = nullptr;
    FAddParaOnCR = false;
    if (FCurrPAPX->Count() > 0) prev->AddPAPX()->Assign(FCurrPAPX.get(), nullptr);
    TakePageBreak(prev);
    return prev;
  }
  // (The box's own paragraphs come in between.)
  if (FBoxPara && FBoxPara->Paras() == d) FBoxPara = nullptr;
  TKDNLogPara *p = d->_Add(FCurrPAPX.get());
  if (FRightToLeft) p->AddPAPX()->FRTL = true;
  TakePageBreak(p);
  // A block that is not displayed leaves no empty line: its mark is hidden with its text.
  if (FCurrCHPX->GetHidden()) p->AddPAPX()->AddCHPX(FCurrCHPX->FCHP)->SetHidden(true);
  // Within a list, a paragraph that is not an item's first one is not numbered: it belongs to the
  // item above it.
  if (d->AutoNumbering() != anstNone && (FItemDue || !FInItem)) {
    // An item continues its own list, also after a nested list ended.
    TKDNLogPara *from = FListOpen ? FListLast : prev;
    d->DoNumbering(p, from);
    TKDNNumbering *level = p->PAPX() ? p->PAPX()->GetNumbering() : nullptr;
    // A new list inside another one starts at the level its nesting gives.
    if (level && FListOpen && !from && FListDepth > 0) {
      p->ChangeMultilevelLevel(FListDepth);
      level = p->PAPX()->GetNumbering();
    }
    // A nested list numbers in its own style (a browser shows "1." under "1." unless told).
    if (level && FListOpen && d->AutoNumbering() != anstBullet) level->FStyle = d->AutoNumbering();
    if (level && FListOpen && FListFirst && FListStart > 1) level->FStartVal = FListStart;
    if (level && FListOpen) FListFirst = false;
    // Each level's text stands 1.25 cm in from the one before it, as a word processor sets a
    // page's lists; its number or bullet a quarter inch before the text, room for a number of
    // two figures.
    if (level && FListOpen && level->FPAPX) {
      level->FPAPX->SetIndentLeft(kListStep * (std::clamp(level->FLevel, 0, 8) + 1));
      level->FPAPX->SetIndentHanging(18);
    }
    if (FListOpen && level) FListLast = p;
  }
  p->SetPilcrow(true);
  if (FTableStack.Count() == 0 && FCurrBrdrs->Assigned()) p->AddPAPX()->Assign(FCurrBrdrs.get());
  FAddParaOnCR = false;
  return p;
}

TKDNLogPara *TKDNReadHTML::CurrentPara() {
  TKDNLogParas *d = Dest();
  if (d->Empty() || d->_Last()->Type_() != alptPara) return AddPara();
  return static_cast<TKDNLogPara *>(d->_Last());
}

String TKDNReadHTML::DecodeRefs(const String &AText) const {
  size_t amp = AText.find(u'&');
  if (amp == String::npos) return AText;
  String out;
  out.reserve(AText.size());
  size_t i = 0;
  while (i < AText.size()) {
    amp = AText.find(u'&', i);
    if (amp == String::npos) {
      out.append(AText, i, String::npos);
      break;
    }
    out.append(AText, i, amp - i);
    size_t semi = AText.find(u';', amp + 1);
    // A reference is short; an ampersand without one stays as written and reading goes on.
    if (semi == String::npos || semi == amp + 1 || semi - amp > 40) {
      out += u'&';
      i = amp + 1;
      continue;
    }
    StringView body(AText.data() + amp + 1, semi - amp - 1);
    if (body[0] == u'#') {
      bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
      size_t start = hex ? 2 : 1;
      bool ok = body.size() > start;
      uint64_t v = 0;
      for (size_t k = start; k < body.size() && ok; ++k) {
        Char c = body[k];
        int d = -1;
        if (c >= u'0' && c <= u'9') d = c - u'0';
        if (hex && c >= u'a' && c <= u'f') d = c - u'a' + 10;
        if (hex && c >= u'A' && c <= u'F') d = c - u'A' + 10;
        if (d < 0) ok = false;
        v = std::min<uint64_t>(v * (hex ? 16 : 10) + static_cast<uint64_t>(std::max(d, 0)), 0x7FFFFFFF);
      }
      if (!ok) {
        out += u'&';
        i = amp + 1;
        continue;
      }
      // Nothing, surrogates and numbers past Unicode give the replacement character.
      if (v == 0 || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) {
        out += Char(0xFFFD);
      } else if (v >= 0x10000) {
        v -= 0x10000;
        out += static_cast<Char>(0xD800 + (v >> 10));
        out += static_cast<Char>(0xDC00 + (v & 0x3FF));
      } else {
        out += static_cast<Char>(v);
      }
      i = semi + 1;
      continue;
    }
    int e = G_KDNHHTMLEnteties().IndexOf(body);
    if (e < 0) {
      out += u'&';
      i = amp + 1;
      continue;
    }
    out += static_cast<Char>(G_KDNHHTMLEnteties().Values(e));
    i = semi + 1;
  }
  return out;
}

TKDNParaStyle *TKDNReadHTML::HeadingStyle(int ALevel) {
  TKDNStyles *styles = Doc()->Styles();
  const String number = IntToStr(ALevel);
  const String name = u"heading " + number, id = u"Heading" + number;
  if (auto *s = dynamic_cast<TKDNParaStyle *>(styles->FindByName(name, astPara))) return s;
  if (auto *s = dynamic_cast<TKDNParaStyle *>(styles->Find(id))) return s;
  // The default paragraph style as it is before the heading's is added: in a style sheet without
  // one, the first paragraph style added (this one) would be the default, based on itself. Nor is
  // a heading based on another heading that stands as the default of such a sheet.
  TKDNParaStyle *normal = styles->DefaultPara();
  if (normal && StartsText(u"heading ", normal->FName) && normal->FPriority == 9)
    for (int level = 1; level <= 6; ++level)
      if (styles->FindByName(u"heading " + IntToStr(level), astPara) == normal) normal = nullptr;
  TKDNParaStyle *style = styles->Find(id) ? styles->AddPara(name) : styles->AddPara(id, name);
  style->FBasedOn = normal;
  style->FNext = normal;
  style->FPriority = 9;
  style->FPAPX = std::make_unique<TKDNPAPX>(Doc()->GetMasterPAP());
  style->FPAPX->SetAsInteger(kdpiOutlineLevel, ALevel - 1);
  style->FCHPX = std::make_unique<TKDNCHPX>(Doc()->GetMasterCHP());
  style->FCHPX->SetBold(true);
  return style;
}

void TKDNReadHTML::MarkTarget(const std::string &AName) {
  const String name = U(AName);
  if (name.empty() || Doc()->Bookmarks()->Find(name)) return;
  if (std::find(FPendingTargets.begin(), FPendingTargets.end(), name) != FPendingTargets.end()) return;
  // Text waiting to be added belongs before the target.
  Flush();
  FPendingTargets.push_back(name);
}

void TKDNReadHTML::PlaceTargets(TKDNLogPara *APara) {
  for (const String &name : FPendingTargets)
    if (!Doc()->Bookmarks()->Find(name)) APara->AppendBookmark(name);
  FPendingTargets.clear();
}

void TKDNReadHTML::AppendRun(TKDNLogPara *APara, const String &AText) {
  if (!FPendingTargets.empty()) PlaceTargets(APara);
  TKDNCharRuns *runs = APara->Runs();
  TKDNCharRun *run;
  if (!FCurrURL.empty()) {
    TKDNHyperlink *link;
    if (FCurrURL[0] == u'#') {
      String name = FCurrURL.substr(1);
      link = Doc()->Hyperlinks()->Add(name, ahtBookmark);
      FPageHLinks->AddObject(name, link);
    } else {
      String url;
      link = Doc()->Hyperlinks()->Add(MakeURL(FCurrURL, url) ? url : FCurrURL, ahtURL);
    }
    run = runs->AddHyperlink(FCurrCHPX.get(), link);
  } else {
    run = runs->Add(FCurrCHPX.get());
  }
  run->SetText(AText);
}

void TKDNReadHTML::Flush() {
  if (FCurrText.empty()) return;
  if (FRawMode) {
    FlushRaw();
    return;
  }
  // Every run of white space and line ends is one blank.
  String s;
  s.reserve(FCurrText.size());
  bool blank = false;
  for (Char c : FCurrText) {
    if (IsWsChar(c) || c == u'\r' || c == u'\n') {
      if (!blank) s += u' ';
      blank = true;
    } else {
      s += c;
      blank = false;
    }
  }
  if (s == u" ") {
    // A blank between two elements waits for the text after it (before a block it is no text), in
    // the format of the element it stands in, not of the one that follows.
    FCurrText = s;
    if (!FBlankHeld) {
      FBlankCHPX = std::make_unique<TKDNCHPX>(FCurrCHPX->FCHP);
      CopyFormats(FBlankCHPX.get(), FCurrCHPX.get());
      FBlankURL = FCurrURL;
      FBlankHeld = true;
    }
    return;
  }
  const bool held = FBlankHeld;
  FBlankHeld = false;
  s = DecodeRefs(s);
  FCurrText.clear();
  TKDNLogPara *para = CurrentPara();
  if (!s.empty() && s[0] == u' ') {
    bool strip = para->Count() == 0;
    if (!strip) {
      String last = para->CRLast()->GetText();
      strip = last.empty() || IsWsChar(last.back()) || last.back() == 11;
    }
    if (strip) {
      size_t k = 0;
      while (k < s.size() && (s[k] == u' ' || s[k] < 32)) ++k;
      s.erase(0, k);
    }
  }
  if (s.empty()) return;
  if (held && s[0] == u' ' && (s.size() == 1 || FBlankURL != FCurrURL || !FBlankCHPX->Equal(FCurrCHPX.get()))) {
    std::swap(FBlankCHPX, FCurrCHPX);
    std::swap(FBlankURL, FCurrURL);
    AppendRun(para, u" ");
    std::swap(FBlankCHPX, FCurrCHPX);
    std::swap(FBlankURL, FCurrURL);
    s.erase(0, 1);
    if (s.empty()) return;
  }
  AppendRun(para, s);
}

void TKDNReadHTML::FlushRaw() {
  String s = DecodeRefs(FCurrText);
  FCurrText.clear();
  FBlankHeld = false;
  TKDNLogPara *para = CurrentPara();
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    const bool end = i == s.size();
    Char c = end ? 0 : s[i];
    if (!end && c != u'\n' && c != u'\r' && c != u'\t') continue;
    if (i > start) AppendRun(para, s.substr(start, i - start));
    start = i + 1;
    if (end) break;
    // Tabs and line ends are in the text's font: a line is as high as its own text.
    if (c == u'\t') {
      para->AppendTab();
      if (TKDNCharRun *tab = para->CRLast()) tab->SetCHPX(FCurrCHPX.get());
    } else {
      // CR LF, CR and LF each end one line.
      if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') {
        ++i;
        start = i + 1;
      }
      if (TKDNCharRun *br = para->AppendBreak(acrbtLineBreak)) br->SetCHPX(FCurrCHPX.get());
    }
  }
}

// ---------------------------------------------------------------------------------------------
// CSS

double TKDNReadHTML::BaseSize() const {
  return FSavedCount > 0 ? FSaved[FSavedCount - 1].CHPX->GetSize() : 12.0;
}

void TKDNReadHTML::DoCSS(TXsbHtmlDOMNode *ANode) {
  Flush();
  FCascade.Collect(ANode, BaseSize(), FValues);
  CollectCSSProps(ANode);
}

void TKDNReadHTML::CollectCSSProps(TXsbHtmlDOMNode *ANode) {
  const TKDNHtmlCSSValues &V = FValues;
  const uint8_t tag = ANode->FHtmlTag;
  const bool isBody = tag == kdtBODY;
  const bool isCell = tag == kdtTD || tag == kdtTH;
  if (V.HasParaColor) {
    if (tag == kdtSPAN)
      FCurrCHPX->SetFillColor(V.ParaColor);
    else if (!isCell)
      FCurrPAPX->SetColor(V.ParaColor);
  }
  if (V.Bold >= 0) FCurrCHPX->SetBold(V.Bold > 0);
  if (V.Italic >= 0) FCurrCHPX->SetItalic(V.Italic > 0);
  if (V.Underline >= 0) FCurrCHPX->SetUnderline(V.Underline > 0 ? kdcuSingle : kdcuNone);
  // The line's kind and colour are those of an underline, on or inherited.
  if (V.UnderlineKind >= 0 && FCurrCHPX->GetUnderline() != kdcuNone)
    FCurrCHPX->SetUnderline(static_cast<TKDNChpUnderline>(V.UnderlineKind));
  if (V.HasUnderlineColor) FCurrCHPX->SetUnderlineColor(V.UnderlineColor);
  if (V.Strike >= 0) FCurrCHPX->SetStrikeThrough(V.Strike > 0);
  if (V.Size > 0) FCurrCHPX->SetSize(V.Size);
  if (!V.FontName.empty()) FCurrCHPX->SetFontName(V.FontName);
  if (V.HasColor) FCurrCHPX->SetColor(V.Color);
  if (V.AllCaps) FCurrCHPX->SetAllCaps(true);
  if (V.SmallCaps >= 0) FCurrCHPX->SetSmallCaps(V.SmallCaps > 0);
  if (V.SubSuper > 0) FCurrCHPX->SetSubSuperscript(V.SubSuper == 1 ? kdcssSubscript : kdcssSuperscript);
  if (V.HasPosition && !isCell) FCurrCHPX->SetPosition(V.Position);
  if (V.HasHover) FCurrCHPX->SetColorHLinkHoover(V.Hover);
  if (V.HasVisited) FCurrCHPX->SetColorHLinkVisited(V.Visited);
  if (V.Align >= 0) FCurrPAPX->SetAlignment(static_cast<TKDNPapTextAlign>(V.Align));
  // Content that is not shown is kept as hidden text, with all it holds.
  if (V.DisplayNone) FCurrCHPX->SetHidden(true);
  // The break goes before the first paragraph the element starts, not before every paragraph
  // inside it as a property of the formats would; inline elements have none.
  if (V.PageBreakBefore > 0 && !isBody && !V.DisplayNone && StartsBlock(ANode)) FPageBreakDue = true;
  if (V.KeepNext && !isBody && !isCell) FCurrPAPX->SetKeepNext(true);
  for (int s = 0; s < 4; ++s) {
    if (!V.HasMargin[s]) continue;
    const double pt = V.Margin[s];
    // A body's margins are a screen's: the page is printed with the paper's own (above).
    if (isBody) continue;
    if (s == 0) FCurrPAPX->SetIndentLeft(pt);
    if (s == 1) FCurrPAPX->SetSpaceBefore(pt);
    if (s == 2) FCurrPAPX->SetIndentRight(pt);
    if (s == 3) FCurrPAPX->SetSpaceAfter(pt);
  }
  if (V.HasTextIndent && !isBody) {
    if (V.TextIndent < 0) {
      FCurrPAPX->SetIndentHanging(-V.TextIndent);
      FCurrPAPX->SetIndentFirstLine(0);
    } else {
      FCurrPAPX->SetIndentFirstLine(V.TextIndent);
      FCurrPAPX->SetIndentHanging(0);
    }
  }
  if (V.HasLineSpacing && V.LineExact) {
    // An exact height is kept in lines of 12 points.
    FCurrPAPX->SetLineSpacingType(aplstExactly);
    FCurrPAPX->SetLineSpacing(V.LineHeight / 12);
  } else if (V.HasLineSpacing) {
    FCurrPAPX->SetLineSpacingType(aplstMultiple);
    FCurrPAPX->SetLineSpacing(V.LineSpacing);
  }
  using TAdd = TKDNDocPropBorder *(TKDNDocPropBorders::*)();
  static constexpr TAdd adds[4] = {&TKDNDocPropBorders::AddTop, &TKDNDocPropBorders::AddRight,
                                   &TKDNDocPropBorders::AddBottom, &TKDNDocPropBorders::AddLeft};
  // A border of a span frames its text: the run's border (one for all sides), not the paragraph's.
  const bool inlineBorder = tag == kdtSPAN;
  for (int s = 0; s < 4 && inlineBorder; ++s) {
    const TKDNHtmlCSSValues::TBorderSide &side = V.Sides[s];
    if (!side.Present || !side.HasStyle) continue;
    if (side.Style <= stbNone) {
      FCurrCHPX->Remove(kdciBorder);
      break;
    }
    TKDNDocPropBorder *b = FCurrCHPX->AddBorder();
    b->FStyle = side.Style;
    b->FWidth = side.HasWidth ? side.Width : 0.75;
    b->FColor = side.HasColor ? side.Color : 0;
    b->SetSpace(side.HasPadding ? side.Padding : 0);
    break;
  }
  for (int s = 0; s < 4 && !inlineBorder; ++s) {
    const TKDNHtmlCSSValues::TBorderSide &side = V.Sides[s];
    if (!side.Present) continue;
    TKDNDocPropBorder *b = ((*FCurrBrdrs).*(adds[s]))();
    if (side.HasWidth) b->FWidth = side.Width;
    if (side.HasColor) b->FColor = side.Color;
    if (side.HasStyle) b->FStyle = side.Style;
    if (side.HasPadding) {
      b->SetSpace(side.Padding);
      // The padding moves the text in from its side.
      if (s == TKDNHtmlCSSValues::sLeft) FCurrPAPX->SetIndentLeft(FCurrPAPX->GetIndentLeft() + side.Padding);
      if (s == TKDNHtmlCSSValues::sRight) FCurrPAPX->SetIndentRight(FCurrPAPX->GetIndentRight() + side.Padding);
    }
  }
  FCurrBrdrs->DeleteNil();
  FAbsElement = FOptions.Contains(arhoIgnoreAbsoluteElements) && V.Absolute;
  FNotDispElem = V.DisplayNone;
}

// ---------------------------------------------------------------------------------------------
// Attribute values

TKDNPapTextAlign TKDNReadHTML::GetAttrAlign(std::string_view AValue) {
  std::string v = LowerCase(TrimView(AValue));
  if (v == "right") return kdptaRight;
  if (v == "center") return kdptaCenter;
  if (v == "justify") return kdptaJustify;
  return kdptaLeft;
}

uint32_t TKDNReadHTML::GetAttrColor(std::string_view AValue, uint32_t ADefault) {
  std::string_view v = TrimView(AValue);
  if (v.empty()) return ADefault;
  if (v.size() >= 4 && LowerCase(v.substr(0, 4)) == "rgb(") return RGBStrToColor(U(v)) & 0xFFFFFF;
  if (v[0] == '#') {
    std::string_view h = v.substr(1);
    if (h.empty() || h.size() > 8) return ADefault;
    uint32_t c = 0;
    for (char ch : h) {
      int d = ch >= '0' && ch <= '9'   ? ch - '0'
              : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
              : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                       : -1;
      // Not a colour: the default, as for an unknown name.
      if (d < 0) return ADefault;
      c = c * 16 + static_cast<uint32_t>(d);
    }
    if (h.size() == 3) {
      // #RGB stands for #RRGGBB.
      uint32_t r = (c >> 8) & 0xF, g = (c >> 4) & 0xF, b = c & 0xF;
      return (r * 17) << 16 | (g * 17) << 8 | (b * 17);
    }
    return c & 0xFFFFFF;
  }
  return GetHtmlColor(U(v), ADefault);
}

int TKDNReadHTML::GetAttrSize(std::string_view AValue, double &AValue2) {
  std::string_view v = TrimView(AValue);
  if (v.empty()) {
    AValue2 = 0;
    return 1;
  }
  if (v.back() == '%') {
    double d = 0;
    if (!XmlTryStrToFloat(TrimView(v.substr(0, v.size() - 1)), d)) d = 0.1;
    AValue2 = std::clamp(d / 100, 0.0, 1.0);
    if (AValue2 == 0 && d != 0) AValue2 = 0.001;
    return 2;
  }
  // Pixels are the attribute's unit: pages write it out ("22px") as often as they leave it off.
  if (v.size() > 2 && (v[v.size() - 2] | 0x20) == 'p' && (v.back() | 0x20) == 'x')
    v = TrimView(v.substr(0, v.size() - 2));
  double px = 0;
  if (!XmlTryStrToFloat(v, px)) px = 150;
  AValue2 = px * 72 / 96;
  return 3;
}

bool TKDNReadHTML::MakeURL(const String &AURL, String &AResult) const {
  TKDNURLParts parts;
  parts.SetAsString(AURL);
  if (parts.Valid()) {
    // As written: the rebuilt form leaves out the query and the fragment, which say where the link
    // leads within its target.
    AResult = Trim(AURL);
  } else if (FBaseURL.Valid()) {
    AResult = FBaseURL.GetAsString() + AURL;
  } else {
    AResult = AURL;
  }
  TKDNURLParts check;
  check.SetAsString(AResult);
  if (check.Valid()) return true;
  AResult.clear();
  return false;
}

// ---------------------------------------------------------------------------------------------
// Tables

void TKDNReadHTML::DoTableStart(TFrame &AFrame) {
  TXsbHtmlDOMNode *node = AFrame.Node;
  Flush();
  Save();
  AFrame.Saved = true;
  TKDNLogParas *dest = Dest();
  if (!dest->Empty() && dest->_Last()->Type_() == alptTable &&
      node->HasClass(LowerCase(std::string(KDNHtmlTableGoesOn))))
    AFrame.GoesOnFrom = static_cast<TKDNTable *>(dest->_Last());
  TKDNTable *table = dest->AddTable();
  AFrame.TableObj = table;
  table->FTAPX->ZeroMargs();
  table->FTAPX->SetWidth(1.0);
  table->FTAPX->SetWidthType(atwtPercent);
  FTableStack.Push(table);
  FAddParaOnCR = false;
  const double around[4] = {FCurrPAPX->GetIndentLeft(), FCurrPAPX->GetSpaceBefore(), FCurrPAPX->GetIndentRight(),
                            FCurrPAPX->GetSpaceAfter()};
  Start(node, false);
  PlaceTable(table, around);
  AFrame.RowsAlign = table->FTAPX->GetAlignment();
  if (FValues.HasWidth) {
    if (FValues.WidthPercent) {
      table->FTAPX->SetWidth(std::clamp(FValues.Width, 0.0, 1.0));
      table->FTAPX->SetWidthType(atwtPercent);
    } else if (!FValues.WidthAuto) {
      table->FTAPX->SetWidth(FValues.Width);
      table->FTAPX->SetWidthType(atwtPoints);
    }
  } else if (!FStrictHtml5) {
    if (const TXsbDOMAttribute *a = FindHtmlAttr(node, kdaWidth)) {
      double v = 0;
      int kind = GetAttrSize(a->FValue, v);
      if (kind == 2) {
        table->FTAPX->SetWidth(v);
        table->FTAPX->SetWidthType(atwtPercent);
      } else if (kind == 3) {
        table->FTAPX->SetWidth(v);
        table->FTAPX->SetWidthType(atwtPoints);
      }
    }
  }
  // Kept as a table read from a package keeps its layout, for the saves to write back.
  if (FValues.FixedLayout) table->FTAPX->FKeptXml += "<w:tblLayout w:type=\"fixed\"/>";
  if (FCurrBrdrs->Assigned())
    table->FTAPX->Assign(FCurrBrdrs.get());
  else
    table->FTAPX->SetDefaultBorders();
  // The table's own border set is not its cells' paragraphs'.
  FCurrBrdrs->Clear();
}

namespace {

// Twips of a length in points, within what a page can hold (AMin 0: no less than nothing).
int32_t HtmlTwips(double APoints, int32_t AMin) {
  constexpr int32_t most = 31680;  // 22 inches
  if (!std::isfinite(APoints)) return 0;
  return static_cast<int32_t>(RoundHalfAway(std::clamp(APoints * 20, double(AMin), double(most))));
}

}  // namespace

void TKDNReadHTML::PlaceTable(TKDNTable *ATable, const double (&AAround)[4]) {
  const TKDNHtmlCSSValues &V = FValues;
  using TSet = void (TKDNPAPX::*)(double);
  static constexpr TSet sets[4] = {&TKDNPAPX::SetIndentLeft, &TKDNPAPX::SetSpaceBefore, &TKDNPAPX::SetIndentRight,
                                   &TKDNPAPX::SetSpaceAfter};
  const bool floats = V.Float != TKDNHtmlCSSValues::flNone;
  if (!floats && !(V.HasMargin[0] && V.MarginAuto[0])) return;
  // The margins place the table; they are no indents or room of its cells' text.
  for (int s = 0; s < 4; ++s)
    if (V.HasMargin[s]) ((*FCurrPAPX).*(sets[s]))(AAround[s]);
  const auto margin = [&](int AS) { return V.HasMargin[AS] && !V.MarginAuto[AS] ? V.Margin[AS] : 0.0; };
  if (!floats) {
    // Both margins taken up alike centre a table, the left one alone puts it on the right.
    ATable->FTAPX->SetAlignment(V.HasMargin[2] && V.MarginAuto[2] ? kdptaCenter : kdptaRight);
    return;
  }
  // A floated table stands to that side of the text beside it, as far from the text's edge and
  // below the text before it as its margins say; those on the text's side and below are the room
  // the text keeps from it.
  TTAPXFloating *fl = ATable->FTAPX->CreateFloating();
  fl->FHorzAnchor = KDNHtmlTblpMargin;
  fl->FVertAnchor = KDNHtmlTblpText;
  if (V.Float == TKDNHtmlCSSValues::flRight) {
    fl->FTblpXSpec = KDNHtmlTblpRight;
    fl->FLeftFromText = HtmlTwips(margin(0), 0);
  } else {
    fl->FTblpX = HtmlTwips(margin(0), -31680);
    fl->FRightFromText = HtmlTwips(margin(2), 0);
  }
  fl->FTblpY = HtmlTwips(margin(1), -31680);
  fl->FBottomFromText = HtmlTwips(margin(3), 0);
}

void TKDNReadHTML::JoinTable(TKDNTable *ATable, TKDNTable *AInto, TKDNPapTextAlign ARowsAlign) {
  TKDNTableRows *rows = ATable->Rows();
  while (rows->Count() > 0) {
    std::unique_ptr<TKDNTableRow> row = rows->Extract(0);
    // A row aligned otherwise than its table keeps its own alignment, as a row read from a
    // package keeps it.
    if (ARowsAlign != AInto->FTAPX->GetAlignment()) {
      static constexpr const char *values[] = {"left", "center", "right", "both"};
      row->FKeptXml += std::string("<w:jc w:val=\"") + values[ARowsAlign & 3] + "\"/>";
    }
    AInto->Rows()->Add(std::move(row));
  }
  if (TKDNLogParas *list = ATable->Paras()) list->Delete(ATable->Index());
}

void TKDNReadHTML::DoTR(TXsbHtmlDOMNode *ANode) {
  Start(ANode, false);
  TKDNTable *table = FTableStack.Peek();
  TKDNTableRow *row = table->Add();
  row->FCantSplit = FValues.KeepTogether;
  if (FValues.HasHeight) {
    row->SetAHeight(std::max(0.0, FValues.Height));
  } else if (TKDNTableCell *outer = table->Paras() ? table->Paras()->Cell() : nullptr) {
    if (outer->FRow) row->SetAHeight(outer->FRow->AHeight());
  }
}

void TKDNReadHTML::DoTD(TXsbHtmlDOMNode *ANode) {
  TKDNTable *table = FTableStack.Peek();
  Flush();
  FCurrPAPX->SetAlignment(kdptaLeft);
  if (table->Count() == 0) table->Add();
  TKDNTableRow *row = table->LastRow();
  TKDNTableCell *cell = row->Add();
  int32_t span = 0;
  if (AttrInt(ANode, kdaRowspan, span) && span > 1) FTblRowSpans.Add(table, cell, std::min(span, 65534));
  if (AttrInt(ANode, kdaColspan, span)) cell->SetGridSpan(std::clamp(span, 1, 1000));
  FAddParaOnCR = false;
  // The cell's own text comes after its attributes: an old page's align and nowrap hold for all
  // of it.
  StartCSS(ANode);
  double height = 0;
  if (FCurrBrdrs->Assigned()) {
    if (!cell->FProps->FBorders) cell->FProps->FBorders = std::make_unique<TKDNDocPropBorders>();
    cell->FProps->FBorders->Assign(FCurrBrdrs.get());
    if (FCurrBrdrs->Top()) height += FCurrBrdrs->Top()->GetSpace();
    if (FCurrBrdrs->Bottom()) height += FCurrBrdrs->Bottom()->GetSpace();
  }
  const bool cssHeight = FValues.HasHeight;
  if (cssHeight) height += FValues.Height;
  if (height > 0 && height > row->AHeight()) row->SetAHeight(height);
  cell->SetWidth(0);
  const bool cssWidth = FValues.HasWidth && !FValues.WidthAuto;
  if (cssWidth) {
    if (FValues.WidthPercent)
      cell->SetPcWidth(FValues.Width);
    else
      cell->SetWidth(FValues.Width);
  }
  if (FValues.HasParaColor) cell->SetFillColor(FValues.ParaColor);
  if (FValues.TextDirection > 0) cell->FProps->FTextDirection = static_cast<uint8_t>(FValues.TextDirection);
  cell->FAlignVert = atcavCenter;
  const bool va = FValues.VAlign != TKDNHtmlCSSValues::vaNone;
  if (FValues.VAlign == TKDNHtmlCSSValues::vaBottom) cell->FAlignVert = atcavBottom;
  if (FValues.VAlign == TKDNHtmlCSSValues::vaTop) cell->FAlignVert = atcavTop;
  if (!FStrictHtml5) {
    for (int i = 0; i < ANode->FAttributes.Count(); ++i) {
      const TXsbDOMAttribute *a = ANode->FAttributes.GetItems(i);
      switch (a->FId) {
        case kdaAlign:
          // A style's alignment goes before the attribute's.
          if (FValues.Align < 0) FCurrPAPX->SetAlignment(GetAttrAlign(a->FValue));
          break;
        case kdaBgcolor:
          cell->SetFillColor(GetAttrColor(a->FValue, kNoColor));
          break;
        case kdaHeight: {
          double v = 0;
          if (!cssHeight && GetAttrSize(a->FValue, v) == 3 && v > row->AHeight()) row->SetAHeight(v);
          break;
        }
        case kdaNoWrap:
          FCurrPAPX->SetNoWrap(true);
          break;
        case kdaValign:
          if (!va) {
            std::string v = LowerCase(TrimView(a->FValue));
            if (v == "top") cell->FAlignVert = atcavTop;
            if (v == "middle") cell->FAlignVert = atcavCenter;
            if (v == "bottom" || v == "baseline") cell->FAlignVert = atcavBottom;
          }
          break;
        case kdaWidth:
          if (!cssWidth) {
            double v = 0;
            int kind = GetAttrSize(a->FValue, v);
            if (kind == 1) cell->SetWidth(0);
            if (kind == 2) cell->SetPcWidth(v);
            if (kind == 3) cell->SetWidth(v);
          }
          break;
        default:
          break;
      }
    }
  }
  StartContent(ANode, false, U(ANode->FContent));
  // A cell's border set belongs to the cell, not to the paragraphs inside it.
  FCurrBrdrs->Clear();
}

namespace {

// The width in points of the widest piece of a cell's content that no row can break: a word (up to
// a blank, or through a hyphen that follows a letter) or an inline picture, in the cell's
// paragraphs and in the tables inside them. Measured with the faces the text is painted with.
double LongestUnbreakable(TKDNLogParas *AParas) {
  double longest = 0;
  std::vector<TKDNLogParas *> lists{AParas};
  while (!lists.empty()) {
    TKDNLogParas *paras = lists.back();
    lists.pop_back();
    for (int i = 0; paras && i < paras->Count(); ++i) {
      TKDNLogParaItem *item = paras->Items(i);
      if (item->Type_() == alptTable) {
        auto *table = static_cast<TKDNTable *>(item);
        for (int r = 0; r < table->Count(); ++r)
          for (int c = 0; c < table->GetRows(r)->Count(); ++c) lists.push_back(table->GetRows(r)->GetCells(c)->Paras());
        continue;
      }
      auto *para = static_cast<TKDNLogPara *>(item);
      double word = 0;
      auto end = [&] {
        longest = std::max(longest, word);
        word = 0;
      };
      for (int k = 0; k < para->Count(); ++k) {
        TKDNCharRun *run = para->Items(k);
        if (run->Type_() == acrtGraphic) {
          end();
          auto *g = static_cast<TKDNCharRunGraphic *>(run);
          if (g->Graphic() && !g->FullWidth()) longest = std::max(longest, g->Graphic()->TotWidth());
          continue;
        }
        if (run->Type_() != acrtText && run->Type_() != acrtHyperlink) {
          end();
          continue;
        }
        const TKDNCHPX *chpx = run->GetValidCHPX();
        if (!chpx) continue;
        TKDNFontFace *face = KDNResolveFont(chpx->GetFontName(), chpx->GetBold(), chpx->GetItalic());
        const double scale = face && face->EmSquare > 0 ? chpx->GetSize() / face->EmSquare : 0;
        const String &text = run->RawText();
        for (size_t at = 0; at < text.size(); ++at) {
          char32_t code = text[at];
          if ((code & 0xFC00) == 0xD800 && at + 1 < text.size() && (text[at + 1] & 0xFC00) == 0xDC00)
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++at] - 0xDC00);
          if (code <= u' ' || code == 0xA0 || code == 0x200B) {
            end();
            continue;
          }
          if (face) {
            TKDNFontFace *shows = KDNFontGlyph(face, code) ? face : KDNFontFallback(face, code);
            word += KDNFontGlyphAdvance(shows, KDNFontGlyph(shows, code)) * scale;
          }
          if (code == u'-' && word > 0) end();
        }
      }
      end();
    }
  }
  return longest;
}

}  // namespace

void TKDNReadHTML::PostProcessTABLE(TKDNTable *ATable) {
  TKDNTableCell *cell = nullptr;
  int32_t rows = 0;
  while (FTblRowSpans.GetAndDelete(ATable, cell, rows)) {
    TKDNTableRow *row = cell->FRow;
    if (!row) continue;
    const int r0 = row->Index();
    const int col = cell->Index();
    const int last = std::min(r0 + rows - 1, ATable->Count() - 1);
    if (last <= r0) continue;
    // The cells it covers are merged into it as they are made: merging cells that hold text would
    // add their (empty) paragraphs to the spanning cell's text.
    cell->SetMergedRoot(true);
    for (int r = r0 + 1; r <= last; ++r) {
      TKDNTableRow *other = ATable->GetRows(r);
      TKDNTableCell *inserted = other->Insert(std::min(col, other->Count()));
      inserted->Assign(cell, false);
      inserted->SetMergedRoot(false);
      inserted->SetMerged(true);
      inserted->SetMergedLast(r == last);
    }
  }
  // A table in a cell of a table still open learns its width only when that table has shared out
  // its own, so the outermost table this page opened sizes the columns of every table inside it,
  // from the outside in. (A page read into a cell of the document's table sizes its tables at once.)
  if (FTableStack.Count() > 0) return;
  std::vector<TKDNTable *> pending{ATable};
  while (!pending.empty()) {
    TKDNTable *table = pending.back();
    pending.pop_back();
    SizeColumns(table);
    for (int r = 0; r < table->Count(); ++r) {
      TKDNTableRow *row = table->GetRows(r);
      for (int i = 0; i < row->Count(); ++i) {
        TKDNLogParas *paras = row->GetCells(i)->Paras();
        for (int k = 0; paras && k < paras->Count(); ++k)
          if (paras->Items(k)->Type_() == alptTable) pending.push_back(static_cast<TKDNTable *>(paras->Items(k)));
      }
    }
  }
}

void TKDNReadHTML::SizeColumns(TKDNTable *ATable) {
  // Column widths: cells that know their width give it to their column, the others share the rest.
  const double W = ATable->CalculatedWidth();
  std::vector<double> widths(32, 0.0);
  int columns = 0;
  bool incomplete = false;
  for (int r = 0; r < ATable->Count(); ++r) {
    TKDNTableRow *row = ATable->GetRows(r);
    double total = 0;
    int k = 0;
    for (int i = 0; i < row->Count(); ++i) {
      TKDNTableCell *c = row->GetCells(i);
      k += std::max(1, c->GridSpan());
      columns = std::max(columns, k);
      if (static_cast<size_t>(k) >= widths.size()) widths.resize(static_cast<size_t>(k) * 2, 0.0);
      const double w = c->CalculatedWidth();
      if (w > 0) {
        widths[static_cast<size_t>(k - 1)] = w;
        if (total + w > W) {
          c->SetWidth(std::max(0.0, W - total));
        } else {
          total += w;
        }
      } else {
        incomplete = true;
      }
    }
  }
  double known = 0;
  int unknown = 0;
  for (int i = 0; i < columns; ++i) {
    if (widths[static_cast<size_t>(i)] > 0)
      known += widths[static_cast<size_t>(i)];
    else
      ++unknown;
  }
  if (unknown > 0) {
    const double share = std::max(0.0, (W - known) / unknown);
    for (int i = 0; i < columns; ++i)
      if (widths[static_cast<size_t>(i)] <= 0) widths[static_cast<size_t>(i)] = share;
  }
  // A column narrower than its longest word takes the room it needs from the table's spare width
  // and from the columns wider than theirs, while the table has that room: rows break between
  // words, not inside them.
  std::vector<double> least(static_cast<size_t>(columns), 0.0);
  for (int r = 0; r < ATable->Count(); ++r) {
    TKDNTableRow *row = ATable->GetRows(r);
    int k = 0;
    for (int i = 0; i < row->Count() && k < columns; ++i) {
      TKDNTableCell *c = row->GetCells(i);
      const int span = std::max(1, c->GridSpan());
      if (span == 1) {
        // The cell's margins and a point for rounding to the device's pixels.
        if (const double word = LongestUnbreakable(c->Paras()); word > 0)
          least[static_cast<size_t>(k)] =
              std::max(least[static_cast<size_t>(k)], word + c->GetWidth() - c->TextWidth() + 1);
      }
      k += span;
    }
  }
  double need = 0, slack = 0, total = 0;
  for (size_t i = 0; i < least.size(); ++i) {
    total += widths[i];
    need += std::max(0.0, least[i] - widths[i]);
    slack += std::max(0.0, widths[i] - least[i]);
  }
  const double spare = std::max(0.0, W - total);
  const bool refit = need > 0 && need <= spare + slack;
  if (refit) {
    const double taken = std::max(0.0, need - spare);
    for (size_t i = 0; i < least.size(); ++i) {
      if (widths[i] < least[i])
        widths[i] = least[i];
      else if (slack > 0)
        widths[i] -= (widths[i] - least[i]) * taken / slack;
    }
  }
  if (!incomplete && !refit) return;
  for (int r = 0; r < ATable->Count(); ++r) {
    TKDNTableRow *row = ATable->GetRows(r);
    int k = 0;
    for (int i = 0; i < row->Count(); ++i) {
      TKDNTableCell *c = row->GetCells(i);
      const int span = std::max(1, c->GridSpan());
      if (refit || c->CalculatedWidth() <= 0) {
        double w = 0;
        for (int s = 0; s < span && k + s < columns; ++s) w += widths[static_cast<size_t>(k + s)];
        c->SetWidth(w);
      }
      k += span;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Lists

TKDNHtmlCSSValues::TListStyle TKDNReadHTML::GetNumberingStyle(TXsbHtmlDOMNode *ANode) const {
  if (FValues.ListStyle != TKDNHtmlCSSValues::lsNone) return FValues.ListStyle;
  if (FStrictHtml5) return TKDNHtmlCSSValues::lsInitial;
  std::string type = AttrValue(ANode, kdaType);
  if (type.empty()) return TKDNHtmlCSSValues::lsInitial;
  switch (type[0]) {
    case '1':
      return TKDNHtmlCSSValues::lsDecimal;
    case 'a':
      return TKDNHtmlCSSValues::lsLowerLatin;
    case 'A':
      return TKDNHtmlCSSValues::lsUpperLatin;
    case 'i':
      return TKDNHtmlCSSValues::lsLowerRoman;
    case 'I':
      return TKDNHtmlCSSValues::lsUpperRoman;
    default:
      return TKDNHtmlCSSValues::lsInitial;
  }
}

// ---------------------------------------------------------------------------------------------
// Pictures

namespace {

uint32_t BigEndian32(const uint8_t *P) {
  return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | uint32_t(P[3]);
}

uint16_t BigEndian16(const uint8_t *P) {
  return static_cast<uint16_t>(P[0] << 8 | P[1]);
}

// The resolution a PNG (its pHYs chunk in pixels per metre) or a JPEG (its JFIF density in dots
// per inch or per centimetre) states, in pixels per inch; false when it states none, or one no
// picture has.
bool StatedResolution(const TMemoryStream *AData, double &AX, double &AY) {
  if (!AData) return false;
  const uint8_t *p = AData->Memory();
  const auto size = static_cast<size_t>(const_cast<TMemoryStream *>(AData)->Size());
  double x = 0, y = 0;
  static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size >= 8 && std::equal(kPng, kPng + 8, p)) {
    // pHYs stands before the picture data.
    for (size_t at = 8; at + 8 <= size;) {
      const uint32_t length = BigEndian32(p + at);
      const std::string_view type(reinterpret_cast<const char *>(p + at + 4), 4);
      if (type == "IDAT" || type == "IEND" || length > size - at - 8) break;
      if (type == "pHYs" && length >= 9) {
        if (p[at + 16] != 1) break;  // no unit: an aspect ratio only
        x = BigEndian32(p + at + 8) * 0.0254;
        y = BigEndian32(p + at + 12) * 0.0254;
        break;
      }
      at += 12 + size_t{length};
    }
  } else if (size >= 4 && p[0] == 0xFF && p[1] == 0xD8) {
    // The JFIF segment is the first after the start of the picture.
    if (size >= 18 && p[2] == 0xFF && p[3] == 0xE0 &&
        std::string_view(reinterpret_cast<const char *>(p + 6), 5) == std::string_view("JFIF\0", 5)) {
      const uint8_t unit = p[13];
      const double per = unit == 1 ? 1 : unit == 2 ? 2.54 : 0;  // 0: an aspect ratio only
      x = BigEndian16(p + 14) * per;
      y = BigEndian16(p + 16) * per;
    }
  }
  constexpr double kLeast = 10, kMost = 10000;
  if (x < kLeast || y < kLeast || x > kMost || y > kMost) return false;
  AX = x;
  AY = y;
  return true;
}

// The size a picture has of its own, in points: its pixels at the resolution it states, else at
// 96 to the inch, as a browser shows them (a metafile's size is given at 96 to the inch too).
void PictureSize(TKDNPicture *APicture, double &AWidth, double &AHeight) {
  double x = 96, y = 96;
  StatedResolution(APicture->OrigData(), x, y);
  AWidth = APicture->Width() * 72.0 / x;
  AHeight = APicture->Height() * 72.0 / y;
}

}  // namespace

namespace {

bool IsDataAddress(const String &AAddress) {
  const StringView s = TrimView(AAddress);
  return s.size() >= 5 && SameText(s.substr(0, 5), u"data:");
}

}  // namespace

// A picture given as a data address ("data:image/png;base64,..."): its bytes decoded, within the
// memory budget; nullptr when the address holds no picture in base64.
TKDNPicture *TKDNReadHTML::PagePicture(std::string_view AAddress) {
  const size_t comma = AAddress.find(',');
  if (comma == std::string_view::npos) return nullptr;
  const std::string head = LowerCase(TrimView(AAddress.substr(0, comma)));
  if (head.rfind("data:image/", 0) != 0 || head.size() < 7 || head.compare(head.size() - 7, 7, ";base64") != 0)
    return nullptr;
  const std::string_view text = AAddress.substr(comma + 1);
  KDNBudgetReserve(static_cast<int64_t>(text.size() / 4 * 3));
  std::string bytes = XSBDecodeBase64(text);
  if (bytes.empty()) return nullptr;
  try {
    TBytesStream f(TBytes(bytes.begin(), bytes.end()));
    bytes = std::string();
    return Doc()->Pictures()->AddPicture(&f);
  } catch (const EKDNMemoryBudget &) {
    throw;
  } catch (const Exception &) {
    return nullptr;
  }
}

// A picture the page shows and the document does not: counted, and said once when the load ends.
void TKDNReadHTML::NotFound(const String &ASource, TMissing &AMissing) {
  if (AMissing.Count++ == 0) {
    const String s = Trim(ASource);
    // A data address is no name to repeat.
    AMissing.First = IsDataAddress(s) ? String(u"data:") : s.substr(0, 200);
  }
}

// A picture that is not there: an empty frame where it stood, of the size the page gives it (a
// small square without one), its text (alt) kept as the frame's title and nowhere else. Neither
// that text nor a marker becomes words of the paragraph: a picture is no text, and a save would
// make them words of the document.
void TKDNReadHTML::MissingPicture(TXsbHtmlDOMNode *ANode) {
  int32_t w = 0, h = 0;
  AttrInt(ANode, kdaWidth, w);
  AttrInt(ANode, kdaHeight, h);
  constexpr int32_t kMissingSide = 16, kMostPixels = 10000;  // pixels
  auto frame = std::make_unique<TKDNGraphicRectangle>();
  frame->FFilled = false;
  frame->FStrokeColor = 0xC0C0C0;
  frame->FWidth = std::min(w > 0 ? w : kMissingSide, kMostPixels) * 72.0 / 96;
  frame->FHeight = std::min(h > 0 ? h : kMissingSide, kMostPixels) * 72.0 / 96;
  frame->FTitle = Trim(U(AttrValue(ANode, kdaAlt)));
  // Its address stays, for a save to point at it again; picture data in the page that could not
  // be read is no address.
  const String source = Trim(U(AttrValue(ANode, kdaSrc)));
  if (!IsDataAddress(source)) frame->FSource = source;
  frame->FURL = LinkAddress();
  frame->FWrap = agowInLine;
  CurrentPara()->Runs()->AddGraphic(std::move(frame));
}

// A choice of a form (a check box, a radio button) is the document's check-box form field, with
// its name and whether it is chosen; the document has no radio button, so a radio button is a
// check box, said once a load. Other inputs (text, buttons) are not read.
void TKDNReadHTML::DoInput(TXsbHtmlDOMNode *ANode) {
  std::string type = AttrValue(ANode, kdaType);
  for (char &c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  while (!type.empty() && IsWsChar(static_cast<Char>(type.back()))) type.pop_back();
  while (!type.empty() && IsWsChar(static_cast<Char>(type.front()))) type.erase(0, 1);
  if (type == "checkbox" || type == "radio") {
    if (type == "radio") ++FRadios;
    Flush();
    if (FAddParaOnCR) AddPara();
    if (!FPendingTargets.empty()) PlaceTargets(CurrentPara());
    const bool checked = FindHtmlAttr(ANode, kdaChecked) != nullptr;
    TKDNComplexField *field =
        CurrentPara()->AppendFormFieldCheckBox(FCurrCHPX.get(), Trim(U(AttrValue(ANode, kdaName))), checked);
    if (TKDNComplexFieldCheckBox *box = field ? field->AsCheckBox() : nullptr) box->SetChecked(checked);
  }
  AddContent(U(ANode->FContent));
}

void TKDNReadHTML::DoIMG(TXsbHtmlDOMNode *ANode) {
  const TXsbDOMAttribute *src = FindHtmlAttr(ANode, kdaSrc);
  if (!src) {
    AddContent(U(ANode->FContent));
    return;
  }
  const String source = U(src->FValue);
  // A picture given in the page itself (a data address) has no file.
  const bool inPage = IsDataAddress(source);
  Save();
  String path;
  bool absent = false;  // the application named a file that is not there
  if (FGetFileEvent && !inPage) {
    FGetFileEvent(this, source, path);
    absent = !path.empty() && !FileExists(path);
    if (absent) path.clear();
  }
  if (path.empty() && !absent && !FFilename.empty() && !inPage) {
    // Only pictures beside the page: never an address of the network or of the data scheme, nor
    // a file elsewhere on the disk.
    const String s = Trim(source);
    const bool relative = !s.empty() && s[0] != u'/' && s[0] != u'\\' && s.find(u':') == String::npos;
    if (relative) HtmlFindFileOnDisk(FFilename, s, path);
  }
  TKDNPicture *picture = inPage ? PagePicture(src->FValue) : absent ? nullptr : Doc()->Pictures()->FindByIdName(source);
  bool said = false;  // a picture that is there and is not read is said on its own
  // A picture that is there but is none the document can show is not "not found".
  bool unreadable = inPage && !picture;
  if (!picture && !path.empty()) {
    TBytes bytes;
    String why;
    if (!HtmlReadFileBeside(path, KDNMemoryBudget(), bytes, why)) {
      // The page still shows where the picture stood.
      said = true;
      Doc()->Errors()->Warning(Format(u"The picture \"%s\" is not read: %s", {source, why}), 3600);
    } else {
      try {
        TBytesStream f(std::move(bytes));
        picture = Doc()->Pictures()->AddPicture(&f);
        if (picture) picture->SetIdName(source);
      } catch (const EKDNMemoryBudget &) {
        throw;
      } catch (const Exception &) {
        picture = nullptr;
      }
      unreadable = !picture;
    }
  }
  if (!picture) {
    if (!said) NotFound(source, unreadable ? FUnreadable : FNotFound);
    Flush();
    if (FAddParaOnCR) AddPara();
    MissingPicture(ANode);
    Restore();
    AddContent(U(ANode->FContent));
    return;
  }
  StartCSS(ANode);
  if (FAddParaOnCR) AddPara();
  TKDNLogPara *para = CurrentPara();
  TKDNGraphicObj *graphic = nullptr;
  if (FValues.Float != TKDNHtmlCSSValues::flNone) {
    graphic = para->AddPicture(picture, FValues.Float == TKDNHtmlCSSValues::flLeft);
  } else {
    TKDNCharRunGraphic *run = para->Runs()->AddGraphic(picture);
    graphic = run ? run->FGraphic.get() : nullptr;
    // A picture of the text's flow: a character of its line, not an object placed over the page.
    if (graphic) graphic->FWrap = agowInLine;
  }
  if (graphic) {
    int32_t w = 0, h = 0;
    AttrInt(ANode, kdaWidth, w);
    AttrInt(ANode, kdaHeight, h);
    double pw = 0, ph = 0;
    PictureSize(picture, pw, ph);
    const double ww = w * 72.0 / 96, hh = h * 72.0 / 96;
    if (w > 0 && h > 0) {
      pw = ww;
      ph = hh;
    } else if (w > 0) {
      ph = pw > 0 ? ph * ww / pw : ph;
      pw = ww;
    } else if (h > 0) {
      pw = ph > 0 ? pw * hh / ph : pw;
      ph = hh;
    }
    if (pw > 0) graphic->SetWidth(pw);
    if (ph > 0) graphic->SetHeight(ph);
    // The picture's text is its description, which the saves write again.
    const String alt = Trim(U(AttrValue(ANode, kdaAlt)));
    graphic->FTitle = alt;
    // A picture in a link leads where the link does.
    graphic->FURL = LinkAddress();
    if (!alt.empty() && picture->Description().empty()) picture->SetUserName(alt);
    if (auto *pic = dynamic_cast<TKDNGraphicPicture *>(graphic)) {
      int32_t hs = 0, vs = 0;
      if (AttrInt(ANode, kdaHspace, hs) && hs > 0 && pw > 0) {
        const double f = hs * 72.0 / 96 / pw;
        graphic->SetWidth(pw * (2 * f + 1));
        pic->FCropLeft = pic->FCropRight = -f;
      }
      if (AttrInt(ANode, kdaVspace, vs) && vs > 0 && ph > 0) {
        const double f = vs * 72.0 / 96 / ph;
        graphic->SetHeight(ph * (2 * f + 1));
        pic->FCropTop = pic->FCropBottom = -f;
      }
    }
  }
  AddContent(U(ANode->FContent));
  Restore();
}

// ---------------------------------------------------------------------------------------------
// Diagnostics

void TKDNReadHTML::DEBUG_DumpCSS(TStringList &ALines) const {
  FCascade.Dump(ALines);
}

void TKDNReadHTML::DEBUG_DumpCSS(const String &AFilename) const {
  TStringList lines;
  DEBUG_DumpCSS(lines);
  lines.SaveToFile(AFilename);
}

}  // namespace kdn
