/*
 * Checks how a unit takes, refuses or loses a destination, through set_unit_destination,
 * assign_null_destination and the WorldNullDestination host they share a service interface with. A
 * Fixture holds a world, the shared rules and a FakeServices; a test adds the actor and other
 * objects, calls the setter through Fixture::set, and reads the result from the stored entity and
 * from the fake's log. Radio replies are scripted in advance and used up in the order the messages
 * are sent. Objects are addressed by id and looked up again after the call, and many refusals are
 * recognised by an empty log.
 */
#include "sim/world_movers/unit_destination.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "fmt/format.h"
#include "live_object_support.h"
#include "map/resolved_terrain/grid.h"
#include "path_grid_support.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/world/simulation.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using rules::object_type::ObjectCategory;
using rules::ruleset::RuleSet;
using sim::components::DriveCoord;
using sim::components::NavTargetRef;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::movement::locomotor::LocomotorState;
using sim::world::Simulation;
using sim::world::frame_inputs::FrameInputs;
namespace ud = sim::world::unit_destination;
using Lines = std::vector<std::string>;

// The unit that set() gives its destination to. It is the leading 1 in lines such as "radio 1>30
// 2".
constexpr std::uint64_t kActor = 1;

// Short form for the log: "none" for no destination, "5,6" for a cell, "#20" for an object.
std::string text(const std::optional<NavTargetRef>& target) {
  if (!target) return "none";
  if (const auto* cell = std::get_if<NavTargetRef::Cell>(&target->value))
    return fmt::format("{},{}", cell->rx, cell->ry);
  return fmt::format("#{}", std::get<NavTargetRef::Object>(target->value).id);
}

// Records every service call in order; radio replies come from `replies`
// (1 once it runs dry).
class FakeServices final : public ud::UnitDestinationServices {
 public:
  Lines log;
  std::deque<std::uint8_t> replies;
  // The one id is_carryall answers yes for. While it is empty, no object counts as a carryall.
  std::optional<std::uint64_t> carryall;
  // Makes assign_aircraft_destination return an error, to show that the setter stops there.
  bool carryall_release_fails = false;
  // Reported by follow_up_count. The tests here leave it at 0, so the setter sees no follow-ups
  // waiting.
  std::size_t pending_follow_ups = 0;

