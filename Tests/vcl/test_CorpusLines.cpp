// Do our lines break where the independent word processor's do? Every file of the shared corpus (and
// for ODT, whose corpus files are snippets, the files of Tests/data/layout-lines/odt-made: the word
// processor's ODT of our DOCX and RTF fixtures of full paragraphs) is converted to PDF by our
// program, and the lines of that PDF (Tests/data/layout-lines/lines.py: each line's words in
// reading order, page by page) are aligned with the lines of the word processor's PDF of the same
// file, made by the same script and committed beside it. A file's
// share is the part of the reference's lines that stand as a line of ours with the same words in
// the same order; the alignment runs over the whole document (its longest common sequence of
// lines), so a page break moved by a line costs that line only, and a line break moved costs the
// lines on both sides of it. No word of any file may be drawn outside its page. What we draw that
// the word processor does not counts too: our lines that are not among its lines (hidden text
// drawn, a note's text twice), and the words our PDF draws over words and off its page
// (Tests/vcl/DrawnWords.h), each held per file and per format as the shares are.
//
// Pages count too: a line is also said to stand on the same page when it is alike and on the page
// of the same number (a page break moved early in a document moves every line after it), and a
// file's number of pages is held against LibreOffice's.
//
// Where a line stands across the page counts too: a line alike is also said to stand in its place
// when it starts within kStartSlack of where LibreOffice's starts (lines.py gives each line's start
// beside it), so a centred line drawn at the left, or a table set elsewhere across the page, costs
// its lines there.
//
// A format's share of lines can be carried by a few large files, so each format is also held by its
// files: by the number of them whose share is at least kFileAlike, and by the mean of their shares.
// A file that stands in the corpus under several names (the same bytes) counts once. Every file
// recorded must be there and converted, and a file whose number of pages differs from LibreOffice's
// is listed below with the cause, as the words outside their page are.
//
// One suite a format, so that they run side by side. Each format's shares are held by a floor just
// under the shares recorded in Tests/data/layout-lines/shares-FORMAT.txt, and each file's too: a
// file whose share of lines (or of lines on their page, or in their place) falls more than
// kFileSlack below its recorded one fails, as does a file whose number of pages moves further from LibreOffice's than
// recorded; the files whose share fell below (or rose above) their recorded one are printed, so a
// change that moves lines shows on the day it is made. The lines we add are held exactly per format
// (and per file within kFileSlack of its reference's lines), and the words drawn over words or off
// the page per file. After a change that moves lines for the better, record the shares again from
// the build tree (one command; review the diff of the shares files before committing it):
//   QUORVEL_LINES_RECORD=1 ctest -R '^CorpusLines'
// A recording that would lower a file's record (its share fallen, its lines added or words drawn
// over words risen, the file gone) fails and writes nothing, unless the file is listed in
// LoweredOnRecording with the cause and the record it lowers: once recorded, the file's new figures
// are held as any other's. One line a file: records made apart merge line by line.
// The references are made again (a new version of the word processor, a new corpus) with
//   Tests/data/layout-lines/lines.py reference ../shared/corpus Tests/data/layout-lines
// and those of the ODT files made from our fixtures with Tests/data/layout-lines/make_odt.py.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "DrawnWords.h"
#include "RequireTool.h"
#include "TestSupport.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

// A format's share may fall this much below its recorded one (the recording rounds to the line).
constexpr double kFloorSlack = 0.001;
// A file's share may fall this much below its recorded one before the file fails on its own.
constexpr double kFileSlack = 0.05;
// A file whose share is at least this sets its lines as LibreOffice does, but for a few.
constexpr double kFileAlike = 0.95;
// A line alike stands in its place when it starts this near (points) where LibreOffice's starts:
// lines set from the same margin start within a point of each other, and a centred line of the
// same words, whose width differs by the fonts' rounding, within a few.
constexpr double kStartSlack = 6.0;

// The lines of a PDF as lines.py gives them. A line's key is its words, marked when it stands
// beside the line before it on the same row (a table cell, text after a tab); its page key is the
// same after the number of its page. Its start is where it begins across the page (points from the
// left; not a number where the record does not say).
struct TLines {
  std::vector<std::string> Keys, PageKeys;
  std::vector<double> Starts;
  std::vector<std::string> Outside;
  size_t Pages = 0;
  // The words each page draws ("word" records), where they were asked for.
  std::vector<test::TDrawnPage> Drawn;
};

TLines ParseLines(const std::string &AText) {
  TLines out;
  std::istringstream in(AText);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("page ", 0) == 0) ++out.Pages;
    if (test::ReadDrawnRecord(line, out.Drawn) && line.rfind("outside ", 0) != 0) {
    } else if (line.rfind("line ", 0) == 0 || line.rfind("beside ", 0) == 0) {
      out.Keys.push_back(line);
      out.PageKeys.push_back(std::to_string(out.Pages) + " " + line);
      out.Starts.push_back(std::nan(""));
    } else if (line.rfind("at ", 0) == 0 && !out.Starts.empty()) {
      out.Starts.back() = std::strtod(line.c_str() + 3, nullptr);
    } else if (line.rfind("outside ", 0) == 0) {
      out.Outside.push_back(line.substr(8));
    }
  }
  return out;
}

