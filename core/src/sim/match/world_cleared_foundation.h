#pragma once

// What a placement over a cleared foundation reaches of the world: the
// terrain objects on a cell, the limbo, the reveal of a constructed object
// (entry mode 3, at the object's own body facing) and the uninit. The search
// for a passable cell nearby is not built; its answer is the neutral one
// below.

#include <cstdint>
#include <optional>

#include "sim/match/world_lookups.h"
#include "sim/world/frame_effects.h"
#include "sim/world/world_spawn/cleared_foundation.h"

namespace sim::movement::foot_mark {
class FootMarkHost;
}

namespace sim::match::world_cleared_foundation {

using world::Simulation;
using world::world_spawn::cleared_foundation::Cell;

// Borrows the rules, the frame's effects and the occupation marks for as
// long as it lives. Without marks, an object taken into limbo keeps its
// cell marks, so its cell never clears.
class WorldClearedFoundation final : public world::world_spawn::cleared_foundation::ClearedFoundationHost {
 public:
  WorldClearedFoundation(const rules::ruleset::RuleSet& rules, world::frame_effects::FrameEffects effects,
                         movement::foot_mark::FootMarkHost* marks)
      : rules_(rules), effects_(effects), marks_(marks), entry_(rules) {}

  bool terrain_object_at(const Simulation& world, Cell cell) const override;
  // Nearby cells: the passable-cell search is not built; none is found.
  std::optional<Cell> nearby_passable_cell(const Simulation&, std::uint64_t, Cell) const override {
    return std::nullopt;
  }
  void limbo(Simulation& world, std::uint64_t id) override;
  bool reveal(Simulation& world, std::uint64_t id, movement::ground_pose::WorldCoord at) override;
  void uninit(Simulation& world, std::uint64_t id) override;

 private:
  const rules::ruleset::RuleSet& rules_;
  world::frame_effects::FrameEffects effects_;
  movement::foot_mark::FootMarkHost* marks_;
  world_lookups::WorldUnlimboEntry entry_;
};

}  // namespace sim::match::world_cleared_foundation
