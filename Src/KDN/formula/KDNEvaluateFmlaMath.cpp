// Mathematics and statistics functions of the formula engine.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "formula/KDNEvaluateFmla.h"
#include "formula/KDNFormulaLocale.h"
#include "formula/KDNFormulaText.h"

namespace kdn {

namespace {

// The rules differ only for values that come from cells: Num passes over booleans and texts, while
// NumA takes TRUE as 1 and FALSE and texts as 0. Values written directly as arguments are treated
// alike under both.
enum class Rule { Num, NumA };

// Calls AItem for each value of an argument: a plain value or single cell once, the used cells
// of an area one by one. AItem returns false to stop the walk.
template <class F>
void ForEachItem(TValueStack &S, const TPruvFormulaValue &V, F AItem) {
  // A single value is handed over once and the return value of AItem is not needed, as there is
  // nothing left to stop.
  if (V.RefType != xfrtArea) {
    AItem(V);
    return;
  }
  TValStackIterator it(&S);
  it.BeginIterate(V, false);
  while (it.Next())
    if (!AItem(it.Result())) return;
}

// Hands the numbers of one argument under the rule to ASink as the walk meets them; returns the
// first error met.
template <class TSink>
TSpxCellError Fold(TValueStack &S, const TPruvFormulaValue &V, Rule ARule, TSink &&ASink) {
  // Plain means written as an argument, so a reference to one cell is not plain. Under Num the
  // argument "5" adds 5, while a cell holding the text 5 adds nothing.
  const bool plain = V.RefType == xfrtNone;
  TSpxCellError err = errUnknown;
  ForEachItem(S, V, [&](const TPruvFormulaValue &item) {
    switch (item.ValType) {
      case xfvtFloat:
        ASink(item.vFloat);
        break;
      case xfvtBoolean:
        if (plain || ARule == Rule::NumA) ASink(item.vBool ? 1.0 : 0.0);
        break;
      case xfvtString: {
        double f;
        if (plain) {
          // A text written as an argument has to read as a number or a date. If it does not, the
          // whole function fails with errValue and the text is not skipped.
          if (SpxTryStrToFloat(item.vStr, f) || SpxTryStrToDateTime(item.vStr, f))
            ASink(f);
          else
            err = errValue;
        } else if (ARule == Rule::NumA) {
          ASink(0.0);
        }
        break;
      }
      case xfvtError:
        err = item.vErr;
        break;
      default:
        break;
    }
    // The walk ends at the first error. ASink has already received the numbers before it, so a
    // caller must not use what was gathered when an error is returned.
    return err == errUnknown;
  });
  return err;
}

// Appends the numbers of one argument under the rule; returns the first error met.
TSpxCellError Collect(TValueStack &S, const TPruvFormulaValue &V, Rule ARule, std::vector<double> &Out) {
  return Fold(S, V, ARule, [&Out](double x) { Out.push_back(x); });
}

// Folds the numbers of all ACount arguments; false (the error pushed) when one holds an error.
template <class TSink>
bool FoldAll(TValueStack &S, int32_t ACount, Rule ARule, TSink &&ASink) {
  // All arguments are popped before the first is read, so an error in an early one leaves none of
  // them unpopped. ASink is passed on as the same object, which lets one accumulator run across
  // all arguments.
  for (const TPruvFormulaValue &v : S.PopResAll(ACount)) {
    TSpxCellError err = Fold(S, v, ARule, ASink);
    if (err != errUnknown) {
      S.Push(err);
      return false;
    }
  }
  return true;
}

// Sum, count, least and greatest of the numbers, gathered in one walk.
struct TRunning {
  // The zeros are also the answers when no number was met, so MAX and MIN over empty cells push 0.
  double Sum = 0, Min = 0, Max = 0;
  size_t Count = 0;
  void operator()(double x) {
    Sum += x;
    // The test on Count lets the first number replace the starting 0. Without it the greatest of
    // -5 and -3 would stay 0.
    if (Count == 0 || x < Min) Min = x;
    if (Count == 0 || x > Max) Max = x;
    ++Count;
  }
};

// The list must not be empty: the division would be 0 by 0 and give NaN. The callers check this
// first.
double Mean(const std::vector<double> &v) {
  return std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
}

// The mean has to be complete before the second pass. For 1, 2, 3, 4 the mean is 2.5 and the
// result 2.25 + 0.25 + 0.25 + 2.25 = 5.
double SumSquaredDeviations(const std::vector<double> &v) {
  double m = Mean(v), s = 0;
  for (double x : v) s += (x - m) * (x - m);
  return s;
}

// Percentile by linear interpolation between the sorted values.
double PercentileInc(std::vector<double> v, double p) {
  // The list is taken by value, so sorting does not disturb the caller's order. It must not be
  // empty and p must lie from 0 to 1. For 10, 20, 30, 40 and p = 0.5, h is 1.5 and b is 1, so the
  // result is 20 + 0.5 * 10 = 25.
  std::sort(v.begin(), v.end());
  double h = (double(v.size()) - 1) * p;
  size_t b = static_cast<size_t>(std::floor(h));
  // At p = 1 the position is the last value, which has no neighbour above it to interpolate with.
  if (b + 1 >= v.size()) return v[b];
  return v[b] + (h - double(b)) * (v[b + 1] - v[b]);
}

// Exclusive percentile; false when the rank falls outside the values.
bool PercentileExc(std::vector<double> v, double p, double &r) {
  std::sort(v.begin(), v.end());
  // The rank counts from 1 and runs over n + 1 steps, so both ends are out of reach. With four
  // values p = 0.5 gives rank 2.5, halfway between the second and third, while p = 0.1 gives 0.5
  // and is refused.
  double rank = p * (double(v.size()) + 1);
  if (rank < 1 || rank > double(v.size())) return false;
  size_t b = static_cast<size_t>(std::floor(rank));
  r = v[b - 1];
  // When the rank equals the number of values there is no higher neighbour, and the greatest value
  // stands as it is.
  if (b < v.size()) r += (rank - double(b)) * (v[b] - v[b - 1]);
  return true;
}

// Cuts a rank to ASignificance decimals, as the rank functions answer.
double CutDigits(double x, int32_t ASignificance) {
  double f = std::pow(10.0, ASignificance);
  // The digits are cut, not rounded: 0.6667 at 3 digits gives 0.666. The small addend keeps a
  // product such as 332.9999999999, which stands for 333, from losing a whole step.
  return std::floor(x * f + 1e-9) / f;
}

// Quotient of x and s rounded in the direction, with a tolerance for binary noise.
double RoundedQuotient(double x, double s, bool AUp) {
  // In binary 0.3 / 0.1 comes out slightly below 3, and a plain floor would give 2. A quotient
  // this close to a whole number is taken as that number. The result counts steps, so the callers
  // multiply it by s again.
  double q = x / s;
  double r = std::nearbyint(q);
  if (std::fabs(q - r) <= 1e-12 * std::max(1.0, std::fabs(q))) return r;
  return AUp ? std::ceil(q) : std::floor(q);
}

}  // namespace

std::vector<TPruvFormulaValue> TValueStack::PopResAll(int32_t ACount) {
  std::vector<TPruvFormulaValue> args(static_cast<size_t>(ACount));
  // The last argument is on top of the stack, so the list is filled from the back and args[0] is
  // the first argument of the call.
  for (int32_t i = ACount - 1; i >= 0; --i) PopRes(args[static_cast<size_t>(i)]);
  return args;
}

TSpxCellError TValueStack::CollectNumbers(const TPruvFormulaValue &V, std::vector<double> &AValues, bool AAll) {
  // Here the error is returned and nothing is pushed, unlike in DoCollectValues.
  return Collect(*this, V, AAll ? Rule::NumA : Rule::Num, AValues);
}

// Numbers are appended to AValues, which is not cleared. On false the error is already pushed, so
// the caller has to return without pushing a result.
bool TValueStack::DoCollectValues(std::vector<double> &AValues) {
  TPruvFormulaValue v;
  PopRes(v);
  TSpxCellError err = Collect(*this, v, Rule::Num, AValues);
  if (err != errUnknown) {
    Push(err);
    return false;
  }
  return true;
}

bool TValueStack::DoCollectValuesA(std::vector<double> &AValues) {
  TPruvFormulaValue v;
  PopRes(v);
  TSpxCellError err = Collect(*this, v, Rule::NumA, AValues);
  if (err != errUnknown) {
    Push(err);
    return false;
  }
  return true;
}

static bool CollectAll(TValueStack &S, int32_t ACount, Rule ARule, std::vector<double> &AValues) {
  return FoldAll(S, ACount, ARule, [&AValues](double x) { AValues.push_back(x); });
}

bool TValueStack::DoCollectAllValues(int32_t ACount, std::vector<double> &AValues) {
  return CollectAll(*this, ACount, Rule::Num, AValues);
}

bool TValueStack::DoCollectAllValuesA(int32_t ACount, std::vector<double> &AValues) {
  return CollectAll(*this, ACount, Rule::NumA, AValues);
}

// ---- Aggregates -------------------------------------------------------------------------------

int32_t TValueStack::DoCount(int32_t ACount) {
  // The count is returned and not pushed, which leaves the push to the caller.
  int32_t count = 0;
  for (const TPruvFormulaValue &v : PopResAll(ACount)) {
    const bool plain = v.RefType == xfrtNone;
    ForEachItem(*this, v, [&](const TPruvFormulaValue &item) {
      double f;
      // Any number counts. Booleans and number texts count only when written as arguments, and
      // errors are passed over without failing the call.
      if (item.ValType == xfvtFloat)
        ++count;
      else if (plain && item.ValType == xfvtBoolean)
        ++count;
      else if (plain && item.ValType == xfvtString &&
               (SpxTryStrToFloat(item.vStr, f) || SpxTryStrToDateTime(item.vStr, f)))
        ++count;
      return true;
    });
  }
  return count;
}

void TValueStack::DoSum(int32_t ACount) {
  TRunning r;
  if (FoldAll(*this, ACount, Rule::Num, r)) Push(r.Sum);
}

void TValueStack::DoAverage(int32_t ACount) {
  TRunning r;
  if (!FoldAll(*this, ACount, Rule::Num, r)) return;
  // Without any number there is nothing to divide by, so the answer is errDiv0 and not 0.
  if (r.Count == 0)
    Push(errDiv0);
  else
    Push(r.Sum / double(r.Count));
}

void TValueStack::DoAveragea(int32_t ACount) {
  TRunning r;
  if (!FoldAll(*this, ACount, Rule::NumA, r)) return;
  if (r.Count == 0)
    Push(errDiv0);
  else
    Push(r.Sum / double(r.Count));
}

void TValueStack::DoMax(int32_t ACount) {
  TRunning r;
  if (FoldAll(*this, ACount, Rule::Num, r)) Push(r.Max);
}

void TValueStack::DoMaxa(int32_t ACount) {
  TRunning r;
  if (FoldAll(*this, ACount, Rule::NumA, r)) Push(r.Max);
}

void TValueStack::DoMin(int32_t ACount) {
  TRunning r;
  if (FoldAll(*this, ACount, Rule::Num, r)) Push(r.Min);
}

void TValueStack::DoMina(int32_t ACount) {
  TRunning r;
  if (FoldAll(*this, ACount, Rule::NumA, r)) Push(r.Min);
}

void TValueStack::DoCounta(int32_t ACount) {
  int32_t count = 0;
  for (const TPruvFormulaValue &v : PopResAll(ACount)) {
    ForEachItem(*this, v, [&](const TPruvFormulaValue &item) {
      // Everything but an empty cell counts, which includes errors and empty texts.
      if (item.ValType != xfvtUnknown) ++count;
      return true;
    });
  }
  Push(static_cast<double>(count));
}

void TValueStack::DoCountblank() {
  TPruvFormulaValue v;
  PopRes(v);
  if (v.RefType == xfrtNone) {
    // A plain value is one place that is either blank or not, so the truth value itself, 1 or 0,
    // is the count.
    Push(static_cast<double>(v.ValType == xfvtUnknown || (v.ValType == xfvtString && v.vStr.empty())));
    return;
  }
  // Every cell of the area that is missing, empty or an empty text.
  int64_t filled = 0;
  ForEachItem(*this, v, [&](const TPruvFormulaValue &item) {
    if (item.ValType != xfvtUnknown && !(item.ValType == xfvtString && item.vStr.empty())) ++filled;
    return true;
  });
  // The walk visits only used cells, so blanks cannot be counted directly. The filled cells are
  // taken from the full size: 100 cells with 30 filled give 70.
  Push(static_cast<double>(AreaCellCount(v) - filled));
}

void TValueStack::DoProduct(int32_t ACount) {
  double p = 1;
  size_t count = 0;
  if (!FoldAll(*this, ACount, Rule::Num, [&](double x) {
        p *= x;
        ++count;
      }))
    return;
  // The product starts at 1, so without a number it would answer 1. The count tells that case
  // apart and gives 0.
  Push(count == 0 ? 0.0 : p);
}

void TValueStack::DoSumsq(int32_t ACount) {
  double s = 0;
  if (FoldAll(*this, ACount, Rule::Num, [&s](double x) { s += x * x; })) Push(s);
}

void TValueStack::DoDevSq(int32_t ACount) {
  std::vector<double> v;
  if (!DoCollectAllValues(ACount, v)) return;
  if (v.empty())
    Push(errNum);
  else
    Push(SumSquaredDeviations(v));
}

void TValueStack::DoAveDev(int32_t ACount) {
  std::vector<double> v;
  if (!DoCollectAllValues(ACount, v)) return;
  if (v.empty()) {
    Push(errNum);
    return;
  }
  double m = Mean(v), s = 0;
  for (double x : v) s += std::fabs(x - m);
  Push(s / double(v.size()));
}

void TValueStack::DoGeomean(int32_t ACount) {
  std::vector<double> v;
  if (!DoCollectAllValues(ACount, v)) return;
  if (v.empty()) {
    Push(errNum);
    return;
  }
  double s = 0;
  for (double x : v) {
    // The logarithm needs a positive number, so a single zero or negative value makes the whole
    // result errNum.
    if (x <= 0) {
      Push(errNum);
      return;
    }
    s += std::log(x);
  }
  // Averaging logarithms avoids a product that could overflow on long lists. For 2 and 8 the mean
  // logarithm is that of 4, the square root of 16.
  Push(std::exp(s / double(v.size())));
}

void TValueStack::DoMedian(int32_t ACount) {
  std::vector<double> v;
  if (!DoCollectAllValues(ACount, v)) return;
  if (v.empty()) {
    Push(errNum);
    return;
  }
  // The median is the percentile at one half. With an even count it falls midway between the two
  // middle values, as in 25 for 10, 20, 30, 40.
  Push(PercentileInc(v, 0.5));
}

void TValueStack::DoMode(int32_t ACount) {
  std::vector<double> v;
  if (!DoCollectAllValues(ACount, v)) return;
  if (v.empty()) {
    Push(errNA);
    return;
  }
  // The value that occurs most often; on a tie the smaller one.
  size_t best = 1;
  double mode = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    size_t n = static_cast<size_t>(std::count(v.begin(), v.end(), v[i]));
    // For 7, 7, 3, 3 the 7 is taken first with n = 2, then 3 ties with it and replaces it because
    // it is smaller. Each value is counted over the whole list, so the time grows with the square
    // of its length.
    if (n > best || (n == best && n > 1 && v[i] < mode)) {
      best = n;
      mode = v[i];
    }
  }
  if (best < 2)
    Push(errNA);
  else
    Push(mode);
}

