#pragma once

// The state hash folds of the world's stores that hold nothing yet, each in
// its empty form, and of the production and superweapon sections.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>

#include "sim/intern/intern.h"
#include "sim/world/world_map.h"
#include "util/state_hasher.h"

namespace sim::ore_growth {
struct OreGrowthConfig;
struct OreGrowthState;
}  // namespace sim::ore_growth
namespace sim::terrain_object {
struct TerrainObjectStore;
}
namespace sim::production::factory {
struct ProductionState;
}
namespace sim::onyx_tunnel {
struct OnyxTunnels;
}
namespace sim::vision::radiation {
class RadiationState;
}
namespace sim::superweapon::registry {
struct SuperWeapons;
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

// u8 0 when absent; else u8 1, the record count, the zones' size pair
// when set, and each endpoint record.
void hash_bridge_state(util::state_hasher::StateHasher& hasher,
                       const std::optional<bridge_state::BridgeRuntimeState>& state);
// Nothing when empty; else the cells after their u32 tag and count.
void hash_pending_bridge_collapses(util::state_hasher::StateHasher& hasher,
                                   const world_map::PendingBridgeCells& pending);
// Nothing when empty; else "ice-cracks-v1", the count and each crack.
void hash_ice_cracks(util::state_hasher::StateHasher& hasher, std::span<const world_map::CrackedIce> cracks);
// Nothing when absent; else "terrain-dent-v1" and the dent.
void hash_terrain_dent(util::state_hasher::StateHasher& hasher,
                       const std::optional<world_map::PendingTerrainDent>& dent);

// The tag "crate-authority-v1", then the 256 slots; no count.
void hash_crate_authority(util::state_hasher::StateHasher& hasher, const world_map::CrateAuthority& crates);

// The radiation sites and cell levels; without any, the next site id alone.
void hash_radiation(util::state_hasher::StateHasher& hasher, const vision::radiation::RadiationState& radiation);

// The production state, the houses' build-time scales (nothing while there
// are none), then the ore growth and the terrain objects.
void hash_production(util::state_hasher::StateHasher& hasher, const production::factory::ProductionState& production,
                     const std::map<intern::InternedId, std::int64_t>& build_time_scales,
                     const ore_growth::OreGrowthConfig& config, const ore_growth::OreGrowthState& state,
                     const terrain_object::TerrainObjectStore& objects);

// Nothing while no tunnel network has members; otherwise the tag
// "onyx-tunnels-v1" and each occupied network's house, tunnel and members.
void hash_onyx_tunnels(util::state_hasher::StateHasher& hasher, const onyx_tunnel::OnyxTunnels& tunnels);

// The tunnels, then u8 0 for the lightning storm as freshly made.
void hash_super_weapons(util::state_hasher::StateHasher& hasher, const onyx_tunnel::OnyxTunnels& tunnels,
                        const superweapon::registry::SuperWeapons& supers);

}  // namespace sim::world::world_hash
