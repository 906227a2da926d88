/*
 * Checks what ready_producer answers when asked whether an entity is moving, using small entities
 * whose locomotor state is set by hand. Two tests run tables of cases: each case builds a new
 * walker of some kind, applies one change, and asks at frame 77 with a host that returns a fixed
 * owner speed. A third test keeps one entity through several changes and counts how often the host
 * was asked. The expected values thus show which stored fields decide the answer for a kind, and
 * when the owner speed matters.
 */
#include "sim/movement/ready_producer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/game_entity/game_entity.h"
#include "walk_test_support.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::game_entity::GameEntity;
namespace rd = sim::movement::ready_producer;
namespace rp = sim::locomotion::runtime_payload;

// kThere differs from kHere on all three axes and is not the origin, so storing it gives a real
// head or destination.
constexpr DriveCoord kHere{640, 896, 0};
constexpr DriveCoord kThere{1000, 2000, 30};
// The bit pattern of the double 0.5: sign 0, exponent field 0x3FE = 1022, so 2^(1022 - 1023), and
// an empty mantissa.
constexpr std::uint64_t kHalf = 0x3FE0000000000000ull;
constexpr std::int32_t kFrame = 77;

// Gives the same speed for whichever entity is passed and counts the questions. The counter is
// mutable because the overridden method is const.
struct FixedSpeed final : rd::OwnerSpeedHost {
  std::int32_t speed = 0;
  mutable int asked = 0;
  std::int32_t owner_current_speed(const GameEntity&) const override {
    ++asked;
    return speed;
  }
};

// Dereferences get_if without a check, so T must be the payload the entity's kind was built with.
// Both Walk and Mech entities are reached through WalkRuntime here.
template <class T>
T& runtime(GameEntity& e) {
  return *e.locomotor->runtime_payload.get_if<T>();
}

// The track state is ensured before anything is stored in it. Without with_head the entity has a
// destination but no head; a later call with true adds the head to the same entity.
void drive_to(GameEntity& e, bool with_head) {
  e.locomotor->ensure_installed_track_state();
  e.locomotor->store_track_destination(false, kThere);
  if (with_head) e.locomotor->store_track_head(false, kThere);
}

// A turn of 5 frames that began at frame 76, so at kFrame = 77 one frame has passed and the turn
// is still running.
void turn(GameEntity& e) {
  e.body_facing.rot_per_frame = 1;
  e.body_facing.duration_frames = 5;
  e.body_facing.start_frame = kFrame - 1;
}

TEST(ReadyProducer, MovingNowByKind) {
  struct Case {
    std::string name;
    LocomotorKind kind;
    std::function<void(GameEntity&)> change;
    // What the host answers. Cases that expect true with 0 here prove that their kind's answer
    // does not depend on the owner speed.
    std::int32_t owner_speed;
    bool expected;
  };
  const auto none = [](GameEntity&) {};
  const std::vector<Case> cases = {
      {"no locomotor", LocomotorKind::Walk, [](GameEntity& e) { e.locomotor.reset(); }, 5, false},
      {"idle drive", LocomotorKind::Drive, none, 5, false},
      {"turning drive", LocomotorKind::Drive, turn, 0, true},
      {"drive heading on", LocomotorKind::Drive, [](GameEntity& e) { drive_to(e, true); }, 5, true},
      {"drive heading on at speed 0", LocomotorKind::Drive, [](GameEntity& e) { drive_to(e, true); }, 0, false},
      {"hover at half speed", LocomotorKind::Hover,
       [](GameEntity& e) {
         runtime<rp::HoverRuntime>(e).destination = kThere;
         runtime<rp::HoverRuntime>(e).speed_current = rules::saved_real::Real64::from_bits(kHalf);
       },
       0, true},
      {"hover at minus zero", LocomotorKind::Hover,
       [](GameEntity& e) {
         // Only the sign bit is set, which is -0.0. It compares equal to zero, so the hover counts
         // as standing although its bits are not all zero.
         runtime<rp::HoverRuntime>(e).destination = kThere;
         runtime<rp::HoverRuntime>(e).speed_current = rules::saved_real::Real64::from_bits(0x8000000000000000ull);
       },
       0, false},
      {"hover standing", LocomotorKind::Hover, none, 0, false},
      {"walker stepping", LocomotorKind::Walk,
       [](GameEntity& e) {
         // A walker needs the moving mark, a head and a foot speed together. The next two cases
         // each spoil one of these and expect false.
         runtime<rp::WalkRuntime>(e).moving = true;
         runtime<rp::WalkRuntime>(e).head = kThere;
         e.foot_speed.set_speed_fraction_native_bits(kHalf);
       },
       0, true},
      {"walker without speed", LocomotorKind::Walk,
       [](GameEntity& e) {
         runtime<rp::WalkRuntime>(e).moving = true;
         runtime<rp::WalkRuntime>(e).head = kThere;
       },
       0, false},
      {"walker heading to (0, 0, 0)", LocomotorKind::Walk,
       [](GameEntity& e) {
         runtime<rp::WalkRuntime>(e).moving = true;
         // An all-zero head counts as no head, even with the same mark and speed as the stepping
         // case.
         runtime<rp::WalkRuntime>(e).head = DriveCoord{};
         e.foot_speed.set_speed_fraction_native_bits(kHalf);
       },
       0, false},
      {"teleport requested", LocomotorKind::Teleport,
       [](GameEntity& e) { runtime<rp::TeleportRuntime>(e).requested = true; }, 0, true},
      {"jumpjet hovering", LocomotorKind::Jumpjet, [](GameEntity& e) { runtime<rp::JumpjetRuntime>(e).phase = 2; }, 0,
       false},
      {"jumpjet flying", LocomotorKind::Jumpjet, [](GameEntity& e) { runtime<rp::JumpjetRuntime>(e).phase = 3; }, 0,
       true},
      {"tunnel before digging in", LocomotorKind::Tunnel,
       [](GameEntity& e) {
         runtime<rp::TunnelRuntime>(e).state = sim::locomotion::tunnel_movement::TunnelState::PreDigIn;
       },
       0, false},
      {"tunnel digging in", LocomotorKind::Tunnel,
       [](GameEntity& e) {
         runtime<rp::TunnelRuntime>(e).state = sim::locomotion::tunnel_movement::TunnelState::DiggingIn;
       },
       0, true},
      {"mech walking", LocomotorKind::Mech,
       [](GameEntity& e) {
         // No foot speed is set for the mech: with the same mark and head, owner speed 5 gives
         // true and 0 gives false.
         runtime<rp::WalkRuntime>(e).moving = true;
         runtime<rp::WalkRuntime>(e).head = kThere;
       },
       5, true},
      {"mech held", LocomotorKind::Mech,
       [](GameEntity& e) {
         runtime<rp::WalkRuntime>(e).moving = true;
         runtime<rp::WalkRuntime>(e).head = kThere;
       },
       0, false},
      {"mech turning", LocomotorKind::Mech, turn, 0, true},
      {"fly at half speed", LocomotorKind::Fly,
       [](GameEntity& e) {
         runtime<rp::FlyRuntime>(e).current_speed_bits = rules::saved_real::Real64::from_bits(kHalf);
       },
       0, true},
      {"fly stopped", LocomotorKind::Fly, none, 0, false},
      {"rocket in flight", LocomotorKind::Rocket,
       [](GameEntity& e) { runtime<rp::RocketRuntime>(e).mission_state = 4; }, 0, true},
      {"rocket tilting", LocomotorKind::Rocket, [](GameEntity& e) { runtime<rp::RocketRuntime>(e).mission_state = 2; },
       0, false},
  };
  for (const Case& c : cases) {
    // A new entity for each case keeps one change from leaking into the next. The change must
    // follow the build, since it edits the payload made for c.kind.
    GameEntity e = walk_fake::walker(7, c.kind, kHere);
    c.change(e);
    FixedSpeed speeds;
    speeds.speed = c.owner_speed;
    EXPECT_EQ(rd::is_moving_now(e, speeds, kFrame), c.expected) << c.name;
  }
}

