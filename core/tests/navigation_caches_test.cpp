// The world's navigation caches follow the live map: a published cell's
// path cell and zone attributes are re-projected (a shared path grid is
// copied first, a current cell changes nothing), the buildings' marked
// cells stay closed, batches fall back to a rebuild, rebuilds keep the
// zones when nothing changed, and a wall closing a gap closes its path cell
// and splits the zones; a completed frame's change flags ask for rebuilds
// and refreshes.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fence_overlay_support.h"
#include "path_grid_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/lifecycle/limbo.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/match/open_questions/map_substrate.h"
#include "sim/pathfinding/core.h"
#include "sim/pathfinding/zone_grid.h"
#include "sim/world/dirty_cells.h"
#include "sim/world/frame_completion.h"
#include "sim/world/map_stores.h"
#include "sim/world/navigation_caches.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/wall_unlimbo.h"
#include "util/ascii.h"

namespace {

namespace nav = sim::world::navigation_caches;
using nav::Cell;
using nav::CellSet;
using rules::locomotor_type::MovementZone;
using rules::object_type::ObjectCategory;
using rules::object_type::ObjectType;
using rules::ruleset::RuleSet;
using rules::ruleset::TypeHandle;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::entity_store::HotRow;
using sim::pathfinding::core::PathGrid;
using sim::pathfinding::zone_map::ZoneGrid;
using sim::world::Simulation;

// Enters a building type in the object list, the handle table and the category index, both tables
// under the upper-case name. Entities in these tests have to intern that spelling, such as HUT or
// BRICKWALL.
void add_building(RuleSet& rules, const std::string& name, std::uint8_t foundation, bool wall) {
  ObjectType t;
  t.category = ObjectCategory::Building;
  t.id = util::ascii::uppercase(name);
  t.name = name;
  t.role.strength = 100;
  t.projected.foundation = foundation;
  // The overlay named here is what a placed wall turns into, so it has to match a name in the
  // overlay registry.
  if (wall) {
    t.behaviour.wall = true;
    t.to_overlay = "BRICK";
  }
  // Read before the push, so it is the position the new type is about to take.
  const auto index = static_cast<std::uint32_t>(rules.objects.size());
  rules.objects.push_back(std::move(t));
  rules.type_handles.insert_or_assign(util::ascii::uppercase(name), rules.issue<TypeHandle>(index));
  rules.category_index.insert(static_cast<std::uint32_t>(ObjectCategory::Building), util::ascii::uppercase(name),
                              rules.issue<TypeHandle>(index));
}

// A 12 x 12 field (row 6 rock but for a gap at x = 5 unless `open`) with
// its path and zone grids built; overlay 2 BRICK is a wall, a HUT stands on
// a 2 x 2 foundation.
struct Field {
  Simulation world = Simulation::construct({.seed = 4});
  RuleSet rules;
  std::uint64_t next_id = 1;

  explicit Field(bool open = false) {
    std::vector<std::string_view> rows(12, "............");
    // The gap at x = 5 is the single way between the upper and lower halves, so closing that one
    // cell is enough to split the zones.
    if (!open) rows[6] = "#####.######";
    world.resolved_terrain = path_grid_support::grid_from_rows(rows);
    world.playfield_bounds = {0, -100, -1, 1000, 1000};
    sim::world::map_stores::size_to_map(*world.map_stores, 12, 12, 0, 0);
    // The position in this list is the overlay id, which is why BRICK shows up as 2 in the overlay
    // entries further down.
    std::vector<std::string> names(3, "DIRT");
    names[2] = "BRICK";
    rules.overlays = test_overlays::registry_of(names, "[BRICK]\nWall=yes\nLand=Wall\n");
    add_building(rules, "BrickWall", 0, true);
    add_building(rules, "Hut", 3, false);
    const auto& terrain = *world.resolved_terrain;
    // The zones are built from the path grid, so the grid is made first and moved into the world
    // only after that.
    PathGrid path = PathGrid::from_resolved_terrain_with_bridges(terrain, nullptr);
    auto zones = ZoneGrid::build_with_native_map_context(path, terrain, {}, std::nullopt, world.playfield_bounds);
    EXPECT_TRUE(zones);
    world.zone_grid = std::move(*zones);
    world.path_grid.replace(std::move(path));
  }

