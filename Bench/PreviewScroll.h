#pragma once
// Scrolling a preview through the synthetic documents of 100 and 500 sections: the time to paint
// one 600 x 400 screen after a move of one screen down. Only the visible pages paint, so the time
// per screen stays flat as the document grows: the 500 row prints its ratio to the 100 row
// measured in the same run ("x_of_100", near 1). The same for each user-interface framework's
// component (TDoc), form (TForm) and preview control (TPreview).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "TestSupport.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "rtl/Unicode.h"

namespace kdn::bench {

// AStartup runs before the document is made, once the input is known to be there.
template <typename TDoc, typename TForm, typename TPreview, typename TStartup>
void ScrollScreens(benchmark::State &state, TStartup AStartup) {
  static std::map<int, double> screenSeconds;
  const int sections = static_cast<int>(state.range(0));
  const std::filesystem::path file = test::PerfDir().empty()
                                         ? std::filesystem::path()
                                         : test::PerfDir() / ("synthetic-" + std::to_string(sections) + ".docx");
  if (file.empty() || !std::filesystem::exists(file)) {
    state.SkipWithError("no synthetic document here");
    return;
  }
  AStartup();
  TDoc doc;
  doc.LoadFromFile(UTF8ToString(file.string()));
  TForm form(nullptr);
  auto *preview = KDNOwned<TPreview>(&form);
  preview->SetParent(&form);
  preview->SetBounds(0, 0, 600, 400);
  preview->SetDocument(doc.Editor());
  preview->PaintSurface();  // the layout, once
  const Integer max = preview->VScroll()->Max();
  Integer y = 0;
  int64_t screens = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    y = y + 400 > max ? 0 : y + 400;
    preview->VScroll()->SetPosition(y);
    benchmark::DoNotOptimize(preview->PaintSurface());
    ++screens;
  }
  const double perScreen =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / static_cast<double>(screens);
  screenSeconds[sections] = perScreen;
  state.counters["ms_per_screen"] = perScreen * 1000;
  state.counters["pages"] = doc.Editor()->Pages()->Count();
  if (sections != 100 && screenSeconds.count(100)) state.counters["x_of_100"] = perScreen / screenSeconds[100];
}

}  // namespace kdn::bench
