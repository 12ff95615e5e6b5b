/*
 * Walks a document and writes C++ source that rebuilds it through the editor's own interface.
 * Execute sets the output list, writes the prologue, picture data and styles, and then lets
 * DoDocument descend through paragraphs, tables, runs and text boxes, each appending lines through
 * W. The walk records in FVars, the depth maxima and the range slots which variables the generated
 * function needs. Only afterwards is the function's head inserted at a remembered index, so every
 * line inserted above that index has to be counted.
 */
#include "layout/KDNFileToCode.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "foundation/KDNGraphicTypes.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

// Counted in UTF-16 code units of the source string, not in characters of the escaped output.
// Longer text is split into adjacent literals, which the compiler joins again.
constexpr size_t KPieceLength = 255;

std::string U8(const String &S) {
  return StringToUTF8(S);
}

// The high nibble comes first: 0xAF becomes the four characters 0xAF, and 7 becomes 0x07.
std::string Hex2(uint8_t b) {
  static constexpr char H[] = "0123456789ABCDEF";
  return std::string{'0', 'x', H[b >> 4], H[b & 15]};
}

const char *Bool(bool B) {
  return B ? "true" : "false";
}

// The setter of a boolean character property, by id.
const char *ChpBoolSetter(int AId) {
  // A null result is the signal to DoCHPX that the id is not a boolean property and has to go
  // through its switch.
  switch (AId) {
    case kdciBold:
      return "SetBold";
    case kdciItalic:
      return "SetItalic";
    case kdciStrikeThrough:
      return "SetStrikeThrough";
    case kdciHidden:
      return "SetHidden";
    case kdciShadow:
      return "SetShadow";
    case kdciOutline:
      return "SetOutline";
    case kdciEmboss:
      return "SetEmboss";
    case kdciEngrave:
      return "SetEngrave";
    case kdciSmallCaps:
      return "SetSmallCaps";
    case kdciAllCaps:
      return "SetAllCaps";
    default:
      return nullptr;
  }
}

// Covers the paragraph properties that are written as a number with two decimals. For other ids
// the null result sends DoPAPX on to its switch.
const char *PapFloatSetter(int AId) {
  switch (AId) {
    case kdpiIndentLeft:
      return "SetIndentLeft";
    case kdpiIndentRight:
      return "SetIndentRight";
    case kdpiIndentFirstLine:
      return "SetIndentFirstLine";
    case kdpiIndentHanging:
      return "SetIndentHanging";
    case kdpiLineSpacing:
      return "SetLineSpacing";
    case kdpiSpaceBefore:
      return "SetSpaceBefore";
    case kdpiSpaceAfter:
      return "SetSpaceAfter";
    default:
      return nullptr;
  }
}

// Table variables of a nesting depth: Table, Row, Cell; then Table2, Row2, Cell2 and so on.
std::string DepthVar(const char *ABase, int ADepth) {
  // Depth 0 keeps the bare name and depth 1 already takes the suffix 2, so Row is followed by
  // Row2. Text boxes, bookmarks and comments are named here as well, and Execute declares the
  // variables through the same call, so uses and declarations agree.
  return ADepth == 0 ? std::string(ABase) : ABase + std::to_string(ADepth + 1);
}

}  // namespace

// ADoc must not be null, since its master character properties are read at once. FCurrCHPX mirrors
// what the generated CHPX variable holds at the current point of the output.
TKDNFileToCode::TKDNFileToCode(TKDNLogDocEditor *ADoc)
    : FDoc(ADoc), FCurrCHPX(std::make_unique<TKDNCHPX>(ADoc->MasterCHP())) {}

TKDNFileToCode::~TKDNFileToCode() = default;

// Resets what one run gathers, so that Execute can be called again on the same object. The names,
// the picture folder and the other options stay. Forgetting FPictureFiles means the next run saves
// the picture files anew.
void TKDNFileToCode::Clear() {
  FVars.fill(false);
  FTableDepth = FTableDepthMax = 0;
  FTextBoxDepth = FTextBoxDepthMax = 0;
  FRunPictures = 0;
  FSymbols.clear();
  FPictureFiles.clear();
  FBookmarkSlots.Open.clear();
  FCommentSlots.Open.clear();
}

// ---------------------------------------------------------------------------------------------
// Text conventions

std::string TKDNFileToCode::Num(double AValue, int ADecimals) {
  // to_chars ignores the locale, so the decimal separator is a point. A comma would split one
  // argument of the generated call into two. With two decimals, 12.5 becomes 12.50.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof(buf), AValue, std::chars_format::fixed, ADecimals);
  std::string s(buf, r.ptr);
  // With two decimals -0.001 is rounded to -0.00 and loses its sign here, while -0.01 contains a
  // digit other than zero and keeps it.
  if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);  // no "-0.00"
  return s;
}

// Six digits are the minimum width, not a limit: 0xFF gives 0x0000FF, and a value with its top
// byte set is written with all eight digits.
std::string TKDNFileToCode::Color(uint32_t AValue) {
  char buf[16];
  std::snprintf(buf, sizeof(buf), "0x%06X", AValue);
  return buf;
}

// Builds a UTF-16 literal made of ASCII characters only, so the generated source does not depend
// on the encoding it is saved in. The result includes the quotes and can be placed directly as an
// argument.
std::string TKDNFileToCode::WText(const String &S) {
  if (S.empty()) return "u\"\"";
  std::string out;
  // A surrogate pair cut by the piece limit is not lost: the pair test looks no further than end,
  // so each half is written as a lone unit in its own literal, and joining the literals restores
  // the pair.
  for (size_t start = 0; start < S.size(); start += KPieceLength) {
    if (start) out += "\r\n  ";
    out += "u\"";
    const size_t end = std::min(S.size(), start + KPieceLength);
    for (size_t i = start; i < end; ++i) {
      const Char c = S[i];
      char buf[16];
      if (c == u'"' || c == u'\\') {
        out += '\\';
        out += char(c);
      } else if (c == u'?') {
        out += "\\?";  // no trigraph-like sequences, whatever the compiler's mode
      } else if (c >= 0x20 && c < 0x7F) {
        out += char(c);
      } else if (c < 0x80) {
        // An octal escape takes at most three digits, and three are written here, so a digit that
        // follows stays text. A tab before the character 1 becomes \0111, which is read as \011
        // and then 1.
        std::snprintf(buf, sizeof(buf), "\\%03o", unsigned(c));
        out += buf;
      } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < end && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) {
        // Joins the two halves into one code point. For D83D DE00 the high half gives 0x3D << 10 =
        // 0xF400, the low half 0x200, and with 0x10000 the sum is 0x1F600, written as \U0001F600.
        const uint32_t cp = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (S[i + 1] - 0xDC00);
        std::snprintf(buf, sizeof(buf), "\\U%08X", cp);
        out += buf;
        // The low half has been used up together with the high one. Without this step it would be
        // written a second time as a lone surrogate.
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        // A lone surrogate has no character name; its code unit ends the literal so that no
        // following character is read as one more hexadecimal digit.
        std::snprintf(buf, sizeof(buf), "\\x%04X\" u\"", unsigned(c));
        out += buf;
      } else {
        // This form takes exactly four digits, so unlike the \x form it needs no break in the
        // literal before a following hexadecimal digit.
        std::snprintf(buf, sizeof(buf), "\\u%04X", unsigned(c));
        out += buf;
      }
    }
    out += '"';
  }
  return out;
}

