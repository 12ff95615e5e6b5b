#include "formats/KDNHTMLDOM.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>

#include "foundation/KDNCSSParse.h"
#include "foundation/KDNHTMLUtils.h"
#include "foundation/xsbKDNPXML.h"
#include "rtl/CodePages.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

constexpr const char *kUnexpectedEof = "Unexpected end of file in XML";

inline char LowerChar(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

inline bool IsAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Case-insensitive: AText at APos starts with ALower (lower case).
bool StartsWithIC(std::string_view AText, size_t APos, std::string_view ALower) {
  if (AText.size() - APos < ALower.size()) return false;
  for (size_t i = 0; i < ALower.size(); ++i)
    if (LowerChar(AText[APos + i]) != ALower[i]) return false;
  return true;
}

// The first case-insensitive occurrence of ALower at or after AFrom, npos when none.
size_t FindIC(std::string_view AText, size_t AFrom, std::string_view ALower) {
  // Every marker searched for starts with '<'.
  while (AFrom < AText.size()) {
    size_t p = AText.find('<', AFrom);
    if (p == std::string_view::npos) return p;
    if (StartsWithIC(AText, p, ALower)) return p;
    AFrom = p + 1;
  }
  return std::string_view::npos;
}

// The character set a meta element declares (its charset attribute or the charset= of its
// content), lower-cased; empty when no meta element declares one.
std::string DeclaredCharset(std::string_view AText) {
  size_t p = 0;
  while ((p = FindIC(AText, p, "<meta")) != std::string_view::npos) {
    size_t gt = AText.find('>', p);
    std::string_view tag = AText.substr(p, gt == std::string_view::npos ? std::string_view::npos : gt - p);
    for (size_t c = 0; c + 7 <= tag.size(); ++c) {
      if (!StartsWithIC(tag, c, "charset")) continue;
      size_t v = c + 7;
      while (v < tag.size() && IsSpace(tag[v])) ++v;
      if (v >= tag.size() || tag[v] != '=') continue;
      ++v;
      while (v < tag.size() && (IsSpace(tag[v]) || tag[v] == '"' || tag[v] == '\'')) ++v;
      size_t e = v;
      while (e < tag.size() && (IsAlpha(tag[e]) || (tag[e] >= '0' && tag[e] <= '9') || tag[e] == '-' || tag[e] == '_' ||
                                tag[e] == ':' || tag[e] == '.'))
        ++e;
      if (e > v) {
        std::string name(tag.substr(v, e - v));
        for (char &ch : name) ch = LowerChar(ch);
        return name;
      }
    }
    if (gt == std::string_view::npos) break;
    p = gt;
  }
  return std::string();
}

// The encoding an XML declaration at the start names, lower-cased; empty when none.
std::string XmlDeclaredEncoding(std::string_view AText) {
  if (AText.substr(0, 5) != "<?xml") return std::string();
  size_t close = AText.find("?>");
  std::string_view decl = AText.substr(0, close);
  size_t enc = decl.find("encoding");
  if (enc == std::string_view::npos) return std::string();
  size_t q = decl.find_first_of("\"'", enc);
  if (q == std::string_view::npos) return std::string();
  size_t q2 = decl.find(decl[q], q + 1);
  if (q2 == std::string_view::npos) return std::string();
  std::string name(decl.substr(q + 1, q2 - q - 1));
  for (char &c : name) c = LowerChar(c);
  return name;
}

// HTML's own tokenizing rules where the XML reader's differ: a '<' that starts no tag is text (so
// "a < b" keeps its words), and the content of a script element is no markup (a "<" in it must not
// swallow its end tag). Comments are copied as they are.
std::string PrepareMarkup(std::string_view AText) {
  std::string out;
  out.reserve(AText.size() + AText.size() / 64);
  size_t i = 0;
  const size_t n = AText.size();
  while (i < n) {
    size_t lt = AText.find('<', i);
    if (lt == std::string_view::npos) {
      out.append(AText.substr(i));
      break;
    }
    out.append(AText.substr(i, lt - i));
    i = lt;
    if (i + 1 >= n) {
      out.append("&lt;");
      ++i;
      continue;
    }
    char next = AText[i + 1];
    if (StartsWithIC(AText, i, "<!--")) {
      size_t close = AText.find("-->", i + 4);
      size_t end = close == std::string_view::npos ? n : close + 3;
      out.append(AText.substr(i, end - i));
      i = end;
      continue;
    }
    if (StartsWithIC(AText, i, "<script") && (i + 7 >= n || IsSpace(AText[i + 7]) || AText[i + 7] == '>')) {
      size_t gt = AText.find('>', i);
      if (gt == std::string_view::npos) {
        out.append(AText.substr(i));
        break;
      }
      out.append(AText.substr(i, gt + 1 - i));
      size_t close = gt + 1;
      while ((close = FindIC(AText, close, "</script")) != std::string_view::npos) {
        size_t after = close + 8;
        if (after >= n || IsSpace(AText[after]) || AText[after] == '>') break;
        ++close;
      }
      size_t end = close == std::string_view::npos ? n : close;
      for (size_t k = gt + 1; k < end; ++k) out.push_back(AText[k] == '<' ? ' ' : AText[k]);
      i = end;
      continue;
    }
    if (IsAlpha(next) || next == '/' || next == '!' || next == '?') {
      out.push_back('<');
      ++i;
      continue;
    }
    out.append("&lt;");
    ++i;
  }
  return out;
}

const TKDNHTagSet &VoidElements() {
  static const TKDNHTagSet set{kdtAREA, kdtBASE,  kdtBASEFONT, kdtBR,   kdtCOL,  kdtFRAME, kdtHR,
                               kdtIMG,  kdtINPUT, kdtISINDEX,  kdtLINK, kdtMETA, kdtPARAM};
  return set;
}

bool IsVoid(uint8_t ATag) {
  return ATag < KDNHTagCount && VoidElements().Contains(static_cast<TKDNHTagId>(ATag));
}

// The blocks that a div, table or cell closes when they start (or end) inside one.
bool IsParaOrHeading(uint8_t ATag) {
  return ATag == kdtP || (ATag >= kdtH1 && ATag <= kdtH6);
}

bool ClosesParagraph(uint8_t ATag) {
  return ATag == kdtDIV || ATag == kdtTABLE || ATag == kdtTD || ATag == kdtTH || ATag == kdtTR;
}

bool IsList(uint8_t ATag) {
  return ATag == kdtOL || ATag == kdtUL || ATag == kdtDIR;
}

// Tag names lower-cased (ASCII letters only, as the tag list compares them) to their ids; looked
// up up to three times an element, so by the UTF-8 name as it stands, without a new string.
uint8_t TagIdOf(std::string_view AName) {
  constexpr size_t kLongest = 16;
  struct THash {
    using is_transparent = void;
    size_t operator()(std::string_view AText) const { return std::hash<std::string_view>()(AText); }
  };
  static const std::unordered_map<std::string, uint8_t, THash, std::equal_to<>> ids = [] {
    std::unordered_map<std::string, uint8_t, THash, std::equal_to<>> map;
    for (size_t i = 0; i < KDNHTagCount; ++i) {
      std::string name;
      for (Char c : KDNHTagNames[i]) name += LowerChar(static_cast<char>(c));
      map.emplace(name, static_cast<uint8_t>(i));  // a name listed twice keeps its first id
    }
    return map;
  }();
  if (AName.empty() || AName.size() > kLongest) return KDNHtmlNoTag;
  char lower[kLongest];
  for (size_t i = 0; i < AName.size(); ++i) lower[i] = LowerChar(AName[i]);
  const auto found = ids.find(std::string_view(lower, AName.size()));
  return found == ids.end() ? KDNHtmlNoTag : found->second;
}

}  // namespace

