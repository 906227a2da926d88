/*
 * Exercises WorldMove, the bridge between an aircraft's movement logic and the simulation, against
 * scripted services. A test places the aircraft, sets its NavCom and the answers the services
 * should give, then asks a host for one step. Services and its FakeMarks share one log, so the
 * expected text fixes which neighbours are called, with what arguments and in what order. Queries
 * are checked by their return value, and broken preconditions by the message the process dies
 * with.
 */
#include "sim/world_movers/aircraft_move.h"

#include <gtest/gtest.h>

#include <map>

#include "aircraft_host_support.h"
#include "sim/subsystem_records/passenger.h"

namespace {

using namespace aircraft_hosts;
namespace am = sim::world::aircraft_move;
using sim::components::NavCell;
using sim::locomotion::runtime_payload::FlyRuntime;
using sim::movement::locomotor::MovementLayer;

constexpr std::uint64_t kCarryall = 1;
constexpr std::uint64_t kOther = 2;
constexpr std::uint64_t kThird = 3;
// No test adds an object with this id, so it stands for an entity that has vanished.
constexpr std::uint64_t kMissing = 99;

// Gives no coordinate for any target, so a destination that a test expects has to come from the
// simulation's own data.
struct NoCoordinates final : sim::movement::foot_coordinate::NavCoordinateHost {
  std::optional<DriveCoord> target_get_coords(std::uint64_t) override { return std::nullopt; }
  util::Result<DriveCoord> structure_navigation_coordinate(const GameEntity&, std::optional<std::uint64_t>) override {
    return util::fail("no structure coordinate");
  }
};

// The fields are the answers, set by a test before the call. aircraft_nav_cell and member_team
// answer without logging, so expected logs do not show them.
struct Services final : am::AircraftMoveServices {
  Log log;
  FakeMarks marks;
  NoCoordinates coordinates;
  std::optional<NavCell> nav_cell;
  std::optional<DriveCoord> centre;
  bool zone_clear = true;
  std::optional<NavTargetRef> attack_cell;
  std::optional<std::int32_t> team;
  // The bits are handed through and printed in hex, so a boarding shows up in the log as 0x3ff0.
  std::optional<util::native_x87::NativeF64Bits> board_size = util::native_x87::NativeF64Bits::from_bits(0x3FF0);

  // marks keeps a pointer to this object's log; a copied Services would go on logging marks into
  // the original.
  Services() { marks.log = &log; }

  sim::movement::foot_coordinate::NavCoordinateHost& nav_coordinate_host() override { return coordinates; }
  sim::movement::foot_mark::FootMarkHost& mark_host() override { return marks; }
  util::Result<bool> aircraft_locomotor_move_to(Simulation&, FrameInputs&, std::uint64_t id,
                                                const DriveCoord& to) override {
    log.push_back(fmt::format("move {} {}", id, text(to)));
    return true;
  }
  std::optional<NavCell> aircraft_nav_cell(const Simulation&, std::uint64_t) override { return nav_cell; }
  std::optional<DriveCoord> fire_location_center(const Simulation&, const NavTargetRef& target) override {
    log.push_back(fmt::format("centre of {}", text(target)));
    return centre;
  }
  bool foot_land_zone_clear(const Simulation&, std::uint64_t id, const NavTargetRef& zone) override {
    log.push_back(fmt::format("zone {} {}", id, text(zone)));
    return zone_clear;
  }
  std::optional<NavTargetRef> aircraft_find_attack_cell(Simulation&, FrameInputs&, std::uint64_t id,
                                                        const std::optional<NavTargetRef>& target) override {
    log.push_back(fmt::format("find {} {}", id, text(target)));
    return attack_cell;
  }
  util::Result<void> assign_aircraft_destination(Simulation& world, FrameInputs&, std::uint64_t id,
                                                 const std::optional<NavTargetRef>& destination) override {
    log.push_back(fmt::format("assign {} {}", id, text(destination)));
    // The write matters as well as the log entry: code that reads the NavCom back after the
    // assignment must find the new destination. The id has to be in the store.
    world.substrate.store.get_mut(id)->navigation.nav_com = destination;
    return {};
  }
  std::optional<std::int32_t> member_team(const Simulation&, std::uint64_t) override { return team; }
  void team_assign_mission_target(Simulation&, FrameInputs&, std::int32_t t,
                                  const std::optional<NavTargetRef>& target) override {
    log.push_back(fmt::format("team {} {}", t, text(target)));
  }
  util::Result<void> techno_limbo(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("limbo {}", id));
    return {};
  }
  std::optional<util::native_x87::NativeF64Bits> carryall_board_unit(Simulation&, std::uint64_t id) override {
    log.push_back(fmt::format("board {}", id));
    return board_size;
  }
  void add_cargo_member(Simulation&, std::uint64_t carrier, std::uint64_t member,
                        util::native_x87::NativeF64Bits size) override {
    log.push_back(fmt::format("cargo {} {} {:#x}", carrier, member, size.bits()));
  }
};

