// Art installation and the rule set's lookups into the installed art.

#include "rules/ruleset/assets.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "assets/asset_manager/asset_store.h"
#include "assets/pal_file.h"
#include "rules/alpha_image_assets.h"
#include "rules/anim_binding.h"
#include "rules/art_data.h"
#include "rules/effect_asset_catalog.h"
#include "rules/foundation.h"
#include "rules/native_processing/type_projections.h"
#include "rules/overlay_types.h"
#include "rules/rubble_catalogs.h"
#include "rules/ruleset/lookup.h"
#include "rules/ruleset/rule_set.h"
#include "rules/terrain_asset_catalog.h"
#include "rules/voxel_asset_catalog.h"
#include "util/ascii.h"
#include "util/log.h"
#include "util/panic.h"

namespace rules::ruleset {

namespace {

constexpr std::string_view kTarget = "rules::ruleset::assets";

// The art entry of the type's image, else of its own name.
const art_data::ArtEntry* art_entry_of(const art_data::ArtRegistry& art, const object_type::ObjectType& type) {
  // Gives null when neither name has an entry, so callers must check.
  if (const art_data::ArtEntry* entry = art.get(type.image)) return entry;
  return art.get(type.id);
}

// A missing file gives nothing; so does one that does not parse, with a
// warning.
std::optional<::assets::pal_file::Palette> load_palette(const ::assets::asset_manager::AssetStore& store,
                                                        std::string_view name, std::string_view theater_suffix) {
  // The suffix goes between name and extension: "unit" with suffix "sno" looks for "unitsno.pal".
  std::string file(name);
  file += theater_suffix;
  file += ".pal";
  const auto bytes = store.get_ref(file);
  if (!bytes) return std::nullopt;
  auto palette = ::assets::pal_file::Palette::from_bytes(*bytes);
  if (!palette) {
    util::log::warn(kTarget, "cannot parse palette {}: {}", file, palette.error().message());
    return std::nullopt;
  }
  return std::move(*palette);
}

}  // namespace

namespace assets {

// Gives exactly as many pads as the clamped dock count. With three docks and one offset (and a
// maximum of at least three), the first pad is that offset and the other two are zero; surplus
// offsets are dropped.
std::vector<DockPad> dock_pads_of(const std::vector<DockPad>& offsets, std::int32_t docks) {
  // Clamping comes before the cast because a negative count would otherwise turn into a huge
  // unsigned size.
  const auto count = static_cast<std::size_t>(std::clamp(docks, 0, kMaxDockPads));
  std::vector<DockPad> pads(offsets.begin(),
                            offsets.begin() + static_cast<std::ptrdiff_t>(std::min(count, offsets.size())));
  pads.resize(count, DockPad{0, 0, 0});
  return pads;
}

}  // namespace assets

// Replaces the art registry and recomputes what the rule set derives from it. The registry must be
// moved in first, since the steps after it read art_registry. Calling it again starts the
// per-object facts afresh.
util::Result<void> RuleSet::install_art_data(art_data::ArtRegistry art) {
  art_registry = std::move(art);
  // Four billion animation types cannot be listed, so handles never run out.
  if (!anim_binding::apply_anim_type_read_states(art_registry, anim_type_read_states)) {
    util::invariant_failed("the animation types fit the configuration handles");
  }
  anim_binding::apply_anim_type_image_states(art_registry, anim_type_image_states);
  anim_binding::apply_anim_type_references(art_registry, anim_type_references);
  // Drops the voxel catalog bound before this art. Until bind_effect_assets runs again, the voxel
  // lookups answer as if there were no models.
  voxel_assets.reset();
  // Facts are kept parallel to objects, so a type handle indexes both. Resetting all of them first
  // keeps values of the previous art from lingering.
  object_art.assign(objects.size(), assets::ObjectArtFacts{});
  std::size_t buildings = 0;
  const std::size_t dock_cells = 0;  // the art entries carry no dock cell yet
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const object_type::ObjectType& type = objects[i];
    assets::ObjectArtFacts& facts = object_art[i];
    // Silo damage comes from the registry's own metadata resolution, while the docking offsets
    // below come from art_entry_of, so the two may rest on different entries.
    const art_data::ArtEntry* metadata = art_registry.resolve_metadata_entry(type.id, type.image);
    facts.silo_damage = metadata != nullptr && metadata->silo_damage;
    const art_data::ArtEntry* entry = art_entry_of(art_registry, type);
    facts.can_be_hidden = art_registry.can_be_hidden(type.id);
    // Types other than buildings keep the default values of the facts set below.
    if (type.category != object_type::ObjectCategory::Building) continue;
    ++buildings;
    facts.hidden_occupancy = art_registry.building_hidden_occupancy_profile(type.id, type.image);
    // A dock count alone makes no pads: without offsets in the art, dock_pads keeps its default.
    if (entry != nullptr && !entry->docking_offsets.empty()) {
      facts.dock_pads = assets::dock_pads_of(entry->docking_offsets, type.behaviour.number_of_docks);
    }
    facts.base_reservation_eligible = type.base_reservation_writer_eligible();
    // This is a copy, so a later change of the rule set's spacing reaches the facts only with
    // another install.
    facts.ai_base_spacing = ai_base_spacing;
  }
  util::log::info(kTarget, "Merged art.ini \u2192 RuleSet: {} dock cells ({} buildings checked)", dock_cells,
                  buildings);
  rebuild_sound_names();
  // Runs last, when the new art is in place. An error from here does not roll back the registry or
  // the facts already installed.
  return util::with_context(build_animation_sequences(), "art installation");
}

