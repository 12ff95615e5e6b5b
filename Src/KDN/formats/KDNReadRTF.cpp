// The RTF reader: entry, tokenizer, group stack, characters and the way text becomes runs.
#include "formats/KDNReadRTF.h"

#include <algorithm>
#include <limits>

#include "formats/KDNRTFMath.h"
#include "formats/KDNReadRTFPriv.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNMemoryBudget.h"
#include "foundation/KDNUtils.h"
#include "gdi/KDNFontsLinux.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNSymbolFonts.h"
#include "model/KDNDocData.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "model/KDNRevision.h"
#include "rtl/CodePages.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

// ---------------------------------------------------------------------------------------------
// Code pages
// ---------------------------------------------------------------------------------------------

namespace {

bool IsDoubleByteCodePage(Cardinal ACodePage) {
  switch (ACodePage) {
    case 932:
    case 936:
    case 949:
    case 950:
    case 10001:
    case 10002:
    case 10003:
    case 10008:
      return true;
    default:
      return false;
  }
}

bool IsLeadByte(Cardinal ACodePage, uint8_t AByte) {
  if (ACodePage == 932 || ACodePage == 10001)
    return (AByte >= 0x81 && AByte <= 0x9F) || (AByte >= 0xE0 && AByte <= 0xFC);
  return AByte >= 0x81 && AByte <= 0xFE;
}

}  // namespace

TRtfDecoder::TRtfDecoder() = default;

TRtfDecoder::~TRtfDecoder() = default;

void TRtfDecoder::SetCodePage(Cardinal ACodePage) {
  if (ACodePage == FCodePage && FTables) return;
  FCodePage = ACodePage;
  FLead = -1;
  std::unique_ptr<TTables> &tables = FCache[ACodePage];
  if (!tables) {
    tables = std::make_unique<TTables>();
    const bool dbcs = IsDoubleByteCodePage(ACodePage);
    for (int b = 0; b < 256 && ACodePage == CP_SYMBOL; ++b) {
      // A symbol font's sign as its Unicode character where it has one, else at the font's own
      // place in the private area; the bytes below 0x80 stay as written.
      tables->Chars[b] = b < 0x80 ? static_cast<Char>(b) : static_cast<Char>(0xF000 + b);
      for (const TKDNSymbolMap &m : KDNSymbolFontMap)
        if (b >= 0x80 && m.Code == b) tables->Chars[b] = m.Unicode;
    }
    for (int b = 0; b < 256 && ACodePage != CP_SYMBOL; ++b) {
      tables->IsLead[b] = dbcs && IsLeadByte(ACodePage, static_cast<uint8_t>(b));
      if (b < 0x80 && !dbcs) {
        tables->Chars[b] = static_cast<Char>(b);
      } else if (tables->IsLead[b]) {
        tables->Chars[b] = 0xFFFD;
      } else {
        const char c = static_cast<char>(b);
        String s = AnsiToString(std::string_view(&c, 1), ACodePage);
        tables->Chars[b] = s.size() == 1 ? s[0] : Char(0xFFFD);
      }
    }
  }
  FTables = tables.get();
}

void TRtfDecoder::Feed(uint8_t AByte, String &AOut) {
  if (FLead >= 0) {
    const char pair[2] = {static_cast<char>(FLead), static_cast<char>(AByte)};
    FLead = -1;
    const String s = AnsiToString(std::string_view(pair, 2), FCodePage);
    if (s.size() == 1 && s[0] != 0xFFFD) {
      AOut += s;
      return;
    }
    // A byte that is no trail after a lead: the lead is lost, the byte stands for itself.
    AOut.push_back(0xFFFD);
  }
  if (FTables->IsLead[AByte]) {
    FLead = AByte;
    return;
  }
  AOut.push_back(FTables->Chars[AByte]);
}

// ---------------------------------------------------------------------------------------------
// The importer
// ---------------------------------------------------------------------------------------------

TKDNReadRTF::TKDNReadRTF(TKDNLogDocEditor *AEditor) : TKDNImportDoc(AEditor) {}

TKDNReadRTF::~TKDNReadRTF() = default;

void TKDNReadRTF::LoadFromFile(const String &AFilename) {
  const TKDNLoadBudget budget(AFilename);
  TFileStream stream(AFilename, fmOpenRead | fmShareDenyNone);
  LoadFromStream(&stream, false);
}

void TKDNReadRTF::LoadFromFile(const String &AFilename, TKDNLogParas *AParas) {
  const TKDNLoadBudget budget(AFilename);
  TFileStream stream(AFilename, fmOpenRead | fmShareDenyNone);
  LoadFromStream(&stream, AParas, false);
}

void TKDNReadRTF::LoadFromStream(TStream *AStream, bool) {
  LoadFromStream(AStream, nullptr, false);
}

namespace {

// Where the document's group begins: after blanks and a UTF-8 byte-order mark at most; npos when
// the input does not begin with it.
size_t RtfStart(std::string_view AData) {
  const size_t bom = AData.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  const size_t at = AData.find_first_not_of(" \t\r\n", bom);
  return at != std::string_view::npos && AData.substr(at).starts_with("{\\rtf") ? at : std::string_view::npos;
}

// The reader's refusal: the sentence callers match, then why in words; the code stays with the
// exception for callers, out of the text users read.
EKDNReadRTF RtfError(int ACode) {
  const char16_t *why = u"the input cannot be read";
  switch (ACode) {
    case ecStackUnderflow:
      why = u"a group closes that was not open";
      break;
    case ecNotRtf:
      why = u"the file does not begin with {\\rtf";
      break;
    case ecUnmatchedBrace:
      why = u"the file ends inside an open group";
      break;
    case ecInvalidHex:
      why = u"a character after \\' is not a hex digit";
      break;
    case ecBadTable:
      why = u"a control word of an unknown kind";
      break;
    case ecAssertion:
      why = u"the reader is in an impossible state";
      break;
    case ecEndOfFile:
      why = u"the file ends inside a control word";
      break;
    case ecTooDeep:
      why = u"groups or tables are nested deeper than the reader accepts";
      break;
    case ecBadNumber:
      why = u"a number is outside the 32-bit range";
      break;
    case ecBinPastEnd:
      why = u"a block of binary data (\\bin) runs past the end of the file";
      break;
    default:
      break;
  }
  return EKDNReadRTF(u"Error while reading RTF document: " + String(why), ACode);
}

}  // namespace

