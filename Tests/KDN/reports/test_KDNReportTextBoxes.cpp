// Picture and barcode text boxes and text-box bands: the scan's fields and messages, and what the
// run places for them.
#include <gtest/gtest.h>

#include "ReportTestSupport.h"
#include "TestSupport.h"
#include "model/KDNCharRun.h"
#include "model/KDNGraphics.h"
#include "rtl/Streams.h"
#include "ui/KDNUiGraphics.h"

using namespace kdn;
using namespace kdn::test;

namespace {

// The fixture every test here builds on. Member order matters: owner comes first because the
// report and the data set are created on it, and t needs a finished report. The tests fill it in
// steps: paragraph, box, band, then CreateTemplate for the scan and, where output is wanted,
// CreateReport.
struct Fixture {
  TComponent owner{nullptr};
  TKDNReport *report = KDNOwned<TKDNReport>(&owner);
  TemplateBuilder t{report};
  TClientDataSet *items = KDNOwned<TClientDataSet>(&owner);

  // The name is what a band's "dataset: items" line refers to. The field definitions have to be
  // complete before CreateDataSet builds the table from them. The table starts empty, so each test
  // appends the records it needs.
  Fixture() {
    items->SetName(u"items");
    items->FieldDefs().Add(u"code", ftString, 20);
    items->FieldDefs().Add(u"photo", ftBlob);
    items->CreateDataSet();
    report->SetDataSet(items);
  }
  // A floating text box on APara, of the given size, holding the lines as paragraphs.
  TKDNGraphicShape *Box(TKDNLogPara *APara, double AWidth, double AHeight, std::vector<String> ALines,
                        const String &ATitle = String()) {
    TKDNGraphicShape *shape = APara->AddTextBox();
    shape->SetWidth(AWidth);
    shape->SetHeight(AHeight);
    shape->FTitle = ATitle;
    // The box's text is a document of its own, reached through the editor that owns TextBox().
    TKDNLogParas *inner = dynamic_cast<TKDNLogDocEditor *>(shape->TextBox()->Owner())->Paras();
    inner->SetEmpty();
    bool first = true;
    for (const String &line : ALines) {
      // The first line goes into the paragraph present after SetEmpty and the others get new ones,
      // so the box has no blank paragraph in front of its "-picture" or "-barcode" line.
      TKDNLogPara *p = first ? inner->First() : inner->AppendPara();
      first = false;
      p->AppendTextUncond(nullptr, line);
    }
    return shape;
  }
  std::vector<int> Numbers() {
    std::vector<int> r;
    for (const TKDNErrorEntry &e : report->Errors()->Entries()) r.push_back(e.Number);
    return r;
  }
};

// A 200 x 100 pixel PNG.
TBytes Png200x100() {
  // A committed fixture: 200 x 100 pixels.
  TBytes bytes;
  std::string file = ReadFileBytes(DataFile("reports/picture200x100.png"));
  bytes.assign(file.begin(), file.end());
  return bytes;
}

}  // namespace

// Runs only the scan and compares the whole message list, so an additional message fails a case
// too. An unknown key or symbology is reported but the field is still made (1), while a missing or
// unresolvable source leaves the band without it (0). Without a leading "-picture" or "-barcode"
// line, "field: code" is ordinary text.
TEST(ReportTextBoxes, ScanMessages) {
  struct Case {
    const char *what;
    std::vector<String> lines;
    std::vector<std::string> messages;
    int fields;
  } cases[] = {
      {"picture without field",
       {u"-picture", u"width: 2cm"},
       {"3517 Missing graphic source in \"Band: b/Text box\""},
       0},
      {"unknown key",
       {u"-Picture", u"colour: red", u"field: photo"},
       {"3508 Unknown parameter \"colour\" in band \"b/TextBox\""},
       1},
      {"unknown symbology",
       {u"-barcode", u"type: wiggly", u"field: code"},
       {"3522 Unknown barcode type \"wiggly\" in band \"b/Text box\""},
       1},
      {"no such field set",
       {u"-barcode", u"field: other.code"},
       {"3501 Unknown Data Set \"other\" in Field \"code\""},
       0},
      {"plain text box", {u"just text", u"field: code"}, {}, 0},
  };
  for (const Case &c : cases) {
    Fixture f;
    TKDNLogPara *p = f.t.Para(u"x");
    f.Box(p, 100, 50, c.lines);
    f.t.Band(0, 0, u"-band\nname: b");
    f.report->CreateTemplate();
    EXPECT_EQ(Messages(f.report), c.messages) << c.what;
    EXPECT_EQ(f.report->Bands()->Items(0)->Count(), c.fields) << c.what;
  }
}

