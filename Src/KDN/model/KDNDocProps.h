#pragma once
// Formatting records of the document model: sparse property lists over full master records for
// characters, paragraphs and tables; section setup and document options; the style sheet; list
// numbering; document properties and tracked-change data; borders, tab stops and shading.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/KDNDefs.h"
#include "model/KDNModelStore.h"
#include "model/KDNPropText.h"
#include "rtl/ObjectList.h"
#include "rtl/Types.h"

namespace kdn {

class TStringList;

class TKDNStyle;
class TKDNStyles;
class TKDNCharStyle;
class TKDNParaStyle;
class TKDNTableStyle;
class TKDNNumberingStyle;
class TKDNNumbering;
class TKDNNumberings;
class TKDNCHP;
class TKDNPAP;
class TKDNTAP;
class TKDNCHPX;
class TKDNPAPX;
class TKDNTAPX;
class TKDNDOP;
class TKDNLogParaIterator;
class TKDNTabStop;
class TKDNDocPropBorders;
class TKDNDocPropBordersView;
class TKDNRevisionDataCHPX;
class TKDNRevisionDataPAPX;
// Picture bullets: the picture store and the picture objects.
class TKDNPicture;
class TKDNPictures;
class TKDNGraphicPicture;

// ---------------------------------------------------------------------------------------------
// Shared record values
// ---------------------------------------------------------------------------------------------

// A colour that files may also express through the theme.
enum TKDNThemeColorType : uint8_t {
  atctDark1,
  atctLight1,
  atctDark2,
  atctLight2,
  atctAccent1,
  atctAccent2,
  atctAccent3,
  atctAccent4,
  atctAccent5,
  atctAccent6,
  atctHyperlink,
  atctFollowedHyperlink,
  atctNone,
  atctBackground1,
  atctText1,
  atctBackground2,
  atctText2,
  atctNotUsed
};

struct TKDNThemeColor {
  uint32_t Color = 0;
  TKDNThemeColorType ThemeColor = atctDark1;
  int32_t Tint = 0;
  int32_t Shade = 0;
};

bool ThemeColorEqual(const TKDNThemeColor &A, const TKDNThemeColor &B);

// The base of every value a property list owns.
class TKDNDocPropOwnedObj : public TObject {
 public:
  KDN_MODEL_STORED
  // A new, empty instance that a copy then fills.
  virtual std::unique_ptr<TKDNDocPropOwnedObj> CreateObj() const = 0;
  virtual void Assign(const TKDNDocPropOwnedObj *AOwnedObj) = 0;
  virtual bool Equal(const TKDNDocPropOwnedObj *AOwnedObj) const = 0;
};

// ---------------------------------------------------------------------------------------------
// Borders, tab stops and shading
// ---------------------------------------------------------------------------------------------

class TKDNDocPropBorder : public TKDNDocPropOwnedObj {
 public:
  double FWidth = 0.0;
  uint32_t FColor = 0;
  TST_Border FStyle = stbNil;
  double _FSpace = 0.0;

  std::unique_ptr<TKDNDocPropOwnedObj> CreateObj() const override;
  void Assign(const TKDNDocPropOwnedObj *AOwnedObj) override;
  void Assign(const TKDNDocPropBorder *ABorder);
  bool Equal(const TKDNDocPropOwnedObj *AOwnedObj) const override;

  // A visible line (style above stbNone).
  bool Assigned() const { return FStyle > stbNone; }
  void Clear();
  double Margin() const { return FWidth + _FSpace; }
  double GetSpace() const { return _FSpace; }
  void SetSpace(double AValue) { _FSpace = AValue; }
  void SetVals(double AWidth, uint32_t AColor, TST_Border AStyle, double ASpace);
  void ColorRGB(uint8_t AR, uint8_t AG, uint8_t AB);
  uint32_t GetTColor() const;
  void SetTColor(uint32_t AColor);
  void GetDebugList(const String &ACaption, TStringList &AList, const String &AIndent) const;
};

// Four sides owned elsewhere (by a paragraph's or table's property lists), referred to.
class TKDNDocPropBordersView {
 public:
  TKDNDocPropBorder *FLeft = nullptr;
  TKDNDocPropBorder *FTop = nullptr;
  TKDNDocPropBorder *FRight = nullptr;
  TKDNDocPropBorder *FBottom = nullptr;

  bool Assigned() const;
  bool AllAssigned() const;
  // All four present and alike (width, style, colour, space).
  bool AllEqual() const;
  // Forgets the sides; frees nothing.
  void Clear();
};

// Four sides, owned; each is made when first asked for (or all at once).
class TKDNDocPropBorders {
 public:
  explicit TKDNDocPropBorders(bool AAddAll = false);
  ~TKDNDocPropBorders();
  TKDNDocPropBorders(const TKDNDocPropBorders &) = delete;
  TKDNDocPropBorders &operator=(const TKDNDocPropBorders &) = delete;

  TKDNDocPropBorder *Left() const { return FLeft.get(); }
  TKDNDocPropBorder *Top() const { return FTop.get(); }
  TKDNDocPropBorder *Right() const { return FRight.get(); }
  TKDNDocPropBorder *Bottom() const { return FBottom.get(); }
  // The sides, referred to.
  TKDNDocPropBordersView View() const;

  TKDNDocPropBorder *AddLeft();
  TKDNDocPropBorder *AddTop();
  TKDNDocPropBorder *AddRight();
  TKDNDocPropBorder *AddBottom();
  void AddAll();
  bool Assigned() const { return View().Assigned(); }
  bool AllAssigned() const { return View().AllAssigned(); }
  bool AllEqual() const { return View().AllEqual(); }
  // Copies of the other record's sides; a side it lacks goes.
  void Assign(const TKDNDocPropBorders *ABorders);
  void Assign(const TKDNDocPropBordersView &ABorders);
  void Clear();
  // Frees the sides whose style is nil (an explicit none stays).
  void DeleteNil();

 private:
  std::unique_ptr<TKDNDocPropBorder> FLeft;
  std::unique_ptr<TKDNDocPropBorder> FTop;
  std::unique_ptr<TKDNDocPropBorder> FRight;
  std::unique_ptr<TKDNDocPropBorder> FBottom;
};

class TKDNDocPropBordersStack {
 public:
  void Push(const TKDNDocPropBorders *ABorders);
  void Pop(TKDNDocPropBorders *ABorders);
  TKDNDocPropBorders *Peek() const;
  int Count() const { return static_cast<int>(FItems.size()); }

 private:
  std::vector<std::unique_ptr<TKDNDocPropBorders>> FItems;
};

// Border definitions that arrive one side at a time.
class TKDNDocPropBordersList : public TKDNObjectList<TKDNDocPropBorders> {
 public:
  TKDNDocPropBorder *FLastAdded = nullptr;

  TKDNDocPropBorders *Add();
  TKDNDocPropBorders *GetItems(int AIndex) const { return Items(AIndex); }
  TKDNDocPropBorders *Last() const { return TKDNObjectList::Last(); }
  TKDNDocPropBorder *AddLeft();
  TKDNDocPropBorder *AddTop();
  TKDNDocPropBorder *AddRight();
  TKDNDocPropBorder *AddBottom();
  bool LastAllAssigned() const;
  TKDNDocPropBorder *GetLastAdded();
  void Assign(const TKDNDocPropBordersList *AList);

 private:
  TKDNDocPropBorders *LastForSide();
};

enum TKDNTabStopAlignment : uint8_t { atsaClear, atsaLeft, atsaCenter, atsaRight, atsaDecimal, atsaNum };
enum TKDNTabStopLeader : uint8_t { atslNone, atslDot, atslHyphen, atslUnderscore, atslHeavy, atslMiddleDot };

class TKDNTabStops;

class TKDNTabStop {
 public:
  TKDNTabStops *FParent;
  double FPosition = 0.0;
  TKDNTabStopAlignment FAlignment = atsaLeft;
  TKDNTabStopLeader FLeader = atslNone;

  explicit TKDNTabStop(TKDNTabStops *AParent) : FParent(AParent) {}
  void Assign(const TKDNTabStop *ATab);
  // Positions within 0.1 pt count as the same.
  bool Equal(const TKDNTabStop *ATab) const;
};

// Tolerance for telling tab positions apart, in points.
constexpr double KDN_TAB_POS_TOLERANCE = 0.1;

// The stops of a list. A stop added by position is only appended; the items are put in order once,
// when they are next read (a list read from a file is sorted once, not once per stop).
class TKDNTabStopItems : public TKDNObjectList<TKDNTabStop> {
 public:
  using TBase = TKDNObjectList<TKDNTabStop>;
  TKDNTabStop *Items(int AIndex) const {
    Settle();
    return TBase::Items(AIndex);
  }
  TKDNTabStop *Last() const {
    Settle();
    return TBase::Last();
  }
  auto begin() const {
    Settle();
    return TBase::begin();
  }
  auto end() const { return TBase::end(); }
  // Puts the stops added by position in their place, when any is owed one.
  void Settle() const;

 private:
  friend class TKDNTabStops;
  mutable bool FSortOwed = false;  // a stop was added by position out of order
  mutable bool FOrdered = true;    // the stops are in position order
};

// Tab stops in position order.
class TKDNTabStops : public TKDNDocPropOwnedObj {
 public:
  TKDNTabStopItems FItems;

  std::unique_ptr<TKDNDocPropOwnedObj> CreateObj() const override;
  void Assign(const TKDNDocPropOwnedObj *AOwnedObj) override;
  void Assign(const TKDNTabStops *ATabStops);
  // Two tab stop lists never compare equal.
  bool Equal(const TKDNDocPropOwnedObj *) const override { return false; }

  TKDNTabStop *Add(double APosition, TKDNTabStopAlignment AAlignment, TKDNTabStopLeader ALeader);
  void Add(const std::vector<double> &ATabs);
  TKDNTabStop *Add(const TKDNTabStop *ATab);
  TKDNTabStop *Insert(int AIndex);
  int Count() const { return FItems.Count(); }
  TKDNTabStop *GetItems(int AIndex) const {
    Settle();
    return FItems.Items(AIndex);
  }
  TKDNTabStop *Last() const {
    Settle();
    return FItems.Last();
  }
  void Delete(int AIndex);
  int Find(double APosition) const;
  void Sort();
  void Settle() const { FItems.Settle(); }
  // Changes whenever the stops do (never the same for two lists): what was worked out from the
  // stops is still good while it is the same.
  uint64_t Stamp() const { return FStamp; }

 private:
  uint64_t FStamp = NextStamp();

  static uint64_t NextStamp();
  void Touch() { FStamp = NextStamp(); }
};

class TKDNPAPXShade : public TKDNDocPropOwnedObj {
 public:
  int32_t FPattern = 0;  // ordinal of TST_Shd
  TKDNThemeColor FColor;
  TKDNThemeColor FFill;

