/*
 * Reads a warhead's ion cannon, attach-effect and general effect settings from its INI section,
 * and answers a few queries on them. The three `read_pass` methods are separate: the one for the
 * whole warhead fills neither `attach_effect` nor `combat`, so the caller has to run their readers
 * as well. Values are updated in place with the stored value as default, which lets passes stack.
 * Names come in already resolved as keep, none or a name, and the ion cannon keeps that three-way
 * state so that its `_or` queries can tell "never set" from "set to none".
 */
#include "rules/onyx_warhead.h"

#include <algorithm>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"

namespace rules::onyx_warhead {

namespace {

void apply(std::optional<std::optional<std::string>>& field, const ResolvedName& resolved) {
  switch (resolved.kind) {
    case ResolvedName::Kind::Keep:
      return;
    case ResolvedName::Kind::None:
      // Fills the outer optional with an empty inner one, which records an explicit "none".
      // Assigning `std::nullopt` to the field would empty the outer one instead, and `or_default`
      // would then return the fallback.
      field.emplace(std::nullopt);
      return;
    case ResolvedName::Kind::Name:
      field.emplace(resolved.name);
      return;
  }
}

std::optional<std::string> or_default(const std::optional<std::optional<std::string>>& field,
                                      std::string_view fallback) {
  // The fallback stands in for a key that was never given; an explicit "none" comes back as an
  // empty optional.
  if (!field) return std::string(fallback);
  return *field;
}

}  // namespace

void IonCannonRules::read_pass(const ini_parser::IniSection& section, const ResolvedName& resolved_blast,
                               const ResolvedName& resolved_beam, const ResolvedName& resolved_warhead) {
  enabled = section.read_onyx_bool("IonCannon", enabled);
  rock = section.read_onyx_bool("IonCannon.Rock", rock);
  ripple_radius = section.read_onyx_nullable_int("Ripple.Radius", ripple_radius);
  // The second key takes the result of the first as its default, so it wins when both are present:
  // Ripple.Radius=10 with IonCannon.Ripple=20 gives 20, and the first key alone gives 10.
  ripple_radius = section.read_onyx_nullable_int("IonCannon.Ripple", ripple_radius);
  apply(blast, resolved_blast);
  apply(beam, resolved_beam);
  apply(warhead, resolved_warhead);
  damage = section.read_onyx_nullable_int("IonCannon.Damage", damage);
}

std::optional<std::string> IonCannonRules::blast_or(std::string_view fallback) const {
  return or_default(blast, fallback);
}
std::optional<std::string> IonCannonRules::beam_or(std::string_view fallback) const {
  return or_default(beam, fallback);
}
std::optional<std::string> IonCannonRules::warhead_or(std::string_view fallback) const {
  return or_default(warhead, fallback);
}

std::int32_t IonCannonRules::blast_lifetime() const {
  constexpr std::int64_t kLongest = 79;
  // Without a radius, an enabled cannon counts as 79 and a disabled one as 0. The sum is done in
  // 64 bits so that adding 1 to the largest 32-bit radius cannot overflow.
  const std::int64_t radius = ripple_radius ? *ripple_radius : (enabled ? kLongest : 0);
  // A radius of 10 gives 11, while 78 and anything above it give 79. A disabled cannon without a
  // radius gives 1.
  return static_cast<std::int32_t>(std::min(radius + 1, kLongest));
}

void AttachEffectRules::read_pass(const ini_parser::IniSection& section, const ResolvedName& resolved_animation) {
  duration = section.read_onyx_int("AttachEffect.Duration", duration);
  cumulative = section.read_onyx_bool("AttachEffect.Cumulative", cumulative);
  // Keep matches neither test and leaves the animation as it is. This field has a single optional,
  // so "none" and "never set" end up the same here, unlike the ion cannon's names.
  if (resolved_animation.kind == ResolvedName::Kind::None) animation.reset();
  if (resolved_animation.kind == ResolvedName::Kind::Name) animation = resolved_animation.name;
  anim_reset_on_reapply = section.read_onyx_bool("AttachEffect.AnimResetOnReapply", anim_reset_on_reapply);
  temporal_hides_anim = section.read_onyx_bool("AttachEffect.TemporalHidesAnim", temporal_hides_anim);
  penetrates_iron_curtain = section.read_onyx_bool("AttachEffect.PenetratesIronCurtain", penetrates_iron_curtain);
  force_decloak = section.read_onyx_bool("AttachEffect.ForceDecloak", force_decloak);
  discard_on_entry = section.read_onyx_bool("AttachEffect.DiscardOnEntry", discard_on_entry);
  firepower = section.read_onyx_double_bits("AttachEffect.FirepowerMultiplier", firepower);
  armor = section.read_onyx_double_bits("AttachEffect.ArmorMultiplier", armor);
  rof = section.read_onyx_double_bits("AttachEffect.ROFMultiplier", rof);
  speed = section.read_onyx_double_bits("AttachEffect.SpeedMultiplier", speed);
  cloakable = section.read_onyx_bool("AttachEffect.Cloakable", cloakable);
  delay = section.read_onyx_int("AttachEffect.Delay", delay);
  initial_delay = section.read_onyx_int("AttachEffect.InitialDelay", initial_delay);
}

void OnyxWarheadRules::read_pass(const ini_parser::IniSection& section, const ResolvedSparkles& resolved_sparkles) {
  onyx_switch::OnyxReads onyx;
  duration = section.read_onyx_int("EMP.Duration", duration);
  cap = section.read_onyx_int("EMP.Cap", cap);
  // Copies the inner optional, so a key resolved to none clears the sparkles.
  if (resolved_sparkles) sparkles = *resolved_sparkles;
  affects_enemies = section.read_onyx_bool("AffectsEnemies", affects_enemies);
  affects_owner = section.read_onyx_nullable_bool("AffectsOwner", affects_owner);
  kill_driver.enabled = section.read_onyx_bool("KillDriver", kill_driver.enabled);
  kill_driver.kill_below_percent =
      section.read_onyx_double_bits("KillDriver.KillBelowPercent", kill_driver.kill_below_percent);
  kill_driver.chance = section.read_onyx_double_bits("KillDriver.Chance", kill_driver.chance);
  kill_driver.owner = read_house_selector(kill_driver.owner, section, "KillDriver.Owner");
  kill_driver.remove_veterancy = section.read_onyx_bool("KillDriver.RemoveVeterancy", kill_driver.remove_veterancy);
  effects_require_damage = section.read_onyx_bool("EffectsRequireDamage", effects_require_damage);
  effects_require_verses = section.read_onyx_bool("EffectsRequireVerses", effects_require_verses);
}

// The order of the tests matters. When `affects_owner` is unset, a target of the same house falls
// through to the `allied` test, so the caller's `allied` flag decides whether `allies_default` or
// `affects_enemies` applies to the owner's own units.
bool OnyxWarheadRules::can_affect_house(bool has_owner, bool same_house, bool allied, bool allies_default) const {
  if (!has_owner) return true;
  if (same_house && affects_owner) return *affects_owner;
  if (allied) return allies_default;
  return affects_enemies;
}

}  // namespace rules::onyx_warhead
