#pragma once
// The table of format routes of the document core: which reader loads and which writer saves each
// file type. Formats enter it through one explicit start-up, so a static library never drops a
// reader from a program that links it.
#include <vector>

#include "foundation/KDNDefs.h"
#include "rtl/Types.h"

namespace kdn {

class TStream;
class TKDNLogDocEditor;

// Where a save by file name goes, for writers that put files beside the document (the pictures of
// an HTML page). A save to a stream has an empty Folder and FileName. A writer records every extra
// file it creates in WrittenFiles (when set), so that a failed save can remove them.
struct TKDNSaveTarget {
  String Folder;    // with a trailing '/', or empty
  String FileName;  // the target's name without its folder, or empty
  std::vector<String> *WrittenFiles = nullptr;
};

// A reader gets an editor the core has just cleared and reads the stream from its position.
using TKDNReadRoute = void (*)(TKDNLogDocEditor *AEditor, TStream *AStream);
using TKDNWriteRoute = void (*)(TKDNLogDocEditor *AEditor, TStream *AStream, const TKDNSaveTarget &ATarget);

void KDNRegisterReadRoute(TKDNFileType AType, TKDNReadRoute ARoute);
void KDNRegisterWriteRoute(TKDNFileType AType, TKDNWriteRoute ARoute);
// nullptr when the type has no reader (writer) in this program.
TKDNReadRoute KDNFindReadRoute(TKDNFileType AType);
TKDNWriteRoute KDNFindWriteRoute(TKDNFileType AType);

// Enters every format of the component library (and the editor's paste importers and copy writers
// of those formats); called by the core's constructor, and idempotent.
void KDNStartFormats();

}  // namespace kdn
