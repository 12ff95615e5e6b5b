// A one-page document whose styles part holds the latent styles a common word processor writes
// (376 exceptions, more bytes than the page's body): loaded as the reader keeps latent styles now,
// as the bytes they came in, beside the general way of every element, each exception an object.
// The general way is what the same part takes when its latent styles stand under another prefix
// of the main namespace (which the reader reads as it reads any element), so both ways run in one
// program. The work of a load is weighed as every growth benchmark weighs it (WorkCount.h); the
// ratio of the bytes' way to the general way is printed, and must stay below 1 (limit 0.95).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "../WorkCount.h"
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

void Load(const std::string &APackage) {
  TMemoryStream in;
  in.WriteBuffer(APackage.data(), static_cast<Int64>(APackage.size()));
  in.SetPosition(0);
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadDOCX(&doc).LoadFromStream(&in);
  benchmark::DoNotOptimize(doc.Paras());
}

// Latent styles under "w", read as bytes, beside the same under another prefix, read as objects.
void BM_OnePage_LatentStylesAsBytesBesideObjects(benchmark::State &state) {
  const std::string bytes = Package("w"), objects = Package("lw");
  kdn::bench::TWorkCounter counter;
  for (auto _ : state) {
    // A load is short: the least of many runs where only time can be had.
    const auto a = counter.Measure([&] { Load(objects); }, 15);
    const auto b = counter.Measure([&] { Load(bytes); }, 15);
    counter.Report(state, "one-page load, latent styles as objects (the general way) and as bytes", a, b, 0.95);
  }
}

}  // namespace

BENCHMARK(BM_OnePage_LatentStylesAsBytesBesideObjects)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
