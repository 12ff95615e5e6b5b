#pragma once
// The laid-out rows (lines) of a paragraph, as line breaking leaves them. A row copies no text: it
// points at the first and last run it covers and the offsets inside them. Geometry is in device
// pixels of the device the document was paginated for, kept in single precision because layout
// rounds and compares in single precision throughout.
#include <cstdint>
#include <memory>
#include <vector>

#include "model/KDNModelStore.h"
#include "rtl/ObjectList.h"
#include "rtl/Sets.h"
#include "rtl/Types.h"

namespace kdn {

class TKDNCharRun;
class TKDNParaData;

// aprfBesideNext: the next row stands on the same line, right of this one (text on both sides of
// an object).
enum TKDNPhyRowFlag : uint8_t { aprfDirty, aprfFirst, aprfLast, aprfPageBreak, aprfHasFootnote, aprfBesideNext };
using TKDNPhyRowFlags = TSet<TKDNPhyRowFlag, 8>;

class TKDNPhyRow : public TObject {
 public:
  // Flags [aprfDirty], column -1, everything else zero.
  TKDNPhyRow() = default;
  ~TKDNPhyRow() override = default;

  // Copies the row's content and measures; its place on the page, justification and paragraph stay.
  void Assign(const TKDNPhyRow *ARow);
  // True unless both the first and the last run are set.
  bool Empty() const { return FCR1 == nullptr || FCR2 == nullptr; }
  // The row lies in one run.
  bool SameCR() const { return FCR1 == FCR2; }
  // Paragraph position (1-based) of the first character.
  Integer FirstPos() const;
  // Paragraph position just after the last character; 0 without a last run.
  Integer LastPos() const;
  // Number of characters of the row.
  Integer Len() const;
  // The row's characters as the runs report them.
  String PlainText() const;
  // Extra pixels per space for full justification against AWidth: the row's spaces, trailing ones
  // aside, share what the row falls short of AWidth. Which rows are justified is the line
  // breaker's choice (not a paragraph's last row, nor one ended by a line break).
  void CollectBreakChars(float AWidth);
  // The same for ASpaces spaces that are shown (hidden text among the runs has none that count).
  void CollectBreakChars(float AWidth, Integer ASpaces);

  float Width() const { return FWidth; }
  void SetWidth(float AValue) { FWidth = AValue; }
  float PagWidth() const { return FPagWidth; }
  void SetPagWidth(float AValue) { FPagWidth = AValue; }
  float XOffset() const { return FXOffset; }
  void SetXOffset(float AValue) { FXOffset = AValue; }
  Integer Col() const { return FCol; }
  void SetCol(Integer AValue) { FCol = AValue; }
  float ColX() const { return FColX; }
  void SetColX(float AValue) { FColX = AValue; }
  float Y() const { return FY; }
  void SetY(float AValue) { FY = AValue; }
  float Ascent() const { return FAscent; }
  void SetAscent(float AValue) { FAscent = AValue; }
  float Descent() const { return FDescent; }
  void SetDescent(float AValue) { FDescent = AValue; }
  float LineHeight() const { return FLineHeight; }
  void SetLineHeight(float AValue) { FLineHeight = AValue; }
  TKDNCharRun *CR1() const { return FCR1; }
  void SetCR1(TKDNCharRun *AValue) { FCR1 = AValue; }
  TKDNCharRun *CR2() const { return FCR2; }
  void SetCR2(TKDNCharRun *AValue) { FCR2 = AValue; }
  Integer CRPos1() const { return FCRPos1; }
  void SetCRPos1(Integer AValue) { FCRPos1 = AValue; }
  Integer CRPos2() const { return FCRPos2; }
  void SetCRPos2(Integer AValue) { FCRPos2 = AValue; }
  Integer LogPos1() const { return FLogPos1; }
  void SetLogPos1(Integer AValue) { FLogPos1 = AValue; }
  TKDNPhyRowFlags Flags() const { return FFlags; }
  void SetFlags(TKDNPhyRowFlags AValue) { FFlags = AValue; }
  TObject *Para() const { return FPara; }
  void SetPara(TObject *AValue) { FPara = AValue; }

