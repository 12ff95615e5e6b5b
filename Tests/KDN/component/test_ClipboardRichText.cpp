// With the formats of the document core started, a table copied in the editor travels through the
// clipboard as rich text and is pasted back as a table.
#include <gtest/gtest.h>

#include "component/QuorvelCore.h"
#include "layout/KDNClipboardCmd.h"
#include "layout/KDNCommands.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNSelections.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogPos.h"
#include "system/KDNPlatformWin.h"

namespace kdn {
namespace {

int Tables(TKDNLogDocEditor *ADoc) {
  int n = 0;
  for (int i = 0; i < ADoc->Paras()->Count(); ++i) n += ADoc->Paras()->Items(i)->Type_() == alptTable;
  return n;
}

void Caret(TKDNLogDocEditor *ADoc, int APara, Integer APos) {
  TKDNLogPos p;
  p.Assign(ADoc->Paras()->Items(APara), APos);
  ADoc->CaretPos()->MoveToPos(&p);
}

TEST(ClipboardRichText, TablesTravelAsRichText) {
  TKDNClipboardStore::Instance().Close();
  TKDNClipboardStore::Instance().Empty();
  KDNGetClipboard()->SetOkCopyFormats({acfRTF, acfText});
  KDNGetClipboard()->SetOkPasteFormats({acfRTF, acfText});
  TQuorvelCore core;
  TKDNLogDocEditor *doc = core.Editor();
  doc->Clear();
  doc->SetFileText(u"before\r\nafter");
  Caret(doc, 0, 7);
  doc->CmdInsert(kdcInsertTableAtCaret, 2, 2);
  const int tables = Tables(doc);
  ASSERT_EQ(tables, 1);
  doc->Selections()->SelectAll();
  CmdClipboard(doc, kdcClipboardCopy);
  doc->Selections()->Clear();
  Caret(doc, doc->Paras()->Count() - 1, 1);
  CmdClipboard(doc, kdcClipboardPaste);
  EXPECT_EQ(Tables(doc), 2 * tables);
  TKDNClipboardStore::Instance().Close();
}

}  // namespace
}  // namespace kdn
