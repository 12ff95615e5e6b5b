// Feeds arbitrary text to the report template's parsers: band lines with their keys, sizes and
// colour lists, field names, and a merge field's instruction with its switches; then scans a
// template whose band comment and merge field carry the text, and runs it over a small dataset.
// Nothing may raise past the report's own messages, hang or misbehave.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "component/QuorvelCore.h"
#include "data/DBClient.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNFields.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "reports/KDNReport.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace kdn;
  if (size > 4096) return 0;
  static TComponent owner(nullptr);
  static TKDNReport *report = KDNOwned<TKDNReport>(&owner);
  static TClientDataSet *ds = [] {
    auto *d = KDNOwned<TClientDataSet>(&owner);
    d->SetName(u"items");
    d->FieldDefs().Add(u"name", ftString, 20);
    d->FieldDefs().Add(u"amount", ftFloat);
    d->CreateDataSet();
    for (int i = 0; i < 3; ++i) {
      d->Append();
      d->Fields(0)->SetAsString(u"n" + IntToStr(i));
      d->Fields(1)->SetAsFloat(i * 1.5);
      d->Post();
    }
    return d;
  }();
  String text = UTF8ToString(std::string_view(reinterpret_cast<const char *>(data), size));
  report->Clear();
  report->SetDataSet(ds);

  // The parsers one by one.
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    String line = text.substr(start, end == String::npos ? String::npos : end - start);
    String key, value;
    if (report->GetParam(line, key, value)) {
      double size = 0;
      report->CheckParameterSize(key, value, size);
      bool b = false;
      report->CheckParameterBool(key, value, b);
      Integer n = 0;
      report->CheckParameterInt(key, value, n);
    }
    if (end == String::npos) break;
    start = end + 1;
  }
  {
    TKDNReportBand band(report, nullptr, nullptr);
    band.SetColorsStr(text);
    (void)band.GetColorsStr();
  }
  report->FFldSplitter->Split(text, ds);

  // A template with the text as a band comment and as a merge field's instruction.
  report->Clear();
  TKDNLogParas *paras = report->Template()->Editor()->Paras();
  paras->SetEmpty();
  TKDNLogPara *p = paras->First();
  p->AppendTextUncond(nullptr, u"x ");
  p->AppendField(u"f", u"MERGEFIELD " + text);
  TKDNLogPara *q = paras->AppendPara();
  q->AppendField(u"g", u"MERGEFIELD name \\* mask: " + text);
  TKDNComment *c = p->AppendComment(u"fuzz", u"-band\n" + text);
  q->EndComment(c);
  report->Template()->Editor()->Comments()->Add(c);
  report->CreateTemplate();
  if (report->Errors()->ErrorCount() == 0) {
    try {
      report->CreateReport();
    } catch (const Exception &) {
      // An application's formula function or a dataset may raise; the report passes it on.
    }
  }
  return 0;
}
