// Building the simple DOM from a document part and walking it (every node, every attribute),
// beside pugixml doing the same on the same bytes in the same run, at sizes N, 2N, 4N and 8N so
// that growth faster than the size shows. The counters give the time per megabyte; the ratio
// counter of the DOM rows is its time over pugixml's at that size.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/xsbKDNPSimpleDOM.h"
#include "rtl/Streams.h"

#if QUORVEL_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

using namespace kdn;

namespace {

// A document part of about ASize bytes shaped like what word processors write.
std::string Part(size_t ASize) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:document "
      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
  for (unsigned i = 0; s.size() < ASize; ++i) {
    s += "<w:p w:rsidR=\"00A1B2C3\" w:rsidRDefault=\"00D4E5F6\"><w:pPr><w:pStyle w:val=\"BodyText\"/>"
         "<w:spacing w:before=\"120\" w:after=\"120\" w:line=\"276\" w:lineRule=\"auto\"/><w:jc w:val=\"both\"/>"
         "</w:pPr>";
    for (int r = 0; r < 3; ++r) {
      s += "<w:r><w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\"/>";
      if (r == 1) s += "<w:b/><w:i/>";
      s += "<w:sz w:val=\"22\"/></w:rPr><w:t xml:space=\"preserve\">";
      s += r == 2 ? "Tom &amp; Jerry &lt;3 the quick brown fox. "
                  : "The quick brown fox jumps over the lazy dog, again and again. ";
      s += "</w:t></w:r>";
    }
    s += "</w:p>";
  }
  s += "</w:body></w:document>";
  return s;
}

const std::string &PartOf(int64_t AMegabytes) {
  static std::map<int64_t, std::string> parts;
  auto it = parts.find(AMegabytes);
  if (it == parts.end()) it = parts.emplace(AMegabytes, Part(static_cast<size_t>(AMegabytes) << 20)).first;
  return it->second;
}

size_t Walk(const TXsbDOMNode *ANode) {
  size_t n = ANode->QName().size() + ANode->Content().size();
  for (int i = 0; i < ANode->Attributes().Count(); ++i) n += ANode->Attributes()[i]->Value().size();
  for (int i = 0; i < ANode->Count(); ++i) n += Walk(ANode->Items(i));
  return n;
}

// Seconds per build and walk of each size by pugixml, kept for the ratio.
std::map<int64_t, double> gPugi;

// Freed memory stays with the process, so that both parsers are timed on a warm heap instead of on
// the page faults of memory handed back to the system and taken again (which, on a loaded
// machine, vary more than the parsing itself).
const bool gWarmHeap = [] {
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  return true;
}();

void BM_SimpleDOM(benchmark::State &state) {
  const std::string &part = PartOf(state.range(0));
  // Both parse bytes already in memory: the DOM walks the memory stream where it is.
  TMemoryStream in;
  in.WriteBuffer(part.data(), static_cast<Int64>(part.size()));
  double total = 0;
  for (auto _ : state) {
    in.SetPosition(0);
    auto t0 = std::chrono::steady_clock::now();
    TXsbSimpleDOM dom;
    dom.SetPreserveSpaces(true);
    dom.LoadFromStream(&in);
    benchmark::DoNotOptimize(Walk(dom.Root()));
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  double each = total / static_cast<double>(state.iterations());
  state.counters["ms_per_MB"] = each * 1000 / static_cast<double>(state.range(0));
  if (gPugi.count(state.range(0))) state.counters["x_pugixml"] = each / gPugi[state.range(0)];
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * part.size()));
}

#if QUORVEL_HAVE_PUGIXML
size_t Walk(const pugi::xml_node &ANode) {
  size_t n = std::char_traits<char>::length(ANode.name()) + std::char_traits<char>::length(ANode.child_value());
  for (pugi::xml_attribute a : ANode.attributes()) n += std::char_traits<char>::length(a.value());
  for (pugi::xml_node c : ANode.children())
    if (c.type() == pugi::node_element) n += Walk(c);
  return n;
}

void BM_Pugixml(benchmark::State &state) {
  const std::string &part = PartOf(state.range(0));
  std::vector<char> buffer(part.size());
  double total = 0;
  for (auto _ : state) {
    // pugixml parses in place, into a fresh copy of the bytes each time (the copy is not timed).
    std::memcpy(buffer.data(), part.data(), part.size());
    auto t0 = std::chrono::steady_clock::now();
    pugi::xml_document doc;
    doc.load_buffer_inplace(buffer.data(), buffer.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    benchmark::DoNotOptimize(Walk(doc.document_element()));
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  double each = total / static_cast<double>(state.iterations());
  gPugi[state.range(0)] = each;
  state.counters["ms_per_MB"] = each * 1000 / static_cast<double>(state.range(0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * part.size()));
}
// pugixml first at every size, so that the DOM rows can give the ratio.
BENCHMARK(BM_Pugixml)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_SimpleDOM)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
