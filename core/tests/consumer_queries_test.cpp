/*
 * Checks the queries that read an EntityStore on behalf of other parts of the simulation: who is
 * in range, which cells structures cover, which sprites and models are needed. A test builds its
 * own store, makes entities with placed, alters the few fields that matter and hands them to add,
 * often out of id order so that sorting shows. Lambdas passed to the query supply facts about
 * types, houses or cells. Several of them also record the ids they are given, so a test can tell
 * an entity the query dropped itself from one the callback turned down. Tests share no store, so
 * they can run in any order.
 */
#include "sim/entity_store/consumer_queries.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "entity_store_test_support.h"

namespace {

using sim::components::NavTargetRef;
using sim::entity_store::EntityCategory;
using sim::entity_store::EntityStore;
using sim::entity_store::GameEntity;
using sim::entity_store::GuardRing;
using sim::entity_store::HotRow;
using sim::entity_store::MovementCell;
using sim::intern::InternedId;
using Gap = std::optional<std::tuple<std::int64_t, std::int64_t, std::int64_t>>;

// Alive, on the map, at the cell.
GameEntity placed(std::uint64_t id, EntityCategory category, std::uint16_t x, std::uint16_t y,
                  std::uint32_t owner = 1) {
  // The values set here make an entity that passes the liveness filters, so a test can knock out
  // one condition, such as limbo or health, and know that this alone excluded it. Tests that
  // filter by house pass an owner other than the default 1.
  GameEntity e = store_test::entity(id, owner, category);
  e.position.rx = x;
  e.position.ry = y;
  e.health.current = 100;
  e.lifecycle.object_alive = true;
  e.lifecycle.in_limbo = false;
  return e;
}

// The entity is moved into the store, so its fields must be set before this call. The hot row is a
// default one, and the tests set up data through the GameEntity itself.
void add(EntityStore& store, GameEntity e) { store.insert_with_hot(std::move(e), HotRow{}); }

// Gives the grid parameter of foot_land_zone_clear a type when there is no grid. The query accepts
// this type and SmallGrid alike, so a bare nullptr would leave the type open. The method is needed
// for the call to compile.
struct NoGrid {
  std::optional<std::uint32_t> native_fixed_cell_index(std::int16_t, std::int16_t) const { return std::nullopt; }
};
const NoGrid* const kNoGrid = nullptr;

TEST(ConsumerQueries, AnEmptyStoreAnswersNothing) {
  const EntityStore store;
  // Takes any arguments because the queries below call it with different signatures. A call is a
  // failure in itself, and returning true would also turn the expected false answers into true.
  auto never = [](auto&&...) -> bool {
    ADD_FAILURE() << "nothing to offer";
    return true;
  };
  // Despite its name this yields cell (1, 1) for whatever entity it gets. The empty set and the
  // false answer for {1, 1} below therefore show that it was given no entity.
  auto no_cells = [](const GameEntity&) { return std::vector<MovementCell>{{1, 1}}; };
  EXPECT_TRUE(sim::entity_store::map_entity_creation_order(store).empty());
  EXPECT_FALSE(sim::entity_store::has_any_in_range_enemy(store, GuardRing{0, 0, 100, 0}, never));
  // With nobody else heading for the target the zone counts as clear, even though the asking id 1
  // is not in the store.
  EXPECT_TRUE(sim::entity_store::foot_land_zone_clear(store, 1, NavTargetRef::object(2), kNoGrid));
  EXPECT_FALSE(sim::entity_store::credit_witnessed_kills(store, InternedId{1}, 0, 0,
                                                         [](const GameEntity&, InternedId) -> Gap { return {}; }));
  EXPECT_FALSE(sim::entity_store::house_has_ore_in_reach(store, InternedId{1}, never, never));
  EXPECT_TRUE(sim::entity_store::structure_movement_cells(store, no_cells).empty());
  EXPECT_FALSE(sim::entity_store::publish_recalculated_cell(store, no_cells, {1, 1}));
  EXPECT_TRUE(sim::entity_store::parachute_animations(store).empty());
  EXPECT_EQ(sim::entity_store::miner_count(store), 0u);
  EXPECT_TRUE(sim::entity_store::psychic_dominator_candidates(store).empty());
}

TEST(ConsumerQueries, ListsAreInAscendingIdOrderPastVacantSlots) {
  EntityStore store;
  // Inserted out of order so that the ascending results cannot come from insertion order. Id 30 is
  // the one structure.
  for (const std::uint64_t id : {40, 10, 30, 20}) {
    add(store, placed(id, id == 30 ? EntityCategory::Structure : EntityCategory::Infantry, 0, 0));
  }
  store.remove(20);
  ASSERT_EQ(store.columns().ids.size(), 4u);  // the vacant slot stays until compaction
  // Creation order keeps structures, so 30 is listed here, while the candidates below leave it
  // out. Both skip the removed 20.
  EXPECT_EQ(sim::entity_store::map_entity_creation_order(store), (std::vector<std::uint64_t>{10, 30, 40}));
  std::vector<std::uint64_t> candidates;
  for (const GameEntity* e : sim::entity_store::psychic_dominator_candidates(store)) candidates.push_back(e->stable_id);
  EXPECT_EQ(candidates, (std::vector<std::uint64_t>{10, 40}));
}

TEST(ConsumerQueries, BuildingAnimSlotsByEntityThenSlot) {
  using sim::entity_store::BuildingAnimSlot;
  using Slots = std::vector<std::optional<std::uint64_t>>;
  EntityStore store;
  for (const std::uint64_t id : {30, 10, 20}) add(store, placed(id, EntityCategory::Structure, 0, 0));
  auto slots_of = [](const GameEntity& e) -> Slots {
    // Empty slots still count towards the index, so 300 is reported at slot 1 and 301 at slot 3,
    // not at 0 and 1.
    if (e.stable_id == 30) return {std::nullopt, 300, std::nullopt, 301};
    if (e.stable_id == 10) return {100};
    // Entity 20 has no slots at all and must add no row.
    return {};
  };
  // A row reads as the animation, the entity and the slot index. Entity 10 comes before 30
  // although 30 was inserted first.
  EXPECT_EQ(sim::entity_store::building_anim_slot_indices(store, slots_of),
            (std::vector<BuildingAnimSlot>{{100, 10, 0}, {300, 30, 1}, {301, 30, 3}}));
}

TEST(ConsumerQueries, GuardRingOffersOnlyCellsInsideIt) {
  EntityStore store;
  // Squared distances from (10, 10): 0, 4, 5, 9, 10.
  const std::array<std::pair<std::uint16_t, std::uint16_t>, 5> cells{{{10, 10}, {12, 10}, {11, 12}, {7, 10}, {13, 11}}};
  // Ids run from 1 to 5 in the order of the cells, so id 3 is at squared distance 5 and id 5 at
  // 10.
  for (std::size_t i = 0; i < cells.size(); ++i) {
    add(store, placed(i + 1, EntityCategory::Unit, cells[i].first, cells[i].second));
  }
  struct Case {
    std::int64_t outer, inner;
    std::vector<std::uint64_t> offered;
  };
  // The outer radius is inclusive and a positive inner radius is excluded with its edge. For 3 and
  // 2 an entity needs a squared distance above 4 and up to 9, which leaves ids 3 (5) and 4 (9) and
  // drops id 2 at exactly 4. An inner radius of zero or less cuts nothing out: id 1 at distance 0
  // stays, and -4 must not be squared into 16, which would drop it.
  for (const Case& c : {Case{3, 2, {3, 4}}, Case{3, 0, {1, 2, 3, 4}}, Case{1, -4, {1}}, Case{0, 0, {1}}}) {
    std::vector<std::uint64_t> offered;
    const bool any = sim::entity_store::has_any_in_range_enemy(store, GuardRing{10, 10, c.outer, c.inner},
                                                               [&](std::int64_t cx, std::int64_t cy, std::uint64_t id) {
                                                                 // The callback receives the centre of the ring, not
                                                                 // the cell of the entity offered.
                                                                 EXPECT_EQ(cx, 10);
                                                                 EXPECT_EQ(cy, 10);
                                                                 offered.push_back(id);
                                                                 // Refusing every entity keeps the walk going, so the
                                                                 // list holds everything inside the ring.
                                                                 return false;
                                                               });
    EXPECT_FALSE(any);
    EXPECT_EQ(offered, c.offered) << c.outer << " " << c.inner;
  }
  // The first enemy ends the walk.
  std::vector<std::uint64_t> offered;
  EXPECT_TRUE(sim::entity_store::has_any_in_range_enemy(store, GuardRing{10, 10, 3, 0},
                                                        [&](std::int64_t, std::int64_t, std::uint64_t id) {
                                                          offered.push_back(id);
                                                          // Ids 3 and 4 are inside this ring too, but
                                                          // accepting 2 means they are not offered.
                                                          return id == 2;
                                                        }));
  EXPECT_EQ(offered, (std::vector<std::uint64_t>{1, 2}));
}

// An 8 by 8 map with indices from 0 to 63, row by row: (3, 2) gives 2 * 8 + 3 = 19. Anything
// outside has no index, and the landing test relies on two such cells comparing equal.
struct SmallGrid {
  std::optional<std::uint32_t> native_fixed_cell_index(std::int16_t x, std::int16_t y) const {
    if (x < 0 || y < 0 || x >= 8 || y >= 8) return std::nullopt;
    return static_cast<std::uint32_t>(y * 8 + x);
  }
};

TEST(ConsumerQueries, LandingZoneTakenByAnotherAircraftHeadingThere) {
  EntityStore store;
  GameEntity asking = placed(1, EntityCategory::Aircraft, 0, 0);
  asking.navigation.nav_com = NavTargetRef::object(50);
  add(store, std::move(asking));
  // Heads for the same object as the asking aircraft, but a ground unit does not take a landing
  // zone.
  GameEntity unit = placed(2, EntityCategory::Unit, 0, 0);
  unit.navigation.nav_com = NavTargetRef::object(50);
  add(store, std::move(unit));
  GameEntity limbo = placed(3, EntityCategory::Aircraft, 0, 0);
  // An aircraft in limbo holds no claim either, although its target matches.
  limbo.lifecycle.in_limbo = true;
  limbo.navigation.nav_com = NavTargetRef::object(50);
  add(store, std::move(limbo));
  GameEntity off_map = placed(4, EntityCategory::Aircraft, 0, 0);
  // Far outside SmallGrid, so this destination has no fixed cell index when the grid is given.
  off_map.navigation.nav_com = NavTargetRef::cell(900, 900);
  add(store, std::move(off_map));

  const SmallGrid grid;
  // Aircraft 1 heads for object 50 itself, and its own claim must not block it. Entities 2 and 3
  // are ignored and 4 heads elsewhere, so the zone is clear. Asked on behalf of 4 in the next
  // line, the claim of 1 does count.
  EXPECT_TRUE(sim::entity_store::foot_land_zone_clear(store, 1, NavTargetRef::object(50), &grid));
  EXPECT_FALSE(sim::entity_store::foot_land_zone_clear(store, 4, NavTargetRef::object(50), &grid));
  // Off-map cells are one pointer with a grid and differ by coordinates
  // without one.
  EXPECT_FALSE(sim::entity_store::foot_land_zone_clear(store, 1, NavTargetRef::cell(901, 3), &grid));
  // The same question without a grid: (901, 3) and (900, 900) are now compared as coordinates and
  // differ, so aircraft 4 is no obstacle. The next line asks for its exact cell and is refused.
  EXPECT_TRUE(sim::entity_store::foot_land_zone_clear(store, 1, NavTargetRef::cell(901, 3), kNoGrid));
  EXPECT_FALSE(sim::entity_store::foot_land_zone_clear(store, 1, NavTargetRef::cell(900, 900), kNoGrid));
  // Aircraft 4 asks about its own destination, and nobody else heads there.
  EXPECT_TRUE(sim::entity_store::foot_land_zone_clear(store, 4, NavTargetRef::cell(900, 900), kNoGrid));
}

TEST(ConsumerQueries, WitnessedKillsNeedAnotherHousesGapOverTheCell) {
  EntityStore store;
  add(store, placed(1, EntityCategory::Structure, 0, 0, 7));  // the house's own
  add(store, placed(2, EntityCategory::Unit, 0, 0, 8));
  GameEntity dead = placed(3, EntityCategory::Structure, 0, 0, 8);
  // object_alive stays true here, so it is the zero health that rules the structure out.
  dead.health.current = 0;
  add(store, std::move(dead));
  add(store, placed(4, EntityCategory::Structure, 0, 0, 8));
  std::vector<std::uint64_t> asked;
  // Builds a callback that reports a gap of radius r centred on (20, 20) for whichever entity is
  // offered. It also checks that the house passed along is the one being credited, not the owner
  // of the structure.
  auto gap = [&](std::int64_t r) {
    return [&asked, r](const GameEntity& e, InternedId house) -> Gap {
      EXPECT_EQ(house, InternedId{7});
      asked.push_back(e.stable_id);
      return std::tuple{std::int64_t{20}, std::int64_t{20}, r};
    };
  };
  // r = 2 covers squared distances below 9.
  EXPECT_TRUE(sim::entity_store::credit_witnessed_kills(store, InternedId{7}, 22, 22, gap(2)));
  // Checked before the later calls, which append to the same list. House 7's own structure, the
  // unit and the dead structure were dropped without asking for their gap.
  EXPECT_EQ(asked, (std::vector<std::uint64_t>{4}));
  EXPECT_FALSE(sim::entity_store::credit_witnessed_kills(store, InternedId{7}, 23, 20, gap(2)));
  // A radius of 0 covers nothing, not even its own centre. The formula (r + 1) squared would give
  // 1 and let distance 0 through, so zero is a case of its own.
  EXPECT_FALSE(sim::entity_store::credit_witnessed_kills(store, InternedId{7}, 20, 20, gap(0)));
}

TEST(ConsumerQueries, OreReachTakesTheHousesLiveHarvesters) {
  EntityStore store;
  add(store, placed(1, EntityCategory::Unit, 0, 0, 5));  // another house
  GameEntity dying = placed(2, EntityCategory::Unit, 0, 0, 7);
  dying.death.dying = true;
  add(store, std::move(dying));
  add(store, placed(3, EntityCategory::Infantry, 0, 0, 7));
  add(store, placed(4, EntityCategory::Unit, 0, 0, 7));
  add(store, placed(5, EntityCategory::Unit, 0, 0, 7));
  std::vector<std::uint64_t> reached;
  // The first predicate accepts everything, so entities 1, 2 and 3 are missing from reached
  // because the query filters by house, dying state and category itself.
  const bool found = sim::entity_store::house_has_ore_in_reach(
      store, InternedId{7}, [](const GameEntity&) { return true; },
      [&](const GameEntity& e) {
        reached.push_back(e.stable_id);
        return e.stable_id == 5;
      });
  EXPECT_TRUE(found);
  // Unit 4 is tried first and has no ore in reach, so the search goes on to 5, whose yes becomes
  // the answer.
  EXPECT_EQ(reached, (std::vector<std::uint64_t>{4, 5}));
}

TEST(ConsumerQueries, StructureMovementCellsAreSortedAndDistinct) {
  EntityStore store;
  add(store, placed(1, EntityCategory::Structure, 0, 0));
  add(store, placed(2, EntityCategory::Unit, 0, 0));
  add(store, placed(3, EntityCategory::Structure, 0, 0));
  // Both structures claim (1, 9), which must appear once in the result. The last branch fails the
  // test if the unit is ever passed in.
  auto cells_of = [](const GameEntity& e) {
    if (e.stable_id == 1) return std::vector<MovementCell>{{5, 2}, {1, 9}, {5, 1}};
    if (e.stable_id == 3) return std::vector<MovementCell>{{1, 9}, {0, 40}};
    ADD_FAILURE() << "a unit has no structure cells";
    return std::vector<MovementCell>{};
  };
  // Cells sort by their first coordinate and then by the second, so (0, 40) leads and (5, 1)
  // precedes (5, 2).
  EXPECT_EQ(sim::entity_store::structure_movement_cells(store, cells_of),
            (std::set<MovementCell>{{0, 40}, {1, 9}, {5, 1}, {5, 2}}));
  // Narrows the same cells to those the predicate accepts, still in sorted order.
  const auto blocked =
      sim::entity_store::structure_blocked_among(store, cells_of, [](const MovementCell& c) { return c.first == 5; });
  EXPECT_EQ(std::vector<MovementCell>(blocked.begin(), blocked.end()), (std::vector<MovementCell>{{5, 1}, {5, 2}}));
  EXPECT_TRUE(sim::entity_store::publish_recalculated_cell(store, cells_of, {0, 40}));
  // The coordinates are swapped compared with the line above, so a query that mixed up x and y
  // would be caught here.
  EXPECT_FALSE(sim::entity_store::publish_recalculated_cell(store, cells_of, {40, 0}));
}

TEST(ConsumerQueries, SelectAllTypeIgnoresLetterCase) {
  sim::intern::StringInterner interner;
  const InternedId tank = interner.intern("Tank");
  const InternedId jeep = interner.intern("Jeep");
  EntityStore store;
  for (const std::uint64_t id : {9, 3, 6, 1}) {
    GameEntity e = placed(id, EntityCategory::Unit, 0, 0);
    e.type_ref = id == 6 ? jeep : tank;
    add(store, std::move(e));
  }
  // Id 1 is a tank as well, so its absence from the result comes from this filter, while 6 is
  // missing because its type is different.
  auto not_one = [](const GameEntity& e) { return e.stable_id != 1; };
  for (const std::string_view name : {"Tank", "TANK", "tank"}) {
    EXPECT_EQ(sim::entity_store::select_all_type(store, interner, name, not_one), (std::vector<std::uint64_t>{3, 9}))
        << name;
  }
  // The whole name has to match; a longer name that starts with a known one selects nothing.
  EXPECT_TRUE(sim::entity_store::select_all_type(store, interner, "Tanks", not_one).empty());
}

TEST(ConsumerQueries, ParachutesAndMiners) {
  EntityStore store;
  GameEntity falling = placed(4, EntityCategory::Infantry, 0, 0);
  // The fall state is changed through write(), and the animation set here is what makes entity 4
  // appear in the map, keyed by its stable id.
  falling.fall.write().parachute_animation = 77;
  add(store, std::move(falling));
  GameEntity miner = placed(2, EntityCategory::Unit, 0, 0);
  // The attached miner state is what gets counted. Entity 3 is a unit of the same category without
  // it and does not count.
  miner.miner = sim::game_entity::Boxed<sim::miner::Miner>(sim::miner::Miner{});
  add(store, std::move(miner));
  add(store, placed(3, EntityCategory::Unit, 0, 0));
  const auto looks = sim::entity_store::parachute_animations(store);
  // Stops the test if the map is empty, since the next line dereferences the result of find.
  ASSERT_EQ(looks.size(), 1u);
  EXPECT_EQ(looks.find(4)->second, 77u);
  EXPECT_EQ(sim::entity_store::miner_count(store), 1u);
}

}  // namespace

