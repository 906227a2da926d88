#include "sim/match/match.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/asset_manager/asset_store.h"
#include "assets/tests/mix_test_writer.h"
#include "assets/tests/tmp_test_writer.h"
#include "map/tests/map_file_test_writer.h"
#include "map/tests/theater_test_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/projectile/flight.h"
#include "sim/projectile/world_flight.h"
#include "sim/roles/projectile_impacts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "wall_field_support.h"

namespace {

using Cell = std::pair<int, int>;
using packed_test::Bytes;

// A game folder whose temperate theater has one tile set of a clear tile
// and a rock tile, and a map of clear cells crossed by a wall of rock with a
// gap in its bottom rows.
class MatchTest : public theater_test::TheaterStoreTest {
 protected:
  static constexpr int kSide = 16;

  static bool wall(int x, int y) { return x == 6 && y < 9; }

  void SetUp() override {
    TheaterStoreTest::SetUp();
    const Bytes clear = tmp_test::write_tmp(1, 1, 8, 4, {tmp_test::Cell{}});
    const Bytes rock = tmp_test::write_tmp(1, 1, 8, 4, {tmp_test::Cell{.land_type = 7}});
    archive("du2.mix", {{"du2.mix.txt", store_test::text("du2.mix")},
                        {"temperat.mix",
                         store_test::mix({{"temperatmd.ini", store_test::text("[General]\n[TileSet0000]\nTilesInSet=2\n"
                                                                              "FileName=clear\nSetName=Clear\n")},
                                          {"clear01.tem", clear},
                                          {"clear02.tem", rock},
                                          {"isotem.pal", theater_test::pal(1)},
                                          {"unittem.pal", theater_test::pal(2)}})}});
    std::vector<Bytes> records;
    for (int y = 1; y < kSide; ++y) {
      for (int x = 1; x < kSide; ++x) {
        records.push_back(
            packed_test::cell_record(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), wall(x, y) ? 1 : 0));
      }
    }
    loose("field.map",
          "[Map]\nSize=0,0,16,16\nLocalSize=0,0,16,16\nTheater=TEMPERATE\n" + map_file_test::iso_pack(records));
    auto rules = std::make_shared<rules::ruleset::RuleSet>();
    wall_field::add_type(*rules, rules::object_type::ObjectCategory::Vehicle, "ROVER", 300, 8);
    rules_ = rules;
  }

  std::shared_ptr<const rules::ruleset::RuleSet> rules_;
};

TEST_F(MatchTest, AMatchFromRulesAndAMapAdvancesWithMovingUnits) {
  auto store = open();
  auto built = sim::match::build_match(rules_, store, "field.map", {.seed = 7});
  ASSERT_TRUE(built) << built.error().message();
  sim::match::Match& match = **built;
  sim::world::Simulation& world = match.world();
  ASSERT_NE(world.resolved_terrain_grid(), nullptr);
  ASSERT_NE(world.resolved_terrain_grid()->cell(6, 3), nullptr);
  EXPECT_FALSE(world.resolved_terrain_grid()->cell(2, 3)->ground_walk_blocked);
  EXPECT_TRUE(world.resolved_terrain_grid()->cell(6, 3)->ground_walk_blocked);
  ASSERT_TRUE(world.zone_grid.has_value());

  // Two tanks cross the wall through its gap.
  sim::world::frame_inputs::FrameInputs inputs{match.rules(), {}, 0, {}};
  const std::vector<std::pair<Cell, Cell>> orders = {{{2, 3}, {10, 3}}, {{3, 5}, {9, 6}}};
  std::uint64_t id = 3;
  for (const auto& [from, to] : orders) {
    wall_field::add_vehicle(world, inputs, match.movement(), id, from, "ROVER", 300,
                            rules::locomotor_type::LocomotorKind::Drive);
    world.logic.join(id);
    auto taken = wall_field::order_unit(world, inputs, match.movement(), id, to);
    ASSERT_TRUE(taken) << taken.error().message();
    EXPECT_TRUE(*taken);
    ++id;
  }
  const std::uint64_t before = world.state_hash();
  auto at = [&](std::uint64_t tank) {
    const auto& e = *world.substrate.store.get(tank);
    return Cell{e.position.rx, e.position.ry};
  };
  int frames = 0;
  for (; frames < 900 && (at(3) != orders[0].second || at(4) != orders[1].second); ++frames) {
    auto ran = match.advance();
    ASSERT_TRUE(ran) << ran.error().message();
    for (const std::uint64_t tank : {3u, 4u}) {
      const Cell now = at(tank);
      const auto* cell = world.resolved_terrain_grid()->cell(static_cast<std::uint16_t>(now.first),
                                                             static_cast<std::uint16_t>(now.second));
      ASSERT_NE(cell, nullptr) << tank << " at " << now.first << "," << now.second;
      EXPECT_FALSE(cell->ground_walk_blocked) << tank << " at " << now.first << "," << now.second;
    }
  }
  EXPECT_EQ(at(3), orders[0].second) << "after " << frames << " frames";
  EXPECT_EQ(at(4), orders[1].second) << "after " << frames << " frames";
  EXPECT_EQ(world.session.binary_frame, static_cast<std::uint32_t>(frames));
  EXPECT_NE(world.state_hash(), before);
}

