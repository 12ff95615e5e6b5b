// A one-page document whose styles part holds the latent styles a common word processor writes
// (376 exceptions, more bytes than the page's body): loaded as the reader keeps latent styles now,
// as the bytes they came in, beside the general way of every element, each exception an object.
// The general way is what the same part takes when its latent styles stand under another prefix
// of the main namespace (which the reader reads as it reads any element), so both ways run in one
// program; the ratio of the times per load is printed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "ZipPackage.h"
#include "docx/KDNReadDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "rtl/Streams.h"

using namespace kdn;

namespace {

const std::string kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// The styles part with its latent styles under APrefix ("w" or another prefix of kW).
std::string StylesPart(const std::string &APrefix) {
  std::string p = APrefix + ":";
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:styles xmlns:w=\"" + kW + "\"";
  if (APrefix != "w") s += " xmlns:" + APrefix + "=\"" + kW + "\"";
  s += "><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\"/><w:sz w:val=\"22\"/>"
       "</w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after=\"160\" w:line=\"259\" "
       "w:lineRule=\"auto\"/></w:pPr></w:pPrDefault></w:docDefaults>";
  s += "<" + p + "latentStyles " + p + "defLockedState=\"0\" " + p + "defUIPriority=\"99\" " + p +
       "defSemiHidden=\"0\" " + p + "defUnhideWhenUsed=\"0\" " + p + "defQFormat=\"0\" " + p + "count=\"376\">";
  for (int i = 0; i < 376; ++i) {
    s += "<" + p + "lsdException " + p + "name=\"" + (i % 3 ? "List Table " : "Grid Table ") + std::to_string(i) +
         " Accent " + std::to_string(i % 6 + 1) + "\" " + p + "uiPriority=\"" + std::to_string(40 + i % 60) + "\"";
    if (i % 2) s += " " + p + "semiHidden=\"1\" " + p + "unhideWhenUsed=\"1\"";
    if (i % 7 == 0) s += " " + p + "qFormat=\"1\"";
    s += "/>";
  }
  s += "</" + p + "latentStyles>";
  for (int i = 0; i < 12; ++i)
    s += "<w:style w:type=\"paragraph\" w:styleId=\"S" + std::to_string(i) + "\"><w:name w:val=\"Style " +
         std::to_string(i) +
         "\"/><w:basedOn w:val=\"Normal\"/><w:pPr><w:spacing w:before=\"120\"/></w:pPr>"
         "<w:rPr><w:b/><w:sz w:val=\"28\"/></w:rPr></w:style>";
  return s + "</w:styles>";
}

std::string Package(const std::string &APrefix) {
  std::string body;
  for (int i = 0; i < 30; ++i)
    body += "<w:p><w:r><w:t>Line " + std::to_string(i) +
            " of a page of plain text, long enough to wrap once on the page.</w:t></w:r></w:p>";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  return test::ZipPackage({
      {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
      {"_rels/.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" +
           rel + "/officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
      {"word/_rels/document.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" +
           rel + "/styles\" Target=\"styles.xml\"/></Relationships>"},
      {"word/document.xml", "<w:document xmlns:w=\"" + kW + "\"><w:body>" + body + "</w:body></w:document>"},
      {"word/styles.xml", StylesPart(APrefix)},
  });
}

double gSeconds[2];  // per load: latent styles as bytes, as objects

// Loads the package of ASlot (0: latent styles under "w", read as bytes; 1: under another prefix,
// read as objects) and keeps the time per load.
void Load(benchmark::State &state, int ASlot) {
  static const std::string packages[2] = {Package("w"), Package("lw")};
  const std::string &package = packages[ASlot];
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
    benchmark::DoNotOptimize(doc.Paras());
  }
  gSeconds[ASlot] = seconds / static_cast<double>(state.iterations());
  state.counters["load_ms"] = gSeconds[ASlot] * 1000;
}

void BM_OnePage_LatentStylesAsBytes(benchmark::State &state) {
  Load(state, 0);
}

void BM_OnePage_LatentStylesAsObjects(benchmark::State &state) {
  Load(state, 1);
  if (gSeconds[0] > 0)
    std::printf("one-page load, latent styles as bytes: %.3f ms; as objects (the general way): %.3f ms; %.2fx\n",
                gSeconds[0] * 1000, gSeconds[1] * 1000, gSeconds[1] / gSeconds[0]);
}

}  // namespace

BENCHMARK(BM_OnePage_LatentStylesAsBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePage_LatentStylesAsObjects)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