namespace {

TEST(ConsumerQueries, SpritePairsInFirstSeenOrder) {
  EntityStore store;
  const auto with = [](std::uint64_t id, std::uint32_t type, std::uint32_t owner, bool voxel) {
    GameEntity e = placed(id, EntityCategory::Infantry, 0, 0, owner);
    e.type_ref = InternedId{type};
    e.is_voxel = voxel;
    return e;
  };
  add(store, with(1, 5, 2, false));
  add(store, with(2, 6, 2, true));  // drawn as a voxel
  // The spy adds its real look, type 7 for house 2. Its disguise names type 5 but no house, and
  // the pair of type 5 with the spy's own house 2 is already listed by entity 1, so nothing more
  // is added.
  GameEntity spy = with(3, 7, 2, false);
  spy.seldom->disguise.emplace();
  spy.seldom->disguise->disguised = true;
  spy.seldom->disguise->disguise_type = InternedId{5};
  add(store, std::move(spy));
  GameEntity spy_of = with(4, 5, 3, false);
  spy_of.seldom->disguise.emplace();
  spy_of.seldom->disguise->disguised = true;
  spy_of.seldom->disguise->disguise_type = InternedId{8};
  // With a disguise house set, the disguise pair uses it instead of the owner. This entity gives
  // (5, 3) for its real look and then (8, 9) for the disguise.
  spy_of.seldom->disguise->disguised_as_house = InternedId{9};
  add(store, std::move(spy_of));
  add(store, with(5, 5, 2, false));
  using P = std::pair<InternedId, InternedId>;
  // Type 5 appears twice because the pair is the key, not the type. Entity 5 repeats (5, 2) and
  // adds nothing.
  EXPECT_EQ(sim::entity_store::sprite_entity_pairs(store), (std::vector<P>{{InternedId{5}, InternedId{2}},
                                                                           {InternedId{7}, InternedId{2}},
                                                                           {InternedId{5}, InternedId{3}},
                                                                           {InternedId{8}, InternedId{9}}}));
}

TEST(ConsumerQueries, WallOwnerCandidatesSitAtTheFoundationCentre) {
  EntityStore store;
  GameEntity wide = placed(8, EntityCategory::Structure, 10, 20, 4);
  // A small offset inside the cell, to show that it is carried into the result.
  wide.position.sub_x = sim::movement::ground_pose::FixedI32::from_int(3);
  wide.lifecycle.cell_marked = true;
  add(store, std::move(wide));
  add(store, placed(2, EntityCategory::Structure, 1, 1, 5));
  add(store, placed(5, EntityCategory::Unit, 1, 1, 5));
  const auto candidates = sim::entity_store::wall_owner_candidates(
      store,
      [](const GameEntity& e) {
        // Foundation width and height in cells. The reported point moves by 128, half a cell, for
        // every cell beyond the first: 3 wide adds 256 and 2 high adds 128, while 1 by 1 adds
        // nothing.
        return e.stable_id == 8 ? std::pair{3, 2} : std::pair{1, 1};
      },
      [](const GameEntity& e) { return static_cast<std::int32_t>(e.stable_id) * 10; },
      [](InternedId owner) { return owner == InternedId{4}; });
  using sim::entity_store::MapWallOwnerCandidate;
  // Rows follow entity ids, so structure 2 of owner 5 precedes structure 8 of owner 4, and unit 5
  // is left out. The fourth value is the callback's id times 10. The last two flags are false for
  // 2, which has no marked cell and an owner the last callback rejects; for 8 both conditions
  // hold.
  EXPECT_EQ(candidates, (std::vector<MapWallOwnerCandidate>{{5, 256, 256, 20, true, false, false},
                                                            {4, 2560 + 3 + 256, 5120 + 128, 80, true, true, true}}));
}

TEST(ConsumerQueries, JumpjetBoundForTheCellChoosesTheLowestId) {
  EntityStore store;
  for (const std::uint64_t id : {1, 2, 3, 4, 5}) {
    GameEntity e = placed(id, EntityCategory::Aircraft, 0, 0);
    e.locomotor.emplace();
    e.locomotor->kind =
        id == 4 ? sim::movement::locomotor::LocomotorKind::Fly : sim::movement::locomotor::LocomotorKind::Jumpjet;
    add(store, std::move(e));
  }
  // Airborne order by bucket: 5, 3, 4, 2, 1.
  store.set_air_membership(5, 1, 0);
  store.set_air_membership(3, 2, 0);
  store.set_air_membership(4, 2, 1);
  store.set_air_membership(2, 3, 0);
  store.set_air_membership(1, 4, 0);
  ASSERT_EQ(store.airborne_ids(), (std::vector<std::uint64_t>{5, 3, 4, 2, 1}));
  // All head for cell (7, 9) but 2, which heads for (7, 10); 4 flies.
  const auto destination = [](const GameEntity& e) -> std::optional<std::pair<std::int32_t, std::int32_t>> {
    // Destinations are in units of 256 to a cell, with an offset inside it that must not matter: 9
    // * 256 + 5 = 2309 still falls in cell 9.
    return std::pair{7 * 256 + 100, (e.stable_id == 2 ? 10 : 9) * 256 + 5};
  };
  // The asking entity 5 is skipped although it comes first in the airborne order, so 3 is the
  // first match. With the last argument true the lowest id among the matches 3 and 1 is chosen
  // instead.
  EXPECT_EQ(sim::entity_store::airborne_jumpjet_bound_for(store, 5, 7, 9, destination, false), 3u);
  EXPECT_EQ(sim::entity_store::airborne_jumpjet_bound_for(store, 5, 7, 9, destination, true), 1u);
  // Asked by 1, the matches are 5 and 3, and the lower id wins even though 5 comes earlier in the
  // air order.
  EXPECT_EQ(sim::entity_store::airborne_jumpjet_bound_for(store, 1, 7, 9, destination, true), 3u);
  EXPECT_EQ(sim::entity_store::airborne_jumpjet_bound_for(store, 1, 7, 10, destination, false), 2u);
  // The one jumpjet bound for (7, 10) is the asking entity itself, so there is no answer.
  EXPECT_FALSE(sim::entity_store::airborne_jumpjet_bound_for(store, 2, 7, 10, destination, true));
  store.remove(3);
  // With 3 removed the walk passes 4, which flies, and 2, which goes elsewhere, and arrives at 1.
  EXPECT_EQ(sim::entity_store::airborne_jumpjet_bound_for(store, 5, 7, 9, destination, false), 1u);
}

TEST(ConsumerQueries, ArmedVehicleCountTakesTheHousesLiveUnits) {
  EntityStore store;
  add(store, placed(1, EntityCategory::Unit, 0, 0, 7));
  add(store, placed(2, EntityCategory::Unit, 0, 0, 8));
  add(store, placed(3, EntityCategory::Infantry, 0, 0, 7));
  GameEntity limbo = placed(4, EntityCategory::Unit, 0, 0, 7);
  limbo.lifecycle.in_limbo = true;
  add(store, std::move(limbo));
  add(store, placed(5, EntityCategory::Unit, 0, 0, 7));
  add(store, placed(6, EntityCategory::Unit, 0, 0, 7));
  // Despite its name the query returns a count. Units 1, 5 and 6 pass its own checks of house,
  // category and limbo, and the callback turns down 6, leaving 2.
  EXPECT_EQ(sim::entity_store::smart_macro_defers_harvester(store, InternedId{7},
                                                            [](const GameEntity& e) { return e.stable_id != 6; }),
            2u);
}

}  // namespace

