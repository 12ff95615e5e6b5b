// The stream set of Word 97-2003 files opened for writing: a new file's streams written and
// counted, a corpus file's table stream grown past the mini stream's limit and shrunk back with
// every other stream kept (python3-olefile's listing, Tests/data/cfb/olefile_check.py) and its
// text unchanged for our reader and for LibreOffice; the names, files and modes refused; a create
// that fails leaves the file that was there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <zlib.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RequireTool.h"
#include "TestSupport.h"
#include "doc/KDNDOCStream.h"
#include "doc/KDNReadDOC.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

std::string OlefileLines(const fs::path &AFile, bool ATrees) {
  return test::CommandOutput("/usr/bin/python3 '" + test::DataFile("cfb/olefile_check.py").string() + "' " +
                             (ATrees ? "" : "--no-tree ") + "'" + AFile.string() + "'");
}

String PathName(const fs::path &APath) {
  return UTF8ToString(APath.string());
}

std::vector<uint8_t> StreamBytes(TKdMSWordStream *AStream) {
  return std::vector<uint8_t>(AStream->Memory(), AStream->Memory() + AStream->Size());
}

void PutFile(const fs::path &APath, const std::string &ABytes) {
  std::ofstream(APath, std::ios::binary) << ABytes;
}

// The text our reader gives a file.
std::string ReaderText(const fs::path &AFile) {
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadDOC reader(&doc);
  reader.LoadFromFile(PathName(AFile));
  return StringToUTF8(doc.GetFileText());
}

bool LeftoverTemporaries(const fs::path &ADir) {
  for (const auto &e : fs::directory_iterator(ADir))
    if (e.path().filename().string().rfind(".quorvel-", 0) == 0) return true;
  return false;
}

class DOCStreamWrite : public ::testing::Test {
 protected:
  void SetUp() override { Dir = test::FreshTestFolder("docstream"); }
  void TearDown() override { fs::remove_all(Dir); }
  fs::path Dir;
};

}  // namespace

// A new file: what each routine writes and counts, read back by our reader and by olefile.
TEST_F(DOCStreamWrite, ANewFileHoldsWhatWasWritten) {
  const fs::path file = Dir / "new.doc";
  PutFile(file, "an older file of that name");
  {
    TKdMSWordStreams set;
    set.OpenWrite(PathName(file));
    EXPECT_FALSE(set.Modify());
    EXPECT_EQ(set.DataStream(), nullptr);
    TKdMSWordStream *d = set.DocStream();
    const uint8_t three[3] = {1, 2, 3};
    d->Write(three, 3);
    d->WriteByte(0xAB);
    d->WriteWord(0x1234);
    d->WriteLw(0xDEADBEEF);
    EXPECT_EQ(d->WrittenBytes(), 10);
    d->DropAnchor();
    d->WriteChar(u'\x20AC');
    d->WriteStr(u"ab");
    EXPECT_EQ(d->WrittenBytes(), 10);  // characters and texts are not counted
    d->Pad(5);
    EXPECT_EQ(d->WrittenBytes(), 15);
    EXPECT_EQ(d->AnchorSize(), 11);
    set.TblStream()->Pad(5000);
    // Before the set is closed the file is the old one.
    EXPECT_EQ(test::ReadFileBytes(file), "an older file of that name");
    set.Close();
  }
  const std::vector<uint8_t> want = {1,    2,   3, 0xAB, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE, 0xAC,
                                     0x20, 'a', 0, 'b',  0,    0,    0,    0,    0,    0};
  TKdMSWordStreams set;
  set.OpenRead(PathName(file));
  EXPECT_EQ(StreamBytes(set.DocStream()), want);
  set.OpenTable(false);
  EXPECT_EQ(StreamBytes(set.TblStream()), std::vector<uint8_t>(5000, 0));
  EXPECT_EQ(set.DataStream(), nullptr);
  EXPECT_EQ(test::ThrownMessage([&] { set.OpenTable(true); }), "Can not open stream: 1Table");
  set.Close();
  EXPECT_FALSE(LeftoverTemporaries(Dir));
  KDN_REQUIRE_TOOL(test::HavePythonModule("olefile"), "python3-olefile");
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08lx", crc32(0, want.data(), static_cast<uInt>(want.size())));
  const std::vector<uint8_t> zeros(5000, 0);
  char crc2[16];
  std::snprintf(crc2, sizeof crc2, "%08lx", crc32(0, zeros.data(), 5000));
  EXPECT_EQ(OlefileLines(file, true),
            std::string("version 3 sector 512\n0Table\t5000\t") + crc2 + "\nWordDocument\t21\t" + crc + "\nok\n");
}