// Builds the sequence catalog and then one index slot per object. If the catalog fails, the
// function returns before touching either member, so the previous catalog and index stay.
util::Result<void> RuleSet::build_animation_sequences() {
  auto catalog = animation_sequence::build_animation_sequence_catalog(*this);
  if (!catalog) return std::unexpected(std::move(catalog.error()));
  sequence_catalog = std::move(*catalog);
  std::vector<std::optional<animation_sequence::SequenceSet>> index;
  index.reserve(objects.size());
  for (const object_type::ObjectType& type : objects) {
    // A sequence bank bound to the type itself takes precedence over a catalog entry with the same
    // id.
    if (type.bound.infantry_sequence_bank) {
      index.emplace_back(type.bound.infantry_sequence_bank->sequence_set());
    } else if (const auto it = sequence_catalog.find(type.id); it != sequence_catalog.end()) {
      index.emplace_back(it->second);
    } else {
      // An empty slot keeps later objects at their handle's position; skipping it would shift
      // every sequence after it.
      index.emplace_back();
    }
  }
  sequence_index = std::move(index);
  return {};
}

// A handle beyond objects breaks an invariant and is reported as such, whereas an index not yet
// built, or an empty slot, gives null. The pointer refers into sequence_index and goes stale when
// the sequences are rebuilt.
const animation_sequence::SequenceSet* RuleSet::animation_sequence_by_handle(TypeHandle handle) const {
  if (handle.index >= objects.size()) util::invariant_failed("a type handle indexes the rule set's objects");
  if (handle.index >= sequence_index.size() || !sequence_index[handle.index]) return nullptr;
  return &*sequence_index[handle.index];
}

// Null covers both an unknown name and a known type without a sequence.
const animation_sequence::SequenceSet* RuleSet::animation_sequence(std::string_view name) const {
  const auto handle = type_handle(name);
  return handle ? animation_sequence_by_handle(*handle) : nullptr;
}

const animation_sequence::SequenceSet* RuleSet::animation_sequence_in_category(std::uint32_t row,
                                                                               std::string_view name) const {
  const auto handle = category_index.get(row, name);
  return handle ? animation_sequence_by_handle(*handle) : nullptr;
}

// Scans all keys, ignoring ASCII case, so the cost grows with the number of animation types.
bool RuleSet::has_anim_type(std::string_view name) const {
  return std::ranges::any_of(anim_runtime_keys,
                             [&](const std::string& key) { return util::ascii::equals_ignore_case(key, name); });
}

