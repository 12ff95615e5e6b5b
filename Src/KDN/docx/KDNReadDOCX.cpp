// The reader's entry, its conversion order and the body: paragraphs, runs, fields, hyperlinks,
// tables and sections.
#include "docx/KDNReadDOCX.h"

#include <algorithm>
#include <numeric>
#include <span>
#include <vector>

#include "docx/KDNDocxManager.h"
#include "docx/KDNDocxWmlParts.h"
#include "docx/KDNReadDOCXPriv.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNMemoryBudget.h"
#include "foundation/xsbKDNPSimpleDOM.h"
#include "foundation/xsbKDNPXML.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "model/KDNRevision.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"
#include "schema/wordprocessingml/xsbKDNDOCX.h"

namespace kdn {

using namespace wml;

namespace {

// The largest font size a word processor gives a run, in points (3276 half points); as far as text
// is raised or lowered too.
constexpr double kMaxFontSize = 1638;
static_assert(kMaxFontSize == KDN_CHP_POSITION_MAX);

// A child slot of any holder (the property classes hold theirs sparsely).
template <typename TSlot>
bool IsOn(const TSlot &AValue) {
  return AValue && AValue->GetIsOn();
}

// The last edit position a word processor keeps as a bookmark; it is not the author's.
bool IsEditPosition(const TCT_Bookmark &ABookmark) {
  return ABookmark.FName == "_GoBack";
}

// Text without xml:space="preserve" loses the white space at its ends, as word processors read it.
std::string_view TextContent(const TCT_Text &AText) {
  std::string_view content = AText.FContent;
  if (AText.FSpace == "preserve") return content;
  const char *blank = " \t\r\n";
  const size_t first = content.find_first_not_of(blank);
  if (first == std::string_view::npos) return std::string_view();
  return content.substr(first, content.find_last_not_of(blank) - first + 1);
}

uint32_t HexColor(const TST_HexColor &AColor) {
  return AColor.nVal == 1 ? static_cast<uint32_t>(AColor.Val2) & 0xFFFFFF : 0xFF000000;
}

// Whether a shading lays a pattern (a share of its colour) over its fill: more than the fill alone.
bool ShadingHasPattern(const TCT_Shd *AShd) {
  return AShd->FVal != stsClear && AShd->FVal != stsNil && AShd->FVal != static_cast<TST_Shd>(XSB_ABSENT_ENUM);
}

}  // namespace

TKDNReadDOCX::TKDNReadDOCX(TKDNLogDocEditor *ADoc)
    : FManager(std::make_unique<TDocxManager>(ADoc->DOP(), ADoc->Numberings(), ADoc->Hyperlinks(), ADoc->Pictures())),
      FDoc(ADoc),
      FCurrDoc(ADoc) {
  FManager->FErrors = ADoc->Errors();
}

TKDNReadDOCX::~TKDNReadDOCX() = default;

void TKDNReadDOCX::LoadFromFile(const String &AFilename) {
  const TKDNLoadBudget budget(AFilename);
  TFileStream f(AFilename, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&f);
  // What a FILENAME field shows.
  if (FDoc->DocumentProps()) FDoc->DocumentProps()->FFilename = AFilename;
}

void TKDNReadDOCX::LoadFromStream(TStream *AStream) {
  const TKDNLoadBudget budget;
  FManager->LoadFromStream(AStream);
  FDoc->BeginUpdate();
  // Paragraphs made while reading take only the properties the file gives them, not those of the
  // paragraph before (as typing a new paragraph does).
  // Protection limits what the editor may change, never what the file holds: every new run starts
  // read-only, so while it is enforced the runs this reader fills would stay empty. It is enforced
  // again once the document is read.
  TKDNDOPProtection *protection = FDoc->DOP()->FProtection.get();
  const bool inherit = FDoc->MasterPAP()->FInheritPAPX;
  const bool enforced = protection && protection->FEnforcement;
  FDoc->MasterPAP()->FInheritPAPX = false;
  if (protection) protection->FEnforcement = false;
  // The update ends also after a failure, as a step of the load rather than from a destructor: it
  // can raise too (the load's budget), and then that error ends the load.
  auto end = [&] {
    FDoc->MasterPAP()->FInheritPAPX = inherit;
    if (protection) protection->FEnforcement = enforced;
    FDoc->EndUpdate();
  };
  try {
    DoPAP();
    DoCHP();
    // A package without a styles part names no default font; its styles part may.
    FDoc->Styles()->FDefaultFontUnnamed = true;
    DoTheme();
    if (FManager->DocxNumbering()) DoNumbering();
    if (FManager->DocxStyles()) DoStyles(DocxPartStyles(FManager->DocxStyles()));
    DoFootnotesEndnotes();
    DoComments();
    DoDocumentProperties(DocxPartDocument(FManager->DocxDocument()));
    if (TCT_Document *doc = DocxPartDocument(FManager->DocxDocument()); doc && doc->FBody) {
      TCT_Body *body = doc->FBody.get();
      if (body->FSectPr) DoSEP(body->FSectPr.get(), FDoc->SEP());
      DoHeadersFooters(body);
      if (TCT_BlockContentXsbList *blocks = body->FBlockContents.get()) {
        FReadingBody = true;
        FPartRoot = DocxPartRootAttributes(FManager->DocxDocument());
        // Each block's schema objects are freed once it is converted, so that the schema tree and the
        // model made of it are never both whole: less memory at once, and the objects are freed while
        // still in the cache. Nothing read later looks back at a converted block.
        for (int i = 0; i < blocks->Count(); ++i) {
          TCT_BlockContent *block = blocks->GetItems(i);
          DoBlock(FDoc->Paras(), block);
          block->Clear();
        }
        SettleOpenInstructions();
        FReadingBody = false;
        FPartRoot = nullptr;
      }
    }
    // A note whose reference brings its own mark takes no number from the others.
    for (TKDNFootnotesList *notes : {FDoc->FootnotesList(), FDoc->EndnotesList()})
      if (notes) notes->Reindex();
    LinkCommentThreads();
    DoAppAndCore();
    if (FNotDrawn > 0 && FDoc->Errors())
      FDoc->Errors()->Warning(u"charts are not drawn: " + KDNCounted(FNotDrawn, u"drawing", u"drawings") +
                                  u" of the document (charts, diagrams, ink, embedded objects or shapes of a kind not drawn) kept for a save and "
                                  u"shown as blank space",
                              3601);
    if (FOutOfRange > 0 && FDoc->Errors())
      FDoc->Errors()->Warning(
          u"sizes out of range: " +
              KDNCounted(FOutOfRange, u"font size or raised or lowered position",
                         u"font sizes or raised or lowered positions") +
              Format(u" of the document beyond %d points, bounded there", {static_cast<int>(kMaxFontSize)}),
          3601);
    if (FPageOutOfRange > 0 && FDoc->Errors())
      FDoc->Errors()->Warning(u"page values out of range: " +
                                  KDNCounted(FPageOutOfRange, u"page size or margin", u"page sizes or margins") +
                                  u" of the document beyond what a page holds, bounded there",
                              3601);
    if (FPicturesNotDrawn > 0 && FDoc->Errors())
      FDoc->Errors()->Warning(u"pictures not drawn: " + KDNCounted(FPicturesNotDrawn, u"picture", u"pictures") +
                                  u" of the document missing from the package or linked to outside files, kept for a "
                                  u"save and shown as blank space",
                              3601);
    if (FObjectsNotDrawn > 0 && FDoc->Errors())
      FDoc->Errors()->Warning(u"embedded objects are not drawn: " +
                                  KDNCounted(FObjectsNotDrawn, u"embedded object", u"embedded objects") +
                                  u" of the document kept for a save and shown by the picture the file gives of them "
                                  u"(or as blank space)",
                              3601);
    if (FObjectsLost > 0 && FDoc->Errors())
      FDoc->Errors()->Warning(
          u"embedded objects lost: " +
              KDNCounted(FObjectsLost, u"embedded object or drawing", u"embedded objects or drawings") +
              u" of the document with nothing the reader can keep, left out",
          3601);
    if (FChunksNotShown > 0 && FDoc->Errors())
      FDoc->Errors()->Warning(u"imported chunks not shown: " + KDNCounted(FChunksNotShown, u"chunk", u"chunks") +
                                  u" of another format imported into the document kept for a save and not shown",
                              3601);
    // What the model does not hold goes with the document to its next save.
    if (FDoc->DocumentProps()) FManager->CollectPackageParts(FDoc->DocumentProps()->FPackageParts);
    AfterRead();
    Cleanup();
    FDoc->Revision()->SetTrackChanges(FManager->FTrackRevisions);
  } catch (...) {
    end();
    throw;
  }
  end();
}

void TKDNReadDOCX::DoPAP() {
  // A package that states no paragraph defaults has none: no space after and single lines, as a
  // word processor reads it (the library's own defaults are those of a new document).
  FDoc->MasterPAP()->SetDefault(true);
}

void TKDNReadDOCX::DoCHP() {
  FDoc->MasterCHP()->Clear();
}

void TKDNReadDOCX::Cleanup() {
  if (!FDoc->SEP()->FBiDi) CleanupParas(FDoc->Paras());
}

void TKDNReadDOCX::CleanupParas(TKDNLogParas *AParas) {
  for (int i = 0; i < AParas->Count(); ++i) {
    TKDNLogParaItem *item = AParas->GetItems(i);
    if (auto *para = dynamic_cast<TKDNLogPara *>(item)) {
      para->CombineCharRuns();
    } else if (auto *table = dynamic_cast<TKDNTable *>(item)) {
      for (int r = 0; r < table->Count(); ++r) {
        TKDNTableRow *row = table->GetRows(r);
        for (int c = 0; c < row->Count(); ++c) CleanupParas(row->GetCells(c)->Paras());
      }
    }
  }
}

// ---- block content

template <typename TList>
void TKDNReadDOCX::DoParas(TKDNLogParas *AParas, TList *ABlocks) {
  for (int i = 0; i < ABlocks->Count(); ++i) DoBlock(AParas, ABlocks->GetItems(i));
}
// Headers and footers are read in another unit: an optimised build inlines every use here.
template void TKDNReadDOCX::DoParas(TKDNLogParas *, TCT_BlockContentXsbList *);

namespace {
std::string XmlOf(std::span<const std::pair<TXSBBase *, const char *>> AElements);

// A run's properties as read (empty for none): a field's instruction runs are written in their
// begin marker's, unless they had their own.
std::string RunPropsXml(TCT_R *AR) {
  const std::pair<TXSBBase *, const char *> props[] = {{AR->FRPr.get(), "rPr"}};
  std::string xml = XmlOf(props);
  // Empty properties are none (a save writes none).
  const size_t open = xml.find('>');
  if (open == std::string::npos || xml[open - 1] == '/' || xml.compare(open + 1, 8, "</w:rPr>") == 0) return std::string();
  return xml;
}

// A content control's properties as read, and what the end of its text is formatted as (an empty
// element too: a word processor writes one for every control).
template <typename TSdt>
std::string ControlPropsXml(TSdt *ASdt) {
  const std::pair<TXSBBase *, const char *> props[] = {{ASdt->FSdtPr.get(), "sdtPr"}};
  std::string xml = XmlOf(props);
  if (ASdt->FSdtEndPr && !xml.empty()) {
    const std::pair<TXSBBase *, const char *> end[] = {{ASdt->FSdtEndPr.get(), "sdtEndPr"}};
    const std::string own = XmlOf(end);
    xml += own.empty() ? std::string("<w:sdtEndPr/>") : own;
  }
  return xml;
}
}  // namespace

namespace {

// The range mark AItem is that the model does not hold (of a move, of a change to custom XML), with
// its name; nil for none.
template <typename TItem>
std::pair<TXSBBase *, const char *> UnheldRangeMark(TItem *AItem) {
  if (AItem->FMoveFromRangeStart) return {AItem->FMoveFromRangeStart.get(), "moveFromRangeStart"};
  if (AItem->FMoveFromRangeEnd) return {AItem->FMoveFromRangeEnd.get(), "moveFromRangeEnd"};
  if (AItem->FMoveToRangeStart) return {AItem->FMoveToRangeStart.get(), "moveToRangeStart"};
  if (AItem->FMoveToRangeEnd) return {AItem->FMoveToRangeEnd.get(), "moveToRangeEnd"};
  if (AItem->FCustomXmlInsRangeStart) return {AItem->FCustomXmlInsRangeStart.get(), "customXmlInsRangeStart"};
  if (AItem->FCustomXmlInsRangeEnd) return {AItem->FCustomXmlInsRangeEnd.get(), "customXmlInsRangeEnd"};
  if (AItem->FCustomXmlDelRangeStart) return {AItem->FCustomXmlDelRangeStart.get(), "customXmlDelRangeStart"};
  if (AItem->FCustomXmlDelRangeEnd) return {AItem->FCustomXmlDelRangeEnd.get(), "customXmlDelRangeEnd"};
  if (AItem->FCustomXmlMoveFromRangeStart)
    return {AItem->FCustomXmlMoveFromRangeStart.get(), "customXmlMoveFromRangeStart"};
  if (AItem->FCustomXmlMoveFromRangeEnd) return {AItem->FCustomXmlMoveFromRangeEnd.get(), "customXmlMoveFromRangeEnd"};
  if (AItem->FCustomXmlMoveToRangeStart) return {AItem->FCustomXmlMoveToRangeStart.get(), "customXmlMoveToRangeStart"};
  if (AItem->FCustomXmlMoveToRangeEnd) return {AItem->FCustomXmlMoveToRangeEnd.get(), "customXmlMoveToRangeEnd"};
  return {nullptr, nullptr};
}

}  // namespace

void TKDNReadDOCX::DoBlock(TKDNLogParas *AParas, TCT_BlockContent *ABlock) {
  if (ABlock->FP) {
    TKDNLogPara *para = AParas->AppendPara();
    DoPara(ABlock->FP.get(), para);
    // Automatic spacing adds nothing above the first paragraph of the text or of a cell.
    const TCT_PPr *ppr = ABlock->FP->FPPr.get();
    // The space stays automatic (a save says so): only its measure here is none.
    if (AParas->Count() == 1 && ppr && ppr->FSpacing && IsOnValue(ppr->FSpacing->FBeforeAutospacing))
      para->PAPX()->SetAsFloat(kdpiSpaceBefore, 0);
  } else if (ABlock->FTbl) {
    DoTable(ABlock->FTbl.get(), AParas->AddTable());
  } else if (ABlock->FSdt) {
    if (ABlock->FSdt->FSdtContent && ABlock->FSdt->FSdtContent->FBlockContents) {
      const int first = AParas->Count();
      DoParas(AParas, ABlock->FSdt->FSdtContent->FBlockContents.get());
      // The items it wraps keep the control for a save (one inside another keeps its own).
      auto control = std::make_shared<TKDNContentControl>();
      control->Props = ControlPropsXml(ABlock->FSdt.get());
      if (!control->Props.empty())
        for (int i = first; i < AParas->Count(); ++i)
          if (TKDNLogParaItem *item = AParas->GetItems(i); !item->FContentControl) item->FContentControl = control;
    }
  } else if (const std::pair<TXSBBase *, const char *> mark = UnheldRangeMark(ABlock); mark.first) {
    // Between paragraphs: kept at the end of the paragraph before, else before the next one.
    const std::pair<TXSBBase *, const char *> element[] = {mark};
    const bool after = FLastPara && AParas->Count() > 0 && AParas->GetItems(AParas->Count() - 1) == FLastPara;
    KeepRangeMark(nullptr, XmlOf(element));
    if (after) {
      FPendingMarks.back().first = FLastPara->Count();
      SettleRangeMarks(FLastPara);
    }
  } else if (ABlock->FAltChunk) {
    // The model does not hold an imported chunk: the item before it keeps it, with its part, for a
    // DOCX save (an empty paragraph where nothing comes before it).
    const std::pair<TXSBBase *, const char *> chunk[] = {{ABlock->FAltChunk.get(), "altChunk"}};
    if (std::unique_ptr<TKDNKeptDrawing> kept = KeepXml(XmlOf(chunk), std::string(), true)) {
      if (AParas->Count() == 0) AParas->AppendPara();
      AParas->GetItems(AParas->Count() - 1)->FKeptAfter.push_back(std::move(kept));
      ++FChunksNotShown;
    }
  } else if (ABlock->FCustomXml) {
    if (ABlock->FCustomXml->FBlockContents) DoParas(AParas, ABlock->FCustomXml->FBlockContents.get());
  } else if (ABlock->FBookmarkStart) {
    TCT_Bookmark *b = ABlock->FBookmarkStart.get();
    if (Has(b->FId) && !IsEditPosition(*b)) FPendingBookmarks.emplace_back(b->FId, UTF8ToString(b->FName));
  } else if (ABlock->FPermStart) {
    FPendingPermissions.push_back(ABlock->FPermStart.get());
  } else if (ABlock->FPermEnd) {
    // Ends after the last paragraph read; one begun between paragraphs and ended before any
    // paragraph took it is none.
    const std::string &id = ABlock->FPermEnd->FId;
    std::erase_if(FPendingPermissions, [&id](const wml::TCT_PermStart *AStart) { return AStart->FId == id; });
    if (auto it = FOpenPermissions.find(id); it != FOpenPermissions.end()) {
      for (int i = AParas->Count() - 1; i >= 0; --i)
        if (auto *para = dynamic_cast<TKDNLogPara *>(AParas->GetItems(i))) {
          para->EndPermission(it->second);
          break;
        }
      FOpenPermissions.erase(it);
    }
  } else if (ABlock->FBookmarkEnd && Has(ABlock->FBookmarkEnd->FId)) {
    // Ends after the last paragraph read; one ended before any paragraph took it becomes a point
    // at the start of the next paragraph.
    int32_t id = ABlock->FBookmarkEnd->FId;
    for (auto &pending : FPendingBookmarks)
      if (pending.first == id) pending.first = XSB_ABSENT_INT;
    if (auto it = FOpenBookmarks.find(id); it != FOpenBookmarks.end()) {
      for (int i = AParas->Count() - 1; i >= 0; --i)
        if (auto *para = dynamic_cast<TKDNLogPara *>(AParas->GetItems(i))) {
          para->EndBookmark(it->second);
          break;
        }
      FOpenBookmarks.erase(it);
    }
  }
}

void TKDNReadDOCX::DoPara(TCT_P *AP, TKDNLogPara *APara) {
  if (!FPendingBookmarks.empty()) {
    std::vector<std::pair<int32_t, String>> pending;
    pending.swap(FPendingBookmarks);
    for (auto &[id, name] : pending)
      if (TKDNBookmark *bm = APara->AppendBookmark(name); bm && Has(id)) FOpenBookmarks[id] = bm;
  }
  if (!FPendingPermissions.empty()) {
    std::vector<const wml::TCT_PermStart *> pending;
    pending.swap(FPendingPermissions);
    for (const wml::TCT_PermStart *start : pending) StartPermission(APara, *start);
  }
  if (AP->FEG_PContents) DoPContents(AP->FEG_PContents.get(), APara, nullptr, nullptr);
  if (AP->FPPr) {
    if (AP->FPPr->FSectPr) {
      auto sep = std::make_unique<TKDNSEP>(FDoc->SEP(), FDoc->DOP());
      DoSEP(AP->FPPr->FSectPr.get(), sep.get());
      if (FReadingBody) KeepSectionHdrFtrs(AP->FPPr->FSectPr.get(), sep.get());
      APara->AddSEP(FDoc->SEP(), sep.release(), astUndefined);
    }
    // The frame first: it is the model's, so the paragraph's kept XML leaves it out.
    if (AP->FPPr->FFramePr) DoFrame(AP->FPPr->FFramePr.get(), APara);
    DoPAPX(AP->FPPr.get(), APara->AddPAPX(), APara);
  }
  const TCT_PPr *ppr = AP->FPPr.get();
  const TCT_Spacing *spacing = ppr ? ppr->FSpacing.get() : nullptr;
  const int32_t list =
      ppr && ppr->FNumPr && ppr->FNumPr->FNumId && Has(ppr->FNumPr->FNumId->FVal) ? ppr->FNumPr->FNumId->FVal : 0;
  if (FAutoSpacedItem && list != 0 && list == FAutoSpacedList && spacing && IsOnValue(spacing->FBeforeAutospacing)) {
    // Automatic still, of no measure between the items.
    FAutoSpacedItem->PAPX()->SetAsFloat(kdpiSpaceAfter, 0);
    APara->PAPX()->SetAsFloat(kdpiSpaceBefore, 0);
  }
  const bool autoAfter = list != 0 && spacing && IsOnValue(spacing->FAfterAutospacing);
  FAutoSpacedItem = autoAfter ? APara : nullptr;
  FAutoSpacedList = autoAfter ? list : 0;
  if (APara->Count() == 0) APara->Runs()->Add();
  SettleRangeMarks(APara);
}

bool TKDNReadDOCX::MakeSimpleField(TKDNLogPara *APara, int AFirst, const String &AInstr, bool ALocked,
                                   const TKDNCHPX *AMarkProps) {
  TKDNCharRuns *runs = APara->Runs();
  if (AFirst < 0 || AFirst > runs->Count()) return false;
  String shown;
  const TKDNCHPX *chpx = nullptr;
  // A field without a result shows its number in the properties of its marks.
  if (AFirst == runs->Count()) chpx = AMarkProps;
  for (int i = AFirst; i < runs->Count(); ++i) {
    TKDNCharRun *run = runs->GetItems(i);
    // Pictures, tabs, breaks, markers and tracked text keep their own runs.
    if (run->Type_() != acrtText || run->HasAnyRevision(artUnknown)) return false;
    if (!chpx) chpx = run->CHPX();
    shown += run->RawText();
  }
  std::unique_ptr<TKDNCHPX> props;
  if (chpx) {
    props = std::make_unique<TKDNCHPX>(chpx->FCHP);
    props->Assign(chpx, nullptr);
  }
  while (runs->Count() > AFirst) runs->Delete(runs->Count() - 1);
  std::unique_ptr<TKDNSimpleField> field = CreateSimpleField(AInstr);
  field->SetLocked(ALocked);
  TKDNCharRunSimpleField *run = runs->AddSimpleField(props.get(), field.release(), true);
  if (!shown.empty()) run->SetText(shown);
  return true;
}

void TKDNReadDOCX::EndComplexField(TKDNLogPara *APara, const TOpenField &AField, TKDNCharRunLinked *AEnd) {
  // Only page numbers and the file name become simple fields, which painting fills in; every other
  // field (and one spanning paragraphs) stays a complex field showing its stored result, so that a
  // save writes it back as it was read. Inside a form field's result the result stays text, which
  // the form field shows.
  // Nor does one whose instruction holds fields (a simple field's cannot).
  if (AField.Para != APara || FFormField.Data || AField.NestedInstr) return;
  const String instr = Trim(AField.Instr);
  const TKDNSimpleFieldType kind = KDNFieldKeywordType(AnsiUpperCase(instr.substr(0, instr.find(u' '))));
  if (kind != asftPage && kind != asftNumpages && kind != asftFilename) return;
  TKDNCharRuns *runs = APara->Runs();
  if (AField.Separator && AField.Separator->FParent != runs) return;
  const int first = AField.Separator ? AField.Separator->Index() + 1 : AEnd->Index();
  // The end marker leaves while the result is made into one field run; a result that cannot be one
  // (pictures, tabs, nested fields, tracked text) keeps the markers.
  std::unique_ptr<TKDNCharRun> end = runs->Detach(AEnd->Index());
  if (!MakeSimpleField(APara, first, instr, AField.Field->FLocked, AField.Begin ? AField.Begin->CHPX() : nullptr)) {
    runs->Add(std::move(end));
    return;
  }
  end.reset();
  KeepFieldForm(static_cast<TKDNCharRunSimpleField *>(runs->GetItems(runs->Count() - 1)), AField);
  // The begin marker goes last: it owns the field.
  if (AField.Separator) runs->Detach(AField.Separator->Index()).reset();
  runs->Detach(AField.Begin->Index()).reset();
}

template <typename TList>
void TKDNReadDOCX::DoPContents(TList *AContents, TKDNLogPara *APara, TKDNHyperlink *ALink, TKDNSimpleField *AField) {
  for (int i = 0; i < AContents->Count(); ++i) DoPContent(AContents->GetItems(i), APara, ALink, AField);
}

bool TKDNReadDOCX::DoMarkup(TEG_PContent *AItem, TKDNLogPara *APara) {
  if (AItem->FBookmarkStart) {
    TCT_Bookmark *b = AItem->FBookmarkStart.get();
    if (IsEditPosition(*b)) return true;
    // A repeated name is not a second bookmark (the paragraph reports it).
    if (TKDNBookmark *bm = APara->AppendBookmark(UTF8ToString(b->FName)); bm && Has(b->FId)) {
      if (Has(b->FColFirst) && Has(b->FColLast)) {
        bm->SetFirstCol(b->FColFirst);
        bm->SetLastCol(b->FColLast);
      }
      FOpenBookmarks[b->FId] = bm;
    }
  } else if (AItem->FBookmarkEnd) {
    if (auto it = FOpenBookmarks.find(AItem->FBookmarkEnd->FId); it != FOpenBookmarks.end()) {
      APara->EndBookmark(it->second);
      FOpenBookmarks.erase(it);
    }
  } else if (AItem->FPermStart) {
    StartPermission(APara, *AItem->FPermStart);
  } else if (AItem->FPermEnd) {
    if (auto it = FOpenPermissions.find(AItem->FPermEnd->FId); it != FOpenPermissions.end()) {
      APara->EndPermission(it->second);
      FOpenPermissions.erase(it);
    }
  } else if (AItem->FCommentRangeStart) {
    int32_t id = AItem->FCommentRangeStart->FId;
    auto data = FCommentData.find(id);
    if (data == FCommentData.end() || data->second.Used) return true;
    FOpenComments[id] = AppendComment(APara, data->second);
  } else if (AItem->FCommentRangeEnd) {
    if (auto it = FOpenComments.find(AItem->FCommentRangeEnd->FId); it != FOpenComments.end()) {
      APara->EndComment(it->second);
      FOpenComments.erase(it);
    }
  } else {
    return false;
  }
  return true;
}

void TKDNReadDOCX::StartPermission(TKDNLogPara *APara, const wml::TCT_PermStart &AStart) {
  // A range is the document's, wherever its paragraph stands; one id begun again is one range.
  if (!FDoc->Permissions() || FOpenPermissions.contains(AStart.FId)) return;
  TKDNPermission *perm = APara->AppendPermission(FDoc->Permissions(), UTF8ToString(AStart.FId));
  if (!perm) return;
  if (AStart.FEdGrp <= wml::stegCurrent) perm->SetEditGroup(static_cast<TKDNPermEditGrp>(AStart.FEdGrp));
  perm->SetEditBy(UTF8ToString(AStart.FEd));
  if (Has(AStart.FColFirst) && Has(AStart.FColLast)) {
    perm->SetFirstCol(AStart.FColFirst);
    perm->SetLastCol(AStart.FColLast);
  }
  FOpenPermissions[AStart.FId] = perm;
}

namespace {

std::string QuotedAttribute(const char *AName, const std::string &AValue) {
  return std::string(" w:") + AName + "=\"" + TXsbWriteXML::Escaped(AValue, true) + "\"";
}

}  // namespace

namespace {

void EquationText(const TXSBAnyElements *AElements, std::string &AText) {
  if (!AElements) return;
  for (int i = 0; i < AElements->Count(); ++i) {
    const TXSBAnyElement *e = AElements->GetItems(i);
    const std::string &name = e->ElementName();
    if (name == "m:t" || name == "t" || (name.size() > 2 && name.compare(name.size() - 2, 2, ":t") == 0))
      AText += e->Content();
    EquationText(e->Children(), AText);
  }
}

}  // namespace

std::string DocxKeptXml(TXSBBase *AElement) {
  const std::string xml = XsbKeptChildren(AElement);
  if (xml.find(" r:") == std::string::npos) return xml;
  // An element that names a relationship would name none in the part a save writes: left out.
  std::string kept;
  for (size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at)) {
    const bool marked = xml.compare(at, XsbTakenMark.size(), XsbTakenMark) == 0;
    const size_t start = marked ? xml.find('<', at + XsbTakenMark.size()) : at;
    const size_t end = start == std::string::npos ? start : XsbElementEnd(xml, start);
    if (end == std::string::npos) break;
    const std::string_view element(xml.data() + at, end - at);
    if (element.find(" r:") == std::string_view::npos) kept += element;
    at = end;
  }
  return kept;
}

