#pragma once

// A warhead's extension rules: its ion cannon and attach-effect settings and
// the house selector of the Onyx effects.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/onyx_house_selector.h"
#include "rules/onyx_ion_cannon.h"
#include "rules/onyx_warhead_combat.h"
#include "rules/saved_real.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"

namespace rules::ini_parser {
class IniSection;
}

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

  // One pass over the warhead's section, each key keeping the value when it
  // is absent, empty or does not parse.
  void read_pass(const ini_parser::IniSection& section, const ResolvedName& resolved_animation);
  // The animation shows while the object is under temporal attack.
  bool visual_combat_path() const { return !temporal_hides_anim; }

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

using onyx_warhead_combat::WarheadCombatRules;

// A hit that kills a vehicle's driver and leaves the vehicle to a house.
struct KillDriverRules {
  bool enabled = false;
  saved_real::Real64 kill_below_percent = saved_real::Real64::from_bits(0x3FF0000000000000ull);  // 1.0: any health
  saved_real::Real64 chance = saved_real::Real64::from_bits(0x3FF0000000000000ull);
  HouseSelector owner = HouseSelector::Special;
  bool remove_veterancy = false;

  static constexpr std::string_view kSavedName = "KillDriverRules";
  template <class V>
  void fields(V& v) {
    v.field("enabled", enabled);
    v.field("kill_below_percent", kill_below_percent);
    v.field("chance", chance);
    v.field("owner", owner);
    v.field("remove_veterancy", remove_veterancy);
  }
  friend bool operator==(const KillDriverRules&, const KillDriverRules&) = default;
};

// "EMP.Sparkles" as resolved: not given (kept), none (cleared) or a name.
using ResolvedSparkles = std::optional<std::optional<std::string>>;

struct OnyxWarheadRules {
  std::int32_t duration = 0;  // EMP frames
  std::int32_t cap = -1;      // EMP cap
  std::optional<std::string> sparkles;
  bool affects_enemies = true;
  std::optional<bool> affects_owner;  // unset: the allies rule decides
  AttachEffectRules attach_effect;
  KillDriverRules kill_driver;
  bool effects_require_damage = false;
  bool effects_require_verses = true;
  WarheadCombatRules combat;

  // The value a record saved without "effects_require_verses" reads.
  static constexpr bool default_effects_require_verses() { return true; }

  static constexpr std::string_view kSavedName = "OnyxWarheadRules";
  template <class V>
  void fields(V& v) {
    v.field("duration", duration);
    v.field("cap", cap);
    v.field("sparkles", sparkles);
    v.field("affects_enemies", affects_enemies);
    v.field("affects_owner", affects_owner);
    v.field("attach_effect", attach_effect);
    v.field("kill_driver", kill_driver);
    v.field("effects_require_damage", effects_require_damage);
    v.field("effects_require_verses", effects_require_verses);
    v.field("combat", combat);
  }
  friend bool operator==(const OnyxWarheadRules&, const OnyxWarheadRules&) = default;

  // The EMP, house, driver-kill and gate keys of one pass; absent or
  // unparsable values keep what was there. The attach-effect settings are
  // read next, by their own reader.
  void read_pass(const ini_parser::IniSection& section, const ResolvedSparkles& resolved_sparkles);

  // Whether an effect of a warhead fired by a house may touch a target:
  // always without an owning house; the owner's own units by
  // `affects_owner` when set; allies by the warhead's retail allies
  // permission; everyone else by `affects_enemies`.
  bool can_affect_house(bool has_owner, bool same_house, bool allied, bool allies_default) const;
};

}  // namespace rules::onyx_warhead
