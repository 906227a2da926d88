/*
 * Builds a terrain type from its INI data in two stages. Each read pass folds a section into a
 * state that carries over to the next one, and the final step joins that state and the image state
 * with keys read straight from the merged section. The finished record keeps its foundation and
 * image as names, which its own methods resolve again when asked for cells or a picture.
 */
#include "rules/terrain_object_type.h"

#include "rules/art_data.h"
#include "rules/foundation.h"
#include "rules/object_type/group_keys.h"
#include "util/ascii.h"
#include "util/utf8.h"

namespace rules::terrain_object_type {

// The occupy flag is set to false rather than left absent, because from_retained treats an absent
// flag differently.
TerrainTypeReadState TerrainTypeReadState::initial() {
  TerrainTypeReadState state;
  state.strength = -1;
  state.occupy_list_bound = false;
  state.is_logic = true;
  return state;
}

void TerrainTypeReadState::read_pass(TerrainTypeReadState& state, const ini_parser::IniSection& section,
                                     const ini_parser::IniFile& art, object_image::ObjectImageState& image,
                                     object_image::ImageTheater theater, std::int32_t default_strength) {
  // The current values serve as the defaults, so a key missing from a later pass keeps what an
  // earlier one set.
  state.strength = section.read_int("Strength", state.strength);
  // Only -1 means unset: with a default of 10 it becomes 10, while 0 stands. An explicit -1 in the
  // section takes the default too.
  if (state.strength == -1) state.strength = default_strength;
  const ini_parser::IniSection* art_section = object_image::ObjectImageState::read_ini(
      image, section, art, object_image::ObjectImageState::kTerrainLoad, theater);
  if (art_section == nullptr) art_section = art.section(image.image);
  // With no art section at all, the empty one makes the Foundation read fall back to its default.
  const ini_parser::IniSection& art_keys = art_section != nullptr ? *art_section : ini_parser::IniSection::empty();
  // Guards the index into the name table; the current foundation's name is then the default, so a
  // missing key changes nothing.
  const std::uint8_t current = state.foundation < foundation::kStockFoundationCount ? state.foundation : 0;
  state.foundation =
      foundation::foundation_def(art_keys.read_string("Foundation", foundation::kStockFoundationNames[current], 32));
  state.occupy_list_bound = true;
  state.legal_target = section.read_bool("LegalTarget", state.legal_target);
  state.is_veinhole = section.read_bool("IsVeinhole", state.is_veinhole);
  // This must follow the LegalTarget read, since a veinhole overrides it. No later pass sets
  // is_logic back to true, even one that turns IsVeinhole off.
  if (state.is_veinhole) {
    state.is_logic = false;
    state.legal_target = true;
  }
  if (!image.theater) object_image::ObjectImageState::load_plain_shp(image);
  TerrainRadarColorReadPass read;
  if (!image.shp_loads.empty()) read.image = image.shp_loads.front().image;
  if (auto color = section.value("RadarColor")) read.radar_color = std::string(*color);
  // A pass is recorded even when both fields are empty. The order matters, as later passes
  // override earlier ones when the radar colour is settled.
  state.reads.push_back(std::move(read));
}

std::optional<TerrainObjectType> from_retained(std::string_view name, const ini_parser::IniSection& section,
                                               const TerrainTypeReadState& read_state,
                                               const object_image::ObjectImageState& image) {
  TerrainObjectType type;
  // Lower-cased here because the armor index below is looked up from this stored name.
  type.armor_name = util::ascii::lowercase(section.read_name("Armor", 128).value_or("wood"));
  type.animation_probability =
      object_type::group_keys::chop_to_single(section.read_double("AnimationProbability", 0.0));
  type.name = std::string(name);
  type.image = image.image;
  type.alpha_image = section.read_object_alpha_image("AlphaImage", "");
  type.spawns_tiberium = section.read_bool("SpawnsTiberium", false);
  type.is_animated = section.read_bool("IsAnimated", false);
  type.animation_rate = section.read_int("AnimationRate", 0);
  type.armor = armor::ArmorId{armor::armor_index(type.armor_name)};
  type.immune = section.read_bool("Immune", false);
  type.is_flammable = section.read_bool("IsFlammable", false);
  type.bombable = section.read_bool("Bombable", true);
  type.insignificant = section.read_bool("Insignificant", true);
  type.radar_invisible = section.read_bool("RadarInvisible", true);
  type.water_bound = section.read_bool("WaterBound", false);
  type.temperate_occupation_bits = section.read_int("TemperateOccupationBits", 7);
  type.snow_occupation_bits = section.read_int("SnowOccupationBits", 7);

  type.reads = read_state.reads;
  const std::uint8_t foundation = read_state.foundation < foundation::kStockFoundationCount ? read_state.foundation : 0;
  type.foundation_name = std::string(foundation::kStockFoundationNames[foundation]);
  type.strength = static_cast<std::uint32_t>(read_state.strength);
  type.theater = image.theater;
  type.is_logic = read_state.is_logic;
  type.legal_target = read_state.legal_target;
  type.is_veinhole = read_state.is_veinhole;
  // A state without the flag counts as bound if it has recorded at least one pass.
  type.occupy_list_bound = read_state.occupy_list_bound.value_or(!read_state.reads.empty());
  // Theater types count as having an image even when no SHP load was recorded.
  type.has_image = !image.shp_loads.empty() || image.theater;
  return type;
}

std::expected<std::optional<std::vector<std::pair<std::int16_t, std::int16_t>>>, RulesError>
TerrainObjectType::occupied_cell_offsets() const {
  // An unbound list is a successful result with no value, distinct from the error for a refused
  // foundation.
  if (!occupy_list_bound) return std::nullopt;
  std::uint8_t id = foundation::foundation_def(foundation_name);
  if (id > 7) {
    return std::unexpected(RulesError::invalid_value(
        name, "Foundation", "an initialized Terrain list (native selector0..7)", foundation_name));
  }
  // Numbers 0 to 6 index the stock table directly, while 7 takes the size of entry 8.
  if (id == 7) id = 8;  // the 4x2 foundation
  const foundation::StockFoundation& stock = foundation::kStockFoundations[id];
  const foundation::CellOffsets cells(stock.width, stock.height, {});
  return std::vector<std::pair<std::int16_t, std::int16_t>>(cells.begin(), cells.end());
}

std::optional<std::pair<std::string_view, const art_data::PictureDecl*>> TerrainObjectType::declared_picture(
    const art_data::ArtRegistry& art) const {
  std::string_view wanted = util::utf8::trim(image);
  if (wanted.empty()) wanted = name;
  auto entry = art.declared_entry(wanted);
  if (!entry) entry = art.declared_entry(name);
  if (!entry || !entry->second->picture) return std::nullopt;
  // The pointer refers to the picture inside the art entry, not to a copy, so it must not outlive
  // that entry.
  return std::pair(entry->first, &*entry->second->picture);
}

}  // namespace rules::terrain_object_type
