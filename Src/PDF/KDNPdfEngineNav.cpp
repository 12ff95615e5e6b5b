// Destinations, bookmarks, annotations, links, outlines and optional content groups.
#include <cmath>

#include "PDF/KDNPdfEngine.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

// Indexed by the destination type in GetValue, so the order has to follow that enumeration.
const char *const kDestinationNames[8] = {"XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};
// Indexed by the border style; CreateAnnotation leaves the entry out for a solid border.
const char *const kBorderNames[5] = {"S", "D", "B", "I", "U"};

}  // namespace

// ---- TPdfDestination

TPdfDestination::TPdfDestination(TPdfDocument *APdfDoc) : FDoc(APdfDoc), FPage(nullptr) {
  if (!APdfDoc) throw EPdfInvalidOperation(u"TPdfDestination");
  // The destination is tied to the page that is current now, so a page must have been started.
  FPage = APdfDoc->Canvas()->PageOrNil();
  if (!FPage) throw EPdfInvalidOperation(u"GetPage");
}

// Accepts 0 to 10, both included; 0 leaves the reader's zoom as it is.
void TPdfDestination::SetZoom(float AValue) {
  if (AValue < 0) throw EPdfInvalidValue(u"Zoom<0");
  if (AValue > 10) throw EPdfInvalidValue(Format(u"Zoom>%d", {10}));
  FZoom = AValue;
}

// The page's own width counts only if it has a MediaBox itself; otherwise the document's default
// applies.
Integer TPdfDestination::PageWidth() const {
  Integer w = FPage->PageWidth();
  return FPage->PdfArrayByName("MediaBox") ? w : static_cast<Integer>(FDoc->DefaultPageWidth());
}

Integer TPdfDestination::PageHeight() const {
  Integer h = FPage->PageHeight();
  return FPage->PdfArrayByName("MediaBox") ? h : static_cast<Integer>(FDoc->DefaultPageHeight());
}

// Builds a fresh array at each call and hands it to the caller, so one destination can serve
// several links.
std::unique_ptr<TPdfArray> TPdfDestination::GetValue() const {
  auto owned = std::make_unique<TPdfArray>(FDoc->Xref());
  TPdfArray *a = owned.get();
  a->AddItem(FPage);
  a->AddItem(std::make_unique<TPdfName>(kDestinationNames[FType]));
  auto num = [a](Integer v) { a->AddItem(std::make_unique<TPdfNumber>(v)); };
  switch (FType) {
    case dtXYZ:
      num(Left());
      num(Top());
      // A zoom never set, below 0, is written as 0, which keeps the current zoom.
      a->AddItem(std::make_unique<TPdfReal>(FZoom < 0 ? 0 : FZoom));
      break;
    case dtFitH:
    case dtFitBH:
      num(Top());
      break;
    case dtFitV:
    case dtFitBV:
      num(Left());
      break;
    case dtFitR:
      num(Left());
      num(Bottom());
      // A negative right or top stands for no value and becomes null, keeping the four places
      // filled.
      if (Right() < 0)
        a->AddItem(std::make_unique<TPdfNull>());
      else
        num(Right());
      if (Top() < 0)
        a->AddItem(std::make_unique<TPdfNull>());
      else
        num(Top());
      break;
    // Fit and FitB take no numbers: page and name are enough.
    default:
      break;
  }
  return owned;
}

// ---- Document operations

TPdfDestination *TPdfDocument::CreateDestination() {
  return AddAuxiliary(std::make_unique<TPdfDestination>(this));
}

