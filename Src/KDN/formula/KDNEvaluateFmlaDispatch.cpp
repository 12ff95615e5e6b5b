// Dispatch of the built-in functions: the short ones are computed here, the others by the
// handlers of the value stack.
#include <cmath>
#include <string>

#include "formula/KDNEvaluateFmla.h"
#include "formula/KDNFormulaLocale.h"
#include "formula/KDNFormulaText.h"
#include "foundation/KDNErrors.h"
#include "rtl/Exception.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

constexpr double Pi = 3.141592653589793;
constexpr size_t MaxTextLength = 32767;  // longest text a function may build

PSpxFuncData FuncRow(int32_t AId) {
  PSpxFuncData row = G_PruvExcelFuncNames().GetItems(AId);
  if (!row) throw Exception("Unknown function id \"" + std::to_string(AId) + "\"");
  return row;
}

bool IsVolatileId(int32_t AId) {
  switch (AId) {
    case 63:
    case 65:
    case 66:
    case 67:
    case 68:
    case 69:
    case 71:
    case 72:
    case 73:
    case 74:
    case 221:
      return true;
    default:
      return false;
  }
}

// A non-finite number left by a function is a #NUM! error.
void CheckResult(TValueStack &S) {
  if (S.StackSize() < 0) return;
  TPruvFormulaValue top;
  S.Peek(0, top);
  if (top.RefType == xfrtNone && top.ValType == xfvtFloat && !std::isfinite(top.vFloat)) S.SetError(errNum);
}

}  // namespace

// ---- Fixed argument count -------------------------------------------------------------------

