// Financial and date functions of the formula engine.
#include <algorithm>
#include <cmath>
#include <functional>

#include "formula/KDNEvaluateFmla.h"
#include "formula/KDNFormulaLocale.h"
#include "formula/KDNFormulaText.h"
#include "rtl/DateUtils.h"

namespace kdn {

namespace {

constexpr double MaxSerial = 2958465;  // 31 December 9999

// ---- Calendar: date serials count days from 30 December 1899 -----------------------------------

constexpr int64_t SerialOf1970 = 25569;

double SerialOf(int64_t y, int64_t m, int64_t d) {
  return double(DaysFromCivil(y, m, d) + SerialOf1970);
}

void CivilOf(double serial, int32_t &y, int32_t &m, int32_t &d) {
  CivilFromDays(static_cast<int64_t>(std::floor(serial)) - SerialOf1970, y, m, d);
}

// The serial moved by AMonths months, the day kept within the month.
double AddMonths(double serial, int64_t AMonths) {
  int32_t y, m, d;
  CivilOf(serial, y, m, d);
  int64_t total = int64_t(y) * 12 + (m - 1) + AMonths;
  int64_t ny = total >= 0 ? total / 12 : (total - 11) / 12;
  int64_t nm = total - ny * 12 + 1;
  return SerialOf(ny, nm, std::min<int64_t>(d, GregorianMonthDays(ny, nm)));
}

// Monday 0 ... Sunday 6.
int32_t WeekdayMon0(double serial) {
  int64_t days = static_cast<int64_t>(std::floor(serial));
  // Serial 2 (1 January 1900) was a Monday.
  return static_cast<int32_t>(((days - 2) % 7 + 7) % 7);
}

bool InDateRange(double v) {
  return v >= 0 && v <= MaxSerial;
}

// ---- Annuities ---------------------------------------------------------------------------------

double Fv(double r, double n, double pmt, double pv, bool start) {
  if (r == 0) return -(pv + pmt * n);
  double g = std::pow(1 + r, n);
  return -(pv * g + pmt * (1 + r * (start ? 1 : 0)) * (g - 1) / r);
}

double Pv(double r, double n, double pmt, double fv, bool start) {
  if (r == 0) return -(fv + pmt * n);
  double g = std::pow(1 + r, n);
  return -(fv + pmt * (1 + r * (start ? 1 : 0)) * (g - 1) / r) / g;
}

double Pmt(double r, double n, double pv, double fv, bool start) {
  if (r == 0) return -(pv + fv) / n;
  double g = std::pow(1 + r, n);
  return -(fv + pv * g) * r / ((1 + r * (start ? 1 : 0)) * (g - 1));
}

double Nper(double r, double pmt, double pv, double fv, bool start) {
  if (r == 0) return -(pv + fv) / pmt;
  double a = pmt * (1 + r * (start ? 1 : 0));
  return std::log((a - fv * r) / (a + pv * r)) / std::log(1 + r);
}

double Ipmt(double r, double per, double n, double pv, double fv, bool start) {
  double pmt = Pmt(r, n, pv, fv, start);
  if (start && per == 1) return 0;
  double i = Fv(r, per - 1, pmt, pv, start) * r;
  return start ? i / (1 + r) : i;
}

// Newton's method with a numeric derivative; false when it does not settle.
bool SolveRate(const std::function<double(double)> &f, double guess, double &root) {
  double x = guess;
  for (int i = 0; i < 200; ++i) {
    double fx = f(x);
    if (!std::isfinite(fx)) return false;
    double h = std::max(1e-7, std::fabs(x) * 1e-7);
    double d = (f(x + h) - f(x - h)) / (2 * h);
    if (d == 0 || !std::isfinite(d)) return false;
    double next = x - fx / d;
    if (next <= -1) next = (x - 1) / 2;  // keep 1 + r positive
    if (std::fabs(next - x) <= 1e-12 * std::max(1.0, std::fabs(next))) {
      root = next;
      return std::fabs(f(next)) < 1e-6 * std::max(1.0, std::fabs(fx) + 1);
    }
    x = next;
  }
  return false;
}

// ---- Depreciation ------------------------------------------------------------------------------

// Double-declining depreciation of one period, never below the salvage.
double DdbPeriod(double cost, double salvage, double life, double period, double factor) {
  double rate = factor / life;
  double before, after;
  if (rate >= 1) {
    rate = 1;
    before = period == 1 ? cost : 0;
  } else {
    before = cost * std::pow(1 - rate, period - 1);
  }
  after = cost * std::pow(1 - rate, period);
  double d = after < salvage ? before - salvage : before - after;
  return d < 0 ? 0 : d;
}

// Declining balance switching to straight line, over whole periods up to APeriod (its last
// period taken in part when APeriod is fractional).
double DecliningWithSwitch(double cost, double salvage, double life, double life1, double period, double factor) {
  double total = 0;
  double end = std::ceil(period);
  double rest = cost - salvage;
  bool straight = false;
  double line = 0;
  for (int64_t i = 1; i <= static_cast<int64_t>(end); ++i) {
    double term;
    if (!straight) {
      double ddb = DdbPeriod(cost, salvage, life, double(i), factor);
      line = rest / (life1 - double(i - 1));
      if (line > ddb) {
        term = line;
        straight = true;
      } else {
        term = ddb;
        rest -= ddb;
      }
    } else {
      term = line;
    }
    if (i == static_cast<int64_t>(end)) term *= period + 1 - end;
    total += term;
  }
  return total;
}

double Vdb(double cost, double salvage, double life, double start, double end, double factor, bool noSwitch) {
  double intStart = std::floor(start), intEnd = std::ceil(end);
  if (noSwitch) {
    double total = 0;
    for (int64_t i = static_cast<int64_t>(intStart) + 1; i <= static_cast<int64_t>(intEnd); ++i) {
      double term = DdbPeriod(cost, salvage, life, double(i), factor);
      if (i == static_cast<int64_t>(intStart) + 1)
        term *= std::min(end, intStart + 1) - start;
      else if (i == static_cast<int64_t>(intEnd))
        term *= end + 1 - intEnd;
      total += term;
    }
    return total;
  }
  double part = 0;
  if (start != intStart) {
    double value = cost - DecliningWithSwitch(cost, salvage, life, life, intStart, factor);
    part += (start - intStart) * DecliningWithSwitch(value, salvage, life, life - intStart, 1, factor);
  }
  if (end != intEnd) {
    double s = intEnd - 1;
    double value = cost - DecliningWithSwitch(cost, salvage, life, life, s, factor);
    part += (intEnd - end) * DecliningWithSwitch(value, salvage, life, life - s, 1, factor);
  }
  double value = cost - DecliningWithSwitch(cost, salvage, life, life, intStart, factor);
  return DecliningWithSwitch(value, salvage, life, life - intStart, intEnd - intStart, factor) - part;
}

// Days between two dates by a day-count basis (0 US 30/360, 1 actual, 2 actual/360, 3 actual/365,
// 4 European 30/360).
double DaysBetween(double d1, double d2, int32_t basis) {
  if (basis == 1 || basis == 2 || basis == 3) return std::nearbyint(d2 - d1);
  int32_t y1, m1, a1, y2, m2, a2;
  CivilOf(d1, y1, m1, a1);
  CivilOf(d2, y2, m2, a2);
  double days = (y2 - y1) * 360.0 + (m2 - m1) * 30.0 + (a2 - a1);
  if (basis == 0 && m1 == 2 && m2 > 2 && y1 == y2) days -= IsGregorianLeapYear(y1) ? 1 : 2;
  return days;
}

double DaysInYear(double d, int32_t basis) {
  int32_t y, m, a;
  CivilOf(d, y, m, a);
  if (basis == 1) return IsGregorianLeapYear(y) ? 366 : 365;
  if (basis == 3) return 365;
  return 360;
}

}  // namespace

// ---- Annuities and cash flows -----------------------------------------------------------------

void TValueStack::DoAnnuity(int32_t AId, int32_t ACount) {
  double a[5] = {0, 0, 0, 0, 0};
  for (int32_t i = ACount - 1; i >= 0; --i)
    if (!PopResFloat(a[i])) return;
  const bool start = a[4] != 0;
  double r = 0;
  switch (AId) {
    case fnPV:
      r = Pv(a[0], a[1], a[2], a[3], start);
      break;
    case fnFV:
      r = Fv(a[0], a[1], a[2], a[3], start);
      break;
    case fnNPER:
      if (a[0] == 0 && a[1] == 0) {
        Push(errNum);
        return;
      }
      r = Nper(a[0], a[1], a[2], a[3], start);
      break;
    case fnPMT:
      if (a[1] == 0) {
        Push(errNum);
        return;
      }
      r = Pmt(a[0], a[1], a[2], a[3], start);
      break;
    case fnRATE: {
      double n = a[0], pmt = a[1], pv = a[2], fv = a[3];
      if (n <= 0) {
        Push(errNum);
        return;
      }
      auto f = [&](double x) {
        if (x == 0) return pv + pmt * n + fv;
        double g = std::pow(1 + x, n);
        return pv * g + pmt * (1 + x * (start ? 1 : 0)) * (g - 1) / x + fv;
      };
      if (!SolveRate(f, 0.1, r)) {
        Push(errNum);
        return;
      }
      break;
    }
  }
  Push(r);
}

void TValueStack::DoNPV(int32_t ACount) {
  std::vector<TPruvFormulaValue> args = PopResAll(ACount);
  double rate;
  TSpxCellError err;
  GetAsFloat(args[0], rate, err);
  if (err != errUnknown) {
    Push(err);
    return;
  }
  // The values in argument order, each range in its own order.
  std::vector<double> values;
  for (size_t i = 1; i < args.size(); ++i) {
    err = CollectNumbers(args[i], values);
    if (err != errUnknown) {
      Push(err);
      return;
    }
  }
  if (rate == -1) {
    Push(errDiv0);
    return;
  }
  double r = 0, f = 1;
  for (double v : values) {
    f /= (1 + rate);
    r += v * f;
  }
  Push(r);
}

void TValueStack::DoIRR(int32_t ACount) {
  double guess = 0.1;
  if (ACount == 2 && !PopResFloat(guess)) return;
  std::vector<double> v;
  if (!DoCollectValues(v)) return;
  bool pos = false, neg = false;
  for (double x : v) pos |= x > 0, neg |= x < 0;
  double r;
  auto f = [&](double x) {
    double s = 0, g = 1;
    for (double c : v) {
      s += c / g;
      g *= 1 + x;
    }
    return s;
  };
  if (v.size() < 2 || !pos || !neg || !SolveRate(f, guess, r))
    Push(errNum);
  else
    Push(r);
}

void TValueStack::DoMIRR() {
  double reinvest, finance;
  if (!PopResFloat(reinvest) || !PopResFloat(finance)) return;
  std::vector<double> v;
  if (!DoCollectValues(v)) return;
  if (v.size() < 2) {
    Push(errValue);
    return;
  }
  double n = double(v.size()), negative = 0, positive = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] < 0)
      negative += v[i] / std::pow(1 + finance, double(i));
    else
      positive += v[i] * std::pow(1 + reinvest, n - 1 - double(i));
  }
  if (negative == 0 || positive == 0) {
    Push(errDiv0);
    return;
  }
  Push(std::pow(-positive / negative, 1 / (n - 1)) - 1);
}

