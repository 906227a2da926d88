/*
 * Works out which tile number a cell should show from its own tile and its four neighbours. A
 * LatConfig built from the theater's keys lists the grounds. The load path sweeps a flat list of
 * cells, finding neighbours through a LoadCellTable, and the runtime path handles one cell of the
 * grid; both run the ground step first and hand its result to the slope step. In the config -1
 * means undefined, while a neighbour that cannot be read counts as tile 0.
 */
#include "map/lat.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "map/resolved_terrain/grid.h"

namespace map::lat {

namespace {

// Tile arithmetic wraps in 32 bits.
std::int32_t add(std::int32_t a, std::int64_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t tile_id(std::optional<std::uint16_t> key) { return key ? std::int32_t{*key} : -1; }

// Both ends are included: a start of 100 with 41 extra exempts 100 to 141, which is 42 tiles. An
// undefined start adds nothing, as a range from -1 would exempt unrelated low tile numbers.
void exempt(std::vector<TileRange>& out, std::int32_t start, std::int32_t extra) {
  if (start != -1) out.push_back({start, start + extra});
}

// [base, base + span]; a base of -1 holds only -1.
bool in_span(std::int32_t tile, std::int32_t base, std::int64_t span) {
  if (base == -1) return tile == -1;
  return base <= tile && static_cast<std::int64_t>(tile) <= static_cast<std::int64_t>(base) + span;
}

// (3, 2) becomes 0x00020003. Both values must fit in 16 bits: x = 65536 with y = 0 would give the
// same key as (0, 1).
std::uint32_t coord_key(std::int32_t x, std::int32_t y) {
  return static_cast<std::uint32_t>(x) | (static_cast<std::uint32_t>(y) << 16);
}

bool fits_i32(std::int32_t base, std::int64_t span) {
  return static_cast<std::int64_t>(base) + span <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

std::string TileRange::debug() const { return fmt::format("TileRange {{ first: {}, last: {} }}", first, last); }

std::string debug(LatEnableGuard guard) { return guard == LatEnableGuard::Always ? "Always" : "LatBaseDefined"; }

std::string LatGroundType::debug() const {
  std::string ranges;
  for (const TileRange& r : exemptions) ranges += (ranges.empty() ? "" : ", ") + r.debug();
  return fmt::format("LatGroundType {{ base_tile: {}, lat_base: {}, exemptions: [{}], enable_guard: {} }}", base_tile,
                     lat_base, ranges, lat::debug(enable_guard));
}

std::string LatConfig::debug() const {
  std::string out;
  for (const LatGroundType& g : grounds) out += (out.empty() ? "" : ", ") + g.debug();
  return fmt::format("LatConfig {{ grounds: [{}] }}", out);
}

std::string SlopeFixupConfig::debug() const {
  return fmt::format("SlopeFixupConfig {{ ramp_base: {}, ramp_smooth: {} }}", ramp_base, ramp_smooth);
}

LatConfig LatConfig::from_tile_keys(const theater_general::ResolvedTileKeys& keys) {
  LatConfig config;
  // The order counts, because each ground works on the tile left by the one before it. Rough takes
  // part whether or not its transition tiles are defined; the others drop out without them.
  config.grounds.push_back({tile_id(keys.rough), tile_id(keys.rough_lat), {}, LatEnableGuard::Always});
  config.grounds.push_back({tile_id(keys.sand), tile_id(keys.sand_lat), {}, LatEnableGuard::LatBaseDefined});
  LatGroundType green{tile_id(keys.green), tile_id(keys.green_lat), {}, LatEnableGuard::LatBaseDefined};
  exempt(green.exemptions, tile_id(keys.shore), 41);
  exempt(green.exemptions, tile_id(keys.water_bridge), 1);
  config.grounds.push_back(std::move(green));
  LatGroundType pave{tile_id(keys.pave), tile_id(keys.pave_lat), {}, LatEnableGuard::LatBaseDefined};
  exempt(pave.exemptions, tile_id(keys.misc_pave), 13);
  exempt(pave.exemptions, tile_id(keys.medians), 13);
  exempt(pave.exemptions, tile_id(keys.paved_roads), 20);
  config.grounds.push_back(std::move(pave));
  return config;
}

NeighborPoints neighbor_points(std::int32_t x, std::int32_t y) {
  return {NeighborPoint{x, y - 1}, NeighborPoint{x + 1, y}, NeighborPoint{x, y + 1}, NeighborPoint{x - 1, y}};
}

namespace detail {

// The range is 16 wide, lat_base + 0 to lat_base + 15, and the sum is made in 64 bits so that a
// base near the 32-bit maximum cannot overflow. Unlike in_span, an undefined base matches nothing,
// not even -1.
bool in_lat_range(std::int32_t tile, std::int32_t lat_base) {
  return lat_base != -1 && lat_base <= tile && static_cast<std::int64_t>(tile) <= std::int64_t{lat_base} + 15;
}

// A cell already showing a transition tile applies as well, so it is chosen afresh from the
// present neighbours and can return to the plain base tile.
bool ground_applies(const LatGroundType& ground, std::int32_t tile) {
  if (ground.enable_guard == LatEnableGuard::LatBaseDefined && ground.lat_base == -1) return false;
  return tile == ground.base_tile || in_lat_range(tile, ground.lat_base);
}

bool foreign_to(const LatGroundType& ground, std::int32_t tile) {
  if (tile == ground.base_tile || in_lat_range(tile, ground.lat_base)) return false;
  return std::none_of(ground.exemptions.begin(), ground.exemptions.end(),
                      [&](const TileRange& r) { return r.first <= tile && tile <= r.last; });
}

bool is_ramp_tile(std::int32_t tile, std::int32_t ramp_base, std::int32_t ramp_smooth) {
  return in_span(tile, ramp_base, 19) || in_span(tile, ramp_smooth, 11);
}

// The old tile plays no part, so a smooth ramp goes back to its plain form once no neighbour along
// it is flat. Each slope from 1 to 4 owns three smooth tiles: k is 1, 2 or 3 for first, second or
// both flat, and slope 3 with only the second flat gives 2 + 5, so ramp_smooth + 7. Without a flat
// neighbour slope 1 maps to ramp_base and slope 4 to ramp_base + 3.
std::int32_t smooth_or_base(std::int32_t, std::uint8_t slope, std::int32_t ramp_base, std::int32_t ramp_smooth,
                            bool first_flat, bool second_flat) {
  const std::int32_t k = (second_flat ? 2 : 0) + (first_flat ? 1 : 0);
  if (slope >= 1 && slope <= 4 && k != 0) {
    static constexpr std::array<std::int32_t, 4> kOffset = {-1, 2, 5, 8};
    return add(ramp_smooth, k + kOffset[slope - 1u]);
  }
  return add(ramp_base, std::int64_t{slope} - 1);
}

}  // namespace detail

std::int32_t lat_fixed_tile(std::int32_t tile, std::span<const LatGroundType> grounds,
                            const std::array<std::int32_t, 4>& neighbor_tiles) {
  // Each point carries its array index as x, so that the reader can look up the given neighbour
  // tile.
  const NeighborPoints index_points = {NeighborPoint{0, 0}, NeighborPoint{1, 0}, NeighborPoint{2, 0},
                                       NeighborPoint{3, 0}};
  return lat_fixed_tile_live(tile, grounds, index_points,
                             [&](const NeighborPoint& p) { return neighbor_tiles[static_cast<std::size_t>(p.first)]; });
}

std::vector<std::int32_t> fixup_tiles(const LatConfig& config, std::int32_t ramp_base, std::int32_t ramp_smooth) {
  std::vector<std::int32_t> out;
  for (const LatGroundType& g : config.grounds) {
    if (g.enable_guard == LatEnableGuard::LatBaseDefined && g.lat_base == -1) continue;
    out.push_back(g.base_tile);
    if (g.lat_base != -1) {
      for (std::int64_t i = 1; i <= 15; ++i) out.push_back(add(g.lat_base, i));
    }
  }
  // A group whose last number would pass the 32-bit maximum is left out whole, which keeps the
  // plain additions below from overflowing.
  if (ramp_base != -1 && fits_i32(ramp_base, 19)) {
    for (std::int32_t i = 0; i <= 19; ++i) out.push_back(ramp_base + i);
  }
  if (ramp_smooth != -1 && fits_i32(ramp_smooth, 11)) {
    for (std::int32_t i = 0; i <= 11; ++i) out.push_back(ramp_smooth + i);
  }
  return out;
}

LoadCellTable::LoadCellTable(std::span<const LoadCell> cells) {
  positions_.reserve(cells.size());
  // emplace keeps the first of two cells with equal coordinates: the later one still gets its own
  // tile fixed, but neighbours read the first. Positions are stored, not tiles, so changes made
  // during a sweep are seen, and the cells must not be reordered meanwhile.
  for (std::size_t i = 0; i < cells.size(); ++i) positions_.emplace(coord_key(cells[i].x, cells[i].y), i);
}

std::optional<std::size_t> LoadCellTable::find(std::int32_t x, std::int32_t y) const {
  if (x < 0 || y < 0 || x > 65535 || y > 65535) return std::nullopt;
  const auto it = positions_.find(coord_key(x, y));
  if (it == positions_.end()) return std::nullopt;
  return it->second;
}

std::int32_t neighbor_tile(std::span<const LoadCell> cells, const LoadCellTable& table, std::int32_t x,
                           std::int32_t y) {
  const auto at = table.find(x, y);
  if (!at) return 0;
  const std::int32_t tile = cells[*at].tile;
  return tile < 0 || tile == 65535 ? 0 : tile;
}

std::uint8_t neighbor_slope(std::span<const std::uint8_t> slopes, const LoadCellTable& table, std::int32_t x,
                            std::int32_t y) {
  const auto at = table.find(x, y);
  return at && *at < slopes.size() ? slopes[*at] : 0;
}

std::vector<std::uint8_t> apply_load_recalc_sweeps(std::span<LoadCell> cells, const LatConfig& config,
                                                   std::int32_t ramp_base, std::int32_t ramp_smooth,
                                                   const SlopeOfTile& slope_of_tile) {
  const LoadCellTable table(cells);
  std::vector<std::uint8_t> slopes(cells.size(), 0);
  const auto tile_at = [&](const NeighborPoint& p) { return neighbor_tile(cells, table, p.first, p.second); };
  const auto slope_at = [&](const NeighborPoint& p) { return neighbor_slope(slopes, table, p.first, p.second); };
  // Tiles change in place, so a cell sees fixed neighbours where the sweep has passed and old ones
  // ahead of it. In the first sweep the slopes ahead are still 0 and read as flat, which can pick
  // a smooth ramp too early; the second sweep has a slope for every cell and decides again.
  for (int sweep = 0; sweep < 2; ++sweep) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      LoadCell& cell = cells[i];
      slopes[i] = slope_of_tile(cell.tile, cell.sub_tile);
      const NeighborPoints points = neighbor_points(cell.x, cell.y);
      cell.tile = lat_fixed_tile_live(cell.tile, config.grounds, points, tile_at);
      cell.tile = slope_fixed_tile_live(cell.tile, slopes[i], ramp_base, ramp_smooth, points, slope_at);
    }
  }
  return slopes;
}

void apply_runtime_lat_slope(resolved_terrain::grid::ResolvedTerrainGrid& grid, std::uint16_t x, std::uint16_t y,
                             const LatConfig& config, std::int32_t ramp_base, std::int32_t ramp_smooth,
                             std::vector<std::pair<std::uint16_t, std::uint16_t>>& changed) {
  // Coordinates from 32768 up turn negative here, 65535 into -1, and take the dummy path.
  const auto sx = static_cast<std::int16_t>(x);
  const auto sy = static_cast<std::int16_t>(y);
  const auto index = sx < 0 || sy < 0 ? std::nullopt : grid.index(x, y);
  const auto* cell = index ? grid.cells.get(*index) : nullptr;
  if (cell == nullptr || cell->outside_playfield) {
    grid.stamp_dummy_cell_requested_coord(sx, sy);
    return;
  }
  const auto neighbor = [&](const NeighborPoint& p) -> const resolved_terrain::terrain_cell::ResolvedTerrainCell* {
    // Checked before the casts below, where -1 would turn into 65535.
    if (p.first < 0 || p.second < 0 || p.first >= grid.width || p.second >= grid.height) return nullptr;
    const auto at = grid.index(static_cast<std::uint16_t>(p.first), static_cast<std::uint16_t>(p.second));
    return at ? grid.cells.get(*at) : nullptr;
  };
  const auto tile_at = [&](const NeighborPoint& p) {
    const auto* n = neighbor(p);
    if (n == nullptr) return 0;
    return n->final_tile_index < 0 || n->final_tile_index == 65535 ? 0 : n->final_tile_index;
  };
  const auto slope_at = [&](const NeighborPoint& p) -> std::uint8_t {
    const auto* n = neighbor(p);
    return n ? n->slope_type : 0;
  };
  const NeighborPoints points = neighbor_points(x, y);
  const std::int32_t old_tile = cell->final_tile_index;
  std::int32_t tile = lat_fixed_tile_live(old_tile, config.grounds, points, tile_at);
  tile = slope_fixed_tile_live(tile, cell->slope_type, ramp_base, ramp_smooth, points, slope_at);
  // An unchanged tile leaves both the grid and the list alone. Only this cell is handled;
  // neighbours whose tiles depend on it need their own call.
  if (tile == old_tile) return;
  grid.cells.get_mut(*index)->final_tile_index = tile;
  const std::pair<std::uint16_t, std::uint16_t> at{x, y};
  if (std::find(changed.begin(), changed.end(), at) == changed.end()) changed.push_back(at);
}

}  // namespace map::lat
