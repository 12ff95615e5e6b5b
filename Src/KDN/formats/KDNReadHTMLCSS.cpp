#include "formats/KDNReadHTMLCSS.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "formats/KDNHTMLDOM.h"
#include "foundation/KDNCSSParse.h"
#include "foundation/KDNHTMLUtils.h"
#include "foundation/KDNMemoryBudget.h"
#include "foundation/xsbKDNPUtils.h"
#include "model/KDNDocProps.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

using TProps = std::array<const TKdCSSPropValue *, KdCSSPropCount>;

// A length in points: in, cm, mm, em (of the enclosing size), ex, pc and px convert; points,
// percentages and bare numbers stay as they are.
double ToPoints(const TKdCSSPropValue *AValue, double ABaseSize) {
  double v = AValue->ValType == acvtInteger ? AValue->ValInt : AValue->ValFloat;
  if (AValue->ValUnit != kdcvLENGTH) return v;
  switch (AValue->SubUnit) {
    case css::kdcuIN:
      return v * 72;
    case css::kdcuCM:
      return v / 2.54 * 72;
    case css::kdcuMM:
      return v / 25.4 * 72;
    case css::kdcuEM:
      return v * ABaseSize;
    case css::kdcuEX:
      return v * 2;
    case css::kdcuPica:
      return v * 12;
    case css::kdcuPX:
      return v / 96 * 72;
    default:
      return v;
  }
}

TST_Border BorderStyle(TKdCSSValue AValue) {
  switch (AValue) {
    case kdcvSOLID:
      return stbSingle;
    case kdcvDOUBLE:
      return stbDouble;
    case kdcvDOTTED:
      return stbDotted;
    case kdcvDASHED:
      return stbDashed;
    case kdcvGROOVE:
    case kdcvRIDGE:
    case kdcvINSET:
    case kdcvOUTSET:
      return stbThick;
    default:
      return stbNone;
  }
}

// The four sides of a shorthand with one to four values: top, right, bottom, left.
void SpreadSides(const std::vector<const TKdCSSPropValue *> &AValues, const TKdCSSPropValue *ASides[4]) {
  const size_t n = AValues.size();
  if (n == 0) return;
  const TKdCSSPropValue *v1 = AValues[0];
  const TKdCSSPropValue *v2 = n > 1 ? AValues[1] : v1;
  const TKdCSSPropValue *v3 = n > 2 ? AValues[2] : v1;
  const TKdCSSPropValue *v4 = n > 3 ? AValues[3] : v2;
  ASides[0] = v1;
  ASides[1] = v2;
  ASides[2] = v3;
  ASides[3] = v4;
}

bool InGroup(TKdCSSProp AId, TKdCSSProp AFirst) {
  return AId >= AFirst && AId < AFirst + 4;
}

// Enters a rule's declarations, later ones winning; shorthands spread over their sides.
void ApplyRule(const TKdCSSSelector *ASel, TProps &AProps) {
  const TKdCSSProperties *props = ASel->FProps;
  if (!props) return;
  const int n = props->Count();
  for (int i = 0; i < n; ++i) {
    const TKdCSSPropValue *v = props->GetItems(i);
    const TKdCSSProp id = v->PropId;
    const TKdCSSProp multi = v->MultiId;
    if (multi == kdcpMARGIN || multi == kdcpPADDING) {
      if (id == multi) {
        std::vector<const TKdCSSPropValue *> values;
        int k = i + 1;
        while (k < n && props->GetItems(k)->MultiId == multi && props->GetItems(k)->PropId != multi)
          values.push_back(props->GetItems(k++));
        const TKdCSSPropValue *sides[4] = {};
        SpreadSides(values, sides);
        static constexpr TKdCSSProp ids[2][4] = {
            {kdcpMARGIN_TOP, kdcpMARGIN_RIGHT, kdcpMARGIN_BOTTOM, kdcpMARGIN_LEFT},
            {kdcpPADDING_TOP, kdcpPADDING_RIGHT, kdcpPADDING_BOTTOM, kdcpPADDING_LEFT}};
        for (int s = 0; s < 4; ++s)
          if (sides[s]) AProps[ids[multi == kdcpPADDING][s]] = sides[s];
        i = k - 1;
      }
      continue;
    }
    if (InGroup(id, kdcpBORDER_ALL_COLOR_1) || InGroup(id, kdcpBORDER_ALL_STYLE_1) ||
        InGroup(id, kdcpBORDER_ALL_WIDTH_1)) {
      const TKdCSSProp first = InGroup(id, kdcpBORDER_ALL_COLOR_1)   ? kdcpBORDER_ALL_COLOR_1
                               : InGroup(id, kdcpBORDER_ALL_STYLE_1) ? kdcpBORDER_ALL_STYLE_1
                                                                     : kdcpBORDER_ALL_WIDTH_1;
      std::vector<const TKdCSSPropValue *> values{v};
      int k = i + 1;
      while (k < n && props->GetItems(k)->MultiId == multi && InGroup(props->GetItems(k)->PropId, first))
        values.push_back(props->GetItems(k++));
      i = k - 1;
      const TKdCSSPropValue *sides[4] = {};
      SpreadSides(values, sides);
      static constexpr TKdCSSProp ids[3][4] = {
          {kdcpBORDER_TOP_COLOR, kdcpBORDER_RIGHT_COLOR, kdcpBORDER_BOTTOM_COLOR, kdcpBORDER_LEFT_COLOR},
          {kdcpBORDER_TOP_STYLE, kdcpBORDER_RIGHT_STYLE, kdcpBORDER_BOTTOM_STYLE, kdcpBORDER_LEFT_STYLE},
          {kdcpBORDER_TOP_WIDTH, kdcpBORDER_RIGHT_WIDTH, kdcpBORDER_BOTTOM_WIDTH, kdcpBORDER_LEFT_WIDTH}};
      const int kind = first == kdcpBORDER_ALL_COLOR_1 ? 0 : first == kdcpBORDER_ALL_STYLE_1 ? 1 : 2;
      for (int s = 0; s < 4; ++s) AProps[ids[kind][s]] = sides[s];
      continue;
    }
    if (id < KdCSSPropCount && id != multi) AProps[id] = v;
  }
}

