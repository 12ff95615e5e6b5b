// The deflate level of a PDF's content and font streams, by measurement: the corpus converted to
// PDF once, every compressed stream that is not a picture taken out of those files and inflated,
// then deflated again at each level from 1 to 9. Printed: a table of time and bytes per level
// (and against level 9), for the content streams and the font subsets apart and together.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "PdfText.h"
#include "TestSupport.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"
#include "vcl/QuorvelVcl.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

struct TStreams {
  std::vector<std::string> Content, Fonts;
  size_t Files = 0;
};

// The flate streams of a PDF written by this library: a dictionary, "stream", the bytes of
// /Length, "endstream". Font files carry /Length1 (TrueType) or /Subtype of a font program.
void Collect(const std::string &APdf, TStreams &AInto) {
  size_t at = 0;
  while ((at = APdf.find("stream\n", at)) != std::string::npos) {
    if (at >= 3 && APdf.compare(at - 3, 3, "end") == 0) {
      at += 7;
      continue;
    }
    const size_t dict = APdf.rfind("obj", at);
    const std::string head =
        APdf.substr(dict == std::string::npos ? 0 : dict, at - (dict == std::string::npos ? 0 : dict));
    const size_t len = head.find("/Length ");
    const size_t body = at + 7;
    at = body;
    if (len == std::string::npos || head.find("/FlateDecode") == std::string::npos ||
        head.find("/Image") != std::string::npos || head.find(" R", len + 8) < head.find('/', len + 1))
      continue;
    const size_t size = std::stoul(head.substr(len + 8));
    if (body + size > APdf.size()) continue;
    std::string plain = test::pdftext::Inflate(APdf.data() + body, size);
    if (plain.empty()) continue;
    (head.find("/Length1") != std::string::npos || head.find("/FontFile") != std::string::npos ||
             head.find("/Subtype /Type1C") != std::string::npos || head.find("/Subtype/Type1C") != std::string::npos
         ? AInto.Fonts
         : AInto.Content)
        .push_back(std::move(plain));
    at = body + size;
  }
}

const TStreams &Streams() {
  static TStreams streams = [] {
    TStreams s;
    if (test::CorpusDir().empty()) return s;
    for (const fs::path &file : test::CorpusFiles("docx", {".docx"})) {
      try {
        TQuorvel q;
        q.LoadFromFile(UTF8ToString(file.string()));
        TMemoryStream pdf;
        q.SaveToStream(&pdf, aftPDF);
        Collect(std::string(reinterpret_cast<const char *>(pdf.Memory()), static_cast<size_t>(pdf.Size())), s);
        ++s.Files;
      } catch (const Exception &) {
        // A file the library refuses has no PDF to measure.
      }
    }
    return s;
  }();
  return streams;
}

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct TCost {
  double Seconds = 0;
  double Bytes = 0;
  double Plain = 0;
};

TCost DeflateAll(const std::vector<std::string> &AStreams, int ALevel, int APasses) {
  TCost cost;
  std::vector<Bytef> out;
  // Processor time of this thread: other work on the machine does not count.
  const double t0 = ThreadSeconds();
  for (int p = 0; p < APasses; ++p)
    for (const std::string &s : AStreams) {
      uLongf size = compressBound(static_cast<uLong>(s.size()));
      out.resize(size);
      compress2(out.data(), &size, reinterpret_cast<const Bytef *>(s.data()), static_cast<uLong>(s.size()), ALevel);
      if (p == 0) {
        cost.Bytes += static_cast<double>(size);
        cost.Plain += static_cast<double>(s.size());
      }
    }
  cost.Seconds = (ThreadSeconds() - t0) / APasses;
  return cost;
}

void BM_PdfStreamLevels(benchmark::State &state) {
  const TStreams &s = Streams();
  if (s.Content.empty() && s.Fonts.empty()) {
    state.SkipWithError("no corpus here");
    return;
  }
  std::vector<std::string> both = s.Content;
  both.insert(both.end(), s.Fonts.begin(), s.Fonts.end());
  const struct {
    const char *Name;
    const std::vector<std::string> *Streams;
  } kinds[] = {{"content", &s.Content}, {"fonts", &s.Fonts}, {"both", &both}};
  for (auto _ : state) {
    std::printf("deflate levels over the streams of %zu corpus PDFs (%zu content, %zu font streams):\n", s.Files,
                s.Content.size(), s.Fonts.size());
    for (const auto &kind : kinds) {
      TCost best = DeflateAll(*kind.Streams, 9, 5);
      std::printf("  %-8s %8.2f MB plain | level  cpu ms  KB   time/9  size/9\n", kind.Name, best.Plain / 1e6);
      for (int level = 1; level <= 9; ++level) {
        const TCost c = level == 9 ? best : DeflateAll(*kind.Streams, level, 5);
        std::printf("  %-8s %8s       |   %d  %7.1f %8.1f  %5.2f   %5.3f\n", kind.Name, "", level, c.Seconds * 1000,
                    c.Bytes / 1024, c.Seconds / best.Seconds, c.Bytes / best.Bytes);
      }
    }
  }
}
BENCHMARK(BM_PdfStreamLevels)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
