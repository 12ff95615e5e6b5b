/*
 * Carries out the clipboard commands on a document. Copy renders the selection as RTF, through a
 * writer registered beforehand, and as plain text, or a selected picture as a bitmap. Paste reads
 * the chosen format into a separate paragraph list and then inserts that at the caret. Cut and
 * paste are tied together through the document's observers: a tracked cut leaves one behind, and a
 * later paste of the same text uses it to record a move instead of an insertion.
 */
#include "layout/KDNClipboardCmd.h"

#include <array>
#include <memory>

#include "foundation/KDNFramework.h"
#include "layout/KDNImportDoc.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNSelections.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogPos.h"
#include "model/KDNLogSelection.h"
#include "model/KDNRevision.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

// The platform's text formats (UTF-16 and 8-bit).
constexpr Integer KUnicodeText = 13;
constexpr Integer KAnsiText = 1;

// One slot per file type, with aftTXT as the last index. The function-local static is built on
// first use, so registration works even during the static initialisation of another source file.
std::array<TKDNSelectionWriter, aftTXT + 1> &SelectionWriters() {
  static std::array<TKDNSelectionWriter, aftTXT + 1> writers;
  return writers;
}

// Opens the clipboard for the lifetime of the scope and closes it on every way out.
class TClipboardScope {
 public:
  // If opening throws, the scope was never constructed and its destructor does not run, so Close
  // only follows an open that succeeded.
  TClipboardScope(TKDNClipboard *AClipboard, bool AWrite) : FClipboard(AClipboard) {
    if (AWrite)
      FClipboard->OpenWrite();
    else
      FClipboard->OpenRead();
  }
  ~TClipboardScope() {
    // An exception leaving a destructor would end the program, so a failing Close is swallowed.
    try {
      FClipboard->Close();
    } catch (...) {
    }
  }
  // A copy would close the clipboard a second time.
  TClipboardScope(const TClipboardScope &) = delete;
  TClipboardScope &operator=(const TClipboardScope &) = delete;

 private:
  TKDNClipboard *FClipboard;
};

// A selected picture as a bitmap file; nil when it is no picture or its data does not decode.
std::unique_ptr<TMemoryStream> GraphicAsBMP(TKDNGraphicObj *AGraphic) {
  auto *LPicture = dynamic_cast<TKDNGraphicPicture *>(AGraphic);
  if (!LPicture || !LPicture->Picture() || !LPicture->Picture()->OrigData()) return nullptr;
  TMemoryStream *LData = LPicture->Picture()->OrigData();
  if (LData->Size() == 0) return nullptr;
  auto LResult = std::make_unique<TMemoryStream>();
  try {
    std::unique_ptr<TKDNBitmap> LBitmap = KDNCreate<TKDNBitmap>();
    // The stream belongs to the picture and may stand anywhere after an earlier read.
    LData->SetPosition(0);
    LBitmap->LoadFromStream(LData, LPicture->Picture()->OrigType());
    if (LBitmap->GetPixWidth() <= 0 || LBitmap->GetPixHeight() <= 0) return nullptr;
    LBitmap->SaveToStream(LResult.get(), aptBMP);
  } catch (const Exception &) {
    return nullptr;
  }
  LData->SetPosition(0);
  // A BMP file header alone takes 14 bytes, so a result of that size or less holds no image.
  if (LResult->Size() <= 14) return nullptr;
  LResult->SetPosition(0);
  return LResult;
}

void CopySelection(TKDNLogDocEditor *ADoc) {
  TKDNSelections *LSel = ADoc->Selections();
  if (!LSel->HasSelection()) return;
  TKDNClipboard *LClip = KDNGetClipboard();
  if (TKDNGraphicObj *LGraphic = LSel->IsGraphic()) {
    std::unique_ptr<TMemoryStream> LBmp = GraphicAsBMP(LGraphic);
    // Leaving before the scope opens the clipboard keeps its former content when the picture
    // cannot be converted.
    if (!LBmp) return;
    // Empties and tags the clipboard like any other copy, so that a paste knows it as ours.
    TClipboardScope LScope(LClip, true);
    LClip->SetAsStreamBMP(LBmp.get());
    return;
  }
  TKDNLogSelection *LFirst = LSel->First();
  if (!LFirst || LFirst->IsEmpty()) return;
  std::unique_ptr<TMemoryStream> LRtf;
  // An empty slot tests false; the copy then offers plain text only.
  if (const TKDNSelectionWriter &LWriter = SelectionWriters()[aftRTF]) {
    LRtf = std::make_unique<TMemoryStream>();
    LWriter(ADoc, LRtf.get(), LFirst);
    LRtf->SetPosition(0);
  }
  const String LText = LFirst->GetPlainText();
  // Both renderings are finished before the clipboard is opened for writing, so a writer that
  // throws leaves the former content in place.
  TClipboardScope LScope(LClip, true);
  if (LRtf) LClip->SetAsStreamRTF(LRtf.get());
  LClip->SetAsText(LText);
}

