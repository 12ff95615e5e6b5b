/*
 * Turns plain text into paragraphs of runs, tracks a range of runs while a document is edited, and
 * keeps the table that maps a file type to its importer. On a text load the bytes go through
 * decoding, line splitting and run building. The editor overload of the stream load then validates
 * the body and resets the caret, while the list overload stops after the paragraphs are added.
 * Observers hold plain pointers to their two boundary runs and find the runs between by walking
 * the live paragraphs, so both boundaries must still exist when a range is walked.
 */
#include "layout/KDNImportDoc.h"

#include <vector>

#include "foundation/KDNMemoryBudget.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogPos.h"
#include "rtl/CodePages.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

// ---------------------------------------------------------------------------------------------
// Importers
// ---------------------------------------------------------------------------------------------

TKDNImportDoc::TKDNImportDoc(TKDNLogDocEditor *AEditor) : FDoc(AEditor), FModifyLayout(true) {}
TKDNImportDoc::~TKDNImportDoc() = default;

TKDNImportText::TKDNImportText(TKDNLogDocEditor *AEditor) : FDoc(AEditor) {}
TKDNImportText::~TKDNImportText() = default;

namespace {

// Lines split at CR LF, CR or LF; a line end at the very end starts no further line.
std::vector<String> SplitLines(const String &AText) {
  // "a\n\nb" gives "a", "" and "b", "a\n" gives only "a", and empty text gives no lines at all.
  std::vector<String> lines;
  String line;
  bool pending = false;
  for (size_t i = 0; i < AText.size(); ++i) {
    const Char c = AText[i];
    if (c == u'\r' || c == u'\n') {
      lines.push_back(line);
      line.clear();
      pending = false;
      // Steps over the LF of a CR LF pair; otherwise "a\r\nb" would gain an empty line in the
      // middle.
      if (c == u'\r' && i + 1 < AText.size() && AText[i + 1] == u'\n') ++i;
    } else {
      line += c;
      pending = true;
    }
  }
  if (pending) lines.push_back(line);
  return lines;
}

// The line as runs: text kept as it is (a backslash is text here, not a format code) and a tab
// run for each tab, as the document's own file text has them.
void AppendLine(TKDNLogPara *APara, const String &ALine) {
  size_t start = 0;
  // Runs one step past the last character so that the text after the last tab is flushed too.
  // "a\t\tb" becomes text, tab, tab, text; the empty piece between the tabs adds no run.
  for (size_t i = 0; i <= ALine.size(); ++i) {
    if (i < ALine.size() && ALine[i] != u'\t') continue;
    if (i > start) APara->AppendPlainText(ALine.substr(start, i - start));
    if (i < ALine.size()) APara->AppendTab();
    start = i + 1;
  }
  // An empty line still gets one empty run, so the paragraph is not left without runs.
  if (APara->Count() == 0) APara->AppendPlainText(String());
}

void ReadLines(TStream *AStream, TKDNLogParas *AParas) {
  const Int64 n = std::max<Int64>(0, AStream->Size() - AStream->Position());
  std::string bytes(static_cast<size_t>(n), '\0');
  // Cuts the buffer to what was really read, since a short read would otherwise leave zero bytes
  // to be decoded as text.
  bytes.resize(static_cast<size_t>(AStream->Read(bytes.data(), n)));
  const std::vector<String> lines = SplitLines(KDNDecodePlainText(bytes));
  for (size_t i = 0; i < lines.size(); ++i) {
    TKDNLogPara *para = AParas->AppendPara();
    AppendLine(para, lines[i]);
    // Every paragraph but the last of this text gets the mark: for "a\nb" it is set on "a" and not
    // on "b".
    para->SetPilcrow(i + 1 < lines.size());
  }
}

}  // namespace

String KDNDecodePlainText(std::string_view ABytes) {
  if (ABytes.substr(0, 3) == "\xEF\xBB\xBF") return AnsiToString(ABytes.substr(3), CP_UTF8);
  if (ABytes.substr(0, 2) == "\xFF\xFE") return AnsiToString(ABytes.substr(2), CP_UTF16LE);
  if (ABytes.substr(0, 2) == "\xFE\xFF") return AnsiToString(ABytes.substr(2), 1201);
  // Must come before the code page fallback, because that one accepts bytes without a check and
  // its result depends on the machine. Pure ASCII and empty input already end here.
  if (IsValidUTF8(ABytes)) return AnsiToString(ABytes, CP_UTF8);
  return AnsiToString(ABytes, CP_ACP);
}

