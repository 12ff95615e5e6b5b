#pragma once
// The page renderer: paints one laid-out page of a document (body, header, footer or notes) at a
// device origin: paragraph shading, table cells with their fills and borders, list labels, the
// rows through the row painter, and the table handles pagination left as hit areas.
#include <memory>

#include "rtl/Types.h"

namespace kdn {

class TKDNGDI;
class TKDNDOP;
class TKDNSysOptions;
class TKDNLogDocEditor;
class TKDNLogPara;
class TKDNPhyPage;
class TKDNTableCell;
class TKDNTextPrint;

class TKDNTextRender : public TObject {
 public:
  TKDNTextRender(TKDNGDI *AGDI, TKDNDOP *ADOP, TKDNSysOptions *ASysOptions);
  ~TKDNTextRender() override;

  // APage of ADoc with its text origin at (APaintX, APaintY1).
  void Render(TKDNLogDocEditor *ADoc, double APaintX, double APaintY1, double APaintY2, TKDNPhyPage *APage);
  // One cell's fill and borders within the rectangle; public for the painters of split rows.
  void DoCellBorders2(double AX1, double AY1, double AX2, double AY2, TKDNTableCell *ACell);

  TKDNTextPrint *TextPrint() const { return FTextPrint.get(); }

 private:
  void PaintPage();
  void PaintHitAreas();
  void SetupPAPX(double ATop, double ABottom, TKDNLogPara *APara);
  void PaintParaBorders(TKDNLogPara *APara, double AX1, double AY1, double AX2, double AY2);

  TKDNGDI *FGDI = nullptr;
  TKDNDOP *FDOP = nullptr;
  TKDNSysOptions *FSysOptions = nullptr;
  TKDNLogDocEditor *FDoc = nullptr;
  TKDNPhyPage *FPage = nullptr;
  double FPaintX = 0;
  double FPaintY1 = 0;
  double FPaintY2 = 0;
  double FLastParaY2 = 0;
  std::unique_ptr<TKDNTextPrint> FTextPrint;
};

}  // namespace kdn
