// The run, paragraph and paragraph-mark properties may hold any of dozens of children and hold a
// few: they keep one list of the children present, in child order, behind the same handles as
// other classes' slots.
#include <gtest/gtest.h>

#include <memory>

#include "WmlSupport.h"

using namespace kdn;
using namespace kdn::wml;
using kdn::test::TWmlPart;
using kdn::test::WmlDocument;

namespace {

// The children a generic walker sees, by name.
std::vector<std::string> Held(TXsbGenerated &AObject) {
  std::vector<std::string> names;
  for (int j = 0; j < AObject.Desc().ChildCount; ++j)
    if (AObject.ChildAt(j)) names.emplace_back(AObject.Desc().Children[j].Name);
  return names;
}

}  // namespace

TEST(XsbSparse, PropertiesAreNotSizedByEveryPossibleChild) {
  EXPECT_LE(sizeof(TCT_RPr), sizeof(TXsbGenerated) + 16);
  EXPECT_LE(sizeof(TCT_ParaRPr), sizeof(TXsbGenerated) + 16);
  EXPECT_LE(sizeof(TCT_PPr), sizeof(TXsbGenerated) + 16);
  EXPECT_LE(sizeof(TCT_RPrOriginal), sizeof(TXsbGenerated) + 16);
}

TEST(XsbSparse, ChildrenReadInAnyOrderAreWrittenInSchemaOrder) {
  // More children than the list's first block holds, given against the schema's order.
  const std::string body =
      "<w:p><w:pPr><w:jc w:val=\"center\"/><w:spacing w:after=\"120\"/><w:keepNext/>"
      "<w:rPr><w:sz w:val=\"28\"/><w:b/></w:rPr></w:pPr>"
      "<w:r><w:rPr><w:lang w:val=\"de-DE\"/><w:sz w:val=\"24\"/><w:color w:val=\"FF0000\"/><w:i/><w:b/>"
      "<w:rStyle w:val=\"Strong\"/></w:rPr><w:t>x</w:t></w:r></w:p>";
  TWmlPart<TDocxDocument> d;
  d.Read(WmlDocument(body));
  EXPECT_TRUE(d.Reports.empty()) << d.Reports.front();
  TCT_P *p = d.Part.GetDocument()->FBody->FBlockContents->GetItems(0)->FP.get();
  ASSERT_NE(p, nullptr);
  TCT_PPr *pPr = p->FPPr.get();
  ASSERT_NE(pPr, nullptr);
  EXPECT_EQ(Held(*pPr), (std::vector<std::string>{"keepNext", "spacing", "jc", "rPr"}));
  EXPECT_EQ(pPr->FJc->FVal, stjCenter);
  EXPECT_EQ(pPr->FSpacing->FAfter, 120);
  EXPECT_TRUE(pPr->FRPr->FB);
  TCT_RPr *rPr = p->FEG_PContents->GetItems(0)->FR->FRPr.get();
  ASSERT_NE(rPr, nullptr);
  EXPECT_EQ(Held(*rPr), (std::vector<std::string>{"rStyle", "b", "i", "color", "sz", "lang"}));
  EXPECT_EQ(rPr->FRStyle->FVal, "Strong");
  EXPECT_EQ(rPr->FSz->FVal, 24);
  EXPECT_FALSE(rPr->FU);

  const std::string written = d.Write();
  const std::string run = written.substr(written.find("<w:r>"));
  size_t at = 0;
  for (const char *name : {"<w:rStyle ", "<w:b/>", "<w:i/>", "<w:color ", "<w:sz ", "<w:lang "}) {
    size_t next = run.find(name);
    ASSERT_NE(next, std::string::npos) << name;
    EXPECT_GT(next, at) << name;
    at = next;
  }
}

TEST(XsbSparse, HandlesReplaceFreeAndMoveChildren) {
  TDocxDocument owner;
  TCT_RPr rPr(&owner);
  TCT_HpsMeasure *sz = rPr.Create_Sz();
  sz->FVal = 20;
  TCT_OnOff *b = rPr.Create_B();
  EXPECT_EQ(rPr.FSz.get(), sz);
  EXPECT_EQ(rPr.FB.get(), b);
  EXPECT_FALSE(rPr.FI);
  // Making a child again replaces it; a conditional one is kept.
  TCT_OnOff *b2 = rPr.Create_B();
  EXPECT_EQ(rPr.FB.get(), b2);
  TCT_OnOff *rtl = rPr.Create_Rtl();
  EXPECT_EQ(rPr.Create_Rtl(), rtl);
  // Emptying one child leaves the others; emptying one not held changes nothing.
  rPr.FB.reset();
  rPr.FI.FPtr = nullptr;
  EXPECT_EQ(Held(rPr), (std::vector<std::string>{"sz", "rtl"}));
  rPr.FColor = std::make_unique<TCT_Color>(&owner);
  EXPECT_EQ(Held(rPr), (std::vector<std::string>{"color", "sz", "rtl"}));

  // A child moves from one object to another: the source no longer holds it, it is freed once.
  TCT_RPr to(&owner);
  to.Create_Sz();
  to.FSz.FPtr = std::move(rPr.FSz.FPtr);
  EXPECT_EQ(to.FSz.get(), sz);
  EXPECT_FALSE(rPr.FSz);
  std::unique_ptr<TXSBBase> owned(to.FSz.FPtr.release());
  EXPECT_FALSE(to.FSz);
  EXPECT_TRUE(Held(to).empty());
  to.FSz.FPtr = std::move(owned);
  EXPECT_EQ(to.FSz->FVal, 20);

  rPr.Clear();
  EXPECT_TRUE(Held(rPr).empty());
  EXPECT_EQ(rPr.CheckAssigned(), 0);
  // Cleared objects take children again.
  rPr.Create_I();
  EXPECT_EQ(Held(rPr), (std::vector<std::string>{"i"}));
}
