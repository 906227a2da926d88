/*
 * Runs the cell-entry steps of a unit (docking at once, boarding a carrier, being refused entry,
 * clearing a factory) in a small world and checks which calls they make and in what order. A
 * Fixture supplies unit 7 at (2, 3) with building 50 as its first radio contact; a test then adds
 * the building, mission, destination or reply its case needs. EntryFake answers the services and
 * writes radio, mission, destination and boarding calls to foot.log, while the scattering of the
 * unit itself shows up in services.log. A call that queues follow-ups is expected to be followed
 * by an "apply" line, which is why the expected lists pair the two.
 */
#include "sim/world_movers/unit_cell_entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cell_arrival_fake.h"
#include "fmt/format.h"
#include "path_grid_support.h"
#include "world_scatter_support.h"

namespace {

using arrival_fake::Lines;
using rules::object_type::ObjectCategory;
using scatter_world::CellXy;
using scatter_world::EntityCategory;
using scatter_world::GameEntity;
using scatter_world::LocomotorKind;
using scatter_world::NavTargetRef;
using scatter_world::Simulation;
using scatter_world::StepResult;
using sim::combat::attack_target::CellTarget;
using sim::components::DriveCoord;
using sim::intern::InternedId;
using sim::movement::locomotor::MovementLayer;
using sim::world::frame_inputs::FrameInputs;
namespace bc = sim::movement::building_coordinate;
namespace uce = sim::world::unit_cell_entry;

// The ids appear as plain numbers in the expected logs: "radio 7 60 15" is message 15 from the
// unit to the transport.
constexpr std::uint64_t kUnit = 7;
constexpr std::uint64_t kBuilding = 50;
constexpr std::uint64_t kTransport = 60;
constexpr std::uint64_t kOther = 80;
// The one house id EntryFake::house answers for. A unit with another owner would be treated as
// having no house.
constexpr InternedId kOwner{4};
// Where a scatter without source sends a vehicle in these worlds.
const Lines kScattered{"queue cell 7 6 6"};

// Gives a destination the form used in the log, such as "cell 4,1" or "object 80". std::get throws
// if the target ever holds something other than a cell or an object, so a new kind of target has
// to be handled here first.
std::string target_text(const NavTargetRef& target) {
  if (const auto* cell = std::get_if<NavTargetRef::Cell>(&target.value)) {
    return fmt::format("cell {},{}", cell->rx, cell->ry);
  }
  return fmt::format("object {}", std::get<NavTargetRef::Object>(target.value).id);
}

// Records every call in the foot fake's log; calls that queue follow-ups
// leave them pending there. Buildings dock at their cell's centre.
struct EntryFake final : uce::UnitCellEntryServices, bc::DockHost {
  // Both references point at members of the Fixture. Calls made through them land in the logs the
  // tests read, so the fake keeps no log of its own.
  arrival_fake::Fake& foot;
  scatter_world::FakeServices& scatter_services;
  // The reply to a message sent to an object; 10 where none is set.
  std::map<std::pair<std::uint64_t, std::int32_t>, std::int32_t> replies;
  // Ids that count as weapons factories. The set starts empty, so a building is an ordinary one
  // until a case lists it here.
  std::set<std::uint64_t> factories;
  // What house() returns for kOwner. The cases named "computer" leave the default in place;
  // resetting it makes the owner unknown.
  std::optional<uce::OwnerHouse> owner_house = uce::OwnerHouse{};
  bool player_control_counts = false;

  EntryFake(arrival_fake::Fake& f, scatter_world::FakeServices& s) : foot(f), scatter_services(s) {}

  // The fake is its own dock host, so the building() and center() overrides below decide where the
  // dock cell lies.
  bc::DockHost& dock_host(Simulation&) override { return *this; }
  sim::world::foot_cell_process::FootCellServices& foot_cell(Simulation&) override { return foot; }
  sim::world::world_scatter::ScatterServices& scatter(Simulation&) override { return scatter_services; }

