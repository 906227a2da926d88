/*
 * Exercises the commands that start, redirect and stop a mover: reading its goal cell, cutting its
 * path, storing a destination and clearing it again. Most tests put one object with id 3 into an
 * EntityStore, run a command against a small fake host and then read the object back from the
 * store. The fakes record the calls handed to them and return preset answers, so a test can check
 * both the stored state and which process was asked. Refusals such as paralysis or warping show up
 * as a destination that was not stored.
 */
#include "sim/movement/movement_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "entity_store_test_support.h"
#include "map/resolved_terrain/grid.h"
#include "path_grid_support.h"
#include "rules/mission_data.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "util/lepton.h"

namespace {

namespace commands = sim::movement::movement_commands;
using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::components::NavTargetRef;
using sim::game_entity::GameEntity;
using sim::locomotion::drive_locomotion::DriveLocomotionRuntime;
using sim::locomotion::drive_locomotion::DriveRuntime;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::movement::locomotor::LocomotorState;

// Builds a Drive mover whose retained track state is the given one. Kind and payload must agree:
// get_if is dereferenced unchecked and relies on for_kind having made a DriveRuntime.
GameEntity driver(const DriveLocomotionRuntime& track) {
  GameEntity e;
  LocomotorState loco{.kind = LocomotorKind::Drive,
                      .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Drive, 0)};
  loco.runtime_payload.get_if<DriveRuntime>()->retained = track;
  e.locomotor = std::move(loco);
  return e;
}

TEST(MovementCommands, GoalCell) {
  using Cell = std::optional<std::pair<std::uint16_t, std::uint16_t>>;
  DriveLocomotionRuntime on_track;
  // Coordinates turn into cells at 256 leptons per cell, so this head lies in cell (2, 1): 700 /
  // 256 is 2 and 300 / 256 is 1.
  on_track.head_to = DriveCoord{700, 300, 0};
  on_track.track.turn_index = 3;
  DriveLocomotionRuntime no_track = on_track;
  // Only the turn index differs from on_track. The head coordinate is still set, which shows that
  // a head counts as a goal only while a track is current.
  no_track.track.turn_index = sim::locomotion::track_process::TrackProgress::kNone;
  DriveLocomotionRuntime bound = on_track;
  // 1300 / 256 is 5 and 2600 / 256 is 10, hence cell (5, 10). The head in cell (2, 1) stays set
  // too, so the row using this state also proves that the destination outranks the head.
  bound.destination = DriveCoord{1300, 2600, 0};

  struct Case {
    const char* name;
    GameEntity object;
    std::optional<NavTargetRef> nav;
    bool moving;
    Cell expected;
  };
  // The rows pin an order of sources: a cell NavCom, then the track's destination, then the head
  // of a current track. An object NavCom names no cell and falls through to the next source, and a
  // mover that isn't moving has no goal even with a NavCom.
  std::vector<Case> cases;
  cases.push_back({"stopped with a NavCom", GameEntity{}, NavTargetRef::cell(4, 5), false, std::nullopt});
  cases.push_back({"a cell NavCom", GameEntity{}, NavTargetRef::cell(4, 5), true, Cell{{4, 5}}});
  cases.push_back({"an object NavCom", GameEntity{}, NavTargetRef::object(3), true, std::nullopt});
  cases.push_back({"driver: cell NavCom first", driver(bound), NavTargetRef::cell(4, 5), true, Cell{{4, 5}}});
  cases.push_back({"driver: the track destination", driver(bound), NavTargetRef::object(3), true, Cell{{5, 10}}});
  cases.push_back({"driver: the head of a current track", driver(on_track), std::nullopt, true, Cell{{2, 1}}});
  cases.push_back({"driver: no current track", driver(no_track), std::nullopt, true, std::nullopt});
  for (Case& c : cases) {
    c.object.navigation.nav_com = c.nav;
    EXPECT_EQ(commands::movement_goal_cell(c.object, c.moving), c.expected) << c.name;
  }
}