namespace {

// The prepared page handed to the markup reader as it is (it takes its own copy to work in).
class TTextStream : public TStream {
 public:
  explicit TTextStream(std::string_view AText) : FText(AText) {}
  Int64 Read(void *ABuffer, Int64 ACount) override {
    const size_t n = std::min(static_cast<size_t>(std::max<Int64>(0, ACount)), FText.size() - FPos);
    if (n) std::memcpy(ABuffer, FText.data() + FPos, n);
    FPos += n;
    return static_cast<Int64>(n);
  }
  Int64 Write(const void *, Int64) override { return 0; }
  Int64 Seek(Int64 AOffset, TSeekOrigin AOrigin) override {
    const Int64 base = AOrigin == soBeginning ? 0 : AOrigin == soCurrent ? static_cast<Int64>(FPos) : Size();
    FPos = static_cast<size_t>(std::clamp<Int64>(base + AOffset, 0, Size()));
    return static_cast<Int64>(FPos);
  }
  Int64 Size() override { return static_cast<Int64>(FText.size()); }
  void SetSize(Int64) override {}

 private:
  std::string_view FText;
  size_t FPos = 0;
};

// The page as UTF-8: ABytes themselves when they are UTF-8 already (a big page is not copied once
// more), else the decoded text, kept in AHolder.
std::string_view DecodeBytesView(std::string_view ABytes, std::string &ACharset, std::string &AHolder) {
  if (ABytes.substr(0, 3) == "\xEF\xBB\xBF") {
    ACharset = "utf-8";
    ABytes.remove_prefix(3);
    return IsValidUTF8(ABytes) ? ABytes : AHolder = StringToUTF8(UTF8ToString(ABytes));
  }
  if (ABytes.substr(0, 2) == "\xFF\xFE") {
    ACharset = "utf-16le";
    return AHolder = StringToUTF8(AnsiToString(ABytes.substr(2), CP_UTF16LE));
  }
  if (ABytes.substr(0, 2) == "\xFE\xFF") {
    ACharset = "utf-16be";
    return AHolder = StringToUTF8(AnsiToString(ABytes.substr(2), 1201));
  }
  std::string declared = DeclaredCharset(ABytes);
  if (declared.empty()) declared = XmlDeclaredEncoding(ABytes);
  uint32_t cp = declared.empty() ? 0 : XsbEncodingToCodePage(declared);
  // Pages that say Latin-1 or ASCII are written in windows-1252, as browsers read them; a page
  // cannot declare UTF-16 from inside its own 8-bit bytes.
  if (cp == CP_LATIN1 || cp == 20127) cp = 1252;
  if (cp == CP_UTF16LE || cp == 1201) cp = 0;
  if (cp == CP_UTF8) {
    ACharset = declared;
    return IsValidUTF8(ABytes) ? ABytes : AHolder = StringToUTF8(UTF8ToString(ABytes));
  }
  if (cp != 0 && IsCodePageSupported(cp)) {
    ACharset = declared;
    return AHolder = StringToUTF8(AnsiToString(ABytes, cp));
  }
  if (IsValidUTF8(ABytes)) {
    ACharset = "utf-8";
    return ABytes;
  }
  ACharset = "windows-1252";
  return AHolder = StringToUTF8(AnsiToString(ABytes, 1252));
}

}  // namespace

