#pragma once

// Whether an object's destruction has been recorded.

#include <string_view>

namespace sim::combat::record_kill {

struct KillRecord {
  bool destruction_recorded = false;
  friend bool operator==(const KillRecord&, const KillRecord&) = default;

  static constexpr std::string_view kSavedName = "KillRecord";
  template <class V>
  void fields(V& v) {
    v.field("destruction_recorded", destruction_recorded);
  }
};

}  // namespace sim::combat::record_kill