TEST(MovementCommands, EnteringWithAndWithoutContact) {
  constexpr auto kEnter = static_cast<std::int32_t>(rules::mission_data::MissionType::Enter);
  struct Case {
    std::int32_t current;
    std::int32_t queued;
    std::vector<std::optional<std::uint64_t>> slots;
    bool without_contact;
    bool path_cut;
  };
  // A contact is any filled slot; a list of empty slots counts the same as an empty list. The path
  // is cut when Enter is the current or the queued mission and a contact exists, while mission 0
  // leaves it alone even with contact 12.
  const std::vector<Case> cases = {
      {kEnter, -1, {std::nullopt, std::nullopt, std::nullopt}, true, false},
      {kEnter, -1, {}, true, false},
      {-1, kEnter, {std::nullopt, 12, std::nullopt}, false, true},
      {kEnter, -1, {12}, false, true},
      {0, -1, {12}, false, false},
      {0, -1, {}, false, false},
  };
  for (const Case& c : cases) {
    GameEntity e;
    e.mission.current = c.current;
    e.mission.queued = c.queued;
    e.seldom->radio_contacts.write().slots = c.slots;
    e.navigation.path_replay.directions = {1, 2, 3};
    // The cut overwrites the direction at the cursor with 255, not the first one of the list: {1,
    // 2, 3} with the cursor at 1 becomes {1, 255, 3}, and the directions around it survive.
    e.navigation.path_replay.cursor = 1;
    EXPECT_EQ(commands::enter_without_contact(e), c.without_contact);
    commands::clear_destination_path_head(e);
    const std::vector<std::uint8_t> path =
        c.path_cut ? std::vector<std::uint8_t>{1, 255, 3} : std::vector<std::uint8_t>{1, 2, 3};
    EXPECT_EQ(e.navigation.path_replay.directions, path);
  }
  // At the end of the path the mark is appended.
  GameEntity e;
  e.mission.current = kEnter;
  e.seldom->radio_contacts.write().slots = {5};
  e.navigation.path_replay.directions = {1};
  e.navigation.path_replay.cursor = 1;
  commands::clear_destination_path_head(e);
  EXPECT_EQ(e.navigation.path_replay.directions, (std::vector<std::uint8_t>{1, 255}));
}

// An object with id 3, the id the store tests look up, whose runtime payload matches its locomotor
// kind. No track state is installed yet, which lets TrackMoveTo tell an untouched track from an
// emptied one.
GameEntity with_loco(LocomotorKind kind) {
  GameEntity e = store_test::entity(3);
  e.locomotor = LocomotorState{.kind = kind, .runtime_payload = LocomotorRuntimePayload::for_kind(kind, 0)};
  return e;
}

// The nested optional separates two outcomes. An empty outer value means the command stored
// nothing; a filled outer value around an empty inner one (std::in_place) means the track is there
// but has no destination.
TEST(MovementCommands, TrackMoveTo) {
  using Destination = std::optional<std::optional<DriveCoord>>;
  struct Case {
    const char* name;
    LocomotorKind kind;
    DriveCoord destination;
    std::int32_t paralysed_until;
    bool warping;
    Destination stored;
  };
  constexpr DriveCoord kTo{700, 800, 0};
  const std::vector<Case> cases = {
      {"a fresh drive track takes the destination", LocomotorKind::Drive, kTo, 0, false, Destination{kTo}},
      {"a ship", LocomotorKind::Ship, kTo, 0, false, Destination{kTo}},
      {"the zero coordinate leaves it empty", LocomotorKind::Drive, {}, 0, false, Destination{std::in_place}},
      {"paralysed", LocomotorKind::Drive, kTo, 20, false, std::nullopt},
      {"warping", LocomotorKind::Drive, kTo, 0, true, std::nullopt},
  };
  for (const Case& c : cases) {
    GameEntity e = with_loco(c.kind);
    // The timer starts at frame 0, so its duration is also its end frame. The command runs at
    // frame 10: a duration of 20 is still running and blocks the move, a duration of 0 doesn't.
    e.parasite.paralysis = sim::timer::CdTimer::started(0, c.paralysed_until);
    commands::track_move_to(e, c.destination, nullptr, 10, c.warping);
    EXPECT_EQ(e.locomotor->track_destination(c.kind == LocomotorKind::Ship), c.stored) << c.name;
  }
  // A Walk locomotor has no drive or ship track, so the command must leave the whole locomotor
  // equal to the copy taken before it.
  GameEntity walker = with_loco(LocomotorKind::Walk);
  const GameEntity before = walker;
  commands::track_move_to(walker, kTo, nullptr, 10, false);
  EXPECT_EQ(walker.locomotor, before.locomotor);
}

