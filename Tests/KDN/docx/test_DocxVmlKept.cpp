// VML drawings and drawing groups keep through a DOCX save what the model does not hold of them
// (shape types with their formulas and paths, Word's shape ids, strokes, fills, wraps, a group's
// coordinates, alternate content with its choice and its fallback): while the objects made of a
// drawing are as read, the drawing goes back with the model's pictures and text boxes' texts; an
// edited one is written from the model. The fixture is made by docx-vml-kept/make_vml_kept.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DocxPackageCheck.h"
#include "LibreOfficePdfs.h"
#include "RequireTool.h"
#include "SavedDocx.h"
#include "TestSupport.h"
#include "TextCount.h"
#include "XmlKinds.h"
#include "docx/KDNReadDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

using namespace kdn;
using namespace kdn::test;

namespace {

const std::string kFixture = "docx-vml-kept/vml-kept.docx";

struct TVmlLoaded {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Doc{aldtMain, &Errors, nullptr};
  TVmlLoaded() { TKDNReadDOCX(&Doc).LoadFromFile(UTF8ToString(DataFile(kFixture).string())); }
  explicit TVmlLoaded(const std::string &ABytes) {
    TMemoryStream stream;
    stream.WriteBuffer(ABytes.data(), static_cast<Int64>(ABytes.size()));
    stream.SetPosition(0);
    TKDNReadDOCX(&Doc).LoadFromStream(&stream);
  }
  TKDNLogPara *Para(int AIndex) { return dynamic_cast<TKDNLogPara *>(Doc.Paras()->GetItems(AIndex)); }
  // The graphics of the paragraph, in the text and floating.
  static std::vector<TKDNGraphicObj *> GraphicsOf(TKDNLogPara *APara) {
    std::vector<TKDNGraphicObj *> all;
    if (!APara) return all;
    for (int r = 0; r < APara->Runs()->Count(); ++r)
      if (TKDNCharRun *run = APara->Runs()->GetItems(r); run->Type_() == acrtGraphic)
        all.push_back(static_cast<TKDNCharRunGraphic *>(run)->Graphic());
    for (int g = 0; APara->Graphics() && g < APara->Graphics()->Count(); ++g) all.push_back(APara->Graphics()->Items(g));
    return all;
  }
  std::vector<TKDNGraphicObj *> Graphics() {
    std::vector<TKDNGraphicObj *> all;
    for (int i = 0; i < Doc.Paras()->Count(); ++i)
      for (TKDNGraphicObj *g : GraphicsOf(Para(i))) all.push_back(g);
    return all;
  }
  // The text box whose first paragraph begins with AText.
  TKDNLogPara *BoxPara(const String &AText) {
    for (TKDNGraphicObj *g : Graphics())
      if (auto *rot = dynamic_cast<TKDNGraphicRotate *>(g); rot && rot->TextBox())
        if (auto *sub = dynamic_cast<TKDNLogDocEditor *>(rot->TextBox()->Owner()))
          if (auto *para = dynamic_cast<TKDNLogPara *>(sub->Paras()->GetItems(0));
              para && para->Runs()->Count() > 0 && para->Runs()->GetItems(0)->Text().starts_with(AText))
            return para;
    return nullptr;
  }
  std::string Save() {
    const std::string bytes = DocxSaveBytes(Doc);
    EXPECT_EQ(DocxPackageFaults(bytes), "");
    return bytes;
  }
};

// The name of the header part of APackage (the save names its parts its own way).
std::string HeaderPart(const std::string &APackage) {
  const std::string rels = PackagePart(APackage, "word/_rels/document.xml.rels");
  const size_t at = rels.find("Target=\"header");
  if (at == std::string::npos) return std::string();
  return "word/" + rels.substr(at + 8, rels.find('"', at + 8) - at - 8);
}

// The document part and the header part of APackage.
std::vector<std::string> DocumentAndHeader(const std::string &APackage) {
  return {PackagePart(APackage, "word/document.xml"), PackagePart(APackage, HeaderPart(APackage))};
}

// Gives the text box whose text begins with AFrom the text ATo.
void Retext(TVmlLoaded &ALoaded, const String &AFrom, const String &ATo) {
  TKDNLogPara *para = ALoaded.BoxPara(AFrom);
  ASSERT_NE(para, nullptr);
  para->Runs()->GetItems(0)->SetText(ATo);
}

}  // namespace

