/*
 * Checks whether a building may stand on a cell, on a wall or ore overlay, and on a whole
 * foundation. The cell and foundation tests start from a cell that passes and change the facts
 * under test, so a refusal can be traced to that change. Single cells go straight to
 * is_clear_to_build and overlays to overlay_admits, while can_place_building_at reads its cells
 * through a fake site. The world value matters throughout: without a terrain grid even a buildable
 * cell is refused, unless scenario_init is set or the type may be placed anywhere.
 */
#include "sim/house/build_site.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace sim::house::build_site;

// The baseline cell passes for an ordinary land building. Its Float cost is 0, so the same cell
// refuses a type placed with the Float speed.
SiteCell buildable() {
  SiteCell c;
  c.in_bounds = true;
  c.land = LandFacts{.buildable = true, .float_cost = 0};
  return c;
}

// The default owner 1 equals the id of the placing house in the OneCell cases, so a member belongs
// to that house unless its owner is changed.
CellMember unit(MemberCategory category, std::uint32_t owner = 1) {
  return CellMember{.terrain = false, .category = category, .laser_fence = false, .owner = owner};
}
const CellMember kTree{.terrain = true};

// Cells absent from the map answer as buildable, so a test lists just the cells that differ and
// every other coordinate is open ground.
class FakeSite final : public SiteView {
 public:
  std::map<std::pair<std::int32_t, std::int32_t>, SiteCell> cells;
  SiteCell cell(std::int32_t x, std::int32_t y) const override {
    auto it = cells.find({x, y});
    return it == cells.end() ? buildable() : it->second;
  }
};

const SiteWorld kWorld{.terrain_grid = true};
const SiteRules kRules{};

