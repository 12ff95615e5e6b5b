// The RTF writer's output as text: escaping, the header and tables, paragraphs, runs, fields,
// notes, lists, tables and pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "RequireTool.h"
#include "RtfWriteSupport.h"
#include "TestSupport.h"
#include "ZipPartsForTests.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "formats/KDNReadRTF.h"
#include "formats/KDNReadRTFKeywords.h"
#include "formats/KDNWriteRTF.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNListLabels.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogPos.h"
#include "model/KDNLogSelection.h"
#include "model/KDNLogTable.h"
#include "model/KDNRevision.h"
#include "rtl/DateUtils.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

using test::Balanced;
using test::CountOf;
using test::CountWord;

struct RtfWrite : ::testing::Test {
  TKDNErrorManager Errors;
  std::unique_ptr<TKDNLogDocEditor> Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);

  RtfWrite() { Doc->GetMasterCHP()->FFontName = u"Arial"; }

  std::string Save(TKDNLogSelection *ASelection = nullptr) {
    TMemoryStream out;
    TKDNWriteRTF writer(Doc.get());
    writer.SaveToStream(&out, ASelection);
    std::string s(reinterpret_cast<const char *>(out.Memory()), static_cast<size_t>(out.Size()));
    EXPECT_TRUE(Balanced(s)) << s;
    return s;
  }
  TKDNLogPara *Para(const String &AText) { return Doc->Paras()->AppendPara(AText); }
  static TKDNLogPara *CellPara(TKDNLogParas *ACell) {
    return ACell->Count() > 0 ? ACell->GetParas(0) : ACell->AppendPara();
  }
  // The body: what follows the last table of the header.
  static std::string Body(const std::string &ARtf) {
    const size_t p = ARtf.find("{\\*\\generator Quorvel_2.00.49}");
    return p == std::string::npos ? ARtf : ARtf.substr(p + 30);
  }
};

// Reads RTF text into ADoc.
void ReadInto(TKDNLogDocEditor *ADoc, const std::string &ARtf) {
  TMemoryStream in;
  in.Write(ARtf.data(), static_cast<Integer>(ARtf.size()));
  in.SetPosition(0);
  TKDNReadRTF(ADoc).LoadFromStream(&in, false);
}

struct EscapeCase {
  const char16_t *Text;
  const char *Written;
};

class RtfWriteEscapes : public RtfWrite, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(RtfWriteEscapes, DocumentTextIsEscaped) {
  Para(GetParam().Text);
  EXPECT_NE(Body(Save()).find(std::string(" ") + GetParam().Written), std::string::npos) << Save();
}

INSTANTIATE_TEST_SUITE_P(Texts, RtfWriteEscapes,
                         ::testing::Values(EscapeCase{u"a{b}c", "a\\{b\\}c"}, EscapeCase{u"a\\b", "a\\\\b"},
                                           // the fallback is the letter's byte in code page
                                           // 1252 (as Python's cp1252 codec gives it), else '?' as a hex byte
                                           EscapeCase{u"\u00e9", "\\u233\\'e9"}, EscapeCase{u"\u00ef", "\\u239\\'ef"},
                                           EscapeCase{u"\u20ac", "\\u8364\\'80"}, EscapeCase{u"\u0153", "\\u339\\'9c"},
                                           EscapeCase{u"\u2026", "\\u8230\\'85"}, EscapeCase{u"\u0416", "\\u1046\\'3f"},
                                           EscapeCase{u"\uf0b7", "\\u61623\\'3f"},
                                           EscapeCase{u"\uffff", "\\u65535\\'3f"}));

// Hidden text and a page break before a paragraph (its own or its style's) are written and read
// back.
TEST_F(RtfWrite, HiddenTextAndPageBreaksBeforeReadBack) {
  TKDNParaStyle *chapter = Doc->Styles()->AddPara(u"Chapter");
  chapter->FPAPX = std::make_unique<TKDNPAPX>(Doc->GetMasterPAP());
  chapter->FPAPX->SetPageBreakBefore(true);
  TKDNCharStyle *secret = Doc->Styles()->AddChar(u"cs9", u"Secret");
  secret->FCHPX->SetHidden(true);
  // A new paragraph continues the one before it: the paragraphs are made first.
  TKDNLogPara *p = Para(u"shown");
  TKDNLogPara *own = Para(u"own break");
  TKDNLogPara *styled = Para(u"style break");
  Para(u"none");
  p->Runs()->Add()->SetText(u"hidden");
  p->Items(1)->AddCHPX()->SetHidden(true);
  p->Runs()->Add()->SetText(u"styled");
  p->Items(2)->AddCHPX()->SetStyle(secret);
  own->AddPAPX()->SetPageBreakBefore(true);
  styled->AddPAPX()->SetStyle(chapter);
  const std::string rtf = Save();
  EXPECT_EQ(CountWord(Body(rtf), "pagebb"), 2) << rtf;
  TKDNLogDocEditor back(aldtMain, &Errors, nullptr);
  ReadInto(&back, rtf);
  ASSERT_EQ(back.Paras()->Count(), 4);
  TKDNLogPara *first = back.Paras()->GetParas(0);
  std::string runs;
  for (int i = 0; i < first->Runs()->Count(); ++i) {
    TKDNCharRun *r = first->Runs()->GetItems(i);
    runs += StringToUTF8(r->GetText()) + (r->_CHPX() && r->_CHPX()->GetHidden() ? "(v) " : " ");
  }
  EXPECT_EQ(runs, "shown hidden(v) styled(v) ");
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const TKDNPAPX *papx = back.Paras()->GetParas(i)->PAPX();
    EXPECT_EQ(papx && papx->GetPageBreakBefore(), i == 1 || i == 2);
  }
}

// Each kind of line spacing reads back as the lines it makes: at least and exactly a height, or a
// number of lines (single, one and a half and double are such numbers).
TEST_F(RtfWrite, EachLineSpacingReadsBackTheSame) {
  struct Case {
    TKDNPAPLineSpacingType Type;
    double Spacing;
    TKDNPAPLineSpacingType Back;
  };
  const Case cases[] = {
      {aplstAtLeast, 0.1, aplstAtLeast},    {aplstAtLeast, 1.5, aplstAtLeast}, {aplstExactly, 1.25, aplstExactly},
      {aplstMultiple, 1.15, aplstMultiple}, {aplstSingle, 1, aplstMultiple},   {aplst1_5Lines, 1.5, aplstMultiple},
      {aplstDouble, 2, aplstMultiple},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.Type) + " " + std::to_string(c.Spacing));
    Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);
    TKDNPAPX *papx = Para(u"x")->AddPAPX();
    papx->SetLineSpacing(c.Spacing);
    papx->SetLineSpacingType(c.Type);
    TKDNLogDocEditor back(aldtMain, &Errors, nullptr);
    ReadInto(&back, Save());
    const TKDNPAPX *read = back.Paras()->GetParas(0)->PAPX();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetLineSpacingType(), c.Back);
    EXPECT_DOUBLE_EQ(read->GetLineSpacing(), c.Spacing);
  }
}

// Each section ends with \sect and the next section's page setup follows it; the first section's
// setup comes before the body. Read back, every paragraph that ended a section holds its setup.
TEST_F(RtfWrite, SectionsEndWithTheirPageSetupAndReadBack) {
  TKDNSEP *master = Doc->SEP();
  master->FPageWidth = 612;
  master->FPageHeight = 792;
  master->FMargLeft = master->FMargTop = master->FMargRight = master->FMargBottom = 72;
  TKDNSEP *first = Para(u"a")->AddSEP(master, nullptr, astUndefined);
  first->FPageWidth = 612;
  first->FPageHeight = 792;
  TKDNSEP *wide = Para(u"b")->AddSEP(master, nullptr, astContinous);
  wide->FPageWidth = 792;
  wide->FPageHeight = 612;
  wide->FMargLeft = 36;
  wide->AddCols(2, 18);
  Para(u"c");
  const std::string rtf = Save();
  const std::string body = Body(rtf);
  const std::string portrait =
      "\\sectd\\pgwsxn12240\\pghsxn15840\\marglsxn1440\\margrsxn1440\\margtsxn1440\\margbsxn1440";
  EXPECT_EQ(body.find(portrait), 0u) << body;
  EXPECT_NE(body.find(" a\\sect\\sectd\\sbknone\\lndscpsxn\\pgwsxn15840\\pghsxn12240\\marglsxn720\\margrsxn1440"
                      "\\margtsxn1440\\margbsxn1440\\cols2\\colsx360\\pard"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find(" b\\sect" + portrait + "\\pard"), std::string::npos) << body;
  EXPECT_EQ(CountWord(body, "sect"), 2);
  EXPECT_EQ(CountWord(body, "sectd"), 3);

  TKDNErrorManager errors;
  TKDNLogDocEditor back(aldtMain, &errors, nullptr);
  ReadInto(&back, rtf);
  ASSERT_EQ(back.Paras()->Count(), 3);
  const TKDNSEP *sections[] = {back.Paras()->GetParas(0)->SEP(), back.Paras()->GetParas(1)->SEP(), back.SEP()};
  ASSERT_NE(sections[0], nullptr);
  ASSERT_NE(sections[1], nullptr);
  EXPECT_EQ(back.Paras()->GetParas(2)->SEP(), nullptr);
  const double widths[] = {612, 792, 612}, heights[] = {792, 612, 792}, lefts[] = {72, 36, 72};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(sections[i]->GetPageWidth(), widths[i]);
    EXPECT_DOUBLE_EQ(sections[i]->GetPageHeight(), heights[i]);
    EXPECT_DOUBLE_EQ(sections[i]->GetMargLeft(), lefts[i]);
    EXPECT_DOUBLE_EQ(sections[i]->GetMargTop(), 72);
    EXPECT_EQ(sections[i]->FCols->Count(), i == 1 ? 2 : 0);
  }
  EXPECT_EQ(sections[1]->FType, astContinous);
}

// Every keyword's number fits in 32 bits, however large the value the document holds: a page a
// billion points wide, an indent and a cell as wide.
TEST_F(RtfWrite, NoNumberIsBeyondWhatRtfHolds) {
  TKDNSEP *master = Doc->SEP();
  master->FPageWidth = 1e9;
  master->FPageHeight = -1e9;
  master->FMargLeft = 2e8;
  Para(u"a")->AddPAPX()->SetIndentLeft(1e9);
  const std::string rtf = Save();
  int words = 0;
  for (size_t i = 0; i + 1 < rtf.size(); ++i) {
    if (rtf[i] != '\\' || !std::isalpha(static_cast<unsigned char>(rtf[i + 1]))) continue;
    size_t j = i + 1;
    while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
    const size_t digits = j + (j < rtf.size() && rtf[j] == '-' ? 1 : 0);
    size_t k = digits;
    while (k < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[k]))) ++k;
    if (k == digits) continue;
    ++words;
    const std::string number = rtf.substr(j, k - j);
    SCOPED_TRACE(rtf.substr(i, k - i));
    ASSERT_LE(k - digits, 10u);
    const long long value = std::stoll(number);
    EXPECT_GE(value, INT32_MIN);
    EXPECT_LE(value, INT32_MAX);
  }
  EXPECT_GT(words, 10);
  EXPECT_NE(rtf.find("\\paperw2147483647"), std::string::npos);
  EXPECT_NE(rtf.find("\\li2147483647"), std::string::npos);
}