void TKDNReadRTF::LoadFromStream(TStream *AStream, TKDNLogParas *AParas, bool) {
  const TKDNLoadBudget budget;
  // The whole input at once: the tokenizer walks bytes in memory.
  std::string data;
  const Int64 size = AStream->Size() - AStream->Position();
  if (size > 0) {
    data.resize(static_cast<size_t>(size));
    data.resize(static_cast<size_t>(AStream->Read(data.data(), static_cast<Integer>(size))));
  }
  // Markup or noise is never taken for text: RTF begins with its group.
  const size_t start = RtfStart(data);
  if (start == std::string::npos) throw RtfError(ecNotRtf);
  data.erase(0, start);
  FDoc->BeginUpdate();
  const bool whole = AParas == nullptr;
  TKDNLogParas *paras = whole ? FDoc->Paras() : AParas;
  // The list's numbering while typing would number every paragraph read: the file's own list
  // words decide, and the typing state of a list added to comes back after the load.
  const TKDNNumberingStyleType numbering = whole ? anstNone : paras->AutoNumbering();
  // The load's last step, also after a failure; a step of its own rather than a destructor's work,
  // because it allocates and the load's budget can end it there. The list stays usable: one
  // paragraph at least, a run in each; the editor's update ends whatever happens.
  auto end = [&] {
    try {
      paras->Validate();
    } catch (...) {
      paras->SetAutoNumbering(numbering);
      FDoc->EndUpdate();
      throw;
    }
    paras->SetAutoNumbering(numbering);
    FDoc->EndUpdate();
  };
  // Protection limits what an editor may change, never what the file holds: a document protected
  // before the load takes the text read, and the file's own protection is enforced after it.
  TKDNDOPProtection *protection = whole && FDoc->DOP() ? FDoc->DOP()->FProtection.get() : nullptr;
  TKDNDOPProtectionEditing protect = adpeNone;
  bool formatting = false, formattingEnforced = false;
  try {
    if (whole) FDoc->Clear();
    if (protection) protection->FEnforcement = false;
    paras->SetAutoNumbering(anstNone);
    int code = 0;
    {
      TRtfReader reader(FDoc, paras, whole, FModifyLayout);
      code = reader.Parse(data);
      reader.Finish();
      protect = reader.Protection();
      formatting = reader.FormattingLocked();
      formattingEnforced = reader.FormattingLockEnforced();
    }
    if (code) throw RtfError(code);
    paras->CombineCharRuns();
  } catch (...) {
    end();
    throw;
  }
  end();
  if (protection && (protect != adpeNone || formatting)) {
    protection->Protect(protect);
    protection->FFormatting = formatting;
    protection->FEnforcement = protect != adpeNone || formattingEnforced;
  }
}

// ---------------------------------------------------------------------------------------------
// Reader state
// ---------------------------------------------------------------------------------------------

TRtfReader::TRtfReader(TKDNLogDocEditor *ADoc, TKDNLogParas *AParas, bool AWholeDocument, bool AModifyLayout)
    : FDoc(ADoc), FWholeDocument(AWholeDocument), FModifyLayout(AModifyLayout) {
  FS.Paras = AParas;
  // A cleared document holds one empty paragraph, which the text's first paragraph becomes.
  if (AWholeDocument && AParas->Count() == 1)
    if (auto *p = dynamic_cast<TKDNLogPara *>(AParas->GetItems(0)); p && p->GetPlainText().empty())
      FS.FreshList = AParas;
  FColorTable = std::make_unique<TRtfDestColorTable>(this, idestColorTbl);
  FFontTable = std::make_unique<TRtfDestFontTable>(this, idestFontTbl);
  FCHP = NewCHPX();
  FPAP = NewPAPX();
  FAnsiCodePage = SystemCodePage();
  FDecoder.SetCodePage(FAnsiCodePage);
  // A whole document starts from RTF's defaults: 12-point Times New Roman, single lines without
  // space after paragraphs, and, for a file that does not give its page, the default page
  // (FDocPage).
  if (AWholeDocument) {
    ADoc->GetMasterPAP()->SetDefault(true);
    ADoc->GetMasterCHP()->FSize = 12;
    // Right-to-left and complex-script text has defaults of its own (\afs24, neither \ab nor
    // \ai), not the Latin size a run gives.
    ADoc->GetMasterCHP()->FComplexOwn = true;
    ADoc->GetMasterCHP()->FSizeCs = 12;
    ADoc->GetMasterCHP()->FBoldCs = ADoc->GetMasterCHP()->FItalicCs = false;
    // Text that names no font, in a file without a default font (\deff), is in RTF's own.
    ADoc->GetMasterCHP()->FFontName = u"Times New Roman";
    // Default tab stops every half inch unless \deftab says otherwise.
    if (ADoc->DOP()) ADoc->DOP()->SetTabWidth(36);
    // What an earlier document in this editor said of its fonts is not this one's.
    KDNForgetFontKinds(ADoc->GetMasterCHP());
  }
  if (AWholeDocument && AModifyLayout)
    if (TKDNSEP *sep = ADoc->SEP()) {
      sep->FPageWidth = FDocPage.Width;
      sep->FPageHeight = FDocPage.Height;
      sep->FMargLeft = FDocPage.Left;
      sep->FMargRight = FDocPage.Right;
      sep->FMargTop = FDocPage.Top;
      sep->FMargBottom = FDocPage.Bottom;
    }
}

TRtfReader::~TRtfReader() = default;

void TRtfReader::Finish() {
  // A note whose content never came (the input ended inside it) still gets its paragraph, so
  // that its mark in the text refers to a note.
  if (FNoteToStart || FMarkNote) GetPara();
  // The document's section is the last one.
  if (SectionsApply()) {
    DropEmptyLastSection();
    CompleteSection();
  }
  DropUnannotated();
  WarnAtEnd();
}

void TRtfReader::DropUnannotated() {
  // A range's comment is held by its markers: deleting them frees it and takes it off the
  // document's list.
  for (const TRtfInStory<TKDNComment> &entry : FUnannotated) {
    auto *sel = dynamic_cast<TKDNFieldSelectionImpl *>(entry.Item->Selection());
    TKDNCharRunLinked *first = sel ? sel->FirstRun() : nullptr;
    TKDNCharRuns *runs = first ? first->Parent() : nullptr;
    const int index = runs ? runs->IndexOf(first) : -1;
    if (index >= 0) runs->_DeleteLinked(index);
  }
  FUnannotated.clear();
  FComments.clear();
  FLastComment = {};
}

TKDNStyles *TRtfReader::Styles() const {
  return FDoc->Styles();
}

std::unique_ptr<TKDNCHPX> TRtfReader::NewCHPX() const {
  return std::make_unique<TKDNCHPX>(FDoc->GetMasterCHP());
}

std::unique_ptr<TKDNPAPX> TRtfReader::NewPAPX() const {
  return std::make_unique<TKDNPAPX>(FDoc->GetMasterPAP());
}

// ---------------------------------------------------------------------------------------------
// Tokenizer
// ---------------------------------------------------------------------------------------------

namespace {

bool IsLetter(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}

}  // namespace

