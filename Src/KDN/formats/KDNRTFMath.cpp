// Equations between RTF's math groups and their markup as a DOCX package gives it.
#include "formats/KDNRTFMath.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <unordered_map>

#include "formats/KDNReadRTFKeywords.h"
#include "foundation/KDNMemoryBudget.h"
#include "foundation/xsbKDNPXML.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

// The kind drives both directions: the reader picks from it what Open and Close write, and
// RtfMathWrite picks the RTF form. Names stand without the leading m of the control word and are
// case-sensitive. The text element t has no row, so both directions treat it on its own.
// RtfMathFind hands out pointers into this table, which therefore needs static storage.
constexpr TRtfMathName KNames[] = {
    // The equation, on its own line (a paragraph of equations) or in the line.
    {"oMathPara", rmkObject},
    {"oMathParaPr", rmkObject},
    {"oMath", rmkArgument},
    // The objects and their property lists.
    {"acc", rmkObject},
    {"accPr", rmkObject},
    {"bar", rmkObject},
    {"barPr", rmkObject},
    {"borderBox", rmkObject},
    {"borderBoxPr", rmkObject},
    {"box", rmkObject},
    {"boxPr", rmkObject},
    {"d", rmkObject},
    {"dPr", rmkObject},
    {"eqArr", rmkObject},
    {"eqArrPr", rmkObject},
    {"f", rmkObject},
    {"fPr", rmkObject},
    {"func", rmkObject},
    {"funcPr", rmkObject},
    {"groupChr", rmkObject},
    {"groupChrPr", rmkObject},
    {"limLow", rmkObject},
    {"limLowPr", rmkObject},
    {"limUpp", rmkObject},
    {"limUppPr", rmkObject},
    {"m", rmkObject},
    {"mPr", rmkObject},
    {"mcs", rmkObject},
    {"mc", rmkObject},
    {"mcPr", rmkObject},
    {"mr", rmkObject},
    {"nary", rmkObject},
    {"naryPr", rmkObject},
    {"phant", rmkObject},
    {"phantPr", rmkObject},
    {"rad", rmkObject},
    {"radPr", rmkObject},
    {"sPre", rmkObject},
    {"sPrePr", rmkObject},
    {"sSub", rmkObject},
    {"sSubPr", rmkObject},
    {"sSubSup", rmkObject},
    {"sSubSupPr", rmkObject},
    {"sSup", rmkObject},
    {"sSupPr", rmkObject},
    // Their arguments.
    {"e", rmkArgument},
    {"num", rmkArgument},
    {"den", rmkArgument},
    {"sub", rmkArgument},
    {"sup", rmkArgument},
    {"deg", rmkArgument},
    {"lim", rmkArgument},
    {"fName", rmkArgument},
    // A run and its properties.
    {"r", rmkRun},
    {"rPr", rmkObject},
    {"ctrlPr", rmkDrop},
    // Properties of a word or a character.
    {"chr", rmkValue},
    {"begChr", rmkValue},
    {"endChr", rmkValue},
    {"sepChr", rmkValue},
    {"type", rmkValue},
    {"pos", rmkValue},
    {"vertJc", rmkValue},
    {"limLoc", rmkValue},
    {"jc", rmkValue},
    {"baseJc", rmkValue},
    {"mcJc", rmkValue},
    {"scr", rmkValue},
    {"sty", rmkValue},
    {"shp", rmkValue},
    // Properties of a number.
    {"argSz", rmkNumber},
    {"rSp", rmkNumber},
    {"rSpRule", rmkNumber},
    {"cGp", rmkNumber},
    {"cGpRule", rmkNumber},
    {"cSp", rmkNumber},
    {"count", rmkNumber},
    // Switches.
    {"grow", rmkOnOff},
    {"subHide", rmkOnOff},
    {"supHide", rmkOnOff},
    {"degHide", rmkOnOff},
    {"noBreak", rmkOnOff},
    {"opEmu", rmkOnOff},
    {"diff", rmkOnOff},
    {"alnScr", rmkOnOff},
    {"hideTop", rmkOnOff},
    {"hideBot", rmkOnOff},
    {"hideLeft", rmkOnOff},
    {"hideRight", rmkOnOff},
    {"strikeH", rmkOnOff},
    {"strikeV", rmkOnOff},
    {"strikeBLTR", rmkOnOff},
    {"strikeTLBR", rmkOnOff},
    {"show", rmkOnOff},
    {"transp", rmkOnOff},
    {"lit", rmkOnOff},
    {"nor", rmkOnOff},
    {"brk", rmkBreak},
};

