/*
 * Checks what the entity store does around a write: waking a sleeping entity, logging its id,
 * visiting in slot order, and keeping the derived animation-holder and airborne sets up to date.
 * Tests first drain the touch logs, then act, then take the logs again to see only the ids from
 * that step. The derived sets follow the entities through store calls, and rebuild_derived_orders
 * can work them out again from the stored entities alone.
 */
#include <gtest/gtest.h>

#include "entity_store_test_support.h"
#include "sim/entity_store/entity_parts.h"

namespace {

using namespace store_test;
using sim::entity_store::EntitySlot;
using sim::entity_store::Touched;
using Ids = std::vector<std::uint64_t>;

// Drops the ids logged during setup. Both logs need it, because some writes reach log 0 but not
// log 1.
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
  // Starts another pass, so that nothing done during setup can count as written in the current
  // one.
  store.advance_pass_epoch();

  // The test gets a const entity and runs before any bookkeeping. On refusal the entity stays
  // asleep until frame 80, its visit is still owed, and neither the pass mark nor log 0 changes.
  EXPECT_EQ(store.get_mut_if(1, [](const GameEntity& e) { return e.owner == InternedId{6}; }), nullptr);
  EXPECT_EQ(store.sleep_cell(0).wake_frame, 80u);
  EXPECT_EQ(store.owed_visits(1), 1u);
  EXPECT_FALSE(store.written_this_pass(1));
  EXPECT_EQ(store.touch_logs()[0].take(), Touched::ids({}));

  // An accepted write wakes the entity, setting its wake frame to 0, and settles the one owed
  // visit, which shows as an ai_counter of 1.
  ASSERT_NE(store.get_mut_if(1, [](const GameEntity& e) { return e.owner == InternedId{5}; }), nullptr);
  EXPECT_EQ(store.sleep_cell(0).wake_frame, 0u);
  EXPECT_EQ(store.get(1)->mission.ai_counter, 1u);
  EXPECT_EQ(store.touch_logs()[0].take(), Touched::ids({1}));
  EXPECT_EQ(store.touch_logs()[1].take(), Touched::ids({1}));
  // An id that is not stored gives null even with a test that accepts everything.
  EXPECT_EQ(store.get_mut_if(2, [](const GameEntity&) { return true; }), nullptr);
}

TEST(EntityStoreGuarded, SlotWritesFollowMovedEntitiesAndSkipTheNamesLog) {
  EntityStore store;
  insert(store, 10);
  insert(store, 30);
  const EntitySlot old = store.focused_slot(30);
  insert(store, 20);  // moves 30 up one slot
  take_logs(store);

  // The old slot now holds entity 20, so the slot is only a hint and the stable id decides which
  // entity is written. Trusting the slot alone would give entity 20 the new owner.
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
  // After the removal no slot holds id 30, so the answer is empty and whichever entity now sits in
  // the old slot is left alone.
  EXPECT_EQ(store.with_non_expiry_mut_at_slot(old, 30, [](GameEntity&) { return 1; }), std::nullopt);
}

TEST(EntityStoreGuarded, WalksVisitInSlotOrder) {
  EntityStore store;
  for (const std::uint64_t id : {4, 2, 8, 6}) insert(store, id);
  store.remove(6);
  take_logs(store);
  Ids visited;
  // Slots follow ascending ids whatever the order of insertion. The filter sees only the id, and
  // entity 4, which it rejects, is neither visited nor logged.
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
  // The callback gets the store and a slot instead of an entity, so it has to ask for write access
  // itself. Ids 1 to 5 fill slots 0 to 4, which puts the aircraft and the unit in slots 3 and 4.
  store.for_each_animated_entry_mut(moving, [&](EntityStore& s, std::size_t slot) {
    slots.push_back(slot);
    s.into_mut(slot);
  });
  EXPECT_EQ(slots, (std::vector<std::size_t>{3, 4}));
}

}  // namespace

