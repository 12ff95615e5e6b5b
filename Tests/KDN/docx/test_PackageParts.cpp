/*
 * Loads and saves the OPC relationship and content type documents in memory and compares the
 * resulting fields, error messages and XML text with literals. Input goes through Mem and
 * LoadFromStream into lists hanging off the document; output comes back through Save and is
 * trimmed by Body before comparison. Reader complaints are collected by an error event on the
 * document's sink. The enum lookups behind TargetMode are checked as well, against a registry that
 * is filled once a part object exists.
 */
#include <gtest/gtest.h>

#include <string>

#include "DocxTestSupport.h"
#include "foundation/xsbKDNCommon.h"
#include "rtl/Streams.h"
#include "schema/opc/xsbKDNOPCParts.h"

using namespace kdn;
using kdn::test::ExpectMessage;
using kdn::test::Mem;
using kdn::test::ReadAll;

namespace {

// Copies the bytes out with their explicit length, so the result outlives the local stream and
// does not depend on a terminating zero.
template <typename Doc>
std::string Save(Doc &doc) {
  TMemoryStream m;
  doc.SaveToStream(&m);
  return std::string(reinterpret_cast<const char *>(m.Memory()), static_cast<size_t>(m.Size()));
}

// The text with the writer's line ends and the declaration taken out.
std::string Body(std::string s) {
  // A text without a declaration keeps its start; otherwise everything up to and including the two
  // characters "?>" goes.
  size_t p = s.find("?>");
  if (p != std::string::npos) s.erase(0, p + 2);
  std::string r;
  // Only line ends are dropped. Spaces stay, so expected strings must carry the blank the writer
  // leaves before "/>" after attributes.
  for (char c : s)
    if (c != '\r' && c != '\n') r += c;
  return r;
}

}  // namespace

TEST(PackageParts, RelationshipsRead) {
  TXSBDocOPC doc;
  std::string errors;
  // Messages are joined in the order they are reported, so one string comparison checks their
  // text, number and sequence.
  doc.FSink.SetErrorEvent([&](TXsbPErrors *e) { errors += e->LastErrorText() + ";"; });
  auto in =
      Mem("<?xml version=\"1.0\"?>\n"
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
          "<Relationship Id=\"rId1\" Type=\"t/a\" Target=\"a.xml\"/>\n"
          "<Relationship Id=\"rId2\" Type=\"t/b\" Target=\"http://x/?a=1&amp;b=2\" TargetMode=\"EXTERNAL\"/>\n"
          "<Relationship Id=\"rId3\" Type=\"t/c\" Target=\"c.xml\" TargetMode=\"Internal\"><Inner "
          "Id=\"x\"/></Relationship>\n"
          "<Relationship Id=\"rId4\" Type=\"t/d\" Target=\"d.xml\" TargetMode=\"sideways\">text</Relationship>\n"
          "<Foo/>\n"
          "</Relationships>");
  doc.LoadFromStream(in.get());
  const auto &list = *doc.GetRelationships()->FRelationshipXsbList;
  // Has to be an ASSERT: the loop below indexes four items, and a shorter list must stop the test
  // here.
  ASSERT_EQ(list.Count(), 4);
  // An absent TargetMode stays distinct from a given one. "EXTERNAL" shows that case is ignored,
  // and the unknown word "sideways" ends as sttmExternal without a report.
  struct Expect {
    const char *id, *type, *target;
    uint8_t mode;
  } expect[] = {{"rId1", "t/a", "a.xml", xsbopc::TargetModeNotGiven},
                {"rId2", "t/b", "http://x/?a=1&b=2", xsbopc::sttmExternal},
                {"rId3", "t/c", "c.xml", xsbopc::sttmInternal},
                {"rId4", "t/d", "d.xml", xsbopc::sttmExternal}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(list[i]->FId, expect[i].id);
    EXPECT_EQ(list[i]->FType, expect[i].type);
    EXPECT_EQ(list[i]->FTarget, expect[i].target);
    EXPECT_EQ(list[i]->FTargetMode, expect[i].mode) << i;
  }
  EXPECT_EQ(list[3]->FContent, "text");
  // A child inside a relationship is taken in silently, its attributes too; an unknown sibling
  // is reported.
  EXPECT_EQ(errors, "Row 0: Unknown Element \"Foo\";");
  EXPECT_EQ(doc.FRoot->FRootAttributes.Count(), 1);
  // The document's single-relationship slot stays unused when the relationships come inside a
  // Relationships root.
  EXPECT_FALSE(doc.GetRelationship()->Available());
}

