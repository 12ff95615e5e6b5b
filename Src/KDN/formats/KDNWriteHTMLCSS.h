#pragma once
// The HTML writer's own small CSS model: selectors holding typed declarations that compare and
// print themselves. The writer gives every distinct format a class in it and prints it into the
// page's style element. Names of properties and keywords are those of the CSS vocabulary.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "rtl/ObjectList.h"
#include "rtl/Types.h"

namespace kdn {

class TStream;

// The CSS vocabulary's property, keyword and unit ids, declared only: the writer names properties
// and keywords by their CSS names (KDNCSSProp, KDNCSSValue).
enum TKdCSSProp : uint8_t;
enum TKdCSSValue : uint8_t;
namespace css {
enum TKdCSSUnit : uint8_t;
}  // namespace css
using css::TKdCSSUnit;

// The property (keyword) of a CSS name such as "margin-left" ("line-through"); raises for a name
// the vocabulary does not hold, which is a fault of the caller.
TKdCSSProp KDNCSSProp(std::string_view AName);
TKdCSSValue KDNCSSValue(std::string_view AName);

enum TKDNCSSPropType : uint8_t { acptString, acptInteger, acptFloat, acptHex, acptSize, acptValue };

// One declaration.
class TKDNCSSProp : public TObject {
 public:
  explicit TKDNCSSProp(TKdCSSProp AProp) : FProp(AProp) {}
  virtual TKDNCSSPropType Type_() const = 0;
  // The same property; the subclasses add the same kind and the same value.
  virtual bool Equal(const TKDNCSSProp *AProp) const { return AProp && AProp->FProp == FProp; }
  // The value as printed after "name: ".
  virtual std::string AsString() const = 0;

  TKdCSSProp FProp;
};

class TKDNCSSPropStr : public TKDNCSSProp {
 public:
  TKDNCSSPropStr(TKdCSSProp AProp, std::string AValue) : TKDNCSSProp(AProp), FValue(std::move(AValue)) {}
  TKDNCSSPropType Type_() const override { return acptString; }
  bool Equal(const TKDNCSSProp *AProp) const override;
  std::string AsString() const override { return FValue; }

  std::string FValue;
};

class TKDNCSSPropInt : public TKDNCSSProp {
 public:
  TKDNCSSPropInt(TKdCSSProp AProp, Integer AValue) : TKDNCSSProp(AProp), FValue(AValue) {}
  TKDNCSSPropType Type_() const override { return acptInteger; }
  bool Equal(const TKDNCSSProp *AProp) const override;
  std::string AsString() const override;

  Integer FValue;
};

class TKDNCSSPropFloat : public TKDNCSSProp {
 public:
  TKDNCSSPropFloat(TKdCSSProp AProp, double AValue) : TKDNCSSProp(AProp), FValue(AValue) {}
  TKDNCSSPropType Type_() const override { return acptFloat; }
  bool Equal(const TKDNCSSProp *AProp) const override;
  std::string AsString() const override;

  double FValue;
};

class TKDNCSSPropHex : public TKDNCSSProp {
 public:
  TKDNCSSPropHex(TKdCSSProp AProp, Cardinal AValue) : TKDNCSSProp(AProp), FValue(AValue) {}
  TKDNCSSPropType Type_() const override { return acptHex; }
  bool Equal(const TKDNCSSProp *AProp) const override;
  std::string AsString() const override;

  Cardinal FValue;
};

class TKDNCSSPropSize : public TKDNCSSPropFloat {
 public:
  TKDNCSSPropSize(TKdCSSProp AProp, double AValue, TKdCSSUnit AUnit) : TKDNCSSPropFloat(AProp, AValue), FUnit(AUnit) {}
  TKDNCSSPropType Type_() const override { return acptSize; }
  bool Equal(const TKDNCSSProp *AProp) const override;
  std::string AsString() const override;

  TKdCSSUnit FUnit;
};

class TKDNCSSPropValue : public TKDNCSSProp {
 public:
  TKDNCSSPropValue(TKdCSSProp AProp, TKdCSSValue AValue) : TKDNCSSProp(AProp), FValue(AValue) {}
  TKDNCSSPropType Type_() const override { return acptValue; }
  bool Equal(const TKDNCSSProp *AProp) const override;
  std::string AsString() const override;

  TKdCSSValue FValue;
};

// A selector and its declarations in the order added.
class TKDNCSSSelector : public TKDNObjectList<TKDNCSSProp> {
 public:
  explicit TKDNCSSSelector(std::string AName = {}) : FName(std::move(AName)) {}

  void AddString(TKdCSSProp AProp, const std::string &AValue);
  void AddInteger(TKdCSSProp AProp, Integer AValue);
  void AddFloat(TKdCSSProp AProp, double AValue);
  void AddHex(TKdCSSProp AProp, Cardinal AValue);
  void AddSizePt(TKdCSSProp AProp, double AValue);
  void AddSizeEm(TKdCSSProp AProp, double AValue);
  // AValue is a fraction: 0.33 prints "33%".
  void AddSizePercent(TKdCSSProp AProp, double AValue);
  void AddValue(TKdCSSProp AProp, TKdCSSValue AValue);
  // "border": "1.0pt solid #RRGGBB".
  void AddBorder(double AWidth, TKdCSSValue AStyle, Cardinal AColor);
  // "padding": top, right, bottom, left.
  void AddPadding(double ALeft, double ATop, double ARight, double ABottom);

  // "font-size: 12.0pt;color: #000000;" - nothing between the declarations.
  std::string AsStringProps() const;
  // The name, " {", the declarations, "}".
  std::string AsString() const;
  // The same declarations in the same order; names are not compared.
  bool Equal(const TKDNCSSSelector *ASelector) const;
  TKDNCSSProp *Find(TKdCSSProp AProp) const;
  // The name after its first "." ("span.cx3" gives "cx3"), the whole name without one.
  std::string NameNoTag() const;
  const std::string &Name() const { return FName; }
  void SetName(const std::string &AName) { FName = AName; }

  std::string FName;
};

class TKDNCSSSelectors : public TKDNObjectList<TKDNCSSSelector> {
 public:
  // The first selector with equal declarations, nullptr when none.
  TKDNCSSSelector *Find(const TKDNCSSSelector *ASelector) const;
  // Each selector's text followed by CR LF.
  void SaveToStream(TStream *AStream) const;
  std::string AsText() const;
};

class TKDNCSS : public TObject {
 public:
  TKDNCSS() : FSelectors(std::make_unique<TKDNCSSSelectors>()) {}
  void SaveToStream(TStream *AStream) const { FSelectors->SaveToStream(AStream); }
  TKDNCSSSelectors *Selectors() const { return FSelectors.get(); }

  std::unique_ptr<TKDNCSSSelectors> FSelectors;
};

// A font family name as CSS text that survives any output code page: every character but ASCII
// letters, digits, blanks, "-" and "_" (and a digit that starts a word) as a CSS escape.
std::string KDNCSSEscapeName(const String &AName);

}  // namespace kdn
