// A picture that was not there is an empty frame titled with the picture's text. Saved as DOCX, RTF
// or HTML and read again, the frame comes back where it stood with its title, and the title never
// becomes words of the text. RTF shapes of other writers become frames only when they are empty
// rectangles.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "formats/KDNReadHTML.h"
#include "formats/KDNReadRTF.h"
#include "formats/KDNWriteHTML.h"
#include "formats/KDNWriteRTF.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

struct MissingPictureRoundTrip : ::testing::Test {
  TKDNErrorManager Errors;

  std::unique_ptr<TKDNLogDocEditor> NewDoc() { return std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr); }

  // The paragraph's words, without its drawings.
  static std::string Words(TKDNLogPara *APara) {
    std::string out;
    for (int i = 0; i < APara->Count(); ++i)
      if (APara->GetItems(i)->Type_() != acrtGraphic) out += StringToUTF8(APara->GetItems(i)->GetPlainText());
    return out;
  }
  // The drawings in the paragraph's text, in order.
  static std::vector<TKDNGraphicObj *> Frames(TKDNLogPara *APara) {
    std::vector<TKDNGraphicObj *> out;
    for (int i = 0; i < APara->Count(); ++i)
      if (auto *run = dynamic_cast<TKDNCharRunGraphic *>(APara->GetItems(i))) out.push_back(run->Graphic());
    return out;
  }
  std::unique_ptr<TKDNLogDocEditor> LoadRtf(const std::string &ARtf) {
    auto doc = NewDoc();
    TBytesStream s(TBytes(ARtf.begin(), ARtf.end()));
    TKDNReadRTF(doc.get()).LoadFromStream(&s, false);
    return doc;
  }
};

// A page with a titled and an untitled missing picture, saved in each format and read back by
// that format's reader: both frames return in line, of their size, as outlines, with their titles
// (letters outside ASCII and markup characters included), and no title stands in the text.
TEST_F(MissingPictureRoundTrip, EachFormatKeepsTheFrameAndItsTitle) {
  const std::string title =
      "Zur\xC3\xBC"
      "ck & <weiter>";
  const std::string page =
      "<p>Go <img src=\"prev.png\" alt=\"Zur\xC3\xBC"
      "ck &amp; &lt;weiter&gt;\" width=\"32\" height=\"16\"> on"
      "<img src=\"none.png\" width=\"8\" height=\"12\">!</p>";
  enum TFormat { DOCX, RTF, HTML };
  for (TFormat format : {DOCX, RTF, HTML}) {
    SCOPED_TRACE(format == DOCX ? "DOCX" : format == RTF ? "RTF" : "HTML");
    auto original = NewDoc();
    TBytesStream in(TBytes(page.begin(), page.end()));
    TKDNReadHTML(original.get()).LoadFromStream(&in, false);
    ASSERT_EQ(Frames(original->Paras()->GetParas(0)).size(), 2u);
    ASSERT_EQ(StringToUTF8(Frames(original->Paras()->GetParas(0))[0]->FTitle), title);

    TMemoryStream saved;
    auto back = NewDoc();
    switch (format) {
      case DOCX:
        TKDNWriteDOCX(original.get()).SaveToStream(&saved);
        saved.SetPosition(0);
        TKDNReadDOCX(back.get()).LoadFromStream(&saved);
        break;
      case RTF:
        TKDNWriteRTF(original.get()).SaveToStream(&saved);
        saved.SetPosition(0);
        TKDNReadRTF(back.get()).LoadFromStream(&saved, false);
        break;
      case HTML:
        TKDNWriteHTML(original.get()).SaveToStream(&saved);
        saved.SetPosition(0);
        TKDNReadHTML(back.get()).LoadFromStream(&saved, false);
        break;
    }
    ASSERT_GE(back->Paras()->Count(), 1);
    TKDNLogPara *para = back->Paras()->GetParas(0);
    EXPECT_EQ(Words(para), "Go  on!");
    const std::vector<TKDNGraphicObj *> frames = Frames(para);
    ASSERT_EQ(frames.size(), 2u);
    const struct {
      std::string Title;
      double Width, Height;
    } want[] = {{title, 24, 12}, {"", 6, 9}};
    for (size_t i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(frames[i]->Type_(), agtRectangle);
      EXPECT_EQ(frames[i]->FWrap, agowInLine);
      // An outline only, drawn as the reader drew it.
      auto *frame = static_cast<TKDNGraphicRotate *>(frames[i]);
      EXPECT_FALSE(frame->FFilled);
      EXPECT_TRUE(frame->FStroked);
      EXPECT_EQ(frame->FStrokeColor, 0xC0C0C0u);
      EXPECT_EQ(StringToUTF8(frames[i]->FTitle), want[i].Title);
      EXPECT_NEAR(frames[i]->FWidth, want[i].Width, 0.05);
      EXPECT_NEAR(frames[i]->FHeight, want[i].Height, 0.05);
    }
    // The document's text save holds no title either.
    EXPECT_EQ(StringToUTF8(back->GetFileText()).find("weiter"), std::string::npos);
  }
}

