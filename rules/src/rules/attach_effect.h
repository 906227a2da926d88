#pragma once

// The attach-effect types.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/native_x87.h"

namespace rules::attach_effect {

struct AttachEffectTypeCatalog {
  static constexpr std::string_view kSavedName = "AttachEffectTypeCatalog";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const AttachEffectTypeCatalog&, const AttachEffectTypeCatalog&) = default;
};

// The settings of one attach effect, as the simulation reads them.
struct AttachEffectRules {
  static constexpr util::native_x87::NativeF64Bits kOne =
      util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000);

  // Frames an effect lasts; 0 disables warhead effects and the self effect.
  std::uint32_t duration = 0;
  // When false, attaching again refreshes the existing entry.
  bool cumulative = false;
  std::optional<std::string> animation{};
  bool anim_reset_on_reapply = false;
  // False when the effect's `temporal_hides_anim` key is set.
  bool visual_combat_path = true;
  bool penetrates_iron_curtain = false;
  bool force_decloak = false;
  bool discard_on_entry = false;
  util::native_x87::NativeF64Bits firepower_multiplier = kOne;
  util::native_x87::NativeF64Bits armor_multiplier = kOne;
  util::native_x87::NativeF64Bits rof_multiplier = kOne;
  util::native_x87::NativeF64Bits speed_multiplier = kOne;
  bool cloakable = false;
  std::int32_t delay = 0;
  std::int32_t initial_delay = 0;
  friend bool operator==(const AttachEffectRules&, const AttachEffectRules&) = default;
};

}  // namespace rules::attach_effect
