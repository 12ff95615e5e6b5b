#pragma once
// The editing engine's command vocabulary: every editing action has a name in TKDNCommand, grouped
// into families between start and end markers that the engine dispatches by class. Also the key
// map that turns a key with its shift state into a command (no control of the library uses it; an
// application maps its keys through KeyToCommand or its own table). The ordinals are interface:
// applications store and compare them, and the key map holds them as 16-bit numbers.
#include <cstdint>
#include <functional>

#include "rtl/Sets.h"
#include "rtl/Types.h"
#include "system/KDNShiftState.h"

namespace kdn {

enum TKDNCommand : uint16_t {
  // None
  kdcNoneStart,
  kdcNone,
  kdcMoveCurrent,
  kdcNoneEnd,
  // External
  kdcExternalStart,
  kdcExternalFind,
  kdcExternalReplace,
  kdcExternalFindNext,
  kdcExternalFindNotFound,
  kdcExternalFindAllDone,
  kdcExternalReplaceAllDone,
  kdcExternalParaChanged,
  kdcExternalSpellCheckWords,
  kdcExternalEditGraphic,
  kdcExternalDocStruct,
  kdcExternalInsertHyperlink,
  kdcExternalInsertImageAtCaret,
  kdcExternalEnd,
  // Control
  kdcControlStart,
  kdcUpdateUI,
  kdcControlEscape,
  kdcControlUndo,
  kdcControlNewDoc,
  kdcControlNewPara,
  kdcControlLineBreak,
  kdcControlPageBreak,
  kdcControlSectionBreak,
  kdcControlTab,
  kdcControlShiftTab,
  kdcControlBullet,
  kdcControlNumbering,
  kdcControlZoom,
  kdcControlLayoutPrint,
  kdcControlLayoutWeb,
  kdcControlUpdateFields,
  kdcControlMacroRecord,
  kdcControlMacroPlay,
  kdcControlSpellSheckAll,
  kdcControlSpellSheckClear,
  kdcControlEditHeader,
  kdcControlEditFooter,
  kdcControl_F10,
  kdcControl_F11,
  kdcControlEnd,
  // Find and replace
  kdcFindReplaceStart,
  kdcFindFromPos,
  kdcFindNext,
  kdcReplaceSelection,
  kdcReplaceFromPos,
  kdcReplaceNext,
  kdcFindReplaceEnd,
  // Move
  kdcMoveStart,
  kdcMoveCharLeft,
  kdcMoveCharRight,
  kdcMoveWordLeft,
  kdcMoveWordRight,
  kdcMoveParaUp,
  kdcMoveParaDown,
  kdcMoveLineUp,
  kdcMoveLineDown,
  kdcMoveEndOfLine,
  kdcMoveBeginningOfLine,
  kdcMoveTopOfWindow,
  kdcMoveEndOfWindow,
  kdcMovePgUp,
  kdcMovePgDown,
  kdcMoveTopOfNextPg,
  kdcMoveTopOfPrevPg,
  kdcMoveEndOfDoc,
  kdcMoveBeginningOfDoc,
  kdcMoveLastLocation,
  kdcMoveEditNext,
  kdcMoveEditPrev,
  kdcMoveCellNext,
  kdcMoveCellPrev,
  kdcMoveCellDown,
  kdcMoveCellUp,
  kdcMoveCellRight,
  kdcMoveCellLeft,
  kdcMouseDown,
  kdcMouseMove,
  kdcMouseUp,
  kdcMovePos,
  kdcMoveBookmark,
  kdcMoveRelative,
  kdcMoveEnd,
  // Two moves after the family's end marker; they belong to no family.
  kdcMoveBeginningOfPara,
  kdcMoveEndOfPara,
  // Format
  kdcFormatStart,
  kdcFormat,
  kdcFormatCHPX,
  kdcFormatFontName,
  kdcFormatColor,
  kdcHighlightColor,
  kdcFormatBold,
  kdcFormatItalic,
  kdcFormatUnderline,
  kdcFormatClearAllChar,
  kdcFormatSubscript,
  kdcFormatSuperscript,
  kdcFormatSubSuperscript,
  kdcFormatStrikeThrough,
  kdcFormatFontSize,
  kdcFormatDecFont,
  kdcFormatIncFont,
  kdcFormatCHPXEnd,
  kdcFormatPAPX,
  kdcFormatParaColor,
  kdcFormatParaLeft,
  kdcFormatParaCenter,
  kdcFormatParaRight,
  kdcFormatParaJustify,
  kdcFormatParaIncIndentLeft,
  kdcFormatParaDecIndentLeft,
  kdcFormatParaIncIndentHanging,
  kdcFormatParaDecIndentHanging,
  kdcFormatParaIndentLeft,
  kdcFormatParaIndentRight,
  kdcFormatParaIndentHanging,
  kdcFormatParaIndentFirstLine,
  kdcFormatParaLineSpacing,
  kdcFormatParaSpaceBefore,
  kdcFormatParaSpaceAfter,
  kdcFormatParaBullet,
  kdcFormatParaNumbering,
  kdcFormatParaMultilevel,
  kdcFormatParaMultilevelLevel,
  kdcFormatParaMultilevelLevelInc,
  kdcFormatParaMultilevelLevelDec,
  kdcFormatParaBulletNumbering,
  kdcFormatRemoveBulletNumbering,
  kdcFormatPAPXEnd,
  kdcFormatEnd,
  // Clipboard
  kdcClipboardStart,
  kdcClipboardCopy,
  kdcClipboardCut,
  kdcClipboardPaste,
  kdcClipboardPastePlain,
  kdcClipboardEnd,
  // Select
  kdcSelectStart,
  kdcSelectClear,
  kdcSelectCharLeft,
  kdcSelectCharRight,
  kdcSelectWordLeft,
  kdcSelectWordRight,
  kdcSelectParaUp,
  kdcSelectParaDown,
  kdcSelectLineUp,
  kdcSelectLineDown,
  kdcSelectEndOfLine,
  kdcSelectBeginningOfLine,
  kdcSelectPgUp,
  kdcSelectPgDown,
  kdcSelectTopOfNextPg,
  kdcSelectTopOfPrevPg,
  kdcSelectEndOfDoc,
  kdcSelectBeginningOfDoc,
  kdcSelectWord,
  kdcSelectLine,
  kdcSelectPara,
  kdcSelectAll,
  kdcSelectToPos,
  kdcSelectToXY,
  kdcSelectBookmark,
  kdcSelectSelection,
  kdcSelectEnd,
  // Delete
  kdcDeleteStart,
  kdcDelCharLeft,
  kdcDelCharRight,
  kdcDelAtCaret,
  kdcDelWordLeft,
  kdcDelWordRight,
  kdcDelSelection,
  kdcDelImageAtCaretPara,
  kdcDelImageAtPosPara,
  kdcDeleteEnd,
  // Insert
  kdcInsertStart,
  kdcInsertAtCaret,
  kdcInsertAtPos,
  kdcInsertCharAtCaret,
  kdcInsertRTFStreamAtCaret,
  kdcInsertFileAtCaret,
  kdcInsertImageAtCaret,
  kdcInsertImageAtPos,
  kdcInsertImageAtCaretPara,
  kdcInsertImageAtPosPara,
  kdcGraphicInsertShapeAtMouse,
  kdcGraphicInsertShapeAtPosPara,
  kdcGraphicInsertTextBox,
  kdcGraphicInsertTextBoxAtMouse,
  kdcInsertHorizLineAtCaret,
  kdcInsertHyperlink,
  kdcInsertTableAtCaret,
  kdcInsertFootnote,
  kdcInsertEndnote,
  kdcInsertEnd,
  // Table
  kdcTableStart,
  kdcTableMergeCells,
  kdcTableInsertColsLeft,
  kdcTableInsertColsRight,
  kdcTableDeleteCol,
  kdcTableDeleteColKeepTblSize,
  kdcTableDeleteRow,
  kdcTableInsertRowsAbove,
  kdcTableInsertRowsBelow,
  kdcTableSplitCells,
  kdcTableSelect,
  kdcTableColWidth,
  kdcTableRowHeight,
  kdcTableEnd,
  // Layout
  kdcLayoutStart,
  kdcLayoutColumns,
  kdcLayoutEnd,
  // Graphic
  kdcGraphicStart,
  kdcGraphicWrap,
  kdcGraphicHorizPosType,
  kdcGraphicVertPosType,
  kdcGraphicWidthType,
  kdcGraphicHeightType,
  kdcGraphicWidth,
  kdcGraphicHeight,
  kdcGraphicLeft,
  kdcGraphicTop,
  kdcGraphiOuterMargLeft,
  kdcGraphiOuterMargTop,
  kdcGraphiOuterMargRight,
  kdcGraphiOuterMargBottom,
  kdcGraphicPercentLeft,
  kdcGraphicPercentTop,
  kdcGraphicPercentWidth,
  kdcGraphicPercentHeight,
  kdcGraphicHorizPos,
  kdcGraphicHorizPosRelative,
  kdcGraphicVertPos,
  kdcGraphicVertPosRelative,
  kdcGraphicWidthRelative,
  kdcGraphicHeightRelative,
  kdcGraphicLockAnchor,
  kdcGraphicRotate,
  kdcGraphicFlipX,
  kdcGraphicFlipY,
  kdcGraphicCropLeft,
  kdcGraphicCropTop,
  kdcGraphicCropRight,
  kdcGraphicCropBottom,
  kdcGraphicMove,
  kdcGraphicPictOrigWidth,
  kdcGraphicPictOrigHeight,
  kdcGraphicPictAlpha,
  kdcGraphicPictBrightness,
  kdcGraphicPictContrast,
  kdcGraphicPictSaturation,
  kdcGraphicPictRed,
  kdcGraphicPictGreen,
  kdcGraphicPictBlue,
  kdcGraphicPictGrayscale,
  kdcGraphicFillColor,
  kdcGraphicFillAlpha,
  kdcGraphicStroked,
  kdcGraphicStrokeColor,
  kdcGraphicStrokeWeight,
  kdcGraphicCompoundLine,
  kdcGraphicLineDashStyle,
  kdcGraphicTextBoxMargLeft,
  kdcGraphicTextBoxMargTop,
  kdcGraphicTextBoxMargRight,
  kdcGraphicTextBoxMargBottom,
  kdcGraphicTextBoxVertAlign,
  kdcGraphicEnd,
  // Revision
  kdcRevisionStart,
  kdcRevisionTrackChanges,
  kdcMoveRevisionNext,
  kdcMoveRevisionPrev,
  kdcMoveRevisionBeginning,
  kdcMoveRevisionEnd,
  kdcSelectRevisionNext,
  kdcSelectRevisionPrev,
  kdcRevisionAccept,
  kdcRevisionReject,
  kdcRevisionAcceptAll,
  kdcRevisionRejectAll,
  kdcRevisionEnd,
  // Setting
  kdcSettingStart,
  kdcSettingPaperWidth,
  kdcSettingPaperHeight,
  kdcSettingPageLandscape,
  kdcSettingPageMargLeft,
  kdcSettingPageMargTop,
  kdcSettingPageMargRight,
  kdcSettingPageMargBottom,
  kdcSettingHeaderMarg,
  kdcSettingFooterMarg,
  kdcSettingTblShowOutline,
  kdcSettingEnd
};

// The number of commands.
inline constexpr int KDN_COMMAND_COUNT = kdcSettingEnd + 1;

enum TKDNCommandClass : uint8_t {
  kdccNone,
  kdccExternal,
  kdccControl,
  kdccFindReplace,
  kdccMove,
  kdccFormat,
  kdccClipboard,
  kdccSelect,
  kdccDelete,
  kdccInsert,
  kdccTable,
  kdccLayout,
  kdccGraphic,
  kdccRevision,
  kdccSetting,
  kdccUnknown
};

// The shift state (TShiftState) is the UI core's.

// The bits of a shift state as the key map holds it (bit n for member n).
Word ShiftStateBits(const TShiftState &AShift);

// Virtual-key codes of the keys the key map names (the platform's numbering).
inline constexpr Word KDN_VK_BACK = 8;
inline constexpr Word KDN_VK_TAB = 9;
inline constexpr Word KDN_VK_RETURN = 13;
inline constexpr Word KDN_VK_ESCAPE = 27;
inline constexpr Word KDN_VK_SPACE = 32;
inline constexpr Word KDN_VK_PRIOR = 33;
inline constexpr Word KDN_VK_NEXT = 34;
inline constexpr Word KDN_VK_END = 35;
inline constexpr Word KDN_VK_HOME = 36;
inline constexpr Word KDN_VK_LEFT = 37;
inline constexpr Word KDN_VK_UP = 38;
inline constexpr Word KDN_VK_RIGHT = 39;
inline constexpr Word KDN_VK_DOWN = 40;
inline constexpr Word KDN_VK_DELETE = 46;
inline constexpr Word KDN_VK_ADD = 107;
inline constexpr Word KDN_VK_SUBTRACT = 109;
inline constexpr Word KDN_VK_F3 = 114;
inline constexpr Word KDN_VK_F5 = 116;
inline constexpr Word KDN_VK_F7 = 118;
inline constexpr Word KDN_VK_F9 = 120;
inline constexpr Word KDN_VK_F10 = 121;
inline constexpr Word KDN_VK_F11 = 122;
inline constexpr Word KDN_VK_OEM_PLUS = 187;
inline constexpr Word KDN_VK_OEM_MINUS = 189;

// One row of the key map: 6 bytes, as stored.
struct TKDNKeyMapRec {
  Word Key;      // virtual-key code
  Word Shift;    // shift-state bits (ShiftStateBits)
  Word Command;  // a TKDNCommand
};
static_assert(sizeof(TKDNKeyMapRec) == 6);

inline constexpr int KDN_NAVKEYS_COUNT = 85;
// The key map, 85 rows; the first matching row decides (rows 60 and 61 repeat rows 54 and 55).
extern const TKDNKeyMapRec NavKeysMap[KDN_NAVKEYS_COUNT];

// A front end offers a command the editor does not carry out itself to the application.
using TKDNExternalCommandEvent = std::function<void(TObject *ASender, TKDNCommand ACommand, bool &AResult)>;

// The command of the first row whose key equals Key and whose shift state equals Shift as a whole
// set; kdcNone when no row matches.
TKDNCommand KeyToCommand(Word Key, const TShiftState &Shift);
// The family of a command strictly between a family's markers; kdccUnknown for everything else
// (the markers, and the two paragraph moves that follow the move family).
TKDNCommandClass CommandClass(TKDNCommand ACmd);
// Commands strictly between kdcFormatCHPX and kdcFormatCHPXEnd.
bool CommandIsCHPX(TKDNCommand ACmd);
// Commands strictly between kdcFormatPAPX and kdcFormatPAPXEnd.
bool CommandIsPAPX(TKDNCommand ACmd);

}  // namespace kdn
