/*
 * Fills small entity stores by hand and checks what the capture functions make of them: JSON
 * records, counts, picked ids and a ready flag. Each test owns a World, adds entities through
 * World::add, adjusts them through the returned reference and then queries the store. Ids are
 * mostly added out of order, so a sorted result has to come from the function under test and not
 * from the insertion. Owners, categories, limbo and health vary from one entity to the next so
 * that each filter has something to leave out.
 */
#include "sim/entity_store/capture_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "entity_store_test_support.h"

namespace {

namespace capture = sim::entity_store::capture;
using sim::components::NavTargetRef;
using sim::entity_store::EntityCategory;
using sim::entity_store::EntityStore;
using sim::entity_store::GameEntity;
using sim::entity_store::HotRow;
using sim::intern::InternedId;
using sim::intern::StringInterner;

// The interner is declared first because the ids below are initialised from it, and members are
// initialised in declaration order. Tests pass these ids as owner or type, while the records show
// the interned text, such as "Red" for red.
struct World {
  StringInterner interner;
  EntityStore store;
  InternedId red = interner.intern("Red");
  InternedId blue = interner.intern("Blue");
  InternedId e1 = interner.intern("E1");
  InternedId tank = interner.intern("TANK");
  InternedId yard = interner.intern("GACNST");

  // Alive and on the map unless told otherwise.
  GameEntity& add(std::uint64_t id, InternedId owner, InternedId type, EntityCategory category,
                  std::int32_t health = 100, HotRow hot = {}) {
    GameEntity e = store_test::entity(id, owner.value, category);
    e.type_ref = type;
    e.health.current = health;
    // The flag is set whatever the health, so an entity added with health 0 or -5 still has
    // object_alive true. A test that sees such an entity reported as dead is therefore seeing the
    // health being read.
    e.lifecycle.object_alive = true;
    e.lifecycle.in_limbo = false;
    store.insert_with_hot(std::move(e), hot);
    // The entity was moved into the store, so it is looked up again for the caller. The tests
    // finish with the returned reference before they add the next entity, and nothing here depends
    // on it outlasting an insertion.
    return *store.get_mut(id);
  }
};

TEST(CaptureRecords, AiActivityRecordsListEveryEntityOfTheHouseAscending) {
  World w;
  // Inserted first with the highest id and a health of -5, to show that the dead are listed too
  // and that the order goes by id.
  GameEntity& dead = w.add(9, w.red, w.tank, EntityCategory::Unit, -5);
  dead.position.rx = 12;
  dead.position.ry = 34;
  GameEntity& heading = w.add(4, w.red, w.e1, EntityCategory::Infantry);
  heading.navigation.nav_com = NavTargetRef::cell(7, 8);
  heading.mission.current = 3;
  heading.mission.queued = -1;
  heading.mission.handler_state = 2;
  heading.mission.dispatch_timer.start_frame = 40;
  heading.mission.dispatch_timer.duration = 15;
  w.add(6, w.blue, w.tank, EntityCategory::Unit);
  GameEntity& mcv = w.add(5, w.red, w.tank, EntityCategory::Unit);
  mcv.seldom->mcv_deploy_pending = true;
  mcv.navigation.nav_com = NavTargetRef::object(9);

  // Entities 9 and 5 are in the logic order and 4 is not, which is why the record of 4 has
  // logic_registered false and that of 5 has it true.
  const std::vector<std::uint64_t> logic_order{9, 5};
  const auto list = capture::ai_activity_entities(w.store, w.interner, w.red, logic_order);
  ASSERT_TRUE(list) << list.error().message();
  // Red owns 4, 5 and 9, while 6 belongs to blue and must not appear.
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0]["id"], 4);
  EXPECT_EQ((*list)[1]["id"], 5);
  EXPECT_EQ((*list)[2]["id"], 9);

  const auto& first = (*list)[0];
  // The whole text is compared, which also fixes the key names, their alphabetical order and the
  // null written for exact_z_leptons. A key added to the record has to be added here at its sorted
  // place.
  EXPECT_EQ(first.dump(),
            R"({"alive":true,"destination":{"Cell":{"rx":7,"ry":8}},"dispatch_timer":{"duration":15,"start_frame":40},)"
            R"("handler_state":2,"health":100,"id":4,"limbo":false,"logic_registered":false,"mission":3,)"
            R"("pending_deploy":false,"position":{"exact_z_leptons":null,"rx":0,"ry":0,"sub_x":0,"sub_y":0,"z":0},)"
            R"("queued_mission":-1,"type":"E1"})");
  EXPECT_EQ((*list)[1]["pending_deploy"], true);
  EXPECT_EQ((*list)[1]["destination"].dump(), R"({"Object":{"id":9}})");
  EXPECT_EQ((*list)[1]["logic_registered"], true);
  // The dead entity keeps its position in the record, and its destination is null because no
  // nav_com was set on it.
  const auto& gone = (*list)[2];
  EXPECT_EQ(gone["alive"], false);
  EXPECT_EQ(gone["health"], -5);
  EXPECT_TRUE(gone["destination"].is_null());
  EXPECT_EQ(gone["position"]["rx"], 12);
  EXPECT_EQ(gone["position"]["ry"], 34);
}

