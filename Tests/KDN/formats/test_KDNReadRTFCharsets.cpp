// RTF text in the code page of its font's character set, or of the document: the documents of
// Tests/data/rtf/charsets, made by scripts/oracles/rtf_charsets.py with iconv (one per character
// set, the double-byte ones with trail bytes as characters and as hex) and by LibreOffice (a
// Japanese and a Chinese document), each beside the text it was made from.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "KDNReadRTFTestSupport.h"
#include "TestSupport.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

struct RtfCharsets : test::RtfFixture {};

TEST_F(RtfCharsets, EveryDocumentReadsAsTheTextItWasMadeFrom) {
  const fs::path dir = test::DataDir() / "rtf" / "charsets";
  int read = 0;
  for (const auto &entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".rtf") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::string text = test::ReadFileBytes(fs::path(entry.path()).replace_extension(".txt"));
    while (!text.empty() && text.back() == '\n') text.pop_back();
    Load(test::ReadFileBytes(entry.path()));
    EXPECT_EQ(Body(), text);
    ++read;
  }
  // Twelve character sets, four of them double-byte in two forms, the document's code page, and
  // LibreOffice's two.
  EXPECT_EQ(read, 19);
}

}  // namespace
}  // namespace kdn
