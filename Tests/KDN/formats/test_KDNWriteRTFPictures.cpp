// The RTF writer's pictures and shapes: the kinds RTF names, the kinds it does not, floating
// groups.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "KDNReadRTFTestSupport.h"
#include "RequireTool.h"
#include "RtfWriteSupport.h"
#include "TestSupport.h"
#include "formats/KDNReadHTML.h"
#include "formats/KDNReadRTF.h"
#include "formats/KDNWriteRTF.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"

namespace kdn {
namespace {

using test::Balanced;

// A white pixel as PNG and as GIF.
const std::vector<uint8_t> &Png1x1 = test::WhitePixelPng();
const std::vector<uint8_t> Gif1x1 = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                                     0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00,
                                     0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
// A placeable header (a box of 1000 x 500 units at 1000 per inch) before a metafile of a header
// and the closing record.
const std::vector<uint8_t> Wmf = {0xD7, 0xCD, 0xC6, 0x9A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE8, 0x03,
                                  0xF4, 0x01, 0xE8, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
                                  0x09, 0x00, 0x00, 0x03, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00,
                                  0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00};

std::string Hex(const uint8_t *AData, size_t ASize) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < ASize; ++i) {
    s += digits[AData[i] >> 4];
    s += digits[AData[i] & 15];
  }
  return s;
}

struct RtfWritePictures : ::testing::Test {
  TKDNErrorManager Errors;
  std::unique_ptr<TKDNLogDocEditor> Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);

  TKDNPicture *Picture(const std::vector<uint8_t> &ABytes, const char16_t *AExt) {
    TMemoryStream s;
    s.WriteBuffer(ABytes.data(), static_cast<Int64>(ABytes.size()));
    s.SetPosition(0);
    return Doc->Pictures()->AddPicture(&s, AExt);
  }
  std::string Save() {
    TMemoryStream out;
    TKDNWriteRTF writer(Doc.get());
    writer.SaveToStream(&out);
    std::string s(reinterpret_cast<const char *>(out.Memory()), static_cast<size_t>(out.Size()));
    EXPECT_TRUE(Balanced(s)) << s;
    return s;
  }
};

TEST_F(RtfWritePictures, FloatingPictureIsOneBalancedShapeGroup) {
  TKDNPicture *pic = Picture(Png1x1, u"png");
  ASSERT_NE(pic, nullptr);
  TKDNLogPara *p = Doc->Paras()->AppendPara(u"x");
  TKDNGraphicPicture *g = p->AddPicture(pic, true);
  g->FWrap = agowInFront;
  g->FPosLeft = 10;
  g->FPosTop = 20;
  g->SetWidth(72);
  g->SetHeight(36);
  const std::string rtf = Save();
  const std::string expected = "{\\shp{\\*\\shpinst\\shpleft200\\shptop400\\shpright1640\\shpbottom1120";
  const size_t at = rtf.find(expected);
  ASSERT_NE(at, std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\sp{\\sn shapeType}{\\sv 75}}", at), std::string::npos) << rtf;
  const std::string pict =
      "{\\sp{\\sn pib}{\\sv {\\pict\\picwgoal1440\\pichgoal720\\pngblip"
      "\\picw1\\pich1 " +
      Hex(Png1x1.data(), Png1x1.size()) + "}}}}";
  // In front of the text: no wrap, above it; the wrap is the shape's, not inside its picture.
  EXPECT_NE(rtf.find("\\shpwr3\\shpfblwtxt0", at), std::string::npos) << rtf;
  EXPECT_NE(rtf.find(pict, at), std::string::npos) << rtf;
  // Then what a reader without shape pictures shows, and the shape's group closes.
  const std::string result = "{\\shprslt {\\pict\\picwgoal1440\\pichgoal720\\pngblip\\picw1\\pich1 " +
                             Hex(Png1x1.data(), Png1x1.size()) + "}}}";
  EXPECT_NE(rtf.find(pict + result, at), std::string::npos) << rtf;
}

TEST_F(RtfWritePictures, KindsWithoutKeywordAreKept) {
  struct Case {
    const std::vector<uint8_t> *Bytes;
    const char16_t *Ext;
    std::string Head;  // what the picture group starts with after its goal size
  };
  const std::vector<Case> cases = {
      {&Png1x1, u"png", "\\pngblip\\picw1\\pich1 89504E47"},
      // The placeable header goes; its box gives the size in hundredths of a millimetre.
      {&Wmf, u"wmf", "\\wmetafile8\\picw2540\\pich1270 " + Hex(Wmf.data() + 22, Wmf.size() - 22) + "}"},
      // GIF is converted to PNG.
      {&Gif1x1, u"gif", "\\pngblip\\picw1\\pich1 89504E47"},
  };
  for (const Case &c : cases) {
    Doc->Paras()->Clear();
    TKDNPicture *pic = Picture(*c.Bytes, c.Ext);
    ASSERT_NE(pic, nullptr);
    TKDNLogPara *p = Doc->Paras()->AppendPara(u"");
    TKDNGraphicPicture *g = p->AppendPicture(pic);
    g->FWrap = agowInLine;
    g->SetWidth(10);
    g->SetHeight(5);
    const std::string rtf = Save();
    EXPECT_NE(rtf.find("{{\\pict\\picwgoal200\\pichgoal100" + c.Head), std::string::npos)
        << std::string(c.Ext, c.Ext + 3) << " " << rtf;
  }
}

