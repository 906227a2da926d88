/*
 * Checks the decisions around a running drive or ship track: whether a turn may be entered,
 * whether movement may go on this frame, and what happens when the unit comes to rest. The entry
 * checks work on a bare entity. The gates and the rest tails look the entity up in an EntityStore
 * by id, so a test finishes its setup before moving the entity into the store. Fake hosts record
 * the orders they receive, and the tests compare those records with the returned answer.
 */
#include "sim/movement/track_turn.h"

#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <vector>

#include "entity_store_test_support.h"
#include "rules/mission_data.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using rules::mission_data::MissionType;
using sim::components::DriveCoord;
using sim::components::NavTargetRef;
using sim::entity_store::EntityStore;
using sim::entity_store::HotRow;
using sim::game_entity::GameEntity;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::locomotion::track_process::TrackProgress;
using sim::movement::locomotor::LocomotorState;
namespace tt = sim::movement::track_turn;

constexpr std::uint64_t kId = 7;

// The entity carries kId, the id under which the store tests look it up again. With retained false
// the track state is left uninstalled.
GameEntity driver(LocomotorKind kind = LocomotorKind::Drive, bool retained = true) {
  GameEntity e = store_test::entity(kId);
  e.locomotor = LocomotorState{.kind = kind, .runtime_payload = LocomotorRuntimePayload::for_kind(kind, 0)};
  if (retained) e.locomotor->ensure_installed_track_state();
  return e;
}

void path(GameEntity& e, std::vector<std::uint8_t> directions, std::uint16_t cursor = 0) {
  e.navigation.path_replay.directions = std::move(directions);
  e.navigation.path_replay.cursor = cursor;
}

// A direction of 8 is the stop mark and still counts as a direction, while 255 ends the path and
// hides what follows it, as in {255, 8}. A cursor past the end, such as 2 in {2, 8}, must answer
// false to both questions.
TEST(TrackTurn, PathDirectionsBeforeTheEndMark) {
  struct Case {
    std::vector<std::uint8_t> directions;
    std::uint16_t cursor;
    bool has;
    bool stop;
  };
  const Case cases[] = {
      {{}, 0, false, false},   {{3, 255}, 0, true, false}, {{3, 255}, 1, false, false}, {{8, 255}, 0, true, true},
      {{2, 8}, 1, true, true}, {{2, 8}, 2, false, false},  {{255, 8}, 0, false, false},
  };
  for (const Case& c : cases) {
    GameEntity e;
    path(e, c.directions, c.cursor);
    EXPECT_EQ(tt::path_has_direction(e.navigation.path_replay), c.has) << c.cursor;
    EXPECT_EQ(tt::path_at_stop(e.navigation.path_replay), c.stop) << c.cursor;
  }
}

// The rows amount to (valid or at stop) and (not latched or turret). A stop mark stands in for a
// missing valid flag but does not lift the turn latch; a turret lifts the latch but does not
// replace validity.
TEST(TrackTurn, AdmissionByValidityStopAndTurnLatch) {
  struct Case {
    bool valid;
    bool at_stop;
    bool latched;
    bool turret;
    bool admitted;
  };
  const Case cases[] = {
      {true, false, false, false, true},  {true, false, true, false, false},   {true, false, true, true, true},
      {false, true, false, false, true},  {false, false, false, false, false}, {false, true, true, false, false},
      {false, false, false, true, false},
  };
  for (const Case& c : cases) {
    for (const LocomotorKind kind : {LocomotorKind::Drive, LocomotorKind::Ship}) {
      const bool ship = kind == LocomotorKind::Ship;
      GameEntity e = driver(kind);
      const TrackProgress running{.turn_index = 12, .cursor = 4, .reversed = true, .residual = 5};
      e.locomotor->store_track_progress(ship, running);
      e.locomotor->store_track_valid(ship, c.valid);
      e.locomotor->store_track_turn_latched(ship, c.latched);
      if (c.at_stop) path(e, {8, 255});
      EXPECT_EQ(tt::admit_track_entry(e, c.turret), c.admitted) << c.valid << c.at_stop << c.latched << c.turret;
      TrackProgress expected = running;
      // Refusal drops the residual of 5, while turn index, cursor and the reversed flag stay, so
      // the place on the track is not lost.
      if (!c.admitted) expected.residual = 0;
      EXPECT_EQ(e.locomotor->track_progress(ship), expected);
    }
  }
}