  // transmit and transmit_to_contact both draw from this queue, so a script follows the order of
  // the messages and not the kind of call. With {10}, the first message gets 10 and each later one
  // 1, which the handshakes take as a yes.
  std::uint8_t reply() {
    if (replies.empty()) return 1;
    const std::uint8_t r = replies.front();
    replies.pop_front();
    return r;
  }
  void queue_idle(std::uint64_t id) override { log.push_back(fmt::format("idle {}", id)); }
  void queue_zone_drop(std::uint64_t id) override { log.push_back(fmt::format("zone drop {}", id)); }
  void queue_null_destination_finish(std::uint64_t id) override { log.push_back(fmt::format("finish {}", id)); }
  std::size_t follow_up_count() const override { return pending_follow_ups; }
  void set_infantry_null_destination(std::uint64_t id) override { log.push_back(fmt::format("infantry null {}", id)); }
  void set_building_destination_none(std::uint64_t id) override { log.push_back(fmt::format("building none {}", id)); }
  void lifted_null_destination(std::uint64_t id) override { log.push_back(fmt::format("nulled {}", id)); }
  util::Result<void> walk_stop(std::uint64_t id) override {
    log.push_back(fmt::format("walk stop {}", id));
    return {};
  }
  bool fly_stop(std::uint64_t id) override {
    log.push_back(fmt::format("fly stop {}", id));
    return true;
  }
  bool jumpjet_stop(std::uint64_t id) override {
    log.push_back(fmt::format("jumpjet stop {}", id));
    return true;
  }
  void tunnel_stop(std::uint64_t id) override { log.push_back(fmt::format("tunnel stop {}", id)); }
  bool try_end_piggyback(std::uint64_t) override { return false; }
  void begin_drive_for_teleporter(std::uint64_t id) override { log.push_back(fmt::format("begin drive {}", id)); }
  void mission_assign_exact(std::uint64_t id, std::optional<rules::mission_data::MissionType> mission) override {
    // A missing mission is written as -1, so that clearing the mission still leaves a readable
    // line.
    log.push_back(fmt::format("assign {} {}", id, mission ? static_cast<int>(*mission) : -1));
  }
  void mission_queue_exact(std::uint64_t id, rules::mission_data::MissionType mission) override {
    log.push_back(fmt::format("queue {} {}", id, static_cast<int>(mission)));
  }
  std::uint8_t transmit(std::uint64_t from, std::uint64_t to, std::uint8_t message) override {
    log.push_back(fmt::format("radio {}>{} {}", from, to, message));
    return reply();
  }
  bool is_weapons_factory(std::uint64_t) const override { return false; }
  bool alternate_scan() const override { return false; }
  // This scan and the next two report that nothing is there, so the outcome of a test rests on the
  // objects it adds and names itself.
  std::optional<sim::world::world_null_destination::Cell> nearby_wheel_cell(
      std::uint64_t, rules::locomotor_type::MovementZone) override {
    return std::nullopt;
  }
  std::optional<std::uint64_t> first_ground_object(sim::world::world_null_destination::Cell) const override {
    return std::nullopt;
  }
  bool repair_or_bunker_structure_at(sim::world::world_null_destination::Cell, std::uint64_t) const override {
    return false;
  }
  std::optional<DriveCoord> target_get_coords(std::uint64_t) override { return std::nullopt; }
  util::Result<DriveCoord> structure_navigation_coordinate(const GameEntity& building,
                                                           std::optional<std::uint64_t>) override {
    // The middle of the building's cell, at 256 units to a cell: column 6 gives 6 * 256 + 128 =
    // 1664.
    return DriveCoord{std::int32_t{building.position.rx} * 256 + 128, std::int32_t{building.position.ry} * 256 + 128,
                      0};
  }
  std::uint8_t transmit_to_contact(std::uint64_t from, std::uint8_t message) override {
    log.push_back(fmt::format("contact {} {}", from, message));
    return reply();
  }
  bool is_carryall(std::uint64_t id) const override { return carryall == id; }
  sim::world::frame_hosts::StepResult<> assign_aircraft_destination(std::uint64_t aircraft,
                                                                    const std::optional<NavTargetRef>& to) override {
    // Logged before the failure is raised, so a test can see that the call was made even when it
    // ends in an error.
    log.push_back(fmt::format("aircraft {} {}", aircraft, text(to)));
    if (carryall_release_fails)
      return std::unexpected(sim::world::frame_error::FrameAdvanceError{"release", 0, aircraft, 0});
    return {};
  }
  void clear_unload_anim_for_destination(std::uint64_t) override { log.push_back("unload anim"); }
  bool in_bunker(std::uint64_t) const override { return false; }
  void queue_lift_release(std::uint64_t id) override { log.push_back(fmt::format("lift release {}", id)); }
  util::Result<sim::movement::burrowing::SetterAnswer> burrowing_setter_destination(
      std::uint64_t, const std::optional<NavTargetRef>& to, bool reset_queue) override {
    // Returns the request as it came, so the burrowing step neither redirects the unit nor changes
    // the queue flag.
    return sim::movement::burrowing::SetterAnswer{to, reset_queue};
  }
  void unit_tunnel_arm(std::uint64_t, const NavTargetRef&) override {}
  void tunnel_move_to(std::uint64_t id, const DriveCoord& to) override {
    // Turns the coordinate back into a cell; the integer division drops the half-cell offset, so 7
    // * 256 + 128 = 1920 becomes 7.
    log.push_back(fmt::format("tunnel {} {},{}", id, to.x / 256, to.y / 256));
  }
  void queue_navigation_list(std::uint64_t id, const NavTargetRef& to) override {
    log.push_back(fmt::format("nav list {} {}", id, text(to)));
  }
  std::uint8_t hover_move_to(std::uint64_t, const DriveCoord&) override { return 0; }
  std::optional<std::string> hover_move_to_path_step(std::uint64_t) override { return std::nullopt; }
  std::uint8_t jumpjet_move_to(std::uint64_t id, const DriveCoord&) override {
    log.push_back(fmt::format("jumpjet {}", id));
    return jumpjet_answer;
  }
  util::Result<bool> teleport_move_to(std::uint64_t id, const DriveCoord&, bool) override {
    log.push_back(fmt::format("teleport {}", id));
    return teleport_answer;
  }
  // 0 lets the setter accept the destination; the refused case uses 2.
  std::uint8_t jumpjet_answer = 0;
  // Can hold an error as well as a yes or no, so the teleporter's failing move can be scripted
  // too.
  util::Result<bool> teleport_answer = true;

  // The radio lines only.
  Lines radio() const {
    // Keeps the order of the log but drops lines such as "unload anim" and "nulled 1", so the
    // handshake tests do not depend on them.
    Lines lines;
    for (const std::string& line : log) {
      if (line.starts_with("radio") || line.starts_with("contact") || line.starts_with("aircraft")) {
        lines.push_back(line);
      }
    }
    return lines;
  }
};

void add_type(RuleSet& rules, ObjectCategory category, const std::string& name,
              void (*set)(rules::object_type::ObjectType&)) {
  rules::object_type::ObjectType type;
  type.category = category;
  type.id = name;
  type.name = name;
  set(type);
  // Read before the push, when the size is still the position the new type is about to take. The
  // index entry below must point at that position, or a lookup by name would find another type.
  const auto index = static_cast<std::uint32_t>(rules.objects.size());
  rules.objects.push_back(std::move(type));
  rules.category_index.insert(static_cast<std::uint32_t>(category), name,
                              rules.issue<rules::ruleset::TypeHandle>(index));
}