namespace {

TEST(ConsumerQueries, NearbyEnemiesAreCountedByTheOwnerAsSeen) {
  EntityStore store;
  add(store, placed(1, EntityCategory::Unit, 0, 0, 2));
  GameEntity spy = placed(2, EntityCategory::Infantry, 0, 0, 2);
  spy.seldom->disguise.emplace();
  spy.seldom->disguise->disguised = true;
  // The owner is still house 2, but the callback must be told the house the spy pretends to belong
  // to.
  spy.seldom->disguise->disguised_as_house = InternedId{6};
  add(store, std::move(spy));
  GameEntity limbo = placed(3, EntityCategory::Unit, 0, 0, 2);
  limbo.lifecycle.in_limbo = true;
  add(store, std::move(limbo));
  add(store, placed(4, EntityCategory::Structure, 0, 0, 6));
  std::vector<std::pair<std::uint64_t, std::uint32_t>> offered;
  const std::size_t count = sim::entity_store::nearby_enemy_count(store, [&](const GameEntity& e, InternedId seen) {
    offered.emplace_back(e.stable_id, seen.value);
    // Only entity 1 is seen as house 2, so the count is 1. Judging the spy by its real owner would
    // make it 2.
    return seen == InternedId{2};
  });
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(offered, (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{1, 2}, {2, 6}, {4, 6}}));
}

