// Units crushing overlays in the running match: a crusher driving over a
// fence destroys the piece it enters, the pieces beside it let go of it,
// the neighbour counts and the navigation follow; a vehicle that crushes
// nothing leaves the fence standing. The world's answers
// to the crush questions follow the unit's type and veterancy and the
// cell's overlay type.
#include "sim/match/world_crush.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "clear_field_support.h"
#include "fence_overlay_support.h"
#include "forced_workers.h"
#include "rules/object_type.h"
#include "rules/overlay_types.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/combat/veterancy.h"
#include "sim/game_entity/game_entity.h"
#include "sim/match/match.h"
#include "sim/match/open_questions/movement_services.h"
#include "sim/pathfinding/zone_grid.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "wall_field_builders.h"

namespace {

using rules::locomotor_type::MovementZone;
using rules::object_type::ObjectCategory;
using rules::ruleset::RuleSet;
using Cell = std::pair<int, int>;

// Overlay types 0 FENCE (a crushable wall), 1 BRICK (a wall) and 2 ROCKS
// (crushable, no wall).
std::shared_ptr<const rules::overlay_types::OverlayTypeRegistry> registry() {
  // The order of the names sets the overlay ids that the tests write into cells, so a new type
  // belongs at the end.
  return test_overlays::registry_of(
      {"FENCE", "BRICK", "ROCKS"},
      "[FENCE]\nWall=yes\nCrushable=yes\n[BRICK]\nWall=yes\nLand=Wall\n[ROCKS]\nCrushable=yes\n");
}

// Asks the world's answers directly, without running a match: first whether a unit crushes, then
// what a cell's overlay is, and last what the recoil does to a unit that is in the store.
TEST(WorldCrush, TheCrushAnswersFollowTheUnitsTypeAndRankAndTheCellsOverlay) {
  using rules::object_type::Ability;
  RuleSet rules;
  rules.overlays = registry();
  // The three types reach crushing by different routes: the first by its type at any rank, the
  // second by a veteran ability, the third by an elite ability.
  wall_field::add_type(rules, ObjectCategory::Vehicle, "HEAVY", 100, 4).movement.crusher = true;
  wall_field::add_type(rules, ObjectCategory::Vehicle, "SEASONED", 100, 4).veteran_abilities.set(Ability::Crusher);
  wall_field::add_type(rules, ObjectCategory::Vehicle, "HONED", 100, 4).elite_abilities.set(Ability::Crusher);
  auto world = sim::world::Simulation::construct({.seed = 1});
  sim::world::map_stores::size_to_map(*world.map_stores, 4, 4, 0, 0);
  // The index into the cells is flat, so in row 0 it equals x. Cell 3 gets id 7, past the three
  // listed types, to show that an unlisted id is reported as no overlay.
  for (const auto& [x, overlay] : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, 7}}) {
    world.map_stores->overlay_grid->cells.write(static_cast<std::size_t>(x)).overlay_id =
        static_cast<std::uint8_t>(overlay);
  }
  sim::match::open_questions::OpenCellEntry answers(world, rules);

  struct Case {
    const char* type;
    std::uint32_t veterancy;
    bool crusher;
  };
  // The rank is kept as the raw bits of a single float, and zero bits are 0.0.
  constexpr std::uint32_t kRookie = 0;
  // HONED at veteran rank must not crush: an elite ability is not granted early. An unlisted type
  // answers no rather than failing.
  for (const Case& c : {Case{"HEAVY", kRookie, true}, Case{"SEASONED", kRookie, false},
                        Case{"SEASONED", sim::combat::veterancy::kRawVeteran, true},
                        Case{"HONED", sim::combat::veterancy::kRawVeteran, false},
                        Case{"HONED", sim::combat::veterancy::kRawElite, true}, Case{"UNLISTED", kRookie, false}}) {
    sim::entity_store::GameEntity unit;
    unit.category = sim::entity_store::EntityCategory::Unit;
    unit.type_ref = world.interner.intern(c.type);
    unit.veterancy.raw = util::native_x87::NativeF32Bits::from_bits(c.veterancy);
    EXPECT_EQ(answers.crushes_overlays(unit), c.crusher) << c.type << " " << c.veterancy;
  }

  // Reduces the answer to the pair crushable and wall, keeping the empty answer apart from a pair
  // of two false values.
  const auto facts = [&](std::uint16_t x, std::uint16_t y) {
    const auto f = answers.overlay_at({x, y});
    return f ? std::optional(std::pair(f->crushable, f->wall)) : std::nullopt;
  };
  EXPECT_EQ(facts(0, 0), std::pair(true, true));
  EXPECT_EQ(facts(1, 0), std::pair(false, true));
  EXPECT_EQ(facts(2, 0), std::pair(true, false));
  EXPECT_EQ(facts(3, 0), std::nullopt) << "a type the rules do not list";
  EXPECT_EQ(facts(0, 1), std::nullopt) << "no overlay";
  // The grid is 4 wide, so its columns run from 0 to 3 and this asks one past the last.
  EXPECT_EQ(facts(4, 0), std::nullopt) << "off the grid";

  // The recoil starts a level rocking state and pushes the nose up.
  const std::uint64_t id = 5;
  // The recoil is given only an id and has to find the unit in the store, unlike the loose
  // entities of the cases above.
  sim::entity_store::GameEntity& unit = live_object::add(world, id, sim::entity_store::EntityCategory::Unit);
  unit.type_ref = world.interner.intern("HEAVY");
  // The first call has to create the rocking state and the second has to add to it. A call that
  // started afresh each time would leave only a single push.
  answers.overlay_crush_recoil(id);
  answers.overlay_crush_recoil(id);
  const auto& rocking = world.substrate.store.get(id)->rocking;
  ASSERT_TRUE(rocking.has_value());
  // Zero bits are positive zero, so the nose is still level: the recoil changes the speed of the
  // rocking, and the angle has not moved yet.
  EXPECT_EQ(rocking->angle_forwards.bits(), 0u);
  // The single nearest 0.02 has the bits 0x3CA3D70A. Doubling a float adds one to its exponent,
  // that is 0x00800000, which gives 0x3D23D70A with no rounding.
  EXPECT_EQ(rocking->vel_forwards.bits(), 0x3D23D70Au) << "twice the single nearest 0.02";
}

