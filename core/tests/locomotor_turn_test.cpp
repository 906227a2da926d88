/*
 * Checks how locomotor_do_turn changes an entity's facings for each locomotor kind. A helper
 * builds an entity with a locomotor and a resting body facing, a test turns it toward a target at
 * a given frame, and whole facing values are compared, so the start frame, both directions, the
 * countdown and the rate all count.
 */
#include "sim/movement/locomotor_turn.h"

#include <gtest/gtest.h>

#include <optional>

#include "sim/game_entity/game_entity.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using sim::game_entity::GameEntity;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::movement::facing_class::FacingClass;
using sim::movement::locomotor::LocomotorState;
using sim::movement::locomotor_turn::locomotor_do_turn;

GameEntity with(LocomotorKind kind, std::uint16_t rot) {
  GameEntity e;
  e.locomotor = LocomotorState{.kind = kind, .runtime_payload = LocomotorRuntimePayload::for_kind(kind, 0)};
  e.body_facing = FacingClass{std::nullopt, 0, 0, 0, rot};
  return e;
}

TEST(LocomotorTurn, EachKindTurnsItsOwnWay) {
  struct Case {
    LocomotorKind kind;
    FacingClass body;
  };
  // Toward 0x1000 at frame 10 with a rate of 0x200.
  const FacingClass timed{10u, 0x1000, 0, 8, 0x200};
  // The timed turn covers 0x1000 at 0x200 a frame, so its countdown is 0x1000 / 0x200 = 8. A snap
  // puts the target in both directions and leaves no countdown.
  const FacingClass snapped{10u, 0x1000, 0x1000, 0, 0x200};
  const FacingClass untouched{std::nullopt, 0, 0, 0, 0x200};
  const Case cases[] = {
      {LocomotorKind::Drive, timed},   {LocomotorKind::Hover, timed},     {LocomotorKind::Teleport, timed},
      {LocomotorKind::Ship, timed},    {LocomotorKind::Tunnel, timed},    {LocomotorKind::Mech, timed},
      {LocomotorKind::Walk, snapped},  {LocomotorKind::Jumpjet, snapped}, {LocomotorKind::Rocket, untouched},
      {LocomotorKind::Fly, untouched},
  };
  for (const Case& c : cases) {
    GameEntity e = with(c.kind, 0x200);
    EXPECT_TRUE(locomotor_do_turn(e, 0x1000, 10));
    EXPECT_EQ(e.body_facing, c.body) << static_cast<int>(c.kind);
    // Fly is left out because it makes a barrel facing, which the next test checks.
    if (c.kind != LocomotorKind::Fly) {
      EXPECT_FALSE(e.barrel_facing) << static_cast<int>(c.kind);
    }
  }
  // An entity given no locomotor must be refused with its body facing unchanged.
  GameEntity none;
  const GameEntity before = none;
  EXPECT_FALSE(locomotor_do_turn(none, 0x1000, 10));
  EXPECT_EQ(none.body_facing, before.body_facing);
}

TEST(LocomotorTurn, FlyMakesItsBarrelFromTheBodyTarget) {
  GameEntity e = with(LocomotorKind::Fly, 0x200);
  // The turn needs 0x4000 / 0x200 = 32 frames, so at frame 3 the body's target and its swept
  // direction still differ.
  ASSERT_TRUE(e.body_facing.set(0x4000, 0));  // still turning at frame 3
  EXPECT_TRUE(locomotor_do_turn(e, 0x1000, 3));
  // Made resting at the body's target 0x4000, then snapped.
  EXPECT_EQ(e.barrel_facing, (FacingClass{3u, 0x1000, 0x1000, 0, 0x200}));
  // Made at the target itself, the snap changes nothing but the countdown.
  GameEntity same = with(LocomotorKind::Fly, 0x200);
  // Written directly, so no turn is running.
  same.body_facing.current = 0x1000;
  EXPECT_TRUE(locomotor_do_turn(same, 0x1000, 4));
  EXPECT_EQ(same.barrel_facing, (FacingClass{4u, 0x1000, 0x1000, 0, 0x200}));
}

TEST(LocomotorTurn, RateZeroTurnsAtOnce) {
  // ROT 0 gives a rate of 0: no division, the target is swapped in.
  for (const std::uint16_t rot : {std::uint16_t{0}, std::uint16_t{0xFFFF}}) {
    // 0xFFFF is -1 as a signed 16-bit value and must act like 0.
    GameEntity e = with(LocomotorKind::Drive, rot);
    EXPECT_TRUE(locomotor_do_turn(e, 0x8000, 5));
    EXPECT_EQ(e.body_facing, (FacingClass{std::nullopt, 0x8000, 0, 0, rot}));
    EXPECT_EQ(e.body_facing.reached(5), 0x8000);
  }
}

}  // namespace