// A picture of a web page stands in the text between its paragraphs; saved as RTF it stays there,
// for this reader and for LibreOffice (before: a floating shape without a result, shown by none).
TEST(RtfWritePicturesPeer, AWebPagesPictureStaysBetweenItsParagraphs) {
  KDN_REQUIRE_TOOL(test::HaveCommand("python3"), "python3");
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  namespace fs = std::filesystem;
  const fs::path dir = test::FreshTestFolder("quorvel-rtf-webpicture");
  // A red box of 60 x 30 pixels as PNG.
  test::CommandOutput(
      "/usr/bin/python3 -c '\nimport struct, sys, zlib\n"
      "def chunk(t, d): return struct.pack(\">I\", len(d)) + t + d + struct.pack(\">I\", zlib.crc32(t + d))\n"
      "rows = b\"\".join(b\"\\0\" + b\"\\xff\\0\\0\" * 60 for _ in range(30))\n"
      "open(sys.argv[1], \"wb\").write(b\"\\x89PNG\\r\\n\\x1a\\n\" + chunk(b\"IHDR\", struct.pack(\">IIBBBBB\", 60, "
      "30, 8, 2, 0, 0, 0))"
      " + chunk(b\"IDAT\", zlib.compress(rows)) + chunk(b\"IEND\", b\"\"))' '" +
      (dir / "red.png").string() + "'");
  ASSERT_TRUE(fs::exists(dir / "red.png"));
  std::ofstream(dir / "page.html")
      << "<html><body><p>Before.</p><p><img src=\"red.png\"></p><p>After: this line must be below the red "
         "box.</p></body></html>";
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadHTML(&doc).LoadFromFile(String((dir / "page.html").u16string()));
  TMemoryStream out;
  TKDNWriteRTF(&doc).SaveToStream(&out);
  const std::string rtf(reinterpret_cast<const char *>(out.Memory()), static_cast<size_t>(out.Size()));
  EXPECT_TRUE(test::Balanced(rtf));
  std::ofstream(dir / "ours.rtf", std::ios::binary) << rtf;

  TKDNLogDocEditor back(aldtMain, &errors, nullptr);
  out.SetPosition(0);
  TKDNReadRTF(&back).LoadFromStream(&out, false);
  const std::string page = test::DumpParas(doc.Paras());
  ASSERT_EQ(page.find("Before.\n<img "), 0u) << page;
  EXPECT_EQ(test::DumpParas(back.Paras()), page);

  test::CommandOutput("cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() + " --headless --convert-to html ours.rtf >/dev/null 2>&1");
  const std::string html = test::ReadFileBytes(dir / "ours.html");
  const size_t before = html.find("Before."), img = html.find("<img"), after = html.find("After:");
  ASSERT_NE(before, std::string::npos) << html;
  ASSERT_NE(after, std::string::npos) << html;
  EXPECT_NE(img, std::string::npos) << html;
  EXPECT_LT(before, img);
  EXPECT_LT(img, after);

  // A floating picture is shown once, by this reader and by LibreOffice (before: by neither).
  TKDNLogDocEditor floating(aldtMain, &errors, nullptr);
  TKDNLogPara *p = floating.Paras()->AppendPara(u"Beside the picture.");
  TKDNPicture *red = nullptr;
  {
    TMemoryStream s;
    const std::string bytes = test::ReadFileBytes(dir / "red.png");
    s.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
    s.SetPosition(0);
    red = floating.Pictures()->AddPicture(&s, u"png");
  }
  ASSERT_NE(red, nullptr);
  p->AddPicture(red, true)->FWrap = agowInFront;
  TMemoryStream saved;
  TKDNWriteRTF(&floating).SaveToStream(&saved);
  std::ofstream(dir / "float.rtf", std::ios::binary)
      .write(reinterpret_cast<const char *>(saved.Memory()), static_cast<std::streamsize>(saved.Size()));
  TKDNLogDocEditor read(aldtMain, &errors, nullptr);
  saved.SetPosition(0);
  TKDNReadRTF(&read).LoadFromStream(&saved, false);
  int pictures = 0;
  for (int i = 0; i < read.Paras()->Count(); ++i)
    if (auto *para = dynamic_cast<TKDNLogPara *>(read.Paras()->GetItems(i))) {
      for (int r = 0; r < para->Runs()->Count(); ++r) pictures += para->Runs()->GetItems(r)->Type_() == acrtGraphic;
      if (para->Graphics()) pictures += para->Graphics()->Count();
    }
  EXPECT_EQ(pictures, 1) << test::DumpParas(read.Paras());
  test::CommandOutput("cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() + " --headless --convert-to html float.rtf >/dev/null 2>&1");
  const std::string shown = test::ReadFileBytes(dir / "float.html");
  EXPECT_EQ(test::CountOf(shown, "<img"), 1) << shown;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kdn