// The types' facts of cell entry are the rules': Passengers, IsTrain and
// C4 (or the c4 ability of the rank); an unlisted type has none of them.
// Names are interned in upper case.
TEST(WorldCrush, TheCellEntryTypeFactsAreTheRules) {
  using rules::object_type::Ability;
  RuleSet rules;
  wall_field::add_type(rules, ObjectCategory::Vehicle, "FERRY", 100, 4).transport.passengers = 5;
  wall_field::add_type(rules, ObjectCategory::Vehicle, "ENGINE", 100, 4).movement.is_train = true;
  wall_field::add_type(rules, ObjectCategory::Infantry, "SAPPER", 100, 4).infantry_infiltration.c4 = true;
  // CADET has C4 only through its veteran ability, so the same type appears twice below, once at
  // each rank.
  wall_field::add_type(rules, ObjectCategory::Infantry, "CADET", 100, 4).veteran_abilities.set(Ability::C4);
  auto world = sim::world::Simulation::construct({.seed = 1});
  sim::match::open_questions::OpenCellEntry answers(world, rules);

  struct Case {
    const char* type;
    std::uint32_t veterancy;
    // A listed type that sets no passengers answers 0, while an unlisted one answers nothing, so a
    // caller can tell the two apart.
    std::optional<std::int32_t> passengers;
    bool train;
    bool c4;
  };
  constexpr std::uint32_t kRookie = 0;
  for (const Case& c : {Case{"FERRY", kRookie, 5, false, false}, Case{"ENGINE", kRookie, 0, true, false},
                        Case{"SAPPER", kRookie, 0, false, true}, Case{"CADET", kRookie, 0, false, false},
                        Case{"CADET", sim::combat::veterancy::kRawVeteran, 0, false, true},
                        Case{"UNLISTED", kRookie, std::nullopt, false, false}}) {
    // The category is left at its default for vehicle and infantry types alike, so these answers
    // find the type without it.
    sim::entity_store::GameEntity object;
    object.type_ref = world.interner.intern(c.type);
    object.veterancy.raw = util::native_x87::NativeF32Bits::from_bits(c.veterancy);
    EXPECT_EQ(answers.type_passengers(object), c.passengers) << c.type;
    EXPECT_EQ(answers.is_train(object), c.train) << c.type;
    EXPECT_EQ(answers.has_c4(object), c.c4) << c.type << " " << c.veterancy;
  }
  // Both spellings must lead to one id; otherwise a name written in mixed case would fail to match
  // the stored one.
  const sim::intern::InternedId special = answers.intern_upper("Special");
  EXPECT_EQ(world.interner.name(special), "SPECIAL");
  EXPECT_EQ(answers.intern_upper("SPECIAL"), special);
}

