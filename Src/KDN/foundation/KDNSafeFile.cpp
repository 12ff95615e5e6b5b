#include "KDNSafeFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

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

// The signals on which a program may ask for what the saves under way made to be removed.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What the saves under way made: files and folders beside their targets, and the names of
// temporary files. A signal handler reads it, so it changes only while those signals are held back
// (the handler never sees it half changed), and it needs no construction at run time.
constinit std::vector<std::string> G_Created;

// Holds the ending signals back for a scope; one that arrives meanwhile is taken at its end.
class TEndingSignalsHeld {
 public:
  TEndingSignalsHeld() {
    sigset_t set;
    ::sigemptyset(&set);
    for (int s : kEndingSignals) ::sigaddset(&set, s);
    ::pthread_sigmask(SIG_BLOCK, &set, &FOld);
  }
  ~TEndingSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &FOld, nullptr); }
  // The signals stay held after this object: the process ends before they are let through.
  void KeepHeld() {
    for (int s : kEndingSignals) ::sigaddset(&FOld, s);
  }
  TEndingSignalsHeld(const TEndingSignalsHeld &) = delete;
  TEndingSignalsHeld &operator=(const TEndingSignalsHeld &) = delete;

 private:
  sigset_t FOld;
};

// The staging folders of saves under way (KDNCreateStagingFolder), each with the folder it is to
// become; changed with the ending signals held, as G_Created is.
constinit std::vector<std::pair<std::string, std::string>> G_Staged;

// Set once by a program whose saves end its work (KDNHoldSignalsAfterSave).
bool G_HoldAfterSave = false;

void NoteCreated(const std::string &APath) {
  TEndingSignalsHeld held;
  G_Created.push_back(APath);
}

void ForgetCreated(const std::string &APath) {
  TEndingSignalsHeld held;
  for (auto it = G_Created.rbegin(); it != G_Created.rend(); ++it) {
    if (*it == APath) {
      G_Created.erase(std::next(it).base());
      return;
    }
  }
}

// Set by the first ending signal handled: a second one (a double Ctrl-C, a timeout's signal to the
// process and to its group) waits for the first one's clean-up, which ends the process.
volatile sig_atomic_t G_Ending = 0;

// Only what a signal handler may call: the last made goes first, so a folder is empty by its turn.
// The handler stays in place while it runs (it is not reset as it is entered): a second signal
// that found the default action there would end the process before the clean-up, and the kernel
// takes one that comes between a handler's reset and its signals being held back so. In this
// thread the ending signals are held back until it returns; another thread that takes one waits.
void RemoveOnSignal(int ASignal) {
  if (G_Ending) {
    for (;;) ::pause();
  }
  G_Ending = 1;
  const int saved = errno;
  for (auto it = G_Created.rbegin(); it != G_Created.rend(); ++it)
    if (::unlink(it->c_str()) != 0 && (errno == EISDIR || errno == EPERM)) ::rmdir(it->c_str());
  errno = saved;
  // The default action back, and the signal again: held back until the handler returns, it then
  // ends the process as it would have.
  struct sigaction act {};
  act.sa_handler = SIG_DFL;
  ::sigemptyset(&act.sa_mask);
  ::sigaction(ASignal, &act, nullptr);
  ::raise(ASignal);
}

