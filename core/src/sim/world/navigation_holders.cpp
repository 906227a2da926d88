#include "sim/world/navigation_holders.h"

#include "sim/pathfinding/core.h"
#include "util/panic.h"

namespace sim::world::navigation_holders {

void SharedPathGrid::replace(pathfinding::core::PathGrid grid) {
  grid_ = std::make_shared<pathfinding::core::PathGrid>(std::move(grid));
}

pathfinding::core::PathGrid& SharedPathGrid::make_private() {
  if (!grid_) util::invariant_failed("a path grid is written only once it is installed");
  // Another holder appears only through a copy of this one, which the
  // simulation thread makes: a count of one cannot rise meanwhile.
  if (grid_.use_count() > 1) grid_ = std::make_shared<pathfinding::core::PathGrid>(*grid_);
  return *grid_;
}

}  // namespace sim::world::navigation_holders
