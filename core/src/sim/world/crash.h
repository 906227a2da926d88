/*
 * Holds two flags, both false at first, which compare by value and are handed to a visitor under
 * fixed names.
 */
#pragma once

// A crashing aircraft's latch.

#include <string_view>

namespace sim::world::crash {

struct CrashLatch {
  bool crashing = false;
  bool seen = false;
  friend bool operator==(const CrashLatch&, const CrashLatch&) = default;

  static constexpr std::string_view kSavedName = "CrashLatch";
  template <class V>
  void fields(V& v) {
    v.field("crashing", crashing);
    v.field("seen", seen);
  }
};

}  // namespace sim::world::crash
