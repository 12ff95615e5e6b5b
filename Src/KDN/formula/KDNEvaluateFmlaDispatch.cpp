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

// Raises for an id without a table row, so both dispatches can read Min and Max without testing
// for null.
PSpxFuncData FuncRow(int32_t AId) {
  PSpxFuncData row = G_PruvExcelFuncNames().GetItems(AId);
  if (!row) throw Exception("Unknown function id \"" + std::to_string(AId) + "\"");
  return row;
}

// The functions of the table without a computation. Every other function of the table has a
// case in one of the two dispatches (the fixed one when its smallest and largest argument
// counts are equal); a call that reaches neither raises, so a lost route cannot pass as #N/A.
constexpr TSpxFuncId kNotComputed[] = {fnINDEX,
                                       fnDCOUNT,
                                       fnDSUM,
                                       fnDAVERAGE,
                                       fnDMIN,
                                       fnDMAX,
                                       fnDSTDEV,
                                       fnDVAR,
                                       fnLINEST,
                                       fnTREND,
                                       fnLOGEST,
                                       fnGROWTH,
                                       fnTRANSPOSE,
                                       fnCELL,
                                       fnMDETERM,
                                       fnMINVERSE,
                                       fnMMULT,
                                       fnFACT,
                                       fnDPRODUCT,
                                       fnDSTDEVP,
                                       fnDVARP,
                                       fnDCOUNTA,
                                       fnDGET,
                                       fnFREQUENCY,
                                       fnBETADIST,
                                       fnGAMMALN,
                                       fnBETAINV,
                                       fnBINOMDIST,
                                       fnCHIDIST,
                                       fnCHIINV,
                                       fnCOMBIN,
                                       fnCONFIDENCE,
                                       fnCRITBINOM,
                                       fnEXPONDIST,
                                       fnFDIST,
                                       fnFINV,
                                       fnGAMMADIST,
                                       fnGAMMAINV,
                                       fnHYPGEOMDIST,
                                       fnLOGNORMDIST,
                                       fnLOGINV,
                                       fnNEGBINOMDIST,
                                       fnNORMDIST,
                                       fnNORMSDIST,
                                       fnNORMINV,
                                       fnNORMSINV,
                                       fnPERMUT,
                                       fnPOISSON,
                                       fnTDIST,
                                       fnWEIBULL,
                                       fnCHITEST,
                                       fnCOVAR,
                                       fnFTEST,
                                       fnTTEST,
                                       fnHARMEAN,
                                       fnZTEST,
                                       fnLARGE,
                                       fnTINV,
                                       fnCOUNTIF,
                                       fnBAHTTEXT,
                                       fnTHAIDAYOFWEEK,
                                       fnTHAIDIGIT,
                                       fnTHAIMONTHOFYEAR,
                                       fnTHAINUMSOUND,
                                       fnTHAINUMSTRING,
                                       fnTHAISTRINGLENGTH,
                                       fnISTHAIDIGIT,
                                       fnROUNDBAHTDOWN,
                                       fnROUNDBAHTUP,
                                       fnTHAIYEAR,
                                       fnRTD,
                                       fnISHYPERLINK,
                                       fnT_DIST_2T,
                                       fnT_DIST_RT,
                                       fnT_DIST,
                                       fnT_INV,
                                       fnT_INV_2T,
                                       fnCHISQ_INV,
                                       fnCHI_INV_RT,
                                       fnGAMMA_INV,
                                       fnLOGNORM_INV,
                                       fnNORM_INV,
                                       fnNORM_S_INV,
                                       fnF_INV,
                                       fnF_INV_RT,
                                       fnBINOM_INV,
                                       fnLOGNORM_DIST,
                                       fnF_TEST,
                                       fnERFC,
                                       fnERFC_PRECISE,
                                       fnMODE_SNGL,
                                       fnAVERAGEIF,
                                       fnAVERAGEIFS,
                                       fnCHISQ_DIST,
                                       fnCONFIDENCE_T,
                                       fnCOUNTIFS,
                                       fnCOVARIANCE_S,
                                       fnERF_PRECISE,
                                       fnF_DIST,
                                       fnGAMMALN_PRECISE,
                                       fnMODE_MULT,
                                       fnSUMIFS,
                                       fnBETA_DIST,
                                       fnBETA_INV,
                                       fnBINOM_DIST,
                                       fnCHISQ_DIST_RT,
                                       fnCHISQ_TEST,
                                       fnCONFIDENCE_NORM,
                                       fnCOVARIANCE_P,
                                       fnEXPON_DIST,
                                       fnF_DIST_RT,
                                       fnGAMMA_DIST,
                                       fnHYPGEOM_DIST,
                                       fnNEGBINOM_DIST,
                                       fnNORM_DIST,
                                       fnNORM_S_DIST,
                                       fnPOISSON_DIST,
                                       fnT_TEST,
                                       fnWEIBULL_DIST,
                                       fnZ_TEST};

