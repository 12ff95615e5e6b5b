#include <gtest/gtest.h>

#include <array>

#include "layout/KDNTextMarker.h"

using namespace kdn;

namespace {

// Marks (para, start, end) in ascending order.
struct MarksFixture : ::testing::Test {
  TKDNTextMarks Marks{true};
  void Fill(std::initializer_list<std::array<Integer, 3>> AMarks) {
    for (const auto &m : AMarks) Marks.Add(Marks.Add(m[0], m[1], m[2]));
  }
  std::vector<Integer> FoundStarts() {
    std::vector<Integer> r;
    for (int i = 0; i < Marks.Result()->Count(); ++i) r.push_back(Marks.Result()->Items(i)->StartLogPos());
    return r;
  }
};

TEST(TextMark, ComparisonsStayWithinAParagraph) {
  TKDNTextMark a(1, 5, 10), b(1, 6, 12), c(2, 1, 2);
  EXPECT_TRUE(b.Greater(&a));
  EXPECT_FALSE(a.Greater(&b));
  EXPECT_TRUE(c.Greater(&b));  // a later paragraph is greater whatever the positions
  EXPECT_TRUE(a.GreaterEqual(&b));
  EXPECT_FALSE(a.GreaterEqual(&c));
  EXPECT_TRUE(b.Lesser(&a));
  EXPECT_FALSE(a.Lesser(&b));
  EXPECT_FALSE(a.Lesser(&c));
  TKDNTextMark probe(1, 4, 10);
  EXPECT_TRUE(probe.Hit(&a));
  EXPECT_FALSE(probe.Hit(&b));  // ends after the probe
  a.SetPara(7);
  EXPECT_EQ(a.FEnd.Para, 7);
  EXPECT_EQ(a.Para(), 7);
}

TEST_F(MarksFixture, FindOnEmptyListAndAddWithoutListing) {
  EXPECT_FALSE(Marks.Find(0, 1, 100));
  EXPECT_EQ(Marks.Result()->Count(), 0);
  std::unique_ptr<TKDNTextMark> loose = Marks.Add(0, 1, 2);
  EXPECT_EQ(Marks.Count(), 0);
  EXPECT_EQ(loose->EndLogPos(), 2);
}

TEST_F(MarksFixture, FindReturnsOnlyMarksInsideTheProbe) {
  Fill({{0, 1, 3}, {1, 2, 4}, {1, 6, 8}, {1, 10, 12}, {1, 14, 16}, {2, 1, 5}});
  // Three adjacent marks in the middle: the middle one first, then downwards, then upwards.
  ASSERT_TRUE(Marks.Find(1, 5, 13));
  EXPECT_EQ(FoundStarts(), (std::vector<Integer>{6, 10}));
  ASSERT_TRUE(Marks.Find(1, 1, 17));
  EXPECT_EQ(FoundStarts(), (std::vector<Integer>{6, 2, 10, 14}));
  // Overlapping but not inside: not found; another paragraph: not found.
  EXPECT_FALSE(Marks.Find(1, 7, 11));
  EXPECT_EQ(Marks.Result()->Count(), 0);
  EXPECT_FALSE(Marks.Find(3, 1, 100));
  // The result list belongs to the search and owns nothing.
  EXPECT_EQ(Marks.Result()->Result(), nullptr);
  EXPECT_FALSE(Marks.Result()->OwnsObjects());
}

TEST_F(MarksFixture, ThreeAdjacentMarksMiddleFoundFirst) {
  Fill({{0, 1, 2}, {0, 4, 5}, {0, 7, 8}, {0, 10, 11}, {0, 13, 14}});
  ASSERT_TRUE(Marks.Find(0, 4, 11));
  EXPECT_EQ(FoundStarts(), (std::vector<Integer>{7, 4, 10}));
}

TEST(TextMarks, ListNotOwningLeavesMarksToTheCaller) {
  auto mark = std::make_unique<TKDNTextMark>(0, 1, 2);
  {
    TKDNTextMarks view(false);
    view.Add(mark.get());
    EXPECT_TRUE(view.Find(0, 1, 2));
  }
  EXPECT_EQ(mark->StartLogPos(), 1);  // still alive after the view went
}

}  // namespace