TEST_F(RtfWrite, HeaderPageAndTablesOfABlackDocument) {
  Doc->SEP()->FPageWidth = 612;
  Doc->SEP()->FPageHeight = 792;
  Doc->SEP()->FMargLeft = Doc->SEP()->FMargTop = Doc->SEP()->FMargRight = Doc->SEP()->FMargBottom = 72;
  Para(u"one");
  const std::string rtf = Save();
  EXPECT_EQ(rtf.rfind("{\\rtf1\\fbidis\\ansi\\ansicpg1252\\uc1\\deff0\\fet2"
                      "\\paperw12240\\paperh15840\\margl1440\\margt1440\\margr1440\\margb1440",
                      0),
            0u)
      << rtf;
  // Black text needs no colour table; its runs say colour 0.
  EXPECT_EQ(rtf.find("\\colortbl"), std::string::npos);
  EXPECT_NE(rtf.find("\\cf0"), std::string::npos);
  EXPECT_EQ(rtf.find("\\listtable"), std::string::npos);
  EXPECT_EQ(rtf.find('\n'), std::string::npos);
  EXPECT_NE(rtf.find("{\\*\\generator Quorvel_2.00.49}"), std::string::npos);
  EXPECT_EQ(rtf.back(), '}');
}

// A table centred or at the right is saved so on each of its rows and reads back so; one at the
// left says nothing of it.
TEST_F(RtfWrite, ATablesAlignmentReadsBack) {
  ReadInto(Doc.get(), R"({\rtf1\trowd\trqc\cellx2000\intbl a\cell\row\trowd\trqc\cellx2000\intbl b\cell\row)"
                      R"(\pard x\par\trowd\trqr\cellx2000\intbl c\cell\row\pard y\par)"
                      R"(\trowd\cellx2000\intbl d\cell\row\pard z\par})");
  const std::string body = Body(Save());
  EXPECT_EQ(CountWord(body, "trqc"), 2) << body;
  EXPECT_EQ(CountWord(body, "trqr"), 1) << body;
  EXPECT_EQ(CountWord(body, "trql"), 0) << body;
  TKDNErrorManager errors;
  TKDNLogDocEditor back(aldtMain, &errors, nullptr);
  ReadInto(&back, Save());
  const TKDNPapTextAlign expected[] = {kdptaCenter, kdptaRight, kdptaLeft};
  int tables = 0;
  for (int i = 0; i < back.Paras()->Count(); ++i)
    if (auto *t = dynamic_cast<TKDNTable *>(back.Paras()->GetItems(i)); t && tables < 3) {
      EXPECT_EQ(t->TAPX()->GetAlignment(), expected[tables]) << tables;
      ++tables;
    }
  EXPECT_EQ(tables, 3);
}

TEST_F(RtfWrite, FontTableStartsWithTheMasterFont) {
  Doc->GetMasterCHP()->FFontName = u"Calibri";
  TKDNLogPara *p = Para(u"x");
  p->Items(0)->AddCHPX()->SetFontName(u"Arial");
  const std::string rtf = Save();
  EXPECT_NE(rtf.find("{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}{\\f1\\fnil\\fcharset0 Arial;}}"), std::string::npos)
      << rtf;
  EXPECT_NE(Body(rtf).find("\\f1 x"), std::string::npos) << rtf;
}

TEST_F(RtfWrite, ColoursGetATableAndIndexes) {
  TKDNLogPara *p = Para(u"red");
  p->Items(0)->AddCHPX()->SetColor(0xFF0000);
  p->Runs()->Add()->SetText(u"none");
  p->Items(1)->AddCHPX()->SetColor(KDN_NO_COLOR);
  const std::string rtf = Save();
  // No colour is written as black.
  EXPECT_NE(rtf.find("{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue0;}"), std::string::npos) << rtf;
  EXPECT_NE(Body(rtf).find("\\cf1"), std::string::npos);
  EXPECT_NE(Body(rtf).find("\\cf2"), std::string::npos);
}

TEST_F(RtfWrite, SizesInHalfPoints) {
  const std::vector<std::pair<double, std::string>> cases = {
      {10.5, "\\fs21"}, {11.5, "\\fs23"}, {12, "\\fs24"}, {7.25, "\\fs14"}, {72, "\\fs144"}};
  for (const auto &[size, kw] : cases) {
    Doc->Paras()->Clear();
    Para(u"x")->Items(0)->AddCHPX()->SetSize(size);
    // The complex-script size is marked as such (\rtlch), the others' as theirs (\ltrch).
    EXPECT_NE(Body(Save()).find("\\rtlch\\a" + kw.substr(1) + "\\ltrch\\cf0" + kw + "\\f0 x"), std::string::npos)
        << size << " " << Save();
  }
}

// A double strike-through is written (on, and off after a character style that sets it) and read
// back; the reader takes \striked1, \striked and \striked0 (before: neither wrote nor read it).
TEST_F(RtfWrite, DoubleStrikeReadsBack) {
  TKDNCharStyle *twice = Doc->Styles()->AddChar(u"cs9", u"Twice");
  twice->FCHPX->SetDoubleStrike(true);
  TKDNLogPara *p = Para(u"plain");
  const struct {
    const char16_t *Text;
    int Own;  // -1: none of its own
    bool Styled;
    bool Shown;
  } runs[] = {{u"plain", -1, false, false},
              {u"own", 1, false, true},
              {u"styled", -1, true, true},
              {u"styled off", 0, true, false}};
  for (size_t i = 1; i < std::size(runs); ++i) {
    p->Runs()->Add()->SetText(runs[i].Text);
    TKDNCHPX *chpx = p->Items(static_cast<int>(i))->AddCHPX();
    if (runs[i].Own >= 0) chpx->SetDoubleStrike(runs[i].Own == 1);
    if (runs[i].Styled) chpx->SetStyle(twice);
  }
  const std::string rtf = Save();
  EXPECT_EQ(CountWord(Body(rtf), "striked1"), 2) << rtf;
  EXPECT_EQ(CountWord(Body(rtf), "striked0"), 1) << rtf;
  TKDNLogDocEditor back(aldtMain, &Errors, nullptr);
  ReadInto(&back, rtf);
  // The same read from words as another writer may put them.
  TKDNLogDocEditor other(aldtMain, &Errors, nullptr);
  ReadInto(&other, R"({\rtf1{\stylesheet{\*\cs9\striked1 Twice;}}\pard plain{\striked own}{\cs9 styled})"
                   R"({\cs9\striked0 styled off}\par})");
  for (TKDNLogDocEditor *d : {&back, &other}) {
    SCOPED_TRACE(d == &back ? rtf : "other");
    TKDNLogPara *first = d->Paras()->GetParas(0);
    std::string got, expected;
    for (int i = 0; i < first->Runs()->Count(); ++i) {
      TKDNCharRun *r = first->Runs()->GetItems(i);
      TKDNFontDataDoc font;
      r->SetupFontData(&font, first->PAPX());
      got += StringToUTF8(r->GetText()) + (font.FDoubleStrike ? "(2) " : " ");
    }
    for (const auto &r : runs) expected += StringToUTF8(r.Text) + (r.Shown ? "(2) " : " ");
    EXPECT_EQ(got, expected);
  }
}

// The associated size, bold and italic of right-to-left and complex-script text (\afs, \ab, \ai)
// are read beside the Latin ones and written with every run, as word processors write and expect
// them (a reader takes its own default for an \afs not given, not the \fs); a document without
// them of its own writes the Latin ones for them. Before, they were neither read nor written.
TEST_F(RtfWrite, ComplexScriptSizeBoldAndItalicReadBack) {
  TKDNLogDocEditor read(aldtMain, &Errors, nullptr);
  ReadInto(&read, R"({\rtf1\ansi{\fonttbl{\f0 DejaVu Sans;}}\pard\rtlpar\rtlch\af0\afs20\ab\ai0\ltrch\f0\fs32 )"
                  R"(\u1513?\u1500?\u1493?\u1501?\par\pard\plain\f0\fs32 plain\par})");
  TMemoryStream out;
  TKDNWriteRTF(&read).SaveToStream(&out, nullptr);
  const std::string rtf(reinterpret_cast<const char *>(out.Memory()), static_cast<size_t>(out.Size()));
  TKDNLogDocEditor back(aldtMain, &Errors, nullptr);
  ReadInto(&back, rtf);
  for (TKDNLogDocEditor *d : {&read, &back}) {
    SCOPED_TRACE(d == &back ? rtf : "as read");
    const TKDNCHPX *x = d->Paras()->GetParas(0)->Runs()->GetItems(0)->CHPX();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->GetSize(), 16);
    EXPECT_EQ(x->GetSizeCs(), 10);
    EXPECT_FALSE(x->GetBold());
    EXPECT_TRUE(x->GetBoldCs());
    EXPECT_FALSE(x->GetItalicCs());
    const TKDNCHPX *plain = d->Paras()->GetParas(1)->Runs()->GetItems(0)->CHPX();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetSizeCs(), 12) << "RTF's default \\afs24, not the run's \\fs32";
  }
  EXPECT_GE(CountWord(Body(rtf), "afs20"), 1) << rtf;
  EXPECT_GE(CountWord(Body(rtf), "afs24"), 1) << rtf;
  EXPECT_GE(CountWord(Body(rtf), "ab"), 1) << rtf;
  // A document of its own: complex text takes the Latin values, written as such.
  Para(u"x")->Items(0)->AddCHPX()->SetSize(20);
  Doc->Paras()->GetParas(0)->Items(0)->CHPX()->SetBold(true);
  const std::string own = Body(Save());
  EXPECT_EQ(CountWord(own, "afs40"), 1) << own;
  EXPECT_EQ(CountWord(own, "ab"), 1) << own;
}

TEST_F(RtfWrite, RunFormattingKeywords) {
  TKDNLogPara *p = Para(u"x");
  TKDNCHPX *chpx = p->Items(0)->AddCHPX();
  chpx->SetBold(true);
  chpx->SetItalic(true);
  chpx->SetStrikeThrough(true);
  chpx->SetUnderline(kdcuDouble);
  chpx->SetSubSuperscript(kdcssSuperscript);
  chpx->SetSize(20);
  // The size of superscript text is the size as set, not as painted.
  EXPECT_NE(Body(Save()).find("\\plain\\rtlch\\ab\\ai\\afs40\\ltrch\\b\\i\\strike\\cf0\\uldb\\super\\fs40\\f0 x"),
            std::string::npos)
      << Save();
}

TEST_F(RtfWrite, ParagraphMarks) {
  Para(u"one")->SetPilcrow(true);
  Para(u"two");
  std::string body = Body(Save());
  EXPECT_EQ(CountWord(body, "par"), 1) << body;
  EXPECT_NE(body.find(" one\\par\\pard"), std::string::npos) << body;
  EXPECT_EQ(body.substr(body.size() - 5), " two}");
  // The last paragraph of a document keeps a mark of its own.
  Doc->Paras()->GetParas(1)->SetPilcrow(true);
  EXPECT_EQ(CountWord(Body(Save()), "par"), 2);
  // A mark is never sub- or superscript (a reader drops the text of a paragraph whose mark is).
  Doc->Paras()->GetParas(1)->Items(0)->AddCHPX()->SetSubSuperscript(kdcssSuperscript);
  body = Body(Save());
  EXPECT_NE(body.find(" two\\nosupersub\\par}"), std::string::npos) << body;
  EXPECT_EQ(CountWord(body, "nosupersub"), 1) << body;
}

