#pragma once
// Loads the text of a Word 97-2003 document into an editor: the main text as paragraphs, with the
// paragraph and character properties of a handful of property codes and the labels of their lists
// (the paragraph's own, or its style's), the names of their paragraph and character styles (what a
// style gives stands in the paragraphs and runs themselves), bookmarks and the ranges comments are
// about; the notes, headers, footers and comments of their own stories where the model holds them
// (notes at their marks, each header and footer story the first section that has it gives, each
// section naming those it has of its own, other sections' own as stories of their own, comments
// at their marks); the text boxes anchored in the
// main text as text-box shapes at their anchors, of their size, place, outline and fill, holding
// their text; the text of other text boxes (those of headers, and any without an anchor) as
// paragraphs after the main text. Fields show their stored results; page numbers, page counts and
// dates become field runs whose values the layout gives (each page its own number in a footer).
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "doc/KDNDOCTypes.h"
#include "rtl/Types.h"

namespace kdn {

// How a drawing shape looks and where it stands: outlined, filled, its text box growing to fit
// its text, the room between its edges and its text (left, top, right, bottom, in points; -1
// where the file gives none).
struct TArtLook {
  bool Line = true, Filled = true, FitText = false;
  double Inset[4] = {-1, -1, -1, -1};
  // Its place's alignment across and down (0 none: at its offset; then left or top, centre, right
  // or bottom, inside, outside) and what it is measured from (margin, page, column or paragraph,
  // character or line), where the file gives them: they stand over its anchor's.
  int PosH = -1, PosRelH = -1, PosV = -1, PosRelV = -1;
  // Its kind (the file's shape type number), and for a shape that draws text along a path
  // (WordArt, a watermark) that text; its name (a watermark's names it so); its rotation clockwise
  // in degrees; its fill colour ($RRGGBB; none: the file gives none) and how opaque the fill is
  // (0 clear to 1 solid).
  uint16_t Type = 0;
  String TextPath, Name;
  double Rotation = 0;
  uint32_t FillColor = 0xFF000000;
  double FillOpacity = 1;
};

class TStream;
class TKDNLogDocEditor;
enum TKDNDOPProtectionEditing : uint8_t;
class TKDNTAPX;
struct TKDNSEPHdrFtr;
class TKDNLogPara;
class TKDNGraphicShape;
class TKDNLogParas;
class TKDNCharRun;
class TKDNCHPX;
class TKDNFootnoteItem;
class TKDNNumbering;
class TKDNNumberingsList;
class TKDNDocPropBorder;
class TKDNSEP;
class TKDNStyle;
class TKDNBookmark;
class TKDNComment;
class TKDNRevisionData;
class TKdMSWordStreams;

struct TKDNTextChunk {
  int32_t CP = 0;
  uint16_t Flags = 0;
  uint32_t fc = 0;
  uint16_t prm = 0;
  uint32_t Offs = 0;  // byte offset of the piece in WordDocument
  bool Compressed = false;
  String Text;
};

class TKDNReadDOC : public TObject {
 public:
  explicit TKDNReadDOC(TKDNLogDocEditor *ADoc);
  ~TKDNReadDOC() override;
  TKDNReadDOC(const TKDNReadDOC &) = delete;
  TKDNReadDOC &operator=(const TKDNReadDOC &) = delete;

  void LoadFromFile(const String &AFilename);
  // The same from a stream holding the compound file (not owned).
  void LoadFromStream(TStream *AStream);

  // The text between two character positions; empty when no piece holds the range.
  String FindText(int32_t ACp1, int32_t ACp2) const;
  // Names of the paragraph property codes met and not applied, each once.
  const std::vector<String> &UnknownSprms() const { return FUnknownSprm; }
  const TKDNDocFIB &FIB() const { return FFIB; }
  // How many of the paragraphs made are of the main text; those of text boxes without an anchor in
  // it follow them.
  int MainTextParas() const { return FMainTextParas; }
  const TKDNDocFonts &Fonts() const { return *FFonts; }

