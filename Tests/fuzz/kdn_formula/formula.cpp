// Formula text through the tokenizer, the encoder and the evaluator: no crash, no hang; text that
// makes no formula is reported, and only evaluation may raise the library's own exceptions.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formula/KDNEncodeFmla.h"
#include "formula/KDNEvaluateFmla.h"
#include "foundation/KDNErrors.h"
#include "rtl/Exception.h"
#include "rtl/Unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 4096) return 0;
  using namespace kdn;
  String formula = UTF8ToString(std::string_view(reinterpret_cast<const char *>(data), size));
  TPruvErrorManager errors;
  TSpxManager manager(&errors);
  TPruvFormulaEvaluator evaluator(&manager);
  evaluator.SetOnUserFunction([](const String &, TPruvUserFuncData *d) {
    if (d->ArgCount() > 0) d->SetResultAsString(d->GetAsString(0));
  });
  for (bool strict : {true, false}) {
    TPruvPtgs code;
    int32_t codeSize = 0;
    // Text that makes no formula is reported, never raised.
    PruvEncodeFormula(&manager, formula, code, codeSize, strict);
    try {
      if (!code.empty()) evaluator.EvaluateStr(0, 2, 3, code);
    } catch (const Exception &) {
      // Malformed code ends a run with the library's exception.
    }
  }
  return 0;
}
