#pragma once

// Generated terrain for the pathfinding benchmarks: a square of flat open
// cells with rock outcrops (thin rectangles of blocked cells), the same cells
// for the same seed.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/terrain_cell.h"
#include "sim/pathfinding/core.h"
#include "sim/pathfinding/direct_search_entry.h"
#include "sim/pathfinding/search_loop.h"

namespace bench_terrain {

using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;

struct Lcg {
  std::uint32_t state = 12345;
  std::uint32_t next(std::uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  }
};

// Row-major flat cells of a side x side square.
inline std::vector<ResolvedTerrainCell> open_cells(std::uint16_t side) {
  std::vector<ResolvedTerrainCell> cells(std::size_t{side} * side);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    cells[i].rx = static_cast<std::uint16_t>(i % side);
    cells[i].ry = static_cast<std::uint16_t>(i / side);
  }
  return cells;
}

inline void block(std::vector<ResolvedTerrainCell>& cells, std::uint16_t side, std::uint32_t x, std::uint32_t y) {
  auto& cell = cells[std::size_t{y} * side + x];
  cell.land_type = 3;
  cell.zone_type = 7;
  cell.ground_walk_blocked = true;
}

// `count` outcrops, each 1 to 25 cells long and 1 to 4 wide, across or down.
inline void add_outcrops(std::vector<ResolvedTerrainCell>& cells, std::uint16_t side, Lcg& rng, int count) {
  for (int r = 0; r < count; ++r) {
    const std::uint32_t x0 = rng.next(side), y0 = rng.next(side);
    const std::uint32_t w = 1 + rng.next(25), h = 1 + rng.next(4);
    const bool vertical = rng.next(2) == 0;
    for (std::uint32_t a = 0; a < w; ++a) {
      for (std::uint32_t b = 0; b < h; ++b) {
        const std::uint32_t x = vertical ? x0 + b : x0 + a;
        const std::uint32_t y = vertical ? y0 + a : y0 + b;
        if (x < side && y < side) block(cells, side, x, y);
      }
    }
  }
}

// A 200 x 200 square: rock outcrops (rectangles) and scattered single rocks
// over flat ground, built once.
inline const map::resolved_terrain::grid::ResolvedTerrainGrid& terrain() {
  constexpr std::uint16_t kSide = 200;
  static const map::resolved_terrain::grid::ResolvedTerrainGrid grid = [] {
    std::vector<ResolvedTerrainCell> cells = open_cells(kSide);
    Lcg rng;
    add_outcrops(cells, kSide, rng, 120);
    for (int r = 0; r < 2000; ++r) block(cells, kSide, rng.next(kSide), rng.next(kSide));
    return map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(kSide, kSide, std::move(cells));
  }();
  return grid;
}

// A mover that may step on every open cell of the path grid, called
// through the entry interface.
class OpenGroundEntry : public sim::pathfinding::core::SearchFootEntry {
 public:
  explicit OpenGroundEntry(const sim::pathfinding::core::PathGrid& grid) : grid_(grid) {}
  std::optional<sim::pathfinding::core::TrainPose> train_pose() const override { return std::nullopt; }
  std::expected<std::uint8_t, sim::pathfinding::core::PathSearchFailure> classify(
      const sim::pathfinding::core::SearchStep& step) const override {
    return grid_.at(std::size_t{step.y} * grid_.width() + step.x).open ? 0 : 7;
  }
  std::expected<std::uint8_t, sim::pathfinding::core::PathSearchFailure> classify_interior_step(
      std::uint32_t, std::uint32_t to, const sim::pathfinding::core::SearchStep&) const override {
    return grid_.at(to).open ? 0 : 7;
  }
  std::expected<bool, sim::pathfinding::core::PathSearchFailure> code2_chain_jams(std::uint16_t, std::uint16_t,
                                                                                  bool) const override {
    return false;
  }
  std::expected<sim::pathfinding::core::PreparedMarkers, sim::pathfinding::core::PathSearchFailure>
  prepare_search_markers() const override {
    return sim::pathfinding::core::PreparedMarkers{};
  }
  bool is_passive_unit() const override { return true; }
  bool keeps_searching() const override { return true; }

 private:
  const sim::pathfinding::core::PathGrid& grid_;
};

// The same mover with its searches calling it directly.
class DirectGroundEntry final : public OpenGroundEntry, public sim::pathfinding::core::DirectSearchEntry {
 public:
  using OpenGroundEntry::OpenGroundEntry;
  std::expected<std::vector<sim::pathfinding::core::LayeredPathStep>, sim::pathfinding::core::PathSearchFailure>
  search_along_route(const sim::pathfinding::core::PathGrid& grid, std::int16_t start_x, std::int16_t start_y,
                     std::uint8_t start_layer, std::int16_t goal_x, std::int16_t goal_y,
                     const sim::pathfinding::core::SearchRoute& route) const override {
    return sim::pathfinding::core::search_loop::run_search(grid, start_x, start_y, start_layer, goal_x, goal_y, route,
                                                           *this);
  }
};

}  // namespace bench_terrain
