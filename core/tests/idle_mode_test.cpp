/*
 * Runs the idle entry of foot objects and of units in a small world and compares the exact
 * sequence of service calls. IdleFake answers the services from settable fields and logs calls as
 * text, marking follow-ups as pending until the code under test applies them. A unit's entry goes
 * through the shared base first, so the expected logs are the base's lines followed by the tail of
 * the case. The base acts once per object because of a latch, while the unit's mission choice runs
 * on every entry.
 */
#include "sim/object_pass/idle_mode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fmt/format.h"
#include "sim/occupancy/occupancy_grid.h"
#include "world_scatter_support.h"

namespace {

using rules::object_type::ObjectCategory;
using scatter_world::EntityCategory;
using scatter_world::GameEntity;
using scatter_world::LocomotorKind;
using scatter_world::NavTargetRef;
using scatter_world::Simulation;
using scatter_world::StepResult;
using sim::combat::attack_target::CellTarget;
using sim::components::DriveCoord;
using sim::movement::locomotor::MovementLayer;
using sim::world::frame_inputs::FrameInputs;
using Lines = std::vector<std::string>;
namespace im = sim::world::idle_mode;
namespace th = sim::movement::track_host;

// The expected log lines spell this id out as a literal 7, so changing it here means changing
// those strings too.
constexpr std::uint64_t kUnit = 7;
constexpr std::uint64_t kBunker = 50;

std::string target_text(const NavTargetRef& target) {
  if (const auto* cell = std::get_if<NavTargetRef::Cell>(&target.value)) {
    return fmt::format("cell {},{}", cell->rx, cell->ry);
  }
  // std::get throws if the target holds neither a cell nor an object, so an unexpected kind ends
  // the test instead of logging a misleading line.
  return fmt::format("object {}", std::get<NavTargetRef::Object>(target.value).id);
}

// Records every call; calls that queue follow-ups leave them pending, and
// applying them logs "apply".
struct IdleFake final : im::IdleModeServices,
                        sim::movement::locomotor_owner::LocomotorOwnerHost,
                        sim::movement::nav_list::NavListHost,
                        sim::world::frame_hosts::FollowUpHost {
  // Borrowed from the fixture's world, which must outlive the fake. Infantry destination calls go
  // there and land in that object's own log, not in this one.
  scatter_world::FakeServices& destination;
  Lines log;
  bool pending = false;
  bool mega_takes_over = false;
  // Targets the mission authority refuses.
  std::vector<NavTargetRef> refused;
  bool armed = false;
  bool passengers = false;
  bool in_team = false;
  std::int32_t selection = im::kMissionGuard;
  // Empty means the module has no say and the normal choice stands.
  std::optional<std::int32_t> module_answer;
  th::HarvesterIdleFacts harvester_facts;

  explicit IdleFake(scatter_world::FakeServices& d) : destination(d) {}
  // The flag stays set until apply_world_follow_ups runs, so one apply can cover several queued
  // calls. That is why the expected lines hold "no target 7", "null 7" and then a single "apply".
  void queue(std::string line) {
    log.push_back(std::move(line));
    pending = true;
  }

  // FollowUpHost.
  bool follow_ups_pending(const Simulation&) const override { return pending; }
  // Logged even if nothing is pending, so a needless apply shows up as an extra line and fails the
  // comparison.
  StepResult<> apply_world_follow_ups(Simulation&, FrameInputs&) override {
    log.push_back("apply");
    pending = false;
    return {};
  }

  // IdleModeServices.
  sim::movement::locomotor_owner::LocomotorOwnerHost& owner_host(Simulation&) override { return *this; }
  sim::movement::nav_list::NavListHost& nav_list(Simulation&) override { return *this; }
  sim::world::infantry_destination::InfantryDestinationServices& infantry_destination(Simulation&) override {
    return destination;
  }
  void temporal_release_if_warping(Simulation&, FrameInputs&, std::uint64_t id, bool onyx) override {
    queue(fmt::format("temporal {} {}", id, onyx));
  }
  bool foot_refresh_mega_mission(Simulation&, FrameInputs&, std::uint64_t id) override {
    queue(fmt::format("mega {}", id));
    return mega_takes_over;
  }
  void planning_enter_idle(Simulation&, FrameInputs&, std::uint64_t id, bool planning) override {
    queue(fmt::format("planning {} {}", id, planning));
  }
  util::Result<void> preflight_represented(Simulation&, FrameInputs&, std::uint64_t,
                                           const NavTargetRef& target) override {
    // A refusal leaves no line in the log; tests see it only through the missing "destination"
    // line.
    for (const auto& r : refused) {
      if (r == target) return util::fail("refused");
    }
    return {};
  }
  StepResult<> apply_destination(Simulation&, FrameInputs&, std::uint64_t id, const NavTargetRef& target) override {
    queue(fmt::format("destination {} {}", id, target_text(target)));
    return {};
  }
  void mission_queue_exact(Simulation&, FrameInputs&, std::uint64_t id, std::int32_t mission,
                           std::uint8_t mode) override {
    queue(fmt::format("queue mission {} {} mode {}", id, mission, mode));
  }
  StepResult<> assign_target_none(Simulation&, FrameInputs&, std::uint64_t id) override {
    queue(fmt::format("no target {}", id));
    return {};
  }
  void assign_null_destination(Simulation&, FrameInputs&, std::uint64_t id) override {
    queue(fmt::format("null {}", id));
  }
  void set_assigned_navigation(Simulation&, std::uint64_t id) override {
    // Written straight to the log without setting pending, so this call on its own gives no reason
    // for an apply.
    log.push_back(fmt::format("assigned {}", id));
  }
  StepResult<> release_locomotor(Simulation&, FrameInputs&, std::uint64_t id) override {
    queue(fmt::format("release lift {}", id));
    return {};
  }
  void transmit_to_contact(Simulation&, FrameInputs&, std::uint64_t id, std::int32_t message) override {
    queue(fmt::format("radio {} {}", id, message));
  }
  bool is_armed(const Simulation&, const FrameInputs&, std::uint64_t) const override { return armed; }
  bool carries_passengers(const Simulation&, std::uint64_t) const override { return passengers; }
  bool team_member(const Simulation&, std::uint64_t) const override { return in_team; }
  th::IdleGuardFacts idle_guard_facts(const Simulation&, const FrameInputs&, std::uint64_t) const override {
    return {};
  }
  th::HarvesterIdleFacts harvester_idle_facts(const Simulation&, const FrameInputs&, std::uint64_t,
                                              bool) const override {
    return harvester_facts;
  }
  std::int32_t idle_mode_selection(const Simulation&, std::uint64_t, std::int32_t, std::int32_t,
                                   std::int32_t) const override {
    // The mission values passed in are ignored, so a case decides the outcome through the field
    // alone and cannot show that the right candidates were offered.
    return selection;
  }
  StepResult<std::optional<std::int32_t>> idle_mission_answer(Simulation&, FrameInputs&, std::uint64_t,
                                                              std::int32_t) override {
    return module_answer;
  }

  // LocomotorOwnerHost: no object here has a piggyback to end.
  bool is_moving(std::uint64_t) override { return false; }
  std::optional<bool> owner_is_human(std::uint64_t) override { return false; }
  bool type_is_resource_gatherer(std::uint64_t) override { return false; }
  void queue_mission(std::uint64_t, std::int32_t, std::int32_t) override {}
  void track_apply_occupation(std::uint64_t, bool, bool) override {}
  void clear_raw_receiver_at(std::uint64_t, const DriveCoord&) override {}
  void release_walk_occupation(std::uint64_t) override {}
  void release_teleport_occupation(std::uint64_t) override {}
  void release_jumpjet_occupation(std::uint64_t) override {}
  std::vector<sim::movement::locomotor_owner::CellXy> track_occupation_cleared(std::uint64_t, bool) override {
    return {};
  }

  // NavListHost.
  bool in_contact_with_weapons_factory(const GameEntity&) override { return false; }
  // The nav list's own check accepts every target. Only the overload that takes a world looks at
  // the refused list.
  util::Result<void> preflight_represented(std::uint64_t, std::uint8_t, const NavTargetRef&) override { return {}; }
  std::optional<bool> owner_is_human(const GameEntity&) override { return false; }
  void queue_idle(std::uint64_t) override {}
  void queue_assign_head(std::uint64_t id, std::uint8_t, const NavTargetRef& head) override {
    // No test here expects this line, so a head queued through the nav list breaks the log
    // comparison.
    queue(fmt::format("list head {} {}", id, target_text(head)));
  }
  void queue_pop_head(std::uint64_t, std::uint8_t, const NavTargetRef&) override {}
};

// The base's lines of an object that nothing takes over.
Lines base_lines(std::uint64_t id) {
  // Each of the three steps is applied before the next one starts. The same lines hold for base()
  // and idle(), although the two pass opposite flags.
  return {fmt::format("temporal {} false", id), "apply", fmt::format("mega {}", id), "apply",
          fmt::format("planning {} true", id),  "apply"};
}

// An empty part adds nothing, which lets a case with no further calls pass {} as its tail.
Lines joined(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// World is the base class and so is built before the member fake, which binds a reference to its
// services.
struct Fixture : scatter_world::World {
  IdleFake fake{services};

  Fixture() {
    add_type(ObjectCategory::Vehicle, "Tank");
    add_type(ObjectCategory::Vehicle, "Truck");
    // Each objects.back() line edits the type added just before it, so it has to stay directly
    // below its add_type call.
    rules.objects.back().transport.passengers = 5;
    add_type(ObjectCategory::Vehicle, "Reaper");
    rules.objects.back().building_services.harvester = true;
    add_type(ObjectCategory::Vehicle, "Crawler");
    rules.objects.back().deploys_into = "Yard";
    add_type(ObjectCategory::Building, "Yard");
    add_type(ObjectCategory::Building, "Bunker");
    rules.objects.back().behaviour.bunker = true;
    add_type(ObjectCategory::Infantry, "Trooper");
    // The world keeps a pointer to a member of this same object. Copying or moving a Fixture would
    // leave that pointer on the old one, so tests build it in place.
    world.hosts.follow_ups = &fake;
  }
  // A unit at (2, 3), off its cell's centre.
  GameEntity& unit(const std::string& type = "Tank") {
    return add(kUnit, EntityCategory::Unit, type, 2, 3, LocomotorKind::Drive, 100, 100);
  }
  StepResult<bool> base() { return im::foot_enter_idle_base_with(world, inputs, kUnit, true, fake); }
  StepResult<bool> idle() { return im::unit_enter_idle_mode(world, inputs, kUnit, false, fake); }
};

TEST(FootEnterIdleBase, LatchesOnceAndStopsTheObject) {
  Fixture f;
  // A nonzero speed is set first so that the 0 checked below proves the base stopped the unit.
  f.unit().foot_speed.set_speed_fraction(65536);
  const auto first = f.base();
  // Two checks on one result: the first that the step succeeded, the second that no waypoint was
  // taken.
  ASSERT_TRUE(first);
  EXPECT_FALSE(*first);
  EXPECT_EQ(f.fake.log, base_lines(kUnit));
  EXPECT_EQ(f.object(kUnit).foot_speed.applied_fraction(), 0u);
  EXPECT_EQ(std::get<sim::mission::leaf::UnitMissionLeaf>(f.object(kUnit).mission_leaf).idle_entry_latch, 1);
  f.fake.log.clear();
  // The latch is now 1, so this entry succeeds but makes no service call at all.
  const auto second = f.base();
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second);
  EXPECT_EQ(f.fake.log, Lines{});
}

TEST(FootEnterIdleBase, MegaMissionTakeoverSkipsPlanning) {
  Fixture f;
  f.unit();
  f.fake.mega_takes_over = true;
  ASSERT_TRUE(f.base());
  // The follow-ups of the takeover itself are still applied before the base returns.
  EXPECT_EQ(f.fake.log, (Lines{"temporal 7 false", "apply", "mega 7", "apply"}));
}

TEST(FootEnterIdleBase, TakesTheFirstQueuedWaypointOrDropsARefusedOne) {
  for (const bool refused : {false, true}) {
    Fixture f;
    GameEntity& e = f.unit();
    sim::movement::navcom::push_nav_queue_front(e, NavTargetRef::cell(5, 5));
    // Pushed to the front last, so cell 4,1 is the head and 5,5 waits behind it.
    sim::movement::navcom::push_nav_queue_front(e, NavTargetRef::cell(4, 1));
    if (refused) f.fake.refused = {NavTargetRef::cell(4, 1)};
    const auto took = f.base();
    ASSERT_TRUE(took) << refused;
    // A refused waypoint still counts as taken: the base returns true and the head is gone, only
    // without a destination call. Just one waypoint is tried per entry, so 5,5 stays queued in
    // both runs.
    EXPECT_TRUE(*took) << refused;
    const Lines applied{"destination 7 cell 4,1", "apply"};
    EXPECT_EQ(f.fake.log, joined({base_lines(kUnit), refused ? Lines{} : applied})) << refused;
    const auto queue = f.object(kUnit).navigation.nav_queue();
    ASSERT_EQ(queue.size(), 1u) << refused;
    EXPECT_EQ(queue.front(), NavTargetRef::cell(5, 5)) << refused;
  }
}

TEST(FootEnterIdleBase, InfantryHeadsForItsStoredTargetInAnotherCell) {
  struct Case {
    const char* name;
    CellTarget target;
    std::int32_t mission;
    Lines log;
    bool kept;
    bool sent;
  };
  // The trooper stands in cell 2,3, so a stored target there causes no move. Elsewhere it is sent
  // off in both missions, but plain guard also queues mission 2 and gives up the stored target,
  // while area guard keeps the target and queues nothing.
  const std::vector<Case> cases{
      {"own cell", {2, 3}, im::kMissionGuard, {}, true, false},
      {"elsewhere", {5, 5}, im::kMissionGuard, {"queue mission 7 2 mode 0", "assigned 7", "apply"}, false, true},
      {"elsewhere in area guard", {5, 5}, im::kMissionAreaGuard, {}, true, true},
  };
  for (const Case& c : cases) {
    Fixture f;
    GameEntity& e = f.add(kUnit, EntityCategory::Infantry, "Trooper", 2, 3, LocomotorKind::Walk);
    e.mission.current = c.mission;
    e.seldom->base_defense_response.archive_target = c.target;
    ASSERT_TRUE(f.base()) << c.name;
    EXPECT_EQ(f.fake.log, joined({base_lines(kUnit), c.log})) << c.name;
    EXPECT_EQ(f.object(kUnit).archive_target().has_value(), c.kept) << c.name;
    // The order to move goes through the world's fake services, so it appears in their log and not
    // in the one compared above.
    EXPECT_EQ(!f.services.log.empty(), c.sent) << c.name;
  }
}

TEST(FootEnterIdleBaseDeathTest, ABuildingStopsTheProgram) {
  Fixture f;
  f.add(kUnit, EntityCategory::Structure, "Yard", 2, 3, std::nullopt);
  // EXPECT_DEATH runs the statement in a child process and matches the message as a pattern
  // against its error output, so the abort does not end the test run.
  EXPECT_DEATH((void)f.base(), "Foot idle writer used for a Building");
}

TEST(UnitEnterIdleMode, ChoosesTheFallbackMission) {
  struct Case {
    const char* name;
    // A plain function pointer, so the setups cannot capture anything and must reach the state
    // through the fixture.
    void (*setup)(Fixture&);
    Lines log;
  };
  // Dropping the target and the destination share one apply; the mission queued afterwards gets
  // its own.
  const Lines cleared{"no target 7", "null 7", "apply"};
  const Lines guard{"queue mission 7 5 mode 0", "apply"};
  // Three outcomes recur: nothing after the base lines, clearing only, and clearing followed by a
  // queued mission. A few cases queue without clearing. Module answers are weighed after the
  // clearing: 15 is queued in place of the choice, while 255 and 32 queue nothing.
  const std::vector<Case> cases{
      {"with a NavCom",
       [](Fixture& f) { f.object(kUnit).navigation.nav_com = NavTargetRef::cell(4, 4); },
       {"queue mission 7 2 mode 0", "apply"}},
      {"unarmed", [](Fixture&) {}, joined({cleared, guard})},
      {"unarmed in area guard", [](Fixture& f) { f.object(kUnit).mission.current = im::kMissionAreaGuard; }, {}},
      {"unarmed about to deploy", [](Fixture& f) { f.object(kUnit).seldom->mcv_deploy_pending = true; }, {}},
      {"unarmed deployer unloading",
       [](Fixture& f) {
         // The loop has already added a Tank under this id. It is removed first so that the
         // replacement can take the same id and the expected lines still fit.
         f.world.substrate.store.remove(kUnit);
         f.unit("Crawler").mission.current = im::kMissionUnload;
       },
       {}},
      {"transport with passengers",
       [](Fixture& f) {
         f.world.substrate.store.remove(kUnit);
         f.unit("Truck").seldom->mission_only = true;
         // A loaded transport outside a team gets mission 16 and keeps its target and destination.
         f.fake.passengers = true;
       },
       {"queue mission 7 16 mode 0", "apply"}},
      {"transport of a team",
       [](Fixture& f) {
         f.world.substrate.store.remove(kUnit);
         f.unit("Truck").seldom->mission_only = true;
         f.fake.passengers = true;
         // The only difference from the case above: membership in a team sends the same loaded
         // transport to the ordinary guard fallback.
         f.fake.in_team = true;
       },
       joined({cleared, guard})},
      {"armed about to deploy",
       [](Fixture& f) {
         // Being armed makes the selection count. The pending deployment that silences an unarmed
         // unit no longer does so, and the area guard selected here is queued as 11.
         f.fake.armed = true;
         f.fake.selection = im::kMissionAreaGuard;
         f.object(kUnit).seldom->mcv_deploy_pending = true;
       },
       {"queue mission 7 11 mode 0", "apply"}},
      {"armed, no selection",
       [](Fixture& f) {
         f.fake.armed = true;
         // 256 yields no mission at all, so nothing is queued. This differs from the next case,
         // where the selected none is itself queued as -1.
         f.fake.selection = 256;
       },
       {}},
      {"armed, selection of none",
       [](Fixture& f) {
         f.fake.armed = true;
         f.fake.selection = im::kSelectedNone;
       },
       {"queue mission 7 -1 mode 0", "apply"}},
      {"patrolling keeps it", [](Fixture& f) { f.object(kUnit).mission.current = im::kMissionPatrol; }, cleared},
      {"deliberate", [](Fixture& f) { f.object(kUnit).mission.queued = im::kMissionDeliberate; }, {}},
      {"attack move", [](Fixture& f) { f.object(kUnit).seldom->mega_mission.attack_move = true; }, {}},
      {"module keeps everything", [](Fixture& f) { f.fake.module_answer = 255; }, cleared},
      {"module replaces the choice", [](Fixture& f) { f.fake.module_answer = 15; },
       joined({cleared, {"queue mission 7 15 mode 0", "apply"}})},
      {"module names no mission", [](Fixture& f) { f.fake.module_answer = 32; }, cleared},
      {"lifted", [](Fixture& f) { f.object(kUnit).lift.write(); },
       joined({{"release lift 7", "apply"}, cleared, guard})},
      {"at rest on its cell centre",
       [](Fixture& f) {
         f.world.substrate.store.remove(kUnit);
         // Added without the two 100 offsets that unit() passes, so it rests on the cell's centre.
         // Together with the move mission this sends radio message 3 before the clearing; the last
         // case, off the centre, sends none.
         f.add(kUnit, EntityCategory::Unit, "Tank", 2, 3, LocomotorKind::Drive).mission.current = im::kMissionMove;
       },
       joined({{"radio 7 3", "apply"}, cleared, guard})},
      {"armed harvester",
       [](Fixture& f) {
         f.world.substrate.store.remove(kUnit);
         f.unit("Reaper");
         f.fake.armed = true;
         // 256 would leave an ordinary armed unit without a mission, so the 10 that is queued
         // comes from the harvester facts and not from the selection.
         f.fake.selection = 256;
         f.fake.harvester_facts.skip_owner_test = true;
       },
       joined({cleared, {"queue mission 7 10 mode 0", "apply"}})},
      {"harvester of another owner",
       [](Fixture& f) {
         f.world.substrate.store.remove(kUnit);
         // The harvester facts stay at their defaults, so the owner test is not skipped and the
         // unit falls back to guard like an unarmed one.
         f.unit("Reaper");
       },
       joined({cleared, guard})},
      {"harvester in radio contact",
       [](Fixture& f) {
         f.world.substrate.store.remove(kUnit);
         f.unit("Reaper");
         // Radio contact ends the choice before even the target and destination are cleared.
         f.fake.harvester_facts.has_radio_contact = true;
       },
       {}},
      {"moving off its cell centre", [](Fixture& f) { f.object(kUnit).mission.current = im::kMissionMove; },
       joined({cleared, guard})},
  };
  for (const Case& c : cases) {
    // A new fixture per case keeps fake answers, missions and log lines from leaking into the next
    // one.
    Fixture f;
    f.unit();
    c.setup(f);
    ASSERT_TRUE(f.idle()) << c.name;
    EXPECT_EQ(f.fake.log, joined({base_lines(kUnit), c.log})) << c.name;
  }
}

TEST(UnitEnterIdleMode, SecondEntryStillChooses) {
  Fixture f;
  f.unit();
  ASSERT_TRUE(f.idle());
  f.fake.log.clear();
  ASSERT_TRUE(f.idle());
  // The latch set by the first entry suppresses the six base lines, yet the clearing and the guard
  // order come again.
  EXPECT_EQ(f.fake.log, (Lines{"no target 7", "null 7", "apply", "queue mission 7 5 mode 0", "apply"}));
}

TEST(UnitEnterIdleMode, EnteringABunkerElsewhereKeepsItsOrders) {
  for (const bool bunker_here : {false, true}) {
    Fixture f;
    GameEntity& e = f.unit();
    e.mission.current = im::kMissionEnter;
    // The contact names the bunker before it exists. That is harmless because nothing reads it
    // until idle() runs, after the bunker has been added.
    e.seldom->radio_contacts.write().slots = {kBunker};
    // The unit stands at 2,3, so y = 3 puts the bunker in its own cell and y = 1 two cells away.
    const std::uint16_t y = bunker_here ? 3 : 1;
    f.add(kBunker, EntityCategory::Structure, "Bunker", 2, y, std::nullopt);
    // The grid entry has to name the same cell as the entity added above, or the two would
    // disagree about where the bunker stands.
    f.world.substrate.occupancy.add(2, y, kBunker, MovementLayer::Ground, std::nullopt, true);
    ASSERT_TRUE(f.idle()) << bunker_here;
    // Target and destination are cleared in both runs. With the bunker elsewhere only the new
    // mission is held back, so the enter order survives.
    const Lines queued{"queue mission 7 5 mode 0", "apply"};
    EXPECT_EQ(f.fake.log,
              joined({base_lines(kUnit), {"no target 7", "null 7", "apply"}, bunker_here ? queued : Lines{}}))
        << bunker_here;
  }
}

}  // namespace
