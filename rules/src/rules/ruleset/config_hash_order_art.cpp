// The digest's sections of the super weapons, type order, visibility
// controls, retained types and projectiles, and of NPatch, the engine fixes,
// the Helios tail and art.

#include "rules/ruleset/config_hash_sections.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "rules/alpha_image_assets.h"
#include "rules/effect_asset_catalog.h"
#include "rules/rubble_catalogs.h"
#include "rules/smudge_frame_dims.h"
#include "rules/terrain_asset_catalog.h"
#include "rules/voxel_asset_catalog.h"

namespace rules::ruleset::config_hash::digest_sections {

namespace {

// The upper-ID list of the superweapon types that pass `test`, each value
// what `value` gives.
template <class Test, class Value>
auto super_weapon_entries(const RuleSet& rules, Test&& test, Value&& value) {
  using superweapon_type::SuperWeaponType;
  // The keys are views of the names held in `rules`, and a `value` that returns a pointer stores
  // that pointer, so the list must not outlive the rule set.
  std::vector<std::pair<std::string_view, std::invoke_result_t<Value&, const SuperWeaponType&>>> pairs;
  for (const auto& [name, type] : rules.super_weapons) {
    // The test runs before `value`, which lets the callers' value functions dereference an
    // optional that their test has found set.
    if (test(type)) pairs.emplace_back(name, value(type));
  }
  return rules_hash_entries::by_upper_id(pairs);
}

}  // namespace

// The superweapon sections (generic warheads, hunter-seekers, building
// requirements, money, presentation, unit delivery), the weapons' animation
// names and the Onyx tiberium rules. The four superweapon tags are written in
// the string form.
void feed_super_weapons(const RuleSet& rules, DigestSink& sink) {
  using superweapon_type::SuperWeaponType;
  // Values go straight to this reference and tags through the sink, yet both land in one hasher,
  // so the order of the statements below is the order of the digest.
  StateHasher& h = sink.hasher;
  // Takes in every super weapon and has no tag. With no super weapons it still writes a count of
  // 0, unlike the lists below.
  write_named(h, super_weapon_entries(
                     rules, [](const SuperWeaponType&) { return true; },
                     [](const SuperWeaponType& t) { return std::pair(t.weapon_type, t.aux_building); }));
  const auto warheads = super_weapon_entries(
      rules, [](const SuperWeaponType& t) { return t.generic_warhead.has_value(); },
      [](const SuperWeaponType& t) { return std::pair(t.generic_warhead->warhead, t.generic_warhead->damage); });
  // This list has no tag either, but it is skipped when empty, so a rule set without generic
  // warheads writes no zero count here.
  if (!warheads.empty()) write_named(h, warheads);

  // The entries are pointers to the rules inside each optional. write_named folds what a pointer
  // points to, so no address reaches the hasher.
  const auto seekers = super_weapon_entries(
      rules, [](const SuperWeaponType& t) { return t.hunter_seeker.has_value(); },
      [](const SuperWeaponType& t) { return &*t.hunter_seeker; });
  if (!seekers.empty()) {
    sink.tag("onyx-hunter-seeker-v1");
    write_named(h, seekers);
    // The building list counts only inside this section: with no hunter-seeker super weapon it is
    // not written, even while Onyx plays.
    if (rules.onyx_plays) hash_value(h, rules.hunter_seeker_buildings());
  }

  const auto requirements = super_weapon_entries(
      rules, [](const SuperWeaponType& t) { return t.building_requirements.has_value(); },
      [](const SuperWeaponType& t) { return &*t.building_requirements; });
  if (!requirements.empty()) {
    sink.string_tag("Onyx.SuperWeaponBuildingRequirements");
    write_named(h, requirements);
  }

  // The amount alone decides, and a negative one counts too. A type with amount -500 is listed
  // with its funds message, while a type with amount 0 is left out even if it names a message.
  const auto money = super_weapon_entries(
      rules, [](const SuperWeaponType& t) { return t.money_amount != 0; },
      [](const SuperWeaponType& t) { return std::pair(t.money_amount, t.eva_insufficient_funds); });
  if (!money.empty()) {
    sink.string_tag("Onyx.SuperWeaponMoney");
    write_named(h, money);
  }

  if (rules.onyx_plays) {
    // A default-built presentation is the yardstick: a type that equals it in full is left out,
    // and if all of them do, the section and its tag are absent.
    const superweapon_type::OnyxSuperWeaponPresentation plain{};
    const auto presented = super_weapon_entries(
        rules, [&plain](const SuperWeaponType& t) { return t.presentation != plain; },
        [](const SuperWeaponType& t) { return &t.presentation; });
    if (!presented.empty()) {
      sink.string_tag("Onyx.SuperWeaponPresentation");
      write_named(h, presented);
    }
  }

  // Not tied to `onyx_plays`, unlike the presentation above: a set `unit_delivery` is enough to
  // bring the section in.
  const auto deliveries = super_weapon_entries(
      rules, [](const SuperWeaponType& t) { return t.unit_delivery.has_value(); },
      [](const SuperWeaponType& t) { return &*t.unit_delivery; });
  if (!deliveries.empty()) {
    sink.string_tag("Onyx.UnitDelivery");
    write_named(h, deliveries);
  }

  std::vector<std::pair<std::string_view, const weapon_type::WeaponType*>> weapons;
  weapons.reserve(rules.weapons.size());
  for (const weapon_type::WeaponType& weapon : rules.weapons) weapons.emplace_back(weapon.name, &weapon);
  const auto by_weapon = rules_hash_entries::by_upper_id(weapons);
  // The count is written even when there are no weapons, and each weapon follows with its ID and
  // four names, including weapons that set none of them.
  h.write_u64(by_weapon.size());
  for (const auto& [id, weapon] : by_weapon) {
    write_string(h, id);
    hash_value(
        h, std::tie(weapon->anim, weapon->occupant_anim, weapon->open_topped_anim, weapon->attached_particle_system));
  }
  // The warheads' debris type names and the general values after them are
  // not held in their hashed form yet.

  if (rules.onyx_plays) {
    // These keep the order of the tiberium registry and are not sorted by name, so swapping two
    // listed types changes the digest. The object types below are in key order instead.
    std::vector<const tiberium_type_registry::TiberiumType*> tiberiums;
    for (const tiberium_type_registry::TiberiumType& tiberium : rules.tiberiums.types()) {
      if (tiberium.onyx != onyx_tiberium::TiberiumExtRules{}) tiberiums.push_back(&tiberium);
    }
    const auto technos = per_type_keys(
        rules, [](const ObjectType& t) { return t.techno_combat().tiberium != onyx_tiberium::TiberiumTechnoRules{}; });
    // One tag covers both lists, so a single entry in either writes both counts. Two tiberiums and
    // no object types give the tag, 2, the two records, then 0.
    if (!tiberiums.empty() || !technos.empty()) {
      sink.tag("onyx-tiberium-rules-v1");
      h.write_u64(tiberiums.size());
      for (const tiberium_type_registry::TiberiumType* tiberium : tiberiums) {
        write_string(h, tiberium->name);
        fold_form(h, tiberium->onyx);
      }
      write_per_type_map(h, technos, [](const ObjectType& t) -> const auto& { return t.techno_combat().tiberium; });
    }
  }
  // The general values after the tiberium rules are not held in their
  // hashed form yet.
}

// Type order, visibility controls, retained types and projectiles.
void feed_type_order(const RuleSet& rules, DigestSink& sink) {
  StateHasher& h = sink.hasher;
  const general::GeneralRules& general = rules.general;

  sink.tag("native-techno-type-order-and-tech-level-v1");
  // The list is written as it stands, unsorted, because the order itself is what this section
  // records.
  h.write_u64(rules.native_techno_order.size());
  for (const NativeTechnoEntry& entry : rules.native_techno_order) {
    h.write_i64(static_cast<std::int64_t>(std::to_underlying(entry.category)));
    write_string(h, entry.name);
    // The flag comes before the index so that an entry without a handle (0, nothing more) cannot
    // be read as one with a handle (1, then its index).
    h.write_i64(entry.handle.has_value() ? 1 : 0);
    if (entry.handle) h.write_u32(entry.handle->index);
  }
  // A second pass over the same list, with its count again, this time for the tech levels. Merging
  // it into the first loop would change the order of the values and so the digest.
  h.write_u64(rules.native_techno_order.size());
  for (const NativeTechnoEntry& entry : rules.native_techno_order) {
    h.write_i64(static_cast<std::int64_t>(std::to_underlying(entry.category)));
    write_string(h, entry.name);
    // Stricter than the first pass, since the index is about to be used on `rules.objects`. With 5
    // objects, a handle with index 7 writes 1 and 7 above but only 0 here.
    const bool known = entry.handle.has_value() && entry.handle->index < rules.objects.size();
    h.write_i64(known ? 1 : 0);
    if (known) h.write_i32(rules.objects[entry.handle->index].projected.tech_level);
  }
  std::vector<std::pair<std::string_view, std::array<std::int32_t, 3>>> target_offsets;
  for (const ObjectType& type : rules.objects) {
    if (type.category == ObjectCategory::Building)
      target_offsets.emplace_back(type.id, type.projected.target_coord_offset);
  }
  write_named(h, rules_hash_entries::upper_id_map(target_offsets));
  // The general values after the target offsets are not held in their
  // hashed form yet.

  if (rules.onyx_plays) {
    std::vector<rules_hash_entries::SpotlightEntry> spotlights;
    for (const ObjectType& type : rules.objects) {
      const bool has_spotlight = type.behaviour.has_spotlight;
      // Either condition is enough: a type with changed spotlight rules is listed even when it has
      // no spotlight, and the flag in the entry tells the two cases apart.
      if (has_spotlight || type.projected.spotlight != onyx_spotlight::SpotlightTypeRules{}) {
        spotlights.push_back({type.category, type.id, has_spotlight, &type.projected.spotlight});
      }
    }
    if (!spotlights.empty()) {
      sink.tag("onyx-spotlight-type-v1");
      rules_hash_entries::fold_spotlight_list(h, spotlights);
    }
  }
  // This list has no tag and does not depend on Onyx. Its count is written even when it is 0.
  const auto spotlight_flags = rules_hash_entries::building_spotlight_flags(rules.objects);
  h.write_u64(spotlight_flags.size());
  for (const auto& [id, on] : spotlight_flags) {
    write_string(h, id);
    hash_value(h, on);
  }
  // The general values after the spotlight list are not held in their
  // hashed form yet.

  if (general.shroud_grow || general.shroud_rate.bits() != kDefaultShroudRate.bits()) {
    sink.tag("shroud-growth-controls-v1");
    hash_value(h, general.shroud_grow);
    hash_value(h, general.shroud_rate);
  }
  // The rate is compared by its bits, so any change from the default pattern counts, however
  // small. A rate with exactly the default bits leaves out both tag and value.
  if (general.fog_rate.bits() != kDefaultFogRate.bits()) {
    sink.tag("fog-regrowth-rate-v1");
    hash_value(h, general.fog_rate);
  }
  // A change in either value writes both. With no animation name and a radius of 1024 nothing is
  // written; with a radius of 512 the tag, the absent name and 512 are.
  if (rules.drop_zone_anim_name.has_value() || general.drop_zone_radius != kDefaultDropZoneRadius) {
    sink.tag("drop-zone-controls-v1");
    hash_value(h, rules.drop_zone_anim_name);
    h.write_i32(general.drop_zone_radius);
  }

  if (rules.behind.has_value()) {
    sink.tag("behind-anim-v1");
    hash_value(h, rules.behind);
  }
  // The per-type byte list after it is not held in its hashed form yet.
  write_named(h, rules_hash_entries::custom_palettes(rules.objects));
  fold_form(h, rules.general_type_lists.default_mirage_disguises);
  // The global secret lab overrides are not held in their hashed form yet.

  const auto& choices = rules.general_type_lists.secret_lab_choices;
  // One name in any of the lists brings in the whole collection, empty lists included, so it still
  // matters which list a name stands in.
  if (std::ranges::any_of(choices, [](const std::vector<std::string>& list) { return !list.empty(); })) {
    sink.tag("secret-production-choices-v1");
    fold_form(h, choices);
  }
  // The secret lab sections of the buildings, which compare with global
  // overrides the rule set does not hold, and the general value after them
  // are not held in their hashed form yet.

  const auto nominal = per_type_keys(rules, [](const ObjectType& t) { return t.nominal(); });
  // Only types that pass the test are listed, and the same call supplies the value. Though the
  // value repeats what being listed already says, it is part of the hashed form.
  if (!nominal.empty()) {
    sink.tag("retained-type-nominal-v1");
    write_per_type_map(h, nominal, [](const ObjectType& t) { return t.nominal(); });
  }

  sink.tag("retained-type-disguise-v1");
  write_per_type_map(h, per_type_keys(rules, every_type), [](const ObjectType& t) {
    const auto& b = t.behaviour;
    // The tuple holds references, which stay valid after the lambda returns because `b` refers
    // into the object type in `rules`, not to a local copy.
    return std::tie(b.can_disguise, b.perma_disguise, b.detect_disguise, b.disguise_when_still);
  });
  // The tag here does not depend on the content: with no trailer on any type, the tag and a count
  // of 0 are still written.
  sink.tag("aircraft-trailer-v1");
  write_upper_id_list(
      h, rules.objects, [](const ObjectType& t) { return t.aircraft_trailer().animation.has_value(); },
      [](const ObjectType& t) { return &t.aircraft_trailer(); });
  sink.tag("retained-type-references-v3");
  write_per_type_map(h, per_type_keys(rules, every_type),
                     [](const ObjectType& t) { return rules_hash_entries::type_references(t); });
  // Shrapnel is listed for every projectile through a pointer to the optional, so a projectile
  // without one writes its name and an "absent" flag. Airburst weapons are listed only where set,
  // and hold the bare name.
  std::vector<std::pair<std::string_view, const std::optional<std::string>*>> shrapnel;
  std::vector<std::pair<std::string_view, std::string_view>> airburst_weapons;
  for (const projectile_type::ProjectileType& projectile : rules.projectiles) {
    shrapnel.emplace_back(projectile.name, &projectile.shrapnel_weapon);
    if (projectile.airburst_weapon) airburst_weapons.emplace_back(projectile.name, *projectile.airburst_weapon);
  }
  write_named(h, rules_hash_entries::by_upper_id(shrapnel));
  if (!airburst_weapons.empty()) {
    sink.tag("airburst-weapons-v1");
    write_named(h, rules_hash_entries::by_upper_id(airburst_weapons));
  }

  // The flag is collected apart from the airburst weapon, as a projectile may have either without
  // the other. The name alone is enough, since being listed means the flag is on.
  std::vector<std::string_view> airburst;
  for (const projectile_type::ProjectileType& projectile : rules.projectiles) {
    if (projectile.airburst) airburst.push_back(projectile.name);
  }
  if (!airburst.empty()) {
    sink.tag("airburst-retained-flag-v1");
    // Sorted by the names' own bytes, without upper-casing, and with repeats dropped, unlike the
    // ID lists around it. The vector is moved from here and must not be used afterwards.
    write_sorted_names(h, std::move(airburst));
  }
  if (rules.onyx_plays) {
    const auto bullet_ext = rules_hash_entries::bullet_type_ext_entries(rules.projectiles);
    if (!bullet_ext.empty()) {
      sink.tag("onyx-bullet-type-ext-v1");
      write_named(h, bullet_ext);
    }
  }
  // The super weapon sections are written from here, as the tail of this one. A caller that also
  // ran feed_super_weapons itself would write them twice.
  feed_super_weapons(rules, sink);
}

// NPatch, the engine fixes, the Helios tail and art.
void feed_npatch_fixes_art(const RuleSet& rules, DigestSink& sink) {
  StateHasher& h = sink.hasher;
  const general::GeneralRules& general = rules.general;

  if (rules.npatch_plays) sink.tag("npatch-features-v1");
  // Whether NPatch plays or not.
  if (rules.npatch_declared) sink.tag("npatch-fixes-v1");

  // The tag alone carries the setting: on writes it, off writes nothing, and no value follows.
  if (general.building_production_queue) sink.tag("building-production-queue");
  // These work the other way round: a fix that is on is silent, and one that is off writes its
  // "no-" tag. With all eight on nothing is written. The order of the table is the order of the
  // tags.
  const std::array<std::pair<bool, std::string_view>, 8> kept_fixes = {{
      {general.collapse_isolated_fences, "no-collapse-isolated-fences"},
      {general.collapse_detached_bridges, "no-collapse-detached-bridges"},
      {general.pause_uncaptured_tech_anims, "no-pause-uncaptured-tech-anims"},
      {general.stop_sold_gattling_sound, "no-stop-sold-gattling-sound"},
      {general.alternate_single_burst_unit_sides, "no-alternate-single-burst-unit-sides"},
      {general.unselectable_spawned_aircraft, "no-unselectable-spawned-aircraft"},
      {general.reset_scenario_screen_shake, "no-reset-scenario-screen-shake"},
      {general.clear_held_scroll_keys_on_pause, "no-clear-held-scroll-keys-on-pause"},
  }};
  for (const auto& [on, tag] : kept_fixes) {
    if (!on) sink.tag(tag);
  }

  if (rules.helios_plays) {
    // The Helios keys of [General] in their reading order: the computer
    // player's fire sale, its delay, hunting with all, gathering when the
    // MCV deploys, and the art image swap.
    sink.tag("helios-ai-dehardcode-v1");
    // While Helios plays these are written even at their defaults, so playing with untouched
    // Helios keys still differs from not playing.
    hash_value(h, general.ai_fire_sale);
    h.write_i32(general.ai_fire_sale_delay);
    hash_value(h, general.ai_all_to_hunt);
    hash_value(h, general.gather_when_mcv_deploy);
    hash_value(h, general.art_image_swap);
    sink.tag("helios-alternate-flh-v1");
    hash_value(h, rules.general.alternate_flh_on_turret);
    hash_value(h, rules.general.alternate_flh_apply_vehicle);
    write_upper_id_list(h, rules.objects, every_type, [](const ObjectType& t) {
      return std::make_pair(t.alternate_flh_on_turret(), t.alternate_flh_apply_vehicle());
    });
    // The same test decides on the tag and picks the entries, so the tag appears exactly when the
    // list has something in it. Changing the test in only one place would break that.
    const auto has_alternate5 = [](const ObjectType& t) { return t.bound.weapon_offsets.alternate5.has_value(); };
    if (std::ranges::any_of(rules.objects, has_alternate5)) {
      sink.tag("helios-alternate-flh5-v1");
      // The value function dereferences the optional and so relies on being called only for types
      // that passed `has_alternate5`.
      const auto entries = rules_hash_entries::by_upper_id_of_types(
          rules.objects, has_alternate5, [](const ObjectType& t) { return *t.bound.weapon_offsets.alternate5; });
      h.write_u64(entries.size());
      for (const auto& [id, flh] : entries) {
        write_string(h, id);
        for (const std::int32_t value : flh) h.write_i32(value);
      }
    }
    const auto has_turrets = [](const ObjectType& t) { return t.extra_turret_count() > 0; };
    if (std::ranges::any_of(rules.objects, has_turrets)) {
      sink.tag("helios-unit-multi-turret-v1");
      const auto entries = rules_hash_entries::by_upper_id_of_types(
          rules.objects, has_turrets, [](const ObjectType& t) { return &t.bound.weapon_offsets; });
      // Each entry points to the type's whole offsets record, but only the three fields below are
      // written. A new field in that record does not count until it is added here.
      h.write_u64(entries.size());
      for (const auto& [id, offsets] : entries) {
        write_string(h, id);
        h.write_i32(offsets->extra_turret_count);
        h.write_i32(offsets->burst_per_turret);
        fold_form(h, offsets->extra_turret_offsets);
      }
    }
    sink.tag("helios-power-surplus-v1");
    hash_value(h, general.enable_power_surplus);
    h.write_i32(general.power_surplus);
    h.write_i32(general.power_surplus_scale_to_drain_amount);
  }

  // The general values after the Helios tail are not held in their hashed
  // form yet. The art catalogs follow; one not bound yet folds as empty.
  animation_sequence::hash_catalog(rules.sequence_catalog, h);
  // The entries go out in the container's own iteration order. Nothing sorts them here, so that
  // order must be the same on every run for the digest to be stable.
  h.write_u64(rules.unit_shp_read_states.size());
  for (const auto& [id, state] : rules.unit_shp_read_states) {
    write_string(h, id);
    fold_form(h, state);
  }
  (rules.effect_assets ? *rules.effect_assets : effect_asset_catalog::EffectAssetCatalog{}).hash(h);
  (rules.voxel_assets ? *rules.voxel_assets : voxel_asset_catalog::VoxelAssetCatalog{}).hash(h);
  rules.model_plan.hash(h);
  // The empty catalog has a name so that `buildups` can refer to either catalog without a copy and
  // stay valid for the lines below.
  const rubble_catalogs::BuildupAssetCatalog no_buildups;
  const rubble_catalogs::BuildupAssetCatalog& buildups = rules.buildup_assets ? *rules.buildup_assets : no_buildups;
  hash_value(h, buildups.controls);
  // The controls are always written, but the sell rates only when there are some, so an empty set
  // adds no zero count.
  if (!buildups.sell_rates.empty()) hash_value(h, buildups.sell_rates);
  // A rubble art's entry is found again from its two names, so the names
  // stand for it.
  const auto rubble = rules.building_rubble_arts();
  h.write_u64(rubble.size());
  for (const auto& [name, art] : rubble) {
    write_string(h, name);
    hash_value(h, std::tie(art->admitted, art->art.image_id, art->art.art_id, art->first_frame, art->last_frame));
  }
  (rules.terrain_assets ? *rules.terrain_assets : terrain_asset_catalog::TerrainAssetCatalog{}).hash(h);
  (rules.alpha_images ? *rules.alpha_images : alpha_image_assets::AlphaImageCatalog{}).hash_declared_pictures(h);

  sink.tag("art-smudge-config-v2");
  smudge_frame_dims::fold_smudge_anim_dims(rules.art(), h);
  sink.tag("art-projectile-config-v4");
  std::vector<std::pair<std::string_view, const projectile_type::ProjectileType*>> projectile_art;
  projectile_art.reserve(rules.projectiles.size());
  for (const projectile_type::ProjectileType& projectile : rules.projectiles)
    projectile_art.emplace_back(projectile.name, &projectile);
  const auto by_projectile = rules_hash_entries::by_upper_id(projectile_art);
  h.write_u64(by_projectile.size());
  for (const auto& [id, p] : by_projectile) {
    write_string(h, id);
    // A tuple folds its members one after another with no count or separator, so the grouping into
    // four calls leaves no trace in the digest. The order of the fields does count.
    fold_form(h, std::tie(p->image, p->shp_loads, p->voxel_load, p->voxel, p->theater, p->new_theater, p->inviso));
    fold_form(h, std::tie(p->inverse_rotates, p->flat, p->anim_palette, p->color_scheme_index));
    fold_form(h, std::tie(p->use_line_trail, p->line_trail_color, p->line_trail_color_decrement));
    fold_form(h, std::tie(p->anim_low, p->anim_high, p->anim_rate, p->spawn_delay, p->trailer));
  }
  // Opens the voice lists further down. While Onyx plays, the promotion sounds with their own tag
  // come between this tag and those lists.
  sink.tag("resolved-type-sound-lists-v4");
  if (rules.onyx_plays) {
    const auto promoted = per_type_keys(rules, [](const ObjectType& t) {
      // One promotion sound is enough to list the type. Both slots are then written, so a sound in
      // the first slot differs from the same sound in the second.
      return t.bound.sounds.promotion_sounds[0].has_value() || t.bound.sounds.promotion_sounds[1].has_value();
    });
    if (!promoted.empty()) {
      sink.tag("onyx-type-promotion-sounds-v1");
      write_per_type_map(h, promoted, [](const ObjectType& t) {
        return std::tie(t.bound.sounds.promotion_sounds[0], t.bound.sounds.promotion_sounds[1]);
      });
    }
  }
  // The three general sound names are not held in their hashed form yet.
  // The types' resolved voice lists: a type the sound binding has not
  // reached holds none.
  static const type_sound_references::ObjectTypeSounds kUnbound;
  write_per_type_map(h, per_type_keys(rules, every_type), [&rules](const ObjectType& t) {
    // The type's place in the object list, taken from its address. This works because
    // per_type_keys keeps pointers into `rules.objects`; a copied type would give a meaningless
    // index.
    const auto index = static_cast<std::size_t>(&t - rules.objects.data());
    // The sounds run parallel to the objects but may be fewer. With 10 types and 6 sound records,
    // type 7 takes `kUnbound`, which is static so that the references returned below stay valid.
    const auto& own = index < rules.object_type_sounds.size() ? rules.object_type_sounds[index] : kUnbound;
    const auto& voices = t.bound.sounds;
    // The fields alternate between the two sources, and their sequence is part of the hashed form,
    // so they cannot be regrouped by source without changing the digest.
    return std::tie(own.voice_select, own.voice_select_enslaved, voices.voice_move, voices.voice_enter,
                    voices.voice_capture, voices.voice_harvest, own.voice_select_deactivated, own.voice_special_attack,
                    own.voice_feedback, voices.voice_attack, voices.voice_attack_overrides);
  });
  // The buildings' launch heights.
  std::vector<std::pair<std::string_view, std::int32_t>> launch_heights;
  for (const ObjectType& type : rules.objects) {
    if (type.category == ObjectCategory::Building)
      launch_heights.emplace_back(type.id, rules.building_launch_height(type));
  }
  write_named(h, rules_hash_entries::upper_id_map(launch_heights));

  // The settings fold the recharge times as well, which the simulation
  // reads.
  sink.tag(rules_hash_entries::kAirstrikeSettingsTag);
  hash_value(h, general.airstrike_abort_sound);
  hash_value(h, general.airstrike_attack_voice);
  h.write_i32(general.airstrike_line_z_adjust);
  write_per_type_map(h, per_type_keys(rules, every_type),
                     [](const ObjectType& t) -> const auto& { return t.projected.airstrike; });

  sink.tag("radial-fire-segments-v1");
  write_per_type_map(h, per_type_keys(rules, every_type),
                     [](const ObjectType& t) { return t.projected.radial_fire_segments; });

  sink.tag("voxel-recoil-config-v1");
  // Written in plain object order with neither count nor IDs, so the order of the types counts
  // here. Types with equal keys each write their values, where a per-type map keeps only the last.
  for (const ObjectType& type : rules.objects) {
    const recoil::RecoilConfig& recoil = type.projected.recoil;
    hash_value(h, recoil.enabled);
    // The control parameters are written whether or not recoil is enabled, so changing them on a
    // type without recoil still changes the digest.
    for (const recoil::RecoilControl& control : recoil.controls()) {
      for (const std::int32_t value : control.parameters()) h.write_i32(value);
    }
  }

  sink.tag("gunner-turret-config-v1");
  write_per_type_map(h, per_type_keys(rules, every_type), [](const ObjectType& t) {
    return std::tie(t.projected.gunner_turrets.gunner, t.transport.ifv_mode, t.projected.turret_count,
                    t.projected.gunner_turrets);
  });

  sink.tag("art-weapon-flh-v2");
  std::vector<std::pair<std::string_view, const ObjectType*>> fire_types;
  fire_types.reserve(rules.objects.size());
  for (const ObjectType& type : rules.objects) fire_types.emplace_back(type.id, &type);
  const auto fire_positions = rules_hash_entries::upper_id_map(fire_types);
  h.write_u64(fire_positions.size());
  for (const auto& [id, type] : fire_positions) {
    write_string(h, id);
    // The whole turret offset counts only while Helios plays.
    const art_data::ArtEntry* entry = rules.art().get(type->image);
    // The art entry is looked up by the image name first and by the type's ID second. If neither
    // is found, a default coordinate is written, so the record keeps its shape.
    if (entry == nullptr) entry = rules.art().get(type->id);
    hash_value(h, entry != nullptr ? entry->effective_turret_offset(rules.helios_plays) : art_data::Coord3{});
    h.write_u64(type->weapon_record_count());
    for (std::size_t slot = 0; slot < type->weapon_record_count(); ++slot) {
      const auto index = static_cast<std::int32_t>(slot);
      // Each slot writes two positions, the normal one and the elite one. Without an elite weapon
      // the second call has the same arguments, so the position is repeated and 2 slots give 4
      // positions in any case.
      hash_value(h, type->weapon_flh(index, false));
      hash_value(h, type->weapon_flh(index, type->elite_weapon_at(slot).has_value()));
    }
    // The flag tells whether the alternate offset follows. A type that is not open-topped writes 0
    // and its alternate offset is ignored.
    h.write_i64(type->transport.open_topped ? 1 : 0);
    if (type->transport.open_topped) hash_value(h, type->bound.weapon_offsets.alternate);
  }
  hash_building_body_config(rules, h);
  hash_building_slot_config(rules, h);
  // The two calls above write their tags to the hasher directly, past the sink, so the names are
  // added to the diagnostic list by hand. They must follow any change to those tags or to the
  // order of the calls. Without a list only the hasher is fed.
  if (sink.tags != nullptr) {
    sink.tags->emplace_back(rules_hash_entries::kBuildingBodyConfigTag);
    sink.tags->emplace_back("building-slot-config-v1");
  }
}

}  // namespace rules::ruleset::config_hash::digest_sections
