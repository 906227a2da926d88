#include <gtest/gtest.h>

#include "entity_store_test_support.h"

namespace {

using namespace store_test;
using sim::entity_store::EntitySlot;
using sim::entity_store::Touched;
using Ids = std::vector<std::uint64_t>;

void take_logs(EntityStore& store) {
  store.touch_logs()[0].take();
  store.touch_logs()[1].take();
}

TEST(EntityStoreGuarded, FailingTestRecordsNothing) {
  EntityStore store;
  insert(store, 1, 5);
  take_logs(store);
  store.advance_pass_epoch();
  store.sleep_until(1, 80, 1);
  store.owe_visit(1);
  store.advance_pass_epoch();

  EXPECT_EQ(store.get_mut_if(1, [](const GameEntity& e) { return e.owner == InternedId{6}; }), nullptr);
  EXPECT_EQ(store.sleep_cell(0).wake_frame, 80u);
  EXPECT_EQ(store.owed_visits(1), 1u);
  EXPECT_FALSE(store.written_this_pass(1));
  EXPECT_EQ(store.touch_logs()[0].take(), Touched::ids({}));

  ASSERT_NE(store.get_mut_if(1, [](const GameEntity& e) { return e.owner == InternedId{5}; }), nullptr);
  EXPECT_EQ(store.sleep_cell(0).wake_frame, 0u);
  EXPECT_EQ(store.get(1)->mission.ai_counter, 1u);
  EXPECT_EQ(store.touch_logs()[0].take(), Touched::ids({1}));
  EXPECT_EQ(store.touch_logs()[1].take(), Touched::ids({1}));
  EXPECT_EQ(store.get_mut_if(2, [](const GameEntity&) { return true; }), nullptr);
}

TEST(EntityStoreGuarded, SlotWritesFollowMovedEntitiesAndSkipTheNamesLog) {
  EntityStore store;
  insert(store, 10);
  insert(store, 30);
  const EntitySlot old = store.focused_slot(30);
  insert(store, 20);  // moves 30 up one slot
  take_logs(store);

  const auto written = store.with_non_expiry_mut_at_slot(old, 30, [](GameEntity& e) {
    e.owner = InternedId{8};
    return e.stable_id;
  });
  EXPECT_EQ(written, 30u);
  EXPECT_EQ(store.get(30)->owner, InternedId{8});
  EXPECT_EQ(store.get(20)->owner, InternedId{0});
  EXPECT_EQ(store.touch_logs()[0].take(), Touched::ids({30}));
  EXPECT_EQ(store.touch_logs()[1].take(), Touched::ids({}));

  store.remove(30);
  EXPECT_EQ(store.with_non_expiry_mut_at_slot(old, 30, [](GameEntity&) { return 1; }), std::nullopt);
}

TEST(EntityStoreGuarded, WalksVisitInSlotOrder) {
  EntityStore store;
  for (const std::uint64_t id : {4, 2, 8, 6}) insert(store, id);
  store.remove(6);
  take_logs(store);
  Ids visited;
  store.for_each_entry_mut([](std::uint64_t id) { return id != 4; },
                           [&](GameEntity& e) { visited.push_back(e.stable_id); });
  EXPECT_EQ(visited, (Ids{2, 8}));
  EXPECT_EQ(store.touch_logs()[1].take(), Touched::ids({2, 8}));
}

TEST(EntityStoreGuarded, AnimatedWalkSkipsUnanimatedAndFilteredCategories) {
  EntityStore store;
  int calls = 0;
  auto count = [&](EntityStore&, std::size_t) { ++calls; };
  auto moving = [](EntityCategory c) { return c != EntityCategory::Infantry && c != EntityCategory::Structure; };
  insert(store, 1);
  store.for_each_animated_entry_mut(moving, count);
  EXPECT_EQ(calls, 0);

  insert(store, 2, 0, EntityCategory::Infantry, true);
  insert(store, 3, 0, EntityCategory::Structure, true);
  insert(store, 4, 0, EntityCategory::Aircraft, true);
  insert(store, 5, 0, EntityCategory::Unit, true);
  std::vector<std::size_t> slots;
  store.for_each_animated_entry_mut(moving, [&](EntityStore& s, std::size_t slot) {
    slots.push_back(slot);
    s.into_mut(slot);
  });
  EXPECT_EQ(slots, (std::vector<std::size_t>{3, 4}));
}

}  // namespace
