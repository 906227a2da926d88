/*
 * Builds a match on a generated 16 by 16 map with a hand-made rule set, then asks
 * foot_can_enter_live which entry code a mover gets for a cell. SetUp creates the match, place
 * puts vehicles on it and gives them a house, and code unwraps the answer. No frame is advanced,
 * so the vehicles stay where they were placed. Codes 0, 5, 6 and 7 are pinned, and so is the error
 * for an id that is not in the world.
 */
#include "sim/object_pass/object_entry/world_foot_entry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "clear_field_support.h"
#include "map/tests/map_file_test_writer.h"
#include "rules/ruleset/rule_set.h"
#include "sim/match/match.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "wall_field_builders.h"

namespace {

using Cell = std::pair<int, int>;

// A clear 16 x 16 field and tanks of two houses.
class WorldFootEntryTest : public clear_field::ClearFieldTest {
 protected:
  void SetUp() override {
    ClearFieldTest::SetUp();
    write_clear_theater();
    std::vector<std::vector<std::uint8_t>> records;
    for (int y = 1; y < 16; ++y) {
      for (int x = 1; x < 16; ++x) {
        // The loops run from 1 to 15 on both axes, which gives 15 * 15 = 225 cell records; row 0
        // and column 0 get none.
        records.push_back(
            packed_test::cell_record(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0, 0, 0));
      }
    }
    loose("field.map",
          "[Map]\nSize=0,0,16,16\nLocalSize=0,0,16,16\nTheater=TEMPERATE\n" + map_file_test::iso_pack(records));
    auto rules = std::make_shared<rules::ruleset::RuleSet>();
    rules::weapon_type::WeaponType cannon;
    cannon.name = "Cannon";
    cannon.damage = 40;
    rules->weapons.push_back(cannon);
    // Handle 0 is the cannon's index in weapons, so this relies on the cannon being the first
    // weapon pushed.
    rules->weapon_names.insert_or_assign("Cannon", rules->issue<rules::ruleset::WeaponHandle>(0));
    auto& tank = wall_field::add_type(*rules, rules::object_type::ObjectCategory::Vehicle, "TANK", 300, 8);
    // The truck below gets no weapon, which is why the same enemy cell answers 5 for the tank and
    // 7 for the truck.
    tank.weapon_names[0] = "Cannon";
    tank.movement.speed_type = rules::locomotor_type::SpeedType::Track;
    wall_field::add_type(*rules, rules::object_type::ObjectCategory::Vehicle, "TRUCK", 300, 8);
    rules_ = rules;
    auto store = open();
    auto built = sim::match::build_match(rules_, store, "field.map", {.seed = 7});
    ASSERT_TRUE(built) << built.error().message();
    match_ = std::move(*built);
    // Tracks may cross every cell but (9, 9).
    auto& terrain = *match_->world().resolved_terrain;
    for (std::uint16_t y = 1; y < 16; ++y) {
      for (std::uint16_t x = 1; x < 16; ++x) {
        // 0x3F800000 is the bit pattern of 1.0f, so tracks get 1.0 in the looped cells and 0 at
        // (9, 9), which closes it.
        const bool open = x != 9 || y != 9;
        terrain.cell_mut(x, y)->speed_costs.track = util::native_x87::NativeF32Bits::from_bits(open ? 0x3F800000 : 0);
      }
    }
  }

  void place(std::uint64_t id, Cell at, std::string_view type, std::string_view owner) {
    sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
    auto& e = wall_field::add_vehicle(match_->world(), inputs, match_->movement(), id, at, type, 300,
                                      rules::locomotor_type::LocomotorKind::Drive);
    // The owner is set after the builder has run; the answers for own and enemy tanks depend on
    // it.
    e.owner = match_->world().interner.intern(owner);
  }

  std::uint8_t code(std::uint64_t id, Cell at) {
    auto answer =
        sim::world::object_entry::foot_can_enter_live(match_->world(), match_->rules(), id, at.first, at.second);
    EXPECT_TRUE(answer) << answer.error().message();
    // A failed answer returns 0xFF, which matches none of the expected codes, so the caller's
    // comparison fails as well.
    return answer ? *answer : 0xFF;
  }

  std::shared_ptr<const rules::ruleset::RuleSet> rules_;
  std::unique_ptr<sim::match::Match> match_;
};

TEST_F(WorldFootEntryTest, TheObjectsStandingInTheCellDecide) {
  place(1, {5, 5}, "TANK", "Alpha");
  place(2, {6, 5}, "TANK", "Alpha");
  place(3, {5, 6}, "TANK", "Beta");
  place(4, {8, 8}, "TRUCK", "Alpha");
  EXPECT_EQ(code(1, {4, 5}), 0) << "an empty cell";
  EXPECT_EQ(code(1, {5, 5}), 0) << "its own cell";
  EXPECT_EQ(code(1, {6, 5}), 6) << "a parked tank of its own house";
  EXPECT_EQ(code(1, {5, 6}), 5) << "an enemy tank it can shoot";
  EXPECT_EQ(code(4, {5, 6}), 7) << "an enemy tank, unarmed";
  EXPECT_EQ(code(1, {9, 9}), 7) << "a cell tracks may not cross";
  EXPECT_EQ(code(1, {-1, 5}), 7) << "off the map";
}

// Nothing is placed here, so id 99 names no object; the message text is compared exactly.
TEST_F(WorldFootEntryTest, AGoneMoverIsAnError) {
  const auto answer = sim::world::object_entry::foot_can_enter_live(match_->world(), match_->rules(), 99, 4, 4);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().message(), "Foot entry requires a live Infantry or Unit receiver");
}

}  // namespace
