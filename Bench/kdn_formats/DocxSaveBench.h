#pragma once
// What the benchmarks of the writers share: a DOCX loaded and saved in the other format (the
// writer given as a function that saves a document to a stream), the input being the files for
// which that succeeds, the save alone over documents loaded before timing, and the small document
// a peer's start-up is measured on.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../PeerBench.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNLogParas.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"

namespace kdn::bench {

// How a writer saves a document.
using TSaveTo = void (*)(TKDNLogDocEditor *ADoc, TStream *AStream);

inline std::unique_ptr<TKDNLogDocEditor> LoadDocx(const std::string &ABytes, TKDNErrorManager *AErrors) {
  TMemoryStream in;
  in.WriteBuffer(ABytes.data(), static_cast<Int64>(ABytes.size()));
  in.SetPosition(0);
  auto doc = std::make_unique<TKDNLogDocEditor>(aldtMain, AErrors, nullptr);
  TKDNReadDOCX(doc.get()).LoadFromStream(&in);
  return doc;
}

// False when the DOCX does not load.
inline bool LoadSave(const std::string &ABytes, TSaveTo ASave) {
  TKDNErrorManager errors;
  std::unique_ptr<TKDNLogDocEditor> doc;
  try {
    doc = LoadDocx(ABytes, &errors);
  } catch (const Exception &) {
    return false;
  }
  TMemoryStream out;
  ASave(doc.get(), &out);
  benchmark::DoNotOptimize(out.Size());
  return true;
}

// The input of kind AKind (see InputOf) whose files load and save with ASave.
template <TSaveTo ASave>
const TInput &SavableInput(int64_t AKind) {
  return InputOf(AKind, [](const std::string &ABytes) { return !ABytes.empty() && LoadSave(ABytes, ASave); });
}

// A document of one paragraph saved by this library as DOCX in the temporary folder under AName:
// what a peer's start-up is measured on.
inline std::filesystem::path SmallDocx(const std::string &AName) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / AName;
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  doc.Paras()->AppendPara(u"x");
  TMemoryStream out;
  TKDNWriteDOCX(&doc).SaveToStream(&out);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(out.Memory()), out.Size());
  return path;
}

// The body of the load-and-save benchmark: the seconds of one pass over the input go to AOwn.
template <TSaveTo ASave>
void LoadSavePass(benchmark::State &state, std::map<int64_t, double> &AOwn) {
  const TInput &input = SavableInput<ASave>(state.range(0));
  if (input.Files.empty()) {
    state.SkipWithError("no input files");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state)
    for (const std::string &bytes : input.Bytes) LoadSave(bytes, ASave);
  AOwn[state.range(0)] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                         static_cast<double>(state.iterations());
  state.counters["files"] = static_cast<double>(input.Files.size());
}

// The body of the save-only benchmark, over documents loaded before timing: the seconds of one pass
// go to ASave, the size written to the counter ASizeCounter, and the time per page of a synthetic
// document to its own counter.
template <TSaveTo ASave>
void SaveOnlyPass(benchmark::State &state, const char *ASizeCounter, std::map<int64_t, double> &ASaved) {
  const TInput &input = SavableInput<ASave>(state.range(0));
  std::vector<std::unique_ptr<TKDNErrorManager>> errors;
  std::vector<std::unique_ptr<TKDNLogDocEditor>> docs;
  for (const std::string &bytes : input.Bytes) {
    errors.push_back(std::make_unique<TKDNErrorManager>());
    docs.push_back(LoadDocx(bytes, errors.back().get()));
  }
  double written = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    written = 0;
    for (auto &doc : docs) {
      TMemoryStream out;
      ASave(doc.get(), &out);
      written += static_cast<double>(out.Size());
    }
  }
  const double pass = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                      static_cast<double>(state.iterations());
  ASaved[state.range(0)] = pass;
  state.counters[ASizeCounter] = written / 1000;
  if (state.range(0) > 0) state.counters["ms_per_page"] = pass * 1000 / static_cast<double>(state.range(0));
}

// The summary line of each synthetic document's save time per page.
inline void PrintSavePerPage(const std::map<int64_t, double> &ASaved) {
  for (const auto &[kind, save] : ASaved)
    if (kind > 0)
      std::printf("synthetic-%-4lld save only %8.2f ms per page\n", static_cast<long long>(kind), save * 1000 / kind);
}

}  // namespace kdn::bench
