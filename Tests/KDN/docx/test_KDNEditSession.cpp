// An editing session: a document typed, formatted, given a table and a footnote through the
// command engine and the programming interface, with tracked changes accepted, then saved as DOCX
// and loaded again: the text and the run formatting come back.
#include <gtest/gtest.h>

#include <string>

#include "PaperHook.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNFramework.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNSelections.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogPos.h"
#include "model/KDNLogTable.h"
#include "model/KDNRevision.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

struct EditSessionTest : ::testing::Test {
  test::TPaperHook Paper;
  TKDNErrorManager Errors;
  std::unique_ptr<TKDNLogDocEditor> Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);

  // Types the text one keystroke at a time.
  static void Type(TKDNLogDocEditor &ADoc, const char16_t *AText) {
    for (const char16_t *c = AText; *c; ++c) ADoc.Command(kdcInsertAtCaret, String(1, *c));
  }
  static void CaretTo(TKDNLogDocEditor &ADoc, int APara, Integer ACP) {
    TKDNLogPos p;
    p.Assign(ADoc.Paras()->Items(APara), ACP);
    ADoc.CmdMove(kdcMovePos, &p);
  }
  static void SelectTo(TKDNLogDocEditor &ADoc, int APara, Integer ACP) {
    TKDNLogPos p;
    p.Assign(ADoc.Paras()->Items(APara), ACP);
    ADoc.CmdSelect(kdcSelectToPos, &p);
  }
  // The formatting of one character: bold, italic, size, colour.
  static std::string FormatAt(TKDNLogDocEditor &ADoc, int APara, Integer ACP) {
    auto *para = static_cast<TKDNLogPara *>(ADoc.Paras()->Items(APara));
    TKDNCharRun *run = para->Runs()->FindAbsolute(ACP, false);
    TKDNCHPX *chpx = run ? run->GetValidCHPX() : nullptr;
    if (!chpx) return "plain";
    std::string s;
    if (chpx->GetBold()) s += "b";
    if (chpx->GetItalic()) s += "i";
    s += " " + std::to_string(chpx->GetSize()) + " " + std::to_string(chpx->GetColor());
    return s;
  }
};

TEST_F(EditSessionTest, TypeFormatInsertTrackAcceptAndRoundTrip) {
  TKDNLogDocEditor &doc = *Doc;
  doc.NewDoc();
  Type(doc, u"Hello world");
  doc.Command(kdcControlNewPara);
  Type(doc, u"Second line");
  // "world" bold and 14 points; "Second" italic by the word at the caret; "line" red.
  CaretTo(doc, 0, 7);
  SelectTo(doc, 0, 12);
  doc.Command(kdcFormatBold);
  doc.CmdFormat(kdcFormatFontSize, 14.0);
  doc.ClearSelection();
  CaretTo(doc, 1, 3);
  doc.Command(kdcFormatItalic);
  CaretTo(doc, 1, 8);
  SelectTo(doc, 1, 12);
  doc.CmdFormat(kdcFormatColor, Integer(0xFF0000));
  doc.ClearSelection();
  // A footnote after "Hello", filled through the interface.
  CaretTo(doc, 0, 6);
  doc.Command(kdcInsertFootnote);
  ASSERT_EQ(doc.FootnotesList()->Count(), 1);
  doc.FootnotesList()->Items(0)->FNotePara()->AppendPlainText(u"A note.");
  // A table after the text: two columns, two rows, filled by typing and Tab.
  doc.CmdMove(kdcMoveEndOfDoc);
  doc.Command(kdcControlNewPara);
  doc.Command(kdcInsertTableAtCaret, 2, 2);
  Type(doc, u"A1");
  doc.Command(kdcControlTab);
  Type(doc, u"B1");
  // Tracked: an insertion and a deletion, then everything accepted.
  doc.CmdRevision(kdcRevisionTrackChanges, true);
  CaretTo(doc, 1, 1);
  Type(doc, u"My ");
  CaretTo(doc, 0, 1);
  doc.Command(kdcDelCharRight);  // "H" marked deleted
  doc.Revision()->Collect();
  EXPECT_EQ(doc.Revision()->Ranges()->Count(), 2);
  doc.Command(kdcRevisionAcceptAll);
  doc.CmdRevision(kdcRevisionTrackChanges, false);
  doc.Revision()->Collect();
  EXPECT_EQ(doc.Revision()->Ranges()->Count(), 0);

  const std::string text = StringToUTF8(doc.GetFileText());
  // The footnote's reference mark is text where it stands.
  EXPECT_NE(text.find("ello1 world\r\nMy Second line\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("A1"), std::string::npos);
  EXPECT_NE(text.find("B1"), std::string::npos);
  ASSERT_EQ(doc.Paras()->Count(), 3);
  EXPECT_EQ(doc.Paras()->Items(2)->Type_(), alptTable);

  // The formatting as typed: positions after the accepted changes ("ello" + note mark, "My ").
  struct Probe {
    int para;
    Integer cp;
  };
  const Probe probes[] = {{0, 1}, {0, 8}, {0, 11}, {1, 5}, {1, 10}, {1, 13}};
  std::vector<std::string> before;
  for (const Probe &p : probes) before.push_back(FormatAt(doc, p.para, p.cp));
  EXPECT_EQ(before[1].substr(0, 1), "b") << before[1];
  EXPECT_NE(before[1].find(" 14"), std::string::npos) << before[1];
  EXPECT_NE(before[3].find("i"), std::string::npos) << before[3];
  EXPECT_NE(before[5].find(std::to_string(0xFF0000)), std::string::npos) << before[5];
  EXPECT_EQ(before[0].find("b"), std::string::npos);

  // Save and load: the same text, table, note and formatting.
  TMemoryStream pkg;
  TKDNWriteDOCX(&doc).SaveToStream(&pkg);
  pkg.SetPosition(0);
  TKDNErrorManager errors2;
  TKDNLogDocEditor back(aldtMain, &errors2, nullptr);
  TKDNReadDOCX(&back).LoadFromStream(&pkg);
  EXPECT_EQ(StringToUTF8(back.GetFileText()), text);
  ASSERT_EQ(back.Paras()->Count(), 3);
  EXPECT_EQ(back.Paras()->Items(2)->Type_(), alptTable);
  ASSERT_EQ(back.FootnotesList()->Count(), 1);
  EXPECT_NE(StringToUTF8(back.Footnotes()->GetPlainText()).find("A note."), std::string::npos);
  for (size_t i = 0; i < std::size(probes); ++i)
    EXPECT_EQ(FormatAt(back, probes[i].para, probes[i].cp), before[i]) << i;
}

}  // namespace
}  // namespace kdn