 private:
  struct TRange {
    uint32_t Start, End;  // byte offsets in WordDocument: [Start, End)
    uint32_t Prop;        // offset of the properties in WordDocument, 0 for none
  };
  void Load();
  void ReadFIB();
  void ReadClx();
  void ReadText();
  void ReadPlcBte(uint32_t AFc, uint32_t ALcb, bool APapx, std::vector<TRange> &ARanges);
  // Where a note or comment stands in the main text: its kind and its number among its kind.
  struct TMark {
    // kArt: a shape drawing text along its path (WordArt, a watermark), by its index among the
    // main text's shapes; kHeaderArt the same among the headers' shapes.
    enum TKind : uint8_t { kFootnote, kEndnote, kComment, kTextBox, kArt, kHeaderArt } Kind;
    uint32_t Index;
    // A note's reference that is its own mark (its text follows it), not a number.
    bool Own = false;
  };
  // A table of character positions (with ADataSize bytes of data each) in the table stream; no
  // positions when it does not fit the stream or its own length.
  struct TPlc {
    std::vector<int32_t> Cps;
    const uint8_t *Data = nullptr;
    size_t DataSize = 0;
  };
  TPlc ReadPlc(uint32_t AFc, uint32_t ALcb, size_t ADataSize) const;
  // A place between two characters where a bookmark's or a comment's range begins or ends.
  struct TPoint {
    enum TKind : uint8_t { kBookmarkStart, kBookmarkEnd, kCommentStart, kCommentEnd } Kind;
    uint32_t Index;  // of the bookmark, or of the comment among the comments
  };
  // The bookmarks (their names) and the ranges of comments, as points of the whole text.
  void ReadBookmarks();
  void BuildDoc();
  // Paragraphs of the characters [AFrom, ATo) into AParas: a note's text when ANote is given (its
  // mark first), the marks of notes and comments at the positions of AMarks.
  void BuildStory(int32_t AFrom, int32_t ATo, TKDNLogParas *AParas, TKDNFootnoteItem *ANote, bool AEndnote,
                  const std::map<int32_t, TMark> *AMarks);
  // The note of a mark, its text read into the notes' editor.
  TKDNFootnoteItem *MakeNote(bool AEndnote, uint32_t AIndex);
  void MakeComment(TKDNLogPara *APara, uint32_t AIndex);
  // A bookmark or a comment range begun or ended at the end of APara.
  void MakePoint(TKDNLogPara *APara, const TPoint &APoint);
  // The shapes anchored in the main text that show text boxes (their own, or those of the group
  // they are): their marks, and the text boxes' ranges of the text-box story; and the shapes of
  // the main text and of the headers that draw text along a path: their marks (the headers' in
  // FHeaderMarks).
  void ReadTextBoxes(std::map<int32_t, TMark> &AMarks);
  // The text boxes of the shape AIndex of the main text's shapes, anchored in APara before the
  // character that follows, with their text.
  void MakeTextBox(TKDNLogPara *APara, uint32_t AIndex);
  // The shape AIndex of the anchors ASpa that draws text along its path, anchored in APara before
  // the character that follows: a watermark where its name says so.
  void MakeArt(TKDNLogPara *APara, const TPlc &ASpa, uint32_t AIndex);
  // A shape's size and place from its anchor's flags (AFlags) and rectangle (points, from its
  // place of reference) and its look where the file gives one (ALook; nil: none); a member of a
  // group (AInGroup) stands in front of the text or behind it.
  void PlaceShape(TKDNGraphicShape *AShape, uint16_t AFlags, double ALeft, double ATop, double ARight, double ABottom,
                  const TArtLook *ALook, bool AInGroup) const;
  void BuildHeadersFooters();
  // The story [AFrom, ATo) of a section's own header or footer of the kind ARef names into ARef:
  // the editor its section's pages show and a DOCX save writes as a part of its own.
  void SectionStory(TKDNSEPHdrFtr &ARef, int32_t AFrom, int32_t ATo);
  // The document properties the layout takes: how the room between paragraphs is reckoned.
  void ReadDop();
  // The title, subject, author, keywords and comments of the file's summary information (a
  // property set of its own stream); a damaged set gives what it holds whole, and a warning.
  void ReadSummary();
  // Each section's page setup: the last section's into the document's; every other kept by the
  // position of the section mark that ends it, for the paragraph that mark ends.
  void ReadSections();
  // The page setup the section properties at ASepx (in WordDocument) give, over ASEP.
  void ReadSectionProps(uint32_t ASepx, TKDNSEP *ASEP);
  // The lists (their levels' labels, starts and indents), the list overrides the paragraphs name,
  // and the list of each paragraph style.
  void ReadLists();
  void ReadStyles();
  // The model's level of a list override's level; nil when there is none.
  TKDNNumbering *ListLevel(uint32_t AIlfo, uint32_t AIlvl);
  void ReadPapx(TKDNLogPara *APara, uint32_t AOffs);
  // The property codes of the paragraph properties at AOffs (after the style index, which AIstd
  // gets); false when they do not fit their page.
  bool PapxBody(uint32_t AOffs, const uint8_t *&AData, size_t &ALen, uint16_t &AIstd) const;
  // Where the paragraph marks of a story stand in its tables: in a cell, ending one, or ending a
  // row (with its cells' widths in points). Only rows the file both defines and closes are
  // tables; the paragraphs of any other stay paragraphs.
  struct TTablePlace {
    int32_t Cp = 0;  // of the mark
    enum TKind : uint8_t { kInCell, kCellEnd, kRowEnd } Kind = kInCell;
    bool FirstOfRow = false, FirstOfTable = false;
    std::vector<double> Widths;
    // The cells' margins in points (left, top, right, bottom), each -1 where the row gives none.
    std::array<double, 4> Margins{-1, -1, -1, -1};
    double Left = 0;  // the first cell's left edge from the margin, in points
    // Each cell's borders as stored (top, left, bottom, right), for those the row gives.
    std::vector<std::array<uint32_t, 4>> Borders;
    // The table's own borders (top, left, bottom, right, between rows, between cells), for cells
    // that give none; whether the row is its table's last.
    std::array<uint32_t, 6> TableBorders{};
    bool LastOfTable = false;
    // Each cell's look as stored: its fill (none: no colour), its vertical merge (0 none, 1
    // continuing the cell above, 3 the first) and alignment (0 top, 1 centre, 2 bottom), and the
    // direction of its text as the model's cells hold it (0 across, 1 from the top down, 2 from
    // the bottom up).
    struct TCellLook {
      uint32_t Fill = 0xFF000000;
      uint8_t VertMerge = 0, VertAlign = 0, TextFlow = 0;
    };
    std::vector<TCellLook> Looks;
    double Height = 0;         // the row's height in points, 0 where it gives none
    bool ExactHeight = false;  // the height is the row's whole, not its least
    bool Header = false;       // a header row
    bool CantSplit = false;    // kept on one page
    int Autofit = -1;          // its table's columns fit their contents (1) or are fixed (0); -1 none
    int Align = -1;            // the row's place across its area: 0 left, 1 centre, 2 right; -1 none
    // Where a floating table stands, as its row gives it: whether it floats, what its places are
    // measured from (-1: the codes' default), its places across and down (twips, or the codes of
    // an alignment), and the room it keeps from the text on each side (twips; -1: none given; a
    // side without its own keeps none, as LibreOffice reads them).
    struct TFloat {
      bool Floats = false;
      int HorzFrom = -1, VertFrom = -1;
      int X = 0, Y = 0;
      int FromLeft = -1, FromRight = -1, FromTop = -1, FromBottom = -1;
    } Float;
  };
  std::vector<TTablePlace> TablePlaces(int32_t AFrom, int32_t ATo) const;
  // A floating table's place in the model, from its first row's.
  static void FloatTable(TKDNTAPX *ATAPX, const TTablePlace::TFloat &AFloat);
  // The property codes of the character properties at AOffs (in WordDocument) and their length;
  // nil when AOffs is 0 or they do not fit their page.
  const uint8_t *ChpxCodes(uint32_t AOffs, size_t &ALen) const;
  // The character properties at AOffs of a run in a paragraph of the style AParaIstd.
  void ReadChpx(TKDNCharRun *ARun, uint32_t AOffs, uint16_t AParaIstd);
  // The tracked change character properties mark: inserted or deleted, or their look changed, by
  // whom and when.
  struct TRMark {
    bool Inserted = false, Deleted = false;
    uint16_t AuthorIns = 0, AuthorDel = 0;
    uint32_t DateIns = 0, DateDel = 0;
    // Its properties changed: by whom and when.
    bool Formatted = false;
    uint16_t AuthorFmt = 0;
    uint32_t DateFmt = 0;
  };
  // The same into the properties AAdd gives (made when first asked for), and its tracked change.
  TRMark ReadCharProps(const std::function<TKDNCHPX *()> &AAdd, uint32_t AOffs, uint16_t AParaIstd) const;
  // The tracked change a mark read gives a run or a paragraph mark: nil for none, or where the
  // document keeps no changes.
  std::unique_ptr<TKDNRevisionData> MakeRevision(const TRMark &AMark);
  // The character a symbol of the character properties at AChpx stands for; AChar without one.
  Char SymbolChar(uint32_t AChpx, Char AChar) const;
  // Whether the character properties at AChpx mark a picture in the text (its stored place).
  bool IsPictureMark(uint32_t AChpx) const;
  // The size in points a picture in the text is shown at, from its header in the data stream
  // that the character properties at AChpx point to; false where they point to none.
  bool PictureSize(uint32_t AChpx, double &AWidth, double &AHeight) const;
  // Whether the file's drawing keeps pictures (of shapes floating over or beside the text).
  bool DrawingHoldsPictures() const;
  void DoBorder(TKDNDocPropBorder *ABorder, const uint8_t *ABrc);
  void AddUnknownSprm(uint16_t ACode);

