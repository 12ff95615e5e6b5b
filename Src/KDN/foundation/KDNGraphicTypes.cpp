/*
 * Parses the compact text forms of shape geometry into lists of typed values, and holds name
 * tables and small coordinate helpers. A path string is cut into commands, and ReadParameters
 * pairs the numbers after each one into coordinates. A value list is cut at semicolons and commas,
 * and DecodeShapeFmlaVal gives each piece its type. Parsing is lenient: unreadable numbers become
 * a default and unknown commands are skipped, without an exception. Both SetAsString methods clear
 * their object first, so they replace its content.
 */
#include "foundation/KDNGraphicTypes.h"

#include <charconv>
#include <string>

#include "foundation/KDNUtils.h"
#include "rtl/Exception.h"
#include "rtl/Placeholder.h"

namespace kdn {

const uint32_t TKDNMsoDefColorScheme[13] = {0xFFFFFF, 0x000000, 0xEEECE1, 0x1F497D, 0x4F81BD, 0xC0504D, 0x9BBB59,
                                            0x8064A2, 0x4BACC6, 0xF79646, 0x0000FF, 0x800080, 0x7F7F7F};
const StringView KDNGrCompoundLineStyleName[5] = {u"Single", u"Double", u"ThickThin", u"ThinThick", u"Tri"};
const StringView KDNGrLineDashStyleName[8] = {u"Solid",   u"RoundDot", u"SquareDot",   u"Dash",
                                              u"DashDot", u"LongDash", u"LongDashDot", u"LongDashDotDot"};
const StringView KDNGrObjHorizAlignmentTypeName[3] = {u"Left", u"Centered", u"Right"};
const StringView KDNGrObjWrapName[5] = {u"InLine", u"_ParaLeft", u"_ParaRight", u"Behind", u"InFront"};

namespace {

// A decimal integer with an optional sign and nothing else; false for anything else, including
// values outside 32 bits.
bool TryDecimal(StringView AText, int32_t &AValue) {
  // The longest 32-bit value, -2147483648, has 11 characters, so the limit only turns away longer,
  // zero-padded numbers.
  if (AText.empty() || AText.size() > 12) return false;
  std::string narrow;
  for (Char c : AText) {
    // Tested before narrowing, since the cast could otherwise turn a foreign character into a
    // digit: U+0131 would become '1'.
    if (c > 127) return false;
    narrow += static_cast<char>(c);
  }
  // std::from_chars accepts a minus sign but no plus sign, so the plus is stepped over here.
  size_t start = narrow[0] == '+' ? 1 : 0;
  if (start == narrow.size()) return false;
  const char *first = narrow.data() + start;
  const char *last = narrow.data() + narrow.size();
  auto [ptr, ec] = std::from_chars(first, last, AValue);
  // Comparing ptr with last refuses trailing text such as "12a", for which from_chars itself
  // reports success.
  return ec == std::errc() && ptr == last;
}

int32_t DecimalOrDefault(StringView AText, int32_t ADefault) {
  // May stay uninitialised, as it is read only when TryDecimal succeeds.
  int32_t v;
  return TryDecimal(AText, v) ? v : ADefault;
}

String DecimalText(int32_t AValue) {
  std::string s = std::to_string(AValue);
  return String(s.begin(), s.end());
}

// None of these letters begins a two-letter command, so trying one letter first is unambiguous. A
// new command must keep it so.
TKDNGrShapePathCommand OneLetterCommand(Char C) {
  switch (C) {
    case u'm':
      return agspcMoveTo;
    case u'l':
      return agspcLineTo;
    case u'c':
      return agspcCurveTo;
    case u'x':
      return agspcClose;
    case u'e':
      return agspcEnd;
    case u'r':
      return agspcRelMoveTo;
    case u't':
      return agspcRelLineTo;
    case u'v':
      return agspcRelCurveTo;
    default:
      return agspUnknown;
  }
}

// Two-letter commands are keyed on the sum of their codes; a pair that only shares a sum with a
// command is not that command.
TKDNGrShapePathCommand TwoLetterCommand(StringView APair) {
  struct Entry {
    const char16_t *Name;
    TKDNGrShapePathCommand Command;
  };
  static constexpr Entry commands[] = {
      {u"ae", agspcAngleEllipseTo},
      {u"al", agspcAngleEllipse},
      {u"ar", agspcArc},
      {u"qb", agspcQuadraticBezier},
      {u"nf", agspcNoFill},
      {u"at", agspcArcTo},
      {u"wa", agspcClockWiseArcTo},
      {u"ns", agspcNoStroke},
      {u"wr", agspcClockWiseArc},
      {u"qx", agspcEllipticalQudrantX},
      {u"qy", agspcEllipticalQudrantY},
  };
  Integer hash = KDNHash(APair);
  for (const Entry &e : commands)
    if (KDNHash(e.Name) == hash && APair == e.Name) return e.Command;
  return agspUnknown;
}

bool TakesParameters(TKDNGrShapePathCommand ACommand) {
  return ACommand != agspcClose && ACommand != agspcEnd && ACommand != agspcNoFill && ACommand != agspcNoStroke;
}

// Lower case only: a capital letter does not end the parameters but joins the parameter text,
// which then reads as 0.
bool IsCommandLetter(Char C) {
  return C >= u'a' && C <= u'z';
}

// Reads the parameters of one command from AText[APos] up to the next command letter and appends
// the completed pairs to AItem.
size_t ReadParameters(StringView AText, size_t APos, TKDNGrShapePathItem &AItem) {
  // Parameters are collected singly and paired at the end. "10,20@3 5" yields 10, 20, formula 3
  // and 5, hence the pairs (10, 20) and (formula 3, 5).
  std::vector<TKDNGrShapePathCoordItem> params;
  String current;
  bool open = false;     // a parameter has begun (text, or a separator that promises one)
  bool formula = false;  // the parameter being read is a formula reference
  auto emit = [&] {
    // An empty or unreadable parameter counts as 0, so "m,l" gives the move the point (0, 0).
    params.push_back({DecimalOrDefault(current, 0), formula});
    current.clear();
    formula = false;
  };
  size_t pos = APos;
  for (; pos < AText.size() && !IsCommandLetter(AText[pos]); ++pos) {
    Char c = AText[pos];
    if (c == u',') {
      emit();
      open = true;  // 'm,l': the text after a comma is a parameter even when empty
    } else if (c == u' ') {
      // Blanks only separate; they do not make empty parameters of their own.
      if (!current.empty()) {
        // Clearing open keeps a trailing blank from adding a parameter: "1,2 " has two. A blank
        // right after a comma leaves open set, so "1, 2" also has two.
        emit();
        open = false;
      }
    } else if (c == u'@') {
      // A formula mark ends the number before it without a separator, so "@1@2" is two references.
      if (!current.empty()) emit();
      formula = true;
      open = true;
    } else {
      current += c;
      open = true;
    }
  }
  if (open || !current.empty()) emit();
  // An odd last parameter has no partner and is dropped.
  for (size_t i = 0; i + 1 < params.size(); i += 2) AItem.Coords().Add(params[i], params[i + 1]);
  // The position of the next command letter, or the end of the text, where the caller goes on.
  return pos;
}

}  // namespace

TKDNGrShapePathCoord *TKDNGrShapePathCoords::Add(TKDNGrShapePathCoordItem AX, TKDNGrShapePathCoordItem AY) {
  return AddNew(std::make_unique<TKDNGrShapePathCoord>(AX, AY));
}

void TKDNGrShapePathCoords::Assign(const TKDNGrShapePathCoords &ACoords) {
  // Clearing first would destroy the source when an object is assigned to itself.
  if (&ACoords == this) return;
  Clear();
  for (const auto &c : ACoords) Add(c->X(), c->Y());
}

void TKDNGrShapePathItem::Assign(const TKDNGrShapePathItem &AItem) {
  FCommand = AItem.FCommand;
  FCoords.Assign(AItem.FCoords);
}

void TKDNGrShapePath::Assign(const TKDNGrShapePath &APath) {
  if (&APath == this) return;
  Clear();
  for (const auto &item : APath) {
    // Each item is built anew, so the two paths share no items or coordinates.
    auto copy = std::make_unique<TKDNGrShapePathItem>(item->Command());
    copy->Assign(*item);
    Add(std::move(copy));
  }
}

String TKDNGrShapePath::AsString() const {
  RaiseDeliberatePlaceholder("TODO");
}

// "m10,20l30,40xe" becomes four items: a move to (10, 20), a line to (30, 40), a close and an end.
// Each pass moves pos forward or leaves the loop, which is what makes it finish on any text.
void TKDNGrShapePath::SetAsString(StringView AValue) {
  Clear();
  size_t pos = 0;
  while (pos < AValue.size()) {
    // Blanks between commands ("x e") are no command of their own.
    if (AValue[pos] == u' ') {
      ++pos;
      continue;
    }
    TKDNGrShapePathCommand command = OneLetterCommand(AValue[pos]);
    if (command != agspUnknown) {
      pos += 1;
    } else {
      // A single trailing character that is no command ends the path.
      if (AValue.size() - pos < 2) break;
      command = TwoLetterCommand(AValue.substr(pos, 2));
      // Moved before the test, so an unknown pair is passed over and parsing resumes behind it.
      pos += 2;
      if (command == agspUnknown) continue;
    }
    TKDNGrShapePathItem *item = Add(std::make_unique<TKDNGrShapePathItem>(command));
    if (TakesParameters(command)) pos = ReadParameters(AValue, pos, *item);
  }
}

String TKDNShapeTypeValList::AsString() const {
  RaiseDeliberatePlaceholder("TODO");
}

// Values are numbered across groups, with a separator entry between them: "#0,5;@2" gives
// adjustment 0, constant 5, a separator and formula 2. An empty element is stored as asfvUnknown
// and so keeps its place.
void TKDNShapeTypeValList::SetAsString(StringView AValue) {
  Clear();
  int index = 0;
  StringView rest = AValue;
  while (!rest.empty()) {
    size_t semi = rest.find(u';');
    StringView group = rest.substr(0, semi);
    rest = semi == StringView::npos ? StringView() : rest.substr(semi + 1);
    // Every element of the group, empty ones included.
    size_t start = 0;
    while (true) {
      size_t comma = group.find(u',', start);
      // Without a further comma the length is huge, and substr cuts it to the end of the group.
      AddValue(index++, DecodeShapeFmlaVal(group.substr(start, comma - start), 0));
      if (comma == StringView::npos) break;
      start = comma + 1;
    }
    // A semicolon at the very end adds no separator.
    if (!rest.empty()) AddValue(index++, 0, asfvSeparator);
  }
}

void TKDNShapeTypeValList::AddValue(int AIndex, int32_t AValue, TKDNShapeFmlaVal AType) {
  AddValue(AIndex, TKDNShapeTypeVal{AType, AValue});
}

void TKDNShapeTypeValList::AddValue(int AIndex, TKDNShapeTypeVal AVal) {
  if (AIndex < 0) throw Exception(String(u"Index out of range"));
  size_t needed = static_cast<size_t>(AIndex) + 1;
  // Storage grows in steps of 32: index 0 makes 32 entries, index 32 needs 33 and makes 64.
  // FValues.size() is therefore not the number of values; FCount is.
  if (needed > FValues.size()) FValues.resize((needed + 31) / 32 * 32);
  FValues[static_cast<size_t>(AIndex)] = AVal;
  // Writing beyond the end also counts the skipped entries, while writing to a used index replaces
  // its value.
  if (AIndex >= FCount) FCount = AIndex + 1;
}

TKDNShapeTypeVal TKDNShapeTypeValList::GetItems(int AIndex) const {
  // Checked against FCount, because the padding behind it exists in FValues but is not part of the
  // list.
  if (AIndex < 0 || AIndex >= FCount) throw Exception(String(u"Index out of range"));
  return FValues[static_cast<size_t>(AIndex)];
}

void TKDNShapeTypeValList::Assign(const TKDNShapeTypeValList &AList) {
  FValues = AList.FValues;
  FCount = AList.FCount;
}

void TKDNShapeTypeValList::Clear() {
  FValues.clear();
  FCount = 0;
}

// FLinked is left alone, so the target keeps its own link.
void TKDNGrEditCoords::Assign(const TKDNGrEditCoords &ACoords) {
  FX1 = ACoords.FX1;
  FY1 = ACoords.FY1;
  FX2 = ACoords.FX2;
  FY2 = ACoords.FY2;
  FCropLeft = ACoords.FCropLeft;
  FCropTop = ACoords.FCropTop;
  FCropRight = ACoords.FCropRight;
  FCropBottom = ACoords.FCropBottom;
  FAspect = ACoords.FAspect;
  FAngle = ACoords.FAngle;
}

// Both corners shift by the same amount, which keeps their distance; crop, aspect and angle do not
// change.
void TKDNGrEditCoords::Move(int32_t ADeltaX, int32_t ADeltaY) {
  FX1 += ADeltaX;
  FX2 += ADeltaX;
  FY1 += ADeltaY;
  FY2 += ADeltaY;
}

double TKDNGrEditCoords::XScale() const {
  // A scale of 1 stands in when nothing is linked or the width is not positive, which also avoids
  // dividing by zero. A linked width of 300 against 200 here gives 1.5.
  if (!FLinked || Width() <= 0) return 1;
  return static_cast<double>(FLinked->Width()) / Width();
}

double TKDNGrEditCoords::YScale() const {
  if (!FLinked || Height() <= 0) return 1;
  return static_cast<double>(FLinked->Height()) / Height();
}

TKDNShapeTypeVal DecodeShapeFmlaVal(StringView AText, int32_t ADefault) {
  // Empty text ignores ADefault, which serves only numbers that cannot be read: "#" alone gives an
  // adjustment of ADefault.
  if (AText.empty()) return {asfvUnknown, 0};
  if (AText[0] == u'#') return {asfvAdjustment, DecimalOrDefault(AText.substr(1), ADefault)};
  if (AText[0] == u'@') return {asfvFormula, DecimalOrDefault(AText.substr(1), ADefault)};
  // The keywords match exactly, including case; other unmarked text is taken as a constant.
  if (AText == u"center") return {asfvCenter, 0};
  if (AText == u"topLeft") return {asfvTopLeft, 0};
  if (AText == u"bottomRight") return {asfvBottomRight, 0};
  return {asfvConstant, DecimalOrDefault(AText, ADefault)};
}

String EncodeShapeFmlaVal(TKDNShapeTypeVal AVal) {
  switch (AVal.Type_) {
    // DecodeShapeFmlaVal has no counterpart for this, since SetAsString uses up the semicolons
    // itself.
    case asfvSeparator:
      return u";";
    case asfvConstant:
      return DecimalText(AVal.Val);
    // The mark goes first and the number is appended to it: a literal put in front of a number's
    // text trips a false overlap report of the optimiser in the standard string.
    case asfvFormula:
      return String(u"@").append(DecimalText(AVal.Val));
    case asfvAdjustment:
      return String(u"#").append(DecimalText(AVal.Val));
    case asfvCenter:
      return u"center";
    case asfvTopLeft:
      return u"topLeft";
    case asfvBottomRight:
      return u"bottomRight";
    // asfvUnknown gives empty text, which decodes to asfvUnknown again.
    default:
      return String();
  }
}

}  // namespace kdn
