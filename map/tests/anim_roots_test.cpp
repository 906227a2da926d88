#include "map/resolved_terrain/anim_roots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/overlay_types.h"
#include "rules/rules_type_references.h"
#include "rules/ruleset/rule_set.h"
#include "rules/terrain_rules.h"

namespace {

using map::resolved_terrain::anim_roots::scheduler_anim_roots;
using map::resolved_terrain::terrain_cell::TerrainTileAnimation;
using Names = std::vector<std::string>;

// Overlays: ORE (tiberium, cell animation "glint"), BOX (a crate image,
// "shine"), ROCK (tiberium without animation), WAVE (animated, neither).
struct Overlays {
  rules::terrain_rules::TerrainRules terrain =
      rules::terrain_rules::TerrainRules::from_ini(rules::ini_parser::IniFile::load_plain(""));
  std::vector<rules::object_image::ObjectImageState> images = std::vector<rules::object_image::ObjectImageState>(4);
  rules::overlay_types::OverlayTypeRegistry registry = make();

  rules::overlay_types::OverlayTypeRegistry make() {
    using rules::native_processing::processed_layers::OverlayTypeState;
    const std::vector<OverlayTypeState> states{{"ORE", 1, false, "glint", images[0], std::nullopt},
                                               {"BOX", 1, false, " shine", images[1], std::nullopt},
                                               {"ROCK", 1, false, std::nullopt, images[2], std::nullopt},
                                               {"WAVE", 1, false, "surf", images[3], std::nullopt}};
    return rules::overlay_types::OverlayTypeRegistry::from_states(
        states, rules::ini_parser::IniFile::load_plain("[ORE]\nTiberium=yes\n[ROCK]\nTiberium=yes\n"), terrain);
  }
};

std::size_t list_row(std::string_view key) {
  const auto& rows = rules::rules_type_references::kLists;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].key == key) return i;
  }
  ADD_FAILURE() << key;
  return 0;
}

TEST(SchedulerAnimRoots, OneUpperCaseNameEachInByteOrder) {
  const Overlays overlays;
  rules::ruleset::RuleSet rules;
  rules.type_references.lists[list_row("DamageFireTypes")] = {"FIRE2", "fire1", ""};
  rules.crates.crate_img = "box";
  rules.crates.water_crate_img = "nothing";
  const std::vector<TerrainTileAnimation> animations{{.anim_name = " Fire1 "}, {.anim_name = "lava"}, {}};
  // The crate's cell animation, the tiberium's, the rules' references and
  // the tile animations, in one byte-ordered list; "fire1" and " Fire1 " are
  // one name, and WAVE is neither a crate nor tiberium.
  const Names expected{"FIRE1", "FIRE2", "GLINT", "LAVA", "SHINE"};
  EXPECT_EQ(scheduler_anim_roots(rules, overlays.registry, animations), expected);
  // The limit keeps the first names, the filter drops names before it.
  EXPECT_EQ(scheduler_anim_roots(rules, overlays.registry, animations, 2), (Names{"FIRE1", "FIRE2"}));
  EXPECT_EQ(scheduler_anim_roots(rules, overlays.registry, animations, 2,
                                 [](std::string_view name) { return name != "FIRE1"; }),
            (Names{"FIRE2", "GLINT"}));
  EXPECT_EQ(scheduler_anim_roots(rules::ruleset::RuleSet{}, rules::overlay_types::OverlayTypeRegistry::empty(), {}),
            Names{});
}

}  // namespace
