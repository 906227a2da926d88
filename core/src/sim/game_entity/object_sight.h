#pragma once

// An object's sight range and its refresh timers.

#include <cstdint>
#include <map>
#include <string_view>

#include "sim/components/timer.h"
#include "sim/intern/intern.h"
#include "util/sparse.h"

namespace sim::world::object_sight {

struct SightFacts {
  std::int32_t range = 0;
  friend bool operator==(const SightFacts&, const SightFacts&) = default;

  static constexpr std::string_view kSavedName = "SightFacts";
  template <class V>
  void fields(V& v) {
    v.field("range", range);
  }
};

// A viewing house's refresh state.
struct SightRefreshClient {
  timer::CdTimer timer;
  // The height at the last refresh.
  std::int32_t last_height = 0;
  friend bool operator==(const SightRefreshClient&, const SightRefreshClient&) = default;

  static constexpr std::string_view kSavedName = "SightRefreshClient";
  template <class V>
  void fields(V& v) {
    v.field("timer", timer);
    v.field("last_height", last_height);
  }
};

// The refresh state per viewing house; absent reads as the empty map.
using SightRefreshClients = std::map<intern::InternedId, SightRefreshClient>;

struct SightRefreshTimers {
  timer::CdTimer initial;
  util::sparse::Sparse<SightRefreshClients> by_viewer;
  friend bool operator==(const SightRefreshTimers& a, const SightRefreshTimers& b) {
    return a.initial == b.initial && a.by_viewer.get() == b.by_viewer.get();
  }

  static constexpr std::string_view kSavedName = "SightRefreshTimers";
  template <class V>
  void fields(V& v) {
    v.field("initial", initial);
    v.field("by_viewer", by_viewer);
  }
};

}  // namespace sim::world::object_sight
