#pragma once
// The page renderer: paints one laid-out page of a document (body, header, footer or notes) at a
// device origin: floating graphics behind and in front of the text, paragraph shading, table cells
// with their fills and borders, anchored graphics, text-box contents (by nested renderers), list
// labels, the rows through the row painter, and the table handles pagination left as hit areas.
#include <memory>
#include <vector>

#include "rtl/Types.h"

namespace kdn {

class TKDNGDI;
class TKDNDOP;
class TKDNSysOptions;
class TKDNLogDocEditor;
class TKDNLogPara;
class TKDNPhyPage;
class TKDNTableCell;
class TKDNTable;
class TKDNTextPrint;
class TKDNGraphicObj;
class TKDNGraphicRotate;
class TKDNGraphicObjs;

class TKDNTextRender : public TObject {
 public:
  TKDNTextRender(TKDNGDI *AGDI, TKDNDOP *ADOP, TKDNSysOptions *ASysOptions);
  ~TKDNTextRender() override;

  // APage of ADoc with its text origin at (APaintX, APaintY1), clipped to the page's rectangle or,
  // when AClipY1 is given and above the page, from AClipY1 down.
  void Render(TKDNLogDocEditor *ADoc, double APaintX, double APaintY1, double APaintY2, TKDNPhyPage *APage,
              double AClipY1 = kNoClipY1);
  static constexpr double kNoClipY1 = 1e300;
  // One cell's fill and borders within the rectangle; public for the painters of split rows.
  void DoCellBorders2(double AX1, double AY1, double AX2, double AY2, TKDNTableCell *ACell);

  // The text of a floating graphic's text box; (AX, AY) is the origin its position is measured from.
  void RenderTextBox(double AX, double AY, TKDNGraphicRotate *Gr);
  // The text of an inline graphic's text box, where the device last drew the graphic.
  void RenderTextBoxInline(TKDNGraphicRotate *AGr);

  TKDNTextPrint *TextPrint() const { return FTextPrint.get(); }

 private:
  void PaintPage();
  // The heading rows of the tables that go on to this page, again atop their part of it.
  void PaintRepeatedHeads();
  // The rows of a table's heading, their cells and text, ADY pixels below where they were laid out.
  void PaintHeadRows(TKDNTable *ATable, Integer ACount, double ADY);
  // The tables of the main body that go on to this page and repeat their heading rows atop it.
  std::vector<TKDNTable *> HeadedTables() const;
  // The room the repeated heading of a table takes atop this page (0 when it has none here).
  double HeadRoomOf(TKDNTable *ATable) const;
  void PaintHitAreas();
  void SetupPAPX(double ATop, double ABottom, TKDNLogPara *APara);
  void PaintParaBorders(TKDNLogPara *APara, double AX1, double AY1, double AX2, double AY2);
  // Every graphic of the list from the page's top left, with its text box.
  void PaintGraphics(TKDNGraphicObjs *AList);
  // The paragraph's own graphics on its first row on this page.
  void PaintParaGraphics(TKDNLogPara *APara, bool AFirstRow, double ATop);
  // A side graphic the file placed in a page margin, where the file puts it on the page.
  void PaintPlacedAsInTheFile(TKDNGraphicObj *AGr);
  // Sets its page place (FCalcPosLeft, FCalcPosTop) by the file's offsets and alignments.
  void PlaceAsInTheFile(TKDNGraphicObj *AGr);
  void RenderBox(TKDNGraphicRotate *AGr, double AX1, double AY1, double AX2, double AY2, double APaintX,
                 double AOffsTop, bool AInline);

  TKDNGDI *FGDI = nullptr;
  TKDNDOP *FDOP = nullptr;
  TKDNSysOptions *FSysOptions = nullptr;
  TKDNLogDocEditor *FDoc = nullptr;
  TKDNPhyPage *FPage = nullptr;
  double FPaintX = 0;
  double FPaintY1 = 0;
  double FPaintY2 = 0;
  double FLastParaY2 = 0;
  // The colour of that shading: a band of another colour starts anew.
  Cardinal FLastParaColor = 0;
  // Bottom of the previous paragraph's side lines when the next one (of the same borders) goes on
  // with them; 0 otherwise.
  double FJoinY2 = 0;
  // Between the page's BeginClip and EndClip.
  bool FClipping = false;
  double FClipY1 = 0;
  std::unique_ptr<TKDNTextPrint> FTextPrint;
};

}  // namespace kdn