  const PathGrid& path() const { return *world.path_grid.get(); }
  bool open(std::uint16_t x, std::uint16_t y) const { return path().cell(x, y)->open; }
  bool reach(Cell from, Cell to) const {
    return world.zone_grid->can_reach(MovementZone::Normal, from.first, from.second, false, to.first, to.second, false);
  }
  std::uint64_t zone_hash() const { return world.zone_grid->compute_navigation_history_hash(); }
  // Impassable rock of class 6, as the terrain derives it.
  void rock(std::uint16_t x, std::uint16_t y) {
    // Both walk flags are set along with the land and zone type, so the cell is closed in its base
    // state too.
    auto* cell = world.resolved_terrain->cell_mut(x, y);
    cell->land_type = 3;
    cell->zone_type = 6;
    cell->ground_walk_blocked = true;
    cell->base_ground_walk_blocked = true;
  }
  // Puts the entity straight into the store without touching the caches. Its cells close only once
  // a publication or a rebuild reads them, and only if it is marked.
  std::uint64_t hut(std::uint16_t x, std::uint16_t y, bool marked) {
    const std::uint64_t id = next_id++;
    GameEntity e;
    e.stable_id = id;
    e.category = EntityCategory::Structure;
    e.type_ref = world.interner.intern("HUT");
    e.owner = world.interner.intern("Blue");
    e.position.rx = x;
    e.position.ry = y;
    e.health.current = 100;
    e.lifecycle.object_alive = true;
    e.lifecycle.cell_marked = marked;
    world.substrate.store.insert_with_hot(std::move(e), HotRow{});
    return id;
  }
};

TEST(NavigationCaches, PublishingACellReprojectsOnlyWhatChangedAndCopiesASharedGridFirst) {
  struct Case {
    std::string what;
    Cell cell;
    bool make_rock = false;
    bool presence = false;
    std::optional<std::string> error;
    bool open_after = true;
    bool copied = false;
  };
  // Rock changes the path cell and the zone attributes, while a covering building closes the path
  // cell alone. An unchanged cell must not cause a copy, and x = 12 is the first column outside
  // the terrain.
  const std::vector<Case> cases = {
      {"outside the terrain", {12, 3}, false, false, std::string(nav::kOutsideTerrain), true, false},
      {"an unchanged cell", {2, 2}, false, false, std::nullopt, true, false},
      {"a cell turned to rock", {2, 2}, true, false, std::nullopt, false, true},
      {"a cell a building covers", {2, 2}, false, true, std::nullopt, false, true},
  };
  for (const Case& c : cases) {
    Field f;
    if (c.make_rock) f.rock(c.cell.first, c.cell.second);
    // Holding a second share is what forces the copy; the test then tells from the pointer whether
    // the world moved to a grid of its own.
    const auto reader = f.world.path_grid;  // a presentation copy's share
    const std::uint64_t zones_before = f.zone_hash();
    const auto published =
        nav::publish_recalculated_cell_with_presence(f.world, c.cell.first, c.cell.second, c.presence);
    ASSERT_EQ(published.has_value(), !c.error) << c.what;
    if (c.error) {
      EXPECT_EQ(published.error().message(), *c.error) << c.what;
      continue;
    }
    EXPECT_EQ(f.open(c.cell.first, c.cell.second), c.open_after) << c.what;
    EXPECT_EQ(f.world.path_grid.get() != reader.get(), c.copied) << c.what;
    // The reader's grid is never written.
    EXPECT_TRUE(reader.get()->cell(c.cell.first, c.cell.second)->open) << c.what;
    // The zone hash moves for the rock only, so a building's presence is not written into the
    // zones.
    EXPECT_EQ(f.zone_hash() != zones_before, c.make_rock) << c.what;
  }

  Field f;
  // A 4 x 4 path grid against a 12 x 12 terrain: cell (2, 2) lies in both, so it is the differing
  // size that gets refused.
  f.world.path_grid.replace(PathGrid::from_resolved_terrain_with_bridges(
      path_grid_support::grid_from_rows(std::vector<std::string_view>(4, "....")), nullptr));
  const auto mismatched = nav::publish_recalculated_cell_with_presence(f.world, 2, 2, false);
  ASSERT_FALSE(mismatched);
  EXPECT_EQ(mismatched.error().message(), nav::kPathDimensions);
}

TEST(NavigationCaches, OnlyABuildingWithItsCellsMarkedBlocksItsFoundation) {
  Field f(true);
  f.hut(2, 2, false);
  EXPECT_TRUE(nav::current_structure_cells(f.world, f.rules).empty());
  f.hut(7, 8, true);
  EXPECT_EQ(nav::current_structure_cells(f.world, f.rules), (CellSet{{7, 8}, {8, 8}, {7, 9}, {8, 9}}));
  // In turn: under the unmarked hut, under the marked one, just below the marked one, and off the
  // map. Only the second is blocked, and the last must simply be passed over.
  const std::vector<Cell> asked = {{2, 2}, {8, 9}, {8, 10}, {40, 40}};
  EXPECT_EQ(nav::structure_blocked_among(f.world, f.rules, asked), (CellSet{{8, 9}}));

  // A batch closes the blocked cell and lists it; a cell no building holds
  // any longer leaves the list.
  f.world.structure_navigation_cells = {{2, 2}};
  nav::publish_recalculated_cells(f.world, f.rules, asked);
  EXPECT_FALSE(f.open(8, 9));
  EXPECT_TRUE(f.open(2, 2));
  // The batch updates the list for the cells it was asked about, so (8, 9) is added without the
  // hut's other three cells, and (2, 2) goes.
  EXPECT_EQ(f.world.structure_navigation_cells, (CellSet{{8, 9}}));
}

TEST(NavigationCaches, AFailedPublicationInABatchRebuildsTheNavigation) {
  Field f(true);
  f.hut(7, 8, true);
  f.rock(1, 1);
  f.world.path_grid.replace(PathGrid::from_resolved_terrain_with_bridges(
      path_grid_support::grid_from_rows(std::vector<std::string_view>(4, "....")), nullptr));
  const std::vector<Cell> cells = {{1, 1}, {3, 3}};
  // No blocked cells are passed in, yet the hut's cells end up closed: after the failure the
  // rebuild works them out from the world itself instead of relying on the batch.
  nav::publish_recalculated_cells_with_presence(f.world, f.rules, cells, {});
  // The rebuilt grid has the terrain's size, the rock and the hut's cells.
  EXPECT_EQ(f.path().width(), 12);
  EXPECT_FALSE(f.open(1, 1));
  EXPECT_FALSE(f.open(8, 9));
  EXPECT_EQ(f.world.structure_navigation_cells, (CellSet{{7, 8}, {8, 8}, {7, 9}, {8, 9}}));
}

TEST(NavigationCaches, FinishingTerrainChangesRepairsZonesAndMarksCellsUnlessOnlyPublishing) {
  // With publish_only the path cell closes but the zones keep their old answer and no cell is
  // marked dirty. Otherwise all three follow, so callers that publish only have to bring the zones
  // up to date separately.
  for (const bool publish_only : {true, false}) {
    Field f;
    ASSERT_TRUE(f.reach({5, 2}, {5, 10}));
    f.rock(5, 6);
    sim::world::dirty_cells::DirtyCells dirty;
    const std::vector<Cell> changed = {{5, 6}};
    nav::finish_terrain_navigation_changes(f.world, f.rules, publish_only, changed, &dirty);
    EXPECT_FALSE(f.open(5, 6)) << publish_only;
    EXPECT_EQ(dirty.cells().empty(), publish_only);
    // Only the repair splits the zones at the closed gap.
    EXPECT_EQ(f.reach({5, 2}, {5, 10}), publish_only);
  }
}

TEST(NavigationCaches, RebuildsKeepTheZonesOnlyWhenThePathGridIsUnchanged) {
  struct Case {
    std::string what;
    bool full = false;
    bool change = false;
    // How far the zone grid's revision must rise; 0 means that the zones were kept.
    std::uint64_t revision_rise = 0;
  };
  // An incremental rebuild renews the zones only if the path grid came out different, while a full
  // one renews them even when nothing changed.
  const std::vector<Case> cases = {
      {"incremental, nothing changed", false, false, 0},
      {"incremental, a cell changed", false, true, 1},
      {"full, nothing changed", true, false, 1},
  };
  for (const Case& c : cases) {
    Field f;
    f.hut(1, 1, true);
    // Settled: the hut's cells closed.
    ASSERT_TRUE(nav::rebuild_dynamic_navigation_with_mode(f.world, f.rules, true));
    if (c.change) f.rock(5, 6);
    const std::uint64_t revision = f.world.zone_grid->revision();
    // Keeps the old grid alive, so its address cannot be reused and the pointer comparison below
    // is meaningful.
    const auto reader = f.world.path_grid;
    ASSERT_TRUE(nav::rebuild_dynamic_navigation_with_mode(f.world, f.rules, c.full)) << c.what;
    EXPECT_EQ(f.world.zone_grid->revision(), revision + c.revision_rise) << c.what;
    EXPECT_EQ(f.reach({5, 2}, {5, 10}), !c.change) << c.what;
    // A rebuild replaces the grid as a whole, the buildings' cells closed;
    // the old one's holders keep theirs.
    EXPECT_NE(f.world.path_grid.get(), reader.get()) << c.what;
    EXPECT_FALSE(f.open(2, 2)) << c.what;
    EXPECT_EQ(reader.get()->width(), 12) << c.what;
    EXPECT_EQ(f.world.structure_navigation_cells, (CellSet{{1, 1}, {2, 1}, {1, 2}, {2, 2}})) << c.what;
  }
  // A world without terrain has nothing to rebuild from, so the call answers false.
  Simulation bare = Simulation::construct({.seed = 1});
  EXPECT_FALSE(nav::rebuild_dynamic_navigation_with_mode(bare, RuleSet{}, false));
}

TEST(NavigationCaches, AWallPlacedInTheGapClosesItsPathCellAndSplitsTheZones) {
  Field f;
  ASSERT_TRUE(f.open(5, 6));
  ASSERT_TRUE(f.reach({5, 2}, {5, 10}));
  sim::match::open_questions::OpenWalls walls(f.rules, f.rules.overlays.get());
  sim::world::lifecycle::UninitContext context{.rules = &f.rules};
  GameEntity e;
  e.stable_id = 50;
  e.category = EntityCategory::Structure;
  e.type_ref = f.world.interner.intern("BRICKWALL");
  e.owner = f.world.interner.intern("Blue");
  e.position.rx = 5;
  e.position.ry = 6;
  e.lifecycle.object_alive = true;
  // The wall starts in limbo, since placing it is a step out of that state.
  e.lifecycle.in_limbo = true;
  f.world.substrate.store.insert_with_hot(std::move(e), HotRow{});
  // The coordinate is the middle of cell (5, 6): 5 * 256 + 128 = 1408 and 6 * 256 + 128 = 1664.
  const auto placed = sim::world::world_spawn::wall_unlimbo::unlimbo_constructed_wall(
      f.world, 50, {5 * 256 + 128, 6 * 256 + 128, 0}, f.rules, f.rules.overlays.get(), true, context, walls);
  // The building does not remain as an object: it is absorbed into the map as an overlay.
  EXPECT_EQ(placed, sim::world::lifecycle::RevealOutcome{sim::world::lifecycle::Absorbed{}});
  // The overlay cells are stored row by row, so (5, 6) is at 6 * 12 + 5 = 77.
  ASSERT_TRUE(f.world.overlay_grid()->cells[6 * 12 + 5].overlay_id);
  EXPECT_FALSE(f.open(5, 6));
  EXPECT_FALSE(f.reach({5, 2}, {5, 10}));
  // Both cells lie above the rock row, so the split must leave them connected.
  EXPECT_TRUE(f.reach({1, 2}, {10, 2}));
  // The frame end hands the changed overlay cells on.
  const auto entries = nav::finalize_frame_overlays_and_navigation(f.world, f.rules, {});
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.front(), (nav::OverlayEntry{{5, 6}, 2, 0}));
  // Handing the entries on also empties the pending list, so the next frame does not report them
  // again.
  EXPECT_TRUE(f.world.overlay_grid()->pending_dirty_cells.empty());
}