TEST_F(RtfWrite, ASubOrSuperscriptRunEndsBeforeTheNextRunsPlain) {
  // A reader starts a new line at a superscript run that \plain ends ("Normal" and "super" would
  // no longer be one word).
  TKDNLogPara *p = Para(u"Normal");
  TKDNCharRun *super = p->Runs()->Add();
  super->SetText(u"super");
  super->AddCHPX()->SetSubSuperscript(kdcssSuperscript);
  TKDNCharRun *sub = p->Runs()->Add();
  sub->SetText(u"sub");
  sub->AddCHPX()->SetSubSuperscript(kdcssSubscript);
  p->Runs()->Add()->SetText(u" again");
  const std::string body = Body(Save());
  EXPECT_NE(body.find(" super\\nosupersub\\plain"), std::string::npos) << body;
  EXPECT_NE(body.find(" sub\\nosupersub\\plain"), std::string::npos) << body;
  EXPECT_EQ(CountWord(body, "nosupersub"), 2) << body;
}

TEST_F(RtfWrite, ParagraphProperties) {
  TKDNLogPara *p = Para(u"x");
  TKDNPAPX *papx = p->AddPAPX();
  papx->SetIndentLeft(36);
  papx->SetIndentHanging(18);
  papx->SetAlignment(kdptaCenter);
  papx->SetSpaceBefore(6);
  papx->SetSpaceAfter(0);
  papx->SetLineSpacingType(aplstExactly);
  papx->SetLineSpacing(1);
  papx->AddBorderBottom()->SetVals(1, 0xFF, stbDouble, 2);
  const std::string body = Body(Save());
  EXPECT_NE(body.find("\\qc\\li720\\fi-360\\sl-240\\slmult0\\sb120\\brdrb\\brdrdb\\brdrw20\\brsp40\\brdrcf1"),
            std::string::npos)
      << body;
}

// RTF aligns to the page's sides: a right-to-left paragraph's start (the document's "left") is
// written \qr, its end \ql. Contextual spacing is written too; both read back as they were.
TEST_F(RtfWrite, RightToLeftAlignmentAndContextualSpacingReadBack) {
  const struct {
    bool Rtl;
    TKDNPapTextAlign Align;
    const char *Word;
  } cases[] = {{true, kdptaLeft, "\\qr"},
               {true, kdptaRight, "\\ql"},
               {true, kdptaCenter, "\\qc"},
               {false, kdptaLeft, "\\ql"},
               {false, kdptaRight, "\\qr"}};
  for (const auto &c : cases) {
    TKDNPAPX *papx = Para(u"x")->AddPAPX();
    papx->SetAlignment(c.Align);
    papx->FRTL = c.Rtl;
  }
  Doc->Paras()->GetParas(0)->PAPX()->SetContextualSpacing(true);
  const std::string rtf = Save();
  const std::string body = Body(rtf);
  TKDNErrorManager errors;
  TKDNLogDocEditor back(aldtMain, &errors, nullptr);
  ReadInto(&back, rtf);
  size_t at = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    at = body.find("\\pard", i == 0 ? 0 : at + 1);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(body.compare(at + 5, std::strlen(cases[i].Word), cases[i].Word), 0) << body.substr(at, 40);
    TKDNLogPara *p = back.Paras()->GetParas(static_cast<int>(i));
    ASSERT_NE(p->PAPX(), nullptr);
    EXPECT_EQ(p->PAPX()->GetStyleAlignment(), cases[i].Align);
    EXPECT_EQ(p->PAPX()->FRTL, cases[i].Rtl);
    EXPECT_EQ(p->PAPX()->GetContextualSpacing(), i == 0);
  }
  EXPECT_EQ(CountWord(body, "contextualspace"), 1);
}

// A document with a tracked insertion and deletion (author, time) and a comment on a range
// (author, initials, time, two lines), in the model.
void AddChangesAndComment(TKDNLogDocEditor *ADoc) {
  const TDateTime when = EncodeDateTime(2024, 3, 5, 14, 30, 0, 0);
  TKDNLogPara *p = ADoc->Paras()->AppendPara(u"Kept ");
  TKDNComment *comment = p->AppendComment(u"Carla", u"first line\r\nsecond line");
  comment->SetInitials(u"CC");
  comment->SetDateTime(when + 1);
  p->Runs()->Add()->SetText(u"commented");
  p->EndComment(comment);
  if (ADoc->Comments()) ADoc->Comments()->Add(comment);
  TKDNCharRun *added = p->Runs()->Add();
  added->SetText(u" AddedWords");
  added->AddRevision(ADoc->Revision()->FileAdd(1, when, u"Ann", artInsert));
  TKDNCharRun *gone = p->Runs()->Add();
  gone->SetText(u" DeletedWords");
  gone->AddRevision(ADoc->Revision()->FileAdd(2, when, u"Ben", artDelete));
  // A run that is no change right after one.
  p->Runs()->AddTab();
  p->Runs()->Add()->SetText(u" end");
}

// What of the changes and the comment a document holds, as one line.
std::string ChangesAndComments(TKDNLogDocEditor *ADoc) {
  std::string out;
  for (int i = 0; i < ADoc->Paras()->Count(); ++i) {
    TKDNLogPara *p = ADoc->Paras()->GetParas(i);
    for (int r = 0; r < p->Count(); ++r) {
      TKDNCharRun *run = p->Items(r);
      if (run->Type_() == acrtLinked) {
        out += "<c>";
        continue;
      }
      const TKDNRevisionData *rev = run->Revision();
      if (rev && (rev->FRevType == artInsert || rev->FRevType == artDelete)) {
        Word y, m, d, h, n, sec, ms;
        DecodeDateTime(rev->FDate, y, m, d, h, n, sec, ms);
        out += std::string(rev->FRevType == artInsert ? "[+" : "[-") + StringToUTF8(rev->FAuthor) + " " +
               std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d) + " " + std::to_string(h) + ":" +
               std::to_string(n) + "|" + StringToUTF8(run->GetText()) + "]";
      } else {
        out += StringToUTF8(run->GetText());
      }
    }
  }
  for (int i = 0; ADoc->Comments() && i < ADoc->Comments()->Count(); ++i) {
    const TKDNComment *c = ADoc->Comments()->GetItems(i);
    Word y, m, d;
    DecodeDate(c->DateTime(), y, m, d);
    out += " {" + StringToUTF8(c->Author()) + "/" + StringToUTF8(c->Initials()) + " " + std::to_string(y) + "-" +
           std::to_string(m) + "-" + std::to_string(d) + ": " + StringToUTF8(c->Text()->Text()) + "}";
  }
  return out;
}

// Tracked changes and comments go through an RTF save and load, also on the way DOCX -> RTF ->
// DOCX; a deletion never comes back as live text.
TEST_F(RtfWrite, TrackedChangesAndCommentsReadBack) {
  AddChangesAndComment(Doc.get());
  const std::string want =
      "Kept <c>commented<c>[+Ann 2024-3-5 14:30| AddedWords][-Ben 2024-3-5 14:30| DeletedWords]\t end"
      " {Carla/CC 2024-3-6: first line\r\nsecond line\r\n}";
  ASSERT_EQ(ChangesAndComments(Doc.get()), want);
  const std::string rtf = Save();
  EXPECT_NE(rtf.find("{\\*\\revtbl {Unknown;}{Ann;}{Ben;}}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\revised\\revauth1\\revdttm"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\deleted\\revauthdel2\\revdttmdel"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\*\\atrfstart 1}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\*\\atrfend 1}{\\*\\atnid CC}{\\*\\atnauthor Carla}\\chatn{\\*\\annotation{\\*\\atnref 1}"),
            std::string::npos)
      << rtf;
  TKDNErrorManager errors;
  TKDNLogDocEditor back(aldtMain, &errors, nullptr);
  ReadInto(&back, rtf);
  EXPECT_EQ(ChangesAndComments(&back), want);

  // DOCX -> RTF -> DOCX.
  auto through = [](TKDNLogDocEditor *AFrom, TKDNLogDocEditor *ATo, bool ARtf) {
    TMemoryStream s;
    if (ARtf)
      TKDNWriteRTF(AFrom).SaveToStream(&s);
    else
      TKDNWriteDOCX(AFrom).SaveToStream(&s);
    s.SetPosition(0);
    if (ARtf)
      TKDNReadRTF(ATo).LoadFromStream(&s, false);
    else
      TKDNReadDOCX(ATo).LoadFromStream(&s);
  };
  TKDNLogDocEditor docx1(aldtMain, &errors, nullptr), rtf1(aldtMain, &errors, nullptr),
      docx2(aldtMain, &errors, nullptr);
  through(Doc.get(), &docx1, false);
  EXPECT_EQ(ChangesAndComments(&docx1), want);
  through(&docx1, &rtf1, true);
  EXPECT_EQ(ChangesAndComments(&rtf1), want);
  through(&rtf1, &docx2, false);
  EXPECT_EQ(ChangesAndComments(&docx2), want);
}

// Each field of a document once, in order: its instruction, the paragraphs it spans, and a form
// field's data (name, state, entries, shown text).
std::string FieldsOf(TKDNLogDocEditor *ADoc) {
  std::string out;
  for (int i = 0; i < ADoc->Paras()->Count(); ++i) {
    TKDNLogPara *p = ADoc->Paras()->GetParas(i);
    if (!p) continue;
    for (int r = 0; r < p->Count(); ++r) {
      auto *m = dynamic_cast<TKDNCharRunLinked *>(p->Items(r));
      if (!m || m->LinkedType() != acrltComplexField || m->GetFirst() != m) continue;
      const TKDNComplexField *f = m->AsComplex();
      if (!f) continue;
      out += "[" + StringToUTF8(Trim(f->InstrText()));
      const auto *range = dynamic_cast<TKDNFieldSelectionImpl *>(f->Selection());
      if (range && range->FirstPara() != range->LastPara()) out += " over paragraphs";
      if (f->Type_() == acftFormCheckBox || f->Type_() == acftFormList || f->Type_() == acftFormText)
        out += " name=" + StringToUTF8(f->Name());
      if (const TKDNComplexFieldCheckBox *box = f->Data().CheckBox(); box && f->Type_() == acftFormCheckBox)
        out += box->FChecked ? " checked" : " unchecked";
      if (const TKDNComplexFieldList *list = f->Data().List(); list && f->Type_() == acftFormList && list->FValues)
        out += " entries=" + StringToUTF8(list->FValues->CommaText()) + " chosen=" + std::to_string(list->FResult);
      if (const TKDNComplexFieldText *t = f->Data().Text(); t && f->Type_() == acftFormText)
        out += " default=" + StringToUTF8(t->FDefault) + " max=" + std::to_string(t->FMaxLength);
      out += "]";
    }
  }
  return out;
}

