/*
 * Checks the world queries and small writes a jumpjet's flight relies on: speed fraction, sub-cell
 * and air-slot occupancy, deploy facing, ground height, landing claims and the marked byte. Tests
 * start from a fresh World, put objects straight into its entity store and call the jumpjet_flight
 * functions on it. Occupancy, air slots and raw occupation bytes are written by hand where a test
 * needs them, so an object's position alone does not fill them.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "path_grid_support.h"
#include "rules/onyx_techno_type.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/locomotion/jumpjet_movement.h"
#include "sim/locomotion/jumpjet_orders.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/world_movers/aircraft_tracker.h"
#include "sim/world_movers/jumpjet_flight.h"
#include "track_marks_support.h"

namespace {

using namespace track_marks_support;
using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::locomotion::jumpjet_movement::JumpjetRuntime;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::movement::locomotor::LocomotorState;
using sim::movement::locomotor::MovementLayer;
using util::native_x87::NativeF64Bits;
namespace jf = sim::world::jumpjet_flight;
using jf::CellXy;

constexpr std::uint64_t kOwner = 5;

struct World {
  Simulation world = Simulation::construct({.seed = 3});
  RuleSet rules;

  // By default the map is 8 by 8 cells of '.'. An empty list of rows installs no terrain at all,
  // which is how a test gets a world without a map.
  explicit World(std::vector<std::string_view> rows = std::vector<std::string_view>(8, "........")) {
    if (!rows.empty()) world.install_resolved_terrain_for_new_map(path_grid_support::grid_from_rows(rows));
  }

  GameEntity& add(std::uint64_t id, EntityCategory category, std::int32_t x, std::int32_t y, std::int32_t z = 0) {
    world.substrate.store.insert_with_hot(object_at(id, category, x, y, z), sim::entity_store::HotRow{});
    return *world.substrate.store.get_mut(id);
  }
  // A jumpjet in the phase, bound for the cell's centre.
  GameEntity& add_jumpjet(std::uint64_t id, std::uint32_t phase, CellXy destination) {
    GameEntity& e = add(id, EntityCategory::Infantry, 128, 128, 300);
    e.locomotor = LocomotorState{.kind = LocomotorKind::Jumpjet,
                                 .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Jumpjet, 0)};
    // The kind and payload have to be in place first, because reinstall_jumpjet_runtime writes
    // into an installed jumpjet runtime. Cell (4, 4) gives the destination 4 * 256 + 128 = 1152 on
    // both axes.
    JumpjetRuntime runtime;
    runtime.phase = phase;
    runtime.destination = {destination.x * 256 + 128, destination.y * 256 + 128, 0};
    sim::locomotion::jumpjet_movement::reinstall_jumpjet_runtime(e, runtime);
    world.substrate.aircraft_tracker_remove(id);
    // All jumpjets are entered at the same {8, 8}, so the tests tell them apart by id, phase and
    // destination alone.
    sim::world::aircraft_tracker::aircraft_tracker_add(world.substrate, {8, 8}, id);
    return *world.substrate.store.get_mut(id);
  }
  // The entity finds its type by the interned name, so the rules entry and type_ref must be given
  // the same string.
  void typed(GameEntity& e, ObjectCategory category, const std::string& name) {
    add_type(rules, category, name);
    e.type_ref = world.interner.intern(name);
  }
};

TEST(JumpjetFlightWorld, SpeedFractionIsClampedToZeroAndOne) {
  // NaN has no order, so a plain pair of comparisons could let it through; it is expected to end
  // as 0, while infinity is cut to 1.
  const struct {
    double value;
    double stored;
  } cases[] = {
      {1.5, 1.0},
      {0.5, 0.5},
      {-0.25, 0.0},
      {0.0, 0.0},
      {std::numeric_limits<double>::quiet_NaN(), 0.0},
      {std::numeric_limits<double>::infinity(), 1.0},
  };
  for (const auto& c : cases) {
    World w;
    w.add(kOwner, EntityCategory::Unit, 128, 128);
    jf::set_speed_fraction(w.world, kOwner, NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(c.value)));
    // Comparing bit patterns makes the check exact: a result of -0.0 for -0.25 would fail although
    // it equals 0.0 as a number.
    EXPECT_EQ(w.world.substrate.store.get(kOwner)->foot_speed.native_applied_fraction(),
              std::bit_cast<std::uint64_t>(c.stored))
        << c.value;
  }
}

TEST(JumpjetFlightWorld, SubCellFreeReadsTheRawByteOfTheLayer) {
  World w;
  // Mask 0x04 is 1 << 2, so sub-cell 2 of the ground byte is taken. Sub-cell 3 reads a clear bit
  // of the same byte, and the cell with a negative x answers free.
  w.world.substrate.raw_occupation.write_occupant(sim::occupancy::RawCell::at(2, 3), MovementLayer::Ground, 0x04,
                                                  std::nullopt, true);
  const struct {
    CellXy cell;
    std::int32_t sub_cell;
    bool high;
    bool free;
  } cases[] = {
      {{2, 3}, 2, false, false},                            // bit 2 taken on the ground
      {{2, 3}, 2, true, true},                              // the deck byte is clear
      {{2, 3}, 3, false, true},  {{2, 3}, 8, false, true},  // above 7: free without a look
      {{-1, 3}, 2, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jf::sub_cell_free(w.world, c.cell, c.sub_cell, c.high), c.free) << c.cell.x << " " << c.sub_cell;
  }
}

TEST(JumpjetFlightWorld, DeployFacingTakesTheOnyxTypeDirectionOrTheGeneralRule) {
  World w;
  GameEntity& e = w.add(kOwner, EntityCategory::Unit, 128, 128);
  w.typed(e, ObjectCategory::Vehicle, "HOPPER");
  // The general direction counts 256 per step: 96 * 256 = 24576.
  w.rules.general.deploy_dir = 96;
  EXPECT_EQ(jf::deploy_facing(w.world, w.rules, e), std::optional<std::uint16_t>(24576));

  w.rules.onyx_plays = true;
  // A type without Onyx rules has no facing.
  EXPECT_EQ(jf::deploy_facing(w.world, w.rules, e), std::nullopt);
  rules::onyx_techno_type::OnyxTechnoTypeRules onyx;
  onyx.initialized = true;
  // HOPPER, added by typed(), is the last entry of rules.objects, so back() is the type that e
  // refers to.
  rules::object_type::ObjectType::bind_techno_combat_rules(w.rules.objects.back(), onyx);
  // Onyx rules without a DeployDir of their own fall back to the general one.
  EXPECT_EQ(jf::deploy_facing(w.world, w.rules, e), std::optional<std::uint16_t>(24576));
  onyx.movement.deploy_dir = 2;
  rules::object_type::ObjectType::bind_techno_combat_rules(w.rules.objects.back(), onyx);
  // The type's own direction has a coarser unit than the general one: 2 gives 16384, which is 8192
  // per step instead of 256.
  EXPECT_EQ(jf::deploy_facing(w.world, w.rules, e), std::optional<std::uint16_t>(16384));
}

TEST(JumpjetFlightWorld, MissionIsSevenForACurrentOrQueuedEnter) {
  // Either field is enough: 7 as the current mission counts even with 5 queued behind it, and a
  // queued 7 counts while 5 is still current.
  const struct {
    std::int32_t current;
    std::int32_t queued;
    bool seven;
  } cases[] = {{5, 7, true}, {7, -1, true}, {7, 5, true}, {5, -1, false}, {-1, 2, false}};
  World w;
  GameEntity& e = w.add(kOwner, EntityCategory::Infantry, 128, 128);
  for (const auto& c : cases) {
    e.mission.current = c.current;
    e.mission.queued = c.queued;
    EXPECT_EQ(jf::mission_is_seven(e), c.seven) << c.current << " " << c.queued;
  }
}

TEST(JumpjetFlightWorld, CellTopHeightAddsWhatStandsOnTheGround) {
  World w({"..2.....", "........"});
  // Level 2 is 208 leptons.
  EXPECT_EQ(jf::cell_top_height(w.world, w.rules, 2 * 256 + 10, 20), 208);
  w.add(7, EntityCategory::Infantry, 2 * 256 + 64, 64);
  // The height follows the cell's occupancy list, so the store entry alone would not raise it. The
  // probe at x 522 and the infantry at x 576 are different points of cell (2, 0), yet its 85
  // leptons are added.
  w.world.substrate.occupancy.add(2, 0, 7, MovementLayer::Ground, 1, false);
  EXPECT_EQ(jf::cell_top_height(w.world, w.rules, 2 * 256 + 10, 20), 208 + 85);

  GameEntity& b = w.add(8, EntityCategory::Structure, 256 + 128, 128);
  w.typed(b, ObjectCategory::Building, "SHED");
  w.world.substrate.occupancy.add(1, 0, 8, MovementLayer::Ground, std::nullopt, true);
  // A building whose art has no entry stands 208 leptons tall.
  EXPECT_EQ(jf::cell_top_height(w.world, w.rules, 256 + 5, 5), 208);
  // Negative cells answer the ground.
  EXPECT_EQ(jf::cell_top_height(w.world, w.rules, -300, 5), 0);
}

TEST(JumpjetFlightWorld, HighBridgeDeckIsNoneOffBridgesAndWithoutMap) {
  World with_map;
  EXPECT_EQ(jf::high_bridge_deck(with_map.world, 300, 300), jf::HighBridgeDeck{});
  // Without terrain each query below has a plain answer instead of failing: no deck, no bridge,
  // land type 0 and height 0.
  World without(std::vector<std::string_view>{});
  EXPECT_EQ(jf::high_bridge_deck(without.world, 300, 300), jf::HighBridgeDeck{});
  EXPECT_FALSE(jf::cell_high_bridge_at(without.world, {1, 1}));
  EXPECT_EQ(jf::cell_land_type(without.world, {300, 300, 0}), 0u);
  EXPECT_EQ(jf::cell_top_height(without.world, without.rules, 300, 300), 0);
}

TEST(JumpjetFlightWorld, TheSmallestOtherAirborneJumpjetClaimsALandingCell) {
  World w;
  w.add_jumpjet(kOwner, 3, {4, 4});
  w.add_jumpjet(30, 3, {4, 4});
  w.add_jumpjet(20, 4, {4, 4});
  w.add_jumpjet(10, 0, {4, 4});  // grounded: no claim
  w.add_jumpjet(15, 3, {5, 4});  // another cell
  // For owner 5 the candidates are 30 and 20, and the smaller id wins although 30 was added first.
  // Ids 10 and 15 are smaller still but drop out by phase and by cell.
  EXPECT_EQ(jf::landing_cell_claimed_by(w.world, kOwner, {4, 4}), std::optional<std::uint64_t>(20));
  // The asker itself is skipped: for 20 the others are 5 and 30, so the answer is 5.
  EXPECT_EQ(jf::landing_cell_claimed_by(w.world, 20, {4, 4}), std::optional<std::uint64_t>(kOwner));
  EXPECT_EQ(jf::landing_cell_claimed_by(w.world, kOwner, {6, 6}), std::nullopt);
}

TEST(JumpjetFlightWorld, AirSlotQueriesTellTheOwnerFromOthers) {
  World w;
  w.add(kOwner, EntityCategory::Infantry, 128, 128);
  w.add(6, EntityCategory::Infantry, 128, 128);
  // Both infantry stand in cell (0, 0), so the answers below come from the slot written here and
  // not from where the objects are.
  ASSERT_TRUE(w.world.substrate.set_cell_air_slot({2, 2}, true, 6));
  EXPECT_FALSE(jf::air_slot_empty_at(w.world, {2, 2}));
  EXPECT_TRUE(jf::air_slot_taken_at(w.world, kOwner, {2, 2}));
  EXPECT_FALSE(jf::holds_air_slot_at(w.world, kOwner, {2, 2}));
  EXPECT_TRUE(jf::holds_air_slot_at(w.world, 6, {2, 2}));
  // The release names just the cell, so it empties the slot whoever holds it; here that is 6.
  jf::release_air_slot_at(w.world, {2, 2});
  EXPECT_TRUE(jf::air_slot_empty_at(w.world, {2, 2}));
  EXPECT_FALSE(jf::air_slot_taken_at(w.world, kOwner, {2, 2}));
}

TEST(JumpjetFlightWorld, MarkedByteIsReplacedAndTheOldValueAnswered) {
  World w;
  w.add(kOwner, EntityCategory::Infantry, 128, 128);
  // The answer is the value before the write, so it lags one call behind: false when setting true,
  // then true when setting false.
  EXPECT_FALSE(jf::replace_marked_byte(w.world, kOwner, true));
  EXPECT_TRUE(w.world.substrate.store.get(kOwner)->lifecycle.cell_marked);
  EXPECT_TRUE(jf::replace_marked_byte(w.world, kOwner, false));
  EXPECT_FALSE(w.world.substrate.store.get(kOwner)->lifecycle.cell_marked);
}

// No entity is added, so the id can't be found and the process ends with the message. GoogleTest
// runs suites whose names end in DeathTest ahead of the others.
TEST(JumpjetFlightWorldDeathTest, AMissingOwnerOfTheMarkedByteStops) {
  World w;
  EXPECT_DEATH(jf::replace_marked_byte(w.world, kOwner, true), "marked Foot exists");
}

}  // namespace