int TRtfReader::Parse(std::string_view AData) {
  FData = AData;
  FPos = 0;
  const size_t n = FData.size();
  while (FPos < n) {
    const auto ch = static_cast<uint8_t>(FData[FPos++]);
    int ec = 0;
    if (FRIS == risBin) {
      ParseChar(ch);
      continue;
    }
    switch (ch) {
      case '{':
        AddText();
        ec = PushState();
        if (!ec && FCurrDest) FCurrDest->BeginGroup();
        break;
      case '}':
        AddText();
        ec = PopState();
        // The document ends with its group: what follows (line ends, NULs, anything) is no text.
        if (!ec && FDepth == 0) FPos = n;
        break;
      case '\\':
        ec = ParseKeyword();
        break;
      case '\r':
      case '\n':
        break;
      case ';':
        if (FCurrDest && !FCurrDest->HasDocText() && FRIS == risNorm) {
          // A ';' in a skipped group inside a table ends no entry.
          if (FRDS == rdsNorm) FCurrDest->EndComposedValue();
          break;
        }
        [[fallthrough]];
      case '\t':
        // A tab character in the text is a tab, as \tab is; in a destination's text (a name, an
        // instruction) it is a character like any other.
        if (ch == '\t' && FRIS == risNorm && FRDS == rdsNorm && FSkipCount == 0 &&
            !(FCurrDest && !FCurrDest->HasDocText())) {
          ec = ApplyPropChange(ipropTab, 0);
          break;
        }
        [[fallthrough]];
      default:
        if (FRIS == risNorm) {
          ParseChar(ch);
        } else if (FRIS == risHex) {
          const int d = HexDigit(ch);
          if (d < 0) return ecInvalidHex;
          FHexValue = FHexValue * 16 + d;
          if (++FHexCount == 2) {
            const auto value = static_cast<uint8_t>(FHexValue);
            FHexCount = 0;
            FHexValue = 0;
            FRIS = risNorm;
            if (value != 0 || FSkipCount > 0 || (FRDS == rdsNorm && FCurrDest && FCurrDest->WantsNul()))
              ParseChar(value);
          }
        } else {
          return ecAssertion;
        }
        break;
    }
    if (ec) return ec;
  }
  if (FDepth > 0) return ecUnmatchedBrace;
  AddText();
  return 0;
}