TEST(ConsumerQueries, ProjectionsKeepAscendingIdOrder) {
  EntityStore store;
  for (const std::uint64_t id : {30, 10, 20, 40}) {
    add(store, placed(id, id == 40 ? EntityCategory::Aircraft : EntityCategory::Unit, 0, 0));
  }
  // Maps the stored entities through the callback in ascending id order, with no category left
  // out: the aircraft 40 yields 41.
  EXPECT_EQ(sim::entity_store::find_best_rally_target(store, [](const GameEntity& e) { return e.stable_id + 1; }),
            (std::vector<std::uint64_t>{11, 21, 31, 41}));
  const auto wakes = sim::entity_store::spawn_wakes_for_frame(store, [](const GameEntity& e) {
    // Returning no value drops entity 20. The callback would give 40 for the aircraft, so its
    // absence from the result shows that the query skips it.
    return e.stable_id == 20 ? std::nullopt : std::optional<std::int64_t>(e.stable_id);
  });
  EXPECT_EQ(wakes, (std::vector<std::int64_t>{10, 30}));
}

TEST(ConsumerQueries, SpriteObjectKeysByTypeName) {
  sim::intern::StringInterner interner;
  EntityStore store;
  GameEntity a = placed(1, EntityCategory::Infantry, 0, 0);
  a.type_ref = interner.intern("Scout");
  add(store, std::move(a));
  GameEntity b = placed(2, EntityCategory::Structure, 0, 0);
  b.type_ref = interner.intern("Depot");
  add(store, std::move(b));
  GameEntity voxel = placed(3, EntityCategory::Unit, 0, 0);
  voxel.type_ref = interner.intern("Rover");
  voxel.is_voxel = true;
  add(store, std::move(voxel));
  // The voxel entity gets no key, which leaves the two sprite types, each mapped to its category.
  const auto keys = sim::entity_store::insert_new_object_keys(store, &interner);
  EXPECT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys.find("Scout")->second, EntityCategory::Infantry);
  EXPECT_EQ(keys.find("Depot")->second, EntityCategory::Structure);
  // Without an interner the two sprite entities fall under one key. The first one, id 1, decides
  // the category, and the structure after it does not overwrite it.
  const auto nameless = sim::entity_store::insert_new_object_keys(store, nullptr);
  ASSERT_EQ(nameless.size(), 1u);
  EXPECT_EQ(nameless.find("")->second, EntityCategory::Infantry);
}

}  // namespace