// The run of APara that starts at ACharPos and the one that ends just before ACharPos2.
TKDNCharRun *RunStartingAt(TKDNLogPara *APara, Integer ACharPos) {
  // Empty runs are passed over because they share their start with the run after them: with an
  // empty run and a text run both at 5, the text run is returned.
  for (int i = 0; i < APara->Count(); ++i)
    if (APara->GetItems(i)->StartPos() == ACharPos && APara->GetItems(i)->Len() > 0) return APara->GetItems(i);
  return nullptr;
}
TKDNCharRun *RunEndingAt(TKDNLogPara *APara, Integer ACharPos) {
  for (int i = APara->Count() - 1; i >= 0; --i)
    if (APara->GetItems(i)->GetEndPos() == ACharPos && APara->GetItems(i)->Len() > 0) return APara->GetItems(i);
  return nullptr;
}

void CutSelection(TKDNLogDocEditor *ADoc) {
  TKDNSelections *LSel = ADoc->Selections();
  if (!LSel->HasSelection()) return;
  CopySelection(ADoc);
  // The tracked deletion is watched, so that pasting the same text becomes a move.
  TKDNLogPara *LPara1 = nullptr, *LPara2 = nullptr;
  Integer LCP1 = 0, LCP2 = 0;
  // A selected picture is left out, since a move is recognised by comparing plain text.
  const bool LTracked = ADoc->Revision()->TrackChanges() && !LSel->IsGraphic();
  if (LTracked && LSel->First() && LSel->First()->Valid()) {
    // The ends are noted before CmdDelete, as the selection cannot be relied on to describe the
    // range afterwards.
    LPara1 = LSel->First()->FirstPos()->Para();
    LCP1 = LSel->First()->FirstPos()->CharPos();
    LPara2 = LSel->First()->LastPos()->Para();
    LCP2 = LSel->First()->LastPos()->CharPos();
  }
  ADoc->CmdDelete(kdcDelSelection);
  // An observer already registered is kept and no second one is added. Runs must start and end
  // exactly at the noted positions; if either is not found, nothing is watched and a later paste
  // counts as an ordinary insertion.
  if (LPara1 && LPara2 && ADoc->Observers()->Count() == 0) {
    TKDNCharRun *LRun1 = RunStartingAt(LPara1, LCP1);
    TKDNCharRun *LRun2 = RunEndingAt(LPara2, LCP2);
    if (LRun1 && LRun2) ADoc->Observers()->Add(LPara1, LPara2, LRun1, LRun2);
  }
  ADoc->SetRepaint(true);
}

void PastePlain(TKDNLogDocEditor *ADoc) {
  TKDNClipboard *LClip = KDNGetClipboard();
  String LText;
  {
    // The inner block closes the clipboard before the document is changed.
    TClipboardScope LScope(LClip, false);
    LText = LClip->GetAsText();
  }
  if (LText.empty()) return;
  ADoc->InsertTextUI(LText, false);
  ADoc->SetRepaint(true);
}

// Clipboard text for the text importer: UTF-8 with its byte-order mark, so that no character is
// lost to the system code page on the way.
std::unique_ptr<TStream> TextStream(TKDNClipboard *AClip) {
  if (!AClip->HasFormat(KUnicodeText) && !AClip->HasFormat(KAnsiText)) return nullptr;
  // The three bytes are the UTF-8 byte-order mark; a lone "é" thus becomes EF BB BF C3 A9.
  const std::string LUtf8 = "\xEF\xBB\xBF" + StringToUTF8(AClip->GetAsText());
  auto LStream = std::make_unique<TMemoryStream>();
  LStream->WriteBuffer(LUtf8.data(), Int64(LUtf8.size()));
  LStream->SetPosition(0);
  return LStream;
}

// What a paste reads from. A stream without an importer stands for a picture, and no stream means
// there is nothing to paste.
struct TPasteSource {
  std::unique_ptr<TKDNImportDoc> Importer;
  std::unique_ptr<TStream> Stream;
};

TPasteSource SourceOf(TKDNLogDocEditor *ADoc, TKDNClipboard *AClip, TKDNClipboardFormat AFormat) {
  TPasteSource LSource;
  switch (AFormat) {
    case acfRTF:
      LSource.Importer = KDNCreateImporter(aftRTF, ADoc);
      LSource.Stream = AClip->GetAsStreamRTF();
      break;
    case acfHTML:
      LSource.Importer = KDNCreateImporter(aftHTML, ADoc);
      LSource.Stream = AClip->GetAsStreamHTML();
      break;
    case acfText:
    case acfAnsiText:
      // acfText decides for both text formats. When it is not accepted, the source stays empty and
      // DoClipboardPaste returns without touching the document.
      if (AClip->OkPasteFormats().Contains(acfText)) {
        LSource.Importer = KDNCreateImporter(aftTXT, ADoc);
        LSource.Stream = TextStream(AClip);
      }
      break;
    case acfBitmap:
      LSource.Stream = AClip->GetAsStreamBMP();
      break;
    case acfMetafile:
      LSource.Stream = AClip->GetAsStreamWMF();
      break;
    default:
      break;
  }
  return LSource;
}