// A clear 16 x 16 map with a line of three fences at (9, 13) to (11, 13),
// placed from their wall buildings, and a vehicle ordered from (10, 10) to
// (10, 15), straight through the line's middle. The open entry rules let
// any vehicle into a fence cell whose land is clear.
class CrushedFenceTest : public clear_field::ClearFieldTest {
 protected:
  static constexpr std::uint64_t kDriver = 900;
  static constexpr int kRow = 13;

  // The base set-up runs first, then the rules are filled while they can still be changed and are
  // kept as constant afterwards. The map is written here and built anew by each run, so no run
  // inherits a broken fence from another.
  void SetUp() override {
    ClearFieldTest::SetUp();
    write_clear_theater();
    auto rules = std::make_shared<RuleSet>();
    rules->overlays = registry();
    auto& fence = wall_field::add_type(*rules, ObjectCategory::Building, "FENCEWALL", 100, 0);
    // The map lists the fences as buildings. The wall flag and the overlay name tie each to
    // overlay type 0, and the test then looks for them in the overlay grid and not among the
    // entities.
    fence.behaviour.wall = true;
    fence.to_overlay = "FENCE";
    auto& tank = wall_field::add_type(*rules, ObjectCategory::Vehicle, "TANK", 300, 8);
    tank.movement.crusher = true;
    tank.movement.movement_zone = MovementZone::Crusher;
    // ROVER has the same strength and speed as TANK and differs in what concerns crushing: neither
    // the crusher flag nor the movement zone is set.
    wall_field::add_type(*rules, ObjectCategory::Vehicle, "ROVER", 300, 8);
    rules_ = rules;
    loose("fences.map",
          "[Basic]\nNewINIFormat=4\n[Map]\nSize=0,0,16,16\nLocalSize=0,0,16,16\nTheater=TEMPERATE\n"
          "[Structures]\n0=Azure,FENCEWALL,256,9,13,0,None\n1=Azure,FENCEWALL,256,10,13,0,None\n"
          "2=Azure,FENCEWALL,256,11,13,0,None\n\n" +
              clear_cells(16));
  }

  // What one run leaves behind, copied out of the match so that runs can be compared after their
  // matches are gone. A run that fails early returns the defaults, with hash 0 and nothing
  // visited.
  struct Run {
    std::uint64_t hash = 0;
    std::set<Cell> visited;
    // The overlay data of (9, 13), (10, 13) and (11, 13), -1 for none.
    std::vector<int> line;
    std::vector<std::uint8_t> counts;  // row 12, x 8 to 12
    std::vector<std::uint8_t> expected_counts;
    bool rocks = false;
    bool zones_changed = false;
    // The middle's navigation facts are those of the clear cell above it.
    bool middle_like_clear = false;
  };

