#pragma once

// The world's navigation holders: the path grid, shared with the world's
// copies and with its readers and copied before a write while another
// holder shares it, and the cells buildings block for movement.

#include <cstdint>
#include <memory>
#include <set>
#include <utility>

namespace sim::pathfinding::core {
class PathGrid;
}

namespace sim::world::navigation_holders {

class SharedPathGrid {
 public:
  // Null while no grid is installed.
  const pathfinding::core::PathGrid* get() const { return grid_.get(); }
  explicit operator bool() const { return grid_ != nullptr; }
  // Replaces the grid as a whole; holders of the old one keep it.
  void replace(pathfinding::core::PathGrid grid);
  void reset() { grid_.reset(); }
  // The grid to write: first a private copy while another holder shares
  // it. Without a grid it is a broken invariant.
  pathfinding::core::PathGrid& make_private();
  bool shared() const { return grid_.use_count() > 1; }

 private:
  std::shared_ptr<pathfinding::core::PathGrid> grid_;
};

// Canonical allocated coordinates, ordered.
using StructureNavigationCells = std::set<std::pair<std::uint16_t, std::uint16_t>>;

}  // namespace sim::world::navigation_holders
