#pragma once
// Equations between RTF and the form a DOCX package gives them (its math markup, as the model keeps
// it on the run that shows an equation's text). RTF's math groups are that markup's elements one
// for one: \mf is m:f, \mnum m:num, \mr a run with its text, and a property's value is the text of
// its group ({\mtype lin}, {\mbegChr [}). One table of names serves both ways.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/Types.h"

namespace kdn {

class TKDNCharRun;

// What an element of an equation is to the conversion.
enum TRtfMathKind : uint8_t {
  rmkObject,    // holds other elements (a fraction, a property list ...)
  rmkArgument,  // holds runs and objects (a numerator, a base): text found loose in it is a run
  rmkRun,       // a run: its text, after its own properties
  rmkValue,     // a property whose value (m:val) is a word or a character: {\mtype lin}
  rmkNumber,    // a property whose value is a number, given as text or as the word's parameter
  rmkOnOff,     // a switch: without a value it is on
  rmkBreak,     // a break in a run, aligned at the operator its value names (m:alnAt)
  rmkDrop       // the run looks of a part (m:ctrlPr): fonts RTF gives by its own words; not kept
};

struct TRtfMathName {
  std::string_view Name;  // the element's local name; the RTF word is "m" and the name
  TRtfMathKind Kind;
};

// Every element an equation may hold, by local name.
std::span<const TRtfMathName> RtfMathNames();
// The row of a local name; nullptr when it names no element of an equation.
const TRtfMathName *RtfMathFind(std::string_view AName);

// An equation read from RTF: its markup (m:oMath or m:oMathPara with the namespace declared) and
// its text, that of its runs in order. Markup left empty: text of the group that stood in no
// equation, which is only text.
struct TRtfEquation {
  std::string Markup;
  String Text;
};

enum TRtfMathError : uint8_t { rmeNone, rmeTooDeep, rmeInvalidHex, rmeBinPastEnd };

struct TRtfMathGroup {
  std::vector<TRtfEquation> Equations;
  // Where the group that holds the equations closes (its '}'), else the input's size.
  size_t End = 0;
  TRtfMathError Error = rmeNone;
};

// Reads the rest of an equation group ({\mmath ...}): AData begins after the word \mmath. AUc is
// the count of fallback characters after \u in force; groups may nest AMaxDepth deep at most;
// ADecode turns a byte of text into characters (the reader's code page, which may wait for a
// second byte).
TRtfMathGroup RtfMathRead(std::string_view AData, int AUc, int AMaxDepth,
                          const std::function<void(uint8_t, String &)> &ADecode);

// The RTF group {\mmath ...} of one equation given as markup (UTF-8, m:oMath or m:oMathPara);
// empty when the markup holds no equation. Characters beyond ASCII are written as \u with a '?'
// for readers without it (\uc1).
std::string RtfMathWrite(std::string_view AMarkup);

// The text of an equation given as markup: that of its m:t elements, in order.
String RtfMathMarkupText(std::string_view AMarkup);

// The group {\mmath ...} of the equation a run keeps (kdciKeptXml, after KDNKeptEquationMark);
// empty when it keeps none, or when its text is no longer the equation's (an edit made the
// equation stale: the text is written).
std::string RtfMathOfRun(const TKDNCharRun *ARun);

}  // namespace kdn
