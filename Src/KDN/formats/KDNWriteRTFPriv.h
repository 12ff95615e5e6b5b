#pragma once
// What the RTF writer's two source files share: the font a run shows, a comment's kept
// paragraphs, and the keywords of list levels.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"

namespace kdn {

class TKDNComment;
class TKDNLogDocEditor;
class TKDNPAPX;
class TKDNCharRun;
class TKDNCHP;
class TKDNCHPX;
class TKDNStyle;
class TKDNNumbering;

enum TKDNNumberingStyleType : uint8_t;

// The render font of a run without the size changes that only painting makes (small capitals,
// sub- and superscript), which a reader would make again.
struct TRtfFont : TKDNFontDataDoc {
  // Master record, paragraph style, paragraph mark (for the empty run of an empty paragraph) and
  // the run's own properties, as the layout takes them.
  void Setup(TKDNLogDocEditor *ADoc, const TKDNPAPX *APAPX, const TKDNCharRun *ARun);
  // The hidden flag and the letter effects through the same layers (the render font does not
  // carry them).
  void ApplyHidden(const TKDNCHP *ACHP) {
    FHidden = ACHP->FHidden;
    FEmboss = ACHP->FEmboss;
    FEngrave = ACHP->FEngrave;
    FOutline = ACHP->FOutline;
    FShadow = ACHP->FShadow;
  }
  void ApplyHidden(const TKDNStyle *AStyle, int ADepth = 0);
  void ApplyHidden(const TKDNCHPX *ACHPX, int ADepth = 0);
  double UnreducedSize() const { return FUnreducedSize > 0 ? FUnreducedSize : FSize; }
  bool FHidden = false;
  bool FEmboss = false, FEngrave = false, FOutline = false, FShadow = false;
};


// A piece of a comment's paragraph as a package keeps it.
struct TCommentPiece {
  enum TKind : uint8_t {
    cpText,
    cpFieldBegin,
    cpInstr,
    cpFieldSeparate,
    cpFieldEnd,
    cpLinkBegin,
    cpLinkEnd
  } Kind = cpText;
  String Text;  // text (a tab, a line break as \t, \v); an instruction; a link's instruction
  bool Bold = false, Italic = false;
  int64_t Color = -1;  // $RRGGBB, -1 none
};

// The paragraphs of a comment's text as a package gave them, each its pieces in order: runs' text
// with their bold, italic and colour, fields, and links with their addresses. None when the comment
// keeps none, or its lines are no longer those word for word.
std::vector<std::vector<TCommentPiece>> CommentPieces(const TKDNComment *AComment);

// The \levelnfc number of a level's number kind (255: no number).
int RtfLevelFormat(TKDNNumberingStyleType AStyle);

// Two levels show their labels alike (kind and text).
bool RtfLevelsAlike(const TKDNNumbering *A, const TKDNNumbering *B);

}  // namespace kdn
