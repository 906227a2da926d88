/*
 * Checks how the store inserts, removes, replaces, compacts and looks up entities, and how it
 * walks them in id order. Slots are kept sorted by id, and a removed entity leaves its slot vacant
 * until enough of them gather to compact. A slot handle pairs an index with a generation, so it
 * stops matching once its entity is removed or replaced, while a lookup by id finds the current
 * slot. Tests that reshape the store end with expect_invariants, which takes the store as a whole.
 */
#include "sim/entity_store/entity_store.h"

#include <gtest/gtest.h>

#include "entity_store_test_support.h"

namespace {

using namespace store_test;
using sim::entity_store::DescendingIds;
using sim::entity_store::EntitySlot;
using sim::entity_store::Touched;
using Ids = std::vector<std::uint64_t>;

// Category filter for the descending walks that should skip nothing.
constexpr auto kAny = [](EntityCategory) { return true; };

TEST(EntityStore, NewStoreFindsNothing) {
  EntityStore store;
  EXPECT_EQ(store.get(0), nullptr);
  EXPECT_EQ(store.get(42), nullptr);
  EXPECT_FALSE(store.contains(42));
  // A default EntitySlot names no slot and is what a lookup returns when it finds nothing.
  EXPECT_EQ(store.focused_slot(42), EntitySlot{});
  EXPECT_TRUE(store.owned_ids(InternedId{0}, EntityCategory::Unit).empty());
  EXPECT_TRUE(store.values_mut().empty());
  EXPECT_EQ(store.get_mut(42), nullptr);
  // New logs start at all, not empty, so a first reader treats the whole store as changed.
  for (sim::touch_log::TouchLog* log : {&store.touch_logs()[0], &store.touch_logs()[1], &store.look_log()}) {
    EXPECT_EQ(log->take(), Touched::all());
  }
  expect_invariants(store);
}

TEST(EntityStore, InsertKeepsSlotsInIdOrderAndTheFocusFollows) {
  EntityStore store;
  for (const std::uint64_t id : {10, 20, 30}) insert(store, id);
  store.focus_on(30);
  EXPECT_EQ(store.focused_slot(30).index, 2u);

  // Id 15 goes into slot 1 and pushes 20 and 30 up by one. The focus was on slot 2, which now
  // belongs to 20, so a remembered index that did not move along would return the wrong entity.
  insert(store, 15);
  EXPECT_EQ(store.columns().ids, (Ids{10, 15, 20, 30}));
  EXPECT_EQ(store.focused_slot(15).index, 1u);
  EXPECT_EQ(store.focused_slot(20).index, 2u);
  EXPECT_EQ(store.focused_slot(30).index, 3u);
  EXPECT_EQ(store.get(30)->stable_id, 30u);
  expect_invariants(store);
}

TEST(EntityStore, FocusOnAMissingIdAnswersNothingUntilItIsInserted) {
  EntityStore store;
  insert(store, 1);
  // The focus may name an id that is not stored. That miss must not be remembered, or the
  // insertion below would stay invisible to lookups of 5.
  store.focus_on(5);
  EXPECT_EQ(store.get(5), nullptr);
  EXPECT_EQ(store.focused_slot(5), EntitySlot{});
  insert(store, 5);
  ASSERT_NE(store.get(5), nullptr);
  EXPECT_EQ(store.get(5)->stable_id, 5u);
  EXPECT_TRUE(store.focused_slot(5).names_a_slot());
}

TEST(EntityStore, RemovalLeavesAVacantSlotAndStaleHandles) {
  EntityStore store;
  for (const std::uint64_t id : {10, 20, 30}) insert(store, id, 3);
  const EntitySlot old = store.focused_slot(20);
  ASSERT_NE(store.get_slot(old), nullptr);

  const auto removed = store.remove(20);
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->stable_id, 20u);
  // Removing an id a second time is harmless and returns null.
  EXPECT_EQ(store.remove(20), nullptr);
  EXPECT_EQ(store.columns().ids, (Ids{10, 20, 30}));  // vacant, not shifted
  EXPECT_EQ(stored_ids(store), (Ids{10, 30}));
  EXPECT_EQ(store.get_slot(old), nullptr);
  // resolve_slot falls back to the id when the handle is stale, but 20 is no longer stored, so
  // there is nothing to find.
  EXPECT_EQ(store.resolve_slot(old, 20), EntitySlot{});
  EXPECT_EQ(store.owned_ids(InternedId{3}, EntityCategory::Unit).size(), 2u);
  expect_invariants(store);

  // The vacant slot of 20 is filled again at the same index under a new generation. That keeps the
  // old handle dead although its index points at an entity with the same id.
  insert(store, 20, 3);
  const EntitySlot fresh = store.resolve_slot(old, 20);
  EXPECT_EQ(fresh.index, old.index);
  EXPECT_NE(fresh.generation, old.generation);
  EXPECT_EQ(store.get_slot(old), nullptr);
  expect_invariants(store);