  std::unique_ptr<TKDNDocPropOwnedObj> CreateObj() const override;
  void Assign(const TKDNDocPropOwnedObj *AOwnedObj) override;
  bool Equal(const TKDNDocPropOwnedObj *AOwnedObj) const override;
};

// ---------------------------------------------------------------------------------------------
// Property lists
// ---------------------------------------------------------------------------------------------

enum TKDNPropIdType : uint8_t {
  kdcitUnknown,
  kdcitBoolean,
  kdcitInteger,
  kdcitFloat,
  kdcitString,
  kdcitObject,
  kdcitOwnedObject
};

// One property. Number, Boolean and reference values share one slot, so a value written under
// one kind reads back through another as its bytes (an integer 1 reads as Boolean true).

struct TKDNPropItem {
  int32_t Id = 0;
  TKDNPropText Str;  // the characters of a string value
  uint64_t Slot = 0;

  int32_t ValInt() const;
  uint32_t ValDWord() const;
  bool ValBool() const;
  double ValFloat() const;
  TObject *ValObj() const;
  TKDNDocPropOwnedObj *ValOwnedObj() const;
  void SetValInt(int32_t AValue);
  void SetValDWord(uint32_t AValue);
  void SetValBool(bool AValue);
  void SetValFloat(double AValue);
  void SetValObj(TObject *AValue);
  void SetValOwnedObj(TKDNDocPropOwnedObj *AValue);
};

// A sparse list of properties, always sorted by id; the derived lists fall back to a master
// record for every property they do not hold.
class TKDNPropList {
 public:
  KDN_MODEL_STORED
  TKDNPropList() = default;
  TKDNPropList(const TKDNPropList &) = delete;
  TKDNPropList &operator=(const TKDNPropList &) = delete;
  virtual ~TKDNPropList();

  virtual bool IsBoolean(int AId) const = 0;
  virtual bool IsString(int AId) const = 0;
  virtual bool IsInteger(int AId) const = 0;
  virtual bool IsFloat(int AId) const = 0;
  // Answers for the ids that refer to objects the list does not own (styles, list levels).
  virtual bool IsStyle(int AId) const = 0;
  virtual bool IsOwnedObject(int AId) const = 0;
  virtual void AfterChanged() {}
  virtual void Assign(const TKDNPropList *AList, TKDNStyles *AStyles);
  virtual void Assign(const TKDNPropList *AList, TKDNStyles *AStyles, TKDNStyles *ASrcStyles);
  virtual void GetDebugList(TStringList &AList, const String &AIndent) const = 0;
  virtual void Remove(int AId);
  virtual void Clear();

  int Count() const { return static_cast<int>(FItems.size()); }

  void AddBoolean(int AId, bool AValue);
  void AddInteger(int AId, int32_t AValue);
  void AddFloat(int AId, double AValue);
  void AddObject(int AId, TObject *AValue);
  void AddString(int AId, const String &AValue);
  void AddOwnedObject(int AId, const TKDNDocPropOwnedObj *AValue);
  void AddEmpty(int AId);

  int Find(int AId) const;
  TKDNPropItem *GetItems(int AIndex) const;
  TKDNPropItem *GetAsProp(int AId) const;
  bool GetAsBoolean(int AId) const;
  int32_t GetAsInteger(int AId) const;
  double GetAsFloat(int AId) const;
  TObject *GetAsObject(int AId) const;
  String GetAsString(int AId) const;
  bool GetValue(int AId, int32_t &AValue) const;
  bool GetValue(int AId, uint32_t &AValue) const;
  bool GetValue(int AId, double &AValue) const;
  bool GetValue(int AId, bool &AValue) const;
  bool GetValue(int AId, String &AValue) const;
  bool GetValue(int AId, TObject *&AValue) const;
  bool BoolValue(int AIndex) const;
  void GetString(int AIndex, String &S) const;
  double GetFloatVal(int AIndex) const;
  TObject *GetObjectVal(int AIndex) const;
  TKDNDocPropOwnedObj *GetOwnedObjectVal(int AIndex) const;
  TKDNPropIdType GetValueType(int AIndex) const;

  void SetAsBoolean(int AId, bool AValue);
  void SetAsInteger(int AId, int32_t AValue);
  void SetAsFloat(int AId, double AValue);
  void SetAsObject(int AId, TObject *AValue);
  void SetAsString(int AId, const String &AValue);
  // Takes ownership of AValue; a held object of that id is freed.
  void SetAsOwnedObject(int AId, std::unique_ptr<TKDNDocPropOwnedObj> AValue);
  void SetString(int AIndex, const String &AValue);
  void SetFloatVal(int AIndex, double AValue);
  void SetObjectVal(int AIndex, TObject *AValue);
  // Takes ownership of AValue; the object held before is freed.
  void SetOwnedObjectVal(int AIndex, std::unique_ptr<TKDNDocPropOwnedObj> AValue);

  void Toggle(int AId);
  void Merge(const TKDNPropList *AList);
  void Inherit(const TKDNPropList *AList);
  bool Equal(const TKDNPropList *AList) const;
  String GetAsText() const;

 protected:
  TKDNPropItem *Append(int AId);
  TKDNPropIdType KindOf(int AId) const;
  void CopyFrom(const TKDNPropList *AList, const std::function<TObject *(TObject *)> &AObject);
  // Frees every record and owned value without AfterChanged (for destructors).
  void ReleaseAll();

 private:
  void FreeOwned(TKDNPropItem &AItem);
  // The records themselves, not pointers to them: a paragraph or run holds a few, and one block
  // for all of them costs far less than a block for each. A record pointer stays valid until the
  // next record is added to or removed from the same list.
  mutable std::vector<TKDNPropItem, TKDNModelAllocator<TKDNPropItem>> FItems;
};

// ---------------------------------------------------------------------------------------------
// Character properties
// ---------------------------------------------------------------------------------------------

enum TKDNChpId : uint8_t {
  kdciNone,
  kdciBold,
  kdciItalic,
  kdciStrikeThrough,
  kdciHidden,
  kdciShadow,
  kdciOutline,
  kdciEmboss,
  kdciEngrave,
  kdciSmallCaps,
  kdciAllCaps,
  kdciMisspelled,
  kdciRTL,
  kdciColor,
  kdciFillColor,
  kdciHighlightColor,
  kdciUnderline,
  kdciUnderlineColor,
  kdciSubSuperscript,
  kdciColorHLinkHoover,
  kdciColorHLinkVisited,
  kdciSize,
  kdciStyle,
  kdciBorder,
  kdciRevision,
  kdciFontName,
  kdciEastAsia,
  kdciAscii,
  kdcihAnsi,
  // Appended so that the ordinals above keep their stored values.
  kdciDoubleStrike,
  // Raised (positive) or lowered (negative) text: the baseline moved by this many points.
  kdciPosition,
  // Run properties a package gave that the model does not hold, as read (UTF-8 XML elements
  // under the prefix w), for a save to give back.
  kdciKeptXml,
  // The properties (the w:sdtPr element as read, under the prefix w) of the content controls
  // inside a paragraph that the run stands in, the outermost first, for a save to wrap its runs
  // again.
  kdciContentControl,
  // Bold, italic and size of right-to-left and complex-script text (Hebrew, Arabic, Thai...),
  // which word processors keep apart from the Latin ones.
  kdciBoldCs,
  kdciItalicCs,
  kdciSizeCs,
  // The face of right-to-left and complex-script text, which word processors name apart from the
  // Latin one.
  kdciFontCs
};

// Where a run's kept XML (kdciKeptXml) holds an equation, the equation's markup follows this mark
// (after the run property elements kept): saves that can say an equation write it in the run's
// place while the run shows the equation's text.
inline constexpr std::string_view KDNKeptEquationMark = "<!--equation-->";

enum TKDNChpUnderline : uint8_t {
  kdcuNone,
  kdcuSingle,
  kdcuWords,
  kdcuDouble,
  kdcuThick,
  kdcuDotted,
  kdcuDottedHeavy,
  kdcuDash,
  kdcuDashedHeavy,
  kdcuDashLong,
  kdcuDashLongHeavy,
  kdcuDotDash,
  kdcuDashDotHeavy,
  kdcuDotDotDash,
  kdcuDashDotDotHeavy,
  kdcuWave,
  kdcuWavyHeavy,
  kdcuWavyDouble
};
constexpr int KDNChpUnderlineCount = 18;
extern const char16_t *const KDNChpUnderlineName[KDNChpUnderlineCount];
extern const char16_t *const KDNChpUnderlineNiceName[KDNChpUnderlineCount];

enum TKDNChpSubSuperscript : uint8_t { kdcssNone, kdcssSubscript, kdcssSuperscript };

enum TKDNHighlighColor : uint8_t {
  ahcBlack,
  ahcBlue,
  ahcCyan,
  ahcGreen,
  ahcMagenta,
  ahcRed,
  ahcYellow,
  ahcWhite,
  ahcDarkBlue,
  ahcDarkCyan,
  ahcDarkGreen,
  ahcDarkMagenta,
  ahcDarkRed,
  ahcDarkYellow,
  ahcDarkGray,
  ahcLightGray,
  ahcNone
};
extern const uint32_t KDNHighlighColorVals[17];

TKDNPropIdType ChpxVarType(TKDNChpId AId);

// The most, in points, text is raised or lowered from its baseline (FPosition) as files give it:
// the largest a word processor sets. Readers bound what they read to it and writers what they write.
constexpr double KDN_CHP_POSITION_MAX = 1638.0;

// The full character record: the master defaults of a document.
class TKDNCHP {
 public:
  TKDNChpUnderline FUnderline = kdcuNone;
  // Automatic (no colour): the underline takes the text's colour.
  uint32_t FUnderlineColor = KDN_NO_COLOR;
  uint32_t FColor = 0;
  uint32_t FFillColor = KDN_NO_COLOR;
  TKDNHighlighColor FHighlightColor = ahcNone;
  uint32_t FColorHLinkHoover = 0;
  uint32_t FColorHLinkVisited = 0;
  // Shared with the lists and the layout's font records that take it: one copy however many runs.
  TKDNPropText FFontName;
  TKDNPropText FEastAsia;
  String FAscii;
  String FhAnsi;
  // The complex-script face; empty: the Latin face stands for it.
  TKDNPropText FFontCs;
  double FSize = 10.0;
  bool FItalic = false;
  bool FBold = false;
  bool FStrikeTrough = false;
  bool FDoubleStrike = false;
  // Points the baseline is raised (negative: lowered).
  double FPosition = 0.0;
  TKDNChpSubSuperscript FSubSuperscript = kdcssNone;
  bool FHidden = false;
  bool FShadow = false;
  bool FOutline = false;
  bool FEmboss = false;
  bool FEngrave = false;
  bool FSmallCaps = false;
  bool FAllCaps = false;
  bool FRTL = false;
  // Complex-script text takes these where no list gives its own, when FComplexOwn; else the
  // Latin values stand for them (a document of a format that has no complex-script properties).
  bool FComplexOwn = false;
  double FSizeCs = 10.0;
  bool FBoldCs = false;
  bool FItalicCs = false;
  std::function<void(TKDNCHPX *ASender)> FCreateCHPXEvent;
  bool F_HasDefaultFont = false;
  std::unique_ptr<TKDNCHPX> FCHPX;