// Swapping letters keeps the sum: "Id" is 73 + 100 and "dI" is 100 + 73, both 173. A reader that
// told names apart by such a sum would take these for the real ones.
TEST(PackageParts, NamesMatchExactlyNotByTheirByteSum) {
  // Each spoiled name has the same sum of character codes as the one it imitates.
  TXSBDocOPC doc;
  std::string errors;
  doc.FSink.SetErrorEvent([&](TXsbPErrors *e) { errors += e->LastErrorText() + ";"; });
  auto in =
      Mem("<Relationships>"
          "<Relationship dI=\"rId1\" Tpye=\"t\" Traget=\"a.xml\"/>"
          "<Relationshpi Id=\"rId2\"/>"
          "</Relationships>");
  doc.LoadFromStream(in.get());
  const auto &list = *doc.GetRelationships()->FRelationshipXsbList;
  // Misspelled attributes do not cost the element its place: it is added with empty fields. The
  // misspelled element adds nothing.
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0]->FId, "");
  EXPECT_EQ(list[0]->FType, "");
  EXPECT_EQ(list[0]->FTarget, "");
  EXPECT_EQ(errors,
            "Row 0: Unknown Attribute \"dI\";Row 0: Unknown Attribute \"Tpye\";Row 0: Unknown Attribute \"Traget\";"
            "Row 0: Unknown Element \"Relationshpi\";");

  TXSBDocContentType ct;
  // Two roots in one input cover both levels: a misspelled root around a correct child, then a
  // correct root around a misspelled child. Neither may add a default.
  auto in2 = Mem("<Tpyes><Default Extension=\"xml\"/></Tpyes><Types><Dfeault Extension=\"x\"/></Types>");
  ct.LoadFromStream(in2.get());
  EXPECT_EQ(ct.GetTypes()->FDefaultXsbList->Count(), 0);
}

TEST(PackageParts, ALoneTopLevelRelationship) {
  TXSBDocOPC doc;
  auto in = Mem("<Relationship Id=\"rId9\" Target=\"x.xml\">note</Relationship>");
  doc.LoadFromStream(in.get());
  // A Relationship at the top level fills the document's own single object and leaves the list
  // empty.
  EXPECT_EQ(doc.GetRelationships()->FRelationshipXsbList->Count(), 0);
  EXPECT_TRUE(doc.GetRelationship()->Available());
  EXPECT_EQ(doc.GetRelationship()->FId, "rId9");
  EXPECT_EQ(doc.GetRelationship()->FContent, "note");
}

TEST(PackageParts, RelationshipsWritten) {
  TXSBDocOPC doc;
  doc.FRoot->FRootAttributes.AddNameValue("xmlns", "ns");
  auto &list = *doc.GetRelationships()->FRelationshipXsbList;
  // Add hands back a pointer to the new item, which is filled in place and not deleted here. This
  // first one keeps its initial FTargetMode, so no TargetMode attribute is written for it.
  xsbopc::TCT_Relationship *a = list.Add();
  a->FId = "rId1";
  a->FType = "t/a";
  a->FTarget = "a.xml";
  xsbopc::TCT_Relationship *b = list.Add();
  b->FId = "rId2";
  b->FType = "t/b";
  b->FTarget = "http://x/?a=1&b=\"2\"";
  b->FTargetMode = xsbopc::sttmExternal;
  std::string out = Save(doc);
  EXPECT_EQ(out.substr(0, 5), "<?xml");
  // Attribute order is part of the expectation: TargetMode, Target, Type, Id, whatever order the
  // fields were set in. In the value, & becomes &amp; and quotes become &quot;.
  EXPECT_EQ(
      Body(out),
      "<Relationships xmlns=\"ns\" >"
      "<Relationship Target=\"a.xml\" Type=\"t/a\" Id=\"rId1\" />"
      "<Relationship TargetMode=\"External\" Target=\"http://x/?a=1&amp;b=&quot;2&quot;\" Type=\"t/b\" Id=\"rId2\" />"
      "</Relationships>");
  // What is written reads back the same.
  TXSBDocOPC back;
  // The whole output is read back, declaration included, not the trimmed form.
  auto in = Mem(out);
  back.LoadFromStream(in.get());
  ASSERT_EQ(back.GetRelationships()->FRelationshipXsbList->Count(), 2);
  EXPECT_EQ((*back.GetRelationships()->FRelationshipXsbList)[1]->FTarget, "http://x/?a=1&b=\"2\"");
  EXPECT_EQ((*back.GetRelationships()->FRelationshipXsbList)[1]->FTargetMode, xsbopc::sttmExternal);
}

