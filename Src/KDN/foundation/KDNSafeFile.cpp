#include "KDNSafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

[[noreturn]] void CannotCreate(const String &ATarget, int AError) {
  throw EFCreateError(Format(u"Cannot create file \"%s\". %s", {ATarget, UTF8ToString(std::strerror(AError))}));
}

[[noreturn]] void CannotWrite(const String &ATarget, int AError) {
  throw EWriteError(u"Cannot write to file \"" + ATarget + u"\". " + UTF8ToString(std::strerror(AError)));
}

// The file a save of APath replaces: a chain of symbolic links is followed to its end (a relative
// link is taken from the link's own folder), so the links keep pointing where they did.
std::string ResolveLinks(std::string APath) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(APath.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return APath;
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    ssize_t n = ::readlink(APath.c_str(), target.data(), target.size());
    if (n < 0) return APath;
    target.resize(static_cast<size_t>(n));
    if (!target.empty() && target[0] != '/') {
      size_t slash = APath.rfind('/');
      target = (slash == std::string::npos ? std::string() : APath.substr(0, slash + 1)) + target;
    }
    APath = target;
  }
  return APath;
}

mode_t CurrentUmask() {
  // The process's umask can only be read by setting it; set it straight back.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

TKDNSafeFile::TKDNSafeFile(const String &ATarget) : FTarget(ATarget) {
  FTargetPath = ResolveLinks(StringToUTF8(ATarget));
  // Only a regular file is replaced: a rename would put a plain file in the place of a pipe or a
  // device, and a chain of links that does not end is no file at all.
  struct stat st;
  if (::lstat(FTargetPath.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) CannotCreate(ATarget, ELOOP);
    if (!S_ISREG(st.st_mode))
      throw EFCreateError(Format(u"Cannot create file \"%s\". It is not a regular file.", {ATarget}));
  }
  size_t slash = FTargetPath.rfind('/');
  std::string pattern =
      (slash == std::string::npos ? std::string() : FTargetPath.substr(0, slash + 1)) + ".quorvel-XXXXXX";
  // Kept open: a save written in one piece goes through this descriptor, and Commit sets the
  // mode through it, so that the file is looked up by name no more than once.
  FHandle = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (FHandle < 0) CannotCreate(ATarget, errno);
  FName = pattern;
}

TKDNSafeFile::~TKDNSafeFile() {
  if (FHandle >= 0) ::close(FHandle);
  if (!FName.empty()) std::remove(FName.c_str());
}

void TKDNSafeFile::Write(const std::function<void(TStream *AStream)> &AWrite) {
  try {
    // Not opened truncating: the file system writes a file truncated and rewritten out to the
    // disk as it is closed, which is the saver's time; mkstemp made it empty.
    TFileStream stream(FName, fmOpenReadWrite);
    if (stream.Size() > 0) stream.SetSize(0);
    FWritten = true;
    AWrite(&stream);
  } catch (const EWriteError &e) {
    // The file the user named, then the system's reason.
    String message = e.Message();
    const String temporary = UTF8ToString(FName);
    const size_t at = message.find(temporary);
    if (at == String::npos) throw;
    message.replace(at, temporary.size(), FTarget);
    throw EWriteError(message);
  }
}

void TKDNSafeFile::Write(const void *AData, int64_t ACount) {
  const int fd = FHandle;
  // mkstemp made the file empty; only a second whole write finds bytes to drop.
  if (FWritten && (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)) CannotWrite(FTarget, errno);
  FWritten = true;
  // A file system that cannot take the room ahead has the bytes written as they come; one that
  // has not the room says so at the write.
  if (ACount > 0) (void)::fallocate(fd, 0, 0, static_cast<off_t>(ACount));
  const auto *p = static_cast<const char *>(AData);
  for (int64_t done = 0; done < ACount;) {
    const ssize_t n = ::write(fd, p + done, static_cast<size_t>(std::min<int64_t>(ACount - done, 1 << 30)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) CannotWrite(FTarget, n < 0 ? errno : EIO);
    done += n;
  }
}

void TKDNSafeFile::Commit() {
  // mkstemp makes the file readable by its owner alone: a saved file gets the mode the target had,
  // or that of any new file.
  struct stat st;
  const bool existed = ::stat(FTargetPath.c_str(), &st) == 0;
  mode_t mode = existed ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
  // The owner and group of the file replaced, as far as the process may give them (a process of
  // the super-user saving over another user's file, or a user giving a file one of his groups);
  // before the mode, which a change of owner may clear the set-id bits of.
  if (existed && ::fchown(FHandle, st.st_uid, st.st_gid) != 0)
    (void)::fchown(FHandle, static_cast<uid_t>(-1), st.st_gid);
  if (::fchmod(FHandle, mode) != 0) CannotCreate(FTarget, errno);
  // A network file system may tell of a failed write only as the file closes.
  const int fd = FHandle;
  FHandle = -1;
  if (::close(fd) != 0 && errno != EINTR) CannotWrite(FTarget, errno);
  if (std::rename(FName.c_str(), FTargetPath.c_str()) != 0) CannotCreate(FTarget, errno);
  FName.clear();
}

bool KDNCreateNewFile(const String &APath, const void *AData, int64_t ACount) {
  const std::string path = StringToUTF8(APath);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    CannotCreate(APath, errno);
  }
  const auto *p = static_cast<const char *>(AData);
  int error = 0;
  for (int64_t done = 0; done < ACount;) {
    const ssize_t n = ::write(fd, p + done, static_cast<size_t>(std::min<int64_t>(ACount - done, 1 << 30)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    done += n;
  }
  if (::close(fd) != 0 && errno != EINTR && error == 0) error = errno;
  if (error != 0) {
    std::remove(path.c_str());
    CannotWrite(APath, error);
  }
  return true;
}

bool KDNCreateNewFolder(const String &APath) {
  std::string path = StringToUTF8(APath);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  if (errno == EEXIST) return false;
  CannotCreate(APath, errno);
}

void KDNRemoveCreated(const std::vector<String> &APaths) {
  for (auto it = APaths.rbegin(); it != APaths.rend(); ++it) {
    std::string path = StringToUTF8(*it);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      ::rmdir(path.c_str());
    else
      ::unlink(path.c_str());
  }
}

}  // namespace kdn
