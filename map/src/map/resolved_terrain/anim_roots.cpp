/*
 * Gathers animation names from four sources into one ordered set, then copies them out through the
 * optional filter and limit.
 */
#include "map/resolved_terrain/anim_roots.h"

#include <set>

#include "rules/overlay_types.h"
#include "rules/ruleset/rule_set.h"
#include "util/ascii.h"

namespace map::resolved_terrain::anim_roots {

std::vector<std::string> scheduler_anim_roots(const rules::ruleset::RuleSet& rules,
                                              const rules::overlay_types::OverlayTypeRegistry& overlays,
                                              std::span<const terrain_cell::TerrainTileAnimation> animations,
                                              std::optional<std::size_t> limit, const NameFilter& filter) {
  // The set removes duplicates across the sources and supplies the ascending order.
  std::set<std::string> names;
  auto add = [&](std::string_view name) {
    // Trimming and upper-casing come before insertion, so spellings that differ only in case or
    // surrounding blanks merge into one entry.
    const std::string_view trimmed = util::ascii::trim(name);
    if (!trimmed.empty()) names.insert(util::ascii::uppercase(trimmed));
  };
  if (const auto* references = rules.type_references.list("DamageFireTypes")) {
    for (const std::string& name : *references) add(name);
  }
  for (const auto& animation : animations) add(animation.anim_name);
  for (const auto* image : {&rules.crates.wood_crate_img, &rules.crates.crate_img, &rules.crates.water_crate_img}) {
    if (!*image) continue;
    const auto id = overlays.id_for_name(**image);
    // A crate image without a matching overlay type, or whose type has no cell animation, adds
    // nothing.
    if (!id) continue;
    const auto* flags = overlays.flags(*id);
    if (flags != nullptr && flags->cell_anim) add(*flags->cell_anim);
  }
  // The bound of 256 keeps the cast to an 8-bit id exact; id 256 would come round to 0.
  for (std::size_t id = 0; id < overlays.len() && id < 256; ++id) {
    const auto* flags = overlays.flags(static_cast<std::uint8_t>(id));
    if (flags != nullptr && flags->tiberium && flags->cell_anim) add(*flags->cell_anim);
  }
  std::vector<std::string> out;
  for (const std::string& name : names) {
    // The limit counts accepted names, not examined ones, and a limit of 0 returns an empty list.
    if (limit && out.size() >= *limit) break;
    if (filter && !filter(name)) continue;
    out.push_back(name);
  }
  return out;
}

}  // namespace map::resolved_terrain::anim_roots
