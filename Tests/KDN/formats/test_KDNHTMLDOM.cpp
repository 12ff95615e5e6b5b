// The HTML DOM: which element holds which text, implicit closing, void elements, element numbers,
// the character set of the bytes, comments and CSS in style comments, and deep nesting.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "formats/KDNHTMLDOM.h"
#include "foundation/KDNCSSParse.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

std::unique_ptr<TKDNHtmlDOM> Parse(const std::string &AHtml, TKdCSS *ACSS = nullptr) {
  auto dom = std::make_unique<TKDNHtmlDOM>(ACSS);
  TBytesStream s(TBytes(AHtml.begin(), AHtml.end()));
  dom->LoadFromStreamHtml(&s);
  return dom;
}

// name{content}(children) for elements, 'text' for text nodes; blank-only texts left out.
std::string Dump(const TXsbHtmlDOMNode *ANode) {
  std::string out;
  for (int i = 0; i < ANode->Count(); ++i) {
    const TXsbHtmlDOMNode *c = ANode->GetItems(i);
    std::string part;
    if (c->IsText()) {
      if (c->ContentIsWhitespaceOrCRLF()) continue;
      part = "'" + c->FContent + "'";
    } else {
      part = c->FQName;
      if (!c->ContentIsWhitespaceOrCRLF()) part += "{" + c->FContent + "}";
      if (c->Count()) {
        std::string inner = Dump(c);
        if (!inner.empty()) part += "(" + inner + ")";
      }
    }
    if (!out.empty()) out += " ";
    out += part;
  }
  return out;
}

std::string Tree(const std::string &AHtml) {
  return Dump(Parse(AHtml)->Root());
}

struct TreeCase {
  const char *Html;
  const char *Tree;
};

TEST(HtmlDOM, ElementsHoldTheTextTheyShould) {
  const TreeCase cases[] = {
      // Without a DOCTYPE a div closes an open paragraph; with one it nests.
      {"<p>one<div>two</div>", "p{one} div{two}"},
      {"<!DOCTYPE html><p>one<div>two</div>", "p{one}(div{two})"},
      // A cell's end tag closes the paragraph left open in it; the text after it is the row's.
      {"<table><tr><td><p>x</td>after</tr></table>", "table(tr(td(p{x}) 'after'))"},
      // A self-closing br inside a cell: the br holds the text after it, the cell stays open.
      {"<table><tr><td>a<br/>b</td></tr></table>", "table(tr(td{a}(br{b})))"},
      // An end tag of an element that is not open closes the innermost one.
      {"<div><b>x</i>y</div>", "div(b{x} 'y')"},
      // Names in capitals are the same elements.
      {"<P>x</P>", "p{x}"},
      // Void elements close at once; their end tags are ignored.
      {"<p>a<img src=x>b</img>c</p>", "p{a}(img{b} 'c')"},
      // The text after a comment is kept, in the open element.
      {"<p>a<!-- note -->b</p>", "p{a}('b')"},
      // A fragment without html or body.
      {"plain <b>bold</b> tail", "'plain ' b{bold} ' tail'"},
      // Text without any markup is one text node.
      {"just text", "'just text'"},
      // A "<" that starts no tag is text.
      {"<p>a < b and c</p>", "p{a &lt; b and c}"},
      // A "<" in a script does not swallow the script's end tag.
      {"<script>if (a<b) x();</script><p>after</p>", "script{if (a b) x();} p{after}"},
      // A self-closed element that is not void holds nothing; the text after it is its parent's.
      {"<div><a name=\"n\"/>text</div>", "div(a 'text')"},
      // A page cut off inside a tag keeps what came before.
      {"<p>kept</p><p class=", "p{kept}"},
  };
  for (const TreeCase &c : cases) EXPECT_EQ(Tree(c.Html), c.Tree) << c.Html;
}