  TKDNCHP();
  ~TKDNCHP();
  TKDNCHP(const TKDNCHP &) = delete;
  TKDNCHP &operator=(const TKDNCHP &) = delete;

  void Clear();
  void Assign(const TKDNCHP *ACHP);
  void Merge(const TKDNCHPX *ACHPX);
  uint32_t GetTColor() const;
  void SetTColor(uint32_t AColor);
};

class TKDNCHPX : public TKDNPropList {
 public:
  TKDNCHP *FCHP;
  bool FTextTransform = false;

  explicit TKDNCHPX(TKDNCHP *ACHP);
  ~TKDNCHPX() override;

  bool IsBoolean(int AId) const override;
  bool IsString(int AId) const override;
  bool IsInteger(int AId) const override;
  bool IsFloat(int AId) const override;
  bool IsStyle(int AId) const override;
  bool IsOwnedObject(int AId) const override;
  void AfterChanged() override;
  void GetDebugList(TStringList &AList, const String &AIndent) const override;
  using TKDNPropList::Assign;

  bool GetBold() const;
  bool GetItalic() const;
  bool GetStrikeThrough() const;
  bool GetDoubleStrike() const;
  bool GetHidden() const;
  bool GetShadow() const;
  bool GetOutline() const;
  bool GetEmboss() const;
  bool GetEngrave() const;
  bool GetSmallCaps() const;
  bool GetAllCaps() const;
  bool GetMisspelled() const;
  bool GetRTL() const;
  uint32_t GetColor() const;
  uint32_t GetFillColor() const;
  TKDNHighlighColor GetHighlightColor() const;
  TKDNChpUnderline GetUnderline() const;
  uint32_t GetUnderlineColor() const;
  TKDNChpSubSuperscript GetSubSuperscript() const;
  uint32_t GetColorHLinkHoover() const;
  uint32_t GetColorHLinkVisited() const;
  double GetSize() const;
  // The complex-script values: the list's own, else the master's (when it has its own), else the
  // Latin ones.
  bool GetBoldCs() const;
  bool GetItalicCs() const;
  double GetSizeCs() const;
  double GetPosition() const;
  TKDNCharStyle *GetStyle() const;
  TKDNDocPropBorder *GetBorder() const;
  TKDNRevisionDataCHPX *GetRevision() const;
  // The name as the list, its style or the master record holds it (not copied).
  const String &GetFontName() const;
  String GetEastAsia() const;
  String GetAscii() const;
  String GethAnsi() const;
  // The complex-script face: the list's own, else its style's, else the master's (empty: none).
  String GetFontCs() const;

  void SetBold(bool AValue);
  void SetItalic(bool AValue);
  void SetStrikeThrough(bool AValue);
  void SetDoubleStrike(bool AValue);
  void SetHidden(bool AValue);
  void SetShadow(bool AValue);
  void SetOutline(bool AValue);
  void SetEmboss(bool AValue);
  void SetEngrave(bool AValue);
  void SetSmallCaps(bool AValue);
  void SetAllCaps(bool AValue);
  void SetMisspelled(bool AValue);
  void SetRTL(bool AValue);
  void SetColor(uint32_t AValue);
  void SetFillColor(uint32_t AValue);
  void SetHighlightColor(TKDNHighlighColor AValue);
  void SetUnderline(TKDNChpUnderline AValue);
  void SetUnderlineColor(uint32_t AValue);
  void SetSubSuperscript(TKDNChpSubSuperscript AValue);
  void SetColorHLinkHoover(uint32_t AValue);
  void SetColorHLinkVisited(uint32_t AValue);
  void SetSize(double AValue);
  void SetBoldCs(bool AValue);
  void SetItalicCs(bool AValue);
  void SetSizeCs(double AValue);
  void SetPosition(double AValue);
  void SetFontName(const String &AValue);
  void SetEastAsia(const String &AValue);
  void SetAscii(const String &AValue);
  void SethAnsi(const String &AValue);
  void SetFontCs(const String &AValue);
  void SetStyle(TKDNCharStyle *AStyle);

  TKDNDocPropBorder *AddBorder();
  // Takes ownership, replacing a previous record.
  void AddRevision(std::unique_ptr<TKDNRevisionDataCHPX> ARevision);
  void RemoveRevision();

  bool Assigned(TKDNChpId AId) const { return Find(AId) >= 0; }
  TKDNChpId GetItemType(int AIndex) const;
  bool GetChpxAsBoolean(TKDNChpId AId) const;
  int32_t GetChpxAsInteger(TKDNChpId AId) const;
  double GetChpxAsFloat(TKDNChpId AId) const;
  String GetChpxAsString(TKDNChpId AId) const;
  void SetChpxAsBoolean(TKDNChpId AId, bool AValue);

  uint32_t GetTColor() const;
  void SetTColor(uint32_t AColor);
  uint32_t GetFillTColor() const;
  void SetFillTColor(uint32_t AColor);
  void ColorRGB(uint8_t AR, uint8_t AG, uint8_t AB);

  uint32_t GetStyledColor() const;
  TKDNChpUnderline GetStyledUnderline() const;
  uint32_t GetStyledUnderlineColor() const;

  String AssignFmtText(const String &AText);
  bool CheckTextTransform();
};

class TKDNCHPXStack {
 public:
  void Push(const TKDNCHPX *ACHPX);
  void Pop(TKDNCHPX *ACHPX);
  TKDNCHPX *Peek() const;
  int Count() const { return static_cast<int>(FItems.size()); }

 private:
  std::vector<std::unique_ptr<TKDNCHPX>> FItems;
};

// ---------------------------------------------------------------------------------------------
// Paragraph properties
// ---------------------------------------------------------------------------------------------

enum TKDNPapTextAlign : uint8_t { kdptaLeft, kdptaCenter, kdptaRight, kdptaJustify };
extern const char16_t *const KDNPapTextAlignName[4];

enum TKDNPAPLineSpacingType : uint8_t {
  aplstSingle,
  aplst1_5Lines,
  aplstDouble,
  aplstAtLeast,
  aplstExactly,
  aplstMultiple
};

enum TKDNPAPFootnoteType : uint8_t { apftNormal, apftSeparator, apftContinuationSeparator, apftContinuationNotice };

enum TKDNPapId : uint8_t {
  kdpiContextualSpacing,
  kdpiNoWrap,
  kdpiKeepNext,
  kdpiAlignment,
  kdpiColor,
  kdpiOutlineLevel,
  kdpiLineSpacingType,
  kdpiIndentLeft,
  kdpiIndentRight,
  kdpiIndentFirstLine,
  kdpiIndentHanging,
  kdpiLineSpacing,
  kdpiSpaceBefore,
  kdpiSpaceAfter,
  kdpiStyle,
  kdpiNumbering,
  kdpiBorderLeft,
  kdpiBorderTop,
  kdpiBorderRight,
  kdpiBorderBottom,
  kdpiShade,
  kdpiTabStops,
  kdpiRevision,
  // Appended so that the ordinals above keep their stored values.
  kdpiPageBreakBefore,
  // Paragraph properties a package gave that the model does not hold, as read (UTF-8 XML
  // elements under the prefix w), for a save to give back.
  kdpiKeptXml
};

TKDNPropIdType PapxVarType(TKDNPapId AId);

class TKDNPAP {
 public:
  double FIndentLeft = 0.0;
  double FIndentRight = 0.0;
  double FIndentFirstLine = 0.0;
  double FIndentHanging = 0.0;
  double FLineSpacing = 1.08;
  double FSpaceBefore = 0.0;
  double FSpaceAfter = 8.0;
  bool FContextualSpacing = false;
  TKDNPapTextAlign FAlignment = kdptaLeft;
  uint32_t FColor = KDN_NO_COLOR;
  bool FNoWrap = false;
  int32_t FOutlineLevel = 0;
  TKDNPAPLineSpacingType FLineSpacingType = aplstMultiple;
  bool FInheritPAPX = true;
  std::function<void(TKDNPAPX *ASender)> FCreatePAPXEvent;

  TKDNPAP();
  void Clear();
  void SetDefault(bool ASetToZero);
  void Assign(const TKDNPAP *APAP);
  void Merge(const TKDNPAPX *APAPX);
};

class TKDNPAPX : public TKDNPropList {
 public:
  TKDNPAP *FPAP;
  std::unique_ptr<TKDNCHPX> FCHPX;  // the paragraph mark
  bool FRTL = false;
  // What a file says beside the values the layout uses, for a save to give back: a justified
  // paragraph whose last line is spread too (set alignments clear it), and spacing before (bit 0)
  // and after (bit 1) that the word processor chooses (setting that space clears its bit).
  bool FDistributed = false;
  uint8_t FAutoSpacing = 0;

  explicit TKDNPAPX(TKDNPAP *APAP);
  ~TKDNPAPX() override;

  bool IsBoolean(int AId) const override;
  bool IsString(int AId) const override;
  bool IsInteger(int AId) const override;
  bool IsFloat(int AId) const override;
  bool IsStyle(int AId) const override;
  bool IsOwnedObject(int AId) const override;
  void GetDebugList(TStringList &AList, const String &AIndent) const override;
  void Assign(const TKDNPropList *AList, TKDNStyles *AStyles) override;
  using TKDNPropList::Assign;
  void Assign(const TKDNDocPropBorders *ABorders);
  // Every write of a paragraph list goes through these (they stand for the list's own), so that
  // the list levels the paragraph styles keep resolved (TKDNParaStyle::StyledNumbering) are
  // resolved again after any change.
  void Remove(int AId) override;
  void AfterChanged() override;
  void AddBoolean(int AId, bool AValue);
  void AddInteger(int AId, int32_t AValue);
  void AddFloat(int AId, double AValue);
  void AddObject(int AId, TObject *AValue);
  void AddString(int AId, const String &AValue);
  void AddOwnedObject(int AId, const TKDNDocPropOwnedObj *AValue);
  void AddEmpty(int AId);
  void SetAsBoolean(int AId, bool AValue);
  void SetAsInteger(int AId, int32_t AValue);
  void SetAsFloat(int AId, double AValue);
  void SetAsObject(int AId, TObject *AValue);
  void SetAsString(int AId, const String &AValue);
  void SetAsOwnedObject(int AId, std::unique_ptr<TKDNDocPropOwnedObj> AValue);
  void SetObjectVal(int AIndex, TObject *AValue);
  // A count that every change of any paragraph list (and the end of one) raises: what was
  // resolved from the lists at one count holds while it stands.
  static uint64_t Generation();

