#pragma once

// The context every lifecycle step (reveal, conceal, limbo, uninit, remove)
// is called with. Nested calls take a copy through reborrow; the handles it
// carries belong to the running frame and outlive the step.

#include <cstdint>

namespace rules::ruleset {
class RuleSet;
}
namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}
namespace sim::world::frame_effects {
struct FrameEffects;
}
namespace sim::movement::foot_mark {
class FootMarkHost;
}
namespace sim::roles {
class KamikazeTracker;
class Triggers;
}  // namespace sim::roles
namespace sim::world::world_spawn::wall_unlimbo {
class WallUnlimboHost;
}

namespace sim::world::lifecycle {

class RevealIdle;

struct UninitContext {
  const rules::ruleset::RuleSet* rules = nullptr;
  // Where sounds, radar events and follow-ups of the step go; none outside
  // a frame.
  frame_effects::FrameEffects* effects = nullptr;
  // Used instead of the world's own terrain grid when present.
  const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain_override = nullptr;
  // The cell-mark questions of foot objects (display layer, raw bits, track
  // cells); without it an object taken off the map keeps its cell marks
  // flag and the grids are left as they are.
  movement::foot_mark::FootMarkHost* marks = nullptr;
  // The team scripts, which take a leaving object out of its team; without
  // them team membership is left as it is.
  roles::Triggers* teams = nullptr;
  // The wall steps' neighbours: a building leaving limbo settles its site
  // (walls become overlays) and wall towers and gates refresh the walls
  // beside them; without them buildings are placed and removed as they are.
  world_spawn::wall_unlimbo::WallUnlimboHost* walls = nullptr;
  // The idle entry of an object a reveal places; without it the revealed
  // object keeps its missions as they are.
  RevealIdle* idle = nullptr;
  // The kamikaze tracker the spawn managers told of an expiry hand their
  // children to; without it they hand over none and find none listed.
  roles::KamikazeTracker* kamikaze = nullptr;
  // A reveal turns the body facing to `facing` at once.
  bool snap_facing = false;
  // The body facing as the high byte of a 16-bit facing.
  std::uint8_t facing = 0;
  // Passed on unchanged by the reveal; techno limbo remembers its bit 0 and
  // sets it to 1; the death steps compare it with 2.
  std::uint8_t mode = 0;

  UninitContext reborrow() const { return *this; }
};

}  // namespace sim::world::lifecycle
