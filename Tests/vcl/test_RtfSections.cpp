// Sections through RTF: a portrait page, five landscape pages and a portrait page saved as RTF.
// LibreOffice's PDF of that RTF and our own (read back, exported) have the original's pages, each
// in its section's size, as pdfinfo reports them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "RequireTool.h"
#include "TestSupport.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"
#include "vcl/QuorvelVcl.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

// Every page's size as pdfinfo gives it ("612x792"), first to last.
std::vector<std::string> SectionPageSizes(const fs::path &APdf) {
  const std::string info = test::CommandOutput("pdfinfo -f 1 -l 100 '" + APdf.string() + "' 2>/dev/null");
  std::vector<std::string> sizes;
  std::regex line(R"(Page\s+\d+\s+size:\s+([\d.]+)\s+x\s+([\d.]+)\s+pts)");
  for (std::sregex_iterator i(info.begin(), info.end(), line), e; i != e; ++i)
    sizes.push_back(std::to_string(RoundHalfAway(std::stod((*i)[1].str()))) + "x" +
                    std::to_string(RoundHalfAway(std::stod((*i)[2].str()))));
  return sizes;
}

// A portrait page, five landscape pages (a page break ends four of them), a portrait page.
void BuildSections(TQuorvel &AQ) {
  TKDNLogDocEditor *doc = AQ.Editor();
  TKDNLogParas *paras = doc->Paras();
  TKDNSEP *master = doc->SEP();
  master->FPageWidth = 612;
  master->FPageHeight = 792;
  master->FMargLeft = master->FMargRight = master->FMargTop = master->FMargBottom = 72;
  paras->SetPlainText(u"Portrait first");
  TKDNSEP *first = paras->GetParas(0)->AddSEP(master, nullptr, astNextPage);
  first->FPageWidth = 612;
  first->FPageHeight = 792;
  for (int i = 1; i <= 5; ++i) {
    TKDNLogPara *para = paras->AppendPara(u"Landscape " + IntToStr(i));
    if (i < 5) {
      para->Runs()->AddBreak(acrbtPageBreak);
      continue;
    }
    TKDNSEP *wide = para->AddSEP(master, nullptr, astNextPage);
    wide->FPageWidth = 792;
    wide->FPageHeight = 612;
  }
  paras->AppendPara(u"Portrait last");
  doc->SetDirty(true);
}

const std::vector<std::string> KSectionPages = {"612x792", "792x612", "792x612", "792x612",
                                                "792x612", "792x612", "612x792"};

TEST(RtfSections, PagesOfEachSectionSurviveRtf) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdfinfo"), "poppler-utils");
  const fs::path dir = test::FreshTestFolder("quorvel-rtf-sections");
  const fs::path rtf = dir / "sections.rtf";
  {
    TQuorvel q;
    BuildSections(q);
    q.SaveToFile(UTF8ToString(rtf.string()));
    // The original's own pages.
    q.SaveToFile(UTF8ToString((dir / "original.pdf").string()));
    EXPECT_EQ(SectionPageSizes(dir / "original.pdf"), KSectionPages);
  }
  {
    TQuorvel q;
    q.LoadFromFile(UTF8ToString(rtf.string()));
    q.SaveToFile(UTF8ToString((dir / "ours.pdf").string()));
    EXPECT_EQ(SectionPageSizes(dir / "ours.pdf"), KSectionPages);
  }
  // LibreOffice lays out the written RTF with the same pages.
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const std::string cmd = "cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                          dir.string() +
                          "/lo --headless --norestore --convert-to pdf --outdir lo sections.rtf >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(SectionPageSizes(dir / "lo" / "sections.pdf"), KSectionPages);
  fs::remove_all(dir);
}

// A section that goes on on the same page cannot change the page: one of another size or other top
// and bottom margins starts a page all the same, as LibreOffice lays out the same RTF; one of the
// same page goes on where the section before ends.
TEST(RtfSections, AContinuousSectionOfAnotherPageStartsOne) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdfinfo"), "poppler-utils");
  const fs::path dir = test::FreshTestFolder("quorvel-rtf-continuous");
  struct Case {
    const char *Name;
    const char *Second;  // the second section's own page setup
    size_t Pages;
  };
  const Case cases[] = {
      {"same", "", 1}, {"margins", "\\margtsxn720\\margbsxn720", 2}, {"size", "\\pgwsxn15840\\pghsxn12240", 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path rtf = dir / (std::string(c.Name) + ".rtf");
    std::ofstream(rtf) << (std::string("{\\rtf1\\ansi\\paperw12240\\paperh15840\\margt1440\\margb1440 ") +
                           "\\sectd\\sbkpage\\pard First section\\par\\sect\\sectd\\sbknone" + c.Second +
                           "\\pard Second section\\par}");
    TQuorvel q;
    q.LoadFromFile(UTF8ToString(rtf.string()));
    const fs::path pdf = dir / (std::string(c.Name) + ".pdf");
    q.SaveToFile(UTF8ToString(pdf.string()));
    EXPECT_EQ(SectionPageSizes(pdf).size(), c.Pages);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kdn