// Replaces each character that is not an ASCII letter or digit with an underscore, and a digit in
// first place too: 1a-b becomes _a_b. Different names can therefore give the same result, which
// Symbol has to resolve for pictures.
std::string TKDNFileToCode::MakeSymbolname(const String &S) {
  if (S.empty()) return "Name_";
  std::string out;
  for (size_t i = 0; i < S.size(); ++i) {
    const Char c = S[i];
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    const bool digit = c >= u'0' && c <= u'9';
    out += (letter || (i > 0 && digit)) ? char(c) : '_';
  }
  return out;
}

// Gives the bytes as a constant array named Data_ plus the symbol, or an empty string for a
// missing or empty stream, which the caller must check before it refers to the array. The size is
// written out so that sizeof in the generated function gives the number of bytes.
std::string TKDNFileToCode::WStream(const std::string &ASymbol, TStream *AStream) {
  if (!AStream || AStream->Size() == 0) return {};
  const Int64 n = AStream->Size();
  TBytes bytes(static_cast<size_t>(n));
  // The whole stream is read from its start wherever it stood, and its position is put back
  // afterwards because the stream still belongs to the document.
  const Int64 pos = AStream->Position();
  AStream->SetPosition(0);
  AStream->ReadBuffer(bytes.data(), n);
  AStream->SetPosition(pos);
  std::string out = "const uint8_t Data_" + ASymbol + "[" + std::to_string(n) + "] = {\r\n    ";
  for (size_t i = 0; i < bytes.size(); ++i) {
    out += Hex2(bytes[i]);
    // Leaves before the comma and the line break are added, so the last byte is followed directly
    // by the closing brace, even when the count is a multiple of 32.
    if (i + 1 == bytes.size()) break;
    out += ',';
    if ((i + 1) % 32 == 0) out += "\r\n    ";
  }
  out += "};";
  return out;
}

// ---------------------------------------------------------------------------------------------
// Writers

void TKDNFileToCode::W(const std::string &S) {
  // Adds one list item for each call, even if S contains line breaks. The insertion positions kept
  // elsewhere count items, not lines of text. FLines must have been set by Execute.
  FLines->Add(UTF8ToString(S));
}

void TKDNFileToCode::WComment(const std::string &S) {
  if (!FComments) return;
  // A line break in a name would end the comment and leave the rest as code.
  std::string line = S;
  // The cast matters where char is signed: bytes of a multi-byte UTF-8 character would be negative
  // there, count as less than 0x20 and be turned into spaces.
  for (char &c : line)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  W("  // " + line);
}

std::string TKDNFileToCode::Symbol(TKDNPicture *APicture) {
  // The name is remembered by picture, so the array that DoPictures declares and the later uses in
  // the body agree on it.
  auto it = FSymbols.find(APicture);
  if (it != FSymbols.end()) return it->second;
  // One name for each picture, the same wherever it is used, and no two pictures sharing one.
  std::string base = MakeSymbolname(APicture->UserName());
  // Pictures without a name share the base Name_, so the number of symbols given so far plus one
  // is added: the first picture of a run would get Name_1.
  if (APicture->UserName().empty()) base += std::to_string(FSymbols.size() + 1);
  std::string name = base;
  // Tries the base itself first, then the base with _2, _3 and so on. Pictures called a-b and a b
  // both reduce to a_b, and the second one becomes a_b_2.
  for (int n = 2;; ++n) {
    bool taken = false;
    for (const auto &entry : FSymbols) taken = taken || entry.second == name;
    if (!taken) break;
    name = base + "_" + std::to_string(n);
  }
  FSymbols[APicture] = name;
  return name;
}

// The file a picture is saved as, once a run: its own name with the extension of its data (the
// file a reader of the generated source finds), or its symbol where it has no usable name or
// another picture's file already has that name (one must not overwrite the other).
std::string TKDNFileToCode::PictureFile(TKDNPicture *APicture) {
  // A cached entry also means that the file has been written, so a picture used several times is
  // saved once in a run.
  if (auto it = FPictureFiles.find(APicture); it != FPictureFiles.end()) return it->second;
  const String ext = String(u".").append(APicture->Ext());  // not "." + ...: a false overlap report
  // Only the last part of the picture's name is used, so a folder in it does not move the file out
  // of FPictsDir. The folder and the name are simply joined, so FPictsDir has to end with a
  // separator.
  const String name = ExtractFileName(APicture->UserName());
  std::string path = U8(ChangeFileExt(FPictsDir + name, ext));
  // Starts out as true for names that cannot serve as a file name here. The paths are compared
  // after the extension was replaced: logo.bmp and logo.gif that both hold PNG data would both
  // become logo.png, and the second falls back to its symbol.
  bool taken =
      name.empty() || name[0] == u'.' || std::any_of(name.begin(), name.end(), [](Char c) { return c < 0x20; });
  for (const auto &entry : FPictureFiles) taken = taken || entry.second == path;
  if (taken) path = U8(FPictsDir) + Symbol(APicture) + U8(ext);
  APicture->SaveToFile(UTF8ToString(path), false);
  FPictureFiles[APicture] = path;
  return path;
}

// Ranges that are open at the same time (overlapping bookmarks or comments) each get a variable of
// their own: Bookmark, Bookmark2 ... A range takes the lowest free one at its start and frees it at
// its end.
std::string TKDNFileToCode::OpenRange(TRangeSlots &ASlots, TKDNCharRunLinked *AFirst, const char *ABase) {
  // If A and B overlap they take Bookmark and Bookmark2. Once A has ended, a new range C gets
  // Bookmark again while B keeps its own variable.
  size_t slot = 0;
  while (slot < ASlots.Open.size() && ASlots.Open[slot]) ++slot;
  // The list grows only when all slots are in use and does not shrink when a range ends, so its
  // final size is the largest overlap of the run. Execute declares exactly that many variables.
  if (slot == ASlots.Open.size()) ASlots.Open.push_back(nullptr);
  ASlots.Open[slot] = AFirst;
  return DepthVar(ABase, int(slot));
}

std::string TKDNFileToCode::CloseRange(TRangeSlots &ASlots, TKDNCharRunLinked *AMarker, const char *ABase) {
  // The end marker is matched through the first marker of its range, the same pointer that
  // OpenRange stored in the slot.
  TKDNCharRunLinked *first = AMarker->GetFirst();
  for (size_t slot = 0; slot < ASlots.Open.size(); ++slot)
    if (ASlots.Open[slot] == first) {
      ASlots.Open[slot] = nullptr;
      return DepthVar(ABase, int(slot));
    }
  // The empty name tells the caller to leave out the closing call, which would otherwise refer to
  // a variable that was not assigned for this range.
  return {};  // its start was not written
}

