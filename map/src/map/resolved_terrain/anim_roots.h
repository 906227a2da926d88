#pragma once

// The root animations the terrain's animation scheduler needs bound: the
// names the rules, the tile animations, the crate images and the tiberium
// overlays draw through.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "map/resolved_terrain/terrain_cell.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::overlay_types {
class OverlayTypeRegistry;
}

namespace map::resolved_terrain::anim_roots {

// Accepts or refuses one upper-cased name.
using NameFilter = std::function<bool(std::string_view)>;

// The names, trimmed, ASCII upper-cased, each once and in ascending byte
// order, from: the rule set's animation references (the "DamageFireTypes"
// list); every tile animation's name; the CellAnim of the overlay type each
// present crate image names (WoodCrateImg, CrateImg, WaterCrateImg), when the
// registry has that type; and the CellAnim of every tiberium overlay type
// below index 256. Empty names are skipped. The general rules' animation
// that the sprite atlas also collects is left out: nothing names it yet.
//
// The callers' two further arguments: `limit`, when given, keeps only the
// first that many names of the ordered list; `filter`, when given, keeps
// only the names it accepts (applied before the limit). Neither changes
// the order.
std::vector<std::string> scheduler_anim_roots(const rules::ruleset::RuleSet& rules,
                                              const rules::overlay_types::OverlayTypeRegistry& overlays,
                                              std::span<const terrain_cell::TerrainTileAnimation> animations,
                                              std::optional<std::size_t> limit = std::nullopt,
                                              const NameFilter& filter = {});

}  // namespace map::resolved_terrain::anim_roots