bool MatchStep(const TKdCSSCombinator *c, const TXsbHtmlDOMNode *n) {
  switch (c->FSelType) {
    case acstElement:
      return n->FHtmlTag == c->FTag;
    case acstId: {
      const TXsbDOMAttribute *a = FindHtmlAttr(n, kdaId);
      return a && UTF8ToString(a->FValue) == c->FName;
    }
    case acstClass:
      return n->HasClass(LowerCase(TrimView(StringToUTF8(c->FName))));
    case acstElementClass:
    case acstElementId: {
      if (n->FHtmlTag != c->FTag) return false;
      const String &name = c->FName;
      size_t mark = name.find(c->FSelType == acstElementClass ? u'.' : u'#');
      String item = mark == String::npos ? name : name.substr(mark + 1);
      if (c->FSelType == acstElementClass) return n->HasClass(LowerCase(StringToUTF8(item)));
      const TXsbDOMAttribute *a = FindHtmlAttr(n, kdaId);
      return a && UTF8ToString(a->FValue) == item;
    }
  }
  return false;
}

bool ColorOf(const TKdCSSPropValue *v, uint32_t &c) {
  if (!v || v->ValUnit != kdcvCOLOR) return false;
  c = static_cast<uint32_t>(v->ValInt) & 0xFFFFFF;
  return true;
}

// A "font-size" value in points; -1 for a percentage (which changes nothing).
double FontSizeOf(const TKdCSSPropValue *v, double ABaseSize) {
  switch (v->ValUnit) {
    case kdcvPERCENT:
      return -1;
    case kdcvXX_SMALL:
      return 7;
    case kdcvX_SMALL:
      return 7.5;
    case kdcvSMALL:
      return 10;
    case kdcvMEDIUM:
      return 12;
    case kdcvLARGE:
      return 13.5;
    case kdcvX_LARGE:
      return 18;
    case kdcvXX_LARGE:
      return 24;
    case kdcvSMALLER:
      return ABaseSize * 0.8;
    case kdcvLARGER:
      return ABaseSize * 1.2;
    default:
      return ToPoints(v, ABaseSize);
  }
}

TKDNHtmlCSSValues::TListStyle ListStyleOf(TKdCSSValue AValue) {
  using V = TKDNHtmlCSSValues;
  switch (AValue) {
    case kdcvCIRCLE:
      return V::lsCircle;
    case kdcvDISC:
      return V::lsDisc;
    case kdcvSQUARE:
      return V::lsSquare;
    case kdcvNONE:
      return V::lsHidden;
    case kdcvLOWER_ROMAN:
      return V::lsLowerRoman;
    case kdcvUPPER_ROMAN:
      return V::lsUpperRoman;
    case kdcvDECIMAL:
    case kdcvDECIMAL_LEADING_ZERO:
      return V::lsDecimal;
    case kdcvLOWER_ALPHA:
    case kdcvLOWER_LATIN:
      return V::lsLowerLatin;
    case kdcvUPPER_ALPHA:
    case kdcvUPPER_LATIN:
      return V::lsUpperLatin;
    default:
      return V::lsInitial;
  }
}