void TKDNImportText::LoadFromFile(const String &AFilename) {
  const TKDNLoadBudget budget(AFilename);
  // Opened before LoadFromStream clears the document, so if opening raises, the old body is still
  // there.
  TFileStream stream(AFilename, fmOpenRead | fmShareDenyNone);
  LoadFromStream(&stream, false);
}

void TKDNImportText::LoadFromFile(const String &AFilename, TKDNLogParas *AParas) {
  const TKDNLoadBudget budget(AFilename);
  TFileStream stream(AFilename, fmOpenRead | fmShareDenyNone);
  LoadFromStream(&stream, AParas, false);
}

void TKDNImportText::LoadFromStream(TStream *AStream, bool AAppend) {
  const TKDNLoadBudget budget;
  if (!AAppend) FDoc->Clear();
  TKDNLogParas *body = FDoc->Paras();
  ReadLines(AStream, body);
  // An empty text still leaves the editor a paragraph to stand in.
  if (body->Empty()) body->AppendPara()->AppendPlainText(String());
  // The caret is reset only after this, when the body is known to hold at least one paragraph for
  // First() to return.
  body->Validate();
  TKDNCaretLogPhyPosition *caret = FDoc->CaretPos();
  caret->Clear();
  caret->Reset(body->First());
}

void TKDNImportText::LoadFromStream(TStream *AStream, TKDNLogParas *AParas, bool) {
  const TKDNLoadBudget budget;
  // Adds after whatever AParas already holds, whichever flag is passed. Empty text adds nothing
  // here, unlike the editor overload.
  ReadLines(AStream, AParas);
}

// ---------------------------------------------------------------------------------------------
// Observers
// ---------------------------------------------------------------------------------------------

TKDNObserver::TKDNObserver(TKDNLogPara *APara1, TKDNLogPara *APara2, TKDNCharRun *ACharRun1, TKDNCharRun *ACharRun2)
    : FCharRun1(ACharRun1), FCharRun2(ACharRun2) {
  // An end is set only when both its paragraph and its run are given. The range spans from the
  // start of the first run to the end of the last, so both are covered whole.
  if (APara1 && ACharRun1) FirstPos()->Assign(APara1, ACharRun1->StartPos());
  if (APara2 && ACharRun2) LastPos()->Assign(APara2, ACharRun2->GetEndPos());
}

TKDNObserver::~TKDNObserver() = default;

bool TKDNObserver::EqualFirstOrLast(TKDNLogPara *APara, TKDNCharRun *ACharRun) const {
  return (APara == FirstPos()->Para() && ACharRun == FCharRun1) ||
         (APara == LastPos()->Para() && ACharRun == FCharRun2);
}

template <typename F>
bool TKDNObserver::Walk(F AVisit) {
  TKDNLogPara *para = FirstPos()->Para();
  TKDNLogPara *last = LastPos()->Para();
  if (!para || !FCharRun1) return false;
  // This start index holds for the first paragraph only; later paragraphs are walked from 0.
  int index = FCharRun1->Index();
  while (para) {
    for (; index < para->Count(); ++index) {
      TKDNCharRun *cr = para->GetItems(index);
      const bool isLast = cr == FCharRun2 && para == last;
      if (!AVisit(cr, isLast)) return false;
      if (isLast) return true;
    }
    // The last paragraph ended without meeting FCharRun2, for instance because that run now sits
    // elsewhere, so the walk reports failure instead of running on through the document.
    if (para == last) return false;
    para = para->Next();
    index = 0;
  }
  return false;
}

bool TKDNObserver::IsRevision(TKDNRevisionType AType) {
  // A range of a single run gives true without a test, since its only run is also the last.
  return Walk([&](TKDNCharRun *ACR, bool AIsLast) { return AIsLast || ACR->HasAnyRevision(AType); });
}

void TKDNObserver::ChangeRevision(TKDNRevisionData *ARevision) {
  if (!ARevision) return;
  Walk([&](TKDNCharRun *ACR, bool) {
    // Stopping here does not undo anything: runs visited earlier keep the new contents.
    if (!ACR->Revision()) return false;
    ACR->Revision()->Assign(ARevision);
    return true;
  });
}

