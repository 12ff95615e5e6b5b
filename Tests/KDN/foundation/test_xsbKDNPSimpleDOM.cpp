/*
 * Checks a small XML tree: text is loaded into nodes, searched, edited, copied and written out
 * again. Loading hangs the top-level elements under Root(), a holder that is not written itself,
 * so most tests start from Root()->Items(0). Saving gives the declaration and then the first
 * top-level element. Pointers from Items, Find and AddChild are borrowed from the tree, whereas
 * Clone and Detach hand a unique_ptr to the caller. Some tests use nodes and attribute lists on
 * their own, without a document.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "foundation/xsbKDNPSimpleDOM.h"
#include "foundation/xsbKDNPUtils.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"

using namespace kdn;

namespace {

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r";

// Cuts the declaration off by its length and does not compare it; the empty document in
// OnlyTheFirstTopLevelElementIsSaved checks its exact text. substr throws std::out_of_range if the
// saved text is shorter than the declaration.
std::string Body(TXsbSimpleDOM &dom) {
  return dom.SaveToString().substr(kDecl.size());
}

}  // namespace

TEST(SimpleDom, LoadsATreeAndSavesItBack) {
  TXsbSimpleDOM dom;
  dom.LoadFromString("<a x='1'><b>t</b><c/></a>");
  TXsbDOMNode *a = dom.Root()->Items(0);
  EXPECT_EQ(dom.Root()->QName(), "__ROOT__");
  EXPECT_EQ(a->QName(), "a");
  EXPECT_EQ(a->Attributes().FindValue("x"), "1");
  ASSERT_EQ(a->Count(), 2);
  EXPECT_EQ(a->Items(0)->QName(), "b");
  EXPECT_EQ(a->Items(0)->Content(), "t");
  EXPECT_EQ(a->Items(1)->Content(), "");
  EXPECT_EQ(a->Items(0)->Parent(), a);
  // The saved layout is fixed: a blank after each attribute, a lone '\r' after a start tag that
  // has children and after each element, and the short form for an element with neither content
  // nor children.
  EXPECT_EQ(Body(dom), "<a x=\"1\" >\r<b>t</b>\r<c/>\r</a>\r");
}

TEST(SimpleDom, EntitiesAreDecodedInTheTreeAndEscapedOnSave) {
  TXsbSimpleDOM dom;
  dom.LoadFromString("<a v=\"A &amp; B\">A &amp; B &#x263A;</a>");
  TXsbDOMNode *a = dom.Root()->Items(0);
  // U+263A is held as its three UTF-8 bytes and is saved as those bytes, not turned back into a
  // reference; the '&' is escaped again.
  EXPECT_EQ(a->Content(), "A & B \xE2\x98\xBA");
  EXPECT_EQ(a->Attributes().FindValue("v"), "A & B");
  EXPECT_EQ(Body(dom), "<a v=\"A &amp; B\" >A &amp; B \xE2\x98\xBA</a>\r");
}

TEST(SimpleDom, ContentAndAttributeCleanup) {
  TXsbSimpleDOM dom;
  // In v the references deliver a real tab and two CR LF pairs; the tree drops the tab and folds
  // the run of line ends into one blank, giving "xy z". In w the reader has already made blanks of
  // them, and blanks are not folded, so both line ends remain visible.
  dom.LoadFromString("<a v=\"x&#9;y&#13;&#10;&#13;&#10;z\" w=\"x\ty\r\n\r\nz\">  padded  </a>");
  TXsbDOMNode *a = dom.Root()->Items(0);
  EXPECT_EQ(a->Attributes().FindValue("v"), "xy z");
  // Literal white space of a value already reaches the DOM as blanks, one per line end.
  EXPECT_EQ(a->Attributes().FindValue("w"), "x y  z");
  EXPECT_EQ(a->Content(), "padded");
  TXsbSimpleDOM keep;
  // Set before loading; with the default setting the same content came back trimmed above.
  keep.SetPreserveSpaces(true);
  keep.LoadFromString("<a>  padded  </a>");
  EXPECT_EQ(keep.Root()->Items(0)->Content(), "  padded  ");
}

TEST(SimpleDom, OnlyTheFirstTopLevelElementIsSaved) {
  TXsbSimpleDOM dom;
  dom.LoadFromString("<a/><b/>");
  EXPECT_EQ(dom.Root()->Count(), 2);
  EXPECT_EQ(Body(dom), "<a/>\r");
  TXsbSimpleDOM empty;
  EXPECT_TRUE(empty.Empty());
  // A document without elements still saves its declaration.
  EXPECT_EQ(empty.SaveToString(), kDecl);
}

TEST(SimpleDom, WhatIsSavedReadsBackTheSame) {
  // Odd names must not turn into other constructs when written.
  for (const char *xml : {"<r><:![CDATA[x]><u/></r>", "<r>< ![CDATA[x/>< ?y/>< !--z/></r>", "<r a=\"&#1;\">\x01</r>"}) {
    TXsbSimpleDOM dom;
    dom.LoadFromString(xml);
    std::string first = dom.SaveToString();
    TXsbSimpleDOM again;
    again.LoadFromString(first);
    // Compares two saves with each other, not with the input. The first load may normalise the
    // spelling, but what it then writes has to load and save unchanged.
    EXPECT_EQ(again.SaveToString(), first) << xml;
  }
}

TEST(SimpleDom, StrayEndTagsDoNotBreakTheTree) {
  TXsbSimpleDOM dom;
  // With no element open, an end tag must not climb above the root; the element that follows still
  // has to land directly under it.
  dom.LoadFromString("</x></y><a><b/></a>");
  ASSERT_EQ(dom.Root()->Count(), 1);
  EXPECT_EQ(dom.Root()->Items(0)->QName(), "a");
}

TEST(SimpleDom, FindFollowsFirstMatchesFindAllEveryMatch) {
  TXsbSimpleDOM dom;
  dom.LoadFromString("<r><a><x/></a><a><b>1</b></a><a><b>2</b><b>3</b></a></r>");
  TXsbDOMNode *r = dom.Root()->Items(0);
  // Find takes the first "a" and does not go back to try the later ones. That first "a" holds just
  // "x", so the result is null although FindAll collects three matches in document order.
  EXPECT_EQ(r->Find("a/b"), nullptr);
  TXsbDOMNodeList all = r->FindAll("a/b");
  ASSERT_EQ(all.Count(), 3);
  EXPECT_EQ(all.Items(0)->Content(), "1");
  EXPECT_EQ(all.Items(2)->Content(), "3");
  EXPECT_NE(r->Find("a/x"), nullptr);
  EXPECT_EQ(r->GetContent("a/x"), "");
  EXPECT_EQ(dom.Root()->GetContent("r/a/x"), "");
  // The message names the part of the path still unresolved: "a" was found, so "b/c" remains.
  EXPECT_EQ(test::ThrownMessage([&] { r->Find("a/b/c", true); }), "XML error: Can not find expected node \"b/c\"");
  EXPECT_EQ(test::ThrownMessage([&] { r->Find("q", true); }), "XML error: Can not find expected node \"q\"");
  TXsbDOMNode *n = nullptr;
  EXPECT_TRUE(r->Find("a", n));
  EXPECT_EQ(n, r->Items(0));
  EXPECT_FALSE(r->Find("zz", n));
  EXPECT_EQ(n, nullptr);
  // This form returns the position in the name list of the name that matched: "zz" is absent and
  // "a" has index 1. When no name matches it returns -1 and sets n to null.
  EXPECT_EQ(r->Find({"zz", "a"}, false, n), 1);
  EXPECT_EQ(n, r->Items(0));
  EXPECT_EQ(r->Find({"zz", "yy"}, false, n), -1);
  EXPECT_EQ(n, nullptr);
  EXPECT_EQ(test::ThrownMessage([&] { r->Find({"zz"}, true, n); }), "Can not find expected node");
}

TEST(SimpleDom, SiblingsIndexesAndAttributeLookup) {
  TXsbSimpleDOM dom;
  dom.LoadFromString("<r><a id=\"1\"/><a id=\"2\"/><a/></r>");
  TXsbDOMNode *r = dom.Root()->Items(0);
  EXPECT_EQ(r->Items(1)->FindIndex(), 1);
  EXPECT_EQ(r->Items(0)->PrevSibling(), nullptr);
  EXPECT_EQ(r->Items(0)->NextSibling(), r->Items(1));
  EXPECT_EQ(r->Items(2)->NextSibling(), nullptr);
  EXPECT_EQ(r->FindIndex(), 0);
  // The root has no parent to be counted in, hence -1.
  EXPECT_EQ(dom.Root()->FindIndex(), -1);
  EXPECT_EQ(r->FindChildWithAttrValue("id", "2"), r->Items(1));
  // A missing attribute reads as "", so searching for "" finds the child that has no id.
  EXPECT_EQ(r->FindChildWithAttrValue("id", ""), r->Items(2));
  EXPECT_EQ(r->FindChildWithAttrValue("id", "3"), nullptr);
}

TEST(SimpleDom, EditingChildren) {
  TXsbDOMNode root;
  TXsbDOMNode *a = root.AddChild("a", "text");
  root.AddChild("n", 1.5);
  // A boolean child is written as "true", while boolean attributes and SetAsBoolean write "1".
  root.AddChild("t", true);
  root.AddChild("a");
  EXPECT_EQ(a->Content(), "text");
  EXPECT_EQ(root.Items(1)->Content(), "1.5");
  EXPECT_EQ(root.Items(2)->Content(), "true");
  // CheckChild returns the first child of that name and appends one if there is none, so the call
  // for "new" raises the count from 4 to 5.
  EXPECT_EQ(root.CheckChild("a"), a);
  TXsbDOMNode *added = root.CheckChild("new");
  EXPECT_EQ(root.Count(), 5);
  EXPECT_EQ(added->QName(), "new");
  EXPECT_EQ(added->Parent(), &root);
  // Takes out both "a" children and leaves n, t and new. The pointer a refers to a removed node
  // from here on.
  EXPECT_EQ(root.DeleteChildAll("a"), 2);
  EXPECT_EQ(root.Count(), 3);
  // Names in the list that match no child are passed over; "x" is absent, so "n" goes.
  EXPECT_TRUE(root.DeleteChildFirst({"x", "n"}));
  EXPECT_FALSE(root.DeleteChildFirst("n"));
  // Ownership moves to d and the parent link is cleared, which is why index and sibling lookups
  // give -1 and null.
  std::unique_ptr<TXsbDOMNode> d = root.Detach(0);
  EXPECT_EQ(d->QName(), "t");
  EXPECT_EQ(d->Parent(), nullptr);
  EXPECT_EQ(d->FindIndex(), -1);
  EXPECT_EQ(d->NextSibling(), nullptr);
  // Insert takes ownership back and appends here. The node stays reachable through the returned
  // pointer, since d is empty after the move.
  TXsbDOMNode *back = root.Insert(std::move(d));
  EXPECT_EQ(back->Parent(), &root);
  EXPECT_EQ(root.Items(root.Count() - 1), back);
  root.Delete(0);
  EXPECT_EQ(root.Count(), 1);
  EXPECT_THROW(root.Delete(5), Exception);
}

TEST(SimpleDom, CloneIsDeepAndParentsPointIntoTheCopy) {
  TXsbSimpleDOM dom;
  dom.LoadFromString("<r><a k=\"v\">x<b>y</b></a></r>");
  TXsbDOMNode *a = dom.Root()->Items(0)->Items(0);
  std::unique_ptr<TXsbDOMNode> c = a->Clone();
  // The copy reports the same parent as its source although the caller owns it; below the top,
  // parent links point into the copy.
  EXPECT_EQ(c->Parent(), a->Parent());
  EXPECT_EQ(c->QName(), "a");
  EXPECT_EQ(c->Content(), "x");
  EXPECT_EQ(c->Attributes().FindValue("k"), "v");
  ASSERT_EQ(c->Count(), 1);
  EXPECT_EQ(c->Items(0)->Parent(), c.get());
  EXPECT_EQ(c->Items(0)->Content(), "y");
  // Changes the source after copying; shared children or attributes would show up in c.
  a->Items(0)->SetContent("changed");
  a->Attributes().Update("k", "w");
  EXPECT_EQ(c->Items(0)->Content(), "y");
  EXPECT_EQ(c->Attributes().FindValue("k"), "v");
}

TEST(SimpleDom, TypedContent) {
  TXsbDOMNode n;
  // Each text is read three ways, and text that does not fit gives 0 or false. "1.25" is 0 as an
  // integer, not cut to 1; "12" is not a true boolean; "$10" is hexadecimal 16 as an integer but 0
  // as a float.
  struct {
    const char *content;
    int32_t i;
    double f;
    bool b;
  } cases[] = {
      {"12", 12, 12, false},  {"1", 1, 1, true},        {"0", 0, 0, false},   {"true", 0, 0, true},
      {"false", 0, 0, false}, {"1.25", 0, 1.25, false}, {"abc", 0, 0, false}, {"$10", 16, 0, false},
  };
  for (const auto &c : cases) {
    n.SetContent(c.content);
    EXPECT_EQ(n.AsInteger(), c.i) << c.content;
    EXPECT_DOUBLE_EQ(n.AsFloat(), c.f) << c.content;
    EXPECT_EQ(n.AsBoolean(), c.b) << c.content;
  }
  // What the setters write, the getters read back.
  n.SetAsBoolean(true);
  EXPECT_EQ(n.Content(), "1");
  EXPECT_TRUE(n.AsBoolean());
  n.SetAsBoolean(false);
  EXPECT_FALSE(n.AsBoolean());
  n.SetAsInteger(-7);
  EXPECT_EQ(n.AsInteger(), -7);
  n.SetAsFloat(0.5);
  EXPECT_EQ(n.Content(), "0.5");
  TDateTime d = 0;
  ASSERT_TRUE(XmlTryStrToDateTime("2021-03-04T05:06:07Z", d));
  n.SetAsDateTime(d);
  EXPECT_EQ(n.Content(), "2021-03-04T05:06:07Z");
  // The tolerance is in days: 1e-9 of a day is under 0.1 ms.
  EXPECT_NEAR(n.AsDateTime(), d, 1e-9);
}

TEST(SimpleDomAttributes, LookupsAndDefaults) {
  TXsbDOMAttributes a;
  a.Add("s", "text");
  a.Add("i", 42);
  a.Add("b", true);
  a.Add("f", 2.5);
  a.Add("x", "not a number");
  a.Add("t", "T");
  // Add does not look for duplicates: the second "s" is stored as the seventh entry, and lookups
  // return the first.
  a.Add("s", "second");
  EXPECT_EQ(a.Count(), 7);
  EXPECT_EQ(a.FindValue("s"), "text");
  EXPECT_EQ(a.FindValue("b"), "1");
  EXPECT_EQ(a.FindValue("f"), "2.5");
  EXPECT_EQ(a.FindValue("missing"), "");
  EXPECT_EQ(a.FindDef("missing", "d"), "d");
  EXPECT_EQ(a.FindValueInt("i"), 42);
  EXPECT_EQ(a.FindValueInt("x"), 0);
  // The default stands in for a missing attribute, not for an unreadable value, which gives 0.
  EXPECT_EQ(a.FindValueIntDef("x", 5), 0);
  EXPECT_EQ(a.FindValueIntDef("missing", 5), 5);
  EXPECT_DOUBLE_EQ(a.FindValueFloat("f"), 2.5);
  EXPECT_DOUBLE_EQ(a.FindValueFloatDef("missing", 9), 9);
  EXPECT_TRUE(a.FindValueBool("b"));
  // FindValueBool refuses "T", but FindValueBoolDef accepts it. Unlike the integer form, the
  // boolean one also returns the default for a value it cannot read, as with "x" below.
  EXPECT_FALSE(a.FindValueBool("t"));
  EXPECT_TRUE(a.FindValueBoolDef("t", false));
  EXPECT_TRUE(a.FindValueBoolDef("x", true));
  EXPECT_FALSE(a.FindValueBoolDef("missing", false));
  // Update changes an existing entry in place and appends a new one when the name is missing.
  EXPECT_EQ(a.Update("i", 7)->Value(), "7");
  TXsbDOMAttribute *added = a.Update("new", "v");
  EXPECT_EQ(added, a.GetItems(a.Count() - 1));
  EXPECT_EQ(a.Find("i")->AsInteger(), 7);
  EXPECT_EQ(a.Add("z", "v", 3)->Id(), 3);
  EXPECT_EQ(a.Find("s")->Id(), -1);
}

TEST(SimpleDomAttributes, TextFormsAndCopies) {
  TXsbDOMAttributes a;
  // Bare, double-quoted and single-quoted values are accepted. "=x" has no name, and "d= e" does
  // not give d the value e, so three attributes remain.
  a.Assign("  a=1 b=\"two\" c='3' =x d= e  ");
  ASSERT_EQ(a.Count(), 3);
  EXPECT_EQ(a.AsText(), "a=\"1\" b=\"two\" c=\"3\" ");
  a.Find("a")->SetId(9);
  std::unique_ptr<TXsbDOMAttributes> c = a.Clone();
  EXPECT_EQ(c->AsText(), a.AsText());
  // Clone copies names and values but not the Id, which falls back to -1.
  EXPECT_EQ(c->Find("a")->Id(), -1);
  TXsbDOMAttributes b;
  b.Add("old", "x");
  b.Assign(a);
  EXPECT_EQ(b.AsText(), a.AsText());
  TXsbDOMAttributes classes;
  classes.Add("class", "MsoNormal heading");
  // The value is treated as blank-separated words, and one of them with the prefix in front must
  // equal the last argument: "p." + "heading" is "p.heading". A missing attribute matches nothing,
  // not even "".
  EXPECT_TRUE(classes.EqualValue("class", "p.", "p.heading"));
  EXPECT_TRUE(classes.EqualValue("class", "", "MsoNormal"));
  EXPECT_FALSE(classes.EqualValue("class", "p.", "heading"));
  EXPECT_FALSE(classes.EqualValue("missing", "", ""));
  TXsbDOMAttribute pic("data", "TWFu");
  EXPECT_EQ(pic.AsBase64(), "Man");
}

TEST(SimpleDom, NodeAttributesAndChecks) {
  TXsbDOMNode n;
  n.AddAttribute("s", "v");
  n.AddAttribute("i", 3);
  n.AddAttribute("b", false);
  n.AddAttribute("d", 0.25);
  EXPECT_EQ(n.Attributes().AsText(), "s=\"v\" i=\"3\" b=\"0\" d=\"0.25\" ");
  // CheckAttribute leaves an existing value alone; the given value is used when the attribute has
  // to be added.
  EXPECT_EQ(n.CheckAttribute("s", "x")->Value(), "v");
  EXPECT_EQ(n.CheckAttribute("new", "x")->Value(), "x");
  EXPECT_EQ(n.Attributes().Count(), 5);
}

TEST(SimpleDom, LoadFromBufferStopsAtTheFirstNonTextByte) {
  TXsbSimpleDOM dom;
  // '\0' is appended as a single char, because inside a literal it would end the string early. The
  // text before it is 8 bytes of markup plus CR LF, hence the result 10.
  std::string buf = std::string("<a>x</a>\r\n") + '\0' + "<b/>";
  EXPECT_EQ(dom.LoadFromBuffer(buf.data(), static_cast<int>(buf.size())), 10);
  ASSERT_EQ(dom.Root()->Count(), 1);
  EXPECT_EQ(dom.Root()->Items(0)->QName(), "a");
  // The 3 bytes hold just the start tag. The count stays 1, so a new load replaces the old tree.
  EXPECT_EQ(dom.LoadFromBuffer(buf.data(), 3), 3);
  EXPECT_EQ(dom.Root()->Count(), 1);
}

TEST(SimpleDom, HtmlModeAndSubclassHooks) {
  struct TNode : TXsbDOMNode {
    using TXsbDOMNode::TXsbDOMNode;
    // Overriding the factory makes the children of a TNode TNodes as well; the dynamic_cast below
    // checks this on a nested node.
    std::unique_ptr<TXsbDOMNode> CreateNode(TXsbDOMNode *AParent) override { return std::make_unique<TNode>(AParent); }
  };
  struct TDom : TXsbSimpleDOM {
    std::vector<std::string> seen;
    std::unique_ptr<TXsbDOMNode> CreateRoot() override { return std::make_unique<TNode>(nullptr); }
    int32_t GetAttributeId(std::string_view AName) override { return AName == "href" ? 7 : -1; }
    // Called for each element in document order, including br, which has no end tag.
    void BeforeAddNode(std::string_view AQName) override { seen.emplace_back(AQName); }
  } dom;
  TStringStream s(std::string("<p><a href=x.html>link</a> tail<br></p>"));
  dom.LoadFromStreamHtml(&s);
  EXPECT_EQ(dom.seen, (std::vector<std::string>{"p", "a", "br"}));
  TXsbDOMNode *a = dom.Root()->Items(0)->Items(0);
  EXPECT_NE(dynamic_cast<TNode *>(a), nullptr);
  EXPECT_EQ(a->Attributes().Find("href")->Id(), 7);
  // " tail" follows the end tag of the link and must not be added to its content.
  EXPECT_EQ(a->Content(), "link");
}

// At this depth one call frame per level would risk exhausting the stack in loading, cloning,
// saving or destroying. The inner block makes both trees go away inside the test.
TEST(SimpleDom, DeepNestingIsHandledWithoutRecursion) {
  const int depth = 200000;
  std::string xml;
  for (int i = 0; i < depth; ++i) xml += "<d>";
  xml += "x";
  for (int i = 0; i < depth; ++i) xml += "</d>";
  {
    TXsbSimpleDOM dom;
    dom.LoadFromString(xml);
    std::unique_ptr<TXsbDOMNode> copy = dom.Root()->Items(0)->Clone();
    std::string saved = dom.SaveToString();
    // Each level takes 9 bytes: 3 for the start tag, 4 for the end tag and two '\r'. The innermost
    // has its "x" in place of the first '\r'.
    EXPECT_EQ(saved.size(), kDecl.size() + static_cast<size_t>(depth) * 9);
  }
}
