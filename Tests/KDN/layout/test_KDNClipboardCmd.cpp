#include <gtest/gtest.h>

#include "KDNEditTestSupport.h"
#include "layout/KDNClipboardCmd.h"
#include "layout/KDNImportDoc.h"
#include "layout/KDNSelections.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogSelection.h"
#include "model/KDNLogTable.h"
#include "model/KDNRevision.h"
#include "rtl/Streams.h"
#include "system/KDNPlatformWin.h"

using namespace kdn;
using namespace kdn::test;

namespace {

TKDNClipboardStore &Store() {
  return TKDNClipboardStore::Instance();
}

// Another program puts UTF-16 text on the clipboard.
void OtherProgramText(const String &AText) {
  Store().Empty();
  TBytes b;
  for (Char c : AText) b.insert(b.end(), {uint8_t(c), uint8_t(c >> 8)});
  b.insert(b.end(), {0, 0});
  Store().SetData(CF_UNICODETEXT, b);
}

// A 2 x 2 pixel 24-bit bitmap file.
std::string SmallBmp() {
  std::string f = "BM";
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f.push_back(char(v >> (8 * i)));
  };
  put(14 + 40 + 16, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4), put(2, 4), put(2, 4), put(1, 2), put(24, 2), put(0, 4), put(16, 4), put(2835, 4), put(2835, 4);
  put(0, 4), put(0, 4);
  for (int row = 0; row < 2; ++row) f += std::string("\x00\x00\xFF\xFF\xFF\xFF\x00\x00", 8);
  return f;
}

struct ClipboardCmd : EditFixture {
  ClipboardCmd() {
    Store().Close();
    Store().Empty();
    KDNGetClipboard()->SetOkCopyFormats({acfRTF, acfHTML, acfText, acfBitmap, acfMetafile});
    KDNGetClipboard()->SetOkPasteFormats({acfRTF, acfHTML, acfText, acfBitmap, acfMetafile});
  }
  ~ClipboardCmd() override {
    KDNRegisterImporter(aftRTF, nullptr);
    KDNRegisterSelectionWriter(aftRTF, nullptr);
    Store().Close();
  }
  // Selects characters AFrom up to ATo (exclusive) of one paragraph.
  void Select(int APara, Integer AFrom, Integer ATo) {
    Caret(APara, AFrom);
    Doc->Selections()->DropAnchor();
    Caret(APara, ATo);
    Doc->Selections()->Update();
  }
};

}  // namespace

TEST_F(ClipboardCmd, CopyPutsTheFirstSelectionOnAsTaggedText) {
  SetText(u"Hello world\r\nsecond");
  const Integer before = KDNGetClipboard()->WriteId();
  Select(0, 7, 12);
  CmdClipboard(Doc.get(), kdcClipboardCopy);
  EXPECT_EQ(KDNGetClipboard()->GetAsText(), u"world");
  EXPECT_EQ(KDNGetClipboard()->WriteId(), before + 1);
  EXPECT_TRUE(KDNGetClipboard()->IsInternal());
  EXPECT_EQ(KDNGetClipboard()->ReadId(), before);
  EXPECT_FALSE(Store().IsOpen());
  EXPECT_EQ(Text(), "Hello world\r\nsecond\r\n");

  // An empty selection copies nothing.
  OtherProgramText(u"kept");
  Caret(1, 2);
  Doc->Selections()->DropAnchor();
  Doc->Selections()->Update();
  CmdClipboard(Doc.get(), kdcClipboardCopy);
  EXPECT_EQ(KDNGetClipboard()->GetAsText(), u"kept");

  // A registered rich-text writer gets the first selection; its bytes go on beside the text.
  KDNRegisterSelectionWriter(aftRTF, [](TKDNLogDocEditor *, TStream *AStream, TKDNLogSelection *ASel) {
    const std::string s = "{\\rtf1 " + StringToUTF8(ASel->GetPlainText()) + "}";
    AStream->WriteBuffer(s.data(), Int64(s.size()));
  });
  Select(1, 1, 4);
  CmdClipboard(Doc.get(), kdcClipboardCopy);
  auto rtf = KDNGetClipboard()->GetAsStreamRTF();
  ASSERT_NE(rtf, nullptr);
  std::string bytes(size_t(rtf->Size()), '\0');
  rtf->ReadBuffer(bytes.data(), rtf->Size());
  EXPECT_EQ(bytes, "{\\rtf1 sec}");
  EXPECT_EQ(KDNGetClipboard()->GetAsText(), u"sec");
}

TEST_F(ClipboardCmd, CutAndPasteMoveTextThroughTheClipboard) {
  SetText(u"one two three");
  Select(0, 5, 9);
  CmdClipboard(Doc.get(), kdcClipboardCut);
  EXPECT_EQ(Text(), "one three\r\n");
  Caret(0, 10);
  // The editor's command engine routes clipboard commands here.
  Doc->Command(kdcClipboardPaste);
  EXPECT_EQ(Text(), "one threetwo \r\n");
  // The caret stands after the pasted text.
  EXPECT_EQ(Doc->CaretPos()->CharPos(), 14);
  EXPECT_FALSE(Store().IsOpen());
}

