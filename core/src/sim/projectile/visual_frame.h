#pragma once

// A projectile's visual frame over its frames.

#include "sim/game_entity/combat/projectile.h"

namespace sim::projectile {

// One frame of the visual frame: with an animation range the countdown runs
// down, and at its end it reloads with the rate and the frame advances,
// wrapping past anim_high to anim_low.
void step_visual_frame(ProjectileVisualState& visual);

}  // namespace sim::projectile