  // A stale handle of a stored id finds the id's current slot.
  const auto at = store.get_at_slot(old, 20);
  ASSERT_TRUE(at);
  EXPECT_EQ(at->first, fresh);
  EXPECT_EQ(at->second->stable_id, 20u);
}

TEST(EntityStore, InsertingAStoredIdReplacesItInPlace) {
  EntityStore store;
  insert(store, 1, 0, EntityCategory::Unit, true);
  insert(store, 2);
  const EntitySlot before = store.focused_slot(1);
  // Gives the old record a sleep, which the replacement must not inherit: its wake frame has to be
  // 0 again.
  store.sleep_until(1, 500, 3);
  HotRow hot;
  hot.body_frame_counter = 9;
  store.insert_with_hot(entity(1, 4, EntityCategory::Infantry), hot);
  const EntitySlot after = store.focused_slot(1);
  EXPECT_EQ(after.index, before.index);
  // The index stays and the generation changes, so handles to the replaced record no longer match.
  EXPECT_NE(after.generation, before.generation);
  EXPECT_EQ(store.get(1)->owner, InternedId{4});
  EXPECT_EQ(store.sleep_cell(after.index).wake_frame, 0u);
  EXPECT_EQ(store.body_frame_counter(1), 9u);
  // Entity 2 is the one left under owner 0; the replaced record must have left the list of its old
  // owner.
  EXPECT_TRUE(store.owned_ids(InternedId{0}, EntityCategory::Unit).size() == 1);
  EXPECT_EQ(store.columns().animated_count, 0u);
  expect_invariants(store);
}

TEST(EntityStore, CompactsOnlyWhenVacantSlotsPileUp) {
  struct Case {
    std::uint64_t slots;
    std::uint64_t removals;
    bool compacted;
  };
  // 255 slots, 63 vacant, then the 64th removal: 4 * 64 >= 255.
  // 300 slots and 70 removals: 4 * 70 < 300.
  for (const Case c : {Case{255, 64, true}, Case{255, 63, false}, Case{300, 70, false}, Case{300, 75, true}}) {
    EntityStore store;
    for (std::uint64_t id = 1; id <= c.slots; ++id) insert(store, id, static_cast<std::uint32_t>(id % 3));
    // The focus is on the last slot, which moves furthest when the store compacts. The ids removed
    // below are 2, 5, 8 and so on, so the focused id survives.
    store.focus_on(c.slots);
    for (std::uint64_t i = 0; i < c.removals; ++i) store.remove(2 + 3 * i);
    // Exactly a quarter is enough: the 75th removal from 300 slots gives 4 * 75 = 300 and compacts
    // down to 225. Without compaction the vacant slots still count here, but not in len().
    EXPECT_EQ(store.columns().slot_count(), c.compacted ? c.slots - c.removals : c.slots)
        << c.slots << "/" << c.removals;
    EXPECT_EQ(store.len(), c.slots - c.removals);
    EXPECT_EQ(store.get(c.slots)->stable_id, c.slots);
    expect_invariants(store);
  }
}

// Every lookup answers what the id map holds, whether the slots run densely
// from the first id, have gaps, hold vacant ids or were compacted; the focus
// stays on an id that is never asked for.
TEST(EntityStore, LookupsAnswerTheIdMapInEveryLayout) {
  EntityStore store;
  store.focus_on(1'000'000);
  const auto expect_lookups_agree = [&](const char* layout) {
    // The map serves as the reference; the lookups may take other ways to the slot but must agree
    // with it.
    const auto& map = store.columns().slot_map;
    // The range covers ids below the first, inside the gaps and above the highest one inserted,
    // 299.
    for (std::uint64_t id = 0; id <= 320; ++id) {
      const auto found = map.find(id);
      const EntitySlot expected = found == map.end() ? EntitySlot{} : found->second;
      ASSERT_EQ(store.focused_slot(id), expected) << layout << ", id " << id;
      ASSERT_EQ(store.contains(id), expected.names_a_slot()) << layout << ", id " << id;
      const auto* entity = store.get(id);
      ASSERT_EQ(entity != nullptr, expected.names_a_slot()) << layout << ", id " << id;
      if (entity != nullptr) {
        ASSERT_EQ(entity->stable_id, id) << layout;
      }
      const auto hot = store.get_in_hot_slot(id);
      ASSERT_EQ(hot.has_value(), expected.names_a_slot()) << layout << ", id " << id;
      if (hot) {
        ASSERT_EQ(hot->first, expected) << layout;
      }
    }
  };
  expect_lookups_agree("empty");
  // Here the slot index is simply id - 10, a relation that the steps below break one after
  // another.
  for (std::uint64_t id = 10; id < 20; ++id) insert(store, id);
  expect_lookups_agree("dense");
  insert(store, 25);
  insert(store, 40);
  expect_lookups_agree("gaps above");
  // The new first id shifts the slots behind it, so a position worked out from the earlier first
  // id would be wrong.
  insert(store, 5);
  expect_lookups_agree("an id below the first");
  store.remove(12);
  // Leaves slot 0 vacant but still holding id 5, so the first slot's id is one that must not be
  // found.
  store.remove(5);
  expect_lookups_agree("vacant slots, the first one among them");
  insert(store, 12);
  expect_lookups_agree("a vacant slot refilled");
  for (std::uint64_t id = 100; id < 300; ++id) insert(store, id);
  for (std::uint64_t id = 100; id < 180; ++id) store.remove(id);
  // Without compaction there would be 213 slots: ten for 10 to 19, one each for 25, 40 and 5, and
  // two hundred from 100 on.
  ASSERT_LT(store.columns().slot_count(), 213u) << "compacted";
  expect_lookups_agree("compacted");
  ASSERT_NE(store.get_mut(200), nullptr);
  // A write lookup of a removed id must give null, even though the compaction has handed its old
  // slot to another entity.
  EXPECT_EQ(store.get_mut(100), nullptr);
  EXPECT_EQ(store.get_mut(12)->stable_id, 12u);
  expect_invariants(store);
}

