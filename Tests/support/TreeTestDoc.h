#pragma once
// A paragraph tree for model tests: a body paragraph list under a minimal top-level container
// (standing in for the document object) over ModelTestDoc, and builders for paragraphs from text,
// tables of R x C cells and a three-level nested table. Shape() and RunTexts() print a tree
// compactly (UTF-8) so that expectations read as text.
#include <initializer_list>
#include <string>
#include <vector>

#include "ModelTestDoc.h"
#include "model/KDNCharRun.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Unicode.h"

namespace kdn::test {

// Answers navigation for the top level the way the document does: through the body list.
class TreeTestContainer : public TKDNLogParaIterator {
 public:
  TKDNLogParas *FBody = nullptr;

  void DoAddTextBox(TKDNLogPara *, TKDNGrTextBox *, TKDNGrTextBox *) override {}
  TKDNLogPara *FirstPara() override { return FBody->First(); }
  TKDNLogPara *LastPara() override { return FBody->Last(); }
  TKDNLogPara *NextPara(TKDNLogParaItem *AItem) override { return FBody->Next(AItem); }
  TKDNLogPara *PrevPara(TKDNLogParaItem *AItem) override { return FBody->Prev(AItem); }
  TKDNLogPara *NextRow(TKDNLogParaItem *AItem) override { return FBody->Next(AItem); }
  TKDNLogPara *PrevRow(TKDNLogParaItem *AItem) override { return FBody->Prev(AItem); }
  TKDNTableCell *NextCell() override { return nullptr; }
  TKDNTableCell *PrevCell() override { return nullptr; }
  TKDNTableCell *NextCellDown() override { return nullptr; }
  TKDNTableCell *NextCellUp() override { return nullptr; }
  TKDNTableCell *NextCellLeft() override { return nullptr; }
  TKDNTableCell *NextCellRight() override { return nullptr; }
};

struct TreeTestDoc {
  ModelTestDoc Model;
  TreeTestContainer Container;
  TKDNLogParas Body{&Container, &Model.Root};
  // Paragraphs the body reported dirty, in order.
  std::vector<TKDNLogPara *> Dirty;

  TreeTestDoc() {
    Container.FBody = &Body;
    Body.SetOnDirtyPara([this](TKDNLogPara *APara) { Dirty.push_back(APara); });
  }
  TreeTestDoc(const TreeTestDoc &) = delete;
  TreeTestDoc &operator=(const TreeTestDoc &) = delete;
};

// Appends one paragraph per text (one text run each; an empty text gives one empty run).
inline TKDNLogPara *AddParas(TKDNLogParas *AParas, std::initializer_list<String> ATexts) {
  TKDNLogPara *last = nullptr;
  for (const String &text : ATexts) {
    last = AParas->AppendPara();
    last->SetPlainText(text);
  }
  return last;
}

// Appends a paragraph made of runs: u"\t" a tab run, any other piece a text run.
inline TKDNLogPara *AddRunsPara(TKDNLogParas *AParas, std::initializer_list<String> APieces) {
  TKDNLogPara *para = AParas->AppendPara();
  for (const String &piece : APieces) {
    if (piece == u"\t")
      para->Runs()->AddTab();
    else
      para->Runs()->Add()->SetText(piece);
  }
  return para;
}

// Appends a table of ARows rows of ACols cells; cell (r, c) holds one paragraph "<prefix>rc".
inline TKDNTable *AddTable(TKDNLogParas *AParas, int ARows, int ACols, const String &APrefix = String()) {
  TKDNTable *table = AParas->AddTable();
  for (int r = 0; r < ARows; ++r) {
    TKDNTableRow *row = table->Add();
    for (int c = 0; c < ACols; ++c) {
      TKDNTableCell *cell = row->Add();
      String text = APrefix;
      text += static_cast<Char>(u'0' + r);
      text += static_cast<Char>(u'0' + c);
      cell->Paras()->SetPlainText(text);
    }
  }
  return table;
}

// Appends a 2 x 2 table "A" whose cell (0, 0) holds its paragraph and then a 2 x 2 table "B",
// whose cell (0, 0) in turn holds its paragraph and a 2 x 2 table "C". Cell texts are the prefix
// and the row and column ("A00" ... "C11").
inline TKDNTable *AddNestedTable3(TKDNLogParas *AParas) {
  TKDNTable *a = AddTable(AParas, 2, 2, u"A");
  TKDNTable *b = AddTable(a->GetRows(0)->GetCells(0)->Paras(), 2, 2, u"B");
  AddTable(b->GetRows(0)->GetCells(0)->Paras(), 2, 2, u"C");
  return a;
}

inline std::string U8(const String &AText) {
  return StringToUTF8(AText);
}

// A paragraph as text: its runs' texts, a page break as "<pb>" and another break as "<br>".
inline std::string ParaText(TKDNLogPara *APara) {
  std::string s;
  for (int i = 0; i < APara->Count(); ++i) {
    TKDNCharRun *cr = APara->GetItems(i);
    if (cr->Type_() == acrtBreak)
      s += cr->IsPageBreak() ? "<pb>" : "<br>";
    else
      s += U8(cr->GetText());
  }
  return s;
}

// The list as text: items separated by " | ", a paragraph as its text, a table as
// "[row / row]" with the cells of a row separated by ", " and each cell printed as a list.
inline std::string Shape(TKDNLogParas *AParas) {
  std::string s;
  for (int i = 0; i < AParas->Count(); ++i) {
    if (i > 0) s += " | ";
    TKDNLogParaItem *item = AParas->GetItems(i);
    if (item->Type_() == alptPara) {
      s += ParaText(static_cast<TKDNLogPara *>(item));
      continue;
    }
    auto *table = static_cast<TKDNTable *>(item);
    s += "[";
    for (int r = 0; r < table->Count(); ++r) {
      if (r > 0) s += " / ";
      TKDNTableRow *row = table->GetRows(r);
      for (int c = 0; c < row->Count(); ++c) {
        if (c > 0) s += ", ";
        s += Shape(row->GetCells(c)->Paras());
      }
    }
    s += "]";
  }
  return s;
}

// The texts of a paragraph's runs, in order.
inline std::vector<std::string> RunTexts(TKDNLogPara *APara) {
  std::vector<std::string> v;
  for (int i = 0; i < APara->Count(); ++i) v.push_back(U8(APara->GetItems(i)->GetText()));
  return v;
}

}  // namespace kdn::test