// Every field is kept with its instruction, its result or none, and a form field with its data;
// a result over paragraphs is one field. So through RTF and DOCX saves and back (before: the
// fields without a result and the form fields were gone, the table of contents one per paragraph).
TEST_F(RtfWrite, FieldsKeepTheirInstructionsAndFormDataThroughEverySave) {
  ReadInto(Doc.get(), test::KRtfFields);
  const std::string want =
      "[TOC \\o \"1-3\" over paragraphs][MERGEFIELD Surname][MERGEFIELD City][FORMCHECKBOX name=Agreed checked]"
      "[FORMDROPDOWN name=Colour entries=Red,Green,Blue chosen=1][FORMTEXT name=Remark default=typed max=20]"
      "[XE \"Term\"][TC \"Heading\" \\l 1][TA \\l \"Case\" \\c 1]";
  EXPECT_EQ(FieldsOf(Doc.get()), want);
  EXPECT_EQ(StringToUTF8(Doc->Paras()->GetParas(4)->GetPlainText()).find("Green"), 5u);
  auto through = [](TKDNLogDocEditor *AFrom, TKDNLogDocEditor *ATo, bool ARtf) {
    TMemoryStream s;
    if (ARtf)
      TKDNWriteRTF(AFrom).SaveToStream(&s);
    else
      TKDNWriteDOCX(AFrom).SaveToStream(&s);
    s.SetPosition(0);
    if (ARtf)
      TKDNReadRTF(ATo).LoadFromStream(&s, false);
    else
      TKDNReadDOCX(ATo).LoadFromStream(&s);
  };
  TKDNErrorManager errors;
  TKDNLogDocEditor rtf1(aldtMain, &errors, nullptr), docx1(aldtMain, &errors, nullptr),
      rtf2(aldtMain, &errors, nullptr);
  through(Doc.get(), &rtf1, true);
  EXPECT_EQ(FieldsOf(&rtf1), want);
  through(Doc.get(), &docx1, false);
  EXPECT_EQ(FieldsOf(&docx1), want);
  through(&docx1, &rtf2, true);
  EXPECT_EQ(FieldsOf(&rtf2), want);
  const std::string rtf = Save();
  EXPECT_EQ(CountOf(rtf, "TOC"), 1) << rtf;
  EXPECT_EQ(CountOf(rtf, "{\\field"), 9) << rtf;
}

TEST_F(RtfWrite, TabStops) {
  TKDNLogPara *p = Para(u"x");
  TKDNTabStops *tabs = p->AddPAPX()->AddTabStops();
  tabs->Add(36, atsaLeft, atslNone);
  tabs->Add(72, atsaRight, atslDot);
  tabs->Add(90, atsaClear, atslNone);
  tabs->Add(108, atsaDecimal, atslMiddleDot);
  EXPECT_NE(Body(Save()).find("\\tx720\\tqr\\tldot\\tx1440\\tqdec\\tlmdot\\tx2160\\q"), std::string::npos) << Save();
}

TEST_F(RtfWrite, NamesAndAddressesAreEscaped) {
  Doc->GetMasterCHP()->FFontName = u"F{1}";
  TKDNLogPara *p = Para(u"");
  p->AppendHyperlink(Doc->Hyperlinks()->Add(u"http://x/}\\\"", ahtURL), u"link");
  p->AppendBookmark(u"b}k");
  TKDNCharStyle *style = Doc->Styles()->AddChar(u"cs1", u"My}\\Style\u00e9");
  p->Runs()->Add()->SetText(u"styled");
  p->Items(p->Count() - 1)->AddCHPX()->SetStyle(style);
  const std::string rtf = Save();
  EXPECT_NE(rtf.find("{\\f0\\fnil\\fcharset0 F\\{1\\};}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\field{\\*\\fldinst HYPERLINK \"http://x/\\}\\\\%22\"}{\\fldrslt "), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\*\\bkmkstart b\\}k}{\\*\\bkmkend b\\}k}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find(" My\\}\\\\Style\\u233\\'e9;}"), std::string::npos) << rtf;
}

TEST_F(RtfWrite, EachHyperlinkGetsItsOwnField) {
  TKDNLogPara *p = Para(u"");
  TKDNHyperlink *a = Doc->Hyperlinks()->Add(u"http://a/", ahtURL);
  TKDNHyperlink *b = Doc->Hyperlinks()->Add(u"target", ahtBookmark);
  p->AppendHyperlink(a, u"a1");
  p->AppendHyperlink(a, u"a2");
  p->AppendHyperlink(b, u"b");
  p->AppendPlainText(u" after");
  const std::string body = Body(Save());
  EXPECT_EQ(CountOf(body, "{\\field"), 2) << body;
  EXPECT_NE(body.find("HYPERLINK \"http://a/\"}{\\fldrslt "), std::string::npos);
  EXPECT_NE(body.find("HYPERLINK \\\\l \"target\"}{\\fldrslt "), std::string::npos) << body;
  // Both runs of the first link are in its field, closed before the second.
  const size_t a2 = body.find(" a2"), second = body.find("HYPERLINK \\\\l");
  EXPECT_LT(a2, second);
  EXPECT_EQ(body.substr(a2, 6), " a2}}{");
}

TEST_F(RtfWrite, SimpleFields) {
  TKDNLogPara *p = Para(u"");
  auto *one = p->Runs()->AddSimpleField(nullptr, std::make_unique<TKDNSimpleField>(u"PAGE", asftPage).release(), true);
  one->SetText(u"1");
  auto *two = p->Runs()->AddSimpleField(
      nullptr, std::make_unique<TKDNSimpleField>(u"NUMPAGES {x}", asftNumpages).release(), true);
  two->SetText(u"9");
  const std::string body = Body(Save());
  EXPECT_NE(body.find("{\\field{\\*\\fldinst  PAGE}{\\fldrslt {\\plain\\rtlch\\afs20\\ltrch\\cf0\\fs20\\f0 1}}}"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("{\\field{\\*\\fldinst  NUMPAGES \\{x\\}}{\\fldrslt {\\plain"), std::string::npos) << body;
}

// A field whose result is locked stays locked through an RTF save and back, and through DOCX: a
// field kept with its instruction and one whose result layout makes (before: the lock was read
// from neither format's RTF and written to none).
TEST_F(RtfWrite, ALockedFieldStaysLockedThroughEverySave) {
  ReadInto(Doc.get(), "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard Year: "
                      "{\\field\\fldlock{\\*\\fldinst DATE \\\\@ \"yyyy\"}{\\fldrslt 2020}} page "
                      "{\\field\\fldlock{\\*\\fldinst PAGE}{\\fldrslt 1}} "
                      "free {\\field{\\*\\fldinst DATE}{\\fldrslt 1/1/2020}}\\par}");
  // Each field's instruction and whether it is locked, in order.
  auto locks = [](TKDNLogDocEditor *ADoc) {
    std::string out;
    TKDNLogPara *p = ADoc->Paras()->GetParas(0);
    for (int r = 0; p && r < p->Count(); ++r) {
      TKDNCharRun *run = p->Items(r);
      if (run->Type_() == acrtSimpleField) {
        const TKDNSimpleField *f = static_cast<TKDNCharRunSimpleField *>(run)->SimpField();
        out += "[" + StringToUTF8(f->InstrText()) + (f->Locked() ? " locked]" : "]");
      } else if (auto *m = dynamic_cast<TKDNCharRunLinked *>(run);
                 m && m->LinkedType() == acrltComplexField && m->GetFirst() == m && m->AsComplex()) {
        out += "[" + StringToUTF8(Trim(m->AsComplex()->InstrText())) + (m->AsComplex()->FLocked ? " locked]" : "]");
      }
    }
    return out;
  };
  const std::string want = "[DATE \\@ \"yyyy\" locked][PAGE locked][DATE]";
  EXPECT_EQ(locks(Doc.get()), want);
  const std::string rtf = Save();
  EXPECT_EQ(CountOf(rtf, "{\\field\\fldlock{\\*\\fldinst "), 2) << rtf;
  TKDNErrorManager errors;
  TKDNLogDocEditor rtf1(aldtMain, &errors, nullptr), docx1(aldtMain, &errors, nullptr);
  ReadInto(&rtf1, rtf);
  EXPECT_EQ(locks(&rtf1), want);
  TMemoryStream s;
  TKDNWriteDOCX(&rtf1).SaveToStream(&s);
  s.SetPosition(0);
  TKDNReadDOCX(&docx1).LoadFromStream(&s);
  EXPECT_EQ(locks(&docx1), want);
}

TEST_F(RtfWrite, NotesAreWrittenInline) {
  Para(u"body");
  TKDNLogPara *note = Doc->AppendFootnote();
  note->AppendPlainText(u"first");
  note->Paras()->AppendPara(u"second");
  if (auto *item = Doc->FootnotesList()->Last()) item->SetEndPara(note->Paras()->Last());
  TKDNLogPara *end = Doc->AppendEndnote();
  end->AppendPlainText(u"last word");
  const std::string body = Body(Save());
  const size_t fn = body.find("\\plain\\super\\chftn{\\footnote{}\\super\\chftn\\pard");
  ASSERT_NE(fn, std::string::npos) << body;
  // The note's paragraphs stay apart.
  const size_t first = body.find("first", fn), par = body.find("\\par\\pard", fn), second = body.find("second", fn);
  EXPECT_LT(first, par);
  EXPECT_LT(par, second);
  // An endnote is a footnote group marked as the other kind of note.
  EXPECT_NE(body.find("{\\footnote\\ftnalt{}\\super\\chftn\\pard"), std::string::npos) << body;
  EXPECT_EQ(body.find("{\\endnote"), std::string::npos);
}

// The marks a paragraph list shows for its notes, in order.
std::vector<std::string> NoteMarks(TKDNLogParas *AParas) {
  std::vector<std::string> marks;
  for (int i = 0; i < AParas->Count(); ++i)
    if (auto *para = dynamic_cast<TKDNLogPara *>(AParas->GetItems(i)))
      for (int r = 0; r < para->Count(); ++r)
        if (auto *mark = dynamic_cast<TKDNCharRunFootnote *>(para->Items(r)))
          marks.push_back(StringToUTF8(mark->GetText()));
  return marks;
}

// Each way of numbering notes is written for footnotes and endnotes apart, and read back: the marks
// in the text and in the notes show as they did.
TEST_F(RtfWrite, NoteNumberFormatsAreKept) {
  const struct {
    TKDNNumberingStyleType Style;
    const char *Word;
    std::vector<std::string> Marks;
  } formats[] = {
      {anstDecimal, "ar", {"1", "2"}},      {anstLowerLetter, "alc", {"a", "b"}}, {anstUpperLetter, "auc", {"A", "B"}},
      {anstLowerRoman, "rlc", {"i", "ii"}}, {anstUpperRoman, "ruc", {"I", "II"}},
  };
  const int n = static_cast<int>(std::size(formats));
  for (int f = 0; f < n; ++f) {
    // Endnotes take another format than footnotes, so that the two cannot be mixed up.
    const auto &foot = formats[f], &end = formats[(f + 3) % n];
    SCOPED_TRACE(std::string(foot.Word) + " " + end.Word);
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    doc.Paras()->AppendPara(u"Test text");
    doc.AppendFootnote()->AppendPlainText(u"foot one");
    doc.AppendEndnote()->AppendPlainText(u"end one");
    doc.AppendFootnote()->AppendPlainText(u"foot two");
    doc.AppendEndnote()->AppendPlainText(u"end two");
    for (int i = 0; i < 2; ++i) {
      doc.FootnotesList()->Items(i)->FNumStyle = foot.Style;
      doc.EndnotesList()->Items(i)->FNumStyle = end.Style;
    }
    TMemoryStream out;
    TKDNWriteRTF(&doc).SaveToStream(&out);
    const std::string rtf(reinterpret_cast<const char *>(out.Memory()), static_cast<size_t>(out.Size()));
    EXPECT_EQ(CountWord(rtf, std::string("ftnn") + foot.Word), 1) << rtf;
    EXPECT_EQ(CountWord(rtf, std::string("aftnn") + end.Word), 1) << rtf;
    TKDNLogDocEditor back(aldtMain, &errors, nullptr);
    ReadInto(&back, rtf);
    ASSERT_EQ(back.FootnotesList()->Count(), 2);
    ASSERT_EQ(back.EndnotesList()->Count(), 2);
    std::vector<std::string> body = {foot.Marks[0], end.Marks[0], foot.Marks[1], end.Marks[1]};
    EXPECT_EQ(NoteMarks(back.Paras()), body);
    EXPECT_EQ(NoteMarks(back.Footnotes()->Paras()), foot.Marks);
    EXPECT_EQ(NoteMarks(back.Endnotes()->Paras()), end.Marks);
  }
}

// Per body paragraph: its mark's tracked change ("-" deleted, "+" inserted, "." none), author and
// whether it has the time 2024-03-05 14:30.
std::string MarkRevisions(TKDNLogDocEditor *ADoc) {
  std::string out;
  for (int i = 0; i < ADoc->Paras()->Count(); ++i) {
    const TKDNRevisionData *r = ADoc->Paras()->GetParas(i)->MarkRevision();
    if (!r) {
      out += ".|";
      continue;
    }
    out += r->FRevType == artDelete ? "-" : r->FRevType == artInsert ? "+" : "?";
    out += StringToUTF8(r->FAuthor);
    out += r->FDate == EncodeDateTime(2024, 3, 5, 14, 30, 0, 0) ? " dated|" : " undated|";
  }
  return out;
}

// A deleted and an inserted paragraph mark, as word processors write them (the change words in
// the mark's own group, or in force at it), and as a package reader gives them to the model, are
// read and written again through two saves (before: the reader dropped them, the writer wrote
// none, and accepting the changes no longer joined the paragraphs).
TEST_F(RtfWrite, ParagraphMarkRevisionsAreKept) {
  const std::string d = std::to_string(RtfDateTimeToDttm(EncodeDateTime(2024, 3, 5, 14, 30, 0, 0)));
  const std::string rtf = R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}{\*\revtbl {Unknown;}{Ann;}{Bob;}})"
                          R"(\pard Gone mark{\deleted\revauthdel1\revdttmdel)" +
                          d + R"( \par}\pard New mark{\revised\revauth2\revdttm)" + d +
                          R"( \par}\pard {\deleted\revauthdel2\revdttmdel)" + d +
                          R"( old words\par}\pard Live\par\pard Last})";
  const std::string want = "-Ann dated|+Bob dated|-Bob dated|.|.|";
  ReadInto(Doc.get(), rtf);
  ASSERT_EQ(MarkRevisions(Doc.get()), want);
  for (int round = 1; round <= 2; ++round) {
    const std::string saved = Save();
    auto back = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);
    ReadInto(back.get(), saved);
    EXPECT_EQ(MarkRevisions(back.get()), want) << "round " << round << ": " << saved;
    Doc = std::move(back);
  }
  // The model's own marks, as a package reader leaves them.
  Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);
  for (const auto &[text, type, author] :
       {std::tuple{u"Deleted mark", artDelete, u"Ann"}, {u"Inserted mark", artInsert, u"Bob"}}) {
    auto revision = std::make_unique<TKDNRevisionData>();
    revision->FRevType = type;
    revision->FAuthor = author;
    revision->FDate = EncodeDateTime(2024, 3, 5, 14, 30, 0, 0);
    Para(text)->SetMarkRevision(std::move(revision));
  }
  Para(u"Last");
  const std::string saved = Save();
  EXPECT_NE(saved.find("{\\deleted\\revauthdel1\\revdttmdel" + d + "\\par}"), std::string::npos) << saved;
  auto back = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);
  ReadInto(back.get(), saved);
  EXPECT_EQ(MarkRevisions(back.get()), "-Ann dated|+Bob dated|.|") << saved;
}

