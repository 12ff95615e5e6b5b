// Text boxes through RTF: shapes holding text (\shptxt) are read into text-box shapes at the
// shape's place, without the text a reader without shapes is shown (\shprslt); text boxes floating
// and in the line are written so that our reader and LibreOffice find them again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "KDNReadRTFTestSupport.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "formats/KDNReadRTF.h"
#include "formats/KDNWriteRTF.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

std::string Num(double AValue) {
  std::ostringstream out;
  out << Round(AValue * 100) / 100.0;
  return out.str();
}

struct TBox {
  std::string Kind;  // "shape", "rect" or "other"
  bool Inline = false;
  TKDNGrObjWrap Wrap = agowInLine;
  double Width = 0, Height = 0, Left = 0, Top = 0;  // points; the place of a floating box
  std::string Dump;                                 // its paragraphs joined by '/'
  std::string Text;                                 // its text as the text export gives it
};

// The text boxes of the document in the order read.
std::vector<TBox> BoxesOf(TKDNLogDocEditor *ADoc) {
  std::vector<TBox> out;
  TKDNLogDocEditors *boxes = ADoc->TextBoxes();
  for (int i = 0; boxes && i < boxes->Count(); ++i) {
    TKDNLogDocEditor *box = boxes->Items(i);
    TKDNGraphicRotate *obj = box->TextBox() ? box->TextBox()->GrObj() : nullptr;
    TBox b;
    b.Dump = test::DumpParas(box->Paras(), "/");
    b.Text = test::U8(box->GetFileText());
    if (obj) {
      b.Kind = dynamic_cast<TKDNGraphicShape *>(obj) ? "shape" : obj->Type_() == agtRectangle ? "rect" : "other";
      b.Inline = obj->FWrap == agowInLine;
      b.Wrap = obj->FWrap;
      b.Width = obj->FWidth, b.Height = obj->FHeight, b.Left = obj->FPosLeft, b.Top = obj->FPosTop;
      // A box the model keeps by its paragraph stands where the file placed it.
      if (const TKDNGrObjFileAnchor *file = obj->FileAnchor()) b.Left = file->PosLeft, b.Top = file->PosTop;
    }
    out.push_back(b);
  }
  return out;
}

// "shape" or "rect", "WxH inline" or "WxH float at X,Y" (points), then its paragraphs; boxes
// joined by " | ".
std::string Boxes(TKDNLogDocEditor *ADoc) {
  std::string out;
  for (const TBox &b : BoxesOf(ADoc)) {
    if (!out.empty()) out += " | ";
    out += b.Kind + " " + Num(b.Width) + "x" + Num(b.Height);
    out += b.Inline ? " inline" : " float at " + Num(b.Left) + "," + Num(b.Top);
    out += ": " + b.Dump;
  }
  return out;
}

std::string Rtf(const std::string &ABody) {
  return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard " + ABody + "\\par}";
}

// A shape of 100 x 30 pt at 10,20 with the properties and text given.
std::string Shape(const std::string &AProps, const std::string &AText, const std::string &AResult = "") {
  return "{\\shp{\\*\\shpinst\\shpleft200\\shptop400\\shpright2200\\shpbottom1000\\shpwr3\\shpbxcolumn\\shpbypara" +
         AProps + AText + "}" + AResult + "}";
}

const std::string TextBoxType = "{\\sp{\\sn shapeType}{\\sv 202}}";
const std::string InLine = "{\\sp{\\sn fPseudoInline}{\\sv 1}}";
const std::string Fallback = "{\\shprslt {\\pard Fallback\\par}}";

struct TReadCase {
  const char *Name;
  std::string Body;
  const char *WantBody;
  const char *WantBoxes;
};

struct RtfTextBoxes : test::RtfFixture {};

