#pragma once

// Fires burning on a damaged object.

#include <string_view>

namespace sim::anim_class::damage_fire {

struct DamageFires {
  friend bool operator==(const DamageFires&, const DamageFires&) = default;

  static constexpr std::string_view kSavedName = "DamageFires";
  template <class V>
  void fields(V&) {}
};

}  // namespace sim::anim_class::damage_fire
