/*
 * Compiles the formulas of a report template, evaluates them through one shared engine, and
 * applies their results to character properties. The manager holds that engine together with the
 * current formula and the context that error messages name. Each formula keeps its compiled code
 * and its last two results, so a change between evaluations can be detected. Field names are cut
 * into parts and resolved against the main dataset and its details. Aggregates collect numbers in
 * two parallel sets, one restarted through the list of used aggregates and one kept for the whole
 * run.
 */
#include "reports/KDNReportUtils.h"

#include <cmath>

#include "data/DB.h"
#include "formula/KDNEncodeFmla.h"
#include "formula/KDNTablon.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNHTMLNames.h"
#include "foundation/KDNMemoryBudget.h"
#include "foundation/KDNUtils.h"
#include "rtl/Exception.h"
#include "rtl/SysUtils.h"

namespace kdn {

// ---- TKDNReportFmlaManager

TKDNReportFmlaManager::TKDNReportFmlaManager(TKDNErrorManager *AErrors)
    : FSpxManager(std::make_unique<TSpxManager>(AErrors)),
      FEvaluator(std::make_unique<TPruvFormulaEvaluator>(FSpxManager.get())),
      FErrors(AErrors) {}

TKDNReportFmlaManager::~TKDNReportFmlaManager() = default;

// ---- TKDNReportFormula

TKDNReportFormula::TKDNReportFormula(TKDNReportFmlaManager *AManager, const String &AFormula) : FManager(AManager) {
  SetFormula(AFormula);
}

// The old code is dropped before the new text is compiled, so an empty or faulty formula ends up
// not compiled instead of keeping its earlier code. For example " =1+2 " is kept as "1+2", while
// "==1" keeps its second sign.
void TKDNReportFormula::SetFormula(const String &AFormula) {
  String text = Trim(AFormula);
  if (!text.empty() && text[0] == u'=') text.erase(0, 1);
  FFormula = text;
  FContext = FManager->FContext;
  FPtgs.clear();
  FPtgsSz = 0;
  if (text.empty()) return;
  int32_t size = 0;
  TPruvPtgs code;
  bool compiled = false;
  TKDNErrorManager *errors = FManager->Errors();
  // Taken before compiling, so the handler below can tell whether the engine has already recorded
  // an error for this text.
  const Integer before = errors ? errors->ErrorCount() : 0;
  // The engine's errors for this formula name where it stands in the template.
  struct Context {
    TKDNErrorManager *Errors;
    String Saved;
    Context(TKDNErrorManager *AErrors, const String &AContext) : Errors(AErrors) {
      if (!Errors) return;
      Saved = Errors->Context();
      Errors->SetContext(AContext);
    }
    ~Context() {
      if (Errors) Errors->SetContext(Saved);
    }
  } context(errors, FContext);
  // The context object is declared outside the try block, so an error recorded in the handler
  // still carries the formula's place.
  try {
    compiled = PruvEncodeFormula(FManager->SpxManager(), text, code, size, true);
  } catch (const Exception &) {
    // Whatever keeps the engine from compiling the text, it is the template's formula that is
    // wrong: reported as the engine reports a formula it cannot read (once: where the engine has
    // recorded its own error, that one says it), and the scan goes on.
    if (errors && errors->ErrorCount() == before) errors->Error(text, 4006);
  }
  if (compiled) {
    FPtgs = std::move(code);
    FPtgsSz = size;
  }
}

// Shifts the last result to FPrevRes before computing a new one. The returned reference points at
// FEvalRes, which the next call overwrites. When the engine throws, the assignment does not
// happen, and both results hold the value from the last success.
const TPruvFormulaValue &TKDNReportFormula::Evaluate() {
  FManager->FCurrFormula = FFormula;
  FPrevRes = FEvalRes;
  if (FPtgs.empty()) {
    FEvalRes = TPruvFormulaValue();
  } else {
    try {
      FEvalRes = FManager->Evaluator()->Evaluate(0, 0, 0, FPtgs.data(), FPtgsSz);
    } catch (const EKDNMemoryBudget &) {
      // Passed on with its own type and message instead of being reworded below as a fault of the
      // formula.
      throw;
    } catch (const Exception &e) {
      // Code the engine compiled but cannot evaluate is a formula of the template: the message
      // names it and where it stands, and says what is wrong in the template's terms, not in the
      // engine's ("Empty stack", "Illegal ptgs").
      String why = e.Message();
      // Matched on the engine's exact message text; a message worded otherwise goes into the error
      // as it stands.
      if (why == u"Empty stack") why = u"an operator or function lacks a value";
      if (why == u"Illegal ptgs") why = u"its parts do not make one expression (an operator missing?)";
      throw Exception(Format(u"Error in formula: %s%s: it cannot be evaluated (%s)",
                             {FFormula, FContext.empty() ? String() : u" (" + FContext + u")", why}));
    }
  }
  return FEvalRes;
}

// A different value type counts as a change without comparing the values. After the first
// evaluation the comparison is against a default value.
bool TKDNReportFormula::ResChanged() const {
  if (FPrevRes.ValType != FEvalRes.ValType) return true;
  return CompareFVValue(&FPrevRes, &FEvalRes, xdcoNE);
}

// ---- TKDNReportFormulaList

TKDNReportFormula *TKDNReportFormulaList::Add(const String &AFormula) {
  FItems.push_back(std::make_unique<TKDNReportFormula>(FManager, AFormula));
  return FItems.back().get();
}

// AIndex may run from 0 to Count, where Count appends. Later entries move up one place, but
// pointers to the formulas stay valid because the list holds them by unique_ptr.
TKDNReportFormula *TKDNReportFormulaList::_Insert(Integer AIndex, const String &AFormula) {
  auto it = FItems.insert(FItems.begin() + AIndex, std::make_unique<TKDNReportFormula>(FManager, AFormula));
  return it->get();
}

// ---- TKDNFieldNameSplitter

String TKDNFieldNameSplitter::MapAlias(const String &APart) const {
  // Aliases are looked up in lower case, but a part without an alias keeps its own spelling.
  if (APart.empty() || !FAlias || !FAlias->HasKey(LowerCase(APart))) return APart;
  return FAlias->GetItems(LowerCase(APart));
}

// The parts stay in the members until the next call. "db.orders.total|sum" gives db, orders, total
// and sum and returns 3; "a.b.c.d" returns 0 with the members cleared.
Integer TKDNFieldNameSplitter::Split(const String &AText, TDataSet *ADataSet) {
  FResDS = nullptr;
  FCount = 0;
  FDbName.clear();
  FDsName.clear();
  FFldName.clear();
  FAggName.clear();
  std::vector<String> parts;
  size_t start = 0;
  while (true) {
    size_t dot = AText.find(u'.', start);
    if (parts.size() == 2) {
      // The third part takes the rest; a further dot makes the name invalid.
      if (dot != String::npos) return 0;
      parts.push_back(AText.substr(start));
      break;
    }
    if (dot == String::npos) {
      parts.push_back(AText.substr(start));
      break;
    }
    parts.push_back(AText.substr(start, dot - start));
    start = dot + 1;
  }
  if (parts.size() == 1) {
    FFldName = parts[0];
  } else if (parts.size() == 2) {
    FDsName = parts[0];
    FFldName = parts[1];
  } else {
    FDbName = parts[0];
    FDsName = parts[1];
    FFldName = parts[2];
  }
  // The search starts at the second character, so a leading separator belongs to the field name.
  // Only the first one found cuts: "total|sum|x" gives the field "total" and the aggregate
  // "sum|x".
  size_t bar = FFldName.find(FAggChar, 1);
  if (!FFldName.empty() && bar != String::npos) {
    FAggName = FFldName.substr(bar + 1);
    FFldName.resize(bar);
  }
  // Mapped after the cutting, so a dot or separator inside an alias's replacement does not split
  // it again.
  FDbName = MapAlias(FDbName);
  FDsName = MapAlias(FDsName);
  FFldName = MapAlias(FFldName);
  FAggName = MapAlias(FAggName);
  FCount = static_cast<Integer>(parts.size());
  // A bare field name belongs to the caller's dataset, or to the main one when none is given. With
  // two or three parts ADataSet is ignored and the dataset part alone decides; the database part
  // takes no share in the search.
  if (FCount == 1)
    FResDS = ADataSet ? ADataSet : FDataSet;
  else
    FResDS = FindDataSet(FDsName);
  return FCount;
}

namespace {

// Tests each detail before descending into its own details, and opens only the one that matches.
// ALowerName must already be lower case.
TDataSet *FindDetail(TDataSet *AMaster, const String &ALowerName) {
  for (TDataSet *d : AMaster->DetailDataSets()) {
    if (LowerCase(d->Name()) == ALowerName) {
      d->Open();
      return d;
    }
    if (TDataSet *found = FindDetail(d, ALowerName)) return found;
  }
  return nullptr;
}

}  // namespace

// Opening happens only for a match among the details; the main dataset is returned in the state it
// has.
TDataSet *TKDNFieldNameSplitter::FindDataSet(const String &AName) {
  if (!FDataSet) return nullptr;
  String name = LowerCase(AName);
  if (LowerCase(FDataSet->Name()) == name) return FDataSet;
  return FindDetail(FDataSet, name);
}

// ---- TKDNReportDataStack

void TKDNReportDataStack::Pop() {
  if (FItems.empty()) throw Exception(u"Empty stack");
  FItems.pop_back();
}

// ---- Aggregates

void TKDNReportAggregate::Clear() {
  FCount = 0;
  // The zeros are no real extremes: with FCount at 0 the next value sets both minimum and maximum.
  FSum = FMin = FMax = 0;
}

// The first value seeds the extremes, since starting from 0 would make the minimum of 5 and 8
// zero. After 5, 8, Clear and 2, the current set has count 1 and sum 2, while the run has count 3,
// sum 15, minimum 2 and maximum 8.
void TKDNReportAggregate::Update(double AValue) {
  if (FCount == 0) {
    FMin = FMax = AValue;
  } else {
    FMin = std::min(FMin, AValue);
    FMax = std::max(FMax, AValue);
  }
  ++FCount;
  FSum += AValue;
  if (FRun.Count == 0) {
    FRun.Min = FRun.Max = AValue;
  } else {
    FRun.Min = std::min(FRun.Min, AValue);
    FRun.Max = std::max(FRun.Max, AValue);
  }
  ++FRun.Count;
  FRun.Sum += AValue;
}

// Reading resets nothing; it registers the aggregate so that ClearAndZero on the list can restart
// it later.
Integer TKDNReportAggregate::GetCount() {
  if (FUsed) FUsed->Add(this);
  return FCount;
}
double TKDNReportAggregate::GetSum() {
  if (FUsed) FUsed->Add(this);
  return FSum;
}
double TKDNReportAggregate::GetMin() {
  if (FUsed) FUsed->Add(this);
  return FMin;
}
double TKDNReportAggregate::GetMax() {
  if (FUsed) FUsed->Add(this);
  return FMax;
}
double TKDNReportAggregate::GetAverage() {
  if (FUsed) FUsed->Add(this);
  // Guards the division when nothing has been counted since the last Clear.
  return FCount <= 0 ? 0 : FSum / FCount;
}

bool TKDNReportAggregate::Find(const String &AName, double &AValue, bool AWholeRun) {
  // The names are told apart by the sum of their letters' codes, so a permutation of a name's
  // letters selects the same aggregate.
  Integer sum = 0;
  // "min" gives 109 + 105 + 110 = 324. An empty name gives 0, matches no case and leaves AValue
  // untouched.
  for (Char c : LowerCase(AName)) sum += c;
  switch (sum) {
    case 324:  // min
      AValue = AWholeRun ? FRun.Min : GetMin();
      return true;
    case 326:  // max
      AValue = AWholeRun ? FRun.Max : GetMax();
      return true;
    case 341:  // sum
      AValue = AWholeRun ? FRun.Sum : GetSum();
      return true;
    case 553:  // count
      AValue = AWholeRun ? FRun.Count : GetCount();
      return true;
    case 731:  // average
      AValue = AWholeRun ? (FRun.Count <= 0 ? 0 : FRun.Sum / FRun.Count) : GetAverage();
      return true;
    default:
      return false;
  }
}

// Clearing an aggregate that is listed twice has no further effect. The list holds bare pointers,
// so the aggregates must still exist here.
void TKDNReportAggregateList::ClearAndZero() {
  for (TKDNReportAggregate *a : FItems) a->Clear();
  FItems.clear();
}

// ---- TKDNReportCHPX

const char16_t *const *KDNChpUnderlineNames() {
  return KDNChpUnderlineName;
}

TKDNReportCHPX::TKDNReportCHPX(TKDNReportFmlaManager *AManager, TKDNErrorManager *AErrors)
    : FErrors(AErrors), FFormulas(AManager) {
  // Every slot exists from the start, because Items and SetItems index by identifier without a
  // range check.
  for (Integer i = 0; i < kSlots; ++i) FFormulas.AddNil();
}

void TKDNReportCHPX::SetFormula(TKDNChpId AId, const String &AFormula) {
  // An existing formula object is given the new text, so pointers obtained through Formula stay
  // valid.
  if (TKDNReportFormula *f = FFormulas.Items(AId))
    f->SetFormula(AFormula);
  else
    FFormulas.SetItems(AId, std::make_unique<TKDNReportFormula>(FFormulas.Manager(), AFormula));
}

// A result of an unsuitable type leaves its property unchanged without a warning; only unknown
// underline and sub/superscript names are reported.
void TKDNReportCHPX::Calculate(TKDNCHPX *ACHPX) {
  for (Integer i = 0; i < kSlots; ++i) {
    TKDNReportFormula *f = FFormulas.Items(i);
    if (!f) continue;
    const TPruvFormulaValue v = f->Evaluate();
    auto id = static_cast<TKDNChpId>(i);
    // Takes a number as the colour value itself and a string as an HTML colour name. For other
    // types it returns false, and the caller then sets nothing.
    auto colour = [&](uint32_t &out) {
      if (v.ValType == xfvtFloat) return out = static_cast<uint32_t>(Round(v.vFloat)), true;
      if (v.ValType == xfvtString) return out = GetHtmlColor(LowerCase(v.vStr), 0), true;
      return false;
    };
    switch (id) {
      case kdciBold:
      case kdciItalic:
      case kdciStrikeThrough:
      case kdciHidden:
        if (v.ValType == xfvtBoolean) ACHPX->SetChpxAsBoolean(id, v.vBool);
        break;
      case kdciColor: {
        uint32_t c = 0;
        if (colour(c)) ACHPX->SetColor(c);
        break;
      }
      case kdciFillColor: {
        uint32_t c = 0;
        if (colour(c)) ACHPX->SetFillColor(c);
        break;
      }
      case kdciUnderline:
        if (v.ValType == xfvtBoolean) {
          ACHPX->SetUnderline(v.vBool ? kdcuSingle : kdcuNone);
        } else if (v.ValType == xfvtString) {
          String name = LowerCase(v.vStr);
          bool found = false;
          // The index in the name table is cast to the enumeration, so the two must keep the same
          // order.
          for (Integer u = 0; u < KDNChpUnderlineCount && !found; ++u)
            if (LowerCase(KDNChpUnderlineName[u]) == name) {
              ACHPX->SetUnderline(static_cast<TKDNChpUnderline>(u));
              found = true;
            }
          if (!found) FErrors->Warning(u"Underline/" + v.vStr, 3514);
        }
        break;
      case kdciUnderlineColor:
        if (v.ValType == xfvtFloat) ACHPX->SetUnderlineColor(static_cast<uint32_t>(Round(v.vFloat)));
        break;
      case kdciSubSuperscript:
        if (v.ValType == xfvtString) {
          String t = LowerCase(v.vStr);
          if (t == u"sub")
            ACHPX->SetSubSuperscript(kdcssSubscript);
          else if (t == u"super")
            ACHPX->SetSubSuperscript(kdcssSuperscript);
          else
            FErrors->Warning(u"SubSuperscript/" + v.vStr, 3514);
        }
        break;
      case kdciSize:
        // Sizes outside the range are skipped: 200 is applied, while 0 and 200.5 leave the size as
        // it was.
        if (v.ValType == xfvtFloat && v.vFloat > 0 && v.vFloat <= 200) ACHPX->SetSize(v.vFloat);
        break;
      case kdciFontName:
        if (v.ValType == xfvtString) ACHPX->SetFontName(v.vStr);
        break;
      default:
        break;
    }
  }
}

}  // namespace kdn
