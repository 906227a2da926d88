/*
 * Reads tiberium settings from rules sections, pass after pass, and answers queries on the
 * per-type record. Each read hands in the field's current value as the default and stores the
 * result back, so values build up over the passes. Type references instead go through a caller's
 * resolver and are laid over the field by the apply helpers. Queries then choose between the
 * stored value and the caller's fallback, so they should follow the last pass.
 */
#include "rules/onyx_tiberium.h"

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"

namespace rules::onyx_tiberium {

namespace {

// A resolved reference laid over a three-state field: not given keeps it.
void apply(TypeReference& target, TypeReference resolved) {
  // Tests only the outer optional, so an explicit none is stored and replaces a name from an
  // earlier pass.
  if (resolved) target = std::move(resolved);
}

// The same over an optional name: none clears it.
void apply(std::optional<std::string>& target, TypeReference resolved) {
  // Moves the inner optional as a whole: a name replaces the target, and an inner none empties it.
  // The target therefore can't tell "none" from "never given".
  if (resolved) target = std::move(*resolved);
}

// An explicit none returns an empty optional rather than the fallback, so callers must handle an
// empty result even when their fallback holds a name.
std::optional<std::string> three_state(const TypeReference& stored, std::optional<std::string> fallback) {
  if (!stored) return fallback;
  return *stored;
}

}  // namespace

void TiberiumExtRules::read_pass(const ini_parser::IniSection& section, const TypeResolver& resolve) {
  // Named so that it lives until the function returns and spans all the reads below; an unnamed
  // temporary would end with this statement.
  onyx_switch::OnyxReads onyx;
  damage_ = section.read_onyx_nullable_int("Damage", damage_);
  apply(warhead_, resolve(section, "Warhead", ReferenceFamily::Warhead));
  heal_step_ = section.read_onyx_nullable_int("Heal.Step", heal_step_);
  heal_istep_ = section.read_onyx_nullable_int("Heal.IStep", heal_istep_);
  heal_ustep_ = section.read_onyx_nullable_int("Heal.UStep", heal_ustep_);
  heal_delay_ = section.read_onyx_nullable_double_bits("Heal.Delay", heal_delay_);
  apply(explosion_warhead_, resolve(section, "ExplosionWarhead", ReferenceFamily::Warhead));
  explosion_damage_ = section.read_onyx_nullable_int("ExplosionDamage", explosion_damage_);
  debris_chance = section.read_onyx_int("Debris.Chance", debris_chance);
}

// A stated damage is returned unchanged, even zero or negative; the minimum of 1 holds only for
// the derived value. Retail 57 gives 5, while 9 gives 0 and so becomes 1.
std::int32_t TiberiumExtRules::damage(std::int32_t retail) const {
  if (damage_) return *damage_;
  const std::int32_t tenth = retail / 10;
  return tenth > 1 ? tenth : 1;
}

std::optional<std::string> TiberiumExtRules::warhead(std::optional<std::string> fallback) const {
  return three_state(warhead_, std::move(fallback));
}

std::optional<std::string> TiberiumExtRules::explosion_warhead(std::optional<std::string> fallback) const {
  return three_state(explosion_warhead_, std::move(fallback));
}

// An unset infantry or vehicle step goes straight to the fallback, not to the general step. With
// only Heal.Step=5 stated and a fallback of 2, Infantry gets 2 and Other gets 5.
std::int32_t TiberiumExtRules::heal_step(HealKind kind, std::int32_t fallback) const {
  switch (kind) {
    case HealKind::Infantry:
      return heal_istep_.value_or(fallback);
    case HealKind::Vehicle:
      return heal_ustep_.value_or(fallback);
    case HealKind::Other:
      break;
  }
  return heal_step_.value_or(fallback);
}

void TiberiumGlobalRules::read_before_type_data(const ini_parser::IniFile& pass, const TypeResolver& resolve) {
  onyx_switch::OnyxReads onyx;
  // Null when the pass lacks the section, hence the test before each of its two uses.
  const ini_parser::IniSection* general = pass.section("General");
  if (general != nullptr) {
    damage_enabled = general->read_onyx_bool("TiberiumDamageEnabled", damage_enabled);
    heal_enabled = general->read_onyx_bool("TiberiumHealEnabled", heal_enabled);
  }
  if (const ini_parser::IniSection* combat = pass.section("CombatDamage")) {
    apply(explosive_warhead, resolve(*combat, "TiberiumExplosiveWarhead", ReferenceFamily::Warhead));
  }
  if (const ini_parser::IniSection* audio_visual = pass.section("AudioVisual")) {
    apply(explosive_anim, resolve(*audio_visual, "TiberiumExplosiveAnim", ReferenceFamily::Animation));
  }
  if (general != nullptr) {
    overlay_explode_threshold = general->read_onyx_int("OverlayExplodeThreshold", overlay_explode_threshold);
  }
}

void TiberiumTechnoRules::read_pass(const ini_parser::IniSection& section) {
  onyx_switch::OnyxReads onyx;
  // The lambda runs the read inside the wrapper, which sets this one key apart from the reads that
  // follow.
  tiberium_proof_ =
      onyx_switch::not_onyx_read([&] { return section.read_onyx_nullable_bool("TiberiumProof", tiberium_proof_); });
  tiberium_remains_ = section.read_onyx_nullable_bool("TiberiumRemains", tiberium_remains_);
  tiberium_spill = section.read_onyx_bool("TiberiumSpill", tiberium_spill);
  tiberium_transmogrify_ = section.read_onyx_nullable_int("TiberiumTransmogrify", tiberium_transmogrify_);
  refinery_use_storage = section.read_onyx_bool("Refinery.UseStorage", refinery_use_storage);
  harvester_long_scan_ = section.read_onyx_nullable_leptons("Harvester.LongScan", harvester_long_scan_);
  harvester_short_scan_ = section.read_onyx_nullable_leptons("Harvester.ShortScan", harvester_short_scan_);
  harvester_scan_correction_ =
      section.read_onyx_nullable_leptons("Harvester.ScanCorrection", harvester_scan_correction_);
  harvester_too_far_distance_ = section.read_onyx_nullable_int("Harvester.TooFarDistance", harvester_too_far_distance_);
  harvester_kick_delay_ = section.read_onyx_nullable_int("Harvester.KickDelay", harvester_kick_delay_);
}

}  // namespace rules::onyx_tiberium
