/*
 * Builds the two look-up tables behind CSS parsing: names to property and value numbers, and for
 * each supported property a rule saying which kind it is and what it accepts. InitCSS has to run
 * first; it fills two static slots, and the G_ accessors hand out pointers into them. A caller
 * turns a name into a property with Find, then asks ValType how to treat it, ValCount and
 * MultiValType how a shorthand splits, or WantThis whether a value fits. The name tables and the
 * enums are tied by position, so an entry added to one must be added at the same place in the
 * other.
 */
#include "foundation/KDNCSSTypes.h"

#include <string>

#include "rtl/Exception.h"

namespace kdn {

// The position of a name is its TKdCSSProp number, because Find casts the index straight to the
// enum. One entry too many does not compile, but one too few leaves an empty view at the end
// without a warning. Bracketed names such as [border-ALL-color_1] label the parts that shorthands
// expand to; brackets cannot occur in a plain CSS property name.
const StringView CSSPropertyNames[KdCSSPropCount] = {
    u"Undefined",
    u"background",
    u"background-attachment",
    u"background-color",
    u"background-image",
    u"background-position",
    u"background-repeat",
    u"border",
    u"[border-ALL-color_1]",
    u"[border-ALL-color_2]",
    u"[border-ALL-color_3]",
    u"[border-ALL-color_4]",
    u"[border-ALL-style_1]",
    u"[border-ALL-style_2]",
    u"[border-ALL-style_3]",
    u"[border-ALL-style_4]",
    u"[border-ALL-width_1]",
    u"[border-ALL-width_2]",
    u"[border-ALL-width_3]",
    u"[border-ALL-width_4]",
    u"border-bottom",
    u"border-bottom-color",
    u"border-bottom-style",
    u"border-bottom-width",
    u"border-color",
    u"border-collapse",
    u"border-left",
    u"border-left-color",
    u"border-left-style",
    u"border-left-width",
    u"border-right",
    u"border-right-color",
    u"border-right-style",
    u"border-right-width",
    u"border-spacing",
    u"border-style",
    u"border-top",
    u"border-top-color",
    u"border-top-style",
    u"border-top-width",
    u"border-width",
    u"bottom",
    u"caption-side",
    u"clear",
    u"clip",
    u"color",
    u"column-count",
    u"column-gap",
    u"content",
    u"counter-increment",
    u"counter-reset",
    u"cursor",
    u"direction",
    u"display",
    u"empty-cells",
    u"float",
    u"font",
    u"font-family",
    u"font-size",
    u"font-style",
    u"font-variant",
    u"font-weight",
    u"height",
    u"left",
    u"letter-spacing",
    u"line-height",
    u"list-style",
    u"list-style-image",
    u"list-style-position",
    u"list-style-type",
    u"margin",
    u"margin-bottom",
    u"margin-left",
    u"margin-right",
    u"margin-top",
    u"max-height",
    u"max-width",
    u"min-height",
    u"min-width",
    u"orphans",
    u"outline",
    u"outline-color",
    u"outline-style",
    u"outline-width",
    u"overflow",
    u"padding",
    u"padding-bottom",
    u"padding-left",
    u"padding-right",
    u"padding-top",
    u"page-break-after",
    u"page-break-before",
    u"page-break-inside",
    u"position",
    u"quotes",
    u"right",
    u"table-layout",
    u"text-align",
    u"text-decoration",
    u"text-indent",
    u"text-shadow",
    u"text-transform",
    u"top",
    u"unicode-bidi",
    u"vertical-align",
    u"visibility",
    u"white-space",
    u"widows",
    u"width",
    u"word-spacing",
    u"z-index",
    u"rotation",
    u"_xdata_font",
    u"_xdata_bkgpos_a",
    u"_xdata_bkgpos_b",
    u"mso-position-horizontal",
    u"mso-position-horizontal-relative",
    u"mso-position-vertical",
    u"mso-position-vertical-relative",
    u"mso-left-percent",
    u"mso-top-percent",
    u"mso-width-percent",
    u"mso-height-percent",
    u"mso-width-relative",
    u"mso-height-relative",
    u"mso-wrap-style",
    u"v-text-anchor",
    u"-moz-column-count",
    u"-moz-column-gap",
    u"-webkit-column-count",
    u"-webkit-column-gap",
    u"text-decoration-color",
    u"text-decoration-style",
    u"writing-mode",
    u"none",
};

// "defaultva" is cut to nine letters as the stored name has always been.
const StringView CSSValueNames[KdCSSValueCount] = {
    u"inherit",
    u"100",
    u"200",
    u"300",
    u"400",
    u"500",
    u"600",
    u"700",
    u"800",
    u"900",
    u"absolute",
    u"always",
    u"armenian",
    u"auto",
    u"avoid",
    u"baseline",
    u"blink",
    u"block",
    u"bold",
    u"bolder",
    u"both",
    u"bottom",
    u"capitalize",
    u"caption",
    u"center",
    u"circle",
    u"collapse",
    u"crosshair",
    u"dashed",
    u"decimal",
    u"decimal-leading-zero",
    u"default",
    u"disc",
    u"dotted",
    u"double",
    u"e-resize",
    u"fixed",
    u"georgian",
    u"groove",
    u"help",
    u"hidden",
    u"hide",
    u"icon",
    u"inline",
    u"inline-block",
    u"inline-table",
    u"inset",
    u"inside",
    u"invert",
    u"italic",
    u"justify",
    u"large",
    u"larger",
    u"left",
    u"lighter",
    u"line-through",
    u"list-item",
    u"lowercase",
    u"lower-alpha",
    u"lower-greek",
    u"lower-latin",
    u"lower-roman",
    u"ltr",
    u"medium",
    u"menu",
    u"message-box",
    u"middle",
    u"move",
    u"ne-resize",
    u"none",
    u"no-repeat",
    u"normal",
    u"nowrap",
    u"n-resize",
    u"nw-resize",
    u"oblique",
    u"outset",
    u"outside",
    u"overline",
    u"pointer",
    u"pre",
    u"pre-line",
    u"pre-wrap",
    u"progress",
    u"relative",
    u"repeat",
    u"repeat-x",
    u"repeat-y",
    u"ridge",
    u"right",
    u"rtl",
    u"run-in",
    u"scroll",
    u"separate",
    u"se-resize",
    u"show",
    u"small",
    u"small-caps",
    u"small-caption",
    u"smaller",
    u"solid",
    u"square",
    u"s-resize",
    u"static",
    u"status-bar",
    u"sub",
    u"super",
    u"sw-resize",
    u"table",
    u"table-caption",
    u"table-cell",
    u"table-column",
    u"table-column-group",
    u"table-footer-group",
    u"table-header-group",
    u"table-row",
    u"table-row-group",
    u"text",
    u"text-bottom",
    u"text-top",
    u"thick",
    u"thin",
    u"top",
    u"underline",
    u"upper-alpha",
    u"uppercase",
    u"upper-latin",
    u"upper-roman",
    u"wait",
    u"visible",
    u"w-resize",
    u"x-large",
    u"x-small",
    u"xx-large",
    u"xx-small",
    u"color",
    u"margin",
    u"page",
    u"char",
    u"line",
    u"left-margin-area",
    u"top-margin-area",
    u"right-margin-area",
    u"bottom-margin-area",
    u"inner-margin-area",
    u"outer-margin-area",
    u"top-center",
    u"middle-center",
    u"bottom-center",
    u"top-baseline",
    u"bottom-baseline",
    u"top-center-baseline",
    u"bottom-center-baseline",
    u"initial",
    u"wavy",
    u"horizontal-tb",
    u"vertical-rl",
    u"vertical-lr",
    u"sideways-rl",
    u"sideways-lr",
    u"lr-tb",
    u"rl-tb",
    u"tb-rl",
    u"tb-lr",
    u"bt-lr",
    u"bt-rl",
    u"varstart",
    u"zero",
    u"length",
    u"percent",
    u"integer",
    u"float",
    u"shape",
    u"stringlist",
    u"url",
    u"urllist",
    u"string",
    u"browser",
    u"defaultva",
};

namespace {

// A function-local static is constructed on first use, so it does not depend on the initialization
// order of other globals. It is returned by reference so that InitCSS can fill it, and holds null
// until then.
std::unique_ptr<TKdCSSPropNames> &PropNamesSlot() {
  static std::unique_ptr<TKdCSSPropNames> slot;
  return slot;
}

// The same arrangement for the value names; filled just before the property slot in InitCSS.
std::unique_ptr<TKDNNameIndex> &ValNamesSlot() {
  static std::unique_ptr<TKDNNameIndex> slot;
  return slot;
}

}  // namespace

// Names go in first and in table order, since the index FNames later reports is taken as the
// property number. AVml affects the rules alone: the mso- names are entered either way.
TKdCSSPropNames::TKdCSSPropNames(bool AVml) : FNames(false, KdCSSPropCount) {
  for (StringView name : CSSPropertyNames) FNames.Add(name);
  AddRules(AVml);
}

// Gives each listed property its own rule object with a copy of the same entries. Entries are
// plain int because they come from two enums: property numbers for a kdcptMULTI rule, value
// numbers for the other kinds. Which one applies can be told from PropType alone.
void TKdCSSPropNames::AddRule(std::initializer_list<TKdCSSProp> AProps, TKdCSSPropType AType,
                              std::initializer_list<int> AEntries) {
  for (TKdCSSProp prop : AProps) {
    // A property may have one rule only. A second one throws instead of replacing the first, so a
    // property listed twice in AddRules shows up at start-up. A repeat for border, at position 7
    // in the name table, would report "CSS Prop 7".
    if (FRules[prop]) {
      std::string n = std::to_string(static_cast<int>(prop));
      throw Exception(u"CSS Prop " + String(n.begin(), n.end()) + u" allready has values");
    }
    auto rule = std::make_unique<TKdCSSPropRule>();
    rule->PropType = AType;
    rule->Entries.assign(AEntries.begin(), AEntries.end());
    FRules[prop] = std::move(rule);
  }
}

// Fills FRules by property number. In a kdcptMULTI rule the order of the entries matters, as
// MultiValType returns them by index; in the other rules WantThis only looks for membership.
// Properties with a name but no rule here, such as column-count or text-shadow, are reported as
// kdcptUNUSED.
void TKdCSSPropNames::AddRules(bool AVml) {
  auto Rule = [this](std::initializer_list<TKdCSSProp> AProps, TKdCSSPropType AType,
                     std::initializer_list<int> AEntries) { AddRule(AProps, AType, AEntries); };
  // Gives unrecognized names a kind of their own: Find returns kdcpUNDEFINED for them and ValType
  // then answers kdcptUNKNOWN, which differs from the kdcptUNUSED of a known name without a rule.
  Rule({kdcpUNDEFINED}, kdcptUNKNOWN, {kdcvNONE});
  Rule({kdcpBACKGROUND}, kdcptCOMPLEX, {kdcvINHERIT, kdcvCOLOR});
  Rule({kdcpBACKGROUND_ATTACHMENT}, kdcptSIMPLE, {kdcvINHERIT, kdcvSCROLL, kdcvFIXED});
  // Longhand colours and the numbered border parts share one list, so a colour is judged alike
  // whether it came from border, border-color or border-left-color.
  Rule({kdcpBACKGROUND_COLOR, kdcpBORDER_ALL_COLOR_1, kdcpBORDER_ALL_COLOR_2, kdcpBORDER_ALL_COLOR_3,
        kdcpBORDER_ALL_COLOR_4, kdcpBORDER_BOTTOM_COLOR, kdcpBORDER_LEFT_COLOR, kdcpBORDER_RIGHT_COLOR,
        kdcpBORDER_TOP_COLOR, kdcpCOLOR, kdcpTEXT_DECORATION_COLOR},
       kdcptSIMPLE, {kdcvINHERIT, kdcvCOLOR});
  Rule({kdcpBACKGROUND_IMAGE}, kdcptSIMPLE, {kdcvINHERIT, kdcvURL, kdcvNONE});
  // Splits into a horizontal part and a vertical part, in that order. For "left top" the first
  // part accepts left and the second top; center, lengths and percentages fit both.
  Rule({kdcpBACKGROUND_POSITION}, kdcptMULTI, {kdcp_XDATA_BKGPOS_A, kdcp_XDATA_BKGPOS_B});
  Rule({kdcp_XDATA_BKGPOS_A}, kdcptSIMPLE, {kdcvINHERIT, kdcvLEFT, kdcvRIGHT, kdcvCENTER, kdcvPERCENT, kdcvLENGTH});
  Rule({kdcp_XDATA_BKGPOS_B}, kdcptSIMPLE, {kdcvINHERIT, kdcvTOP, kdcvBOTTOM, kdcvCENTER, kdcvPERCENT, kdcvLENGTH});
  Rule({kdcpBACKGROUND_REPEAT}, kdcptSIMPLE, {kdcvINHERIT, kdcvREPEAT, kdcvREPEAT_X, kdcvREPEAT_Y, kdcvNO_REPEAT});
  // The plain border shorthand uses only the _1 parts, one width, colour and style for all four
  // sides, so ValCount is 3. The order here is width, colour, style, whereas the single-side
  // shorthands below use width, style, colour: index 1 is a colour for border but a style for
  // border-left.
  Rule({kdcpBORDER}, kdcptMULTI, {kdcpBORDER_ALL_WIDTH_1, kdcpBORDER_ALL_COLOR_1, kdcpBORDER_ALL_STYLE_1});
  Rule({kdcpBORDER_ALL_STYLE_1, kdcpBORDER_ALL_STYLE_2, kdcpBORDER_ALL_STYLE_3, kdcpBORDER_ALL_STYLE_4,
        kdcpBORDER_BOTTOM_STYLE, kdcpBORDER_LEFT_STYLE, kdcpBORDER_RIGHT_STYLE, kdcpBORDER_TOP_STYLE},
       kdcptSIMPLE,
       {kdcvINHERIT, kdcvNONE, kdcvHIDDEN, kdcvDOTTED, kdcvDASHED, kdcvSOLID, kdcvDOUBLE, kdcvGROOVE, kdcvRIDGE,
        kdcvINSET, kdcvOUTSET});
  Rule(
      {kdcpBORDER_ALL_WIDTH_1, kdcpBORDER_ALL_WIDTH_2, kdcpBORDER_ALL_WIDTH_3, kdcpBORDER_ALL_WIDTH_4,
       kdcpBORDER_BOTTOM_WIDTH, kdcpBORDER_LEFT_WIDTH, kdcpBORDER_RIGHT_WIDTH, kdcpBORDER_TOP_WIDTH, kdcpOUTLINE_WIDTH},
      kdcptSIMPLE, {kdcvINHERIT, kdcvTHIN, kdcvMEDIUM, kdcvTHICK, kdcvLENGTH});
  Rule({kdcpBORDER_BOTTOM}, kdcptMULTI, {kdcpBORDER_BOTTOM_WIDTH, kdcpBORDER_BOTTOM_STYLE, kdcpBORDER_BOTTOM_COLOR});
  // Four separate parts, one for each value that may be written, unlike border, which needs just
  // the first. border-style and border-width follow the same pattern.
  Rule({kdcpBORDER_COLOR}, kdcptMULTI,
       {kdcpBORDER_ALL_COLOR_1, kdcpBORDER_ALL_COLOR_2, kdcpBORDER_ALL_COLOR_3, kdcpBORDER_ALL_COLOR_4});
  Rule({kdcpBORDER_COLLAPSE}, kdcptSIMPLE, {kdcvINHERIT, kdcvCOLLAPSE, kdcvSEPARATE});
  Rule({kdcpBORDER_LEFT}, kdcptMULTI, {kdcpBORDER_LEFT_WIDTH, kdcpBORDER_LEFT_STYLE, kdcpBORDER_LEFT_COLOR});
  Rule({kdcpBORDER_RIGHT}, kdcptMULTI, {kdcpBORDER_RIGHT_WIDTH, kdcpBORDER_RIGHT_STYLE, kdcpBORDER_RIGHT_COLOR});
  // kdcvLENGTH stands twice, as border-spacing can take two lengths. The repeat does not change
  // WantThis, which stops at the first match and does not count how many values were given;
  // ValCount is still 1 because the rule is not kdcptMULTI.
  Rule({kdcpBORDER_SPACING}, kdcptCOMPLEX, {kdcvINHERIT, kdcvLENGTH, kdcvLENGTH});
  Rule({kdcpBORDER_STYLE}, kdcptMULTI,
       {kdcpBORDER_ALL_STYLE_1, kdcpBORDER_ALL_STYLE_2, kdcpBORDER_ALL_STYLE_3, kdcpBORDER_ALL_STYLE_4});
  Rule({kdcpBORDER_TOP}, kdcptMULTI, {kdcpBORDER_TOP_WIDTH, kdcpBORDER_TOP_STYLE, kdcpBORDER_TOP_COLOR});
  Rule({kdcpBORDER_WIDTH}, kdcptMULTI,
       {kdcpBORDER_ALL_WIDTH_1, kdcpBORDER_ALL_WIDTH_2, kdcpBORDER_ALL_WIDTH_3, kdcpBORDER_ALL_WIDTH_4});
  Rule({kdcpBOTTOM}, kdcptSIMPLE, {kdcvINHERIT, kdcvAUTO, kdcvLENGTH, kdcvLENGTH});
  Rule({kdcpCAPTION_SIDE}, kdcptSIMPLE, {kdcvINHERIT, kdcvTOP, kdcvBOTTOM});
  Rule({kdcpCLEAR}, kdcptSIMPLE, {kdcvINHERIT, kdcvLEFT, kdcvRIGHT, kdcvBOTH, kdcvNONE});
  Rule({kdcpCLIP}, kdcptSIMPLE, {kdcvINHERIT, kdcvSHAPE, kdcvAUTO});
  Rule({kdcpCONTENT}, kdcptSIMPLE, {kdcvINHERIT, kdcvNONE, kdcvNORMAL, kdcvSTRING});
  Rule({kdcpCURSOR}, kdcptSIMPLE,
       {kdcvINHERIT, kdcvURLLIST, kdcvAUTO, kdcvCROSSHAIR, kdcvDEFAULT, kdcvE_RESIZE, kdcvHELP, kdcvMOVE, kdcvN_RESIZE,
        kdcvNE_RESIZE, kdcvNW_RESIZE, kdcvPOINTER, kdcvPROGRESS, kdcvS_RESIZE, kdcvSE_RESIZE, kdcvSW_RESIZE, kdcvTEXT,
        kdcvW_RESIZE, kdcvWAIT});
  Rule({kdcpDIRECTION}, kdcptSIMPLE, {kdcvINHERIT, kdcvLTR, kdcvRTL});
  Rule({kdcpDISPLAY}, kdcptSIMPLE,
       {kdcvINHERIT, kdcvNONE, kdcvBLOCK, kdcvINLINE, kdcvINLINE_BLOCK, kdcvINLINE_TABLE, kdcvLIST_ITEM, kdcvRUN_IN,
        kdcvTABLE, kdcvTABLE_CAPTION, kdcvTABLE_CELL, kdcvTABLE_COLUMN, kdcvTABLE_COLUMN_GROUP, kdcvTABLE_FOOTER_GROUP,
        kdcvTABLE_HEADER_GROUP, kdcvTABLE_ROW, kdcvTABLE_ROW_GROUP});
  Rule({kdcpEMPTY_CELLS}, kdcptSIMPLE, {kdcvINHERIT, kdcvHIDE, kdcvSHOW});
  Rule({kdcpFLOAT}, kdcptSIMPLE, {kdcvINHERIT, kdcvLEFT, kdcvRIGHT, kdcvNONE});
  // The font shorthand mixes size, family and other parts, so its list is no guide to them:
  // WantThis accepts nothing but kdcvNONE here. The parts have rules of their own under the font-
  // properties.
  Rule({kdcpFONT}, kdcptCOMPLEX, {kdcvNONE});
  Rule({kdcpFONT_FAMILY}, kdcptSIMPLE, {kdcvINHERIT, kdcvSTRING, kdcvSTRINGLIST});
  Rule({kdcpFONT_SIZE}, kdcptSIMPLE,
       {kdcvINHERIT, kdcvXX_SMALL, kdcvX_SMALL, kdcvSMALL, kdcvMEDIUM, kdcvLARGE, kdcvX_LARGE, kdcvXX_LARGE,
        kdcvSMALLER, kdcvLARGER, kdcvLENGTH, kdcvPERCENT});
  Rule({kdcpFONT_STYLE}, kdcptSIMPLE, {kdcvINHERIT, kdcvNORMAL, kdcvITALIC, kdcvOBLIQUE});
  Rule({kdcpFONT_VARIANT}, kdcptSIMPLE, {kdcvINHERIT, kdcvNORMAL, kdcvSMALL_CAPS});
  // Numeric weights are keywords with their own value numbers, not integers. 400 fits as kdcv400,
  // while a number without an entry, such as 450, has nothing to match, and neither has a bare 0.
  Rule({kdcpFONT_WEIGHT}, kdcptSIMPLE,
       {kdcvINHERIT, kdcvNORMAL, kdcvBOLD, kdcvBOLDER, kdcvLIGHTER, kdcv100, kdcv200, kdcv300, kdcv400, kdcv500,
        kdcv600, kdcv700, kdcv800, kdcv900});
  Rule({kdcpHEIGHT, kdcpLEFT, kdcpRIGHT, kdcpTOP}, kdcptSIMPLE,
       {kdcvINHERIT, kdcvAUTO, kdcvLENGTH, kdcvLENGTH, kdcvPERCENT, kdcvPERCENT});
  Rule({kdcpLETTER_SPACING, kdcpWORD_SPACING}, kdcptSIMPLE, {kdcvINHERIT, kdcvNORMAL, kdcvLENGTH, kdcvLENGTH});
  // kdcvFLOAT admits the unitless form, as in line-height:1.5, next to lengths and percentages.
  Rule({kdcpLINE_HEIGHT}, kdcptSIMPLE,
       {kdcvINHERIT, kdcvNORMAL, kdcvFLOAT, kdcvLENGTH, kdcvLENGTH, kdcvPERCENT, kdcvPERCENT});
  Rule({kdcpLIST_STYLE}, kdcptMULTI, {kdcpLIST_STYLE_TYPE, kdcpLIST_STYLE_POSITION, kdcpLIST_STYLE_IMAGE});
  Rule({kdcpLIST_STYLE_IMAGE}, kdcptSIMPLE, {kdcvINHERIT, kdcvNONE, kdcvURL});
  Rule({kdcpLIST_STYLE_POSITION}, kdcptSIMPLE, {kdcvINHERIT, kdcvINSIDE, kdcvOUTSIDE});
  Rule({kdcpLIST_STYLE_TYPE}, kdcptSIMPLE,
       {kdcvINHERIT, kdcvNONE, kdcvCIRCLE, kdcvDISC, kdcvSQUARE, kdcvARMENIAN, kdcvDECIMAL, kdcvDECIMAL_LEADING_ZERO,
        kdcvGEORGIAN, kdcvLOWER_ALPHA, kdcvLOWER_GREEK, kdcvLOWER_LATIN, kdcvLOWER_ROMAN, kdcvUPPER_ALPHA,
        kdcvUPPER_LATIN, kdcvUPPER_ROMAN});
  // Top, right, bottom, left is the CSS order for four values, so the index of a value gives its
  // side: in "1px 2px 3px 4px" the value at index 1, 2px, belongs to MultiValType(kdcpMARGIN, 1),
  // the right margin. Padding uses the same order.
  Rule({kdcpMARGIN}, kdcptMULTI, {kdcpMARGIN_TOP, kdcpMARGIN_RIGHT, kdcpMARGIN_BOTTOM, kdcpMARGIN_LEFT});
  Rule({kdcpMARGIN_BOTTOM, kdcpMARGIN_LEFT, kdcpMARGIN_RIGHT, kdcpMARGIN_TOP, kdcpWIDTH}, kdcptSIMPLE,
       {kdcvINHERIT, kdcvAUTO, kdcvLENGTH, kdcvPERCENT});
  Rule({kdcpMAX_HEIGHT, kdcpMAX_WIDTH, kdcpMIN_HEIGHT, kdcpMIN_WIDTH}, kdcptSIMPLE,
       {kdcvINHERIT, kdcvNONE, kdcvLENGTH, kdcvPERCENT});
  Rule({kdcpOUTLINE}, kdcptMULTI, {kdcpOUTLINE_COLOR, kdcpOUTLINE_STYLE, kdcpOUTLINE_WIDTH});
  Rule({kdcpOUTLINE_COLOR}, kdcptSIMPLE, {kdcvINHERIT, kdcvINVERT, kdcvCOLOR});
  // Kept apart from the border styles because an outline does not accept hidden.
  Rule({kdcpOUTLINE_STYLE}, kdcptSIMPLE,
       {kdcvINHERIT, kdcvNONE, kdcvDOTTED, kdcvDASHED, kdcvSOLID, kdcvDOUBLE, kdcvGROOVE, kdcvRIDGE, kdcvINSET,
        kdcvOUTSET});
  Rule({kdcpOVERFLOW}, kdcptSIMPLE, {kdcvINHERIT, kdcvVISIBLE, kdcvHIDDEN, kdcvSCROLL, kdcvAUTO});
  Rule({kdcpPADDING}, kdcptMULTI, {kdcpPADDING_TOP, kdcpPADDING_RIGHT, kdcpPADDING_BOTTOM, kdcpPADDING_LEFT});
  // No auto here, unlike the margins above: padding and text-indent take a length or a percentage.
  Rule({kdcpPADDING_BOTTOM, kdcpPADDING_LEFT, kdcpPADDING_RIGHT, kdcpPADDING_TOP, kdcpTEXT_INDENT}, kdcptSIMPLE,
       {kdcvINHERIT, kdcvLENGTH, kdcvPERCENT});
  Rule({kdcpPAGE_BREAK_AFTER, kdcpPAGE_BREAK_BEFORE}, kdcptSIMPLE,
       {kdcvINHERIT, kdcvAUTO, kdcvALWAYS, kdcvAVOID, kdcvLEFT, kdcvRIGHT});
  Rule({kdcpPAGE_BREAK_INSIDE}, kdcptSIMPLE, {kdcvINHERIT, kdcvAUTO, kdcvAVOID});
  // The one rule that lists initial; for other properties WantThis refuses that keyword.
  Rule({kdcpPOSITION}, kdcptSIMPLE, {kdcvINHERIT, kdcvABSOLUTE, kdcvFIXED, kdcvRELATIVE, kdcvSTATIC, kdcvINITIAL});
  // Up to two pairs of opening and closing marks. The four entries describe the form only, as
  // WantThis would accept any number of strings one by one.
  Rule({kdcpQUOTES}, kdcptCOMPLEX, {kdcvINHERIT, kdcvNONE, kdcvSTRING, kdcvSTRING, kdcvSTRING, kdcvSTRING});
  Rule({kdcpTABLE_LAYOUT}, kdcptSIMPLE, {kdcvINHERIT, kdcvAUTO, kdcvFIXED});
  Rule({kdcpTEXT_ALIGN}, kdcptSIMPLE, {kdcvINHERIT, kdcvLEFT, kdcvRIGHT, kdcvCENTER, kdcvJUSTIFY});
  // Lines, a line style and a colour, in any order (the parser files each under its property).
  Rule({kdcpTEXT_DECORATION}, kdcptCOMPLEX,
       {kdcvINHERIT, kdcvNONE, kdcvUNDERLINE, kdcvOVERLINE, kdcvLINE_THROUGH, kdcvBLINK});
  // Filed separately from the lines of text-decoration, so solid or wavy is refused by
  // kdcpTEXT_DECORATION itself and has to be offered to this property.
  Rule({kdcpTEXT_DECORATION_STYLE}, kdcptSIMPLE,
       {kdcvINHERIT, kdcvSOLID, kdcvDOUBLE, kdcvDOTTED, kdcvDASHED, kdcvWAVY});
  Rule({kdcpTEXT_TRANSFORM}, kdcptSIMPLE, {kdcvINHERIT, kdcvNONE, kdcvCAPITALIZE, kdcvUPPERCASE, kdcvLOWERCASE});
  Rule({kdcpVERTICAL_ALIGN}, kdcptSIMPLE,
       {kdcvINHERIT, kdcvLENGTH, kdcvLENGTH, kdcvPERCENT, kdcvPERCENT, kdcvBASELINE, kdcvSUB, kdcvSUPER, kdcvTOP,
        kdcvTEXT_TOP, kdcvMIDDLE, kdcvBOTTOM, kdcvTEXT_BOTTOM});
  // The current names and the older ones pages still carry (tb-rl for text from the top down).
  Rule({kdcpWRITING_MODE}, kdcptSIMPLE,
       {kdcvINHERIT, kdcvHORIZONTAL_TB, kdcvVERTICAL_RL, kdcvVERTICAL_LR, kdcvSIDEWAYS_RL, kdcvSIDEWAYS_LR, kdcvLR_TB,
        kdcvRL_TB, kdcvTB_RL, kdcvTB_LR, kdcvBT_LR, kdcvBT_RL});
  Rule({kdcpVISIBILITY}, kdcptSIMPLE, {kdcvINHERIT, kdcvVISIBLE, kdcvHIDDEN, kdcvCOLLAPSE});
  Rule({kdcpWHITE_SPACE}, kdcptSIMPLE, {kdcvINHERIT, kdcvNORMAL, kdcvNOWRAP, kdcvPRE, kdcvPRE_LINE, kdcvPRE_WRAP});
  // The number class is kdcvFLOAT even though a z-index is whole; there is no separate integer
  // entry to match.
  Rule({kdcpZ_INDEX}, kdcptSIMPLE, {kdcvINHERIT, kdcvFLOAT});
  // VML writes the rotation of a shape as a plain number of degrees (rotation:315).
  Rule({kdcpROTATION}, kdcptSIMPLE, {kdcvINHERIT, kdcvSTRING, kdcvFLOAT});
  // The keywords that name a complete system font. There is no inherit in this list, so WantThis
  // refuses it for this property.
  Rule({kdcp_XDATA_FONT}, kdcptSIMPLE,
       {kdcvCAPTION, kdcvICON, kdcvMENU, kdcvMESSAGE_BOX, kdcvSMALL_CAPTION, kdcvSTATUS_BAR});
  // Without AVml the properties below keep their names but get no rule: Find still returns them,
  // ValType gives kdcptUNUSED and WantThis false. Rotation is set above and works in both modes.
  // None of the rules below lists inherit.
  if (!AVml) return;
  // inside and outside align to the binding edge of facing pages.
  Rule({kdcpMSO_POSITION_HORIZONTAL}, kdcptSIMPLE,
       {kdcvABSOLUTE, kdcvLEFT, kdcvCENTER, kdcvRIGHT, kdcvINSIDE, kdcvOUTSIDE});
  Rule({kdcpMSO_POSITION_HORIZONTAL_RELATIVE}, kdcptSIMPLE,
       {kdcvMargin, kdcvPage, kdcvTEXT, kdcvChar, kdcvLeftMarginArea, kdcvRightMarginArea, kdcvInnerMarginArea,
        kdcvOuterMarginArea});
  Rule({kdcpMSO_POSITION_VERTICAL}, kdcptSIMPLE,
       {kdcvABSOLUTE, kdcvTOP, kdcvCENTER, kdcvBOTTOM, kdcvINSIDE, kdcvOUTSIDE});
  Rule({kdcpMSO_POSITION_VERTICAL_RELATIVE}, kdcptSIMPLE,
       {kdcvMargin, kdcvPage, kdcvTEXT, kdcvLine, kdcvTopMarginArea, kdcvBottomMarginArea});
  // Plain numbers in thousandths, not CSS percentages: 500 means one half, and a value classed as
  // kdcvPERCENT is refused.
  Rule({kdcpMSO_LEFT_PERCENT, kdcpMSO_TOP_PERCENT, kdcpMSO_WIDTH_PERCENT, kdcpMSO_HEIGHT_PERCENT}, kdcptSIMPLE,
       {kdcvFLOAT});
  // Widths can refer to the left and right margin areas, heights to the top and bottom ones; inner
  // and outer occur in both lists.
  Rule({kdcpMSO_WIDTH_RELATIVE}, kdcptSIMPLE,
       {kdcvMargin, kdcvPage, kdcvLeftMarginArea, kdcvRightMarginArea, kdcvInnerMarginArea, kdcvOuterMarginArea});
  Rule({kdcpMSO_HEIGHT_RELATIVE}, kdcptSIMPLE,
       {kdcvMargin, kdcvPage, kdcvTopMarginArea, kdcvBottomMarginArea, kdcvInnerMarginArea, kdcvOuterMarginArea});
  Rule({kdcpMSO_WRAP_STYLE}, kdcptSIMPLE, {kdcvNONE, kdcvSQUARE});
  Rule({kdcpV_TEXT_ANCHOR}, kdcptSIMPLE,
       {kdcvTOP, kdcvMIDDLE, kdcvBOTTOM, kdcvTopCenter, kdcvMiddleCenter, kdcvBottomCenter, kdcvTopBaseline,
        kdcvBottomBaseline, kdcvTopCenterBaseline, kdcvBottomCenterBaseline});
}

// Gives kdcpUNDEFINED for a name that is not in the table, so the result can go straight to the
// other methods without a check.
TKdCSSProp TKdCSSPropNames::Find(StringView AName) const {
  int i = FNames.IndexOf(AName);
  return i < 0 ? kdcpUNDEFINED : static_cast<TKdCSSProp>(i);
}

// Null means either a number past the table or a property without a rule, and the methods below
// treat both alike. The rule stays owned by this object.
const TKdCSSPropRule *TKdCSSPropNames::Rule(TKdCSSProp AProp) const {
  return AProp < KdCSSPropCount ? FRules[AProp].get() : nullptr;
}

TKdCSSPropType TKdCSSPropNames::ValType(TKdCSSProp AProp) const {
  const TKdCSSPropRule *rule = Rule(AProp);
  return rule ? rule->PropType : kdcptUNUSED;
}

// Only shorthands count their entries: margin gives 4 and border 3, but quotes gives 1 despite its
// six entries, and so does a property without a rule.
int TKdCSSPropNames::ValCount(TKdCSSProp AProp) const {
  const TKdCSSPropRule *rule = Rule(AProp);
  return rule && rule->PropType == kdcptMULTI ? rule->Count() : 1;
}

// Meant for kdcptMULTI properties with AIndex from 0 to ValCount - 1. The kind is not checked: for
// another kind the entry is a value number and the cast yields an unrelated property. An index out
// of range gives kdcpUNDEFINED, as border does for index 3.
TKdCSSProp TKdCSSPropNames::MultiValType(TKdCSSProp AProp, int AIndex) const {
  const TKdCSSPropRule *rule = Rule(AProp);
  if (!rule || AIndex < 0 || AIndex >= rule->Count()) return kdcpUNDEFINED;
  return static_cast<TKdCSSProp>(rule->Entries[static_cast<size_t>(AIndex)]);
}

// Tells whether one value, a keyword or a class such as kdcvLENGTH, is in the property's list. Ask
// it for the parts of a shorthand, not the shorthand itself, whose entries are property numbers
// and would be compared as if they were values.
bool TKdCSSPropNames::WantThis(TKdCSSProp AProp, TKdCSSValue AValue) const {
  const TKdCSSPropRule *rule = Rule(AProp);
  if (!rule) return false;
  for (int32_t entry : rule->Entries) {
    if (entry == AValue) return true;
    // A bare 0 is a number like any other: a property that takes lengths, percentages or plain
    // numbers takes it (z-index:0, rotation:0).
    if (AValue == kdcvZERO && (entry == kdcvLENGTH || entry == kdcvPERCENT || entry == kdcvFLOAT)) return true;
  }
  return false;
}

// Must run before the G_ accessors are of use. The static initializer runs once, even with several
// threads calling, so the first AVml decides for the whole process and later calls with another
// value change nothing. If a duplicate rule throws, the static stays uninitialized and the next
// call builds both tables again.
void InitCSS(bool AVml) {
  static const bool built = [AVml] {
    auto values = std::make_unique<TKDNNameIndex>(true, KdCSSValueCount);
    // The position is passed as the number of the name, so the order of CSSValueNames must follow
    // TKdCSSValue. Class names such as length and percent are entered along with the real
    // keywords.
    for (int i = 0; i < KdCSSValueCount; ++i) values->Add(CSSValueNames[i], i);
    ValNamesSlot() = std::move(values);
    PropNamesSlot() = std::make_unique<TKdCSSPropNames>(AVml);
    return true;
  }();
  (void)built;
}

// Null until InitCSS has run. The table belongs to the slot, so callers must not delete it.
const TKdCSSPropNames *G_CSSPropNames() {
  return PropNamesSlot().get();
}

// Null before InitCSS, and owned by its slot, as above.
const TKDNNameIndex *G_CSSValNames() {
  return ValNamesSlot().get();
}

// Reads the static table directly, so it works without InitCSS. The view points at a string
// literal and stays valid; a number past the table gives an empty view.
StringView CSSGetPropName(TKdCSSProp AProp) {
  return AProp < KdCSSPropCount ? CSSPropertyNames[AProp] : StringView();
}

}  // namespace kdn
