// Sharing the file of a Word 97-2003 stream set: a set opened for reading never writes its file
// (its bytes, inode and mode stay, also in a folder the user may not write to), and sets exclude
// each other as their modes say (readers share; a set that changes or replaces the file is alone
// with it, from its open to its close, also across its commits), so no update is lost.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "DocBuilder.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "doc/KDNDOCStream.h"
#include "doc/KDNReadDOC.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "rtl/Exception.h"
#include "rtl/Unicode.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

String ShareName(const fs::path &APath) {
  return UTF8ToString(APath.string());
}

void SharePut(const fs::path &APath, const std::vector<uint8_t> &ABytes) {
  std::ofstream(APath, std::ios::binary)
      .write(reinterpret_cast<const char *>(ABytes.data()), static_cast<std::streamsize>(ABytes.size()));
}

std::vector<uint8_t> BuiltDoc(const std::u16string &AText) {
  test::TDocBuilder b;
  b.Pieces = {{AText, true}};
  return b.Bytes();
}

struct TFileState {
  std::string Bytes;
  ino_t Inode = 0;
  mode_t Mode = 0;
  bool operator==(const TFileState &) const = default;
};

TFileState StateOf(const fs::path &AFile) {
  struct stat st {};
  EXPECT_EQ(::stat(AFile.c_str(), &st), 0) << AFile;
  return {test::ReadFileBytes(AFile), st.st_ino, st.st_mode & 07777};
}

