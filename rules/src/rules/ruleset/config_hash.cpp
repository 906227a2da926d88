/*
 * Reduces a rule set to 64-bit digests, one for the simulation configuration and one for the asset
 * files behind it. The simulation digest comes from feed_simulation_config, which passes a single
 * DigestSink through five section functions; the first of them, feed_core, is defined here. The
 * same feed can record its tags, which shows which sections a rule set folded. The file digest and
 * the list of folder files read the same catalogs and share drawn_anim_names. The sequence of
 * writes is part of each digest, so adding, dropping or moving a write changes the values and
 * makes them differ from stored ones.
 */
#include "rules/ruleset/config_hash.h"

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
#include "rules/rules_hash_entries.h"
#include "rules/ruleset/config_hash_sections.h"
#include "rules/smudge_frame_dims.h"
#include "rules/terrain_asset_catalog.h"
#include "rules/voxel_asset_catalog.h"

namespace rules::ruleset::config_hash {

namespace digest_sections {

// The opening and the core rules.
void feed_core(const RuleSet& rules, DigestSink& sink) {
  // Sections come in two kinds. Some are folded for every rule set, even with empty data; others
  // sit behind a condition and leave out their tag as well as their data when it fails. Moving a
  // section from one kind to the other changes digests.
  StateHasher& h = sink.hasher;
  const general::GeneralRules& general = rules.general;

  sink.tag("rules-simulation-config-v34");
  h.write_u64(rules.source_ini_hash);

  // Both parts are needed: with helios_plays set and an empty list, neither tag nor list is
  // written.
  if (rules.helios_plays && !rules.ai_target_types.empty()) {
    sink.tag("helios-ai-target-types-v1");
    hash_value(h, rules.ai_target_types);
  }

  sink.tag("independent-high-bridge-deck-v6");

  const sections::GeneralBuildingTypes& buildings = rules.building_types;
  // One filled field is enough to open the section, and then all four are folded, so each keeps
  // its place. For playable_countries being given is what counts, even if the list in it is empty.
  if (rules.npatch_plays && (!buildings.side_gate_one.empty() || !buildings.side_gate_two.empty() ||
                             !buildings.overlay_walls.empty() || buildings.playable_countries.has_value())) {
    sink.tag("npatch-side-features-v2");
    hash_value(h, buildings.side_gate_one);
    hash_value(h, buildings.side_gate_two);
    hash_value(h, buildings.overlay_walls);
    hash_value(h, buildings.playable_countries);
  }

  if (!general.ai_hate_delays.empty()) {
    sink.tag("ai-hate-delays-v1");
    hash_value(h, general.ai_hate_delays);
  }

  sink.tag("drain-money-controls-v1");
  h.write_i32(general.drain_money_frame_delay);
  h.write_i32(general.drain_money_amount);
  hash_value(h, rules.land.rows);

  // The global sounds that the rules passes keep, in their reading order,
  // the mind-control ones apart: three names, then an array of three, then,
  // only under the retail launch (which alone reads it), the drop sound.
  sink.tag("global-sound-references-v1");
  for (const std::optional<std::string>* sound :
       {&general.gui_build_sound, &general.gui_tab_sound, &general.bomb_ticking_sound}) {
    hash_value(h, *sound);
  }
  // This count is written by hand and must match the number of pointers in the next loop. The
  // three sounds before it have no count.
  h.write_u64(3);
  for (const std::optional<std::string>* sound :
       {&general.bomb_attach_sound, &general.psychic_reveal_activate_sound, &general.building_slam}) {
    hash_value(h, *sound);
  }
  // Without du2_mode the drop sound stays out, so two rule sets that differ only there get the
  // same digest.
  if (rules.du2_mode) hash_value(h, general.building_drop);
  sink.tag("mind-control-sound-references-v1");
  for (const std::optional<std::string>& sound : rules.mind_control.sounds) hash_value(h, sound);
  write_per_type_map(h, per_type_keys(rules, every_type),
                     [](const ObjectType& t) -> const auto& { return t.mind_cleared_sound(); });

  sink.tag("infantry-sequence-bank-v1");
  // The second lambda dereferences the optional bank, so it is valid just for types that the first
  // lambda accepts.
  write_upper_id_list(
      h, rules.objects, [](const ObjectType& t) { return t.bound.infantry_sequence_bank.has_value(); },
      [](const ObjectType& t) { return &*t.bound.infantry_sequence_bank; });

  sink.tag("powerups-v1");
  hash_value(h, rules.powerups.weights);
  hash_value(h, rules.powerups.anim_indices);
  hash_value(h, rules.powerups.over_water);
  hash_value(h, rules.powerups.magnitudes);

  sink.tag("threat-coefficients-v1");
  hash_value(h, general.threat_coefficients.values);
  // The trailing return type makes the lambda hand back a reference to the type's own values; a
  // plain auto return would copy them.
  write_per_type_map(h, per_type_keys(rules, every_type),
                     [](const ObjectType& t) -> const auto& { return t.projected.threat_coefficients.values; });

  sink.tag("attack-cursor-disguise-v1");
  hash_value(h, general.attack_cursor_on_disguise);
  sink.tag("allow-shrouded-subterannean-moves-v1");
  hash_value(h, general.allow_shrouded_subterannean_moves);

  std::vector<std::string_view> civilians;
  // The category test comes with the flag: a building marked civilian is not listed and cannot
  // open the section by itself.
  for (const ObjectType& type : rules.objects) {
    if (type.category == ObjectCategory::Infantry && type.projected.civilian) civilians.push_back(type.id);
  }
  if (!civilians.empty()) {
    sink.tag("infantry-civilian-v1");
    write_sorted_names(h, std::move(civilians));
  }

  const auto theft = rules_hash_entries::infantry_theft_flags(rules.objects);
  if (!theft.empty()) {
    sink.tag("infantry-theft-flags-v1");
    h.write_u64(theft.size());
    for (const auto& [id, thief, vehicle_thief] : theft) {
      write_string(h, id);
      hash_value(h, thief);
      hash_value(h, vehicle_thief);
    }
  }

  // The pairs hold views and pointers into rules.warheads, so nothing is copied and the warheads
  // must stay in place until the section is written.
  std::vector<std::pair<std::string_view, const warhead_type::WarheadWeb*>> webs;
  for (const warhead_type::WarheadType& warhead : rules.warheads) {
    if (warhead.web) webs.emplace_back(warhead.name, &*warhead.web);
  }
  // The web-immune types by their category, then the animation of webbed
  // infantry.
  const auto immune = rules_hash_entries::by_upper_id_of_types(
      rules.objects, [](const ObjectType& t) { return t.behaviour.is_web_immune; },
      [](const ObjectType& t) { return t.category; });
  const std::optional<std::string>& webbed = *rules.type_references.pointer("WebbedInfantry");
  // Any one of the three opens the section, and then all three parts are written. If only the
  // webbed animation is set, the web and immune lists are still folded ahead of it, both empty.
  if (!webs.empty() || !immune.empty() || webbed) {
    sink.tag("lg-webs-v1");
    const auto sorted = rules_hash_entries::by_upper_id(webs);
    h.write_u64(sorted.size());
    for (const auto& [id, web] : sorted) {
      write_string(h, id);
      hash_value(h, web->webby);
      h.write_i32(web->duration);
      h.write_i32(web->duration_variation);
      h.write_i32(web->radius);
    }
    write_named(h, immune);
    hash_value(h, webbed);
  }
  // This receives the hasher and not the sink, so a tag folded inside it cannot show up in
  // simulation_config_tags.
  rules.overlays->hash_configuration(h);

  sink.tag("object-crush-sounds-v1");
  write_per_type_map(h, per_type_keys(rules, every_type),
                     [](const ObjectType& t) -> const auto& { return t.projected.crush_sound; });

  sink.tag("building-foundation-v1");
  std::vector<std::pair<std::string_view, const foundation::Foundation*>> foundations;
  // Only buildings enter this map, and the pointers refer to the foundations inside rules.objects.
  for (const ObjectType& type : rules.objects) {
    if (type.category == ObjectCategory::Building) foundations.emplace_back(type.id, &type.projected.foundation);
  }
  write_named(h, rules_hash_entries::stored_id_map(foundations));

  const auto explicit_empty = rules_hash_entries::category_key_list(
      rules.objects, [](const ObjectType& t) { return t.ownership.required_houses_given_but_empty; });
  if (!explicit_empty.empty()) {
    sink.tag("required-houses-explicit-empty-v1");
    rules_hash_entries::fold_category_keys(h, explicit_empty);
  }

  std::vector<std::string_view> degenerate;
  for (const projectile_type::ProjectileType& projectile : rules.projectiles) {
    if (projectile.degenerates) degenerate.push_back(projectile.name);
  }
  if (!degenerate.empty()) {
    sink.tag("projectile-degenerates-v1");
    write_sorted_names(h, std::move(degenerate));
  }

  sink.tag("gattling-v1");
  // The tuple holds references into the type, not copies. The flag is folded before the stage
  // block, also for types that are not gattlings.
  write_per_type_map(h, per_type_keys(rules, every_type), [](const ObjectType& t) {
    return std::tie(t.projected.is_gattling, t.projected.gattling_stages.block);
  });

  sink.tag("country-parent-v1");
  const CountrySideRegistry& registry = rules.registry;
  h.write_u64(registry.country_names.size());
  for (std::size_t i = 0; i < registry.country_names.size(); ++i) {
    const std::string& name = registry.country_names[i];
    write_string(h, name);
    // The house records may be fewer than the country names, so the index is checked first. With
    // five names and three records, countries 3 and 4 fold as having no parent.
    const std::optional<std::string> parent =
        i < registry.country_house_names.size() ? registry.country_house_names[i].parent : std::nullopt;
    hash_value(h, parent);
    // The record's own name: the registry keeps it as the listed name.
    write_string(h, name);
  }

  sink.tag("country-starting-veterancy-v1");
  write_named(h, country_entries(rules, [](const CountryRecord& r) { return &r.veterancy; }));

  sink.tag("skirmish-colors-v1");
  h.write_u8(rules.skirmish_colors.unlimited ? 1 : 0);
  hash_value(h, rules.skirmish_colors.extra_entries);
  h.write_u8(rules.skirmish_colors.extra_count);
}

}  // namespace digest_sections

namespace {

using digest_sections::write_string;
using object_type::ObjectType;
using util::state_hasher::hash_value;

// The animation names whose art the file inputs certify: the rule set's
// animation list, then the animations every object type names.
std::vector<std::string> drawn_anim_names(const RuleSet& rules) {
  // Duplicates are kept: a name in the animation list that is also some type's explosion appears
  // twice. file_inputs_hash and file_input_folder_files both start from this list, so a new source
  // of names added here reaches the digest and the file list together.
  std::vector<std::string> names(rules.animation_names.begin(), rules.animation_names.end());
  for (const ObjectType& type : rules.objects) {
    for (const std::vector<std::string>* list : {&type.explosion, &type.destroy_anim, &type.debris_anims}) {
      names.insert(names.end(), list->begin(), list->end());
    }
  }
  return names;
}

}  // namespace

void DigestSink::tag(std::string_view text) {
  rules_hash_entries::fold_tag(hasher, text);
  // Recording is optional. The pointer stays null when only the hash is wanted, and the hasher
  // gets the same input either way.
  if (tags != nullptr) tags->emplace_back(text);
}

// Unlike tag, this folds the text with write_string. The two are not interchangeable, because the
// way the text enters the hasher is part of the digest.
void DigestSink::string_tag(std::string_view text) {
  write_string(hasher, text);
  if (tags != nullptr) tags->emplace_back(text);
}

void feed_simulation_config(const RuleSet& rules, DigestSink& sink) {
  // The five calls share one hasher, so their order is as much a part of the digest as the writes
  // inside them.
  digest_sections::feed_core(rules, sink);
  digest_sections::feed_country_side_helios(rules, sink);
  digest_sections::feed_onyx_armor_terrain(rules, sink);
  digest_sections::feed_type_order(rules, sink);
  digest_sections::feed_npatch_fixes_art(rules, sink);
}

std::uint64_t simulation_config_hash(const RuleSet& rules) {
  DigestSink sink;
  feed_simulation_config(rules, sink);
  return sink.hasher.finish();
}

std::vector<std::string> simulation_config_tags(const RuleSet& rules) {
  std::vector<std::string> tags;
  DigestSink sink;
  // The pointer must be set before the feed starts. The hash is then computed in full and dropped,
  // which is why the tags follow exactly the conditions that simulation_config_hash meets.
  sink.tags = &tags;
  feed_simulation_config(rules, sink);
  return tags;
}

std::uint64_t file_inputs_hash(const RuleSet& rules) {
  DigestSink sink;
  StateHasher& h = sink.hasher;
  sink.tag("rules-file-inputs-v1");
  // An unbound catalog folds as an empty one.
  const rubble_catalogs::BuildupAssetCatalog no_buildups;
  // Both arms are lvalues of the same type, so this binds a reference and copies no catalog. The
  // named empty catalog has to live as long as the reference.
  const rubble_catalogs::BuildupAssetCatalog& buildups = rules.buildup_assets ? *rules.buildup_assets : no_buildups;
  hash_value(h, buildups.controls);
  // Empty sell rates write nothing at all, not even a count.
  if (!buildups.sell_rates.empty()) hash_value(h, buildups.sell_rates);
  (rules.terrain_assets ? *rules.terrain_assets : terrain_asset_catalog::TerrainAssetCatalog{}).hash(h);
  (rules.rubble_assets ? *rules.rubble_assets : rubble_catalogs::RubbleAssetCatalog{}).fold_admissions(h);
  sink.tag("overlay-admission-v1");
  const std::map<std::uint8_t, effect_asset_catalog::OverlayPicture> no_pictures;
  // Without an effect catalog the count below is 0 and the loop does nothing.
  const auto& pictures = rules.effect_assets ? rules.effect_assets->overlay_pictures : no_pictures;
  h.write_u64(pictures.size());
  for (const auto& [index, picture] : pictures) {
    h.write_u8(index);
    hash_value(h, picture.stand_in);
    hash_value(h, picture.header_read);
    hash_value(h, picture.admitted);
  }
  (rules.voxel_assets ? *rules.voxel_assets : voxel_asset_catalog::VoxelAssetCatalog{}).hash(h);
  const std::vector<std::string> names = drawn_anim_names(rules);
  smudge_frame_dims::fold_anim_frame_bounds(rules.art(), names, h);
  // The rule set holds no special animation names yet.
  h.write_i64(0);
  smudge_frame_dims::fold_smudge_frame_classes(rules.art(), h);
  if (rules.onyx_plays) {
    sink.tag("onyx-particle-alpha-images-v1");
    // The set sorts the names and drops repeats, so neither the order of the particles nor two
    // particles sharing an image affects the digest. Names that differ only in case count as two.
    std::set<std::string_view> alpha_images;
    for (const particle_type::ParticleType& particle : rules.particle_types) {
      if (!particle.alpha_image.empty()) alpha_images.insert(particle.alpha_image);
    }
    h.write_u64(alpha_images.size());
    for (std::string_view name : alpha_images) write_string(h, name);
  }
  return h.finish();
}

std::vector<std::string> file_input_folder_files(const RuleSet& rules) {
  const std::vector<std::string> names = drawn_anim_names(rules);
  auto files = smudge_frame_dims::anim_folder_files(rules.art(), names, std::nullopt);
  // The explicit std::string lets the helper take containers of strings or of views. Each catalog
  // is tested before its call, so an unbound one adds no files.
  const auto add_all = [&files](const auto& noted) {
    for (const auto& name : noted) files.insert(std::string(name));
  };
  if (rules.buildup_assets) add_all(rules.buildup_assets->input_files);
  if (rules.terrain_assets) add_all(rules.terrain_assets->input_files);
  if (rules.rubble_assets) add_all(rules.rubble_assets->input_files);
  if (rules.effect_assets) {
    for (const auto& [index, picture] : rules.effect_assets->overlay_pictures) {
      if (picture.stand_in) files.insert(*picture.stand_in);
    }
  }
  if (rules.voxel_assets) add_all(rules.voxel_assets->input_files);
  if (rules.onyx_plays && rules.alpha_images && !rules.alpha_images->game_folder_sources.empty()) {
    for (const particle_type::ParticleType& particle : rules.particle_types) {
      // Only images with an entry in game_folder_sources count here, and the mapped source is
      // added, not the image name. file_inputs_hash is wider: it folds every non-empty alpha image
      // name.
      const auto found = rules.alpha_images->game_folder_sources.find(particle.alpha_image);
      if (found != rules.alpha_images->game_folder_sources.end()) files.insert(found->second);
    }
  }
  return {files.begin(), files.end()};
}

util::Result<> check_saved_rules_hash(std::uint64_t stored, std::uint64_t current) {
  if (stored != current) {
    // The width of 18 includes the 0x prefix, so both values print with 16 digits: 255 becomes
    // 0x00000000000000ff. Equal hashes return an empty, successful result.
    return util::fail("saved game rules hash mismatch: saved {:#018x}, current {:#018x}", stored, current);
  }
  return {};
}

}  // namespace rules::ruleset::config_hash
