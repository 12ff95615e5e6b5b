#pragma once
// CSS text into objects: a style sheet (TKdCSS) is a store of selectors keyed by their rightmost
// simple selector; each selector carries its ancestor steps, an optional pseudo-class and the
// value records of its declarations. The parser is lenient: it never raises, it skips what it
// cannot use and notes an error.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/KDNCSSTypes.h"
#include "foundation/KDNHTMLNames.h"
#include "rtl/ObjectList.h"
#include "rtl/Types.h"

namespace kdn {

class TStream;
class TStringList;

enum TKdCSSPseudoType : uint8_t {
  acptNone,
  acptActive,
  acptChecked,
  acptDisabled,
  acptEmpty,
  acptEnabled,
  acptFirstChild,
  acptFirstOfType,
  acptFocus,
  acptHover,
  acptInRange,
  acptInvalid,
  acptLang,
  acptLastChild,
  acptLastOfType,
  acptLink,
  acptNthChild,
  acptNthLastChild,
  acptNthLastOfType,
  acptNthOfType,
  acptOnlyOfType,
  acptOnlyChild,
  acptOptional,
  acptOutOfRange,
  acptReadOnly,
  acptRequired,
  acptRoot,
  acptTarget,
  acptValid,
  acptVisited,
  acptFirstLetter,
  acptFirstLine,
  acptBefore,
  acptAfter
};
constexpr int KdCSSPseudoTypeCount = 34;
extern const StringView KdCSSPseudoTypeNames[KdCSSPseudoTypeCount];

enum TKdCSSValType : uint8_t { acvtInteger, acvtFloat, acvtBoolean, acvtString, acvtStrings };
// The character written between a step and the step nearer the subject: blank, '>', '+', '~'.
enum TKdCSSCombinatorType : uint8_t { acctDescendant, acctChild, acctAdjSibling, acctSibling };
enum TKdCSSSelectorType : uint8_t { acstElement, acstId, acstClass, acstElementClass, acstElementId };

// One value of a declaration. ValType says which of the value members holds it.
struct TKdCSSPropValue {
  TKdCSSProp MultiId = kdcpNONE;  // the shorthand the value came from, kdcpNONE when given directly
  TKdCSSProp PropId = kdcpUNDEFINED;
  TKdCSSValType ValType = acvtInteger;
  TKdCSSValue ValUnit = kdcvDEFAULTVAL;  // the keyword, or the class of the value
  TKdCSSUnit SubUnit = css::kdcuNone;    // the unit of a kdcvLENGTH value
  int32_t ValInt = 0;
  double ValFloat = 0;
  bool ValBool = false;
  String ValStr;
};
using PKdCSSPropValue = TKdCSSPropValue *;
using TKdCSSPropValueArray = std::vector<TKdCSSPropValue>;
using PKdCSSPropValueArray = TKdCSSPropValueArray *;

struct TKdCSSPropSize {
  TKdCSSUnit Unit_ = css::kdcuNone;
  double Value = 0;
};
using PKdCSSPropSize = TKdCSSPropSize *;

// The value records of one declaration block, in the order they were added.
class TKdCSSProperties : public TKDNObjectList<TKdCSSPropValue> {
 public:
  void AddInteger(TKdCSSProp AMultiId, TKdCSSProp AId, int32_t AValue, TKdCSSValue AValUnit);
  void AddColor(TKdCSSProp AMultiId, TKdCSSProp AId, int32_t AValue);
  void AddFloat(TKdCSSProp AMultiId, TKdCSSProp AId, double AValue, TKdCSSValue AValUnit, TKdCSSUnit ASubUnit);
  void AddBoolean(TKdCSSProp AMultiId, TKdCSSProp AId, bool AValue, TKdCSSValue AValUnit);
  void AddString(TKdCSSProp AMultiId, TKdCSSProp AId, StringView AValue);
  void AddStrings(TKdCSSProp AMultiId, TKdCSSProp AId, StringView AValue);