// Values and dates of XNPV and XIRR; false when the error is pushed.
static bool CashFlows(TValueStack &S, const TPruvFormulaValue &AValues, const TPruvFormulaValue &ADates,
                      std::vector<double> &values, std::vector<double> &dates) {
  TSpxCellError err = S.CollectNumbers(ADates, dates);
  if (err == errUnknown) err = S.CollectNumbers(AValues, values);
  if (err != errUnknown) {
    S.Push(err);
    return false;
  }
  if (values.size() < 2 || values.size() != dates.size()) {
    S.Push(errNum);
    return false;
  }
  for (double &d : dates) {
    d = std::floor(d);
    if (d < dates[0] || !InDateRange(d)) {
      S.Push(errNum);
      return false;
    }
  }
  return true;
}

void TValueStack::DoXNVP() {
  TPruvFormulaValue datesArg, valuesArg;
  PopRes(datesArg);
  PopRes(valuesArg);
  double rate;
  if (!PopResFloat(rate)) return;
  std::vector<double> values, dates;
  if (!CashFlows(*this, valuesArg, datesArg, values, dates)) return;
  if (rate <= -1) {
    Push(errNum);
    return;
  }
  double s = 0;
  for (size_t i = 0; i < values.size(); ++i) s += values[i] / std::pow(1 + rate, (dates[i] - dates[0]) / 365);
  Push(s);
}

