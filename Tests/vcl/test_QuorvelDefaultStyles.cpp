// A new document's built-in styles: the styles part the component hands to the DOCX reader.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocProps.h"
#include "rtl/Streams.h"
#include "vcl/QuorvelVcl.h"

namespace kdn {
namespace {

TEST(QuorvelDefaultStyles, NewDocumentHasTheBuiltInSheet) {
  TQuorvelVcl q;
  TKDNStyles *s = q.Editor()->Styles();
  // 24 definitions; the numbering style "NoList" is given twice, and read once.
  EXPECT_EQ(s->Count(), 23);
  const char16_t *ids[] = {u"Normal",
                           u"DefaultParagraphFont",
                           u"TableNormal",
                           u"TableGrid",
                           u"NoList",
                           u"FootnoteText",
                           u"FootnoteTextChar",
                           u"FootnoteReference",
                           u"EndnoteText",
                           u"EndnoteTextChar",
                           u"EndnoteReference",
                           u"Hyperlink",
                           u"BalloonText",
                           u"BalloonTextChar",
                           u"ListParagraph",
                           u"Heading1",
                           u"Heading2",
                           u"Heading3",
                           u"Heading1Char",
                           u"Heading2Char",
                           u"Heading3Char",
                           u"TOCHeading",
                           u"TOC1"};
  for (int i = 0; i < 23 && i < s->Count(); ++i) EXPECT_EQ(s->GetStyle(i)->FId, ids[i]) << i;

  EXPECT_EQ(s->DefaultPara(), s->GetParas(u"Normal"));
  EXPECT_EQ(s->DefaultChar(), s->GetCharRuns(u"DefaultParagraphFont"));
  EXPECT_EQ(s->DefaultTable(), s->GetTables(u"TableNormal"));

  TKDNTableStyle *grid = s->GetTables(u"TableGrid");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->FName, u"Table Grid");
  EXPECT_EQ(grid->FBasedOn, s->Find(u"TableNormal"));
  EXPECT_EQ(grid->FPriority, 59);
  for (TKDNDocPropBorder *b :
       {grid->FTAPX->GetBorderTop(), grid->FTAPX->GetBorderLeft(), grid->FTAPX->GetBorderBottom(),
        grid->FTAPX->GetBorderRight(), grid->FTAPX->GetBorderInsideHoriz(), grid->FTAPX->GetBorderInsideVert()}) {
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->FStyle, stbSingle);
    EXPECT_DOUBLE_EQ(b->FWidth, 0.5);
  }
  EXPECT_DOUBLE_EQ(grid->FTAPX->GetCellMargLeft(), 5.4);
  EXPECT_DOUBLE_EQ(grid->FTAPX->GetCellMargRight(), 5.4);

  TKDNParaStyle *h1 = s->GetParas(u"Heading1");
  ASSERT_NE(h1, nullptr);
  EXPECT_EQ(h1->FName, u"heading 1");
  EXPECT_EQ(h1->FNext, s->Find(u"Normal"));
  EXPECT_EQ(h1->FLink, s->Find(u"Heading1Char"));  // a paragraph style links to its character style
  EXPECT_TRUE(h1->FPAPX->GetKeepNext());
  EXPECT_DOUBLE_EQ(h1->FPAPX->GetSpaceBefore(), 24.0);
  EXPECT_EQ(h1->FPAPX->GetOutlineLevel(), 0);
  EXPECT_TRUE(h1->FCHPX->GetBold());
  EXPECT_DOUBLE_EQ(h1->FCHPX->GetSize(), 14.0);
  EXPECT_EQ(s->GetParas(u"Heading2")->FPAPX->GetOutlineLevel(), 1);
  EXPECT_DOUBLE_EQ(s->GetParas(u"ListParagraph")->FPAPX->GetIndentLeft(), 36.0);
  EXPECT_DOUBLE_EQ(s->GetParas(u"FootnoteText")->FCHPX->GetSize(), 10.0);
  EXPECT_EQ(s->GetCharRuns(u"FootnoteReference")->FCHPX->GetSubSuperscript(), kdcssSuperscript);
  EXPECT_EQ(s->GetCharRuns(u"Hyperlink")->FCHPX->GetUnderline(), kdcuSingle);
  EXPECT_EQ(s->GetParas(u"TOCHeading")->FBasedOn, h1);
  EXPECT_TRUE(s->Find(u"DefaultParagraphFont")->FHidden);
}

// The built-in styles belong to a new document: a load starts from an emptied sheet.
TEST(QuorvelDefaultStyles, ALoadReplacesThem) {
  TQuorvel q;
  TStringStream text(RawByteString("plain"));
  q.LoadFromStream(&text, aftTXT);
  EXPECT_EQ(q.Editor()->Styles()->Count(), 0);
}

// Whatever reaches a new document first, it meets the built-in styles: a save before any other
// use, and the editor after a load that was refused before it touched the document.
TEST(QuorvelDefaultStyles, TheFirstUseFindsThem) {
  const struct {
    const char *Name;
    void (*Use)(TQuorvel &);
  } cases[] = {
      {"saved at once", [](TQuorvel &) {}},
      {"after a refused load",
       [](TQuorvel &q) {
         TStringStream pdf(RawByteString("%PDF-1.4"));
         EXPECT_THROW(q.LoadFromStream(&pdf, aftPDF), Exception);
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TQuorvel q;
    c.Use(q);
    TMemoryStream docx;
    q.SaveToStream(&docx, aftDOCX);
    TQuorvel back;
    docx.SetPosition(0);
    back.LoadFromStream(&docx, aftDOCX);
    TKDNStyles *s = back.Editor()->Styles();
    EXPECT_EQ(s->Count(), 23);
    ASSERT_NE(s->GetParas(u"Heading1"), nullptr);
    EXPECT_DOUBLE_EQ(s->GetParas(u"Heading1")->FPAPX->GetSpaceBefore(), 24.0);
  }
}

// Read a second time into the same editor: the styles with the same ids are reused, their
// properties read again.
TEST(QuorvelDefaultStyles, ReadingTwiceReusesTheStyles) {
  TQuorvel q;
  TKDNStyles *s = q.Editor()->Styles();
  TKDNParaStyle *h1 = s->GetParas(u"Heading1");
  KDNReadXmlDefaultStyles(q.Editor(),
                          u"<?xml version=\"1.0\"?><w:styles "
                          u"xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                          u"<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
                          u"<w:pPr><w:outlineLvl w:val=\"3\"/></w:pPr></w:style></w:styles>");
  EXPECT_EQ(s->Count(), 23);
  EXPECT_EQ(s->GetParas(u"Heading1"), h1);
  EXPECT_EQ(h1->FPAPX->GetOutlineLevel(), 3);
}

}  // namespace
}  // namespace kdn
