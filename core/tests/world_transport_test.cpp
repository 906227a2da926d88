// Infantry boarding a transport and leaving it head first behind it,
// entering and leaving a building's garrison, and a game saved with
// passengers aboard that reads back and unloads the same.

#include "sim/match/world_transport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include "frame_match_support.h"
#include "live_object_support.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/snapshot/simulation_saved.h"
#include "sim/subsystem_records/passenger.h"
#include "simulation_saved_support.h"

namespace {

namespace world_transport = sim::match::world_transport;
using frame_match::Match;
using rules::object_type::ObjectCategory;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;

// Kept clear of the ids 1, 2, 3, 7 and 99 that the tests use for infantry and for a missing
// object.
constexpr std::uint64_t kApc = 40;
constexpr std::uint64_t kHouse = 50;

// A running match with one carrier, three troopers and one building that can be garrisoned. The
// members build on one another: inputs refer to the rules in m, services to the world and inputs,
// and context to the mark host in services. They are initialised in declaration order, so that
// order must stay.
struct Field {
  Match m;
  sim::world::frame_inputs::FrameInputs inputs{m.rules, {}, 0, {}};
  sim::world::movement_wiring::WorldModuleServices services{m.world, inputs, m.root->movement()};
  sim::world::lifecycle::UninitContext context{
      .rules = &m.rules, .marks = &services.foot_mark_host(), .idle = &m.root->reveal_idle()};