  bool GetContextualSpacing() const;
  bool GetNoWrap() const;
  bool GetKeepNext() const;
  bool GetPageBreakBefore() const;
  TKDNPapTextAlign GetAlignment() const;
  uint32_t GetColor() const;
  int32_t GetOutlineLevel() const;
  TKDNPAPLineSpacingType GetLineSpacingType() const;
  double GetIndentLeft() const;
  double GetIndentRight() const;
  double GetIndentFirstLine() const;
  double GetIndentHanging() const;
  double GetLineSpacing() const;
  double GetSpaceBefore() const;
  double GetSpaceAfter() const;
  TKDNParaStyle *GetStyle() const;
  TKDNNumbering *GetNumbering() const;
  TKDNDocPropBorder *GetBorderLeft() const;
  TKDNDocPropBorder *GetBorderTop() const;
  TKDNDocPropBorder *GetBorderRight() const;
  TKDNDocPropBorder *GetBorderBottom() const;
  TKDNPAPXShade *GetShade() const;
  TKDNTabStops *GetTabStops() const;
  TKDNRevisionDataPAPX *GetRevision() const;

  void SetContextualSpacing(bool AValue);
  void SetNoWrap(bool AValue);
  void SetKeepNext(bool AValue);
  void SetPageBreakBefore(bool AValue);
  void SetAlignment(TKDNPapTextAlign AValue);
  void SetColor(uint32_t AValue);
  void SetOutlineLevel(int32_t AValue);
  void SetLineSpacingType(TKDNPAPLineSpacingType AValue);
  void SetIndentLeft(double AValue);
  void SetIndentRight(double AValue);
  void SetIndentFirstLine(double AValue);
  void SetIndentHanging(double AValue);
  void SetLineSpacing(double AValue);
  void SetSpaceBefore(double AValue);
  void SetSpaceAfter(double AValue);
  void SetStyle(TKDNParaStyle *AStyle);
  void SetNumbering(TKDNNumbering *ALevel);

  uint32_t GetTColor() const;
  void SetTColor(uint32_t AColor);
  void ColorRGB(uint8_t AR, uint8_t AG, uint8_t AB);
  TKDNCHPX *AddCHPX(TKDNCHP *AMasterCHP);

  TKDNDocPropBorder *AddBorderLeft();
  TKDNDocPropBorder *AddBorderTop();
  TKDNDocPropBorder *AddBorderRight();
  TKDNDocPropBorder *AddBorderBottom();
  void AddBorders();
  void DeleteBorderLeft() { Remove(kdpiBorderLeft); }
  void DeleteBorderTop() { Remove(kdpiBorderTop); }
  void DeleteBorderRight() { Remove(kdpiBorderRight); }
  void DeleteBorderBottom() { Remove(kdpiBorderBottom); }
  bool HasBorders() const;
  void GetBorders(TKDNDocPropBordersView *ABorders) const;
  void CopyTo(TKDNDocPropBorders *ABorders) const;
  TKDNPAPXShade *AddShade();
  TKDNTabStops *AddTabStops(TKDNDOP *ADOP = nullptr);
  void RemoveTabStops() { Remove(kdpiTabStops); }
  void AddRevision(std::unique_ptr<TKDNRevisionDataPAPX> ARevision);
  void RemoveRevision() { Remove(kdpiRevision); }

  bool Has(TKDNPapId AId) const { return Find(AId) >= 0; }
  TKDNPapId GetItemType(int AIndex) const;

  TKDNPapTextAlign GetStyleAlignment() const;
  uint32_t GetStyleColor() const;
  double GetStyledIndentLeft() const;
  double GetStyledIndentHanging() const;
  double GetStyledIndentFirstLine() const;
  int32_t GetStyledOutlineLevel() const;
  // Space before (after): own, else the first style along BasedOn that sets it (0 too), else the
  // master's.
  double GetStyledSpaceBefore() const;
  // The list level the paragraph shows: its own (also an own "no list"), else the first one along
  // its style's BasedOn chain.
  TKDNNumbering *GetStyledNumbering() const;
  // Contextual spacing: own, else the first style along BasedOn that sets it, else the master's.
  bool GetStyledContextualSpacing() const;
  // Page break before: own, else the first style along BasedOn that sets it.
  bool GetStyledPageBreakBefore() const;
  double GetStyledSpaceAfter() const;
  double NumberingNumIndent() const;

 private:
  TKDNDocPropBorder *AddBorderSide(TKDNPapId AId);
  TKDNDocPropBorder *BorderSide(TKDNPapId AId) const;
  double LineSpacingAt(int ADepth) const;
  double StyledOwnFloat(TKDNPapId AId) const;
  double StyledSpace(TKDNPapId AId, double AMaster) const;
  static void Changed();
};

class TKDNPAPXStack {
 public:
  void Push(const TKDNPAPX *APAPX);
  void Pop(TKDNPAPX *APAPX);
  TKDNPAPX *Peek() const;
  int Count() const { return static_cast<int>(FItems.size()); }

 private:
  std::vector<std::unique_ptr<TKDNPAPX>> FItems;
};

// ---------------------------------------------------------------------------------------------
// Table properties
// ---------------------------------------------------------------------------------------------

enum TKDNTAPWidthType : uint8_t { atwtNone, atwtAuto, atwtPercent, atwtPoints };

enum TKDNTapId : uint8_t {
  kdtiAlignment,
  kdtiWidthType,
  kdtiIndent,
  kdtiWidth,
  kdtiCellMargLeft,
  kdtiCellMargTop,
  kdtiCellMargRight,
  kdtiCellMargBottom,
  kdtiStyle,
  kdtiBorderLeft,
  kdtiBorderTop,
  kdtiBorderRight,
  kdtiBorderBottom,
  kdtiBorderInsideVert,
  kdtiBorderInsideHoriz
};

class TKDNTAP {
 public:
  TKDNTableStyle *FStyle = nullptr;
  double FCellMargLeft = 5.6;
  double FCellMargTop = 0.0;
  double FCellMargRight = 5.6;
  double FCellMargBottom = 0.0;
  TKDNPapTextAlign FAlignment = kdptaLeft;
  double FIndent = 0.0;
  double FWidth = 0.0;
  TKDNTAPWidthType FWidthType = atwtNone;
  String FCaption;

  TKDNTAP();
  void Clear();
  void Assign(const TKDNTAP *ATAP, TKDNStyles *AStyles);
};

// "Not set" of the 16-bit positioning enumerations, widened without sign.
constexpr int32_t KDN_TBLP_NOT_SET = 65535;
// No table look given.
constexpr int32_t KDN_TBLLOOK_NOT_SET = -1;

// The position of a floating table, as the file gives it.
class TTAPXFloating {
 public:
  int32_t FLeftFromText = 0;
  int32_t FRightFromText = 0;
  int32_t FTopFromText = 0;
  int32_t FBottomFromText = 0;
  int32_t FVertAnchor = KDN_TBLP_NOT_SET;
  int32_t FHorzAnchor = KDN_TBLP_NOT_SET;
  int32_t FTblpXSpec = KDN_TBLP_NOT_SET;
  int32_t FTblpX = 0;
  int32_t FTblpYSpec = KDN_TBLP_NOT_SET;
  int32_t FTblpY = 0;
};

class TKDNTableCellProps;

class TKDNTAPX : public TKDNPropList {
 public:
  TKDNTAP *FTAP;
  std::unique_ptr<TTAPXFloating> FFloating;
  String FCaption;
  // Which of the table style's conditional formats the table shows (first row, banding...), as
  // the bits of the file's look value; KDN_TBLLOOK_NOT_SET when the file gives none.
  int32_t FLook = KDN_TBLLOOK_NOT_SET;
  // The widths of the table's grid columns as the file gave them, in points; saving writes them
  // back while the cells still fit them.
  std::vector<double> FGrid;
  // Table property elements a package gave that the model does not hold (fixed layout, a floating
  // table's position, right-to-left columns ...), as read (UTF-8, under the prefix w), for a save
  // to give back.
  std::string FKeptXml;

  explicit TKDNTAPX(TKDNTAP *ATAP);
  ~TKDNTAPX() override;

  void Clear() override;
  bool IsBoolean(int) const override { return false; }
  bool IsString(int) const override { return false; }
  bool IsInteger(int AId) const override;
  bool IsFloat(int AId) const override;
  bool IsStyle(int AId) const override;
  bool IsOwnedObject(int AId) const override;
  void GetDebugList(TStringList &, const String &) const override {}
  void Assign(const TKDNPropList *AList, TKDNStyles *AStyles) override;
  void Assign(const TKDNPropList *AList, TKDNStyles *AStyles, TKDNStyles *ASrcStyles) override;
  void Assign(const TKDNDocPropBorders *ABorders);

  TKDNPapTextAlign GetAlignment() const;
  TKDNTAPWidthType GetWidthType() const;
  double GetIndent() const;
  double GetWidth() const;
  double GetCellMargLeft() const;
  double GetCellMargTop() const;
  double GetCellMargRight() const;
  double GetCellMargBottom() const;
  TKDNTableStyle *GetStyle() const;
  TKDNDocPropBorder *GetBorderLeft() const;
  TKDNDocPropBorder *GetBorderTop() const;
  TKDNDocPropBorder *GetBorderRight() const;
  TKDNDocPropBorder *GetBorderBottom() const;
  TKDNDocPropBorder *GetBorderInsideVert() const;
  TKDNDocPropBorder *GetBorderInsideHoriz() const;

  void SetAlignment(TKDNPapTextAlign AValue);
  void SetWidthType(TKDNTAPWidthType AValue);
  void SetIndent(double AValue);
  void SetWidth(double AValue);
  void SetCellMargLeft(double AValue);
  void SetCellMargTop(double AValue);
  void SetCellMargRight(double AValue);
  void SetCellMargBottom(double AValue);
  void ZeroMargs();
  void SetStyle(TKDNTableStyle *AStyle);