// The #N/A every not-computed function gives, its arguments dropped.
void NotComputed(TValueStack &S, int32_t AId, TSpxFuncRoute &ARoute) {
  // A function that gets into the table needs either a case in a dispatch or an entry in
  // kNotComputed. With neither it ends here and raises by name, before the stack is touched.
  if (!SpxFuncNotComputed(AId))
    throw Exception("Function \"" + StringToUTF8(G_PruvExcelFuncNames().FindName(AId)) + "\" is not routed");
  // Replaces the sfrComputed that DoFunction sets before its switch. ARoute refers to the
  // evaluator's FLastRoute.
  ARoute = sfrNotComputed;
  // The arguments are given up unread, so an error among them does not show: the result is #N/A
  // whatever was passed. The push that follows then brings the stack to base + 1, as DoFunction
  // demands.
  S.DropRes();
  S.Push(errNA);
}

bool IsVolatileId(int32_t AId) {
  switch (AId) {
    case fnRAND:
    case fnDATE:
    case fnTIME:
    case fnDAY:
    case fnMONTH:
    case fnYEAR:
    case fnHOUR:
    case fnMINUTE:
    case fnSECOND:
    case fnNOW:
    case fnTODAY:
      return true;
    default:
      return false;
  }
}

// A non-finite number left by a function is a #NUM! error.
void CheckResult(TValueStack &S) {
  // A negative size means there is no entry for Peek to read.
  if (S.StackSize() < 0) return;
  TPruvFormulaValue top;
  S.Peek(0, top);
  // Covers domain errors and overflow in one place: SQRT(-1) leaves a NaN and EXP(1000) infinity,
  // and both end as #NUM!. A reference is passed over, because its number belongs to the cell and
  // was not computed by this call.
  if (top.RefType == xfrtNone && top.ValType == xfvtFloat && !std::isfinite(top.vFloat)) S.SetError(errNum);
}

}  // namespace

// Scans the list from front to back. An id that is not in the function table gives false too, so
// false alone does not prove that a function is computed.
bool SpxFuncNotComputed(int32_t AId) {
  for (TSpxFuncId id : kNotComputed)
    if (id == AId) return true;
  return false;
}

// ---- Fixed argument count -------------------------------------------------------------------