namespace {

using namespace store_test;
using Ids = std::vector<std::uint64_t>;
using sim::entity_store::AnimHolder;

TEST(EntityStoreGuarded, HeldAnimationsEnterTheHolderSetOnce) {
  EntityStore store;
  insert(store, 4);
  insert(store, 6);
  store.touch_logs()[1].take();
  store.get_mut(4)->names_unread = false;
  store.hold_parachute_animation(4, 7);
  store.hold_emp_sparkle(4, 9);
  const auto& holders = store.columns().anim_holders;
  // Pairs are ordered by animation first and holder second, so all holders of one animation sit
  // next to each other.
  EXPECT_EQ(holders, (std::set<AnimHolder>{{7, 4}, {9, 4}}));
  // Holding a sparkle creates the emp part when there is none, with its other fields at their
  // defaults.
  EXPECT_EQ(store.get(4)->emp->remaining, 0);
  EXPECT_EQ(store.get(4)->emp->last_mission, -1);
  EXPECT_TRUE(store.get(4)->names_unread);
  EXPECT_EQ(store.touch_logs()[1].take(), sim::entity_store::Touched::ids({4}));

  // The callback's result is passed back. It changes no animation here, so the set keeps its two
  // pairs.
  EXPECT_EQ(store.write_held_anim(4, [](GameEntity&) { return 5; }), 5);
  EXPECT_EQ(holders.size(), 2u);
  EXPECT_EQ(store.write_held_anim(8, [](GameEntity&) { return 5; }), std::nullopt);

  store.hold_parachute_animation(6, 7);
  // Taking an animation removes its pairs and returns the holders by ascending id, so a second
  // take finds nothing.
  EXPECT_EQ(store.take_anim_holders(7), (Ids{4, 6}));
  EXPECT_EQ(store.take_anim_holders(7), Ids{});
  EXPECT_EQ(holders, (std::set<AnimHolder>{{9, 4}}));

  // A holder that left the store is dropped from the set and not answered.
  store.hold_parachute_animation(6, 11);
  store.insert_with_hot(entity(6), HotRow{});  // the replaced record's pairs stay
  EXPECT_TRUE(holders.contains(AnimHolder{11, 6}));
  // Unlike replacing a record, removing an entity also clears its pairs from the set.
  store.remove(4);
  EXPECT_FALSE(holders.contains(AnimHolder{9, 4}));
}

TEST(EntityStoreGuarded, HolderSetIsRebuiltFromTheEntities) {
  EntityStore store;
  GameEntity e = entity(3);
  e.fall.write().parachute_animation = 20;
  e.emp.write().sparkle = 10;
  store.insert_with_hot(std::move(e), HotRow{});
  EXPECT_EQ(store.columns().anim_holders, (std::set<AnimHolder>{{10, 3}, {20, 3}}));
  // Only the set loses the pair; the entity still names animation 10 as its sparkle, which is why
  // the rebuild brings it back.
  store.take_anim_holders(10);
  store.rebuild_derived_orders();
  EXPECT_EQ(store.columns().anim_holders, (std::set<AnimHolder>{{10, 3}, {20, 3}}));
}

TEST(EntityStoreGuarded, GrappleAndAttachedEffectAnimationsAreHeldInWalkOrder) {
  EntityStore store;
  insert(store, 4);
  GameEntity e = entity(5);
  e.parasite.class_ = std::make_unique<sim::combat::parasite::ParasiteState>();
  e.parasite.class_->grapple.stage = 3;
  e.parasite.class_->grapple.delay = 2;
  e.seldom->onyx.write().attach_effects.entries.resize(2);
  store.insert_with_hot(std::move(e), HotRow{});
  const auto& holders = store.columns().anim_holders;

  // Three answers are possible: empty when the id is not stored, false when the entity has no
  // parasite state, true when the grapple begins. The first two must leave the holder set
  // unchanged.
  EXPECT_EQ(store.begin_parasite_grapple(4, 30), false);  // no parasite state
  EXPECT_EQ(store.begin_parasite_grapple(9, 30), std::nullopt);
  EXPECT_TRUE(holders.empty());
  store.get_mut(5)->names_unread = false;
  EXPECT_EQ(store.begin_parasite_grapple(5, 30), true);
  const auto& grapple = store.get(5)->parasite.class_->grapple;
  // The stage 3 and delay 2 set up earlier are gone: a new grapple resets the whole state and does
  // not continue the old one.
  EXPECT_EQ(grapple, (sim::combat::parasite::GrappleState{30, 1, 0, 0, false}));
  EXPECT_TRUE(store.get(5)->names_unread);

  using Held = std::optional<std::optional<std::uint64_t>>;
  // The outer optional says whether the entity is stored, the inner one which animation was held
  // before. Using in_place fills the outer level and leaves the inner one empty.
  const Held none_before(std::in_place);
  EXPECT_EQ(store.hold_attached_effect_anim(5, 1, 40), none_before);
  // The replaced animation 40 is returned, but its pair stays in the set beside that of 41. The
  // set may therefore hold more than the entities currently name.
  EXPECT_EQ(store.hold_attached_effect_anim(5, 1, 41), Held(std::in_place, 40));
  // An index past the two entries gives the same answer as an entry that held nothing, and
  // animation 50 never enters the set.
  EXPECT_EQ(store.hold_attached_effect_anim(5, 2, 50), none_before);  // past the entries
  EXPECT_EQ(store.hold_attached_effect_anim(9, 0, 50), std::nullopt);
  store.hold_emp_sparkle(5, 20);
  EXPECT_EQ(holders, (std::set<AnimHolder>{{20, 5}, {30, 5}, {40, 5}, {41, 5}}));
  // Only the animations held now are listed, in walk order: sparkle, grapple, then attached
  // effects.
  EXPECT_EQ(store.get(5)->attached_effect_anims(), (Ids{20, 30, 41}));

  std::vector<AnimHolder> walked;
  sim::entity_store::walk_anim_holders(*store.get(5), [&](std::uint64_t a) { walked.push_back({a, 5}); });
  EXPECT_EQ(walked, (std::vector<AnimHolder>{{20, 5}, {30, 5}, {41, 5}}));
  store.take_anim_holders(40);
  store.rebuild_derived_orders();
  EXPECT_EQ(holders, (std::set<AnimHolder>{{20, 5}, {30, 5}, {41, 5}}));
}

TEST(EntityStoreGuarded, AirMembershipKeepsTheAirborneSet) {
  EntityStore store;
  for (const std::uint64_t id : {1, 2, 3}) insert(store, id, 0, EntityCategory::Aircraft);
  store.set_air_membership(1, std::nullopt, 1);  // equals the default: nothing made
  EXPECT_FALSE(store.get(1)->foot_air);

  store.set_air_membership(3, 5, 100);
  store.set_air_membership(2, 5, 200);
  store.set_air_membership(1, 7, 50);
  // Sorted by bucket first and enter order second: bucket 5 gives 3 (order 100) and 2 (order 200),
  // then bucket 7 gives 1, although its order of 50 is the lowest.
  EXPECT_EQ(store.airborne_ids(), (Ids{3, 2, 1}));
  const std::uint16_t only_five[] = {5};
  EXPECT_EQ(store.airborne_in_bucket_order(only_five), (Ids{3, 2}));
  const std::uint16_t seven_then_five[] = {7, 4, 5};
  // Buckets are answered in the order asked for, and bucket 4, which holds nothing, adds nothing.
  EXPECT_EQ(store.airborne_in_bucket_order(seven_then_five), (Ids{1, 3, 2}));

  // Losing its bucket takes the entity out of the airborne set, but its foot_air part remains and
  // keeps the enter order.
  store.set_air_membership(3, std::nullopt, 100);  // lands
  EXPECT_EQ(store.airborne_ids(), (Ids{2, 1}));
  EXPECT_EQ(store.get(3)->foot_air->air_spatial_enter_order, 100u);
  store.remove(2);
  EXPECT_EQ(store.airborne_ids(), (Ids{1}));
  store.set_air_membership(9, 1, 1);  // not stored: nothing
  EXPECT_EQ(store.airborne_ids(), (Ids{1}));
  // Entity 3 still has a foot_air part, so the rebuild has to go by the bucket and not by whether
  // that part exists.
  store.rebuild_derived_orders();
  EXPECT_EQ(store.airborne_ids(), (Ids{1}));
}

}  // namespace
