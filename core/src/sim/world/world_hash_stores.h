#pragma once

// The state hash folds of the world's stores that hold nothing yet, each in
// its empty form, and of the production and superweapon sections.

#include <cstddef>

#include "util/state_hasher.h"

namespace sim::ore_growth {
struct OreGrowthConfig;
struct OreGrowthState;
}  // namespace sim::ore_growth
namespace sim::terrain_object {
struct TerrainObjectStore;
}
namespace sim::onyx_tunnel {
struct OnyxTunnels;
}

namespace sim::world::world_hash {

inline constexpr std::size_t kCrateSlots = 256;

// The trigger runtime: the set globals, the set locals, the definitions and
// the live part, each empty.
void hash_trigger_globals(util::state_hasher::StateHasher& hasher);
void hash_trigger_locals(util::state_hasher::StateHasher& hasher);
void hash_trigger_definitions(util::state_hasher::StateHasher& hasher);
void hash_trigger_live(util::state_hasher::StateHasher& hasher);
void hash_trigger_runtime(util::state_hasher::StateHasher& hasher);

// The team script machine without live teams: the count 0.
void hash_team_script_vm(util::state_hasher::StateHasher& hasher);

// The absent bridge state: u8 0.
void hash_bridge_state(util::state_hasher::StateHasher& hasher);

// The tag "crate-authority-v1", then the 256 slots, all stopped and empty;
// no count.
void hash_crate_authority(util::state_hasher::StateHasher& hasher);

// Radiation without cells or sites: its next site id 0.
void hash_radiation(util::state_hasher::StateHasher& hasher);

// The next enqueue order 0 (no factories or production rules), then the ore
// growth and the terrain objects.
void hash_production(util::state_hasher::StateHasher& hasher, const ore_growth::OreGrowthConfig& config,
                     const ore_growth::OreGrowthState& state, const terrain_object::TerrainObjectStore& objects);

// Nothing while no tunnel network has members; otherwise the tag
// "onyx-tunnels-v1" and each occupied network's house, tunnel and members.
void hash_onyx_tunnels(util::state_hasher::StateHasher& hasher, const onyx_tunnel::OnyxTunnels& tunnels);

// The tunnels, then u8 0 for the lightning storm as freshly made.
void hash_super_weapons(util::state_hasher::StateHasher& hasher, const onyx_tunnel::OnyxTunnels& tunnels);

}  // namespace sim::world::world_hash
