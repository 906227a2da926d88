/*
 * Runs the operations of ae::WorldEnter on a small world: stepping towards the NavCom, sorting
 * NavComs by kind, handing over cargo and queueing missions. Services answers for the world
 * outside the aircraft, and its calls that change something append a line of text to one log.
 * FakeMarks writes to the same log, so comparing it checks the calls, their arguments and their
 * order across both. EnterWorld owns the services and builds a host from an entity id. A test sets
 * up the entity and the canned replies first, runs the operation, then reads the log and the
 * entity.
 */
#include "sim/world_movers/aircraft_enter.h"

#include <gtest/gtest.h>

#include "aircraft_host_support.h"
#include "sim/subsystem_records/passenger.h"

namespace {

using namespace aircraft_hosts;
namespace ae = sim::world::aircraft_enter;
using ae::NavComKind;
using rules::object_type::ObjectCategory;
using util::native_x87::NativeF64Bits;

constexpr std::uint64_t kAircraft = 1;
constexpr std::uint64_t kCargo = 2;
constexpr std::uint64_t kPad = 3;
constexpr std::uint64_t kTruck = 4;
// No test adds an entity with this id, so it serves as a reference to an object that is not there.
constexpr std::uint64_t kMissing = 99;

// The two coordinates differ on both axes, so a result shows which one was used: a step that ends
// nearer to 1000,1100 went for the second.
struct CentreDock final : sim::movement::building_coordinate::DockHost {
  std::optional<sim::movement::building_coordinate::Building> building(const GameEntity&) override {
    return sim::movement::building_coordinate::Building{DriveCoord{900, 900, 0}, DriveCoord{1000, 1100, 0}};
  }
  DriveCoord center(const GameEntity&) override { return {}; }
};

struct Services final : ae::AircraftEnterServices {
  Log log;
  FakeMarks marks;
  CentreDock dock;
  // Empty unless a test fills it. A NavCom whose coordinate is asked for here and not found stops
  // the program, which the death test relies on.
  std::optional<DriveCoord> coords;
  // With 1 the contact takes the cargo; the refusing case of the delivery test answers 10.
  std::uint32_t hello_reply = 1;
  std::optional<NavTargetRef> airfield = NavTargetRef::cell(12, 13);

  // The pointer leads to this very object's log, so a copy of Services would still have its marks
  // write into the log of the one it was copied from.
  Services() { marks.log = &log; }

  sim::movement::foot_mark::FootMarkHost& mark_host() override { return marks; }
  sim::movement::building_coordinate::DockHost& dock_host() override { return dock; }
  std::optional<DriveCoord> target_get_coords(const Simulation&, const NavTargetRef&) override { return coords; }
  void foot_set_location_marked(Simulation&, FrameInputs&, std::uint64_t id, const DriveCoord& at) override {
    log.push_back(fmt::format("place {} {}", id, text(at)));
  }
  util::Result<void> assign_aircraft_destination(Simulation&, FrameInputs&, std::uint64_t id,
                                                 const std::optional<NavTargetRef>& destination) override {
    log.push_back(fmt::format("assign {} {}", id, text(destination)));
    return {};
  }
  void mission_queue_exact(Simulation&, FrameInputs&, std::uint64_t id, std::optional<std::int32_t> mission,
                           bool commence, std::int32_t frame) override {
    log.push_back(fmt::format("queue {} {} {} {}", id, mission ? std::to_string(*mission) : "none", commence, frame));
  }
  std::uint32_t transmit_radio(Simulation&, FrameInputs&, std::uint64_t from, std::uint64_t to,
                               std::uint32_t message) override {
    log.push_back(fmt::format("radio {} {} {}", from, to, message));
    // Messages other than the hello are answered with 1 whatever hello_reply holds, so a test
    // varies a single reply.
    return message == ae::kRadioHello ? hello_reply : 1;
  }
  util::Result<void> techno_limbo(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("limbo {}", id));
    return {};
  }
  void add_cargo_passenger_chain(Simulation&, std::uint64_t carrier, std::uint64_t member,
                                 NativeF64Bits size) override {
    // The size is logged as its raw bits, so the expected text compares it exactly, with no
    // rounding by a float format.
    log.push_back(fmt::format("chain {} {} {:#x}", carrier, member, size.bits()));
  }
  util::Result<void> carryall_unload(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("unload {}", id));
    return {};
  }
  std::optional<NavTargetRef> nearest_friendly_airfield_cell(const Simulation&, std::uint64_t) override {
    return airfield;
  }
};

