// What the runtime keeps of a property element for a save: the children a reader did not take,
// whole, and those it took that hold more than a value, marked. One writer serves every element of
// a load, so each element's text must stand alone, whatever was kept before it.
#include <gtest/gtest.h>

#include "WmlSupport.h"

using namespace kdn;
using namespace kdn::wml;
using namespace kdn::test;

namespace {

std::string Para(const std::string &AProps) {
  return "<w:p><w:pPr>" + AProps + "</w:pPr><w:r><w:t>t</w:t></w:r></w:p>";
}

struct TDoc : TWmlPart<TDocxDocument> {
  explicit TDoc(const std::string &ABody) { Read(WmlDocument(ABody)); }
  // The paragraph properties of paragraph AIndex, taken as a reader takes them.
  TCT_PPr *PPr(int AIndex) {
    return Part.GetDocument()->FBody->FBlockContents->GetItems(AIndex)->FP->FPPr.get();
  }
};

}  // namespace

TEST(XsbKeptChildren, EachElementsTextStandsAlone) {
  const std::string props =
      "<w:pStyle w:val=\"Body\"/><w:keepNext/><w:spacing w:before=\"0\" w:after=\"283\"/><w:jc w:val=\"left\"/>";
  // Larger than the writer is held on to for: the one after it gets a new one.
  const std::string big(100000, 'x');
  TDoc d(Para(props) + Para("<w:pStyle w:val=\"" + big + "\"/><w:jc w:val=\"center\"/>") + Para(props) +
         Para("<w:jc w:val=\"right\"/>"));
  ASSERT_TRUE(d.Reports.empty());
  // The reader takes the spacing (which holds more than a value) and the alignment (which holds
  // only its value) of the first and third, the style of none.
  for (int i : {0, 2}) {
    ASSERT_TRUE(d.PPr(i)->FSpacing.get());
    ASSERT_TRUE(d.PPr(i)->FJc.get());
  }
  ASSERT_TRUE(d.PPr(3)->FJc.get());
  const std::string expected =
      "<w:pStyle w:val=\"Body\" /><w:keepNext w:val=\"on\" /><!--t--><w:spacing w:before=\"0\" w:after=\"283\" ></w:spacing>";
  EXPECT_EQ(XsbKeptChildren(d.PPr(0)), expected);
  EXPECT_EQ(XsbKeptChildren(d.PPr(1)), "<w:pStyle w:val=\"" + big + "\" /><w:jc w:val=\"center\" />");
  EXPECT_EQ(XsbKeptChildren(d.PPr(2)), expected);
  // All it holds was taken, and holds only its value: nothing is kept.
  EXPECT_EQ(XsbKeptChildren(d.PPr(3)), "");
  EXPECT_EQ(XsbKeptChildren(d.PPr(0)), expected);
}
