#pragma once
// The per-document stores of pictures and VML shape types. A picture is kept once, with the bytes
// it was loaded from and a decoded form for painting; a shape type is kept once with its path,
// guide formulas, text-box rectangle and handles. Both are shared by their users through a use
// count and stay stored when the count falls to 0.
#include <cstdint>
#include <memory>

#include "foundation/KDNDefs.h"
#include "foundation/KDNGraphicTypes.h"
#include "foundation/KDNUtils.h"
#include "rtl/ObjectList.h"
#include "rtl/Streams.h"
#include "rtl/Types.h"

namespace kdn {

class TKDNBitmap;
class TKDNMetafile;
class TKDNPictures;
class TKDNShapeType;
class TKDNShapeTypes;
class TStringList;

struct TKDNSmallRect {
  int16_t Left = 0;
  int16_t Top = 0;
  int16_t Right = 0;
  int16_t Bottom = 0;
};

// The header in front of a placeable Windows metafile.
struct TMetafileHeader {
  uint32_t Key = 0;
  uint16_t Handle = 0;
  TKDNSmallRect Box;
  uint16_t Inch = 0;
  uint32_t Reserved = 0;
  uint16_t CheckSum = 0;
};

class TKDNPicture : public TObject {
 public:
  // Not added to AOwner; AOwner may be nullptr for a picture that belongs to its user alone.
  explicit TKDNPicture(TKDNPictures *AOwner);
  TKDNPicture(const TKDNPicture &) = delete;
  TKDNPicture &operator=(const TKDNPicture &) = delete;
  ~TKDNPicture() override;

  // Size in pixels.
  virtual Integer GetHeight() = 0;
  virtual Integer GetWidth() = 0;
  virtual void Assign(TKDNPicture *APicture);
  virtual bool IsBitmap() const { return true; }
  virtual void LoadFromFile(const String &AFilename);
  // Appends the whole of AStream (from its start) to the bytes.
  virtual void LoadFromStream(TStream *AStream);
  virtual void SaveToFile(const String &AFilename, bool AUseOriginalExt);
  virtual void SaveToStream(TStream *AStream);
  // A new, empty picture of this picture's own class, for copying it into the store AOwner.
  virtual std::unique_ptr<TKDNPicture> CreateSame(TKDNPictures *AOwner) const = 0;

  Integer Height() { return GetHeight(); }
  Integer Width() { return GetWidth(); }
  Integer RefCount() const { return FRefCount; }
  TKDNPictures *Owner() const { return FOwner; }
  TKDNPictureType OrigType() const { return FOrigType; }
  void SetOrigType(TKDNPictureType AValue);
  TMemoryStream *OrigData() const { return FOrigData.get(); }
  const String &IdName() const { return FIdName; }
  void SetIdName(const String &AValue) { FIdName = AValue; }
  const String &RId() const { return FRId; }
  void SetRId(const String &AValue) { FRId = AValue; }
  const String &Target() const { return FTarget; }
  void SetTarget(const String &AValue) { FTarget = AValue; }
  const String &UserName() const { return FUserName; }
  void SetUserName(const String &AValue) { FUserName = AValue; }
  const String &TempName() const { return FTempName; }
  void SetTempName(const String &AValue) { FTempName = AValue; }
  Integer TempIndex() const { return FTempIndex; }
  void SetTempIndex(Integer AValue) { FTempIndex = AValue; }
  bool Unsupported() const { return FUnsupported; }
  void SetUnsupported(bool AValue) { FUnsupported = AValue; }

  // The file extension of the type without '.', empty for types without one.
  String Ext() const;
  void MakeIdName();
  // Same bytes.
  bool Equal(TKDNPicture *APicture) const;

  TKDNPicture *_Use() {
    ++FRefCount;
    return this;
  }
  TKDNPicture *Use() { return _Use(); }
  void _Release() { --FRefCount; }
  void Release() { _Release(); }

 protected:
  Integer FRefCount = 0;
  TKDNPictures *FOwner;
  TKDNPictureType FOrigType = aptBMP;
  std::unique_ptr<TMemoryStream> FOrigData;
  String FIdName;
  String FRId;
  String FTarget;
  String FUserName;
  String FTempName;
  Integer FTempIndex = 0;
  bool FUnsupported = false;
};

class TKDNPictureBMP : public TKDNPicture {
 public:
  // The bitmap comes from the class factory.
  explicit TKDNPictureBMP(TKDNPictures *AOwner);
  ~TKDNPictureBMP() override;

  Integer GetHeight() override;
  Integer GetWidth() override;
  void Assign(TKDNPicture *APicture) override;
  void LoadFromFile(const String &AFilename) override;
  // The bytes, then the bitmap decodes them with the picture's type.
  void LoadFromStream(TStream *AStream) override;
  void SaveToStream(TStream *AStream) override;
  std::unique_ptr<TKDNPicture> CreateSame(TKDNPictures *AOwner) const override;