// The sign is tested before the cast; a negative index would otherwise become a large unsigned
// one.
std::optional<std::string> RuleSet::anim_type_name_by_index(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= anim_type_read_states.size()) return std::nullopt;
  return anim_type_read_states[static_cast<std::size_t>(index)].first;
}

// Only negative indexes are turned away here. The key is worked out by anim_type_runtime_key from
// the full name list and the index, and an empty answer from it becomes none.
std::optional<std::string> RuleSet::anim_type_runtime_key_by_index(std::int32_t index) const {
  if (index < 0) return std::nullopt;
  std::vector<std::string_view> names;
  names.reserve(anim_type_read_states.size());
  // The views borrow from anim_type_read_states, which stays unchanged during the call; the result
  // is returned as an owned string.
  for (const auto& [name, reads_art] : anim_type_read_states) names.push_back(name);
  const auto key = native_processing::type_projections::anim_type_runtime_key(names, static_cast<std::size_t>(index));
  if (!key) return std::nullopt;
  return std::string(native_processing::type_projections::key_text(*key));
}

const shp_vehicle_sequence::UnitShpReadState* RuleSet::unit_shp_read_state_of(
    const object_type::ObjectType& type) const {
  const auto it = unit_shp_read_states.find(type.id);
  return it == unit_shp_read_states.end() ? nullptr : &it->second;
}

// Goes through the handle so that the state is looked up under the type's own id, not the caller's
// spelling of the name.
const shp_vehicle_sequence::UnitShpReadState* RuleSet::unit_shp_read_state(std::string_view name) const {
  const auto handle = type_handle(name);
  return handle ? unit_shp_read_state_of(object(*handle)) : nullptr;
}

// Objects without installed facts, for instance before install_art_data, get shared default facts.
// These are static because the function returns a reference.
const assets::ObjectArtFacts& RuleSet::object_art_facts(TypeHandle handle) const {
  if (handle.index >= objects.size()) util::invariant_failed("a type handle indexes the rule set's objects");
  static const assets::ObjectArtFacts kNotInstalled;
  return handle.index < object_art.size() ? object_art[handle.index] : kNotInstalled;
}

// Looks only at the entry of the type's image and does not fall back to its id as art_entry_of
// does. Without an entry the dimensions keep their defaults.
assets::BuildingDimensions RuleSet::building_dimensions(const object_type::ObjectType& type) const {
  assets::BuildingDimensions dimensions;
  const art_data::ArtEntry* entry = art_registry.get(type.image);
  if (entry == nullptr) return dimensions;
  // A foundation number outside the stock table leaves width and height at their defaults, but the
  // height in leptons is still computed.
  if (entry->foundation && *entry->foundation < foundation::kStockFoundationCount) {
    const foundation::StockFoundation& stock = foundation::kStockFoundations[*entry->foundation];
    dimensions.width = stock.width;
    dimensions.height = stock.height;
  }
  // Wraps like the retail 32-bit product.
  dimensions.height_leptons = static_cast<std::int32_t>(static_cast<std::uint32_t>(entry->height) *
                                                        static_cast<std::uint32_t>(assets::kLeptonsPerArtHeight));
  return dimensions;
}

// The default applies only when there is no art entry; an entry with height 0 returns 0.
std::int32_t RuleSet::building_launch_height(const object_type::ObjectType& type) const {
  const art_data::ArtEntry* entry = art_registry.get(type.image);
  return entry != nullptr ? entry->height : assets::kDefaultLaunchHeight;
}