  Field() {
    auto& apc = wall_field::add_type(m.rules, ObjectCategory::Vehicle, "CARRIER", 300, 8);
    // Two seats, so the third trooper is the one turned away in the boarding test.
    apc.transport.passengers = 2;
    // The limit equals the default size, so a TROOPER, which keeps that default, just fits. BRUTE,
    // at twice the limit, does not.
    apc.transport.size_limit = rules::object_type::ObjectTransportKeys{}.size;  // 1.0
    wall_field::add_type(m.rules, ObjectCategory::Infantry, "TROOPER", 100, 4);
    auto& big = wall_field::add_type(m.rules, ObjectCategory::Infantry, "BRUTE", 100, 4);
    big.transport.size = util::native_x87::NativeF64Bits::from_bits(0x4000000000000000ull);  // 2.0
    auto& house = wall_field::add_type(m.rules, ObjectCategory::Building, "CIVHOUSE", 800, 0);
    house.building_services.can_be_occupied = true;
    // Two places again, so the third trooper finds the building full.
    house.transport.max_number_occupants = 2;
    wall_field::add_vehicle(m.world, inputs, m.root->movement(), kApc, {2, 2}, "CARRIER", 300,
                            rules::locomotor_type::LocomotorKind::Drive);
    m.world.logic.join(kApc);
    // The ids also place the men: 1, 2 and 3 stand in cells (2, 8), (3, 8) and (4, 8), well south
    // of the carrier at (2, 2) and out of its rear cell.
    for (std::uint64_t id : {1u, 2u, 3u}) {
      wall_field::add_infantry(m.world, inputs, m.root->movement(), id, {static_cast<int>(id) + 1, 8}, "TROOPER", 100,
                               false);
      m.world.logic.join(id);
    }
    auto& civ = live_object::add(m.world, kHouse, EntityCategory::Structure);
    civ.type_ref = m.world.interner.intern("CIVHOUSE");
    civ.health.current = 800;
    civ.position.put_world_xy(wall_field::in_cell({9, 3}));
    // Control grants keep the saved generators.
    m.world.session.control_authority.delegated = sim::session::ControlGrantTable{{}, 2};
  }
  // The id must be in the store, as the result is dereferenced directly.
  const GameEntity& get(std::uint64_t id) const { return *m.world.substrate.store.get(id); }
  // Returns a copy of the passenger list with the head first, or an empty list while the carrier's
  // role is not that of a transport. Callers can therefore compare it before anyone has boarded.
  std::vector<std::uint64_t> hold() const {
    const auto* t = std::get_if<sim::passenger::Transport>(&get(kApc).passenger_role->role);
    return t == nullptr ? std::vector<std::uint64_t>{} : t->cargo.passengers;
  }
  std::pair<int, int> cell(std::uint64_t id) const { return {get(id).position.rx, get(id).position.ry}; }
};

TEST(WorldTransport, PassengersBoardHeadFirstAndLeaveBehindTheTransport) {
  Field f;
  ASSERT_TRUE(world_transport::board_passenger(f.m.world, f.context, kApc, 1));
  ASSERT_TRUE(world_transport::board_passenger(f.m.world, f.context, kApc, 2));
  EXPECT_FALSE(world_transport::board_passenger(f.m.world, f.context, kApc, 3));  // full
  // The newcomer goes to the front, so the last to board is the first to leave.
  EXPECT_EQ(f.hold(), (std::vector<std::uint64_t>{2, 1}));
  EXPECT_TRUE(f.get(1).lifecycle.in_limbo);
  // Boarding must also take the man out of the occupancy of his old cell, or (2, 8) would stay
  // blocked by someone who is no longer on the map.
  EXPECT_FALSE(f.m.world.substrate.occupancy.contains_entity(2, 8, 1));
  const auto* inside = std::get_if<sim::passenger::Inside>(&f.get(2).passenger_role->role);
  // Stops the test here, since the next line reads through the pointer.
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(inside->transport_id, kApc);

  // Facing north, the rear cell is south of the transport.
  EXPECT_EQ(world_transport::depart_cargo_head(f.m.world, f.context, kApc), world_transport::kDeparted);
  // The carrier is at (2, 2) and y grows southwards, so the cell behind it is (2, 3). Trooper 2
  // gets it as the head of the hold.
  EXPECT_EQ(f.cell(2), (std::pair{2, 3}));
  EXPECT_FALSE(f.get(2).lifecycle.in_limbo);
  EXPECT_TRUE(f.m.world.substrate.occupancy.contains_entity(2, 3, 2));
  // Leaving undoes all that boarding did: limbo, occupancy and the link to the transport.
  EXPECT_TRUE(std::holds_alternative<sim::passenger::NoRole>(f.get(2).passenger_role->role));
  EXPECT_EQ(f.hold(), (std::vector<std::uint64_t>{1}));
  // The rear cell is taken now: the next one tries the directions after it.
  EXPECT_EQ(world_transport::depart_cargo_head(f.m.world, f.context, kApc), world_transport::kDeparted);
  // Trooper 2 still stands in (2, 3). The test asks just for a different cell and does not fix
  // which direction wins.
  EXPECT_NE(f.cell(1), (std::pair{2, 3}));
  // An empty hold has its own answer, which is what lets a caller loop until nothing more departs.
  EXPECT_EQ(world_transport::depart_cargo_head(f.m.world, f.context, kApc), world_transport::kNothingDeparted);
  // Running a few frames checks that the match still advances with both men back on the map.
  for (int frame = 0; frame < 5; ++frame) ASSERT_TRUE(f.m.frame());
}

TEST(WorldTransport, BoardingRefusesTheOversizedAndTheMissing) {
  Field f;
  sim::world::frame_inputs::FrameInputs in{f.m.rules, {}, 0, {}};
  wall_field::add_infantry(f.m.world, in, f.m.root->movement(), 7, {1, 1}, "BRUTE", 100, false);
  // The hold is still empty, so it is the size of 2.0 against the limit of 1.0 that refuses this
  // one, not a lack of seats.
  EXPECT_FALSE(world_transport::board_passenger(f.m.world, f.context, kApc, 7));
  EXPECT_FALSE(world_transport::board_passenger(f.m.world, f.context, kApc, 99));
  // The carrier is a valid object but cannot be its own passenger.
  EXPECT_FALSE(world_transport::board_passenger(f.m.world, f.context, kApc, kApc));
  EXPECT_TRUE(f.hold().empty());
}

TEST(WorldTransport, InfantryGarrisonABuildingTakeItOverAndLeaveIt) {
  Field f;
  const auto red = f.m.world.interner.intern("RED");
  const auto civilians = f.m.world.interner.intern("CIVILIANS");
  auto neutral = sim::house::HouseState::fresh(civilians, 0, std::nullopt, false, 0, 10);
  // The building starts out with a passive house, so the change of owner checked below can only
  // come from the men who enter.
  neutral.multiplay_passive = true;
  ASSERT_TRUE(sim::house::add_house(f.m.world, neutral));
  f.m.world.substrate.store.get_mut(kHouse)->owner = civilians;
  for (std::uint64_t id : {1u, 2u}) f.m.world.substrate.store.get_mut(id)->owner = red;
  ASSERT_TRUE(world_transport::enter_garrison(f.m.world, f.context, kHouse, 1));
  ASSERT_TRUE(world_transport::enter_garrison(f.m.world, f.context, kHouse, 2));
  EXPECT_FALSE(world_transport::enter_garrison(f.m.world, f.context, kHouse, 3));  // full
  // The carrier is no building and has no garrison, so being a transport with free seats does not
  // help.
  EXPECT_FALSE(world_transport::enter_garrison(f.m.world, f.context, kApc, 3));
  // Occupants are kept in order of entry, unlike the hold of a transport, where the latest comes
  // first.
  EXPECT_EQ(f.get(kHouse).passenger_role->occupants.ids, (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(f.get(kHouse).owner, red);
  EXPECT_TRUE(f.get(1).lifecycle.in_limbo);

  // One call empties the building and returns how many men came out, in contrast to the transport,
  // which lets out one for each call.
  EXPECT_EQ(world_transport::eject_garrison(f.m.world, f.context, kHouse), 2u);
  EXPECT_TRUE(f.get(kHouse).passenger_role->occupants.is_empty());
  EXPECT_FALSE(f.get(1).lifecycle.in_limbo);
  // Both are set down by the same call, so the second must see the cell the first has just taken.
  EXPECT_NE(f.cell(1), f.cell(2));
}

TEST(WorldTransport, AGameSavedWithPassengersAboardUnloadsTheSameAfterReading) {
  Field original;
  ASSERT_TRUE(world_transport::board_passenger(original.m.world, original.context, kApc, 1));
  ASSERT_TRUE(world_transport::board_passenger(original.m.world, original.context, kApc, 2));
  // A few frames with the men aboard make the saved state that of a match under way rather than a
  // fresh one.
  for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(original.m.frame());
  auto bytes = simulation_saved_support::save(original.m.world);
  ASSERT_TRUE(bytes) << bytes.error().message();
  auto read = simulation_saved_support::load(*bytes);
  ASSERT_TRUE(read) << read.error().message();
  // A second field supplies the rules and the match around the world; adopting then puts the saved
  // simulation into it. The simulation is moved out of the read result, which should not be used
  // for it again.
  Field restored;
  auto adopted = sim::snapshot::simulation_saved::adopt(restored.m.world, std::move(read->sim), restored.m.rules);
  ASSERT_TRUE(adopted) << adopted.error().message();
  // Equal hashes before unloading separate a fault in reading from one that shows up later, while
  // the men leave.
  ASSERT_EQ(restored.m.world.state_hash(), original.m.world.state_hash());
  EXPECT_EQ(restored.hold(), (std::vector<std::uint64_t>{2, 1}));
  // Both worlds get the same calls, so any state the save had dropped, such as the order of the
  // hold, would lead to different cells or hashes below.
  for (Field* f : {&original, &restored}) {
    while (world_transport::depart_cargo_head(f->m.world, f->context, kApc) == world_transport::kDeparted) {
    }
    for (int frame = 0; frame < 5; ++frame) ASSERT_TRUE(f->m.frame());
  }
  EXPECT_EQ(restored.m.world.state_hash(), original.m.world.state_hash());
  EXPECT_EQ(restored.cell(1), original.cell(1));
}

TEST(WorldTransport, ASavedHoldWithoutASizeForEachPassengerIsRefused) {
  Field original;
  ASSERT_TRUE(world_transport::board_passenger(original.m.world, original.context, kApc, 1));
  auto& role = original.m.world.substrate.store.get_mut(kApc)->passenger_role_mut();
  // Drops the sizes but keeps the passenger, leaving a hold of one man with no size. Saving and
  // loading must still succeed, so that it is the adopting step that finds the mismatch.
  std::get<sim::passenger::Transport>(role.role).cargo.passenger_sizes.clear();
  auto bytes = simulation_saved_support::save(original.m.world);
  ASSERT_TRUE(bytes) << bytes.error().message();
  auto read = simulation_saved_support::load(*bytes);
  ASSERT_TRUE(read) << read.error().message();
  Field restored;
  auto adopted = sim::snapshot::simulation_saved::adopt(restored.m.world, std::move(read->sim), restored.m.rules);
  ASSERT_FALSE(adopted);
  // The message names the carrier by its id, kApc, and gives both counts, so a bad save can be
  // traced to one object.
  EXPECT_EQ(adopted.error().message(), "saved object 40: 1 passengers with 0 passenger sizes");
}

}  // namespace
