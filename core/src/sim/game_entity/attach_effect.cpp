/*
 * Keeps the timed effects attached to an entity, their animations and the combat statistics that
 * follow from them. Attaching adds or refreshes an entry, each update counts entries down and
 * drops the spent ones, and limbo, destruction and a type change strip entries or animations.
 * Statistics are rebuilt from the crate baseline and the entries still held, not undone one effect
 * at a time. An entry stores its origin rather than its settings, which are looked up through the
 * source or host when needed. Hashing and the check after a restore read the same state.
 */
#include <algorithm>
#include <cstdlib>
#include <string>

#include "sim/game_entity/attach_effect.h"
#include "sim/game_entity/attach_effect_receiver.h"
#include "sim/game_entity/game_entity.h"
#include "util/log.h"
#include "util/native_x87/masked.h"
#include "util/panic.h"

namespace sim::game_entity {

namespace {

using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Value;
using util::native_x87::NativeF64Bits;
using util::state_hasher::write_tag;
using X87 = MaskedX87Chop53;

// a × b in the 53-bit chopped arithmetic, stored back as a double.
NativeF64Bits chop_product(NativeF64Bits a, NativeF64Bits b) {
  return NativeF64Bits::from_bits(
      X87::store_f64_masked_chop(X87::mul(X87::load_f64(a.bits()), X87::load_f64(b.bits()))));
}

}  // namespace

namespace attach_effect {

std::optional<rules::attach_effect::AttachEffectRules> EffectOrigin::settings(const SettingsSource& source) const {
  // Warhead and self effects come from separate lookups. The std::get below relies on a techno
  // type being the only other origin.
  if (const auto* warhead = std::get_if<WarheadOrigin>(&value)) return source.warhead_effect(warhead->warhead);
  const auto& techno = std::get<TechnoTypeOrigin>(value);
  return source.self_effect(techno.category, techno.type);
}

}  // namespace attach_effect

attach_effect::EffectOrigin GameEntity::self_attach_effect_origin() const {
  // The origin follows the current type_ref, so once the type changes, an entry made under the old
  // type no longer counts as the self effect.
  return attach_effect::EffectOrigin::techno_type(map::entities::to_object_category(category), type_ref);
}

// Computes the statistics without touching the entity, so that recomputing and the check after a
// restore share one formula. Firepower, armor and speed start from the crate multipliers, rate of
// fire from 1. A crate firepower of 1.5 with two entries of 2.0 and 0.5 goes to 3.0 and back to
// 1.5. An entry whose settings cannot be found fails the whole computation.
std::expected<attach_effect::AttachedStats, util::Error> GameEntity::attached_stats_from_entries(
    const attach_effect::SettingsSource& source) const {
  const crates::CrateMultipliers& crates = *seldom->crate_multipliers;
  attach_effect::AttachedStats stats;
  stats.firepower = crates.firepower;
  stats.armor = crates.armor;
  stats.rate_of_fire = attach_effect::kF64One;
  // Speed stays in the register from one entry to the next.
  MaskedX87Value speed = X87::load_f64(foot_speed.crate_multiplier());
  const bool foot = map::entities::is_foot(category);
  for (const attach_effect::AttachedEffect& entry : seldom->onyx->attach_effects.entries) {
    const auto settings = entry.origin.settings(source);
    if (!settings) return std::unexpected(util::Error("attachment descriptor is absent from restored rules"));
    // Every product is chopped, so the order of the entries is part of the result and must stay
    // the same wherever the statistics are computed.
    stats.firepower = chop_product(settings->firepower_multiplier, stats.firepower);
    stats.armor = chop_product(settings->armor_multiplier, stats.armor);
    stats.rate_of_fire = chop_product(settings->rof_multiplier, stats.rate_of_fire);
    // Without a foot category the speed keeps its crate value whatever the entries say.
    if (foot) speed = X87::mul(speed, X87::load_f64(settings->speed_multiplier.bits()));
    stats.cloak = stats.cloak || settings->cloakable;
  }
  stats.speed = NativeF64Bits::from_bits(X87::store_f64_masked_chop(speed));
  return stats;
}

void GameEntity::recompute_onyx_attached_stats(const attach_effect::SettingsSource& source) {
  const auto stats = attached_stats_from_entries(source);
  // Attaching succeeds only with settings at hand and a restore is checked for them, so a failure
  // here means that the rules and the entries no longer fit together.
  if (!stats) util::invariant_failed("live attachment belongs to the scenario rules");
  const crates::CrateMultipliers& crates = *seldom->crate_multipliers;
  const bool foot = map::entities::is_foot(category);
  const bool speed_attached = stats->speed.bits() != foot_speed.crate_multiplier();
  OnyxPart& onyx = seldom->onyx.write();
  // An attached value is held only while it differs from the crate baseline; an equal one is
  // reset, and readers then fall back to the crate value. With a baseline of 1.5, a result of 3.0
  // is kept and a result of 1.5 leaves the field empty.
  onyx.attached_firepower = stats->firepower;
  if (stats->firepower == crates.firepower) onyx.attached_firepower.reset();
  onyx.attached_armor = stats->armor;
  if (stats->armor == crates.armor) onyx.attached_armor.reset();
  onyx.attached_cloak = stats->cloak;
  onyx.attach_effects.rof_multiplier = stats->rate_of_fire;
  if (foot) {
    foot_speed.attached = speed_attached;
    onyx.attached_speed = stats->speed;
    if (!speed_attached) onyx.attached_speed.reset();
  }
}

// Puts the new animation into the entry and answers the one it displaced, which the caller then
// has to destroy. An index past the end also answers none, and the new id is not kept.
std::optional<std::uint64_t> GameEntity::hold_attached_effect_anim(std::size_t index, std::uint64_t id) {
  if (index >= seldom->onyx->attach_effects.entries.size()) return std::nullopt;
  auto& entry = seldom->onyx.write().attach_effects.entries[index];
  return std::exchange(entry.animation, id);
}

// Forgets an animation that has ended; the effect itself stays attached and keeps counting.
void GameEntity::attached_effect_anim_expired(std::uint64_t id) {
  const auto& entries = seldom->onyx->attach_effects.entries;
  // Searches through the read path first, so write() is reached only when some entry holds this
  // id.
  if (std::none_of(entries.begin(), entries.end(), [&](const auto& e) { return e.animation == id; })) return;
  for (auto& entry : seldom->onyx.write().attach_effects.entries) {
    if (entry.animation == id) entry.animation.reset();
  }
}

void GameEntity::attached_anim_expired(std::uint64_t id) {
  if (rare_links->behind_anim == id) rare_links.write().behind_anim.reset();
  if (seldom->deploy_attachment.deploy_anim == id) seldom->deploy_attachment.deploy_anim.reset();
  if (fall->parachute_animation == id) fall.write().parachute_animation.reset();
}

std::vector<std::uint64_t> GameEntity::attached_effect_anims() const {
  std::vector<std::uint64_t> anims;
  if (fall->parachute_animation) anims.push_back(*fall->parachute_animation);
  if (emp->sparkle) anims.push_back(*emp->sparkle);
  if (parasite.class_ && parasite.class_->grapple.anim) anims.push_back(*parasite.class_->grapple.anim);
  for (const auto& entry : seldom->onyx->attach_effects.entries) {
    if (entry.animation) anims.push_back(*entry.animation);
  }
  return anims;
}

namespace {}  // namespace

void GameEntity::hash_attach_effects(util::state_hasher::StateHasher& hasher) const {
  const attach_effect::AttachEffects& effects = seldom->onyx->attach_effects;
  // Default effects add nothing to the hash, not even the tag. Any other state is written in full.
  if (effects != attach_effect::AttachEffects{}) {
    write_tag(hasher, "onyx-attach-effects-v1");
    // The entry count here, and the 1 or 0 ahead of each optional value below, keep two different
    // states from writing the same sequence.
    hasher.write_u64(effects.entries.size());
    for (const attach_effect::AttachedEffect& entry : effects.entries) {
      // The index of the origin's alternative goes into the hash, so reordering the variant would
      // change the hash of an unchanged state.
      hasher.write_i64(static_cast<std::int64_t>(entry.origin.value.index()));
      if (const auto* techno = std::get_if<attach_effect::TechnoTypeOrigin>(&entry.origin.value)) {
        hasher.write_i64(static_cast<std::int64_t>(techno->category));
        hasher.write_u32(techno->type.value);
      } else {
        hasher.write_u32(std::get<attach_effect::WarheadOrigin>(entry.origin.value).warhead.value);
      }
      hasher.write_i64(entry.animation ? 1 : 0);
      if (entry.animation) hasher.write_u64(*entry.animation);
      hasher.write_i32(entry.remaining);
      hasher.write_i64(entry.source_house ? 1 : 0);
      if (entry.source_house) hasher.write_u32(entry.source_house->value);
    }
    hasher.write_u8(effects.animations_hidden ? 1 : 0);
    hasher.write_i64(static_cast<std::int64_t>(effects.self_effect.kind));
    hasher.write_i32(effects.self_effect.count);
    hasher.write_f64_bits(effects.rof_multiplier);
  }
  const auto& speed = seldom->onyx->attached_speed;
  // The attached speed is hashed only where it takes effect and differs from the crate multiplier.
  if (foot_speed.attached && speed && speed->bits() != foot_speed.crate_multiplier()) {
    write_tag(hasher, "onyx-foot-effective-speed-v1");
    hasher.write_f64_bits(*speed);
  }
}

namespace attach_effect {

// Recomputes each stored entity's statistics and compares them with the saved ones. The answer is
// the id and message of the first entity that disagrees, or none when all match.
std::optional<std::pair<std::uint64_t, std::string>> validate_attached_stats_after_restore(
    const entity_store::EntityStore& store, const std::function<bool(std::uint64_t)>& deletion_pending,
    const SettingsSource& source) {
  for (const GameEntity& entity : store.values()) {
    // Every entity's attachments must belong to the rules, a pending
    // deletion's too: recomputing the statistics relies on it.
    const auto stats = entity.attached_stats_from_entries(source);
    if (!stats) return std::pair{entity.stable_id, stats.error().message()};
    // A pending deletion still needs settings for its entries, but its saved numbers are not
    // compared.
    if (deletion_pending(entity.stable_id)) continue;
    const OnyxPart& onyx = *entity.seldom->onyx;
    const crates::CrateMultipliers& crates = *entity.seldom->crate_multipliers;
    const NativeF64Bits speed = entity.foot_speed.attached && onyx.attached_speed
                                    ? *onyx.attached_speed
                                    : util::native_x87::NativeF64Bits::from_bits(entity.foot_speed.crate_multiplier());
    const char* difference = nullptr;
    // An empty attached value stands for the crate baseline, the counterpart of the resets in
    // recompute_onyx_attached_stats. Only the first difference is reported.
    if (stats->firepower != onyx.attached_firepower.value_or(crates.firepower)) {
      difference = "saved attached firepower differs from its baseline and effects";
    } else if (stats->speed != speed) {
      difference = "saved attached speed differs from its baseline and effects";
    } else if (stats->armor != onyx.attached_armor.value_or(crates.armor)) {
      difference = "saved attached armor differs from its baseline and effects";
    } else if (stats->cloak != onyx.attached_cloak) {
      difference = "saved attached cloak ability differs from its effects";
    } else if (stats->rate_of_fire != onyx.attach_effects.rof_multiplier) {
      difference = "saved attached ROF differs from its effects";
    }
    if (difference != nullptr) return std::pair{entity.stable_id, std::string(difference)};
  }
  return std::nullopt;
}

namespace {

using rules::attach_effect::AttachEffectRules;

// States 1 and 2 count as hidden; while either holds, no effect animation is created.
bool cloak_hidden(const GameEntity& entity) {
  return entity.cloak && (entity.cloak->state == 1 || entity.cloak->state == 2);
}

void destroy_entry_anim(GameEntity& entity, std::size_t index, AttachEffectHost& host) {
  auto& entry = entity.seldom->onyx.write().attach_effects.entries[index];
  if (auto id = std::exchange(entry.animation, std::nullopt)) host.destroy_anim(*id);
}

void force_decloak(GameEntity& entity, AttachEffectHost& host) {
  if (!entity.cloak || (entity.cloak->state != 1 && entity.cloak->state != 2)) return;
  // Without a timing from the host the cloak stays as it is.
  const auto timing = host.cloak_timing(entity);
  if (!timing) return;
  const auto [stages, speed] = *timing;
  cloak_disguise::CloakRuntime& cloak = *entity.cloak;
  cloak.state = 3;
  // The depth starts at the last stage and steps down by one: 9 stages start at 8. State 3 no
  // longer counts as hidden in cloak_hidden.
  cloak.depth = stages - 1;
  cloak.step_delta = -1;
  cloak.step_timer = cloak_disguise::CloakStepTimer{timer::CdTimer::started(host.frame(), speed), speed};
}

}  // namespace

WorldSpot entity_world_spot(const GameEntity& entity) {
  const auto& p = entity.position;
  WorldSpot spot;
  // Cells are 256 leptons wide, so cell 10 with an offset of 128 lies at 2688.
  spot.x = static_cast<std::int32_t>(p.rx) * 256 + p.sub_x.whole();
  spot.y = static_cast<std::int32_t>(p.ry) * 256 + p.sub_y.whole();
  // An exact height wins over the level, which is worth 104 leptons a step.
  spot.z = p.exact_z_leptons ? *p.exact_z_leptons : static_cast<std::int32_t>(p.z) * 104;
  // Floor division toward minus infinity.
  std::int32_t level = spot.z / 104 - (spot.z % 104 < 0 ? 1 : 0);
  // Clamping comes before the narrowing to 8 bits. A z of 250 gives level 2; a z of -1 floors to
  // -1 and ends at 0.
  spot.height_level = static_cast<std::uint8_t>(std::clamp(level, 0, 255));
  return spot;
}

// Adds the effect or, when it does not stack and is already there, renews it. Both answer true;
// false means that the settings are absent or that invulnerability kept the effect out, and then
// nothing has changed.
bool attach_onyx_effect(GameEntity& entity, const EffectOrigin& origin, std::int32_t remaining,
                        std::optional<intern::InternedId> source_house, AttachEffectHost& host) {
  const auto settings = origin.settings(host);
  if (!settings) return false;
  if (!settings->penetrates_iron_curtain && host.invulnerable_with_time_left(entity)) return false;
  bool refreshed = false;
  if (!settings->cumulative) {
    const auto& entries = entity.seldom->onyx->attach_effects.entries;
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.origin == origin; });
    if (found != entries.end()) {
      const auto index = static_cast<std::size_t>(found - entries.begin());
      // A renewal takes the full duration from the settings, not `remaining`, and keeps the
      // entry's first source house.
      entity.seldom->onyx.write().attach_effects.entries[index].remaining =
          static_cast<std::int32_t>(settings->duration);
      if (settings->animation && settings->anim_reset_on_reapply) create_attached_effect_anim(entity, index, host);
      refreshed = true;
    }
  }
  // Only a new entry changes the set of multipliers, so a renewal skips the recomputation.
  if (!refreshed) {
    auto& entries = entity.seldom->onyx.write().attach_effects.entries;
    entries.push_back(AttachedEffect{origin, std::nullopt, remaining, source_house});
    create_attached_effect_anim(entity, entries.size() - 1, host);
    entity.recompute_onyx_attached_stats(host);
  }
  if (settings->force_decloak) force_decloak(entity, host);
  return true;
}

