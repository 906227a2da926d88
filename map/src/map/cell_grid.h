#pragma once

// The retail engine's cell numbering: cells of one flat array numbered
// x + y * side (side 512, or 1024 on an extended map), the identity the engine
// gives a cell, and the square rings of nearby-cell searches.

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "util/rect.h"
#include "util/save_codec/forms.h"

namespace map::cell_grid {

// A cell coordinate as the engine packs it: two signed 16-bit values. Any
// arithmetic that yields one wraps to 16 bits.
using PackedCell = std::pair<std::int16_t, std::int16_t>;
// A coordinate inside the cell array.
using CellXY = std::pair<std::uint16_t, std::uint16_t>;

inline constexpr std::int64_t kNormalSide = 512;
inline constexpr std::int64_t kExtendedSide = 1024;

class CellGrid {
 public:
  constexpr CellGrid() = default;
  constexpr explicit CellGrid(bool extended) : extended_(extended) {}

  // Extended when either side of the extent passes 512.
  static constexpr CellGrid for_extent(std::uint16_t width, std::uint16_t height) {
    return CellGrid(width > kNormalSide || height > kNormalSide);
  }
  // Extended when the map's Size width plus height passes 512.
  static constexpr CellGrid for_map_size(std::int32_t width, std::int32_t height) {
    return CellGrid(std::int64_t{width} + std::int64_t{height} > kNormalSide);
  }

  constexpr bool is_extended() const { return extended_; }
  constexpr std::int64_t side() const { return extended_ ? kExtendedSide : kNormalSide; }
  constexpr std::uint32_t shift() const { return extended_ ? 10 : 9; }
  constexpr std::int64_t cell_count() const { return side() * side(); }

  // The engine's cell number of (x, y), in 64-bit arithmetic.
  constexpr std::int64_t cell_number(std::int16_t x, std::int16_t y) const {
    return std::int64_t{y} * side() + std::int64_t{x};
  }

  // The coordinate the numbering makes of (x, y): a row overrun continues in
  // the next row, a negative x at the end of the previous one; none when the
  // number falls outside the array.
  constexpr std::optional<CellXY> canonical_coord(std::int16_t x, std::int16_t y) const {
    return coord_from_index(cell_number(x, y));
  }

  constexpr std::optional<CellXY> coord_from_index(std::int64_t number) const {
    if (number < 0 || number >= cell_count()) return std::nullopt;
    return CellXY{static_cast<std::uint16_t>(number & (side() - 1)), static_cast<std::uint16_t>(number >> shift())};
  }

  friend constexpr bool operator==(CellGrid, CellGrid) = default;

 private:
  bool extended_ = false;
};

// canonical_coord on a normal grid.
constexpr std::optional<CellXY> canonical_cell_coord(std::int16_t x, std::int16_t y) {
  return CellGrid(false).canonical_coord(x, y);
}

// The low 16 bits of each value.
constexpr PackedCell packed_cell_coord(std::int32_t x, std::int32_t y) {
  return {static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(x))),
          static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(y)))};
}

// The cells of the square ring of radius r around (cx, cy): the top and
// bottom rows pairwise for dx = -r..r, then the left and right columns
// pairwise for dy = 1-r..r-1. Radius 0 gives the centre twice. The order
// decides ties in nearest-cell searches. Lazy; allocates nothing.
class SquareRing {
 public:
  using Cell = std::pair<std::int32_t, std::int32_t>;

  class Iterator {
   public:
    using value_type = Cell;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    Cell operator*() const;
    Iterator& operator++() {
      ++step_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++step_;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.step_ == b.step_; }

   private:
    friend class SquareRing;
    Iterator(const SquareRing* ring, std::int64_t step) : ring_(ring), step_(step) {}
    const SquareRing* ring_ = nullptr;
    std::int64_t step_ = 0;
  };

  SquareRing(std::int32_t cx, std::int32_t cy, std::int32_t radius) : cx_(cx), cy_(cy), radius_(radius) {}

  // 8r cells, 2 for radius 0, none for a negative radius.
  std::int64_t size() const;
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, size()); }

 private:
  std::int32_t cx_;
  std::int32_t cy_;
  std::int32_t radius_;
};

inline SquareRing square_ring_cells(std::int32_t cx, std::int32_t cy, std::int32_t radius) {
  return SquareRing(cx, cy, radius);
}

// Rings, radius 0 upward, needed to cover the rectangle; 0 for an empty one.
std::int64_t square_rings_covering_rect(std::int32_t cx, std::int32_t cy, const util::rect::Rect& rect);

// The engine's identity of a cell: Real (an index into the cell array) or
// the single out-of-map Dummy cell. Saved as variant 0 with the index as u64,
// or variant 1 alone.
class NativeCellIdentity {
 public:
  constexpr NativeCellIdentity() = default;  // Real(0)
  static constexpr NativeCellIdentity real(std::uint64_t index) { return NativeCellIdentity(index, false); }
  static constexpr NativeCellIdentity dummy() { return NativeCellIdentity(0, true); }

  constexpr bool is_real() const { return !dummy_; }
  constexpr bool is_dummy() const { return dummy_; }
  // The index of a Real identity; none for Dummy.
  constexpr std::optional<std::uint64_t> real_index() const {
    if (dummy_) return std::nullopt;
    return index_;
  }

  // "Real(5)" or "Dummy".
  std::string debug() const;

  friend constexpr bool operator==(NativeCellIdentity, NativeCellIdentity) = default;
  // Real cells by index, then the dummy: the order of the saved variants.
  friend constexpr std::strong_ordering operator<=>(NativeCellIdentity a, NativeCellIdentity b) {
    if (a.dummy_ != b.dummy_) return a.dummy_ ? std::strong_ordering::greater : std::strong_ordering::less;
    return a.index_ <=> b.index_;
  }

 private:
  constexpr NativeCellIdentity(std::uint64_t index, bool dummy) : index_(index), dummy_(dummy) {}
  std::uint64_t index_ = 0;
  bool dummy_ = false;
};

// The alternative of the saved form that has no payload.
struct DummyCellForm {
  friend bool operator==(DummyCellForm, DummyCellForm) = default;
};
using NativeCellIdentityForm = std::variant<std::uint64_t, DummyCellForm>;

}  // namespace map::cell_grid

template <>
struct util::save_codec::VariantForm<map::cell_grid::NativeCellIdentityForm> {
  static constexpr std::string_view kName = "NativeCellIdentity";
  static constexpr std::array<VariantInfo, 2> kVariants = {
      {{"Real", VariantKind::Newtype}, {"Dummy", VariantKind::Unit}}};
};

template <>
struct util::save_codec::ProxyForm<map::cell_grid::NativeCellIdentity> {
  using Proxy = map::cell_grid::NativeCellIdentityForm;
  static Proxy to_proxy(const map::cell_grid::NativeCellIdentity& identity) {
    if (const auto index = identity.real_index()) return Proxy(std::in_place_index<0>, *index);
    return Proxy(std::in_place_index<1>);
  }
  static void from_proxy(map::cell_grid::NativeCellIdentity& identity, Proxy&& form) {
    identity = form.index() == 0 ? map::cell_grid::NativeCellIdentity::real(std::get<0>(form))
                                 : map::cell_grid::NativeCellIdentity::dummy();
  }
};
