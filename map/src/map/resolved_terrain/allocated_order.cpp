/*
 * Steps a cursor through the cells in allocation order and derives the same order arithmetically,
 * so that a rank and a coordinate convert into each other without a walk. Building an order runs
 * the real cursor once, checks every step against the closed form and records the neighbour
 * lookups that miss; later queries rely on that check. A separate bitmap, built from the same
 * neighbour lookup, answers whether a cell or a stretch of a row is interior.
 */
#include "map/resolved_terrain/allocated_order.h"

#include <algorithm>

#include <fmt/format.h>

#include "map/resolved_terrain/grid.h"

namespace map::resolved_terrain::allocated_order {

namespace {

using cell_grid::NativeCellIdentity;

// The engine's 32-bit registers: sums and products wrap.
std::int32_t w32(std::int64_t value) {
  // Narrowing through unsigned types keeps the low 32 bits, so 2147483648 becomes -2147483648. The
  // callers compute in 64 bits first because signed 32-bit overflow would be undefined.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

std::int16_t w16(std::int64_t value) {
  // Keeps the low 16 bits as a signed value, so 40000 becomes -25536.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(value)));
}

// The cell at a walk position: the engine's cell number of (x, y), folded,
// inside the rectangle and a cell.
std::optional<NativeCellIdentity> cell_at(const grid::ResolvedTerrainGrid& grid, std::int32_t x, std::int32_t y) {
  const cell_grid::CellGrid numbering = grid.cell_grid();
  // The row is shifted and the column added, so a column outside its row carries or borrows into
  // the row bits. The folded coordinate can then differ from (x, y), which is why build compares
  // coordinates and not just success.
  const std::int32_t number =
      w32(std::int64_t{w32(std::int64_t{static_cast<std::uint32_t>(y)} << numbering.shift())} + x);
  const auto folded = numbering.coord_from_index(number);
  // The numbering can cover more than the grid, so the rectangle is checked before the row-major
  // index is formed.
  if (!folded || folded->first >= grid.width || folded->second >= grid.height) return std::nullopt;
  const std::uint64_t index = std::uint64_t{folded->second} * grid.width + folded->first;
  if (!grid.native_candidate_is_cell(index)) return std::nullopt;
  return NativeCellIdentity::real(index);
}

}  // namespace

void NativeAllocatedCellCursor::advance(std::int32_t n) {
  // Within a row each step goes one right and one up. With n = 4 the first row is (1, 4), (2, 3),
  // (3, 2), (4, 1), ending with remaining 0.
  if (remaining > 0) {
    *this = {w32(std::int64_t{x} + 1), w32(std::int64_t{y} - 1), remaining - 1};
    return;
  }
  // Only the parity matters: x + y is n + 1 + 2G on row A and n + 2 + 2G on row B, so the
  // difference is odd after row A and even after row B.
  const std::int32_t along = w32(std::int64_t{n} - w32(std::int64_t{x} + y));
  // Swapping the coordinates of a row's last cell leads back to the row's start, up to one step.
  // With n = 4, (4, 1) swaps to (1, 4) and row B starts at (2, 4); its last cell (4, 2) swaps to
  // (2, 4) and the next row A starts at (2, 5).
  const NativeAllocatedCellCursor swapped{y, x, 0};
  if ((along & 1) != 0) {
    *this = {w32(std::int64_t{swapped.x} + 1), swapped.y, w32(std::int64_t{n} - 2)};
  } else {
    *this = {swapped.x, w32(std::int64_t{swapped.y} + 1), w32(std::int64_t{n} - 1)};
  }
}

std::string NativeAllocatedCellCursor::debug() const {
  return fmt::format("NativeAllocatedCellCursor {{ x: {}, y: {}, remaining: {} }}", x, y, remaining);
}

std::optional<NativeCellIdentity> NativeAllocatedCellCursor::next_in_terrain(const grid::ResolvedTerrainGrid& grid,
                                                                             std::int32_t n) {
  // The lookup must come before the step, since advance overwrites x and y.
  const auto found = cell_at(grid, x, y);
  advance(n);
  return found;
}

AllocatedCellOrder::ClosedForm AllocatedCellOrder::closed_form(std::uint32_t rank) const {
  const std::int64_t n = n_;
  // A row pair holds n + (n - 1) cells. With n = 4 that is 7, so rank 9 gives g = 1 and e = 2,
  // which is row A at (4, 3) with 1 cell remaining; rank 5 gives g = 0 and p = 1, which is row B
  // at (3, 3).
  const std::int64_t pairs = 2 * n - 1;
  const std::int64_t g = rank / pairs;
  const std::int64_t e = rank % pairs;
  if (e < n) return {1 + g + e, n + g - e, n - 1 - e, g, false};
  const std::int64_t p = e - n;
  return {2 + g + p, n + g - p, n - 2 - p, g, true};
}

std::pair<std::uint32_t, std::uint32_t> AllocatedCellOrder::cell(std::uint32_t rank) const {
  const ClosedForm form = closed_form(rank);
  return {static_cast<std::uint32_t>(form.x), static_cast<std::uint32_t>(form.y)};
}

std::optional<std::uint32_t> AllocatedCellOrder::rank(std::int32_t x, std::int32_t y) const {
  // s numbers the rows from 0: even for row A, odd for row B, with g the pair. For n = 4, (3, 3)
  // gives s = 1, g = 0, b = 1 and p = 1.
  const std::int32_t s = w32(std::int64_t{w32(std::int64_t{x} + y)} - n_ - 1);
  if (s < 0) return std::nullopt;
  const std::int32_t g = s / 2;
  const std::int32_t b = s % 2;
  const std::int32_t p = w32(std::int64_t{x} - 1 - b - g);
  // Row B is one cell shorter, hence the limit n - b.
  if (p < 0 || p >= n_ - b) return std::nullopt;
  // Before the cell lie s - g rows of n cells and g rows of n - 1 cells. For (3, 3) with n = 4
  // that is 4 + 0 + 1 = 5, the rank closed_form started from.
  const std::int32_t rank =
      w32(std::int64_t{w32(std::int64_t{s - g} * n_)} + w32(std::int64_t{g} * (std::int64_t{n_} - 1)) + p);
  if (rank < 0 || static_cast<std::uint32_t>(rank) >= len_) return std::nullopt;
  return static_cast<std::uint32_t>(rank);
}

NativeAllocatedCellCursor AllocatedCellOrder::cursor_after(std::uint32_t rank) const {
  const ClosedForm form = closed_form(rank);
  // The coordinates are cut to 16 bits before the step, so they match the cell's stored form and
  // not the unbounded closed form.
  const std::int32_t x = static_cast<std::uint16_t>(form.x);
  const std::int32_t y = static_cast<std::uint16_t>(form.y);
  if (form.remaining > 0) return {x + 1, y - 1, static_cast<std::int32_t>(form.remaining - 1)};
  // The same row turn as in advance, with the parity taken from the pair and row: even after row
  // B, odd after row A. For n = 4, rank 3 is (4, 1) and the result is (2, 4) with 2 remaining.
  if ((2 * form.pair + 1 + (form.row_b ? 1 : 0)) % 2 == 0) return {y, x + 1, n_ - 1};
  return {y + 1, x, n_ - 2};
}

std::span<const MissingNeighbors> AllocatedCellOrder::missing_neighbors_through(std::uint32_t rank) const {
  // The binary search needs ascending ranks, which build ensures by appending as it walks. The
  // span points into this order's vector and must not outlive it.
  const auto end = std::ranges::partition_point(missing_, [rank](const MissingNeighbors& m) { return m.rank <= rank; });
  return std::span<const MissingNeighbors>(missing_.data(), static_cast<std::size_t>(end - missing_.begin()));
}

std::optional<AllocatedCellOrder> AllocatedCellOrder::build(const grid::ResolvedTerrainGrid& grid, std::int32_t n) {
  // With n = 1 row B would be empty, and the cursor has no way to skip a row.
  if (n < 2 || !grid.is_regular()) return std::nullopt;
  AllocatedCellOrder order;
  order.n_ = n;
  NativeAllocatedCellCursor cursor = NativeAllocatedCellCursor::reset(n);
  for (std::uint32_t rank = 0;; ++rank) {
    const NativeAllocatedCellCursor at = cursor;
    const auto found = cursor.next_in_terrain(grid, n);
    // The first miss ends the order. The cursor has already moved past it, and a miss at once
    // gives a valid order of length 0.
    if (!found) {
      order.len_ = rank;
      order.end_ = cursor;
      return order;
    }
    const ClosedForm form = order.closed_form(rank);
    const auto [cx, cy] = grid.native_cell_coord(*found);
    // Both the cursor and the cell found must agree with the formula; one mismatch discards the
    // whole order, because cell, rank and cursor_after would otherwise describe a different walk.
    if (at.x != form.x || at.remaining != form.remaining || at.y != static_cast<std::uint16_t>(form.y) ||
        static_cast<std::uint16_t>(cx) != static_cast<std::uint16_t>(form.x) ||
        static_cast<std::uint16_t>(cy) != static_cast<std::uint16_t>(form.y)) {
      return std::nullopt;
    }
    std::uint8_t mask = 0;
    for (std::size_t k = 0; k < kNeighborDeltas.size(); ++k) {
      const auto [dx, dy] = kNeighborDeltas[k];
      // Bit k follows kNeighborDeltas, so a cell lacking only its (1, 1) neighbour gets mask 128.
      if (!grid.native_fixed_cell_index(w16(std::int64_t{at.x} + dx), w16(std::int64_t{at.y} + dy))) {
        mask |= static_cast<std::uint8_t>(1u << k);
      }
    }
    if (mask != 0) order.missing_.push_back({rank, mask});
  }
}

std::optional<InteriorCells> InteriorCells::build(const grid::ResolvedTerrainGrid& grid) {
  if (!grid.is_regular()) return std::nullopt;
  InteriorCells interior;
  interior.width_ = grid.width;
  const std::uint64_t bits = std::uint64_t{grid.width} * grid.height;
  // Rounds up to whole words: 65 cells need 2.
  interior.words_.assign(static_cast<std::size_t>((bits + 63) / 64), 0);
  // The outermost rows and columns stay clear, since part of their neighbourhood lies outside the
  // rectangle.
  for (std::int32_t y = 1; y + 1 < grid.height; ++y) {
    for (std::int32_t x = 1; x + 1 < grid.width; ++x) {
      bool all = true;
      for (std::int32_t dy = -1; dy <= 1 && all; ++dy) {
        for (std::int32_t dx = -1; dx <= 1 && all; ++dx) {
          all = grid.native_fixed_cell_index(w16(x + dx), w16(y + dy)).has_value();
        }
      }
      if (all) {
        const std::uint64_t index = std::uint64_t(y) * grid.width + std::uint64_t(x);
        interior.words_[index / 64] |= std::uint64_t{1} << (index % 64);
      }
    }
  }
  return interior;
}

bool InteriorCells::bit(std::uint64_t index) const {
  const std::uint64_t word = index / 64;
  return word < words_.size() && ((words_[word] >> (index % 64)) & 1) != 0;
}

bool InteriorCells::contains(std::uint16_t x, std::uint16_t y) const {
  // Without the column check, x = width would read the first bit of the next row.
  return x < width_ && bit(std::uint64_t{y} * width_ + x);
}

bool InteriorCells::contains_row(std::uint16_t y, std::uint16_t first_x, std::uint16_t last_x) const {
  if (first_x > last_x) return true;
  if (last_x >= width_) return false;
  std::uint64_t index = std::uint64_t{y} * width_ + first_x;
  const std::uint64_t end = std::uint64_t{y} * width_ + last_x + 1;
  while (index < end) {
    const std::uint64_t word = index / 64;
    if (word >= words_.size()) return false;
    const std::uint64_t offset = index % 64;
    const std::uint64_t count = std::min<std::uint64_t>(64 - offset, end - index);
    // Tests up to a word at a time: indexes 60 to 70 take bits 60 to 63 of one word, then bits 0
    // to 6 of the next. A full word is handled apart because shifting a 64-bit value by 64 is
    // undefined.
    const std::uint64_t mask = (count == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << count) - 1)) << offset;
    if ((words_[word] & mask) != mask) return false;
    index += count;
  }
  return true;
}

std::optional<std::uint64_t> InteriorCells::neighbour_index(std::uint64_t index, std::int32_t dx,
                                                            std::int32_t dy) const {
  if (!bit(index)) return std::nullopt;
  // The 128-bit sum can neither wrap nor lose its sign before the range check. With width 100,
  // index 250 and delta (1, -1) give 151.
  const __int128 sum = static_cast<__int128>(index) + static_cast<__int128>(dy) * width_ + dx;
  if (sum < 0 || sum > static_cast<__int128>(UINT64_MAX)) return std::nullopt;
  return static_cast<std::uint64_t>(sum);
}

}  // namespace map::resolved_terrain::allocated_order
