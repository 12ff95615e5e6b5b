#pragma once
// The per-document stores of pictures and VML shape types, and the graphic objects (lines,
// rectangles, ellipses, rules, pictures, barcodes, VML shapes) that use them. A picture is kept
// once, with the bytes it was loaded from and a decoded form for painting; a shape type is kept
// once with its path, guide formulas, text-box rectangle and handles. Both are shared by their
// users through a use count and stay stored when the count falls to 0.
#include <cstdint>
#include <memory>
#include <vector>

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
enum TKDNBarcodeType : uint8_t;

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
  // The picture's description (its name in the document, as read from a file); empty when it has
  // only the name the store gave it when it was made ("Picture" and a number) or its file's name.
  String Description() const;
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
  // Keeps the bytes; the bitmap decodes them with the picture's type when it is first asked for,
  // so a loaded document holds the pixels only of the pictures laid out or painted.
  void LoadFromStream(TStream *AStream) override;
  void SaveToStream(TStream *AStream) override;
  std::unique_ptr<TKDNPicture> CreateSame(TKDNPictures *AOwner) const override;

  // The decoded bitmap; one whose bytes cannot be decoded is empty.
  TKDNBitmap *Bitmap() const {
    if (FUndecoded) Decode();
    return FBitmap.get();
  }
  // Whether the pixels are held now.
  bool Decoded() const { return !FUndecoded; }
  // Lets the pixels go where the bytes can give them again, as a writer does once it has written
  // a picture: a save holds one decoded picture at a time.
  void FreePixels();

 protected:
  std::unique_ptr<TKDNBitmap> FBitmap;

 private:
  void Decode() const;
  // The size the bytes' header tells, which decoding gives too (measuring needs no pixels); bytes
  // whose header is sound but whose pixels are damaged keep that size and draw as nothing.
  bool HeaderSize(Integer &AWidth, Integer &AHeight);
  // The bytes were loaded and the bitmap does not show them yet.
  mutable bool FUndecoded = false;
  // Counted once in the store's pictures not shown, however often decoding is tried again.
  mutable bool FNotShownNoted = false;
  // The header's size, once read: 0 unknown, 1 known, -1 not told by the header.
  int8_t FHeader = 0;
  Integer FHeaderWidth = 0, FHeaderHeight = 0;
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

  // nullptr where the platform has no metafile class.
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
  // How many pictures asked for their pixels got none (bytes damaged, or a picture too large to
  // decode even scaled down): they draw as nothing, and a program says so.
  Integer NotShown() const { return FNotShown; }
  void NoteNotShown() const { ++FNotShown; }

 private:
  TKDNPicture *AddNewPicture(std::unique_ptr<TKDNPicture> APicture);
  mutable Integer FNotShown = 0;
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

// ---- Graphic objects ----

struct TKDNKeptDrawing;
class TKDNGraphicObj;
class TKDNGraphicRotate;

// How a package wraps text around an anchored object, where the model places the object
// otherwise.
enum TKDNGrObjFileWrap : uint8_t { agofwSquare, agofwTight, agofwThrough, agofwTopAndBottom };
// The sides of an object that text goes on: both where there is room, its left or right only, or
// the one with more room.
enum TKDNGrObjWrapText : uint8_t { agowtBothSides, agowtLeft, agowtRight, agowtLargest };

// The anchor a package gave an object that the model places otherwise (beside its paragraph, or
// in the text for text above and below it), as the file gave it, for a save to give back while the
// object keeps the wrap it was read with.
struct TKDNGrObjFileAnchor {
  TKDNGrObjWrap ModelWrap = agowInLine;  // the object's wrap when read
  TKDNGrObjFileWrap Wrap = agofwSquare;
  // A file that names no side keeps the text on the wider one.
  TKDNGrObjWrapText WrapText = agowtLargest;
  double PosLeft = 0, PosTop = 0;
  TKDNGrObjHorizPos HorizPos = agohpAbsolute;
  TKDNGrObjHorizPosRelative HorizPosRel = agohprColumn;
  TKDNGrObjVertPos VertPos = agovpAbsolute;
  TKDNGrObjVertPosRelative VertPosRel = agovprParagraph;
};
class TKDNGraphicShape;