std::string KDNHtmlDecodeBytes(std::string_view ABytes, std::string &ACharset) {
  std::string holder;
  return std::string(DecodeBytesView(ABytes, ACharset, holder));
}

// ---------------------------------------------------------------------------------------------
// Nodes

std::unique_ptr<TXsbDOMNode> TXsbHtmlDOMNode::CreateNode(TXsbDOMNode *AParent) {
  auto n = std::make_unique<TXsbHtmlDOMNode>(AParent);
  if (auto *p = dynamic_cast<TXsbHtmlDOMNode *>(AParent)) {
    n->FIndex = p->FECount++;
    n->FPos = p->Count();
  }
  return n;
}

TXsbHtmlDOMNode *TXsbHtmlDOMNode::AddTextChild() {
  auto n = std::make_unique<TXsbHtmlDOMNode>(this);
  n->FQName = "text";
  n->FHtmlTag = kdtTEXT;
  n->FPos = Count();
  return static_cast<TXsbHtmlDOMNode *>(Insert(std::move(n)));
}

bool TXsbHtmlDOMNode::ContentIsWhitespaceOrCRLF() const {
  for (char c : FContent)
    if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f')) {
      // U+200B is white space too.
      if (static_cast<unsigned char>(c) >= 0x80) return HtmlIsOnlyWhitespaceOrCRLF(UTF8ToString(FContent));
      return false;
    }
  return true;
}

