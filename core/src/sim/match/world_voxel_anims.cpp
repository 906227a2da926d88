/*
 * Ties voxel pieces to the world's shared id counter, logic list and piece store.
 */
#include "sim/match/world_voxel_anims.h"

#include "sim/world/simulation.h"

namespace sim::match::world_voxel_anims {

std::uint64_t WorldVoxelAnims::next_voxel_anim_id(world::Simulation& world) {
  return world.substrate.take_stable_object_id();
}

void WorldVoxelAnims::reveal_voxel_anim(world::Simulation& world, std::uint64_t id) { world.logic.join(id); }

// Leaves the logic list before the piece is removed, so the list never names a removed piece.
util::Result<void> WorldVoxelAnims::uninit_voxel_anim(world::Simulation& world, std::uint64_t id) {
  world.logic.leave(id);
  world.substrate.voxel_anims.remove(id);
  return {};
}

}  // namespace sim::match::world_voxel_anims
