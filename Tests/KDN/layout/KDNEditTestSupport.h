#pragma once
// A small editor fixture for the editing tests: a main document without a printer, filled from
// file text (paragraphs separated by CR LF), with the caret placed by paragraph and position.
#include <gtest/gtest.h>

#include <memory>

#include "PaperHook.h"
#include "TreeTestDoc.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNFramework.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogPos.h"
#include "model/KDNLogTable.h"

namespace kdn::test {

struct EditFixture : ::testing::Test {
  TPaperHook Paper;
  TKDNErrorManager Errors;
  std::unique_ptr<TKDNLogDocEditor> Doc;

  EditFixture() { Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr); }

  // The body from file text, the caret at its start.
  void SetText(const String &AText) {
    Doc->Clear();
    Doc->SetFileText(AText);
    Caret(0, 1);
  }
  TKDNLogPara *Para(int AIndex) { return static_cast<TKDNLogPara *>(Doc->Paras()->Items(AIndex)); }
  void Caret(int AParaIndex, Integer ACharPos) {
    TKDNLogPos p;
    p.Assign(Doc->Paras()->Items(AParaIndex), ACharPos);
    Doc->CaretPos()->MoveToPos(&p);
  }
  std::string Text() { return U8(Doc->FileText()); }
  // The cells' texts: "," between cells, "|" between rows.
  static std::string Rows(TKDNTable *t) {
    std::string s;
    for (Integer r = 0; r < t->Count(); ++r) {
      if (r) s += "|";
      for (Integer c = 0; c < t->GetRows(r)->Count(); ++c) {
        if (c) s += ",";
        s += U8(t->GetRows(r)->Cells(c)->Paras()->GetPlainText());
      }
    }
    return s;
  }
};

}  // namespace kdn::test
