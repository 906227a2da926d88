// The world's call follow-ups over a match: a teardown takes its object out
// of the world, the crash's detach-all makes every holder let go, a stopped
// fly mover loses its destination, and a kind whose owner is not built goes
// to that owner's answer, where it is counted, never taken as done.

#include "sim/strikes/follow_ups/world_follow_ups.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/lifecycle/uninit.h"
#include "sim/match/open_questions.h"
#include "sim/world/frame_hosts.h"
#include "tank_field_support.h"

namespace {

namespace fu = sim::world::follow_ups;
using K = fu::CallFollowUpKind;
using sim::combat::attack_target::EntityTarget;

constexpr std::uint64_t kTank = 5;
constexpr std::uint64_t kOther = 6;

// The owners' answers: the kinds they were given.
class RecordedOwners final : public fu::FollowUpKindOwners {
 public:
  std::vector<fu::CallFollowUp> given;
  fu::ApplyResult apply(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&,
                        const fu::CallFollowUp& follow_up) override {
    given.push_back(follow_up);
    return {};
  }
};

class WorldFollowUpsTest : public tank_field::TankFieldTest {
 protected:
  void SetUp() override {
    TankFieldTest::SetUp();
    build();
  }

  // Applies the follow-ups over the match's movement, with the owners.
  void apply(const std::vector<fu::CallFollowUp>& follow_ups, fu::FollowUpKindOwners& owners) {
    fu::CallFollowUps calls;
    for (const fu::CallFollowUp& f : follow_ups) calls.push(f);
    sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
    fu::WorldFollowUpEffects effects(match_->world(), inputs, match_->movement(), calls, owners);
    auto applied = fu::apply_left_call_follow_ups(match_->world().substrate.store, calls, effects);
    ASSERT_TRUE(applied) << applied.error().cause;
  }

  // What the match's own follow-ups queued through its movement apply to.
  void apply_queued() {
    sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
    auto applied = match_->world().hosts.follow_ups->apply_world_follow_ups(match_->world(), inputs);
    ASSERT_TRUE(applied) << applied.error().cause;
  }

  const sim::entity_store::GameEntity* get(std::uint64_t id) { return match_->world().substrate.store.get(id); }
};

// Removals in the middle of a pass queue code 3: the object leaves the game
// at once, out of the map and the logic list, waiting for the drain, and is
// gone after the frame.
TEST_F(WorldFollowUpsTest, ATeardownTakesItsObjectOutOfTheWorld) {
  for (const std::int32_t code : {fu::kTeardownUninit}) {
    build();
    tank(kTank, {8, 8}, "Alpha");
    match_->world().logic.join(kTank);
    match_->movement().queue_teardown(match_->world(), kTank, code);
    apply_queued();
    ASSERT_NE(get(kTank), nullptr) << code;
    EXPECT_FALSE(get(kTank)->lifecycle.object_alive) << code;
    EXPECT_TRUE(get(kTank)->in_limbo()) << code;
    EXPECT_EQ(match_->world().logic.membership(kTank), std::nullopt) << code;
    EXPECT_TRUE(sim::world::lifecycle::object_is_pending_delete(match_->world(), kTank)) << code;
    const auto* cell = match_->world().substrate.occupancy.get(8, 8);
    EXPECT_TRUE(cell == nullptr || cell->occupants().empty()) << code;
    ASSERT_TRUE(match_->advance());
    EXPECT_EQ(get(kTank), nullptr) << code;
  }
}

// The crash's detach-all: the holders let go of the crashing object while it
// stays in the world.
TEST_F(WorldFollowUpsTest, TheCrashsDetachAllMakesItsHoldersLetGo) {
  tank(kTank, {8, 8}, "Beta");
  tank(kOther, {10, 8}, "Alpha").attack_target.target = EntityTarget{kTank};
  match_->movement().queue_crash_detach_all(match_->world(), kTank);
  apply_queued();
  EXPECT_FALSE(get(kOther)->attack_target.target.has_value());
  ASSERT_NE(get(kTank), nullptr);
  EXPECT_TRUE(get(kTank)->lifecycle.object_alive);
  EXPECT_FALSE(get(kTank)->in_limbo());
}

// A fly mover stopped at cell (0, 0) deals itself its health and loses its
// destination.
TEST_F(WorldFollowUpsTest, AStoppedFlyMoverLosesItsDestination) {
  sim::world::Simulation& world = match_->world();
  sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
  auto& e = wall_field::add_vehicle(world, inputs, match_->movement(), kTank, {8, 8}, "TANK", 300,
                                    rules::locomotor_type::LocomotorKind::Fly);
  e.locomotor->runtime_payload.get_if<sim::locomotion::fly_height::FlyRuntime>()->destination = {2176, 2176, 0};
  match_->movement().queue_fly_stop(kTank);
  apply_queued();
  ASSERT_NE(get(kTank), nullptr);
  EXPECT_EQ(get(kTank)->locomotor->runtime_payload.get_if<sim::locomotion::fly_height::FlyRuntime>()->destination,
            (sim::components::DriveCoord{}));
}

// The kinds the world does not carry out, and teardown codes it does not
// know, reach their owners; the kinds it carries out do not.
TEST_F(WorldFollowUpsTest, KindsOfOwnersNotBuiltGoToThoseOwners) {
  tank(kTank, {8, 8}, "Alpha");
  RecordedOwners owners;
  const std::vector<fu::CallFollowUp> open = {
      {K::QueueMission, fu::payload::Object{kTank}}, {K::Teardown, fu::payload::Teardown{7, kTank}},
      {K::SendPlanes, fu::payload::None{}},          {K::RecheckOwnedSupers, fu::payload::House{1}},
      {K::Select, fu::payload::Object{kTank}},
  };
  apply(open, owners);
  EXPECT_EQ(owners.given, open);
  // The match's open answer counts each kind it was given under its owner.
  sim::match::open_questions::OpenFollowUpKinds counted;
  apply(open, counted);
  EXPECT_EQ(counted.left_open(K::Teardown), 1u);
  EXPECT_EQ(counted.left_open(K::QueueMission), 1u);
  EXPECT_EQ(counted.left_open(K::Idle), 0u);
  EXPECT_EQ(counted.left_open(), open.size());
  EXPECT_EQ(sim::match::open_questions::OpenFollowUpKinds::owner_of(K::SendPlanes), "superweapons");
  EXPECT_EQ(sim::match::open_questions::OpenFollowUpKinds::owner_of(K::QueueMission), "missions and unit AI");
  owners.given.clear();
  apply({{K::Stun, fu::payload::Object{99}},
         {K::PointerExpired, fu::payload::Object{kTank}},
         {K::ParasiteExit, fu::payload::Object{kTank}}},
        owners);
  EXPECT_TRUE(owners.given.empty());
  ASSERT_NE(get(kTank), nullptr);
  EXPECT_TRUE(get(kTank)->lifecycle.object_alive);
  // An object that left the map leaves the game as code 3 takes it out.
  apply({{K::Teardown, fu::payload::Teardown{fu::kTeardownLeftMap, kTank}}}, owners);
  EXPECT_TRUE(owners.given.empty());
  EXPECT_TRUE(get(kTank) == nullptr || !get(kTank)->lifecycle.object_alive);
}

}  // namespace