// The character properties: weight, style, decoration, size, family, colour, capitals; and the
// background, which becomes the run's or the paragraph's fill.
void MapFont(const TProps &AProps, double ABaseSize, TKDNHtmlCSSValues &V) {
  uint32_t c = 0;
  if (ColorOf(AProps[kdcpBACKGROUND_COLOR], c)) {
    V.HasParaColor = true;
    V.ParaColor = c;
  }
  if (const TKdCSSPropValue *v = AProps[kdcpFONT_WEIGHT]) {
    const TKdCSSValue w = v->ValUnit;
    V.Bold = w == kdcvBOLD || w == kdcvBOLDER || (w >= kdcv600 && w <= kdcv900);
  }
  if (const TKdCSSPropValue *v = AProps[kdcpFONT_STYLE]) V.Italic = v->ValUnit == kdcvITALIC;
  if (const TKdCSSPropValue *v = AProps[kdcpTEXT_DECORATION]) {
    if (v->ValUnit == kdcvLINE_THROUGH) V.Strike = 1;
    if (v->ValUnit == kdcvNONE) {
      V.Underline = 0;
      V.Strike = 0;
    }
    if (v->ValUnit == kdcvUNDERLINE) V.Underline = 1;
  }
  if (const TKdCSSPropValue *v = AProps[kdcpTEXT_DECORATION_STYLE]) {
    switch (v->ValUnit) {
      case kdcvSOLID:
        V.UnderlineKind = kdcuSingle;
        break;
      case kdcvDOUBLE:
        V.UnderlineKind = kdcuDouble;
        break;
      case kdcvDOTTED:
        V.UnderlineKind = kdcuDotted;
        break;
      case kdcvDASHED:
        V.UnderlineKind = kdcuDash;
        break;
      case kdcvWAVY:
        V.UnderlineKind = kdcuWave;
        break;
      default:
        break;
    }
  }
  V.HasUnderlineColor = ColorOf(AProps[kdcpTEXT_DECORATION_COLOR], V.UnderlineColor);
  if (const TKdCSSPropValue *v = AProps[kdcpFONT_SIZE]) {
    V.HasFontSize = true;
    // A size of nothing would make the text vanish.
    if (const double size = FontSizeOf(v, ABaseSize); size > 0) V.Size = std::min(size, 1638.0);
  }
  if (const TKdCSSPropValue *v = AProps[kdcpFONT_FAMILY]) {
    if (v->ValType == acvtString || v->ValType == acvtStrings) {
      // The first family of the list, without its quotes.
      String family = v->ValStr;
      size_t comma = family.find(u',');
      if (comma != String::npos) family.resize(comma);
      String t = Trim(family);
      if (t.size() >= 2 && (t[0] == u'"' || t[0] == u'\'') && t.back() == t[0]) t = Trim(t.substr(1, t.size() - 2));
      V.FontName = t;
    }
  }
  if (ColorOf(AProps[kdcpCOLOR], c)) {
    V.HasColor = true;
    V.Color = c;
  }
  if (const TKdCSSPropValue *v = AProps[kdcpTEXT_TRANSFORM]) V.AllCaps = v->ValUnit == kdcvUPPERCASE;
  if (const TKdCSSPropValue *v = AProps[kdcpFONT_VARIANT]) V.SmallCaps = v->ValUnit == kdcvSMALL_CAPS;
}

// The paragraph properties: alignment, margins, first-line indent, line height.
void MapParagraph(const TProps &AProps, double ABaseSize, TKDNHtmlCSSValues &V) {
  if (const TKdCSSPropValue *v = AProps[kdcpPAGE_BREAK_BEFORE]) {
    // A break to a left or right page is a page break too.
    if (v->ValUnit == kdcvALWAYS || v->ValUnit == kdcvLEFT || v->ValUnit == kdcvRIGHT)
      V.PageBreakBefore = 1;
    else if (v->ValUnit == kdcvAUTO || v->ValUnit == kdcvAVOID)
      V.PageBreakBefore = 0;
  }
  if (const TKdCSSPropValue *v = AProps[kdcpPAGE_BREAK_AFTER]) V.KeepNext = v->ValUnit == kdcvAVOID;
  if (const TKdCSSPropValue *v = AProps[kdcpTEXT_ALIGN]) {
    switch (v->ValUnit) {
      case kdcvCENTER:
        V.Align = 1;
        break;
      case kdcvRIGHT:
        V.Align = 2;
        break;
      case kdcvJUSTIFY:
        V.Align = 3;
        break;
      default:
        V.Align = 0;
        break;
    }
  }
  static constexpr TKdCSSProp margins[4] = {kdcpMARGIN_LEFT, kdcpMARGIN_TOP, kdcpMARGIN_RIGHT, kdcpMARGIN_BOTTOM};
  for (int s = 0; s < 4; ++s)
    if (const TKdCSSPropValue *v = AProps[margins[s]]) {
      V.HasMargin[s] = true;
      V.MarginAuto[s] = v->ValUnit == kdcvAUTO;
      V.Margin[s] = V.MarginAuto[s] ? 0 : ToPoints(v, ABaseSize);
    }
  if (const TKdCSSPropValue *v = AProps[kdcpTEXT_INDENT]) {
    V.HasTextIndent = true;
    V.TextIndent = ToPoints(v, ABaseSize);
  }
  // A share of the font's line (a percentage, a bare number, "normal" for one line), or a length:
  // the exact height of each line.
  if (const TKdCSSPropValue *v = AProps[kdcpLINE_HEIGHT]) {
    const double n = v->ValType == acvtInteger ? v->ValInt : v->ValFloat;
    switch (v->ValUnit) {
      case kdcvPERCENT:
        V.HasLineSpacing = n > 0;
        V.LineSpacing = n / 100;
        break;
      case kdcvDEFAULTVAL:  // a bare number
      case kdcvINTEGER:
      case kdcvFLOAT:
        V.HasLineSpacing = n > 0;
        V.LineSpacing = n;
        break;
      case kdcvNORMAL:
        V.HasLineSpacing = true;
        V.LineSpacing = 1;
        break;
      case kdcvLENGTH:
        V.LineHeight = ToPoints(v, ABaseSize);
        V.HasLineSpacing = V.LineHeight > 0;
        V.LineExact = true;
        break;
      default:
        break;
    }
  }
}

