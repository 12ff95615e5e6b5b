// The report run: a one-band list over 1,000 to 100,000 records from an in-memory dataset and from
// an SQLite database, and a grouped invoice; records per second, with the cost's growth in the
// number of records. A 10,000-record list is then written as PDF beside LibreOffice's conversion
// of the same result (saved as DOCX) to PDF, in the same run, and the ratio printed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "../CountedWork.h"
#include "../OutsidePeers.h"
#include "component/QuorvelCore.h"
#include "component_pdf/KDNExportPDF.h"
#include "data/DBClient.h"
#include "data/DBSQLite.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNFields.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "reports/KDNReport.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

using namespace kdn;

// fontconfig keeps its configuration for the life of the process; not our leak.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

// Records: name, group (ten records a group), amount.
void FillClient(TClientDataSet *ADs, Integer ACount) {
  ADs->SetName(u"items");
  ADs->FieldDefs().Add(u"name", ftString, 20);
  ADs->FieldDefs().Add(u"grp", ftInteger);
  ADs->FieldDefs().Add(u"amount", ftFloat);
  ADs->CreateDataSet();
  for (Integer i = 0; i < ACount; ++i) {
    ADs->Append();
    ADs->Fields(0)->SetAsString(u"item " + IntToStr(i));
    ADs->Fields(1)->SetAsInteger(i / 10);
    ADs->Fields(2)->SetAsFloat(i * 0.25);
    ADs->Post();
  }
}

TSQLiteDataSet *MakeSQLite(TComponent *AOwner, Integer ACount) {
  auto *db = KDNOwned<TSQLiteConnection>(AOwner);
  db->Open(u":memory:");
  db->ExecSQL(
      u"CREATE TABLE items (name VARCHAR(20), grp INTEGER, amount REAL);"
      u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
      IntToStr(ACount) + u") INSERT INTO items SELECT 'item ' || i, i / 10, i * 0.25 FROM n;");
  auto *q = KDNOwned<TSQLiteDataSet>(AOwner);
  q->SetName(u"items");
  q->SetConnection(db);
  q->SetSQL(u"SELECT * FROM items ORDER BY rowid");
  return q;
}

TKDNLogPara *AddPara(TKDNLogParas *AParas, bool &AFirst,
                     std::initializer_list<std::pair<bool, const char16_t *>> APieces) {
  TKDNLogPara *p = AFirst ? AParas->First() : AParas->AppendPara();
  AFirst = false;
  for (auto [field, text] : APieces) {
    if (field)
      p->AppendField(u"x", String(u"MERGEFIELD ") + text);
    else
      p->AppendTextUncond(nullptr, text);
  }
  return p;
}

void Band(TKDNReport *AReport, TKDNLogPara *APara, const String &ALines) {
  TKDNComment *c = APara->AppendComment(u"bench", ALines);
  AReport->Template()->Editor()->Comments()->Add(c);
}

// A list: one band, one paragraph per record.
void ListTemplate(TKDNReport *AReport) {
  TKDNLogParas *paras = AReport->Template()->Editor()->Paras();
  paras->SetEmpty();
  bool first = true;
  TKDNLogPara *p = AddPara(paras, first, {{false, u"Item "}, {true, u"name"}, {false, u": "}, {true, u"amount"}});
  Band(AReport, p, u"-band\nname: lines\ndataset: items");
}

// An invoice: a group header per ten records, the lines, a footer with the group's total.
void InvoiceTemplate(TKDNReport *AReport) {
  TKDNLogParas *paras = AReport->Template()->Editor()->Paras();
  paras->SetEmpty();
  bool first = true;
  TKDNLogPara *h = AddPara(paras, first, {{false, u"Group "}, {true, u"grp"}});
  TKDNLogPara *l = AddPara(paras, first, {{true, u"name"}, {false, u" "}, {true, u"amount \\* mask: #,##0.00"}});
  TKDNLogPara *f = AddPara(paras, first, {{false, u"Total "}, {true, u"=lines.amount|sum \\* mask: #,##0.00"}});
  Band(AReport, h, u"-band\nname: head\ntype: groupheader\ncondition: grp");
  Band(AReport, l, u"-band\nname: lines\ndataset: items");
  Band(AReport, f, u"-band\nname: foot\ntype: groupfooter");
}

