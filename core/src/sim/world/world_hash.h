#pragma once

// The folds of the world's state hash that are shared by the whole-world
// fold and the owner digest list.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "map/playfield.h"
#include "map/resolved_terrain/bridge_flags.h"
#include "map/resolved_terrain/dynamic_cells.h"
#include "map/resolved_terrain/grid.h"
#include "sim/pathfinding/zone_grid.h"
#include "sim/rng/sim_rng.h"
#include "sim/world/world_map.h"
#include "util/state_hasher.h"

namespace sim::house {
class HouseAlliances;
}

namespace sim::vision {
class FogState;
}  // namespace sim::vision

namespace sim::world::world_hash {

// Its length in bytes as u64, taken from the tag itself, then its bytes in
// one write.
using util::state_hasher::write_tag;

// The off flag as u8, the two table indices as i32, the 250 words as one
// sequence, then the turn stream's state only when present.
void fold_rng(util::state_hasher::StateHasher& hasher, const rng::SimRng& generator);

// The playfield's authored bounds.
using PlayfieldBounds = ::map::playfield::PlayfieldBounds;

// Nothing while there are no bounds, no size height and revision 0;
// otherwise the tag "playfield-authority-v2", the bounds behind a u8
// presence flag, the size height as an optional i32 (u64 variant first) and
// the revision as u64.
void hash_playfield_authority(util::state_hasher::StateHasher& hasher, const std::optional<PlayfieldBounds>& bounds,
                              std::optional<std::int32_t> size_height, std::uint64_t revision);

// Nothing unless the map has a terrain grid with a permission list; then
// the tag "tile-burrowing-permissions-v1" and the list as a sequence of
// booleans.
void hash_tile_burrowing(util::state_hasher::StateHasher& hasher,
                         const ::map::resolved_terrain::grid::ResolvedTerrainGrid* terrain);

// Nothing without a zone grid; otherwise the tag
// "retained-navigation-history-v1" and the grid's width, height and cached
// navigation history digest.
void hash_navigation_history(util::state_hasher::StateHasher& hasher, const pathfinding::zone_map::ZoneGrid* zone_grid);

// Width and height as u16, then the flags as a sequence of plain u16; no
// tag (the whole-world fold writes "real-cell-bridge-flags-v2" before it).
void hash_real_cell_bridge_flags(util::state_hasher::StateHasher& hasher,
                                 const ::map::resolved_terrain::bridge_flags::RealCellBridgeFlags0x1180& flags);

// The map's parts held so far.
struct MapParts {
  const ::map::resolved_terrain::grid::ResolvedTerrainGrid* terrain = nullptr;
  const pathfinding::zone_map::ZoneGrid* zone_grid = nullptr;
  const ::map::resolved_terrain::bridge_flags::RealCellBridgeFlags0x1180& bridge_flags;
  const ::map::resolved_terrain::dynamic_cells::DynamicTerrainCells& dynamic_cells;
  const house::HouseAlliances* alliances = nullptr;
  // The fog and its plane digests, in plane order.
  const vision::FogState* fog = nullptr;
  std::span<const std::uint64_t> fog_digests = {};
  // None folds as absent or empty.
  const std::optional<bridge_state::BridgeRuntimeState>* bridge_state = nullptr;
  const world_map::PendingBridgeCells* pending_bridge_collapses = nullptr;
  const std::vector<world_map::CrackedIce>* ice_cracks = nullptr;
  const std::optional<world_map::PendingTerrainDent>* terrain_dent = nullptr;
};

// The sections from the fog to the projectiles, over the map's parts held so
// far.
void fold_fog_through_projectiles(util::state_hasher::StateHasher& hasher, const MapParts& map);

// The logic object order: its length as u64, then each id as u64.
void hash_logic_order(util::state_hasher::StateHasher& hasher, std::span<const std::uint64_t> ids);

}  // namespace sim::world::world_hash
