#pragma once

// The engine's cell allocation order: its cell array was filled screen row
// by screen row across the map's Size diamond, and several passes visit the
// cells in that order. A walk that looks up a missing neighbour stamps the
// dummy cell, so the order is part of the result. AllocatedCellOrder
// describes the walk on a regular grid in closed form, with the cells whose
// neighbour lookups miss, so the last stamp of a full walk can be known
// without walking; InteriorCells marks the cells whose eight neighbours all
// exist.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "map/cell_grid.h"

namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}

namespace map::resolved_terrain::allocated_order {

// A position in the allocated walk for row length n: row pair G holds row A,
// the n cells (1 + G + p, n + G - p), then row B, the n - 1 cells
// (2 + G + p, n + G - p). `remaining` counts the cells left in the row after
// (x, y). Arithmetic wraps at 32 bits.
struct NativeAllocatedCellCursor {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t remaining = 0;

  static NativeAllocatedCellCursor reset(std::int32_t n) { return {1, n, n - 1}; }
  // The real cell at the position (never the dummy, never a stamp), then
  // one step along the walk whatever the answer.
  std::optional<cell_grid::NativeCellIdentity> next_in_terrain(const grid::ResolvedTerrainGrid& grid, std::int32_t n);
  // The step after the current position.
  void advance(std::int32_t n);
  // "NativeAllocatedCellCursor { x: 1, y: 4, remaining: 3 }"
  std::string debug() const;

  friend bool operator==(const NativeAllocatedCellCursor&, const NativeAllocatedCellCursor&) = default;
};

// A cell of the walk with at least one missing neighbour: bit k of the mask
// for the neighbour at delta k of (-1, -1), (0, -1), (1, -1), (-1, 0),
// (1, 0), (-1, 1), (0, 1), (1, 1).
struct MissingNeighbors {
  std::uint32_t rank = 0;
  std::uint8_t mask = 0;
  friend bool operator==(const MissingNeighbors&, const MissingNeighbors&) = default;
};

inline constexpr std::array<std::pair<std::int32_t, std::int32_t>, 8> kNeighborDeltas = {
    {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};

class AllocatedCellOrder {
 public:
  // None for n < 2, on an irregular grid, or when the walk leaves its
  // closed form.
  static std::optional<AllocatedCellOrder> build(const grid::ResolvedTerrainGrid& grid, std::int32_t n);

  // The closed-form position of a rank, any rank.
  std::pair<std::uint32_t, std::uint32_t> cell(std::uint32_t rank) const;
  // The inverse of cell, for ranks below the length.
  std::optional<std::uint32_t> rank(std::int32_t x, std::int32_t y) const;
  // The cursor as the walk leaves it after the cell of that rank.
  NativeAllocatedCellCursor cursor_after(std::uint32_t rank) const;
  // The entries with a rank at most the given one.
  std::span<const MissingNeighbors> missing_neighbors_through(std::uint32_t rank) const;
  std::span<const MissingNeighbors> missing_neighbors() const { return missing_; }

  std::int32_t n() const { return n_; }
  // The cells before the walk's first miss.
  std::uint32_t len() const { return len_; }
  // The cursor after it stepped past that miss.
  NativeAllocatedCellCursor end() const { return end_; }

 private:
  struct ClosedForm {
    std::int64_t x, y, remaining, pair;
    bool row_b;
  };
  ClosedForm closed_form(std::uint32_t rank) const;

  std::vector<MissingNeighbors> missing_;
  std::int32_t n_ = 0;
  std::uint32_t len_ = 0;
  NativeAllocatedCellCursor end_;
};

// One bit per cell of the width x height rectangle, row-major, set for a
// cell whose eight neighbours and itself are cells.
class InteriorCells {
 public:
  // None unless the grid is regular.
  static std::optional<InteriorCells> build(const grid::ResolvedTerrainGrid& grid);

  bool contains(std::uint16_t x, std::uint16_t y) const;
  // Every cell from first_x to last_x of row y; true for an empty range.
  bool contains_row(std::uint16_t y, std::uint16_t first_x, std::uint16_t last_x) const;
  // index + dy * width + dx for an interior cell; none for any other cell or
  // a sum outside 0 to 2^64 - 1.
  std::optional<std::uint64_t> neighbour_index(std::uint64_t index, std::int32_t dx, std::int32_t dy) const;

  std::uint16_t width() const { return width_; }

 private:
  bool bit(std::uint64_t index) const;

  std::vector<std::uint64_t> words_;
  std::uint16_t width_ = 0;
};

// A value computed once on first demand, safely from any thread; a copy
// keeps what was already computed.
template <class T>
class OnceCache {
 public:
  OnceCache() = default;
  OnceCache(const OnceCache& other) {
    std::lock_guard lock(other.mutex_);
    value_ = other.value_;
    ready_.store(value_.has_value(), std::memory_order_release);
  }
  OnceCache& operator=(const OnceCache& other) {
    if (this != &other) {
      std::scoped_lock lock(mutex_, other.mutex_);
      value_ = other.value_;
      ready_.store(value_.has_value(), std::memory_order_release);
    }
    return *this;
  }

  const std::optional<T>& peek() const {
    if (ready_.load(std::memory_order_acquire)) return value_;
    std::lock_guard lock(mutex_);
    return value_;
  }
  template <class F>
  const T& get_or(F&& compute) const {
    if (ready_.load(std::memory_order_acquire)) return *value_;
    std::lock_guard lock(mutex_);
    if (!value_) {
      value_.emplace(compute());
      ready_.store(true, std::memory_order_release);
    }
    return *value_;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::optional<T> value_;
  mutable std::atomic<bool> ready_{false};
};

// The row length first asked for and the order built for it.
struct CachedOrder {
  std::int32_t n = 0;
  std::shared_ptr<const AllocatedCellOrder> order;  // null: none
};

struct AllocationCaches {
  OnceCache<CachedOrder> order;
  OnceCache<std::shared_ptr<const InteriorCells>> interior;  // null: none
  OnceCache<bool> regular;
};

}  // namespace map::resolved_terrain::allocated_order
