#include "KDNReadODT.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/xsbKDNPUtils.h"
#include "foundation/xsbKDNPXML.h"
#include "foundation/xsbKDNPXMLUtils.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"
#include "xmlODT.h"

namespace kdn {

namespace {

// Tables nest no deeper than this; the rows and cells of deeper tables are read as paragraphs of
// the innermost table's cell, so that a hostile file cannot build an unbounded tree.
constexpr int kMaxTableDepth = 16;
// Blanks that one text:s may stand for (its text:c); more is not text but an attack on memory.
constexpr int kMaxSpaces = 1024;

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

// Walks the body of the content part and builds paragraphs, runs and tables.
class TKDNODTBodyReader : public TXsbReadXML {
 public:
  // With ASubDocs, only the paragraphs of note bodies and text boxes are read, in document order:
  // the other elements are searched for them, their own text is not read.
  TKDNODTBodyReader(TKDNODT *AODT, TKDNLogParas *AParas, bool ASubDocs)
      : FODT(AODT), FRoot(AParas), FSubDocs(ASubDocs) {
    SetMixedContent(true);
    SetPreserveSpaces(true);
  }

  void BeginTag() override;
  void EndTag() override;
  // Closes what a truncated part left open.
  void Finish();

 private:
  enum TKind : uint8_t {
    kOutside,  // before the body text: only the path to it is followed
    kSkip,     // skipped with its content
    kBlocks,   // paragraphs and tables go to the frame's paragraph list
    kTable,    // rows go to the frame's table
    kRow,      // cells go to the frame's row
    kPara,     // the paragraph itself
    kInline,   // a span, link or other element of a paragraph whose text is read
    kSeek,     // looked through for note bodies and text boxes
  };
  struct TFrame {
    TKind Kind;
    TKDNLogParas *Paras = nullptr;       // kBlocks: where blocks go
    TKDNTable *Table = nullptr;          // kTable
    TKDNTableRow *Row = nullptr;         // kRow
    TKDNAutoTextStyle *Style = nullptr;  // kPara, kInline: the text style in force
    int TableDepth = 0;
  };

  TFrame &Top() { return FStack.back(); }
  void Push(TKind AKind) {
    TFrame f = FStack.empty() ? TFrame{kOutside} : Top();
    f.Kind = AKind;
    FStack.push_back(f);
  }
  void BeginOutside(std::string_view AName);
  void BeginSeek(std::string_view AName);
  void BeginBlock(std::string_view AName);
  void BeginInline(std::string_view AName);
  void StartPara(TKDNLogParas *AParas);
  TKDNAutoTextStyle *StyleOf(TKDNAutoTextStyle *AInherited) const;
  std::string AttributeValue(std::string_view AName) const;
  // Text of the paragraph under the white-space rule of the format: every run of blanks, tabs and
  // line ends is one blank, and blanks at the paragraph's start are dropped.
  void AddText(const std::string &AText);
  void AddSpaces(int ACount);
  void CloseRun();
  void EndPara();