TEST_F(RtfTextBoxes, ShapesWithTextAreReadAsTextBoxesInPlace) {
  const std::vector<TReadCase> cases = {
      {"floating, its fallback passed over",
       "Before " + Shape(TextBoxType, "{\\shptxt \\pard Boxed words\\par}", Fallback) + " after.", "Before  after.",
       "shape 100x30 float at 10,20: Boxed words"},
      {"in the line, where it stands",
       "Before " + Shape(TextBoxType + InLine, "{\\shptxt \\pard Boxed words\\par}", Fallback) + " after.",
       "Before <img 100x30> after.", "shape 100x30 inline: Boxed words"},
      {"two paragraphs and a table",
       Shape(
           TextBoxType,
           "{\\shptxt \\pard One\\par \\trowd\\cellx1000\\cellx2000\\pard\\intbl A\\cell B\\cell\\row\\pard Two\\par}"),
       "", "shape 100x30 float at 10,20: One/[A|B]/Two"},
      {"a rectangle holding text", Shape("{\\sp{\\sn shapeType}{\\sv 1}}", "{\\shptxt \\pard Framed\\par}", Fallback),
       "", "rect 100x30 float at 10,20: Framed"},
      {"properties after the text still count",
       Shape("{\\shptxt \\pard Late\\par}{\\sp{\\sn shapeType}{\\sv 202}}", "", Fallback), "",
       "shape 100x30 float at 10,20: Late"},
      {"a shape without text keeps its fallback", "Before " + Shape(TextBoxType, "", Fallback) + " after.",
       "Before Fallback\n after.", ""},
      {"a fallback after a shape without text, after a text box",
       Shape(TextBoxType, "{\\shptxt \\pard First\\par}") + Shape(TextBoxType, "", Fallback), "Fallback\n",
       "shape 100x30 float at 10,20: First"},
      {"a text box in a text box",
       Shape(TextBoxType,
             "{\\shptxt \\pard Outer " + Shape(TextBoxType + InLine, "{\\shptxt \\pard Inner\\par}") + " end\\par}"),
       "", "shape 100x30 float at 10,20: Outer <img 100x30> end | shape 100x30 inline: Inner"},
      {"a second text in one shape is not read",
       Shape(TextBoxType, "{\\shptxt \\pard One\\par}{\\shptxt \\pard Two\\par}"), "",
       "shape 100x30 float at 10,20: One"},
      {"text words outside a shape stay text", "{\\shptxt Loose}", "Loose", ""},
  };
  for (const TReadCase &c : cases) {
    SCOPED_TRACE(c.Name);
    Load(Rtf(c.Body));
    EXPECT_EQ(Body(), c.WantBody);
    EXPECT_EQ(Boxes(Doc.get()), c.WantBoxes);
  }
}

TEST_F(RtfTextBoxes, NestingIsBoundedAndDamageDoesNotCrash) {
  // Text boxes nested twelve deep: four levels are read, the deeper text is dropped.
  std::string nested = "Deepest";
  for (int i = 11; i >= 0; --i)
    nested = "L" + std::to_string(i) + " " + Shape(TextBoxType, "{\\shptxt \\pard " + nested + "\\par}");
  Load(Rtf(nested));
  EXPECT_EQ(Doc->TextBoxes()->Count(), 4);
  EXPECT_EQ(Boxes(Doc.get()).find("Deepest"), std::string::npos);
  EXPECT_EQ(Body(), "L0 ");

  // Input that ends inside the text, or closes the shape early, loads or fails with the reader's
  // error; the document stays whole.
  for (const std::string &damaged :
       {std::string("{\\rtf1\\ansi\\pard A ") +
            "{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt \\pard Cut",
        Rtf("A " + std::string("{\\shp{\\*\\shpinst{\\shptxt \\pard B}}}} C")),
        Rtf("{\\shptxt {\\shp{\\*\\shpinst{\\shptxt \\trowd\\cellx100\\intbl X\\cell}") + "}}}}}"}) {
    SCOPED_TRACE(damaged);
    const std::string error = LoadError(damaged);
    EXPECT_TRUE(error == "no exception" || error.find("Error while reading RTF") != std::string::npos) << error;
    ASSERT_GE(Doc->Paras()->Count(), 1);
    for (int i = 0; Doc->TextBoxes() && i < Doc->TextBoxes()->Count(); ++i)
      EXPECT_GE(Doc->TextBoxes()->Items(i)->Paras()->Count(), 1);
  }
}

fs::path BoxesDir() {
  return test::DataFile("rtf/textboxes");
}

std::unique_ptr<TKDNLogDocEditor> LoadDocx(const fs::path &AFile, TKDNErrorManager *AErrors) {
  auto doc = std::make_unique<TKDNLogDocEditor>(aldtMain, AErrors, nullptr);
  TKDNReadDOCX(doc.get()).LoadFromFile(UTF8ToString(AFile.string()));
  return doc;
}

std::string WriteRtf(TKDNLogDocEditor *ADoc) {
  TMemoryStream rtf;
  TKDNWriteRTF(ADoc).SaveToStream(&rtf);
  return std::string(reinterpret_cast<const char *>(rtf.Memory()), static_cast<size_t>(rtf.Size()));
}

TEST_F(RtfTextBoxes, LibreOfficesTextBoxesAreRead) {
  // LibreOffice writes both boxes of textboxes.docx as floating rectangles holding text (see
  // make_textboxes.py).
  Load(test::ReadFileBytes(BoxesDir() / "libreoffice-textboxes.rtf"));
  // Its sides in whole twips, one less than the points' (2879 for 144 pt).
  EXPECT_EQ(Boxes(Doc.get()),
            "rect 143.95x71.95 float at 36,12: Floating words/Second box line | rect 179.95x35.95 float at 0,-36.05: "
            "Inline words");
  // Each box stands in the result of a SHAPE field, which is kept.
  EXPECT_EQ(Body(), "Before the floating box.<F SHAPE>|</F>\nIn the line: <F SHAPE>|</F> and on.\nAfter the boxes.");
}

