#include "KDNReadODT.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "KDNReadODTFrames.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNMemoryBudget.h"
#include "foundation/KDNUtils.h"
#include "foundation/xsbKDNPUtils.h"
#include "foundation/xsbKDNPXML.h"
#include "foundation/xsbKDNPXMLUtils.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "model/KDNRevision.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"
#include "xmlODT.h"

namespace kdn {

namespace {

// Tables nest no deeper than this; the rows and cells of deeper tables are read as paragraphs of
// the innermost table's cell, so that a hostile file cannot build an unbounded tree.
constexpr int kMaxTableDepth = 16;
// The highest number a list may start at: a count far beyond it is no document's.
constexpr int32_t kMaxListStart = 1 << 30;
// Frames in text boxes in frames nest no deeper than this; a deeper frame is skipped with its
// text, so that a hostile file cannot build an unbounded tree of sub-documents.
constexpr size_t kMaxFrameDepth = 8;
// Sections a document is read with at most.
constexpr size_t kMaxSections = 1000;
// Blanks that one text:s may stand for (its text:c); more is not text but an attack on memory.
constexpr int kMaxSpaces = 1024;

// A page number a page starts at: digits ("auto", or nothing, counts on).
bool IsPageNumber(std::string_view AValue) {
  return !AValue.empty() && AValue.size() <= 9 &&
         std::all_of(AValue.begin(), AValue.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsOdfBlank(char C) {
  return C == ' ' || C == '\t' || C == '\r' || C == '\n';
}

// Elements whose content is not the text of the paragraph or block they stand in: note bodies,
// comments, frames, change records, declarations, index sources and column definitions.
bool IsSkipped(std::string_view AName) {
  static constexpr std::string_view kSkipped[] = {
      "office:annotation",
      "office:annotation-end",
      "office:forms",
      "text:note-body",
      "text:tracked-changes",
      "text:changed-region",
      "text:change",
      "text:change-start",
      "text:change-end",
      "text:sequence-decls",
      "text:variable-decls",
      "text:user-field-decls",
      "text:dde-connection-decls",
      "text:hidden-text",
      "text:ruby-text",
      "text:soft-page-break",
      // A list label as another program counted it: labels are counted here.
      "text:number",
      "draw:text-box",
      "draw:frame",
      "draw:a",
      "draw:custom-shape",
      "draw:rect",
      "draw:line",
      "draw:g",
      "svg:desc",
      "svg:title",
      "table:table-columns",
      "table:table-column",
      "table:table-column-group",
      "table:table-header-columns",
      "table:covered-table-cell",
  };
  for (std::string_view s : kSkipped)
    if (s == AName) return true;
  // The templates of indexes (text:table-of-content-source and the like).
  return AName.size() > 7 && AName.substr(AName.size() - 7) == "-source";
}

// Block-level elements whose children are read as if they stood in place of the element.
bool IsBlockContainer(std::string_view AName) {
  static constexpr std::string_view kContainers[] = {
      "text:section",          "text:list",
      "text:list-item",        "text:list-header",
      "text:index-body",       "text:index-title",
      "text:table-of-content", "text:illustration-index",
      "text:table-index",      "text:object-index",
      "text:user-index",       "text:alphabetical-index",
      "text:bibliography",     "text:numbered-paragraph",
  };
  for (std::string_view s : kContainers)
    if (s == AName) return true;
  return false;
}

// Element groups of a table whose rows belong to the table itself.
bool IsRowGroup(std::string_view AName) {
  return AName == "table:table-header-rows" || AName == "table:table-rows" || AName == "table:table-row-group";
}

// The lists of one load, as the model counts them: each list of the file (a list element that
// does not continue another) is one model list over its list style, made when its first label
// is needed; list styles come from the part being read, then from the styles part. A list that
// names no style shows bullets (its paragraphs' styles do not number them).
class TKDNODTLists {
 public:
  TKDNODTLists(TKDNNumberings *ANumberings, const TKDNOdtStyles *ALocal, const TKDNOdtStyles *AShared)
      : FNumberings(ANumberings), FLocal(ALocal), FShared(AShared) {
    static const char *const kBullets[] = {"\u2022", "\u25E6", "\u25AA"};
    for (int i = 0; i < TKDNOdtListStyle::kLevels; ++i) {
      FDefault.FDefined[i] = true;
      TKDNOdtListLevel &level = FDefault.FLevels[i];
      level.Bullet = true;
      level.Format.clear();
      level.BulletChar = kBullets[i % 3];
      level.IndentLeft = 18.0 * (i + 1);
      level.IndentFirst = -18.0;
    }
  }

  // A list element at the top of a list: the index of its list record, a new one unless it
  // continues another (by id, or the last list of its style).
  int BeginList(const std::string &AStyle, const std::string &AId, const std::string &AContinueList,
                bool AContinueNumbering) {
    int index = -1;
    if (auto it = FById.find(AContinueList); !AContinueList.empty() && it != FById.end()) {
      index = it->second;
    } else if (AContinueNumbering) {
      auto last = FLastByStyle.find(AStyle);
      if (last != FLastByStyle.end()) index = last->second;
    }
    if (index < 0) {
      index = static_cast<int>(FLists.size());
      FLists.push_back({FindStyle(AStyle), nullptr});
    }
    if (!AId.empty()) FById.emplace(AId, index);
    FLastByStyle[AStyle] = index;
    return index;
  }

  // The level a labelled paragraph of the list takes. AStart >= 0 starts the count again there.
  TKDNNumbering *Level(int AList, int ALevel, int32_t AStart) {
    if (AList < 0 || AList >= static_cast<int>(FLists.size()) || !FNumberings) return nullptr;
    TRecord &rec = FLists[static_cast<size_t>(AList)];
    if (!rec.Model) rec.Model = MakeList(rec.Style);
    if (!rec.Model || rec.Model->Count() == 0) return nullptr;
    const int level = std::clamp(ALevel, 0, rec.Model->Count() - 1);
    if (AStart < 0) return rec.Model->GetItems(level);
    // A new start: a list of the same levels that counts on with this one, anew from here.
    TKDNNumberingsList *restart = NewList(rec.Model->Count() - 1);
    if (!restart) return rec.Model->GetItems(level);
    for (int l = 0; l < rec.Model->Count() && l < restart->Count(); ++l)
      restart->GetItems(l)->Assign(rec.Model->GetItems(l));
    restart->FCountsWithId = rec.Model->FId;
    restart->FRestartLevels = static_cast<uint16_t>(1u << level);
    restart->GetItems(level)->FStartVal = AStart;
    return restart->GetItems(level);
  }

  // The text's left indent at a level of the list, for its paragraphs without a label.
  double IndentOf(int AList, int ALevel) const {
    if (AList < 0 || AList >= static_cast<int>(FLists.size())) return 0;
    return FLists[static_cast<size_t>(AList)]
        .Style->FLevels[std::clamp(ALevel, 0, TKDNOdtListStyle::kLevels - 1)]
        .IndentLeft;
  }

 private:
  struct TRecord {
    const TKDNOdtListStyle *Style;
    TKDNNumberingsList *Model;
  };

  const TKDNOdtListStyle *FindStyle(const std::string &AName) const {
    const TKDNOdtListStyle *style = AName.empty() || !FLocal ? nullptr : FLocal->FindListStyle(AName);
    if (!style && !AName.empty() && FShared) style = FShared->FindListStyle(AName);
    return style ? style : &FDefault;
  }

  TKDNNumberingsList *NewList(int AMaxLevel) {
    // Fresh ids, past those of lists the document already holds.
    int32_t id = 0;
    for (int i = 0; i < FNumberings->Count(); ++i) id = std::max(id, FNumberings->GetItems(i)->FId + 1);
    FNumberings->Add(id, AMaxLevel);
    return FNumberings->FindList(id);
  }

  TKDNNumberingsList *MakeList(const TKDNOdtListStyle *AStyle) {
    // The model counts nine levels; deeper ones take the ninth.
    TKDNNumberingsList *list = NewList(8);
    if (!list) return nullptr;
    for (int i = 0; i < list->Count(); ++i) {
      const TKDNOdtListLevel &def = AStyle->FLevels[i];
      TKDNNumbering *level = list->GetItems(i);
      level->FStyleEx = anstxNone;
      level->FAlign = kdptaLeft;
      level->FSuffix = def.Follow;
      level->FStartVal = def.Start;
      if (!AStyle->FDefined[i]) {
        // A level the style does not define shows no label.
        level->FStyle = anstNone;
        level->FText.clear();
      } else if (def.Bullet) {
        level->FStyle = anstBullet;
        level->FText = UTF8ToString(def.BulletChar.empty() ? std::string("\u2022") : def.BulletChar);
      } else {
        level->FStyle = NumberStyle(def.Format);
        String text = UTF8ToString(def.Prefix);
        if (level->FStyle != anstNone) {
          // The numbers of the levels the label shows, joined by points ("1.2.3").
          for (int k = i - def.DisplayLevels + 1; k <= i; ++k) {
            if (k < 0) continue;
            if (k > i - def.DisplayLevels + 1 && k > 0) text += u'.';
            text += u'%';
            text += IntToStr(k + 1);
          }
        }
        text += UTF8ToString(def.Suffix);
        level->FText = text;
      }
      level->FPAPX->SetIndentLeft(def.IndentLeft);
      if (def.IndentFirst < 0)
        level->FPAPX->SetIndentHanging(-def.IndentFirst);
      else
        level->FPAPX->SetIndentFirstLine(def.IndentFirst);
    }
    return list;
  }

  static TKDNNumberingStyleType NumberStyle(const std::string &AFormat) {
    if (AFormat.empty()) return anstNone;
    if (AFormat == "a") return anstLowerLetter;
    if (AFormat == "A") return anstUpperLetter;
    if (AFormat == "i") return anstLowerRoman;
    if (AFormat == "I") return anstUpperRoman;
    // Arabic numbers, and the numbers of other scripts, count in decimals.
    return anstDecimal;
  }

  TKDNNumberings *FNumberings;
  const TKDNOdtStyles *FLocal;
  const TKDNOdtStyles *FShared;
  TKDNOdtListStyle FDefault;
  std::vector<TRecord> FLists;
  std::unordered_map<std::string, int> FById;
  std::unordered_map<std::string, int> FLastByStyle;
};

// Walks the body of a part and builds paragraphs, runs and tables: the body text of the
// content part, or the headers and footers of a master page of the styles part.
class TKDNODTBodyReader : public TXsbReadXML {
 public:
  enum TMode : uint8_t {
    kMain,     // the body text
    kSubDocs,  // only the paragraphs of note bodies, when the notes are not read as notes, in
               // document order: the other elements are searched for them, their own text is not
               // read
    kMaster,   // the headers and footers of one master page
  };
  TKDNODTBodyReader(const TKDNOdtStyles *AStyles, TKDNODTLists *ALists, TKDNLogParas *AParas, TMode AMode)
      : FStyles(AStyles), FLists(ALists), FRoot(AParas), FMode(AMode) {
    SetMixedContent(true);
    SetPreserveSpaces(true);
  }

  void BeginTag() override;
  void EndTag() override;
  // Closes what a truncated part left open.
  void Finish();
  // For kMaster: the headers and footers read, each a master page's element (by the master page's
  // name and the element's) and the paragraphs it fills.
  struct TMasterTarget {
    std::string Master, Element;
    TKDNLogParas *Paras;
  };
  void SetMasters(std::vector<TMasterTarget> ATargets) {
    FTargets = std::move(ATargets);
    for (const TMasterTarget &target : FTargets) FTargetMasters.insert(target.Master);
  }
  // The style of the first paragraph of the body.
  const std::string &FirstParaStyle() const { return FFirstParaStyle; }
  // For kMain: the master page the body's first paragraph or table names (empty when none), and
  // the page number it starts at.
  const std::string &FirstMaster() const { return FFirstMaster; }
  const std::string &FirstPageNumber() const { return FFirstPageNumber; }
  // For kMain: the sections that paragraphs and tables of the body after the first start by
  // naming a master page, in order.
  const std::vector<TKDNOdtSectionStart> &SectionStarts() const { return FSectionStarts; }
  // For kMain and kSubDocs: notes are read into the document's notes at their marks (kMain) and
  // not sought (kSubDocs).
  void SetNotes(TKDNLogDocEditor *ADoc) { FNotesDoc = ADoc; }
  // For kMain: tracked changes are read into the document's revisions: deleted text where it was
  // deleted, inserted text marked as inserted.
  void SetRevisions(TKDNLogDocEditor *ADoc) { FRevisionDoc = ADoc; }
  // Bookmarks and comments are read, the comments into ADoc's list.
  void SetMarks(TKDNLogDocEditor *ADoc) { FMarksDoc = ADoc; }
  // For kMain and kMaster: frames that hold a text box become text-box shapes at their anchors,
  // their text sub-documents of ADoc; their graphic styles are looked up in ALocal, then AShared.
  // Which custom shapes of the part read draw their text along a path (KDNOdfTextPathShapes).
  void SetTextPaths(std::vector<bool> AShapes) { FTextPaths = std::move(AShapes); }
  void SetTextBoxes(TKDNLogDocEditor *ADoc, const TKDNOdtStyles *ALocal, const TKDNOdtStyles *AShared) {
    FBoxes = ADoc;
    FLocalStyles = ALocal;
    FSharedStyles = AShared;
  }

 private:
  enum TKind : uint8_t {
    kOutside,   // before the body text: only the path to it is followed
    kSkip,      // skipped with its content
    kBlocks,    // paragraphs and tables go to the frame's paragraph list
    kTable,     // rows go to the frame's table
    kRow,       // cells go to the frame's row
    kPara,      // the paragraph itself
    kInline,    // a span, link or other element of a paragraph whose text is read
    kSeek,      // looked through for note bodies
    kFrame,     // a frame: its text box is read, the rest of it skipped
    kChanges,   // the record of tracked changes: their authors, dates and deleted text
    kComment,   // a comment: its author, date, initials and paragraphs
    kTextPath,  // the words a shape draws along its path
    kGroup,     // a group of shapes: its frames, shapes and groups are read, the rest skipped
    kForms,     // the forms of the text: their controls' kinds, names and values
  };
  struct TFrame {
    TKind Kind;
    TKDNLogParas *Paras = nullptr;       // kBlocks: where blocks go
    TKDNTable *Table = nullptr;          // kTable
    TKDNTableRow *Row = nullptr;         // kRow
    TKDNAutoTextStyle *Style = nullptr;  // kPara, kInline: the text style in force
    int TableDepth = 0;
    // Inside a list: the list record, the level of its items, and the frame of the item whose
    // paragraphs are read (-1 outside a list).
    int List = -1;
    int ListLevel = -1;
    int Item = -1;
    // kBlocks of a list item: a header item (no label), its new start, whether its label was
    // given (to its first paragraph).
    bool ItemHeader = false;
    bool ItemLabelled = false;
    int32_t ItemStart = -1;
    // kBlocks of a note's body: the note, whose mark its first paragraph gets.
    TKDNFootnoteItem *Note = nullptr;
    bool Endnote = false;
    bool NoteMarked = false;
    // The note's own mark, which stands in place of its number (empty: it is numbered).
    std::string NoteLabel = {};
    // kBlocks of a text box's text; of a shape's text (which stands in the shape itself, so that
    // its end ends the shape too).
    bool TextBox = false;
    bool ShapeText = false;
    // kTable of a table's header rows (table:table-header-rows) and the frames within.
    bool HeaderRows = false;
    // kChanges: what the text read here is (0 nothing, 1 author, 2 date, 3 deleted text).
    uint8_t ChangeField = 0;
    // kInline of a reference that shows its target's list number.
    bool NumberRef = false;
    // kInline of the content control whose runs are read.
    bool Control = false;
    // kSkip of a form field's mark, whose parameters are its data.
    bool FormMark = false;
    // kInline of a cross-reference read as a field: the marker its result follows.
    TKDNCharRunLinked *RefSeparator = nullptr;
    // kComment: what the text read here is (0 nothing, 1 author, 2 date, 3 initials, 4 the
    // comment's own text).
    uint8_t CommentField = 0;
  };
  // A tracked change as recorded.
  struct TChange {
    TKDNRevisionType Kind{};
    std::string Author, Date;
    std::string Deleted;
    // The deleted text paragraph by paragraph, where it holds paragraphs: two or more hold the
    // marks between them.
    std::vector<std::string> DeletedParas;
    Integer Id = 0;
  };
  // The paragraph being read when a note's body starts, taken up again after it.
  struct TParaState {
    TKDNLogPara *Para;
    TKDNCharRun *Run;
    TKDNAutoTextStyle *RunStyle;
    String RunText;
    bool AfterBlank;
    // The content control around the paragraph's runs: not the note's or the text box's.
    String Control;
  };

  TFrame &Top() { return FStack.back(); }
  void Push(TKind AKind) {
    TFrame f = FStack.empty() ? TFrame{kOutside} : Top();
    f.Kind = AKind;
    // Only the frame of a note's body (or of the note) holds the note.
    f.Note = nullptr;
    f.NoteMarked = false;
    f.NoteLabel.clear();
    f.TextBox = false;
    f.ShapeText = false;
    f.NumberRef = false;
    f.Control = false;
    f.FormMark = false;
    f.RefSeparator = nullptr;
    FStack.push_back(f);
  }
  void BeginOutside(std::string_view AName);
  void BeginSeek(std::string_view AName);
  void BeginBlock(std::string_view AName);
  void BeginInline(std::string_view AName);
  void BeginNote();
  // A page number or page count: a field of the page it shows on. False for any other element,
  // and for a number the page's own field cannot show.
  bool BeginPageField(std::string_view AName, TKDNAutoTextStyle *AInherited);
  // A table's look as its style AStyle gives it: its place across its area, its fixed layout.
  void TableLook(TKDNTable *ATable, const std::string &AStyle);
  void BeginChange(std::string_view AName);
  // Deleted text that held paragraph marks, at its place in the paragraph read: the paragraph ends
  // there with its mark deleted, each paragraph deleted whole follows, and the text after the
  // change goes on in a paragraph of its own (so that rejecting the change gives the paragraphs
  // back).
  void DeleteParaMarks(const std::string &AId, const std::vector<std::string> &AParas);
  void AddChangeText(const std::string &AText);
  // The revision of a tracked change of the record, nil when it is not recorded.
  std::unique_ptr<TKDNRevisionData> ChangeRevision(const std::string &AId) const;
  // The note being read shows ALabel instead of a number: its reference is followed by the mark's
  // text, and it takes no number from the notes' count.
  void CustomNoteMark(const std::string &ALabel);
  void BeginNoteBody();
  void EndNoteBody();
  // The paragraph being read is set aside while a note's body or a text box is read (with the
  // blank rule's state it is taken up again with), and taken up again after it.
  void SaveOuterPara(bool AAfterBlank);
  void RestoreOuterPara();
  // A frame, or a shape (which holds its text itself): its attributes are kept until its text box
  // (if it has one), or the shape's first paragraph or table, is met.
  void BeginFrame(bool AShape);
  // A group of shapes (draw:g): each frame or shape in it, and in the groups it holds, is read as
  // one standing alone, placed as the group is.
  void BeginGroup();
  void BeginGroupChild(std::string_view AName);
  // At the end of the outermost group: members at different places within it stand each at its
  // own offset, where the group is placed by an edge or the centre.
  void EndGroup();
  // A child of a frame: its first text box becomes a shape at the frame's anchor, whose text is
  // read next; so does a shape's text from its first paragraph or table on; anything else is
  // skipped.
  void BeginFrameChild(std::string_view AName);
  void EndTextBox();
  // The words of a WordArt shape: its paragraphs' text, one blank between paragraphs and for each
  // run of blanks.
  void BeginTextPathChild(std::string_view AName);
  void AddTextPathText(const std::string &AText);
  // At the end of the innermost frame: a WordArt shape takes its words.
  void EndTextPath();
  // Frames become text boxes here, and this one is not nested too deep.
  bool TakesFrame() const { return FBoxes && FFrames.size() < kMaxFrameDepth; }
  // The paragraph a frame that stands between blocks is anchored in: the one before it, else a
  // new empty one.
  TKDNLogPara *BlockAnchor(TKDNLogParas *AParas);
  // A paragraph or table of the body (not of a note, a text box or a cell) of the style AStyle
  // begins: where the style names a master page, a new section begins with it.
  void BodyBlock(const std::string &AStyle, bool ATable);
  // AStyle: the paragraph style the paragraph names.
  void StartPara(TKDNLogParas *AParas, const std::string &AStyle = {});
  // A note's first paragraph: the note's mark, set apart from the text as a hanging label.
  void MarkNote(TFrame &ANote);
  // The margins and first-line indent the paragraph style AStyle and those it rests on give.
  void IndentPara(const std::string &AStyle);
  TKDNAutoTextStyle *StyleOf(TKDNAutoTextStyle *AInherited) const;
  std::string AttributeValue(std::string_view AName) const;
  // Text of the paragraph under the white-space rule of the format: every run of blanks, tabs and
  // line ends is one blank, and blanks at the paragraph's start are dropped.
  void AddText(const std::string &AText);
  // The text after the tag just read, for whichever part of the document takes it (a run, a
  // comment's author or lines, a change's author or deleted text, a text path): each is gathered,
  // collapsed and widened, so a long text asks the load's budget for those copies here, before any
  // is taken.
  std::string TakenText() {
    std::string text = Text();
    KDNBudgetReserveLarge(static_cast<int64_t>(text.size()) * 8);
    return text;
  }
  void AddSpaces(int ACount);
  void CloseRun();
  void EndPara();

  // Bookmarks and comments of the paragraph: false for any other element.
  bool BeginMark(std::string_view AName);
  void BeginCommentChild(std::string_view AName);
  void AddCommentText(const std::string &AText);
  void EndComment();
  // Whether a range begun earlier has nothing in it up to the paragraph's end so far: then it stays
  // a single marker.
  bool RangeIsEmpty(TKDNFieldSelection *ASelection) const;
  // An entry of a table of contents or of the index (text:toc-mark, text:alphabetical-index-mark
  // and their -start and -end forms): a TC or XE field without a result. False for any other
  // element.
  bool BeginEntryMark(std::string_view AName);
  // A form field's check box or list as a fieldmark holds it (the point form, whose data are its
  // parameters): the model's form field. False for any other element.
  bool BeginFormField(std::string_view AName);
  // A parameter of the form field's mark, and its end, where the field is made.
  void AddFormParam();
  void EndFormField();
  // A form field of text as a range holds it (a start, its text, an end): the model's form field of
  // text showing that text. False for any other element.
  bool BeginFormTextRange(std::string_view AName);
  // An element of the text's forms: a control's kind, name and values, kept by its id for the
  // controls of the text that show it.
  void BeginFormsChild(std::string_view AName);
  // A control of the text (draw:control): the model's form field of its form control's kind.
  void AddFormControl(const std::string &AId);
  // The properties of the content control begun here, as a package's control holds them.
  String ControlProps() const;
  using TAttrs = std::vector<std::pair<std::string, std::string>>;
  void AddEntryField(bool AToc, const std::string &AText, const TAttrs &AAttrs);
  // A cross-reference to a bookmark's text or page: a field whose result is the text read next.
  void BeginReference();
  void EndReference();
  // The paragraph list of the story being read.
  TKDNLogParas *Story() const;

  void BeginList(std::string_view AName);
  // Gives the paragraph just begun its list label, or its list's indent.
  void NumberPara();

  const TKDNOdtStyles *FStyles;
  TKDNODTLists *FLists;
  TKDNLogParas *FRoot;
  TMode FMode;
  std::vector<TMasterTarget> FTargets;
  std::unordered_set<std::string> FTargetMasters;
  // The master page whose headers are read, and those read before (the first of a name counts).
  std::string FMaster;
  std::unordered_set<std::string> FMastersRead;
  std::string FFirstParaStyle;
  bool FFirstParaSeen = false;
  std::string FFirstMaster, FFirstPageNumber;
  bool FBodyBlockSeen = false;
  const TKDNOdtMasterPage *FInForce = nullptr;
  std::vector<TKDNOdtSectionStart> FSectionStarts;
  std::vector<TFrame> FStack;
  TKDNLogDocEditor *FNotesDoc = nullptr;
  TKDNLogDocEditor *FRevisionDoc = nullptr;
  TKDNLogDocEditor *FMarksDoc = nullptr;
  std::unordered_map<std::string, TChange> FChanges;
  std::string FChangeId;
  // Bookmarks and commented ranges still open, by name; the comment being read and its lines.
  // A range ends only in the story (the body, a note, a text box) it began in.
  template <typename T>
  struct TOpenRange {
    T *Item;
    TKDNLogParas *Story;
  };
  std::unordered_map<std::string, TOpenRange<TKDNBookmark>> FOpenBookmarks;
  std::unordered_map<std::string, TOpenRange<TKDNComment>> FOpenComments;
  struct TCommentRead {
    TKDNComment *Comment = nullptr;
    std::string Name, Author, Date, Initials;
    std::vector<std::string> Lines;
    bool AfterBlank = true;
  };
  TCommentRead FComment;
  // The insertion whose text is being read, empty outside one; so the formatting change.
  std::string FInsertion;
  std::string FFormatChange;
  // The properties of the content control whose runs are read (empty outside one).
  String FControl;
  // The form field whose mark is read.
  struct TFormMark {
    bool Open = false;
    bool Box = false;
    bool Checked = false;
    int Selected = -1;
    std::string Name;
    std::vector<std::string> Entries;
  };
  TFormMark FFormMark;
  // The form field of text whose range is read: its name, its paragraph and where its text begins
  // there (Para nil outside one).
  struct TFormTextRange {
    TKDNLogPara *Para = nullptr;
    int FirstRun = 0;
    std::string Name;
  };
  TFormTextRange FFormText;
  // The controls of the text's forms by id, and the one being read.
  struct TFormControl {
    enum TKind : uint8_t { kText, kCheckBox, kList } Kind = kText;
    std::string Name, Value, Current;
    bool HasCurrent = false;
    bool Checked = false, DefaultChecked = false;
    int32_t MaxLength = 0;
    // A list's entries, the one chosen and the one chosen at first (-1: none said).
    std::vector<std::string> Entries;
    int Chosen = -1, Default = -1;
  };
  std::unordered_map<std::string, TFormControl> FControls;
  TFormControl *FControlRead = nullptr;
  std::vector<TParaState> FOuterParas;
  // Entries begun by a -start mark and not yet ended, by id: their paragraph, where their text
  // begins in it, and the attributes of the start.
  struct TOpenEntry {
    TKDNLogPara *Para;
    int FirstRun;
    bool Toc;
    TAttrs Attrs;
  };
  std::unordered_map<std::string, TOpenEntry> FOpenEntries;
  // The frames open around the element read, innermost last, and whether each one's text box was
  // read (only the first counts).
  struct TFrameRecord {
    TKDNOdtFrame Attrs;
    bool Read = false;
    bool Shape = false;  // a drawing shape, whose text stands in it without a text box
    // A shape that draws its text along its path (WordArt), and the shape made of it.
    bool TextPath = false;
    TKDNGraphicShape *Art = nullptr;
    std::string ArtText;
    // A member of the innermost group open.
    bool InGroup = false;
  };
  std::vector<TFrameRecord> FFrames;
  // The groups open around the element read, innermost last: what places them (the outermost
  // group's anchor, style and stacking order), and the shapes made of their members with the
  // offsets each was given.
  struct TGroupMember {
    TKDNGraphicShape *Shape;
    double X, Y;
  };
  struct TGroupRecord {
    std::string AnchorType, StyleName, ZIndex;
    std::vector<TGroupMember> Members;
  };
  std::vector<TGroupRecord> FGroups;
  void AddGroupMember(const TFrameRecord &AFrame, TKDNGraphicShape *AShape);
  std::vector<bool> FTextPaths;
  // The custom shapes met so far, and whether the last one draws its text along its path.
  size_t FCustomShapes = 0;
  bool FShapeTextPath = false;
  TKDNLogDocEditor *FBoxes = nullptr;
  const TKDNOdtStyles *FLocalStyles = nullptr;
  const TKDNOdtStyles *FSharedStyles = nullptr;
  // Text boxes open around the element read.
  int FBoxDepth = 0;
  // The paragraph being read, the run text not yet given to its run, and the run.
  TKDNLogPara *FPara = nullptr;
  TKDNCharRun *FRun = nullptr;
  TKDNAutoTextStyle *FRunStyle = nullptr;
  String FRunText;
  bool FAfterBlank = true;
  bool FDone = false;       // the body text was entered: a second one is not read
  bool FFinishing = false;  // closing after the walk: no text is at hand
};

std::string TKDNODTBodyReader::AttributeValue(std::string_view AName) const {
  const TXsbXMLAttributeList &a = *Attributes();
  for (int i = 0; i < a.Count(); ++i)
    if (a.GetAttributes(i) == AName) return a.GetValues(i);
  return {};
}

TKDNAutoTextStyle *TKDNODTBodyReader::StyleOf(TKDNAutoTextStyle *AInherited) const {
  std::string name = AttributeValue("text:style-name");
  if (name.empty()) return AInherited;
  TKDNAutoTextStyle *style = FStyles ? FStyles->FindTextStyle(name) : nullptr;
  return style ? style : AInherited;
}

void TKDNODTBodyReader::BeginTag() {
  std::string_view name = QNameView();
  // The tables of shapes' text come in the extension's names, the same elements as the format's.
  std::string extension;
  if (name.substr(0, 11) == "loext:table") {
    extension = "table:" + std::string(name.substr(6));
    name = extension;
  }
  if (name == "draw:custom-shape") {
    FShapeTextPath = FCustomShapes < FTextPaths.size() && FTextPaths[FCustomShapes];
    ++FCustomShapes;
  }
  TKind kind = FStack.empty() ? kOutside : Top().Kind;
  switch (kind) {
    case kTextPath:
      BeginTextPathChild(name);
      break;
    case kOutside:
      BeginOutside(name);
      break;
    case kSeek:
      BeginSeek(name);
      break;
    case kSkip:
      // The parameters of a form field's mark, its own children.
      if (Top().FormMark && name == "field:param") AddFormParam();
      Push(kSkip);
      break;
    case kBlocks:
    case kTable:
    case kRow:
      BeginBlock(name);
      break;
    case kPara:
    case kInline:
      BeginInline(name);
      break;
    case kChanges:
      BeginChange(name);
      break;
    case kComment:
      BeginCommentChild(name);
      break;
    case kFrame:
      BeginFrameChild(name);
      break;
    case kGroup:
      BeginGroupChild(name);
      break;
    case kForms:
      BeginFormsChild(name);
      break;
  }
  if (HasText() && !FStack.empty() && Top().Kind == kChanges) AddChangeText(TakenText());
  if (HasText() && !FStack.empty() && Top().Kind == kComment) AddCommentText(TakenText());
  if (HasText() && !FStack.empty() && Top().Kind == kTextPath) AddTextPathText(TakenText());
  // The text after a start tag is the element's first content.
  if (HasText() && !FStack.empty() && (Top().Kind == kPara || Top().Kind == kInline)) AddText(TakenText());
}

void TKDNODTBodyReader::BeginOutside(std::string_view AName) {
  size_t depth = FStack.size();
  for (size_t i = 0; i < depth; ++i)
    if (FStack[i].Kind != kOutside) {
      Push(kSkip);
      return;
    }
  if (FMode == kMaster) {
    // office:document-styles/office:master-styles/style:master-page (of a name read)/its headers.
    static constexpr std::string_view kPath[] = {"office:document-styles", "office:master-styles", "style:master-page"};
    bool onPath = depth < 3 && AName == kPath[depth];
    if (onPath && depth == 2) {
      FMaster = AttributeValue("style:name");
      onPath = FTargetMasters.count(FMaster) > 0 && FMastersRead.insert(FMaster).second;
    }
    if (onPath) {
      Push(kOutside);
      return;
    }
    if (depth == 3)
      for (const TMasterTarget &target : FTargets)
        if (target.Master == FMaster && AName == target.Element) {
          Push(kBlocks);
          Top().Paras = target.Paras;
          return;
        }
    Push(kSkip);
    return;
  }
  // The path office:document-content/office:body/office:text, first match per level.
  static constexpr std::string_view kPath[] = {"office:document-content", "office:body", "office:text"};
  bool onPath = depth < 3 && AName == kPath[depth];
  if (!onPath || FDone) {
    Push(kSkip);
    return;
  }
  Push(kOutside);
  if (depth == 2) {
    FDone = true;
    Top().Kind = FMode == kSubDocs ? kSeek : kBlocks;
    Top().Paras = FRoot;
  }
}

void TKDNODTBodyReader::BeginList(std::string_view AName) {
  TFrame parent = Top();
  Push(kBlocks);
  TFrame &top = Top();
  if (AName == "text:list") {
    if (parent.List < 0 || parent.Item < 0) {
      // A list of its own (at the top, or standing in an item's place outside an item).
      top.List = FLists ? FLists->BeginList(AttributeValue("text:style-name"), AttributeValue("xml:id"),
                                            AttributeValue("text:continue-list"),
                                            AttributeValue("text:continue-numbering") == "true")
                        : -1;
      top.ListLevel = 0;
    } else {
      // A list in an item is the next level of the same list.
      top.ListLevel = std::min(parent.ListLevel + 1, TKDNOdtListStyle::kLevels - 1);
    }
    top.Item = -1;
    return;
  }
  // An item (or a header, an item without label) of the list around it.
  top.Item = static_cast<int>(FStack.size()) - 1;
  top.ItemHeader = AName == "text:list-header";
  top.ItemLabelled = false;
  std::string start = AttributeValue("text:start-value");
  top.ItemStart = start.empty() ? -1 : std::clamp(XmlStrToIntDef(start, 1), 0, kMaxListStart);
}

void TKDNODTBodyReader::NumberPara() {
  const TFrame &top = Top();
  if (top.List < 0 || top.Item < 0 || !FLists || !FPara) return;
  TFrame &item = FStack[static_cast<size_t>(top.Item)];
  if (!item.ItemHeader && !item.ItemLabelled) {
    // The label goes to the item's first paragraph.
    item.ItemLabelled = true;
    if (TKDNNumbering *level = FLists->Level(top.List, top.ListLevel, item.ItemStart)) {
      FPara->AddPAPX()->SetNumbering(level);
      return;
    }
  }
  // The item's other paragraphs, and a header's, stand where the item's text stands.
  const double indent = FLists->IndentOf(top.List, top.ListLevel);
  if (indent != 0) FPara->AddPAPX()->SetIndentLeft(indent);
}

void TKDNODTBodyReader::BeginSeek(std::string_view AName) {
  if (AName == "text:note-body" && !FNotesDoc) {
    Push(kBlocks);
    Top().TableDepth = 0;
    return;
  }
  // Deleted text, comments and forms hold no note of the document.
  const bool other = AName != "text:note" && AName != "draw:frame" && AName != "draw:text-box" && IsSkipped(AName);
  Push(other ? kSkip : kSeek);
}

void TKDNODTBodyReader::BeginBlock(std::string_view AName) {
  TFrame &top = Top();
  if (top.Kind == kBlocks) {
    if (AName == "office:forms" && FMode == kMain) {
      FControlRead = nullptr;
      Push(kForms);
      return;
    }
    if (AName == "text:tracked-changes" && FRevisionDoc && FMode == kMain) {
      Push(kChanges);
      Top().ChangeField = 0;
      return;
    }
    if (AName == "text:p" || AName == "text:h") {
      TKDNLogParas *paras = top.Paras;
      std::string style = AttributeValue("text:style-name");
      if (paras == FRoot) BodyBlock(style, false);
      Push(kPara);
      StartPara(paras, style);
      if (!FFirstParaSeen && FBoxDepth == 0) {
        FFirstParaSeen = true;
        FFirstParaStyle = style;
      }
      NumberPara();
      return;
    }
    if (AName == "text:list" || AName == "text:list-item" || AName == "text:list-header") {
      BeginList(AName);
      return;
    }
    if (AName == "table:table" && top.TableDepth < kMaxTableDepth) {
      const std::string style = AttributeValue("table:style-name");
      if (top.Paras == FRoot) BodyBlock(style, true);
      TKDNTable *table = top.Paras->AddTable();
      TableLook(table, style);
      int depth = top.TableDepth + 1;
      Push(kTable);
      Top().Table = table;
      Top().TableDepth = depth;
      Top().HeaderRows = false;
      // A table in a list item is no part of the list.
      Top().List = Top().ListLevel = Top().Item = -1;
      return;
    }
    if (AName == "table:table") {
      // Too deep: its rows and cells are read as block containers of the cell it stands in.
      Push(kBlocks);
      return;
    }
    if ((AName == "draw:frame" || AName == "draw:custom-shape") && TakesFrame()) {
      BeginFrame(AName == "draw:custom-shape");
      return;
    }
    if (AName == "draw:g" && TakesFrame()) {
      BeginGroup();
      return;
    }
    if (IsBlockContainer(AName) || IsRowGroup(AName) || AName == "table:table-row" || AName == "table:table-cell") {
      // Row parts seen outside a table belong to a table nested too deep: their paragraphs count.
      Push(kBlocks);
      return;
    }
    Push(kSkip);
    return;
  }
  if (top.Kind == kTable) {
    if (IsRowGroup(AName)) {
      Push(kTable);
      if (AName == "table:table-header-rows") Top().HeaderRows = true;
      return;
    }
    if (AName == "table:table-row") {
      TKDNTableRow *row = top.Table->Add();
      // Header rows stand again atop each page the table goes on to.
      if (top.HeaderRows) row->SetHeader(true);
      // A row kept together stays on one page.
      const std::string style = AttributeValue("table:style-name");
      const TKDNAutoRowStyle *rowStyle = FStyles && !style.empty() ? FStyles->FindRowStyle(style) : nullptr;
      if (!rowStyle && FSharedStyles && !style.empty()) rowStyle = FSharedStyles->FindRowStyle(style);
      if (rowStyle && rowStyle->GetKeepTogether()) row->FCantSplit = true;
      Push(kRow);
      Top().Row = row;
      return;
    }
    Push(kSkip);
    return;
  }
  // kRow
  if (AName == "table:table-cell") {
    TKDNTableCell *cell = top.Row->Add();
    // Text that runs up or down the cell is the model's; across is the usual way.
    if (const TKDNAutoCellStyle *style =
            FStyles ? FStyles->FindCellStyle(AttributeValue("table:style-name")) : nullptr) {
      const std::string mode = style->GetWritingMode();
      if (mode == "tb-rl" || mode == "tb") cell->Props()->FTextDirection = 1;
      if (mode == "bt-lr") cell->Props()->FTextDirection = 2;
    }
    Push(kBlocks);
    Top().Paras = cell->Paras();
    return;
  }
  Push(kSkip);
}

void TKDNODTBodyReader::BeginInline(std::string_view AName) {
  TKDNAutoTextStyle *inherited = Top().Style;
  if (AName == "text:s") {
    Push(kSkip);
    std::string c = AttributeValue("text:c");
    int count = c.empty() ? 1 : std::clamp(XmlStrToIntDef(c, 1), 1, kMaxSpaces);
    AddSpaces(count);
    return;
  }
  if (AName == "text:tab" || AName == "text:line-break") {
    Push(kSkip);
    CloseRun();
    TKDNCharRun *run = AName == "text:tab" ? static_cast<TKDNCharRun *>(FPara->Runs()->AddTab())
                                           : FPara->Runs()->AddBreak(acrbtLineBreak);
    if (inherited) {
      // The tab or break takes the properties of the text around it.
      FRunStyle = inherited;
      FRun = run;
      CloseRun();
    }
    FAfterBlank = false;
    return;
  }
  if (FRevisionDoc && FMode == kMain) {
    if (AName == "text:change") {
      // Deleted text stands where it was deleted.
      Push(kSkip);
      const std::string id = AttributeValue("text:change-id");
      auto it = FChanges.find(id);
      if (it != FChanges.end() && it->second.Kind == artDelete && it->second.DeletedParas.size() >= 2) {
        DeleteParaMarks(id, it->second.DeletedParas);
        return;
      }
      if (it == FChanges.end() || it->second.Kind != artDelete || it->second.Deleted.empty()) return;
      CloseRun();
      TKDNCharRun *run = FPara->Runs()->Add();
      run->SetText(UTF8ToString(it->second.Deleted));
      if (std::unique_ptr<TKDNRevisionData> revision = ChangeRevision(id)) run->AddRevision(std::move(revision));
      FAfterBlank = false;
      return;
    }
    if (AName == "text:change-start" || AName == "text:change-end") {
      Push(kSkip);
      CloseRun();
      const std::string id = AttributeValue("text:change-id");
      auto it = FChanges.find(id);
      if (AName == "text:change-end") {
        if (id == FFormatChange)
          FFormatChange.clear();
        else
          FInsertion.clear();
      } else if (it != FChanges.end() && it->second.Kind == artInsert) {
        FInsertion = id;
      } else if (it != FChanges.end() && it->second.Kind == artFormatCHPX) {
        FFormatChange = id;
      }
      return;
    }
  }
  if (FNotesDoc && FMode == kMain) {
    if (AName == "text:note") {
      BeginNote();
      return;
    }
    if (AName == "text:note-body" && Top().Note) {
      BeginNoteBody();
      return;
    }
    // The note's number is counted here; a mark of its own (text:label) is the note's text.
    if (AName == "text:note-citation") {
      const std::string label = AttributeValue("text:label");
      if (!label.empty() && Top().Note) CustomNoteMark(label);
      Push(kSkip);
      return;
    }
  }
  if ((AName == "draw:frame" || AName == "draw:custom-shape") && TakesFrame()) {
    BeginFrame(AName == "draw:custom-shape");
    return;
  }
  if (AName == "draw:g" && TakesFrame()) {
    BeginGroup();
    return;
  }
  if (BeginPageField(AName, inherited)) return;
  if (BeginMark(AName)) return;
  if (BeginEntryMark(AName)) return;
  if (BeginFormField(AName)) return;
  if (BeginFormTextRange(AName)) return;
  if (AName == "draw:control") {
    Push(kSkip);
    AddFormControl(AttributeValue("draw:control"));
    return;
  }
  if (AName == "loext:content-control") {
    // The runs of a control keep it for a save, as a package holds it; a nested one is its
    // outer control's text.
    CloseRun();
    Push(kInline);
    Top().Style = StyleOf(inherited);
    if (FControl.empty()) {
      FControl = ControlProps();
      Top().Control = true;
    }
    return;
  }
  if (IsSkipped(AName)) {
    Push(kSkip);
    return;
  }
  // Spans, links, fields and other inline elements: their text is read, a span starts a new run.
  CloseRun();
  Push(kInline);
  Top().Style = StyleOf(inherited);
  if (AName == "text:bookmark-ref") BeginReference();
  if (AName == "text:bookmark-ref" || AName == "text:reference-ref") {
    const std::string format = AttributeValue("text:reference-format");
    Top().NumberRef = format == "number" || format == "number-no-superior" || format == "number-all-superior";
  }
}

bool TKDNODTBodyReader::BeginPageField(std::string_view AName, TKDNAutoTextStyle *AInherited) {
  const char16_t *instr = nullptr;
  if (AName == "text:page-count") {
    instr = u"NUMPAGES";
  } else if (AName == "text:page-number") {
    // The number of the page before or after, or one moved by an offset, is not the page's own:
    // it keeps the text it was saved with.
    const std::string select = AttributeValue("text:select-page");
    const std::string adjust = AttributeValue("text:page-adjust");
    if ((select.empty() || select == "current") && XmlStrToIntDef(adjust, 0) == 0) instr = u"PAGE";
  }
  if (!instr) return false;
  CloseRun();
  // The layout gives each page its own value; until then the field shows the text it was saved
  // with, read into it as into a span.
  std::unique_ptr<TKDNSimpleField> field = CreateSimpleField(instr);
  FRun = FPara->Runs()->AddSimpleField(nullptr, field.release(), true);
  Push(kInline);
  Top().Style = StyleOf(AInherited);
  FRunStyle = Top().Style;
  // A field is text: a blank after it is kept.
  FAfterBlank = false;
  return true;
}

void TKDNODTBodyReader::BeginNote() {
  CloseRun();
  const bool endnote = AttributeValue("text:note-class") == "endnote";
  TKDNCharRunFootnote *ref = FPara->Runs()->AddFootnoteRef();
  ref->MakeEndnote(endnote);
  TKDNFootnoteItem *item = (endnote ? FNotesDoc->EndnotesList() : FNotesDoc->FootnotesList())->Add();
  // Footnotes count in decimals, endnotes in small roman numbers, as the format's default.
  item->FNumStyle = endnote ? anstLowerRoman : anstDecimal;
  ref->SetFootnote(item);
  FAfterBlank = false;
  Push(kInline);
  Top().Note = item;
  Top().Endnote = endnote;
}

void TKDNODTBodyReader::CustomNoteMark(const std::string &ALabel) {
  TKDNCharRuns *runs = FPara->Runs();
  auto *ref = runs->Count() > 0 ? dynamic_cast<TKDNCharRunFootnote *>(runs->GetItems(runs->Count() - 1)) : nullptr;
  if (!ref || !ref->IsRef() || ref->Footnote() != Top().Note) return;
  // A mark is a symbol or a short word, never a page of text.
  const std::string label = ALabel.substr(0, std::min<size_t>(ALabel.size(), 64));
  ref->FCustomMark = true;
  Top().Note->FCustomMark = true;
  Top().NoteLabel = label;
  // The mark follows its reference (alike in look: neither takes a style here), as a package holds
  // it.
  TKDNCharRun *mark = runs->Add();
  mark->SetText(UTF8ToString(label));
}

void TKDNODTBodyReader::BeginChange(std::string_view AName) {
  const uint8_t field = Top().ChangeField;
  Push(kChanges);
  TFrame &top = Top();
  if (AName == "text:changed-region") {
    FChangeId = AttributeValue("text:id");
    if (FChangeId.empty()) FChangeId = AttributeValue("xml:id");
    TChange &change = FChanges[FChangeId];
    change.Id = static_cast<Integer>(FChanges.size());
    top.ChangeField = 0;
  } else if (AName == "text:deletion" || AName == "text:insertion" || AName == "text:format-change") {
    FChanges[FChangeId].Kind = AName == "text:deletion"    ? artDelete
                               : AName == "text:insertion" ? artInsert
                                                           : artFormatCHPX;
    top.ChangeField = AName == "text:deletion" ? 3 : 0;
  } else if (AName == "office:change-info") {
    top.ChangeField = 0;
  } else if (AName == "dc:creator" || AName == "dc:date") {
    top.ChangeField = AName == "dc:creator" ? 1 : 2;
  } else if (field == 3 && (AName == "text:s" || AName == "text:tab" || AName == "text:line-break" ||
                            AName == "text:p" || AName == "text:h")) {
    // Blanks, and paragraphs one after the other, part the deleted words.
    if (AName == "text:p" || AName == "text:h")
      FChanges[FChangeId].DeletedParas.emplace_back();
    else if (!FChanges[FChangeId].DeletedParas.empty())
      FChanges[FChangeId].DeletedParas.back() += ' ';
    AddChangeText(" ");
  } else if (field == 3 && IsSkipped(AName)) {
    top.ChangeField = 0;
  }
}

TKDNLogParas *TKDNODTBodyReader::Story() const {
  TKDNLogParas *story = nullptr;
  for (const TFrame &f : FStack)
    if (f.Kind == kBlocks && (!story || f.Note || f.TextBox)) story = f.Paras;
  return story;
}

bool TKDNODTBodyReader::RangeIsEmpty(TKDNFieldSelection *ASelection) const {
  auto *sel = dynamic_cast<TKDNFieldSelectionImpl *>(ASelection);
  TKDNCharRuns *runs = FPara->Runs();
  return !sel ||
         (sel->FirstPara() == FPara && runs->Count() > 0 && runs->GetItems(runs->Count() - 1) == sel->FirstRun());
}

bool TKDNODTBodyReader::BeginMark(std::string_view AName) {
  if (!FMarksDoc || !FPara) return false;
  if (AName == "office:annotation") {
    CloseRun();
    // The comment stands where it is written; a range it names ends at its end mark.
    TKDNComment *comment = FPara->AppendComment(String(), String());
    if (FMarksDoc->Comments()) FMarksDoc->Comments()->Add(comment);
    FComment = TCommentRead();
    FComment.Comment = comment;
    FComment.Name = AttributeValue("office:name");
    // Settled, as the format's extension says.
    comment->SetDone(AttributeValue("loext:resolved") == "true");
    Push(kComment);
    Top().CommentField = 0;
    return true;
  }
  const bool end = AName == "office:annotation-end" || AName == "text:bookmark-end";
  if (!end && AName != "text:bookmark" && AName != "text:bookmark-start") return false;
  Push(kSkip);
  const std::string name = AttributeValue(AName == "office:annotation-end" ? "office:name" : "text:name");
  if (name.empty()) return true;
  CloseRun();
  if (AName == "office:annotation-end") {
    auto it = FOpenComments.find(name);
    if (it == FOpenComments.end() || it->second.Story != Story()) return true;
    if (!RangeIsEmpty(it->second.Item->Selection())) FPara->EndComment(it->second.Item);
    FOpenComments.erase(it);
  } else if (AName == "text:bookmark-end") {
    auto it = FOpenBookmarks.find(name);
    if (it == FOpenBookmarks.end() || it->second.Story != Story()) return true;
    if (!RangeIsEmpty(it->second.Item->Selection())) FPara->EndBookmark(it->second.Item);
    FOpenBookmarks.erase(it);
  } else {
    // A repeated name is no second bookmark (the paragraph reports it).
    TKDNBookmark *bm = FPara->AppendBookmark(UTF8ToString(name));
    if (bm && AName == "text:bookmark-start") FOpenBookmarks[name] = {bm, Story()};
  }
  return true;
}

String TKDNODTBodyReader::ControlProps() const {
  std::string xml = "<w:sdtPr>";
  auto escaped = [](const std::string &AValue) {
    return TXsbWriteXML::Escaped(std::string_view(AValue).substr(0, 255), true);
  };
  for (const auto &[attr, element] : {std::pair{"loext:alias", "alias"}, std::pair{"loext:tag", "tag"}})
    if (const std::string v = AttributeValue(attr); !v.empty())
      xml += std::string("<w:") + element + " w:val=\"" + escaped(v) + "\"/>";
  if (AttributeValue("loext:checkbox") == "true") {
    // Each state's symbol as its code's hexadecimal digits.
    auto code = [](const std::string &ASymbol, const char *ADefault) {
      const String wide = UTF8ToString(ASymbol);
      if (wide.empty()) return std::string(ADefault);
      char hex[8];
      std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(wide[0]));
      return std::string(hex);
    };
    xml += "<w14:checkbox xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"><w14:checked w14:val=\"";
    xml += AttributeValue("loext:checked") == "true" ? "1" : "0";
    xml += "\"/><w14:checkedState w14:val=\"" + code(AttributeValue("loext:checked-state"), "2612") +
           "\"/><w14:uncheckedState w14:val=\"" + code(AttributeValue("loext:unchecked-state"), "2610") +
           "\"/></w14:checkbox>";
  }
  return UTF8ToString(xml + "</w:sdtPr>");
}

bool TKDNODTBodyReader::BeginFormField(std::string_view AName) {
  if (AName != "field:fieldmark") return false;
  const std::string type = AttributeValue("field:type");
  const bool box = type == "vnd.oasis.opendocument.field.FORMCHECKBOX";
  if (!box && type != "vnd.oasis.opendocument.field.FORMDROPDOWN") return false;
  Push(kSkip);
  if (!FPara || FFormMark.Open) return true;
  CloseRun();
  FFormMark = TFormMark();
  FFormMark.Open = true;
  FFormMark.Box = box;
  // A name made up for the mark is none of the field's own.
  FFormMark.Name = AttributeValue("text:name");
  if (FFormMark.Name.starts_with("__Fieldmark__")) FFormMark.Name.clear();
  Top().FormMark = true;
  return true;
}

void TKDNODTBodyReader::AddFormParam() {
  const std::string name = AttributeValue("field:name"), value = AttributeValue("field:value");
  if (name == "Checkbox_Checked") FFormMark.Checked = value == "true";
  // A list of a hostile file's endless entries is no list a reader chooses from.
  if (name == "Dropdown_ListEntry" && FFormMark.Entries.size() < 1000) FFormMark.Entries.push_back(value);
  if (name == "Dropdown_Selected") FFormMark.Selected = XmlStrToIntDef(value, -1);
}

void TKDNODTBodyReader::EndFormField() {
  TFormMark mark = std::move(FFormMark);
  FFormMark = TFormMark();
  if (!FPara) return;
  if (mark.Box) {
    FPara->AppendFormFieldCheckBox(UTF8ToString(mark.Name), false)->AsCheckBox()->SetChecked(mark.Checked);
  } else {
    TStringList values;
    for (const std::string &entry : mark.Entries) values.Add(UTF8ToString(entry));
    const int count = values.Count();
    const int chosen = mark.Selected >= 0 && mark.Selected < count ? mark.Selected : 0;
    TKDNComplexField *field = FPara->AppendFormFieldComboBox(UTF8ToString(mark.Name), &values, chosen);
    if (chosen < count) field->AsComboBox()->SetResult(chosen);
  }
  FAfterBlank = false;
}

bool TKDNODTBodyReader::BeginFormTextRange(std::string_view AName) {
  if (AName != "field:fieldmark-start" && AName != "field:fieldmark-end") return false;
  const bool start = AName == "field:fieldmark-start";
  if (start && AttributeValue("field:type") != "vnd.oasis.opendocument.field.FORMTEXT") return false;
  if (!start && !FFormText.Para) return false;
  // The start's parameters are no text.
  Push(kSkip);
  if (!FPara) return true;
  CloseRun();
  if (start) {
    // A range in a range is its outer field's text.
    if (FFormText.Para) return true;
    FFormText.Para = FPara;
    FFormText.FirstRun = FPara->Runs()->Count();
    // A name made up for the mark is none of the field's own.
    FFormText.Name = AttributeValue("text:name");
    if (FFormText.Name.starts_with("__Fieldmark__")) FFormText.Name.clear();
    return true;
  }
  const TFormTextRange range = std::move(FFormText);
  FFormText = TFormTextRange();
  // The field's text is that of the runs read since its start, in the paragraph it began in; where
  // they hold more than text (a note, another field), they stay as they were read.
  TKDNCharRuns *runs = FPara->Runs();
  if (range.Para != FPara || range.FirstRun > runs->Count()) return true;
  String text;
  for (int i = range.FirstRun; i < runs->Count(); ++i) {
    TKDNCharRun *run = runs->GetItems(i);
    if (run->Type_() != acrtText || run->Revision()) return true;
    text += run->GetText();
  }
  // The field shows its text in the look of its first run, which is kept until the field has it.
  std::vector<std::unique_ptr<TKDNCharRun>> taken;
  while (runs->Count() > range.FirstRun) taken.push_back(runs->Detach(runs->Count() - 1));
  FPara->AppendFormFieldText(taken.empty() ? nullptr : taken.back()->CHPX(), UTF8ToString(range.Name), 0, text);
  FAfterBlank = false;
  return true;
}

void TKDNODTBodyReader::BeginFormsChild(std::string_view AName) {
  Push(kForms);
  // A hostile file's endless controls and entries are no form's.
  constexpr size_t kMaxControls = 10000, kMaxEntries = 1000;
  const bool text = AName == "form:text" || AName == "form:textarea" || AName == "form:formatted-text";
  const bool list = AName == "form:listbox" || AName == "form:combobox";
  if (text || list || AName == "form:checkbox") {
    FControlRead = nullptr;
    std::string id = AttributeValue("form:id");
    if (id.empty()) id = AttributeValue("xml:id");
    if (id.empty() || FControls.size() >= kMaxControls) return;
    TFormControl &c = FControls[id];
    c = TFormControl();
    c.Kind = text ? TFormControl::kText : list ? TFormControl::kList : TFormControl::kCheckBox;
    c.Name = AttributeValue("form:name");
    c.Value = AttributeValue("form:value");
    const TXsbXMLAttributeList &a = *Attributes();
    for (int i = 0; i < a.Count(); ++i)
      if (a.GetAttributes(i) == "form:current-value") c.HasCurrent = true;
    c.Current = AttributeValue("form:current-value");
    c.MaxLength = std::clamp(XmlStrToIntDef(AttributeValue("form:max-length"), 0), 0, 32767);
    const std::string state = AttributeValue("form:state"), current = AttributeValue("form:current-state");
    c.DefaultChecked = state == "checked";
    c.Checked = current.empty() ? c.DefaultChecked : current == "checked";
    FControlRead = &c;
    return;
  }
  if ((AName == "form:option" || AName == "form:item") && FControlRead && FControlRead->Kind == TFormControl::kList &&
      FControlRead->Entries.size() < kMaxEntries) {
    std::string label = AttributeValue("form:label");
    if (label.empty()) label = AttributeValue("form:value");
    const int index = static_cast<int>(FControlRead->Entries.size());
    FControlRead->Entries.push_back(std::move(label));
    if (FControlRead->Chosen < 0 && AttributeValue("form:current-selected") == "true") FControlRead->Chosen = index;
    if (FControlRead->Default < 0 && AttributeValue("form:selected") == "true") FControlRead->Default = index;
    return;
  }
  if (AName == "form:form") FControlRead = nullptr;
}

void TKDNODTBodyReader::AddFormControl(const std::string &AId) {
  auto it = FControls.find(AId);
  if (it == FControls.end() || !FPara || AId.empty()) return;
  CloseRun();
  const TFormControl &c = it->second;
  const String name = UTF8ToString(c.Name);
  if (c.Kind == TFormControl::kText) {
    // What the field holds now, else what it was given at first.
    TKDNComplexField *field =
        FPara->AppendFormFieldText(name, c.MaxLength, UTF8ToString(c.HasCurrent ? c.Current : c.Value));
    field->AsText()->SetDefault_(UTF8ToString(c.Value));
  } else if (c.Kind == TFormControl::kCheckBox) {
    FPara->AppendFormFieldCheckBox(name, c.DefaultChecked)->AsCheckBox()->SetChecked(c.Checked);
  } else {
    TStringList values;
    for (const std::string &entry : c.Entries) values.Add(UTF8ToString(entry));
    const int count = values.Count();
    // The entry chosen; a box of free text shows the entry its text is, if any.
    int chosen = c.Chosen;
    if (chosen < 0 && c.HasCurrent)
      for (int i = 0; i < count && chosen < 0; ++i)
        if (c.Entries[static_cast<size_t>(i)] == c.Current) chosen = i;
    if (chosen < 0) chosen = c.Default;
    const int shown = chosen >= 0 && chosen < count ? chosen : 0;
    TKDNComplexField *field = FPara->AppendFormFieldComboBox(name, &values, shown);
    field->AsComboBox()->SetDefault_(c.Default >= 0 && c.Default < count ? c.Default : -1);
    if (shown < count) field->AsComboBox()->SetResult(shown);
  }
  FAfterBlank = false;
}

bool TKDNODTBodyReader::BeginEntryMark(std::string_view AName) {
  const bool toc = AName.starts_with("text:toc-mark");
  if (!toc && !AName.starts_with("text:alphabetical-index-mark")) return false;
  const std::string_view form = AName.substr(toc ? 13 : 28);
  if (!form.empty() && form != "-start" && form != "-end") return false;
  Push(kSkip);
  if (!FPara) return true;
  CloseRun();
  const TXsbXMLAttributeList &list = *Attributes();
  TAttrs attrs;
  for (int i = 0; i < list.Count(); ++i) attrs.emplace_back(list.GetAttributes(i), list.GetValues(i));
  if (form.empty()) {
    AddEntryField(toc, AttributeValue("text:string-value"), attrs);
    return true;
  }
  const std::string id = AttributeValue("text:id");
  if (id.empty()) return true;
  if (form == "-start") {
    // A hostile file's endless starts are no entries: only so many stay open.
    if (FOpenEntries.size() >= 1000) return true;
    FOpenEntries[id] = {FPara, FPara->Runs()->Count(), toc, std::move(attrs)};
    return true;
  }
  auto it = FOpenEntries.find(id);
  if (it == FOpenEntries.end()) return true;
  const TOpenEntry entry = std::move(it->second);
  FOpenEntries.erase(it);
  // The entry's text is the text it marks, in the paragraph it began in.
  if (entry.Para != FPara || entry.Toc != toc) return true;
  std::string text;
  TKDNCharRuns *runs = FPara->Runs();
  for (int i = entry.FirstRun; i < runs->Count(); ++i)
    if (runs->GetItems(i)->Type_() == acrtText) text += StringToUTF8(runs->GetItems(i)->GetText());
  AddEntryField(toc, text, entry.Attrs);
  return true;
}

void TKDNODTBodyReader::AddEntryField(bool AToc, const std::string &AText, const TAttrs &AAttrs) {
  auto value = [&](std::string_view AName) {
    for (const auto &[name, v] : AAttrs)
      if (name == AName) return v;
    return std::string();
  };
  String instr;
  if (AToc) {
    instr = u"TC " + KDNFieldQuoted(Trim(UTF8ToString(AText)));
    const std::string level = value("text:outline-level");
    if (!level.empty()) instr += u" \\l " + IntToStr(std::clamp(XmlStrToIntDef(level, 1), 1, 9));
  } else {
    // The index's keys, then the entry under them, each a level of the entry ("Key:Entry").
    String entry;
    for (const String &part :
         {Trim(UTF8ToString(value("text:key1"))), Trim(UTF8ToString(value("text:key2"))), Trim(UTF8ToString(AText))})
      if (!part.empty()) entry += (entry.empty() ? u"" : u":") + part;
    if (entry.empty()) return;
    instr = u"XE " + KDNFieldQuoted(entry);
    if (value("text:main-entry") == "true") instr += u" \\b";
  }
  auto owned = std::make_unique<TKDNFieldSelectionImpl>();
  TKDNFieldSelectionImpl *range = owned.get();
  auto field = std::make_unique<TKDNComplexField>(std::move(owned));
  field->SetInstrText(instr);
  // The begin marker owns the field; the end marker follows it at once.
  TKDNCharRunLinked *begin = FPara->Runs()->AddLinked(nullptr, field.release(), acrltComplexField);
  TKDNCharRunLinked *end = begin->AddNext(nullptr, FPara->Runs());
  range->SetFirstPara(FPara);
  range->SetLastPara(FPara);
  range->SetFirstRun(end);
  range->SetLastRun(end);
  FAfterBlank = false;
}

void TKDNODTBodyReader::BeginReference() {
  if (!FMarksDoc) return;
  const std::string format = AttributeValue("text:reference-format");
  const std::string name = AttributeValue("text:ref-name");
  const char16_t *kind = format == "text" ? u"REF " : format == "page" ? u"PAGEREF " : nullptr;
  if (!kind || name.empty()) return;
  auto owned = std::make_unique<TKDNFieldSelectionImpl>();
  TKDNFieldSelectionImpl *range = owned.get();
  auto field = std::make_unique<TKDNComplexField>(std::move(owned));
  // A name with blanks is quoted; \h: the result leads to the bookmark.
  const String target = UTF8ToString(name);
  const bool quote = target.find(u' ') != String::npos;
  field->SetInstrText(kind + (quote ? u"\"" + target + u"\"" : target) + u" \\h");
  // The begin marker owns the field.
  TKDNCharRunLinked *begin = FPara->Runs()->AddLinked(nullptr, field.release(), acrltComplexField);
  TKDNCharRunLinked *separator = begin->AddNext(nullptr, FPara->Runs());
  range->SetFirstPara(FPara);
  range->SetLastPara(FPara);
  range->SetFirstRun(separator);
  Top().RefSeparator = separator;
}

void TKDNODTBodyReader::EndReference() {
  TKDNCharRunLinked *separator = Top().RefSeparator;
  Top().RefSeparator = nullptr;
  // The result ends in the paragraph it began in: a reference holds no paragraph.
  TKDNCharRunLinked *end = separator->AddNext(nullptr, FPara->Runs());
  TKDNComplexField *field = separator->AsComplex();
  auto *range = field ? dynamic_cast<TKDNFieldSelectionImpl *>(field->Selection()) : nullptr;
  if (!range) return;
  range->SetLastRun(end);
}

void TKDNODTBodyReader::BeginCommentChild(std::string_view AName) {
  const uint8_t field = Top().CommentField;
  // A comment in a comment, a note or a frame in one: not the comment's text.
  if (IsSkipped(AName)) {
    Push(kSkip);
    return;
  }
  Push(kComment);
  TFrame &top = Top();
  if (AName == "dc:creator") {
    top.CommentField = 1;
  } else if (AName == "dc:date") {
    top.CommentField = 2;
  } else if (AName == "meta:creator-initials" || AName == "loext:sender-initials") {
    top.CommentField = 3;
  } else if (AName == "text:p" || AName == "text:h" || (field == 4 && AName == "text:line-break")) {
    // A line of the comment for each paragraph, and for each line break.
    FComment.Lines.emplace_back();
    FComment.AfterBlank = true;
    top.CommentField = 4;
  } else if (field == 4 && (AName == "text:s" || AName == "text:tab")) {
    std::string &line = FComment.Lines.back();
    if (AName == "text:tab") {
      line += '\t';
    } else {
      std::string c = AttributeValue("text:c");
      line.append(static_cast<size_t>(c.empty() ? 1 : std::clamp(XmlStrToIntDef(c, 1), 1, kMaxSpaces)), ' ');
    }
    FComment.AfterBlank = false;
  }
}

void TKDNODTBodyReader::AddCommentText(const std::string &AText) {
  switch (Top().CommentField) {
    case 1:
      FComment.Author += AText;
      break;
    case 2:
      FComment.Date += AText;
      break;
    case 3:
      FComment.Initials += AText;
      break;
    case 4:
      // The blank rule of the text: runs of blanks are one, none at a line's start.
      for (char c : AText) {
        if (IsOdfBlank(c)) {
          if (!FComment.AfterBlank) FComment.Lines.back() += ' ';
          FComment.AfterBlank = true;
        } else {
          FComment.Lines.back() += c;
          FComment.AfterBlank = false;
        }
      }
      break;
    default:
      break;
  }
}

void TKDNODTBodyReader::EndComment() {
  TKDNComment *comment = FComment.Comment;
  if (!comment) return;
  comment->SetAuthor(Trim(UTF8ToString(FComment.Author)));
  comment->SetInitials(Trim(UTF8ToString(FComment.Initials)));
  comment->SetDateTime(XmlStrToDateTime(FComment.Date));
  comment->Text()->Clear();
  for (std::string &line : FComment.Lines) {
    if (!line.empty() && line.back() == ' ') line.pop_back();
    comment->Text()->Add(UTF8ToString(line));
  }
  if (!FComment.Name.empty()) FOpenComments[FComment.Name] = {comment, Story()};
  FComment = TCommentRead();
}

void TKDNODTBodyReader::AddChangeText(const std::string &AText) {
  TChange &change = FChanges[FChangeId];
  switch (Top().ChangeField) {
    case 1:
      change.Author += AText;
      break;
    case 2:
      change.Date += AText;
      break;
    case 3:
      // Runs of blanks are one blank, as in the text.
      for (std::string *to : {&change.Deleted, change.DeletedParas.empty() ? nullptr : &change.DeletedParas.back()}) {
        if (!to) continue;
        for (char c : AText) {
          if (IsOdfBlank(c)) {
            if (!to->empty() && to->back() != ' ') *to += ' ';
          } else {
            *to += c;
          }
        }
      }
      break;
    default:
      break;
  }
}

std::unique_ptr<TKDNRevisionData> TKDNODTBodyReader::ChangeRevision(const std::string &AId) const {
  auto it = FChanges.find(AId);
  if (it == FChanges.end() || !FRevisionDoc->Revision()) return nullptr;
  const TChange &c = it->second;
  return FRevisionDoc->Revision()->FileAdd(c.Id, XmlStrToDateTime(c.Date), UTF8ToString(c.Author), c.Kind);
}

void TKDNODTBodyReader::SaveOuterPara(bool AAfterBlank) {
  FOuterParas.push_back({FPara, FRun, FRunStyle, std::move(FRunText), AAfterBlank, std::move(FControl)});
  FControl.clear();
  FPara = nullptr;
  FRun = nullptr;
  FRunStyle = nullptr;
  FRunText.clear();
}

void TKDNODTBodyReader::RestoreOuterPara() {
  TParaState outer = std::move(FOuterParas.back());
  FOuterParas.pop_back();
  FPara = outer.Para;
  FRun = outer.Run;
  FRunStyle = outer.RunStyle;
  FRunText = std::move(outer.RunText);
  FAfterBlank = outer.AfterBlank;
  FControl = std::move(outer.Control);
}

void TKDNODTBodyReader::BeginNoteBody() {
  TFrame note = Top();
  SaveOuterPara(FAfterBlank);
  Push(kBlocks);
  TFrame &top = Top();
  top.Paras = (note.Endnote ? FNotesDoc->Endnotes() : FNotesDoc->Footnotes())->Paras();
  top.Style = nullptr;
  top.TableDepth = 0;
  top.List = top.ListLevel = top.Item = -1;
  top.Note = note.Note;
  top.Endnote = note.Endnote;
  top.NoteMarked = false;
  top.NoteLabel = note.NoteLabel;
}

void TKDNODTBodyReader::EndNoteBody() {
  TFrame &top = Top();
  // A note without a paragraph still has one, with its mark.
  if (!top.NoteMarked) {
    StartPara(top.Paras);
    EndPara();
  }
  top.Note->CalcLimits();
  RestoreOuterPara();
}

void TKDNODTBodyReader::BeginFrame(bool AShape) {
  CloseRun();
  TFrameRecord &frame = FFrames.emplace_back();
  frame.Shape = AShape;
  frame.TextPath = AShape && FShapeTextPath;
  frame.Attrs.AnchorType = AttributeValue("text:anchor-type");
  frame.Attrs.StyleName = AttributeValue("draw:style-name");
  frame.Attrs.X = AttributeValue("svg:x");
  frame.Attrs.Y = AttributeValue("svg:y");
  frame.Attrs.Width = AttributeValue("svg:width");
  frame.Attrs.Height = AttributeValue("svg:height");
  frame.Attrs.ZIndex = AttributeValue("draw:z-index");
  if (!FStack.empty() && Top().Kind == kGroup && !FGroups.empty()) {
    // A member of a group has no anchor of its own: the group's places it.
    const TGroupRecord &group = FGroups.back();
    frame.InGroup = true;
    frame.Attrs.AnchorType = group.AnchorType;
    frame.Attrs.PlaceStyleName = group.StyleName;
    if (frame.Attrs.ZIndex.empty()) frame.Attrs.ZIndex = group.ZIndex;
  }
  Push(kFrame);
}

void TKDNODTBodyReader::BeginGroup() {
  CloseRun();
  TGroupRecord group;
  if (!FGroups.empty()) {
    // A group in a group stands where the outermost one is placed.
    group.AnchorType = FGroups.back().AnchorType;
    group.StyleName = FGroups.back().StyleName;
    group.ZIndex = FGroups.back().ZIndex;
  } else {
    group.AnchorType = AttributeValue("text:anchor-type");
    group.StyleName = AttributeValue("draw:style-name");
    group.ZIndex = AttributeValue("draw:z-index");
  }
  FGroups.push_back(std::move(group));
  Push(kGroup);
}

void TKDNODTBodyReader::BeginGroupChild(std::string_view AName) {
  if ((AName == "draw:frame" || AName == "draw:custom-shape") && TakesFrame()) {
    BeginFrame(AName == "draw:custom-shape");
    return;
  }
  // Groups nest no deeper than frames do.
  if (AName == "draw:g" && FGroups.size() < kMaxFrameDepth) {
    BeginGroup();
    return;
  }
  // Lines, rectangles and other drawings hold no text read here.
  Push(kSkip);
}

void TKDNODTBodyReader::AddGroupMember(const TFrameRecord &AFrame, TKDNGraphicShape *AShape) {
  if (FGroups.empty()) return;
  auto offset = [](const std::string &AValue) {
    const double v = KDNOdfLengthToPt(AValue);
    return std::isfinite(v) ? std::clamp(v, -100000.0, 100000.0) : 0.0;
  };
  FGroups.back().Members.push_back({AShape, offset(AFrame.Attrs.X), offset(AFrame.Attrs.Y)});
}

void TKDNODTBodyReader::EndGroup() {
  TGroupRecord group = std::move(FGroups.back());
  FGroups.pop_back();
  if (!FGroups.empty()) {
    for (const TGroupMember &m : group.Members) FGroups.back().Members.push_back(m);
    return;
  }
  // Placed by an edge or the centre, every member would stand at the same place: where the members
  // lie apart along a side, each stands at its own offset there.
  auto apart = [&](double TGroupMember::*AOffset) {
    for (const TGroupMember &m : group.Members)
      if (m.*AOffset != group.Members.front().*AOffset) return true;
    return false;
  };
  const bool acrossApart = apart(&TGroupMember::X), downApart = apart(&TGroupMember::Y);
  for (const TGroupMember &m : group.Members) {
    TKDNGraphicShape *g = m.Shape;
    if (g->FWrap != agowInFront && g->FWrap != agowBehind) continue;
    if (acrossApart && g->FHorizPos != agohpAbsolute) {
      g->FHorizPos = agohpAbsolute;
      g->FHorizPosType = agoptAbsolute;
      g->FPosLeft = m.X;
    }
    if (downApart && g->FVertPos != agovpAbsolute) {
      g->FVertPos = agovpAbsolute;
      g->FVertPosType = agoptAbsolute;
      g->FPosTop = m.Y;
    }
  }
}

TKDNLogPara *TKDNODTBodyReader::BlockAnchor(TKDNLogParas *AParas) {
  if (!AParas) return nullptr;
  if (AParas->Count() > 0)
    if (auto *last = dynamic_cast<TKDNLogPara *>(AParas->GetItems(AParas->Count() - 1))) return last;
  TKDNLogPara *para = AParas->_Add();
  para->Runs()->Add();
  return para;
}

void TKDNODTBodyReader::BeginFrameChild(std::string_view AName) {
  TFrameRecord &frame = FFrames.back();
  if (frame.TextPath) {
    const bool words = AName == "text:p" || AName == "text:h" || AName == "text:list" || IsBlockContainer(AName);
    if (!words) {
      Push(kSkip);
      return;
    }
    if (!frame.Art && !frame.Read) {
      frame.Read = true;
      std::unique_ptr<TKDNGraphicShape> shape =
          KDNMakeOdtTextPath(frame.Attrs, FLocalStyles, FSharedStyles, FBoxes->ShapeTypes(), FBoxes->Width());
      TKDNLogPara *para = FPara ? FPara : BlockAnchor(Top().Paras);
      if (shape && para) {
        // Behind the text of a header, as a watermark is written, it is the page's watermark.
        shape->FIsWatermark = FMode == kMaster && shape->FWrap == agowBehind;
        frame.Art = shape.get();
        if (frame.InGroup) AddGroupMember(frame, shape.get());
        para->PlaceGraphicAtEnd(std::move(shape));
      }
    }
    if (!frame.ArtText.empty() && frame.ArtText.back() != ' ') frame.ArtText += ' ';
    Push(kTextPath);
    return;
  }
  // A shape's text is its paragraphs, lists and tables themselves.
  const bool shapeText = frame.Shape && (AName == "text:p" || AName == "text:h" || AName == "text:list" ||
                                         AName == "table:table" || IsBlockContainer(AName));
  if ((AName != "draw:text-box" && !shapeText) || frame.Read) {
    // Pictures, objects, a shape's geometry and descriptions are not read; a second text box is
    // not shown.
    Push(kSkip);
    return;
  }
  frame.Read = true;
  if (!shapeText) {
    frame.Attrs.MinWidth = AttributeValue("fo:min-width");
    frame.Attrs.MinHeight = AttributeValue("fo:min-height");
  }
  std::unique_ptr<TKDNGraphicShape> shape =
      KDNMakeOdtTextFrame(frame.Attrs, FLocalStyles, FSharedStyles, FBoxes->ShapeTypes(), FBoxes->Width());
  TKDNLogPara *para = FPara ? FPara : BlockAnchor(Top().Paras);
  if (!shape || !para) {
    Push(kSkip);
    return;
  }
  TKDNGrTextBox *box = shape->TextBox();
  const bool inLine = shape->FWrap == agowInLine;
  if (frame.InGroup) AddGroupMember(frame, shape.get());
  para->PlaceGraphicAtEnd(std::move(shape));
  // Text boxes are sub-documents of the main document, wherever their anchor lies.
  TKDNLogDocEditor *sub = FBoxes->AddTextBox(para, box);
  sub->Paras()->Clear();
  // A frame in the line is a character: a blank after it is kept.
  SaveOuterPara(inLine ? false : FAfterBlank);
  ++FBoxDepth;
  Push(kBlocks);
  TFrame &top = Top();
  top.Paras = sub->Paras();
  top.TextBox = true;
  top.ShapeText = shapeText;
  top.Style = nullptr;
  top.TableDepth = 0;
  top.List = top.ListLevel = top.Item = -1;
  // The shape's first block is read as the text box's.
  if (shapeText) BeginBlock(AName);
}

void TKDNODTBodyReader::BeginTextPathChild(std::string_view AName) {
  Push(kTextPath);
  // Notes, comments and frames in the words are not words; a blank, a tab or a new line is one.
  if (IsSkipped(AName) || AName == "text:note") {
    Top().Kind = kSkip;
    return;
  }
  if (AName == "text:s" || AName == "text:tab" || AName == "text:line-break" || AName == "text:p" || AName == "text:h")
    AddTextPathText(" ");
}

void TKDNODTBodyReader::AddTextPathText(const std::string &AText) {
  if (FFrames.empty()) return;
  std::string &words = FFrames.back().ArtText;
  for (char c : AText) {
    // WordArt is a few words: a hostile shape's page of text is cut.
    if (words.size() >= 4096) return;
    if (IsOdfBlank(c)) {
      if (!words.empty() && words.back() != ' ') words += ' ';
    } else {
      words += c;
    }
  }
}

void TKDNODTBodyReader::EndTextPath() {
  TFrameRecord &frame = FFrames.back();
  if (!frame.Art) return;
  std::string words = frame.ArtText;
  while (!words.empty() && words.back() == ' ') words.pop_back();
  frame.Art->FTextPath = UTF8ToString(words);
}

void TKDNODTBodyReader::EndTextBox() {
  // A text box holds at least one paragraph.
  if (Top().Paras->Count() == 0) Top().Paras->AppendPara();
  --FBoxDepth;
  RestoreOuterPara();
}

void TKDNODTBodyReader::EndTag() {
  if (FStack.empty()) return;  // an end tag without its start: ignored
  TKind kind = Top().Kind;
  if (kind == kBlocks && Top().TextBox) EndTextBox();
  if (kind == kFrame) {
    EndTextPath();
    FFrames.pop_back();
  }
  if (kind == kGroup) EndGroup();
  if (kind == kSkip && Top().FormMark) EndFormField();
  if (kind == kComment && (FStack.size() < 2 || FStack[FStack.size() - 2].Kind != kComment)) EndComment();
  if (kind == kBlocks && Top().Note && FStack.size() >= 2 && FStack[FStack.size() - 2].Kind == kInline &&
      FStack[FStack.size() - 2].Note == Top().Note)
    EndNoteBody();
  if (kind == kPara) {
    EndPara();
    FStack.pop_back();
    return;
  }
  if (kind == kInline) {
    // A reference to a list item shows the item's number without the label's closing period
    // (the text goes on after it, often with a period of its own); a kept result may still
    // hold the whole label.
    if (Top().NumberRef && !FRunText.empty() && FRunText.back() == u'.') FRunText.pop_back();
    CloseRun();
    if (Top().RefSeparator) EndReference();
    if (Top().Control) FControl.clear();
  }
  if (kind == kBlocks && Top().Paras && Top().Paras->Cell() &&
      (FStack.size() < 2 || FStack[FStack.size() - 2].Kind == kRow)) {
    // A cell holds at least one paragraph.
    if (Top().Paras->Count() == 0) Top().Paras->_Add()->Runs()->Add();
  }
  if (kind == kRow && Top().Row->Count() == 0) Top().Row->Add()->Paras()->_Add()->Runs()->Add();
  if (kind == kTable && (FStack.size() < 2 || FStack[FStack.size() - 2].Kind != kTable) && Top().Table->Count() == 0)
    Top().Table->Add()->Add()->Paras()->_Add()->Runs()->Add();
  const bool shapeText = kind == kBlocks && Top().ShapeText;
  FStack.pop_back();
  // The end of a shape's text is the shape's own.
  if (shapeText && !FStack.empty() && Top().Kind == kFrame) {
    FFrames.pop_back();
    FStack.pop_back();
  }
  // The text after the end tag belongs to the element around it.
  if (!FFinishing && HasText() && !FStack.empty() && (Top().Kind == kPara || Top().Kind == kInline)) AddText(TakenText());
  if (!FFinishing && HasText() && !FStack.empty() && Top().Kind == kChanges) AddChangeText(TakenText());
  if (!FFinishing && HasText() && !FStack.empty() && Top().Kind == kComment) AddCommentText(TakenText());
  if (!FFinishing && HasText() && !FStack.empty() && Top().Kind == kTextPath) AddTextPathText(TakenText());
}

void TKDNODTBodyReader::Finish() {
  FFinishing = true;
  while (!FStack.empty()) EndTag();
}

void TKDNODTBodyReader::BodyBlock(const std::string &AStyle, bool ATable) {
  if (FMode != kMain || FBoxDepth > 0 || !FRoot) return;
  // The style of the block's own part, then a named one.
  std::string master, number;
  if (ATable) {
    const TKDNAutoTableStyle *style = FStyles ? FStyles->FindTableStyle(AStyle) : nullptr;
    if (!style && FSharedStyles) style = FSharedStyles->FindTableStyle(AStyle);
    if (style) master = style->GetMasterPageName(), number = style->GetPageNumber();
  } else {
    const TKDNAutoParaStyle *style = FStyles ? FStyles->FindParaStyle(AStyle) : nullptr;
    if (!style && FSharedStyles) style = FSharedStyles->FindParaStyle(AStyle);
    if (style) master = style->GetMasterPageName(), number = style->GetPageNumber();
  }
  if (!FBodyBlockSeen) {
    FBodyBlockSeen = true;
    FFirstMaster = master;
    FFirstPageNumber = number;
    FInForce = KDNOdtResolveMaster(FSharedStyles, master);
    return;
  }
  // A master page other than the one in force starts a section; so does the one in force where
  // the page count starts again. A hostile file's endless page changes are no document's
  // sections: past so many, the pages go on in the last one.
  if (master.empty() || FRoot->Count() == 0 || FSectionStarts.size() >= kMaxSections) return;
  const TKDNOdtMasterPage *named = KDNOdtResolveMaster(FSharedStyles, master);
  if (!named || (named == FInForce && !IsPageNumber(number))) return;
  FInForce = named;
  // The section before ends with the paragraph before; after a table, with an empty paragraph of
  // its own, as a section's end is a paragraph's.
  auto *end = dynamic_cast<TKDNLogPara *>(FRoot->GetItems(FRoot->Count() - 1));
  if (!end || end->SEP()) {
    end = FRoot->_Add();
    end->Runs()->Add();
  }
  FSectionStarts.push_back({end, master, number});
}

void TKDNODTBodyReader::TableLook(TKDNTable *ATable, const std::string &AStyle) {
  // The format's tables keep the widths of their columns, whatever their contents: a fixed layout,
  // kept as a table read from DOCX keeps its layout.
  ATable->TAPX()->FKeptXml += "<w:tblLayout w:type=\"fixed\"/>";
  const TKDNAutoTableStyle *style = FStyles && !AStyle.empty() ? FStyles->FindTableStyle(AStyle) : nullptr;
  if (!style && FSharedStyles && !AStyle.empty()) style = FSharedStyles->FindTableStyle(AStyle);
  if (!style) return;
  const std::string align = style->GetAlign();
  if (align == "center") ATable->TAPX()->SetAlignment(kdptaCenter);
  if (align == "right") ATable->TAPX()->SetAlignment(kdptaRight);
}

void TKDNODTBodyReader::StartPara(TKDNLogParas *AParas, const std::string &AStyle) {
  FPara = AParas->_Add();
  FRun = nullptr;
  FRunText.clear();
  FAfterBlank = true;
  // The first paragraph of a note's body starts with the note's mark.
  for (auto f = FStack.rbegin(); f != FStack.rend(); ++f) {
    if (f->Kind != kBlocks || !f->Note) continue;
    if (!f->NoteMarked && f->Paras == AParas) MarkNote(*f);
    break;
  }
  // A list's paragraphs stand at the list's indents.
  if (Top().List < 0) IndentPara(AStyle);
  // The paragraph's own style gives no text style.
  Top().Style = nullptr;
}

void TKDNODTBodyReader::MarkNote(TFrame &ANote) {
  ANote.NoteMarked = true;
  // The mark bounds the note in its story; a note with a mark of its own shows no number there but
  // that mark, in its text, as a package holds it.
  TKDNCharRunFootnote *mark = FPara->Runs()->AddFootnote();
  mark->MakeEndnote(ANote.Endnote);
  mark->SetFootnote(ANote.Note);
  if (!ANote.NoteLabel.empty()) FPara->Runs()->Add()->SetText(UTF8ToString(ANote.NoteLabel));
  ANote.Note->SetFNotePara(FPara);
  // The mark is generated, not text of the file: a tab sets the text apart from it, at the
  // indent the note's paragraph style gives.
  FPara->Runs()->AddTab();
}

void TKDNODTBodyReader::IndentPara(const std::string &AStyle) {
  // Each of the margins and the first-line indent comes from the nearest style in the chain (the
  // paragraph's own, then the ones it rests on) that sets it.
  const TKDNXmlProp *left = nullptr, *right = nullptr, *first = nullptr;
  std::string name = AStyle;
  for (int depth = 0; depth < 16 && !name.empty() && !(left && right && first); ++depth) {
    const TKDNAutoParaStyle *style = FStyles ? FStyles->FindParaStyle(name) : nullptr;
    if (!style && FSharedStyles) style = FSharedStyles->FindParaStyle(name);
    if (!style) break;
    for (auto [prop, qname] : {std::pair{&left, "fo:margin-left"}, std::pair{&right, "fo:margin-right"},
                               std::pair{&first, "fo:text-indent"}}) {
      const TKDNXmlProp *p = style->FProps->Find(qname);
      if (!*prop && p && p->FAssigned) *prop = p;
    }
    name = style->GetParentName();
  }
  auto value = [](const TKDNXmlProp *AProp) {
    return AProp ? static_cast<const TKDNXmlPropSize *>(AProp)->FValue : 0.0;
  };
  const double indentLeft = value(left), indentRight = value(right), indentFirst = value(first);
  if (indentLeft != 0) FPara->AddPAPX()->SetIndentLeft(indentLeft);
  if (indentRight != 0) FPara->AddPAPX()->SetIndentRight(indentRight);
  if (indentFirst < 0)
    FPara->AddPAPX()->SetIndentHanging(-indentFirst);
  else if (indentFirst > 0)
    FPara->AddPAPX()->SetIndentFirstLine(indentFirst);
}

void TKDNODTBodyReader::AddText(const std::string &AText) {
  std::string collapsed;
  collapsed.reserve(AText.size());
  for (char c : AText) {
    if (IsOdfBlank(c)) {
      if (!FAfterBlank) collapsed += ' ';
      FAfterBlank = true;
    } else {
      collapsed += c;
      FAfterBlank = false;
    }
  }
  if (collapsed.empty()) return;
  if (!FRun || FRunStyle != Top().Style) {
    CloseRun();
    FRun = FPara->Runs()->Add();
    FRunStyle = Top().Style;
  }
  FRunText += UTF8ToString(collapsed);
}

void TKDNODTBodyReader::AddSpaces(int ACount) {
  if (!FRun || FRunStyle != Top().Style) {
    CloseRun();
    FRun = FPara->Runs()->Add();
    FRunStyle = Top().Style;
  }
  FRunText.append(static_cast<size_t>(ACount), u' ');
  // Explicit blanks are text: a blank written after them is kept.
  FAfterBlank = false;
}

void TKDNODTBodyReader::CloseRun() {
  if (!FRun) return;
  if (!FRunText.empty()) FRun->SetText(std::move(FRunText));
  FRunText.clear();
  if (TKDNAutoTextStyle *style = FRunStyle) {
    TKDNCHPX *chpx = FRun->AddCHPX();
    std::string font = style->GetFontName();
    // A style names a font face; the face gives the family to set the text in.
    if (std::string family = FStyles->FindFontFamily(font); !family.empty()) font = family;
    if (!font.empty()) chpx->SetFontName(UTF8ToString(font));
    // Black is the default text colour: it is left unset.
    if (int32_t color = style->GetFontColor(); color != 0) chpx->SetColor(static_cast<uint32_t>(color));
    if (double size = style->GetFontSize(); size > 0) chpx->SetSize(size);
    if (int32_t weight = style->GetFontWeight(); weight != 0) chpx->SetBold(weight >= 600);
    if (const int position = style->GetTextPosition(); position != 0)
      chpx->SetSubSuperscript(position > 0 ? kdcssSuperscript : kdcssSubscript);
    FRun->DeleteCHPXIfEmpty();
  }
  if (!FControl.empty()) FRun->AddCHPX()->SetAsString(kdciContentControl, FControl);
  if (!FInsertion.empty())
    if (std::unique_ptr<TKDNRevisionData> revision = ChangeRevision(FInsertion)) FRun->AddRevision(std::move(revision));
  if (!FFormatChange.empty()) {
    // The format does not say what the text looked like before: the change names its author and
    // time, with no properties of the text as it was.
    std::unique_ptr<TKDNRevisionData> data = ChangeRevision(FFormatChange);
    if (auto *revision = dynamic_cast<TKDNRevisionDataCHPX *>(data.get())) {
      data.release();
      std::unique_ptr<TKDNRevisionDataCHPX> owned(revision);
      owned->AddCHPX(FRevisionDoc->MasterCHP());
      FRun->AddCHPX()->AddRevision(std::move(owned));
    }
  }
  FRun = nullptr;
  FRunStyle = nullptr;
}

void TKDNODTBodyReader::EndPara() {
  CloseRun();
  // A form field's range ends in the paragraph it began in, or its words stay as they were read.
  if (FPara && FFormText.Para == FPara) FFormText = TFormTextRange();
  if (FPara && FPara->Runs()->Count() == 0) FPara->Runs()->Add();
  // An insertion that goes on past the paragraph's end inserted its mark.
  if (FPara && !FInsertion.empty() && !FPara->MarkRevision())
    if (std::unique_ptr<TKDNRevisionData> revision = ChangeRevision(FInsertion))
      FPara->SetMarkRevision(std::move(revision));
  FPara = nullptr;
}

void TKDNODTBodyReader::DeleteParaMarks(const std::string &AId, const std::vector<std::string> &AParas) {
  CloseRun();
  TKDNLogParas *paras = nullptr;
  for (auto f = FStack.rbegin(); f != FStack.rend() && !paras; ++f)
    if (f->Kind == kPara) paras = f->Paras;
  for (size_t i = 0; i < AParas.size(); ++i) {
    if (!AParas[i].empty()) {
      TKDNCharRun *run = FPara->Runs()->Add();
      run->SetText(UTF8ToString(AParas[i]));
      if (std::unique_ptr<TKDNRevisionData> revision = ChangeRevision(AId)) run->AddRevision(std::move(revision));
    }
    // The last part goes on in the paragraph that follows the change.
    if (i + 1 == AParas.size() || !paras) break;
    if (FPara->Runs()->Count() == 0) FPara->Runs()->Add();
    if (std::unique_ptr<TKDNRevisionData> revision = ChangeRevision(AId)) FPara->SetMarkRevision(std::move(revision));
    FPara = paras->_Add();
    FRun = nullptr;
    FRunText.clear();
  }
  FAfterBlank = !AParas.back().empty() ? AParas.back().back() == ' ' : true;
}

}  // namespace

TKDNReadODT::TKDNReadODT(TKDNLogDocEditor *ADoc) : FODT(std::make_unique<TKDNODT>()), FDoc(ADoc) {}

TKDNReadODT::~TKDNReadODT() = default;

void TKDNReadODT::LoadFromFile(const String &AFilename) {
  const TKDNLoadBudget budget(AFilename);
  TFileStream f(AFilename, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&f);
}

namespace {

// Whether an element of that name anywhere in the bytes names a picture (a link, or the picture's
// bytes inside it): a background element is often written empty, showing nothing.
bool NamesPicture(std::string_view ABytes, std::string_view AElement) {
  for (size_t at = ABytes.find(AElement); at != std::string_view::npos; at = ABytes.find(AElement, at + 1)) {
    const size_t end = ABytes.find('>', at);
    if (end == std::string_view::npos) return false;
    const std::string_view tag = ABytes.substr(at, end - at);
    if (tag.find("xlink:href") != std::string_view::npos) return true;
    if (tag.back() != '/' && ABytes.substr(end + 1).starts_with("<office:binary-data")) return true;
  }
  return false;
}

// Whether a part of the package shows a picture anywhere: an image of a frame, or a picture laid
// under a page, a paragraph or a frame (as a background image or a bitmap fill).
bool HoldsPicture(TMemoryStream *APart) {
  if (!APart || APart->Size() <= 0) return false;
  const std::string_view bytes(reinterpret_cast<const char *>(APart->Memory()), static_cast<size_t>(APart->Size()));
  return bytes.find("<draw:image") != std::string_view::npos || NamesPicture(bytes, "<style:background-image") ||
         NamesPicture(bytes, "<draw:fill-image");
}

}  // namespace

void TKDNReadODT::LoadFromStream(TStream *AStream) {
  const TKDNLoadBudget budget;
  FDoc->Clear();
  FDoc->BeginUpdate();
  // Paragraphs take only what the file gives them, not the properties of the one before.
  const bool inherit = FDoc->MasterPAP()->FInheritPAPX;
  FDoc->MasterPAP()->FInheritPAPX = false;
  // The update ends also after a failure, as a step of the load rather than from a destructor: it
  // can raise too (the load's budget), and then that error ends the load.
  auto end = [&] {
    FDoc->MasterPAP()->FInheritPAPX = inherit;
    FDoc->EndUpdate();
  };
  try {
    FODT->OpenRead(AStream, true);
    FODT->ReadContent();
    FODT->ReadStyles();
    FODT->ReadMeta();
    DoProperties();
    DoDefaultFont();
    if (FODT->HasText()) DoText();
    // Say what the document lost, once.
    if (FDoc->Errors() && (HoldsPicture(FODT->Content()) || HoldsPicture(FODT->StylesPart())))
      FDoc->Errors()->Warning(String(u"pictures are not read from ODT files"), 3601);
  } catch (...) {
    end();
    throw;
  }
  end();
}

namespace {

// Reads a part with a body reader; what a damaged part left open is closed, and its error passes
// on.
void ReadPart(TKDNODTBodyReader &AReader, TMemoryStream *APart) {
  APart->SetPosition(0);
  try {
    AReader.LoadFromStream(APart);
  } catch (...) {
    // What was read stays, whole: open paragraphs get their runs, open cells a paragraph.
    AReader.Finish();
    throw;
  }
  AReader.Finish();
}

}  // namespace

void TKDNReadODT::DoProperties() {
  TKDNDocumentProperties *props = FDoc->DocumentProps();
  if (!props) return;
  props->Clear();
  const TKDNOdtMeta &m = FODT->Meta();
  auto text = [](const std::string &AValue) { return Trim(UTF8ToString(AValue)); };
  auto date = [](const std::string &AValue, TDateTime &ADate) {
    if (!AValue.empty()) ADate = XmlStrToDateTime(AValue);
  };
  props->FTitle = text(m.Title);
  props->FSubject = text(m.Subject);
  props->FComment = text(m.Description);
  // The author is who made the document; the format's creator is the last one to save it.
  props->FAuthor = text(m.InitialCreator);
  props->FLastModifiedBy = text(m.Creator);
  props->FTags = text(m.Keywords);
  props->FRevision = text(m.EditingCycles);
  props->FTemplate = text(m.Template);
  date(m.CreationDate, props->FCreated);
  date(m.Date, props->FLastModified);
  date(m.PrintDate, props->FLastPrinted);
}

void TKDNReadODT::DoDefaultFont() {
  const TKDNOdtStyles *shared = FODT->SharedStyles();
  std::string font;
  double size = 0;
  // The default paragraph style, then the usual paragraph style every other one rests on.
  for (const TKDNAutoParaStyle *para : {shared->FDefaultPara.get(), shared->FindParaStyle("Standard")}) {
    if (!para) continue;
    const TKDNAutoTextStyle *text = para->FText.get();
    if (std::string face = text->GetFontName(); !face.empty()) {
      font = shared->FindFontFamily(face);
      if (font.empty()) font = FODT->ContentStyles()->FindFontFamily(face);
      if (font.empty()) font = face;
    } else if (std::string family = KDNOdfFontFamily(text->GetFontFamily()); !family.empty()) {
      font = family;
    }
    if (double s = text->GetFontSize(); s > 0) size = s;
  }
  if (font.empty() && size <= 0) return;
  TKDNCHP *chp = FDoc->Styles()->FMasterCHP.get();
  TKDNCHPX chpx(chp);
  if (!font.empty()) chpx.SetFontName(UTF8ToString(font));
  // A size beyond what text is set in would only break the layout.
  if (size > 0) chpx.SetSize(std::min(size, 1638.0));
  chp->Merge(&chpx);
  chp->F_HasDefaultFont = !font.empty();
}

void TKDNReadODT::DoText() {
  TKDNODTLists lists(FDoc->Numberings(), FODT->ContentStyles(), FODT->SharedStyles());
  // The main text, with its notes at their marks and its text boxes at their anchors.
  TKDNLogDocEditor *notes = FDoc->Footnotes() && FDoc->Endnotes() ? FDoc : nullptr;
  TKDNODTBodyReader main(FODT->ContentStyles(), &lists, FDoc->Paras(), TKDNODTBodyReader::kMain);
  main.SetNotes(notes);
  main.SetRevisions(FDoc);
  main.SetMarks(FDoc);
  main.SetTextBoxes(FDoc, FODT->ContentStyles(), FODT->SharedStyles());
  main.SetTextPaths(KDNOdfTextPathShapes(FODT->Content()));
  ReadPart(main, FODT->Content());
  if (notes) {
    FDoc->FootnotesList()->Reindex();
    FDoc->EndnotesList()->Reindex();
  } else {
    // Without notes of its own the document takes the notes' text after the main text.
    TKDNODTBodyReader subDocs(FODT->ContentStyles(), &lists, FDoc->Paras(), TKDNODTBodyReader::kSubDocs);
    subDocs.SetMarks(FDoc);
    ReadPart(subDocs, FODT->Content());
  }
  // The master page the document starts with: the one its first paragraph or table names, else
  // the one its first paragraph's style names; the usual one otherwise.
  std::string first = main.FirstMaster(), number = main.FirstPageNumber();
  if (first.empty()) {
    const TKDNAutoParaStyle *p = FODT->ContentStyles()->FindParaStyle(main.FirstParaStyle());
    if (!p) p = FODT->SharedStyles()->FindParaStyle(main.FirstParaStyle());
    if (p) first = p->GetMasterPageName(), number = p->GetPageNumber();
  }
  DoSections(first, number, main.SectionStarts());
}

namespace {

// A border of the page as a package's section holds it: its kind, width in eighths of a point,
// distance and colour.
std::string PageBorderXml(const char *ASide, const TKDNOdtBorder &ABorder, double ASpace) {
  static constexpr std::pair<std::string_view, const char *> kKinds[] = {
      {"double", "double"},      {"dotted", "dotted"}, {"dashed", "dashed"}, {"groove", "threeDEngrave"},
      {"ridge", "threeDEmboss"}, {"inset", "inset"},   {"outset", "outset"}};
  const char *kind = "single";
  for (const auto &[style, name] : kKinds)
    if (ABorder.Style == style) kind = name;
  const int eighths = std::clamp(static_cast<int>(RoundHalfAway(ABorder.Width * 8)), 2, 96);
  const int space = std::clamp(static_cast<int>(RoundHalfAway(ASpace)), 0, 31);
  char colour[8] = "auto";
  if (ABorder.Color >= 0)
    std::snprintf(colour, sizeof colour, "%06X", static_cast<unsigned>(ABorder.Color) & 0xFFFFFFu);
  return std::string("<w:") + ASide + " w:val=\"" + kind + "\" w:sz=\"" + std::to_string(eighths) + "\" w:space=\"" +
         std::to_string(space) + "\" w:color=\"" + colour + "\"/>";
}

}  // namespace

void TKDNReadODT::KeepPageSetup(const TKDNOdtPageLayout &ALayout, const std::string &APageNumber, TKDNSEP *ASEP) {
  // The model lays out no page borders or page-number formats: they are kept with the section as
  // a package holds them, so that every save gives them back.
  std::string kept;
  const TKDNOdtBorder *b = ALayout.Borders;
  if (b[0].On || b[1].On || b[2].On || b[3].On) {
    // Measured from the page's edge, where the format measures them from, unless that is farther
    // than a package's distance can say; then from the text.
    const double edge = std::max({ALayout.MargLeft, ALayout.MargTop, ALayout.MargRight, ALayout.MargBottom});
    const bool fromPage = edge <= 31;
    kept += fromPage ? "<w:pgBorders w:offsetFrom=\"page\">" : "<w:pgBorders>";
    static constexpr std::pair<int, const char *> kOrder[] = {{1, "top"}, {0, "left"}, {3, "bottom"}, {2, "right"}};
    const double margins[4] = {ALayout.MargLeft, ALayout.MargTop, ALayout.MargRight, ALayout.MargBottom};
    for (const auto &[side, name] : kOrder)
      if (b[side].On) kept += PageBorderXml(name, b[side], fromPage ? margins[side] : ALayout.Padding[side]);
    kept += "</w:pgBorders>";
  }
  static constexpr std::pair<std::string_view, const char *> kFormats[] = {
      {"i", "lowerRoman"}, {"I", "upperRoman"}, {"a", "lowerLetter"}, {"A", "upperLetter"}};
  const char *format = nullptr;
  for (const auto &[odf, name] : kFormats)
    if (ALayout.NumFormat == odf) format = name;
  // The paragraph or table that starts the section starts the page count again where it names a
  // number.
  std::string restart;
  if (IsPageNumber(APageNumber)) restart = std::to_string(std::clamp(XmlStrToIntDef(APageNumber, 1), 0, 32767));
  if (format || !restart.empty()) {
    kept += "<w:pgNumType";
    if (format) kept += std::string(" w:fmt=\"") + format + "\"";
    if (!restart.empty()) kept += " w:start=\"" + restart + "\"";
    kept += "/>";
  }
  ASEP->FKeptXml += kept;
}

namespace {

// The master pages a section shows: that of its first page, and that of the pages after it (the
// same one unless the first names another to follow it, as a title page is written).
struct TOdtSectionMasters {
  const TKDNOdtMasterPage *First = nullptr;
  const TKDNOdtMasterPage *Body = nullptr;
  // Its first page shows headers and footers of its own.
  bool TitlePage() const { return First != Body || First->HeaderFirst || First->FooterFirst; }
};

TOdtSectionMasters SectionMasters(const TKDNOdtStyles *AShared, const std::string &AName) {
  TOdtSectionMasters m;
  m.First = KDNOdtResolveMaster(AShared, AName);
  m.Body = m.First;
  if (m.First && !m.First->Next.empty() && m.First->Next != m.First->Name)
    if (const TKDNOdtMasterPage *next = AShared->FindMasterPage(m.First->Next)) m.Body = next;
  return m;
}

// Where a section's header or footer of one kind comes from: a master page's element (under any
// of the names files write it by), or nothing (the section shows none of that kind).
struct TOdtStorySource {
  const TKDNOdtMasterPage *Master = nullptr;
  std::vector<std::string> Elements;
  bool operator==(const TOdtStorySource &AOther) const {
    return Master == AOther.Master && Elements == AOther.Elements;
  }
};

// The kinds of a section's headers and footers, as the model's slots count them.
enum TOdtStoryKind : uint8_t { kUsualPages, kEvenPages, kFirstPage };

TOdtStorySource StorySource(const TOdtSectionMasters &AMasters, bool AHeader, TOdtStoryKind AKind) {
  auto usual = [&](const TKDNOdtMasterPage *APage) {
    TOdtStorySource s;
    if (AHeader ? APage->Header : APage->Footer) s = {APage, {AHeader ? "style:header" : "style:footer"}};
    return s;
  };
  const TKDNOdtMasterPage *body = AMasters.Body, *first = AMasters.First;
  if (AKind == kEvenPages && (AHeader ? body->HeaderLeft : body->FooterLeft))
    return {body, {AHeader ? "style:header-left" : "style:footer-left"}};
  if (AKind != kFirstPage) return usual(body);
  // A first page with a master page of its own shows that one's usual header; else the master
  // page's first-page one; else its usual one.
  if (first != body) return usual(first);
  if (AHeader ? first->HeaderFirst : first->FooterFirst) {
    if (AHeader) return {first, {"style:header-first", "loext:header-first"}};
    return {first, {"style:footer-first", "loext:footer-first"}};
  }
  return usual(first);
}

// A header or footer to read: the master page and its element, and the paragraphs it fills.
struct TOdtStoryRead {
  TOdtStorySource Source;
  TKDNLogParas *Paras;
};

}  // namespace

void TKDNReadODT::SetUpPage(const TKDNOdtMasterPage &AFirst, const TKDNOdtMasterPage &ABody,
                            const std::string &APageNumber, TKDNSEP *ASEP) {
  TKDNOdtStyles *shared = FODT->SharedStyles();
  const TKDNOdtPageLayout *layout = shared->FindPageLayout(ABody.Layout);
  const bool header = AFirst.Header || AFirst.HeaderLeft || AFirst.HeaderFirst || ABody.Header || ABody.HeaderLeft;
  const bool footer = AFirst.Footer || AFirst.FooterLeft || AFirst.FooterFirst || ABody.Footer || ABody.FooterLeft;
  if (layout && layout->Width > 0 && layout->Height > 0) {
    // A page no word processor makes is bounded as read, and said: the setters refuse it.
    const TKDNBoundedValue width = KDNBoundPageSide(layout->Width), height = KDNBoundPageSide(layout->Height);
    ASEP->SetPageWidth(width.Value);
    ASEP->SetPageHeight(height.Value);
    if ((width.Bounded || height.Bounded) && FDoc->Errors())
      FDoc->Errors()->Warning(
          u"page values out of range: " +
              KDNCounted((width.Bounded ? 1 : 0) + (height.Bounded ? 1 : 0), u"page size", u"page sizes") +
              u" of the document beyond what a page holds, bounded there",
          3601);
    // The text, and the header and footer, stand inside the page's borders and the room
    // between them and the text.
    double inner[4];
    const double margins[4] = {layout->MargLeft, layout->MargTop, layout->MargRight, layout->MargBottom};
    for (int i = 0; i < 4; ++i) {
      const double v = margins[i] + layout->Padding[i] + (layout->Borders[i].On ? layout->Borders[i].Width : 0);
      inner[i] = std::isfinite(v) ? std::clamp(v, 0.0, KDN_PAGE_SIDE_MAX) : 0;
    }
    ASEP->FMargLeft = inner[0];
    ASEP->FMargRight = inner[2];
    // The page's margins hold the header and footer: the text starts below the header's room.
    ASEP->FMargTop = inner[1];
    ASEP->FMargBottom = inner[3];
    if (header) {
      ASEP->FMargHeader = inner[1];
      ASEP->FMargTop = inner[1] + layout->HeaderHeight + layout->HeaderSpacing;
    }
    if (footer) {
      ASEP->FMargFooter = inner[3];
      ASEP->FMargBottom = inner[3] + layout->FooterHeight + layout->FooterSpacing;
    }
  }
  if (layout) KeepPageSetup(*layout, APageNumber, ASEP);
}

void TKDNReadODT::DoSections(const std::string &AFirstMaster, const std::string &AFirstPageNumber,
                             const std::vector<TKDNOdtSectionStart> &AStarts) {
  TKDNOdtStyles *shared = FODT->SharedStyles();
  TKDNSEP *sep = FDoc->SEP();
  if (shared->FMasterPages.empty() || !sep) return;
  std::vector<std::pair<TOdtSectionMasters, std::string>> sections;
  sections.emplace_back(SectionMasters(shared, AFirstMaster), AFirstPageNumber);
  for (const TKDNOdtSectionStart &start : AStarts)
    sections.emplace_back(SectionMasters(shared, start.Master), start.PageNumber);
  // Even pages show headers (footers) of their own wherever a section's master page has a left one.
  bool even[2] = {false, false};
  for (const auto &[masters, number] : sections) {
    even[0] = even[0] || masters.Body->HeaderLeft;
    even[1] = even[1] || masters.Body->FooterLeft;
  }
  const bool readStories = FODT->StylesPart()->Size() > 0;
  std::vector<TOdtStoryRead> reads;

  // The first section: the document's own page setup, headers and footers.
  const TOdtSectionMasters &first = sections.front().first;
  SetUpPage(*first.First, *first.Body, sections.front().second, sep);
  // Left and right margins are inside and outside ones on facing pages.
  if (const TKDNOdtPageLayout *layout = shared->FindPageLayout(first.Body->Layout))
    if (layout->Mirrored && FDoc->DOP()) FDoc->DOP()->FMirrorMargins = true;
  if (first.TitlePage()) sep->FTitlePg = true;
  // What each of the document's own shows, by header or footer and kind.
  TOdtStorySource own[2][3];
  for (const bool header : {true, false}) {
    TKDNHeadersFooters *set = header ? FDoc->Headers() : FDoc->Footers();
    if (!set || !readStories) continue;
    for (const TOdtStoryKind kind : {kUsualPages, kEvenPages, kFirstPage}) {
      const TOdtStorySource source = StorySource(first, header, kind);
      // Even pages have one where any section's master page has one (empty where this section's
      // shows none); a first page where the section has a title page and something to show.
      const bool slot = kind == kUsualPages  ? source.Master != nullptr
                        : kind == kEvenPages ? even[header ? 0 : 1]
                                             : first.TitlePage() && source.Master;
      if (!slot) continue;
      TKDNLogDocEditor *editor = kind == kUsualPages  ? set->AddDefault()
                                 : kind == kEvenPages ? set->AddEven()
                                                      : set->AddFirst();
      if (!editor) continue;
      editor->Paras()->Clear();
      own[header ? 0 : 1][kind] = source;
      if (source.Master) reads.push_back({source, editor->Paras()});
    }
  }

  // The later sections: each its own page setup, and its headers and footers, where the document's
  // own do not show the same.
  std::vector<std::unique_ptr<TKDNSEP>> seps;
  seps.push_back(sep->Clone());
  std::map<std::tuple<bool, int, const TKDNOdtMasterPage *, std::string>, std::shared_ptr<TKDNLogParaIterator>> made;
  for (size_t i = 1; i < sections.size(); ++i) {
    const TOdtSectionMasters &masters = sections[i].first;
    std::unique_ptr<TKDNSEP> later = sep->Clone();
    later->FKeptXml.clear();
    later->FTitlePg = masters.TitlePage();
    SetUpPage(*masters.First, *masters.Body, sections[i].second, later.get());
    later->FHdrFtrsRead = true;
    later->FHdrFtrs.clear();
    for (const bool header : {true, false}) {
      if (!readStories) continue;
      for (const TOdtStoryKind kind : {kUsualPages, kEvenPages, kFirstPage}) {
        if ((kind == kEvenPages && !even[header ? 0 : 1]) || (kind == kFirstPage && !later->FTitlePg)) continue;
        const TOdtStorySource source = StorySource(masters, header, kind);
        TKDNSEPHdrFtr ref;
        ref.Header = header;
        ref.Type = ref.SetType = static_cast<TKDNSEPHdrFtrType>(kind == kUsualPages  ? ashfDefault
                                                                : kind == kEvenPages ? ashfEven
                                                                                     : ashfFirst);
        // The document's own of a kind that shows the same is named, not read again.
        const TOdtStorySource(&mine)[3] = own[header ? 0 : 1];
        auto same = std::find_if(std::begin(mine), std::end(mine),
                                 [&](const TOdtStorySource &AOwn) { return AOwn.Master && AOwn == source; });
        if (same != std::end(mine)) {
          const auto ownKind = static_cast<TOdtStoryKind>(same - std::begin(mine));
          ref.SetType = ownKind == kUsualPages ? ashfDefault : ownKind == kEvenPages ? ashfEven : ashfFirst;
          later->FHdrFtrs.push_back(std::move(ref));
          continue;
        }
        // A story of the section's own, shared by the sections that show the same; an empty one
        // where the section shows none (it goes on with no earlier section's).
        std::shared_ptr<TKDNLogParaIterator> &story =
            made[{header, kind, source.Master, source.Elements.empty() ? std::string() : source.Elements.front()}];
        if (!story) {
          TKDNHeadersFooters set(FDoc, header ? aldtHeader : aldtFooter);
          TKDNLogDocEditor *editor = kind == kUsualPages  ? set.AddDefault()
                                     : kind == kEvenPages ? set.AddEven()
                                                          : set.AddFirst();
          std::unique_ptr<TKDNLogDocEditor> &slot = kind == kUsualPages  ? set.FDefault
                                                    : kind == kEvenPages ? set.FEven
                                                                         : set.FFirst;
          if (!editor || !slot) continue;
          story = std::shared_ptr<TKDNLogDocEditor>(slot.release());
          if (source.Master) {
            editor->Paras()->Clear();
            reads.push_back({source, editor->Paras()});
          }
        }
        ref.Story = story;
        later->FHdrFtrs.push_back(std::move(ref));
      }
    }
    seps.push_back(std::move(later));
  }

  // The headers and footers read, all master pages' in one walk of the part, each element of a
  // master page once a walk: a few walks, however many sections the file has.
  using TTarget = TKDNODTBodyReader::TMasterTarget;
  std::vector<std::vector<TTarget>> passes;
  std::map<std::pair<std::string, std::string>, size_t> times;
  for (const TOdtStoryRead &read : reads)
    for (const std::string &element : read.Source.Elements) {
      const std::string &master = read.Source.Master->Name;
      const size_t pass = times[{master, element}]++;
      if (pass == passes.size()) passes.emplace_back();
      passes[pass].push_back({master, element, read.Paras});
    }
  const std::vector<bool> textPaths = KDNOdfTextPathShapes(FODT->StylesPart());
  TKDNODTLists lists(FDoc->Numberings(), shared, nullptr);
  for (size_t pass = 0; pass < passes.size(); ++pass) {
    TKDNODTBodyReader reader(shared, &lists, nullptr, TKDNODTBodyReader::kMaster);
    reader.SetMasters(std::move(passes[pass]));
    reader.SetTextBoxes(FDoc, shared, nullptr);
    reader.SetTextPaths(textPaths);
    // The marks of a header read again are the same marks, read once.
    if (pass == 0) reader.SetMarks(FDoc);
    ReadPart(reader, FODT->StylesPart());
  }
  // A header without a paragraph of its own still has one.
  for (TKDNHeadersFooters *set : {FDoc->Headers(), FDoc->Footers()})
    for (TKDNLogDocEditor *e :
         {set ? set->Default_() : nullptr, set ? set->Even() : nullptr, set ? set->First() : nullptr})
      if (e && e->Paras()->Count() == 0) e->Paras()->AppendPara();
  for (const auto &[key, story] : made)
    if (auto *e = static_cast<TKDNLogDocEditor *>(story.get()); e && e->Paras()->Count() == 0) e->Paras()->AppendPara();

  // Each section but the last is held by the paragraph that ends it; the document's own is the
  // last.
  if (sections.size() < 2) return;
  seps.front()->FHdrFtrsRead = false;
  for (size_t i = 0; i + 1 < seps.size(); ++i) {
    seps[i]->FMasterSEP = sep;
    AStarts[i].End->AddSEP(sep, seps[i].release(), astUndefined);
  }
  sep->Assign(seps.back().get());
}

}  // namespace kdn
