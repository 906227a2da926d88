#pragma once

// The victim's kill record: the house credited with the kill and whether its
// destruction has been recorded.

#include <optional>
#include <string_view>

#include "sim/intern/intern.h"

namespace sim::combat::record_kill {

struct KillRecord {
  bool destruction_recorded = false;
  // The killer's house; runtime only, the saved form holds the flag alone.
  std::optional<intern::InternedId> killer_house{};
  friend bool operator==(const KillRecord&, const KillRecord&) = default;

  static constexpr std::string_view kSavedName = "KillRecord";
  template <class V>
  void fields(V& v) {
    v.field("destruction_recorded", destruction_recorded);
  }
};

}  // namespace sim::combat::record_kill