void TValueStack::DoXIRR(int32_t ACount) {
  double guess = 0.1;
  if (ACount == 3 && !PopResFloat(guess)) return;
  TPruvFormulaValue datesArg, valuesArg;
  PopRes(datesArg);
  PopRes(valuesArg);
  std::vector<double> values, dates;
  if (!CashFlows(*this, valuesArg, datesArg, values, dates)) return;
  auto f = [&](double r) {
    double s = 0;
    for (size_t i = 0; i < values.size(); ++i) s += values[i] / std::pow(1 + r, (dates[i] - dates[0]) / 365);
    return s;
  };
  double r;
  if (!SolveRate(f, guess, r))
    Push(errNum);
  else
    Push(r);
}

void TValueStack::DoIPMT(int32_t ACount) {
  double a[6] = {0, 0, 0, 0, 0, 0};
  for (int32_t i = ACount - 1; i >= 0; --i)
    if (!PopResFloat(a[i])) return;
  double rate = a[0], per = a[1], nper = a[2];
  if (per < 1 || per > nper) {
    Push(errNum);
    return;
  }
  Push(Ipmt(rate, per, nper, a[3], a[4], a[5] != 0));
}

void TValueStack::DoPPMT(int32_t ACount) {
  double a[6] = {0, 0, 0, 0, 0, 0};
  for (int32_t i = ACount - 1; i >= 0; --i)
    if (!PopResFloat(a[i])) return;
  double rate = a[0], per = a[1], nper = a[2];
  if (ACount < 4 || nper <= 0 || per < 1 || per > nper) {
    Push(errNum);
    return;
  }
  bool start = a[5] != 0;
  Push(Pmt(rate, nper, a[3], a[4], start) - Ipmt(rate, per, nper, a[3], a[4], start));
}