void create_attached_effect_anim(GameEntity& entity, std::size_t index, AttachEffectHost& host) {
  // A hidden entity gets no animation now; update_onyx_attach_effects creates the missing ones
  // when it sees the cloak state change.
  if (cloak_hidden(entity)) return;
  const auto& entries = entity.seldom->onyx->attach_effects.entries;
  if (index >= entries.size()) return;
  const auto settings = entries[index].origin.settings(host);
  if (!settings || !settings->animation) return;
  const auto house = entries[index].source_house;
  const auto spawned = host.spawn_effect_anim(entity, *settings->animation, entity_world_spot(entity), house);
  if (!spawned) return;
  // The old animation is destroyed only after a new one exists, so a failed spawn leaves the entry
  // with what it had.
  if (const auto previous = entity.hold_attached_effect_anim(index, *spawned)) host.destroy_anim(*previous);
}

// Runs one step: first it matches the animations to the cloak, then it counts the entries down,
// and last it advances the self effect. Nothing counts while the entity is in limbo or held still.
void update_onyx_attach_effects(GameEntity& entity, AttachEffectHost& host) {
  if (entity.in_limbo() || host.held_still(entity)) return;
  const AttachEffects& effects = entity.seldom->onyx->attach_effects;
  if (effects.entries.empty() && effects.self_effect.kind != SelfEffectState::Kind::Pending) return;
  const EffectOrigin self_origin = entity.self_attach_effect_origin();
  const auto self_settings = self_origin.settings(host);
  const bool hidden = cloak_hidden(entity);
  const bool deactivated = entity.deactivated.is_offline();

  // The stored flag remembers how the animations were last left, so they are created or destroyed
  // only when the cloak state flips.
  if (!effects.entries.empty() && effects.animations_hidden != hidden) {
    const std::size_t count = effects.entries.size();
    for (std::size_t i = 0; i < count; ++i) {
      if (hidden) {
        destroy_entry_anim(entity, i, host);
      } else {
        create_attached_effect_anim(entity, i, host);
      }
    }
    entity.seldom->onyx.write().attach_effects.animations_hidden = hidden;
  }

  bool removed = false;
  // The index advances only past an entry that stays, because erasing moves the next one into the
  // same place.
  for (std::size_t i = 0; i < entity.seldom->onyx->attach_effects.entries.size();) {
    AttachEffects& live = entity.seldom->onyx.write().attach_effects;
    AttachedEffect& entry = live.entries[i];
    // An entry with 3 remaining goes on the third call. A negative count is never lowered, so such
    // an effect lasts until something else ends it.
    if (entry.remaining > 0) --entry.remaining;
    if (entry.origin == self_origin) {
      // Going offline ends the self effect at once, even an endless one, and the restart delay
      // begins here.
      if (deactivated) entry.remaining = 0;
      if (entry.remaining == 0) {
        if (!self_settings) util::invariant_failed("current self descriptor");
        live.self_effect = SelfEffectState::pending(self_settings->delay);
      }
    }
    if (entry.remaining != 0) {
      ++i;
      continue;
    }
    destroy_entry_anim(entity, i, host);
    auto& entries = entity.seldom->onyx.write().attach_effects.entries;
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    removed = true;
  }
  // One recomputation after the loop covers all the entries removed in it.
  if (removed) entity.recompute_onyx_attached_stats(host);

  // Read after the loop, so a delay set there already counts in this call: a delay of 5 is stored
  // as 4 by the end.
  const SelfEffectState state = entity.seldom->onyx->attach_effects.self_effect;
  if (!self_settings || state.kind != SelfEffectState::Kind::Pending) return;
  const std::int32_t n = state.count;
  if (self_settings->duration == 0) {
    entity.seldom->onyx.write().attach_effects.self_effect = SelfEffectState::disabled(n);
    return;
  }
  if (!self_settings->visual_combat_path) return;
  // The first start uses the initial delay, later ones the stored count. An initial delay of 3
  // leaves 2, 1 and 0 after three calls, and the fourth attaches the effect.
  const std::int32_t m = n == SelfEffectState::kNotStarted ? self_settings->initial_delay : n;
  if (m > 0) {
    entity.seldom->onyx.write().attach_effects.self_effect = SelfEffectState::pending(m - 1);
    return;
  }
  // A negative count keeps the effect waiting. An offline entity still counts down but holds at 0
  // until it is back.
  if (m < 0 || deactivated) return;
  // A refused attachment leaves the state pending at 0, so the next call tries again.
  if (attach_onyx_effect(entity, self_origin, static_cast<std::int32_t>(self_settings->duration), entity.owner, host)) {
    entity.seldom->onyx.write().attach_effects.self_effect = SelfEffectState::applied(n);
  }
}