// Names, files and modes that are refused, each leaving the file as it was.
TEST_F(DOCStreamWrite, RefusedNamesFilesAndModes) {
  const fs::path text = Dir / "plain.doc";
  PutFile(text, "just a text file named .doc, long enough to be read");
  const fs::path made = Dir / "made.doc";
  {
    TKdMSWordStreams set;
    set.OpenWrite(PathName(made));
    set.DocStream()->Pad(700);
    set.Close();
  }
  const std::string madeBytes = test::ReadFileBytes(made);
  const struct {
    const char *What;
    std::function<void(TKdMSWordStreams &)> Do;
    std::string Message;
  } cases[] = {
      {"reading an empty name", [](TKdMSWordStreams &s) { s.OpenRead(u""); }, "Filename is missing"},
      {"changing an empty name", [](TKdMSWordStreams &s) { s.OpenModify(u""); }, "Filename is missing"},
      {"writing an empty name", [](TKdMSWordStreams &s) { s.OpenWrite(u""); }, "Filename is missing"},
      {"creating an empty name", [](TKdMSWordStreams &s) { s.CreateFile(u""); }, "Filename is missing"},
      {"reading a text file", [&](TKdMSWordStreams &s) { s.OpenRead(PathName(text)); },
       "Can not open file: " + text.string()},
      {"changing a text file", [&](TKdMSWordStreams &s) { s.OpenModify(PathName(text)); },
       "Can not open file: " + text.string()},
      {"writing to a stream opened for reading",
       [&](TKdMSWordStreams &s) {
         s.OpenRead(PathName(made));
         s.DocStream()->WriteByte(1);
       },
       "Stream is open for reading only"},
      {"writing to a table opened for reading",
       [&](TKdMSWordStreams &s) {
         s.OpenRead(PathName(made));
         s.OpenTable(false);
         s.TblStream()->WriteStr(u"x");
       },
       "Stream is open for reading only"},
      {"a table that is not there",
       [&](TKdMSWordStreams &s) {
         s.OpenModify(PathName(made));
         s.OpenTable(true);
       },
       "Can not open stream: 1Table"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    {
      TKdMSWordStreams set;
      EXPECT_EQ(test::ThrownMessage([&] { c.Do(set); }), c.Message);
      set.Close();
    }
    EXPECT_EQ(test::ReadFileBytes(text), "just a text file named .doc, long enough to be read");
    EXPECT_EQ(test::ReadFileBytes(made), madeBytes);
    EXPECT_FALSE(LeftoverTemporaries(Dir));
  }
  // Opened for changing, every stream may be written; what is not committed is dropped when the
  // set is freed without a close.
  {
    TKdMSWordStreams set;
    set.OpenModify(PathName(made));
    EXPECT_TRUE(set.Modify());
    set.OpenTable(false);
    EXPECT_TRUE(set.DocStream()->Writable());
    EXPECT_TRUE(set.TblStream()->Writable());
    set.DocStream()->Pad(10);
  }
  EXPECT_EQ(test::ReadFileBytes(made), madeBytes);
  EXPECT_FALSE(LeftoverTemporaries(Dir));
}

// A create that cannot be done leaves what was there: a folder that is a file fails at once; a
// file system that refuses the bytes fails at the close, and the old file stays whole.
TEST_F(DOCStreamWrite, AFailedCreateLeavesTheOldFile) {
  PutFile(Dir / "afile", "x");
  TKdMSWordStreams set;
  const std::string said = test::ThrownMessage([&] { set.OpenWrite(PathName(Dir / "afile" / "new.doc")); });
  EXPECT_EQ(said.rfind("Cannot create file \"" + (Dir / "afile" / "new.doc").string() + "\".", 0), 0u) << said;
  const fs::path file = Dir / "old.doc";
  PutFile(file, "the old content");
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  {
    TKdMSWordStreams big;
    big.OpenWrite(PathName(file));
    big.DocStream()->Pad(1 << 20);
    struct rlimit small = saved;
    small.rlim_cur = 64 << 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string failed = test::ThrownMessage([&] { big.Close(); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(failed.rfind("Cannot write to file \"" + file.string() + "\".", 0), 0u) << failed;
  }
  std::signal(SIGXFSZ, handler);
  EXPECT_EQ(test::ReadFileBytes(file), "the old content");
  EXPECT_FALSE(LeftoverTemporaries(Dir));
}

// A corpus document changed in place: its table stream grown past the mini stream's limit and
// shrunk back, WordDocument rewritten with its own bytes. Every other stream stays byte for byte,
// and the text is the same for our reader and for LibreOffice.
TEST_F(DOCStreamWrite, AChangedCorpusDocumentKeepsItsOtherStreamsAndText) {
  KDN_REQUIRE_CORPUS();
  const fs::path original = test::CorpusDir() / "doc" / "poi-footnote.doc";
  if (!fs::exists(original)) GTEST_SKIP() << "poi-footnote.doc is not in the corpus";
  KDN_REQUIRE_TOOL(test::HavePythonModule("olefile"), "python3-olefile");
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const fs::path file = Dir / "changed.doc";
  fs::copy_file(original, file);
  const std::string text = ReaderText(original);
  int64_t tableSize = 0;
  {
    TKdMSWordStreams set;
    set.OpenModify(PathName(file));
    TKdMSWordStream *d = set.DocStream();
    const std::vector<uint8_t> doc = StreamBytes(d);
    const bool use1Table = (doc.at(11) & 0x02) != 0;  // the FIB's table-stream bit (200 hex of wFlags1)
    set.OpenTable(use1Table);
    TKdMSWordStream *t = set.TblStream();
    tableSize = t->Size();
    ASSERT_LT(tableSize, 4096);
    d->Seek(0, 0);
    d->Write(doc.data(), static_cast<Int64>(doc.size()));
    t->Seek(0, 2);
    t->Pad(5000);
    set.Close();
  }
  const std::string grown = OlefileLines(file, false);
  EXPECT_EQ(ReaderText(file), text);
  {
    const fs::path out = Dir / "lo";
    const std::string run = "timeout 300 soffice -env:UserInstallation=file://" + (Dir / "profile").string() +
                            " --headless --convert-to txt:Text --outdir '" + out.string() + "' '" + original.string() +
                            "' '" + file.string() + "' >/dev/null 2>&1";
    test::CommandOutput(run);
    const std::string libreoffice = test::ReadFileBytes(out / "changed.txt");
    EXPECT_FALSE(libreoffice.empty());
    EXPECT_EQ(libreoffice, test::ReadFileBytes(out / "poi-footnote.txt"));
  }
  {
    TKdMSWordStreams set;
    set.OpenModify(PathName(file));
    set.OpenTable((StreamBytes(set.DocStream()).at(11) & 0x02) != 0);
    EXPECT_EQ(set.TblStream()->Size(), tableSize + 5000);
    set.TblStream()->Stream()->SetSize(tableSize);
    set.Close();
  }
  EXPECT_EQ(ReaderText(file), text);
  // The listing of the original, but the table stream's line while it was grown.
  const std::string before = OlefileLines(original, false);
  EXPECT_EQ(OlefileLines(file, false), before);
  ASSERT_EQ(before.substr(before.size() - 3), "ok\n") << before;
  std::string table, wantGrown;
  for (size_t at = 0, nl; (nl = before.find('\n', at)) != std::string::npos; at = nl + 1) {
    std::string line = before.substr(at, nl - at + 1);
    if (line.rfind("1Table\t", 0) == 0 || line.rfind("0Table\t", 0) == 0) {
      const std::vector<uint8_t> zeros(5000, 0);
      const unsigned long crc = crc32(std::stoul(line.substr(line.rfind('\t') + 1), nullptr, 16), zeros.data(), 5000);
      char row[80];
      std::snprintf(row, sizeof row, "%.6s\t%lld\t%08lx\n", line.c_str(), static_cast<long long>(tableSize + 5000),
                    crc);
      line = row;
    }
    wantGrown += line;
  }
  EXPECT_EQ(grown, wantGrown);
}
