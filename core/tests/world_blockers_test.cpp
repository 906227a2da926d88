// The blocker plane's questions answered from the world: the overlay grid's
// wall-neighbour counts as the plane's authority, and the blocker sources of
// buildings, units, passengers and terrain objects.
#include "sim/match/world_blockers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "path_grid_support.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/entity_store/entity_store.h"
#include "sim/subsystem_records/passenger.h"
#include "sim/terrain/overlay_walls.h"
#include "sim/terrain/terrain_object.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"

namespace {

namespace bump_crush = sim::movement::bump_crush;
using map::entities::EntityCategory;
using sim::game_entity::GameEntity;
using sim::match::world_blockers::WorldBlockerSources;
using sim::match::world_blockers::WorldWallNeighbors;
using sim::world::Simulation;

// Builds a 6 x 6 world with both a terrain grid and map stores. The two sizes must agree, since
// the wall helper passes both grids along with one cell, and a world that is only constructed has
// no overlay grid to count in.
Simulation field(std::uint64_t seed) {
  Simulation world = Simulation::construct({.seed = seed});
  world.resolved_terrain = path_grid_support::grid_from_rows(std::vector<std::string_view>(6, "......"));
  sim::world::map_stores::size_to_map(*world.map_stores, 6, 6, 0, 0);
  return world;
}

// Raises the count of this one cell without placing any wall overlay, so the test decides exactly
// which counts the plane shows.
void wall_beside(Simulation& world, std::uint16_t x, std::uint16_t y) {
  sim::overlay_grid::increment_retained_wall_neighbor_count(*world.map_stores->overlay_grid, *world.resolved_terrain,
                                                            sim::overlay_grid::CellTarget{x, y});
}

TEST(WorldWallNeighbors, ThePlaneFollowsTheGridsCountsAndFeedsTheCache) {
  Simulation world = field(3);
  // The view is made once and kept through the changes below, so it has to read the world's
  // present counts and not those of its construction.
  const WorldWallNeighbors walls(world);
  ASSERT_TRUE(walls.present());
  EXPECT_EQ(walls.width(), 6);
  EXPECT_EQ(walls.height(), 6);
  EXPECT_EQ(walls.plane().size(), 36u);
  const std::uint64_t before = walls.position();
  // An empty list means nothing changed since that position. It differs from no value at all,
  // which means the changes cannot be listed.
  EXPECT_EQ(walls.changes_since(before), std::vector<bump_crush::WallNeighborChange>{});

  // The rules are empty and no entity is added, so the only counts in the cached plane are those
  // of the walls.
  const rules::ruleset::RuleSet rules;
  const WorldBlockerSources sources(world, rules);
  bump_crush::MovementPassCache cache;
  // The calls share one cache, so a later call must notice that the walls moved on instead of
  // returning the plane it already holds.
  const auto plane = [&] {
    return cache.blocker_plane(world.substrate.store, 6, 6, &*world.resolved_terrain, sources, &walls, 0).counts;
  };
  // Fills the cache with zeros before any wall exists; without this the later call would build a
  // first plane rather than update an old one.
  EXPECT_EQ(plane(), std::vector<std::uint8_t>(36, 0));

  // A wall placed beside (2, 3) twice and beside (5, 5) once.
  wall_beside(world, 2, 3);
  wall_beside(world, 2, 3);
  wall_beside(world, 5, 5);
  std::vector<std::uint8_t> expected(36, 0);
  // Cells are stored row by row, so (2, 3) is index 3 * 6 + 2 = 20, and (5, 5) is index 35, the
  // last of the 36.
  expected[3 * 6 + 2] = 2;
  expected[5 * 6 + 5] = 1;
  EXPECT_EQ(std::vector<std::uint8_t>(walls.plane().begin(), walls.plane().end()), expected);
  const std::uint64_t after = walls.position();
  EXPECT_NE(after, before);
  // Behind the position the log reaches back to nothing: the cache diffs.
  EXPECT_EQ(walls.changes_since(before), std::nullopt);
  EXPECT_EQ(walls.changes_since(after), std::vector<bump_crush::WallNeighborChange>{});
  // The cache arrives at the right plane even though the list of changes was refused.
  EXPECT_EQ(plane(), expected);
  // Asking again without a change keeps the position.
  EXPECT_EQ(walls.position(), after);
  EXPECT_EQ(plane(), expected);

  // Each world's authority is its own; a world without a grid has none.
  Simulation other = field(4);
  // The two worlds have the same size, so a cache could not tell their planes apart by dimensions;
  // the identity does that. The nameless world on the next line lives until its whole expression
  // ends, long enough to be asked.
  EXPECT_NE(WorldWallNeighbors(other).identity(), walls.identity());
  EXPECT_FALSE(WorldWallNeighbors(Simulation::construct({.seed = 5})).present());
}

TEST(WorldBlockerSources, BuildingsUnitsPassengersAndTerrainObjects) {
  rules::ruleset::RuleSet rules;
  {
    // A type has to be entered in three places: the object list, the index by category and the
    // handles by name. Both handles are 0, the position of the hall in the list.
    rules::object_type::ObjectType hall;
    hall.category = rules::object_type::ObjectCategory::Building;
    hall.id = "Hall";
    hall.name = "Hall";
    hall.projected.foundation = std::uint8_t{3};  // 2 x 2
    rules.objects.push_back(std::move(hall));
    rules.category_index.insert(static_cast<std::uint32_t>(rules::object_type::ObjectCategory::Building), "Hall",
                                rules.issue<rules::ruleset::TypeHandle>(0));
    rules.type_handles.insert_or_assign("Hall", rules.issue<rules::ruleset::TypeHandle>(0));
  }
  Simulation world = field(3);
  const WorldBlockerSources sources(world, rules);

  // An empty source means the object blocks no cell.
  struct Case {
    std::string what;
    EntityCategory category;
    std::string type;
    sim::passenger::Role role;
    std::optional<bump_crush::BlockerPlaneSource> source;
  };
  // An unknown building type falls back to a 1 x 1 footprint and still blocks its cell. The unit
  // carries the Hall type yet yields a single cell, so the category decides the shape before the
  // foundation is looked at.
  const std::vector<Case> cases = {
      {"a building of a known type", EntityCategory::Structure, "Hall", sim::passenger::NoRole{},
       bump_crush::Footprint{2, 1, 2, 2}},
      {"a building of an unknown type", EntityCategory::Structure, "Shed", sim::passenger::NoRole{},
       bump_crush::Footprint{2, 1, 1, 1}},
      {"a unit", EntityCategory::Unit, "Hall", sim::passenger::NoRole{}, bump_crush::SingleCell{2, 1}},
      {"a transport", EntityCategory::Unit, "Carrier", sim::passenger::Transport{{{7}, {}}},
       bump_crush::SingleCell{2, 1}},
      {"a passenger inside", EntityCategory::Infantry, "Rider", sim::passenger::Inside{7, false}, std::nullopt},
  };
  for (const Case& c : cases) {
    GameEntity object;
    object.category = c.category;
    object.type_ref = world.interner.intern(c.type);
    object.position.rx = 2;
    object.position.ry = 1;
    // The mark is the same in each case, so it cannot be what sets the passenger's empty answer
    // apart.
    object.lifecycle.cell_marked = true;
    object.passenger_role_mut().role = c.role;
    EXPECT_EQ(bump_crush::blocker_plane_source(object, sources, false), c.source) << c.what;
  }

  // Terrain objects in key order: a live one on a cell, one in limbo, one
  // placed on no cell.
  auto& objects = world.map_stores->terrain_objects.objects.write();
  sim::terrain_object::TerrainObjectState tree;
  tree.location = sim::terrain_object::CenteredLocation{{3, 4}, 0};
  // The map stores a copy, so changing the tree's lifecycle afterwards leaves entry 9 live. Keys
  // go in as 9, 2, 5 and must come out as 2, 5, 9.
  objects.emplace(9, tree);
  tree.lifecycle = sim::terrain_object::TerrainObjectLifecycle::Limbo;
  objects.emplace(2, tree);
  objects.emplace(5, sim::terrain_object::TerrainObjectState{});
  const auto facts = sources.terrain_objects();
  // The object in limbo and the one on no cell are reported with their state, not filtered out, so
  // the total stays 3.
  ASSERT_EQ(facts.size(), 3u);
  EXPECT_EQ(sources.terrain_object_count(), 3u);
  const std::pair<std::int16_t, std::int16_t> cell{3, 4};
  EXPECT_TRUE(facts[0].in_limbo);
  EXPECT_EQ(facts[0].cell, cell);
  EXPECT_FALSE(facts[1].in_limbo);
  EXPECT_EQ(facts[1].cell, std::nullopt);
  EXPECT_FALSE(facts[2].in_limbo);
  EXPECT_EQ(facts[2].cell, cell);
}

}  // namespace
