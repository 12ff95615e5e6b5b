// The schema runtime without generated classes: registry, reader loop, kept elements, lists.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/xsbKDNCommon.h"
#include "rtl/Streams.h"

using namespace kdn;

namespace {

// A node that takes every element as a child and records what it was given.
class TNode : public TXSBBase {
 public:
  explicit TNode(TXSBDocBase *AOwner, std::string AName = "") : TXSBBase(AOwner), Name(std::move(AName)) {}
  // The returned object receives the content of the element, and null leaves the whole subtree
  // out. Each child sits in its own heap block, so the returned pointer stays good when the vector
  // grows.
  TXSBBase *HandleElement(TXsbReadXML *AReader) override {
    std::string name = AReader->QName();
    if (name == "skip") return nullptr;
    Children.push_back(std::make_unique<TNode>(FOwner, name));
    return Children.back().get();
  }
  // Writes each pair as name=value; in document order, so one string comparison checks names,
  // values and order.
  void AssignAttributes(TXsbXMLAttributeList *AAttributes) override {
    for (int i = 0; i < AAttributes->Count(); ++i)
      Attrs += AAttributes->GetAttributes(i) + "=" + AAttributes->GetValues(i) + ";";
  }
  void BeforeTag(TXsbReadXML *) override { ++Befores; }
  void AfterTag() override { ++Afters; }

  std::string Name, Attrs;
  int Befores = 0, Afters = 0;
  std::vector<std::unique_ptr<TNode>> Children;
};

// The stream lives only for this call, so the document has to be read completely before
// LoadFromStream returns.
void Load(TXSBReader &AReader, const std::string &AXml) {
  TBytesStream s(TBytes(AXml.begin(), AXml.end()));
  AReader.LoadFromStream(&s);
}

}  // namespace

TEST(XsbRuntime, CoreRegistryKeys) {
  struct Case {
    const char *key;
    int def;
    int expected;
  } cases[] = {
      {"sttfFalse", -1, 3},   {"STTFFALSE", -1, 3},          {"sttfMaybe", -1, -1},    {"steaBullseye", -1, 6},
      {"stlsNothing", -1, 2}, {"stftgradientradial", -1, 2}, {"stw10wSquare", -1, -1}, {"", 7, 7},
  };
  // Names match without regard to case, and an unknown or empty name gives back the caller's
  // default.
  for (const Case &c : cases) EXPECT_EQ(StrToEnumDef(c.key, c.def), c.expected) << c.key;
  // Without a default an unknown name gives 0, so a caller that must notice a miss should pass a
  // default of its own.
  EXPECT_EQ(StrToEnum("sttfMaybe"), 0);
  // The count is only a lower bound, which leaves room for more names, but the first key is fixed.
  EXPECT_GE(G_XSB_Enums().Count(), 33);
  EXPECT_EQ(G_XSB_Enums().Keys(0), "stimAuto");
}

TEST(XsbRuntime, RegistryGrowsAndFindsTheFirstOfEqualKeys) {
  TXsbEnumRegistry r;
  for (int i = 0; i < 1000; ++i) r.AddObject("key" + std::to_string(i), i);
  // A repeated key is stored as another entry and does not overwrite the first, so the count
  // becomes 1001 while a search still stops at index 5.
  r.AddObject("KEY5", 99);
  EXPECT_EQ(r.Count(), 1001);
  int32_t v = -1;
  // Steps of 37 sample 28 keys and end exactly on 999, the last one added in the loop.
  for (int i = 0; i < 1000; i += 37) {
    ASSERT_TRUE(r.Find("Key" + std::to_string(i), v));
    EXPECT_EQ(v, i);
  }
  EXPECT_EQ(r.IndexOf("key5"), 5);
  EXPECT_EQ(r.IndexOf("key1000"), -1);
  EXPECT_FALSE(r.Find("", v));
}

TEST(XsbRuntime, AssignedAndAvailable) {
  TNode n(nullptr);
  EXPECT_FALSE(n.Assigned());
  EXPECT_FALSE(n.Available());
  // Having something assigned is not enough to be available: that also takes xaRead, which is
  // added below.
  n.FAssigneds = TXsbAssigneds{xaAttributes};
  EXPECT_TRUE(n.Assigned());
  EXPECT_FALSE(n.Available());
  n.FAssigneds.Include(xaRead);
  EXPECT_TRUE(n.Available());
}

TEST(XsbRuntime, CoreReaderKeepsPrefixesAndRestoresParents) {
  TXsbPErrors errors;
  TNode root(nullptr);
  TXSBReader reader(&errors, &root);
  // After the skipped subtree closes, d must arrive at the node for w:a again, which shows that
  // the parent is restored even when an element had no handler.
  Load(reader, "<w:a w:x=\"1\" y=\"&amp;\"><w:b/><skip><w:c/></skip><d/></w:a>");
  EXPECT_TRUE(errors.NoDuplicates());
  ASSERT_EQ(root.Children.size(), 1u);
  TNode &a = *root.Children[0];
  EXPECT_EQ(a.Name, "w:a");
  EXPECT_EQ(a.Attrs, "w:x=1;y=&;");
  ASSERT_EQ(a.Children.size(), 2u);  // the subtree of "skip" is not offered to anyone
  EXPECT_EQ(a.Children[0]->Name, "w:b");
  EXPECT_EQ(a.Children[1]->Name, "d");
  EXPECT_EQ(a.Afters, 3);  // after b, skip and d
  EXPECT_EQ(root.Afters, 1);
  EXPECT_EQ(a.Befores, 0);  // the core loop does not call BeforeTag
  EXPECT_EQ(reader.Depth(), 0);
  EXPECT_EQ(reader.Current(), &root);
}