void TValueStack::DoKurt(int32_t ACount) {
  std::vector<double> v;
  if (!DoCollectAllValues(ACount, v)) return;
  double n = double(v.size());
  // The closing formula divides by n - 3, so at least four values are needed.
  if (v.size() < 4) {
    Push(errDiv0);
    return;
  }
  double m = Mean(v);
  double s = std::sqrt(SumSquaredDeviations(v) / (n - 1));
  // When all values are equal the deviation is 0 and the values cannot be scaled by it.
  if (s == 0) {
    Push(errDiv0);
    return;
  }
  double sum4 = 0;
  for (double x : v) sum4 += std::pow((x - m) / s, 4);
  // The first term scales the sum of fourth powers for the sample size, and the second takes off
  // the matching correction. With n = 4 they are sum4 * 20 / 6 and 27 / 2 = 13.5.
  Push(sum4 * n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) - 3 * (n - 1) * (n - 1) / ((n - 2) * (n - 3)));
}

void TValueStack::DoSkew(int32_t ACount) {
  std::vector<double> v;
  if (!DoCollectAllValues(ACount, v)) return;
  double n = double(v.size());
  // Three values are the least, because the result is divided by n - 2.
  if (v.size() < 3) {
    Push(errDiv0);
    return;
  }
  double m = Mean(v);
  double s = std::sqrt(SumSquaredDeviations(v) / (n - 1));
  if (s == 0) {
    Push(errDiv0);
    return;
  }
  double sum3 = 0;
  for (double x : v) sum3 += std::pow((x - m) / s, 3);
  Push(n * sum3 / (n - 1) / (n - 2));
}