  TKDNBitmap *Bitmap() const { return FBitmap.get(); }

 protected:
  std::unique_ptr<TKDNBitmap> FBitmap;
};

enum TKDNGraphicBMPCanvasUpdate : uint8_t { agbcuNever, agbcuOnce, agbcuPaginate };

// A bitmap the program draws into (barcodes, report canvases).
class TKDNGraphicBMPCanvas : public TKDNPictureBMP {
 public:
  TKDNGraphicBMPCanvas(TKDNPictures *AOwner, Integer AWidth, Integer AHeight);

  void Assign(TKDNPicture *APicture) override;
  std::unique_ptr<TKDNPicture> CreateSame(TKDNPictures *AOwner) const override;

  TKDNGraphicBMPCanvasUpdate Update() const { return FUpdate; }
  void SetUpdate(TKDNGraphicBMPCanvasUpdate AValue) { FUpdate = AValue; }

 protected:
  TKDNGraphicBMPCanvasUpdate FUpdate = agbcuOnce;
};

// An EMF or WMF picture.
class TKDNGraphicMetafile : public TKDNPicture {
 public:
  explicit TKDNGraphicMetafile(TKDNPictures *AOwner);
  ~TKDNGraphicMetafile() override;

  // The frame size from the file's header at 96 pixels per inch; 0 when the header gives none.
  Integer GetHeight() override;
  Integer GetWidth() override;
  // The bytes, then the metafile decodes them again.
  void Assign(TKDNPicture *APicture) override;
  bool IsBitmap() const override { return false; }
  void LoadFromFile(const String &AFilename) override;
  // The bytes, then the metafile decodes them; bytes it cannot decode leave it empty.
  void LoadFromStream(TStream *AStream) override;
  std::unique_ptr<TKDNPicture> CreateSame(TKDNPictures *AOwner) const override;

  TKDNMetafile *Metafile() const { return FMetafile.get(); }
  uintptr_t Handle() const;

 protected:
  void DecodeOrigData();
  std::unique_ptr<TKDNMetafile> FMetafile;
};

// The file-dialog filter of the picture files the store reads.
String KDNKnownImageFileFormatsFilter();

class TKDNPicturesList : public TKDNObjectList<TKDNPicture> {};

class TKDNPictures : public TKDNPicturesList {
 public:
  TKDNPictures() = default;

  TKDNPicture *GetItems(int AIndex) const { return Items(AIndex); }

  // A new picture of the extension's type (not added); nullptr for an unknown extension.
  std::unique_ptr<TKDNPicture> CreateFromExt(StringView AExt);
  // A new picture of the type the first bytes show (not added); nullptr when they show none.
  std::unique_ptr<TKDNPicture> CreateFromMagicNumber(TStream *AStream);

  // The picture with that id name, else the file loaded and added. Raises for an unknown
  // extension or a missing file.
  TKDNPicture *AddPicture(const String &AFilename);
  // nullptr for an unknown extension.
  TKDNPicture *AddPicture(TStream *AStream, StringView AExt);
  TKDNPicture *AddPicture(TStream *AStream, StringView AExt, const String &AId);
  // The type from the first bytes; nullptr when they show none.
  TKDNPicture *AddPicture(TStream *AStream);
  TKDNGraphicBMPCanvas *AddCanvas(const String &AIdName, Integer AWidth, Integer AHeight);
  // For copying between documents: the stored picture with the same bytes (one more user), else
  // a copy of APicture, of its own class, added with no users.
  TKDNPicture *AddIfNotHas(TKDNPicture *APicture);
  TKDNGraphicBMPCanvas *AddIfNotHas(const String &AIdName, Integer AWidth, Integer AHeight);

  int Find(const TKDNPicture *APicture) const { return IndexOf(APicture); }
  // By user name.
  TKDNPicture *Find(StringView AName) const;
  TKDNPicture *FindByIdName(StringView AIdName) const;
  TKDNPicture *FindByRId(StringView ARId) const;
  TKDNPicture *FindByTarget(StringView ATarget) const;
  TKDNPicture *FindEqData(TKDNPicture *APicture) const;
  // Frees APicture when it is stored and has no users; otherwise does nothing.
  void Remove(TKDNPicture *APicture);

 private:
  TKDNPicture *AddNewPicture(std::unique_ptr<TKDNPicture> APicture);
};

// ---- VML shape types ----

// One drag handle of a shape type.
class TKDNGraphicHandle : public TObject {
 public:
  explicit TKDNGraphicHandle(TKDNShapeType *AOwner) : FOwner(AOwner) {}