// Built once and shared by the tests, so a case must not count on changing it. Each type carries
// the one property its tests turn on: Hauler has room for passengers, Engine is a train, Depot
// repairs, Shelter is a bunker and Wharf unloads. Rover and Shed are the plain vehicle and the
// plain building.
const RuleSet& rules() {
  static const RuleSet kRules = [] {
    RuleSet r;
    add_type(r, ObjectCategory::Vehicle, "Rover", [](rules::object_type::ObjectType& t) { t.role.strength = 300; });
    add_type(r, ObjectCategory::Vehicle, "Hauler", [](rules::object_type::ObjectType& t) {
      t.role.strength = 300;
      t.transport.passengers = 2;
    });
    add_type(r, ObjectCategory::Vehicle, "Engine", [](rules::object_type::ObjectType& t) {
      t.role.strength = 300;
      t.movement.is_train = true;
    });
    add_type(r, ObjectCategory::Building, "Depot",
             [](rules::object_type::ObjectType& t) { t.behaviour.unit_repair = true; });
    add_type(r, ObjectCategory::Building, "Shelter",
             [](rules::object_type::ObjectType& t) { t.behaviour.bunker = true; });
    add_type(r, ObjectCategory::Building, "Wharf",
             [](rules::object_type::ObjectType& t) { t.building_services.dock_unload = true; });
    add_type(r, ObjectCategory::Building, "Shed", [](rules::object_type::ObjectType&) {});
    return r;
  }();
  return kRules;
}

struct Fixture {
  Simulation world = Simulation::construct({.seed = 5});
  FrameInputs inputs{rules(), {}, 0, {}};
  FakeServices services;

  GameEntity& add(std::uint64_t id, EntityCategory category, const std::string& type, std::uint16_t x = 2,
                  std::uint16_t y = 2) {
    GameEntity& e = live_object::add(world, id, category);
    // The type is stored by name and not checked against the category. That lets a test add an
    // infantryman of type Rover.
    e.type_ref = world.interner.intern(type);
    // Equals the strength of 300 given to the vehicle types, so a unit starts undamaged.
    e.health.current = 300;
    // Places the object in the middle of its cell; the default cell (2, 2) gives 2 * 256 + 128 =
    // 640 on both axes.
    e.position.put_world_xy({x * 256 + 128, y * 256 + 128});
    // Only units are given a locomotor here, so a test must not reach for one on a building or an
    // infantryman added this way.
    if (category == EntityCategory::Unit) {
      LocomotorState loco;
      loco.runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Drive, 0);
      e.locomotor = std::move(loco);
    }
    return e;
  }
  GameEntity& actor(LocomotorKind kind = LocomotorKind::Drive, const std::string& type = "Rover") {
    GameEntity& e = add(kActor, EntityCategory::Unit, type);
    // The kind and the runtime payload are separate fields that have to agree, so both are
    // replaced together.
    e.locomotor->kind = kind;
    e.locomotor->runtime_payload = LocomotorRuntimePayload::for_kind(kind, 0);
    return e;
  }
  // Dereferences the lookup without a check, so the id must have been added before.
  GameEntity& get(std::uint64_t id = kActor) { return *world.substrate.store.get_mut(id); }
  // Separates an error from a refusal: an error fails the test here, while a refusal is returned
  // as false. A test that expects an error has to call set_unit_destination directly.
  bool set(const std::optional<NavTargetRef>& to, bool reset_queue = true) {
    auto taken = ud::set_unit_destination(world, kActor, to, inputs, reset_queue, services);
    EXPECT_TRUE(taken);
    return taken.value_or(false);
  }
  // Gives the world a square map of open cells, with coordinates from 0 to side - 1. Tests that
  // skip it run without terrain, so no cell counts as off the map.
  void grid(std::uint16_t side) {
    world.resolved_terrain = map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(
        side, side, path_grid_support::open_cells(side, side));
  }
};

// On a 4 by 4 map the last cell is (3, 3), so (9, 9) is outside. The refusal has to come before
// anything is written: the old destination, the latch and the log must all stay untouched.
TEST(UnitDestination, AnOffMapCellIsRefusedAndLeavesTheUnitAsItWas) {
  Fixture f;
  f.grid(4);
  GameEntity& e = f.actor();
  e.navigation.nav_com = NavTargetRef::cell(1, 1);
  e.seldom->setter_force_reassign = true;
  const auto before = e.navigation;
  EXPECT_FALSE(f.set(NavTargetRef::cell(9, 9)));
  EXPECT_EQ(f.get().navigation, before);
  EXPECT_TRUE(f.get().seldom->setter_force_reassign);
  EXPECT_EQ(f.services.log, Lines{});
}