int TRtfReader::ParseKeyword() {
  const size_t n = FData.size();
  if (FPos >= n) return ecEndOfFile;
  const auto first = static_cast<uint8_t>(FData[FPos++]);
  // A backslash before a line end is a paragraph end (the form some writers use for \par).
  if (first == '\r' || first == '\n') return TranslateKeyword("par", 0, false);
  if (!IsLetter(first)) return TranslateKeyword(FData.substr(FPos - 1, 1), 0, false);
  const size_t start = FPos - 1;
  while (FPos < n && IsLetter(static_cast<uint8_t>(FData[FPos]))) ++FPos;
  std::string_view word = FData.substr(start, FPos - start);
  bool negative = false;
  bool hasParam = false;
  int64_t param = 0;
  if (FPos < n && FData[FPos] == '-') {
    negative = true;
    if (++FPos >= n) return ecEndOfFile;
  }
  if (FPos < n && IsDigit(static_cast<uint8_t>(FData[FPos]))) {
    hasParam = true;
    const size_t digits = FPos;
    constexpr int64_t beyond = int64_t(std::numeric_limits<int32_t>::max()) + 2;
    while (FPos < n && IsDigit(static_cast<uint8_t>(FData[FPos])))
      param = std::min(param * 10 + (FData[FPos++] - '0'), beyond);
    if (negative) param = -param;
    // A number beyond 32 bits takes the nearest end of the range: one word out of range costs no
    // more than that word.
    if (param > std::numeric_limits<int32_t>::max() || param < std::numeric_limits<int32_t>::min()) {
      param = std::clamp<int64_t>(param, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
      WarnNumber(FData.substr(start, FPos - start), FPos - digits);
    }
  }
  // A space ends the word and belongs to it; any other character is read again.
  if (FPos < n && FData[FPos] == ' ') ++FPos;
  return TranslateKeyword(word, static_cast<int32_t>(param), hasParam);
}

void TRtfReader::WarnNumber(std::string_view AWord, size_t ADigits) {
  // Once a load: a file may hold many.
  if (FWarnedNumber || !FDoc->Errors()) return;
  FWarnedNumber = true;
  // The word as written, its digits cut short.
  const std::string shown(AWord.substr(0, std::min<size_t>(AWord.size(), AWord.size() - ADigits + 24)));
  FDoc->Errors()->Warning(
      Format(u"RTF: a number beyond 32 bits is taken as the nearest number in range (\\%s%s, %s from the start)",
             {String(shown.begin(), shown.end()), String(shown.size() < AWord.size() ? u"..." : u""),
              KDNCounted(static_cast<Integer>(FPos - AWord.size() - 1), u"byte", u"bytes")}),
      3600);
}

void TRtfReader::WarnBounded(const char16_t *AWord, int32_t AValue, int32_t ABound) {
  for (TRtfBounded &b : FBounded)
    if (b.Word == AWord) {
      ++b.Count;
      return;
    }
  FBounded.push_back({AWord, AValue, ABound, 1});
}

void TRtfReader::WarnAtEnd() {
  if (FDoc->Errors())
    for (const TRtfBounded &b : FBounded)
      FDoc->Errors()->Warning(
          Format(u"RTF: %s beyond what a page holds, bounded: \\%s%d is taken as \\%s%d",
                 {KDNCounted(b.Count, (u"\\" + b.Word + u" word").c_str(), (u"\\" + b.Word + u" words").c_str()),
                  b.Word, b.First, b.Word, b.Bound}),
          3602);
  FBounded.clear();
  if (FObjects > 0 && FDoc->Errors())
    FDoc->Errors()->Warning(Format(u"RTF: %s not kept: only the picture of the result is read",
                                   {KDNCounted(FObjects, u"embedded object", u"embedded objects")}),
                            3601);
  FObjects = 0;
  if (FEquations > 0 && FDoc->Errors())
    FDoc->Errors()->Warning(Format(u"RTF: text outside the equations of %s is read as plain text",
                                   {KDNCounted(FEquations, u"equation group", u"equation groups")}),
                            3603);
  FEquations = 0;
}

int TRtfReader::TranslateKeyword(std::string_view AWord, int32_t AParam, bool AHasParam) {
  char lower[40];
  const TRtfKeyword *row = nullptr;
  if (AWord.size() < sizeof(lower)) {
    for (size_t i = 0; i < AWord.size(); ++i)
      lower[i] = static_cast<char>(AWord[i] >= 'A' && AWord[i] <= 'Z' ? AWord[i] + 32 : AWord[i]);
    row = RtfFindKeyword(std::string_view(lower, AWord.size()));
  }
  if (!row) {
    if (FSkipDestIfUnk) FRDS = rdsSkip;
    FSkipDestIfUnk = false;
    FSkipCount = 0;
    return 0;
  }
  FSkipDestIfUnk = false;
  if (row->Kind == kwdProp && row->Index == ipropMath) return ReadMath();
  switch (row->Kind) {
    case kwdChar:
      SymbolChar(static_cast<Char>(row->Index));
      return 0;
    case kwdDest:
      FSkipCount = 0;
      return ChangeDest(static_cast<TRtfIDEST>(row->Index));
    case kwdProp: {
      // A picture kind's parameter is its mapping mode or version, not the kind.
      const int32_t value = row->Index == ipropPictType ? row->Default
                            : AHasParam                 ? AParam
                                                        : (row->PassDefault ? row->Default : 0);
      if (row->Index != ipropUnicode) FSkipCount = 0;
      return ApplyPropChange(static_cast<TRtfIPROP>(row->Index), value);
    }
    case kwdSpec:
      return ParseSpecial(static_cast<TRtfIPFN>(row->Index), AParam);
  }
  return ecBadTable;
}

int TRtfReader::ReadMath() {
  FSkipCount = 0;
  if (FRDS == rdsSkip) return 0;
  // An equation group begins with the word: one further into a group (the document's own, at
  // worst) makes no equations of the rest of it.
  size_t at = FData.rfind('\\', FPos - 1);
  if (at == std::string_view::npos) at = 0;
  auto blanksBefore = [&] {
    while (at > 0 && (FData[at - 1] == ' ' || FData[at - 1] == '\r' || FData[at - 1] == '\n')) --at;
  };
  blanksBefore();
  if (at >= 2 && FData.substr(at - 2, 2) == "\\*") {
    at -= 2;
    blanksBefore();
  }
  if (at == 0 || FData[at - 1] != '{') return 0;
  // The rest of the group is its equations, read whole: each becomes a run that shows its text and
  // keeps its markup, as a DOCX package's equation does.
  const TRtfMathGroup group = RtfMathRead(FData.substr(FPos), FUc, TKDNReadRTF::MaxGroupDepth - FDepth,
                                          [this](uint8_t AByte, String &AOut) { FDecoder.Feed(AByte, AOut); });
  FDecoder.Reset();
  FPos += group.End;
  switch (group.Error) {
    case rmeTooDeep:
      return ecTooDeep;
    case rmeInvalidHex:
      return ecInvalidHex;
    case rmeBinPastEnd:
      return ecBinPastEnd;
    case rmeNone:
      break;
  }
  AddText();
  // Text of the group that stood in no equation is only text, and the load says so.
  if (std::any_of(group.Equations.begin(), group.Equations.end(),
                  [](const TRtfEquation &AEquation) { return AEquation.Markup.empty(); }))
    ++FEquations;
  for (const TRtfEquation &equation : group.Equations) {
    // In a destination's text (an instruction, a name) only the text counts.
    if ((FCurrDest && !FCurrDest->HasDocText()) || equation.Markup.empty()) {
      for (Char c : equation.Text) PrintChar(c);
      AddText();
      continue;
    }
    FText = equation.Text.empty() ? String(u" ") : equation.Text;
    AddText();
    TKDNCharRuns *runs = FS.CurrPara ? FS.CurrPara->Runs() : nullptr;
    if (!runs || runs->Count() == 0) continue;
    runs->Items(runs->Count() - 1)
        ->AddCHPX()
        ->SetAsString(kdciKeptXml, UTF8ToString(std::string(KDNKeptEquationMark) + equation.Markup));
  }
  return 0;
}

int TRtfReader::ParseSpecial(TRtfIPFN AFunc, int32_t AParam) {
  switch (AFunc) {
    case ipfnBin: {
      // The next bytes are data: a picture takes them, elsewhere they pass as characters. A count
      // beyond the input is what is wrong with the file, not the groups left open by it.
      if (AParam > 0 && static_cast<size_t>(AParam) > FData.size() - FPos) return ecBinPastEnd;
      const size_t count = AParam > 0 ? static_cast<size_t>(AParam) : 0;
      const auto *bytes = reinterpret_cast<const uint8_t *>(FData.data() + FPos);
      if (FRDS == rdsNorm && FCurrDest && FCurrDest->TakesRaw()) {
        FCurrDest->WriteRaw(bytes, count);
      } else {
        const TRtfRIS saved = FRIS;
        FRIS = risBin;
        for (size_t i = 0; i < count; ++i) ParseChar(bytes[i]);
        FRIS = saved;
      }
      FPos += count;
      return 0;
    }
    case ipfnHex:
      if (FRDS == rdsSkip) return 0;
      FRIS = risHex;
      FHexCount = 0;
      FHexValue = 0;
      return 0;
    case ipfnSkipDest:
      if (FRDS == rdsSkip) return 0;
      FSkipDestIfUnk = true;
      return 0;
  }
  return ecBadTable;
}

// ---------------------------------------------------------------------------------------------
// Groups
// ---------------------------------------------------------------------------------------------

int TRtfReader::PushState() {
  if (FDepth >= TKDNReadRTF::MaxGroupDepth) return ecTooDeep;
  if (FItems.size() <= static_cast<size_t>(FDepth)) {
    auto item = std::make_unique<TRtfStackItem>();
    item->CHP = NewCHPX();
    item->PAP = NewPAPX();
    FItems.push_back(std::move(item));
  }
  TRtfStackItem &item = *FItems[FDepth];
  item.RDS = FRDS;
  item.RIS = FRIS;
  item.CHP->Clear();
  item.CHP->Assign(FCHP.get(), nullptr);
  item.PAP->Clear();
  item.PAP->Assign(FPAP.get(), nullptr);
  item.PAP->FRTL = FPAP->FRTL;
  item.InTable = FInTable;
  item.Nesting = FNesting;
  item.Uc = FUc;
  item.Ls = FLs;
  item.Ilvl = FIlvl;
  item.ListGiven = FListGiven;
  item.CodeFont = FCodeFont;
  item.CharClass = FCharClass;
  item.Frame = FFrame ? std::make_unique<TKDNParaFrame>(*FFrame) : nullptr;
  item.FrameWrap = FFrameWrap;
  item.Rev = FRev;
  item.Dest = nullptr;
  item.OwnedDest.reset();
  item.SavedCurrDest = FCurrDest;
  item.TextPara = FS.CurrPara;
  item.TextRuns = FS.CurrPara ? FS.CurrPara->Runs()->Count() : 0;
  FRIS = risNorm;
  FSkipCount = 0;
  // A lead byte never joins a byte across a brace: the group may be a destination that decodes
  // its own text (a bullet's, a bookmark's name) with the same decoder.
  FDecoder.Reset();
  ++FDepth;
  return 0;
}

int TRtfReader::PopState() {
  if (FDepth <= 0) return ecStackUnderflow;
  if (FCurrDest) FCurrDest->EndGroup();
  // A group of drop-cap letters inside a paragraph ends their paragraph: they are the drop cap
  // of the text that follows.
  if (FDropCapDepth == FDepth) {
    TKDNLogPara *drop = FDropCap > 0 ? FS.CurrPara : nullptr;
    if (drop && drop->Count() > 0) {
      drop->SetPilcrow(true);
      FS.CurrPara = nullptr;
    }
    EndDropCap(drop);
  }
  TRtfStackItem &item = *FItems[FDepth - 1];
  FRDS = item.RDS;
  FRIS = item.RIS;
  FCHP->Clear();
  FCHP->Assign(item.CHP.get(), nullptr);
  FPAP->Clear();
  FPAP->Assign(item.PAP.get(), nullptr);
  FPAP->FRTL = item.PAP->FRTL;
  FInTable = item.InTable;
  FNesting = item.Nesting;
  FUc = item.Uc;
  FLs = item.Ls;
  FIlvl = item.Ilvl;
  FListGiven = item.ListGiven;
  FFrame = std::move(item.Frame);
  FFrameWrap = item.FrameWrap;
  // The copy left out the empty entry of a \ls0.
  if ((FListGiven & 1) && FLs == 0) UpdateListNumbering();
  FCodeFont = item.CodeFont;
  FCharClass = item.CharClass;
  FRev = item.Rev;
  // A lead byte whose trail did not come in its group is lost with the group.
  FDecoder.Reset();
  UpdateCodePage();
  FSkipCount = 0;
  FCurrDest = item.SavedCurrDest;
  std::unique_ptr<TRtfDestination> owned = std::move(item.OwnedDest);
  TRtfDestination *dest = item.Dest;
  item.Dest = nullptr;
  --FDepth;
  // A border being filled may belong to the records just restored.
  FCurrBorder = nullptr;
  if (dest) dest->EndDest();
  return 0;
}

void TRtfReader::SetTOSDest(TRtfDestination *ADest, std::unique_ptr<TRtfDestination> AOwned) {
  if (FDepth <= 0) return;
  TRtfStackItem &item = *FItems[FDepth - 1];
  // A group opens one destination: a second word of that kind in it has no effect (the first
  // may be a note whose text is under way).
  if (item.Dest) return;
  item.Dest = ADest;
  item.OwnedDest = std::move(AOwned);
  FCurrDest = ADest;
  ADest->BeginDest();
}

TRtfDestination *TRtfReader::OuterDest() const {
  return FDepth >= 2 ? FItems[FDepth - 2]->Dest : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Characters
// ---------------------------------------------------------------------------------------------

void TRtfReader::ParseChar(uint8_t AByte) {
  if (FRDS == rdsSkip) return;
  if (FSkipCount > 0 && FRIS != risBin) {
    --FSkipCount;
    return;
  }
  if (FCurrDest && !FCurrDest->HasDocText()) {
    FCurrDest->ParseChar(FRIS, AByte);
    return;
  }
  if (AByte < 0x80 && !FDecoder.Pending()) {
    FText.push_back(static_cast<Char>(AByte));
    return;
  }
  FDecoder.Feed(AByte, FText);
}

void TRtfReader::PrintChar(Char AChar) {
  if (AChar == 0) return;
  if (FCurrDest && !FCurrDest->HasDocText())
    FCurrDest->ParseUnicode(AChar);
  else
    FText.push_back(AChar);
}

void TRtfReader::SymbolChar(Char AChar) {
  if (FRDS == rdsSkip) return;
  if (FSkipCount > 0) {
    --FSkipCount;
    return;
  }
  // The escaped brace and backslash are bytes like any other for a destination's data, and the
  // trail byte of a double-byte character.
  if (AChar < 0x80 && FCurrDest && !FCurrDest->HasDocText()) {
    FCurrDest->ParseChar(FRIS, static_cast<uint8_t>(AChar));
    return;
  }
  if (AChar < 0x80 && FDecoder.Pending()) {
    FDecoder.Feed(static_cast<uint8_t>(AChar), FText);
    return;
  }
  PrintChar(AChar);
}

// ---------------------------------------------------------------------------------------------
// Pending text into runs
// ---------------------------------------------------------------------------------------------

void TRtfReader::AddText() {
  if (FText.empty()) return;
  TKDNLogPara *para = GetPara();
  // Text after a note's mark that no note took: the mark was no note's.
  FMarkProps.reset();
  FNumberMark = false;
  TKDNCharRuns *runs = para->Runs();
  const TKDNCHPX *chpx = FCHP->Count() ? FCHP.get() : nullptr;
  TRtfFieldState &field = FS.Field;
  TKDNCharRun *run = nullptr;
  if (field.RunType == acrtHyperlink && field.Hyperlink) {
    run = runs->AddHyperlink(chpx, field.Hyperlink);
  } else if (field.RunType == acrtSimpleField && field.Field) {
    // The first run of a result owns the field, the others refer to it.
    if (field.FieldOwner && *field.FieldOwner)
      run = runs->AddSimpleField(chpx, field.FieldOwner->release(), true);
    else
      run = runs->AddSimpleField(chpx, field.Field, false);
  } else {
    run = chpx ? runs->Add(chpx) : runs->Add();
  }
  run->SetText(FText);
  FText.clear();
  MarkRevision(run);
}

void TRtfReader::AddFieldRun(std::unique_ptr<TKDNSimpleField> AField) {
  AddText();
  TKDNCharRun *run = GetPara()->Runs()->AddSimpleField(FCHP->Count() ? FCHP.get() : nullptr, AField.release(), true);
  MarkRevision(run);
}

void TRtfReader::MarkRevision(TKDNCharRun *ARun) {
  if (std::unique_ptr<TKDNRevisionData> revision = RevisionInForce()) ARun->AddRevision(std::move(revision));
  MarkFormatRevision(ARun);
}

std::unique_ptr<TKDNRevisionData> TRtfReader::RevisionInForce() {
  if ((!FRev.Ins && !FRev.Del) || !FDoc->Revision()) return nullptr;
  // Inserted and then deleted is deleted: what a file deletes never shows as live text.
  const bool del = FRev.Del;
  const int32_t author = del ? FRev.AuthDel : FRev.Auth;
  const String name = author >= 0 && static_cast<size_t>(author) < FRevAuthors.size() ? FRevAuthors[author] : String();
  return FDoc->Revision()->FileAdd(++FRevisionId, RtfDttmToDateTime(del ? FRev.DttmDel : FRev.Dttm), name,
                                   del ? artDelete : artInsert);
}

TKDNLogPara *TRtfReader::GetPara() {
  if (FNoteToStart) StartNote();
  TKDNLogParas *list = nullptr;
  if (FInTable) {
    CheckTable();
    list = FS.Cell->Paras();
  } else {
    list = FS.Paras;
    LeaveTables();
  }
  if (FS.FreshList == list) {
    FS.FreshList = nullptr;
    // The empty paragraph is the list's last: tables that came first stand before it.
    FS.CurrPara = static_cast<TKDNLogPara *>(list->GetItems(list->Count() - 1));
    ApplyNewPara(FS.CurrPara);
    FS.LastPara = FS.CurrPara;
    return FS.CurrPara;
  }
  if (FS.CurrPara && list->Count() > 0)
    if (auto *last = dynamic_cast<TKDNLogPara *>(list->GetItems(list->Count() - 1))) {
      FS.CurrPara = last;
      FS.LastPara = last;
      return last;
    }
  TKDNLogPara *para = FS.InheritPara ? list->AppendPara() : list->_Add();
  FS.InheritPara = true;
  ApplyNewPara(para);
  FS.CurrPara = para;
  FS.LastPara = para;
  if (FMarkNote) {
    // A note's first paragraph starts with the note's mark.
    TRtfDestStory *note = FMarkNote;
    FMarkNote = nullptr;
    note->FNeedsMark = false;
    // The mark's words in the note are not its looks there: word processors show a note's own mark
    // as their notes show it.
    TKDNCharRunFootnote *mark = para->Runs()->AddFootnote();
    FMarkProps.reset();
    mark->MakeEndnote(note->FEndnote);
    mark->SetFootnote(note->FItem);
    note->FItem->SetFNotePara(para);
  }
  return para;
}

// ---------------------------------------------------------------------------------------------
// Notes, headers and footers
// ---------------------------------------------------------------------------------------------

struct TRtfDestStory::TSaved {
  TRtfStory Story;
};

TRtfDestStory::TRtfDestStory(TRtfReader *AReader, TRtfIDEST AType) : TRtfDestination(AReader, AType) {}

TRtfDestStory::~TRtfDestStory() = default;

void TRtfDestStory::BeginDest() {
  TRtfDestination::BeginDest();
  FReader->BeginStory(this);
}

void TRtfDestStory::EndDest() {
  FReader->EndStory(this);
  TRtfDestination::EndDest();
}

void TRtfReader::BeginStory(TRtfDestStory *ADest) {
  ++FStoryDepth;
  if (ADest->FType == idestFootnote) {
    // The mark in the text now, as the mark's words before the note gave it; the note itself when
    // its content starts (\ftnalt may come first).
    TKDNLogPara *para = GetPara();
    const int own = FNumberMark ? -1 : OwnMarkRuns();
    FNumberMark = false;
    if (own >= 0) {
      // The reference goes before its mark, in the mark's look.
      ADest->FRef = para->Runs()->InsertFootnoteRef(own);
      if (const TKDNCHPX *look = para->Items(own + 1)->CHPX()) ADest->FRef->SetCHPX(look);
      ADest->FRef->FCustomMark = true;
      ADest->FOwnMark = true;
    } else {
      ADest->FRef = para->Runs()->AddFootnoteRef();
      if (FMarkProps) ADest->FRef->SetCHPX(FMarkProps.get());
    }
    FMarkProps.reset();
  } else if (ADest->FType == idestShpTxt) {
    // The box stands where the shape does; its text is a sub-document of the main document,
    // wherever the shape lies.
    TKDNLogPara *para = GetPara();
    ADest->FEditor = FDoc->AddTextBox(para, ADest->FShape->AddTextBox(para)->TextBox());
    FTextBoxesIn.push_back({ADest->FEditor, FS.Paras});
  } else {
    const bool header =
        ADest->FType == idestHeader || ADest->FType == idestHeaderFirst || ADest->FType == idestHeaderLeft;
    const TKDNSEPHdrFtrType type = ADest->FType == idestHeaderFirst || ADest->FType == idestFooterFirst ? ashfFirst
                                   : ADest->FType == idestHeaderLeft || ADest->FType == idestFooterLeft ? ashfEven
                                                                                                        : ashfDefault;
    if (FSectionEnded && FModifyLayout && FDoc->SEP())
      ADest->FEditor = SectionStory(header, type);
    else {
      TKDNHeadersFooters *set = header ? FDoc->Headers() : FDoc->Footers();
      ADest->FEditor = type == ashfFirst ? set->AddFirst() : type == ashfEven ? set->AddEven() : set->AddDefault();
    }
  }
  ADest->FSaved = std::make_unique<TRtfDestStory::TSaved>();
  ADest->FSaved->Story = std::move(FS);
  FS = TRtfStory();
  if (ADest->FEditor) {
    // One empty paragraph, which the text's first takes over: an input that ends early leaves
    // no story without paragraphs. A header or footer read before (a second section's) is
    // replaced, and the ranges still open in it go with it.
    ForgetStory(ADest->FEditor->Paras());
    ADest->FEditor->Paras()->Clear();
    ADest->FEditor->Paras()->AppendPara();
    FS.Paras = ADest->FEditor->Paras();
    FS.FreshList = FS.Paras;
  } else {
    FNoteToStart = ADest;
  }
}

void TRtfReader::DropEmptyLastSection() {
  // A file that ends in a section end (\sect) with nothing after it, no text, setup or header:
  // the section it ended is the last one, as other readers take it, not one more of an empty page.
  if (!FSectionEnded || FSectionSaid != FSectionSaidAtEnd || FS.CurrPara || FStoryDepth > 0 || !FS.Paras ||
      FS.Paras->Count() == 0)
    return;
  auto *last = dynamic_cast<TKDNLogPara *>(FS.Paras->GetItems(FS.Paras->Count() - 1));
  if (!last || !last->SEP()) return;
  std::unique_ptr<TKDNSEP> own(last->ExtractSEP());
  FSectionEnded = false;
}

TKDNLogDocEditor *TRtfReader::SectionStory(bool AHeader, TKDNSEPHdrFtrType AType) {
  ++FSectionSaid;
  // The story is made as the document's header or footer of its kind would be, then taken from
  // the set that made it.
  TKDNHeadersFooters set(FDoc, AHeader ? aldtHeader : aldtFooter);
  if (AType == ashfFirst)
    set.AddFirst();
  else if (AType == ashfEven)
    set.AddEven();
  else
    set.AddDefault();
  std::unique_ptr<TKDNLogDocEditor> &slot = AType == ashfFirst  ? set.FFirst
                                            : AType == ashfEven ? set.FEven
                                                                : set.FDefault;
  TKDNSEPHdrFtr ref;
  ref.Header = AHeader;
  ref.Type = ref.SetType = AType;
  ref.Story = std::shared_ptr<TKDNLogDocEditor>(slot.release());
  auto *story = static_cast<TKDNLogDocEditor *>(ref.Story.get());
  // A second group of a kind in one section replaces the first; one an earlier section named
  // stays that section's.
  auto same = std::find_if(FSectionHdrFtrs.begin(), FSectionHdrFtrs.end(),
                           [&](const TKDNSEPHdrFtr &AOwn) { return AOwn.Header == AHeader && AOwn.Type == AType; });
  if (same != FSectionHdrFtrs.end()) {
    if (same->Story.use_count() == 1) ForgetStory(static_cast<TKDNLogDocEditor *>(same->Story.get())->Paras());
    *same = std::move(ref);
  } else {
    FSectionHdrFtrs.push_back(std::move(ref));
  }
  return story;
}

void TRtfReader::ForgetStory(const TKDNLogParas *AStory) {
  // The text boxes that stand in the story go with it, and those that stand in them: the
  // document's text box list must not keep one whose shape is gone.
  std::vector<const TKDNLogParas *> gone{AStory};
  for (size_t i = 0; i < gone.size(); ++i)
    for (auto it = FTextBoxesIn.begin(); it != FTextBoxesIn.end();) {
      if (it->Story != gone[i]) {
        ++it;
        continue;
      }
      gone.push_back(it->Item->Paras());
      if (FDoc->TextBoxes()) FDoc->TextBoxes()->Remove(it->Item);
      it = FTextBoxesIn.erase(it);
    }
  auto in = [&gone](const TKDNLogParas *AList) { return std::find(gone.begin(), gone.end(), AList) != gone.end(); };
  std::erase_if(FBookmarks, [&in](const auto &AEntry) { return in(AEntry.second.Story); });
  std::erase_if(FComments, [&in](const auto &AEntry) { return in(AEntry.second.Story); });
  std::erase_if(FOpenPermissions, [&in](const auto &AEntry) { return in(AEntry.Story); });
  std::erase_if(FUnannotated, [&in](const auto &AEntry) { return in(AEntry.Story); });
  if (in(FLastComment.Story)) FLastComment = {};
}

int TRtfReader::OwnMarkRuns() {
  // The group around the note's, not the document's own.
  if (FDepth < 3 || static_cast<size_t>(FDepth) > FItems.size()) return -1;
  const TRtfStackItem &outer = *FItems[FDepth - 2];
  TKDNLogPara *para = FS.CurrPara;
  // A group opened before its paragraph began gave all of that paragraph's text.
  if (!para || (outer.TextPara && outer.TextPara != para)) return -1;
  const int from = outer.TextPara ? outer.TextRuns : 0;
  const int count = para->Count();
  if (from >= count) return -1;
  // A mark is a few characters of text: a symbol, a letter, a short word.
  size_t length = 0;
  for (int i = from; i < count; ++i) {
    const TKDNCharRun *run = para->Items(i);
    if (run->Type_() != acrtText) return -1;
    length += run->FText.size();
  }
  return length > 0 && length <= 16 ? from : -1;
}

void TRtfReader::StartNote() {
  TRtfDestStory *dest = FNoteToStart;
  FNoteToStart = nullptr;
  TKDNLogDocEditor *notes = dest->FEndnote ? FDoc->Endnotes() : FDoc->Footnotes();
  TKDNFootnotesList *list = dest->FEndnote ? FDoc->EndnotesList() : FDoc->FootnotesList();
  dest->FItem = list->Add();
  dest->FItem->FNumStyle = FNoteFormat[dest->FEndnote ? 1 : 0];
  dest->FRef->MakeEndnote(dest->FEndnote);
  dest->FRef->SetFootnote(dest->FItem);
  dest->FItem->FCustomMark = dest->FOwnMark;
  FS.Paras = notes->Paras();
  // The note's text starts a paragraph of its own.
  FS.CurrPara = nullptr;
  dest->FNeedsMark = true;
  FMarkNote = dest;
}

void TRtfReader::EndStory(TRtfDestStory *ADest) {
  if (ADest->FType == idestFootnote) {
    // An empty note still gets its paragraph with the mark.
    if (FNoteToStart == ADest || ADest->FNeedsMark) GetPara();
    // The note's own mark in its text numbers no note after it.
    FNumberMark = false;
    if (ADest->FItem) {
      ADest->FItem->CalcLimits();
      (ADest->FEndnote ? FDoc->EndnotesList() : FDoc->FootnotesList())->Reindex();
    }
  } else if (ADest->FEditor && ADest->FEditor->Paras()->Count() == 0) {
    ADest->FEditor->Paras()->AppendPara();
  }
  FS = std::move(ADest->FSaved->Story);
  ADest->FSaved.reset();
  --FStoryDepth;
}

// ---------------------------------------------------------------------------------------------
// Destinations opened by control words
// ---------------------------------------------------------------------------------------------

int TRtfReader::ChangeDest(TRtfIDEST ADest) {
  if (FRDS == rdsSkip) return 0;
  AddText();
  // The picture of a picture frame is the value of the shape's pib property.
  if (ADest == idestPict)
    if (auto *shape = dynamic_cast<TRtfDestShape *>(FCurrDest); shape && shape->TakesPicture()) {
      auto d = std::make_unique<TRtfDestPict>(this, ADest, shape);
      TRtfDestination *p = d.get();
      SetTOSDest(p, std::move(d));
      return 0;
    }
  // A field inside another's instruction is part of that instruction; a field inside a comment or
  // an entry gives that text its result.
  if (ADest == idestField && FCurrDest && !FCurrDest->HasDocText()) {
    TRtfDestField::TPlace place = TRtfDestField::fpText;
    if (auto *outer = dynamic_cast<TRtfDestField *>(FCurrDest)) {
      if (outer->FType != idestFieldResult && !outer->FInstrDone)
        place = TRtfDestField::fpInstruction;
      else if (outer->FPlace == TRtfDestField::fpValue)
        place = TRtfDestField::fpValue;
    } else if (dynamic_cast<TRtfDestComment *>(FCurrDest) || dynamic_cast<TRtfDestEntry *>(FCurrDest)) {
      place = TRtfDestField::fpValue;
    }
    if (place != TRtfDestField::fpText) {
      auto d = std::make_unique<TRtfDestField>(this, ADest, FCurrDest, place);
      TRtfDestination *p = d.get();
      SetTOSDest(p, std::move(d));
      return 0;
    }
  }
  // Bookmarks in a table-of-contents or index entry hold the entry's field: they start before it
  // and end after it.
  if ((ADest == idestBkmkStart || ADest == idestBkmkEnd) && dynamic_cast<TRtfDestEntry *>(FCurrDest)) {
    std::unique_ptr<TRtfDestination> d;
    if (ADest == idestBkmkStart)
      d = std::make_unique<TRtfDestBookmark>(this, ADest);
    else
      d = std::make_unique<TRtfDestStringParam>(this, ADest, FCurrDest);
    TRtfDestination *p = d.get();
    SetTOSDest(p, std::move(d));
    return 0;
  }
  // The shape of the page's background gives only its fill, which the background takes.
  if (ADest == idestShpInst && dynamic_cast<TRtfDestBackground *>(FCurrDest)) return 0;
  // Within a destination that is no document text, nothing that makes runs opens.
  if (FCurrDest && !FCurrDest->HasDocText()) switch (ADest) {
      case idestField:
      case idestBkmkStart:
      case idestBkmkEnd:
      case idestAnnotation:
      case idestAnnStart:
      case idestAnnEnd:
      case idestPict:
      case idestBullet:
      case idestListTable:
      case idestListOverrideTable:
      case idestShpInst:
      case idestTocEntry:
      case idestIndexEntry:
        FRDS = rdsSkip;
        return 0;
      default:
        break;
    }
  switch (ADest) {
    case idestFontTbl:
      SetTOSDest(FFontTable.get(), nullptr);
      break;
    case idestColorTbl:
      SetTOSDest(FColorTable.get(), nullptr);
      break;
    case idestStylesheet: {
      auto d = std::make_unique<TRtfDestStylesheet>(this, ADest);
      TRtfDestination *p = d.get();
      SetTOSDest(p, std::move(d));
      break;
    }
    case idestField: {
      auto d = std::make_unique<TRtfDestField>(this, ADest);
      TRtfDestination *p = d.get();
      SetTOSDest(p, std::move(d));
      break;
    }
    case idestFieldInstr:
      if (auto *field = dynamic_cast<TRtfDestField *>(OuterDest());
          field && (field->FType == idestField || field->FType == idestFieldInstr))
        field->ChangeType(idestFieldInstr);
      else
        FRDS = rdsSkip;
      break;
    case idestFieldResult:
      if (auto *field = dynamic_cast<TRtfDestField *>(OuterDest()); field && field->FType == idestFieldInstr)
        field->ChangeType(idestFieldResult);
      else
        FRDS = rdsSkip;
      break;
    case idestFormField:
      if (auto *field = dynamic_cast<TRtfDestField *>(FCurrDest); field && field->FType == idestFieldInstr) {
        auto d = std::make_unique<TRtfDestFormField>(this, ADest, field);
        TRtfDestination *p = d.get();
        SetTOSDest(p, std::move(d));
      } else {
        FRDS = rdsSkip;
      }
      break;
    case idestBkmkStart:
    case idestBkmkEnd: {
      auto d = std::make_unique<TRtfDestBookmark>(this, ADest);
      TRtfDestination *p = d.get();
      SetTOSDest(p, std::move(d));
      break;
    }
    case idestAnnStart:
    case idestAnnEnd: {
      auto d = std::make_unique<TRtfDestAnnRange>(this, ADest);
      TRtfDestination *p = d.get();
      SetTOSDest(p, std::move(d));
      break;
    }
    case idestAnnotation: {
      auto d = std::make_unique<TRtfDestComment>(this, ADest);
      TRtfDestination *p = d.get();
      SetTOSDest(p, std::move(d));
      break;
    }
    case idestAnnRef:
    case idestAnnDate: {
      // The annotation's reference and date are its own; a date elsewhere is no text.
      auto *parent = dynamic_cast<TRtfDestComment *>(OuterDest());
      if (!parent && ADest == idestAnnDate) FRDS = rdsSkip;
      if (!parent) break;
      auto d = std::make_unique<TRtfDestStringParam>(this, ADest, parent);
      TRtfDestination *p = d.get();
      SetTOSDest(p, std::move(d));
      break;
    }
    case idestAnnTime:
    case idestAnnAuthor:
    case idestAnnInitials:
    case idestGenerator: {
      auto d = std::make_unique<TRtfDestStringParam>(this, ADest);
      TRtfDestination *p = d.get();
      SetTOSDest(p, std::move(d));
      break;
    }
    case idestBullet: {
      auto d = std::make_unique<TRtfDestListText>(this, ADest);
      TRtfDestination *p = d.get();
      SetTOSDest(p, std::move(d));
      break;
    }
    case idestListTable:
    case idestListOverrideTable: {
      auto d = std::make_unique<TRtfDestLists>(this, ADest);
      TRtfDestination *p = d.get();
      SetTOSDest(p, std::move(d));
      break;
    }
    case idestPict: {
      auto d = std::make_unique<TRtfDestPict>(this, ADest);
      TRtfDestination *p = d.get();
      SetTOSDest(p, std::move(d));
      break;
    }
    case idestShpInst: {
      FSkipShapeResult = false;
      auto d = std::make_unique<TRtfDestShape>(this, ADest);
      TRtfDestination *p = d.get();
      SetTOSDest(p, std::move(d));
      break;
    }
    case idestShpTxt: {
      // Outside a shape the words are read as text, as before shapes were read.
      auto *shape = dynamic_cast<TRtfDestShape *>(FCurrDest);
      if (!shape) break;
      // One text per shape; text boxes within text boxes as deep as MostStories allows.
      const bool take = !shape->FHasText && FStoryDepth < MostStories && FDoc->TextBoxes() && FDoc->ShapeTypes();
      shape->FHasText = true;
      if (!take) {
        FRDS = rdsSkip;
        break;
      }
      auto d = std::make_unique<TRtfDestStory>(this, ADest);
      d->FShape = shape;
      TRtfDestination *p = d.get();
      SetTOSDest(p, std::move(d));
      break;
    }
    case idestShpRslt:
      // What a shape shows a reader without shapes: passed over when the shape's text was read.
      if (FSkipShapeResult) FRDS = rdsSkip;
      FSkipShapeResult = false;
      break;
    case idestShpPict:
    case idestNestTableProps:
      break;
    case idestBackground: {
      // The document's own, once; in a story or a destination it is none.
      if (FDepth == 0 || FStoryDepth > 0 || (FCurrDest && !FCurrDest->HasDocText())) {
        FRDS = rdsSkip;
        break;
      }
      auto d = std::make_unique<TRtfDestBackground>(this, ADest);
      TRtfDestination *p = d.get();
      SetTOSDest(p, std::move(d));
      break;
    }
    case idestProtUserTbl: {
      auto d = std::make_unique<TRtfDestProtUsers>(this, ADest);
      TRtfDestination *p = d.get();
      SetTOSDest(p, std::move(d));
      break;
    }
    case idestRevTbl: {
      auto d = std::make_unique<TRtfDestRevTbl>(this, ADest);
      TRtfDestination *p = d.get();
      SetTOSDest(p, std::move(d));
      break;
    }
    case idestOldCProps:
    case idestOldPProps: {
      auto d = std::make_unique<TRtfDestOldProps>(this, ADest);
      TRtfDestination *p = d.get();
      SetTOSDest(p, std::move(d));
      break;
    }
    case idestFootnote:
    case idestHeader:
    case idestHeaderFirst:
    case idestHeaderLeft:
    case idestFooter:
    case idestFooterFirst:
    case idestFooterLeft: {
      // Notes and headers are read into the document's own sets: not inside one another, not
      // within a destination that is no text, headers and footers only when the whole document
      // is read.
      const bool note = ADest == idestFootnote;
      const bool target =
          note ? FDoc->Footnotes() && FDoc->Endnotes() : FWholeDocument && FDoc->Headers() && FDoc->Footers();
      if (!target || FStoryDepth > 0 || (FCurrDest && !FCurrDest->HasDocText()) || FDepth == 0) {
        FRDS = rdsSkip;
        break;
      }
      auto d = std::make_unique<TRtfDestStory>(this, ADest);
      TRtfDestination *p = d.get();
      SetTOSDest(p, std::move(d));
      break;
    }
    case idestTocEntry:
    case idestIndexEntry: {
      auto d = std::make_unique<TRtfDestEntry>(this, ADest);
      TRtfDestination *p = d.get();
      SetTOSDest(p, std::move(d));
      break;
    }
    case idestIndexText:
    case idestIndexRange:
      // An index entry's own text and range; elsewhere nothing.
      if (dynamic_cast<TRtfDestEntry *>(FCurrDest) && FCurrDest->FType == idestIndexEntry) {
        auto d = std::make_unique<TRtfDestStringParam>(this, ADest, FCurrDest);
        TRtfDestination *p = d.get();
        SetTOSDest(p, std::move(d));
      } else {
        FRDS = rdsSkip;
      }
      break;
    case idestInfo:
      // The information of the whole document, once; in a note or a destination it is no text.
      if (FDepth > 0) {
        auto d = std::make_unique<TRtfDestination>(this, ADest);
        TRtfDestination *p = d.get();
        SetTOSDest(p, std::move(d));
      }
      break;
    case idestInfoTitle:
    case idestInfoSubject:
    case idestInfoAuthor:
    case idestInfoManager:
    case idestInfoCompany:
    case idestInfoOperator:
    case idestInfoCategory:
    case idestInfoKeywords:
    case idestInfoComment:
    case idestInfoLinkBase:
    case idestInfoCreated:
    case idestInfoRevised:
    case idestInfoPrinted:
      if (FCurrDest && FCurrDest->FType == idestInfo) {
        auto d = std::make_unique<TRtfDestInfoEntry>(this, ADest);
        TRtfDestination *p = d.get();
        SetTOSDest(p, std::move(d));
      } else {
        FRDS = rdsSkip;
      }
      break;
    case idestNil:
    case idestSkip:
    case idestNoNestTables:
      FRDS = rdsSkip;
      break;
  }
  return 0;
}

}  // namespace kdn
