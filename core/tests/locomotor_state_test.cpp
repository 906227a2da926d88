/*
 * Exercises a locomotor state from its creation out of an object type, through the queries each
 * kind answers, to the chain of layers stashed beneath it. Starting a piggyback puts a new kind on
 * top and moves the old state into the stash; the track and teleport calls then search down that
 * chain for a layer they fit. Coordinate queries return an optional inside an optional: an empty
 * outer one means this state cannot answer, an empty inner one means it answers that there is no
 * coordinate. Track state must be installed with ensure_installed_track_state before the track
 * calls can find it. The last tests cover the power-off fallback and the rules for moving now.
 */
#include "sim/game_entity/motion/locomotor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "rules/object_type.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using rules::locomotor_type::MovementZone;
using rules::locomotor_type::SpeedType;
using rules::object_type::ObjectCategory;
using rules::object_type::ObjectType;
using sim::components::DriveCoord;
using sim::locomotion::drive_locomotion::DriveRuntime;
using sim::locomotion::drive_locomotion::ShipRuntime;
using sim::locomotion::runtime_payload::HoverRuntime;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::locomotion::runtime_payload::WalkRuntime;
using sim::locomotion::teleport_movement::TeleportPhase;
using sim::locomotion::teleport_movement::TeleportRuntime;
using sim::locomotion::teleport_movement::TeleportState;
using sim::movement::locomotor::LocomotorReadyState;
using sim::movement::locomotor::LocomotorState;
using sim::movement::locomotor::MovementLayer;
using sim::movement::locomotor::StashedLocomotor;
namespace ready = sim::movement::locomotor::ready_state;

// Kind and category vary while the other values stay fixed, so the tests can check that
// from_object_type copies precisely these.
ObjectType type_of(LocomotorKind kind, ObjectCategory category = ObjectCategory::Vehicle) {
  ObjectType type;
  type.category = category;
  type.movement.locomotor = kind;
  type.movement.speed_type = SpeedType::Track;
  type.movement.movement_zone = MovementZone::Crusher;
  type.movement.balloon_hover = true;
  return type;
}

// An answer that holds no coordinate, as opposed to no answer.
const std::optional<std::optional<DriveCoord>> kAnsweredNone(std::in_place, std::nullopt);

// A state built from a type has no retained track state yet. The ensure call installs it, and
// without it the tests that store track values or read retained would have nothing to work on.
LocomotorState driving(std::int32_t frame = 0) {
  LocomotorState s = LocomotorState::from_object_type(type_of(LocomotorKind::Drive), frame);
  s.ensure_installed_track_state();
  return s;
}

TEST(LocomotorState, FromObjectTypeCopiesTheTypeAndPicksTheLayer) {
  struct Case {
    LocomotorKind kind;
    MovementLayer layer;
  };
  const Case cases[] = {
      {LocomotorKind::Drive, MovementLayer::Ground},    {LocomotorKind::Hover, MovementLayer::Ground},
      {LocomotorKind::Walk, MovementLayer::Ground},     {LocomotorKind::Fly, MovementLayer::Air},
      {LocomotorKind::Teleport, MovementLayer::Ground}, {LocomotorKind::Ship, MovementLayer::Ground},
      {LocomotorKind::Jumpjet, MovementLayer::Air},     {LocomotorKind::Rocket, MovementLayer::Air},
      {LocomotorKind::Tunnel, MovementLayer::Ground},   {LocomotorKind::Mech, MovementLayer::Ground},
  };
  // Fly, Jumpjet and Rocket start in the air and the other seven kinds on the ground. The kind
  // alone decides this, as everything else in the type is the same in each round.
  for (const Case& c : cases) {
    const LocomotorState s = LocomotorState::from_object_type(type_of(c.kind), 12);
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.layer, c.layer) << static_cast<int>(c.kind);
    EXPECT_TRUE(s.powered);
    EXPECT_FALSE(s.piggyback);
    EXPECT_TRUE(s.balloon_hover);
    EXPECT_EQ(s.speed_type, SpeedType::Track);
    EXPECT_EQ(s.movement_zone, MovementZone::Crusher);
    EXPECT_TRUE(s.runtime_payload.matches(c.kind));
  }
}