TEST(NavigationCaches, TheFrameEndRefreshesTheBuildingsCellsAndRebuildsAsAsked) {
  // A building's old cells open again, its new ones close.
  Field moved(true);
  const std::uint64_t hut = moved.hut(1, 1, true);
  ASSERT_TRUE(nav::rebuild_dynamic_navigation_with_mode(moved.world, moved.rules, false));
  // Moves the hut without telling the caches, so until the refresh they still show it at x = 1.
  // Its cells then go from columns 1 and 2 to columns 2 and 3.
  moved.world.substrate.store.get_mut(hut)->position.rx = 2;
  nav::finalize_frame_overlays_and_navigation(moved.world, moved.rules, {.structure_refresh = true});
  EXPECT_TRUE(moved.open(1, 1));
  EXPECT_FALSE(moved.open(3, 2));
  EXPECT_EQ(moved.world.structure_navigation_cells, (CellSet{{2, 1}, {3, 1}, {2, 2}, {3, 2}}));

  // A rebuild request rebuilds in full when cells wait for recalculation.
  struct Case {
    std::string what;
    nav::NavigationRequests requests;
    bool due = false;
    std::uint64_t revision_rise = 0;
  };
  // A plain rebuild with nothing due is incremental and keeps the zones, but one waiting cell
  // turns it into a full one. A waiting cell without a request does not raise the revision, though
  // the waiting list is emptied in every case.
  const std::vector<Case> cases = {
      {"a rebuild with nothing due", {.rebuild = true}, false, 0},
      {"a rebuild with a cell due", {.rebuild = true}, true, 1},
      {"a full rebuild", {.full_rebuild = true}, false, 1},
      {"no request, a cell due", {}, true, 0},
  };
  for (const Case& c : cases) {
    Field f;
    if (c.due) f.world.map_stores->overlay_grid->deferred_recalc_cells.emplace_back(5, 6);
    const std::uint64_t revision = f.world.zone_grid->revision();
    nav::finalize_frame_overlays_and_navigation(f.world, f.rules, c.requests);
    EXPECT_EQ(f.world.zone_grid->revision(), revision + c.revision_rise) << c.what;
    EXPECT_TRUE(f.world.overlay_grid()->deferred_recalc_cells.empty()) << c.what;
  }
}

