// Drives random command sequences over a small document: each byte picks a command (typing takes
// the next byte as its character, a few bytes insert a small table). Nothing may crash; after every
// command the caret lies in the body within its paragraph, and the file text can be made.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "foundation/KDNErrors.h"
#include "layout/KDNCommands.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNSelections.h"
#include "model/KDNDocData.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNRevision.h"
#include "rtl/Exception.h"

namespace {

using namespace kdn;

const TKDNCommand KCommands[] = {
    kdcMoveCharLeft,
    kdcMoveCharRight,
    kdcMoveWordLeft,
    kdcMoveWordRight,
    kdcMoveParaUp,
    kdcMoveParaDown,
    kdcMoveEndOfDoc,
    kdcMoveBeginningOfDoc,
    kdcSelectCharLeft,
    kdcSelectCharRight,
    kdcSelectWordLeft,
    kdcSelectWordRight,
    kdcSelectParaDown,
    kdcSelectWord,
    kdcSelectPara,
    kdcSelectAll,
    kdcSelectClear,
    kdcControlNewPara,
    kdcControlTab,
    kdcControlBullet,
    kdcControlNumbering,
    kdcControlSectionBreak,
    kdcDelCharLeft,
    kdcDelCharRight,
    kdcDelAtCaret,
    kdcDelWordLeft,
    kdcDelWordRight,
    kdcDelSelection,
    kdcMoveCellNext,
    kdcMoveCurrent,
    kdcFormatBold,
    kdcFormatIncFont,
    kdcFormatDecFont,
    kdcFormatParaIncIndentLeft,
    kdcFormatParaDecIndentHanging,
    kdcFormatParaBullet,
    kdcFormatSuperscript,
    kdcFormatParaCenter,
    kdcControlLineBreak,
    kdcControlPageBreak,
    kdcInsertFootnote,
    kdcInsertEndnote,
    kdcInsertHorizLineAtCaret,
    kdcTableInsertRowsBelow,
    kdcTableInsertColsLeft,
    kdcTableDeleteRow,
    kdcTableDeleteCol,
    kdcTableSelect,
    kdcSelectRevisionNext,
    kdcSelectRevisionPrev,
    kdcRevisionAccept,
    kdcRevisionReject,
    kdcRevisionAcceptAll,
    kdcRevisionRejectAll,
    kdcMoveCellPrev,
    kdcMoveLineDown,
    kdcTableMergeCells,
};
constexpr size_t KCount = sizeof(KCommands) / sizeof(KCommands[0]);

void Check(TKDNLogDocEditor &ADoc) {
  TKDNCaretLogPhyPosition *caret = ADoc.CaretPos();
  if (TKDNLogPara *p = caret->Para()) {
    TKDNLogParas *list = p->Paras();
    if (!list || p->Index() < 0 || p->Index() >= list->Count() || list->Items(p->Index()) != p) __builtin_trap();
    // A paragraph without runs (a new table cell's) has its one position at 1.
    if (caret->CharPos() < 1 || caret->CharPos() > std::max<Integer>(1, caret->EndOfParaPos())) __builtin_trap();
  }
  (void)ADoc.FileText();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 400) return 0;
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  doc.SetFileText(u"ab cd\r\nef");
  doc.Revision()->SetTrackChanges((data[0] & 1) != 0);
  doc.Command(kdcMoveCurrent);
  doc.Command(kdcMoveBeginningOfDoc);
  for (size_t i = 1; i < size; ++i) {
    const uint8_t b = data[i];
    if (b >= 0xD8 && b < 0xE0) {
      // A small table at the caret.
      doc.Command(kdcInsertTableAtCaret, Integer(1 + b % 3), Integer(1 + (b >> 1) % 3));
    } else if (b >= 0xE0 && i + 1 < size) {
      const char16_t c = static_cast<char16_t>(u'a' + data[++i] % 27);
      doc.Command(kdcInsertAtCaret, String(1, c == u'a' + 26 ? u' ' : c));
    } else {
      doc.Command(KCommands[b % KCount]);
    }
    Check(doc);
  }
  return 0;
}