TEST_F(RtfTextBoxes, DocxTextBoxesKeepTheirTextSizeAndPlaceThroughRtf) {
  std::vector<fs::path> files = {BoxesDir() / "textboxes.docx"};
  for (const fs::path &f : test::CorpusFiles("docx", {".docx"})) files.push_back(f);
  int withBoxes = 0;
  for (const fs::path &file : files) {
    SCOPED_TRACE(file.filename().string());
    TKDNErrorManager errors;
    std::unique_ptr<TKDNLogDocEditor> original;
    try {
      original = LoadDocx(file, &errors);
    } catch (const std::exception &) {
      continue;  // what the DOCX reader refuses is its own tests' concern
    }
    const std::vector<TBox> want = BoxesOf(original.get());
    if (want.empty()) continue;
    ++withBoxes;
    Load(WriteRtf(original.get()));
    const std::vector<TBox> got = BoxesOf(Doc.get());
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(want[i].Text);
      EXPECT_EQ(got[i].Text, want[i].Text);
      EXPECT_EQ(got[i].Inline, want[i].Inline);
      EXPECT_EQ(got[i].Wrap, want[i].Wrap);
      // Sizes and places go through whole twips.
      EXPECT_NEAR(got[i].Width, want[i].Width, 0.05);
      EXPECT_NEAR(got[i].Height, want[i].Height, 0.05);
      if (!want[i].Inline) {
        EXPECT_NEAR(got[i].Left, want[i].Left, 0.05);
        EXPECT_NEAR(got[i].Top, want[i].Top, 0.05);
      }
    }
  }
  EXPECT_GE(withBoxes, 1);
  EXPECT_EQ(Boxes(LoadDocx(BoxesDir() / "textboxes.docx", &Errors).get()),
            "shape 144x72 float at 36,12: Floating words/Second box line | shape 180x36 inline: Inline words");
}

// A floating box keeps how the text flows by it: beside it on either side, or not at all with the
// box in front of the text or behind it.
TEST_F(RtfTextBoxes, AFloatingBoxsWrapGoesThroughRtf) {
  for (const TKDNGrObjWrap wrap : {agow_ParaLeft, agow_ParaRight, agowBehind, agowInFront}) {
    SCOPED_TRACE(static_cast<int>(wrap));
    Load(Rtf("Text " + Shape(TextBoxType, "{\\shptxt \\pard Boxed\\par}")));
    ASSERT_EQ(BoxesOf(Doc.get()).size(), 1u);
    Doc->TextBoxes()->Items(0)->TextBox()->GrObj()->FWrap = wrap;
    Load(WriteRtf(Doc.get()));
    const std::vector<TBox> got = BoxesOf(Doc.get());
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Wrap, wrap);
    EXPECT_EQ(got[0].Dump, "Boxed");
  }
}

// LibreOffice's text of a PDF it made of AFiles, by file name: the lines pdftotext -raw gives in
// content order, sorted, since overlapping boxes interleave otherwise.
std::map<std::string, std::vector<std::string>> LibreOfficeLines(const fs::path &ADir,
                                                                 const std::vector<std::string> &AFiles) {
  // A profile of the test's own, so that runs side by side do not meet in one.
  std::string cmd = "cd '" + ADir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                    (ADir / "profile").string() + " --headless --norestore --convert-to pdf";
  for (const std::string &f : AFiles) cmd += " '" + f + "'";
  test::CommandOutput(cmd + " >/dev/null 2>&1");
  std::map<std::string, std::vector<std::string>> out;
  for (const std::string &f : AFiles) {
    const fs::path pdf = ADir / fs::path(f).replace_extension(".pdf");
    std::vector<std::string> lines;
    std::istringstream text(test::CommandOutput("pdftotext -raw '" + pdf.string() + "' - 2>/dev/null"));
    for (std::string line; std::getline(text, line);) {
      line.erase(std::remove(line.begin(), line.end(), '\f'), line.end());
      while (!line.empty() && line.back() == ' ') line.pop_back();
      if (!line.empty()) lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    out[f] = lines;
  }
  return out;
}

TEST(RtfTextBoxesLibreOffice, OurRtfShowsWhatTheDocxShows) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  const fs::path dir = test::FreshTestFolder("rtfboxes");
  fs::copy_file(BoxesDir() / "textboxes.docx", dir / "textboxes.docx");
  TKDNErrorManager errors;
  std::unique_ptr<TKDNLogDocEditor> doc = LoadDocx(dir / "textboxes.docx", &errors);
  { std::ofstream(dir / "ours.rtf", std::ios::binary) << WriteRtf(doc.get()); }
  auto lines = LibreOfficeLines(dir, {"textboxes.docx", "ours.rtf"});
  ASSERT_FALSE(lines["textboxes.docx"].empty()) << "LibreOffice made no PDF";
  EXPECT_EQ(lines["ours.rtf"], lines["textboxes.docx"]);
  EXPECT_NE(std::find(lines["ours.rtf"].begin(), lines["ours.rtf"].end(), "Inline words"), lines["ours.rtf"].end());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kdn
