/*
 * Checks which cell, if one does, stops a shot between firer and target, first on a hand-made grid
 * and then in a real match. The LineOfFireTest cases feed the line walk from Field, which supplies
 * levels and walls and records the order of lookups. WorldLineOfFireTest writes a map with a
 * ridge, builds a match whose shell is or is not subject to cliffs, and expects the blocking-cell
 * query, the range check and a shell in flight to agree about that ridge. Its tests run both
 * settings, so the unblocked run shows that the cliff rule alone makes the difference.
 */
#include "sim/combat/line_of_fire.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "clear_field_support.h"
#include "map/tests/map_file_test_writer.h"
#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/combat/fire_error_world.h"
#include "sim/combat/shot_sink.h"
#include "sim/game_entity/combat/attack_target.h"
#include "sim/match/match.h"
#include "sim/projectile/flight.h"
#include "sim/projectile/shot_admission.h"
#include "sim/roles/frame_roles.h"
#include "sim/roles/projectile_impacts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "wall_field_builders.h"

namespace {

using sim::combat::line_of_fire::CellFacts;
using sim::combat::line_of_fire::LineFacts;
using sim::combat::line_of_fire::Point;
using sim::combat::line_of_fire::Switches;
using sim::combat::line_of_fire::walk_line_for_blocking_cell;
using sim::combat::line_of_fire::Wall;

// A flat field with raised cells and walls; records every lookup.
class Field final : public sim::combat::line_of_fire::LineCells {
 public:
  // A cell missing from this map or from walls keeps the defaults of CellFacts, so a test lists
  // only the cells that differ.
  std::map<std::pair<int, int>, std::int8_t> levels;
  std::map<std::pair<int, int>, Wall> walls;
  // Repeated lookups are kept, which is why a walk from a cell to itself counts two entries.
  std::vector<std::pair<int, int>> looked_up;
  bool friendly_walls = false;

  CellFacts cell(std::int32_t x, std::int32_t y) override {
    looked_up.emplace_back(x, y);
    CellFacts facts;
    facts.x = x;
    facts.y = y;
    if (auto it = levels.find({x, y}); it != levels.end()) facts.level = it->second;
    if (auto it = walls.find({x, y}); it != walls.end()) facts.wall = it->second;
    return facts;
  }
  // Both conditions are needed: with friendly_walls set, an owned wall lets the shot pass and an
  // unowned one still stops it.
  bool wall_lets_through(const Wall& wall, const LineFacts&) const override { return friendly_walls && wall.owned; }
};

// Turns a cell into the point at its middle, 256 units to a cell: centre(3, 3) is {896, 896, 0}.
Point centre(int x, int y, int z = 0) { return {x * 256 + 128, y * 256 + 128, z}; }

// The first switch subjects the shot to cliffs and the second to walls. Each constant sets just
// one, so a blocked line can be put down to a single rule.
constexpr Switches kWalls{false, true, false};
constexpr Switches kCliffs{true, false, false};

TEST(LineOfFireTest, OnlyTheCellsBeforeTheTargetAreTested) {
  Field field;
  // Same cell: nothing is walked.
  EXPECT_FALSE(walk_line_for_blocking_cell(centre(3, 3), centre(3, 3), kWalls, {}, false, field));
  EXPECT_EQ(field.looked_up.size(), 2u) << "only the source and the target cells";
  // Source first under retail rules, the target first with Onyx.
  field.looked_up.clear();
  // Source and target are different cells here, so the first recorded lookup tells which end was
  // read first; the fifth argument swaps that order.
  walk_line_for_blocking_cell(centre(1, 3), centre(2, 3), kWalls, {}, false, field);
  EXPECT_EQ(field.looked_up.front(), (std::pair{1, 3}));
  field.looked_up.clear();
  walk_line_for_blocking_cell(centre(1, 3), centre(2, 3), kWalls, {}, true, field);
  EXPECT_EQ(field.looked_up.front(), (std::pair{2, 3}));
  // Nothing is subject to obstacles: not even a lookup.
  field.looked_up.clear();
  // Puts a wall on the line, so that the walk has something it could find if it ignored the empty
  // switches.
  field.walls[{2, 3}] = Wall{};
  EXPECT_FALSE(walk_line_for_blocking_cell(centre(1, 3), centre(5, 3), Switches{}, {}, false, field));
  EXPECT_TRUE(field.looked_up.empty());
}

TEST(LineOfFireTest, AWallBetweenFirerAndTargetBlocks) {
  Field field;
  field.walls[{3, 3}] = Wall{true, 1};
  const auto blocked = walk_line_for_blocking_cell(centre(1, 3), centre(6, 3), kWalls, {}, false, field);
  ASSERT_TRUE(blocked);
  EXPECT_EQ(blocked->x, 3);
  EXPECT_EQ(blocked->y, 3);
  // The line now ends in the wall's own cell, which is not tested, so a wall can itself be shot
  // at.
  EXPECT_FALSE(walk_line_for_blocking_cell(centre(1, 3), centre(3, 3), kWalls, {}, false, field))
      << "a wall in the target cell";
  EXPECT_FALSE(walk_line_for_blocking_cell(centre(1, 3), centre(6, 3), kCliffs, {}, false, field))
      << "not subject to walls";
  // Raises only the firer's cell. The z of both points stays 0, so the height that counts here
  // comes from the cell level.
  field.levels[{1, 3}] = 2;
  EXPECT_FALSE(walk_line_for_blocking_cell(centre(1, 3), centre(6, 3), kWalls, {}, false, field))
      << "shooting down over it";
  // Puts the firer back on level ground, so the next result depends on friendly_walls and not on
  // height.
  field.levels.clear();
  field.friendly_walls = true;
  EXPECT_FALSE(walk_line_for_blocking_cell(centre(1, 3), centre(6, 3), kWalls, {}, false, field));
  field.walls[{3, 3}] = Wall{false, 0};
  EXPECT_TRUE(walk_line_for_blocking_cell(centre(1, 3), centre(6, 3), kWalls, {}, false, field))
      << "an unowned wall always blocks";
}

TEST(LineOfFireTest, ACliffTheShotWouldClimbBlocks) {
  Field field;
  // Cells 4 to 7 form a plateau that includes the target, so the shot from level 0 meets its climb
  // of four at cell 4.
  for (int x = 4; x < 8; ++x) field.levels[{x, 3}] = 4;
  const auto blocked = walk_line_for_blocking_cell(centre(1, 3), centre(7, 3), kCliffs, {}, false, field);
  ASSERT_TRUE(blocked);
  EXPECT_EQ(blocked->x, 4);
  // Cells 2 and 3 stay at level 0, so cell 4 is still a step of four from its neighbour. The shot
  // passes because the firer's own cell is level with the plateau.
  field.levels[{1, 3}] = 4;
  EXPECT_FALSE(walk_line_for_blocking_cell(centre(1, 3), centre(7, 3), kCliffs, {}, false, field))
      << "a firer as high as the cliff";
  field.levels.clear();
  // With the firer back at level 0 this pins the threshold: a rise of three passes where a rise of
  // four blocked.
  for (int x = 4; x < 8; ++x) field.levels[{x, 3}] = 3;
  EXPECT_FALSE(walk_line_for_blocking_cell(centre(1, 3), centre(7, 3), kCliffs, {}, false, field))
      << "three levels are no cliff";
}

}  // namespace

