// The runtime routines that readers and writers call per run, per attribute or per style look-up.
#include <benchmark/benchmark.h>

#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

using namespace kdn;

static void BM_FormatIntegersAndText(benchmark::State &state) {
  for (auto _ : state) benchmark::DoNotOptimize(Format(u"Row %d: Unknown Element \"%s\"", {1234, u"w:rPr"}));
}
BENCHMARK(BM_FormatIntegersAndText);

static void BM_FormatFixed(benchmark::State &state) {
  // The value moves on each pass (0.125, 1.495, 2.865), so the rounding to two decimals does not
  // work on one repeated number.
  double v = 0.125;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Format(u"%.2f", {v}));
    v += 1.37;
  }
}
BENCHMARK(BM_FormatFixed);

static void BM_FloatToStr(benchmark::State &state) {
  // A third has no short decimal form, and the small factor changes the digits from pass to pass.
  double v = 1.0 / 3;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FloatToStr(v));
    v *= 1.0001;
  }
}
BENCHMARK(BM_FloatToStr);

static void BM_TryStrToFloat(benchmark::State &state) {
  double v = 0;
  for (auto _ : state) benchmark::DoNotOptimize(TryStrToFloat(u"12345.678", v));
}
BENCHMARK(BM_TryStrToFloat);

// Looking up one of N style ids that differ in case from the stored ones.
template <typename List>
static void BM_IndexOf(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  List list;
  for (int i = 0; i < n; ++i) list.Add(u"Heading" + IntToStr(i));
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(list.IndexOf(u"HEADING" + IntToStr(i)));
    // Since 7 shares no factor with 100 or 1000, the index reaches every entry before it repeats;
    // a size divisible by 7 would visit only a seventh of them.
    i = (i + 7) % n;
  }
}
BENCHMARK_TEMPLATE(BM_IndexOf, TStringList)->Arg(100)->Arg(1000);
BENCHMARK_TEMPLATE(BM_IndexOf, THashedStringList)->Arg(100)->Arg(1000);

static void BM_SortedAdd(benchmark::State &state) {
  for (auto _ : state) {
    TStringList list;
    list.SetSorted(true);
    // As 7919 and 1000 share no factor, the numbers 0 to 999 each come once, in scattered order:
    // 0, 919, 838, 757. The list is already in sorted mode when they arrive.
    for (int i = 0; i < 1000; ++i) list.Add(IntToStr((i * 7919) % 1000));
    benchmark::DoNotOptimize(list.Count());
  }
}
BENCHMARK(BM_SortedAdd);

BENCHMARK_MAIN();
