// The world's half of the voxel pieces' services: a piece takes the world's
// next object id, joins the logic list when revealed and leaves both the
// list and the piece store when removed.
#include "sim/match/world_voxel_anims.h"

#include <gtest/gtest.h>

#include "sim/strikes/voxel_anim.h"
#include "sim/world/simulation.h"

namespace {

TEST(WorldVoxelAnims, APieceTakesTheWorldsNextIdJoinsTheLogicListAndLeavesWithItsRecord) {
  auto world = sim::world::Simulation::construct({.seed = 1});
  sim::match::world_voxel_anims::WorldVoxelAnims anims;
  const std::uint64_t first = anims.next_voxel_anim_id(world);
  const std::uint64_t second = anims.next_voxel_anim_id(world);
  EXPECT_NE(first, second);
  sim::voxel_anim::VoxelAnimObject piece;
  piece.stable_id = first;
  world.substrate.voxel_anims.insert(piece);
  anims.reveal_voxel_anim(world, first);
  EXPECT_TRUE(world.logic.membership(first).has_value());
  ASSERT_TRUE(anims.uninit_voxel_anim(world, first).has_value());
  EXPECT_FALSE(world.logic.membership(first).has_value());
  EXPECT_FALSE(world.substrate.voxel_anims.contains_key(first));
}

}  // namespace
