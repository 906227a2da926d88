/*
 * Gathers what a rule set's effects need from the asset store and lists the animation names its
 * rules refer to. EffectAssetCatalog::bind makes three independent passes, over palettes, particle
 * images and overlays, and leaves out what does not load instead of failing. The finished catalog
 * can be folded into a state hash, and its overlay records answer overlay_admitted, which loads a
 * shape itself when an overlay has no record. Separately, anim_class_roots collects names through
 * a set, and tolerant_anim_class_roots extends that list with building and turret animations the
 * rule set does not list.
 */
#include "rules/effect_asset_catalog.h"

#include <vector>

#include "assets/asset_manager/asset_store.h"
#include "rules/art_data/building_anim.h"
#include "rules/art_data/image_names.h"
#include "rules/native_processing/type_projections.h"
#include "rules/overlay_types.h"
#include "rules/retail_sources/folder_files.h"
#include "rules/ruleset/rule_set.h"
#include "util/ascii.h"
#include "util/log.h"

namespace rules::effect_asset_catalog {

namespace {

constexpr std::string_view kTarget = "rules::effect_asset_catalog";
// These bytes go into the state hash, so changing the text changes the hash of any catalog with an
// admitted overlay picture.
constexpr std::string_view kOverlayAdmissionTag = "overlay-picture-admission-v1";
// The first count that does not fit in 16 bits: 65535 passes, 65536 is refused.
constexpr std::uint32_t kFrameCountLimit = 65536;
// Overlay records are keyed by a std::uint8_t, so indices 0 to 255 are the ones that can be
// stored.
constexpr std::uint32_t kOverlayIndexLimit = 256;

using Bytes = std::span<const std::uint8_t>;

// The frame count an effect image's file gives, if any.
std::optional<std::uint32_t> effect_frames(const ruleset::RuleSet& rules,
                                           const assets::asset_manager::AssetStore& store,
                                           const anim_binding::AnimAssetContext& context, const std::string& name) {
  // A picture declared in the art data settles the matter: if its header does not read, the result
  // is empty and the candidate files below are not tried.
  const art_data::ArtRegistry& art = rules.art();
  if (const auto declared = art.declared_entry(name); declared && declared->second->picture) {
    const auto header = art.picture_header(declared->first, *declared->second->picture, store, context.theater);
    // The limit keeps the narrowing to 16 bits in bind from wrapping; a count of 65536 would
    // otherwise be stored as 0.
    if (!header || header->frames >= kFrameCountLimit) return std::nullopt;
    return header->frames;
  }
  const art_data::ResolvedObjectArt resolved = art.resolve_object_art(name, name);
  const std::vector<std::string> candidates = art_data::effect_shp_candidates(
      context.skip_loads, &art, name, resolved.image_id, context.theater_extension, context.theater);
  // The first candidate present in the store decides. Missing files are skipped, but a file with a
  // bad header ends the search, so a later candidate never stands in for it.
  for (const std::string& candidate : candidates) {
    const auto bytes = store.get_ref(candidate);
    if (!bytes) continue;
    const auto frames = assets::shp_file::ShpFile::frame_count_from_bytes(*bytes);
    if (!frames) {
      util::log::warn(kTarget,
                      "Authoritative effect asset [{}] ({}) has an invalid SHP header: {}; consumers will use their "
                      "fallback",
                      name, candidate, frames.error().message());
      return std::nullopt;
    }
    return *frames;
  }
  util::log::warn(kTarget, "Authoritative effect asset [{}] is missing; consumers will use their fallback", name);
  return std::nullopt;
}

}  // namespace

// With shadow mode 1 and shadows not already excluded, 9 frames give 4 and a single frame stays 1,
// so a non-empty image never drops to 0. Any other mode returns the count unchanged.
std::uint16_t available_effect_anim_frame_count(std::uint16_t frames, bool no_shadow_frames,
                                                std::uint32_t shadow_mode) {
  if (!no_shadow_frames && shadow_mode == 1 && frames >= 2) return static_cast<std::uint16_t>(frames / 2);
  return frames;
}

// Builds the catalog afresh from its arguments. The three passes share nothing but the rules and
// the store, and each writes its own member of the result.
EffectAssetCatalog EffectAssetCatalog::bind(const ruleset::RuleSet& rules,
                                            const overlay_types::OverlayTypeRegistry& overlays,
                                            const assets::asset_manager::AssetStore& store,
                                            const anim_binding::AnimAssetContext& context,
                                            std::string_view palette_suffix) {
  EffectAssetCatalog catalog;
  // Many types can name the same palette; the set makes each name load once, in sorted order
  // instead of type order.
  std::set<std::string> palettes;
  for (const object_type::ObjectType& type : rules.all_objects()) {
    if (type.custom_palette_name) palettes.insert(*type.custom_palette_name);
  }
  // Under Onyx each name loads its own file; otherwise the first type whose
  // palette loads decides for every name.
  for (const std::string& name : palettes) {
    if (rules.load_extra_building_palette(store, palette_suffix, name)) catalog.loaded_palettes.insert(name);
  }

  std::set<std::string> images;
  for (const particle_type::ParticleType& particle : rules.particle_types) {
    // Trimming and upper-casing before the insert makes " smoke" and "SMOKE" one image with one
    // entry. Lookups in frame_counts need the same form.
    const std::string_view trimmed = util::ascii::trim(particle.image);
    if (!trimmed.empty()) images.insert(util::ascii::uppercase(trimmed));
  }
  const art_data::ArtRegistry& art = rules.art();
  for (const std::string& name : images) {
    const auto frames = effect_frames(rules, store, context, name);
    if (!frames) continue;
    const art_data::AnimTypeRuntimeConfig* config = art.anim_runtime_config(name);
    // The second half counts as shadows only if the image has at least 2 frames, its animation
    // config asks for a shadow, and the name is not among the scheduler's animation types. An
    // image with no config keeps all its frames.
    const bool halves = *frames >= 2 && config != nullptr && config->shadow && !art.scheduler_anim_types.contains(name);
    const auto count = static_cast<std::uint16_t>(*frames);
    // With shadows, 9 frames are recorded as 9 and 4; without them, as 9 and 9.
    catalog.frame_counts.emplace(name,
                                 EffectAssetFrameCounts{count, halves ? static_cast<std::uint16_t>(count / 2) : count});
  }

  retail_sources::FolderFiles folder(store);
  // The index limit must be tested here because the cast below would turn index 256 into 0 and
  // look up the wrong overlay.
  for (std::uint32_t i = 0; i < overlays.len() && i < kOverlayIndexLimit; ++i) {
    const auto index = static_cast<std::uint8_t>(i);
    const auto name = overlays.name(index);
    if (!name) continue;
    const auto declared = overlays.declared_picture(*name, art);
    // An overlay without a declared picture gets no record, which sends overlay_admitted to the
    // store for it.
    if (!declared) continue;
    const auto header = art.picture_header(declared->first, *declared->second, store, context.theater);
    OverlayPicture picture;
    // Recorded for refused pictures too, and a header that does not read does not by itself
    // prevent admission.
    picture.header_read = header.has_value();
    const overlay_types::OverlayTypeFlags* flags = overlays.flags(index);
    // Overlays without flags and those marked cell_anim are refused, yet still get a record, so
    // overlay_admitted answers false without a load.
    picture.admitted = flags != nullptr && !flags->cell_anim;
    if (picture.admitted) {
      const std::vector<std::string> candidates =
          overlays.shp_candidates(*name, context.theater_extension, context.theater);
      // The views point into candidates, which must stay alive and unchanged until note_stand_in
      // returns.
      const std::vector<std::string_view> views(candidates.begin(), candidates.end());
      retail_sources::NotedFiles noted;
      // The name from the header is preferred; the declared file name serves when the header did
      // not read. The callback accepts a file only if it parses as a whole SHP.
      folder.note_stand_in(header ? std::string_view(header->name) : std::string_view(declared->second->file),
                           picture.header_read, views, noted,
                           [](Bytes retail) { return assets::shp_file::ShpFile::from_bytes(retail).has_value(); });
      if (!noted.empty()) picture.stand_in = *noted.begin();
    }
    catalog.overlay_pictures.emplace(index, std::move(picture));
  }
  return catalog;
}

// Both maps and the palette set iterate in key order, so equal catalogs hash alike however they
// were filled. The order and width of the writes are part of the hash value.
void EffectAssetCatalog::hash(util::state_hasher::StateHasher& hasher) const {
  // Each size goes before its entries, so the end of one group cannot be taken for the start of
  // the next.
  hasher.write_u64(frame_counts.size());
  for (const auto& [name, counts] : frame_counts) {
    util::state_hasher::hash_value(hasher, name);
    hasher.write_u16(counts.frames);
    hasher.write_u16(counts.available);
  }
  hasher.write_u64(loaded_palettes.size());
  for (const std::string& name : loaded_palettes) util::state_hasher::hash_value(hasher, name);
  // The overlay part, tag included, is written only if a picture is admitted. A catalog holding
  // just refused pictures therefore hashes like one with no overlay pictures at all.
  bool any_admitted = false;
  for (const auto& [index, picture] : overlay_pictures) any_admitted = any_admitted || picture.admitted;
  if (!any_admitted) return;
  hasher.write_u64(kOverlayAdmissionTag.size());
  hasher.write(
      std::span(reinterpret_cast<const std::uint8_t*>(kOverlayAdmissionTag.data()), kOverlayAdmissionTag.size()));
  // Refused pictures and the stand_in names stay out of the hash, although operator== compares
  // them.
  for (const auto& [index, picture] : overlay_pictures) {
    if (!picture.admitted) continue;
    hasher.write_u8(index);
    hasher.write_u8(picture.header_read ? 1 : 0);
  }
}

bool overlay_admitted(const overlay_types::OverlayTypeRegistry& overlays,
                      const std::map<std::uint8_t, OverlayPicture>& pictures,
                      const assets::asset_manager::AssetStore& store, std::uint32_t index,
                      const anim_binding::AnimAssetContext& context) {
  // The range test comes before the narrowing; index 256 would otherwise be answered as overlay 0.
  if (index >= overlays.len() || index >= kOverlayIndexLimit) return false;
  const auto id = static_cast<std::uint8_t>(index);
  const auto name = overlays.name(id);
  if (!name) return false;
  // A record is final, even a refusal; the store is asked only when there is none.
  if (const auto it = pictures.find(id); it != pictures.end()) return it->second.admitted;
  return load_overlay_shape(store, overlays, *name, context).has_value();
}

std::optional<std::pair<std::string, assets::shp_file::ShpFile>> load_overlay_shape(
    const assets::asset_manager::AssetStore& store, const overlay_types::OverlayTypeRegistry& overlays,
    std::string_view name, const anim_binding::AnimAssetContext& context) {
  // Candidates are tried in order, and one that is missing or does not parse gives way to the
  // next. This differs from effect_frames, where a bad file ends the search.
  for (const std::string& candidate : overlays.shp_candidates(name, context.theater_extension, context.theater)) {
    const auto bytes = store.get_ref(candidate);
    if (!bytes) continue;
    if (auto shp = assets::shp_file::ShpFile::from_bytes(*bytes)) return std::pair{candidate, std::move(*shp)};
  }
  return std::nullopt;
}

namespace {

// Added to the roots whatever the rules contain.
constexpr std::array<std::string_view, 9> kFixedRoots = {"XGRYMED1", "XGRYMED2", "XGRYSML1", "SGRYSMK1", "V3TAKOFF",
                                                         "V3TRAIL",  "NUKEBALL", "PSIWARN",  "SQDG"};

// The general animations read as single names, in their order.
constexpr std::array<std::string_view, 17> kGeneralAnims = {"Wake",
                                                            "Parachute",
                                                            "WarpOut",
                                                            "WarpAway",
                                                            "ChronoSparkle1",
                                                            "MoveFlash",
                                                            "IronCurtainInvokeAnim",
                                                            "ForceShieldInvokeAnim",
                                                            "ChronoPlacement",
                                                            "ChronoBlast",
                                                            "ChronoBlastDest",
                                                            "DominatorFirstAnim",
                                                            "DominatorSecondAnim",
                                                            "DrainAnimationType",
                                                            "ControlledAnimationType",
                                                            "PermaControlledAnimationType",
                                                            "OreTwinkle"};

// Collects names from the differently shaped rule fields. The overloads unwrap optionals, lists
// and pointers down to add_name, and an unset optional, a null pointer or an empty name adds
// nothing, so callers need no checks of their own.
class Roots {
 public:
  // Upper-casing first merges spellings that differ only in case, such as "Wake" and "WAKE".
  // Blanks are not trimmed.
  void add_name(std::string_view name) {
    if (!name.empty()) names_.insert(util::ascii::uppercase(name));
  }
  void add(const std::optional<std::string>& name) {
    if (name) add_name(*name);
  }
  void add(const std::optional<std::optional<std::string>>& name) {
    if (name) add(*name);
  }
  void add(const std::vector<std::string>& list) {
    for (const std::string& name : list) add_name(name);
  }
  void add(const std::optional<std::string>* name) {
    if (name != nullptr) add(*name);
  }
  void add(const std::vector<std::string>* list) {
    if (list != nullptr) add(*list);
  }
  // Copies the names out in the set's sorted order; the set itself stays filled.
  std::vector<std::string> take() { return {names_.begin(), names_.end()}; }

