/*
 * Checks which infantry scatter_building_infantry asks to scatter when given a building, and how
 * it reports the outcome. The fixture lays two buildings on a small map and places infantry both
 * in the entity store and in the cells' occupancy lists. A fake scatterer notes whom it was asked
 * about and answers from a list the test sets. The tests compare the ids asked, in order, with the
 * combined answer or with the error that ended the walk.
 */
#include "sim/object_pass/building_scatter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "path_grid_support.h"
#include "rules/locomotor_type.h"
#include "sim/world/simulation.h"

namespace {

using sim::components::NavTargetRef;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::entity_store::HotRow;
using sim::movement::locomotor::MovementLayer;
using sim::world::Simulation;
using namespace sim::world::building_scatter;

// Moves nobody: it notes each request and says yes only for ids listed in moves, so by default
// every answer is no.
struct Scatters : InfantryScatter {
  std::vector<std::uint64_t> asked;
  std::vector<std::uint64_t> moves;
  util::Result<bool> scatter(Simulation&, std::uint64_t infantry) override {
    asked.push_back(infantry);
    return std::find(moves.begin(), moves.end(), infantry) != moves.end();
  }
};

struct Fixture {
  Simulation world = Simulation::construct({.seed = 2});
  Scatters scatters;

  Fixture() {
    // Twelve rows of twelve open cells. Reading an infantry's coordinate needs this terrain, which
    // is why one test removes it again.
    world.resolved_terrain = path_grid_support::grid_from_rows(std::vector<std::string_view>(12, "............"));
    // Building 1 on (5, 5) and (6, 5); building 20 on (8, 8).
    world.substrate.occupancy.add(5, 5, 1, MovementLayer::Ground, std::nullopt, true);
    world.substrate.occupancy.add(6, 5, 1, MovementLayer::Ground, std::nullopt, true);
    world.substrate.occupancy.add(8, 8, 20, MovementLayer::Ground, std::nullopt, true);
  }
  // Adds an infantry to the store and to its cell's occupancy list, since the walk finds ids
  // through the cells and then needs the entity behind each.
  GameEntity& infantry(std::uint64_t id, std::uint16_t x, std::uint16_t y) {
    GameEntity e;
    e.stable_id = id;
    e.category = EntityCategory::Infantry;
    // The middle of the cell: cell 5 becomes 5 * 256 + 128 = 1408.
    e.position.put_world_xy({x * 256 + 128, y * 256 + 128});
    // An infantry without a locomotor has no readable coordinate and ends the walk with an error.
    e.locomotor = sim::movement::locomotor::LocomotorState{.kind = rules::locomotor_type::LocomotorKind::Walk};
    world.substrate.store.insert_with_hot(std::move(e), HotRow{});
    // The infantry stands in the cell's list after the building.
    world.substrate.occupancy.add(x, y, id, MovementLayer::Ground, std::uint8_t{0}, false);
    return *world.substrate.store.get_mut(id);
  }
};

TEST(ScatterBuildingInfantry, OnlyLiveInfantryOnTheBuildingThatAreNotHeadingElsewhereScatter) {
  Fixture f;
  f.infantry(2, 5, 5);
  // Heading for the building itself still counts as being on it, so infantry 3 is asked. Infantry
  // 4 is heading for another object and is left alone.
  f.infantry(3, 6, 5).navigation.nav_com = NavTargetRef::object(1);
  f.infantry(4, 5, 5).navigation.nav_com = NavTargetRef::object(9);
  // A cell as destination rules an infantry out, even when it is one of the building's own cells.
  f.infantry(5, 5, 5).navigation.nav_com = NavTargetRef::cell(5, 5);
  // Still in the store and in the cell's list, but no longer alive, so it is not asked.
  f.infantry(6, 5, 5).lifecycle.object_alive = false;
  f.infantry(7, 7, 7);
  f.infantry(8, 8, 8);
  f.infantry(9, 6, 5);

  // Whether any moved: the answers are or-ed.
  f.scatters.moves = {3};
  const auto any = scatter_building_infantry(f.world, 1, f.scatters);
  ASSERT_TRUE(any) << any.error().message();
  EXPECT_TRUE(*any);
  EXPECT_EQ(f.scatters.asked, (std::vector<std::uint64_t>{2, 3, 9}));

  Fixture still;
  still.infantry(2, 5, 5);
  EXPECT_EQ(scatter_building_infantry(still.world, 1, still.scatters), util::Result<bool>(false));
  EXPECT_EQ(still.scatters.asked, (std::vector<std::uint64_t>{2}));
}

TEST(ScatterBuildingInfantry, AnUnreadableCoordinateOrAWorldWithoutAMapStopsTheWalkWithAnError) {
  Fixture f;
  // Without terrain the call still succeeds with false while no infantry is on the building; the
  // map is missed only once an infantry's coordinate has to be read.
  f.world.resolved_terrain.reset();
  const auto none = scatter_building_infantry(f.world, 1, f.scatters);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  f.infantry(2, 5, 5);
  const auto stopped = scatter_building_infantry(f.world, 1, f.scatters);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().message(), "Building coordinate requires live map cells");
  EXPECT_TRUE(f.scatters.asked.empty());

  // The walk stops at the first coordinate it cannot read.
  Fixture g;
  g.infantry(2, 5, 5);
  // Infantry 2 has already been asked when the walk reaches 3 and fails, and 4 is never reached.
  // The error does not take back requests made before it.
  g.infantry(3, 5, 5).locomotor.reset();
  g.infantry(4, 5, 5);
  const auto unread = scatter_building_infantry(g.world, 1, g.scatters);
  ASSERT_FALSE(unread);
  EXPECT_EQ(unread.error().message(), "Foot coordinate requires an active locomotor");
  EXPECT_EQ(g.scatters.asked, (std::vector<std::uint64_t>{2}));
}

}  // namespace