TXsbHtmlDOMNode *TXsbHtmlDOMNode::FindParent(TKDNHTagId ATag) const {
  for (TXsbHtmlDOMNode *p = Parent(); p; p = p->Parent())
    if (p->FHtmlTag == ATag) return p;
  return nullptr;
}

bool TXsbHtmlDOMNode::HasClass(std::string_view AClass) const {
  const TXsbDOMAttribute *a = nullptr;
  for (int i = 0; i < FAttributes.Count(); ++i)
    if (FAttributes.GetItems(i)->FId == kdaClass) {
      a = FAttributes.GetItems(i);
      break;
    }
  if (!a) return false;
  std::string_view v = a->FValue;
  while (!v.empty()) {
    size_t blank = v.find(' ');
    std::string_view item = TrimView(v.substr(0, blank));
    if (item.size() == AClass.size()) {
      bool same = true;
      for (size_t i = 0; i < item.size() && same; ++i) same = LowerChar(item[i]) == AClass[i];
      if (same) return true;
    }
    if (blank == std::string_view::npos) break;
    v.remove_prefix(blank + 1);
  }
  return false;
}

TXsbHtmlDOMNode *TXsbHtmlDOMNode::FindParentWithClass(std::string_view AClass) const {
  for (TXsbHtmlDOMNode *p = Parent(); p; p = p->Parent())
    if (p->HasClass(AClass)) return p;
  return nullptr;
}

TXsbHtmlDOMNode *TXsbHtmlDOMNode::FindParentWithId(std::string_view AId) const {
  for (TXsbHtmlDOMNode *p = Parent(); p; p = p->Parent())
    for (int i = 0; i < p->FAttributes.Count(); ++i) {
      const TXsbDOMAttribute *a = p->FAttributes.GetItems(i);
      if (a->FId == kdaId && a->FValue == AId) return p;
    }
  return nullptr;
}

TXsbHtmlDOMNode *TXsbHtmlDOMNode::NextSibling() const {
  TXsbHtmlDOMNode *p = Parent();
  return p && FPos >= 0 && FPos + 1 < p->Count() ? p->GetItems(FPos + 1) : nullptr;
}

TXsbHtmlDOMNode *TXsbHtmlDOMNode::PrevSibling() const {
  TXsbHtmlDOMNode *p = Parent();
  return p && FPos > 0 && FPos <= p->Count() ? p->GetItems(FPos - 1) : nullptr;
}

TXsbHtmlDOMNode *TXsbHtmlDOMNode::PrevSiblingNotText() const {
  for (TXsbHtmlDOMNode *s = PrevSibling(); s; s = s->PrevSibling())
    if (!s->IsText()) return s;
  return nullptr;
}

TXsbHtmlDOMNode *TXsbHtmlDOMNode::GetNthChild(int AIndex) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItems(i)->FIndex == AIndex && !GetItems(i)->IsText()) return GetItems(i);
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The DOM

TKDNHtmlDOM::TKDNHtmlDOM(TKdCSS *ACSS) : FCSS(ACSS) {
  SetPreserveSpaces(true);
  SetHtmlRawMode(true);
  SetDecodeEntities(false);
  // The bytes are brought to UTF-8 before the walk.
  SetDecodeUTF8(true);
}

TKDNHtmlDOM::~TKDNHtmlDOM() = default;

std::unique_ptr<TXsbDOMNode> TKDNHtmlDOM::CreateRoot() {
  return std::make_unique<TXsbHtmlDOMNode>(nullptr);
}

int32_t TKDNHtmlDOM::GetAttributeId(std::string_view AName) {
  if (AName.empty() || AName.size() > 16) return -1;
  String w(AName.begin(), AName.end());
  return G_KDNHHTMLAttributes().IndexOf(w);
}

void TKDNHtmlDOM::BeforeAddNode(std::string_view AQName) {
  // Past the deepest level, the elements open are no element of the tree's stack to close.
  if (FStack.size() <= 1 || FOverflow > 0) return;
  const uint8_t tag = TagIdOf(AQName);
  if (tag == kdtLI) {
    CloseOpenItem();
    return;
  }
  if (tag == kdtDT || tag == kdtDD) {
    CloseOpenTerm();
    return;
  }
  if (!FDoctype.empty()) return;
  if (ClosesParagraph(tag) && IsParaOrHeading(Top()->FHtmlTag)) FStack.pop_back();
}