namespace {

TEST(ConsumerQueries, LightSourcesAfterLoad) {
  EntityStore store;
  const auto lit = [](std::uint64_t id) {
    GameEntity e = placed(id, EntityCategory::Structure, 0, 0);
    e.lifecycle.cell_marked = true;
    return e;
  };
  add(store, lit(5));
  add(store, placed(2, EntityCategory::Structure, 0, 0));  // cell not marked
  GameEntity dying = lit(3);
  dying.death.dying = true;
  add(store, std::move(dying));
  add(store, lit(1));
  add(store, lit(9));
  // Turns down 5, which otherwise qualifies, so the two calls below differ in that one id.
  const auto flagged = [](const GameEntity& e) { return e.stable_id != 5; };
  EXPECT_EQ(sim::entity_store::rebuild_lighting_sources_after_load(store, false, flagged),
            (std::vector<std::uint64_t>{1, 9}));
  // With true the callback's refusal no longer matters and 5 is listed. Entities 2 and 3 stay out
  // either way, for the unmarked cell and for dying.
  EXPECT_EQ(sim::entity_store::rebuild_lighting_sources_after_load(store, true, flagged),
            (std::vector<std::uint64_t>{1, 5, 9}));
}

TEST(ConsumerQueries, VoxelModelsOncePerKeyAndStopAtTheFirstMissing) {
  EntityStore store;
  const auto with = [](std::uint64_t id, EntityCategory category, std::uint32_t type, bool voxel) {
    GameEntity e = placed(id, category, 0, 0);
    e.type_ref = InternedId{type};
    e.is_voxel = voxel;
    return e;
  };
  add(store, with(1, EntityCategory::Unit, 10, true));
  add(store, with(2, EntityCategory::Unit, 10, true));  // same key
  add(store, with(3, EntityCategory::Aircraft, 10, true));
  add(store, with(4, EntityCategory::Unit, 11, true));        // declared model
  add(store, with(5, EntityCategory::Structure, 12, false));  // voxel turret
  add(store, with(6, EntityCategory::Structure, 13, false));  // needs nothing
  add(store, with(7, EntityCategory::Infantry, 14, false));   // a sprite
  using sim::entity_store::VoxelModelKey;
  std::vector<VoxelModelKey> needed;
  // These two decide by type alone: 11 has a declared model and 12 a voxel turret.
  const auto declared = [](InternedId type) { return type == InternedId{11}; };
  const auto turret = [](InternedId type) { return type == InternedId{12}; };
  EXPECT_TRUE(sim::entity_store::voxel_models(store, declared, turret, [&](const VoxelModelKey& key) {
    needed.push_back(key);
    return true;
  }));
  // The first part of a key tells the kinds apart: 0 for a unit, 1 for an aircraft, 2 for a turret
  // and 3 for a declared model. Type 10 is therefore needed twice, once as a unit and once as an
  // aircraft, and type 11 is asked for under 3 instead of 0. Keys come in the order of the
  // entities.
  EXPECT_EQ(needed, (std::vector<VoxelModelKey>{
                        {0, InternedId{10}}, {1, InternedId{10}}, {3, InternedId{11}}, {2, InternedId{12}}}));
  needed.clear();
  EXPECT_FALSE(sim::entity_store::voxel_models(store, declared, turret, [&](const VoxelModelKey& key) {
    needed.push_back(key);
    // Refuses the aircraft key, the second one. The query then returns false and asks for nothing
    // further, so two keys were recorded.
    return key.first != 1;
  }));
  EXPECT_EQ(needed.size(), 2u);
}

}  // namespace