void TPruvFormulaEvaluator::DoFunction(int32_t AId) {
  // Raises for an unknown id before the stack or the flags are changed.
  PSpxFuncData row = FuncRow(AId);
  TValueStack &S = *FStack;
  // Only ever set here, so one volatile call marks the formula however many other calls follow.
  if (IsVolatileId(AId)) FVolatile = true;
  // Opens the call: the arguments leave the stack size and wait for the PopRes family. For
  // ROUND(2.567, 2) on an otherwise empty stack the size goes from 2 to 0, and the pushed result
  // makes it 1.
  S.SetResult(row->Max);
  // Assumed until the default branch says otherwise; NotComputed then changes it.
  FLastRoute = sfrComputed;
  // Has to be read after SetResult. Before it, the size would still include the arguments and the
  // check at the end would fail for functions that have any.
  const int32_t base = S.StackSize();
  double x = 0;
  TPruvFormulaValue v;
  String text;
  // Pops the one argument and pushes fn of it. If the pop fails nothing is pushed, since the error
  // is already the result. The functions passed in need no range checks: a NaN or infinity that
  // they return becomes #NUM! in CheckResult, as with ASIN(2) or ATANH(1).
  auto unary = [&](auto fn) {
    if (S.PopResFloat(x)) S.Push(static_cast<double>(fn(x)));
  };
  switch (AId) {
    case fnNA:
      S.Push(errNA);
      break;
    case fnTRUE:
      S.Push(true);
      break;
    case fnFALSE:
      S.Push(false);
      break;
    case fnPI:
      S.Push(Pi);
      break;
    case fnSIN:
      unary([](double a) { return std::sin(a); });
      break;
    case fnCOS:
      unary([](double a) { return std::cos(a); });
      break;
    case fnTAN:
      unary([](double a) { return std::tan(a); });
      break;
    case fnATAN:
      unary([](double a) { return std::atan(a); });
      break;
    case fnASIN:
      unary([](double a) { return std::asin(a); });
      break;
    case fnACOS:
      unary([](double a) { return std::acos(a); });
      break;
    case fnSINH:
      unary([](double a) { return std::sinh(a); });
      break;
    case fnCOSH:
      unary([](double a) { return std::cosh(a); });
      break;
    case fnTANH:
      unary([](double a) { return std::tanh(a); });
      break;
    case fnASINH:
      unary([](double a) { return std::asinh(a); });
      break;
    case fnACOSH:
      unary([](double a) { return std::acosh(a); });
      break;
    case fnATANH:
      unary([](double a) { return std::atanh(a); });
      break;
    case fnSQRT:
      unary([](double a) { return std::sqrt(a); });
      break;
    case fnEXP:
      unary([](double a) { return std::exp(a); });
      break;
    case fnLN:
      // Zero and negative numbers both become NAN, and CheckResult turns that into #NUM!.
      unary([](double a) { return a > 0 ? std::log(a) : NAN; });
      break;
    case fnLOG10:
      unary([](double a) { return a > 0 ? std::log10(a) : NAN; });
      break;
    case fnABS:
      unary([](double a) { return std::fabs(a); });
      break;
    // INT rounds down, as spreadsheets do (INT(-2.5) is -3).
    case fnINT:
      unary([](double a) { return std::floor(a); });
      break;
    case fnSIGN:
      unary([](double a) { return a > 0 ? 1.0 : (a < 0 ? -1.0 : 0.0); });
      break;
    case fnROUND: {
      double d;
      // The digit count is the last argument and so is popped first.
      if (!S.PopResFloat(d)) break;
      if (!S.PopResFloat(x)) break;
      // The digit count is cut toward zero before use: 2.9 counts as 2 and -1.5 as -1.
      S.Push(SpxRoundDecimal(x, static_cast<int32_t>(std::trunc(d))));
      break;
    }
    case fnMOD: {
      double d, n;
      if (!S.PopResFloat(d)) break;
      if (!S.PopResFloat(n)) break;
      // Tested before the division. Otherwise n / 0 would yield a non-finite number and
      // CheckResult would report #NUM! instead of #DIV/0!.
      if (d == 0) {
        S.Push(errDiv0);
        break;
      }
      // The result takes the sign of the divisor.
      double r = n - d * std::floor(n / d);
      // The floor above already gives the sign of the divisor: MOD(-7, 3) is -7 - 3 * -3 = 2, and
      // MOD(7, -3) is 7 - (-3 * -3) = -2. This step matters when rounding in n / d leaves a
      // remainder on the wrong side of zero.
      if (r != 0 && ((r < 0) != (d < 0))) r += d;
      // Negative zero also compares equal to 0, so pushing the literal drops its sign.
      S.Push(r == 0 ? 0.0 : r);
      break;
    }
    case fnATAN2: {
      double y, xx;
      // The formula's order is ATAN2(x, y), so y comes off first, while std::atan2 wants y as its
      // first argument. ATAN2(0, 1) has x = 0 and y = 1 and gives half of pi, about 1.5708.
      if (!S.PopResFloat(y)) break;
      if (!S.PopResFloat(xx)) break;
      S.Push(std::atan2(y, xx));
      break;
    }
    case fnEVEN:
      // Rounds away from zero to an even number, hence floor for negatives and ceil for the rest.
      // 1.5 gives ceil(0.75) * 2 = 2, -1 gives floor(-0.5) * 2 = -2, and 2 stays 2.
      if (S.PopResFloat(x)) S.Push(x < 0 ? std::floor(x / 2) * 2 : std::ceil(x / 2) * 2);
      break;
    case fnRAND:
      // The cast comes before the division because dividing two integers would lose the fraction.
      S.Push(static_cast<double>(SpxRandom(2147483647)) / 2147483647.0);
      break;
    case fnNOW:
      S.Push(SpxNow());
      break;
    case fnTODAY:
      // The whole part of the serial number is the day and the fraction the time, so 45000.75
      // becomes 45000.
      S.Push(std::floor(SpxNow()));
      break;
    case fnISNA:
      // Popped raw, since the error is what the function asks about. A coercing pop would make it
      // the result instead.
      S.PopRes(v);
      S.Push(TValueStack::GetAsError(v) == errNA);
      break;
    case fnISERROR:
      S.PopRes(v);
      // errUnknown means that the value holds no error, so anything else, #N/A included, gives
      // TRUE.
      S.Push(TValueStack::GetAsError(v) != errUnknown);
      break;
    case fnISERR:
    case fnISTEXT:
    case fnISNUMBER:
    case fnISLOGICAL: {
      S.PopRes(v);
      TPruvFormulaValueType want = AId == fnISERR      ? xfvtError
                                   : AId == fnISTEXT   ? xfvtString
                                   : AId == fnISNUMBER ? xfvtFloat
                                                       : xfvtBoolean;
      // An area never matches, whatever its cells hold. A single-cell reference can, through the
      // value type it carries.
      bool res = v.RefType != xfrtArea && v.ValType == want;
      // ISERR is true for every error but #N/A.
      if (AId == fnISERR && res && v.vErr == errNA) res = false;
      S.Push(res);
      break;
    }
    case fnISREF:
      S.PopRes(v);
      S.Push(v.RefType == xfrtRef || v.RefType == xfrtArea);
      break;
    case fnISBLANK:
      S.PopRes(v);
      // Being blank is a property of a cell, so a plain value gives FALSE, even an empty text.
      if (v.RefType == xfrtNone) {
        S.Push(false);
      } else {
        S.MakeIntersect(v);
        S.Push(TValueStack::GetCellBlank(v.Cells, v.Col1, v.Row1));
      }
      break;
    case fnISNONTEXT: {
      S.PopRes(v);
      TPruvFormulaValueType t;
      TSpxCellError err = S.GetAsValueType(v, t);
      // A value whose type cannot be determined counts as not being text, so it gives TRUE. The
      // error is tested first, and t is not read when there is one.
      S.Push(!(err == errUnknown && t == xfvtString));
      break;
    }
    case fnT:
      S.PopRes(v);
      // Anything but a text gives an empty text, and so does an area, even one full of texts.
      S.Push(v.RefType != xfrtArea && v.ValType == xfvtString ? v.vStr : String());
      break;
    case fnN:
      // Popped raw so that an error can be passed on by the branches below. An area fails all
      // three tests and gives 0.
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
    case fnNOT: {
      bool b;
      if (S.PopResBoolean(b)) S.Push(!b);
      break;
    }
    case fnREPT: {
      int32_t n;
      if (!S.PopResInt(n)) break;
      if (!S.PopResStr(text, true)) break;
      // The length is checked before any text is built. Ten characters repeated 3276 times make
      // 32760 and pass, while 3277 times make 32770 and give #VALUE!. The sign is tested first
      // because a negative n cast to size_t would be huge; n = 0 skips the product and gives an
      // empty text.
      if (n < 0 || (n > 0 && text.size() * static_cast<size_t>(n) > MaxTextLength)) {
        S.Push(errValue);
        break;
      }
      String out;
      for (int32_t i = 0; i < n; ++i) out += text;
      S.Push(out);
      break;
    }
    case fnMID:
    // The B variants here and below share the code of their plain forms, so positions and lengths
    // count elements of String and not bytes.
    case fnMIDB: {
      int32_t count, start;
      if (!S.PopResInt(count)) break;
      if (!S.PopResInt(start)) break;
      if (!S.PopResStr(text, true)) break;
      // Positions start at 1. A start of 0 must be refused, since start - 1 would wrap around when
      // cast to size_t.
      if (start < 1 || count < 0) {
        S.Push(errValue);
        break;
      }
      // A start past the end is no error and gives an empty text; substr could not take a position
      // that lies beyond the end. A count that is too large needs no test, because substr stops at
      // the end: MID("abc", 2, 10) gives "bc".
      if (static_cast<size_t>(start) > text.size())
        S.Push(String());
      else
        S.Push(text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count)));
      break;
    }
    case fnLEN:
    case fnLENB:
      // Counts UTF-16 units, so a character above U+FFFF counts as 2.
      if (S.PopResStr(text, true)) S.Push(static_cast<double>(text.size()));
      break;
    case fnCHAR: {
      int32_t n;
      if (!S.PopResInt(n)) break;
      // Accepts 1 to 255; 0 and 256 give #VALUE!.
      if (n < 1 || n > 255)
        S.Push(errValue);
      else
        S.Push(SpxCharOfCode(n));
      break;
    }
    case fnCODE:
      // An empty text is refused by the pop, so text[0] exists when it is read.
      if (S.PopResStr(text, false)) S.Push(static_cast<double>(SpxCodeOfChar(text[0])));
      break;
    case fnLOWER:
      if (S.PopResStr(text, true)) S.Push(SpxLowerCase(text));
      break;
    case fnUPPER:
      if (S.PopResStr(text, true)) S.Push(SpxUpperCase(text));
      break;
    case fnPROPER:
      if (S.PopResStr(text, true)) S.Push(SpxProperCase(text));
      break;
    case fnEXACT: {
      String a, b;
      if (!S.PopResStr(b, true)) break;
      if (!S.PopResStr(a, true)) break;
      // Compares element by element and thus minds case: "a" and "A" are different.
      S.Push(a == b);
      break;
    }
    case fnTRIM:
      if (S.PopResStr(text, true)) S.Push(SpxTrim(text));
      break;
    case fnDATEVALUE:
      if (S.PopResStr(text, true)) {
        double d;
        // A plain date is tried first, then a date with a time. The floor drops the time part, so
        // a text that parses to 45000.75 gives 45000.
        if (SpxTryStrToDate(text, d) || (SpxTryStrToDateTime(text, d)))
          S.Push(std::floor(d));
        else
          S.Push(errValue);
      }
      break;
    case fnTIMEVALUE:
      if (S.PopResStr(text, true)) {
        double d;
        // The counterpart of DATEVALUE: it keeps the fraction and drops the day. A time of 18:00
        // gives 0.75, with or without a date before it. Subtracting the floor keeps the result
        // from 0 up to 1 even for a negative serial number.
        if (SpxTryStrToTime(text, d) || SpxTryStrToDateTime(text, d))
          S.Push(d - std::floor(d));
        else
          S.Push(errValue);
      }
      break;
    // Handlers.
    case fnROUNDUP:
      S.DoRoundUp();
      break;
    case fnROUNDDOWN:
      // ROUNDDOWN is TRUNC with both arguments present. The 2 is the argument count, not a number
      // of digits.
      S.DoTrunc(2);
      break;
    case fnFISHER:
      S.DoFisher();
      break;
    case fnFISHERINV:
      S.DoFisherInv();
      break;
    case fnFLOOR:
      S.DoFloor();
      break;
    case fnCEILING:
      S.DoCeiling();
      break;
    case fnSTANDARDIZE:
      S.DoStandardize();
      break;
    case fnODD:
      S.DoOdd();
      break;
    case fnSUMXMY2:
      S.DoSumXmY2();
      break;
    case fnSUMX2MY2:
      S.DoSumX2mY2();
      break;
    case fnSUMX2PY2:
      S.DoSumX2pY2();
      break;
    case fnCORREL:
    case fnPEARSON:
      S.DoCorrel();
      break;
    case fnFORECAST:
      S.DoForecast();
      break;
    case fnINTERCEPT:
      S.DoIntercept();
      break;
    case fnRSQ:
      S.DoRsq();
      break;
    case fnSTEYX:
      S.DoSteyx();
      break;
    case fnSLOPE:
      S.DoSlope();
      break;
    case fnSMALL:
      S.DoSmall();
      break;
    case fnQUARTILE:
      S.DoQuartile();
      break;
    case fnPERCENTILE:
      S.DoPercentile();
      break;
    case fnTRIMMEAN:
      S.DoTrimMean();
      break;
    case fnPOWER:
      S.DoPower();
      break;
    case fnRADIANS:
      S.DoRadians();
      break;
    case fnDEGREES:
      S.DoDegrees();
      break;
    case fnCOUNTBLANK:
      S.DoCountblank();
      break;
    case fnQUOTIENT:
      S.DoQuotient();
      break;
    case fnPERCENTILE_EXC:
      S.DoPercentile_Exc();
      break;
    case fnMIRR:
      S.DoMIRR();
      break;
    case fnDATE:
      S.DoDate();
      break;
    case fnTIME:
      S.DoTime();
      break;
    case fnDAY:
    case fnMONTH:
    case fnYEAR:
    case fnHOUR:
    case fnMINUTE:
    case fnSECOND:
      // The 1 is the argument count; the id selects which part of the date or time is returned.
      S.DoExtractDateTime(AId, 1);
      break;
    case fnSLN:
      S.DoSLN();
      break;
    case fnSYD:
      S.DoSYD();
      break;
    case fnISPMT:
      S.DoISPMT();
      break;
    case fnEOMONTH:
      S.DoEOMonth();
      break;
    case fnXNPV:
      S.DoXNVP();
      break;
    case fnVALUE:
      S.DoValue();
      break;
    case fnAREAS:
      S.DoAreas();
      break;
    case fnROWS:
    case fnCOLUMNS:
      S.DoRowsColumns(AId);
      break;
    case fnTYPE:
      S.DoType();
      break;
    case fnREPLACE:
    case fnREPLACEB:
      S.DoReplace();
      break;
    case fnCLEAN:
      S.DoClean();
      break;
    case fnINFO:
      S.DoInfo();
      break;
    case fnERROR_TYPE:
      S.DoError_Type();
      break;
    case fnPHONETIC:
      S.DoPhonetic();
      break;
    case fnIFERROR:
      S.DoIferror();
      break;
    case fnTEXT:
      S.DoText();
      break;
    default:
      // Reached by the ids listed in kNotComputed; any other id raises in there.
      NotComputed(S, AId, FLastRoute);
      break;
  }
  // Holds the cases to their contract of one value per call. A case that pushes nothing, or pushes
  // twice, would shift the operands of the functions around it, so it stops the evaluation here.
  if (S.StackSize() != base + 1) throw Exception("Missing operand in expression");
  // Runs after the count is confirmed, so the entry on top is sure to be this call's result.
  CheckResult(S);
}

