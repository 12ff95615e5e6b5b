// The command vocabulary and the key map: ordinals are interface, rows are kept as listed.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "layout/KDNCommands.h"

namespace kdn {
namespace {

// Pins the command numbers, their grouping into families, and the key table that leads from a key
// and shift state to a command. The expected values are written out as literals, so inserting,
// removing or reordering a command or a key row shows up here. Commands are checked first by
// ordinal, then by class; the key rows are checked as stored data before the lookup is tried. This
// helper builds the shift sets that the key tests use.
TShiftState Shift(std::initializer_list<TShiftStateItem> AItems) {
  TShiftState s;
  for (TShiftStateItem i : AItems) s.Include(i);
  return s;
}

TEST(Commands, CountAndOrdinalsOfMarkersAndMembers) {
  EXPECT_EQ(KDN_COMMAND_COUNT, 294);
  // A sample spread over the whole range is enough to catch a shift: one command added in the
  // middle moves every later ordinal by one.
  const std::pair<TKDNCommand, int> cases[] = {
      {kdcNoneStart, 0},
      {kdcMoveCurrent, 2},
      {kdcExternalFind, 5},
      {kdcExternalInsertImageAtCaret, 16},
      {kdcUpdateUI, 19},
      {kdcControl_F11, 42},
      {kdcFindNext, 46},
      {kdcMoveCharLeft, 52},
      {kdcMoveRelative, 84},
      {kdcMoveEnd, 85},
      {kdcMoveBeginningOfPara, 86},
      {kdcMoveEndOfPara, 87},
      {kdcFormatCHPX, 90},
      {kdcFormatIncFont, 104},
      {kdcFormatCHPXEnd, 105},
      {kdcFormatPAPX, 106},
      {kdcFormatRemoveBulletNumbering, 130},
      {kdcFormatPAPXEnd, 131},
      {kdcClipboardPastePlain, 137},
      {kdcSelectSelection, 164},
      {kdcDelImageAtPosPara, 174},
      {kdcInsertEndnote, 194},
      {kdcTableRowHeight, 208},
      {kdcLayoutColumns, 211},
      {kdcGraphiOuterMargLeft, 223},
      {kdcGraphicTextBoxVertAlign, 267},
      {kdcRevisionRejectAll, 280},
      {kdcSettingTblShowOutline, 292},
      {kdcSettingEnd, 293},
  };
  for (const auto &[cmd, ordinal] : cases) EXPECT_EQ(static_cast<int>(cmd), ordinal);
}

TEST(Commands, CommandClassByFamily) {
  // Raw ordinals are used so that markers can be probed as well. The markers around a family are
  // kdccUnknown, as 85 is for the moves, but the inner CHPX and PAPX markers lie within the format
  // family: 105 and 131 still count as kdccFormat.
  const std::pair<int, TKDNCommandClass> cases[] = {
      {0, kdccUnknown},      {1, kdccNone},         {2, kdccNone},        {3, kdccUnknown},     {4, kdccUnknown},
      {5, kdccExternal},     {16, kdccExternal},    {17, kdccUnknown},    {19, kdccControl},    {42, kdccControl},
      {45, kdccFindReplace}, {49, kdccFindReplace}, {52, kdccMove},       {84, kdccMove},       {85, kdccUnknown},
      {86, kdccUnknown},     {87, kdccUnknown},     {88, kdccUnknown},    {89, kdccFormat},     {105, kdccFormat},
      {131, kdccFormat},     {132, kdccUnknown},    {134, kdccClipboard}, {137, kdccClipboard}, {140, kdccSelect},
      {164, kdccSelect},     {167, kdccDelete},     {174, kdccDelete},    {177, kdccInsert},    {194, kdccInsert},
      {197, kdccTable},      {208, kdccTable},      {211, kdccLayout},    {212, kdccUnknown},   {214, kdccGraphic},
      {267, kdccGraphic},    {270, kdccRevision},   {280, kdccRevision},  {283, kdccSetting},   {292, kdccSetting},
      {293, kdccUnknown},
  };
  for (const auto &[ordinal, cls] : cases)
    EXPECT_EQ(CommandClass(static_cast<TKDNCommand>(ordinal)), cls) << "ordinal " << ordinal;
  // Every value lands in exactly the families the markers bracket.
  int members = 0;
  for (int c = 0; c < KDN_COMMAND_COUNT; ++c)
    if (CommandClass(static_cast<TKDNCommand>(c)) != kdccUnknown) ++members;
  // This comes to 294 - 30 - 2 = 262. A new family needs the 15 raised, and a command placed
  // outside the markers needs the last 2 raised.
  EXPECT_EQ(members, 294 - 2 * 15 - 2);  // two markers for each of 15 families, two loose moves
}

TEST(Commands, CharacterAndParagraphFormatting) {
  // Both markers are excluded from their range, although CommandClass counts them as format
  // commands.
  EXPECT_FALSE(CommandIsCHPX(kdcFormatCHPX));
  EXPECT_TRUE(CommandIsCHPX(kdcFormatFontName));
  EXPECT_TRUE(CommandIsCHPX(kdcFormatIncFont));
  EXPECT_FALSE(CommandIsCHPX(kdcFormatCHPXEnd));
  EXPECT_FALSE(CommandIsCHPX(kdcFormatParaLeft));
  EXPECT_FALSE(CommandIsPAPX(kdcFormatPAPX));
  EXPECT_TRUE(CommandIsPAPX(kdcFormatParaColor));
  EXPECT_TRUE(CommandIsPAPX(kdcFormatRemoveBulletNumbering));
  EXPECT_FALSE(CommandIsPAPX(kdcFormatPAPXEnd));
  int chpx = 0, papx = 0;
  for (int c = 0; c < KDN_COMMAND_COUNT; ++c) {
    // The bool adds 0 or 1, so the sum is the number of commands accepted.
    chpx += CommandIsCHPX(static_cast<TKDNCommand>(c));
    papx += CommandIsPAPX(static_cast<TKDNCommand>(c));
  }
  // Ordinals 91 to 104 lie between the markers 90 and 105, which makes 14; for paragraphs, 107 to
  // 130 makes 24.
  EXPECT_EQ(chpx, 14);
  EXPECT_EQ(papx, 24);
}

TEST(Commands, KeyMapRowsAsListed) {
  // Must be an ASSERT: the rows below are read by index up to 84, which would run past the end of
  // a shorter table.
  ASSERT_EQ(std::size(NavKeysMap), 85u);
  // Six bytes a row leaves no room for padding or a wider command type.
  EXPECT_EQ(sizeof(NavKeysMap), 85u * 6);
  struct Row {
    int Index;
    Word Key;
    TShiftState Shift;
    TKDNCommand Command;
  };
  // Index counts from 0, so the row called 54 in the note below is the one at index 53.
  const Row rows[] = {
      {0, 27, {}, kdcControlEscape},
      {2, 13, Shift({ssCtrl}), kdcControlPageBreak},
      {6, 'B', Shift({ssAlt, ssCtrl}), kdcControlBullet},
      {37, 187, Shift({ssCtrl}), kdcFormatIncFont},
      {53, 37, Shift({ssShift}), kdcSelectCharLeft},
      {59, 37, Shift({ssShift}), kdcSelectCharLeft},  // repeats row 54
      {60, 39, Shift({ssShift}), kdcSelectCharRight},
      {84, 122, {}, kdcControl_F11},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(NavKeysMap[r.Index].Key, r.Key) << r.Index;
    // The table stores the shift state as bits, so the set has to be converted before comparing.
    EXPECT_EQ(NavKeysMap[r.Index].Shift, ShiftStateBits(r.Shift)) << r.Index;
    EXPECT_EQ(NavKeysMap[r.Index].Command, r.Command) << r.Index;
  }
  // Only Shift, Alt and Ctrl occur; the rows are distinct apart from the two repeats.
  std::set<std::pair<Word, Word>> seen;
  int repeats = 0;
  for (const TKDNKeyMapRec &rec : NavKeysMap) {
    // Masking out the three permitted bits must leave nothing; a mouse button bit, for example,
    // would remain and fail.
    EXPECT_EQ(rec.Shift & ~ShiftStateBits(Shift({ssShift, ssAlt, ssCtrl})), 0);
    // insert reports false in second when the pair is already present. The command is not part of
    // the pair, so two rows giving one key different commands would count as a repeat too.
    if (!seen.insert({rec.Key, rec.Shift}).second) ++repeats;
  }
  EXPECT_EQ(repeats, 2);
}

TEST(Commands, KeyToCommand) {
  struct Case {
    Word Key;
    TShiftState Shift;
    TKDNCommand Expected;
  };
  // The shift state has to match exactly, not just contain the right keys: Ctrl+Return finds a
  // page break, but adding Alt finds nothing. A key without a row, such as Ctrl+Q or key 0, gives
  // kdcNone. Shift+Left is listed twice with the same command, so the answer does not depend on
  // which row is found.
  const Case cases[] = {
      {KDN_VK_RETURN, Shift({ssCtrl}), kdcControlPageBreak},
      {KDN_VK_RETURN, Shift({ssCtrl, ssAlt}), kdcNone},
      {KDN_VK_RETURN, {}, kdcControlNewPara},
      {KDN_VK_OEM_PLUS, Shift({ssCtrl}), kdcFormatIncFont},
      {KDN_VK_ADD, Shift({ssCtrl}), kdcFormatIncFont},
      {KDN_VK_LEFT, Shift({ssShift}), kdcSelectCharLeft},
      {KDN_VK_LEFT, Shift({ssShift, ssLeft}), kdcNone},  // a mouse button makes another state
      {KDN_VK_PRIOR, Shift({ssCtrl}), kdcMoveTopOfNextPg},
      {KDN_VK_NEXT, Shift({ssCtrl, ssShift}), kdcSelectTopOfPrevPg},
      {'R', Shift({ssCtrl}), kdcFormatParaRight},
      {'R', Shift({ssCtrl, ssShift}), kdcControlMacroRecord},
      {KDN_VK_F7, {}, kdcExternalSpellCheckWords},
      {KDN_VK_F7, Shift({ssCtrl}), kdcControlSpellSheckAll},
      {'Q', Shift({ssCtrl}), kdcNone},
      {0, {}, kdcNone},
  };
  for (const Case &c : cases) EXPECT_EQ(KeyToCommand(c.Key, c.Shift), c.Expected) << "key " << c.Key;
}

}  // namespace
}  // namespace kdn
