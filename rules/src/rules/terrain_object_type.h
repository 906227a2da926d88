#pragma once

// Terrain object types: the read state a processed terrain type keeps and
// the rule-set record built from it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/armor.h"
#include "rules/ini_parser.h"
#include "rules/object_image.h"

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
};

// Nothing when the retained state cannot build a terrain object type. The
// caller sets the armor afterwards.
std::optional<TerrainObjectType> from_retained(std::string_view name, const ini_parser::IniSection& section,
                                               const TerrainTypeReadState& read_state,
                                               const object_image::ObjectImageState& image);

}  // namespace rules::terrain_object_type
