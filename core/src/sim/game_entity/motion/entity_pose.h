#pragma once

// The pose facts of a stored object, as the ground-pose height and centre
// reads take them. A structure's foundation is left at one cell; callers
// that need it set it.

#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"

namespace sim::movement::entity_pose {

inline ground_pose::PoseFacts pose_facts(const game_entity::GameEntity& object) {
  ground_pose::PoseFacts facts;
  facts.position = object.position;
  facts.on_bridge = object.on_bridge.value;
  facts.category = object.category;
  return facts;
}

}  // namespace sim::movement::entity_pose