struct EnterWorld : World {
  Services services;
  EnterWorld() {
    add_type(ObjectCategory::Aircraft, "LIFTER", {.carryall = true});
    add_type(ObjectCategory::Aircraft, "PLANE", {.airport_bound = true});
    add_type(ObjectCategory::Building, "PAD");
    add_type(ObjectCategory::Vehicle, "TRUCK");
  }
  // Positions are in leptons, 256 to a cell: the default 2000 lies in cell 7. The id is fixed, so
  // tests find the aircraft again through kAircraft.
  GameEntity& aircraft(const std::string& type = "LIFTER", std::int32_t x = 2000, std::int32_t y = 2000) {
    return add(kAircraft, EntityCategory::Aircraft, type, x, y, LocomotorKind::Fly);
  }
  ae::WorldEnter host(std::uint64_t id = kAircraft) { return ae::WorldEnter(world, inputs, id, services); }
};

// The limit applies to each axis by itself: an offset of 40,-40 moves 5,-5, while 3,-3 moves the
// whole way and does not overshoot. In the case 0,7 the x axis stays still and y moves 5.
TEST(AircraftEnter, StepTowardNavComMovesAtMostFiveLeptonsAnAxis) {
  struct Case {
    std::int32_t dx;
    std::int32_t dy;
    std::string place;
  };
  for (const auto& c : {Case{3, -3, "place 1 2003,1997,600"}, Case{40, -40, "place 1 2005,1995,600"},
                        Case{0, 7, "place 1 2000,2005,600"}, Case{-5, 5, "place 1 1995,2005,600"}}) {
    EnterWorld w;
    auto& e = w.aircraft();
    // The target's height is 0, so the 600 in the expected text shows that the step keeps the
    // aircraft's own height.
    e.position.exact_z_leptons = 600;
    // The cell given here does not matter, only that a NavCom is set; the coordinate comes from
    // services.coords.
    e.navigation.nav_com = NavTargetRef::cell(0, 0);
    w.services.coords = DriveCoord{2000 + c.dx, 2000 + c.dy, 0};
    w.host().step_toward_nav_com();
    EXPECT_EQ(w.services.log, Log{c.place}) << c.dx << "," << c.dy;
  }
}

// services.coords stays empty, so the aim comes from the dock host. From 990,1098 towards
// 1000,1100 the x axis is cut from 10 to 5 and y covers its 2, which gives 995,1100.
TEST(AircraftEnter, StepTowardABuildingHeadsForItsDock) {
  EnterWorld w;
  w.aircraft("LIFTER", 990, 1098).navigation.nav_com = NavTargetRef::object(kPad);
  w.add(kPad, EntityCategory::Structure, "PAD", 900, 900);
  w.host().step_toward_nav_com();
  EXPECT_EQ(w.services.log, Log{"place 1 995,1100,0"});
}

// Without a NavCom no coordinate is asked for either: services.coords is empty here, and the call
// still returns quietly.
TEST(AircraftEnter, StepTowardNothingWithoutANavCom) {
  EnterWorld w;
  w.aircraft();
  w.host().step_toward_nav_com();
  EXPECT_TRUE(w.services.log.empty());
}

