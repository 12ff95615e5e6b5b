#pragma once
// Shared by the table tests: a body list over the model test document with a minimal top-level
// container, and builders for tables whose cells hold given texts.
#include <initializer_list>

#include "ModelTestDoc.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"

namespace {

using namespace kdn;
using kdn::test::ModelTestDoc;

// The top-level container: navigation stays inside the body list.
class BodyIterator : public TKDNLogParaIterator {
 public:
  TKDNLogParas *Body = nullptr;
  void DoAddTextBox(TKDNLogPara *, TKDNGrTextBox *, TKDNGrTextBox *) override {}
  TKDNLogPara *FirstPara() override { return Body->First(); }
  TKDNLogPara *LastPara() override { return Body->Last(); }
  TKDNLogPara *NextPara(TKDNLogParaItem *AItem) override { return Body->Next(AItem); }
  TKDNLogPara *PrevPara(TKDNLogParaItem *AItem) override {
    if (AItem->Index() == 0) return nullptr;
    TKDNLogParaItem *prev = Body->GetItems(AItem->Index() - 1);
    return prev->Type_() == alptTable ? static_cast<TKDNTable *>(prev)->LastPara() : static_cast<TKDNLogPara *>(prev);
  }
  TKDNLogPara *NextRow(TKDNLogParaItem *AItem) override { return Body->Next(AItem); }
  TKDNLogPara *PrevRow(TKDNLogParaItem *AItem) override { return Body->Prev(AItem); }
  TKDNTableCell *NextCell() override { return nullptr; }
  TKDNTableCell *PrevCell() override { return nullptr; }
  TKDNTableCell *NextCellDown() override { return nullptr; }
  TKDNTableCell *NextCellUp() override { return nullptr; }
  TKDNTableCell *NextCellLeft() override { return nullptr; }
  TKDNTableCell *NextCellRight() override { return nullptr; }
};

struct TableDoc {
  ModelTestDoc Doc;
  BodyIterator Iterator;
  TKDNLogParas Body{&Iterator, &Doc.Root};

  TableDoc() {
    Iterator.Body = &Body;
    // A page whose text area is 450 points wide.
    Doc.MasterSEP.SetPageWidth(600);
    Doc.MasterSEP.FMargLeft = 75;
    Doc.MasterSEP.FMargRight = 75;
  }
};

// Appends a table to AList whose rows hold cells with the given texts; every cell 100 points wide.
inline TKDNTable *AddTextTable(TKDNLogParas &AList, std::initializer_list<std::initializer_list<String>> ARows) {
  TKDNTable *t = AList.AddTable();
  for (const auto &texts : ARows) {
    TKDNTableRow *row = t->Add();
    for (const String &s : texts) {
      TKDNTableCell *c = row->Add();
      c->SetWidth(100);
      c->Paras()->AppendPara(s);
    }
  }
  return t;
}

inline String ParaText(TKDNLogPara *APara) {
  return APara ? APara->GetPlainText() : String(u"<nil>");
}

// The text of every paragraph of a cell, joined by '|'.
inline String CellText(TKDNTableCell *ACell) {
  String s;
  TKDNLogParas *list = ACell->Paras();
  for (int i = 0; i < list->Count(); ++i) {
    if (i) s += u'|';
    TKDNLogParaItem *item = list->GetItems(i);
    s += item->Type_() == alptTable ? String(u"<table>") : item->GetPlainText();
  }
  return s;
}

}  // namespace
