#pragma once
// The one way a file is saved: the content goes to a temporary file in the target's folder, which
// Commit writes out to the disk and renames over the target; without Commit it is removed, so a
// failed save leaves an existing file as it was. Where the file system allows, the temporary file
// has no name until Commit, so a process ended in the middle of a save leaves nothing behind.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rtl/Types.h"

namespace kdn {

class TStream;

class TKDNSafeFile {
 public:
  // A symbolic link is followed, so that the save replaces the file it points to and the link
  // stays. Raises EFCreateError (naming the file and the system's reason) when the folder cannot
  // take a new file, when the target is there but not a regular file (a pipe, a device, a
  // folder) or one the process may not write, and when it is a chain of links that does not end.
  explicit TKDNSafeFile(const String &ATarget);
  ~TKDNSafeFile();
  TKDNSafeFile(const TKDNSafeFile &) = delete;
  TKDNSafeFile &operator=(const TKDNSafeFile &) = delete;
  // A name the temporary file is opened by (UTF-8): its place in /proc for a file without a name.
  const std::string &Name() const { return FName; }
  // Writes the temporary file through AWrite. A write the system refuses (a full disk, a quota, a
  // failing device) raises naming the target, not the temporary file, with the system's reason.
  void Write(const std::function<void(TStream *AStream)> &AWrite);
  // Writes ACount bytes as the temporary file's whole content, raising as Write does. The room for
  // them is taken first, so the file system has nothing to write out to the disk when Commit
  // replaces the target (a file written as it comes is, on some file systems).
  void Write(const void *AData, int64_t ACount);
  // Gives the temporary file the mode, owner and group an existing target has (the owner and group
  // where the process may set them; else the mode the umask gives a new file), writes it out to
  // the disk and closes it (raising as Write does when the system reports a failed write only
  // then), renames it over the target and writes the folder's new entry out to the disk, so that
  // after a power cut the name holds either the old content or the new, never an empty file.
  // AInPlace runs right after the rename with the ending signals held from before it, so that a
  // save changes the list of what a signal removes (KDNKeepCreated, KDNNoteCreated) in the same
  // step as it puts the file in place: a signal then finds either the old state or the whole new
  // one.
  // ABeforeRename runs once the content is on the disk, with the ending signals held, just before
  // the rename (a save's pictures are put in place there, KDNPlaceCreated); when it raises, the
  // target stays as it was and the temporary file goes.
  void Commit(const std::function<void()> &AInPlace = nullptr, const std::function<void()> &ABeforeRename = nullptr);

 private:
  String FTarget;
  std::string FTargetPath;  // the file really written: the link's target for a symbolic link
  std::string FName;
  int FHandle = -1;  // the temporary file, open from its making until Commit
  bool FWritten = false;
  bool FUnnamed = false;  // made without a name: Commit gives it one
};

// Whether the two names are one existing file (through a symbolic or a hard link too).
bool KDNSameFile(const String &A, const String &B);
// Raises when AOut is the file AIn, whose content an output written there would destroy before
// it is read: "OUT: the output is the input file (IN); write to another file". Nothing is raised
// when either name is empty.
void KDNRefuseSameFile(const String &AIn, const String &AOut);

// Files a save puts beside its target (the pictures of an HTML page) are new files only: an
// existing file of that name is never replaced, so nothing the save did not make is lost.
// Makes APath with ACount bytes when no file or folder of that name exists (a symbolic link counts
// as existing); false when the name is taken. Raises EFCreateError or EWriteError naming APath
// otherwise, after removing what it made.
bool KDNCreateNewFile(const String &APath, const void *AData, int64_t ACount);
// Makes the folder APath; false when something of that name exists already. Raises EFCreateError
// naming it when the system refuses.
bool KDNCreateNewFolder(const String &APath);
// Removes what a failed save made, in the reverse order of making: files, then the folders that
// held them (a folder only when it is empty).
void KDNRemoveCreated(const std::vector<String> &APaths);
// What a save made beside its target (through KDNCreateNewFile and KDNCreateNewFolder, or noted
// with KDNNoteCreated) is listed for KDNRemoveCreatedOnSignals until the save keeps it
// (KDNKeepCreated, once the save has succeeded) or removes it (KDNRemoveCreated).
void KDNNoteCreated(const String &APath);
void KDNKeepCreated(const std::vector<String> &APaths);
// A folder of files a save puts beside its target (a page's pictures) is made as a staging folder
// first, a new folder of its own beside AFinal (listed as made, as KDNCreateNewFolder lists it);
// the save writes its new files there (KDNCreateNewFile), under the names they take in AFinal, and
// lists them. KDNPlaceCreated, as the target is put in place (TKDNSafeFile::Commit's
// ABeforeRename), moves them where they belong: the staging folder becomes AFinal when there is
// none, else each file goes into it, never over a file there (raising EFCreateError naming it,
// after which KDNRemoveCreated removes what was moved). The entries of APaths then name the files
// in their place. A process killed before that leaves no file in AFinal that no page names.
String KDNCreateStagingFolder(const String &AFinal);
// Whether something (a file, a folder, a symbolic link) has the name APath.
bool KDNNameTaken(const String &APath);
void KDNPlaceCreated(std::vector<String> &APaths);
// For a program: SIGINT, SIGTERM, SIGHUP and SIGQUIT (where the program has not set them otherwise) first
// remove what the saves under way made and the names of temporary files, then end the process as
// the signal would have. A library does not take a program's signals by itself.
void KDNRemoveCreatedOnSignals();
// For a program whose work ends with its saves (a conversion): from a save's rename on, the ending
// signals wait until the process ends (it then ends as it would have without them), so that a
// stop that comes once the new file is in place never reports a whole file as a stopped save.
void KDNHoldSignalsAfterSave();

}  // namespace kdn
