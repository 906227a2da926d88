#pragma once

// The holder of each cell's air slot: the aircraft's entity id, kept in a
// cell map. A cell without a holder has no entry. Coordinates are taken as
// unsigned 16-bit keys, so a negative one names a far overflow cell.

#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/occupancy/cell_map.h"

namespace sim::occupancy {

class AirSlotGrid {
 public:
  std::optional<std::uint64_t> holder(std::int32_t x, std::int32_t y) const {
    const std::uint64_t* id = cells_.get(key(x), key(y));
    return id ? std::optional(*id) : std::nullopt;
  }

  // Sets or, with none, clears the holder.
  void set_holder(std::int32_t x, std::int32_t y, std::optional<std::uint64_t> id) {
    if (id) {
      cells_.insert(key(x), key(y), *id);
    } else {
      cells_.remove(key(x), key(y));
    }
  }

  const CellMap<std::uint64_t>& cells() const { return cells_; }

  // Brings a presentation copy up to date with the cells written since.
  void sync_into(AirSlotGrid& target) { cells_.sync_into(target.cells_); }

  // Saved as the record "AirSlotGrid": the holder of each cell that has one.
  static constexpr std::string_view kSavedName = "AirSlotGrid";
  template <class V>
  void fields(V& v) {
    v.field("cells", cells_);
  }

 private:
  static std::uint16_t key(std::int32_t v) { return static_cast<std::uint16_t>(v); }

  CellMap<std::uint64_t> cells_;
};

}  // namespace sim::occupancy
