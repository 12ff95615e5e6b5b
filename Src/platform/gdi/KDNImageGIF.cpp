// GIF through giflib: the first frame, laid on a transparent canvas of the logical screen size.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "gdi/KDNImageCodecs.h"
#include "rtl/Exception.h"

namespace kdn {

namespace {

// Decodes a GIF held in memory. giflib pulls its bytes through a callback that advances a read
// position in a record on the decoder's stack, so that record must outlive the giflib handle. The
// decoder walks the file's records in order, remembers the transparent index of the latest
// graphics control extension, and returns at the first image descriptor. A giflib error ends in an
// exception, and a guard object closes the handle on the way out.
struct Source {
  const uint8_t *Data;
  size_t Size;
  size_t Pos;
};

int ReadFromMemory(GifFileType *gif, GifByteType *buf, int len) {
  auto *src = static_cast<Source *>(gif->UserData);
  // Near the end fewer bytes than asked are copied, and the short count tells giflib that the data
  // ran out; a negative length counts as 0.
  size_t n = std::min(static_cast<size_t>(std::max(len, 0)), src->Size - src->Pos);
  if (n) std::memcpy(buf, src->Data + src->Pos, n);
  src->Pos += n;
  return static_cast<int>(n);
}

[[noreturn]] void Fail(int AError) {
  const char *msg = GifErrorString(AError);
  throw Exception(std::string("Invalid GIF picture: ") + (msg ? msg : "unreadable data"));
}

struct GifCloser {
  GifFileType *Gif;
  ~GifCloser() {
    int err = 0;
    if (Gif) DGifCloseFile(Gif, &err);
  }
};

}  // namespace

TKDNRasterImage KDNDecodeGIF(const uint8_t *AData, size_t ASize) {
  Source src{AData, ASize, 0};
  int error = 0;
  GifFileType *gif = DGifOpen(&src, ReadFromMemory, &error);
  if (!gif) Fail(error);
  GifCloser closer{gif};
  // The constant is -1, which equals no pixel index (0 to 255), so without a control extension
  // nothing is skipped.
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) Fail(gif->Error);
    if (type == TERMINATE_RECORD_TYPE) throw Exception("Invalid GIF picture: no image in the file");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType *ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) Fail(gif->Error);
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
        GraphicsControlBlock gcb;
        if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
      }
      // The remaining sub-blocks must be read up to the null one before giflib can find the next
      // record.
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) Fail(gif->Error);
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) Fail(gif->Error);
    const GifImageDesc &d = gif->Image;
    const ColorMapObject *map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map || !map->Colors) throw Exception("Invalid GIF picture: no colour table");
    if (d.Width < 1 || d.Height < 1) throw Exception("Invalid GIF picture: empty frame");
    int64_t cw = gif->SWidth, ch = gif->SHeight;
    // Without a usable screen size the canvas reaches the frame's far edges: Left 10 and Width 20
    // give 30.
    if (cw < 1 || ch < 1) {
      cw = int64_t(d.Left) + d.Width;
      ch = int64_t(d.Top) + d.Height;
    }
    KDNCheckImageSize("GIF", cw, ch);
    TKDNRasterImage img;
    img.Resize(static_cast<int>(cw), static_cast<int>(ch));
    std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
    // Clips to the canvas only after a line is read, since giflib hands lines out in sequence.
    // Transparent pixels stay as Resize cleared them.
    auto emit = [&](int row) {
      int y = d.Top + row;
      if (y < 0 || y >= img.Height) return;
      for (int x = 0; x < d.Width; ++x) {
        int cx = d.Left + x;
        if (cx < 0 || cx >= img.Width) continue;
        int idx = line[x];
        if (idx == transparent) continue;
        // An index beyond the colour table becomes opaque black.
        uint32_t color = 0xFF000000u;
        if (idx < map->ColorCount)
          color = KDNPackPixel(map->Colors[idx].Red, map->Colors[idx].Green, map->Colors[idx].Blue);
        img.Pixels[size_t(y) * img.Width + cx] = color;
      }
    };
    if (d.Interlace) {
      // Lines arrive in four passes: for 10 rows, 0 and 8, then 4, then 2 and 6, then the odd
      // rows.
      static constexpr int Start[4] = {0, 4, 2, 1}, Step[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int row = Start[pass]; row < d.Height; row += Step[pass]) {
          if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) Fail(gif->Error);
          emit(row);
        }
    } else {
      for (int row = 0; row < d.Height; ++row) {
        if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) Fail(gif->Error);
        emit(row);
      }
    }
    return img;
  }
}

}  // namespace kdn
