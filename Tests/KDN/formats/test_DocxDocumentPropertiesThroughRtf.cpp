// A DOCX's own document properties that the model holds (the page colour, automatic hyphenation,
// where note numbers start again) are read into the model, so that an RTF save gives them and an
// RTF read gives them back; a DOCX save writes them from the model. The fixture is made by
// Tests/data/docx-census/make_document_properties.py.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../docx/DocxTestSupport.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "formats/KDNReadRTF.h"
#include "formats/KDNWriteRTF.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

struct TDocProps {
  bool PageColor;
  uint32_t Color;
  bool AutoHyphenation;
  TKDNDOP::TNoteRestart Footnotes, Endnotes;
};

TDocProps PropsOf(const TKDNLogDocEditor &ADoc) {
  const TKDNDOP *dop = ADoc.DOP();
  return {dop->FPageColor, dop->FColor, dop->FAutoHyphenation, dop->FNoteRestart[0], dop->FNoteRestart[1]};
}

void ExpectProps(const TDocProps &AHave, const TDocProps &AWant) {
  EXPECT_EQ(AHave.PageColor, AWant.PageColor);
  EXPECT_EQ(AHave.Color, AWant.Color);
  EXPECT_EQ(AHave.AutoHyphenation, AWant.AutoHyphenation);
  EXPECT_EQ(AHave.Footnotes, AWant.Footnotes);
  EXPECT_EQ(AHave.Endnotes, AWant.Endnotes);
}

std::string Bytes(TMemoryStream &AStream) {
  return std::string(reinterpret_cast<const char *>(AStream.Memory()), static_cast<size_t>(AStream.Size()));
}

// What the fixture says: a pale yellow page, hyphenated by itself, footnotes numbered again on
// each page (the settings), endnotes in each section (the final section).
constexpr TDocProps kFixture = {true, 0xFFF2CC, true, TKDNDOP::anrEachPage, TKDNDOP::anrEachSection};

TEST(DocxDocumentProperties, ReadIntoTheModelAndGoThroughRtf) {
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadDOCX(&doc).LoadFromFile(UTF8ToString(test::DataFile("docx-census/document-properties.docx").string()));
  ExpectProps(PropsOf(doc), kFixture);

  TMemoryStream rtf;
  TKDNWriteRTF(&doc).SaveToStream(&rtf);
  const std::string text = Bytes(rtf);
  for (const char *word : {"\\viewbksp1", "{\\*\\background", "\\hyphauto1", "\\ftnrstpg", "\\aftnrestart"})
    EXPECT_NE(text.find(word), std::string::npos) << word;
  TKDNErrorManager againErrors;
  TKDNLogDocEditor again(aldtMain, &againErrors, nullptr);
  rtf.SetPosition(0);
  TKDNReadRTF(&again).LoadFromStream(&rtf, false);
  ExpectProps(PropsOf(again), kFixture);
}

// A document of another format (its page colour, hyphenation and note restarts the model's) saved
// as DOCX: each written where a word processor reads it, the page colour shown.
TEST(DocxDocumentProperties, OtherFormatsPropertiesAreWrittenToDocx) {
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\viewbksp1{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn "
      "fillColor}{\\sv 10053171}}{\\sp{\\sn fFilled}{\\sv 1}}}}}\\hyphauto1\\ftnrstpg\\aftnrestart\\pard Text\\par}";
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TBytesStream in(TBytes(rtf.begin(), rtf.end()));
  TKDNReadRTF(&doc).LoadFromStream(&in, false);
  const TDocProps want = {true, 0x336699, true, TKDNDOP::anrEachPage, TKDNDOP::anrEachSection};
  ExpectProps(PropsOf(doc), want);
  TMemoryStream saved;
  TKDNWriteDOCX(&doc).SaveToStream(&saved);
  const std::string settings = test::PartText(saved, "word/settings.xml");
  const std::string document = test::PartText(saved, "word/document.xml");
  for (const char *held : {"<w:displayBackgroundShape/>", "<w:autoHyphenation/>",
                           "<w:footnotePr><w:numRestart w:val=\"eachPage\"/></w:footnotePr>",
                           "<w:endnotePr><w:numRestart w:val=\"eachSect\"/></w:endnotePr>"})
    EXPECT_NE(settings.find(held), std::string::npos) << held << "\n" << settings;
  EXPECT_NE(document.find("<w:background w:color=\"336699\"/>"), std::string::npos) << document;
  saved.SetPosition(0);
  TKDNErrorManager againErrors;
  TKDNLogDocEditor again(aldtMain, &againErrors, nullptr);
  TKDNReadDOCX(&again).LoadFromStream(&saved);
  ExpectProps(PropsOf(again), want);
}

// Written from the model: the values read come back (the page colour's theme colour with it), a
// changed value is the model's, and a document that says none of them writes none.
TEST(DocxDocumentProperties, DocxSaveWritesThemFromTheModel) {
  const struct {
    const char *Name;
    bool Edit;
    TDocProps Want;
  } cases[] = {{"as read", false, kFixture},
               {"edited", true, {true, 0x336699, false, TKDNDOP::anrEachSection, TKDNDOP::anrContinuous}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadDOCX(&doc).LoadFromFile(UTF8ToString(test::DataFile("docx-census/document-properties.docx").string()));
    if (c.Edit) {
      TKDNDOP *dop = doc.DOP();
      dop->FColor = c.Want.Color;
      dop->FAutoHyphenation = c.Want.AutoHyphenation;
      dop->FNoteRestart[0] = c.Want.Footnotes;
      dop->FNoteRestart[1] = c.Want.Endnotes;
    }
    TMemoryStream saved;
    TKDNWriteDOCX(&doc).SaveToStream(&saved);
    saved.SetPosition(0);
    TKDNErrorManager againErrors;
    TKDNLogDocEditor again(aldtMain, &againErrors, nullptr);
    TKDNReadDOCX(&again).LoadFromStream(&saved);
    ExpectProps(PropsOf(again), c.Want);
    // The theme colour goes with the colour read, not with another.
    EXPECT_EQ(again.DOP()->FKeptBackground.find("w:themeColor=\"accent4\"") != std::string::npos, !c.Edit)
        << again.DOP()->FKeptBackground;
  }
  // Nothing said, nothing written.
  TKDNErrorManager errors;
  TKDNLogDocEditor blank(aldtMain, &errors, nullptr);
  TMemoryStream saved;
  TKDNWriteDOCX(&blank).SaveToStream(&saved);
  saved.SetPosition(0);
  TKDNErrorManager againErrors;
  TKDNLogDocEditor again(aldtMain, &againErrors, nullptr);
  TKDNReadDOCX(&again).LoadFromStream(&saved);
  ExpectProps(PropsOf(again), {false, 0xFFFFFF, false, TKDNDOP::anrContinuous, TKDNDOP::anrContinuous});
}

}  // namespace
}  // namespace kdn