// Runs AWork in a child process without the rights of the super-user (whom no file mode stops);
// answers "no exception" when it ended well, else what it raised.
std::string AsPlainUser(const std::function<void()> &AWork) {
  int pipe[2];
  if (::pipe(pipe) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    std::string said;
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) said = "cannot drop rights";
    if (said.empty()) said = test::ThrownMessage(AWork);
    if (::write(pipe[1], said.data(), said.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(pipe[1]);
  std::string said;
  char buf[256];
  for (ssize_t n; (n = ::read(pipe[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) said += " (the child ended badly)";
  return said;
}

class DOCStorageShare : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = test::FreshTestFolder("docshare");
    // A real document where the corpus has one, else one built here.
    const fs::path corpus = test::CorpusDir() / "doc" / "poi-footnote.doc";
    if (fs::exists(corpus))
      fs::copy_file(corpus, Dir / "read.doc");
    else
      SharePut(Dir / "read.doc", BuiltDoc(u"Read only.\r"));
    SharePut(Dir / "other.doc", BuiltDoc(u"Another document.\r"));
  }
  void TearDown() override {
    fs::permissions(Dir, fs::perms::owner_all);
    if (fs::exists(Dir / "locked")) fs::permissions(Dir / "locked", fs::perms::owner_all);
    fs::remove_all(Dir);
  }
  fs::path Dir;
};

}  // namespace

// Whatever a set does after reading a file, the file stays as it was: the same bytes, the same
// inode (not a new file renamed over it), its read-only mode.
TEST_F(DOCStorageShare, ReadingNeverRewritesTheFile) {
  const fs::path file = Dir / "read.doc", other = Dir / "other.doc";
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const TFileState before = StateOf(file);
  ASSERT_EQ(before.Mode, 0444u);
  const struct {
    const char *What;
    std::function<void(TKdMSWordStreams &)> Then;
  } cases[] = {
      {"read then close", [](TKdMSWordStreams &s) { s.Close(); }},
      {"read then commit", [](TKdMSWordStreams &s) { s.Commit(); }},
      {"read then read another",
       [&](TKdMSWordStreams &s) {
         s.OpenRead(ShareName(other));
         s.Close();
       }},
      {"read then modify another",
       [&](TKdMSWordStreams &s) {
         s.OpenModify(ShareName(other));
         s.Close();
       }},
      {"read then create another",
       [&](TKdMSWordStreams &s) {
         s.OpenWrite(ShareName(Dir / "new.doc"));
         s.Close();
       }},
      {"read then free", [](TKdMSWordStreams &) {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    {
      TKdMSWordStreams set;
      set.OpenRead(ShareName(file));
      set.OpenTable((set.DocStream()->Memory()[11] & 0x02) != 0);
      c.Then(set);
    }
    EXPECT_TRUE(StateOf(file) == before);
  }
  // The reader of documents opens its file so too.
  {
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadDOC reader(&doc);
    reader.LoadFromFile(ShareName(file));
    reader.LoadFromFile(ShareName(other));
  }
  EXPECT_TRUE(StateOf(file) == before);
}

// In a folder the user may not write to, a file is read and closed without a word.
TEST_F(DOCStorageShare, AFileInAReadOnlyFolderIsRead) {
  const fs::path folder = Dir / "locked";
  fs::create_directory(folder);
  fs::copy_file(Dir / "read.doc", folder / "read.doc");
  const TFileState before = StateOf(folder / "read.doc");
  fs::permissions(Dir, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const String name = ShareName(folder / "read.doc");
  EXPECT_EQ(AsPlainUser([&] {
              TKdMSWordStreams set;
              set.OpenRead(name);
              set.Close();
              set.OpenRead(name);
              set.OpenRead(name);
            }),
            "no exception");
  EXPECT_EQ(AsPlainUser([&] {
              TKDNErrorManager errors;
              TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
              TKDNReadDOC reader(&doc);
              reader.LoadFromFile(name);
            }),
            "no exception");
  // Changing the file there is refused at the open, as it could not be saved.
  EXPECT_NE(AsPlainUser([&] {
              TKdMSWordStreams set;
              set.OpenModify(name);
            }),
            "no exception");
  EXPECT_TRUE(StateOf(folder / "read.doc") == before);
}

// A second set opens a file another holds only where both read it; the refusal says why and
// leaves the first set and the file as they were.
TEST_F(DOCStorageShare, SetsShareAFileOnlyToReadIt) {
  const fs::path file = Dir / "other.doc";
  const String name = ShareName(file);
  enum TMode { kRead, kModify, kCreate };
  auto open = [&](TKdMSWordStreams &s, TMode m) {
    if (m == kRead) s.OpenRead(name);
    if (m == kModify) s.OpenModify(name);
    if (m == kCreate) s.OpenWrite(name);
  };
  const char *names[] = {"read", "modify", "create"};
  const std::string inUse = "\". The file is in use";
  for (TMode first : {kRead, kModify, kCreate})
    for (TMode second : {kRead, kModify, kCreate}) {
      SCOPED_TRACE(std::string(names[first]) + " then " + names[second]);
      const TFileState before = StateOf(file);
      TKdMSWordStreams a, b;
      open(a, first);
      const std::string said = test::ThrownMessage([&] { open(b, second); });
      if (first == kRead && second == kRead) {
        EXPECT_EQ(said, "no exception");
      } else {
        const std::string verb = second == kCreate ? "Cannot create file \"" : "Cannot open file \"";
        EXPECT_EQ(said, verb + file.string() + inUse);
      }
      // Once the first is closed, the second opens.
      a.Close();
      b.Close();
      EXPECT_EQ(test::ThrownMessage([&] { open(b, second); }), "no exception");
      b.Close();
      if (first == kRead && second == kRead) {
        EXPECT_TRUE(StateOf(file) == before);
      }
      // What a create made is a file the next round reads.
      if (second == kCreate || first == kCreate) SharePut(file, BuiltDoc(u"Another document.\r"));
    }
}

// Two sets that would change one file: the second is refused, also after the first committed
// (the new file is held as the old one was), so the first's change is never lost; after the
// first closes the second changes the file it left. olefile reads both changes.
TEST_F(DOCStorageShare, ASecondWriterIsRefusedUntilTheFirstCloses) {
  const fs::path file = Dir / "other.doc";
  const String name = ShareName(file);
  TKdMSWordStreams first, second;
  first.OpenModify(name);
  const Int64 size = first.DocStream()->Size();
  first.DocStream()->Seek(0, 2);
  first.DocStream()->WriteStr(u"first");
  const std::string refused = "Cannot open file \"" + file.string() + "\". The file is in use";
  EXPECT_EQ(test::ThrownMessage([&] { second.OpenModify(name); }), refused);
  first.Commit();
  EXPECT_EQ(test::ThrownMessage([&] { second.OpenModify(name); }), refused);
  EXPECT_EQ(test::ThrownMessage([&] { second.OpenRead(name); }), refused);
  first.Close();
  second.OpenModify(name);
  ASSERT_EQ(second.DocStream()->Size(), size + 10);
  second.DocStream()->Seek(0, 2);
  second.DocStream()->WriteStr(u"second");
  second.Close();
  TKdMSWordStreams check;
  check.OpenRead(name);
  TKdMSWordStream *d = check.DocStream();
  ASSERT_EQ(d->Size(), size + 22);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(d->Memory() + size), 22),
            std::string("f\0i\0r\0s\0t\0s\0e\0c\0o\0n\0d\0", 22));
  check.Close();
  KDN_REQUIRE_TOOL(test::HavePythonModule("olefile"), "python3-olefile");
  const std::string listed = test::CommandOutput(
      "/usr/bin/python3 -c 'import olefile,sys; o=olefile.OleFileIO(sys.argv[1]); "
      "d=o.openstream(\"WordDocument\").read(); print(len(d), d[-22:].decode(\"utf-16-le\"))' '" +
      file.string() + "'");
  EXPECT_EQ(listed, std::to_string(size + 22) + " firstsecond\n");
}