constexpr std::string_view KMathNs = "http://schemas.openxmlformats.org/officeDocument/2006/math";

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
// Empty text counts as blank, so callers need no separate test for it.
bool IsBlank(StringView AText) {
  return std::all_of(AText.begin(), AText.end(), [](Char c) { return c == u' ' || c == u'\t'; });
}

// Text as XML character data or an attribute's value: what XML cannot hold (control characters
// other than the tab) is left out.
void AppendXml(std::string &AOut, StringView AText) {
  // The filter runs on UTF-16 units before escaping, so a line feed or carriage return is dropped
  // while a tab stays.
  String kept;
  kept.reserve(AText.size());
  for (Char c : AText)
    if (c >= 0x20 || c == u'\t') kept.push_back(c);
  TXsbWriteXML::AppendEscaped(AOut, StringToUTF8(kept), true);
}

// ---- RTF to markup

class TMathReader {
 public:
  TMathReader(std::string_view AData, int AUc, int AMaxDepth, const std::function<void(uint8_t, String &)> &ADecode)
      : FData(AData), FUc(AUc), FMaxDepth(AMaxDepth), FDecode(ADecode) {}

  // Runs once per object: it moves FResult out at the end.
  TRtfMathGroup Read();

 private:
  // A group starts as fsOpen. Its first deciding word, text or nested group makes it an element, a
  // plain group whose text flows to the enclosing element, or a skipped one. That choice is final,
  // because Decide and Word act on fsOpen alone.
  enum TState : uint8_t { fsOpen, fsElement, fsPlain, fsSkip };
  // One frame stands for each brace group open inside the math group. The math group itself has
  // none, so an empty stack means its own level.
  struct TFrame {
    TState State = fsOpen;
    bool Star = false;
    const TRtfMathName *Name = nullptr;
    // The element's text: a run's, a property's value, loose text in an argument.
    String Text;
    bool HasParam = false;
    int32_t Param = 0;
    int Uc = 1;
    bool Equation = false;  // the element is an equation of the group
    // The innermost element at or around the group, which its text goes to; -1 for none.
    int Target = -1;
  };

  // The innermost element, which text goes to; nullptr outside every element.
  TFrame *Target() { return FFrames.empty() || FFrames.back().Target < 0 ? nullptr : &FFrames[FFrames.back().Target]; }
  bool Skipping() const { return !FFrames.empty() && FFrames.back().State == fsSkip; }
  String &TextOf(TFrame *AFrame) { return AFrame ? AFrame->Text : FLoose; }
  // A group's first word or text decides what the group is.
  void Decide(TState AState) {
    if (!FFrames.empty() && FFrames.back().State == fsOpen) FFrames.back().State = AState;
  }
  void Byte(uint8_t AByte);
  void Character(Char AChar);
  void Word(std::string_view AWord, bool AHasParam, int32_t AParam);
  void Open(const TRtfMathName *AName, bool AHasParam, int32_t AParam);
  void Close();
  void LooseRun(TFrame *AFrame);
  void LooseText();
  void RunText(const String &AText);

  // Starts inside the math group, past its opening brace: a closing brace met with no frame open
  // ends the reading.
  std::string_view FData;
  size_t FPos = 0;
  int FUc;
  int FMaxDepth;
  const std::function<void(uint8_t, String &)> &FDecode;
  std::vector<TFrame> FFrames;
  int FSkip = 0;  // fallback characters still to drop after \u
  // The equation being read: its markup and text.
  bool FInEquation = false;
  // Filled from the start of one equation to its Close, then moved into FResult. An equation still
  // open when an error stops the reading is therefore not delivered.
  std::string FMarkup;
  String FText;
  // Text of the group outside every equation.
  String FLoose;
  TRtfMathGroup FResult;
};

