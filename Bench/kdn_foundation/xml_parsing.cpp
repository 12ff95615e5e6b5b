// Speed of the XML reader against expat and libxml2's reader on the word/document.xml parts of the
// DOCX corpus and on a synthetic 50 MB document part, and speed of the XML writer beside libxml2's
// text writer writing the same part in the same run. Every parser hands over the same things:
// names, attributes and the text of elements.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../XmlEvents.h"
#include "TestSupport.h"
#include "ZipPartsForTests.h"
#include "foundation/xsbKDNPXML.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"

#if QUORVEL_HAVE_EXPAT
#include <expat.h>
#endif
#if QUORVEL_HAVE_LIBXML2
#include <libxml/xmlreader.h>
#include <libxml/xmlwriter.h>
#endif

using namespace kdn;

namespace {

const std::vector<std::string> &CorpusDocuments() {
  static const std::vector<std::string> docs = [] {
    std::vector<std::string> out;
    for (const auto &file : test::CorpusFiles("docx", {".docx"}))
      for (auto &part : test::ReadZipParts(test::ReadFileBytes(file), test::IsDocumentPartName))
        out.push_back(std::move(part.data));
    return out;
  }();
  return docs;
}

// A document part of about 50 MB shaped like what word processors write: paragraphs with
// properties, runs with formatting attributes, text with the odd entity, tables.
const std::string &SyntheticPart() {
  static const std::string part = [] {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:document "
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>";
    const size_t target = 50u << 20;
    for (unsigned i = 0; s.size() < target; ++i) {
      char rsid[16];
      std::snprintf(rsid, sizeof rsid, "00%06X", (i * 2654435761u) & 0xFFFFFFu);
      if (i % 50 == 49) {
        s += "<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/></w:tblPr><w:tr>";
        for (int c = 0; c < 3; ++c)
          s += "<w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:t>Cell "
               "text</w:t></w:r></w:p></w:tc>";
        s += "</w:tr></w:tbl>";
        continue;
      }
      s += "<w:p w:rsidR=\"";
      s += rsid;
      s += "\" w:rsidRDefault=\"";
      s += rsid;
      s += "\"><w:pPr><w:pStyle w:val=\"BodyText\"/><w:spacing w:before=\"120\" w:after=\"120\" w:line=\"276\" "
           "w:lineRule=\"auto\"/><w:jc w:val=\"both\"/></w:pPr>";
      for (int r = 0; r < 3; ++r) {
        s += "<w:r><w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\"/>";
        if (r == 1) s += "<w:b/><w:i/>";
        s += "<w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/></w:rPr><w:t xml:space=\"preserve\">";
        s += r == 2 ? "Tom &amp; Jerry &lt;3 the quick brown fox. "
                    : "The quick brown fox jumps over the lazy dog, again and again. ";
        s += "</w:t></w:r>";
      }
      s += "</w:p>";
    }
    s += "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>";
    return s;
  }();
  return part;
}

// What a schema reader does at each event: the name hash, the attributes and the text.
class TTouchingReader : public TXsbReadXML {
 public:
  size_t sink = 0;
  void BeginTag() override {
    sink += QNameHashA();
    TXsbXMLAttributeList *a = Attributes();
    for (int i = 0; i < a->Count(); ++i) sink += a->GetHashA(i) + a->GetValues(i).size();
    if (HasText()) sink += Text().size();
  }
  void EndTag() override { sink += FTag.Length(); }
};

// The reader reads a stream; a part decompressed from a package is in a memory stream.
size_t ParseWithReader(const std::string &data) {
  static std::map<const std::string *, std::unique_ptr<TMemoryStream>> streams;
  auto &m = streams[&data];
  if (!m) {
    m = std::make_unique<TMemoryStream>();
    m->WriteBuffer(data.data(), static_cast<Int64>(data.size()));
  }
  m->SetPosition(0);
  TTouchingReader r;
  r.LoadFromStream(m.get());
  return r.sink;
}

#if QUORVEL_HAVE_EXPAT
struct TExpatSink {
  size_t sink = 0;
  static void Start(void *u, const XML_Char *name, const XML_Char **attrs) {
    auto *s = static_cast<TExpatSink *>(u);
    s->sink += std::char_traits<char>::length(name);
    for (int i = 0; attrs[i]; i += 2) s->sink += std::char_traits<char>::length(attrs[i + 1]);
  }
  static void End(void *u, const XML_Char *name) { static_cast<TExpatSink *>(u)->sink += name[0]; }
  static void Chars(void *u, const XML_Char *, int len) {
    static_cast<TExpatSink *>(u)->sink += static_cast<size_t>(len);
  }
};

size_t ParseWithExpat(const std::string &data) {
  TExpatSink sink;
  XML_Parser p = XML_ParserCreate(nullptr);
  XML_SetUserData(p, &sink);
  XML_SetElementHandler(p, TExpatSink::Start, TExpatSink::End);
  XML_SetCharacterDataHandler(p, TExpatSink::Chars);
  XML_Parse(p, data.data(), static_cast<int>(data.size()), 1);
  XML_ParserFree(p);
  return sink.sink;
}
#endif

#if QUORVEL_HAVE_LIBXML2
size_t ParseWithLibxml2(const std::string &data) {
  size_t sink = 0;
  xmlTextReaderPtr r = xmlReaderForMemory(data.data(), static_cast<int>(data.size()), nullptr, nullptr, 0);
  if (!r) return 0;
  while (xmlTextReaderRead(r) == 1) {
    int type = xmlTextReaderNodeType(r);
    if (type == XML_READER_TYPE_ELEMENT) {
      const xmlChar *name = xmlTextReaderConstName(r);
      sink += name ? name[0] : 0;
      while (xmlTextReaderMoveToNextAttribute(r) == 1) {
        const xmlChar *v = xmlTextReaderConstValue(r);
        sink += v ? xmlStrlen(v) : 0;
      }
    } else if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) {
      const xmlChar *v = xmlTextReaderConstValue(r);
      sink += v ? xmlStrlen(v) : 0;
    }
  }
  xmlFreeTextReader(r);
  return sink;
}
#endif

