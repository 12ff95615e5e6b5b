/*
 * Wrapper objects mirror the schema tree: shape properties lead to a line and a fill, a fill to
 * its colour, stops or picture options, and a text body to paragraphs, runs and fonts. Parents
 * hold their wrappers in unique_ptr members, while the schema pointers beside them are raw, so the
 * schema tree must outlive the wrappers. Simple accessors read and write the schema fields
 * directly, scaling units on the way, which leaves no second copy of those values to keep in step.
 * Optional parts are expressed by whether a wrapper exists, so several getters can return null. A
 * pointer obtained from a getter lasts no longer than the unique_ptr behind it.
 */
#pragma once
// Simple property objects over DrawingML shape properties for applications: fills, lines,
// colours, gradients, picture options and text bodies in familiar units (points, fractions,
// degrees). Each wrapper refers to a schema object it does not own and creates or frees schema
// children as its setters need.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/KDNGraphicTypes.h"
#include "xsbgen/dml.h"

namespace kdn {

using namespace ::kdn::dml;

// The tag returned by GetFillType, which tells a caller which of the GetAs accessors on a fill
// choice applies.
enum TPruvDrwFillType { xdftNone, xdftSolid, xdftGradient, xdftPicture };
enum TPruvDrwColorType { xdctRGB, xdctHSL, xdctSystem, xdctScheme, xdctPreset };
// Separates two RGB notations, xdxctRGB and xdxctCRGB, where TPruvDrwColorType has a single RGB
// value. Code that must know which schema element is present therefore needs PruvColorType, since
// the answer of GetColorType cannot tell the two apart.
enum TPruvDrwXMLColorType { xdxctRGB, xdxctCRGB, xdxctHSL, xdxctSystem, xdxctScheme, xdxctPreset };
enum TPruvDrwGradientFillType { xdgftLinear, xdgftRadial, xdgftRectangular, xdgftPath };
enum TPruvDrwGradientFillDirection {
  xdgfdNone,
  xdgfdCentre,
  xdgfdTopLeft,
  xdgfdTopRight,
  xdgfdBottomLeft,
  xdgfdBottomRight
};
enum TPruvDrwMirrorType { xdmtNone, xdmtHorizontal, xdmtVertical, xdmtBoth };
enum TPruvDrwLineJoinType { xdljtNone, xdljtRound, xdljtBevel, xdljtMiter };
enum TPruvDrwTextAlign { xdtaLeft, xdtaCentre, xdtaRight, xdtaJustify, xdtaJustifyLow, xdtaDistributed };
// The drawing layer's name for the graphic types' scheme colours: one enumeration, so that a
// program may include both headers.
using TSpxClrSchemeColor = TKDNMsoClrSchemeColor;

// The default scheme colours as $RRGGBB.
extern const uint32_t SpxDefColorScheme[13];

// Copying is disabled because a copied wrapper would refer to the same schema object as the first,
// and most wrappers also hold unique_ptr children that cannot be shared.
class TPruvDrwShapeProp {
 public:
  TPruvDrwShapeProp() = default;
  TPruvDrwShapeProp(const TPruvDrwShapeProp &) = delete;
  TPruvDrwShapeProp &operator=(const TPruvDrwShapeProp &) = delete;
  // Must stay virtual: the choice classes hold their fill as a unique_ptr to TPruvDrwFill, and
  // destroying a solid, gradient or picture fill through that base has to run the derived
  // destructor to free its children.
  virtual ~TPruvDrwShapeProp() = default;
};

// ---------------------------------------------------------------------------------------------
class TPruvDrwColor : public TPruvDrwShapeProp {
 public:
  explicit TPruvDrwColor(TEG_ColorChoice *AColorChoice);
  TPruvDrwXMLColorType PruvColorType();
  TPruvDrwColorType GetColorType();
  uint32_t GetAsRGB();
  uint32_t GetAsHSL();
  TST_PresetColorVal GetAsPreset();
  TST_SchemeColorVal GetAsScheme();
  TST_SystemColorVal GetAsSystem();
  void SetAsRGB(uint32_t AValue);
  void SetAsHSL(uint32_t AValue);
  void SetAsPreset(TST_PresetColorVal AValue);
  void SetAsScheme(TST_SchemeColorVal AValue);
  void SetAsSystem(TST_SystemColorVal AValue);
  double GetTransparency();
  void SetTransparency(double AValue);
  uint32_t GetAsARGB();
  void SetAsARGB(uint32_t AValue);
  void AssignColorTransform();