// With no turn running the answer is false although the valid flag and the turret would allow
// entry, and the locomotor stays untouched. Missing track state, a hover locomotor and an entity
// without a locomotor are refused as well.
TEST(TrackTurn, AdmissionRefusesWithoutARunningTrack) {
  GameEntity idle = driver();
  idle.locomotor->store_track_valid(false, true);
  const LocomotorState before = *idle.locomotor;
  EXPECT_FALSE(tt::admit_track_entry(idle, true));
  EXPECT_EQ(*idle.locomotor, before);

  GameEntity bare = driver(LocomotorKind::Drive, false);
  EXPECT_FALSE(tt::admit_track_entry(bare, true));
  GameEntity hover = driver(LocomotorKind::Hover, false);
  EXPECT_FALSE(tt::admit_track_entry(hover, true));
  GameEntity none;
  EXPECT_FALSE(tt::admit_track_entry(none, true));
}

// Keeps the orders it is given, so a test can tell a plain refusal from one that also reissues the
// move or drops the unit. reachable can hold an error as a third answer beside yes and no.
class FakeGates final : public tt::TrackGateHost {
 public:
  bool moving = false;
  std::optional<DriveCoord> nav;
  std::expected<bool, util::Error> reachable = true;
  std::vector<DriveCoord> moves;
  mutable std::vector<DriveCoord> prechecked;
  std::vector<std::uint64_t> drops;

  bool is_moving(const GameEntity&) const override { return moving; }
  std::optional<DriveCoord> nav_target_coordinate(const GameEntity&) const override { return nav; }
  void track_move_to(std::uint64_t, const DriveCoord& to) override { moves.push_back(to); }
  std::expected<bool, util::Error> zone_precheck(const GameEntity&, const DriveCoord& to) const override {
    prechecked.push_back(to);
    return reachable;
  }
  void track_zone_drop(std::uint64_t id) override { drops.push_back(id); }
};

// Unload refuses even with motion and a path. A standing unit refuses under Guard, passes with
// path left, and otherwise refuses, reissuing its move if it has a NavCom. A moving unit is
// dropped when the zone precheck answers false, but an error from the precheck lets it pass.
// Enter, or being off the playfield, passes even when the destination is unreachable.
TEST(TrackTurn, MovementGates) {
  const DriveCoord dest{1000, 2000, 0};
  struct Case {
    const char* name;
    MissionType mission;
    bool moving;
    bool path_left;
    bool nav_com;
    bool in_playfield;
    std::expected<bool, util::Error> reachable;
    bool passes;
    bool reissued;
    bool dropped;
  };
  const Case cases[] = {
      {"unload", MissionType::Unload, true, true, true, true, true, false, false, false},
      {"standing guard", MissionType::Guard, false, true, true, true, true, false, false, false},
      {"standing with a path", MissionType::Move, false, true, true, true, true, true, false, false},
      {"standing, no path", MissionType::Move, false, false, true, true, true, false, true, false},
      {"standing, no NavCom", MissionType::Move, false, false, false, true, true, false, false, false},
      {"entering", MissionType::Enter, true, false, false, true, false, true, false, false},
      {"off the playfield", MissionType::Move, true, false, false, false, false, true, false, false},
      {"reachable", MissionType::Guard, true, false, false, true, true, true, false, false},
      {"precheck failed", MissionType::Move, true, false, false, true, std::unexpected(util::Error("no type")), true,
       false, false},
      {"unreachable", MissionType::Move, true, false, false, true, false, false, false, true},
  };
  for (const Case& c : cases) {
    EntityStore store;
    GameEntity e = driver();
    e.mission.current = static_cast<std::int32_t>(c.mission);
    e.in_playfield.value = c.in_playfield;
    e.locomotor->store_track_destination(false, dest);
    if (c.path_left) path(e, {2, 255});
    if (c.nav_com) e.navigation.nav_com = NavTargetRef::cell(3, 4);
    store.insert_with_hot(std::move(e), HotRow{});
    FakeGates host;
    host.moving = c.moving;
    // The host offers a coordinate in every case, so the row without a NavCom shows that the
    // unit's own NavCom is what allows the reissue.
    host.nav = DriveCoord{896, 1152, 0};
    host.reachable = c.reachable;
    EXPECT_EQ(tt::track_movement_gates(store, host, kId), c.passes) << c.name;
    EXPECT_EQ(host.moves.size() == 1, c.reissued) << c.name;
    EXPECT_EQ(host.drops == std::vector<std::uint64_t>{kId}, c.dropped) << c.name;
    // Not every case gets as far as the precheck. Those that do must hand over the track's own
    // destination, not the host's NavCom coordinate.
    if (!host.prechecked.empty()) {
      EXPECT_EQ(host.prechecked.front(), dest) << c.name;
    }
  }
  // The queued mission stands in for a missing current one.
  EntityStore store;
  GameEntity e = driver();
  e.mission.queued = static_cast<std::int32_t>(MissionType::Unload);
  store.insert_with_hot(std::move(e), HotRow{});
  FakeGates host;
  // Set so that standing still can't be the reason for the refusal, which leaves the queued
  // Unload.
  host.moving = true;
  EXPECT_FALSE(tt::track_movement_gates(store, host, kId));
  // An id that is not in the store gives a plain refusal.
  EXPECT_FALSE(tt::track_movement_gates(store, host, kId + 1));
}

