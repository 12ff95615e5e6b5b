// The RTF reader on small inputs: the keyword table, text and its characters, errors, character
// and paragraph properties, tables, destinations (fonts, colours, styles, fields, bookmarks,
// annotations, pictures, notes, headers and footers), and the limits on nesting.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KDNReadRTFTestSupport.h"
#include "TestSupport.h"
#include "formats/KDNReadRTFKeywords.h"
#include "gdi/KDNFontsLinux.h"
#include "layout/KDNGDIRecorder.h"
#include "layout/KDNPaintDoc.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogTable.h"
#include "model/KDNPhyRow.h"
#include "model/KDNRevision.h"
#include "rtl/CodePages.h"
#include "rtl/DateUtils.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"

namespace kdn {
namespace {

using test::U8;

// ---- the keyword table

TEST(RtfKeywordTable, HoldsItsRowsByKindInOrder) {
  auto table = RtfKeywordTable();
  ASSERT_EQ(table.size(), 257u);
  int kinds[4] = {0, 0, 0, 0};
  for (const TRtfKeyword &k : table) ++kinds[k.Kind];
  EXPECT_EQ(kinds[kwdProp], 195);
  EXPECT_EQ(kinds[kwdDest], 54);
  EXPECT_EQ(kinds[kwdChar], 5);
  EXPECT_EQ(kinds[kwdSpec], 3);
  EXPECT_EQ(table.front().Word, "rtf");
  EXPECT_EQ(table[3].Word, "ansicpg");
  EXPECT_EQ(table.back().Word, "\\");
  // Every word is found, and found as its own row.
  for (const TRtfKeyword &k : table) EXPECT_EQ(RtfFindKeyword(k.Word), &k) << k.Word;
  EXPECT_EQ(RtfFindKeyword("foo"), nullptr);
  EXPECT_EQ(RtfFindKeyword("B"), nullptr);  // the table is lower case; the reader folds
}

TEST(RtfKeywordTable, TellingRows) {
  struct Row {
    const char *Word;
    TRtfKWD Kind;
    int Index;
    int32_t Default;
    bool Pass;
  };
  const Row rows[] = {
      {"b", kwdProp, ipropBold, 1, true},
      {"i", kwdProp, ipropItalic, 1, true},
      {"ul", kwdProp, ipropUnderline, 1, true},
      {"strike", kwdProp, ipropStrikeTrough, 1, true},
      {"ql", kwdProp, ipropJust, 0, true},
      {"qc", kwdProp, ipropJust, 1, true},
      {"qr", kwdProp, ipropJust, 2, true},
      {"qj", kwdProp, ipropJust, 3, true},
      {"rtlpar", kwdProp, ipropRtlPar, 1, true},
      {"ltrpar", kwdProp, ipropRtlPar, 0, true},
      {"keepn", kwdProp, ipropKeepNext, 1, true},
      {"outlinelevel", kwdProp, ipropOutlineLevel, 0, false},
      {"caps", kwdProp, ipropAllCaps, 1, true},
      {"scaps", kwdProp, ipropSmallCaps, 1, true},
      {"highlight", kwdProp, ipropHighlight, 0, false},
      {"pard", kwdProp, ipropPard, 1, true},
      {"par", kwdProp, ipropPar, 1, true},
      {"clvertalc", kwdProp, ipropCellVAlign, 1, true},
      {"uldb", kwdProp, ipropULType, 2, true},
      {"ululdbwave", kwdProp, ipropULType, 16, true},
      {"ulw", kwdProp, ipropULType, 1, true},
      {"pngblip", kwdProp, ipropPictType, aptPNG, true},
      {"wmetafile", kwdProp, ipropPictType, aptWMF, true},
      {"wbitmap", kwdProp, ipropPictType, aptRAW, true},
      {"itap", kwdProp, ipropITap, 1, false},
      {"fs", kwdProp, ipropFontSize, 0, false},
      {"fonttbl", kwdDest, idestFontTbl, 0, false},
      {"fldinst", kwdDest, idestFieldInstr, 0, false},
      {"footnote", kwdDest, idestFootnote, 0, false},
      {"nonshppict", kwdDest, idestSkip, 0, false},
      {"{", kwdChar, u'{', 0, false},
      {"\\", kwdChar, u'\\', 0, false},
      {"ldblquote", kwdChar, 0x201C, 0, false},
      {"bin", kwdSpec, ipfnBin, 0, false},
      {"'", kwdSpec, ipfnHex, 0, false},
      {"*", kwdSpec, ipfnSkipDest, 0, false},
      // beyond the table: typographic symbols and the note switch
      {"rquote", kwdChar, 0x2019, 0, false},
      {"emdash", kwdChar, 0x2014, 0, false},
      {"ftnalt", kwdProp, ipropEndnote, 1, true},
  };
  for (const Row &r : rows) {
    const TRtfKeyword *k = RtfFindKeyword(r.Word);
    ASSERT_NE(k, nullptr) << r.Word;
    EXPECT_EQ(k->Kind, r.Kind) << r.Word;
    EXPECT_EQ(k->Index, r.Index) << r.Word;
    EXPECT_EQ(k->Default, r.Default) << r.Word;
    EXPECT_EQ(k->PassDefault, r.Pass) << r.Word;
  }
}

// ---- text

struct RtfRead : test::RtfFixture {};

TEST_F(RtfRead, TextAndCharacters) {
  struct Case {
    const char *Rtf;
    const char *Body;
  };
  const Case cases[] = {
      {R"({\rtf1 a;b})", "a;b"},
      {R"({\rtf1})", ""},
      {R"({\rtf1 \foo x\foo2 y})", "xy"},
      {R"({\rtf1 a{\*\foo text}b})", "ab"},
      {R"({\rtf1 a\par\par b})", "a\n\nb"},
      {R"({\rtf1 a\par b\par})", "a\nb"},
      {"{\\rtf1 a\\\r\nb\r\nc\\\nd}", "a\nbc\nd"},  // backslash before a line end, bare line ends
      {R"({\rtf1 \{\}\\})", "{}\\"},
      {R"({\rtf1 caf\'e9})", "café"},
      {R"({\rtf1 a\'00b})", "ab"},
      {R"({\rtf1 \u-3913 ?x})", "\xEF\x82\xB7x"},
      {R"({\rtf1 \ldblquote x\rdblquote  \lquote y\rquote \emdash\endash\bullet})", "“x” ‘y’—–•"},
      {R"({\rtf1 a\~b\-c\_d})",
       "a\xC2\xA0"
       "bc\xE2\x80\x91"
       "d"},
      {R"({\rtf1 a\tab b\line c\page d})", "a<tab>b<line>c<page>d"},
      // the Unicode fallback: \uc is 1 unless set, counts \'hh as one, and is kept per group
      {R"({\rtf1 \u233?x})", "éx"},
      {R"({\rtf1 \u233\'e9x})", "éx"},
      {R"({\rtf1 \uc1\u233 \'00x})", "éx"},
      {R"({\rtf1 \uc1\u8364\'80x})", "€x"},
      {R"({\rtf1 \uc0\u8364\'80})", "€€"},
      {R"({\rtf1 \uc2\u233\'e9\'e9x})", "éx"},
      {R"({\rtf1 \uc2\u233 ab c})", "é c"},
      {R"({\rtf1 {\uc2\u233 xy}\u233 zw})", "ééw"},
      {R"({\rtf1 \u233{x}})", "éx"},  // a group ends the fallback
      {R"({\rtf1 \u55357\u56832 ?})", "\xF0\x9F\x98\x80"},
      {R"({\rtf1 \u-10179\u-8704 ?})", "\xF0\x9F\x98\x80"},
      {R"({\rtf1 \u128512 ?})", "\xF0\x9F\x98\x80"},
      // bytes decode in the document's code page
      {R"({\rtf1\ansi\ansicpg1251 \'c0\'e1})", "Аб"},
      {R"({\rtf1\ansi\ansicpg1252 \'80})", "€"},
      {R"({\rtf1\ansi\ansicpg932 \'82\'a0\'83\'41x})", "あアx"},
      {R"({\rtf1\ansi\ansicpg936 \'c4\'e3})", "你"},
      {R"({\rtf1\ansi\ansicpg1251\uc1\u8364\'88x})", "€x"},
      // bytes decode in the code page of the current font's character set, else the document's;
      // a group, \plain (the default font) and the associated font of double-byte text choose it
      {R"({\rtf1{\fonttbl{\f0\fcharset204 X;}}\f0 \'e9})", "й"},
      {R"({\rtf1\ansicpg1251{\fonttbl{\f0\fcharset0 X;}{\f1 Y;}{\f2\fcharset1 Z;}}\f0\'c0\f1\'c0\f2\'c0\f7\'c0})",
       "ÀААА"},
      {R"({\rtf1\deff0{\fonttbl{\f0\fcharset0 A;}{\f1\fcharset128 J;}}{\f1 \'82\'a0}\'e9\f1\'82\'a0\plain\'e9})",
       "あéあé"},
      {R"({\rtf1{\fonttbl{\f0\fcharset0 A;}{\f1\fcharset128 J;}}\loch\f0\hich\af0\dbch\af1 \'82\'a0})", "あ"},
      {R"({\rtf1{\fonttbl{\f0\fcharset0 A;}{\f1\fcharset128 J;}}\f0\rtlch\af1\ltrch \'e9})", "é"},
      {R"({\rtf1{\fonttbl{\f1\fcharset134 S;}}\f1\uc2\u20320\'c4\'e3\'c4\'e3})", "你你"},
      {R"({\rtf1\mac\ansicpg10001{\fonttbl\f0\fcharset77 H;\f1\fcharset78 K;}\f1 \'82\'a0\f0 \'a9})", "あ©"},
      // a trail byte given as a character, escaped where it is a brace or a backslash
      {R"({\rtf1{\fonttbl{\f1\fcharset128 J;}}\f1 \'83A\'95\\\'96\{})", "ア表本"},
      {R"({\rtf1{\fonttbl{\f1\fcharset136 B;}}\f1 \'b3\\\'a5\'5c})", "許功"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Rtf);
    Load(c.Rtf);
    EXPECT_EQ(Body(), c.Body);
  }
}

// The word rtlpar makes the paragraphs that follow right to left until ltrpar or pard; a group
// restores the direction it started with.
TEST_F(RtfRead, RtlParMakesParagraphsRightToLeft) {
  Load(
      "{\\rtf1 \\rtlpar a\\par b\\par\\ltrpar c\\par\\rtlpar d\\par\\pard e\\par"
      "{\\rtlpar f\\par}g\\par}");
  const bool want[] = {true, true, false, true, false, true, false};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Para(i)->PAPX() && Para(i)->PAPX()->FRTL, want[i]);
  }
}

// RTF aligns to the page's sides, with \ql its default; the document aligns to a paragraph's start
// and end, and a right-to-left paragraph starts on the right.
TEST_F(RtfRead, RightToLeftAlignmentIsThePagesSide) {
  struct Case {
    const char *Words;
    TKDNPapTextAlign Align;
  };
  const Case cases[] = {
      {R"(\rtlpar\qr)", kdptaLeft},  {R"(\qr\rtlpar)", kdptaLeft},   {R"(\rtlpar\ql)", kdptaRight},
      {R"(\rtlpar)", kdptaRight},    {R"(\rtlpar\qc)", kdptaCenter}, {R"(\rtlpar\qj)", kdptaJustify},
      {R"(\ltrpar\qr)", kdptaRight}, {R"(\qr)", kdptaRight},         {R"(\ql)", kdptaLeft},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Words);
    Load(std::string(R"({\rtf1\pard)") + c.Words + " x\\par}");
    ASSERT_NE(Para(0)->PAPX(), nullptr);
    EXPECT_EQ(Para(0)->PAPX()->GetStyleAlignment(), c.Align);
  }
}