void RunReport(benchmark::State &AState, bool ASQLite, void (*ATemplate)(TKDNReport *)) {
  const auto count = static_cast<Integer>(AState.range(0));
  TComponent owner(nullptr);
  TDataSet *ds = nullptr;
  if (ASQLite) {
    ds = MakeSQLite(&owner, count);
  } else {
    auto *c = KDNOwned<TClientDataSet>(&owner);
    FillClient(c, count);
    ds = c;
  }
  for (auto _ : AState) {
    AState.PauseTiming();
    auto *report = KDNOwned<TKDNReport>(&owner);
    report->SetDataSet(ds);
    ATemplate(report);
    report->CreateTemplate();
    AState.ResumeTiming();
    report->CreateReport();
    benchmark::DoNotOptimize(report->DOCX()->Editor()->Paras()->Count());
  }
  AState.SetItemsProcessed(AState.iterations() * count);
  AState.SetComplexityN(count);
}

void BM_ListMemory(benchmark::State &s) {
  RunReport(s, false, ListTemplate);
}
void BM_ListSQLite(benchmark::State &s) {
  RunReport(s, true, ListTemplate);
}
void BM_InvoiceMemory(benchmark::State &s) {
  RunReport(s, false, InvoiceTemplate);
}

BENCHMARK(BM_ListMemory)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ListSQLite)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_InvoiceMemory)->RangeMultiplier(10)->Range(1000, 10000)->Unit(benchmark::kMillisecond)->Complexity();

// A 10,000-record list written as PDF (the run and the export), beside LibreOffice's conversion of
// the same result, saved as DOCX, to PDF (its start-up taken off: a conversion of a one-line
// document, sampled alternately with the whole).
void BM_ListToPdfBesideLibreOffice(benchmark::State &AState) {
  TComponent owner(nullptr);
  auto *ds = KDNOwned<TClientDataSet>(&owner);
  FillClient(ds, 10000);
  const auto dir = std::filesystem::temp_directory_path() / ("quorvel-bench-report-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  double ours = 0;
  TKDNReport *last = nullptr;
  for (auto _ : AState) {
    auto *report = KDNOwned<TKDNReport>(&owner);
    report->SetDataSet(ds);
    ListTemplate(report);
    report->CreateTemplate();
    auto start = std::chrono::steady_clock::now();
    report->CreateReport();
    TMemoryStream pdf;
    KDNExportPDF(report->DOCX()->Editor(), &pdf, TKDNPdfExportOptions());
    ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(pdf.Size());
    last = report;
  }
  if (last && bench::HaveCommand("soffice")) {
    const auto docx = dir / "list.docx";
    last->DOCX()->SaveToFile(UTF8ToString(docx.string()));
    TQuorvelCore small;
    small.Editor()->Paras()->First()->AppendPlainText(u"x");
    const auto tiny = dir / "tiny.docx";
    small.SaveToFile(UTF8ToString(tiny.string()));
    const bench::TPeerMarginal office = bench::LibreOfficePeer(tiny, {docx}, "pdf");
    AState.counters["ours_s"] = ours;
    if (office.Measurable()) {
      AState.counters["libreoffice_s"] = office.Marginal();
      AState.counters["ratio_lo_over_ours"] = office.Marginal() / ours;
    }
    std::printf("10,000-record list to PDF: ours %.2f s, LibreOffice %s: %s\n", ours,
                bench::MarginalText(office).c_str(), bench::RatioText(office, ours).c_str());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ListToPdfBesideLibreOffice)->Iterations(1)->Unit(benchmark::kSecond);

// A list report's run over ARecords records in memory, made ready for the growth checks' count
// (the records and the template made before it).
struct TPreparedReport {
  TComponent Owner{nullptr};
  TKDNReport *Report = nullptr;
};

kdn::bench::TPrepared ListRun(int64_t ARecords) {
  auto prepared = std::make_shared<TPreparedReport>();
  auto *ds = KDNOwned<TClientDataSet>(&prepared->Owner);
  FillClient(ds, static_cast<Integer>(ARecords));
  prepared->Report = KDNOwned<TKDNReport>(&prepared->Owner);
  prepared->Report->SetDataSet(ds);
  ListTemplate(prepared->Report);
  prepared->Report->CreateTemplate();
  return [prepared] {
    prepared->Report->CreateReport();
    benchmark::DoNotOptimize(prepared->Report->DOCX()->Editor()->Paras()->Count());
  };
}

}  // namespace

int main(int argc, char **argv) {
  const int counted = kdn::bench::RunCounted(argc, argv, {{"ListRecords", ListRun}});
  if (counted >= 0) return counted;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