// APrefix is the expression that creates the border in the generated code, AddBorderLeft() for
// example. A null border therefore has to write nothing at all, or the rebuilt document would get
// a border that the source lacks.
void TKDNFileToCode::DoBorder(const std::string &APrefix, const TKDNDocPropBorder *ABorder) {
  if (!ABorder) return;
  W("  " + APrefix + "->SetVals(" + Num(ABorder->FWidth, 2) + ", " + Color(ABorder->FColor) + ", " +
    ftc::Ident(ftc::Border, ABorder->FStyle) + ", " + Num(ABorder->_FSpace, 2) + ");");
}

// Writes one setter call for each stored property, on the variable named AVar. Properties that are
// not in the list are not mentioned, so in the rebuilt document they still come from the style.
void TKDNFileToCode::DoCHPX(const std::string &AVar, const TKDNPropList *ACHPX) {
  for (int i = 0; i < ACHPX->Count(); ++i) {
    const TKDNPropItem *item = ACHPX->GetItems(i);
    const std::string v = "  " + AVar + "->";
    if (const char *setter = ChpBoolSetter(item->Id)) {
      // The stored value, false included: a false value switches off what a style switches on.
      W(v + setter + "(" + Bool(item->ValBool()) + ");");
      continue;
    }
    switch (item->Id) {
      case kdciColor:
        W(v + "SetColor(" + Color(item->ValDWord()) + ");");
        break;
      case kdciFillColor:
        W(v + "SetFillColor(" + Color(item->ValDWord()) + ");");
        break;
      case kdciUnderline:
        W(v + "SetUnderline(" + ftc::Ident(ftc::Underline, size_t(item->ValInt())) + ");");
        break;
      case kdciUnderlineColor:
        W(v + "SetUnderlineColor(" + Color(item->ValDWord()) + ");");
        break;
      case kdciSubSuperscript:
        // Only these two values have a line. Any other value leaves the property unset in the
        // generated code.
        if (item->ValInt() == kdcssSubscript) W(v + "SetSubSuperscript(kdcssSubscript);");
        if (item->ValInt() == kdcssSuperscript) W(v + "SetSubSuperscript(kdcssSuperscript);");
        break;
      case kdciSize:
        W(v + "SetSize(" + Num(item->ValFloat(), 2) + ");");
        break;
      case kdciStyle:
        // The style is looked up by its id when the generated code runs, so AddStyles has to be
        // called before the body, the order in which Execute writes them. The cast also filters
        // out an item that holds no style.
        if (auto *style = dynamic_cast<TKDNStyle *>(item->ValObj()))
          W(v + "SetStyle(ADoc->Styles()->GetCharRuns(" + WText(style->FId) + "));");
        break;
      case kdciBorder:
        DoBorder(AVar + "->AddBorder()", dynamic_cast<const TKDNDocPropBorder *>(item->ValOwnedObj()));
        break;
      case kdciFontName:
        W(v + "SetFontName(" + WText(item->Str) + ");");
        break;
      // An id without a case is passed over and leaves no line, so a property added to the model
      // needs its own case here to reach the output.
      default:
        break;
    }
  }
}

// The paragraph counterpart of DoCHPX, used both for a paragraph's own properties and for those of
// paragraph and table styles.
void TKDNFileToCode::DoPAPX(const std::string &AVar, const TKDNPropList *APAPX) {
  for (int i = 0; i < APAPX->Count(); ++i) {
    const TKDNPropItem *item = APAPX->GetItems(i);
    const std::string v = "  " + AVar + "->";
    if (const char *setter = PapFloatSetter(item->Id)) {
      W(v + setter + "(" + Num(item->ValFloat(), 2) + ");");
      continue;
    }
    switch (item->Id) {
      case kdpiContextualSpacing:
        W(v + "SetContextualSpacing(" + Bool(item->ValBool()) + ");");
        break;
      case kdpiAlignment:
        W(v + "SetAlignment(" + ftc::Ident(ftc::ParaAlign, size_t(item->ValInt())) + ");");
        break;
      case kdpiColor:
        W(v + "SetColor(" + Color(item->ValDWord()) + ");");
        break;
      case kdpiStyle:
        if (auto *style = dynamic_cast<TKDNStyle *>(item->ValObj()))
          W(v + "SetStyle(ADoc->Styles()->GetParas(" + WText(style->FId) + "));");
        break;
      case kdpiBorderLeft:
      case kdpiBorderTop:
      case kdpiBorderRight:
      case kdpiBorderBottom: {
        static const char *const Sides[] = {"Left", "Top", "Right", "Bottom"};
        // The index is the distance from kdpiBorderLeft, so the four ids must stay consecutive in
        // the order left, top, right, bottom. An offset of 2 gives AddBorderRight.
        DoBorder(AVar + "->AddBorder" + Sides[item->Id - kdpiBorderLeft] + "()",
                 dynamic_cast<const TKDNDocPropBorder *>(item->ValOwnedObj()));
        break;
      }
      default:
        break;
    }
  }
}

void TKDNFileToCode::DoTAPX(const std::string &AVar, const TKDNPropList *ATAPX) {
  // Both name tables are indexed by the distance from their first id, kdtiCellMargLeft and
  // kdtiBorderLeft. The order of the entries must follow the order of the ids.
  static const char *const Margins[] = {"SetCellMargLeft", "SetCellMargTop", "SetCellMargRight", "SetCellMargBottom"};
  static const char *const Borders[] = {"AddBorderLeft",   "AddBorderTop",        "AddBorderRight",
                                        "AddBorderBottom", "AddBorderInsideVert", "AddBorderInsideHoriz"};
  for (int i = 0; i < ATAPX->Count(); ++i) {
    const TKDNPropItem *item = ATAPX->GetItems(i);
    const std::string v = "  " + AVar + "->";
    switch (item->Id) {
      case kdtiAlignment:
        W(v + "SetAlignment(" + ftc::Ident(ftc::ParaAlign, size_t(item->ValInt())) + ");");
        break;
      case kdtiWidthType:
        if (item->ValInt() != atwtNone)
          W(v + "SetWidthType(" + ftc::Ident(ftc::WidthType, size_t(item->ValInt())) + ");");
        break;
      case kdtiIndent:
        W(v + "SetIndent(" + Num(item->ValFloat(), 2) + ");");
        break;
      case kdtiWidth:
        W(v + "SetWidth(" + Num(item->ValFloat(), 2) + ");");
        break;
      case kdtiCellMargLeft:
      case kdtiCellMargTop:
      case kdtiCellMargRight:
      case kdtiCellMargBottom:
        W(v + Margins[item->Id - kdtiCellMargLeft] + "(" + Num(item->ValFloat(), 2) + ");");
        break;
      case kdtiStyle:
        if (auto *style = dynamic_cast<TKDNStyle *>(item->ValObj()))
          W(v + "SetStyle(ADoc->Styles()->GetTables(" + WText(style->FId) + "));");
        break;
      case kdtiBorderLeft:
      case kdtiBorderTop:
      case kdtiBorderRight:
      case kdtiBorderBottom:
      case kdtiBorderInsideVert:
      case kdtiBorderInsideHoriz:
        DoBorder(AVar + "->" + Borders[item->Id - kdtiBorderLeft] + "()",
                 dynamic_cast<const TKDNDocPropBorder *>(item->ValOwnedObj()));
        break;
      default:
        break;
    }
  }
}