// Sample (ASample) or population variance of the collected values.
static void PushVariance(TValueStack &S, const std::vector<double> &v, bool ASample, bool ARoot) {
  // The sample form divides by n - 1 and needs two values. The population form divides by n and
  // accepts one, whose variance is 0.
  size_t need = ASample ? 2 : 1;
  if (v.size() < need) {
    S.Push(errDiv0);
    return;
  }
  // For 1, 2, 3, 4 the squared deviations sum to 5, so the sample variance is 5 / 3 and the
  // population variance 5 / 4.
  double var = SumSquaredDeviations(v) / (double(v.size()) - (ASample ? 1 : 0));
  S.Push(ARoot ? std::sqrt(var) : var);
}

// Collects the arguments (AAll: by the "A" rules) and pushes their variance or deviation.
static void CollectedVariance(TValueStack &S, int32_t ACount, bool AAll, bool ASample, bool ARoot) {
  std::vector<double> v;
  // A failed collection has already pushed its error, so nothing more is pushed in that case.
  if (AAll ? S.DoCollectAllValuesA(ACount, v) : S.DoCollectAllValues(ACount, v)) PushVariance(S, v, ASample, ARoot);
}

// The three flags are AAll, ASample and ARoot, in that order. The functions below differ only in
// them: here cell texts and booleans are left out, the divisor is n - 1 and the root is taken.
void TValueStack::DoStDev(int32_t ACount) {
  CollectedVariance(*this, ACount, false, true, true);
}
void TValueStack::DoStdeva(int32_t ACount) {
  CollectedVariance(*this, ACount, true, true, true);
}
void TValueStack::DoStdevp(int32_t ACount) {
  CollectedVariance(*this, ACount, false, false, true);
}
void TValueStack::DoStdevpa(int32_t ACount) {
  CollectedVariance(*this, ACount, true, false, true);
}
void TValueStack::DoVar(int32_t ACount) {
  CollectedVariance(*this, ACount, false, true, false);
}
void TValueStack::DoVara(int32_t ACount) {
  CollectedVariance(*this, ACount, true, true, false);
}
void TValueStack::DoVarp(int32_t ACount) {
  CollectedVariance(*this, ACount, false, false, false);
}
void TValueStack::DoVarpa(int32_t ACount) {
  CollectedVariance(*this, ACount, true, false, false);
}
void TValueStack::DoStdev_S(int32_t ACount) {
  DoStDev(ACount);
}
void TValueStack::DoStdev_P(int32_t ACount) {
  DoStdevp(ACount);
}
void TValueStack::DoVar_S(int32_t ACount) {
  DoVar(ACount);
}
void TValueStack::DoVar_P(int32_t ACount) {
  DoVarp(ACount);
}

// ---- Percentiles and ranks --------------------------------------------------------------------

