// Pictures and text boxes the model draws keep through a DOCX save what it does not hold of their
// drawings (a crop, a description, locks, extensions, Word's ids, a text box's DrawingML shape):
// while the object is as read its drawing goes back with the model's picture and text; an edited
// object is written from the model. The fixture is made by docx-drawings-kept/make_drawings_kept.py.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DocxLoaded.h"
#include "DocxPackageCheck.h"
#include "LibreOfficePdfs.h"
#include "RequireTool.h"
#include "SavedDocx.h"
#include "TestSupport.h"
#include "TextCount.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"

using namespace kdn;
using namespace kdn::test;

namespace {

const std::string kFixture = "docx-drawings-kept/drawings-kept.docx";

struct TLoaded : TDocxLoaded {
  TLoaded() : TDocxLoaded(DataFile(kFixture)) {}
  // The graphics of the document, in the text and floating, paragraph by paragraph.
  std::vector<TKDNGraphicObj *> Graphics() {
    std::vector<TKDNGraphicObj *> all;
    for (int i = 0; i < Doc.Paras()->Count(); ++i) {
      auto *para = dynamic_cast<TKDNLogPara *>(Doc.Paras()->GetItems(i));
      if (!para) continue;
      for (int r = 0; r < para->Runs()->Count(); ++r)
        if (TKDNCharRun *run = para->Runs()->GetItems(r); run->Type_() == acrtGraphic)
          all.push_back(static_cast<TKDNCharRunGraphic *>(run)->Graphic());
      for (int g = 0; para->Graphics() && g < para->Graphics()->Count(); ++g) all.push_back(para->Graphics()->Items(g));
    }
    return all;
  }
  std::string Save() {
    const std::string bytes = DocxSaveBytes(Doc);
    EXPECT_EQ(DocxPackageFaults(bytes), "");
    return bytes;
  }
};

// AXml without the content of its fallbacks: alternate content is written as the choice read, its
// fallback made again by the writer.
std::string WithoutFallbacks(std::string AXml) {
  for (size_t at; (at = AXml.find("<mc:Fallback>")) != std::string::npos;) {
    const size_t end = AXml.find("</mc:Fallback>", at);
    if (end == std::string::npos) break;
    AXml.erase(at, end + 14 - at);
  }
  return AXml;
}

std::string OriginalDocument() {
  return PackagePart(ReadFileBytes(DataFile(kFixture)), "word/document.xml");
}

}  // namespace

// Every kind of what the drawings hold beside the model's values is in the save as often as in the
// file; the text box stays a DrawingML text box.
TEST(DocxDrawingsKept, WhatTheModelDoesNotHoldGoesBack) {
  TLoaded loaded;
  const std::string original = WithoutFallbacks(OriginalDocument());
  const std::string saved = WithoutFallbacks(PackagePart(loaded.Save(), "word/document.xml"));
  for (const char *kind : {"<mc:AlternateContent",
                           "<mc:Choice Requires=\"wps\">",
                           "<a:srcRect l=\"50000\"",
                           "descr=\"Blue half of a flag\"",
                           "descr=\"A flag\"",
                           "wp14:anchorId=\"1C2D3E4F\"",
                           "wp14:editId=\"6F7A8B9C\"",
                           "wp14:anchorId=\"3D4E5F60\"",
                           "<wp:cNvGraphicFramePr",
                           "<a:graphicFrameLocks",
                           "noChangeArrowheads=\"1\"",
                           "<a:extLst>",
                           "<a14:useLocalDpi",
                           "bwMode=\"auto\"",
                           "<a:noFill/>",
                           "<wp14:sizeRelH",
                           "<wp14:sizeRelV",
                           "<wps:wsp>",
                           "<wps:cNvSpPr txBox=\"1\"",
                           "<wps:txbx>",
                           "<a:miter lim=\"800000\"",
                           "<wps:bodyPr rot=\"0\"",
                           "<a:noAutofit/>",
                           "<wp:align>center</wp:align>"}) {
    SCOPED_TRACE(kind);
    EXPECT_GT(CountOf(original, kind), 0);
    EXPECT_EQ(CountOf(saved, kind), CountOf(original, kind));
  }
  // The text once beside fallbacks, in the DrawingML text box.
  EXPECT_EQ(CountOf(saved, "Caption of the box"), 1);
  const size_t box = saved.find("<wps:txbx>");
  ASSERT_NE(box, std::string::npos);
  EXPECT_NE(saved.find("Caption of the box", box), std::string::npos);
}

