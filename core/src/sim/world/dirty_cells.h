#pragma once

// The cells whose look changed during a frame, for the presentation and the
// radar to redraw, and the per-house radar visibility marks.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "sim/intern/intern.h"

namespace sim::world::dirty_cells {

using Cell = std::pair<std::uint16_t, std::uint16_t>;

// x in the low half, y in the high half.
constexpr std::uint32_t pack(Cell cell) { return cell.first | (std::uint32_t{cell.second} << 16); }
constexpr Cell unpack(std::uint32_t packed) {
  return {static_cast<std::uint16_t>(packed & 0xFFFF), static_cast<std::uint16_t>(packed >> 16)};
}

class DirtyCells {
 public:
  // A cell already marked is ignored.
  void mark_cell(std::uint16_t x, std::uint16_t y);
  // Marks each packed cell in order.
  void mark_radar(std::span<const std::uint32_t> packed);

  // In the order of first marking.
  const std::vector<Cell>& cells() const { return cells_; }
  std::uint64_t count() const { return count_; }

  friend bool operator==(const DirtyCells&, const DirtyCells&) = default;

 private:
  std::vector<Cell> cells_;
  std::set<Cell> set_;
  std::uint64_t count_ = 0;
};

class RadarVisibilityMarks {
 public:
  using House = intern::InternedId;

  void add_cell(House house, Cell cell) { cells_[house].insert(cell); }
  void add_refreshes(std::span<const House> houses);
  // Adds the other's cells house by house, then its refresh houses.
  void merge(const RadarVisibilityMarks& other);
  bool is_empty() const { return cells_.empty() && refreshes_.empty(); }

  struct Taken {
    bool refresh = false;
    std::set<Cell> cells;
    friend bool operator==(const Taken&, const Taken&) = default;
  };
  // The house's refresh flag and cells; without a house, false and no cells.
  Taken take_for(std::optional<House> house) &&;

  const std::map<House, std::set<Cell>>& cells() const { return cells_; }
  const std::set<House>& refreshes() const { return refreshes_; }

  friend bool operator==(const RadarVisibilityMarks&, const RadarVisibilityMarks&) = default;

 private:
  std::map<House, std::set<Cell>> cells_;
  std::set<House> refreshes_;
};

}  // namespace sim::world::dirty_cells