TEST_F(RtfRead, ErrorsStopTheLoadWithTheirCode) {
  struct Case {
    const char *Rtf;
    const char *Message;
  };
  // The numbered sentence, then why in words.
  const Case cases[] = {
      {R"({\rtf1 x)", "Error while reading RTF document: the file ends inside an open group"},
      {R"({\rtf1 \'zz})", R"(Error while reading RTF document: a character after \' is not a hex digit)"},
      {"{\\rtf1 x\\", "Error while reading RTF document: the file ends inside a control word"},
      {"{\\rtf1 \\b-", "Error while reading RTF document: the file ends inside a control word"},
      {R"({\rtf1 \intbl\itap65 x\cell})",
       "Error while reading RTF document: groups or tables are nested deeper than the reader accepts"},
      {"x{\\rtf1}", R"(Error while reading RTF document: the file does not begin with {\rtf)"},
      // Binary data that counts more bytes than follow, in a picture and in the text.
      {R"({\rtf1 {\pict\pngblip\bin100 ab}})",
       R"(Error while reading RTF document: a block of binary data (\bin) runs past the end of the file)"},
      {R"({\rtf1 x\bin50 abc})",
       R"(Error while reading RTF document: a block of binary data (\bin) runs past the end of the file)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Rtf);
    EXPECT_EQ(LoadError(c.Rtf), c.Message);
    // What was read stays, and the document is still usable.
    EXPECT_GE(Doc->Paras()->Count(), 1);
  }
}

// A number beyond 32 bits costs only its word: it takes the nearest end of the range, and the load
// says so once.
TEST_F(RtfRead, ANumberBeyond32BitsIsClampedWithAWarning) {
  Load(R"({\rtf1 \fs99999999999999999999999999999999 x\par\pard\li-99999999999\fi4294967296 y\par)"
       R"(\pard\li2147483648 z\par})");
  EXPECT_EQ(Body(), "x\ny\nz");
  // (the size, clamped to the range, is then bounded to the largest font size)
  EXPECT_DOUBLE_EQ(Run(0, 0)->CHPX()->GetSize(), 1638);
  EXPECT_DOUBLE_EQ(Para(1)->PAPX()->GetIndentLeft(), -2147483648.0 / 20);
  EXPECT_DOUBLE_EQ(Para(1)->PAPX()->GetIndentFirstLine(), 2147483647 / 20.0);
  EXPECT_DOUBLE_EQ(Para(2)->PAPX()->GetIndentLeft(), 2147483647 / 20.0);
  ASSERT_EQ(Errors.WarningCount(), 2);
  EXPECT_EQ(U8(Errors.Entries().front().Text),
            R"(RTF: a number beyond 32 bits is taken as the nearest number in range )"
            R"((\fs999999999999999999999999..., 7 bytes from the start))");
  // A count of one byte is one byte.
  Errors.Clear();
  Load(R"({\rtf99999999999 x})");
  ASSERT_EQ(Errors.WarningCount(), 1);
  EXPECT_EQ(U8(Errors.Entries().front().Text),
            R"(RTF: a number beyond 32 bits is taken as the nearest number in range (\rtf99999999999, 1 byte from )"
            R"(the start))");
  // The ends of the range themselves are no warning.
  Errors.Clear();
  Load(R"({\rtf1 \li-2147483648\ri2147483647 x})");
  EXPECT_EQ(Body(), "x");
  EXPECT_EQ(Errors.WarningCount(), 0);
}

// Input that does not begin with the document's group is refused, before anything is cleared or
// added: markup or noise never becomes text.
TEST_F(RtfRead, InputThatIsNotRtfIsRefused) {
  using namespace std::string_literals;
  const std::string refused[] = {
      ""s,
      " \r\n\t"s,
      "hello world"s,
      "<html><body><p>{\\rtf1 x}</p></body></html>"s,
      "}{\\rtf1 x}"s,
      "/{\\rtf1 x}"s,
      "\\rtf1 x"s,
      "{\\foo{\\rtf1 x}}"s,
      "{ \\rtf1 x}"s,
      "\0{\\rtf1 x}"s,
      "\xFF\xFE{\0\\\0r\0t\0f\0"s,
      "\xEF\xBB\xBF\xEF\xBB\xBF{\\rtf1 x}"s,
  };
  for (const std::string &in : refused) {
    SCOPED_TRACE(in);
    Load("{\\rtf1 kept}");
    EXPECT_EQ(LoadError(in), "Error while reading RTF document: the file does not begin with {\\rtf");
    EXPECT_EQ(Body(), "kept");
    // Appended or pasted, the list is left alone too.
    TMemoryStream s;
    s.Write(in.data(), static_cast<Integer>(in.size()));
    s.SetPosition(0);
    TKDNLogParas paste(nullptr, Doc->ParaManager());
    try {
      TKDNReadRTF(Doc.get()).LoadFromStream(&s, &paste, false);
      ADD_FAILURE() << "no exception";
    } catch (const EKDNReadRTF &e) {
      EXPECT_EQ(e.Code(), 2);
    }
    EXPECT_EQ(paste.Count(), 0);
  }
  // Blanks and a UTF-8 byte-order mark may come first.
  for (const std::string &in : {"\xEF\xBB\xBF{\\rtf1 x}"s, "\r\n {\\rtf1 x}"s, "\xEF\xBB\xBF\n\t{\\rtf x}"s}) {
    SCOPED_TRACE(in);
    Load(in);
    EXPECT_EQ(Body(), "x");
  }
}

TEST_F(RtfRead, WhatFollowsTheDocumentsGroupIsNoText) {
  using namespace std::string_literals;
  for (const std::string &tail : {"\r\n"s, "\r\n\0"s, "\0"s, "}"s, "junk{\\b y}\\par z"s, "\0\0{\\rtf1 w}"s}) {
    SCOPED_TRACE(tail);
    Load("{\\rtf1 x\\par}" + tail);
    EXPECT_EQ(Body(), "x");
    EXPECT_EQ(Doc->Paras()->Count(), 1);
    EXPECT_EQ(U8(Doc->GetFileText()).find('\0'), std::string::npos);
  }
}

// Every numeric word at the ends of the parameter's range, where each word has its effect: in the
// font, colour, style and list tables, in text, in a row definition, a cell, a picture and a
// bookmark. Under the undefined-behaviour sanitizer an overflow in negating, scaling or adding
// a parameter stops the test; a load either ends or raises the reader's error.
TEST_F(RtfRead, EveryNumericWordTakesTheEndsOfItsRange) {
  std::vector<const TRtfKeyword *> words;
  for (const TRtfKeyword &k : RtfKeywordTable())
    if (k.Kind == kwdProp || (k.Kind == kwdSpec && k.Index == ipfnBin)) words.push_back(&k);
  for (const TRtfKeyword &k : RtfKeywordTableAdded())
    if (k.Kind == kwdProp) words.push_back(&k);
  ASSERT_GT(words.size(), 200u);
  for (const char *param : {"-2147483648", "2147483647"}) {
    for (const TRtfKeyword *k : words) {
      const std::string w = "\\" + std::string(k->Word) + param;
      SCOPED_TRACE(w);
      const std::string rtf =
          "{\\rtf1\\ansi" + w + "{\\fonttbl{\\f0" + w + " Arial;}}{\\colortbl;" + w + ";}{\\stylesheet{\\s1" + w +
          " A;}{\\*\\cs2" + w + " B;}}{\\*\\listtable{\\list{\\listlevel" + w +
          "{\\leveltext\\'01\\'00;}{\\levelnumbers;}}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1" + w +
          "\\ls1}}{\\pn" + w + "}" + w + " x\\par\\trowd" + w + "\\cellx1000" + w + "\\cellx2000\\pard\\intbl" + w +
          " a\\cell b\\cell\\row\\pard\\ls1" + w + " y{\\pict\\pngblip" + w + " 00}{\\*\\bkmkstart" + w +
          " m}z{\\*\\bkmkend m}" + w + "\\sect" + w + " q\\par}";
      const std::string error = LoadError(rtf);
      EXPECT_TRUE(error == "no exception" || error.rfind("Error while reading RTF document", 0) == 0) << error;
      EXPECT_GE(Doc->Paras()->Count(), 1);
    }
  }
}

// Sections: each paragraph that ends one holds its page, orientation, margins, columns and
// break; the document's own section is the last one; \sectd starts a section from the document's
// page (margins of 1 inch where the file gives none).
TEST_F(RtfRead, SectionsKeepTheirPages) {
  Load(R"({\rtf1\paperw12240\paperh15840\margl1000 a\par\sect\sectd\lndscpsxn\pgwsxn15840\pghsxn12240\marglsxn720)"
       R"(\margtsxn500\cols2\colsx360\sbknone b\sect\sectd\lndscpsxn c\par\sect\sect\sectd d})");
  EXPECT_EQ(Body(), "a\nb\nc\n\nd");
  struct Section {
    double Width, Height, Left, Right, Top;
    int Cols;
    TKDNSEPType Type;
  };
  const Section expected[] = {
      {612, 792, 50, 72, 72, 0, astUndefined},
      {792, 612, 36, 72, 25, 2, astContinous},
      {792, 612, 50, 72, 72, 0, astUndefined},
      {792, 612, 50, 72, 72, 0, astUndefined},  // an empty section of its own paragraph
      {612, 792, 50, 72, 72, 0, astUndefined},  // the document's
  };
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const TKDNSEP *sep = i < 4 ? Para(i)->SEP() : Doc->SEP();
    ASSERT_NE(sep, nullptr);
    const Section &e = expected[i];
    EXPECT_DOUBLE_EQ(sep->GetPageWidth(), e.Width);
    EXPECT_DOUBLE_EQ(sep->GetPageHeight(), e.Height);
    EXPECT_DOUBLE_EQ(sep->GetMargLeft(), e.Left);
    EXPECT_DOUBLE_EQ(sep->GetMargRight(), e.Right);
    EXPECT_DOUBLE_EQ(sep->GetMargTop(), e.Top);
    EXPECT_EQ(sep->FCols->Count(), e.Cols);
    if (e.Cols) {
      EXPECT_DOUBLE_EQ(sep->FCols->Items(0)->FSpace, 18);
    }
    EXPECT_EQ(sep->FType, e.Type);
  }
  EXPECT_EQ(Para(4)->SEP(), nullptr);
  // An appended or pasted text ends its sections' paragraphs and leaves the page alone.
  TKDNLogParas pasted(nullptr, Doc->ParaManager());
  TKDNReadRTF reader(Doc.get());
  TMemoryStream s;
  const std::string rtf = R"({\rtf1\sectd\pgwsxn15840 p\sect q})";
  s.Write(rtf.data(), static_cast<Integer>(rtf.size()));
  s.SetPosition(0);
  reader.LoadFromStream(&s, &pasted, false);
  EXPECT_EQ(test::DumpParas(&pasted), "p\nq");
  EXPECT_DOUBLE_EQ(Doc->SEP()->GetPageWidth(), 612);
}

TEST_F(RtfRead, MillionsOfOpenGroupsEndWithAClearError) {
  std::string rtf = "{\\rtf1 ";
  rtf.append(2'000'000, '{');
  EXPECT_EQ(LoadError(rtf),
            "Error while reading RTF document: groups or tables are nested deeper than the reader accepts");
  std::string deep = "{\\rtf1 ";
  for (int i = 0; i < TKDNReadRTF::MaxGroupDepth - 1; ++i) deep += '{';
  deep += 'x';
  for (int i = 0; i < TKDNReadRTF::MaxGroupDepth; ++i) deep += '}';
  Load(deep);
  EXPECT_EQ(Body(), "x");
}

TEST_F(RtfRead, AnEmptyInputLeavesOneParagraph) {
  Load("{\\rtf1}");
  ASSERT_EQ(Doc->Paras()->Count(), 1);
  EXPECT_EQ(U8(Doc->Paras()->GetPlainText()), "");
}

// ---- character properties

TEST_F(RtfRead, CharacterKeywords) {
  // A size is kept also where it is the master's (RTF's 12 points for a document read).
  Load(R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue255;})"
       R"(\B b\b0 n\b1x {\i i}\ul u\ul0 n\uldb d\ulnone n{\ulwave w}{\ulth\ul0 z})"
       R"({\strike s}{\fs25 f}{\fs24 m}{\fs30 big{\fs24 small}}{\cf2 c}{\cf5 d}{\super p}{\sub q}{\chcbpat1 h}})");
  TKDNLogPara *p = Para(0);
  std::string got;
  for (int i = 0; i < p->Runs()->Count(); ++i) {
    TKDNCharRun *r = p->Runs()->GetItems(i);
    TKDNCHPX *x = r->_CHPX();
    got += U8(r->GetText()) + ":" + (x && x->GetBold() ? "B" : "") + (x && x->GetItalic() ? "I" : "") +
           (x && x->GetStrikeThrough() ? "S" : "") + (x ? "u" + std::to_string(x->GetUnderline()) : "") +
           (x && x->Assigned(kdciSize) ? "s" + std::to_string(x->GetSize()).substr(0, 4) : "") +
           (x && x->Assigned(kdciColor) ? "c" + std::to_string(x->GetColor()) : "") +
           (x ? "v" + std::to_string(x->GetSubSuperscript()) : "") +
           (x && x->Assigned(kdciFillColor) ? "h" + std::to_string(x->GetFillColor()) : "") + " ";
  }
  EXPECT_EQ(got,
            "b:Bu0v0 n:u0v0 x :Bu0v0 i:BIu0v0 u:Bu1v0 n:Bu0v0 d:Bu3v0 n:Bu0v0 w:Bu15v0 z:Bu0v0 s:BSu0v0 "
            "f:Bu0s12.5v0 m:Bu0s12.0v0 big:Bu0s15.0v0 small:Bu0s12.0v0 c:Bu0c255v0 d:Bu0c0v0 p:Bu0v2 q:Bu0v1 "
            "h:Bu0v0h16711680 ");
}

TEST_F(RtfRead, HiddenTextAndPageBreaksBeforeAreKept) {
  Load(R"({\rtf1{\stylesheet{\s1\pagebb Chapter;}{\*\cs2\v Secret;}}\pard a{\v hidden}b\v c\v0 d\par)"
       R"(\pard\pagebb e\par\pard f\par\pard\s1 g\par})");
  TKDNLogPara *p = Para(0);
  std::string got;
  for (int i = 0; i < p->Runs()->Count(); ++i) {
    TKDNCharRun *r = p->Runs()->GetItems(i);
    got += U8(r->GetText()) + (r->_CHPX() && r->_CHPX()->GetHidden() ? "(v) " : " ");
  }
  EXPECT_EQ(got, "a hidden(v) b c(v) d ");
  auto breakBefore = [&](int AIndex) { return Para(AIndex)->PAPX() && Para(AIndex)->PAPX()->GetPageBreakBefore(); };
  EXPECT_FALSE(breakBefore(0));
  EXPECT_TRUE(breakBefore(1));
  EXPECT_FALSE(breakBefore(2));
  auto *chapter = dynamic_cast<TKDNParaStyle *>(Doc->Styles()->FindByName(u"Chapter", astPara));
  ASSERT_TRUE(chapter && chapter->FPAPX);
  EXPECT_TRUE(chapter->FPAPX->GetPageBreakBefore());
  auto *secret = dynamic_cast<TKDNCharStyle *>(Doc->Styles()->FindByName(u"Secret", astCharRun));
  ASSERT_TRUE(secret && secret->FCHPX);
  EXPECT_TRUE(secret->FCHPX->GetHidden());
}