  // The drag position in pixels on a shape of AWidth x AHeight pixels, from the owner's last
  // evaluation; outside a drag the start position follows it.
  void CalcPixCoords(bool AIsDragging, Integer AWidth, Integer AHeight);
  // The adjust value a drag of Delta pixels gives, held within the handle's range.
  Integer CalcAdjustX(Integer Delta, Integer PixWidth, Integer AdjustWidth) const;
  Integer CalcAdjustY(Integer Delta, Integer PixHeight, Integer AdjustHeight) const;
  // The number of the adjust value the handle moves, -1 when none.
  Integer GetAdjustX() const;
  Integer GetAdjustY() const;
  Integer AdjustX() const { return GetAdjustX(); }
  Integer AdjustY() const { return GetAdjustY(); }

  String StrMap() const;
  void SetStrMap(StringView AValue);
  // Empty while the handle is not polar.
  String StrPolar() const;
  void SetStrPolar(StringView AValue);
  String StrPosition() const;
  void SetStrPosition(StringView AValue);
  String StrRadRange() const;
  void SetStrRadRange(StringView AValue);
  String StrXRange() const;
  void SetStrXRange(StringView AValue);
  String StrYRange() const;
  void SetStrYRange(StringView AValue);

  TKDNShapeType *Owner() const { return FOwner; }
  bool InvX() const { return FInvX; }
  void SetInvX(bool AValue) { FInvX = AValue; }
  bool InvY() const { return FInvY; }
  void SetInvY(bool AValue) { FInvY = AValue; }
  double MapX() const { return FMapX; }
  void SetMapX(double AValue) { FMapX = AValue; }
  double MapY() const { return FMapY; }
  void SetMapY(double AValue) { FMapY = AValue; }
  bool Polar() const { return FPolar; }
  void SetPolar(bool AValue) { FPolar = AValue; }
  double PolarX() const { return FPolarX; }
  void SetPolarX(double AValue) { FPolarX = AValue; }
  double PolarY() const { return FPolarY; }
  void SetPolarY(double AValue) { FPolarY = AValue; }
  bool SwitchXY() const { return FSwitchXY; }
  void SetSwitchXY(bool AValue) { FSwitchXY = AValue; }
  Integer OrigX() const { return FOrigX; }
  Integer OrigY() const { return FOrigY; }
  Integer DragX() const { return FDragX; }
  Integer DragY() const { return FDragY; }

 private:
  Integer CalcPixCoord(TKDNShapeTypeVal AVal, Integer ASize, Integer ACoordSize) const;
  Integer ClampToRange(double AValue, TKDNShapeTypeVal AMin, TKDNShapeTypeVal AMax) const;

  TKDNShapeType *FOwner;
  bool FInvX = false, FInvY = false;
  double FMapX = 0, FMapY = 1000;
  bool FPolar = false;
  double FPolarX = 0, FPolarY = 0;
  TKDNShapeTypeVal FPosX, FPosY;
  TKDNShapeTypeVal FRadRangeMin, FRadRangeMax;
  bool FSwitchXY = false;
  TKDNShapeTypeVal FXRangeMin, FXRangeMax;
  TKDNShapeTypeVal FYRangeMin, FYRangeMax;
  Integer FOrigX = 0, FOrigY = 0;
  Integer FDragX = 0, FDragY = 0;
};

class TKDNGraphicHandles : public TKDNObjectList<TKDNGraphicHandle> {
 public:
  explicit TKDNGraphicHandles(TKDNShapeType *AOwner) : FOwner(AOwner) {}

  using TKDNObjectList<TKDNGraphicHandle>::Add;
  // A new handle of the owning type, appended.
  TKDNGraphicHandle *Add();
  TKDNGraphicHandle *GetItems(int AIndex) const { return Items(AIndex); }
  // Evaluates the owning type with a shape's adjust values, then places every handle on a shape
  // of AWidth x AHeight pixels.
  void Calc(bool AisDragging, const TKDNIntegerList *AAdjust, Integer AWidth, Integer AHeight);
  TKDNShapeType *Owner() const { return FOwner; }

 private:
  TKDNShapeType *FOwner;
};

class TKDNShapeType : public TObject {
 public:
  explicit TKDNShapeType(TKDNShapeTypes *AOwner);
  TKDNShapeType(const TKDNShapeType &) = delete;
  TKDNShapeType &operator=(const TKDNShapeType &) = delete;
  ~TKDNShapeType() override;

  // Copies path, formulas with their results, coordinate size, default adjust values, fill and
  // arrow flags, connection points and text-box rectangle; not the id, handles or use count.
  void Assign(TKDNShapeType *AShape);
  TKDNShapeType *Use() {
    ++FRefCount;
    return this;
  }
  void Release() { --FRefCount; }