// The canvas depends on the size alone: the two 100 x 50 boxes share one although their type and
// font size differ, and the 80 x 40 box gets another.
TEST(ReportTextBoxes, BarcodesOfOneSizeShareACanvas) {
  Fixture f;
  TKDNLogPara *p = f.t.Para(u"x");
  f.Box(p, 100, 50, {u"-barcode", u"type: Code128B", u"field: code", u"fontsize: 8"});
  f.Box(p, 100, 50, {u"-barcode", u"field: code"});
  f.Box(p, 80, 40, {u"-barcode", u"field: code"});
  f.t.Band(0, 0, u"-band\nname: b");
  f.report->CreateTemplate();
  // A box without a "type" line names no symbology and falls back to EAN-13.
  EXPECT_EQ(Messages(f.report), (std::vector<std::string>{"3522 Unknown barcode type \"\" in band \"b/Text box\"",
                                                          "3522 Unknown barcode type \"\" in band \"b/Text box\""}));
  TKDNReportBand *b = f.report->Bands()->Items(0);
  ASSERT_EQ(b->Count(), 3);
  auto *one = dynamic_cast<TKDNReportFieldBarcode *>(b->Items(0));
  auto *two = dynamic_cast<TKDNReportFieldBarcode *>(b->Items(1));
  auto *three = dynamic_cast<TKDNReportFieldBarcode *>(b->Items(2));
  // Stops the test before the checks below dereference a field that is missing or of another
  // class.
  ASSERT_TRUE(one && two && three);
  EXPECT_EQ(one->FCanvas, two->FCanvas);
  EXPECT_NE(one->FCanvas, three->FCanvas);
  // The shared canvas is registered in the report document's pictures under a name made of its
  // size, here "Barcode" plus 100x50.
  EXPECT_EQ(f.report->Doc()->Pictures()->FindByIdName(u"Barcode100x50"), one->FCanvas);
  EXPECT_EQ(one->FBarcodeType, abct128B);
  EXPECT_EQ(two->FBarcodeType, abctEAN13);
  EXPECT_EQ(one->FFontsize, 8);
}

// Only the title's case decides here. Under "-band" the box stays an ordinary picture box, so its
// description makes no band and its field lands in the surrounding band b. Under "-Band" the
// description is read as the band's definition. The text given to the builder's Band is lower case
// in both halves and works, so the distinction concerns box titles.
TEST(ReportTextBoxes, ALowerCaseBandTitleIsNoBand) {
  Fixture f;
  TKDNLogPara *p = f.t.Para(u"x");
  TKDNGraphicShape *box = f.Box(p, 100, 50, {u"-picture", u"field: photo"}, u"-band");
  box->FDescription = u"name: inner";
  f.t.Band(0, 0, u"-band\nname: b");
  f.report->CreateTemplate();
  EXPECT_EQ(f.report->Bands()->Count(), 1);
  ASSERT_EQ(f.report->Bands()->Items(0)->Count(), 1);
  EXPECT_EQ(f.report->Bands()->Items(0)->Items(0)->Type_(), arftGraphic);
  // The scan marks a box it has turned into a field, so that the run leaves the template's shape
  // behind; BarcodeOutput checks the result.
  EXPECT_TRUE(box->FDoNotCopy);

  Fixture g;
  TKDNLogPara *q = g.t.Para(u"y");
  TKDNGraphicShape *band = g.Box(q, 100, 50, {u"{code}"}, u"-Band");
  band->FDescription = u"name: inner\r\nparentband: b";
  g.t.Band(0, 0, u"-band\nname: b");
  g.report->CreateTemplate();
  TKDNReportBand *inner = g.report->Bands()->Find(u"inner", true);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->Mode(), arbmTextBox);
}