  // Borrowed from the schema tree. The wrapper must not be used once the owner of this choice has
  // gone.
  TEG_ColorChoice *FColorChoice;
  // Starts as null by its initialiser, so code added here must not assume a transform is present
  // before one has been assigned.
  TEG_ColorTransform *FColorTransform = nullptr;
};

// Abstract base that lets a choice object hold whichever fill is current in one pointer and ask
// its kind without a cast.
class TPruvDrwFill : public TPruvDrwShapeProp {
 public:
  virtual TPruvDrwFillType GetFillType() const = 0;
};

class TPruvDrwFillNone : public TPruvDrwFill {
 public:
  // Keeps the pointer and nothing else. The empty element has no settings to expose, so its
  // presence is the whole information, and GetFillType answers without touching FFill.
  explicit TPruvDrwFillNone(TCT_EmptyElement *AFill) : FFill(AFill) {}
  TPruvDrwFillType GetFillType() const override { return xdftNone; }
  TCT_EmptyElement *FFill;
};

class TPruvDrwFillSolid : public TPruvDrwFill {
 public:
  explicit TPruvDrwFillSolid(TCT_SolidColorFillProperties *AFill);
  TPruvDrwFillType GetFillType() const override { return xdftSolid; }
  // The fill keeps ownership. Callers change the colour through this pointer and must not delete
  // it.
  TPruvDrwColor *Color() const { return FColor.get(); }
  std::unique_ptr<TPruvDrwColor> FColor;
  TCT_SolidColorFillProperties *FFill;
};

class TPruvDrwFillGradientStop : public TPruvDrwShapeProp {
 public:
  explicit TPruvDrwFillGradientStop(TCT_GradientStop *AStop);
  double GetStopPosition() const;
  void SetStopPosition(double AValue);
  // The stop stores no transparency of its own; both accessors forward to its colour, so a change
  // made through Color() shows up here too.
  double GetTransparency() { return FColor->GetTransparency(); }
  void SetTransparency(double AValue) { FColor->SetTransparency(AValue); }
  TPruvDrwColor *Color() const { return FColor.get(); }
  TCT_GradientStop *FStop;
  std::unique_ptr<TPruvDrwColor> FColor;
};

// Keeps a list of wrappers beside the schema's stop list. The two describe the same stops, so an
// addition or removal made directly on FGSList would leave FItems out of step.
class TPruvDrwFillGradientStops : public TPruvDrwShapeProp {
 public:
  explicit TPruvDrwFillGradientStops(TCT_GradientStopList *AGSList);
  TPruvDrwFillGradientStop *Add();
  int Count() const { return static_cast<int>(FItems.size()); }
  // Bounds are checked by at(), which throws std::out_of_range. A negative index is covered as
  // well, because the cast turns -1 into the largest size_t value.
  TPruvDrwFillGradientStop *GetItems(int AIndex) const { return FItems.at(static_cast<size_t>(AIndex)).get(); }
  void Remove(int AIndex);
  void Clear();
  void SetDefault();
  // Holding the stops by unique_ptr means that growth of the vector moves the pointers and not the
  // stops, so a stop returned earlier stays valid until it is removed itself.
  std::vector<std::unique_ptr<TPruvDrwFillGradientStop>> FItems;
  TCT_GradientStopList *FGSList;
};

class TPruvDrwFillGradient : public TPruvDrwFill {
 public:
  explicit TPruvDrwFillGradient(TCT_GradientFillProperties *AFill);
  TPruvDrwFillType GetFillType() const override { return xdftGradient; }
  // Expressed in degrees for callers, whereas DrawingML writes angles in 60000ths of a degree: 90
  // degrees is 5400000 in the schema.
  double GetAngle() const;
  void SetAngle(double AValue);
  TPruvDrwGradientFillType GetGradientType();
  void SetGradientType(TPruvDrwGradientFillType AValue);
  // Just the value 1 counts as true, so any other stored value reads as false. The setter writes
  // an explicit 0 or 1.
  bool GetRotateWithShape() const { return FFill->FRotWithShape == 1; }
  void SetRotateWithShape(bool AValue) { FFill->FRotWithShape = AValue ? 1 : 0; }
  TPruvDrwGradientFillDirection GetDirection();
  void SetDirection(TPruvDrwGradientFillDirection AValue);
  TPruvDrwFillGradientStops *Stops() const { return FStops.get(); }
  TCT_GradientFillProperties *FFill;
  std::unique_ptr<TPruvDrwFillGradientStops> FStops;
};

class TPruvDrwFillPictTileOpts : public TPruvDrwShapeProp {
 public:
  explicit TPruvDrwFillPictTileOpts(TCT_TileInfoProperties *ATile) : FTile(ATile) {}
  // Schema offsets are in EMU, with 12700 to the point: a stored 25400 reads as 2.0. The divisor
  // is a double, so fractions of a point survive.
  double GetOffsetX() const { return FTile->FTx / 12700.0; }
  double GetOffsetY() const { return FTile->FTy / 12700.0; }
  void SetOffsetX(double AValue);
  void SetOffsetY(double AValue);
  // Scales are stored in 100000ths, so 50000 reads as 0.5 and 100000 as full size.
  double GetScaleX() const { return FTile->FSx / 100000.0; }
  double GetScaleY() const { return FTile->FSy / 100000.0; }
  void SetScaleX(double AValue);
  void SetScaleY(double AValue);
  void SetScale(double AValue);
  TPruvDrwMirrorType GetMirrorType() const;
  void SetMirrorType(TPruvDrwMirrorType AValue);
  // The schema field is cast with no range check, so a value outside the enumeration passes
  // through unchanged.
  TST_RectAlignment GetAlignment() const { return static_cast<TST_RectAlignment>(FTile->FAlgn); }
  void SetAlignment(TST_RectAlignment AValue) { FTile->FAlgn = AValue; }
  TCT_TileInfoProperties *FTile;
};

class TPruvDrwFillPictStretchOpts : public TPruvDrwShapeProp {
 public:
  explicit TPruvDrwFillPictStretchOpts(TCT_StretchInfoProperties *AStretch) : FStretch(AStretch) {}
  // This getter and the three after it cannot be const, since they reach the rectangle through
  // Create_A_FillRect. Values are fractions: a stored 25000 reads as 0.25, and a negative value
  // keeps its sign.
  double GetOffsetLeft() { return Rect()->FL / 100000.0; }
  double GetOffsetTop() { return Rect()->FT / 100000.0; }
  double GetOffsetRight() { return Rect()->FR / 100000.0; }
  double GetOffsetBottom() { return Rect()->FB / 100000.0; }
  void SetOffsetLeft(double AValue);
  void SetOffsetTop(double AValue);
  void SetOffsetRight(double AValue);
  void SetOffsetBottom(double AValue);
  TCT_StretchInfoProperties *FStretch;