enum TKDNGrTextBoxType : uint8_t { atbtNormal, atbtFrame, atbtTable };
enum TKDNTextBoxVertAlign : uint8_t { atbvaTop, atbvaCenter, atbvaBottom };
enum TKDNGraphicArrowHead : uint8_t { agahNone, agahBlock, agahClassic, agahDiamond, agahOval, agahOpen };
enum TKDNGraphicArrowLength : uint8_t { agalShort, agalMedium, agalLong };
enum TKDNGraphicArrowWidth : uint8_t { agawNarrow, agawMedium, agawWide };

// The grip orders the editor offers on an object.
const TKDNGrEditPointArray &KDNGrEditPointsRotate();
const TKDNGrEditPointArray &KDNGrEditPointsShape();
const TKDNGrEditPointArray &KDNGrEditPointsTextBox();
// North-west and south-east; no kind takes it (lines carry no grips).
const TKDNGrEditPointArray &KDNGrEditPointsLine();

// The text area of a rotatable object.
class TKDNGrTextBox : public TObject {
 public:
  explicit TKDNGrTextBox(TKDNGraphicRotate *AGrObj);

  // Margins, vertical alignment and the four fractions.
  void Assign(const TKDNGrTextBox *ATextBox);
  void SetAdjDimension(double X1, double Y1, double X2, double Y2);
  bool Hit(double X, double Y) const;
  void SetType(TKDNGrTextBoxType AValue);
  TKDNGrTextBoxType Type() const { return FType; }

  // VML inset text: "7.2pt,3.6pt,7.2pt,3.6pt".
  String GetMargsAsString() const;
  void SetMargsAsString(StringView AValue);
  String MargsAsString() const { return GetMargsAsString(); }

  double GetRealMargLeft() const;
  double GetRealMargTop() const;
  double GetRealMargRight() const;
  double GetRealMargBottom() const;
  double GetTextWidth() const;
  double RealMargLeft() const { return GetRealMargLeft(); }
  double RealMargTop() const { return GetRealMargTop(); }
  double RealMargRight() const { return GetRealMargRight(); }
  double RealMargBottom() const { return GetRealMargBottom(); }
  double TextWidth() const { return GetTextWidth(); }
  TKDNGraphicRotate *GrObj() const { return FGrObj; }
  TObject *Owner() const { return FOwner; }
  void SetOwner(TObject *AValue) { FOwner = AValue; }

  // The sub-document holding the text; set by whoever creates that text.
  TObject *FOwner = nullptr;
  TKDNGrTextBoxType FType = atbtNormal;
  double FMargLeft = 7.2;
  double FMargTop = 3.6;
  double FMargRight = 7.2;
  double FMargBottom = 3.6;
  TKDNTextBoxVertAlign FVertAlign = atbvaTop;
  // The shape grows to hold its text (never shrinks below its own height).
  bool FAutoFit = false;
  double FAdjX1 = 0, FAdjY1 = 0, FAdjX2 = 1, FAdjY2 = 1;
  double FPixX1 = 0, FPixY1 = 0, FPixX2 = 0, FPixY2 = 0;
  double FHitMarg = 0;
  TKDNGraphicRotate *FGrObj;
};

class TKDNGraphicObj : public TObject {
 public:
  TKDNGraphicObj();
  ~TKDNGraphicObj() override;
  TKDNGraphicObj(const TKDNGraphicObj &) = delete;
  TKDNGraphicObj &operator=(const TKDNGraphicObj &) = delete;

  // A new, unattached object of this kind. AData is the shape type of a shape, the picture of a
  // picture object or the canvas of a barcode (nullptr: this object's own); nullptr for the
  // base kind. The caller runs Assign.
  std::unique_ptr<TKDNGraphicObj> CreateSame(TObject *AData) const;
  // A copy in the same document: CreateSame(nullptr) and Assign(this); a barcode gets a new
  // canvas, and a picture without a store is copied, never shared.
  std::unique_ptr<TKDNGraphicObj> Clone() const;

