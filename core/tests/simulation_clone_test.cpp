/*
 * Checks that Simulation::clone gives a world that equals its source and stays as it was when the
 * source is edited afterwards. busy_world fills many stores, among them entities, logic order,
 * bombs, terrain and occupancy, so that a store left out of the copy has something to lose. The
 * first test compares the copy with its source, then edits the source and looks for any drift in
 * the copy's hash. The second covers the dummy cell, which both worlds go on sharing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "sim/game_entity/game_entity.h"
#include "sim/world/simulation.h"
#include "world_map_support.h"

namespace {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using sim::game_entity::EntityCategory;
using sim::game_entity::GameEntity;
using sim::intern::InternedId;
using sim::occupancy::MovementLayer;
using sim::occupancy::RawCell;
using sim::scenario_session::ScenarioSession;
using sim::world::Simulation;

Simulation busy_world() {
  Simulation world = Simulation::construct(ScenarioSession{.seed = 21, .tick = 4, .binary_frame = 4});
  world.interner.intern("DEPOT");
  for (std::uint64_t id = 1; id <= 3; ++id) {
    world.substrate.store.insert_with_hot(
        GameEntity::new_at_frame_from_constructor_word(id, 1, 5, 6, 0, 0, InternedId{0}, 100, InternedId{0},
                                                       EntityCategory::Unit, 0, 4, false, 0, 0),
        sim::entity_store::HotRow{});
    world.logic.join(id);
  }
  world.bombs[2] = sim::bomb::Bomb{};
  world.slope_samples = 7;
  // One draw moves the stream on, so a clone that merely reseeded from 21 would not match.
  world.scenario_rng.next_u32();
  world.playfield_bounds.emplace();
  world.resolved_terrain = ResolvedTerrainGrid::from_cells(1, 1, {ResolvedTerrainCell{}});
  world.resolved_terrain->tile_burrowing_permissions = std::vector<bool>{true};
  world.zone_grid = world_map_support::zone_grid_of({"."});
  world.real_cell_bridge_flags_0x1180 = {.width = 1, .height = 1, .flags_or_unallocated = {0x100}};
  world.dynamic_terrain_cells.record(ResolvedTerrainCell{});
  auto& substrate = world.substrate;
  substrate.occupancy.add(0, 0, 1, MovementLayer::Ground, std::nullopt, false);
  // The last argument marks a building. Of the two adds only this one sets it, hence
  // building_adds() is 1 in the copy.
  substrate.occupancy.add(0, 0, 2, MovementLayer::Ground, std::nullopt, true);
  substrate.raw_occupation.write_occupant(RawCell::at(0, 0), MovementLayer::Ground, 0x80, std::nullopt, true);
  substrate.raw_occupation.write_occupant(RawCell::off_map(), MovementLayer::Ground, 0x01, InternedId{0}, true);
  substrate.hidden_occupation.increment(0, 0);
  substrate.base_reservations.reserve(nullptr, 0, 0, 3);
  return world;
}

TEST(SimulationClone, EqualsItsSourceAndIsIndependent) {
  Simulation source = busy_world();
  const Simulation copy = source.clone();
  EXPECT_EQ(copy.state_hash(), source.state_hash());
  EXPECT_EQ(copy.state_hash_owners(), source.state_hash_owners());
  // A hash cannot show a store that it leaves out, so stores are also compared directly.
  EXPECT_EQ(copy.session, source.session);
  EXPECT_EQ(copy.rng_state(), source.rng_state());
  EXPECT_EQ(copy.interner.names(), source.interner.names());
  EXPECT_EQ(copy.entities().len(), 3u);
  EXPECT_EQ(copy.logic.ids(), source.logic.ids());
  EXPECT_TRUE(copy.has_bomb(2));
  EXPECT_EQ(copy.slope_samples, 7u);
  ASSERT_TRUE(copy.zone_grid.has_value());
  EXPECT_EQ(copy.zone_grid->saved(), source.zone_grid->saved());
  EXPECT_EQ(copy.real_cell_bridge_flags_0x1180, source.real_cell_bridge_flags_0x1180);
  EXPECT_EQ(copy.dynamic_terrain_cells, source.dynamic_terrain_cells);
  EXPECT_EQ(copy.substrate.occupancy.cells().keys(), source.substrate.occupancy.cells().keys());
  EXPECT_EQ(copy.substrate.occupancy.building_adds(), 1u);
  EXPECT_EQ(copy.substrate.raw_occupation.dummy(), source.substrate.raw_occupation.dummy());
  EXPECT_EQ(copy.substrate.base_reservations.masks(), source.substrate.base_reservations.masks());

  const std::uint64_t before = copy.state_hash();
  // Several edits reach into nested data, such as an entity behind get_mut and the permission
  // vector inside the terrain, where a shallow copy would still be shared with the source.
  source.substrate.store.get_mut(1)->health.current = 1;
  source.logic.leave(3);
  source.bombs.clear();
  source.resolved_terrain->tile_burrowing_permissions->front() = false;
  source.substrate.occupancy.remove_on_layer(0, 0, 1, MovementLayer::Ground);
  source.substrate.raw_occupation.clear_ground_at(0, 0, 0x80);
  source.substrate.hidden_occupation.increment(0, 0);
  source.substrate.base_reservations.clear(nullptr, 0, 0, 3);
  EXPECT_EQ(copy.state_hash(), before);
  // Each map store on its own.
  const auto map_stores = copy.state_hash_owners();
  // The source starts afresh from the copy, so the only differences from here on are the three map
  // edits below.
  source = copy.clone();
  source.zone_grid = world_map_support::zone_grid_of({"#"});
  source.real_cell_bridge_flags_0x1180.set_allocated_cell(0, 0);
  source.dynamic_terrain_cells.clear();
  EXPECT_EQ(copy.state_hash_owners(), map_stores);
  EXPECT_EQ(copy.state_hash(), before);
  // At least one of the three edits reaches the hash; if none did, the copy's unchanged hash would
  // prove nothing about them.
  EXPECT_NE(source.state_hash(), before);
}

TEST(SimulationClone, SharesTheDummyCell) {
  const Simulation source = busy_world();
  const Simulation copy = source.clone();
  EXPECT_TRUE(copy.shared_cell_dummy.same_identity(source.shared_cell_dummy));
  EXPECT_TRUE(copy.effective_shared_cell_dummy().same_identity(source.effective_shared_cell_dummy()));
}

}  // namespace
