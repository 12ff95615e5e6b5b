// Even pages' own headers and footers of sections: the fixtures of Tests/data/even-pages (made by its
// make_fixtures.py, with what LibreOffice's PDF of each shows at the top and bottom of every page),
// laid out on the raster device with the metric-compatible fonts, read as they are and as our DOCX
// save of them gives them back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "doc/KDNReadDOC.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "formats/KDNReadRTF.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNGDIWin.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNPaginateDoc.h"
#include "layout/KDNPaintDoc.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

// Per page: "HEAD | FOOT", the words LibreOffice's PDF shows above the top and below the bottom
// margin.
std::vector<std::string> ReferenceStories(const std::string &AName) {
  std::vector<std::string> pages;
  std::ifstream in(test::DataFile("even-pages/" + AName));
  for (std::string line; std::getline(in, line);) {
    const size_t blank = line.find(' ');
    if (blank != std::string::npos) pages.push_back(line.substr(blank + 1));
  }
  return pages;
}

std::string Words(TKDNLogDocEditor *ASub) {
  if (!ASub) return std::string();
  std::istringstream in(StringToUTF8(ASub->Paras()->GetPlainText()));
  std::string out;
  for (std::string w; in >> w;) out += (out.empty() ? "" : " ") + w;
  return out;
}

// Before: a single section's even pages showed its default footer (header) where it names an
// even-page header (footer) only, as if the file did not ask for even pages' own (\\facingp).
// Before that: a section's own even-page header or footer was shown only where the document's own set
// (the first section's, in an RTF file) had one of that kind, so the second section's even pages
// showed its default header, and every even page the first section's footer.
TEST(EvenPageStories, SectionsOwnEvenPageStoriesShowAsLibreOfficeShowsThem) {
  // The RTF files, and LibreOffice's Word 97-2003 files of them (where a set without an even-page
  // story once showed its default one on even pages).
  for (const std::string extension : {"rtf", "doc"})
    for (const bool resaved : {false, true})
      for (const auto &[name, least] : {std::pair<std::string, size_t>{"second_even", 6},
                                        {"third_goes_on", 6},
                                        {"even_header_only", 3},
                                        {"even_footer_only", 3}}) {
        SCOPED_TRACE(name + "." + extension + (resaved ? ", saved as DOCX" : ""));
        const std::vector<std::string> ref = ReferenceStories(name + "-" + extension + ".stories");
        ASSERT_GE(ref.size(), least);
        const String file = UTF8ToString(test::DataFile("even-pages/" + name + "." + extension).string());
        auto read = [&](TKDNLogDocEditor *ADoc) {
          if (extension == "doc")
            TKDNReadDOC(ADoc).LoadFromFile(file);
          else
            TKDNReadRTF(ADoc).LoadFromFile(file);
        };
        TKDNErrorManager errors;
        TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
        if (resaved) {
          TKDNErrorManager readErrors;
          TKDNLogDocEditor first(aldtMain, &readErrors, nullptr);
          read(&first);
          TMemoryStream saved;
          TKDNWriteDOCX(&first).SaveToStream(&saved);
          saved.SetPosition(0);
          TKDNReadDOCX(&doc).LoadFromStream(&saved);
        } else {
          read(&doc);
        }
        TKDNGDIWin gdi;
        gdi.SetSize(10, 10);
        const Integer pages = KDNPaginateForPaint(&doc, &gdi);
        ASSERT_EQ(pages, static_cast<Integer>(ref.size()));
        for (Integer p = 0; p < pages; ++p)
          EXPECT_EQ(Words(KDNPageHeaderFooter(&doc, p, false)) + " | " + Words(KDNPageHeaderFooter(&doc, p, true)),
                    ref[static_cast<size_t>(p)])
              << "page " << p + 1;
      }
}

}  // namespace
}  // namespace kdn
