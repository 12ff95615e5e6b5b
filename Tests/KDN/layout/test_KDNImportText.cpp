// Plain-text import: line ends, byte-order marks and the decoding of text without one, appending,
// the detached-list form, and real documents' text exports loaded and written back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestSupport.h"
#include "TreeTestDoc.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNImportDoc.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/CodePages.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

using test::Shape;
using test::U8;

struct ImportTest : ::testing::Test {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Doc{aldtMain, &Errors, nullptr};

  void Load(const std::string &ABytes, bool AAppend = false) {
    TBytesStream stream(TBytes(ABytes.begin(), ABytes.end()));
    TKDNImportText importer(&Doc);
    importer.LoadFromStream(&stream, AAppend);
  }
  std::vector<bool> Pilcrows() {
    std::vector<bool> v;
    for (int i = 0; i < Doc.Paras()->Count(); ++i) v.push_back(Doc.Paras()->GetParas(i)->Pilcrow());
    return v;
  }
};

TEST_F(ImportTest, LineEnds) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\r\nb", "a | b"},     {"a\rb", "a | b"}, {"a\nb", "a | b"}, {"a\r\n\r\nb", "a |  | b"}, {"a\n\rb", "a |  | b"},
      {"a\r\nb\r\n", "a | b"}, {"", ""},          {"\r\n", ""},      {"one line", "one line"},   {"x\ty\t", "x\ty\t"},
  };
  for (const auto &[bytes, shape] : cases) {
    Load(bytes);
    EXPECT_EQ(Shape(Doc.Paras()), shape) << bytes;
    EXPECT_GE(Doc.Paras()->Count(), 1);
  }
  Load("a\r\nb");
  EXPECT_EQ(Pilcrows(), (std::vector<bool>{true, false}));
  EXPECT_EQ(Doc.CaretPos()->Para(), Doc.Paras()->First());
  EXPECT_EQ(Doc.CaretPos()->CharPos(), 1);
  // Tabs become tab runs, as the document's own file text has them.
  Load("x\ty");
  ASSERT_EQ(Doc.Paras()->First()->Count(), 3);
  EXPECT_EQ(Doc.Paras()->First()->GetItems(1)->Type_(), acrtTab);
}

TEST_F(ImportTest, ByteOrderMarksAndTextWithoutOne) {
  struct Case {
    std::string Bytes;
    Cardinal CodePage;
    const char *Text;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF"
       "caf\xC3\xA9",
       1252, "caf\xC3\xA9"},
      {std::string("\xFF\xFE"
                   "c\0\xE9\0",
                   6),
       1252, "c\xC3\xA9"},
      {std::string("\xFE\xFF\0c\0\xE9", 6), 1252, "c\xC3\xA9"},
      // No mark: valid UTF-8 is UTF-8 whatever the code page ...
      {"caf\xC3\xA9", 1252, "caf\xC3\xA9"},
      {"caf\xC3\xA9", 1251, "caf\xC3\xA9"},
      // ... anything else is the system code page.
      {"caf\xE9", 1252, "caf\xC3\xA9"},
      {"caf\xE9", 1251, "caf\xD0\xB9"},
      {"\xC3\x28", 1252, "\xC3\x83("},                         // a broken sequence
      {"\xED\xA0\x80", 1252, "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // an encoded surrogate is not UTF-8
      {"\xC0\xAF", 1252, "\xC3\x80\xC2\xAF"},                  // nor an overlong form
  };
  for (const Case &c : cases) {
    SetSystemCodePage(c.CodePage);
    Load(c.Bytes);
    EXPECT_EQ(U8(Doc.Paras()->First()->GetPlainText()), c.Text) << c.Bytes;
  }
  SetSystemCodePage(0);
}

TEST_F(ImportTest, BackslashesAreText) {
  Load("C:\\Users\\bob\\new \\B bold?");
  EXPECT_EQ(U8(Doc.FileText()), "C:\\Users\\bob\\new \\B bold?\r\n");
  EXPECT_EQ(Doc.Paras()->First()->GetItems(0)->CHPX(), nullptr);
}

TEST_F(ImportTest, AppendKeepsWhatIsThereAndPutsTheCaretAtTheStart) {
  Load("first\r\nsecond");
  Load("third\nfourth", true);
  EXPECT_EQ(Shape(Doc.Paras()), "first | second | third | fourth");
  EXPECT_EQ(Doc.CaretPos()->Para(), Doc.Paras()->First());
  EXPECT_EQ(Doc.CaretPos()->CharPos(), 1);
}