  TKDNDocPropBorder *AddBorderLeft();
  TKDNDocPropBorder *AddBorderTop();
  TKDNDocPropBorder *AddBorderRight();
  TKDNDocPropBorder *AddBorderBottom();
  TKDNDocPropBorder *AddBorderInsideVert();
  TKDNDocPropBorder *AddBorderInsideHoriz();
  void AddBorders();
  void SetDefaultBorders();
  void RemoveBorders(bool ALeft, bool ATop, bool ARight, bool ABottom, bool AInsideH, bool AInsideV);
  bool HasBorders() const;
  void CopyTo(TKDNDocPropBordersView *ABorders) const;
  double CalcCellMargLeft(const TKDNTableCellProps *ACellProps) const;
  double CalcCellMargRight(const TKDNTableCellProps *ACellProps) const;
  TTAPXFloating *CreateFloating();

 private:
  TKDNDocPropBorder *AddBorderSide(TKDNTapId AId);
  TKDNDocPropBorder *BorderSide(TKDNTapId AId) const;
  double CellMarg(TKDNTapId AId, double AMaster) const;
  void CopyExtras(const TKDNPropList *AList);
};

using TKDNBorderSideEvent =
    std::function<void(TKDNDocPropBorder *ABorder, bool ALeft, bool ATop, bool ARight, bool ABottom)>;

class TKDNTableBorderProps {
 public:
  KDN_MODEL_STORED
  std::unique_ptr<TKDNDocPropBorders> FBorders;
  std::unique_ptr<TKDNDocPropBorder> FBorderInsideH;
  std::unique_ptr<TKDNDocPropBorder> FBorderInsideV;
  TKDNBorderSideEvent FBorderChanged;

  TKDNTableBorderProps();
  virtual ~TKDNTableBorderProps();
  TKDNTableBorderProps(const TKDNTableBorderProps &) = delete;
  TKDNTableBorderProps &operator=(const TKDNTableBorderProps &) = delete;

  void Clear();
  TKDNDocPropBorder *AddBorderLeft();
  TKDNDocPropBorder *AddBorderTop();
  TKDNDocPropBorder *AddBorderRight();
  TKDNDocPropBorder *AddBorderBottom();
  TKDNDocPropBorder *AddBorderLeft(double AWidth, uint32_t AColor, TST_Border AStyle, double ASpace);
  TKDNDocPropBorder *AddBorderTop(double AWidth, uint32_t AColor, TST_Border AStyle, double ASpace);
  TKDNDocPropBorder *AddBorderRight(double AWidth, uint32_t AColor, TST_Border AStyle, double ASpace);
  TKDNDocPropBorder *AddBorderBottom(double AWidth, uint32_t AColor, TST_Border AStyle, double ASpace);
  void AddBorders(double AWidth, uint32_t AColor, TST_Border AStyle, double ASpace);
  TKDNDocPropBorder *AddBorderInsideH();
  TKDNDocPropBorder *AddBorderInsideV();
  void Assign(const TKDNTableBorderProps *AProps);
};

class TKDNTableRowProps : public TKDNTableBorderProps {
 public:
  // Grid columns the row leaves empty before its first cell and after its last, and the widths a
  // file stated for them (FWBeforeType atwtNone: none stated): its cells stand under the columns
  // that follow the skipped ones.
  int32_t FGridBefore = 0;
  int32_t FGridAfter = 0;
  double FWBefore = 0.0;
  double FWAfter = 0.0;
  TKDNTAPWidthType FWBeforeType = atwtNone;
  TKDNTAPWidthType FWAfterType = atwtNone;
};

class TKDNTableCellProps : public TKDNTableBorderProps {
 public:
  // The direction of the cell's text: 0 left to right in lines from the top, 1 from the top down in
  // lines from the right, 2 from the bottom up in lines from the left.
  uint8_t FTextDirection = 0;
  std::unique_ptr<TKDNDocPropBorder> FBorderTl2br;
  std::unique_ptr<TKDNDocPropBorder> FBorderTr2bl;
  uint32_t FFillColor = KDN_NO_COLOR;
  double FMargLeft = 0.0;
  double FMargTop = 0.0;
  double FMargRight = 0.0;
  double FMargBottom = 0.0;
  bool FMargLeftSet = false;
  bool FMargTopSet = false;
  bool FMargRightSet = false;
  bool FMargBottomSet = false;
  double FWidth = 100.0;
  TKDNTAPWidthType FWidthType = atwtNone;
  // Cell property elements a package gave that the model does not hold (the text's direction,
  // text fitted, no wrap ...), as read (UTF-8, under the prefix w), for a save to give back.
  std::string FKeptXml;

  ~TKDNTableCellProps() override;
  TKDNDocPropBorder *AddBorderTl2br();
  TKDNDocPropBorder *AddBorderTr2bl();
  void Assign(const TKDNTableCellProps *AProps);
  bool HasBorders() const;
  bool HasMargs() const;
  void SetMargLeft(double AValue);
  void SetMargTop(double AValue);
  void SetMargRight(double AValue);
  void SetMargBottom(double AValue);
  uint32_t GetFillTColor() const;
  void SetFillTColor(uint32_t AColor);
};

enum TKDNTableStylePropsType : uint8_t {
  atsptWholeTable,
  atsptFirstRow,
  atsptLastRow,
  atsptFirstCol,
  atsptLastCol,
  atsptBand1Vert,
  atsptBand2Vert,
  atsptBand1Horz,
  atsptBand2Horz,
  atsptNeCell,
  atsptNwCell,
  atsptSeCell,
  atsptSwCell
};

// One conditional format of a table style.
class TKDNTableStyleProp {
 public:
  TKDNTableStylePropsType FType = atsptWholeTable;
  std::unique_ptr<TKDNPAPX> FPAPX;
  std::unique_ptr<TKDNCHPX> FCHPX;
  std::unique_ptr<TKDNTAPX> FTAPX;
  double FRowHeight = 0.0;
  std::unique_ptr<TKDNTableCellProps> FCellProps;
  // What a package's row properties of the condition hold beyond the height (UTF-8, under the
  // prefix w), for a save to give back.
  std::string FKeptRowXml;

  ~TKDNTableStyleProp();
  TKDNPAPX *AddPAPX(TKDNPAP *AMasterPAP);
  TKDNCHPX *AddCHPX(TKDNCHP *AMasterCHP);
  TKDNTAPX *AddTAPX(TKDNTAP *AMasterTAP);
  TKDNTableCellProps *AddCellProps();
};

class TKDNTableStyleProps : public TKDNObjectList<TKDNTableStyleProp> {
 public:
  TKDNTableStyleProp *Add();
  TKDNTableStyleProp *GetItems(int AIndex) const { return Items(AIndex); }
};

// ---------------------------------------------------------------------------------------------
// Section setup and document options
// ---------------------------------------------------------------------------------------------

// A part of the package a document was loaded from that the model does not hold (custom
// properties, custom XML data, the glossary document, the font table ...): kept as it was read so
// that a save carries it through unchanged, with its relationship and content type.
struct TKDNPackagePart {
  // The part whose relationship names it: empty for the package, "*" for the main document.
  String Owner;
  String Id;  // the relationship's id (kept below another carried part)
  String Type;
  String Target;  // as written in the relationship
  bool External = false;
  String Name;  // the part's name in the package, without a leading "/"
  String ContentType;
  std::string Data;
  // The part's data as the package stored them, deflated (empty when stored otherwise), with the
  // CRC-32 and size that package gave: a save finding Data still of that CRC-32 and size writes
  // these bytes again instead of deflating Data anew.
  std::string Packed;
  uint32_t PackedCrc32 = 0;
  uint32_t PackedSize = 0;
};

enum TKDNSEPType : uint8_t { astUndefined, astContinous, astEvenPage, astOddPage, astNextColumn, astNextPage };
// The kinds of a section's header and footer references.
enum TKDNSEPHdrFtrType : uint8_t { ashfDefault, ashfEven, ashfFirst };

class TKDNSEPCol {
 public:
  double FWidth = 0.0;
  double FSpace = 0.0;
  double FXOffs = 0.0;
  bool Equal(const TKDNSEPCol *ACol) const { return FWidth == ACol->FWidth && FSpace == ACol->FSpace; }
};

class TKDNSEPCols : public TKDNObjectList<TKDNSEPCol> {
 public:
  TKDNSEPCol *Add(double AWidth, double ASpace);
  void Assign(const TKDNSEPCols *ACols);
  bool Equal(const TKDNSEPCols *ACols) const;
  TKDNSEPCol *GetItems(int AIndex) const { return Items(AIndex); }
  double AverageColSpace() const;
};

// An unset section value; the master section's value applies.
constexpr double KDN_SEP_UNSET = -1.0;

// Page bounds in points: the largest page side word processors take (22 in), the smallest page
// side (0.1 in), and the room a page keeps for its text when a margin is bounded.
constexpr double KDN_PAGE_SIDE_MAX = 1584.0;
constexpr double KDN_PAGE_SIDE_MIN = 7.2;
constexpr double KDN_PAGE_TEXT_MIN = 1.0;

// A value brought within the model's bounds, and whether it had to be changed for that. A setter
// refuses exactly the values a bounding function changes; a reader stores the bounded value and
// warns when Bounded is set.
struct TKDNBoundedValue {
  double Value;
  bool Bounded;
};

// A page width or height: KDN_PAGE_SIDE_MIN .. KDN_PAGE_SIDE_MAX (not a number: the minimum).
TKDNBoundedValue KDNBoundPageSide(double AValue);
// A page margin: not negative, and with the opposite margin (AOpposite; a negative one counts as
// 0) less than the page side APageSide; else bounded to leave KDN_PAGE_TEXT_MIN of room (0 when
// the opposite margin leaves none). Not a number gives 0. APageSide 0 or below is not known: only
// the sign is bounded.
TKDNBoundedValue KDNBoundPageMargin(double AValue, double AOpposite, double APageSide);
// A header or footer distance from the page edge: not negative and less than the page height
// APageSide (bounded to KDN_PAGE_TEXT_MIN less). Not a number gives 0.
TKDNBoundedValue KDNBoundHdrFtrDistance(double AValue, double APageSide);

// A header or footer reference of a section read from a package.
struct TKDNSEPHdrFtr {
  bool Header = true;
  TKDNSEPHdrFtrType Type = ashfDefault;
  // Without a Story: the document's own header (footer) of kind SetType is what the section names
  // (a save names the part it writes for that one).
  TKDNSEPHdrFtrType SetType = ashfDefault;
  // The section's own story, where a reader made one that the document's own headers and footers
  // do not hold (an editor of the layout): what the section's pages show. The references of the
  // sections that show one story share it.
  std::shared_ptr<TKDNLogParaIterator> Story;
  // An even-page one a file named although its settings show none (a save names it again without
  // turning even pages' own on).
  bool Unused = false;
};

class TKDNSEP {
 public:
  TKDNSEP *FMasterSEP;
  TKDNDOP *FDOP;
  TKDNSEPType FType = astUndefined;
  int32_t FPageCode = 0;
  double FPageWidth = KDN_SEP_UNSET;
  double FPageHeight = KDN_SEP_UNSET;
  std::unique_ptr<TKDNSEPCols> FCols;
  double FMargLeft = KDN_SEP_UNSET;
  double FMargTop = KDN_SEP_UNSET;
  double FMargRight = KDN_SEP_UNSET;
  double FMargBottom = KDN_SEP_UNSET;
  double FMargHeader = 0.0;
  double FMargFooter = 0.0;
  double FMargWeb = 18.0;
  double FGutter = 0.0;
  bool FTitlePg = false;
  bool FBiDi = false;
  // Of a section that a package gave: the header and footer references it names, exactly (none of
  // a kind: it goes on with the previous section's), for a save to give back; without it a save
  // gives the section the document's own headers and footers.
  bool FHdrFtrsRead = false;
  std::vector<TKDNSEPHdrFtr> FHdrFtrs;
  // Elements of the section's properties that the model does not hold (page borders, line
  // numbers, page numbering, vertical alignment, the text grid, columns of their own widths ...),
  // as a package gave them (UTF-8, under the prefix w), for a save to give back.
  std::string FKeptXml;