void TPruvFormulaEvaluator::DoFunction(int32_t AId) {
  PSpxFuncData row = FuncRow(AId);
  TValueStack &S = *FStack;
  if (IsVolatileId(AId)) FVolatile = true;
  S.SetResult(row->Max);
  const int32_t base = S.StackSize();
  double x = 0;
  TPruvFormulaValue v;
  String text;
  auto unary = [&](auto fn) {
    if (S.PopResFloat(x)) S.Push(static_cast<double>(fn(x)));
  };
  switch (AId) {
    case 10:
      S.Push(errNA);
      break;
    case 34:
      S.Push(true);
      break;
    case 35:
      S.Push(false);
      break;
    case 19:
      S.Push(Pi);
      break;
    case 15:
      unary([](double a) { return std::sin(a); });
      break;
    case 16:
      unary([](double a) { return std::cos(a); });
      break;
    case 17:
      unary([](double a) { return std::tan(a); });
      break;
    case 18:
      unary([](double a) { return std::atan(a); });
      break;
    case 98:
      unary([](double a) { return std::asin(a); });
      break;
    case 99:
      unary([](double a) { return std::acos(a); });
      break;
    case 229:
      unary([](double a) { return std::sinh(a); });
      break;
    case 230:
      unary([](double a) { return std::cosh(a); });
      break;
    case 231:
      unary([](double a) { return std::tanh(a); });
      break;
    case 232:
      unary([](double a) { return std::asinh(a); });
      break;
    case 233:
      unary([](double a) { return std::acosh(a); });
      break;
    case 234:
      unary([](double a) { return std::atanh(a); });
      break;
    case 20:
      unary([](double a) { return std::sqrt(a); });
      break;
    case 21:
      unary([](double a) { return std::exp(a); });
      break;
    case 22:
      unary([](double a) { return a > 0 ? std::log(a) : NAN; });
      break;
    case 23:
      unary([](double a) { return a > 0 ? std::log10(a) : NAN; });
      break;
    case 24:
      unary([](double a) { return std::fabs(a); });
      break;
    // INT rounds down, as spreadsheets do (INT(-2.5) is -3).
    case 25:
      unary([](double a) { return std::floor(a); });
      break;
    case 26:
      unary([](double a) { return a > 0 ? 1.0 : (a < 0 ? -1.0 : 0.0); });
      break;
    case 27: {
      double d;
      if (!S.PopResFloat(d)) break;
      if (!S.PopResFloat(x)) break;
      S.Push(SpxRoundDecimal(x, static_cast<int32_t>(std::trunc(d))));
      break;
    }
    case 39: {
      double d, n;
      if (!S.PopResFloat(d)) break;
      if (!S.PopResFloat(n)) break;
      if (d == 0) {
        S.Push(errDiv0);
        break;
      }
      // The result takes the sign of the divisor.
      double r = n - d * std::floor(n / d);
      if (r != 0 && ((r < 0) != (d < 0))) r += d;
      S.Push(r == 0 ? 0.0 : r);
      break;
    }
    case 97: {
      double y, xx;
      if (!S.PopResFloat(y)) break;
      if (!S.PopResFloat(xx)) break;
      S.Push(std::atan2(y, xx));
      break;
    }
    case 279:
      if (S.PopResFloat(x)) S.Push(x < 0 ? std::floor(x / 2) * 2 : std::ceil(x / 2) * 2);
      break;
    case 63:
      S.Push(static_cast<double>(SpxRandom(2147483647)) / 2147483647.0);
      break;
    case 74:
      S.Push(SpxNow());
      break;
    case 221:
      S.Push(std::floor(SpxNow()));
      break;
    case 2:
      S.PopRes(v);
      S.Push(TValueStack::GetAsError(v) == errNA);
      break;
    case 3:
      S.PopRes(v);
      S.Push(TValueStack::GetAsError(v) != errUnknown);
      break;
    case 126:
    case 127:
    case 128:
    case 198: {
      S.PopRes(v);
      TPruvFormulaValueType want = AId == 126   ? xfvtError
                                   : AId == 127 ? xfvtString
                                   : AId == 128 ? xfvtFloat
                                                : xfvtBoolean;
      bool res = v.RefType != xfrtArea && v.ValType == want;
      // ISERR is true for every error but #N/A.
      if (AId == 126 && res && v.vErr == errNA) res = false;
      S.Push(res);
      break;
    }
    case 105:
      S.PopRes(v);
      S.Push(v.RefType == xfrtRef || v.RefType == xfrtArea);
      break;
    case 129:
      S.PopRes(v);
      if (v.RefType == xfrtNone) {
        S.Push(false);
      } else {
        S.MakeIntersect(v);
        S.Push(TValueStack::GetCellBlank(v.Cells, v.Col1, v.Row1));
      }
      break;
    case 190: {
      S.PopRes(v);
      TPruvFormulaValueType t;
      TSpxCellError err = S.GetAsValueType(v, t);
      S.Push(!(err == errUnknown && t == xfvtString));
      break;
    }
    case 130:
      S.PopRes(v);
      S.Push(v.RefType != xfrtArea && v.ValType == xfvtString ? v.vStr : String());
      break;
    case 131:
      S.PopRes(v);
      // Numbers stay, TRUE is 1, errors stay errors, everything else is 0.
      if (v.RefType != xfrtArea && v.ValType == xfvtFloat)
        S.Push(v.vFloat);
      else if (v.RefType != xfrtArea && v.ValType == xfvtBoolean)
        S.Push(v.vBool ? 1.0 : 0.0);
      else if (v.RefType != xfrtArea && v.ValType == xfvtError)
        S.Push(v.vErr);
      else
        S.Push(0.0);
      break;
    case 38: {
      bool b;
      if (S.PopResBoolean(b)) S.Push(!b);
      break;
    }
    case 30: {
      int32_t n;
      if (!S.PopResInt(n)) break;
      if (!S.PopResStr(text, true)) break;
      if (n < 0 || (n > 0 && text.size() * static_cast<size_t>(n) > MaxTextLength)) {
        S.Push(errValue);
        break;
      }
      String out;
      for (int32_t i = 0; i < n; ++i) out += text;
      S.Push(out);
      break;
    }
    case 31:
    case 210: {
      int32_t count, start;
      if (!S.PopResInt(count)) break;
      if (!S.PopResInt(start)) break;
      if (!S.PopResStr(text, true)) break;
      if (start < 1 || count < 0) {
        S.Push(errValue);
        break;
      }
      if (static_cast<size_t>(start) > text.size())
        S.Push(String());
      else
        S.Push(text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count)));
      break;
    }
    case 32:
    case 211:
      if (S.PopResStr(text, true)) S.Push(static_cast<double>(text.size()));
      break;
    case 111: {
      int32_t n;
      if (!S.PopResInt(n)) break;
      if (n < 1 || n > 255)
        S.Push(errValue);
      else
        S.Push(SpxCharOfCode(n));
      break;
    }
    case 121:
      if (S.PopResStr(text, false)) S.Push(static_cast<double>(SpxCodeOfChar(text[0])));
      break;
    case 112:
      if (S.PopResStr(text, true)) S.Push(SpxLowerCase(text));
      break;
    case 113:
      if (S.PopResStr(text, true)) S.Push(SpxUpperCase(text));
      break;
    case 114:
      if (S.PopResStr(text, true)) S.Push(SpxProperCase(text));
      break;
    case 117: {
      String a, b;
      if (!S.PopResStr(b, true)) break;
      if (!S.PopResStr(a, true)) break;
      S.Push(a == b);
      break;
    }
    case 118:
      if (S.PopResStr(text, true)) S.Push(SpxTrim(text));
      break;
    case 140:
      if (S.PopResStr(text, true)) {
        double d;
        if (SpxTryStrToDate(text, d) || (SpxTryStrToDateTime(text, d)))
          S.Push(std::floor(d));
        else
          S.Push(errValue);
      }
      break;
    case 141:
      if (S.PopResStr(text, true)) {
        double d;
        if (SpxTryStrToTime(text, d) || SpxTryStrToDateTime(text, d))
          S.Push(d - std::floor(d));
        else
          S.Push(errValue);
      }
      break;
    // Handlers.
    case 212:
      S.DoRoundUp();
      break;
    case 213:
      S.DoTrunc(2);
      break;
    case 283:
      S.DoFisher();
      break;
    case 284:
      S.DoFisherInv();
      break;
    case 285:
      S.DoFloor();
      break;
    case 288:
      S.DoCeiling();
      break;
    case 297:
      S.DoStandardize();
      break;
    case 298:
      S.DoOdd();
      break;
    case 303:
      S.DoSumXmY2();
      break;
    case 304:
      S.DoSumX2mY2();
      break;
    case 305:
      S.DoSumX2pY2();
      break;
    case 307:
    case 312:
      S.DoCorrel();
      break;
    case 309:
      S.DoForecast();
      break;
    case 311:
      S.DoIntercept();
      break;
    case 313:
      S.DoRsq();
      break;
    case 314:
      S.DoSteyx();
      break;
    case 315:
      S.DoSlope();
      break;
    case 326:
      S.DoSmall();
      break;
    case 327:
      S.DoQuartile();
      break;
    case 328:
      S.DoPercentile();
      break;
    case 331:
      S.DoTrimMean();
      break;
    case 337:
      S.DoPower();
      break;
    case 342:
      S.DoRadians();
      break;
    case 343:
      S.DoDegrees();
      break;
    case 347:
      S.DoCountblank();
      break;
    case 381:
      S.DoQuotient();
      break;
    case 826:
      S.DoPercentile_Exc();
      break;
    case 61:
      S.DoMIRR();
      break;
    case 65:
      S.DoDate();
      break;
    case 66:
      S.DoTime();
      break;
    case 67:
    case 68:
    case 69:
    case 71:
    case 72:
    case 73:
      S.DoExtractDateTime(AId, 1);
      break;
    case 142:
      S.DoSLN();
      break;
    case 143:
      S.DoSYD();
      break;
    case 350:
      S.DoISPMT();
      break;
    case 869:
      S.DoEOMonth();
      break;
    case 872:
      S.DoXNVP();
      break;
    case 33:
      S.DoValue();
      break;
    case 75:
      S.DoAreas();
      break;
    case 76:
    case 77:
      S.DoRowsColumns(AId);
      break;
    case 86:
      S.DoType();
      break;
    case 119:
    case 207:
      S.DoReplace();
      break;
    case 162:
      S.DoClean();
      break;
    case 244:
      S.DoInfo();
      break;
    case 261:
      S.DoError_Type();
      break;
    case 360:
      S.DoPhonetic();
      break;
    case 839:
      S.DoIferror();
      break;
    case 48:
      S.DoText();
      break;
    default:
      S.DropRes();
      S.Push(errNA);
      break;
  }
  if (S.StackSize() != base + 1) throw Exception("Missing operand in expression");
  CheckResult(S);
}