// The first number of the kind is 0 for no NavCom, 1 for a building and 2 for anything else. A
// cell has no id to report, while an object that is not in the world keeps its id and counts as 2.
TEST(AircraftEnter, NavComClassifiesBuildingsApart) {
  struct Case {
    std::optional<NavTargetRef> nav;
    NavComKind kind;
  };
  for (const auto& c : {Case{std::nullopt, {0, std::nullopt}}, Case{NavTargetRef::cell(4, 4), {2, std::nullopt}},
                        Case{NavTargetRef::object(kPad), {1, kPad}}, Case{NavTargetRef::object(kTruck), {2, kTruck}},
                        Case{NavTargetRef::object(kMissing), {2, kMissing}}}) {
    EnterWorld w;
    w.aircraft().navigation.nav_com = c.nav;
    w.add(kPad, EntityCategory::Structure, "PAD", 900, 900);
    w.add(kTruck, EntityCategory::Unit, "TRUCK", 900, 900);
    EXPECT_EQ(w.host().nav_com(), c.kind) << text(c.nav);
  }
}

struct DeliveryCase {
  std::string name;
  std::optional<std::uint64_t> contact;
  std::uint32_t hello_reply;
  Log log;
};

// In each case the first member leaves the hold and the answer is true. The chain call of the fake
// only logs, so the truck alone remains even where the member was put back on board.
TEST(AircraftEnter, DeliverCargoHandsTheFirstMemberOverOrKeepsIt) {
  // What follows when nobody takes the cargo: the member goes back on the chain, the aircraft
  // heads for the airfield cell from the services, and mission 2 is queued.
  const Log kept_tail{"limbo 2", "chain 1 2 0x3ff", "assign 1 cell 12,13", "queue 1 2 false 30"};
  const auto with = [](Log head, const Log& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  for (const auto& c : {
           DeliveryCase{"no radio contact", std::nullopt, 1, kept_tail},
           DeliveryCase{"contact refuses", kPad, 10, with({"radio 1 3 3", "radio 2 3 2"}, kept_tail)},
           DeliveryCase{"contact accepts",
                        kPad,
                        1,
                        {"radio 1 3 3", "radio 2 3 2", "limbo 2", "chain 1 2 0x3ff", "raw 1 false", "track 1",
                         "unload 1", "discover 1 7,7", "raw 1 true", "track 1", "queue 1 2 false 30"}},
       }) {
    EnterWorld w;
    // 7 * 256 + 10 is 1802 leptons, which lies in cell 7; that is where the 7,7 of the discover
    // line comes from.
    auto& e = w.aircraft("LIFTER", 7 * 256 + 10, 7 * 256 + 10);
    e.lifecycle.cell_marked = true;
    // Sizes go with the passengers by position: 0x3ff belongs to the first member and comes back
    // in the chain line.
    e.passenger_role.write().role =
        sim::passenger::Transport{{{kCargo, kTruck}, {NativeF64Bits::from_bits(0x3ff), NativeF64Bits::from_bits(1)}}};
    if (c.contact) e.seldom->radio_contacts.write().slots = {*c.contact};
    w.services.hello_reply = c.hello_reply;
    w.add(kPad, EntityCategory::Structure, "PAD", 900, 900);

    // Two answers in one: the Result tells whether the call failed, and the value inside it
    // whether there was cargo to deal with.
    const auto delivered = w.host().deliver_cargo();
    ASSERT_TRUE(delivered) << c.name;
    EXPECT_TRUE(*delivered) << c.name;
    EXPECT_EQ(w.services.log, c.log) << c.name;
    const auto& hold = std::get<sim::passenger::Transport>(w.find(kAircraft)->passenger_role->role).cargo;
    EXPECT_EQ(hold.passengers, std::vector<std::uint64_t>{kTruck}) << c.name;
    EXPECT_TRUE(w.find(kAircraft)->names_unread) << c.name;
  }
}

TEST(AircraftEnter, DeliverCargoWithNothingToDeliverAnswersFalse) {
  struct Case {
    std::string name;
    std::string type;
    std::optional<sim::passenger::Role> role;
  };
  // The first case has a passenger, so its type alone stops the delivery; the others have the
  // right type and nothing in a hold.
  for (const auto& c :
       {Case{"not a carryall", "PLANE", sim::passenger::Transport{{{kCargo}, {}}}},
        Case{"no role", "LIFTER", std::nullopt}, Case{"riding inside", "LIFTER", sim::passenger::Inside{kPad, false}},
        Case{"empty hold", "LIFTER", sim::passenger::Transport{}}}) {
    EnterWorld w;
    auto& e = w.aircraft(c.type);
    if (c.role) e.passenger_role.write().role = *c.role;
    // Cleared after the set-up, so the flag read below tells what deliver_cargo did.
    e.names_unread = false;
    const auto delivered = w.host().deliver_cargo();
    ASSERT_TRUE(delivered) << c.name;
    EXPECT_FALSE(*delivered) << c.name;
    EXPECT_TRUE(w.services.log.empty()) << c.name;
    // Only a carryall is marked changed, and given an empty role when it
    // had none.
    EXPECT_EQ(w.find(kAircraft)->names_unread, c.type == "LIFTER") << c.name;
    EXPECT_TRUE(w.find(kAircraft)->passenger_role.is_present()) << c.name;
  }
}

TEST(AircraftEnter, QueueMapsMission255ToNone) {
  EnterWorld w;
  w.aircraft();
  // The caller passes the mission and the commence flag; the host adds the frame, 30 in the
  // expected text.
  w.host().queue(ae::kNoMission, false);
  w.host().queue(7, true);
  EXPECT_EQ(w.services.log, (Log{"queue 1 none false 30", "queue 1 7 true 30"}));
}

TEST(AircraftEnter, WritersAndReadsOfTheAircraft) {
  EnterWorld w;
  w.terrain();
  auto& e = w.aircraft("PLANE");
  e.position.exact_z_leptons = 350;
  auto host = w.host();
  host.set_transition_ready(0);
  host.set_state(6);
  const auto& now = *w.find(kAircraft);
  // The latch lives in the part of the mission state that is specific to aircraft, the handler
  // state in the common part. std::get throws if the entity holds another category's leaf.
  EXPECT_EQ(std::get<sim::mission::leaf::AircraftMissionLeaf>(now.mission_leaf).transition_ready_latch, 0);
  EXPECT_EQ(now.mission.handler_state, 6u);
  EXPECT_TRUE(host.airport_bound());
  EXPECT_EQ(host.height(), 350);
  ASSERT_TRUE(host.clear_destination());
  EXPECT_EQ(w.services.log, Log{"assign 1 none"});
}

// A type name that was not registered gives a plain false and does not stop the program.
TEST(AircraftEnter, AirportBoundIsFalseForAnUnknownType) {
  EnterWorld w;
  w.aircraft("NOSUCH");
  EXPECT_FALSE(w.host().airport_bound());
}

// EXPECT_DEATH runs its statement in a child process, so the world here is unchanged after each
// one and can be used for the next.
TEST(AircraftEnterDeathTest, BrokenInvariantsStop) {
  EnterWorld w;
  w.add(kTruck, EntityCategory::Unit, "TRUCK", 0, 0);
  EXPECT_DEATH(w.host(kMissing).nav_com(), "aircraft dispatch");
  EXPECT_DEATH(w.host(kMissing).set_state(1), "aircraft dispatch");
  EXPECT_DEATH(w.host(kTruck).set_transition_ready(1), "Aircraft Mission leaf writer used for another category");
  // The NavCom is set but services.coords is empty. This differs from having no NavCom, which is
  // allowed.
  w.aircraft().navigation.nav_com = NavTargetRef::cell(1, 1);
  EXPECT_DEATH(w.host().step_toward_nav_com(), "a live NavCom has a coordinate");
}

}  // namespace