// With a name and onyx_plays set, loads that palette directly, whether or not a type names it.
// Otherwise the first palette in object order that loads is the only candidate, and a given name
// merely has to match it.
std::optional<assets::LoadedPalette> RuleSet::load_extra_building_palette(
    const ::assets::asset_manager::AssetStore& store, std::string_view theater_suffix,
    std::optional<std::string_view> name) const {
  if (name && onyx_plays) {
    auto palette = load_palette(store, *name, theater_suffix);
    if (!palette) return std::nullopt;
    return assets::LoadedPalette{std::string(*name), std::move(*palette)};
  }
  for (const object_type::ObjectType& type : objects) {
    if (!type.custom_palette_name) continue;
    auto palette = load_palette(store, *type.custom_palette_name, theater_suffix);
    // A palette that is missing or cannot be parsed does not end the search; the next type with a
    // custom palette gets its turn.
    if (!palette) continue;
    // The name is compared after loading, so it cannot select a later palette. If types name "a"
    // and then "b" and both load, asking for "b" gives none.
    if (name && !util::ascii::equals_ignore_case(*type.custom_palette_name, *name)) return std::nullopt;
    return assets::LoadedPalette{*type.custom_palette_name, std::move(*palette)};
  }
  return std::nullopt;
}

// Maps the type's palette name to the name stored for it. None means the type has no custom
// palette or the map lacks it; the view lasts only as long as the map entry.
std::optional<std::string_view> RuleSet::loaded_custom_palette_name(const object_type::ObjectType& type) const {
  if (!type.custom_palette_name || custom_palette_names.empty()) return std::nullopt;
  const auto it = custom_palette_names.find(*type.custom_palette_name);
  if (it == custom_palette_names.end()) return std::nullopt;
  return std::string_view(it->second);
}

// Each catalog is built whole and then swapped in as a shared const object, so anyone still
// holding the old pointer keeps a consistent old catalog.
void RuleSet::bind_effect_assets(const overlay_types::OverlayTypeRegistry& overlays,
                                 const ::assets::asset_manager::AssetStore& store,
                                 const anim_binding::AnimAssetContext& context, std::string_view palette_suffix) {
  effect_assets = std::make_shared<const effect_asset_catalog::EffectAssetCatalog>(
      effect_asset_catalog::EffectAssetCatalog::bind(*this, overlays, store, context, palette_suffix));
  // The voxel bind receives this rule set after effect_assets has been replaced, so it sees the
  // new effect catalog.
  voxel_assets = std::make_shared<const voxel_asset_catalog::VoxelAssetCatalog>(
      voxel_asset_catalog::VoxelAssetCatalog::bind(*this, store));
}

void RuleSet::bind_building_buildup_assets(const ::assets::asset_manager::AssetStore& store,
                                           const rubble_catalogs::TheaterArt& theater) {
  // Until this has run, has_buildup is false for any building and buildup_control gives none.
  buildup_assets = std::make_shared<const rubble_catalogs::BuildupAssetCatalog>(
      rubble_catalogs::BuildupAssetCatalog::bind(*this, store, theater));
}

void RuleSet::bind_building_rubble_assets(const ::assets::asset_manager::AssetStore& store,
                                          const rubble_catalogs::TheaterArt& theater) {
  // Replaces the catalog of any earlier theater in full; nothing is merged.
  rubble_assets = std::make_shared<const rubble_catalogs::RubbleAssetCatalog>(
      rubble_catalogs::RubbleAssetCatalog::bind(*this, store, theater));
}

void RuleSet::bind_terrain_assets(const ::assets::asset_manager::AssetStore& store, std::string_view theater_extension,
                                  bool restored) {
  std::vector<terrain_object_type::TerrainObjectType*> types;
  types.reserve(terrain_object_types.size());
  // Collects mutable pointers to the types inside the map, so the map must not gain or lose
  // entries until the bind is done.
  for (auto& [name, type] : terrain_object_types) types.push_back(&type);
  // The map's order is no order of the rules; bind in name order.
  std::ranges::sort(types, [](const auto* a, const auto* b) { return a->name < b->name; });
  terrain_assets = std::make_shared<const terrain_asset_catalog::TerrainAssetCatalog>(
      terrain_asset_catalog::TerrainAssetCatalog::bind(types, art_registry, store, theater_extension, restored));
}

void RuleSet::bind_alpha_images(const AlphaImageNameSources& names, const ::assets::asset_manager::AssetStore& store) {
  alpha_images = std::make_shared<const alpha_image_assets::AlphaImageCatalog>(
      alpha_image_assets::AlphaImageCatalog::bind(names, art_registry, store));
}