void limbo_onyx_attach_effects(GameEntity& entity, AttachEffectHost& host) {
  if (entity.seldom->onyx->attach_effects.entries.empty()) return;
  // Marking the animations hidden makes the first update after limbo create them again, provided
  // the entity is not cloaked then.
  entity.seldom->onyx.write().attach_effects.animations_hidden = true;
  const std::size_t before = entity.seldom->onyx->attach_effects.entries.size();
  for (std::size_t i = 0; i < before; ++i) destroy_entry_anim(entity, i, host);
  auto& entries = entity.seldom->onyx.write().attach_effects.entries;
  std::erase_if(entries, [&](const AttachedEffect& e) {
    const auto settings = e.origin.settings(host);
    // An entry whose settings cannot be found is kept.
    return settings && settings->discard_on_entry;
  });
  if (entries.size() != before) entity.recompute_onyx_attached_stats(host);
}

// Destroys the animations only; the entries and the statistics stay as they are.
void destroy_onyx_attach_effects(GameEntity& entity, AttachEffectHost& host) {
  const std::size_t count = entity.seldom->onyx->attach_effects.entries.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (entity.seldom->onyx->attach_effects.entries[i].animation) destroy_entry_anim(entity, i, host);
  }
}

void reset_self_attach_effect_for_type_change(GameEntity& entity, intern::InternedId previous_type,
                                              AttachEffectHost& host) {
  AttachEffects& effects = entity.seldom->onyx.write().attach_effects;
  // The count carries over to the new type, so a count of 0 lets its effect attach without another
  // initial delay.
  effects.self_effect = SelfEffectState::pending(effects.self_effect.count);
  // The caller passes the previous type because the entry to drop was made under it.
  const EffectOrigin old_origin =
      EffectOrigin::techno_type(map::entities::to_object_category(entity.category), previous_type);
  const auto found = std::find_if(effects.entries.begin(), effects.entries.end(),
                                  [&](const AttachedEffect& e) { return e.origin == old_origin; });
  if (found == effects.entries.end()) return;
  // Copied out first, since erasing the entry invalidates `found`.
  const auto animation = found->animation;
  effects.entries.erase(found);
  if (animation) host.destroy_anim(*animation);
}

