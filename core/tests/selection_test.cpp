/*
 * Drives one press, move and release gesture through SelectionState and checks what each step
 * returns. A press waits as Pressed until a move gets 5.0 away from it, which turns it into a
 * BandBox; the release then gives a click or a box. After a release or a cancel the state equals a
 * fresh one, so the tests run several gestures on one object.
 */
#include "sim/components/selection.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using sim::selection::BandBox;
using sim::selection::Box;
using sim::selection::Click;
using sim::selection::DragOutcome;
using sim::selection::None;
using sim::selection::Position;
using sim::selection::Pressed;
using sim::selection::SelectionState;

TEST(Selection, ShortGestureIsAClickAtTheRelease) {
  SelectionState state;
  state.begin_drag(100, 100);
  EXPECT_EQ(state.end_drag(104.9f, 100), (DragOutcome{Click{{104.9f, 100}}}));
  EXPECT_EQ(state, SelectionState{});

  // Small moves keep the press; the release point is the click's.
  state.begin_drag(0, 0);
  EXPECT_FALSE(state.update_drag(3, 3.9f));
  EXPECT_EQ(state.current(), (Position{3, 3.9f}));
  EXPECT_FALSE(state.drag_rect());
  EXPECT_EQ(state.end_drag(1, 1), (DragOutcome{Click{{1, 1}}}));
}

TEST(Selection, BandBoxFromPressToRelease) {
  SelectionState state;
  state.begin_drag(10, 50);
  EXPECT_FALSE(state.is_band_box_active());
  // The move is (3, -4), so its length is exactly 5.0 and the limit is inclusive. True marks the
  // move that opens the box; the later moves here return false.
  EXPECT_TRUE(state.update_drag(13, 46));  // exactly 5.0 away
  EXPECT_TRUE(state.is_band_box_active());
  EXPECT_EQ(state.phase(), (sim::selection::DragPhase{BandBox{{10, 50}}}));
  // Further moves, even back inside the radius, keep the box.
  EXPECT_FALSE(state.update_drag(40, 20));
  EXPECT_FALSE(state.update_drag(11, 50));
  EXPECT_TRUE(state.is_band_box_active());
  EXPECT_EQ(state.drag_rect(), (std::pair<Position, Position>{{10, 50}, {11, 50}}));
  state.update_drag(40, 20);
  // Corners are sorted per axis: press (10, 50) and pointer (40, 20) give minimum (10, 20) and
  // maximum (40, 50).
  EXPECT_EQ(state.drag_rect(), (std::pair<Position, Position>{{10, 20}, {40, 50}}));

  EXPECT_EQ(state.end_drag(40, 20), (DragOutcome{Box{10, 20, 40, 50}}));
  EXPECT_FALSE(state.is_band_box_active());
  EXPECT_FALSE(state.current());
  EXPECT_EQ(state.end_drag(1, 1), (DragOutcome{None{}}));
}

TEST(Selection, CancelAndMovesWithoutAGesture) {
  SelectionState state;
  EXPECT_FALSE(state.update_drag(50, 50));
  EXPECT_FALSE(state.current());

  state.begin_drag(0, 0);
  state.update_drag(30, 30);
  state.cancel_drag();
  EXPECT_EQ(state, SelectionState{});
  EXPECT_FALSE(state.update_drag(60, 60));
  EXPECT_FALSE(state.current());
  EXPECT_EQ(state.end_drag(60, 60), (DragOutcome{None{}}));

  // A new press restarts whatever was going on.
  state.begin_drag(0, 0);
  state.update_drag(30, 30);
  state.begin_drag(7, 8);
  EXPECT_EQ(state.phase(), (sim::selection::DragPhase{Pressed{{7, 8}}}));
  EXPECT_EQ(state.current(), (Position{7, 8}));
}

TEST(Selection, NaNNeverStartsABoxAndGivesWayInCorners) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  SelectionState state;
  state.begin_drag(0, 0);
  // A distance computed from NaN compares false with the limit, so the press stays a press.
  EXPECT_FALSE(state.update_drag(nan, 0));
  EXPECT_FALSE(state.is_band_box_active());

  state.begin_drag(nan, 10);
  EXPECT_FALSE(state.update_drag(100, 100));
  state.begin_drag(0, 0);
  ASSERT_TRUE(state.update_drag(0, 20));
  // The NaN x gives way to the press's 0 on both sides, while y spans 0 to 5.
  EXPECT_EQ(state.end_drag(nan, 5), (DragOutcome{Box{0, 0, 0, 5}}));
}

}  // namespace
