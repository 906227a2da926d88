#pragma once

// Switching units off by the powered-unit rules.

#include <string_view>

#include "util/save_codec/forms.h"

namespace sim::powered_unit {

struct Deactivation {
  bool value = false;
  bool is_offline() const { return value; }
  friend bool operator==(Deactivation, Deactivation) = default;
};

}  // namespace sim::powered_unit

// Saved as its truth value.
template <>
struct util::save_codec::NewtypeForm<sim::powered_unit::Deactivation> {
  static constexpr std::string_view kName = "Deactivation";
  using Inner = bool;
  static Inner get(const sim::powered_unit::Deactivation& v) { return v.value; }
  static void set(sim::powered_unit::Deactivation& v, Inner inner) { v.value = inner; }
};