  // Builds a fresh match, lets one frame pass, adds the driver and orders it through the fence,
  // then plays 200 frames and gathers the results. The seed is fixed, so two runs with the same
  // driver can differ only through the number of workers.
  Run run(std::size_t workers, const char* driver) {
    // Has a name so that it lasts to the end of the function and covers the build as well as the
    // frames.
    const ForcedWorkers use(workers);
    auto store = open();
    auto built = sim::match::build_match(rules_, store, "fences.map", {.seed = 5});
    EXPECT_TRUE(built) << (built ? "" : built.error().message());
    if (!built) return {};
    auto& match = **built;
    auto& world = match.world();
    const auto& grid = *world.overlay_grid();
    const auto at = [&](int x, int y) -> const sim::overlay_grid::OverlayCell& {
      return grid.cells[static_cast<std::size_t>(y) * grid.width + x];
    };
    // The zone hash is taken after this first frame, so whatever that frame itself does to the
    // zones is not counted as the vehicle's work.
    EXPECT_TRUE(match.advance());
    const std::uint64_t zones_before = world.zone_grid->compute_navigation_history_hash();
    sim::world::frame_inputs::FrameInputs inputs{match.rules(), {}, 0, {}};
    auto& e = wall_field::add_vehicle(world, inputs, match.movement(), kDriver, {10, 10}, driver, 300,
                                      rules::locomotor_type::LocomotorKind::Drive);
    // The helper is told only the kind of locomotor, so the movement zone is copied over from the
    // type. Without it the TANK would not carry the Crusher zone its rules give it.
    e.locomotor->movement_zone = match.rules().object(driver)->movement.movement_zone;
    world.logic.join(kDriver);
    auto taken = wall_field::order_unit(world, inputs, match.movement(), kDriver, {10, 15});
    EXPECT_TRUE(taken) << (taken ? "" : taken.error().message());
    Run out;
    for (int frame = 0; frame < 200; ++frame) {
      auto ran = match.advance();
      EXPECT_TRUE(ran) << frame << ": " << (ran ? "" : ran.error().message());
      if (!ran) return {};
      const auto* mover = world.substrate.store.get(kDriver);
      // Cells are noted after each frame, which catches the moment in the fence cell; the final
      // position alone would not show that the vehicle passed through.
      if (mover != nullptr) out.visited.insert({mover->position.rx, mover->position.ry});
    }
    out.hash = match.state_hash();
    out.rocks = world.substrate.store.get(kDriver)->rocking.has_value();
    out.zones_changed = world.zone_grid->compute_navigation_history_hash() != zones_before;
    // The cell above the middle is in row 12, which has no fence, so it serves as the pattern of
    // open ground in this same match and no expected land or zone values need writing down.
    const auto& middle = *world.resolved_terrain_grid()->cell(10, kRow);
    const auto& above = *world.resolved_terrain_grid()->cell(10, kRow - 1);
    out.middle_like_clear = middle.overlay_zone_type == above.overlay_zone_type &&
                            middle.zone_type == above.zone_type && middle.land_type == above.land_type &&
                            match.path_grid()->cell(10, kRow)->open;
    for (int x = 9; x <= 11; ++x) out.line.push_back(at(x, kRow).overlay_id ? at(x, kRow).overlay_data : -1);
    for (int x = 8; x <= 12; ++x) {
      // Row 12 lies just above the fence, and the rows around it are otherwise empty, so its
      // counts come from the fences alone.
      out.counts.push_back(grid.retained_neighbor_counts[static_cast<std::size_t>(kRow - 1) * grid.width + x]);
      int around = 0;
      // Recounts from the overlays themselves: a cell in row 12 touches the three cells of row 13
      // from x - 1 to x + 1. This gives a second source to hold against the counts the grid keeps
      // as it goes.
      for (int dx = -1; dx <= 1; ++dx) around += at(x + dx, kRow).overlay_id.has_value();
      out.expected_counts.push_back(static_cast<std::uint8_t>(around));
    }
    return out;
  }

  std::shared_ptr<const RuleSet> rules_;
};

TEST_F(CrushedFenceTest, ACrusherDestroysTheFenceItDrivesOverAndAVehicleThatCrushesNothingLeavesIt) {
  const Cell middle{10, kRow};
  const Run crushed = run(0, "TANK");
  EXPECT_TRUE(crushed.visited.contains(middle));
  // The middle is gone; the sides were joined to it (east 2, west 8) and
  // now stand alone.
  EXPECT_EQ(crushed.line, (std::vector<int>{0x00, -1, 0x00}));
  EXPECT_EQ(crushed.counts, crushed.expected_counts);
  // With fences left at x 9 and 11, the cell at x 10 touches both and has 2, while x 8, 9, 11 and
  // 12 touch one each.
  EXPECT_EQ(crushed.counts, (std::vector<std::uint8_t>{1, 1, 2, 1, 1}));
  EXPECT_TRUE(crushed.rocks);
  EXPECT_TRUE(crushed.zones_changed);
  EXPECT_TRUE(crushed.middle_like_clear) << "the next path search finds open ground";

  const Run driven = run(0, "ROVER");
  // ROVER must reach the same cell, or the standing fence would prove only that it stayed away.
  EXPECT_TRUE(driven.visited.contains(middle));
  // East is 2 and west is 8, so the middle, joined on both sides, holds 2 + 8 = 0x0A, and each end
  // holds only the direction of the middle.
  EXPECT_EQ(driven.line, (std::vector<int>{0x02, 0x0A, 0x08}));
  // The whole line gives 3 above its middle, 2 above each end and 1 just outside.
  EXPECT_EQ(driven.counts, (std::vector<std::uint8_t>{1, 2, 3, 2, 1}));
  EXPECT_FALSE(driven.rocks);
  // Driving through must not touch the zones, which ties the change seen with TANK to the fence's
  // loss and not to the movement.
  EXPECT_FALSE(driven.zones_changed);
  EXPECT_FALSE(driven.middle_like_clear);
  EXPECT_NE(driven.hash, crushed.hash);

  // The outcome must not depend on how the work is shared out. The visited cells and the line are
  // compared besides the hash, so a mismatch shows whether the route or the fence went astray.
  for (const std::size_t workers : {1u, 3u}) {
    const Run again = run(workers, "TANK");
    EXPECT_EQ(again.hash, crushed.hash) << workers;
    EXPECT_EQ(again.visited, crushed.visited) << workers;
    EXPECT_EQ(again.line, crushed.line) << workers;
  }
}

}  // namespace
