#pragma once
// The table of formats: for each file type the extensions that name it, which deliverable carries
// a reader and a writer of it, and the routes that do the work (what a file's first bytes say it
// really is, the reader, the writer). Every question of which reader or writer is answered here:
// the document core loads and saves through it, the deliverables' start-ups enter the routes they
// carry, and the example program takes its formats and messages from it.
//
// Routes enter through explicit start-ups (KDNStartFormats for the formats every deliverable
// carries, the VCL start-up for Word 97-2003 and PDF), so that a static library never drops a
// reader from a program that links it.
#include <array>
#include <span>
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
// AFileName is the file the stream reads (empty for a stream of the program's own), for readers
// that take files beside the document (the pictures and style sheets of an HTML page).
using TKDNReadRoute = void (*)(TKDNLogDocEditor *AEditor, TStream *AStream, const String &AFileName);
using TKDNWriteRoute = void (*)(TKDNLogDocEditor *AEditor, TStream *AStream, const TKDNSaveTarget &ATarget);
// What a stream said to be of a type really holds, from its first bytes (the position is kept);
// raises for what no reader can take.
using TKDNSniffRoute = TKDNFileType (*)(TStream *AStream);

// The deliverables, as bits of TKDNFormat::Reads and Writes. The example program carries what the
// VCL deliverable carries.
enum : uint8_t { kdnVclPkg = 1, kdnFmxPkg = 2 };

struct TKDNFormat {
  TKDNFileType Type;
  const char16_t *Name;  // as messages and the README name the format
  // Lower case, with the dot; unused places are null.
  std::array<const char16_t *, 4> Extensions;
  // How many of Extensions (from the first) a program names a file it writes: the others name
  // packages of another kind (templates, documents with macros) that are read alike.
  uint8_t WrittenAs;
  uint8_t Reads;   // the deliverables that read it
  uint8_t Writes;  // the deliverables that write it
};

// Every format the library knows, in the order of TKDNFileType (aftUnknown left out).
std::span<const TKDNFormat> KDNFormats();
// The format of a type; nullptr for aftUnknown.
const TKDNFormat *KDNFormatOf(TKDNFileType AType);
// The format a file name's extension names, ignoring case; nullptr when no format has it.
const TKDNFormat *KDNFormatOfFile(const String &AFilename);
// Whether a program may name a file it writes so (the extension is one of WrittenAs).
bool KDNWrittenAs(const TKDNFormat &AFormat, const String &AFilename);

void KDNRegisterReadRoute(TKDNFileType AType, TKDNReadRoute ARoute);
void KDNRegisterWriteRoute(TKDNFileType AType, TKDNWriteRoute ARoute);
void KDNRegisterSniffRoute(TKDNFileType AType, TKDNSniffRoute ARoute);
// nullptr when the type has no reader (writer, sniffer) in this program.
TKDNReadRoute KDNFindReadRoute(TKDNFileType AType);
TKDNWriteRoute KDNFindWriteRoute(TKDNFileType AType);
TKDNSniffRoute KDNFindSniffRoute(TKDNFileType AType);

// Enters every format both deliverables carry (and the editor's paste importers and copy writers
// of those formats); called by the core's constructor, and idempotent.
void KDNStartFormats();

}  // namespace kdn
