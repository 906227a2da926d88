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
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/terrain_cell.h"
#include "sim/pathfinding/core_open_heap.h"
#include "sim/pathfinding/search_table.h"
#include "sim/pathfinding/zone_search.h"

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
  // Every cell's level and bridge bit (one bit per cell), by index.
  std::span<const std::int8_t> levels() const { return levels_; }
  std::span<const std::uint64_t> bridge_words() const { return bridge_cells_; }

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

// --- The A* search ---------------------------------------------------------
//
// A deterministic two-layer A* over the path grid: layer 0 the ground,
// layer 1 the deck of a high bridge over the cell; eight neighbour steps
// (directions 0 N, 1 NE, 2 E, 3 SE, 4 S, 5 SW, 6 W, 7 NW) and 8 a tube
// exit. Heights are in levels. Each thread owns one workspace; a warm
// workspace allocates nothing.

using zone_search::PathSearchFailure;

// Cell indices carry the layer in bit 20, so the search runs only on grids
// below 2^20 cells; a larger grid gives NoPath.
inline constexpr std::uint32_t kBridgeLayerBit = 1u << 20;
inline constexpr std::uint32_t kNoParent = 0xFFFFFFFF;
inline constexpr std::uint64_t kExpansionLimit = 65527;
// The retail search reports a path found after exactly this many
// expansions as no path.
inline constexpr std::uint64_t kRefusedExpansionCount = 10000;

struct PathDescriptor {
  std::uint32_t parent = kNoParent;  // cell index, bit 20 set on the deck
  float cost = 0.0F;
  std::int16_t height = 0;
  friend bool operator==(const PathDescriptor&, const PathDescriptor&) = default;
};

struct AStarNode {
  float priority = 0.0F;  // cost + heuristic
  float cost = 0.0F;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::int16_t height = 0;
  bool layer = false;
  friend bool operator==(const AStarNode&, const AStarNode&) = default;
};

struct LayeredPathStep {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::int16_t height = 0;
  bool layer = false;
  friend bool operator==(const LayeredPathStep&, const LayeredPathStep&) = default;
};

// The open list: a binary min-heap by priority with one staged child. A
// push that would bring the heap to its limit is dropped.
class OpenList {
 public:
  void clear() { heap_.clear(); }
  void clear_staged() { heap_.clear_staged(); }
  void set_limit(std::size_t limit) { heap_.set_limit(limit); }
  std::size_t heap_size() const { return heap_.heap_size(); }

  void offer_child(const AStarNode& node) {
    heap_.offer(node.priority, Rest{node.cost, node.x, node.y, node.height, node.layer});
  }
  std::optional<AStarNode> next_node() {
    float priority = 0.0F;
    Rest rest;
    if (!heap_.pop(priority, rest)) return std::nullopt;
    return AStarNode{priority, rest.cost, rest.x, rest.y, rest.height, rest.layer};
  }

 private:
  // A node without its priority.
  struct Rest {
    float cost = 0.0F;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::int16_t height = 0;
    bool layer = false;
  };
  StagedMinHeap<Rest> heap_;
};

// The search's own open list holds only the node's cell index, with
// kBridgeLayerBit on the deck; the cost and height are the node's
// descriptor, which a search writes once per cell and layer.
using OpenCellList = StagedMinHeap<std::uint32_t>;

struct PathfindWorkspace {
  search_table::SearchTable<PathDescriptor> ground;
  search_table::SearchTable<PathDescriptor> bridge;
  OpenList open;
  OpenCellList open_cells;
};

// Runs f with this thread's workspace; a search inside f stops the program.
template <class F>
decltype(auto) with_pathfind_workspace(F&& f);

// Nodes expanded by this thread's searches so far.
std::uint64_t search_steps();

