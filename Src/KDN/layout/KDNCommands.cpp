/*
 * Maps a key with its shift state to an editing command, and sorts commands into families by where
 * their ordinals lie between marker values. Both lookups are linear scans over constant tables:
 * KeyToCommand packs the shift state with ShiftStateBits and compares it with the rows of
 * NavKeysMap, while CommandClass compares ordinals with pairs of markers. Nothing here carries a
 * command out or keeps state. Everything rests on the numeric order of TKDNCommand, which is why
 * the ordinals are pinned at compile time.
 */
#include "layout/KDNCommands.h"

namespace kdn {

// The markers' ordinals are interface; a command added or dropped in the middle shifts them.
static_assert(kdcNoneEnd == 3 && kdcExternalStart == 4 && kdcExternalEnd == 17);
static_assert(kdcControlStart == 18 && kdcControlEnd == 43);
static_assert(kdcFindReplaceStart == 44 && kdcFindReplaceEnd == 50);
static_assert(kdcMoveStart == 51 && kdcMoveEnd == 85 && kdcMoveBeginningOfPara == 86 && kdcMoveEndOfPara == 87);
static_assert(kdcFormatStart == 88 && kdcFormatCHPX == 90 && kdcFormatCHPXEnd == 105 && kdcFormatPAPX == 106);
static_assert(kdcFormatPAPXEnd == 131 && kdcFormatEnd == 132);
static_assert(kdcClipboardStart == 133 && kdcClipboardEnd == 138);
static_assert(kdcSelectStart == 139 && kdcSelectEnd == 165);
static_assert(kdcDeleteStart == 166 && kdcDeleteEnd == 175);
static_assert(kdcInsertStart == 176 && kdcInsertEnd == 195);
static_assert(kdcTableStart == 196 && kdcTableEnd == 209);
static_assert(kdcLayoutStart == 210 && kdcLayoutEnd == 212);
static_assert(kdcGraphicStart == 213 && kdcGraphicEnd == 268);
static_assert(kdcRevisionStart == 269 && kdcRevisionEnd == 281);
static_assert(kdcSettingStart == 282 && kdcSettingEnd == 293 && KDN_COMMAND_COUNT == 294);

namespace {

// These bits use the same member numbers as ShiftStateBits, so a row's shift word can be compared
// with a packed state by plain equality.
constexpr Word kNone = 0;
constexpr Word kShift = 1u << ssShift;
constexpr Word kAlt = 1u << ssAlt;
constexpr Word kCtrl = 1u << ssCtrl;

}  // namespace

// Letters and digits are written as characters because their virtual-key codes equal the
// upper-case ASCII codes. The array has a fixed size: an extra row fails to compile, but a dropped
// row without a lower KDN_NAVKEYS_COUNT leaves a zeroed row at the end, and that row would answer
// key 0 with kdcNoneStart.
const TKDNKeyMapRec NavKeysMap[KDN_NAVKEYS_COUNT] = {
    {KDN_VK_ESCAPE, kNone, kdcControlEscape},
    {KDN_VK_RETURN, kNone, kdcControlNewPara},
    {KDN_VK_RETURN, kCtrl, kdcControlPageBreak},
    {KDN_VK_RETURN, kShift, kdcControlLineBreak},
    {KDN_VK_TAB, kNone, kdcControlTab},
    {KDN_VK_TAB, kShift, kdcControlShiftTab},
    {'B', kAlt | kCtrl, kdcControlBullet},
    {'Z', kCtrl, kdcControlUndo},
    {'P', kShift | kCtrl, kdcControlMacroPlay},
    {'R', kShift | kCtrl, kdcControlMacroRecord},
    {KDN_VK_LEFT, kNone, kdcMoveCharLeft},
    {KDN_VK_RIGHT, kNone, kdcMoveCharRight},
    {KDN_VK_LEFT, kCtrl, kdcMoveWordLeft},
    {KDN_VK_RIGHT, kCtrl, kdcMoveWordRight},
    {KDN_VK_UP, kCtrl, kdcMoveParaUp},
    {KDN_VK_DOWN, kCtrl, kdcMoveParaDown},
    {KDN_VK_UP, kNone, kdcMoveLineUp},
    {KDN_VK_DOWN, kNone, kdcMoveLineDown},
    {KDN_VK_END, kNone, kdcMoveEndOfLine},
    {KDN_VK_HOME, kNone, kdcMoveBeginningOfLine},
    {KDN_VK_PRIOR, kAlt | kCtrl, kdcMoveTopOfWindow},
    {KDN_VK_NEXT, kAlt | kCtrl, kdcMoveEndOfWindow},
    {KDN_VK_PRIOR, kNone, kdcMovePgUp},
    {KDN_VK_NEXT, kNone, kdcMovePgDown},
    {KDN_VK_PRIOR, kCtrl, kdcMoveTopOfNextPg},
    {KDN_VK_NEXT, kCtrl, kdcMoveTopOfPrevPg},
    {KDN_VK_END, kCtrl, kdcMoveEndOfDoc},
    {KDN_VK_HOME, kCtrl, kdcMoveBeginningOfDoc},
    {KDN_VK_F5, kCtrl, kdcMoveLastLocation},
    {'F', kCtrl, kdcExternalFind},
    {'H', kCtrl, kdcExternalReplace},
    {KDN_VK_F3, kNone, kdcExternalFindNext},
    {KDN_VK_F7, kNone, kdcExternalSpellCheckWords},
    {'B', kCtrl, kdcFormatBold},
    {'I', kCtrl, kdcFormatItalic},
    {'U', kCtrl, kdcFormatUnderline},
    {KDN_VK_ADD, kCtrl, kdcFormatIncFont},
    {KDN_VK_OEM_PLUS, kCtrl, kdcFormatIncFont},
    {KDN_VK_SUBTRACT, kCtrl, kdcFormatDecFont},
    {KDN_VK_OEM_MINUS, kCtrl, kdcFormatDecFont},
    {'0', kCtrl, kdcFormatCHPX},
    {KDN_VK_SPACE, kCtrl, kdcFormatClearAllChar},
    {'L', kCtrl, kdcFormatParaLeft},
    {'E', kCtrl, kdcFormatParaCenter},
    {'R', kCtrl, kdcFormatParaRight},
    {'J', kCtrl, kdcFormatParaJustify},
    {'M', kCtrl, kdcFormatParaIncIndentLeft},
    {'M', kShift | kCtrl, kdcFormatParaDecIndentLeft},
    {'T', kCtrl, kdcFormatParaIncIndentHanging},
    {'T', kShift | kCtrl, kdcFormatParaDecIndentHanging},
    {'C', kCtrl, kdcClipboardCopy},
    {'X', kCtrl, kdcClipboardCut},
    {'V', kCtrl, kdcClipboardPaste},
    {KDN_VK_LEFT, kShift, kdcSelectCharLeft},
    {KDN_VK_RIGHT, kShift, kdcSelectCharRight},
    {'7', kCtrl, kdcSelectWord},
    {'8', kCtrl, kdcSelectLine},
    {'9', kCtrl, kdcSelectPara},
    {'A', kCtrl, kdcSelectAll},
    {KDN_VK_LEFT, kShift, kdcSelectCharLeft},
    {KDN_VK_RIGHT, kShift, kdcSelectCharRight},
    {KDN_VK_LEFT, kShift | kCtrl, kdcSelectWordLeft},
    {KDN_VK_RIGHT, kShift | kCtrl, kdcSelectWordRight},
    {KDN_VK_UP, kShift | kCtrl, kdcSelectParaUp},
    {KDN_VK_DOWN, kShift | kCtrl, kdcSelectParaDown},
    {KDN_VK_UP, kShift, kdcSelectLineUp},
    {KDN_VK_DOWN, kShift, kdcSelectLineDown},
    {KDN_VK_END, kShift, kdcSelectEndOfLine},
    {KDN_VK_HOME, kShift, kdcSelectBeginningOfLine},
    {KDN_VK_PRIOR, kShift, kdcSelectPgUp},
    {KDN_VK_NEXT, kShift, kdcSelectPgDown},
    {KDN_VK_PRIOR, kShift | kCtrl, kdcSelectTopOfNextPg},
    {KDN_VK_NEXT, kShift | kCtrl, kdcSelectTopOfPrevPg},
    {KDN_VK_END, kShift | kCtrl, kdcSelectEndOfDoc},
    {KDN_VK_HOME, kShift | kCtrl, kdcSelectBeginningOfDoc},
    {'F', kAlt | kCtrl, kdcInsertFootnote},
    {'D', kAlt | kCtrl, kdcInsertEndnote},
    {KDN_VK_BACK, kNone, kdcDelCharLeft},
    {KDN_VK_DELETE, kNone, kdcDelAtCaret},
    {KDN_VK_BACK, kCtrl, kdcDelWordLeft},
    {KDN_VK_DELETE, kCtrl, kdcDelWordRight},
    {KDN_VK_F7, kCtrl, kdcControlSpellSheckAll},
    {KDN_VK_F9, kNone, kdcControlUpdateFields},
    {KDN_VK_F10, kNone, kdcControl_F10},
    {KDN_VK_F11, kNone, kdcControl_F11},
};

// Tests members 0 to 15, as many as a Word has bits. Shift and Ctrl together give (1 << ssShift) |
// (1 << ssCtrl), the value of kShift | kCtrl in the table.
Word ShiftStateBits(const TShiftState &AShift) {
  Word bits = 0;
  for (unsigned i = 0; i < 16; ++i)
    if (AShift.Contains(static_cast<TShiftStateItem>(i))) bits = static_cast<Word>(bits | (1u << i));
  return bits;
}

// The shift state must match exactly, so one more member in the set defeats a row: Ctrl+Z finds
// kdcControlUndo, while Shift+Ctrl+Z has no row and gives kdcNone.
TKDNCommand KeyToCommand(Word Key, const TShiftState &Shift) {
  const Word bits = ShiftStateBits(Shift);
  for (const TKDNKeyMapRec &rec : NavKeysMap)
    if (rec.Key == Key && rec.Shift == bits) return static_cast<TKDNCommand>(rec.Command);
  return kdcNone;
}

// Position decides the family, not the name: kdcMoveRevisionNext lies between the revision markers
// and is kdccRevision. kdcMoveBeginningOfPara, 86, is above kdcMoveEnd at 85 and below
// kdcFormatStart at 88, so no range holds it.
TKDNCommandClass CommandClass(TKDNCommand ACmd) {
  struct Family {
    TKDNCommand Start, End;
    TKDNCommandClass Class;
  };
  // Both ends are exclusive. The inner markers kdcFormatCHPX, kdcFormatCHPXEnd, kdcFormatPAPX and
  // kdcFormatPAPXEnd lie inside the format range, so they come out as kdccFormat and not as
  // kdccUnknown.
  static constexpr Family families[] = {
      {kdcNoneStart, kdcNoneEnd, kdccNone},
      {kdcExternalStart, kdcExternalEnd, kdccExternal},
      {kdcControlStart, kdcControlEnd, kdccControl},
      {kdcFindReplaceStart, kdcFindReplaceEnd, kdccFindReplace},
      {kdcMoveStart, kdcMoveEnd, kdccMove},
      {kdcFormatStart, kdcFormatEnd, kdccFormat},
      {kdcClipboardStart, kdcClipboardEnd, kdccClipboard},
      {kdcSelectStart, kdcSelectEnd, kdccSelect},
      {kdcDeleteStart, kdcDeleteEnd, kdccDelete},
      {kdcInsertStart, kdcInsertEnd, kdccInsert},
      {kdcTableStart, kdcTableEnd, kdccTable},
      {kdcLayoutStart, kdcLayoutEnd, kdccLayout},
      {kdcGraphicStart, kdcGraphicEnd, kdccGraphic},
      {kdcRevisionStart, kdcRevisionEnd, kdccRevision},
      {kdcSettingStart, kdcSettingEnd, kdccSetting},
  };
  for (const Family &f : families)
    if (ACmd > f.Start && ACmd < f.End) return f.Class;
  return kdccUnknown;
}

// True for ordinals 91 to 104. kdcFormatCHPX itself, 90, is excluded although a key row maps to
// it.
bool CommandIsCHPX(TKDNCommand ACmd) {
  return ACmd > kdcFormatCHPX && ACmd < kdcFormatCHPXEnd;
}

// True for ordinals 107 to 130, a range that does not overlap the character one.
bool CommandIsPAPX(TKDNCommand ACmd) {
  return ACmd > kdcFormatPAPX && ACmd < kdcFormatPAPXEnd;
}

}  // namespace kdn