void TValueStack::DoISPMT() {
  double pv, nper, per, rate;
  if (!PopResFloat(pv) || !PopResFloat(nper) || !PopResFloat(per) || !PopResFloat(rate)) return;
  if (nper == 0) {
    Push(errDiv0);
    return;
  }
  Push(pv * rate * (per / nper - 1));
}

// ---- Depreciation and interest ----------------------------------------------------------------

void TValueStack::DoSLN() {
  double life, salvage, cost;
  if (!PopResFloat(life) || !PopResFloat(salvage) || !PopResFloat(cost)) return;
  if (life == 0)
    Push(errDiv0);
  else
    Push((cost - salvage) / life);
}

void TValueStack::DoSYD() {
  double per, life, salvage, cost;
  if (!PopResFloat(per) || !PopResFloat(life) || !PopResFloat(salvage) || !PopResFloat(cost)) return;
  if (salvage < 0 || life <= 0 || per <= 0 || per > life)
    Push(errNum);
  else
    Push((cost - salvage) * (life - per + 1) * 2 / (life * (life + 1)));
}

void TValueStack::DoDB(int32_t ACount) {
  double a[5] = {0, 0, 0, 0, 12};
  for (int32_t i = ACount - 1; i >= 0; --i)
    if (!PopResFloat(a[i])) return;
  double cost = a[0], salvage = a[1], life = std::trunc(a[2]), period = std::trunc(a[3]), month = std::trunc(a[4]);
  if (ACount < 4 || cost < 0 || salvage < 0 || life <= 0 || period <= 0 || month < 1 || month > 12 ||
      period > life + (month < 12 ? 1 : 0)) {
    Push(errNum);
    return;
  }
  if (cost == 0) {
    Push(0.0);
    return;
  }
  double rate = 1 - std::pow(salvage / cost, 1 / life);
  rate = std::nearbyint(rate * 1000) / 1000;
  double first = cost * rate * month / 12;
  if (period == 1) {
    Push(first);
    return;
  }
  double total = first, d = 0;
  for (int64_t i = 2; i <= static_cast<int64_t>(period); ++i) {
    d = (cost - total) * rate;
    if (double(i) == life + 1) d = (cost - total) * rate * (12 - month) / 12;
    total += d;
  }
  Push(d);
}