TEST(TrackTurn, RestTails) {
  struct Case {
    const char* name;
    double applied;
    bool destination;
    bool head;
    bool path_left;
    bool alive;
    LocomotorKind kind;
    bool zeroed;
  };
  const Case cases[] = {
      {"resting", 0.5, false, false, false, true, LocomotorKind::Drive, true},
      {"resting ship", 0.5, false, false, false, true, LocomotorKind::Ship, true},
      {"already still", 0.0, false, false, false, true, LocomotorKind::Drive, false},
      {"destination", 0.5, true, false, false, true, LocomotorKind::Drive, false},
      {"head", 0.5, false, true, false, true, LocomotorKind::Drive, false},
      {"path left", 0.5, false, false, true, true, LocomotorKind::Drive, false},
      {"dead", 0.5, false, false, false, false, LocomotorKind::Drive, false},
      {"walker", 0.5, false, false, false, true, LocomotorKind::Walk, false},
  };
  for (const Case& c : cases) {
    EntityStore store;
    GameEntity e = driver(c.kind, c.kind != LocomotorKind::Walk);
    const bool ship = c.kind == LocomotorKind::Ship;
    e.foot_speed.set_speed_fraction_native_bits(std::bit_cast<std::uint64_t>(c.applied));
    if (c.destination) e.locomotor->store_track_destination(ship, DriveCoord{1, 1, 0});
    if (c.head) e.locomotor->store_track_head(ship, DriveCoord{1, 1, 0});
    if (c.path_left) path(e, {2, 255});
    e.lifecycle.object_alive = c.alive;
    store.insert_with_hot(std::move(e), HotRow{});
    EXPECT_EQ(tt::track_rest_speed_tail(store, kId), c.zeroed) << c.name;
    // The entity was moved into the store, so the value has to be read back from there.
    const double after = std::bit_cast<double>(store.get(kId)->foot_speed.native_applied_fraction());
    EXPECT_EQ(after, c.zeroed ? 0.0 : c.applied) << c.name;
  }
}

class FakePending final : public tt::PendingOrderHost {
 public:
  std::vector<std::uint64_t> completed;
  void complete_pending_order(std::uint64_t id) override { completed.push_back(id); }
};

// Completion depends on being alive and on a Drive or Ship locomotor. The track state is left
// uninstalled, which shows that it is no condition. The host must get the unit's id exactly once.
TEST(TrackTurn, ProcessRestTailCompletesPendingOrders) {
  struct Case {
    LocomotorKind kind;
    bool alive;
    bool ran;
  };
  const Case cases[] = {{LocomotorKind::Drive, true, true},
                        {LocomotorKind::Ship, true, true},
                        {LocomotorKind::Drive, false, false},
                        {LocomotorKind::Hover, true, false}};
  for (const Case& c : cases) {
    EntityStore store;
    GameEntity e = driver(c.kind, false);
    e.lifecycle.object_alive = c.alive;
    store.insert_with_hot(std::move(e), HotRow{});
    FakePending host;
    EXPECT_EQ(tt::track_process_rest_tail(store, host, kId), c.ran);
    EXPECT_EQ(host.completed, c.ran ? std::vector<std::uint64_t>{kId} : std::vector<std::uint64_t>{});
  }
  EntityStore empty;
  FakePending host;
  EXPECT_FALSE(tt::track_process_rest_tail(empty, host, kId));
}

}  // namespace
