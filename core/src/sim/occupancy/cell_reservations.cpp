/*
 * Keeps, for each cell, a bit set of the houses that hold it as base area, and derives from it a
 * packed list of the cells on the edge of that area. Each read and write first resolves its
 * coordinate to a map key, and a coordinate without one falls back to a single shared mask. The
 * perimeter functions only read the neighbour masks left by earlier reserve or clear calls, so the
 * grid has to be changed before they run. The last three functions split the 128-bit masks into
 * 32-bit words for saving and join them again on load.
 */
#include "sim/occupancy/cell_reservations.h"

#include <algorithm>
#include <array>

#include "sim/occupancy/reservation_key.h"
#include "util/panic.h"

namespace sim::occupancy {

namespace {

// The index of an offset becomes its bit in the neighbour mask, so the order is part of the
// result: a cell with only (0, -1) and (1, 0) reserved gets 1 | 4 = 5.
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 8> kNeighbours = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
constexpr std::uint32_t kInnerCell = 0xFF;
constexpr std::uint32_t kMostReservedCell = 1023;

// Guards house_bit: shifting a 128-bit value by a negative count or by 128 and more is undefined,
// so callers test the house first.
bool valid_house(std::int32_t house) { return house >= 0 && house < 128; }
HouseMask house_bit(std::int32_t house) { return HouseMask{1} << house; }

// Masking x to 16 bits keeps the sign bits of a negative x out of the y half: (-1, 2) packs to
// 0x0002FFFF.
std::uint32_t packed_perimeter_cell(std::int32_t x, std::int32_t y) {
  return (static_cast<std::uint32_t>(y) << 16) | (static_cast<std::uint32_t>(x) & 0xFFFF);
}

void remove_first(std::vector<std::uint32_t>* perimeter, std::uint32_t p) {
  if (perimeter == nullptr) return;
  const auto found = std::ranges::find(*perimeter, p);
  if (found != perimeter->end()) perimeter->erase(found);
}

// The search before the push keeps a cell in the list at most once, which is why remove_first may
// stop at its first hit.
void append_if_absent(std::vector<std::uint32_t>* perimeter, std::uint32_t p) {
  if (perimeter != nullptr && std::ranges::find(*perimeter, p) == perimeter->end()) perimeter->push_back(p);
}

void check_neighbor_mask(std::uint32_t mask) {
  if (mask != kAbsentCentreMask && mask > kInnerCell) {
    util::invariant_failed(
        "internal error: entered unreachable code: neighbor mask is eight bits or the absent-center sentinel");
  }
}

}  // namespace

// The counters are 64 bits wide because x + width can pass the 32-bit range: x = 2147483647 with
// width 1 ends at 2147483648 and still visits its one cell.
bool scan_cell_rect(const CellRect& rect, const std::function<void(std::int32_t, std::int32_t)>& visit) {
  for (std::int64_t x = rect.x; x < std::int64_t{rect.x} + rect.width; ++x) {
    for (std::int64_t y = rect.y; y < std::int64_t{rect.y} + rect.height; ++y) {
      visit(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    }
  }
  return true;
}

// With terrain, the key is the found cell's own rx and ry, not the arguments; without terrain it
// comes from packing and canonicalising the coordinate alone. An empty result means off the map.
std::optional<CellKey> reservation_cell_key(const ResolvedTerrainGrid* terrain, std::int32_t x, std::int32_t y) {
  if (terrain != nullptr) {
    const CellRef cell = get_cellclass_fallback(terrain, x, y);
    const ResolvedTerrainCell* native = cell.native_cell();
    if (native == nullptr) return std::nullopt;
    return CellKey{native->rx, native->ry};
  }
  const PackedCell packed = ::map::cell_grid::packed_cell_coord(x, y);
  const auto canonical = ::map::cell_grid::canonical_cell_coord(packed.first, packed.second);
  if (!canonical) return std::nullopt;
  return CellKey{canonical->first, canonical->second};
}

std::optional<CellKey> CellReservationGrid::resolve(const ResolvedTerrainGrid* terrain, std::int32_t x,
                                                    std::int32_t y) {
  return reservation_cell_key(terrain, x, y);
}

// Lets the callback edit a copy of the cell's mask and then stores the outcome. A coordinate
// without a key edits the shared mask in place, so the change shows at all off-map coordinates.
template <class Change>
void CellReservationGrid::change(const ResolvedTerrainGrid* terrain, std::int32_t x, std::int32_t y, Change&& change) {
  const auto key = resolve(terrain, x, y);
  if (!key) {
    change(off_map_);
    return;
  }
  auto found = masks_.cells.find(*key);
  HouseMask mask = found == masks_.cells.end() ? 0 : found->second;
  change(mask);
  // A mask that ends at zero is erased or not inserted. A stored zero would make two grids with
  // the same reservations compare unequal.
  if (mask == 0) {
    if (found != masks_.cells.end()) masks_.cells.erase(found);
  } else if (found == masks_.cells.end()) {
    masks_.cells.emplace(*key, mask);
  } else {
    found->second = mask;
  }
}

void CellReservationGrid::reserve(const ResolvedTerrainGrid* terrain, std::int32_t x, std::int32_t y,
                                  std::int32_t house) {
  if (!valid_house(house)) return;
  change(terrain, x, y, [house](HouseMask& mask) { mask |= house_bit(house); });
}

// Only this house's bit goes: with houses 3 and 5 the mask is 8 + 32 = 40, and clearing house 3
// leaves 32.
void CellReservationGrid::clear(const ResolvedTerrainGrid* terrain, std::int32_t x, std::int32_t y,
                                std::int32_t house) {
  if (!valid_house(house)) return;
  change(terrain, x, y, [house](HouseMask& mask) { mask &= ~house_bit(house); });
}

void CellReservationGrid::reserve_rect(const ResolvedTerrainGrid* terrain, const CellRect& rect, std::int32_t house) {
  scan_cell_rect(rect, [&](std::int32_t x, std::int32_t y) { reserve(terrain, x, y, house); });
}

void CellReservationGrid::clear_rect(const ResolvedTerrainGrid* terrain, const CellRect& rect, std::int32_t house) {
  scan_cell_rect(rect, [&](std::int32_t x, std::int32_t y) { clear(terrain, x, y, house); });
}

HouseMask CellReservationGrid::raw_mask(const ResolvedTerrainGrid* terrain, std::int32_t x, std::int32_t y) const {
  const auto key = resolve(terrain, x, y);
  if (!key) return off_map_;
  const auto found = masks_.cells.find(*key);
  return found == masks_.cells.end() ? 0 : found->second;
}

std::uint32_t CellReservationGrid::house_reservation_neighbor_mask(const ResolvedTerrainGrid* terrain, std::int32_t x,
                                                                   std::int32_t y, std::int32_t house) const {
  if (!valid_house(house)) return kAbsentCentreMask;
  const auto key = resolve(terrain, x, y);
  const HouseMask bit = house_bit(house);
  // Testing the centre first separates a cell the house lacks from a reserved cell without
  // reserved neighbours, whose result is 0.
  if ((raw_mask(terrain, x, y) & bit) == 0) return kAbsentCentreMask;
  // Neighbours are counted from the resolved cell, or from the raw coordinate off the map. A
  // neighbour off the map reads the shared mask.
  const std::int32_t cx = key ? key->x : x;
  const std::int32_t cy = key ? key->y : y;
  std::uint32_t result = 0;
  for (std::size_t i = 0; i < kNeighbours.size(); ++i) {
    if ((raw_mask(terrain, cx + kNeighbours[i].first, cy + kNeighbours[i].second) & bit) != 0) {
      result |= std::uint32_t{1} << i;
    }
  }
  return result;
}

// Only cells of the rectangle are examined, so it must also cover adjacent cells whose
// neighbourhood changed. For a lone 3 x 3 block, the corner (0, 0) has bits 2, 3 and 4, mask 28,
// and joins the list, while the centre has 0xFF and stays out.
void update_base_reservation_perimeter_after_mark(const CellReservationGrid& grid, const ResolvedTerrainGrid* terrain,
                                                  const CellRect& rect, std::int32_t house,
                                                  std::vector<std::uint32_t>* perimeter) {
  scan_cell_rect(rect, [&](std::int32_t x, std::int32_t y) {
    const std::uint32_t m = grid.house_reservation_neighbor_mask(terrain, x, y, house);
    check_neighbor_mask(m);
    if (m == kAbsentCentreMask || m == 0) return;
    const std::uint32_t p = packed_perimeter_cell(x, y);
    if (m == kInnerCell) {
      remove_first(perimeter, p);
    } else {
      append_if_absent(perimeter, p);
    }
  });
}

void update_base_reservation_perimeter_after_clear(CellReservationGrid& grid, const ResolvedTerrainGrid* terrain,
                                                   const CellRect& rect, std::int32_t house,
                                                   std::vector<std::uint32_t>* perimeter) {
  scan_cell_rect(rect, [&](std::int32_t x, std::int32_t y) {
    const std::uint32_t m = grid.house_reservation_neighbor_mask(terrain, x, y, house);
    check_neighbor_mask(m);
    const std::uint32_t p = packed_perimeter_cell(x, y);
    if (m == kAbsentCentreMask || m == 0) {
      remove_first(perimeter, p);
      // This changes the grid only for an isolated cell, since an absent one has no bit to drop.
      // No neighbour holds the house there, so masks computed later in the walk stay the same.
      grid.clear(terrain, x, y, house);
    } else if (m == kInnerCell) {
      remove_first(perimeter, p);
    } else {
      append_if_absent(perimeter, p);
    }
  });
}

}  // namespace sim::occupancy

// to_proxy does no range check of its own: an x of 16384 would set the bit that stands for k = 1.
// Zero masks pass because they produce no word.
std::optional<std::string> util::save_codec::ProxyForm<sim::occupancy::ReservationMasks>::refuse_write(
    const sim::occupancy::ReservationMasks& masks) {
  for (const auto& [key, mask] : masks.cells) {
    if (mask != 0 && (key.x > sim::occupancy::kMostReservedCell || key.y > sim::occupancy::kMostReservedCell)) {
      return fmt::format("reservation cell ({}, {}) is past the savable cells 0 to {}", key.x, key.y,
                         sim::occupancy::kMostReservedCell);
    }
  }
  return std::nullopt;
}

// House 40 in cell (3, 7) is bit 8 of word 1, so it is written as key (3 | 16384, 7) = (16387, 7)
// with word 256.
util::save_codec::ProxyForm<sim::occupancy::ReservationMasks>::Proxy
util::save_codec::ProxyForm<sim::occupancy::ReservationMasks>::to_proxy(const sim::occupancy::ReservationMasks& masks) {
  Proxy words;
  for (const auto& [key, mask] : masks.cells) {
    for (std::uint16_t k = 0; k < 4; ++k) {
      const auto word = static_cast<std::uint32_t>(mask >> (32 * k));
      if (word != 0) words.emplace(std::pair{static_cast<std::uint16_t>(key.x | (k << 14)), key.y}, word);
    }
  }
  return words;
}

std::expected<void, util::Error> util::save_codec::ProxyForm<sim::occupancy::ReservationMasks>::from_proxy(
    sim::occupancy::ReservationMasks& masks, Proxy&& words) {
  // Words are gathered in a local first, so a failed load leaves the caller's masks as they were.
  sim::occupancy::ReservationMasks read;
  for (const auto& [key, word] : words) {
    const std::uint16_t x = key.first & 0x3FFF;
    const std::uint32_t k = key.first >> 14;
    if (x > sim::occupancy::kMostReservedCell || key.second > sim::occupancy::kMostReservedCell) {
      return std::unexpected(util::Error("invalid reservation cell"));
    }
    // Skipped after the range check, so a zero word at a bad cell still fails, while one at a good
    // cell creates no empty mask.
    if (word == 0) continue;
    read.cells[sim::occupancy::CellKey{x, key.second}] |= sim::occupancy::HouseMask{word} << (32 * k);
  }
  masks = std::move(read);
  return {};
}
