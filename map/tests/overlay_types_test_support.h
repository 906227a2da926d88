#pragma once

// Overlay type registries for map tests: types OV0 to OV{count - 1} read
// from a small rules text over the given terrain rules, with the cell
// animations given by type index.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/overlay_types.h"
#include "rules/terrain_rules.h"

namespace overlay_types_test {

inline rules::overlay_types::OverlayTypeRegistry registry(
    std::size_t count, std::string_view rules_text, const rules::terrain_rules::TerrainRules& terrain,
    const std::map<std::size_t, std::string_view>& cell_anims = {}) {
  using rules::native_processing::processed_layers::OverlayTypeState;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) names.push_back("OV" + std::to_string(i));
  const std::vector<rules::object_image::ObjectImageState> images(count);
  std::vector<OverlayTypeState> states;
  for (std::size_t i = 0; i < count; ++i) {
    const auto anim = cell_anims.find(i);
    states.push_back(OverlayTypeState{names[i], 1, false,
                                      anim == cell_anims.end() ? std::nullopt : std::optional(anim->second), images[i],
                                      std::nullopt});
  }
  const auto ini = rules::ini_parser::IniFile::load_plain(std::string(rules_text));
  return rules::overlay_types::OverlayTypeRegistry::from_states(states, ini, terrain);
}

}  // namespace overlay_types_test
