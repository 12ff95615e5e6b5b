/*
 * Turns lists of typed values into text and back, either as one delimited string or as one XML
 * element per item. The shared writing code rests on Count, GetAsString and GetDelimitedText, so a
 * list type supplies only its storage and text forms. Numbers, booleans and dates go through
 * converter types: FromText serves single values, TryFromText serves delimited text, where a bad
 * piece is reported and skipped. Enumeration items keep a registry line instead of text, and
 * string items are quoted where needed so that they can be split again.
 */
#include "foundation/xsbKDNPLists.h"

#include "foundation/xsbKDNCommon.h"
#include "foundation/xsbKDNPUtils.h"
#include "foundation/xsbKDNPXML.h"
#include "rtl/Exception.h"
#include "rtl/Placeholder.h"

namespace kdn {

std::string TBaseXsbList::GetDelimitedText() const {
  std::string s;
  for (int i = 0; i < Count(); ++i) {
    if (i > 0) s += ' ';
    s += GetAsString(i);
  }
  return s;
}

void TBaseXsbList::Write(TXsbWriteXML *AWriter, std::string_view AName) const {
  std::string text = GetDelimitedText();
  if (!text.empty()) AWriter->SimpleTextTag(AName, text);
}

void TBaseXsbList::WriteElements(TXsbWriteXML *AWriter, std::string_view AName) const {
  for (int i = 0; i < Count(); ++i) AWriter->SimpleTextTag(AName, GetAsString(i));
}

// ---------------------------------------------------------------------------------------------
namespace {

bool DecimalOnly(std::string_view S) {
  // The lists take decimal numbers; the '$' form of the conversion routine is not a list value.
  return !S.empty() && S.front() != '$';
}

[[noreturn]] void NotA(std::string_view S, const char *AWhat) {
  throw EConvertError("'" + std::string(S) + "' is not a valid " + AWhat + " value");
}

}  // namespace

bool TXsbIntegerConv::TryFromText(std::string_view S, int32_t &V) {
  return DecimalOnly(S) && XmlTryStrToInt(S, V);
}
int32_t TXsbIntegerConv::FromText(std::string_view S) {
  int32_t v;
  if (!TryFromText(S, v)) NotA(S, "integer");
  return v;
}
std::string TXsbIntegerConv::ToText(int32_t V) {
  return XmlIntToStr(V);
}

bool TXsbLongwordConv::TryFromText(std::string_view S, uint32_t &V) {
  // DecimalOnly has to come first: it rejects empty text, on which S.front() must not be called.
  return DecimalOnly(S) && S.front() != '-' && XmlTryStrToInt(S, V);
}
uint32_t TXsbLongwordConv::FromText(std::string_view S) {
  uint32_t v;
  if (!TryFromText(S, v)) NotA(S, "integer");
  return v;
}
std::string TXsbLongwordConv::ToText(uint32_t V) {
  return std::to_string(V);
}

// Bad text raises nothing here, so AddText appends a 0 where SetDelimitedText, which uses
// TryFromText, calls OnError.
double TXsbFloatConv::FromText(std::string_view S) {
  return XmlStrToFloat(S);
}
bool TXsbFloatConv::TryFromText(std::string_view S, double &V) {
  return XmlTryStrToFloat(S, V);
}
std::string TXsbFloatConv::ToText(double V) {
  return XmlFloatToStr(V);
}

bool TXsbBooleanConv::FromText(std::string_view S) {
  return XmlStrToBool(S);
}
bool TXsbBooleanConv::TryFromText(std::string_view S, bool &V) {
  // Only the words; "1" and "0" are not list values here.
  std::string lower(S);
  // Folds ASCII letters only, independent of the locale, so "TRUE" and "True" pass. V stays
  // untouched on failure.
  for (char &c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  if (lower != "true" && lower != "false") return false;
  V = lower == "true";
  return true;
}
std::string TXsbBooleanConv::ToText(bool V) {
  return V ? "true" : "false";
}

TDateTime TXsbDateTimeConv::FromText(std::string_view S) {
  return XmlStrToDateTime(S);
}
bool TXsbDateTimeConv::TryFromText(std::string_view S, TDateTime &V) {
  return XmlTryStrToDateTime(S, V);
}
std::string TXsbDateTimeConv::ToText(TDateTime V) {
  return XmlDateTimeToStr(V);
}

// ---------------------------------------------------------------------------------------------
bool TEnumXsbList::Lookup(std::string_view AKey, TXsbEnumData &AData) const {
  // Without a registry nothing is found. AData is set only on success; the stored line is what
  // later leads back to the key, so lines must not move while the list is in use.
  int line = FEnums ? FEnums->IndexOf(AKey) : -1;
  if (line < 0) return false;
  AData = {FEnums->Objects(line), line};
  return true;
}

void TEnumXsbList::AddText(std::string_view AKey) {
  TXsbEnumData d;
  if (Lookup(AKey, d))
    FItems.push_back(d);
  else
    Error();
}

void TEnumXsbList::Add(int32_t /*AOrdinal*/) {
  RaiseDeliberatePlaceholder("Not implemented");
}

std::string TEnumXsbList::GetAsString(int Index) const {
  return FEnums->Keys(Items(Index).Index);
}

// An unknown Value calls OnError and leaves the item as it was. Index is checked only after the
// key has been found, and a bad one then throws.
void TEnumXsbList::SetAsString(int Index, std::string_view Value) {
  TXsbEnumData d;
  if (Lookup(Value, d))
    FItems.at(static_cast<size_t>(Index)) = d;
  else
    Error();
}

std::string TEnumXsbList::GetDelimitedText() const {
  std::string s;
  for (int i = 0; i < Count(); ++i) {
    if (i > 0) s += ' ';
    const std::string &key = FEnums->Keys(Items(i).Index);
    // The prefix is cut by its length: under "p:" the key "p:abc" gives "abc", and a key no longer
    // than the prefix gives an empty text.
    s += key.size() > FPrefix.size() ? key.substr(FPrefix.size()) : std::string();
  }
  return s;
}

void TEnumXsbList::SetDelimitedText(std::string_view Value) {
  Clear();
  ForEachPiece(Value, [this](std::string_view piece) {
    TXsbEnumData d;
    // The prefix is put back for the lookup, so "abc" under "p:" is sought as "p:abc". Unknown
    // pieces add nothing, so Count may be lower than the number of pieces.
    if (Lookup(FPrefix + std::string(piece), d))
      FItems.push_back(d);
    else
      Error();
  });
}

// ---------------------------------------------------------------------------------------------
int TStringXsbList::AddNameValue(std::string_view AName, std::string_view AValue) {
  std::string s(AName);
  s += "=\"";
  s.append(AValue);
  s += "\" ";
  return Add(s);
}

int TStringXsbList::IndexOf(std::string_view AValue) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i] == AValue) return static_cast<int>(i);
  return -1;
}