// An unchanged destination still answers true, but nothing is done for it. The comparison comes
// before the off-map refusal: going from (9, 9) to (20, 3) on a 4 by 4 map is a successful
// no-change, because two cells off the grid count as the same. With a grid, cells are compared by
// number, 512 to a row, so (513, 0) and (1, 1) are both 513. Without a grid the plain coordinates
// are compared and the two differ.
TEST(UnitDestination, AnUnchangedDestinationStaysUnlessTheLatchForcesIt) {
  const auto cell = [](std::uint16_t x, std::uint16_t y) { return NavTargetRef::cell(x, y); };
  struct Case {
    const char* name;
    std::optional<std::uint16_t> grid;
    NavTargetRef current;
    std::optional<NavTargetRef> requested;
    bool latch;
    bool unchanged;
  };
  const std::vector<Case> cases = {
      {"same cell", std::nullopt, cell(3, 3), cell(3, 3), false, true},
      {"same cell, latch set", std::nullopt, cell(3, 3), cell(3, 3), true, false},
      {"another cell", std::nullopt, cell(3, 3), cell(3, 4), false, false},
      {"same object", std::nullopt, NavTargetRef::object(9), NavTargetRef::object(9), false, true},
      {"cell against object", std::nullopt, cell(0, 9), NavTargetRef::object(9), false, false},
      {"absent", std::nullopt, cell(3, 3), std::nullopt, false, false},
      // Past the row end the numbering continues in the next row.
      {"one native cell", 4, cell(513, 0), cell(1, 1), false, true},
      {"both off the grid", 4, cell(9, 9), cell(20, 3), false, true},
      {"one off the grid", 4, cell(9, 9), cell(3, 3), false, false},
      {"folded without a grid", std::nullopt, cell(513, 0), cell(1, 1), false, false},
  };
  for (const Case& c : cases) {
    Fixture f;
    if (c.grid) f.grid(*c.grid);
    f.add(9, EntityCategory::Unit, "Rover");
    GameEntity& e = f.actor();
    e.navigation.nav_com = c.current;
    e.seldom->setter_force_reassign = c.latch;
    EXPECT_TRUE(f.set(c.requested)) << c.name;
    // An empty log is the sign that the setter returned early; a destination that is worked
    // through makes at least one service call.
    EXPECT_EQ(f.services.log.empty(), c.unchanged) << c.name;
    // Once the destination has been worked through, the latch must be off, so it forces one
    // reassignment and not a lasting series of them.
    EXPECT_FALSE(f.get().seldom->setter_force_reassign && !c.unchanged) << c.name;
    if (c.unchanged) {
      EXPECT_EQ(f.get().navigation.nav_com, c.current) << c.name;
    } else {
      EXPECT_EQ(f.get().navigation.nav_com, c.requested) << c.name;
    }
  }
}

// The refused cases must leave no trace: no service call and no destination. Besides the category
// and the kind of locomotor, the runtime payload counts, since a Jumpjet without its own runtime
// is refused.
TEST(UnitDestination, OnlyMovingUnitsTakeADestination) {
  struct Case {
    const char* name;
    EntityCategory category;
    std::optional<LocomotorKind> kind;
    bool jumpjet_runtime = true;
    bool dying = false;
    bool taken;
  };
  const std::vector<Case> cases = {
      {"drive", EntityCategory::Unit, LocomotorKind::Drive, true, false, true},
      {"ship", EntityCategory::Unit, LocomotorKind::Ship, true, false, true},
      {"walk", EntityCategory::Unit, LocomotorKind::Walk, true, false, true},
      {"teleport", EntityCategory::Unit, LocomotorKind::Teleport, true, false, true},
      {"rocket", EntityCategory::Unit, LocomotorKind::Rocket, true, false, false},
      {"fly", EntityCategory::Unit, LocomotorKind::Fly, true, false, false},
      {"jumpjet without its runtime", EntityCategory::Unit, LocomotorKind::Jumpjet, false, false, false},
      {"no locomotor", EntityCategory::Unit, std::nullopt, true, false, false},
      {"dying", EntityCategory::Unit, LocomotorKind::Drive, true, true, false},
      {"infantry", EntityCategory::Infantry, LocomotorKind::Walk, true, false, false},
  };
  for (const Case& c : cases) {
    Fixture f;
    GameEntity& e = f.actor(c.kind.value_or(LocomotorKind::Drive));
    // The actor is made as a unit first and relabelled afterwards, so the infantry case still has
    // a Walk locomotor and is refused for its category.
    e.category = c.category;
    if (!c.kind) e.locomotor.reset();
    // Puts a Drive payload under a locomotor of another kind. This needs a locomotor, so the case
    // without one keeps jumpjet_runtime true.
    if (!c.jumpjet_runtime) e.locomotor->runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Drive, 0);
    e.death.dying = c.dying;
    EXPECT_EQ(f.set(NavTargetRef::cell(5, 6)), c.taken) << c.name;
    EXPECT_EQ(f.get().navigation.nav_com, c.taken ? std::optional(NavTargetRef::cell(5, 6)) : std::nullopt) << c.name;
    if (!c.taken) {
      EXPECT_EQ(f.services.log, Lines{}) << c.name;
    }
  }
}

TEST(UnitDestination, ADriveUnitGetsItsTrackDestinationAndFreshPathTimers) {
  Fixture f;
  // A frame other than 0, so that timers started now differ from timers that were left at their
  // default.
  f.world.session.binary_frame = 40;
  GameEntity& e = f.actor();
  // Set beforehand so that the check at the end shows the setter clearing it.
  e.navigation.path_runtime.path_blocked = true;
  EXPECT_TRUE(f.set(NavTargetRef::cell(5, 6)));
  const GameEntity& after = f.get();
  // The middle of cell (5, 6): 5 * 256 + 128 = 1408 and 6 * 256 + 128 = 1664.
  EXPECT_EQ(after.locomotor->track_destination(false), std::optional(DriveCoord{5 * 256 + 128, 6 * 256 + 128, 0}));
  EXPECT_EQ(after.navigation.path_runtime.movement_timer, sim::timer::CdTimer::started(40, 0));
  EXPECT_EQ(after.navigation.path_runtime.blocked_timer,
            sim::timer::CdTimer::started(40, rules().general.blockage_path_delay));
  EXPECT_FALSE(after.navigation.path_runtime.path_blocked);
}