// Runs before the body is written. With FPictsInCode the arrays must already be declared at
// namespace scope when the body refers to them. Otherwise each picture of the store is saved as a
// file, and its path is cached for later use.
void TKDNFileToCode::DoPictures() {
  TKDNPictures *pictures = FDoc->Pictures();
  if (!pictures) return;
  for (int i = 0; i < pictures->Count(); ++i) {
    TKDNPicture *picture = pictures->GetItems(i);
    const std::string symbol = Symbol(picture);
    if (FPictsInCode) {
      const std::string data = WStream(symbol, picture->OrigData());
      // A picture without data gets no array. DoCharRun checks the same condition before it names
      // one.
      if (!data.empty()) W(data);
    } else {
      PictureFile(picture);
    }
  }
}

void TKDNFileToCode::DoStyles() {
  W("void AddStyles([[maybe_unused]] TKDNLogDocEditor *ADoc) {");
  // Holds the index where the next declaration goes. It is first the place of the Style line
  // written next, and the increment after that line moves it just behind.
  int varPos = FLines->Count();
  W("  [[maybe_unused]] TKDNStyle *Style = nullptr;");
  ++varPos;
  bool chpx = false, papx = false, tapx = false;
  // Inserts a declaration at the top of AddStyles the first time a property variable is needed,
  // although lines for earlier styles may already follow. The flag for PAPX is shared by table and
  // paragraph styles and the one for CHPX by character and paragraph styles, so neither variable
  // is declared twice.
  auto declare = [&](bool &ADone, const char *ALine) {
    if (ADone) return;
    ADone = true;
    FLines->Insert(varPos++, UTF8ToString(ALine));
  };
  TStringList all;
  FDoc->Styles()->GetAllStyles(all);
  std::vector<TKDNStyle *> written;
  for (int i = 0; i < all.Count(); ++i) {
    auto *style = static_cast<TKDNStyle *>(all.Objects(i));
    if (!style || style->FHidden) continue;
    static const char *const Kinds[] = {"Paragraph style ", "Character style ", "Table style ", "Numbering style "};
    const int kind = style->Type_();
    // The type serves as an index into Kinds, so it is checked against the four entries first. The
    // name is quoted so that a trailing backslash cannot join the comment to the next line.
    if (kind >= 0 && kind < 4) WComment(std::string(Kinds[kind]) + "\"" + U8(style->FName) + "\"");
    const std::string ids = WText(style->FId) + ", " + WText(style->FName);
    switch (style->Type_()) {
      case astCharRun: {
        auto *s = static_cast<TKDNCharStyle *>(style);
        // Every style a run may name is built, so that no reference is lost.
        W("  Style = ADoc->Styles()->AddChar(" + ids + ");");
        // Only styles that got an Add line are collected, because the based-on lines at the end
        // look each of them up with Find and use the result directly.
        written.push_back(style);
        if (s->FCHPX && s->FCHPX->Count()) {
          declare(chpx, "  [[maybe_unused]] TKDNCHPX *CHPX = nullptr;");
          W("  CHPX = static_cast<TKDNCharStyle *>(Style)->FCHPX.get();");
          DoCHPX("CHPX", s->FCHPX.get());
        }
        break;
      }
      case astTable: {
        auto *s = static_cast<TKDNTableStyle *>(style);
        W("  Style = ADoc->Styles()->AddTable(" + ids + ");");
        written.push_back(style);
        if (s->FTAPX && s->FTAPX->Count()) {
          declare(tapx, "  [[maybe_unused]] TKDNTAPX *TAPX = nullptr;");
          W("  TAPX = static_cast<TKDNTableStyle *>(Style)->FTAPX.get();");
          DoTAPX("TAPX", s->FTAPX.get());
        }
        if (s->FPAPX && s->FPAPX->Count()) {
          declare(papx, "  [[maybe_unused]] TKDNPAPX *PAPX = nullptr;");
          W("  PAPX = static_cast<TKDNTableStyle *>(Style)->FPAPX.get();");
          DoPAPX("PAPX", s->FPAPX.get());
        }
        break;
      }
      case astPara: {
        auto *s = static_cast<TKDNParaStyle *>(style);
        W("  Style = ADoc->Styles()->AddPara(" + ids + ");");
        written.push_back(style);
        if (s->FPAPX && s->FPAPX->Count()) {
          declare(papx, "  [[maybe_unused]] TKDNPAPX *PAPX = nullptr;");
          W("  PAPX = static_cast<TKDNParaStyle *>(Style)->FPAPX.get();");
          DoPAPX("PAPX", s->FPAPX.get());
        }
        if (s->FCHPX && s->FCHPX->Count()) {
          declare(chpx, "  [[maybe_unused]] TKDNCHPX *CHPX = nullptr;");
          W("  CHPX = static_cast<TKDNParaStyle *>(Style)->FCHPX.get();");
          DoCHPX("CHPX", s->FCHPX.get());
        }
        break;
      }
      // Numbering styles end up here: their comment has been written, but no style is created for
      // them and they take no part in the based-on links.
      default:
        break;
    }
  }
  // Based-on links last, so that a style may be based on one written after it.
  for (TKDNStyle *style : written)
    if (style->FBasedOn && !style->FBasedOn->FHidden)
      W("  ADoc->Styles()->Find(" + WText(style->FId) + ")->FBasedOn = ADoc->Styles()->Find(" +
        WText(style->FBasedOn->FId) + ");");
  W("}");
}

// AContainer is source text, the expression by which the generated code reaches the document. The
// text ADoc stands for the main body, and DoCharRun and DoTextBox compare against it, so a change
// of that name has to be made there too.
void TKDNFileToCode::DoDocument(const std::string &AContainer, TKDNLogDocEditor *ADoc) {
  DoParas(AContainer, ADoc->Paras());
  // A document with a parent writes only its paragraphs. This is where the recursion for headers
  // and footers ends.
  if (ADoc->ParentDoc()) return;
  struct Part {
    TKDNHeadersFooters *Set;
    TKDNLogDocEditor *Doc;
    const char *Comment, *Add, *Container;
  };
  // Either set may be missing. The table below then holds a null document for its three parts, and
  // the loop skips them.
  TKDNHeadersFooters *f = ADoc->Footers(), *h = ADoc->Headers();
  const Part parts[] = {
      {f, f ? f->Default_() : nullptr, "Default footer", "Footers()->AddDefault", "ADoc->Footers()->Default_()"},
      {f, f ? f->Even() : nullptr, "Even page footer", "Footers()->AddEven", "ADoc->Footers()->Even()"},
      {f, f ? f->First() : nullptr, "First page footer", "Footers()->AddFirst", "ADoc->Footers()->First()"},
      {h, h ? h->Default_() : nullptr, "Default header", "Headers()->AddDefault", "ADoc->Headers()->Default_()"},
      {h, h ? h->Even() : nullptr, "Even page header", "Headers()->AddEven", "ADoc->Headers()->Even()"},
      {h, h ? h->First() : nullptr, "First page header", "Headers()->AddFirst", "ADoc->Headers()->First()"},
  };
  for (const Part &p : parts) {
    if (!p.Doc) continue;
    WComment(p.Comment);
    W(std::string("  ADoc->") + p.Add + "();");
    // The new part starts with one empty paragraph; the written ones take its place.
    W(std::string("  ") + p.Container + "->Paras()->Clear();");
    DoDocument(p.Container, p.Doc);
  }
}