void TValueStack::DoDDB(int32_t ACount) {
  double a[5] = {0, 0, 0, 0, 2};
  for (int32_t i = ACount - 1; i >= 0; --i)
    if (!PopResFloat(a[i])) return;
  double cost = a[0], salvage = a[1], life = a[2], period = a[3], factor = a[4];
  if (cost < 0 || salvage < 0 || period <= 0 || life <= 0 || factor <= 0 || period > life)
    Push(errNum);
  else
    Push(DdbPeriod(cost, salvage, life, period, factor));
}

void TValueStack::DoVDB(int32_t ACount) {
  double a[7] = {0, 0, 0, 0, 0, 2, 0};
  bool noSwitch = false;
  if (ACount == 7 && !PopResBoolean(noSwitch)) return;
  for (int32_t i = std::min(ACount, 6) - 1; i >= 0; --i)
    if (!PopResFloat(a[i])) return;
  double cost = a[0], salvage = a[1], life = a[2], start = a[3], end = a[4], factor = a[5];
  if (cost < 0 || salvage < 0 || start < 0 || end < 0 || life <= 0 || factor <= 0 || start > life || end > life ||
      start > end)
    Push(errNum);
  else
    Push(Vdb(cost, salvage, life, start, end, factor, noSwitch));
}

void TValueStack::DoAccrInt(int32_t ACount) {
  double a[7] = {0, 0, 0, 0, 1000, 1, 0};
  for (int32_t i = ACount - 1; i >= 0; --i)
    if (!PopResFloat(a[i])) return;
  double issue = std::floor(a[0]), settlement = std::floor(a[2]), rate = a[3], par = a[4];
  int32_t frequency = static_cast<int32_t>(std::trunc(a[5])), basis = static_cast<int32_t>(std::trunc(a[6]));
  if (rate <= 0 || par <= 0 || (frequency != 1 && frequency != 2 && frequency != 4) || basis < 0 || basis > 4 ||
      issue >= settlement || !InDateRange(issue) || !InDateRange(settlement)) {
    Push(errNum);
    return;
  }
  Push(par * rate * DaysBetween(issue, settlement, basis) / DaysInYear(settlement, basis));
}

// ---- Dates and times --------------------------------------------------------------------------

void TValueStack::DoDate() {
  int32_t d, m, y;
  if (!PopResInt(d) || !PopResInt(m) || !PopResInt(y)) return;
  // Two-digit and three-digit years count from 1900, as spreadsheets read them.
  if (y >= 0 && y < 1900) y += 1900;
  if (y < 0 || y > 9999) {
    Push(errNum);
    return;
  }
  double serial = AddMonths(SerialOf(y, 1, 1), int64_t(m) - 1) + (int64_t(d) - 1);
  if (!InDateRange(serial))
    Push(errNum);
  else
    Push(serial);
}

void TValueStack::DoTime() {
  int32_t s, m, h;
  if (!PopResInt(s) || !PopResInt(m) || !PopResInt(h)) return;
  double seconds = double(h) * 3600 + double(m) * 60 + double(s);
  if (seconds < 0) {
    Push(errNum);
    return;
  }
  // Whole days are dropped: TIME(25,0,0) is one o'clock.
  Push(std::fmod(seconds, 86400.0) / 86400.0);
}