// Every kind of name in the drawings (elements and attributes, the shapes' and the fallbacks'
// alike) is in the save at least as often as in the file, and each text box's text as often.
TEST(DocxVmlKept, WhatTheModelDoesNotHoldGoesBack) {
  TVmlLoaded loaded;
  const std::string original = ReadFileBytes(DataFile(kFixture)), saved = loaded.Save();
  const std::vector<std::string> from = DocumentAndHeader(original), to = DocumentAndHeader(saved);
  for (size_t part = 0; part < from.size(); ++part) {
    SCOPED_TRACE(part == 0 ? "document" : "header");
    ASSERT_FALSE(to[part].empty());
    // (Revision ids and proofing marks are bookkeeping, not the drawings'.)
    const std::string fallen = FallenKinds(XmlKindCounts(from[part], true), XmlKindCounts(to[part], true),
                                           std::regex(".*@w:rsid.*|<w:sdt.*|.*docPart.*|w:id@w:val|<w:id"));
    EXPECT_EQ(fallen, "") << "kinds the save drops:\n" << fallen;
  }
  const std::string document = PackagePart(saved, "word/document.xml");
  for (const auto &[text, n] :
       {std::pair{"Scroll text", 1}, {"Choice box text", 2}, {"Group box text", 1}, {"Drawing group text", 2}}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(CountOf(document, text), n);
  }
  // The picture's id names the picture this save stored.
  const size_t image = document.find("<v:imagedata r:id=\"");
  ASSERT_NE(image, std::string::npos) << document;
  const std::string rid = document.substr(image + 19, document.find('"', image + 19) - image - 19);
  const std::string rels = PackagePart(saved, "word/_rels/document.xml.rels");
  const size_t rel = rels.find("Id=\"" + rid + "\"");
  ASSERT_NE(rel, std::string::npos) << rels;
  EXPECT_NE(rels.substr(rels.rfind('<', rel), rels.find('>', rel) - rels.rfind('<', rel)).find("/image\""),
            std::string::npos)
      << rels;
}

// A save of the save is that save, in the document and in the header.
TEST(DocxVmlKept, SaveOfTheSaveIsTheSave) {
  TVmlLoaded loaded;
  const std::string once = loaded.Save();
  TVmlLoaded again(once);
  const std::string twice = again.Save();
  EXPECT_EQ(DocumentAndHeader(twice), DocumentAndHeader(once));
}