TEST(LocomotorState, FromObjectTypeSeedsTheRuntimeFromTheType) {
  ObjectType jumpjet = type_of(LocomotorKind::Jumpjet);
  // Too low a height is raised: 100 comes out as 208.
  jumpjet.movement.jumpjet_params.height = 100;
  // The turn rate is limited to 127 before it is scaled, so 200 gives 127 * 256 = 32512 and not
  // 51200, which would not fit a signed 16-bit number.
  jumpjet.movement.jumpjet_params.turn_rate = 200;
  // The type stores speed with 16 fractional bits, and the runtime takes the whole part: 9 << 16
  // becomes 9.
  jumpjet.movement.jumpjet_params.speed = 9 << 16;
  // The runtime is copied out within this statement because the pointer leads into a temporary
  // state that is gone once the statement ends.
  const auto jj = *LocomotorState::from_object_type(jumpjet, 0).jumpjet_runtime();
  EXPECT_EQ(jj.params.height, 208);
  EXPECT_EQ(jj.params.speed, 9);
  EXPECT_EQ(jj.flight.facing.rot_per_frame, 127 * 256);

  ObjectType aircraft = type_of(LocomotorKind::Fly, ObjectCategory::Aircraft);
  aircraft.movement.airport_bound = true;
  ObjectType vehicle = aircraft;
  vehicle.category = ObjectCategory::Vehicle;
  // The airport flag counts only together with the Aircraft category. Both types have it set, yet
  // the vehicle's runtime comes out unbound.
  const auto bound = [](const ObjectType& type) {
    return LocomotorState::from_object_type(type, 0)
        .runtime_payload.get_if<sim::locomotion::fly_height::FlyRuntime>()
        ->airport_bound;
  };
  EXPECT_TRUE(bound(aircraft));
  EXPECT_FALSE(bound(vehicle));

  ObjectType hover = type_of(LocomotorKind::Hover);
  // Hover doubles the type's rate before limiting it: 5 becomes 10, while 90 becomes 180 and is
  // cut to 127. Both are then scaled by 256.
  hover.combat.rot = 5;
  EXPECT_EQ(LocomotorState::from_object_type(hover, 0).runtime_payload.get_if<HoverRuntime>()->facing.rot_per_frame,
            10 * 256);
  hover.combat.rot = 90;
  EXPECT_EQ(LocomotorState::from_object_type(hover, 0).runtime_payload.get_if<HoverRuntime>()->facing.rot_per_frame,
            127 * 256);
}

TEST(LocomotorState, WalkQueriesAnswerForWalkersAndMechsOnly) {
  LocomotorState mech = LocomotorState::from_object_type(type_of(LocomotorKind::Mech), 0);
  // A Mech carries the walk runtime, so it answers false here and not an empty optional.
  EXPECT_EQ(mech.walk_is_moving(), std::optional<bool>(false));
  // An all-zero coordinate means no destination. The move still marks the mech as moving, which is
  // why the two queries below disagree.
  mech.mech_move_to(DriveCoord{0, 0, 0});
  EXPECT_EQ(mech.walk_is_moving(), std::optional<bool>(true));
  EXPECT_EQ(mech.walk_destination(), kAnsweredNone);
  mech.mech_move_to(DriveCoord{300, 400, 0});
  EXPECT_EQ(mech.walk_destination(), std::optional<std::optional<DriveCoord>>(DriveCoord{300, 400, 0}));

  LocomotorState walker = LocomotorState::from_object_type(type_of(LocomotorKind::Walk), 0);
  walker.mech_move_to(DriveCoord{1, 1, 0});  // mechs only
  EXPECT_EQ(walker.walk_is_moving(), std::optional<bool>(false));
  walker.set_walk_destination(DriveCoord{10, 20, 0});
  EXPECT_EQ(walker.walk_is_moving(), std::optional<bool>(true));
  // While a step head is set the walker still counts as moving, even after its destination is
  // cleared by the zero coordinate.
  walker.runtime_payload.get_if<WalkRuntime>()->head = DriveCoord{5, 5, 0};
  walker.set_walk_destination(DriveCoord{0, 0, 0});
  EXPECT_EQ(walker.walk_destination(), kAnsweredNone);
  EXPECT_EQ(walker.walk_is_moving(), std::optional<bool>(true));
  // With the head gone as well, clearing the destination finally stops the walker.
  walker.runtime_payload.get_if<WalkRuntime>()->head.reset();
  walker.set_walk_destination(std::nullopt);
  EXPECT_EQ(walker.walk_is_moving(), std::optional<bool>(false));
  // The walker does have a walk runtime, so the query answers, but with no head inside. That
  // differs from the empty answers of the mismatched state below.
  EXPECT_EQ(walker.step_head(), kAnsweredNone);

  // A kind whose payload is not the walk runtime answers none.
  LocomotorState mismatched{.kind = LocomotorKind::Walk,
                            .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Drive, 0)};
  EXPECT_FALSE(mismatched.walk_is_moving());
  EXPECT_FALSE(mismatched.step_head());
  EXPECT_FALSE(driving().walk_is_moving());
}

