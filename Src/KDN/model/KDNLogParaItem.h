#pragma once
// The two abstract bases of the paragraph tree: an item of a paragraph list (a paragraph or a
// table) and the container a paragraph navigates through (the document or a table cell). Kept in
// a header of their own so that paragraphs, paragraph lists, tables and positions can be declared
// in separate headers without including each other.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/KDNUtils.h"
#include "model/KDNModelStore.h"
#include "rtl/Types.h"

namespace kdn {

class TKDNLogPara;
class TKDNLogParas;
class TKDNTable;
class TKDNTableRow;
class TKDNTableCell;
class TKDNLogPos;
class TKDNCHPX;
class TKDNPAPX;
class TKDNGrTextBox;
struct TKDNKeptDrawing;

enum TKDNLogParaType : uint8_t { alptPara, alptTable };

// A content control that a package wrapped paragraphs and tables in: its properties (alias, tag,
// kind ...) as the package gave them (UTF-8, the w:sdtPr element under the prefix w), for a save to
// wrap the same items again. The items of one control share it.
struct TKDNContentControl {
  std::string Props;
};

// An item of a paragraph list. FIndex (from the base) is its 0-based place in the list.
class TKDNLogParaItem : public TKDNIndexObject {
 public:
  KDN_MODEL_STORED
  TKDNLogParaItem() = default;
  ~TKDNLogParaItem() override = default;

  TKDNLogParas *Paras() const { return FParas; }
  void SetParas(TKDNLogParas *AParas) { FParas = AParas; }

  virtual String GetPlainText() = 0;
  virtual String GetFileText() = 0;
  virtual TKDNLogParaType Type_() const = 0;
  virtual TKDNLogParaItem *Clone(TKDNLogParas *AParas) = 0;
  virtual TKDNLogParaItem *Clone(TKDNLogParas *AParas, TKDNLogPos *APos1, TKDNLogPos *APos2) = 0;
  virtual void ClearRows() = 0;
  virtual void FormatAll(TKDNCHPX *ACHPX) = 0;
  virtual void FormatRange(TKDNCHPX *ACHPX, Integer AFirst, Integer ALast) = 0;
  virtual void FormatAllUncond(TKDNCHPX *ACHPX) = 0;
  virtual Integer EndOfParaPos() = 0;
  virtual void CombineCharRuns() = 0;
  virtual double PixHeight() = 0;
  virtual double PixWidth() = 0;

  // The root data's scratch records: properties importers set for the text they add next.
  TKDNCHPX *GetTempCHPX() const;
  TKDNPAPX *GetTempPAPX() const;

  // The content control the item stands in, or nil; a whole copy of the item stands in it too.
  std::shared_ptr<const TKDNContentControl> FContentControl;
  // Blocks a package gave right after this item that the model does not hold (a chunk of another
  // format imported there), each as read with the parts it relates to, for a DOCX save to write
  // after the item again.
  std::vector<std::shared_ptr<const TKDNKeptDrawing>> FKeptAfter;

 protected:
  TKDNLogParas *FParas = nullptr;  // the owning list; not owned
};

// The container that answers navigation for its paragraphs: the document or a table cell.
class TKDNLogParaIterator : public TKDNIndexObject {
 public:
  TKDNLogParaIterator() = default;
  ~TKDNLogParaIterator() override = default;

  virtual TKDNTableCell *GetTableCell() { return nullptr; }
  virtual void DoAddTextBox(TKDNLogPara *APara, TKDNGrTextBox *ATextBox, TKDNGrTextBox *ASourceTextBox) = 0;
  virtual TKDNLogPara *FirstPara() = 0;
  virtual TKDNLogPara *LastPara() = 0;
  virtual TKDNLogPara *NextPara(TKDNLogParaItem *AItem) = 0;
  virtual TKDNLogPara *PrevPara(TKDNLogParaItem *AItem) = 0;
  virtual TKDNLogPara *NextRow(TKDNLogParaItem *AItem) = 0;
  virtual TKDNLogPara *PrevRow(TKDNLogParaItem *AItem) = 0;
  virtual TKDNTableCell *NextCell() = 0;
  virtual TKDNTableCell *PrevCell() = 0;
  virtual TKDNTableCell *NextCellDown() = 0;
  virtual TKDNTableCell *NextCellUp() = 0;
  virtual TKDNTableCell *NextCellLeft() = 0;
  virtual TKDNTableCell *NextCellRight() = 0;

  TKDNTableCell *Cell() { return GetTableCell(); }
};

}  // namespace kdn
