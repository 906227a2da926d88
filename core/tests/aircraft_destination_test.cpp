/*
 * Drives the aircraft destination code and the aircraft mission visits through a small simulated
 * world, and checks the state they leave behind. A fake set of services answers radio calls, bay
 * searches and visits with preset values and writes them to a log as text, so tests compare both
 * the calls and their order. A fixture builds the world with one aircraft under test and, where
 * needed, an airfield it is entering. A test sets entity state and fake answers first, then makes
 * the call, then reads the entity, the log and the separate list of follow-ups.
 */
#include "sim/world_movers/aircraft_destination.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "fly_orders_fake.h"

namespace {

using namespace fly_orders_fake;
namespace ad = sim::world::aircraft_destination;
using sim::combat::attack_target::CellTarget;
using sim::combat::attack_target::EntityTarget;
using sim::combat::attack_target::TargetKind;
using sim::world::frame_error::FrameAdvanceError;
using sim::world::frame_hosts::StepResult;

constexpr std::uint64_t kPlane = 5;
constexpr std::uint64_t kField = 40;
constexpr std::uint64_t kOther = 41;
constexpr std::uint64_t kBay = 42;
// The mission number that airfield() gives the plane before it asks for a destination. The free
// bay case expects the same number to be queued again, as "queue 5 mission 7".
constexpr std::int32_t kEnter = 7;

// Extends the shared flight fake with the destination services. Its public fields are either
// answers a test sets before the call or, for the ones ending in seen, copies of the inputs the
// code passed in.
class FakeDestinationServices final : public FakeFlyServices, public ad::AircraftDestinationServices {
 public:
  // Replies by (from, to, message); 10 when not listed.
  std::map<std::tuple<std::uint64_t, std::uint64_t, std::uint8_t>, std::uint8_t> replies;
  // Sent to the current contact, a message names no receiver, so one value answers all of them.
  // With the default 10, both message 14 and the message 3 that follows it get 10, and the tests
  // treat that as a refusal; 1 is a grant.
  std::uint8_t contact_reply = 10;
  std::optional<std::uint64_t> bay;
  // Decides whether a newly queued mission is started at once. With true, the free bay case logs
  // "commence 5" right after "queue 5 mission 7".
  bool ready = false;
  bool clears_target = true;
  bool bunkered = false;
  bool human = false;
  bool team = false;
  // Handed back by a successful exit visit, for the code under test to store in the aircraft's
  // mission leaf. Empty means the visit has no latch to report.
  std::optional<std::uint8_t> exit_latch;
  // Handed back by a successful patrol visit as the next handler state. Empty leaves the handler
  // state as it was.
  std::optional<std::uint32_t> patrol_step;
  bool visits_fail = false;
  std::optional<ad::ExitInputs> exit_seen;
  std::optional<ad::HuntInputs> hunt_seen;
  std::optional<std::uint32_t> patrol_seen;