  TKDNSEP(TKDNSEP *AMasterSEP, TKDNDOP *ADOP);
  ~TKDNSEP();
  TKDNSEP(const TKDNSEP &) = delete;
  TKDNSEP &operator=(const TKDNSEP &) = delete;

  void Clear();
  double GetPageWidth() const;
  double GetPageHeight() const;
  double GetMargLeft() const;
  double GetMargTop() const;
  double GetMargRight() const;
  double GetMargBottom() const;
  double GetMargHeader() const;
  double GetMargFooter() const;
  double GetGutter() const;
  int32_t GetPageCode() const;
  double GetClientWidth() const;
  double GetClientHeight() const;
  double GetHeightHeader() const { return FMargTop - FMargHeader; }
  double GetHeightFooter() const { return FMargBottom - FMargFooter; }
  bool GetLandscape() const { return FPageWidth > FPageHeight; }
  double _GetPageWidth() const { return FPageWidth; }
  double _GetPageHeight() const { return FPageHeight; }
  // The values the bounding functions above leave unchanged are stored; any other raises
  // "Invalid page width" ("Invalid page height", "Invalid page margin", "Invalid header distance",
  // "Invalid footer distance") with the value and its bounds, and the section stays as it was.
  void SetPageWidth(double AValue);
  void SetPageHeight(double AValue);
  void SetMargLeft(double AValue);
  void SetMargTop(double AValue);
  void SetMargRight(double AValue);
  void SetMargBottom(double AValue);
  void SetMargHeader(double AValue);
  void SetMargFooter(double AValue);
  void SetLandscape(bool AValue);
  void ZeroMargs();
  void AddCols(int ACount, double ASpace);
  void ClearCols();
  void Assign(const TKDNSEP *ASEP);
  std::unique_ptr<TKDNSEP> Clone() const;
  bool Equal(const TKDNSEP *ASEP) const;
  void CheckValues();

 private:
  bool Web() const;
  double Own(double AValue, double TKDNSEP::*AField) const;
};

enum TKDNDopHLinkSelMode : uint8_t { adhsmCtrl, adhsmAlways };
enum TKDNDOPProtectionEditing : uint8_t { adpeNone, adpeReadOnly, adpeComments, adpeForms, adpeTrackChanges };

class TKDNDOPProtection {
 public:
  TKDNDOPProtectionEditing FEditing = adpeNone;
  bool FEnforcement = false;
  String FCryptProviderType;
  String FCryptAlgorithmClass;
  String FCryptAlgorithmType;
  String FCryptAlgorithmSid;
  int32_t FCryptSpinCount = 0;
  String FHash;
  String FSalt;
  // Formatting is restricted to the styles allowed (a package's w:formatting), whatever the kind of
  // editing allowed.
  bool FFormatting = false;

  void Clear();
  void Protect(TKDNDOPProtectionEditing AEditing);
  bool GetFormEnabled() const { return FEditing == adpeForms && FEnforcement; }
  void SetFormEnabled(bool AValue);
  void PreparePassword();
};

class TKDNDOP {
 public:
  bool FIsPrinting = false;
  uint32_t FColor = 0xFFFFFF;
  double FTabWidth = 65.2;
  std::unique_ptr<TKDNTabStop> FDefTab;
  std::unique_ptr<TKDNDOPProtection> FProtection;
  // Settings a package gave that the model does not hold (mirror margins, the gutter at the top,
  // fonts embedded ...), one a line: the element's name, a tab and its attributes as read (UTF-8),
  // for a save to give back.
  std::string FKeptSettings;
  // What the top element of each WordprocessingML part a package gave declared (UTF-8 names and
  // values: namespace declarations, the prefixes it made ignorable), by the part's kind ("document",
  // "header", "footnotes" ...): a save's part declares them again, so that what it gives back as
  // read stays ignorable where the file said so.
  std::unordered_map<std::string, std::vector<std::pair<std::string, std::string>>> FKeptRoots;
  // The separator and continuation notes of a package's footnotes [0] and endnotes [1] part as read
  // (UTF-8 XML of the whole notes, one after another): the notes' own, which a save gives back.
  std::string FKeptNoteSeparators[2];
  TKDNDopHLinkSelMode FHyperlinkMode = adhsmCtrl;
  bool FShowTableOutline = false;
  double FInterpageSpace = 20.0;
  bool FWebLayout = false;
  double FScreenWidth = 0.0;
  double FWebHeight = 0.0;
  bool FDefaultHdrsFtrs = false;
  // The room between two paragraphs whose space after and before are both automatic (web-page
  // spacing) is the larger of the two, not their sum; spacing set in points adds up, unless
  // FCollapseAllParaSpacing.
  bool FCollapseParaSpacing = false;
  // The room between any two paragraphs is the larger of the first's space after and the second's
  // space before (how DOCX packages with settings and Word 97-2003 files are spaced unless their
  // options ask for the sum).
  bool FCollapseAllParaSpacing = false;
  // Left and right margins are inside and outside ones, mirrored on facing pages.
  bool FMirrorMargins = false;
  // The document is hyphenated automatically (a setting the layout does not apply; saves keep it).
  bool FAutoHyphenation = false;
  // Where the numbers of footnotes [0] and endnotes [1] start again: at no point, at each section,
  // on each page (footnotes only).
  enum TNoteRestart : uint8_t { anrContinuous, anrEachSection, anrEachPage };
  TNoteRestart FNoteRestart[2] = {anrContinuous, anrContinuous};
  // The page colour (FColor) was given by the document rather than left white.
  bool FPageColor = false;
  // A package's page colour element as read (UTF-8), for what it holds beside the colour.
  std::string FKeptBackground;
  // The file read held macros (a macro-enabled package's project), which the model does not keep:
  // a save says they are not written.
  bool FMacrosNotKept = false;

  TKDNDOP();
  ~TKDNDOP();
  void Clear();
  double GetInterpageSpace() const { return FWebLayout ? 0.0 : FInterpageSpace; }
  void SetTabWidth(double AValue);
};

// ---------------------------------------------------------------------------------------------
// Styles
// ---------------------------------------------------------------------------------------------

enum TKDNStyleType : uint8_t { astPara, astCharRun, astTable, astNumbering };

class TKDNStyle : public TObject {
 public:
  TKDNStyles *FStyles;
  String FId;
  String FName;
  TKDNStyle *FBasedOn = nullptr;
  bool FDefault = false;
  int32_t FPriority = 0;
  bool FHidden = false;
  // The style is the document's own, not one of the built-in ones.
  bool FCustom = false;
  // Elements of the style a package gave that the model does not hold (its locks, quick-style
  // mark, aliases ...), as read (UTF-8, under the prefix w), for a save to give back.
  std::string FKeptXml;

  explicit TKDNStyle(TKDNStyles *AStyles) : FStyles(AStyles) {}
  ~TKDNStyle() override = default;
  TKDNStyle(const TKDNStyle &) = delete;
  TKDNStyle &operator=(const TKDNStyle &) = delete;

  virtual TKDNStyleType Type_() const = 0;
  void Assign(const TKDNStyle *AStyle, TKDNStyles *AStyles);
  void Use() { FHidden = false; }

 protected:
  friend class TKDNStyles;
  virtual void DoAssign(const TKDNStyle *AStyle, TKDNStyles *AStyles) = 0;
  // Back to a freshly made style, so that a sheet can refill a style that lists refer to.
  virtual void Reset();
};

class TKDNParaStyle : public TKDNStyle {
 public:
  TKDNStyle *FNext = nullptr;
  TKDNStyle *FLink = nullptr;
  std::unique_ptr<TKDNPAPX> FPAPX;
  std::unique_ptr<TKDNCHPX> FCHPX;

  explicit TKDNParaStyle(TKDNStyles *AStyles);
  ~TKDNParaStyle() override;
  TKDNStyleType Type_() const override { return astPara; }
  // The list level the style's paragraphs show: its own (also an own "no list"), else the first
  // along BasedOn; none where the style holds no paragraph list. Resolved once and kept while no
  // paragraph list and no link or list of the chain walked changes.
  TKDNNumbering *StyledNumbering() const;

 protected:
  void DoAssign(const TKDNStyle *AStyle, TKDNStyles *AStyles) override;
  void Reset() override;

 private:
  // A style walked for StyledNumbering and the paragraph list it had (Slot: where a style of its
  // kind holds one, none for other kinds).
  struct TNumberingLink {
    const TKDNStyle *Style;
    const std::unique_ptr<TKDNPAPX> *Slot;
    const TKDNPAPX *PAPX;
  };
  bool NumberingKept() const;
  mutable std::vector<TNumberingLink> FNumberingChain;
  // Where the last style walked led (nothing, a style walked before, or past the depth walked),
  // unless the level was found in it.
  mutable const TKDNStyle *FNumberingTail = nullptr;
  mutable bool FNumberingFound = false;
  mutable uint64_t FNumberingAt = 0;
  mutable TKDNNumbering *FNumbering = nullptr;
};

class TKDNCharStyle : public TKDNStyle {
 public:
  std::unique_ptr<TKDNCHPX> FCHPX;

  explicit TKDNCharStyle(TKDNStyles *AStyles);
  ~TKDNCharStyle() override;
  TKDNStyleType Type_() const override { return astCharRun; }