TEST(CaptureRecords, AiObserverCountsLiveEntitiesAndReportsTheFirstNewOne) {
  World w;
  w.add(3, w.red, w.tank, EntityCategory::Unit, 0);  // dead: never live, never new
  w.add(7, w.blue, w.yard, EntityCategory::Structure);
  capture::AiObserver observer;
  auto first = observer.observe(w.store, w.red);
  ASSERT_TRUE(first);
  // The first observation reports nothing new and leaves an empty initial set: the tank of red has
  // health 0 and the yard is blue's.
  EXPECT_EQ(*first, std::nullopt);
  EXPECT_TRUE(observer.initial()->empty());
  EXPECT_EQ(capture::ai_live_count(w.store), 0u);

  w.add(12, w.red, w.tank, EntityCategory::Unit);
  w.add(10, w.red, w.tank, EntityCategory::Unit).lifecycle.in_limbo = true;
  w.add(11, w.red, w.e1, EntityCategory::Infantry);
  auto next = observer.observe(w.store, w.red);
  ASSERT_TRUE(next);
  // Of the three added units 10 is in limbo and is passed over, which leaves 11 and 12. The lower
  // id wins although 12 was inserted earlier.
  EXPECT_EQ(*next, 11u);
  EXPECT_EQ(capture::ai_live_count(w.store), 2u);
  // The two counts treat limbo differently. The live count takes 11 and 12 and leaves out 10 and
  // the blue structure 7, giving 2, while the alive count of red includes 10 as well, giving 3.
  EXPECT_EQ(capture::alive_count(w.store, w.red), 3u);
}

// The limit is inclusive: exactly kUnitLimit entities still pass and one more fails. They belong
// to blue while red is observed, so units of other houses count towards it.
TEST(CaptureRecords, AiObserverGivesUpPastItsLimit) {
  World w;
  for (std::uint64_t id = 1; id <= capture::AiObserver::kUnitLimit; ++id)
    w.add(id, w.blue, w.e1, EntityCategory::Infantry);
  capture::AiObserver observer;
  EXPECT_TRUE(observer.observe(w.store, w.red));
  w.add(5000, w.blue, w.e1, EntityCategory::Infantry);
  const auto over = observer.observe(w.store, w.red);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message(), "AI smoke exceeded its 1000-unit observation limit");
}

TEST(CaptureRecords, BattleOpeningAndLiveMatchReceipts) {
  World w;
  w.add(8, w.blue, w.e1, EntityCategory::Infantry, -1);
  w.add(2, w.red, w.e1, EntityCategory::Infantry).lifecycle.in_limbo = true;
  w.add(5, w.red, w.yard, EntityCategory::Structure);
  w.add(6, w.blue, w.yard, EntityCategory::Structure).lifecycle.in_limbo = true;
  w.add(3, w.red, w.tank, EntityCategory::Unit).lifecycle.in_limbo = true;

  const auto infantry = capture::battle_opening_infantry(w.store, w.interner);
  // Infantry is listed whether in limbo (2) or dead (8), in ascending id order.
  ASSERT_EQ(infantry.size(), 2u);
  EXPECT_EQ(infantry[0].dump(), R"({"alive":true,"health":100,"id":2,"in_limbo":true,"owner":"Red",)"
                                R"("position":{"exact_z_leptons":null,"rx":0,"ry":0,"sub_x":0,"sub_y":0,"z":0}})");
  EXPECT_EQ(infantry[1]["id"], 8);
  EXPECT_EQ(infantry[1]["alive"], false);

  const auto buildings = capture::battle_opening_buildings(w.store, w.interner);
  // Buildings differ from infantry here, as the yard in limbo, 6, is left out and 5 alone remains.
  ASSERT_EQ(buildings.size(), 1u);
  EXPECT_EQ(buildings[0].dump(),
            R"({"id":5,"owner":"Red","position":{"exact_z_leptons":null,"rx":0,"ry":0,"sub_x":0,"sub_y":0,"z":0},)"
            R"("type":"GACNST"})");

  const auto mobile = capture::live_mobile_objects(w.store, w.interner);
  std::vector<std::uint64_t> ids;
  for (const auto& record : mobile) ids.push_back(record["id"].get<std::uint64_t>());
  // Infantry and vehicles are listed together, and neither limbo (2, 3) nor a health of -1 (8)
  // removes an entity. The structures 5 and 6 are absent.
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{2, 3, 8}));
  EXPECT_EQ(mobile[2].dump(), R"({"alive":false,"id":8,"owner":"Blue",)"
                              R"("position":{"exact_z_leptons":null,"rx":0,"ry":0,"sub_x":0,"sub_y":0,"z":0}})");

  // Of red's entities just the infantryman 2 is returned, although it is in limbo; the yard 5 and
  // the tank 3 are not.
  EXPECT_EQ(capture::observe_sale(w.store, w.interner, w.red), (std::vector<std::uint64_t>{2}));
}