// ---- Counted argument count -----------------------------------------------------------------

void TPruvFormulaEvaluator::DoFunction(int32_t AId, int32_t AArgCount) {
  PSpxFuncData row = FuncRow(AId);
  TValueStack &S = *FStack;
  // Stays sfrNone until the argument count is accepted, so LastRoute shows that a rejected call
  // was sent nowhere.
  FLastRoute = sfrNone;
  // A wrong count is reported and becomes #VALUE! instead of raising, so the rest of the formula
  // can still be evaluated. SetResult gets the actual AArgCount in this branch, because that many
  // values lie on the stack whatever the table allows.
  if (AArgCount < row->Min || AArgCount > row->Max) {
    // Selects both the limit named in the message and the message number. With limits of 1 and 3,
    // a call with four arguments names 3.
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
  // Placed after the count check, so a rejected call does not make the formula volatile.
  if (IsVolatileId(AId)) FVolatile = true;
  S.SetResult(AArgCount);
  FLastRoute = sfrComputed;
  // The size without this call's arguments. With two older values below and three arguments the
  // size was 5; the base is 2, and the call must end at 3.
  const int32_t base = S.StackSize();
  const int32_t n = AArgCount;
  TPruvFormulaValue v;
  String text;
  switch (AId) {
    case fnCOUNT: {
      // Unlike the other handlers, DoCount returns its number instead of pushing it.
      int32_t count = S.DoCount(n);
      // A size still equal to base means that DoCount pushed nothing. If it did push a value, that
      // value is already the result and the count is dropped.
      if (S.StackSize() == base) S.Push(static_cast<double>(count));
      break;
    }
    case fnIF: {
      TPruvFormulaValue yes, no;
      // Without a third argument a false condition gives FALSE.
      if (n == 3)
        S.PopRes(no);
      else
        no.SetBool(false);
      // Both branches arrive as finished values and are popped raw, so an error in the branch not
      // chosen disappears: IF(TRUE, 1, 1/0) gives 1.
      S.PopRes(yes);
      S.PopRes(v);
      bool cond;
      TSpxCellError err = S.GetAsBoolean(v, cond);
      // An error in the condition becomes the result and neither branch is used. cond is read only
      // after this test.
      if (err != errUnknown)
        S.Push(err);
      else
        S.Push(cond ? yes : no);
      break;
    }
    case fnROW:
    case fnCOLUMN:
      if (n == 0) {
        // Without an argument the position is that of the formula's own cell. Positions are
        // zero-based, so 1 is added.
        S.Push(static_cast<double>((AId == fnROW ? S.Row() : S.Col()) + 1));
      } else {
        S.PopRes(v);
        // A plain value has no position, hence #REF!. An area answers with its first row or
        // column: ROW(B5:C9) has Row1 = 4 and gives 5.
        if (v.RefType == xfrtNone)
          S.Push(errRef);
        else
          S.Push(static_cast<double>((AId == fnROW ? v.Row1 : v.Col1) + 1));
      }
      break;
    case fnDOLLAR:
    case fnFIXED: {
      // FIXED's third argument asks for no thousands separators.
      bool noThousands = false;
      // Used when the decimals argument is left out, for FIXED as well as for DOLLAR.
      double decimals = FormulaLocale().CurrencyDecimals;
      // Optional arguments are popped only when present, the last one first. Popping one that was
      // not passed would take the number instead.
      if (AId == fnFIXED && n == 3 && !S.PopResBoolean(noThousands)) break;
      if ((AId == fnDOLLAR && n == 2) || (AId == fnFIXED && n >= 2)) {
        if (!S.PopResFloat(decimals)) break;
      }
      // Popped raw and converted by hand, so here the error has to be pushed explicitly, unlike
      // after a failed PopResFloat.
      S.PopRes(v);
      double x = 0;
      TSpxCellError err;
      S.GetAsFloat(v, x, err);
      if (err != errUnknown) {
        S.Push(err);
        break;
      }
      // Tested while the value is still a double, before the cast to int32_t, so a huge count of
      // decimals never reaches the cast.
      if (decimals > 127) {
        S.Push(errValue);
        break;
      }
      int32_t d = static_cast<int32_t>(std::trunc(decimals));
      // Negative decimals round to the left of the decimal point, and the result is then shown
      // without decimals. FIXED(1234.5, -2) rounds x to 1200 and formats it with d = 0.
      if (d < 0) {
        x = SpxRoundDecimal(x, d);
        d = 0;
      }
      // The argument asks for no separators while SpxFormatFixed is told whether to use them,
      // hence the negation.
      S.Push(AId == fnDOLLAR ? SpxFormatCurrency(x, d) : SpxFormatFixed(x, d, !noThousands));
      break;
    }
    case fnLOG: {
      // Holds whatever base the call gives; 10 is just the default.
      double base10 = 10, x;
      if (n == 2 && !S.PopResFloat(base10)) break;
      if (!S.PopResFloat(x)) break;
      // Base 1 is refused because its logarithm is 0 and would be the divisor below. Base 10 has
      // its own branch since the quotient of two logarithms is rounded: log(1000) / log(10) comes
      // out slightly below 3 in doubles, while std::log10 gives 3.
      if (x <= 0 || base10 <= 0 || base10 == 1)
        S.Push(errNum);
      else if (base10 == 10)
        S.Push(std::log10(x));
      else
        S.Push(std::log(x) / std::log(base10));
      break;
    }
    case fnLEFT:
    case fnLEFTB:
    case fnRIGHT:
    case fnRIGHTB: {
      // One character is taken when the count is left out.
      int32_t k = 1;
      if (n == 2 && !S.PopResInt(k)) break;
      if (!S.PopResStr(text, true)) break;
      // Has to come before the cast below, where a negative count would turn into a huge one and
      // return the whole text instead of #VALUE!.
      if (k < 0) {
        S.Push(errValue);
        break;
      }
      // Limits the count to the length. Without it RIGHT("ab", 5) would compute 2 - 5 in an
      // unsigned type and ask for a position far beyond the end; with it kk is 2 and the whole
      // text comes back.
      size_t kk = std::min(static_cast<size_t>(k), text.size());
      S.Push((AId == fnLEFT || AId == fnLEFTB) ? text.substr(0, kk) : text.substr(text.size() - kk));
      break;
    }
    case fnINDIRECT:
      // Handled by the evaluator and not by the stack, but bound by the same rule of leaving one
      // result.
      DoIndirect(n);
      break;
    // Handlers.
    case fnSUM:
      S.DoSum(n);
      break;
    case fnAVERAGE:
      S.DoAverage(n);
      break;
    case fnMIN:
      S.DoMin(n);
      break;
    case fnMAX:
      S.DoMax(n);
      break;
    case fnSTDEV:
      S.DoStDev(n);
      break;
    case fnVAR:
      S.DoVar(n);
      break;
    case fnCOUNTA:
      S.DoCounta(n);
      break;
    case fnPRODUCT:
      S.DoProduct(n);
      break;
    case fnSTDEVP:
      S.DoStdevp(n);
      break;
    case fnVARP:
      S.DoVarp(n);
      break;
    case fnTRUNC:
      S.DoTrunc(n);
      break;
    case fnRANK:
    case fnRANK_EQ:
      // RANK and RANK_EQ are one computation, as are PERCENTRANK and PERCENTRANK_INC below.
      S.DoRank_Eq(n);
      break;
    case fnMEDIAN:
      S.DoMedian(n);
      break;
    case fnSUMPRODUCT:
      S.DoSumProduct(n);
      break;
    case fnAVEDEV:
      S.DoAveDev(n);
      break;
    case fnPROB:
      S.DoProb(n);
      break;
    case fnDEVSQ:
      S.DoDevSq(n);
      break;
    case fnGEOMEAN:
      S.DoGeomean(n);
      break;
    case fnSUMSQ:
      S.DoSumsq(n);
      break;
    case fnKURT:
      S.DoKurt(n);
      break;
    case fnSKEW:
      S.DoSkew(n);
      break;
    case fnPERCENTRANK:
    case fnPERCENTRANK_INC:
      S.DoPercentrank_Inc(n);
      break;
    case fnMODE:
      S.DoMode(n);
      break;
    case fnSUBTOTAL:
      S.DoSubtotal(n);
      break;
    case fnSUMIF:
      S.DoSumif(n);
      break;
    case fnAVERAGEA:
      S.DoAveragea(n);
      break;
    case fnMAXA:
      S.DoMaxa(n);
      break;
    case fnMINA:
      S.DoMina(n);
      break;
    case fnSTDEVPA:
      S.DoStdevpa(n);
      break;
    case fnVARPA:
      S.DoVarpa(n);
      break;
    case fnSTDEVA:
      S.DoStdeva(n);
      break;
    case fnVARA:
      S.DoVara(n);
      break;
    case fnAGGREGATE:
      S.DoAggregate(n);
      break;
    case fnSTDEV_S:
      S.DoStdev_S(n);
      break;
    case fnSTDEV_P:
      S.DoStdev_P(n);
      break;
    case fnVAR_S:
      S.DoVar_S(n);
      break;
    case fnVAR_P:
      S.DoVar_P(n);
      break;
    case fnPERCENTILE_INC:
      S.DoPercentile_Inc(n);
      break;
    case fnQUARTILE_INC:
      S.DoQuartile_Inc(n);
      break;
    case fnQUARTILE_EXC:
      S.DoQuartile_Exc(n);
      break;
    case fnCEILING_PRECISE:
      S.DoCeiling_Precise(n);
      break;
    case fnFLOOR_PRECISE:
      S.DoFloor_Precise(n);
      break;
    case fnISO_CEILING:
      S.DoIso_Ceiling(n);
      break;
    case fnPERCENTRANK_EXC:
      S.DoPercentrank_Exc(n);
      break;
    case fnNPV:
      S.DoNPV(n);
      break;
    case fnPV:
    case fnFV:
    case fnNPER:
    case fnPMT:
    case fnRATE:
      S.DoAnnuity(AId, n);
      break;
    case fnIRR:
      S.DoIRR(n);
      break;
    case fnWEEKDAY:
      // Goes through this dispatch and not the fixed one because its argument count varies.
      S.DoExtractDateTime(AId, n);
      break;
    case fnDDB:
      S.DoDDB(n);
      break;
    case fnIPMT:
      S.DoIPMT(n);
      break;
    case fnPPMT:
      S.DoPPMT(n);
      break;
    case fnDAYS360:
      S.DoDays360(n);
      break;
    case fnVDB:
      S.DoVDB(n);
      break;
    case fnDB:
      S.DoDB(n);
      break;
    case fnNETWORKDAYS_INTL:
      S.DoNetWorkdays_Intl(n);
      break;
    case fnWORKDAY_INTL:
      S.DoWorkday_Int(n);
      break;
    case fnWORKDAY:
      S.DoWorkday(n);
      break;
    case fnNETWORKDAYS:
      S.DoNetWorkdays(n);
      break;
    case fnACCRINT:
      S.DoAccrInt(n);
      break;
    case fnYEARFRAC:
      S.DoYearfrac(n);
      break;
    case fnXIRR:
      S.DoXIRR(n);
      break;
    case fnLOOKUP:
      S.DoLookup(n);
      break;
    case fnAND:
      S.DoBoolean(n, true);
      break;
    case fnOR:
      S.DoBoolean(n, false);
      break;
    case fnMATCH:
      S.DoMatch(n);
      break;
    case fnOFFSET:
      S.DoOffset(n);
      break;
    case fnSEARCH:
    case fnSEARCHB:
      S.DoSearch(n, false);
      break;
    case fnFIND:
    case fnFINDB:
      S.DoSearch(n, true);
      break;
    case fnCHOOSE:
      S.DoChoose(n);
      break;
    case fnHLOOKUP:
      S.DoHLookup(n);
      break;
    case fnVLOOKUP:
      S.DoVLookup(n);
      break;
    case fnSUBSTITUTE:
      S.DoSubstitute(n);
      break;
    case fnADDRESS:
      S.DoAddress(n);
      break;
    case fnCONCATENATE:
      S.DoConcatenate(n);
      break;
    case fnROMAN:
      S.DoRoman(n);
      break;
    case fnHYPERLINK:
      S.DoHyperlink(n);
      break;
    default:
      // Works as in the fixed dispatch. A function whose smallest and largest counts differ needs
      // its case in this switch; a case in the other one would not be reached with a count.
      NotComputed(S, AId, FLastRoute);
      break;
  }
  // The same contract as in the fixed dispatch, measured from the base taken after SetResult.
  if (S.StackSize() != base + 1) throw Exception("Missing operand in expression");
  // Catches overflow in the handlers as well, such as a product that grows to infinity. A
  // reference that IF passes through is left as it is.
  CheckResult(S);
}

}  // namespace kdn
