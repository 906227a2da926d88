/*
 * Checks the hot values the store keeps in columns beside its entities, first on the bare columns
 * and then through a store. Tests insert known rows with insert_with_hot and read them back by id,
 * so a row that slips against its entity shows as a mismatch. Where the effect of a write matters,
 * the setup first drains the logs or advances the pass epoch, then sets a sleep and an owed visit,
 * so that waking, stamping and folding can be told apart.
 */
#include <gtest/gtest.h>

#include "entity_store_test_support.h"
#include "sim/entity_store/hot_value.h"

namespace {

using namespace store_test;
using sim::entity_store::hot_value;
using sim::entity_store::HotComponents;
using sim::entity_store::Touched;

// Derives the whole row from n, so a column left behind by a row operation makes the rows unequal.
// The flags carry just the parity of n: they tell 1 from 2 but not 1 from 3. Narrow fields wrap,
// so n = 170 gives an ion_blast_lift of -86.
HotRow numbered(std::uint32_t n) {
  HotRow row;
  row.body_frame_counter = n;
  row.unit_firing_counter = n + 1;
  row.unit_death_counter = n + 2;
  row.estimated_health.value = -static_cast<std::int32_t>(n);
  row.turret_rotation_latch = n % 2 == 1;
  row.last_fire_frame.frame = n * 10;
  row.turret_rotate_latch = n % 2 == 0;
  row.airstrike_tint.tint_stage = static_cast<std::uint8_t>(n);
  row.mover_facts.omni_crusher = n % 2 == 1;
  row.move_sound.countdown = static_cast<std::int32_t>(n);
  row.passive_scan.last_scan_frame = n;
  row.produce_cash.timer.duration = static_cast<std::int32_t>(n);
  row.turret_anim_frame = n + 3;
  row.cached_spatial_threat = static_cast<std::int32_t>(n);
  row.foot_occupation_enabled = n % 2 == 1;
  row.ion_blast_lift = static_cast<std::int8_t>(n);
  row.flashing.frames_ = static_cast<std::int32_t>(n);
  row.stage.restart(static_cast<std::int32_t>(n), 0, 1);
  return row;
}

TEST(HotComponents, RowOperationsMoveEveryColumnTogether) {
  HotComponents hot;
  hot.push(numbered(1));
  hot.push(numbered(2));
  // Inserting in the middle pushes numbered(2) from row 1 to row 2 in the columns.
  hot.insert(1, numbered(3));
  EXPECT_EQ(hot.row(0), numbered(1));
  EXPECT_EQ(hot.row(1), numbered(3));
  EXPECT_EQ(hot.row(2), numbered(2));
  hot.swap(0, 2);
  EXPECT_EQ(hot.row(0), numbered(2));
  EXPECT_EQ(hot.row(2), numbered(1));
  hot.write_row(1, numbered(9));
  EXPECT_EQ(hot.row(1), numbered(9));
  // Truncating to more rows than there are changes nothing: three rows stay three and none are
  // added.
  hot.truncate(5);
  EXPECT_EQ(hot.size(), 3u);
  hot.truncate(1);
  EXPECT_EQ(hot.size(), 1u);
  EXPECT_EQ(hot.foot_occupation_enabled.size(), 1u);
  EXPECT_EQ(hot.row(0), numbered(2));
}

// With one row stored, a read at 1 is already past the end, and an insertion at 2 would leave a
// gap at row 1. Both must stop the process instead of answering.
TEST(HotComponentsDeathTest, IndexBeyondTheColumnsStops) {
  HotComponents hot;
  hot.push(numbered(1));
  EXPECT_DEATH((void)hot.row(1), "index out of range");
  EXPECT_DEATH(hot.insert(2, numbered(1)), "insertion index");
}

TEST(EntityStoreHot, HotRowsFollowTheirEntitiesThroughInsertionAndCompaction) {
  EntityStore store;
  for (std::uint32_t id = 100; id < 200; ++id) store.insert_with_hot(entity(id), numbered(id));
  // Id 50 sorts below the stored ids, so it goes in front and shifts the hundred rows already
  // there.
  store.insert_with_hot(entity(50), numbered(50));
  for (std::uint32_t id = 100; id < 170; ++id) store.remove(id);  // compacts
  for (std::uint32_t id : {50u, 170u, 199u}) EXPECT_EQ(store.hot_of(id), numbered(id)) << id;
  std::vector<HotRow> rows;
  for (const HotRow& row : store.hot_in_value_order()) rows.push_back(row);
  // Of 101 rows 70 are gone, which leaves id 50 and the ids 170 to 199.
  ASSERT_EQ(rows.size(), 31u);
  EXPECT_EQ(rows.front(), numbered(50));
  EXPECT_EQ(rows.back(), numbered(199));
  expect_invariants(store);
}

// A single hot value read in place is the value the row holds, before and
// after compaction, for the focused id too; a missing id has none.
TEST(EntityStoreHot, SingleValuesAreTheRowsValues) {
  EntityStore store;
  for (std::uint32_t id = 100; id < 140; ++id) store.insert_with_hot(entity(id), numbered(id));
  // Uses the full row as the reference for four single columns. A failed ASSERT leaves just this
  // lambda, so the ids after it are still checked.
  auto check = [&](std::uint64_t id) {
    SCOPED_TRACE(id);
    const auto row = store.hot_of(id);
    const auto firing = hot_value(store, id, &HotComponents::unit_firing_counter);
    const auto latch = hot_value(store, id, &HotComponents::turret_rotation_latch);
    const auto facts = hot_value(store, id, &HotComponents::mover_facts);
    const auto flashing = hot_value(store, id, &HotComponents::flashing);
    // Presence has to agree before the values are compared; after that, one test of the row guards
    // the dereferences below.
    ASSERT_EQ(firing.has_value(), row.has_value());
    ASSERT_EQ(latch.has_value(), row.has_value());
    ASSERT_EQ(facts.has_value(), row.has_value());
    ASSERT_EQ(flashing.has_value(), row.has_value());
    if (!row) return;
    EXPECT_EQ(*firing, row->unit_firing_counter);
    EXPECT_EQ(*latch != 0, row->turret_rotation_latch);
    EXPECT_EQ(*facts, row->mover_facts);
    EXPECT_EQ(*flashing, row->flashing);
  };
  // The stored ids are 100 to 139, so 99 and 140 are the nearest misses on either side.
  for (std::uint64_t id : {99u, 100u, 121u, 139u, 140u}) check(id);
  for (std::uint32_t id = 100; id < 120; ++id) store.remove(id);  // compacts
  store.focus_on(131);
  // Ids 100 and 119 are gone, 120 is the first survivor and 131 is the focused one.
  for (std::uint64_t id : {100u, 119u, 120u, 131u, 139u}) check(id);
  // A focus on a removed id must yield no value, not that of whichever row now sits in its old
  // place.
  store.focus_on(105);  // removed
  check(105);
}

// The plain bool read answers false for a missing id, so it cannot tell missing from disabled. The
// optional reads can: move_sound is nullopt for id 2 but false for the stored id 1.
TEST(EntityStoreHot, ReadsOfMissingIds) {
  EntityStore store;
  insert(store, 1);
  EXPECT_FALSE(store.foot_occupation_enabled(2));
  EXPECT_EQ(store.move_sound(2), std::nullopt);
  EXPECT_EQ(store.stage(2), std::nullopt);
  EXPECT_EQ(store.stage_mut(2), nullptr);
  EXPECT_EQ(store.move_sound(1), false);
}

TEST(EntityStoreHot, ColumnWritesWakeButLeaveTheLogs) {
  EntityStore store;
  insert(store, 1);
  // Empties the notes left by the insertion, so that the takes further down show what the column
  // write adds.
  store.touch_logs()[0].take();
  store.touch_logs()[1].take();
  store.advance_pass_epoch();
  store.sleep_until(1, 90, 1);
  store.owe_visit(1);
  // Gives the write a pass of its own, so that a stamp from the setup cannot pass for it.
  store.advance_pass_epoch();

  *store.body_frame_counter_mut(1) = 4;
  // Asking for the mutable column value has the side effects of a write: the wake frame drops from
  // 90 to 0, the pass stamp is set and the owed visit moves into ai_counter. The touch logs are
  // the exception and stay empty.
  EXPECT_EQ(store.body_frame_counter(1), 4u);
  EXPECT_EQ(store.sleep_cell(0).wake_frame, 0u);
  EXPECT_TRUE(store.written_this_pass(1));
  EXPECT_EQ(store.get(1)->mission.ai_counter, 1u);
  EXPECT_EQ(store.touch_logs()[0].take(), Touched::ids({}));
  EXPECT_EQ(store.touch_logs()[1].take(), Touched::ids({}));

  store.suspend_foot_occupation(1);
  EXPECT_FALSE(store.foot_occupation_enabled(1));
  store.resume_foot_occupation(1);
  EXPECT_TRUE(store.foot_occupation_enabled(1));
  store.suspend_foot_occupation_at_slot(store.focused_slot(1), 1);
  EXPECT_FALSE(store.foot_occupation_enabled(1));
}

// A restart replaces value, rate and timer, and must carry over increment and changed, which are
// set to nonzero values here to make a reset visible.
TEST(EntityStoreHot, StageOperationsKeepIncrementAndChanged) {
  EntityStore store;
  HotRow row;
  row.stage.increment = 3;
  row.stage.changed = 1;
  store.insert_with_hot(entity(1), row);
  store.restart_native_stage(1, 7, 100, 10);
  auto stage = *store.stage(1);
  EXPECT_EQ(stage.value(), 7);
  EXPECT_EQ(stage.rate(), 10);
  EXPECT_EQ(stage.timer, (sim::timer::CdTimer{100, 10}));
  EXPECT_EQ(stage.increment, 3);
  EXPECT_EQ(stage.changed, 1);
  // The argument is the entity's id; the stage value goes from 7 back to 0.
  store.set_native_stage_value(1);
  EXPECT_EQ(store.stage(1)->value(), 0);

  const auto both = store.get_mut_with_stage(1);
  ASSERT_TRUE(both);
  EXPECT_EQ(both->first->stable_id, 1u);
  EXPECT_EQ(both->second->increment, 3);
}

TEST(EntityStoreHot, DebitWrapsAndIsNotAWriteOfThisPass) {
  EntityStore store;
  HotRow row;
  row.estimated_health.value = 10;
  store.insert_with_hot(entity(1), row);
  // At epoch 0 written_this_pass answers false whatever happened, so the check below needs a later
  // epoch to mean something.
  store.advance_pass_epoch();
  store.debit_estimated_health(1, 25);
  EXPECT_EQ(store.estimated_health(1)->value, -15);
  EXPECT_FALSE(store.written_this_pass(1));
  // -15 - 2147483647 is below the 32-bit range and wraps around to 2147483634, which is INT32_MAX
  // - 13.
  store.debit_estimated_health(1, INT32_MAX);
  EXPECT_EQ(store.estimated_health(1)->value, INT32_MAX - 13);
}

}  // namespace

