#pragma once

// The front door of a ground path request: the endpoints mapped the
// engine's way (an endpoint on a high bridge stands for the bridge's end in
// the hierarchy), a request whose zones differ refused before any search,
// and the A* run freely or inside the corridor of the hierarchical precheck;
// a corridor search that gets stuck excludes hierarchy edges around the
// stuck cell and tries again, at most five times.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "map/playfield.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "sim/pathfinding/core.h"
#include "sim/pathfinding/native_zone.h"
#include "sim/pathfinding/reachability_precheck.h"
#include "sim/pathfinding/zone_grid.h"
#include "sim/pathfinding/zone_search.h"
#include "util/error.h"

namespace sim::pathfinding::path_entry {

using map::cell_grid::NativeCellIdentity;
using map::playfield::PlayfieldBounds;
using map::resolved_terrain::native_cell::NativeCellQuery;
using rules::locomotor_type::MovementZone;
using zone_map::BridgeEndpointRecord;
using zone_map::ResolvedTerrainGrid;
using zone_map::ZoneGrid;
using zone_map::ZoneQueryCell;
using zone_search::PathSearchFailure;

// The zone override: the movement zone applies, or no zone check at all.
inline constexpr std::uint8_t kOverrideUseMovementZone = 254;
inline constexpr std::uint8_t kOverrideSkipZones = 255;
inline constexpr std::size_t kCorridorSearches = 5;

namespace native_path_entry {

using Cell = std::pair<std::uint16_t, std::uint16_t>;

struct NativePathEntry {
  Cell start;
  Cell goal;
  std::uint8_t same_zone = 2;  // 1 equal, 0 different, 2 unknown
  bool goal_on_bridge = false;
  bool use_zones = false;
  friend bool operator==(const NativePathEntry&, const NativePathEntry&) = default;
};

// Without terrain the coordinates stay, nothing is known of the zones and
// the zone checks apply when the playfield is checked without bounds.
NativePathEntry prepare_native_path_entry(const ZoneGrid* grid, const ResolvedTerrainGrid* terrain, MovementZone zone,
                                          std::int16_t start_x, std::int16_t start_y, bool start_on_bridge,
                                          std::int16_t goal_x, std::int16_t goal_y, bool check_playfield,
                                          const std::optional<PlayfieldBounds>& bounds);

// The cell the hierarchy reads for a cell on (or off) a bridge deck; the
// exit search takes the cell itself as reference.
util::Result<Cell> live_hierarchy_projection(const NativeCellQuery& query,
                                             std::span<const BridgeEndpointRecord> bridges, NativeCellIdentity cell,
                                             bool on_bridge, const std::optional<PlayfieldBounds>& bounds);

util::Result<Cell> resolve_bridge_endpoint(const NativeCellQuery& query, std::span<const BridgeEndpointRecord> bridges,
                                           const ZoneQueryCell& cell, Cell reference,
                                           const std::optional<PlayfieldBounds>& bounds);

// (0, 0) means none.
util::Result<Cell> closest_bridge_exit(const NativeCellQuery& query, NativeCellIdentity cell, Cell reference,
                                       const std::optional<PlayfieldBounds>& bounds);

std::optional<Cell> inactive_record_endpoint(const NativeCellQuery& query, const BridgeEndpointRecord& record,
                                             NativeCellIdentity cell);

bool live_high_nonrock(const NativeCellQuery& query, NativeCellIdentity cell);

}  // namespace native_path_entry

// What the hierarchical search asks the mover about threat. Contract: the
// answers do not change during one request and no callback starts a
// precheck.
class ZonedSearchThreat {
 public:
  virtual ~ZonedSearchThreat() = default;
  virtual std::expected<util::native_x87::NativeF64Bits, PathSearchFailure> finishing_threat_coefficient() const = 0;
  virtual util::Result<std::int32_t> hierarchy_house_threat(std::int32_t threat_index,
                                                            util::native_x87::NativeF64Bits coefficient) const = 0;
};

// Its presence switches the hierarchical search on; without a threat host
// the precheck runs without a threat term.
struct PrecheckContext {
  const ZonedSearchThreat* threat = nullptr;
};

struct RetryContext {
  std::optional<PlayfieldBounds> bounds;
  const ZoneGrid* grid = nullptr;
  const ResolvedTerrainGrid* terrain = nullptr;
  const core::SearchFootEntry* entry = nullptr;
  MovementZone movement_zone = MovementZone::Normal;
};

namespace precheck_retry {

struct FloodResult {
  std::uint32_t zone = 0;                    // the stuck cell's zone at the level
  std::vector<bool> visited;                 // by block position x mod s + s * (y mod s)
  std::vector<std::uint32_t> touched_zones;  // in first-touch order
};

std::expected<FloodResult, PathSearchFailure> flood_fill_reachable_zones(const RetryContext& context, std::size_t level,
                                                                         std::int16_t x, std::int16_t y);

// Adds exclusions around the stuck cell at each level; false when a split
// zone has no route edge to cut, so a retry is not worth it.
std::expected<bool, PathSearchFailure> update_hierarchical_edges(const RetryContext& context,
                                                                 const zone_hierarchy::ZonePrecheckResult& result,
                                                                 std::int16_t x, std::int16_t y,
                                                                 zone_hierarchy::ZonePrecheckExclusions& exclusions);

}  // namespace precheck_retry

std::expected<std::vector<core::LayeredPathStep>, PathSearchFailure> find_layered_path_zoned_marker_detailed(
    const core::PathGrid& path_grid, std::int16_t start_x, std::int16_t start_y, std::uint8_t start_layer,
    std::int16_t goal_x, std::int16_t goal_y, const ZoneGrid* grid, MovementZone movement_zone,
    std::uint8_t zone_override, const ResolvedTerrainGrid* terrain, const core::BridgeMarkerSearch* default_markers,
    const PrecheckContext* precheck, const core::SearchFootEntry& entry, std::uint8_t default_marker_mode,
    bool check_playfield, const std::optional<PlayfieldBounds>& bounds);

}  // namespace sim::pathfinding::path_entry