TEST(XsbRuntime, WordprocessingReaderDropsPrefixesAndCallsBeforeTag) {
  TXsbPErrors errors;
  TNode root(nullptr);
  TXSBReader reader(&errors, &root, xrmWordprocessing);
  // In this mode the prefix is cut from element and attribute names alike, so w:a arrives as "a"
  // and w:x as "x".
  Load(reader, "<w:a w:x=\"1\"><w:b/></w:a>");
  TNode &a = *root.Children[0];
  EXPECT_EQ(a.Name, "a");
  EXPECT_EQ(a.Attrs, "x=1;");
  EXPECT_EQ(a.Children[0]->Name, "b");
  // BeforeTag goes to the parent that is about to receive the element: root is told about a, and a
  // about b.
  EXPECT_EQ(root.Befores, 1);
  EXPECT_EQ(a.Befores, 1);
}

TEST(XsbRuntime, KeptElementsWriteBackTheirAttributesAndText) {
  TXSBAnyElements kept;
  TXSBAnyElement *e = kept.Add("x:one", "a<b");
  TXsbXMLAttributeList attrs;
  attrs.Add("p", "1");
  attrs.Add("q", "\"");
  e->AssignAttributes(&attrs);
  kept.Add("x:two", "");
  TBytesStream out;
  TXsbWriteXML w;
  // The output must be set before anything is written.
  w.SaveToStream(&out);
  kept.Write(&w);
  std::string s(out.Bytes().begin(), out.Bytes().end());
  // The first line of output is dropped before comparing. An element with attributes has a space
  // before its closing bracket, one without text closes itself, and each ends with a bare carriage
  // return.
  EXPECT_EQ(s.substr(s.find('\r') + 1), "<x:one p=\"1\" q=\"&quot;\" >a&lt;b</x:one>\r<x:two/>\r");
}

TEST(XsbRuntime, ObjectListMakesItemsWithItsOwner) {
  TXSBDocBase doc;
  TXSBBaseObjectList list(&doc,
                          [](TXSBDocBase *o) -> TXSBBase * { return std::make_unique<TNode>(o, "item").release(); });
  list.AddItem();
  list.AddItem();
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetItems(1)->FOwner, &doc);
  // Items count by being in the list, although neither node has anything assigned itself.
  // FAssigned is read after CheckAssigned, here and after Clear.
  EXPECT_EQ(list.CheckAssigned(), 2);
  EXPECT_TRUE(list.FAssigned);
  EXPECT_THROW(list.GetItems(2), EListError);
  list.Clear();
  EXPECT_EQ(list.CheckAssigned(), 0);
  EXPECT_FALSE(list.FAssigned);
  TXSBBaseObjectList plain(&doc);
  // Without a maker function the list cannot build an item itself, though AddObject still works,
  // as the next test shows.
  EXPECT_THROW(plain.AddItem(), Exception);
}

// A list keeps its first item in itself and more in a block that grows: items keep their order
// through growing, deleting at either end or inside, and clearing, and each is freed once (the
// address sanitizer checks that).
TEST(XsbRuntime, ObjectListKeepsItsOrderAsItGrowsAndShrinks) {
  TXSBDocBase doc;
  TXSBBaseObjectList list(&doc);
  // The list is captured by reference, so each call spells out its present order.
  auto names = [&list] {
    std::string s;
    for (const auto &item : list) s += static_cast<TNode *>(item.get())->Name;
    return s;
  };
  for (char c : std::string("abcdefghij")) list.AddObject(std::make_unique<TNode>(&doc, std::string(1, c)));
  EXPECT_EQ(list.Count(), 10);
  EXPECT_EQ(names(), "abcdefghij");
  // Each index refers to the list as the previous call left it: Delete(0) takes a, Delete(8) takes
  // j, now the last of nine, and Delete(3) takes e.
  list.Delete(0);
  list.Delete(8);
  list.Delete(3);
  EXPECT_EQ(names(), "bcdfghi");
  EXPECT_EQ(static_cast<TNode *>(list.GetItems(3))->Name, "f");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(names(), "");
  // Back to the first item kept in the list itself, then one more.
  list.AddObject(std::make_unique<TNode>(&doc, "x"));
  list.Delete(0);
  list.AddObject(std::make_unique<TNode>(&doc, "y"));
  list.AddObject(std::make_unique<TNode>(&doc, "z"));
  EXPECT_EQ(names(), "yz");
}

TEST(XsbRuntime, RelationshipIdsComeFromTheEvent) {
  TXSBDocBase doc;
  TNode n(&doc);
  EXPECT_EQ(doc.GetRId(&n), "");
  // Without a handler the id is empty; with one, the document passes the object on and returns the
  // answer.
  doc.SetOnRId([&](TXSBBase *o) { return o == &n ? std::string("rId7") : std::string(); });
  EXPECT_EQ(doc.GetRId(&n), "rId7");
}

TEST(XsbRuntime, HexDigits) {
  struct Case {
    const char *text;
    bool ok;
    int32_t value;
  } cases[] = {{"00A1B2C3", true, 0x00A1B2C3}, {"ff", true, 255}, {"FFFFFFF0", true, -16}, {"", false, 0},
               {"123456789", false, 0},        {"-1", false, 0},  {"$10", false, 0},       {"1g", false, 0}};
  for (const Case &c : cases) {
    int32_t v = 0;
    // Only one to eight hex digits are accepted, with no sign or prefix. Eight digits fill all 32
    // bits, so FFFFFFF0 reads as -16.
    EXPECT_EQ(XsbTryHexToInt(c.text, v), c.ok) << c.text;
    // After a failure only the returned flag is checked, so nothing is promised about v.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}