void TKDNObserver::MakeMoveRevision() {
  if (!FCharRun1 || !FCharRun1->Revision()) return;
  TKDNLogPara *first = FirstPos()->Para();
  TKDNLogPara *last = LastPos()->Para();
  if (!first || !last || !FCharRun2) return;
  // The start marker goes before the first run, with a copy of its revision.
  TKDNCharRunLinked *start = first->Runs()->InsertLinked(nullptr, FCharRun1->Index(), acrltRevision);
  // A copy drops the internal name, which is what ties the two halves of a move together: the
  // markers keep the name of the run they copy.
  start->FRevision = FCharRun1->Revision()->Clone();
  // Has to be set before the end marker is placed, because the check on the last run compares
  // against this name.
  start->FRevision->FName = FCharRun1->Revision()->FName;
  FCharRun1 = start;
  // The end marker goes after the last run, unless that run is not part of the same move: then
  // after the last run of the paragraph before the last one, which ends the range instead.
  TKDNCharRun *after = FCharRun2;
  TKDNLogPara *endPara = last;
  if (!after->Revision() || after->Revision()->FName != start->Revision()->FName) {
    TKDNLogPara *prev = last->Prev();
    // Without a previous paragraph that has runs, the end marker stays behind the original last
    // run.
    if (prev && prev->Count() > 0) {
      endPara = prev;
      after = prev->CRLast();
    }
  }
  // The index is read only now, after the start marker went in. With first and last run at 2 and 4
  // of one paragraph, the start marker takes 2, the last run moves to 5 and the end marker goes to
  // 6.
  TKDNCharRunLinked *end = start->InsertNext(endPara->Runs(), after->Index() + 1, endPara);
  if (after->Revision()) {
    end->FRevision = after->Revision()->Clone();
    end->FRevision->FName = after->Revision()->FName;
  }
  FCharRun2 = end;
  LastPos()->Assign(endPara, end->GetEndPos());
  first->DoInheritCHPX(start);
  endPara->DoInheritCHPX(end);
}

TKDNObservers::~TKDNObservers() = default;

TKDNObserver *TKDNObservers::Add(TKDNLogPara *APara1, TKDNLogPara *APara2, TKDNCharRun *ACharRun1,
                                 TKDNCharRun *ACharRun2) {
  // The list owns the new observer; the caller gets a borrowed pointer that ends with Delete.
  return AddNew(std::make_unique<TKDNObserver>(APara1, APara2, ACharRun1, ACharRun2));
}

void TKDNObservers::Delete(TKDNObserver *AObserver) {
  Remove(AObserver);
}

TKDNObserver *TKDNObservers::Change(TKDNLogPara *APara, TKDNCharRun *ACharRun, TKDNCharRunChange) {
  // Only the two boundaries are compared, by pointer; a run inside a watched range finds nothing.
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->EqualFirstOrLast(APara, ACharRun)) return Items(i);
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Importer registry
// ---------------------------------------------------------------------------------------------

namespace {

TKDNImporterFactory &ImporterSlot(TKDNFileType AType) {
  // Built on first call, so registration works even from another unit's static initialiser. Types
  // beyond aftTXT share the aftUnknown slot, which keeps the index in bounds.
  static TKDNImporterFactory LSlots[aftTXT + 1];
  return LSlots[AType <= aftTXT ? AType : aftUnknown];
}

const char16_t *FileTypeName(TKDNFileType AType) {
  switch (AType) {
    case aftDOCX:
      return u"DOCX";
    case aftDOC:
      return u"DOC";
    case aftRTF:
      return u"RTF";
    case aftHTML:
      return u"HTML";
    case aftPDF:
      return u"PDF";
    case aftODT:
      return u"ODT";
    case aftTXT:
      return u"text";
    default:
      return u"an unknown file type";
  }
}

}  // namespace

void KDNRegisterImporter(TKDNFileType AType, TKDNImporterFactory AFactory) {
  ImporterSlot(AType) = std::move(AFactory);
}

std::unique_ptr<TKDNImportDoc> KDNCreateImporter(TKDNFileType AType, TKDNLogDocEditor *AEditor) {
  // A registered factory wins, even over the built-in text importer; an empty slot tests false and
  // falls through.
  if (const TKDNImporterFactory &LFactory = ImporterSlot(AType)) return LFactory(AEditor);
  if (AType == aftTXT) return std::make_unique<TKDNImportText>(AEditor);
  // With nothing registered for aftRTF the message reads "No reader for RTF is available".
  throw Exception(Format(u"No reader for %s is available", {String(FileTypeName(AType))}));
}

}  // namespace kdn
