#include "model/KDNFields.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "rtl/DateUtils.h"
#include "rtl/Exception.h"
#include "rtl/SysUtils.h"

namespace kdn {

// ---- Field keywords ----

namespace {

// Alphabetical, so that a look-up is a binary search.
constexpr TKDNFieldKeyword kFieldKeywords[] = {
    {u"AUTHOR", asftAuthor},         {u"AUTONUMLGL", asftAutonumLGL}, {u"DATE", asftDate}, {u"FILENAME", asftFilename},
    {u"MERGEFIELD", asftMergeField}, {u"NUMPAGES", asftNumpages},     {u"PAGE", asftPage}, {u"REF", asftRef},
    {u"SAVEDATE", asftSaveDate},
};

// The first word of a text (up to the first blank), the whole text when it has no blank.
StringView FirstWord(StringView AText) {
  size_t p = AText.find(u' ');
  return p == StringView::npos ? AText : AText.substr(0, p);
}

// What follows the first blank; empty when there is none.
String AfterFirstWord(StringView AText) {
  size_t p = AText.find(u' ');
  return p == StringView::npos ? String() : String(AText.substr(p + 1));
}

// Removes the entry of a string list whose object is AObject (an object is listed once), searching
// from the end, where recently added items are; returns whether it was there.
bool RemoveObjectEntry(TStringList &AList, const TObject *AObject) {
  for (int i = AList.Count() - 1; i >= 0; --i)
    if (AList.Objects(i) == AObject) {
      AList.Delete(i);
      return true;
    }
  return false;
}

}  // namespace

const TKDNFieldKeyword *KDNFieldKeywords(int &ACount) {
  ACount = static_cast<int>(std::size(kFieldKeywords));
  return kFieldKeywords;
}

TKDNSimpleFieldType KDNFieldKeywordType(StringView AKeyword) {
  auto first = std::begin(kFieldKeywords), last = std::end(kFieldKeywords);
  auto it = std::lower_bound(first, last, AKeyword,
                             [](const TKDNFieldKeyword &e, StringView k) { return StringView(e.Keyword) < k; });
  return it != last && StringView(it->Keyword) == AKeyword ? it->Type : asftUnknown;
}

String KDNFieldQuoted(const String &AText) {
  String quoted = u"\"";
  for (Char c : AText) {
    if (c == u'"') quoted += u'\\';
    quoted += c;
  }
  return quoted + u'"';
}

String KDNMergeFieldName(const String &AInstr) {
  String s = Trim(AfterFirstWord(Trim(AInstr)));
  StripQuotes(s);
  String name = Trim(SplitAtCharExclQuoted(u'\\', s));
  StripQuotes(name);
  return name;
}

std::unique_ptr<TKDNSimpleField> CreateSimpleField(const String &AInstr) {
  String instr = Trim(AInstr);
  if (!instr.empty() && instr[0] == u'=') return std::make_unique<TKDNFormulaField>(instr);
  TKDNSimpleFieldType type = KDNFieldKeywordType(AnsiUpperCase(FirstWord(instr)));
  return std::make_unique<TKDNSimpleField>(instr, type);
}

// ---- Hyperlinks ----

TKDNHyperlink *TKDNHyperlinks::Add(const String &AAddress, TKDNHyperlinkType ALinkType) {
  return AddNew(std::make_unique<TKDNHyperlink>(ALinkType, AAddress));
}

void TKDNHyperlinks::Add(const TStringList &AList) {
  for (int i = 0; i < AList.Count(); ++i) {
    const String &line = AList[i];
    size_t p = line.find(u';');
    if (p == String::npos) {
      Add(line, ahtURL);
    } else {
      TKDNHyperlink *link = Add(line.substr(p + 1), ahtURL);
      link->FId = line.substr(0, p);
    }
  }
}

TKDNHyperlink *TKDNHyperlinks::FindByAddress(StringView AAddress) const {
  for (const auto &link : *this)
    if (link->FAddress == AAddress) return link.get();
  return nullptr;
}

TKDNHyperlink *TKDNHyperlinks::FindById(StringView AId) const {
  for (const auto &link : *this)
    if (link->FId == AId) return link.get();
  return nullptr;
}

TKDNHyperlink *TKDNHyperlinks::AddUniqueBookmark(const String &AAnchor) {
  if (TKDNHyperlink *link = FindByAddress(AAnchor)) return link;
  return Add(AAnchor, ahtBookmark);
}

// ---- Simple fields ----

TKDNSimpleField::TKDNSimpleField(const String &AInstr, TKDNSimpleFieldType AType)
    : FParams(std::make_unique<TKDNParameterList>()) {
  FParams->SetParamStart1(u" ");
  FParams->SetParamStart2(u"\\");
  SetInstrText(Trim(AInstr));
  FType = AType;
  if (AType == asftMergeField) FName = KDNMergeFieldName(FInstrText);
}

TKDNSimpleField::~TKDNSimpleField() = default;

String TKDNSimpleField::AsText() {
  switch (FType) {
    case asftUnknown:
      return FInstrText;
    case asftDate:
      return DateToStr(Date());
    default:
      // A reference without a result shows none: a text made up here would be saved as its result.
      return String();
  }
}

void TKDNSimpleField::Assign(const TKDNSimpleField *AField) {
  if (AField == nullptr || AField == this) return;
  FType = AField->FType;
  FInstrText = AField->FInstrText;
  FLocked = AField->FLocked;
  FName = AField->FName;
}

void TKDNSimpleField::SetInstrText(const String &AInstr) {
  FInstrText = AInstr;
  // A new instruction replaces the switches of the old one.
  FParams->Clear();
  FParams->AssignField(AInstr);
}

TKDNFormulaField::TKDNFormulaField(const String &AInstr) : TKDNSimpleField(AInstr, asftFormula) {
  const String &instr = FInstrText;  // trimmed by the base
  int p = Pos(u"\\#", instr);
  if (p <= 1) {
    FFormula = instr;
    return;
  }
  FFormula = Trim(Copy(instr, 1, p - 1));
  // The mask starts right after the switch, with or without a blank between them.
  FMask = Trim(Copy(instr, p + 2));
  StripQuotes(FMask);
}

TKDNFormulaField::~TKDNFormulaField() = default;

void TKDNFormulaField::SetFormula(const String &AFormula) {
  FPtgs.clear();
  FPtgsSz = 0;
  FFormula = AFormula;
}

void TKDNFormulaField::SetPtgs(TBytes APtgs, Integer APtgsSz) {
  FPtgs = std::move(APtgs);
  FPtgsSz = APtgsSz;
}

// ---- Form-field data ----

void TKDNComplexFieldText::Assign(const TKDNComplexFieldText *ASource) {
  FDefault = ASource->FDefault;
  FFormat = ASource->FFormat;
  FMaxLength = ASource->FMaxLength;
  FTextType = ASource->FTextType;
}

void TKDNComplexFieldCheckBox::Assign(const TKDNComplexFieldCheckBox *ASource) {
  FChecked = ASource->FChecked;
  FDefault = ASource->FDefault;
  FSize = ASource->FSize;
  FAutoSize = ASource->FAutoSize;
}

TKDNComplexFieldList::TKDNComplexFieldList() : FValues(std::make_unique<TStringList>()) {}

TKDNComplexFieldList::~TKDNComplexFieldList() = default;

void TKDNComplexFieldList::Assign(const TKDNComplexFieldList *ASource) {
  FDefault = ASource->FDefault;
  FResult = ASource->FResult;
  FValues->Assign(*ASource->FValues);
}

String TKDNComplexFieldList::GetText() const {
  if (FResult < 0 || FResult >= FValues->Count()) return String();
  return FValues->Strings(FResult);
}

// ---- Complex fields ----

TKDNComplexField::TKDNComplexField(std::unique_ptr<TKDNFieldSelection> ASelection)
    : FSelection(std::move(ASelection)) {}

TKDNComplexField::~TKDNComplexField() {
  if (FOwner != nullptr) FOwner->Remove(this);
}

void TKDNComplexField::SetType(TKDNComplexFieldType AType) {
  if (AType == FType) return;
  FData.FObject.reset();
  FType = AType;
  switch (AType) {
    case acftFormText:
      FData.FObject = std::make_unique<TKDNComplexFieldText>();
      FInstrText = u" FORMTEXT ";
      break;
    case acftFormCheckBox:
      FData.FObject = std::make_unique<TKDNComplexFieldCheckBox>();
      FInstrText = u" FORMCHECKBOX ";
      break;
    case acftFormList:
      FData.FObject = std::make_unique<TKDNComplexFieldList>();
      FInstrText = u" FORMDROPDOWN ";
      break;
    default:
      break;
  }
}

void TKDNComplexField::SetInstrText(const String &AInstr) {
  FInstrText = AInstr;
  String instr = Trim(AInstr);
  String word = UpperCase(FirstWord(instr));
  if (word == u"MERGEFIELD") {
    SetType(acftMergeField);
    FName = KDNMergeFieldName(instr);
  } else if (word == u"HYPERLINK") {
    SetType(acftHyperlink);
    FName = AfterFirstWord(instr);
  }
  // SetType does not touch the instruction of these two kinds, so AInstr stays as given.
}

void TKDNComplexField::Assign(const TKDNComplexField *ASource) {
  if (ASource == nullptr || ASource == this) return;
  FData.FObject.reset();
  FType = ASource->FType;
  if (TKDNComplexFieldText *t = ASource->FData.Text()) {
    auto d = std::make_unique<TKDNComplexFieldText>();
    d->Assign(t);
    FData.FObject = std::move(d);
  } else if (TKDNComplexFieldCheckBox *c = ASource->FData.CheckBox()) {
    auto d = std::make_unique<TKDNComplexFieldCheckBox>();
    d->Assign(c);
    FData.FObject = std::move(d);
  } else if (TKDNComplexFieldList *l = ASource->FData.List()) {
    auto d = std::make_unique<TKDNComplexFieldList>();
    d->Assign(l);
    FData.FObject = std::move(d);
  }
  FCalcOnExit = ASource->FCalcOnExit;
  FEnabled = ASource->FEnabled;
  FEntryMacro = ASource->FEntryMacro;
  FExitMacro = ASource->FExitMacro;
  FHelpText = ASource->FHelpText;
  FName = ASource->FName;
  FStatusText = ASource->FStatusText;
  FInstrText = ASource->FInstrText;
  // The instruction's own fields as read, written while the instruction is still that text.
  FKeptInstrXml = ASource->FKeptInstrXml;
  FKeptInstrText = ASource->FKeptInstrText;
  FLocked = ASource->FLocked;
}

namespace {

// The form data of the kind the field type asks for. A field whose type a reader wrote directly
// gets its data on first use instead of handing out nothing.
template <typename T>
T *FormData(const TKDNComplexField *AField, TKDNComplexFieldType AType, const char16_t *AMessage) {
  if (AField->FType != AType) throw Exception(String(AMessage));
  auto &data = const_cast<TKDNComplexFieldData &>(AField->FData);
  T *p = dynamic_cast<T *>(data.FObject.get());
  if (p == nullptr) {
    auto d = std::make_unique<T>();
    p = d.get();
    data.FObject = std::move(d);
  }
  return p;
}

}  // namespace

TKDNComplexFieldText *TKDNComplexField::GetAsText() const {
  return FormData<TKDNComplexFieldText>(this, acftFormText, u"Field is not text");
}

TKDNComplexFieldCheckBox *TKDNComplexField::GetAsCheckBox() const {
  return FormData<TKDNComplexFieldCheckBox>(this, acftFormCheckBox, u"Field is not check box");
}

TKDNComplexFieldList *TKDNComplexField::GetAsComboBox() const {
  return FormData<TKDNComplexFieldList>(this, acftFormList, u"Field is not combo box");
}

String TKDNComplexField::GetPlainText() const {
  return FSelection ? FSelection->GetPlainText() : String();
}

void TKDNComplexField::SetPlainText(const String &AText) {
  if (FSelection) FSelection->SetPlainText(AText);
}

void TKDNComplexField::SetSelection(std::unique_ptr<TKDNFieldSelection> ASel) {
  FSelection = std::move(ASel);
}

bool TKDNComplexField::CanBeSimpleField() const {
  return !FData.Assigned() && !FCalcOnExit && FEnabled && FEntryMacro.empty() && FExitMacro.empty() &&
         FHelpText.empty() && FStatusText.empty() && FSelection && FSelection->SamePara() &&
         (FInstrText.empty() || FInstrText[0] != u' ');
}

TKDNComplexFields::TKDNComplexFields() = default;

TKDNComplexFields::~TKDNComplexFields() {
  Clear();
}

void TKDNComplexFields::Clear() {
  for (int i = 0; i < FItems.Count(); ++i) static_cast<TKDNComplexField *>(FItems.Objects(i))->FOwner = nullptr;
  FItems.Clear();
}

void TKDNComplexFields::Add(TKDNComplexField *AField) {
  // A field is filed once: adding it again files it under its current name.
  if (AField->FOwner != nullptr) AField->FOwner->Remove(AField);
  AField->FOwner = this;
  FItems.AddObject(AField->FName, AField);
}

bool TKDNComplexFields::Remove(TKDNComplexField *AField) {
  if (!RemoveObjectEntry(FItems, AField)) return false;
  if (AField->FOwner == this) AField->FOwner = nullptr;
  return true;
}

TKDNComplexField *TKDNComplexFields::Find(const String &AName) const {
  int i = FItems.IndexOf(AName);
  return i < 0 ? nullptr : static_cast<TKDNComplexField *>(FItems.Objects(i));
}

TKDNComplexField *TKDNComplexFields::GetItems(int Index) const {
  return static_cast<TKDNComplexField *>(FItems.Objects(Index));
}

// ---- Marked ranges ----

TKDNMarkup::TKDNMarkup(std::unique_ptr<TKDNFieldSelection> ASelection) : FSelection(std::move(ASelection)) {}

TKDNMarkup::~TKDNMarkup() = default;

void TKDNMarkup::_SetSelection(std::unique_ptr<TKDNFieldSelection> ASelection) {
  FSelection = std::move(ASelection);
}

bool TKDNMarkup::IsRange() const {
  return FSelection && FSelection->IsRange();
}

String TKDNMarkup::GetPlainText() const {
  return FSelection ? FSelection->GetPlainText() : String();
}

void TKDNMarkup::SetPlainText(const String &AText) {
  if (FSelection) FSelection->SetPlainText(AText);
}

TKDNComment::TKDNComment(std::unique_ptr<TKDNFieldSelection> ASelection)
    : TKDNMarkup(std::move(ASelection)), FText(std::make_unique<TStringList>()), FDateTime(Now()) {}

TKDNComment::~TKDNComment() {
  if (FOwner != nullptr) FOwner->Remove(this);
  SetParent(nullptr);
  for (TKDNComment *reply : FReplies) reply->FParent = nullptr;
}

bool TKDNComment::SetParent(TKDNComment *AParent) {
  for (const TKDNComment *c = AParent; c != nullptr; c = c->FParent)
    if (c == this) return false;
  if (FParent != nullptr) std::erase(FParent->FReplies, this);
  FParent = AParent;
  if (AParent != nullptr) AParent->FReplies.push_back(this);
  return true;
}

TKDNComments::~TKDNComments() {
  Clear();
}

void TKDNComments::Add(TKDNComment *AComment) {
  // A comment is listed once: adding it again moves it to the end.
  if (AComment->FOwner != nullptr) AComment->FOwner->Remove(AComment);
  AComment->FOwner = this;
  FItems.push_back(AComment);
}

bool TKDNComments::Remove(TKDNComment *AComment) {
  auto it = std::remove(FItems.begin(), FItems.end(), AComment);
  if (it == FItems.end()) return false;
  FItems.erase(it, FItems.end());
  if (AComment->FOwner == this) AComment->FOwner = nullptr;
  return true;
}

void TKDNComments::Clear() {
  for (TKDNComment *c : FItems) c->FOwner = nullptr;
  FItems.clear();
}

void TKDNComments::Release() {
  // The links between listed comments go whole; a link to a comment not listed is undone as one
  // comment's is.
  for (TKDNComment *c : FItems) {
    for (TKDNComment *reply : c->FReplies) reply->FParent = nullptr;
    c->FReplies.clear();
  }
  for (TKDNComment *c : FItems) {
    c->SetParent(nullptr);
    c->FOwner = nullptr;
  }
  FItems.clear();
}

void TKDNComments::LinkThreads(const std::vector<std::pair<TKDNComment *, TKDNComment *>> &ALinks) {
  std::unordered_set<const TKDNComment *> listed(FItems.begin(), FItems.end());
  // Each comment met: the one above it in a union of threads, to its root (itself at a root).
  std::unordered_map<const TKDNComment *, const TKDNComment *> up;
  auto root = [&up](const TKDNComment *AComment) {
    // A comment not met yet joins through its thread as linked before (each comment on the way
    // is met once).
    const TKDNComment *c = AComment;
    while (!up.count(c)) {
      up[c] = c->FParent ? c->FParent : c;
      if (!c->FParent) break;
      c = c->FParent;
    }
    const TKDNComment *r = AComment;
    while (up[r] != r) r = up[r];
    for (const TKDNComment *c2 = AComment; c2 != r;) {
      const TKDNComment *next = up[c2];
      up[c2] = r;
      c2 = next;
    }
    return r;
  };
  for (const auto &[comment, parent] : ALinks) {
    if (!comment || !parent || !listed.count(comment) || !listed.count(parent)) continue;
    if (comment->FParent) {
      // A comment answering another already: moved as SetParent moves it.
      if (comment->SetParent(parent)) up.clear();
      continue;
    }
    const TKDNComment *a = root(comment), *b = root(parent);
    // The comment heads its thread: the link closes a loop when the parent is in that thread.
    if (a == b) continue;
    up[a] = b;
    comment->FParent = parent;
    parent->FReplies.push_back(comment);
  }
}

int TKDNComments::IndexOf(const TKDNComment *AComment) const {
  auto it = std::find(FItems.begin(), FItems.end(), AComment);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

TKDNComment *TKDNComments::GetItems(int Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  return FItems[static_cast<size_t>(Index)];
}

// ---- Bookmarks ----

TKDNBookmark::TKDNBookmark(TKDNBookmarks *AOwner, std::unique_ptr<TKDNFieldSelection> ASelection)
    : TKDNMarkup(std::move(ASelection)), FOwner(AOwner) {}

TKDNBookmark::~TKDNBookmark() {
  // By identity: another bookmark of the same name keeps its entry.
  if (FOwner != nullptr) FOwner->Remove(this);
}

TKDNBookmarks::TKDNBookmarks() = default;

TKDNBookmarks::~TKDNBookmarks() {
  FreeAll();
}

namespace {

// The hash of AName's case-folded form, folded a piece at a time (folding maps each character on
// its own), so that a long name is not copied whole.
size_t FoldedHash(StringView AName) {
  constexpr size_t kPiece = 256;
  uint64_t h = 14695981039346656037ull;
  for (size_t at = 0; at < AName.size();) {
    size_t n = std::min(kPiece, AName.size() - at);
    // A surrogate pair stays in one piece.
    if (at + n < AName.size() && (AName[at + n - 1] & 0xFC00) == 0xD800) --n;
    for (const Char c : FoldCase(AName.substr(at, n))) {
      h ^= c;
      h *= 1099511628211ull;
    }
    at += n;
  }
  return static_cast<size_t>(h);
}

}  // namespace

int TKDNBookmarks::IndexOf(StringView AName) const {
  if (!FByNameMade) {
    FByName.clear();
    for (size_t i = 0; i < FItems.size(); ++i) FByName.emplace(FoldedHash(FItems[i]->FName), static_cast<int>(i));
    FByNameMade = true;
  }
  int best = -1;
  const auto range = FByName.equal_range(FoldedHash(AName));
  for (auto it = range.first; it != range.second; ++it)
    if ((best < 0 || it->second < best) && AnsiSameText(FItems[static_cast<size_t>(it->second)]->FName, AName))
      best = it->second;
  return best;
}

// After a bookmark left the list from anywhere but its end: the places are made again when asked.
void TKDNBookmarks::Removed() {
  FByName.clear();
  FByNameMade = false;
}

void TKDNBookmarks::FreeAll() {
  // From the end, where each bookmark's own entry is found at once as it leaves the list.
  while (!FItems.empty()) {
    TKDNBookmark *bm = FItems.back();
    if (bm->FOwner != this) {
      FItems.pop_back();
      Removed();
      bm->FOwner = nullptr;
    }
    // plain delete: a bookmark takes its entry out of the name list when it is freed, so the store frees them one by
    // one.
    delete bm;
  }
}

void TKDNBookmarks::ReleaseMarked() {
  std::vector<TKDNBookmark *> kept;
  for (TKDNBookmark *bm : FItems) {
    if (bm->MarkerOwned()) {
      if (bm->FOwner == this) bm->FOwner = nullptr;
    } else {
      kept.push_back(bm);
    }
  }
  FItems = std::move(kept);
  Removed();
}

TKDNBookmark *TKDNBookmarks::Add(const String &AName, std::unique_ptr<TKDNFieldSelection> ASelection) {
  return Add(String(AName), std::move(ASelection));
}

TKDNBookmark *TKDNBookmarks::Add(String &&AName, std::unique_ptr<TKDNFieldSelection> ASelection) {
  auto owned = std::make_unique<TKDNBookmark>(this, std::move(ASelection));
  TKDNBookmark *bm = owned.get();
  bm->FName = std::move(AName);
  FItems.push_back(owned.release());
  if (FByNameMade) FByName.emplace(FoldedHash(bm->FName), static_cast<int>(FItems.size() - 1));
  return bm;
}

TKDNBookmark *TKDNBookmarks::Find(StringView AName) const {
  const int i = IndexOf(AName);
  return i < 0 ? nullptr : FItems[static_cast<size_t>(i)];
}

bool TKDNBookmarks::Delete(StringView AName) {
  TKDNBookmark *bm = Find(AName);
  if (bm == nullptr) return false;
  if (bm->FOwner != this) Remove(bm);
  // plain delete: see the destructor.
  delete bm;
  return true;
}

void TKDNBookmarks::DeleteItem(StringView AText) {
  const int i = IndexOf(AText);
  if (i < 0) return;
  TKDNBookmark *bm = FItems[static_cast<size_t>(i)];
  FItems.erase(FItems.begin() + i);
  Removed();
  // A bookmark no longer listed must not reach back into a store that may be gone by then.
  if (bm->FOwner == this && std::find(FItems.begin(), FItems.end(), bm) == FItems.end()) bm->FOwner = nullptr;
}

bool TKDNBookmarks::Remove(TKDNBookmark *ABookmark) {
  bool found = false;
  // From the end, where recently added bookmarks are.
  for (size_t i = FItems.size(); i-- > 0;)
    if (FItems[i] == ABookmark) {
      FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
      Removed();
      found = true;
      break;
    }
  if (ABookmark->FOwner == this) ABookmark->FOwner = nullptr;
  return found;
}

void TKDNBookmarks::Clear() {
  for (TKDNBookmark *bm : FItems)
    if (bm->FOwner == this) bm->FOwner = nullptr;
  FItems.clear();
  Removed();
}

TKDNBookmark *TKDNBookmarks::GetItems(int Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  return FItems[static_cast<size_t>(Index)];
}

void TKDNBookmarks::CopyToList(TStringList *AList) const {
  for (TKDNBookmark *bm : FItems) AList->AddObject(bm->FName, bm);
}

void TKDNBookmarks::Reindex() {
  for (size_t i = 0; i < FItems.size(); ++i) FItems[i]->FTempId = static_cast<int>(i);
}

// ---- Permissions ----

TKDNPermission::TKDNPermission(TKDNPermissions *AOwner, std::unique_ptr<TKDNFieldSelection> ASelection)
    : TKDNMarkup(std::move(ASelection)), FOwner(AOwner) {}

TKDNPermission::~TKDNPermission() {
  if (FOwner != nullptr) FOwner->Remove(this);
}

TKDNPermissions::~TKDNPermissions() {
  Clear();
}

TKDNPermission *TKDNPermissions::Add(const String &AId, std::unique_ptr<TKDNFieldSelection> ASelection) {
  auto owned = std::make_unique<TKDNPermission>(this, std::move(ASelection));
  TKDNPermission *perm = owned.get();
  perm->FId = AId;
  FItems.push_back(owned.get());
  return owned.release();
}

bool TKDNPermissions::Remove(TKDNPermission *APermission) {
  auto it = std::remove(FItems.begin(), FItems.end(), APermission);
  if (it == FItems.end()) return false;
  FItems.erase(it, FItems.end());
  if (APermission->FOwner == this) APermission->FOwner = nullptr;
  return true;
}

void TKDNPermissions::Clear() {
  for (TKDNPermission *p : FItems)
    if (p->FOwner == this) p->FOwner = nullptr;
  FItems.clear();
}

TKDNPermission *TKDNPermissions::GetItems(int Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  return FItems[static_cast<size_t>(Index)];
}

}  // namespace kdn