  // Evaluates every formula in order with a shape's adjust values (nullptr: the type's own).
  // Never fails: an unknown operator, an operand that cannot be resolved and a reference outside
  // the formulas count as 0.
  void Calc(const TKDNIntegerList *AAdjust);
  // The first text-box rectangle as fractions of the coordinate space; false (and zeros) when
  // the type has none.
  bool CalcTextBox(const TKDNIntegerList *AAdjust, double &X1, double &Y1, double &X2, double &Y2);
  // The value of an operand as the last evaluation left it.
  Integer ResolveValue(TKDNShapeTypeVal AVal) const;

  // A copy; raises "Index out of range" outside 0 .. FormulaCount-1.
  TKDNShapeTypeFormula GetFormula(int AIndex) const;
  TKDNShapeTypeFormula Formula(int AIndex) const { return GetFormula(AIndex); }
  int FormulaCount() const { return static_cast<int>(FFormulas.size()); }
  void AddFormula(const TKDNShapeTypeFormula &AFormula) { FFormulas.push_back(AFormula); }

  Integer RefCount() const { return FRefCount; }
  TKDNShapeTypes *Owner() const { return FOwner; }
  const String &Id() const { return FId; }
  void SetId(const String &AValue) { FId = AValue; }
  TKDNGrShapePath *Path() const { return FPath.get(); }
  Integer CoordsWidth() const { return FCoordsWidth; }
  void SetCoordsWidth(Integer AValue) { FCoordsWidth = AValue; }
  Integer CoordsHeight() const { return FCoordsHeight; }
  void SetCoordsHeight(Integer AValue) { FCoordsHeight = AValue; }
  String GetCoordSize() const;
  String CoordSize() const { return GetCoordSize(); }
  void SetCoordSize(StringView AValue);
  TKDNIntegerList *Adjust() const { return FAdjust.get(); }
  bool Filled() const { return FFilled; }
  void SetFilled(bool AValue) { FFilled = AValue; }
  bool ArrowsOk() const { return FArrowsOk; }
  void SetArrowsOk(bool AValue) { FArrowsOk = AValue; }
  TKDNShapeTypeValList *ConnectLocs() const { return FConnectLocs.get(); }
  TKDNShapeTypeValList *TextBoxRect() const { return FTextBoxRect.get(); }
  TKDNGraphicHandles *Handles() const { return FHandles.get(); }

 private:
  Integer Evaluate(const TKDNShapeTypeFormula &AFormula, int AIndex) const;
  Integer Operand(TKDNShapeTypeVal AVal, int AIndex) const;

  Integer FRefCount = 0;
  TKDNShapeTypes *FOwner;
  String FId;
  std::unique_ptr<TKDNGrShapePath> FPath;
  std::vector<TKDNShapeTypeFormula> FFormulas;
  Integer FCoordsWidth = 0;
  Integer FCoordsHeight = 0;
  std::unique_ptr<TKDNIntegerList> FAdjust;
  bool FFilled = false;
  bool FArrowsOk = false;
  std::unique_ptr<TKDNShapeTypeValList> FConnectLocs;
  std::unique_ptr<TKDNShapeTypeValList> FTextBoxRect;
  std::unique_ptr<TKDNGraphicHandles> FHandles;
  const TKDNIntegerList *FCalcAdjust = nullptr;
};

// The id of the plain text-box shape type.
inline constexpr StringView KDN_TEXTBOX_SHAPETYPE_ID = u"KDN_TEXTBOX_ID_DCBA";

class TKDNShapeTypes : public TKDNObjectList<TKDNShapeType> {
 public:
  TKDNShapeTypes() = default;

  using TKDNObjectList<TKDNShapeType>::Add;
  // A new type, appended, with each line of AFormulas (may be nullptr) parsed as a formula.
  TKDNShapeType *Add(const TStringList *AFormulas);
  // By id, case-sensitive; nullptr when none.
  TKDNShapeType *Find(StringView AId) const;
  // For copying between documents: the stored type with AShape's id (one more use), else a
  // copy of AShape with its id, appended with no users.
  TKDNShapeType *AddIfNotHas(TKDNShapeType *AShape);
  // The plain text-box type, made on first use; one more use.
  TKDNShapeType *AddIfNotHasTextBox();
  TKDNShapeType *GetItems(int AIndex) const { return Items(AIndex); }
  TKDNShapeType *CurrShape() const { return FCurrShape; }

  TKDNShapeTypeFormula ParseFormula(StringView AText) const;
  static TKDNShapeFmlaOp GetOperator(StringView AText);
  TKDNShapeTypeVal GetValue(StringView AText) const;

 private:
  TKDNShapeType *FCurrShape = nullptr;
};

}  // namespace kdn
