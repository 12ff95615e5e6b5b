// What a document says is kept on load and through a save: the base text of phonetic guides and
// a table's header-row flag.
#include <gtest/gtest.h>

#include "DocxReadFixture.h"
#include "model/KDNLogTable.h"

using namespace kdn;
using namespace kdn::test;

namespace {

std::string Ruby(const std::string &ABase, const std::string &AGuide) {
  return "<w:r><w:ruby><w:rubyPr><w:rubyAlign w:val=\"distributeSpace\"/><w:hps w:val=\"10\"/>"
         "<w:hpsRaise w:val=\"18\"/><w:hpsBaseText w:val=\"21\"/><w:lid w:val=\"ja-JP\"/></w:rubyPr><w:rt>" +
         R_(AGuide) + "</w:rt><w:rubyBase>" + R_(ABase) + "</w:rubyBase></w:ruby></w:r>";
}

}  // namespace

TEST(DocxReadKeeps, RubyKeepsItsBaseText) {
  const struct {
    std::string Body;
    const char *Text;
  } cases[] = {
      {P(R_("Capital: ") + Ruby("\xe6\x9d\xb1", "\xe3\x81\xa8\xe3\x81\x86") +
         Ruby("\xe4\xba\xac", "\xe3\x81\x8d\xe3\x82\x87\xe3\x81\x86") + R_(".")),
       "Capital: \xe6\x9d\xb1\xe4\xba\xac.\n"},
      // A guide without a base shows nothing.
      {P(R_("a") + "<w:r><w:ruby><w:rt>" + R_("x") + "</w:rt></w:ruby></w:r>" + R_("b")), "ab\n"},
  };
  for (const auto &c : cases) {
    Loaded doc(c.Body);
    EXPECT_EQ(doc.Text(), c.Text);
  }
}

TEST(DocxReadKeeps, TableHeaderRowsSurviveSaveAndLoad) {
  auto row = [](const std::string &ATrPr, const std::string &AText) {
    return "<w:tr>" + (ATrPr.empty() ? "" : "<w:trPr>" + ATrPr + "</w:trPr>") + "<w:tc>" + P(R_(AText)) +
           "</w:tc></w:tr>";
  };
  Loaded doc("<w:tbl>" + row("<w:tblHeader/>", "Head 1") + row("<w:tblHeader w:val=\"true\"/>", "Head 2") +
             row("<w:tblHeader w:val=\"0\"/>", "Body 1") + row("", "Body 2") + "</w:tbl>" + P(""));
  TKDNErrorManager errors;
  TKDNLogDocEditor again(aldtMain, &errors, nullptr);
  SaveAndLoad(doc.Doc, again);
  for (TKDNLogDocEditor *d : {&doc.Doc, &again}) {
    auto *table = dynamic_cast<TKDNTable *>(d->Paras()->GetItems(0));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->Count(), 4);
    const bool expected[] = {true, true, false, false};
    for (int r = 0; r < 4; ++r) EXPECT_EQ(table->GetRows(r)->Header(), expected[r]) << r;
  }
}

// A page break before a paragraph and keep with next, said directly or by the paragraph's style
// (as heading styles do), also turned off against the style, are read and written back (before:
// nobody read the break, every save dropped it, and an explicit keep-with-next off was lost).
TEST(DocxReadKeeps, ParagraphSwitchesSurviveSaveAndLoad) {
  const struct {
    const char *Element;
    TKDNPapId Id;
  } switches[] = {{"pageBreakBefore", kdpiPageBreakBefore}, {"keepNext", kdpiKeepNext}};
  for (const auto &sw : switches) {
    SCOPED_TRACE(sw.Element);
    const std::string on = std::string("<w:") + sw.Element + "/>";
    const std::string off = std::string("<w:") + sw.Element + " w:val=\"0\"/>";
    const std::string styles = "<w:styles " + NS +
                               "><w:style w:type=\"paragraph\" w:styleId=\"Chapter\"><w:name w:val=\"Chapter\"/>"
                               "<w:pPr>" +
                               on + "</w:pPr></w:style></w:styles>";
    Loaded doc(P(R_("One")) + P(R_("Two"), on) + P(R_("Three"), "<w:pStyle w:val=\"Chapter\"/>") +
                   P(R_("Four"), "<w:pStyle w:val=\"Chapter\"/>" + off),
               Rel("rIdS", "styles", "styles.xml"), {{"word/styles.xml", styles}});
    TMemoryStream saved;
    TKDNWriteDOCX(&doc.Doc).SaveToStream(&saved);
    const std::string body = PartText(saved, "word/document.xml");
    const std::string savedStyles = PartText(saved, "word/styles.xml");
    EXPECT_NE(body.find(std::string("<w:") + sw.Element), std::string::npos) << body;
    EXPECT_NE(savedStyles.find(std::string("<w:") + sw.Element), std::string::npos) << savedStyles;
    saved.SetPosition(0);
    TKDNErrorManager errors;
    TKDNLogDocEditor again(aldtMain, &errors, nullptr);
    TKDNReadDOCX(&again).LoadFromStream(&saved);
    // Each paragraph's own value (-1: none of its own) and the value of its style.
    const struct {
      int Own;
      bool ByStyle;
    } expected[] = {{-1, false}, {1, false}, {-1, true}, {0, true}};
    for (TKDNLogDocEditor *d : {&doc.Doc, &again}) {
      ASSERT_EQ(d->Paras()->Count(), 4);
      for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(std::to_string(i) + (d == &again ? " saved" : " read") + "\n" + body + "\n" + savedStyles);
        auto *para = dynamic_cast<TKDNLogPara *>(d->Paras()->GetItems(i));
        ASSERT_NE(para, nullptr);
        const TKDNPAPX *papx = para->PAPX();
        bool value = false;
        const bool has = papx && papx->GetValue(sw.Id, value);
        EXPECT_EQ(has ? int(value) : -1, expected[i].Own);
        TKDNParaStyle *style = papx ? papx->GetStyle() : nullptr;
        bool byStyle = false;
        EXPECT_EQ(style && style->FPAPX && style->FPAPX->GetValue(sw.Id, byStyle) && byStyle, expected[i].ByStyle);
      }
    }
  }
}

