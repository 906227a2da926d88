#pragma once

// Whether an object's destruction has been recorded.

namespace sim::combat::record_kill {

struct KillRecord {
  bool destruction_recorded = false;
  friend bool operator==(const KillRecord&, const KillRecord&) = default;
};

}  // namespace sim::combat::record_kill
