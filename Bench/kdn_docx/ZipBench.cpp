// Deflate and inflate through the compression streams against zlib's own one-shot calls, and a
// read-all/write-all pass over the corpus packages against libzip (when it is installed) at the
// same levels, with the ratio printed.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "TestSupport.h"
#include "foundation/KDNReadWriteZIP5.h"
#include "foundation/KDNZip5.h"
#include "foundation/KDNZlibPas5.h"
#include "rtl/Unicode.h"

#ifdef QUORVEL_HAVE_LIBZIP
#include <zip.h>
#endif

using namespace kdn;

namespace {

// Document XML: the corpus's main parts when they are there, else generated markup of the same kind.
const std::string &SampleXml() {
  // Built once, on the first call. The benchmarks call SampleXml before their loops, so neither
  // reading the corpus nor generating markup is timed, and both sides of a comparison work on the
  // same bytes.
  static const std::string sample = [] {
    std::string s;
    for (const auto &file : kdn::test::CorpusFiles("docx", {".docx"})) {
      try {
        TFileStream in(file.string(), fmOpenRead);
        auto zip = CreateZipArchiveIntf(true);
        zip->LoadFromStream(&in);
        // A package without a main part under this name adds nothing. One that throws is passed
        // over too: the append is the last step in the try block, so the sample holds whole parts
        // and no torn ones.
        if (zip->Find(u"word/document.xml") < 0) continue;
        auto part = zip->ReadStream(u"word/document.xml");
        std::string bytes(static_cast<size_t>(part->Size()), '\0');
        part->ReadBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
        s += bytes;
      } catch (const Exception &) {
      }
      // The limit is checked after a whole part is added, so the sample can pass 4 MiB (4,194,304
      // bytes) by up to the length of the last part.
      if (s.size() > (4u << 20)) break;
    }
    // Fills up to at least 1 MiB. With no corpus the whole sample comes from here; with 300 KB of
    // corpus parts only the rest does; with more than 1 MiB the loop does not run. The running
    // number keeps the paragraphs from being identical.
    for (int i = 0; s.size() < (1u << 20); ++i)
      s += "<w:p><w:pPr><w:jc w:val=\"both\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>Paragraph " + std::to_string(i) +
           " with some text in it.</w:t></w:r></w:p>";
    return s;
  }();
  return sample;
}

// Packs in the zlib format at the default level, giving both inflate benchmarks the same input.
// compress2 takes the buffer's capacity in n and leaves the packed length there, to which the
// string is then cut.
std::string Packed(const std::string &s) {
  uLongf n = compressBound(static_cast<uLong>(s.size()));
  std::string out(n, '\0');
  compress2(reinterpret_cast<Bytef *>(out.data()), &n, reinterpret_cast<const Bytef *>(s.data()),
            static_cast<uLong>(s.size()), Z_DEFAULT_COMPRESSION);
  out.resize(n);
  return out;
}

void BM_Deflate_zlib_compress2(benchmark::State &state) {
  const std::string &s = SampleXml();
  // One buffer of the worst-case size serves every iteration, so its allocation stays out of the
  // time.
  std::string out(compressBound(static_cast<uLong>(s.size())), '\0');
  for (auto _ : state) {
    // Set anew each time, because compress2 overwrites n with the packed length; otherwise the
    // next call would take that length for the capacity of the buffer.
    uLongf n = static_cast<uLongf>(out.size());
    compress2(reinterpret_cast<Bytef *>(out.data()), &n, reinterpret_cast<const Bytef *>(s.data()),
              static_cast<uLong>(s.size()), Z_DEFAULT_COMPRESSION);
    benchmark::DoNotOptimize(n);
  }
  // Throughput is counted in unpacked bytes, here and in the inflate rows, so the figures can be
  // compared whatever the packed size is.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}

void BM_Deflate_TCompressionStream(benchmark::State &state) {
  const std::string &s = SampleXml();
  TMemoryStream out;
  for (auto _ : state) {
    // Emptied first, so that the size read below is that of this iteration's output alone.
    out.Clear();
    TCompressionStream z(clDefault, &out, false);
    z.Write(s.data(), static_cast<Int64>(s.size()));
    // Deflate holds back output until it is told that the input has ended, so Finish has to come
    // before the size is read.
    z.Finish();
    benchmark::DoNotOptimize(out.Size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}

void BM_Inflate_zlib_uncompress(benchmark::State &state) {
  const std::string &s = SampleXml();
  // The unpacked length is known from the sample, so the output buffer has exactly that size and
  // does not grow in the loop.
  std::string packed = Packed(s), out(s.size(), '\0');
  for (auto _ : state) {
    uLongf n = static_cast<uLongf>(out.size());
    uncompress(reinterpret_cast<Bytef *>(out.data()), &n, reinterpret_cast<const Bytef *>(packed.data()),
               static_cast<uLong>(packed.size()));
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}

void BM_Inflate_TDecompressionStream(benchmark::State &state) {
  const std::string &s = SampleXml();
  std::string packed = Packed(s), out(s.size(), '\0');
  TMemoryStream src;
  src.WriteBuffer(packed.data(), static_cast<Int64>(packed.size()));
  for (auto _ : state) {
    // The last iteration's read moved the position on; a new decompressor must start at the head
    // of the packed data.
    src.SetPosition(0);
    TDecompressionStream d(&src);
    benchmark::DoNotOptimize(d.Read(out.data(), static_cast<Int64>(out.size())));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}

// A large part written in the XML writer's 32 KB pieces through the archive interface's entry
// stream (deflated as the pieces come), beside the same pieces gathered in a memory stream and
// added whole, the way parts were added before. The second prints how many times the first is faster,
// in processor time (on a busy machine the wall clock also counts the waits for a free core).
double gGatheredSeconds = 0;

// Processor time used by the whole process, its threads together, in seconds: 2 s and 500,000,000
// ns give 2.5. Only the difference of two calls is of use.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Returns the mean processor seconds per iteration. The two ways differ only in the stream the
// pieces go to and in how that stream is handed to the archive; piece size, archive and target are
// the same.
double WriteLargePart(benchmark::State &state, bool AEntryStream) {
  const std::string &s = SampleXml();
  constexpr size_t Piece = 32768;
  double seconds = 0;
  for (auto _ : state) {
    const double start = CpuSeconds();
    // Declared before the archive that writes into it, so it is destroyed after the archive.
    TMemoryStream out;
    auto zip = CreateZipArchiveIntf(true);
    zip->SaveToStream(&out);
    std::unique_ptr<TStream> part = AEntryStream ? zip->CreateStream(u"word", u"document.xml")
                                                 : std::unique_ptr<TStream>(std::make_unique<TMemoryStream>());
    // The last piece is the remainder: 100,000 bytes go out as three pieces of 32,768 and one of
    // 1,696.
    for (size_t at = 0; at < s.size(); at += Piece)
      part->WriteBuffer(s.data() + at, static_cast<Int64>(std::min(Piece, s.size() - at)));
    // The entry stream is moved back to the archive, which ends the entry. The gathered stream is
    // only lent to Write, where the deflating of that way begins, and stays owned here.
    if (AEntryStream)
      zip->CloseStream(std::move(part));
    else
      zip->Write(u"word/document.xml", part.get());
    zip->Close();
    benchmark::DoNotOptimize(out.Size());
    // Taken before the streams and the archive go out of scope, so their destruction is not in
    // this figure, though the benchmark's own timer does include it.
    seconds += CpuSeconds() - start;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
  return seconds / static_cast<double>(state.iterations());
}

void BM_WriteLargePart_Gathered(benchmark::State &state) {
  gGatheredSeconds = WriteLargePart(state, false);
}

void BM_WriteLargePart_EntryStream(benchmark::State &state) {
  double seconds = WriteLargePart(state, true);
  // Without a run of the gathered row, as when a filter leaves it out, the divisor's partner is
  // still 0 and no counter is shown. 0.06 s gathered against 0.03 s here gives 2.
  if (gGatheredSeconds > 0 && seconds > 0) state.counters["x_faster_cpu_than_gathered"] = gGatheredSeconds / seconds;
}

// Declared ahead because PackageOf uses it before its definition.
String PartName(int64_t AIndex);

// The corpus packages, in memory.
const std::vector<std::string> &Packages() {
  static const std::vector<std::string> packages = [] {
    std::vector<std::string> r;
    for (const auto &file : kdn::test::CorpusFiles("docx", {".docx"})) r.push_back(kdn::test::ReadFileBytes(file));
    return r;
  }();
  return packages;
}

// Seconds per corpus pass of libzip, for the ratio printed by the own pass.
double gLibzipCorpusPass = 0;

void BM_Corpus_ReadAllWriteAll_Own(benchmark::State &state) {
  // This check is also the first use of Packages in the row, so the files are read from disk
  // before the clock starts.
  if (Packages().empty()) state.SkipWithError("no corpus");
  int64_t bytes = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (const std::string &pkg : Packages()) {
      TMemoryStream in, out;
      in.WriteBuffer(pkg.data(), static_cast<Int64>(pkg.size()));
      in.SetPosition(0);
      try {
        auto r = CreateZipArchiveIntf(true);
        r->LoadFromStream(&in);
        auto w = CreateZipArchiveIntf(true);
        w->SaveToStream(&out);
        for (int i = 0; i < r->Count(); ++i) {
          String name = r->Zip()->Items(i)->Name();
          auto part = r->ReadStream(name);
          // A name that occurs twice is read twice but written once. The libzip pass ends the same
          // way, since zip_file_add refuses a name that is already there.
          if (w->Find(name) < 0) w->Write(name, part.get());
        }
        w->Close();
      } catch (const Exception &) {
      }
      // Outside the try block, so a package that threw still counts. The libzip pass also counts a
      // package before opening it, which keeps the two byte totals equal.
      bytes += static_cast<int64_t>(pkg.size());
    }
  }
  const double pass = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                      static_cast<double>(state.iterations());
  // Stays 0 when libzip is not built in or its row did not run; then no ratio is given. Above 1
  // means the own code is slower: 30 ms against 20 ms gives 1.5.
  if (gLibzipCorpusPass > 0) {
    state.counters["x_libzip"] = pass / gLibzipCorpusPass;
    std::printf("corpus read all, write all: own %.1f ms, libzip %.1f ms (same levels), own / libzip %.3f\n",
                1000 * pass, 1000 * gLibzipCorpusPass, pass / gLibzipCorpusPass);
  }
  state.SetBytesProcessed(bytes);
}

// A package of N small parts, written once per size; the parts are then opened by name, the way
// a package reader opens them, at N, 2N, 4N and 8N (items_per_second stays flat when linear).
const std::string &PackageOf(int64_t AParts) {
  static std::map<int64_t, std::string> packages;
  auto it = packages.find(AParts);
  if (it != packages.end()) return it->second;
  TMemoryStream out;
  {
    // The inner block destroys the archive before the bytes are copied out of the stream it wrote
    // to.
    auto w = CreateZipArchiveIntf(true);
    w->SaveToStream(&out);
    for (int64_t i = 0; i < AParts; ++i) {
      std::string body = "<w:p>part " + std::to_string(i) + "</w:p>";
      TMemoryStream part;
      part.WriteBuffer(body.data(), static_cast<Int64>(body.size()));
      w->Write(PartName(i), &part);
    }
    w->Close();
  }
  std::string bytes(reinterpret_cast<const char *>(out.Memory()), static_cast<size_t>(out.Size()));
  // The reference stays valid when other sizes are added later, because a map does not move its
  // elements.
  return packages.emplace(AParts, std::move(bytes)).first->second;
}

// The writer and both readers take their names from here, so they agree: index 7 gives
// word/parts/part7.xml.
String PartName(int64_t AIndex) {
  return Latin1ToString("word/parts/part" + std::to_string(AIndex) + ".xml");
}

// Seconds per pass of libzip at each size, for the ratio printed beside the own rows.
std::map<int64_t, double> gLibzipPass;

void BM_OpenPartsByName_Own(benchmark::State &state) {
  const std::string &pkg = PackageOf(state.range(0));
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    TMemoryStream in;
    in.WriteBuffer(pkg.data(), static_cast<Int64>(pkg.size()));
    in.SetPosition(0);
    auto r = CreateZipArchiveIntf(true);
    r->LoadFromStream(&in);
    int64_t bytes = 0;
    // From the last to the first, so that no order of the entries helps.
    for (int64_t i = state.range(0) - 1; i >= 0; --i) bytes += r->ReadStream(PartName(i))->Size();
    benchmark::DoNotOptimize(bytes);
  }
  double pass = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                static_cast<double>(state.iterations());
  // Looked up with count first, since indexing a size that libzip did not run would insert a 0 and
  // divide by it.
  if (gLibzipPass.count(state.range(0))) state.counters["x_libzip"] = pass / gLibzipPass[state.range(0)];
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

#ifdef QUORVEL_HAVE_LIBZIP
void BM_OpenPartsByName_libzip(benchmark::State &state) {
  const std::string &pkg = PackageOf(state.range(0));
  std::vector<std::string> names;
  for (int64_t i = 0; i < state.range(0); ++i) names.push_back(StringToUTF8(PartName(i)));
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    zip_error_t err;
    zip_error_init(&err);
    // The 0 tells libzip not to free the buffer: the bytes belong to the cache in PackageOf.
    zip_source_t *src = zip_source_buffer_create(pkg.data(), pkg.size(), 0, &err);
    zip_t *in = zip_open_from_source(src, ZIP_RDONLY, &err);
    int64_t bytes = 0;
    char buf[256];
    for (int64_t i = state.range(0) - 1; i >= 0; --i) {
      zip_int64_t at = zip_name_locate(in, names[static_cast<size_t>(i)].c_str(), 0);
      zip_file_t *f = zip_fopen_index(in, static_cast<zip_uint64_t>(at), 0);
      // Reads until 0 at the end or a negative value on error. Part 7 has 17 bytes, so one read
      // fetches it and a second finds the end.
      for (zip_int64_t got; (got = zip_fread(f, buf, sizeof buf)) > 0;) bytes += got;
      zip_fclose(f);
    }
    // Closes without writing and releases the source too, which the archive has owned since it was
    // opened.
    zip_discard(in);
    zip_error_fini(&err);
    benchmark::DoNotOptimize(bytes);
  }
  gLibzipPass[state.range(0)] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                                static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// libzip first at every size, so that the own rows can print the ratio.
BENCHMARK(BM_OpenPartsByName_libzip)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

// The same work as the own pass: parts deflated at level 1 as the package writer does, and the
// parts that are packed already (pictures, archives) not deflated again.
bool PackedAlready(const void *AData, zip_uint64_t ASize) {
  static constexpr std::string_view Signatures[] = {"\x89PNG\r\n\x1A\n", "\xFF\xD8\xFF", "GIF8", "PK\x03\x04"};
  // Eight bytes are enough for the longest signature. A part shorter than a signature cannot match
  // it, and an empty one matches none.
  const std::string_view head(static_cast<const char *>(AData), static_cast<size_t>(std::min<zip_uint64_t>(ASize, 8)));
  for (std::string_view signature : Signatures)
    if (head.substr(0, signature.size()) == signature) return true;
  return false;
}

void BM_Corpus_ReadAllWriteAll_libzip(benchmark::State &state) {
  if (Packages().empty()) state.SkipWithError("no corpus");
  int64_t bytes = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (const std::string &pkg : Packages()) {
      bytes += static_cast<int64_t>(pkg.size());
      zip_error_t err;
      zip_error_init(&err);
      zip_source_t *src = zip_source_buffer_create(pkg.data(), pkg.size(), 0, &err);
      zip_t *in = src ? zip_open_from_source(src, ZIP_RDONLY, &err) : nullptr;
      if (!in) {
        // A failed open leaves the source with the caller; after a successful one the archive owns
        // it.
        if (src) zip_source_free(src);
        zip_error_fini(&err);
        continue;
      }
      zip_source_t *dst = zip_source_buffer_create(nullptr, 0, 0, &err);
      // zip_close gives up the archive's reference to the target. This extra one keeps it alive
      // until the zip_source_free after the close.
      zip_source_keep(dst);
      zip_t *out = zip_open_from_source(dst, ZIP_TRUNCATE, &err);
      zip_int64_t n = zip_get_num_entries(in, 0);
      for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(in, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
        zip_file_t *f = zip_fopen_index(in, static_cast<zip_uint64_t>(i), 0);
        if (!f) continue;
        // At least one byte, because malloc(0) may return null. It has to come from malloc, since
        // libzip releases it with free.
        void *data = std::malloc(st.size ? st.size : 1);
        zip_int64_t got = zip_fread(f, data, st.size);
        zip_fclose(f);
        const zip_uint64_t size = got > 0 ? static_cast<zip_uint64_t>(got) : 0;
        // Looked at before the buffer is handed over in the next step.
        const bool packed = PackedAlready(data, size);
        // The final 1 passes ownership of data to the source. libzip reads it only when the
        // archive is closed, so it must not be freed or reused here.
        zip_source_t *part = zip_source_buffer(out, data, size, 1);
        const zip_int64_t added = zip_file_add(out, st.name, part, ZIP_FL_ENC_GUESS);
        // A source that was not added is still the caller's, and freeing it frees data as well. An
        // added entry is stored if packed already, else deflated at level 1.
        if (added < 0)
          zip_source_free(part);
        else
          zip_set_file_compression(out, static_cast<zip_uint64_t>(added), packed ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                   packed ? 0 : 1);
      }
      // The deflating and writing happen here, not when the entries are added, so the close has to
      // be inside the timed loop.
      zip_close(out);
      zip_source_free(dst);
      zip_discard(in);
      zip_error_fini(&err);
    }
  }
  gLibzipCorpusPass = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                      static_cast<double>(state.iterations());
  state.SetBytesProcessed(bytes);
}
// Registered ahead of the own pass, as benchmarks run in order of registration and that row
// divides by the time stored here.
BENCHMARK(BM_Corpus_ReadAllWriteAll_libzip)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK(BM_Deflate_zlib_compress2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deflate_TCompressionStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate_zlib_uncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate_TDecompressionStream)->Unit(benchmark::kMillisecond);
// Must stay ahead of the entry stream row, which divides the time this one leaves behind.
BENCHMARK(BM_WriteLargePart_Gathered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteLargePart_EntryStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Corpus_ReadAllWriteAll_Own)->Unit(benchmark::kMillisecond);
// The sizes match those of the libzip rows, because the ratio is looked up by size.
BENCHMARK(BM_OpenPartsByName_Own)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