// Anything that is not a paragraph is cast to a table without a further check, so another kind of
// item would need its own branch here. Cells and text boxes come back through this method, which
// is how nesting of any depth is written.
void TKDNFileToCode::DoParas(const std::string &AContainer, TKDNLogParas *AParas) {
  for (int i = 0; i < AParas->Count(); ++i) {
    TKDNLogParaItem *item = AParas->GetItems(i);
    if (item->Type_() == alptPara)
      DoPara(AContainer, static_cast<TKDNLogPara *>(item));
    else
      DoTable(AContainer, static_cast<TKDNTable *>(item));
  }
}

void TKDNFileToCode::DoPara(const std::string &AContainer, TKDNLogPara *APara) {
  // Forgets what the generated CHPX variable holds, so the first run with properties in this
  // paragraph writes them out in full. A text box inside a paragraph passes through here as well,
  // and the record then follows the lines in the order they were written.
  FCurrCHPX->Clear();
  FCurrSet = false;
  WComment("Paragraph");
  W("  Para = " + AContainer + "->Paras()->AppendPara();");
  if (APara->PAPX() && APara->PAPX()->Count()) {
    W("  PAPX = Para->AddPAPX();");
    DoPAPX("PAPX", APara->PAPX());
    FVars[aftcPAPX] = true;
  }
  if (TKDNTabStops *tabs = APara->GetTabStops(); tabs && tabs->Count()) {
    W("  Para->AddTabStops();");
    for (int i = 0; i < tabs->Count(); ++i) {
      const TKDNTabStop *t = tabs->GetItems(i);
      W("  Para->TabStops()->Add(" + Num(t->FPosition, 2) + ", " + ftc::Ident(ftc::TabAlign, t->FAlignment) + ", " +
        ftc::Ident(ftc::TabLeader, t->FLeader) + ");");
    }
  }
  // These are the graphics anchored to the paragraph; those that stand in the text are runs and
  // are handled by DoCharRun. A shape without a text box is passed over.
  if (TKDNGraphicObjList *graphics = APara->Graphics()) {
    for (int i = 0; i < graphics->Count(); ++i) {
      TKDNGraphicObj *g = graphics->GetItems(i);
      if (g->Type_() == agtShape && static_cast<TKDNGraphicShape *>(g)->TextBox()) {
        DoTextBox(AContainer, static_cast<TKDNGraphicShape *>(g), false);
      } else if (g->Type_() == agtPicture) {
        auto *picture = static_cast<TKDNGraphicPicture *>(g);
        if (!picture->Picture()) continue;
        // Quoted: a name ending in a backslash would carry the comment into the next line.
        WComment("Picture \"" + U8(picture->Picture()->UserName()) + "\"");
        // An anchored picture is loaded by file name even when FPictsInCode is set, so its file is
        // saved in that mode too.
        const std::string file = WText(UTF8ToString(PictureFile(picture->Picture())));
        // The second argument is true for wrapping at the left of the paragraph and false for the
        // right. Other kinds of wrapping use the call without it.
        if (g->FWrap == agow_ParaLeft || g->FWrap == agow_ParaRight)
          W("  GrObj = Para->AddPicture(" + file + ", " + Bool(g->FWrap == agow_ParaLeft) + ");");
        else
          W("  GrObj = Para->AddPicture(" + file + ");");
        FVars[aftcGrObj] = true;
        DoGraphic(g);
      }
    }
  }
  for (int i = 0; i < APara->Count(); ++i) DoCharRun(AContainer, APara, APara->GetItems(i));
}