// The four sides' border width, colour and style, and their padding.
void MapBorders(const TProps &AProps, double ABaseSize, TKDNHtmlCSSValues &V) {
  struct SideIds {
    TKdCSSProp Width, Color, Style, Padding;
  };
  static constexpr SideIds sides[4] = {
      {kdcpBORDER_TOP_WIDTH, kdcpBORDER_TOP_COLOR, kdcpBORDER_TOP_STYLE, kdcpPADDING_TOP},
      {kdcpBORDER_RIGHT_WIDTH, kdcpBORDER_RIGHT_COLOR, kdcpBORDER_RIGHT_STYLE, kdcpPADDING_RIGHT},
      {kdcpBORDER_BOTTOM_WIDTH, kdcpBORDER_BOTTOM_COLOR, kdcpBORDER_BOTTOM_STYLE, kdcpPADDING_BOTTOM},
      {kdcpBORDER_LEFT_WIDTH, kdcpBORDER_LEFT_COLOR, kdcpBORDER_LEFT_STYLE, kdcpPADDING_LEFT}};
  for (int s = 0; s < 4; ++s) {
    TKDNHtmlCSSValues::TBorderSide &b = V.Sides[s];
    const TKdCSSPropValue *w = AProps[sides[s].Width];
    const TKdCSSPropValue *col = AProps[sides[s].Color];
    const TKdCSSPropValue *st = AProps[sides[s].Style];
    const TKdCSSPropValue *pad = AProps[sides[s].Padding];
    b.Present = w || col || st || pad;
    if (w) {
      b.HasWidth = true;
      b.Width = w->ValUnit == kdcvTHIN     ? 0.75
                : w->ValUnit == kdcvMEDIUM ? 2.25
                : w->ValUnit == kdcvTHICK  ? 3.75
                                           : ToPoints(w, ABaseSize);
    }
    b.HasColor = ColorOf(col, b.Color);
    if (st) {
      b.HasStyle = true;
      b.Style = BorderStyle(st->ValUnit);
    }
    if (pad) {
      b.HasPadding = true;
      b.Padding = ToPoints(pad, ABaseSize);
    }
  }
}

// What the element's own handler reads: its box (width, height, vertical alignment, left padding,
// float, position, display) and its list style.
void MapElement(const TProps &AProps, double ABaseSize, TKDNHtmlCSSValues &V) {
  if (const TKdCSSPropValue *v = AProps[kdcpWIDTH]) {
    V.HasWidth = true;
    V.WidthAuto = v->ValUnit == kdcvAUTO;
    V.WidthPercent = v->ValUnit == kdcvPERCENT;
    V.Width = V.WidthPercent ? v->ValFloat / 100 : ToPoints(v, ABaseSize);
  }
  if (const TKdCSSPropValue *v = AProps[kdcpHEIGHT]) {
    V.HasHeight = true;
    V.Height = v->ValUnit == kdcvPERCENT || v->ValUnit == kdcvAUTO ? 0 : ToPoints(v, ABaseSize);
  }
  if (const TKdCSSPropValue *v = AProps[kdcpVERTICAL_ALIGN]) {
    switch (v->ValUnit) {
      case kdcvBOTTOM:
      case kdcvTEXT_BOTTOM:
        V.VAlign = TKDNHtmlCSSValues::vaBottom;
        break;
      case kdcvMIDDLE:
        V.VAlign = TKDNHtmlCSSValues::vaMiddle;
        break;
      case kdcvTOP:
      case kdcvTEXT_TOP:
        V.VAlign = TKDNHtmlCSSValues::vaTop;
        break;
      case kdcvSUB:
        V.SubSuper = 1;
        break;
      case kdcvSUPER:
        V.SubSuper = 2;
        break;
      case kdcvLENGTH:
        V.HasPosition = true;
        V.Position = std::clamp(ToPoints(v, ABaseSize), -1638.0, 1638.0);
        break;
      default:
        break;
    }
  }
  if (const TKdCSSPropValue *v = AProps[kdcpLIST_STYLE_TYPE]) V.ListStyle = ListStyleOf(v->ValUnit);
  if (const TKdCSSPropValue *v = AProps[kdcpPADDING_LEFT]) {
    V.HasPaddingLeft = true;
    V.PaddingLeft = ToPoints(v, ABaseSize);
  }
  if (const TKdCSSPropValue *v = AProps[kdcpFLOAT])
    V.Float = v->ValUnit == kdcvLEFT    ? TKDNHtmlCSSValues::flLeft
              : v->ValUnit == kdcvRIGHT ? TKDNHtmlCSSValues::flRight
                                        : TKDNHtmlCSSValues::flNone;
  if (const TKdCSSPropValue *v = AProps[kdcpPOSITION])
    V.Absolute = v->ValUnit == kdcvABSOLUTE || v->ValUnit == kdcvFIXED;
  if (const TKdCSSPropValue *v = AProps[kdcpDISPLAY]) V.DisplayNone = v->ValUnit == kdcvNONE;
  if (const TKdCSSPropValue *v = AProps[kdcpTABLE_LAYOUT]) V.FixedLayout = v->ValUnit == kdcvFIXED;
  if (const TKdCSSPropValue *v = AProps[kdcpPAGE_BREAK_INSIDE]) V.KeepTogether = v->ValUnit == kdcvAVOID;
  if (const TKdCSSPropValue *v = AProps[kdcpWRITING_MODE]) {
    // Lines stacked from the left or the right are one direction to a cell: what it keeps is
    // whether the letters run down or up.
    switch (v->ValUnit) {
      case kdcvHORIZONTAL_TB:
      case kdcvLR_TB:
      case kdcvRL_TB:
        V.TextDirection = 0;
        break;
      case kdcvVERTICAL_RL:
      case kdcvVERTICAL_LR:
      case kdcvSIDEWAYS_RL:
      case kdcvTB_RL:
      case kdcvTB_LR:
        V.TextDirection = 1;
        break;
      case kdcvSIDEWAYS_LR:
      case kdcvBT_LR:
      case kdcvBT_RL:
        V.TextDirection = 2;
        break;
      default:
        break;
    }
  }
}

