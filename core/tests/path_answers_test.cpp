/*
 * Checks the answers that path code gets when it asks about objects in a world. One test fills a
 * store with a tank, a walker and a depot, then looks each up by id, with or without a slot, and
 * compares the answer field by field. The other fills the terrain cell heads and asks which cells
 * hold terrain objects.
 */
#include "sim/match/path_answers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "live_object_support.h"
#include "sim/terrain/terrain_object.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"

namespace {

using sim::entity_store::EntityCategory;
using sim::entity_store::EntitySlot;
using sim::match::path_answers::WorldChainMembers;
using sim::movement::foot_path::ChainMember;
using sim::world::Simulation;

// One lookup and its answer; an empty expected value means the lookup must find nothing.
struct MemberCase {
  std::string name;
  std::uint64_t id;
  std::optional<EntitySlot> slot;
  std::optional<ChainMember> expected;
};

// The chain's view of the store: who is a foot object, its speed, facing,
// pending direction (at the cursor, none at the end marker), cell and deck.
TEST(WorldChainMembers, AnswersFromTheStore) {
  Simulation world = Simulation::construct({.seed = 5});
  auto& tank = live_object::add(world, 1, EntityCategory::Unit);
  tank.position.rx = 3;
  tank.position.ry = 4;
  // A fraction of 65536 stands for full speed and is expected back as the double 1.0.
  tank.foot_speed.set_speed_fraction(65536);
  // Facings come back as eighths of a turn, 0x2000 apart: 0x4000 gives 2 and the walker's 0x8000
  // gives 4.
  tank.body_facing.current = 0x4000;  // east
  tank.on_bridge.value = true;
  tank.navigation.path_replay.directions = {5, 255};
  auto& walker = live_object::add(world, 2, EntityCategory::Infantry);
  walker.position.rx = 5;
  walker.position.ry = 6;
  walker.body_facing.current = 0x8000;  // south
  walker.navigation.path_replay.directions = {1, 6, 255};
  // The cursor has passed the first direction, so the pending one is 6 and not 1.
  walker.navigation.path_replay.cursor = 1;
  auto& depot = live_object::add(world, 3, EntityCategory::Structure);
  depot.position.rx = 7;
  depot.position.ry = 8;
  depot.navigation.path_replay.directions = {7, 255};
  // The cursor stands on the end marker 255, so the depot has no pending direction.
  depot.navigation.path_replay.cursor = 1;

  const auto one = util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000ULL);
  const auto zero = util::native_x87::NativeF64Bits::from_bits(0);
  // Values run in the order compared below: foot, speed, facing, pending direction, cell x, cell
  // y, bridge.
  const ChainMember tank_seen{true, one, 2, 5, 3, 4, true};
  const ChainMember walker_seen{true, zero, 4, 6, 5, 6, false};
  const ChainMember depot_seen{false, zero, 0, std::nullopt, 7, 8, false};
  const std::vector<MemberCase> cases = {
      {"unit by id", 1, std::nullopt, tank_seen},
      {"unit through a stale slot falls back to its id", 1, EntitySlot{77, 0}, tank_seen},
      {"infantry through its slot", 2, world.substrate.store.focused_slot(2), walker_seen},
      {"structure at the end marker", 3, std::nullopt, depot_seen},
      {"retired id", 9, std::nullopt, std::nullopt},
  };
  const WorldChainMembers members(world);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto seen = members.member(c.id, c.slot);
    ASSERT_EQ(seen.has_value(), c.expected.has_value());
    // The retired id has no answer, so there are no fields to compare.
    if (!seen) continue;
    EXPECT_EQ(seen->foot, c.expected->foot);
    // Speeds are compared by their bits, which demands an exact match without rounding tolerance.
    EXPECT_EQ(seen->foot_speed.bits(), c.expected->foot_speed.bits());
    EXPECT_EQ(seen->facing, c.expected->facing);
    EXPECT_EQ(seen->first_pending, c.expected->first_pending);
    EXPECT_EQ(seen->cell_x, c.expected->cell_x);
    EXPECT_EQ(seen->cell_y, c.expected->cell_y);
    EXPECT_EQ(seen->on_bridge, c.expected->on_bridge);
  }
}

// A cell's terrain objects are its entry in the store's cell heads; a head
// of 0 lists none.
TEST(WorldChainMembers, TerrainObjectsFromTheCellHeads) {
  Simulation world = Simulation::construct({.seed = 5});
  auto& heads = world.map_stores->terrain_objects.cells.write();
  heads.emplace(sim::terrain_object::Cell{3, 4}, 6);
  heads.emplace(sim::terrain_object::Cell{5, 5}, 0);
  const WorldChainMembers members(world);
  EXPECT_TRUE(members.terrain_objects_at(3, 4));
  // The swapped coordinates of a filled cell find nothing, which shows that x and y are not mixed
  // up.
  EXPECT_FALSE(members.terrain_objects_at(4, 3));
  EXPECT_FALSE(members.terrain_objects_at(5, 5));
}

}  // namespace
