/*
 * Resolves cell coordinates or identities to a CellRef, which is either a cell of the terrain grid
 * or a dummy cell, so callers can read level and slope without checking for a missing cell. The
 * playfield tests and the clamp build on this, because the bounds depend on the ground's height at
 * the cell. The lookups go through a NativeCellQuery, either the caller's or a canonical one made
 * from the grid. Separately, it lists cell offsets ring by ring around a centre and picks the
 * nearest of a list of candidates.
 */
#include "sim/occupancy/cell_reference.h"

#include <cstdlib>

#include "util/lepton.h"
#include "util/native_x87/sqrt_approx.h"

namespace sim::occupancy {

namespace {

constexpr std::int32_t kLeptonsPerCell = 256;
using util::lepton::kLevelHeight;

// The identity must come from the same grid, as its index is used unchecked. A native ref holds a
// pointer into grid.cells, so the grid has to outlive it.
CellRef from_identity(const ResolvedTerrainGrid& grid, const SharedCellDummy& dummy, NativeCellIdentity identity) {
  if (const auto index = identity.real_index()) return CellRef::native(grid.cells[*index]);
  return CellRef::dummy(dummy);
}

}  // namespace

const ResolvedTerrainCell* CellRef::native_cell() const {
  const auto* cell = std::get_if<const ResolvedTerrainCell*>(&cell_);
  return cell == nullptr ? nullptr : *cell;
}

CellFacts CellRef::facts() const {
  if (const ResolvedTerrainCell* cell = native_cell()) {
    // The level is narrowed to a signed byte, so 255 would read as -1.
    return {cell->rx, cell->ry, static_cast<std::int8_t>(cell->level), cell->slope_type};
  }
  const auto snapshot = std::get<SharedCellDummy>(cell_).snapshot();
  return {snapshot.x, snapshot.y, snapshot.level, snapshot.slope_type};
}

std::optional<std::array<std::int32_t, 3>> CellRef::center_coordinate() const {
  const CellFacts f = facts();
  const auto z = util::lepton::ground_height_with_level_height(f.level, f.slope_type, 128, 128, kLevelHeight,
                                                               util::lepton::kRampTable);
  if (!z) return std::nullopt;
  // The centre lies 128 leptons into the cell: x = 10 gives 2688. The height is taken at that same
  // point, so a slope counts.
  return std::array<std::int32_t, 3>{f.x * kLeptonsPerCell + 128, f.y * kLeptonsPerCell + 128, *z};
}

CellRef native_cell_ref(const NativeCellQuery& query, NativeCellIdentity identity) {
  return from_identity(query.terrain(), query.dummy(), identity);
}

CellRef canonical_cell_ref(const ResolvedTerrainGrid& grid, NativeCellIdentity identity) {
  return native_cell_ref(NativeCellQuery::canonical(grid), identity);
}

CellRef get_cellclass_fallback(const ResolvedTerrainGrid* grid, std::int32_t x, std::int32_t y) {
  const PackedCell cell = ::map::cell_grid::packed_cell_coord(x, y);
  if (grid == nullptr) {
    SharedCellDummy fresh;
    // With no grid, the dummy is stamped with the asked coordinates, so the ref still carries
    // them.
    fresh.stamp_coord(cell.first, cell.second);
    return CellRef::dummy(std::move(fresh));
  }
  const NativeCellQuery query = NativeCellQuery::canonical(*grid);
  return native_cell_ref(query, query.lookup(cell.first, cell.second));
}

CellRef get_cellclass_in_query(const ResolvedTerrainGrid* grid, std::int32_t x, std::int32_t y,
                               const NativeCellQuery* query) {
  // When a query is given it decides alone, and the grid argument is not read.
  if (query == nullptr) return get_cellclass_fallback(grid, x, y);
  const PackedCell cell = ::map::cell_grid::packed_cell_coord(x, y);
  return native_cell_ref(*query, query->lookup(cell.first, cell.second));
}

CellRef get_cellclass_fallback_leptons(const ResolvedTerrainGrid* grid, std::int32_t x, std::int32_t y) {
  // This division rounds toward zero, so -255 to 255 leptons all give cell 0.
  if (grid == nullptr) return get_cellclass_fallback(nullptr, x / kLeptonsPerCell, y / kLeptonsPerCell);
  const NativeCellQuery query = NativeCellQuery::canonical(*grid);
  return native_cell_ref(query, query.lookup_world(x, y));
}

bool cell_is_in_playfield_height_aware_in_query(std::int32_t x, std::int32_t y,
                                                const std::optional<PlayfieldBounds>& bounds,
                                                const ResolvedTerrainGrid* grid, const NativeCellQuery* query) {
  if (!bounds) return false;
  const CellFacts f = get_cellclass_in_query(grid, x, y, query).facts();
  // The asked coordinates are tested, not those in the facts; only level and slope come from the
  // resolved cell.
  return bounds->contains_height_aware_packed(::map::cell_grid::packed_cell_coord(x, y), f.level, f.slope_type);
}

bool cell_is_in_playfield_height_aware(std::int32_t x, std::int32_t y, const std::optional<PlayfieldBounds>& bounds,
                                       const ResolvedTerrainGrid* grid) {
  return cell_is_in_playfield_height_aware_in_query(x, y, bounds, grid, nullptr);
}

bool cell_is_in_playfield_leptons(std::int32_t x, std::int32_t y, const std::optional<PlayfieldBounds>& bounds,
                                  const ResolvedTerrainGrid* grid) {
  return cell_is_in_playfield_height_aware(x / kLeptonsPerCell, y / kLeptonsPerCell, bounds, grid);
}

bool retained_cell_is_in_playfield(NativeCellIdentity answer, const std::optional<PlayfieldBounds>& bounds,
                                   const NativeCellQuery& query) {
  if (!bounds) return false;
  // Here the coordinates come from the query's record of the identity, as the caller has no x and
  // y to give.
  const auto [x, y] = query.coord(answer);
  const CellFacts f = native_cell_ref(query, answer).facts();
  return bounds->contains_height_aware_packed(::map::cell_grid::packed_cell_coord(x, y), f.level, f.slope_type);
}

// Works in two moves. The first shifts the cell sideways, changing x - y and keeping x + y; the
// second steps along the diagonal, changing x + y by 2 a step and keeping x - y, so it does not
// undo the first.
util::Result<PackedCell> clamp_cell_to_playfield(std::int32_t x, std::int32_t y, const PlayfieldBounds& bounds,
                                                 const ResolvedTerrainGrid* grid, const NativeCellQuery* query) {
  // 64-bit arithmetic: bounds read from a map may be any 32-bit values.
  const std::int64_t base = bounds.base;
  const std::int64_t fc = bounds.off_fc;
  const std::int64_t u = std::int64_t{x} - y;
  const std::int64_t right = 2 * (fc + bounds.off_104) - base;
  const std::int64_t left = base - 2 * fc;
  std::int64_t cx = x;
  std::int64_t cy = y;
  if (u >= right) {
    // The shift lands one or two short of the limit. With base 30, off_fc 2 and off_104 20, right
    // is 14; cell (20, 4) has u = 16, so d = 2 gives (18, 6) with u = 12.
    const std::int64_t d = (base + u - 2 * (fc + bounds.off_104) + 2) / 2;
    cx -= d;
    cy += d;
  } else if (-u >= left) {
    const std::int64_t d = (-u + 2 * fc - base + 2) / 2;
    cx += d;
    cy -= d;
  }
  const auto narrow = [](std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); };
  const std::int32_t mx = narrow(cx);
  const std::int32_t my = narrow(cy);
  // The ground is read at the shifted cell, since its height moves the limits tested below.
  const CellFacts f = get_cellclass_in_query(grid, mx, my, query).facts();
  const std::int64_t s = std::int64_t{mx} + my;
  const std::int64_t h = bounds.slope_adjusted_height(narrow(s), f.level, f.slope_type);
  std::int32_t step = 0;
  if (s <= base + h + 2 * std::int64_t{bounds.off_100}) {
    step = 1;
  } else if (s <= base + h + 2 * (std::int64_t{bounds.off_100} + bounds.off_108) + 2) {
    return ::map::cell_grid::packed_cell_coord(mx, my);
  } else {
    step = -1;
  }
  const std::optional<PlayfieldBounds> held = bounds;
  // Each candidate is tested with its own level and slope, so the first fit cannot be computed
  // from the start cell's height. The cap ends the search when the bounds admit no cell.
  for (std::int32_t j = 1; j <= kMostClampSteps; ++j) {
    const std::int32_t tx = narrow(std::int64_t{mx} + std::int64_t{j} * step);
    const std::int32_t ty = narrow(std::int64_t{my} + std::int64_t{j} * step);
    if (cell_is_in_playfield_height_aware_in_query(tx, ty, held, grid, query)) {
      return ::map::cell_grid::packed_cell_coord(tx, ty);
    }
  }
  return util::fail("the playfield bounds leave no cell inside on the diagonal through ({}, {})", mx, my);
}