  float Height() const { return FAscent + FDescent; }
  float X() const { return FColX + FXOffset; }
  // Top of the row.
  float Y1() const { return FY - FAscent; }
  // One below the bottom of the row.
  float Y2() const { return FY + FDescent + 1; }
  float BreakCharExtra() const { return FBreakCharExtra; }
  bool IsFirst() const { return FFlags.Contains(aprfFirst); }
  bool IsPageBreak() const { return FFlags.Contains(aprfPageBreak); }
  void SetIsPageBreak(bool AValue);

  float FWidth = 0;     // content width, trailing spaces excluded unless kept
  float FPagWidth = 0;  // width the row was broken against
  float FXOffset = 0;   // start relative to the column's left edge
  Integer FCol = -1;    // column on the page
  float FColX = 0;      // the column's left edge on the page
  float FY = 0;         // baseline on the page
  float FAscent = 0;    // above the baseline, line spacing included
  float FDescent = 0;
  float FLineHeight = 0;
  TKDNCharRun *FCR1 = nullptr;  // run of the first character
  TKDNCharRun *FCR2 = nullptr;  // run of the last character
  Integer FCRPos1 = 0;          // 1-based offset of the first character in FCR1
  Integer FCRPos2 = 0;          // 1-based offset of the last character in FCR2
  Integer FLogPos1 = 0;         // paragraph position where the row starts
  TKDNPhyRowFlags FFlags{aprfDirty};
  float FBreakCharExtra = 0;  // extra pixels per space of a justified row
  TObject *FPara = nullptr;   // the paragraph the row belongs to
};

// The rows of one paragraph (owned) and the paragraph's resolved layout values.
class TKDNPhyRows : public TKDNObjectList<TKDNPhyRow> {
 public:
  KDN_MODEL_STORED
  TKDNPhyRows();
  ~TKDNPhyRows() override;

  // Frees the rows and resets the measures; the list stays usable.
  void Clear();
  using TKDNObjectList<TKDNPhyRow>::Add;
  // A new row, appended.
  TKDNPhyRow *Add();
  TKDNPhyRow *GetItems(int Index) const { return Items(Index); }
  // Puts ARow at Index and frees the row that was there.
  void Replace(int Index, std::unique_ptr<TKDNPhyRow> ARow);
  // Top of the first row; 0 without rows.
  float GetY1() const;
  float Y1() const { return GetY1(); }
  void OffsetRows(float ADelta);
  // ColX := 0 for every row from AStartRow on.
  void ClearColX(int AStartRow);
  void SetFirstLast();
  void ClearFirstLast();
  // Width := the larger of Width and the last row's width.
  void UpdateArea();
  // Index of the row holding paragraph position Pos (the position after the paragraph's end
  // belongs to the last row); -1 when none.
  int FindRow(Integer Pos) const;
  // The row under a point; -1 without a hit, and then ABest/ABestH tell the nearest row probed.
  int Find(double AX, double AY, double &ABestH, int &ABest) const;
  int Find(int AFirst, int ALast, double AX, double AY, double &ABestH, int &ABest) const;

  double Width() const { return FWidth; }
  double Height() const { return FHeight; }
  void SetHeight(double AValue) { FHeight = AValue; }
  TKDNParaData *ParaData() const { return FParaData.get(); }

  double FWidth = 0;   // widest row
  double FHeight = 0;  // height of the paragraph's rows
  std::unique_ptr<TKDNParaData> FParaData;
};

// Rows of several paragraphs in order (the rows of one page); does not own them.
class TKDNPhyRowsList : public TObject {
 public:
  TKDNPhyRowsList() = default;
  ~TKDNPhyRowsList() override = default;

  void Add(TKDNPhyRow *ARow) { FItems.push_back(ARow); }
  // Appends every row of a paragraph in order.
  void Add(const TKDNPhyRows *ARows);
  void Clear() { FItems.clear(); }
  int Count() const { return static_cast<int>(FItems.size()); }
  TKDNPhyRow *GetItems(int Index) const;
  TKDNPhyRow *Items(int Index) const { return GetItems(Index); }
  TKDNPhyRow *operator[](int Index) const { return GetItems(Index); }
  // The index of the row whose band holds AY; a point between rows picks a neighbour.
  int Find(double AY) const { return Find(0, Count() - 1, AY); }
  int Find(int AFirst, int ALast, double AY) const;
  double Height() const;

  std::vector<TKDNPhyRow *> FItems;
};

}  // namespace kdn
