// Writing trees of generated classes: what is written, in which order and in which bytes, and the
// operations that build and clear trees.
#include <gtest/gtest.h>

#include <cmath>

#include "PilotSupport.h"

using namespace kdn;
using namespace kdn::xsbpilot;
using kdn::test::TPilotPart;

namespace {

// Reads paragraphs and gives back what the writer makes of them.
std::string RoundTrip(const std::string &AParagraphs, std::vector<std::string> *AReports = nullptr) {
  TPilotPart part;
  part.ReadBody(AParagraphs);
  if (AReports) *AReports = part.Reports;
  return part.WriteBody();
}

}  // namespace

TEST(XsbPilotWrite, WholePartIsByteExact) {
  TPilotPart part;
  part.ReadBody("<w:p w:rsidR=\"00A1B2C3\"><w:r><w:t>a&amp;b</w:t></w:r></w:p>");
  EXPECT_EQ(part.Write(), std::string(kdn::test::kPilotDecl) +
                              "<w:document>\r<w:body>\r<w:p w:rsidR=\"A1B2C3\" >\r<w:r>\r"
                              "<w:t>a&amp;b</w:t>\r</w:r>\r</w:p>\r</w:body>\r</w:document>\r");
}

TEST(XsbPilotWrite, ValuesComeBackInTheirWrittenForm) {
  struct Case {
    const char *in;
    const char *out;
  } cases[] = {
      // Schema order, not document order; hexadecimal with six digits at least.
      {"<w:p w:hidden=\"true\" w:scale=\"2.5\" w:rsidRDefault=\"1\" w:rsidR=\"00A1B2C3\"/>",
       "<w:p w:rsidR=\"A1B2C3\" w:rsidRDefault=\"000001\" w:scale=\"2.5\" w:hidden=\"1\" />\r"},
      // An rsid that reads as the absent value and a float that reads as 0.
      {"<w:p w:rsidR=\"FFFFFFF0\" w:scale=\"0\"/>", "<w:p w:scale=\"0\" />\r"},
      // On/off: bare when on, with its value otherwise; an unknown word keeps the element on.
      {"<w:p><w:pPr><w:keepNext/></w:pPr></w:p>", "<w:p>\r<w:pPr>\r<w:keepNext/>\r</w:pPr>\r</w:p>\r"},
      {"<w:p><w:pPr><w:keepNext w:val=\"0\"/></w:pPr></w:p>",
       "<w:p>\r<w:pPr>\r<w:keepNext w:val=\"0\" />\r</w:pPr>\r</w:p>\r"},
      {"<w:p><w:pPr><w:keepNext w:val=\"yes\"/></w:pPr></w:p>", "<w:p>\r<w:pPr>\r<w:keepNext/>\r</w:pPr>\r</w:p>\r"},
      // Enumerations in the spelling of the value table.
      {"<w:p><w:pPr><w:jc w:val=\"CENTER\"/></w:pPr></w:p>",
       "<w:p>\r<w:pPr>\r<w:jc w:val=\"center\" />\r</w:pPr>\r</w:p>\r"},
      // A required value that was never read is written without text.
      {"<w:p><w:pPr><w:jc w:val=\"middle\"/></w:pPr></w:p>", "<w:p>\r<w:pPr>\r<w:jc w:val=\"\" />\r</w:pPr>\r</w:p>\r"},
      // Colours and languages.
      {"<w:p><w:pPr><w:color w:val=\"auto\"/></w:pPr></w:p>",
       "<w:p>\r<w:pPr>\r<w:color w:val=\"auto\" />\r</w:pPr>\r</w:p>\r"},
      // A theme colour's shade is one byte: two digits, as read.
      {"<w:p><w:pPr><w:color w:val=\"ff0000\" w:themeShade=\"BF\"/></w:pPr></w:p>",
       "<w:p>\r<w:pPr>\r<w:color w:val=\"FF0000\" w:themeShade=\"BF\" />\r</w:pPr>\r</w:p>\r"},
      {"<w:p><w:pPr><w:lang w:val=\"0409\" w:eastAsia=\"de\" w:bidi=\"en-US\"/></w:pPr></w:p>",
       "<w:p>\r<w:pPr>\r<w:lang w:val=\"0409\" w:eastAsia=\"de\" w:bidi=\"en-US\" />\r</w:pPr>\r</w:p>\r"},
      // A border: the style always, then what is set, in schema order.
      {"<w:p><w:pPr><w:top w:frame=\"1\" w:color=\"auto\" w:val=\"double\" w:sz=\"6\"/></w:pPr></w:p>",
       "<w:p>\r<w:pPr>\r<w:top w:val=\"double\" w:color=\"auto\" w:sz=\"6\" w:space=\"0\" w:frame=\"1\" />\r"
       "</w:pPr>\r</w:p>\r"},
      // An empty element is written when present, also when it is all its parent holds.
      {"<w:p><w:pPr><w:tab/></w:pPr></w:p>", "<w:p>\r<w:pPr>\r<w:tab/>\r</w:pPr>\r</w:p>\r"},
      // Text with the special characters; concatenated text.
      {"<w:p><w:r><w:t>&lt;a&gt; &quot;q&quot;<!-- c --> &apos;</w:t></w:r></w:p>",
       "<w:p>\r<w:r>\r<w:t>&lt;a&gt; &quot;q&quot; &apos;</w:t>\r</w:r>\r</w:p>\r"},
      // Groups write in field order: runs before bookmarks.
      {"<w:p><w:bookmarkStart w:id=\"1\"/><w:r><w:t>x</w:t></w:r></w:p>",
       "<w:p>\r<w:r>\r<w:t>x</w:t>\r</w:r>\r<w:bookmarkStart w:id=\"1\" />\r</w:p>\r"},
      // Elements and attributes the pattern does not bind are not written.
      {"<w:p w:foo=\"1\"><w:foo/><w:pPr><w:numId w:val=\"7\" w:x=\"1\"/></w:pPr></w:p>",
       "<w:p>\r<w:pPr>\r<w:numId w:val=\"7\" />\r</w:pPr>\r</w:p>\r"},
      // A list item is written even when it holds nothing.
      {"<w:p/><w:p/>", "<w:p/>\r<w:p/>\r"},
  };
  for (const Case &c : cases) EXPECT_EQ(RoundTrip(c.in), c.out) << c.in;
}