TEST(EntityStore, OwnerChangeMovesBetweenRegistriesAndCounts) {
  EntityStore store;
  insert(store, 5, 1, EntityCategory::Structure);
  insert(store, 6, 1, EntityCategory::Structure);
  for (auto* log : {&store.touch_logs()[0], &store.touch_logs()[1], &store.look_log()}) log->take();

  // Setting the owner it already has counts as a touch but not as an owner change, so the look log
  // stays empty.
  store.change_owner(5, InternedId{1});
  EXPECT_EQ(store.owner_changes(), 0u);
  EXPECT_EQ(store.look_log().take(), Touched::ids({}));
  EXPECT_EQ(store.touch_logs()[0].take(), Touched::ids({5}));

  store.change_owner(5, InternedId{2});
  EXPECT_EQ(store.owner_changes(), 1u);
  EXPECT_EQ(store.get(5)->owner, InternedId{2});
  // Both registries must be updated: 5 has left the list of owner 1 and appears under owner 2.
  EXPECT_EQ(Ids(store.owned_ids(InternedId{1}, EntityCategory::Structure).begin(),
                store.owned_ids(InternedId{1}, EntityCategory::Structure).end()),
            Ids{6});
  EXPECT_EQ(store.owned_ids(InternedId{2}, EntityCategory::Structure).size(), 1u);
  EXPECT_EQ(store.look_log().take(), Touched::ids({5}));
  expect_invariants(store);

  store.change_owner(99, InternedId{2});  // only noted
  // The missing id 99 is noted without being looked up. This log was last drained at the start, so
  // it also holds 5, once for the two calls.
  EXPECT_EQ(store.touch_logs()[1].take(), Touched::ids({5, 99}));
}

TEST(EntityStore, RemovedRecordCarriesItsOwedVisits) {
  EntityStore store;
  insert(store, 3);
  store.owe_visit(3);
  store.owe_visit(3);
  const auto removed = store.remove(3);
  // Visits still owed are folded into the record handed back, since the store keeps no place for
  // them after the removal.
  EXPECT_EQ(removed->mission.ai_counter, 2u);
  EXPECT_TRUE(store.owned_ids(InternedId{0}, EntityCategory::Unit).empty());
}

TEST(EntityStore, RebuiltRegistriesEqualTheKeptOnes) {
  EntityStore store;
  const EntityCategory kinds[] = {EntityCategory::Unit, EntityCategory::Infantry, EntityCategory::Structure,
                                  EntityCategory::Aircraft};
  // Inserts from the highest id down, so each one goes in front of the rest and the registries
  // cannot rely on arrival order.
  for (std::uint64_t id = 40; id > 0; --id) insert(store, id * 7, static_cast<std::uint32_t>(id % 2), kinds[id % 4]);
  for (std::uint64_t id = 7; id <= 280; id += 21) store.remove(id);
  const auto& c = store.columns();
  // The lambda reads through a reference to the columns and copies the lists when called, so the
  // second call sees the rebuilt ones.
  auto lists = [&c] {
    return std::vector<Ids>{c.all_ids.to_vector(), c.mobile_ids.to_vector(), c.structure_ids.to_vector(),
                            c.infantry_ids.to_vector()};
  };
  const std::vector<Ids> before = lists();
  store.rebuild_class_registries();
  // The lists kept up to date through insertions and removals must match those built from scratch,
  // order included.
  EXPECT_EQ(lists(), before);
  expect_invariants(store);
}

