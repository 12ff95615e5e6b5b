#pragma once
// Text marks: character ranges, each inside one paragraph (paragraph number and logical character
// positions), kept in ascending order, with a search for every mark lying within a range.
#include <memory>
#include <vector>

#include "rtl/Types.h"

namespace kdn {

struct TKDNTextMarkPos {
  Integer Para = 0;
  Integer LogPos = 0;
};

class TKDNTextMark : public TObject {
 public:
  TKDNTextMark() = default;
  TKDNTextMark(Integer APara, Integer AStartLogPos, Integer AEndLogPos);

  Integer GetPara() const { return FStart.Para; }
  // Both ends always lie in the same paragraph.
  void SetPara(const Integer Value);
  Integer GetStartLogPos() const { return FStart.LogPos; }
  void SetStartLogPos(const Integer Value) { FStart.LogPos = Value; }
  Integer GetEndLogPos() const { return FEnd.LogPos; }
  void SetEndLogPos(const Integer Value) { FEnd.LogPos = Value; }
  Integer Para() const { return GetPara(); }
  Integer StartLogPos() const { return GetStartLogPos(); }
  Integer EndLogPos() const { return GetEndLogPos(); }

  // The list's order: by paragraph, then by end position.
  bool Greater(const TKDNTextMark *AMark) const;
  // Same paragraph and AMark ends at or after this mark.
  bool GreaterEqual(const TKDNTextMark *AMark) const;
  // Same paragraph and AMark starts before this mark.
  bool Lesser(const TKDNTextMark *AMark) const;
  // AMark lies inside this mark.
  bool Hit(const TKDNTextMark *AMark) const;

  TKDNTextMarkPos FStart;
  TKDNTextMarkPos FEnd;
};

class TKDNTextMarks : public TObject {
 public:
  // An owning collection frees its marks with itself.
  explicit TKDNTextMarks(bool AOwnsObject);
  ~TKDNTextMarks() override;
  TKDNTextMarks(const TKDNTextMarks &) = delete;
  TKDNTextMarks &operator=(const TKDNTextMarks &) = delete;

  // A new mark with the three values, not put into the list; the caller owns it.
  std::unique_ptr<TKDNTextMark> Add(Integer APara, Integer AStartLogPos, Integer AEndLogPos);
  // Appends the mark; an owning collection takes it over.
  void Add(TKDNTextMark *AMark);
  void Add(std::unique_ptr<TKDNTextMark> AMark) { Add(AMark.release()); }
  int Count() const { return static_cast<int>(FItems.size()); }
  TKDNTextMark *GetItems(int Index) const;
  TKDNTextMark *Items(int Index) const { return GetItems(Index); }
  TKDNTextMark *operator[](int Index) const { return GetItems(Index); }
  bool OwnsObjects() const { return FOwnsObjects; }
  void Clear();

  // Every mark lying within the range, into the result list: the first found, then its hits
  // downwards, then upwards. False (and an empty result) when none lies there.
  bool Find(Integer APara, Integer AStartLogPos, Integer AEndLogPos);
  // The marks of the last Find; nil for a result list itself.
  TKDNTextMarks *Result() const { return FResult.get(); }

 private:
  struct TResultTag {};
  // A result list: owns nothing and has no result list of its own.
  explicit TKDNTextMarks(TResultTag);

  bool FOwnsObjects = false;
  std::vector<TKDNTextMark *> FItems;
  std::vector<std::unique_ptr<TKDNTextMark>> FOwned;
  std::unique_ptr<TKDNTextMarks> FResult;
};

}  // namespace kdn