// Lists one ring by rising dy, then rising dx. Rows near the top and bottom get up to four cells,
// the others two. Ring 1 gives dx -1, 0, 1 for dy -1 and 1, and dx -1, 1 for dy 0: the eight
// neighbours.
void CellSpreadOffsets::fill_ring() {
  pending_.clear();
  at_ = 0;
  const auto r = static_cast<std::int32_t>(ring_);
  for (std::int32_t dy = -r; dy <= r; ++dy) {
    const std::int32_t ady = std::abs(dy);
    const std::int32_t k = r - ady;
    const std::int32_t t = 3 * ady - 2 * r;
    auto push = [&](std::int32_t dx) {
      const std::pair<std::int16_t, std::int16_t> offset{static_cast<std::int16_t>(dx), static_cast<std::int16_t>(dy)};
      // When k is 0, -2k and 2k are the same cell. Equal offsets come one after the other, so
      // comparing with the last is enough.
      if (pending_.empty() || pending_.back() != offset) pending_.push_back(offset);
    };
    if (t >= 1) {
      for (const std::int32_t dx : {-(2 * k + 1), -2 * k, 2 * k, 2 * k + 1}) push(dx);
    } else if (t == 0) {
      push(-2 * k);
      push(2 * k);
    } else {
      const std::int32_t m = r - ady / 2;
      push(-m);
      push(m);
    }
  }
}