TEST(LocomotorState, TrackStateIsReachedThroughTheStash) {
  LocomotorState s = driving();
  // The first argument of the track calls selects the family: false for Drive, true for Ship.
  ASSERT_TRUE(s.store_track_destination(false, DriveCoord{512, 768, 0}));
  EXPECT_TRUE(s.begin_piggyback(LocomotorKind::Teleport, 5));
  EXPECT_EQ(s.active_kind(), LocomotorKind::Teleport);
  // The new top takes over the layer and speed type of the state it covers.
  EXPECT_EQ(s.layer, MovementLayer::Ground);
  EXPECT_EQ(s.speed_type, SpeedType::Track);
  EXPECT_EQ(s.track_destination(false), std::optional<std::optional<DriveCoord>>(DriveCoord{512, 768, 0}));
  EXPECT_TRUE(s.store_track_valid(false, true));
  // Reads the stashed layer directly, to show that the write landed in the Drive runtime beneath
  // and not in some new state on the Teleport layer.
  EXPECT_EQ(s.piggyback->runtime_payload.get_if<DriveRuntime>()->retained->track_valid, true);
  EXPECT_EQ(s.track_valid(false), std::optional<bool>(true));
  EXPECT_TRUE(s.store_drive_straight(true));
  EXPECT_EQ(s.drive_straight(), std::optional<bool>(true));
  // No ship layer anywhere.
  EXPECT_FALSE(s.store_track_valid(true, true));
  EXPECT_FALSE(s.has_track_state(true));

  // A Drive top layer without the drive payload selects nothing, although a
  // drive layer lies beneath it.
  LocomotorState top{.kind = LocomotorKind::Drive,
                     .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Walk, 0)};
  top.piggyback = StashedLocomotor(driving());
  // The search stops at a top layer whose kind fits, even if its payload does not. The store
  // reports false and the Drive layer below stays as it was.
  EXPECT_FALSE(top.store_track_destination(false, DriveCoord{1, 2, 3}));
  EXPECT_FALSE(top.track_destination(false));
}

TEST(LocomotorState, ShipStateAndTheReset) {
  LocomotorState ship = LocomotorState::from_object_type(type_of(LocomotorKind::Ship), 0);
  // A ship starts without track state just like a Drive, and only the ensure call on the next line
  // makes it selectable.
  EXPECT_FALSE(ship.has_track_state(true));
  EXPECT_TRUE(ship.ensure_installed_track_state());
  const auto& retained = *ship.runtime_payload.get_if<ShipRuntime>()->retained;
  EXPECT_FALSE(retained.track_valid);
  // A fresh track holds the largest 32-bit index, not 0, so a zero-filled track is not the same as
  // a fresh one.
  EXPECT_EQ(retained.track.turn_index, 0xFFFFFFFFu);
  EXPECT_TRUE(ship.store_track_turn_latched(true, true));
  EXPECT_EQ(ship.track_turn_latched(true), std::optional<bool>(true));
  // Driving straight belongs to the Drive family. On a ship the query gives no answer and the
  // store is refused with false.
  EXPECT_FALSE(ship.drive_straight());
  EXPECT_FALSE(ship.store_drive_straight(true));

  const LocomotorState drive = driving();
  EXPECT_TRUE(drive.runtime_payload.get_if<DriveRuntime>()->retained->end_permitted);
  EXPECT_EQ(drive.track_target_fraction_native(false)->bits(), 0u);

  LocomotorState hover = LocomotorState::from_object_type(type_of(LocomotorKind::Hover), 0);
  // The copy proves that a refused ensure call changes nothing: Hover has no track state to
  // install.
  const LocomotorState before = hover;
  EXPECT_FALSE(hover.ensure_installed_track_state());
  EXPECT_EQ(hover, before);
}