TEST(XsbPilotWrite, TreesBuiltThroughCreate) {
  TPilotPart part;
  TCT_PilotDoc *doc = part.Root->Create_Document();
  ASSERT_NE(doc->FBody.get(), nullptr);  // made by the constructor
  TCT_PilotPara *p = doc->FBody->Create_PXsbList()->Add();
  // Conditional: the same child again; unconditional: a new one.
  TCT_PilotPPr *ppr = p->Create_PPr();
  EXPECT_EQ(p->Create_PPr(), ppr);
  wml::TCT_Border *first = ppr->Create_Top();
  wml::TCT_Border *second = ppr->Create_Top();
  EXPECT_NE(first, second);
  EXPECT_EQ(ppr->FTop.get(), second);
  second->FVal = wml::stbSingle;
  wml::TCT_TblWidth w(&part);
  EXPECT_EQ(w.FW, 0);
  EXPECT_EQ(w.FType, wml::sttwDxa);
  ppr->Create_KeepNext()->SetIsOn(false);
  ppr->Create_Jc()->FVal = wml::stjBoth;
  ppr->Create_PStyle()->FVal = "Heading1";
  EXPECT_EQ(part.WriteBody(),
            "<w:p>\r<w:pPr>\r<w:pStyle w:val=\"Heading1\" />\r<w:keepNext w:val=\"off\" />\r"
            "<w:jc w:val=\"both\" />\r<w:top w:val=\"single\" w:sz=\"0\" w:space=\"0\" />\r</w:pPr>\r</w:p>\r");
  // An enumeration set out of the table's range has no text.
  ppr->FJc->FVal = static_cast<wml::TST_Jc>(200);
  EXPECT_NE(part.WriteBody().find("<w:jc w:val=\"\" />"), std::string::npos);
}