void TPdfDocument::CreateBookMark(double TopPosition, const std::string &aBookmarkName) {
  if (!FCanvas->PageOrNil()) RaiseInvalidOperation();
  // The name is the key under which links find their target, so it has to be present and unique.
  if (aBookmarkName.empty() || fBookMarks.count(aBookmarkName))
    throw EPdfInvalidValue("Duplicated or void bookmark name \"" + aBookmarkName + "\"");
  TPdfDestination *d = CreateDestination();
  d->SetDestinationType(dtXYZ);
  d->SetZoom(0);
  d->SetLeft(0);
  d->SetTop(PdfWholeNumber(TopPosition, true));
  fBookMarks[aBookmarkName] = d;
  // Completes the links made before this bookmark existed; several may wait for one name, and each
  // gets its own array. Running backwards keeps the indexes valid while entries are erased.
  for (size_t i = fMissingBookmarks.size(); i-- > 0;) {
    if (fMissingBookmarks[i].first != aBookmarkName) continue;
    fMissingBookmarks[i].second->AddItem("Dest", d->GetValue());
    fMissingBookmarks.erase(fMissingBookmarks.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

TPdfDictionary *TPdfDocument::CreateAnnotation(TPdfAnnotationSubType AType, const TPdfRect &ARect,
                                               TPdfAnnotationBorder BorderStyle, float BorderWidth) {
  TPdfPage *page = FCanvas->Page();
  auto *a = FXref->Add(std::make_unique<TPdfDictionary>(FXref.get()));
  // A link may receive its Dest long after it was made, when CreateBookMark meets its name, so it
  // must not be written early.
  a->SetSaveAtTheEnd(true);
  a->AddItem("Type", "Annot");
  a->AddItem("Subtype", AType == asLink ? "Link" : "Text");
  a->AddItem("F", 4);
  // A solid border of width 1 is the format's default and needs no entry.
  if (BorderStyle != abSolid || BorderWidth != 1) {
    auto *bs = a->AddItem("BS", std::make_unique<TPdfDictionary>(FXref.get()));
    if (BorderStyle != abSolid) bs->AddItem("S", kBorderNames[BorderStyle]);
    if (BorderWidth != 1) bs->AddItem("W", std::make_unique<TPdfReal>(BorderWidth));
  }
  a->AddItem("Rect", TPdfArray::CreateReals(nullptr, {ARect.Left, ARect.Top, ARect.Right, ARect.Bottom}));
  // The page gets its list with its first annotation; later ones join it.
  TPdfArray *annots = page->PdfArrayByName("Annots");
  if (!annots) {
    annots = page->AddItem("Annots", std::make_unique<TPdfArray>(FXref.get()));
  }
  annots->AddItem(a);
  return a;
}

TPdfDictionary *TPdfDocument::CreateLink(const TPdfRect &ARect, const std::string &aBookmarkName,
                                         TPdfAnnotationBorder BorderStyle, float BorderWidth) {
  TPdfDictionary *a = CreateAnnotation(asLink, ARect, BorderStyle, BorderWidth);
  // A bookmark that does not exist yet puts the link on the waiting list, which CreateBookMark
  // works off. Until then the link has no Dest.
  auto it = fBookMarks.find(aBookmarkName);
  if (it != fBookMarks.end())
    a->AddItem("Dest", it->second->GetValue());
  else
    fMissingBookmarks.emplace_back(aBookmarkName, a);
  return a;
}

TPdfDictionary *TPdfDocument::CreateHyperLink(const TPdfRect &ARect, const std::string &url,
                                              TPdfAnnotationBorder BorderStyle, float BorderWidth) {
  TPdfDictionary *a = CreateAnnotation(asLink, ARect, BorderStyle, BorderWidth);
  auto *action = FXref->Add(std::make_unique<TPdfDictionary>(FXref.get()));
  action->SetSaveAtTheEnd(true);
  action->AddItem("S", "URI");
  action->AddItemTextUTF8("URI", url);
  a->AddItem("A", action);
  return a;
}

// Climbs from the entry added last to the nearest one of a lower level and adds the new one there.
// After levels 0, 1, 2, a new level 1 passes 2 and 1 and becomes a child of 0. The climb also ends
// at the root, which has no parent. Entries must therefore be created in reading order.
TPdfOutlineEntry *TPdfDocument::CreateOutline(const String &Title, Integer Level, double TopPosition) {
  TPdfOutlineEntry *from = fLastOutline;
  while (from && from->Level() >= Level && from->Parent()) from = from->Parent();
  // No entry yet: begin at the root, or return null if outlines are not in use.
  if (!from) {
    if (!FUseOutlines || !FOutlineRoot) return nullptr;
    from = FOutlineRoot;
  }
  TPdfOutlineEntry *e = from->AddChild(PdfWholeNumber(TopPosition, false));
  e->SetTitle(Title);
  e->SetLevel(Level);
  fLastOutline = e;
  return e;
}

TPdfOptionalContentGroup *TPdfDocument::CreateOptionalContentGroup(TPdfOptionalContentGroup *ParentContentGroup,
                                                                   const String &Title, bool Visible) {
  if (!FUseOptionalContent) return nullptr;
  auto *g = FXref->Add(std::make_unique<TPdfOptionalContentGroup>(FXref.get()));
  g->AddItem("Type", "OCG");
  g->AddItemTextString("Name", Title);
  TPdfDictionary *oc = FRoot->Data()->PdfDictionaryByName("OCProperties");
  TPdfDictionary *d = oc ? oc->PdfDictionaryByName("D") : nullptr;
  if (d) {
    TPdfArray *order = d->PdfArrayByName("Order");
    TPdfArray *target = nullptr;
    if (!ParentContentGroup) {
      target = order;
    } else if (order) {
      // Depth-first search for the parent in the nested order arrays.
      std::function<TPdfArray *(TPdfArray *)> find = [&](TPdfArray *arr) -> TPdfArray * {
        for (int i = 0; i < arr->ItemCount(); ++i) {
          TPdfObject *item = arr->Items(i);
          // The children of a group stand in an array right behind it. If there is none, one is
          // inserted: adding C under A turns [A B] into [A [C] B].
          if (item == ParentContentGroup) {
            if (auto *next = dynamic_cast<TPdfArray *>(arr->Items(i + 1))) return next;
            auto fresh = std::make_unique<TPdfArray>(FXref.get());
            TPdfArray *made = fresh.get();
            arr->InsertItem(i + 1, std::move(fresh));
            return made;
          }
          if (auto *sub = dynamic_cast<TPdfArray *>(item))
            if (TPdfArray *r = find(sub)) return r;
        }
        return nullptr;
      };
      // Null if the parent is not found: the group then does not appear in the order but is still
      // listed under OCGs below.
      target = find(order);
    }
    if (target) target->AddItem(g);
    if (!Visible)
      if (TPdfArray *off = d->PdfArrayByName("OFF")) off->AddItem(g);
  }
  if (oc)
    if (TPdfArray *ocgs = oc->PdfArrayByName("OCGs")) ocgs->AddItem(g);
  return g;
}

// Groups listed together exclude each other in the reader: switching one on switches the others
// off. Null pointers are skipped, and a list left empty is not added.
void TPdfDocument::CreateOptionalContentRadioGroup(const std::vector<TPdfOptionalContentGroup *> &ContentGroups) {
  if (!FUseOptionalContent || ContentGroups.empty()) return;
  TPdfDictionary *oc = FRoot->Data()->PdfDictionaryByName("OCProperties");
  TPdfDictionary *d = oc ? oc->PdfDictionaryByName("D") : nullptr;
  TPdfArray *rb = d ? d->PdfArrayByName("RBGroups") : nullptr;
  if (!rb) return;
  auto a = std::make_unique<TPdfArray>(FXref.get());
  for (TPdfOptionalContentGroup *g : ContentGroups)
    if (g) a->AddItem(g);
  if (a->ItemCount() > 0) rb->AddItem(std::move(a));
}

// ---- Outlines

TPdfOutlineEntry::TPdfOutlineEntry(TPdfDocument *ADoc) : FDoc(ADoc) {
  // The dictionary belongs to the cross-reference table; the entry only refers to it and fills it
  // in Save.
  auto *d = ADoc->Xref()->Add(std::make_unique<TPdfDictionary>(ADoc->Xref()));
  SetData(d);
}

TPdfOutlineEntry::TPdfOutlineEntry(TPdfOutlineEntry *AParent, Integer TopPosition)
    : TPdfOutlineEntry(AParent ? AParent->FDoc : throw EPdfInvalidValue(u"CreateEntry")) {
  FParent = AParent;
  // A negative position makes an entry without a target, for instance a mere heading. Any other
  // needs a current page.
  if (TopPosition >= 0) {
    if (!FDoc->Canvas()->PageOrNil()) FDoc->RaiseInvalidOperation();
    FDest = FDoc->CreateDestination();
    FDest->SetDestinationType(dtXYZ);
    FDest->SetZoom(0);
    FDest->SetLeft(0);
    FDest->SetTop(TopPosition);
  }
}

TPdfOutlineEntry *TPdfOutlineEntry::AddChild(Integer TopPosition) {
  // FCount covers all descendants, not just direct children, so each ancestor is raised too: a
  // child under A, itself under the root, raises both by one.
  for (TPdfOutlineEntry *e = this; e; e = e->FParent) ++e->FCount;
  auto *child = FDoc->AddAuxiliary(std::make_unique<TPdfOutlineEntry>(this, TopPosition));
  if (!FFirst) FFirst = child;
  // Links the new entry behind its last sibling; FFirst, FLast, FPrev and FNext become the entries
  // that Save writes.
  if (FLast) {
    FLast->FNext = child;
    child->FPrev = FLast;
  }
  FLast = child;
  return child;
}

// Writes this entry, then its first child's branch, then its next sibling, so one call on the root
// reaches the whole tree. It needs a parent, which is why the root has its own version. Call it
// once, when the tree is complete.
void TPdfOutlineEntry::Save() {
  FData->AddItem("Parent", FParent->Data());
  // A negative count tells the reader to show the entry closed: three descendants give -3.
  FData->AddItem("Count", FOpened ? FCount : -FCount);
  FData->AddItemTextString("Title", FTitle);
  if (FDest) FData->AddItem("Dest", FDest->GetValue());
  if (FFirst) {
    FData->AddItem("First", FFirst->Data());
    FFirst->Save();
  }
  if (FLast) FData->AddItem("Last", FLast->Data());
  if (FPrev) FData->AddItem("Prev", FPrev->Data());
  if (FNext) {
    FData->AddItem("Next", FNext->Data());
    FNext->Save();
  }
}

TPdfOutlineRoot::TPdfOutlineRoot(TPdfDocument *ADoc) : TPdfOutlineEntry(ADoc) {
  FOpened = true;
  FData->AddItem("Type", "Outlines");
}

// The root has neither parent nor title nor siblings, and its count is always written as open.
void TPdfOutlineRoot::Save() {
  FData->AddItem("Count", FCount);
  if (FFirst) {
    FData->AddItem("First", FFirst->Data());
    FFirst->Save();
  }
  if (FLast) FData->AddItem("Last", FLast->Data());
}

}  // namespace kdn