TEST(HtmlDOM, TagIdsAttributesAndElementNumbers) {
  auto dom = Parse("<DIV Class=\"A b\" ID=main>x<span>1</span> <i>2</i><custom>3</custom></DIV>");
  TXsbHtmlDOMNode *div = dom->Root()->GetItems(0);
  EXPECT_EQ(div->FHtmlTag, kdtDIV);
  EXPECT_EQ(div->FQName, "div");
  // Attribute names keep their capitals and get their ids.
  ASSERT_EQ(div->FAttributes.Count(), 2);
  EXPECT_EQ(div->FAttributes.GetItems(0)->FName, "Class");
  EXPECT_EQ(div->FAttributes.GetItems(0)->FId, kdaClass);
  EXPECT_EQ(div->FAttributes.GetItems(1)->FId, kdaId);
  EXPECT_TRUE(div->HasClass("a"));
  EXPECT_TRUE(div->HasClass("b"));
  std::vector<int> numbers;
  std::vector<int> tags;
  for (int i = 0; i < div->Count(); ++i) {
    numbers.push_back(div->GetItems(i)->FIndex);
    tags.push_back(div->GetItems(i)->FHtmlTag);
  }
  EXPECT_EQ(numbers, (std::vector<int>{0, -1, 1, 2}));
  EXPECT_EQ(tags, (std::vector<int>{kdtSPAN, kdtTEXT, kdtI, KDNHtmlNoTag}));
  TXsbHtmlDOMNode *i = div->GetNthChild(1);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->FHtmlTag, kdtI);
  EXPECT_EQ(i->PrevSiblingNotText(), div->GetItems(0));
  EXPECT_EQ(i->FindParent(kdtDIV), div);
  EXPECT_EQ(i->FindParentWithClass("b"), div);
  EXPECT_EQ(i->FindParentWithId("main"), div);
  EXPECT_EQ(i->FindParentWithId("Main"), nullptr);
}

// An attribute written without a value is present, its value empty (a name alone is no address,
// class or id), wherever it stands among the others; a value given stays as given.
TEST(HtmlDOM, AttributesWithoutAValueArePresent) {
  const struct {
    const char *Html, *Tag;  // the last element of that name holds the attributes looked at
    const char *Attributes;  // name=value, in order
  } cases[] = {
      {"<input type=\"checkbox\" checked>", "input", "type=checkbox checked="},
      {"<input checked type=radio disabled/>", "input", "checked= type=radio disabled="},
      {"<select><option value=a>A<option SELECTED value=b>B</select>", "option", "SELECTED= value=b"},
      {"<table><tr><td nowrap>x<td class=c NOWRAP\n>y</table>", "td", "class=c NOWRAP="},
      {"<p title=\"\" hidden>x</p>", "p", "title= hidden="},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Html);
    auto dom = Parse(c.Html);
    const TXsbHtmlDOMNode *found = nullptr;
    auto walk = [&](auto &&ASelf, const TXsbHtmlDOMNode *ANode) -> void {
      if (!ANode->IsText() && ANode->FQName == c.Tag) found = ANode;
      for (int i = 0; i < ANode->Count(); ++i) ASelf(ASelf, ANode->GetItems(i));
    };
    walk(walk, dom->Root());
    ASSERT_NE(found, nullptr);
    std::string attributes;
    for (int i = 0; i < found->FAttributes.Count(); ++i) {
      const TXsbDOMAttribute *a = found->FAttributes.GetItems(i);
      attributes += (attributes.empty() ? "" : " ") + a->FName + "=" + a->FValue;
    }
    EXPECT_EQ(attributes, c.Attributes);
  }
}

struct CharsetCase {
  std::string Bytes;
  const char *Text;  // the paragraph's content, UTF-8
  const char *Charset;
};

