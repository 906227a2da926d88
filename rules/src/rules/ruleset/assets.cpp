// Art installation and the rule set's lookups into the installed art.

#include "rules/ruleset/assets.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "assets/asset_manager/asset_store.h"
#include "assets/pal_file.h"
#include "rules/art_data.h"
#include "rules/foundation.h"
#include "rules/ruleset/rule_set.h"
#include "util/ascii.h"
#include "util/log.h"

namespace rules::ruleset {

namespace {

constexpr std::string_view kTarget = "rules::ruleset::assets";

// The art entry of the type's image, else of its own name.
const art_data::ArtEntry* art_entry_of(const art_data::ArtRegistry& art, const object_type::ObjectType& type) {
  if (const art_data::ArtEntry* entry = art.get(type.image)) return entry;
  return art.get(type.id);
}

// A missing file gives nothing; so does one that does not parse, with a
// warning.
std::optional<::assets::pal_file::Palette> load_palette(const ::assets::asset_manager::AssetStore& store,
                                                        std::string_view name, std::string_view theater_suffix) {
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

std::vector<DockPad> dock_pads_of(const std::vector<DockPad>& offsets, std::int32_t docks) {
  const auto count = static_cast<std::size_t>(std::clamp(docks, 0, kMaxDockPads));
  std::vector<DockPad> pads(offsets.begin(),
                            offsets.begin() + static_cast<std::ptrdiff_t>(std::min(count, offsets.size())));
  pads.resize(count, DockPad{0, 0, 0});
  return pads;
}

}  // namespace assets

void RuleSet::install_art_data(art_data::ArtRegistry art) {
  art_registry = std::move(art);
  object_art.assign(objects.size(), assets::ObjectArtFacts{});
  std::size_t buildings = 0;
  const std::size_t dock_cells = 0;  // the art entries carry no dock cell yet
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const object_type::ObjectType& type = objects[i];
    assets::ObjectArtFacts& facts = object_art[i];
    const art_data::ArtEntry* metadata = art_registry.resolve_metadata_entry(type.id, type.image);
    facts.silo_damage = metadata != nullptr && metadata->silo_damage;
    const art_data::ArtEntry* entry = art_entry_of(art_registry, type);
    facts.can_be_hidden = art_registry.can_be_hidden(type.id);
    if (type.category != object_type::ObjectCategory::Building) continue;
    ++buildings;
    facts.hidden_occupancy = art_registry.building_hidden_occupancy_profile(type.id, type.image);
    if (entry != nullptr && !entry->docking_offsets.empty()) {
      facts.dock_pads = assets::dock_pads_of(entry->docking_offsets, type.behaviour.number_of_docks);
    }
    facts.ai_base_spacing = ai_base_spacing;
  }
  util::log::info(kTarget, "Merged art.ini \u2192 RuleSet: {} dock cells ({} buildings checked)", dock_cells,
                  buildings);
}

const assets::ObjectArtFacts& RuleSet::object_art_facts(TypeHandle handle) const {
  if (handle.index >= objects.size()) util::invariant_failed("a type handle indexes the rule set's objects");
  static const assets::ObjectArtFacts kNotInstalled;
  return handle.index < object_art.size() ? object_art[handle.index] : kNotInstalled;
}

assets::BuildingDimensions RuleSet::building_dimensions(const object_type::ObjectType& type) const {
  assets::BuildingDimensions dimensions;
  const art_data::ArtEntry* entry = art_registry.get(type.image);
  if (entry == nullptr) return dimensions;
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

std::int32_t RuleSet::building_launch_height(const object_type::ObjectType& type) const {
  const art_data::ArtEntry* entry = art_registry.get(type.image);
  return entry != nullptr ? entry->height : assets::kDefaultLaunchHeight;
}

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
    if (!palette) continue;
    if (name && !util::ascii::equals_ignore_case(*type.custom_palette_name, *name)) return std::nullopt;
    return assets::LoadedPalette{*type.custom_palette_name, std::move(*palette)};
  }
  return std::nullopt;
}

std::optional<std::string_view> RuleSet::loaded_custom_palette_name(const object_type::ObjectType& type) const {
  if (!type.custom_palette_name || custom_palette_names.empty()) return std::nullopt;
  const auto it = custom_palette_names.find(*type.custom_palette_name);
  if (it == custom_palette_names.end()) return std::nullopt;
  return std::string_view(it->second);
}

}  // namespace rules::ruleset
