#pragma once
// The synthetic document of the layout benchmarks, built through the model with the make-up of the
// files in the shared perf folder: per section a heading, six body paragraphs of 20-50 words, five
// list items, and a 6 x 4 table in two sections of five. Calibri 11 pt on a Letter page with 1-inch
// margins.
#include <memory>

#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/SysUtils.h"

namespace kdn::bench {

inline const char16_t *const kWords[] = {
    u"header", u"font",   u"section", u"paragraph", u"record",  u"revision", u"dog",      u"quick", u"numbering",
    u"size",   u"italic", u"field",   u"footer",    u"order",   u"bold",     u"document", u"value", u"table",
    u"layout", u"cell",   u"margin",  u"jumps",     u"barcode", u"invoice",  u"report",   u"total", u"fox",
    u"column", u"lazy",   u"the",     u"over",      u"brown",   u"amount",   u"customer", u"style"};

struct Doc {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Editor{aldtMain, &Errors, nullptr};
};

inline std::unique_ptr<Doc> Build(int ASections) {
  auto doc = std::make_unique<Doc>();
  TKDNLogDocEditor &ed = doc->Editor;
  ed.MasterCHP()->FFontName = u"Calibri";
  ed.MasterCHP()->FSize = 11;
  ed.SEP()->FPageWidth = 612;
  ed.SEP()->FPageHeight = 792;
  ed.SEP()->FMargLeft = ed.SEP()->FMargRight = ed.SEP()->FMargTop = ed.SEP()->FMargBottom = 72;
  TKDNLogParas *paras = ed.Paras();
  paras->Clear();
  TKDNNumbering *numb = ed.Numberings()->AddNewNumbering(anstDecimal);
  unsigned seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  auto sentence = [&](int AWords) {
    String s;
    for (int w = 0; w < AWords; ++w) {
      if (w) s += u' ';
      s += kWords[next() % (sizeof(kWords) / sizeof(kWords[0]))];
    }
    s += u'.';
    return s;
  };
  for (int sec = 0; sec < ASections; ++sec) {
    TKDNLogPara *heading = paras->AppendPara();
    heading->SetPlainText(String(u"Chapter ") + IntToStr(sec + 1));
    heading->AddPAPX()->SetNumbering(nullptr);
    for (int p = 0; p < 6; ++p) {
      TKDNLogPara *para = paras->AppendPara();
      para->AddPAPX()->SetNumbering(nullptr);
      para->SetPlainText(sentence(20 + next() % 30));
    }
    for (int i = 0; i < 5; ++i) {
      TKDNLogPara *item = paras->AppendPara();
      item->SetPlainText(sentence(8 + next() % 10));
      item->AddPAPX()->SetNumbering(numb);
    }
    if (sec % 5 == 1 || sec % 5 == 3) {
      TKDNTable *table = paras->AddTable();
      for (int r = 0; r < 6; ++r) {
        TKDNTableRow *row = table->Add();
        for (int c = 0; c < 4; ++c) row->Add()->Paras()->SetPlainText(sentence(2 + next() % 3));
      }
      paras->AppendPara()->AddPAPX()->SetNumbering(nullptr);
    }
  }
  return doc;
}

}  // namespace kdn::bench