// Edits are saved: a text box's new text goes in the place its drawing kept for it (in the choice
// and in the fallback), and a shape or a group member moved or resized is written from the model,
// without what was read of it.
TEST(DocxVmlKept, EditsComeFromTheModel) {
  struct TCase {
    const char *Name;
    void (*Edit)(TVmlLoaded &);
    std::vector<std::pair<std::string, int>> Present;
    std::vector<std::string> Absent;
  };
  const TCase cases[] = {
      {"scroll text",
       [](TVmlLoaded &ALoaded) { Retext(ALoaded, u"Scroll text", u"Edited scroll"); },
       {{"Edited scroll", 1}, {"<v:f eqn=\"sum width 0 #0\"/>", 1}, {"o:spid=\"_x0000_s1026\"", 1}},
       {"Scroll text"}},
      {"choice box text",
       [](TVmlLoaded &ALoaded) { Retext(ALoaded, u"Choice box text", u"Edited box"); },
       {{"Edited box", 2}, {"o:spid=\"_x0000_s1027\"", 1}, {"<wps:txbx>", 2}},
       {"Choice box text"}},
      {"drawing group text",
       [](TVmlLoaded &ALoaded) { Retext(ALoaded, u"Drawing group text", u"Edited group"); },
       {{"Edited group", 2}, {"<wpg:wgp>", 1}, {"o:spid=\"_x0000_s1031\"", 1}},
       {"Drawing group text"}},
      {"scroll size",
       [](TVmlLoaded &ALoaded) {
         for (TKDNGraphicObj *g : ALoaded.Graphics())
           if (auto *shape = dynamic_cast<TKDNGraphicShape *>(g); shape && shape->FShapeId == u"Horizontal Scroll 1")
             shape->FWidth = 200;
       },
       {{"width:200pt", 1}, {"Scroll text", 1}},
       {"o:spid=\"_x0000_s1026\"", "width:180pt;height:54pt"}},
      {"group member moved",
       [](TVmlLoaded &ALoaded) {
         for (TKDNGraphicObj *g : ALoaded.Graphics())
           if (g->Type_() == agtEllipse && g->FileAnchor()) {
             g->FPosLeft += 36;
             break;
           }
       },
       {{"Group box text", 1}, {"<v:rect", 1}},
       {"<v:group id=\"Group 4\"", "o:spid=\"_x0000_s1029\"", "id=\"Oval 6\""}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TVmlLoaded loaded;
    c.Edit(loaded);
    const std::string saved = PackagePart(loaded.Save(), "word/document.xml");
    for (const auto &[present, n] : c.Present) EXPECT_EQ(CountOf(saved, present), n) << present;
    for (const std::string &absent : c.Absent) EXPECT_EQ(saved.find(absent), std::string::npos) << absent;
  }
}

// Shapes the save writes from the model (copies of a kept shape) take ids no kept shape has.
TEST(DocxVmlKept, ShapeIdsStayUnique) {
  TVmlLoaded loaded;
  TKDNLogPara *last = loaded.Para(loaded.Doc.Paras()->Count() - 1);
  ASSERT_NE(last, nullptr);
  TKDNGraphicObj *oval = nullptr;
  for (TKDNGraphicObj *g : loaded.Graphics())
    if (g->Type_() == agtEllipse && g->FKeptRead) oval = g;
  ASSERT_NE(oval, nullptr);
  for (int i = 0; i < 40; ++i) last->AddGraphic(oval->Clone());
  const std::string saved = PackagePart(loaded.Save(), "word/document.xml");
  std::set<std::string> ids;
  std::string repeated;
  for (const std::string key : {" id=\"", " o:spid=\""})
    for (size_t at = saved.find(key); at != std::string::npos; at = saved.find(key, at + 1)) {
      const size_t from = at + key.size();
      const std::string id = saved.substr(from, saved.find('"', from) - from);
      // (Only VML shapes: a drawing's own ids are numbers of another kind.)
      const size_t tag = saved.rfind('<', at);
      if (saved.compare(tag, 3, "<v:") != 0) continue;
      if (!ids.insert(id).second) repeated += " " + id;
    }
  EXPECT_EQ(repeated, "");
  EXPECT_GE(ids.size(), 40u);
}

// The watermark and its words survive the save, and read again as the watermark they were.
TEST(DocxVmlKept, TheWatermarkSurvives) {
  TVmlLoaded loaded;
  const std::string saved = loaded.Save();
  const std::string header = PackagePart(saved, HeaderPart(saved));
  for (const char *kind : {"string=\"DRAFT\"", "id=\"PowerPlusWaterMarkObject357922611\"", "<v:fill opacity=\".5\"/>",
                           "<v:textpath on=\"t\" fitshape=\"t\"/>", "o:spid=\"_x0000_s2049\""})
    EXPECT_EQ(CountOf(header, kind), 1) << kind << "\n" << header;
  TVmlLoaded again(saved);
  ASSERT_NE(again.Doc.Headers(), nullptr);
  TKDNLogDocEditor *head = again.Doc.Headers()->Default_();
  ASSERT_NE(head, nullptr);
  bool found = false;
  for (int i = 0; i < head->Paras()->Count(); ++i)
    for (TKDNGraphicObj *g : TVmlLoaded::GraphicsOf(dynamic_cast<TKDNLogPara *>(head->Paras()->GetItems(i))))
      if (auto *shape = dynamic_cast<TKDNGraphicShape *>(g); shape && shape->FIsWatermark)
        found = shape->FTextPath == u"DRAFT";
  EXPECT_TRUE(found);
}

// LibreOffice shows the save as it shows the file: each drawing's colour over as many pixels, and
// the same words.
TEST(DocxVmlKept, LibreOfficeShowsTheSaveAsTheFile) {
  KDN_REQUIRE_TOOL(HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(HaveCommand("pdftoppm"), "poppler-utils");
  const std::filesystem::path dir = FreshTestFolder("vml-kept");
  TVmlLoaded loaded;
  LibreOfficePdfs(dir, {{"original.docx", ReadFileBytes(DataFile(kFixture))}, {"saved.docx", loaded.Save()}});
  ExpectColoursPaintedAlike(dir / "saved.pdf", dir / "original.pdf",
                            {{"yellow", 255, 255, 0},
                             {"green", 0, 160, 0},
                             {"red", 255, 0, 0},
                             {"blue", 0, 0, 255},
                             {"magenta", 255, 0, 255},
                             {"cyan", 0, 255, 255}});
  std::string words[2];
  for (int i = 0; i < 2; ++i) {
    std::istringstream text(CommandOutput("pdftotext '" + (dir / (i == 0 ? "original.pdf" : "saved.pdf")).string() + "' -"));
    std::vector<std::string> list;
    for (std::string word; text >> word;) list.push_back(word);
    std::sort(list.begin(), list.end());
    for (const std::string &word : list) words[i] += word + " ";
  }
  EXPECT_EQ(words[1], words[0]);
}