void TValueStack::DoExtractDateTime(int32_t AId, int32_t ACount) {
  int32_t type = 1;
  if (ACount == 2 && !PopResInt(type)) return;
  TPruvFormulaValue v;
  PopRes(v);
  double serial = 0;
  TSpxCellError err = errUnknown;
  TPruvFormulaValue resolved = v;
  if (v.RefType == xfrtArea && !MakeIntersect(resolved)) {
    Push(errValue);
    return;
  }
  if (resolved.ValType == xfvtString) {
    if (!SpxTryStrToFloat(resolved.vStr, serial) && !SpxTryStrToDateTime(resolved.vStr, serial)) {
      Push(errValue);
      return;
    }
  } else {
    GetAsFloat(resolved, serial, err);
    if (err != errUnknown) {
      Push(err);
      return;
    }
  }
  if (serial < 0 || serial > MaxSerial + 1) {
    Push(errNum);
    return;
  }
  // The time of day to the nearest millisecond.
  double ms = std::nearbyint((serial - std::floor(serial)) * 86400000.0);
  double day = std::floor(serial);
  if (ms >= 86400000.0) {
    ms -= 86400000.0;
    day += 1;
  }
  const double secs = std::floor(ms / 1000);
  int32_t y, m, d;
  CivilOf(day, y, m, d);
  switch (AId) {
    case fnDAY:
      Push(double(d));
      break;
    case fnMONTH:
      Push(double(m));
      break;
    case fnYEAR:
      Push(double(y));
      break;
    case fnHOUR:
      Push(std::floor(secs / 3600));
      break;
    case fnMINUTE:
      Push(std::floor(std::fmod(secs, 3600) / 60));
      break;
    case fnSECOND:
      Push(std::fmod(secs, 60));
      break;
    case fnWEEKDAY: {
      int32_t mon0 = WeekdayMon0(day);  // Monday 0
      int32_t r;
      if (type == 1)
        r = (mon0 + 1) % 7 + 1;  // Sunday 1
      else if (type == 2)
        r = mon0 + 1;  // Monday 1
      else if (type == 3)
        r = mon0;  // Monday 0
      else if (type >= 11 && type <= 17)
        r = (mon0 - (type - 11) + 7) % 7 + 1;  // 11 Monday 1 ... 17 Sunday 1
      else {
        Push(errNum);
        return;
      }
      Push(double(r));
      break;
    }
    default:
      Push(errNA);
      break;
  }
}

void TValueStack::DoDays360(int32_t ACount) {
  bool european = false;
  if (ACount == 3 && !PopResBoolean(european)) return;
  double start, end;
  if (!PopResFloat(end)) return;
  if (ACount < 2) {
    Push(errValue);
    return;
  }
  if (!PopResFloat(start)) return;
  if (start < 0 || end < 0) {
    Push(errValue);
    return;
  }
  int32_t y1, m1, d1, y2, m2, d2;
  CivilOf(start, y1, m1, d1);
  CivilOf(end, y2, m2, d2);
  if (european) {
    if (d1 == 31) d1 = 30;
    if (d2 == 31) d2 = 30;
  } else {
    const bool startLastOfFeb = m1 == 2 && d1 == GregorianMonthDays(y1, 2);
    if (startLastOfFeb) d1 = 30;
    if (d1 == 31) d1 = 30;
    if (d2 == 31) {
      if (d1 >= 30)
        d2 = 30;
      else {
        d2 = 1;
        if (++m2 > 12) m2 = 1, ++y2;
      }
    }
  }
  Push((y2 - y1) * 360.0 + (m2 - m1) * 30.0 + (d2 - d1));
}

void TValueStack::DoEDate() {
  double months, start;
  if (!PopResFloat(months) || !PopResFloat(start)) return;
  if (!InDateRange(start)) {
    Push(errNum);
    return;
  }
  double r = AddMonths(std::floor(start), static_cast<int64_t>(std::trunc(months)));
  if (!InDateRange(r))
    Push(errNum);
  else
    Push(r);
}

