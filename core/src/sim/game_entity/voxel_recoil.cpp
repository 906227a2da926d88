/*
 * Steps a recoil through moving out, holding and returning, one update per frame. A distance of 8
 * over 4 frames adds 2 per update.
 */
#include "sim/game_entity/voxel_recoil.h"

#include <algorithm>

namespace sim::game_entity::voxel_recoil {

void Recoil::fire() {
  const auto [distance, out_frames, back_frames, hold_frames] = control.parameters();
  (void)back_frames;
  (void)hold_frames;
  if (distance == 0) return;
  state = 1;
  left = std::max(out_frames, 1);
  step = static_cast<float>(static_cast<double>(distance) / static_cast<double>(left));
}

void Recoil::update() {
  if (state == 0) return;
  const auto [distance, out_frames, back_frames, hold_frames] = control.parameters();
  (void)out_frames;
  left -= 1;
  travel += step;
  if (left > 0) return;
  if (state == 3) {
    // Set to exactly zero, dropping any rounding error left by the added steps.
    travel = 0.0F;
    state = 0;
    return;
  }
  if (state == 1) {
    state = 2;
    left = hold_frames;
    step = 0.0F;
    // A hold of 1 or less falls through and starts the return in this same update.
    if (hold_frames > 1) return;
  }
  // Holding is over: return.
  state = 3;
  left = std::max(back_frames, 1);
  step = static_cast<float>(-static_cast<double>(distance) / static_cast<double>(left));
}

}  // namespace sim::game_entity::voxel_recoil