TEST_F(RtfRead, FontTable) {
  struct Case {
    const char *Rtf;
    const char *Font;
  };
  const Case cases[] = {
      {R"({\rtf1{\fonttbl{\f0\froman\fcharset0 Times New Roman{\*\falt Times};}{\f1 Courier;}}\f0 x})",
       "Times New Roman"},
      {R"({\rtf1{\fonttbl{\f0\froman Times New Roman;}{\f1 Courier;}}\f1 x})", "Courier"},
      {R"({\rtf1{\fonttbl{\f0 Times;}}\f7 x})", "Arial"},
      // entries without groups of their own still name their fonts
      {R"({\rtf1{\fonttbl\f0\fswiss Helvetica;\f1\fmodern Courier;}\f1 x})", "Courier"},
      {R"({\rtf1{\fonttbl{\f0 \'c1\'c2;}}\f0 x})", "ÁÂ"},
      // a name is in its font's character set
      {R"({\rtf1\ansicpg1252{\fonttbl{\f0\fcharset128 \'82\'6c\'82\'72 \'96\'be\'92\'a9;}}\f0 x})", "ＭＳ 明朝"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Rtf);
    Load(c.Rtf);
    ASSERT_NE(Run(0, 0)->_CHPX(), nullptr);
    EXPECT_EQ(U8(Run(0, 0)->_CHPX()->GetFontName()), c.Font);
  }
}

TEST_F(RtfRead, ColorTableEntries) {
  // An entry of only ';' repeats the one before; an index past the table gives the master colour.
  Load(R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue255;;}{\cf1 a}{\cf3 c}{\cf4 d}})");
  const uint32_t want[] = {0xFF0000, 0x0000FF, 0};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Run(0, i)->_CHPX()->GetColor(), want[i]);
  }
}

// ---- paragraph properties

TEST_F(RtfRead, ParagraphKeywords) {
  struct Case {
    const char *Keywords;
    double Left, Right, First, Hanging, Before, After, Spacing;
    TKDNPAPLineSpacingType SpacingType;
    TKDNPapTextAlign Align;
  };
  // A document read starts from RTF's single lines without space after paragraphs.
  Load(R"({\rtf1 x})");
  TKDNPAP *m = Doc->GetMasterPAP();
  EXPECT_DOUBLE_EQ(m->FSpaceAfter, 0);
  EXPECT_EQ(m->FLineSpacingType, aplstSingle);
  const double ml = m->FLineSpacing;
  const TKDNPAPLineSpacingType mt = m->FLineSpacingType;
  const Case cases[] = {
      {R"(\fi-360\li720)", 36, 0, 0, 18, 0, m->FSpaceAfter, ml, mt, kdptaLeft},
      {R"(\fi360\ri100)", 0, 5, 18, 0, 0, m->FSpaceAfter, ml, mt, kdptaLeft},
      {R"(\fi0)", 0, 0, 0, 0, 0, m->FSpaceAfter, ml, mt, kdptaLeft},
      {R"(\sl-240)", 0, 0, 0, 0, 0, m->FSpaceAfter, 1, aplstExactly, kdptaLeft},
      {R"(\sl360)", 0, 0, 0, 0, 0, m->FSpaceAfter, 1.5, aplstAtLeast, kdptaLeft},
      {R"(\sl360\sl0)", 0, 0, 0, 0, 0, m->FSpaceAfter, ml, mt, kdptaLeft},
      {R"(\sb120\sa240\qc)", 0, 0, 0, 0, 6, 12, ml, mt, kdptaCenter},
      {R"(\qr)", 0, 0, 0, 0, 0, m->FSpaceAfter, ml, mt, kdptaRight},
      {R"(\qj)", 0, 0, 0, 0, 0, m->FSpaceAfter, ml, mt, kdptaJustify},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Keywords);
    Load(std::string("{\\rtf1\\pard") + c.Keywords + " A\\par}");
    TKDNPAPX *p = Para(0)->PAPX();
    ASSERT_NE(p, nullptr);
    EXPECT_DOUBLE_EQ(p->GetIndentLeft(), c.Left);
    EXPECT_DOUBLE_EQ(p->GetIndentRight(), c.Right);
    EXPECT_DOUBLE_EQ(p->GetIndentFirstLine(), c.First);
    EXPECT_DOUBLE_EQ(p->GetIndentHanging(), c.Hanging);
    EXPECT_DOUBLE_EQ(p->GetSpaceBefore(), c.Before);
    EXPECT_DOUBLE_EQ(p->GetSpaceAfter(), c.After);
    EXPECT_DOUBLE_EQ(p->GetLineSpacing(), c.Spacing);
    EXPECT_EQ(p->GetLineSpacingType(), c.SpacingType);
    EXPECT_EQ(p->GetAlignment(), c.Align);
  }
}

// A paragraph gives its indents in full: what its style indents and its own words leave out is
// no indent (as other readers of RTF set it), and a 0 it gives is a 0 it holds against its style.
// A list item's indents are its level's.
TEST_F(RtfRead, AParagraphsIndentsAreItsOwnNotItsStyles) {
  struct Case {
    const char *Style;
    const char *Para;
    double Left, Right, First, Hanging;
  };
  const Case cases[] = {
      {R"(\li1080\ri720\fi-360)", "", 0, 0, 0, 0},     {R"(\li1080\ri720\fi-360)", R"(\li0)", 0, 0, 0, 0},
      {R"(\li-1080)", R"(\li0)", 0, 0, 0, 0},          {R"(\li1080\fi360)", R"(\li720)", 36, 0, 0, 0},
      {R"(\li1080\fi-360)", R"(\fi-180)", 0, 0, 0, 9}, {R"(\ri720)", R"(\li360\ri360\fi360)", 18, 18, 18, 0},
  };
  for (const Case &c : cases) {
    const std::string rtf = std::string("{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1") + c.Style +
                            " Indented;}}\\pard\\plain\\s1" + c.Para + " x\\par}";
    SCOPED_TRACE(rtf);
    Load(rtf);
    TKDNPAPX *p = Para(0)->PAPX();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->GetStyle(), nullptr);
    TKDNParaData data;
    Para(0)->SetupParaData(&data);
    EXPECT_DOUBLE_EQ(data.FIndentLeft, c.Left);
    EXPECT_DOUBLE_EQ(data.FIndentRight, c.Right);
    EXPECT_DOUBLE_EQ(data.FIndentFirstLine, c.First);
    EXPECT_DOUBLE_EQ(data.FIndentHanging, c.Hanging);
    // The 0 is the paragraph's own: a save writes it back and layout sets it over the style's.
    EXPECT_TRUE(p->Has(kdpiIndentLeft));
  }
  // A list item takes its level's indents where it gives none.
  Load(R"({\rtf1{\stylesheet{\s0 Normal;}{\s1\li1080 Indented;}}{\*\listtable{\list\listtemplateid1)"
       R"({\listlevel\levelnfc0\levelstartat1{\leveltext\'02\'00.;}{\levelnumbers\'01;}\li720\fi-360}\listid7}})"
       R"({\*\listoverridetable{\listoverride\listid7\listoverridecount0\ls1}}\pard\plain\s1\ls1 x\par})");
  EXPECT_FALSE(Para(0)->PAPX()->Has(kdpiIndentLeft));
}

// \sl counts twips, at least the value when positive and exactly its size when negative, unless
// \slmult1 (before or after it) makes it a count of lines; spacing is held in lines of 240 twips.
TEST_F(RtfRead, LineSpacingIsTwipsUnlessSlMultSaysLines) {
  struct Case {
    const char *Keywords;
    double Spacing;
    TKDNPAPLineSpacingType Type;
  };
  const Case cases[] = {
      {R"(\sl24)", 0.1, aplstAtLeast},
      {R"(\sl24\slmult0)", 0.1, aplstAtLeast},
      {R"(\slmult0\sl24)", 0.1, aplstAtLeast},
      {R"(\sl276\slmult1)", 1.15, aplstMultiple},
      {R"(\slmult1\sl276)", 1.15, aplstMultiple},
      {R"(\sl480\slmult1\slmult0)", 2, aplstAtLeast},
      {R"(\sl-300)", 1.25, aplstExactly},
      {R"(\sl-300\slmult0)", 1.25, aplstExactly},
      {R"(\sl-300\slmult1)", 1.25, aplstExactly},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Keywords);
    Load(std::string("{\\rtf1{\\stylesheet{\\s1") + c.Keywords + " Spaced;}}{\\header\\pard" + c.Keywords +
         " h\\par}\\pard" + c.Keywords + " A\\par}");
    const TKDNPAPX *para = Para(0)->PAPX();
    ASSERT_NE(Doc->Headers()->Default_(), nullptr);
    const TKDNPAPX *head = Doc->Headers()->Default_()->Paras()->GetParas(0)->PAPX();
    auto *style = dynamic_cast<TKDNParaStyle *>(Doc->Styles()->FindByName(u"Spaced", astPara));
    ASSERT_TRUE(style && style->FPAPX);
    for (const TKDNPAPX *p : {para, head, static_cast<const TKDNPAPX *>(style->FPAPX.get())}) {
      ASSERT_NE(p, nullptr);
      EXPECT_DOUBLE_EQ(p->GetLineSpacing(), c.Spacing);
      EXPECT_EQ(p->GetLineSpacingType(), c.Type);
    }
  }
}

// A row of a table whose paragraphs are spaced "at least 24 twips" is as high as its text: the
// next row starts below it, in the body and in a header.
TEST_F(RtfRead, TableRowsSpacedAtLeastATinyHeightDoNotOverlap) {
  const std::string table =
      R"(\trowd\cellx3000\cellx6000\pard\intbl\sl24 Header cell one\cell Header cell two\cell\row)"
      R"(\trowd\cellx3000\cellx6000\pard\intbl\sl24 Body cell one\cell Body cell two\cell\row)";
  Load("{\\rtf1{\\header " + table + "}" + table + "\\pard after\\par}");
  TKDNGDIRecorder gdi;
  gdi.FLogging = false;
  KDNPaginateForPaint(Doc.get(), &gdi);
  for (TKDNLogParas *paras : {Doc->Paras(), Doc->Headers()->Default_()->Paras()}) {
    TKDNTable *t = nullptr;
    for (int i = 0; i < paras->Count() && !t; ++i) t = dynamic_cast<TKDNTable *>(paras->GetItems(i));
    ASSERT_NE(t, nullptr) << test::DumpParas(paras);
    ASSERT_EQ(t->Rows()->Count(), 2);
    TKDNTableRow *first = t->GetRows(0);
    const TKDNPhyRow *text = first->GetCells(0)->Paras()->First()->Rows()->Items(0);
    // Before: the second row began 1.65 points below the first, over its text.
    EXPECT_GE(t->GetRows(1)->FPixY1 - first->FPixY1, text->FAscent + text->FDescent);
  }
}

TEST_F(RtfRead, ParagraphKeywordsAfterTheTextAreTheParagraphsOwn) {
  // The formatting in force where a paragraph ends is the paragraph's, also what came after its text
  // or a tab stop began it (word processors read it so; it was given to the next paragraph), and it
  // goes on to later paragraphs until \pard; \pard after the text leaves the paragraph plain.
  Load(R"({\rtf1\pard\qc A\par B\qr\par C\par\pard D\par\pard\tx720\qc E\par\pard\sb480 F \pard\par})");
  EXPECT_EQ(Para(0)->PAPX()->GetAlignment(), kdptaCenter);
  EXPECT_EQ(Para(1)->PAPX()->GetAlignment(), kdptaRight);
  EXPECT_EQ(Para(2)->PAPX()->GetAlignment(), kdptaRight);
  EXPECT_EQ(Para(3)->PAPX()->GetAlignment(), kdptaLeft);
  EXPECT_EQ(Para(4)->PAPX()->GetAlignment(), kdptaCenter);
  ASSERT_NE(Para(4)->PAPX()->GetTabStops(), nullptr);
  EXPECT_EQ(Para(4)->PAPX()->GetTabStops()->Count(), 1);
  EXPECT_EQ(Para(5)->PAPX()->GetSpaceBefore(), 0);
}

TEST_F(RtfRead, ParagraphKeywordsAfterACellsTextAreItsParagraphs) {
  // As after \par: the cell's paragraph is centred, and so is the next cell's, \pard not coming.
  Load(R"({\rtf1\trowd\cellx2000\cellx4000\pard\intbl A \qc\cell B\cell\row\pard C\par})");
  auto *table = dynamic_cast<TKDNTable *>(Doc->Paras()->GetItems(0));
  ASSERT_NE(table, nullptr);
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    TKDNLogPara *para = table->GetRows(0)->GetCells(c)->Paras()->First();
    ASSERT_NE(para->PAPX(), nullptr);
    EXPECT_EQ(para->PAPX()->GetAlignment(), kdptaCenter);
  }
}

// \contextualspace is the paragraph's until \pard; a line or page break is as high as the text it
// ends, so it takes the text's formatting.
TEST_F(RtfRead, ContextualSpacingAndTheFormattingOfBreaks) {
  Load(R"({\rtf1\pard\contextualspace a\par b\par\pard c\par{\fs48 d\line e\page}f\par})");
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Para(i)->PAPX() && Para(i)->PAPX()->GetContextualSpacing(), i < 2);
  }
  TKDNLogPara *p = Para(3);
  ASSERT_EQ(p->Count(), 5) << Body();
  for (int i : {1, 3}) {
    SCOPED_TRACE(i);
    ASSERT_EQ(p->Items(i)->Type_(), acrtBreak);
    ASSERT_NE(p->Items(i)->CHPX(), nullptr);
    EXPECT_EQ(p->Items(i)->CHPX()->GetSize(), 24);
  }
}