TEST(EntityStore, DescendingIdsRefindItsPlaceById) {
  EntityStore store;
  for (const std::uint64_t id : {3, 5, 9}) insert(store, id);
  DescendingIds all(kAny);
  EXPECT_EQ(all.next(store), 9u);
  EXPECT_EQ(all.next(store), 5u);
  EXPECT_EQ(all.next(store), 3u);
  EXPECT_EQ(all.next(store), std::nullopt);

  DescendingIds removal(kAny);
  EXPECT_EQ(removal.next(store), 9u);
  // Removes the id that would come next. The walk remembers the last id it gave, 9, and looks for
  // the next one below it, so it goes on to 3.
  store.remove(5);
  EXPECT_EQ(removal.next(store), 3u);

  insert(store, 5);
  DescendingIds insertion(kAny);
  insertion.next(store);
  insertion.next(store);
  // The walk has reached 5, so 7 lies behind it and is not visited. The same search by id keeps it
  // from repeating 5 after the slots shift.
  insert(store, 7);  // above the cursor
  EXPECT_EQ(insertion.next(store), 3u);

  insert(store, 4, 0, EntityCategory::Structure);
  DescendingIds structures([](EntityCategory c) { return c == EntityCategory::Structure; });
  EXPECT_EQ(structures.next(store), 4u);
  EXPECT_EQ(structures.next(store), std::nullopt);
}

TEST(EntityStoreDeathTest, VacantSlotWriteStops) {
  EntityStore store;
  insert(store, 1);
  insert(store, 2);
  // The slot stays in place without an entity, so index 0 is within range but has nothing to write
  // to.
  store.remove(1);
  EXPECT_DEATH(store.into_mut(0), "the walk visits filled slots only");
}

TEST(EntityStore, ViewsYieldStoredEntitiesInAscendingIdOrder) {
  EntityStore store;
  const Ids empty;
  EXPECT_EQ(store.keys_sorted(), empty);
  // A walk over an empty store must be empty, also when it starts from id 0.
  EXPECT_TRUE(store.iter_sorted_from(0).empty());
  EXPECT_TRUE(store.unit_registry_ids().empty());

  insert(store, 50, 0, EntityCategory::Structure);
  insert(store, 10, 0, EntityCategory::Infantry);
  insert(store, 30);
  insert(store, 20, 0, EntityCategory::Aircraft);
  insert(store, 40);
  // Leaves a vacant slot in the middle, which the views below have to skip.
  store.remove(30);

  Ids walked;
  for (const auto item : store.stored()) walked.push_back(item.id);
  EXPECT_EQ(walked, (Ids{10, 20, 40, 50}));
  EXPECT_EQ(store.stored().size(), 4u);
  Ids values;
  for (const GameEntity& e : store.values()) values.push_back(e.stable_id);
  EXPECT_EQ(values, walked);

  struct From {
    std::uint64_t first;
    Ids expected;
  };
  // The start need not be a stored id: 25 was never inserted and 30 is vacant, and both begin at
  // 40. A start above the last id gives an empty walk.
  for (const From& c :
       {From{20, {20, 40, 50}}, From{25, {40, 50}}, From{30, {40, 50}}, From{0, {10, 20, 40, 50}}, From{51, {}}}) {
    Ids from;
    for (const auto item : store.iter_sorted_from(c.first)) from.push_back(item.id);
    EXPECT_EQ(from, c.expected) << c.first;
  }

  Ids foot;
  for (const std::uint64_t id : store.ids_of_categories([](EntityCategory c) { return map::entities::is_foot(c); }))
    foot.push_back(id);
  // The filter takes infantry, aircraft and units, and leaves out the structure 50.
  EXPECT_EQ(foot, (Ids{10, 20, 40}));
  Ids units;
  for (const GameEntity& e : store.values_of_category(EntityCategory::Unit)) units.push_back(e.stable_id);
  EXPECT_EQ(units, (Ids{40}));
  EXPECT_EQ(store.unit_registry_ids(), (Ids{40}));
}

}  // namespace

namespace {

TEST(EntityStoreDeathTest, AirQueryAtACellWithoutGroundHeightStops) {
  store_test::EntityStore store;
  // The two calls differ in the last number of the cell alone. With 0 the query answers with an
  // empty list, and with 21 it must stop the process instead of returning one.
  EXPECT_TRUE(store.airborne_in_query_order({10, 10, 0, 0}, 5, 100, 100).empty());
  EXPECT_DEATH((void)store.airborne_in_query_order({10, 10, 0, 21}, 5, 100, 100), "admitted Cell ground coordinate");
}

}  // namespace
