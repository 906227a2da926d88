#include "sim/movement/bump_crush.h"

#include <gtest/gtest.h>

#include <set>

#include "path_grid_support.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/rng/sim_rng.h"
#include "walk_fake_host.h"
#include "walk_test_support.h"

namespace {

using namespace sim::movement::bump_crush;
using map::entities::EntityCategory;
using sim::intern::InternedId;
using sim::movement::locomotor::MovementLayer;
using sim::occupancy::RawCell;
using walk_fake::LocomotorKind;
using walk_fake::walker;

struct FakeCrush final : CrushHost {
  std::set<std::pair<std::uint32_t, std::uint32_t>> allies;
  std::set<std::uint64_t> invulnerable_ids;
  std::set<std::uint64_t> open_gates;
  bool is_allied(InternedId a, InternedId b) const override { return allies.contains({a.value, b.value}); }
  bool invulnerable(const sim::game_entity::GameEntity& e, std::int32_t) const override {
    return invulnerable_ids.contains(e.stable_id);
  }
  bool is_open_gate(std::uint64_t id) const override { return open_gates.contains(id); }
};

constexpr InternedId kVictimOwner{5};

TEST(BumpCrush, CrushRules) {
  struct Case {
    const char* name;
    std::int32_t distance;
    bool regular;
    bool omni;
    EntityCategory category;
    bool crushable;
    std::int32_t immunity;
    bool resistant;
    bool same_owner;
    bool allied;
    bool invulnerable;
    bool falling;
    bool crushed;
  };
  using C = EntityCategory;
  for (const Case c : {
           Case{"regular", 127, true, false, C::Infantry, true, 0, false, false, false, false, false, true},
           Case{"too far", 128, true, false, C::Infantry, true, 0, false, false, false, false, false, false},
           Case{"no crusher", 0, false, false, C::Infantry, true, 0, false, false, false, false, false, false},
           Case{"not crushable", 0, true, false, C::Infantry, false, 0, false, false, false, false, false, false},
           Case{"immune", 0, true, false, C::Infantry, true, 1, false, false, false, false, false, false},
           Case{"own house", 0, true, false, C::Infantry, true, 0, false, true, false, false, false, false},
           Case{"omni on a unit", 0, false, true, C::Unit, false, 0, false, false, false, false, false, true},
           Case{"omni resisted", 0, false, true, C::Unit, false, 0, true, false, false, false, false, false},
           Case{"omni crushable structure", 0, false, true, C::Structure, true, 0, false, false, false, false, false,
                true},
           Case{"omni structure", 0, false, true, C::Structure, false, 0, false, false, false, false, false, false},
           Case{"omni own house", 0, false, true, C::Unit, true, 0, false, true, false, false, false, false},
           Case{"allied", 0, true, false, C::Infantry, true, 0, false, false, true, false, false, false},
           Case{"invulnerable", 0, true, false, C::Infantry, true, 0, false, false, false, true, false, false},
           Case{"falling", 0, true, false, C::Infantry, true, 0, false, false, false, false, true, false},
       }) {
    sim::entity_store::EntityStore store;
    FakeCrush host;
    auto victim = walker(1, LocomotorKind::Walk, {1000, 1000, 0});
    victim.owner = c.same_owner ? walk_fake::kOwner : kVictimOwner;
    victim.category = c.category;
    victim.seldom->crushable_facts.crushable = c.crushable;
    victim.seldom->native_crush_immunity.value = c.immunity;
    if (c.falling) victim.fall.write().falling = true;
    sim::entity_store::HotRow hot;
    hot.mover_facts.omni_crush_resistant = c.resistant;
    store.insert_with_hot(std::move(victim), hot);
    walk_fake::insert(store, walker(2, LocomotorKind::Drive, {900, 900, 0}));
    if (c.allied) host.allies.insert({kVictimOwner.value, walk_fake::kOwner.value});
    if (c.invulnerable) host.invulnerable_ids.insert(1);
    EXPECT_EQ(crushes(1, store, 2, host, 1000 + c.distance, 1000, c.regular, crusher_options(c.omni, 40)), c.crushed)
        << c.name;
  }
  sim::entity_store::EntityStore store;
  FakeCrush host;
  walk_fake::insert(store, walker(2, LocomotorKind::Drive, {900, 900, 0}));
  EXPECT_FALSE(crushes(2, store, 2, host, 900, 900, true, 0));
  EXPECT_FALSE(crushes(9, store, 2, host, 900, 900, true, 0));
}

struct PlaceFixture {
  sim::occupancy::RawCellOccupationGrid raw;
  sim::occupancy::OccupancyGrid occupancy;
  FakeCrush host;
  sim::rng::SimRng rng{77};
  PlacementWorld world{raw, occupancy, host, rng};

