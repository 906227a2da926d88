#pragma once

// The holder of each cell's air slot: a dense array for cells whose
// coordinates are both below the grid's extent, an ordered map for cells
// with a coordinate of 1024 or more. Cells in between have no holder.

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace sim::occupancy {

class AirSlotGrid {
 public:
  // The dense part covers (1 << shift) cells on each side.
  explicit AirSlotGrid(std::uint32_t shift = 9)
      : shift_(shift), extent_(std::int32_t{1} << shift), dense_(std::size_t{1} << (2 * shift)) {}

  std::optional<std::uint64_t> holder(std::int32_t x, std::int32_t y) const {
    if (const auto index = dense_index(x, y)) return dense_[*index];
    if (far(x, y)) {
      const auto found = far_.find({x, y});
      if (found != far_.end()) return found->second;
    }
    return std::nullopt;
  }

  // Sets or, with none, clears the holder; a cell without a holder place
  // is left alone.
  void set_holder(std::int32_t x, std::int32_t y, std::optional<std::uint64_t> id) {
    if (const auto index = dense_index(x, y)) {
      dense_[*index] = id;
    } else if (far(x, y)) {
      if (id) {
        far_[{x, y}] = *id;
      } else {
        far_.erase({x, y});
      }
    }
  }

 private:
  std::optional<std::size_t> dense_index(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= extent_ || y >= extent_) return std::nullopt;
    const std::size_t index = (static_cast<std::size_t>(x) << shift_) | static_cast<std::size_t>(y);
    if (index >= dense_.size()) return std::nullopt;
    return index;
  }
  static bool far(std::int32_t x, std::int32_t y) { return std::max(x, y) >= 1024 && x >= 0 && y >= 0; }

  std::uint32_t shift_;
  std::int32_t extent_;
  std::vector<std::optional<std::uint64_t>> dense_;
  std::map<std::pair<std::int32_t, std::int32_t>, std::uint64_t> far_;
};

}  // namespace sim::occupancy
