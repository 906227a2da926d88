#pragma once

// What the movement batch, the strike steps and the frame's lighting, ice,
// terrain-navigation and crate steps ask of the map substrate: terrain
// objects, overlays, walls, bridges and crates. Calls run on the simulation
// thread with exclusive access to the world, except the const questions,
// which may also be asked on worker threads while movement plans are
// computed: an implementation of those only reads.

#include <array>
#include <cstdint>
#include <optional>

#include "sim/roles/forward.h"

namespace sim::roles {

class MapSubstrate {
 public:
  virtual ~MapSubstrate() = default;

  // The cell holds a crate mark.
  virtual bool crate_marked(const Simulation& world, std::int16_t x, std::int16_t y) const = 0;
  // Recalculating the track cell after a mover enters it would change
  // nothing; asked only while the world has overlays.
  virtual bool track_cell_recalc_clean(const Simulation& world, std::uint16_t x, std::uint16_t y) const = 0;
  // detonation_anim::land_at.
  virtual std::int32_t land_at(const Simulation& world, const Coord& at) const = 0;
  // The deck's surface height when the point's cell carries a bridge deck.
  virtual std::optional<std::int32_t> bridge_deck_z(const Simulation& world, const Coord& at) const = 0;

  // The frame's substrate steps, in frame order.
  virtual StepResult<> lighting(Simulation& world, FrameInputs& inputs) = 0;
  virtual StepResult<> ice_growth(Simulation& world, FrameInputs& inputs) = 0;
  virtual StepResult<> ice_solidify(Simulation& world, FrameInputs& inputs) = 0;
  virtual StepResult<> terrain_navigation(Simulation& world, FrameInputs& inputs) = 0;
  // Changes the completion only by its flags and counters.
  virtual StepResult<> crate_regen(Simulation& world, FrameInputs& inputs, FrameCompletion& completion) = 0;
};

}  // namespace sim::roles
