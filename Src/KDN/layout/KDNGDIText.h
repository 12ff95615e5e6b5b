#pragma once
// The row painter: paints one laid-out row at a time on a device (alignment, the runs' text in
// their fonts, tabs with leaders, page-number fields, hyperlink areas and link records) and a
// paragraph's list label.
#include <memory>

#include "rtl/Types.h"

namespace kdn {

class TKDNGDI;
class TKDNDOP;
class TKDNSysOptions;
class TKDNCHP;
class TKDNPAPX;
class TKDNCHPX;
class TKDNSelections;
class TKDNPhyPage;
class TKDNPhyRow;
class TKDNHitAreas;
class TKDNLogPara;
class TKDNCharRun;
class TKDNCharRunTab;
class TKDNFontDataDoc;

class TKDNTextPrint : public TObject {
 public:
  TKDNTextPrint(TKDNGDI *AGDI, TKDNDOP *ADOP, TKDNSysOptions *ASysOptions);
  ~TKDNTextPrint() override;

  // Once per painted page.
  void _BeginPrinting(TKDNSelections *ASelections, TKDNCHP *ACHP);
  // A row whose text area starts at X and is Width pixels wide, baseline Y.
  void PrintRow(TKDNHitAreas *AHitAreas, TKDNPhyPage *APage, TKDNPhyRow *Row, double X, double Y, double Width,
                Integer ALineNum);
  // The paragraph's number or bullet for a row starting at AX with baseline AY.
  void PrintNumbering(TKDNLogPara *APara, double AX, double AY);
  void SetupFormat(TKDNLogPara *APara, TKDNCharRun *ARun);
  // A red wave under misspelled text; at any zoom the wave advances.
  void PaintMisspelled(double Y, double X2, double X1);

  TKDNGDI *GDI() const { return FGDI; }
  TKDNDOP *DOP() const { return FDOP; }
  bool ShowFields() const { return FShowFields; }
  void SetShowFields(bool AValue) { FShowFields = AValue; }

 private:
  // The text a run shows on this page (page-number fields take the page's number).
  String RunText(TKDNCharRun *ARun, Integer AFrom, Integer ATo);
  void DoTab(TKDNLogPara *APara, TKDNCharRunTab *ATab, double Y, double &X);
  void PrintTextMarker(TKDNLogPara *APara, TKDNCharRun *ARun, const String &AText, double Y, double X);

  TKDNGDI *FGDI = nullptr;
  TKDNPhyPage *FPage = nullptr;
  TKDNDOP *FDOP = nullptr;
  TKDNSysOptions *FSysOptions = nullptr;
  TKDNCHP *FMasterCHP = nullptr;
  TKDNSelections *FSelections = nullptr;
  TKDNPhyRow *FRow = nullptr;
  TKDNHitAreas *FHitAreas = nullptr;
  bool FShowFields = true;
  double FLastWidth = 0;
  double FLeftX = 0;
  Integer FTabCount = 0;
  std::unique_ptr<TKDNFontDataDoc> FFontData;
};

}  // namespace kdn