TEST(ReportTextBoxes, BarcodeOutput) {
  Fixture f;
  // The cast is needed because the list's element type cannot be deduced from string literals
  // together with a bare nullptr.
  for (const char16_t *code : {u"4006381333931", u"", static_cast<const char16_t *>(nullptr)}) {
    f.items->Append();
    // The last record leaves the field NULL.
    if (code) f.items->FieldByName(u"code")->SetAsString(code);
    f.items->Post();
  }
  TKDNLogPara *p = f.t.Para(u"code ");
  TKDNGraphicShape *box = f.Box(p, 100, 50, {u"-barcode", u"type: EAN13", u"field: code"});
  f.t.Band(0, 0, u"-band\nname: b\ndataset: items");
  f.report->CreateTemplate();
  f.report->CreateReport();
  (void)box;
  std::vector<std::string> texts;
  TKDNLogParas *paras = f.report->DOCX()->Editor()->Paras();
  for (int i = 0; i < paras->Count(); ++i) {
    auto *para = paras->GetParas(i);
    // Floating shapes hang on the paragraph's Graphics(), while a printed barcode is a run among
    // the paragraph's items, so the two are looked for in different places.
    EXPECT_TRUE(!para->Graphics() || para->Graphics()->Count() == 0) << "the template's text box is not copied";
    for (int r = 0; r < para->Count(); ++r)
      if (auto *g = dynamic_cast<TKDNCharRunGraphic *>(para->Items(r)))
        if (auto *bc = dynamic_cast<TKDNGraphicBarcode *>(g->Graphic())) texts.push_back(U8(bc->FText));
  }
  EXPECT_EQ(paras->Count(), 3) << "one paragraph per record";
  EXPECT_EQ(texts, (std::vector<std::string>{"4006381333931"}))
      << "an empty or NULL value prints no barcode (not the symbol's stand-in text)";
}

// A single given side scales the other by the picture's 200:100 proportion: width 100 gives height
// 50, and height 25 gives width 50. Two given sides are taken as they are, even if 30 x 40
// distorts the picture. With neither, the size is 200 x 100 from the picture, not the box's 100 x
// 50.
TEST(ReportTextBoxes, PictureSizes) {
  TBytes png = Png200x100();
  ASSERT_FALSE(png.empty()) << "reports/picture200x100.png";
  struct Case {
    const char16_t *lines;
    double w, h;
  } cases[] = {{u"width: 100", 100, 50}, {u"height: 25", 50, 25}, {u"width: 30\nheight: 40", 30, 40}, {u"", 200, 100}};
  for (const Case &c : cases) {
    Fixture f;
    f.items->Append();
    f.items->FieldByName(u"photo")->SetAsBytes(png);
    f.items->Post();
    TKDNLogPara *p = f.t.Para(u"photo: {photo}");
    std::vector<String> lines{u"-picture", u"field: photo"};
    String rest = c.lines;
    size_t pos = 0;
    // Splits the case's lines at each line feed. For "width: 30\nheight: 40" the first piece ends
    // at 9, pos becomes 10 and the rest is the last piece. An empty text skips the loop, so no
    // blank line reaches the box.
    while (!rest.empty() && pos <= rest.size()) {
      size_t nl = rest.find(u'\n', pos);
      lines.push_back(rest.substr(pos, nl == String::npos ? String::npos : nl - pos));
      if (nl == String::npos) break;
      pos = nl + 1;
    }
    f.Box(p, 100, 50, lines);
    f.t.Band(0, 0, u"-band\nname: b\ndataset: items");
    f.report->CreateTemplate();
    f.report->CreateReport();
    TKDNLogPara *out = f.report->DOCX()->Editor()->Paras()->GetParas(0);
    ASSERT_NE(out->Graphics(), nullptr) << U8(c.lines);
    ASSERT_EQ(out->Graphics()->Count(), 1) << U8(c.lines);
    EXPECT_EQ(out->Graphics()->Items(0)->Width(), c.w) << U8(c.lines);
    EXPECT_EQ(out->Graphics()->Items(0)->Height(), c.h) << U8(c.lines);
    // The merge field over the same blob places the picture inline where the field stands.
    int inlinePictures = 0;
    for (int r = 0; r < out->Count(); ++r)
      if (dynamic_cast<TKDNCharRunGraphic *>(out->Items(r))) ++inlinePictures;
    EXPECT_EQ(inlinePictures, 1) << U8(c.lines);
    EXPECT_EQ(U8(out->GetPlainText()).find("[Graphic]"), std::string::npos);
  }
}

