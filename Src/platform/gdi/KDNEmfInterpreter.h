#pragma once
// The one reading of an enhanced metafile's records (a Windows metafile is first turned into one,
// see KDNWmfPlayer.h): the interpreter decodes every record, keeps the drawing state a device
// context has (mapping, world transform, current position, path bracket, selected objects through
// the shared handle table, saved states) and hands each drawing to a back end in decoded form.
// The screen player and the PDF replay are its two back ends.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gdi/KDNEmfObjects.h"
#include "gdi/KDNEmfReader.h"
#include "gdi/KDNImageCodecs.h"
#include "rtl/Types.h"

namespace kdn {

// The points of a record (32 or 16 bits each), checked against it when the view is made.
class TKDNEmfPoints {
 public:
  TKDNEmfPoints() = default;
  TKDNEmfPoints(const TKDNEmfRecord &R, size_t AOffset, uint32_t ACount, bool AShort);
  uint32_t Count() const { return FCount; }
  TKDNPointI operator[](size_t i) const;
  TKDNPointI Last() const { return (*this)[FCount - 1]; }

 private:
  const uint8_t *FData = nullptr;
  bool FShort = false;
  uint32_t FCount = 0;
};

// A region's rectangles (device units), read when asked for: a back end that leaves a region
// out does not fail on it.
class TKDNEmfRegion {
 public:
  TKDNEmfRegion(const TKDNEmfRecord &R, size_t AOffset, uint32_t ASize) : FRecord(R), FOffset(AOffset), FSize(ASize) {}
  // Whether the record has a region at all (a header of 32 bytes).
  bool Present() const { return FSize >= 32; }
  std::vector<TKDNRectI> Rects() const;

 private:
  const TKDNEmfRecord &FRecord;
  size_t FOffset;
  uint32_t FSize;
};

// One text output record.
struct TKDNEmfText {
  const TKDNEmfRecord *Record = nullptr;
  TKDNRectI Bounds;  // as the record gives them
  TKDNPointI Ref;
  uint32_t Options = 0;
  TKDNRectI Rect;  // the clipping or opaque rectangle
  String Text;     // UTF-16, or glyph numbers with the glyph-index option
  bool HasAdvances() const { return FOffDx != 0; }
  // The advance of every character in logical units (read, and checked, on demand).
  std::vector<int32_t> Advances() const;

 private:
  friend class TKDNEmfInterpreter;
  uint32_t FOffDx = 0;
};

// One bitmap record (BITBLT, STRETCHBLT, STRETCHDIBITS, ALPHABLEND, TRANSPARENTBLT).
struct TKDNEmfBlit {
  const TKDNEmfRecord *Record = nullptr;
  uint32_t Type = 0;
  int32_t X = 0, Y = 0, Cx = 0, Cy = 0;              // destination, logical units
  uint32_t Rop = 0;                                  // raster operation, blend function or colour key
  int32_t SrcX = 0, SrcY = 0, SrcCx = 0, SrcCy = 0;  // source, bitmap pixels
  TKDNXForm SrcXForm;                                // the source transform (blits only)
  size_t OffBmi = 0, CbBmi = 0, OffBits = 0, CbBits = 0;
  bool HasBitmap() const { return CbBmi && CbBits; }
  // The decoded bitmap; raises EKDNEmfError for one that does not decode.
  TKDNRasterImage Decode() const;
  const uint8_t *Info() const { return Record->Bytes(OffBmi, CbBmi, 1); }
  const uint8_t *Bits() const { return Record->Bytes(OffBits, CbBits, 1); }
};

// One gradient fill: rectangles (modes 0 and 1, across and down) or triangles (mode 2).
class TKDNEmfGradient {
 public:
  struct TVertex {
    int32_t X, Y;
    uint16_t R, G, B;
  };
  TKDNEmfGradient(const TKDNEmfRecord &R, uint32_t AVertices, uint32_t AItems, uint32_t AMode);
  uint32_t Mode() const { return FMode; }
  uint32_t Items() const { return FItems; }
  // Corner ACorner (0, 1, or 2 for a triangle) of item AItem; raises for a vertex out of range.
  TVertex Vertex(uint32_t AItem, int ACorner) const;

