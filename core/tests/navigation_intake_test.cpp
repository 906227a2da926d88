/*
 * Checks which navigation targets are let into the simulation, through a lookup that returns error
 * text, a yes/no refusal, and a sweep over a loaded entity store. A shared 4 by 4 open terrain
 * makes 0 to 3 the valid range for both cell coordinates. The first two calls read the grid held
 * by the world, while the sweep is handed one as an argument.
 */
#include "sim/world_movers/navigation_intake.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "live_object_support.h"
#include "map/resolved_terrain/grid.h"
#include "path_grid_support.h"
#include "sim/game_entity/game_entity.h"
#include "sim/world/simulation.h"

namespace {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using sim::components::NavTargetRef;
using sim::entity_store::EntityCategory;
using sim::world::Simulation;
namespace intake = sim::world::navigation_intake;

ResolvedTerrainGrid four_by_four() {
  return ResolvedTerrainGrid::from_cells(4, 4, path_grid_support::open_cells(4, 4));
}

// Folds success and failure into one string, so a single comparison checks both the result and the
// exact error text.
std::string outcome(const util::Result<void>& r) { return r ? "ok" : r.error().message(); }

TEST(NavigationIntake, AdmitsObjectsAndRealCellsAndRefusesOffMapCells) {
  struct Case {
    const char* name;
    bool map;
    NavTargetRef target;
    std::string expected;
  };
  // Object 70000 is admitted although the world is empty, so admission doesn't look objects up. A
  // coordinate of -1 stored in 16 bits arrives as 65535 and fails the upper bound.
  const std::vector<Case> cases = {
      {"real cell", true, NavTargetRef::cell(3, 3), "ok"},
      {"object", true, NavTargetRef::object(70000), "ok"},
      {"past both edges", true, NavTargetRef::cell(9, 9), "navigation cell (9, 9) is off the map"},
      {"negative as 16 bits", true, NavTargetRef::cell(65535, 1), "navigation cell (65535, 1) is off the map"},
      {"no map to check against", false, NavTargetRef::cell(9, 9), "ok"},
  };
  for (const Case& c : cases) {
    Simulation world = Simulation::construct({.seed = 1});
    if (c.map) world.resolved_terrain = four_by_four();
    EXPECT_EQ(outcome(intake::admit_target(world, c.target)), c.expected) << c.name;
  }
}

TEST(NavigationIntake, TheSettersRefuseOnlyAnOffMapCell) {
  Simulation world = Simulation::construct({.seed = 1});
  world.resolved_terrain = four_by_four();
  // True means refused. Having no target at all is acceptable.
  EXPECT_FALSE(intake::refuse_off_map_target(world, 12, std::nullopt));
  EXPECT_FALSE(intake::refuse_off_map_target(world, 12, NavTargetRef::cell(2, 2)));
  EXPECT_FALSE(intake::refuse_off_map_target(world, 12, NavTargetRef::object(900)));
  EXPECT_TRUE(intake::refuse_off_map_target(world, 12, NavTargetRef::cell(9, 9)));
}

TEST(NavigationIntake, ALoadedStoreIsRefusedAtItsFirstObjectWithAnOffMapCell) {
  Simulation world = Simulation::construct({.seed = 1});
  const ResolvedTerrainGrid terrain = four_by_four();
  auto& near = live_object::add(world, 3, EntityCategory::Unit);
  near.navigation.nav_com = NavTargetRef::cell(1, 2);
  near.navigation.queue_nav_list(NavTargetRef::object(7), false);
  auto& far = live_object::add(world, 7, EntityCategory::Infantry);
  far.navigation.push_nav_queue_front(NavTargetRef::cell(2, 2));
  EXPECT_EQ(outcome(intake::check_loaded_records(world.substrate.store, terrain)), "ok");

  // Each field of the record is checked, the waypoint list as well as NavCom.
  far.navigation.queue_nav_list(NavTargetRef::cell(20, 1), false);
  // A second bad record follows the first; the error must still name 7, because the sweep stops
  // there.
  auto& later = live_object::add(world, 9, EntityCategory::Unit);
  later.navigation.nav_com = NavTargetRef::cell(30, 30);
  EXPECT_EQ(outcome(intake::check_loaded_records(world.substrate.store, terrain)),
            "entity record 7: navigation cell (20, 1) is off the map");
}

}  // namespace
