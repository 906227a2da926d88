/*
 * Checks how an entity turns its stored facings into readings, and what it reports for movement
 * layer and particles. Two reading functions share the same turn data but round differently: one
 * truncates the step per frame, the other multiplies by the frames left before dividing. The body
 * and barrel tests run on a freshly built unit.
 */
#include <gtest/gtest.h>

#include "sim/game_entity/game_entity.h"

namespace {

using sim::game_entity::facing_at;
using sim::game_entity::facing_at_onyx;
using sim::game_entity::GameEntity;
using sim::movement::facing_class::FacingClass;

FacingClass turning(std::uint16_t current, std::uint16_t prev, std::uint16_t rot, std::uint32_t start,
                    std::uint16_t duration) {
  return FacingClass{start, current, prev, duration, rot};
}

TEST(Facing, RetailAndExtensionForms) {
  struct Case {
    FacingClass facing;
    std::int32_t frame;
    std::uint16_t retail;
    std::uint16_t onyx;
  };
  // In the third case the rate 0x5000 exceeds the distance 0x4000, so the turn counts as finished
  // despite its stored 16 frames. In the uneven case the step is 7 / 3 = 2, giving 7 - 2 * 3 = 1,
  // while 7 * 3 / 3 = 7 gives 0.
  const Case cases[] = {
      {turning(0x4000, 0, 0x400, 100, 16), 108, 0x2000, 0x2000},
      {turning(0x4000, 0, 0x400, 100, 16), 116, 0x4000, 0x4000},
      {turning(0x4000, 0, 0x5000, 100, 16), 108, 0x4000, 0x4000},
      // Uneven division: the extension multiplies first.
      {turning(7, 0, 2, 100, 3), 100, 1, 0},
      // A turn the short way across zero.
      {turning(0x0100, 0xFF00, 0x20, 0, 16), 8, 0x0000, 0x0000},
      {FacingClass{std::nullopt, 0x1234, 0, 0, 0x400}, 5, 0x1234, 0x1234},
      {FacingClass{0u, 0x1234, 0, 50, 0}, 5, 0x1234, 0x1234},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(facing_at(c.facing, c.frame), c.retail) << c.frame;
    EXPECT_EQ(facing_at_onyx(c.facing, c.frame), c.onyx) << c.frame;
  }
}

GameEntity unit() {
  return GameEntity::new_at_frame_from_constructor_word(1, 1, 0, 0, 0, 0x40, {}, 100, {},
                                                        sim::game_entity::EntityCategory::Unit, 0, 5, false, 0, 0);
}

TEST(Facing, BodyFacingByteAndDirection) {
  GameEntity e = unit();
  EXPECT_EQ(e.body_facing_current(0), 0x4000);
  EXPECT_EQ(e.body_facing_byte(0), 0x40);
  EXPECT_EQ(e.body_facing_dir(0), 0x40);
  e.body_facing = turning(0x4000, 0, 0x400, 100, 16);
  // Halfway through the turn the reading is 0x2000, and the byte is its high half.
  EXPECT_EQ(e.body_facing_byte(108), 0x20);
  e.body_facing.current = 0xFFC0;
  // With rate 0 the target is read directly, so the start at frame 100 has no effect on the
  // reading at frame 0.
  e.body_facing.rot_per_frame = 0;
  EXPECT_EQ(e.body_facing_dir(0), 0);  // the top half-step wraps
}

TEST(Facing, BarrelElevationTurnsFromItsCurrentValue) {
  GameEntity e = unit();
  auto& barrel = e.seldom->barrel_elevation;
  e.set_barrel_elevation(0, 40);
  EXPECT_FALSE(barrel.start_frame);  // already there: nothing changes
  e.set_barrel_elevation(0x1800, 40);
  // 0x1800 is 6144, and 6144 / 768 gives 8 frames. Four frames later the barrel reads 6144 - 4 *
  // 768 = 3072, or 0x0C00, which is where the turn back starts.
  EXPECT_EQ(barrel, (FacingClass{40u, 0x1800, 0, 8, 768}));
  // Halfway, turning back down.
  e.set_barrel_elevation(0, 44);
  EXPECT_EQ(barrel, (FacingClass{44u, 0, 0x0C00, 4, 768}));

  barrel.rot_per_frame = 0;
  e.set_barrel_elevation(0x100, 50);
  // At rate 0 the old target moves into prev and the start frame stays at 44 instead of becoming
  // 50.
  EXPECT_EQ(barrel.prev, 0);
  EXPECT_EQ(barrel.current, 0x100);
  EXPECT_EQ(barrel.start_frame, std::optional<std::uint32_t>(44));
}

TEST(Facing, MovementLayerAndParticles) {
  using sim::movement::locomotor::LocomotorKind;
  using sim::movement::locomotor::LocomotorState;
  using sim::movement::locomotor::MovementLayer;
  using sim::movement::locomotor::TunnelState;
  GameEntity e = unit();
  EXPECT_EQ(e.movement_layer_or_ground(), MovementLayer::Ground);
  e.locomotor = LocomotorState{.kind = LocomotorKind::Fly, .layer = MovementLayer::Air};
  EXPECT_EQ(e.movement_layer_or_ground(), MovementLayer::Air);
  e.locomotor = LocomotorState{
      .kind = LocomotorKind::Tunnel,
      .runtime_payload = sim::locomotion::runtime_payload::LocomotorRuntimePayload::for_kind(LocomotorKind::Tunnel, 0)};
  EXPECT_EQ(e.movement_layer_or_ground(), MovementLayer::Ground);
  // A tunnel locomotor takes its layer from the runtime state, so changing that state alone moves
  // the unit underground.
  e.locomotor->runtime_payload.get_if<sim::locomotion::tunnel_movement::TunnelRuntime>()->state = TunnelState::Digging;
  EXPECT_EQ(e.movement_layer_or_ground(), MovementLayer::Underground);

  EXPECT_EQ(e.live_particles(), 0u);
  e.seldom->fire_particle_system.write().id = 3;
  e.seldom->railgun_particle_system.write().id = 4;
  // The ids 3 and 4 do not show in the result; each live system sets a byte of its own to 1.
  EXPECT_EQ(e.live_particles(), 0x010100u);
}

}  // namespace