template <size_t (*Parse)(const std::string &)>
void RunCorpus(benchmark::State &state) {
  const auto &docs = CorpusDocuments();
  if (docs.empty()) {
    state.SkipWithError("no corpus here");
    return;
  }
  size_t bytes = 0;
  for (const auto &d : docs) bytes += d.size();
  for (auto _ : state)
    for (const auto &d : docs) benchmark::DoNotOptimize(Parse(d));
  state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(bytes) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
  state.counters["parts"] = static_cast<double>(docs.size());
}

template <size_t (*Parse)(const std::string &)>
void RunSynthetic(benchmark::State &state) {
  const std::string &part = SyntheticPart();
  for (auto _ : state) benchmark::DoNotOptimize(Parse(part));
  state.SetBytesProcessed(static_cast<int64_t>(part.size() * state.iterations()));
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(part.size()) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

// The synthetic part as writer calls: the events recorded once.
const std::vector<bench::TXmlEvent> &SyntheticEvents() {
  static const std::vector<bench::TXmlEvent> events = bench::RecordXmlEvents(SyntheticPart(), false);
  return events;
}

// Writes the synthetic part's content again through the writer, element by element.
// Seconds per pass of the peer writer, for the ratio the own writer prints.
double gPeerWriterPass = 0;

// The own writer over the synthetic part's events into memory. One pass before the timing, so
// that the output block is already in place: what is timed is writing, not the system's first
// touch of 50 MB of fresh pages.
void Writer(benchmark::State &state) {
  const auto &evs = SyntheticEvents();
  TMemoryStream out;
  size_t written = 0;
  auto pass = [&] {
    out.SetSize(0);
    out.SetPosition(0);
    TXsbWriteXML w;
    w.SaveToStream(&out);
    bench::WriteXmlEvents(w, evs);
    written = static_cast<size_t>(out.Size());
  };
  pass();
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) pass();
  const double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                      static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(written * state.iterations()));
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(written) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
  if (gPeerWriterPass > 0) {
    state.counters["x_libxml2"] = each / gPeerWriterPass;
    std::printf("XML writer, %.1f MB: own %.1f ms, libxml2's text writer %.1f ms, own / peer %.3f\n", written / 1e6,
                1000 * each, 1000 * gPeerWriterPass, each / gPeerWriterPass);
  }
}

#if QUORVEL_HAVE_LIBXML2
// The peer: libxml2's text writer writing the same events into a memory buffer (escaping as it
// goes), with the same warm-up.
void WriterLibxml2(benchmark::State &state) {
  const auto &evs = SyntheticEvents();
  auto pass = [&] {
    xmlBufferPtr buf = xmlBufferCreateSize(64 << 20);
    xmlTextWriterPtr w = xmlNewTextWriterMemory(buf, 0);
    xmlTextWriterStartDocument(w, nullptr, "UTF-8", "yes");
    for (const bench::TXmlEvent &e : evs) {
      if (e.Kind == 1) {
        xmlTextWriterEndElement(w);
        continue;
      }
      xmlTextWriterStartElement(w, BAD_CAST e.Name.c_str());
      for (const auto &a : e.Attrs) xmlTextWriterWriteAttribute(w, BAD_CAST a.first.c_str(), BAD_CAST a.second.c_str());
      if (e.Kind == 2) {
        if (!e.Text.empty()) xmlTextWriterWriteString(w, BAD_CAST e.Text.c_str());
        xmlTextWriterEndElement(w);
      }
    }
    xmlTextWriterEndDocument(w);
    xmlFreeTextWriter(w);
    const size_t n = static_cast<size_t>(xmlBufferLength(buf));
    xmlBufferFree(buf);
    return n;
  };
  pass();
  size_t written = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) written = pass();
  gPeerWriterPass = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                    static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(written * state.iterations()));
}
#endif

}  // namespace

BENCHMARK(RunCorpus<ParseWithReader>)->Name("Corpus/Reader")->Unit(benchmark::kMillisecond);
BENCHMARK(RunSynthetic<ParseWithReader>)->Name("Synthetic50MB/Reader")->Unit(benchmark::kMillisecond);
#if QUORVEL_HAVE_EXPAT
BENCHMARK(RunCorpus<ParseWithExpat>)->Name("Corpus/Expat")->Unit(benchmark::kMillisecond);
BENCHMARK(RunSynthetic<ParseWithExpat>)->Name("Synthetic50MB/Expat")->Unit(benchmark::kMillisecond);
#endif
#if QUORVEL_HAVE_LIBXML2
BENCHMARK(RunCorpus<ParseWithLibxml2>)->Name("Corpus/Libxml2Reader")->Unit(benchmark::kMillisecond);
BENCHMARK(RunSynthetic<ParseWithLibxml2>)->Name("Synthetic50MB/Libxml2Reader")->Unit(benchmark::kMillisecond);
#endif
#if QUORVEL_HAVE_LIBXML2
BENCHMARK(WriterLibxml2)->Name("Synthetic50MB/WriterLibxml2")->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(Writer)->Name("Synthetic50MB/Writer")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