TEST(LocomotorStateDeathTest, DriveStraightCannotSelectAShip) {
  StashedLocomotor stash(LocomotorState::from_object_type(type_of(LocomotorKind::Ship), 0));
  stash->ensure_installed_track_state();
  // Working on the stash directly skips the refusal that store_drive_straight gives a ship, so
  // here the mismatch ends the process. EXPECT_DEATH runs the statement in a child process and
  // matches the text against its error output.
  EXPECT_DEATH(stash.apply_track_state_mutation(true, sim::movement::locomotor::track_mutation::DriveStraight{true}),
               "Drive-only track state selected a Ship");
}

TEST(LocomotorState, TypeRebindingKeepsOrReplaces) {
  LocomotorState s = driving();
  // Bridge is not a layer a type starts with in these tests, so finding it again at the end proves
  // it was kept and not derived anew.
  s.layer = MovementLayer::Bridge;
  s.begin_piggyback(LocomotorKind::Teleport, 0);
  const LocomotorState running = s;
  // Rebinding to a type with the kind already running is a no-op: the payload, the stash and the
  // timers started at frame 0 all stay, despite the new frame 9.
  s.change_type_binding(LocomotorKind::Teleport, type_of(LocomotorKind::Teleport), 9);
  EXPECT_EQ(s, running);

  // A different kind replaces the top and its payload and drops the stashed Drive. The current
  // layer survives, so the unit stays on the bridge although a fresh Hover would start on the
  // ground.
  s.change_type_binding(LocomotorKind::Teleport, type_of(LocomotorKind::Hover), 9);
  EXPECT_EQ(s.kind, LocomotorKind::Hover);
  EXPECT_FALSE(s.piggyback);
  EXPECT_EQ(s.layer, MovementLayer::Bridge);
  EXPECT_TRUE(s.runtime_payload.matches(LocomotorKind::Hover));
}

TEST(LocomotorState, LinkedPiggybackSeedsTheNewRuntime) {
  LocomotorState s = LocomotorState::from_object_type(type_of(LocomotorKind::Walk), 0);
  // The type's own locomotor is Walk. The new top gets its kind from the argument and takes only
  // its parameters from the type.
  ObjectType jumper = type_of(LocomotorKind::Walk);
  jumper.movement.jumpjet_params.height = 900;
  s.begin_piggyback_linked(LocomotorKind::Jumpjet, jumper, 0, std::nullopt);
  EXPECT_EQ(s.jumpjet_runtime()->params.height, 900);
  EXPECT_EQ(s.piggyback->kind, LocomotorKind::Walk);

  sim::locomotion::jumpjet_movement::JumpjetFlightParams given;
  given.height = 333;
  given.turn_rate = 2;
  // Explicit parameters win over those of the type, so the height is 333 and not 900. The turn
  // rate is scaled as usual: 2 * 256 = 512.
  s.begin_piggyback_linked(LocomotorKind::Jumpjet, jumper, 0, given);
  EXPECT_EQ(s.jumpjet_runtime()->params.height, 333);
  EXPECT_EQ(s.jumpjet_runtime()->flight.facing.rot_per_frame, 512);
  // A second piggyback stacks on the first, leaving Jumpjet over Jumpjet over Walk.
  EXPECT_EQ(s.piggyback->piggyback->kind, LocomotorKind::Walk);

  // A stash that the new top carried is dropped.
  LocomotorState top = driving();
  top.piggyback = StashedLocomotor(driving());
  LocomotorState base = LocomotorState::from_object_type(type_of(LocomotorKind::Walk), 0);
  // Afterwards the base holds its own former Walk state as its stash. The chain ends there,
  // because the Drive layer that top carried is not taken along.
  base.suspend_beneath(top);
  EXPECT_EQ(base.piggyback->kind, LocomotorKind::Walk);
  EXPECT_FALSE(base.piggyback->piggyback);
}

