#pragma once

// The steps left on a stored foot path.

#include <cstddef>

#include "sim/components/components.h"

namespace sim::movement::foot_path_steps {

// The steps from the path's cursor up to its end marker.
inline std::size_t steps_remaining(const components::FootPathQueue& path) {
  std::size_t steps = 0;
  for (std::size_t i = path.cursor; i < path.directions.size(); ++i) {
    if (path.directions[i] == components::FootPathQueue::kEnd) break;
    ++steps;
  }
  return steps;
}

}  // namespace sim::movement::foot_path_steps