  StepResult<std::int32_t> transmit(Simulation&, FrameInputs&, std::uint64_t from, std::uint64_t to,
                                    std::int32_t message) override {
    // Logged before the reply is looked up, so a refused message leaves the same line as an
    // accepted one.
    foot.queue(fmt::format("radio {} {} {}", from, to, message));
    const auto it = replies.find({to, message});
    return it == replies.end() ? uce::kReplyNo : it->second;
  }
  StepResult<> board_passenger(Simulation&, FrameInputs&, std::uint64_t passenger, std::uint64_t carrier,
                               std::uint8_t mode) override {
    // fmt prints a std::uint8_t as a number, not as a character, so mode 3 ends the line as "3".
    foot.queue(fmt::format("board {} {} {}", passenger, carrier, mode));
    return {};
  }
  // Both power-off calls answer false and touch nothing, so the powered flag that the docking test
  // checks has to be cleared by the code under test.
  bool hover_power_off(Simulation&, std::uint64_t) override { return false; }
  bool fly_power_off(Simulation&, std::uint64_t) override { return false; }
  void assign_null_destination(Simulation&, FrameInputs&, std::uint64_t id) override {
    foot.queue(fmt::format("null {}", id));
  }
  StepResult<bool> set_unit_destination(Simulation&, FrameInputs&, std::uint64_t id, const NavTargetRef& target,
                                        bool queue_reset) override {
    // The request is recorded but the unit's navigation stays as it was. Tests that expect a
    // destination through this call must look for it in the log, not in nav_com.
    foot.queue(fmt::format("destination {} {} {}", id, target_text(target), queue_reset));
    return true;
  }
  // Uses say instead of queue because no follow-up is left pending; the expected logs have no
  // "apply" after "assigned 7".
  void set_assigned_navigation(Simulation&, std::uint64_t id) override { foot.say(fmt::format("assigned {}", id)); }
  void mission_queue_exact(Simulation&, FrameInputs&, std::uint64_t id, std::int32_t mission,
                           std::uint8_t mode) override {
    foot.queue(fmt::format("queue mission {} {} mode {}", id, mission, mode));
  }
  void begin_slave_hunt(Simulation&, FrameInputs&, std::uint64_t id) override {
    foot.queue(fmt::format("slave hunt {}", id));
  }
  bool is_weapons_factory(const Simulation&, std::uint64_t building) const override {
    return factories.contains(building);
  }
  std::optional<uce::OwnerHouse> house(const Simulation&, InternedId house) const override {
    return house == kOwner ? owner_house : std::nullopt;
  }
  bool counts_player_control_as_human(const FrameInputs&) const override { return player_control_counts; }

  // DockHost.
  std::optional<bc::Building> building(const GameEntity& object) override {
    const DriveCoord at = center(object);
    // Answers for whatever object is passed, without looking at its category, and uses the same
    // point for both coordinates. The dock cell is therefore the cell the object stands in.
    return bc::Building{at, at, {}, {}};
  }
  DriveCoord center(const GameEntity& object) override {
    return DriveCoord::cell(object.position.rx, object.position.ry, 0);
  }
};

struct Fixture : scatter_world::World {
  arrival_fake::Fake foot;
  // Binds to foot and to the services member of the base, so foot is declared ahead of it.
  EntryFake fake{foot, services};