  TKDNODT *FODT;
  TKDNLogParas *FRoot;
  bool FSubDocs;
  std::vector<TFrame> FStack;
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
  TKDNAutoTextStyle *style = FODT->FindTextStyle(name);
  return style ? style : AInherited;
}

void TKDNODTBodyReader::BeginTag() {
  std::string_view name = QNameView();
  TKind kind = FStack.empty() ? kOutside : Top().Kind;
  switch (kind) {
    case kOutside:
      BeginOutside(name);
      break;
    case kSeek:
      BeginSeek(name);
      break;
    case kSkip:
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
  }
  // The text after a start tag is the element's first content.
  if (HasText() && !FStack.empty() && (Top().Kind == kPara || Top().Kind == kInline)) AddText(Text());
}

void TKDNODTBodyReader::BeginOutside(std::string_view AName) {
  // The path office:document-content/office:body/office:text, first match per level.
  static constexpr std::string_view kPath[] = {"office:document-content", "office:body", "office:text"};
  size_t depth = FStack.size();
  bool onPath = depth < 3 && AName == kPath[depth];
  for (size_t i = 0; i < depth && onPath; ++i) onPath = FStack[i].Kind == kOutside;
  if (!onPath || FDone) {
    Push(kSkip);
    return;
  }
  Push(kOutside);
  if (depth == 2) {
    FDone = true;
    Top().Kind = FSubDocs ? kSeek : kBlocks;
    Top().Paras = FRoot;
  }
}

void TKDNODTBodyReader::BeginSeek(std::string_view AName) {
  if (AName == "text:note-body" || AName == "draw:text-box") {
    Push(kBlocks);
    Top().TableDepth = 0;
    return;
  }
  // Deleted text, comments and forms hold no note or text box of the document.
  const bool other = AName != "text:note" && AName != "draw:frame" && IsSkipped(AName);
  Push(other ? kSkip : kSeek);
}

void TKDNODTBodyReader::BeginBlock(std::string_view AName) {
  TFrame &top = Top();
  if (top.Kind == kBlocks) {
    if (AName == "text:p" || AName == "text:h") {
      TKDNLogParas *paras = top.Paras;
      Push(kPara);
      StartPara(paras);
      return;
    }
    if (AName == "table:table" && top.TableDepth < kMaxTableDepth) {
      TKDNTable *table = top.Paras->AddTable();
      int depth = top.TableDepth + 1;
      Push(kTable);
      Top().Table = table;
      Top().TableDepth = depth;
      return;
    }
    if (AName == "table:table") {
      // Too deep: its rows and cells are read as block containers of the cell it stands in.
      Push(kBlocks);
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
      return;
    }
    if (AName == "table:table-row") {
      TKDNTableRow *row = top.Table->Add();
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
  if (IsSkipped(AName)) {
    Push(kSkip);
    return;
  }
  // Spans, links, fields and other inline elements: their text is read, a span starts a new run.
  CloseRun();
  Push(kInline);
  Top().Style = StyleOf(inherited);
}

void TKDNODTBodyReader::EndTag() {
  if (FStack.empty()) return;  // an end tag without its start: ignored
  TKind kind = Top().Kind;
  if (kind == kPara) {
    EndPara();
    FStack.pop_back();
    return;
  }
  if (kind == kInline) CloseRun();
  if (kind == kBlocks && Top().Paras && Top().Paras->Cell() &&
      (FStack.size() < 2 || FStack[FStack.size() - 2].Kind == kRow)) {
    // A cell holds at least one paragraph.
    if (Top().Paras->Count() == 0) Top().Paras->_Add()->Runs()->Add();
  }
  if (kind == kRow && Top().Row->Count() == 0) Top().Row->Add()->Paras()->_Add()->Runs()->Add();
  if (kind == kTable && (FStack.size() < 2 || FStack[FStack.size() - 2].Kind != kTable) && Top().Table->Count() == 0)
    Top().Table->Add()->Add()->Paras()->_Add()->Runs()->Add();
  FStack.pop_back();
  // The text after the end tag belongs to the element around it.
  if (!FFinishing && HasText() && !FStack.empty() && (Top().Kind == kPara || Top().Kind == kInline)) AddText(Text());
}

void TKDNODTBodyReader::Finish() {
  FFinishing = true;
  while (!FStack.empty()) EndTag();
}

void TKDNODTBodyReader::StartPara(TKDNLogParas *AParas) {
  FPara = AParas->_Add();
  FRun = nullptr;
  FRunText.clear();
  FAfterBlank = true;
  // The paragraph's own style is a paragraph style, which is not read.
  Top().Style = nullptr;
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
    if (!font.empty()) chpx->SetFontName(UTF8ToString(font));
    // Black is the default text colour: it is left unset.
    if (int32_t color = style->GetFontColor(); color != 0) chpx->SetColor(static_cast<uint32_t>(color));
    if (double size = style->GetFontSize(); size > 0) chpx->SetSize(size);
    if (int32_t weight = style->GetFontWeight(); weight != 0) chpx->SetBold(weight >= 600);
    FRun->DeleteCHPXIfEmpty();
  }
  FRun = nullptr;
  FRunStyle = nullptr;
}

void TKDNODTBodyReader::EndPara() {
  CloseRun();
  if (FPara && FPara->Runs()->Count() == 0) FPara->Runs()->Add();
  FPara = nullptr;
}

}  // namespace

TKDNReadODT::TKDNReadODT(TKDNLogDocEditor *ADoc) : FODT(std::make_unique<TKDNODT>()), FDoc(ADoc) {}

TKDNReadODT::~TKDNReadODT() = default;

void TKDNReadODT::LoadFromFile(const String &AFilename) {
  TFileStream f(AFilename, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&f);
}

void TKDNReadODT::LoadFromStream(TStream *AStream) {
  FDoc->Clear();
  FDoc->BeginUpdate();
  struct EndUpdate {
    TKDNLogDocEditor *Doc;
    bool Inherit;
    ~EndUpdate() {
      Doc->MasterPAP()->FInheritPAPX = Inherit;
      Doc->EndUpdate();
    }
  } guard{FDoc, FDoc->MasterPAP()->FInheritPAPX};
  // Paragraphs take only what the file gives them, not the properties of the one before.
  FDoc->MasterPAP()->FInheritPAPX = false;
  FODT->OpenRead(AStream, true);
  FODT->ReadContent();
  if (FODT->HasText()) DoText();
}

void TKDNReadODT::DoText() {
  // The main text first, then the text of notes and text boxes, as paragraphs after it.
  for (bool subDocs : {false, true}) {
    TKDNODTBodyReader reader(FODT.get(), FDoc->Paras(), subDocs);
    FODT->Content()->SetPosition(0);
    try {
      reader.LoadFromStream(FODT->Content());
    } catch (...) {
      // What was read stays, whole: open paragraphs get their runs, open cells a paragraph.
      reader.Finish();
      throw;
    }
    reader.Finish();
  }
}

}  // namespace kdn
