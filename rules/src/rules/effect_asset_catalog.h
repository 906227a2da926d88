#pragma once

// The effect assets of a rule set: particle image frame counts, the custom
// palettes that load, and which overlay pictures are admitted.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/shp_file.h"
#include "rules/anim_binding.h"
#include "util/state_hasher.h"

namespace assets::asset_manager {
class AssetStore;
}
namespace rules::overlay_types {
class OverlayTypeRegistry;
}
namespace rules::ruleset {
class RuleSet;
}

namespace rules::effect_asset_catalog {

// The SHP's frames, and those available for drawing (half when the second
// half holds shadows).
struct EffectAssetFrameCounts {
  std::uint16_t frames = 0;
  std::uint16_t available = 0;
  friend bool operator==(const EffectAssetFrameCounts&, const EffectAssetFrameCounts&) = default;
};

// One overlay type's picture admission.
struct OverlayPicture {
  std::optional<std::string> stand_in;  // the game-folder file noted for it
  bool header_read = false;             // the declared picture's header reads
  bool admitted = false;
  friend bool operator==(const OverlayPicture&, const OverlayPicture&) = default;
};

struct EffectAssetCatalog {
  std::map<std::string, EffectAssetFrameCounts> frame_counts;  // upper-cased, trimmed image names
  std::set<std::string> loaded_palettes;
  std::map<std::uint8_t, OverlayPicture> overlay_pictures;

  // Never fails: missing or unreadable effect images are logged and get no
  // entry, so their consumers fall back.
  static EffectAssetCatalog bind(const ruleset::RuleSet& rules, const overlay_types::OverlayTypeRegistry& overlays,
                                 const assets::asset_manager::AssetStore& store,
                                 const anim_binding::AnimAssetContext& context, std::string_view palette_suffix);

  void hash(util::state_hasher::StateHasher& hasher) const;
  friend bool operator==(const EffectAssetCatalog&, const EffectAssetCatalog&) = default;
};

// Half the count (rounded down) for an image whose shadows are dropped
// under shadow mode 1, when it has at least 2 frames; else the count.
std::uint16_t available_effect_anim_frame_count(std::uint16_t frames, bool no_shadow_frames, std::uint32_t shadow_mode);

// A known, named overlay's recorded admission; without a record, whether any
// of its SHP candidates loads.
bool overlay_admitted(const overlay_types::OverlayTypeRegistry& overlays,
                      const std::map<std::uint8_t, OverlayPicture>& pictures,
                      const assets::asset_manager::AssetStore& store, std::uint32_t index,
                      const anim_binding::AnimAssetContext& context);

// The first candidate of the overlay that loads as an SHP, with the file.
std::optional<std::pair<std::string, assets::shp_file::ShpFile>> load_overlay_shape(
    const assets::asset_manager::AssetStore& store, const overlay_types::OverlayTypeRegistry& overlays,
    std::string_view name, const anim_binding::AnimAssetContext& context);

// The animation type names the rules refer to, ASCII upper-cased, sorted,
// each once. `animation_list` is the [Animations] list in registry order,
// which turns the power-ups' animation indices into names.
std::vector<std::string> anim_class_roots(const ruleset::RuleSet& rules, std::span<const std::string> animation_list);
// The roots, then the building animation roots and each type's sprite
// turret animations that the rule set does not list as animations.
std::vector<std::string> tolerant_anim_class_roots(const ruleset::RuleSet& rules,
                                                   std::span<const std::string> animation_list);

// Logs how many animation class roots bound nothing, when any did.
void log_unbound_combat_explosion_roots(std::uint32_t unbound);

}  // namespace rules::effect_asset_catalog