  virtual void Assign(const TKDNGraphicObj *AGraphicObj);
  virtual void BeforeSave() {}
  virtual TKDNGraphicType Type_() const { return agtUnknown; }
  virtual void SaveToStream(TStream *) {}
  virtual void LoadFromStream(TStream *) {}
  // Pixels, bounds inclusive, on the last painted page.
  virtual bool Hit(double X, double Y) const;
  // Recomputes the rotated bounding box.
  virtual void Precalc() {}

  bool Valid() const { return FWidth > 0 && FHeight > 0; }
  void SetWidth(double AValue);
  void SetHeight(double AValue);
  double Width() const { return FWidth; }
  double Height() const { return FHeight; }
  void SetRawWidth(double AValue) { FWidth = AValue; }
  void SetRawHeight(double AValue) { FHeight = AValue; }
  double TotWidth() const { return FOMargLeft + FWidth + FOMargRight; }
  double TotHeight() const { return FOMargTop + FHeight + FOMargBottom; }
  void SetCalcPosTop(double AValue) { FCalcPosTop = AValue; }

  Integer Id() const { return FId; }
  TObject *Owner() const { return FOwner; }
  void SetOwner(TObject *AValue) { FOwner = AValue; }
  TKDNGrObjState State() const { return FState; }
  void SetState(TKDNGrObjState AValue) { FState = AValue; }
  double RotXOffs() const { return FRotXOffs; }
  double RotYOffs() const { return FRotYOffs; }
  double GetRotXOffs() const { return FRotXOffs; }
  double GetRotYOffs() const { return FRotYOffs; }
  double RotWidth() const { return FRotWidth; }
  double RotHeight() const { return FRotHeight; }

  // Replaces all adjust values by a copy of AAdj.
  void AddAdjust(const TKDNIntegerList *AAdj);
  // Merges a VML adj text into the adjust values, position by position.
  void UpdateAdjust(StringView AAdj);
  // nullptr until the first adjust value is set.
  TKDNIntegerList *Adjust() const { return FAdjust.get(); }

  int EditPointCount() const { return static_cast<int>(FEditPoints.size()); }
  TKDNGrEditPoint GetEditPoint(int AIndex) const;
  TKDNGrEditPoint EditPoint(int AIndex) const { return GetEditPoint(AIndex); }
  TKDNGrEdityStyle EditSyle() const { return FEditSyle; }

  TObject *FOwner = nullptr;
  Integer FId = 0;
  TKDNGrObjState FState = agosNormal;
  double FRotXOffs = 0, FRotYOffs = 0;
  double FRotWidth = 0, FRotHeight = 0;
  double FPosLeft = 0, FPosTop = 0;
  double FWidth = 0, FHeight = 0;
  double FPercentLeft = 0, FPercentTop = 0, FPercentWidth = 0, FPercentHeight = 0;
  double FCalcPosLeft = 0, FCalcPosTop = 0;
  double FOMargLeft = 9.0, FOMargTop = 0, FOMargRight = 9.0, FOMargBottom = 0;
  TKDNGrObjWrap FWrap = agowInFront;
  TKDNGrObjPositionType FHorizPosType = agoptAbsolute;
  TKDNGrObjPositionType FVertPosType = agoptAbsolute;
  TKDNGrObjHorizPos FHorizPos = agohpAbsolute;
  TKDNGrObjHorizPosRelative FHorizPosRel = agohprColumn;
  // Paragraph position (from 1) of the character a floating object is anchored before, for a
  // place relative to that character; 0 when not known.
  Integer FAnchorPos = 0;
  TKDNGrObjVertPosRelative FVertPosRel = agovprParagraph;
  TKDNGrObjVertPos FVertPos = agovpAbsolute;
  TKDNGrObjWidthRelative FWidthRel = agowrPage;
  TKDNGrObjHeightRelative FHeightRel = agohrPage;
  bool FLockAnchor = false;
  Integer FZIndex = 0;
  TKDNGrObjectAlign FAlign = agoaLeft;
  std::unique_ptr<TKDNIntegerList> FAdjust;
  TKDNGrEditPointArray FEditPoints;
  TKDNGrEdityStyle FEditSyle = agesNormal;
  String FURL;
  String FTitle;
  // Where a picture that could not be shown was to come from (a page's address of it): a save
  // writes the address again rather than losing it.
  String FSource;
  double FPixAbsX = 0, FPixAbsY = 0;
  double FPixRotWidth = 0, FPixRotHeight = 0;
  bool FDoNotCopy = false;
  // Set when the object stands for a drawing the model does not hold: the DOCX writer writes that
  // drawing again instead of the object.
  std::unique_ptr<TKDNKeptDrawing> FKept;
  // The drawing the object was read from, with what the model does not hold of it: the DOCX writer
  // writes it again, with the model's picture, link and text, while the object is as read.
  std::unique_ptr<TKDNKeptDrawing> FKeptRead;
  std::unique_ptr<TKDNGrObjFileAnchor> FFileAnchor;
  // The file's anchor while the object keeps the wrap it was read with, else nil.
  const TKDNGrObjFileAnchor *FileAnchor() const {
    return FFileAnchor && FFileAnchor->ModelWrap == FWrap ? FFileAnchor.get() : nullptr;
  }
};