// A double strike-through, said by the run or by its character style, an explicit off included, is
// read and written back in runs and styles (before: nobody read it, and every save dropped it).
TEST(DocxReadKeeps, DoubleStrikeSurvivesSaveAndLoad) {
  const std::string styles = "<w:styles " + NS +
                             "><w:style w:type=\"character\" w:styleId=\"Struck\"><w:name w:val=\"Struck\"/>"
                             "<w:rPr><w:dstrike/></w:rPr></w:style></w:styles>";
  Loaded doc(P(R_("One") + R_("Two", "<w:dstrike/>") + R_("Three", "<w:rStyle w:val=\"Struck\"/>") +
               R_("Four", "<w:rStyle w:val=\"Struck\"/><w:dstrike w:val=\"0\"/>")),
             Rel("rIdS", "styles", "styles.xml"), {{"word/styles.xml", styles}});
  TMemoryStream saved;
  TKDNWriteDOCX(&doc.Doc).SaveToStream(&saved);
  const std::string body = PartText(saved, "word/document.xml");
  const std::string savedStyles = PartText(saved, "word/styles.xml");
  EXPECT_NE(body.find("<w:dstrike/>"), std::string::npos) << body;
  EXPECT_NE(body.find("<w:dstrike w:val=\"off\"/>"), std::string::npos) << body;
  EXPECT_NE(savedStyles.find("<w:dstrike"), std::string::npos) << savedStyles;
  saved.SetPosition(0);
  TKDNErrorManager errors;
  TKDNLogDocEditor again(aldtMain, &errors, nullptr);
  TKDNReadDOCX(&again).LoadFromStream(&saved);
  // Each run's own value (-1: none of its own) and whether the font shown is doubly struck.
  const struct {
    const char *Text;
    int Own;
    bool Shown;
  } expected[] = {{"One", -1, false}, {"Two", 1, true}, {"Three", -1, true}, {"Four", 0, false}};
  for (TKDNLogDocEditor *d : {&doc.Doc, &again}) {
    SCOPED_TRACE(std::string(d == &again ? "saved" : "read") + "\n" + body + "\n" + savedStyles);
    auto *para = dynamic_cast<TKDNLogPara *>(d->Paras()->GetItems(0));
    ASSERT_NE(para, nullptr);
    int seen = 0;
    for (int i = 0; i < para->Runs()->Count(); ++i) {
      TKDNCharRun *run = para->Runs()->GetItems(i);
      for (const auto &e : expected) {
        if (run->Text() != UTF8ToString(e.Text)) continue;
        ++seen;
        const TKDNCHPX *chpx = run->CHPX();
        const bool has = chpx && chpx->Find(kdciDoubleStrike) >= 0;
        EXPECT_EQ(has ? int(chpx->GetDoubleStrike()) : -1, e.Own) << e.Text;
        TKDNFontDataDoc font;
        run->SetupFontData(&font, para->PAPX());
        EXPECT_EQ(font.FDoubleStrike, e.Shown) << e.Text;
      }
    }
    EXPECT_EQ(seen, 4);
  }
}