  // The reply depends on the exact sender, receiver and message. With {5, 42, 15} mapped to 1,
  // message 15 from 5 to 42 is granted, while message 2 between the same two still gets 10.
  std::uint8_t transmit(Simulation&, FrameInputs&, std::uint64_t from, std::uint64_t to,
                        std::uint8_t message) override {
    log.push_back(fmt::format("radio {} to {}: {}", from, to, message));
    const auto found = replies.find({from, to, message});
    return found != replies.end() ? found->second : 10;
  }
  std::uint8_t transmit_to_contact(Simulation&, FrameInputs&, std::uint64_t from, std::uint8_t message) override {
    log.push_back(fmt::format("radio {} to contact: {}", from, message));
    return contact_reply;
  }
  std::optional<std::uint64_t> find_docking_bay(Simulation&, FrameInputs&, std::uint64_t) override {
    log.push_back("bay search");
    return bay;
  }
  void queue_mission_deferred(Simulation&, std::uint64_t id, ad::MissionType mission) override {
    log.push_back(fmt::format("queue {} mission {}", id, static_cast<int>(mission)));
  }
  bool mission_ready_to_commence(const Simulation&, std::uint64_t) const override { return ready; }
  void mission_commence_exact(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("commence {}", id));
  }
  // Really empties the stored entity's target, so tests can check the state as well as the log.
  // The entity must exist, because the lookup result is used without a check. With clears_target
  // off, the target stays and the caller is told false.
  bool clear_attack_target(Simulation& world, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("clear target {}", id));
    if (clears_target) world.substrate.store.get_mut(id)->attack_target.target.reset();
    return clears_target;
  }
  void enter_idle_mode(Simulation&, FrameInputs&, std::uint64_t id, bool flag) override {
    log.push_back(fmt::format("idle mode {} {}", id, flag));
  }
  void lifted_null_destination(Simulation&, std::uint64_t) override {}
  // Goes to follow_ups, not log, because this work is put off until later. Tests that compare log
  // therefore don't see a null destination being finished.
  void queue_null_destination_finish(Simulation&, std::uint64_t id) override {
    follow_ups.push_back(fmt::format("null finish {}", id));
  }
  // This stop and the jumpjet and tunnel ones report success without logging, so a null
  // destination can go through and the expected logs hold nothing for them.
  util::Result<void> walk_stop(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  bool jumpjet_stop(Simulation&, FrameInputs&, std::uint64_t) override { return true; }
  void tunnel_stop(Simulation&, std::uint64_t) override {}
  bool in_bunker(const Simulation&, std::uint64_t) const override { return bunkered; }
  void queue_lift_release(Simulation&, std::uint64_t) override {}

  // Shared body of the mission visits. The log line is written before the failure check, so a
  // failing visit is still recorded as having run. The 4 is an arbitrary result that the tests
  // expect to come back unchanged from the calling function.
  StepResult<std::int32_t> visit(const std::string& name, std::uint64_t id) {
    log.push_back(fmt::format("{} visit {}", name, id));
    if (visits_fail) return std::unexpected(FrameAdvanceError{"visit failed", 0, id, 0});
    return 4;
  }
  StepResult<std::int32_t> move_visit(Simulation&, FrameInputs&, std::uint64_t id) override {
    return visit("move", id);
  }
  StepResult<std::int32_t> carryall_move_visit(Simulation&, FrameInputs&, std::uint64_t id) override {
    return visit("carryall", id);
  }
  StepResult<std::int32_t> enter_visit(Simulation&, FrameInputs&, std::uint64_t id) override {
    return visit("enter", id);
  }
  // The inputs are stored before the visit runs, so they can be inspected even if it fails. The
  // latch travels only with a successful answer; on an error the caller gets the error alone.
  StepResult<ad::ExitAnswer> exit_visit(Simulation&, FrameInputs&, std::uint64_t id,
                                        const ad::ExitInputs& exit) override {
    exit_seen = exit;
    auto result = visit("exit", id);
    if (!result) return std::unexpected(result.error());
    return ad::ExitAnswer{*result, exit_latch};
  }
  StepResult<std::int32_t> hunt_visit(Simulation&, FrameInputs&, std::uint64_t id,
                                      const ad::HuntInputs& hunt) override {
    hunt_seen = hunt;
    return visit("hunt", id);
  }
  // Records the handler state it was called with, then answers with the step to go to. The mission
  // test starts at 2, sees 2 here, and ends at 6 because patrol_step is 6.
  StepResult<ad::PatrolAnswer> patrol_visit(Simulation&, FrameInputs&, std::uint64_t id, std::uint32_t step) override {
    patrol_seen = step;
    auto result = visit("patrol", id);
    if (!result) return std::unexpected(result.error());
    return ad::PatrolAnswer{*result, patrol_step};
  }
  bool owner_is_human(const Simulation&, const FrameInputs&, std::uint64_t) const override { return human; }
  bool in_team(const Simulation&, std::uint64_t) const override { return team; }
  // A fixed, recognisable value: finding it in exit_seen shows the word was fetched from this
  // service and passed through to the exit visit.
  std::uint32_t airstrike_word(const Simulation&, std::uint64_t) const override { return 0xABCD; }

  std::optional<DriveCoord> target_get_coords(std::uint64_t) override { return std::nullopt; }
  util::Result<DriveCoord> structure_navigation_coordinate(const GameEntity& building,
                                                           std::optional<std::uint64_t>) override {
    return centre(building.position.rx, building.position.ry, 0);
  }
};