TRtfMathGroup TMathReader::Read() {
  const size_t n = FData.size();
  // Holds when the input ends before the group does. Otherwise End becomes the offset of the
  // group's closing brace.
  FResult.End = n;
  while (FPos < n && FResult.Error == rmeNone) {
    const char c = FData[FPos++];
    switch (c) {
      case '{':
        // Tested before the push, so at most FMaxDepth nested groups are open at once. The break
        // leaves the switch, and the loop condition then ends the reading because Error is set.
        if (static_cast<int>(FFrames.size()) >= FMaxDepth) {
          FResult.Error = rmeTooDeep;
          break;
        }
        // Must come before the push: it settles the outer group. In {{\mr x}} the outer group
        // becomes plain, while the inner one can still become a run.
        Decide(fsPlain);
        FFrames.push_back(TFrame{});
        FFrames.back().Uc = FFrames.size() > 1 ? FFrames[FFrames.size() - 2].Uc : FUc;
        if (FFrames.size() > 1) {
          FFrames.back().Target = FFrames[FFrames.size() - 2].Target;
          // A skipped group passes its state to every group within it, yet their braces are still
          // counted, so the skipping ends at the right one.
          if (FFrames[FFrames.size() - 2].State == fsSkip) FFrames.back().State = fsSkip;
        }
        FSkip = 0;
        break;
      case '}':
        FSkip = 0;
        if (FFrames.empty()) {
          FResult.End = FPos - 1;
          LooseText();
          return std::move(FResult);
        }
        Close();
        break;
      case '\\': {
        if (FPos >= n) break;
        if (!IsLetter(FData[FPos])) {
          const char symbol = FData[FPos++];
          if (symbol == '\\' || symbol == '{' || symbol == '}') {
            Byte(static_cast<uint8_t>(symbol));
          } else if (symbol == '\'') {
            int value = 0;
            for (int k = 0; k < 2; ++k) {
              const char h = FPos < n ? FData[FPos++] : 'x';
              const int d = IsDigit(h)               ? h - '0'
                            : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                            : (h >= 'A' && h <= 'F') ? h - 'A' + 10
                                                     : -1;
              if (d < 0) {
                FResult.Error = rmeInvalidHex;
                return std::move(FResult);
              }
              value = value * 16 + d;
            }
            Byte(static_cast<uint8_t>(value));
          } else if (symbol == '*') {
            // The star leaves the group open, so the word after it still decides. In {\*\moMath
            // the name is recognised first and the star has no effect.
            if (!FFrames.empty() && FFrames.back().State == fsOpen) FFrames.back().Star = true;
          } else if (symbol == '~') {
            Character(0x00A0);
          } else if (symbol == '_') {
            Character(0x2011);
          }
          break;
        }
        const size_t start = FPos;
        while (FPos < n && IsLetter(FData[FPos])) ++FPos;
        const std::string_view word = FData.substr(start, FPos - start);
        bool negative = false, hasParam = false;
        int64_t param = 0;
        if (FPos < n && FData[FPos] == '-') {
          negative = true;
          ++FPos;
        }
        // Capping at 2147483649 after each digit keeps a long number from overflowing 64 bits. The
        // cap lies beyond both 32-bit limits, so the clamp below gives 2147483647, or -2147483648
        // when negated.
        constexpr int64_t beyond = int64_t(std::numeric_limits<int32_t>::max()) + 2;
        while (FPos < n && IsDigit(FData[FPos])) {
          hasParam = true;
          param = std::min(param * 10 + (FData[FPos++] - '0'), beyond);
        }
        if (negative) param = -param;
        param = std::clamp<int64_t>(param, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
        // One space belongs to the word as its delimiter. A second one is text.
        if (FPos < n && FData[FPos] == ' ') ++FPos;
        if (word == "bin") {
          // Data, never text: skipped whole.
          const size_t count = param > 0 ? static_cast<size_t>(param) : 0;
          // Comparing with the bytes left avoids adding a large count to FPos. Braces and
          // backslashes within the data are jumped over and never counted as syntax.
          if (count > n - FPos) {
            FResult.Error = rmeBinPastEnd;
            return std::move(FResult);
          }
          FPos += count;
          break;
        }
        Word(word, hasParam, static_cast<int32_t>(param));
        break;
      }
      // Line breaks in the source only lay it out and are no text.
      case '\r':
      case '\n':
        break;
      default:
        Byte(static_cast<uint8_t>(c));
        break;
    }
  }
  // The input ended inside the group: what was read is kept, the reader says what is wrong.
  while (!FFrames.empty() && FResult.Error == rmeNone) Close();
  LooseText();
  return std::move(FResult);
}

void TMathReader::Byte(uint8_t AByte) {
  if (Skipping()) return;
  if (FSkip > 0) {
    --FSkip;
    return;
  }
  Decide(fsPlain);
  FDecode(AByte, TextOf(Target()));
}

void TMathReader::Character(Char AChar) {
  if (Skipping() || AChar == 0) return;
  if (FSkip > 0) {
    --FSkip;
    return;
  }
  Decide(fsPlain);
  TextOf(Target()).push_back(AChar);
}

void TMathReader::Word(std::string_view AWord, bool AHasParam, int32_t AParam) {
  if (Skipping()) return;
  if (AWord == "u") {
    Decide(fsPlain);
    // RTF writes units above 32767 as negative numbers: -10187 + 65536 = 55349, which is 0xD835. A
    // character beyond the basic plane comes as two such words whose halves join in the target
    // text.
    TextOf(Target()).push_back(static_cast<Char>(AParam < 0 ? AParam + 65536 : AParam));
    FSkip = FFrames.empty() ? FUc : FFrames.back().Uc;
    return;
  }
  // Any other word that reaches this point cancels what is left of the fallback count.
  FSkip = 0;
  if (AWord == "uc") {
    if (FFrames.empty())
      FUc = std::max(AParam, 0);
    else
      FFrames.back().Uc = std::max(AParam, 0);
    return;
  }
  char lower[40];
  const TRtfKeyword *row = nullptr;
  // The general keyword lookup gets the word in lower case, and a word of 40 or more letters
  // matches nothing. The math lookup below takes the word as written, since names such as sSubSup
  // need their capitals.
  if (AWord.size() < sizeof(lower)) {
    for (size_t i = 0; i < AWord.size(); ++i)
      lower[i] = static_cast<char>(AWord[i] >= 'A' && AWord[i] <= 'Z' ? AWord[i] + 32 : AWord[i]);
    row = RtfFindKeyword(std::string_view(lower, AWord.size()));
  }
  if (!FFrames.empty() && FFrames.back().State == fsOpen) {
    TFrame &frame = FFrames.back();
    // Math names are tried ahead of the star and destination tests. \mr looks up r and \mm looks
    // up m, while a lone \m is no math word.
    if (const TRtfMathName *name = AWord.size() > 1 && AWord[0] == 'm' ? RtfMathFind(AWord.substr(1)) : nullptr) {
      Open(name, AHasParam, AParam);
      return;
    }
    // The picture for readers without equations, a destination or a group marked to be skipped
    // when unknown: no text of the equation.
    if (AWord == "mmathPict" || frame.Star || (row && row->Kind == kwdDest)) {
      frame.State = fsSkip;
      return;
    }
    frame.State = fsPlain;
  }
  // The row's index is the character itself here. Words of other kinds, mostly formatting, leave
  // no trace in the equation.
  if (row && row->Kind == kwdChar) Character(static_cast<Char>(row->Index));
}

void TMathReader::Open(const TRtfMathName *AName, bool AHasParam, int32_t AParam) {
  // Read before frame.Target changes: until then it still names the enclosing element, whose loose
  // text has to be written first.
  TFrame *parent = Target();
  TFrame &frame = FFrames.back();
  // An oMath within an oMathPara finds FInEquation set and becomes an ordinary part, so each
  // equation has one root, which alone carries the namespace declaration.
  const bool equation = (AName->Name == "oMath" || AName->Name == "oMathPara") && !FInEquation;
  // Parts outside an equation, and the looks of a part, are no part of one.
  if ((!FInEquation && !equation) || AName->Kind == rmkDrop) {
    frame.State = fsSkip;
    return;
  }
  KDNBudgetTick();
  frame.State = fsElement;
  frame.Target = static_cast<int>(FFrames.size()) - 1;
  frame.Name = AName;
  frame.HasParam = AHasParam;
  frame.Param = AParam;
  // Keeps text and parts in their order: in {\me a{\mf ...}b} the a becomes a run in front of the
  // fraction, and b another when the argument closes.
  if (parent) LooseRun(parent);
  if (equation) {
    // Text standing before the equation is stored first, so the result list follows the order of
    // the source.
    LooseText();
    FInEquation = true;
    frame.Equation = true;
    FMarkup.clear();
    FText.clear();
    FMarkup += "<m:" + std::string(AName->Name) + " xmlns:m=\"" + std::string(KMathNs) + "\">";
    return;
  }
  // Value, number, switch and break elements get no start tag here, because their attribute is
  // known only once the group ends. Close writes them whole.
  if (AName->Kind == rmkObject || AName->Kind == rmkArgument || AName->Kind == rmkRun)
    FMarkup += "<m:" + std::string(AName->Name) + ">";
}

void TMathReader::RunText(const String &AText) {
  if (AText.empty()) return;
  // XML readers may drop spaces at the edges of a text, so such a text asks for them to be
  // preserved.
  const bool edges = AText.front() == u' ' || AText.back() == u' ';
  FMarkup += edges ? "<m:t xml:space=\"preserve\">" : "<m:t>";
  AppendXml(FMarkup, AText);
  FMarkup += "</m:t>";
  FText += AText;
}

void TMathReader::LooseRun(TFrame *AFrame) {
  // Text loose in an argument is a run of it; elsewhere between the parts it is only spacing.
  if (AFrame->Name->Kind == rmkArgument && !IsBlank(AFrame->Text)) {
    FMarkup += "<m:r>";
    RunText(AFrame->Text);
    FMarkup += "</m:r>";
  }
  // Text of a run or a property must survive this call, as Close writes it later. For a run this
  // puts the text after its rPr part, wherever the two stood in the group.
  if (AFrame->Name->Kind == rmkArgument || AFrame->Name->Kind == rmkObject) AFrame->Text.clear();
}

void TMathReader::LooseText() {
  // An entry with empty markup marks plain text between equations. Blank text gives no entry.
  if (!IsBlank(FLoose)) FResult.Equations.push_back({std::string(), FLoose});
  FLoose.clear();
}

void TMathReader::Close() {
  TFrame frame = std::move(FFrames.back());
  FFrames.pop_back();
  // Plain groups have already passed their text to the enclosing element, and skipped ones
  // collected none, so neither writes anything.
  if (frame.State != fsElement) return;
  const std::string name(frame.Name->Name);
  switch (frame.Name->Kind) {
    case rmkObject:
    case rmkArgument:
      // Writes the text after the last part, which has to come before the end tag.
      LooseRun(&frame);
      FMarkup += "</m:" + name + ">";
      break;
    case rmkRun:
      RunText(frame.Text);
      FMarkup += "</m:r>";
      break;
    case rmkValue:
    case rmkNumber:
    case rmkOnOff:
    case rmkBreak: {
      // The value is the group's text, else the word's number; a word is never given as a number.
      const bool hasValue = !frame.Text.empty() || (frame.HasParam && frame.Name->Kind != rmkValue);
      if (!hasValue && (frame.Name->Kind == rmkValue || frame.Name->Kind == rmkNumber)) break;
      FMarkup += "<m:" + name;
      if (hasValue) {
        FMarkup += frame.Name->Kind == rmkBreak ? " m:alnAt=\"" : " m:val=\"";
        if (!frame.Text.empty())
          AppendXml(FMarkup, frame.Text);
        else
          FMarkup += std::to_string(frame.Param);
        FMarkup += "\"";
      }
      FMarkup += "/>";
      break;
    }
    case rmkDrop:
      break;
  }
  if (frame.Equation) {
    FInEquation = false;
    KDNBudgetReserveLarge(static_cast<int64_t>(FMarkup.size()) * 3);
    FResult.Equations.push_back({std::move(FMarkup), std::move(FText)});
    // A moved-from string has no specified content, so both are emptied for the next equation.
    FMarkup.clear();
    FText.clear();
  }
}

// ---- markup to RTF

// Walks the markup's elements and text; a name is the local name of an element of the math
// namespace's prefix m, else empty (an element of another vocabulary).
class TMarkupWalker {
 public:
  explicit TMarkupWalker(std::string_view AMarkup) : FData(AMarkup) {}

  template <typename TStart, typename TEnd, typename TText>
  void Walk(TStart AStart, TEnd AEnd, TText AText);

 private:
  static std::string Decode(std::string_view AText);
  std::string_view FData;
};

// Resolves the five named XML entities and numeric references. Unknown names stay as written, and
// an ampersand without a later semicolon ends the decoding with the rest copied unchanged.
std::string TMarkupWalker::Decode(std::string_view AText) {
  std::string out;
  out.reserve(AText.size());
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] != '&') {
      out += AText[i];
      continue;
    }
    const size_t end = AText.find(';', i);
    if (end == std::string_view::npos) {
      out += AText.substr(i);
      break;
    }
    const std::string_view ref = AText.substr(i + 1, end - i - 1);
    if (ref == "amp") {
      out += '&';
    } else if (ref == "lt") {
      out += '<';
    } else if (ref == "gt") {
      out += '>';
    } else if (ref == "quot") {
      out += '"';
    } else if (ref == "apos") {
      out += '\'';
    } else if (ref.size() > 1 && ref[0] == '#') {
      const bool hex = ref[1] == 'x' || ref[1] == 'X';
      uint32_t code = 0;
      for (char c : ref.substr(hex ? 2 : 1)) {
        const int d = IsDigit(c)                    ? c - '0'
                      : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                    : -1;
        // The range test comes before the multiplication, so code stays far below the 32-bit limit
        // however many digits follow.
        if (d < 0 || code > 0x10FFFF) break;
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(d);
      }
      // Zero, surrogate codes and numbers past the last Unicode character produce nothing.
      if (code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
        String c;
        // Two UTF-16 units are needed here: 0x1D465 less 0x10000 is 0xD465, which splits into
        // 0xD835 and 0xDC65.
        if (code >= 0x10000) {
          c.push_back(static_cast<Char>(0xD800 + ((code - 0x10000) >> 10)));
          c.push_back(static_cast<Char>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
          c.push_back(static_cast<Char>(code));
        }
        out += StringToUTF8(c);
      }
    } else {
      out += AText.substr(i, end - i + 1);
    }
    i = end;
  }
  return out;
}

