#pragma once

// The searches that put an object down near a cell, in the order the
// retail engine tries cells: the arc search for infantry, the square-ring
// search for passable cells and the projection of a world point onto the
// cell drawn there when terrain height is taken into account. The tests of
// a candidate cell and the levels of cells are the caller's.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "map/resolved_terrain/grid.h"

namespace sim::pathfinding::find_nearby_cell {

using Cell = std::pair<std::int32_t, std::int32_t>;

// The eight directions, clockwise from north.
inline constexpr std::array<Cell, 8> kDirectionOffsets = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};

// Whether the infantry being placed may enter the cell, arriving in the
// direction.
class FootEntry {
 public:
  virtual ~FootEntry() = default;
  virtual bool accepts(Cell cell, std::uint8_t direction) const = 0;
};

// The arc of rings from `first_radius` up to `end_radius` - 1 around the
// centre, on the side that faces the origin; the first cell accepted.
std::optional<Cell> find_nearby_foot_cell(Cell origin, Cell centre, std::int32_t first_radius, std::int32_t end_radius,
                                          const FootEntry& entry);

// A cell's level and its projection flags (0x100: a bridge cell; 0x1000:
// the cell raises bridge decks).
struct CellLevel {
  std::int32_t level = 0;
  std::uint32_t flags = 0;
};

inline constexpr std::uint32_t kBridgeCellFlag = 0x100;
inline constexpr std::uint32_t kRaisesBridgeDecksFlag = 0x1000;

class LevelSource {
 public:
  virtual ~LevelSource() = default;
  virtual CellLevel at(Cell cell) const = 0;
  // The terrain's corrected high-bridge deck level of the cell; none
  // without terrain or a deck level, when the deck is 4 levels up.
  virtual std::optional<std::int32_t> deck_level(Cell) const { return std::nullopt; }
};

// The levels of a resolved terrain: its projection view (a cell off the
// map reads the grid's dummy) and its corrected high-bridge deck levels.
class TerrainLevels final : public LevelSource {
 public:
  explicit TerrainLevels(const map::resolved_terrain::grid::ResolvedTerrainGrid& terrain) : terrain_(terrain) {}
  CellLevel at(Cell cell) const override;
  std::optional<std::int32_t> deck_level(Cell cell) const override;

 private:
  const map::resolved_terrain::grid::ResolvedTerrainGrid& terrain_;
};

// The cell drawn at the world point (x, y) in leptons: the walk back from 6
// cells and 120 leptons south-east of the point's cell, in 8-lepton steps,
// to the first candidate whose height carries it onto the point's cell or
// north-west of it; the point's own cell when none does.
Cell project_world_coordinate_with_terrain(std::int32_t x, std::int32_t y, const LevelSource& levels);

// The candidate test of the passable-cell search.
class PassableCandidates {
 public:
  virtual ~PassableCandidates() = default;
  virtual bool passes(Cell cell, std::int32_t start_level) const = 0;
};

struct PassableSearch {
  // At most 32 are searched.
  std::uint16_t rings = 0;
  // Search on the deck when the start cell is a bridge cell.
  bool bridge = false;
  // Pick the candidate nearest the point (in cells) rather than by `pick`.
  std::optional<Cell> nearest_point;
  std::uint32_t pick = 0;
};

inline constexpr std::size_t kMostCandidates = 24;
inline constexpr std::uint16_t kMostRings = 32;

// The square rings around the start, nearest first: the candidates of the
// ring where the first visible one (or, on a bridge, any one) passed, or
// the first 24; visible candidates before hidden ones; the nearest or the
// picked one. None when nothing passes or the cell lies outside
// 0..65535.
std::optional<Cell> find_nearby_passable_cell_with_projection(Cell start, const PassableSearch& search,
                                                              const LevelSource& levels,
                                                              const PassableCandidates& candidates);

}  // namespace sim::pathfinding::find_nearby_cell
