// WordArt and watermarks of a Word 97-2003 file (shapes that draw text along a path, their text a
// property of the shape) are read with their text, a watermark as one, and come through a DOCX
// save where LibreOffice reads them from the .doc. The files are LibreOffice's of small DOCX
// documents, the expected shapes LibreOffice's reading (Tests/data/doc/art/make_art.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "DocRead.h"
#include "SavedDocx.h"
#include "TestSupport.h"
#include "doc/KDNReadDOC.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

using namespace kdn;

namespace {

// The shapes of a saved package that draw text along a path, listed as the script lists
// LibreOffice's: the body's first, then the headers' in the order of their texts.
std::string ArtListing(const std::string &AZip) {
  std::map<std::string, std::string> parts = test::PackageParts(AZip);
  const std::regex shape("<v:shape [^>]*>[\\s\\S]*?</v:shape>"), text("<v:textpath [^>]*string=\"([^\"]*)\"");
  std::vector<std::string> lines;
  auto list = [&](const std::string &AXml, const std::string &AWhere) {
    for (std::sregex_iterator s(AXml.begin(), AXml.end(), shape), end; s != end; ++s) {
      const std::string xml = s->str();
      std::smatch t;
      if (std::regex_search(xml, t, text))
        lines.push_back(AWhere + (xml.find("WaterMark") != std::string::npos ? " watermark: " : " art: ") + t[1].str() +
                        "\n");
    }
  };
  list(parts["word/document.xml"], "body");
  const size_t body = lines.size();
  for (const auto &[name, xml] : parts)
    if (std::regex_match(name, std::regex("word/header[^/]*\\.xml"))) list(xml, "header");
  std::sort(lines.begin() + static_cast<std::ptrdiff_t>(body), lines.end());
  std::string out;
  for (const std::string &line : lines) out += line;
  return out;
}

// Each shape of a story that draws text along a path, beside its paragraphs or in their lines,
// paragraph by paragraph: those beside it, then those in its lines.
void ForEachArt(TKDNLogParas *AParas, const std::function<void(TKDNGraphicShape *)> &AVisit) {
  auto visit = [&](TKDNGraphicObj *AGraphic) {
    if (auto *s = dynamic_cast<TKDNGraphicShape *>(AGraphic); s && !s->FTextPath.empty()) AVisit(s);
  };
  for (int i = 0; AParas && i < AParas->Count(); ++i) {
    auto *para = dynamic_cast<TKDNLogPara *>(AParas->Items(i));
    if (!para) continue;
    for (int g = 0; para->Graphics() && g < para->Graphics()->Count(); ++g) visit(para->Graphics()->Items(g));
    for (int r = 0; r < para->Runs()->Count(); ++r)
      if (auto *run = dynamic_cast<TKDNCharRunGraphic *>(para->Runs()->GetItems(r))) visit(run->FGraphic.get());
  }
}

// The shapes of a story that draw text along a path: "watermark TEXT" or "art TEXT".
std::string ModelListing(TKDNLogParas *AParas) {
  std::string out;
  ForEachArt(AParas, [&](TKDNGraphicShape *s) {
    out += std::string(s->FIsWatermark ? "watermark " : "art ") + StringToUTF8(s->FTextPath) + "\n";
  });
  return out;
}

}  // namespace

// Before, the shapes were not read at all: the watermarks' headers and the body held no shape, and
// a DOCX save lost the texts; the second section's own header was saved as its text only.
TEST(ReadDOCArt, WordArtAndWatermarkTextsComeThroughADocxSave) {
  for (const char *name : {"one", "two"}) {
    SCOPED_TRACE(name);
    const test::TDocRead read(test::DataFile(std::string("doc/art/") + name + ".doc"));
    EXPECT_EQ(ArtListing(test::DocxSaveBytes(*read.Doc)),
              test::ReadFileBytes(test::DataFile(std::string("doc/art/") + name + ".art.txt")));
  }
}

// The first section's watermark stands in the document's header, the WordArt in the paragraph that
// anchors it, and neither leaves a character of its anchor in the text.
TEST(ReadDOCArt, ShapesStandInTheirStories) {
  const struct {
    const char *Name, *Watermark, *Art;
  } cases[] = {{"one", "DRAFT", "ARTWORDS"}, {"two", "CONFIDENTIAL", "Second art"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const test::TDocRead read(test::DataFile(std::string("doc/art/") + c.Name + ".doc"));
    TKDNLogDocEditor &doc = *read.Doc;
    ASSERT_NE(doc.Headers()->Default_(), nullptr);
    EXPECT_EQ(ModelListing(doc.Headers()->Default_()->Paras()), std::string("watermark ") + c.Watermark + "\n");
    EXPECT_EQ(ModelListing(doc.Paras()), std::string("art ") + c.Art + "\n");
    std::string text;
    for (int i = 0; i < doc.Paras()->Count(); ++i)
      if (auto *para = dynamic_cast<TKDNLogPara *>(doc.Paras()->Items(i)))
        text += StringToUTF8(para->GetPlainText()) + "|";
    EXPECT_EQ(text, "Body words before|Art holder|Body words after|Second section words|");
  }
}

namespace {

// The shapes of a story that draw text along a path, "TEXT: opacity O" each (how opaque the fill).
std::vector<std::string> ModelFills(TKDNLogParas *AParas) {
  std::vector<std::string> out;
  ForEachArt(AParas, [&](TKDNGraphicShape *s) {
    char opacity[32];
    std::snprintf(opacity, sizeof opacity, "%g", s->FFillAlpha);
    out.push_back(StringToUTF8(s->FTextPath) + ": opacity " + opacity);
  });
  return out;
}

}  // namespace

// A watermark's fill is half see-through, as the file says and LibreOffice reads it; WordArt's is
// solid (Tests/data/doc/art/make_art.py lists LibreOffice's reading). Before, every fill was solid,
// and the watermark was painted opaque over the page's text.
TEST(ReadDOCArt, FillsAreAsOpaqueAsTheFileSays) {
  for (const char *name : {"one", "two"}) {
    SCOPED_TRACE(name);
    const test::TDocRead read(test::DataFile(std::string("doc/art/") + name + ".doc"));
    TKDNLogDocEditor &doc = *read.Doc;
    std::vector<std::string> lines = ModelFills(doc.Paras()), headers;
    // The headers: the document's, and those of sections of their own.
    auto add = [&](TKDNLogParas *AParas) {
      for (const std::string &line : ModelFills(AParas)) headers.push_back(line);
    };
    if (doc.Headers()->Default_()) add(doc.Headers()->Default_()->Paras());
    std::vector<TKDNSEP *> seps;
    for (int i = 0; i < doc.Paras()->Count(); ++i)
      if (auto *para = dynamic_cast<TKDNLogPara *>(doc.Paras()->Items(i)); para && para->SEP()) seps.push_back(para->SEP());
    seps.push_back(doc.SEP());
    for (TKDNSEP *sep : seps)
      for (const TKDNSEPHdrFtr &ref : sep->FHdrFtrs)
        if (ref.Header && ref.Story) add(static_cast<TKDNLogDocEditor *>(ref.Story.get())->Paras());
    std::sort(headers.begin(), headers.end());
    lines.insert(lines.end(), headers.begin(), headers.end());
    std::string listing;
    for (const std::string &line : lines) listing += line + "\n";
    EXPECT_EQ(listing, test::ReadFileBytes(test::DataFile(std::string("doc/art/") + name + ".fill.txt")));
  }
}
