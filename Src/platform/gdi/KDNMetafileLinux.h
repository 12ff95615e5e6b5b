#pragma once
// The platform metafile of this library on Linux: it keeps the bytes of an enhanced metafile
// (EMF) or a Windows metafile (WMF, with or without the placeable header) and the picture's frame
// size from the header, and plays them onto a canvas.
#include "foundation/KDNFramework.h"

namespace kdn {

class TKDNCanvasLinux;

class TKDNMetafileLinux : public TKDNMetafile {
 public:
  TKDNMetafileLinux() = default;

  // Identifies the held picture; 0 while there is none.
  uintptr_t GetHandle() override;
  // Reads from the stream's position to its end. Bytes that are neither EMF nor WMF raise
  // Exception and leave the metafile as it was.
  void LoadFromStream(TStream *AStream) override;

  void LoadFromBytes(const TBytes &ABytes);
  const TBytes &Data() const { return FData; }
  bool Empty() const { return FData.empty(); }
  bool Enhanced() const { return FEnhanced; }
  // The frame size in points; 0 when the file gives none (a WMF without placeable header).
  double FrameWidth() const { return FFrameWidth; }
  double FrameHeight() const { return FFrameHeight; }
  // Draws the picture with its frame scaled into the box (AX, AY, AW, AH) of the canvas. False,
  // with nothing drawn, for a picture that cannot be played: none, or a bad record.
  bool Play(TKDNCanvasLinux &ACanvas, double AX, double AY, double AW, double AH) const;

 private:
  TBytes FData;
  bool FEnhanced = false;
  double FFrameWidth = 0;
  double FFrameHeight = 0;
};

}  // namespace kdn