void TValueStack::DoEOMonth() {
  double months, start;
  if (!PopResFloat(months) || !PopResFloat(start)) return;
  if (!InDateRange(start)) {
    Push(errNum);
    return;
  }
  double moved = AddMonths(std::floor(start), static_cast<int64_t>(std::trunc(months)));
  int32_t y, m, d;
  CivilOf(moved, y, m, d);
  double r = SerialOf(y, m, GregorianMonthDays(y, m));
  if (!InDateRange(r))
    Push(errNum);
  else
    Push(r);
}

namespace {

// Weekend days as a mask of Monday 0 ... Sunday 6; false for a weekend code no spreadsheet takes.
bool WeekendMask(const TPruvFormulaValue &v, uint8_t &mask) {
  if (v.ValType == xfvtUnknown) {
    mask = 0x60;  // Saturday and Sunday
    return true;
  }
  if (v.ValType == xfvtString) {
    if (v.vStr.size() != 7) return false;
    mask = 0;
    for (int i = 0; i < 7; ++i) {
      if (v.vStr[static_cast<size_t>(i)] == u'1')
        mask |= uint8_t(1 << i);
      else if (v.vStr[static_cast<size_t>(i)] != u'0')
        return false;
    }
    return mask != 0x7F;
  }
  if (v.ValType != xfvtFloat) return false;
  int32_t code = static_cast<int32_t>(v.vFloat);
  if (code >= 1 && code <= 7) {
    // 1 Saturday-Sunday, 2 Sunday-Monday ... 7 Friday-Saturday.
    int32_t first = (code + 4) % 7;
    mask = uint8_t((1 << first) | (1 << ((first + 1) % 7)));
    return true;
  }
  if (code >= 11 && code <= 17) {
    mask = uint8_t(1 << ((code - 11 + 6) % 7));  // 11 Sunday only ... 17 Saturday only
    return true;
  }
  return false;
}

// Holidays as whole day serials; false when the error is pushed.
bool Holidays(TValueStack &S, int32_t ACount, int32_t AIndex, std::vector<double> &out) {
  if (ACount <= AIndex) return true;
  if (!S.DoCollectValues(out)) return false;
  for (double &d : out) d = std::floor(d);
  std::sort(out.begin(), out.end());
  return true;
}

bool IsWorkday(double day, uint8_t weekend, const std::vector<double> &holidays) {
  if (weekend & (1 << WeekdayMon0(day))) return false;
  return !std::binary_search(holidays.begin(), holidays.end(), day);
}

void Workday(TValueStack &S, double start, double days, uint8_t weekend, const std::vector<double> &holidays) {
  if (!InDateRange(start)) {
    S.Push(errNum);
    return;
  }
  double day = std::floor(start);
  int64_t left = static_cast<int64_t>(std::trunc(days));
  int step = left < 0 ? -1 : 1;
  for (; left != 0;) {
    day += step;
    if (!InDateRange(day)) {
      S.Push(errNum);
      return;
    }
    if (IsWorkday(day, weekend, holidays)) left -= step;
  }
  S.Push(day);
}

void NetWorkdays(TValueStack &S, double start, double end, uint8_t weekend, const std::vector<double> &holidays) {
  start = std::floor(start);
  end = std::floor(end);
  if (!InDateRange(start) || !InDateRange(end)) {
    S.Push(errNum);
    return;
  }
  double lo = std::min(start, end), hi = std::max(start, end);
  double count = 0;
  // Whole weeks at once, then the days left.
  int32_t perWeek = 0;
  for (int i = 0; i < 7; ++i) perWeek += (weekend & (1 << i)) ? 0 : 1;
  double weeks = std::floor((hi - lo + 1) / 7);
  count = weeks * perWeek;
  for (double d = lo + weeks * 7; d <= hi; ++d)
    if (!(weekend & (1 << WeekdayMon0(d)))) ++count;
  for (double h : holidays)
    if (h >= lo && h <= hi && !(weekend & (1 << WeekdayMon0(h)))) --count;
  S.Push(start <= end ? count : -count);
}

}  // namespace

void TValueStack::DoWorkday(int32_t ACount) {
  std::vector<double> holidays;
  if (!Holidays(*this, ACount, 2, holidays)) return;
  double days, start;
  if (!PopResFloat(days) || !PopResFloat(start)) return;
  Workday(*this, start, days, 0x60, holidays);
}