// Registers the type names that the tests pass to add, so this has to happen before any object is
// placed.
struct MoveWorld : World {
  Services services;
  MoveWorld() {
    add_type(rules::object_type::ObjectCategory::Aircraft, "LIFTER");
    add_type(rules::object_type::ObjectCategory::Vehicle, "TRUCK");
    add_type(rules::object_type::ObjectCategory::Infantry, "RIFLE");
  }
  GameEntity& aircraft(std::int32_t x, std::int32_t y, std::optional<LocomotorKind> kind = LocomotorKind::Fly) {
    return add(kCarryall, EntityCategory::Aircraft, "LIFTER", x, y, kind);
  }
  am::WorldMove host(std::uint64_t id = kCarryall) { return am::WorldMove(world, inputs, id, services); }
  // Valid only after aircraft() placed a Fly locomotor; with none, the empty optional would be
  // dereferenced.
  FlyRuntime& fly() { return *object(kCarryall).locomotor->runtime_payload.get_if<FlyRuntime>(); }
};

TEST(AircraftMove, MoveToNavComGoesToTheTargetsNavigationCoordinate) {
  struct Case {
    NavTargetRef target;
    std::string move;
  };
  // A cell target means the middle of the cell: 5 * 256 + 128 = 1408 and 6 * 256 + 128 = 1664. An
  // object target means its exact position, 700,900, not the middle of its cell. Both heights are
  // 0 on the level terrain.
  for (const auto& c :
       {Case{NavTargetRef::cell(5, 6), "move 1 1408,1664,0"}, Case{NavTargetRef::object(kOther), "move 1 700,900,0"}}) {
    MoveWorld w;
    w.terrain();
    w.aircraft(100, 100).navigation.nav_com = c.target;
    w.add(kOther, EntityCategory::Unit, "TRUCK", 700, 900, LocomotorKind::Drive);
    ASSERT_TRUE(w.host().move_to_nav_com());
    EXPECT_EQ(w.services.log, Log{c.move}) << text(c.target);
  }
}

TEST(AircraftMove, MoveToNavCenterGoesToTheFireLocationCentre) {
  MoveWorld w;
  // Object 2 is never placed and there is no terrain, so the destination, height 50 included, can
  // only be the service's answer.
  w.aircraft(100, 100).navigation.nav_com = NavTargetRef::object(kOther);
  w.services.centre = DriveCoord{300, 400, 50};
  ASSERT_TRUE(w.host().move_to_nav_center());
  EXPECT_EQ(w.services.log, (Log{"centre of object 2", "move 1 300,400,50"}));
}

