/*
 * Checks how an object's active locomotor and the ones stashed beneath it are swapped, queried and
 * kept in step with cell occupation. A locomotor may carry a stash, which may carry another, and
 * the functions under test either walk that chain or unwrap its top. Some take the object
 * directly, others an OwnerWorld with store, host and frame, and reach the object by id. The fake
 * host supplies the answers the code asks for and records the calls made to it. Admission is
 * decided before a piggyback is ended, and a Drive can be put over a teleporter only once a
 * Jumpjet above it is gone.
 */
#include "sim/movement/locomotor_owner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::entity_store::EntityStore;
using sim::game_entity::GameEntity;
using sim::locomotion::jumpjet_movement::JumpjetRuntime;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::locomotion::runtime_payload::WalkRuntime;
using sim::locomotion::teleport_movement::ChronoWarp;
using sim::locomotion::teleport_movement::TeleportPhase;
using sim::locomotion::teleport_movement::TeleportRuntime;
using sim::locomotion::teleport_movement::TeleportState;
using sim::movement::locomotor::LocomotorState;
using sim::movement::locomotor::MovementLayer;
using sim::movement::locomotor::StashedLocomotor;
using sim::movement::locomotor_owner::begin_drive_for_teleporter;
using sim::movement::locomotor_owner::CellXy;
using sim::movement::locomotor_owner::end_piggyback;
using sim::movement::locomotor_owner::locomotor_mark_all_occupation_bits;
using sim::movement::locomotor_owner::locomotor_occupation_cleared;
using sim::movement::locomotor_owner::LocomotorOwnerHost;
using sim::movement::locomotor_owner::owner_is_warping;
using sim::movement::locomotor_owner::OwnerWorld;
using sim::movement::locomotor_owner::piggyback_end_admitted;
using sim::movement::locomotor_owner::PiggybackEnd;
using sim::movement::locomotor_owner::try_end_piggyback;

// Stands in for the surrounding game. By default the object is at rest, owned by a computer and a
// resource gatherer, so a test sets only what it wants to differ.
class FakeHost : public LocomotorOwnerHost {
 public:
  bool moving = false;
  // Three answers are possible: true for a human, false for a computer, and empty when there is no
  // house. Code that treats empty as false would mistake an unowned object for a computer's.
  std::optional<bool> human = false;
  bool gatherer = true;
  std::vector<std::string> calls;

  bool is_moving(std::uint64_t) override { return moving; }
  std::optional<bool> owner_is_human(std::uint64_t) override { return human; }
  bool type_is_resource_gatherer(std::uint64_t) override { return gatherer; }
  void queue_mission(std::uint64_t, std::int32_t mission, std::int32_t frame) override {
    calls.push_back("mission " + std::to_string(mission) + " at " + std::to_string(frame));
  }
  void track_apply_occupation(std::uint64_t, bool ship, bool mark) override {
    calls.push_back(std::string(ship ? "ship" : "drive") + (mark ? " mark" : " clear"));
  }
  void clear_raw_receiver_at(std::uint64_t, const DriveCoord& at) override {
    calls.push_back("raw " + std::to_string(at.x) + "," + std::to_string(at.y) + "," + std::to_string(at.z));
  }
  void release_walk_occupation(std::uint64_t) override { calls.push_back("walk"); }
  void release_teleport_occupation(std::uint64_t) override { calls.push_back("teleport"); }
  void release_jumpjet_occupation(std::uint64_t) override { calls.push_back("jumpjet"); }
  std::vector<CellXy> track_occupation_cleared(std::uint64_t, bool ship) override {
    // The two x values, 9 for a ship and 4 for a drive, exist only to show which flag was passed.
    return {{static_cast<std::int16_t>(ship ? 9 : 4), 1}};
  }
};

// The payload is built for the same kind, so asking it for that kind's runtime gives a usable
// pointer. The helpers and tests below dereference it without a check and depend on this.
LocomotorState state_of(LocomotorKind kind) {
  LocomotorState s;
  s.kind = kind;
  s.runtime_payload = LocomotorRuntimePayload::for_kind(kind, 0);
  return s;
}

// `top` in force over `beneath`.
LocomotorState over(LocomotorState top, LocomotorState beneath) {
  top.piggyback = StashedLocomotor(std::move(beneath));
  return top;
}

