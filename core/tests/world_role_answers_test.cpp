/*
 * Checks the small host objects that answer questions for the match code from terrain, rule sets
 * and world state. Each test builds its own data, wraps it in one host and compares the answers
 * with expected values, mostly through a table of cases whose failure messages name the case. The
 * contact and announcement hosts take the world when they are built, so a world change made
 * afterwards has to show in their later answers. The cleared-foundation host is handed the world
 * on each call instead.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "path_grid_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/house/houses.h"
#include "sim/match/match.h"
#include "sim/match/world_announcements.h"
#include "sim/match/world_cell_contact.h"
#include "sim/match/world_cleared_foundation.h"
#include "sim/match/world_entry_cells.h"
#include "sim/terrain/terrain_object.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "wall_field_builders.h"

namespace {

using sim::match::world_entry_cells::WorldEntryCells;
using sim::movement::infantry_entry::EntryCell;

// A 4 x 3 map: (1, 1) is a level-3 ramp, (2, 1) a high bridge that owns
// its deck at level 6.
map::resolved_terrain::grid::ResolvedTerrainGrid grid() {
  // Cells are stored row by row, so with a width of 4 the cell (1, 1) is index 1 * 4 + 1 = 5 and
  // the bridge at (2, 1) is index 6.
  auto cells = path_grid_support::open_cells(4, 3);
  cells[1 * 4 + 1].level = 3;
  cells[1 * 4 + 1].slope_type = 2;
  auto& bridge = cells[1 * 4 + 2];
  bridge.level = 2;
  // The test looks for 0x100 in the flags that facts() returns. The deck level set below is
  // separate from the cell's own level of 2.
  bridge.bridge_facts.raw_flags = 0x100 | 0x80;
  bridge.bridge_facts.fixed_deck_level = 6;
  return map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(4, 3, std::move(cells));
}

// Uses the same row-major index as grid(), so the 4 here has to stay equal to the map width: at(3,
// 2) is 2 * 4 + 3 = 11, the last of the 12 cells.
EntryCell at(std::size_t x, std::size_t y) { return {.dummy = false, .index = y * 4 + x}; }

TEST(WorldEntryCells, CellsReadTheTerrainAndNeighboursLeaveTheMapThroughAPrivateDummy) {
  const auto terrain = grid();
  // Taken before the first lookup, so the comparison at the end shows whether a step off the map
  // wrote its coordinate into the terrain's own dummy cell.
  const auto dummy_before = terrain.dummy_cell_requested_coord();
  const WorldEntryCells cells(terrain);

  const auto ramp = cells.facts(at(1, 1));
  EXPECT_EQ(ramp.level, 3);
  EXPECT_EQ(ramp.slope, 2);
  EXPECT_EQ(cells.facts(at(2, 1)).flags & 0x100u, 0x100u);
  EXPECT_EQ(cells.facts(at(0, 0)).flags & 0x100u, 0u);
  // The deck level is compared with the terrain's own answer. The next check is needed because two
  // empty answers would also compare equal.
  EXPECT_EQ(cells.deck_level(at(2, 1)), terrain.corrected_high_bridge_deck_at(at(2, 1).index));
  EXPECT_TRUE(cells.deck_level(at(2, 1)).has_value());
  EXPECT_EQ(cells.deck_level(at(1, 1)), std::nullopt);
  // The dummy cell carries an index too, so deck_level has to look at the dummy flag before it
  // trusts the index.
  EXPECT_EQ(cells.deck_level({.dummy = true}), std::nullopt);

  struct Step {
    EntryCell from;
    std::int32_t direction;
    EntryCell to;
  };
  // Index 0 is also the index of the real cell (0, 0), so the dummy flag is what tells the two
  // apart.
  const EntryCell off{.dummy = true, .index = 0};
  // Direction 0 lowers y by one and the numbers run clockwise: 2 raises x, 4 raises y and 6 lowers
  // x, with the odd ones diagonal between them. From (1, 1), direction 7 gives (0, 0). From (3,
  // 2), direction 3 would give (4, 3), which is past both edges and so gives the dummy.
  for (const Step& step : {Step{at(1, 1), 0, at(1, 0)}, Step{at(1, 1), 1, at(2, 0)}, Step{at(1, 1), 2, at(2, 1)},
                           Step{at(1, 1), 4, at(1, 2)}, Step{at(1, 1), 7, at(0, 0)}, Step{at(0, 0), 0, off},
                           Step{at(0, 0), 6, off}, Step{at(3, 2), 3, off}}) {
    EXPECT_EQ(cells.neighbour(step.from, step.direction), step.to) << step.from.index << " dir " << step.direction;
  }
  EXPECT_EQ(terrain.dummy_cell_requested_coord(), dummy_before);
}

// A contact's cloak values are its type's; its own stages only when the
// type sets them, nothing for a missing object or an unknown type.
TEST(WorldCellContact, CloakValuesComeFromTheContactsType) {
  rules::ruleset::RuleSet rules;
  auto& shade = wall_field::add_type(rules, rules::object_type::ObjectCategory::Vehicle, "Shade", 100, 5);
  // Shade sets both values, while Plain below sets neither. The cases therefore expect 3 and 12
  // for Shade, but 7 and no stages for Plain.
  shade.behaviour.cloaking_speed = 3;
  shade.bound.cloak_power.cloak_stages = 12;
  wall_field::add_type(rules, rules::object_type::ObjectCategory::Vehicle, "Plain", 100, 5);
  auto world = sim::world::Simulation::construct({.seed = 1});
  // Stores an entity that names its type through the interner alone. Interning does not consult
  // the rules, so "Nowhere" makes a valid entity whose type cannot be found.
  const auto put = [&](std::uint64_t id, const char* type) {
    sim::entity_store::GameEntity e;
    e.stable_id = id;
    e.category = sim::entity_store::EntityCategory::Unit;
    e.type_ref = world.interner.intern(type);
    world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
  };
  put(1, "Shade");
  put(2, "Plain");
  put(3, "Nowhere");
  const sim::match::world_cell_contact::WorldCellContact host(world, rules);

  struct Case {
    std::uint64_t id;
    std::optional<std::int32_t> speed;
    std::optional<std::int32_t> stages;
  };
  // Ids 3 and 9 both expect an empty answer for different reasons: 3 exists but its type is
  // unknown, and 9 was never stored.
  for (const Case& c : std::vector<Case>{
           {1, 3, 12}, {2, 7, std::nullopt}, {3, std::nullopt, std::nullopt}, {9, std::nullopt, std::nullopt}}) {
    const auto type = host.cloak_type(c.id);
    // This has to be an ASSERT, because the lines below dereference c.speed on the strength of the
    // two optionals agreeing.
    ASSERT_EQ(type.has_value(), c.speed.has_value()) << c.id;
    if (!type) continue;
    EXPECT_EQ(type->cloaking_speed, *c.speed) << c.id;
    // Both sides are optionals, so for Plain this checks that the stages are absent, not that they
    // are zero.
    EXPECT_EQ(type->cloaking_stages, c.stages) << c.id;
  }
}

// Announcements read the attacked type's undeploy and gatherer facts by
// name, the houses' hearing facts, and the game mode and local view of the
// session.
TEST(WorldAnnouncements, TypesHousesAndTheSessionComeFromTheWorld) {
  using rules::object_type::ObjectCategory;
  rules::ruleset::RuleSet rules;
  auto& gatherer = wall_field::add_type(rules, ObjectCategory::Vehicle, "GATHERER", 100, 5);
  // "Depot" is never added to the rules, yet has_undeploy_type is expected to be true, so the
  // answer rests on the name being set and not on finding that type.
  gatherer.undeploys_into = "Depot";
  gatherer.combat.resource_gatherer = true;
  wall_field::add_type(rules, ObjectCategory::Vehicle, "SCOUT", 100, 5).combat.resource_gatherer = true;
  auto world = sim::world::Simulation::construct({.seed = 1});
  const auto north = world.interner.intern("NORTH");
  const auto south = world.interner.intern("SOUTH");
  // The fourth argument is what comes back as is_human: true for NORTH, false for SOUTH.
  ASSERT_TRUE(world.houses.register_house(sim::house::HouseState::fresh(north, 0, std::nullopt, true, 0, 1)));
  ASSERT_TRUE(world.houses.register_house(sim::house::HouseState::fresh(south, 1, std::nullopt, false, 0, 1)));
  // Set on SOUTH alone, so the checks on NORTH would catch facts read from the wrong house.
  world.houses.at_mut(south).player_control = true;
  world.houses.at_mut(south).multiplay_passive = true;
  const auto unknown_type = world.interner.intern("Nowhere");
  const sim::match::world_announcements::WorldAnnouncements host(world, rules, {});

  struct TypeCase {
    const char* name;
    bool known;
    bool undeploy;
    bool gatherer;
  };
  for (const TypeCase& c : std::vector<TypeCase>{
           {"GATHERER", true, true, true}, {"SCOUT", true, false, true}, {"Nowhere", false, false, false}}) {
    const auto type = host.object_type(world.interner.intern(c.name));
    ASSERT_EQ(type.has_value(), c.known) << c.name;
    if (!type) continue;
    EXPECT_EQ(type->has_undeploy_type, c.undeploy) << c.name;
    EXPECT_EQ(type->resource_gatherer, c.gatherer) << c.name;
  }

  // The ids are expected in the order in which the houses were registered.
  EXPECT_EQ(host.house_ids(), (std::vector{north, south}));
  const auto north_facts = host.house(north);
  ASSERT_TRUE(north_facts);
  EXPECT_TRUE(north_facts->is_human);
  EXPECT_FALSE(north_facts->multiplay_passive);
  const auto south_facts = host.house(south);
  ASSERT_TRUE(south_facts);
  EXPECT_FALSE(south_facts->is_human);
  EXPECT_TRUE(south_facts->player_control);
  EXPECT_TRUE(south_facts->multiplay_passive);
  // The interner knows this id, but no house is registered under it, so the lookup has to come
  // back empty.
  EXPECT_EQ(host.house(unknown_type), std::nullopt);
  // An id the interner never issued is allied only with itself.
  const sim::intern::InternedId stray{9999};
  EXPECT_TRUE(host.is_allied(stray, stray));
  EXPECT_FALSE(host.is_allied(north, stray));

  EXPECT_EQ(host.local_view(), std::nullopt);
  // The session keeps the raw number and local_view() wraps it as an id again. The host was built
  // before this write, so it has to read the session at the time of the call.
  world.session.view.current_house = south.value;
  EXPECT_EQ(host.local_view(), south);
  world.session.game_mode = sim::scenario_session::ScenarioGameMode::Campaign;
  EXPECT_TRUE(host.campaign());
  world.session.game_mode = sim::scenario_session::ScenarioGameMode::Skirmish;
  EXPECT_FALSE(host.campaign());
}

// A foundation cell holds a terrain object when the store lists one at its
// head; nothing stands off the map's negative side, and a missing object
// is never revealed.
TEST(WorldClearedFoundation, TerrainObjectsAreTheStoresCellHeads) {
  auto rules = std::make_shared<rules::ruleset::RuleSet>();
  auto match = sim::match::build_match_on_terrain(rules, path_grid_support::grid_from_rows({"....", "...."}),
                                                  {0, -100, -1, 1000, 1000}, {.seed = 1});
  auto& world = match->world();
  // Entered straight into the cell table, with no terrain object 9 added by the test, so the entry
  // alone has to make the cell count as occupied.
  world.map_stores->terrain_objects.cells.write().emplace(sim::terrain_object::Cell{2, 1}, 9);
  sim::match::world_cleared_foundation::WorldClearedFoundation host(*rules, {}, nullptr);

  using sim::world::world_spawn::cleared_foundation::Cell;
  struct Case {
    Cell cell;
    bool occupied;
  };
  // The case (1, 2) is (2, 1) with its coordinates swapped, which catches a lookup that mixes up x
  // and y. It also lies below the map's two rows.
  for (const Case& c : std::vector<Case>{{{2, 1}, true}, {{1, 2}, false}, {{0, 0}, false}, {{-2, 1}, false}}) {
    EXPECT_EQ(host.terrain_object_at(world, c.cell), c.occupied) << c.cell.x << "," << c.cell.y;
  }
  EXPECT_FALSE(host.reveal(world, 77, {640, 384, 0}));
}

}  // namespace
