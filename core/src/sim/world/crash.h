#pragma once

// A crashing aircraft's latch.

namespace sim::world::crash {

struct CrashLatch {
  bool crashing = false;
  bool seen = false;
  friend bool operator==(const CrashLatch&, const CrashLatch&) = default;
};

}  // namespace sim::world::crash
