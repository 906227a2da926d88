// The native lookups of ResolvedTerrainGrid: the engine's cell array rule.

#include "map/resolved_terrain/grid.h"
#include "util/panic.h"

namespace map::resolved_terrain::grid {

namespace {

// Keeps the low 16 bits and reads them as signed, so 65535 becomes -1.
std::int16_t as_i16(std::uint64_t value) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(value)); }

}  // namespace

// The width test must come before the index is formed: at width 10, x = 10 in row 0 would
// otherwise name the first cell of row 1. The product is taken in 64 bits, and
// native_candidate_is_cell has the last word on whether the slot is a cell.
std::optional<std::size_t> ResolvedTerrainGrid::canonical_cell_index(std::uint16_t x, std::uint16_t y) const {
  if (x >= width || y >= height) return std::nullopt;
  const std::uint64_t candidate = std::uint64_t{y} * width + x;
  if (!native_candidate_is_cell(candidate)) return std::nullopt;
  return static_cast<std::size_t>(candidate);
}

// Answers by plain row-major arithmetic, which holds only where is_regular does. At width 10, (3,
// 2) gives 23. A y that is too large needs no test of its own, since it pushes the candidate past
// cells.len().
std::optional<std::size_t> ResolvedTerrainGrid::regular_cell_index(std::int16_t x, std::int16_t y) const {
  if (x < 0 || y < 0 || x >= width) return std::nullopt;
  const std::uint64_t candidate = std::uint64_t(y) * width + std::uint64_t(x);
  if (candidate >= cells.len() || !is_regular()) return std::nullopt;
  return static_cast<std::size_t>(candidate);
}

// Gives the coordinate of the cell that was found, not an echo of x and y.
std::optional<cell_grid::CellXY> ResolvedTerrainGrid::allocated_cell_coord(std::int16_t x, std::int16_t y) const {
  const auto index = native_fixed_cell_index(x, y);
  if (!index) return std::nullopt;
  const auto [cx, cy] = native_cell_coord(NativeCellIdentity::real(*index));
  return cell_grid::CellXY{static_cast<std::uint16_t>(cx), static_cast<std::uint16_t>(cy)};
}

std::pair<std::int16_t, std::int16_t> ResolvedTerrainGrid::native_cell_coord(NativeCellIdentity identity) const {
  const auto index = identity.real_index();
  if (!index) {
    const auto [x, y] = shared_cell_dummy.requested_coord();
    return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
  }
  // On a regular grid the coordinate follows from the index alone: 23 at width 10 gives (3, 2). A
  // regular grid of width 0 has no cells, so no index passes the check ahead of the division.
  if (is_regular()) {
    util::check_invariant(*index < cells.len(), "a real cell's index is in range");
    return {as_i16(*index % width), as_i16(*index / width)};
  }
  if (*index >= cells.len()) util::invariant_failed("terrain cell index in range");
  const ResolvedTerrainCell& cell = cells[static_cast<std::size_t>(*index)];
  return {static_cast<std::int16_t>(cell.rx), static_cast<std::int16_t>(cell.ry)};
}

// Regular means that cell i sits at (i % width, i / width) for the whole array. The answer is
// cached, so the scan is not repeated on each lookup.
bool ResolvedTerrainGrid::is_regular() const {
  return allocation_caches.regular.get_or([this] {
    if (width >= cell_grid().side()) return false;
    // Width 0 is settled here, before the loop would divide by it.
    if (width == 0) return cells.len() == 0;
    std::size_t i = 0;
    for (const ResolvedTerrainCell& cell : cells.chunks()) {
      if (cell.rx != i % width || cell.ry != i / width) return false;
      ++i;
    }
    return true;
  });
}

}  // namespace map::resolved_terrain::grid

namespace map::resolved_terrain::grid {

// The cache holds one order, that of the n which filled it. A call with another n builds a fresh
// order each time and leaves the cache alone, so alternating between two values pays for a build
// on every second call. Null means the order could not be built.
std::shared_ptr<const allocated_order::AllocatedCellOrder> ResolvedTerrainGrid::allocated_cell_order(
    std::int32_t n) const {
  using allocated_order::AllocatedCellOrder;
  const auto build = [&]() -> std::shared_ptr<const AllocatedCellOrder> {
    auto order = AllocatedCellOrder::build(*this, n);
    if (!order) return nullptr;
    return std::make_shared<const AllocatedCellOrder>(std::move(*order));
  };
  const allocated_order::CachedOrder& cached = allocation_caches.order.get_or([&] {
    return allocated_order::CachedOrder{n, build()};
  });
  if (cached.n == n) return cached.order;
  return build();
}

std::shared_ptr<const allocated_order::InteriorCells> ResolvedTerrainGrid::interior_cells() const {
  return allocation_caches.interior.get_or([this]() -> std::shared_ptr<const allocated_order::InteriorCells> {
    auto interior = allocated_order::InteriorCells::build(*this);
    if (!interior) return nullptr;
    return std::make_shared<const allocated_order::InteriorCells>(std::move(*interior));
  });
}

}  // namespace map::resolved_terrain::grid
