// A document with the common pieces (formatting, a form field, a table, a first-page header, a
// footer, a footnote, a comment, an inline and a floating picture) saved to a file: the package
// holds every part they need. Tests/data/docx-write/sample-oracles.txt keeps what independent
// readers made of this package.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "DocxTestSupport.h"
#include "TestSupport.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNGraphicTypes.h"
#include "foundation/KDNReadWriteZIP5.h"
#include "foundation/KDNZip5.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/Unicode.h"

using namespace kdn;

namespace {

std::unique_ptr<TKDNLogDocEditor> SampleDocument(TKDNErrorManager &AErrors) {
  auto doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &AErrors, nullptr);
  doc->Paras()->AppendPara(u"First paragraph");
  TKDNLogPara *p = doc->Paras()->AppendPara();
  TKDNCharRun *r = p->Runs()->Add();
  r->SetText(u"Bold ");
  r->AddCHPX()->SetBold(true);
  r = p->Runs()->Add();
  r->SetText(u"not bold");
  r->AddCHPX()->SetBold(false);
  p->AppendFormFieldCheckBox(u"Check1", true);
  TKDNTable *t = doc->Paras()->AddTable(2, 2);
  t->Rows()->Items(1)->Cells(1)->Paras()->Clear();
  doc->Paras()->AppendPara(u"After table");
  doc->Headers()->AddFirst()->Paras()->AppendPara(u"First header");
  doc->Footers()->AddDefault()->Paras()->AppendPara(u"Footer text");
  TKDNLogDocEditor *notes = doc->Footnotes();
  notes->Paras()->Clear();
  TKDNLogPara *np = notes->Paras()->AppendPara();
  np->Runs()->AddFootnote();
  np->Runs()->Add()->SetText(u" note text");
  TKDNFootnoteItem *item = doc->FootnotesList()->Add();
  item->SetFNotePara(np);
  doc->Paras()->AppendPara(u"Has a note")->Runs()->AddFootnoteRef()->SetFootnote(item);
  auto *comment = std::make_unique<TKDNComment>(nullptr).release();
  comment->Text()->Add(u"comment line");
  doc->Paras()->AppendPara(u"commented")->Runs()->AddLinked(nullptr, comment, acrltComment);
  TKDNPicture *pic = test::AddPhoto(*doc);
  TKDNGraphicObj *g = doc->Paras()->AppendPara()->Runs()->AddGraphic(pic)->Graphic();
  g->FWidth = 72;
  g->FHeight = 36;
  TKDNGraphicPicture *fg = doc->Paras()->AppendPara(u"float")->AddPicture(pic, false);
  fg->FWidth = fg->FHeight = 50;
  fg->FWrap = agow_ParaRight;
  doc->Paras()->AppendPara(u"Last paragraph");
  return doc;
}

TEST(DocxWriteSample, SavedFileHoldsEveryPartItsContentNeeds) {
  TKDNErrorManager errors;
  std::unique_ptr<TKDNLogDocEditor> doc = SampleDocument(errors);
  std::filesystem::path path = std::filesystem::path(testing::TempDir()) / "docx_write_sample.docx";
  TKDNWriteDOCX(doc.get()).SaveToFile(UTF8ToString(path.string()));
  std::string bytes = test::ReadFileBytes(path);
  std::filesystem::remove(path);
  TMemoryStream pkg;
  pkg.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  pkg.SetPosition(0);
  auto zip = CreateZipArchiveIntf(true);
  zip->LoadFromStream(&pkg);
  std::string names;
  for (int i = 0; i < zip->Count(); ++i) names += StringToUTF8(zip->Zip()->GetItems(i)->Name()) + " ";
  for (const char *part : {"word/document.xml", "word/styles.xml", "word/numbering.xml", "word/settings.xml",
                           "word/header3.xml", "word/footer2.xml", "word/footnotes.xml", "word/comments.xml",
                           "word/media/image1.png", "word/_rels/document.xml.rels", "[Content_Types].xml"})
    EXPECT_NE(names.find(std::string(part) + " "), std::string::npos) << part << " not in " << names;
  EXPECT_EQ(names.find("endnotes"), std::string::npos) << names;
  std::string document = test::ReadAll(*zip->OpenStream(u"word/document.xml"));
  // One picture file, shown twice; the grid of the two-column table.
  EXPECT_EQ(names.find("image2"), std::string::npos) << names;
  EXPECT_NE(document.find("<w:gridCol"), std::string::npos);
  EXPECT_NE(document.find("<wp:inline"), std::string::npos);
  EXPECT_NE(document.find("<wp:anchor"), std::string::npos);
}

}  // namespace