// The retail square-root approximation of the squared distance.
float heuristic(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
// True unless old < current + 1.009 in the x87 emulation.
bool closed_candidate_retried(float old_cost, float current_cost);
// From the end node back to the start node, returned start first.
std::vector<LayeredPathStep> reconstruct_path_dual(const search_table::SearchTable<PathDescriptor>& ground,
                                                   const search_table::SearchTable<PathDescriptor>& bridge,
                                                   std::uint32_t start_index, bool start_layer, std::uint32_t end_index,
                                                   bool end_layer, std::uint16_t width);

// Sorted packed cells (x * 65536 + y) and a mode byte.
struct BridgeMarkerSearch {
  std::vector<std::uint32_t> cells;
  std::uint8_t mode = 0;
};

struct TrainPose {
  std::int32_t z = 0;
  std::uint8_t facing = 0;  // 0 to 7
};

struct SearchStep {
  std::uint16_t x = 0;  // the target cell
  std::uint16_t y = 0;
  std::uint8_t direction = 0;  // 0 to 8
  std::int32_t height = 0;     // the current node's
  std::uint16_t from_x = 0;
  std::uint16_t from_y = 0;
  bool layer = false;  // the target cell's layer: the bridge deck when set
};

struct PreparedMarkers {
  std::uint8_t mode = 0;
  const BridgeMarkerSearch* markers = nullptr;
};

// How the search asks the moving object about cells. Entry codes 0 to 6
// are enterable, 7 and up blocked. Contract: the answers do not change
// during one search, and no callback starts a search.
class SearchFootEntry {
 public:
  virtual ~SearchFootEntry() = default;
  // Present only for an object that cannot turn back.
  virtual std::optional<TrainPose> train_pose() const = 0;
  virtual std::expected<std::uint8_t, PathSearchFailure> classify(const SearchStep& step) const = 0;
  virtual std::expected<std::uint8_t, PathSearchFailure> classify_interior_step(std::uint32_t from_index,
                                                                                std::uint32_t to_index,
                                                                                const SearchStep& step) const = 0;
  virtual std::expected<bool, PathSearchFailure> code2_chain_jams(std::uint16_t x, std::uint16_t y,
                                                                  bool layer) const = 0;
  virtual std::expected<PreparedMarkers, PathSearchFailure> prepare_search_markers() const = 0;
  virtual bool is_passive_unit() const = 0;
  // False asks the search to stop; asked every 1024 expansions.
  virtual bool keeps_searching() const = 0;
};

struct RouteProgress {
  std::uint64_t route_index = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
};

struct CellZones {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<std::uint32_t> zones;  // row-major; outside: zone 0
  std::uint32_t zone_at(std::uint16_t x, std::uint16_t y) const {
    const std::size_t i = std::size_t{y} * width + x;
    return x < width && y < height && i < zones.size() ? zones[i] : 0;
  }
};

struct CellBytes {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<std::uint8_t> bytes;
};

// The search kept to the hierarchy zones of a precheck's corridor.
struct ZoneCorridor {
  const CellZones* zone_level = nullptr;
  std::vector<std::uint64_t> allowed_zones;  // bit per zone id
  CellBytes corridor_cells;                  // nonzero: allowed whatever the zone
  std::vector<std::uint32_t> zone_route;
  RouteProgress* progress = nullptr;

  bool allows_zone(std::uint32_t zone) const {
    return zone / 64 < allowed_zones.size() && ((allowed_zones[zone / 64] >> (zone % 64)) & 1) != 0;
  }
};

struct SearchRoute {
  const SearchFootEntry* entry = nullptr;
  const BridgeMarkerSearch* default_markers = nullptr;
  std::uint8_t default_marker_mode = 0;
  const ZoneCorridor* corridor = nullptr;
  const ResolvedTerrainGrid* terrain = nullptr;
};

std::expected<std::vector<LayeredPathStep>, PathSearchFailure> astar_search_along_route(
    const PathGrid& grid, std::int16_t start_x, std::int16_t start_y, std::uint8_t start_layer, std::int16_t goal_x,
    std::int16_t goal_y, const SearchRoute& route);

std::expected<std::vector<LayeredPathStep>, PathSearchFailure> find_layered_path_marker(
    const PathGrid& grid, std::int16_t start_x, std::int16_t start_y, std::uint8_t start_layer, std::int16_t goal_x,
    std::int16_t goal_y, const ZoneCorridor* corridor, const ResolvedTerrainGrid* terrain, const SearchFootEntry& entry,
    const BridgeMarkerSearch* default_markers, std::uint8_t default_marker_mode);

namespace detail {
PathfindWorkspace& borrow_workspace();
void release_workspace();
}  // namespace detail

template <class F>
decltype(auto) with_pathfind_workspace(F&& f) {
  struct Release {
    ~Release() { detail::release_workspace(); }
  };
  PathfindWorkspace& workspace = detail::borrow_workspace();
  const Release release;
  return std::forward<F>(f)(workspace);
}

}  // namespace sim::pathfinding::core