// The words of each note of a kind (sorted), the paragraphs of its cells included.
std::vector<std::string> NoteTexts(TKDNFootnotesList *ANotes) {
  std::vector<std::string> texts;
  for (int i = 0; ANotes && i < ANotes->Count(); ++i) {
    TKDNFootnoteItem *note = ANotes->Items(i);
    note->CalcLimits();
    TKDNLogParas *story = note->StartPara() ? note->StartPara()->Paras()->RootParas() : nullptr;
    String all;
    for (int k = note->StartPara()->RootIndex(); story && note->EndPara() && k <= note->EndPara()->RootIndex(); ++k)
      all += story->Items(k)->Type_() == alptTable ? story->Items(k)->GetFileText() : story->Items(k)->GetPlainText();
    std::string text;
    for (const std::string &word : test::BlankSeparatedWords(StringToUTF8(all))) text += word + " ";
    texts.push_back(text);
  }
  return texts;
}

// A note whose text stands in a table of the note (its mark in a cell, or a table after its first
// paragraph) keeps that text through two saves (before: the first lost all of it, the second its
// table).
TEST(RtfWriteNotes, NotesHoldingTablesKeepTheirText) {
  const std::string rtf =
      R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}})"
      R"(\pard Body one{\super\chftn{\footnote\trowd\cellx2000\pard\intbl{\super\chftn} FootInCell\cell\row}}\par)"
      R"(\pard Body two{\super\chftn{\footnote\ftnalt\pard\plain{\super\chftn} EndIntro\par)"
      R"(\trowd\cellx2000\pard\intbl EndInCell\cell\row}}\par})";
  TKDNErrorManager errors;
  auto doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &errors, nullptr);
  ReadInto(doc.get(), rtf);
  // A cell's text shows its note mark as the table's file text gives it.
  const std::vector<std::string> foot = {"1 FootInCell "}, end = {"EndInCell EndIntro "};
  ASSERT_EQ(NoteTexts(doc->FootnotesList()), foot);
  ASSERT_EQ(NoteTexts(doc->EndnotesList()), end);
  for (int round = 1; round <= 2; ++round) {
    TMemoryStream out;
    TKDNWriteRTF(doc.get()).SaveToStream(&out);
    const std::string saved(reinterpret_cast<const char *>(out.Memory()), static_cast<size_t>(out.Size()));
    auto back = std::make_unique<TKDNLogDocEditor>(aldtMain, &errors, nullptr);
    ReadInto(back.get(), saved);
    EXPECT_EQ(NoteTexts(back->FootnotesList()), foot) << "round " << round << ": " << saved;
    EXPECT_EQ(NoteTexts(back->EndnotesList()), end) << "round " << round << ": " << saved;
    doc = std::move(back);
  }
}

// The reader takes the document's and the section's words for the notes that follow; symbols,
// which the document has no kind for, count in arabic numbers.
TEST(RtfReadNotes, NumberFormatWords) {
  const struct {
    const char *Words;
    TKDNNumberingStyleType Foot, End;
  } cases[] = {
      {"", anstDecimal, anstDecimal},
      {"\\ftnnrlc\\aftnnrlc", anstLowerRoman, anstLowerRoman},
      {"\\ftnnruc\\aftnnalc", anstUpperRoman, anstLowerLetter},
      {"\\ftnnauc\\aftnnar", anstUpperLetter, anstDecimal},
      {"\\ftnnchi\\aftnnchi", anstDecimal, anstDecimal},
      {"\\ftnnrlc\\sectd\\sftnnalc\\saftnnruc", anstLowerLetter, anstUpperRoman},
      {"\\ftnnalc\\ftnnar9", anstLowerLetter, anstDecimal},  // a value outside the kinds changes nothing
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Words);
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    ReadInto(&doc, std::string("{\\rtf1") + c.Words + " x{\\footnote a}{\\footnote\\ftnalt b}}");
    ASSERT_EQ(doc.FootnotesList()->Count(), 1);
    ASSERT_EQ(doc.EndnotesList()->Count(), 1);
    EXPECT_EQ(doc.FootnotesList()->Items(0)->FNumStyle, c.Foot);
    EXPECT_EQ(doc.EndnotesList()->Items(0)->FNumStyle, c.End);
  }
}

TEST_F(RtfWrite, NoteInsideALinkLeavesTheLinkOpen) {
  TKDNHyperlink *a = Doc->Hyperlinks()->Add(u"http://a/", ahtURL);
  TKDNLogPara *p = Para(u"");
  p->AppendHyperlink(a, u"before");
  Doc->AppendFootnote()->AppendPlainText(u"note");
  p->AppendHyperlink(a, u"after");
  // Save() checks that the groups balance.
  const std::string body = Body(Save());
  EXPECT_EQ(CountOf(body, "{\\field"), 2) << body;
  EXPECT_NE(body.find(" after}}"), std::string::npos) << body;
}

TEST_F(RtfWrite, TablesAndCells) {
  TKDNTable *table = Doc->Paras()->AddTable(2, 1);
  table->GetCells(0, 0)->SetWidth(100);
  table->GetCells(1, 0)->SetWidth(150.4);
  TKDNLogParas *cell = table->GetCells(0, 0)->Paras();
  CellPara(cell)->AppendPlainText(u"a");
  cell->AppendPara(u"b");
  Para(u"after");
  const std::string body = Body(Save());
  // The right edges at whole points (100, 250.4 rounded to 250) from the row's left edge, the
  // first cell's margin (5.6 pt) left of where its text stands.
  EXPECT_NE(body.find("\\trleft-112"), std::string::npos) << body;
  EXPECT_NE(body.find("\\cellx1888"), std::string::npos) << body;
  EXPECT_NE(body.find("\\cellx4888"), std::string::npos);
  EXPECT_NE(body.find("{\\pard\\intbl\\trowd"), std::string::npos) << body;
  EXPECT_NE(body.find("\\trftsWidth3\\trwWidth5008"), std::string::npos) << body;
  const size_t a = body.find(" a\\par\\pard\\intbl"), b = body.find(" b\\cell");
  EXPECT_NE(a, std::string::npos) << body;
  EXPECT_NE(b, std::string::npos);
  EXPECT_EQ(CountOf(body, "\\cell"), 2 + 2);  // two \cellx, two \cell
  EXPECT_NE(body.find("\\row}\\pard"), std::string::npos);
  EXPECT_EQ(body.find("\\itap"), std::string::npos);
  // A run's \\plain in a cell says again that it is in the table (other readers end the table's
  // state at \\plain); outside, it does not.
  EXPECT_EQ(CountOf(body, "\\plain\\intbl"), 2) << body;
  EXPECT_EQ(CountOf(body, "\\plain"), 3) << body;
}

