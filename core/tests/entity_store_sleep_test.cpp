/*
 * Checks the bookkeeping around sleeping entities: fitness to sleep, owed visits, write stamps,
 * wake frames and the logs of touched ids. A get_mut ties these together, since it wakes the
 * entity, stamps it with the current pass, folds its owed visits into the mission counter and
 * notes its id in the touch logs. Sleep cells are read by slot index, and slots follow id order,
 * so id 1 is in cell 0. Taking a log empties it, so tests drain the logs before the step they
 * examine.
 */
#include <gtest/gtest.h>

#include "entity_store_test_support.h"

namespace {

using namespace store_test;
using sim::entity_store::EntitySlot;
using sim::entity_store::Touched;

TEST(EntityStoreSleep, FitToSleepNeedsTwoConsecutiveFrames) {
  EntityStore store;
  insert(store, 1);
  EXPECT_FALSE(store.fit_to_sleep(1, 100));
  EXPECT_TRUE(store.fit_to_sleep(1, 101));
  // Frame 102 was skipped, so the count starts over. Frame 104 would complete a new pair with 103,
  // but unfit_to_sleep has cleared it by then.
  EXPECT_FALSE(store.fit_to_sleep(1, 103));
  store.unfit_to_sleep(1);
  EXPECT_FALSE(store.fit_to_sleep(1, 104));
  EXPECT_FALSE(store.fit_to_sleep(9, 0));
}

TEST(EntityStoreSleep, OwedVisitsFoldIntoTheNextWrite) {
  EntityStore store;
  insert(store, 1);
  store.owe_visit(1);
  store.count_mission_ai_visit(1);
  store.owe_visit(1);
  store.unowe_visit(1);
  // Three visits are added, one of them by count_mission_ai_visit, and one is taken back. They
  // stay out of ai_counter until the write.
  EXPECT_EQ(store.owed_visits(1), 2u);
  EXPECT_EQ(store.get(1)->mission.ai_counter, 0u);
  store.get_mut(1);
  EXPECT_EQ(store.get(1)->mission.ai_counter, 2u);
  EXPECT_EQ(store.owed_visits(1), 0u);
}

TEST(EntityStoreSleep, WritesWakeAndStampSleepers) {
  EntityStore store;
  insert(store, 1);
  insert(store, 2, 0, EntityCategory::Structure);
  EXPECT_FALSE(store.written_this_pass(1));  // epoch 0 answers false
  store.advance_pass_epoch();
  store.sleep_until(1, 300, 7);
  store.mark_quiet(1);
  EXPECT_EQ(store.sleep_cell(0).power_note, 7);
  EXPECT_EQ(store.get_and_quiet(1)->second, 1);
  // Starts a pass in which nothing has been written yet, so that the stamp seen below belongs to
  // get_mut.
  store.advance_pass_epoch();
  EXPECT_FALSE(store.written_this_pass(1));

  store.get_mut(1);
  const auto& cell = store.sleep_cell(0);
  EXPECT_EQ(cell.wake_frame, 0u);
  EXPECT_EQ(cell.power_note, 0);
  EXPECT_EQ(cell.quiet, 0);
  EXPECT_TRUE(store.written_this_pass(1));
  EXPECT_FALSE(store.written_this_pass(2));

  store.sleep_until(2, 10, 1);
  store.wake_all();
  EXPECT_EQ(store.sleep_cell(1).wake_frame, 0u);
}

TEST(EntityStoreSleep, EpochWrapResetsEveryStamp) {
  EntityStore store;
  insert(store, 1);
  // Brings the epoch to 65535, the highest 16-bit value.
  for (int i = 0; i < 65535; ++i) store.advance_pass_epoch();
  store.get_mut(1);
  EXPECT_EQ(store.sleep_cell(0).write_stamp, 65535);
  // The epoch goes on to 1 and skips 0, which stands for no pass. Stamps are cleared with it, or
  // an old one would match again once the epoch came back to its number.
  store.advance_pass_epoch();
  EXPECT_EQ(store.pass_epoch(), 1);
  EXPECT_EQ(store.sleep_cell(0).write_stamp, 0);
  EXPECT_FALSE(store.written_this_pass(1));
}

TEST(EntityStoreSleep, VisitTicksTheStageWithoutWritingTheEntity) {
  EntityStore store;
  HotRow row;
  row.stage.restart(4, 100, 10);
  store.insert_with_hot(entity(1), row);
  store.touch_logs()[0].take();
  store.advance_pass_epoch();
  store.sleep_until(1, 500, 2);
  const EntitySlot slot = store.focused_slot(1);

  // With false the visit is counted, but the stage stays at 4 and the sleep goes on.
  store.count_visit_and_tick_stage_at_slot(slot, 1, false, 110);
  EXPECT_EQ(store.owed_visits(1), 1u);
  EXPECT_EQ(store.sleep_cell(0).wake_frame, 500u);
  EXPECT_EQ(store.stage(1)->value(), 4);

  store.count_visit_and_tick_stage_at_slot(EntitySlot{99, 0}, 1, true, 110);  // stale: by id
  EXPECT_EQ(store.owed_visits(1), 2u);
  EXPECT_EQ(store.sleep_cell(0).wake_frame, 0u);
  // Ten frames have passed since frame 100 at a rate of 10, so the stage moves one step from 4 to
  // 5. This wakes the entity without folding its visits.
  EXPECT_EQ(store.stage(1)->value(), 5);
  EXPECT_EQ(store.get(1)->mission.ai_counter, 0u);
  EXPECT_EQ(store.touch_logs()[0].take(), Touched::ids({}));
}

TEST(EntityStoreSleep, StoreOperationsNoteTheirLogs) {
  EntityStore store;
  auto take_all = [&] {
    return std::vector<Touched>{store.touch_logs()[0].take(), store.touch_logs()[1].take(), store.look_log().take()};
  };
  take_all();
  insert(store, 1);
  insert(store, 2, 0, EntityCategory::Structure);
  EXPECT_EQ(take_all(), (std::vector<Touched>{Touched::ids({1, 2}), Touched::ids({1, 2}), Touched::ids({1, 2})}));

  // Restricts the first log alone: the write to unit 1 reaches just the second, and the two writes
  // to structure 2 are noted once. The look log does not note plain writes.
  store.touch_logs()[0].set_structures_only(true);
  store.get_mut(1);
  store.get_mut(2);
  store.get_mut(2);
  EXPECT_EQ(take_all(), (std::vector<Touched>{Touched::ids({2}), Touched::ids({1, 2}), Touched::ids({})}));

  // Insertion and removal note every category even while only structures
  // count.
  insert(store, 3);
  store.remove(1);
  EXPECT_EQ(take_all(), (std::vector<Touched>{Touched::ids({3, 1}), Touched::ids({3, 1}), Touched::ids({3})}));

  store.owe_visit(2);
  // Walking mutably gives one pointer per slot, null for a vacant one. Since any entity may be
  // changed through it, the logs go to all instead of listing ids.
  std::vector<GameEntity*> handed;
  for (GameEntity* e : store.values_mut()) handed.push_back(e);
  ASSERT_EQ(handed.size(), 3u);
  EXPECT_EQ(handed[0], nullptr);  // 1 was removed; its slot stays vacant
  EXPECT_EQ(handed[1]->mission.ai_counter, 1u);
  EXPECT_EQ(take_all(), (std::vector<Touched>{Touched::all(), Touched::all(), Touched::all()}));
}

TEST(EntityStoreSleep, UnreadNamesAreAnsweredOnceAndOnlyWhileStored) {
  EntityStore store;
  insert(store, 1);
  insert(store, 2);
  insert(store, 3);
  EXPECT_EQ(store.take_unread_names(), Touched::all());
  EXPECT_FALSE(store.get(1)->names_unread);

  store.get_mut(1)->names_unread = true;
  store.get_mut(2);
  store.get_mut(1);
  store.get_mut(3)->names_unread = true;
  store.remove(3);
  // Entity 2 was opened for writing but not marked, and 3 was marked but removed. Entity 1 was
  // opened twice and is listed once.
  EXPECT_EQ(store.take_unread_names(), Touched::ids({1}));
  EXPECT_FALSE(store.get(1)->names_unread);
}

}  // namespace
