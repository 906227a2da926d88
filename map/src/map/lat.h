#pragma once

// Automatic transition tiles: a cell of a LAT ground (rough, sand, green,
// pavement) shows its plain base tile or one of 15 transition tiles chosen by
// which of its four direct neighbours are of another ground. Beside it the
// slope fix-up, which turns a ramp tile into its smooth form where a
// neighbour along the ramp is flat. The functions are pure over a neighbour
// reader; the build sweeps and the runtime fix-up of one grid cell use them.
//
// The four neighbours of (x, y), always in this order: N0 (x, y-1) bit 1,
// N1 (x+1, y) bit 2, N2 (x, y+1) bit 4, N3 (x-1, y) bit 8.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "map/theater_general.h"

namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}

namespace map::lat {

struct TileRange {
  std::int32_t first = 0;  // inclusive
  std::int32_t last = 0;   // inclusive
  friend bool operator==(const TileRange&, const TileRange&) = default;
  std::string debug() const;
};

enum class LatEnableGuard : std::uint8_t {
  Always = 0,
  LatBaseDefined = 1,  // takes part only when lat_base is not -1
};
std::string debug(LatEnableGuard guard);

struct LatGroundType {
  std::int32_t base_tile = -1;
  std::int32_t lat_base = -1;  // the first of its transition tiles; -1: none
  std::vector<TileRange> exemptions;
  LatEnableGuard enable_guard = LatEnableGuard::Always;
  friend bool operator==(const LatGroundType&, const LatGroundType&) = default;
  std::string debug() const;
};

struct LatConfig {
  std::vector<LatGroundType> grounds;
  friend bool operator==(const LatConfig&, const LatConfig&) = default;

  // Rough, sand, green and pave from the theater's ground tiles.
  static LatConfig from_tile_keys(const theater_general::ResolvedTileKeys& keys);
  std::string debug() const;
};

struct SlopeFixupConfig {
  std::int32_t ramp_base = -1;    // the 20 ramp tiles of slope types 1 to 20
  std::int32_t ramp_smooth = -1;  // the 12 smooth ramp tiles
  friend bool operator==(const SlopeFixupConfig&, const SlopeFixupConfig&) = default;
  std::string debug() const;
};

using NeighborPoint = std::pair<std::int32_t, std::int32_t>;
using NeighborPoints = std::array<NeighborPoint, 4>;

NeighborPoints neighbor_points(std::int32_t x, std::int32_t y);

namespace detail {
bool in_lat_range(std::int32_t tile, std::int32_t lat_base);
bool ground_applies(const LatGroundType& ground, std::int32_t tile);
bool foreign_to(const LatGroundType& ground, std::int32_t tile);
std::int32_t smooth_or_base(std::int32_t tile, std::uint8_t slope, std::int32_t ramp_base, std::int32_t ramp_smooth,
                            bool first_flat, bool second_flat);
bool is_ramp_tile(std::int32_t tile, std::int32_t ramp_base, std::int32_t ramp_smooth);
}  // namespace detail

// `read(point)` gives a neighbour's tile; neighbours are read only for a
// ground that applies, in neighbour order.
template <class TileReader>
std::int32_t lat_fixed_tile_live(std::int32_t tile, std::span<const LatGroundType> grounds,
                                 const NeighborPoints& points, TileReader&& read) {
  for (const LatGroundType& ground : grounds) {
    if (!detail::ground_applies(ground, tile)) continue;
    std::int32_t mask = 0;
    for (std::size_t n = 0; n < 4; ++n) {
      if (detail::foreign_to(ground, read(points[n]))) mask |= 1 << n;
    }
    tile = mask != 0 ? ground.lat_base + mask : ground.base_tile;
  }
  return tile;
}

std::int32_t lat_fixed_tile(std::int32_t tile, std::span<const LatGroundType> grounds,
                            const std::array<std::int32_t, 4>& neighbor_tiles);

// `read(point)` gives a neighbour's slope type; read only for a ramp tile of
// slope 1 to 4, the two neighbours along the ramp.
template <class SlopeReader>
std::int32_t slope_fixed_tile_live(std::int32_t tile, std::uint8_t slope, std::int32_t ramp_base,
                                   std::int32_t ramp_smooth, const NeighborPoints& points, SlopeReader&& read) {
  if (!detail::is_ramp_tile(tile, ramp_base, ramp_smooth)) return tile;
  bool first_flat = false;
  bool second_flat = false;
  if (slope >= 1 && slope <= 4) {
    static constexpr std::array<std::array<std::size_t, 2>, 4> kAlong = {{{3, 1}, {0, 2}, {1, 3}, {2, 0}}};
    first_flat = read(points[kAlong[slope - 1u][0]]) == 0;
    second_flat = read(points[kAlong[slope - 1u][1]]) == 0;
  }
  return detail::smooth_or_base(tile, slope, ramp_base, ramp_smooth, first_flat, second_flat);
}

// Every tile the fix-ups can produce, in order, duplicates kept.
std::vector<std::int32_t> fixup_tiles(const LatConfig& config, std::int32_t ramp_base, std::int32_t ramp_smooth);

struct LoadCell {
  std::int32_t tile = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint8_t sub_tile = 0;
  friend bool operator==(const LoadCell&, const LoadCell&) = default;
};

// (x, y) to load-cell position.
class LoadCellTable {
 public:
  explicit LoadCellTable(std::span<const LoadCell> cells);
  std::optional<std::size_t> find(std::int32_t x, std::int32_t y) const;

 private:
  std::unordered_map<std::uint32_t, std::size_t> positions_;
};

// A neighbour outside 0..65535, not in the table, or with a negative tile
// or 65535 reads as tile 0.
std::int32_t neighbor_tile(std::span<const LoadCell> cells, const LoadCellTable& table, std::int32_t x, std::int32_t y);
// 0 when not in the table.
std::uint8_t neighbor_slope(std::span<const std::uint8_t> slopes, const LoadCellTable& table, std::int32_t x,
                            std::int32_t y);

using SlopeOfTile = std::function<std::uint8_t(std::int32_t tile, std::uint8_t sub_tile)>;

// Two sweeps over the cells in order, fixing their tiles in place; the final
// slope type of each cell.
std::vector<std::uint8_t> apply_load_recalc_sweeps(std::span<LoadCell> cells, const LatConfig& config,
                                                   std::int32_t ramp_base, std::int32_t ramp_smooth,
                                                   const SlopeOfTile& slope_of_tile);

// The fix-up of one grid cell at run time. A coordinate with no allocated
// in-playfield cell stamps the grid's dummy and changes nothing; a changed
// tile is written and (x, y) listed once in `changed`.
void apply_runtime_lat_slope(resolved_terrain::grid::ResolvedTerrainGrid& grid, std::uint16_t x, std::uint16_t y,
                             const LatConfig& config, std::int32_t ramp_base, std::int32_t ramp_smooth,
                             std::vector<std::pair<std::uint16_t, std::uint16_t>>& changed);

}  // namespace map::lat