// The two ways of not being taken differ in what they leave behind. Without power or map cells the
// jumpjet is turned down early and nav_com stays empty; when the move itself is refused, nav_com
// already holds the new cell and keeps it. An error from the teleporter reaches the caller as a
// plain false, since set() would fail the test on an error.
TEST(UnitDestination, JumpjetAndTeleportMoveToAnswers) {
  struct Case {
    const char* name;
    LocomotorKind kind;
    bool powered;
    bool grid;
    std::uint8_t jumpjet_answer;
    util::Result<bool> teleport_answer;
    bool taken;
    std::optional<NavTargetRef> nav_com;
  };
  const auto to = NavTargetRef::cell(5, 6);
  const std::vector<Case> cases = {
      {"jumpjet", LocomotorKind::Jumpjet, true, true, 0, true, true, to},
      {"jumpjet refused", LocomotorKind::Jumpjet, true, true, 2, true, false, to},
      {"jumpjet unpowered", LocomotorKind::Jumpjet, false, true, 0, true, false, std::nullopt},
      {"jumpjet without map cells", LocomotorKind::Jumpjet, true, false, 0, true, false, std::nullopt},
      {"teleport", LocomotorKind::Teleport, true, true, 0, true, true, to},
      {"teleport says no", LocomotorKind::Teleport, true, true, 0, false, false, to},
      {"teleport error", LocomotorKind::Teleport, true, true, 0, util::fail("retired teleporter"), false, to},
  };
  for (const Case& c : cases) {
    Fixture f;
    if (c.grid) f.grid(8);
    GameEntity& e = f.actor(c.kind);
    e.locomotor->powered = c.powered;
    f.services.jumpjet_answer = c.jumpjet_answer;
    f.services.teleport_answer = c.teleport_answer;
    EXPECT_EQ(f.set(to), c.taken) << c.name;
    EXPECT_EQ(f.get().navigation.nav_com, c.nav_com) << c.name;
  }
}

// Being lifted frees a deployed unit but not one that is still deploying. This refusal does more
// than an off-map one: the old destination (1, 1) is cleared as well, so nav_com ends up empty.
TEST(UnitDestination, ADeployedUnitRefusesUnlessALifterHoldsIt) {
  struct Case {
    const char* name;
    bool deployed;
    bool deploying;
    bool lifted;
    bool taken;
  };
  const std::vector<Case> cases = {
      {"deployed", true, false, false, false},
      {"deploying", false, true, false, false},
      {"deployed and lifted", true, false, true, true},
      {"deploying and lifted", false, true, true, false},
  };
  for (const Case& c : cases) {
    Fixture f;
    GameEntity& e = f.actor();
    e.navigation.nav_com = NavTargetRef::cell(1, 1);
    sim::mission::leaf::UnitMissionLeaf leaf;
    leaf.deployed = c.deployed ? 1 : 0;
    leaf.deploy_begin_active = c.deploying ? 1 : 0;
    e.mission_leaf = leaf;
    // No object 77 exists in this world; a source being set is enough for the unit to count as
    // lifted.
    if (c.lifted) e.lift.write().source = 77;
    EXPECT_EQ(f.set(NavTargetRef::cell(5, 6)), c.taken) << c.name;
    EXPECT_EQ(f.get().navigation.nav_com, c.taken ? std::optional(NavTargetRef::cell(5, 6)) : std::nullopt) << c.name;
    EXPECT_FALSE(f.get().navigation.nav_com_aux()) << c.name;
  }
}

// Without a radio contact the unit does not head for the transport yet: 20 is kept as its pending
// entry, the stored target is dropped and nav_com is left empty, though the setter still answers
// true. With a contact, 20 becomes the destination directly.
TEST(UnitDestination, EnteringAUnitWithoutContactsWaitsToEnterIt) {
  for (const bool in_contact : {false, true}) {
    Fixture f;
    f.add(20, EntityCategory::Unit, "Hauler");
    GameEntity& e = f.actor();
    e.mission.current = static_cast<std::int32_t>(rules::mission_data::MissionType::Enter);
    e.seldom->base_defense_response.archive_target = sim::combat::attack_target::EntityTarget{33};
    // The first slot is empty on purpose: a contact in a later slot is enough to count.
    if (in_contact) e.seldom->radio_contacts.write().slots = {std::nullopt, 44};
    EXPECT_TRUE(f.set(NavTargetRef::object(20))) << in_contact;
    const GameEntity& after = f.get();
    if (in_contact) {
      EXPECT_EQ(after.pending_entry.id, std::nullopt);
      EXPECT_EQ(after.navigation.nav_com, NavTargetRef::object(20));
    } else {
      EXPECT_EQ(after.pending_entry.id, 20u);
      EXPECT_FALSE(after.archive_target());
      EXPECT_EQ(after.navigation.nav_com, std::nullopt);
      // The refusal steps null the destination.
      EXPECT_EQ(f.services.log, (Lines{"unload anim", "nulled 1"}));
    }
  }
}

