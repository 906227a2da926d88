#pragma once

// Engine-style cell reads: a grid together with the dummy cell its misses
// stamp, either the grid's own (canonical) or a private copy (isolated), so
// a caller chooses whether its misses leave a trace in the match.

#include <cstdint>
#include <optional>
#include <utility>

#include "map/playfield.h"
#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell.h"

namespace map::resolved_terrain::native_cell {

class NativeCellQuery {
 public:
  // Misses stamp the grid's shared dummy.
  static NativeCellQuery canonical(const grid::ResolvedTerrainGrid& grid) { return NativeCellQuery(grid); }
  // Misses stamp a new dummy holding a copy of the grid dummy's state.
  static NativeCellQuery isolated(const grid::ResolvedTerrainGrid& grid) {
    return NativeCellQuery(grid, grid.shared_cell_dummy.fork_query_identity());
  }
  static NativeCellQuery for_local_input(const grid::ResolvedTerrainGrid& grid, bool isolate) {
    return isolate ? isolated(grid) : canonical(grid);
  }

  const grid::ResolvedTerrainGrid& terrain() const { return *grid_; }
  SharedCellDummy dummy() const { return dummy_ref(); }
  std::uint64_t dummy_overlay_identity() const { return dummy_ref().overlay_word(); }

  // The native lookup rule; a miss stamps this query's dummy.
  NativeCellIdentity lookup(std::int16_t x, std::int16_t y) const {
    if (const auto index = grid_->native_fixed_cell_index(x, y)) return NativeCellIdentity::real(*index);
    dummy_ref().stamp_coord(x, y);
    return NativeCellIdentity::dummy();
  }
  // The cell under a position in leptons (256 to a cell); never stamps.
  std::optional<std::size_t> find_world(std::int32_t x, std::int32_t y) const;
  // find_world; a miss stamps the position's cell, divided toward zero.
  NativeCellIdentity lookup_world(std::int32_t x, std::int32_t y) const;
  std::pair<std::int16_t, std::int16_t> coord(NativeCellIdentity identity) const;
  // The lookup one step in direction 0 to 7 from the identity's coordinate
  // (a Dummy's current one); a larger direction gives the identity back.
  NativeCellIdentity neighbor(NativeCellIdentity identity, std::uint64_t direction) const;

  std::uint32_t flags(NativeCellIdentity identity) const;
  std::uint32_t land_type(NativeCellIdentity identity) const;
  // Byte 0 the level, then slope type, land type and zone type; the dummy
  // gives its level alone.
  std::uint32_t ground_fields(NativeCellIdentity identity) const;
  // Tunnel land and a valid index into the grid's tubes.
  bool is_tube_cell(NativeCellIdentity identity) const;
  // The level and bridge flags (& 0x1180) at (x, y), after the lookup.
  std::pair<std::int8_t, std::uint32_t> projection_view(std::int16_t x, std::int16_t y) const;

  // The engine's tube probes; each lookup may stamp, in the order given, and
  // an intermediate Dummy is read at its coordinate at that moment.
  bool is_at_tube_entrance(NativeCellIdentity cell) const;
  bool is_near_tube_northwest(NativeCellIdentity cell) const;

 private:
  // A canonical query holds no handle of its own: the queries that worker
  // threads make at the same time take no reference on the grid's dummy.
  explicit NativeCellQuery(const grid::ResolvedTerrainGrid& grid) : grid_(&grid) {}
  NativeCellQuery(const grid::ResolvedTerrainGrid& grid, SharedCellDummy own) : grid_(&grid), own_(std::move(own)) {}

  const SharedCellDummy& dummy_ref() const { return own_ ? *own_ : grid_->shared_cell_dummy; }

  NativeCellIdentity step(NativeCellIdentity from, std::int32_t dx, std::int32_t dy) const;

  const grid::ResolvedTerrainGrid* grid_;
  // The isolated query's private dummy; none for a canonical one.
  std::optional<SharedCellDummy> own_;
};

// A position in the walk over the playfield: screen row by screen row, each
// row left to right, yielding the cells drawn inside the playfield.
struct NativeLocalCellCursor {
  std::int32_t x = 0;
  std::int32_t y = 0;

  static NativeLocalCellCursor reset(const playfield::PlayfieldBounds& bounds);
  // The next position whose cell, drawn at its height, lies inside the
  // playfield, looked up twice through the query (a miss stamps twice);
  // none once the walk is past the bottom edge.
  std::optional<NativeCellIdentity> next_in_query(const playfield::PlayfieldBounds& bounds,
                                                  const NativeCellQuery& query);

  friend bool operator==(const NativeLocalCellCursor&, const NativeLocalCellCursor&) = default;
};

}  // namespace map::resolved_terrain::native_cell
