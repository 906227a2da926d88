#pragma once

// An object's sight range and its refresh timers.

#include <cstdint>

#include "sim/timer.h"
#include "util/sparse.h"

namespace sim::world::object_sight {

struct SightFacts {
  std::int32_t range = 0;
  friend bool operator==(const SightFacts&, const SightFacts&) = default;
};

// The refresh timers kept per viewing house; absent reads as none.
struct ViewerRefreshTimers {
  friend bool operator==(const ViewerRefreshTimers&, const ViewerRefreshTimers&) = default;
};

struct SightRefreshTimers {
  timer::CdTimer initial;
  util::sparse::Sparse<ViewerRefreshTimers> by_viewer;
  friend bool operator==(const SightRefreshTimers& a, const SightRefreshTimers& b) {
    return a.initial == b.initial && a.by_viewer.get() == b.by_viewer.get();
  }
};

}  // namespace sim::world::object_sight
