/*
 * Checks that the state a presentation needs can be taken from a live simulation without
 * disturbing it. SyncedWorld moves a group of stores out of a world, brings a target level with
 * them and puts them back; presentation_copy yields a whole Simulation without entities,
 * optionally built from the previous copy. The tests start from live_world, change some stores,
 * and compare hashes and grid contents on both sides. A copy handed on with std::move is used up
 * and must not be read again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/game_entity/game_entity.h"
#include "sim/world/simulation.h"
#include "sim/world/synced_world.h"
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
using sim::world::synced_world::SyncedPlaces;
using sim::world::synced_world::SyncedWorld;

// One row only, so every cell used in these tests has y 0 and an x below the width.
ResolvedTerrainGrid grid_of(std::uint16_t width) {
  return ResolvedTerrainGrid::from_cells(width, 1, std::vector<ResolvedTerrainCell>(width));
}

// Gives each store something to lose: entity 1, its air slot at x 3, a building entry and raw bits
// at x 2, a hidden count at x 1 and a reservation. A copy that drops one of them then differs
// visibly from the world.
Simulation live_world() {
  Simulation world = Simulation::construct(ScenarioSession{.seed = 5, .tick = 2});
  // Interned before the entity is made, because the entity refers to it as InternedId 0.
  world.interner.intern("DEPOT");
  world.substrate.store.insert_with_hot(
      GameEntity::new_at_frame_from_constructor_word(1, 1, 3, 0, 0, 0, InternedId{0}, 50, InternedId{0},
                                                     EntityCategory::Unit, 0, 4, false, 0, 0),
      sim::entity_store::HotRow{});
  world.substrate.air_slots.set_holder(3, 0, 1);
  auto& substrate = world.substrate;
  substrate.occupancy.add(2, 0, 1, MovementLayer::Ground, std::nullopt, true);
  substrate.raw_occupation.write_occupant(RawCell::at(2, 0), MovementLayer::Ground, 0x80, std::nullopt, true);
  // The off-map write gives the shared dummy record contents of its own, so that GridView can tell
  // whether the dummy is carried over too.
  substrate.raw_occupation.write_occupant(RawCell::off_map(), MovementLayer::Ground, 0x01, InternedId{0}, true);
  substrate.hidden_occupation.increment(1, 0);
  substrate.base_reservations.reserve(nullptr, 2, 0, 0);
  world.install_resolved_terrain_for_new_map(grid_of(4));
  return world;
}

// What the presentation reads of the substrate's grids.
struct GridView {
  std::vector<std::uint64_t> ground;
  std::uint64_t revision = 0;
  std::uint8_t raw_ground = 0;
  sim::occupancy::RawCellOccupation raw_dummy;
  std::int32_t hidden = 0;
  sim::occupancy::ReservationMasks reservations;
  // The defaulted comparison covers every field, so a field added here is checked by all the tests
  // that compare views.
  friend bool operator==(const GridView&, const GridView&) = default;
};

// A cell without an entry reads as empty or zero, so an absent cell and a cleared one compare
// equal. The revision, the dummy and the reservations belong to the whole grid and do not depend
// on x.
GridView grids_of(const Simulation& world, std::uint16_t x) {
  const auto& substrate = world.substrate;
  const auto* cell = substrate.occupancy.get(x, 0);
  const auto* raw = substrate.raw_occupation.cells().get(x, 0);
  return {cell ? cell->snapshot_layer(MovementLayer::Ground) : std::vector<std::uint64_t>{},
          substrate.occupancy.revision(),
          raw ? raw->ground : std::uint8_t{0},
          substrate.raw_occupation.dummy(),
          substrate.hidden_occupation.count(x, 0),
          substrate.base_reservations.masks()};
}

// Points at the stores inside the world itself: take empties them and put refills them, so the
// world must outlive the result.
SyncedPlaces places_of(Simulation& world) {
  auto& substrate = world.substrate;
  return {world.resolved_terrain,      substrate.occupancy, substrate.raw_occupation.cells(),
          substrate.hidden_occupation, substrate.air_slots, world.interner};
}

TEST(SyncedWorld, TakePutLeavesTheWorldAndSyncMakesTargetsEqual) {
  Simulation world = live_world();
  const auto owners = world.state_hash_owners();
  SyncedWorld taken = SyncedWorld::take(places_of(world));
  // Taking moves the stores out, so until put is called the world has no terrain, names or
  // occupancy and is not fit for use.
  EXPECT_FALSE(world.resolved_terrain.has_value());
  EXPECT_EQ(world.interner.size(), 0u);
  EXPECT_EQ(world.substrate.air_slots.holder(3, 0), std::nullopt);
  EXPECT_TRUE(world.substrate.occupancy.cells().empty());
  EXPECT_TRUE(world.substrate.raw_occupation.cells().empty());
  EXPECT_TRUE(world.substrate.hidden_occupation.cells().empty());

  SyncedWorld target;
  SyncedWorld::sync_into(taken, target);
  ASSERT_TRUE(target.resolved_terrain.has_value());
  EXPECT_EQ(target.resolved_terrain->width, 4);
  EXPECT_EQ(target.interner.names(), taken.interner.names());
  EXPECT_EQ(target.air_slots.holder(3, 0), 1u);
  EXPECT_EQ(target.occupancy.first_building_on_layer(2, 0, MovementLayer::Ground), 1u);
  EXPECT_EQ(target.occupancy.revision(), taken.occupancy.revision());
  // The contents and the revision are brought over, but the building that arrived this way is not
  // counted as an add.
  EXPECT_EQ(target.occupancy.building_adds(), 0u) << "the target keeps its own counters";
  EXPECT_NE(target.raw_occupation.get(2, 0), nullptr);
  EXPECT_EQ(target.hidden_occupation.count(1, 0), 1);
  // A second sync with a change in between brings the change.
  taken.interner.intern("FORGE");
  // Covers removal as well as growth: the target must drop the cells it received in the first
  // sync, not merely gain new ones.
  taken.occupancy.remove_on_layer(2, 0, 1, MovementLayer::Ground);
  taken.raw_occupation.remove(2, 0);
  taken.hidden_occupation.increment(1, 0);
  SyncedWorld::sync_into(taken, target);
  EXPECT_EQ(target.interner.names(), taken.interner.names());
  EXPECT_TRUE(target.occupancy.cells().empty());
  EXPECT_EQ(target.raw_occupation.get(2, 0), nullptr);
  EXPECT_EQ(target.hidden_occupation.count(1, 0), 2);
  // Undoes the changes before the stores go back: the building and its raw bits return to x 2, and
  // the hidden count at x 1 falls from 2 to 1. The name FORGE stays interned.
  taken.occupancy.add(2, 0, 1, MovementLayer::Ground, std::nullopt, true);
  sim::occupancy::RawCellOccupation foundation;
  foundation.ground = 0x80;
  taken.raw_occupation.insert(2, 0, foundation);
  taken.hidden_occupation.decrement_guarded(1, 0, true);

  SyncedWorld::put(std::move(taken), places_of(world));
  // Compares the first owner hash only, unlike the tests below, which compare them all.
  EXPECT_EQ(world.state_hash_owners()[0], owners[0]);
  EXPECT_EQ(world.resolved_terrain->width, 4);
  EXPECT_EQ(world.substrate.air_slots.holder(3, 0), 1u);

  // A source without terrain leaves the target without.
  SyncedWorld bare;
  SyncedWorld::sync_into(bare, target);
  EXPECT_FALSE(target.resolved_terrain.has_value());
}

TEST(PresentationCopy, LeavesTheLiveWorldAndHoldsNoObjects) {
  Simulation world = live_world();
  const std::uint64_t hash = world.state_hash();
  const auto owners = world.state_hash_owners();
  const Simulation copy = world.presentation_copy(std::nullopt, std::nullopt);
  // The hashes were taken before the copy, so any store that was moved out and not put back
  // exactly would show here.
  EXPECT_EQ(world.state_hash(), hash);
  EXPECT_EQ(world.state_hash_owners(), owners);
  EXPECT_EQ(world.entities().len(), 1u);
  EXPECT_EQ(world.interner.names(), std::vector<std::string>{"DEPOT"});

  // The entities stay behind, but the grids still hold their ids: the occupancy at x 2 names
  // entity 1, which cannot be looked up in the copy.
  EXPECT_EQ(copy.entities().len(), 0u);
  EXPECT_EQ(copy.session, world.session);
  EXPECT_EQ(copy.interner.names(), world.interner.names());
  ASSERT_TRUE(copy.resolved_terrain.has_value());
  EXPECT_EQ(copy.resolved_terrain->width, 4);
  EXPECT_EQ(copy.substrate.air_slots.holder(3, 0), 1u);
  EXPECT_EQ(grids_of(copy, 2), grids_of(world, 2));
  EXPECT_EQ(grids_of(copy, 1), grids_of(world, 1));
  // The copy's lookups stamp a dummy of their own.
  EXPECT_FALSE(copy.shared_cell_dummy.same_identity(world.effective_shared_cell_dummy()));
  // The terrain must use the copy's own dummy as well, or lookups through it would write to
  // another one.
  EXPECT_TRUE(copy.resolved_terrain->shared_cell_dummy_handle().same_identity(copy.shared_cell_dummy));
}

TEST(PresentationCopy, EachCopyConsumesThePreviousAndFollowsTheLiveWorld) {
  Simulation world = live_world();
  Simulation first = world.presentation_copy(std::nullopt, std::nullopt);
  // Every kind of store changes between the two copies, so a value left over from the first copy
  // would be noticed.
  world.interner.intern("FORGE");
  world.install_resolved_terrain_for_new_map(grid_of(6));
  world.session.tick = 3;
  auto& substrate = world.substrate;
  substrate.occupancy.add(3, 0, 1, MovementLayer::Ground, std::nullopt, false);
  // Clears the very bits live_world set, so the second copy has to lose something the first one
  // had.
  substrate.raw_occupation.clear_ground_at(2, 0, 0x80);
  substrate.raw_occupation.write_occupant(RawCell::off_map(), MovementLayer::Bridge, 0x04, std::nullopt, true);
  substrate.hidden_occupation.increment(1, 0);
  substrate.base_reservations.clear(nullptr, 2, 0, 0);
  Simulation second = world.presentation_copy(std::nullopt, std::move(first));
  // The three cells cover different changes: the hidden count at 1, the cleared raw bits at 2 and
  // the new occupant at 3.
  for (const std::uint16_t x : {1, 2, 3}) EXPECT_EQ(grids_of(second, x), grids_of(world, x)) << x;
  EXPECT_EQ(second.interner.names(), (std::vector<std::string>{"DEPOT", "FORGE"}));
  ASSERT_TRUE(second.resolved_terrain.has_value());
  EXPECT_EQ(second.resolved_terrain->width, 6);
  EXPECT_EQ(second.session.tick, 3u);

  // A live world without a map gives a copy without one, even after a copy
  // that had one.
  world.take_resolved_terrain_for_load();
  const Simulation third = world.presentation_copy(std::nullopt, std::move(second));
  EXPECT_FALSE(third.resolved_terrain.has_value());
}

TEST(PresentationCopy, LeavesTheZoneGridOutAndCopiesTheOtherMapStores) {
  Simulation world = live_world();
  world.zone_grid = world_map_support::zone_grid_of({"...."});
  world.real_cell_bridge_flags_0x1180.set_allocated_cell(1, 0x100);
  // Needs the terrain that live_world installed; the cell is read from it.
  world.dynamic_terrain_cells.record(*world.resolved_terrain->cell(2, 0));
  const auto owners = world.state_hash_owners();
  const Simulation copy = world.presentation_copy(std::nullopt, std::nullopt);
  EXPECT_FALSE(copy.zone_grid.has_value());
  // The zone grid must be missing from the copy only. The live world keeps it, and its hashes stay
  // the same.
  ASSERT_TRUE(world.zone_grid.has_value());
  EXPECT_EQ(world.state_hash_owners(), owners);
  EXPECT_EQ(copy.real_cell_bridge_flags_0x1180, world.real_cell_bridge_flags_0x1180);
  EXPECT_EQ(copy.dynamic_terrain_cells, world.dynamic_terrain_cells);
}

TEST(PresentationCopy, TakingLooksTwiceGivesNothingTheSecondTime) {
  Simulation world = live_world();
  world.take_looks();
  const auto again = world.take_looks();
  // The second answer is still a list, only an empty one; the null check comes first because
  // listed can return a null pointer.
  ASSERT_NE(again.listed(), nullptr);
  EXPECT_TRUE(again.listed()->empty());
}

}  // namespace