// A list item's end tag may be left out: the next item or the end of its list closes it, with the
// paragraph left open in it. An item of a list nested in the item stays open.
void TKDNHtmlDOM::CloseOpenItem() {
  if (FOverflow > 0) return;
  if (FStack.size() > 3 && IsParaOrHeading(Top()->FHtmlTag) &&
      static_cast<TXsbHtmlDOMNode *>(FStack[FStack.size() - 2])->FHtmlTag == kdtLI)
    FStack.pop_back();
  if (FStack.size() > 2 && Top()->FHtmlTag == kdtLI) FStack.pop_back();
}

// A term's or definition's end tag may be left out too: the next term or definition, or the end of
// the list, closes it (else each would stand inside the one before, ever further in).
void TKDNHtmlDOM::CloseOpenTerm() {
  if (FOverflow > 0) return;
  auto isTerm = [](uint8_t ATag) { return ATag == kdtDT || ATag == kdtDD; };
  if (FStack.size() > 3 && IsParaOrHeading(Top()->FHtmlTag) &&
      isTerm(static_cast<TXsbHtmlDOMNode *>(FStack[FStack.size() - 2])->FHtmlTag))
    FStack.pop_back();
  if (FStack.size() > 2 && isTerm(Top()->FHtmlTag)) FStack.pop_back();
}

int64_t TKDNHtmlDOM::LoadFromStreamHtml(TStream *AStream) {
  FDoctype.clear();
  FJustBegan = nullptr;
  FJustBeganOverflow = false;
  FOverflow = 0;
  Int64 size = std::max<Int64>(0, AStream->Size() - AStream->Position());
  std::string bytes(static_cast<size_t>(size), '\0');
  Int64 got = 0;
  while (got < size) {
    Int64 n = AStream->Read(bytes.data() + got, size - got);
    if (n <= 0) break;
    got += n;
  }
  bytes.resize(static_cast<size_t>(got));
  std::string text;
  {
    std::string decoded;
    text = PrepareMarkup(DecodeBytesView(bytes, FCharset, decoded));
  }
  std::string().swap(bytes);
  if (text.find('<') == std::string::npos || text.size() < 3) {
    // No markup at all: the text is the page.
    Clear();
    if (!text.empty()) AddText(text, Root());
    return got;
  }
  // Text before the first tag is kept through the rule that keeps the text after a comment.
  size_t first = text.find('<');
  if (first > 0 && !HtmlIsOnlyWhitespaceOrCRLF(UTF8ToString(std::string_view(text).substr(0, first))))
    text.insert(0, "<!---->");
  TTextStream stream(text);
  try {
    TXsbSimpleDOM::LoadFromStreamHtml(&stream);
  } catch (const Exception &e) {
    // A page cut off inside a tag keeps what came before the cut.
    if (std::strcmp(e.what(), kUnexpectedEof) != 0) throw;
  }
  return got;
}

void TKDNHtmlDOM::BeginTag() {
  // Element names are compared in lower case; attribute names keep their case.
  TXsbXMLString name{FHasNamespace ? FNamespace.pStart : FTag.pStart, FTag.pEnd};
  MakeLowercase(name);
  const uint8_t tag = TagIdOf(QNameView());
  TXsbSimpleDOM::BeginTag();
  TXsbHtmlDOMNode *node = Top();
  node->FHtmlTag = tag;
  FJustBegan = nullptr;
  FJustBeganOverflow = false;
  if (IsVoid(tag)) {
    FStack.pop_back();
  } else {
    FJustBegan = FText.pStart;
    // An element opened at the deepest level stands beside the one before it, as its end tag
    // will count: the tree (and every walk of it) stays within KDNHtmlMaxDepth levels.
    if (FStack.size() > KDNHtmlMaxDepth) {
      FStack.pop_back();
      ++FOverflow;
      FJustBeganOverflow = true;
    }
  }
  FHasText = false;
}