TEST(AircraftMove, NavCellIsOwnOnlyForTheAircraftsOwnCell) {
  struct Case {
    std::optional<NavCell> nav;
    bool own;
  };
  // The aircraft stands at the far corner of cell (3, 4).
  for (const auto& c :
       {Case{NavCell{3, 4}, true}, Case{NavCell{4, 4}, false}, Case{NavCell{3, 5}, false}, Case{std::nullopt, false}}) {
    MoveWorld w;
    // Lepton 1023 / 256 is still cell 3, while rounding to the nearest cell would give 4. No nav
    // cell at all counts as not its own.
    w.aircraft(3 * 256 + 255, 4 * 256 + 255);
    w.services.nav_cell = c.nav;
    EXPECT_EQ(w.host().nav_cell_is_own(), c.own) << (c.nav ? c.nav->rx : -1) << "," << (c.nav ? c.nav->ry : -1);
  }
}

TEST(AircraftMove, NavInOwnCellNeedsAnObjectInTheSameCell) {
  struct Case {
    std::string name;
    std::optional<NavTargetRef> nav;
    std::int32_t other_x;
    bool in_cell;
  };
  // The first case puts the truck in the aircraft's cell too, at 778 / 256 = 3, yet answers false
  // because the NavCom names a cell. Position inside the cell plays no part: 1018 is still cell 3
  // although 245 leptons away, and 1025 is cell 4.
  for (const auto& c : {Case{"cell target on the own cell", NavTargetRef::cell(3, 3), 3 * 256 + 10, false},
                        Case{"object in the same cell", NavTargetRef::object(kOther), 3 * 256 + 250, true},
                        Case{"object one cell east", NavTargetRef::object(kOther), 4 * 256 + 1, false},
                        Case{"missing object", NavTargetRef::object(kMissing), 3 * 256, false},
                        Case{"no NavCom", std::nullopt, 3 * 256, false}}) {
    MoveWorld w;
    w.aircraft(3 * 256 + 5, 3 * 256 + 5).navigation.nav_com = c.nav;
    w.add(kOther, EntityCategory::Unit, "TRUCK", c.other_x, 3 * 256 + 128);
    EXPECT_EQ(w.host().nav_in_own_cell(), c.in_cell) << c.name;
  }
}

TEST(AircraftMove, MarkPlacesOnceAndLiftsAgain) {
  MoveWorld w;
  w.aircraft(2 * 256 + 128, 5 * 256 + 128);
  auto host = w.host();
  host.mark(true);
  EXPECT_TRUE(w.object(kCarryall).lifecycle.cell_marked);
  EXPECT_TRUE(w.world.substrate.occupancy.contains_entity(2, 5, kCarryall));
  // Placing runs discover, raw and track in that order, for cell (2, 5) from lepton 640,1408.
  EXPECT_EQ(w.services.log, (Log{"discover 1 2,5", "raw 1 true", "track 1"}));

  // Already marked: nothing changes.
  host.mark(true);
  EXPECT_EQ(w.services.log.size(), 3u);

  host.mark(false);
  EXPECT_FALSE(w.object(kCarryall).lifecycle.cell_marked);
  EXPECT_FALSE(w.world.substrate.occupancy.contains_entity(2, 5, kCarryall));
  // Lifting repeats the raw and track calls with the mark off, but discovers nothing.
  EXPECT_EQ(w.services.log, (Log{"discover 1 2,5", "raw 1 true", "track 1", "raw 1 false", "track 1"}));
}

TEST(AircraftMove, MarkLeavesAnAircraftInLimboAlone) {
  MoveWorld w;
  // add takes objects out of limbo, so the flag is set again afterwards, through the reference to
  // the stored object.
  w.aircraft(2 * 256, 5 * 256).lifecycle.in_limbo = true;
  w.host().mark(true);
  EXPECT_FALSE(w.object(kCarryall).lifecycle.cell_marked);
  EXPECT_TRUE(w.services.log.empty());
}

