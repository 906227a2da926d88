#pragma once

// A search entry whose own type runs the search, so that the search calls
// it directly rather than through SearchFootEntry's virtual calls. A search
// given such an entry hands itself to search_along_route.

#include <cstdint>
#include <expected>
#include <vector>

#include "sim/pathfinding/zone_search.h"

namespace sim::pathfinding::core {

class PathGrid;
struct LayeredPathStep;
struct SearchRoute;

class DirectSearchEntry {
 public:
  virtual ~DirectSearchEntry() = default;
  // The search of astar_search_along_route with this entry, whose route's
  // entry is this object: search_loop::run_search over the final type.
  // Must not call astar_search_along_route, which would hand it back here.
  virtual std::expected<std::vector<LayeredPathStep>, zone_search::PathSearchFailure> search_along_route(
      const PathGrid& grid, std::int16_t start_x, std::int16_t start_y, std::uint8_t start_layer, std::int16_t goal_x,
      std::int16_t goal_y, const SearchRoute& route) const = 0;
};

}  // namespace sim::pathfinding::core