TEST(BuildSiteTest, OneCell) {
  BuildingTypeFacts plain{.name = "PLANT"};
  BuildingTypeFacts fence{.name = "FENCE", .laser_fence = true};
  BuildingTypeFacts post{.name = "POST", .laser_fence_post = true};
  BuildingTypeFacts dock{.name = "DOCK", .naval = true};
  BuildingTypeFacts floater{.name = "RAFT", .water_bound = true};
  const PlacingHouse house{.id = 1, .found = true};
  CellMember own_fence = unit(MemberCategory::Building, 1);
  own_fence.laser_fence = true;
  CellMember their_fence = own_fence;
  their_fence.owner = 2;

  // Applies one change to a fresh baseline cell, so no case can leak its changes into the next.
  auto with = [](auto change) {
    SiteCell c = buildable();
    change(c);
    return c;
  };
  struct Case {
    const char* name;
    SiteCell cell;
    const BuildingTypeFacts* type;
    std::int8_t speed;
    // Left empty when no house is placing. That alone refuses a fence post on a fence that house 1
    // would be allowed to use.
    std::optional<PlacingHouse> house;
    bool clear;
  };
  const std::vector<Case> cases = {
      {"buildable land", buildable(), &plain, kSpeedNotWaterBound, {}, true},
      {"outside the bounds", with([](SiteCell& c) { c.in_bounds = false; }), &plain, kSpeedNotWaterBound, {}, false},
      {"a unit blocks",
       with([](SiteCell& c) { c.members = {unit(MemberCategory::Infantry)}; }),
       &plain,
       kSpeedNotWaterBound,
       {},
       false},
      {"a slope blocks", with([](SiteCell& c) { c.slope = 3; }), &plain, kSpeedNotWaterBound, {}, false},
      {"bridge flags block", with([](SiteCell& c) { c.raw_flags = 0x100; }), &plain, kSpeedNotWaterBound, {}, false},
      {"unbuildable land",
       with([](SiteCell& c) { c.land->buildable = false; }),
       &plain,
       kSpeedNotWaterBound,
       {},
       false},
      {"occupation flags block",
       with([](SiteCell& c) { c.ground_occupation = 0x20; }),
       &plain,
       kSpeedNotWaterBound,
       {},
       false},
      {"a lifted unit's own cell ignores bit 5",
       with([](SiteCell& c) {
         // 0x20 is bit 5. The same value blocks in the case before this one, so the two lifted
         // flags are what clear it.
         c.ground_occupation = 0x20;
         c.lifted_unit = c.lifted_cell = true;
       }),
       &plain,
       kSpeedNotWaterBound,
       {},
       true},
      {"but not bits 0 to 4",
       with([](SiteCell& c) {
         // 0x01 is bit 0, which still blocks although both lifted flags are set: lifting excuses
         // bit 5 and not the lower bits.
         c.ground_occupation = 0x01;
         c.lifted_unit = c.lifted_cell = true;
       }),
       &plain,
       kSpeedNotWaterBound,
       {},
       false},
      {"a fence crosses infantry and vehicles",
       with([](SiteCell& c) {
         // The fence has to get past both the member list and the occupation flags, here 0x3F,
         // bits 0 to 5 all set. Either one would stop an ordinary building.
         c.members = {unit(MemberCategory::Infantry), unit(MemberCategory::Vehicle)};
         c.ground_occupation = 0x3F;
       }),
       &fence,
       kSpeedNotWaterBound,
       {},
       true},
      {"but not a tree", with([](SiteCell& c) { c.members = {kTree}; }), &fence, kSpeedNotWaterBound, {}, false},
      {"a post on the house's own fence", with([&](SiteCell& c) { c.members = {own_fence}; }), &post,
       kSpeedNotWaterBound, house, true},
      {"a post on another house's fence", with([&](SiteCell& c) { c.members = {their_fence}; }), &post,
       kSpeedNotWaterBound, house, false},
      {"a post without a placing house",
       with([&](SiteCell& c) { c.members = {own_fence}; }),
       &post,
       kSpeedNotWaterBound,
       {},
       false},
      {"a naval yard needs water tiles", buildable(), &dock, kSpeedNotWaterBound, {}, false},
      {"a naval yard on water tiles",
       with([](SiteCell& c) { c.water_set_tile = true; }),
       &dock,
       kSpeedNotWaterBound,
       {},
       true},
      {"afloat on a zero Float cost", buildable(), &floater, kSpeedFloat, {}, false},
      {"afloat on water, sloped",
       with([](SiteCell& c) {
         // A Float cost above zero is what admits the floater. The slope of 2 shows that the slope
         // rule for land buildings does not apply to it.
         c.land->float_cost = 100;
         c.slope = 2;
       }),
       &floater,
       kSpeedFloat,
       {},
       true},
      {"ore admits no building",
       with([](SiteCell& c) { c.overlay = OverlayFacts{.index = 30, .ore_or_gems = true}; }),
       &plain,
       kSpeedNotWaterBound,
       {},
       false},
      {"ore admits a flat fence",
       with([](SiteCell& c) { c.overlay = OverlayFacts{.index = 30, .ore_or_gems = true}; }),
       &fence,
       kSpeedNotWaterBound,
       {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_clear_to_build(kWorld, kRules, c.cell, c.speed, c.type, c.house), c.clear);
  }
  // This cell has a vehicle on it and no land facts, and the world has no terrain grid. It still
  // passes while scenario_init is 1, so that check comes before the others.
  SiteCell water = buildable();
  water.members = {unit(MemberCategory::Vehicle)};
  water.land.reset();
  EXPECT_TRUE(is_clear_to_build(SiteWorld{.scenario_init = 1}, kRules, water, kSpeedNotWaterBound, &plain, {}));
  EXPECT_FALSE(is_clear_to_build(SiteWorld{}, kRules, buildable(), kSpeedNotWaterBound, &plain, {}));
}

TEST(BuildSiteTest, WallOverlays) {
  SiteRules rules;
  rules.walls.wall_tower = "TOWER";
  rules.walls.first_gate_one = "GATE1";
  rules.walls.first_gate_two = "GATE2";
  // Lower case on purpose: the type must match the rules' "TOWER" whatever the case of its
  // letters.
  const BuildingTypeFacts tower{.name = "tower"};
  const PlacingHouse house{.id = 7, .found = true};
  const OverlayFacts unowned{.index = 2};
  const OverlayFacts owned{.index = 2, .owner = 7};
  EXPECT_TRUE(overlay_admits(rules, unowned, &tower, std::nullopt, 0, 0));
  // An overlay without an owner is admitted when no house is given, but refused once a house is
  // placing, since the owner must then equal the house's id.
  EXPECT_FALSE(overlay_admits(rules, unowned, &tower, house, 0, 0));
  EXPECT_TRUE(overlay_admits(rules, owned, &tower, house, 0, 0));
  EXPECT_FALSE(overlay_admits(rules, OverlayFacts{.index = 2, .owner = 8}, &tower, house, 0, 0));
  EXPECT_FALSE(overlay_admits(rules, unowned, nullptr, std::nullopt, 0, 0)) << "no type outside onyx form";
  rules.onyx_form = true;
  EXPECT_FALSE(overlay_admits(rules, unowned, nullptr, std::nullopt, 0, 0)) << "every wall name set";
  // In onyx form a missing type is admitted as soon as one of the wall names is unset; with all
  // three set it was refused just above.
  rules.walls.first_gate_two.reset();
  EXPECT_TRUE(overlay_admits(rules, unowned, nullptr, std::nullopt, 0, 0));
  // A registry that cannot tell the tiberium refuses the fence.
  const BuildingTypeFacts fence{.name = "FENCE", .laser_fence = true};
  // The ore answer is a result that can hold an error. An error counts as a refusal, even for a
  // fence that may stand on known ore.
  const OverlayFacts unknown{.index = 40, .ore_or_gems = util::Result<bool>(std::unexpected(util::Error("no such")))};
  EXPECT_FALSE(overlay_admits(rules, unknown, &fence, std::nullopt, 0, 0));
}

TEST(BuildSiteTest, Foundations) {
  FakeSite site;
  // The yard covers 2x2 cells from its origin, so at (10, 10) its offset (1, 0) lands on this
  // tree, while at (20, 20) it touches unlisted, open cells.
  site.cells[{11, 10}].members = {kTree};
  BuildingTypeFacts yard{.name = "YARD", .foundation = {{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
  EXPECT_TRUE(can_place_building_at(kWorld, kRules, site, yard, 20, 20, {}));
  EXPECT_FALSE(can_place_building_at(kWorld, kRules, site, yard, 10, 10, {})) << "one blocked cell blocks";
  EXPECT_FALSE(can_place_building_at(kWorld, kRules, site, yard, 0, 0, {})) << "(0, 0) is no cell";
  EXPECT_FALSE(can_place_building_at(SiteWorld{}, kRules, site, yard, 20, 20, {}));
  BuildingTypeFacts anywhere = yard;
  // This flag passes both refusals seen above at once: the missing terrain grid and the origin (0,
  // 0).
  anywhere.place_anywhere = true;
  EXPECT_TRUE(can_place_building_at(SiteWorld{}, kRules, site, anywhere, 0, 0, {}));
  BuildingTypeFacts morph = yard;
  // For such a type the rule turns from every cell to at least one. The tree at (11, 10) remains,
  // yet (10, 10) alone carries the placement.
  morph.to_tile = true;
  site.cells[{10, 10}] = buildable();
  site.cells[{10, 10}].morph_allowed = true;
  EXPECT_TRUE(can_place_building_at(kWorld, kRules, site, morph, 10, 10, {})) << "one clear cell suffices";
  // All four cells here are buildable, but none has morph_allowed set, so plain open ground does
  // not count as clear for this type.
  EXPECT_FALSE(can_place_building_at(kWorld, kRules, site, morph, 20, 20, {}));
  // With no foundation offsets there is no cell that could refuse, so the placement passes.
  BuildingTypeFacts empty{.name = "MARKER"};
  EXPECT_TRUE(can_place_building_at(kWorld, kRules, site, empty, 20, 20, {}));
}

}  // namespace
