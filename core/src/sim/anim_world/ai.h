#pragma once

// The full in-order step of one animation for one frame, and the behaviour
// its type attaches to its start, its middle frame and its end.

#include <cstdint>

#include "sim/anim_class/object.h"

namespace rules::art_data {
struct AnimTypeRuntimeConfig;
}
namespace rules::ruleset {
class RuleSet;
}
namespace sim::roles {
class WeaponsDamage;
}
namespace sim::world {
class Simulation;
}
namespace sim::world::frame_inputs {
struct FrameInputs;
}

namespace sim::anim_world::ai {

using anim_class::object::AnimObject;
using rules::art_data::AnimTypeRuntimeConfig;

// Where a visit's damage goes.
struct VisitContext {
  world::frame_inputs::FrameInputs& inputs;
  roles::WeaponsDamage& damage;
};

// One frame of the animation; true when damage it dealt reported
// consequences. An id that is gone visits as false.
bool visit_anim(world::Simulation& world, VisitContext& context, std::uint64_t id);

// The middle frame (the bound one, else half the bound frame count) is
// non-zero and Start + current frame reaches it, not while bouncing.
bool reaches_middle(const AnimTypeRuntimeConfig& config, const AnimObject& anim);

enum class Boundary : std::uint8_t { None = 0, Reversed = 1, Looped = 2, Ended = 3 };
// The loop and end rules after a frame step; changes the runtime.
Boundary advance_anim_boundary(AnimObject& anim, const AnimTypeRuntimeConfig& config);

// The damage of a due frame; true when it reported consequences.
bool anim_frame_damage(world::Simulation& world, VisitContext& context, std::uint64_t id,
                       const AnimTypeRuntimeConfig& config);

void anim_start(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                const AnimTypeRuntimeConfig& config);
void anim_middle(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                 const AnimTypeRuntimeConfig& config);
// The animation becomes its successor type, or is destroyed when the
// successor has no config or no bound frame count.
void switch_anim_type(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                      std::string_view successor);

}  // namespace sim::anim_world::ai
