/*
 * Exercises the store's write methods on three fixed entities: unit 1, structure 2 and infantry 3.
 * Between them the tests check the stored value, whether a sleeping entity was woken, and which
 * ids reached the two touch logs. Taking a log empties it, so a test drains the logs before the
 * write it measures. A write that is skipped must leave a sleeper asleep, and a writer used on the
 * wrong category aborts the process.
 */
#include <gtest/gtest.h>

#include "entity_store_test_support.h"

namespace {

using sim::entity_store::EntityCategory;
using sim::entity_store::EntitySlot;
using sim::entity_store::EntityStore;
using sim::entity_store::PlannedInfantryTurn;
using sim::touch_log::Touched;

struct StoreWrites : ::testing::Test {
  EntityStore store;
  void SetUp() override {
    store_test::insert(store, 1, 0, EntityCategory::Unit);
    auto building = store_test::entity(2, 0, EntityCategory::Structure);
    building.building.write() = sim::game_entity::BuildingPart::for_structure();
    building.mission_leaf = sim::mission::leaf::BuildingMissionLeaf{};
    store.insert_with_hot(std::move(building), store_test::HotRow{});
    auto infantry = store_test::entity(3, 0, EntityCategory::Infantry);
    infantry.mission_leaf = sim::mission::leaf::InfantryMissionLeaf{};
    infantry.infantry.emplace();
    store.insert_with_hot(std::move(infantry), store_test::HotRow{});
    (void)store.touch_logs()[0].take();
    (void)store.touch_logs()[1].take();
  }
  std::size_t slot_of(std::uint64_t id) { return store.focused_slot(id).index; }
  void sleep(std::uint64_t id) { store.sleep_until(id, 500, 0); }
  bool sleeping(std::uint64_t id) { return store.sleep_cell(slot_of(id)).sleeping(); }
};

TEST_F(StoreWrites, IdleBuildingBody) {
  // The stage is moved off its defaults first, so the zero value and rate read back below must
  // come from the call.
  store.stage_mut(2)->restart(7, 3, 9);
  store.initialize_building_idle_body(2, 40);
  const auto& body = *store.get(2)->building->building_body;
  EXPECT_EQ(body.state, 1);
  EXPECT_EQ(body.queued, -1);
  const auto stage = *store.stage(2);
  EXPECT_EQ(stage.timer, sim::timer::CdTimer::started(40, 0));
  EXPECT_EQ(stage.value_, 0);
  EXPECT_EQ(stage.rate_, 0);
  // An id that is not stored is ignored, while a stored entity of another category aborts.
  store.initialize_building_idle_body(99, 40);
  EXPECT_DEATH(store.initialize_building_idle_body(1, 40), "building body requires Structure");
}

TEST_F(StoreWrites, TintSampleIsWrittenOnlyWhenItChanges) {
  store.capture_building_tint_sample(2, 10, false);
  ASSERT_TRUE(store.get(2)->building_art->tint_sample);
  sleep(2);
  // Neither the flash state nor the airstrike flag differs from the first sample, so nothing is
  // written: the frame stays 10 and the sleeper sleeps on.
  store.capture_building_tint_sample(2, 11, false);
  EXPECT_TRUE(sleeping(2));
  EXPECT_EQ(store.get(2)->building_art->tint_sample->frame, 10u);

  store.capture_building_tint_sample(2, 12, true);
  EXPECT_FALSE(sleeping(2));
  sleep(2);
  store.capture_building_tint_sample(2, 13, true);
  EXPECT_FALSE(sleeping(2)) << "an active airstrike writes every sample";
  EXPECT_EQ(store.get(2)->building_art->tint_sample->frame, 13u);

  // Frames left on the flash make the next sample record itself as flashed.
  store.flashing_mut(2)->frames_ = 2;
  store.capture_building_tint_sample(2, 14, false);
  EXPECT_TRUE(store.get(2)->building_art->tint_sample->flashed);
  store.capture_building_tint_sample(1, 14, false);
  EXPECT_FALSE(store.get(1)->building_art.is_present());
}

TEST_F(StoreWrites, DisguisedEntitiesDoNotFlash) {
  // The refused flash writes nothing at all, so the count stays 0 and the sleeper is not woken;
  // unit 1, with no disguise, takes all 6 frames.
  store.get_mut(3)->seldom->disguise.emplace().disguised = true;
  sleep(3);
  store.flash_base(3, 6);
  EXPECT_EQ(store.hot_of(3)->flashing.frames(), 0);
  EXPECT_TRUE(sleeping(3));
  store.flash_base(1, 6);
  EXPECT_EQ(store.hot_of(1)->flashing.frames(), 6);
}

TEST_F(StoreWrites, PlannedInfantryTurn) {
  // get_mut marks the entity in both logs, so they are drained again once this reference has been
  // taken.
  auto& leaf = std::get<sim::mission::leaf::InfantryMissionLeaf>(store.get_mut(3)->mission_leaf);
  leaf.doing = 5;
  leaf.firing_sequence_latch = 1;
  (void)store.touch_logs()[0].take();
  (void)store.touch_logs()[1].take();

  // Live entities have nonzero generations, so the default slot matches none of them; the writes
  // below still reach entity 3 through its id.
  const EntitySlot stale{};
  // 42 is accepted further down, while 43 and -2 are refused. A refused value leaves doing at 5,
  // yet the stage still restarts with the number paired with it: 6 ends up in both the timer and
  // the rate.
  for (const std::int32_t bad : {43, -2}) {
    store.apply_pure_infantry_turn_at_slot(stale, 3, {.frame = 20, .fear_tick = true, .leaf = {{bad, 6}}});
    EXPECT_EQ(leaf.doing, 5);
    EXPECT_EQ(store.stage(3)->timer, sim::timer::CdTimer::started(20, 6));
    EXPECT_EQ(store.stage(3)->rate_, 6);
  }
  EXPECT_EQ(store.get(3)->infantry->fear_level, 0);
  store.apply_pure_infantry_turn_at_slot(
      store.focused_slot(3), 3, {.frame = 21, .clear_firing = true, .face = true, .facing = 0x40, .leaf = {{42, 3}}});
  EXPECT_EQ(leaf.doing, 42);
  EXPECT_EQ(leaf.firing_sequence_latch, 0);
  // The facing byte 0x40 becomes the high byte of the 16-bit facing.
  EXPECT_EQ(store.get(3)->body_facing.current, 0x4000);
  EXPECT_EQ(store.get(3)->body_facing.start_frame, 21u);
  // Turn writes reach the first log alone, unlike get_mut, which marks both.
  EXPECT_EQ(store.touch_logs()[0].take(), Touched::ids({3}));
  EXPECT_EQ(store.touch_logs()[1].take(), Touched::ids({}));

  // EXPECT_DEATH runs its statement in a child process, so the store in this process is not
  // changed by it.
  EXPECT_DEATH(store.apply_pure_infantry_turn_at_slot(stale, 2, {.clear_firing = true, .leaf = {}}),
               "Foot firing writer used for a Building");
  EXPECT_DEATH(store.apply_pure_infantry_turn_at_slot(stale, 1, {.leaf = {{1, 1}}}),
               "Infantry Mission leaf writer used for another category");
}

TEST_F(StoreWrites, AWriteReachesEachListingLogAndWakesItsObject) {
  for (const std::size_t listing : {std::size_t{0}, std::size_t{1}}) {
    // One log stands for every id while the other is empty, which shows that each log records the
    // same write on its own.
    store.touch_logs()[1 - listing].make_all();
    (void)store.touch_logs()[listing].take();
    (void)store.get_mut(2);
    EXPECT_EQ(store.touch_logs()[listing].take(), Touched::ids({2})) << listing;
    EXPECT_TRUE(store.touch_logs()[1 - listing].take().is_all()) << listing;
  }
  // With both logs standing for every id the write still wakes the object.
  store.touch_logs().make_all();
  sleep(2);
  (void)store.get_mut(2);
  EXPECT_FALSE(sleeping(2));
  EXPECT_TRUE(store.touch_logs()[0].take().is_all());
  EXPECT_TRUE(store.touch_logs()[1].take().is_all());
}

TEST_F(StoreWrites, LeavingObjectLosesEveryContact) {
  // Links run both ways around 3: the contacts of 1 and the tether of 2 point at it, and its own
  // contacts and tether point back.
  store.get_mut(1)->seldom->radio_contacts.write().slots = {2, 3};
  store.get_mut(2)->seldom->tether.partner = 3;
  store.get_mut(3)->seldom->radio_contacts.write().slots = {1, 2};
  store.get_mut(3)->seldom->tether.partner = 1;
  (void)store.touch_logs()[1].take();

  store.clear_radio_contacts_for(3);
  // A dropped contact becomes nullopt in its place, so the slot count and the link from 1 to 2
  // survive.
  EXPECT_EQ(store.get(1)->seldom->radio_contacts->slots, (std::vector<std::optional<std::uint64_t>>{2, std::nullopt}));
  EXPECT_EQ(store.get(2)->seldom->tether.partner, std::nullopt);
  EXPECT_EQ(store.get(3)->seldom->radio_contacts->slots,
            (std::vector<std::optional<std::uint64_t>>{std::nullopt, std::nullopt}));
  EXPECT_EQ(store.get(3)->seldom->tether.partner, std::nullopt);
  EXPECT_EQ(store.touch_logs()[1].take(), Touched::ids({3, 1, 2}));
}

}  // namespace
