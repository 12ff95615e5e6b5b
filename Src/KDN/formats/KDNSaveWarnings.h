// What a save could not hold of a document's drawings and equations, told in one way by every
// writer that cannot keep them.
#pragma once

#include <vector>

#include "foundation/KDNErrors.h"
#include "foundation/KDNUtils.h"
#include "model/KDNCharRun.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"

namespace kdn {

// Charts, diagrams and embedded objects a save wrote only as the pictures the file gives of them
// (AAsPictures), and those it left out for want of a picture (ALeftOut); AWhere names what the
// save writes ("the page", "the file").
inline void KDNWarnDrawingsLost(TKDNErrorManager *AErrors, Integer AAsPictures, Integer ALeftOut,
                                const String &AWhere) {
  if (!AErrors) return;
  if (AAsPictures > 0)
    AErrors->Warning(
        u"drawings lost: " +
            KDNCounted(AAsPictures, u"chart, diagram or embedded object", u"charts, diagrams or embedded objects") +
            u" of the document written to " + AWhere +
            (AAsPictures == 1 ? u" as the picture the file gives of it, not as itself"
                              : u" as the pictures the file gives of them, not as themselves"),
        3601);
  if (ALeftOut > 0)
    AErrors->Warning(
        u"drawings lost: " +
            KDNCounted(ALeftOut, u"chart, diagram or embedded object", u"charts, diagrams or embedded objects") +
            u" of the document with no picture to show, left out of " + AWhere,
        3601);
}

// Equations a save wrote as their text (AEquations), told once with their count; AWhere names
// what the save writes ("the page", "the file").
inline void KDNWarnEquationsAsText(TKDNErrorManager *AErrors, Integer AEquations, const String &AWhere) {
  if (AErrors && AEquations > 0)
    AErrors->Warning(u"equations lost: " + KDNCounted(AEquations, u"equation", u"equations") +
                         u" of the document written to " + AWhere + u" as " +
                         (AEquations == 1 ? u"its text" : u"their text") + u", not as " +
                         (AEquations == 1 ? u"an equation" : u"equations"),
                     3601);
}

// The chunks of other formats imported into the document (altChunk) that a DOCX read keeps
// beside its items for a DOCX save, counted through tables' cells; a save of another format drops
// them.
inline Integer KDNKeptChunksIn(TKDNLogParas *AParas) {
  Integer count = 0;
  std::vector<TKDNLogParas *> lists{AParas};
  while (!lists.empty()) {
    TKDNLogParas *paras = lists.back();
    lists.pop_back();
    for (int i = 0; paras && i < paras->Count(); ++i) {
      TKDNLogParaItem *item = paras->GetItems(i);
      count += static_cast<Integer>(item->FKeptAfter.size());
      if (item->Type_() != alptTable) continue;
      auto *table = static_cast<TKDNTable *>(item);
      for (int r = 0; r < table->Count(); ++r)
        for (int c = 0; c < table->GetRows(r)->Count(); ++c) lists.push_back(table->GetRows(r)->GetCells(c)->Paras());
    }
  }
  return count;
}

// Imported chunks of another format (DOCX w:altChunk, kept for a DOCX save and not shown) a save
// could not write (AChunks), told once with their count; AWhere names what the save writes.
inline void KDNWarnChunksLost(TKDNErrorManager *AErrors, Integer AChunks, const String &AWhere) {
  if (AErrors && AChunks > 0)
    AErrors->Warning(u"imported chunks lost: " + KDNCounted(AChunks, u"chunk", u"chunks") +
                         u" of another format imported into the document left out of " + AWhere,
                     3601);
}

// WordArt (shapes drawing their text along a path) a save could not write, text and all (AShapes);
// AWhere names what the save writes.
inline void KDNWarnWordArtLost(TKDNErrorManager *AErrors, Integer AShapes, const String &AWhere) {
  if (AErrors && AShapes > 0)
    AErrors->Warning(u"WordArt lost: " +
                         KDNCounted(AShapes, u"shape drawing its text along a path",
                                    u"shapes drawing their text along a path") +
                         u" of the document left out of " + AWhere + (AShapes == 1 ? u", its text with it" : u", their text with them"),
                     3601);
}

}  // namespace kdn
