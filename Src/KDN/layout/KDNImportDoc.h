#pragma once
// Importers and observers. TKDNImportDoc is the base of the importers that read a foreign format
// into an editor or into a detached paragraph list (RTF, HTML and the plain-text importer here);
// the editor's paste and append use importers only through it. An observer watches a range of runs
// across edits: after a tracked deletion the editor keeps one over the deleted runs, so that a
// following paste of the same text can become a tracked move.
#include <functional>
#include <memory>

#include "foundation/KDNDefs.h"
#include "model/KDNLogSelection.h"
#include "rtl/ObjectList.h"
#include "rtl/Types.h"

namespace kdn {

class TStream;
class TKDNLogDocEditor;
class TKDNLogPara;
class TKDNLogParas;
class TKDNCharRun;
class TKDNRevisionData;
enum TKDNRevisionType : uint8_t;
enum TKDNCharRunChange : uint8_t;

class TKDNImportDoc : public TObject {
 public:
  // FDoc := AEditor, FModifyLayout := true.
  explicit TKDNImportDoc(TKDNLogDocEditor *AEditor);
  ~TKDNImportDoc() override;

  virtual void LoadFromFile(const String &AFilename) = 0;
  virtual void LoadFromFile(const String &AFilename, TKDNLogParas *AParas) = 0;
  virtual void LoadFromStream(TStream *AStream, bool AAppend) = 0;
  virtual void LoadFromStream(TStream *AStream, TKDNLogParas *AParas, bool AAppend) = 0;

  TKDNLogDocEditor *Doc() const { return FDoc; }
  bool ModifyLayout() const { return FModifyLayout; }
  void SetModifyLayout(bool AValue) { FModifyLayout = AValue; }

  TKDNLogDocEditor *FDoc = nullptr;  // not owned
  // The importer may change the page setup (the paste switches it off).
  bool FModifyLayout = false;

 protected:
  // Leaves the editor nil and the layout flag off.
  TKDNImportDoc() = default;
};

// Plain text: one paragraph per line.
class TKDNImportText : public TKDNImportDoc {
 public:
  // Keeps the editor in its own field; the base's editor stays nil and its layout flag off.
  explicit TKDNImportText(TKDNLogDocEditor *AEditor);
  ~TKDNImportText() override;

  void LoadFromFile(const String &AFilename) override;
  void LoadFromFile(const String &AFilename, TKDNLogParas *AParas) override;
  // Replaces the body (or appends to it) and puts the caret at the start of the document.
  void LoadFromStream(TStream *AStream, bool AAppend) override;
  // Into AParas; no validation and no caret move (the caller inserts the list).
  void LoadFromStream(TStream *AStream, TKDNLogParas *AParas, bool AAppend) override;

  TKDNLogDocEditor *Editor() const { return FDoc; }

 private:
  TKDNLogDocEditor *FDoc = nullptr;  // not owned
};

// The RTF and HTML readers live in a layer above the editor; that layer registers a factory for
// each here, and the editor's append and paste create their readers through it.
using TKDNImporterFactory = std::function<std::unique_ptr<TKDNImportDoc>(TKDNLogDocEditor *AEditor)>;
// Replaces the factory of the type; an empty factory removes it.
void KDNRegisterImporter(TKDNFileType AType, TKDNImporterFactory AFactory);
// A new importer of the type bound to AEditor, owned by the caller. Plain text is always there; for
// a type without a registered reader raises "No reader for %s is available" (RTF, HTML, ...).
std::unique_ptr<TKDNImportDoc> KDNCreateImporter(TKDNFileType AType, TKDNLogDocEditor *AEditor);

// Decodes plain text: a byte-order mark (UTF-8, UTF-16 little- or big-endian) decides; without
// one, valid UTF-8 is read as UTF-8 and anything else in the system code page.
String KDNDecodePlainText(std::string_view ABytes);

// A watched range of runs, from FCharRun1 in the first paragraph to FCharRun2 in the last.
class TKDNObserver : public TKDNLogSelection {
 public:
  TKDNObserver(TKDNLogPara *APara1, TKDNLogPara *APara2, TKDNCharRun *ACharRun1, TKDNCharRun *ACharRun2);
  ~TKDNObserver() override;

  // (APara, ACharRun) is the first paragraph with the first run or the last with the last run.
  bool EqualFirstOrLast(TKDNLogPara *APara, TKDNCharRun *ACharRun) const;
  // Every run from the first boundary up to the last (that one not tested) has such a revision.
  bool IsRevision(TKDNRevisionType AType);
  // Each run of the range takes the contents of ARevision, up to the first run without one.
  void ChangeRevision(TKDNRevisionData *ARevision);
  // Brackets the range with a pair of linked move markers.
  void MakeMoveRevision();

  TKDNCharRun *CharRun1() const { return FCharRun1; }
  TKDNCharRun *CharRun2() const { return FCharRun2; }

  TKDNCharRun *FCharRun1 = nullptr;  // not owned
  TKDNCharRun *FCharRun2 = nullptr;  // not owned

 private:
  // Calls AVisit for the runs from FCharRun1 on, crossing into following paragraphs, until it
  // answers false or FCharRun2 in the last paragraph was visited; true when that one was reached.
  template <typename F>
  bool Walk(F AVisit);
};

class TKDNObservers : public TKDNObjectList<TKDNObserver> {
 public:
  TKDNObservers() = default;
  ~TKDNObservers() override;

  using TKDNObjectList<TKDNObserver>::Add;
  TKDNObserver *Add(TKDNLogPara *APara1, TKDNLogPara *APara2, TKDNCharRun *ACharRun1, TKDNCharRun *ACharRun2);
  // Frees the observer; nothing when it is not listed.
  void Delete(TKDNObserver *AObserver);
  // The first observer whose boundary is (APara, ACharRun); nil when none. AChange is not used.
  TKDNObserver *Change(TKDNLogPara *APara, TKDNCharRun *ACharRun, TKDNCharRunChange AChange);
  TKDNObserver *GetItems(int Index) const { return Items(Index); }
  // The observer at index 0 (the editor keeps at most one); nil when there is none.
  TKDNObserver *Last() const { return Count() ? Items(0) : nullptr; }
};

}  // namespace kdn