// A unit that is coming up cannot turn away underground, so with reset_queue the wanted cell (7,
// 8) goes into the navigation queue and the unit first surfaces at its own cell (2, 2). If the
// queue is to be kept, or the unit is in the Digging state, (7, 8) becomes the destination at
// once.
TEST(UnitDestination, ASurfacingTunnellerQueuesTheDestinationAndDrivesToItsOwnCell) {
  using sim::locomotion::tunnel_movement::TunnelRuntime;
  using sim::locomotion::tunnel_movement::TunnelState;
  struct Case {
    const char* name;
    TunnelState state;
    bool reset_queue;
    NavTargetRef nav_com;
    Lines queue;
  };
  const std::vector<Case> cases = {
      {"before digging out", TunnelState::PreDigOut, true, NavTargetRef::cell(2, 2), {"7,8"}},
      {"digging out", TunnelState::DiggingOut, true, NavTargetRef::cell(2, 2), {"7,8"}},
      {"digging out, queue kept", TunnelState::DiggingOut, false, NavTargetRef::cell(7, 8), {}},
      {"dug in", TunnelState::Digging, true, NavTargetRef::cell(7, 8), {}},
  };
  for (const Case& c : cases) {
    Fixture f;
    GameEntity& e = f.actor(LocomotorKind::Tunnel);
    // The payload was built for the Tunnel kind by actor(), so the lookup finds its runtime; with
    // another kind get_if would return null.
    e.locomotor->runtime_payload.get_if<TunnelRuntime>()->state = c.state;
    EXPECT_TRUE(f.set(NavTargetRef::cell(7, 8), c.reset_queue)) << c.name;
    const GameEntity& after = f.get();
    EXPECT_EQ(after.navigation.nav_com, c.nav_com) << c.name;
    Lines queue;
    for (const NavTargetRef& t : after.navigation.nav_queue()) queue.push_back(text(t));
    EXPECT_EQ(queue, c.queue) << c.name;
    // The tunnel move must be the last call, and it aims at whatever nav_com now holds: "tunnel 1
    // 2,2" while the request waits in the queue.
    EXPECT_EQ(f.services.log.back(), "tunnel 1 " + text(c.nav_com)) << c.name;
  }
}

// Outside an Enter mission the unit sends 2, and after a yes sends 14 to its contact. A 10 to the
// first message ends the talk but keeps the destination; a 10 to the second is followed by message
// 3 and an empty nav_com. When entering, 14 goes first, and a refusal of it only sends 3 before
// the usual pair starts. With {10} in that case, just the opening 14 is refused and the later
// messages get the default 1.
TEST(UnitDestination, BuildingHandshakesSendTheirMessagesInOrder) {
  struct Case {
    const char* name;
    std::string building;
    bool entering;
    std::vector<std::uint8_t> replies;
    Lines radio;
    std::optional<NavTargetRef> nav_com;
  };
  const auto depot = NavTargetRef::object(30);
  const std::vector<Case> cases = {
      {"repair dock accepts", "Depot", false, {}, {"radio 1>30 2", "contact 1 14"}, depot},
      {"repair dock says no to hello", "Depot", false, {10}, {"radio 1>30 2"}, depot},
      {"docking refused", "Depot", false, {1, 10}, {"radio 1>30 2", "contact 1 14", "contact 1 3"}, std::nullopt},
      {"bunker refuses", "Shelter", false, {1, 10}, {"radio 1>30 2", "contact 1 14", "contact 1 3"}, std::nullopt},
      {"unloading dock: no call", "Wharf", false, {}, {}, depot},
      {"not dockable", "Shed", false, {}, {}, depot},
      {"entering: docking request refused",
       "Depot",
       true,
       {10},
       {"radio 1>30 14", "contact 1 3", "radio 1>30 2", "contact 1 14"},
       depot},
      {"entering a bunker", "Shelter", true, {1}, {"radio 1>30 14", "radio 1>30 2", "contact 1 14"}, depot},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.add(30, EntityCategory::Structure, c.building, 6, 6);
    GameEntity& e = f.actor();
    if (c.entering) e.mission.current = static_cast<std::int32_t>(rules::mission_data::MissionType::Enter);
    f.services.replies.assign(c.replies.begin(), c.replies.end());
    EXPECT_TRUE(f.set(depot)) << c.name;
    EXPECT_EQ(f.services.radio(), c.radio) << c.name;
    EXPECT_EQ(f.get().navigation.nav_com, c.nav_com) << c.name;
  }
}

// Contact 99 keeps the depot occupied. The unit sends nothing to it and instead stores the depot
// as its archive target.
TEST(UnitDestination, ABusyRepairDockIsRememberedWithoutACall) {
  Fixture f;
  f.add(30, EntityCategory::Structure, "Depot", 6, 6).seldom->radio_contacts.write().slots = {99};
  f.actor();
  EXPECT_TRUE(f.set(NavTargetRef::object(30)));
  EXPECT_EQ(f.services.radio(), Lines{});
  EXPECT_EQ(f.get().archive_target(),
            std::optional<sim::combat::attack_target::TargetKind>(sim::combat::attack_target::EntityTarget{30}));
}