std::string TStringXsbList::Text() const {
  std::string s;
  for (const std::string &item : FItems) {
    s += item;
    s += "\r\n";
  }
  return s;
}

std::string TStringXsbList::GetDelimitedText() const {
  std::string s;
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (i > 0) s += FDelimiter;
    const std::string &item = FItems[i];
    if (item.find(FDelimiter) == std::string::npos && item.find('"') == std::string::npos) {
      s += item;
      continue;
    }
    s += '"';
    for (char c : item) {
      // Doubled so that SetDelimitedText can tell it from the closing quote: a"b is written as
      // "a""b".
      if (c == '"') s += '"';
      s += c;
    }
    s += '"';
  }
  return s;
}

void TStringXsbList::SetDelimitedText(std::string_view Value) {
  Clear();
  // Needed because the loop below would make one empty item out of empty text.
  if (Value.empty()) return;
  size_t p = 0;
  while (true) {
    std::string item;
    if (p < Value.size() && Value[p] == '"') {
      // A quoted item: doubled quotes stand for one; text up to the next delimiter follows it.
      ++p;
      while (p < Value.size()) {
        if (Value[p] == '"') {
          if (p + 1 < Value.size() && Value[p + 1] == '"') {
            item += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += Value[p++];
      }
    }
    size_t e = Value.find(FDelimiter, p);
    if (e == std::string_view::npos) e = Value.size();
    item.append(Value.substr(p, e - p));
    FItems.push_back(std::move(item));
    // True only when no delimiter was found, so a trailing one still yields a last empty item:
    // with a blank as delimiter, "a " gives "a" and "".
    if (e >= Value.size()) break;
    p = e + 1;
  }
}

}  // namespace kdn