// Only RTF and HTML are probed, by creating an importer and dropping it again; a null result or an
// exception counts as unreadable, so the automatic choice moves on to the next format.
bool HasImporter(TKDNClipboardFormat AFormat, TKDNLogDocEditor *ADoc) {
  if (AFormat != acfRTF && AFormat != acfHTML) return true;
  try {
    return KDNCreateImporter(AFormat == acfRTF ? aftRTF : aftHTML, ADoc) != nullptr;
  } catch (const Exception &) {
    return false;
  }
}

// Inserts the pasted list at the caret as a tracked move: the observed deletion becomes the move's
// source, the pasted text its target, both bracketed by move-range markers.
void InsertAsMove(TKDNLogDocEditor *ADoc, TKDNLogParas *AList, TKDNObserver *AObserver) {
  // One record serves both sides: it goes to the cut text as artMoveFrom and is then retyped to
  // artMoveTo for the pasted list, so the order of these steps matters.
  std::unique_ptr<TKDNRevisionData> LRec = ADoc->MakeRevision(artMoveFrom);
  AObserver->ChangeRevision(LRec.get());
  AObserver->MakeMoveRevision();
  LRec->FRevType = artMoveTo;
  AList->ApplyRevision(LRec.get());
  TKDNLogPara *LFirst = AList->_FirstPara();
  TKDNLogPara *LLast = AList->_LastPara();
  if (!LFirst || !LLast) return;
  // The markers let the ends of the pasted text be found again in the document's own paragraphs
  // after Insert, without relying on LFirst and LLast.
  LFirst->Runs()->InsertMarker(KDN_PASTE_MARKER_START, 0);
  LLast->Runs()->AddMarker(KDN_PASTE_MARKER_END);
  TKDNLogPara *LCaretPara = ADoc->CaretPos()->Para();
  TKDNLogParas *LParas = LCaretPara->Paras();
  // Taken before the insertion as the paragraph where the marker search begins.
  const int LIndex = LCaretPara->Index();
  TKDNLogPos LPos;
  LPos.Assign(ADoc->CaretPos());
  LParas->Insert(&LPos, AList);
  TKDNLogPara *LPara1 = nullptr, *LPara2 = nullptr;
  TKDNCharRun *LMark1 = nullptr, *LMark2 = nullptr;
  if (!LParas->FindMarker(LIndex, KDN_PASTE_MARKER_START, LPara1, LMark1) ||
      !LParas->FindMarker(LIndex, KDN_PASTE_MARKER_END, LPara2, LMark2))
    throw Exception(String(u"Error applying revision"));
  // The linked runs go outside the markers: the first at the start marker's index, the second one
  // past the end marker. With markers at 2 and 4 around one run, the first insertion shifts them
  // to 3 and 5 and the second run goes in at 6; deleting the markers leaves the linked runs at 2
  // and 4 with the text at 3. Index() has to be read afresh at each step.
  TKDNCharRunLinked *LStart = LPara1->Runs()->InsertLinked(nullptr, LMark1->Index(), acrltRevision);
  LStart->FRevision = LRec->Clone();
  LStart->FRevision->FName = LRec->FName;
  TKDNCharRunLinked *LEnd = LStart->InsertNext(LPara2->Runs(), LMark2->Index() + 1, LPara2);
  LEnd->FRevision = LRec->Clone();
  LEnd->FRevision->FName = LRec->FName;
  LPara1->Runs()->Delete(LMark1->Index());
  LPara2->Runs()->Delete(LMark2->Index());
  TKDNLogPos LAfter;
  LAfter.Assign(LPara2, LEnd->GetEndPos());
  ADoc->CaretPos()->MoveToPos(&LAfter);
  // The observer serves one move only: pasting again inserts normally, and the next tracked cut
  // finds room to register its own.
  ADoc->Observers()->Delete(AObserver);
}

}  // namespace

// AType must lie within the table, up to aftTXT. Registering a type again replaces its writer, and
// an empty function removes it.
void KDNRegisterSelectionWriter(TKDNFileType AType, TKDNSelectionWriter AWriter) {
  SelectionWriters()[AType] = std::move(AWriter);
}

bool KDNHasSelectionWriter(TKDNFileType AType) {
  return bool(SelectionWriters()[AType]);
}