// The steps share one entity and one host, so their order matters: asked stays 0 without a head,
// becomes 1 with one, and is still 1 after the turning step.
TEST(ReadyProducer, DriveAsksTheOwnerSpeedOnlyWhenMovingWithAHead) {
  FixedSpeed speeds;
  speeds.speed = 9;
  GameEntity e = walk_fake::walker(7, LocomotorKind::Drive, kHere);
  drive_to(e, false);
  EXPECT_EQ(rd::ready_state_for(e, speeds, kFrame), (rd::LocomotorReadyState{rd::kReadyDrive, {false, true, false}}));
  EXPECT_EQ(speeds.asked, 0);
  drive_to(e, true);
  EXPECT_EQ(rd::ready_state_for(e, speeds, kFrame), (rd::LocomotorReadyState{rd::kReadyDrive, {false, true, true}, 9}));
  // The head stays in place, yet a turning drive is answered without asking the host, so the
  // expected state leaves out the speed of 9.
  turn(e);
  EXPECT_EQ(rd::ready_state_for(e, speeds, kFrame), (rd::LocomotorReadyState{rd::kReadyDrive, {true, true, true}}));
  EXPECT_EQ(speeds.asked, 1);

  GameEntity mismatched = walk_fake::walker(7, LocomotorKind::Walk, kHere);
  // The kind is changed after the build, so a Ship carries a Walk payload. Such a mismatch yields
  // the default state.
  mismatched.locomotor->kind = LocomotorKind::Ship;
  EXPECT_EQ(rd::ready_state_for(mismatched, speeds, kFrame), rd::LocomotorReadyState{});
}

}  // namespace

namespace {

TEST(ReadyProducer, ReallyMovingNowReadsAWalkersSteppingMark) {
  struct Case {
    std::string name;
    LocomotorKind kind;
    std::function<void(GameEntity&)> change;
    bool expected;
  };
  const std::vector<Case> cases = {
      // Moving with a head at full speed, but the last frame took no step.
      {"walker held", LocomotorKind::Walk,
       [](GameEntity& e) {
         runtime<rp::WalkRuntime>(e).moving = true;
         runtime<rp::WalkRuntime>(e).head = kThere;
         // With mark, head and speed all present, the only thing left to make the answer false is
         // the unset animation_moving.
         e.foot_speed.set_speed_fraction(65536);
       },
       false},
      {"walker stepped", LocomotorKind::Walk,
       [](GameEntity& e) { runtime<rp::WalkRuntime>(e).animation_moving = true; }, true},
      // A Mech answers as is_moving_now does.
      {"mech stepped", LocomotorKind::Mech, [](GameEntity& e) { runtime<rp::WalkRuntime>(e).animation_moving = true; },
       false},
      {"mech turning", LocomotorKind::Mech, turn, true},
  };
  for (const Case& c : cases) {
    GameEntity e = walk_fake::walker(7, c.kind, kHere);
    c.change(e);
    // The speed stays 0, so the turning mech's true answer comes from its turn alone.
    const FixedSpeed speeds;
    EXPECT_EQ(rd::is_really_moving_now(e, speeds, kFrame), c.expected) << c.name;
  }
}

}  // namespace