std::int32_t range_with_attach_effects(const GameEntity& entity, std::int32_t range) {
  // -512 passes through untouched, as do zero and other negative ranges below.
  if (range == -512) return range;
  const std::uint16_t levels = entity.seldom->crate_multipliers->extra_levels[0];
  // Each extra level adds a quarter of the range: 2 levels turn 1000 into 6 * 1000 / 4 = 1500. The
  // product is formed in 64 bits and capped at 1073741823 before it is narrowed again.
  if (range > 0 && levels != 0) {
    // (n / 4 + 1) × range is exact in a double for these magnitudes, so the
    // integer form gives the same truncation.
    const std::int64_t scaled = (static_cast<std::int64_t>(levels) + 4) * range / 4;
    range = static_cast<std::int32_t>(std::min<std::int64_t>(scaled, 1073741823));
  }
  return range;
}

// Attaches the warhead's effect to each object the cell spread reaches. A warhead with a duration
// of 0 carries no effect and ends the call early.
void apply_onyx_attach_effect_detonation(entity_store::EntityStore& store, const Detonation& detonation,
                                         DetonationHost& host) {
  if (detonation.onyx == nullptr) return;
  const rules::onyx_warhead::OnyxWarheadRules& onyx = *detonation.onyx;
  const auto& settings = onyx.attach_effect;
  if (settings.duration == 0) return;
  if (settings.temporal_hides_anim) {
    util::log::write(util::log::Level::Debug, "tilmark_core::sim::game_entity::attach_effect::receiver",
                     "Onyx AttachEffect {} requires a later dependency chain", detonation.warhead);
    return;
  }
  // |verses| below 0.001 (the double nearest to it) leaves the armour alone.
  constexpr std::uint64_t kLeastVerses = 0x3F50624DD2F1A9FCull;
  constexpr std::uint64_t kMagnitude = 0x7FFFFFFFFFFFFFFFull;
  for (const std::uint64_t id : host.cell_spread_items(detonation.centre, detonation.cell_spread)) {
    GameEntity* entity = nullptr;
    // All tests run on the read-only record; get_mut is called only for an object that passed
    // them, so a spared object is never opened for writing.
    if (const GameEntity* found = store.get(id)) {
      if (!host.type_resolves(*found) || !found->is_object_alive() || found->in_limbo() || found->health.current < 1) {
        continue;
      }
      const auto& source = detonation.source_house;
      const bool same = source && *source == found->owner;
      // The source's own house counts as allied as well. Without a source house both flags are
      // false, and can_affect_house is told that the source is missing.
      const bool allied = source && (same || host.allied(*source, found->owner));
      if (!onyx.can_affect_house(source.has_value(), same, allied, detonation.affects_allies)) continue;
      // The mask removes the sign bit, so verses of -0.5 are judged as 0.5. A magnitude equal to
      // the threshold still passes.
      const auto magnitude = X87::load_f64(host.verses(*found).bits() & kMagnitude);
      if (X87::compare(magnitude, X87::load_f64(kLeastVerses)) == util::native_x87::MaskedX87Ordering::Less) continue;
      entity = store.get_mut(id);
    }
    if (entity == nullptr) continue;
    const intern::InternedId warhead = host.intern_name(detonation.warhead);
    attach_onyx_effect(*entity, EffectOrigin::warhead(warhead), settings.duration, detonation.source_house, host);
  }
}

}  // namespace attach_effect

}  // namespace sim::game_entity
