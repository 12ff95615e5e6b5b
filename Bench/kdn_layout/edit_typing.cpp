// Typing: 100,000 characters, one insert command per keystroke, into a growing document (a new
// paragraph every 500 characters). The cost of the commands per keystroke is measured at three
// document sizes and must stay flat (no work proportional to the document's length); the cost of
// re-paginating after one keystroke is reported beside it for documents of 10, 100 and 500
// sections. The peer, python-docx, builds the same document keystroke by keystroke (each
// character appended to the paragraph's run) in a child process run in the same benchmark; the
// ratio of the two is printed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/KDNErrors.h"
#include "foundation/KDNUtils.h"
#include "layout/KDNGDIWin.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNPaginateDoc.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/SysUtils.h"

namespace {

using namespace kdn;

constexpr int kParaLength = 500;
constexpr int kTotalKeys = 100000;

struct Doc {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Editor{aldtMain, &Errors, nullptr};
  Doc() { Editor.NewDoc(); }
};

// The character of keystroke i: words of five letters and a blank.
char16_t KeyChar(int i) {
  return i % 6 == 5 ? u' ' : static_cast<char16_t>(u'a' + (i * 7) % 26);
}

// One keystroke as the front end sends it: Enter at each paragraph's end, else the character.
void Keystroke(TKDNLogDocEditor &AEd, int i) {
  if (i > 0 && i % kParaLength == 0)
    AEd.Command(kdcControlNewPara);
  else
    AEd.Command(kdcInsertAtCaret, String(1, KeyChar(i)));
}

// The command cost per keystroke with the document already holding range(0) characters: the
// next 2,000 keystrokes are timed.
void BM_TypeAtDocumentSize(benchmark::State &state) {
  const int start = static_cast<int>(state.range(0));
  constexpr int kBlock = 2000;
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<Doc>();
    for (int i = 0; i < start; ++i) Keystroke(doc->Editor, i);
    state.ResumeTiming();
    for (int i = start; i < start + kBlock; ++i) Keystroke(doc->Editor, i);
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  // Microseconds per keystroke: the timed seconds over (keystrokes x 1e-6).
  state.counters["us_per_key"] =
      benchmark::Counter(kBlock * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TypeAtDocumentSize)->Arg(0)->Arg(48000)->Arg(98000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole 100,000 keystrokes beside python-docx building the same document keystroke by
// keystroke.
double PeerSeconds() {
  const char *script =
      "import time, docx\n"
      "t=time.perf_counter()\n"
      "d=docx.Document()\n"
      "p=d.add_paragraph(); r=p.add_run('')\n"
      "for i in range(100000):\n"
      "    if i>0 and i%500==0:\n"
      "        p=d.add_paragraph(); r=p.add_run('')\n"
      "    else:\n"
      "        r.text = r.text + (' ' if i%6==5 else chr(97+(i*7)%26))\n"
      "print(time.perf_counter()-t)\n";
  std::string cmd = "/usr/bin/python3 -c \"" + std::string(script) + "\" 2>/dev/null";
  FILE *pipe = popen(cmd.c_str(), "r");
  if (!pipe) return 0;
  char line[64] = {0};
  double seconds = 0;
  if (std::fgets(line, sizeof line, pipe)) seconds = std::atof(line);
  pclose(pipe);
  return seconds;
}

void BM_Type100000BesidePeer(benchmark::State &state) {
  double ours = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    Doc doc;
    for (int i = 0; i < kTotalKeys; ++i) Keystroke(doc.Editor, i);
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++runs;
    // The document must hold what was typed: 200 paragraphs, 99,801 characters and their ends.
    state.counters["paras"] = doc.Editor.Paras()->Count();
    state.counters["chars"] = static_cast<double>(doc.Editor.GetPlainText().size());
  }
  ours /= static_cast<double>(runs ? runs : 1);
  const double peer = PeerSeconds();
  state.counters["ours_s"] = ours;
  state.counters["peer_s"] = peer;
  state.counters["ratio"] = peer > 0 ? ours / peer : 0;
  std::printf("typing 100000 keystrokes: ours %.3f s, python-docx %.3f s, ratio %.3f\n", ours, peer,
              peer > 0 ? ours / peer : 0.0);
}
BENCHMARK(BM_Type100000BesidePeer)->Unit(benchmark::kMillisecond)->Iterations(1);

// A document of range(0) sections of typed-size paragraphs (12 paragraphs of 500 characters each);
// one keystroke in the middle, then the re-pagination the front end runs before painting.
void BM_RepaginateAfterKeystroke(benchmark::State &state) {
  const int sections = static_cast<int>(state.range(0));
  Doc doc;
  TKDNLogDocEditor &ed = doc.Editor;
  ed.MasterCHP()->FFontName = u"Calibri";
  ed.MasterCHP()->FSize = 11;
  ed.SEP()->FPageWidth = 612;
  ed.SEP()->FPageHeight = 792;
  TKDNLogParas *paras = ed.Paras();
  paras->Clear();
  String text;
  for (int i = 0; i < kParaLength; ++i) text += KeyChar(i);
  for (int s = 0; s < sections; ++s) {
    TKDNLogPara *heading = paras->AppendPara();
    heading->SetPlainText(String(u"Chapter ") + IntToStr(s + 1));
    for (int p = 0; p < 12; ++p) paras->AppendPara()->SetPlainText(text);
  }
  ed.CaretPos()->Clear();
  ed.CaretPos()->Reset(paras->First());
  TKDNLogPos middle;
  middle.Assign(paras->Items(paras->Count() / 2), 10);
  ed.CmdMove(kdcMovePos, &middle);
  TKDNGDIWin gdi;
  gdi.SetSize(10, 10);
  TKDNClientArea area;
  area.SetCY1(0);
  area.SetCY2(gdi.PtToPixYF(792 - 144));
  TKDNPaginatorDoc pag(&ed, &gdi, &area);
  pag.Paginate(&ed, ed.SEP()->GetClientWidth(), true);
  double command = 0, paginate = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    ed.Command(kdcInsertAtCaret, String(u"x"));
    auto t1 = std::chrono::steady_clock::now();
    pag.Paginate(&ed, ed.SEP()->GetClientWidth(), true);
    auto t2 = std::chrono::steady_clock::now();
    command += std::chrono::duration<double>(t1 - t0).count();
    paginate += std::chrono::duration<double>(t2 - t1).count();
    ++runs;
  }
  state.counters["pages"] = ed.Pages()->Count();
  state.counters["command_us"] = command / static_cast<double>(runs) * 1e6;
  state.counters["paginate_ms"] = paginate / static_cast<double>(runs) * 1e3;
}
BENCHMARK(BM_RepaginateAfterKeystroke)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
