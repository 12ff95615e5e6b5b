#pragma once
// The page setup a load gave, checked as the load's last step (the end of its update of the
// editor), so that a program that calls a reader itself is told what the document core's caller
// is told, once.
namespace kdn {

class TKDNLogDocEditor;

// Each section whose page leaves no room for text (margins that meet or pass each other, a page
// side of 0 or below) is named with its values in a warning of the editor's error manager (3601),
// unless the same warning is there already: the document keeps what the file gave, and its pages
// show no text there. Sections count from 1 in the document's order: each paragraph that ends one
// holds it, the document's own comes last.
void KDNWarnPagesWithoutRoom(TKDNLogDocEditor *AEditor);

}  // namespace kdn
