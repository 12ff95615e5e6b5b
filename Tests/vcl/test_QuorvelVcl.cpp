// The document component: file types by extension, loading and saving by name and by stream,
// the plain-text round trip, safe saving, and PDF export while the PDF route is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TestSupport.h"
#include "component/KDNFormatRoutes.h"
#include "component/KDNPagePictures.h"
#include "data/DBClient.h"
#include "foundation/KDNMemoryBudget.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"
#include "vcl/KDNReportVcl.h"
#include "vcl/QuorvelVcl.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

// A folder of its own per test, removed afterwards.
struct QuorvelTest : ::testing::Test {
  fs::path Dir;
  void SetUp() override { Dir = test::FreshTestFolder("quorvel-vcl-"); }
  void TearDown() override { fs::remove_all(Dir); }
  String Name(const std::string &AFile) const { return UTF8ToString((Dir / AFile).string()); }
  void Write(const std::string &AFile, const std::string &ABytes) const {
    std::ofstream(Dir / AFile, std::ios::binary) << ABytes;
  }
  std::string Read(const std::string &AFile) const { return test::ReadFileBytes(Dir / AFile); }
  // Nothing but the named files: no temporary file was left behind.
  size_t FileCount() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(Dir)) ++n;
    return n;
  }
};

TEST(QuorvelFiletype, ByExtensionIgnoringCaseAnythingElseIsDOC) {
  struct Case {
    const char16_t *name;
    TKDNFileType type;
  } cases[] = {{u"a.docx", aftDOCX}, {u"A.DOCX", aftDOCX},    {u"a.doc", aftDOC}, {u"a.rtf", aftRTF},
               {u"a.html", aftHTML}, {u"a.HTM", aftHTML},     {u"a.pdf", aftPDF}, {u"a.odt", aftODT},
               {u"a.Txt", aftTXT},   {u"a.docx.bak", aftDOC}, {u"noext", aftDOC}, {u"/x.y/file", aftDOC},
               {u"a.xyz", aftDOC}};
  for (const auto &c : cases) EXPECT_EQ(TQuorvelCore::GetFiletype(c.name), c.type) << StringToUTF8(c.name);
}

TEST(QuorvelComponent, NewDocumentVersionAndEmptyNames) {
  TQuorvelVcl q;
  ASSERT_NE(q.Editor(), nullptr);
  EXPECT_EQ(q.Editor()->Paras()->Count(), 1);
  EXPECT_EQ(q.Editor()->GetPlainText(), u"");
  EXPECT_TRUE(q.Filename().empty());
  q.SetComponentVersion(u"9.9");
  EXPECT_EQ(q.ComponentVersion(), u"2.00.49");

  q.Editor()->SetPlainText(u"kept");
  EXPECT_EQ(test::ThrownMessage([&] { q.LoadFromFile(String()); }), "Filename is missing");
  EXPECT_EQ(test::ThrownMessage([&] { q.SaveToFile(String()); }), "Filename is missing");
  EXPECT_EQ(test::ThrownMessage([&] { q.SaveToFilePDF(String(), false, String(), String(), {}); }),
            "Filename is missing");
  EXPECT_EQ(q.Editor()->GetPlainText(), u"kept");
}

TEST_F(QuorvelTest, TextRoundTripAndFilename) {
  TQuorvel q;
  q.Editor()->SetFileText(u"One\r\nTwo caf\u00e9\r\n\r\nFour");
  ASSERT_EQ(q.Editor()->Paras()->Count(), 4);
  const int paras = q.Editor()->Paras()->Count();
  q.SaveToFile(Name("a.TXT"));
  EXPECT_EQ(q.Filename(), Name("a.TXT"));
  std::string bytes = Read("a.TXT");
  EXPECT_EQ(bytes.find("One"), 0u);
  EXPECT_NE(bytes.find("caf\xc3\xa9"), std::string::npos);  // UTF-8, the code page of text files here
  EXPECT_EQ(FileCount(), 1u);

  TQuorvel r;
  r.LoadFromFile(Name("a.TXT"));
  EXPECT_EQ(r.Filename(), Name("a.TXT"));
  EXPECT_EQ(r.Editor()->Paras()->Count(), paras);
  EXPECT_EQ(r.Editor()->GetPlainText(), q.Editor()->GetPlainText());

  // A direct stream load empties the name.
  TStringStream s(RawByteString("x"));
  r.LoadFromStream(&s, aftTXT);
  EXPECT_TRUE(r.Filename().empty());
}