// The warp countdown and the chrono state are set independently, so a test can drive one without
// the other. Since warped_out is stored in the chrono record, it has no effect unless a chrono
// state is given.
LocomotorState teleport(std::optional<TeleportState> warp, std::optional<std::uint8_t> chrono_state,
                        bool warped_out = false) {
  LocomotorState s = state_of(LocomotorKind::Teleport);
  auto* t = s.runtime_payload.get_if<TeleportRuntime>();
  t->warp = warp;
  if (chrono_state) {
    ChronoWarp chrono;
    chrono.state = *chrono_state;
    chrono.warped_out = warped_out;
    t->chrono = chrono;
  }
  return s;
}

// Both the delay phase and a started timer are set. The phase matters by itself: the same timer in
// the Relocate phase does not count as warping.
TeleportState running_warp() {
  TeleportState warp;
  warp.phase = TeleportPhase::ChronoDelay;
  warp.delay_timer = sim::timer::CdTimer::started(0, 30);
  return warp;
}

GameEntity object_with(std::optional<LocomotorState> locomotor, bool warped_out = false) {
  GameEntity e;
  e.stable_id = 11;
  e.category = map::entities::EntityCategory::Unit;
  // The coordinates come back in later expectations: 1000,1000,300 is where a hover clears its
  // cell, and 300 is the height that must survive the end of a piggyback.
  e.position.put_location({1000, 1000, 300});
  e.locomotor = std::move(locomotor);
  e.being_warped_out = warped_out;
  return e;
}

TEST(LocomotorOwner, WarpingByCountdownChronoStateAndFlag) {
  TeleportState relocate = running_warp();
  relocate.phase = TeleportPhase::Relocate;
  struct Case {
    const char* name;
    std::optional<LocomotorState> locomotor;
    bool warped_out;
    bool warping;
  };
  // A chrono state of 1, 3 or 4 counts as warping here, and 2 means done. An active teleporter in
  // state 0 leaves the answer to the object's own flag. In the stash, 2 lets the search go on to
  // the next locomotor, while 0 stops it, so a warping one further down is not seen.
  const Case cases[] = {
      {"no locomotor, flag clear", std::nullopt, false, false},
      {"no locomotor, flag set", std::nullopt, true, true},
      {"drive over a running warp", over(state_of(LocomotorKind::Drive), teleport(running_warp(), std::nullopt)), false,
       true},
      {"drive over a warp not yet delayed", over(state_of(LocomotorKind::Drive), teleport(relocate, std::nullopt)),
       false, false},
      {"active teleporter idle", teleport(std::nullopt, 0), true, true},
      {"active teleporter idle, flag clear", teleport(std::nullopt, 0), false, false},
      {"active teleporter warping", teleport(std::nullopt, 3), false, true},
      {"active teleporter done", teleport(std::nullopt, 2), false, false},
      {"stashed teleporter warping", over(state_of(LocomotorKind::Drive), teleport(std::nullopt, 4)), false, true},
      {"first stashed done, the next warping",
       over(state_of(LocomotorKind::Drive), over(teleport(std::nullopt, 2), teleport(std::nullopt, 1))), false, true},
      {"first stashed idle ends the search",
       over(state_of(LocomotorKind::Drive), over(teleport(std::nullopt, 0), teleport(std::nullopt, 1))), false, false},
  };
  for (const Case& c : cases) EXPECT_EQ(owner_is_warping(object_with(c.locomotor, c.warped_out)), c.warping) << c.name;
}

