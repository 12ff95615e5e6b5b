#pragma once
// Typed value lists of the schema classes: list-valued attributes (blank-separated values) and
// repeated simple elements. Text is UTF-8.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/Types.h"

namespace kdn {

class TXsbWriteXML;
class TXsbEnumRegistry;
class TBaseXsbList;

using TErrorNotifyEvent = std::function<void(TBaseXsbList *Sender)>;

class TBaseXsbList {
 public:
  TBaseXsbList() = default;
  TBaseXsbList(const TBaseXsbList &) = delete;
  TBaseXsbList &operator=(const TBaseXsbList &) = delete;
  virtual ~TBaseXsbList() = default;

  virtual std::string GetAsString(int Index) const = 0;
  virtual void SetAsString(int Index, std::string_view Value) = 0;
  virtual void SetDelimiter(char AValue) { FDelimiter = AValue; }
  // The items' texts with one blank between them.
  virtual std::string GetDelimitedText() const;
  // Clears, then adds every piece between delimiters that converts; OnError for each other.
  virtual void SetDelimitedText(std::string_view Value) = 0;
  virtual int Count() const = 0;
  virtual void Clear() = 0;

  char Delimiter() const { return FDelimiter; }
  std::string DelimitedText() const { return GetDelimitedText(); }
  const TErrorNotifyEvent &OnError() const { return FErrorEvent; }
  void SetOnError(TErrorNotifyEvent AEvent) { FErrorEvent = std::move(AEvent); }

  // Nothing when the delimited text is empty, else one element AName holding it.
  void Write(TXsbWriteXML *AWriter, std::string_view AName) const;
  // One element AName per item.
  void WriteElements(TXsbWriteXML *AWriter, std::string_view AName) const;

 protected:
  void Error() {
    if (FErrorEvent) FErrorEvent(this);
  }
  // Calls AAdd with every non-empty piece of AValue between delimiters.
  template <typename F>
  void ForEachPiece(std::string_view AValue, F AAdd) const {
    size_t p = 0;
    while (p <= AValue.size()) {
      size_t e = AValue.find(FDelimiter, p);
      if (e == std::string_view::npos) e = AValue.size();
      if (e > p) AAdd(AValue.substr(p, e - p));
      p = e + 1;
    }
  }

  char FDelimiter = ' ';
  TErrorNotifyEvent FErrorEvent;
};

// A list of values of one type; Conv gives the text forms.
template <typename T, typename Conv>
class TItemXsbList : public TBaseXsbList {
 public:
  int Add(T AValue) {
    FItems.push_back(AValue);
    return Count() - 1;
  }
  // Converts as the type's strict conversion does (integers and booleans raise for bad text).
  int AddText(std::string_view AText) { return Add(Conv::FromText(AText)); }
  T Items(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
  T operator[](int Index) const { return Items(Index); }
  void SetItems(int Index, T AValue) { FItems.at(static_cast<size_t>(Index)) = AValue; }

  std::string GetAsString(int Index) const override { return Conv::ToText(Items(Index)); }
  void SetAsString(int Index, std::string_view Value) override { SetItems(Index, Conv::FromText(Value)); }
  void SetDelimitedText(std::string_view Value) override {
    Clear();
    ForEachPiece(Value, [this](std::string_view piece) {
      T v;
      if (Conv::TryFromText(piece, v))
        FItems.push_back(v);
      else
        Error();
    });
  }
  int Count() const override { return static_cast<int>(FItems.size()); }
  void Clear() override { FItems.clear(); }

 private:
  std::vector<T> FItems;
};

struct TXsbIntegerConv {
  static int32_t FromText(std::string_view S);
  static bool TryFromText(std::string_view S, int32_t &V);
  static std::string ToText(int32_t V);
};
struct TXsbLongwordConv {
  static uint32_t FromText(std::string_view S);
  static bool TryFromText(std::string_view S, uint32_t &V);
  static std::string ToText(uint32_t V);
};
struct TXsbFloatConv {
  static double FromText(std::string_view S);  // 0 for bad text
  static bool TryFromText(std::string_view S, double &V);
  static std::string ToText(double V);
};
struct TXsbBooleanConv {
  static bool FromText(std::string_view S);              // raises for bad text
  static bool TryFromText(std::string_view S, bool &V);  // "true" and "false" only
  static std::string ToText(bool V);
};
struct TXsbDateTimeConv {
  static TDateTime FromText(std::string_view S);  // the locale's conversion, 0 for bad text
  static bool TryFromText(std::string_view S, TDateTime &V);
  static std::string ToText(TDateTime V);
};

using TIntegerXsbList = TItemXsbList<int32_t, TXsbIntegerConv>;
using TLongwordXsbList = TItemXsbList<uint32_t, TXsbLongwordConv>;
using TFloatXsbList = TItemXsbList<double, TXsbFloatConv>;
using TExtendedXsbList = TItemXsbList<double, TXsbFloatConv>;
using TBooleanXsbList = TItemXsbList<bool, TXsbBooleanConv>;
using TTDateTimeXsbList = TItemXsbList<TDateTime, TXsbDateTimeConv>;

// An item of an enumeration list: the ordinal and the line of its key in the registry.
struct TXsbEnumData {
  int32_t Enum;
  int32_t Index;
};

// Values of an enumeration, looked up in a registry under a prefix.
class TEnumXsbList : public TBaseXsbList {
 public:
  TEnumXsbList(const TXsbEnumRegistry *AEnums, std::string_view APrefix) : FEnums(AEnums), FPrefix(APrefix) {}

  // A complete key (with prefix); OnError when it is not registered.
  void AddText(std::string_view AKey);
  // Ordinals alone carry no key: raises "Not implemented".
  [[noreturn]] void Add(int32_t AOrdinal);
  TXsbEnumData Items(int Index) const { return FItems.at(static_cast<size_t>(Index)); }

  // The item's key with its prefix.
  std::string GetAsString(int Index) const override;
  void SetAsString(int Index, std::string_view Value) override;
  // The keys without the prefix, in their registered spelling, one blank between them.
  std::string GetDelimitedText() const override;
  void SetDelimitedText(std::string_view Value) override;
  int Count() const override { return static_cast<int>(FItems.size()); }
  void Clear() override { FItems.clear(); }

 private:
  bool Lookup(std::string_view AKey, TXsbEnumData &AData) const;

  std::vector<TXsbEnumData> FItems;
  const TXsbEnumRegistry *FEnums;  // not owned
  std::string FPrefix;
};

class TStringXsbList : public TBaseXsbList {
 public:
  int Add(std::string_view AValue) {
    FItems.emplace_back(AValue);
    return Count() - 1;
  }
  // name="value" followed by a blank.
  int AddNameValue(std::string_view AName, std::string_view AValue);
  int IndexOf(std::string_view AValue) const;
  const std::string &Items(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
  void SetItems(int Index, std::string_view AValue) { FItems.at(static_cast<size_t>(Index)).assign(AValue); }
  // Every item followed by a carriage return and a line feed.
  std::string Text() const;

  std::string GetAsString(int Index) const override { return Items(Index); }
  void SetAsString(int Index, std::string_view Value) override { SetItems(Index, Value); }
  // Items joined by the delimiter; an item holding the delimiter or a double quote is quoted.
  std::string GetDelimitedText() const override;
  void SetDelimitedText(std::string_view Value) override;
  int Count() const override { return static_cast<int>(FItems.size()); }
  void Clear() override { FItems.clear(); }

 private:
  std::vector<std::string> FItems;
};

}  // namespace kdn
