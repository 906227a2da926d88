/*
 * Checks how a building is placed on cells that other objects occupy: occupants are lifted, the
 * building is revealed, then the lifted objects come back. The fixture holds a 12 by 12 world and
 * its rule types, while a fake host logs limbo, reveal and uninit calls as text. Tests put objects
 * into both the entity store and the cell occupancy, run one placement and compare the whole log,
 * so the order of calls counts as much as their arguments.
 */
#include "sim/world/world_spawn/cleared_foundation.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fmt/format.h"
#include "path_grid_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/world/simulation.h"
#include "util/ascii.h"

namespace {

using rules::object_type::ObjectCategory;
using rules::ruleset::RuleSet;
using rules::ruleset::TypeHandle;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::entity_store::HotRow;
using sim::movement::ground_pose::WorldCoord;
using sim::movement::locomotor::MovementLayer;
using sim::world::Simulation;
using namespace sim::world::world_spawn::cleared_foundation;

using Log = std::vector<std::string>;

// Lifts take the object off its cell; the nearby cell is three cells east.
struct Host : ClearedFoundationHost {
  Log log;
  std::set<std::pair<int, int>> trees;
  // Decides the reveal of object 1, the building; other ids succeed whatever it holds.
  bool building_reveals = true;

  bool terrain_object_at(const Simulation&, Cell cell) const override { return trees.contains({cell.x, cell.y}); }
  std::optional<Cell> nearby_passable_cell(const Simulation&, std::uint64_t, Cell cell) const override {
    return Cell{static_cast<std::int16_t>(cell.x + 3), cell.y};
  }
  void limbo(Simulation& world, std::uint64_t id) override {
    log.push_back(fmt::format("limbo {}", id));
    // Occupancy is cleared at the stored cell, while the position stays as it was and the entity
    // remains in the store.
    const auto& p = world.substrate.store.get(id)->position;
    world.substrate.occupancy.remove_on_layer(p.rx, p.ry, id, MovementLayer::Ground);
  }
  bool reveal(Simulation&, std::uint64_t id, WorldCoord at) override {
    log.push_back(fmt::format("reveal {} {} {} {}", id, at.x, at.y, at.z));
    return id != 1 || building_reveals;
  }
  void uninit(Simulation&, std::uint64_t id) override { log.push_back(fmt::format("uninit {}", id)); }
};

struct Fixture {
  Simulation world = Simulation::construct({.seed = 2});
  RuleSet rules;
  Host host;

  Fixture() {
    world.resolved_terrain = path_grid_support::grid_from_rows(std::vector<std::string_view>(12, "............"));
    const auto add = [&](ObjectCategory category, std::string name, std::uint8_t foundation) {
      rules::object_type::ObjectType type;
      type.category = category;
      type.id = name;
      type.name = name;
      type.projected.foundation = foundation;
      // Taken before the push, since it is the slot the new type will fill.
      const auto index = static_cast<std::uint32_t>(rules.objects.size());
      rules.objects.push_back(std::move(type));
      rules.type_handles.insert_or_assign(util::ascii::uppercase(name), rules.issue<TypeHandle>(index));
    };
    // A hall of 2x1 cells.
    add(ObjectCategory::Building, "Hall", 1);
    add(ObjectCategory::Infantry, "Gi", 0);
    add(ObjectCategory::Vehicle, "Tank", 0);
    // The building to place is in the store but not in occupancy, so it is not met as an occupant
    // of its own foundation.
    object(1, EntityCategory::Structure, "Hall", 0, 0, false);
  }
  void object(std::uint64_t id, EntityCategory category, std::string type, int x, int y, bool on_map = true) {
    GameEntity e;
    e.stable_id = id;
    e.category = category;
    e.type_ref = world.interner.intern(type);
    // Offsets 100 and 60 differ from the centre's 128, so a return to the old spot can be told
    // from a move to a cell centre: in cell (4, 4) the object stands at (1124, 1084), the centre
    // at (1152, 1152).
    e.position.put_world_xy({x * 256 + 100, y * 256 + 60});
    e.position.exact_z_leptons = 7;
    world.substrate.store.insert_with_hot(std::move(e), HotRow{});
    if (on_map) {
      world.substrate.occupancy.add(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), id,
                                    MovementLayer::Ground, std::nullopt, category == EntityCategory::Structure);
    }
  }
  bool place(int x, int y) {
    return place_building_with_cleared_foundation(world, 1, {x * 256 + 128, y * 256 + 128, 0}, rules, host);
  }
};

