// Handlers of the spreadsheet functions that are not built yet: each drops its arguments and
// leaves #N/A, so every call still replaces its arguments by one value.
#include "formula/KDNEvaluateFmla.h"

namespace kdn {

// Gives each worksheet function handled here the same outcome, the error value errNA, whatever its
// operands are. The handlers are members of the value stack they work on and run the same two
// steps: DropRes clears the operands, then Push puts the error in their place. None of them reads
// an operand, calls another handler or keeps state of its own, so the stack is all they share and
// one body can change without affecting the rest. DoCount differs only in that it also returns a
// number.
int32_t TValueStack::DoCount(int32_t) {
  // The drop has to come before the push. With the two swapped, the error would already lie on top
  // of the operands when the drop runs, and the drop would meet it first. DropRes is called
  // without a count, so this handler has no say in how much is removed.
  DropRes();
  Push(errNA);
  // This return value is separate from the result left on the stack. It is 0 for any input:
  // COUNT(1,2,3) returns 0 here and leaves errNA as its value, so a caller cannot take the 0 as a
  // sign of empty input.
  return 0;
}

// The parameter is unnamed because the body does not use it, which also avoids an unused-parameter
// warning. SUM(1,2) and SUM(1,2,3) therefore take the same path and end with the same error.
void TValueStack::DoSum(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoAverage(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoAveragea(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoMax(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoMaxa(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoMin(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoMina(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoCounta(int32_t) {
  DropRes();
  Push(errNA);
}

// Handlers without a parameter have the same body as those with one, since the number passed in
// plays no part in the drop.
void TValueStack::DoCountblank() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoProduct(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoSumsq(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoDevSq(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoAveDev(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoGeomean(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoMedian(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoMode(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoKurt(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoSkew(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoStDev(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoStdeva(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoStdevp(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoStdevpa(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoVar(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoVara(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoVarp(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoVarpa(int32_t) {
  DropRes();
  Push(errNA);
}

// This does not forward to DoStDev, and the same holds for the other _S, _P, _Inc and _Exc
// variants. A change to one spelling of a function leaves its relatives as they are.
void TValueStack::DoStdev_S(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoStdev_P(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoVar_S(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoVar_P(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoSmall() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoPercentile() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoPercentile_Inc(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoQuartile() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoQuartile_Inc(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoPercentrank_Inc(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoRank_Eq(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoTrimMean() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoProb(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoStandardize() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoFisher() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoFisherInv() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoPercentile_Exc() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoQuartile_Exc(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoPercentrank_Exc(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoSlope() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoIntercept() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoForecast() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoCorrel() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoRsq() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoSteyx() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoSumX2mY2() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoSumX2pY2() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoSumXmY2() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoSumProduct(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoSumif(int32_t) {
  DropRes();
  Push(errNA);
}

// The first operand of SUBTOTAL, which selects the operation, is dropped unread with the others,
// so SUBTOTAL(1,A1:A3) and SUBTOTAL(9,A1:A3) both end in errNA.
void TValueStack::DoSubtotal(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoAggregate(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoCeiling() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoCeiling_Precise(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoIso_Ceiling(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoFloor() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoFloor_Precise(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoRoundUp() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoTrunc(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoOdd() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoQuotient() {
  DropRes();
  Push(errNA);
}

// No arithmetic takes place, so there is no domain or overflow case to handle: POWER(2,3) and
// POWER(0,-1) give the same error.
void TValueStack::DoPower() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoRadians() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoDegrees() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoNPV(int32_t) {
  DropRes();
  Push(errNA);
}

// Both integers are ignored, so calls that differ only in these values cannot be told apart by
// their result.
void TValueStack::DoAnnuity(int32_t, int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoIRR(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoMIRR() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoDate() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoTime() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoExtractDateTime(int32_t, int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoSLN() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoSYD() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoDDB(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoIPMT(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoPPMT(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoDays360(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoVDB(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoDB(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoISPMT() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoNetWorkdays_Intl(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoWorkday_Int(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoWorkday(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoNetWorkdays(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoAccrInt(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoYearfrac(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoXIRR(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoXNVP() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoEOMonth() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoEDate() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoValue() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoAreas() {
  DropRes();
  Push(errNA);
}

// The integer does not influence the result, so each value passed in leads to the same errNA.
void TValueStack::DoRowsColumns(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoType() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoReplace() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoClean() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoInfo() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoError_Type() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoPhonetic() {
  DropRes();
  Push(errNA);
}

// The first operand is not tested for an error before it is dropped. IFERROR(5,0) leaves errNA,
// neither the 5 nor the fallback 0.
void TValueStack::DoIferror() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoText() {
  DropRes();
  Push(errNA);
}

void TValueStack::DoLookup(int32_t) {
  DropRes();
  Push(errNA);
}

// The flag is ignored along with the integer, so true and false behave alike; DoSearch treats its
// own flag the same way.
void TValueStack::DoBoolean(int32_t, bool) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoMatch(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoOffset(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoSearch(int32_t, bool) {
  DropRes();
  Push(errNA);
}

// The index operand is not looked at, so an index outside the list of choices needs no separate
// branch and ends like a valid one.
void TValueStack::DoChoose(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoHLookup(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoVLookup(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoSubstitute(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoAddress(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoConcatenate(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoRoman(int32_t) {
  DropRes();
  Push(errNA);
}

void TValueStack::DoHyperlink(int32_t) {
  DropRes();
  Push(errNA);
}

}  // namespace kdn
