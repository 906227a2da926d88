// The unit AI's passive scan and the deferred vehicle death, run by a match
// built through the composition root.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "map/playfield.h"
#include "rules/shp_vehicle_sequence.h"
#include "sim/game_entity/combat/attack_target.h"
#include "tank_field_support.h"

namespace {

using sim::combat::attack_target::EntityTarget;
using sim::combat::attack_target::TargetKind;

constexpr std::int32_t kMove = 2;
constexpr std::int32_t kHunt = 15;

class MatchLifecycleWiringTest : public tank_field::TankFieldTest {
 protected:
  sim::entity_store::GameEntity& joined(std::uint64_t id, tank_field::Cell at, std::string_view owner,
                                        std::int32_t mission, std::int32_t health = 300) {
    auto& e = tank(id, at, owner, health);
    e.mission.current = mission;
    // Entered the playfield, so that a hunter in range stays where it is;
    // the playfield holds every cell of the test field, whose upper-left
    // half lies outside the map's isometric playfield.
    match_->world().playfield_bounds = map::playfield::PlayfieldBounds{0, -100, -1, 1000, 1000};
    e.in_playfield.value = true;
    match_->world().logic.join(id);
    return *match_->world().substrate.store.get_mut(id);
  }

  void advance() {
    auto advanced = match_->world().advance_app_frame({}, match_->rules(), 0, false, {});
    ASSERT_TRUE(advanced) << advanced.error().message();
  }

  // A destination keeps the tank on Move; without one it falls back to
  // Guard.
  void order(std::uint64_t id, tank_field::Cell to) {
    sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
    auto ordered = wall_field::order_unit(match_->world(), inputs, match_->movement(), id, to);
    ASSERT_TRUE(ordered && *ordered);
  }

  std::optional<TargetKind> target_of(std::uint64_t id) {
    return match_->world().substrate.store.get(id)->attack_target.target;
  }
};

// Two tanks on Move to far cells, in reach of each other: the move
// handler never scans, so only the passive scan finds a target, when its
// first timer runs out at frame 45, and only for a type that may fire on
// opportunity while moving.
TEST_F(MatchLifecycleWiringTest, AMovingTankAcquiresOnItsOwnAtThePassiveCadence) {
  for (const bool opportunity : {true, false}) {
    build({}, [&](rules::ruleset::RuleSet& rules) { rules.objects[0].combat.opportunity_fire = opportunity; });
    joined(3, {5, 8}, "Alpha", kMove);
    joined(4, {5, 5}, "Beta", kMove);
    order(3, {20, 8});
    order(4, {20, 5});
    std::optional<std::uint32_t> acquired;
    for (int i = 0; i < 60 && !acquired; ++i) {
      advance();
      if (target_of(3)) acquired = match_->world().session.binary_frame;
    }
    EXPECT_EQ(match_->world().substrate.store.get(3)->mission.current, kMove);
    if (!opportunity) {
      EXPECT_FALSE(acquired) << "a moving tank without opportunity fire does not scan";
      continue;
    }
    ASSERT_TRUE(acquired);
    EXPECT_GE(*acquired, 45u);
    EXPECT_LE(*acquired, 47u);
    EXPECT_EQ(target_of(3), TargetKind{EntityTarget{4}});
    const auto row = match_->world().substrate.store.passive_scan(3);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->acquired);
  }
}

// A tank drawn with SHP death frames stays on the map at 1 hit point while
// its death counter runs, one count per AI turn, and leaves when the count
// reaches the art's limit; without death frames it leaves on the frame it
// dies.
TEST_F(MatchLifecycleWiringTest, AVehicleWithDeathFramesLeavesWhenItsCounterEnds) {
  constexpr std::int32_t kLimit = 4;
  for (const bool art : {false, true}) {
    build({}, [&](rules::ruleset::RuleSet& rules) {
      if (!art) return;
      auto& state = rules.unit_shp_read_states["TANK"];
      state.death_frames = 3;
      state.max_death_counter = kLimit;
    });
    // The hunters face north and can fire at the victim, which cannot turn
    // back to them in time.
    joined(3, {21, 13}, "Alpha", kHunt);
    joined(4, {22, 13}, "Alpha", kHunt);
    joined(5, {21, 10}, "Beta", kHunt, 40);
    std::vector<std::uint32_t> counts;
    bool gone = false;
    for (int i = 0; i < 400 && !gone; ++i) {
      advance();
      const auto* victim = match_->world().substrate.store.get(5);
      if (victim == nullptr) {
        gone = true;
        break;
      }
      const std::uint32_t counter = match_->world().substrate.store.hot_of(5)->unit_death_counter;
      if (counter == UINT32_MAX) continue;
      EXPECT_EQ(victim->health.current, 1);
      EXPECT_FALSE(victim->death.dying);
      counts.push_back(counter);
    }
    ASSERT_TRUE(gone);
    if (!art) {
      EXPECT_TRUE(counts.empty());
      continue;
    }
    // One count a frame up to the limit, then the vehicle is gone.
    ASSERT_FALSE(counts.empty());
    for (std::size_t i = 1; i < counts.size(); ++i) EXPECT_EQ(counts[i], counts[i - 1] + 1);
    EXPECT_EQ(counts.back(), static_cast<std::uint32_t>(kLimit));
    EXPECT_LE(counts.front(), 1u);
  }
}

// A crash stuns through the match's movement: the tank drops its target
// and its path ends at its current step; an id not stored is left alone.
TEST_F(MatchLifecycleWiringTest, ACrashStunsTheObjectOverTheRolesInUse) {
  build();
  joined(3, {5, 8}, "Alpha", kHunt).attack_target.target = EntityTarget{4};
  joined(4, {5, 5}, "Beta", kHunt);
  auto& path = match_->world().substrate.store.get_mut(3)->navigation.path_replay;
  path.directions = {2, 2, 4};
  path.cursor = 1;
  sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
  match_->movement().crash_stun(match_->world(), inputs, 3);
  const auto* stunned = match_->world().substrate.store.get(3);
  ASSERT_NE(stunned, nullptr);
  EXPECT_FALSE(stunned->attack_target.target.has_value());
  EXPECT_EQ(stunned->navigation.path_replay.directions,
            (std::vector<std::uint8_t>{2, sim::components::FootPathQueue::kEnd, 4}));
  const auto before = match_->world().state_hash();
  match_->movement().crash_stun(match_->world(), inputs, 99);
  EXPECT_EQ(match_->world().state_hash(), before);
}

}  // namespace