// The damaged unit has 120 of 300 health, so it waits with the depot as its pending entry and
// stays silent. The undamaged one has no need of the depot, so it sends message 3 to its contact.
// Neither is given a destination.
TEST(UnitDestination, EnteringABusyRepairDockWaitsForServiceOnlyWhenNeeded) {
  for (const bool damaged : {false, true}) {
    Fixture f;
    f.add(30, EntityCategory::Structure, "Depot", 6, 6).seldom->radio_contacts.write().slots = {99};
    GameEntity& e = f.actor();
    e.mission.current = static_cast<std::int32_t>(rules::mission_data::MissionType::Enter);
    if (damaged) e.health.current = 120;
    EXPECT_TRUE(f.set(NavTargetRef::object(30))) << damaged;
    EXPECT_EQ(f.get().pending_entry.id, damaged ? std::optional<std::uint64_t>(30) : std::nullopt) << damaged;
    EXPECT_EQ(f.services.radio(), damaged ? Lines{} : Lines{"contact 1 3"}) << damaged;
    EXPECT_EQ(f.get().navigation.nav_com, std::nullopt) << damaged;
  }
}

TEST(UnitDestination, ContactsAreReleasedBeforeANewDestination) {
  // A transport with an infantryman in first contact lets it go; a tethered
  // sleeper lets its carryall go.
  Fixture f;
  f.add(40, EntityCategory::Infantry, "Rover");
  f.add(50, EntityCategory::Unit, "Rover");
  GameEntity& e = f.actor(LocomotorKind::Drive, "Hauler");
  e.seldom->radio_contacts.write().slots = {40};
  EXPECT_TRUE(f.set(NavTargetRef::object(50)));
  EXPECT_EQ(f.services.radio(), Lines{"contact 1 3"});

  Fixture g;
  GameEntity& sleeper = g.actor();
  sleeper.seldom->radio_contacts.write().slots = {60};
  sleeper.seldom->tether.partner = 60;
  // The carryall is let go when the sleeper's tether partner and radio contact are both that
  // carryall. It needs no entity of its own, since is_carryall goes by the id.
  sleeper.mission.current = static_cast<std::int32_t>(rules::mission_data::MissionType::Sleep);
  g.services.carryall = 60;
  EXPECT_TRUE(g.set(NavTargetRef::cell(4, 4)));
  // The order matters: the carryall's own destination is cleared first, and only then does the
  // sleeper send 25 and 3 to its contact.
  EXPECT_EQ(g.services.radio(), (Lines{"aircraft 60 none", "contact 1 25", "contact 1 3"}));

  // The carryall's setter failing ends the destination with its error.
  Fixture h;
  GameEntity& held = h.actor();
  held.seldom->radio_contacts.write().slots = {60};
  held.seldom->tether.partner = 60;
  held.mission.current = static_cast<std::int32_t>(rules::mission_data::MissionType::Sleep);
  h.services.carryall = 60;
  h.services.carryall_release_fails = true;
  // Called directly because set() treats an error as a test failure. The log checked below ends
  // with the carryall's line, so neither 25 nor 3 is sent after the error.
  const auto failed = ud::set_unit_destination(h.world, kActor, NavTargetRef::cell(4, 4), h.inputs, true, h.services);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().cause, "release");
  EXPECT_EQ(h.services.radio(), Lines{"aircraft 60 none"});
}