  Fixture() {
    add_type(ObjectCategory::Vehicle, "Hauler");
    add_type(ObjectCategory::Vehicle, "Reaper");
    // back() must still be the type added on the line before, so each flag has to directly follow
    // its add_type call. Here the harvester flag goes to Reaper, and further down unit_repair goes
    // to Depot.
    rules.objects.back().building_services.harvester = true;
    add_type(ObjectCategory::Building, "Plant");
    add_type(ObjectCategory::Building, "Depot");
    rules.objects.back().behaviour.unit_repair = true;
    world.resolved_terrain = path_grid_support::grid_from_rows(std::vector<std::string_view>(8, "........"));
    foot.install(world);
    // The cell a scatter picks. It has to agree with kScattered, whose line "queue cell 7 6 6" is
    // unit 7 going to (6, 6).
    services.nearby = CellXy{6, 6};
  }
  // The unit at (2, 3), owned by kOwner, with the building as first contact.
  GameEntity& unit(const std::string& type = "Hauler", LocomotorKind kind = LocomotorKind::Drive) {
    GameEntity& e = add(kUnit, EntityCategory::Unit, type, 2, 3, kind);
    e.owner = kOwner;
    // Only the id is stored, so the unit can name the building as its contact whether or not
    // building() has been called.
    e.seldom->radio_contacts.write().slots = {kBuilding};
    return e;
  }
  // A building in the cell's ground list.
  GameEntity& building(std::uint16_t x, std::uint16_t y, const std::string& type = "Plant",
                       std::uint64_t id = kBuilding) {
    GameEntity& e = add(id, EntityCategory::Structure, type, x, y, std::nullopt);
    world.substrate.occupancy.add(x, y, id, MovementLayer::Ground, std::nullopt, true);
    return e;
  }
  // tether() and nav() look the unit up by id, so unit() has to come first. The tether is kept in
  // the entity: a setup that removes and re-adds the unit must tether it again.
  void tether() { object(kUnit).seldom->tether.partner = kBuilding; }
  void nav(const NavTargetRef& target) { object(kUnit).navigation.nav_com = target; }
};

// Docking needs the contact's dock cell to be the unit's own cell, and in addition one of two
// situations: the unit is headed for the building on an Enter or Patrol mission, or it hovers at a
// repair depot, where no destination is needed. The refused cases each break one of these
// conditions.
TEST(UnitDockNow, DocksInTheDockCellOfItsContact) {
  struct Case {
    const char* name;
    std::int32_t mission;
    const char* building_type;
    LocomotorKind kind;
    bool headed;
    // Row 3 puts the dock cell under the unit at (2, 3); row 5 puts it at (2, 5), out of reach.
    std::uint16_t building_y;
    bool docks;
  };
  const std::vector<Case> cases{
      {"headed, entering", uce::kMissionEnter, "Plant", LocomotorKind::Drive, true, 3, true},
      {"headed, patrolling", uce::kMissionPatrol, "Plant", LocomotorKind::Drive, true, 3, true},
      {"hover at a repair depot", uce::kMissionPatrol, "Depot", LocomotorKind::Hover, false, 3, true},
      {"drive at a repair depot", uce::kMissionPatrol, "Depot", LocomotorKind::Drive, false, 3, false},
      {"hover at another building", uce::kMissionPatrol, "Plant", LocomotorKind::Hover, false, 3, false},
      {"guarding", uce::kMissionGuard, "Plant", LocomotorKind::Drive, true, 3, false},
      {"outside the dock cell", uce::kMissionEnter, "Plant", LocomotorKind::Drive, true, 5, false},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.building(2, c.building_y, c.building_type);
    f.unit("Hauler", c.kind).mission.current = c.mission;
    if (c.headed) f.nav(NavTargetRef::object(kBuilding));
    const auto docked = uce::unit_dock_now(f.world, f.inputs, kUnit, f.fake);
    // The result has two layers: this checks that the step ended without an error, and *docked is
    // its yes or no.
    ASSERT_TRUE(docked) << c.name;
    EXPECT_EQ(*docked, c.docks) << c.name;
    const GameEntity& e = f.object(kUnit);
    EXPECT_EQ(e.locomotor->powered, !c.docks) << c.name;
    if (!c.docks) {
      EXPECT_EQ(f.foot.log, Lines{}) << c.name;
      // A unit that does not dock keeps the destination it had, and no service is called for it.
      EXPECT_EQ(e.navigation.nav_com.has_value(), c.headed) << c.name;
      continue;
    }
    // The foot tail runs first; the radio message and the follow-ups end it.
    ASSERT_GE(f.foot.log.size(), 3u) << c.name;
    // A unit that was not yet headed for the building, such as the hovering one, first gets it as
    // its destination, which leaves "assigned 7" at the front. Either way nav_com ends up naming
    // the building.
    EXPECT_EQ(f.foot.log.front(), c.headed ? "sensor" : "assigned 7") << c.name;
    // The size check above keeps end() - 2 inside the log. No reply is set for message 21 here, so
    // the building answers kReplyNo, and the unit still counts as docked.
    EXPECT_EQ(Lines(f.foot.log.end() - 2, f.foot.log.end()), (Lines{"radio 7 50 21", "apply"})) << c.name;
    EXPECT_EQ(e.navigation.nav_com, NavTargetRef::object(kBuilding)) << c.name;
  }
}

// With the unit at (2, 3), a building at (2, 2) is the one to the north and (3, 2) is not. The
// step answers false even when the unit is let in; the reply only decides whether it is scattered.
// Without the tether, or with nothing to the north, the building is not asked at all.
TEST(UnitDockNow, TetheredUnitAsksTheBuildingNorthOfItAndIsScatteredUnlessLetIn) {
  struct Case {
    const char* name;
    bool tethered;
    std::uint16_t building_x;
    std::int32_t reply;
    Lines log;
    Lines scatter;
  };
  const std::vector<Case> cases{
      {"let in", true, 2, uce::kReplyYes, {"radio 7 50 21", "apply"}, {}},
      {"refused", true, 2, uce::kReplyNo, {"radio 7 50 21", "apply"}, kScattered},
      {"not north", true, 3, uce::kReplyNo, {}, {}},
      {"not tethered", false, 2, uce::kReplyNo, {}, {}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.building(c.building_x, 2);
    f.unit().mission.queued = uce::kMissionEnter;
    if (c.tethered) f.tether();
    f.fake.replies[{kBuilding, uce::kRadioEnterBuilding}] = c.reply;
    const auto docked = uce::unit_dock_now(f.world, f.inputs, kUnit, f.fake);
    ASSERT_TRUE(docked) << c.name;
    EXPECT_FALSE(*docked) << c.name;
    EXPECT_EQ(f.foot.log, c.log) << c.name;
    EXPECT_EQ(f.services.log, c.scatter) << c.name;
  }
}

// The fixture alone adds no unit, so id 7 finds nothing. That has to come back as a plain false,
// not as an error.
TEST(UnitDockNow, AbsentUnitDoesNotDock) {
  Fixture f;
  const auto docked = uce::unit_dock_now(f.world, f.inputs, kUnit, f.fake);
  ASSERT_TRUE(docked);
  EXPECT_FALSE(*docked);
  EXPECT_EQ(f.foot.log, Lines{});
}

// A let-go reply is treated like a refusal: the message is sent and boarding does not follow. On a
// yes the mode argument, 3 here, is passed on and ends the line "board 7 60 3".
TEST(UnitPerCellBoard, BoardsOnlyOnAYes) {
  for (const std::int32_t reply : {uce::kReplyYes, uce::kReplyNo, uce::kReplyLetGo}) {
    Fixture f;
    f.unit();
    f.add(kTransport, EntityCategory::Unit, "Hauler", 2, 3, LocomotorKind::Drive);
    f.fake.replies[{kTransport, uce::kRadioBoarding}] = reply;
    ASSERT_TRUE(uce::unit_per_cell_board(f.world, f.inputs, kUnit, kTransport, 3, f.fake));
    const Lines asked{"radio 7 60 15", "apply"};
    const Lines boarded{"radio 7 60 15", "apply", "board 7 60 3", "apply"};
    EXPECT_EQ(f.foot.log, reply == uce::kReplyYes ? boarded : asked) << reply;
  }
}

// The destination is cleared and the unit scattered in every case; only the guard order depends on
// the mission. A queued mission counts ahead of the current one, so guarding with a move queued
// still gets guard, while guarding with nothing queued (-1) is left alone. A unit that is selling
// or on the deliberate mission keeps its orders, even with a move queued.
TEST(UnitPerCellEnterRefused, ClearsTheDestinationQueuesGuardAndScatters) {
  struct Case {
    const char* name;
    std::int32_t current;
    std::int32_t queued;
    std::int32_t queued_after;
    std::uint32_t handler_after;
  };
  constexpr std::int32_t kMove = 2;
  constexpr std::int32_t kSelling = 19;
  constexpr std::int32_t kDeliberate = 28;
  const std::vector<Case> cases{
      {"moving", kMove, -1, uce::kMissionGuard, 0},
      {"guarding with a move queued", uce::kMissionGuard, kMove, uce::kMissionGuard, 0},
      {"guarding", uce::kMissionGuard, -1, -1, 9},
      {"guarding with guard queued", uce::kMissionGuard, uce::kMissionGuard, uce::kMissionGuard, 9},
      {"selling", kSelling, kMove, kMove, 9},
      {"deliberate", kDeliberate, -1, -1, 9},
  };
  for (const Case& c : cases) {
    Fixture f;
    GameEntity& e = f.unit();
    e.mission.current = c.current;
    e.mission.queued = c.queued;
    // A marker value: it turns to 0 where guard is newly queued and stays 9 where the missions are
    // left alone.
    e.mission.handler_state = 9;
    ASSERT_TRUE(uce::unit_per_cell_enter_refused(f.world, f.inputs, kUnit, f.fake)) << c.name;
    EXPECT_EQ(f.foot.log, (Lines{"null 7", "apply"})) << c.name;
    EXPECT_EQ(f.services.log, kScattered) << c.name;
    EXPECT_EQ(f.object(kUnit).mission.queued, c.queued_after) << c.name;
    EXPECT_EQ(f.object(kUnit).mission.handler_state, c.handler_after) << c.name;
  }
}

// Every case starts from a tethered unit sharing cell (2, 3) with its contact, and setup changes
// one part of that. The reply to message 8 picks the path: a refusal scatters only the building, a
// let go depends on the unit's type, slave owner and house, and another reply scatters a plain
// unit.
TEST(UnitPerCellFactoryClearance, FollowsTheFactorysReply) {
  struct Case {
    const char* name;
    // A plain function pointer, so the setup lambdas cannot capture anything. They work through
    // the fixture and the constants of this file.
    void (*setup)(Fixture&);
    Lines log;
    Lines scatter;
  };
  const Lines asked{"radio 7 50 8", "apply"};
  // Expected because the building stands in the unit's own cell. It is logged apart from the
  // unit's own scatter, which is the scatter field.
  const Lines building_scatter{"append scatter", "apply"};
  // Strings the parts together in the order given; the logs are compared line by line, so the
  // order of the parts matters.
  const auto joined = [](std::initializer_list<Lines> parts) {
    Lines out;
    for (const Lines& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
  };
  const std::vector<Case> cases{
      {"not tethered", [](Fixture& f) { f.object(kUnit).seldom->tether.partner.reset(); }, {}, {}},
      {"unloading", [](Fixture& f) { f.object(kUnit).mission.current = uce::kMissionUnload; }, {}, {}},
      {"entering its contact",
       [](Fixture& f) {
         // The Enter mission and the destination go together here: the unit is on its way into its
         // contact, so it must not be asked to clear it.
         f.object(kUnit).mission.current = uce::kMissionEnter;
         f.nav(NavTargetRef::object(kBuilding));
       },
       {},
       {}},
      {"leaving from a building cell", [](Fixture& f) { f.nav(NavTargetRef::cell(5, 5)); }, {}, {}},
      {"refused", [](Fixture&) {}, joined({asked, building_scatter}), {}},
      {"other reply",
       [](Fixture& f) {
         // 3 stands for a reply that is neither a refusal nor a let go.
         f.fake.replies[{kBuilding, uce::kRadioTetheredArrival}] = 3;
       },
       joined({asked, building_scatter}), kScattered},
      {"no contact", [](Fixture& f) { f.object(kUnit).seldom->radio_contacts.write().slots = {std::nullopt}; },
       building_scatter, kScattered},
      {"let go, harvester",
       [](Fixture& f) {
         // Replaces the unit to change its type. The new one has the same id 7, so the expected
         // lines stay the same, but it has lost the tether.
         f.world.substrate.store.remove(kUnit);
         f.unit("Reaper");
         f.tether();
         f.fake.replies[{kBuilding, uce::kRadioTetheredArrival}] = uce::kReplyLetGo;
       },
       joined({asked, {"queue mission 7 10 mode 1", "apply"}, building_scatter}),
       {}},
      {"let go, slave",
       [](Fixture& f) {
         f.fake.replies[{kBuilding, uce::kRadioTetheredArrival}] = uce::kReplyLetGo;
         // No object 90 is added; having an owner set is enough to turn the let go into a slave
         // hunt.
         f.object(kUnit).seldom->slave.write().owner = 90;
       },
       joined({asked, {"slave hunt 7", "apply"}, building_scatter}),
       {}},
      {"let go, human from a factory",
       [](Fixture& f) {
         f.fake.replies[{kBuilding, uce::kRadioTetheredArrival}] = uce::kReplyLetGo;
         f.fake.factories = {kBuilding};
         f.fake.owner_house = uce::OwnerHouse{.is_human = true};
       },
       joined({asked, building_scatter}), kScattered},
      {"let go, player control counted as human, with a stored target",
       [](Fixture& f) {
         f.fake.replies[{kBuilding, uce::kRadioTetheredArrival}] = uce::kReplyLetGo;
         f.fake.factories = {kBuilding};
         f.fake.owner_house = uce::OwnerHouse{.player_control = true};
         // is_human is not set in this case. Player control together with this switch gives the
         // house the human treatment: the unit is sent to its stored cell (4, 1) and is not
         // scattered.
         f.fake.player_control_counts = true;
         f.object(kUnit).seldom->base_defense_response.archive_target = CellTarget{4, 1};
       },
       joined({asked, {"destination 7 cell 4,1 true", "apply"}, building_scatter}),
       {}},
      {"let go, computer from a factory",
       [](Fixture& f) {
         f.fake.replies[{kBuilding, uce::kRadioTetheredArrival}] = uce::kReplyLetGo;
         f.fake.factories = {kBuilding};
         // The same stored cell as in the case above, but a computer house leaves its factory
         // without a destination call for it and without a scatter.
         f.object(kUnit).seldom->base_defense_response.archive_target = CellTarget{4, 1};
       },
       joined({asked, building_scatter}),
       {}},
      {"let go, computer from another building",
       [](Fixture& f) {
         f.fake.replies[{kBuilding, uce::kRadioTetheredArrival}] = uce::kReplyLetGo;
       },
       joined({asked, building_scatter}), kScattered},
      {"let go, no house",
       [](Fixture& f) {
         f.fake.replies[{kBuilding, uce::kRadioTetheredArrival}] = uce::kReplyLetGo;
         // Without a house the step ends right after the reply, so even the building's scatter is
         // missing from the log. An unknown type ends it at the same point.
         f.fake.owner_house.reset();
       },
       asked,
       {}},
      {"let go, unknown type",
       [](Fixture& f) {
         f.world.substrate.store.remove(kUnit);
         // The fixture registers no type with this name, so looking up the unit's type finds
         // nothing.
         f.unit("Ghost");
         f.tether();
         f.fake.replies[{kBuilding, uce::kRadioTetheredArrival}] = uce::kReplyLetGo;
       },
       asked,
       {}},
      {"harvester with a stored target",
       [](Fixture& f) {
         f.world.substrate.store.remove(kUnit);
         f.unit("Reaper").seldom->base_defense_response.archive_target = CellTarget{4, 1};
         f.tether();
         // Not let go, a harvester gets mission 10 with mode 0, where the let go used mode 1, and
         // then goes to its stored cell.
         f.fake.replies[{kBuilding, uce::kRadioTetheredArrival}] = 3;
       },
       joined({asked,
               {"queue mission 7 10 mode 0", "apply", "destination 7 cell 4,1 true", "apply", "assigned 7"},
               building_scatter}),
       {}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.building(2, 3);
    f.unit();
    f.tether();
    // Runs after the common set-up so that a case can undo the tether or swap the unit.
    c.setup(f);
    ASSERT_TRUE(uce::unit_per_cell_factory_clearance(f.world, f.inputs, kUnit, f.fake)) << c.name;
    EXPECT_EQ(f.foot.log, c.log) << c.name;
    EXPECT_EQ(f.services.log, c.scatter) << c.name;
  }
}

// Follows the stored cell (4, 1) itself. A computer's factory exit and a harvester that is not let
// go use it up, while an ordinary unit that is not let go still has it afterwards. kReplyNo + 1 is
// 11, a reply that is neither a refusal nor a let go.
TEST(UnitPerCellFactoryClearance, StoredTargetIsTakenOrDropped) {
  struct Case {
    const char* name;
    const char* type;
    std::int32_t reply;
    bool factory;
    bool kept;
  };
  const std::vector<Case> cases{
      // The factory's exit step drops the target without a return cell.
      {"computer from a factory", "Hauler", uce::kReplyLetGo, true, false},
      {"harvester not let go", "Reaper", uce::kReplyNo + 1, false, false},
      {"unit not let go", "Hauler", uce::kReplyNo + 1, false, true},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.building(2, 3);
    f.unit(c.type).seldom->base_defense_response.archive_target = CellTarget{4, 1};
    f.tether();
    f.fake.replies[{kBuilding, uce::kRadioTetheredArrival}] = c.reply;
    if (c.factory) f.fake.factories = {kBuilding};
    ASSERT_TRUE(uce::unit_per_cell_factory_clearance(f.world, f.inputs, kUnit, f.fake)) << c.name;
    EXPECT_EQ(f.object(kUnit).archive_target().has_value(), c.kept) << c.name;
  }
}

// A unit that already has a destination is not scattered after a let go. If the object it heads
// for exists, that object gets message 14; if the id finds nothing, the step stops after the
// factory's reply.
TEST(UnitPerCellFactoryClearance, LetGoTowardAnObjectAsksItToDock) {
  for (const bool live : {true, false}) {
    Fixture f;
    // The factory stands north; nothing stands in the unit's cell.
    f.building(2, 2);
    f.unit();
    f.tether();
    if (live) f.add(kOther, EntityCategory::Structure, "Plant", 5, 5, std::nullopt);
    f.nav(NavTargetRef::object(kOther));
    f.fake.replies[{kBuilding, uce::kRadioTetheredArrival}] = uce::kReplyLetGo;
    ASSERT_TRUE(uce::unit_per_cell_factory_clearance(f.world, f.inputs, kUnit, f.fake));
    const Lines asked{"radio 7 50 8", "apply"};
    const Lines docking{"radio 7 50 8", "apply", "radio 7 80 14", "apply"};
    EXPECT_EQ(f.foot.log, live ? docking : asked) << live;
    EXPECT_EQ(f.services.log, Lines{}) << live;
  }
}

}  // namespace
