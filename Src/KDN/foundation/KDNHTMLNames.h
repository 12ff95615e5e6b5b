#pragma once
// The HTML vocabulary: element and attribute identifiers with their names, the named colours,
// the character entities and the encoder that writes text with entity references. It lives at
// the foundation level because the CSS parser resolves element selectors and colour keywords with
// it; the format converters reach it through formats/KDNHTMLTypes.h.
#include <cstdint>

#include "foundation/KDNNameIndex.h"
#include "rtl/Sets.h"
#include "rtl/Types.h"

namespace kdn {

// The HTML elements the library knows. kdtTEXT marks the text nodes of the HTML DOM.
enum TKDNHTagId : uint8_t {
  kdtTEXT,
  kdtDOCUMENT,
  kdtA,
  kdtABBR,
  kdtACRONYM,
  kdtADDRESS,
  kdtAPPLET,
  kdtAREA,
  kdtB,
  kdtBASE,
  kdtBASEFONT,
  kdtBDO,
  kdtBIG,
  kdtBLOCKQUOTE,
  kdtBODY,
  kdtBR,
  kdtBUTTON,
  kdtCAPTION,
  kdtCENTER,
  kdtCITE,
  kdtCODE,
  kdtCOL,
  kdtCOLGROUP,
  kdtDD,
  kdtDEL,
  kdtDFN,
  kdtDIR,
  kdtDIV,
  kdtDL,
  kdtDT,
  kdtEM,
  kdtFIELDSET,
  kdtFONT,
  kdtFOOTER,
  kdtFORM,
  kdtFRAME,
  kdtFRAMESET,
  kdtH1,
  kdtH2,
  kdtH3,
  kdtH4,
  kdtH5,
  kdtH6,
  kdtHEAD,
  kdtHEADER,
  kdtHR,
  kdtHTML,
  kdtI,
  kdtIFRAME,
  kdtILAYER,
  kdtIMG,
  kdtINPUT,
  kdtINS,
  kdtISINDEX,
  kdtKBD,
  kdtLABEL,
  kdtLAYER,
  kdtLEGEND,
  kdtLI,
  kdtLINK,
  kdtMAP,
  kdtMARK,
  kdtMENU,
  kdtMETA,
  kdtNOFRAMES,
  kdtNOLAYER,
  kdtNOSCRIPT,
  kdtOBJECT,
  kdtOL,
  kdtOPTGROUP,
  kdtOPTION,
  kdtP,
  kdtPARAM,
  kdtPRE,
  kdtQ,
  kdtS,
  kdtSAMP,
  kdtSCRIPT,
  kdtSELECT,
  kdtSMALL,
  kdtSPAN,
  kdtSTRIKE,
  kdtSTRONG,
  kdtSTYLE,
  kdtSUB,
  kdtSUP,
  kdtTABLE,
  kdtTBODY,
  kdtTD,
  kdtTEXTAREA,
  kdtTFOOT,
  kdtTH,
  kdtTHEAD,
  kdtTITLE,
  kdtTR,
  kdtTT,
  kdtU,
  kdtUL,
  kdtVAR,
  kdtDOCTYPE,
  kdt_DEBUG_,
  kdtUNKNOWN
};
using TKDNHTagSet = TSet<TKDNHTagId>;

enum TKDNHAttributeId : uint8_t {
  kdaAbbr,
  kdaAcceptCharset,
  kdaAccept,
  kdaAccesskey,
  kdaAction,
  kdaAlign,
  kdaAlt,
  kdaArchive,
  kdaAxis,
  kdaBackground,
  kdaBgcolor,
  kdaBorder,
  kdaCellpadding,
  kdaChar,
  kdaCharoff,
  kdaCharset,
  kdaChecked,
  kdaCite,
  kdaClass,
  kdaClassid,
  kdaClear,
  kdaCode,
  kdaCodebase,
  kdaCodetype,
  kdaColor,
  kdaCols,
  kdaColspan,
  kdaCompact,
  kdaContent,
  kdaCoords,
  kdaData,
  kdaDatetime,
  kdaDeclare,
  kdaDefer,
  kdaDir,
  kdaDisabled,
  kdaEnctype,
  kdaFace,
  kdaFor,
  kdaFrame,
  kdaFrameborder,
  kdaHeaders,
  kdaHeight,
  kdaHref,
  kdaHreflang,
  kdaHspace,
  kdaHttpEquiv,
  kdaId,
  kdaIsmap,
  kdaLabel,
  kdaLang,
  kdaLanguage,
  kdaLink,
  kdaLeftmargin,
  kdaLongdesc,
  kdaMarginheight,
  kdaMarginwidth,
  kdaMaxlength,
  kdaMedia,
  kdaMethod,
  kdaMultiple,
  kdaName,
  kdaNoHref,
  kdaNoResize,
  kdaNoShade,
  kdaNoWrap,
  kdaObject,
  kdaOnBlur,
  kdaOnChange,
  kdaOnClick,
  kdaOnDblclick,
  kdaOnFocus,
  kdaOnKeydown,
  kdaOnKeypress,
  kdaOnKeyup,
  kdaOnLoad,
  kdaOnMousedown,
  kdaOnMousemove,
  kdaOnMouseout,
  kdaOnMouseover,
  kdaOnMouseup,
  kdaOnReset,
  kdaOnSelect,
  kdaOnSubmit,
  kdaOnUnload,
  kdaProfile,
  kdaPrompt,
  kdaAdonl,
  kdaRel,
  kdaRev,
  kdaRows,
  kdaRowspan,
  kdaRules,
  kdaScheme,
  kdaScope,
  kdaScrolling,
  kdaSelected,
  kdaShape,
  kdaSize,
  kdaSpan,
  kdaSrc,
  kdaStandby,
  kdaStart,
  kdaStyle,
  kdaSummary,
  kdaTabindex,
  kdaTarget,
  kdaText,
  kdaTitle,
  kdaTopmargin,
  kdaType,
  kdaUsemap,
  kdaValign,
  kdaValue,
  kdaValuetype,
  kdaVersion,
  kdaVlink,
  kdaVspace,
  kdaWidth,
  kdaUnknown
};

constexpr int KDNHTagCount = 102;
constexpr int KDNHAttributeCount = 120;
constexpr int KDNHEntityCount = 252;

// The element names by TKDNHTagId, lower case.
extern const StringView KDNHTagNames[KDNHTagCount];
extern const StringView KDNHAttributeNames[KDNHAttributeCount];
// The entity names of the code points 160 to 255, in code-point order.
extern const StringView KDNHtmlEntities_160_255[96];

// The element names in TKDNHTagId order; IndexOf (case-insensitive) gives the TKDNHTagId, -1 when absent.
const TKDNNameIndex &G_KDNHHTMLTags();
// The HTML colour names (case-insensitive), each with its colour $RRGGBB as the value.
const TKDNNameIndex &G_KDNHHTMLColors();

// The attribute names in TKDNHAttributeId order (case-insensitive look-up).
const TKDNNameIndex &G_KDNHHTMLAttributes();
// The character entity names (case-sensitive look-up), each with its code point as the value.
const TKDNNameIndex &G_KDNHHTMLEnteties();

// The colour of an HTML colour name (any case), ADefault when the name is not one.
uint32_t GetHtmlColor(StringView AName, uint32_t ADefault);

// Appends the UTF-8 text ARaw to AOut with HTML's character references decoded: numeric ones and
// the named ones HTML knows become their characters (nothing, surrogates and numbers past Unicode
// the replacement character); anything else stays as written, as a browser shows it.
void KDNHtmlAppendDecoded(std::string_view ARaw, std::string &AOut);

// AText with every character that has an entity name written as that entity, other characters
// above 255 as decimal references, everything else as it is.
String KDNHtmlEntityEncodeStr(StringView AText);

}  // namespace kdn
