/*
 * Ties small numeric codes to the data that describes them. No enumeration here sets explicit
 * values, so each counts up from zero, and the name tables are laid out in the same order;
 * inserting, removing or reordering a value means changing its table and every fixed array length
 * with it. Short tables are inline constexpr and complete here, while the extern ones only fix
 * their length, which the definition must match. The event types are std::function objects:
 * calling an empty one throws, so callers test it first, and the file and password events hand
 * their answer back through the non-const String reference.
 */
#pragma once
// Enumerations, records, event types and constant tables shared by every subsystem.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "rtl/Sets.h"
#include "rtl/Types.h"

namespace kdn {

enum TKDNFileType : uint8_t { aftUnknown, aftDOCX, aftDOC, aftRTF, aftHTML, aftPDF, aftODT, aftTXT };

// These are classes to test a character against, not one unique label per character, and they
// overlap: a letter fits actAny, actNotWhitespace and actNotPunctuation at once.
enum TKDNCharType : uint8_t {
  actInvalid,
  actAny,
  actWhitespace,
  actNotWhitespace,
  actBreak,
  actPunctuation,
  actNotPunctuation,
  actEndOfPara,
  actGraphic
};

// The seven values, 0 to 6, fix the length of both TKDNHasClipboardFormat and
// TKDNClipboardFormatNames. An eighth format without a matching change there would index past the
// end of both arrays.
enum TKDNClipboardFormat : uint8_t { acfNone, acfRTF, acfHTML, acfText, acfAnsiText, acfBitmap, acfMetafile };
using TKDNClipboardFormats = TSet<TKDNClipboardFormat>;
using TKDNHasClipboardFormat = std::array<bool, 7>;

enum TKDNVertAlign : uint8_t { avaBottom, avaCenter, avaTop, avaDistributed };

enum TKDNFindTextOption : uint8_t { kdtoMatchCase, kdtoWholeWords, kdtoWildcards, kdtoSoundex };

// The unknown value stands last here, unlike in TKDNFileType, so a zero-initialised picture type
// reads as aptBMP. Code that means "not determined yet" has to assign aptUnknown explicitly.
enum TKDNPictureType : uint8_t { aptBMP, aptJPG, aptPNG, aptGIF, aptEMF, aptWMF, aptPIC, aptTIF, aptRAW, aptUnknown };

enum TKDNPaperSize : uint8_t {
  apsCustom,
  apsA4,
  apsA5,
  apsLetter,
  apsLegal,
  apsExcecutive,
  apsB5JIS,
  apsEnvelope10,
  apsEnvelopeDL,
  apsEnvelopeC5,
  apsEnvelopeB5,
  apsAnsiA,
  apsAnsiB
};

enum TKDNAreaHitResult : uint8_t { aahrAbove, aahrInside, aahrBelow };

enum TKDNSysOptDistUnit : uint8_t { asoduPoints, asoduCentimeters, asoduMillimeters, asoduInches, asoduPicas };

// Container kinds and the formats stored in them stand side by side. XLSX, DOCX and ODT files are
// ZIP packages, whereas encrypted XLSX and DOCX files are compound files, as binary Excel
// workbooks are. A container signature therefore only narrows the choice, and the contents must be
// examined to get further.
enum TPruvKnownFiletype : uint8_t {
  xkftUnknown,
  xkftCompound,
  xkftZIP,
  xkftXLSX,
  xkftDOCX,
  xkftODT,
  xkftRTF,
  xkftXLS5,
  xkftXLS97,
  xkftEncryptedXLSX,
  xkftEncryptedDOCX
};

// The border styles of WordprocessingML; fields of this type are stored in 8 bits, 255 meaning "absent".
enum TST_Border : uint8_t {
  // Being 0, this is what a zero-filled field holds, which differs from the "absent" value 255. It
  // is also distinct from stbNone, so a test for "no border drawn" has to consider both.
  stbNil,
  stbNone,
  stbSingle,
  stbThick,
  stbDouble,
  stbDotted,
  stbDashed,
  stbDotDash,
  stbDotDotDash,
  stbTriple,
  stbThinThickSmallGap,
  stbThickThinSmallGap,
  stbThinThickThinSmallGap,
  stbThinThickMediumGap,
  stbThickThinMediumGap,
  stbThinThickThinMediumGap,
  stbThinThickLargeGap,
  stbThickThinLargeGap,
  stbThinThickThinLargeGap,
  stbWave,
  stbDoubleWave,
  stbDashSmallGap,
  stbDashDotStroked,
  stbThreeDEmboss,
  stbThreeDEngrave,
  stbOutset,
  stbInset,
  // Values 0 to 26 above are line styles; from here, 27, up to 190 come the picture styles that
  // WordprocessingML uses for page borders.
  stbApples,
  stbArchedScallops,
  stbBabyPacifier,
  stbBabyRattle,
  stbBalloons3Colors,
  stbBalloonsHotAir,
  stbBasicBlackDashes,
  stbBasicBlackDots,
  stbBasicBlackSquares,
  stbBasicThinLines,
  stbBasicWhiteDashes,
  stbBasicWhiteDots,
  stbBasicWhiteSquares,
  stbBasicWideInline,
  stbBasicWideMidline,
  stbBasicWideOutline,
  stbBats,
  stbBirds,
  stbBirdsFlight,
  stbCabins,
  stbCakeSlice,
  stbCandyCorn,
  stbCelticKnotwork,
  stbCertificateBanner,
  stbChainLink,
  stbChampagneBottle,
  stbCheckedBarBlack,
  stbCheckedBarColor,
  stbCheckered,
  stbChristmasTree,
  stbCirclesLines,
  stbCirclesRectangles,
  stbClassicalWave,
  stbClocks,
  stbCompass,
  stbConfetti,
  stbConfettiGrays,
  stbConfettiOutline,
  stbConfettiStreamers,
  stbConfettiWhite,
  stbCornerTriangles,
  stbCouponCutoutDashes,
  stbCouponCutoutDots,
  stbCrazyMaze,
  stbCreaturesButterfly,
  stbCreaturesFish,
  stbCreaturesInsects,
  stbCreaturesLadyBug,
  stbCrossStitch,
  stbCup,
  stbDecoArch,
  stbDecoArchColor,
  stbDecoBlocks,
  stbDiamondsGray,
  stbDoubleD,
  stbDoubleDiamonds,
  stbEarth1,
  stbEarth2,
  stbEclipsingSquares1,
  stbEclipsingSquares2,
  stbEggsBlack,
  stbFans,
  stbFilm,
  stbFirecrackers,
  stbFlowersBlockPrint,
  stbFlowersDaisies,
  stbFlowersModern1,
  stbFlowersModern2,
  stbFlowersPansy,
  stbFlowersRedRose,
  stbFlowersRoses,
  stbFlowersTeacup,
  stbFlowersTiny,
  stbGems,
  stbGingerbreadMan,
  stbGradient,
  stbHandmade1,
  stbHandmade2,
  stbHeartBalloon,
  stbHeartGray,
  stbHearts,
  stbHeebieJeebies,
  stbHolly,
  stbHouseFunky,
  stbHypnotic,
  stbIceCreamCones,
  stbLightBulb,
  stbLightning1,
  stbLightning2,
  stbMapPins,
  stbMapleLeaf,
  stbMapleMuffins,
  stbMarquee,
  stbMarqueeToothed,
  stbMoons,
  stbMosaic,
  stbMusicNotes,
  stbNorthwest,
  stbOvals,
  stbPackages,
  stbPalmsBlack,
  stbPalmsColor,
  stbPaperClips,
  stbPapyrus,
  stbPartyFavor,
  stbPartyGlass,
  stbPencils,
  stbPeople,
  stbPeopleWaving,
  stbPeopleHats,
  stbPoinsettias,
  stbPostageStamp,
  stbPumpkin1,
  // Note2 comes before Note1. The order is part of the numbering shared with TST_BorderStr, so
  // sorting these two here alone would swap their names.
  stbPushPinNote2,
  stbPushPinNote1,
  stbPyramids,
  stbPyramidsAbove,
  stbQuadrants,
  stbRings,
  stbSafari,
  stbSawtooth,
  stbSawtoothGray,
  stbScaredCat,
  stbSeattle,
  stbShadowedSquares,
  stbSharksTeeth,
  stbShorebirdTracks,
  stbSkyrocket,
  stbSnowflakeFancy,
  stbSnowflakes,
  stbSombrero,
  stbSouthwest,
  stbStars,
  stbStarsTop,
  stbStars3d,
  stbStarsBlack,
  stbStarsShadowed,
  stbSun,
  stbSwirligig,
  stbTornPaper,
  stbTornPaperBlack,
  stbTrees,
  stbTriangleParty,
  stbTriangles,
  stbTribal1,
  stbTribal2,
  stbTribal3,
  stbTribal4,
  stbTribal5,
  stbTribal6,
  stbTwistedLines1,
  stbTwistedLines2,
  stbVine,
  stbWaveline,
  stbWeavingAngles,
  stbWeavingBraid,
  stbWeavingRibbon,
  stbWeavingStrips,
  stbWhiteFlowers,
  stbWoodwork,
  stbXIllusions,
  stbZanyTriangles,
  stbZigZag,
  stbZigZagStitch
};
// One more than the last value, stbZigZagStitch = 190. It stays below 255, which keeps the
// "absent" mark free; that mark lies outside TST_BorderStr, so it must be ruled out before a field
// is used as an index.
inline constexpr int TST_BorderCount = 191;

// Plain data with no ordering enforced between the two corners, so a difference of coordinates can
// be negative. A default rectangle has all four at zero.
struct TKDNRect {
  int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

struct TKDNRectF {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// One 32-bit colour in the platform's byte order $00BBGGRR: byte 0 is red.
struct TRGBRec {
  uint8_t R = 0, G = 0, B = 0, Flag = 0;

