#pragma once

// The animation of an animated terrain object: its type's probability and
// rate, its frames and the countdown to the next one.

#include <cstdint>
#include <string_view>

#include "sim/components/timer.h"
#include "sim/intern/intern.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/native_float_forms.h"

namespace sim::terrain_spawn {

struct TerrainAnimationState {
  intern::InternedId type_ref;
  util::native_x87::NativeF32Bits animation_probability;
  std::int32_t animation_rate_ticks = 0;
  std::int16_t frame_count = 0;
  std::int32_t current_frame = 0;
  std::int32_t rate = 0;  // active while not 0
  timer::CdTimer timer;
  friend bool operator==(const TerrainAnimationState&, const TerrainAnimationState&) = default;

  static constexpr std::string_view kSavedName = "TerrainAnimationState";
  template <class V>
  void fields(V& v) {
    v.field("type_ref", type_ref);
    v.field("animation_probability", animation_probability);
    v.field("animation_rate_ticks", animation_rate_ticks);
    v.field("frame_count", frame_count);
    v.field("current_frame", current_frame);
    v.field("rate", rate);
    v.field("timer", timer);
  }
};

}  // namespace sim::terrain_spawn
