/*
 * Keeps an object's sight state as plain data: a range, one initial timer and an optional part for
 * viewers. Each type gives its name in kSavedName and lists its members to a visitor through
 * fields.
 */
#pragma once

// An object's sight range and its refresh timers.

#include <cstdint>
#include <string_view>

#include "sim/timer.h"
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

// The refresh timers kept per viewing house; absent reads as none.
struct ViewerRefreshTimers {
  friend bool operator==(const ViewerRefreshTimers&, const ViewerRefreshTimers&) = default;

  static constexpr std::string_view kSavedName = "ViewerRefreshTimers";
  template <class V>
  void fields(V&) {}
};

struct SightRefreshTimers {
  timer::CdTimer initial;
  util::sparse::Sparse<ViewerRefreshTimers> by_viewer;
  friend bool operator==(const SightRefreshTimers& a, const SightRefreshTimers& b) {
    return a.initial == b.initial && a.by_viewer.get() == b.by_viewer.get();
  }

  static constexpr std::string_view kSavedName = "SightRefreshTimers";
  template <class V>
  void fields(V& v) {
    // A visitor sees these names in this order; renaming the C++ member alone does not change
    // them.
    v.field("initial", initial);
    v.field("by_viewer", by_viewer);
  }
};

}  // namespace sim::world::object_sight
