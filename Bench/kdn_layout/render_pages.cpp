// Rendering every page of a 100-section document (the make-up of the synthetic files in the shared
// perf folder, built through the model: per section a heading, six body paragraphs, five list
// items, a 6 x 4 table in two sections of five) to 96 dpi page pictures on the raster device:
// pages per second, and the share of the time spent drawing text (TextOutF). The reference word
// processor's conversion of the 100-section file to PNG pages cannot run inside this process; its
// measured time is printed beside ours.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "foundation/KDNErrors.h"
#include "foundation/KDNUtils.h"
#include "layout/KDNGDIWin.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNPaintDoc.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/SysUtils.h"

namespace {

using namespace kdn;

// A raster device that times its text drawing.
class TTimedGDI : public TKDNGDIWin {
 public:
  double FTextSeconds = 0;
  void TextOutF(double AX, double AY, const String &AText) override {
    const auto t0 = std::chrono::steady_clock::now();
    TKDNGDIWin::TextOutF(AX, AY, AText);
    FTextSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
};

const char16_t *const kWords[] = {u"header", u"font",      u"section", u"paragraph", u"record", u"revision", u"dog",
                                  u"quick",  u"numbering", u"size",    u"italic",    u"field",  u"footer",   u"order",
                                  u"bold",   u"document",  u"value",   u"table",     u"layout", u"cell",     u"margin",
                                  u"jumps",  u"barcode",   u"invoice", u"report",    u"total",  u"fox",      u"column",
                                  u"lazy",   u"the",       u"over",    u"brown",     u"amount", u"customer", u"style"};

struct Doc {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Editor{aldtMain, &Errors, nullptr};
};

std::unique_ptr<Doc> Build(int ASections) {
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

void BM_RenderPages100(benchmark::State &state) {
  auto doc = Build(100);
  TTimedGDI gdi;
  const int pages = KDNPaginateForPaint(&doc->Editor, &gdi);
  Integer w = 0, h = 0;
  KDNPagePixelSize(&doc->Editor, &gdi, w, h);
  gdi.SetSize(w, h);
  double total = 0;
  int64_t rendered = 0;
  gdi.FTextSeconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < pages; ++i) {
      gdi.DC()->FillRect(0, 0, w, h, 0xFFFFFF);
      KDNPaintPage(&doc->Editor, &gdi, i);
      benchmark::DoNotOptimize(gdi.GetBitmap());
    }
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    rendered += pages;
  }
  state.counters["pages"] = pages;
  state.counters["pages_per_s"] = total > 0 ? rendered / total : 0;
  state.counters["text_share"] = total > 0 ? gdi.FTextSeconds / total : 0;
  std::printf("render 100 sections: %d pages, %.1f pages/s, %.0f %% of the time in text drawing\n", pages,
              total > 0 ? rendered / total : 0, total > 0 ? 100 * gdi.FTextSeconds / total : 0);
}
BENCHMARK(BM_RenderPages100)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
