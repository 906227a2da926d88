#pragma once

// One frame of one particle system: the fire link, the particle pass by
// behaviour kind, the removal of finished particles, the lifetime count
// and the retirement of a finished system; and the frame's advance of the
// presented systems.

#include <cstdint>

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}
namespace sim::particles::records {
struct Particle;
}

namespace sim::particle_world::system_ai {

// False when the id is in neither map.
bool tick_particle_system(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id);

// The common end of a visit: the fire link, the lifetime count, and the
// retirement of a system that is done spawning and holds no particles.
void finish_system_visit(world::Simulation& world, std::uint64_t id);

// One frame of one particle by its kind, then its life counted down (16-bit
// wrapping; marked at 1). The kinds' own motion is theirs.
void tick_particle(world::Simulation& world, const rules::ruleset::RuleSet& rules, particles::records::Particle& p);

// Queues a logic system's deletion (drained after the object pass); a
// presented one leaves its store with its references at once.
void retire_particle_system(world::Simulation& world, std::uint64_t id);
// The drain's end of a logic system: out of the logic list and the store.
void delete_particle_system(world::Simulation& world, std::uint64_t id);

// Every presented system in ascending id order, while presenting: their
// draws come from the presented generator.
void advance_presented_particle_systems(world::Simulation& world, const rules::ruleset::RuleSet& rules);

}  // namespace sim::particle_world::system_ai
