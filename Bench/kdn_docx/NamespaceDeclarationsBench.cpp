// A document part whose top element declares N namespaces of its own (none the reader knows, one
// of them that of markup compatibility, which also marks every prefix ignorable), loaded at N and
// at 4 N declarations: the ratio of the times per declaration, printed, stays near 1 when the
// reader is linear in them (it was quadratic: each declaration was looked for among all before it,
// 100,000 took seconds).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "ZipPackage.h"
#include "docx/KDNReadDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"

using namespace kdn;

namespace {

const std::string kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

std::string Package(int ADeclarations) {
  std::string document =
      "<w:document xmlns:w=\"" + kW + "\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"";
  std::string ignorable;
  for (int i = 0; i < ADeclarations; ++i) {
    const std::string prefix = std::string("p").append(std::to_string(i));
    document += " xmlns:" + prefix + "=\"urn:quorvel:bench:" + std::to_string(i) + "\"";
    ignorable += (i ? " " : "") + prefix;
  }
  document +=
      " mc:Ignorable=\"" + ignorable + "\"><w:body><w:p><w:r><w:t>declared</w:t></w:r></w:p></w:body></w:document>";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  return test::ZipPackage({
      {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
      {"_rels/.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" +
           rel + "/officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
      {"word/document.xml", document},
  });
}

double gPerDeclaration[2];

void Load(benchmark::State &state, int ASlot) {
  const int n = static_cast<int>(state.range(0));
  const std::string package = Package(n);
  double seconds = 0;
  for (auto _ : state) {
    TMemoryStream in;
    in.WriteBuffer(package.data(), static_cast<Int64>(package.size()));
    in.SetPosition(0);
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    TKDNReadDOCX(&doc).LoadFromStream(&in);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (doc.GetPlainText() != u"declared") state.SkipWithError("the text did not load");
  }
  gPerDeclaration[ASlot] = seconds / static_cast<double>(state.iterations()) / n;
  state.counters["us_per_declaration"] = gPerDeclaration[ASlot] * 1e6;
}

void BM_Declarations(benchmark::State &state) {
  Load(state, 0);
}

void BM_FourTimesTheDeclarations(benchmark::State &state) {
  Load(state, 1);
  if (gPerDeclaration[0] > 0)
    std::printf("namespace declarations: %.3f us each of %d, %.3f us each of %d; ratio %.2f\n",
                gPerDeclaration[0] * 1e6, 25000, gPerDeclaration[1] * 1e6, 100000,
                gPerDeclaration[1] / gPerDeclaration[0]);
}

}  // namespace

BENCHMARK(BM_Declarations)->Arg(25000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FourTimesTheDeclarations)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