// A font the system lacks is drawn in a face of the kind its document's font table names: serif
// for \froman, fixed pitch for \fmodern (but for an East Asian font, whose Latin letters are
// proportional), else the face fontconfig puts in for the name. What one document says of a font
// never changes how another document's fonts resolve.
TEST_F(RtfRead, AMissingFontTakesAFaceOfItsDocumentsKind) {
  Load(
      R"({\rtf1{\fonttbl{\f0\froman Quorvel Absent Roman;}{\f1\fmodern\fcharset0 Quorvel Absent Mono;})"
      R"({\f2\fswiss Quorvel Absent Sans;}{\f3\fnil Quorvel Absent Nil;}{\f4\fmodern\fcharset134 Quorvel Absent Song;})"
      R"({\f5 Georgia;}}\f0 x})");
  const void *owner = Doc->GetMasterCHP();
  const struct {
    const char16_t *Name;
    const char *Family;
  } cases[] = {{u"Quorvel Absent Roman", "Liberation Serif"},
               {u"Quorvel Absent Mono", "Liberation Mono"},
               {u"Quorvel Absent Sans", "DejaVu Sans"},
               {u"Quorvel Absent Nil", "DejaVu Sans"},
               // (Georgia: `fc-match Georgia` says DejaVu Serif)
               {u"Quorvel Absent Song", "DejaVu Sans"},
               {u"Georgia", "DejaVu Serif"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Family);
    TKDNFontFace *face = KDNResolveFont(c.Name, false, false, owner);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(U8(face->Family), c.Family);
  }
  // Another document that names the font otherwise decides for itself only; without a document a
  // name gets fontconfig's face.
  TKDNErrorManager errors;
  TKDNLogDocEditor other(aldtMain, &errors, nullptr);
  {
    const std::string rtf = R"({\rtf1{\fonttbl{\f0\fmodern Quorvel Absent Roman;}}\f0 x})";
    TMemoryStream in;
    in.Write(rtf.data(), static_cast<Integer>(rtf.size()));
    in.SetPosition(0);
    TKDNReadRTF(&other).LoadFromStream(&in, false);
  }
  EXPECT_EQ(U8(KDNResolveFont(u"Quorvel Absent Roman", true, false, other.GetMasterCHP())->Family), "Liberation Mono");
  EXPECT_EQ(U8(KDNResolveFont(u"Quorvel Absent Roman", true, false, owner)->Family), "Liberation Serif");
  EXPECT_EQ(U8(KDNResolveFont(u"Quorvel Absent Roman", true, false)->Family), "DejaVu Sans");
  // The same editor reading another document forgets what the first said.
  Load(R"({\rtf1{\fonttbl{\f0 Quorvel Absent Roman;}}\f0 x})");
  EXPECT_EQ(U8(KDNResolveFont(u"Quorvel Absent Roman", false, false, owner)->Family), "DejaVu Sans");
  // A document gone takes what it said with it: a document made later at the same address (the
  // address is only a key here) finds nothing of it.
  auto gone = std::make_unique<TKDNLogDocEditor>(aldtMain, &errors, nullptr);
  const void *goneKey = gone->GetMasterCHP();
  {
    const std::string rtf = R"({\rtf1{\fonttbl{\f0\fmodern Quorvel Absent Gone;}}\f0 x})";
    TMemoryStream in;
    in.Write(rtf.data(), static_cast<Integer>(rtf.size()));
    in.SetPosition(0);
    TKDNReadRTF(gone.get()).LoadFromStream(&in, false);
  }
  EXPECT_EQ(U8(KDNResolveFont(u"Quorvel Absent Gone", false, false, goneKey)->Family), "Liberation Mono");
  gone.reset();
  EXPECT_EQ(U8(KDNResolveFont(u"Quorvel Absent Gone", false, false, goneKey)->Family), "DejaVu Sans");
}

// Text that names no font is in the default font (\deff).
TEST_F(RtfRead, TheDefaultFontIsTheFontOfTextThatNamesNone) {
  Load(R"({\rtf1\deff1{\fonttbl{\f0\fswiss Arial;}{\f1\froman Times New Roman;}}x{\f0 y}\plain z})");
  EXPECT_EQ(U8(Doc->GetMasterCHP()->FFontName), "Times New Roman");
  EXPECT_EQ(U8(Run(0, 1)->CHPX()->GetFontName()), "Arial");
}

// A tab character in the text is a tab; in a destination's text it is no tab.
TEST_F(RtfRead, ATabCharacterIsATab) {
  Load(
      "{\\rtf1{\\fonttbl{\\f0 Ari\tal;}}\\pard\\tx6803\\tx7644\tDate\t2020\\_03\\par"
      "{\\*\\bkmkstart a\tb}x{\\*\\bkmkend a\tb}}");
  EXPECT_EQ(Body(), "<tab>Date<tab>2020\u201103\n<bm a\tb>x<bm a\tb>");
}

// The default tab width is \deftab's, half an inch without it; a paste keeps the document's.
TEST_F(RtfRead, TheDefaultTabWidthIsTheFiles) {
  Load(R"({\rtf1\deftab1298 x})");
  EXPECT_DOUBLE_EQ(Doc->DOP()->FTabWidth, 64.9);
  Load(R"({\rtf1 x})");
  EXPECT_DOUBLE_EQ(Doc->DOP()->FTabWidth, 36);
  Doc->DOP()->SetTabWidth(50);
  TMemoryStream s;
  const std::string rtf = R"({\rtf1\deftab720 y})";
  s.Write(rtf.data(), static_cast<Integer>(rtf.size()));
  s.SetPosition(0);
  TKDNReadRTF(Doc.get()).LoadFromStream(&s, Doc->Paras(), false);
  EXPECT_DOUBLE_EQ(Doc->DOP()->FTabWidth, 50);
}

// Groups of data that no reader shows are skipped also when their \* lost its backslash (the
// star itself is then text, as LibreOffice reads it).
TEST_F(RtfRead, DataGroupsAreSkippedWithOrWithoutTheirStar) {
  Load(R"({\rtf1 a{*\themedata 504b0304}{*\datastore 0105}{*\xmlnstbl {\xmlns1 http://x}})"
       R"({*\latentstyles\lsdstimax376{\lsdlockedexcept Normal;heading 1;}}{*\colorschememapping 3c3f}b)"
       R"({\*\rsidtbl \rsid1}{*\pnseclvl1\pnucrm{\pntxta .}}c})");
  EXPECT_EQ(Body(), "a*****b*c");
}

// Sizes beyond any page are bounded, with a warning: the largest font size, the widest page.
TEST_F(RtfRead, AbsurdSizesAreBoundedWithAWarning) {
  Load(R"({\rtf1 {\fs2147483647 big}\par\trowd\cellx1000000\cellx1000100\intbl a\cell b\cell\row})");
  EXPECT_DOUBLE_EQ(Run(0, 0)->CHPX()->GetSize(), 1638);
  auto *table = dynamic_cast<TKDNTable *>(Doc->Paras()->GetItems(1));
  ASSERT_NE(table, nullptr);
  TKDNTableRow *row = table->Rows()->GetItems(0);
  ASSERT_EQ(row->Count(), 2);
  // The row is fitted into the text's width (a letter page with margins of an inch), its cells in
  // their proportions.
  EXPECT_NEAR(row->Cells(0)->Width(), 468.0 * 1000000 / 1000100, 1e-9);
  EXPECT_NEAR(row->Cells(0)->Width() + row->Cells(1)->Width(), 468, 1e-9);
  ASSERT_EQ(Errors.WarningCount(), 2);
  EXPECT_EQ(U8(Errors.Entries()[0].Text),
            R"(RTF: 1 \fs word beyond what a page holds, bounded: \fs2147483647 is taken as \fs3276)");
  EXPECT_EQ(U8(Errors.Entries()[1].Text),
            R"(RTF: 2 \cellx words beyond what a page holds, bounded: \cellx1000000 is taken as \cellx9359)");
}

// A row whose cell edges run beyond the widest page (edges written in other units than twips) is
// fitted into the text's width with its cells in their proportions, in a header as in the body,
// as LibreOffice shows it: no cell is left without width, past the page's edge. A row within the
// widest page keeps its edges, wider than the text as it may be.
TEST_F(RtfRead, RowsBeyondAnyPageAreFittedIntoTheText) {
  const struct {
    const char *Row;
    std::vector<double> Widths;
  } cases[] = {
      {R"(\trowd\cellx20000\cellx40000\cellx60000\cellx80000)", {117, 117, 117, 117}},
      {R"(\trowd\trleft-108\cellx2000\cellx40000\cellx42000\cellx44108)",
       {468.0 * 2108 / 44216, 468.0 * 38000 / 44216, 468.0 * 2000 / 44216, 468.0 * 2108 / 44216}},
      {R"(\trowd\cellx5000\cellx10000\cellx15000\cellx20000)", {250, 250, 250, 250}},
      {R"(\trowd\cellx2000\cellx4000)", {100, 100}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Row);
    std::string cells;
    for (size_t i = 0; i < c.Widths.size(); ++i) cells += "\\pard\\intbl w\\cell ";
    const std::string row = std::string(c.Row) + cells + "\\row\\pard\\par";
    Load("{\\rtf1\\paperw12240\\margl1440\\margr1440{\\header " + row + "}" + row + "}");
    ASSERT_NE(Doc->Headers()->Default_(), nullptr);
    for (TKDNLogParas *story : {Doc->Headers()->Default_()->Paras(), Doc->Paras()}) {
      auto *table = dynamic_cast<TKDNTable *>(story->GetItems(0));
      ASSERT_NE(table, nullptr);
      const TKDNTableRow *r = table->Rows()->GetItems(0);
      ASSERT_EQ(r->Count(), static_cast<int>(c.Widths.size()));
      for (int i = 0; i < r->Count(); ++i) EXPECT_NEAR(r->Cells(i)->Width(), c.Widths[i], 1e-9) << i;
    }
  }
}

// An embedded object is read as the picture (or text) of its result; the object itself is lost,
// and the load says so once, with their count.
TEST_F(RtfRead, EmbeddedObjectsAreTheirResultWithAWarning) {
  struct Case {
    const char *Rtf;
    const char *Body;
    const char *Warning;  // nullptr: none
  };
  const Case cases[] = {
      {R"({\rtf1 a{\object\objemb{\*\objclass Excel.Sheet.8}\objw20\objh20{\*\objdata 0102}{\result shown}}b})",
       "ashownb", "RTF: 1 embedded object not kept: only the picture of the result is read"},
      {R"({\rtf1 {\object\objemb{\*\objdata 01}{\result x}}{\object\objlink{\*\objdata 02}{\result y}}})", "xy",
       "RTF: 2 embedded objects not kept: only the picture of the result is read"},
      {R"({\rtf1 {\*\objclass Paint}no object})", "no object", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Rtf);
    Errors.Clear();
    Load(c.Rtf);
    EXPECT_EQ(Body(), c.Body);
    if (!c.Warning) {
      EXPECT_EQ(Errors.WarningCount(), 0);
      continue;
    }
    ASSERT_EQ(Errors.WarningCount(), 1);
    EXPECT_EQ(U8(Errors.Entries()[0].Text), c.Warning);
  }
}

// Raised and lowered text and the page's size and margins are bounded too, each word's values
// counted in one warning; values in range pass without one.
TEST_F(RtfRead, RaisedTextAndPagesBeyondAPageAreBoundedWithAWarning) {
  struct Case {
    const char *Rtf;
    const char *Warning;  // nullptr: none
    double Position, PageWidth, PageHeight, MarginLeft, MarginTop;
  };
  const Case cases[] = {
      {R"({\rtf1 {\up2147483647 a}{\up9000 b}})",
       R"(RTF: 2 \up words beyond what a page holds, bounded: \up2147483647 is taken as \up3276)", 1638, 612, 792, 72,
       72},
      {R"({\rtf1 {\dn-2147483647 a}})",
       R"(RTF: 1 \dn word beyond what a page holds, bounded: \dn-2147483647 is taken as \dn-3276)", 1638, 612, 792, 72,
       72},
      {R"({\rtf1 {\dn3276 a}})", nullptr, -1638, 612, 792, 72, 72},
      {R"({\rtf1\paperw2147483647\paperh40000\margl12240 {a}})",
       R"(RTF: 1 \paperw word beyond what a page holds, bounded: \paperw2147483647 is taken as \paperw31680)", 0, 1584,
       1584, 612, 72},
      {R"({\rtf1\sectd\pgwsxn99999\margtsxn2147483647 {a}})",
       R"(RTF: 1 \pgwsxn word beyond what a page holds, bounded: \pgwsxn99999 is taken as \pgwsxn31680)", 0, 1584, 792,
       72, 1584},
      {R"({\rtf1\paperw31680\paperh31680 {a}})", nullptr, 0, 1584, 1584, 72, 72},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Rtf);
    Errors.Clear();
    Load(c.Rtf);
    EXPECT_DOUBLE_EQ(Run(0, 0)->CHPX() ? Run(0, 0)->CHPX()->GetPosition() : 0, c.Position);
    const TKDNSEP *sep = Doc->SEP();
    EXPECT_DOUBLE_EQ(sep->FPageWidth, c.PageWidth);
    EXPECT_DOUBLE_EQ(sep->FPageHeight, c.PageHeight);
    EXPECT_DOUBLE_EQ(sep->FMargLeft, c.MarginLeft);
    EXPECT_DOUBLE_EQ(sep->FMargTop, c.MarginTop);
    if (!c.Warning) {
      EXPECT_EQ(Errors.WarningCount(), 0);
      continue;
    }
    ASSERT_GE(Errors.WarningCount(), 1);
    EXPECT_EQ(U8(Errors.Entries()[0].Text), c.Warning);
  }
}