TEST(LocomotorState, TeleportQueriesWalkTheChain) {
  LocomotorState s = driving();
  s.begin_piggyback(LocomotorKind::Teleport, 0);
  s.begin_piggyback(LocomotorKind::Hover, 0);
  // The chain is now Hover over Teleport over Drive. A Teleport layer alone is not enough for the
  // query; it returns null until the warp data below is filled in.
  EXPECT_EQ(s.warp_teleport(), nullptr);
  // This reference points into the stash, so the later checks by address prove that the queries
  // hand out the layer itself and not a copy. It holds only while the chain is not rebuilt.
  auto& teleport = *s.piggyback->runtime_payload.get_if<TeleportRuntime>();
  teleport.chrono = sim::locomotion::teleport_movement::ChronoWarp{};
  teleport.requested = true;
  teleport.warp =
      TeleportState{.destination = DriveCoord{1, 2, 3}, .delay_timer = {}, .phase = TeleportPhase::ChronoDelay};
  EXPECT_EQ(s.warp_teleport(), &teleport);
  EXPECT_EQ(s.teleport_effect_state(), &*teleport.warp);

  // Stopping during the chrono delay withdraws the request and the destination but keeps the warp
  // itself.
  s.teleport_process_stop();
  EXPECT_FALSE(teleport.requested);
  ASSERT_TRUE(teleport.warp);
  EXPECT_FALSE(teleport.warp->destination);
  // In the Relocate phase the same call removes the whole warp, so the effect of a stop depends on
  // how far the warp has come.
  teleport.warp->phase = TeleportPhase::Relocate;
  s.teleport_process_stop();
  EXPECT_FALSE(teleport.warp);
}

// Answers the power-off call from two flags and hands out its own state for whatever id is asked,
// so the returned pointer lives as long as the host.
class FakePowerHost : public sim::movement::locomotor::LocomotorPowerHost {
 public:
  bool hover = false;
  bool fly = false;
  LocomotorState state = driving();
  bool hover_power_off(std::uint64_t) override { return hover; }
  bool fly_power_off(std::uint64_t) override { return fly; }
  LocomotorState* locomotor_mut(std::uint64_t) override { return &state; }
};

TEST(LocomotorState, PowerOffFallsBackToThePoweredFlag) {
  // A true from either the hover or the fly handler means the call was dealt with, and the powered
  // flag stays set. Only when both return false is the flag cleared.
  for (const auto& [hover, fly, powered] :
       {std::tuple{true, false, true}, {false, true, true}, {false, false, false}}) {
    FakePowerHost host;
    host.hover = hover;
    host.fly = fly;
    sim::movement::locomotor::locomotor_power_off(host, 1);
    EXPECT_EQ(host.state.powered, powered);
  }
}

TEST(LocomotorReadyState, MovingNowByFamily) {
  using util::native_x87::NativeF64Bits;
  const auto one = NativeF64Bits::from_bits(0x3FF0000000000000ull);
  // A NaN speed has to count as not moving. A test for greater than zero gives that, while a
  // negated test for less or equal would report movement.
  const auto nan = NativeF64Bits::from_bits(0x7FF8000000000000ull);
  struct Case {
    LocomotorReadyState state;
    bool moving;
  };
  // Drive and Ship move when the body turns, or when travelling with a head and a nonzero speed:
  // speed 1 passes, 0 does not, and 4 without travelling does not either. Hover and Walk need
  // their flags and a speed above zero. Teleport moves in states 1 and 3 but not 2, so its rule is
  // no simple threshold, and Jumpjet changes between 2 and 3. A tunneller moves from DiggingIn but
  // not yet in PreDigIn.
  const Case cases[] = {
      {{ready::Drive{{.body_turning = true}}}, true},
      {{ready::Drive{{.travelling = true, .head_present = true, .current_speed = 1}}}, true},
      {{ready::Ship{{.travelling = true, .head_present = true, .current_speed = 0}}}, false},
      {{ready::Ship{{.travelling = false, .head_present = true, .current_speed = 4}}}, false},
      {{ready::Hover{true, one}}, true},
      {{ready::Hover{true, nan}}, false},
      {{ready::Hover{false, one}}, false},
      {{ready::Walk{true, true, one}}, true},
      {{ready::Walk{true, true, NativeF64Bits{}}}, false},
      {{ready::Walk{true, false, one}}, false},
      {{ready::Teleport{1}}, true},
      {{ready::Teleport{3}}, true},
      {{ready::Teleport{2}}, false},
      {{ready::Jumpjet{2}}, false},
      {{ready::Jumpjet{3}}, true},
      {{ready::Tunnel{sim::movement::locomotor::TunnelState::PreDigIn}}, false},
      {{ready::Tunnel{sim::movement::locomotor::TunnelState::DiggingIn}}, true},
      {{ready::Mech{false, true}}, true},
      {{ready::Mech{false, false}}, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The rows have no names, so the index in the message is what identifies a failing one.
    EXPECT_EQ(cases[i].state.is_moving_now(), cases[i].moving) << "case " << i;
  }
}

}  // namespace