TEST(LocomotorOwner, PiggybackEndAdmission) {
  LocomotorState driving = state_of(LocomotorKind::Drive);
  // Installs the track state that the next case writes through; without it there would be no
  // retained track to set a turn index on. The copy is taken afterwards, so the idle drive stays
  // off the track.
  driving.ensure_installed_track_state();
  LocomotorState on_track = driving;
  on_track.runtime_payload.get_if<sim::locomotion::drive_locomotion::DriveRuntime>()->retained->track.turn_index = 3;
  LocomotorState busy_jet = state_of(LocomotorKind::Jumpjet);
  busy_jet.runtime_payload.get_if<JumpjetRuntime>()->moving = true;
  LocomotorState stepping = state_of(LocomotorKind::Walk);
  stepping.runtime_payload.get_if<WalkRuntime>()->animation_moving = true;
  const LocomotorState beneath = teleport(std::nullopt, std::nullopt);

  struct Case {
    const char* name;
    LocomotorState locomotor;
    bool moving;
    std::optional<sim::locomotor_lift::LocomotorLift> lift;
    bool admitted;
  };
  using Lift = sim::locomotor_lift::LocomotorLift;
  // Every admitted case has a stash; the first row shows that an idle drive without one is
  // refused. A teleporter must be in state 2 and not warped out. A swap in progress blocks each
  // kind tried with it, but a Jumpjet gets through once may_end is set as well.
  const Case cases[] = {
      {"no stash", state_of(LocomotorKind::Drive), false, std::nullopt, false},
      {"idle drive", over(driving, beneath), false, std::nullopt, true},
      {"drive on a track", over(on_track, beneath), false, std::nullopt, false},
      {"drive still moving", over(driving, beneath), true, std::nullopt, false},
      {"drive while the lift swaps", over(driving, beneath), false, Lift{true, false, {}, {}}, false},
      {"teleporter done", over(teleport(std::nullopt, 2), beneath), false, std::nullopt, true},
      {"teleporter done but warped out", over(teleport(std::nullopt, 2, true), beneath), false, std::nullopt, false},
      {"teleporter warping", over(teleport(std::nullopt, 3), beneath), false, std::nullopt, false},
      {"idle jumpjet", over(state_of(LocomotorKind::Jumpjet), beneath), false, std::nullopt, true},
      {"jumpjet swapping", over(state_of(LocomotorKind::Jumpjet), beneath), false, Lift{true, false, {}, {}}, false},
      {"jumpjet swapping, may end", over(state_of(LocomotorKind::Jumpjet), beneath), false, Lift{true, true, {}, {}},
       true},
      {"busy jumpjet", over(busy_jet, beneath), false, std::nullopt, false},
      {"resting walker", over(state_of(LocomotorKind::Walk), beneath), false, std::nullopt, true},
      {"stepping walker", over(stepping, beneath), false, std::nullopt, false},
      {"resting walker under a swap", over(state_of(LocomotorKind::Walk), beneath), false, Lift{true, false, {}, {}},
       false},
  };
  for (const Case& c : cases) {
    GameEntity e = object_with(c.locomotor);
    // Cases without a lift leave the object's record untouched, so absence is tested as well as a
    // lift that is present but blocking.
    if (c.lift) e.lift.write() = *c.lift;
    FakeHost host;
    // The host's answer about movement is separate from the locomotor's own state: a drive with no
    // track is still refused while the host says it moves.
    host.moving = c.moving;
    EXPECT_EQ(piggyback_end_admitted(e, host), c.admitted) << c.name;
  }
}

TEST(LocomotorOwner, EndingRestoresTheStashOnTheCurrentLayerAndHeight) {
  LocomotorState jet = state_of(LocomotorKind::Jumpjet);
  jet.layer = MovementLayer::Air;
  LocomotorState walk = state_of(LocomotorKind::Walk);
  walk.layer = MovementLayer::Ground;
  // The two layers differ on purpose. The walker was stashed on the ground but takes over from a
  // Jumpjet in the air, so the layer in force must win over the stashed one, or the object would
  // change layer in mid-air.
  GameEntity e = object_with(over(jet, walk));
  e.seldom->drop_credit.manipulated_by = 5;
  e.seldom->drop_credit.being_manipulated = true;
  e.lift.write() = {true, false, {}, {}};
  EXPECT_EQ(end_piggyback(e, nullptr), (PiggybackEnd{true, true}));
  ASSERT_TRUE(e.locomotor);
  EXPECT_EQ(e.locomotor->kind, LocomotorKind::Walk);
  EXPECT_EQ(e.locomotor->layer, MovementLayer::Air);
  EXPECT_FALSE(e.locomotor->piggyback);
  EXPECT_EQ(e.position.exact_z_leptons, 300);
  EXPECT_FALSE(e.lift->swap_active);
  // Only the manipulator's id is dropped. The being_manipulated mark outlives the piggyback, so
  // the two must not be treated as one value.
  EXPECT_EQ(e.seldom->drop_credit.manipulated_by, std::nullopt);
  EXPECT_TRUE(e.seldom->drop_credit.being_manipulated);

  // A jumpjet without a lift gets an empty one; nothing to restore.
  GameEntity alone = object_with(state_of(LocomotorKind::Jumpjet));
  // With no stash both result flags are false and the Jumpjet stays in force, so calling this on a
  // plain locomotor is harmless.
  EXPECT_EQ(end_piggyback(alone, nullptr), (PiggybackEnd{false, false}));
  EXPECT_TRUE(alone.lift.is_present());
  EXPECT_EQ(alone.locomotor->kind, LocomotorKind::Jumpjet);
}

