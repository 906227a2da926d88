/*
 * Checks integer rectangle arithmetic: clipping to bounds, growing an accumulated draw area, and
 * clipping the source and target of a copy together. The union and copy functions also write their
 * results back into the caller's variables, so the tests look at those as well as at the return
 * values.
 */
#include "util/rect.h"

#include <gtest/gtest.h>

namespace {

using util::rect::Rect;

TEST(Rect, Clip) {
  Rect bounds{0, 0, 100, 100};
  // The span -10 to 20 loses its first 10 columns, leaving x 0 and width 20.
  EXPECT_EQ(util::rect::clip_rect({-10, 5, 30, 10}, bounds), (Rect{0, 5, 20, 10}));
  EXPECT_EQ(util::rect::clip_rect({90, 90, 20, 20}, bounds), (Rect{90, 90, 10, 10}));
  EXPECT_EQ(util::rect::clip_rect({200, 0, 10, 10}, bounds), (Rect{}));
  EXPECT_EQ(util::rect::clip_rect({-20, 0, 10, 10}, bounds), (Rect{}));
  // An empty input gives the default rectangle, not one that keeps its position.
  EXPECT_EQ(util::rect::clip_rect({5, 5, 0, 10}, bounds), (Rect{}));
  EXPECT_EQ(util::rect::clip_rect({5, 5, 10, 10}, Rect{0, 0, 100, 0}), (Rect{}));
  EXPECT_EQ(util::rect::clip_rect({15, 25, 10, 10}, Rect{20, 20, 10, 10}), (Rect{20, 25, 5, 5}));
  // Extreme values wrap as the retail 32-bit arithmetic does, without
  // undefined behaviour.
  util::rect::clip_rect({INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}, Rect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
}

TEST(Rect, Union) {
  std::optional<Rect> acc;
  EXPECT_EQ(util::rect::union_native_draw_bounds(acc, {1, 2, 3, 4}), (Rect{1, 2, 3, 4}));
  acc = Rect{0, 0, 10, 10};
  // The right edges are 10 and 15, yet the width is 16: an edge pushed out by the new rectangle
  // gains one unit. When the old edge stays outermost, as in the next case, the width is exact.
  EXPECT_EQ(util::rect::union_native_draw_bounds(acc, {5, 5, 10, 10}), (Rect{0, 0, 16, 16}));
  EXPECT_EQ(acc, (Rect{0, 0, 16, 16}));
  acc = Rect{0, 0, 10, 10};
  EXPECT_EQ(util::rect::union_native_draw_bounds(acc, {-5, -5, 10, 10}), (Rect{-5, -5, 15, 15}));
  acc = Rect{0, 0, 10, 10};
  // A rectangle without width leaves the accumulated one alone, and an empty accumulated one is
  // replaced outright.
  EXPECT_EQ(util::rect::union_native_draw_bounds(acc, {3, 3, 0, 5}), (Rect{0, 0, 10, 10}));
  acc = Rect{0, 0, 0, 10};
  EXPECT_EQ(util::rect::union_native_draw_bounds(acc, {3, 3, 1, 5}), (Rect{3, 3, 1, 5}));
}

TEST(Rect, Blit) {
  Rect source{-4, 0, 10, 10};
  Rect target{20, 20, 10, 10};
  auto both = util::rect::clip_blit_rects(source, {0, 0, 100, 100}, target, {0, 0, 100, 100});
  ASSERT_TRUE(both);
  // Cutting 4 columns from the source's left also moves the target from 20 to 24, so the same
  // pixels still line up.
  EXPECT_EQ(both->first, (Rect{0, 0, 6, 10}));
  EXPECT_EQ(both->second, (Rect{24, 20, 6, 10}));
  EXPECT_EQ(source, both->first);
  // Target overhanging its bounds shrinks both.
  source = {0, 0, 10, 10};
  target = {95, -3, 10, 10};
  both = util::rect::clip_blit_rects(source, {0, 0, 100, 100}, target, {0, 0, 100, 100});
  ASSERT_TRUE(both);
  // The target loses 3 rows above and 5 columns on the right, so the source starts at row 3 and
  // shrinks to 5 by 7.
  EXPECT_EQ(both->first, (Rect{0, 3, 5, 7}));
  EXPECT_EQ(both->second, (Rect{95, 0, 5, 7}));
  // A scaled copy clips each against its own bounds, with their origins.
  source = {-5, 0, 20, 10};
  target = {0, 0, 10, 10};
  both = util::rect::clip_blit_rects(source, {0, 0, 100, 100}, target, {2, 2, 4, 4});
  ASSERT_TRUE(both);
  // The sizes differ, so trimming one side does not carry over: the source loses only its own 5
  // columns.
  EXPECT_EQ(both->first, (Rect{0, 0, 15, 10}));
  EXPECT_EQ(both->second, (Rect{2, 2, 4, 4}));
  // Nothing left: no pair, but the clipped values stay.
  source = {200, 0, 10, 10};
  target = {0, 0, 10, 10};
  EXPECT_FALSE(util::rect::clip_blit_rects(source, {0, 0, 100, 100}, target, {0, 0, 100, 100}));
  // Unlike a plain clip, the position survives here and only the size shows that nothing is left.
  EXPECT_EQ(source.x, 200);
  EXPECT_LT(source.width, 1);
}

}  // namespace