// A text file is read by its byte-order mark, else as UTF-8 when it is valid UTF-8, else in the
// 8-bit code page; a save writes UTF-8 without a mark, so no letter becomes "?".
TEST(QuorvelComponent, TextFilesAreUTF8) {
  const struct {
    std::string Bytes;
    const char16_t *Text;
  } cases[] = {
      {"caf\xc3\xa9", u"caf\u00e9"},
      {"\xef\xbb\xbf\xc5\x81\xc3\xb3"
       "d\xc5\xba",
       u"\u0141\u00f3d\u017a"},
      {std::string("\xff\xfe"
                   "A\0\x14\x04",
                   6),
       u"A\u0414"},
      {"caf\xe9", u"caf\u00e9"},  // not UTF-8: the 8-bit code page
  };
  for (const auto &c : cases) {
    TQuorvel q;
    TStringStream s{RawByteString(c.Bytes)};
    q.LoadFromStream(&s, aftTXT);
    EXPECT_EQ(StringToUTF8(q.Editor()->GetPlainText()), StringToUTF8(c.Text)) << c.Bytes;
  }
  TQuorvel q;
  const String text = u"\u0141\u00f3d\u017a \u010d\u0159 \u0416\u0438 \u03a9 \u6771\u4eac";
  q.Editor()->SetFileText(text);
  TMemoryStream out;
  q.SaveToStream(&out, aftTXT);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(out.Memory()), static_cast<size_t>(out.Size())),
            StringToUTF8(text) + "\r\n");
}

// The text is what remains of the stream, not as many bytes as the whole stream holds.
TEST(QuorvelComponent, TextLoadReadsFromTheStreamPosition) {
  TQuorvel q;
  TStringStream s(RawByteString("HEADERHello"));
  s.SetPosition(6);
  q.LoadFromStream(&s, aftTXT);
  EXPECT_EQ(q.Editor()->GetPlainText(), u"Hello");
  // One final line end closes the last line; an empty line before it is a paragraph.
  struct Case {
    const char *bytes;
    int paras;
  } cases[] = {{"", 1},    {"a\r\n", 1}, {"a\n", 1},    {"a\r\n\r\n", 2}, {"a\rb", 2},
               {"a\r", 1}, {"a\nb", 2},  {"a\nb\n", 2}, {"a\n\nb", 3},    {"a\r\nb\nc\rd", 4}};
  for (const auto &c : cases) {
    TStringStream t{RawByteString(c.bytes)};
    q.LoadFromStream(&t, aftTXT);
    EXPECT_EQ(q.Editor()->Paras()->Count(), c.paras) << c.bytes;
  }
}

TEST_F(QuorvelTest, UnwritableTypesRaiseAndKeepTheOldFile) {
  TQuorvel q;
  q.Editor()->SetPlainText(u"new");
  for (const char *file : {"old.doc", "old.odt", "old.xyz", "old"}) {
    Write(file, "OLD CONTENT");
    EXPECT_EQ(test::ThrownMessage([&] { q.SaveToFile(Name(file)); }),
              "Do not know how to write this file. \"" + StringToUTF8(Name(file)) +
                  "\" names a format this library does not write.")
        << file;
    EXPECT_EQ(Read(file), "OLD CONTENT") << file;
  }
  EXPECT_TRUE(q.Filename().empty());
  EXPECT_EQ(FileCount(), 4u);
  TMemoryStream m;
  EXPECT_EQ(test::ThrownMessage([&] { q.SaveToStream(&m, aftUnknown); }), "Do not know how to write this file.");
}

