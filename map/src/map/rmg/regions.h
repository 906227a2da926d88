#pragma once

// The region table of a generated map: 8-connected sets of cells of one
// height level and one water class, in creation order (the region at index k
// has id k while the regions phase numbers them).

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace map::rmg::regions {

using Cell = std::pair<std::int16_t, std::int16_t>;

struct RmgRegion {
  std::vector<Cell> cells;
  std::optional<std::vector<Cell>> start_cells;  // spare start candidates
  std::int32_t id = 0;
  std::int32_t size = 0;
  std::int32_t start_quota = 0;
  bool is_water = false;
  std::uint8_t level = 0;
  friend bool operator==(const RmgRegion&, const RmgRegion&) = default;
};

struct Regions {
  std::vector<RmgRegion> regions;
  std::int32_t next_id = 0;
  friend bool operator==(const Regions&, const Regions&) = default;
};

}  // namespace map::rmg::regions
