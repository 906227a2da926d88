#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "fence_overlay_support.h"
#include "live_object_support.h"
#include "path_grid_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/bounce/bounce_state.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/bounce_terrain.h"
#include "util/lepton.h"
#include "wall_field_builders.h"

namespace {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using sim::bounce::BounceFloat;
using sim::bounce::BounceState;
using sim::bounce::BounceStatus;
using sim::bounce::LeptonPoint;
using sim::world::bounce_terrain::BounceSurfaceServices;
using sim::world::bounce_terrain::ResolvedBounceTerrain;
using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;
namespace bounce_terrain = sim::world::bounce_terrain;

NativeF32Bits f(float value) { return NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(value)); }

// Records every cell asked about; the cells listed have a surface.
struct FakeSurfaces final : BounceSurfaceServices {
  std::vector<std::tuple<std::int32_t, std::int32_t, bool>> with_surface;
  mutable std::vector<std::tuple<std::int32_t, std::int32_t, bool>> asked;
  bool has_bounce_surface(std::int32_t x, std::int32_t y, bool off_map) const override {
    asked.emplace_back(x, y, off_map);
    return std::find(with_surface.begin(), with_surface.end(), std::tuple{x, y, off_map}) != with_surface.end();
  }
};

LeptonPoint in_cell(std::int32_t x, std::int32_t y, std::int32_t z = 0) { return {x * 256 + 100, y * 256 + 60, z}; }

// Levels from rows of digits; (4, 1) carries a known deck at level 6 and
// (4, 2) a deck whose level is not known; (1, 4) is a ramp.
ResolvedTerrainGrid small_map() {
  auto cells = path_grid_support::open_cells(6, 6);
  const std::vector<std::string_view> rows = {"000000", "002000", "200000", "000000", "000000", "000000"};
  for (std::uint16_t y = 0; y < 6; ++y) {
    for (std::uint16_t x = 0; x < 6; ++x) cells[y * 6u + x].level = static_cast<std::uint8_t>(rows[y][x] - '0');
  }
  auto& deck = cells[1 * 6 + 4].bridge_facts;
  deck.raw_flags = 0x180;
  deck.fixed_deck_level = 6;
  cells[2 * 6 + 4].bridge_facts.raw_flags = 0x100;
  cells[4 * 6 + 1].slope_type = 1;
  cells[4 * 6 + 1].level = 1;
  cells[5 * 6 + 5].slope_type = 30;
  return ResolvedTerrainGrid::from_cells(6, 6, std::move(cells));
}

TEST(BounceTerrain, AnswersFromTheGrid) {
  const ResolvedTerrainGrid grid = small_map();
  FakeSurfaces surfaces;
  surfaces.with_surface = {{3, 3, false}};
  const ResolvedBounceTerrain terrain(&grid, surfaces);

  EXPECT_EQ(terrain.cell_height_level(in_cell(2, 1)), 2);
  EXPECT_EQ(terrain.ground_height_leptons(in_cell(2, 1)), 208);
  EXPECT_EQ(terrain.ramp(in_cell(1, 4)), 1);
  EXPECT_EQ(terrain.ramp(in_cell(2, 1)), 0);
  const LeptonPoint on_ramp = in_cell(1, 4);
  EXPECT_EQ(terrain.ground_height_leptons(on_ramp), *util::lepton::ground_height_with_level_height(
                                                        1, 1, on_ramp[0], on_ramp[1], 104, util::lepton::kRampTable));
  EXPECT_EQ(terrain.ground_height_leptons(in_cell(5, 5)), 0) << "a slope the height cannot place";

  EXPECT_TRUE(terrain.is_high_bridge(in_cell(4, 1)));
  EXPECT_EQ(terrain.selected_fixed_deck_z(in_cell(4, 1)), 624);
  EXPECT_TRUE(terrain.is_high_bridge(in_cell(4, 2)));
  EXPECT_EQ(terrain.selected_fixed_deck_z(in_cell(4, 2)), std::nullopt);
  EXPECT_FALSE(terrain.is_high_bridge(in_cell(3, 3)));

  EXPECT_TRUE(terrain.has_bounce_surface(in_cell(3, 3)));
  EXPECT_FALSE(terrain.has_bounce_surface(in_cell(2, 3)));
  // Off the map: the shared cell, at the cell asked for.
  const LeptonPoint outside{-5 * 256 - 10, 40 * 256, 0};
  EXPECT_FALSE(terrain.has_bounce_surface(outside));
  ASSERT_EQ(surfaces.asked.size(), 3u);
  EXPECT_EQ(surfaces.asked[0], std::make_tuple(3, 3, false));
  EXPECT_TRUE(std::get<2>(surfaces.asked[2]));
  EXPECT_EQ(terrain.cell_height_level(outside), 0);
  EXPECT_EQ(terrain.ramp(outside), 0);
  EXPECT_FALSE(terrain.is_high_bridge(outside));
  EXPECT_EQ(terrain.selected_fixed_deck_z(outside), std::nullopt);
}

