#pragma once

// Towns on clear ground: paved areas grown from random centres, streets
// along x and y with crossings and median strips, then town buildings,
// civilians, plazas and, with the own catalog, street furniture and trees.
// Every choice is a draw of the run's generator in a fixed order.

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "map/rmg/forward.h"
#include "map/rmg/urban_records.h"

namespace map::rmg::trees {
struct RecalcRock;
}

namespace map::rmg::urban_areas {

using Cell = std::pair<std::int32_t, std::int32_t>;

struct UrbanContext {
  grid::RmgGrid& grid;
  grid::RmgScratch& scratch;
  const tiles::TileIds& tiles;
  const tile_blocks::TileBlocks& tile_blocks;
  rng::RmgRng& rng;
  x87::Gaussian& gaussian;
  // map_width, local_left 2, local_top 5, local_width W, local_height H.
  std::array<std::int32_t, 5> local_size{};
  const trees::RecalcRock& rock_snapshot;
  urban_records::UrbanInputs inputs;
};

void run(UrbanContext& context, const urban_records::UrbanParams& params, urban_records::ObjectOutput& output);

// How many towns are wanted, the building scale (1000 = full) and the
// attempt limit.
struct AreaPlan {
  std::int32_t areas = 0;
  std::int32_t structure_scale = 1000;
  std::int32_t max_attempts = 0;
};
AreaPlan plan_areas(const UrbanContext& context, const urban_records::UrbanParams& params);
// The own catalog's plan from the clear cells no start area claims.
AreaPlan tilm_plan(std::int64_t clear_cells, std::int32_t map_width, std::int32_t map_height, std::int32_t percent);

// The growth queue: a binary min-heap in an array whose push and pop decide
// ties as the generator's maps need.
struct GrowthEntry {
  std::uint32_t key = 0;  // bits of a non-negative single, so ordered as integers
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const GrowthEntry&, const GrowthEntry&) = default;
};
class GrowthHeap {
 public:
  void clear() { entries_.clear(); }
  bool empty() const { return entries_.empty(); }
  void push(GrowthEntry entry);
  GrowthEntry pop();
  std::span<const GrowthEntry> entries() const { return entries_; }

 private:
  std::vector<GrowthEntry> entries_;
};

// Removes, from the last entry down, one entry at the current position per
// neighbour of that cell in the map whose tile is not the pavement; a border
// cell can so take the entries after it out of the list.
void trim_border(const grid::RmgGrid& grid, std::int32_t pave, std::vector<Cell>& core);

// The town's box: (min x, min y, width, height) of the core, minima from 999
// and maxima from 0.
struct Box {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t w = 0;
  std::int32_t h = 0;
};
Box box_of(std::span<const Cell> core);

// Where a street along direction 2 (x) or 4 (y) starts, (0, 0) for none;
// where it ends; whether an x street lies in the 3 x 4 rectangle at (x, y).
Cell road_start(UrbanContext& context, std::int32_t x0, std::int32_t y0, const Box& box, std::int32_t dir);
Cell road_end(UrbanContext& context, std::int32_t x0, std::int32_t y0, const Box& box, std::int32_t dir);
bool road_ahead(const UrbanContext& context, std::int32_t x, std::int32_t y);

void lay_streets(UrbanContext& context, std::span<const Cell> core);

// Buildings, civilians, plazas and street decorations of one town.
void furnish(UrbanContext& context, const urban_records::UrbanParams& params, std::int32_t structure_scale,
             std::span<const Cell> core, urban_records::ObjectOutput& output);

// Paints tile `tile` with its top-left cell at (x, y), levels kept; a tile
// set the theater lacks (base -1) paints nothing.
void stamp(UrbanContext& context, std::int32_t base, std::int32_t offset, std::int32_t x, std::int32_t y);

// The tile lies in base .. base + count - 1; nothing does for a base of -1.
constexpr bool in_set(std::uint32_t tile, std::int32_t base, std::int32_t count) {
  return base >= 0 && static_cast<std::int64_t>(tile) >= base && static_cast<std::int64_t>(tile) < base + count;
}

}  // namespace map::rmg::urban_areas