TEST(XsbPilotWrite, CheckAssignedCountsWhatWillBeWritten) {
  TPilotPart part;
  part.ReadBody("<w:p w:rsidR=\"1\" w:scale=\"1\"><w:pPr><w:jc w:val=\"left\"/><w:tab/></w:pPr><w:r/></w:p>");
  TCT_PilotPara *p = part.Para(0);
  // Two attributes; properties: jc counts 1 and the empty tab 1; the empty run 1, as it is
  // written all the same.
  EXPECT_EQ(p->CheckAssigned(), 5);
  EXPECT_TRUE(p->Assigneds().Contains(xaAttributes));
  EXPECT_TRUE(p->Assigneds().Contains(xaElements));
  EXPECT_EQ(p->FPPr->FTab->CheckAssigned(), 0);
  auto *runs = p->FEG_PilotRunContent->FRXsbList.get();
  EXPECT_EQ(runs->CheckAssigned(), 1);
  EXPECT_TRUE(runs->FAssigned);
  EXPECT_FALSE(runs->GetItems(0)->Assigned());
}

TEST(XsbPilotWrite, ClearResetsNumbersAndFreesChildrenMadeOnDemand) {
  TPilotPart part;
  part.ReadBody(
      "<w:p w:rsidR=\"1\" w:scale=\"3\"><w:pPr><w:top w:val=\"single\" w:sz=\"8\" w:themeTint=\"10\"/>"
      "<w:jc w:val=\"right\"/></w:pPr><w:r/></w:p>");
  TCT_PilotPara *p = part.Para(0);
  wml::TCT_Border *top = p->FPPr->FTop.get();
  top->Clear();
  EXPECT_EQ(top->FSz, 0);
  EXPECT_EQ(top->FThemeTint, XSB_ABSENT_HEX);
  EXPECT_EQ(top->FVal, wml::stbSingle);  // enumerations keep their value
  wml::TCT_Jc *jc = p->FPPr->FJc.get();
  jc->Clear();
  EXPECT_EQ(jc->FVal, wml::stjRight);
  p->Clear();
  EXPECT_EQ(p->FRsidR, XSB_ABSENT_HEX);
  EXPECT_TRUE(std::isnan(p->FScale));
  EXPECT_EQ(p->FPPr.get(), nullptr);
  // Groups made by the constructor stay and are emptied.
  ASSERT_NE(p->FEG_PilotRunContent.get(), nullptr);
  EXPECT_EQ(p->FEG_PilotRunContent->FRXsbList.get(), nullptr);
  EXPECT_FALSE(p->Assigned());
  wml::TCT_TblWidth w(&part);
  w.FW = 5;
  w.FType = wml::sttwPct;
  w.Clear();
  EXPECT_EQ(w.FW, 0);
  EXPECT_EQ(w.FType, wml::sttwDxa);
}

TEST(XsbPilotWrite, OwnerAndCountsComeFromTheDescription) {
  TPilotPart part;
  TCT_PilotPara p(&part);
  EXPECT_EQ(p.FOwner, &part);
  EXPECT_EQ(p.ElementCount(), 1);
  EXPECT_EQ(p.AttributeCount(), 4);
  EXPECT_EQ(p.FEG_PilotRunContent->FOwner, &part);
  EXPECT_EQ(p.FEG_PilotRunContent->Create_RXsbList()->Add()->FOwner, &part);
  wml::TCT_Color c(&part);
  EXPECT_EQ(c.PFVal, &c.FVal);
  EXPECT_EQ(c.FVal.nVal, -1);
}

TEST(XsbPilotWrite, LongTextAndValuesAreWrittenWhole) {
  std::string text(70000, 'x');
  text += "&amp;";
  std::string style(40000, 's');
  TPilotPart part;
  part.ReadBody("<w:p><w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>");
  std::string out = part.WriteBody();
  EXPECT_NE(out.find("<w:pStyle w:val=\"" + style + "\" />"), std::string::npos);
  EXPECT_NE(out.find("<w:t>" + std::string(70000, 'x') + "&amp;</w:t>"), std::string::npos);
}
