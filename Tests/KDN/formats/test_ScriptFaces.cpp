// The faces a run names for each script: the Latin, the East-Asian and the complex-script one are
// each kept through DOCX and RTF saves (before: the East-Asian and complex-script faces became the
// Latin one on every save), and text is drawn in the face its script names where that face is
// installed (right-to-left text, its digits and spaces too, in the complex-script face).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../docx/DocxReadFixture.h"
#include "formats/KDNReadRTF.h"
#include "formats/KDNWriteRTF.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"

using namespace kdn;
using namespace kdn::test;

namespace {

struct TFaceCase {
  const char *RPr;   // the run's properties
  const char *Text;  // its text
  const char *EastAsia, *Cs;  // the faces it names for those scripts
  const char *Drawn;          // the face its text is drawn in
};

// Times New Roman and Arial stand for installed families; WenQuanYi Zen Hei is installed by the
// project's setup; MS Mincho and David are not installed here.
const TFaceCase kCases[] = {
    // Right-to-left: the whole run, digits and spaces too, in the complex-script face.
    {"<w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" w:eastAsia=\"MS Mincho\" "
     "w:cs=\"Arial\"/><w:rtl/>",
     "123 456", "MS Mincho", "Arial", "Arial"},
    {"<w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" w:eastAsia=\"MS Mincho\" w:cs=\"Arial\"/>",
     "abc 123", "MS Mincho", "Arial", "Times New Roman"},
    {"<w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" w:eastAsia=\"WenQuanYi Zen Hei\"/>",
     "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\x8B\xE3\x81\xAA\xE3\x80\x82", "WenQuanYi Zen Hei", "", "WenQuanYi Zen Hei"},
    // Mixed with Latin letters: the Latin face, which falls back for the characters it lacks.
    {"<w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" w:eastAsia=\"WenQuanYi Zen Hei\"/>",
     "\xE6\xBC\xA2\xE5\xAD\x97 abc", "WenQuanYi Zen Hei", "", "Times New Roman"},
    // A face that is not installed is not drawn with: the Latin face is the closer stand-in.
    {"<w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" w:eastAsia=\"MS Mincho\" "
     "w:cs=\"David\"/><w:rtl/>",
     "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "MS Mincho", "David", "Times New Roman"},
};

std::string Body() {
  std::string body;
  for (const TFaceCase &c : kCases)
    body += "<w:p><w:r><w:rPr>" + std::string(c.RPr) + "</w:rPr><w:t xml:space=\"preserve\">" + c.Text +
            "</w:t></w:r></w:p>";
  return body;
}

// ADirection: whether the route keeps a run's direction (an RTF load does not read it: the text of a
// right-to-left run that holds no right-to-left letter is then drawn as Latin text).
void CheckFaces(TKDNLogDocEditor &ADoc, const std::string &ARoute, bool ADirection = true) {
  int found = 0;
  for (int i = 0; i < ADoc.Paras()->Count() && found < static_cast<int>(std::size(kCases)); ++i) {
    auto *para = dynamic_cast<TKDNLogPara *>(ADoc.Paras()->GetItems(i));
    if (!para || para->Count() == 0 || para->GetItems(0)->RawText().empty()) continue;
    const TFaceCase &c = kCases[found++];
    SCOPED_TRACE(ARoute + ": " + c.Text);
    TKDNCharRun *run = para->GetItems(0);
    ASSERT_NE(run->CHPX(), nullptr);
    EXPECT_EQ(StringToUTF8(run->CHPX()->GetFontName()), "Times New Roman");
    EXPECT_EQ(StringToUTF8(run->CHPX()->GetEastAsia()), c.EastAsia);
    if (*c.Cs) {
      EXPECT_EQ(StringToUTF8(run->CHPX()->GetFontCs()), c.Cs);
    }
    TKDNFontDataDoc font;
    run->SetupFontData(&font, para->PAPX());
    if (ADirection || !std::string(c.RPr).ends_with("<w:rtl/>")) {
      EXPECT_EQ(StringToUTF8(font.FName), c.Drawn);
    }
  }
  EXPECT_EQ(found, static_cast<int>(std::size(kCases))) << ARoute;
}

}  // namespace

TEST(ScriptFaces, EachScriptsFaceIsKeptAndDrawn) {
  Loaded doc(Body());
  CheckFaces(doc.Doc, "read");

  TKDNLogDocEditor docx{aldtMain, &doc.Errors, nullptr};
  SaveAndLoad(doc.Doc, docx);
  CheckFaces(docx, "DOCX saved");

  TMemoryStream rtf;
  TKDNWriteRTF(&doc.Doc).SaveToStream(&rtf);
  rtf.SetPosition(0);
  TKDNErrorManager errors;
  TKDNLogDocEditor fromRtf{aldtMain, &errors, nullptr};
  TKDNReadRTF(&fromRtf).LoadFromStream(&rtf, false);
  CheckFaces(fromRtf, "RTF saved", false);
}

// The document's defaults name faces for each script too, and a save keeps them.
TEST(ScriptFaces, TheDefaultsFacesAreKept) {
  const std::string styles =
      "<w:styles " + NS +
      "><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" "
      "w:eastAsia=\"MS Mincho\" w:cs=\"David\"/></w:rPr></w:rPrDefault></w:docDefaults></w:styles>";
  Loaded doc("<w:p><w:r><w:t>a</w:t></w:r></w:p>", Rel("rIdS", "styles", "styles.xml"),
             {{"word/styles.xml", styles}});
  TKDNLogDocEditor again{aldtMain, &doc.Errors, nullptr};
  SaveAndLoad(doc.Doc, again);
  for (TKDNLogDocEditor *d : {&doc.Doc, &again}) {
    const TKDNCHP *master = d->Styles()->FMasterCHP.get();
    EXPECT_EQ(StringToUTF8(master->FFontName), "Times New Roman");
    EXPECT_EQ(StringToUTF8(master->FEastAsia), "MS Mincho");
    EXPECT_EQ(StringToUTF8(master->FFontCs), "David");
  }
}
