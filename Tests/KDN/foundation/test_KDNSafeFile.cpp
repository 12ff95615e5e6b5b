// The safe save over what is not a plain file of the user's: another user's file keeps its owner,
// group and mode when the process may set them (tests run as the super-user in CI); a file the
// caller may not write, a pipe, a device or a loop of links is refused with a message naming the
// file, and left as it was.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "foundation/KDNSafeFile.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

class SafeFileTargets : public ::testing::Test {
 protected:
  void SetUp() override { Dir = test::FreshTestFolder("safefile"); }
  void TearDown() override { fs::remove_all(Dir); }
  void Save(const fs::path &ATarget, const std::string &AContent) {
    TKDNSafeFile file(UTF8ToString(ATarget.string()));
    file.Write(AContent.data(), static_cast<int64_t>(AContent.size()));
    file.Commit();
  }
  fs::path Dir;
};

}  // namespace

TEST_F(SafeFileTargets, AnotherUsersFileKeepsItsOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the super-user may give a file to another user";
  const fs::path file = Dir / "theirs.txt";
  std::ofstream(file) << "old";
  ASSERT_EQ(::chown(file.c_str(), 12345, 23456), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  Save(file, "new");
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 12345u);
  EXPECT_EQ(st.st_gid, 23456u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(test::ReadFileBytes(file), "new");
  // A new file is the process's own.
  Save(Dir / "new.txt", "x");
  ASSERT_EQ(::stat((Dir / "new.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, ::geteuid());
}

// A file the caller may not write is not replaced, though its folder would let the rename do it:
// the save fails as cp does and the file stays. An ordinary user saves in a child process (the
// tests run as the super-user in CI: the child drops to an unprivileged user), and the super-user,
// whom the system lets write anything, replaces it.
TEST_F(SafeFileTargets, AFileTheCallerMayNotWriteIsRefusedAndKept) {
  const fs::path file = Dir / "read-only.pdf";
  ASSERT_EQ(::chmod(Dir.c_str(), 0777), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
    std::ofstream(file) << "old";
    if (::chmod(file.c_str(), 0444) != 0) ::_exit(11);
    const std::string message = test::ThrownMessage([&] { Save(file, "new"); });
    if (message != "Cannot create file \"" + file.string() + "\". Permission denied") ::_exit(12);
    struct stat st;
    if (::stat(file.c_str(), &st) != 0 || (st.st_mode & 07777) != 0444 || st.st_uid != ::geteuid()) ::_exit(13);
    if (test::ReadFileBytes(file) != "old") ::_exit(14);
    // A file of its own it may write is replaced as ever.
    if (::chmod(file.c_str(), 0644) != 0) ::_exit(15);
    Save(file, "new");
    if (test::ReadFileBytes(file) != "new" || ::chmod(file.c_str(), 0444) != 0) ::_exit(16);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  // 12: the save was not refused as it should be; 13, 14: the file changed.
  ASSERT_EQ(WEXITSTATUS(status), 0);
  if (::geteuid() != 0) return;
  Save(file, "root's");
  EXPECT_EQ(test::ReadFileBytes(file), "root's");
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_EQ(st.st_uid, 65534u);
}

TEST_F(SafeFileTargets, WhatIsNotARegularFileIsRefused) {
  const struct {
    const char *What;
    std::function<bool(const fs::path &)> Make;  // false: cannot be made here
    const char *Reason;
    std::function<bool(const fs::path &)> Kept;
  } cases[] = {
      {"a pipe", [](const fs::path &p) { return ::mkfifo(p.c_str(), 0644) == 0; }, "It is not a regular file.",
       [](const fs::path &p) { return fs::is_fifo(p); }},
      {"a device", [](const fs::path &p) { return ::mknod(p.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0; },
       "It is not a regular file.", [](const fs::path &p) { return fs::is_character_file(p); }},
      {"a folder", [](const fs::path &p) { return fs::create_directory(p); }, "It is not a regular file.",
       [](const fs::path &p) { return fs::is_directory(p); }},
      {"a loop of links",
       [](const fs::path &p) {
         fs::create_symlink(p.filename().string() + ".other", p);
         fs::create_symlink(p.filename(), p.string() + ".other");
         return true;
       },
       "Too many levels of symbolic links",
       [](const fs::path &p) { return fs::is_symlink(p) && fs::read_symlink(p) == p.filename().string() + ".other"; }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    const fs::path target = Dir / (std::string("target-") + std::to_string(&c - cases));
    if (!c.Make(target)) continue;  // a device may not be made in every container
    EXPECT_EQ(test::ThrownMessage([&] { Save(target, "new"); }),
              "Cannot create file \"" + target.string() + "\". " + c.Reason);
    EXPECT_TRUE(c.Kept(target));
  }
  for (const auto &e : fs::directory_iterator(Dir)) EXPECT_NE(e.path().filename().string().rfind(".quorvel-", 0), 0u);
}

namespace {

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path &ADir) {
  std::vector<std::string> names;
  for (const auto &e : fs::recursive_directory_iterator(ADir)) names.push_back(fs::relative(e.path(), ADir).string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// While a save is written, its folder shows nothing new where the file system can hold a file
// without a name: a process that dies then leaves nothing.
TEST_F(SafeFileTargets, AFileUnderWayHasNoNameUntilCommit) {
  const int probe = ::open(Dir.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (probe < 0) GTEST_SKIP() << "this file system makes no file without a name";
  ::close(probe);
  std::ofstream(Dir / "doc.txt") << "old";
  {
    TKDNSafeFile file(UTF8ToString((Dir / "doc.txt").string()));
    file.Write([](TStream *AStream) { AStream->WriteBuffer("new content", 11); });
    EXPECT_EQ(Names(Dir), std::vector<std::string>{"doc.txt"});
    file.Commit();
  }
  EXPECT_EQ(Names(Dir), std::vector<std::string>{"doc.txt"});
  EXPECT_EQ(test::ReadFileBytes(Dir / "doc.txt"), "new content");
  // A new file gets the mode the umask gives, as a named temporary file would have.
  Save(Dir / "new.txt", "x");
  struct stat st;
  ASSERT_EQ(::stat((Dir / "new.txt").c_str(), &st), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
}

// A program that asks for it has what its saves under way made removed when a signal ends it: the
// pictures and their folder beside a page, the page's temporary file, and the pages of a render
// written so far. What an earlier save finished stays, and the process still ends by the signal.
TEST_F(SafeFileTargets, AnEndingSignalRemovesWhatTheSaveUnderWayMade) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    std::ofstream(Dir / "before.html") << "kept";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // As a program started from a terminal has them (a shell's background job ignores SIGINT).
      for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);
      KDNRemoveCreatedOnSignals();
      // A save that finished: its pictures are kept.
      const String kept = UTF8ToString((Dir / "done_files").string());
      std::vector<String> done;
      if (KDNCreateNewFolder(kept)) done.push_back(kept);
      if (KDNCreateNewFile(kept + u"/Pict1.png", "png", 3)) done.push_back(kept + u"/Pict1.png");
      KDNKeepCreated(done);
      // A save under way.
      const String folder = UTF8ToString((Dir / "page_files").string());
      KDNCreateNewFolder(folder);
      KDNCreateNewFile(folder + u"/Pict1.png", "png", 3);
      KDNCreateNewFile(folder + u"/Pict2.png", "png", 3);
      std::ofstream(Dir / "page-1.png") << "a rendered page";
      KDNNoteCreated(UTF8ToString((Dir / "page-1.png").string()));
      TKDNSafeFile file(UTF8ToString((Dir / "page.html").string()));
      file.Write("<html>", 6);
      ::raise(signal);
      ::_exit(3);  // not reached when the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
    EXPECT_EQ(Names(Dir), (std::vector<std::string>{"before.html", "done_files", "done_files/Pict1.png"}));
  }
}

// A second ending signal that comes while the first one's clean-up runs (a timeout's signal to the
// process and then to its group, a double Ctrl-C) waits for it: all that the save under way made
// is gone, and the process ends by the signal. Before, the handler was reset to the default as it
// was entered, so the second signal ended the process with the clean-up half done. The program
// here has a second thread, which takes the second signal, as the kernel may give a signal that
// comes between a handler's reset and its signals being held back; the parent sends the second
// signal once the clean-up has begun (the last file made, which goes first, is gone).
TEST_F(SafeFileTargets, ASecondSignalWaitsForTheFirstOnesCleanUp) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  constexpr int kFiles = 5000;
  const fs::path folder = Dir / "page_files";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);
    KDNRemoveCreatedOnSignals();
    KDNCreateNewFolder(UTF8ToString(folder.string()));
    for (int i = 0; i < kFiles; ++i)
      KDNCreateNewFile(UTF8ToString((folder / ("Pict" + std::to_string(i) + ".png")).string()), "png", 3);
    std::thread other([] {
      for (;;) ::pause();
    });
    other.detach();
    (void)!::write(ready[1], "r", 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(::kill(child, SIGTERM), 0);
  const fs::path last = folder / ("Pict" + std::to_string(kFiles - 1) + ".png");
  std::error_code error;
  while (fs::exists(last, error)) std::this_thread::yield();
  ::kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  EXPECT_TRUE(Names(Dir).empty()) << Names(Dir).size() << " names left, the first " << Names(Dir).front();
}

// Files a save stages beside its target go where they belong when it is put in place: the staging
// folder becomes a folder that is not there, or its files go into the one that is, beside what it
// holds and never over it; a file that took the name meanwhile is not replaced, and the save fails
// with the files it moved listed for removal.
TEST_F(SafeFileTargets, StagedFilesArePutInPlaceWithTheTarget) {
  const String final = UTF8ToString((Dir / "page_files").string());
  auto stage = [&](const std::vector<std::string> &ANames) {
    std::vector<String> written;
    const String staging = KDNCreateStagingFolder(final + u"/");
    written.push_back(staging + u"/");
    EXPECT_EQ(fs::path(StringToUTF8(staging)).parent_path(), Dir);
    for (const std::string &name : ANames) {
      written.push_back(staging + u"/" + UTF8ToString(name));
      EXPECT_TRUE(KDNCreateNewFile(written.back(), name.data(), static_cast<int64_t>(name.size())));
    }
    // Nothing where the files belong until they are put in place.
    EXPECT_FALSE(fs::exists(Dir / "page_files" / ANames.front()));
    return written;
  };
  std::vector<String> written = stage({"Pict1.png", "Pict2.png"});
  KDNPlaceCreated(written);
  EXPECT_EQ(Names(Dir), (std::vector<std::string>{"page_files", "page_files/Pict1.png", "page_files/Pict2.png"}));
  EXPECT_EQ(written.size(), 3u);
  KDNKeepCreated(written);
  // Into the folder that is there now.
  written = stage({"Pict3.png"});
  KDNPlaceCreated(written);
  EXPECT_EQ(Names(Dir), (std::vector<std::string>{"page_files", "page_files/Pict1.png", "page_files/Pict2.png",
                                                   "page_files/Pict3.png"}));
  EXPECT_EQ(written, std::vector<String>{final + u"/Pict3.png"});
  KDNKeepCreated(written);
  // A name taken meanwhile: nothing replaced, and what was moved goes with the failed save.
  written = stage({"Pict4.png", "Pict1.png"});
  EXPECT_THROW(KDNPlaceCreated(written), EFCreateError);
  KDNRemoveCreated(written);
  EXPECT_EQ(Names(Dir), (std::vector<std::string>{"page_files", "page_files/Pict1.png", "page_files/Pict2.png",
                                                   "page_files/Pict3.png"}));
  EXPECT_EQ(test::ReadFileBytes(Dir / "page_files" / "Pict1.png"), "Pict1.png");
}
