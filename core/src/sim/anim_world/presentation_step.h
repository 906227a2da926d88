#pragma once

// The frame's step of the presentation animations, after the object pass.

namespace sim::world {
class Simulation;
}
namespace sim::anim_world::ai {
struct VisitContext;
}

namespace sim::anim_world::presentation_step {

// Deletes the presentation animations destroyed before; then visits the
// presentation animations in ascending id order, in batches of at most 64,
// only those made before the step began, destroying the orphaned ones
// instead. Their draws come from the store's presentation generator.
void advance_presentation_anims(world::Simulation& world, ai::VisitContext& context);

}  // namespace sim::anim_world::presentation_step