// A row's exact height is written negative, a least height positive; both read back as they were.
TEST_F(RtfWrite, RowHeightsLeastAndExactReadBack) {
  TKDNTable *table = Doc->Paras()->AddTable(1, 3);
  for (int r = 0; r < 3; ++r) {
    table->GetCells(0, r)->SetWidth(100);
    CellPara(table->GetCells(0, r)->Paras())->AppendPlainText(u"x");
  }
  table->GetRows(0)->SetAHeight(20);
  table->GetRows(1)->SetAHeight(30.5);
  table->GetRows(1)->SetExactHeight(true);
  const std::string rtf = Save();
  EXPECT_EQ(CountOf(rtf, "\\trrh400\\"), 1) << rtf;
  EXPECT_EQ(CountOf(rtf, "\\trrh-610\\"), 1) << rtf;
  EXPECT_EQ(CountWord(rtf, "trrh"), 2) << rtf;
  auto back = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);
  ReadInto(back.get(), rtf);
  TKDNTable *read = nullptr;
  for (int i = 0; i < back->Paras()->Count() && !read; ++i)
    read = dynamic_cast<TKDNTable *>(back->Paras()->GetItems(i));
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->Count(), 3);
  const struct {
    double Height;
    bool Exact;
  } want[] = {{20, false}, {30.5, true}, {0, false}};
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    EXPECT_DOUBLE_EQ(read->GetRows(r)->AHeight(), want[r].Height);
    EXPECT_EQ(read->GetRows(r)->ExactHeight(), want[r].Exact);
  }
}

TEST_F(RtfWrite, AMergeContinuesOnlyUnderACellOfAMerge) {
  // Two columns, three rows; cells by column and row.
  TKDNTable *table = Doc->Paras()->AddTable(2, 3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c) table->GetCells(c, r)->SetWidth(100);
  table->GetCells(0, 0)->SetMergedRoot(true);
  table->GetCells(0, 1)->SetMerged(true);
  table->GetCells(0, 1)->SetMergedLast(true);
  // Flagged as continuing, with nothing above it to continue.
  table->GetCells(1, 2)->SetMerged(true);
  table->GetCells(1, 2)->SetMergedLast(true);
  const std::string body = Body(Save());
  EXPECT_EQ(CountOf(body, "\\clvmgf"), 1) << body;
  EXPECT_EQ(CountOf(body, "\\clvmrg"), 1) << body;
  const size_t row1 = body.find("\\row}");
  ASSERT_NE(row1, std::string::npos);
  EXPECT_GT(body.find("\\clvmrg"), row1);
  EXPECT_LT(body.find("\\clvmrg"), body.find("\\row}", row1 + 1));
}

TEST_F(RtfWrite, ListLabelsAreTheLayouts) {
  TKDNNumbering *last = Doc->Numberings()->Add(1, 1);
  ASSERT_NE(last, nullptr);
  TKDNNumberingsList *list = Doc->Numberings()->FindList(1);
  list->Items(0)->FStyle = anstDecimal;
  list->Items(0)->FText = u"%1.";
  list->Items(1)->FStyle = anstLowerLetter;
  list->Items(1)->FText = u"%1.%2)";
  const int levels[] = {0, 1, 1, 0, 1};
  for (int level : levels) Para(u"x")->AddPAPX()->SetNumbering(list->Items(level));
  const std::string rtf = Save();
  size_t at = 0;
  for (const char *label : {"1.", "1.a)", "1.b)", "2.", "2.a)"}) {
    at = rtf.find("{\\listtext\\pard\\plain " + std::string(label) + "\\tab}", at);
    EXPECT_NE(at, std::string::npos) << label << " " << rtf;
  }
}

TEST_F(RtfWrite, NestedTablesNameTheirLevel) {
  TKDNTable *outer = Doc->Paras()->AddTable(2, 1);
  TKDNLogParas *cell = outer->GetCells(0, 0)->Paras();
  CellPara(cell)->AppendPlainText(u"before");
  TKDNTable *inner = cell->AddTable(2, 2);
  CellPara(inner->GetCells(1, 1)->Paras())->AppendPlainText(u"deep");
  const std::string body = Body(Save());
  EXPECT_EQ(CountOf(body, "\\nestcell"), 4) << body;
  EXPECT_EQ(CountOf(body, "{\\*\\nesttableprops\\trowd"), 2);
  EXPECT_EQ(CountOf(body, "\\nestrow}"), 2);
  EXPECT_NE(body.find("\\pard\\intbl\\itap2\\q"), std::string::npos);
  EXPECT_NE(body.find(" deep\\nestcell"), std::string::npos);
  EXPECT_NE(body.find("\\plain\\intbl\\itap2"), std::string::npos);
  // The outer cell's mark stands in a paragraph of the outer level after the inner table.
  EXPECT_NE(body.find("{\\nonesttables\\par}\\pard\\intbl\\itap1\\cell"), std::string::npos) << body;
  EXPECT_NE(body.find("\\pard\\intbl\\itap1\\q"), std::string::npos);
}

TEST_F(RtfWrite, ListsAndTheirLabels) {
  TKDNLogPara *p = Para(u"item");
  p->BeginNumbering(anstDecimal);
  TKDNLogPara *q = Para(u"next");
  q->BeginNumbering(anstDecimal);
  TKDNNumbering *level = p->PAPX()->GetNumbering();
  ASSERT_NE(level, nullptr);
  q->PAPX()->SetNumbering(level);
  level->FText = u"%1.";
  const std::string rtf = Save();
  EXPECT_NE(rtf.find("{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\listtext\\pard\\plain 1.\\tab}\\ls"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\listtext\\pard\\plain 2.\\tab}\\ls"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\listid1000}}{\\*\\listoverridetable{\\listoverride\\listid1000\\listoverridecount0\\ls1}}"),
            std::string::npos);
}

TEST_F(RtfWrite, LevelKindsAndStarts) {
  TKDNNumbering *last = Doc->Numberings()->Add(1, 8);
  ASSERT_NE(last, nullptr);
  TKDNNumberingsList *list = Doc->Numberings()->FindList(1);
  const std::vector<std::pair<TKDNNumberingStyleType, int>> kinds = {
      {anstNone, 255},     {anstBullet, 23},     {anstDecimal, 0},     {anstDecimalParen, 0},    {anstUpperRoman, 1},
      {anstLowerRoman, 2}, {anstUpperLetter, 3}, {anstLowerLetter, 4}, {anstLowerLetterParen, 4}};
  ASSERT_EQ(list->Count(), 9);
  for (int k = 0; k < 9; ++k) {
    list->Items(k)->FStyle = kinds[static_cast<size_t>(k)].first;
    list->Items(k)->FStartVal = k == 2 ? 5 : 0;
    list->Items(k)->FText = u"%" + IntToStr(k + 1) + u".";
  }
  Para(u"x")->AddPAPX()->SetNumbering(list->Items(2));
  const std::string rtf = Save();
  size_t at = 0;
  for (int k = 0; k < 9; ++k) {
    const std::string kw = "{\\listlevel\\levelnfc" + std::to_string(kinds[static_cast<size_t>(k)].second);
    at = rtf.find(kw, at);
    ASSERT_NE(at, std::string::npos) << k << " " << rtf;
    // A list that starts at 5 is read back starting at 5.
    EXPECT_NE(rtf.find(k == 2 ? "\\levelstartat5" : "\\levelstartat1", at), std::string::npos);
  }
  // The label counts from the start; the higher levels without a number of their own count in
  // decimals.
  EXPECT_NE(rtf.find("{\\listtext\\pard\\plain 5.\\tab}"), std::string::npos) << rtf;
}

// ---- Lists as other readers count them, and the labels read back here

// A list of ALevels levels ("%1." decimal, then "%2." lower letters, "%3)" lower roman).
TKDNNumberingsList *MakeList(TKDNLogDocEditor *ADoc, int AId, int ALevels) {
  ADoc->Numberings()->Add(AId, ALevels - 1);
  TKDNNumberingsList *list = ADoc->Numberings()->FindList(AId);
  const TKDNNumberingStyleType kinds[] = {anstDecimal, anstLowerLetter, anstLowerRoman};
  const char16_t *texts[] = {u"%1.", u"%2.", u"%3)"};
  for (int k = 0; k < ALevels; ++k) {
    list->Items(k)->FStyle = kinds[k % 3];
    list->Items(k)->FText = texts[k % 3];
  }
  return list;
}

// A paragraph of the text on level ALevel of AList (no list: nil).
void ListPara(TKDNLogDocEditor *ADoc, const char16_t *AText, TKDNNumberingsList *AList = nullptr, int ALevel = 0) {
  TKDNLogPara *p = ADoc->Paras()->AppendPara(AText);
  if (AList) p->AddPAPX()->SetNumbering(AList->Items(ALevel));
}

// A list of a case: its levels, the list (by its place in the case) whose count it goes on with,
// the levels it starts anew (bits) and the start of its second level.
struct ListDef {
  int Levels;
  int CountsWith = -1;
  uint16_t Restarts = 0;
  int SecondStart = 0;
};

// A paragraph of a case: its text, list (by its place in the case; -1: none) and level.
struct ItemDef {
  const char16_t *Text;
  int List = -1;
  int Level = 0;
};

struct ListCase {
  const char *Name;
  std::vector<ListDef> Lists;
  std::vector<ItemDef> Items;
  // The paragraphs as the page shows them: label and text.
  std::vector<std::string> Shown;

  void Build(TKDNLogDocEditor *ADoc) const {
    std::vector<TKDNNumberingsList *> lists;
    for (const ListDef &def : Lists) {
      TKDNNumberingsList *list = MakeList(ADoc, static_cast<int>(lists.size()) + 1, def.Levels);
      if (def.CountsWith >= 0) list->FCountsWithId = def.CountsWith + 1;
      list->FRestartLevels = def.Restarts;
      if (def.Levels > 1) list->Items(1)->FStartVal = def.SecondStart;
      lists.push_back(list);
    }
    for (const ItemDef &item : Items)
      ListPara(ADoc, item.Text, item.List >= 0 ? lists[static_cast<size_t>(item.List)] : nullptr, item.Level);
  }
};

const ListCase ListCases[] = {
    // A second list that starts the first one's count anew; the first one's items after it count
    // on from the new start.
    {"Restart",
     {{1}, {1, 0, 1}},
     {{u"one", 0}, {u"two", 0}, {u"three", 0}, {u"between"}, {u"again", 1}, {u"on", 0}, {u"further", 0}},
     {"1. one", "2. two", "3. three", "between", "1. again", "2. on", "3. further"}},
    // A new start of a deeper level (at 5) ends at the next item above it.
    {"RestartOfADeeperLevel",
     {{2}, {2, 0, 2, 5}},
     {{u"one", 0},
      {u"sub", 0, 1},
      {u"two", 0},
      {u"sub", 0, 1},
      {u"again", 1, 1},
      {u"on", 0, 1},
      {u"three", 0},
      {u"deep", 0, 1},
      {u"end"}},
     {"1. one", "a. sub", "2. two", "a. sub", "e. again", "f. on", "3. three", "a. deep", "end"}},
    // A list continued across another paragraph, by itself and by a list that counts with it.
    {"Continued",
     {{2}, {2, 0}},
     {{u"one", 0}, {u"sub", 0, 1}, {u"between"}, {u"two", 1}, {u"sub", 1, 1}, {u"three", 0}, {u"end"}},
     {"1. one", "a. sub", "between", "2. two", "a. sub", "3. three", "end"}},
    // A deep level, on the document's last paragraph.
    {"DeepLast", {{3}}, {{u"first", 0}, {u"second", 0, 1}, {u"third", 0, 2}}, {"1. first", "a. second", "i) third"}},
    // The last paragraph on the level of the one before it.
    {"LastLevelAgain", {{2}}, {{u"top", 0}, {u"sub", 0, 1}, {u"next", 0, 1}}, {"1. top", "a. sub", "b. next"}},
};