  // The first record of the property, nullptr when none.
  PKdCSSPropValue Find(TKdCSSProp AId) const;
  PKdCSSPropValue GetItems(int AIndex) const { return Items(AIndex); }
  // The keyword or class of the first record, kdcvNONE when absent.
  TKdCSSValue GetValue(TKdCSSProp AId) const;
  // Height, width and the four margins only; a zero size without unit otherwise and when absent.
  TKdCSSPropSize GetSize(TKdCSSProp AId) const;
  TKdCSSPropSize GetHeight() const { return GetSize(kdcpHEIGHT); }
  TKdCSSPropSize GetWidth() const { return GetSize(kdcpWIDTH); }
  TKdCSSPropSize GetMarginTop() const { return GetSize(kdcpMARGIN_TOP); }
  TKdCSSPropSize GetMarginLeft() const { return GetSize(kdcpMARGIN_LEFT); }
  TKdCSSPropSize GetMarginBottom() const { return GetSize(kdcpMARGIN_BOTTOM); }
  TKdCSSPropSize GetMarginRight() const { return GetSize(kdcpMARGIN_RIGHT); }
  TKdCSSValue GetPosition() const { return GetValue(kdcpPOSITION); }
  TKdCSSValue GetVTextAnchor() const { return GetValue(kdcpV_TEXT_ANCHOR); }
  TKdCSSValue GetMsoPositionHorizontal() const { return GetValue(kdcpMSO_POSITION_HORIZONTAL); }
  TKdCSSValue GetMsoPositionHorizontalRelative() const { return GetValue(kdcpMSO_POSITION_HORIZONTAL_RELATIVE); }
  TKdCSSValue GetMsoPositionVertical() const { return GetValue(kdcpMSO_POSITION_VERTICAL); }
  TKdCSSValue GetMsoPositionVerticallRelative() const { return GetValue(kdcpMSO_POSITION_VERTICAL_RELATIVE); }
  TKdCSSValue GetMsoWidthRelative() const { return GetValue(kdcpMSO_WIDTH_RELATIVE); }
  TKdCSSValue GetMsoHeightRelative() const { return GetValue(kdcpMSO_HEIGHT_RELATIVE); }
  TKdCSSValue GetMsoWrapStyle() const { return GetValue(kdcpMSO_WRAP_STYLE); }
  // Whole numbers (halves to even); 0 when absent or not a number.
  int32_t GetZIndex() const;
  double GetMsoRotation() const;
  // The number rounded to an integer, divided by 1000 (500 gives 0.5); 0 when absent.
  double GetMsoLeftPercent() const { return GetPercent(kdcpMSO_LEFT_PERCENT); }
  double GetMsoTopPercent() const { return GetPercent(kdcpMSO_TOP_PERCENT); }
  double GetMsoWidthPercent() const { return GetPercent(kdcpMSO_WIDTH_PERCENT); }
  double GetMsoHeightPercent() const { return GetPercent(kdcpMSO_HEIGHT_PERCENT); }
  // Overwrite the number of the first record of AId, or add one.
  void UpdateFloat(TKdCSSProp AId, double AValue);
  void UpdateInt(TKdCSSProp AId, int32_t AValue);
  void DEBUG_Dump(int &AIndent, TStringList &ALines) const;

 private:
  TKdCSSPropValue &Append(TKdCSSProp AMultiId, TKdCSSProp AId, TKdCSSValType AValType, TKdCSSValue AValUnit,
                          TKdCSSUnit ASubUnit);
  double GetPercent(TKdCSSProp AId) const;
};

// One ancestor step of a selector; FParent is the next step further out.
class TKdCSSCombinator {
 public:
  // '+' adjacent sibling, '>' child, '~' sibling, any other character descendant.
  explicit TKdCSSCombinator(Char ACombChar);
  // Creates the next outer step and returns it.
  TKdCSSCombinator *AddParent(Char ACombChar);
  // The element name of FTag, empty for a number that is no element.
  String GetTagName() const;

  std::unique_ptr<TKdCSSCombinator> FParent;
  TKdCSSCombinatorType FType;
  TKdCSSSelectorType FSelType = acstElement;
  String FName;
  TKDNHTagId FTag = kdtTEXT;
};

class TKdCSSSelector : public TObject {
 public:
  // With its own empty property list.
  explicit TKdCSSSelector(StringView AName);
  // Sharing AProps, which another selector owns.
  TKdCSSSelector(StringView AName, TKdCSSProperties *AProps);
  TKdCSSSelector(const TKdCSSSelector &) = delete;
  TKdCSSSelector &operator=(const TKdCSSSelector &) = delete;
  ~TKdCSSSelector() override;

  // Starts a new ancestor chain (any existing one is freed).
  TKdCSSCombinator *AddCombinator(Char ACombChar);
  // Appends a selector to the end of the chain of selectors with this key; it shares
  // APropsOwner's property list when given, else owns a new one.
  TKdCSSSelector *AddLinked(TKdCSSSelector *APropsOwner);
  // How many consecutive records from AIndex have MultiId APropId and PropId the next entry of AProps.
  int NextPropsAre(TKdCSSProp APropId, int AIndex, std::initializer_list<TKdCSSProp> AProps) const;
  void DEBUG_Dump(int &AIndent, TStringList &ALines) const;

  TKdCSSProperties *FProps;
  bool FOwnsProps;
  TKdCSSPropType FPropType = kdcptUNKNOWN;  // of the last property parsed into it
  String FName;
  int32_t FTag = 0;
  std::unique_ptr<TKdCSSCombinator> FCombinator;  // the nearest ancestor step
  TKdCSSPseudoType FPseudo = acptNone;
  String FArgument;                         // the text in the pseudo-class's parentheses
  std::unique_ptr<TKdCSSSelector> FLinked;  // the next selector with the same key
  TKdCSSSelector *FChainLast = nullptr;     // the chain's first selector: its last one, once linked

