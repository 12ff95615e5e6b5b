/*
 * Checks the generator that writes a document out as C++ source able to build it again. Most tests
 * fill the fixture's document first, run a new generator over it and look for whole lines or
 * fragments in the source it returns. The tests of literals, numbers, names and picture bytes call
 * the generator's static helpers directly and leave the document alone. Expected texts are exact
 * down to indentation and line ends, so a change of the generator's layout shows up here too.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "KDNEditTestSupport.h"
#include "layout/KDNFileToCode.h"
#include "model/KDNDocProps.h"
#include "model/KDNGraphics.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"

using namespace kdn;
using namespace kdn::test;

namespace {

struct FileToCode : EditFixture {
  // Each call makes its own generator, so no numbering or variable state is carried from one call
  // to the next.
  std::vector<std::string> Generate(bool AComments = true) {
    TKDNFileToCode gen(Doc.get());
    gen.SetComments(AComments);
    TStringList lines;
    gen.Execute(&lines);
    std::vector<std::string> out;
    for (int i = 0; i < lines.Count(); ++i) out.push_back(U8(lines[i]));
    return out;
  }
  // Every line gets a "\n", the last too, so a searched fragment can span several lines and pin
  // down their order.
  static std::string Joined(const std::vector<std::string> &ALines) {
    std::string s;
    for (const auto &l : ALines) s += l + "\n";
    return s;
  }
};

}  // namespace

TEST_F(FileToCode, OneEmptyParagraphGivesTheFunctionFrame) {
  Doc->Clear();
  Doc->Paras()->AppendPara();
  const auto lines = Generate();
  // The lines before the function are skipped, so the exact comparison below does not depend on
  // them.
  size_t at = 0;
  while (at < lines.size() && lines[at] != "void FTCCreateDocument(TKDNLogDocEditor *ADoc) {") ++at;
  ASSERT_LT(at, lines.size());
  const std::vector<std::string> want = {"void FTCCreateDocument(TKDNLogDocEditor *ADoc) {",
                                         "  [[maybe_unused]] TKDNLogPara *Para = nullptr;",
                                         "  // Main document",
                                         "  ADoc->Clear();",
                                         "  AddStyles(ADoc);",
                                         "  TNoInheritedProps noInherit(ADoc->Paras());",
                                         "  // Paragraph",
                                         "  Para = ADoc->Paras()->AppendPara();",
                                         "}",
                                         "",
                                         "}  // namespace FileToCodeDoc"};
  // The comparison runs to the last line: nothing may follow the closing of the namespace.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + long(at), lines.end()), want);
  EXPECT_NE(Joined(lines).find("namespace FileToCodeDoc {"), std::string::npos);

  // rfind from position 0 can match only at the start, which makes this a prefix test. The
  // namespace's closing line begins with a brace, so its comment is not caught.
  for (const auto &l : Generate(false)) EXPECT_NE(l.rfind("  // ", 0), 0u) << l;
}

TEST_F(FileToCode, TextsBecomeEscapedLiteralsInPiecesOf255) {
  EXPECT_EQ(TKDNFileToCode::WText(u""), "u\"\"");
  const std::string long300 = TKDNFileToCode::WText(String(300, u'a'));
  // 300 characters split into 255 and 45. The pieces are adjacent literals, which the compiler
  // joins to one string again.
  EXPECT_EQ(long300, "u\"" + std::string(255, 'a') + "\"\r\n  u\"" + std::string(45, 'a') + "\"");
  struct Case {
    String Text;
    const char *Want;
  } cases[] = {
      {u"say \"hi\"", "u\"say \\\"hi\\\"\""},
      {u"a\\b", "u\"a\\\\b\""},
      {u"tab\tline\nend\r", "u\"tab\\011line\\012end\\015\""},
      {u"?\?=", "u\"\\?\\?=\""},
      {u"\u00e9\u20ac", "u\"\\u00E9\\u20AC\""},
      {u"\U0001F600", "u\"\\U0001F600\""},
      // A lone surrogate closes its literal, so that the 'A' after it is no hexadecimal digit.
      {String(u"x") + Char(0xD800) + u"A", "u\"x\\xD800\" u\"A\""},
  };
  for (const auto &c : cases) EXPECT_EQ(TKDNFileToCode::WText(c.Text), c.Want);
}

TEST_F(FileToCode, NumbersColoursAndNames) {
  // Numbers keep '.' whatever the locale says.
  const char *old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied, because a later setlocale call may overwrite the string the returned pointer refers
  // to.
  const std::string saved = old ? old : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_EQ(TKDNFileToCode::Num(12.5, 2), "12.50");
  // 1.25 is exact in binary, so this is a true tie, and it goes to the even digit: 1.2, not 1.3.
  EXPECT_EQ(TKDNFileToCode::Num(1.25, 1), "1.2");
  // A negative value that rounds to zero loses its minus sign.
  EXPECT_EQ(TKDNFileToCode::Num(-0.001, 2), "0.00");
  std::setlocale(LC_NUMERIC, saved.c_str());
  // Six digits at least, padded with zeros; eight once the top byte is set.
  EXPECT_EQ(TKDNFileToCode::Color(0xFF), "0x0000FF");
  EXPECT_EQ(TKDNFileToCode::Color(0xFF000000u), "0xFF000000");
  // The leading digit, the space and the dot each become an underscore, as an identifier can hold
  // none of them there. Later digits stay, as the 1 in the next case shows.
  EXPECT_EQ(TKDNFileToCode::MakeSymbolname(u"1st pic.png"), "_st_pic_png");
  EXPECT_EQ(TKDNFileToCode::MakeSymbolname(u"\u00e9t\u00e91"), "_t_1");
  EXPECT_EQ(TKDNFileToCode::MakeSymbolname(u""), "Name_");
  EXPECT_EQ(ftc::Ident(ftc::Border, stbNil), "stbNil");
  EXPECT_EQ(ftc::Ident(ftc::Border, stbZigZagStitch), "stbZigZagStitch");
  EXPECT_EQ(ftc::Ident(ftc::Underline, kdcuDouble), "kdcuDouble");
  // The name table needs an entry for each value from 0 to aptUnknown; one left out changes the
  // count.
  EXPECT_EQ(ftc::IdentCount(ftc::PictureType), size_t(aptUnknown) + 1);
  EXPECT_EQ(ftc::Ident(ftc::PictureType, aptUnknown), "aptUnknown");
  EXPECT_EQ(ftc::Ident(ftc::BreakType, acrbtPageBreak), "acrbtPageBreak");
  EXPECT_EQ(ftc::Ident(ftc::BreakType, acrbMarker), "acrbMarker");
  EXPECT_EQ(ftc::Ident(ftc::LineDashStyle, agldsLongDashDotDot), "agldsLongDashDotDot");
  // A value without a name is written as a cast to the enumeration's type, so the generated source
  // still compiles.
  EXPECT_EQ(ftc::Ident(ftc::Underline, 40), "static_cast<decltype(kdcuNone)>(40)");
}

TEST_F(FileToCode, PictureBytesFill32ALine) {
  TMemoryStream s;
  // i * 4 ends at 252, so all 64 values fit a byte and differ: byte 31 is 0x7C and byte 32 is
  // 0x80, which shows where the line breaks.
  for (int i = 0; i < 64; ++i) {
    const uint8_t b = uint8_t(i * 4);
    s.WriteBuffer(&b, 1);
  }
  // Writing left the stream at its end, yet all 64 bytes must come out.
  const std::string text = TKDNFileToCode::WStream("P", &s);
  EXPECT_EQ(text.rfind("const uint8_t Data_P[64] = {\r\n    0x00,0x04,", 0), 0u);
  EXPECT_NE(text.find("0x7C,\r\n    0x80,"), std::string::npos);  // byte 32 starts the second line
  EXPECT_EQ(text.substr(text.size() - 7), ",0xFC};");             // no comma after the last
  // No bytes, no declaration: C++ has no arrays of length zero.
  TMemoryStream empty;
  EXPECT_EQ(TKDNFileToCode::WStream("E", &empty), "");
}

TEST_F(FileToCode, RunPropertiesAreWrittenOncePerChangeAndFalseStaysFalse) {
  Doc->Clear();
  TKDNLogPara *p = Doc->Paras()->AppendPara();
  TKDNCHPX c(Doc->MasterCHP());
  // Set to false, which is not the same as not set: the generated code has to say it, or the run
  // could take its boldness from elsewhere.
  c.SetBold(false);
  c.SetColor(0x112233);
  c.SetUnderlineColor(0x445566);
  p->AppendTextUncond(&c, u"one");
  p->AppendTextUncond(&c, u"two");
  p = Doc->Paras()->AppendPara();
  p->AppendTextUncond(&c, u"three");
  const std::string code = Joined(Generate());
  EXPECT_NE(code.find("  CHPX->SetBold(false);\n"), std::string::npos);
  EXPECT_NE(code.find("  CHPX->SetColor(0x112233);\n  CHPX->SetUnderlineColor(0x445566);\n"), std::string::npos);
  // The second run passes the variable again without writing its properties; the next paragraph
  // writes them once more.
  EXPECT_NE(code.find("(CHPX.get(), u\"one\");\n  Para->AppendPlainText(CHPX.get(), u\"two\");"), std::string::npos);
  // Three runs share the same properties but the variable is cleared twice, once for each
  // paragraph.
  size_t clears = 0;
  for (size_t at = code.find("CHPX->Clear();"); at != std::string::npos; at = code.find("CHPX->Clear();", at + 1))
    ++clears;
  EXPECT_EQ(clears, 2u);
}

TEST_F(FileToCode, AnUnnamedPictureGetsOneNameInBothPlaces) {
  Doc->Clear();
  TKDNLogPara *p = Doc->Paras()->AppendPara();
  TMemoryStream s;
  // A 1 x 1 pixel 24-bit bitmap.
  std::string bytes = std::string("BM\x3A\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\1\0\0\0\1\0\0\0\1\0\x18\0", 30);
  // 30 + 24 + 4 bytes make the 58 that the array's size must show. The first piece gives its
  // length explicitly, since it holds zero bytes that would otherwise end it.
  bytes += std::string(24, '\0');
  bytes += std::string("\xFF\0\0\0", 4);
  s.WriteBuffer(bytes.data(), Int64(bytes.size()));
  // Back to the start, as writing left the position behind the last byte.
  s.SetPosition(0);
  TKDNPicture *picture = Doc->Pictures()->AddPicture(&s, u"bmp");
  // With the name emptied the generator has to make one up, and the array and the line that reads
  // it must agree on it.
  picture->SetUserName(u"");
  p->AppendPicture(picture);
  const std::string code = Joined(Generate());
  EXPECT_NE(code.find("const uint8_t Data_Name_1[58] = {"), std::string::npos) << code;
  EXPECT_NE(code.find("Stream.WriteBuffer(Data_Name_1, sizeof(Data_Name_1));"), std::string::npos);
  // The same run twice gives the same source.
  EXPECT_EQ(Joined(Generate()), code);
}

TEST_F(FileToCode, NestedTablesGetTheirOwnVariables) {
  Doc->Clear();
  TKDNTable *t = Doc->Paras()->AddTable();
  TKDNTableRow *row = t->Add();
  TKDNTableCell *cell = row->Add();
  // The inner table stands in the first outer cell, and the outer row gets another cell
  // afterwards. Were the variables shared, that cell would be added to the inner row.
  TKDNTable *inner = cell->Paras()->AddTable();
  inner->Add()->Add()->Paras()->AppendPara(u"in");
  row->Add()->Paras()->AppendPara(u"second outer cell");
  const std::string code = Joined(Generate());
  EXPECT_NE(code.find("  Table2 = Cell->Paras()->AddTable();"), std::string::npos) << code;
  EXPECT_NE(code.find("  Cell2 = Row2->Add();"), std::string::npos);
  // The outer table goes on with its own row after the inner one.
  EXPECT_LT(code.find("Cell2 = Row2->Add();"), code.rfind("  Cell = Row->Add();"));
  EXPECT_NE(code.find("[[maybe_unused]] TKDNTableCell *Cell2 = nullptr;"), std::string::npos);
}