// The hall goes on (4, 4) and (5, 4); infantry 2 and 3 stand on the first
// cell, tank 4 on the second. Own places are (x * 256 + 100, y * 256 + 60)
// at height 7; near places three cells east, at the cell's centre.
TEST(ClearedFoundation, LiftedObjectsComeBackLastFirstNearWhenPlacedElseWhereTheyStood) {
  // A cell's list holds the last one put there first.
  const Log lifted = {"limbo 3", "limbo 2", "limbo 4"};
  struct Case {
    std::string what;
    std::function<void(Fixture&)> set;
    bool placed;
    Log after;
  };
  // When placed, tank 4 goes from cell (5, 4) to x = 8 * 256 + 128 = 2176. When the reveal fails,
  // the building's uninit comes before the returns.
  const std::vector<Case> cases = {
      {"placed",
       [](Fixture&) {},
       true,
       {"reveal 1 1152 1152 0", "reveal 4 2176 1152 0", "reveal 2 1920 1152 0", "reveal 3 1920 1152 0"}},
      {"reveal fails",
       [](Fixture& f) { f.host.building_reveals = false; },
       false,
       {"reveal 1 1152 1152 0", "uninit 1", "reveal 4 1380 1084 7", "reveal 2 1124 1084 7", "reveal 3 1124 1084 7"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.object(2, EntityCategory::Infantry, "Gi", 4, 4);
    f.object(3, EntityCategory::Infantry, "Gi", 4, 4);
    f.object(4, EntityCategory::Unit, "Tank", 5, 4);
    c.set(f);
    EXPECT_EQ(f.place(4, 4), c.placed) << c.what;
    Log log = lifted;
    log.insert(log.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(f.host.log, log) << c.what;
  }
}

TEST(ClearedFoundation, ATreeOrABuildingOnTheFoundationPutsTheLiftedBackAndPlacesNothing) {
  for (const bool tree : {true, false}) {
    Fixture f;
    f.object(2, EntityCategory::Infantry, "Gi", 4, 4);
    f.object(4, EntityCategory::Unit, "Tank", 5, 4);
    // A building goes to the back of the cell's list: the tank is lifted
    // before it is met.
    if (tree) {
      f.host.trees.insert({5, 4});
    } else {
      // Registers one cell whatever the type's foundation, so building 9 occupies (5, 4) alone.
      f.object(9, EntityCategory::Structure, "Hall", 5, 4);
    }
    EXPECT_FALSE(f.place(4, 4));
    // With the tree, the second cell is refused before the tank is lifted, so just infantry 2
    // returns. Object 1 is neither revealed nor given to uninit in either case.
    const Log log = tree ? Log{"limbo 2", "reveal 2 1124 1084 7"}
                         : Log{"limbo 2", "limbo 4", "reveal 4 1380 1084 7", "reveal 2 1124 1084 7"};
    EXPECT_EQ(f.host.log, log) << tree;
  }
}

TEST(ClearedFoundation, ACellOffTheMapLiftsNothingAndResetsTheDummyCellsOverlay) {
  Fixture f;
  const auto dummy = f.world.resolved_terrain->shared_cell_dummy_handle();
  // A value other than -1 is needed first for the reset to show.
  dummy.write_overlay_identity(5);
  f.object(2, EntityCategory::Infantry, "Gi", 11, 4);
  // The grid is 12 cells wide, so the hall's second cell (12, 4) lies outside it, yet placement
  // succeeds.
  EXPECT_TRUE(f.place(11, 4));
  EXPECT_EQ(dummy.overlay_identity_state().first, -1);
  EXPECT_EQ(f.host.log, (Log{"limbo 2", "reveal 1 2944 1152 0", "reveal 2 3712 1152 0"}));
}

}  // namespace