bool RuleSet::declares_models() const { return voxel_assets && voxel_assets->uses_declared_models; }

// A building model in the voxel catalog answers at once, even for a name that is no known type.
// Failing that, the type's declared art entry must carry a model.
bool RuleSet::draws_declared_model(std::string_view name) const {
  if (voxel_assets && voxel_assets->building_models.contains(util::ascii::uppercase(name))) return true;
  const auto handle = type_handle(name);
  if (!handle) return false;
  const object_type::ObjectType& type = object(*handle);
  // An image that is empty as stored ends the search here, but one of nothing but white space is
  // trimmed to empty below and falls back to the type's id.
  if (type.image.empty()) return false;
  const std::string_view image = util::ascii::trim(type.image);
  auto entry = image.empty() ? std::nullopt : art_registry.declared_entry(image);
  // The id is tried only when the image has no declared entry; an image entry without a model
  // still wins and makes the answer false.
  if (!entry) entry = art_registry.declared_entry(type.id);
  return entry && entry->second != nullptr && entry->second->model.has_value();
}

// Binds the scheduler's animation types together with one more name. The name is recorded in
// authored_load_anims before the bind, so it stays there even when the bind fails.
std::expected<void, util::Error> RuleSet::bind_authored_load_anim(std::string_view name,
                                                                  const ::assets::asset_manager::AssetStore& store,
                                                                  const anim_binding::AnimAssetContext& context) {
  std::vector<std::string> names(art_registry.scheduler_anim_types.begin(), art_registry.scheduler_anim_types.end());
  names.push_back(util::ascii::uppercase(name));
  // Must come before the sort, while the last element is still the name just added.
  authored_load_anims.insert(names.back());
  // std::unique removes only adjacent repeats, so the list has to be sorted first. A name that the
  // scheduler already has is then bound once.
  std::ranges::stable_sort(names);
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return anim_binding::bind_scheduler_anim_assets(art_registry, names, store, context);
}

// The model is looked up by the category and id of the resolved type. Null means an unknown name,
// no bound catalog or no model.
const voxel_asset_catalog::LoadedVoxelModel* RuleSet::loaded_voxel_model(std::string_view name) const {
  const auto handle = type_handle(name);
  if (!voxel_assets || !handle) return nullptr;
  const object_type::ObjectType& type = object(*handle);
  return voxel_assets->model(type.category, type.id);
}

// Unlike the other handle lookups, an index out of range is simply false here, not a broken
// invariant.
bool RuleSet::object_has_loaded_voxel(TypeHandle handle) const {
  return voxel_assets && handle.index < voxel_assets->has_model.size() && voxel_assets->has_model[handle.index];
}

namespace {

// Looks up the upper-cased name, so the map's keys must be upper case to be found. A null map
// stands for a catalog that is not bound and, like a missing name, gives a default-constructed
// value.
template <class Map>
typename Map::mapped_type folded_entry(const Map* map, std::string_view name) {
  if (map == nullptr || map->empty()) return {};
  const auto it = map->find(util::ascii::uppercase(name));
  return it == map->end() ? typename Map::mapped_type{} : it->second;
}

}  // namespace

std::optional<voxel_asset_catalog::TiltHalfSizes> RuleSet::object_voxel_half_sizes(std::string_view name) const {
  return folded_entry(voxel_assets ? &voxel_assets->tilt_half_sizes : nullptr, name);
}

// The returned pointer shares ownership, so the model outlives a later replacement of the voxel
// catalog.
std::shared_ptr<const declared_voxel_models::DeclaredModel> RuleSet::building_gun_model(std::string_view name) const {
  return folded_entry(voxel_assets ? &voxel_assets->building_models : nullptr, name);
}

std::shared_ptr<const declared_voxel_models::DeclaredModel> RuleSet::projectile_model(std::string_view name) const {
  return folded_entry(voxel_assets ? &voxel_assets->projectile_models : nullptr, name);
}