// A picture inside a link keeps the link as the model holds it: its drawing as read names it.
TEST(DocxDrawingsKept, APictureInALinkNamesTheLink) {
  TLoaded loaded;
  const std::string bytes = loaded.Save();
  const std::string saved = PackagePart(bytes, "word/document.xml");
  const size_t at = saved.find("wp14:anchorId=\"4E5F6071\"");
  ASSERT_NE(at, std::string::npos) << saved;
  const std::string drawing = saved.substr(at, saved.find("</w:drawing>", at) - at);
  const size_t click = drawing.find("<a:hlinkClick");
  ASSERT_NE(click, std::string::npos) << drawing;
  const size_t id = drawing.find("r:id=\"", click);
  ASSERT_NE(id, std::string::npos) << drawing;
  const std::string rid = drawing.substr(id + 6, drawing.find('"', id + 6) - id - 6);
  const std::string rels = PackagePart(bytes, "word/_rels/document.xml.rels");
  const size_t rel = rels.find("Id=\"" + rid + "\"");
  ASSERT_NE(rel, std::string::npos) << rels;
  const size_t start = rels.rfind('<', rel), end = rels.find('>', rel);
  EXPECT_NE(rels.substr(start, end - start).find("Target=\"https://example.com/flag\""), std::string::npos) << rels;
}

// A save of the save is that save.
TEST(DocxDrawingsKept, SaveOfTheSaveIsTheSave) {
  TLoaded loaded;
  const std::string once = PackagePart(loaded.Save(), "word/document.xml");
  const std::string bytes = loaded.Save();
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  TDocxLoaded again(stream);
  const std::string twice = PackagePart(DocxSaveBytes(again.Doc), "word/document.xml");
  EXPECT_EQ(twice, once);
}

// Edits are saved: the text box's new text is in its DrawingML text box (the old is gone), and a
// picture given another crop or size is written from the model, without the crop or size read.
TEST(DocxDrawingsKept, EditsComeFromTheModel) {
  struct TCase {
    const char *Name;
    void (*Edit)(TLoaded &);
    std::vector<std::string> Present, Absent;
  };
  const TCase cases[] = {
      {"box text",
       [](TLoaded &ALoaded) {
         for (TKDNGraphicObj *g : ALoaded.Graphics())
           if (auto *rot = dynamic_cast<TKDNGraphicRotate *>(g); rot && rot->TextBox()) {
             auto *sub = dynamic_cast<TKDNLogDocEditor *>(rot->TextBox()->Owner());
             ASSERT_NE(sub, nullptr);
             auto *para = dynamic_cast<TKDNLogPara *>(sub->Paras()->GetItems(0));
             ASSERT_NE(para, nullptr);
             para->Runs()->GetItems(0)->SetText(u"Edited caption");
           }
       },
       {"Edited caption", "<wps:txbx>", "<a:miter lim=\"800000\""},
       {"Caption of the box"}},
      {"crop",
       [](TLoaded &ALoaded) {
         for (TKDNGraphicObj *g : ALoaded.Graphics())
           if (auto *pict = dynamic_cast<TKDNGraphicPicture *>(g); pict && pict->HasCrop()) pict->FCropLeft = 0.25;
       },
       {"<a:srcRect l=\"25000\"", "wp14:anchorId=\"2B3C4D5E\""},
       {"<a:srcRect l=\"50000\"", "wp14:anchorId=\"1C2D3E4F\""}},
      {"size",
       [](TLoaded &ALoaded) {
         for (TKDNGraphicObj *g : ALoaded.Graphics())
           if (g->Type_() == agtPicture && g->FWidth > 90) g->FWidth = 120;
       },
       {"cx=\"" + std::to_string(120 * 12700) + "\""},
       {"cx=\"" + std::to_string(96 * 12700) + "\""}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TLoaded loaded;
    c.Edit(loaded);
    const std::string saved = PackagePart(loaded.Save(), "word/document.xml");
    for (const std::string &present : c.Present) EXPECT_NE(saved.find(present), std::string::npos) << present;
    for (const std::string &absent : c.Absent) EXPECT_EQ(saved.find(absent), std::string::npos) << absent;
  }
}

// LibreOffice shows the save as it shows the file: the cropped picture blue only, the text box's
// text, on a page of the same picture.
TEST(DocxDrawingsKept, LibreOfficeShowsTheSaveAsTheFile) {
  KDN_REQUIRE_TOOL(HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(HaveCommand("pdftoppm"), "poppler-utils");
  const std::filesystem::path dir = FreshTestFolder("drawings-kept");
  TLoaded loaded;
  LibreOfficePdfs(dir, {{"original.docx", ReadFileBytes(DataFile(kFixture))}, {"saved.docx", loaded.Save()}});
  // Red only where the uncropped picture shows its left half.
  ExpectColoursPaintedAlike(dir / "saved.pdf", dir / "original.pdf", {{"red", 255, 0, 0}, {"blue", 0, 0, 255}}, 1);
}