TEST_F(RtfRead, TabStopsAreParagraphProperties) {
  // Tab stops come before the paragraph's text like any paragraph keyword, so a later \qc still
  // centres the same paragraph.
  Load(R"({\rtf1\pard\tqr\tldot\tx9000\tx720\qc A\par\pard B\par})");
  TKDNTabStops *tabs = Para(0)->PAPX()->GetTabStops();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->Count(), 2);
  const int right = tabs->Find(450), left = tabs->Find(36);
  ASSERT_TRUE(right >= 0 && left >= 0);
  EXPECT_EQ(tabs->GetItems(right)->FAlignment, atsaRight);
  EXPECT_EQ(tabs->GetItems(right)->FLeader, atslDot);
  EXPECT_EQ(tabs->GetItems(left)->FAlignment, atsaLeft);
  EXPECT_EQ(tabs->GetItems(left)->FLeader, atslNone);
  EXPECT_EQ(Para(0)->PAPX()->GetAlignment(), kdptaCenter);
  TKDNTabStops *after = Para(1)->PAPX() ? Para(1)->PAPX()->GetTabStops() : nullptr;
  EXPECT_TRUE(!after || after->Count() == 0);
}

TEST_F(RtfRead, BordersFramesAndMargins) {
  Load(R"({\rtf1\margl720\pard\brdrb\brdrdb\brdrw30\brsp20\phpg\posx1440 A\par\pard\posx1440\phmrg B\par)"
       R"(\pard\phmrg\pvpg\posx100\posy200\absw300 C\par})");
  TKDNDocPropBorder *b = Para(0)->PAPX()->GetBorderBottom();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->FStyle, stbDouble);
  EXPECT_DOUBLE_EQ(b->FWidth, 1.5);
  EXPECT_DOUBLE_EQ(b->GetSpace(), 1);
  ASSERT_NE(Para(0)->Frame(), nullptr);
  EXPECT_EQ(Para(0)->Frame()->FHAnchor, 2);
  EXPECT_EQ(Para(0)->Frame()->FX, 1440);
  ASSERT_NE(Para(1)->Frame(), nullptr);
  EXPECT_EQ(Para(1)->Frame()->FHAnchor, 1);
  // Anchors given first stay with the position and size that follow.
  ASSERT_NE(Para(2)->Frame(), nullptr);
  EXPECT_EQ(Para(2)->Frame()->FHAnchor, 1);
  EXPECT_EQ(Para(2)->Frame()->FVAnchor, 2);
  EXPECT_EQ(Para(2)->Frame()->FX, 100);
  EXPECT_EQ(Para(2)->Frame()->FY, 200);
  EXPECT_EQ(Para(2)->Frame()->FW, 300);
  EXPECT_DOUBLE_EQ(Doc->SEP()->FMargLeft, 36);
  // A paste leaves the page alone.
  TKDNReadRTF reader(Doc.get());
  reader.SetModifyLayout(false);
  TMemoryStream s;
  const std::string rtf = R"({\rtf1\margl1440 x})";
  s.Write(rtf.data(), static_cast<Integer>(rtf.size()));
  s.SetPosition(0);
  reader.LoadFromStream(&s, false);
  EXPECT_DOUBLE_EQ(Doc->SEP()->FMargLeft, 36);
}

TEST_F(RtfRead, ThePageIsTheFilesOrRtfsDefault) {
  struct Case {
    const char *Rtf;
    double Width, Height, Left, Top;
  };
  const Case cases[] = {
      {R"({\rtf1 x})", 612, 792, 72, 72},  // a letter page, margins of 1 inch
      {R"({\rtf1\paperw11906\paperh16838\margl1134 x})", 595.3, 841.9, 56.7, 72},
      // the last section's page; a section starts from the document's page
      {R"({\rtf1\paperw11906\sectd\pgwsxn14175\pghsxn9072\marglsxn720 x\sect\sectd\margtsxn1000 y})", 595.3, 792, 72,
       50},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Rtf);
    Load(c.Rtf);
    EXPECT_NEAR(Doc->SEP()->FPageWidth, c.Width, 0.05);
    EXPECT_NEAR(Doc->SEP()->FPageHeight, c.Height, 0.05);
    EXPECT_NEAR(Doc->SEP()->FMargLeft, c.Left, 0.05);
    EXPECT_NEAR(Doc->SEP()->FMargTop, c.Top, 0.05);
  }
}

// ---- tables

TEST_F(RtfRead, Tables) {
  struct Case {
    const char *Rtf;
    const char *Body;
  };
  const Case cases[] = {
      {R"({\rtf1\trowd\cellx1000\cellx3000\pard\intbl a\cell b\cell\row\pard after\par})", "[a|b]\nafter"},
      {R"({\rtf1\trowd\cellx1000\cellx3000\intbl a\cell b\cell\row\trowd\cellx1000\cellx3000\intbl c\cell\cell\row})",
       "[a|b;c|]"},
      // a cell of two paragraphs
      {R"({\rtf1\trowd\cellx1000\intbl a\par b\cell\row})", "[a/b]"},
      // a nested table inside the first cell, then the outer row goes on
      {R"({\rtf1\trowd\cellx4000\cellx8000\pard\intbl x\par\itap2 n1\nestcell n2\nestcell)"
       R"({\*\nesttableprops\trowd\cellx1000\cellx2000\nestrow}{\nonesttables\par}\pard\intbl\itap1 y\cell z\cell\row})",
       "[x/[n1|n2]/y|z]"},
      // the old-style nested text after \nonesttables is not read twice
      {R"({\rtf1\trowd\cellx1000\intbl a\cell\row\pard b})", "[a]\nb"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Rtf);
    Load(c.Rtf);
    EXPECT_EQ(Body(), c.Body);
  }
}

TEST_F(RtfRead, RowDefinitionsGiveWidthsShadingBordersAndHeight) {
  // The first row takes the definition read before it; the cell keywords belong to the \cellx
  // that follows them, so a cell without shading stays unshaded.
  Load(R"({\rtf1{\colortbl;\red255\green0\blue0;}\trowd\trrh400\clcbpat1\cellx1000)"
       R"(\clbrdrb\brdrs\brdrw20\clvertalc\cellx3000\clcbpat1\cellx4000)"
       R"(\intbl a\cell b\cell c\cell\row})");
  auto *table = dynamic_cast<TKDNTable *>(Doc->Paras()->GetItems(0));
  ASSERT_NE(table, nullptr);
  TKDNTableRow *row = table->Rows()->GetItems(0);
  ASSERT_EQ(row->Count(), 3);
  EXPECT_DOUBLE_EQ(row->Cells(0)->Props()->FWidth, 50);
  EXPECT_DOUBLE_EQ(row->Cells(1)->Props()->FWidth, 100);
  EXPECT_DOUBLE_EQ(row->Cells(2)->Props()->FWidth, 50);
  EXPECT_EQ(row->Cells(0)->GetFillColor(), 0xFF0000u);
  EXPECT_EQ(row->Cells(1)->GetFillColor(), KDN_NO_COLOR);
  EXPECT_EQ(row->Cells(2)->GetFillColor(), 0xFF0000u);
  ASSERT_TRUE(row->Cells(1)->Props()->FBorders);
  ASSERT_NE(row->Cells(1)->Props()->FBorders->Bottom(), nullptr);
  EXPECT_DOUBLE_EQ(row->Cells(1)->Props()->FBorders->Bottom()->FWidth, 1);
  EXPECT_TRUE(!row->Cells(0)->Props()->FBorders || !row->Cells(0)->Props()->FBorders->Assigned());
  EXPECT_EQ(row->Cells(1)->AlignVert(), atcavCenter);
  EXPECT_EQ(row->Cells(0)->AlignVert(), atcavTop);
  EXPECT_DOUBLE_EQ(row->AHeight(), 20);
}

// \trrh: positive the row's least height, negative its whole (exact) height; none higher than the
// highest page.
TEST_F(RtfRead, RowHeightsAreLeastOrExact) {
  const struct {
    const char *Word;
    double Height;
    bool Exact;
  } cases[] = {
      {"\\trrh400", 20, false},           {"\\trrh-400", 20, true},          {"\\trrh0", 0, false},
      {"\\trrh-400\\trrh300", 15, false}, {"\\trrh-2147483648", 1584, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Word);
    Load(std::string("{\\rtf1\\trowd") + c.Word +
         "\\cellx1000\\intbl a\\cell\\row\\trowd\\cellx1000\\intbl b\\cell\\row}");
    auto *table = dynamic_cast<TKDNTable *>(Doc->Paras()->GetItems(0));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->Rows()->Count(), 2);
    const TKDNTableRow *row = table->Rows()->GetItems(0);
    EXPECT_DOUBLE_EQ(row->AHeight(), c.Height);
    EXPECT_EQ(row->ExactHeight(), c.Exact);
    // The next row's definition starts anew.
    EXPECT_DOUBLE_EQ(table->Rows()->GetItems(1)->AHeight(), 0);
    EXPECT_FALSE(table->Rows()->GetItems(1)->ExactHeight());
  }
}

// A row's left edge (\trleft) widens its first cell, half the room between cells (\trgaph, none
// where not given) is each cell's margin unless \trpaddl or \trpaddr give one, and the table's
// indent is where its first cell's text stands, never left of the margin.
TEST_F(RtfRead, RowsLeftEdgeAndGapGiveCellWidthsMarginsAndIndent) {
  struct Case {
    const char *Row;
    double First, Left, Right, Indent;
  };
  const Case cases[] = {
      {R"(\trowd\trgaph108\trleft-108\cellx1000\cellx3000)", 55.4, 5.4, 5.4, 0},
      {R"(\trowd\trgaph60\trleft720\cellx3000\cellx4000)", 114, 3, 3, 39},
      {R"(\trowd\trgaph60\trpaddl200\trpaddfl3\trleft0\cellx1000\cellx3000)", 50, 10, 3, 10},
      {R"(\trowd\cellx1000\cellx3000)", 50, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Row);
    Load(std::string(R"({\rtf1)") + c.Row + R"(\intbl a\cell b\cell\row)" + c.Row + R"(\intbl c\cell d\cell\row})");
    auto *table = dynamic_cast<TKDNTable *>(Doc->Paras()->GetItems(0));
    ASSERT_NE(table, nullptr);
    EXPECT_NEAR(table->Rows()->GetItems(1)->Cells(0)->Props()->FWidth, c.First, 1e-9);
    EXPECT_NEAR(table->TAPX()->GetCellMargLeft(), c.Left, 1e-9);
    EXPECT_NEAR(table->TAPX()->GetCellMargRight(), c.Right, 1e-9);
    EXPECT_NEAR(table->TAPX()->GetIndent(), c.Indent, 1e-9);
  }
}

// A table stands across its area as its first row says (\trql, \trqc, \trqr); a later row's
// alignment does not move it, and none given leaves it at the left.
TEST_F(RtfRead, TheFirstRowsAlignmentPlacesTheTable) {
  const struct {
    const char *First, *Second;
    TKDNPapTextAlign Align;
  } cases[] = {
      {R"(\trowd\trqc)", R"(\trowd)", kdptaCenter},
      {R"(\trowd\trqr)", R"(\trowd\trqc)", kdptaRight},
      {R"(\trowd\trql)", R"(\trowd\trqr)", kdptaLeft},
      {R"(\trowd)", R"(\trowd\trqc)", kdptaLeft},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.First);
    Load(std::string(R"({\rtf1)") + c.First + R"(\cellx2000\cellx4000\intbl a\cell b\cell\row)" + c.Second +
         R"(\cellx2000\cellx4000\intbl c\cell d\cell\row})");
    auto *table = dynamic_cast<TKDNTable *>(Doc->Paras()->GetItems(0));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->TAPX()->GetAlignment(), c.Align);
  }
}

// ---- destinations