TEST(LocomotorOwner, LiftedComputerHarvesterGoesBackToHarvest) {
  struct Case {
    const char* name;
    std::optional<bool> human;
    bool gatherer;
    bool harvest;
  };
  // The mission needs an owner known to be a computer and a gatherer type. The piggyback ends in
  // all four cases; only the queued mission differs.
  const Case cases[] = {
      {"computer harvester", false, true, true},
      {"human harvester", true, true, false},
      {"no house", std::nullopt, true, false},
      {"not a harvester", false, false, false},
  };
  for (const Case& c : cases) {
    EntityStore store;
    GameEntity e = object_with(over(state_of(LocomotorKind::Jumpjet), state_of(LocomotorKind::Drive)));
    // The swap is already over and may_end is set, so admission passes and the cases depend on the
    // owner and type alone.
    e.lift.write() = {false, true, {}, {}};
    const std::uint64_t id = store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
    FakeHost host;
    host.human = c.human;
    host.gatherer = c.gatherer;
    // The last value is the current frame, which the host receives with the mission: mission 10 at
    // 77.
    OwnerWorld world{store, nullptr, host, 77};
    EXPECT_TRUE(try_end_piggyback(world, id)) << c.name;
    EXPECT_EQ(store.get(id)->locomotor->kind, LocomotorKind::Drive) << c.name;
    EXPECT_EQ(host.calls, c.harvest ? std::vector<std::string>{"mission 10 at 77"} : std::vector<std::string>{})
        << c.name;
  }
  // Not admitted: nothing ends.
  EntityStore store;
  LocomotorState busy = state_of(LocomotorKind::Jumpjet);
  // A moving Jumpjet is not admitted, so the call returns false and the Jumpjet stays on top with
  // its Drive still stashed.
  busy.runtime_payload.get_if<JumpjetRuntime>()->moving = true;
  const std::uint64_t id =
      store.insert_with_hot(object_with(over(busy, state_of(LocomotorKind::Drive))), sim::entity_store::HotRow{});
  FakeHost host;
  OwnerWorld world{store, nullptr, host, 77};
  EXPECT_FALSE(try_end_piggyback(world, id));
  EXPECT_EQ(store.get(id)->locomotor->kind, LocomotorKind::Jumpjet);
}

TEST(LocomotorOwner, DriveOverATeleporter) {
  EntityStore store;
  FakeHost host;
  OwnerWorld world{store, nullptr, host, 5};

  // The layer, hover flag and movement zone are set so that a Drive built from defaults alone
  // could be told apart from one that carries these values over.
  LocomotorState porter = teleport(std::nullopt, std::nullopt);
  porter.layer = MovementLayer::Bridge;
  porter.balloon_hover = true;
  porter.movement_zone = rules::locomotor_type::MovementZone::Amphibious;
  const std::uint64_t alone = store.insert_with_hot(object_with(porter), sim::entity_store::HotRow{});
  EXPECT_TRUE(begin_drive_for_teleporter(world, alone));
  const LocomotorState& driving = *store.get(alone)->locomotor;
  EXPECT_EQ(driving.kind, LocomotorKind::Drive);
  EXPECT_TRUE(driving.powered);
  EXPECT_EQ(driving.layer, MovementLayer::Bridge);
  EXPECT_TRUE(driving.balloon_hover);
  EXPECT_EQ(driving.movement_zone, rules::locomotor_type::MovementZone::Amphibious);
  ASSERT_TRUE(driving.piggyback);
  // The stash must equal the whole teleporter state, not just its kind, so nothing is lost while
  // the Drive is in force.
  EXPECT_EQ(*driving.piggyback, porter);

  // Already driving: unchanged.
  const LocomotorState before = driving;
  EXPECT_TRUE(begin_drive_for_teleporter(world, alone));
  EXPECT_EQ(*store.get(alone)->locomotor, before);

  // The innermost locomotor must be a teleporter.
  const std::uint64_t walker =
      store.insert_with_hot(object_with(state_of(LocomotorKind::Walk)), sim::entity_store::HotRow{});
  // A walker has no teleporter at the bottom of its chain, so the call returns false and the
  // locomotor is left as it was.
  EXPECT_FALSE(begin_drive_for_teleporter(world, walker));
  EXPECT_EQ(store.get(walker)->locomotor->kind, LocomotorKind::Walk);

  // A jumpjet piggyback over the teleporter that may end ends first.
  const std::uint64_t jet =
      store.insert_with_hot(object_with(over(state_of(LocomotorKind::Jumpjet), teleport(std::nullopt, std::nullopt))),
                            sim::entity_store::HotRow{});
  // The chain goes from Jumpjet over Teleport to Drive over Teleport. If the Jumpjet were kept,
  // the Drive would sit on top of it and the teleporter would be one level too deep, which the
  // last check rules out.
  EXPECT_TRUE(begin_drive_for_teleporter(world, jet));
  const LocomotorState& jet_drive = *store.get(jet)->locomotor;
  EXPECT_EQ(jet_drive.kind, LocomotorKind::Drive);
  ASSERT_TRUE(jet_drive.piggyback);
  EXPECT_EQ(jet_drive.piggyback->kind, LocomotorKind::Teleport);
  EXPECT_FALSE(jet_drive.piggyback->piggyback);
}