TEST_F(MatchTest, AMissingMapOrTheaterIsTheErrorWithTheMapsName) {
  auto store = open();
  auto missing = sim::match::build_match(rules_, store, "nowhere.map", {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "cannot load the map nowhere.map: no asset of that name");

  loose("desert.map",
        "[Map]\nSize=0,0,4,4\nTheater=DESERT\n" + map_file_test::iso_pack({packed_test::cell_record(1, 1, 0)}));
  auto reopened = open();
  auto no_theater = sim::match::build_match(rules_, reopened, "desert.map", {});
  ASSERT_FALSE(no_theater);
  EXPECT_EQ(no_theater.error().contexts().front(), "cannot load the map desert.map");
}

}  // namespace

namespace {

// Records what ended flights hand on.
class RecordedImpacts final : public sim::roles::ProjectileImpacts {
 public:
  std::vector<sim::projectile::ProjectileDetonation> detonations;
  std::vector<std::uint32_t> frames;
  void detonate(sim::world::Simulation& world, sim::world::frame_inputs::FrameInputs&,
                const sim::projectile::ProjectileDetonation& detonation) override {
    detonations.push_back(detonation);
    frames.push_back(world.session.binary_frame);
  }
  void nuke_impact(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&,
                   const sim::projectile::ProjectileNukeImpact&) override {}
};

TEST_F(MatchTest, AShotFliesInTheObjectPassAndHandsItsDetonationOnOnce) {
  using namespace sim::projectile;
  auto store = open();
  auto built = sim::match::build_match(rules_, store, "field.map", {.seed = 7});
  ASSERT_TRUE(built) << built.error().message();
  sim::match::Match& match = **built;
  RecordedImpacts impacts;
  sim::match::RoleOverrides overrides;
  overrides.frame.impacts = &impacts;
  match.override_roles(overrides);
  sim::world::Simulation& world = match.world();
  const std::uint64_t empty_hash = world.state_hash();

  ProjectileSpawn spawn;
  spawn.payload.base_damage = 25;
  spawn.target = CellTarget{10, 3};
  spawn.launch_origin = {2 * 256 + 128, 3 * 256 + 128, 0};
  spawn.launch_target = {10 * 256 + 128, 3 * 256 + 128, 0};
  spawn.speed_leptons_per_frame = 100;
  spawn.ranged_fuse = true;
  admit_projectile(world, 900, spawn, spawn.launch_origin);
  EXPECT_NE(world.state_hash(), empty_hash);
  for (int frame = 0; frame < 40; ++frame) {
    auto ran = match.advance();
    ASSERT_TRUE(ran) << ran.error().message();
  }
  // 2048 leptons at 100 a frame: the proximity fuse fires on the visit that
  // comes within 64 leptons, the 20th.
  ASSERT_EQ(impacts.detonations.size(), 1u);
  EXPECT_EQ(impacts.frames[0], 19u);
  EXPECT_EQ(impacts.detonations[0].kind, 1);
  EXPECT_EQ(impacts.detonations[0].coord, (ProjectileCoord{10 * 256 + 128, 3 * 256 + 128, 0}));
  EXPECT_FALSE(world.substrate.projectiles.contains(900));
  EXPECT_FALSE(world.logic.membership(900).has_value());
}

}  // namespace