void TKDNHtmlDOM::EndTag() {
  // The reader reports a self-closed start tag by an end tag right after it, before it captures
  // any further text.
  const bool selfClosing = FJustBegan && FJustBegan == FText.pStart;
  const bool overflowed = FJustBeganOverflow;
  FJustBegan = nullptr;
  FJustBeganOverflow = false;
  if (FStack.size() <= 1) return;
  if (FOverflow > 0) {
    TXsbHtmlDOMNode *top = Top();
    TXsbXMLString endName{FHasNamespace ? FNamespace.pStart : FTag.pStart, FTag.pEnd};
    MakeLowercase(endName);
    if (IsVoid(TagIdOf(QNameView()))) {
      CheckText(top);
      return;
    }
    // An end tag past the deepest level closes the innermost element opened there.
    --FOverflow;
    if (selfClosing && overflowed && top->Count() > 0) {
      TXsbHtmlDOMNode *node = top->GetItems(top->Count() - 1);
      if (!node->FContent.empty()) {
        std::string content;
        content.swap(node->FContent);
        AddText(content, top);
      }
      return;
    }
    CheckText(top);
    return;
  }
  if (selfClosing) {
    // "<a name=x/>text": the text after a closed element belongs to its parent.
    TXsbHtmlDOMNode *node = Top();
    FStack.pop_back();
    if (!node->FContent.empty()) {
      std::string content;
      content.swap(node->FContent);
      AddText(content, Top());
    }
    return;
  }
  TXsbXMLString name{FHasNamespace ? FNamespace.pStart : FTag.pStart, FTag.pEnd};
  MakeLowercase(name);
  const uint8_t tag = TagIdOf(QNameView());
  if (IsVoid(tag)) {
    CheckText(Top());
    return;
  }
  if (IsList(tag)) CloseOpenItem();
  if (tag == kdtDL) CloseOpenTerm();
  if (ClosesParagraph(tag) && IsParaOrHeading(Top()->FHtmlTag) && FStack.size() > 2) FStack.pop_back();
  // A stray end tag never closes the body or the page: what follows it would be no part of the
  // body the reader walks, and the rest of the page would be lost.
  const uint8_t top = Top()->FHtmlTag;
  if ((top == kdtBODY || top == kdtHTML) && tag != top) {
    CheckText(Top());
    return;
  }
  if (FStack.size() > 1) FStack.pop_back();
  CheckText(Top());
}

void TKDNHtmlDOM::Comment() {
  FJustBegan = nullptr;
  std::string_view text = TrimView(FComment.View());
  if (FDoctype.empty() && text.size() >= 7 && StartsWithIC(text, 0, "doctype")) FDoctype.assign(text);
  if (FStack.size() > 1 && Top()->FHtmlTag == kdtSTYLE) DoSTYLE(UTF8ToString(text));
  // The text after a comment is the page's text like any other: it goes to the open element.
  const char *end = DataEnd();
  const char *p = FComment.pEnd;
  if (!p || !end) return;
  const char *gt = static_cast<const char *>(std::memchr(p, '>', static_cast<size_t>(end - p)));
  if (!gt) return;
  const char *s = gt + 1;
  const char *lt = static_cast<const char *>(std::memchr(s, '<', static_cast<size_t>(end - s)));
  const char *e = lt ? lt : end;
  if (e > s && !FStack.empty()) AddText(std::string_view(s, static_cast<size_t>(e - s)), Top());
}

void TKDNHtmlDOM::AddText(std::string_view AText, TXsbHtmlDOMNode *ANode) {
  TXsbHtmlDOMNode *t = ANode->AddTextChild();
  t->FContent.assign(AText);
}

void TKDNHtmlDOM::CheckText(TXsbHtmlDOMNode *ANode) {
  if (!HasText()) return;
  AddText(RawText(), ANode);
  FHasText = false;
}

void TKDNHtmlDOM::DoSTYLE(StringView AText) {
  if (!FCSS) return;
  TKdCSSParser parser(FCSS);
  parser.Parse(AText);
}

const TXsbDOMAttribute *FindHtmlAttr(const TXsbHtmlDOMNode *ANode, TKDNHAttributeId AId) {
  const TXsbDOMAttributes &a = ANode->FAttributes;
  for (int i = 0; i < a.Count(); ++i)
    if (a.GetItems(i)->FId == AId) return a.GetItems(i);
  return nullptr;
}

}  // namespace kdn