void TValueStack::DoSmall() {
  int32_t k;
  if (!PopResInt(k)) return;
  std::vector<double> v;
  if (!DoCollectValues(v)) return;
  // This also covers an empty list, since no k from 1 up fits a size of 0.
  if (k < 1 || static_cast<size_t>(k) > v.size()) {
    Push(errNum);
    return;
  }
  // Only the value at position k - 1 has to be in its sorted place, so a full sort is not needed.
  // The other elements end up in no useful order.
  std::nth_element(v.begin(), v.begin() + (k - 1), v.end());
  Push(v[static_cast<size_t>(k - 1)]);
}

void TValueStack::DoPercentile() {
  // The count of 2 tells the shared function that there is no third argument to pop.
  DoPercentile_Inc(2);
}

void TValueStack::DoPercentile_Inc(int32_t ACount) {
  if (ACount == 3) {
    TPruvFormulaValue ignored;
    // The third argument has no influence on the result, but it lies above p and has to be taken
    // off first.
    PopRes(ignored);
  }
  double p;
  if (!PopResFloat(p)) return;
  std::vector<double> v;
  if (!DoCollectValues(v)) return;
  if (p < 0 || p > 1 || v.empty()) {
    Push(errNum);
    return;
  }
  Push(PercentileInc(v, p));
}

void TValueStack::DoQuartile() {
  DoQuartile_Inc(2);
}

void TValueStack::DoQuartile_Inc(int32_t ACount) {
  if (ACount == 3) {
    TPruvFormulaValue ignored;
    PopRes(ignored);
  }
  int32_t q;
  if (!PopResInt(q)) return;
  std::vector<double> v;
  if (!DoCollectValues(v)) return;
  if (q < 0 || q > 4 || v.empty()) {
    Push(errNum);
    return;
  }
  // Dividing by 4.0 keeps the fraction: quartile 1 is the percentile 0.25, while an integer
  // division would give 0.
  Push(PercentileInc(v, q / 4.0));
}

void TValueStack::DoPercentile_Exc() {
  double p;
  if (!PopResFloat(p)) return;
  std::vector<double> v;
  if (!DoCollectValues(v)) return;
  double r;
  // PercentileExc runs last, once the list is known to hold values, and it sets r only when it
  // returns true.
  if (v.empty() || p <= 0 || p >= 1 || !PercentileExc(v, p, r))
    Push(errNum);
  else
    Push(r);
}

void TValueStack::DoQuartile_Exc(int32_t ACount) {
  if (ACount == 3) {
    TPruvFormulaValue ignored;
    PopRes(ignored);
  }
  int32_t q;
  if (!PopResInt(q)) return;
  std::vector<double> v;
  if (!DoCollectValues(v)) return;
  double r;
  // Quartiles 0 and 4 would be the ends, which this form excludes. Even a valid quartile can fail
  // on a short list: two values and q = 1 give rank 0.75, which is below 1.
  if (q < 1 || q > 3 || v.empty() || !PercentileExc(v, q / 4.0, r))
    Push(errNum);
  else
    Push(r);
}

// The position of x among the sorted values, interpolated; false when x lies outside them.
static bool RankPosition(const std::vector<double> &v, double x, double &pos) {
  // The list must be sorted and not empty. Since x is at least the first value, the index computed
  // next cannot fall below 0.
  if (x < v.front() || x > v.back()) return false;
  size_t i = static_cast<size_t>(std::upper_bound(v.begin(), v.end(), x) - v.begin()) - 1;
  // i: the last index with v[i] <= x; step back to the first of equal values.
  while (i > 0 && v[i - 1] == v[i]) --i;
  // Equal values share the position of the first of them: in 10, 20, 20, 40 the value 20 has
  // position 1.
  if (v[i] == x) {
    pos = double(i);
  } else {
    size_t j = i;
    while (j + 1 < v.size() && v[j + 1] == v[i]) ++j;
    // Between two values the position starts from the last of the equal ones. In 10, 20, 20, 40
    // the value 30 gives j = 2 and 2 + 10 / 20 = 2.5. The element after j exists, because x is
    // below the last value here.
    pos = double(j) + (x - v[j]) / (v[j + 1] - v[j]);
  }
  return true;
}

void TValueStack::DoPercentrank_Inc(int32_t ACount) {
  int32_t sig = 3;
  if (ACount == 3 && !PopResInt(sig)) return;
  double x;
  if (!PopResFloat(x)) return;
  std::vector<double> v;
  if (!DoCollectValues(v)) return;
  if (v.empty() || sig < 1) {
    Push(v.empty() ? errNA : errNum);
    return;
  }
  // RankPosition searches by halving and relies on this order.
  std::sort(v.begin(), v.end());
  double pos;
  if (!RankPosition(v, x, pos)) {
    Push(errNA);
    return;
  }
  // Positions run from 0 to n - 1, so the division maps them onto 0 to 1. Position 2.5 among four
  // values gives 0.8333, cut to 0.833. A single value would divide 0 by 0 and is answered with 1.
  Push(v.size() == 1 ? 1.0 : CutDigits(pos / (double(v.size()) - 1), sig));
}

void TValueStack::DoPercentrank_Exc(int32_t ACount) {
  int32_t sig = 3;
  if (ACount == 3 && !PopResInt(sig)) return;
  double x;
  if (!PopResFloat(x)) return;
  std::vector<double> v;
  if (!DoCollectValues(v)) return;
  if (v.empty() || sig < 1) {
    Push(v.empty() ? errNA : errNum);
    return;
  }
  std::sort(v.begin(), v.end());
  double pos;
  if (!RankPosition(v, x, pos)) {
    Push(errNA);
    return;
  }
  // Counting from 1 and dividing by n + 1 keeps the rank off both ends before the digits are cut.
  // Position 2.5 among four values gives 3.5 / 5 = 0.7.
  Push(CutDigits((pos + 1) / (double(v.size()) + 1), sig));
}

void TValueStack::DoRank_Eq(int32_t ACount) {
  int32_t order = 0;
  if (ACount == 3 && !PopResInt(order)) return;
  TPruvFormulaValue range;
  // The range lies above x, so it is only held here. Its numbers are collected once x has been
  // read.
  PopRes(range);
  double x;
  if (!PopResFloat(x)) return;
  std::vector<double> v;
  TSpxCellError err = Collect(*this, range, Rule::Num, v);
  if (err != errUnknown) {
    Push(err);
    return;
  }
  // The number has to occur in the range exactly. No position is interpolated for a value in
  // between.
  if (std::find(v.begin(), v.end(), x) == v.end()) {
    Push(errNA);
    return;
  }
  int32_t rank = 1;
  // The rank is one more than the count of numbers ahead of x, so equal numbers share it. In 9, 7,
  // 7, 5 both sevens rank 2 and the 5 ranks 4. An order other than 0 counts the smaller numbers.
  for (double y : v)
    if (order == 0 ? y > x : y < x) ++rank;
  Push(static_cast<double>(rank));
}