 private:
  std::unique_ptr<TKdCSSProperties> FOwnedProps;
};

// The selectors of a style sheet by key (case-sensitive: the parser gives lower-cased keys); owns
// the first selector of each key, which owns the rest of its chain. Look-ups go through a hash
// map; the debug dump lists the keys in the order they were first added.
class TKdCSSSelectors {
 public:
  TKdCSSSelectors();
  ~TKdCSSSelectors();
  TKdCSSSelectors(const TKdCSSSelectors &) = delete;
  TKdCSSSelectors &operator=(const TKdCSSSelectors &) = delete;
  // Appends to the chain of Name when it exists, else enters a new selector under Name unchanged.
  TKdCSSSelector *Add(StringView AName, TKdCSSSelector *APropsOwner);
  // The first selector of the lower-cased name, nullptr when none.
  TKdCSSSelector *GetItems(StringView AName);
  int Count() { return static_cast<int>(FOrder.size()); }
  void DEBUG_Dump(int &AIndent, TStringList &ALines);

 private:
  std::unordered_map<String, std::unique_ptr<TKdCSSSelector>> FByName;
  std::vector<TKdCSSSelector *> FOrder;  // the first selector of each key, as added
};

// A style sheet.
class TKdCSS {
 public:
  TKdCSS();
  ~TKdCSS();
  TKdCSSSelector *GetSelector(StringView AId) const;
  TKdCSSSelector *AddSelector(StringView AName, TKdCSSSelector *APropsOwner);
  TKdCSSSelector *AddElementSelector(StringView AName, TKdCSSSelector *APropsOwner);
  void DEBUG_Dump(int &AIndent, TStringList &ALines) const;

  std::unique_ptr<TKdCSSSelectors> FSelectors;
};

// Selectors that belong to a store; the list does not own them.
class TKdCSSSelectorList {
 public:
  void Add(TKdCSSSelector *ASelector) { FItems.push_back(ASelector); }
  int Count() const { return static_cast<int>(FItems.size()); }
  TKdCSSSelector *Items(int AIndex) const;
  TKdCSSSelector *operator[](int AIndex) const { return Items(AIndex); }
  void Clear() { FItems.clear(); }

 private:
  std::vector<TKdCSSSelector *> FItems;
};

class TKdCSSParser {
 public:
  // ACSS: the store to fill; not owned; may be nullptr for inline parsing.
  explicit TKdCSSParser(TKdCSS *ACSS);
  ~TKdCSSParser();

  // Adds the rules of AText to the store (which is not emptied first).
  void Parse(StringView AText);
  // The bytes from the stream's position to its end, as 8-bit text in the system code page.
  void LoadFromStream(TStream &AStream);
  void LoadFromFile(const String &AFileName);
  // Parses declarations into a new selector named "inline", not entered in any store.
  void ParseInline(StringView AValue);
  // Hands the selector made by ParseInline to the caller.
  std::unique_ptr<TKdCSSSelector> TakeInline();

  TKdCSSPseudoType GetPseudoType(StringView AText, String &AArgument) const;
  void AddError(const String &AMsg);
  void Clear() { FCurrSel = nullptr; }
  void ClearError() { FError = false; }
  bool Error() const { return FError; }
  TKdCSSSelector *CurrSel() const { return FCurrSel; }
  // Messages of the errors go here when set; not owned.
  void SetErrorList(TStringList *AList) { FErrorList = AList; }

 private:
  void DoRule(StringView ARule);
  void DoParams(StringView AParams);
  void DoValues(TKdCSSProp AProp, StringView AValue);

  TKdCSS *FCSS;
  TKdCSSSelector *FCurrSel = nullptr;
  std::unique_ptr<TKdCSSSelector> FInline;
  bool FError = false;
  TStringList *FErrorList = nullptr;
};

// The declarations of a style attribute as a selector named "inline"; the caller owns it.
std::unique_ptr<TKdCSSSelector> KdCSSParseInline(StringView AValue);

// Inches, centimetres, millimetres, ex and picas to points; other units unchanged.
double CSSPropSizeToPt(const TKdCSSPropSize &ASize);
// As CSSPropSizeToPt, with em relative to AFontSize (points) and px at APPI pixels per inch.
double CSSGetPtSizeByUnit(double AValue, TKdCSSUnit AUnit, double AFontSize, int32_t APPI);
// The same length in pixels at APPI.
double CSSGetPixSizeByUnit(double AValue, TKdCSSUnit AUnit, double AFontSize, int32_t APPI);

}  // namespace kdn
