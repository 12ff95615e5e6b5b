#pragma once
// The control words the RTF reader knows: what kind each is (character, destination, property or
// special), its default value and which effect it names. Constant data, looked up by word.
#include <cstdint>
#include <span>
#include <string_view>

namespace kdn {

enum TST_Border : uint8_t;

enum TRtfKWD : uint8_t { kwdChar, kwdDest, kwdProp, kwdSpec };
enum TRtfIPFN : uint8_t { ipfnBin, ipfnHex, ipfnSkipDest };

// The destinations a control word can open.
enum TRtfIDEST : uint8_t {
  idestNil,
  idestSkip,
  idestFontTbl,
  idestColorTbl,
  idestStylesheet,
  idestField,
  idestFieldInstr,
  idestFieldResult,
  idestBkmkStart,
  idestBkmkEnd,
  idestAnnotation,
  idestAnnStart,
  idestAnnEnd,
  idestAnnRef,
  idestAnnTime,
  idestAnnDate,
  idestAnnAuthor,
  idestAnnInitials,
  idestGenerator,
  idestPict,
  idestShpPict,
  idestNestTableProps,
  idestNoNestTables,
  idestFootnote,
  idestHeader,
  idestHeaderFirst,
  idestHeaderLeft,
  idestFooter,
  idestFooterFirst,
  idestFooterLeft,
  idestBullet,
  idestListTable,
  idestListOverrideTable,
  idestShpInst,
  idestShpTxt,
  idestShpRslt,
  // The authors of tracked changes (\revtbl).
  idestRevTbl,
  // A form field's data, in its field's instruction.
  idestFormField,
  // Table-of-contents and index entries (\tc, \xe), and an index entry's own text and page range
  // (\txe, \rxe).
  idestTocEntry,
  idestIndexEntry,
  idestIndexText,
  idestIndexRange,
  // The document's information (\info) and its entries, texts then times, in this order.
  idestInfo,
  idestInfoTitle,
  idestInfoSubject,
  idestInfoAuthor,
  idestInfoManager,
  idestInfoCompany,
  idestInfoOperator,
  idestInfoCategory,
  idestInfoKeywords,
  idestInfoComment,
  idestInfoLinkBase,
  idestInfoCreated,
  idestInfoRevised,
  idestInfoPrinted,
  // The look text and paragraphs had before a tracked formatting change ({\*\oldcprops},
  // {\*\oldpprops}).
  idestOldCProps,
  idestOldPProps,
  // \protusertbl: the users and groups that editing permission ranges name.
  idestProtUserTbl,
  // \background: the page's colour, a shape's fill.
  idestBackground
};

// The effects a property word names.
// Wider than a byte: the words outnumber its values.
enum TRtfIPROP : uint16_t {
  ipropNil,
  ipropAnsiCpg,
  ipropPlain,
  ipropBold,
  ipropItalic,
  ipropUnderline,
  ipropUlNone,
  ipropULType,
  ipropUlColor,
  ipropStrikeTrough,
  ipropFontSize,
  ipropForeColor,
  ipropLeftInd,
  ipropRightInd,
  ipropFirstInd,
  ipropChBrdr,
  ipropChCbPat,
  // Embossed, engraved, outlined and shadowed letters (\embo, \impr, \outl, \shad).
  ipropEmboss,
  ipropEngrave,
  ipropOutline,
  ipropShadow,
  ipropSub,
  ipropSuper,
  ipropNoSuperSub,
  // Text raised (\upN) or lowered (\dnN) by N half-points; 0 puts it back on the baseline.
  ipropUp,
  ipropDown,
  ipropBrdrt,
  ipropBrdrb,
  ipropBrdrl,
  ipropBrdrr,
  // A border's style: the TST_Border the word names.
  ipropBrdrStyle,
  // The four sides of a paragraph as one border (\box).
  ipropBox,
  ipropBrdrW,
  ipropBrdrCf,
  ipropBrSp,
  ipropLs,
  ipropJust,
  // The paragraph reads right to left (1) or left to right (0).
  ipropRtlPar,
  // No space between paragraphs of one style (\contextualspace).
  ipropContextualSpace,
  // The page's number where it stands (\chpgn).
  ipropChPgn,
  // A font table entry's kind of face (\froman 1 serif, \fswiss 2 sans, \fmodern 3 fixed pitch;
  // the others 0).
  ipropFontFamily,
  ipropSpaceBefore,
  ipropSpaceAfter,
  // Spacing before, after that the word processor chooses (\sbauto1, \saauto1).
  ipropSpaceBeforeAuto,
  ipropSpaceAfterAuto,
  ipropLineSpacing,
  ipropParaColor,
  ipropMargL,
  ipropMargR,
  ipropMargT,
  ipropMargB,
  ipropPard,
  ipropPar,
  ipropTab,
  ipropUnicode,
  ipropUnicodeSkip,
  ipropPage,
  ipropLine,
  ipropRed,
  ipropGreen,
  ipropBlue,
  ipropFontNum,
  ipropInTbl,
  ipropITap,
  ipropTRowD,
  ipropCell,
  ipropRow,
  ipropCellX,
  ipropTrPaddL,
  ipropTrPaddT,
  ipropTrPaddR,
  ipropTrPaddB,
  ipropClBrdrL,
  ipropClBrdrT,
  ipropClBrdrR,
  ipropClBrdrB,
  ipropClCbPat,
  ipropClShdRawNil,
  ipropCellVAlign,
  // A cell in a vertical merge: its first (1, \clvmgf) or one that continues it (2, \clvmrg).
  ipropClVMerge,
  ipropTrRh,
  ipropTrLeft,
  ipropTrGaph,
  ipropTrHdr,
  // A cell's own margin (\clpadl ...) and whether it is in twips (\clpadfl3 ...), by the side of
  // the cell it is: left, top, right, bottom.
  ipropClPadLeft,
  ipropClPadTop,
  ipropClPadRight,
  ipropClPadBottom,
  ipropClPadUnitLeft,
  ipropClPadUnitTop,
  ipropClPadUnitRight,
  ipropClPadUnitBottom,
  ipropAbsH,
  ipropAbsW,
  ipropPhMrg,
  ipropPhPg,
  ipropPhCol,
  ipropPosX,
  ipropPosY,
  ipropPvMrg,
  ipropPvPg,
  ipropPvPara,
  ipropTx,
  ipropTabAlign,
  ipropTabLeader,
  ipropPictType,
  ipropPicW,
  ipropPicH,
  ipropPicWGoal,
  ipropPicHGoal,
  ipropPicScaleX,
  ipropPicScaleY,
  ipropPicCropT,
  ipropPicCropB,
  ipropPicCropL,
  ipropPicCropR,
  ipropBlipTag,
  ipropBkmkColF,
  ipropBkmkColL,
  // Tracked changes: the table of their authors, and a run's insertion or deletion (\revised,
  // \deleted) with its author (\revauth, \revauthdel) and time (\revdttm, \revdttmdel).
  ipropRevised,
  ipropDeleted,
  ipropRevAuth,
  ipropRevAuthDel,
  ipropRevDttm,
  ipropRevDttmDel,
  ipropStyle,
  ipropCharStyle,
  ipropTableStyle,
  ipropSectStyle,
  ipropDataField,
  // A field's result is locked (\fldlock): it is not brought up to date.
  ipropFldLock,
  ipropEndnote,
  // How notes are numbered (\ftnnar ... for footnotes, \aftnnar ... for endnotes, and the
  // section's \sftnn..., \saftnn...): 0 arabic, 1 and 2 lower and upper letters, 3 and 4 lower
  // and upper roman numbers, 5 symbols.
  ipropNoteFormat,
  ipropEndnoteFormat,
  // The list a paragraph belongs to and its level (\ls, \ilvl), and the words of the list
  // tables and of the older paragraph numbering (\pn) that describe lists.
  ipropIlvl,
  ipropList,
  ipropListId,
  ipropListLevel,
  ipropLevelText,
  ipropLevelNfc,
  ipropLevelStartAt,
  ipropLevelJc,
  ipropLevelFollow,
  ipropListOverride,
  ipropLfoLevel,
  ipropPnLevel,
  ipropPnBullet,
  ipropPnStyle,
  ipropPnStart,
  ipropPnTextAfter,
  ipropPnTextBefore,
  // The page: the document's size, and each section's size and margins.
  ipropPaperW,
  ipropPaperH,
  ipropSectPaperW,
  ipropSectPaperH,
  ipropSectMargL,
  ipropSectMargR,
  ipropSectMargT,
  ipropSectMargB,
  ipropSect,
  ipropSectd,
  ipropSectLandscape,
  ipropCols,
  ipropColsX,
  ipropSbk,
  // The section's first page has headers and footers of its own (\titlepg).
  ipropTitlePg,
  // Character sets.
  ipropFontCharset,
  ipropDefFont,
  ipropAssocFont,
  ipropCharClass,
  // A drop cap's kind and lines (\dropcapt, \dropcapli).
  ipropDropCapT,
  ipropDropCapLi,
  // A drawn shape: its place, wrap, and a property's name and value.
  ipropShpLeft,
  ipropShpTop,
  ipropShpRight,
  ipropShpBottom,
  ipropShpWrap,
  ipropShpWrapSide,
  ipropShpBehind,
  // What a shape's place counts from: across (\shpbxmargin, \shpbxpage, \shpbxcolumn) and down
  // (\shpbymargin, \shpbypage, \shpbypara); \shpbxignore and \shpbyignore leave it to the
  // shape's properties.
  ipropShpHorizRel,
  ipropShpVertRel,
  ipropShpName,
  ipropShpValue,
  // How \sl counts (\slmult1 lines, else twips), hidden text (\v) and a page break before a
  // paragraph (\pagebb).
  ipropSlMult,
  ipropHidden,
  ipropPageBreakBefore,
  // Double strike-through (\striked1 on, \striked0 off).
  ipropDoubleStrike,
  // Keep with next (\keepn), the outline level (\outlinelevelN), capitals (\caps, \scaps) and the
  // highlight, a colour of the table (\highlightN).
  ipropKeepNext,
  ipropOutlineLevel,
  ipropAllCaps,
  ipropSmallCaps,
  ipropHighlight,
  // The document's default tab width (\deftab).
  ipropDefTab,
  // A style entry's base style and the style of the paragraph after it (\sbasedon, \snext).
  ipropBasedOn,
  ipropNextStyle,
  // Words read and left without effect (section, page and numbering setup, table borders...).
  ipropNoEffect,
  // A form field's data: its kind, state, default, text kind, length, protection, recalculation,
  // box size; and the text groups (name, default text, format, help, status, macros, entries).
  ipropFfType,
  ipropFfRes,
  ipropFfDefRes,
  ipropFfTypeTxt,
  ipropFfMaxLen,
  ipropFfProt,
  ipropFfRecalc,
  ipropFfSize,
  ipropFfHps,
  ipropFfText,
  // An embedded object (\object), of which only the picture of its result is read.
  ipropObject,
  // The size, bold and italic of right-to-left and complex-script text (\afs, \ab, \ai).
  ipropFontSizeCs,
  ipropBoldCs,
  ipropItalicCs,
  // A cell in a horizontal merge: its first (1, \clmgf) or one that continues it (2, \clmrg).
  ipropClHMerge,
  // A column break (\column).
  ipropColumnBreak,
  // A table-of-contents or index entry's words: its kind (a letter's code: \tcf, \xef), its
  // level (\tcl), and its switches (\tcn 1 no page number, \bxe 2 bold, \ixe 3 italic).
  ipropEntryKind,
  ipropEntryLevel,
  ipropEntrySwitch,
  // A time's parts in the document's information (\yr \mo \dy \hr \min \sec).
  ipropYear,
  ipropMonth,
  ipropDay,
  ipropHour,
  ipropMinute,
  ipropSecond,
  // A section's page numbers: their kind (\pgndec ...), a restart (\pgnrestart) and its first
  // number (\pgnstarts); its text's vertical alignment (\vertalt ...).
  ipropPgnFormat,
  ipropPgnRestart,
  ipropPgnStart,
  ipropVertAlign,
  // A note's mark (\chftn).
  ipropNoteMark,
  // A group of equations (\mmath).
  ipropMath,
  // The document: tracked changes on (\revisions), its protection (\readprot 1, \annotprot 2,
  // \formprot 3, \revprot 4: the editing each allows), mirrored margins (\margmirror), even pages
  // with headers and footers of their own (\facingp).
  ipropTrackChanges,
  ipropProtection,
  // Formatting restricted to the allowed styles (\stylelock), and that restriction in force
  // (\stylelockenforced); an editing permission range's start and end (\protstartN, \protendN:
  // N is the entry of \protusertbl that may edit it).
  ipropStyleLock,
  // Automatic hyphenation (\hyphauto); where footnote numbers start again (\ftnrstcont 0,
  // \ftnrestart 1: each section, \ftnrstpg 2: each page) and endnote numbers (\aftnrstcont 0,
  // \aftnrestart 1).
  ipropHyphAuto,
  // An emphasis mark over or under the letters (\accnone 0, \accdot 1, \acccomma 2,
  // \acccircle 3, \accunderdot 4).
  ipropEmphasis,
  ipropFtnRestart,
  ipropAftnRestart,
  ipropStyleLockEnforced,
  ipropProtStart,
  ipropProtEnd,
  ipropMirrorMargins,
  ipropFacingPages,
  // The room between two paragraphs is the larger of the one's space after and the other's space
  // before, not their sum (\htmautsp).
  ipropHtmlAutoSpacing,
  // A row kept on one page (\trkeep); a cell's text direction (\cltxlrtb 0, \cltxtbrl 1,
  // \cltxbtlr 2).
  ipropTrKeep,
  ipropClTextDir,
  // A frame's alignment across (\posxl 0, \posxc 1, \posxr 2, \posxi 3, \posxo 4) and down
  // (\posyil 0, \posyt 1, \posyc 2, \posyb 3, \posyin 4, \posyout 5).
  ipropPosXAlign,
  ipropPosYAlign,
  // A row's alignment across its area (\trql 0, \trqc 1, \trqr 2).
  ipropTrAlign,
  // A table's layout: its columns keep their widths (\trautofit0) or fit their contents (1).
  ipropTrAutofit,
  // A floating table's place: across (\tposx, \tposnegx) and down (\tposy, \tposnegy) in twips;
  // what across is measured from (\tphcol 0, \tphmrg 1, \tphpg 2) and down (\tpvpara 0, \tpvmrg 1,
  // \tpvpg 2); its alignment across (\tposxl 0, \tposxc 1, \tposxr 2, \tposxi 3, \tposxo 4) and
  // down (\tposyil 0, \tposyt 1, \tposyc 2, \tposyb 3, \tposyin 4, \tposyout 5); the room kept
  // between it and the text (\tdfrmtxtLeft, \tdfrmtxtRight, \tdfrmtxtTop, \tdfrmtxtBottom); other
  // floating tables may not overlap it (\tabsnoovrlp).
  ipropTabPosX,
  ipropTabPosY,
  ipropTabHorzRel,
  ipropTabVertRel,
  ipropTabXAlign,
  ipropTabYAlign,
  ipropTabDistLeft,
  ipropTabDistRight,
  ipropTabDistTop,
  ipropTabDistBottom,
  ipropTabNoOverlap,
  // A tracked formatting change of characters (\crauth, \crdate) and of a paragraph (\prauth,
  // \prdate): by whom (an index into \revtbl) and when (a packed date).
  ipropCrAuth,
  ipropCrDate,
  ipropPrAuth,
  ipropPrDate,
  // A section's page borders: the side a border's words describe (\pgbrdrt 0, \pgbrdrl 1,
  // \pgbrdrb 2, \pgbrdrr 3) and the borders' options (\pgbrdropt: the pages they go round in bits
  // 0-2, behind the text 8, measured from the page's edge 32); its line numbers: every how many
  // lines (\linemod, on when above 0), their distance from the text (\linex), the first number
  // (\linestarts) and where they restart (\linerestart 0 each section, \lineppage 1 each page,
  // \linecont 2 never).
  ipropPgBrdrSide,
  ipropPgBrdrOpt,
  ipropLineMod,
  ipropLineX,
  ipropLineStart,
  ipropLineRestart,
  // The room a row leaves empty before its first cell (\trwWidthB) and after its last
  // (\trwWidthA), and their units (\trftsWidthB, \trftsWidthA: 3 twips).
  ipropTrWidthB,
  ipropTrWidthBUnit,
  ipropTrWidthA,
  ipropTrWidthAUnit,
  // A frame's wrap, as the model keeps it: \wrapdefault 0, \nowrap 1 (no text beside it),
  // \wraparound 2, \wraptight 3, \wrapthrough 4, \overlay 5 (text runs over it); its room from
  // the text on every side (\dxfrtext), across (\dfrmtxtx) and down (\dfrmtxty), in twips.
  ipropFrameWrap,
  ipropFrameSpace,
  ipropFrameSpaceX,
  ipropFrameSpaceY
};

struct TRtfKeyword {
  std::string_view Word;  // lower case
  int32_t Default;
  bool PassDefault;
  TRtfKWD Kind;
  // A TRtfIPROP, TRtfIDEST or TRtfIPFN by kind; for kwdChar the UTF-16 character (0: none).
  uint16_t Index;
};

// The 257 words of the reader's table, in table order.
std::span<const TRtfKeyword> RtfKeywordTable();
// Words the reader knows beyond that table: the symbols of typographic characters, the note
// switch and the words that describe lists, whose meaning would otherwise be lost.
std::span<const TRtfKeyword> RtfKeywordTableAdded();
// The row of a lower-case word in either table; nullptr when neither holds it.
const TRtfKeyword *RtfFindKeyword(std::string_view AWord);

// The names a package gives the kinds of line of a border, by TST_Border, from nil to inset (the
// kinds of line RTF has a word for); empty beyond.
std::string_view RtfBorderXmlName(TST_Border AStyle);
// The kind of line a package's name gives (stbNil for a name of none of them).
TST_Border RtfBorderOfXmlName(std::string_view AName);

// RTF's packed date and time of tracked changes and annotations (minute, hour, day, month and
// years since 1900 in bit fields, the weekday on top): 0 is no time, and so is a packed value
// that names no date.
double RtfDttmToDateTime(int32_t ADttm);
int32_t RtfDateTimeToDttm(double ADateTime);

}  // namespace kdn
