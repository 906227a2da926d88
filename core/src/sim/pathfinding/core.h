#pragma once

// The path grid: the per-cell facts the path search reads, projected from a
// resolved terrain grid and its bridge decks, built once and then refreshed
// cell by cell as terrain changes; and the per-cell counts of neighbouring
// blocker sources.
//
// Per-cell lists are row-major (index y * width + x). A cell the terrain
// does not allocate stays all zero: closed, level 0, no bridge.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/terrain_cell.h"

namespace sim::pathfinding::core {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;

// The bridge runtime state of a match, as the path grid reads it. Contract:
// the answer depends only on the state and the arguments; a cell outside the
// state's width and height answers from a default bridge record.
class BridgeRenderStateHost {
 public:
  virtual ~BridgeRenderStateHost() = default;
  // The render state of the deck over (x, y) for the cell's raw bridge flags.
  virtual std::uint32_t cell_render_state(std::uint16_t x, std::uint16_t y, std::uint32_t raw_flags) const = 0;
};

// A deck whose render state's low 24 bits reach this is broken.
inline constexpr std::uint32_t kBrokenDeckRenderState = 0x20000;

struct PathCell {
  std::optional<std::uint16_t> tube;
  bool open = false;             // walkable on the ground layer
  bool deck_walkable = false;    // the deck over the cell can be walked
  bool is_bridge = false;        // the cell carries a usable bridge layer
  bool deck_flag = false;        // raw bridge flag 0x80
  bool deck_transition = false;  // a bridge ramp cell
  bool low_bridge_tube = false;
  std::int8_t level = 0;
  std::uint8_t deck_level = 0;
  std::uint8_t slope_type = 0;

  friend bool operator==(const PathCell&, const PathCell&) = default;
};

struct ProjectedPathCell {
  PathCell cell;
  std::uint8_t occupation_bits = 0;  // (terrain-object occupation & 7) * 4
  bool base_open = false;            // open ignoring walls and terrain objects
  friend bool operator==(const ProjectedPathCell&, const ProjectedPathCell&) = default;
};

// Without a bridge state a deck that is not structural counts as broken.
ProjectedPathCell project_terrain_path_cell(const ResolvedTerrainCell& cell, const BridgeRenderStateHost* bridges);

class PathGrid {
 public:
  static PathGrid from_resolved_terrain_with_bridges(const ResolvedTerrainGrid& terrain,
                                                     const BridgeRenderStateHost* bridges);

  // False when (rx, ry) lies outside the grid; otherwise rewrites the cell
  // (closed, ground and base, under force_closed) and returns true.
  bool refresh_resolved_cell(const ResolvedTerrainCell& cell, const BridgeRenderStateHost* bridges, bool force_closed);
  bool resolved_cell_is_current(const ResolvedTerrainCell& cell, const BridgeRenderStateHost* bridges,
                                bool force_closed) const;
  // The cells whose facts differ, in index order; none when the sizes differ.
  static std::optional<std::vector<std::pair<std::uint16_t, std::uint16_t>>> diff_cells(const PathGrid& old_grid,
                                                                                        const PathGrid& new_grid);

  std::optional<PathCell> cell(std::uint16_t x, std::uint16_t y) const;
  std::uint16_t width() const { return width_; }
  std::uint16_t height() const { return height_; }
  std::size_t cell_count() const { return cells_.size(); }

  // Index-based reads for the search; an index past the cells is a broken
  // invariant.
  const PathCell& at(std::size_t index) const;
  std::uint8_t occupation_bits(std::size_t index) const;
  bool base_open(std::size_t index) const;
  std::int8_t level(std::size_t index) const;
  bool is_bridge_cell(std::size_t index) const;
  std::uint32_t bridge_count() const { return bridge_count_; }

  friend bool operator==(const PathGrid&, const PathGrid&) = default;

 private:
  void store(std::size_t index, const ProjectedPathCell& projected);

  std::vector<PathCell> cells_;
  std::vector<std::uint8_t> occupation_bits_;
  std::vector<std::uint8_t> base_open_;
  std::vector<std::int8_t> levels_;
  std::vector<std::uint64_t> bridge_cells_;  // one bit per cell
  std::uint32_t bridge_count_ = 0;
  std::uint16_t width_ = 0;
  std::uint16_t height_ = 0;
};

// Per cell, how many of its eight neighbours are blocker sources; counts
// wrap modulo 256.
struct BlockerNeighborCounts {
  std::vector<std::uint8_t> counts;
  std::uint16_t width = 0;
  std::uint16_t height = 0;

  static BlockerNeighborCounts zeroed(std::uint16_t width, std::uint16_t height);

  // Each neighbour of (x, y) inside the plane, not (x, y) itself.
  void add_single_cell_neighbor_source(std::uint16_t x, std::uint16_t y);
  void remove_single_cell_neighbor_source(std::uint16_t x, std::uint16_t y);
  // count += current - previous, then previous = current, cell by cell; the
  // chunks of `current` read in order as one plane. Both planes must have
  // the cell count.
  void apply_retained_difference(std::vector<std::uint8_t>& previous,
                                 std::span<const std::span<const std::uint8_t>> current);

  friend bool operator==(const BlockerNeighborCounts&, const BlockerNeighborCounts&) = default;

 private:
  void add_to_neighbours(std::uint16_t x, std::uint16_t y, std::uint8_t delta);
};

}  // namespace sim::pathfinding::core
