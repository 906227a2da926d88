#pragma once

// Straightening of a found path the way the retail engine does it: runs of
// alternating diagonals become straight runs, and detours inside a window
// at the path's start become one diagonal and one straight leg, wherever
// every cell of the new route can be entered and is not too threatened.
//
// A path is a list of facings, one per step: 0 to 7 a step in that
// direction (0 N, 1 NE, 2 E, 3 SE, 4 S, 5 SW, 6 W, 7 NW), 8 a step through
// a tube, kDeletedFacing a step removed by the smoothing.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "sim/pathfinding/core.h"
#include "sim/pathfinding/zone_search.h"

namespace sim::pathfinding::path_smooth {

using core::LayeredPathStep;
using zone_search::PathSearchFailure;

inline constexpr std::uint32_t kDeletedFacing = 0xFFFFFFFE;
inline constexpr std::uint32_t kTubeFacing = 8;
// In a cell's flag word: a bridge deck, and one of the context's marked
// cells (never entered by a rewrite).
inline constexpr std::uint32_t kBridgeDeckFlag = 0x100;
inline constexpr std::uint32_t kMarkedCellFlag = 0x40000;

struct CellXy {
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(CellXy, CellXy) = default;
};

// What the smoothing asks of the moving object and the map. Contract: the
// answers do not change during one finish_path, and none of them searches.
class PathFinishingContext {
 public:
  virtual ~PathFinishingContext() = default;
  // The entry code of a step into (x, y) in a direction at a height, with
  // no cell it comes from; nonzero blocks a rewrite.
  virtual std::expected<std::uint8_t, PathSearchFailure> classify(CellXy cell, std::uint8_t direction,
                                                                  std::int32_t height) const = 0;
  // The bits of a 64-bit float.
  virtual std::expected<std::uint64_t, PathSearchFailure> finishing_threat_coefficient() const = 0;
  virtual std::expected<std::int32_t, PathSearchFailure> finishing_house_threat(CellXy cell) const = 0;
  // The cell's raw flag word, with kMarkedCellFlag on marked cells.
  virtual std::uint32_t flags(CellXy cell) const = 0;
  virtual std::int32_t level(CellXy cell) const = 0;
  // The terrain's corrected high-bridge deck level of the cell.
  virtual std::optional<std::int32_t> corrected_deck_level(CellXy cell) const = 0;
  // The exit of the tube at the cell; none without one, and always none
  // when cells are named by coordinates alone.
  virtual std::optional<CellXy> tube_exit(CellXy cell) const = 0;
};

// The height after a step into the cell at height h.
std::int32_t height_after_step(const PathFinishingContext& context, CellXy cell, std::int32_t height);

// Edits the facings in place; `steps` are the path's nodes, read for their
// heights. An entry failure may leave the facings partly rewritten.
std::expected<void, PathSearchFailure> finish_path(std::int16_t start_x, std::int16_t start_y,
                                                   std::vector<std::uint32_t>& facings,
                                                   std::span<const LayeredPathStep> steps,
                                                   const PathFinishingContext& context);

// A run facing repeated n times, then a cross facing repeated k times, from
// the position (advanced to where the scan goes on); the facings consumed.
std::expected<std::size_t, PathSearchFailure> smooth_native_segment(std::span<std::uint32_t> facings,
                                                                    std::span<const LayeredPathStep> steps,
                                                                    std::size_t n, std::size_t k, CellXy& position,
                                                                    const PathFinishingContext& context);

// Rewrites the span as a diagonal and a straight leg covering the
// displacement when one order of the two passes every cell.
std::expected<void, PathSearchFailure> reroute_straight(std::span<std::uint32_t> facings, CellXy start, std::int32_t dx,
                                                        std::int32_t dy, std::int32_t start_height, bool lenient,
                                                        const PathFinishingContext& context);

}  // namespace sim::pathfinding::path_smooth