TEST(BounceTerrain, CliffFaceDirections) {
  const ResolvedTerrainGrid grid = small_map();
  struct Case {
    LeptonPoint from;
    LeptonPoint to;
    std::optional<std::uint8_t> expected;
  };
  // Levels: (2, 1) and (0, 2) at 2, (1, 4) at 1, every other cell 0. A
  // diagonal step from (fx, fy) by (dx, dy) looks at the side cells
  // A = (fx + dy, fy) and B = (fx, fy + dx).
  const Case cases[] = {
      {in_cell(2, 3), in_cell(2, 3), std::nullopt},  // the same cell
      {in_cell(2, 3), in_cell(3, 3), 2},             // east
      {in_cell(2, 3), in_cell(2, 2), 0},             // north
      {in_cell(2, 3), in_cell(1, 4), 5},             // south-west, both sides low
      // North-west from (3, 2): A = (2, 2) low, B = (3, 1) low: unchanged.
      {in_cell(3, 2), in_cell(2, 1), 7},
      // North-west from (2, 2): A = (1, 2) level 0, B = (2, 1) level 2: 8.
      {in_cell(2, 2), in_cell(1, 1), 8},
      // North-east from (1, 3): A = (0, 3) low, B = (1, 4) at 1, still
      // low: unchanged. South-west from (1, 1): A = (2, 1) high, B = (1, 0)
      // low: one back, 4.
      {in_cell(1, 3), in_cell(2, 2), 1},
      {in_cell(1, 1), in_cell(0, 2), 4},
      {in_cell(0, 0), in_cell(5, 0), std::nullopt},  // beyond the table
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bounce_terrain::cliff_face_direction(grid, c.from, c.to), c.expected)
        << c.from[0] << "," << c.from[1] << " -> " << c.to[0] << "," << c.to[1];
  }
  // Larger steps map through the same index: (2, -1) is index -1, west.
  EXPECT_EQ(bounce_terrain::cliff_face_direction(grid, in_cell(1, 3), in_cell(3, 2)), 6);
}

TEST(BounceTerrain, WithoutAGridEverythingIsFlatGround) {
  FakeSurfaces surfaces;
  const ResolvedBounceTerrain terrain(nullptr, surfaces);
  const LeptonPoint p = in_cell(3, 3, 50);
  EXPECT_EQ(terrain.ground_height_leptons(p), 0);
  EXPECT_EQ(terrain.cell_height_level(p), 0);
  EXPECT_EQ(terrain.ramp(p), 0);
  EXPECT_FALSE(terrain.is_high_bridge(p));
  EXPECT_EQ(terrain.selected_fixed_deck_z(p), std::nullopt);
  EXPECT_EQ(terrain.cliff_face_direction(p, in_cell(4, 3)), std::nullopt);
  EXPECT_FALSE(terrain.has_bounce_surface(p));
  ASSERT_EQ(surfaces.asked.size(), 1u);
  EXPECT_EQ(surfaces.asked[0], std::make_tuple(3, 3, true));
}

TEST(BounceTerrain, PieceLandsOnTheMapsBridgeDeck) {
  const ResolvedTerrainGrid grid = small_map();
  FakeSurfaces surfaces;
  const ResolvedBounceTerrain terrain(&grid, surfaces);
  BounceState s;
  s.elasticity = NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(0.5));
  s.gravity = NativeF64Bits::from_bits(sim::bounce::kMeteorGravity);
  const LeptonPoint start = in_cell(4, 1);
  s.position = {BounceFloat(f(static_cast<float>(start[0]))), BounceFloat(f(static_cast<float>(start[1]))),
                BounceFloat(f(700))};
  s.velocity = {BounceFloat(f(0)), BounceFloat(f(0)), BounceFloat(f(-20))};
  s.orientation = {BounceFloat{}, BounceFloat{}, BounceFloat{}, BounceFloat(f(1))};
  s.rotation = s.orientation;
  std::vector<BounceStatus> statuses;
  for (int frame = 0; frame < 10; ++frame) {
    const auto status = s.update(terrain);
    ASSERT_TRUE(status) << status.error().message();
    statuses.push_back(*status);
    if (*status != BounceStatus::Flying) break;
  }
  ASSERT_EQ(statuses.back(), BounceStatus::Bounced);
  EXPECT_EQ(static_cast<std::size_t>(std::count(statuses.begin(), statuses.end(), BounceStatus::Flying)),
            statuses.size() - 1);
  EXPECT_EQ(s.position[2], BounceFloat(f(624)));
  EXPECT_GT(std::bit_cast<float>(s.velocity[2].bits()), 0.0f);
}