  TKDNLogDocEditor *FDoc;
  TKDNDocFIB FFIB;
  std::vector<TKDNTextChunk> FTextChunks;
  String FText;
  std::unique_ptr<TKdMSWordStreams> FStreams;
  std::unique_ptr<TKDNDocFonts> FFonts;
  std::vector<String> FUnknownSprm;
  std::vector<TRange> FChpx;
  std::vector<TRange> FPapx;
  int FMainTextParas = 0;
  // The page setup of each section but the last, by the position of the mark ending it.
  std::map<int32_t, std::unique_ptr<TKDNSEP>> FSectionEnds;
  // Every section's page setup in order (the last the document's); nil for a section not read.
  std::vector<TKDNSEP *> FSections;
  // The file holds pictures, which are not read.
  bool FHoldsPictures = false;
  // The protection the document properties put in force, and whether changes are tracked as made.
  TKDNDOPProtectionEditing FProtect{};
  bool FRevMarking = false;
  // Property pages the bin tables name past the end of the file.
  size_t FPagesPastEnd = 0;
  // A section's own story is being built: no bookmark or comment range is made (the document's
  // lists hold none of its paragraphs).
  bool FKeptStory = false;
  // Where each story starts (main text, footnotes, headers, comments, endnotes, text boxes,
  // header text boxes) and where the last ends.
  std::array<int32_t, 8> FStory{};
  TPlc FFtnTxt, FEdnTxt, FAtnTxt, FAtnRef;
  std::vector<String> FAtnOwners;
  // The points of bookmarks and comment ranges by position (ends before beginnings at one place),
  // the bookmarks' names and the bookmarks and comments begun so far, by index.
  std::multimap<int32_t, TPoint> FPoints;
  std::vector<String> FBookmarkNames;
  std::map<uint32_t, TKDNBookmark *> FBookmarks;
  std::map<uint32_t, TKDNComment *> FRangeComments;
  std::set<uint32_t> FEndedComments;
  // The shapes of the main text (their anchors and file shape addresses), and the text boxes: their
  // ranges of the whole text, and whether a shape showed them.
  TPlc FSpaMom;
  // The shapes of the headers (their anchors and file shape addresses), and the marks of those that
  // draw text along a path, by position in the whole text.
  TPlc FSpaHdr;
  std::map<int32_t, TMark> FHeaderMarks;
  struct TTextBoxStory {
    int32_t From, To;
    bool Shown = false;
  };
  std::vector<TTextBoxStory> FTextBoxStories;
  // The text boxes a shape of the main text shows (by the shape's index): the story of each, and
  // its rectangle in points from the anchor's place of reference; those of a group are its members.
  struct TPlacedTextBox {
    size_t Story;
    bool InGroup;
    double Left, Top, Right, Bottom;
    uint32_t Id;  // of the shape showing it
  };
  // Whether each shape of the main text is outlined and filled, and its text box grows to fit its
  // text, by shape id.
  std::map<uint32_t, TArtLook> FShapeLooks;
  std::map<uint32_t, std::vector<TPlacedTextBox>> FShapeTextBoxes;
  struct TDocLevel {
    bool Defined = false;
    int32_t Start = 1;
    uint8_t Nfc = 0;
    uint8_t Follow = 0;
    String Text;  // "%1" for the first level's number
    double IndentLeft = 0, IndentFirst = 0;
  };
  struct TDocList {
    uint32_t Lsid = 0;
    std::array<TDocLevel, 9> Levels;
  };
  struct TDocLfo {
    uint32_t Lsid = 0;
    std::array<int32_t, 9> StartAt{-1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::array<TDocLevel, 9> Levels;  // levels of its own; the list's where not Defined
    TKDNNumberingsList *Model = nullptr;
  };
  // The character properties that switch on and off (bold, italic, hidden, ...), in the order of
  // kToggleCodes.
  static constexpr size_t kToggleCount = 13;
  struct TStyleList {
    uint16_t Base = 0xFFF;
    uint16_t Sti = 0xFFE;  // its built-in identifier (FFE hex: none, a style of the file's own)
    uint8_t Kind = 0;      // 1 paragraph style, 2 character style
    // The style's own operand of each switch (FF hex: it sets none).
    std::array<uint8_t, kToggleCount> Toggles{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // Its size in half-points, that of complex-script text and its font, -1 where it sets none.
    int32_t Hps = -1, HpsBi = -1, Ftc = -1;
    // A paragraph style's own paragraph property codes.
    std::vector<uint8_t> ParaSprms;
    String Name;
    // The model's style of this name (its properties stand in the paragraphs and runs, as read).
    TKDNStyle *Model = nullptr;
  };
  // The model's styles of the file's paragraph and character styles, by name.
  void MakeStyles();
  // The sizes (Latin and complex-script) and font a style gives through the styles it is based
  // on; unchanged where none sets them.
  void StyleChars(uint16_t AIstd, int32_t &AHps, int32_t &AHpsBi, int32_t &AFtc) const;
  // The value a style gives a switch through the styles it is based on (off beneath them all),
  // and in ASets whether any of them sets it.
  bool StyleToggle(uint16_t AIstd, size_t AToggle, bool &ASets) const;
  std::vector<TDocList> FLists;
  std::vector<TDocLfo> FLfos;
  std::vector<TStyleList> FStyleLists;
  int32_t FDefaultFtc = -1;  // the font of text whose styles name none; -1: the editor's
  // The authors of tracked changes, and the number of the last change read.
  std::vector<String> FRMarkAuthors;
  int32_t FRevisionId = 0;
};

}  // namespace kdn
