#pragma once

// Small per-cell facts that movement and placement test constantly: which
// sub-cell positions of a cell are taken, on the ground and on a bridge deck,
// and by which house's infantry (the raw occupation); and how many buildings
// hide a cell (the hidden counts).

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/foundation.h"
#include "rules/object_type/hidden_occupancy.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/intern/intern.h"
#include "sim/occupancy/cell_map.h"

namespace sim::occupancy {

using intern::InternedId;
using movement::locomotor::MovementLayer;

// Occupation bits, the same in the ground and the deck word.
inline constexpr std::uint8_t kCentreSpotBit = 0x01;
inline constexpr std::uint8_t kQuadrantSpotBits = 0x1C;
inline constexpr std::uint8_t kTrackBit = 0x20;
inline constexpr std::uint8_t kAircraftBit = 0x40;
inline constexpr std::uint8_t kFoundationBit = 0x80;

struct RawCellOccupation {
  std::uint8_t ground = 0;
  std::uint8_t deck = 0;
  std::optional<InternedId> ground_infantry_owner;
  std::optional<InternedId> deck_infantry_owner;

  bool is_empty() const { return ground == 0 && deck == 0 && !ground_infantry_owner && !deck_infantry_owner; }
  friend bool operator==(const RawCellOccupation&, const RawCellOccupation&) = default;

  static constexpr std::string_view kSavedName = "RawCellOccupation";
  template <class V>
  void fields(V& v) {
    v.field("ground", ground);
    v.field("deck", deck);
    v.field("ground_infantry_owner", ground_infantry_owner);
    v.field("deck_infantry_owner", deck_infantry_owner);
  }
};

// A cell argument of the raw grid: a map cell or the shared off-map dummy.
struct RawCell {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  bool dummy = false;

  static constexpr RawCell at(std::uint16_t x, std::uint16_t y) { return {x, y, false}; }
  static constexpr RawCell off_map() { return {0, 0, true}; }
};

struct RawOccupant {
  std::uint8_t bits = 0;
  std::optional<InternedId> owner;
  friend bool operator==(const RawOccupant&, const RawOccupant&) = default;
};

class RawCellOccupationGrid {
 public:
  // The layer's word and owner; (0, none) for air, underground and a map
  // cell without a record.
  RawOccupant occupant_at(RawCell cell, MovementLayer layer) const;
  // Sets the mask's bits and the owner, or clears the bits (and the owner
  // once no quadrant bit is left); air and underground words are ignored.
  void write_occupant(RawCell cell, MovementLayer layer, std::uint8_t mask, std::optional<InternedId> owner, bool set);
  // Clear bits of a map cell's ground or deck word, owners untouched.
  void clear_ground_at(std::uint16_t x, std::uint16_t y, std::uint8_t mask);
  void clear_deck(std::uint16_t x, std::uint16_t y, std::uint8_t mask);

  // For callers that mark bits directly; they count the write with
  // note_write.
  CellMap<RawCellOccupation>& cells() { return cells_; }
  const CellMap<RawCellOccupation>& cells() const { return cells_; }
  void note_write() { ++revision_; }
  std::uint64_t revision() const { return revision_; }
  const RawCellOccupation& dummy() const { return dummy_; }

  // The presentation copy receives the map and the dummy record.
  void sync_into(RawCellOccupationGrid& target);

  static constexpr std::string_view kSavedName = "RawCellOccupationGrid";
  template <class V>
  void fields(V& v) {
    v.field("cells", cells_);
  }

 private:
  void clear_and_prune(std::uint16_t x, std::uint16_t y, MovementLayer layer, std::uint8_t mask, bool owners);

  CellMap<RawCellOccupation> cells_;
  std::uint64_t revision_ = 0;
  RawCellOccupation dummy_;
};

// A building's origin-relative map size in cells; a zero side counts as no
// bounds.
struct CellBounds {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

class HiddenOccupationGrid {
 public:
  // The number of buildings hiding the cell; 0 when absent.
  std::int32_t count(std::uint16_t x, std::uint16_t y) const;
  void increment(std::uint16_t x, std::uint16_t y);
  // With the guard, a count of 0 or less is left alone.
  void decrement_guarded(std::uint16_t x, std::uint16_t y, bool guard);

  // Counts the cells the building at origin (x, y) hides; false (nothing
  // counted) when the profile hides nothing. Exit undoes the diagonal and
  // added cells but not the removed ones.
  bool enter_building(std::int32_t x, std::int32_t y, const rules::foundation::Foundation& foundation,
                      const rules::object_type::BuildingHiddenOccupancyProfile& profile,
                      std::optional<CellBounds> bounds, bool guard);
  bool exit_building(std::int32_t x, std::int32_t y, const rules::foundation::Foundation& foundation,
                     const rules::object_type::BuildingHiddenOccupancyProfile& profile,
                     std::optional<CellBounds> bounds, bool guard);

  const CellMap<std::uint32_t>& cells() const { return cells_; }
  void sync_into(HiddenOccupationGrid& target) { cells_.sync_into(target.cells_); }

  static constexpr std::string_view kSavedName = "HiddenOccupationGrid";
  template <class V>
  void fields(V& v) {
    v.field("cells", cells_);
  }

 private:
  CellMap<std::uint32_t> cells_;
};

// The occupation bit of an infantry at lepton offsets (sx, sy) in its cell
// (taken modulo 256): the centre bit within 60 of the centre, else the bit
// of its quadrant.
std::uint8_t infantry_raw_occupation_mask(std::int32_t sx, std::int32_t sy);

// The cells a building at origin (x, y) hides: each foundation cell and the
// n - 1 cells before it on the diagonal, n = occupy_height - 1 (at least 1),
// in key order; cells off 0..65535 or outside the bounds are dropped.
std::set<CellKey> hidden_diagonal_cells(std::int32_t x, std::int32_t y, const rules::foundation::Foundation& foundation,
                                        std::uint32_t occupy_height, std::optional<CellBounds> bounds);

// The cells an entity standing in cell (x, y) occupies: for a structure the
// cells of its foundation in walk order (those off 0..65535 dropped), for
// anything else its own cell.
std::vector<CellKey> entity_occupancy_cells(bool is_structure, std::int32_t x, std::int32_t y,
                                            const rules::foundation::Foundation& foundation);

// Whether cell (cx, cy) is among entity_occupancy_cells of an entity in cell
// (x, y): the entity's footprint test (a free function so the entity record
// stays free of the rules' foundations).
bool footprint_contains_cell(bool is_structure, std::int32_t x, std::int32_t y,
                             const rules::foundation::Foundation& foundation, std::int32_t cx, std::int32_t cy);

}  // namespace sim::occupancy