// The world's bounce surfaces: a ground building decides its cell unless
// its type is a 1x1 that undeploys; otherwise the overlay (the shared
// cell's off the map) bounces as the rules' form has it.
TEST(BounceTerrain, TheWorldsSurfacesAreBuildingsAndTheFormsOverlays) {
  using rules::object_type::ObjectCategory;
  using sim::movement::locomotor::MovementLayer;
  // Overlay types 0 BRICK (a wall) and 1 ORE; 2, 26 and 243 are unlisted;
  // ORE is a wall overlay of the building types. HALL is 3x3, KIOSK a 1x1;
  // both undeploy.
  const auto fill = [](rules::ruleset::RuleSet& rules) {
    rules.overlays = test_overlays::registry_of({"BRICK", "ORE"}, "[BRICK]\nWall=yes\n");
    rules.building_types.overlay_walls = {1};
    auto& hall = wall_field::add_type(rules, ObjectCategory::Building, "HALL", 500, 0);
    hall.projected.foundation = std::uint8_t{6};
    hall.undeploys_into = "ROVER";
    wall_field::add_type(rules, ObjectCategory::Building, "KIOSK", 200, 0).undeploys_into = "ROVER";
  };
  rules::ruleset::RuleSet plain;
  rules::ruleset::RuleSet npatch;
  rules::ruleset::RuleSet onyx;
  for (rules::ruleset::RuleSet* rules : {&plain, &npatch, &onyx}) fill(*rules);
  npatch.npatch_plays = true;
  onyx.reads_onyx_way = true;
  ASSERT_FALSE(plain.objects[0].is_1x1_with_undeploy());
  ASSERT_TRUE(plain.objects[1].is_1x1_with_undeploy());

  sim::world::Simulation world = sim::world::Simulation::construct({.seed = 3});
  world.resolved_terrain = path_grid_support::grid_from_rows(std::vector<std::string_view>(4, "...."));
  sim::world::map_stores::size_to_map(*world.map_stores, 4, 4, 0, 0);
  const auto lay = [&](std::size_t x, std::size_t y, std::uint8_t id) {
    world.map_stores->overlay_grid->cells.write(y * 4 + x).overlay_id = id;
  };
  lay(0, 0, 0);
  lay(1, 0, 1);
  lay(2, 0, 2);
  lay(3, 0, 26);
  lay(0, 1, 243);
  lay(1, 1, 25);
  const auto build = [&](std::uint64_t id, std::string_view type, std::uint16_t x, std::uint16_t y) {
    live_object::add(world, id, sim::entity_store::EntityCategory::Structure).type_ref = world.interner.intern(type);
    world.substrate.occupancy.add(x, y, id, MovementLayer::Ground, std::nullopt, true);
  };
  // A building over a wall, a 1x1 that undeploys over overlay 2, a building
  // of a type the rules lack, and a unit that is no building.
  build(10, "HALL", 0, 0);
  build(11, "KIOSK", 2, 0);
  build(12, "NOSUCH", 2, 1);
  live_object::add(world, 13, sim::entity_store::EntityCategory::Unit);
  world.substrate.occupancy.add(3, 1, 13, MovementLayer::Ground, std::nullopt, false);
  lay(3, 1, 1);

  // Each case answers for the plain rules, with NPatch, and in Onyx form.
  struct Case {
    std::string what;
    std::int32_t x, y;
    bool off_map;
    std::array<bool, 3> bounces;
  };
  const std::vector<Case> cases = {
      {"a building over a wall", 0, 0, false, {true, true, true}},
      {"ore, a wall overlay of the building types", 1, 0, false, {false, true, false}},
      {"a 1x1 that undeploys over overlay 2", 2, 0, false, {true, true, false}},
      {"overlay 26", 3, 0, false, {true, true, false}},
      {"overlay 243", 0, 1, false, {true, true, false}},
      {"overlay 25", 1, 1, false, {false, false, false}},
      {"a building of no known type", 2, 1, false, {false, false, false}},
      {"a unit over a wall overlay", 3, 1, false, {false, true, false}},
      {"an empty cell", 3, 3, false, {false, false, false}},
      {"outside the overlay grid", 9, 9, false, {false, false, false}},
      {"the shared cell without an overlay", 40, 40, true, {false, false, false}},
  };
  const std::array<const rules::ruleset::RuleSet*, 3> forms = {&plain, &npatch, &onyx};
  for (const Case& c : cases) {
    for (std::size_t form = 0; form < forms.size(); ++form) {
      const sim::world::bounce_terrain::WorldBounceSurfaces surfaces(world, *forms[form]);
      EXPECT_EQ(surfaces.has_bounce_surface(c.x, c.y, c.off_map), c.bounces[form]) << c.what << ", form " << form;
    }
  }
  // The shared cell's overlay counts as the cell's own would.
  world.resolved_terrain_grid()->shared_cell_dummy_handle().write_overlay_identity(26);
  EXPECT_TRUE(sim::world::bounce_terrain::WorldBounceSurfaces(world, plain).has_bounce_surface(40, 40, true));
  EXPECT_FALSE(sim::world::bounce_terrain::WorldBounceSurfaces(world, onyx).has_bounce_surface(40, 40, true));
}

}  // namespace