void TKDNFileToCode::DoCharRun(const std::string &AContainer, TKDNLogPara *APara, TKDNCharRun *ACharRun) {
  (void)APara;
  // The CHPX argument: the variable holds the run's properties, written again only when they
  // differ from what it holds; a run without properties passes none.
  std::string arg;
  // For the runs bold, bold, plain, bold, the first writes Clear and SetBold, and the second finds
  // equal properties and only passes the variable. The plain run passes none, and the last one
  // reuses the variable, which still holds bold.
  if (TKDNCHPX *chpx = ACharRun->CHPX(); chpx && chpx->Count()) {
    if (!FCurrSet || !chpx->Equal(FCurrCHPX.get())) {
      W("  CHPX->Clear();");
      DoCHPX("CHPX", chpx);
      FCurrCHPX->Assign(chpx, nullptr);
      FCurrSet = true;
    }
    // The comma belongs to the text, so that the calls below can put arg in front of their other
    // arguments whether it is empty or not.
    arg = "CHPX.get(), ";
    FVars[aftcCHPX] = true;
  }
  switch (ACharRun->Type_()) {
    case acrtText:
      W("  Para->AppendPlainText(" + arg + WText(ACharRun->FText) + ");");
      break;
    case acrtTab:
      W("  Para->AppendTab();");
      break;
    case acrtBreak: {
      auto *br = static_cast<TKDNCharRunBreak *>(ACharRun);
      if (br->FBreakType != acrbMarker) W("  Para->AppendBreak(" + ftc::Ident(ftc::BreakType, br->FBreakType) + ");");
      break;
    }
    case acrtGraphic: {
      // An inline graphic is written by kind: a text box, a picture or a horizontal line. A run
      // without its graphic object, or with one of another kind, leaves no line.
      TKDNGraphicObj *g = static_cast<TKDNCharRunGraphic *>(ACharRun)->Graphic();
      if (!g) break;
      if (g->Type_() == agtShape && static_cast<TKDNGraphicShape *>(g)->TextBox()) {
        DoTextBox(AContainer, static_cast<TKDNGraphicShape *>(g), true);
      } else if (g->Type_() == agtPicture) {
        TKDNPicture *picture = static_cast<TKDNGraphicPicture *>(g)->Picture();
        if (!picture) break;
        WComment("Picture");
        // The data test repeats the one by which DoPictures decides whether an array exists. If
        // the two differed, the generated code could name an array that was not declared.
        if (FPictsInCode && picture->OrigData() && picture->OrigData()->Size() > 0) {
          const std::string symbol = "Data_" + Symbol(picture);
          // One stream serves all pictures of the generated function. Setting the size to zero
          // drops the bytes of the previous picture, and going back to position 0 after writing
          // lets the reader start at the first byte.
          W("  Stream.SetSize(0);");
          W("  Stream.WriteBuffer(" + symbol + ", sizeof(" + symbol + "));");
          W("  Stream.SetPosition(0);");
          // Through the picture store, so that the run stays a graphic with its own settings.
          W("  GrObj = Para->AppendPicture(ADoc->Pictures()->AddPicture(&Stream, " + WText(picture->Ext()) + "));");
          FVars[aftcStream] = true;
        } else {
          W("  GrObj = Para->AppendPicture(ADoc->Pictures()->AddPicture(" + WText(UTF8ToString(PictureFile(picture))) +
            "));");
        }
        FVars[aftcGrObj] = true;
        DoGraphic(g);
      } else if (g->Type_() == agtHorizLine) {
        auto *line = static_cast<TKDNGraphicHorizLine *>(g);
        W("  GrObj = Para->AppendHorizontalLine(" + ftc::Ident(ftc::HorizAlign, line->FAlign) + ", " +
          Num(line->FHeight, 2) + ");");
        FVars[aftcGrObj] = true;
        DoGraphic(g);
      }
      break;
    }
    case acrtPicture: {
      // A picture held by the run itself.
      auto *pr = static_cast<TKDNCharRunPicture *>(ACharRun);
      // Has to stay ahead of the increment of FRunPictures: Execute takes that count as the number
      // of arrays inserted, so a run without data must not be counted.
      if (!pr->Origdata() || pr->Origdata()->Size() == 0) break;
      WComment("Picture");
      const std::string symbol = "RunPicture" + std::to_string(++FRunPictures);
      if (FPictsInCode) {
        // The array must stand before the function that uses it, so it goes in at FDataPos, far
        // above the current end of the list. This moves all later lines down by one item, which
        // Execute makes good when it places the head.
        FLines->Insert(FDataPos++, UTF8ToString(WStream(symbol, pr->Origdata())));
        W("  Stream.SetSize(0);");
        W("  Stream.WriteBuffer(Data_" + symbol + ", sizeof(Data_" + symbol + "));");
        W("  Stream.SetPosition(0);");
        W("  Para->AppendPicture(&Stream, " + ftc::Ident(ftc::PictureType, pr->OrigType()) + ");");
        FVars[aftcStream] = true;
      } else {
        // A type from aptUnknown upwards has no entry in the name table, so the test also keeps
        // the index within it. Such data is saved with the extension bin.
        const String ext = pr->OrigType() < aptUnknown ? String(KDNPictureTypeName[pr->OrigType()]) : u"bin";
        const String path = FPictsDir + UTF8ToString(symbol) + u"." + ext;
        pr->SavePictToFile(path);
        W("  Para->AppendPicture(" + WText(path) + ");");
      }
      break;
    }
    case acrtHyperlink: {
      auto *h = static_cast<TKDNCharRunHyperlink *>(ACharRun);
      WComment("Hyperlink");
      // A run that has lost its link object is still written, with an empty address, so that its
      // text stays in the document.
      W("  Para->AppendHyperlink(" + arg + WText(h->FHyperlink ? h->FHyperlink->FAddress : String()) + ", " +
        WText(ACharRun->FText) + ");");
      break;
    }
    case acrtSimpleField: {
      auto *f = static_cast<TKDNCharRunSimpleField *>(ACharRun);
      WComment("Field");
      W("  Para->AppendField(" + arg + WText(ACharRun->FText) + ", " +
        WText(f->FSimpField ? f->FSimpField->InstrText() : String()) + ");");
      break;
    }
    case acrtLinked: {
      auto *l = static_cast<TKDNCharRunLinked *>(ACharRun);
      const TKDNCharRunLinkedPos pos = l->Position();
      if (l->FLinkedType == acrltBookmark) {
        FVars[aftcBookmark] = true;
        // A bookmark at a single place needs one call and no variable. One that spans text keeps
        // the returned object in a slot variable until the end marker is reached.
        if (pos == acrlpSingle || pos == acrlpFirst) {
          TKDNBookmark *b = l->AsBookmark();
          // Leaving here opens no slot, so the matching end marker finds nothing in CloseRange and
          // writes no closing call either.
          if (!b) break;
          WComment("Bookmark");
          if (pos == acrlpSingle)
            W("  Para->AppendBookmark(" + WText(b->Name()) + ");");
          else
            W("  " + OpenRange(FBookmarkSlots, l, "Bookmark") + " = Para->AppendBookmark(" + WText(b->Name()) + ");");
        } else if (pos == acrlpLast) {
          const std::string var = CloseRange(FBookmarkSlots, l, "Bookmark");
          if (!var.empty()) W("  Para->EndBookmark(" + var + ");");
        }
      } else if (l->FLinkedType == acrltComment) {
        FVars[aftcComment] = true;
        if (pos == acrlpFirst) {
          TKDNComment *c = l->AsComment();
          if (!c) break;
          String text;
          // The lines of the comment are joined by a line feed, which WText writes as \012, so the
          // argument stays one string.
          for (int i = 0; c->Text() && i < c->Text()->Count(); ++i) text += (i ? u"\n" : u"") + c->Text()->Strings(i);
          WComment("Comment");
          W("  " + OpenRange(FCommentSlots, l, "Comment") + " = Para->AppendComment(" + arg + WText(c->Author()) +
            ", " + WText(text) + ");");
        } else if (pos == acrlpLast) {
          const std::string var = CloseRange(FCommentSlots, l, "Comment");
          if (!var.empty()) W("  Para->EndComment(" + var + ");");
        }
      } else if (l->FLinkedType == acrltComplexField) {
        WComment("<< Complex Field >>");
      }
      break;
    }
    case acrtFootnote:
      WComment("<< Footnote >>");
      break;
    case acrtFootnoteRef: {
      auto *f = static_cast<TKDNCharRunFootnote *>(ACharRun);
      // A note is appended at the end of the body, so only a reference in the body can be rebuilt.
      if (AContainer != "ADoc" || !f->FFootnote) {
        WComment("<< Footnote >>");
        break;
      }
      // The index counts from zero, while the comment shows the number as counted from one.
      WComment("Footnote #" + std::to_string(f->FFootnote->Index() + 1));
      // The note goes into a variable of its own. If Para were used, the runs that follow in this
      // paragraph would be appended to the note. The note's content is carried over as plain text.
      W(std::string("  FNPara = ADoc->") + (f->FIsEndnote ? "AppendEndnote" : "AppendFootnote") + "();");
      W("  FNPara->AppendPlainText(" + WText(f->FFootnote->GetPlainText()) + ");");
      FVars[aftcFootnote] = true;
      break;
    }
    default:
      break;
  }
}