std::string DocxXmlOf(std::span<const std::pair<TXSBBase *, const char *>> AElements) {
  return XmlOf(AElements);
}

std::string DocxEquationText(const TXSBAnyElements *AElements) {
  std::string text;
  EquationText(AElements, text);
  return text;
}

void TKDNReadDOCX::DoEquation(TCT_OMath *AMath, bool AInline, TKDNLogPara *APara, TKDNHyperlink *ALink) {
  // The model holds an equation's text, which pages show and other formats write; the run keeps
  // the equation as read (under its own namespace declaration), so that a DOCX save gives it back
  // while the run still shows that text.
  std::string text = DocxEquationText(&AMath->FKept.Elements);
  if (text.empty()) text = " ";
  TBytesStream out;
  {
    TXsbWriteXML writer;
    writer.SaveToStream(&out);
    writer.SetNamespace("w");
    AMath->CheckAssigned();
    XsbWriteElement(&writer, AMath, AInline ? "m:oMath" : "m:oMathPara", true);
    TBytesStream rest;
    writer.SaveToStream(&rest);
  }
  std::string xml(out.Bytes().begin(), out.Bytes().end());
  const size_t start = xml.find("<m:");
  if (start == std::string::npos) return;
  xml.erase(0, start);
  const size_t nameEnd = xml.find_first_of(" />");
  xml.insert(nameEnd, " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"");
  TKDNCharRun *run = ALink ? APara->Runs()->AddHyperlink(nullptr, ALink) : APara->Runs()->Add();
  run->SetText(UTF8ToString(text));
  run->AddCHPX()->SetAsString(kdciKeptXml, UTF8ToString(std::string(KDNKeptEquationMark) + xml));
  CheckRevision(run);
}

TKDNFootnoteItem *TKDNReadDOCX::NoteOf(bool AEndnote, int32_t AFileId) {
  TKDNFootnotesList *list = AEndnote ? FDoc->EndnotesList() : FDoc->FootnotesList();
  if (!list) return nullptr;
  auto &index = FNoteIndex[AEndnote];
  int &indexed = FNotesIndexed[AEndnote];
  if (list->Count() < indexed) {
    index.clear();
    indexed = 0;
  }
  for (; indexed < list->Count(); ++indexed) index.emplace(list->Items(indexed)->FFileId, list->Items(indexed));
  auto it = index.find(AFileId);
  return it == index.end() ? nullptr : it->second;
}

void TKDNReadDOCX::KeepFieldForm(TKDNCharRunSimpleField *ARun, const TOpenField &AField) {
  const TKDNSimpleField *field = ARun->SimpField();
  if (!field) return;
  auto marker = [](const std::string &AProps, const char *AType, bool ALocked = false) {
    return "<w:r>" + AProps + "<w:fldChar w:fldCharType=\"" + AType + "\"" + (ALocked ? " w:fldLock=\"1\"" : "") +
           "/></w:r>";
  };
  std::string kept = std::string(KeptFieldMark) + "<w:fldSimple" + QuotedAttribute("instr", StringToUTF8(field->InstrText())) +
                     QuotedAttribute("fldLock", field->Locked() ? "1" : "0") + "/>" +
                     marker(AField.MarkProps, "begin", field->Locked());
  // The instruction's runs as read, unless a marker's run held some of it: then one run.
  if (!AField.KeptInstr.empty() && AField.KeptInstrLength == AField.Instr.size())
    kept += AField.KeptInstr;
  else
    kept += "<w:r>" + AField.MarkProps + "<w:instrText xml:space=\"preserve\">" +
            TXsbWriteXML::Escaped(StringToUTF8(AField.Instr)) + "</w:instrText></w:r>";
  if (AField.Separator) kept += marker(AField.SepProps, "separate");
  kept += marker(AField.EndProps, "end");
  TKDNCHPX *chpx = ARun->AddCHPX();
  chpx->SetAsString(kdciKeptXml, (chpx->Find(kdciKeptXml) >= 0 ? chpx->GetAsString(kdciKeptXml) : String()) +
                                     UTF8ToString(kept));
}

TKDNHyperlink *TKDNReadDOCX::LinkOf(const TCT_Hyperlink *AElement) {
  // What the element says beside its target goes with the link, as read.
  std::string kept;
  if (!AElement->FTooltip.empty()) kept += QuotedAttribute("tooltip", AElement->FTooltip);
  if (!AElement->FTgtFrame.empty()) kept += QuotedAttribute("tgtFrame", AElement->FTgtFrame);
  if (!AElement->FDocLocation.empty()) kept += QuotedAttribute("docLocation", AElement->FDocLocation);
  if (AElement->FHistory != XSB_ABSENT_ENUM)
    kept += QuotedAttribute("history", IsOnValue(AElement->FHistory) ? "1" : "0");
  if (!kept.empty()) kept = "<w:hyperlink" + kept + "/>";
  // The target is the one the relationships of the part being read give the id (a header's, a
  // note's, else the main document's); an id that part lacks names no link.
  TKDNHyperlinkType type = ahtBookmark;
  String address;
  if (!AElement->FId.empty()) {
    address = FManager->FindPictTargetByRId(UTF8ToString(AElement->FId));
    if (address.empty()) return nullptr;
    type = ahtURL;
    // The place in the target the link goes to (a web address's fragment) is part of its address.
    if (!AElement->FAnchor.empty() && address.find(u'#') == String::npos)
      address += u"#" + UTF8ToString(AElement->FAnchor);
  } else {
    address = UTF8ToString(AElement->FAnchor);
  }
  // Links are found through an index by kind, address and what they keep, which takes in the links
  // added to the store since the last look-up: a document of many links would otherwise walk the
  // store for each.
  auto key = [](const TKDNHyperlink *ALink) {
    String k = UTF8ToString(ALink->FKeptXml);
    k.push_back(u'\n');
    k.append(ALink->Address());
    k.push_back(static_cast<Char>(u'0' + ALink->Type_()));
    return k;
  };
  TKDNHyperlinks *store = FDoc->Hyperlinks();
  for (; FLinksIndexed < store->Count(); ++FLinksIndexed) {
    const TKDNHyperlink *each = store->GetItems(FLinksIndexed);
    FLinkIndex.emplace(key(each), store->GetItems(FLinksIndexed));
  }
  TKDNHyperlink probe(type, address);
  probe.FKeptXml = kept;
  if (auto it = FLinkIndex.find(key(&probe)); it != FLinkIndex.end()) return it->second;
  TKDNHyperlink *link = store->Add(address, type);
  link->FKeptXml = kept;
  return link;
}

void TKDNReadDOCX::KeepRangeMark(TKDNLogPara *APara, std::string AXml) {
  if (AXml.empty()) return;
  FPendingMarks.emplace_back(APara ? APara->Runs()->Count() : -1, std::move(AXml));
}

void TKDNReadDOCX::SettleRangeMarks(TKDNLogPara *APara) {
  FLastPara = APara;
  if (FPendingMarks.empty() || APara->Count() == 0) return;
  std::map<int, std::pair<std::string, std::string>> marks;  // run -> before it, after it
  for (const auto &[at, xml] : FPendingMarks) {
    if (at < APara->Count())
      marks[std::max(at, 0)].first += xml;
    else
      marks[APara->Count() - 1].second += xml;
  }
  FPendingMarks.clear();
  for (const auto &[at, xml] : marks) {
    TKDNCHPX *chpx = APara->Runs()->GetItems(at)->AddCHPX();
    std::string kept = chpx->Find(kdciKeptXml) >= 0 ? StringToUTF8(chpx->GetAsString(kdciKeptXml)) : std::string();
    // After the tags around the run, before its other marks.
    size_t pos = kept.size();
    for (std::string_view mark : KeptRunMarks)
      if (mark != KeptWrapMark) pos = std::min(pos, kept.find(mark));
    std::string add;
    if (!xml.first.empty()) add += std::string(KeptBeforeMark) + xml.first;
    if (!xml.second.empty()) add += std::string(KeptAfterMark) + xml.second;
    kept.insert(pos, add);
    chpx->SetAsString(kdciKeptXml, UTF8ToString(kept));
  }
}

void TKDNReadDOCX::DoPContent(TEG_PContent *AItem, TKDNLogPara *APara, TKDNHyperlink *ALink, TKDNSimpleField *AField) {
  if (DoMarkup(AItem, APara)) {
  } else if (const std::pair<TXSBBase *, const char *> mark = UnheldRangeMark(AItem); mark.first) {
    const std::pair<TXSBBase *, const char *> element[] = {mark};
    KeepRangeMark(APara, XmlOf(element));
  } else if (AItem->FR) {
    DoCharRun(AItem->FR.get(), APara, ALink, AField);
  } else if (AItem->FHyperlink) {
    TCT_Hyperlink *h = AItem->FHyperlink.get();
    TKDNHyperlink *link = nullptr;
    if (!h->FId.empty() || !h->FAnchor.empty()) link = LinkOf(h);
    if (h->FEG_PContents) DoPContents(h->FEG_PContents.get(), APara, link ? link : ALink, AField);
  } else if (AItem->FOMath || AItem->FOMathPara) {
    DoEquation(AItem->FOMath ? AItem->FOMath.get() : AItem->FOMathPara.get(), AItem->FOMath != nullptr, APara, ALink);
  } else if (AItem->FFldSimple) {
    TCT_SimpleField *f = AItem->FFldSimple.get();
    const int first = APara->Runs()->Count();
    if (f->FEG_PContents) DoPContents(f->FEG_PContents.get(), APara, ALink, AField);
    // A result of no text still names the properties the field's value is shown in: an empty run
    // holds them for the field.
    for (int i = 0; f->FEG_PContents && APara->Runs()->Count() == first && i < f->FEG_PContents->Count(); ++i)
      if (TCT_R *r = f->FEG_PContents->GetItems(i)->FR.get(); r && r->FRPr) {
        TKDNCharRun *run = APara->Runs()->Add();
        DoCHPX(r->FRPr.get(), run->AddCHPX());
        if (run->CHPX()->Count() == 0) run->DeleteCHPX();
      }
    // Inside a hyperlink or another field's instruction the result stays plain text.
    if (!ALink && !InFieldInstruction() && !f->FInstr.empty())
      MakeSimpleField(APara, first, UTF8ToString(f->FInstr), IsOnValue(f->FFldLock));
  } else if (AItem->FSmartTag || AItem->FCustomXml) {
    // The model holds the tag's text; the runs keep the tag, without them, for a save.
    TXSBBase *tag = AItem->FSmartTag ? static_cast<TXSBBase *>(AItem->FSmartTag.get()) : AItem->FCustomXml.get();
    TXsbChild<TEG_PContentXsbList> &contents =
        AItem->FSmartTag ? AItem->FSmartTag->FEG_PContents : AItem->FCustomXml->FEG_PContents;
    const int first = APara->Runs()->Count();
    if (contents) DoPContents(contents.get(), APara, ALink, AField);
    std::unique_ptr<TXSBBase> runs = std::move(contents.FPtr);
    const std::pair<TXSBBase *, const char *> element[] = {{tag, AItem->FSmartTag ? "smartTag" : "customXml"}};
    const std::string wrap = std::string(KeptWrapMark) + std::to_string(++FWrapSerial) + "-->" + XmlOf(element);
    contents.FPtr = std::move(runs);
    for (int i = first; i < APara->Runs()->Count(); ++i) {
      TKDNCHPX *chpx = APara->Runs()->GetItems(i)->AddCHPX();
      std::string kept = chpx->Find(kdciKeptXml) >= 0 ? StringToUTF8(chpx->GetAsString(kdciKeptXml)) : std::string();
      // Before the tags inside it and the run's other marks.
      size_t at = kept.size();
      for (std::string_view mark : KeptRunMarks) at = std::min(at, kept.find(mark));
      kept.insert(at, wrap);
      chpx->SetAsString(kdciKeptXml, UTF8ToString(kept));
    }
  } else if (AItem->FSdt) {
    if (AItem->FSdt->FSdtContent && AItem->FSdt->FSdtContent->FEG_PContents) {
      const int first = APara->Runs()->Count();
      DoPContents(AItem->FSdt->FSdtContent->FEG_PContents.get(), APara, ALink, AField);
      // The runs it wraps keep the control for a save: before the controls inside it that they
      // keep already, the outermost first.
      if (const String control = UTF8ToString(ControlPropsXml(AItem->FSdt.get())); !control.empty())
        for (int i = first; i < APara->Runs()->Count(); ++i) {
          TKDNCHPX *chpx = APara->Runs()->GetItems(i)->AddCHPX();
          chpx->SetAsString(kdciContentControl, control + (chpx->Find(kdciContentControl) >= 0
                                                               ? chpx->GetAsString(kdciContentControl)
                                                               : String()));
        }
    }
  } else if (AItem->FIns || AItem->FDel || AItem->FMoveFrom || AItem->FMoveTo) {
    TCT_RunTrackChange *t = AItem->FIns        ? AItem->FIns.get()
                            : AItem->FDel      ? AItem->FDel.get()
                            : AItem->FMoveFrom ? AItem->FMoveFrom.get()
                                               : AItem->FMoveTo.get();
    TTrack was = FTrack;
    FTrack.Kind = AItem->FIns ? artInsert : AItem->FDel ? artDelete : AItem->FMoveFrom ? artMoveFrom : artMoveTo;
    FTrack.Id = Has(t->FId) ? t->FId : 0;
    FTrack.Author = UTF8ToString(t->FAuthor);
    FTrack.Date = t->FDate;
    if (t->FContent) DoPContents(t->FContent.get(), APara, ALink, AField);
    FTrack = was;
  }
}

void TKDNReadDOCX::SettleOpenInstructions() {
  for (TOpenField &open : FFieldsStack)
    if (!open.Shown && open.Field && !open.Instr.empty()) open.Field->SetInstrText(open.Instr);
}

bool TKDNReadDOCX::InFieldInstruction() const {
  return std::any_of(FFieldsStack.begin(), FFieldsStack.end(), [](const TOpenField &AField) { return !AField.Shown; });
}

namespace {

// AKept without its element AName (a tracked change the model holds, with what it keeps of its
// own): written from the model, it would otherwise go out twice.
std::string KeptWithout(std::string AKept, std::string_view AName) {
  for (size_t at = AKept.find(AName); at != std::string::npos; at = AKept.find(AName, at)) {
    const size_t start = at > 0 && AKept[at - 1] == '<' ? at - 1 : std::string::npos;
    const size_t end = start == std::string::npos ? start : XsbElementEnd(AKept, start);
    if (end == std::string::npos) {
      at += AName.size();
      continue;
    }
    const bool marked = start >= XsbTakenMark.size() &&
                        AKept.compare(start - XsbTakenMark.size(), XsbTakenMark.size(), XsbTakenMark) == 0;
    const size_t from = marked ? start - XsbTakenMark.size() : start;
    AKept.erase(from, end - from);
    at = from;
  }
  return AKept;
}

}  // namespace

void TKDNReadDOCX::DoCharRun(TCT_R *AR, TKDNLogPara *APara, TKDNHyperlink *ALink, TKDNSimpleField *) {
  if (!AR->FContent || AR->FContent->Count() == 0) {
    // A run of properties alone shows nothing, and the model holds no such run: it goes back as
    // read among the runs around it (an instruction's runs are the field's). One of no properties
    // says nothing.
    if (AR->FRPr && !InFieldInstruction()) {
      const std::pair<TXSBBase *, const char *> run[] = {{AR, "r"}};
      if (std::string xml = XmlOf(run); xml.find("<w:rPr") != std::string::npos) KeepRangeMark(APara, std::move(xml));
    }
    return;
  }
  TEG_RunInnerContentXsbList *content = AR->FContent.get();
  auto props = [&](TKDNCharRun *ARun) {
    if (AR->FRPr) {
      DoCHPX(AR->FRPr.get(), ARun->AddCHPX());
      if (AR->FRPr->FRPrChange) {
        DoRPrChange(AR->FRPr->FRPrChange.get(), ARun->CHPX());
        // The change is the model's now: what stays kept of the properties is the rest.
        if (const std::string xml = KeptWithout(DocxKeptXml(AR->FRPr.get()), "w:rPrChange"); !xml.empty())
          ARun->CHPX()->SetAsString(kdciKeptXml, UTF8ToString(xml));
        else
          ARun->CHPX()->Remove(kdciKeptXml);
      }
      if (ARun->CHPX()->Count() == 0) ARun->DeleteCHPX();
    }
  };
  // A field's marker carries the properties of its own run only.
  auto marker = [&](TKDNCharRun *ARun) {
    ARun->DeleteCHPX();
    props(ARun);
    CheckRevision(ARun);
  };
  auto text = [&](String AText) {
    TKDNCharRun *run = ALink ? APara->Runs()->AddHyperlink(nullptr, ALink) : APara->Runs()->Add();
    props(run);
    run->SetText(std::move(AText));
    CheckRevision(run);
  };
  // A run of the instruction of a field with markers (the outermost field whose instruction is
  // being read) is kept as read: fields inside it are no part of the model.
  size_t outer = 0;
  while (outer < FFieldsStack.size() && FFieldsStack[outer].Shown) ++outer;
  TKDNComplexField *recording = outer < FFieldsStack.size() ? FFieldsStack[outer].Field : nullptr;
  const size_t instrBefore = recording ? FFieldsStack[outer].Instr.size() : 0;
  for (int i = 0; i < content->Count(); ++i) {
    TEG_RunInnerContent *c = content->GetItems(i);
    if (c->FFldChar) {
      switch (c->FFldChar->FFldCharType) {
        case stfctBegin: {
          // A field inside another's instruction is part of that instruction.
          const bool nested = InFieldInstruction();
          if (nested)
            for (auto it = FFieldsStack.rbegin(); it != FFieldsStack.rend(); ++it)
              if (!it->Shown) {
                it->NestedInstr = it->Field != nullptr;
                break;
              }
          FFieldsStack.push_back({});
          if (c->FFldChar->FFfData) {
            BeginFormField(c->FFldChar->FFfData.get(), APara, FFieldsStack.size());
          } else if (!nested) {
            TOpenField &open = FFieldsStack.back();
            open.Para = APara;
            open.MarkProps = RunPropsXml(AR);
            auto owned = std::make_unique<TKDNFieldSelectionImpl>();
            TKDNFieldSelectionImpl *range = owned.get();
            auto field = std::make_unique<TKDNComplexField>(std::move(owned));
            field->FLocked = IsOnValue(c->FFldChar->FFldLock);
            open.Field = field.get();
            open.Begin = APara->Runs()->AddLinked(nullptr, field.release(), acrltComplexField);
            range->SetFirstPara(APara);
            range->SetLastPara(APara);
            range->SetFirstRun(open.Begin);
            marker(open.Begin);
          }
          break;
        }
        case stfctSeparate:
          if (!FFieldsStack.empty() && !FFieldsStack.back().Shown) {
            TOpenField &open = FFieldsStack.back();
            open.Shown = true;
            if (open.Field && !open.Instr.empty()) open.Field->SetInstrText(open.Instr);
            if (open.Begin && open.KeepsInstr()) {
              // (A copy: a page number made a simple field keeps its form from it.)
              open.Field->FKeptInstrXml = open.KeptInstr;
              open.Field->FKeptInstrText = open.Field->InstrText();
            }
            if (open.Begin) {
              open.SepProps = RunPropsXml(AR);
              open.Separator = open.Begin->AddNext(nullptr, APara->Runs());
              marker(open.Separator);
              static_cast<TKDNFieldSelectionImpl *>(open.Field->Selection())->SetFirstRun(open.Separator);
            }
            open.ResultStart = APara->Runs()->Count();
          }
          break;
        case stfctEnd:
          EndFormField(APara, FFieldsStack.size(), AR->FRPr.get());
          if (!FFieldsStack.empty()) {
            TOpenField field = FFieldsStack.back();
            FFieldsStack.pop_back();
            if (field.Begin) field.EndProps = RunPropsXml(AR);
            if (!field.Shown && field.Field && !field.Instr.empty()) field.Field->SetInstrText(field.Instr);
            // A field without a result keeps its instruction's runs as one with a result does.
            if (!field.Shown && field.Begin && field.KeepsInstr()) {
              field.Field->FKeptInstrXml = field.KeptInstr;
              field.Field->FKeptInstrText = field.Field->InstrText();
            }
            if (field.Begin && field.NestedInstr && field.Field->FKeptInstrXml.empty()) {
              // The begin marker goes last: it owns the field.
              for (TKDNCharRunLinked *m : {field.Separator, field.Begin})
                if (m) m->FParent->Detach(m->Index()).reset();
            } else if (field.Begin) {
              TKDNCharRunLinked *end =
                  (field.Separator ? field.Separator : field.Begin)->AddNext(nullptr, APara->Runs());
              marker(end);
              auto *range = static_cast<TKDNFieldSelectionImpl *>(field.Field->Selection());
              range->SetLastPara(APara);
              range->SetLastRun(end);
              if (!field.Separator) range->SetFirstRun(end);
              EndComplexField(APara, field, end);
            }
          }
          break;
        default:
          break;
      }
      continue;
    }
    if (InFieldInstruction()) {
      // A deleted field keeps its instruction in w:delInstrText.
      const auto *instr = c->FInstrText ? c->FInstrText.get() : c->FDelInstrText.get();
      if (instr && !FFieldsStack.empty() && FFieldsStack.back().Field) {
        TOpenField &open = FFieldsStack.back();
        // The instruction is widened, joined, set on the field and parsed there (some 27 times its
        // bytes in all): a long piece asks the load's budget for those copies before they are taken. The field takes
        // the whole instruction once it ends (setting it per piece costs the square of the pieces).
        const std::string_view bytes = TextContent(*instr);
        KDNBudgetReserveLarge(static_cast<int64_t>(bytes.size()) * 28);
        open.Instr += UTF8ToString(bytes);
      }
      continue;
    }
    if (c->FT || c->FDelText) {
      const std::string_view bytes = c->FT ? TextContent(*c->FT) : std::string_view(c->FDelText->FContent);
      // The run's text is two bytes a character, taken once whole and once as the run's pieces:
      // a long text is reserved against the load's budget before it is copied.
      KDNBudgetReserveLarge(static_cast<int64_t>(bytes.size()) * 4);
      String all = UTF8ToString(bytes);
      // A tab character in the text is a tab, as w:tab is.
      size_t from = 0;
      for (size_t at; (at = all.find(u'\t', from)) != String::npos; from = at + 1) {
        if (at > from) text(all.substr(from, at - from));
        TKDNCharRun *tab = APara->Runs()->AddTab();
        props(tab);
        CheckRevision(tab);
      }
      if (from == 0)
        text(std::move(all));
      else if (from < all.size())
        text(all.substr(from));
    } else if (c->FTab || c->FPtab) {
      TKDNCharRun *tab = APara->Runs()->AddTab();
      props(tab);
      if (c->FPtab) {
        // The model's tab goes to the next stop; where a positional tab goes is kept as read.
        const std::pair<TXSBBase *, const char *> ptab[] = {{c->FPtab.get(), "ptab"}};
        TKDNCHPX *chpx = tab->AddCHPX();
        const String was = chpx->Find(kdciKeptXml) >= 0 ? chpx->GetAsString(kdciKeptXml) : String();
        chpx->SetAsString(kdciKeptXml, was + UTF8ToString(std::string(KeptPtabMark) + XmlOf(ptab)));
      }
      CheckRevision(tab);
    } else if (c->FFootnoteReference || c->FEndnoteReference) {
      bool endnote = !c->FFootnoteReference;
      TCT_FtnEdnRef *ref = endnote ? c->FEndnoteReference.get() : c->FFootnoteReference.get();
      if (TKDNFootnoteItem *note = Has(ref->FId) ? NoteOf(endnote, ref->FId) : nullptr) {
        TKDNCharRunFootnote *run = APara->Runs()->AddFootnoteRef();
        run->MakeEndnote(endnote);
        run->SetFootnote(note);
        run->FCustomMark = ref->FCustomMarkFollows != XSB_ABSENT_ENUM && IsOnValue(ref->FCustomMarkFollows);
        // The notes were numbered when read, before their references: the load numbers them again
        // once the body is read.
        if (run->FCustomMark) note->FCustomMark = true;
        props(run);
        CheckRevision(run);
      }
    } else if (c->FFootnoteRef || c->FEndnoteRef) {
      bool endnote = !c->FFootnoteRef;
      TKDNFootnotesList *list = endnote ? FDoc->EndnotesList() : FDoc->FootnotesList();
      TKDNCharRunFootnote *run = APara->Runs()->AddFootnote();
      run->MakeEndnote(endnote);
      if (list->Last()) run->SetFootnote(list->Last());
      props(run);
    } else if (c->FBr) {
      TKDNCharRunBreakType type = acrbtLineBreak;
      if (c->FBr->FType == stbtPage) type = acrbtPageBreak;
      if (c->FBr->FType == stbtColumn) type = acrbtColumn;
      TKDNCharRun *br = APara->Runs()->AddBreak(type);
      props(br);
      // The model's line break clears no floating object: one that does (the text after it goes
      // below them) keeps its element as read, for a DOCX save to give back while it is a line break.
      if (type == acrbtLineBreak && c->FBr->FClear != XSB_ABSENT_ENUM && c->FBr->FClear != stbcNone) {
        const std::pair<TXSBBase *, const char *> clear[] = {{c->FBr.get(), "br"}};
        TKDNCHPX *chpx = br->AddCHPX();
        const String was = chpx->Find(kdciKeptXml) >= 0 ? chpx->GetAsString(kdciKeptXml) : String();
        chpx->SetAsString(kdciKeptXml, was + UTF8ToString(std::string(KeptBreakMark) + XmlOf(clear)));
      }
    } else if (c->FCr) {
      props(APara->Runs()->AddBreak(acrbtLineBreak));
    } else if (c->FSym) {
      // The character is a code point of the symbol font, so it keeps that font.
      if (Has(c->FSym->FChar) && c->FSym->FChar > 0) {
        TKDNCharRun *run = ALink ? APara->Runs()->AddHyperlink(nullptr, ALink) : APara->Runs()->Add();
        props(run);
        if (!c->FSym->FFont.empty()) run->AddCHPX()->SetFontName(UTF8ToString(c->FSym->FFont));
        run->SetText(String(1, static_cast<Char>(c->FSym->FChar & 0xFFFF)));
        const std::pair<TXSBBase *, const char *> sym[] = {{c->FSym.get(), "sym"}};
        TKDNCHPX *chpx = run->AddCHPX();
        const String was = chpx->Find(kdciKeptXml) >= 0 ? chpx->GetAsString(kdciKeptXml) : String();
        chpx->SetAsString(kdciKeptXml, was + UTF8ToString(std::string(KeptSymbolMark) + XmlOf(sym)));
        CheckRevision(run);
      }
    } else if (c->FDrawing || c->FPict || c->FObject) {
      const int runs = APara->Runs()->Count(), graphics = APara->Graphics() ? APara->Graphics()->Count() : 0;
      if (TKDNCharRun *run = DoPicture(c, APara)) {
        props(run);
        CheckRevision(run);
      }
      // A picture inside a link is one clicked to follow it: the model holds that on the picture.
      if (ALink && ALink->Type_() == ahtURL) {
        auto linked = [&](TKDNGraphicObj *AGraphic) {
          if (!AGraphic || !AGraphic->FURL.empty()) return;
          AGraphic->FURL = ALink->Address();
          // Its drawing as read is as the model now holds it.
          if (AGraphic->FKeptRead) AGraphic->FKeptRead->Stamp = DocxDrawingStamp(AGraphic);
        };
        for (int i = runs; i < APara->Runs()->Count(); ++i)
          if (TKDNCharRun *r = APara->Runs()->GetItems(i); r->Type_() == acrtGraphic)
            linked(static_cast<TKDNCharRunGraphic *>(r)->Graphic());
        for (int i = graphics; APara->Graphics() && i < APara->Graphics()->Count(); ++i)
          linked(APara->Graphics()->Items(i));
      }
    } else if (c->FCommentReference) {
      // A comment whose range was not marked sits where it is referenced.
      auto data = FCommentData.find(c->FCommentReference->FId);
      if (data != FCommentData.end() && !data->second.Used) AppendComment(APara, data->second);
      // The model's comment mark has no look of its own: the reference's run properties (the
      // comment mark's character style) are kept with the mark that ends the comment just before,
      // for a DOCX save to give them back to the reference it writes there.
      if (AR->FRPr && data != FCommentData.end() && data->second.Made)
        for (int k = APara->Runs()->Count() - 1, seen = 0; k >= 0 && seen < 8; --k, ++seen) {
          auto *end = dynamic_cast<TKDNCharRunLinked *>(APara->Runs()->GetItems(k));
          if (!end || end->LinkedType() != acrltComment || end->GetFirst()->AsComment() != data->second.Made) continue;
          if (const TKDNCharRunLinkedPos pos = end->Position(); pos == acrlpLast || pos == acrlpSingle) {
            const std::pair<TXSBBase *, const char *> rpr[] = {{AR->FRPr.get(), "rPr"}};
            TKDNCHPX *chpx = end->AddCHPX();
            const String was = chpx->Find(kdciKeptXml) >= 0 ? chpx->GetAsString(kdciKeptXml) : String();
            chpx->SetAsString(kdciKeptXml, was + UTF8ToString(std::string(KeptCommentReferenceMark) + XmlOf(rpr)));
          }
          break;
        }
    } else if (c->FRuby) {
      // The model has no phonetic guide above the text: the base text is what the document says,
      // and its runs keep the guide as read for a DOCX save while they hold that text.
      const int first = APara->Runs()->Count();
      if (TCT_RubyContent *base = c->FRuby->FRubyBase.get(); base && base->FEG_PContents)
        DoPContents(base->FEG_PContents.get(), APara, ALink, nullptr);
      const std::pair<TXSBBase *, const char *> guide[] = {{c->FRuby.get(), "ruby"}};
      std::string kept = std::string(KeptRubyMark) + XmlOf(guide);
      for (int i = first; i < APara->Runs()->Count(); ++i) {
        TKDNCharRun *base = APara->Runs()->GetItems(i);
        if (base->Type_() != acrtText) continue;
        TKDNCHPX *chpx = base->AddCHPX();
        const String was = chpx->Find(kdciKeptXml) >= 0 ? chpx->GetAsString(kdciKeptXml) : String();
        chpx->SetAsString(kdciKeptXml, was + UTF8ToString(kept));
        kept = KeptRubyMark;
      }
    } else if (c->FNoBreakHyphen) {
      text(String(1, u'\u2011'));
    } else if (c->FSoftHyphen) {
      text(String(1, u'\u00AD'));
    }
  }
  // (A run of properties alone holds nothing of the instruction.)
  if (recording && content->Count() > 0 && outer < FFieldsStack.size() && FFieldsStack[outer].Field == recording &&
      !FFieldsStack[outer].Shown) {
    TOpenField &open = FFieldsStack[outer];
    const std::pair<TXSBBase *, const char *> run[] = {{AR, "r"}};
    open.KeptInstr += XmlOf(run);
    open.KeptInstrLength += open.Instr.size() - instrBefore;
    ++open.InstrRuns;
    if (!open.InstrOwnProps && RunPropsXml(AR) != open.MarkProps) open.InstrOwnProps = true;
  }
}

bool TKDNReadDOCX::TOpenField::KeepsInstr() const {
  if (KeptInstr.empty()) return false;
  return NestedInstr || (KeptInstrLength == Instr.size() && (InstrRuns > 1 || InstrOwnProps));
}

void TKDNReadDOCX::CheckRevision(TKDNCharRun *ARun) {
  if (FTrack.Kind == 0) return;
  ARun->AddRevision(
      FDoc->Revision()->FileAdd(FTrack.Id, FTrack.Date, FTrack.Author, static_cast<TKDNRevisionType>(FTrack.Kind)));
}

// ---- notes

namespace {

TKDNNumberingStyleType NoteStyleOf(TST_NumberFormat AFormat) {
  switch (AFormat) {
    case stnfUpperRoman:
      return anstUpperRoman;
    case stnfLowerRoman:
      return anstLowerRoman;
    case stnfUpperLetter:
      return anstUpperLetter;
    case stnfLowerLetter:
      return anstLowerLetter;
    default:
      return anstDecimal;
  }
}

TKDNNumberingStyleType NoteStyleOf(const std::string &AFormat) {
  static const std::pair<const char *, TST_NumberFormat> names[] = {{"upperRoman", stnfUpperRoman},
                                                                    {"lowerRoman", stnfLowerRoman},
                                                                    {"upperLetter", stnfUpperLetter},
                                                                    {"lowerLetter", stnfLowerLetter}};
  for (const auto &[name, format] : names)
    if (AFormat == name) return NoteStyleOf(format);
  return anstDecimal;
}

}  // namespace

TKDNNumberingStyleType TKDNReadDOCX::NoteNumberStyle(bool AEndnote) {
  // The final section's format, else the document's; without either, endnotes count in lower-case
  // roman numbers and footnotes in decimals.
  if (TCT_Document *doc = DocxPartDocument(FManager->DocxDocument()); doc && doc->FBody && doc->FBody->FSectPr) {
    const TCT_SectPr *sect = doc->FBody->FSectPr.get();
    const TCT_NumFmt *fmt = AEndnote ? (sect->FEndnotePr ? sect->FEndnotePr->FNumFmt.get() : nullptr)
                                     : (sect->FFootnotePr ? sect->FFootnotePr->FNumFmt.get() : nullptr);
    if (fmt && fmt->FVal != XSB_ABSENT_ENUM) return NoteStyleOf(fmt->FVal);
  }
  if (TXsbSimpleDOM *settings = FManager->DocxSettings(); settings && settings->Root())
    if (TXsbDOMNode *n =
            settings->Root()->Find(AEndnote ? "w:settings/w:endnotePr/w:numFmt" : "w:settings/w:footnotePr/w:numFmt"))
      if (const std::string val = n->Attributes().FindValue("w:val"); !val.empty()) return NoteStyleOf(val);
  return AEndnote ? anstLowerRoman : anstDecimal;
}

void TKDNReadDOCX::DoDocumentProperties(TCT_Document *ADoc) {
  TKDNDOP *dop = FDoc->DOP();
  if (!dop) return;
  // The page colour is the model's, so that every writer gives it; what else the element holds
  // (a theme colour, the background's fill) is kept with it.
  if (TCT_Background *bg = ADoc ? ADoc->FBackground.get() : nullptr) {
    if (const uint32_t color = HexColor(bg->FColor); color <= 0xFFFFFF) {
      dop->FColor = color;
      dop->FPageColor = true;
      const std::pair<TXSBBase *, const char *> element[] = {{bg, "background"}};
      dop->FKeptBackground = XmlOf(element);
    }
  }
  TXsbSimpleDOM *settings = FManager->DocxSettings();
  TXsbDOMNode *root = settings ? settings->Root() : nullptr;
  if (TXsbDOMNode *n = root ? root->Find("w:settings/w:autoHyphenation") : nullptr) {
    const std::string v = n->Attributes().FindValue("w:val");
    dop->FAutoHyphenation = v != "0" && v != "false" && v != "off";
  }
  // Where note numbers start again: the document's setting, else the final section's (which a
  // word processor writes for a document of one section).
  const TCT_SectPr *sect = ADoc && ADoc->FBody ? ADoc->FBody->FSectPr.get() : nullptr;
  for (bool endnote : {false, true}) {
    std::string restart;
    if (TXsbDOMNode *n =
            root ? root->Find(endnote ? "w:settings/w:endnotePr/w:numRestart" : "w:settings/w:footnotePr/w:numRestart")
                 : nullptr)
      restart = n->Attributes().FindValue("w:val");
    const TCT_NumRestart *own = !sect     ? nullptr
                                : endnote ? (sect->FEndnotePr ? sect->FEndnotePr->FNumRestart.get() : nullptr)
                                          : (sect->FFootnotePr ? sect->FFootnotePr->FNumRestart.get() : nullptr);
    if (restart.empty() && own && own->FVal != XSB_ABSENT_ENUM)
      restart = own->FVal == strnEachSect ? "eachSect" : own->FVal == strnEachPage ? "eachPage" : "continuous";
    // Endnotes do not start again on each page.
    dop->FNoteRestart[endnote] = restart == "eachSect"               ? TKDNDOP::anrEachSection
                                 : restart == "eachPage" && !endnote ? TKDNDOP::anrEachPage
                                                                     : TKDNDOP::anrContinuous;
  }
}

void TKDNReadDOCX::DoFootnotesEndnotes() {
  for (bool endnote : {false, true}) {
    std::unique_ptr<TDocxPartHolder> part = endnote ? FManager->ReadEndnotes() : FManager->ReadFootnotes();
    if (!part) continue;
    TCT_FtnEdnXsbList *list = nullptr;
    if (endnote) {
      if (TCT_Endnotes *notes = DocxPartEndnotes(part.get())) list = notes->FEndnoteXsbList.get();
    } else {
      if (TCT_Footnotes *notes = DocxPartFootnotes(part.get())) list = notes->FFootnoteXsbList.get();
    }
    if (!list) continue;
    std::vector<TCT_FtnEdn *> notes;
    // The separators (and the continuation notice) are the part's own: kept as read for a save,
    // unless they relate other parts (a picture), which a save would not carry.
    std::string &separators = FDoc->DOP()->FKeptNoteSeparators[endnote];
    separators.clear();
    for (int i = 0; i < list->Count(); ++i) {
      TCT_FtnEdn *note = list->GetItems(i);
      notes.push_back(note);
      if (note->FType == stftNormal || note->FType == XSB_ABSENT_ENUM || !Has(note->FId)) continue;
      const std::pair<TXSBBase *, const char *> element[] = {{note, endnote ? "endnote" : "footnote"}};
      if (std::string xml = XmlOf(element); xml.find(" r:") == std::string::npos) separators += xml;
    }
    // The notes' pictures are named by the notes part's relationships.
    FManager->SaveCurrOPCItem();
    struct Clear {
      TDocxManager *M;
      ~Clear() { M->ClearCurrOPCItem(); }
    } clear{FManager.get()};
    DoFootnotesEndnotes(notes, endnote ? FDoc->Endnotes() : FDoc->Footnotes(), endnote,
                        endnote ? FDoc->EndnotesList() : FDoc->FootnotesList());
  }
}

void TKDNReadDOCX::DoFootnotesEndnotes(const std::vector<TCT_FtnEdn *> &ANotes, TKDNLogDocEditor *ANotesDoc,
                                       bool AEndnote, TKDNFootnotesList *AList) {
  if (!ANotesDoc) return;
  bool any = false;
  for (TCT_FtnEdn *note : ANotes) any = any || (Has(note->FId) && note->FId > 0);
  if (!any) return;
  const TKDNNumberingStyleType style = NoteNumberStyle(AEndnote);
  for (TCT_FtnEdn *note : ANotes) {
    // Separators and continuation notes are the layout's; an absent type is a normal note.
    if (!Has(note->FId) || note->FId <= 0 || (note->FType != stftNormal && note->FType != XSB_ABSENT_ENUM)) continue;
    TKDNFootnoteItem *item = AList->Add();
    item->FFileId = note->FId;
    item->FNumStyle = style;
    TKDNLogParas *paras = ANotesDoc->Paras();
    int first = paras->Count();
    // A field left open in a note ends with it.
    TFieldsStack fields;
    fields.swap(FFieldsStack);
    if (note->FBlockContents) DoParas(paras, note->FBlockContents.get());
    SettleOpenInstructions();
    fields.swap(FFieldsStack);
    if (first >= paras->Count()) continue;
    // The note's first paragraph, in a table of the note's text when it starts with one; its own
    // number mark may stand in a table too.
    TKDNLogParaItem *firstItem = paras->GetItems(first);
    TKDNLogPara *start = firstItem->Type_() == alptPara ? static_cast<TKDNLogPara *>(firstItem)
                                                        : static_cast<TKDNTable *>(firstItem)->FirstPara();
    TKDNLogPara *marked = nullptr;
    for (TKDNLogPara *para = start; para && !marked; para = para->Next())
      if (para->Runs()->FindFootnoteEndnote(AEndnote)) marked = para;
    // The note's own number mark is optional in the file; the notes' story finds where each note
    // begins by it, so a note without one gets it at its start rather than losing its text.
    if (!marked && start) {
      TKDNCharRunFootnote *mark = start->Runs()->InsertFootnote(0);
      mark->MakeEndnote(AEndnote);
      mark->SetFootnote(item);
      marked = start;
    }
    if (marked) {
      item->SetFNotePara(marked);
      item->CalcLimits();
      // The note's text starts where its element's paragraphs start, whatever marks stand before.
      item->SetStartPara(start);
    }
  }
  AList->Reindex();
}

// ---- tables

namespace {

// The text that tells a content control around rows or cells for the items of the cells it wraps;
// ASerial counts the controls of the table.
template <typename TSdt>
std::string TableControlText(TSdt *ASdt, bool ARow, int &ASerial) {
  return DocxTableControlText({ARow, ++ASerial, ControlPropsXml(ASdt)});
}

// Runs AEach over the cells of a row's content, through cell content controls and custom XML,
// with the text of the controls around each cell (AControls: those around the row's content).
template <typename TEach>
void ForEachCell(TCT_CellContentXsbList *ACells, const std::string &AControls, int &ASerial, const TEach &AEach) {
  if (!ACells) return;
  for (int c = 0; c < ACells->Count(); ++c) {
    TCT_CellContent *cc = ACells->GetItems(c);
    if (cc->FTc)
      AEach(cc->FTc.get(), AControls);
    else if (cc->FSdt && cc->FSdt->FSdtContent)
      ForEachCell(cc->FSdt->FSdtContent->FCells.get(), AControls + TableControlText(cc->FSdt.get(), false, ASerial),
                  ASerial, AEach);
    else if (cc->FCustomXml)
      ForEachCell(cc->FCustomXml->FCells.get(), AControls, ASerial, AEach);
  }
}

// A cell's or a row's width: a percentage is kept as a fraction of 1 (5000 fiftieths of a
// percent are the whole), as the model computes with it; lengths are twips.
void TableWidth(const TCT_TblWidth *AW, double &AValue, TKDNTAPWidthType &AType) {
  switch (AW->FType) {
    case sttwPct:
      if (Has(AW->FW)) {
        AValue = std::clamp(AW->FW / 5000.0, 0.0, 1.0);
        AType = atwtPercent;
      }
      break;
    case sttwDxa:
      if (Has(AW->FW)) {
        AValue = AW->FW / 20.0;
        AType = atwtPoints;
      }
      break;
    case sttwAuto:
      AType = atwtAuto;
      break;
    default:
      if (Has(AW->FW) && AW->FType == XSB_ABSENT_ENUM) {
        AValue = AW->FW / 20.0;
        AType = atwtPoints;
      } else {
        AType = atwtNone;
      }
      break;
  }
}

// The grid columns a row skips (gridBefore, gridAfter), bounded as the grid is.
int32_t SkippedColumns(const TCT_DecimalNumber *AValue) {
  return AValue && Has(AValue->FVal) && AValue->FVal > 0 ? std::min<int32_t>(AValue->FVal, 64) : 0;
}

// Runs AEach over the rows of a table's content, through row content controls and custom XML, with
// the text of the controls around each row.
template <typename TEach>
void ForEachRow(TCT_RowContentXsbList *ARows, const std::string &AControls, int &ASerial, const TEach &AEach) {
  if (!ARows) return;
  for (int r = 0; r < ARows->Count(); ++r) {
    TCT_RowContent *rc = ARows->GetItems(r);
    if (rc->FTr)
      AEach(rc->FTr.get(), AControls);
    else if (rc->FSdt && rc->FSdt->FSdtContent)
      ForEachRow(rc->FSdt->FSdtContent->FRows.get(), AControls + TableControlText(rc->FSdt.get(), true, ASerial),
                 ASerial, AEach);
    else if (rc->FCustomXml)
      ForEachRow(rc->FCustomXml->FRows.get(), AControls, ASerial, AEach);
  }
}

// The items of a cell keep the controls around it (AControls) ahead of their own, which the items
// of one control still share.
void KeepTableControls(TKDNLogParas *AParas, const std::string &AControls) {
  if (AControls.empty()) return;
  std::map<const TKDNContentControl *, std::shared_ptr<TKDNContentControl>> made;
  for (int i = 0; i < AParas->Count(); ++i) {
    TKDNLogParaItem *item = AParas->GetItems(i);
    std::shared_ptr<TKDNContentControl> &control = made[item->FContentControl.get()];
    if (!control) {
      control = std::make_shared<TKDNContentControl>();
      control->Props = AControls + (item->FContentControl ? item->FContentControl->Props : std::string());
    }
    item->FContentControl = control;
  }
}

}  // namespace

void TKDNReadDOCX::DoTable(TCT_Tbl *ATbl, TKDNTable *ATable) {
  if (ATbl->FTblPr) {
    DoTAPX(ATbl->FTblPr.get(), ATable->TAPX());
    TCT_TblPrBase *pr = ATbl->FTblPr.get();
    // A floating table's place is the model's, so layout places it and every writer has it.
    if (const TCT_TblPPr *p = pr->FTblpPr.get()) {
      TTAPXFloating *fl = ATable->TAPX()->CreateFloating();
      const auto given = [](int32_t AValue) { return AValue == XSB_ABSENT_INT ? 0 : AValue; };
      fl->FLeftFromText = given(p->FLeftFromText);
      fl->FRightFromText = given(p->FRightFromText);
      fl->FTopFromText = given(p->FTopFromText);
      fl->FBottomFromText = given(p->FBottomFromText);
      // An absent alignment or anchor reads 65535, the model's "not set".
      fl->FVertAnchor = static_cast<int32_t>(p->FVertAnchor);
      fl->FHorzAnchor = static_cast<int32_t>(p->FHorzAnchor);
      fl->FTblpXSpec = static_cast<int32_t>(p->FTblpXSpec);
      fl->FTblpYSpec = static_cast<int32_t>(p->FTblpYSpec);
      fl->FTblpX = given(p->FTblpX);
      fl->FTblpY = given(p->FTblpY);
    }
    ATable->TAPX()->FKeptXml = DocxKeptXml(pr);
  }
  // The grid's column widths, in points: a cell that states no width of its own (absent, zero or
  // automatic) is as wide as the grid columns it spans, and so is every cell of a row whose stated
  // widths would run beyond the grid.
  std::vector<double> grid;
  if (ATbl->FTblGrid && ATbl->FTblGrid->FGridColXsbList)
    for (int i = 0; i < ATbl->FTblGrid->FGridColXsbList->Count() && i < 64; ++i) {
      int32_t w = ATbl->FTblGrid->FGridColXsbList->GetItems(i)->FW;
      grid.push_back(Has(w) && w > 0 ? w / 20.0 : 0.0);
    }
  ATable->TAPX()->FGrid = grid;
  // Rows that skip grid columns before their first cell keep the widths their cells state.
  bool skips = false;
  int serial = 0;
  ForEachRow(ATbl->FRows.get(), std::string(), serial, [&](TCT_Row *ATr, const std::string &) {
    if (TCT_TrPr *pr = ATr->FTrPr.get(); pr && SkippedColumns(pr->FGridBefore.get()) > 0) skips = true;
  });
  TKDNTableRow *prevRow = nullptr;
  ForEachRow(ATbl->FRows.get(), std::string(), serial, [&](TCT_Row *ATr, const std::string &ARowControls) {
    TKDNTableRow *row = ATable->Add();
    size_t gridCol = 0;
    if (TCT_TrPr *pr = ATr->FTrPr.get()) {
      // An automatic rule with a value is read as a least height, as word processors that lay the
      // file out read it (and so the value outlives a save).
      if (pr->FTrHeight && Has(pr->FTrHeight->FVal)) {
        row->FAHeight = pr->FTrHeight->FVal / 20.0;
        row->FExactHeight = pr->FTrHeight->FHRule == sthrExact;
      }
      // The row holds one tracked change of its own, read as a paragraph mark's is: a deletion
      // before the insertion it may follow. The other one goes back out as read.
      std::pair<TXSBBase *, const char *> marks[] = {{pr->FDel.get(), "del"}, {pr->FIns.get(), "ins"}};
      const TKDNRevisionType kinds[] = {artDelete, artInsert};
      for (size_t i = 0; i < std::size(marks); ++i) {
        if (!marks[i].first) continue;
        const auto *mark = static_cast<const TCT_TrackChange *>(marks[i].first);
        row->SetRevision(FDoc->Revision()->FileAdd(Has(mark->FId) ? mark->FId : 0, mark->FDate,
                                                   UTF8ToString(mark->FAuthor), kinds[i]));
        marks[i].first = nullptr;
        break;
      }
      for (const auto &mark : marks)
        if (mark.first) mark.first->FTaken = false;
      // The model holds a row kept on one page, so that every writer gives it back.
      row->FCantSplit = IsOn(pr->FCantSplit);
      row->FHeader = IsOn(pr->FTblHeader);
      if (pr->FTblHeader) row->SetHeader(IsOn(pr->FTblHeader));
      if (pr->FCnfStyle) row->SetCnfStyle(static_cast<Word>(BinStrToInt(UTF8ToString(pr->FCnfStyle->FVal))));
      gridCol = static_cast<size_t>(SkippedColumns(pr->FGridBefore.get()));
      // The skipped columns keep the row's cells under the columns the file put them under.
      if (gridCol > 0 || SkippedColumns(pr->FGridAfter.get()) > 0) {
        TKDNTableRowProps *props = row->AddProps();
        props->FGridBefore = SkippedColumns(pr->FGridBefore.get());
        props->FGridAfter = SkippedColumns(pr->FGridAfter.get());
        if (pr->FWBefore) TableWidth(pr->FWBefore.get(), props->FWBefore, props->FWBeforeType);
        if (pr->FWAfter) TableWidth(pr->FWAfter.get(), props->FWAfter, props->FWAfterType);
      }
      // What the model does not hold goes back out with the row as the file gave it.
      row->FKeptXml = DocxKeptXml(pr);
    }
    // So do the row's exceptions to the table's properties, which the model does not hold.
    if (ATr->FTblPrEx)
      if (const std::string xml = DocxKeptXml(ATr->FTblPrEx.get()); !xml.empty())
        row->FKeptXml += std::string(KeptRowExceptionsMark) + xml;
    ForEachCell(ATr->FCells.get(), ARowControls, serial, [&](TCT_Tc *ATc, const std::string &AControls) {
      TKDNTableCell *cell = row->Add();
      if (ATc->FBlockContents) DoParas(cell->Paras(), ATc->FBlockContents.get());
      if (cell->Paras()->Count() == 0) cell->Paras()->AppendPara();
      KeepTableControls(cell->Paras(), AControls);
      TCT_TcPr *pr = ATc->FTcPr.get();
      if (!pr) return;
      if (pr->FVMerge) {
        if (pr->FVMerge->FVal == stmRestart) {
          cell->SetMergedRoot(true);
        } else {
          cell->SetMerged(true);
          if (prevRow && prevRow->Count() > 0) {
            int i = std::min(row->Count() - 1, prevRow->Count() - 1);
            prevRow->GetCells(i)->SetMergedLast(false);
          }
          cell->SetMergedLast(true);
        }
      }
      if (pr->FGridSpan && Has(pr->FGridSpan->FVal) && pr->FGridSpan->FVal > 1)
        cell->SetGridSpan(std::min<int32_t>(pr->FGridSpan->FVal, 64));
      if (pr->FVAlign) {
        switch (pr->FVAlign->FVal) {
          case stvjTop:
            cell->SetAlignVert(atcavTop);
            break;
          case stvjCenter:
            cell->SetAlignVert(atcavCenter);
            break;
          case stvjBottom:
            cell->SetAlignVert(atcavBottom);
            break;
          case stvjBoth:
            cell->SetAlignVert(atcavBoth);
            break;
          default:
            break;
        }
      }
      DoCellProps(pr, cell->Props());
    });
    // The grid is where the word processor laid the columns out: a row whose stated widths in
    // points would run beyond the grid's width takes the widths of the columns its cells span.
    double stated = 0;
    for (size_t c = 0, col = gridCol; c < static_cast<size_t>(row->Count()); ++c) {
      const TKDNTableCell *cell = row->GetCells(static_cast<Integer>(c));
      const size_t span = static_cast<size_t>(std::max<Integer>(1, cell->FGridSpan));
      const TKDNTableCellProps *p = cell->FProps.get();
      if (p->FWidthType == atwtPoints && p->FWidth > 0)
        stated += p->FWidth;
      else
        for (size_t k = col; k < col + span && k < grid.size(); ++k) stated += grid[k];
      col += span;
    }
    const bool beyond = !skips && stated > std::accumulate(grid.begin(), grid.end(), 0.0) + 1;
    for (int c = 0; c < row->Count(); ++c) {
      TKDNTableCell *cell = row->GetCells(c);
      size_t span = static_cast<size_t>(std::max<Integer>(1, cell->FGridSpan));
      double w = 0;
      bool whole = gridCol + span <= grid.size();
      for (size_t k = gridCol; k < gridCol + span && k < grid.size(); ++k) {
        w += grid[k];
        whole = whole && grid[k] > 0;
      }
      gridCol += span;
      TKDNTableCellProps *p = cell->FProps.get();
      // A percentage stays one of the table.
      if (w <= 0 || p->FWidthType == atwtPercent) continue;
      if (!(whole && beyond) && p->FWidthType == atwtPoints && p->FWidth > 0) continue;
      p->FWidth = w;
      // An automatic width stays automatic (it is saved so); an absent or zero one is the grid's.
      if (p->FWidthType != atwtAuto) p->FWidthType = atwtPoints;
    }
    prevRow = row;
  });
}

void TKDNReadDOCX::DoCellProps(const TCT_TcPr *ATcPr, TKDNTableCellProps *AProps) {
  // Text from the top down or the bottom up is the model's, so that every writer gives it back;
  // the other directions are kept as read.
  const TCT_TextDirection *direction = ATcPr->FTextDirection.get();
  const bool modelled = direction && (direction->FVal == sttdTbRl || direction->FVal == sttdBtLr);
  if (modelled) AProps->FTextDirection = direction->FVal == sttdTbRl ? 1 : 2;
  if (direction && !modelled) direction->FTaken = false;
  if (const TCT_TcBorders *b = ATcPr->FTcBorders.get()) {
    if (b->FLeft || b->FStart) DoBorder(b->FLeft ? b->FLeft.get() : b->FStart.get(), AProps->AddBorderLeft());
    if (b->FTop) DoBorder(b->FTop.get(), AProps->AddBorderTop());
    if (b->FRight || b->FEnd) DoBorder(b->FRight ? b->FRight.get() : b->FEnd.get(), AProps->AddBorderRight());
    if (b->FBottom) DoBorder(b->FBottom.get(), AProps->AddBorderBottom());
    if (b->FInsideH) DoBorder(b->FInsideH.get(), AProps->AddBorderInsideH());
    if (b->FInsideV) DoBorder(b->FInsideV.get(), AProps->AddBorderInsideV());
    if (b->FTl2br) DoBorder(b->FTl2br.get(), AProps->AddBorderTl2br());
    if (b->FTr2bl) DoBorder(b->FTr2bl.get(), AProps->AddBorderTr2bl());
  }
  if (const TCT_Shd *shd = ATcPr->FShd.get()) {
    AProps->FFillColor = HexColor(shd->FFill);
    // No fill, which the model holds as none given: the element (it takes a table style's shading
    // from the cell) goes back as read. So does a pattern (a share of the pattern's colour over the
    // fill), of which the model holds the fill alone: while the cell keeps that fill.
    if (shd->FFill.nVal != 1 || ShadingHasPattern(shd)) shd->FTaken = false;
  }
  if (const TCT_TcMar *m = ATcPr->FTcMar.get()) {
    auto mar = [](const TXsbChild<TCT_TblWidth> &AW, double &AValue, bool &ASet) {
      if (AW && Has(AW->FW) && (AW->FType == sttwDxa || AW->FType == XSB_ABSENT_ENUM)) {
        AValue = AW->FW / 20.0;
        ASet = true;
      }
    };
    mar(m->FLeft ? m->FLeft : m->FStart, AProps->FMargLeft, AProps->FMargLeftSet);
    mar(m->FTop, AProps->FMargTop, AProps->FMargTopSet);
    mar(m->FRight ? m->FRight : m->FEnd, AProps->FMargRight, AProps->FMargRightSet);
    mar(m->FBottom, AProps->FMargBottom, AProps->FMargBottomSet);
  }
  if (const TCT_TblWidth *w = ATcPr->FTcW.get()) TableWidth(w, AProps->FWidth, AProps->FWidthType);
  // What the model does not hold goes back out with the cell as the file gave it.
  AProps->FKeptXml = DocxKeptXml(const_cast<TCT_TcPr *>(ATcPr));
}

void TKDNReadDOCX::DoTAPX(const TCT_TblPrBase *ATblPr, TKDNTAPX *ATAPX) {
  if (ATblPr->FTblStyle) {
    TKDNTableStyle *style = StylesOf(ATblPr->FTblStyle->FVal).Table;
    if (style) style->Use();
    ATAPX->SetStyle(style);
  }
  if (const TCT_TblCellMar *m = ATblPr->FTblCellMar.get()) {
    auto tw = [](const TXsbChild<TCT_TblWidth> &AW, double &AValue) {
      if (AW && Has(AW->FW)) AValue = AW->FW / 20.0;
      return AW && Has(AW->FW);
    };
    double v = 0;
    if (tw(m->FLeft ? m->FLeft : m->FStart, v)) ATAPX->SetCellMargLeft(v);
    if (tw(m->FTop, v)) ATAPX->SetCellMargTop(v);
    if (tw(m->FRight ? m->FRight : m->FEnd, v)) ATAPX->SetCellMargRight(v);
    if (tw(m->FBottom, v)) ATAPX->SetCellMargBottom(v);
  }
  if (const TCT_TblBorders *b = ATblPr->FTblBorders.get()) {
    if (b->FLeft || b->FStart) DoBorder(b->FLeft ? b->FLeft.get() : b->FStart.get(), ATAPX->AddBorderLeft());
    if (b->FTop) DoBorder(b->FTop.get(), ATAPX->AddBorderTop());
    if (b->FRight || b->FEnd) DoBorder(b->FRight ? b->FRight.get() : b->FEnd.get(), ATAPX->AddBorderRight());
    if (b->FBottom) DoBorder(b->FBottom.get(), ATAPX->AddBorderBottom());
    if (b->FInsideH) DoBorder(b->FInsideH.get(), ATAPX->AddBorderInsideHoriz());
    if (b->FInsideV) DoBorder(b->FInsideV.get(), ATAPX->AddBorderInsideVert());
  }
  if (ATblPr->FJc) {
    switch (ATblPr->FJc->FVal) {
      case stjLeft:
        ATAPX->SetAlignment(kdptaLeft);
        break;
      case stjCenter:
        ATAPX->SetAlignment(kdptaCenter);
        break;
      case stjRight:
        ATAPX->SetAlignment(kdptaRight);
        break;
      case stjBoth:
      case stjDistribute:
        ATAPX->SetAlignment(kdptaJustify);
        break;
      default:
        // An alignment the model has no value for (start, end) goes back as read.
        ATblPr->FJc->FTaken = false;
        break;
    }
  }
  if (const TCT_TblWidth *w = ATblPr->FTblW.get()) {
    switch (w->FType) {
      case sttwPct:
        if (Has(w->FW)) {
          ATAPX->SetWidth(std::clamp(w->FW / 5000.0, 0.0, 1.0));
          ATAPX->SetWidthType(atwtPercent);
        }
        break;
      case sttwDxa:
        if (Has(w->FW)) {
          ATAPX->SetWidth(w->FW / 20.0);
          ATAPX->SetWidthType(atwtPoints);
        }
        break;
      case sttwAuto:
        ATAPX->SetWidthType(atwtAuto);
        break;
      default:
        // No width (nil), which a save does not write: it goes back as read.
        ATAPX->SetWidthType(atwtNone);
        w->FTaken = false;
        break;
    }
  }
  // A zero indent is held too: it overrides a style's. One of another kind goes back as read.
  if (const TCT_TblWidth *ind = ATblPr->FTblInd.get()) {
    if (Has(ind->FW) && (ind->FType == sttwDxa || ind->FType == XSB_ABSENT_ENUM))
      ATAPX->SetIndent(ind->FW / 20.0);
    else
      ind->FTaken = false;
  }
  if (const TCT_TblLook *look = ATblPr->FTblLook.get()) {
    // The value's bits first; the named attributes, where given, override their bit.
    int32_t bits = look->FVal != XSB_ABSENT_HEX ? look->FVal & 0xFFFF : 0;
    const std::pair<TST_OnOff, int32_t> named[] = {{look->FFirstRow, 0x0020},    {look->FLastRow, 0x0040},
                                                   {look->FFirstColumn, 0x0080}, {look->FLastColumn, 0x0100},
                                                   {look->FNoHBand, 0x0200},     {look->FNoVBand, 0x0400}};
    for (const auto &[value, bit] : named) {
      if (value == static_cast<TST_OnOff>(XSB_ABSENT_ENUM)) continue;
      bits = IsOnValue(value) ? bits | bit : bits & ~bit;
    }
    ATAPX->FLook = bits;
  }
}

void TKDNReadDOCX::DoBorder(const TCT_Border *ABorder, TKDNDocPropBorder *ADest) {
  // The schema and the model share the border kinds; an absent value is nil.
  kdn::TST_Border style = ABorder->FVal == static_cast<wml::TST_Border>(XSB_ABSENT_ENUM8)
                              ? kdn::stbNil
                              : static_cast<kdn::TST_Border>(ABorder->FVal);
  ADest->FStyle = style;
  if (style == kdn::stbNil) return;
  double sz = Has(ABorder->FSz) ? ABorder->FSz : 0;
  ADest->FWidth = std::clamp(sz, 0.5, 200.0) / 8.0;
  uint32_t color = HexColor(ABorder->FColor);
  ADest->FColor = color;
  ADest->SetSpace(Has(ABorder->FSpace) ? ABorder->FSpace : 0);
}

// ---- sections

namespace {

// AElements (those present) as XML under the prefix w, as a save writes them.
std::string XmlOf(std::span<const std::pair<TXSBBase *, const char *>> AElements) {
  if (std::none_of(AElements.begin(), AElements.end(), [](const auto &AItem) { return AItem.first != nullptr; }))
    return std::string();
  TBytesStream out;
  {
    TXsbWriteXML writer;
    writer.SaveToStream(&out);
    writer.SetNamespace("w");
    for (auto &[element, name] : AElements)
      if (element) {
        element->CheckAssigned();
        XsbWriteElement(&writer, element, name);
      }
    TBytesStream rest;
    writer.SaveToStream(&rest);  // what is still buffered goes to out
  }
  const std::string text(out.Bytes().begin(), out.Bytes().end());
  const size_t start = text.find("<w:");
  return start == std::string::npos ? std::string() : text.substr(start);
}


}  // namespace

void TKDNReadDOCX::DoSEP(TCT_SectPr *ASectPr, TKDNSEP *ASEP) {
  // An absent attribute keeps the section's value.
  // A page side is the model's; a margin or distance is at most the largest side, and only the top
  // and bottom margins may be below 0. What lies beyond is bounded, and the load says so once.
  auto side = [&](int32_t ATwips) {
    const TKDNBoundedValue v = KDNBoundPageSide(ATwips / 20.0);
    if (v.Bounded) ++FPageOutOfRange;
    return v.Value;
  };
  auto margin = [&](int32_t ATwips, bool ASigned) {
    const double points = ATwips / 20.0;
    const double v = std::clamp(points, ASigned ? -KDN_PAGE_SIDE_MAX : 0.0, KDN_PAGE_SIDE_MAX);
    if (v != points) ++FPageOutOfRange;
    return v;
  };
  if (TCT_PageSz *sz = ASectPr->FPgSz.get()) {
    if (Has(sz->FW)) ASEP->FPageWidth = side(sz->FW);
    if (Has(sz->FH)) ASEP->FPageHeight = side(sz->FH);
    // The paper's printer code, which the model holds and a save writes again.
    if (Has(sz->FCode) && sz->FCode > 0) ASEP->FPageCode = sz->FCode;
  }
  if (TCT_PageMar *m = ASectPr->FPgMar.get()) {
    if (Has(m->FLeft)) ASEP->FMargLeft = margin(m->FLeft, false);
    if (Has(m->FTop)) ASEP->FMargTop = margin(m->FTop, true);
    if (Has(m->FRight)) ASEP->FMargRight = margin(m->FRight, false);
    if (Has(m->FBottom)) ASEP->FMargBottom = margin(m->FBottom, true);
    if (Has(m->FHeader)) ASEP->FMargHeader = margin(m->FHeader, false);
    if (Has(m->FFooter)) ASEP->FMargFooter = margin(m->FFooter, false);
    if (Has(m->FGutter)) ASEP->FGutter = margin(m->FGutter, false);
  }
  if (TCT_Columns *c = ASectPr->FCols.get(); c && Has(c->FNum) && c->FNum >= 2) {
    // Columns of one width (those of their own widths go with the elements kept below); an absent
    // space is half an inch.
    const int count = std::min<int32_t>(c->FNum, 45);
    ASEP->AddCols(count, Has(c->FSpace) ? std::max(c->FSpace, 0) / 20.0 : 36.0);
  } else {
    ASEP->ClearCols();
    // One column the model holds as none: the element goes back as read.
    if (TCT_Columns *one = ASectPr->FCols.get()) one->FTaken = false;
  }
  if (ASectPr->FTitlePg) ASEP->FTitlePg = IsOn(ASectPr->FTitlePg);
  if (ASectPr->FBidi) ASEP->FBiDi = IsOn(ASectPr->FBidi);
  // A type without a value starts a new page, as one that is absent does.
  if (ASectPr->FType) {
    switch (ASectPr->FType->FVal) {
      case stsmContinuous:
        ASEP->FType = astContinous;
        break;
      case stsmEvenPage:
        ASEP->FType = astEvenPage;
        break;
      case stsmOddPage:
        ASEP->FType = astOddPage;
        break;
      case stsmNextColumn:
        ASEP->FType = astNextColumn;
        break;
      default:
        ASEP->FType = astNextPage;
        break;
    }
  }
  // What the model does not hold goes back out with the section as the file gave it.
  ASEP->FKeptXml = DocxKeptXml(ASectPr);
}

// ---- properties

// The body or heading font of the theme that a theme font reference names; empty for the East
// Asian and complex-script references and when the package has no theme.
static String ThemeFontOf(uint32_t ATheme, const TKDNStyles *AStyles) {
  if (!AStyles) return String();
  switch (ATheme) {
    case sttMajorAscii:
    case sttMajorHAnsi:
      return AStyles->FMajorFont;
    case sttMinorAscii:
    case sttMinorHAnsi:
      return AStyles->FMinorFont;
    default:
      return String();
  }
}

template <typename TRPr>
static void ReadRPr(const TRPr *ARPr, TKDNCHPX *ACHPX, const TKDNStyles *AStyles, int *AOutOfRange = nullptr) {
  if (ARPr->FRFonts) {
    TCT_Fonts *f = ARPr->FRFonts.get();
    // The complex-script font is the face of right-to-left and complex-script runs only: taken for
    // any other run it would set Latin text in a face meant for another script (a style that
    // names only that font leaves the Latin face to the style it rests on).
    const bool complex = IsOn(ARPr->FRtl) || IsOn(ARPr->FCs);
    const std::string &latin = !f->FHAnsi.empty() ? f->FHAnsi : f->FAscii;
    const std::string &name = !latin.empty() || !complex ? latin : f->FCs;
    // The East-Asian and complex-script faces the list names are kept for their scripts' text (a
    // complex-script face that is the Latin one is no face of its own: a save writes the Latin face
    // for it where the run names none).
    if (!f->FEastAsia.empty()) ACHPX->SetEastAsia(UTF8ToString(f->FEastAsia));
    if (!f->FCs.empty() && f->FCs != latin) ACHPX->SetFontCs(UTF8ToString(f->FCs));
    bool held = !f->FEastAsia.empty() || !name.empty() || !f->FCs.empty();
    if (!name.empty()) {
      const std::string name8 = name;
      ACHPX->SetFontName(UTF8ToString(name8));
      // The element as a save gives the model's name (for every script the element leaves to it),
      // so that what it holds beside the names (the script a character of several is set in)
      // goes back with it while the run still has that font.
      if (f->FAscii.empty()) f->FAscii = name8;
      if (f->FHAnsi.empty()) f->FHAnsi = name8;
      if (f->FCs.empty()) f->FCs = name8;
    } else {
      // Without a named font, the high-ANSI theme reference decides, else the ASCII one.
      String theme = ThemeFontOf(f->FHAnsiTheme, AStyles);
      if (theme.empty()) theme = ThemeFontOf(f->FAsciiTheme, AStyles);
      // The run's face is the theme's, and the element goes back as read (its references, no
      // faces of its own) while the run still has that face: faces a save wrote beside the
      // references would be read as the run's own on the next load.
      if (!theme.empty()) ACHPX->SetFontName(theme);
      held = false;
    }
    // An element the model takes no face from (a script hint alone, references to the theme's
    // East-Asian or complex-script faces) goes back as read.
    if (!held) f->FTaken = false;
  }
  // A size out of range is ignored, as no size given; a huge one is taken at the largest a run can have.
  // Sizes and raises beyond what can be set are bounded, and counted for the load to say so.
  auto bounded = [&](double AValue, double ALow, double AHigh) {
    const double value = std::clamp(AValue, ALow, AHigh);
    if (value != AValue && AOutOfRange) ++*AOutOfRange;
    return value;
  };
  if (ARPr->FSz && Has(ARPr->FSz->FVal) && ARPr->FSz->FVal > 0)
    ACHPX->SetSize(bounded(ARPr->FSz->FVal / 2.0, 0, kMaxFontSize));
  // Right-to-left and complex-script text has a size, bold and italic of its own.
  if (ARPr->FSzCs && Has(ARPr->FSzCs->FVal) && ARPr->FSzCs->FVal > 0)
    ACHPX->SetSizeCs(bounded(ARPr->FSzCs->FVal / 2.0, 0, kMaxFontSize));
  if (ARPr->FBCs) ACHPX->SetBoldCs(IsOn(ARPr->FBCs));
  if (ARPr->FICs) ACHPX->SetItalicCs(IsOn(ARPr->FICs));
  if (ARPr->FB) ACHPX->SetBold(IsOn(ARPr->FB));
  if (ARPr->FI) ACHPX->SetItalic(IsOn(ARPr->FI));
  if (ARPr->FStrike) ACHPX->SetStrikeThrough(IsOn(ARPr->FStrike));
  if (ARPr->FDstrike) ACHPX->SetDoubleStrike(IsOn(ARPr->FDstrike));
  if (ARPr->FVanish) ACHPX->SetHidden(IsOn(ARPr->FVanish));
  if (ARPr->FSmallCaps) ACHPX->SetSmallCaps(IsOn(ARPr->FSmallCaps));
  if (ARPr->FCaps) ACHPX->SetAllCaps(IsOn(ARPr->FCaps));
  if (ARPr->FShadow) ACHPX->SetShadow(IsOn(ARPr->FShadow));
  if (ARPr->FOutline) ACHPX->SetOutline(IsOn(ARPr->FOutline));
  if (ARPr->FEmboss) ACHPX->SetEmboss(IsOn(ARPr->FEmboss));
  if (ARPr->FImprint) ACHPX->SetEngrave(IsOn(ARPr->FImprint));
  if (ARPr->FRtl) ACHPX->SetRTL(IsOn(ARPr->FRtl));
  if (ARPr->FColor && ARPr->FColor->FVal.nVal >= 0) {
    uint32_t c = HexColor(ARPr->FColor->FVal);
    ACHPX->SetColor(c == 0xFF000000 ? 0 : c);
    // Automatic is held as black: the element goes back as read while the run stays so.
    if (c == 0xFF000000) ARPr->FColor->FTaken = false;
  }
  if (ARPr->FU) {
    if (ARPr->FU->FVal != XSB_ABSENT_ENUM) ACHPX->SetUnderline(static_cast<TKDNChpUnderline>(ARPr->FU->FVal));
    if (ARPr->FU->FColor.nVal >= 0) ACHPX->SetUnderlineColor(HexColor(ARPr->FU->FColor));
  }
  if (ARPr->FHighlight && ARPr->FHighlight->FVal != XSB_ABSENT_ENUM)
    ACHPX->SetHighlightColor(static_cast<TKDNHighlighColor>(ARPr->FHighlight->FVal));
  if (const TCT_Shd *shd = ARPr->FShd.get()) {
    if (shd->FFill.nVal >= 0) ACHPX->SetFillColor(HexColor(shd->FFill));
    // No fill (automatic) is the model's none, which a save writes without what the element says
    // beside it: the element goes back as read while the run has no fill. So does a pattern (a
    // share of its colour over the fill), of which the model holds the fill alone.
    if (shd->FFill.nVal != 1 || ShadingHasPattern(shd)) shd->FTaken = false;
  }
  if (ARPr->FVertAlign) {
    if (ARPr->FVertAlign->FVal == stvarSuperscript) ACHPX->SetSubSuperscript(kdcssSuperscript);
    if (ARPr->FVertAlign->FVal == stvarSubscript) ACHPX->SetSubSuperscript(kdcssSubscript);
    // The baseline said outright (over a style that raises, as a note's own mark may be) is the
    // model's none: it goes back as read.
    if (ARPr->FVertAlign->FVal == stvarBaseline) ARPr->FVertAlign->FTaken = false;
  }
  // Half-points raised (negative: lowered); 0 kept, as it takes back what a style raises.
  if (ARPr->FPosition && Has(ARPr->FPosition->FVal))
    ACHPX->SetPosition(bounded(ARPr->FPosition->FVal / 2.0, -KDN_CHP_POSITION_MAX, KDN_CHP_POSITION_MAX));
}

void TKDNReadDOCX::DoCHPX(const TCT_RPr *ARPr, TKDNCHPX *ACHPX) {
  ACHPX->Clear();
  ReadRPr(ARPr, ACHPX, FDoc->Styles(), &FOutOfRange);
  if (ARPr->FBdr) DoBorder(ARPr->FBdr.get(), ACHPX->AddBorder());
  if (ARPr->FRStyle) ACHPX->SetStyle(StylesOf(ARPr->FRStyle->FVal).Char);
  // What the model does not hold goes back out with the run as the file gave it.
  if (std::string xml = DocxKeptXml(const_cast<TCT_RPr *>(ARPr)); !xml.empty())
    ACHPX->SetAsString(kdciKeptXml, UTF8ToString(xml));
}

void ReadRPrOriginal(const TCT_RPrOriginal *ARPr, TKDNCHPX *ACHPX, const TKDNStyles *AStyles) {
  ReadRPr(ARPr, ACHPX, AStyles);
}

void TKDNReadDOCX::DoCHPX(const TCT_ParaRPr *ARPr, TKDNCHPX *ACHPX, TKDNLogPara *APara) {
  ACHPX->Clear();
  ReadRPr(ARPr, ACHPX, FDoc->Styles(), &FOutOfRange);
  // The paragraph holds one tracked change of its mark, read as a run's is: a deletion before the
  // insertion it may follow (the mark shows deleted) and before a move. Another one, which the
  // model has no place for, goes back out as read; so do those of a mark without a paragraph.
  std::pair<TXSBBase *, const char *> marks[] = {{ARPr->FDel.get(), "del"},
                                                 {ARPr->FIns.get(), "ins"},
                                                 {ARPr->FMoveFrom.get(), "moveFrom"},
                                                 {ARPr->FMoveTo.get(), "moveTo"}};
  const TKDNRevisionType kinds[] = {artDelete, artInsert, artMoveFrom, artMoveTo};
  for (size_t i = 0; i < std::size(marks) && APara; ++i) {
    if (!marks[i].first) continue;
    const auto *mark = static_cast<const TCT_TrackChange *>(marks[i].first);
    APara->SetMarkRevision(
        FDoc->Revision()->FileAdd(Has(mark->FId) ? mark->FId : 0, mark->FDate, UTF8ToString(mark->FAuthor), kinds[i]));
    marks[i].first = nullptr;
    break;
  }
  for (const auto &mark : marks)
    if (mark.first) mark.first->FTaken = false;
  if (std::string xml = DocxKeptXml(const_cast<TCT_ParaRPr *>(ARPr)); !xml.empty())
    ACHPX->SetAsString(kdciKeptXml, UTF8ToString(xml));
}

void TKDNReadDOCX::DoPAPX(const TCT_PPr *APPr, TKDNPAPX *APAPX, TKDNLogPara *APara) {
  DoPPrBase(APPr, APAPX);
  if (APPr->FRPr) DoCHPX(APPr->FRPr.get(), APAPX->AddCHPX(FDoc->MasterCHP()), APara);
  if (const TCT_PPrChange *change = APPr->FPPrChange.get()) {
    std::unique_ptr<TKDNRevisionData> data = FDoc->Revision()->FileAdd(
        change->FId == XSB_ABSENT_INT ? 0 : change->FId, change->FDate, UTF8ToString(change->FAuthor), artFormatPAPX);
    if (auto *revision = dynamic_cast<TKDNRevisionDataPAPX *>(data.get())) {
      data.release();
      std::unique_ptr<TKDNRevisionDataPAPX> owned(revision);
      // The properties the paragraph had before the change.
      TKDNPAPX *before = owned->AddPAPX(FDoc->GetMasterPAP());
      if (change->FPPr) {
        DoPPrBase(change->FPPr.get(), before);
        // What the model does not hold of them goes back with them as read.
        if (std::string xml = DocxKeptXml(const_cast<TCT_PPrOriginal *>(change->FPPr.get())); !xml.empty())
          before->SetAsString(kdpiKeptXml, UTF8ToString(xml));
      }
      APAPX->AddRevision(std::move(owned));
    }
  }
  // What the model does not hold goes back out with the paragraph as the file gave it.
  if (std::string xml = KeptWithout(DocxKeptXml(const_cast<TCT_PPr *>(APPr)), "w:pPrChange"); !xml.empty())
    APAPX->SetAsString(kdpiKeptXml, UTF8ToString(xml));
}

template <typename TPPr>
void TKDNReadDOCX::DoPPrBase(const TPPr *APPr, TKDNPAPX *APAPX) {
  if (APPr->FInd) {
    const TCT_Ind *ind = APPr->FInd.get();
    auto tw = [](int32_t v) { return Has(v) ? v / 20.0 : 0.0; };
    // Only what the element says: an indent it leaves out stays the style's. The first line and
    // the hanging indent are one measure, so either sets both.
    if (Has(ind->FLeft) || Has(ind->FStart)) APAPX->SetIndentLeft(tw(Has(ind->FLeft) ? ind->FLeft : ind->FStart));
    if (Has(ind->FRight) || Has(ind->FEnd)) APAPX->SetIndentRight(tw(Has(ind->FRight) ? ind->FRight : ind->FEnd));
    if (Has(ind->FFirstLine) || Has(ind->FHanging)) {
      APAPX->SetIndentFirstLine(tw(ind->FFirstLine));
      APAPX->SetIndentHanging(tw(ind->FHanging));
    }
  }
  if (APPr->FPStyle) APAPX->SetStyle(StylesOf(APPr->FPStyle->FVal).Para);
  if (APPr->FSpacing) {
    // Only the absent value is skipped: large spacing is real spacing.
    const TCT_Spacing *s = APPr->FSpacing.get();
    if (Has(s->FBefore)) APAPX->SetSpaceBefore(s->FBefore / 20.0);
    if (Has(s->FAfter)) APAPX->SetSpaceAfter(s->FAfter / 20.0);
    // Automatic spacing (paragraphs that came from web pages) is a fixed 14 pt whatever the
    // twips say; 5 pt where the settings turn the web-page spacing off.
    const double autoSpace = FDoc->DOP()->FCollapseParaSpacing ? 14.0 : 5.0;
    if (IsOnValue(s->FBeforeAutospacing)) {
      APAPX->SetSpaceBefore(autoSpace);
      APAPX->FAutoSpacing |= 1;
    }
    if (IsOnValue(s->FAfterAutospacing)) {
      APAPX->SetSpaceAfter(autoSpace);
      APAPX->FAutoSpacing |= 2;
    }
    if (Has(s->FLine)) {
      APAPX->SetLineSpacing(s->FLine / 240.0);
      APAPX->SetLineSpacingType(s->FLineRule == stlsrExact     ? aplstExactly
                                : s->FLineRule == stlsrAtLeast ? aplstAtLeast
                                                               : aplstMultiple);
    }
  }
  if (const TCT_PBdr *b = APPr->FPBdr.get()) {
    if (b->FLeft) DoBorder(b->FLeft.get(), APAPX->AddBorderLeft());
    if (b->FTop) DoBorder(b->FTop.get(), APAPX->AddBorderTop());
    if (b->FRight) DoBorder(b->FRight.get(), APAPX->AddBorderRight());
    if (b->FBottom) DoBorder(b->FBottom.get(), APAPX->AddBorderBottom());
  }
  if (const TCT_Shd *shd = APPr->FShd.get()) {
    if (shd->FVal == stsClear || (ShadingHasPattern(shd) && shd->FFill.nVal == 1)) APAPX->SetColor(HexColor(shd->FFill));
    // A pattern, or no shading said outright, which the paragraph's colour cannot say: the element
    // goes back as read while the paragraph keeps the fill it gave.
    if (shd->FVal != stsClear) shd->FTaken = false;
  }
  if (APPr->FTabs && APPr->FTabs->FTabXsbList && APPr->FTabs->FTabXsbList->Count() > 0) {
    TKDNTabStops *tabs = APAPX->AddTabStops(FDoc->DOP());
    TCT_TabStopXsbList *list = APPr->FTabs->FTabXsbList.get();
    for (int i = 0; i < list->Count(); ++i) {
      const TCT_TabStop *t = list->GetItems(i);
      if (!Has(t->FPos)) continue;
      // A cleared position is kept: it takes away the stop the style sets there.
      TKDNTabStopAlignment align = t->FVal == sttjClear     ? atsaClear
                                   : t->FVal == sttjCenter  ? atsaCenter
                                   : t->FVal == sttjRight   ? atsaRight
                                   : t->FVal == sttjDecimal ? atsaDecimal
                                   : t->FVal == sttjNum     ? atsaNum
                                                            : atsaLeft;
      TKDNTabStopLeader leader = t->FLeader == XSB_ABSENT_ENUM || t->FLeader > stttMiddleDot
                                     ? atslNone
                                     : static_cast<TKDNTabStopLeader>(t->FLeader);
      tabs->Add(t->FPos / 20.0, align, leader);
    }
  }
  if (APPr->FContextualSpacing) APAPX->SetContextualSpacing(IsOn(APPr->FContextualSpacing));
  // Both also when off: a paragraph turns off what its style gives it (as headings do after the first).
  if (APPr->FKeepNext) APAPX->SetAsBoolean(kdpiKeepNext, IsOn(APPr->FKeepNext));
  if (APPr->FPageBreakBefore) APAPX->SetAsBoolean(kdpiPageBreakBefore, IsOn(APPr->FPageBreakBefore));
  // The paragraph's own direction: its rows start on the right and its indents are mirrored.
  if (APPr->FBidi) {
    APAPX->FRTL = IsOn(APPr->FBidi);
    // Off said outright, which the model holds as no direction: it goes back as read, as it turns
    // off a style's right-to-left.
    if (!APAPX->FRTL) APPr->FBidi->FTaken = false;
  }
  if (APPr->FJc) {
    // The document's alignment is the paragraph's start and end, as "left" and "right" are: a
    // right-to-left paragraph's start is on the right.
    switch (APPr->FJc->FVal) {
      case stjLeft:
      case stjStart:
        APAPX->SetAlignment(kdptaLeft);
        break;
      case stjCenter:
        APAPX->SetAlignment(kdptaCenter);
        break;
      case stjRight:
      case stjEnd:
        APAPX->SetAlignment(kdptaRight);
        break;
      case stjBoth:
        APAPX->SetAlignment(kdptaJustify);
        break;
      case stjDistribute:
        APAPX->SetAlignment(kdptaJustify);
        APAPX->FDistributed = true;
        break;
      default:
        break;
    }
  }
  // Levels run 0 to 8, 9 is body text. Level 0 (a top-level heading) is the master record's value
  // too, which the setter would not store: it is stored as given.
  if (APPr->FOutlineLvl && Has(APPr->FOutlineLvl->FVal) && APPr->FOutlineLvl->FVal >= 0)
    APAPX->SetAsInteger(kdpiOutlineLevel, std::min(APPr->FOutlineLvl->FVal, 9));
  if (APPr->FNumPr && APPr->FNumPr->FNumId && Has(APPr->FNumPr->FNumId->FVal)) {
    int level = APPr->FNumPr->FIlvl && Has(APPr->FNumPr->FIlvl->FVal) ? APPr->FNumPr->FIlvl->FVal : 0;
    // A list that is not there (numId 0 is "no list") still ends the list of the paragraph's style.
    if (TKDNNumbering *numbering = FindNumbering(APPr->FNumPr->FNumId->FVal, level)) {
      APAPX->SetNumbering(numbering);
    } else {
      APAPX->SetAsObject(kdpiNumbering, nullptr);
      // The model holds no level of no list: the level given goes back as read.
      if (APPr->FNumPr->FIlvl) APPr->FNumPr->FIlvl->FTaken = false;
    }
  } else if (APPr->FNumPr && APPr->FNumPr->FIlvl && Has(APPr->FNumPr->FIlvl->FVal)) {
    // A level alone moves the paragraph to that level of its style's list.
    for (TKDNParaStyle *style = APAPX->GetStyle(); style; style = dynamic_cast<TKDNParaStyle *>(style->FBasedOn))
      if (style->FPAPX && style->FPAPX->Find(kdpiNumbering) >= 0) {
        TKDNNumbering *own = style->FPAPX->GetNumbering();
        if (own && own->FNumList)
          if (TKDNNumbering *level = ListLevel(own->FNumList->FId, APPr->FNumPr->FIlvl->FVal))
            APAPX->SetNumbering(level);
        break;
      }
  }
}

}  // namespace kdn
