#pragma once

// Base reservations: for every cell, the houses that reserved it as base
// area, as a 128-bit house mask (house h owns bit h; house -1 is none). Cells
// off the map share one mask, which is not saved.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/occupancy/cell_map.h"
#include "sim/occupancy/cell_reference.h"
#include "util/error.h"

namespace sim::occupancy {

using HouseMask = unsigned __int128;

// The neighbour mask of a cell whose own mask lacks the house.
inline constexpr std::uint32_t kAbsentCentreMask = 0xFFFFFFFFu;

// (x, y, width, height); walked with x outer, y inner; a side of 0 or less
// visits nothing.
struct CellRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Runs the visit for each cell of the rectangle in walk order; true.
bool scan_cell_rect(const CellRect& rect, const std::function<void(std::int32_t, std::int32_t)>& visit);

// The masks of the map cells in key order; cells without a house have none.
struct ReservationMasks {
  std::map<CellKey, HouseMask> cells;
  friend bool operator==(const ReservationMasks&, const ReservationMasks&) = default;
};

class CellReservationGrid {
 public:
  void reserve(const ResolvedTerrainGrid* terrain, std::int32_t x, std::int32_t y, std::int32_t house);
  void clear(const ResolvedTerrainGrid* terrain, std::int32_t x, std::int32_t y, std::int32_t house);
  void reserve_rect(const ResolvedTerrainGrid* terrain, const CellRect& rect, std::int32_t house);
  void clear_rect(const ResolvedTerrainGrid* terrain, const CellRect& rect, std::int32_t house);
  HouseMask raw_mask(const ResolvedTerrainGrid* terrain, std::int32_t x, std::int32_t y) const;
  // Bit i for neighbour i in the order (0, -1), (1, -1), (1, 0), (1, 1),
  // (0, 1), (-1, 1), (-1, 0), (-1, -1) holding the house; kAbsentCentreMask
  // when the cell itself lacks it (or for house -1).
  std::uint32_t house_reservation_neighbor_mask(const ResolvedTerrainGrid* terrain, std::int32_t x, std::int32_t y,
                                                std::int32_t house) const;

  const ReservationMasks& masks() const { return masks_; }
  // The mask shared by the cells off the map.
  HouseMask off_map_mask() const { return off_map_; }

  static constexpr std::string_view kSavedName = "CellReservationGrid";
  template <class V>
  void fields(V& v) {
    v.field("masks", masks_);
  }

 private:
  // The key of a map cell, or none for a cell off the map.
  static std::optional<CellKey> resolve(const ResolvedTerrainGrid* terrain, std::int32_t x, std::int32_t y);
  template <class Change>
  void change(const ResolvedTerrainGrid* terrain, std::int32_t x, std::int32_t y, Change&& change);

  HouseMask off_map_ = 0;
  ReservationMasks masks_;
};

// The perimeter list kept current after the rectangle was marked for the
// house (p = (y << 16) | x): inner cells leave it, edge cells join it once.
// A null list (a house without a reservation state) changes nothing.
void update_base_reservation_perimeter_after_mark(const CellReservationGrid& grid, const ResolvedTerrainGrid* terrain,
                                                  const CellRect& rect, std::int32_t house,
                                                  std::vector<std::uint32_t>* perimeter);
// After clearing: unreserved and isolated cells leave the list and are
// cleared for the house, inner cells leave it, edge cells join it.
void update_base_reservation_perimeter_after_clear(CellReservationGrid& grid, const ResolvedTerrainGrid* terrain,
                                                   const CellRect& rect, std::int32_t house,
                                                   std::vector<std::uint32_t>* perimeter);

}  // namespace sim::occupancy

namespace util::save_codec {
template <class T>
struct ProxyForm;
}

// Saved as (x | k << 14, y) to word k (bits 32k to 32k + 31) for every
// nonzero word, in cell order and then by k. A cell past 1023 fails the load,
// and so the save as well: x would not fit beside k.
template <>
struct util::save_codec::ProxyForm<sim::occupancy::ReservationMasks> {
  using Proxy = std::map<std::pair<std::uint16_t, std::uint16_t>, std::uint32_t>;
  static std::optional<std::string> refuse_write(const sim::occupancy::ReservationMasks& masks);
  static Proxy to_proxy(const sim::occupancy::ReservationMasks& masks);
  static std::expected<void, util::Error> from_proxy(sim::occupancy::ReservationMasks& masks, Proxy&& words);
};