 protected:
  void DoAssign(const TKDNStyle *AStyle, TKDNStyles *AStyles) override;
  void Reset() override;
};

class TKDNTableStyle : public TKDNStyle {
 public:
  std::unique_ptr<TKDNCHPX> FCHPX;
  std::unique_ptr<TKDNPAPX> FPAPX;
  std::unique_ptr<TKDNTAPX> FTAPX;
  std::unique_ptr<TKDNTableStyleProps> FProps;
  std::unique_ptr<TKDNTableCellProps> FCellProps;
  // What a package's row properties of the style hold (UTF-8, under the prefix w), which the model
  // does not, for a save to give back.
  std::string FKeptRowXml;

  explicit TKDNTableStyle(TKDNStyles *AStyles);
  ~TKDNTableStyle() override;
  TKDNStyleType Type_() const override { return astTable; }
  TKDNTableStyleProps *AddProps();
  TKDNTableCellProps *AddCellProps();

 protected:
  void DoAssign(const TKDNStyle *AStyle, TKDNStyles *AStyles) override;
  void Reset() override;
};

class TKDNNumberingStyle : public TKDNStyle {
 public:
  // The paragraph properties a package gave the style: the list it stands for.
  std::unique_ptr<TKDNPAPX> FPAPX;

  explicit TKDNNumberingStyle(TKDNStyles *AStyles);
  ~TKDNNumberingStyle() override;
  TKDNStyleType Type_() const override { return astNumbering; }

 protected:
  void DoAssign(const TKDNStyle *AStyle, TKDNStyles *AStyles) override;
  void Reset() override;
};

class TKDNStyles {
 public:
  std::unique_ptr<TKDNTAP> FMasterTAP;
  std::unique_ptr<TKDNPAP> FMasterPAP;
  std::unique_ptr<TKDNCHP> FMasterCHP;
  String FMajorFont;
  String FMinorFont;
  // The theme part a package gave (UTF-8 XML), for a save to give back in place of its default
  // one; empty when there was none (or one relating other parts).
  std::string FKeptTheme;
  // Set when the package the sheet was read from had no theme part: its theme references name no
  // faces, and a save gives it none either.
  bool FThemeAbsent = false;
  // The latent style definitions of the DOCX styles part the sheet was read from, which the model
  // does not use: kept as their bytes (UTF-8), the element's attributes and its content, for a save.
  std::string FLatentStylesAttributes;
  std::string FLatentStyles;
  // Styles of a DOCX styles part that repeat the kind and id of one before them (the first is the
  // one that counts): each kept whole as read (UTF-8, under the prefix w), for a save to give back.
  std::string FKeptDuplicateStyles;
  // Set by the reader of a package whose document defaults name no font, neither by name nor by
  // theme: a save names none either, so that readers give the text the font they gave the file's.
  bool FDefaultFontUnnamed = false;
  // The document defaults (run and paragraph) as the package the sheet was read from gave them,
  // each nil where it gave none. The masters hold these and the default paragraph style's on top,
  // so a save writes these, not the masters: what a style resting on no other shows stays as it was.
  std::unique_ptr<TKDNCHPX> FDefaultsCHPX;
  std::unique_ptr<TKDNPAPX> FDefaultsPAPX;
  // Set when the sheet was read from a package's styles part (with or without defaults).
  bool FDefaultsRead = false;
  // Whether the defaults the package gave held a paragraph (run) properties element, empty or not.
  bool FDefaultsPPrGiven = false;
  bool FDefaultsRPrGiven = false;

  TKDNStyles();
  ~TKDNStyles();
  TKDNStyles(const TKDNStyles &) = delete;
  TKDNStyles &operator=(const TKDNStyles &) = delete;

  // The class of the new style is given by its kind.
  TKDNStyle *Add(const String &AName, TKDNStyleType AClass);
  TKDNStyle *Add(const String &AId, const String &AName, TKDNStyleType AClass);
  TKDNParaStyle *AddPara(const String &AName);
  TKDNParaStyle *AddPara(const String &AId, const String &AName);
  TKDNCharStyle *AddChar(const String &AName);
  TKDNCharStyle *AddChar(const String &AId, const String &AName);
  TKDNTableStyle *AddTable(const String &AName);
  TKDNTableStyle *AddTable(const String &AId, const String &AName);
  TKDNNumberingStyle *AddNumbering(const String &AName);
  TKDNNumberingStyle *AddNumbering(const String &AId, const String &AName);
  TKDNStyle *AddIfNotHas(const TKDNStyle *AStyle, TKDNStyles *AStyles);
  void Append(TKDNStyles *AStyles);
  void Assign(const TKDNStyles *AStyles);
  void Clear();

  int Count() const { return static_cast<int>(FItems.size()); }
  TKDNStyle *GetStyle(int AIndex) const;
  void GetAllStyles(TStringList &AList) const;
  TKDNStyle *Find(const String &AId) const;
  // The first style of the kind whose name matches, ignoring case; found through an index, so a
  // name given to a style after it was added goes through Rename.
  TKDNStyle *FindByName(const String &AName, TKDNStyleType AType) const;
  void Rename(TKDNStyle *AStyle, const String &AName);
  TKDNParaStyle *GetParas(const String &AId) const;
  TKDNCharStyle *GetCharRuns(const String &AId) const;
  TKDNTableStyle *GetTables(const String &AId) const;
  TKDNNumberingStyle *GetNumbering(const String &AId) const;
  TKDNStyle *FindDefault(TKDNStyleType AType) const;
  TKDNParaStyle *DefaultPara() const;
  TKDNCharStyle *DefaultChar() const;
  TKDNTableStyle *DefaultTable() const;
  void SetDefault(TKDNStyle *AStyle);

 private:
  TKDNStyle *Insert(std::unique_ptr<TKDNStyle> AStyle);
  void Reindex();
  void RetireAll();
  std::vector<std::unique_ptr<TKDNStyle>> FItems;
  std::unordered_map<String, TKDNStyle *> FIndex;  // folded id -> first style with it
  // Folded name -> the styles with it, in sheet order.
  std::unordered_map<String, std::vector<TKDNStyle *>> FNameIndex;
  // Styles dropped from the sheet while property lists may still refer to them; they stay
  // readable until the sheet is freed.
  std::vector<std::unique_ptr<TKDNStyle>> FRetired;
};

// ---------------------------------------------------------------------------------------------
// Numbering
// ---------------------------------------------------------------------------------------------

enum TKDNNumberingStyleType : uint8_t {
  anstNone,
  anstBullet,
  anstDecimal,
  anstDecimalParen,
  anstLowerRoman,
  anstUpperRoman,
  anstLowerLetter,
  anstLowerLetterParen,
  anstUpperLetter
};
extern const char16_t *const KDNNumberingStyleTypeName[9];
// The kind a number format code of Word's lists (nfc: 1 upper roman, 2 lower roman, 3 upper
// letter, 4 lower letter, 23 bullet, 255 none) is counted in; ordinals, words and the numbers of
// other scripts count in decimals.
TKDNNumberingStyleType KDNNumberingStyleOfNfc(int32_t ANfc);

enum TKDNNumberingStyleExType : uint8_t {
  anstxDecimal,
  anstxUpperRoman,
  anstxLowerRoman,
  anstxUpperLetter,
  anstxLowerLetter,
  anstxOrdinal,
  anstxCardinalText,
  anstxOrdinalText,
  anstxHex,
  anstxChicago,
  anstxIdeographDigital,
  anstxJapaneseCounting,
  anstxAiueo,
  anstxIroha,
  anstxDecimalFullWidth,
  anstxDecimalHalfWidth,
  anstxJapaneseLegal,
  anstxJapaneseDigitalTenThousand,
  anstxDecimalEnclosedCircle,
  anstxDecimalFullWidth2,
  anstxAiueoFullWidth,
  anstxIrohaFullWidth,
  anstxDecimalZero,
  anstxBullet,
  anstxGanada,
  anstxChosung,
  anstxDecimalEnclosedFullstop,
  anstxDecimalEnclosedParen,
  anstxDecimalEnclosedCircleChinese,
  anstxIdeographEnclosedCircle,
  anstxIdeographTraditional,
  anstxIdeographZodiac,
  anstxIdeographZodiacTraditional,
  anstxTaiwaneseCounting,
  anstxIdeographLegalTraditional,
  anstxTaiwaneseCountingThousand,
  anstxTaiwaneseDigital,
  anstxChineseCounting,
  anstxChineseLegalSimplified,
  anstxChineseCountingThousand,
  anstxKoreanDigital,
  anstxKoreanCounting,
  anstxKoreanLegal,
  anstxKoreanDigital2,
  anstxVietnameseCounting,
  anstxRussianLower,
  anstxRussianUpper,
  anstxNone,
  anstxNumberInDash,
  anstxHebrew1,
  anstxHebrew2,
  anstxArabicAlpha,
  anstxArabicAbjad,
  anstxHindiVowels,
  anstxHindiConsonants,
  anstxHindiNumbers,
  anstxHindiCounting,
  anstxThaiLetters,
  anstxThaiNumbers,
  anstxThaiCounting
};

enum TKDNMultilevelListStyle : uint8_t { amls_1_a_i, amls_1_1_1 };
extern const char16_t *const KDNMultilevelListStyleName[2];
extern const TKDNNumberingStyleType KDNNumLevelStyleOrder_1_a_i[3];

enum TKDNBulletListStyle : uint8_t { ablsDefault, ablsDisc, ablsCircle, ablsSquare, ablsCheck, ablsRight, ablsNone };
extern const char16_t *const KDNBulletListStyleName[7];

// The bullet character of the ready-made lists (a symbol-font code point) and its font.
constexpr Char KDN_BULLET_CHAR = u'\uF06C';
extern const char16_t *const KDN_BULLET_FONT;

class TKDNNumberingsList;

// One level of a list.
class TKDNNumbering : public TObject {
 public:
  TKDNNumberings *FOwner;
  TKDNNumberingsList *FNumList;
  int32_t FLevel = 0;
  TKDNNumberingStyleType FStyle = anstBullet;
  TKDNNumberingStyleExType FStyleEx = anstxDecimal;
  int32_t FSuffix = 0;  // ordinal of TST_LevelSuffix
  String FText;
  TKDNPapTextAlign FAlign = kdptaLeft;
  int32_t FStartVal = 0;
  std::unique_ptr<TKDNCHPX> FCHPX;
  std::unique_ptr<TKDNPAPX> FPAPX;
  // Elements of the level a package gave that the model does not hold (legal numbering, the level
  // it restarts after, its linked style ...), as read (UTF-8, under the prefix w), for a save to
  // give back.
  std::string FKeptXml;
  // The level's template code and its tentative mark (a level defined before any paragraph used
  // it), as a package gave them; none when it gave none.
  std::optional<uint32_t> FTemplateCode;
  std::optional<bool> FTentative;
  // The picture bullet, over a picture of the owner's bullet store.
  std::unique_ptr<TKDNGraphicPicture> FPicture;