TEST_F(ClipboardCmd, PastedLinesBecomeParagraphsWithoutLosingCharacters) {
  SetText(u"AB");
  // Characters outside the system code page come through unchanged.
  OtherProgramText(u"x\u65e5\r\nmid\r\ny\u20ac");
  Caret(0, 2);
  CmdClipboard(Doc.get(), kdcClipboardPaste);
  EXPECT_EQ(Text(),
            "Ax\xE6\x97\xA5\r\nmid\r\ny\xE2\x82\xAC"
            "B\r\n");
  EXPECT_EQ(Doc->CaretPos()->Para(), Para(2));
  EXPECT_EQ(Doc->CaretPos()->CharPos(), 3);

  // The plain paste inserts the text as typed.
  OtherProgramText(u"zz");
  Caret(0, 1);
  CmdClipboard(Doc.get(), kdcClipboardPastePlain);
  EXPECT_EQ(Doc->Paras()->Items(0)->GetPlainText(), u"zzAx\u65e5");
}

TEST_F(ClipboardCmd, PasteReplacesTheSelection) {
  SetText(u"keep drop keep");
  OtherProgramText(u"NEW");
  Select(0, 6, 10);
  CmdClipboard(Doc.get(), kdcClipboardPaste);
  EXPECT_EQ(Text(), "keep NEW keep\r\n");
}

TEST_F(ClipboardCmd, FormatChoiceFallsBackWhenNoReaderIsThere) {
  SetText(u"x");
  auto putRtfAndText = [] {
    OtherProgramText(u"plain");
    Store().SetData(Store().RegisterFormat(u"Rich Text Format"), TBytes{'{', '}'});
  };
  putRtfAndText();
  Caret(0, 1);
  // Without an RTF reader the preferred paste takes the text.
  CmdClipboard(Doc.get(), kdcClipboardPaste);
  EXPECT_EQ(Text(), "plainx\r\n");
  // Asking for RTF explicitly says why it cannot, and leaves the clipboard closed.
  EXPECT_THROW(DoClipboardPaste(Doc.get(), acfRTF), Exception);
  EXPECT_FALSE(Store().IsOpen());
  EXPECT_EQ(Text(), "plainx\r\n");

  // With a reader the preferred paste uses RTF, and an explicit text paste the text.
  struct Reader : TKDNImportText {
    using TKDNImportText::TKDNImportText;
    void LoadFromStream(TStream *, TKDNLogParas *AParas, bool) override { AParas->AppendPara(u"RICH"); }
  };
  KDNRegisterImporter(aftRTF, [](TKDNLogDocEditor *ADoc) { return std::make_unique<Reader>(ADoc); });
  SetText(u"x");
  Caret(0, 1);
  DoClipboardPaste(Doc.get(), acfNone);
  EXPECT_EQ(Text(), "RICHx\r\n");
  SetText(u"x");
  Caret(0, 1);
  DoClipboardPaste(Doc.get(), acfText);
  EXPECT_EQ(Text(), "plainx\r\n");
}

TEST_F(ClipboardCmd, AFailedPasteLeavesClipboardAndDocumentAsTheyWere) {
  // A reader that fails half way: the clipboard is closed again, the selection still there.
  struct Failing : TKDNImportText {
    using TKDNImportText::TKDNImportText;
    void LoadFromStream(TStream *, TKDNLogParas *AParas, bool) override {
      AParas->AppendPara(u"half");
      throw Exception(String(u"bad rich text"));
    }
  };
  KDNRegisterImporter(aftRTF, [](TKDNLogDocEditor *ADoc) { return std::make_unique<Failing>(ADoc); });
  SetText(u"abc def");
  Store().Empty();
  Store().SetData(Store().RegisterFormat(u"Rich Text Format"), TBytes{'{', 'x'});
  Select(0, 1, 4);
  EXPECT_THROW(CmdClipboard(Doc.get(), kdcClipboardPaste), Exception);
  EXPECT_FALSE(Store().IsOpen());
  EXPECT_EQ(Text(), "abc def\r\n");
  EXPECT_TRUE(Doc->Selections()->HasSelection());
  // The clipboard is usable afterwards.
  OtherProgramText(u"ok ");
  CmdClipboard(Doc.get(), kdcClipboardPaste);
  EXPECT_EQ(Text(), "ok  def\r\n");
}