void TKDNFileToCode::DoTable(const std::string &AContainer, TKDNTable *ATable) {
  // Each nesting level has its own set of variables. A table inside a cell is written with Table2,
  // Row2 and Cell2, so Cell still names the outer cell when its next paragraph is appended. The
  // maximum is kept for the declarations in Execute.
  const int depth = FTableDepth++;
  FTableDepthMax = std::max(FTableDepthMax, FTableDepth);
  const std::string table = DepthVar("Table", depth), row = DepthVar("Row", depth), cell = DepthVar("Cell", depth);
  WComment("Table");
  W("  " + table + " = " + AContainer + "->Paras()->AddTable();");
  if (ATable->TAPX() && ATable->TAPX()->Count()) {
    W("  TAPX = " + table + "->TAPX();");
    DoTAPX("TAPX", ATable->TAPX());
    FVars[aftcTAPX] = true;
  }
  for (int r = 0; r < ATable->Count(); ++r) {
    TKDNTableRow *tr = ATable->GetRows(r);
    W("  " + row + " = " + table + "->Add();");
    if (tr->FHeight > 0) {
      WComment("AHeight is the assigned height. Height is the calculated height");
      W("  " + row + "->SetHeight(" + Num(tr->FHeight, 1) + ");");
    }
    for (int c = 0; c < tr->Count(); ++c) {
      auto *tc = static_cast<TKDNTableCell *>(tr->GetItems(c));
      W("  " + cell + " = " + row + "->Add();");
      W("  " + cell + "->SetWidth(" + Num(tc->Width(), 2) + ");");
      // The merge flags, the fill color and the vertical alignment are written only where they
      // differ from unmerged, KDN_NO_COLOR and top, which keeps plain cells down to a few lines.
      if (tc->MergedRoot()) W("  " + cell + "->SetMergedRoot(true);");
      if (tc->Merged()) W("  " + cell + "->SetMerged(true);");
      if (tc->MergedLast()) W("  " + cell + "->SetMergedLast(true);");
      if (tc->FillColor() != KDN_NO_COLOR) W("  " + cell + "->SetFillColor(" + Color(tc->FillColor()) + ");");
      if (tc->AlignVert() != atcavTop)
        W("  " + cell + "->SetAlignVert(" + ftc::Ident(ftc::CellAlignVert, tc->AlignVert()) + ");");
      if (tc->Props() && tc->Props()->HasBorders() && tc->Props()->FBorders) {
        const TKDNDocPropBorders *b = tc->Props()->FBorders.get();
        // Only the sides that exist create a border, because DoBorder writes nothing for a null
        // one.
        const std::string p = cell + "->Props()->";
        DoBorder(p + "AddBorderLeft()", b->Left());
        DoBorder(p + "AddBorderTop()", b->Top());
        DoBorder(p + "AddBorderRight()", b->Right());
        DoBorder(p + "AddBorderBottom()", b->Bottom());
      }
      // The variable name of the cell becomes the container expression of its paragraphs. Para is
      // left pointing into the cell afterwards, which does no harm because DoPara assigns it
      // before using it.
      DoParas(cell, tc->Paras());
    }
  }
  FVars[aftcTable] = true;
  // Gives the level back, so that a table following this one uses the same variables again instead
  // of the next set.
  --FTableDepth;
}

// Works on whatever GrObj refers to in the generated code, so the caller must have written its
// assignment just before. The type tests are independent of each other, because one object can
// belong to several of the classes and then needs the lines of each.
void TKDNFileToCode::DoGraphic(TKDNGraphicObj *AGraphic) {
  W("  GrObj->SetRawWidth(" + Num(AGraphic->FWidth, 2) + ");");
  W("  GrObj->SetRawHeight(" + Num(AGraphic->FHeight, 2) + ");");
  const std::pair<const char *, double> margins[] = {{"FOMargLeft", AGraphic->FOMargLeft},
                                                     {"FOMargTop", AGraphic->FOMargTop},
                                                     {"FOMargRight", AGraphic->FOMargRight},
                                                     {"FOMargBottom", AGraphic->FOMargBottom}};
  for (const auto &[field, value] : margins)
    if (value > 0) W(std::string("  GrObj->") + field + " = " + Num(value, 2) + ";");
  if (auto *line = dynamic_cast<TKDNGraphicLine *>(AGraphic)) {
    const std::string v = "  static_cast<TKDNGraphicLine *>(GrObj)->";
    if (line->FStroked) {
      W(v + "FStroked = true;");
      W(v + "FStrokeWeight = " + Num(line->FStrokeWeight, 2) + ";");
      W(v + "FStrokeColor = " + Color(line->FStrokeColor) + ";");
      if (line->FLineStyle != agclsSingle)
        W(v + "FLineStyle = " + ftc::Ident(ftc::CompoundLineStyle, line->FLineStyle) + ";");
      if (line->FLineDashStyle != agldsSolid)
        W(v + "FLineDashStyle = " + ftc::Ident(ftc::LineDashStyle, line->FLineDashStyle) + ";");
    } else {
      // Written out explicitly, so that the rebuilt line has no stroke whatever a new object
      // starts with.
      W(v + "FStroked = false;");
    }
  }
  if (auto *rotate = dynamic_cast<TKDNGraphicRotate *>(AGraphic); rotate && rotate->FFilled) {
    const std::string v = "  static_cast<TKDNGraphicRotate *>(GrObj)->";
    W(v + "FFilled = true;");
    W(v + "FFillColor = " + Color(rotate->FFillColor) + ";");
    if (rotate->FAngle != 0) W(v + "SetAngle(" + Num(rotate->FAngle, 1) + ");");
  }
  if (auto *line = dynamic_cast<TKDNGraphicHorizLine *>(AGraphic)) {
    W("  static_cast<TKDNGraphicHorizLine *>(GrObj)->FAlign = " + ftc::Ident(ftc::HorizAlign, line->FAlign) + ";");
    W("  static_cast<TKDNGraphicHorizLine *>(GrObj)->SetPercent(" + Num(line->FPercent, 2) + ");");
  }
  if (auto *picture = dynamic_cast<TKDNGraphicPicture *>(AGraphic)) {
    const std::pair<const char *, double> crops[] = {{"FCropLeft", picture->FCropLeft},
                                                     {"FCropTop", picture->FCropTop},
                                                     {"FCropRight", picture->FCropRight},
                                                     {"FCropBottom", picture->FCropBottom}};
    // Negative crops are written too, unlike the margins above, which are left out unless they are
    // greater than zero.
    for (const auto &[field, value] : crops)
      if (value != 0)
        W(std::string("  static_cast<TKDNGraphicPicture *>(GrObj)->") + field + " = " + Num(value, 2) + ";");
  }
  if (auto *shape = dynamic_cast<TKDNGraphicShape *>(AGraphic)) {
    if (!shape->FTitle.empty()) W("  GrObj->FTitle = " + WText(shape->FTitle) + ";");
    if (!shape->FDescription.empty())
      W("  static_cast<TKDNGraphicShape *>(GrObj)->FDescription = " + WText(shape->FDescription) + ";");
  }
  // A graphic that stands in the line takes its place from the text, so a position is written only
  // for the other kinds of wrapping.
  if (AGraphic->FWrap != agowInLine) {
    W("  GrObj->FPosLeft = " + Num(AGraphic->FPosLeft, 2) + ";");
    W("  GrObj->FPosTop = " + Num(AGraphic->FPosTop, 2) + ";");
  }
}