void Map(const TProps &AProps, double ABaseSize, TKDNHtmlCSSValues &V) {
  MapFont(AProps, ABaseSize, V);
  MapParagraph(AProps, ABaseSize, V);
  MapBorders(AProps, ABaseSize, V);
  MapElement(AProps, ABaseSize, V);
}

}  // namespace

// Where combinator rules look, so that matching costs the same on a long or deep page as on a short
// one: the ancestors of the element being matched, indexed by what a selector step can ask of them
// (tag, class, id, tag with class or id), and each parent's element children by the same keys.
// Elements come in document order, so the ancestor path changes by about one push or pop per
// element; a step is then a hash probe and a binary search instead of a walk over every ancestor or
// earlier sibling. A style sheet may hold thousands of rules under one key ("div.dI p"): each rule
// that needs an ancestor is filed under that ancestor's key, and only the rules whose key is on the
// element's path are matched at all.
class TKDNHtmlMatchIndex {
 public:
  // The rules of the chain from AHead that may apply to ANode, in the chain's order: every rule
  // without an ancestor step, and those with one whose ancestor key is on ANode's path.
  void Candidates(const TKdCSSSelector *AHead, const TXsbHtmlDOMNode *ANode, std::vector<const TKdCSSSelector *> &AOut);
  bool Match(const TKdCSSSelector *ASel, const TXsbHtmlDOMNode *ANode);

 private:
  using TNodes = std::vector<const TXsbHtmlDOMNode *>;
  // One chain of rules with the same key, its rules filed by the key of an ancestor they need.
  struct TChain {
    std::vector<const TKdCSSSelector *> Rules;                     // the chain, in order
    std::vector<int> Always;                                       // ordinals of rules needing no ancestor
    std::unordered_map<std::string, std::vector<int>> ByAncestor;  // ordinals by the ancestor's key
  };
  const TChain &ChainOf(const TKdCSSSelector *AHead);
  // Makes the path the ancestors of ANode, outermost first.
  void Sync(const TXsbHtmlDOMNode *ANode);
  void Push(const TXsbHtmlDOMNode *ANode);
  void Pop();
  bool OnPath(const std::string &AKey) const;
  // The nearest ancestor of AAt that the descendant step AStep matches; nothing when none does.
  const TXsbHtmlDOMNode *Ancestor(const TKdCSSCombinator *AStep, const TXsbHtmlDOMNode *AAt);
  // The nearest earlier sibling element of AAt that the step AStep matches.
  const TXsbHtmlDOMNode *EarlierSibling(const TKdCSSCombinator *AStep, const TXsbHtmlDOMNode *AAt);
  const std::string &StepKey(const TKdCSSCombinator *AStep);

  TNodes FPath;
  std::vector<std::vector<std::string>> FPathKeys;  // the keys each path element entered
  std::unordered_map<const TXsbHtmlDOMNode *, int> FDepth;
  std::unordered_map<std::string, std::vector<int>> FByKey;  // depths on the path, ascending
  std::unordered_map<const TKdCSSCombinator *, std::string> FStepKeys;
  std::unordered_map<const TXsbHtmlDOMNode *, std::unordered_map<std::string, TNodes>> FChildrenByKey;
  std::unordered_map<const TKdCSSSelector *, TChain> FChains;
};