// The world for one test. The aircraft type is registered in the constructor because plane() adds
// its entity by that type name; pass false to build the world without a terrain grid.
struct Fixture : FlyWorld {
  FakeDestinationServices services;
  explicit Fixture(bool map = true) : FlyWorld(map) {
    type(ObjectCategory::Aircraft, "Kestrel").movement.landable = true;
  }

  GameEntity& plane(DriveCoord at = centre(4, 4, 600)) {
    GameEntity& e = add_flyer(kPlane, EntityCategory::Aircraft, at, "Kestrel");
    // Not moving: a null destination's stop queues nothing.
    fly(kPlane).moving = false;
    return e;
  }
  // An entering aircraft and an airfield of the kind at cell (10, 10).
  void airfield(bool repair, bool reload, bool helipad) {
    // Creates the aircraft too, so a test that calls this must not call plane() as well. The three
    // flags choose which branch of the destination code a test reaches; with all of them false the
    // target is a plain building.
    auto& t = type(ObjectCategory::Building, "Field");
    t.behaviour.unit_repair = repair;
    t.behaviour.unit_reload = reload;
    t.behaviour.helipad = helipad;
    add_building(kField, 10, 10, "Field");
    plane().mission.current = kEnter;
  }
  // Replaces the whole slot list. In these tests one filled slot is enough to make the airfield
  // full: {kOther} means full of others, {kPlane} means full but already holding our aircraft, and
  // no call at all leaves room.
  void contacts(std::uint64_t id, std::vector<std::optional<std::uint64_t>> slots) {
    entity(id).seldom->radio_contacts.write().slots = std::move(slots);
  }
  // Works on kPlane whether or not it has been added, which the test for an aircraft no longer
  // stored relies on.
  StepResult<> assign(const std::optional<NavTargetRef>& target) {
    return ad::assign_aircraft_destination(world, kPlane, target, inputs, services);
  }
  const std::optional<TargetKind>& archive() { return entity(kPlane).archive_target(); }
  const std::optional<NavTargetRef>& nav_com() { return entity(kPlane).navigation.nav_com; }
};

TEST(AircraftDestination, ACellTargetBecomesTheNavComAndTheFlyDestination) {
  Fixture f;
  f.plane();
  // A frame other than zero shows that the timers start from the current frame: the expected
  // movement timer is (12, 0) and the blocked timer (12, 60).
  f.world.session.binary_frame = 12;
  // Both flags are set beforehand, so finding them false afterwards proves that the assignment
  // cleared them.
  f.entity(kPlane).navigation.pending_destination_setter = true;
  f.entity(kPlane).navigation.path_runtime.path_blocked = true;
  ASSERT_TRUE(f.assign(NavTargetRef::cell(8, 9)));
  EXPECT_EQ(f.nav_com(), NavTargetRef::cell(8, 9));
  EXPECT_FALSE(f.entity(kPlane).navigation.pending_destination_setter);
  // A cell becomes the coordinate of its centre, at 256 units a cell: 8 * 256 + 128 = 2176 for x
  // and 9 * 256 + 128 = 2432 for y.
  EXPECT_EQ(f.fly(kPlane).destination.x, 8 * 256 + 128);
  EXPECT_EQ(f.fly(kPlane).destination.y, 9 * 256 + 128);
  EXPECT_TRUE(f.fly(kPlane).moving);
  const auto& runtime = f.entity(kPlane).navigation.path_runtime;
  EXPECT_EQ(runtime.movement_timer, sim::timer::CdTimer::started(12, 0));
  EXPECT_EQ(runtime.blocked_timer, sim::timer::CdTimer::started(12, 60));
  EXPECT_FALSE(runtime.path_blocked);
  EXPECT_TRUE(f.services.follow_ups.empty());
}

