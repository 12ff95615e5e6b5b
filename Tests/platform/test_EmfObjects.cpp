// The handle table both metafile players select from.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gdi/KDNEmfObjects.h"
#include "gdi/KDNEmfReader.h"

namespace kdn {
namespace {

// A record of the given type whose 32-bit fields after the type and size are AFields.
struct TRec {
  std::vector<uint8_t> Bytes;
  TKDNEmfRecord R;
  TRec(uint32_t AType, std::vector<uint32_t> AFields) {
    AFields.insert(AFields.begin(), {AType, uint32_t(8 + 4 * AFields.size())});
    Bytes.resize(4 * AFields.size());
    std::memcpy(Bytes.data(), AFields.data(), Bytes.size());
    R.Type = AType;
    R.Size = uint32_t(Bytes.size());
    R.Data = Bytes.data();
  }
};

TEST(EmfObjects, PensAsTheRecordsMakeThem) {
  constexpr uint32_t Geometric = 0x10000;
  struct {
    const char *Name;
    uint32_t Type;
    std::vector<uint32_t> Fields;  // from the handle on
    bool Null;
    double Width;
    uint32_t Style;
  } cases[] = {
      // ihPen, style, width x, width y, colour
      {"plain pen", EMR_CREATEPEN, {1, KDN_PS_DASH, 3, 0, 0x0000FF}, false, 3, KDN_PS_DASH},
      {"null style", EMR_CREATEPEN, {1, KDN_PS_NULL, 1, 0, 0}, true, 1, KDN_PS_NULL},
      {"negative width", EMR_CREATEPEN, {1, 0, uint32_t(-2), 0, 0}, true, 0, 0},
      // ihPen, offBmi, cbBmi, offBits, cbBits, style, width, brush style, colour
      {"geometric", EMR_EXTCREATEPEN, {1, 0, 0, 0, 0, Geometric | 0x200, 5, KDN_BS_SOLID, 0xFF}, false, 5, 0x200},
      {"cosmetic is one pixel",
       EMR_EXTCREATEPEN,
       {1, 0, 0, 0, 0, KDN_PS_DOT, 5, KDN_BS_SOLID, 0},
       false,
       0,
       KDN_PS_DOT},
      {"hollow brush draws nothing", EMR_EXTCREATEPEN, {1, 0, 0, 0, 0, Geometric, 4, KDN_BS_NULL, 0}, true, 4, 0},
  };
  for (const auto &c : cases) {
    TKDNEmfObjects table;
    table.Reset(4);
    TRec rec(c.Type, c.Fields);
    ASSERT_TRUE(table.Record(rec.R)) << c.Name;
    TKDNEmfSelection sel;
    EXPECT_EQ(table.Select(1, sel), TKDNEmfObject::okPen) << c.Name;
    EXPECT_EQ(sel.Pen.Null, c.Null) << c.Name;
    EXPECT_EQ(sel.Pen.Width, c.Width) << c.Name;
    EXPECT_EQ(sel.Pen.Style & 0xFFFF, c.Style) << c.Name;
  }
}

TEST(EmfObjects, StockObjectsHandlesAndDeletion) {
  TKDNEmfObjects table;
  table.Reset(3);
  TRec pen(EMR_CREATEPEN, {1, KDN_PS_DASH, 7, 0, 0xFF});
  TRec brush(EMR_CREATEBRUSHINDIRECT, {2, KDN_BS_SOLID, 0x00FF00, 0});
  table.Record(pen.R);
  table.Record(brush.R);
  TKDNEmfSelection sel;
  // A new selection: black cosmetic pen, white brush.
  EXPECT_FALSE(sel.Pen.Null);
  EXPECT_EQ(sel.Brush.Color, 0xFFFFFFu);
  table.Select(1, sel);
  table.Select(2, sel);
  EXPECT_EQ(sel.Brush.Color, 0x00FF00u);
  // The stock black pen is solid and one pixel, whatever was selected before.
  table.Select(KDN_STOCK | KDN_BLACK_PEN, sel);
  EXPECT_EQ(sel.Pen, (TKDNEmfPen{false, 0, KDN_PS_SOLID, 0}));
  table.Select(KDN_STOCK | KDN_NULL_BRUSH, sel);
  EXPECT_TRUE(sel.Brush.Null);
  table.Select(KDN_STOCK | KDN_GRAY_BRUSH, sel);
  EXPECT_EQ(sel.Brush, (TKDNEmfBrush{false, 0x808080, KDN_BS_SOLID}));
  // Handles outside the table, deleted ones and the palette change nothing.
  const TKDNEmfSelection before = sel;
  for (uint32_t h : {0u, 3u, 99u, KDN_STOCK | 15u, KDN_STOCK | 9u})
    EXPECT_EQ(table.Select(h, sel), TKDNEmfObject::okNone) << h;
  TRec del(EMR_DELETEOBJECT, {2});
  table.Record(del.R);
  EXPECT_EQ(table.Find(2), nullptr);
  EXPECT_EQ(table.Select(2, sel), TKDNEmfObject::okNone);
  EXPECT_EQ(sel.Brush, before.Brush);
  // A record for a handle outside the table is read and dropped.
  TRec far(EMR_CREATEPEN, {77, 0, 1, 0, 0});
  EXPECT_TRUE(table.Record(far.R));
  EXPECT_EQ(table.Find(77), nullptr);
  TRec other(EMR_SAVEDC, {});
  EXPECT_FALSE(table.Record(other.R));
}

TEST(EmfObjects, RestoreLevels) {
  struct {
    int32_t Relative;
    int Saved, Levels;
  } cases[] = {{-1, 3, 1}, {-2, 3, 2}, {-9, 3, 3}, {1, 3, 3}, {3, 3, 1}, {4, 3, 0}, {-1, 0, 0}};
  for (const auto &c : cases)
    EXPECT_EQ(KDNEmfRestoreLevels(c.Relative, c.Saved), c.Levels) << c.Relative << " of " << c.Saved;
}

}  // namespace
}  // namespace kdn