void TValueStack::DoWorkday_Int(int32_t ACount) {
  std::vector<double> holidays;
  if (!Holidays(*this, ACount, 3, holidays)) return;
  TPruvFormulaValue weekendArg;
  if (ACount >= 3) PopRes(weekendArg);
  uint8_t weekend;
  double days, start;
  if (!PopResFloat(days) || !PopResFloat(start)) return;
  if (!WeekendMask(weekendArg, weekend)) {
    Push(errNum);
    return;
  }
  Workday(*this, start, days, weekend, holidays);
}

void TValueStack::DoNetWorkdays(int32_t ACount) {
  std::vector<double> holidays;
  if (!Holidays(*this, ACount, 2, holidays)) return;
  double end, start;
  if (!PopResFloat(end) || !PopResFloat(start)) return;
  NetWorkdays(*this, start, end, 0x60, holidays);
}

void TValueStack::DoNetWorkdays_Intl(int32_t ACount) {
  std::vector<double> holidays;
  if (!Holidays(*this, ACount, 3, holidays)) return;
  TPruvFormulaValue weekendArg;
  if (ACount >= 3) PopRes(weekendArg);
  uint8_t weekend;
  double end, start;
  if (!PopResFloat(end) || !PopResFloat(start)) return;
  if (!WeekendMask(weekendArg, weekend)) {
    Push(errNum);
    return;
  }
  NetWorkdays(*this, start, end, weekend, holidays);
}

void TValueStack::DoYearfrac(int32_t ACount) {
  double basisF = 0;
  if (ACount == 3 && !PopResFloat(basisF)) return;
  double end, start;
  if (!PopResFloat(end) || !PopResFloat(start)) return;
  int32_t basis = static_cast<int32_t>(std::trunc(basisF));
  if (basis < 0 || basis > 4 || !InDateRange(start) || !InDateRange(end)) {
    Push(errNum);
    return;
  }
  start = std::floor(start);
  end = std::floor(end);
  if (start > end) std::swap(start, end);
  if (start == end) {
    Push(0.0);
    return;
  }
  int32_t y1, m1, d1, y2, m2, d2;
  CivilOf(start, y1, m1, d1);
  CivilOf(end, y2, m2, d2);
  auto days360 = [&](int32_t a, int32_t b) { return (y2 - y1) * 360.0 + (m2 - m1) * 30.0 + (b - a); };
  switch (basis) {
    case 0: {
      int32_t a = d1, b = d2;
      const bool startLastFeb = m1 == 2 && d1 == GregorianMonthDays(y1, 2);
      const bool endLastFeb = m2 == 2 && d2 == GregorianMonthDays(y2, 2);
      if (startLastFeb && endLastFeb) b = 30;
      if (startLastFeb) a = 30;
      if (b == 31 && a >= 30) b = 30;
      if (a == 31) a = 30;
      Push(days360(a, b) / 360);
      break;
    }
    case 1: {
      double days = end - start;
      bool withinYear = y1 == y2 || (y2 == y1 + 1 && (m2 < m1 || (m2 == m1 && d2 <= d1)));
      if (withinYear) {
        bool leap = false;
        if (y1 == y2 && IsGregorianLeapYear(y1))
          leap = true;
        else {
          for (int32_t y = y1; y <= y2 && !leap; ++y) {
            if (!IsGregorianLeapYear(y)) continue;
            double feb29 = SerialOf(y, 2, 29);
            if (feb29 >= start && feb29 <= end) leap = true;
          }
        }
        Push(days / (leap ? 366.0 : 365.0));
      } else {
        double years = y2 - y1 + 1;
        double total = SerialOf(y2 + 1, 1, 1) - SerialOf(y1, 1, 1);
        Push(days / (total / years));
      }
      break;
    }
    case 2:
      Push((end - start) / 360);
      break;
    case 3:
      Push((end - start) / 365);
      break;
    case 4:
      Push(days360(std::min(d1, 30), std::min(d2, 30)) / 360);
      break;
  }
}

}  // namespace kdn