// A text box is a sub-document of the main document wherever its anchor lies. The paragraph's own
// text-box calls register it only from the main body (a header, footer or text box refuses it, a
// table cell drops it), so elsewhere the shape is added and registered with the main document.
void TKDNFileToCode::DoTextBox(const std::string &AContainer, TKDNGraphicShape *AShape, bool AInline) {
  const std::string box = DepthVar("TxtBox", FTextBoxDepth);
  WComment("Text box");
  // Both branches leave the new shape in GrObj and its editor in the box variable, so the code
  // after them is the same for every container.
  if (AContainer == "ADoc") {
    W(AInline ? "  GrObj = Para->AppendTextBox();" : "  GrObj = Para->AddTextBox();");
    W("  " + box + " = GetTextboxEditor(GrObj);");
  } else {
    const std::string shape = "std::make_unique<TKDNGraphicShape>(ADoc->ShapeTypes()->AddIfNotHasTextBox())";
    W(AInline ? "  GrObj = Para->Runs()->AddGraphic(" + shape + ")->Graphic();"
              : "  GrObj = Para->AddGraphic(" + shape + ");");
    W("  " + box + " = ADoc->AddTextBox(Para, static_cast<TKDNGraphicShape *>(GrObj)->AddTextBox());");
  }
  FVars[aftcGrObj] = FVars[aftcTxtBox] = true;
  // Recorded before the content is looked at, because the box variable has already been assigned
  // above and must be declared even when the text box turns out to have no content.
  FTextBoxDepthMax = std::max(FTextBoxDepthMax, FTextBoxDepth + 1);
  // Must come before the paragraphs of the box, since a graphic among them would assign GrObj anew
  // and the settings would go to the wrong object.
  DoGraphic(AShape);
  TKDNLogDocEditor *sub = nullptr;
  // If the editor of the box cannot be obtained, the shape is still written with its settings,
  // only without paragraphs, and the export goes on.
  try {
    sub = GetTextboxEditor(AShape);
  } catch (const Exception &) {
    sub = nullptr;
  }
  if (sub) {
    // A new text box starts with one empty paragraph; the written ones take its place. A text box
    // in this one gets the next variable, so that this one's name still holds after it.
    W("  " + box + "->Paras()->Clear();");
    ++FTextBoxDepth;
    DoParas(box, sub->Paras());
    --FTextBoxDepth;
  }
  // The paragraphs of the box have moved Para. The paragraph that holds the anchor is still the
  // last one of its container, so this brings Para back to it for the runs that follow.
  W("  Para = " + AContainer + "->Paras()->Last();");
}

// Appends the source to ALines. The positions are taken from the current count, so lines already
// in the list stay in front of it. The list is used through FLines by all the writers and must
// live until the call returns.
void TKDNFileToCode::Execute(TStringList *ALines) {
  FLines = ALines;
  Clear();
  // Both names go into the source as identifiers, as a namespace and a function, so they are
  // reduced to valid characters first.
  const std::string unit = MakeSymbolname(FUnitName), proc = MakeSymbolname(FProcName);
  W("// " + unit + ": builds a document through the Quorvel programming interface.");
  W("#include <cstdint>");
  W("#include <memory>");
  W("");
  for (const char *h : {"foundation/KDNDefs.h", "foundation/KDNGraphicTypes.h", "layout/KDNLogEditor.h",
                        "model/KDNCharRun.h", "model/KDNDocProps.h", "model/KDNFields.h", "model/KDNGraphics.h",
                        "model/KDNLogPara.h", "model/KDNLogParas.h", "model/KDNLogTable.h", "rtl/Streams.h"})
    W(std::string("#include \"") + h + "\"");
  W("");
  W("namespace " + unit + " {");
  W("");
  W("using namespace kdn;");
  W("");
  W("void " + proc + "(TKDNLogDocEditor *ADoc);");
  W("");
  W("namespace {");
  W("");
  DoPictures();
  // The place where DoCharRun later inserts the arrays of pictures held by runs. It lies after the
  // arrays of the picture store and ahead of the styles.
  FDataPos = FLines->Count();
  W("");
  DoStyles();
  W("");
  W("// Runs take exactly the properties written for them, not those of the run before them.");
  W("struct TNoInheritedProps {");
  W("  TKDNLogParas *Paras;");
  W("  bool Old;");
  W("  explicit TNoInheritedProps(TKDNLogParas *AParas) : Paras(AParas), Old(AParas->InheritCHPX()) {");
  W("    Paras->SetInheritCHPX(false);");
  W("  }");
  W("  ~TNoInheritedProps() { Paras->SetInheritCHPX(Old); }");
  W("};");
  W("");
  W("}  // namespace");
  W("");
  // The index at which the function's head will go. It is read after DoStyles has made its own
  // insertions, so only the arrays that the body inserts can still move it.
  int head = FLines->Count();
  // The styles are built into the cleared document (clearing empties the style sheet).
  WComment("Main document");
  W("  ADoc->Clear();");
  W("  AddStyles(ADoc);");
  W("  TNoInheritedProps noInherit(ADoc->Paras());");
  DoDocument("ADoc", FDoc);
  W("}");
  W("");
  W("}  // namespace " + unit);
  // Each run picture kept in code has put one item in front of the head. If head was 60 and three
  // arrays were inserted, the function starts at 63. In file mode nothing was inserted and the
  // index still holds.
  head += FRunPictures * (FPictsInCode ? 1 : 0);
  // The head, now that the walk knows which variables are used.
  std::vector<std::string> lines = {"void " + proc + "(TKDNLogDocEditor *ADoc) {",
                                    "  [[maybe_unused]] TKDNLogPara *Para = nullptr;"};
  // The attribute keeps the generated code free of warnings where a variable is assigned but not
  // read.
  auto var = [&](const std::string &ADecl) { lines.push_back("  [[maybe_unused]] " + ADecl); };
  if (FVars[aftcFootnote]) var("TKDNLogPara *FNPara = nullptr;");
  if (FVars[aftcCHPX]) var("auto CHPX = std::make_unique<TKDNCHPX>(ADoc->MasterCHP());");
  if (FVars[aftcPAPX]) var("TKDNPAPX *PAPX = nullptr;");
  if (FVars[aftcTAPX]) var("TKDNTAPX *TAPX = nullptr;");
  // The number of slots is the largest overlap found. A document whose bookmarks all mark single
  // places needs no variable, although FVars has the bookmark entry set.
  for (size_t i = 0; i < FBookmarkSlots.Open.size(); ++i)
    var("TKDNBookmark *" + DepthVar("Bookmark", int(i)) + " = nullptr;");
  for (size_t i = 0; i < FCommentSlots.Open.size(); ++i)
    var("TKDNComment *" + DepthVar("Comment", int(i)) + " = nullptr;");
  if (FVars[aftcTable])
    for (int d = 0; d < FTableDepthMax; ++d) {
      var("TKDNTable *" + DepthVar("Table", d) + " = nullptr;");
      var("TKDNTableRow *" + DepthVar("Row", d) + " = nullptr;");
      var("TKDNTableCell *" + DepthVar("Cell", d) + " = nullptr;");
    }
  if (FVars[aftcGrObj]) var("TKDNGraphicObj *GrObj = nullptr;");
  if (FVars[aftcTxtBox])
    for (int d = 0; d < FTextBoxDepthMax; ++d) var("TKDNLogDocEditor *" + DepthVar("TxtBox", d) + " = nullptr;");
  if (FVars[aftcStream]) var("TMemoryStream Stream;");
  int at = head;
  // Advancing the index with each insertion keeps the declarations in order and puts the opening
  // line of the function first, directly before the body that is already in the list.
  for (const std::string &l : lines) FLines->Insert(at++, UTF8ToString(l));
}

}  // namespace kdn
