#pragma once
// Helper routines for strings and characters, numbers and units, colours, paper sizes and picture
// types, and the small classes built on them (areas, indexed lists, options, parameter lists).
//
// Every routine that answers a text position counts from 1 and answers -1 for "not found".
#include <initializer_list>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/KDNDefs.h"
#include "rtl/ObjectList.h"

namespace kdn {
struct TFormatSettings;
class TStream;
class TStringList;
class TIniFile;
}  // namespace kdn

namespace kdn {

// ---- Characters and strings ----

int CPos(Char AChar, StringView AText);
int CPos(char AChar, StringView AText);
// Searches from AStart (positions below 1 count as 1).
int CPos(int AStart, Char AChar, StringView AText);
// The first character of AText that is one of AChars; AFound receives it (0 when none).
int CPos(StringView AChars, StringView AText, Char &AFound);
// As CPos, but characters inside a stretch quoted with ' or " do not count; either quote opens and
// either closes.
int CPosExclQuoted(Char AChar, StringView AText);
int RCPos(Char AChar, StringView AText);

bool LeftText(StringView APrefix, StringView AText);
bool LeftTextIC(StringView APrefix, StringView AText);

void ReplaceChar(String &AText, Char AFrom, Char ATo);
// Answers the text before the first AChar and leaves the text after it in AText; without AChar the
// whole text is answered and AText becomes empty.
String SplitAtChar(Char AChar, String &AText);
String SplitAtChar(char AChar, String &AText);
// Splits at the first of AChars; AFound receives the character found (0 when none).
String SplitAtChar(StringView AChars, String &AText, Char &AFound);
String SplitAtCharExclQuoted(Char AChar, String &AText);
// When AOpen comes before the first AClose: answers the text between them and leaves what follows
// AClose; otherwise answers the whole text and empties AText.
String SplitAtChars(Char AOpen, Char AClose, String &AText);
int CountChars(Char AChar, StringView AText);

inline bool CharIsPrintable(Char C) {
  return C > 31;
}
inline bool CharIsSpace(Char C) {
  return C == 32;
}
// 8 is the placeholder of an inline graphic; line breaking treats it as white space.
inline bool CharIsWhitespace(Char C) {
  return C == 8 || C == 9 || C == 10 || C == 32;
}
inline bool CharIsWhitespaceOrHardLB(Char C) {
  return C == 8 || C == 9 || C == 10 || C == 11 || C == 32;
}
// A Unicode punctuation character (categories Pc Pd Ps Pe Pi Pf Po) or white space (Zs Zl Zp, 9..13, U+0085).
bool CharIsPunctuation(Char C);
inline bool CharIsBreakingChar(Char C) {
  return C == u'-';
}
// Whether a line may break between two characters that no space separates (code points). Text of
// the ideographic scripts (Chinese, Japanese, Korean) breaks at any character boundary, but not
// before closing punctuation, small kana, iteration marks and the like, nor after opening
// punctuation; a word of other scripts among it stays whole. Elsewhere only spaces and hyphens
// break a line.
bool CharsBreakBetween(char32_t ABefore, char32_t AAfter);
inline bool CharIsAlphaNum(Char C) {
  return (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z');
}
TKDNCharType CharacterType(Char C);

// The first white-space character among positions 1 .. Length-1.
int WhitespacePos(StringView AText);
void StripQuotes(String &AText);
std::string AsciiUppercase(std::string_view AText);
// Drops the control characters 7, 12, 13, 14, 19, 20 and 21.
String ValidateText(StringView AText);
// The first line end at or after AStart: a carriage return, else a line feed. ALen is 2 when the other
// line-end character follows it, or precedes it at or after AStart (then the position moves back to it).
int ParaBreakPos(int AStart, StringView AText, int &ALen);
String TitleCase(StringView AText);
void FixupSmartQuotes(String &AText);
String FixupPath(StringView APath);
String UnixExtractFilename(StringView APath);
String VerifyPath(StringView APath);
String MakeIndent(int ALevel);
// Reflows fixed-width lines into paragraphs: lines are joined with one blank, an empty line ends a
// paragraph, runs of blanks become one; the last paragraph is kept also without an empty line after it.
void FixupFixedWidthText(const TStringList &ASource, TStringList &ADest);
// Adds APath + name of every file matching AMask ('*' and '?'; "*.*" matches every name) to AList,
// sorted by name, then, when ARecursive, the same for each subdirectory; true when AList is not empty.
bool SearchFiles(StringView AMask, StringView APath, TStringList &AList, bool ARecursive);

// Finds the first tag between AOpen and AClose in AText; see the implementation for the exact rules.
bool ExtractTaggedText(String &AText, StringView AOpen, StringView AClose, String &ATagName, String &ATagText,
                       String &AInner, int &AIndex, bool ADelete);
bool ExtractTaggedText(String &AText, String &ABefore, StringView AOpen, StringView AClose, String &ATagName,
                       String &ATagText, String &AInner);

// The sum of the UTF-16 code units.
// A count with its noun in the right number, for messages: "1 picture", "2 pictures".
String KDNCounted(Integer ACount, const char16_t *AOne, const char16_t *AMany);
Integer KDNHash(StringView AText);
// UTF-8 bytes of the text, one UTF-16 unit per byte.
String KDNUTF8Encode(StringView AText);
// The inverse of KDNUTF8Encode: the low byte of each unit is taken as UTF-8.
String KDNUTF8Decode(StringView AText);

// ---- Numbers ----

int Fork(int AValue, int ALow, int AHigh);
double Fork(double AValue, double ALow, double AHigh);
void Normalize(int &A, int &B);
inline bool Within(int AValue, int ALow, int AHigh) {
  return ALow <= AValue && AValue <= AHigh;
}
inline bool Within(double AValue, double ALow, double AHigh) {
  return ALow <= AValue && AValue <= AHigh;
}
void Swap(int &A, int &B);
void Swap(double &A, double &B);

// The value of a hexadecimal digit (either case), -1 for any other character or byte.
inline int HexDigit(char32_t AChar) {
  if (AChar >= U'0' && AChar <= U'9') return static_cast<int>(AChar - U'0');
  if (AChar >= U'a' && AChar <= U'f') return static_cast<int>(AChar - U'a') + 10;
  if (AChar >= U'A' && AChar <= U'F') return static_cast<int>(AChar - U'A') + 10;
  return -1;
}
int HexStrToInt(StringView AText);
int BinStrToInt(StringView AText);
String IntToBinStr(int AValue, int ADigits);
String IntToRoman(int AValue);
bool StrIsNumeric(StringView AText);
// A x B / C in 64 bits, truncated towards zero; raises "Division by zero" when C is 0.
int KDNMulDiv(int A, int B, int C);
float KDNMulDivF(float A, float B, float C);
// Rounds halves away from zero.
double RoundToDecimal(double AValue, int ADecimals);
void SortDoubleArray(TDynDoubleArray &AArray);
// Reads a number with '.' as decimal separator whatever the locale.
double XmlStrToFloatDef(StringView AText, double ADefault);
// A number with the currency string where the settings' currency format puts it (in front for the
// formats 0 and 2, behind for 1 and 3); false when the symbol is elsewhere or the rest is no number.
bool TryCurrencyStrToFloat(StringView AText, double &AValue);
bool TryCurrencyStrToFloat(StringView AText, double &AValue, const TFormatSettings &AFormatSettings);

// The index of the first choice equal to AText, 0 when none (list the default first).
int Choose(StringView AText, std::initializer_list<StringView> AChoices);
int Choose(StringView AText, std::span<const StringView> AChoices);
// The index of the first choice equal to AText ignoring case, -1 when none.
int ChoiceIC(std::initializer_list<StringView> AChoices, StringView AText);
int ChoiceIC(std::span<const StringView> AChoices, StringView AText);

// ---- Lengths and units (points) ----

double EmuToPts(int AEmu);
// Rounds halves to even; values beyond the 32-bit range are limited to it.
int PtsToEmu(double APts);
double PtToCm(double APt);
double CmToPt(double ACm);
double PtToUnit(double APt, TKDNSysOptDistUnit AUnit);
double UnitToPt(double AValue, TKDNSysOptDistUnit AUnit);
// " pt", " cm", " mm", " in", " pc".
StringView UnitLabel(TKDNSysOptDistUnit AUnit);
String PtToUnitStr(double APt, TKDNSysOptDistUnit AUnit, bool AIncludeUnit);
TKDNPaperSize MatchPaperSize(double AWidth, double AHeight);

// ---- Colours ($RRGGBB) ----

uint32_t MakeRGB(uint8_t R, uint8_t G, uint8_t B);
void SplitRGB(uint32_t AColor, uint8_t &R, uint8_t &G, uint8_t &B);
uint32_t RevRGB(uint32_t AColor);
uint32_t DarkerColor(uint32_t AColor, double AFactor);
uint32_t LighterColor(uint32_t AColor, double AFactor);
uint32_t RGBStrToColor(StringView AText);
THLSRec RGBToHLS(TRGBRec ARGB);
TRGBRec HLSToRGB(THLSRec AHLS);
void RGBToHSL(int R, int G, int B, int &H, int &S, int &L);
void RGBToHSL(uint32_t AColor, int &H, int &S, int &L);
// H, S and L are fractions of 1.
uint32_t HSLToRGB(double H, double S, double L);
// H, S and L packed as bytes in bits 16-23, 8-15 and 0-7, each 255 standing for 1.
uint32_t HSLToRGB(uint32_t AHSL);

// ---- Picture and file types ----

TKDNPictureType PictureTypeFromExt(StringView AExt);
// Whether the stream starts with AMagic; the stream is left at position 0 either way.
bool TestMagic(TStream &AStream, std::span<const uint8_t> AMagic);
// A compound file, a zip package or RTF, by the first bytes.
TPruvKnownFiletype FileTypeFromMagic(TStream &AStream);

// ---- Areas ----

// A rectangle X1, Y1, X2, Y2 (points in the model, pixels in layout) with a saved copy.
class TKDNArea : public TObject {
 public:
  TKDNArea() = default;
  TKDNArea(double AX1, double AY1, double AX2, double AY2) : FX1(AX1), FY1(AY1), FX2(AX2), FY2(AY2) {}
  TKDNArea(const TKDNArea &) = delete;
  TKDNArea &operator=(const TKDNArea &) = delete;
  ~TKDNArea() override;

  double X1() const { return FX1; }
  double Y1() const { return FY1; }
  double X2() const { return FX2; }
  double Y2() const { return FY2; }
  void SetX1(double V) { FX1 = V; }
  void SetY1(double V) { FY1 = V; }
  void SetX2(double V) { FX2 = V; }
  void SetY2(double V) { FY2 = V; }

  // Copies the four corners.
  virtual void Assign(const TKDNArea &AArea);
  // Keeps a copy of the corners for Restore.
  virtual void Save();
  // Takes back the saved copy; without an earlier Save nothing happens.
  virtual void Restore();

  // Both corners count: X2 - X1 + 1.
  double Width() const { return FX2 - FX1 + 1; }
  double Height() const { return FY2 - FY1 + 1; }
  bool Hit(double AX, double AY) const { return FX1 <= AX && AX <= FX2 && FY1 <= AY && AY <= FY2; }
  TKDNAreaHitResult HitY(double AY1, double AY2) const;
  // The span AY1..AY2 overlaps the area vertically.
  bool HitAreaY(double AY1, double AY2) const;

 protected:
  double FX1 = 0, FY1 = 0, FX2 = 0, FY2 = 0;
  std::unique_ptr<TKDNArea> FSavedArea;
};

// A rectangle with an inner client rectangle CX1, CY1, CX2, CY2. Moving an edge of the rectangle
// inwards past the client edge pulls the client edge along.
class TKDNClientArea : public TKDNArea {
 public:
  TKDNClientArea() = default;
  ~TKDNClientArea() override;

  using TKDNArea::Assign;
  // The corners, then the client rectangle.
  void Assign(const TKDNClientArea &AArea);
  void Save() override;
  void Restore() override;

  virtual void SetCX1(double V) { FCX1 = V; }
  virtual void SetCX2(double V) { FCX2 = V; }
  virtual void SetCY1(double V) { FCY1 = V; }
  virtual void SetCY2(double V) { FCY2 = V; }
  virtual void SetX1(double V);
  virtual void SetX2(double V);
  virtual void SetY1(double V);
  virtual void SetY2(double V);

  double CX1() const { return FCX1; }
  double CY1() const { return FCY1; }
  double CX2() const { return FCX2; }
  double CY2() const { return FCY2; }
  // Without the + 1 of the base class.
  double Width() const { return FX2 - FX1; }
  double Height() const { return FY2 - FY1; }
  double GetPageWidth() const { return FCX2 - FCX1; }
  double PageWidth() const { return GetPageWidth(); }

 protected:
  double FCX2 = 0, FCY2 = 0, FCX1 = 0, FCY1 = 0;
  std::unique_ptr<TKDNClientArea> FSavedCArea;
};

// ---- Indexed list ----

class TKDNIndexObjectList;

// An item that knows its position in its list (-1 while in none).
class TKDNIndexObject : public TObject {
 public:
  TKDNIndexObject() = default;
  TKDNIndexObject(const TKDNIndexObject &) = delete;
  TKDNIndexObject &operator=(const TKDNIndexObject &) = delete;
  // In a list that renumbers lazily, asking brings the positions up to date first.
  Integer Index() const { return FLazyList ? LazyIndex() : FIndex; }

 protected:
  Integer FIndex = -1;

 private:
  friend class TKDNIndexObjectList;
  inline Integer LazyIndex() const;
  TKDNIndexObjectList *FLazyList = nullptr;  // the lazy list holding the item, FIndex its slot
};

enum TKDNListNotification : uint8_t { lnAdded, lnExtracted, lnDeleted };

// An owning list that keeps each item's position in the item, so that an item knows its index in
// constant time. Every addition, insertion, deletion, extraction or move renumbers the items from the
// first position that changed (an append numbers only the new item), unless Updating is set; setting
// Updating back to false renumbers the whole list once. Subclasses that keep more per item than the
// index override ReindexFrom. The items are kept around a gap that follows the last edit, so that
// edits near each other move few items. A list made lazy (SetLazy) never renumbers: its items hold
// their place in the buffer, from which the position follows in constant time, and only the items
// that the gap passes over (which move anyway) get a new place. The list always owns its items;
// taking one out hands it over. Lists that only refer to items owned elsewhere are plain views
// (TKDNLogParaList, TKDNTableCellList).
class TKDNIndexObjectList : public TObject {
 public:
  using TItem = std::unique_ptr<TKDNIndexObject>;
  using TItems = std::vector<TItem>;

  TKDNIndexObjectList() = default;
  TKDNIndexObjectList(const TKDNIndexObjectList &) = delete;
  TKDNIndexObjectList &operator=(const TKDNIndexObjectList &) = delete;
  // Frees the items without renumbering.
  ~TKDNIndexObjectList() override;

  int Count() const { return static_cast<int>(FItems.size() - (FGapEnd - FGapStart)); }
  TKDNIndexObject *GetItems(int AIndex) const;
  TKDNIndexObject *Items(int AIndex) const { return GetItems(AIndex); }
  TKDNIndexObject *operator[](int AIndex) const { return GetItems(AIndex); }
  TKDNIndexObject *First() const { return GetItems(0); }
  TKDNIndexObject *Last() const { return GetItems(Count() - 1); }
  template <class T>
  T *ItemAs(int AIndex) const {
    return static_cast<T *>(GetItems(AIndex));
  }

  // The list takes the item; answers its position.
  int Add(TItem AObject);
  void Insert(int AIndex, TItem AObject);
  // Removes and frees the item.
  void Delete(int AIndex);
  // Frees the item when the list holds it; answers its former position or -1.
  int Remove(TKDNIndexObject *AObject);
  // Takes the item out and hands it over (index -1); Extract(AObject) answers nullptr for an item
  // the list does not hold.
  [[nodiscard]] TItem Extract(int AIndex);
  [[nodiscard]] TItem Extract(TKDNIndexObject *AObject);
  void Move(int ACurIndex, int ANewIndex);
  void Exchange(int AIndex1, int AIndex2);
  // Batches: one shift of the items after the range and one renumbering, however many items move,
  // so that taking out or putting in a block costs its size plus the items after it once. Each
  // item is still announced to Notify, as the single operations do it: deleted and extracted
  // items from the last to the first, each with the position where the item after the range then
  // stands (AIndex once the whole range is out); inserted items in order, each with its own
  // position.
  void DeleteRange(int AIndex, int ACount);
  // Hands the items over in order.
  [[nodiscard]] TItems ExtractRange(int AIndex, int ACount);
  void InsertRange(int AIndex, TItems AItems);
  // Frees every item.
  void Clear();
  // Constant time while the item's index is current.
  int IndexOf(const TKDNIndexObject *AObject) const;

  bool Updating() const { return FUpdating; }
  // Setting it to false renumbers the whole list.
  void SetUpdating(bool AValue);

  // Renumbers the whole list.
  virtual void Reindex() final;

 protected:
  // Called after every addition, extraction or deletion with the first position that changed.
  virtual void Notify(TKDNIndexObject *AObject, TKDNListNotification AAction, int AIndex);
  // Renumbers from AIndex, or from an earlier position that went stale while the list was
  // updating; only remembers the position while it is.
  void Changed(int AIndex);
  // Told first by Changed, also in a lazy list and while updating: the items from AIndex on moved
  // (for subclasses that derive more from the order than the index).
  virtual void OrderChanged(int /*AIndex*/) {}
  // Sets the index of every item from AFrom on.
  virtual void ReindexFrom(int AFrom);
  static void SetItemIndex(TKDNIndexObject *AObject, Integer AIndex) { AObject->FIndex = AIndex; }
  // Numbers items by their place in the buffer instead of renumbering after changes (for
  // subclasses whose items keep nothing but the index).
  void SetLazy(bool AValue);

 private:
  friend class TKDNIndexObject;
  void CheckIndex(int AIndex) const;
  // The slot of position AIndex in FItems.
  size_t Slot(int AIndex) const {
    size_t i = static_cast<size_t>(AIndex);
    return i < FGapStart ? i : i + (FGapEnd - FGapStart);
  }
  // Moves the gap to position AIndex with room for at least ARoom items.
  void OpenGap(int AIndex, size_t ARoom);
  // Gives the items in buffer slots [AFrom, ATo) of a lazy list their slot.
  void SetSlots(size_t AFrom, size_t ATo);
  // Puts the item at AIndex and announces it.
  void Put(int AIndex, TItem AObject);
  // Takes the item after the gap out of the buffer (the gap grows over its slot).
  TItem TakeAfterGap(TKDNListNotification AAction);

  TItems FItems;  // the items, with the empty gap [FGapStart, FGapEnd) among them
  size_t FGapStart = 0;
  size_t FGapEnd = 0;
  bool FUpdating = false;
  bool FLazy = false;
  int FStaleFrom = std::numeric_limits<int>::max();
};

inline Integer TKDNIndexObject::LazyIndex() const {
  // The item holds its slot in the list's buffer; the slots after the gap are the gap's length
  // beyond the positions.
  const TKDNIndexObjectList *l = FLazyList;
  const size_t slot = static_cast<size_t>(FIndex);
  return static_cast<Integer>(slot < l->FGapStart ? slot : slot - (l->FGapEnd - l->FGapStart));
}

// ---- Integer list, stack ----

// A list of 32-bit integers with a comma text form; an empty item of the text stands for
// KDN_NO_ADJUST_VALUE.
class TKDNIntegerList : public TObject {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  Integer Items(int AIndex) const;
  Integer GetItems(int AIndex) const { return Items(AIndex); }
  Integer operator[](int AIndex) const { return Items(AIndex); }
  void SetItems(int AIndex, Integer AValue);
  int Add(Integer AValue);
  void Insert(int AIndex, Integer AValue);
  void Delete(int AIndex);
  void Clear() { FItems.clear(); }
  int IndexOf(Integer AValue) const;
  // Clears, then appends every value of AList.
  void Assign(const TKDNIntegerList &AList);
  // Appends AValue until there are at least ASize values.
  void SetMinSize(int ASize, Integer AValue);
  String AsString() const;
  void SetAsString(StringView AText);

 private:
  std::vector<Integer> FItems;
};

// A stack of pointers that can also be read by position, 0 being the bottom.
class TListStack : public TObject {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  bool AtLeast(int ACount) const { return Count() >= ACount; }
  void *Push(void *AItem) {
    FItems.push_back(AItem);
    return AItem;
  }
  // nullptr when empty.
  void *Pop();
  void *Peek() const { return FItems.empty() ? nullptr : FItems.back(); }
  void *GetItems(int AIndex) const;
  void Clear() { FItems.clear(); }

 private:
  std::vector<void *> FItems;
};

// ---- Parameter list ----

class TKDNParameter : public TObject {
 public:
  TKDNParameter() = default;
  TKDNParameter(String AParam, String AValue) : FParam(std::move(AParam)), FValue(std::move(AValue)) {}
  const String &Param() const { return FParam; }
  const String &Value() const { return FValue; }
  void SetParam(const String &AValue) { FParam = AValue; }
  void SetValue(const String &AValue) { FValue = AValue; }

 private:
  String FParam, FValue;
};

// Name/value pairs parsed from report parameter text ("\*Color:Red \*Size:12") or from the
// switches of a field instruction ("MERGEFIELD Name \* Upper").
class TKDNParameterList : public TKDNObjectList<TKDNParameter> {
 public:
  // Appends a parameter whose value has its surrounding quotes stripped.
  TKDNParameter *Add(const String &AParam, const String &AValue);
  // Report parameters: items introduced by ParamStart2 (when it occurs) or ParamStart1, each "name:value".
  void Assign(StringView AText);
  // Field switches: arguments get an empty name, "\@" and "\*" switches take the next word as value.
  void AssignField(StringView AText);
  // The first parameter named AParam (ignoring case); AValue receives its value lower-cased.
  bool Find(StringView AParam, String &AValue) const;
  // Whether a "*" parameter has the value AValue (ignoring case).
  bool FindAsteriks(StringView AValue) const;
  TKDNParameter *GetItems(int AIndex) const { return Items(AIndex); }

  const String &ParamStart1() const { return FParamStart1; }
  const String &ParamStart2() const { return FParamStart2; }
  const String &ValueSep() const { return FValueSep; }
  void SetParamStart1(const String &AValue) { FParamStart1 = AValue; }
  void SetParamStart2(const String &AValue) { FParamStart2 = AValue; }
  void SetValueSep(const String &AValue) { FValueSep = AValue; }

 private:
  String FParamStart1 = u"\\*";
  String FParamStart2 = u"\\\\*";
  String FValueSep = u":";
};

// ---- Dictionary ----

// Strings by key, keys compared lower-cased.
class TKDNStringDictionaryLC : public TObject {
 public:
  // Raises "Duplicate key" when the key is there already.
  void Add(StringView AKey, const String &AValue);
  // The value, or an empty text.
  String GetItems(StringView AKey) const;
  String Items(StringView AKey) const { return GetItems(AKey); }
  bool HasKey(StringView AKey) const;
  int Count() const { return static_cast<int>(FItems.size()); }
  void Clear() { FItems.clear(); }

 private:
  std::unordered_map<String, String> FItems;
};

// ---- Debug text holder ----

class TKDNDebug : public TObject {
 public:
  TKDNDebug();
  ~TKDNDebug() override;
  TStringList &Lines() { return *FLines; }
  void AddLine(const String &AText);
  // Each setter stores the text, then calls OnDebug with 1 .. 4.
  void SetText1(const String &AText) { SetText(1, AText); }
  void SetText2(const String &AText) { SetText(2, AText); }
  void SetText3(const String &AText) { SetText(3, AText); }
  void SetText4(const String &AText) { SetText(4, AText); }
  const String &Text1() const { return FText[0]; }
  const String &Text2() const { return FText[1]; }
  const String &Text3() const { return FText[2]; }
  const String &Text4() const { return FText[3]; }
  // Text1 .. Text4 for 1 .. 4, empty otherwise.
  String Text(int AIndex) const;
  // Calls OnDebug with 3, then empties Lines.
  void ShowLines();
  const TKDNIntegerEvent &OnDebug() const { return FDebugEvent; }
  void SetOnDebug(TKDNIntegerEvent AValue) { FDebugEvent = std::move(AValue); }

 private:
  void SetText(int AIndex, const String &AText);
  std::unique_ptr<TStringList> FLines;
  String FText[4];
  TKDNIntegerEvent FDebugEvent;
};

// The process-wide debug text holder, made on first use.
TKDNDebug *G_KDNDebug();

// ---- Options ----

// Display and editing options; the spelling paths, the selected language and the unit persist in
// an ini file section.
class TKDNSysOptions : public TObject {
 public:
  TKDNSysOptions();
  ~TKDNSysOptions() override;
  TKDNSysOptions(const TKDNSysOptions &) = delete;
  TKDNSysOptions &operator=(const TKDNSysOptions &) = delete;

  // Copies the display and editing options and the default file name; not the spelling settings
  // and not the ini file.
  void Assign(const TKDNSysOptions &AOpts);
  // Both do nothing without an ini file.
  void Load(const String &ASectionName);
  void Save(const String &ASectionName);

  // Points to the display unit and back.
  double ValToUnit(double APtValue) const { return PtToUnit(APtValue, FUnits); }
  double UnitToVal(double AVal) const { return UnitToPt(AVal, FUnits); }
  String ValToUnitStr(double APtValue, bool AIncludeUnit) const { return PtToUnitStr(APtValue, FUnits, AIncludeUnit); }
  // The leading number of the text (digits and decimal separators) in the display unit, as points;
  // a unit written after it is ignored.
  double UnitStrToVal(StringView AVal) const;
  // The display unit of one point.
  double GetUnitScaleValue() const { return ValToUnit(1); }
  // "pt", "cm", "mm", "in" or "pc".
  String UnitsShortStr() const;

  TIniFile *IniFile() const { return FiniFile; }
  void SetIniFile(TIniFile *AValue) { FiniFile = AValue; }
  const String &SpellCheckerDLLPath() const { return FSpellCheckerDLLPath; }
  void SetSpellCheckerDLLPath(const String &AValue) { FSpellCheckerDLLPath = AValue; }
  const String &SpellCheckerDictPath() const { return FSpellCheckerDictPath; }
  void SetSpellCheckerDictPath(const String &AValue) { FSpellCheckerDictPath = AValue; }
  TStringList &SpellLanguages() { return *FSpellLanguages; }
  const String &SpellSelectedLanguage() const { return FSpellSelectedLanguage; }
  void SetSpellSelectedLanguage(const String &AValue) { FSpellSelectedLanguage = AValue; }
  bool UndoEnabled() const { return FUndoEnabled; }
  void SetUndoEnabled(bool AValue) { FUndoEnabled = AValue; }
  bool ShowParagraphMarks() const { return FShowParaMarks; }
  void SetShowParagraphMarks(bool AValue) { FShowParaMarks = AValue; }
  bool GraphicShowSizeLabels() const { return FGraphicShowSizeLabels; }
  void SetGraphicShowSizeLabels(bool AValue) { FGraphicShowSizeLabels = AValue; }
  bool GraphicShowRotateBox() const { return FGraphicShowRotateBox; }
  void SetGraphicShowRotateBox(bool AValue) { FGraphicShowRotateBox = AValue; }
  bool GraphicCanCrop() const { return FGraphicCanCrop; }
  void SetGraphicCanCrop(bool AValue) { FGraphicCanCrop = AValue; }
  bool GraphicLiveUpdate() const { return FGraphicLiveUpdate; }
  void SetGraphicLiveUpdate(bool AValue) { FGraphicLiveUpdate = AValue; }
  bool GraphicEmoticons() const { return FGraphicEmoticons; }
  void SetGraphicEmoticons(bool AValue) { FGraphicEmoticons = AValue; }
  bool GraphicShowMargins() const { return FGraphicShowMargins; }
  void SetGraphicShowMargins(bool AValue) { FGraphicShowMargins = AValue; }
  TKDNSysOptDistUnit Units() const { return FUnits; }
  void SetUnits(TKDNSysOptDistUnit AValue) { FUnits = AValue; }
  bool TextHighlightFootnotes() const { return FTextHighlightFootnotes; }
  void SetTextHighlightFootnotes(bool AValue) { FTextHighlightFootnotes = AValue; }
  uint32_t TextHighlightFootnotesColor() const { return FTextHighlightFNotesCl; }
  void SetTextHighlightFootnotesColor(uint32_t AValue) { FTextHighlightFNotesCl = AValue; }
  const String &DefaultFilename() const { return FDefaultFilename; }

 private:
  TIniFile *FiniFile = nullptr;
  String FSpellCheckerDLLPath;
  String FSpellCheckerDictPath;
  std::unique_ptr<TStringList> FSpellLanguages;
  String FSpellSelectedLanguage;
  bool FUndoEnabled = true;
  bool FShowParaMarks = false;
  bool FGraphicShowSizeLabels = true;
  bool FGraphicShowRotateBox = true;
  bool FGraphicCanCrop = true;
  bool FGraphicLiveUpdate = true;
  bool FGraphicEmoticons = true;
  bool FGraphicShowMargins = true;
  TKDNSysOptDistUnit FUnits = asoduCentimeters;
  bool FTextHighlightFootnotes = true;
  uint32_t FTextHighlightFNotesCl = 0xFF0000;
  String FDefaultFilename = u"Document1.docx";
};

}  // namespace kdn