// A single forward pass that checks no nesting: callers must cope with stray end tags. Unfinished
// constructs run to the end of the data, so each round moves pos forward and the loop ends.
template <typename TStart, typename TEnd, typename TText>
void TMarkupWalker::Walk(TStart AStart, TEnd AEnd, TText AText) {
  const size_t n = FData.size();
  size_t pos = 0;
  auto localName = [](std::string_view AQName) {
    // The prefix is compared literally and no namespace declaration is looked up, so markup has to
    // use m for the math namespace.
    return AQName.starts_with("m:") ? AQName.substr(2) : std::string_view();
  };
  while (pos < n) {
    if (FData[pos] != '<') {
      const size_t end = std::min(FData.find('<', pos), n);
      AText(Decode(FData.substr(pos, end - pos)));
      pos = end;
      continue;
    }
    if (FData.compare(pos, 4, "<!--") == 0) {
      const size_t end = FData.find("-->", pos + 4);
      pos = end == std::string_view::npos ? n : end + 3;
      continue;
    }
    if (FData.compare(pos, 2, "<?") == 0 || FData.compare(pos, 2, "<!") == 0) {
      const size_t end = FData.find('>', pos);
      pos = end == std::string_view::npos ? n : end + 1;
      continue;
    }
    const bool closing = pos + 1 < n && FData[pos + 1] == '/';
    size_t at = pos + (closing ? 2 : 1);
    const size_t nameStart = at;
    while (at < n && FData[at] != '>' && FData[at] != '/' && FData[at] != ' ' && FData[at] != '\t' &&
           FData[at] != '\r' && FData[at] != '\n')
      ++at;
    const std::string_view qname = FData.substr(nameStart, at - nameStart);
    if (closing) {
      const size_t end = FData.find('>', at);
      pos = end == std::string_view::npos ? n : end + 1;
      AEnd(localName(qname));
      continue;
    }
    // The attributes, up to the tag's end.
    std::vector<std::pair<std::string_view, std::string>> attributes;
    bool empty = false;
    while (at < n && FData[at] != '>') {
      // A slash inside a quoted value is not seen here, because the attribute code below jumps
      // past the closing quote.
      if (FData[at] == '/') {
        empty = true;
        ++at;
        continue;
      }
      if (FData[at] == ' ' || FData[at] == '\t' || FData[at] == '\r' || FData[at] == '\n') {
        ++at;
        continue;
      }
      const size_t eq = FData.find('=', at);
      if (eq == std::string_view::npos) {
        at = n;
        break;
      }
      const std::string_view name = FData.substr(at, eq - at);
      size_t q = eq + 1;
      while (q < n && FData[q] != '"' && FData[q] != '\'') ++q;
      if (q >= n) {
        at = n;
        break;
      }
      const size_t close = FData.find(FData[q], q + 1);
      if (close == std::string_view::npos) {
        at = n;
        break;
      }
      // The name remains a view into the markup, while the value is a decoded copy.
      attributes.emplace_back(name, Decode(FData.substr(q + 1, close - q - 1)));
      at = close + 1;
    }
    pos = at < n ? at + 1 : n;
    AStart(localName(qname), attributes);
    // An element without content reports its end as well, so the callers' stacks and counters
    // balance.
    if (empty) AEnd(localName(qname));
  }
}

