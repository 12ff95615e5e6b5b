// The safe save over what is not a plain file of the user's: another user's file keeps its owner,
// group and mode when the process may set them (tests run as the super-user in CI); a pipe, a
// device or a loop of links is refused with a message naming the file, and left as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "TestSupport.h"
#include "foundation/KDNSafeFile.h"
#include "rtl/Exception.h"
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