 private:
  std::set<std::string> names_;
};

}  // namespace

// Three separate switches widen the result: reads_onyx_way, npatch_plays and onyx_plays. Since the
// names end up in a set, the blocks below can be reordered without changing the outcome.
std::vector<std::string> anim_class_roots(const ruleset::RuleSet& rules, std::span<const std::string> animation_list) {
  Roots roots;
  const bool onyx_way = rules.reads_onyx_way;
  const rules_type_references::TypeReferenceFields& references = rules.type_references;
  if (onyx_way) {
    for (const auto& [name, super_weapon] : rules.super_weapons) roots.add(super_weapon.presentation.animation);
  }
  for (const warhead_type::WarheadType& warhead : rules.warheads) {
    roots.add(warhead.anim_list);
    // The warhead's own list counts in either mode; the fields below it count only when the rules
    // are read the Onyx way.
    if (!onyx_way) continue;
    if (const onyx_warhead::OnyxWarheadRules* onyx = warhead.onyx_combat()) {
      roots.add(onyx->combat.temporal_warp_away);
      roots.add(onyx->combat.pre_impact_anim);
      roots.add(onyx->combat.inf_death_anim);
    }
  }
  if (onyx_way) {
    for (const object_type::ObjectType& type : rules.all_objects()) {
      if (type.emp_rules()) roots.add(type.emp_rules()->sparkles);
      if (type.self_attach_effect()) roots.add(type.self_attach_effect()->animation);
    }
    roots.add(references.pointer("EMPulseSparkles"));
  }
  for (const weapon_type::WeaponType& weapon : rules.weapons) {
    roots.add(weapon.anim);
    roots.add(weapon.assault_anim);
    roots.add(weapon.occupant_anim);
  }
  for (const projectile_type::ProjectileType& projectile : rules.projectiles) roots.add(projectile.trailer);
  for (const object_type::ObjectType& type : rules.all_objects()) roots.add(type.aircraft_trailer().animation);
  for (std::uint32_t kind = 0; kind < ruleset::general::kDeathKinds; ++kind) {
    roots.add(rules.general.infantry_death_anim(kind));
  }
  for (const object_type::ObjectType& type : rules.all_objects()) {
    roots.add(type.explosion);
    roots.add(type.destroy_anim);
    roots.add(type.debris_anims);
    roots.add(type.dead_bodies);
    roots.add(type.deploying_anim);
  }
  roots.add(references.list("DeadBodies"));
  roots.add(references.list("OnFire"));
  roots.add(references.pointer("BarrelExplode"));
  for (const voxel_anim_type::VoxelAnimType& anim : rules.voxel_anim_types) {
    roots.add(anim.bounce_anim);
    roots.add(anim.expire_anim);
  }
  // Unlike the fixed roots, this name counts only if the rule set lists it as an animation.
  if (rules.animation_names.contains("FIRE3")) roots.add_name("FIRE3");
  for (std::string_view key : kGeneralAnims) roots.add(references.pointer(key));
  if (rules.npatch_plays) roots.add(references.pointer("VehicleParachute"));
  if (rules.onyx_plays) {
    for (std::size_t side = 0; side < rules.allocated_sides().size(); ++side) {
      if (const auto override = rules.side_parachute_override(static_cast<std::int32_t>(side))) roots.add(*override);
    }
    // The roots are a set: the records' order does not matter.
    for (const auto& [country, record] : rules.registry.country_records) roots.add(record.paradrop.parachute_anim);
    for (const object_type::ObjectType& type : rules.all_objects()) {
      roots.add(type.techno_combat().presentation.parachute_anim);
    }
  }
  for (const std::int32_t index : rules.powerups.anim_indices) {
    // A negative index names no animation and must be dropped before the cast to std::size_t,
    // which would make it a huge position.
    if (index < 0) continue;
    const auto key =
        native_processing::type_projections::anim_type_runtime_key(animation_list, static_cast<std::size_t>(index));
    // The key is a variant, and the generic visitor turns whichever alternative it holds into a
    // string view.
    if (key) std::visit([&](const auto& name) { roots.add_name(std::string_view(name)); }, *key);
  }
  for (std::string_view name : kFixedRoots) roots.add_name(name);
  return roots.take();
}

std::vector<std::string> tolerant_anim_class_roots(const ruleset::RuleSet& rules,
                                                   std::span<const std::string> animation_list) {
  std::vector<std::string> roots = anim_class_roots(rules, animation_list);
  // Appended names keep their spelling and are not checked against what is already in the list, so
  // the result as a whole is neither sorted nor free of repeats.
  auto append = [&](std::string_view name) {
    if (!rules.animation_names.contains(std::string(name))) roots.emplace_back(name);
  };
  for (const std::string& name : anim_binding::building_anim_roots(rules.art())) append(name);
  for (const object_type::ObjectType& type : rules.all_objects()) {
    const art_data::BuildingTurretAnimKeys keys{type.combat.turret_anim, type.combat.turret_anim_damaged,
                                                type.combat.turret_anim_is_voxel};
    // This test must stay ahead of the dereference of turret_anim below, which relies on a config
    // being given only when that name is set. The damaged animation is optional and has its own
    // check.
    if (!art_data::shp_turret_anim_config(keys)) continue;
    append(*type.combat.turret_anim);
    if (type.combat.turret_anim_damaged) append(*type.combat.turret_anim_damaged);
  }
  return roots;
}

// An unbound root is not an error: the total is reported once at info level, and a total of 0 logs
// nothing.
void log_unbound_combat_explosion_roots(std::uint32_t unbound) {
  if (unbound == 0) return;
  util::log::info(kTarget, "{} AnimClass animation root(s) did not bind and will draw nothing", unbound);
}

}  // namespace rules::effect_asset_catalog