 private:
  // Asks the schema object for the rectangle on each call instead of caching it, so there is no
  // stored pointer to go stale.
  TCT_RelativeRect *Rect() { return FStretch->Create_A_FillRect(); }
};

class TPruvDrwFillPicture : public TPruvDrwFill {
 public:
  explicit TPruvDrwFillPicture(TCT_BlipFillProperties *ABlip);
  TPruvDrwFillType GetFillType() const override { return xdftPicture; }
  // Tiling has no flag of its own; the existence of FTile is the flag. Creating or resetting FTile
  // elsewhere therefore changes this answer, and FTile must be tested before use.
  bool GetTilePicture() const { return FTile != nullptr; }
  void SetTilePicture(bool AValue);
  bool GetRorateWithShape() const { return FBlip->FRotWithShape == 1; }
  void SetRorateWithShape(bool AValue) { FBlip->FRotWithShape = AValue ? 1 : 0; }
  double GetBrightness() const;
  double GetContrast() const;
  void SetBrightness(double AValue);
  void SetContrast(double AValue);
  double GetTransparency() const;
  void SetTransparency(double AValue);
  bool LoadPicture(const std::string & /*AName*/) { return false; }
  TCT_BlipFillProperties *FBlip;
  std::unique_ptr<TPruvDrwFillPictTileOpts> FTile;
  std::unique_ptr<TPruvDrwFillPictStretchOpts> FStretch;

