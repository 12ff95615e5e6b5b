// RTF text in the code page of its font's character set, or of the document: the documents of
// Tests/data/rtf/charsets, made by scripts/oracles/rtf_charsets.py with iconv (one per character
// set, the double-byte ones with trail bytes as characters and as hex) and by LibreOffice (a
// Japanese and a Chinese document), each beside the text it was made from.
#include <gtest/gtest.h>

#include <cstdio>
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

// The lead byte of a double-byte character that a group ends before its trail is lost with the
// group: it never joins the first byte of the text after the group (an old-style bullet's symbol,
// a bookmark's name, a skipped group), nor does text before a group join a byte inside it.
TEST_F(RtfCharsets, ALeadByteNeverOutlivesItsGroup) {
  struct CodePage {
    int Charset;
    const char *Lead;  // a lead byte of the code page, as RTF hex
    const char *Bytes;
    const char *Text;
  };
  const CodePage pages[] = {
      {128, R"(\'88)", R"(\'82\'a0\'83\'41)", "あア"},  // 932
      {134, R"(\'b7)", R"(\'ca\'b5\'d1\'e9)", "实验"},  // 936
      {129, R"(\'b0)", R"(\'c7\'d1\'b1\'b9)", "한국"},  // 949
      {136, R"(\'a1)", R"(\'a4\'a4\'a4\'e5)", "中文"},  // 950
  };
  const char *groups[] = {
      R"({\*\pn\pnlvlblt{\pntxtb %s}})",     R"({\*\pn{\pntxtb %s}})",    R"({\pntext %s\tab})",
      R"({\*\bkmkstart %s}{\*\bkmkend %s})", R"({\*\quorvelunknown %s})", R"({\b %s})",
  };
  for (const CodePage &page : pages) {
    for (const char *group : groups) {
      char filled[200];
      std::snprintf(filled, sizeof filled, group, page.Lead, page.Lead);
      const std::string rtf = "{\\rtf1{\\fonttbl{\\f1\\fnil\\fcharset" + std::to_string(page.Charset) +
                              " S;}}\\pard\\f1 " + filled + page.Bytes + "\\par}";
      SCOPED_TRACE(rtf);
      Load(rtf);
      EXPECT_EQ(Body(), page.Text);
    }
    // Text before a group: its lead byte does not take the first byte inside the group.
    const std::string before = "{\\rtf1{\\fonttbl{\\f1\\fnil\\fcharset" + std::to_string(page.Charset) +
                               " S;}}\\pard\\f1 " + page.Lead + "{" + page.Bytes + "}\\par}";
    SCOPED_TRACE(before);
    Load(before);
    EXPECT_EQ(Body(), page.Text);
  }
}

}  // namespace
}  // namespace kdn
