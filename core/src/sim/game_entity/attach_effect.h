#pragma once

// All of an entity's attached effects.

#include <cstdint>
#include <string_view>

#include "util/native_x87.h"

namespace sim::game_entity::attach_effect {

struct AttachEffects {
  util::native_x87::NativeF64Bits rof_multiplier = util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000);
  bool animations_shown = true;
  friend bool operator==(const AttachEffects&, const AttachEffects&) = default;

  static constexpr std::string_view kSavedName = "AttachEffects";
  template <class V>
  void fields(V& v) {
    v.field("rof_multiplier", rof_multiplier);
    v.field("animations_shown", animations_shown);
  }
};

}  // namespace sim::game_entity::attach_effect