TEST(AircraftDestination, NoTargetOrAHighFlyingOneClearsTheNavCom) {
  for (const bool high_object : {false, true}) {
    Fixture f;
    f.plane().navigation.nav_com = NavTargetRef::cell(3, 3);
    // Undoes the standstill set by plane(), since the follow-ups expected below come from stopping
    // an aircraft in motion.
    f.fly(kPlane).moving = true;
    std::optional<NavTargetRef> target;
    if (high_object) {
      // An aircraft 900 up as the target ends the same way as no target at all: the old NavCom is
      // dropped and the same follow-ups are queued, instead of flying to cell (7, 7).
      f.add_flyer(kOther, EntityCategory::Aircraft, centre(7, 7, 900)).lifecycle.cell_marked = true;
      target = NavTargetRef::object(kOther);
    }
    ASSERT_TRUE(f.assign(target));
    EXPECT_FALSE(f.nav_com());
    // The moving aircraft's stop queued its destination, so the null
    // destination is finished later.
    EXPECT_EQ(f.services.follow_ups, (std::vector<std::string>{"destination 5 cell 4,4", "null finish 5"}));
  }
}

// A missing aircraft is not an error for an assignment: it succeeds and touches no service. The
// mission dispatch is stricter and stops the program, as the last test shows.
TEST(AircraftDestination, AnAircraftNoLongerStoredIsLeftAlone) {
  Fixture f;
  EXPECT_TRUE(f.assign(NavTargetRef::cell(8, 8)));
  EXPECT_TRUE(f.assign(std::nullopt));
  EXPECT_TRUE(f.services.log.empty());
  EXPECT_TRUE(f.services.follow_ups.empty());
}

TEST(AircraftDestination, ARefusedStartLeavesTheNavComAlone) {
  Fixture f;
  f.plane().navigation.nav_com = NavTargetRef::cell(3, 3);
  // Being in a bunker makes the start be refused. The call still reports success, so the refusal
  // shows only in what did not change: the NavCom stays at (3, 3) and the flight destination at
  // its initial zeros.
  f.services.bunkered = true;
  ASSERT_TRUE(f.assign(NavTargetRef::cell(8, 8)));
  EXPECT_EQ(f.nav_com(), NavTargetRef::cell(3, 3));
  EXPECT_EQ(f.fly(kPlane).destination, (DriveCoord{0, 0, 0}));
}

TEST(AircraftDestination, EnteringInContactWithAFullAirfieldRemembersIt) {
  Fixture f;
  f.airfield(false, true, false);
  // The aircraft's contact is another object, not the airfield, and the airfield's slot is taken
  // too. Both conditions together skip the radio entirely: the airfield becomes archive and NavCom
  // without a message.
  f.contacts(kPlane, {kOther});
  f.contacts(kField, {kOther});
  ASSERT_TRUE(f.assign(NavTargetRef::object(kField)));
  EXPECT_EQ(f.archive(), (TargetKind{EntityTarget{kField}}));
  EXPECT_EQ(f.nav_com(), NavTargetRef::object(kField));
  EXPECT_TRUE(f.services.log.empty());
}

TEST(AircraftDestination, AContactThatGrantsTheDockingChangesNothing) {
  Fixture f;
  f.airfield(false, true, false);
  f.entity(kPlane).navigation.nav_com = NavTargetRef::cell(2, 2);
  f.contacts(kPlane, {kOther});
  // The airfield has room here, so message 14 goes to the current contact. A reply of 1 ends the
  // assignment there, which leaves the old NavCom in place and the archive empty.
  f.services.contact_reply = 1;
  ASSERT_TRUE(f.assign(NavTargetRef::object(kField)));
  EXPECT_EQ(f.nav_com(), NavTargetRef::cell(2, 2));
  EXPECT_FALSE(f.archive());
  EXPECT_EQ(f.services.log, std::vector<std::string>{"radio 5 to contact: 14"});
}

TEST(AircraftDestination, AContactThatRefusesAPadLeavesNoDestination) {
  Fixture f;
  f.airfield(false, true, false);
  f.entity(kPlane).navigation.nav_com = NavTargetRef::cell(2, 2);
  f.contacts(kPlane, {kOther});
  ASSERT_TRUE(f.assign(NavTargetRef::object(kField)));
  EXPECT_FALSE(f.nav_com());
  // The airfield is archived, not the previous NavCom (2, 2). This differs from a pad that refuses
  // an aircraft without a contact, where the previous NavCom is archived.
  EXPECT_EQ(f.archive(), (TargetKind{EntityTarget{kField}}));
  EXPECT_EQ(f.services.log, (std::vector<std::string>{"radio 5 to contact: 14", "radio 5 to contact: 3"}));
}

