/*
 * Checks the recoil of voxel parts through its whole cycle: moving out, holding, coming back and
 * resting. An entity has to be given a config before it can fire, and then moves one step with
 * each update. One test drives a single part directly and another pins down the saved bytes.
 */
#include "sim/game_entity/voxel_recoil.h"

#include <gtest/gtest.h>

#include "sim/game_entity/game_entity.h"
#include "util/save_codec/save_codec.h"

namespace {

using rules::recoil::RecoilConfig;
using rules::recoil::RecoilControl;
using sim::game_entity::GameEntity;

GameEntity unit() {
  return GameEntity::new_at_frame_from_constructor_word(1, 1, 0, 0, 0, 0, {}, 100, {},
                                                        sim::game_entity::EntityCategory::Unit, 0, 5, true, 0, 0);
}

TEST(VoxelRecoil, OutHoldBackAndIdle) {
  GameEntity e = unit();
  // The control reads travel 6, out 3, back 2, hold 1, so the outward step is 6 / 3 = 2 and the
  // return step -6 / 2 = -3.
  e.initialize_voxel_recoil(RecoilConfig{true, RecoilControl{6, 3, 2, 1}, RecoilControl{}});
  ASSERT_TRUE(e.voxel_recoil);
  e.fire_voxel_recoil(true);
  const auto& turret = e.voxel_recoil->parts[0];
  EXPECT_EQ(turret.step, 2.0F);
  EXPECT_EQ(turret.state, 1);
  // A part with no travel is not touched.
  EXPECT_EQ(e.voxel_recoil->parts[1].state, 0);
  for (int i = 0; i < 3; ++i) e.update_voxel_recoil();
  EXPECT_EQ(turret.travel, 6.0F);
  // A hold of one frame goes straight on to returning.
  EXPECT_EQ(turret.state, 3);
  EXPECT_EQ(turret.step, -3.0F);
  EXPECT_EQ(turret.left, 2);
  EXPECT_TRUE(e.recoil_reading().moving);
  e.update_voxel_recoil();
  e.update_voxel_recoil();
  EXPECT_EQ(turret.travel, 0.0F);
  EXPECT_EQ(turret.state, 0);
  EXPECT_EQ(e.recoil_reading(), sim::game_entity::voxel_recoil::RecoilReading{});
}

TEST(VoxelRecoil, LongerHoldsWaitAndZeroOutFramesUseOne) {
  sim::game_entity::voxel_recoil::Recoil part;
  // Out and back frames of 0 count as 1, which gives steps of 4 / 1 and -4 / 1 instead of a
  // division by zero.
  part.control = RecoilControl{4, 0, 0, 3};
  part.fire();
  EXPECT_EQ(part.left, 1);
  EXPECT_EQ(part.step, 4.0F);
  part.update();
  EXPECT_EQ(part.state, 2);
  EXPECT_EQ(part.left, 3);
  part.update();
  part.update();
  part.update();
  EXPECT_EQ(part.state, 3);
  EXPECT_EQ(part.left, 1);
  EXPECT_EQ(part.step, -4.0F);
}

TEST(VoxelRecoil, DisabledConfigDropsTheBoxAndFiringWithoutItDoesNothing) {
  GameEntity e = unit();
  e.initialize_voxel_recoil(RecoilConfig{true, RecoilControl{6, 3, 2, 1}, RecoilControl{2, 1, 1, 1}});
  e.initialize_voxel_recoil(RecoilConfig{});
  EXPECT_FALSE(e.voxel_recoil);
  // With the box gone both calls must return without bringing it back.
  e.fire_voxel_recoil(true);
  e.update_voxel_recoil();
  EXPECT_FALSE(e.voxel_recoil);
  EXPECT_FALSE(e.recoil_reading().moving);
}

TEST(VoxelRecoil, SavedFormKeepsTheFloatBits) {
  sim::game_entity::voxel_recoil::VoxelRecoil recoil;
  // 2.0F is 0x40000000 and 1.5F is 0x3FC00000; stored low byte first, they end in 0x40 and in
  // 0xC0, 0x3F.
  recoil.parts[0] = {RecoilControl{6, 3, 2, 1}, 2.0F, 1.5F, 1, 2};
  const auto bytes = util::save_codec::serialize(recoil);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 2u * 32u);
  // travel 6, out 3, back 2, hold 1, step 2.0, travel 1.5, state 1, left 2
  const std::vector<std::uint8_t> turret = {6, 0, 0, 0,    3, 0, 0,    0,    2, 0, 0, 0, 1, 0, 0, 0,
                                            0, 0, 0, 0x40, 0, 0, 0xC0, 0x3F, 1, 0, 0, 0, 2, 0, 0, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(bytes->begin(), bytes->begin() + 32), turret);
  EXPECT_EQ(util::save_codec::deserialize<sim::game_entity::voxel_recoil::VoxelRecoil>(*bytes)->value, recoil);
}

}  // namespace