// Parts are stored by position and a slot may be empty, so null means either an id past the end or
// an id without a part.
const voxel_asset_catalog::VoxelPart* RuleSet::voxel_anim_model(std::uint32_t id) const {
  if (!voxel_assets || id >= voxel_assets->anim_parts.size() || !voxel_assets->anim_parts[id]) return nullptr;
  return &*voxel_assets->anim_parts[id];
}

// Debris models are keyed by id instead of by position. The pointer refers into the catalog and is
// good only while that catalog lives.
const declared_voxel_models::DebrisModel* RuleSet::voxel_anim_declared_model(std::uint32_t id) const {
  if (!voxel_assets) return nullptr;
  const auto found = voxel_assets->debris_models.find(id);
  return found == voxel_assets->debris_models.end() ? nullptr : &found->second;
}

bool RuleSet::has_buildup(std::string_view building) const {
  return buildup_assets && buildup_assets->controls.contains(util::ascii::uppercase(building));
}

std::optional<std::array<std::int32_t, 3>> RuleSet::buildup_control(std::string_view building) const {
  // This check also proves that buildup_assets is bound, which the dereference below relies on.
  if (!has_buildup(building)) return std::nullopt;
  return buildup_assets->control(building);
}

std::int32_t RuleSet::buildup_sell_rate(std::string_view building) const {
  // With nothing bound, an empty catalog answers, so the fallback rate is defined only in
  // sell_rate.
  return buildup_assets ? buildup_assets->sell_rate(building)
                        : rubble_catalogs::BuildupAssetCatalog{}.sell_rate(building);
}

const rubble_catalogs::RubbleArt* RuleSet::building_rubble_art(std::string_view building) const {
  if (!rubble_assets) return nullptr;
  const auto it = rubble_assets->entries.find(util::ascii::uppercase(building));
  return it == rubble_assets->entries.end() ? nullptr : &it->second;
}

// The names and pointers refer into the bound catalog and must not be kept past the next
// bind_building_rubble_assets.
std::vector<std::pair<std::string_view, const rubble_catalogs::RubbleArt*>> RuleSet::building_rubble_arts() const {
  std::vector<std::pair<std::string_view, const rubble_catalogs::RubbleArt*>> arts;
  if (!rubble_assets) return arts;
  for (const auto& [name, art] : rubble_assets->entries) arts.emplace_back(name, &art);
  return arts;
}

std::optional<std::string> RuleSet::terrain_shape_filename(std::string_view terrain) const {
  return terrain_assets ? terrain_assets->shape_filename(terrain) : std::nullopt;
}

std::optional<std::uint16_t> RuleSet::terrain_spawner_frame_count(std::string_view terrain) const {
  return terrain_assets ? terrain_assets->frame_count(terrain) : std::nullopt;
}

// The name is matched exactly as passed; unlike the rubble and buildup lookups, it is not
// upper-cased here.
std::shared_ptr<const alpha_image_assets::AlphaImage> RuleSet::alpha_image(std::string_view name) const {
  if (!alpha_images) return nullptr;
  const auto it = alpha_images->images.find(std::string(name));
  return it == alpha_images->images.end() ? nullptr : it->second;
}

std::set<std::uint8_t> RuleSet::resolved_overlay_shp_ids(const overlay_types::OverlayTypeRegistry& overlays,
                                                         const ::assets::asset_manager::AssetStore& store,
                                                         const anim_binding::AnimAssetContext& context) const {
  static const std::map<std::uint8_t, effect_asset_catalog::OverlayPicture> kNoPictures;
  // Before bind_effect_assets has run, overlays are judged against an empty picture map rather
  // than skipped.
  const auto& pictures = effect_assets ? effect_assets->overlay_pictures : kNoPictures;
  std::set<std::uint8_t> ids;
  // Ids are eight bits wide, so the loop stops at 255; overlay 256 would wrap to 0 and be reported
  // as the first overlay. The counter is wider than the id so that the limit can end the loop.
  for (std::uint32_t i = 0; i < overlays.len() && i < 256; ++i) {
    if (effect_asset_catalog::overlay_admitted(overlays, pictures, store, i, context))
      ids.insert(static_cast<std::uint8_t>(i));
  }
  return ids;
}

}  // namespace rules::ruleset
