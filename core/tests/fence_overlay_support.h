#pragma once

// Small overlay registries for tests: the listed overlay types in order,
// with their rules sections.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/overlay_types.h"
#include "rules/terrain_rules.h"

namespace test_overlays {

// The overlay types `names` in index order, read with the rules text `ini`,
// each with the art's damage levels given.
inline std::shared_ptr<const rules::overlay_types::OverlayTypeRegistry> registry_of(
    const std::vector<std::string>& names, std::string_view ini_text, std::int32_t damage_levels = 1) {
  using rules::native_processing::processed_layers::OverlayTypeState;
  const std::vector<rules::object_image::ObjectImageState> images(names.size());
  std::vector<OverlayTypeState> states;
  for (std::size_t i = 0; i < names.size(); ++i) {
    states.push_back(OverlayTypeState{names[i], damage_levels, false, std::nullopt, images[i], std::nullopt});
  }
  const auto ini = rules::ini_parser::IniFile::load_plain(ini_text);
  return std::make_shared<const rules::overlay_types::OverlayTypeRegistry>(
      rules::overlay_types::OverlayTypeRegistry::from_states(states, ini,
                                                             rules::terrain_rules::TerrainRules::from_ini(ini)));
}

// "FENCE" is crushable and "WALLA" is a wall.
inline std::shared_ptr<const rules::overlay_types::OverlayTypeRegistry> fence_and_wall_registry(
    const std::vector<std::string>& names) {
  return registry_of(names, "[FENCE]\nCrushable=yes\n[WALLA]\nWall=yes\n");
}

}  // namespace test_overlays