void TValueStack::DoTrimMean() {
  double p;
  if (!PopResFloat(p)) return;
  std::vector<double> v;
  if (!DoCollectValues(v)) return;
  if (p < 0 || p >= 1 || v.empty()) {
    Push(errNum);
    return;
  }
  std::sort(v.begin(), v.end());
  size_t k = static_cast<size_t>(std::floor(double(v.size()) * p));
  // The count to drop is made even so that the same number goes from each end. Ten values with p =
  // 0.35 give 3, then 2, so one is dropped on each side.
  if (k % 2) --k;
  std::vector<double> kept(v.begin() + static_cast<std::ptrdiff_t>(k / 2),
                           v.end() - static_cast<std::ptrdiff_t>(k / 2));
  Push(Mean(kept));
}

// The numbers of two ranges taken in step, where both are numbers.
static TSpxCellError Pairs(TValueStack &S, const TPruvFormulaValue &A, const TPruvFormulaValue &B,
                           std::vector<std::pair<double, double>> &Out) {
  std::vector<TPruvFormulaValue> a, b;
  ForEachItem(S, A, [&](const TPruvFormulaValue &i) {
    a.push_back(i);
    return true;
  });
  ForEachItem(S, B, [&](const TPruvFormulaValue &i) {
    b.push_back(i);
    return true;
  });
  // Areas walk only their used cells: line the two walks up cell by cell.
  if (A.RefType == xfrtArea && B.RefType == xfrtArea) {
    // A walk says nothing about the cells it skipped, so the n-th items of two walks need not
    // belong together. The lists are rebuilt by position instead.
    a.clear();
    b.clear();
    int32_t w = A.Col2 - A.Col1 + 1;
    int64_t cells = TValueStack::AreaCellCount(A);
    // The count comes from A alone, so the callers compare the cell counts of both ranges before
    // they get here. At most 1000000 positions are read.
    for (int64_t k = 0; k < cells && k < 1000000; ++k) {
      TPruvFormulaValue x, y;
      int32_t dr = static_cast<int32_t>(k / w), dc = static_cast<int32_t>(k % w);
      // Each area is read row by row with its own width, so shapes may differ. For a row of 6 and
      // a column of 6, k = 2 reads the third column of one and the third row of the other.
      int32_t wb = B.Col2 - B.Col1 + 1;
      TValueStack::GetCellValue(A.Cells, A.Col1 + dc, A.Row1 + dr, x);
      TValueStack::GetCellValue(B.Cells, B.Col1 + static_cast<int32_t>(k % wb), B.Row1 + static_cast<int32_t>(k / wb),
                                y);
      a.push_back(x);
      b.push_back(y);
    }
  }
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    // The earliest position with an error decides, and within one position A comes before B.
    if (a[i].ValType == xfvtError) return a[i].vErr;
    if (b[i].ValType == xfvtError) return b[i].vErr;
    // A pair is left out as a whole when either side is not a number, so one gap does not shift
    // the pairs after it.
    if (a[i].ValType == xfvtFloat && b[i].ValType == xfvtFloat) Out.emplace_back(a[i].vFloat, b[i].vFloat);
  }
  return errUnknown;
}

void TValueStack::DoProb(int32_t ACount) {
  double lower, upper;
  if (ACount == 4 && !PopResFloat(upper)) return;
  if (!PopResFloat(lower)) return;
  // Without an upper limit the interval is the single value lower, and the result is the
  // probability of exactly that value.
  if (ACount != 4) upper = lower;
  TPruvFormulaValue probs, xs;
  PopRes(probs);
  PopRes(xs);
  // Cell counts have to agree, not shapes, because Pairs reads both ranges by running position.
  if (AreaCellCount(xs) != AreaCellCount(probs)) {
    Push(errNA);
    return;
  }
  std::vector<std::pair<double, double>> p;
  TSpxCellError err = Pairs(*this, xs, probs, p);
  if (err != errUnknown) {
    Push(err);
    return;
  }
  double total = 0, sum = 0;
  for (auto [x, pr] : p) {
    if (pr < 0 || pr > 1) {
      Push(errNum);
      return;
    }
    total += pr;
    if (x >= lower && x <= upper) sum += pr;
  }
  // The probabilities have to add up to 1. The tolerance is there because fractions such as 0.1
  // are not exact in binary.
  if (std::fabs(total - 1) > 1e-7)
    Push(errNum);
  else
    Push(sum);
}

void TValueStack::DoStandardize() {
  double sd, mean, x;
  if (!PopResFloat(sd) || !PopResFloat(mean) || !PopResFloat(x)) return;
  if (sd < 0)
    Push(errNum);
  else if (sd == 0)
    Push(errDiv0);
  else
    Push((x - mean) / sd);
}

void TValueStack::DoFisher() {
  double x;
  if (!PopResFloat(x)) return;
  // At 1 the quotient would divide by 0 and at -1 the logarithm would be taken of 0, so both
  // limits are refused.
  if (x <= -1 || x >= 1)
    Push(errNum);
  else
    Push(0.5 * std::log((1 + x) / (1 - x)));
}

void TValueStack::DoFisherInv() {
  double y;
  if (!PopResFloat(y)) return;
  // The hyperbolic tangent undoes the formula of DoFisher, so the result lies between -1 and 1.
  Push(std::tanh(y));
}

// ---- Paired ranges ----------------------------------------------------------------------------

namespace {

struct PairStats {
  // Holds the number of pairs, the two means and the sums of squared and mixed deviations from
  // them. The regression functions below are built from these values alone.
  double n = 0, mx = 0, my = 0, sxx = 0, syy = 0, sxy = 0;
};

// Reads the y and x ranges (x last) and computes the sums; false when the error is pushed.
bool ReadPairs(TValueStack &S, PairStats &st, std::vector<std::pair<double, double>> *raw = nullptr) {
  TPruvFormulaValue xs, ys;
  // The x range is the last argument and so comes off first. The pairs are then stored with y
  // first, in the order of the call.
  S.PopRes(xs);
  S.PopRes(ys);
  if (TValueStack::AreaCellCount(xs) != TValueStack::AreaCellCount(ys)) {
    S.Push(errNA);
    return false;
  }
  std::vector<std::pair<double, double>> p;  // (y, x)
  TSpxCellError err = Pairs(S, ys, xs, p);
  if (err != errUnknown) {
    S.Push(err);
    return false;
  }
  if (raw) *raw = p;
  st.n = double(p.size());
  // No usable pair is not an error at this point: the function returns true with n = 0, and each
  // caller has to test that before it divides.
  if (p.empty()) return true;
  for (auto [y, x] : p) {
    st.my += y;
    st.mx += x;
  }
  st.my /= st.n;
  st.mx /= st.n;
  // The deviations need the finished means, so the pairs are walked a second time.
  for (auto [y, x] : p) {
    st.sxx += (x - st.mx) * (x - st.mx);
    st.syy += (y - st.my) * (y - st.my);
    st.sxy += (x - st.mx) * (y - st.my);
  }
  return true;
}

}  // namespace