 private:
  TCT_Blip *Blip() const;
  void SetLum(bool ABright, double AValue);
};

class TPruvDrwFillChoice : public TPruvDrwShapeProp {
 public:
  explicit TPruvDrwFillChoice(TEG_FillProperties *AFillChoice);
  // Dereferences FFill without a test, so a fill object must be in place whenever this is called.
  // Having no fill is represented by a TPruvDrwFillNone object, not by a null pointer.
  TPruvDrwFillType GetFillType() const { return FFill->GetFillType(); }
  void SetFillType(TPruvDrwFillType AValue);
  TPruvDrwFillNone *GetAsNone() const;
  TPruvDrwFillSolid *GetAsSolid() const;
  TPruvDrwFillGradient *GetAsGradient() const;
  TPruvDrwFillPicture *GetAsPicture() const;
  TEG_FillProperties *FFillChoice;
  std::unique_ptr<TPruvDrwFill> FFill;
};

// A separate class from TPruvDrwFillChoice because DrawingML gives lines their own fill group,
// which does not admit pictures. It shares the fill wrappers and the enumeration, but has no
// accessor for xdftPicture.
class TPruvDrwLineFillChoice : public TPruvDrwShapeProp {
 public:
  explicit TPruvDrwLineFillChoice(TEG_LineFillProperties *AFillChoice);
  TPruvDrwFillType GetFillType() const { return FFill->GetFillType(); }
  void SetFillType(TPruvDrwFillType AValue);
  TPruvDrwFillNone *GetAsNone() const;
  TPruvDrwFillSolid *GetAsSolid() const;
  TPruvDrwFillGradient *GetAsGradient() const;
  TEG_LineFillProperties *FFillChoice;
  std::unique_ptr<TPruvDrwFill> FFill;
};

class TPruvDrwLineEndStyle : public TPruvDrwShapeProp {
 public:
  explicit TPruvDrwLineEndStyle(TCT_LineEndProperties *AStyle) : FStyle(AStyle) {}
  TST_LineEndType GetEndType() const { return static_cast<TST_LineEndType>(FStyle->FType); }
  void SetEndType(TST_LineEndType AValue) { FStyle->FType = AValue; }
  TST_LineEndWidth GetSize() const { return static_cast<TST_LineEndWidth>(FStyle->FW); }
  void SetSize(TST_LineEndWidth AValue) { FStyle->FW = AValue; }
  TST_LineEndLength GetLen() const { return static_cast<TST_LineEndLength>(FStyle->FLen); }
  void SetLen(TST_LineEndLength AValue) { FStyle->FLen = AValue; }
  TCT_LineEndProperties *FStyle;
};

class TPruvDrwLineStyle : public TPruvDrwShapeProp {
 public:
  TPruvDrwLineStyle(TCT_LineProperties *ALineStyle, bool AIsOpenLine);
  bool CanHaveArrows() const { return FIsOpenLine; }
  // Width is kept in EMU and shown in points: a stored 9525 reads as 0.75.
  double GetWidth() const { return FLineStyle->FW / 12700.0; }
  void SetWidth(double AValue);
  TST_LineCap GetCapType() const { return static_cast<TST_LineCap>(FLineStyle->FCap); }
  void SetCapType(TST_LineCap AValue) { FLineStyle->FCap = AValue; }
  TST_CompoundLine GetCompoundType() const { return static_cast<TST_CompoundLine>(FLineStyle->FCmpd); }
  void SetCompoundType(TST_CompoundLine AValue) { FLineStyle->FCmpd = AValue; }
  TST_PresetLineDashVal GetDashType() const;
  void SetDashType(TST_PresetLineDashVal AValue);
  TPruvDrwLineJoinType GetJoinType() const;
  void SetJoinType(TPruvDrwLineJoinType AValue);
  // Whether an arrow exists is judged by its wrapper, so BeginArrow() and EndArrow() return null
  // exactly when the matching test is false. Check before dereferencing.
  bool GetHasBeginArrow() const { return FBeginArrow != nullptr; }
  bool GetHasEndArrow() const { return FEndArrow != nullptr; }
  void SetHasBeginArrow(bool AValue);
  void SetHasEndArrow(bool AValue);
  TPruvDrwLineEndStyle *BeginArrow() const { return FBeginArrow.get(); }
  TPruvDrwLineEndStyle *EndArrow() const { return FEndArrow.get(); }
  TCT_LineProperties *FLineStyle;
  // Describes the shape's geometry, which the line properties do not record, so the creator has to
  // supply it. CanHaveArrows reports it unchanged.
  bool FIsOpenLine;
  std::unique_ptr<TPruvDrwLineEndStyle> FBeginArrow, FEndArrow;
};

class TPruvDrwShapeProperies : public TPruvDrwShapeProp {
 public:
  explicit TPruvDrwShapeProperies(TCT_ShapeProperties *ASpPr);
  // Line() returns null when this is false.
  bool GetHasLine() const { return FLine != nullptr; }
  void SetHasLine(bool AValue);
  TPruvDrwLineStyle *Line() const { return FLine.get(); }
  TPruvDrwFillChoice *Fill() const { return FFill.get(); }
  TCT_ShapeProperties *FSpPr;
  std::unique_ptr<TPruvDrwLineStyle> FLine;
  std::unique_ptr<TPruvDrwFillChoice> FFill;
};

// ---------------------------------------------------------------------------------------------
class TPruvDrwTextParas;
// Declared ahead because each level of the text tree points back to the one above it, which is
// defined further down.
class TPruvDrwTextPara;
class TPruvDrwTextBody;

class TPruvDrwTextFont : public TPruvDrwShapeProp {
 public:
  // Wraps AProps, or makes and owns new properties when AProps is nil.
  TPruvDrwTextFont(TCT_TextCharacterProperties *AProps, TXSBDocBase *AOwner = nullptr);
  ~TPruvDrwTextFont() override;
  bool Assigned() const;
  // As with the other flags, a stored value other than 1 reads as not bold, and the setter leaves
  // an explicit 0 or 1.
  bool GetBold() const { return FProps->FB == 1; }
  void SetBold(bool AValue) { FProps->FB = AValue ? 1 : 0; }
  bool GetItalic() const { return FProps->FI == 1; }
  void SetItalic(bool AValue) { FProps->FI = AValue ? 1 : 0; }
  TST_TextUnderlineType GetUnderline() const { return static_cast<TST_TextUnderlineType>(FProps->FU); }
  void SetUnderline(TST_TextUnderlineType AValue) { FProps->FU = AValue; }
  // Font sizes are stored in hundredths of a point, so 1800 reads as 18.0 and 1050 as 10.5.
  double GetSize() const { return FProps->FSz / 100.0; }
  void SetSize(double AValue);
  std::string GetName() const;
  void SetName(const std::string &AValue);
  void SetColor(uint32_t AValue);
  // The accessors use this pointer without asking who owns the properties. When they are the ones
  // held by FOwnedProps, they disappear with this font object, so the pointer must not be kept
  // beyond it.
  TCT_TextCharacterProperties *FProps;
  uint32_t FColor = 0;

