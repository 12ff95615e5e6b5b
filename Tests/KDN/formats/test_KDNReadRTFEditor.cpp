// The editor's rich-text append and paste through the RTF reader: text, formatting and tables
// arrive where the editor puts them, and the document keeps what it had.
#include <gtest/gtest.h>

#include <string>

#include "KDNReadRTFTestSupport.h"
#include "TestSupport.h"
#include "foundation/KDNFramework.h"
#include "layout/KDNClipboardCmd.h"
#include "layout/KDNImportDoc.h"
#include "layout/KDNLogPhyPosition.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogPos.h"
#include "rtl/Streams.h"
#include "system/KDNPlatformWin.h"

namespace kdn {
namespace {

// Sets up the process-wide state that append and paste share, the importer registry and the
// clipboard store singleton, and resets both afterwards so that no test sees another's importer or
// clipboard data.
struct RtfEditor : test::RtfFixture {
  RtfEditor() {
    KDNRegisterImporter(aftRTF, [](TKDNLogDocEditor *AEditor) { return std::make_unique<TKDNReadRTF>(AEditor); });
    TKDNClipboardStore::Instance().Close();
    TKDNClipboardStore::Instance().Empty();
    KDNGetClipboard()->SetOkPasteFormats({acfRTF, acfHTML, acfText, acfBitmap, acfMetafile});
  }
  ~RtfEditor() override {
    // A null factory takes the place of the one the constructor registered.
    KDNRegisterImporter(aftRTF, nullptr);
    TKDNClipboardStore::Instance().Close();
    TKDNClipboardStore::Instance().Empty();
  }
  void SetText(const String &AText) {
    Doc->Clear();
    Doc->SetFileText(AText);
  }
  // APos counts from 1, before the first character: in "ab", 2 stands between the letters.
  void Caret(int APara, Integer APos) {
    TKDNLogPos p;
    p.Assign(Doc->Paras()->Items(APara), APos);
    Doc->CaretPos()->MoveToPos(&p);
  }
};

TEST_F(RtfEditor, AppendAddsAfterTheBody) {
  SetText(u"first");
  TMemoryStream s;
  const std::string rtf = R"({\rtf1 {\b bold} end\par\trowd\cellx1000\intbl c\cell\row})";
  s.Write(rtf.data(), static_cast<Integer>(rtf.size()));
  // Writing leaves the stream at its end, so it is rewound for the append to read from the start.
  s.SetPosition(0);
  Doc->AppendRichText(&s);
  EXPECT_EQ(Body(), "first\nbold end\n[c]");
  // Paragraph 0 is still "first", so the appended text starts at paragraph 1, whose first run is
  // the bold word.
  EXPECT_TRUE(Run(1, 0)->_CHPX() && Run(1, 0)->_CHPX()->GetBold());
}

TEST_F(RtfEditor, PasteInsertsRichTextAtTheCaret) {
  SetText(u"ab");
  Caret(0, 2);
  const std::string rtf = R"({\rtf1 {\i X}Y})";
  TKDNClipboardStore &store = TKDNClipboardStore::Instance();
  store.SetData(store.RegisterFormat(u"Rich Text Format"), TBytes(rtf.begin(), rtf.end()));
  DoClipboardPaste(Doc.get(), acfRTF);
  EXPECT_EQ(Body(), "aXYb");
  // The pasted italics stay with the pasted text only.
  for (int i = 0; i < Para(0)->Runs()->Count(); ++i) {
    TKDNCharRun *r = Para(0)->Runs()->GetItems(i);
    const bool italic = r->_CHPX() && r->_CHPX()->GetItalic();
    // Holds in both directions: "X" must be italic, and a run of any other text, such as "a", "Y"
    // or "b", must not be.
    EXPECT_EQ(italic, r->GetText() == u"X") << test::U8(r->GetText());
  }
}

}  // namespace
}  // namespace kdn