class TKDNGraphicLine : public TKDNGraphicObj {
 public:
  TKDNGraphicLine();

  void Assign(const TKDNGraphicObj *AGraphicObj) override;
  TKDNGraphicType Type_() const override { return agtLine; }

  // The colour in the platform's byte order (red in the low byte).
  uint32_t GetStrokeTColor() const;
  void SetStrokeTColor(uint32_t AValue);
  uint32_t StrokeTColor() const { return GetStrokeTColor(); }

  bool FStroked = true;
  double FStrokeWeight = 0.75;
  uint32_t FStrokeColor = 0;  // $RRGGBB
  TKDNGrCompoundLineStyle FLineStyle = agclsSingle;
  TKDNGrLineDashStyle FLineDashStyle = agldsSolid;
};

class TKDNGraphicRotate : public TKDNGraphicLine {
 public:
  TKDNGraphicRotate();
  ~TKDNGraphicRotate() override;

  void Assign(const TKDNGraphicObj *AGraphicObj) override;
  TKDNGraphicType Type_() const override { return agtRotate; }
  bool Hit(double X, double Y) const override;
  void Precalc() override;

  // A fresh text box (replacing any), and the text-box grip set.
  TKDNGrTextBox *AddTextBox();
  TKDNGrTextBox *TextBox() const { return FTextBox.get(); }
  void SetAngle(double AValue);
  double Angle() const { return FAngle; }
  uint32_t GetFillTColor() const;
  void SetFillTColor(uint32_t AValue);
  uint32_t FillTColor() const { return GetFillTColor(); }
  // Alpha in bits 24-31 over the $RRGGBB colour.
  uint32_t GetFillARGB() const;
  uint32_t FillARGB() const { return GetFillARGB(); }

  double FAngle = 0;  // radians
  uint32_t FFillColor = 0xFFFFFF;
  double FFillAlpha = 1.0;
  bool FFilled = true;
  std::unique_ptr<TKDNGrTextBox> FTextBox;
};

class TKDNGraphicRectangle : public TKDNGraphicRotate {
 public:
  TKDNGraphicRectangle() = default;
  TKDNGraphicType Type_() const override { return agtRectangle; }
};

class TKDNGraphicHorizLine : public TKDNGraphicRectangle {
 public:
  TKDNGraphicHorizLine() = default;

  void Assign(const TKDNGraphicObj *AGraphicObj) override;
  TKDNGraphicType Type_() const override { return agtHorizLine; }
  void SetPercent(double AValue);
  double Percent() const { return FPercent; }

  Integer FFullWidth = 0;
  bool FIsFullWidth = false;
  TKDNGrObjHorizAlignmentType FAlign = agohatLeft;
  double FPercent = 0;
};

class TKDNGraphicRoundRect : public TKDNGraphicRotate {
 public:
  TKDNGraphicRoundRect() = default;

  void Assign(const TKDNGraphicObj *AGraphicObj) override;
  TKDNGraphicType Type_() const override { return agtRoundRect; }
  void SetArcSize(double AValue);
  double ArcSize() const { return FArcSize; }
  // VML arcsize text: "20%" or "13107f".
  String GestStrArcSize() const;
  void SetStrArcSize(StringView AValue);
  String StrArcSize() const { return GestStrArcSize(); }

  double FArcSize = 0;
};

