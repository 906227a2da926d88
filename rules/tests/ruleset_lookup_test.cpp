#include "rules/ruleset/lookup.h"

#include <gtest/gtest.h>

namespace {

using Map = util::lookup_hasher::LookupMap<std::string, int>;

TEST(LookupCi, ExactFirstThenFirstCaseFoldedInMapOrder) {
  Map map;
  map.try_emplace("Gun", 1);
  map.try_emplace("GUN", 2);
  map.try_emplace("Cannon", 3);
  // The exact spelling must win although "Gun" comes earlier and matches once case is ignored.
  EXPECT_EQ(rules::ruleset::lookup_ci(map, "GUN"), 2);
  EXPECT_EQ(rules::ruleset::lookup_ci(map, "Gun"), 1);
  EXPECT_EQ(rules::ruleset::lookup_ci(map, "gun"), 1);  // "Gun" comes first in the map's order
  EXPECT_EQ(rules::ruleset::lookup_ci(map, "CANNON"), 3);
  EXPECT_EQ(rules::ruleset::lookup_ci(map, "Laser"), std::nullopt);
  EXPECT_EQ(rules::ruleset::lookup_ci(Map(), "Gun"), std::nullopt);
}

}  // namespace

namespace {

// The arguments are the serial of the rule set that did the binding, the serial of the asking one,
// the bound handle, the name and the map. The result 9 means the handle was used, 4 that the name
// was looked up.
TEST(BoundOrNamed, TheBindingOfThisRuleSetElseTheName) {
  Map warheads;
  warheads.try_emplace("AP", 4);
  const std::optional<std::string> ap = "ap";
  const std::optional<std::string> he = "HE";
  // Bound by this rule set (serial 7): the handle, even none.
  EXPECT_EQ(rules::ruleset::bound_or_named<int>(7, 7, 9, ap, warheads), 9);
  EXPECT_EQ(rules::ruleset::bound_or_named<int>(7, 7, std::nullopt, ap, warheads), std::nullopt);
  // Bound by another rule set or not at all: the name, case folded.
  EXPECT_EQ(rules::ruleset::bound_or_named<int>(3, 7, 9, ap, warheads), 4);
  EXPECT_EQ(rules::ruleset::bound_or_named<int>(std::nullopt, 7, std::nullopt, ap, warheads), 4);
  // A foreign handle is no fallback: HE is not in the map, so the result is empty and not 9.
  EXPECT_EQ(rules::ruleset::bound_or_named<int>(3, 7, 9, he, warheads), std::nullopt);
  EXPECT_EQ(rules::ruleset::bound_or_named<int>(3, 7, 9, std::nullopt, warheads), std::nullopt);
}

}  // namespace

namespace {

using rules::ruleset::NameVisitor;

// Each group names its own types; two share an alpha image.
class Sources final : public rules::ruleset::AlphaImageNameSources {
 public:
  // Mutable because the lookup that fills it is const.
  mutable std::vector<std::string> asked;
  // Passes empty names on as well, so leaving them out is up to the code under test.
  static void give(const NameVisitor& visit, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) visit(name);
  }
  void object_types(const NameVisitor& v) const override { give(v, {"alpha_a", "", "shared"}); }
  void projectiles(const NameVisitor& v) const override { give(v, {"proj"}); }
  void particles(const NameVisitor& v) const override { give(v, {"part"}); }
  void particle_systems(const NameVisitor& v) const override { give(v, {"sys"}); }
  void smudges(const NameVisitor& v) const override { give(v, {"shared"}); }
  void terrain_objects(const NameVisitor& v) const override { give(v, {"tree"}); }
  void voxel_animations(const NameVisitor& v) const override { give(v, {"vxl"}); }
  void overlays(const NameVisitor& v) const override { give(v, {"wall"}); }
  void flagged_animations(const NameVisitor& v) const override { give(v, {"Flame", "Smoke", "Plain"}); }
  // Covers an image, an empty image and no image; the last two must both lead to no visit.
  std::optional<std::string> animation_alpha_image(std::string_view upper) const override {
    asked.emplace_back(upper);
    if (upper == "FLAME") return "flame_alpha";
    if (upper == "SMOKE") return "";
    return std::nullopt;
  }
};

TEST(AlphaImageNames, GroupsInOrderWithoutEmptyNames) {
  Sources sources;
  std::vector<std::string> visited;
  rules::ruleset::visit_alpha_image_names(sources, [&](std::string_view name) { visited.emplace_back(name); });
  // "shared" is visited twice, so repeats are passed on. For flagged animations the image is
  // visited and not the animation's name.
  EXPECT_EQ(visited, (std::vector<std::string>{"alpha_a", "shared", "proj", "part", "sys", "shared", "tree", "vxl",
                                               "wall", "flame_alpha"}));
  EXPECT_EQ(sources.asked, (std::vector<std::string>{"FLAME", "SMOKE", "PLAIN"}));
}

}  // namespace
