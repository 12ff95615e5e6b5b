// Every corpus document (DOCX and RTF) saved as RTF and loaded again by the RTF reader keeps its
// text, paragraphs, tables, run formatting, hyperlinks, bookmarks, notes, headers and footers and
// pictures. Files that do not are listed with the part they lose and why.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "RtfRoundTripSupport.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "formats/KDNReadRTF.h"
#include "formats/KDNWriteRTF.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

const std::set<std::string> kAllParts = {"text",      "tables", "formats", "links",
                                         "bookmarks", "notes",  "headers", "pictures"};

// Files whose round trip loses a part, with the reason.
struct TExcuse {
  const char *Part;
  const char *Reason;
};
const std::map<std::string, TExcuse> kExcused = {
    {"pandoc-inline_formatting.docx", {"formats", "small capitals are not written, so their smaller size is not"}},
    {"pandoc-text_in_shape_format.docx", {"bookmarks", "a bookmark in a text box of an inline shape"}},
    {"pandoc-image.rtf", {"pictures", "the picture's bytes are not read into the picture store"}},
    {"rtfpipe-RtfPipe.Tests_Files_rtf2xml_old3_from_web.rtf", {"pictures", "pictures read without their bytes"}},
    {"rtfjs-samples_.common_data_rtf_simplepict.rtf", {"pictures", "metafile pictures read without their bytes"}},
    {"pandoc-nested_instrText.docx", {"links", "a field in a link's text ends the link for the RTF reader"}},
};

std::unique_ptr<TKDNLogDocEditor> LoadOriginal(const fs::path &AFile, TKDNErrorManager *AErrors) {
  auto doc = std::make_unique<TKDNLogDocEditor>(aldtMain, AErrors, nullptr);
  const String name = UTF8ToString(AFile.string());
  if (AFile.extension() == ".docx")
    TKDNReadDOCX(doc.get()).LoadFromFile(name);
  else
    TKDNReadRTF(doc.get()).LoadFromFile(name);
  return doc;
}

TEST(RtfRoundTrip, CorpusDocumentsKeepTheirContent) {
  KDN_REQUIRE_CORPUS();
  std::vector<fs::path> files = test::CorpusFiles("docx", {".docx"});
  for (const fs::path &f : test::CorpusFiles("rtf", {".rtf"})) files.push_back(f);
  int compared = 0, equal = 0, refused = 0;
  std::map<std::string, int> lost;
  std::string failures;
  for (const fs::path &file : files) {
    const std::string name = file.filename().string();
    TKDNErrorManager errors;
    std::unique_ptr<TKDNLogDocEditor> original;
    try {
      original = LoadOriginal(file, &errors);
    } catch (const Exception &) {
      ++refused;  // a file its own reader refuses has nothing to save
      continue;
    }
    const test::TRtfSignature want = test::RtfSignatureOf(original.get());
    TMemoryStream rtf;
    TKDNWriteRTF(original.get()).SaveToStream(&rtf);
    rtf.SetPosition(0);
    TKDNErrorManager errors2;
    TKDNLogDocEditor again(aldtMain, &errors2, nullptr);
    // A written file must load: no excuse for that.
    ASSERT_NO_THROW(TKDNReadRTF(&again).LoadFromStream(&rtf, false)) << name;
    const test::TRtfSignature got = test::RtfSignatureOf(&again);
    ++compared;
    std::set<std::string> parts = kAllParts;
    auto excuse = kExcused.find(name);
    if (excuse != kExcused.end()) parts.erase(excuse->second.Part);
    const std::string diff = test::FirstDifference(want, got, parts);
    if (diff.empty()) {
      ++equal;
    } else {
      failures += name + ": " + diff + "\n";
    }
    for (const std::string &part : kAllParts)
      if (!test::FirstDifference(want, got, {part}).empty()) ++lost[part];
  }
  std::printf("RTF round trip: %d of %d documents keep every part not excused (%d refused by their reader)\n", equal,
              compared, refused);
  for (const auto &[part, n] : lost) std::printf("  %-10s lost in %d\n", part.c_str(), n);
  ::testing::Test::RecordProperty("compared", compared);
  ::testing::Test::RecordProperty("equal", equal);
  EXPECT_GT(compared, 150);
  EXPECT_TRUE(failures.empty()) << failures;
}

}  // namespace
}  // namespace kdn