class TKDNGraphicEllipse : public TKDNGraphicRotate {
 public:
  TKDNGraphicEllipse() = default;
  TKDNGraphicType Type_() const override { return agtEllipse; }
};

class TKDNGraphicArrow : public TObject {
 public:
  void Assign(const TKDNGraphicArrow *AArrow);

  TKDNGraphicArrowHead FHead = agahNone;
  TKDNGraphicArrowLength FLength = agalShort;
  TKDNGraphicArrowWidth FWidth = agawNarrow;
};

class TKDNGraphicShape : public TKDNGraphicRotate {
 public:
  // One more use of AShapeType when given.
  explicit TKDNGraphicShape(TKDNShapeType *AShapeType);
  ~TKDNGraphicShape() override;

  void Assign(const TKDNGraphicObj *AGraphicObj) override;
  TKDNGraphicType Type_() const override { return agtShape; }
  // "Title: <title> - Description: <description>".
  void SetAlt(StringView AAlt);
  TKDNGraphicArrow *AddStartArrow();
  TKDNGraphicArrow *AddEndArrow();
  TKDNGraphicArrow *StartArrow() const { return FStartArrow.get(); }
  TKDNGraphicArrow *EndArrow() const { return FEndArrow.get(); }
  TKDNShapeType *ShapeType() const { return FShapeType; }
  // The picture fill: counts one use of the new picture and releases the old one. A picture
  // without a store becomes the shape's own.
  void SetPicture(TKDNPicture *APicture);
  TKDNPicture *Picture() const { return FPicture; }

  TKDNShapeType *FShapeType = nullptr;
  String FShapeId;
  std::unique_ptr<TKDNGraphicArrow> FStartArrow;
  std::unique_ptr<TKDNGraphicArrow> FEndArrow;
  String FDescription;
  // Set through SetPicture, so that the store sees the use.
  TKDNPicture *FPicture = nullptr;
  bool FIsWatermark = false;
  String FTextPath;
};

class TKDNGraphicPicture : public TKDNGraphicRotate {
 public:
  // One more use of APicture; a picture without a store becomes the object's own.
  explicit TKDNGraphicPicture(TKDNPicture *APicture);
  // Of a size the caller knows (points), so the picture is not decoded to measure it.
  TKDNGraphicPicture(TKDNPicture *APicture, double AWidth, double AHeight);
  ~TKDNGraphicPicture() override;

  void Assign(const TKDNGraphicObj *AGraphicObj) override;
  TKDNGraphicType Type_() const override { return agtPicture; }
  // A picture object over the same picture (over a copy of it when the picture has no store; a
  // barcode gets a new canvas).
  std::unique_ptr<TKDNGraphicPicture> Clone() const;

  void ClearCrop();
  bool HasCrop() const { return FCropLeft + FCropRight + FCropTop + FCropBottom != 0; }
  void Scale(double AScale);
  void ResetAdjustments();
  void SetAlpha(float AValue);
  void SetContrast(float AValue);
  void SetBrightness(float AValue);
  void SetSaturation(float AValue);
  void SetRed(float AValue);
  void SetGreen(float AValue);
  void SetBlue(float AValue);
  void SetWidthAutoHeight(float AValue);
  void SetHeightAutoWidth(float AValue);
  TKDNPicture *Picture() const { return FPicture; }

  bool FFlipX = false, FFlipY = false;
  double FCropLeft = 0, FCropRight = 0, FCropTop = 0, FCropBottom = 0;
  float FAlpha = 1.0f, FContrast = 0, FBrightness = 0, FSaturation = 0.25f;
  float FRed = 0, FGreen = 0, FBlue = 0;
  bool FGrayscale = false;
  TKDNPicture *FPicture = nullptr;

 protected:
  void TakePicture(TKDNPicture *APicture);
  void DropPicture();
};

class TKDNGraphicBarcode : public TKDNGraphicPicture {
 public:
  // abctUnknown means EAN-13.
  TKDNGraphicBarcode(TKDNGraphicBMPCanvas *ACanvas, TKDNBarcodeType AType);