// Text in a math group: the characters of the syntax after a backslash, ASCII as it is, any
// other character as \u with a question mark for readers without it.
void AppendRtf(std::string &AOut, std::string_view AUtf8) {
  for (Char c : UTF8ToString(AUtf8)) {
    if (c == u'\\' || c == u'{' || c == u'}') {
      AOut += '\\';
      AOut += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x80) {
      AOut += static_cast<char>(c);
    } else if (c >= 0x80) {
      char buf[24];
      const int len = std::snprintf(buf, sizeof(buf), "\\u%u\\'3f", static_cast<unsigned>(c));
      AOut.append(buf, static_cast<size_t>(len));
    }
  }
}

}  // namespace

std::span<const TRtfMathName> RtfMathNames() {
  return KNames;
}

// The index is built on the first call and points into KNames, so results stay valid for the whole
// run of the program. An unknown name gives null.
const TRtfMathName *RtfMathFind(std::string_view AName) {
  static const std::unordered_map<std::string_view, const TRtfMathName *> index = [] {
    std::unordered_map<std::string_view, const TRtfMathName *> m;
    for (const TRtfMathName &row : KNames) m.emplace(row.Name, &row);
    return m;
  }();
  const auto it = index.find(AName);
  return it == index.end() ? nullptr : it->second;
}

