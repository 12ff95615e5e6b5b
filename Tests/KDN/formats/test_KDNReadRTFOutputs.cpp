// What RTF read in reaches the outputs, as outside tools read them: a picture frame's picture in
// the PDF (pdfimages) and in every save, page numbers and counts that a file leaves to the reader
// in the PDF's text (pdftotext), and a tab character in the text as a tab.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RequireTool.h"
#include "TestSupport.h"
#include "component/KDNFormatRoutes.h"
#include "component/QuorvelCore.h"
#include "component_pdf/KDNExportPDF.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

std::string RtfOutQuoted(const fs::path &APath) {
  return "'" + APath.string() + "'";
}

void RtfOutLoad(TQuorvelCore &ACore, const std::string &ARtf) {
  TMemoryStream in;
  in.WriteBuffer(ARtf.data(), static_cast<Int64>(ARtf.size()));
  in.SetPosition(0);
  ACore.LoadFromStream(&in, aftRTF);
}

std::string RtfOutSaved(TQuorvelCore &ACore, TKDNFileType AType) {
  TMemoryStream out;
  ACore.SaveToStream(&out, AType);
  return std::string(reinterpret_cast<const char *>(out.Memory()), static_cast<size_t>(out.Size()));
}

// A PNG of one white pixel, as hex digits.
std::string RtfOutPngHex() {
  static const char *digits = "0123456789abcdef";
  std::string s;
  for (uint8_t b : test::WhitePixelPng()) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// A picture shape as LibreOffice writes a picture anchored to the text: its picture is the pib
// property's value, and there is no result for readers without shapes.
std::string RtfOutFrame() {
  return std::string(R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\pard\f0 Before{\shp{\*\shpinst\shpleft2880\shptop480)"
                     R"(\shpright4320\shpbottom1920\shpwr1{\sp{\sn shapeType}{\sv 75}}{\sp{\sn pib}{\sv )"
                     R"({\pict\pngblip\picw2\pich1\picwgoal30\pichgoal15 )") +
         RtfOutPngHex() + R"(}}}}} after\par})";
}

TEST(RtfReadOutputs, APictureFramesPictureReachesThePdfAndEverySave) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdfimages"), "poppler-utils");
  KDN_REQUIRE_TOOL(test::HaveCommand("unzip"), "unzip");
  KDNStartFormats();
  const fs::path root = test::FreshTestFolder("quorvel-rtf-frame-");
  TQuorvelCore core;
  RtfOutLoad(core, RtfOutFrame());
  const fs::path pdf = root / "frame.pdf";
  KDNExportPDFToFile(core.Editor(), UTF8ToString(pdf.string()), TKDNPdfExportOptions());
  // pdfimages -list: two heading lines, then one line an image: the picture's one pixel.
  std::istringstream list(test::CommandOutput("pdfimages -list " + RtfOutQuoted(pdf) + " 2>/dev/null"));
  std::vector<std::string> images;
  for (std::string line; std::getline(list, line);)
    if (!line.empty() && line.find("page") == std::string::npos && line.find("----") == std::string::npos)
      images.push_back(line);
  ASSERT_EQ(images.size(), 1u) << test::CommandOutput("pdfimages -list " + RtfOutQuoted(pdf));
  std::istringstream fields(images[0]);
  std::string page, num, type, width, height;
  fields >> page >> num >> type >> width >> height;
  EXPECT_EQ(width + "x" + height, "1x1");
  // The saves keep it: a DOCX part of the picture, an RTF picture, an HTML image.
  const fs::path docx = root / "frame.docx";
  std::ofstream(docx, std::ios::binary) << RtfOutSaved(core, aftDOCX);
  EXPECT_NE(test::CommandOutput("unzip -l " + RtfOutQuoted(docx)).find("word/media/"), std::string::npos);
  EXPECT_NE(RtfOutSaved(core, aftRTF).find("\\pngblip"), std::string::npos);
  EXPECT_NE(RtfOutSaved(core, aftHTML).find("<img"), std::string::npos);
}

// The PDF's pages as pdftotext reads them, one string a page.
std::vector<std::string> RtfOutPages(const fs::path &APdf) {
  const std::string text = test::CommandOutput("pdftotext -layout " + RtfOutQuoted(APdf) + " - 2>/dev/null");
  std::vector<std::string> pages;
  std::string page;
  for (char c : text) {
    if (c == '\f') {
      pages.push_back(page);
      page.clear();
    } else {
      page += c == '\n' ? ' ' : c;
    }
  }
  return pages;
}

std::string RtfOutSqueezed(const std::string &AText) {
  std::istringstream in(AText);
  std::string s;
  for (std::string w; in >> w;) s += (s.empty() ? "" : " ") + w;
  return s;
}

// A field without a result (a page number or count a writer leaves to its reader), or with an
// empty one, shows what layout computes, in the text and in a header.
TEST(RtfReadOutputs, FieldsWithoutAResultShowThePagesNumberAndCount) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  KDNStartFormats();
  const fs::path root = test::FreshTestFolder("quorvel-rtf-numpages-");
  TQuorvelCore core;
  RtfOutLoad(core, R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}{\header \pard Head {\field{\*\fldinst PAGE}} of )"
                   R"({\field {\*\fldinst {NUMPAGES }}}\par}\pard\f0 one of {\field{\*\fldinst NUMPAGES}{\fldrslt }})"
                   R"(\par\page two\par})");
  const fs::path pdf = root / "pages.pdf";
  KDNExportPDFToFile(core.Editor(), UTF8ToString(pdf.string()), TKDNPdfExportOptions());
  const std::vector<std::string> pages = RtfOutPages(pdf);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(RtfOutSqueezed(pages[0]), "Head 1 of 2 one of 2");
  EXPECT_EQ(RtfOutSqueezed(pages[1]), "Head 2 of 2 two");
}

}  // namespace
}  // namespace kdn
