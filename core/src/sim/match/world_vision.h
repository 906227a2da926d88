#pragma once

// The world's vision: the fog step over the world's fog, and an object's
// sight kept for the match's houses. Every house of the match views the
// fog; a house sees through its own objects only.

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "sim/world/sim_frame_upkeep.h"
#include "sim/world/simulation.h"

namespace rules::ruleset {
class RuleSet;
}

namespace sim::match::world_vision {

// The fog step over the world's fog: the fog is sized from the terrain or
// from the cells the objects stand on, and the planes' flag bytes are
// brought up to date.
class WorldFog final : public world::sim_frame_upkeep::FogHost {
 public:
  explicit WorldFog(world::Simulation& world) : world_(world) {}
  void begin_sight_frame() override;
  void mark_untracked_sight() override;
  void mark_cleared_cells() override {}
  std::pair<std::uint16_t, std::uint16_t> grid_size() const override;
  std::vector<world::sim_frame_upkeep::FogOwnerCounts> owner_counts() const override;

 private:
  world::Simulation& world_;
  std::set<intern::InternedId> rebuilt_;
};

// Takes the object's sight back from every house that holds a source for
// it; an object that is gone is released in full.
void release_object_sight(world::Simulation& world, std::uint64_t id);
// Gives the object's sight to the match's houses; an object that holds no
// sight (gone, in limbo, or without range) is left alone.
void update_object_sight(world::Simulation& world, std::uint64_t id);
// Release, then update.
void refresh_object_sight(world::Simulation& world, std::uint64_t id);

// The frame's radiation step: every site ages a frame; the sites' light
// changes join the world's lighting events.
void radiation_step(world::Simulation& world, const rules::ruleset::RuleSet& rules);

// Lights a structure with its type's light, centred on its foundation; a
// type without intensity or visibility gives none. A structure lit before
// is switched back on when its light is off.
void light_building(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id);

}  // namespace sim::match::world_vision
