#pragma once

// A warhead's Onyx combat rules: how it hits, kills and decorates what it
// hits.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/object_type/category.h"
#include "rules/onyx_ion_cannon.h"
#include "rules/saved_real.h"
#include "rules/superweapon_techno_reference.h"

namespace rules::ini_parser {
class IniSection;
}
namespace rules::sound_ini {
class SoundRegistry;
}

namespace rules::onyx_warhead_combat {

using superweapon_type::TechnoTypeReference;

// An animation reference as resolved: not given (kept), none (cleared) or
// the animation's name.
using ResolvedAnim = std::optional<std::optional<std::string>>;
// "DeathWeapon.Suppress" as resolved: not given, or the named types that
// exist.
using ResolvedTechnoList = std::optional<std::vector<TechnoTypeReference>>;

// A sound override: unset (no override), none (silence) or a sound's name.
using SoundOverride = std::optional<std::optional<std::string>>;

// What culling asks of one rank of target.
struct Culling {
  std::int32_t below_health = 0;  // positive: percent of strength; else a health category
  std::int32_t chance = -1;       // percent; negative: always
  friend bool operator==(const Culling&, const Culling&) = default;
};

// The kinds of target of relative damage, in entry order.
enum class DamageKind : std::uint8_t { Building, Aircraft, Infantry, Vehicle, Terrain };

struct WarheadCombatRules {
  bool mind_control_permanent = false;
  std::int32_t iron_curtain_duration = 0;
  std::int32_t iron_curtain_cap = -1;
  std::optional<std::string> inf_death_anim;
  std::int32_t sonar_duration = 0;
  std::int32_t disable_weapons_duration = 0;
  onyx_warhead::IonCannonRules ion_cannon;
  std::optional<bool> iron_curtain_flash;  // unset: the game-wide flash
  saved_real::Real64 temporal_health_factor{};
  std::optional<std::optional<std::string>> temporal_warp_away;  // unset, none or a name
  saved_real::Real64 deployed_damage = saved_real::Real64::from_bits(0x3FF0000000000000ull);
  bool malicious = true;
  bool prevent_scatter = false;
  std::optional<bool> bridge_absolute_destroyer;
  std::int32_t cell_spread_max_affect = -1;  // -1: no limit
  std::int32_t damage_air_threshold = 0;
  bool unit_lost_suppress = false;
  bool death_weapon_suppress_vehicles = false;
  bool death_weapon_suppress_infantry = false;
  std::vector<TechnoTypeReference> death_weapon_suppress;
  bool relative_damage_enabled = false;
  std::array<std::int32_t, 5> relative_damage_by_kind{};  // by DamageKind
  std::int32_t flash_duration = 0;
  bool allow_zero_damage = false;
  SoundOverride die_sound_override;
  SoundOverride voice_die_override;
  std::array<std::int32_t, 3> culling_below_health = {0, 0, -1};  // rookie, veteran, elite
  std::array<std::int32_t, 3> culling_chance = {-1, -1, -1};
  std::optional<std::int32_t> nuke_flash_duration;
  std::optional<std::string> pre_impact_anim;
  bool pre_impact_anim_moves = false;

  // The value a record saved without "iron_curtain_cap" reads.
  static constexpr std::int32_t default_iron_curtain_cap() { return -1; }

  static constexpr std::string_view kSavedName = "WarheadCombatRules";
  template <class V>
  void fields(V& v) {
    v.field("mind_control_permanent", mind_control_permanent);
    v.field("iron_curtain_duration", iron_curtain_duration);
    v.field("iron_curtain_cap", iron_curtain_cap);
    v.field("inf_death_anim", inf_death_anim);
    v.field("sonar_duration", sonar_duration);
    v.field("disable_weapons_duration", disable_weapons_duration);
    v.field("ion_cannon", ion_cannon);
    v.field("iron_curtain_flash", iron_curtain_flash);
    v.field("temporal_health_factor", temporal_health_factor);
    v.field("temporal_warp_away", temporal_warp_away);
    v.field("deployed_damage", deployed_damage);
    v.field("malicious", malicious);
    v.field("prevent_scatter", prevent_scatter);
    v.field("bridge_absolute_destroyer", bridge_absolute_destroyer);
    v.field("cell_spread_max_affect", cell_spread_max_affect);
    v.field("damage_air_threshold", damage_air_threshold);
    v.field("unit_lost_suppress", unit_lost_suppress);
    v.field("death_weapon_suppress_vehicles", death_weapon_suppress_vehicles);
    v.field("death_weapon_suppress_infantry", death_weapon_suppress_infantry);
    v.field("death_weapon_suppress", death_weapon_suppress);
    v.field("relative_damage", relative_damage_enabled);
    v.field("relative_damage_by_kind", relative_damage_by_kind);
    v.field("flash_duration", flash_duration);
    v.field("allow_zero_damage", allow_zero_damage);
    v.field("die_sound_override", die_sound_override);
    v.field("voice_die_override", voice_die_override);
    v.field("culling_below_health", culling_below_health);
    v.field("culling_chance", culling_chance);
    v.field("nuke_flash_duration", nuke_flash_duration);
    v.field("pre_impact_anim", pre_impact_anim);
    v.field("pre_impact_anim_moves", pre_impact_anim_moves);
  }
  friend bool operator==(const WarheadCombatRules&, const WarheadCombatRules&) = default;

  // --- Readers --------------------------------------------------------------

  // Once, on the first visit of a warhead named "NUKE" (any case): the
  // pre-impact animation becomes the "NUKEBALL" animation (absent without
  // one) and the nuclear flash lasts 30 frames.
  void initialize_nuke(const std::optional<std::string>& nukeball);
  // "NukeFlash.Duration", the resolved "PreImpactAnim", "PreImpactAnim.Moves".
  void read_nuke_pass(const ini_parser::IniSection& section, const ResolvedAnim& pre_impact);
  // The other keys; absent, empty or unparsable values keep what was there.
  void read_pass(const ini_parser::IniSection& section, const ResolvedAnim& warp_away, const ResolvedAnim& inf_death,
                 const ResolvedTechnoList& suppress);
  // Sets both overrides from scratch: without a section both are unset; a
  // name the registry holds gives that sound, none or <none> silence, any
  // other value or an absent key unset.
  void bind_sound_overrides(const ini_parser::IniSection* section, const sound_ini::SoundRegistry& sounds);

  // --- Queries --------------------------------------------------------------

  std::pair<std::int32_t, std::int32_t> iron_curtain() const { return {iron_curtain_duration, iron_curtain_cap}; }
  bool bridge_absolute_destroyer_or(bool fallback) const { return bridge_absolute_destroyer.value_or(fallback); }
  // Unset: the default; none: absent; else the name.
  std::optional<std::string> temporal_warp_away_or(const std::optional<std::string>& fallback) const {
    return temporal_warp_away ? *temporal_warp_away : fallback;
  }
  // Rank 0 rookie, 1 veteran, 2 elite; another rank is a broken invariant.
  Culling culling(std::size_t rank) const;
  // The damage that replaces the caller's, or none when relative damage is
  // off. A percentage below zero is a share of the current health, above
  // zero a share of the full strength (0 when the caller has none).
  std::optional<std::int32_t> relative_damage(std::optional<DamageKind> kind, std::int32_t current_health,
                                              std::optional<std::int32_t> full_strength) const;
  // Whether a killed object of this category and name fires no death weapon.
  bool suppresses_death_weapon(object_type::ObjectCategory category, std::string_view name) const;
};

}  // namespace rules::onyx_warhead_combat
