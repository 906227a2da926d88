/*
 * Tests the log of touched ids, which a consumer empties with take: it holds either a list or the
 * state all touched, and starts in the latter. Each take begins a new list, and a list that grows
 * past its bound falls back to all touched.
 */
#include "sim/entity_store/touch_log.h"

#include <gtest/gtest.h>

namespace {

using sim::touch_log::Touched;
using sim::touch_log::TouchLog;
using Ids = std::vector<std::uint64_t>;

TEST(TouchLog, StartsAllTouchedThenLists) {
  TouchLog log;
  log.note(5, false, 0);  // ignored while all-touched
  EXPECT_EQ(log.take(), Touched::all());
  EXPECT_EQ(log.take(), Touched::ids({}));
  EXPECT_EQ(log.epoch(), 3u);
}

TEST(TouchLog, DropsOnlyConsecutiveRepeats) {
  TouchLog log;
  log.take();
  // Only the id noted last is compared, so the final 1 stays after the 2.
  for (const std::uint64_t id : {1, 1, 2, 1}) log.note(id, false, 0);
  EXPECT_EQ(log.take(), Touched::ids({1, 2, 1}));
}

TEST(TouchLog, SlotMarksDropRepeatsWithinOneEpoch) {
  TouchLog log;
  log.take();
  log.note_at(7, 3, false, 1);
  log.note_at(8, 0, false, 1);
  // Plain notes would keep this 7, because 8 came between; the mark on slot 3 drops it.
  log.note_at(7, 3, false, 1);  // same slot, same id, same epoch
  EXPECT_EQ(log.take(), Touched::ids({7, 8}));
  // The take has moved the epoch on, so the old mark on slot 3 no longer counts.
  log.note_at(7, 3, false, 1);
  EXPECT_EQ(log.take(), Touched::ids({7}));
}

TEST(TouchLog, OverflowTurnsAllTouched) {
  TouchLog log;
  log.take();
  // With nothing stored the bound is 4096: 4097 ids are held before a note
  // finds the log over its bound.
  for (std::uint64_t id = 1; id <= 4097; ++id) log.note(id, false, 0);
  EXPECT_FALSE(log.is_all());
  EXPECT_EQ(log.noted().size(), 4097u);
  log.note(4098, false, 0);
  EXPECT_TRUE(log.is_all());
  EXPECT_TRUE(log.noted().empty());
  EXPECT_EQ(log.take(), Touched::all());

  // The bound grows with the stored count.
  for (std::uint64_t id = 1; id <= 4105; ++id) log.note(id, false, 2);
  EXPECT_FALSE(log.is_all());
}

TEST(TouchLog, StructuresOnlyIgnoresMobileNotes) {
  TouchLog log;
  log.take();
  log.set_structures_only(true);
  log.note_at(1, 0, true, 1);
  log.note(2, true, 1);
  log.note_at(3, 1, false, 1);
  log.note(4, false, 1);
  EXPECT_EQ(log.take(), Touched::ids({3, 4}));
  EXPECT_TRUE(log.structures_only());
}

TEST(Touched, AbsorbMergesListsAndAll) {
  Touched a = Touched::ids({2});
  a.absorb(Touched::ids({1, 2}));
  // Lists are joined without removing repeats.
  EXPECT_EQ(a, Touched::ids({2, 1, 2}));
  a.absorb(Touched::all());
  EXPECT_EQ(a, Touched::all());
  a.absorb(Touched::ids({9}));
  EXPECT_EQ(a, Touched::all());
}

}  // namespace
