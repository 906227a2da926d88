#pragma once

// A warhead's extension rules and the attach-effect settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/native_x87.h"

namespace rules::onyx_warhead {

struct AttachEffectRules {
  std::int32_t duration = 0;
  bool cumulative = false;
  std::optional<std::string> animation;
  bool anim_reset_on_reapply = false;
  bool temporal_hides_anim = false;
  bool penetrates_iron_curtain = false;
  bool force_decloak = false;
  bool discard_on_entry = false;
  util::native_x87::NativeF64Bits firepower = util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000ull);
  util::native_x87::NativeF64Bits armor = util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000ull);
  util::native_x87::NativeF64Bits rof = util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000ull);
  util::native_x87::NativeF64Bits speed = util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000ull);
  bool cloakable = false;
  std::int32_t delay = 0;
  std::int32_t initial_delay = 0;

  static constexpr std::string_view kSavedName = "AttachEffectRules";
  template <class V>
  void fields(V& v) {
    v.field("duration", duration);
    v.field("cumulative", cumulative);
    v.field("animation", animation);
    v.field("anim_reset_on_reapply", anim_reset_on_reapply);
    v.field("temporal_hides_anim", temporal_hides_anim);
    v.field("penetrates_iron_curtain", penetrates_iron_curtain);
    v.field("force_decloak", force_decloak);
    v.field("discard_on_entry", discard_on_entry);
    v.field("firepower", firepower);
    v.field("armor", armor);
    v.field("rof", rof);
    v.field("speed", speed);
    v.field("cloakable", cloakable);
    v.field("delay", delay);
    v.field("initial_delay", initial_delay);
  }
  friend bool operator==(const AttachEffectRules&, const AttachEffectRules&) = default;
};

struct OnyxWarheadRules {
  static constexpr std::string_view kSavedName = "OnyxWarheadRules";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const OnyxWarheadRules&, const OnyxWarheadRules&) = default;
};

}  // namespace rules::onyx_warhead