const ListCase &CaseNamed(std::string_view AName) {
  for (const ListCase &c : ListCases)
    if (AName == c.Name) return c;
  throw std::invalid_argument("no list case of that name");
}

void PrintTo(const ListCase &ACase, std::ostream *AOut) {
  *AOut << ACase.Name;
}

std::string ShownText(TKDNLogPara *APara) {
  std::string text;
  for (int i = 0; i < APara->Count(); ++i)
    if (APara->Items(i)->Type_() == acrtText) text += StringToUTF8(APara->Items(i)->RawText());
  const std::string label = StringToUTF8(APara->NumbText());
  return label.empty() ? text : label + " " + text;
}

// The paragraphs of a document with their labels, as the layout numbers them.
std::vector<std::string> Shown(TKDNLogDocEditor *ADoc) {
  TKDNListLabels(ADoc, ADoc).NumberAll(ADoc->Paras());
  std::vector<std::string> shown;
  for (int i = 0; i < ADoc->Paras()->Count(); ++i) shown.push_back(ShownText(ADoc->Paras()->GetParas(i)));
  return shown;
}

struct RtfWriteLists : RtfWrite, ::testing::WithParamInterface<ListCase> {};

TEST_P(RtfWriteLists, LabelsReadBackAsShown) {
  GetParam().Build(Doc.get());
  ASSERT_EQ(Shown(Doc.get()), GetParam().Shown);
  const std::string rtf = Save();
  TKDNErrorManager errors;
  TKDNLogDocEditor back(aldtMain, &errors, nullptr);
  ReadInto(&back, rtf);
  EXPECT_EQ(Shown(&back), GetParam().Shown) << rtf;
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfWriteLists, ::testing::ValuesIn(ListCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// Other readers count the items of one \listid together and take a new start only from a list's
// own level: a list that counts on with another names that one's id, one that starts anew has
// its own, and the items after it are written in it.
TEST_F(RtfWrite, ListsThatCountTogetherShareTheirListId) {
  CaseNamed("Restart").Build(Doc.get());
  TKDNNumberingsList *c = MakeList(Doc.get(), 3, 1);
  c->FCountsWithId = 1;
  ListPara(Doc.get(), u"alike", c);
  // A list that shows its items otherwise names the other's id with its own level formats.
  TKDNNumberingsList *d = MakeList(Doc.get(), 4, 1);
  d->FCountsWithId = 1;
  d->Items(0)->FText = u"(%1)";
  ListPara(Doc.get(), u"unlike", d);
  const std::string rtf = Save();
  EXPECT_NE(rtf.find("{\\*\\listoverridetable{\\listoverride\\listid1000\\listoverridecount0\\ls1}"
                     "{\\listoverride\\listid1001\\listoverridecount0\\ls2}"
                     "{\\listoverride\\listid1000\\listoverridecount0\\ls3}"
                     "{\\listoverride\\listid1000\\listoverridecount1{\\lfolevel\\listoverrideformat1{\\listlevel"
                     "\\levelnfc0\\li0\\fi0\\jclisttab\\tx0\\levelstartat1{\\leveltext\\'03(\\'00);}"
                     "{\\levelnumbers\\'02;}\\rtlch\\afs20\\ltrch\\cf0\\fs20\\f0}}\\ls4}}"),
            std::string::npos)
      << rtf;
  const char *written[] = {"1.\\tab}\\ls1", "2.\\tab}\\ls1", "3.\\tab}\\ls1", "1.\\tab}\\ls2",
                           "2.\\tab}\\ls2", "3.\\tab}\\ls2", "4.\\tab}\\ls2", "(5)\\tab}\\ls4"};
  size_t at = 0;
  for (const char *w : written) {
    at = rtf.find(w, at);
    ASSERT_NE(at, std::string::npos) << w << " " << rtf;
  }
}

// A reader that takes the last paragraph's level only from its style finds it there; the style
// has the name of the paragraph's own.
TEST_F(RtfWrite, TheLastParagraphsLevelIsInItsStyle) {
  CaseNamed("LastLevelAgain").Build(Doc.get());
  std::string rtf = Save();
  EXPECT_NE(rtf.find("{\\s0\\ilvl1 Normal;}}"), std::string::npos) << rtf;
  EXPECT_EQ(CountWord(rtf, "s"), 2) << rtf;
  EXPECT_NE(rtf.find("\\pard\\s0{\\listtext\\pard\\plain b.\\tab}\\ls1\\ilvl1"), std::string::npos) << rtf;
  TKDNParaStyle *style = Doc->Styles()->AddPara(u"List Para");
  Doc->Paras()->GetParas(2)->PAPX()->SetStyle(style);
  // A paragraph with a style of the document: that style carries the level, no style is added.
  rtf = Save();
  EXPECT_NE(rtf.find("{\\s1\\ilvl1\\"), std::string::npos) << rtf;
  EXPECT_EQ(CountOf(rtf, "List Para;}"), 1) << rtf;
  // On the first level it needs none.
  Doc->Paras()->GetParas(2)->PAPX()->SetNumbering(Doc->Numberings()->FindList(1)->Items(0));
  rtf = Save();
  EXPECT_EQ(rtf.find("{\\s1\\ilvl"), std::string::npos) << rtf;
  EXPECT_EQ(CountOf(rtf, "List Para;}"), 1) << rtf;
}

// A drop cap of three lines, its letter 28 points high, before the rest of its word; then another
// paragraph.
void DropCapDocument(TKDNLogDocEditor *ADoc) {
  TKDNLogPara *drop = ADoc->Paras()->AppendPara(u"D");
  ADoc->Paras()->AppendPara(u"rop cap.");
  ADoc->Paras()->AppendPara(u"Next.");
  drop->Items(0)->AddCHPX()->SetSize(28);
  TKDNParaFrame *frame = drop->AddFrame();
  frame->FDropCap = 1;
  frame->FLines = 3;
  frame->FWrap = 2;
}

// Readers that leave frames out of the text keep a drop cap's letter where it begins the next
// paragraph, in a group with the drop cap's words; read back here, it is the drop cap it was.
TEST_F(RtfWrite, ADropCapBeginsItsParagraph) {
  DropCapDocument(Doc.get());
  const std::string rtf = Save();
  const std::string body = Body(rtf);
  EXPECT_EQ(CountWord(body, "par"), 1) << body;
  EXPECT_EQ(CountWord(body, "wraparound"), 0) << body;
  EXPECT_NE(body.find("{\\dropcapli3\\dropcapt1\\plain\\rtlch\\afs56\\ltrch\\cf0\\fs56\\f0 "
                      "D}\\plain\\rtlch\\afs20\\ltrch\\cf0\\fs20\\f0 rop "
                      "cap.\\par"),
            std::string::npos)
      << body;
  TKDNErrorManager errors;
  TKDNLogDocEditor back(aldtMain, &errors, nullptr);
  ReadInto(&back, rtf);
  ASSERT_EQ(Shown(&back), (std::vector<std::string>{"D", "rop cap.", "Next."}));
  const TKDNParaFrame *frame = back.Paras()->GetParas(0)->Frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->FDropCap, 1);
  EXPECT_EQ(frame->FLines, 3);
  ASSERT_NE(back.Paras()->GetParas(0)->Items(0)->CHPX(), nullptr);
  EXPECT_EQ(back.Paras()->GetParas(0)->Items(0)->CHPX()->GetSize(), 28);
  for (int i = 1; i < 3; ++i) EXPECT_EQ(back.Paras()->GetParas(i)->Frame(), nullptr) << i;
  // A drop cap with no paragraph after it stays a frame of its own.
  Doc->Paras()->Clear();
  Para(u"D")->AddFrame()->FDropCap = 1;
  EXPECT_NE(Body(Save()).find("\\wrapdefault\\ql\\sl259\\slmult1\\sa160\\plain\\rtlch\\afs20\\ltrch\\cf0\\fs20\\f0 D}"),
            std::string::npos)
      << Save();
}

// Drop-cap words read here: on a framed paragraph (as other writers write a drop cap), and on a
// group of letters that begins a paragraph.
TEST(RtfReadDropCaps, FramedParagraphsAndLetterGroups) {
  const std::pair<const char *, int> cases[] = {
      {"{\\rtf1\\pard\\pvpara\\phcol\\dropcapli2\\dropcapt2{\\fs56 W}\\par\\pard ord}", 2},
      {"{\\rtf1\\pard\\ls1{\\dropcapli2\\dropcapt2\\fs56 W}ord}", 2},
      // Words without letters make no drop cap, and end with their group.
      {"{\\rtf1\\pard{\\dropcapli2\\dropcapt2}W\\par ord}", 0},
  };
  for (const auto &[rtf, kind] : cases) {
    SCOPED_TRACE(rtf);
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    ReadInto(&doc, rtf);
    ASSERT_EQ(Shown(&doc), (std::vector<std::string>{"W", "ord"}));
    const TKDNParaFrame *frame = doc.Paras()->GetParas(0)->Frame();
    EXPECT_EQ(frame ? frame->FDropCap : 0, kind);
    if (kind) {
      EXPECT_EQ(frame->FLines, 2);
    }
    EXPECT_TRUE(!doc.Paras()->GetParas(1)->Frame() || doc.Paras()->GetParas(1)->Frame()->FDropCap == 0);
  }
}

// frames.docx (made by Tests/data/rtf/frames/make_frames.py): three paragraphs with the same frame
// between two paragraphs without one.
std::unique_ptr<TKDNLogDocEditor> LoadFramesDocx(TKDNErrorManager *AErrors) {
  auto doc = std::make_unique<TKDNLogDocEditor>(aldtMain, AErrors, nullptr);
  TKDNReadDOCX(doc.get()).LoadFromFile(UTF8ToString(test::DataFile("rtf/frames/frames.docx").string()));
  return doc;
}

const std::vector<std::string> kFramesText = {"Before the frame.", "First line of the frame.",
                                              "Test a checkbox within a textbox", "Third line of the frame.",
                                              "After the frame."};

std::vector<std::string> TrimmedShown(TKDNLogDocEditor *ADoc) {
  std::vector<std::string> shown = Shown(ADoc);
  for (std::string &s : shown) {
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    while (!s.empty() && s.back() == ' ') s.pop_back();
  }
  return shown;
}

// A frame of several paragraphs (a frame the file gives without a drop cap) keeps every paragraph
// in it: each is written with the frame's words and read back in the frame.
TEST(RtfWriteFrames, EveryParagraphOfAFrameIsKept) {
  TKDNErrorManager errors;
  std::unique_ptr<TKDNLogDocEditor> doc = LoadFramesDocx(&errors);
  ASSERT_EQ(TrimmedShown(doc.get()), kFramesText);
  TMemoryStream out;
  TKDNWriteRTF(doc.get()).SaveToStream(&out);
  const std::string rtf(reinterpret_cast<const char *>(out.Memory()), static_cast<size_t>(out.Size()));
  EXPECT_EQ(CountWord(rtf, "dropcapt"), 0) << rtf;
  EXPECT_EQ(CountWord(rtf, "absw"), 3) << rtf;
  TKDNLogDocEditor back(aldtMain, &errors, nullptr);
  ReadInto(&back, rtf);
  ASSERT_EQ(TrimmedShown(&back), kFramesText) << rtf;
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const TKDNParaFrame *frame = back.Paras()->GetParas(i)->Frame();
    if (i == 0 || i == 4) {
      EXPECT_EQ(frame, nullptr);
      continue;
    }
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->FW, 4320);
    EXPECT_EQ(frame->FX, 1440);
    EXPECT_EQ(frame->FY, 720);
    EXPECT_EQ(frame->FHAnchor, 1);  // the margin
    EXPECT_TRUE(frame->FDropCap != 1 && frame->FDropCap != 2) << frame->FDropCap;
  }
}

