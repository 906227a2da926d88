#pragma once

// The move-path search of a foot object: the zoned A* search from a start
// to a goal cell, and the finishing of its raw step list into the direction
// list a mover's path queue holds. Finishing hands the smoother the cell
// flags with the bridge markers folded in.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "map/playfield.h"
#include "map/resolved_terrain/grid.h"
#include "rules/locomotor_type.h"
#include "sim/movement/foot_path.h"
#include "sim/pathfinding/core.h"
#include "sim/pathfinding/path_entry.h"
#include "sim/pathfinding/path_smooth.h"
#include "sim/pathfinding/zone_grid.h"

namespace sim::movement::path_finishing {

using map::playfield::PlayfieldBounds;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using pathfinding::core::BridgeMarkerSearch;
using pathfinding::core::LayeredPathStep;
using pathfinding::core::PathGrid;
using pathfinding::path_smooth::CellXy;
using pathfinding::zone_map::ZoneGrid;
using rules::locomotor_type::MovementZone;

// The failures of a move-path search are those of the zoned search; the
// kinds NoPathGrid (5) and NativeWalkFailed (6) carry the fixed values of a
// missing path grid and of a train whose path prefix cannot be walked.
using MovePathFailure = pathfinding::zone_search::PathSearchFailure;

// The frame profiler's area of a move-path search.
inline constexpr std::size_t kMovePathArea = 11;
// In the search flags: the crawl value in the low byte, the restriction to
// the playfield in bit 8.
inline constexpr std::uint32_t kCrawlMask = 0xFF;
inline constexpr std::uint32_t kPlayfieldOnlyFlag = 0x100;
// The direction between two steps that are not neighbouring cells.
inline constexpr std::int32_t kNonNeighbourStep = 8;

struct SearchContext {
  const PathGrid* path_grid = nullptr;
  const ZoneGrid* zones = nullptr;
  const ResolvedTerrainGrid* terrain = nullptr;
  std::optional<PlayfieldBounds> bounds;
  const pathfinding::path_entry::PrecheckContext* precheck = nullptr;
};

struct Cell {
  std::int16_t x = 0;
  std::int16_t y = 0;
};

// The direction list of consecutive step pairs, before smoothing.
std::vector<std::int32_t> step_directions(std::span<const LayeredPathStep> raw);

// The smoother's view of one finishing pass.
class Finishing final : public pathfinding::path_smooth::PathFinishingContext {
 public:
  Finishing(const ResolvedTerrainGrid* terrain, const PathGrid* path_grid, const foot_path::FootSearchEntry& entry,
            const BridgeMarkerSearch* markers)
      : terrain_(terrain), path_grid_(path_grid), entry_(entry), markers_(markers) {}

  std::expected<std::uint8_t, MovePathFailure> classify(CellXy cell, std::uint8_t direction,
                                                        std::int32_t height) const override;
  std::expected<std::uint64_t, MovePathFailure> finishing_threat_coefficient() const override;
  std::expected<std::int32_t, MovePathFailure> finishing_house_threat(CellXy cell) const override;
  // A cell inside the path grid: its flag byte (bit 0 a bridge) shifted left
  // by 8; outside it, 0; 0x40000 added on a marked cell.
  std::uint32_t flags(CellXy cell) const override;
  std::int32_t level(CellXy cell) const override;
  std::optional<std::int32_t> corrected_deck_level(CellXy cell) const override;
  // Cells are named by coordinates here, so no tube exit is ever known.
  std::optional<CellXy> tube_exit(CellXy) const override { return std::nullopt; }

 private:
  const ResolvedTerrainGrid* terrain_ = nullptr;
  const PathGrid* path_grid_ = nullptr;
  const foot_path::FootSearchEntry& entry_;
  const BridgeMarkerSearch* markers_ = nullptr;
};

// The markers are the entry's own when it built them during the search,
// else the extra markers.
std::expected<std::vector<std::int32_t>, MovePathFailure> finish(std::span<const LayeredPathStep> raw,
                                                                 const SearchContext& context,
                                                                 const foot_path::FootSearchEntry& entry,
                                                                 const BridgeMarkerSearch* extra_markers);

// The zoned A* search and the finishing of its path. The destination zone,
// when it differs from the source zone, is the search's zone override.
std::expected<std::vector<std::int32_t>, MovePathFailure> find_move_path(
    const SearchContext& context, Cell start, bool start_on_bridge, Cell goal, MovementZone source_zone,
    MovementZone destination_zone, const BridgeMarkerSearch* extra_markers, std::uint32_t search_flags,
    const foot_path::FootSearchEntry& entry);

}  // namespace sim::movement::path_finishing