TEST_F(RtfRead, Fields) {
  struct Case {
    const char *Rtf;
    const char *Body;
  };
  const Case cases[] = {
      {R"({\rtf1 {\field{\*\fldinst HYPERLINK "page.htm"}{\fldrslt link}}})", "<a page.htm>link</a>"},
      {R"({\rtf1 {\field{\*\fldinst HYPERLINK "http://a" \\o "tip"}{\fldrslt x}}})", "<a http://a>x</a>"},
      {R"({\rtf1 {\field{\*\fldinst HYPERLINK \\l "top"}{\fldrslt up}}})", "<a #top>up</a>"},
      // an unescaped \l is a control word outside the table, and goes
      {R"({\rtf1 {\field{\*\fldinst HYPERLINK \l "top"}{\fldrslt up}}})", "<a top>up</a>"},
      {R"({\rtf1 {\field{\*\fldinst {HYPERLINK "x y.htm"}}{\fldrslt {a}{\b b}}}})", "<a x y.htm>a</a><a x y.htm>b</a>"},
      {R"({\rtf1 {\field{\*\fldinst PAGE}{\fldrslt 1}}})", "<f PAGE>1</f>"},
      {R"({\rtf1 {\field{\*\fldinst page \\* MERGEFORMAT}{\fldrslt 7}}})", "<f PAGE \\* MERGEFORMAT>7</f>"},
      {R"({\rtf1 {\field{\*\fldinst HYPERLINK}{\fldrslt x}}})", "<F HYPERLINK>|x</F>"},
      // any other field keeps its instruction and shows its result, in as many runs as it has;
      // the runs after it are plain text again
      {R"({\rtf1 {\field{\*\fldinst AUTHOR \\* Upper}{\fldrslt {a}{\i b}}} c})", "<F AUTHOR \\* Upper>|ab</F> c"},
      // a field without a result, or with an empty one, is a field whose result layout makes; one
      // that layout does not make keeps its instruction, with nothing to show
      {R"({\rtf1 a{\field{\*\fldinst PAGE}}b})", "a<f PAGE></f>b"},
      {R"({\rtf1 of {\field {\*\fldinst {NUMPAGES }}}.})", "of <f NUMPAGES></f>."},
      {R"({\rtf1 a{\field{\*\fldinst NUMPAGES}{\fldrslt }}b})", "a<f NUMPAGES></f>b"},
      {R"({\rtf1 a{\field{\*\fldinst SHAPE \\* MERGEFORMAT}{\fldrslt }}b})", "a<F SHAPE \\* MERGEFORMAT>|</F>b"},
      {R"({\rtf1 a{\field{\*\fldinst MERGEFIELD Name}}b})", "a<F MERGEFIELD Name></F>b"},
      {R"({\rtf1 a{\field{\*\fldinst {\b TC "Entry" \\l 1}}{\fldrslt }}b})", "a<F TC \"Entry\" \\l 1>|</F>b"},
      {R"({\rtf1 a{\field{\*\fldinst XE "Term"}}b})", "a<F XE \"Term\"></F>b"},
      {R"({\rtf1 a{\field{\*\fldinst HYPERLINK "u"}}b})", "ab"},
      // a result over paragraphs is one field, which ends with the result's last paragraph
      {R"({\rtf1 {\field{\*\fldinst TOC \\o "1-3"}{\fldrslt One\tab 1\par Two\tab 2\par}}After\par})",
       "<F TOC \\o \"1-3\">|One<tab>1\nTwo<tab>2</F>\nAfter"},
      {R"({\rtf1 {\field{\*\fldinst TOC}{\fldrslt {One\par}{Two}}}})", "<F TOC>|One\nTwo</F>"},
      // a field in a field's result
      {R"({\rtf1 {\field{\*\fldinst HYPERLINK "u"}{\fldrslt a{\field{\*\fldinst PAGE}{\fldrslt 2}}b}}})",
       "<a u>a</a><f PAGE>2</f><a u>b</a>"},
      {R"({\rtf1 {\field{\*\fldinst MERGEFIELD x\datafield 0102}{\fldrslt v}}})", "<F MERGEFIELD x>|v</F>"},
      // the page's number where it stands, a field of its own; in a field's result, that result
      {R"({\rtf1 Page {\b\chpgn} of x})", "Page <f PAGE>1</f> of x"},
      {R"({\rtf1 {\field{\*\fldinst PAGE}{\fldrslt {\chpgn}}}})", "<f PAGE>1</f>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Rtf);
    Load(c.Rtf);
    EXPECT_EQ(Body(), c.Body);
  }
}

TEST_F(RtfRead, AFieldOfSeveralRunsIsOwnedOnce) {
  // Freed with the document: the sanitizers see a double free or a leak.
  Load(R"({\rtf1 {\field{\*\fldinst PAGE \\* roman}{\fldrslt {a}{\b b}{\i c}}}\par x})");
  auto *a = dynamic_cast<TKDNCharRunSimpleField *>(Run(0, 0));
  auto *c = dynamic_cast<TKDNCharRunSimpleField *>(Run(0, 2));
  ASSERT_TRUE(a && c);
  EXPECT_EQ(a->SimpField(), c->SimpField());
  EXPECT_TRUE(a->OwnsField());
  EXPECT_FALSE(c->OwnsField());
  Doc->Clear();
}

TEST_F(RtfRead, BookmarksAndAnnotations) {
  struct Case {
    const char *Rtf;
    const char *Body;
  };
  const Case cases[] = {
      {R"({\rtf1 {\*\bkmkstart a}x{\*\bkmkend a}})", "<bm a>x<bm a>"},
      {R"({\rtf1 y{\*\bkmkend b}})", "y"},
      {R"({\rtf1 y{\*\bkmkstart e}{\*\bkmkend e}})", "y<bm e>"},
      {R"({\rtf1 {\*\bkmkstart p}one\par two{\*\bkmkend p}})", "<bm p>one\ntwo<bm p>"},
      {R"({\rtf1 {\*\atrfstart 1}x{\*\atrfend 1}{\*\atnid AB}{\*\atnauthor Ann}\chatn)"
       R"({\*\annotation{\*\atnref 1}{\*\atndate 1} first\par second}})",
       "<c>x<c>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Rtf);
    Load(c.Rtf);
    EXPECT_EQ(Body(), c.Body);
  }
  ASSERT_EQ(Doc->Comments()->Count(), 1);
  TKDNComment *comment = Doc->Comments()->GetItems(0);
  EXPECT_EQ(U8(comment->Author()), "Ann");
  EXPECT_EQ(U8(comment->Initials()), "AB");
  EXPECT_EQ(U8(comment->Text()->Text()), "first\r\nsecond\r\n");
}

// A range that no annotation names makes no comment: its text stays, without markers.
TEST_F(RtfRead, ARangeWithoutAnnotationMakesNoComment) {
  Load(R"({\rtf1 {\*\atrfstart 7}x{\*\atrfend 7}\par {\*\atrfstart 8}y\par z{\*\atrfend 8}})");
  EXPECT_EQ(Body(), "x\ny\nz");
  EXPECT_EQ(Doc->Comments()->Count(), 0);
  // Beside one that an annotation names, which stays.
  Load(R"({\rtf1 {\*\atrfstart 1}a{\*\atrfend 1}{\*\atrfstart 2}b{\*\atrfend 2})"
       R"(\chatn{\*\annotation{\*\atnref 2} note}})");
  EXPECT_EQ(Body(), "a<c>b<c>");
  ASSERT_EQ(Doc->Comments()->Count(), 1);
  EXPECT_EQ(U8(Doc->Comments()->GetItems(0)->Text()->Text()), "note\r\n");
}

TEST_F(RtfRead, AnAnnotationWithoutRangeIsKept) {
  Load(R"({\rtf1 x{\*\atnid Q}{\*\atnauthor Quinn}\chatn{\*\annotation{\*\atnref 9} note}y})");
  EXPECT_EQ(Body(), "x<c>y");
  ASSERT_EQ(Doc->Comments()->Count(), 1);
  EXPECT_EQ(U8(Doc->Comments()->GetItems(0)->Author()), "Quinn");
  EXPECT_EQ(U8(Doc->Comments()->GetItems(0)->Text()->Text()), "note\r\n");
}

// An annotation keeps its date, and each its own author and initials: those given for one do not
// reach the annotation before it.
TEST_F(RtfRead, AnnotationsKeepTheirAuthorsAndDates) {
  // 14:30 on 2024-03-05 (a Tuesday), packed.
  const int32_t dttm = 30 | (14 << 6) | (5 << 11) | (3 << 16) | (124 << 20) | (2 << 29);
  Load(R"({\rtf1 {\*\atrfstart 1}a{\*\atrfend 1}{\*\atnid A1}{\*\atnauthor Ann}\chatn{\*\annotation{\*\atnref 1})"
       R"({\*\atndate )" +
       std::to_string(dttm) + R"(} one}b{\*\atnid B2}{\*\atnauthor Ben}\chatn{\*\annotation two}{\*\atndate 5}c})");
  EXPECT_EQ(Body(), "<c>a<c>b<c>c");
  ASSERT_EQ(Doc->Comments()->Count(), 2);
  TKDNComment *first = Doc->Comments()->GetItems(0), *second = Doc->Comments()->GetItems(1);
  EXPECT_EQ(U8(first->Author()), "Ann");
  EXPECT_EQ(U8(first->Initials()), "A1");
  EXPECT_EQ(first->DateTime(), EncodeDateTime(2024, 3, 5, 14, 30, 0, 0));
  EXPECT_EQ(U8(second->Author()), "Ben");
  EXPECT_EQ(U8(second->Initials()), "B2");
  EXPECT_EQ(U8(second->Text()->Text()), "two\r\n");
}

// Tracked changes: \revised and \deleted runs become the document's insertions and deletions, with
// their author from \revtbl and their time; deleted text is never live text, inserted and then
// deleted text included. \plain ends the change, a group restores it.
TEST_F(RtfRead, TrackedChangesAreRevisions) {
  const int32_t dttm = 30 | (14 << 6) | (5 << 11) | (3 << 16) | (124 << 20) | (2 << 29);
  const std::string d = std::to_string(dttm);
  Load(R"({\rtf1{\*\revtbl {Unknown;}{Ann Author;}{Ben;}}a{\revised\revauth1\revdttm)" + d +
       R"( new}{\deleted\revauthdel2\revdttmdel)" + d + R"( old\tab}{\revised\revauth1\deleted\revauthdel2 both})" +
       R"(\revised x\plain y{\deleted\line}z})");
  struct Want {
    const char *Text;
    TKDNRevisionType Type;
    const char *Author;
    bool Dated;
  };
  const Want want[] = {
      {"a", artUnknown, "", false},      {"new", artInsert, "Ann Author", true},  {"old", artDelete, "Ben", true},
      {"<tab>", artDelete, "Ben", true}, {"both", artDelete, "Ben", false},       {"x", artInsert, "Unknown", false},
      {"y", artUnknown, "", false},      {"<line>", artDelete, "Unknown", false}, {"z", artUnknown, "", false}};
  EXPECT_EQ(Body(), "anewold<tab>bothxy<line>z");
  ASSERT_EQ(Para(0)->Count(), static_cast<int>(std::size(want)));
  for (int i = 0; i < Para(0)->Count(); ++i) {
    SCOPED_TRACE(want[i].Text);
    const TKDNRevisionData *r = Run(0, i)->Revision();
    EXPECT_EQ(r ? r->FRevType : artUnknown, want[i].Type);
    if (!r) continue;
    EXPECT_EQ(U8(r->FAuthor), want[i].Author);
    EXPECT_EQ(r->FDate, want[i].Dated ? EncodeDateTime(2024, 3, 5, 14, 30, 0, 0) : 0.0);
  }
}

TEST_F(RtfRead, Stylesheet) {
  Load(R"({\rtf1{\stylesheet{\ql\fs24 Normal;}{\s1\qc\b\fs32 Big Head;}{\*\cs10\i Emph;}}\pard\s1 a {\cs10 b}})");
  auto *head = dynamic_cast<TKDNParaStyle *>(Doc->Styles()->FindByName(u"Big Head", astPara));
  ASSERT_NE(head, nullptr);
  ASSERT_TRUE(head->FPAPX && head->FCHPX);
  EXPECT_EQ(head->FPAPX->GetAlignment(), kdptaCenter);
  EXPECT_TRUE(head->FCHPX->GetBold());
  EXPECT_DOUBLE_EQ(head->FCHPX->GetSize(), 16);
  auto *emph = dynamic_cast<TKDNCharStyle *>(Doc->Styles()->FindByName(u"Emph", astCharRun));
  ASSERT_NE(emph, nullptr);
  ASSERT_TRUE(emph->FCHPX);
  EXPECT_TRUE(emph->FCHPX->GetItalic());
  EXPECT_EQ(Run(0, 1)->_CHPX()->GetStyle(), emph);
  // A run's own size wins over its style's, also when it is the document's default size.
  Load(R"({\rtf1{\stylesheet{\*\cs5\fs21 Small;}}{\cs5\fs24 x}})");
  ASSERT_TRUE(Run(0, 0)->_CHPX() && Run(0, 0)->_CHPX()->Assigned(kdciSize));
  EXPECT_DOUBLE_EQ(Run(0, 0)->_CHPX()->GetSize(), 12);
}

// A paragraph's \s gives it its style from the sheet, with the style's outline level; \sbasedon and
// \snext link the styles, also to entries later in the sheet, never into a loop.
TEST_F(RtfRead, ParagraphsTakeTheirStyles) {
  Load(R"({\rtf1{\stylesheet{\s0 Normal;}{\s1\sbasedon0\snext0\outlinelevel0\keepn\b\fs32 heading 1;})"
       R"({\s2\sbasedon3\snext2 Body A;}{\s3\sbasedon2 Body B;}{\s4\sbasedon4 Self;}})"
       R"(\pard\plain\s1 Title\par\pard\plain\s2 text\par\pard plain\par})");
  TKDNStyles *styles = Doc->Styles();
  auto *normal = dynamic_cast<TKDNParaStyle *>(styles->FindByName(u"Normal", astPara));
  auto *head = dynamic_cast<TKDNParaStyle *>(styles->FindByName(u"heading 1", astPara));
  auto *a = dynamic_cast<TKDNParaStyle *>(styles->FindByName(u"Body A", astPara));
  auto *b = dynamic_cast<TKDNParaStyle *>(styles->FindByName(u"Body B", astPara));
  auto *self = dynamic_cast<TKDNParaStyle *>(styles->FindByName(u"Self", astPara));
  ASSERT_TRUE(normal && head && a && b && self);
  ASSERT_NE(Para(0)->PAPX(), nullptr);
  EXPECT_EQ(Para(0)->PAPX()->GetStyle(), head);
  EXPECT_EQ(Para(1)->PAPX()->GetStyle(), a);
  EXPECT_TRUE(!Para(2)->PAPX() || Para(2)->PAPX()->GetStyle() != a);
  ASSERT_TRUE(head->FPAPX);
  EXPECT_TRUE(head->FPAPX->Has(kdpiOutlineLevel));
  EXPECT_EQ(head->FPAPX->GetAsInteger(kdpiOutlineLevel), 0);
  EXPECT_EQ(head->FBasedOn, normal);
  EXPECT_EQ(head->FNext, normal);
  // a base later in the sheet; a loop is cut where it would close
  EXPECT_EQ(a->FBasedOn, b);
  EXPECT_EQ(b->FBasedOn, nullptr);
  EXPECT_EQ(a->FNext, a);
  EXPECT_EQ(self->FBasedOn, nullptr);
}

TEST_F(RtfRead, AnEntryWithoutPropertiesLeavesAnExistingStyleAlone) {
  TKDNParaStyle *mine = Doc->Styles()->AddPara(u"Mine");
  mine->FPAPX = std::make_unique<TKDNPAPX>(Doc->GetMasterPAP());
  mine->FPAPX->SetAlignment(kdptaRight);
  Doc->AppendPara(u"x");
  TMemoryStream s;
  const std::string rtf = R"({\rtf1{\stylesheet{\s5 Mine;}}y})";
  s.Write(rtf.data(), static_cast<Integer>(rtf.size()));
  s.SetPosition(0);
  TKDNReadRTF reader(Doc.get());
  reader.LoadFromStream(&s, Doc->Paras(), false);  // an append keeps the document's styles
  auto *found = dynamic_cast<TKDNParaStyle *>(Doc->Styles()->FindByName(u"Mine", astPara));
  ASSERT_EQ(found, mine);
  ASSERT_TRUE(found->FPAPX);
  EXPECT_EQ(found->FPAPX->GetAlignment(), kdptaRight);
}

namespace {

std::string Hex(const std::vector<uint8_t> &ABytes, const char *ASep = "") {
  static const char *digits = "0123456789abcdef";
  std::string s;
  for (uint8_t b : ABytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
    s += ASep;
  }
  return s;
}

// A 2 x 1 PNG, red and blue.
const std::vector<uint8_t> KPng = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x7b, 0x40, 0xe8, 0xdd, 0x00, 0x00, 0x00,
    0x0f, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xc0, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0xfe,
    0x02, 0xfe, 0x0d, 0xef, 0x46, 0xb8, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

}  // namespace

TEST_F(RtfRead, Pictures) {
  struct Case {
    std::string Rtf;
    const char *Body;
  };
  const std::vector<uint8_t> wmf = test::WmfOf({});
  // A metafile from RTF has no placeable header: the reader writes one before the data.
  const std::vector<uint8_t> bare(wmf.begin() + 22, wmf.end());
  const Case cases[] = {
      {"{\\rtf1 {\\pict\\pngblip\\picwgoal1440\\pichgoal720 " + Hex(KPng) + "}}", "<img 72x36>"},
      // blanks between the digits are no data
      {"{\\rtf1 {\\pict\\pngblip\\picwgoal1440\\pichgoal720\n" + Hex(KPng, " ") + "}}", "<img 72x36>"},
      {"{\\rtf1 {\\pict\\pngblip\\picwgoal1440\\pichgoal720\\picscalex50\\picscaley200 " + Hex(KPng) + "}}",
       "<img 36x72>"},
      {"{\\rtf1 {\\pict\\pngblip\\picwgoal1440\\pichgoal720\\bin" + std::to_string(KPng.size()) + " " +
           std::string(KPng.begin(), KPng.end()) + "}x}",
       "<img 72x36>x"},
      {"{\\rtf1 {\\pict\\wmetafile8\\picw100\\pich40 " + Hex(bare) + "}}", "<img 5x2>"},
      // no picture is shown larger than the largest page
      {"{\\rtf1 {\\pict\\pngblip\\picwgoal2147483647\\pichgoal720\\picscaley100000 " + Hex(KPng) + "}}",
       "<img 1584x1584>"},
      {"{\\rtf1 {\\*\\shppict{\\pict\\pngblip\\picwgoal1440\\pichgoal720 " + Hex(KPng) +
           "}}{\\nonshppict{\\pict\\wmetafile8 " + Hex(bare) + "}}}",
       "<img 72x36>"},
      // data of no known kind makes no picture
      {"{\\rtf1 a{\\pict\\picw20 0102030405}b}", "ab"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Rtf.substr(0, 60));
    Load(c.Rtf);
    EXPECT_EQ(Body(), c.Body);
  }
}

// A picture frame's picture (its pib property) is a picture where the shape stands, at the shape's
// size: floating over the text, or beside its paragraph at the file's place when the text goes
// above and below it; the result for readers without shapes does not add it again.
TEST_F(RtfRead, APictureFramesPictureIsRead) {
  const std::string pib =
      "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picwgoal30\\pichgoal15 " + Hex(KPng) +
      "}}}";
  struct Case {
    std::string Shape;
    TKDNGrObjWrap Wrap;
    double Width, Height;
  };
  const Case cases[] = {
      {"\\shpleft2880\\shptop480\\shpright4320\\shpbottom1920\\shpwr3" + pib, agowInFront, 72, 72},
      {"\\shpleft2880\\shptop480\\shpright4320\\shpbottom1920\\shpwr1" + pib, agow_ParaLeft, 72, 72},
      {"\\shpleft0\\shptop0\\shpright0\\shpbottom0\\shpwr3" + pib, agowInFront, 1.5, 0.75},
      {"\\shpleft0\\shptop0\\shpright2000\\shpbottom2000\\shpwr3" + pib + "}{\\shprslt{\\pict\\pngblip " + Hex(KPng) +
           "}",
       agowInFront, 100, 100},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Shape.substr(0, 70));
    Load("{\\rtf1 A{\\shp{\\*\\shpinst" + c.Shape + "}}B}");
    TKDNLogPara *para = Para(0);
    TKDNGraphicObj *g = nullptr;
    int count = para->Graphics() ? para->Graphics()->Count() : 0;
    if (count) g = para->Graphics()->Items(0);
    for (int i = 0; i < para->Count(); ++i)
      if (auto *run = dynamic_cast<TKDNCharRunGraphic *>(para->Items(i))) {
        ++count;
        g = run->Graphic();
      }
    ASSERT_EQ(count, 1) << Body();
    ASSERT_NE(dynamic_cast<TKDNGraphicPicture *>(g), nullptr);
    EXPECT_EQ(g->FWrap, c.Wrap);
    if (c.Wrap == agow_ParaLeft) {
      const TKDNGrObjFileAnchor *file = g->FileAnchor();
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(file->Wrap, agofwTopAndBottom);
      EXPECT_DOUBLE_EQ(file->PosLeft, 144);
      EXPECT_DOUBLE_EQ(file->PosTop, 24);
    }
    EXPECT_DOUBLE_EQ(g->FWidth, c.Width);
    EXPECT_DOUBLE_EQ(g->FHeight, c.Height);
  }
}

TEST_F(RtfRead, AMetafileGetsAPlaceableHeader) {
  const std::vector<uint8_t> wmf = test::WmfOf({});
  Load("{\\rtf1 {\\pict\\wmetafile8 " + Hex(std::vector<uint8_t>(wmf.begin() + 22, wmf.end())) + "}}");
  auto *run = dynamic_cast<TKDNCharRunGraphic *>(Run(0, 0));
  ASSERT_NE(run, nullptr);
  auto *pict = dynamic_cast<TKDNGraphicPicture *>(run->Graphic());
  ASSERT_TRUE(pict && pict->Picture());
  TMemoryStream bytes;
  pict->Picture()->SaveToStream(&bytes);
  ASSERT_GE(bytes.Size(), 22);
  const auto *b = static_cast<const uint8_t *>(bytes.Memory());
  EXPECT_EQ(Hex(std::vector<uint8_t>(b, b + 22)),
            "d7cdc69a00000000000000000000600000000000"
            "7157");
}

TEST_F(RtfRead, NotesHeadersAndFootersAreRead) {
  Load(R"({\rtf1{\header\pard head\par}{\footerf\pard first foot\par})"
       R"(\pard text{\super\chftn}{\footnote\pard\plain{\super\chftn} note one\par more} and)"
       R"({\footnote\ftnalt\pard end note} done\par})");
  EXPECT_EQ(Body(), "text<fnref> and<enref> done");
  EXPECT_EQ(test::DumpParas(Doc->Footnotes()->Paras(), "\n").find("<fn> note one\nmore") != std::string::npos, true)
      << test::DumpParas(Doc->Footnotes()->Paras());
  EXPECT_NE(test::DumpParas(Doc->Endnotes()->Paras()).find("<en>end note"), std::string::npos)
      << test::DumpParas(Doc->Endnotes()->Paras());
  ASSERT_EQ(Doc->FootnotesList()->Count(), 1);
  ASSERT_EQ(Doc->EndnotesList()->Count(), 1);
  EXPECT_EQ(static_cast<TKDNCharRunFootnote *>(Run(0, 1))->Footnote(), Doc->FootnotesList()->GetItems(0));
  ASSERT_NE(Doc->Headers()->Default_(), nullptr);
  EXPECT_EQ(test::DumpParas(Doc->Headers()->Default_()->Paras()), "head");
  ASSERT_NE(Doc->Footers()->First(), nullptr);
  EXPECT_EQ(test::DumpParas(Doc->Footers()->First()->Paras()), "first foot");
}

// A header or footer that starts with a table keeps it first: the paragraph that follows the table
// stands after it, and a story that is only tables ends with one empty paragraph.
TEST_F(RtfRead, AHeaderOrFooterStartingWithATableKeepsItFirst) {
  const std::string row = R"(\trowd\cellx2000\cellx4000\pard\intbl a\cell b\cell\row)";
  const struct {
    std::string Story;
    const char *Text;
  } cases[] = {
      {row + R"(\pard after\par)", "[a|b]\nafter"},
      {row + R"(\pard after)", "[a|b]\nafter"},
      {row + row + R"(\pard after\par)", "[a|b;a|b]\nafter"},
      {row + R"(\pard x\par)" + row + R"(\pard y\par)", "[a|b]\nx\n[a|b]\ny"},
      {row, "[a|b]\n"},
      {R"(\pard before\par)" + row + R"(\pard after\par)", "before\n[a|b]\nafter"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Story);
    Load(R"({\rtf1{\header )" + c.Story + R"(}{\footer )" + c.Story + R"(}\pard body\par})");
    ASSERT_NE(Doc->Headers()->Default_(), nullptr);
    ASSERT_NE(Doc->Footers()->Default_(), nullptr);
    EXPECT_EQ(test::DumpParas(Doc->Headers()->Default_()->Paras()), c.Text);
    EXPECT_EQ(test::DumpParas(Doc->Footers()->Default_()->Paras()), c.Text);
    EXPECT_EQ(Body(), "body");
  }
}

TEST_F(RtfRead, ANoteCutOffByTheEndOfTheInputStillHasItsParagraph) {
  EXPECT_EQ(LoadError(R"({\rtf1 text{\footnote)"),
            "Error while reading RTF document: the file ends inside an open group");
  ASSERT_EQ(Doc->FootnotesList()->Count(), 1);
  EXPECT_NE(Doc->FootnotesList()->GetItems(0)->FNotePara(), nullptr);
  EXPECT_EQ(test::DumpParas(Doc->Footnotes()->Paras()).find("<fn>") != std::string::npos, true);
}

// In one section a second header or footer group of a kind replaces the first, and a bookmark or
// annotation left open in the first is gone with it. What refers to it afterwards (its end, its
// author, its text) finds nothing and leaves the document whole. A later section's group is that
// section's own, and the first's stays.
TEST_F(RtfRead, AHeaderReadAgainForgetsWhatWasOpenInIt) {
  struct Case {
    const char *Rtf;
    const char *Body;
    const char *Header;
    int Comments;
  };
  const Case cases[] = {
      {R"({\rtf1{\header{\*\bkmkstart b}}{\header}{\*\bkmkend b}})", "", "", 0},
      {R"({\rtf1{\footer a{\*\bkmkstart b}}{\footer c}x{\*\bkmkend b}})", "x", "c", 0},
      {R"({\rtf1{\header{\*\atrfstart 1}}{\header}{\*\atnauthor A}})", "", "", 0},
      {R"({\rtf1{\header{\*\atrfstart 1}}{\header h}y{\*\atrfend 1}{\*\atnid I}})", "y", "h", 0},
      // Two sections, an annotation in the first one's header and another in the body under the
      // same id: the body's is a comment of its own, where it stands; the first section's header
      // keeps its own.
      {R"({\rtf1{\header{\*\atrfstart 1}h{\*\atrfend 1}{\*\atnauthor A}\chatn{\*\annotation{\*\atnref 1} old}})"
       R"(one\par\sect{\header second}{\*\atnid B}{\*\atnauthor Bea}\chatn{\*\annotation{\*\atnref 1} new}two\par})",
       "one\n<c>two", "<c>h<c>", 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Rtf);
    Load(c.Rtf);
    EXPECT_EQ(Body(), c.Body);
    TKDNLogDocEditor *story = Doc->Headers()->Default_() ? Doc->Headers()->Default_() : Doc->Footers()->Default_();
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(test::DumpParas(story->Paras()), c.Header);
    ASSERT_EQ(Doc->Comments()->Count(), c.Comments);
    EXPECT_EQ(Doc->Bookmarks()->Count(), 0);
  }
  EXPECT_EQ(U8(Doc->Comments()->GetItems(0)->Text()->Text()), "old\r\n");
  // The second section's header is its own.
  TKDNSEP *second = Doc->SEP();
  ASSERT_TRUE(second && second->FHdrFtrsRead && second->FHdrFtrs.size() == 1 && second->FHdrFtrs[0].Story);
  EXPECT_EQ(test::DumpParas(static_cast<TKDNLogDocEditor *>(second->FHdrFtrs[0].Story.get())->Paras()), "second");
  TKDNComment *comment = Doc->Comments()->GetItems(1);
  EXPECT_EQ(U8(comment->Author()), "Bea");
  EXPECT_EQ(U8(comment->Initials()), "B");
  EXPECT_EQ(U8(comment->Text()->Text()), "new\r\n");
  // A text box in the header replaced goes with it (the document keeps no box whose shape is
  // gone), and so does what is open in it.
  Load(R"({\rtf1{\header{\shp{\*\shpinst\shpright2000\shpbottom1000{\sp{\sn shapeType}{\sv 202}})"
       R"({\shptxt {\*\bkmkstart q}box}}}}{\header h}x{\*\bkmkend q}\par})");
  EXPECT_EQ(Body(), "x");
  EXPECT_EQ(test::DumpParas(Doc->Headers()->Default_()->Paras()), "h");
  EXPECT_EQ(Doc->TextBoxes()->Count(), 0);
  EXPECT_EQ(Doc->Bookmarks()->Count(), 0);
}

TEST_F(RtfRead, ASecondDestinationInAGroupHasNoEffect) {
  // A table row right at a note's start goes into the note.
  Load(R"({\rtf1 x{\footnote\intbl\cell\row}})");
  EXPECT_EQ(Body(), "x<fnref>");
  // ... and a note does not open where no document text goes: that group is skipped.
  Load(R"({\rtf1 a{\footnote\pict note}b{\field\footnote{\*\fldinst PAGE}{\fldrslt 1}}})");
  EXPECT_EQ(Body(), "a<fnref>b");
  EXPECT_EQ(test::DumpParas(Doc->Footnotes()->Paras()).find("<fn>note") != std::string::npos, true)
      << test::DumpParas(Doc->Footnotes()->Paras());
}

// A section's words inside a note, header, footer, annotation, text box, field, bookmark or picture
// end at most the paragraph there: the body keeps one section and its page, and its text.
TEST_F(RtfRead, SectionWordsInsideADestinationLeaveTheBodysSectionsAlone) {
  const char *const words[] = {
      "\\sect",       "\\sectd",       "\\sbkpage",     "\\sbknone",   "\\pgwsxn5000",
      "\\pghsxn5000", "\\marglsxn100", "\\margtsxn100", "\\lndscpsxn", "\\cols3\\colsx100",
      "\\paperw5000", "\\paperh5000",  "\\margl100",    "\\margb100",  "\\sect\\sectd\\pgwsxn5000\\cols2\\sect"};
  // Each destination around the words (the text "inner" stands beside them), and whether its
  // text is the body's.
  const struct {
    const char *Before, *After;
    bool InBody;
  } dests[] = {
      {"{\\footnote ", " inner}", false},
      {"{\\footnote\\pard inner ", " more}", false},
      {"{\\footnote\\ftnalt ", " inner}", false},
      {"{\\header ", " inner}", false},
      {"{\\headerf ", " inner}", false},
      {"{\\headerl ", " inner}", false},
      {"{\\footer ", " inner}", false},
      {"{\\footerf ", " inner}", false},
      {"{\\footerl ", " inner}", false},
      {"{\\*\\atrfstart 1}x{\\*\\atrfend 1}{\\*\\atnauthor me}\\chatn{\\*\\annotation{\\*\\atnref 1} ", " inner}",
       false},
      {"{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright2000\\shpbottom1000{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt ",
       " inner}}}", false},
      {"{\\field{\\*\\fldinst ", " PAGE}{\\fldrslt 1}}", false},
      {"{\\field{\\*\\fldinst PAGE}{\\fldrslt ", " inner}}", true},
      {"{\\footnote{\\field{\\*\\fldinst PAGE}{\\fldrslt ", " inner}}}", false},
      {"{\\header{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt ", " inner}}}}", false},
      {"{\\*\\bkmkstart ", " name}", false},
      {"{\\pict\\pngblip ", " 89}", false},
      {"{\\*\\generator ", " inner}", false},
      {"{\\stylesheet{\\s1 ", " inner;}}", false},
  };
  for (const auto &d : dests)
    for (const char *w : words) {
      const std::string rtf = std::string("{\\rtf1 A") + d.Before + w + d.After + "B\\par C}";
      SCOPED_TRACE(rtf);
      ASSERT_NO_THROW(Load(rtf));
      for (int i = 0; i < Doc->Paras()->Count(); ++i) EXPECT_EQ(Para(i)->SEP(), nullptr) << i;
      const TKDNSEP *sep = Doc->SEP();
      EXPECT_DOUBLE_EQ(sep->GetPageWidth(), 612);
      EXPECT_DOUBLE_EQ(sep->GetPageHeight(), 792);
      EXPECT_DOUBLE_EQ(sep->GetMargLeft(), 72);
      EXPECT_DOUBLE_EQ(sep->GetMargTop(), 72);
      EXPECT_DOUBLE_EQ(sep->GetMargBottom(), 72);
      EXPECT_LE(sep->FCols->Count(), 1);
      const std::string body = test::DumpParas(Doc->Paras(), "/");
      EXPECT_EQ(body.rfind("A", 0), 0u) << body;
      EXPECT_LT(body.find('A'), body.find('B')) << body;
      EXPECT_EQ(body.substr(body.size() - 2), "/C") << body;
      EXPECT_EQ(body.find("inner") != std::string::npos, d.InBody) << body;
    }
}

// ---- lists

// The document's text save, lines joined by '\n', without the last line end.
std::string FileLines(TKDNLogDocEditor *ADoc) {
  std::string text = U8(ADoc->GetFileText());
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// A list table of one list (id 7) with the levels given, and its override table naming it \ls1
// (and \ls2 as well, ALs2 holding what that entry adds).
std::string Lists(const std::string &ALevels, const std::string &ALs2 = "") {
  return R"({\*\listtable{\list\listtemplateid1)" + ALevels + R"({\listname ;}\listid7}})" +
         R"({\*\listoverridetable{\listoverride\listid7\listoverridecount0\ls1})" +
         (ALs2.empty() ? "" : R"({\listoverride\listid7)" + ALs2 + R"(\ls2})") + "}";
}
const std::string KDecimal =
    R"({\listlevel\levelnfc0\levelstartat1{\leveltext\'02\'00.;}{\levelnumbers\'01;}\fi-360\li720})";
const std::string KDecimal2 =
    R"({\listlevel\levelnfc0\levelstartat1{\leveltext\'04\'00.\'01.;}{\levelnumbers\'01\'03;}})";
const std::string KBullet = R"({\listlevel\levelnfc23{\leveltext\'01\u-3913 ?;}{\levelnumbers;}})";

TEST_F(RtfRead, ListsNumberTheirParagraphsAsTheTablesSay) {
  struct Case {
    std::string Rtf;
    const char *Text;
  };
  const Case cases[] = {
      // a numbered list and its end at \pard; \listtext is the writer's copy of the label
      {"{\\rtf1" + Lists(KDecimal) + R"(\pard\ls1{\listtext 9.\tab}a\par b\par\pard c\par})", "1.\ta\n2.\tb\nc"},
      // levels: a deeper level counts anew under each item of the one above
      {"{\\rtf1" + Lists(KDecimal + KDecimal2) + R"(\pard\ls1 a\par\ilvl1 b\par c\par\ilvl0 d\par\ilvl1 e\par})",
       "1.\ta\n1.1.\tb\n1.2.\tc\n2.\td\n2.1.\te"},
      // bullets show the level's bullet
      {"{\\rtf1" + Lists(KBullet + KBullet) + R"(\pard\ls1 a\par\ilvl1 b\par})", "•\ta\n◦\tb"},
      // roman numbers and letters, a start of their own, a space after the label
      {"{\\rtf1" + Lists(R"({\listlevel\levelnfc2\levelstartat3\levelfollow1{\leveltext\'02\'00);}})") +
           R"(\pard\ls1 a\par b\par})",
       "iii) a\niv) b"},
      {"{\\rtf1" + Lists(R"({\listlevel\levelnfc3{\leveltext\'03(\'00);}})") + R"(\pard\ls1 a\par})", "(A)\ta"},
      // a second number for the same list goes on counting; one with a new start counts anew
      {"{\\rtf1" + Lists(KDecimal, R"(\listoverridecount0)") + R"(\pard\ls1 a\par\pard\ls2 b\par})", "1.\ta\n2.\tb"},
      {"{\\rtf1" + Lists(KDecimal, R"(\listoverridecount1{\lfolevel\listoverridestartat\levelstartat5})") +
           R"(\pard\ls1 a\par\pard\ls2 b\par\pard\ls1 c\par})",
       "1.\ta\n5.\tb\n2.\tc"},
      // a number the tables do not hold is no list
      {"{\\rtf1" + Lists(KDecimal) + R"(\pard\ls9 a\par})", "a"},
      {R"({\rtf1\pard\ls1 a\par})", "a"},
      // list keywords in a group end with it
      {"{\\rtf1" + Lists(KDecimal) + R"(\pard{\ls1 a\par}b\par})", "1.\ta\nb"},
      // the older numbering: kinds, the text around the number, bullets, levels
      {R"({\rtf1{\*\pn\pnlvlbody\pndec\pnstart1{\pntxta )}}a\par b\par\pard c\par})", "1)\ta\n2)\tb\nc"},
      {R"({\rtf1{\*\pn\pnlvlbody\pnucrm\pnstart4{\pntxtb (}{\pntxta )}}a\par})", "(IV)\ta"},
      {R"({\rtf1{\*\pn\pnlvlblt\pnf1{\pntxtb \'b7}}a\par})", "•\ta"},
      {R"({\rtf1{\*\pn\pnlvlcont}a\par})", "a"},
      // ... which gives way to a list number: here one no table holds
      {R"({\rtf1{\*\pn\pnlvlbody\pndec\ls3{\pntxta .}}\ls3 a\par})", "a"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Rtf);
    Load(c.Rtf);
    EXPECT_EQ(FileLines(Doc.get()), c.Text);
  }
}

// A paragraph style's entry may name a list (\ls, \ilvl): its paragraphs are numbered where they
// give no list of their own, through the styles based on it too; a paragraph's own \ls0 or \ilvl
// wins. The stylesheet comes before the list tables, or after them.
TEST_F(RtfRead, ParagraphStylesNumberTheirParagraphs) {
  const std::string sheet = R"({\stylesheet{\s0 Normal;}{\s1\ls1\ilvl0 List Para;}{\s2\sbasedon1 Sub List;})"
                            R"({\s3\sbasedon1\ilvl1 Deeper;}{\s4\sbasedon3 Deeper Still;}})";
  const std::string lists = Lists(KDecimal + KDecimal2);
  struct Case {
    const char *Body;
    const char *Text;
  };
  const Case cases[] = {
      {R"(\pard\s1 a\par\pard\s1 b\par\pard c\par)", "1.\ta\n2.\tb\nc"},
      // based on a style with a list; a level of its own; a level through its base
      {R"(\pard\s1 a\par\pard\s2 b\par\pard\s3 c\par\pard\s4 d\par)", "1.\ta\n2.\tb\n2.1.\tc\n2.2.\td"},
      // the paragraph's own level, before or after its style
      {R"(\pard\s1 a\par\pard\s1\ilvl1 b\par\pard\ilvl1\s2 c\par)", "1.\ta\n1.1.\tb\n1.2.\tc"},
      // the paragraph's \ls0 ends the style's list, before or after the style
      {R"(\pard\s1 a\par\pard\s1\ls0 b\par\pard\ls0\s3 c\par\pard\s1 d\par)", "1.\ta\nb\nc\n2.\td"},
      // ... also for the paragraphs that go on with its words, past the end of a group
      {R"(\pard\s1\ls0{\b a}\par{\i b}\par\pard\s1 c\par)", "a\nb\n1.\tc"},
      // a list number of its own wins over the style's
      {R"(\pard\s3\ls1\ilvl0 a\par\pard\s3 b\par)", "1.\ta\n1.1.\tb"},
  };
  for (const Case &c : cases) {
    for (bool listsFirst : {false, true}) {
      const std::string rtf = "{\\rtf1" + (listsFirst ? lists + sheet : sheet + lists) + c.Body + "}";
      SCOPED_TRACE(rtf);
      Load(rtf);
      EXPECT_EQ(FileLines(Doc.get()), c.Text);
    }
  }
  // The style holds the list: a save in another format keeps it with the style.
  Load("{\\rtf1" + sheet + lists + R"(\pard\s2 a\par})");
  auto *style = dynamic_cast<TKDNParaStyle *>(Doc->Styles()->FindByName(u"List Para", astPara));
  ASSERT_TRUE(style && style->FPAPX);
  ASSERT_NE(style->FPAPX->GetNumbering(), nullptr);
  EXPECT_EQ(style->FPAPX->GetNumbering()->FLevel, 0);
  EXPECT_FALSE(Para(0)->PAPX()->Has(kdpiNumbering));
}

TEST_F(RtfRead, ListLevelsCarryTheirIndents) {
  Load("{\\rtf1" + Lists(KDecimal) + R"(\pard\ls1 a\par})");
  TKDNNumbering *level = Para(0)->PAPX()->GetNumbering();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->FStyle, anstDecimal);
  EXPECT_EQ(U8(level->FText), "%1.");
  EXPECT_DOUBLE_EQ(level->FPAPX->GetIndentLeft(), 36);
  EXPECT_DOUBLE_EQ(level->FPAPX->GetIndentHanging(), 18);
}

TEST_F(RtfRead, TheTypingNumberingNeitherNumbersNorOutlivesALoad) {
  // A list being typed into numbers the paragraphs typed, not those read; it goes on after.
  Doc->Paras()->SetAutoNumbering(anstBullet);
  TMemoryStream s;
  const std::string rtf = R"({\rtf1 a\par b})";
  s.Write(rtf.data(), static_cast<Integer>(rtf.size()));
  s.SetPosition(0);
  TKDNReadRTF reader(Doc.get());
  reader.LoadFromStream(&s, Doc->Paras(), false);
  EXPECT_EQ(FileLines(Doc.get()), "a\nb");
  EXPECT_EQ(Doc->Paras()->AutoNumbering(), anstBullet);
  // A whole document read after a list ends with no list being typed.
  Load(R"({\rtf1 c\par d})");
  EXPECT_EQ(FileLines(Doc.get()), "c\nd");
  EXPECT_EQ(Doc->Paras()->AutoNumbering(), anstNone);
}

TEST_F(RtfRead, AppendAndPasteTargets) {
  Doc->AppendPara(u"before");
  TMemoryStream s;
  const std::string rtf = R"({\rtf1{\header h}a\par b})";
  s.Write(rtf.data(), static_cast<Integer>(rtf.size()));
  s.SetPosition(0);
  TKDNReadRTF reader(Doc.get());
  reader.LoadFromStream(&s, Doc->Paras(), false);
  EXPECT_NE(Body().find("before\na\nb"), std::string::npos) << Body();
  EXPECT_EQ(Doc->Headers()->Default_(), nullptr);  // only a whole document brings its headers
}

}  // namespace
}  // namespace kdn