// Records the stops handed to the other processes.
class FakeStops : public commands::LocomotorStopHost {
 public:
  // Fails after recording the call, so that StopsByKind can check that the error's message reaches
  // the caller unchanged.
  util::Result<void> walk_stop(std::uint64_t id) override {
    calls.push_back("walk " + std::to_string(id));
    return util::fail("retired Walk blocker");
  }
  // Answers false while jumpjet_stop answers true. StopsByKind expects success from both, so this
  // bool must not be taken for a failure of the stop.
  bool fly_stop(std::uint64_t id) override {
    calls.push_back("fly " + std::to_string(id));
    return false;
  }
  bool jumpjet_stop(std::uint64_t id) override {
    calls.push_back("jumpjet " + std::to_string(id));
    return true;
  }
  void tunnel_stop(std::uint64_t id) override { calls.push_back("tunnel " + std::to_string(id)); }
  std::vector<std::string> calls;
};

TEST(MovementCommands, StoppingADriveCapsItsSpeedFraction) {
  using util::native_x87::NativeF64Bits;
  struct Case {
    std::uint64_t fraction;
    std::uint64_t expected;
  };
  // A fraction greater than the cap is replaced by it. NaN compares false with everything and
  // therefore passes through, as does negative infinity. Rewriting the comparison as its negation
  // would turn NaN into the cap.
  constexpr std::uint64_t kCap = 0x3FD3333340000000;  // 0.30000001192092896
  const std::vector<Case> cases = {
      {0x3FC999999999999A, 0x3FC999999999999A},  // 0.2 stays
      {0x3FECCCCCCCCCCCCD, kCap},                // 0.9
      {kCap, kCap},
      {0x3FD3333333333333, 0x3FD3333333333333},  // double 0.3 is below the cap
      {0x7FF8000000000000, 0x7FF8000000000000},  // NaN stays
      {0x7FF0000000000000, kCap},                // +infinity
      {0xFFF0000000000000, 0xFFF0000000000000},  // -infinity stays
  };
  for (const Case& c : cases) {
    sim::entity_store::EntityStore store;
    GameEntity e = with_loco(LocomotorKind::Drive);
    e.locomotor->ensure_installed_track_state();
    // The fraction is stored as raw bits and compared as bits below, because a NaN would not
    // compare equal to itself as a double. The false argument selects the drive track; true
    // selects the ship's.
    e.locomotor->store_track_target_fraction_native(false, NativeF64Bits::from_bits(c.fraction));
    e.locomotor->store_track_destination(false, DriveCoord{5, 5, 0});
    store.insert_with_hot(std::move(e), store_test::HotRow{});
    FakeStops host;
    EXPECT_TRUE(commands::stop_active_locomotor(store, host, 3));
    const auto& loco = *store.get(3)->locomotor;
    EXPECT_EQ(loco.track_target_fraction_native(false)->bits(), c.expected) << std::hex << c.fraction;
    // The stop empties the destination but keeps the track state installed, hence a filled outer
    // optional around an empty inner one.
    EXPECT_EQ(loco.track_destination(false), std::optional<std::optional<DriveCoord>>{std::in_place});
  }
}

