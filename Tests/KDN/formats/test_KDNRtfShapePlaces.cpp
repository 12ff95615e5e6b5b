// A floating RTF text box keeps the wrap and the place its file gave (\shpwr, \shpwrk, \shpleft,
// \shptop, what they count from across and down): read into the model, written to DOCX as a VML
// shape, and written to RTF and read back. The boxes and what each must say are made by
// Tests/data/rtf/shapeplaces/make_shapeplaces.py.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "KDNReadRTFTestSupport.h"
#include "TestSupport.h"
#include "ZipPartsForTests.h"
#include "docx/KDNWriteDOCX.h"
#include "formats/KDNReadRTF.h"
#include "formats/KDNWriteRTF.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNGraphics.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"

namespace kdn {
namespace {

// A box as the script says a DOCX save writes it.
struct TPlace {
  std::string Text, Wrap, Side, Left, Top, Across, Down;
};

std::vector<TPlace> Expected() {
  std::vector<TPlace> out;
  std::istringstream in(test::ReadFileBytes(test::DataFile("rtf/shapeplaces/shape-places.txt")));
  for (TPlace p; in >> p.Text >> p.Wrap >> p.Side >> p.Left >> p.Top >> p.Across >> p.Down;) out.push_back(p);
  return out;
}

std::string Points(double AValue) {
  std::ostringstream out;
  out << Round(AValue * 100) / 100.0;
  return out.str();
}

// The place of the box holding AText as the model keeps it, in the words of a DOCX save.
std::string ModelPlace(TKDNLogDocEditor *ADoc, const std::string &AText) {
  static const char *const wraps[] = {"square", "tight", "through", "topAndBottom"};
  static const char *const sides[] = {"-", "left", "right", "largest"};
  static const char *const across[] = {"margin", "page", "text", "char"};
  static const char *const down[] = {"margin", "page", "text", "line"};
  for (int i = 0; ADoc->TextBoxes() && i < ADoc->TextBoxes()->Count(); ++i) {
    TKDNLogDocEditor *box = ADoc->TextBoxes()->Items(i);
    if (test::DumpParas(box->Paras(), "/") != AText) continue;
    const TKDNGraphicRotate *obj = box->TextBox() ? box->TextBox()->GrObj() : nullptr;
    const TKDNGrObjFileAnchor *file = obj ? obj->FileAnchor() : nullptr;
    if (!file) return "no place of the file";
    return std::string(wraps[std::min<int>(file->Wrap, 3)]) + " " +
           (file->Wrap == agofwTopAndBottom ? "-" : sides[std::min<int>(file->WrapText, 3)]) + " " +
           Points(file->PosLeft) + " " + Points(file->PosTop) + " " + across[std::min<int>(file->HorizPosRel, 3)] +
           " " + down[std::min<int>(file->VertPosRel, 3)];
  }
  return "no box";
}

// The place of the VML shape holding AText in the DOCX body.
std::string DocxPlace(const std::string &ADocument, const std::string &AText) {
  const size_t text = ADocument.find(">" + AText + "<");
  const size_t at = ADocument.rfind("<v:shape ", text);
  if (text == std::string::npos || at == std::string::npos) return "no shape";
  const std::string shape = ADocument.substr(at, ADocument.find("</v:shape>", at) - at);
  auto find = [&](const std::string &ARe) {
    std::smatch m;
    return std::regex_search(shape, m, std::regex(ARe)) ? m[1].str() : std::string("-");
  };
  return find("<w10:wrap [^>]*type=\"([^\"]*)\"") + " " + find("<w10:wrap [^>]*side=\"([^\"]*)\"") + " " +
         find("margin-left:(-?[0-9.]+)pt") + " " + find("margin-top:(-?[0-9.]+)pt") + " " +
         find("mso-position-horizontal-relative:([a-z-]+)") + " " + find("mso-position-vertical-relative:([a-z-]+)");
}

struct RtfShapePlaces : test::RtfFixture {};

TEST_F(RtfShapePlaces, ATextBoxKeepsItsWrapAndPlaceThroughDocxAndRtf) {
  const std::vector<TPlace> want = Expected();
  ASSERT_EQ(want.size(), 6u);
  Load(test::ReadFileBytes(test::DataFile("rtf/shapeplaces/shape-places.rtf")));
  // What a DOCX save writes of the reading.
  TMemoryStream docx;
  TKDNWriteDOCX(Doc.get()).SaveToStream(&docx);
  const std::string zip(reinterpret_cast<const char *>(docx.Memory()), static_cast<size_t>(docx.Size()));
  std::string document;
  for (const test::TZipPart &part : test::ReadZipParts(zip, test::IsXmlPartName))
    if (part.name == "word/document.xml") document = part.data;
  ASSERT_FALSE(document.empty());
  // What our RTF of the reading reads back as.
  TMemoryStream rtf;
  TKDNWriteRTF(Doc.get()).SaveToStream(&rtf);
  rtf.SetPosition(0);
  TKDNLogDocEditor again(aldtMain, &Errors, nullptr);
  TKDNReadRTF(&again).LoadFromStream(&rtf, false);
  for (const TPlace &p : want) {
    SCOPED_TRACE(p.Text);
    const std::string place = p.Wrap + " " + p.Side + " " + p.Left + " " + p.Top + " " + p.Across + " " + p.Down;
    EXPECT_EQ(ModelPlace(Doc.get(), p.Text), place);
    EXPECT_EQ(DocxPlace(document, p.Text), place);
    EXPECT_EQ(ModelPlace(&again, p.Text), place);
  }
}

}  // namespace
}  // namespace kdn