// A Drive locomotor has no stop call in the log: its retained destination and heading are emptied
// in place. Walk and Tunnel units are stopped through their services.
TEST(UnitDestination, TheNullDestinationStopsTheLocomotorByItsKind) {
  namespace dl = sim::locomotion::drive_locomotion;
  const DriveCoord far{900, 900, 0};
  struct Case {
    const char* name;
    LocomotorKind kind;
    std::string type;
    Lines log;
  };
  const std::vector<Case> cases = {
      {"drive", LocomotorKind::Drive, "Rover", {"nulled 1"}},
      {"walk", LocomotorKind::Walk, "Rover", {"nulled 1", "walk stop 1"}},
      {"tunnel", LocomotorKind::Tunnel, "Rover", {"nulled 1", "tunnel stop 1"}},
      // The car behind a moving engine stops first.
      {"train", LocomotorKind::Drive, "Engine", {"nulled 1", "walk stop 9"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    // The follower walks so that stopping it leaves "walk stop 9" in the log. A Drive follower
    // would leave no stop line to check.
    f.add(9, EntityCategory::Unit, "Rover").locomotor->kind = LocomotorKind::Walk;
    f.get(9).locomotor->runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Walk, 0);
    f.get(9).seldom->is_unit_follower = true;
    GameEntity& e = f.actor(c.kind, c.type);
    // Set in every case, yet only the Engine, whose type is a train, passes the stop on to its
    // follower.
    e.seldom->unit_follower = 9;
    e.navigation.nav_com = NavTargetRef::cell(5, 6);
    // Null for the Walk and Tunnel payloads, so only Drive units get old track data to clear.
    // retained has to be filled before its fields can be written.
    if (auto* drive = e.locomotor->runtime_payload.get_if<dl::DriveRuntime>()) {
      drive->retained = dl::DriveLocomotionRuntime{};
      drive->retained->destination = far;
      drive->retained->head_to = far;
    }
    ud::assign_null_destination(f.world, kActor, rules(), f.services);
    EXPECT_EQ(f.get().navigation.nav_com, std::nullopt) << c.name;
    EXPECT_EQ(f.services.log, c.log) << c.name;
    if (c.kind == LocomotorKind::Drive) {
      // Two nested optionals: the outer one is set because a Drive locomotor has a track, and the
      // inner one is empty because the track has no destination left.
      EXPECT_EQ(f.get().locomotor->track_destination(false), std::make_optional(std::optional<DriveCoord>())) << c.name;
    }
  }
}

// The depot's coordinate is the fake's answer, the middle of cell (6, 6). The actor has no
// destination, and its own coordinate is the middle of its cell (2, 2), which is 640 on both axes.
TEST(UnitDestination, NavigationCoordinatesForwardToTheWorld) {
  Fixture f;
  f.actor();
  f.add(30, EntityCategory::Structure, "Depot", 6, 6);
  EXPECT_EQ(ud::navigation_target_coordinate(f.world, NavTargetRef::object(30), kActor, f.services),
            (DriveCoord{6 * 256 + 128, 6 * 256 + 128, 0}));
  EXPECT_EQ(ud::foot_navigation_coordinate(f.world, kActor), (DriveCoord{2 * 256 + 128, 2 * 256 + 128, 0}));
}

// The rule behind the deployed-unit refusals, asked of the host directly. A lift releases a
// deployed unit but not a deploying one. The infantry cases put an infantry leaf on a vehicle
// entity, so the answer follows the leaf that is stored and the number in doing: 27 and 30 pin, 3
// does not.
TEST(WorldNullDestination, DeployStatesThatPinTheUnit) {
  using sim::mission::leaf::InfantryMissionLeaf;
  using sim::mission::leaf::UnitMissionLeaf;
  struct Case {
    const char* name;
    sim::mission::leaf::MissionLeafState leaf;
    bool lifted;
    bool pinned;
  };
  const std::vector<Case> cases = {
      {"idle", UnitMissionLeaf{}, false, false},
      {"deployed", UnitMissionLeaf{.deployed = 1}, false, true},
      {"deployed and lifted", UnitMissionLeaf{.deployed = 1}, true, false},
      {"deploying", UnitMissionLeaf{.deploy_begin_active = 1}, true, true},
      {"undeploying", UnitMissionLeaf{.deploy_reverse_active = 1}, false, true},
      {"infantry deploying", InfantryMissionLeaf{.doing = 27}, false, true},
      {"infantry deployed idle", InfantryMissionLeaf{.doing = 30}, false, true},
      {"infantry walking", InfantryMissionLeaf{.doing = 3}, false, false},
  };
  for (const Case& c : cases) {
    Fixture f;
    GameEntity& e = f.actor();
    e.mission_leaf = c.leaf;
    if (c.lifted) e.lift.write().source = 5;
    sim::world::world_null_destination::WorldNullDestination host(f.world, rules(), f.services);
    EXPECT_EQ(host.deploy_pinned(e), c.pinned) << c.name;
  }
}

// Reads and clears the actor's records through the host. The getters come first, because the
// clearing calls at the end remove what they read.
TEST(WorldNullDestination, AnswersFromTheStoredRecords) {
  Fixture f;
  f.grid(4);
  GameEntity& e = f.actor();
  // An empty first slot tells the two contact questions apart: first_radio_contact looks at slot 0
  // and finds none, while has_radio_contact finds the 8 behind it.
  e.seldom->radio_contacts.write().slots = {std::nullopt, 8};
  e.navigation.nav_com = NavTargetRef::cell(3, 1);
  // The same cell as nav_com, so the host can recognise that the unit is heading for what it
  // attacks. Its middle is 3 * 256 + 128 = 896 by 256 + 128 = 384.
  e.attack_target.target = sim::combat::attack_target::CellTarget{3, 1};
  // The navigation list and the navigation queue are separate stores, so each gets an entry here
  // and each has its own clearing call below.
  sim::movement::navcom::queue_nav_list(e, NavTargetRef::cell(1, 1), false);
  sim::movement::navcom::push_nav_queue_front(e, NavTargetRef::cell(2, 1));
  sim::world::world_null_destination::WorldNullDestination host(f.world, rules(), f.services);
  EXPECT_EQ(host.first_radio_contact(kActor), std::nullopt);
  EXPECT_TRUE(host.has_radio_contact(kActor));
  EXPECT_TRUE(host.nav_com_names_attack_target(e));
  EXPECT_EQ(host.attack_target_point(e), (sim::movement::ground_pose::WorldXy{3 * 256 + 128, 256 + 128}));
  EXPECT_NE(host.type_of(e), nullptr);
  EXPECT_FALSE(host.nav_queue_empty(kActor));
  host.clear_nav_queue(kActor);
  host.clear_nav_list(kActor);
  EXPECT_TRUE(host.nav_queue_empty(kActor));
  EXPECT_TRUE(f.get().navigation.nav_list().empty());
  host.set_setter_force_reassign(kActor, true);
  EXPECT_TRUE(host.setter_force_reassign(kActor));
  host.clear_navcom(kActor);
  EXPECT_EQ(f.get().navigation.nav_com, std::nullopt);
}

}  // namespace