std::optional<std::pair<std::int16_t, std::int16_t>> CellSpreadOffsets::next() {
  // The centre comes first, whatever the limit. Once the last ring is used up, further calls keep
  // answering none.
  if (!started_) {
    started_ = true;
    return std::pair<std::int16_t, std::int16_t>{0, 0};
  }
  while (at_ == pending_.size()) {
    if (ring_ >= limit_) return std::nullopt;
    ++ring_;
    fill_ring();
  }
  return pending_[at_++];
}

std::optional<std::uint64_t> nearest_eligible_in_order(std::int32_t a, std::int32_t b,
                                                       std::span<const SpotCandidate> candidates) {
  std::optional<std::uint64_t> best;
  std::int32_t best_distance = 0;
  for (const SpotCandidate& c : candidates) {
    std::int64_t x = c.x;
    std::int64_t y = c.y;
    if (c.structure_size) {
      // Moves the point by half a cell for each cell of size beyond the first: a width of 1 adds
      // nothing, 2 adds 128.
      x += std::int64_t{c.structure_size->first} * 128 - 128;
      y += std::int64_t{c.structure_size->second} * 128 - 128;
    }
    // Only the low byte, the place within a cell, enters the distance: x = 4660 leaves 52, and
    // with a = 10 the offset is -18. The unsigned arithmetic lets a large a or b wrap without
    // undefined behaviour.
    const std::array<std::int32_t, 2> offset = {
        static_cast<std::int32_t>(static_cast<std::uint32_t>(x & 0xFF) - 7u * static_cast<std::uint32_t>(a)),
        static_cast<std::int32_t>(static_cast<std::uint32_t>(y & 0xFF) - 7u * static_cast<std::uint32_t>(b))};
    const std::int32_t distance = util::native_x87::sqrt_approx_length(offset);
    // The comparison is strict, so on a tie the earlier candidate stays and the list order
    // matters.
    if (!best || distance < best_distance) {
      best = c.entity_id;
      best_distance = distance;
    }
  }
  return best;
}

}  // namespace sim::occupancy