 private:
  const TKDNEmfRecord &FRecord;
  const uint8_t *FVertices, *FMesh;
  uint32_t FCount, FItems, FMode;
};

// The drawing state a saved state keeps.
struct TKDNEmfState {
  int32_t MapMode = 1;
  TKDNPointI WindowOrg, ViewportOrg;
  TKDNPointI WindowExt{1, 1}, ViewportExt{1, 1};
  TKDNXForm World;
  TKDNEmfSelection Sel;
  TKDNColorRef TextColor = 0, BkColor = 0xFFFFFF;
  uint32_t TextAlign = 0;
  int32_t BkMode = 2, PolyFillMode = 1, ArcDirection = 1, StretchBltMode = 3;
  TKDNPointI Position;  // the current position
};

enum TKDNEmfPolyKind : uint8_t { epPolygon, epPolyline, epPolyBezier, epPolylineTo, epPolyBezierTo };
enum TKDNEmfArcKind : uint8_t { eaArc, eaArcTo, eaChord, eaPie };
enum TKDNEmfPathOp : uint8_t { eoFill, eoStroke, eoStrokeAndFill };

// What a back end draws with. Every call comes after the state it depends on is in force; the
// current position moves after the call (a back end that computes where a figure ends, an arc or
// a text run, sets it itself).
class TKDNEmfBackEnd {
 public:
  virtual ~TKDNEmfBackEnd() = default;
  virtual void Header(const TKDNEmfReader &AReader) = 0;
  // The mapping mode, window, viewport or world transform changed (or a state was restored).
  virtual void MappingChanged() = 0;
  virtual void Saved() = 0;
  // ALevels states were dropped (0 for a restore that finds none).
  virtual void Restored(int ALevels) = 0;
  // An object was selected; APrevious is the selection before.
  virtual void Selected(TKDNEmfObject::TKind AKind, uint32_t AHandle, const TKDNEmfSelection &APrevious) = 0;

  virtual void Poly(TKDNEmfPolyKind AKind, const TKDNEmfPoints &APoints) = 0;
  // ACounts: the points of each figure; the figures' points, in order, are APoints.
  virtual void PolyPoly(bool APolygon, const std::vector<uint32_t> &ACounts, const TKDNEmfPoints &APoints) = 0;
  // ATypes: one point type a point (move, line, curve; bit 0 closes the figure).
  virtual void PolyDraw(const TKDNEmfPoints &APoints, const uint8_t *ATypes) = 0;
  virtual void MoveTo(TKDNPointI APoint) = 0;
  virtual void LineTo(TKDNPointI APoint) = 0;
  virtual void Rectangle(const TKDNRectI &ABox) = 0;
  virtual void Ellipse(const TKDNRectI &ABox) = 0;
  virtual void RoundRect(const TKDNRectI &ABox, int32_t ACornerWidth, int32_t ACornerHeight) = 0;
  virtual void Arc(TKDNEmfArcKind AKind, const TKDNRectI &ABox, TKDNPointI AStart, TKDNPointI AEnd) = 0;
  virtual void SetPixel(TKDNPointI APoint, TKDNColorRef AColor) = 0;
  virtual void MiterLimit(float ALimit) = 0;

  virtual void BeginPath() = 0;
  virtual void EndPath() = 0;
  virtual void CloseFigure() = 0;
  virtual void AbortPath() = 0;
  virtual void DrawPath(TKDNEmfPathOp AOp) = 0;
  virtual void SelectClipPath(int32_t AMode) = 0;

  virtual void IntersectClipRect(const TKDNRectI &ARect) = 0;
  virtual void ExcludeClipRect(const TKDNRectI &ARect) = 0;
  virtual void SelectClipRegion(int32_t AMode, const TKDNEmfRegion &ARegion) = 0;
  virtual void SetMetaRegion() = 0;
  virtual void FillRegion(const TKDNEmfBrush &ABrush, const TKDNEmfRegion &ARegion) = 0;

  virtual void Text(const TKDNEmfText &AText) = 0;
  virtual void Blit(const TKDNEmfBlit &ABlit) = 0;
  virtual void Gradient(const TKDNEmfGradient &AGradient) = 0;
  virtual void Comment(const uint8_t *AData, size_t ASize) = 0;
};

class TKDNEmfInterpreter {
 public:
  explicit TKDNEmfInterpreter(TKDNEmfBackEnd &ABackEnd);
  // Plays every record after the header; raises EKDNEmfError for a record that does not fit.
  void Play(TKDNEmfReader &AReader);
  // Handles one record (the header included).
  void Record(const TKDNEmfRecord &R);

  TKDNEmfState &State() { return FStates.back(); }
  const TKDNEmfState &State() const { return FStates.back(); }
  // The saved states below the one in force.
  int Saved() const { return int(FStates.size()) - 1; }
  bool InPath() const { return FInPath; }

  // What the state records do: a save beyond the depth of KDNEmfMaxStates is ignored; a restore
  // goes back as KDNEmfRestoreLevels says; a transform that is not a number, or out of all
  // proportion, is not applied (AMode as in MODIFYWORLDTRANSFORM, 4 sets it).
  void SaveDC();
  void RestoreDC(int32_t ARelative);
  void Transform(const TKDNXForm &AXForm, int32_t AMode);

 private:
  void Text(const TKDNEmfRecord &R, bool AWide);

  TKDNEmfBackEnd &B;
  std::vector<TKDNEmfState> FStates;
  TKDNEmfObjects FObjects;
  bool FInPath = false;
};

}  // namespace kdn
