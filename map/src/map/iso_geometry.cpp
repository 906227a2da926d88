/*
 * Converts between cells, screen pixels and leptons, finds the cell under a screen point, and
 * builds the list of drawn tiles with its screen rectangle. Picking tries one screen row after
 * another: each row gives a flat candidate cell, the lookup supplies its level and bridge flags,
 * and the bridge rules may return a hit or raise the height used in the plain test.
 * GridTacticalLookup only borrows its grid, which must outlive it. The tile list built from the
 * grid is in turn the input for the playfield's level-0 rectangle.
 */
#include "map/iso_geometry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "util/native_x87.h"

namespace map::iso_geometry {

namespace {

using resolved_terrain::grid::ResolvedTerrainGrid;
using resolved_terrain::terrain_cell::ResolvedTerrainCell;

constexpr float kLargest = std::numeric_limits<float>::max();
constexpr std::int64_t kIntegerIndefinite = std::numeric_limits<std::int64_t>::min();

// A float to a 64-bit integer, truncating; NaN and out-of-range values give
// the x87's integer indefinite.
std::int64_t truncate_i64(float value) {
  using util::native_x87::X87Chop53;
  const auto loaded = X87Chop53::load_f32(std::bit_cast<std::uint32_t>(value));
  if (!loaded) return kIntegerIndefinite;
  return X87Chop53::ftol_i64(*loaded).value_or(kIntegerIndefinite);
}

// Keeps the low 32 bits, so 2^31 comes back as -2^31.
std::int32_t wrap_i32(__int128 v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// The flat candidate of screen row y for the column quotient a.
struct Candidate {
  float ix = 0;
  float iy = 0;
  bool usable = false;
  std::uint16_t cx = 0;
  std::uint16_t cy = 0;
};

// The cap comes before the cast because converting a float beyond 65535 to this type is undefined.
// Callers pass finite values that are not negative.
std::uint16_t nearest_cell(float v) { return static_cast<std::uint16_t>(std::min(std::round(v), 65535.0F)); }

// Whole results fall on the centre of a cell's 60 by 30 rectangle, which is why rounding finds the
// cell. With a = 2 (pixel column 60) and y = 120, b is 6 and the result is (4, 2). A coordinate of
// -0.3 is unusable, although it would round to 0.
Candidate candidate(float a, float y) {
  Candidate c;
  const float b = (y - 30.0F) / 15.0F;
  c.ix = (a + b) * 0.5F;
  c.iy = (b - a) * 0.5F;
  c.usable = std::isfinite(c.ix) && std::isfinite(c.iy) && !(c.ix < 0.0F) && !(c.iy < 0.0F);
  if (c.usable) {
    c.cx = nearest_cell(c.ix);
    c.cy = nearest_cell(c.iy);
  }
  return c;
}

bool has_bridge(const TacticalCellLookup& lookup, std::uint16_t x, std::uint16_t y) {
  const auto cell = lookup.bridge_cell(x, y);
  return cell && cell->first;
}

// The bridge rules at a bridge cell: a hit, or the drop raised (or kept).
std::optional<TacticalHit> bridge_rules(const TacticalCellLookup& lookup, float a, float px, float py,
                                        const Candidate& at, bool second_flag, std::int8_t level, std::int64_t& drop) {
  const std::uint16_t cx = at.cx;
  const std::uint16_t cy = at.cy;
  // The edge tests here and below keep a neighbour's coordinate from wrapping between 65535 and 0.
  const bool east_bridge = cx < 65535 && has_bridge(lookup, static_cast<std::uint16_t>(cx + 1), cy);
  const bool south_open = cy == 65535 || !has_bridge(lookup, cx, static_cast<std::uint16_t>(cy + 1));
  const bool north_bridge = second_flag && cy > 0 && has_bridge(lookup, cx, static_cast<std::uint16_t>(cy - 1));
  const bool side = second_flag || (cx > 0 && has_bridge(lookup, static_cast<std::uint16_t>(cx - 1), cy));
  const std::int32_t east_level =
      cx == 65535 ? 0 : lookup.cell_level(static_cast<std::uint16_t>(cx + 1), cy).value_or(0);
  const std::int32_t south_level =
      cy == 65535 ? 0 : lookup.cell_level(cx, static_cast<std::uint16_t>(cy + 1)).value_or(0);
  bool step_south = south_open;
  bool step_east = !east_bridge;
  // The second flag decides which step is limited to a level difference of one: east when set,
  // south when clear. The other step depends on the bridge test alone.
  if (second_flag) {
    step_east = step_east && std::abs(level - east_level) <= 1;
  } else {
    step_south = step_south && std::abs(level - south_level) <= 1;
  }

  const auto base = lookup.corrected_bridge_base_level(static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cy));
  const bool other_base = base && *base != level;
  if (other_base) {
    // The deck lies four levels, 60 pixels, above its base: base 2 puts the tested row at py + 90.
    // The hit counts only if that row leads back to the same cell.
    const Candidate deck = candidate(a, py + static_cast<float>(15 * std::int32_t{*base}) + 60.0F);
    if (deck.usable && deck.cx == cx && deck.cy == cy) return TacticalHit{true, deck.ix, deck.iy};
  }
  // Upper edge of the cell's raised rectangle, as in iso_to_screen: cell (4, 2) with a drop of 15
  // gives 90.
  const float top =
      ((static_cast<float>(cx) + static_cast<float>(cy)) * 30.0F) * 0.5F + 15.0F - static_cast<float>(drop);
  if (top <= py) {
    if (step_south) return TacticalHit{true, static_cast<float>(cx), static_cast<float>(std::min(cy + 1, 65535))};
    if (step_east) return TacticalHit{true, static_cast<float>(std::min(cx + 1, 65535)), static_cast<float>(cy)};
  }
  // With a differing base the drop stays as it was, and the caller's plain height test decides.
  if (other_base) return std::nullopt;
  // Offset from the cell's centre column, 60 for cell (4, 2). Half of it follows the 2:1 slope of
  // the cell's edges: dx = 20 and dy = 30 give below = 20 and above = 40.
  const std::int64_t dx = truncate_i64(px - 30.0F * (static_cast<float>(cx) - static_cast<float>(cy)));
  const std::int64_t dy = truncate_i64(py - top);
  const std::int64_t h = dx / 2;
  // Wrapping sums: the integer indefinite must not overflow.
  const auto wrap = [](std::uint64_t v) { return static_cast<std::int64_t>(v); };
  const std::int64_t below = wrap(static_cast<std::uint64_t>(dy) - static_cast<std::uint64_t>(h));
  const std::int64_t above = wrap(static_cast<std::uint64_t>(dy) + static_cast<std::uint64_t>(h));
  const bool deck_hit = second_flag ? (north_bridge || below > 15) : (side || above > 15);
  // Reports no hit itself: the caller's test then compares the row with a surface four levels
  // higher.
  if (deck_hit) drop += 60;
  return std::nullopt;
}

// The limits start inverted so that the first point sets both. Each point is a rectangle's upper
// left corner, and the cell's 60 by 30 size is added for the far side.
struct Extent {
  ScreenPoint low{kLargest, kLargest};
  ScreenPoint high{-kLargest, -kLargest};
  void add(ScreenPoint p) {
    for (std::size_t i = 0; i < 2; ++i) {
      const float far = p[i] + (i == 0 ? 60.0F : 30.0F);
      if (p[i] < low[i]) low[i] = p[i];
      if (far > high[i]) high[i] = far;
    }
  }
  ScreenPoint size() const { return {high[0] - low[0], high[1] - low[1]}; }
};

}  // namespace

std::string GridTacticalLookup::debug() const {
  return fmt::format("GridTacticalLookup {{ width: {}, height: {} }}", grid_->width, grid_->height);
}

std::optional<std::int8_t> GridTacticalLookup::cell_level(std::uint16_t x, std::uint16_t y) const {
  const ResolvedTerrainCell* cell = grid_->cell(x, y);
  if (cell == nullptr) return std::nullopt;
  return static_cast<std::int8_t>(cell->level);
}

std::optional<std::pair<bool, bool>> GridTacticalLookup::bridge_cell(std::uint16_t x, std::uint16_t y) const {
  const ResolvedTerrainCell* cell = grid_->cell(x, y);
  if (cell == nullptr) return std::nullopt;
  const std::uint32_t flags = cell->bridge_facts.raw_flags;
  return std::pair{(flags & 0x100) != 0, (flags & 0x800) != 0};
}

std::optional<std::int8_t> GridTacticalLookup::corrected_bridge_base_level(std::int16_t x, std::int16_t y) const {
  const auto index = grid_->native_fixed_cell_index(x, y);
  if (!index) return std::nullopt;
  const auto deck = grid_->corrected_high_bridge_deck_at(*index);
  if (!deck) return std::nullopt;
  // A deck at level 6 gives base 2; bridge_rules adds the four levels back as 60 pixels.
  return static_cast<std::int8_t>(*deck - 4);
}

// Gives the upper left corner of the cell's rectangle, not its centre: cell (4, 2) at level 1
// gives (30, 90).
ScreenPoint iso_to_screen(std::uint16_t x, std::uint16_t y, std::int8_t level) {
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  const float fl = static_cast<float>(level);
  return {((fx - fy) * 60.0F) * 0.5F - 30.0F, ((fx + fy) * 30.0F) * 0.5F + 15.0F - fl * 15.0F};
}

// Expects a rectangle's centre: (60, 120) gives (4, 2), while that cell's corner (30, 105) gives
// (3, 2).
ScreenPoint screen_to_iso(float sx, float sy) {
  const float a = sx / 30.0F;
  const float b = (sy - 30.0F) / 15.0F;
  return {(a + b) * 0.5F, (b - a) * 0.5F};
}

// The factor over 2^21 is about 256 / 60. Point (60, 120) has c = 60 and e = 210, which gives x =
// 1152 and y = 640, the middle of cell (4, 2) at 256 leptons a cell. The products need 128 bits
// because c and e may be near the 64-bit limits.
std::array<std::int32_t, 3> screen_to_plane_leptons(float sx, float sy) {
  constexpr __int128 kFactor = 8947918;
  constexpr __int128 kScale = __int128{1} << 21;
  const __int128 c = truncate_i64(std::floor(sx));
  const __int128 e = 2 * __int128{truncate_i64(std::floor(sy))} - 30;
  // Truncating toward zero, as the engine's division.
  return {wrap_i32(((e + c) * kFactor) / kScale), wrap_i32(((e - c) * kFactor) / kScale), 0};
}

// The 60 leaves room for a bridge deck above the highest level. Levels 0 to 10 give 210 rows, from
// py + 210 down to py + 1; a lowest level of -2 gives 241, ending at py - 30, where a cell that
// deep is first hit.
std::int64_t tactical_scan_rows(std::int8_t max_level, std::int8_t min_level) {
  const std::int64_t top = std::max<std::int64_t>(15 * std::max<std::int64_t>(max_level, 0), 120);
  if (min_level >= 0) return top + 60;
  return top + 61 + 15 * -std::int64_t{min_level};
}

TacticalHit screen_to_cell_tactical_inverse(const TacticalCellLookup* lookup, ScreenPoint origin, ScreenPoint point) {
  const float px = std::floor(point[0] - origin[0]);
  const float py = std::floor(point[1] - origin[1]);
  const float a = px / 30.0F;
  const Candidate flat = candidate(a, py);
  const TacticalHit fallback{false, flat.ix, flat.iy};
  if (lookup == nullptr) return fallback;

  // Must stay equal to the top in tactical_scan_rows, or the scan ends at the wrong row.
  const std::int64_t top = std::max<std::int64_t>(15 * std::max<std::int64_t>(lookup->max_cell_level(), 0), 120);
  const std::int64_t rows = tactical_scan_rows(lookup->max_cell_level(), lookup->min_cell_level());
  float y = py + static_cast<float>(top + 60);
  for (std::int64_t row = 0; row < rows; ++row, y -= 1.0F) {
    const Candidate at = candidate(a, y);
    if (!at.usable) continue;
    const std::int8_t level = lookup->cell_level(at.cx, at.cy).value_or(0);
    std::int64_t drop = 15 * std::int64_t{level};
    if (const auto bridge = lookup->bridge_cell(at.cx, at.cy); bridge && bridge->first) {
      if (const auto hit = bridge_rules(*lookup, a, px, py, at, bridge->second, level, drop)) return *hit;
    }
    // A cell at level 4 is hit once its flat row is at most py + 60. Rows run up the screen, so
    // the surface nearest the viewer wins. On level-0 ground the row needed is py itself, which a
    // scan without negative levels does not reach; the fallback then gives that row's coordinates.
    if (y - static_cast<float>(drop) <= py) return TacticalHit{true, at.ix, at.iy};
  }
  return fallback;
}

TerrainGrid build_terrain_grid_from_resolved(const ResolvedTerrainGrid& grid,
                                             std::optional<std::vector<std::uint16_t>> bridge_middle_tiles) {
  TerrainGrid out;
  out.bridge_middle_tiles = std::move(bridge_middle_tiles);
  const std::vector<bool>* mask = grid.native_allocated ? &grid.native_allocated->get() : nullptr;
  Extent extent;
  out.cells.reserve(grid.cells.len());
  for (std::size_t i = 0; i < grid.cells.len(); ++i) {
    // An index past the end of the mask counts as not allocated; without a mask every cell is
    // drawn.
    if (mask != nullptr && (i >= mask->size() || !(*mask)[i])) continue;
    const ResolvedTerrainCell& cell = grid.cells[i];
    const std::int32_t tile = cell.final_tile_index;
    // The negative test has to precede the unsigned cast. Without a registry length there is no
    // upper limit besides 65535.
    const bool clear = tile < 0 || tile == 0xFFFF ||
                       (grid.tile_registry_len && static_cast<std::size_t>(tile) >= *grid.tile_registry_len) ||
                       cell.filled_clear;
    TerrainCell drawn;
    drawn.level = static_cast<std::int8_t>(cell.level);
    drawn.screen = iso_to_screen(cell.rx, cell.ry, drawn.level);
    drawn.tile = clear ? grid.clear_tile_id : static_cast<std::uint16_t>(tile);
    drawn.sub_tile = clear ? 0 : cell.final_sub_tile;
    drawn.x = cell.rx;
    drawn.y = cell.ry;
    drawn.variant = cell.variant;
    drawn.radar_left = cell.radar_left;
    drawn.radar_right = cell.radar_right;
    extent.add(drawn.screen);
    out.cells.push_back(drawn);
  }
  // The key includes the height: a cell at level 2 sorts 30 pixels earlier than it would on flat
  // ground.
  std::ranges::stable_sort(out.cells, {}, [](const TerrainCell& c) { return c.screen[1]; });
  out.origin = extent.low;
  out.size = extent.size();
  return out;
}

std::optional<PlayfieldPresentationGeometry> PlayfieldPresentationGeometry::from_grid(
    const TerrainGrid& grid, const playfield::PlayfieldBounds& bounds) {
  PlayfieldPresentationGeometry geometry;
  Extent extent;
  for (const TerrainCell& cell : grid.cells) {
    if (!bounds.contains_geometry_packed(cell_grid::packed_cell_coord(cell.x, cell.y))) continue;
    ++geometry.cells;
    // Projects again at level 0 instead of using the stored position, so heights do not shift the
    // rectangle.
    extent.add(iso_to_screen(cell.x, cell.y, 0));
  }
  if (geometry.cells == 0) return std::nullopt;
  geometry.origin = extent.low;
  geometry.size = extent.size();
  return geometry;
}

}  // namespace map::iso_geometry
