// Every corpus DOCX file through the component to PDF: a complete PDF or, for a broken file, a
// clear message and no output file; page counts against the reference word processor's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "rtl/Unicode.h"
#include "vcl/QuorvelVcl.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

std::map<std::string, int> ReferencePages() {
  std::map<std::string, int> pages;
  std::ifstream in(test::DataFile("layout/corpus_pages_reference.tsv"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    int count = 0;
    if (std::getline(fields, name, '\t') && fields >> count) pages[name] = count;
  }
  return pages;
}

TEST(QuorvelCorpus, EveryDocxBecomesAPdfOrAClearMessage) {
  KDN_REQUIRE_CORPUS();
  const auto reference = ReferencePages();
  fs::path dir = fs::temp_directory_path() / "quorvel-vcl-corpus";
  fs::create_directories(dir);
  int converted = 0, refused = 0, compared = 0, samePages = 0;
  for (const auto &file : test::CorpusFiles("docx", {".docx"})) {
    SCOPED_TRACE(file.filename().string());
    fs::path out = dir / (file.stem().string() + ".pdf");
    fs::remove(out);
    TQuorvel q;
    std::string message = test::ThrownMessage([&] {
      q.LoadFromFile(UTF8ToString(file.string()));
      q.SaveToFile(UTF8ToString(out.string()));
    });
    if (message != "no exception") {
      ++refused;
      EXPECT_FALSE(message.empty());
      EXPECT_FALSE(fs::exists(out));
      continue;
    }
    ++converted;
    std::string pdf = test::ReadFileBytes(out);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("%%EOF", pdf.size() > 16 ? pdf.size() - 16 : 0), std::string::npos);
    auto ref = reference.find(file.filename().string());
    if (ref != reference.end() && ref->second > 0) {
      ++compared;
      samePages += q.Editor()->Pages()->Count() == ref->second;
    }
    fs::remove(out);
  }
  fs::remove_all(dir);
  // The deliberately broken files are few; the page-count share may only go up.
  EXPECT_LE(refused, 5);
  ASSERT_GT(compared, 0);
  EXPECT_GE(double(samePages) / compared, 0.90) << samePages << " of " << compared;
  RecordProperty("page_count_share", std::to_string(samePages) + "/" + std::to_string(compared));
  std::printf("converted %d, refused %d, same page count %d of %d\n", converted, refused, samePages, compared);
}

}  // namespace
}  // namespace kdn