TEST(HtmlDOM, BytesAreReadInThePagesCharacterSet) {
  const CharsetCase cases[] = {
      // Valid UTF-8 without a declaration is UTF-8 (what the clipboard hands over).
      {"<p>caf\xC3\xA9</p>", "caf\xC3\xA9", "utf-8"},
      {"<meta charset=\"utf-8\"><p>caf\xC3\xA9</p>", "caf\xC3\xA9", "utf-8"},
      // Other bytes are windows-1252: 0x80 is the euro sign, 0xE9 e with acute accent.
      {"<p>\x80 caf\xE9</p>", "\xE2\x82\xAC caf\xC3\xA9", "windows-1252"},
      // A declared Latin-1 page is read as windows-1252, as browsers do.
      {"<meta http-equiv=Content-Type content=\"text/html; charset=ISO-8859-1\"><p>\x93q\x94</p>",
       "\xE2\x80\x9Cq\xE2\x80\x9D", "iso-8859-1"},
      // A declared code page decodes through the runtime's code pages.
      {"<meta charset=windows-1251><p>\xC0</p>", "\xD0\x90", "windows-1251"},
      // The declaration counts for the whole page, also for text before it.
      {"<p>\xC3\xA9</p><meta charset=utf-8>", "\xC3\xA9", "utf-8"},
      // Byte-order marks decide before anything else.
      {"\xEF\xBB\xBF<meta charset=windows-1252><p>\xC3\xA9</p>", "\xC3\xA9", "utf-8"},
      {std::string("\xFF\xFE<\0p\0>\0\xE9\0<\0/\0p\0>\0", 18), "\xC3\xA9", "utf-16le"},
  };
  for (const CharsetCase &c : cases) {
    auto dom = Parse(c.Bytes);
    const TXsbHtmlDOMNode *p = nullptr;
    for (int i = 0; i < dom->Root()->Count(); ++i)
      if (dom->Root()->GetItems(i)->FHtmlTag == kdtP) p = dom->Root()->GetItems(i);
    ASSERT_NE(p, nullptr) << c.Bytes;
    EXPECT_EQ(p->FContent, c.Text) << c.Bytes;
    EXPECT_EQ(dom->Charset(), c.Charset) << c.Bytes;
  }
}

TEST(HtmlDOM, DoctypeAndCssInStyleComments) {
  TKdCSS css;
  auto dom = Parse(
      "<!DOCTYPE html PUBLIC \"x\"><!doctype other><html><head><style><!-- p.note { color: red } --></style>"
      "</head><body><p>x</p></body></html>",
      &css);
  EXPECT_EQ(dom->Doctype(), "DOCTYPE html PUBLIC \"x\"");
  TKdCSSSelector *sel = css.GetSelector(u"p.note");
  ASSERT_NE(sel, nullptr);
  ASSERT_NE(sel->FProps->Find(kdcpCOLOR), nullptr);
  EXPECT_EQ(sel->FProps->Find(kdcpCOLOR)->ValInt & 0xFFFFFF, 0xFF0000);
}

// Past the deepest level an element stands beside the innermost one, as browsers build it: the
// tree (and so every walk of it) stays within KDNHtmlMaxDepth levels whatever the nesting, and
// loses no element and no text; the end tags still close what they close.
TEST(HtmlDOM, DeepNestingIsBoundedAndLosesNothing) {
  const int depth = 100000;
  std::string html;
  html.reserve(depth * 26);
  for (int i = 0; i < depth; ++i) html += "<div>a<span>b<br/>";
  html += "deep";
  for (int i = 0; i < depth; ++i) html += "</span></div>";
  html += "<p>after</p>";
  auto dom = Parse(html);
  size_t deepest = 0;
  int elements = 0, a = 0, b = 0;
  std::vector<std::pair<const TXsbHtmlDOMNode *, size_t>> work{{dom->Root(), 0}};
  while (!work.empty()) {
    const auto [n, level] = work.back();
    work.pop_back();
    deepest = std::max(deepest, level);
    for (int i = 0; i < n->Count(); ++i) {
      const TXsbHtmlDOMNode *c = n->GetItems(i);
      if (c->IsText()) continue;
      ++elements;
      a += c->FQName == "div" && c->FContent == "a";
      b += c->FQName == "span" && c->FContent == "b";
      work.emplace_back(c, level + 1);
    }
  }
  EXPECT_LE(deepest, KDNHtmlMaxDepth);
  EXPECT_EQ(elements, 3 * depth + 1);
  EXPECT_EQ(a, depth);
  EXPECT_EQ(b, depth);
  // The paragraph after the closed nest stands at the top again.
  const TXsbHtmlDOMNode *last = dom->Root()->GetItems(dom->Root()->Count() - 1);
  EXPECT_EQ(last->FQName, "p");
  EXPECT_EQ(last->FContent, "after");
  // A self-closed element past the deepest level gives the text after it to the element around it.
  std::string closed;
  for (size_t i = 0; i < KDNHtmlMaxDepth + 5; ++i) closed += "<div>";
  closed += "<b/>tail";
  EXPECT_NE(Tree(closed).find("b 'tail'"), std::string::npos);
}

}  // namespace
}  // namespace kdn