namespace {

// Built by appending: GCC 12's -Wrestrict misreads a literal joined to a number's text.
std::string TagKey(int ATag) {
  std::string key = "t";
  key += std::to_string(ATag);
  return key;
}

// A mark and a name, appended for the same reason.
std::string MarkKey(char AMark, const std::string &AName) {
  std::string key(1, AMark);
  key += AName;
  return key;
}

// The blank-separated items of a "class" attribute as a class step compares them: trimmed and
// lower-cased.
template <class F>
void ForEachClass(const TXsbHtmlDOMNode *ANode, F AEach) {
  const TXsbDOMAttribute *a = FindHtmlAttr(ANode, kdaClass);
  if (!a) return;
  std::string_view v = a->FValue;
  while (!v.empty()) {
    size_t blank = v.find(' ');
    std::string_view item = TrimView(v.substr(0, blank));
    if (!item.empty()) AEach(LowerCase(item));
    if (blank == std::string_view::npos) break;
    v.remove_prefix(blank + 1);
  }
}

// Every key under which a selector step matches the element: the keys of the steps MatchStep
// accepts.
std::vector<std::string> NodeKeys(const TXsbHtmlDOMNode *ANode) {
  std::vector<std::string> keys;
  const std::string tag = TagKey(ANode->FHtmlTag);
  keys.push_back(tag);
  ForEachClass(ANode, [&](const std::string &AClass) {
    keys.push_back("." + AClass);
    keys.push_back(tag + "." + AClass);
  });
  if (const TXsbDOMAttribute *a = FindHtmlAttr(ANode, kdaId)) {
    keys.push_back("#" + a->FValue);
    keys.push_back(tag + "#" + a->FValue);
  }
  return keys;
}

}  // namespace

const std::string &TKDNHtmlMatchIndex::StepKey(const TKdCSSCombinator *AStep) {
  auto [it, added] = FStepKeys.try_emplace(AStep);
  if (!added) return it->second;
  const String &name = AStep->FName;
  const size_t mark = name.find(AStep->FSelType == acstElementClass ? u'.' : u'#');
  const String item = mark == String::npos ? name : name.substr(mark + 1);
  switch (AStep->FSelType) {
    case acstElement:
      it->second = TagKey(AStep->FTag);
      break;
    case acstId:
      it->second = MarkKey('#', StringToUTF8(name));
      break;
    case acstClass:
      it->second = MarkKey('.', LowerCase(TrimView(StringToUTF8(name))));
      break;
    case acstElementClass:
      it->second = TagKey(AStep->FTag) + "." + LowerCase(StringToUTF8(item));
      break;
    case acstElementId:
      it->second = TagKey(AStep->FTag) + "#" + StringToUTF8(item);
      break;
  }
  return it->second;
}

const TKDNHtmlMatchIndex::TChain &TKDNHtmlMatchIndex::ChainOf(const TKdCSSSelector *AHead) {
  auto [it, added] = FChains.try_emplace(AHead);
  TChain &chain = it->second;
  if (!added) return chain;
  for (const TKdCSSSelector *s = AHead; s; s = s->FLinked.get()) {
    const int ordinal = static_cast<int>(chain.Rules.size());
    chain.Rules.push_back(s);
    // A step past a child or descendant combinator is an ancestor of the element: siblings share
    // their parent.
    const TKdCSSCombinator *ancestor = s->FCombinator.get();
    while (ancestor && ancestor->FType != acctDescendant && ancestor->FType != acctChild)
      ancestor = ancestor->FParent.get();
    if (ancestor)
      chain.ByAncestor[StepKey(ancestor)].push_back(ordinal);
    else
      chain.Always.push_back(ordinal);
  }
  return chain;
}

void TKDNHtmlMatchIndex::Candidates(const TKdCSSSelector *AHead, const TXsbHtmlDOMNode *ANode,
                                    std::vector<const TKdCSSSelector *> &AOut) {
  const TChain &chain = ChainOf(AHead);
  if (chain.ByAncestor.empty()) {
    AOut.insert(AOut.end(), chain.Rules.begin(), chain.Rules.end());
    return;
  }
  Sync(ANode);
  std::vector<int> ordinals = chain.Always;
  auto take = [&](const std::vector<int> &ABucket) { ordinals.insert(ordinals.end(), ABucket.begin(), ABucket.end()); };
  // Whichever is fewer is walked: the chain's ancestor keys or the keys on the path.
  size_t pathKeys = 0;
  for (const std::vector<std::string> &keys : FPathKeys) pathKeys += keys.size();
  if (chain.ByAncestor.size() <= pathKeys) {
    for (const auto &[key, bucket] : chain.ByAncestor)
      if (OnPath(key)) take(bucket);
  } else {
    std::vector<const std::string *> seen;
    for (const std::vector<std::string> &keys : FPathKeys)
      for (const std::string &key : keys) {
        auto it = chain.ByAncestor.find(key);
        if (it == chain.ByAncestor.end()) continue;
        if (std::find(seen.begin(), seen.end(), &it->first) != seen.end()) continue;
        seen.push_back(&it->first);
        take(it->second);
      }
  }
  std::sort(ordinals.begin(), ordinals.end());
  for (int i : ordinals) AOut.push_back(chain.Rules[static_cast<size_t>(i)]);
}

void TKDNHtmlMatchIndex::Push(const TXsbHtmlDOMNode *ANode) {
  const int depth = static_cast<int>(FPath.size());
  std::vector<std::string> keys = NodeKeys(ANode);
  for (const std::string &key : keys) {
    std::vector<int> &depths = FByKey[key];
    // An element with one class twice enters it once.
    if (depths.empty() || depths.back() != depth) depths.push_back(depth);
  }
  FPath.push_back(ANode);
  FPathKeys.push_back(std::move(keys));
  FDepth[ANode] = depth;
}

