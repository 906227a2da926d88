#pragma once

// One way to name a cell: a map cell of the resolved terrain grid, or the
// grid's shared off-map dummy, restamped with the coordinate of each miss as
// the retail engine answers every off-map lookup. Also the playfield tests,
// the clamp into the playfield, the retail spread of cells around a centre
// and the nearest eligible object of one cell.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>

#include "map/cell_grid.h"
#include "map/playfield.h"
#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "util/error.h"

namespace sim::occupancy {

using ::map::cell_grid::NativeCellIdentity;
using ::map::cell_grid::PackedCell;
using ::map::playfield::PlayfieldBounds;
using ::map::resolved_terrain::grid::ResolvedTerrainGrid;
using ::map::resolved_terrain::native_cell::NativeCellQuery;
using ::map::resolved_terrain::native_cell::SharedCellDummy;
using ::map::resolved_terrain::terrain_cell::ResolvedTerrainCell;

// The facts every cell query starts with.
struct CellFacts {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int8_t level = 0;
  std::uint8_t slope_type = 0;
  friend bool operator==(const CellFacts&, const CellFacts&) = default;
};

// A short-lived reference: borrows the grid's cell, or holds one reference
// to the dummy.
class CellRef {
 public:
  static CellRef native(const ResolvedTerrainCell& cell) { return CellRef(&cell); }
  static CellRef dummy(SharedCellDummy dummy) { return CellRef(std::move(dummy)); }

  bool is_dummy() const { return std::holds_alternative<SharedCellDummy>(cell_); }
  const ResolvedTerrainCell* native_cell() const;
  const SharedCellDummy* dummy_cell() const { return std::get_if<SharedCellDummy>(&cell_); }

  // The coordinate, level and slope type (the dummy's as last stamped).
  CellFacts facts() const;
  // The centre (x, y, z) in leptons; none for a slope type above 20.
  std::optional<std::array<std::int32_t, 3>> center_coordinate() const;

 private:
  explicit CellRef(const ResolvedTerrainCell* cell) : cell_(cell) {}
  explicit CellRef(SharedCellDummy dummy) : cell_(std::move(dummy)) {}

  std::variant<const ResolvedTerrainCell*, SharedCellDummy> cell_;
};

// The dummy of the query when the answer is a miss, else the grid's cell.
CellRef native_cell_ref(const NativeCellQuery& query, NativeCellIdentity identity);
CellRef canonical_cell_ref(const ResolvedTerrainGrid& grid, NativeCellIdentity identity);
// With a grid, its canonical lookup; without one, a fresh dummy stamped
// with (x, y).
CellRef get_cellclass_fallback(const ResolvedTerrainGrid* grid, std::int32_t x, std::int32_t y);
CellRef get_cellclass_in_query(const ResolvedTerrainGrid* grid, std::int32_t x, std::int32_t y,
                               const NativeCellQuery* query);
CellRef get_cellclass_fallback_leptons(const ResolvedTerrainGrid* grid, std::int32_t x, std::int32_t y);

// False without bounds; else the height-aware test on the cell's level and
// slope.
bool cell_is_in_playfield_height_aware_in_query(std::int32_t x, std::int32_t y,
                                                const std::optional<PlayfieldBounds>& bounds,
                                                const ResolvedTerrainGrid* grid, const NativeCellQuery* query);
bool cell_is_in_playfield_height_aware(std::int32_t x, std::int32_t y, const std::optional<PlayfieldBounds>& bounds,
                                       const ResolvedTerrainGrid* grid);
bool cell_is_in_playfield_leptons(std::int32_t x, std::int32_t y, const std::optional<PlayfieldBounds>& bounds,
                                  const ResolvedTerrainGrid* grid);
// The same test on the answer of an earlier lookup of the query: its
// coordinate, and the level and slope of its cell (a miss: of the query's
// dummy as it stands now).
bool retained_cell_is_in_playfield(NativeCellIdentity answer, const std::optional<PlayfieldBounds>& bounds,
                                   const NativeCellQuery& query);

// The walk of the clamp stops after this many diagonal steps: every cell a
// 16-bit coordinate can name has then been tried.
inline constexpr std::int32_t kMostClampSteps = 65536;

// Moves the cell along the anti-diagonal into the playfield's columns, then
// along the diagonal to the first cell inside. Bounds that leave no inside
// cell on that diagonal are an error.
util::Result<PackedCell> clamp_cell_to_playfield(std::int32_t x, std::int32_t y, const PlayfieldBounds& bounds,
                                                 const ResolvedTerrainGrid* grid, const NativeCellQuery* query);

// The offsets of the retail spread: (0, 0), then rings 1 to `limit`, each row
// by row from the top and left to right within a row.
class CellSpreadOffsets {
 public:
  explicit CellSpreadOffsets(std::uint64_t limit) : limit_(limit) {}
  std::optional<std::pair<std::int16_t, std::int16_t>> next();

 private:
  void fill_ring();

  std::uint64_t limit_;
  std::uint64_t ring_ = 0;
  bool started_ = false;
  std::vector<std::pair<std::int16_t, std::int16_t>> pending_;
  std::size_t at_ = 0;
};

// A candidate of one cell's occupant list: its id, position in leptons and,
// for a structure, its foundation's size in cells.
struct SpotCandidate {
  std::uint64_t entity_id = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::optional<std::pair<std::uint16_t, std::uint16_t>> structure_size;
};

// The candidate nearest to the reference offsets (7a, 7b) within its cell;
// the earliest wins a tie.
std::optional<std::uint64_t> nearest_eligible_in_order(std::int32_t a, std::int32_t b,
                                                       std::span<const SpotCandidate> candidates);

}  // namespace sim::occupancy