TEST(AircraftDestination, ARepairPadFullOfOthersTakesTheAircraftAsPendingEntry) {
  Fixture f;
  f.airfield(true, false, false);
  f.contacts(kField, {kOther});
  ASSERT_TRUE(f.assign(NavTargetRef::object(kField)));
  EXPECT_FALSE(f.nav_com());
  // A full repair pad does not get a radio request. The aircraft is left with no NavCom but with
  // the pad as pending entry, so the link to the building survives in that field and in the
  // archive.
  EXPECT_EQ(f.entity(kPlane).pending_entry.id, kField);
  EXPECT_EQ(f.archive(), (TargetKind{EntityTarget{kField}}));
}

TEST(AircraftDestination, AFullHelipadSendsTheNewcomerToABayOrTheNearestAirfield) {
  struct Case {
    std::string name;
    std::optional<std::uint64_t> bay;
    bool bay_answers;
    bool ready;
    std::optional<NavTargetRef> destination;
    std::vector<std::string> log;
  };
  // A free bay must grant message 15 before it becomes the destination. If it refuses, or none is
  // found, the nearest airfield answer, cell (9, 9), is used and mission 2 is queued instead of 7.
  const std::vector<Case> cases = {
      {"free bay",
       kBay,
       true,
       true,
       NavTargetRef::object(kBay),
       {"bay search", "radio 5 to 42: 15", "radio 5 to 42: 2", "queue 5 mission 7", "commence 5"}},
      {"bay says no",
       kBay,
       false,
       false,
       NavTargetRef::cell(9, 9),
       {"bay search", "radio 5 to 42: 15", "airfield", "queue 5 mission 2"}},
      {"no bay", std::nullopt, false, false, NavTargetRef::cell(9, 9), {"bay search", "airfield", "queue 5 mission 2"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.type(ObjectCategory::Building, "Bay");
    f.add_building(kBay, 12, 12, "Bay");
    f.airfield(false, false, true);
    f.contacts(kField, {kOther});
    f.services.bay = c.bay;
    f.services.ready = c.ready;
    // Only message 15 is granted. Message 2, sent next, gets the default 10 and the aircraft still
    // heads for the bay, so that second reply does not decide the outcome.
    if (c.bay_answers) f.services.replies[{kPlane, kBay, 15}] = 1;
    ASSERT_TRUE(f.assign(NavTargetRef::object(kField))) << c.name;
    EXPECT_EQ(f.nav_com(), c.destination) << c.name;
    EXPECT_EQ(f.services.log, c.log) << c.name;
    EXPECT_EQ(f.archive(), (TargetKind{EntityTarget{kField}})) << c.name;
  }
}

TEST(AircraftDestination, AHelipadWithoutAnAirfieldAnswerEndsTheOperation) {
  Fixture f;
  f.airfield(false, false, true);
  f.entity(kPlane).navigation.nav_com = NavTargetRef::cell(2, 2);
  f.contacts(kField, {kOther});
  f.services.airfield = std::nullopt;
  ASSERT_TRUE(f.assign(NavTargetRef::object(kField)));
  // Cleared by the helipad's own null destination.
  EXPECT_FALSE(f.nav_com());
  EXPECT_EQ(f.fly(kPlane).destination, (DriveCoord{0, 0, 0}));
}

TEST(AircraftDestination, ADockingRequestToAnAirfieldWithRoom) {
  struct Case {
    std::string name;
    bool pad;
    std::uint8_t reply;
    std::optional<NavTargetRef> destination;
    std::optional<TargetKind> archive;
    bool over_and_out;
  };
  // A pad archives the previous NavCom, cell (2, 3), and a refusal leaves no destination. A plain
  // building is archived itself and stays the destination even when it refuses. In both kinds a
  // refusal is followed by message 3 to the contact.
  const std::vector<Case> cases = {
      {"pad grants", true, 1, NavTargetRef::object(kField), TargetKind{CellTarget{2, 3}}, false},
      {"pad refuses", true, 10, std::nullopt, TargetKind{CellTarget{2, 3}}, true},
      {"building grants", false, 1, NavTargetRef::object(kField), TargetKind{EntityTarget{kField}}, false},
      {"building refuses", false, 10, NavTargetRef::object(kField), TargetKind{EntityTarget{kField}}, true},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.airfield(false, c.pad, false);
    f.entity(kPlane).navigation.nav_com = NavTargetRef::cell(2, 3);
    f.services.replies[{kPlane, kField, 14}] = c.reply;
    ASSERT_TRUE(f.assign(NavTargetRef::object(kField))) << c.name;
    EXPECT_EQ(f.nav_com(), c.destination) << c.name;
    EXPECT_EQ(f.archive(), c.archive) << c.name;
    std::vector<std::string> log = {"radio 5 to 40: 14"};
    if (c.over_and_out) log.push_back("radio 5 to contact: 3");
    EXPECT_EQ(f.services.log, log) << c.name;
  }
}

TEST(AircraftDestination, AFullAirfieldThatHoldsTheAircraftIsAskedToDock) {
  Fixture f;
  f.airfield(true, false, false);
  // The slot is taken by the aircraft itself, so the airfield counts as full but not as full of
  // others. It is asked to dock with message 14 instead of becoming a pending entry.
  f.contacts(kField, {kPlane});
  f.services.replies[{kPlane, kField, 14}] = 1;
  ASSERT_TRUE(f.assign(NavTargetRef::object(kField)));
  EXPECT_EQ(f.services.log, std::vector<std::string>{"radio 5 to 40: 14"});
  EXPECT_FALSE(f.entity(kPlane).pending_entry.id);
  EXPECT_EQ(f.nav_com(), NavTargetRef::object(kField));
}

// The fallback to the pad refusal in the table above: with no previous NavCom to archive, the
// airfield itself is archived. No reply is listed, so message 14 gets the refusing 10.
TEST(AircraftDestination, ARefusedPadWithoutNavComIsRememberedAsArchive) {
  Fixture f;
  f.airfield(false, true, false);
  ASSERT_TRUE(f.assign(NavTargetRef::object(kField)));
  EXPECT_EQ(f.archive(), (TargetKind{EntityTarget{kField}}));
  EXPECT_FALSE(f.nav_com());
}

TEST(AircraftDestination, ADeadEntrantRemembersTheBuildingAndGoesOn) {
  Fixture f;
  f.airfield(false, true, false);
  // At zero health the docking request is skipped, so the log stays empty, yet the building is
  // still archived and set as NavCom.
  f.entity(kPlane).health.current = 0;
  ASSERT_TRUE(f.assign(NavTargetRef::object(kField)));
  EXPECT_EQ(f.archive(), (TargetKind{EntityTarget{kField}}));
  EXPECT_EQ(f.nav_com(), NavTargetRef::object(kField));
  EXPECT_TRUE(f.services.log.empty());
}

TEST(AircraftDestination, LeavingAPadItIsInContactWithSaysOverAndOut) {
  Fixture f;
  f.airfield(false, true, false);
  GameEntity& e = f.entity(kPlane);
  // Takes the aircraft out of the entering mission, then puts it on the ground in the airfield's
  // own cell (10, 10) with its locomotor off. That is the position of an aircraft parked on the
  // pad it is in contact with.
  e.mission.current = -1;
  e.position.put_location({10 * 256 + 128, 10 * 256 + 128, 0});
  e.locomotor->powered = false;
  f.contacts(kPlane, {kField});
  ASSERT_TRUE(f.assign(NavTargetRef::cell(3, 3)));
  EXPECT_TRUE(f.entity(kPlane).locomotor->powered);
  // The wording differs from the transmit overrides above, so message 3 leaves by another service
  // call here. The locomotor must also be powered again for the aircraft to fly off to (3, 3).
  EXPECT_EQ(f.services.log, std::vector<std::string>{"contact 5 message 3"});
  EXPECT_EQ(f.nav_com(), NavTargetRef::cell(3, 3));
}

TEST(AircraftDestination, MissionVisitsRunWithTheAircraftsInputs) {
  Fixture f;
  f.world.session.game_mode = sim::scenario_session::ScenarioGameMode::Skirmish;
  GameEntity& e = f.plane();
  e.seldom->ammo = sim::ammo::TechnoAmmo{3, 4, false, std::nullopt};
  e.seldom->mission_only = true;
  e.attack_target.target = CellTarget{1, 1};
  // The leaf must be in place before the exit visit: the returned latch is stored in it, and the
  // std::get below would throw if another alternative were held.
  e.mission_leaf = sim::mission::leaf::AircraftMissionLeaf{};
  e.mission.handler_state = 2;
  f.services.human = true;
  f.services.team = true;
  f.services.exit_latch = 1;
  f.services.patrol_step = 6;

  EXPECT_EQ(ad::aircraft_move(f.world, kPlane, f.inputs, f.services), 4);
  EXPECT_EQ(ad::aircraft_move_carryall(f.world, kPlane, f.inputs, f.services), 4);
  EXPECT_EQ(ad::aircraft_mission_enter(f.world, kPlane, f.inputs, f.services), 4);
  EXPECT_EQ(ad::aircraft_exit(f.world, kPlane, f.inputs, f.services), 4);
  // Each input is taken from a different source: ammunition, target and mission_only from the
  // entity, the owner and airstrike word from the services. Current ammunition is 3, the first
  // number of the ammo record, not the 4.
  EXPECT_EQ(
      f.services.exit_seen,
      (ad::ExitInputs{
          .ammo = 3, .target_present = true, .mission_only = true, .owner_human = true, .airstrike_word = 0xABCD}));
  EXPECT_EQ(std::get<sim::mission::leaf::AircraftMissionLeaf>(f.entity(kPlane).mission_leaf).action_latch, 1);
  EXPECT_EQ(ad::aircraft_mission_hunt(f.world, kPlane, f.inputs, f.services), 4);
  EXPECT_EQ(f.services.hunt_seen, (ad::HuntInputs{.ammo = 3, .in_team = true, .not_campaign = true}));
  EXPECT_EQ(ad::aircraft_mission_patrol(f.world, kPlane, f.inputs, f.services), 4);
  EXPECT_EQ(f.services.patrol_seen, 2u);
  EXPECT_EQ(f.entity(kPlane).mission.handler_state, 6u);
  EXPECT_EQ(f.services.log, (std::vector<std::string>{"move visit 5", "carryall visit 5", "enter visit 5",
                                                      "exit visit 5", "hunt visit 5", "patrol visit 5"}));
}

// The counterpart with nothing set: an aircraft without an ammo record reports -1, not 0, and the
// session's default game mode counts as a campaign.
TEST(AircraftDestination, MissionVisitInputsWithoutAmmunitionInACampaign) {
  Fixture f;
  f.plane().mission.handler_state = 2;
  EXPECT_EQ(ad::aircraft_exit(f.world, kPlane, f.inputs, f.services), 4);
  EXPECT_EQ(f.services.exit_seen, (ad::ExitInputs{.ammo = -1, .airstrike_word = 0xABCD}));
  EXPECT_EQ(ad::aircraft_mission_hunt(f.world, kPlane, f.inputs, f.services), 4);
  EXPECT_EQ(f.services.hunt_seen, (ad::HuntInputs{.ammo = -1, .in_team = false, .not_campaign = false}));
  // No new step: the handler state stays.
  EXPECT_EQ(ad::aircraft_mission_patrol(f.world, kPlane, f.inputs, f.services), 4);
  EXPECT_EQ(f.entity(kPlane).mission.handler_state, 2u);
}

TEST(AircraftDestination, MissionVisitErrorsTravelUp) {
  Fixture f;
  f.plane().mission.handler_state = 2;
  f.services.visits_fail = true;
  // The step and latch are set although the visits fail, so that a write made despite the error
  // would be noticed: the handler state must stay 2 and the latch 0.
  f.services.patrol_step = 6;
  f.services.exit_latch = 1;
  f.entity(kPlane).mission_leaf = sim::mission::leaf::AircraftMissionLeaf{};
  EXPECT_EQ(ad::aircraft_move(f.world, kPlane, f.inputs, f.services).error().cause, "visit failed");
  EXPECT_EQ(ad::aircraft_exit(f.world, kPlane, f.inputs, f.services).error().cause, "visit failed");
  EXPECT_EQ(ad::aircraft_mission_patrol(f.world, kPlane, f.inputs, f.services).error().cause, "visit failed");
  EXPECT_EQ(f.entity(kPlane).mission.handler_state, 2u);
  EXPECT_EQ(std::get<sim::mission::leaf::AircraftMissionLeaf>(f.entity(kPlane).mission_leaf).action_latch, 0);
}

TEST(AircraftDestination, DummyCellTargetsSendTheAircraftToIdle) {
  struct Case {
    std::string name;
    std::optional<NavTargetRef> nav_com;
    std::optional<TargetKind> target;
    bool dropped;
  };
  // Cell coordinate 40 lies outside the fixture's map on either axis, while 3 and 4 lie inside.
  // One bad cell in either field is enough to clear both. An object target is kept, even though
  // kOther was never added to this world.
  const std::vector<Case> cases = {
      {"NavCom off the map", NavTargetRef::cell(40, 3), std::nullopt, true},
      {"target off the map", std::nullopt, TargetKind{CellTarget{3, 40}}, true},
      {"both on the map", NavTargetRef::cell(4, 3), TargetKind{CellTarget{3, 4}}, false},
      {"object target", NavTargetRef::object(kOther), TargetKind{EntityTarget{kOther}}, false},
  };
  for (const Case& c : cases) {
    Fixture f;
    GameEntity& e = f.plane();
    e.navigation.nav_com = c.nav_com;
    e.attack_target.target = c.target;
    ASSERT_TRUE(ad::cleanup_aircraft_dummy_cells(f.world, kPlane, f.inputs, f.services)) << c.name;
    if (c.dropped) {
      EXPECT_FALSE(f.nav_com()) << c.name;
      EXPECT_FALSE(f.entity(kPlane).attack_target.target) << c.name;
      // The order matters: the target is cleared before idle mode is entered, so idle mode starts
      // without the dropped target.
      EXPECT_EQ(f.services.log, (std::vector<std::string>{"clear target 5", "idle mode 5 true"})) << c.name;
    } else {
      EXPECT_EQ(f.nav_com(), c.nav_com) << c.name;
      EXPECT_TRUE(f.services.log.empty()) << c.name;
    }
  }
}

TEST(AircraftDestination, AnOffMapCellIsRefusedAndTheDestinationStays) {
  Fixture f;
  f.plane();
  // Gives the aircraft a valid destination first, so the refused cell has something to overwrite.
  // The refusal is reported as success, and the flight destination still points to x = 2176.
  ASSERT_TRUE(f.assign(NavTargetRef::cell(8, 9)));
  f.services.log.clear();
  ASSERT_TRUE(f.assign(NavTargetRef::cell(40, 3)));
  EXPECT_EQ(f.nav_com(), NavTargetRef::cell(8, 9));
  EXPECT_EQ(f.fly(kPlane).destination.x, 8 * 256 + 128);
  EXPECT_EQ(f.services.log, std::vector<std::string>{});
}

TEST(AircraftDestination, DummyCellCleanUpNeedsATerrainGrid) {
  // Without a grid there is no map to test cells against, so the same cell (40, 3) that is dropped
  // in the cases above is left alone here.
  Fixture f(false);
  f.plane().navigation.nav_com = NavTargetRef::cell(40, 3);
  ASSERT_TRUE(ad::cleanup_aircraft_dummy_cells(f.world, kPlane, f.inputs, f.services));
  EXPECT_EQ(f.nav_com(), NavTargetRef::cell(40, 3));
}

TEST(AircraftDestinationDeathTest, ARefusedDummyCellClearingStops) {
  Fixture f;
  f.plane().navigation.nav_com = NavTargetRef::cell(40, 3);
  // A false answer from the service for a live aircraft is treated as a broken invariant: the
  // program stops with the message below instead of carrying on with a target it could not drop.
  f.services.clears_target = false;
  EXPECT_DEATH((void)ad::cleanup_aircraft_dummy_cells(f.world, kPlane, f.inputs, f.services),
               "live aircraft clears its dummy-cell target");
}

// No aircraft is added, so the dispatch stops before any visit. Each death check runs its
// statement in a child process, which is why two of them can share one fixture.
TEST(AircraftDestinationDeathTest, MissingAircraftStopsTheDispatch) {
  Fixture f;
  EXPECT_DEATH((void)ad::aircraft_exit(f.world, kPlane, f.inputs, f.services), "aircraft dispatch");
  EXPECT_DEATH((void)ad::aircraft_mission_hunt(f.world, kPlane, f.inputs, f.services), "aircraft dispatch");
}

}  // namespace
