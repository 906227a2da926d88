#pragma once

// The world's half of the voxel pieces' services: a piece takes its id from
// the world's object counter and is listed among the logic objects; its
// removal takes it out of both. The rest answers from the open questions.

#include <cstdint>

#include "sim/match/open_questions/unasked_modules.h"

namespace sim::match::world_voxel_anims {

class WorldVoxelAnims final : public open_questions::OpenVoxelAnims {
 public:
  std::uint64_t next_voxel_anim_id(world::Simulation& world) override;
  void reveal_voxel_anim(world::Simulation& world, std::uint64_t id) override;
  util::Result<void> uninit_voxel_anim(world::Simulation& world, std::uint64_t id) override;
};

}  // namespace sim::match::world_voxel_anims