void TValueStack::DoSlope() {
  PairStats st;
  if (!ReadPairs(*this, st)) return;
  // sxx is 0 when all x are equal, and then no slope exists. For the points (1, 2), (2, 4), (3,
  // 6), sxx is 2 and sxy is 4, which gives 2.
  if (st.n == 0 || st.sxx == 0)
    Push(errDiv0);
  else
    Push(st.sxy / st.sxx);
}

void TValueStack::DoIntercept() {
  PairStats st;
  if (!ReadPairs(*this, st)) return;
  if (st.n == 0 || st.sxx == 0)
    Push(errDiv0);
  else
    Push(st.my - st.mx * st.sxy / st.sxx);
}

void TValueStack::DoForecast() {
  PairStats st;
  if (!ReadPairs(*this, st)) return;
  double x;
  // x is the first argument of the call and lies below both ranges, so it is popped after
  // ReadPairs has taken them.
  if (!PopResFloat(x)) return;
  if (st.n == 0 || st.sxx == 0)
    Push(errDiv0);
  else
    Push(st.my + (x - st.mx) * st.sxy / st.sxx);
}

void TValueStack::DoCorrel() {
  PairStats st;
  if (!ReadPairs(*this, st)) return;
  // Both ranges must vary. If either is constant its sum of squares is 0 and the root in the
  // divisor would be 0.
  if (st.n == 0 || st.sxx == 0 || st.syy == 0)
    Push(errDiv0);
  else
    Push(st.sxy / std::sqrt(st.sxx * st.syy));
}

void TValueStack::DoRsq() {
  PairStats st;
  if (!ReadPairs(*this, st)) return;
  if (st.n == 0 || st.sxx == 0 || st.syy == 0)
    Push(errDiv0);
  else
    Push(st.sxy * st.sxy / (st.sxx * st.syy));
}

void TValueStack::DoSteyx() {
  PairStats st;
  if (!ReadPairs(*this, st)) return;
  // The remaining spread is divided by n - 2, so two pairs are not enough.
  if (st.n < 3 || st.sxx == 0)
    Push(errDiv0);
  else
    Push(std::sqrt((st.syy - st.sxy * st.sxy / st.sxx) / (st.n - 2)));
}

// Sums over the pairs of the two ranges (first range x); AKind 0: x²−y², 1: x²+y², 2: (x−y)².
static void SumPairs(TValueStack &S, int AKind) {
  std::vector<std::pair<double, double>> p;
  PairStats st;
  // Only the raw pairs are used here. ReadPairs keeps them in argument order, so the part it calls
  // y is the first range, named x in the loop below.
  if (!ReadPairs(S, st, &p)) return;
  if (p.empty()) {
    S.Push(errDiv0);
    return;
  }
  double s = 0;
  // For the pair 3 and 2 the three kinds add 9 - 4 = 5, 9 + 4 = 13 and 1.
  for (auto [x, y] : p) s += AKind == 0 ? x * x - y * y : AKind == 1 ? x * x + y * y : (x - y) * (x - y);
  S.Push(s);
}

void TValueStack::DoSumX2mY2() {
  SumPairs(*this, 0);
}
void TValueStack::DoSumX2pY2() {
  SumPairs(*this, 1);
}
void TValueStack::DoSumXmY2() {
  SumPairs(*this, 2);
}

void TValueStack::DoSumProduct(int32_t ACount) {
  std::vector<TPruvFormulaValue> args = PopResAll(ACount);
  auto rows = [](const TPruvFormulaValue &v) { return v.RefType == xfrtArea ? v.Row2 - v.Row1 + 1 : 1; };
  auto cols = [](const TPruvFormulaValue &v) { return v.RefType == xfrtArea ? v.Col2 - v.Col1 + 1 : 1; };
  const int32_t r = rows(args[0]), c = cols(args[0]);
  // All arguments must have the same rows and columns. An equal number of cells is not enough
  // here, because they are read at the same row and column offset.
  for (const auto &a : args)
    if (rows(a) != r || cols(a) != c) {
      Push(errValue);
      return;
    }
  // The product is formed in 64 bits, since rows times columns of a large area can exceed an
  // int32.
  if (int64_t(r) * c > 10000000) {
    Push(errValue);
    return;
  }
  double sum = 0;
  for (int32_t i = 0; i < r; ++i)
    for (int32_t j = 0; j < c; ++j) {
      double prod = 1;
      for (const auto &a : args) {
        TPruvFormulaValue cell;
        if (a.RefType == xfrtArea)
          GetCellValue(a.Cells, a.Col1 + j, a.Row1 + i, cell);
        else
          cell = a;
        if (cell.ValType == xfvtError) {
          Push(cell.vErr);
          return;
        }
        // Anything that is not a number counts as 0 and so cancels the whole product at that
        // position. Ranges 2, 3 and 4, 5 give 8 + 15 = 23.
        prod *= cell.ValType == xfvtFloat ? cell.vFloat : 0;
      }
      sum += prod;
    }
  Push(sum);
}

// ---- Conditional and dispatching functions ----------------------------------------------------