TRtfMathGroup RtfMathRead(std::string_view AData, int AUc, int AMaxDepth,
                          const std::function<void(uint8_t, String &)> &ADecode) {
  return TMathReader(AData, AUc, AMaxDepth, ADecode).Read();
}

std::string RtfMathWrite(std::string_view AMarkup) {
  std::string out;
  bool any = false;
  // Elements of other vocabularies, and the looks of parts, are left out with what they hold.
  int skip = 0;
  bool inText = false;
  std::vector<const TRtfMathName *> open;
  TMarkupWalker(AMarkup).Walk(
      [&](std::string_view AName, const std::vector<std::pair<std::string_view, std::string>> &AAttributes) {
        const TRtfMathName *row = skip == 0 && !AName.empty() ? RtfMathFind(AName) : nullptr;
        if (skip > 0 || !row || row->Kind == rmkDrop) {
          // The element t has no row but must not be skipped. Inside a skipped element each start
          // adds one and each end takes one away, so writing resumes after its matching end.
          if (skip > 0 || AName != "t") {
            ++skip;
            return;
          }
        }
        if (AName == "t") {
          inText = true;
          // The null entry keeps the stack in step with the elements and tells the end handler
          // that a text element closes.
          open.push_back(nullptr);
          return;
        }
        open.push_back(row);
        const std::string word = "\\m" + std::string(AName);
        switch (row->Kind) {
          case rmkObject:
          case rmkArgument:
          case rmkRun:
            if (AName == "oMath" || AName == "oMathPara") {
              // The space after the word is its delimiter, which keeps a following letter or digit
              // from being read as part of the word.
              out += "{\\*" + word + " ";
              any = true;
            } else {
              out += "{" + word + " ";
            }
            break;
          default: {
            const std::string_view attribute = row->Kind == rmkBreak ? "m:alnAt" : "m:val";
            const auto value = std::find_if(AAttributes.begin(), AAttributes.end(),
                                            [&](const auto &A) { return A.first == attribute; });
            // The group is opened and closed right here, so the end handler adds a brace only for
            // objects, arguments and runs. A switch without the attribute becomes {\mgrow}.
            out += "{" + word;
            if (value != AAttributes.end()) {
              out += " ";
              AppendRtf(out, value->second);
            }
            out += "}";
            break;
          }
        }
      },
      [&](std::string_view) {
        if (skip > 0) {
          --skip;
          return;
        }
        if (open.empty()) return;
        const TRtfMathName *row = open.back();
        open.pop_back();
        if (!row) {
          inText = false;
          return;
        }
        if (row->Kind == rmkObject || row->Kind == rmkArgument || row->Kind == rmkRun) out += "}";
      },
      [&](const std::string &AText) {
        // Text outside an m:t element, such as the line breaks of indented markup, is not part of
        // the equation.
        if (skip == 0 && inText) AppendRtf(out, AText);
      });
  // Without an oMath or oMathPara element the result is empty, whatever other parts were met.
  if (!any) return std::string();
  return "{\\mmath " + out + "}";
}

