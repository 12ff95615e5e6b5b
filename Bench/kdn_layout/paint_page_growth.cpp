// Painting every page of a document as it grows, page by page as a PDF export, page pictures and a
// print do: small pages of one short line each, 500, 2000 and 8000 of them (each four times the
// last), on the raster device, so that what a page costs beside its own drawing shows. A page costs
// what it holds: the growth report after the table prints the time a page at the largest size over
// the time a page at the smallest, about 1 when painting a page does not depend on how long the
// document is (a page's placement that walks the whole document makes it grow with the length).
#include <benchmark/benchmark.h>

#include <memory>

#include "../kdn_model/GrowthReport.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNGDIWin.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNPaintDoc.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/SysUtils.h"

namespace {

using namespace kdn;

struct Doc {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Editor{aldtMain, &Errors, nullptr};
};

// APages pages of 2 x 1.4 inches, a line each.
std::unique_ptr<Doc> SmallPages(int APages) {
  auto doc = std::make_unique<Doc>();
  TKDNLogDocEditor &ed = doc->Editor;
  ed.MasterCHP()->FFontName = u"Liberation Sans";
  ed.MasterCHP()->FSize = 10;
  ed.SEP()->FPageWidth = 144;
  ed.SEP()->FPageHeight = 100;
  ed.SEP()->FMargLeft = ed.SEP()->FMargRight = 18;
  ed.SEP()->FMargTop = ed.SEP()->FMargBottom = 36;
  TKDNLogParas *paras = ed.Paras();
  paras->Clear();
  for (int i = 0; i < APages; ++i) paras->AppendPara()->SetPlainText(String(u"Page ") + IntToStr(i + 1));
  return doc;
}

void BM_PaintEveryPage(benchmark::State &state) {
  auto doc = SmallPages(static_cast<int>(state.range(0)));
  TKDNGDIWin gdi;
  const int pages = KDNPaginateForPaint(&doc->Editor, &gdi);
  Integer w = 0, h = 0;
  KDNPagePixelSize(&doc->Editor, &gdi, w, h);
  gdi.SetSize(w, h);
  for (auto _ : state)
    for (int i = 0; i < pages; ++i) KDNPaintPage(&doc->Editor, &gdi, i);
  state.counters["pages"] = pages;
  state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BM_PaintEveryPage)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char **argv) {
  return kdn::bench::RunWithGrowthReport(argc, argv);
}