void TValueStack::DoSumif(int32_t ACount) {
  TPruvFormulaValue sumRange, crit, range;
  if (ACount == 3) PopRes(sumRange);
  PopRes(crit);
  PopRes(range);
  // A criterion given as an area that has no intersection with the formula's cell falls back to
  // its top left cell.
  if (crit.RefType == xfrtArea && !MakeIntersect(crit)) GetCellValue(crit.Cells, crit.Col1, crit.Row1, crit);
  if (crit.ValType == xfvtError) {
    Push(crit.vErr);
    return;
  }
  TPruvDbCondOperator op = xdcoEQ;
  TPruvVarValue want;
  want.ValType = crit.ValType;
  want.vFloat = crit.vFloat;
  want.vBool = crit.vBool;
  want.vStr = crit.vStr;
  if (crit.ValType == xfvtString) {
    TPruvVarValue parsed;
    TPruvDbCondOperator parsedOp = xdcoEQ;
    // The text is parsed into separate variables, so a refused text leaves op at equality and want
    // with the text itself.
    if (ConditionStrToVarValue(crit.vStr, parsedOp, &parsed)) {
      op = parsedOp;
      want = parsed;
    } else {
      // A plain text criterion matches equal texts (wildcards allowed).
      want.ValType = xfvtString;
    }
  }
  if (ACount == 3 && sumRange.RefType == xfrtNone) {
    Push(errValue);
    return;
  }
  // Without a sum range the tested cells are themselves the ones added.
  const TPruvFormulaValue &target = ACount == 3 ? sumRange : range;
  int32_t w = range.RefType == xfrtArea ? range.Col2 - range.Col1 + 1 : 1;
  int64_t cells = AreaCellCount(range);
  double sum = 0;
  for (int64_t k = 0; k < cells && k < 10000000; ++k) {
    // The running number becomes an offset inside the tested range: with a width of 3, k = 7 is
    // column 1, row 2. The same offset is applied from the top left of the sum range, whose own
    // size plays no part.
    int32_t dc = static_cast<int32_t>(k % w), dr = static_cast<int32_t>(k / w);
    TPruvFormulaValue item;
    if (range.RefType == xfrtNone)
      item = range;
    else
      GetCellValue(range.Cells, range.Col1 + dc, range.Row1 + dr, item);
    // Empty cells are passed over before the comparison, so no criterion can select them.
    if (item.ValType == xfvtUnknown) continue;
    TPruvVarValue have;
    have.ValType = item.ValType;
    have.vFloat = item.vFloat;
    have.vBool = item.vBool;
    have.vErr = item.vErr;
    have.vStr = item.vStr;
    // A number criterion also matches number texts of the range, and the other way round.
    if (want.ValType == xfvtFloat && have.ValType == xfvtString) {
      double f;
      // Only the compared copy turns into a number. The cell that is added is read separately
      // below.
      if (SpxTryStrToFloat(have.vStr, f)) {
        have.ValType = xfvtFloat;
        have.vFloat = f;
      }
    }
    if (!CompareVarValue(&have, &want, op)) continue;
    TPruvFormulaValue add;
    if (target.RefType == xfrtNone)
      add = target;
    else
      GetCellValue(target.Cells, target.Col1 + dc, target.Row1 + dr, add);
    // An error in the sum range matters only where the criterion matched, because other positions
    // have already been left by continue.
    if (add.ValType == xfvtError) {
      Push(add.vErr);
      return;
    }
    if (add.ValType == xfvtFloat) sum += add.vFloat;
  }
  Push(sum);
}

// Runs an aggregate over the arguments left on the stack after the function number.
static bool RunAggregate(TValueStack &S, int32_t AFunction, int32_t ACount) {
  // The numbers 1 to 11 select the aggregate. Any other number returns false and leaves the stack
  // as it was.
  switch (AFunction) {
    case 1:
      S.DoAverage(ACount);
      return true;
    case 2: {
      int32_t base = S.StackSize();
      int32_t n = S.DoCount(ACount);
      if (S.StackSize() == base) S.Push(static_cast<double>(n));
      return true;
    }
    case 3:
      S.DoCounta(ACount);
      return true;
    case 4:
      S.DoMax(ACount);
      return true;
    case 5:
      S.DoMin(ACount);
      return true;
    case 6:
      S.DoProduct(ACount);
      return true;
    case 7:
      S.DoStDev(ACount);
      return true;
    case 8:
      S.DoStdevp(ACount);
      return true;
    case 9:
      S.DoSum(ACount);
      return true;
    case 10:
      S.DoVar(ACount);
      return true;
    case 11:
      S.DoVarp(ACount);
      return true;
    default:
      return false;
  }
}

void TValueStack::DoSubtotal(int32_t ACount) {
  // The function number is the first argument, the deepest of the call.
  TPruvFormulaValue fn;
  // The number is peeked, not popped, because the arguments to aggregate lie above it. The depth
  // counts from 0 at the top, so with three arguments it is at depth 2.
  PeekRes(ACount - 1, fn);
  double f;
  TSpxCellError err;
  bool has = GetAsFloat(fn, f, err);
  if (err != errUnknown || !has) {
    DropRes();
    Push(err != errUnknown ? err : errValue);
    return;
  }
  int32_t code = static_cast<int32_t>(std::trunc(f));
  // Codes 101 to 111 map onto 1 to 11, so 109 runs the same sum as 9. The code 100 itself is not
  // shifted and fails the range check.
  int32_t func = code > 100 ? code - 100 : code;
  if (func < 1 || func > 11) {
    DropRes();
    Push(errValue);
    return;
  }
  // The count is lowered by one so that the function number is not taken as a value.
  RunAggregate(*this, func, ACount - 1);
}

void TValueStack::DoAggregate(int32_t ACount) {
  TPruvFormulaValue fnValue, optValue;
  PeekRes(ACount - 1, fnValue);
  PeekRes(ACount - 2, optValue);
  double f, o;
  TSpxCellError e1, e2;
  bool h1 = GetAsFloat(fnValue, f, e1), h2 = GetAsFloat(optValue, o, e2);
  if (e1 != errUnknown || e2 != errUnknown || !h1 || !h2) {
    DropRes();
    // An error in the function number goes before one in the options. With no error but a missing
    // number the answer is errValue.
    Push(e1 != errUnknown ? e1 : (e2 != errUnknown ? e2 : errValue));
    return;
  }
  int32_t func = static_cast<int32_t>(std::trunc(f)), options = static_cast<int32_t>(std::trunc(o));
  // Functions from 14 up take an extra number k after the data, so they need at least four
  // arguments.
  if (func < 1 || func > 19 || options < 0 || options > 7 || (func >= 14 && ACount < 4)) {
    DropRes();
    Push(errValue);
    return;
  }
  const bool ignoreErrors = options == 2 || options == 3 || options == 6 || options == 7;
  double k = 0;
  if (func >= 14 && !PopResFloat(k)) return;
  // The function number and the options are not values, and neither is k, which has just been
  // popped. Five arguments with function 15 leave two ranges.
  const int32_t values = func >= 14 ? ACount - 3 : ACount - 2;
  std::vector<double> v;
  int32_t nonEmpty = 0;
  for (const TPruvFormulaValue &a : PopResAll(values)) {
    TSpxCellError e = errUnknown;
    ForEachItem(*this, a, [&](const TPruvFormulaValue &item) {
      if (item.ValType == xfvtError) {
        // With the chosen options an error is skipped and the walk goes on. Otherwise it is stored
        // and ends the walk, and the call answers with it.
        if (!ignoreErrors) e = item.vErr;
        return e == errUnknown;
      }
      if (item.ValType != xfvtUnknown) ++nonEmpty;
      // Only real numbers are collected, so number texts and booleans are left out even when
      // written as arguments, which differs from Fold. They still count in nonEmpty, used by
      // function 3.
      if (item.ValType == xfvtFloat) v.push_back(item.vFloat);
      return true;
    });
    if (e != errUnknown) {
      Push(e);
      return;
    }
  }
  // The aggregate functions over the values left.
  std::vector<double> sorted = v;
  std::sort(sorted.begin(), sorted.end());
  double r = 0;
  TSpxCellError err = errUnknown;
  const double n = double(v.size());
  switch (func) {
    case 1:
      err = v.empty() ? errDiv0 : errUnknown, r = v.empty() ? 0 : Mean(v);
      break;
    case 2:
      r = n;
      break;
    case 3:
      r = nonEmpty;
      break;
    case 4:
      r = v.empty() ? 0 : sorted.back();
      break;
    case 5:
      r = v.empty() ? 0 : sorted.front();
      break;
    case 6:
      // The start value is 0 without numbers, which gives the product 0 as DoProduct does.
      r = v.empty() ? 0 : 1;
      for (double x : v) r *= x;
      break;
    case 7:
    case 10:
      if (v.size() < 2)
        err = errDiv0;
      else
        r = SumSquaredDeviations(v) / (n - 1);
      // The deviation is the root of the variance computed above. In the error case r is still 0,
      // so the root does no harm and err decides the answer.
      if (func == 7) r = std::sqrt(r);
      break;
    case 8:
    case 11:
      if (v.empty())
        err = errDiv0;
      else
        r = SumSquaredDeviations(v) / n;
      if (func == 8) r = std::sqrt(r);
      break;
    case 9:
      r = std::accumulate(v.begin(), v.end(), 0.0);
      break;
    case 12:
      if (v.empty())
        err = errNum;
      else
        r = PercentileInc(v, 0.5);
      break;
    case 13: {
      size_t best = 1;
      for (double x : v) {
        size_t c = static_cast<size_t>(std::count(v.begin(), v.end(), x));
        // The same tie rule as in DoMode: a value must occur twice, and of equally frequent ones
        // the smaller is kept.
        if (c > best || (c == best && c > 1 && x < r)) best = c, r = x;
      }
      if (best < 2) err = errNA;
      break;
    }
    case 14:
    case 15: {
      // Anything below 1 becomes 0 and is refused next, which avoids casting a negative number to
      // an unsigned type. Fractions are cut, so 2.7 means 2.
      size_t kk = k >= 1 ? static_cast<size_t>(k) : 0;
      if (kk < 1 || kk > sorted.size())
        err = errNum;
      else
        r = func == 14 ? sorted[sorted.size() - kk] : sorted[kk - 1];
      break;
    }
    case 16:
      if (v.empty() || k < 0 || k > 1)
        err = errNum;
      else
        r = PercentileInc(v, k);
      break;
    case 17:
      // The limit is 5 because the fraction is cut afterwards: 4.9 becomes quartile 4, the
      // greatest value.
      if (v.empty() || k < 0 || k >= 5)
        err = errNum;
      else
        r = PercentileInc(v, std::trunc(k) / 4);
      break;
    case 18:
      // The rank test inside PercentileExc already refuses a k of 0 or below and of 1 or above, so
      // k needs no check here.
      if (v.empty() || !PercentileExc(v, k, r)) err = errNum;
      break;
    case 19:
      if (v.empty() || k < 1 || k >= 4 || !PercentileExc(v, std::trunc(k) / 4, r)) err = errNum;
      break;
  }
  if (err != errUnknown)
    Push(err);
  else
    Push(r);
}

