#pragma once

// The state hash folds of the world's map stores (map_stores.h).

#include <cstdint>
#include <map>

#include "util/state_hasher.h"

namespace sim::overlay_grid {
struct OverlayGrid;
}
namespace sim::smudge_grid {
struct SmudgeGrid;
}
namespace sim::wave {
struct WaveStore;
}
namespace sim::ore_growth {
struct OreGrowthConfig;
struct OreGrowthState;
}  // namespace sim::ore_growth
namespace sim::terrain_object {
struct TerrainObjectStore;
}

namespace sim::world::world_hash {

// Absent: u8 0. Present: u8 1, the size, the cells packed 8 bytes each
// (overlay presence and id, data, owner presence and owner) in blocks of at
// most 4,096 bytes, then the tag "retained-wall-neighbor-counts-v1", u8 1
// and the neighbour counts as a sequence of plain bytes.
void hash_overlay_grid(util::state_hasher::StateHasher& hasher, const overlay_grid::OverlayGrid* grid);

// Absent: u8 0. Present: u8 1, the cells holding a smudge as sorted
// (x, y, type, offset) tuples, then the placed objects when there are any.
void hash_smudge_grid(util::state_hasher::StateHasher& hasher, const smudge_grid::SmudgeGrid* grid);

// The links (count, then each pair), then the waves in key order.
void hash_waves(util::state_hasher::StateHasher& hasher, const std::map<std::uint64_t, std::uint64_t>& links,
                const wave::WaveStore& waves);

// The tag "ore-growth-enabled-v1" and u8 1 while growth is on, then the
// state: size, native size, and per tiberium class its timers, queues and
// cell sets.
void hash_ore_growth(util::state_hasher::StateHasher& hasher, const ore_growth::OreGrowthConfig& config,
                     const ore_growth::OreGrowthState& state);

// Animations, objects, cell heads and spawning cells, in that order.
void hash_terrain_objects(util::state_hasher::StateHasher& hasher, const terrain_object::TerrainObjectStore& store);

}  // namespace sim::world::world_hash