  void take(RawCell cell, MovementLayer layer, std::uint8_t bits) { raw.write_occupant(cell, layer, bits, {}, true); }
};

TEST(BumpCrush, APreferredCentreDrawsARandomOrder) {
  // The drawn order's first free spot from 2 on: (1 2 3 4), (2 3 4 1),
  // (3 4 1 2), (4 1 2 3).
  constexpr std::array<std::uint8_t, 4> kFirstFree = {2, 2, 3, 4};
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    PlaceFixture f;
    f.rng = sim::rng::SimRng(seed);
    sim::rng::SimRng expected(seed);
    const auto drawn = expected.next_range_i32_inclusive(0, 3);
    const Placement placed =
        place_infantry_in_native_cell(f.world, RawCell::at(4, 4), false, 4 * 256 + 128, 4 * 256 + 128, false);
    EXPECT_EQ(placed, (Placement{true, kFirstFree[static_cast<std::size_t>(drawn)]})) << seed;
    EXPECT_TRUE(f.rng.same_state_as(expected));
  }
}

TEST(BumpCrush, PreferredSpotsAndTheirFallbackOrders) {
  struct Case {
    std::int32_t x;
    std::int32_t y;
    std::uint8_t taken;
    Placement placed;
  };
  for (const Case c : {
           Case{250, 10, 0x00, {true, 2}},
           Case{250, 10, 0x04, {true, 4}},
           Case{250, 10, 0x14, {true, 3}},
           Case{250, 10, 0x1C, {false, 3}},
           Case{10, 250, 0x08, {true, 4}},
           Case{10, 250, 0x18, {true, 2}},
           Case{250, 250, 0x10, {true, 2}},
           Case{250, 250, 0x14, {true, 3}},
           Case{250, 250, 0x1C, {false, 1}},
           // Spots 0 and 1 are never tested.
           Case{250, 10, 0x07, {true, 4}},
       }) {
    PlaceFixture f;
    const sim::rng::SimRng before = f.rng;
    f.take(RawCell::at(3, 3), MovementLayer::Ground, c.taken);
    EXPECT_EQ(place_infantry_in_native_cell(f.world, RawCell::at(3, 3), false, 3 * 256 + c.x, 3 * 256 + c.y, false),
              c.placed)
        << c.x << "," << c.y << " " << int{c.taken};
    EXPECT_TRUE(f.rng.same_state_as(before));
  }
  PlaceFixture f;
  f.take(RawCell::at(3, 3), MovementLayer::Ground, 0x1C);
  EXPECT_EQ(place_infantry_in_native_cell(f.world, RawCell::at(3, 3), false, 3 * 256 + 250, 3 * 256 + 10, true),
            (Placement{true, 2}));
}

TEST(BumpCrush, VehiclesAndStructuresBlockUnlessAGateIsOpen) {
  const RawCell cell = RawCell::at(6, 6);
  {
    PlaceFixture f;
    f.take(cell, MovementLayer::Ground, kVehicleBit);
    EXPECT_FALSE(place_infantry_in_native_cell(f.world, cell, false, 6 * 256 + 250, 6 * 256 + 10, false).found);
  }
  {
    // On the bridge layer the deck's byte holds the spot and vehicle bits.
    PlaceFixture f;
    f.take(cell, MovementLayer::Ground, 0x04);
    EXPECT_EQ(place_infantry_in_native_cell(f.world, cell, true, 6 * 256 + 250, 6 * 256 + 10, false),
              (Placement{true, 2}));
    f.take(cell, MovementLayer::Bridge, kVehicleBit);
    EXPECT_FALSE(place_infantry_in_native_cell(f.world, cell, true, 6 * 256 + 250, 6 * 256 + 10, false).found);
  }
  for (const bool open : {false, true}) {
    PlaceFixture f;
    f.take(cell, MovementLayer::Ground, kStructureBit);
    f.occupancy.add(6, 6, 40, MovementLayer::Ground, std::nullopt, true);
    if (open) f.host.open_gates.insert(40);
    EXPECT_EQ(place_infantry_in_native_cell(f.world, cell, false, 6 * 256 + 250, 6 * 256 + 10, false).found, open);
    // The off-map cell never looks for a gate.
    f.take(RawCell::off_map(), MovementLayer::Ground, kStructureBit);
    EXPECT_FALSE(place_infantry_in_native_cell(f.world, RawCell::off_map(), false, 250, 10, false).found);
  }
}

TEST(BumpCrush, PickSublocationLayers) {
  PlaceFixture f;
  EXPECT_EQ(pick_infantry_sublocation(nullptr, f.world, 2 * 256 + 250, 2 * 256 + 10, 0),
            (std::pair<std::uint8_t, std::uint8_t>{2, 0}));
  f.take(RawCell::at(2, 2), MovementLayer::Ground, kVehicleBit);
  EXPECT_EQ(pick_infantry_sublocation(nullptr, f.world, 2 * 256 + 250, 2 * 256 + 10, 0).second, kNoSpotLayer);

  // A cell the terrain does not hold reads the off-map cell's byte.
  const auto grid = path_grid_support::grid_from_rows({"...", "..."});
  f.take(RawCell::off_map(), MovementLayer::Ground, 0x04);
  EXPECT_EQ(pick_infantry_sublocation(&grid, f.world, 9 * 256 + 250, 9 * 256 + 10, 0),
            (std::pair<std::uint8_t, std::uint8_t>{4, 0}));
  EXPECT_EQ(pick_infantry_sublocation(&grid, f.world, 1 * 256 + 250, 1 * 256 + 10, 900),
            (std::pair<std::uint8_t, std::uint8_t>{2, 0}));
}

}  // namespace
