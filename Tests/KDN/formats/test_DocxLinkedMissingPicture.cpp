// A page's picture that could not be had, saved as DOCX: a picture linked to its address (an
// outside image relationship), with the link around it that one clicks to follow, rather than an
// empty frame that loses both.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "DocxPackageCheck.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "formats/KDNReadHTML.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNReadWriteZIP5.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

std::string Entry(TMemoryStream &APackage, const std::string &AName) {
  APackage.SetPosition(0);
  auto zip = CreateZipArchiveIntf(true);
  zip->LoadFromStream(&APackage);
  return test::package_check::EntryBytes(*zip, UTF8ToString(AName));
}

// The id of the relationship of ARels of type ending in AType to ATarget, outside the package.
std::string ExternalRel(const std::string &ARels, const std::string &AType, const std::string &ATarget) {
  static const std::regex rel("<Relationship [^>]*>");
  for (auto it = std::sregex_iterator(ARels.begin(), ARels.end(), rel); it != std::sregex_iterator(); ++it) {
    const std::string tag = it->str();
    std::string id, type, target, mode;
    test::package_check::Attribute(tag, "Id", id);
    test::package_check::Attribute(tag, "Type", type);
    test::package_check::Attribute(tag, "Target", target);
    test::package_check::Attribute(tag, "TargetMode", mode);
    if (type.size() >= AType.size() && type.compare(type.size() - AType.size(), AType.size(), AType) == 0 &&
        target == ATarget && mode == "External")
      return id;
  }
  return std::string();
}

TEST(DocxLinkedMissingPicture, KeepsTheAddressAndTheLinkAroundIt) {
  const std::string page =
      "<html><body><p>See <a href=\"http://example.com/shop\"><img src=\"missing.png\" alt=\"Logo\" width=\"40\" "
      "height=\"20\"></a> and <img src=\"img/none.gif\">.</p></body></html>";
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TBytesStream in(TBytes(page.begin(), page.end()));
  TKDNReadHTML(&doc).LoadFromStream(&in, false);
  TMemoryStream saved;
  TKDNWriteDOCX(&doc).SaveToStream(&saved);
  EXPECT_EQ(test::DocxPackageFaults(saved), "");
  const std::string rels = Entry(saved, "word/_rels/document.xml.rels");
  const std::string xml = Entry(saved, "word/document.xml");
  const std::string picture = ExternalRel(rels, "/image", "missing.png");
  const std::string other = ExternalRel(rels, "/image", "img/none.gif");
  const std::string link = ExternalRel(rels, "/hyperlink", "http://example.com/shop");
  ASSERT_FALSE(picture.empty()) << rels;
  ASSERT_FALSE(other.empty()) << rels;
  ASSERT_FALSE(link.empty()) << rels;
  // Each picture linked, not embedded; the first one clicked to follow its link, with its text.
  EXPECT_NE(xml.find("r:link=\"" + picture + "\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("r:link=\"" + other + "\""), std::string::npos) << xml;
  EXPECT_EQ(xml.find("r:embed="), std::string::npos);
  EXPECT_NE(xml.find("<a:hlinkClick xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" r:id=\"" + link),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("descr=\"Logo\""), std::string::npos);
  // Of the size the page gave it.
  EXPECT_NE(xml.find("<wp:extent cx=\"381000\" cy=\"190500\""), std::string::npos) << xml;
}

}  // namespace
}  // namespace kdn
