#pragma once

// The speed fraction of a vehicle starting a fresh drive track: the
// destination's terrain speed, scaled by the general rules' uphill or
// downhill factor when the track climbs or falls.

#include <cstdint>
#include <optional>

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "rules/locomotor_type.h"
#include "util/native_x87.h"

namespace sim::pathfinding::terrain_speed {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::resolved_terrain::native_cell::NativeCellQuery;
using rules::locomotor_type::SpeedType;
using util::native_x87::NativeF64Bits;

// The general rules' TrackedUphill, TrackedDownhill, WheeledUphill and
// WheeledDownhill.
struct TerrainSpeedConfig {
  NativeF64Bits tracked_uphill;
  NativeF64Bits tracked_downhill;
  NativeF64Bits wheeled_uphill;
  NativeF64Bits wheeled_downhill;

  static TerrainSpeedConfig from_general(NativeF64Bits tracked_uphill, NativeF64Bits tracked_downhill,
                                         NativeF64Bits wheeled_uphill, NativeF64Bits wheeled_downhill) {
    return {tracked_uphill, tracked_downhill, wheeled_uphill, wheeled_downhill};
  }
  friend bool operator==(const TerrainSpeedConfig&, const TerrainSpeedConfig&) = default;
};

// Layer flag bits: the source, and the destination, on a bridge deck.
inline constexpr std::uint32_t kSourceOnBridge = 0x1;
inline constexpr std::uint32_t kDestinationOnBridge = 0x100;

// In leptons: on a bridge, the deck over a deck cell; otherwise the ground
// (0 where the ground cannot be measured).
std::int32_t track_grade_height(const NativeCellQuery& query, std::int32_t x, std::int32_t y, bool on_bridge);

// Never 0 or unordered: such a fraction becomes 0.5; slowed takes 0.75 of it.
NativeF64Bits fresh_track_speed_fraction(SpeedType speed_type, std::int32_t from_x, std::int32_t from_y,
                                         std::uint16_t to_x, std::uint16_t to_y, std::uint32_t layer_flags,
                                         std::optional<NativeF64Bits> speed_override,
                                         const ResolvedTerrainGrid& terrain, const TerrainSpeedConfig& config,
                                         bool slowed);

}  // namespace sim::pathfinding::terrain_speed