namespace {

using namespace store_test;

TEST(EntityStoreHot, EstimatedHealthRecoversTowardHealth) {
  struct Case {
    std::int32_t estimate;
    std::int32_t health;
    std::uint32_t frame;
    bool moved;
    std::int32_t after;
  };
  // An estimate above health drops to it in one call, 120 to 100. One below it climbs, and on some
  // frames only: 99 reaches 100 on frame 5 but stays on frame 8. The step varies too: -40 gains 11
  // on frame 4, while 50 gains 1 on frame 7.
  const Case cases[] = {
      {-40, 100, 4, true, -29}, {-40, 100, 3, false, -40}, {120, 100, 0, true, 100},  {120, 100, 5, true, 100},
      {99, 100, 5, true, 100},  {99, 100, 8, false, 99},   {100, 100, 4, false, 100}, {50, 100, 7, true, 51},
  };
  for (const Case& c : cases) {
    EntityStore store;
    GameEntity e = entity(1);
    e.health.current = c.health;
    HotRow row;
    row.estimated_health.value = c.estimate;
    store.insert_with_hot(std::move(e), row);
    store.advance_pass_epoch();
    store.sleep_until(1, 999, 1);
    store.owe_visit(1);
    store.advance_pass_epoch();
    EXPECT_EQ(store.recover_estimated_health(1, c.frame), c.moved) << c.estimate << " at " << c.frame;
    EXPECT_EQ(store.estimated_health(1)->value, c.after);
    EXPECT_EQ(store.written_this_pass(1), c.moved);
    // A call that leaves the estimate alone must also leave the sleep alone, or entities would
    // wake for nothing.
    EXPECT_EQ(store.sleep_cell(0).wake_frame, c.moved ? 0u : 999u);
    EXPECT_EQ(store.owed_visits(1), 1u);  // visits stay owed
  }
}

TEST(EntityStoreHot, RecoveryAtASlotUsesThePlannedHealthWhileCurrent) {
  EntityStore store;
  GameEntity e = entity(1);
  e.health.current = 100;
  HotRow row;
  row.estimated_health.value = 150;
  store.insert_with_hot(std::move(e), row);
  const auto slot = store.focused_slot(1);
  // While the handle is current, the health passed in wins over the entity's own 100, so 150 falls
  // to 80.
  EXPECT_TRUE(store.apply_estimated_health_recover_at_slot(slot, 1, 80, 0));
  EXPECT_EQ(store.estimated_health(1)->value, 80);
  // A stale handle reads the entity's own health.
  EXPECT_TRUE(store.apply_estimated_health_recover_at_slot({slot.generation + 1, slot.index}, 1, 10, 4));
  // Had the passed health of 10 been used, the estimate would have dropped to 10. Against the
  // entity's own 100 it climbs from 80 to 81.
  EXPECT_EQ(store.estimated_health(1)->value, 81);
  EXPECT_FALSE(store.recover_estimated_health(2, 4));
}

// The same counter of 3 counts for the unit but not for the infantry, so the answer depends on
// category as well as on the column. The missing id 4 answers false.
TEST(EntityStoreHot, EmpReadsTheDeathCounterColumn) {
  EntityStore store;
  HotRow counting;
  counting.unit_death_counter = 3;
  HotRow idle;
  idle.unit_death_counter = UINT32_MAX;  // -1: not counting
  store.insert_with_hot(entity(1), counting);
  store.insert_with_hot(entity(2, 0, EntityCategory::Infantry), counting);
  store.insert_with_hot(entity(3), idle);
  EXPECT_TRUE(store.is_under_emp(1));
  EXPECT_FALSE(store.is_under_emp(2));
  EXPECT_FALSE(store.is_under_emp(3));
  EXPECT_FALSE(store.is_under_emp(4));
}

}  // namespace
