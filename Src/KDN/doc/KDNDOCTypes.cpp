/*
 * Lookup tables and the font table of Word binary documents. The constant tables name the file
 * header's fields and the property codes, and give the colours of a palette by index. The font
 * list reads a count and then one length-prefixed entry per font: the list takes the length byte,
 * and the font reads the rest and leaves the stream at the entry's end. Writing goes the other
 * way, with each font putting out its own length byte. All multi-byte values pass through the
 * small helpers, low byte first, so the result does not depend on the machine's byte order.
 */
#include "KDNDOCTypes.h"

#include <algorithm>
#include <cstring>

#include "rtl/Streams.h"

namespace kdn {

// The order is the data here: a name's index is its field's place in the header block, so an entry
// may not be moved or dropped. Names come in pairs, an even index and the odd one after it: fcClx
// is 66 and lcbClx 67. In the Word format the first of such a pair is an offset and the second a
// byte count; dwLowDateTime and dwHighDateTime are a pair of another kind. The array has a fixed
// size: a name too many does not compile, but one too few leaves an empty name at the end without
// a warning.
const std::array<std::string_view, KDNFibRgFcLcb97Count> KDNFibRgFcLcb97Names = {
    "fcStshfOrig",
    "lcbStshfOrig",
    "fcStshf",
    "lcbStshf",
    "fcPlcffndRef",
    "lcbPlcffndRef",
    "fcPlcffndTxt",
    "lcbPlcffndTxt",
    "fcPlcfandRef",
    "lcbPlcfandRef",
    "fcPlcfandTxt",
    "lcbPlcfandTxt",
    "fcPlcfSed",
    "lcbPlcfSed",
    "fcPlcPad",
    "lcbPlcPad",
    "fcPlcfPhe",
    "lcbPlcfPhe",
    "fcSttbfGlsy",
    "lcbSttbfGlsy",
    "fcPlcfGlsy",
    "lcbPlcfGlsy",
    "fcPlcfHdd",
    "lcbPlcfHdd",
    "fcPlcfBteChpx",
    "lcbPlcfBteChpx",
    "fcPlcfBtePapx",
    "lcbPlcfBtePapx",
    "fcPlcfSea",
    "lcbPlcfSea",
    "fcSttbfFfn",
    "lcbSttbfFfn",
    "fcPlcfFldMom",
    "lcbPlcfFldMom",
    "fcPlcfFldHdr",
    "lcbPlcfFldHdr",
    "fcPlcfFldFtn",
    "lcbPlcfFldFtn",
    "fcPlcfFldAtn",
    "lcbPlcfFldAtn",
    "fcPlcfFldMcr",
    "lcbPlcfFldMcr",
    "fcSttbfBkmk",
    "lcbSttbfBkmk",
    "fcPlcfBkf",
    "lcbPlcfBkf",
    "fcPlcfBkl",
    "lcbPlcfBkl",
    "fcCmds",
    "lcbCmds",
    "fcUnused1",
    "lcbUnused1",
    "fcSttbfMcr",
    "lcbSttbfMcr",
    "fcPrDrvr",
    "lcbPrDrvr",
    "fcPrEnvPort",
    "lcbPrEnvPort",
    "fcPrEnvLand",
    "lcbPrEnvLand",
    "fcWss",
    "lcbWss",
    "fcDop",
    "lcbDop",
    "fcSttbfAssoc",
    "lcbSttbfAssoc",
    "fcClx",
    "lcbClx",
    "fcPlcfPgdFtn",
    "lcbPlcfPgdFtn",
    "fcAutosaveSource",
    "lcbAutosaveSource",
    "fcGrpXstAtnOwners",
    "lcbGrpXstAtnOwners",
    "fcSttbfAtnBkmk",
    "lcbSttbfAtnBkmk",
    "fcUnused2",
    "lcbUnused2",
    "fcUnused3",
    "lcbUnused3",
    "fcPlcSpaMom",
    "lcbPlcSpaMom",
    "fcPlcSpaHdr",
    "lcbPlcSpaHdr",
    "fcPlcfAtnBkf",
    "lcbPlcfAtnBkf",
    "fcPlcfAtnBkl",
    "lcbPlcfAtnBkl",
    "fcPms",
    "lcbPms",
    "fcFormFldSttbs",
    "lcbFormFldSttbs",
    "fcPlcfendRef",
    "lcbPlcfendRef",
    "fcPlcfendTxt",
    "lcbPlcfendTxt",
    "fcPlcfFldEdn",
    "lcbPlcfFldEdn",
    "fcUnused4",
    "lcbUnused4",
    "fcDggInfo",
    "lcbDggInfo",
    "fcSttbfRMark",
    "lcbSttbfRMark",
    "fcSttbfCaption",
    "lcbSttbfCaption",
    "fcSttbfAutoCaption",
    "lcbSttbfAutoCaption",
    "fcPlcfWkb",
    "lcbPlcfWkb",
    "fcPlcfSpl",
    "lcbPlcfSpl",
    "fcPlcftxbxTxt",
    "lcbPlcftxbxTxt",
    "fcPlcfFldTxbx",
    "lcbPlcfFldTxbx",
    "fcPlcfHdrtxbxTxt",
    "lcbPlcfHdrtxbxTxt",
    "fcPlcffldHdrTxbx",
    "lcbPlcffldHdrTxbx",
    "fcStwUser",
    "lcbStwUser",
    "fcSttbTtmbd",
    "lcbSttbTtmbd",
    "fcCookieData",
    "lcbCookieData",
    "fcPgdMotherOldOld",
    "lcbPgdMotherOldOld",
    "fcBkdMotherOldOld",
    "lcbBkdMotherOldOld",
    "fcPgdFtnOldOld",
    "lcbPgdFtnOldOld",
    "fcBkdFtnOldOld",
    "lcbBkdFtnOldOld",
    "fcPgdEdnOldOld",
    "lcbPgdEdnOldOld",
    "fcBkdEdnOldOld",
    "lcbBkdEdnOldOld",
    "fcSttbfIntlFld",
    "lcbSttbfIntlFld",
    "fcRouteSlip",
    "lcbRouteSlip",
    "fcSttbSavedBy",
    "lcbSttbSavedBy",
    "fcSttbFnm",
    "lcbSttbFnm",
    "fcPlfLst",
    "lcbPlfLst",
    "fcPlfLfo",
    "lcbPlfLfo",
    "fcPlcfTxbxBkd",
    "lcbPlcfTxbxBkd",
    "fcPlcfTxbxHdrBkd",
    "lcbPlcfTxbxHdrBkd",
    "fcDocUndoWord9",
    "lcbDocUndoWord9",
    "fcRgbUse",
    "lcbRgbUse",
    "fcUsp",
    "lcbUsp",
    "fcUskf",
    "lcbUskf",
    "fcPlcupcRgbUse",
    "lcbPlcupcRgbUse",
    "fcPlcupcUsp",
    "lcbPlcupcUsp",
    "fcSttbGlsyStyle",
    "lcbSttbGlsyStyle",
    "fcPlgosl",
    "lcbPlgosl",
    "fcPlcocx",
    "lcbPlcocx",
    "fcPlcfBteLvc",
    "lcbPlcfBteLvc",
    "dwLowDateTime",
    "dwHighDateTime",
    "fcPlcfLvcPre10",
    "lcbPlcfLvcPre10",
    "fcPlcfAsumy",
    "lcbPlcfAsumy",
    "fcPlcfGram",
    "lcbPlcfGram",
    "fcSttbListNames",
    "lcbSttbListNames",
    "fcSttbfUssr",
    "lcbSttbfUssr",
};

// Entries are grouped by the letter after "sprm" (P, C, Pic, S, T, then the undocumented ones) and
// are not sorted by code: the first three are 0x4600, 0xC601 and 0x2602. A binary search would
// therefore fail on this table. The outer pair of braces belongs to std::array, the inner ones to
// its elements.
const std::array<TKDNSprmName, KDNSprmCount> G_SprmList = {{
    {"sprmPIstd", 0x4600},
    {"sprmPIstdPermute", 0xC601},
    {"sprmPIncLvl", 0x2602},
    {"sprmPJc", 0x2403},
    {"sprmPFSideBySide", 0x2404},
    {"sprmPFKeep", 0x2405},
    {"sprmPFKeepFollow", 0x2406},
    {"sprmPFPageBreakBefore", 0x2407},
    {"sprmPBrcl", 0x2408},
    {"sprmPBrcp", 0x2409},
    {"sprmPIlvl", 0x260A},
    {"sprmPIlfo", 0x460B},
    {"sprmPFNoLineNumb", 0x240C},
    {"sprmPChgTabsPapx", 0xC60D},
    {"sprmPDxaRight", 0x840E},
    {"sprmPDxaLeft", 0x840F},
    {"sprmPNest", 0x4610},
    {"sprmPDxaLeft1", 0x8411},
    {"sprmPDyaLine", 0x6412},
    {"sprmPDyaBefore", 0xA413},
    {"sprmPDyaAfter", 0xA414},
    {"sprmPChgTabs", 0xC615},
    {"sprmPFInTable", 0x2416},
    {"sprmPFTtp", 0x2417},
    {"sprmPDxaAbs", 0x8418},
    {"sprmPDyaAbs", 0x8419},
    {"sprmPDxaWidth", 0x841A},
    {"sprmPPc", 0x261B},
    {"sprmPBrcTop10", 0x461C},
    {"sprmPBrcLeft10", 0x461D},
    {"sprmPBrcBottom10", 0x461E},
    {"sprmPBrcRight10", 0x461F},
    {"sprmPBrcBetween10", 0x4620},
    {"sprmPBrcBar10", 0x4621},
    {"sprmPDxaFromText10", 0x4622},
    {"sprmPWr", 0x2423},
    {"sprmPBrcTop", 0x6424},
    {"sprmPBrcLeft", 0x6425},
    {"sprmPBrcBottom", 0x6426},
    {"sprmPBrcRight", 0x6427},
    {"sprmPBrcBetween", 0x6428},
    {"sprmPBrcBar", 0x6629},
    {"sprmPFNoAutoHyph", 0x242A},
    {"sprmPWHeightAbs", 0x442B},
    {"sprmPDcs", 0x442C},
    {"sprmPShd", 0x442D},
    {"sprmPDyaFromText", 0x842E},
    {"sprmPDxaFromText", 0x842F},
    {"sprmPFLocked", 0x2430},
    {"sprmPFWidowControl", 0x2431},
    {"sprmPRuler", 0xC632},
    {"sprmPFKinsoku", 0x2433},
    {"sprmPFWordWrap", 0x2434},
    {"sprmPFOverflowPunct", 0x2435},
    {"sprmPFTopLinePunct", 0x2436},
    {"sprmPFAutoSpaceDE", 0x2437},
    {"sprmPFAutoSpaceDN", 0x2438},
    {"sprmPWAlignFont", 0x4439},
    {"sprmPFrameTextFlow", 0x443A},
    {"sprmPISnapBaseLine", 0x243B},
    {"sprmPAnld", 0xC63E},
    {"sprmPPropRMark", 0xC63F},
    {"sprmPOutLvl", 0x2640},
    {"sprmPFBiDi", 0x2441},
    {"sprmPFNumRMIns", 0x2443},
    {"sprmPCrLf", 0x2444},
    {"sprmPNumRM", 0xC645},
    {"sprmPHugePapx", 0x6646},
    {"sprmPFUsePgsuSettings", 0x2447},
    {"sprmPFAdjustRight", 0x2448},
    {"sprmCFRMarkDel", 0x0800},
    {"sprmCFRMark", 0x0801},
    {"sprmCFFldVanish", 0x0802},
    {"sprmCPicLocation", 0x6A03},
    {"sprmCIbstRMark", 0x4804},
    {"sprmCDttmRMark", 0x6805},
    {"sprmCFData", 0x0806},
    {"sprmCIdslRMark", 0x4807},
    {"sprmCChs", 0xEA08},
    {"sprmCSymbol", 0x6A09},
    {"sprmCFOle2", 0x080A},
    {"sprmCIdCharType", 0x480B},
    {"sprmCHighlight", 0x2A0C},
    {"sprmCObjLocation", 0x680E},
    {"sprmCFFtcAsciSymb", 0x2A10},
    {"sprmCIstd", 0x4A30},
    {"sprmCIstdPermute", 0xCA31},
    {"sprmCDefault", 0x2A32},
    {"sprmCPlain", 0x2A33},
    {"sprmCKcd", 0x2A34},
    {"sprmCFBold", 0x0835},
    {"sprmCFItalic", 0x0836},
    {"sprmCFStrike", 0x0837},
    {"sprmCFOutline", 0x0838},
    {"sprmCFShadow", 0x0839},
    {"sprmCFSmallCaps", 0x083A},
    {"sprmCFCaps", 0x083B},
    {"sprmCFVanish", 0x083C},
    {"sprmCFtcDefault", 0x4A3D},
    {"sprmCKul", 0x2A3E},
    {"sprmCSizePos", 0xEA3F},
    {"sprmCDxaSpace", 0x8840},
    {"sprmCLid", 0x4A41},
    {"sprmCIco", 0x2A42},
    {"sprmCHps", 0x4A43},
    {"sprmCHpsInc", 0x2A44},
    {"sprmCHpsPos", 0x4845},
    {"sprmCHpsPosAdj", 0x2A46},
    {"sprmCMajority", 0xCA47},
    {"sprmCIss", 0x2A48},
    {"sprmCHpsNew50", 0xCA49},
    {"sprmCHpsInc1", 0xCA4A},
    {"sprmCHpsKern", 0x484B},
    {"sprmCMajority50", 0xCA4C},
    {"sprmCHpsMul", 0x4A4D},
    {"sprmCYsri", 0x484E},
    {"sprmCRgFtc0", 0x4A4F},
    {"sprmCRgFtc1", 0x4A50},
    {"sprmCRgFtc2", 0x4A51},
    {"sprmCCharScale", 0x4852},
    {"sprmCFDStrike", 0x2A53},
    {"sprmCFImprint", 0x0854},
    {"sprmCFSpec", 0x0855},
    {"sprmCFObj", 0x0856},
    {"sprmCPropRMark", 0xCA57},
    {"sprmCFEmboss", 0x0858},
    {"sprmCSfxText", 0x2859},
    {"sprmCFBiDi", 0x085A},
    {"sprmCFDiacColor", 0x085B},
    {"sprmCFBoldBi", 0x085C},
    {"sprmCFItalicBi", 0x085D},
    {"sprmCFtcBi", 0x4A5E},
    {"sprmCLidBi", 0x485F},
    {"sprmCIcoBi", 0x4A60},
    {"sprmCHpsBi", 0x4A61},
    {"sprmCDispFldRMark", 0xCA62},
    {"sprmCIbstRMarkDel", 0x4863},
    {"sprmCDttmRMarkDel", 0x6864},
    {"sprmCBrc", 0x6865},
    {"sprmCShd", 0x4866},
    {"sprmCIdslRMarkDel", 0x4867},
    {"sprmCFUsePgsuSettings", 0x0868},
    {"sprmCCpg", 0x486B},
    {"sprmCRgLid0", 0x486D},
    {"sprmCRgLid1", 0x486E},
    {"sprmCIdctHint", 0x286F},
    {"sprmPicBrcl", 0x2E00},
    {"sprmPicScale", 0xCE01},
    {"sprmPicBrcTop", 0x6C02},
    {"sprmPicBrcLeft", 0x6C03},
    {"sprmPicBrcBottom", 0x6C04},
    {"sprmPicBrcRight", 0x6C05},
    {"sprmScnsPgn", 0x3000},
    {"sprmSiHeadingPgn", 0x3001},
    {"sprmSOlstAnm", 0xD202},
    {"sprmSDxaColWidth", 0xF203},
    {"sprmSDxaColSpacing", 0xF204},
    {"sprmSFEvenlySpaced", 0x3005},
    {"sprmSFProtected", 0x3006},
    {"sprmSDmBinFirst", 0x5007},
    {"sprmSDmBinOther", 0x5008},
    {"sprmSBkc", 0x3009},
    {"sprmSFTitlePage", 0x300A},
    {"sprmSCcolumns", 0x500B},
    {"sprmSDxaColumns", 0x900C},
    {"sprmSFAutoPgn", 0x300D},
    {"sprmSNfcPgn", 0x300E},
    {"sprmSDyaPgn", 0xB00F},
    {"sprmSDxaPgn", 0xB010},
    {"sprmSFPgnRestart", 0x3011},
    {"sprmSFEndnote", 0x3012},
    {"sprmSLnc", 0x3013},
    {"sprmSGprfIhdt", 0x3014},
    {"sprmSNLnnMod", 0x5015},
    {"sprmSDxaLnn", 0x9016},
    {"sprmSDyaHdrTop", 0xB017},
    {"sprmSDyaHdrBottom", 0xB018},
    {"sprmSLBetween", 0x3019},
    {"sprmSVjc", 0x301A},
    {"sprmSLnnMin", 0x501B},
    {"sprmSPgnStart", 0x501C},
    {"sprmSBOrientation", 0x301D},
    {"sprmSBCustomize", 0x301E},
    {"sprmSXaPage", 0xB01F},
    {"sprmSYaPage", 0xB020},
    {"sprmSDxaLeft", 0xB021},
    {"sprmSDxaRight", 0xB022},
    {"sprmSDyaTop", 0x9023},
    {"sprmSDyaBottom", 0x9024},
    {"sprmSDzaGutter", 0xB025},
    {"sprmSDmPaperReq", 0x5026},
    {"sprmSPropRMark", 0xD227},
    {"sprmSFBiDi", 0x3228},
    {"sprmSFFacingCol", 0x3229},
    {"sprmSFRTLGutter", 0x322A},
    {"sprmSBrcTop", 0x702B},
    {"sprmSBrcLeft", 0x702C},
    {"sprmSBrcBottom", 0x702D},
    {"sprmSBrcRight", 0x702E},
    {"sprmSPgbProp", 0x522F},
    {"sprmSDxtCharSpace", 0x7030},
    {"sprmSDyaLinePitch", 0x9031},
    {"sprmSClm", 0x5032},
    {"sprmSTextFlow", 0x5033},
    {"sprmTJc", 0x5400},
    {"sprmTDxaLeft", 0x9601},
    {"sprmTDxaGapHalf", 0x9602},
    {"sprmTFCantSplit", 0x3403},
    {"sprmTTableHeader", 0x3404},
    {"sprmTTableBorders", 0xD605},
    {"sprmTDefTable10", 0xD606},
    {"sprmTDyaRowHeight", 0x9407},
    {"sprmTDefTable", 0xD608},
    {"sprmTDefTableShd", 0xD609},
    {"sprmTTlp", 0x740A},
    {"sprmTFBiDi", 0x560B},
    {"sprmTHTMLProps", 0x740C},
    {"sprmTSetBrc", 0xD620},
    {"sprmTInsert", 0x7621},
    {"sprmTDelete", 0x5622},
    {"sprmTDxaCol", 0x7623},
    {"sprmTMerge", 0x5624},
    {"sprmTSplit", 0x5625},
    {"sprmTSetBrc10", 0xD626},
    {"sprmTSetShd", 0x7627},
    {"sprmTSetShdOdd", 0x7628},
    {"sprmTTextFlow", 0x7629},
    {"sprmTDiagLine", 0xD62A},
    {"sprmTVertMerge", 0xD62B},
    {"sprmTVertAlign", 0xD62C},
    {"sprmUndoc1", 0x4873},
    {"sprmUndoc2", 0x4874},
    {"sprmUndoc3", 0x2E82},
    {"sprmUndoc4", 0xC6B0},
    {"sprmUndoc5", 0x6815},
    {"sprmUndoc6", 0x6816},
    {"sprmUndoc7", 0x6870},
}};

// Meant for showing a code to a person: the view points at text that lives as long as the program,
// so the caller neither copies nor frees it.
std::string_view KDNSprmName(uint16_t ACode) {
  // A linear search, since the table has no order by code; were a code listed twice, the first
  // entry would win. ACode must be the full 16-bit value: 0x0835 finds sprmCFBold, 0x35 alone
  // finds nothing.
  for (const TKDNSprmName &s : G_SprmList)
    if (s.Code == ACode) return s.Name;
  // An unknown code gives an empty view rather than an error. Its data pointer is null, so test
  // empty() before handing it to anything that expects a C string.
  return {};
}

// Valid indexes are 0 to 16, and operator[] does not check them, so a number taken from a file
// needs a range check first. Entry 0 has its top byte set and so stays distinct from black,
// 0x000000, at index 1. Read with Word's colour numbers, where 2 is blue and 6 is red, the values
// hold red, green and blue from the high byte down.
const std::array<uint32_t, 17> Doc_COLORREFs = {0xFF000000, 0x000000, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFF00FF,
                                                0xFF0000,   0xFFFF00, 0xFFFFFF, 0x000080, 0x008080, 0x008000,
                                                0x800080,   0x800000, 0x808000, 0x808080, 0xC0C0C0};

// ---- fonts

namespace {

uint8_t ReadByte(TStream *AStream) {
  uint8_t b = 0;
  // ReadBuffer delivers the full count or raises, so a stream that ends early cannot pass off the
  // initial zero as data.
  AStream->ReadBuffer(&b, 1);
  return b;
}

uint16_t ReadWord(TStream *AStream) {
  uint8_t b[2] = {};
  AStream->ReadBuffer(b, 2);
  // Low byte first: the bytes 90 01 hex give 0x0190, which is 400.
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

void WriteByte(TStream *AStream, uint8_t AValue) {
  AStream->WriteBuffer(&AValue, 1);
}

void WriteWord(TStream *AStream, uint16_t AValue) {
  // The reverse of ReadWord: 400 goes out as 90 01 hex. The casts cut each half to a byte, and the
  // braces would reject the narrowing without them.
  uint8_t b[2] = {static_cast<uint8_t>(AValue), static_cast<uint8_t>(AValue >> 8)};
  AStream->WriteBuffer(b, 2);
}

// Bytes of an entry before its name.
constexpr int kFontFixed = 39;

}  // namespace

// Expects the stream just past the entry's length byte, with ACchData being that byte's value. The
// caller must have made sure that this many bytes are there.
void TKDNDocFont::Read(int ACchData, TStream *AStream) {
  Int64 start = AStream->Position();
  // An entry too short for the fixed part sets no field, yet is still stepped over, so the entries
  // after it stay readable.
  if (ACchData >= kFontFixed) {
    Fffid = ReadByte(AStream);
    FwWeight = ReadWord(AStream);
    Fchs = ReadByte(AStream);
    // Counted in characters from the start of the name, not in bytes; 0 means that there is no
    // alternate name.
    uint8_t ixchSzAlt = ReadByte(AStream);
    AStream->ReadBuffer(Fpanose.data(), static_cast<Int64>(Fpanose.size()));
    AStream->ReadBuffer(Ffs.data(), static_cast<Int64>(Ffs.size()));
    String name;
    // The rest of the entry is 16-bit characters: a length of 49 leaves 10 bytes, so 5 characters.
    // An odd byte left over is not read here and is passed by the final SetPosition.
    for (int i = 0; i < (ACchData - kFontFixed) / 2; ++i) name += static_cast<Char>(ReadWord(AStream));
    // Without a terminator find answers npos and the whole text is taken, which is how the names
    // put out by Write come back.
    String main = name.substr(0, name.find(u'\0'));
    // An index beyond the text is ignored; substr would raise for one past the end. For "Arial", a
    // terminator and "Helvetica", the index is 6 and the alternate name starts at the H.
    if (ixchSzAlt != 0 && ixchSzAlt < name.size()) {
      String alt = name.substr(ixchSzAlt);
      FxszAlt = alt.substr(0, alt.find(u'\0'));
      // Where no terminator parts the two names, the main name would run on into the alternate:
      // "ArialSans" with index 5 is cut to "Arial".
      if (ixchSzAlt < main.size()) main.resize(ixchSzAlt);
    }
    FxszFfn = main;
  }
  // The next entry starts after this one's bytes, whatever its name held.
  AStream->SetPosition(start + ACchData);
}

void TKDNDocFont::Write(TStream *AStream) const {
  // The length leaves out its own byte: "Arial" gives 5 * 2 + 39 = 49, and the entry takes 50
  // bytes in all. The fields below must add up to this, in the order Read takes them.
  WriteByte(AStream, static_cast<uint8_t>(FxszFfn.size() * 2 + kFontFixed));
  WriteByte(AStream, Fffid);
  WriteWord(AStream, FwWeight);
  WriteByte(AStream, Fchs);
  // The index of the alternate name: zero, since only FxszFfn is written and FxszAlt is not.
  WriteByte(AStream, 0);
  AStream->WriteBuffer(Fpanose.data(), static_cast<Int64>(Fpanose.size()));
  AStream->WriteBuffer(Ffs.data(), static_cast<Int64>(Ffs.size()));
  for (Char c : FxszFfn) WriteWord(AStream, static_cast<uint16_t>(c));
}

// Overwrites this font's fields, the alternate name included, with those of Arial at normal weight
// (400); putting it in a list is up to the caller.
void TKDNDocFont::AddDefault() {
  Fffid = 0x2E;
  FwWeight = 400;
  Fchs = 0;
  Fpanose = {0x02, 0x0B, 0x06, 0x04, 0x02, 0x02, 0x02, 0x02, 0x02, 0x04};
  Ffs = {0xFF, 0x2A, 0x00, 0xE0, 0x43, 0x78, 0x00, 0xC0, 0x09, 0x00, 0x00, 0x00,
         0x00, 0x00, 0x00, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  FxszFfn = u"Arial";
  FxszAlt.clear();
}

void TKDNDocFonts::Read(uint32_t AOffset, uint32_t ASize, TStream *AStream) {
  // Added up in 64 bits so that a large offset and size do not wrap around, then held to the
  // stream's real end.
  const Int64 end = std::min<Int64>(static_cast<Int64>(AOffset) + ASize, AStream->Size());
  // The two header words take 4 bytes. A smaller table, such as offset 100 with size 3, adds no
  // fonts and leaves the position alone.
  if (static_cast<Int64>(AOffset) + 4 > end) return;
  AStream->SetPosition(AOffset);
  uint16_t cData = ReadWord(AStream);
  ReadWord(AStream);  // cbExtra
  // The count comes from the file and is not relied on alone: the loop also ends where the table
  // does.
  for (int i = 0; i < cData && AStream->Position() < end; ++i) {
    uint8_t cchData = ReadByte(AStream);
    // An entry that would run past the end stops the reading, and the fonts before it are kept.
    // With the end at 100 and the position at 60, a length of 49 would reach 109. One that ends
    // exactly at the end is read.
    if (AStream->Position() + cchData > end) break;
    auto font = std::make_unique<TKDNDocFont>();
    // The font joins the list only once it is read: if this raises, the unique_ptr frees it and
    // the list keeps the earlier ones.
    font->Read(cchData, AStream);
    Add(std::move(font));
  }
}

void TKDNDocFonts::Write(TStream *AStream) {
  // An empty list gets a default font, which stays in it afterwards. This must come before the
  // count is written, so that the count says 1.
  if (Count() == 0) AddDefault();
  WriteWord(AStream, static_cast<uint16_t>(Count()));
  // Takes the place of the second header word, which Read skips.
  WriteWord(AStream, 0);
  for (int i = 0; i < Count(); ++i) Items(i)->Write(AStream);
}

void TKDNDocFonts::AddDefault() {
  auto font = std::make_unique<TKDNDocFont>();
  font->AddDefault();
  Add(std::move(font));
}

}  // namespace kdn