// What the library cannot do as asked it refuses, in the words the program uses, and writes
// nothing: a page that is not the document's, a resolution the raster device does not draw at,
// PDF permissions without the password that would encrypt them.
TEST_F(QuorvelTest, PagePicturesAndPdfOptionsItCannotHonourAreRefused) {
  TQuorvel q;
  q.Editor()->SetPlainText(u"one page");
  for (const Integer dpi : {0, -96, 9, 769}) {
    EXPECT_EQ(test::ThrownMessage([&] { TKDNPagePictures pages(q.Editor(), dpi); }),
              "the dpi takes a whole number from 10 to 768, not " + std::to_string(dpi));
  }
  TKDNPagePictures pages(q.Editor(), 10);
  ASSERT_EQ(pages.Count(), 1);
  for (const Integer page : {1, -1, 1000}) {
    EXPECT_EQ(test::ThrownMessage([&] { pages.SavePagePNG(page, Name("page.png")); }),
              "there is no page " + std::to_string(page) + ": the document has 1 page, numbered 0");
    EXPECT_EQ(test::ThrownMessage([&] { pages.PagePNG(page); }),
              "there is no page " + std::to_string(page) + ": the document has 1 page, numbered 0");
  }
  EXPECT_EQ(FileCount(), 0u);
  pages.SavePagePNG(0, Name("page.png"));
  EXPECT_EQ(Read("page.png").substr(1, 3), "PNG");

  EXPECT_EQ(test::ThrownMessage([&] { q.SaveToFilePDF(Name("locked.pdf"), false, u"", u"", {epPrinting}); }),
            "permissions hold only in an encrypted file: they need a permissions password");
  EXPECT_FALSE(fs::exists(Dir / "locked.pdf"));
  // With a password the permissions are written; without either, nothing is encrypted.
  q.SaveToFilePDF(Name("locked.pdf"), false, u"", u"owner", {epPrinting});
  EXPECT_NE(Read("locked.pdf").find("/Encrypt"), std::string::npos);
  q.SaveToFilePDF(Name("open.pdf"), false, u"", u"", {});
  EXPECT_EQ(Read("open.pdf").find("/Encrypt"), std::string::npos);
}

// Laying out and painting are held to the memory budget as loading is: a document of many short
// paragraphs (their rows and thousands of pages take the budget many times over) ends a PDF save
// with the budget's error, as a page picture at the finest resolution (some 200 MB) does, and
// neither writes anything; the next ones work.
TEST_F(QuorvelTest, LayoutAndPaintingAreHeldToTheMemoryBudget) {
  TQuorvel q;
  String lines;
  for (int i = 0; i < 200000; ++i) lines += u"a short line\r\n";
  q.Editor()->SetPlainText(lines);
  KDNSetMemoryBudget(int64_t{32} << 20);
  const std::string over = "The document needs more memory than the limit of 32 MB allows";
  EXPECT_EQ(test::ThrownMessage([&] { q.SaveToFilePDF(Name("blanks.pdf"), false, u"", u"", {}); }),
            over + ": " + StringToUTF8(Name("blanks.pdf")));
  EXPECT_EQ(test::ThrownMessage([&] {
              TKDNPagePictures pages(q.Editor(), KDNPagePictureMaxDpi);
              pages.SavePagePNG(0, Name("blanks.png"));
            }),
            over + ".");
  EXPECT_EQ(FileCount(), 0u);
  KDNSetMemoryBudget(0);
  q.Editor()->SetPlainText(u"first second");
  q.SaveToFilePDF(Name("fine.pdf"), false, u"", u"", {});
  TKDNPagePictures(q.Editor(), 96).SavePagePNG(0, Name("fine.png"));
  EXPECT_EQ(FileCount(), 2u);
}

// A writer that fails after writing part of the file.
struct FailingWriter : TQuorvel {
  void SaveToStream(TStream *AStream, TKDNFileType) override {
    AStream->WriteBuffer("partial", 7);
    throw Exception(String(u"disk full"));
  }
};

TEST_F(QuorvelTest, FailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  Write("a.txt", "OLD CONTENT");
  FailingWriter q;
  EXPECT_EQ(test::ThrownMessage([&] { q.SaveToFile(Name("a.txt")); }), "disk full");
  EXPECT_EQ(Read("a.txt"), "OLD CONTENT");
  EXPECT_EQ(FileCount(), 1u);
  EXPECT_TRUE(q.Filename().empty());
}

TEST_F(QuorvelTest, LoadClearsFirstAndFailuresKeepTheName) {
  TQuorvel q;
  Write("a.txt", "first");
  q.LoadFromFile(Name("a.txt"));
  // A PDF is not read, and says so: document and name untouched.
  Write("b.pdf", "%PDF-1.4");
  EXPECT_EQ(test::ThrownMessage([&] { q.LoadFromFile(Name("b.pdf")); }),
            "Do not know how to read this file. \"" + StringToUTF8(Name("b.pdf")) + "\" is a PDF document.");
  EXPECT_EQ(q.Editor()->GetPlainText(), u"first");
  EXPECT_EQ(q.Filename(), Name("a.txt"));
  // A missing file: the stream error passes, document and name untouched.
  q.Editor()->SetPlainText(u"kept");
  EXPECT_NE(test::ThrownMessage([&] { q.LoadFromFile(Name("none.txt")); }).find("Cannot open file"), std::string::npos);
  EXPECT_EQ(q.Editor()->GetPlainText(), u"kept");
  EXPECT_EQ(q.Filename(), Name("a.txt"));
  TMemoryStream m;
  EXPECT_EQ(test::ThrownMessage([&] { q.LoadFromStream(&m, aftUnknown); }), "Do not know how to read this file.");
  EXPECT_EQ(q.Editor()->GetPlainText(), u"kept");
}

