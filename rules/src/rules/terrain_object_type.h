#pragma once

// Terrain object types: the read state a processed terrain type keeps and
// the rule-set record built from it.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/armor.h"
#include "rules/error.h"
#include "rules/ini_parser.h"
#include "rules/ini_value.h"
#include "rules/object_image.h"
#include "util/native_x87.h"

namespace rules::art_data {
struct ArtRegistry;
struct PictureDecl;
}  // namespace rules::art_data

namespace rules::terrain_object_type {

// One read pass's inputs to the terrain type's radar colour.
struct TerrainRadarColorReadPass {
  std::optional<std::string> image;
  std::optional<std::string> radar_color;

  static constexpr std::string_view kSavedName = "TerrainRadarColorReadPass";
  template <class V>
  void fields(V& v) {
    v.field("image", image);
    v.field("radar_color", radar_color);
  }
  friend bool operator==(const TerrainRadarColorReadPass&, const TerrainRadarColorReadPass&) = default;
};

struct TerrainTypeReadState {
  std::int32_t strength = 0;
  std::uint8_t foundation = 0;  // a stock foundation number, 0 to 21
  std::optional<bool> occupy_list_bound;
  std::vector<TerrainRadarColorReadPass> reads;
  bool is_logic = false;
  bool is_veinhole = false;
  bool legal_target = false;

  static constexpr std::string_view kSavedName = "TerrainTypeReadState";
  template <class V>
  void fields(V& v) {
    v.field("strength", strength);
    v.field("foundation", foundation);
    v.field("occupy_list_bound", occupy_list_bound);
    v.field("reads", reads);
    v.field("is_logic", is_logic);
    v.field("is_veinhole", is_veinhole);
    v.field("legal_target", legal_target);
  }
  friend bool operator==(const TerrainTypeReadState&, const TerrainTypeReadState&) = default;

  // The state before a type's first pass: no strength yet (-1), the 1x1
  // foundation, a logic object.
  static TerrainTypeReadState initial();
  // One pass: the type's rules section, its image state and the theater; a
  // strength of -1 takes `default_strength`.
  static void read_pass(TerrainTypeReadState& state, const ini_parser::IniSection& section,
                        const ini_parser::IniFile& art, object_image::ObjectImageState& image,
                        object_image::ImageTheater theater, std::int32_t default_strength);
};

// One terrain object type of the rule set.
struct TerrainObjectType {
  std::string name;
  armor::ArmorId armor;
  std::optional<std::string> ambient_sound{};  // a listed sound, bound after construction
  std::string image{};
  std::string alpha_image{};
  std::string armor_name{};  // lower case
  std::vector<TerrainRadarColorReadPass> reads{};
  std::string foundation_name{};
  std::int32_t animation_rate = 0;
  util::native_x87::NativeF32Bits animation_probability{};
  std::uint32_t strength = 0;
  std::int32_t temperate_occupation_bits = 7;
  std::int32_t snow_occupation_bits = 7;
  bool theater = false;
  bool is_logic = true;
  bool spawns_tiberium = false;
  bool is_animated = false;
  bool immune = false;
  bool legal_target = false;
  bool is_flammable = false;
  bool bombable = true;
  bool insignificant = true;
  bool radar_invisible = true;
  bool water_bound = false;
  bool is_veinhole = false;
  bool occupy_list_bound = false;
  bool has_image = false;
  ini_value::Rgb radar_color{};  // set by the terrain art binding

  armor::ArmorId armor_id() const { return armor; }
  // The (x, y) offsets of the foundation's cells, none unless the occupy
  // list is bound; foundations past 4x2 (3x5 standing for it) are refused.
  std::expected<std::optional<std::vector<std::pair<std::int16_t, std::int16_t>>>, RulesError> occupied_cell_offsets()
      const;
  // The art entry of the trimmed image (else the name) and its declared
  // picture; none without one.
  std::optional<std::pair<std::string_view, const art_data::PictureDecl*>> declared_picture(
      const art_data::ArtRegistry& art) const;
  std::int32_t raw_occupation_bits(bool snow) const { return snow ? snow_occupation_bits : temperate_occupation_bits; }
};

// The type from its merged rules section, its retained read state and its
// image state; never fails (the optional is kept for the builders that stand
// in for it). The armor id is that of the lower-cased `Armor` name.
std::optional<TerrainObjectType> from_retained(std::string_view name, const ini_parser::IniSection& section,
                                               const TerrainTypeReadState& read_state,
                                               const object_image::ObjectImageState& image);

}  // namespace rules::terrain_object_type
