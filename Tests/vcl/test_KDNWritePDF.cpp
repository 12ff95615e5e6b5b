// PDF export: one PDF per export, page sizes by section, options, and the failures.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "PDF/KDNPdfEngine.h"
#include "TestSupport.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"
#include "vcl/KDNWritePDF.h"
#include "vcl/QuorvelVcl.h"

namespace kdn {
namespace {

std::string Export(TQuorvel &AQ) {
  TMemoryStream m;
  AQ.SaveToStream(&m, aftPDF);
  return std::string(reinterpret_cast<const char *>(m.Memory()), static_cast<size_t>(m.Size()));
}

// The /MediaBox of every page, in file order.
std::vector<std::string> MediaBoxes(const std::string &APdf) {
  std::vector<std::string> boxes;
  std::regex box(R"(/MediaBox\s*\[\s*0\s+0\s+(\d+)\s+(\d+)\s*\])");
  for (std::sregex_iterator i(APdf.begin(), APdf.end(), box), e; i != e; ++i)
    boxes.push_back((*i)[1].str() + "x" + (*i)[2].str());
  return boxes;
}

// A landscape page is written landscape, not clipped to a portrait box.
TEST(QuorvelPdf, LandscapePagesKeepTheirOrientation) {
  TQuorvel q;
  q.Editor()->SetFileText(u"Landscape page");
  q.Editor()->SEP()->FPageWidth = 792;
  q.Editor()->SEP()->FPageHeight = 612;
  EXPECT_EQ(MediaBoxes(Export(q)), (std::vector<std::string>{"792x612"}));
}

// A second export writes the same pages again, not the first export's pages as well.
TEST(QuorvelPdf, EveryExportIsAPdfOfItsOwn) {
  TQuorvel q;
  q.Editor()->SetFileText(u"One page");
  std::string first = Export(q), second = Export(q);
  EXPECT_EQ(MediaBoxes(first).size(), 1u);
  EXPECT_EQ(MediaBoxes(second).size(), 1u);
  EXPECT_EQ(first.substr(0, 8), "%PDF-1.3");
}

TEST(QuorvelPdf, OptionsAndFailures) {
  TKDNWritePDF none;
  TMemoryStream m;
  EXPECT_EQ(test::ThrownMessage([&] { none.SaveToStream(&m); }), "The PDF writer has no document");
  // An open password needs an owner password; refused when the writer is made.
  EXPECT_NE(test::ThrownMessage([&] { TKDNWritePDF w(false, u"user", String(), {epPrinting}); }), "no exception");

  TQuorvel q;
  q.Editor()->SetFileText(u"Secret");
  TKDNWritePDF enc(false, u"user", u"owner", {epPrinting});
  enc.SetDocument(q.Editor());
  TMemoryStream e;
  enc.SaveToStream(&e);
  std::string bytes(reinterpret_cast<const char *>(e.Memory()), static_cast<size_t>(e.Size()));
  EXPECT_NE(bytes.find("/Encrypt"), std::string::npos);
  // PDF/A and encryption exclude each other; the engine says so.
  EXPECT_NE(test::ThrownMessage([&] { TKDNWritePDF w(true, u"user", u"owner", {}); }), "no exception");
}

}  // namespace
}  // namespace kdn
