#include "rules/terrain_object_type.h"

#include "rules/foundation.h"
#include "util/panic.h"

namespace rules::terrain_object_type {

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
  state.strength = section.read_int("Strength", state.strength);
  if (state.strength == -1) state.strength = default_strength;
  const ini_parser::IniSection* art_section = object_image::ObjectImageState::read_ini(
      image, section, art, object_image::ObjectImageState::kTerrainLoad, theater);
  if (art_section == nullptr) art_section = art.section(image.image);
  const ini_parser::IniSection& art_keys = art_section != nullptr ? *art_section : ini_parser::IniSection::empty();
  const std::uint8_t current = state.foundation < foundation::kStockFoundationCount ? state.foundation : 0;
  state.foundation =
      foundation::foundation_def(art_keys.read_string("Foundation", foundation::kStockFoundationNames[current], 32));
  state.occupy_list_bound = true;
  state.legal_target = section.read_bool("LegalTarget", state.legal_target);
  state.is_veinhole = section.read_bool("IsVeinhole", state.is_veinhole);
  if (state.is_veinhole) {
    state.is_logic = false;
    state.legal_target = true;
  }
  if (!image.theater) object_image::ObjectImageState::load_plain_shp(image);
  TerrainRadarColorReadPass read;
  if (!image.shp_loads.empty()) read.image = image.shp_loads.front().image;
  if (auto color = section.value("RadarColor")) read.radar_color = std::string(*color);
  state.reads.push_back(std::move(read));
}

std::optional<TerrainObjectType> from_retained(std::string_view, const ini_parser::IniSection&,
                                               const TerrainTypeReadState&, const object_image::ObjectImageState&) {
  util::invariant_failed("TerrainObjectType::from_retained is not built yet");
}

}  // namespace rules::terrain_object_type