// LibreOffice lays out the paragraphs of our RTF's frame as it does those of the DOCX. Its text
// export leaves frames out (of the DOCX as well), so the pages are compared: their lines as
// pdftotext reads them, sorted.
TEST(RtfWriteFramesPeer, LibreOfficeShowsEveryParagraphOfTheFrame) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  namespace fs = std::filesystem;
  const fs::path dir = test::FreshTestFolder("quorvel-rtf-frames");
  fs::copy_file(test::DataFile("rtf/frames/frames.docx"), dir / "frames.docx");
  TKDNErrorManager errors;
  std::unique_ptr<TKDNLogDocEditor> doc = LoadFramesDocx(&errors);
  TMemoryStream out;
  TKDNWriteRTF(doc.get()).SaveToStream(&out);
  std::ofstream(dir / "ours.rtf", std::ios::binary)
      .write(reinterpret_cast<const char *>(out.Memory()), static_cast<std::streamsize>(out.Size()));
  test::CommandOutput("cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() + " --headless --convert-to pdf frames.docx ours.rtf >/dev/null 2>&1");
  auto lines = [&](const char *APdf) {
    std::vector<std::string> result;
    std::istringstream text(test::CommandOutput("pdftotext -raw '" + (dir / APdf).string() + "' - 2>/dev/null"));
    for (std::string line; std::getline(text, line);) {
      line.erase(std::remove(line.begin(), line.end(), '\f'), line.end());
      while (!line.empty() && line.back() == ' ') line.pop_back();
      while (!line.empty() && line.front() == ' ') line.erase(0, 1);
      if (!line.empty()) result.push_back(line);
    }
    std::sort(result.begin(), result.end());
    return result;
  };
  const std::vector<std::string> want = lines("frames.pdf"), got = lines("ours.pdf");
  std::vector<std::string> all = kFramesText;
  std::sort(all.begin(), all.end());
  EXPECT_EQ(want, all) << "LibreOffice's pages of the DOCX";
  EXPECT_EQ(got, want);
  fs::remove_all(dir);
}

// A reader that skips \u shows the fallback bytes in the header's code page: unrtf's text
// (which prints those bytes as Latin-1) keeps the letters, and pandoc, which reads \u, agrees.
TEST(RtfWriteFallbackPeer, ReadersWithoutUnicodeShowTheLetters) {
  KDN_REQUIRE_TOOL(test::HaveCommand("unrtf"), "unrtf");
  KDN_REQUIRE_TOOL(test::HaveCommand("pandoc"), "pandoc");
  namespace fs = std::filesystem;
  const fs::path dir = test::FreshTestFolder("quorvel-rtf-fallback");
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  doc.Paras()->AppendPara(u"caf\u00e9, na\u00efve, \u00c5ngstr\u00f6m");
  TMemoryStream out;
  TKDNWriteRTF(&doc).SaveToStream(&out);
  std::ofstream(dir / "ours.rtf", std::ios::binary)
      .write(reinterpret_cast<const char *>(out.Memory()), static_cast<std::streamsize>(out.Size()));
  const std::string latin1 = test::CommandOutput("unrtf --text '" + (dir / "ours.rtf").string() + "' 2>/dev/null");
  std::string unrtf;
  for (const char c : latin1) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x80) {
      unrtf += c;
    } else {
      unrtf += static_cast<char>(0xC0 | (b >> 6));
      unrtf += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  // Before: "caf, nave, ngstrm".
  EXPECT_NE(unrtf.find("café, naïve, Ångström"), std::string::npos) << unrtf;
  const std::string pandoc =
      test::CommandOutput("pandoc -f rtf -t plain '" + (dir / "ours.rtf").string() + "' 2>/dev/null");
  EXPECT_NE(pandoc.find("café, naïve, Ångström"), std::string::npos) << pandoc;
  fs::remove_all(dir);
}

// LibreOffice reads the labels of every list case as they are shown, and a drop cap's letter in
// its word.
TEST(RtfWriteListsPeer, LibreOfficeShowsTheLabels) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  namespace fs = std::filesystem;
  const fs::path dir = test::FreshTestFolder("quorvel-rtf-lists");
  std::vector<std::pair<std::string, std::vector<std::string>>> expected;
  TKDNErrorManager errors;
  auto write = [&](const std::string &AName, TKDNLogDocEditor &ADoc) {
    TMemoryStream out;
    TKDNWriteRTF(&ADoc).SaveToStream(&out);
    std::ofstream(dir / (AName + ".rtf"), std::ios::binary)
        .write(reinterpret_cast<const char *>(out.Memory()), static_cast<std::streamsize>(out.Size()));
  };
  for (const ListCase &c : ListCases) {
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    c.Build(&doc);
    write(c.Name, doc);
    expected.emplace_back(c.Name, c.Shown);
  }
  {
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    DropCapDocument(&doc);
    write("DropCap", doc);
    expected.emplace_back("DropCap", std::vector<std::string>{"Drop cap.", "Next."});
  }
  test::CommandOutput("cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() +
                      " --headless --convert-to 'txt:Text (encoded):UTF8' *.rtf >/dev/null 2>&1");
  for (const auto &[name, shown] : expected) {
    SCOPED_TRACE(name);
    std::string text = test::ReadFileBytes(dir / (name + ".txt"));
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    EXPECT_EQ(test::TextParagraphs(text, false), shown);
  }
  fs::remove_all(dir);
}

// LibreOffice reads our RTF's tracked changes and comment: its DOCX of it holds the insertion and
// the deletion with their authors and times (the deletion no further than the deleted words) and
// the comment with its author, initials, date and text.
TEST(RtfWriteChangesPeer, LibreOfficeReadsTheChangesAndTheComment) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  namespace fs = std::filesystem;
  const fs::path dir = test::FreshTestFolder("quorvel-rtf-changes");
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  AddChangesAndComment(&doc);
  TMemoryStream out;
  TKDNWriteRTF(&doc).SaveToStream(&out);
  std::ofstream(dir / "ours.rtf", std::ios::binary)
      .write(reinterpret_cast<const char *>(out.Memory()), static_cast<std::streamsize>(out.Size()));
  test::CommandOutput("cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() + " --headless --convert-to docx ours.rtf >/dev/null 2>&1");
  std::string document, comments;
  for (const test::TZipPart &part : test::ReadZipParts(test::ReadFileBytes(dir / "ours.docx"), test::IsXmlPartName)) {
    if (part.name == "word/document.xml") document = part.data;
    if (part.name == "word/comments.xml") comments = part.data;
  }
  ASSERT_FALSE(document.empty());
  auto has = [](const std::string &AXml, const std::string &AWhat) { return AXml.find(AWhat) != std::string::npos; };
  EXPECT_TRUE(has(document, "w:author=\"Ann\" w:date=\"2024-03-05T14:30:00Z\"")) << document;
  EXPECT_TRUE(has(document, "w:author=\"Ben\" w:date=\"2024-03-05T14:30:00Z\"")) << document;
  EXPECT_TRUE(has(document, ">AddedWords</w:t>") || has(document, "> AddedWords</w:t>")) << document;
  EXPECT_TRUE(has(document, "> DeletedWords</w:delText>")) << document;
  EXPECT_TRUE(has(document, "<w:commentRangeStart")) << document;
  EXPECT_TRUE(has(comments, "w:author=\"Carla\"")) << comments;
  EXPECT_TRUE(has(comments, "w:initials=\"CC\"")) << comments;
  EXPECT_TRUE(has(comments, "w:date=\"2024-03-06")) << comments;
  EXPECT_TRUE(has(comments, ">first line</w:t>") && has(comments, ">second line</w:t>")) << comments;
  fs::remove_all(dir);
}

TEST_F(RtfWrite, SelectionInsideOneParagraph) {
  TKDNLogPara *p = Para(u"alpha beta gamma");
  p->Items(0)->AddCHPX()->SetColor(0x00FF00);
  Para(u"other")->Items(0)->AddCHPX()->SetFontName(u"Courier New");
  TKDNLogSelection sel;
  sel.FirstPos()->Assign(p, 7);
  sel.LastPos()->Assign(p, 11);
  const std::string rtf = Save(&sel);
  EXPECT_NE(Body(rtf).find(" beta}"), std::string::npos) << rtf;
  EXPECT_EQ(rtf.find("alpha"), std::string::npos);
  EXPECT_EQ(rtf.find("other"), std::string::npos);
  EXPECT_NE(rtf.find("Courier New;"), std::string::npos);
  EXPECT_NE(rtf.find("\\red0\\green255\\blue0;"), std::string::npos);
  EXPECT_EQ(CountWord(Body(rtf), "par"), 0);
}

// Charts a package keeps are written as the pictures it gives of them, an object embedded as a
// compound file as itself, and a kept drawing with no picture not at all: the save says which
// drawings the file holds only as their pictures and which it left out (it said nothing).
TEST(RtfWriteDrawings, NotWrittenAsThemselvesAreSaid) {
  auto warnings = [](const TKDNErrorManager &AErrors) {
    std::string s;
    for (const TKDNErrorEntry &e : AErrors.Entries())
      if (e.Number >= 3000 && e.Number <= 3999) s += StringToUTF8(e.Text) + "\n";
    return s;
  };
  {
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadDOCX(&doc).LoadFromFile(UTF8ToString(test::DataFile("docx-kept/kept-objects.docx").string()));
    errors.Clear();
    TMemoryStream out;
    TKDNWriteRTF(&doc).SaveToStream(&out);
    EXPECT_EQ(warnings(errors),
              "drawings lost: 2 charts, diagrams or embedded objects of the document written to the file as the "
              "pictures the file gives of them, not as themselves\n");
  }
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNLogPara *para = doc.Paras()->AppendPara();
  para->Runs()->Add()->SetText(u"Chart:");
  auto blank = std::make_unique<TKDNGraphicRectangle>();
  blank->FFilled = false;
  blank->FKept = std::make_unique<TKDNKeptDrawing>();
  blank->FKept->Xml = "<w:drawing/>";
  blank->FWidth = 100;
  blank->FHeight = 50;
  para->PlaceGraphicAtEnd(std::move(blank));
  TMemoryStream out;
  TKDNWriteRTF(&doc).SaveToStream(&out);
  EXPECT_EQ(warnings(errors),
            "drawings lost: 1 chart, diagram or embedded object of the document with no picture to show, left out "
            "of the file\n");
}

}  // namespace
}  // namespace kdn