TEST(MovementCommands, StopsByKind) {
  struct Case {
    LocomotorKind kind;
    std::vector<std::string> calls;
    bool ok;
  };
  // Walk and Mech share walk_stop and hand on its failure. Rocket and Teleport ask no host and
  // still succeed, so an empty call list is the expected result for them.
  const std::vector<Case> cases = {
      {LocomotorKind::Walk, {"walk 3"}, false},    {LocomotorKind::Mech, {"walk 3"}, false},
      {LocomotorKind::Fly, {"fly 3"}, true},       {LocomotorKind::Jumpjet, {"jumpjet 3"}, true},
      {LocomotorKind::Tunnel, {"tunnel 3"}, true}, {LocomotorKind::Rocket, {}, true},
      {LocomotorKind::Teleport, {}, true},
  };
  for (const Case& c : cases) {
    sim::entity_store::EntityStore store;
    store.insert_with_hot(with_loco(c.kind), store_test::HotRow{});
    FakeStops host;
    const auto stopped = commands::stop_active_locomotor(store, host, 3);
    EXPECT_EQ(stopped.has_value(), c.ok) << static_cast<int>(c.kind);
    if (!c.ok) {
      EXPECT_EQ(stopped.error().message(), "retired Walk blocker");
    }
    EXPECT_EQ(host.calls, c.calls) << static_cast<int>(c.kind);
  }
  // With nothing stored under id 3 the stop counts as done, not as an error.
  sim::entity_store::EntityStore store;
  FakeStops host;
  EXPECT_TRUE(commands::stop_active_locomotor(store, host, 3));
}

