#pragma once
// The HTML reader's CSS: the style sheets of a page, which of their declarations win for an
// element (type, class, id, combinator and pseudo-class rules, then the style attribute), and the
// winning values as lengths in points and colours, ready for the document model. The CSS
// vocabulary stays inside this unit (its names clash with the model's).
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/KDNDefs.h"
#include "rtl/Types.h"

namespace kdn {

class TKdCSS;
class TKdCSSSelector;
class TStringList;
class TXsbHtmlDOMNode;
class TKDNHtmlMatchIndex;

// What the CSS of one element asks for; unset values leave the enclosing element's.
struct TKDNHtmlCSSValues {
  enum TSide : uint8_t { sTop, sRight, sBottom, sLeft };
  enum TVAlign : uint8_t { vaNone, vaTop, vaMiddle, vaBottom };
  enum TListStyle : uint8_t {
    lsNone,
    lsInitial,
    lsCircle,
    lsDisc,
    lsSquare,
    lsHidden,
    lsDecimal,
    lsLowerRoman,
    lsUpperRoman,
    lsLowerLatin,
    lsUpperLatin
  };
  enum TFloat : uint8_t { flNone, flLeft, flRight };

  struct TBorderSide {
    bool Present = false;
    bool HasWidth = false, HasColor = false, HasStyle = false, HasPadding = false;
    double Width = 0;
    uint32_t Color = 0;
    TST_Border Style = stbNil;
    double Padding = 0;
  };

  int8_t Bold = -1;  // -1: not given
  int8_t Italic = -1;
  int8_t Underline = -1;      // 0 none, 1 single
  int8_t UnderlineKind = -1;  // a TKDNChpUnderline from "text-decoration-style", -1: not given
  bool HasUnderlineColor = false;
  uint32_t UnderlineColor = 0;
  int8_t Strike = -1;
  bool AllCaps = false;
  int8_t SmallCaps = -1;     // -1: not given
  int8_t SubSuper = -1;      // 1 subscript, 2 superscript (vertical-align), -1: neither
  bool HasPosition = false;  // vertical-align as a length: points raised (negative: lowered)
  double Position = 0;
  double Size = 0;  // points, 0 when not given
  bool HasFontSize = false;
  String FontName;
  bool HasColor = false;
  uint32_t Color = 0;
  bool HasFill = false;  // character fill (span)
  uint32_t Fill = 0;
  bool HasParaColor = false;
  uint32_t ParaColor = 0;
  bool HasHover = false, HasVisited = false;
  uint32_t Hover = 0, Visited = 0;
  int8_t Align = -1;       // TKDNPapTextAlign
  bool HasMargin[4] = {};  // left, top, right, bottom
  double Margin[4] = {};
  bool MarginAuto[4] = {};  // the margin is "auto" (a table's alignment)
  bool HasTextIndent = false;
  double TextIndent = 0;
  bool HasLineSpacing = false;
  double LineSpacing = 0;  // lines, unless LineExact
  bool LineExact = false;  // LineHeight points a line
  double LineHeight = 0;
  int8_t PageBreakBefore = -1;  // -1: not given
  bool KeepNext = false;        // page-break-after: avoid
  TBorderSide Sides[4];         // top, right, bottom, left
  // Read by the element's own handler.
  bool HasWidth = false, WidthPercent = false, WidthAuto = false;
  double Width = 0;  // points, or a fraction of 1 for a percentage
  bool HasHeight = false;
  double Height = 0;
  TVAlign VAlign = vaNone;
  TListStyle ListStyle = lsNone;
  bool HasPaddingLeft = false;
  double PaddingLeft = 0;
  TFloat Float = flNone;
  bool HasCellFill = false;
  uint32_t CellFill = 0;
  bool Absolute = false;
  bool DisplayNone = false;
  bool FixedLayout = false;   // table-layout: fixed
  bool KeepTogether = false;  // page-break-inside: avoid
  // The text's direction (writing-mode) as a cell holds it: 0 in lines from the top, 1 from the
  // top down, 2 from the bottom up; -1 not given.
  int8_t TextDirection = -1;
  // The element's "::first-letter" rules (of the store), for its content's first letter.
  std::vector<const TKdCSSSelector *> FirstLetter;
};

class TKDNHtmlCascade {
 public:
  TKDNHtmlCascade();
  ~TKDNHtmlCascade();
  TKDNHtmlCascade(const TKDNHtmlCascade &) = delete;
  TKDNHtmlCascade &operator=(const TKDNHtmlCascade &) = delete;

  // The store; whoever adds rules to it directly says so by Changed.
  TKdCSS *CSS() const { return FCSS.get(); }
  // Also forgets the elements that combinator rules were matched against: a new page follows.
  void Changed();
  void ReadCSS(StringView AText);
  // The file's rules when it exists.
  void ReadCSSFile(const String &AFilename);
  // The values of ANode's rules and style attribute; ABaseSize is the enclosing font size (em).
  void Collect(TXsbHtmlDOMNode *ANode, double ABaseSize, TKDNHtmlCSSValues &AValues) const;
  // The values of the given rules alone, in their order.
  void CollectRules(const std::vector<const TKdCSSSelector *> &ARules, double ABaseSize,
                    TKDNHtmlCSSValues &AValues) const;
  void Dump(TStringList &ALines) const;

 private:
  // Whether the store holds rules under the element's tag name.
  bool HasTagRules(const TXsbHtmlDOMNode *ANode) const;

  std::unique_ptr<TKdCSS> FCSS;
  // By tag id: 0 not yet looked up, 1 no rules under the tag's name, 2 rules. Most elements of a
  // page have no class, id or style of their own, and their tag no rules: nothing to collect.
  mutable std::array<uint8_t, 256> FTagRules{};
  // The elements around the one being matched, for rules with combinators; made when first needed.
  mutable std::unique_ptr<TKDNHtmlMatchIndex> FMatch;
};

}  // namespace kdn