void TKDNHtmlMatchIndex::Pop() {
  const int depth = static_cast<int>(FPath.size()) - 1;
  for (const std::string &key : FPathKeys.back()) {
    auto it = FByKey.find(key);
    if (it != FByKey.end() && !it->second.empty() && it->second.back() == depth) it->second.pop_back();
  }
  FDepth.erase(FPath.back());
  FPath.pop_back();
  FPathKeys.pop_back();
}

bool TKDNHtmlMatchIndex::OnPath(const std::string &AKey) const {
  auto it = FByKey.find(AKey);
  return it != FByKey.end() && !it->second.empty();
}

void TKDNHtmlMatchIndex::Sync(const TXsbHtmlDOMNode *ANode) {
  TNodes above;  // ancestors not yet on the path, innermost first
  int keep = -1;
  for (const TXsbHtmlDOMNode *p = ANode->Parent(); p; p = p->Parent()) {
    auto it = FDepth.find(p);
    if (it != FDepth.end()) {
      keep = it->second;
      break;
    }
    above.push_back(p);
  }
  while (static_cast<int>(FPath.size()) > keep + 1) Pop();
  for (auto it = above.rbegin(); it != above.rend(); ++it) Push(*it);
}

const TXsbHtmlDOMNode *TKDNHtmlMatchIndex::Ancestor(const TKdCSSCombinator *AStep, const TXsbHtmlDOMNode *AAt) {
  const TXsbHtmlDOMNode *parent = AAt->Parent();
  if (!parent) return nullptr;
  auto at = FDepth.find(parent);
  if (at == FDepth.end()) {  // not among the indexed ancestors: walk
    const TXsbHtmlDOMNode *p = parent;
    while (p && !MatchStep(AStep, p)) p = p->Parent();
    return p;
  }
  auto it = FByKey.find(StepKey(AStep));
  if (it == FByKey.end()) return nullptr;
  const std::vector<int> &depths = it->second;
  auto past = std::upper_bound(depths.begin(), depths.end(), at->second);
  return past == depths.begin() ? nullptr : FPath[static_cast<size_t>(*(past - 1))];
}

const TXsbHtmlDOMNode *TKDNHtmlMatchIndex::EarlierSibling(const TKdCSSCombinator *AStep, const TXsbHtmlDOMNode *AAt) {
  const TXsbHtmlDOMNode *parent = AAt->Parent();
  if (!parent) return nullptr;
  auto [byKey, added] = FChildrenByKey.try_emplace(parent);
  if (added)
    for (int i = 0; i < parent->Count(); ++i) {
      const TXsbHtmlDOMNode *child = parent->GetItems(i);
      if (child->IsText()) continue;
      for (const std::string &key : NodeKeys(child)) {
        TNodes &same = byKey->second[key];
        if (same.empty() || same.back() != child) same.push_back(child);
      }
    }
  auto it = byKey->second.find(StepKey(AStep));
  if (it == byKey->second.end()) return nullptr;
  const TNodes &same = it->second;
  auto past = std::lower_bound(same.begin(), same.end(), AAt->FPos,
                               [](const TXsbHtmlDOMNode *AChild, int32_t APos) { return AChild->FPos < APos; });
  return past == same.begin() ? nullptr : *(past - 1);
}

// The rule's ancestor and sibling steps, walked outwards from the element; every step compares its
// whole simple selector (tag, class, id), whatever its combinator.
bool TKDNHtmlMatchIndex::Match(const TKdCSSSelector *ASel, const TXsbHtmlDOMNode *ANode) {
  Sync(ANode);
  const TXsbHtmlDOMNode *at = ANode;
  for (const TKdCSSCombinator *c = ASel->FCombinator.get(); c; c = c->FParent.get()) {
    switch (c->FType) {
      case acctDescendant:
        at = Ancestor(c, at);
        break;
      case acctChild: {
        const TXsbHtmlDOMNode *p = at->Parent();
        at = p && MatchStep(c, p) ? p : nullptr;
        break;
      }
      case acctAdjSibling: {
        const TXsbHtmlDOMNode *s = at->PrevSiblingNotText();
        at = s && MatchStep(c, s) ? s : nullptr;
        break;
      }
      case acctSibling:
        at = EarlierSibling(c, at);
        break;
    }
    if (!at) return false;
  }
  return true;
}

TKDNHtmlCascade::TKDNHtmlCascade() : FCSS(std::make_unique<TKdCSS>()) {
  InitCSS(true);
}

TKDNHtmlCascade::~TKDNHtmlCascade() = default;

void TKDNHtmlCascade::Changed() {
  FTagRules.fill(0);
  FMatch.reset();
}

void TKDNHtmlCascade::ReadCSS(StringView AText) {
  Changed();
  TKdCSSParser parser(FCSS.get());
  parser.Parse(AText);
}