TEST_F(ImportTest, IntoADetachedList) {
  test::AddParas(Doc.Paras(), {u"body"});
  TKDNLogParas list(&Doc, Doc.ParaManager());
  TBytesStream stream(TBytes{'p', '\r', 'q'});
  TKDNImportText importer(&Doc);
  EXPECT_EQ(importer.Doc(), nullptr);  // the base's editor stays unset
  EXPECT_FALSE(importer.ModifyLayout());
  EXPECT_EQ(importer.Editor(), &Doc);
  importer.LoadFromStream(&stream, &list, true);
  EXPECT_EQ(Shape(&list), "p | q");
  EXPECT_EQ(Shape(Doc.Paras()), "body");
}

TEST_F(ImportTest, FromFile) {
  TKDNImportText importer(&Doc);
  importer.LoadFromFile(UTF8ToString(test::DataFile("plaintext/tabs.utf8.txt").string()));
  EXPECT_EQ(Doc.Paras()->Count(), 2);
  EXPECT_THROW(importer.LoadFromFile(u"/no/such/file.txt"), Exception);
}

// The corpus exports, in four encodings each, load and are written back in the same encoding with
// the same bytes, line ends aside.
std::string Encode(const String &AText, const std::string &AVariant) {
  if (AVariant == "utf8bom") return "\xEF\xBB\xBF" + StringToUTF8(AText);
  if (AVariant == "utf8") return StringToUTF8(AText);
  std::string out = AVariant == "utf16le" ? "\xFF\xFE" : "\xFE\xFF";
  for (Char c : AText) {
    const char lo = static_cast<char>(c & 0xFF);
    const char hi = static_cast<char>(c >> 8);
    if (AVariant == "utf16le") {
      out += lo;
      out += hi;
    } else {
      out += hi;
      out += lo;
    }
  }
  return out;
}

String LF(const String &AText) {
  String out;
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] == u'\r' && i + 1 < AText.size() && AText[i + 1] == u'\n') continue;
    out += AText[i];
  }
  return out;
}

TEST_F(ImportTest, CorpusExportsRoundTrip) {
  int files = 0;
  for (const char *name : {"tabs", "accent", "unicode", "i18n", "japanese"}) {
    String reference;
    for (const char *variant : {"utf8bom", "utf8", "utf16le", "utf16be"}) {
      const std::string file = std::string("plaintext/") + name + "." + variant + ".txt";
      const std::string bytes = test::ReadFileBytes(test::DataFile(file));
      Load(bytes);
      const String text = LF(Doc.FileText());
      if (reference.empty()) reference = text;
      EXPECT_EQ(U8(text), U8(reference)) << file;  // every encoding gives the same document
      const std::string original = bytes;
      const bool crlf = std::string(variant) == "utf16le";
      String back = text;
      if (crlf) {
        back.clear();
        for (Char c : text) {
          if (c == u'\n') back += u'\r';
          back += c;
        }
      }
      EXPECT_EQ(Encode(back, variant), original) << file;
      ++files;
    }
  }
  EXPECT_EQ(files, 20);
}

}  // namespace
}  // namespace kdn

namespace kdn {
namespace {

// Runs with tracked-change records for the observer tests: each piece a text run, "name:type" in
// AKinds (empty for none).
std::unique_ptr<TKDNRevisionData> Record(const String &AName, TKDNRevisionType AType) {
  auto rev = std::make_unique<TKDNRevisionData>();
  rev->FName = AName;
  rev->FRevType = AType;
  rev->FAuthor = u"Ann";
  return rev;
}

struct ObserverTest : ::testing::Test {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Doc{aldtMain, &Errors, nullptr};
  TKDNLogPara *P1 = nullptr;
  TKDNLogPara *P2 = nullptr;

