/*
 * Builds a tree of nodes from the events of the XML reader, offers lookups and edits on it, and
 * writes it out again. During a load FStack holds the path of open elements with the root at the
 * bottom: BeginTag adds a child to the top and pushes it, EndTag pops it. Parents own their
 * children, while FParent, FStack and the results of the searches are plain pointers that die with
 * the nodes. Copying, freeing and writing use explicit work lists instead of recursion, so the
 * depth of a document does not cost stack. Node memory can come from a shared pool that needs the
 * original size when a block is returned.
 */
#include "foundation/xsbKDNPSimpleDOM.h"

#include <utility>

#include "foundation/KDNMemoryBudget.h"
#include "foundation/xsbKDNPPool.h"
#include "foundation/xsbKDNPUtils.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

// Cuts control characters as well as blanks. The cast to unsigned keeps UTF-8 bytes above 127 from
// comparing as negative and being cut. The result is a view into the caller's text, not a copy.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// Splits "a/b/c" into its first step and the rest.
std::string_view FirstStep(std::string_view path, std::string_view &rest) {
  size_t p = path.find('/');
  if (p == std::string_view::npos) {
    // A null rest marks the last step, and callers test data() for it. For "a/" the rest is empty
    // but not null, so a further step with an empty name is still searched.
    rest = std::string_view();
    return path;
  }
  rest = path.substr(p + 1);
  return path.substr(0, p);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Storage

#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer every block comes from the general allocator, so that a use after
// free is caught also once the block would have been handed out again, and a tree that is never
// freed is reported; the pool's own tests run it under the sanitizer with its free blocks poisoned.
void *XsbDomAllocate(size_t ASize) {
  KDNBudgetTick();
  return ::operator new(ASize);
}

void XsbDomFree(void *APointer, size_t) {
  ::operator delete(APointer);
}
#else
void *XsbDomAllocate(size_t ASize) {
  return XsbDomPool().Get(ASize);
}

// ASize must be the size passed to XsbDomAllocate: it selects the free list, or the general
// allocator for large blocks, and a different value would put the block in the wrong place.
void XsbDomFree(void *APointer, size_t ASize) {
  XsbDomPool().Put(APointer, ASize);
}
#endif

// ---------------------------------------------------------------------------------------------
// Attributes

int32_t TXsbDOMAttribute::AsInteger() const {
  return XmlStrToIntDef(FValue, 0);
}

std::string TXsbDOMAttribute::AsBase64() const {
  return XSBDecodeBase64(FValue);
}

TXsbDOMAttribute *TXsbDOMAttributes::GetItems(int Index) const {
  // Checked while Index is still signed; the cast below would turn -1 into a huge position.
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  return &FItems[static_cast<size_t>(Index)];
}

// Appends without looking for an attribute of the same name. With duplicates, Find and everything
// built on it see the first one; Update is the call that avoids them.
TXsbDOMAttribute *TXsbDOMAttributes::Add(std::string_view AName, std::string_view AValue) {
  return &FItems.emplace_back(AName, AValue);
}

TXsbDOMAttribute *TXsbDOMAttributes::Add(std::string_view AName, int32_t AValue) {
  // The temporary string lives until the end of the full expression, so the view stays valid while
  // Add runs.
  return Add(AName, std::string_view(XmlIntToStr(AValue)));
}
TXsbDOMAttribute *TXsbDOMAttributes::Add(std::string_view AName, bool AValue) {
  return Add(AName, std::string_view(XmlBoolToStr(AValue)));
}
TXsbDOMAttribute *TXsbDOMAttributes::Add(std::string_view AName, double AValue) {
  return Add(AName, std::string_view(XmlFloatToStr(AValue)));
}
TXsbDOMAttribute *TXsbDOMAttributes::Add(std::string_view AName, std::string_view AValue, int32_t AId) {
  return &FItems.emplace_back(AName, AValue, AId);
}

TXsbDOMAttribute *TXsbDOMAttributes::Update(std::string_view AName, std::string_view AValue) {
  TXsbDOMAttribute *a = Find(AName);
  if (!a) return Add(AName, AValue);
  a->SetValue(AValue);
  return a;
}
TXsbDOMAttribute *TXsbDOMAttributes::Update(std::string_view AName, int32_t AValue) {
  return Update(AName, std::string_view(XmlIntToStr(AValue)));
}
TXsbDOMAttribute *TXsbDOMAttributes::Update(std::string_view AName, bool AValue) {
  return Update(AName, std::string_view(XmlBoolToStr(AValue)));
}

void TXsbDOMAttributes::Assign(const TXsbDOMAttributes &ASource) {
  // Clear would otherwise empty the source before it is copied.
  if (&ASource == this) return;
  Clear();
  FItems.reserve(ASource.FItems.size());
  // Goes through the Add without an id, so ids given to the source's attributes are not passed on.
  // Clone and the copying of nodes share this.
  for (const auto &a : ASource.FItems) Add(a.FName, std::string_view(a.FValue));
}

// Reads name=value pairs. The text is cut at blanks before quotes are looked at, and a piece
// without '=' is passed over: a="1" b='2' c gives a with 1 and b with 2.
void TXsbDOMAttributes::Assign(std::string_view ASource) {
  Clear();
  std::string_view s = Trim(ASource);
  while (!s.empty()) {
    size_t blank = s.find(' ');
    std::string_view piece = s.substr(0, blank);
    s = blank == std::string_view::npos ? std::string_view() : s.substr(blank + 1);
    size_t eq = piece.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view name = Trim(piece.substr(0, eq));
    std::string_view value = Trim(piece.substr(eq + 1));
    // The size test keeps a value that is a lone quote character away from size() - 2, which would
    // wrap around.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        (value.back() == '"' || value.back() == '\''))
      value = value.substr(1, value.size() - 2);
    // Pairs with an empty value, such as a="", are dropped as well as those without a name.
    if (name.empty() || value.empty()) continue;
    Add(name, value);
  }
}

std::string TXsbDOMAttributes::AsText() const {
  std::string s;
  for (const auto &a : FItems) s += a.FName + "=\"" + a.FValue + "\" ";
  return s;
}

std::unique_ptr<TXsbDOMAttributes> TXsbDOMAttributes::Clone() const {
  auto c = std::make_unique<TXsbDOMAttributes>();
  c->Assign(*this);
  return c;
}

// Linear search by exact, case-sensitive name; the first match wins. The other lookups of this
// class go through it.
TXsbDOMAttribute *TXsbDOMAttributes::Find(std::string_view AName) const {
  for (auto &a : FItems)
    if (a.FName == AName) return &a;
  return nullptr;
}

// A missing attribute and an empty one both give an empty string; use Find to tell them apart.
std::string TXsbDOMAttributes::FindValue(std::string_view AName) const {
  TXsbDOMAttribute *a = Find(AName);
  return a ? a->FValue : std::string();
}

std::string TXsbDOMAttributes::FindDef(std::string_view AName, std::string_view ADefault) const {
  TXsbDOMAttribute *a = Find(AName);
  return a ? a->FValue : std::string(ADefault);
}

int32_t TXsbDOMAttributes::FindValueInt(std::string_view AName) const {
  return XmlStrToIntDef(FindValue(AName), 0);
}

// ADefault stands in only for a missing attribute; one that is present but does not convert gives
// 0.
int32_t TXsbDOMAttributes::FindValueIntDef(std::string_view AName, int32_t ADefault) const {
  TXsbDOMAttribute *a = Find(AName);
  return a ? XmlStrToIntDef(a->FValue, 0) : ADefault;
}

double TXsbDOMAttributes::FindValueFloat(std::string_view AName) const {
  return XmlStrToFloat(FindValue(AName));
}

// Unlike in FindValueIntDef, ADefault also covers a value that does not convert.
double TXsbDOMAttributes::FindValueFloatDef(std::string_view AName, double ADefault) const {
  TXsbDOMAttribute *a = Find(AName);
  return a ? XmlStrToFloatDef(a->FValue, ADefault) : ADefault;
}

bool TXsbDOMAttributes::FindValueBool(std::string_view AName) const {
  TXsbDOMAttribute *a = Find(AName);
  return a && (LowerCase(a->FValue) == "true" || a->FValue == "1");
}

bool TXsbDOMAttributes::FindValueBoolDef(std::string_view AName, bool ADefault) const {
  TXsbDOMAttribute *a = Find(AName);
  return a ? XmlStrToBoolDef(a->FValue, ADefault) : ADefault;
}

// Tests whether AMatchPrefix followed by one of the value's blank-separated words equals AValue,
// without building the joined string. With value "b c", prefix "a:" and AValue "a:c", the word "b"
// fails and "c" matches: 3 characters are 2 + 1, and both parts agree.
bool TXsbDOMAttributes::EqualValue(std::string_view AName, std::string_view AMatchPrefix,
                                   std::string_view AValue) const {
  TXsbDOMAttribute *a = Find(AName);
  if (!a) return false;
  std::string_view v = a->FValue;
  while (true) {
    size_t blank = v.find(' ');
    std::string_view word = v.substr(0, blank);
    // The length comparison must stay first: it guarantees that AValue is at least as long as the
    // prefix, without which the second substr could throw.
    if (AValue.size() == AMatchPrefix.size() + word.size() && AValue.substr(0, AMatchPrefix.size()) == AMatchPrefix &&
        AValue.substr(AMatchPrefix.size()) == word)
      return true;
    if (blank == std::string_view::npos) return false;
    v = v.substr(blank + 1);
  }
}

// ---------------------------------------------------------------------------------------------
// Nodes

TXsbDOMNode::~TXsbDOMNode() {
  // Frees the subtree without recursion, so that deeply nested documents cannot exhaust the stack.
  std::vector<std::unique_ptr<TXsbDOMNode>> pending;
  while (FChilds.Count() > 0) pending.push_back(FChilds.Extract(FChilds.Count() - 1));
  // Each node hands its children to the list before it is destroyed, so its own destructor finds
  // none and the calls never nest deeper.
  while (!pending.empty()) {
    std::unique_ptr<TXsbDOMNode> n = std::move(pending.back());
    pending.pop_back();
    while (n->FChilds.Count() > 0) pending.push_back(n->FChilds.Extract(n->FChilds.Count() - 1));
  }
}

std::unique_ptr<TXsbDOMNode> TXsbDOMNode::CreateNode(TXsbDOMNode *AParent) {
  return std::make_unique<TXsbDOMNode>(AParent);
}

int32_t TXsbDOMNode::AsInteger() const {
  int32_t v = 0;
  // The result is chosen by the success flag, so whatever a failed conversion leaves in v is not
  // returned.
  return XmlTryStrToInt(FContent, v) ? v : 0;
}
void TXsbDOMNode::SetAsInteger(int32_t AValue) {
  FContent = XmlIntToStr(AValue);
}

double TXsbDOMNode::AsFloat() const {
  double v = 0;
  return XmlTryStrToFloat(FContent, v) ? v : 0;
}
void TXsbDOMNode::SetAsFloat(double AValue) {
  FContent = XmlFloatToStr(AValue);
}

bool TXsbDOMNode::AsBoolean() const {
  bool v = false;
  return XmlTryStrToBool(FContent, v) && v;
}
void TXsbDOMNode::SetAsBoolean(bool AValue) {
  FContent = XmlBoolToStr(AValue);
}

TDateTime TXsbDOMNode::AsDateTime() const {
  TDateTime v = 0;
  return XmlTryStrToDateTime(FContent, v) ? v : 0;
}
void TXsbDOMNode::SetAsDateTime(TDateTime AValue) {
  FContent = XmlDateTimeToStr(AValue);
}

// Removes the children only; name, content and attributes of this node stay.
void TXsbDOMNode::Clear() {
  // Through the destructor of a temporary holder, which frees iteratively.
  TXsbDOMNode holder;
  while (FChilds.Count() > 0) holder.FChilds.Add(FChilds.Extract(FChilds.Count() - 1));
}

TXsbDOMNode *TXsbDOMNode::AddChild(std::string_view AQName) {
  std::unique_ptr<TXsbDOMNode> n = CreateNode(this);
  // Set here as well, so the link to the parent holds whatever CreateNode does with its argument.
  n->FParent = this;
  n->FQName.assign(AQName);
  return FChilds.AddNew(std::move(n));
}

TXsbDOMNode *TXsbDOMNode::AddChild(std::string_view AQName, std::string_view AContent) {
  TXsbDOMNode *n = AddChild(AQName);
  n->FContent.assign(AContent);
  return n;
}

TXsbDOMNode *TXsbDOMNode::AddChild(std::string_view AQName, double AContent) {
  return AddChild(AQName, std::string_view(XmlFloatToStr(AContent)));
}

TXsbDOMNode *TXsbDOMNode::AddChild(std::string_view AQName, bool AContent) {
  return AddChild(AQName, std::string_view(AContent ? "true" : "false"));
}

TXsbDOMNode *TXsbDOMNode::AddOrGetChild(std::string_view AQName) {
  for (const auto &c : FChilds)
    if (c->FQName == AQName) return c.get();
  return AddChild(AQName);
}

// Adds the attribute with ADefaultValue when it is missing, so the call can change the node. An
// existing value is kept, even an empty one.
TXsbDOMAttribute *TXsbDOMNode::CheckAttribute(std::string_view AQName, std::string_view ADefaultValue) {
  TXsbDOMAttribute *a = FAttributes.Find(AQName);
  return a ? a : FAttributes.Add(AQName, ADefaultValue);
}

void TXsbDOMNode::Delete(int AIndex) {
  TXsbDOMNode holder;
  // The holder frees the child and its subtree on return; pointers into that subtree are invalid
  // afterwards.
  holder.FChilds.Add(FChilds.Extract(AIndex));
}

std::unique_ptr<TXsbDOMNode> TXsbDOMNode::Detach(int AIndex) {
  std::unique_ptr<TXsbDOMNode> n = FChilds.Extract(AIndex);
  // The caller now owns the node. With the link cleared, FindIndex gives -1 and the sibling calls
  // give null instead of asking the former parent.
  n->FParent = nullptr;
  return n;
}

bool TXsbDOMNode::DeleteChildFirst(std::string_view AName) {
  for (int i = 0; i < FChilds.Count(); ++i)
    if (FChilds[i]->FQName == AName) {
      Delete(i);
      return true;
    }
  return false;
}

// Removes at most one child for each entry of ANames and goes on after a hit; a name listed twice
// can remove two.
bool TXsbDOMNode::DeleteChildFirst(const std::vector<std::string_view> &ANames) {
  bool any = false;
  for (std::string_view n : ANames)
    if (DeleteChildFirst(n)) any = true;
  return any;
}

int TXsbDOMNode::DeleteChildAll(std::string_view AName) {
  int count = 0;
  // Runs backwards so that a deletion does not shift the positions still to be visited.
  for (int i = FChilds.Count() - 1; i >= 0; --i)
    if (FChilds[i]->FQName == AName) {
      Delete(i);
      ++count;
    }
  return count;
}

// Follows the path by taking the first matching child at each step, and does not go back: if only
// the second "a" holds a "b", "a/b" is not found here, while FindAll does find it.
TXsbDOMNode *TXsbDOMNode::Find(std::string_view APathName, bool ARequired) const {
  const TXsbDOMNode *n = this;
  std::string_view path = APathName;
  while (true) {
    std::string_view rest;
    std::string_view step = FirstStep(path, rest);
    const TXsbDOMNode *next = nullptr;
    for (const auto &c : n->FChilds)
      if (c->FQName == step) {
        next = c.get();
        break;
      }
    if (!next) {
      // The message holds the path from the failing step on: for "a/b/c" with no "b" it names
      // "b/c".
      if (ARequired) throw Exception("XML error: Can not find expected node \"" + std::string(path) + "\"");
      return nullptr;
    }
    n = next;
    if (rest.data() == nullptr) return const_cast<TXsbDOMNode *>(n);
    path = rest;
  }
}

bool TXsbDOMNode::Find(std::string_view APathName, TXsbDOMNode *&ANode) const {
  ANode = Find(APathName, false);
  return ANode != nullptr;
}

// The order of ANames outranks the order of the children: for names x, y and children y, x the
// result is 0 with the node x. The names are compared whole, not as paths. ANode is null when
// nothing matches, also when the call then raises.
int TXsbDOMNode::Find(const std::vector<std::string_view> &ANames, bool ARequired, TXsbDOMNode *&ANode) const {
  for (size_t i = 0; i < ANames.size(); ++i)
    for (const auto &c : FChilds)
      if (c->FQName == ANames[i]) {
        ANode = c.get();
        return static_cast<int>(i);
      }
  ANode = nullptr;
  if (ARequired) throw Exception("Can not find expected node");
  return -1;
}

// Keeps all matches of one step and searches the children of each for the next, so the result
// covers every branch, in document order. The pointers remain owned by the tree.
TXsbDOMNodeList TXsbDOMNode::FindAll(std::string_view APathName) const {
  TXsbDOMNodeList current;
  current.push_back(const_cast<TXsbDOMNode *>(this));
  std::string_view path = APathName;
  while (true) {
    std::string_view rest;
    std::string_view step = FirstStep(path, rest);
    TXsbDOMNodeList next;
    for (TXsbDOMNode *n : current)
      for (const auto &c : n->FChilds)
        if (c->FQName == step) next.push_back(c.get());
    current.swap(next);
    if (rest.data() == nullptr || current.empty()) return current;
    path = rest;
  }
}

// FindValue gives an empty string for a missing attribute, so an empty AValue also matches a child
// that lacks it.
TXsbDOMNode *TXsbDOMNode::FindChildWithAttrValue(std::string_view AAttribute, std::string_view AValue) const {
  for (const auto &c : FChilds)
    if (c->FAttributes.FindValue(AAttribute) == AValue) return c.get();
  return nullptr;
}

std::string TXsbDOMNode::GetContent(std::string_view APathName) const {
  TXsbDOMNode *n = Find(APathName, false);
  return n ? n->FContent : std::string();
}

std::unique_ptr<TXsbDOMNode> TXsbDOMNode::Clone() {
  std::unique_ptr<TXsbDOMNode> root = CreateNode(FParent);
  // The copy names the same parent but is not among that parent's children; the caller owns it
  // until it is passed to Insert, which sets the parent anew.
  root->FParent = FParent;
  // Copies level by level with an explicit work list (deep trees must not exhaust the stack).
  std::vector<std::pair<const TXsbDOMNode *, TXsbDOMNode *>> work{{this, root.get()}};
  while (!work.empty()) {
    auto [src, dst] = work.back();
    work.pop_back();
    dst->FQName = src->FQName;
    dst->FContent = src->FContent;
    dst->FAttributes.Assign(src->FAttributes);
    for (const auto &c : src->FChilds) {
      std::unique_ptr<TXsbDOMNode> n = dst->CreateNode(dst);
      n->FParent = dst;
      // Entries are taken from the back of the list, so nodes are filled out of document order.
      // The children keep their order because they are all added here before any of them is
      // filled.
      work.emplace_back(c.get(), dst->FChilds.AddNew(std::move(n)));
    }
  }
  return root;
}

// Takes ownership, so the node must not be null and must no longer belong to another parent;
// Detach and Clone deliver such nodes.
TXsbDOMNode *TXsbDOMNode::Insert(std::unique_ptr<TXsbDOMNode> ANode) {
  ANode->FParent = this;
  return FChilds.AddNew(std::move(ANode));
}

int TXsbDOMNode::FindIndex() const {
  return FParent ? FParent->FChilds.IndexOf(this) : -1;
}

TXsbDOMNode *TXsbDOMNode::NextSibling() const {
  // The position is looked up again on every call; a loop over many siblings is better served by
  // Items with an index.
  int i = FindIndex();
  return (i >= 0 && i + 1 < FParent->Count()) ? FParent->Items(i + 1) : nullptr;
}

TXsbDOMNode *TXsbDOMNode::PrevSibling() const {
  int i = FindIndex();
  // The one test covers the first child as well as the -1 of a node without a parent.
  return i > 0 ? FParent->Items(i - 1) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The DOM

TXsbSimpleDOM::TXsbSimpleDOM() = default;

TXsbSimpleDOM::~TXsbSimpleDOM() = default;

std::unique_ptr<TXsbDOMNode> TXsbSimpleDOM::CreateRoot() {
  return std::make_unique<TXsbDOMNode>(nullptr);
}

// The id BeginTag stores with each attribute; here there are no ids, so it is -1 for any name.
int32_t TXsbSimpleDOM::GetAttributeId(std::string_view) {
  return -1;
}

void TXsbSimpleDOM::BeforeAddNode(std::string_view) {}

// The root is made on first use: a subclass's CreateRoot cannot be reached from the constructor.
TXsbDOMNode *TXsbSimpleDOM::Root() {
  if (!FRoot) {
    FRoot = CreateRoot();
    // This node only holds the document: the element read first becomes its child, and its own
    // name is not written by SaveToStream.
    FRoot->FQName = "__ROOT__";
  }
  return FRoot.get();
}

void TXsbSimpleDOM::Clear() {
  TXsbReadXML::Clear();
  // The stack points into the tree, so it is emptied before the nodes are freed. The root node
  // itself survives.
  FStack.clear();
  Root()->Clear();
}

int64_t TXsbSimpleDOM::LoadFromStream(TStream *AStream) {
  Clear();
  // BeginTag adds to the top of the stack, so the root must be there before reading starts, and
  // after Clear, which empties the stack.
  FStack.push_back(Root());
  // Empties the stack on return and also when the reader raises, so that no pointers into the tree
  // outlast the load.
  struct Pop {
    std::vector<TXsbDOMNode *> &s;
    ~Pop() { s.clear(); }
  } pop{FStack};
  return TXsbReadXML::LoadFromStream(AStream);
}

int64_t TXsbSimpleDOM::LoadFromStreamHtml(TStream *AStream) {
  Clear();
  // The same preparation as in LoadFromStream; only the reader's entry point differs.
  FStack.push_back(Root());
  struct Pop {
    std::vector<TXsbDOMNode *> &s;
    ~Pop() { s.clear(); }
  } pop{FStack};
  return TXsbReadXML::LoadFromStreamHtml(AStream);
}

void TXsbSimpleDOM::BeginTag() {
  // Names and values are copied once, into the node, from where they lie in the reader's buffer
  // (a value decoded first only when it holds a reference or white space to normalise).
  std::string_view name = QNameView();
  BeforeAddNode(name);
  // The node joins the tree at once, so the elements read before an error remain in it.
  TXsbDOMNode *n = FStack.back()->AddChild(name);
  if (HasText()) {
    n->FContent = Text();
    if (!FPreserveSpaces) {
      std::string_view kept = Trim(n->FContent);
      // The kept text is a view into FContent itself, so it is copied out before it replaces the
      // content.
      if (kept.size() != n->FContent.size()) n->FContent = std::string(kept);
    }
  }
  TXsbXMLAttributeList *attrs = Attributes();
  const int count = attrs->Count();
  if (count > 0) {
    n->FAttributes.Reserve(count);
    for (int i = 0; i < count; ++i) {
      const std::string_view name = attrs->NameView(i);
      // ValueView may decode into FValueScratch, which the next round reuses; the value has to be
      // stored in the attribute before that.
      TXsbDOMAttribute *added = n->FAttributes.Add(name, attrs->ValueView(i, FValueScratch), GetAttributeId(name));
      // White space left in a value (written as references) is folded as in HTML text. Nearly
      // every byte lies above '\r', the highest of the three: one test for those.
      for (char c : added->FValue)
        if (static_cast<unsigned char>(c) <= '\r' && (c == '\t' || c == '\r' || c == '\n')) {
          // Handles the whole value and may change the string being walked, so the loop must end
          // right after it.
          HtmlCheckText(added->FValue);
          break;
        }
    }
  }
  // From here on new elements become children of this one, until EndTag removes it from the stack.
  FStack.push_back(n);
}

void TXsbSimpleDOM::EndTag() {
  // A stray end tag never pops the root.
  if (FStack.size() > 1) FStack.pop_back();
}

int64_t TXsbSimpleDOM::LoadFromFile(const String &AFilename) {
  TFileStream f(AFilename, fmOpenRead | fmShareDenyWrite);
  return LoadFromStream(&f);
}

int64_t TXsbSimpleDOM::LoadFromFile(const std::string &AFilenameUTF8) {
  TFileStream f(AFilenameUTF8, fmOpenRead | fmShareDenyWrite);
  return LoadFromStream(&f);
}

void TXsbSimpleDOM::LoadFromString(std::string_view AStr) {
  Clear();
  TStringStream s{RawByteString(AStr)};
  LoadFromStream(&s);
}

// Loads the leading run of printable ASCII, carriage returns and line feeds, and returns its
// length. A null, a tab or a byte above 126 ends it: "<a/>" followed by a null loads 4 bytes and
// returns 4, even with a larger AMaxSize.
int TXsbSimpleDOM::LoadFromBuffer(const char *ABuf, int AMaxSize) {
  int n = 0;
  while (n < AMaxSize) {
    auto c = static_cast<unsigned char>(ABuf[n]);
    if (c != '\n' && c != '\r' && (c < 32 || c > 126)) break;
    ++n;
  }
  LoadFromString(std::string_view(ABuf, static_cast<size_t>(n)));
  return n;
}

bool TXsbSimpleDOM::Empty() {
  return Root()->Count() == 0;
}

void TXsbSimpleDOM::SaveToStream(TStream *AStream) {
  TXsbWriteXML w;
  w.SaveToStream(AStream);
  if (Empty()) return;
  // Depth-first with an explicit stack; a null entry closes the element below it.
  std::vector<TXsbDOMNode *> work{Root()->Items(0)};
  while (!work.empty()) {
    TXsbDOMNode *n = work.back();
    work.pop_back();
    if (!n) {
      w.EndTag();
      continue;
    }
    // Attributes and text are handed to the writer before the tag call they belong to.
    for (int i = 0; i < n->FAttributes.Count(); ++i) {
      const TXsbDOMAttribute *a = n->FAttributes.GetItems(i);
      w.AddAttribute(a->FName, a->FValue);
    }
    if (n->Count() == 0) {
      w.SetText(n->FContent);
      w.SimpleTag(n->FQName);
      continue;
    }
    w.BeginTag(n->FQName);
    work.push_back(nullptr);
    // Pushed in reverse so that they are popped in document order: for children b and c the stack
    // holds null, c, b, so b and c are written before the null closes the parent.
    for (int i = n->Count() - 1; i >= 0; --i) work.push_back(n->Items(i));
  }
}

void TXsbSimpleDOM::SaveToFile(const String &AFilename) {
  // An existing file is emptied when the stream is opened, before anything is written.
  TFileStream f(AFilename, fmCreate);
  SaveToStream(&f);
}

void TXsbSimpleDOM::SaveToFile(const std::string &AFilenameUTF8) {
  TFileStream f(AFilenameUTF8, fmCreate);
  SaveToStream(&f);
}

std::string TXsbSimpleDOM::SaveToString() {
  TMemoryStream m;
  SaveToStream(&m);
  // The length is given because the stream's memory has no terminating null; the copy is made
  // before m is destroyed.
  return std::string(reinterpret_cast<const char *>(m.Memory()), static_cast<size_t>(m.Size()));
}

}  // namespace kdn