TEST(AircraftMove, UnitBelowReadsTheLayerOfTheOwnCell) {
  struct Case {
    std::string name;
    std::uint16_t cell;
    std::uint64_t expected;
  };
  // In each cell: an infantryman and a vehicle on the ground, a vehicle on
  // the deck. Cell 3 carries a bridge, cell 5 does not.
  for (const auto& c : {Case{"bridge cell", 3, kThird}, Case{"plain cell", 5, kOther}}) {
    MoveWorld w;
    w.terrain({{3, 3}});
    const std::int32_t at = c.cell * 256 + 128;
    w.aircraft(at, at);
    w.add(10, EntityCategory::Infantry, "RIFLE", at, at);
    w.add(kOther, EntityCategory::Unit, "TRUCK", at, at);
    w.add(kThird, EntityCategory::Unit, "TRUCK", at, at);
    auto& occupancy = w.world.substrate.occupancy;
    // Occupancy is filled in by hand because add makes no entry there. The infantryman goes in
    // first, so an answer that took the first ground occupant without looking at its category
    // would return 10. The deck vehicle is entered in the plain cell as well, where it must be
    // ignored.
    occupancy.add(c.cell, c.cell, 10, MovementLayer::Ground, 0, false);
    occupancy.add(c.cell, c.cell, kOther, MovementLayer::Ground, std::nullopt, false);
    occupancy.add(c.cell, c.cell, kThird, MovementLayer::Bridge, std::nullopt, false);
    EXPECT_EQ(w.host().unit_below(), c.expected) << c.name;
  }
}

TEST(AircraftMove, UnitBelowWithoutTerrainReadsTheGround) {
  MoveWorld w;
  w.aircraft(3 * 256, 3 * 256);
  w.add(kOther, EntityCategory::Unit, "TRUCK", 3 * 256, 3 * 256);
  // With no terrain installed there is no bridge flag to look up, and the ground layer is the one
  // that counts.
  w.world.substrate.occupancy.add(3, 3, kOther, MovementLayer::Ground, std::nullopt, false);
  EXPECT_EQ(w.host().unit_below(), kOther);
}

TEST(AircraftMove, DescendingAndMovingReadTheFlyLocomotor) {
  struct Case {
    std::string name;
    std::optional<LocomotorKind> kind;
    bool landing;
    bool moving;
  };
  for (const auto& c :
       {Case{"no locomotor", std::nullopt, false, false}, Case{"landing", LocomotorKind::Fly, true, false},
        Case{"cruising", LocomotorKind::Fly, false, true}, Case{"hovering still", LocomotorKind::Fly, false, false}}) {
    MoveWorld w;
    w.aircraft(100, 100, c.kind);
    // fly() needs a locomotor, so the first case skips the setup; both questions must then answer
    // false by themselves.
    if (c.kind) {
      w.fly().landing = c.landing;
      w.fly().moving = c.moving;
    }
    auto host = w.host();
    EXPECT_EQ(host.descending(), c.landing) << c.name;
    EXPECT_EQ(static_cast<am::MoveHost&>(host).is_moving(), c.moving) << c.name;
  }
}

TEST(AircraftMove, LoadedAndContactReadTheHoldAndTheRadio) {
  MoveWorld w;
  auto& e = w.aircraft(100, 100);
  EXPECT_FALSE(w.host().loaded());
  EXPECT_EQ(w.host().contact(), std::nullopt);

  e.passenger_role.write().role = sim::passenger::Transport{};
  // Being a transport is not enough: the hold must contain someone. Riding inside another object
  // does not count as loaded either.
  EXPECT_FALSE(w.host().loaded());
  std::get<sim::passenger::Transport>(e.passenger_role.write().role).cargo.passengers = {kOther};
  EXPECT_TRUE(w.host().loaded());
  e.passenger_role.write().role = sim::passenger::Inside{kOther, false};
  EXPECT_FALSE(w.host().loaded());

  e.seldom->radio_contacts.write().slots = {kThird, kOther};
  // The contact is the first radio slot, whatever the ids are: 3 stands before 2 here.
  EXPECT_EQ(w.host().contact(), kThird);
  e.pending_entry.id = kOther;
  EXPECT_TRUE(w.host().pending_entry());
  // Object 2 is not in the store yet, so the answer is false; once added as a Unit it becomes
  // true, while the infantryman stays false.
  EXPECT_FALSE(w.host().nav_is_unit(kOther));
  w.add(kOther, EntityCategory::Unit, "TRUCK", 0, 0);
  w.add(kThird, EntityCategory::Infantry, "RIFLE", 0, 0);
  EXPECT_TRUE(w.host().nav_is_unit(kOther));
  EXPECT_FALSE(w.host().nav_is_unit(kThird));
}