TEST(CaptureRecords, PicksTakeTheLowestIdOrTheGreatestHealthAndId) {
  World w;
  w.add(4, w.red, w.yard, EntityCategory::Structure).lifecycle.in_limbo = true;
  w.add(7, w.red, w.yard, EntityCategory::Structure);
  w.add(9, w.red, w.yard, EntityCategory::Structure);
  w.add(2, w.blue, w.yard, EntityCategory::Structure);
  // Yard 4 has the lowest id but is in limbo, so the pick falls on 7, ahead of 9.
  EXPECT_EQ(capture::staging_centre(w.store, w.interner, w.red), 7u);
  EXPECT_EQ(capture::live_type(w.store, w.interner, w.blue, "GACNST"), 2u);
  // The type name is compared with its case, so the lower-case spelling finds nothing.
  EXPECT_EQ(capture::live_type(w.store, w.interner, w.red, "gacnst"), std::nullopt);
  // Counts across both owners: 2, 7 and 9 make 3, and 4 is left out for being in limbo.
  EXPECT_EQ(capture::completed_live_count(w.store, w.interner, "GACNST"), 3u);

  EXPECT_EQ(capture::latency_view_unit(w.store, w.red), std::nullopt);
  w.add(20, w.red, w.tank, EntityCategory::Unit, 80).locomotor.emplace();
  w.add(21, w.red, w.tank, EntityCategory::Unit, 80).locomotor.emplace();
  w.add(22, w.red, w.tank, EntityCategory::Unit, 90);  // no locomotor state
  w.add(19, w.red, w.tank, EntityCategory::Unit, 70).locomotor.emplace();
  w.add(30, w.red, w.e1, EntityCategory::Infantry, 95).locomotor.emplace();
  w.add(31, w.blue, w.tank, EntityCategory::Unit, 200).locomotor.emplace();
  // Unit 22 has more health but no locomotor, 30 is infantry and 31 is blue's. Units 20 and 21 tie
  // at 80, above 19 at 70, and the greater id settles the tie.
  EXPECT_EQ(capture::latency_view_unit(w.store, w.red), 21u);
  // Infantry is admitted here, so 30 wins with 95.
  EXPECT_EQ(capture::mouse_move_mobile(w.store, w.red), 30u);
}

TEST(CaptureRecords, OpeningIsReadyWhenAnActiveEntityIsFlashed) {
  World w;
  HotRow lit;
  lit.flashing.frames_ = 2;
  w.add(3, w.red, w.tank, EntityCategory::Unit, 100, lit).lifecycle.object_alive = false;
  w.add(4, w.red, w.tank, EntityCategory::Unit);
  // Entity 3 is flashed but not alive and 4 is alive but not flashed. Both conditions must meet in
  // one entity, which first happens with 5.
  EXPECT_FALSE(capture::opening_ready(w.store));
  w.add(5, w.red, w.tank, EntityCategory::Unit, 100, lit);
  EXPECT_TRUE(capture::opening_ready(w.store));
  w.store.focus_on(5);
  EXPECT_TRUE(capture::opening_ready(w.store));
}

TEST(CaptureRecords, LocalEntityMatchesTheOwnerNameExactly) {
  World w;
  w.add(3, w.blue, w.tank, EntityCategory::Unit);
  w.add(6, w.red, w.e1, EntityCategory::Infantry);
  w.add(8, w.red, w.tank, EntityCategory::Unit);
  const auto is_tank = [&](InternedId type) { return type == w.tank; };
  // Entity 3 is a tank of the wrong owner and 6 has the right owner but the wrong type, so 8 is
  // the first to pass both tests. An absent owner name, or a predicate that refuses each type,
  // gives no entity.
  EXPECT_EQ(capture::local_entity(w.store, w.interner, "Red", is_tank), 8u);
  EXPECT_EQ(capture::local_entity(w.store, w.interner, "red", is_tank), std::nullopt);
  EXPECT_EQ(capture::local_entity(w.store, w.interner, std::nullopt, is_tank), std::nullopt);
  EXPECT_EQ(capture::local_entity(w.store, w.interner, "Red", [](InternedId) { return false; }), std::nullopt);
}

}  // namespace