void DoClipboardPaste(TKDNLogDocEditor *ADoc, TKDNClipboardFormat AFormat) {
  TKDNClipboard *LClip = KDNGetClipboard();
  const TKDNHasClipboardFormat LFormats = LClip->Formats();
  // Held open to the end of the paste, because the streams are fetched and IsInternal is asked
  // under it.
  TClipboardScope LScope(LClip, false);
  TKDNClipboardFormat LFormat = AFormat;
  if (LFormat == acfNone) {
    // The richest format present that this build can read.
    for (TKDNClipboardFormat f : {acfRTF, acfHTML, acfText, acfAnsiText, acfBitmap, acfMetafile})
      if (LFormats[f] && HasImporter(f, ADoc)) {
        LFormat = f;
        break;
      }
  }
  if (LFormat == acfNone) return;
  TPasteSource LSource = SourceOf(ADoc, LClip, LFormat);
  if (!LSource.Stream) return;
  if (!LSource.Importer) {
    // A picture at the caret.
    if (LFormat != acfBitmap && LFormat != acfMetafile) return;
    if (ADoc->Selections()->HasSelection()) ADoc->CmdDelete(kdcDelSelection);
    if (!ADoc->CaretPos()->Para()) return;
    ADoc->CmdInsert(kdcInsertImageAtCaret, LSource.Stream.get());
    // The picture counts as one position, so this puts the caret just behind it.
    ADoc->CmdMove(kdcMoveRelative, 1);
    ADoc->SetRepaint(true);
    return;
  }
  LSource.Importer->SetModifyLayout(false);
  // Read in full first: content that does not read leaves the document as it was.
  auto LList = std::make_unique<TKDNLogParas>(nullptr, ADoc->ParaManager());
  LSource.Importer->LoadFromStream(LSource.Stream.get(), LList.get(), false);
  // Checked before the selection is deleted, so that pasting empty content does not erase what was
  // selected.
  if (LList->Empty()) return;
  if (ADoc->Selections()->HasSelection()) ADoc->CmdDelete(kdcDelSelection);
  if (!ADoc->CaretPos()->Para()) {
    // The insertion below goes through the caret's paragraph, so an empty document first gets one
    // to hold it.
    if (ADoc->Paras()->Empty()) ADoc->Paras()->AppendPara();
    ADoc->CaretPos()->Reset(ADoc->Paras()->First());
  }
  // A copy of the caret from before the insertion; the caret itself moves on, while run merging
  // and OnInsertText need the place where the pasted text begins.
  TKDNLogPos LStart;
  LStart.Assign(ADoc->CaretPos());
  const bool LTracked = ADoc->Revision()->TrackChanges();
  TKDNObserver *LObserver = ADoc->Observers()->Last();
  // A move needs all of this: tracking on, a clipboard filled by this library, and a latest
  // observer that watches a deletion of exactly the same plain text. Otherwise the text goes in as
  // a plain or tracked insertion.
  if (LTracked && LClip->IsInternal() && LObserver && LObserver->IsRevision(artDelete) &&
      LObserver->GetPlainText() == LList->GetPlainText()) {
    InsertAsMove(ADoc, LList.get(), LObserver);
  } else {
    // Caret steps over the pasted text, one for each break between paragraphs: "ab" and "cde" give
    // 5 + 2 - 1 = 6. It is measured before Insert is handed the list.
    const Integer LMove = LList->TextLength() + LList->Count() - 1;
    if (LTracked) {
      std::unique_ptr<TKDNRevisionData> LRec = ADoc->MakeRevision(artInsert);
      LList->ApplyRevision(LRec.get());
    }
    TKDNLogPos LPos;
    LPos.Assign(ADoc->CaretPos());
    ADoc->CaretPos()->Para()->Paras()->Insert(&LPos, LList.get());
    ADoc->CmdMove(kdcMoveRelative, LMove);
  }
  if (LStart.Para()) LStart.Para()->CombineCharRuns();
  if (ADoc->OnInsertText()) ADoc->OnInsertText()(&LStart);
  ADoc->SetDirty(true);
  ADoc->SetRepaint(true);
}

void CmdClipboard(TKDNLogDocEditor *ADoc, TKDNCommand ACmd, TKDNClipboardFormat AFormat) {
  // A null document and commands outside these four are ignored. AFormat matters only to
  // kdcClipboardPaste, where acfNone leaves the choice to DoClipboardPaste.
  if (!ADoc) return;
  switch (ACmd) {
    case kdcClipboardCopy:
      CopySelection(ADoc);
      break;
    case kdcClipboardCut:
      CutSelection(ADoc);
      break;
    case kdcClipboardPaste:
      DoClipboardPaste(ADoc, AFormat);
      break;
    case kdcClipboardPastePlain:
      PastePlain(ADoc);
      break;
    default:
      break;
  }
}

}  // namespace kdn