TEST_F(ClipboardCmd, PicturesTravelAsBitmaps) {
  SetText(u"ab");
  Caret(0, 2);
  const std::string bmp = SmallBmp();
  TMemoryStream in;
  in.WriteBuffer(bmp.data(), Int64(bmp.size()));
  in.SetPosition(0);
  Doc->CmdInsert(kdcInsertImageAtCaret, &in);
  TKDNGraphicObj *graphic = nullptr;
  for (int i = 0; i < Para(0)->Count(); ++i)
    if (auto *g = dynamic_cast<TKDNCharRunGraphic *>(Para(0)->GetItems(i))) graphic = g->Graphic();
  ASSERT_NE(graphic, nullptr);

  // Copying the selected picture opens, tags and closes the clipboard and leaves a real DIB.
  const Integer before = KDNGetClipboard()->WriteId();
  Doc->Selections()->Select(graphic);
  Caret(0, 2);
  Doc->Selections()->DropAnchor();
  Caret(0, 3);
  Doc->Selections()->Update();
  Doc->Selections()->Select(graphic);
  ASSERT_EQ(Doc->Selections()->IsGraphic(), graphic);
  CmdClipboard(Doc.get(), kdcClipboardCopy);
  EXPECT_FALSE(Store().IsOpen());
  EXPECT_EQ(KDNGetClipboard()->WriteId(), before + 1);
  EXPECT_TRUE(KDNGetClipboard()->IsInternal());
  auto dib = Store().GetData(CF_DIB);
  ASSERT_TRUE(dib.has_value());
  ASSERT_GE(dib->size(), 40u);
  EXPECT_EQ((*dib)[0], 40);  // a DIB header, not the file header
  auto back = KDNGetClipboard()->GetAsStreamBMP();
  ASSERT_NE(back, nullptr);
  std::unique_ptr<TKDNBitmap> decoded = KDNCreate<TKDNBitmap>();
  decoded->LoadFromStream(back.get(), aptBMP);
  EXPECT_EQ(decoded->GetPixWidth(), 2);
  EXPECT_EQ(decoded->GetPixHeight(), 2);

  // Pasting it inserts a picture at the caret and steps over it.
  Doc->Selections()->Clear();
  Doc->Selections()->Select(nullptr);
  Caret(0, 1);
  const String textBefore = Doc->FileText();
  CmdClipboard(Doc.get(), kdcClipboardPaste);
  int pictures = 0;
  for (int i = 0; i < Para(0)->Count(); ++i)
    if (dynamic_cast<TKDNCharRunGraphic *>(Para(0)->GetItems(i))) ++pictures;
  EXPECT_EQ(pictures, 2);
  EXPECT_EQ(Doc->CaretPos()->CharPos(), 2);
}

TEST_F(ClipboardCmd, TrackedCutAndPasteBecomeAMove) {
  auto countRevisions = [&](TKDNRevisionType AType) {
    int n = 0;
    for (int p = 0; p < Doc->Paras()->Count(); ++p)
      for (int i = 0; i < Para(p)->Count(); ++i)
        if (Para(p)->GetItems(i)->Revision() && Para(p)->GetItems(i)->Revision()->FRevType == AType) ++n;
    return n;
  };
  auto countMoveMarkers = [&] {
    int n = 0;
    for (int p = 0; p < Doc->Paras()->Count(); ++p)
      for (int i = 0; i < Para(p)->Count(); ++i)
        if (auto *l = dynamic_cast<TKDNCharRunLinked *>(Para(p)->GetItems(i)))
          if (l->FLinkedType == acrltRevision) ++n;
    return n;
  };

  SetText(u"alpha beta gamma");
  Doc->Revision()->SetTrackChanges(true);
  Select(0, 7, 11);
  CmdClipboard(Doc.get(), kdcClipboardCut);
  EXPECT_EQ(countRevisions(artDelete), 1);
  Caret(0, 17);
  CmdClipboard(Doc.get(), kdcClipboardPaste);
  EXPECT_EQ(countRevisions(artDelete), 0);
  EXPECT_GE(countRevisions(artMoveFrom), 1);
  EXPECT_GE(countRevisions(artMoveTo), 1);
  EXPECT_EQ(countMoveMarkers(), 4);  // a start and an end around each half
  EXPECT_EQ(Para(0)->Runs()->FindMarker(KDN_PASTE_MARKER_START), nullptr);
  EXPECT_EQ(Para(0)->Runs()->FindMarker(KDN_PASTE_MARKER_END), nullptr);
  // The deleted text stays in place as the move's source; the copy follows "gamma".
  EXPECT_EQ(Text(), "alpha beta gammabeta\r\n");

  // The same paste of text another program wrote is a tracked insertion.
  SetText(u"alpha beta gamma");
  Select(0, 7, 11);
  CmdClipboard(Doc.get(), kdcClipboardCut);
  OtherProgramText(u"beta");
  Caret(0, 17);
  CmdClipboard(Doc.get(), kdcClipboardPaste);
  EXPECT_EQ(countRevisions(artDelete), 1);
  EXPECT_EQ(countRevisions(artMoveTo), 0);
  EXPECT_GE(countRevisions(artInsert), 1);
  EXPECT_EQ(countMoveMarkers(), 0);
}
