#pragma once
// The fixed vocabulary of the library's CSS support: the properties, the keywords and value
// classes, the length units, and for every property the rule that says which values it takes.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/KDNNameIndex.h"
#include "rtl/Types.h"

namespace kdn {

enum TKdCSSProp : uint8_t {
  kdcpUNDEFINED,
  kdcpBACKGROUND,
  kdcpBACKGROUND_ATTACHMENT,
  kdcpBACKGROUND_COLOR,
  kdcpBACKGROUND_IMAGE,
  kdcpBACKGROUND_POSITION,
  kdcpBACKGROUND_REPEAT,
  kdcpBORDER,
  kdcpBORDER_ALL_COLOR_1,
  kdcpBORDER_ALL_COLOR_2,
  kdcpBORDER_ALL_COLOR_3,
  kdcpBORDER_ALL_COLOR_4,
  kdcpBORDER_ALL_STYLE_1,
  kdcpBORDER_ALL_STYLE_2,
  kdcpBORDER_ALL_STYLE_3,
  kdcpBORDER_ALL_STYLE_4,
  kdcpBORDER_ALL_WIDTH_1,
  kdcpBORDER_ALL_WIDTH_2,
  kdcpBORDER_ALL_WIDTH_3,
  kdcpBORDER_ALL_WIDTH_4,
  kdcpBORDER_BOTTOM,
  kdcpBORDER_BOTTOM_COLOR,
  kdcpBORDER_BOTTOM_STYLE,
  kdcpBORDER_BOTTOM_WIDTH,
  kdcpBORDER_COLOR,
  kdcpBORDER_COLLAPSE,
  kdcpBORDER_LEFT,
  kdcpBORDER_LEFT_COLOR,
  kdcpBORDER_LEFT_STYLE,
  kdcpBORDER_LEFT_WIDTH,
  kdcpBORDER_RIGHT,
  kdcpBORDER_RIGHT_COLOR,
  kdcpBORDER_RIGHT_STYLE,
  kdcpBORDER_RIGHT_WIDTH,
  kdcpBORDER_SPACING,
  kdcpBORDER_STYLE,
  kdcpBORDER_TOP,
  kdcpBORDER_TOP_COLOR,
  kdcpBORDER_TOP_STYLE,
  kdcpBORDER_TOP_WIDTH,
  kdcpBORDER_WIDTH,
  kdcpBOTTOM,
  kdcpCAPTION_SIDE,
  kdcpCLEAR,
  kdcpCLIP,
  kdcpCOLOR,
  kdcpCOLUMN_COUNT,
  kdcpCOLUMN_GAP,
  kdcpCONTENT,
  kdcpCOUNTER_INCREMENT,
  kdcpCOUNTER_RESET,
  kdcpCURSOR,
  kdcpDIRECTION,
  kdcpDISPLAY,
  kdcpEMPTY_CELLS,
  kdcpFLOAT,
  kdcpFONT,
  kdcpFONT_FAMILY,
  kdcpFONT_SIZE,
  kdcpFONT_STYLE,
  kdcpFONT_VARIANT,
  kdcpFONT_WEIGHT,
  kdcpHEIGHT,
  kdcpLEFT,
  kdcpLETTER_SPACING,
  kdcpLINE_HEIGHT,
  kdcpLIST_STYLE,
  kdcpLIST_STYLE_IMAGE,
  kdcpLIST_STYLE_POSITION,
  kdcpLIST_STYLE_TYPE,
  kdcpMARGIN,
  kdcpMARGIN_BOTTOM,
  kdcpMARGIN_LEFT,
  kdcpMARGIN_RIGHT,
  kdcpMARGIN_TOP,
  kdcpMAX_HEIGHT,
  kdcpMAX_WIDTH,
  kdcpMIN_HEIGHT,
  kdcpMIN_WIDTH,
  kdcpORPHANS,
  kdcpOUTLINE,
  kdcpOUTLINE_COLOR,
  kdcpOUTLINE_STYLE,
  kdcpOUTLINE_WIDTH,
  kdcpOVERFLOW,
  kdcpPADDING,
  kdcpPADDING_BOTTOM,
  kdcpPADDING_LEFT,
  kdcpPADDING_RIGHT,
  kdcpPADDING_TOP,
  kdcpPAGE_BREAK_AFTER,
  kdcpPAGE_BREAK_BEFORE,
  kdcpPAGE_BREAK_INSIDE,
  kdcpPOSITION,
  kdcpQUOTES,
  kdcpRIGHT,
  kdcpTABLE_LAYOUT,
  kdcpTEXT_ALIGN,
  kdcpTEXT_DECORATION,
  kdcpTEXT_INDENT,
  kdcpTEXT_SHADOW,
  kdcpTEXT_TRANSFORM,
  kdcpTOP,
  kdcpUNICODE_BIDI,
  kdcpVERTICAL_ALIGN,
  kdcpVISIBILITY,
  kdcpWHITE_SPACE,
  kdcpWIDOWS,
  kdcpWIDTH,
  kdcpWORD_SPACING,
  kdcpZ_INDEX,
  kdcpROTATION,
  kdcp_XDATA_FONT,
  kdcp_XDATA_BKGPOS_A,
  kdcp_XDATA_BKGPOS_B,
  kdcpMSO_POSITION_HORIZONTAL,
  kdcpMSO_POSITION_HORIZONTAL_RELATIVE,
  kdcpMSO_POSITION_VERTICAL,
  kdcpMSO_POSITION_VERTICAL_RELATIVE,
  kdcpMSO_LEFT_PERCENT,
  kdcpMSO_TOP_PERCENT,
  kdcpMSO_WIDTH_PERCENT,
  kdcpMSO_HEIGHT_PERCENT,
  kdcpMSO_WIDTH_RELATIVE,
  kdcpMSO_HEIGHT_RELATIVE,
  kdcpMSO_WRAP_STYLE,
  kdcpV_TEXT_ANCHOR,
  kdcpWEBKIT_COLUMN_COUNT,
  kdcpWEBKIT_COLUMN_GAP,
  kdcpMOZ_COLUMN_COUNT,
  kdcpMOZ_COLUMN_GAP,
  kdcpTEXT_DECORATION_COLOR,
  kdcpTEXT_DECORATION_STYLE,
  kdcpWRITING_MODE,
  kdcpNONE
};
constexpr int KdCSSPropCount = 135;

// The values before kdcvVARSTART are keywords; from kdcvVARSTART on the values are classes of values, never keywords.
// kdcvCOLOR is both the keyword "color" and the class of colour values.
enum TKdCSSValue : uint8_t {
  kdcvINHERIT,
  kdcv100,
  kdcv200,
  kdcv300,
  kdcv400,
  kdcv500,
  kdcv600,
  kdcv700,
  kdcv800,
  kdcv900,
  kdcvABSOLUTE,
  kdcvALWAYS,
  kdcvARMENIAN,
  kdcvAUTO,
  kdcvAVOID,
  kdcvBASELINE,
  kdcvBLINK,
  kdcvBLOCK,
  kdcvBOLD,
  kdcvBOLDER,
  kdcvBOTH,
  kdcvBOTTOM,
  kdcvCAPITALIZE,
  kdcvCAPTION,
  kdcvCENTER,
  kdcvCIRCLE,
  kdcvCOLLAPSE,
  kdcvCROSSHAIR,
  kdcvDASHED,
  kdcvDECIMAL,
  kdcvDECIMAL_LEADING_ZERO,
  kdcvDEFAULT,
  kdcvDISC,
  kdcvDOTTED,
  kdcvDOUBLE,
  kdcvE_RESIZE,
  kdcvFIXED,
  kdcvGEORGIAN,
  kdcvGROOVE,
  kdcvHELP,
  kdcvHIDDEN,
  kdcvHIDE,
  kdcvICON,
  kdcvINLINE,
  kdcvINLINE_BLOCK,
  kdcvINLINE_TABLE,
  kdcvINSET,
  kdcvINSIDE,
  kdcvINVERT,
  kdcvITALIC,
  kdcvJUSTIFY,
  kdcvLARGE,
  kdcvLARGER,
  kdcvLEFT,
  kdcvLIGHTER,
  kdcvLINE_THROUGH,
  kdcvLIST_ITEM,
  kdcvLOWERCASE,
  kdcvLOWER_ALPHA,
  kdcvLOWER_GREEK,
  kdcvLOWER_LATIN,
  kdcvLOWER_ROMAN,
  kdcvLTR,
  kdcvMEDIUM,
  kdcvMENU,
  kdcvMESSAGE_BOX,
  kdcvMIDDLE,
  kdcvMOVE,
  kdcvNE_RESIZE,
  kdcvNONE,
  kdcvNO_REPEAT,
  kdcvNORMAL,
  kdcvNOWRAP,
  kdcvN_RESIZE,
  kdcvNW_RESIZE,
  kdcvOBLIQUE,
  kdcvOUTSET,
  kdcvOUTSIDE,
  kdcvOVERLINE,
  kdcvPOINTER,
  kdcvPRE,
  kdcvPRE_LINE,
  kdcvPRE_WRAP,
  kdcvPROGRESS,
  kdcvRELATIVE,
  kdcvREPEAT,
  kdcvREPEAT_X,
  kdcvREPEAT_Y,
  kdcvRIDGE,
  kdcvRIGHT,
  kdcvRTL,
  kdcvRUN_IN,
  kdcvSCROLL,
  kdcvSEPARATE,
  kdcvSE_RESIZE,
  kdcvSHOW,
  kdcvSMALL,
  kdcvSMALL_CAPS,
  kdcvSMALL_CAPTION,
  kdcvSMALLER,
  kdcvSOLID,
  kdcvSQUARE,
  kdcvS_RESIZE,
  kdcvSTATIC,
  kdcvSTATUS_BAR,
  kdcvSUB,
  kdcvSUPER,
  kdcvSW_RESIZE,
  kdcvTABLE,
  kdcvTABLE_CAPTION,
  kdcvTABLE_CELL,
  kdcvTABLE_COLUMN,
  kdcvTABLE_COLUMN_GROUP,
  kdcvTABLE_FOOTER_GROUP,
  kdcvTABLE_HEADER_GROUP,
  kdcvTABLE_ROW,
  kdcvTABLE_ROW_GROUP,
  kdcvTEXT,
  kdcvTEXT_BOTTOM,
  kdcvTEXT_TOP,
  kdcvTHICK,
  kdcvTHIN,
  kdcvTOP,
  kdcvUNDERLINE,
  kdcvUPPER_ALPHA,
  kdcvUPPERCASE,
  kdcvUPPER_LATIN,
  kdcvUPPER_ROMAN,
  kdcvWAIT,
  kdcvVISIBLE,
  kdcvW_RESIZE,
  kdcvX_LARGE,
  kdcvX_SMALL,
  kdcvXX_LARGE,
  kdcvXX_SMALL,
  kdcvCOLOR,
  kdcvMargin,
  kdcvPage,
  kdcvChar,
  kdcvLine,
  kdcvLeftMarginArea,
  kdcvTopMarginArea,
  kdcvRightMarginArea,
  kdcvBottomMarginArea,
  kdcvInnerMarginArea,
  kdcvOuterMarginArea,
  kdcvTopCenter,
  kdcvMiddleCenter,
  kdcvBottomCenter,
  kdcvTopBaseline,
  kdcvBottomBaseline,
  kdcvTopCenterBaseline,
  kdcvBottomCenterBaseline,
  kdcvINITIAL,
  kdcvWAVY,
  kdcvHORIZONTAL_TB,
  kdcvVERTICAL_RL,
  kdcvVERTICAL_LR,
  kdcvSIDEWAYS_RL,
  kdcvSIDEWAYS_LR,
  kdcvLR_TB,
  kdcvRL_TB,
  kdcvTB_RL,
  kdcvTB_LR,
  kdcvBT_LR,
  kdcvBT_RL,
  kdcvVARSTART,
  kdcvZERO,
  kdcvLENGTH,
  kdcvPERCENT,
  kdcvINTEGER,
  kdcvFLOAT,
  kdcvSHAPE,
  kdcvSTRINGLIST,
  kdcvURL,
  kdcvURLLIST,
  kdcvSTRING,
  kdcvBROWSER,
  kdcvDEFAULTVAL
};
constexpr int KdCSSValueCount = 179;

// The units of a CSS value have a namespace of their own: the unit "none" shares its name with the
// character underline "none" of the document model, and a program may include both.
namespace css {
enum TKdCSSUnit : uint8_t {
  kdcuNone,
  kdcuPercent,
  kdcuIN,
  kdcuCM,
  kdcuMM,
  kdcuEM,
  kdcuEX,
  kdcuPT,
  kdcuPica,
  kdcuPX,
  kdcuColorName,
  kdcuRGB,
  kdcuRGBPercent,
  kdcuHex
};
}  // namespace css
using css::TKdCSSUnit;

// kdcptSIMPLE one value of the allowed list; kdcptMULTI a shorthand whose words go to the
// sub-properties of its rule; kdcptCOMPLEX parsed by dedicated code; kdcptUNUSED known by name only.
enum TKdCSSPropType : uint8_t { kdcptUNKNOWN, kdcptSIMPLE, kdcptMULTI, kdcptCOMPLEX, kdcptUNUSED };

extern const StringView CSSPropertyNames[KdCSSPropCount];
extern const StringView CSSValueNames[KdCSSValueCount];

// What a property accepts. For kdcptMULTI the entries are sub-properties (TKdCSSProp) in the order
// the words of the shorthand are offered to them; otherwise keywords or value classes (TKdCSSValue).
struct TKdCSSPropRule {
  int32_t Count() const { return static_cast<int32_t>(Entries.size()); }
  TKdCSSPropType PropType = kdcptUNKNOWN;
  std::vector<int32_t> Entries;
};

// The property names (case-insensitive) with the rule of each property.
class TKdCSSPropNames {
 public:
  // AVml adds the rules of the VML positioning properties (the mso- names and v-text-anchor).
  explicit TKdCSSPropNames(bool AVml);

