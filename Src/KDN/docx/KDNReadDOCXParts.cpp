// The reader's parts beside the body: headers and footers, comments and the document properties.
#include <algorithm>
#include <cstring>

#include "docx/KDNDocxManager.h"
#include "docx/KDNDocxWmlParts.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNReadDOCXPriv.h"
#include "foundation/xsbKDNPSimpleDOM.h"
#include "foundation/xsbKDNPUtils.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"
#include "schema/wordprocessingml/xsbKDNDOCX.h"
#include "xsbgen/wml.h"

namespace kdn {

using namespace wml;

bool TKDNReadDOCX::BodyHasText(TCT_BlockContentXsbList *ABlocks) {
  if (!ABlocks) return false;
  for (int i = 0; i < ABlocks->Count(); ++i) {
    TCT_BlockContent *b = ABlocks->GetItems(i);
    if (b->FTbl || b->FSdt) return true;
    if (b->FP && b->FP->FEG_PContents && b->FP->FEG_PContents->Count() > 0) return true;
  }
  return false;
}

namespace {

// The section properties that end sections before the last, in document order.
void EarlierSections(TCT_BlockContentXsbList *ABlocks, std::vector<TCT_SectPr *> &ASects) {
  if (!ABlocks) return;
  for (int i = 0; i < ABlocks->Count(); ++i) {
    TCT_BlockContent *b = ABlocks->GetItems(i);
    if (b->FP && b->FP->FPPr && b->FP->FPPr->FSectPr)
      ASects.push_back(b->FP->FPPr->FSectPr.get());
    else if (b->FSdt && b->FSdt->FSdtContent)
      EarlierSections(b->FSdt->FSdtContent->FBlockContents.get(), ASects);
  }
}

}  // namespace

void TKDNReadDOCX::DoHeadersFooters(TCT_Body *ABody) {
  if (FDoc->ParentDoc()) return;
  // The document has one set of headers and footers: the last section's. A section that names no
  // header of a kind goes on with the one an earlier section named, so those fill what the last
  // section leaves out (a header given only with the first section shows on every page).
  std::vector<TCT_SectPr *> sects;
  EarlierSections(ABody->FBlockContents.get(), sects);
  if (ABody->FSectPr) sects.push_back(ABody->FSectPr.get());
  auto slot = [&](TST_HdrFtr AType) {
    if (FDoc->DOP()->FDefaultHdrsFtrs || AType == sthfDefault || AType == XSB_ABSENT_ENUM) return 0;
    return AType == sthfEven ? 1 : 2;
  };
  // The last section's even-page and first-page ones that are not shown, read once the set is.
  std::vector<std::pair<bool, TCT_HdrFtrRef *>> unused;
  // Headers first, then footers.
  for (bool header : {true, false}) {
    bool filled[3] = {false, false, false};
    for (auto s = sects.rbegin(); s != sects.rend(); ++s) {
      if (!(*s)->FEG_HdrFtrReferences) continue;
      bool here[3] = {false, false, false};
      TEG_HdrFtrRefXsbList *refs = (*s)->FEG_HdrFtrReferences.get();
      for (int i = 0; i < refs->Count(); ++i) {
        TEG_HdrFtrRef *ref = refs->GetItems(i);
        TCT_HdrFtrRef *r = header ? ref->FHeaderReference.get() : ref->FFooterReference.get();
        if (!r || filled[slot(r->FType)]) continue;
        // Even-page headers are shown only where the settings ask for them; otherwise the word
        // processor keeps them unused, and so would a save that wrote them back as in use. So are
        // first-page ones of a section without a title page where the last section has none
        // either (a save would turn the title page on). The last section carries them unused, as
        // stories of its own, for a save to name them again.
        if ((r->FType == sthfEven && !FManager->FEvenHeaders && !FDoc->DOP()->FDefaultHdrsFtrs) ||
            (r->FType == sthfFirst && !((*s)->FTitlePg && (*s)->FTitlePg->GetIsOn()) && !FDoc->SEP()->FTitlePg &&
             !FDoc->DOP()->FDefaultHdrsFtrs)) {
          if (s == sects.rbegin() && ABody->FSectPr) unused.emplace_back(header, r);
          continue;
        }
        here[slot(r->FType)] = true;
        DoHeaderFooter(header, UTF8ToString(r->FId), r->FType);
      }
      for (int k = 0; k < 3; ++k) filled[k] = filled[k] || here[k];
    }
  }
  // A title page without a first-page header of its own (none named, or an empty one) shows none:
  // an empty one stands in, so that the default header stays off the first page.
  if (FDoc->SEP()->FTitlePg)
    for (TKDNHeadersFooters *set : {FDoc->Headers(), FDoc->Footers()})
      if (set && !set->First() && (set->Default_() || set->Even()))
        if (TKDNLogDocEditor *first = set->AddFirst()) {
          first->Paras()->Clear();
          // As an empty part reads: one paragraph of an empty run.
          first->Paras()->AppendPara()->Runs()->Add();
        }
  // So do even pages where the settings ask for even pages' own and a set has none for them.
  if (FManager->FEvenHeaders && !FDoc->DOP()->FDefaultHdrsFtrs)
    for (TKDNHeadersFooters *set : {FDoc->Headers(), FDoc->Footers()})
      if (set && !set->Even() && (set->Default_() || set->First()))
        if (TKDNLogDocEditor *even = set->AddEven()) {
          even->Paras()->Clear();
          // As an empty part reads: one paragraph of an empty run.
          even->Paras()->AppendPara()->Runs()->Add();
        }
  // Every part a section names that the set was not read from is a story of its own, read as the
  // set's are, before the body (whose sections then only name them).
  FSectionStories.clear();
  for (auto &[header, r] : unused)
    if (std::shared_ptr<TKDNLogParaIterator> story = SectionStory(header, r)) {
      TKDNSEPHdrFtr ref;
      ref.Header = header;
      ref.Type = ref.SetType = r->FType == sthfEven ? ashfEven : ashfFirst;
      ref.Unused = ref.Type == ashfEven;
      ref.Story = std::move(story);
      FDoc->SEP()->FHdrFtrs.push_back(std::move(ref));
    }
  // The last section names the set's own ones it named, for a save to name them alone: what the
  // set holds from an earlier section goes on from there.
  if (ABody->FSectPr && ABody->FSectPr->FEG_HdrFtrReferences)
    for (bool header : {true, false})
      for (int i = 0; i < ABody->FSectPr->FEG_HdrFtrReferences->Count(); ++i) {
        TEG_HdrFtrRef *item = ABody->FSectPr->FEG_HdrFtrReferences->GetItems(i);
        TCT_HdrFtrRef *r = header ? item->FHeaderReference.get() : item->FFooterReference.get();
        TKDNLogDocEditor *sub = r ? SetPartOf(header, LowerCase(FManager->MainPartNameOf(UTF8ToString(r->FId)))) : nullptr;
        if (!sub) continue;
        TKDNHeadersFooters *subs = header ? FDoc->Headers() : FDoc->Footers();
        TKDNSEPHdrFtr ref;
        ref.Header = header;
        ref.Type = r->FType == sthfEven ? ashfEven : r->FType == sthfFirst ? ashfFirst : ashfDefault;
        ref.SetType = sub == subs->Even() ? ashfEven : sub == subs->First() ? ashfFirst : ashfDefault;
        FDoc->SEP()->FHdrFtrs.push_back(std::move(ref));
      }
  for (TCT_SectPr *sect : sects)
    if (sect != ABody->FSectPr.get() && sect->FEG_HdrFtrReferences)
      for (int i = 0; i < sect->FEG_HdrFtrReferences->Count(); ++i)
        for (bool header : {true, false}) {
          TEG_HdrFtrRef *ref = sect->FEG_HdrFtrReferences->GetItems(i);
          if (TCT_HdrFtrRef *r = header ? ref->FHeaderReference.get() : ref->FFooterReference.get()) {
            const String name = LowerCase(FManager->MainPartNameOf(UTF8ToString(r->FId)));
            if (!name.empty() && !SetPartOf(header, name)) SectionStory(header, r);
          }
        }
}

TKDNLogDocEditor *TKDNReadDOCX::SetPartOf(bool AIsHeader, const String &AName) const {
  auto set = std::find_if(FSetParts.begin(), FSetParts.end(),
                          [&](const TSetPart &APart) { return APart.Header == AIsHeader && APart.Name == AName; });
  return set == FSetParts.end() ? nullptr : set->Sub;
}

std::shared_ptr<TKDNLogParaIterator> TKDNReadDOCX::SectionStory(bool AIsHeader, TCT_HdrFtrRef *ARef) {
  const String id = UTF8ToString(ARef->FId);
  const String name = LowerCase(FManager->MainPartNameOf(id));
  if (name.empty()) return nullptr;  // names no part
  const String key = (AIsHeader ? u"h:" : u"f:") + name;
  if (auto known = FSectionStories.find(key); known != FSectionStories.end()) return known->second;
  std::shared_ptr<TKDNLogParaIterator> &story = FSectionStories[key];
  std::unique_ptr<TDocxPartHolder> part = AIsHeader ? FManager->ReadHeader(id) : FManager->ReadFooter(id);
  TCT_HdrFtr *hf = part ? DocxPartHdrFtr(part.get()) : nullptr;
  if (!hf) return nullptr;
  // Made as a header or footer of its kind would be, then taken from the set that made it. An
  // empty one is a story too: the section shows no header where the one before it showed one.
  TKDNHeadersFooters set(FDoc, AIsHeader ? aldtHeader : aldtFooter);
  std::unique_ptr<TKDNLogDocEditor> &made = ARef->FType == sthfEven    ? set.FEven
                                            : ARef->FType == sthfFirst ? set.FFirst
                                                                       : set.FDefault;
  TKDNLogDocEditor *sub = ARef->FType == sthfEven    ? set.AddEven()
                          : ARef->FType == sthfFirst ? set.AddFirst()
                                                     : set.AddDefault();
  story = std::shared_ptr<TKDNLogDocEditor>(made.release());
  ReadHdrFtrPart(part.get(), hf, sub);
  return story;
}

void TKDNReadDOCX::DoHeaderFooter(bool AIsHeader, const String &ARId, TST_HdrFtr AType) {
  std::unique_ptr<TDocxPartHolder> part = AIsHeader ? FManager->ReadHeader(ARId) : FManager->ReadFooter(ARId);
  if (!part) return;
  TCT_HdrFtr *hf = DocxPartHdrFtr(part.get());
  if (!hf) return;
  TKDNHeadersFooters *set = AIsHeader ? FDoc->Headers() : FDoc->Footers();
  TKDNLogDocEditor *target = nullptr;
  if (FDoc->DOP()->FDefaultHdrsFtrs || AType == sthfDefault || AType == XSB_ABSENT_ENUM)
    target = set->AddDefault();
  else if (AType == sthfEven)
    target = set->AddEven();
  else
    target = set->AddFirst();
  if (!target) return;
  std::erase_if(FSetParts, [&](const TSetPart &APart) { return APart.Sub == target; });
  FSetParts.push_back({AIsHeader, LowerCase(FManager->MainPartNameOf(ARId)), target});
  ReadHdrFtrPart(part.get(), hf, target);
}

TKDNReadDOCX::TPartScope::TPartScope(TKDNReadDOCX *AReader, TDocxPartHolder *APart)
    : FReader(AReader), FOuterRoot(AReader->FPartRoot) {
  FReader->FManager->SaveCurrOPCItem();
  FReader->FPartRoot = DocxPartRootAttributes(APart);
}

TKDNReadDOCX::TPartScope::~TPartScope() {
  FReader->FManager->ClearCurrOPCItem();
  FReader->FPartRoot = FOuterRoot;
}

void TKDNReadDOCX::ReadHdrFtrPart(TDocxPartHolder *APart, TCT_HdrFtr *AHdrFtr, TKDNLogDocEditor *ATarget) {
  // Drawings kept from the header resolve against its relationships.
  TPartScope scope(this, APart);
  DropTextBoxesOf(ATarget);
  ATarget->Paras()->Clear();
  // Fields and tracked changes of the body do not reach into the header.
  TFieldsStack fields;
  fields.swap(FFieldsStack);
  if (AHdrFtr->FBlockContents) DoParas(ATarget->Paras(), AHdrFtr->FBlockContents.get());
  SettleOpenInstructions();
  fields.swap(FFieldsStack);
  if (ATarget->Paras()->Count() == 0) ATarget->Paras()->AppendPara();
}

void TKDNReadDOCX::KeepSectionHdrFtrs(TCT_SectPr *ASectPr, TKDNSEP *ASEP) {
  ASEP->FHdrFtrsRead = true;
  ASEP->FHdrFtrs.clear();
  if (!ASectPr->FEG_HdrFtrReferences) return;
  TEG_HdrFtrRefXsbList *refs = ASectPr->FEG_HdrFtrReferences.get();
  for (bool header : {true, false})
    for (int i = 0; i < refs->Count(); ++i) {
      TCT_HdrFtrRef *r = header ? refs->GetItems(i)->FHeaderReference.get() : refs->GetItems(i)->FFooterReference.get();
      if (!r) continue;
      const String name = LowerCase(FManager->MainPartNameOf(UTF8ToString(r->FId)));
      if (name.empty()) continue;  // names no part
      TKDNSEPHdrFtr ref;
      ref.Header = header;
      ref.Type = ref.SetType = r->FType == sthfEven ? ashfEven : r->FType == sthfFirst ? ashfFirst : ashfDefault;
      ref.Unused = ref.Type == ashfEven && !FManager->FEvenHeaders && !FDoc->DOP()->FDefaultHdrsFtrs;
      if (TKDNLogDocEditor *sub = SetPartOf(header, name)) {
        TKDNHeadersFooters *subs = header ? FDoc->Headers() : FDoc->Footers();
        ref.SetType = sub == subs->Even() ? ashfEven : sub == subs->First() ? ashfFirst : ashfDefault;
      } else {
        // A part of this section's own: its story, read before the body, shared by the sections
        // that name it.
        auto story = FSectionStories.find((header ? u"h:" : u"f:") + name);
        if (story == FSectionStories.end() || !story->second) continue;
        ref.Story = story->second;
      }
      ASEP->FHdrFtrs.push_back(std::move(ref));
    }
}

void TKDNReadDOCX::DoAppAndCore() {
  TKDNDocumentProperties *props = FDoc->DocumentProps();
  if (!props) return;
  props->Clear();
  // Elements by their local names: packages name the core properties' namespace by any prefix or
  // none.
  auto local = [](const std::string &AName) {
    const size_t colon = AName.find(':');
    return colon == std::string::npos ? std::string_view(AName) : std::string_view(AName).substr(colon + 1);
  };
  auto child = [&](TXsbDOMNode *ANode, std::string_view AName) -> TXsbDOMNode * {
    for (int i = 0; ANode && i < ANode->Count(); ++i)
      if (local(ANode->Items(i)->QName()) == AName) return ANode->Items(i);
    return nullptr;
  };
  if (TXsbSimpleDOM *core = FManager->DocPropsCore(); core && core->Root()) {
    if (TXsbDOMNode *root = child(core->Root(), "coreProperties")) {
      auto content = [&](const char *AName) {
        const char *colon = std::strchr(AName, ':');
        TXsbDOMNode *n = child(root, colon ? colon + 1 : AName);
        return n ? n->Content() : std::string();
      };
      auto text = [&](const char *AName) { return UTF8ToString(content(AName)); };
      auto date = [&](const char *AName, TDateTime &AValue) {
        std::string v = content(AName);
        if (!v.empty()) AValue = XmlStrToDateTime(v);
      };
      props->FTitle = text("dc:title");
      props->FSubject = text("dc:subject");
      props->FAuthor = text("dc:creator");
      props->FTags = text("cp:keywords");
      props->FComment = text("dc:description");
      props->FLastModifiedBy = text("cp:lastModifiedBy");
      props->FRevision = text("cp:revision");
      props->FCategories = text("cp:category");
      props->FStatus = text("cp:contentStatus");
      date("cp:lastPrinted", props->FLastPrinted);
      date("dcterms:created", props->FCreated);
      date("dcterms:modified", props->FLastModified);
    }
  }
  if (TXsbSimpleDOM *app = FManager->DocPropsApp(); app && app->Root()) {
    if (TXsbDOMNode *root = child(app->Root(), "Properties")) {
      auto text = [&](const char *AName) {
        TXsbDOMNode *n = child(root, AName);
        return n ? UTF8ToString(n->Content()) : String();
      };
      props->FTemplate = text("Template");
      props->FApplication = text("Application");
      props->FCompany = text("Company");
      props->FManager = text("Manager");
      props->FHyperlinkBase = text("HyperlinkBase");
      props->FAppVersion = text("AppVersion");
    }
  }
}

namespace {

// The plain text of block content: a line per paragraph, tables' paragraphs in order.
template <typename TList>
void PContentText(TList *AContents, String &AText) {
  if (!AContents) return;
  for (int i = 0; i < AContents->Count(); ++i) {
    TEG_PContent *c = AContents->GetItems(i);
    if (c->FR && c->FR->FContent) {
      TEG_RunInnerContentXsbList *inner = c->FR->FContent.get();
      for (int j = 0; j < inner->Count(); ++j) {
        TEG_RunInnerContent *r = inner->GetItems(j);
        if (r->FT)
          AText += UTF8ToString(r->FT->FContent);
        else if (r->FTab)
          AText += u'\t';
        else if (r->FBr || r->FCr)
          AText += u'\v';
      }
    } else if (c->FHyperlink) {
      PContentText(c->FHyperlink->FEG_PContents.get(), AText);
    } else if (c->FFldSimple) {
      PContentText(c->FFldSimple->FEG_PContents.get(), AText);
    } else if (c->FSmartTag) {
      PContentText(c->FSmartTag->FEG_PContents.get(), AText);
    } else if (c->FCustomXml) {
      PContentText(c->FCustomXml->FEG_PContents.get(), AText);
    } else if (c->FSdt && c->FSdt->FSdtContent) {
      PContentText(c->FSdt->FSdtContent->FEG_PContents.get(), AText);
    } else if (c->FIns && c->FIns->FContent) {
      PContentText(c->FIns->FContent.get(), AText);
    }
  }
}

void BlockText(TCT_BlockContentXsbList *ABlocks, String &AText) {
  if (!ABlocks) return;
  for (int i = 0; i < ABlocks->Count(); ++i) {
    TCT_BlockContent *b = ABlocks->GetItems(i);
    if (b->FP) {
      if (!AText.empty()) AText += u"\r\n";
      PContentText(b->FP->FEG_PContents.get(), AText);
    } else if (b->FSdt && b->FSdt->FSdtContent) {
      BlockText(b->FSdt->FSdtContent->FBlockContents.get(), AText);
    }
  }
}

}  // namespace

void TKDNReadDOCX::DoComments() {
  FCommentData.clear();
  std::unique_ptr<TDocxPartHolder> part = FManager->ReadComments();
  TCT_Comments *comments = part ? DocxPartComments(part.get()) : nullptr;
  if (!comments || !comments->FCommentXsbList) return;
  TCT_CommentXsbList *list = comments->FCommentXsbList.get();
  // The comments' pictures and links are named by the comments part's relationships.
  TPartScope scope(this, part.get());
  for (int i = 0; i < list->Count(); ++i) {
    TCT_Comment *c = list->GetItems(i);
    if (c->FId == XSB_ABSENT_INT) continue;
    TCommentData &data = FCommentData[c->FId];
    data.Author = UTF8ToString(c->FAuthor);
    data.Initials = UTF8ToString(c->FInitials);
    data.Date = c->FDate;
    BlockText(c->FBlockContents.get(), data.Text);
    // The blocks as read, for a save to give back what the lines leave out, with the parts they
    // relate to.
    if (TCT_BlockContentXsbList *blocks = c->FBlockContents.get())
      for (int b = 0; b < blocks->Count(); ++b) {
        TCT_BlockContent *block = blocks->GetItems(b);
        const std::pair<TXSBBase *, const char *> one[] = {
            {block->FP.get(), "p"}, {block->FTbl.get(), "tbl"}, {block->FSdt.get(), "sdt"}};
        data.Xml += DocxXmlOf(one);
      }
    if (data.Xml.find(" r:") != std::string::npos) {
      std::unique_ptr<TKDNKeptDrawing> related = KeepXml(data.Xml, std::string(), false);
      if (related)
        data.Related = std::move(related);
      else
        data.Xml.clear();
    }
  }
  for (const auto &[id, state] : FManager->ReadCommentStates()) {
    auto data = FCommentData.find(id);
    if (data == FCommentData.end()) continue;
    data->second.Done = state.Done;
    data->second.Parent = state.Parent;
  }
}

TKDNComment *TKDNReadDOCX::AppendComment(TKDNLogPara *APara, TCommentData &AData) {
  AData.Used = true;
  TKDNComment *comment = APara->AppendComment(AData.Author, AData.Text);
  comment->SetInitials(AData.Initials);
  comment->SetDateTime(AData.Date);
  comment->SetDone(AData.Done);
  if (!AData.Xml.empty()) {
    comment->FKeptXml = AData.Xml;
    comment->FKeptText = comment->Text()->Text();
    comment->FKeptRelated = AData.Related;
  }
  if (FDoc->Comments()) FDoc->Comments()->Add(comment);
  AData.Made = comment;
  return comment;
}

void TKDNReadDOCX::LinkCommentThreads() {
  // Only comments still in the store: one whose place was read over since is gone (the store
  // leaves it out). A thread that turns back on itself is left open where it would close.
  TKDNComments *store = FDoc->Comments();
  if (!store) return;
  std::vector<std::pair<TKDNComment *, TKDNComment *>> links;
  for (auto &[id, data] : FCommentData) {
    if (!data.Parent || !data.Made) continue;
    auto parent = FCommentData.find(*data.Parent);
    if (parent != FCommentData.end() && parent->second.Made) links.emplace_back(data.Made, parent->second.Made);
  }
  store->LinkThreads(links);
}

}  // namespace kdn