TEST(NavigationCaches, ACompletedFramesChangeFlagsAskTheNavigationAndItsOverlayCellsAreKept) {
  using sim::world::frame_completion::FrameCompletion;
  struct Case {
    std::string what;
    // A pointer to member lets each row name the flag it sets; null leaves the completion with its
    // defaults.
    bool FrameCompletion::*flag = nullptr;
    std::uint64_t revision_rise = 0;
  };
  // Only a spawn raises the revision with nothing else changed. The bridge and building flags
  // still have the buildings' cells looked at again, which the second half of the test shows.
  const std::vector<Case> cases = {
      {"nothing changed", nullptr, 0},
      {"an object spawned", &FrameCompletion::spawned_entities, 1},
      {"a bridge changed", &FrameCompletion::bridge_state_changed, 0},
      {"a building destroyed", &FrameCompletion::destroyed_structure, 0},
      {"ownership changed", &FrameCompletion::ownership_changed, 0},
  };
  for (const Case& c : cases) {
    Field f(true);
    const std::uint64_t hut = f.hut(1, 1, true);
    ASSERT_TRUE(nav::rebuild_dynamic_navigation_with_mode(f.world, f.rules, false));
    // The last frame's entries are replaced, here by none.
    f.world.map_stores->frame_overlay_changes = {nav::OverlayEntry{{3, 3}, 2, 0}};
    FrameCompletion completion;
    if (c.flag != nullptr) completion.*c.flag = true;
    const std::uint64_t revision = f.world.zone_grid->revision();
    nav::finish_completed_frame(f.world, f.rules, completion);
    EXPECT_EQ(f.world.zone_grid->revision(), revision + c.revision_rise) << c.what;
    EXPECT_TRUE(f.world.map_stores->frame_overlay_changes.empty()) << c.what;
    // A building that moved is followed only when a flag asks.
    f.world.substrate.store.get_mut(hut)->position.rx = 2;
    nav::finish_completed_frame(f.world, f.rules, completion);
    // A change of ownership moves no building, so like no flag at all it leaves the old cells
    // closed and the new ones open.
    const bool follows = c.flag != nullptr && c.flag != &FrameCompletion::ownership_changed;
    EXPECT_EQ(f.open(1, 1), follows) << c.what;
    EXPECT_EQ(f.open(3, 2), !follows) << c.what;
  }
}

}  // namespace
