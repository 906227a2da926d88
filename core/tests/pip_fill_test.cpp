/*
 * Checks two numbers an entity reports: the pips filled on its bar and the visual character, from
 * 0 for normal to 5 for hidden. Each test builds a bare entity with make, attaches parts such as
 * ammo, cargo, passengers or a cloak, and asks again after each change. The steps of a test share
 * that entity, so a later expectation can rest on state an earlier step left behind.
 */
#include "sim/game_entity/pip_fill.h"

#include <gtest/gtest.h>

#include "sim/game_entity/game_entity.h"

namespace {

using sim::cloak_disguise::CloakRuntime;
using sim::cloak_disguise::VisualCharacterQuery;
using sim::game_entity::EntityCategory;
using sim::game_entity::GameEntity;
using sim::game_entity::PipScale;
using sim::game_entity::PipType;
using sim::game_entity::pip_fill::rounded_pip_quantity;

// Only the category varies; a test adds the optional parts itself, so a part it has not added
// counts as absent.
GameEntity make(EntityCategory category) {
  return GameEntity::new_at_frame_from_constructor_word(1, 1, 0, 0, 0, 0, {}, 100, {}, category, 0, 5, false, 0, 0);
}

// The division, product and sum are chopped to 53 bits: 15 / 100 lies just
// below 0.15, so 15 bales of 100 on 10 pips come to just under 2.
TEST(PipFill, RoundedQuantity) {
  struct Case {
    std::int32_t amount;
    std::int32_t capacity;
    std::int32_t pips;
    std::int32_t filled;
  };
  // A half is added to the scaled amount and the sum is chopped: 6 of 100 on 10 pips is 0.6, then
  // 1.1, so 1. A quotient that is exact in binary rounds its half up: 1 of 4 on 2 pips is 0.5 and
  // gives 1.
  for (const Case c :
       {Case{1, 5, 5, 1}, Case{0, 5, 5, 0}, Case{1, 100, 10, 0}, Case{6, 100, 10, 1}, Case{15, 100, 10, 1},
        Case{16, 100, 10, 2}, Case{1, 3, 2, 1}, Case{1, 4, 2, 1}, Case{1, 5, 2, 0}}) {
    EXPECT_EQ(rounded_pip_quantity(c.amount, c.capacity, c.pips), c.filled) << c.amount << "/" << c.capacity;
  }
}

TEST(PipFill, FillLevelByPipScale) {
  GameEntity e = make(EntityCategory::Unit);
  // Asked before any ammo is set, the level is 0 and not a failure.
  EXPECT_EQ(e.techno_pip_fill_level(PipType{PipScale::Ammo, 5, 0}, false, 0), 0);
  e.seldom->ammo = sim::ammo::TechnoAmmo{1, 5, false, std::nullopt};
  EXPECT_EQ(e.techno_pip_fill_level(PipType{PipScale::Ammo, 5, 0}, false, 0), 1);
  // The scale decides the source: a Power bar stays empty although the same entity has ammo.
  EXPECT_EQ(e.techno_pip_fill_level(PipType{PipScale::Power, 5, 0}, false, 0), 0);

  // One bale of a hundred shows one pip because the hold is not empty.
  e.miner.emplace().cargo.resize(1);
  EXPECT_EQ(e.techno_pip_fill_level(PipType{PipScale::Storage, 10, 100}, false, 0), 1);
  e.miner->cargo.resize(25);
  // 25 of 100 on 10 pips is 2.5, which rounds up to 3.
  EXPECT_EQ(e.techno_pip_fill_level(PipType{PipScale::Storage, 10, 100}, false, 0), 3);

  // Without the transport role there is nothing to count; with it, each of the two passengers
  // fills one pip.
  EXPECT_EQ(e.techno_pip_fill_level(PipType{PipScale::Passengers, 4, 0}, false, 0), 0);
  e.passenger_role_mut().role = sim::passenger::Transport{{{7, 8}, {}}};
  EXPECT_EQ(e.techno_pip_fill_level(PipType{PipScale::Passengers, 4, 0}, false, 0), 2);

  const PipType control{PipScale::MindControl, 3, 0};
  EXPECT_EQ(e.techno_pip_fill_level(control, true, 3), 0);  // no capture manager
  e.capture_manager.emplace().nodes.resize(2);
  // The flag replaces the node count: two nodes give 2 without it and 3 with it. The manager must
  // exist in either case.
  EXPECT_EQ(e.techno_pip_fill_level(control, false, 0), 2);
  EXPECT_EQ(e.techno_pip_fill_level(control, true, 3), 3);
}

TEST(VisualCharacter, ByCloakAndQuery) {
  const VisualCharacterQuery plain;
  const VisualCharacterQuery observer = VisualCharacterQuery::screen(true, false, false, false, false, false);
  GameEntity e = make(EntityCategory::Unit);
  EXPECT_EQ(e.visual_character(0, false, false, plain), 0);
  // Hidden by the type: normal only to its owner or with q6.
  EXPECT_EQ(e.visual_character(0, true, false, plain), 5);
  EXPECT_EQ(e.visual_character(0, true, true, plain), 0);

  CloakRuntime& cloak = e.cloak.emplace();
  cloak.state = 1;
  struct Case {
    std::uint32_t depth;
    std::int32_t stages;
    bool own;
    std::uint8_t answer;
  };
  // In state 1 the answer follows the depth until the depth reaches the stages: 4 of 5 gives 4,
  // but 4 of 4 gives 5. Zero stages do not hide the unit, as depth 1 still gives 1. The owner sees
  // 3 where others see 4.
  for (const Case c : {Case{0, 5, false, 0}, Case{1, 0, false, 1}, Case{1, 5, false, 1}, Case{2, 5, false, 2},
                       Case{3, 5, false, 3}, Case{4, 5, false, 4}, Case{4, 4, false, 5}, Case{4, 5, true, 3}}) {
    cloak.depth = c.depth;
    EXPECT_EQ(e.visual_character(c.stages, false, c.own, plain), c.answer) << c.depth << "/" << c.stages;
  }
  // The depth is still 4 from the last case. In state 2 the query decides between 3 and 5, and
  // ownership brings even the observer query back to 3.
  cloak.state = 2;
  EXPECT_EQ(e.visual_character(5, false, false, plain), 3);
  EXPECT_EQ(e.visual_character(5, false, false, observer), 5);
  EXPECT_EQ(e.visual_character(5, false, true, observer), 3);
  EXPECT_EQ(e.visual_character(5, false, false, VisualCharacterQuery::sensor(true, true, false)), 3);
  EXPECT_EQ(e.visual_character(5, false, false, VisualCharacterQuery::sensor(true, false, false)), 5);
}

TEST(VisualCharacter, StructuresAndTunnels) {
  GameEntity building = make(EntityCategory::Structure);
  CloakRuntime& cloak = building.cloak.emplace();
  cloak.state = 1;
  cloak.depth = 4;
  // A unit with this state and depth would give 4; a structure ignores the depth and answers by
  // its building_stage.
  EXPECT_EQ(building.visual_character(5, false, false, {}), 0);
  cloak.building_stage = 7;
  EXPECT_EQ(building.visual_character(5, false, false, {}), 2);
  cloak.building_stage = 3;
  EXPECT_EQ(building.visual_character(5, false, false, {}), 1);

  GameEntity digger = make(EntityCategory::Unit);
  using sim::movement::locomotor::LocomotorKind;
  digger.locomotor = sim::movement::locomotor::LocomotorState{
      .kind = LocomotorKind::Tunnel,
      .runtime_payload = sim::locomotion::runtime_payload::LocomotorRuntimePayload::for_kind(LocomotorKind::Tunnel, 0)};
  // The pointer is valid only because the payload was made for the Tunnel kind just above.
  digger.locomotor->runtime_payload.get_if<sim::locomotion::tunnel_movement::TunnelRuntime>()->state =
      sim::movement::locomotor::TunnelState::Digging;
  // Digging alone hides the unit, with no cloak attached.
  EXPECT_EQ(digger.visual_character(0, false, false, {}), 4);
  EXPECT_EQ(digger.visual_character(0, false, false, VisualCharacterQuery::sensor(false, false, false)), 5);
}

}  // namespace