  // The property of a name (any case), kdcpUNDEFINED when it is none.
  TKdCSSProp Find(StringView AName) const;
  // kdcptUNUSED for a property without a rule.
  TKdCSSPropType ValType(TKdCSSProp AProp) const;
  // The number of sub-properties of a shorthand, 1 for every other property.
  int ValCount(TKdCSSProp AProp) const;
  // Entry AIndex of the rule (for a shorthand its sub-property); kdcpUNDEFINED when there is none.
  TKdCSSProp MultiValType(TKdCSSProp AProp, int AIndex) const;
  // Whether the rule lists AValue; a zero is also taken by a rule that takes numbers.
  bool WantThis(TKdCSSProp AProp, TKdCSSValue AValue) const;
  // The rule, nullptr when the property has none.
  const TKdCSSPropRule *Rule(TKdCSSProp AProp) const;
  int Count() const { return FNames.Count(); }
  const String &Strings(int AIndex) const { return FNames.Strings(AIndex); }

 private:
  void AddRule(std::initializer_list<TKdCSSProp> AProps, TKdCSSPropType AType, std::initializer_list<int> AEntries);
  void AddRules(bool AVml);

  TKDNNameIndex FNames;
  std::array<std::unique_ptr<TKdCSSPropRule>, KdCSSPropCount> FRules;
};

// Builds the vocabulary the first time; the argument of that first call decides for the process
// (every caller in the library passes true).
void InitCSS(bool AVml);
// nullptr until InitCSS has run.
const TKdCSSPropNames *G_CSSPropNames();
// The value names (stored lower case, looked up as given) with their TKdCSSValue; nullptr until InitCSS.
const TKDNNameIndex *G_CSSValNames();

// The name of a property, empty for a number that is none.
StringView CSSGetPropName(TKdCSSProp AProp);

}  // namespace kdn
