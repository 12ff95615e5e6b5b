#pragma once
// A canvas that records what is drawn on it as an enhanced metafile (EMF). The recording starts
// with a header for a picture of the given size in pixels at the given resolution, in logical
// units of one pixel (map mode text), and ends with Finish.
#include <string>

#include "gdi/KDNCanvasIntf.h"

namespace kdn {

class TKDNEmfCanvas : public TKDNCanvasIntf {
 public:
  TKDNEmfCanvas(Integer AWidth, Integer AHeight, Integer ADpi = 96);

  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }
  // Ends the recording and returns the metafile's bytes; the canvas records nothing afterwards.
  TBytes Finish();
  bool Finished() const { return FFinished; }

  void SetMapMode(int32_t AMode) override;
  void SetWindowOrg(int32_t AX, int32_t AY) override;
  void SetWindowExt(int32_t ACx, int32_t ACy) override;
  void SetViewportOrg(int32_t AX, int32_t AY) override;
  void SetViewportExt(int32_t ACx, int32_t ACy) override;
  void SetWorldTransform(const TKDNXForm &AXForm) override;
  void ModifyWorldTransform(const TKDNXForm &AXForm, uint32_t AMode) override;
  void SaveDC() override;
  void RestoreDC(int32_t ARelative = -1) override;
  uint32_t CreatePen(uint32_t AStyle, int32_t AWidth, TKDNColorRef AColor) override;
  uint32_t CreateBrush(uint32_t AStyle, TKDNColorRef AColor) override;
  uint32_t CreateFont(const TKDNLogFont &AFont) override;
  void SelectObject(uint32_t AHandle) override;
  void DeleteObject(uint32_t AHandle) override;
  void SetTextColor(TKDNColorRef AColor) override;
  void SetBkColor(TKDNColorRef AColor) override;
  void SetBkMode(int32_t AMode) override;
  void SetTextAlign(uint32_t AAlign) override;
  void SetPolyFillMode(int32_t AMode) override;
  void SetArcDirection(int32_t ADirection) override;
  void MoveTo(int32_t AX, int32_t AY) override;
  void LineTo(int32_t AX, int32_t AY) override;
  void Polyline(const std::vector<TKDNPointI> &APoints) override;
  void Polygon(const std::vector<TKDNPointI> &APoints) override;
  void PolyPolygon(const std::vector<std::vector<TKDNPointI>> &AFigures) override;
  void PolyBezier(const std::vector<TKDNPointI> &APoints) override;
  void Rectangle(const TKDNRectI &ABox) override;
  void Ellipse(const TKDNRectI &ABox) override;
  void RoundRect(const TKDNRectI &ABox, int32_t ACornerWidth, int32_t ACornerHeight) override;
  void Arc(const TKDNRectI &ABox, TKDNPointI AStart, TKDNPointI AEnd) override;
  void ArcTo(const TKDNRectI &ABox, TKDNPointI AStart, TKDNPointI AEnd) override;
  void Chord(const TKDNRectI &ABox, TKDNPointI AStart, TKDNPointI AEnd) override;
  void Pie(const TKDNRectI &ABox, TKDNPointI AStart, TKDNPointI AEnd) override;
  void BeginPath() override;
  void EndPath() override;
  void CloseFigure() override;
  void StrokePath() override;
  void FillPath() override;
  void StrokeAndFillPath() override;
  void TextOut(int32_t AX, int32_t AY, uint32_t AOptions, const TKDNRectI *ARect, StringView AText,
               const std::vector<int32_t> &AAdvances) override;
  void DrawBitmap(const TKDNRectI &ADest, const TKDNDIBitmap &ABitmap) override;
  void IntersectClipRect(const TKDNRectI &ARect) override;
  void Comment(const uint8_t *AData, size_t ASize) override;

  // Continues another recording: its records but header and end are copied, and its object
  // handles stay taken. Raises EKDNEmfError for bytes that are not a sound EMF.
  void AppendRecords(const TBytes &AMetafile);
  // A record of any type with the given body (after type and size), padded to four bytes.
  void RawRecord(uint32_t AType, const TBytes &ABody);

 private:
  void Begin(uint32_t AType);
  void End();
  void Put32(uint32_t AValue);
  void PutS32(int32_t AValue) { Put32(static_cast<uint32_t>(AValue)); }
  void PutF(float AValue);
  void PutRect(const TKDNRectI &ARect);
  void PutXForm(const TKDNXForm &AXForm);
  void Simple(uint32_t AType, std::initializer_list<int32_t> AValues);
  void Points(uint32_t AType, const std::vector<TKDNPointI> &APoints);
  void BoxAndPoints(uint32_t AType, const TKDNRectI &ABox, TKDNPointI AStart, TKDNPointI AEnd);
  uint32_t NewHandle();

  TBytes FBytes;
  size_t FRecordStart = 0;
  uint32_t FRecords = 0;
  uint32_t FNextHandle = 1;
  uint32_t FMaxHandle = 0;
  std::vector<uint32_t> FFreeHandles;
  Integer FWidth, FHeight, FDpi;
  bool FFinished = false;
};

}  // namespace kdn