void TKDNHtmlCascade::ReadCSSFile(const String &AFilename) {
  // A style sheet that is no plain file, or larger than a load may take, is left out.
  TBytes bytes;
  String why;
  if (!HtmlReadFileBeside(AFilename, KDNMemoryBudget(), bytes, why)) return;
  Changed();
  TBytesStream f(std::move(bytes));
  TKdCSSParser parser(FCSS.get());
  parser.LoadFromStream(f);
}

void TKDNHtmlCascade::Dump(TStringList &ALines) const {
  int indent = 0;
  FCSS->DEBUG_Dump(indent, ALines);
}

void TKDNHtmlCascade::CollectRules(const std::vector<const TKdCSSSelector *> &ARules, double ABaseSize,
                                   TKDNHtmlCSSValues &AValues) const {
  AValues = TKDNHtmlCSSValues();
  TProps props{};
  for (const TKdCSSSelector *s : ARules) ApplyRule(s, props);
  Map(props, ABaseSize, AValues);
}

bool TKDNHtmlCascade::HasTagRules(const TXsbHtmlDOMNode *ANode) const {
  if (ANode->FQName.empty()) return false;
  uint8_t &known = FTagRules[ANode->FHtmlTag];
  // Names outside the tag list share one id: each is looked up.
  if (known == 0 || ANode->FHtmlTag == KDNHtmlNoTag) known = FCSS->GetSelector(UTF8ToString(ANode->FQName)) ? 2 : 1;
  return known == 2;
}

void TKDNHtmlCascade::Collect(TXsbHtmlDOMNode *ANode, double ABaseSize, TKDNHtmlCSSValues &AValues) const {
  AValues = TKDNHtmlCSSValues();
  // Rules reach an element only under its tag name, its classes and its id, and its own style.
  bool own = false;
  for (int i = 0; i < ANode->FAttributes.Count() && !own; ++i) {
    const int32_t id = ANode->FAttributes.GetItems(i)->FId;
    own = id == kdaClass || id == kdaId || id == kdaStyle;
  }
  if (!own && !HasTagRules(ANode)) return;
  TProps props{};
  std::vector<const TKdCSSSelector *> combined;
  std::vector<const TKdCSSSelector *> chain;
  auto take = [&](const TKdCSSSelector *AHead) {
    if (!AHead) return;
    if (!FMatch) FMatch = std::make_unique<TKDNHtmlMatchIndex>();
    chain.clear();
    FMatch->Candidates(AHead, ANode, chain);
    for (const TKdCSSSelector *s : chain) {
      if (s->FCombinator || s->FPseudo != acptNone)
        combined.push_back(s);
      else
        ApplyRule(s, props);
    }
  };
  const String tagName = UTF8ToString(ANode->FQName);
  if (!tagName.empty()) take(FCSS->GetSelector(tagName));
  // Rules of the tag with the class (or id) hide those of the class (or id) alone.
  auto keyed = [&](TKDNHAttributeId AId, Char AMark) {
    const TXsbDOMAttribute *a = FindHtmlAttr(ANode, AId);
    if (!a) return;
    std::string_view v = a->FValue;
    while (!v.empty()) {
      size_t blank = v.find(' ');
      std::string_view item = TrimView(v.substr(0, blank));
      if (!item.empty()) {
        String lower = UTF8ToString(LowerCase(item));
        const TKdCSSSelector *s = FCSS->GetSelector(tagName + AMark + lower);
        take(s ? s : FCSS->GetSelector(String(1, AMark) + lower));
      }
      if (blank == std::string_view::npos) break;
      v.remove_prefix(blank + 1);
    }
  };
  keyed(kdaClass, u'.');
  keyed(kdaId, u'#');
  std::vector<const TKdCSSSelector *> pseudo;
  for (const TKdCSSSelector *s : combined) {
    if (s->FCombinator && !FMatch->Match(s, ANode)) continue;
    if (s->FPseudo != acptNone)
      pseudo.push_back(s);
    else
      ApplyRule(s, props);
  }
  const bool link = ANode->FHtmlTag == kdtA && FindHtmlAttr(ANode, kdaHref);
  for (const TKdCSSSelector *s : pseudo) {
    switch (s->FPseudo) {
      case acptHover:
        if (link) AValues.HasHover = ColorOf(s->FProps->Find(kdcpCOLOR), AValues.Hover);
        break;
      case acptVisited:
        AValues.HasVisited = ColorOf(s->FProps->Find(kdcpCOLOR), AValues.Visited);
        break;
      case acptLink:
        if (link) ApplyRule(s, props);
        break;
      case acptFirstLetter:
        AValues.FirstLetter.push_back(s);
        break;
      case acptNthChild: {
        int32_t nth = 0;
        if (XmlTryStrToInt(StringToUTF8(Trim(s->FArgument)), nth) && ANode->FIndex + 1 == nth) ApplyRule(s, props);
        break;
      }
      default:
        break;
    }
  }
  std::unique_ptr<TKdCSSSelector> inl;
  if (const TXsbDOMAttribute *st = FindHtmlAttr(ANode, kdaStyle)) {
    inl = KdCSSParseInline(UTF8ToString(st->FValue));
    if (inl) ApplyRule(inl.get(), props);
  }
  Map(props, ABaseSize, AValues);
}

}  // namespace kdn
