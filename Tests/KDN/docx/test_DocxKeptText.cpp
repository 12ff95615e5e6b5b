// Text-part content the model holds only the text of (smart tags and custom XML marks, symbols,
// the range marks of moves, a row's exceptions to its table's properties, a content control's end
// properties) is kept with its model item and written back in place by a DOCX save, as often as
// the file holds it; an edit that makes it stale writes the model's. The fixture is made by
// Tests/data/docx-census/make_kept_text.py.
#include <gtest/gtest.h>

#include <string>

#include "DocxPackageCheck.h"
#include "DocxTestSupport.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

using namespace kdn;

namespace {

// How often a part holds elements of name AName.
int Count(const std::string &AXml, const std::string &AName) {
  int n = 0;
  const std::string open = "<" + AName;
  for (size_t at = AXml.find(open); at != std::string::npos; at = AXml.find(open, at + 1)) {
    const char next = at + open.size() < AXml.size() ? AXml[at + open.size()] : '\0';
    n += next == ' ' || next == '/' || next == '>';
  }
  return n;
}

constexpr const char *kKinds[] = {"w:smartTag",
                                  "w:smartTagPr",
                                  "w:attr",
                                  "w:customXml",
                                  "w:customXmlPr",
                                  "w:sym",
                                  "w:moveFromRangeStart",
                                  "w:moveFromRangeEnd",
                                  "w:moveToRangeStart",
                                  "w:moveToRangeEnd",
                                  "w:moveFrom",
                                  "w:moveTo",
                                  "w:tblPrEx",
                                  "w:tblCellMar",
                                  "w:sdtEndPr"};

struct TOpened {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Doc{aldtMain, &Errors, nullptr};
  explicit TOpened(TMemoryStream &APackage) {
    APackage.SetPosition(0);
    TKDNReadDOCX(&Doc).LoadFromStream(&APackage);
  }
  std::string Saved(TMemoryStream &AOut) {
    TKDNWriteDOCX(&Doc).SaveToStream(&AOut);
    EXPECT_EQ(test::DocxPackageFaults(AOut), "");
    return test::PartText(AOut, "word/document.xml");
  }
};

TMemoryStream &Fixture() {
  static TMemoryStream fixture;
  if (fixture.Size() == 0) {
    const std::string bytes = test::ReadFileBytes(test::DataFile("docx-census/kept-text.docx").string());
    fixture.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  }
  return fixture;
}

TEST(DocxKeptText, SavesKeepEveryKindInPlace) {
  const std::string original = test::PackageEntry(Fixture(), "word/document.xml");
  TOpened opened(Fixture());
  const std::string text = StringToUTF8(opened.Doc.GetFileText());
  for (const char *words :
       {"Meet in Oslo on 1 March.", "Order widget and a tick", "Moved words.", "Inside the control"})
    EXPECT_NE(text.find(words), std::string::npos) << words;
  TMemoryStream once;
  const std::string first = opened.Saved(once);
  for (const char *kind : kKinds) EXPECT_GE(Count(first, kind), Count(original, kind)) << kind;
  // In place: the tags around their own words, the inner tag in the outer, the properties first.
  for (const char *held :
       {"w:element=\"place\"><w:smartTag ",
        "w:element=\"City\"><w:smartTagPr><w:attr w:name=\"ls\" w:val=\"trans\"/>"
        "</w:smartTagPr><w:r><w:t>Oslo</w:t></w:r></w:smartTag></w:smartTag>",
        "<w:customXmlPr><w:attr w:name=\"sku\" "
        "w:val=\"A-7\"/></w:customXmlPr><w:r><w:t>widget</w:t></w:r></w:customXml>",
        "<w:sym w:font=\"Wingdings\" w:char=\"F0FC\"/>", "<w:moveToRangeEnd w:id=\"10\"/><w:r><w:t>Stays.</w:t>",
        "<w:sdtEndPr><w:rPr><w:b/><w:color w:val=\"C00000\"/></w:rPr></w:sdtEndPr>"})
    EXPECT_NE(first.find(held), std::string::npos) << held << "\n" << first;
  // A save of the save writes the same.
  TOpened again(once);
  TMemoryStream twice;
  const std::string second = again.Saved(twice);
  for (const char *kind : kKinds) EXPECT_EQ(Count(second, kind), Count(first, kind)) << kind;
}

// A symbol whose character the text no longer holds is written as the text; the tags around an
// edited word stay around it.
TEST(DocxKeptText, EditsWriteTheModelsText) {
  TOpened opened(Fixture());
  TKDNLogParas *paras = opened.Doc.Paras();
  int edited = 0;
  for (int i = 0; i < paras->Count(); ++i) {
    auto *para = dynamic_cast<TKDNLogPara *>(paras->GetItems(i));
    for (int j = 0; para && j < para->Count(); ++j) {
      TKDNCharRun *run = para->Items(j);
      if (run->FText == u"\uF0FC" || run->FText == u"Oslo") {
        run->SetText(run->FText == u"Oslo" ? u"Bergen" : u"x");
        ++edited;
      }
    }
  }
  ASSERT_EQ(edited, 2);
  TMemoryStream saved;
  const std::string xml = opened.Saved(saved);
  EXPECT_EQ(Count(xml, "w:sym"), 0);
  EXPECT_NE(xml.find("w:cs=\"Wingdings\"/></w:rPr><w:t>x</w:t></w:r>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("</w:smartTagPr><w:r><w:t>Bergen</w:t></w:r></w:smartTag></w:smartTag>"), std::string::npos)
      << xml;
}

}  // namespace