namespace {

using Cell = std::pair<int, int>;

// A clear 16 x 16 field with a ridge four levels high along row 12, and two
// tanks of different houses on either side of it, four cells apart.
class WorldLineOfFireTest : public clear_field::ClearFieldTest {
 protected:
  static constexpr std::uint64_t kFirer = 3;
  static constexpr std::uint64_t kTarget = 4;

  void SetUp() override {
    ClearFieldTest::SetUp();
    write_clear_theater();
    std::vector<std::vector<std::uint8_t>> records;
    for (int y = 1; y < 16; ++y) {
      for (int x = 1; x < 16; ++x) {
        // Each cell from 1 to 15 on both axes gets a record, 225 in all, and only those with y ==
        // 12 get level 4.
        records.push_back(packed_test::cell_record(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0, 0,
                                                   y == 12 ? 4 : 0));
      }
    }
    loose("field.map",
          "[Map]\nSize=0,0,16,16\nLocalSize=0,0,16,16\nTheater=TEMPERATE\n" + map_file_test::iso_pack(records));
  }

  // The firer's weapon reaches five cells with a shell that cliffs stop or
  // not.
  std::unique_ptr<sim::match::Match> match(bool subject_to_cliffs) {
    // Rules are linked by name, tank to "Cannon" to "Shell", and the name tables hold handles to
    // index 0, so each list must have its entry pushed first.
    auto rules = std::make_shared<rules::ruleset::RuleSet>();
    rules::projectile_type::ProjectileType shell;
    shell.name = "Shell";
    shell.subject_to_cliffs = subject_to_cliffs;
    rules->projectiles.push_back(shell);
    rules->projectile_names.insert_or_assign("Shell", rules->issue<rules::ruleset::ProjectileHandle>(0));
    rules::weapon_type::WeaponType cannon;
    cannon.name = "Cannon";
    // Five cells are 1280 units and the tanks stand four cells, 1024 units, apart. Distance alone
    // therefore never puts the target out of range.
    cannon.range_leptons = 5 * 256;
    cannon.projectile = "Shell";
    rules->weapons.push_back(cannon);
    rules->weapon_names.insert_or_assign("Cannon", rules->issue<rules::ruleset::WeaponHandle>(0));
    auto& tank = wall_field::add_type(*rules, rules::object_type::ObjectCategory::Vehicle, "TANK", 300, 8);
    tank.weapon_names[0] = "Cannon";
    // The fixture shares ownership of the rules. Each call to match replaces them, and the pointer
    // is const from here on.
    rules_ = rules;
    auto store = open();
    auto built = sim::match::build_match(rules_, store, "field.map", {.seed = 7});
    EXPECT_TRUE(built) << built.error().message();
    auto m = std::move(*built);
    // Rows 14 and 10 leave the ridge on row 12 midway, with one flat row on each side of it.
    place(*m, kFirer, {10, 14}, "Alpha");
    place(*m, kTarget, {10, 10}, "Beta");
    return m;
  }

