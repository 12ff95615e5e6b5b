// Pages whose style sheets use sibling and descendant combinators, loaded into an editor at a small
// and a large size: one rule "h1 ~ p" (and one "h1 + p") over 20,000 and 80,000 paragraphs that
// follow one heading, and R rules "div.dI p" over D nested "div" elements holding a paragraph each,
// at (R, D) = (1,000, 50) and (4,000, 200), and R rules "div.dI p" over E divs side by side, each of
// one of the rules' classes and holding a paragraph, at (R, E) = (1,000, 1,000) and (4,000, 4,000):
// a rule whose ancestor an element lacks must cost that element nothing. The load must grow with
// the page, not with its square or cube: after the table the time per paragraph (per rule and
// element for the nested pages, per rule and div for the side-by-side ones) at the large size over
// that at the small one is printed, 1.0 being linear.
//
// Time swings with the machine's load; instructions do not: the growth checks count the loads
// exactly (Bench/growth_checks.py, CountedWork.h).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "../CountedWork.h"
#include "formats/KDNReadHTML.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"

namespace {

using namespace kdn;

std::string SiblingPage(int64_t AParas, const char *ACombinator) {
  std::string page =
      std::string("<html><head><style>h1 ") + ACombinator + " p{color:red}</style></head><body><h1>t</h1>";
  page.reserve(page.size() + static_cast<size_t>(AParas) * 8 + 20);
  for (int64_t i = 0; i < AParas; ++i) page += "<p>x</p>";
  return page + "</body></html>";
}

// ARules rules "div.dI p" (I counting from 0) over ADivs nested divs of classes d0, d1, ..., each
// holding a paragraph before the next div.
std::string NestedPage(int64_t ARules, int64_t ADivs) {
  std::string page = "<html><head><style>";
  for (int64_t i = 0; i < ARules; ++i) page += "div.d" + std::to_string(i) + " p{color:red}";
  page += "</style></head><body>";
  for (int64_t i = 0; i < ADivs; ++i) page += "<div class=\"d" + std::to_string(i) + "\"><p>x</p>";
  for (int64_t i = 0; i < ADivs; ++i) page += "</div>";
  return page + "</body></html>";
}

// ARules rules "div.dI p" over ADivs divs side by side, the div I of class d(I mod ARules).
std::string FlatPage(int64_t ARules, int64_t ADivs) {
  std::string page = "<html><head><style>";
  for (int64_t i = 0; i < ARules; ++i) page += "div.d" + std::to_string(i) + " p{color:red}";
  page += "</style></head><body>";
  for (int64_t i = 0; i < ADivs; ++i) page += "<div class=\"d" + std::to_string(i % ARules) + "\"><p>x</p></div>";
  return page + "</body></html>";
}

void Load(const std::string &APage) {
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadHTML reader(&doc);
  TBytesStream s(TBytes(APage.begin(), APage.end()));
  reader.LoadFromStream(&s, false);
  benchmark::DoNotOptimize(doc.Paras()->Count());
}

struct TCase {
  const char *Name;
  int64_t Small, Large;  // paragraphs, or divs
  int64_t RulesSmall, RulesLarge;
};
constexpr TCase Cases[] = {{"GeneralSibling", 20000, 80000, 0, 0},
                           {"AdjacentSibling", 20000, 80000, 0, 0},
                           {"NestedDescendant", 50, 200, 1000, 4000},
                           {"ManyRulesSideBySide", 1000, 4000, 1000, 4000}};

bool IsFlat(const TCase &ACase) {
  return std::strcmp(ACase.Name, "ManyRulesSideBySide") == 0;
}

std::string PageOf(const TCase &ACase, bool ALarge) {
  const int64_t n = ALarge ? ACase.Large : ACase.Small;
  const int64_t rules = ALarge ? ACase.RulesLarge : ACase.RulesSmall;
  if (IsFlat(ACase)) return FlatPage(rules, n);
  if (ACase.RulesSmall) return NestedPage(rules, n);
  return SiblingPage(n, std::strcmp(ACase.Name, "GeneralSibling") == 0 ? "~" : "+");
}

// Items of work: paragraphs, rules times elements for the nested pages (each paragraph lies in the
// div of every rule before it), rules and divs for the side-by-side ones.
double ItemsOf(const TCase &ACase, bool ALarge) {
  const double n = static_cast<double>(ALarge ? ACase.Large : ACase.Small);
  const double rules = static_cast<double>(ALarge ? ACase.RulesLarge : ACase.RulesSmall);
  if (IsFlat(ACase)) return n + rules;
  return ACase.RulesSmall ? n * rules : n;
}

std::map<std::string, double> GSecondsPerItem[2];

void BM_Load(benchmark::State &state) {
  const TCase &c = Cases[state.range(0)];
  const bool large = state.range(1) != 0;
  const std::string page = PageOf(c, large);
  for (auto _ : state) Load(page);
  state.SetLabel(std::string(c.Name) + (large ? " large" : " small"));
  state.counters["items_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * ItemsOf(c, large), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Load)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1);

class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &ARuns) override {
    ConsoleReporter::ReportRuns(ARuns);
    for (const Run &run : ARuns) {
      auto rate = run.counters.find("items_per_second");
      if (run.error_occurred || rate == run.counters.end() || rate->second.value <= 0) continue;
      const std::string label = run.report_label;
      const size_t blank = label.find(' ');
      if (blank == std::string::npos) continue;
      GSecondsPerItem[label.substr(blank + 1) == "large"][label.substr(0, blank)] = 1.0 / rate->second.value;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto &[name, small] : GSecondsPerItem[0]) {
      auto large = GSecondsPerItem[1].find(name);
      if (large != GSecondsPerItem[1].end())
        std::printf("%s: time per item, large over small: %.2f\n", name.c_str(), large->second / small);
    }
  }
};

}  // namespace

int main(int argc, char **argv) {
  // Counted by the growth checks: a case's page of SIZE paragraphs (or nested divs, under twenty
  // rules each; or SIZE rules over as many divs side by side).
  kdn::bench::TCountedCases cases;
  for (const TCase &c : Cases)
    cases[c.Name] = [&c](int64_t ASize) -> kdn::bench::TPrepared {
      const std::string page = IsFlat(c) ? FlatPage(ASize, ASize)
                               : c.RulesSmall
                                   ? NestedPage(20 * ASize, ASize)
                                   : SiblingPage(ASize, std::strcmp(c.Name, "GeneralSibling") == 0 ? "~" : "+");
      return [page] { Load(page); };
    };
  const int counted = kdn::bench::RunCounted(argc, argv, cases);
  if (counted >= 0) return counted;
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