// The outer band makes one paragraph per record, and its formula runs the band "box" for that
// record. The formula's own result prints as TRUE, while the band's output goes into the box
// copied with the paragraph.
TEST(ReportTextBoxes, ATextBoxBandWritesIntoTheCopiedBox) {
  Fixture f;
  for (const char16_t *code : {u"A1", u"B2"}) {
    f.items->Append();
    f.items->FieldByName(u"code")->SetAsString(code);
    f.items->Post();
  }
  TKDNLogPara *p = f.t.Para(u"row {=EXECUTEBAND(\"box\")}");
  TKDNGraphicShape *box = f.Box(p, 100, 50, {u"code "}, u"-Band");
  // Box adds its lines as text only, so the merge field is appended here, behind "code " in the
  // same paragraph.
  dynamic_cast<TKDNLogDocEditor *>(box->TextBox()->Owner())->Paras()->First()->AppendField(u"x", u"MERGEFIELD code");
  box->FShapeId = u"tb1";
  box->FDescription = u"name: box\r\ntype: subreport";
  f.t.Band(0, 0, u"-band\nname: rows\ndataset: items");
  f.report->CreateTemplate();
  EXPECT_TRUE(Messages(f.report).empty()) << (Messages(f.report).empty() ? "" : Messages(f.report)[0]);
  f.report->CreateReport();
  TKDNLogParas *paras = f.report->DOCX()->Editor()->Paras();
  std::vector<std::string> boxes;
  for (int i = 0; i < paras->Count(); ++i) {
    TKDNLogPara *para = paras->GetParas(i);
    EXPECT_EQ(U8(para->GetPlainText()), "row TRUE");
    // A band's box is copied with each paragraph, unlike the picture and barcode boxes above, and
    // there must be exactly one.
    ASSERT_TRUE(para->Graphics() && para->Graphics()->Count() == 1);
    auto *shape = dynamic_cast<TKDNGraphicShape *>(para->Graphics()->Items(0));
    ASSERT_TRUE(shape && shape->TextBox());
    auto *doc = dynamic_cast<TKDNLogDocEditor *>(shape->TextBox()->Owner());
    ASSERT_NE(doc, nullptr);
    std::string text = U8(doc->Paras()->GetPlainText());
    // Makes paragraph ends visible in the comparison: template text left in a second paragraph
    // would give "code A1/..." instead of "code A1".
    for (char &ch : text)
      if (ch == '\r' || ch == '\n') ch = '/';
    boxes.push_back(text);
  }
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "code A1") << "the band's output replaces the template's text in the box";
  EXPECT_EQ(boxes[1], "code B2");
}

// With two bitmaps in the list, 0 and 1 are valid, and 2 and -1 lie just outside. An index out of
// range and a report without a list both print the "<<Image>>" text instead of a picture.
TEST(ReportTextBoxes, ImageListPictures) {
  struct Case {
    bool list;
    int index;
    bool picture;
  } cases[] = {{false, 0, false}, {true, 0, true}, {true, 1, true}, {true, 2, false}, {true, -1, false}};
  for (const Case &c : cases) {
    Fixture f;
    TImageList images(16, 8);
    TBitmap bmp;
    bmp.SetSize(16, 8);
    images.Add(&bmp);
    images.Add(&bmp);
    if (c.list) f.report->SetImageList(&images);
    f.t.Para(u"[{extra.pic \\* FieldType: imageindex}]");
    f.t.Band(0, 0, u"-band\nname: b\nuserdataset: extra");
    // No table stands behind "extra": the handler supplies the value of pic, so it has to be set
    // before CreateReport.
    f.report->SetOnUserDataSet(
        [&](TObject *, TKDNReportBand *, TDataSet *ADataSet) { ADataSet->FindField(u"pic")->SetAsInteger(c.index); });
    f.report->CreateTemplate();
    f.report->CreateReport();
    TKDNLogPara *out = f.report->DOCX()->Editor()->Paras()->GetParas(0);
    int pictures = 0;
    for (int r = 0; r < out->Count(); ++r)
      if (auto *g = dynamic_cast<TKDNCharRunGraphic *>(out->Items(r))) {
        ++pictures;
        // 16 pixels at 96 per inch are 12 points.
        EXPECT_EQ(g->Graphic()->Width(), 16 * 72.0 / 96) << "the picture's pixels at the measuring device's resolution";
      }
    EXPECT_EQ(pictures, c.picture ? 1 : 0) << c.index;
    // The picture run adds nothing to the plain text, so the brackets stand empty when it was
    // placed.
    EXPECT_EQ(U8(out->GetPlainText()), c.picture ? "[]" : "[<<Image>>]") << c.index;
  }
}
