#pragma once

// The receivers of the damage path that touch the map rather than objects:
// the damage a blast deals to one terrain object, and the placement of the
// craters and scorch marks that damage effects collected.

#include <cstdint>
#include <vector>

#include "sim/combat/death_effects.h"
#include "sim/combat/smudge_request.h"
#include "sim/intern/intern.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}
namespace sim::combat::receiver_run {
struct ReceiverRun;
}
namespace sim::combat::damage_area {
class AreaDamageNeighbours;
}

namespace sim::combat::world_receiver {

// The damage of a blast to one terrain object, before its falloff.
struct TerrainDamage {
  std::uint64_t terrain_object = 0;
  std::int32_t damage = 0;
  std::int32_t distance = 0;
  intern::InternedId warhead{};
  std::uint16_t cell_x = 0;
  std::uint16_t cell_y = 0;
};

struct TerrainCommit {
  death_effects::DeathEffects death{};
  // The damage the object took; the receiver's own when it was not hit.
  std::int32_t damage = 0;
};

// The warhead's damage to the terrain object: fire for a Sparky warhead
// under Onyx, and for a destroyed object its removal, after the explosion
// of a tiberium spawner (area damage 100 of the rules' C4Warhead around its
// cell centre, with its explosion animation). A warhead the rules do not
// hold does nothing.
TerrainCommit commit_terrain(world::Simulation& world, receiver_run::ReceiverRun& run, const TerrainDamage& receiver,
                             const rules::ruleset::RuleSet& rules, damage_area::AreaDamageNeighbours& neighbours);

// Places each request in order in the world's smudge grid, queueing the
// follow-ups the placements ask for. Without a smudge grid, a terrain grid
// or an overlay grid nothing is placed.
void commit_smudges(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                    std::vector<smudge_request::SmudgeRequest> requests, damage_area::AreaDamageNeighbours& neighbours);

}  // namespace sim::combat::world_receiver