  static void place(sim::match::Match& m, std::uint64_t id, Cell at, std::string_view owner) {
    sim::world::frame_inputs::FrameInputs inputs{m.rules(), {}, 0, {}};
    auto& e = wall_field::add_vehicle(m.world(), inputs, m.movement(), id, at, "TANK", 300,
                                      rules::locomotor_type::LocomotorKind::Drive);
    // The house is set after the vehicle is added, with the name interned in this match's own
    // world.
    e.owner = m.world().interner.intern(owner);
  }

  std::shared_ptr<const rules::ruleset::RuleSet> rules_;
};

TEST_F(WorldLineOfFireTest, ARidgeBetweenFirerAndTargetPutsAShellThatCliffsStopOutOfReach) {
  for (const bool cliffs : {false, true}) {
    SCOPED_TRACE(cliffs);
    auto m = match(cliffs);
    const auto& world = m->world();
    // Asks for the blocking cell directly. The line runs from y 3712 down to 2688 and crosses the
    // ridge's row, which spans 3072 to 3327.
    const auto blocked = sim::combat::line_of_fire::line_of_fire_blocking_cell(
        world, m->rules(), {10 * 256 + 128, 14 * 256 + 128, 0}, {10 * 256 + 128, 10 * 256 + 128, 0},
        m->rules().weapons[0], {.firer = kFirer, .target = kTarget});
    EXPECT_EQ(blocked.has_value(), cliffs);
    if (blocked) {
      EXPECT_EQ(std::pair(blocked->x, blocked->y), std::pair(10, 12)) << "the ridge's cell";
    }

    const auto& firer = *world.substrate.store.get(kFirer);
    const auto* type = sim::combat::fire_error_world::type_of(world, m->rules(), firer);
    ASSERT_NE(type, nullptr);
    const sim::combat::fire_error_world::FireSubject subject{
        world, m->rules(), firer, *type, sim::combat::attack_target::EntityTarget{kTarget}, 0, 0};
    // The same ridge has to show through the range check, which fails only when the shell is
    // subject to cliffs.
    EXPECT_EQ(sim::combat::fire_error_world::in_range(subject), !cliffs);
  }
}

// Where flights end; nothing is committed.
class Landings final : public sim::roles::ProjectileImpacts {
 public:
  std::vector<sim::projectile::ProjectileCoord> at;
  // Keeps just the coordinate, one entry for each detonation, so the test can tell both where the
  // flight ended and that it ended once.
  void detonate(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&,
                const sim::projectile::ProjectileDetonation& detonation) override {
    at.push_back(detonation.coord);
  }
  void nuke_impact(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&,
                   const sim::projectile::ProjectileNukeImpact&) override {}
};

TEST_F(WorldLineOfFireTest, AShellInFlightThatCliffsStopDetonatesOnTheRidge) {
  for (const bool cliffs : {false, true}) {
    SCOPED_TRACE(cliffs);
    auto m = match(cliffs);
    Landings landings;
    m->override_roles({.frame = {.impacts = &landings}});
    // A shot is not admitted without a native-id cursor, so this has to come before admit.
    m->world().native_unique_ids.emplace();
    sim::combat::shot_sink::FiredShot shot;
    shot.firer = kFirer;
    // Aims at the cell and not at the tank standing there, so the expected landing place is fixed.
    shot.target = sim::combat::attack_target::CellTarget{10, 10};
    shot.projectile = "Shell";
    shot.speed = 100;
    // Fired from high enough that it clears the ridge.
    shot.source = {10 * 256 + 128, 14 * 256 + 128, 900};
    shot.aim = {10 * 256 + 128, 10 * 256 + 128, 0};
    ASSERT_TRUE(sim::projectile::WorldShots(m->rules()).admit(m->world(), shot).has_value());
    // Stops at the first landing and gives up after 60 frames, so a shell that never lands fails
    // the size check below instead of looping forever.
    for (int i = 0; i < 60 && landings.at.empty(); ++i) ASSERT_TRUE(m->advance());
    ASSERT_EQ(landings.at.size(), 1u);
    // Whole division turns the coordinate back into a cell: y from 3072 to 3327 is row 12, and
    // from 2560 to 2815 is row 10.
    EXPECT_EQ(landings.at[0].y / 256, cliffs ? 12 : 10) << "the ridge stops it, else it lands on its target cell";
    EXPECT_EQ(landings.at[0].x / 256, 10);
  }
}

}  // namespace