TEST(MovementCommands, StoppingAHoverDropsADestinationAwayFromItsHead) {
  using sim::locomotion::runtime_payload::HoverRuntime;
  struct Case {
    std::optional<DriveCoord> destination;
    std::optional<DriveCoord> head;
    bool dropped;
  };
  // The two optionals are compared as wholes: a one-lepton difference in z, or only one side being
  // set, counts as being away from the head. When they are equal, or both empty, the destination
  // and the path stay as they were.
  const std::vector<Case> cases = {
      {DriveCoord{1, 2, 3}, DriveCoord{1, 2, 4}, true},
      {DriveCoord{1, 2, 3}, std::nullopt, true},
      {std::nullopt, DriveCoord{1, 2, 3}, true},
      {DriveCoord{1, 2, 3}, DriveCoord{1, 2, 3}, false},
      {std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    sim::entity_store::EntityStore store;
    GameEntity e = with_loco(LocomotorKind::Hover);
    auto* hover = e.locomotor->runtime_payload.get_if<HoverRuntime>();
    hover->destination = c.destination;
    hover->head = c.head;
    // The cursor is left at its default, so the cut lands on the first direction and {4, 4}
    // becomes {255, 4}. In the row without a destination this mark is the only visible sign of the
    // drop.
    e.navigation.path_replay.directions = {4, 4};
    store.insert_with_hot(std::move(e), store_test::HotRow{});
    FakeStops host;
    EXPECT_TRUE(commands::stop_active_locomotor(store, host, 3));
    const GameEntity& after = *store.get(3);
    const auto* stopped = after.locomotor->runtime_payload.get_if<HoverRuntime>();
    EXPECT_EQ(stopped->destination, c.dropped ? std::nullopt : c.destination);
    const std::vector<std::uint8_t> path =
        c.dropped ? std::vector<std::uint8_t>{255, 4} : std::vector<std::uint8_t>{4, 4};
    EXPECT_EQ(after.navigation.path_replay.directions, path);
  }
}

// Host for foot_null_destination that logs its calls in order. It keeps a reference to the store,
// so that the lift can remove the object in the middle of the command; the store must outlive it.
class FakeNull : public commands::NullDestinationHost {
 public:
  explicit FakeNull(sim::entity_store::EntityStore& store) : store_(store) {}
  void lifted_null_destination(std::uint64_t id) override {
    calls.push_back("lifted");
    if (remove_on_lift) store_.remove(id);
  }
  util::Result<void> locomotor_stop_moving(std::uint64_t) override {
    calls.push_back("stop");
    // Imitates a stop that queues follow-up work. With stop_queues at 2 the count rises from 0 to
    // 2 during the call, and the command then queues its finish instead of doing it at once.
    follow_ups += stop_queues;
    if (fail) return util::fail("retired Walk blocker");
    return {};
  }
  std::size_t follow_up_count() const override { return follow_ups; }
  void queue_null_destination_finish(std::uint64_t id) override { calls.push_back("5 " + std::to_string(id)); }
  std::int32_t blockage_path_delay() const override { return 60; }

  std::vector<std::string> calls;
  std::size_t follow_ups = 0;
  std::size_t stop_queues = 0;
  bool fail = false;
  bool remove_on_lift = false;

 private:
  sim::entity_store::EntityStore& store_;
};

TEST(MovementCommands, NullDestination) {
  constexpr auto kAttack = static_cast<std::int32_t>(rules::mission_data::MissionType::Attack);
  using sim::combat::attack_target::EntityTarget;
  using sim::game_entity::EntityCategory;
  using sim::timer::CdTimer;
  struct Case {
    const char* name;
    EntityCategory category;
    std::int32_t mission;
    bool target;
    std::size_t stop_queues;
    std::vector<std::string> calls;
    bool timers_restarted;
  };
  // A mover skips the stop only when it is an aircraft, its mission is Attack and it has a target;
  // dropping any one of the three brings the stop back. The timers still restart for the attacking
  // aircraft, whereas queued follow-ups put the restart off.
  const std::vector<Case> cases = {
      {"a unit stops", EntityCategory::Unit, -1, false, 0, {"lifted", "stop"}, true},
      {"a stop with follow-ups finishes later", EntityCategory::Unit, -1, false, 2, {"lifted", "stop", "5 3"}, false},
      {"an attacking aircraft keeps flying", EntityCategory::Aircraft, kAttack, true, 0, {"lifted"}, true},
      {"an aircraft without a target stops", EntityCategory::Aircraft, kAttack, false, 0, {"lifted", "stop"}, true},
      {"a unit attacking stops", EntityCategory::Unit, kAttack, true, 0, {"lifted", "stop"}, true},
  };
  for (const Case& c : cases) {
    sim::entity_store::EntityStore store;
    GameEntity e = with_loco(LocomotorKind::Walk);
    e.category = c.category;
    e.mission.current = c.mission;
    if (c.target) e.attack_target.target = EntityTarget{40};
    e.navigation.nav_com = NavTargetRef::cell(1, 1);
    e.navigation.pending_destination_setter = true;
    e.navigation.path_runtime.path_blocked = true;
    store.insert_with_hot(std::move(e), store_test::HotRow{});
    // Cleared after the insertion, so that a true value at the end must come from the command
    // itself.
    store.get_mut(3)->names_unread = false;
    FakeNull host(store);
    host.stop_queues = c.stop_queues;
    commands::foot_null_destination(store, host, 3, 77);
    const GameEntity& after = *store.get(3);
    EXPECT_EQ(host.calls, c.calls) << c.name;
    EXPECT_FALSE(after.navigation.nav_com) << c.name;
    EXPECT_FALSE(after.navigation.pending_destination_setter) << c.name;
    EXPECT_TRUE(after.names_unread) << c.name;
    const auto& runtime = after.navigation.path_runtime;
    // Comparing the equality with the flag checks both directions: a finished command must have
    // started the timers at frame 77, with the host's delay of 60 for the blocked one, and a
    // deferred finish must not have.
    EXPECT_EQ(runtime.movement_timer == CdTimer::started(77, 0), c.timers_restarted) << c.name;
    EXPECT_EQ(runtime.blocked_timer == CdTimer::started(77, 60), c.timers_restarted) << c.name;
    EXPECT_EQ(runtime.path_blocked, !c.timers_restarted) << c.name;
  }
}

TEST(MovementCommands, NullDestinationOfAMissingOrRemovedObject) {
  sim::entity_store::EntityStore store;
  FakeNull host(store);
  commands::foot_null_destination(store, host, 3, 1);
  EXPECT_TRUE(host.calls.empty());
  store.insert_with_hot(with_loco(LocomotorKind::Walk), store_test::HotRow{});
  // The object vanishes inside the lift. The command must look it up again afterwards and give up
  // before the stop, which is why only "lifted" is logged.
  host.remove_on_lift = true;
  commands::foot_null_destination(store, host, 3, 1);
  EXPECT_EQ(host.calls, std::vector<std::string>{"lifted"});
}

TEST(MovementCommands, AFailedStopOfANullDestinationIsABrokenInvariant) {
  sim::entity_store::EntityStore store;
  store.insert_with_hot(with_loco(LocomotorKind::Walk), store_test::HotRow{});
  FakeNull host(store);
  host.fail = true;
  // The failure ends the process, and the message carries both the object's id and the host's
  // error. EXPECT_DEATH runs the call in a child process, so the store here isn't changed by it.
  EXPECT_DEATH(commands::foot_null_destination(store, host, 3, 1), "Foot null destination 3: retired Walk blocker");
}

class FakeMoveTo : public commands::MoveToHost {
 public:
  std::uint8_t hover_move_to(std::uint64_t, const DriveCoord& destination) override {
    asked = destination;
    return hover_answer;
  }
  bool owner_is_warping(std::uint64_t) override { return warping; }
  std::uint8_t hover_answer = 0;
  bool warping = false;
  // Stays empty until the hover question is asked, which tells a call that was not made from one
  // made with a zero coordinate.
  std::optional<DriveCoord> asked;
};

TEST(MovementCommands, MoveToByKind) {
  using sim::game_entity::EntityCategory;
  constexpr DriveCoord kTo{700, 800, 0};
  struct Case {
    const char* name;
    LocomotorKind kind;
    EntityCategory category = EntityCategory::Unit;
    bool paralysed = false;
    bool warping = false;
    std::int32_t emp = 0;
    bool dying = false;
    bool moved = true;
  };
  // Paralysis holds the drive and the Mech but not the Walk infantry, and a running death counter
  // holds the unit but not the infantry. Warping holds the ship and the walker alike, and EMP
  // holds even a walker.
  const std::vector<Case> cases = {
      {"drive", LocomotorKind::Drive},
      {"ship", LocomotorKind::Ship},
      {"paralysed drive", LocomotorKind::Drive, EntityCategory::Unit, true, false, 0, false, false},
      {"warping ship", LocomotorKind::Ship, EntityCategory::Unit, false, true, 0, false, false},
      {"walker", LocomotorKind::Walk, EntityCategory::Infantry},
      {"paralysed walker still walks", LocomotorKind::Walk, EntityCategory::Infantry, true},
      {"paralysed mech", LocomotorKind::Mech, EntityCategory::Unit, true, false, 0, false, false},
      {"walker under EMP", LocomotorKind::Walk, EntityCategory::Infantry, false, false, 5, false, false},
      {"dying unit", LocomotorKind::Mech, EntityCategory::Unit, false, false, 0, true, false},
      {"dying infantry walks", LocomotorKind::Walk, EntityCategory::Infantry, false, false, 0, true, true},
      {"warping walker", LocomotorKind::Walk, EntityCategory::Infantry, false, true, 0, false, false},
  };
  for (const Case& c : cases) {
    sim::entity_store::EntityStore store;
    GameEntity e = with_loco(c.kind);
    e.category = c.category;
    if (c.paralysed) e.parasite.paralysis = sim::timer::CdTimer::started(0, 100);
    e.emp.write().remaining = c.emp;
    store_test::HotRow hot{};
    // 0xFFFFFFFF stands for a counter that isn't running; the 4 makes the object count as dying.
    hot.unit_death_counter = c.dying ? 4 : 0xFFFFFFFF;
    store.insert_with_hot(std::move(e), hot);
    FakeMoveTo host;
    host.warping = c.warping;
    EXPECT_FALSE(commands::ground_foot_move_to(store, host, nullptr, 10, 3, NavTargetRef::cell(2, 3), kTo)) << c.name;
    const GameEntity& after = *store.get(3);
    // The NavCom is stored even when the move is refused, so a refusal shows only in the
    // locomotor's destination.
    EXPECT_EQ(after.navigation.nav_com, NavTargetRef::cell(2, 3)) << c.name;
    std::optional<DriveCoord> stored;
    if (c.kind == LocomotorKind::Drive || c.kind == LocomotorKind::Ship) {
      const auto track = after.locomotor->track_destination(c.kind == LocomotorKind::Ship);
      // An uninstalled track and an installed but empty one both leave stored empty, and either
      // counts as not moved.
      if (track) stored = *track;
    } else {
      stored = *after.locomotor->walk_destination();
    }
    EXPECT_EQ(stored == kTo, c.moved) << c.name;
  }
}

TEST(MovementCommands, HoverMoveTo) {
  // Only the answer 2 makes the command return true. The NavCom names an object here, yet the
  // coordinate passed in must reach the host unchanged.
  for (const std::uint8_t answer : {0, 1, 2}) {
    sim::entity_store::EntityStore store;
    store.insert_with_hot(with_loco(LocomotorKind::Hover), store_test::HotRow{});
    store.get_mut(3)->navigation.path_runtime.movement_timer = sim::timer::CdTimer::started(0, 5);
    FakeMoveTo host;
    host.hover_answer = answer;
    EXPECT_EQ(commands::ground_foot_move_to(store, host, nullptr, 10, 3, NavTargetRef::object(8), DriveCoord{1, 2, 3}),
              answer == 2);
    EXPECT_EQ(host.asked, (DriveCoord{1, 2, 3}));
    // The run-out movement timer restarts for one frame.
    EXPECT_EQ(store.get(3)->navigation.path_runtime.movement_timer, sim::timer::CdTimer::started(10, 1));
  }
  sim::entity_store::EntityStore store;
  FakeMoveTo host;
  EXPECT_FALSE(commands::ground_foot_move_to(store, host, nullptr, 10, 3, NavTargetRef::object(8), DriveCoord{}));
  EXPECT_FALSE(host.asked);
}

TEST(MovementCommands, WalkersAimAboveHighBridges) {
  auto cells = path_grid_support::open_cells(4, 1);
  cells[1].bridge_facts.raw_flags = map::bridge_facts::kStructuralBridgeFlag;
  const auto terrain = map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(4, 1, std::move(cells));
  const std::int32_t rise = util::lepton::native_pixel_height_leptons(60);
  struct Case {
    LocomotorKind kind;
    DriveCoord to;
    std::optional<DriveCoord> expected;
  };
  // The lift follows the coordinate, not the NavCom, which is cell (1, 0) in each row. x = 300
  // falls into cell 1 (300 / 256), the bridge, and gains the rise; x = 100 falls into cell 0 and
  // keeps z = 0.
  const std::vector<Case> cases = {
      {LocomotorKind::Walk, {300, 100, 0}, DriveCoord{300, 100, rise}},
      {LocomotorKind::Walk, {100, 100, 0}, DriveCoord{100, 100, 0}},
      {LocomotorKind::Mech, {300, 100, 0}, DriveCoord{300, 100, rise}},
  };
  for (const Case& c : cases) {
    sim::entity_store::EntityStore store;
    GameEntity e = with_loco(c.kind);
    e.category = sim::game_entity::EntityCategory::Infantry;
    store.insert_with_hot(std::move(e), store_test::HotRow{});
    FakeMoveTo host;
    commands::ground_foot_move_to(store, host, &terrain, 10, 3, NavTargetRef::cell(1, 0), c.to);
    EXPECT_EQ(*store.get(3)->locomotor->walk_destination(), c.expected);
  }
  sim::entity_store::EntityStore store;
  GameEntity wrong = with_loco(LocomotorKind::Walk);
  // The kind still says Walk while the payload is a Drive one. This mismatch must end the process
  // instead of quietly losing the destination.
  wrong.locomotor->runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Drive, 0);
  store_test::HotRow alive{};
  // The value of a mover that isn't dying, so that the refusal of dying units can't end the
  // command before it reaches the payload.
  alive.unit_death_counter = 0xFFFFFFFF;
  store.insert_with_hot(std::move(wrong), alive);
  FakeMoveTo host;
  EXPECT_DEATH(
      commands::ground_foot_move_to(store, host, nullptr, 10, 3, NavTargetRef::cell(1, 0), DriveCoord{5, 5, 0}),
      "installed Move_To receiver");
}

}  // namespace
