// The reader's control words as constant data, and their look-up.
#include "formats/KDNReadRTFKeywords.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "model/KDNDocProps.h"
#include "rtl/DateUtils.h"

namespace kdn {

namespace {

// A property word without a default of its own.
constexpr TRtfKeyword P(std::string_view AWord, TRtfIPROP AProp) {
  return {AWord, 0, false, kwdProp, AProp};
}
// A property word whose default stands in for a missing parameter.
constexpr TRtfKeyword PD(std::string_view AWord, TRtfIPROP AProp, int32_t ADefault) {
  return {AWord, ADefault, true, kwdProp, AProp};
}
constexpr TRtfKeyword D(std::string_view AWord, TRtfIDEST ADest) {
  return {AWord, 0, false, kwdDest, ADest};
}
constexpr TRtfKeyword C(std::string_view AWord, char16_t AChar) {
  return {AWord, 0, false, kwdChar, AChar};
}
constexpr TRtfKeyword S(std::string_view AWord, TRtfIPFN AFunc) {
  return {AWord, 0, false, kwdSpec, AFunc};
}

constexpr std::array<TRtfKeyword, 257> KTable{{
    P("rtf", ipropNil),
    // The direction of a run: its characters are again of the low class (\af is then the
    // complex-script font, not the one that decodes bytes).
    P("rtlch", ipropCharClass),
    P("ltrch", ipropCharClass),
    P("ansicpg", ipropAnsiCpg),
    P("plain", ipropPlain),
    PD("b", ipropBold, 1),
    PD("ul", ipropUnderline, 1),
    P("ulnone", ipropUlNone),
    P("ulc", ipropUlColor),
    PD("strike", ipropStrikeTrough, 1),
    PD("uldash", ipropULType, 6),
    PD("uldashd", ipropULType, 10),
    PD("uldashdd", ipropULType, 12),
    PD("uldb", ipropULType, 2),
    PD("ulhwave", ipropULType, 15),
    PD("ulldash", ipropULType, 8),
    PD("uld", ipropULType, 4),
    PD("ulth", ipropULType, 3),
    PD("ulthd", ipropULType, 5),
    PD("ulthdash", ipropULType, 7),
    PD("ulthdashd", ipropULType, 11),
    PD("ulthdashdd", ipropULType, 13),
    PD("ulthldash", ipropULType, 9),
    PD("ululdbwave", ipropULType, 16),
    PD("ulw", ipropULType, 1),
    PD("ulwave", ipropULType, 14),
    PD("i", ipropItalic, 1),
    P("fs", ipropFontSize),
    P("cf", ipropForeColor),
    P("li", ipropLeftInd),
    P("ri", ipropRightInd),
    P("fi", ipropFirstInd),
    P("ilvl", ipropIlvl),
    P("chbrdr", ipropChBrdr),
    P("chcbpat", ipropChCbPat),
    P("sub", ipropSub),
    P("super", ipropSuper),
    P("nosupersub", ipropNoSuperSub),
    P("brdrt", ipropBrdrt),
    P("brdrb", ipropBrdrb),
    P("brdrl", ipropBrdrl),
    P("brdrr", ipropBrdrr),
    P("brdrbtw", ipropNoEffect),
    P("brdrbar", ipropNoEffect),
    P("box", ipropBox),
    P("brdrw", ipropBrdrW),
    P("brdrcf", ipropBrdrCf),
    P("brsp", ipropBrSp),
    P("brdrnil", ipropNoEffect),
    P("brdrtbl", ipropNoEffect),
    PD("brdrs", ipropBrdrStyle, stbSingle),
    PD("brdrth", ipropBrdrStyle, stbThick),
    PD("brdrdb", ipropBrdrStyle, stbDouble),
    PD("brdrdot", ipropBrdrStyle, stbDotted),
    PD("brdrdash", ipropBrdrStyle, stbDashed),
    PD("brdrhair", ipropBrdrStyle, stbSingle),
    PD("brdrinset", ipropBrdrStyle, stbInset),
    PD("brdrdashsm", ipropBrdrStyle, stbDashSmallGap),
    PD("brdrdashd", ipropBrdrStyle, stbDotDash),
    PD("brdrdashdd", ipropBrdrStyle, stbDotDotDash),
    PD("brdroutset", ipropBrdrStyle, stbOutset),
    PD("brdrtriple", ipropBrdrStyle, stbTriple),
    PD("brdrtnthsg", ipropBrdrStyle, stbThinThickSmallGap),
    PD("brdrthtnsg", ipropBrdrStyle, stbThickThinSmallGap),
    PD("brdrtnthtnsg", ipropBrdrStyle, stbThinThickThinSmallGap),
    PD("brdrtnthmg", ipropBrdrStyle, stbThinThickMediumGap),
    PD("brdrthtnmg", ipropBrdrStyle, stbThickThinMediumGap),
    PD("brdrtnthtnmg", ipropBrdrStyle, stbThinThickThinMediumGap),
    PD("brdrtnthlg", ipropBrdrStyle, stbThinThickLargeGap),
    PD("brdrthtnlg", ipropBrdrStyle, stbThickThinLargeGap),
    PD("brdrtnthtnlg", ipropBrdrStyle, stbThinThickThinLargeGap),
    PD("brdrwavy", ipropBrdrStyle, stbWave),
    PD("brdrwavydb", ipropBrdrStyle, stbDoubleWave),
    PD("brdremboss", ipropBrdrStyle, stbThreeDEmboss),
    PD("brdrengrave", ipropBrdrStyle, stbThreeDEngrave),
    D("pn", idestBullet),
    D("pntext", idestSkip),
    D("listtext", idestSkip),
    P("ls", ipropLs),
    P("cols", ipropCols),
    PD("sbknone", ipropSbk, 0),
    PD("sbkcol", ipropSbk, 1),
    PD("sbkeven", ipropSbk, 2),
    PD("sbkodd", ipropSbk, 3),
    PD("sbkpage", ipropSbk, 4),
    P("pgnx", ipropNoEffect),
    P("pgny", ipropNoEffect),
    PD("pgndec", ipropNoEffect, 0),
    PD("pgnucrm", ipropNoEffect, 1),
    PD("pgnlcrm", ipropNoEffect, 2),
    PD("pgnucltr", ipropNoEffect, 3),
    PD("pgnlcltr", ipropNoEffect, 4),
    PD("qc", ipropJust, 1),
    PD("ql", ipropJust, 0),
    PD("qr", ipropJust, 2),
    PD("qj", ipropJust, 3),
    P("sb", ipropSpaceBefore),
    P("sa", ipropSpaceAfter),
    P("sl", ipropLineSpacing),
    PD("rtlpar", ipropRtlPar, 1),
    PD("ltrpar", ipropRtlPar, 0),
    P("cbpat", ipropParaColor),
    P("paperw", ipropPaperW),
    P("paperh", ipropPaperH),
    P("margl", ipropMargL),
    P("margr", ipropMargR),
    P("margt", ipropMargT),
    P("margb", ipropMargB),
    PD("pgnstart", ipropNoEffect, 1),
    PD("facingp", ipropNoEffect, 1),
    PD("landscape", ipropNoEffect, 1),
    PD("pard", ipropPard, 1),
    PD("par", ipropPar, 1),
    P("tab", ipropTab),
    C("ldblquote", u'\u201C'),
    C("rdblquote", u'\u201D'),
    S("bin", ipfnBin),
    S("'", ipfnHex),
    P("u", ipropUnicode),
    P("uc", ipropUnicodeSkip),
    D("author", idestSkip),
    D("buptim", idestSkip),
    P("page", ipropPage),
    P("line", ipropLine),
    D("colortbl", idestColorTbl),
    P("red", ipropRed),
    P("green", ipropGreen),
    P("blue", ipropBlue),
    D("comment", idestSkip),
    D("creatim", idestSkip),
    D("doccomm", idestSkip),
    P("f", ipropFontNum),
    D("fonttbl", idestFontTbl),
    PD("fcharset", ipropFontCharset, 0),
    D("footer", idestFooter),
    D("footerf", idestFooterFirst),
    D("footerl", idestFooterLeft),
    D("footerr", idestFooter),
    D("footnote", idestFootnote),
    D("ftncn", idestSkip),
    D("ftnsep", idestSkip),
    D("ftnsepc", idestSkip),
    D("header", idestHeader),
    D("headerf", idestHeaderFirst),
    D("headerl", idestHeaderLeft),
    D("headerr", idestHeader),
    D("info", idestSkip),
    D("keywords", idestSkip),
    D("operator", idestSkip),
    D("printim", idestSkip),
    D("private1", idestSkip),
    D("revtim", idestSkip),
    D("rxe", idestSkip),
    D("subject", idestSkip),
    D("tc", idestSkip),
    D("title", idestSkip),
    D("txe", idestSkip),
    D("xe", idestSkip),
    P("intbl", ipropInTbl),
    {"itap", 1, false, kwdProp, ipropITap},
    P("trowd", ipropTRowD),
    P("cell", ipropCell),
    P("nestcell", ipropCell),
    P("row", ipropRow),
    P("nestrow", ipropRow),
    P("lastrow", ipropNoEffect),
    D("nesttableprops", idestNestTableProps),
    D("nonesttables", idestNoNestTables),
    P("cellx", ipropCellX),
    P("trbrdrh", ipropNoEffect),
    P("trbrdrv", ipropNoEffect),
    P("trbrdrl", ipropNoEffect),
    P("trbrdrt", ipropNoEffect),
    P("trbrdrr", ipropNoEffect),
    P("trbrdrb", ipropNoEffect),
    P("trpaddl", ipropTrPaddL),
    P("trpaddt", ipropTrPaddT),
    P("trpaddr", ipropTrPaddR),
    P("trpaddb", ipropTrPaddB),
    P("clbrdrl", ipropClBrdrL),
    P("clbrdrt", ipropClBrdrT),
    P("clbrdrr", ipropClBrdrR),
    P("clbrdrb", ipropClBrdrB),
    P("clcbpat", ipropClCbPat),
    P("clshdrawnil", ipropClShdRawNil),
    PD("clvertalt", ipropCellVAlign, 0),
    PD("clvertalc", ipropCellVAlign, 1),
    PD("clvertalb", ipropCellVAlign, 2),
    P("trrh", ipropTrRh),
    P("absh", ipropAbsH),
    P("absw", ipropAbsW),
    P("phmrg", ipropPhMrg),
    P("phpg", ipropPhPg),
    P("phcol", ipropPhCol),
    P("posx", ipropPosX),
    P("posnegx", ipropPosX),
    P("posy", ipropPosY),
    P("posnegy", ipropPosY),
    P("pvmrg", ipropPvMrg),
    P("pvpg", ipropPvPg),
    P("pvpara", ipropPvPara),
    P("tx", ipropTx),
    PD("tqr", ipropTabAlign, 3),
    PD("tqc", ipropTabAlign, 2),
    PD("tqdec", ipropTabAlign, 4),
    PD("tldot", ipropTabLeader, 1),
    PD("tlhyph", ipropTabLeader, 2),
    PD("tlul", ipropTabLeader, 3),
    PD("tlth", ipropTabLeader, 4),
    D("pict", idestPict),
    D("shppict", idestShpPict),
    D("nonshppict", idestSkip),
    PD("emfblip", ipropPictType, 4),
    PD("pngblip", ipropPictType, 2),
    PD("jpegblip", ipropPictType, 1),
    PD("macpict", ipropPictType, 6),
    PD("pmmetafile", ipropPictType, 5),
    PD("wmetafile", ipropPictType, 5),
    PD("dibitmap", ipropPictType, 0),
    PD("wbitmap", ipropPictType, 8),
    P("picw", ipropPicW),
    P("pich", ipropPicH),
    P("picwgoal", ipropPicWGoal),
    P("pichgoal", ipropPicHGoal),
    P("picscalex", ipropPicScaleX),
    P("picscaley", ipropPicScaleY),
    P("piccropt", ipropPicCropT),
    P("piccropb", ipropPicCropB),
    P("piccropl", ipropPicCropL),
    P("piccropr", ipropPicCropR),
    P("bliptag", ipropBlipTag),
    P("bkmkcolf", ipropBkmkColF),
    P("bkmkcoll", ipropBkmkColL),
    P("s", ipropStyle),
    P("cs", ipropCharStyle),
    P("ts", ipropTableStyle),
    P("ds", ipropSectStyle),
    P("datafield", ipropDataField),
    D("bkmkstart", idestBkmkStart),
    D("bkmkend", idestBkmkEnd),
    D("field", idestField),
    D("fldinst", idestFieldInstr),
    D("fldrslt", idestFieldResult),
    D("stylesheet", idestStylesheet),
    D("generator", idestGenerator),
    D("annotation", idestAnnotation),
    D("atnid", idestAnnInitials),
    D("atrfstart", idestAnnStart),
    D("atrfend", idestAnnEnd),
    D("atnref", idestAnnRef),
    D("atntime", idestAnnTime),
    D("atndate", idestAnnDate),
    D("atnauthor", idestAnnAuthor),
    S("*", ipfnSkipDest),
    C("{", u'{'),
    C("}", u'}'),
    C("\\", u'\\'),
}};

constexpr std::array<TRtfKeyword, 133> KAdded{{
    C("lquote", u'\u2018'),
    C("rquote", u'\u2019'),
    C("emdash", u'\u2014'),
    C("endash", u'\u2013'),
    C("bullet", u'\u2022'),
    C("emspace", u'\u2003'),
    C("enspace", u'\u2002'),
    C("qmspace", u'\u2005'),
    C("~", u'\u00A0'),
    C("_", u'\u2011'),
    // An optional hyphen shows only where a line breaks there; the text keeps nothing.
    C("-", 0),
    // The page's number, a field of its own; no space between paragraphs of one style.
    P("chpgn", ipropChPgn),
    PD("contextualspace", ipropContextualSpace, 1),
    // The kind of face a font table entry names, for a font that is not installed.
    PD("fnil", ipropFontFamily, 0),
    PD("froman", ipropFontFamily, 1),
    PD("fswiss", ipropFontFamily, 2),
    PD("fmodern", ipropFontFamily, 3),
    PD("fscript", ipropFontFamily, 0),
    PD("fdecor", ipropFontFamily, 0),
    PD("ftech", ipropFontFamily, 0),
    PD("fbidi", ipropFontFamily, 0),
    // Tracked changes: the authors' table, and a run inserted or deleted, by whom and when.
    D("revtbl", idestRevTbl),
    PD("revised", ipropRevised, 1),
    PD("deleted", ipropDeleted, 1),
    P("revauth", ipropRevAuth),
    P("revauthdel", ipropRevAuthDel),
    P("revdttm", ipropRevDttm),
    P("revdttmdel", ipropRevDttmDel),
    PD("ftnalt", ipropEndnote, 1),
    PD("ftnnar", ipropNoteFormat, 0),
    PD("ftnnalc", ipropNoteFormat, 1),
    PD("ftnnauc", ipropNoteFormat, 2),
    PD("ftnnrlc", ipropNoteFormat, 3),
    PD("ftnnruc", ipropNoteFormat, 4),
    PD("ftnnchi", ipropNoteFormat, 5),
    PD("aftnnar", ipropEndnoteFormat, 0),
    PD("aftnnalc", ipropEndnoteFormat, 1),
    PD("aftnnauc", ipropEndnoteFormat, 2),
    PD("aftnnrlc", ipropEndnoteFormat, 3),
    PD("aftnnruc", ipropEndnoteFormat, 4),
    PD("aftnnchi", ipropEndnoteFormat, 5),
    PD("sftnnar", ipropNoteFormat, 0),
    PD("sftnnalc", ipropNoteFormat, 1),
    PD("sftnnauc", ipropNoteFormat, 2),
    PD("sftnnrlc", ipropNoteFormat, 3),
    PD("sftnnruc", ipropNoteFormat, 4),
    PD("sftnnchi", ipropNoteFormat, 5),
    PD("saftnnar", ipropEndnoteFormat, 0),
    PD("saftnnalc", ipropEndnoteFormat, 1),
    PD("saftnnauc", ipropEndnoteFormat, 2),
    PD("saftnnrlc", ipropEndnoteFormat, 3),
    PD("saftnnruc", ipropEndnoteFormat, 4),
    PD("saftnnchi", ipropEndnoteFormat, 5),
    // The list tables: lists with their levels, and the numbers paragraphs refer to them by.
    D("listtable", idestListTable),
    D("listoverridetable", idestListOverrideTable),
    P("list", ipropList),
    P("listid", ipropListId),
    P("listlevel", ipropListLevel),
    P("leveltext", ipropLevelText),
    P("levelnfc", ipropLevelNfc),
    P("levelnfcn", ipropLevelNfc),
    P("levelstartat", ipropLevelStartAt),
    P("leveljc", ipropLevelJc),
    P("levelfollow", ipropLevelFollow),
    P("listoverride", ipropListOverride),
    P("lfolevel", ipropLfoLevel),
    // The older numbering of a paragraph: its level, kind, start and the text around the number.
    PD("pnlvl", ipropPnLevel, 1),
    PD("pnlvlbody", ipropPnLevel, 1),
    // A paragraph that continues a list item without a number of its own.
    PD("pnlvlcont", ipropPnLevel, 0),
    P("pnlvlblt", ipropPnBullet),
    PD("pndec", ipropPnStyle, anstDecimal),
    PD("pnucrm", ipropPnStyle, anstUpperRoman),
    PD("pnlcrm", ipropPnStyle, anstLowerRoman),
    PD("pnucltr", ipropPnStyle, anstUpperLetter),
    PD("pnlcltr", ipropPnStyle, anstLowerLetter),
    PD("pnord", ipropPnStyle, anstDecimal),
    PD("pncard", ipropPnStyle, anstDecimal),
    PD("pnordt", ipropPnStyle, anstDecimal),
    PD("pnstart", ipropPnStart, 1),
    P("pntxta", ipropPnTextAfter),
    P("pntxtb", ipropPnTextBefore),
    // A section: its end, its defaults, page size, orientation, margins, columns and break (the
    // break kinds are the rows of the table above).
    P("pgwsxn", ipropSectPaperW),
    P("pghsxn", ipropSectPaperH),
    P("marglsxn", ipropSectMargL),
    P("margrsxn", ipropSectMargR),
    P("margtsxn", ipropSectMargT),
    P("margbsxn", ipropSectMargB),
    P("sect", ipropSect),
    P("sectd", ipropSectd),
    PD("lndscpsxn", ipropSectLandscape, 1),
    P("colsx", ipropColsX),
    // The character sets of text: the default font, and the font that decodes the bytes of
    // double-byte text (\dbch and \hich select the associated font \af for it).
    P("deff", ipropDefFont),
    P("af", ipropAssocFont),
    PD("loch", ipropCharClass, 0),
    PD("hich", ipropCharClass, 1),
    PD("dbch", ipropCharClass, 2),
    // A drop cap: the keywords of a framed paragraph, or of a group of letters that begin a
    // paragraph (they become a drop-cap paragraph of their own when the group ends).
    P("dropcapt", ipropDropCapT),
    P("dropcapli", ipropDropCapLi),
    // A drawn shape: its place on the page, its wrap, its properties (each a name and a value in
    // groups of their own), the text it holds, and what a reader without shapes shows instead.
    D("shpinst", idestShpInst),
    P("shpleft", ipropShpLeft),
    P("shptop", ipropShpTop),
    P("shpright", ipropShpRight),
    P("shpbottom", ipropShpBottom),
    P("shpwr", ipropShpWrap),
    P("shpwrk", ipropShpWrapSide),
    P("shpfblwtxt", ipropShpBehind),
    P("sn", ipropShpName),
    P("sv", ipropShpValue),
    D("shptxt", idestShpTxt),
    D("shprslt", idestShpRslt),
    PD("slmult", ipropSlMult, 0),
    PD("v", ipropHidden, 1),
    PD("pagebb", ipropPageBreakBefore, 1),
    PD("striked", ipropDoubleStrike, 1),
    PD("keepn", ipropKeepNext, 1),
    P("outlinelevel", ipropOutlineLevel),
    PD("caps", ipropAllCaps, 1),
    PD("scaps", ipropSmallCaps, 1),
    P("highlight", ipropHighlight),
    // The associated properties of right-to-left and complex-script text.
    P("afs", ipropFontSizeCs),
    PD("ab", ipropBoldCs, 1),
    PD("ai", ipropItalicCs, 1),
}};

// Character effects, raised and lowered text, vertical cell merges and the title page.
constexpr TRtfKeyword KStructure[] = {
    PD("embo", ipropEmboss, 1),
    PD("impr", ipropEngrave, 1),
    PD("outl", ipropOutline, 1),
    PD("shad", ipropShadow, 1),
    PD("up", ipropUp, 6),
    PD("dn", ipropDown, 6),
    PD("brdrdashdotstr", ipropBrdrStyle, stbDashDotStroked),
    PD("clvmgf", ipropClVMerge, 1),
    PD("clvmrg", ipropClVMerge, 2),
    PD("titlepg", ipropTitlePg, 1),
    // Justified with the last line spread too.
    PD("qd", ipropJust, 4),
    PD("sbauto", ipropSpaceBeforeAuto, 1),
    PD("saauto", ipropSpaceAfterAuto, 1),
    // The document's default tab width in twips.
    P("deftab", ipropDefTab),
    P("sbasedon", ipropBasedOn),
    P("snext", ipropNextStyle),
    // A table row's left edge and the room between its cells.
    P("trleft", ipropTrLeft),
    P("trgaph", ipropTrGaph),
    // A header row, repeated atop each page its table goes on to.
    PD("trhdr", ipropTrHdr, 1),
    // A cell's margins. Word processors write and read the left one as \clpadt and the top one
    // as \clpadl, and so do the files they made; the others are as named.
    P("clpadt", ipropClPadLeft),
    P("clpadl", ipropClPadTop),
    P("clpadr", ipropClPadRight),
    P("clpadb", ipropClPadBottom),
    P("clpadft", ipropClPadUnitLeft),
    P("clpadfl", ipropClPadUnitTop),
    P("clpadfr", ipropClPadUnitRight),
    P("clpadfb", ipropClPadUnitBottom),
    // Groups of data and tables that are never text: skipped whether or not \* comes before them
    // (writers that lose the backslash of \* still mean them as skipped).
    D("themedata", idestSkip),
    D("colorschememapping", idestSkip),
    D("datastore", idestSkip),
    D("xmlnstbl", idestSkip),
    D("latentstyles", idestSkip),
    D("rsidtbl", idestSkip),
    D("wgrffmtfilter", idestSkip),
    D("mmathpr", idestSkip),
    D("panose", idestSkip),
    D("falt", idestSkip),
    D("pnseclvl", idestSkip),
    D("listpicture", idestSkip),
    D("pgptbl", idestSkip),
    D("protusertbl", idestSkip),
    D("docvar", idestSkip),
    D("userprops", idestSkip),
    D("fchars", idestSkip),
    D("lchars", idestSkip),
    D("objclass", idestSkip),
    D("objdata", idestSkip),
    // A form field's data.
    D("formfield", idestFormField),
    P("fftype", ipropFfType),
    P("ffres", ipropFfRes),
    P("ffdefres", ipropFfDefRes),
    P("fftypetxt", ipropFfTypeTxt),
    P("ffmaxlen", ipropFfMaxLen),
    PD("ffprot", ipropFfProt, 1),
    PD("ffrecalc", ipropFfRecalc, 1),
    P("ffsize", ipropFfSize),
    P("ffhps", ipropFfHps),
    PD("ffname", ipropFfText, 0),
    PD("ffdeftext", ipropFfText, 1),
    PD("ffformat", ipropFfText, 2),
    PD("ffhelptext", ipropFfText, 3),
    PD("ffstattext", ipropFfText, 4),
    PD("ffentrymcr", ipropFfText, 5),
    PD("ffexitmcr", ipropFfText, 6),
    PD("ffl", ipropFfText, 7),
    P("object", ipropObject),
};

}  // namespace

std::span<const TRtfKeyword> RtfKeywordTable() {
  return KTable;
}
std::span<const TRtfKeyword> RtfKeywordTableAdded() {
  return KAdded;
}

const TRtfKeyword *RtfFindKeyword(std::string_view AWord) {
  static const std::unordered_map<std::string_view, const TRtfKeyword *> index = [] {
    std::unordered_map<std::string_view, const TRtfKeyword *> m;
    m.reserve(KTable.size() + KAdded.size() + std::size(KStructure));
    for (const TRtfKeyword &k : KTable) m.emplace(k.Word, &k);
    for (const TRtfKeyword &k : KAdded) m.emplace(k.Word, &k);
    for (const TRtfKeyword &k : KStructure) m.emplace(k.Word, &k);
    return m;
  }();
  auto it = index.find(AWord);
  return it == index.end() ? nullptr : it->second;
}

double RtfDttmToDateTime(int32_t ADttm) {
  const auto v = static_cast<uint32_t>(ADttm);
  const Word minute = v & 0x3F, hour = (v >> 6) & 0x1F, day = (v >> 11) & 0x1F, month = (v >> 16) & 0xF;
  const Word year = static_cast<Word>(1900 + ((v >> 20) & 0x1FF));
  TDateTime result = 0;
  if (v == 0 || !TryEncodeDateTime(year, month, day, hour, minute, 0, 0, result)) return 0;
  return result;
}

int32_t RtfDateTimeToDttm(double ADateTime) {
  if (ADateTime <= 0) return 0;
  Word year, month, day, hour, minute, second, msec;
  DecodeDateTime(ADateTime, year, month, day, hour, minute, second, msec);
  if (year < 1900 || year > 1900 + 0x1FF) return 0;
  // The weekday counts from Sunday as 0.
  const uint32_t weekday = (DayOfWeek(ADateTime) - 1u) % 7u;
  return static_cast<int32_t>(minute | (hour << 6) | (day << 11) | (month << 16) | (uint32_t(year - 1900) << 20) |
                              (weekday << 29));
}

}  // namespace kdn