// Renames AFrom to ATo where nothing of that name is (a symbolic link counts): false, with errno,
// when the name is taken or the rename fails. A file system that cannot refuse a taken name in the
// rename itself gets a link and an unlink for a file, and a look before the rename for a folder.
bool RenameNoReplace(const std::string &AFrom, const std::string &ATo) {
  if (::renameat2(AT_FDCWD, AFrom.c_str(), AT_FDCWD, ATo.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  struct stat st;
  if (::lstat(AFrom.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    if (::link(AFrom.c_str(), ATo.c_str()) != 0) return false;
    ::unlink(AFrom.c_str());
    return true;
  }
  if (::lstat(ATo.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(AFrom.c_str(), ATo.c_str()) == 0;
}

// The entry AFrom of what the saves under way made names ATo now.
void RenameCreated(const std::string &AFrom, const std::string &ATo) {
  for (auto it = G_Created.rbegin(); it != G_Created.rend(); ++it)
    if (*it == AFrom) {
      *it = ATo;
      return;
    }
}

// Whether a file without a name can be reopened and named through /proc (not where /proc is not
// mounted, as in some confined processes).
bool CanNameUnnamedFiles() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

std::string FolderOf(const std::string &APath) {
  const size_t slash = APath.rfind('/');
  return slash == std::string::npos ? std::string(".") : APath.substr(0, slash + 1);
}

// Writes a folder's entries out to the disk, so that a rename in it survives a power cut. A file
// system that cannot do that for a folder does without.
void SyncFolder(const std::string &AFolder) {
  const int fd = ::open(AFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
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
    // The rename needs only the folder's leave: a file the caller may not write is refused as
    // writing it in place would be. The caller's effective rights decide, so the super-user
    // replaces it, as the system lets him write it.
    if (::faccessat(AT_FDCWD, FTargetPath.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
      CannotCreate(ATarget, errno);
  }
  size_t slash = FTargetPath.rfind('/');
  // Kept open: a save written in one piece goes through this descriptor, and Commit sets the
  // mode through it, so that the file is looked up by name no more than once. A file without a
  // name goes with the process however it ends; a file system that cannot make one (or a folder
  // the process may not write in, which then says why) gets a named temporary file.
  if (CanNameUnnamedFiles()) {
    FHandle = ::open(FolderOf(FTargetPath).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (FHandle >= 0) {
      FUnnamed = true;
      FName = "/proc/self/fd/" + std::to_string(FHandle);
      return;
    }
  }
  std::string pattern =
      (slash == std::string::npos ? std::string() : FTargetPath.substr(0, slash + 1)) + ".quorvel-XXXXXX";
  {
    TEndingSignalsHeld held;
    FHandle = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (FHandle < 0) CannotCreate(ATarget, errno);
    FName = pattern;
    G_Created.push_back(FName);
  }
}

TKDNSafeFile::~TKDNSafeFile() {
  if (FHandle >= 0) ::close(FHandle);
  if (!FName.empty() && !FUnnamed) {
    std::remove(FName.c_str());
    ForgetCreated(FName);
  }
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

void TKDNSafeFile::Commit(const std::function<void()> &AInPlace, const std::function<void()> &ABeforeRename) {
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
  // The content reaches the disk before the name points at it: after a power cut the name holds
  // the old content or the new, not an empty file.
  if (::fsync(FHandle) != 0 && errno != EINVAL) CannotWrite(FTarget, errno);
  const int fd = FHandle;
  FHandle = -1;
  // From here until the caller's list is updated, the ending signals wait: a signal handled
  // between the rename and that update would remove what the file in place refers to.
  {
    TEndingSignalsHeld held;
    if (ABeforeRename) {
      try {
        ABeforeRename();
      } catch (...) {
        ::close(fd);
        throw;
      }
    }
    if (FUnnamed) {
      // The file gets a name of its own beside the target, which the rename then takes over, so
      // the name never outlives the save.
      std::string named;
      for (int attempt = 0;; ++attempt) {
        named = FolderOf(FTargetPath) + ".quorvel-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        if (::linkat(AT_FDCWD, FName.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
        if (errno != EEXIST || attempt >= 1000) {
          const int error = errno;
          ::close(fd);
          CannotCreate(FTarget, error);
        }
      }
      // A network file system may tell of a failed write only as the file closes.
      if (::close(fd) != 0 && errno != EINTR) {
        const int error = errno;
        ::unlink(named.c_str());
        CannotWrite(FTarget, error);
      }
      if (std::rename(named.c_str(), FTargetPath.c_str()) != 0) {
        const int error = errno;
        ::unlink(named.c_str());
        CannotCreate(FTarget, error);
      }
    } else {
      if (::close(fd) != 0 && errno != EINTR) CannotWrite(FTarget, errno);
      if (std::rename(FName.c_str(), FTargetPath.c_str()) != 0) CannotCreate(FTarget, errno);
      ForgetCreated(FName);
    }
    FName.clear();
    if (AInPlace) AInPlace();
    if (G_HoldAfterSave) held.KeepHeld();
  }
  SyncFolder(FolderOf(FTargetPath));
}

bool KDNCreateNewFile(const String &APath, const void *AData, int64_t ACount) {
  const std::string path = StringToUTF8(APath);
  int fd;
  {
    TEndingSignalsHeld held;
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) return false;
      CannotCreate(APath, errno);
    }
    G_Created.push_back(path);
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
    ForgetCreated(path);
    CannotWrite(APath, error);
  }
  return true;
}

void KDNHoldSignalsAfterSave() { G_HoldAfterSave = true; }

bool KDNSameFile(const String &A, const String &B) {
  if (A.empty() || B.empty()) return false;
  struct stat a, b;
  return ::stat(StringToUTF8(A).c_str(), &a) == 0 && ::stat(StringToUTF8(B).c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void KDNRefuseSameFile(const String &AIn, const String &AOut) {
  if (KDNSameFile(AIn, AOut))
    throw Exception(Format(u"%s: the output is the input file (%s); write to another file", {AOut, AIn}));
}

bool KDNCreateNewFolder(const String &APath) {
  std::string path = StringToUTF8(APath);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  int error;
  {
    TEndingSignalsHeld held;
    if (::mkdir(path.c_str(), 0777) == 0) {
      G_Created.push_back(path);
      return true;
    }
    error = errno;
  }
  if (error == EEXIST) return false;
  CannotCreate(APath, error);
}

void KDNRemoveCreated(const std::vector<String> &APaths) {
  for (auto it = APaths.rbegin(); it != APaths.rend(); ++it) {
    std::string path = StringToUTF8(*it);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    ForgetCreated(path);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      ::rmdir(path.c_str());
    else
      ::unlink(path.c_str());
  }
}

void KDNNoteCreated(const String &APath) {
  std::string path = StringToUTF8(APath);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  NoteCreated(path);
}

String KDNCreateStagingFolder(const String &AFinal) {
  std::string final = StringToUTF8(AFinal);
  while (final.size() > 1 && final.back() == '/') final.pop_back();
  const size_t slash = final.rfind('/');
  const std::string parent = slash == std::string::npos ? std::string() : final.substr(0, slash + 1);
  for (int attempt = 0;; ++attempt) {
    const std::string path = parent + ".quorvel-files-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    TEndingSignalsHeld held;
    if (::mkdir(path.c_str(), 0777) == 0) {
      G_Created.push_back(path);
      G_Staged.emplace_back(path, final);
      return UTF8ToString(path);
    }
    if (errno != EEXIST || attempt >= 1000) CannotCreate(AFinal, errno);
  }
}

void KDNPlaceCreated(std::vector<String> &APaths) {
  TEndingSignalsHeld held;
  for (size_t i = 0; i < APaths.size(); ++i) {
    std::string staging = StringToUTF8(APaths[i]);
    while (staging.size() > 1 && staging.back() == '/') staging.pop_back();
    const auto staged = std::find_if(G_Staged.begin(), G_Staged.end(),
                                     [&](const std::pair<std::string, std::string> &S) { return S.first == staging; });
    if (staged == G_Staged.end()) continue;
    const std::string final = staged->second;
    G_Staged.erase(staged);
    const std::string inside = staging + "/";
    // The entries of APaths (and of what a signal removes) that name the staging folder's files
    // name them in their place.
    auto moved = [&](size_t AFrom, const std::string &ATo) {
      std::string from = StringToUTF8(APaths[AFrom]);
      while (from.size() > 1 && from.back() == '/') from.pop_back();
      RenameCreated(from, ATo);
      APaths[AFrom] = UTF8ToString(ATo);
    };
    struct stat st;
    if (::lstat(final.c_str(), &st) != 0 && errno == ENOENT && RenameNoReplace(staging, final)) {
      moved(i, final);
      for (size_t j = i + 1; j < APaths.size(); ++j)
        if (const std::string path = StringToUTF8(APaths[j]); path.rfind(inside, 0) == 0)
          moved(j, final + "/" + path.substr(inside.size()));
      continue;
    }
    // The folder is there (a page saved before): each file goes in beside what it holds.
    for (size_t j = i + 1; j < APaths.size(); ++j) {
      const std::string path = StringToUTF8(APaths[j]);
      if (path.rfind(inside, 0) != 0) continue;
      const std::string to = final + "/" + path.substr(inside.size());
      if (!RenameNoReplace(path, to)) CannotCreate(UTF8ToString(to), errno);
      moved(j, to);
    }
    ::rmdir(staging.c_str());
    ForgetCreated(staging);
    APaths.erase(APaths.begin() + static_cast<std::ptrdiff_t>(i));
    --i;
  }
}

bool KDNNameTaken(const String &APath) {
  struct stat st;
  return ::lstat(StringToUTF8(APath).c_str(), &st) == 0;
}

void KDNKeepCreated(const std::vector<String> &APaths) {
  for (const String &p : APaths) {
    std::string path = StringToUTF8(p);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    ForgetCreated(path);
  }
}

void KDNRemoveCreatedOnSignals() {
  for (int s : kEndingSignals) {
    struct sigaction old {};
    if (::sigaction(s, nullptr, &old) != 0 || old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO)) continue;
    struct sigaction act {};
    act.sa_handler = RemoveOnSignal;
    ::sigemptyset(&act.sa_mask);
    for (int other : kEndingSignals) ::sigaddset(&act.sa_mask, other);
    act.sa_flags = 0;
    ::sigaction(s, &act, nullptr);
  }
}

}  // namespace kdn