// ---- Counted argument count -----------------------------------------------------------------

void TPruvFormulaEvaluator::DoFunction(int32_t AId, int32_t AArgCount) {
  PSpxFuncData row = FuncRow(AId);
  TValueStack &S = *FStack;
  if (AArgCount < row->Min || AArgCount > row->Max) {
    const bool tooFew = AArgCount < row->Min;
    if (FManager && FManager->Errors())
      FManager->Errors()->Error(G_PruvExcelFuncNames().FindName(AId) + u"(" +
                                    Latin1ToString(std::to_string(tooFew ? row->Min : row->Max)) + u")",
                                tooFew ? 4020 : 4021);
    // The call still replaces its arguments by one value.
    S.SetResult(AArgCount);
    S.DropRes();
    S.Push(errValue);
    return;
  }
  if (IsVolatileId(AId)) FVolatile = true;
  S.SetResult(AArgCount);
  const int32_t base = S.StackSize();
  const int32_t n = AArgCount;
  TPruvFormulaValue v;
  String text;
  switch (AId) {
    case 0: {
      int32_t count = S.DoCount(n);
      if (S.StackSize() == base) S.Push(static_cast<double>(count));
      break;
    }
    case 1: {
      TPruvFormulaValue yes, no;
      if (n == 3)
        S.PopRes(no);
      else
        no.SetBool(false);
      S.PopRes(yes);
      S.PopRes(v);
      bool cond;
      TSpxCellError err = S.GetAsBoolean(v, cond);
      if (err != errUnknown)
        S.Push(err);
      else
        S.Push(cond ? yes : no);
      break;
    }
    case 8:
    case 9:
      if (n == 0) {
        S.Push(static_cast<double>((AId == 8 ? S.Row() : S.Col()) + 1));
      } else {
        S.PopRes(v);
        if (v.RefType == xfrtNone)
          S.Push(errRef);
        else
          S.Push(static_cast<double>((AId == 8 ? v.Row1 : v.Col1) + 1));
      }
      break;
    case 13:
    case 14: {
      bool thousands = true;
      double decimals = FormulaLocale().CurrencyDecimals;
      if (AId == 14 && n == 3 && !S.PopResBoolean(thousands)) break;
      if ((AId == 13 && n == 2) || (AId == 14 && n >= 2)) {
        if (!S.PopResFloat(decimals)) break;
      }
      S.PopRes(v);
      double x = 0;
      TSpxCellError err;
      S.GetAsFloat(v, x, err);
      if (err != errUnknown) {
        S.Push(err);
        break;
      }
      if (decimals > 127) {
        S.Push(errValue);
        break;
      }
      int32_t d = static_cast<int32_t>(std::trunc(decimals));
      if (d < 0) {
        x = SpxRoundDecimal(x, d);
        d = 0;
      }
      S.Push(AId == 13 ? SpxFormatCurrency(x, d) : SpxFormatFixed(x, d, thousands));
      break;
    }
    case 109: {
      double base10 = 10, x;
      if (n == 2 && !S.PopResFloat(base10)) break;
      if (!S.PopResFloat(x)) break;
      if (x <= 0 || base10 <= 0 || base10 == 1)
        S.Push(errNum);
      else if (base10 == 10)
        S.Push(std::log10(x));
      else
        S.Push(std::log(x) / std::log(base10));
      break;
    }
    case 115:
    case 208:
    case 116:
    case 209: {
      int32_t k = 1;
      if (n == 2 && !S.PopResInt(k)) break;
      if (!S.PopResStr(text, true)) break;
      if (k < 0) {
        S.Push(errValue);
        break;
      }
      size_t kk = std::min(static_cast<size_t>(k), text.size());
      S.Push((AId == 115 || AId == 208) ? text.substr(0, kk) : text.substr(text.size() - kk));
      break;
    }
    case 148:
      DoIndirect(n);
      break;
    // Handlers.
    case 4:
      S.DoSum(n);
      break;
    case 5:
      S.DoAverage(n);
      break;
    case 6:
      S.DoMin(n);
      break;
    case 7:
      S.DoMax(n);
      break;
    case 12:
      S.DoStDev(n);
      break;
    case 46:
      S.DoVar(n);
      break;
    case 169:
      S.DoCounta(n);
      break;
    case 183:
      S.DoProduct(n);
      break;
    case 193:
      S.DoStdevp(n);
      break;
    case 194:
      S.DoVarp(n);
      break;
    case 197:
      S.DoTrunc(n);
      break;
    case 216:
    case 862:
      S.DoRank_Eq(n);
      break;
    case 227:
      S.DoMedian(n);
      break;
    case 228:
      S.DoSumProduct(n);
      break;
    case 269:
      S.DoAveDev(n);
      break;
    case 317:
      S.DoProb(n);
      break;
    case 318:
      S.DoDevSq(n);
      break;
    case 319:
      S.DoGeomean(n);
      break;
    case 321:
      S.DoSumsq(n);
      break;
    case 322:
      S.DoKurt(n);
      break;
    case 323:
      S.DoSkew(n);
      break;
    case 329:
    case 860:
      S.DoPercentrank_Inc(n);
      break;
    case 330:
      S.DoMode(n);
      break;
    case 344:
      S.DoSubtotal(n);
      break;
    case 345:
      S.DoSumif(n);
      break;
    case 361:
      S.DoAveragea(n);
      break;
    case 362:
      S.DoMaxa(n);
      break;
    case 363:
      S.DoMina(n);
      break;
    case 364:
      S.DoStdevpa(n);
      break;
    case 365:
      S.DoVarpa(n);
      break;
    case 366:
      S.DoStdeva(n);
      break;
    case 367:
      S.DoVara(n);
      break;
    case 818:
      S.DoAggregate(n);
      break;
    case 819:
      S.DoStdev_S(n);
      break;
    case 820:
      S.DoStdev_P(n);
      break;
    case 821:
      S.DoVar_S(n);
      break;
    case 822:
      S.DoVar_P(n);
      break;
    case 824:
      S.DoPercentile_Inc(n);
      break;
    case 825:
      S.DoQuartile_Inc(n);
      break;
    case 827:
      S.DoQuartile_Exc(n);
      break;
    case 830:
      S.DoCeiling_Precise(n);
      break;
    case 837:
      S.DoFloor_Precise(n);
      break;
    case 840:
      S.DoIso_Ceiling(n);
      break;
    case 843:
      S.DoPercentrank_Exc(n);
      break;
    case 11:
      S.DoNPV(n);
      break;
    case 56:
    case 57:
    case 58:
    case 59:
    case 60:
      S.DoAnnuity(AId, n);
      break;
    case 62:
      S.DoIRR(n);
      break;
    case 70:
      S.DoExtractDateTime(AId, n);
      break;
    case 144:
      S.DoDDB(n);
      break;
    case 167:
      S.DoIPMT(n);
      break;
    case 168:
      S.DoPPMT(n);
      break;
    case 220:
      S.DoDays360(n);
      break;
    case 222:
      S.DoVDB(n);
      break;
    case 247:
      S.DoDB(n);
      break;
    case 842:
      S.DoNetWorkdays_Intl(n);
      break;
    case 845:
      S.DoWorkday_Int(n);
      break;
    case 866:
      S.DoWorkday(n);
      break;
    case 867:
      S.DoNetWorkdays(n);
      break;
    case 868:
      S.DoAccrInt(n);
      break;
    case 870:
      S.DoYearfrac(n);
      break;
    case 871:
      S.DoXIRR(n);
      break;
    case 28:
      S.DoLookup(n);
      break;
    case 36:
      S.DoBoolean(n, true);
      break;
    case 37:
      S.DoBoolean(n, false);
      break;
    case 64:
      S.DoMatch(n);
      break;
    case 78:
      S.DoOffset(n);
      break;
    case 82:
    case 206:
      S.DoSearch(n, false);
      break;
    case 124:
    case 205:
      S.DoSearch(n, true);
      break;
    case 100:
      S.DoChoose(n);
      break;
    case 101:
      S.DoHLookup(n);
      break;
    case 102:
      S.DoVLookup(n);
      break;
    case 120:
      S.DoSubstitute(n);
      break;
    case 219:
      S.DoAddress(n);
      break;
    case 336:
      S.DoConcatenate(n);
      break;
    case 354:
      S.DoRoman(n);
      break;
    case 359:
      S.DoHyperlink(n);
      break;
    default:
      S.DropRes();
      S.Push(errNA);
      break;
  }
  if (S.StackSize() != base + 1) throw Exception("Missing operand in expression");
  CheckResult(S);
}

}  // namespace kdn