// Shapes as other writers put them in RTF: an empty rectangle becomes a frame (in the line when it
// stands in for a character, else floating at its place and wrap), titled with its description;
// a rectangle holding text is a text box (floating, its text in a box of its own), a picture shape
// makes no frame; parameters at the ends of their range give a frame of bounded size. No property
// text reaches the document's text.
TEST_F(MissingPictureRoundTrip, RtfShapesBecomeFramesOnlyWhenEmptyRectangles) {
  const std::string rect = "{\\sp{\\sn shapeType}{\\sv 1}}";
  const std::string described = "{\\sp{\\sn wzDescription}{\\sv Logo}}";
  const struct {
    const char *Name;
    std::string Shape;
    int Frames;  // -1: one floating frame
    TKDNGrObjWrap Wrap;
    double Left, Width;
  } cases[] = {
      {"inline",
       "\\shpleft0\\shptop0\\shpright480\\shpbottom240" + rect + described + "{\\sp{\\sn fPseudoInline}{\\sv 1}}", 1,
       agowInLine, 0, 24},
      {"floating, text beside", "\\shpleft1440\\shptop0\\shpright2880\\shpbottom720\\shpwr2" + rect + described, -1,
       agow_ParaLeft, 72, 72},
      {"floating, behind", "\\shpleft20\\shptop0\\shpright40\\shpbottom20\\shpwr3\\shpfblwtxt1" + rect + described, -1,
       agowBehind, 1, 1},
      {"text box", "\\shpleft0\\shptop0\\shpright480\\shpbottom240" + rect + described + "{\\shptxt Inside\\par}", -1,
       agowInFront, 0, 24},
      // (a picture of no known kind: the frame's picture, when there is one, is read as a picture)
      {"picture",
       "\\shpleft0\\shptop0\\shpright480\\shpbottom240{\\sp{\\sn shapeType}{\\sv 75}}" + described +
           "{\\sp{\\sn pib}{\\sv {\\pict\\picw1\\pich1 89504e47}}}",
       0, agowInLine, 0, 0},
      {"range ends",
       "\\shpleft-2147483648\\shptop-2147483648\\shpright2147483647\\shpbottom2147483647" + rect + described +
           "{\\sp{\\sn fPseudoInline}{\\sv 1}}",
       1, agowInLine, 0, 1584},
      {"floating, range ends",
       "\\shpleft-2147483648\\shptop0\\shpright2147483647\\shpbottom240\\shpwr3" + rect + described, -1, agowInFront,
       -1584, 1584},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = LoadRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard A{\\shp{\\*\\shpinst" + c.Shape + "}}B\\par}");
    ASSERT_EQ(doc->Paras()->Count(), 1);
    TKDNLogPara *para = doc->Paras()->GetParas(0);
    EXPECT_EQ(Words(para), "AB");
    const std::vector<TKDNGraphicObj *> inText = Frames(para);
    const int floating = para->Graphics() ? para->Graphics()->Count() : 0;
    EXPECT_EQ(static_cast<int>(inText.size()), c.Frames > 0 ? c.Frames : 0);
    EXPECT_EQ(floating, c.Frames < 0 ? 1 : 0);
    TKDNGraphicObj *frame = !inText.empty() ? inText[0] : floating ? para->Graphics()->Items(0) : nullptr;
    if (c.Frames == 0) continue;
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Type_(), agtRectangle);
    // A text box keeps its text in a box of its own, not in the paragraph.
    const auto *rotatable = dynamic_cast<const TKDNGraphicRotate *>(frame);
    EXPECT_EQ(rotatable && rotatable->TextBox(), std::string(c.Name) == "text box");
    EXPECT_EQ(StringToUTF8(frame->FTitle), "Logo");
    EXPECT_EQ(frame->FWrap, c.Wrap);
    EXPECT_DOUBLE_EQ(frame->FPosLeft, c.Left);
    EXPECT_DOUBLE_EQ(frame->FWidth, c.Width);
  }
}

}  // namespace
}  // namespace kdn
