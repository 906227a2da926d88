#include "sim/world/world_hash_dummy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "sim/game_entity/game_entity.h"
#include "sim/world/simulation.h"
#include "sim/world/world_hash.h"

namespace {

using map::cell_grid::NativeCellIdentity;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::resolved_terrain::native_cell::SharedCellDummy;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using sim::game_entity::EntityCategory;
using sim::game_entity::GameEntity;
using sim::intern::InternedId;
using sim::world::Simulation;
using util::state_hasher::StateHasher;
namespace world_hash = sim::world::world_hash;

// With no projectiles and no terrain, the dummy counts as retained only if the caller says so or
// if it is anchored on itself.
std::uint64_t fold_of(const SharedCellDummy& dummy, bool retained = false) {
  StateHasher h;
  world_hash::hash_shared_cell_dummy(sim::projectile::ProjectileStore{}, nullptr, dummy, retained, h);
  return h.finish();
}

// The tags, the values and their order are all part of the hash, so changing one of them in the
// fold must be matched here.
TEST(SharedDummyFold, DefaultDummyFoldsItsThreeFixedSections) {
  StateHasher by_hand;
  world_hash::write_tag(by_hand, "shared-cell-dummy-land-v1");
  by_hand.write_i32(0);
  world_hash::write_tag(by_hand, "shared-cell-dummy-spark-v4");
  by_hand.write_u32(0);
  by_hand.write_i8(0);
  by_hand.write_u8(0);
  world_hash::write_tag(by_hand, "shared-cell-dummy-overlay-v1");
  by_hand.write_i32(-1);
  by_hand.write_u8(0);
  EXPECT_EQ(fold_of(SharedCellDummy{}), by_hand.finish());
}

// The setters are const, so a const dummy can still be changed. Each row says whether its change
// must alter the hash of a default dummy.
TEST(SharedDummyFold, EachSectionFollowsItsState) {
  struct Case {
    const char* what;
    void (*change)(const SharedCellDummy&);
    bool changes;
  };
  // The two tube rows belong together: 0 is a real tube index and changes the hash, while -1 is
  // already the default and does not.
  const Case cases[] = {
      {"published flag", [](const SharedCellDummy& d) { d.set_raw_flags(0x1); }, true},
      {"real anchor", [](const SharedCellDummy& d) { d.set_native_anchor(NativeCellIdentity::real(3)); }, true},
      {"land type", [](const SharedCellDummy& d) { d.set_land_type(2); }, true},
      {"neighbours", [](const SharedCellDummy& d) { d.adjust_neighbor_count(true); }, true},
      {"tube 0", [](const SharedCellDummy& d) { d.set_tube_index(0); }, true},
      {"tube none", [](const SharedCellDummy& d) { d.set_tube_index(-1); }, false},
      {"overlay", [](const SharedCellDummy& d) { d.write_overlay_identity_state(4, 1); }, true},
      {"level", [](const SharedCellDummy& d) { d.set_level(1); }, true},
      // Nothing refers to the dummy: its coordinate is not state.
      {"stamped coordinate", [](const SharedCellDummy& d) { d.stamp_coord(-5, 900); }, false},
  };
  const std::uint64_t base = fold_of(SharedCellDummy{});
  for (const Case& c : cases) {
    // Each case starts from a new dummy, so the changes do not add up.
    const SharedCellDummy dummy;
    c.change(dummy);
    EXPECT_EQ(fold_of(dummy) != base, c.changes) << c.what;
  }
  // The gap bits show in a section of their own beside the publication.
  const SharedCellDummy gap;
  // Bits 0x400 and 0x100 must give different hashes; a fold that only noted that some flag is set
  // would make them equal.
  gap.set_raw_flags(0x400);
  const SharedCellDummy bridge;
  bridge.set_raw_flags(0x100);
  EXPECT_NE(fold_of(gap), fold_of(bridge));
}

TEST(SharedDummyFold, TheCoordinateCountsOnlyWhileRetained) {
  const SharedCellDummy dummy;
  const SharedCellDummy stamped;
  stamped.stamp_coord(7, 8);
  // The two dummies differ in their coordinate alone, so equal hashes here show that it is left
  // out, and unequal ones below that it is let in.
  EXPECT_EQ(fold_of(dummy), fold_of(stamped));
  EXPECT_NE(fold_of(dummy, true), fold_of(stamped, true));
  // A dummy anchored on itself is retained without any search.
  dummy.set_native_anchor(NativeCellIdentity::dummy());
  stamped.set_native_anchor(NativeCellIdentity::dummy());
  EXPECT_TRUE(
      world_hash::dummy_retained_beyond_cells_and_entities(sim::projectile::ProjectileStore{}, nullptr, stamped));
  // fold_of still passes retained as false here; the self-anchor alone brings the coordinate into
  // the hash.
  EXPECT_NE(fold_of(dummy), fold_of(stamped));
}

// The map has 4 by 4 cells and object 1 stands at (2, 2), inside it, so at the start nothing
// refers to the dummy.
Simulation mapped_world() {
  Simulation world = Simulation::construct({});
  world.install_resolved_terrain_for_new_map(
      ResolvedTerrainGrid::from_cells(4, 4, std::vector<ResolvedTerrainCell>(16)));
  world.substrate.store.insert_with_hot(
      GameEntity::new_at_frame_from_constructor_word(1, 1, 2, 2, 0, 0, InternedId{0}, 50, InternedId{0},
                                                     EntityCategory::Unit, 0, 4, false, 0, 0),
      sim::entity_store::HotRow{});
  return world;
}

TEST(SharedDummyFold, CellsAndObjectsRetainTheDummy) {
  struct Case {
    const char* what;
    void (*change)(Simulation&);
    bool retained;
  };
  const Case cases[] = {
      {"nothing", [](Simulation&) {}, false},
      {"object off the map", [](Simulation& w) { w.substrate.store.get_mut(1)->position.rx = 9; }, true},
      {"cell target off the map",
       [](Simulation& w) {
         w.substrate.store.get_mut(1)->navigation.nav_com = sim::components::NavTargetRef::cell(0, 40);
       },
       true},
      {"cell target on the map",
       [](Simulation& w) {
         w.substrate.store.get_mut(1)->navigation.nav_com = sim::components::NavTargetRef::cell(3, 3);
       },
       false},
      {"object target",
       [](Simulation& w) {
         // Object 99 is not in the store, yet the dummy is not retained: a target that names an
         // object refers to no cell.
         w.substrate.store.get_mut(1)->navigation.nav_com = sim::components::NavTargetRef::object(99);
       },
       false},
      {"projectile aimed at the dummy",
       [](Simulation& w) { w.substrate.projectiles.construct(40, 1, 0, 0, sim::projectile::DummyCellTarget{}, {}); },
       true},
      {"projectile aimed at a cell",
       [](Simulation& w) {
         w.substrate.projectiles.construct(40, 1, 0, 0, sim::projectile::CellTarget{1, 1}, {});
       },
       false},
      {"cell anchored on the dummy",
       [](Simulation& w) {
         // Index 5 is cell (1, 1) on a map four cells wide, as 1 * 4 + 1 = 5.
         w.resolved_terrain->cells.at_mut(5).bridge_facts.native_anchor = NativeCellIdentity::dummy();
       },
       true},
      {"unallocated cell anchored on the dummy",
       [](Simulation& w) {
         w.resolved_terrain->cells.at_mut(5).bridge_facts.native_anchor = NativeCellIdentity::dummy();
         std::vector<bool> mask(16, true);
         // With its mask bit off the cell does not count as allocated, so its anchor is ignored.
         mask[5] = false;
         w.resolved_terrain->native_allocated.emplace(std::move(mask));
       },
       false},
      {"cell anchored on the dummy in its recalculation copy",
       [](Simulation& w) {
         // The copy is opened first, so the anchor is written to the copy. The next case anchors
         // the cell before opening the copy and then clears the copy. In both, the copy decides.
         w.resolved_terrain->cells.begin_shadow(5);
         w.resolved_terrain->cells.at_mut(5).bridge_facts.native_anchor = NativeCellIdentity::dummy();
       },
       true},
      {"anchored cell whose recalculation copy drops the anchor",
       [](Simulation& w) {
         w.resolved_terrain->cells.at_mut(5).bridge_facts.native_anchor = NativeCellIdentity::dummy();
         w.resolved_terrain->cells.begin_shadow(5);
         w.resolved_terrain->cells.at_mut(5).bridge_facts.native_anchor.reset();
       },
       false},
  };
  for (const Case& c : cases) {
    // A new world for each case keeps one case's anchors and targets out of the next.
    Simulation world = mapped_world();
    c.change(world);
    const auto* terrain = world.resolved_terrain_grid();
    EXPECT_EQ(world_hash::shared_cell_dummy_retained(world.entities(), world.substrate.projectiles, terrain,
                                                     world.shared_cell_dummy),
              c.retained)
        << c.what;
    // The whole-world fold and its owner digest agree with the test.
    const std::uint64_t hash = world.state_hash();
    const auto owners = world.state_hash_owners();
    // Stamping a new coordinate after taking both hashes must change them exactly when the dummy
    // is retained.
    world.effective_shared_cell_dummy().stamp_coord(1, 1);
    EXPECT_EQ(world.state_hash() != hash, c.retained) << c.what;
    // Entry 31 of the owner digests is the one that follows the dummy's coordinate.
    EXPECT_EQ(world.state_hash_owners()[31] != owners[31], c.retained) << c.what;
  }
}

}  // namespace