// Formats whose reader or writer is not in this build say so, as their own exception class.
TEST_F(QuorvelTest, MissingFormatsSaySo) {
  TQuorvel q;
  TMemoryStream m;
  // Whichever readers and writers this build lacks say so, as their own exception class.
  for (TKDNFileType t : {aftDOC, aftRTF, aftHTML, aftODT}) {
    if (!KDNFindReadRoute(t)) {
      EXPECT_THROW(q.LoadFromStream(&m, t), EQuorvelNotAvailable) << int(t);
    }
  }
  for (TKDNFileType t : {aftRTF, aftHTML}) {
    if (!KDNFindWriteRoute(t)) {
      EXPECT_THROW(q.SaveToStream(&m, t), EQuorvelNotAvailable) << int(t);
    }
  }
  // A type that is never written keeps the old file.
  Write("a.odt", "OLD");
  EXPECT_EQ(test::ThrownMessage([&] { q.SaveToFile(Name("a.odt")); }),
            "Do not know how to write this file. \"" + StringToUTF8(Name("a.odt")) +
                "\" names a format this library does not write.");
  EXPECT_EQ(Read("a.odt"), "OLD");
  // PDF replaces the old file when complete.
  Write("a.pdf", "OLD");
  q.SaveToFile(Name("a.pdf"));
  EXPECT_EQ(Read("a.pdf").substr(0, 5), "%PDF-");
  EXPECT_EQ(q.Filename(), Name("a.pdf"));
}

// The VCL start-up enters what the table of formats gives this deliverable: every reader and
// writer it lists for QuorvelVclPkg, and no other.
TEST(QuorvelFormats, TheVclStartUpEntersWhatTheTableGivesIt) {
  TQuorvelVcl q;
  for (const TKDNFormat &format : KDNFormats()) {
    SCOPED_TRACE(StringToUTF8(format.Name));
    EXPECT_EQ(KDNFindReadRoute(format.Type) != nullptr, (format.Reads & kdnVclPkg) != 0);
    EXPECT_EQ(KDNFindWriteRoute(format.Type) != nullptr, (format.Writes & kdnVclPkg) != 0);
  }
}

// A report's result saves to every format the document component writes, by file name: PDF too
// (it said "Do not know how to write this file." before).
TEST_F(QuorvelTest, AReportsResultSavesToEveryFormatTheComponentWrites) {
  TComponent owner(nullptr);
  auto *customers = KDNOwned<TClientDataSet>(&owner);
  customers->SetName(u"customers");
  customers->FieldDefs().Add(u"id", ftInteger);
  customers->FieldDefs().Add(u"name", ftString, 30);
  customers->FieldDefs().Add(u"city", ftString, 30);
  customers->CreateDataSet();
  customers->Append();
  customers->Fields(0)->SetAsInteger(7);
  customers->Fields(1)->SetAsString(u"Anna");
  customers->Fields(2)->SetAsString(u"Oslo");
  customers->Post();
  auto *report = KDNOwned<TKDNReportVcl>(&owner);
  report->SetDataSet(customers);
  report->LoadFromFile(UTF8ToString(test::DataFile("reports/list.docx").string()));
  report->CreateReport();
  int formats = 0;
  for (const TKDNFormat &format : KDNFormats()) {
    if (!(format.Writes & kdnVclPkg)) continue;
    ++formats;
    const std::string file = "result" + StringToUTF8(format.Extensions[0]);
    SCOPED_TRACE(file);
    EXPECT_EQ(test::ThrownMessage([&] { report->DOCX()->SaveToFile(Name(file)); }), "no exception");
    ASSERT_TRUE(fs::exists(Dir / file));
    EXPECT_GT(fs::file_size(Dir / file), 0u);
  }
  EXPECT_EQ(formats, 5);
  EXPECT_EQ(Read("result.pdf").substr(0, 5), "%PDF-");
  EXPECT_NE(Read("result.txt").find("No. 7: Anna, Oslo"), std::string::npos) << Read("result.txt");
}

}  // namespace
}  // namespace kdn