TEST(AircraftMove, QueriesOnAVanishedAircraftAnswerNothing) {
  MoveWorld w;
  // Building a host for an absent id is allowed, and these calls give empty answers or do nothing.
  // nav_cell_is_own and descending are stricter and end the process, as the death test at the end
  // shows.
  auto host = w.host(kMissing);
  EXPECT_EQ(host.unit_below(), std::nullopt);
  EXPECT_FALSE(host.pending_entry());
  EXPECT_FALSE(host.loaded());
  EXPECT_EQ(host.contact(), std::nullopt);
  EXPECT_FALSE(host.nav_in_own_cell());
  host.mark(true);
  EXPECT_TRUE(w.services.log.empty());
}

TEST(AircraftMove, AssignAttackCellTellsTheTeamTheNewNavCom) {
  for (const auto team : {std::optional<std::int32_t>{4}, std::optional<std::int32_t>{}}) {
    MoveWorld w;
    w.aircraft(100, 100).navigation.nav_com = NavTargetRef::object(kOther);
    w.services.attack_cell = NavTargetRef::cell(7, 8);
    w.services.team = team;
    ASSERT_TRUE(w.host().assign_attack_cell());
    // The search is given the old NavCom, object 2. The found cell is assigned next, and only then
    // is the team told, with the new target. An aircraft without a team skips the last call.
    Log expected{"find 1 object 2", "assign 1 cell 7,8"};
    if (team) expected.push_back("team 4 cell 7,8");
    EXPECT_EQ(w.services.log, expected);
  }
}

TEST(AircraftMove, LandZoneClearAsksForTheNavCom) {
  for (const bool clear : {true, false}) {
    MoveWorld w;
    w.aircraft(100, 100).navigation.nav_com = NavTargetRef::cell(9, 9);
    w.services.zone_clear = clear;
    EXPECT_EQ(w.host().land_zone_clear(), clear);
    // The NavCom is passed on unchanged and the service's answer comes back as it is.
    EXPECT_EQ(w.services.log, Log{"zone 1 cell 9,9"});
  }
}

TEST(AircraftMove, PickUpLimbosBoardsAndLoadsTheUnit) {
  MoveWorld w;
  w.aircraft(100, 100);
  ASSERT_TRUE(w.host().pick_up(kOther));
  // The unit goes into limbo before it boards, and the size that boarding returns is what the
  // cargo entry carries. Object 2 is never placed, so the id alone is enough here.
  EXPECT_EQ(w.services.log, (Log{"limbo 2", "board 2", "cargo 1 2 0x3ff0"}));

  // A unit that cannot board is not loaded.
  w.services.log.clear();
  w.services.board_size.reset();
  // An empty size still counts as success, and the log shows no call that takes the unit out of
  // limbo again.
  ASSERT_TRUE(w.host().pick_up(kOther));
  EXPECT_EQ(w.services.log, (Log{"limbo 2", "board 2"}));
}

TEST(AircraftMoveDeathTest, MissingNavComOrAircraftStops) {
  MoveWorld w;
  w.aircraft(100, 100);
  // EXPECT_DEATH runs its statement in a child process and matches the text against stderr, so w
  // stays intact for the next check. The aircraft exists here but was given no NavCom.
  EXPECT_DEATH((void)w.host().move_to_nav_com(), "state 1 moves with a NavCom");
  EXPECT_DEATH((void)w.host().land_zone_clear(), "asked with a Cell NavCom");
  EXPECT_DEATH((void)w.host(kMissing).nav_cell_is_own(), "aircraft dispatch");
  EXPECT_DEATH((void)w.host(kMissing).descending(), "aircraft dispatch");
}

}  // namespace
