#pragma once

// The isometric screen geometry the renderer, the radar and input picking
// share: a cell's screen position and back, screen pixels to world leptons,
// the cell under a screen point on terrain with heights and bridges (the
// tactical inverse), the flat list of drawn terrain tiles and the screen
// rectangle of the playfield's tiles.
//
// A cell is 60 pixels wide and 30 high; a height level lifts it 15 pixels.
// The arithmetic is the platform's single precision (contraction off), for
// drawing and picking only: none of it reaches the simulation.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "map/playfield.h"
#include "map/resolved_terrain/grid.h"

namespace map::iso_geometry {

using ScreenPoint = std::array<float, 2>;

// What the tactical inverse reads of heights and bridges.
class TacticalCellLookup {
 public:
  virtual ~TacticalCellLookup() = default;
  virtual std::string debug() const = 0;
  // The level of the cell inside the rectangle (no folding); none elsewhere.
  virtual std::optional<std::int8_t> cell_level(std::uint16_t x, std::uint16_t y) const = 0;
  // (bridge, second flag) of the cell, resolved as cell_level.
  virtual std::optional<std::pair<bool, bool>> bridge_cell(std::uint16_t x, std::uint16_t y) const = 0;
  // The base level under the high bridge deck over the cell the engine's
  // lookup finds; none without a deck.
  virtual std::optional<std::int8_t> corrected_bridge_base_level(std::int16_t x, std::int16_t y) const = 0;
  virtual std::int8_t max_cell_level() const = 0;
  virtual std::int8_t min_cell_level() const = 0;
};

// The grid's answers: the current (shadow-aware) cells, bridge bits 0x100
// and 0x800, the corrected deck level less 4, the level span.
class GridTacticalLookup final : public TacticalCellLookup {
 public:
  explicit GridTacticalLookup(const resolved_terrain::grid::ResolvedTerrainGrid& grid) : grid_(&grid) {}
  std::string debug() const override;
  std::optional<std::int8_t> cell_level(std::uint16_t x, std::uint16_t y) const override;
  std::optional<std::pair<bool, bool>> bridge_cell(std::uint16_t x, std::uint16_t y) const override;
  std::optional<std::int8_t> corrected_bridge_base_level(std::int16_t x, std::int16_t y) const override;
  std::int8_t max_cell_level() const override { return grid_->level_span.max; }
  std::int8_t min_cell_level() const override { return grid_->level_span.min; }

 private:
  const resolved_terrain::grid::ResolvedTerrainGrid* grid_;
};

ScreenPoint iso_to_screen(std::uint16_t x, std::uint16_t y, std::int8_t level);
// On the level-0 projection x comes back one less.
ScreenPoint screen_to_iso(float sx, float sy);
// (x, y, z) leptons on the level-0 plane, wrapping to 32 bits.
std::array<std::int32_t, 3> screen_to_plane_leptons(float sx, float sy);

struct TacticalHit {
  bool on_surface = false;
  float ix = 0;
  float iy = 0;
  friend bool operator==(const TacticalHit&, const TacticalHit&) = default;
};

// Scans screen rows from below the point upward for the first cell whose
// raised top covers it; without a lookup, or when no row hits, the flat
// answer with on_surface false.
TacticalHit screen_to_cell_tactical_inverse(const TacticalCellLookup* lookup, ScreenPoint origin, ScreenPoint point);

// The rows the tactical inverse scans for a lookup's level span.
std::int64_t tactical_scan_rows(std::int8_t max_level, std::int8_t min_level);

struct TerrainCell {
  ScreenPoint screen{};
  std::array<float, 3> tint{1.0F, 1.0F, 1.0F};
  std::uint16_t tile = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint8_t sub_tile = 0;
  std::int8_t level = 0;
  std::uint8_t variant = 0;
  resolved_terrain::terrain_cell::RadarColor radar_left{};
  resolved_terrain::terrain_cell::RadarColor radar_right{};
  friend bool operator==(const TerrainCell&, const TerrainCell&) = default;
};

struct TerrainGrid {
  std::vector<TerrainCell> cells;  // by screen row, store order within a row
  std::vector<std::uint16_t> deformation_tile_ids;
  std::vector<std::uint16_t> ice_tile_ids;
  std::optional<std::vector<std::uint16_t>> bridge_middle_tiles;
  ScreenPoint size{};
  ScreenPoint origin{};
};

// Every allocated cell as drawn: the clear tile for a cell without a usable
// tile (negative, 65535, beyond the known registry) or filled clear.
TerrainGrid build_terrain_grid_from_resolved(const resolved_terrain::grid::ResolvedTerrainGrid& grid,
                                             std::optional<std::vector<std::uint16_t>> bridge_middle_tiles);

struct PlayfieldPresentationGeometry {
  std::uint64_t cells = 0;
  ScreenPoint origin{};
  ScreenPoint size{};

  // The level-0 screen rectangle of the cells inside the bounds; none when
  // no cell is inside.
  static std::optional<PlayfieldPresentationGeometry> from_grid(const TerrainGrid& grid,
                                                                const playfield::PlayfieldBounds& bounds);
};

}  // namespace map::iso_geometry
