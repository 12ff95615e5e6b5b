#pragma once
// The document core shared by the document components of both front ends: one document (a
// main-document editor with its error manager), loaded and saved by file type.
#include <memory>
#include <string>

#include "foundation/KDNDefs.h"
#include "foundation/KDNSafeFile.h"
#include "rtl/Exception.h"
#include "rtl/Types.h"

namespace kdn {

class TStream;
class TKDNErrorManager;
class TKDNLoadBudget;
class TKDNLogDocEditor;
struct TKDNSaveTarget;

// A file type whose reader or writer is not part of this build. Callers (the example program)
// tell it apart from a file that could not be read.
class EQuorvelNotAvailable : public Exception {
 public:
  using Exception::Exception;
};

class TQuorvelCore : public TObject {
 public:
  // A new document: one empty paragraph and the built-in styles. ADeliverable is the deliverable
  // the component belongs to (kdnVclPkg, kdnFmxPkg of the table of formats): a type it carries no
  // reader or writer of is refused as one nobody knows. 0: whatever this program entered.
  explicit TQuorvelCore(uint8_t ADeliverable = 0);
  ~TQuorvelCore() override;
  TQuorvelCore(const TQuorvelCore &) = delete;
  TQuorvelCore &operator=(const TQuorvelCore &) = delete;

  // Empties the error list and the document.
  void Clear();
  // The type by extension (the table of formats), ignoring case; any other extension, or none, is
  // DOC.
  static TKDNFileType GetFiletype(const String &AFilename);

  void LoadFromFile(const String &AFilename);
  // Clears the document first; Filename is emptied after a load that returns normally. A type
  // that cannot be read raises before the document is touched.
  virtual void LoadFromStream(TStream *AStream, TKDNFileType AFiletype);
  // Writes a temporary file in the same folder and renames it over AFilename only when complete,
  // so a failed save leaves an existing file as it was.
  void SaveToFile(const String &AFilename);
  // A save by file name passes the target's folder and name on to the writer.
  virtual void SaveToStream(TStream *AStream, TKDNFileType AFiletype);

  // From BeginConversion to EndConversion (or the core's end) loads, saves and layouts are held
  // to one memory budget together: a program that converts a file calls it before the load, so
  // that what the save takes counts with what the load took. AName, when given, is named in the
  // budget's error.
  void BeginConversion(const String &AName = String());
  void EndConversion();

  // The document; a new one gets its built-in styles here, at its first use.
  TKDNLogDocEditor *Editor() const {
    if (FStylesPending) ReadBuiltInStyles();
    return FEditor.get();
  }
  const String &Filename() const { return FFilename; }
  // The file the document was made from and a save must never replace (a report's template): a
  // save into it, by any of its names, is refused before anything is written.
  const String &MadeFrom() const { return FMadeFrom; }
  void SetMadeFrom(const String &AFilename) { FMadeFrom = AFilename; }
  String GetComponentVersion() const;
  // Accepted and ignored, so the value may be stored with a form without effect.
  void SetComponentVersion(const String &) {}
  String ComponentVersion() const { return GetComponentVersion(); }

 private:
  void NameDocument(const String &AFilename);
  void ReadBuiltInStyles() const;

  uint8_t FDeliverable;
  std::unique_ptr<TKDNErrorManager> FErrors;
  std::unique_ptr<TKDNLogDocEditor> FEditor;
  // The built-in styles are not read yet: a load empties the sheet first, so a document that is
  // loaded at once (a conversion) never reads them.
  mutable bool FStylesPending = true;
  String FFilename;
  String FMadeFrom;
  String FLoadingFile;  // the file LoadFromFile is reading, for the reader and the messages
  std::unique_ptr<TKDNSaveTarget> FSaveTarget;
  std::unique_ptr<TKDNLoadBudget> FConversion;
};

}  // namespace kdn