  void Assign(const TKDNGraphicObj *AGraphicObj) override;
  // Stores the canvas bitmap as the picture's bytes, so writers save the current image.
  void BeforeSave() override;
  TKDNGraphicType Type_() const override { return agtBarcode; }
  TKDNGraphicBMPCanvas *GetCanvas() const;
  TKDNGraphicBMPCanvas *Canvas() const { return GetCanvas(); }
  // An empty text is ignored.
  void SetText(const String &AValue);

  TKDNBarcodeType FBarcodeType;
  String FText = u"12345678";
  double FFontsize = 0;
};

// The lookups shared by a list of floating objects that owns them and one that only refers to
// them.
class TKDNGraphicObjs : public TObject {
 public:
  TKDNGraphicObjs() = default;
  TKDNGraphicObjs(const TKDNGraphicObjs &) = delete;
  TKDNGraphicObjs &operator=(const TKDNGraphicObjs &) = delete;

  virtual int Count() const = 0;
  TKDNGraphicObj *GetItems(int AIndex) const;
  TKDNGraphicObj *Items(int AIndex) const { return GetItems(AIndex); }
  TKDNGraphicObj *operator[](int AIndex) const { return GetItems(AIndex); }
  int IndexOf(const TKDNGraphicObj *AGrObject) const;
  TKDNGraphicShape *FindShapeById(StringView AId) const;
  TKDNGraphicShape *FindWatermark() const;
  TKDNGraphicObj *Hit(double X, double Y) const;
  // Among objects wrapped left or right of the paragraph only.
  TKDNGraphicObj *HitPara(double X, double Y) const;
  TKDNGraphicObj *Selected() const;

 protected:
  // Unchecked: 0 <= AIndex < Count().
  virtual TKDNGraphicObj *At(int AIndex) const = 0;
};

// A paragraph's floating objects, bound to the stores of its document; the list owns them.
class TKDNGraphicObjList final : public TKDNGraphicObjs {
 public:
  TKDNGraphicObjList(TKDNPictures *APictures, TKDNShapeTypes *AShapeTypes);
  ~TKDNGraphicObjList() override;

  int Count() const override { return static_cast<int>(FItems.size()); }
  TKDNPictures *Pictures() const { return FPictures; }
  TKDNShapeTypes *ShapeTypes() const { return FShapeTypes; }

  int Add(std::unique_ptr<TKDNGraphicObj> AGrObject);
  // Removes and frees the object at AIndex.
  void Delete(int AIndex);
  // Empties the list, freeing the objects.
  void Clear();
  // Replaces the contents by copies of AList's objects made for this list's document; true when
  // a copy of a rotatable kind holds a text box.
  bool Assign(const TKDNGraphicObjs *AList);
  // Takes the object out and hands it over; nullptr when it is not in the list.
  [[nodiscard]] std::unique_ptr<TKDNGraphicObj> Snatch(TKDNGraphicObj *AGrObject);

  TKDNPictures *FPictures;
  TKDNShapeTypes *FShapeTypes;

 protected:
  TKDNGraphicObj *At(int AIndex) const override { return FItems[static_cast<size_t>(AIndex)].get(); }

 private:
  std::vector<std::unique_ptr<TKDNGraphicObj>> FItems;
};

// Floating objects owned elsewhere, such as a page's objects in front of and behind its text
// (the paragraphs own them).
class TKDNGraphicObjView final : public TKDNGraphicObjs {
 public:
  TKDNGraphicObjView() = default;

  int Count() const override { return static_cast<int>(FItems.size()); }
  int Add(TKDNGraphicObj *AGrObject);
  void Delete(int AIndex);
  void Clear() { FItems.clear(); }
  // False when it is not in the view.
  bool Remove(TKDNGraphicObj *AGrObject);

 protected:
  TKDNGraphicObj *At(int AIndex) const override { return FItems[static_cast<size_t>(AIndex)]; }

 private:
  std::vector<TKDNGraphicObj *> FItems;
};

// A copy of ASource for the document of APictures and AShapeTypes (either may be nullptr: the
// source's own picture or shape type is used): shape types and pictures are looked up or added
// in those stores, a barcode gets a new canvas. Never nullptr for a source of a known kind.
std::unique_ptr<TKDNGraphicObj> KDNCopyGraphicObj(const TKDNGraphicObj *ASource, TKDNPictures *APictures,
                                                  TKDNShapeTypes *AShapeTypes);

}  // namespace kdn
