// The metafile recorder canvas and the checked record reader.
#include <gtest/gtest.h>

#include "gdi/KDNEmfCanvas.h"
#include "gdi/KDNEmfReader.h"
#include "gdi/KDNMetafileLinux.h"

namespace kdn {
namespace {

// The record types after the header.
std::vector<uint32_t> Types(const TBytes &B) {
  TKDNEmfReader r(B.data(), B.size());
  std::vector<uint32_t> out;
  TKDNEmfRecord rec;
  while (r.Next(rec)) out.push_back(rec.Type);
  return out;
}

TEST(EmfRecorder, RecordsAreReadBackAndTheHeaderIsComplete) {
  TKDNEmfCanvas e(200, 100);
  const uint32_t pen = e.CreatePen(KDN_PS_SOLID, 2, 0xFF);
  e.SelectObject(pen);
  e.MoveTo(1, 2);
  e.LineTo(3, 4);
  e.DeleteObject(pen);
  // A freed handle is used again.
  EXPECT_EQ(e.CreateBrush(KDN_BS_SOLID, 0), pen);
  e.TextOut(5, 6, 0, nullptr, u"abc", {1, 2, 3});
  const TBytes b = e.Finish();
  EXPECT_TRUE(e.Finished());
  EXPECT_THROW(e.LineTo(0, 0), Exception);
  EXPECT_EQ(Types(b), (std::vector<uint32_t>{EMR_CREATEPEN, EMR_SELECTOBJECT, EMR_MOVETOEX, EMR_LINETO,
                                             EMR_DELETEOBJECT, EMR_CREATEBRUSHINDIRECT, EMR_EXTTEXTOUTW, EMR_EOF}));
  TKDNEmfReader r(b.data(), b.size());
  EXPECT_EQ(r.Handles(), 2u);
  EXPECT_EQ(r.Header().U32(48), b.size());
  Integer w = 0, h = 0;
  r.PixelSize(96, w, h);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 100);
  EXPECT_NEAR(r.DeviceScaleX(96), 1, 1e-3);
  EXPECT_NEAR(r.DeviceScaleX(192), 2, 2e-3);
  // The platform's metafile holder takes it, with its frame.
  TKDNMetafileLinux m;
  m.LoadFromBytes(b);
  EXPECT_TRUE(m.Enhanced());
  EXPECT_NEAR(m.FrameWidth(), 150, 0.1);
  // A recording continued over another keeps its records and handles.
  TKDNEmfCanvas more(200, 100);
  more.AppendRecords(b);
  EXPECT_EQ(more.CreatePen(KDN_PS_SOLID, 1, 0), 2u);
  const std::vector<uint32_t> t = Types(more.Finish());
  ASSERT_EQ(t.size(), 9u);
  EXPECT_EQ(t[6], EMR_EXTTEXTOUTW);
  EXPECT_EQ(t[7], EMR_CREATEPEN);
}

TEST(EmfRecorder, ReaderChecksEveryRecordAndField) {
  TKDNEmfCanvas e(10, 10);
  e.LineTo(3, 4);
  const TBytes good = e.Finish();
  // Not a metafile, or a header cut short.
  EXPECT_THROW(TKDNEmfReader(good.data(), 40), EKDNEmfError);
  TBytes sig = good;
  sig[40] = 'X';
  EXPECT_THROW(TKDNEmfReader(sig.data(), sig.size()), EKDNEmfError);
  // A record beyond the end of the bytes.
  TKDNEmfReader cut(good.data(), good.size() - 4);
  TKDNEmfRecord rec;
  EXPECT_TRUE(cut.Next(rec));
  EXPECT_THROW(cut.Next(rec), EKDNEmfError);
  // Fields past the record's own bytes.
  TKDNEmfReader r(good.data(), good.size());
  ASSERT_TRUE(r.Next(rec));
  EXPECT_EQ(rec.Type, EMR_LINETO);
  EXPECT_EQ(rec.S32(12), 4);
  EXPECT_THROW(rec.U32(16), EKDNEmfError);
  EXPECT_THROW(rec.Bytes(8, 3, 4), EKDNEmfError);
  EXPECT_THROW(rec.Bytes(8, uint64_t(1) << 62, 8), EKDNEmfError);
  EXPECT_NO_THROW(rec.Bytes(8, 2, 4));
  try {
    rec.U32(100);
  } catch (const EKDNEmfError &x) {
    EXPECT_NE(std::string(x.what()).find("record 1 (type 54) at offset 108"), std::string::npos) << x.what();
  }
}

}  // namespace
}  // namespace kdn
