#include "rules/effect_asset_catalog.h"

#include <vector>

#include "assets/asset_manager/asset_store.h"
#include "rules/art_data/image_names.h"
#include "rules/overlay_types.h"
#include "rules/retail_sources/folder_files.h"
#include "rules/ruleset/rule_set.h"
#include "util/ascii.h"
#include "util/log.h"

namespace rules::effect_asset_catalog {

namespace {

constexpr std::string_view kTarget = "rules::effect_asset_catalog";
constexpr std::string_view kOverlayAdmissionTag = "overlay-picture-admission-v1";
constexpr std::uint32_t kFrameCountLimit = 65536;
constexpr std::uint32_t kOverlayIndexLimit = 256;

using Bytes = std::span<const std::uint8_t>;

void hash_text(util::state_hasher::StateHasher& hasher, std::string_view text) {
  util::state_hasher::hash_value(hasher, text);
}

std::optional<std::string> first_shp(const assets::asset_manager::AssetStore& store,
                                     const std::vector<std::string>& candidates) {
  for (const std::string& candidate : candidates) {
    const auto bytes = store.get_ref(candidate);
    if (bytes && assets::shp_file::ShpFile::from_bytes(*bytes)) return candidate;
  }
  return std::nullopt;
}

// The frame count an effect image's file gives, if any.
std::optional<std::uint32_t> effect_frames(const ruleset::RuleSet& rules,
                                           const assets::asset_manager::AssetStore& store,
                                           const anim_binding::AnimAssetContext& context, const std::string& name) {
  const art_data::ArtRegistry& art = rules.art();
  if (const auto declared = art.declared_entry(name); declared && declared->second->picture) {
    const auto header = art.picture_header(declared->first, *declared->second->picture, store, context.theater);
    if (!header || header->frames >= kFrameCountLimit) return std::nullopt;
    return header->frames;
  }
  const art_data::ResolvedObjectArt resolved = art.resolve_object_art(name, name);
  const std::vector<std::string> candidates = art_data::effect_shp_candidates(
      context.skip_loads, &art, name, resolved.image_id, context.theater_extension, context.theater);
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

std::uint16_t available_effect_anim_frame_count(std::uint16_t frames, bool no_shadow_frames,
                                                std::uint32_t shadow_mode) {
  if (!no_shadow_frames && shadow_mode == 1 && frames >= 2) return static_cast<std::uint16_t>(frames / 2);
  return frames;
}

EffectAssetCatalog EffectAssetCatalog::bind(const ruleset::RuleSet& rules,
                                            const overlay_types::OverlayTypeRegistry& overlays,
                                            const assets::asset_manager::AssetStore& store,
                                            const anim_binding::AnimAssetContext& context,
                                            std::string_view palette_suffix) {
  EffectAssetCatalog catalog;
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
    const std::string_view trimmed = util::ascii::trim(particle.image);
    if (!trimmed.empty()) images.insert(util::ascii::uppercase(trimmed));
  }
  const art_data::ArtRegistry& art = rules.art();
  for (const std::string& name : images) {
    const auto frames = effect_frames(rules, store, context, name);
    if (!frames) continue;
    const art_data::AnimTypeRuntimeConfig* config = art.anim_runtime_config(name);
    const bool halves = *frames >= 2 && config != nullptr && config->shadow && !art.scheduler_anim_types.contains(name);
    const auto count = static_cast<std::uint16_t>(*frames);
    catalog.frame_counts.emplace(name,
                                 EffectAssetFrameCounts{count, halves ? static_cast<std::uint16_t>(count / 2) : count});
  }

  retail_sources::FolderFiles folder(store);
  for (std::uint32_t i = 0; i < overlays.len() && i < kOverlayIndexLimit; ++i) {
    const auto index = static_cast<std::uint8_t>(i);
    const auto name = overlays.name(index);
    if (!name) continue;
    const auto declared = overlays.declared_picture(*name, art);
    if (!declared) continue;
    const auto header = art.picture_header(declared->first, *declared->second, store, context.theater);
    OverlayPicture picture;
    picture.header_read = header.has_value();
    const overlay_types::OverlayTypeFlags* flags = overlays.flags(index);
    picture.admitted = flags != nullptr && !flags->cell_anim;
    if (picture.admitted) {
      const std::vector<std::string> candidates =
          overlays.shp_candidates(*name, context.theater_extension, context.theater);
      const std::vector<std::string_view> views(candidates.begin(), candidates.end());
      retail_sources::NotedFiles noted;
      folder.note_stand_in(header ? std::string_view(header->name) : std::string_view(declared->second->file),
                           picture.header_read, views, noted,
                           [](Bytes retail) { return assets::shp_file::ShpFile::from_bytes(retail).has_value(); });
      if (!noted.empty()) picture.stand_in = *noted.begin();
    }
    catalog.overlay_pictures.emplace(index, std::move(picture));
  }
  return catalog;
}

void EffectAssetCatalog::hash(util::state_hasher::StateHasher& hasher) const {
  hasher.write_u64(frame_counts.size());
  for (const auto& [name, counts] : frame_counts) {
    hash_text(hasher, name);
    hasher.write_u16(counts.frames);
    hasher.write_u16(counts.available);
  }
  hasher.write_u64(loaded_palettes.size());
  for (const std::string& name : loaded_palettes) hash_text(hasher, name);
  bool any_admitted = false;
  for (const auto& [index, picture] : overlay_pictures) any_admitted = any_admitted || picture.admitted;
  if (!any_admitted) return;
  hasher.write_u64(kOverlayAdmissionTag.size());
  hasher.write(
      std::span(reinterpret_cast<const std::uint8_t*>(kOverlayAdmissionTag.data()), kOverlayAdmissionTag.size()));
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
  if (index >= overlays.len() || index >= kOverlayIndexLimit) return false;
  const auto id = static_cast<std::uint8_t>(index);
  const auto name = overlays.name(id);
  if (!name) return false;
  if (const auto it = pictures.find(id); it != pictures.end()) return it->second.admitted;
  return first_shp(store, overlays.shp_candidates(*name, context.theater_extension, context.theater)).has_value();
}

std::optional<std::pair<std::string, assets::shp_file::ShpFile>> load_overlay_shape(
    const assets::asset_manager::AssetStore& store, const overlay_types::OverlayTypeRegistry& overlays,
    std::string_view name, const anim_binding::AnimAssetContext& context) {
  for (const std::string& candidate : overlays.shp_candidates(name, context.theater_extension, context.theater)) {
    const auto bytes = store.get_ref(candidate);
    if (!bytes) continue;
    if (auto shp = assets::shp_file::ShpFile::from_bytes(*bytes)) return std::pair{candidate, std::move(*shp)};
  }
  return std::nullopt;
}

void log_unbound_combat_explosion_roots(std::uint32_t unbound) {
  if (unbound == 0) return;
  util::log::info(kTarget, "{} AnimClass animation root(s) did not bind and will draw nothing", unbound);
}

}  // namespace rules::effect_asset_catalog
