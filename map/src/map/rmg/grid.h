#pragma once

// The generator's two per-run cell stores and the map's geometry. For a
// playable W x H the map is MW = W + 4 by MH = H + 12 cells over the valid-cell
// diamond; both stores have the row stride side = W + H + 17. The grid keeps
// the cells that become the map (rows are diagonals x + y); the scratch keeps
// the phases' working fields row by row.

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace map::rmg::options {
struct RmgOptions;
}

namespace map::rmg::grid {

inline constexpr std::uint32_t kNoTile = 0xFFFF;  // written to the map as -1
inline constexpr std::uint8_t kBaseLevel = 4;

// (lo, hi) of the dimension interpolation for a player count.
std::pair<std::int32_t, std::int32_t> dimension_endpoints(std::int32_t players);
// (W, H), the playable size of the options' size indices and player count.
std::pair<std::int32_t, std::int32_t> generated_dimensions(const options::RmgOptions& options);

struct MapGeometry {
  std::int32_t width = 0;   // W
  std::int32_t height = 0;  // H

  static MapGeometry from_options(const options::RmgOptions& options);
  // (x, y, width, height): (2, 5, W, H).
  std::array<std::int32_t, 4> local_size() const { return {2, 5, width, height}; }
  std::pair<std::int32_t, std::int32_t> map_size() const { return {width + 4, height + 12}; }
};

// The map's extent as the whole-map scatter phases take it.
struct MapExtent {
  std::int32_t map_width = 0;
  std::int32_t map_height = 0;
  std::int32_t side = 0;
};

// The valid-cell diamond of a map of width MW whose limit is MW + 2 MH.
constexpr bool in_diamond(std::int64_t x, std::int64_t y, std::int64_t map_width, std::int64_t diamond_limit) {
  return x + y <= diamond_limit && y - x < map_width && map_width < x + y && x - y < map_width;
}

struct GridCell {
  std::uint32_t tile = kNoTile;  // 0 and kNoTile both mean clear ground
  std::int32_t overlay = -1;
  std::uint8_t sub_tile = 0;
  std::uint8_t level = kBaseLevel;
  std::uint8_t ramp = 0;
  std::uint8_t overlay_data = 0;
  std::uint8_t occupied = 0;
  std::uint8_t reserved = 0;
  friend bool operator==(const GridCell&, const GridCell&) = default;
};

// A cell as some phases pass it on; a reference to the dummy keeps the
// coordinates it was made for.
struct CellRef {
  bool is_dummy = false;
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(const CellRef&, const CellRef&) = default;
};

class RmgGrid {
 public:
  RmgGrid(std::int32_t width, std::int32_t height);

  std::uint64_t side() const { return side_; }
  std::int32_t map_width() const { return map_width_; }
  std::int32_t diamond_limit() const { return diamond_limit_; }
  std::int16_t dummy_x() const { return dummy_x_; }
  std::int16_t dummy_y() const { return dummy_y_; }
  const GridCell& dummy() const { return dummy_; }
  const std::vector<GridCell>& cells() const { return cells_; }
  std::vector<GridCell>& cells() { return cells_; }

  bool contains(std::int32_t x, std::int32_t y) const {
    return in_diamond(x, y, map_width_, diamond_limit_) && x >= 0 && y >= 0 && static_cast<std::uint64_t>(x) < side_ &&
           static_cast<std::uint64_t>(y) < side_;
  }
  // The cell, or null outside the map.
  const GridCell* get(std::int32_t x, std::int32_t y) const { return contains(x, y) ? &cells_[index(x, y)] : nullptr; }
  GridCell* get_mut(std::int32_t x, std::int32_t y) { return contains(x, y) ? &cells_[index(x, y)] : nullptr; }
  // Always a cell: outside the map the dummy, which then stands for (x, y);
  // writes to it change nothing of the map.
  GridCell& cell_native(std::int32_t x, std::int32_t y);
  CellRef cell_ref(std::int32_t x, std::int32_t y);

 private:
  std::size_t index(std::int32_t x, std::int32_t y) const;

  std::vector<GridCell> cells_;
  GridCell dummy_{kNoTile, -1, 0, 0, 0, 0, 0, 0};
  std::uint64_t side_ = 0;
  std::int32_t map_width_ = 0;
  std::int32_t diamond_limit_ = 0;
  std::int16_t dummy_x_ = 0;
  std::int16_t dummy_y_ = 0;
};

struct ScratchCell {
  double hill_height = 0.0;
  double hill_slope = 0.0;
  double rough_chance = 0.0;
  double green_chance = 0.0;
  double sand_chance = 0.0;
  std::int32_t region = 0;
  std::int32_t start_owner = 0;
  std::int16_t x = 0;  // the cell's own coordinates in the map, else 0
  std::int16_t y = 0;
  std::uint8_t in_start_area = 0;
  std::uint8_t tree_visited = 0;
  std::uint8_t river = 0;
  std::uint8_t lake = 0;
};

class RmgScratch {
 public:
  // Every cell zeroed but its coordinates; masks -1 (not cached), flags 1.
  static RmgScratch from_geometry(std::int32_t width, std::int32_t height);

  std::uint64_t side() const { return side_; }
  std::int32_t map_width() const { return map_width_; }
  std::int32_t diamond_limit() const { return diamond_limit_; }
  // The cell at y x side + x; no diamond test.
  ScratchCell& get(std::int32_t x, std::int32_t y);
  const ScratchCell& get(std::int32_t x, std::int32_t y) const;

  std::vector<ScratchCell> cells;
  std::vector<std::int32_t> cell_masks;  // indexed like the grid's cells
  std::vector<std::uint8_t> cell_flags;  // indexed like the grid's cells

 private:
  std::size_t index(std::int32_t x, std::int32_t y) const;

  std::uint64_t side_ = 0;
  std::int32_t map_width_ = 0;
  std::int32_t diamond_limit_ = 0;
};

// A file name that picks a random-map seed: longer than three bytes and
// ending in ".sed", ASCII case ignored.
bool is_seed_selection(std::string_view file_name);

}  // namespace map::rmg::grid