std::string ReadGzip(const fs::path &APath) {
  std::string out;
  gzFile in = gzopen(APath.c_str(), "rb");
  if (!in) return out;
  char buf[65536];
  for (int n; (n = gzread(in, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  gzclose(in);
  return out;
}

// The length of the longest common sequence of two lists of lines, a bit of a machine word per
// line of the first (bit-parallel, as Crochemore and others give it): a document of ten thousand
// lines against another takes moments and kilobytes, where a table of both would take gigabytes.
size_t CommonLines(const std::vector<std::string> &A, const std::vector<std::string> &B) {
  const size_t words = (A.size() + 63) / 64;
  if (words == 0 || B.empty()) return 0;
  // For each distinct line, the positions of A where it stands.
  std::unordered_map<std::string, std::vector<uint64_t>> where;
  for (size_t i = 0; i < A.size(); ++i) {
    std::vector<uint64_t> &m = where[A[i]];
    if (m.empty()) m.assign(words, 0);
    m[i / 64] |= uint64_t{1} << (i % 64);
  }
  std::vector<uint64_t> v(words, ~uint64_t{0});
  for (const std::string &line : B) {
    const auto it = where.find(line);
    if (it == where.end()) continue;
    const std::vector<uint64_t> &m = it->second;
    uint64_t carry = 0;
    for (size_t w = 0; w < words; ++w) {
      const uint64_t u = v[w] & m[w], sum = v[w] + u, total = sum + carry;
      carry = (sum < v[w] || total < sum) ? 1 : 0;
      // v - u: the bits of v where the line does not stand.
      v[w] = total | (v[w] - u);
    }
  }
  size_t zeros = 0;
  for (size_t i = 0; i < A.size(); ++i)
    if (!((v[i / 64] >> (i % 64)) & 1)) ++zeros;
  return zeros;
}

// The pairs (a line of A, a line of B) of one longest common sequence of two lists of lines, in
// order: the same measure as CommonLines, its bit vectors kept for each line of B (a bit of a
// machine word per line of A and of B: megabytes for documents of ten thousand lines) and walked
// back from the end.
std::vector<std::pair<size_t, size_t>> CommonPairs(const std::vector<std::string> &A,
                                                   const std::vector<std::string> &B) {
  std::vector<std::pair<size_t, size_t>> out;
  const size_t words = (A.size() + 63) / 64;
  if (words == 0 || B.empty()) return out;
  std::unordered_map<std::string, std::vector<uint64_t>> where;
  for (size_t i = 0; i < A.size(); ++i) {
    std::vector<uint64_t> &m = where[A[i]];
    if (m.empty()) m.assign(words, 0);
    m[i / 64] |= uint64_t{1} << (i % 64);
  }
  // rows[j]: the vector after the first j lines of B.
  std::vector<std::vector<uint64_t>> rows(B.size() + 1, std::vector<uint64_t>(words, ~uint64_t{0}));
  for (size_t j = 0; j < B.size(); ++j) {
    std::vector<uint64_t> &v = rows[j + 1];
    v = rows[j];
    const auto it = where.find(B[j]);
    if (it == where.end()) continue;
    const std::vector<uint64_t> &m = it->second;
    uint64_t carry = 0;
    for (size_t w = 0; w < words; ++w) {
      const uint64_t u = v[w] & m[w], sum = v[w] + u, total = sum + carry;
      carry = (sum < v[w] || total < sum) ? 1 : 0;
      v[w] = total | (v[w] - u);
    }
  }
  // The length of the common sequence of the first i lines of A and the first j of B: the zero
  // bits of rows[j] below bit i.
  auto common = [&](size_t i, size_t j) {
    size_t ones = 0;
    for (size_t w = 0; w < i / 64; ++w) ones += static_cast<size_t>(__builtin_popcountll(rows[j][w]));
    if (i % 64) ones += static_cast<size_t>(__builtin_popcountll(rows[j][i / 64] & ((uint64_t{1} << (i % 64)) - 1)));
    return i - ones;
  };
  for (size_t i = A.size(), j = B.size(); i > 0 && j > 0;) {
    if (A[i - 1] == B[j - 1]) {
      out.emplace_back(i - 1, j - 1);
      --i, --j;
    } else if (common(i, j - 1) == common(i, j)) {
      --j;
    } else {
      --i;
    }
  }
  std::reverse(out.begin(), out.end());
  return out;
}

// A file's (or a format's) lines alike, of the reference's lines, and of them those alike on the
// page of the same number; and the pages of ours and of the reference (none where not recorded).
// Also what we draw that LibreOffice does not: our lines that are not among its (a line of ours
// set elsewhere, or one it does not have at all: hidden text drawn, a note's text twice), and the
// words our PDF draws over words and off its page (none recorded where the record has no such
// figures); and of the lines alike those that start where LibreOffice's start (none recorded where
// the reference or the record does not say where its lines start).
struct TShare {
  size_t Common = 0, Total = 0, OnPage = 0, Pages = 0, RefPages = 0;
  size_t Added = 0, Overprints = 0, Outside = 0, Placed = 0;
  bool HasPages = false, HasAdded = false, HasDrawn = false, HasPlaced = false;
  double Value() const { return Total ? static_cast<double>(Common) / static_cast<double>(Total) : 1.0; }
  double PageValue() const { return Total ? static_cast<double>(OnPage) / static_cast<double>(Total) : 1.0; }
  double PlacedValue() const { return Total ? static_cast<double>(Placed) / static_cast<double>(Total) : 1.0; }
  size_t PagesApart() const { return Pages > RefPages ? Pages - RefPages : RefPages - Pages; }
};

TShare ShareOf(const TLines &AReference, const TLines &AOurs) {
  TShare s;
  s.Common = CommonLines(AReference.Keys, AOurs.Keys);
  s.Total = AReference.Keys.size();
  s.OnPage = CommonLines(AReference.PageKeys, AOurs.PageKeys);
  s.Pages = AOurs.Pages;
  s.RefPages = AReference.Pages;
  s.HasPages = true;
  s.Added = AOurs.Keys.size() - s.Common;
  s.HasAdded = true;
  const test::TDrawnCounts drawn = test::CountDrawn(AOurs.Drawn);
  s.Overprints = drawn.Overprints;
  s.Outside = drawn.Outside;
  s.HasDrawn = true;
  // In their place: the lines alike that start near where the reference's start, where both say
  // where each of their lines starts (a reference made before lines.py gave starts says nothing).
  const auto said = [](const TLines &ALines) {
    return ALines.Starts.size() == ALines.Keys.size() &&
           std::none_of(ALines.Starts.begin(), ALines.Starts.end(), [](double AX) { return std::isnan(AX); });
  };
  if (said(AReference) && said(AOurs)) {
    s.HasPlaced = true;
    for (const auto &[r, o] : CommonPairs(AReference.Keys, AOurs.Keys))
      if (std::fabs(AReference.Starts[r] - AOurs.Starts[o]) <= kStartSlack) ++s.Placed;
  }
  return s;
}

// A format held by its files: how many were measured, how many of them at kFileAlike or more, and
// the mean of their shares.
struct TFileMeasure {
  size_t Files = 0, Alike = 0;
  double Mean = 1.0;
  bool Recorded = false;
};

TFileMeasure MeasureOf(const std::map<std::string, TShare> &AShares) {
  TFileMeasure m;
  double sum = 0;
  for (const auto &[name, s] : AShares) {
    ++m.Files;
    sum += s.Value();
    // Whole counts compared, so that a share of exactly kFileAlike is not lost to rounding.
    if (static_cast<double>(s.Common) * 100 >= kFileAlike * 100 * static_cast<double>(s.Total)) ++m.Alike;
  }
  if (m.Files) m.Mean = sum / static_cast<double>(m.Files);
  m.Recorded = true;
  return m;
}

// The files of a list with the same bytes as one before them, each with the first such file's name;
// the rest are the files to measure.
struct TDistinctFiles {
  std::vector<fs::path> Files;
  std::map<std::string, std::string> Twins;  // name -> the name it is counted under
};

TDistinctFiles DistinctFiles(const std::vector<fs::path> &AFiles) {
  TDistinctFiles out;
  std::map<std::pair<uint64_t, size_t>, std::string> seen;
  for (const fs::path &f : AFiles) {
    const std::string bytes = test::ReadFileBytes(f);
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    const auto [at, added] = seen.emplace(std::make_pair(hash, bytes.size()), f.filename().string());
    if (added)
      out.Files.push_back(f);
    else
      out.Twins[f.filename().string()] = at->second;
  }
  return out;
}

// The faults of a format's run against its record: a format's share, its lines on their page, its
// files at kFileAlike and their mean fallen below the record, and the lines we add risen above it;
// a recorded file not measured; a file's pages unlike LibreOffice's without a listed cause, or
// listed and alike now; a file's lines we add risen (as a share of its reference's lines) more than
// kFileSlack above its record; words drawn over words or off the page in a file not listed, or more
// of them than recorded.
std::vector<std::string> RecordFaults(const TShare &ARecordedFormat, const TFileMeasure &ARecordedFiles,
                                      const std::map<std::string, TShare> &ARecorded, const TShare &AFormat,
                                      const std::map<std::string, TShare> &AShares,
                                      const std::map<std::string, std::string> &AKnownPages,
                                      const std::map<std::string, std::string> &AKnownDrawn) {
  std::vector<std::string> out;
  char text[320];
  // Held exactly: a few lines drawn that LibreOffice does not have (hidden text in two files) cost no
  // share at all, so no slack hides them.
  if (ARecordedFormat.HasAdded && AFormat.Added > ARecordedFormat.Added) {
    std::snprintf(text, sizeof text, "we add lines: %zu lines of ours LibreOffice does not have, recorded %zu",
                  AFormat.Added, ARecordedFormat.Added);
    out.push_back(text);
  }
  for (const auto &[name, s] : AShares) {
    const auto was = ARecorded.find(name);
    if (was != ARecorded.end() && was->second.HasAdded && s.Total &&
        static_cast<double>(s.Added) >
            static_cast<double>(was->second.Added) + kFileSlack * static_cast<double>(s.Total)) {
      std::snprintf(text, sizeof text, ": %zu lines of ours LibreOffice does not have, recorded %zu (of its %zu)",
                    s.Added, was->second.Added, s.Total);
      out.push_back(name + text);
    }
    if (!s.HasDrawn) continue;
    if ((s.Overprints || s.Outside) && !AKnownDrawn.count(name)) {
      std::snprintf(text, sizeof text,
                    ": %zu pairs of words drawn over each other and %zu words off the page, and no "
                    "cause is listed",
                    s.Overprints, s.Outside);
      out.push_back(name + text);
    }
    const size_t overprints = was != ARecorded.end() && was->second.HasDrawn ? was->second.Overprints : 0;
    const size_t outside = was != ARecorded.end() && was->second.HasDrawn ? was->second.Outside : 0;
    if (s.Overprints > overprints || s.Outside > outside) {
      std::snprintf(text, sizeof text,
                    ": %zu pairs of words drawn over each other and %zu words off the page, "
                    "recorded %zu and %zu",
                    s.Overprints, s.Outside, overprints, outside);
      out.push_back(name + text);
    }
  }
  if (AFormat.Value() < ARecordedFormat.Value() - kFloorSlack) {
    std::snprintf(text, sizeof text, "lines moved: %.4f of the format's lines alike, recorded %.4f", AFormat.Value(),
                  ARecordedFormat.Value());
    out.push_back(text);
  }
  if (ARecordedFormat.HasPages && AFormat.PageValue() < ARecordedFormat.PageValue() - kFloorSlack) {
    std::snprintf(text, sizeof text, "lines left their pages: %.4f on their page, recorded %.4f", AFormat.PageValue(),
                  ARecordedFormat.PageValue());
    out.push_back(text);
  }
  if (ARecordedFormat.HasPlaced && AFormat.PlacedValue() < ARecordedFormat.PlacedValue() - kFloorSlack) {
    std::snprintf(text, sizeof text, "lines moved across the page: %.4f in their place, recorded %.4f",
                  AFormat.PlacedValue(), ARecordedFormat.PlacedValue());
    out.push_back(text);
  }
  const TFileMeasure files = MeasureOf(AShares);
  if (ARecordedFiles.Recorded && files.Alike < ARecordedFiles.Alike) {
    std::snprintf(text, sizeof text, "fewer files set alike: %zu of %zu at %.2f or more, recorded %zu", files.Alike,
                  files.Files, kFileAlike, ARecordedFiles.Alike);
    out.push_back(text);
  }
  if (ARecordedFiles.Recorded && files.Mean < ARecordedFiles.Mean - kFloorSlack) {
    std::snprintf(text, sizeof text, "the files' mean share fell: %.4f, recorded %.4f", files.Mean,
                  ARecordedFiles.Mean);
    out.push_back(text);
  }
  for (const auto &[name, s] : ARecorded)
    if (!AShares.count(name))
      out.push_back(name +
                    ": recorded, but not converted and measured here (gone from the corpus, refused, or "
                    "without its reference)");
  for (const auto &[name, s] : AShares) {
    const auto known = AKnownPages.find(name);
    if (s.Pages != s.RefPages && known == AKnownPages.end())
      out.push_back(name + ": " + std::to_string(s.Pages) + " pages where LibreOffice sets " +
                    std::to_string(s.RefPages) + ", and no cause is listed");
    if (s.Pages == s.RefPages && known != AKnownPages.end())
      out.push_back(name + ": its pages are LibreOffice's now: take it off the list of known page counts (" +
                    known->second + ")");
  }
  return out;
}

// A file's figures as its line of a shares file gives them (after its name): common, total, on
// page, pages, the reference's pages, lines added, pairs of words drawn over each other, words off
// the page, lines in their place; as far as the record has them.
std::string Figures(const TShare &AShare) {
  std::ostringstream out;
  out << AShare.Common << " " << AShare.Total;
  if (AShare.HasPages) out << " " << AShare.OnPage << " " << AShare.Pages << " " << AShare.RefPages;
  if (AShare.HasPages && AShare.HasAdded) out << " " << AShare.Added;
  if (AShare.HasPages && AShare.HasAdded && AShare.HasDrawn) out << " " << AShare.Overprints << " " << AShare.Outside;
  if (AShare.HasPages && AShare.HasAdded && AShare.HasDrawn && AShare.HasPlaced) out << " " << AShare.Placed;
  return out.str();
}

// A file a new recording may lower: why, and the figures of the record it lowers (as Figures gives
// them), so that it lowers that record once: recorded, the file's new figures are the record, which
// the entry no longer names, and a later fall needs a cause of its own.
struct TLowered {
  std::string Cause, From;
};

// Whether ALowered lets a recording lower the record AName holds.
bool MayLower(const std::map<std::string, TLowered> &ALowered, const std::map<std::string, TShare> &ARecorded,
              const std::string &AName) {
  const auto listed = ALowered.find(AName);
  const auto was = ARecorded.find(AName);
  return listed != ALowered.end() && was != ARecorded.end() && listed->second.From == Figures(was->second);
}

// The files listed in ALowered whose record is no longer the one the entry lowers (the lowering is
// recorded, or the record moved since): the entry is spent and must go.
std::vector<std::string> SpentLowerings(const std::map<std::string, TLowered> &ALowered,
                                        const std::map<std::string, TShare> &ARecorded) {
  std::vector<std::string> out;
  for (const auto &[name, entry] : ALowered)
    if (const auto was = ARecorded.find(name); was != ARecorded.end() && entry.From != Figures(was->second))
      out.push_back(name + ": listed as lowered on recording from \"" + entry.From + "\", but recorded \"" +
                    Figures(was->second) + "\": take it off the list");
  return out;
}

// The files whose record a new recording would lower without a cause listed in ALowered for that
// record: a share of lines (or of lines on their page, or in their place) fallen, lines we add or
// words drawn over words or off the page risen, or the file gone from the record. A file new to the
// record lowers nothing.
std::vector<std::string> RecordingFaults(const std::map<std::string, TShare> &ARecorded,
                                         const std::map<std::string, TShare> &AShares,
                                         const std::map<std::string, TLowered> &ALowered) {
  std::vector<std::string> out;
  for (const auto &[name, s] : ARecorded)
    if (!AShares.count(name) && !MayLower(ALowered, ARecorded, name))
      out.push_back(name + ": recorded anew it would leave the record (not converted or not measured)");
  for (const auto &[name, s] : AShares) {
    const auto was = ARecorded.find(name);
    if (was == ARecorded.end() || MayLower(ALowered, ARecorded, name)) continue;
    const TShare &w = was->second;
    // As fractions, exactly: the counts are whole.
    const bool fell = uint64_t{s.Common} * w.Total < uint64_t{w.Common} * s.Total ||
                      (w.HasPages && uint64_t{s.OnPage} * w.Total < uint64_t{w.OnPage} * s.Total) ||
                      (w.HasPlaced && s.HasPlaced && uint64_t{s.Placed} * w.Total < uint64_t{w.Placed} * s.Total);
    const bool added = w.HasAdded && s.Added > w.Added;
    const bool drawn = w.HasDrawn && (s.Overprints > w.Overprints || s.Outside > w.Outside);
    if (!fell && !added && !drawn) continue;
    char text[640];
    std::snprintf(text, sizeof text,
                  ": recorded anew it would go from %zu to %zu of %zu lines alike (%zu to %zu on their page, %zu "
                  "to %zu in their place), from %zu to %zu lines added, from %zu to %zu pairs of words drawn over "
                  "each other and from %zu to %zu words off the page; list it with the cause and its record \"%s\" "
                  "to record it so",
                  w.Common, s.Common, s.Total, w.OnPage, s.OnPage, w.Placed, s.Placed, w.Added, s.Added,
                  w.Overprints, s.Overprints, w.Outside, s.Outside, Figures(w).c_str());
    out.push_back(name + text);
  }
  return out;
}

// What a command printed (standard output and error) and how it ended.
struct TRun {
  int Status = -1;
  std::string Output;
};

TRun Run(const std::string &ACommand) {
  TRun r;
  if (FILE *p = popen((ACommand + " 2>&1").c_str(), "r")) {
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.Output.append(buf, n);
    const int status = pclose(p);
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return r;
}

std::string Quoted(const fs::path &APath) {
  return "'" + APath.string() + "'";
}

// The lines of a PDF, read by the script that made the references.
TLines LinesOfPdf(const fs::path &APdf) {
  return ParseLines(test::CommandOutput("/usr/bin/python3 " + Quoted(test::DataFile("layout-lines/lines.py")) +
                                        " lines --words --starts " + Quoted(APdf) + " 2>/dev/null"));
}

bool HaveLineTools() {
  return test::HaveCommand("python3") && test::HaveCommand("pdftotext") && test::HaveCommand("qpdf");
}

// A PDF of one page written here, of words in Helvetica: each at its place (points from the
// bottom left) and size.
struct TPlaced {
  double X, Y, Size;
  std::string Text;
  // A clip it is drawn in: left, bottom, width, height; none when the width is 0.
  double ClipX = 0, ClipY = 0, ClipW = 0, ClipH = 0;
};

std::string HandMadePdf(double AWidth, double AHeight, const std::vector<TPlaced> &AWords) {
  std::ostringstream content;
  for (const TPlaced &w : AWords) {
    if (w.ClipW > 0) content << "q " << w.ClipX << " " << w.ClipY << " " << w.ClipW << " " << w.ClipH << " re W n\n";
    content << "BT /F1 " << w.Size << " Tf " << w.X << " " << w.Y << " Td (" << w.Text << ") Tj ET\n";
    if (w.ClipW > 0) content << "Q\n";
  }
  std::ostringstream box;
  box << "[0 0 " << AWidth << " " << AHeight << "]";
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox " + box.str() +
          " /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.str().size()) + " >>\nstream\n" + content.str() + "endstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t at : offsets) {
    char entry[24];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", at);
    pdf += entry;
  }
  return pdf + "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
}

std::vector<std::string> Numbered(size_t ACount, const std::string &APrefix) {
  std::vector<std::string> out;
  for (size_t i = 0; i < ACount; ++i) out.push_back(APrefix + std::to_string(i));
  return out;
}

// The measure: what a moved line break, page break, lost or added line costs, over documents
// shorter and longer than a machine word of lines.
TEST(CorpusLines, TheMeasureCountsLinesThatMoved) {
  const std::vector<std::string> ref = {"line A quick brown", "line fox jumps over", "line the lazy dog.", "line Name",
                                        "beside Value"};
  const struct {
    const char *what;
    std::vector<std::string> ours;
    size_t common;
  } cases[] = {
      {"the same lines", ref, 5},
      {"a line break moved by a word costs the lines on both sides of it",
       {"line A quick brown fox", "line jumps over", "line the lazy dog.", "line Name", "beside Value"},
       3},
      {"a line lost", {"line A quick brown", "line the lazy dog.", "line Name", "beside Value"}, 4},
      {"lines of ours more cost nothing",
       {"line A quick brown", "line extra", "line fox jumps over", "line the lazy dog.", "line Name", "beside Value"},
       5},
      {"text after a tab dropped to a row of its own",
       {"line A quick brown", "line fox jumps over", "line the lazy dog.", "line Name", "line Value"},
       4},
      {"two lines swapped",
       {"line fox jumps over", "line A quick brown", "line the lazy dog.", "line Name", "beside Value"},
       4},
      {"nothing set", {}, 0},
  };
  for (const auto &c : cases) EXPECT_EQ(CommonLines(ref, c.ours), c.common) << c.what;
  // Pages are not part of the lines' alignment: a page break moved by a line costs nothing there;
  // it costs the lines that left their page in the share of lines on their page, and a page more.
  const TLines onePage = ParseLines("page 1 612.0 792.0\nline a\nline b\nline c\n"),
               twoPages = ParseLines("page 1 612.0 792.0\nline a\nline b\npage 2 612.0 792.0\nline c\n"),
               breakFirst = ParseLines("page 1 612.0 792.0\npage 2 612.0 792.0\nline a\nline b\nline c\n");
  EXPECT_EQ(ShareOf(onePage, twoPages).Value(), 1.0);
  EXPECT_EQ(twoPages.Pages, 2u);
  EXPECT_EQ(ShareOf(onePage, twoPages).OnPage, 2u);
  EXPECT_EQ(ShareOf(onePage, twoPages).PagesApart(), 1u);
  EXPECT_EQ(ShareOf(twoPages, twoPages).OnPage, 3u);
  // Every line pushed to the next page by a break before the first: all alike, none on its page.
  EXPECT_EQ(ShareOf(onePage, breakFirst).Value(), 1.0);
  EXPECT_EQ(ShareOf(onePage, breakFirst).PageValue(), 0.0);
  // Hundreds of lines, one changed in the middle and one lost near the end; and a document whose
  // lines all broke elsewhere.
  std::vector<std::string> longRef = Numbered(300, "line "), longOurs = longRef;
  longOurs[150] = "line changed";
  longOurs.erase(longOurs.begin() + 290);
  EXPECT_EQ(CommonLines(longRef, longOurs), 298u);
  EXPECT_EQ(CommonLines(longRef, Numbered(300, "line other ")), 0u);
}

// Against the plain table of the longest common sequence, on random lists over a few lines, of
// lengths around the machine word's.
TEST(CorpusLines, TheMeasureIsTheLongestCommonSequence) {
  std::mt19937 random(84);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> a(random() % 200), b(random() % 200);
    for (auto &s : a) s = std::string(1, static_cast<char>('a' + random() % 4));
    for (auto &s : b) s = std::string(1, static_cast<char>('a' + random() % 4));
    std::vector<std::vector<size_t>> t(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
    for (size_t i = 1; i <= a.size(); ++i)
      for (size_t j = 1; j <= b.size(); ++j)
        t[i][j] = a[i - 1] == b[j - 1] ? t[i - 1][j - 1] + 1 : std::max(t[i - 1][j], t[i][j - 1]);
    ASSERT_EQ(CommonLines(a, b), t[a.size()][b.size()]) << a.size() << " against " << b.size();
    // The pairs walked back are as many, each a line alike, in order in both lists.
    const std::vector<std::pair<size_t, size_t>> pairs = CommonPairs(a, b);
    ASSERT_EQ(pairs.size(), t[a.size()][b.size()]);
    for (size_t k = 0; k < pairs.size(); ++k) {
      ASSERT_EQ(a[pairs[k].first], b[pairs[k].second]);
      if (k) {
        ASSERT_TRUE(pairs[k - 1].first < pairs[k].first && pairs[k - 1].second < pairs[k].second);
      }
    }
  }
}

// Where lines start across the page: a line alike that starts elsewhere than LibreOffice's (a centred
// heading drawn at the left margin, a table set further right) is alike but not in its place; one
// within a few points of it is; a reference that does not say where its lines start measures none.
TEST(CorpusLines, TheMeasureCountsLinesSetElsewhereAcrossThePage) {
  const std::string ref = "page 1 612.0 792.0\nline Title\nat 280.5\nline Body text\nat 72.0\nline Name\nat 72.0\n"
                          "beside Value\nat 300.0\n";
  const struct {
    const char *what;
    std::string ours;
    size_t placed;
  } cases[] = {
      {"as LibreOffice sets them", ref, 4},
      {"a centred title a few points off (its width rounded otherwise)",
       "page 1 612.0 792.0\nline Title\nat 283.0\nline Body text\nat 72.4\nline Name\nat 72.0\nbeside Value\n"
       "at 300.0\n",
       4},
      {"the centred title at the left margin",
       "page 1 612.0 792.0\nline Title\nat 72.0\nline Body text\nat 72.0\nline Name\nat 72.0\nbeside Value\n"
       "at 300.0\n",
       3},
      {"the table set 100 points further right",
       "page 1 612.0 792.0\nline Title\nat 280.5\nline Body text\nat 72.0\nline Name\nat 172.0\nbeside Value\n"
       "at 400.0\n",
       2},
      {"a line more before the title: the lines alike are still paired",
       "page 1 612.0 792.0\nline Extra\nat 280.5\nline Title\nat 280.5\nline Body text\nat 72.0\nline Name\n"
       "at 72.0\nbeside Value\nat 300.0\n",
       4},
  };
  for (const auto &c : cases) {
    const TShare s = ShareOf(ParseLines(ref), ParseLines(c.ours));
    EXPECT_EQ(s.Common, 4u) << c.what;
    EXPECT_TRUE(s.HasPlaced) << c.what;
    EXPECT_EQ(s.Placed, c.placed) << c.what;
  }
  const TShare unsaid = ShareOf(ParseLines("page 1 612.0 792.0\nline Title\n"),
                                ParseLines("page 1 612.0 792.0\nline Title\nat 72.0\n"));
  EXPECT_FALSE(unsaid.HasPlaced);
  EXPECT_EQ(unsaid.Placed, 0u);
}

// The script's grouping on a page written here: cells of one row are lines beside each other, a
// raised number stays on its line, a leader reads as three dots whatever its length, a bullet as
// one, rows are read from the top, and words beyond the right and the bottom edge are seen and
// reported.
TEST(CorpusLines, TheScriptGroupsWordsIntoLines) {
  KDN_REQUIRE_TOOL(HaveLineTools(), "python3, poppler-utils and qpdf");
  const fs::path dir = test::FreshTestFolder("quorvel-lines-");
  const fs::path pdf = dir / "page.pdf";
  std::ofstream(pdf, std::ios::binary) << HandMadePdf(612, 792,
                                                      {{72, 700, 12, "Name"},
                                                       {300, 700, 12, "Value"},
                                                       {72, 680, 12, "Model.............................4"},
                                                       {72, 660, 12, "A note"},
                                                       {109, 665, 7, "1"},
                                                       {114, 660, 12, "ends here."},
                                                       {72, 640, 12, "\x95"},
                                                       {90, 640, 12, "Item"},
                                                       {72, 620, 12, "Set wide"},
                                                       {640, 620, 12, "Lost"},
                                                       {72, -20, 12, "Below"}});
  const std::string got = test::CommandOutput("/usr/bin/python3 " + Quoted(test::DataFile("layout-lines/lines.py")) +
                                              " lines " + Quoted(pdf) + " 2>&1");
  // With --starts, each line is followed by where it starts across the page: its first word's
  // left (a leader's line at its first word, a raised number's line at the words before it).
  const TLines placed = ParseLines(test::CommandOutput(
      "/usr/bin/python3 " + Quoted(test::DataFile("layout-lines/lines.py")) + " lines --starts " + Quoted(pdf) + " 2>&1"));
  fs::remove_all(dir);
  ASSERT_EQ(placed.Starts.size(), 9u);
  const double starts[] = {72, 300, 72, 72, 72, 90, 72, 640, 72};
  for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(placed.Starts[i], starts[i], 0.1) << placed.Keys[i];
  std::vector<std::string> records;
  std::istringstream in(got);
  for (std::string line; std::getline(in, line);)
    records.push_back(line.rfind("outside ", 0) == 0 ? "outside " + line.substr(line.rfind(' ') + 1) : line);
  const std::vector<std::string> want = {
      "page 1 612.0 792.0", "line Name",    "beside Value",  "line Model ... 4", "line A note 1 ends here.",
      "line \u2022",        "beside Item",  "line Set wide", "beside Lost",      "line Below",
      "outside Lost",       "outside Below"};
  EXPECT_EQ(records, want) << got;
}

// The words a page draws: those its clip hides are not listed, those it cuts are cut to it, and a
// word after a clip drawn whole.
TEST(CorpusLines, TheScriptListsTheWordsDrawnCutToTheirClips) {
  KDN_REQUIRE_TOOL(HaveLineTools(), "python3, poppler-utils and qpdf");
  const fs::path dir = test::FreshTestFolder("quorvel-words-");
  const fs::path pdf = dir / "page.pdf";
  std::ofstream(pdf, std::ios::binary) << HandMadePdf(612, 792,
                                                      {{72, 700, 12, "Whole"},
                                                       {72, 680, 12, "Hidden", 0, 700, 612, 92},
                                                       {200, 680, 12, "Cut", 0, 684, 612, 108},
                                                       {72, 660, 12, "After"},
                                                       {640, 640, 12, "Off"}});
  const TLines got =
      ParseLines(test::CommandOutput("/usr/bin/python3 " + Quoted(test::DataFile("layout-lines/lines.py")) +
                                     " lines --words " + Quoted(pdf) + " 2>&1"));
  fs::remove_all(dir);
  ASSERT_EQ(got.Drawn.size(), 1u);
  std::map<std::string, test::TDrawnWord> words;
  for (const test::TDrawnWord &w : got.Drawn[0].Words) words[w.Text] = w;
  EXPECT_EQ(words.count("Hidden"), 0u) << "a word its clip hides is drawn";
  ASSERT_EQ(words.count("Whole") + words.count("Cut") + words.count("After") + words.count("Off"), 4u);
  // Cut at the clip's bottom, 792 - 684 = 108 points from the top; the word above it stands whole.
  EXPECT_NEAR(words["Cut"].Y1, 108, 0.2);
  EXPECT_GT(words["Cut"].Y1 - words["Cut"].Y0, 1);
  EXPECT_GT(words["Whole"].Y1, 92.5);
  EXPECT_GT(words["After"].Y1 - words["After"].Y0, words["Cut"].Y1 - words["Cut"].Y0);
  EXPECT_EQ(test::CountDrawn(got.Drawn).Outside, 1u);
  EXPECT_EQ(test::CountDrawn(got.Drawn).Overprints, 0u);
}

// Words drawn over words: a word over another, and a cut line's remains over the row below it,
// are; lines set closer than their size, a raised number after its word and words side by side are
// not.
TEST(CorpusLines, TheMeasureFindsWordsDrawnOverWords) {
  // A word of 12 points on the baseline Y from X, as wide as AWidth.
  auto word = [](double X, double Y, double AWidth, const char *AText, double ASize = 12) {
    return test::TDrawnWord{X, Y - 0.95 * ASize, X + AWidth, Y + 0.35 * ASize, AText};
  };
  const struct {
    const char *what;
    std::vector<test::TDrawnWord> words;
    size_t overprints;
  } cases[] = {
      {"a word drawn over another", {word(72, 100, 50, "Fredericson"), word(80, 103, 40, "Eva")}, 1},
      {"the same word drawn again in its place", {word(72, 100, 50, "twice"), word(72, 100, 50, "twice")}, 0},
      {"another word drawn in its place", {word(72, 100, 50, "one"), word(72, 100, 50, "two")}, 1},
      {"lines set at their size", {word(72, 100, 50, "upper"), word(72, 112, 50, "lower")}, 0},
      {"lines set at 0.8 of their size", {word(72, 100, 50, "upper"), word(72, 109.6, 50, "lower")}, 0},
      {"words side by side", {word(72, 100, 50, "left"), word(122, 100, 50, "right")}, 0},
      {"kerned words touching", {word(72, 100, 50, "left"), word(121.5, 100, 50, "right")}, 0},
      {"a raised number after its word", {word(72, 100, 50, "note"), word(122, 96, 4, "1", 7)}, 0},
      {"a line cut at a row's bottom, its remains above the row below",
       {test::TDrawnWord{72, 99, 122, 104, "cut"}, word(72, 116, 50, "below")},
       0},
      {"a line not cut, over the row below", {word(72, 110, 50, "uncut"), word(72, 116, 50, "below")}, 1},
  };
  for (const auto &c : cases) {
    test::TDrawnPage page;
    page.Width = 612;
    page.Height = 792;
    page.Words = c.words;
    EXPECT_EQ(test::CountDrawn({page}).Overprints, c.overprints) << c.what;
    EXPECT_EQ(test::CountDrawn({page}).Outside, 0u) << c.what;
  }
  for (const auto &[w, off] : std::vector<std::pair<test::TDrawnWord, bool>>{
           {word(600, 100, 30, "past"), true}, {word(72, 790, 20, "below"), true}, {word(72, 700, 20, "in"), false}})
    EXPECT_EQ(test::OffThePage(w, 612, 792), off) << w.Text;
}

// A new record lowers no file's figures unseen: a share fallen, lines added or words drawn over
// words risen needs its cause listed; a file new to the record, or as recorded, needs none.
TEST(CorpusLines, RecordingAnewLowersNoShareUnseen) {
  auto share = [](size_t ACommon, size_t AOnPage, size_t AAdded, size_t AOverprints, size_t APlaced = 40) {
    TShare s;
    s.Common = ACommon;
    s.OnPage = AOnPage;
    s.Total = 100;
    s.Added = AAdded;
    s.Overprints = AOverprints;
    s.Placed = APlaced;
    s.HasPages = s.HasAdded = s.HasDrawn = s.HasPlaced = true;
    return s;
  };
  const std::map<std::string, TShare> recorded = {{"a", share(90, 80, 5, 0)}, {"b", share(50, 50, 0, 2)}};
  // An entry that lowers a's record as it stands, and one whose lowering of it is recorded already
  // (a's record was "91 80 ..." then).
  const TLowered lowersA{"why", Figures(recorded.at("a"))}, spentA{"why", "91 100 80 0 0 5 0 0 40"};
  EXPECT_EQ(lowersA.From, "90 100 80 0 0 5 0 0 40");
  const struct {
    const char *what;
    std::map<std::string, TShare> now;
    std::map<std::string, TLowered> listed;
    std::vector<std::string> faulty;
  } cases[] = {
      {"as recorded, and a new file",
       {{"a", share(90, 80, 5, 0)}, {"b", share(50, 50, 0, 2)}, {"new", share(1, 1, 50, 9)}},
       {},
       {}},
      {"better", {{"a", share(95, 90, 2, 0)}, {"b", share(60, 60, 0, 0)}}, {}, {}},
      {"a share fallen", {{"a", share(89, 80, 5, 0)}, {"b", share(50, 50, 0, 2)}}, {}, {"a"}},
      {"lines fallen off their page", {{"a", share(90, 79, 5, 0)}, {"b", share(50, 50, 0, 2)}}, {}, {"a"}},
      {"lines added", {{"a", share(90, 80, 6, 0)}, {"b", share(50, 50, 0, 2)}}, {}, {"a"}},
      {"words drawn over words", {{"a", share(90, 80, 5, 0)}, {"b", share(50, 50, 0, 3)}}, {}, {"b"}},
      {"lines moved across the page", {{"a", share(90, 80, 5, 0, 39)}, {"b", share(50, 50, 0, 2)}}, {}, {"a"}},
      {"fallen with its cause listed", {{"a", share(80, 70, 9, 0, 3)}, {"b", share(40, 50, 0, 2)}}, {{"a", lowersA}},
       {"b"}},
      {"fallen with its cause listed for a record lowered before", {{"a", share(80, 70, 9, 0)}, {"b", share(50, 50, 0, 2)}},
       {{"a", spentA}}, {"a"}},
      {"gone from the record", {{"b", share(50, 50, 0, 2)}}, {}, {"a"}},
      {"gone from the record with its cause listed", {{"b", share(50, 50, 0, 2)}}, {{"a", lowersA}}, {}},
  };
  for (const auto &c : cases) {
    std::vector<std::string> faulty;
    for (const std::string &f : RecordingFaults(recorded, c.now, c.listed)) faulty.push_back(f.substr(0, f.find(':')));
    EXPECT_EQ(faulty, c.faulty) << c.what;
  }
  // Recorded, an entry is spent: the test asks for it to go, so that it lowers nothing more.
  EXPECT_TRUE(SpentLowerings({{"a", lowersA}}, recorded).empty());
  const std::vector<std::string> spent = SpentLowerings({{"a", spentA}, {"elsewhere", spentA}}, recorded);
  ASSERT_EQ(spent.size(), 1u);
  EXPECT_EQ(spent[0].substr(0, 2), "a:");
}

// A format's run held against its record: its share and its files' (how many are alike, their
// mean), the lines we add, every recorded file measured, pages unlike LibreOffice's only with a
// listed cause, and words drawn over words only where listed and no more than recorded.
TEST(CorpusLines, TheRecordHoldsEveryFileAndItsPages) {
  auto share = [](size_t ACommon, size_t ATotal, size_t APages = 1, size_t ARefPages = 1, size_t AAdded = 0,
                  size_t AOverprints = 0) {
    TShare s;
    s.Common = s.OnPage = ACommon;
    s.Total = ATotal;
    s.Pages = APages;
    s.RefPages = ARefPages;
    s.HasPages = s.HasAdded = s.HasDrawn = true;
    s.Added = AAdded;
    s.Overprints = AOverprints;
    return s;
  };
  auto sum = [](const std::map<std::string, TShare> &AShares) {
    TShare f;
    f.HasPages = f.HasAdded = true;
    for (const auto &[name, s] : AShares)
      f.Common += s.Common, f.Total += s.Total, f.OnPage += s.OnPage, f.Added += s.Added;
    return f;
  };
  // One large file and two small ones, all alike.
  const std::map<std::string, TShare> recorded = {
      {"large", share(900, 1000)}, {"small-a", share(20, 20)}, {"small-b", share(20, 20)}};
  const std::map<std::string, std::string> known = {{"listed", "its cause"}};
  const struct {
    const char *what;
    std::map<std::string, TShare> now;
    std::vector<std::string> faults;  // a part of each fault expected
  } cases[] = {
      {"as recorded", recorded, {}},
      {"the file that keeps the share down gone from the corpus: the share rises",
       {{"small-a", share(20, 20)}, {"small-b", share(20, 20)}},
       {"large: recorded, but not converted"}},
      {"the large file rises while the small ones fall below 0.95: the format's share rises",
       {{"large", share(990, 1000)}, {"small-a", share(18, 20)}, {"small-b", share(18, 20)}},
       {"fewer files set alike: 1 of 3", "the files' mean share fell"}},
      {"the small files fall to 0.95 and the large one rises as much: the mean falls",
       {{"large", share(902, 1000)}, {"small-a", share(19, 20)}, {"small-b", share(19, 20)}},
       {"the files' mean share fell"}},
      {"a file's pages unlike LibreOffice's without a cause",
       {{"large", share(900, 1000, 3, 2)}, {"small-a", share(20, 20)}, {"small-b", share(20, 20)}},
       {"large: 3 pages where LibreOffice sets 2, and no cause is listed"}},
      {"a listed file's pages unlike LibreOffice's",
       {{"large", share(900, 1000)},
        {"small-a", share(20, 20)},
        {"small-b", share(20, 20)},
        {"listed", share(5, 5, 1, 2)}},
       {}},
      {"a listed file's pages alike now",
       {{"large", share(900, 1000)}, {"small-a", share(20, 20)}, {"small-b", share(20, 20)}, {"listed", share(5, 5)}},
       {"listed: its pages are LibreOffice's now"}},
      {"the large file draws two lines LibreOffice does not have (hidden text drawn): every share as recorded",
       {{"large", share(900, 1000, 1, 1, 2)}, {"small-a", share(20, 20)}, {"small-b", share(20, 20)}},
       {"we add lines: 2 lines of ours"}},
      {"a small file draws its note's text twice",
       {{"large", share(900, 1000)}, {"small-a", share(20, 20, 1, 1, 4)}, {"small-b", share(20, 20)}},
       {"we add lines: 4", "small-a: 4 lines of ours LibreOffice does not have, recorded 0"}},
      {"a file draws words over words and is not listed",
       {{"large", share(900, 1000, 1, 1, 0, 3)}, {"small-a", share(20, 20)}, {"small-b", share(20, 20)}},
       {"large: 3 pairs of words drawn over each other and 0 words off the page, and no cause",
        "large: 3 pairs of words drawn over each other and 0 words off the page, recorded 0"}},
      {"a listed file draws words over words as recorded",
       {{"large", share(900, 1000)},
        {"small-a", share(20, 20)},
        {"small-b", share(20, 20)},
        {"listed", share(5, 5, 2, 1, 0, 0)}},
       {}},
      {"a listed file draws more words over words than recorded",
       {{"large", share(900, 1000)},
        {"small-a", share(20, 20)},
        {"small-b", share(20, 20)},
        {"listed", share(5, 5, 2, 1, 0, 2)}},
       {"listed: 2 pairs of words drawn over each other and 0 words off the page, recorded 0"}},
  };
  for (const auto &c : cases) {
    const std::vector<std::string> faults =
        RecordFaults(sum(recorded), MeasureOf(recorded), recorded, sum(c.now), c.now, known, known);
    std::string all;
    for (const std::string &f : faults) all += "\n  " + f;
    EXPECT_EQ(faults.size(), c.faults.size()) << c.what << ":" << all;
    for (const std::string &want : c.faults)
      EXPECT_TRUE(std::any_of(faults.begin(), faults.end(),
                              [&](const std::string &AFault) { return AFault.find(want) != std::string::npos; }))
          << c.what << ": no fault \"" << want << "\" among:" << all;
  }
  // A file whose bytes stand in the corpus under several names is measured once.
  const fs::path dir = test::FreshTestFolder("quorvel-lines-twins-");
  std::ofstream(dir / "a.html") << "<p>same</p>";
  std::ofstream(dir / "b.html") << "<p>other</p>";
  std::ofstream(dir / "c.html") << "<p>same</p>";
  const TDistinctFiles distinct = DistinctFiles({dir / "a.html", dir / "b.html", dir / "c.html"});
  fs::remove_all(dir);
  EXPECT_EQ(distinct.Files, (std::vector<fs::path>{dir / "a.html", dir / "b.html"}));
  EXPECT_EQ(distinct.Twins, (std::map<std::string, std::string>{{"c.html", "a.html"}}));
}

// The corpus files our program does not convert, with the reason.
const std::map<std::string, std::string> &Refused() {
  const std::string word95 = "a Word 6/95 file, which the DOC reader does not read";
  const std::string notRtf = "does not begin as RTF, which the reader refuses";
  const std::string zip = "a damaged ZIP archive that only a repairing reader opens";
  static const std::map<std::string, std::string> refused = {
      {"poi-clusterfuzz-testcase-minimized-POIXWPFFuzzer-4959857092198400.docx", zip},
      {"poi-clusterfuzz-testcase-minimized-POIXWPFFuzzer-6733884933668864.docx", zip},
      {"poi-Bug51944.doc", word95},
      {"poi-Bug60936.doc", word95},
      {"poi-Word6_sections2.doc", word95},
      {"rtfpipe-RtfPipe.Tests_Files_RtfParserTest_fail_0.rtf", notRtf},
      {"rtfpipe-RtfPipe.Tests_Files_RtfParserTest_fail_6.rtf", notRtf},
      {"rtfpipe-RtfPipe.Tests_Files_RtfParserTest_fail_3.rtf",
       "its outermost group is never closed, which the reader refuses (LibreOffice makes no PDF of it either)"},
  };
  return refused;
}

// Files with a word outside its page today, with the cause (to be mended in the library).
const std::map<std::string, std::string> &KnownOutside() {
  static const std::map<std::string, std::string> known = {
      {"pandoc-table_simple.rtf",
       "rows of four cells with one cell boundary (\\cellx): the three cells past it are set 100 pt apart beyond "
       "the row's end, past the page's right edge"},
  };
  return known;
}

// Files whose number of pages is not LibreOffice's today, with the cause (where their pages part).
const std::map<std::string, std::string> &KnownPages() {
  static const std::map<std::string, std::string> known = {
      {"base-passwd-users-and-groups.html",
       "our pages hold 29 to 35 lines where LibreOffice's hold 32 to 35, and 4 lines go on to an eighth page"},
      {"bzip2-manual.html",
       "our pages hold 40 to 87 lines where LibreOffice's hold 30 to 41 (its lines and headings stand further apart): "
       "35 pages for 44"},
      {"ccache-changelog.html",
       "LibreOffice's reading of the page ends early: its 11 pages hold the first 754 lines, where ours set the whole "
       "page on 61"},
      {"fp-compiler-faq.html",
       "most of its lines break elsewhere (384 of 993 alike: its answers' preformatted and indented blocks), and our "
       "pages hold fewer of them: 23 pages for 20"},
      {"html-api-index-1-6.html",
       "LibreOffice opens a web page as such and its PDF begins with a blank page; its words stand on the page after "
       "it, as ours stand on the first"},
      {"html-deprecated-api-index.html",
       "LibreOffice opens a web page as such and its PDF begins with a blank page; its words stand on the page after "
       "it, as ours stand on the first"},
      {"libffi8-Index.html",
       "LibreOffice opens a web page as such and its PDF begins with a blank page; its words stand on the page after "
       "it, as ours stand on the first"},
      {"libffi8-Structures.html",
       "LibreOffice opens a web page as such and its PDF begins with a blank page; its words stand on the page after "
       "it, as ours stand on the first"},
      {"libffi8-Using-libffi.html",
       "LibreOffice opens a web page as such and its PDF begins with a blank page; its words stand on the page after "
       "it, as ours stand on the first"},
      {"libjs-underscore-index.html",
       "from page 7 LibreOffice sets 12 to 23 lines a page (its code blocks' rows stand far apart) where ours set 30 "
       "to 40: 50 pages for 103"},
      {"libsqlite3-0-changelog.html",
       "from page 3 our pages hold fewer lines than LibreOffice's (41 to 47 for 44 to 54: our list items stand further "
       "apart): 108 pages for 96"},
      {"libxerces2-java-Readme.html",
       "LibreOffice opens a web page as such and its PDF begins with a blank page; its words stand on the page after "
       "it, as ours stand on the first"},
      {"libxslt1-dev-APIchunk4.html",
       "its first page: ours sets 115 lines (the index's links each a line of its own) where LibreOffice sets 71, and "
       "later pages hold fewer: 11 pages for 10"},
      {"libxslt1-dev-libxslt-functions.html",
       "its first page: ours sets 99 lines where LibreOffice sets 57 (the contents' links each a line of its own): 4 "
       "pages for 5"},
      {"libxslt1-dev-libxslt-xsltlocale.html",
       "its first page: ours sets 92 lines where LibreOffice sets 57 (the contents' links each a line of its own), and "
       "LibreOffice ends with a page that holds no words"},
      {"libxslt1-dev-news.html",
       "its first page: ours sets 125 lines where LibreOffice sets 72, and from page 21 ours hold 57 to 78 lines where "
       "LibreOffice's hold 66 to 77 but break fewer of them: 32 pages for 27"},
      {"nettle-dev-nettle.html",
       "from page 95 on our pages hold 49 to 56 lines where LibreOffice's hold 42 to 50: 126 pages for 128"},
      {"ninja-build-manual.html",
       "our pages 5 to 7 hold 12 to 20 lines where LibreOffice's hold 29 to 36 (a preformatted block moved whole to "
       "the next page): 32 pages for 28"},
      {"nodejs-cli.html",
       "pages 7 to 10 of ours hold 86 to 114 lines of its option tables where LibreOffice's hold 36 to 53, and the "
       "pages after hold fewer: 60 pages for 54"},
      {"nodejs-test.html", "from page 7 on our pages hold a line or two fewer than LibreOffice's: 50 pages for 51"},
      {"pandoc-endnote.odt",
       "LibreOffice sets the endnotes on a page of their own after the text; ours follow the text on its last page"},
      {"pandoc-notes.docx",
       "LibreOffice sets the endnotes on a page of their own after the text; ours follow the text on its last page"},
      {"pandoc-table_error_codes.rtf",
       "the table's rows are set closer than LibreOffice's: its 54 lines fit one page where LibreOffice's rows need "
       "two"},
      {"poi-53446.doc",
       "our pages show its tracked deletions beside their insertions, which LibreOffice's PDF leaves out, so its "
       "text runs a few lines longer, and a heading kept with the paragraphs after it moves to the next page: 10 "
       "pages for 9"},
      {"poi-bib-chernigovka.netdo.ru_download_docs_17459.docx",
       "our pages hold 56 lines where LibreOffice's hold 52 to 53 (its lines stand further apart), and LibreOffice "
       "ends with a page that holds no words"},
      {"poi-bug59058.docx",
       "from page 5 on our body lines are set wider than their column (see the words outside their page), and our "
       "pages hold 38 lines where LibreOffice's hold 32 to 36"},
      {"rtfjs-test_rtf-test-files_japanese-single-double-byte_source.rtf",
       "double-byte lines are set further apart than LibreOffice's: page 1 holds 87 lines where LibreOffice's holds "
       "132: 5 pages for 4"},
      {"rtfpipe-RtfPipe.Tests_Files_phprtflite_document_sections.rtf",
       "its sections (columns, other page sizes) part pages otherwise: LibreOffice sets 127 lines of its last section "
       "in columns on one page, ours go on over three: 7 pages for 5"},
      {"shared-mime-info-x34.html",
       "pages 10 and 11 of ours hold 99 and 127 lines of its tables where LibreOffice's hold 120 and 77: 15 pages for "
       "14"},
      {"time-time.html",
       "page 6 of ours holds 65 lines where LibreOffice's holds 54, and the pages after fewer: 15 pages for 16"},
      {"xtrans-dev-xtrans.html.db",
       "LibreOffice opens a web page as such and its PDF begins with a blank page; its words stand on the page after "
       "it, as ours stand on the first"},
  };
  return known;
}

// Files whose record may be lowered when the shares are recorded again, with the cause (a change
// that set more of LibreOffice's lines elsewhere for the worse in this file: say why it is right)
// and the record it lowers, as the shares file holds it after the file's name. An entry lowers that
// record once: when the lowering is recorded, the test asks for the entry to go, and the file's new
// figures are held from then on. (The causes of earlier lowerings are in the history of this file.)
const std::map<std::string, TLowered> &LoweredOnRecording() {
  static const std::map<std::string, TLowered> lowered = {};
  return lowered;
}

// name -> (common, total[, on page, pages, reference's pages[, lines we add[, pairs of words drawn
// over each other, words off the page[, lines in their place]]]]) of a shares file; the format's
// line "*" gives its common, total and on page lines, its files measured, those alike and their
// mean share, the lines we add, and its lines in their place.
std::map<std::string, TShare> ReadShares(const fs::path &APath, TShare &AFormat, TFileMeasure &AFiles) {
  std::map<std::string, TShare> out;
  std::ifstream in(APath);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string name;
    TShare share;
    if (!(s >> name >> share.Common >> share.Total)) continue;
    if (name == "*") {
      share.HasPages = static_cast<bool>(s >> share.OnPage);
      AFiles.Recorded = static_cast<bool>(s >> AFiles.Files >> AFiles.Alike >> AFiles.Mean);
      share.HasAdded = static_cast<bool>(s >> share.Added);
      share.HasPlaced = static_cast<bool>(s >> share.Placed);
      AFormat = share;
      continue;
    }
    if (s >> share.OnPage) share.HasPages = static_cast<bool>(s >> share.Pages >> share.RefPages);
    share.HasAdded = static_cast<bool>(s >> share.Added);
    share.HasDrawn = static_cast<bool>(s >> share.Overprints >> share.Outside);
    share.HasPlaced = static_cast<bool>(s >> share.Placed);
    out[name] = share;
  }
  return out;
}

std::map<std::string, std::string> ReadRefused(const fs::path &APath) {
  std::map<std::string, std::string> out;
  std::ifstream in(APath);
  for (std::string line; std::getline(in, line);)
    if (const size_t tab = line.find('\t'); tab != std::string::npos) out[line.substr(0, tab)] = line.substr(tab + 1);
  return out;
}

void CheckFormat(const std::string &AFormat, const std::vector<std::string> &AExtensions) {
  const fs::path refDir = test::DataFile("layout-lines/" + AFormat);
  const fs::path sharesFile = test::DataFile("layout-lines/shares-" + AFormat + ".txt");
  // The corpus's files, and those of ours made for the format where the corpus holds too little of
  // it (Tests/data/layout-lines/FORMAT-made, made by the script beside it).
  std::vector<fs::path> all = test::CorpusFiles(AFormat, AExtensions);
  if (const fs::path made = test::DataFile("layout-lines/" + AFormat + "-made"); fs::is_directory(made)) {
    std::vector<fs::path> ours;
    for (const auto &e : fs::directory_iterator(made))
      if (e.is_regular_file()) ours.push_back(e.path());
    std::sort(ours.begin(), ours.end());
    all.insert(all.end(), ours.begin(), ours.end());
  }
  const TDistinctFiles distinct = DistinctFiles(all);
  const std::vector<fs::path> &files = distinct.Files;
  ASSERT_FALSE(files.empty());
  for (const auto &[twin, first] : distinct.Twins)
    std::printf("%-72s the same bytes as %s: counted once\n", twin.c_str(), first.c_str());
  const std::map<std::string, std::string> libreOfficeRefused = ReadRefused(refDir / "refused.txt");
  TShare recordedFormat;
  TFileMeasure recordedFiles;
  const std::map<std::string, TShare> recorded = ReadShares(sharesFile, recordedFormat, recordedFiles);
  const fs::path dir = test::FreshTestFolder("quorvel-lines-" + AFormat + "-");
  TShare format;
  format.HasPages = format.HasPlaced = true;
  std::map<std::string, TShare> shares;
  std::string fell, rose, added, moved;
  for (const fs::path &f : files) {
    const std::string name = f.filename().string();
    SCOPED_TRACE(name);
    // Under a name of the folder's format whatever the file's own extension, and no quoting.
    const fs::path in = dir / ("in." + AFormat), pdf = dir / "out.pdf";
    fs::remove(in);
    fs::remove(pdf);
    fs::create_symlink(f, in);
    const TRun run = Run(std::string(QUORVEL_PROGRAM) + " convert " + Quoted(in) + " " + Quoted(pdf));
    const auto refused = Refused().find(name);
    if (run.Status != 0 || !fs::exists(pdf)) {
      if (refused == Refused().end()) ADD_FAILURE() << "not converted (" << run.Status << "): " << run.Output;
      std::printf("%-72s not converted: %s\n", name.c_str(),
                  refused == Refused().end() ? run.Output.c_str() : refused->second.c_str());
      continue;
    }
    EXPECT_TRUE(refused == Refused().end()) << "converts now: take it off the list of refused files";
    const TLines ours = LinesOfPdf(pdf);
    EXPECT_GT(ours.Pages, 0u) << "no page read from our PDF";
    const auto known = KnownOutside().find(name);
    if (known == KnownOutside().end()) {
      EXPECT_TRUE(ours.Outside.empty()) << ours.Outside.size() << " words outside their page, first: "
                                        << (ours.Outside.empty() ? "" : ours.Outside.front());
    } else {
      EXPECT_FALSE(ours.Outside.empty()) << "no word outside its page now: take it off the list (" << known->second
                                         << ")";
    }
    // Kept under a name of its own (as lines.py stores it).
    const fs::path ref =
        refDir /
        ((name == "pandoc-special_punctuation.docx" ? std::string("pandoc-punctuation_marks.docx") : name) + ".txt.gz");
    if (!fs::exists(ref)) {
      const auto why = libreOfficeRefused.find(name);
      if (why == libreOfficeRefused.end())
        ADD_FAILURE() << "no reference: make the references again (lines.py reference)";
      else
        std::printf("%-72s no reference: %s\n", name.c_str(), why->second.c_str());
      continue;
    }
    const TShare s = ShareOf(ParseLines(ReadGzip(ref)), ours);
    shares[name] = s;
    format.Common += s.Common;
    format.Total += s.Total;
    format.OnPage += s.OnPage;
    format.Added += s.Added;
    format.Placed += s.Placed;
    format.HasPlaced = format.HasPlaced && s.HasPlaced;
    std::printf(
        "%-72s %5zu of %5zu lines %.3f, on their page %.3f, in their place %.3f, pages %zu of %zu, %zu lines "
        "added, %zu words over words, %zu off the page\n",
        name.c_str(), s.Common, s.Total, s.Value(), s.PageValue(), s.PlacedValue(), s.Pages, s.RefPages, s.Added,
        s.Overprints, s.Outside);
    if (const test::TDrawnCounts drawn = test::CountDrawn(ours.Drawn); drawn.Overprints || drawn.Outside)
      std::printf("%-72s first drawn over: %s; first off the page: %s\n", "", drawn.FirstOverprint.c_str(),
                  drawn.FirstOutside.c_str());
    if (const auto was = recorded.find(name); was != recorded.end() && !std::getenv("QUORVEL_LINES_RECORD")) {
      EXPECT_GE(s.Value(), was->second.Value() - kFileSlack)
          << "its lines moved: " << s.Common << " of " << s.Total << " alike, recorded " << was->second.Common << " of "
          << was->second.Total;
      if (was->second.HasPages) {
        EXPECT_GE(s.PageValue(), was->second.PageValue() - kFileSlack)
            << "its lines left their pages: " << s.OnPage << " of " << s.Total << " on their page, recorded "
            << was->second.OnPage;
        EXPECT_LE(s.PagesApart(), was->second.PagesApart())
            << "its pages moved away from LibreOffice's: " << s.Pages << " against its " << s.RefPages << ", recorded "
            << was->second.Pages;
      }
      if (was->second.HasPlaced) {
        EXPECT_GE(s.PlacedValue(), was->second.PlacedValue() - kFileSlack)
            << "its lines moved across the page: " << s.Placed << " of " << s.Total << " in their place, recorded "
            << was->second.Placed;
      }
    }
    if (const auto was = recorded.find(name);
        was != recorded.end() && was->second.HasAdded && s.Added > was->second.Added)
      added += "\n  " + name + " " + std::to_string(was->second.Added) + " -> " + std::to_string(s.Added);
    if (const auto was = recorded.find(name); was != recorded.end()) {
      // Compared as fractions, exactly: both counts are whole.
      const uint64_t now = uint64_t{s.Common} * was->second.Total, then = uint64_t{was->second.Common} * s.Total;
      char change[160];
      std::snprintf(change, sizeof change, "\n  %s %.3f -> %.3f", name.c_str(), was->second.Value(), s.Value());
      if (now < then) fell += change;
      if (now > then) rose += change;
      if (was->second.HasPlaced &&
          uint64_t{s.Placed} * was->second.Total < uint64_t{was->second.Placed} * s.Total) {
        std::snprintf(change, sizeof change, "\n  %s %.3f -> %.3f", name.c_str(), was->second.PlacedValue(),
                      s.PlacedValue());
        moved += change;
      }
    }
  }
  fs::remove_all(dir);
  std::printf(
      "%s: %zu of %zu lines of LibreOffice's set alike (%.4f), recorded %.4f; on their page %.4f, recorded "
      "%.4f\n",
      AFormat.c_str(), format.Common, format.Total, format.Value(), recordedFormat.Value(), format.PageValue(),
      recordedFormat.PageValue());
  std::printf("%s: %zu lines in their place across the page (%.4f), recorded %.4f\n", AFormat.c_str(), format.Placed,
              format.PlacedValue(), recordedFormat.PlacedValue());
  const TFileMeasure measure = MeasureOf(shares);
  std::printf("%s: %zu of %zu files at %.2f or more, recorded %zu; mean share of a file %.4f, recorded %.4f\n",
              AFormat.c_str(), measure.Alike, measure.Files, kFileAlike, recordedFiles.Alike, measure.Mean,
              recordedFiles.Mean);
  size_t overprints = 0, outside = 0, drawnFiles = 0;
  for (const auto &[name, s] : shares) {
    overprints += s.Overprints;
    outside += s.Outside;
    if (s.Overprints || s.Outside) ++drawnFiles;
  }
  std::printf(
      "%s: %zu lines of ours LibreOffice does not have, recorded %zu; %zu pairs of words drawn over each "
      "other and %zu words off the page, in %zu files\n",
      AFormat.c_str(), format.Added, recordedFormat.Added, overprints, outside, drawnFiles);
  if (!fell.empty()) std::printf("fell below their recorded share:%s\n", fell.c_str());
  if (!rose.empty()) std::printf("rose above their recorded share:%s\n", rose.c_str());
  if (!added.empty()) std::printf("add more lines than recorded:%s\n", added.c_str());
  if (!moved.empty()) std::printf("fell below their recorded share in their place:%s\n", moved.c_str());
  ::testing::Test::RecordProperty("lines_alike", std::to_string(format.Common));
  ::testing::Test::RecordProperty("lines", std::to_string(format.Total));
  if (std::getenv("QUORVEL_LINES_RECORD")) {
    // A record is not lowered unseen: a file whose share falls, or whose lines added or words drawn
    // over words rise, is recorded so only with its cause listed.
    const std::vector<std::string> lowered = RecordingFaults(recorded, shares, LoweredOnRecording());
    for (const std::string &fault : lowered) ADD_FAILURE() << fault;
    // Nor is a run that failed recorded.
    if (!lowered.empty() || ::testing::Test::HasFailure()) {
      std::printf("%s: not recorded\n", sharesFile.c_str());
      return;
    }
    std::ofstream out(sharesFile);
    out << "# The lines test's shares (Tests/vcl/test_CorpusLines.cpp), recorded with QUORVEL_LINES_RECORD=1:\n"
           "# a file's lines set alike, its reference's lines, those alike on the page of the same number, its\n"
           "# pages and the reference's, our lines that LibreOffice does not have, and the pairs of words our\n"
           "# PDF draws over each other and its words off the page; \"*\" the whole format's, then its files\n"
           "# measured, those alike (a share of 0.95 or more), the mean of their shares, and our lines that\n"
           "# LibreOffice does not have; last, of the lines alike those that start where LibreOffice's do.\n";
    char mean[32];
    std::snprintf(mean, sizeof mean, "%.4f", measure.Mean);
    out << "* " << format.Common << " " << format.Total << " " << format.OnPage << " " << measure.Files << " "
        << measure.Alike << " " << mean << " " << format.Added;
    if (format.HasPlaced) out << " " << format.Placed;
    out << "\n";
    for (const auto &[name, s] : shares) out << name << " " << Figures(s) << "\n";
    return;
  }
  ASSERT_GT(recordedFormat.Total, 0u) << "no shares recorded in " << sharesFile;
  EXPECT_TRUE(recordedFiles.Recorded) << "no files' measures recorded in " << sharesFile;
  for (const std::string &fault : SpentLowerings(LoweredOnRecording(), recorded)) ADD_FAILURE() << fault;
  for (const std::string &fault :
       RecordFaults(recordedFormat, recordedFiles, recorded, format, shares, KnownPages(), test::KnownDrawnOver()))
    ADD_FAILURE() << fault << (fault.rfind("lines moved", 0) == 0 ? fell : "")
                  << (fault.rfind("we add lines", 0) == 0 ? "; the files that add more:" + added : "");
}

void CheckCorpusFormat(const std::string &AFormat, const std::vector<std::string> &AExtensions) {
  KDN_REQUIRE_CORPUS_GATE();
  KDN_REQUIRE_TOOL(HaveLineTools(), "python3, poppler-utils and qpdf");
  CheckFormat(AFormat, AExtensions);
}

TEST(CorpusLinesDocx, LinesBreakWhereLibreOfficeBreaksThem) {
  CheckCorpusFormat("docx", {".docx", ".docm", ".dotx"});
}
TEST(CorpusLinesOdt, LinesBreakWhereLibreOfficeBreaksThem) {
  CheckCorpusFormat("odt", {".odt"});
}
TEST(CorpusLinesRtf, LinesBreakWhereLibreOfficeBreaksThem) {
  CheckCorpusFormat("rtf", {".rtf"});
}
TEST(CorpusLinesDoc, LinesBreakWhereLibreOfficeBreaksThem) {
  CheckCorpusFormat("doc", {".doc"});
}
TEST(CorpusLinesHtml, LinesBreakWhereLibreOfficeBreaksThem) {
  CheckCorpusFormat("html", {".html", ".htm", ".db"});
}

}  // namespace
}  // namespace kdn