TEST(PackageParts, ContentTypesWrittenDefaultsFirst) {
  TXSBDocContentType doc;
  auto in =
      Mem("<Types xmlns=\"ct\">"
          "<Override PartName=\"/word/document.xml\" ContentType=\"main\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Override ContentType=\"styles\" PartName=\"/word/styles.xml\"/>"
          "<Default ContentType=\"image/png\" Extension=\"png\"/>"
          "</Types>");
  doc.LoadFromStream(in.get());
  EXPECT_EQ(doc.GetTypes()->FDefaultXsbList->Count(), 2);
  EXPECT_EQ(doc.GetTypes()->FOverrideXsbList->Count(), 2);
  // The input mixes the two kinds and their attribute orders. The output groups defaults before
  // overrides, keeps the read order within each group and gives each kind one fixed attribute
  // order.
  EXPECT_EQ(Body(Save(doc)),
            "<Types xmlns=\"ct\">"
            "<Default Extension=\"xml\" ContentType=\"application/xml\" />"
            "<Default Extension=\"png\" ContentType=\"image/png\" />"
            "<Override ContentType=\"main\" PartName=\"/word/document.xml\" />"
            "<Override ContentType=\"styles\" PartName=\"/word/styles.xml\" />"
            "</Types>");
}

TEST(PackageParts, TargetModeRegistry) {
  // The relationship unit's keys are in the common registry once a part object exists.
  TXSBDocOPC doc;
  // Lookup ignores case. An unknown or empty text gives 0, the same value as sttmExternal, so the
  // result alone cannot tell the two apart.
  struct Case {
    const char *text;
    int value;
  } cases[] = {{"sttmExternal", 0}, {"sttmInternal", 1}, {"STTMINTERNAL", 1},
               {"sttmexternal", 0}, {"sttmOther", 0},    {"", 0}};
  for (const Case &c : cases) EXPECT_EQ(StrToEnum(c.text), c.value) << c.text;
  EXPECT_EQ(StrToEnumDef("nothing", 7), 7);
  EXPECT_EQ(StrToEnumDef("sttmInternal", 7), 1);
  // Starts at -1, a value neither name has, so the later check proves that a successful call wrote
  // to it.
  int v = -1;
  EXPECT_TRUE(TryStrToEnum("STTMinternal", "sttmInternal", {"sttmExternal", "sttmInternal"}, v));
  EXPECT_EQ(v, 1);
  // The same two names in swapped order are refused: sttmInternal stands at place 0 in this list
  // but is registered as 1. Being listed is not enough either, as the unregistered "nothing" shows
  // next.
  EXPECT_FALSE(TryStrToEnum("sttmInternal", "sttmInternal", {"sttmInternal", "sttmExternal"}, v));
  EXPECT_FALSE(TryStrToEnum("nothing", "nothing", {"nothing"}, v));
}

TEST(PackageParts, NothingToWriteStillGivesADocument) {
  TXSBDocOPC rels;
  // An empty root without attributes is closed as "<Relationships/>", with no blank before the
  // slash.
  EXPECT_EQ(Body(Save(rels)), "<Relationships/>");
  TXSBDocContentType types;
  EXPECT_EQ(Body(Save(types)), "<Types/>");
}