// Joins the content of the m:t elements in document order. Unlike RtfMathWrite it skips no
// elements, so a text element inside one dropped there still counts here.
String RtfMathMarkupText(std::string_view AMarkup) {
  std::string text;
  bool inText = false;
  TMarkupWalker(AMarkup).Walk(
      [&](std::string_view AName, const std::vector<std::pair<std::string_view, std::string>> &) {
        if (AName == "t") inText = true;
      },
      [&](std::string_view AName) {
        if (AName == "t") inText = false;
      },
      [&](const std::string &AText) {
        if (inText) text += AText;
      });
  return UTF8ToString(text);
}

std::string RtfMathOfRun(const TKDNCharRun *ARun) {
  const TKDNCHPX *chpx = ARun->CHPX();
  if (!chpx || chpx->Find(kdciKeptXml) < 0) return std::string();
  const std::string kept = StringToUTF8(chpx->GetAsString(kdciKeptXml));
  const size_t mark = kept.find(KDNKeptEquationMark);
  if (mark == std::string::npos) return std::string();
  // A view into kept, which must live until RtfMathWrite has returned.
  const std::string_view markup = std::string_view(kept).substr(mark + KDNKeptEquationMark.size());
  const String text = RtfMathMarkupText(markup);
  // The equation is used only while the run still shows its text. An equation without text is
  // matched by a run of one space. On any difference the result is empty, so markup that disagrees
  // with the visible text is not written.
  if (ARun->Text() != (text.empty() ? String(u" ") : text)) return std::string();
  return RtfMathWrite(markup);
}

}  // namespace kdn
