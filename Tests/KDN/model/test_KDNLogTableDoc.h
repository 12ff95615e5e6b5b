#pragma once
// Shared by the table tests: the test tree on a fixed page, and builders for tables whose cells
// hold given texts.
#include <initializer_list>

#include "ModelTestDoc.h"
#include "TreeTestDoc.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"

namespace {

using namespace kdn;
using kdn::test::ModelTestDoc;

// The shared test tree, on a page whose text area is 450 points wide.
struct TableDoc {
  kdn::test::TreeTestDoc Tree;
  ModelTestDoc &Doc = Tree.Model;
  TKDNLogParas &Body = Tree.Body;

  TableDoc() {
    Doc.MasterSEP.SetPageWidth(600);
    Doc.MasterSEP.FMargLeft = 75;
    Doc.MasterSEP.FMargRight = 75;
  }
  TableDoc(const TableDoc &) = delete;
  TableDoc &operator=(const TableDoc &) = delete;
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
