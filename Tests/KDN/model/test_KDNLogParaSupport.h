#pragma once
// A paragraph list over the model test document with a minimal container, and a compact
// description of a paragraph's runs for the paragraph tests.
#include <memory>
#include <vector>

#include "ModelTestDoc.h"
#include "model/KDNCharRun.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"

namespace kdn::test {

// Answers navigation inside one flat list (no tables).
class FlatParaIterator : public TKDNLogParaIterator {
 public:
  TKDNLogParas *FList = nullptr;
  int TextBoxes = 0;

  void DoAddTextBox(TKDNLogPara *, TKDNGrTextBox *, TKDNGrTextBox *) override { ++TextBoxes; }
  TKDNLogPara *FirstPara() override { return At(0); }
  TKDNLogPara *LastPara() override { return FList ? At(FList->Count() - 1) : nullptr; }
  TKDNLogPara *NextPara(TKDNLogParaItem *AItem) override { return AItem ? At(AItem->Index() + 1) : nullptr; }
  TKDNLogPara *PrevPara(TKDNLogParaItem *AItem) override { return AItem ? At(AItem->Index() - 1) : nullptr; }
  TKDNLogPara *NextRow(TKDNLogParaItem *) override { return nullptr; }
  TKDNLogPara *PrevRow(TKDNLogParaItem *) override { return nullptr; }
  TKDNTableCell *NextCell() override { return nullptr; }
  TKDNTableCell *PrevCell() override { return nullptr; }
  TKDNTableCell *NextCellDown() override { return nullptr; }
  TKDNTableCell *NextCellUp() override { return nullptr; }
  TKDNTableCell *NextCellLeft() override { return nullptr; }
  TKDNTableCell *NextCellRight() override { return nullptr; }

 private:
  TKDNLogPara *At(int I) {
    if (!FList || I < 0 || I >= FList->Count()) return nullptr;
    TKDNLogParaItem *it = FList->GetItems(I);
    return it->Type_() == alptPara ? static_cast<TKDNLogPara *>(it) : nullptr;
  }
};

struct ParaTestDoc {
  ModelTestDoc Doc;
  FlatParaIterator Iter;
  std::unique_ptr<TKDNLogParas> Paras;
  int Dirty = 0;

  ParaTestDoc() {
    Paras = std::make_unique<TKDNLogParas>(&Iter, &Doc.Root);
    Iter.FList = Paras.get();
    Paras->SetOnDirtyPara([this](TKDNLogPara *) { ++Dirty; });
  }
  ~ParaTestDoc() { Paras.reset(); }

  // A paragraph at the end of the list, filled from pieces: u"\t" a tab, u"#" a line break, u"|"
  // a bookmark marker (no field), any other text a text run (u"" an empty one).
  TKDNLogPara *Add(const std::vector<String> &APieces = {}) {
    TKDNLogPara *p = Paras->_Add();
    for (const String &piece : APieces) {
      if (piece == u"\t")
        p->Runs()->AddTab();
      else if (piece == u"#")
        p->Runs()->AddBreak(acrbtLineBreak);
      else if (piece == u"|")
        p->Runs()->AddLinked(nullptr, nullptr, acrltBookmark);
      else
        p->Runs()->Add()->SetText(piece);
    }
    return p;
  }
};

// Character properties with bold set.
inline std::unique_ptr<TKDNCHPX> Bold(ModelTestDoc &ADoc) {
  auto c = std::make_unique<TKDNCHPX>(&ADoc.MasterCHP);
  c->SetBold(true);
  return c;
}

// The runs of a paragraph as text: pieces joined by "/", a text run as its text, other kinds as
// T (tab), B (break), G (graphic), P (picture), H:text (hyperlink), F:text (simple field),
// L (linked marker), N (footnote or reference), C (field character), I (instruction).
inline String Describe(TKDNLogPara *APara) {
  String s;
  for (int i = 0; i < APara->Count(); ++i) {
    if (i > 0) s += u'/';
    TKDNCharRun *cr = APara->GetItems(i);
    switch (cr->Type_()) {
      case acrtText:
        s += cr->RawText();
        break;
      case acrtTab:
        s += u'T';
        break;
      case acrtBreak:
        s += u'B';
        break;
      case acrtGraphic:
        s += u'G';
        break;
      case acrtPicture:
        s += u'P';
        break;
      case acrtHyperlink:
        s += u"H:" + cr->RawText();
        break;
      case acrtSimpleField:
        s += u"F:" + cr->RawText();
        break;
      case acrtLinked:
        s += u'L';
        break;
      case acrtFootnote:
      case acrtFootnoteRef:
        s += u'N';
        break;
      case acrtFldChar:
        s += u'C';
        break;
      case acrtInstrText:
        s += u'I';
        break;
    }
  }
  return s;
}

}  // namespace kdn::test