  TKDNNumbering(TKDNNumberings *AOwner, TKDNNumberingsList *ANumList);
  ~TKDNNumbering() override;
  TKDNNumbering(const TKDNNumbering &) = delete;
  TKDNNumbering &operator=(const TKDNNumbering &) = delete;

  int32_t GetId() const;
  void InitBullet(int ALevel, const String &ABulletText);
  void InitNumbering(int ALevel, TKDNNumberingStyleType AStyle);
  void InitMultilevel(TKDNMultilevelListStyle AStyle, int ALevel);
  // Replaces the picture bullet by a new picture object over APicture, crop cleared.
  TKDNGraphicPicture *AddPicture(TKDNPicture *APicture);
  void Assign(const TKDNNumbering *ANumbering);
  void GetDebugList(TStringList &AList, const String &AIndent) const;
};

class TKDNNumberingsList : public TKDNObjectList<TKDNNumbering> {
 public:
  TKDNNumberings *FOwner;
  int32_t FId = 0;
  // A list that only restyles or restarts levels of another list (by its id; -1: none) counts on
  // with that list's items.
  int32_t FCountsWithId = -1;
  // The levels (one bit each) whose count starts again at this list's first item on them.
  uint16_t FRestartLevels = 0;
  // The levels (one bit each) that are those of the list it counts with as they stand: a save
  // names that list's levels for them rather than levels of its own.
  uint16_t FSharedLevels = 0;
  // Elements of the list a package gave that the model does not hold (its id, kind, template,
  // linked style ...), as read (UTF-8, under the prefix w), for a save to give back.
  std::string FKeptXml;
  // The same of the instance the list was read from (its durable id ...): one instance only.
  std::string FKeptNumXml;

  explicit TKDNNumberingsList(TKDNNumberings *AOwner) : FOwner(AOwner) {}
  TKDNNumbering *Add();
  TKDNNumbering *Add(int ALevel);
  TKDNNumbering *GetItems(int AIndex) const;
  int Index() const;
  TKDNNumbering *MakeBullet(const String &ABulletText);
  TKDNNumbering *MakeNumbering(TKDNNumberingStyleType AStyle);
  TKDNNumbering *MakeMultilevel(TKDNMultilevelListStyle AStyle);
};

class TKDNNumberings : public TKDNObjectList<TKDNNumberingsList> {
 public:
  std::unique_ptr<TKDNCHP> FCHP;
  std::unique_ptr<TKDNPAP> FPAP;
  double FIndent = 18.0;
  // The pictures of picture bullets.
  std::unique_ptr<TKDNPictures> FPictBullets;
  // Elements of the numbering a package gave beyond its lists (the id of its last clean-up ...),
  // as read (UTF-8, under the prefix w), for a save to give back.
  std::string FKeptXml;
  // Lists and instances a package gave under an id given before them (nothing names them): each
  // one's id (of an instance: the id of the list whose instance it repeats) and what it holds, as
  // read, for a save to give back after the others.
  std::vector<std::pair<int32_t, std::string>> FKeptAgainLists, FKeptAgainInstances;

  TKDNNumberings();
  ~TKDNNumberings() override;
  // Empties the store, with what a package gave beside its lists: a document read next into it
  // does not write the last one's.
  void Clear();

  TKDNNumbering *Add(int AId, int ALevel);
  TKDNNumbering *Add(int ALevel);
  TKDNNumbering *AddOrGet(int ALevel);
  TKDNNumbering *AddNewBullet(const String &ABulletText);
  TKDNNumbering *AddNewNumbering(TKDNNumberingStyleType AStyle);
  TKDNNumbering *AddNewMultilevel(TKDNMultilevelListStyle AStyle);
  TKDNNumbering *Find(int ALevel) const;
  TKDNNumbering *Find(int AId, int ALevel) const;
  TKDNNumberingsList *FindList(int AId) const;
  // A new list of id AId, without levels, at the end; the caller knows no list has that id.
  TKDNNumberingsList *AddList(int AId);
  TKDNNumberingsList *GetItems(int AIndex) const { return Items(AIndex); }
  void Assign(const TKDNNumberings *ANumberings);

 private:
  TKDNNumberingsList *AddNewList();
};

// ---------------------------------------------------------------------------------------------
// Document properties and revision data
// ---------------------------------------------------------------------------------------------

// A drawing the model does not hold (a chart, a diagram, ink, an embedded object), kept as the
// package had it, so that a save writes it again where it stood with the parts it relates to. The
// graphic object that carries it shows the picture the file kept of it, or leaves its space blank.
struct TKDNKeptDrawing {
  std::string Xml;         // the element's content as read (UTF-8)
  std::string Namespaces;  // declarations of the prefixes it uses that its part declared above it
  // Xml is a whole element (alternate content, an embedded object) written in the drawing's place;
  // the model draws what it holds of it (the fallback picture, the object's picture). A whole
  // element the model draws as several objects is kept by the first; the others keep a whole
  // with no Xml and are written with it.
  bool Whole = false;
  // The parts it relates to: first those its own relationships name (Owner empty, Id the id that
  // Xml names), then the parts those relate to (Owner the name of the part that relates to them).
  std::vector<TKDNPackagePart> Parts;
  // Of a drawing the model draws as an object of its own (the object's FKeptRead): the model's
  // values as read (a save gives the drawing back while they still are), and the ids that named
  // what the model holds of it (its picture, its link), which the save gives the model's own.
  std::string Stamp;
  std::string PictureId;
  std::string LinkId;
  // A drawing read as the choice of alternate content: the start tags of that content and of the
  // choice (declaring the prefixes they name), for a save to write it as a choice again.
  std::string Choice;
  // Of a drawing kept whole as read (a VML picture, alternate content, a group): the ids that named
  // pictures the model holds, each with the object whose picture it is (0 the one keeping Xml, n
  // its n-th member), which the save gives the model's own ids.
  std::vector<std::pair<std::string, int>> Pictures;
  // Of a drawing the model draws as several objects (a group's members, a group's room in the
  // line): a key they share, not 0. The first keeps Xml and how many others (Members) were made of
  // it; the others keep no Xml and are written with it, while all of them are as read.
  uint64_t Group = 0;
  int Members = 0;
  // The properties of the run that held a drawing the model places beside its paragraph (and so
  // holds no run of), as read: written on the run a save writes the drawing in.
  std::string RunProps;
};

class TKDNDocumentProperties {
 public:
  String FTitle;
  String FAuthor;
  String FLastModifiedBy;
  String FRevision;
  TDateTime FLastPrinted = 0.0;
  TDateTime FCreated = 0.0;
  TDateTime FLastModified = 0.0;
  String FTemplate;
  String FCompany;
  String FManager;
  String FComment;
  String FTags;
  String FSubject;
  String FCategories;
  String FStatus;
  String FHyperlinkBase;
  String FApplication;
  String FAppVersion;
  String FFilename;
  // Parents before the parts they relate to.
  std::vector<TKDNPackagePart> FPackageParts;
  std::function<void(TKDNDocumentProperties *ASender)> FRevAddEvent;
  std::function<void(TKDNDocumentProperties *ASender)> FRevDelEvent;

  void Clear();
};

enum TKDNRevisionType : uint8_t {
  artUnknown,
  artInsert,
  artDelete,
  artMoveFrom,
  artMoveTo,
  artFormatCHPX,
  artFormatPAPX
};
extern const char16_t *const KDNRevisionTypeName[7];
extern const uint32_t KDNRevisionAuthorColor[13];

enum TKDNCharRunBreakType : uint8_t {
  acrbtLineBreak,
  acrbtPageBreak,
  acrbtColumn,
  acrbMarker,
  acrbtSeparator,
  acrbtContinuationSeparator
};
extern const char16_t *const KDNCharRunBreakTypeName[6];

// The id of a change made in the editor (not read from a file).
constexpr int32_t KDN_REVISION_SESSION_ID = -1;

class TKDNRevisionData : public TKDNDocPropOwnedObj {
 public:
  int32_t FId = 0;
  String FName;
  TDateTime FDate = 0.0;
  String FAuthor;
  TKDNRevisionType FRevType = artUnknown;
  TObject *FObject = nullptr;
  uint32_t FColor = 0;
  bool FEnabled = true;
  std::function<void(TKDNRevisionData *ARevision)> FDelEvent;

  TKDNRevisionData() = default;
  ~TKDNRevisionData() override;
  TKDNRevisionData(const TKDNRevisionData &) = delete;
  TKDNRevisionData &operator=(const TKDNRevisionData &) = delete;

  std::unique_ptr<TKDNDocPropOwnedObj> CreateObj() const override;
  void Assign(const TKDNDocPropOwnedObj *AOwnedObj) override;
  bool Equal(const TKDNDocPropOwnedObj *AOwnedObj) const override;
  // A copy of the same class, saved properties included.
  std::unique_ptr<TKDNRevisionData> Clone() const;
  bool SameSession(const TKDNRevisionData *ARevision) const;
  bool CanCombine(const TKDNRevisionData *ARevision) const;

 protected:
  bool BaseEqual(const TKDNRevisionData *AOther) const;
};

// A formatting change of characters, with the properties as they were before it.
class TKDNRevisionDataCHPX : public TKDNRevisionData {
 public:
  std::unique_ptr<TKDNCHPX> FCHPX;
  std::unique_ptr<TKDNCHPX> FTempCHPX;

  ~TKDNRevisionDataCHPX() override;
  TKDNCHPX *AddCHPX(TKDNCHP *AMasterCHP);
  std::unique_ptr<TKDNDocPropOwnedObj> CreateObj() const override;
  void Assign(const TKDNDocPropOwnedObj *AOwnedObj) override;
  bool Equal(const TKDNDocPropOwnedObj *AOwnedObj) const override;
};

// A formatting change of a paragraph, with the properties as they were before it.
class TKDNRevisionDataPAPX : public TKDNRevisionData {
 public:
  std::unique_ptr<TKDNPAPX> FPAPX;
  std::unique_ptr<TKDNPAPX> FTempPAPX;

  ~TKDNRevisionDataPAPX() override;
  TKDNPAPX *AddPAPX(TKDNPAP *AMasterPAP);
  std::unique_ptr<TKDNDocPropOwnedObj> CreateObj() const override;
  void Assign(const TKDNDocPropOwnedObj *AOwnedObj) override;
  bool Equal(const TKDNDocPropOwnedObj *AOwnedObj) const override;
};

// Unit routines on single records.
void CopyDocPropPapx(const TKDNPropItem *ASrc, TKDNPropItem *ADst);
bool CmpDocPropChpx(const TKDNPropItem *A, const TKDNPropItem *B);

}  // namespace kdn