  ObserverTest() {
    P1 = test::AddRunsPara(Doc.Paras(), {u"keep ", u"gone1"});
    P2 = test::AddRunsPara(Doc.Paras(), {u"gone2", u" tail"});
    P1->GetItems(1)->FRevision = Record(u"m1", artDelete);
    P2->GetItems(0)->FRevision = Record(u"m1", artDelete);
  }
};

TEST_F(ObserverTest, RangeAndBoundaries) {
  TKDNObserver *obs = Doc.Observers()->Add(P1, P2, P1->GetItems(1), P2->GetItems(0));
  EXPECT_EQ(Doc.Observers()->Last(), obs);
  EXPECT_EQ(obs->FirstPos()->Para(), P1);
  EXPECT_EQ(obs->FirstPos()->CharPos(), 6);
  EXPECT_EQ(obs->LastPos()->Para(), P2);
  EXPECT_EQ(obs->LastPos()->CharPos(), 6);
  EXPECT_TRUE(obs->EqualFirstOrLast(P1, P1->GetItems(1)));
  EXPECT_TRUE(obs->EqualFirstOrLast(P2, P2->GetItems(0)));
  EXPECT_FALSE(obs->EqualFirstOrLast(P2, P1->GetItems(1)));
  EXPECT_TRUE(obs->IsRevision(artDelete));
  EXPECT_FALSE(obs->IsRevision(artInsert));
  // The last boundary itself is not tested; a run without a record inside the range is.
  P2->GetItems(0)->FRevision.reset();
  EXPECT_TRUE(obs->IsRevision(artDelete));
  TKDNObserver *wide = Doc.Observers()->Add(P1, P2, P1->GetItems(0), P2->GetItems(0));
  EXPECT_FALSE(wide->IsRevision(artDelete));
  Doc.Observers()->Delete(wide);
  EXPECT_EQ(Doc.Observers()->Count(), 1);
}

TEST_F(ObserverTest, ChangeRevisionStopsAtTheFirstRunWithoutOne) {
  TKDNObserver *obs = Doc.Observers()->Add(P1, P2, P1->GetItems(1), P2->GetItems(0));
  auto moved = Record(u"m2", artMoveFrom);
  obs->ChangeRevision(moved.get());
  EXPECT_EQ(P1->GetItems(1)->Revision()->FRevType, artMoveFrom);
  EXPECT_EQ(P2->GetItems(0)->Revision()->FRevType, artMoveFrom);
  EXPECT_EQ(U8(P2->GetItems(0)->Revision()->FName), "m1");  // a record's contents, not its name
  EXPECT_EQ(P2->GetItems(1)->Revision(), nullptr);
}

TEST_F(ObserverTest, MoveRevisionBracketsTheRangeWithLinkedMarkers) {
  TKDNObserver *obs = Doc.Observers()->Add(P1, P2, P1->GetItems(1), P2->GetItems(0));
  obs->MakeMoveRevision();
  auto *start = dynamic_cast<TKDNCharRunLinked *>(obs->CharRun1());
  auto *end = dynamic_cast<TKDNCharRunLinked *>(obs->CharRun2());
  ASSERT_NE(start, nullptr);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(start->Index(), 1);  // before the first run of the range
  EXPECT_EQ(end->Index(), 1);    // after the last run, in the last paragraph
  EXPECT_EQ(end->FLinkedPrev, start);
  EXPECT_EQ(start->FLinkedNext, end);
  EXPECT_EQ(U8(start->Revision()->FName), "m1");
  EXPECT_EQ(U8(end->Revision()->FName), "m1");
  EXPECT_EQ(U8(P1->GetPlainText()), "keep gone1");
  EXPECT_EQ(U8(P2->GetPlainText()), "gone2 tail");

  // A last run of another change ends the range in the paragraph before.
  P2->GetItems(0)->FRevision = Record(u"other", artDelete);
  TKDNLogPara *p3 = test::AddRunsPara(Doc.Paras(), {u"x"});
  p3->GetItems(0)->FRevision = Record(u"different", artDelete);
  TKDNObserver *second = Doc.Observers()->Add(P2, p3, P2->GetItems(0), p3->GetItems(0));
  second->MakeMoveRevision();
  EXPECT_EQ(second->LastPos()->Para(), P2);
  EXPECT_EQ(second->CharRun2()->Index(), P2->Count() - 1);

  // Nothing without a record at the start.
  TKDNObserver *plain = Doc.Observers()->Add(P1, P1, P1->GetItems(0), P1->GetItems(0));
  const int runs = P1->Count();
  plain->MakeMoveRevision();
  EXPECT_EQ(P1->Count(), runs);
}

}  // namespace
}  // namespace kdn