  // Each byte is widened to unsigned 32 bits before the shift; as a promoted signed int, a Flag of
  // 128 or more would not fit when shifted by 24. Example: R = 0x12, G = 0x34, B = 0x56, Flag = 0
  // gives 0x00563412. Shifts make the result independent of the machine's byte order.
  constexpr uint32_t Value() const {
    return uint32_t(R) | (uint32_t(G) << 8) | (uint32_t(B) << 16) | (uint32_t(Flag) << 24);
  }
  // The exact inverse of Value, Flag included, so a round trip loses nothing. KDN_NO_COLOR becomes
  // Flag = 255 with R, G and B at 0: code that looks only at the three colours would take it for
  // black.
  constexpr void SetValue(uint32_t v) {
    R = uint8_t(v);
    G = uint8_t(v >> 8);
    B = uint8_t(v >> 16);
    Flag = uint8_t(v >> 24);
  }
  constexpr uint8_t Red() const { return R; }
  constexpr uint8_t Green() const { return G; }
  constexpr uint8_t Blue() const { return B; }
  // The low 16 bits of Value, for a record that carries a number instead of a colour: R = 0x12 and
  // G = 0x34 give 0x3412. B and Flag are ignored.
  constexpr uint16_t Index() const { return uint16_t(R | (G << 8)); }
  static constexpr TRGBRec FromValue(uint32_t v) {
    TRGBRec r;
    r.SetValue(v);
    return r;
  }
};

// Hue, lightness, saturation, each 0..255; a hue of 256 is one full turn.
struct THLSRec {
  // Storing in 8 bits wraps at 256. For the hue that is the wanted full turn: 250 + 10 is stored
  // as 4. Lightness and saturation must be limited to 0..255 before they are stored, or a bright
  // value would wrap to a dark one.
  uint8_t H = 0, L = 0, S = 0;
};

// A point is 1/72 inch, so a width of 8.5 inches is 612. The height uses the same unit.
struct TKDNPaperSizeData {
  TKDNPaperSize Size;
  double Width;  // points
  double Height;
  StringView Name;
};

using TDynDoubleArray = std::vector<double>;
using TDynIntegerArray = std::vector<int32_t>;
using PLongwordArray = uint32_t *;

using TKDNIntegerEvent = std::function<void(Integer AValue)>;
using TKDNIntegerResEvent = std::function<Integer()>;
using TKDNFloatResEvent = std::function<double()>;
using TKDNGetFileEvent = std::function<void(TObject *ASender, const String &AFilename, String &AFullPath)>;
using TKDNPasswordEvent = std::function<void(TObject *Sender, String &Password)>;
using TKDNPositionEvent = std::function<void(TObject *Sender, Integer AX, Integer AY)>;

inline constexpr std::array<StringView, 7> TKDNClipboardFormatNames{
    u"None",   u"Rich Text Format",          u"HTML Format", u"Unformatted Unicode Text", u"Unformatted Text",
    u"Bitmap", u"Picture (Windows Metafile)"};

// Kept in ascending order, so the next larger size is the first entry above the current one: 13
// leads to 14, and 72 has no successor.
inline constexpr std::array<int, 16> KDNStdFontSizes{8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

inline constexpr std::array<StringView, 10> KDNPictureTypeName{u"bmp", u"jpg", u"png", u"gif", u"emf",
                                                               u"wmf", u"pic", u"tif", u"raw", u"_unknown_"};

inline constexpr std::array<StringView, 5> TKDNSysOptDistUnitNames{u"Points", u"Centimeters", u"Millimeters", u"Inches",
                                                                   u"Picas"};

// Character codes 0..127 to the glyph shown for them: the carriage return as a pilcrow, the blank as a
// middle dot, everything else as itself.
extern const std::array<uint8_t, 128> NonPrintableCharMap;
// "00" .. "FF" by byte value.
extern const std::array<std::array<char, 2>, 256> HexStrs255;
// '0'..'9', 'A'..'F', 'a'..'f' to their value; every other code to 0.
extern const std::array<uint8_t, 128> HexCharTable;
// The identifier of each border style without its "stb" prefix.
extern const std::array<StringView, TST_BorderCount> TST_BorderStr;
// Thirteen entries, as many as TKDNPaperSize has values with apsCustom counted.
extern const std::array<TKDNPaperSizeData, 13> KDNDefPaperSizes;

// Signatures at the start of a stream.
inline constexpr std::array<uint8_t, 2> KDN_MAGIC_BMP{0x42, 0x4D};
// The start-of-image marker alone. The marker after it differs between JFIF and Exif files, so it
// is left out of the comparison.
inline constexpr std::array<uint8_t, 2> KDN_MAGIC_JPG{0xFF, 0xD8};
inline constexpr std::array<uint8_t, 8> KDN_MAGIC_PNG{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
inline constexpr std::array<uint8_t, 6> KDN_MAGIC_GIF87a{'G', 'I', 'F', '8', '7', 'a'};
// Differs from the 87a signature only in the fifth character, so recognising a GIF means accepting
// either one.
inline constexpr std::array<uint8_t, 6> KDN_MAGIC_GIF89a{'G', 'I', 'F', '8', '9', 'a'};
inline constexpr std::array<uint8_t, 4> KDN_MAGIC_WMF{0x01, 0x00, 0x00, 0x00};
// The first six of the eight signature bytes of a compound file. Signature lengths here run from 2
// to 8 bytes, so a comparison must first make sure that the stream holds that many.
inline constexpr std::array<uint8_t, 6> KDN_MAGIC_COMPOUND{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1};
inline constexpr std::array<uint8_t, 4> KDN_MAGIC_ZIP{0x50, 0x4B, 0x03, 0x04};
inline constexpr std::array<uint8_t, 5> KDN_MAGIC_RTF{0x7B, 0x5C, 0x72, 0x74, 0x66};

// The value of an adjust entry that was left empty.
inline constexpr int32_t KDN_NO_ADJUST_VALUE = 0x70000000;
// The model's "no colour".
inline constexpr uint32_t KDN_NO_COLOR = 0xFF000000u;

}  // namespace kdn
