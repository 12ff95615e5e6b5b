#pragma once
// The editor's clipboard commands: copy, cut, paste and plain paste through G_KDNClipboard. Rich
// content travels as RTF when an RTF selection writer is registered (the RTF layer lives above the
// editor), HTML and RTF are pasted through the importers registered with KDNRegisterImporter, plain
// text through the built-in text importer, and pictures as bitmaps. A tracked cut followed by a
// paste of the same text written by this library becomes a tracked move.
#include <functional>

#include "foundation/KDNDefs.h"
#include "layout/KDNCommands.h"

namespace kdn {

class TStream;
class TKDNLogDocEditor;
class TKDNLogSelection;

// kdcClipboardCopy, kdcClipboardCut, kdcClipboardPaste (AFormat names the format to paste; acfNone
// pastes the preferred one present) and kdcClipboardPastePlain. Other commands do nothing.
void CmdClipboard(TKDNLogDocEditor *ADoc, TKDNCommand ACmd, TKDNClipboardFormat AFormat = acfNone);
// The paste itself. The clipboard is closed again whatever happens; a paste that fails leaves the
// document as it was (the clipboard's content is read in full before anything is changed).
void DoClipboardPaste(TKDNLogDocEditor *ADoc, TKDNClipboardFormat AFormat);

// Writes ASelection of ADoc into AStream in a rich format (RTF for the clipboard).
using TKDNSelectionWriter = std::function<void(TKDNLogDocEditor *ADoc, TStream *AStream, TKDNLogSelection *ASelection)>;
// Replaces the writer of the type; an empty writer removes it.
void KDNRegisterSelectionWriter(TKDNFileType AType, TKDNSelectionWriter AWriter);
bool KDNHasSelectionWriter(TKDNFileType AType);

// Marker ids that bracket pasted paragraphs while a paste becomes a move.
constexpr Integer KDN_PASTE_MARKER_START = 10000;
constexpr Integer KDN_PASTE_MARKER_END = 10001;

}  // namespace kdn