TEST(LocomotorOwner, OccupationMarksByKind) {
  struct Case {
    std::optional<LocomotorKind> kind;
    bool mark;
    std::vector<std::string> calls;
  };
  // Walk, Teleport, Jumpjet and an object without a locomotor share one clearing path. It releases
  // all three kinds of occupation in this order, whatever the kind in force.
  const std::vector<std::string> release = {"walk", "teleport", "jumpjet"};
  // Tracked kinds go through the host for marking and clearing alike, with a flag telling ship
  // from drive. A Hover adds nothing when marking and clears at the object's own location. Fly and
  // Rocket make no host call when clearing, nor does a Jumpjet when marking.
  const Case cases[] = {
      {LocomotorKind::Drive, true, {"drive mark"}},
      {LocomotorKind::Ship, false, {"ship clear"}},
      {LocomotorKind::Hover, true, {}},
      {LocomotorKind::Hover, false, {"raw 1000,1000,300"}},
      {LocomotorKind::Fly, false, {}},
      {LocomotorKind::Rocket, false, {}},
      {LocomotorKind::Walk, false, release},
      {LocomotorKind::Teleport, false, release},
      {LocomotorKind::Jumpjet, true, {}},
      {std::nullopt, false, release},
  };
  for (const Case& c : cases) {
    EntityStore store;
    const std::uint64_t id =
        store.insert_with_hot(object_with(c.kind ? std::optional<LocomotorState>(state_of(*c.kind)) : std::nullopt),
                              sim::entity_store::HotRow{});
    FakeHost host;
    OwnerWorld world{store, nullptr, host, 0};
    locomotor_mark_all_occupation_bits(world, id, c.mark);
    EXPECT_EQ(host.calls, c.calls) << (c.kind ? static_cast<int>(*c.kind) : -1) << c.mark;
  }
  // A mech clears at its walk head when it has one.
  EntityStore store;
  LocomotorState mech = state_of(LocomotorKind::Mech);
  // The head is set away from the object's location of 1000,1000,300, so the expected 1200,900,0
  // can only have come from the head.
  mech.runtime_payload.get_if<WalkRuntime>()->head = DriveCoord{1200, 900, 0};
  const std::uint64_t id = store.insert_with_hot(object_with(mech), sim::entity_store::HotRow{});
  FakeHost host;
  OwnerWorld world{store, nullptr, host, 0};
  locomotor_mark_all_occupation_bits(world, id, false);
  EXPECT_EQ(host.calls, std::vector<std::string>{"raw 1200,900,0"});
}

TEST(LocomotorOwner, ClearedCellsOnlyForTracks) {
  EntityStore store;
  FakeHost host;
  OwnerWorld world{store, nullptr, host, 0};
  const auto add = [&](LocomotorKind kind) {
    return store.insert_with_hot(object_with(state_of(kind)), sim::entity_store::HotRow{});
  };
  // Cells 4 and 9 are the fake's answers passed through unchanged. A Hover yields an empty list,
  // even though the fake would return a cell if asked.
  EXPECT_EQ(locomotor_occupation_cleared(world, add(LocomotorKind::Drive)), (std::vector<CellXy>{{4, 1}}));
  EXPECT_EQ(locomotor_occupation_cleared(world, add(LocomotorKind::Ship)), (std::vector<CellXy>{{9, 1}}));
  EXPECT_TRUE(locomotor_occupation_cleared(world, add(LocomotorKind::Hover)).empty());
}

}  // namespace