// ---- Rounding and arithmetic ------------------------------------------------------------------

void TValueStack::DoCeiling() {
  double s, x;
  if (!PopResFloat(s) || !PopResFloat(x)) return;
  if (s == 0)
    Push(0.0);
  else if (x > 0 && s < 0)
    Push(errNum);
  else
    Push(RoundedQuotient(x, s, true) * s);
}

void TValueStack::DoCeiling_Precise(int32_t ACount) {
  double s = 1, x;
  if (ACount == 2 && !PopResFloat(s)) return;
  if (!PopResFloat(x)) return;
  // Dropping the sign of s makes the rounding go towards the larger number in all cases: -4.3 with
  // 2 or -2 gives -4.
  s = std::fabs(s);
  Push(s == 0 ? 0.0 : RoundedQuotient(x, s, true) * s);
}

void TValueStack::DoIso_Ceiling(int32_t ACount) {
  DoCeiling_Precise(ACount);
}

void TValueStack::DoFloor() {
  double s, x;
  if (!PopResFloat(s) || !PopResFloat(x)) return;
  // The order of the tests settles the cases with zero: a zero s is an error for any other x, but
  // 0 with 0 gives 0.
  if (x > 0 && s < 0)
    Push(errNum);
  else if (s == 0 && x != 0)
    Push(errDiv0);
  else if (s == 0)
    Push(0.0);
  else
    Push(RoundedQuotient(x, s, false) * s);
}

void TValueStack::DoFloor_Precise(int32_t ACount) {
  double s = 1, x;
  if (ACount == 2 && !PopResFloat(s)) return;
  if (!PopResFloat(x)) return;
  // With the sign dropped the rounding goes towards the smaller number: -4.3 with 2 or -2 gives
  // the quotient -2.15, then -3 and -6.
  s = std::fabs(s);
  Push(s == 0 ? 0.0 : RoundedQuotient(x, s, false) * s);
}

void TValueStack::DoRoundUp() {
  double d, x;
  if (!PopResFloat(d) || !PopResFloat(x)) return;
  // The digits are limited before the cast, since converting a double outside the int32 range is
  // undefined. DoTrunc does the same and differs in the last flag, which selects the direction.
  Push(SpxRoundDecimalDir(x, static_cast<int32_t>(std::trunc(std::clamp(d, -400.0, 400.0))), true));
}

void TValueStack::DoTrunc(int32_t ACount) {
  double d = 0, x;
  if (ACount == 2 && !PopResFloat(d)) return;
  if (!PopResFloat(x)) return;
  Push(SpxRoundDecimalDir(x, static_cast<int32_t>(std::trunc(std::clamp(d, -400.0, 400.0))), false));
}

void TValueStack::DoOdd() {
  double x;
  if (!PopResFloat(x)) return;
  // Away from zero to the next odd whole number.
  double a = std::ceil(std::fabs(x));
  // The magnitude is already whole, so an even one needs one more step: 1.5 becomes 2 and then 3,
  // and 0 becomes 1. The sign is put back afterwards, so -2 gives -3.
  if (std::fmod(a, 2) == 0) a += 1;
  Push(x < 0 ? -a : a);
}

void TValueStack::DoQuotient() {
  double d, n;
  if (!PopResFloat(d) || !PopResFloat(n)) return;
  // A zero divisor is answered with errNum here, not errDiv0. Otherwise the fraction is cut
  // towards zero, so -7 by 2 gives -3 where a floor would give -4.
  if (d == 0)
    Push(errNum);
  else
    Push(std::trunc(n / d));
}

void TValueStack::DoPower() {
  double y, x;
  // The exponent is the second argument, so it comes off the stack before the base.
  if (!PopResFloat(y) || !PopResFloat(x)) return;
  Push(std::pow(x, y));
}

void TValueStack::DoRadians() {
  double x;
  if (PopResFloat(x)) Push(x * 3.141592653589793 / 180);
}

void TValueStack::DoDegrees() {
  double x;
  if (PopResFloat(x)) Push(x * 180 / 3.141592653589793);
}

}  // namespace kdn