 private:
  // The properties made here when none were given; FProps then refers to them.
  std::unique_ptr<TCT_TextCharacterProperties> FOwnedProps;
};

class TPruvDrwTextRun : public TPruvDrwShapeProp {
 public:
  // The run at AIndex of the paragraph's run list.
  TPruvDrwTextRun(TEG_TextRun *ARuns, int AIndex);
  void AddFont();
  std::string GetText() const;
  void SetText(const std::string &AValue);
  // Typed as the common schema base because DrawingML's run group mixes text runs, line breaks and
  // fields. Callers have to establish the actual class before using members specific to one.
  TXSBBase *Item() const;
  TPruvDrwTextFont *Font() const { return FFont.get(); }
  TEG_TextRun *FRun;
  // A position, not an identity. If run 0 of three is removed from the schema list, the former run
  // 2 sits at position 1, so the indices of later wrappers must be brought into line after a
  // deletion.
  int FIndex;
  std::unique_ptr<TPruvDrwTextFont> FFont;
};

class TPruvDrwTextRuns : public TPruvDrwShapeProp {
 public:
  TPruvDrwTextRuns(TPruvDrwTextPara *AParent, TEG_TextRun *ARuns);
  TPruvDrwTextRun *Add();
  TPruvDrwTextRun *AddText(const std::string &AText);
  TPruvDrwTextRun *AddLineBreak(TPruvDrwTextRun *ARun = nullptr);
  int Count() const { return static_cast<int>(FItems.size()); }
  TPruvDrwTextRun *GetItems(int AIndex) const { return FItems.at(static_cast<size_t>(AIndex)).get(); }
  void Delete(int AIndex);
  void Clear();
  // Plain back pointer. The paragraph owns this list through its FRuns, so an owning pointer here
  // would form a cycle.
  TPruvDrwTextPara *FParent;
  std::vector<std::unique_ptr<TPruvDrwTextRun>> FItems;
  TEG_TextRun *FRuns;
};

class TPruvDrwTextPara : public TPruvDrwShapeProp {
 public:
  TPruvDrwTextPara(TPruvDrwTextParas *AParent, TCT_TextParagraph *APara);
  // Discards the run that the list returns. Use Runs()->AddText to go on and format the new text.
  void AddText(const std::string &AText) { FRuns->AddText(AText); }
  void AddLineBreak() {}
  void Clear();
  TPruvDrwTextAlign GetAlign() const;
  void SetAlign(TPruvDrwTextAlign AValue);
  std::string GetPlainText() const;
  void SetPlainText(const std::string &AText);
  TPruvDrwTextRuns *Runs() const { return FRuns.get(); }
  TPruvDrwTextParas *FParent;
  TCT_TextParagraph *FPara;
  std::unique_ptr<TPruvDrwTextRuns> FRuns;
};

class TPruvDrwTextParas : public TPruvDrwShapeProp {
 public:
  TPruvDrwTextParas(TPruvDrwTextBody *AParent, TCT_TextParagraphXsbList *AParas);
  TPruvDrwTextPara *Add();
  int Count() const { return static_cast<int>(FItems.size()); }
  // Throws std::out_of_range for an index below zero or at or beyond Count().
  TPruvDrwTextPara *GetItems(int AIndex) const { return FItems.at(static_cast<size_t>(AIndex)).get(); }
  void Clear();
  TPruvDrwTextFont *LastFont() const;
  TPruvDrwTextBody *FParent;
  std::vector<std::unique_ptr<TPruvDrwTextPara>> FItems;
  TCT_TextParagraphXsbList *FParas;
};

class TPruvDrwTextBody : public TPruvDrwShapeProp {
 public:
  // The body's paragraph list is made when it has none.
  explicit TPruvDrwTextBody(TCT_TextBody *ABody);
  std::string GetPlainText() const;
  void SetPlainText(const std::string &AText);
  TPruvDrwTextParas *Paras() const { return FParas.get(); }
  // Owned by the body and valid as long as FDefaultFont holds it; callers must not delete it.
  TPruvDrwTextFont *DefaultFont() const { return FDefaultFont.get(); }
  TCT_TextBody *FBody;
  std::unique_ptr<TPruvDrwTextParas> FParas;
  std::unique_ptr<TPruvDrwTextFont> FDefaultFont;
};

}  // namespace kdn
