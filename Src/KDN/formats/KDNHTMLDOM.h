#pragma once
// An HTML page as a tree: the simple DOM run over the XML reader's HTML mode, with tag ids on every
// node, lower-cased element names, text nodes, void elements that close themselves, the implicit
// closing of paragraphs and headings, the page's character set, the DOCTYPE and the CSS written in
// comments inside style elements. Node text is UTF-8, whatever the page's encoding was.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "formats/KDNHTMLTypes.h"
#include "foundation/xsbKDNPSimpleDOM.h"
#include "model/KDNModelStore.h"
#include "rtl/Types.h"

namespace kdn {

class TKdCSS;
class TStream;

// The tag id of an element whose name is not in the tag list: it matches no TKDNHTagId.
constexpr uint8_t KDNHtmlNoTag = 0xFF;
// The deepest the tree goes, in levels below the root (as browsers bound it): an element opened at
// the deepest level holds nothing, what follows it up to its end tag stands beside it, so that
// neither the tree nor a walk of it grows with hostile nesting.
constexpr size_t KDNHtmlMaxDepth = 512;

class TXsbHtmlDOMNode;
// The attribute of ANode with the id AId, or null.
const TXsbDOMAttribute *FindHtmlAttr(const TXsbHtmlDOMNode *ANode, TKDNHAttributeId AId);

class TXsbHtmlDOMNode : public TXsbDOMNode {
 public:
  KDN_MODEL_STORED
  explicit TXsbHtmlDOMNode(TXsbDOMNode *AParent) : TXsbDOMNode(AParent) {}

  // Numbers the new node among the element children of AParent.
  std::unique_ptr<TXsbDOMNode> CreateNode(TXsbDOMNode *AParent) override;

  // A text node ("text", kdtTEXT, index -1) appended to this node.
  TXsbHtmlDOMNode *AddTextChild();
  bool IsText() const { return FHtmlTag == kdtTEXT; }
  bool IsTag(TKDNHTagId ATag) const { return FHtmlTag == ATag; }
  // The content holds only HTML white space and line ends (also when empty).
  bool ContentIsWhitespaceOrCRLF() const;
  // The nearest ancestor with the tag, nil when none.
  TXsbHtmlDOMNode *FindParent(TKDNHTagId ATag) const;
  // The nearest ancestor whose class list holds AClass (items lower-cased and trimmed).
  TXsbHtmlDOMNode *FindParentWithClass(std::string_view AClass) const;
  // The nearest ancestor whose id is AId (case-sensitive).
  TXsbHtmlDOMNode *FindParentWithId(std::string_view AId) const;
  // Whether the class attribute holds AClass as one of its blank-separated items (lower-cased).
  bool HasClass(std::string_view AClass) const;

  TXsbHtmlDOMNode *Parent() const { return static_cast<TXsbHtmlDOMNode *>(FParent); }
  TXsbHtmlDOMNode *GetItems(int AIndex) const { return static_cast<TXsbHtmlDOMNode *>(TXsbDOMNode::GetItems(AIndex)); }
  TXsbHtmlDOMNode *FirstChild() const { return Count() ? GetItems(0) : nullptr; }
  // Siblings through the node's own position in its parent (no search).
  TXsbHtmlDOMNode *NextSibling() const;
  TXsbHtmlDOMNode *PrevSibling() const;
  TXsbHtmlDOMNode *PrevSiblingNotText() const;
  // The child whose element number is AIndex; nil when none.
  TXsbHtmlDOMNode *GetNthChild(int AIndex) const;

  uint8_t FHtmlTag = KDNHtmlNoTag;  // a TKDNHTagId, kdtTEXT for text, KDNHtmlNoTag for unknown names
  int32_t FECount = 0;              // element children created so far
  int32_t FIndex = -1;              // number among the parent's element children; -1 for text
  int32_t FPos = -1;                // position in the parent's child list
  bool FFlatTable = false;          // a table the reader reads as a block (nested too deep)
};

class TKDNHtmlDOM : public TXsbSimpleDOM {
 public:
  // ACSS receives the CSS of comments inside style elements; not owned.
  explicit TKDNHtmlDOM(TKdCSS *ACSS);
  ~TKDNHtmlDOM() override;

  std::unique_ptr<TXsbDOMNode> CreateRoot() override;
  int32_t GetAttributeId(std::string_view AName) override;
  void BeforeAddNode(std::string_view AQName) override;
  // Decodes the page to UTF-8 (byte-order mark, declared character set, else UTF-8 when the bytes
  // are valid UTF-8, else windows-1252) and builds the tree. A tag cut off by the end of the data
  // ends the page; text without any tag is one text node.
  int64_t LoadFromStreamHtml(TStream *AStream) override;
  // The encoding of an XML declaration was taken into account before the walk.
  void Declaration() override {}
  void BeginTag() override;
  void EndTag() override;
  void Comment() override;

  // Appends the pending text to ANode as a text node.
  void CheckText(TXsbHtmlDOMNode *ANode);
  void DoSTYLE(StringView AText);

  TXsbHtmlDOMNode *Root() { return static_cast<TXsbHtmlDOMNode *>(TXsbSimpleDOM::Root()); }
  const std::string &Doctype() const { return FDoctype; }
  // The encoding the page was read in ("utf-8", "windows-1252", a declared name ...).
  const std::string &Charset() const { return FCharset; }

  TKdCSS *FCSS;  // not owned
  std::string FDoctype;
  std::string FCharset;

 private:
  TXsbHtmlDOMNode *Top() const { return static_cast<TXsbHtmlDOMNode *>(FStack.back()); }
  void AddText(std::string_view AText, TXsbHtmlDOMNode *ANode);
  void CloseOpenItem();
  void CloseOpenTerm();
  const char *FJustBegan = nullptr;  // the text position of the last start tag that stays open
  bool FJustBeganOverflow = false;   // that element was opened past the deepest level
  size_t FOverflow = 0;              // elements open past the deepest level
};

// The bytes of an HTML page as UTF-8, with the name of the encoding they were read in.
std::string KDNHtmlDecodeBytes(std::string_view ABytes, std::string &ACharset);

}  // namespace kdn
