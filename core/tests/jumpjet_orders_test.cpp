/*
 * Checks the steps that surround a jumpjet's orders on single entities, without a store or a map.
 * They cover handing the runtime between the entity and a caller's record, ending an unload at
 * lift-off, and releasing raw occupation before limbo. FakeHost writes down the requests it gets,
 * and the tests compare that list together with the runtime left in the entity.
 */
#include "sim/locomotion/jumpjet_orders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/game_entity/game_entity.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::game_entity::GameEntity;
using sim::locomotion::jumpjet_movement::installed_jumpjet_runtime;
using sim::locomotion::jumpjet_movement::jumpjet_lift_ends_unload;
using sim::locomotion::jumpjet_movement::JumpjetOwnerHost;
using sim::locomotion::jumpjet_movement::JumpjetRuntime;
using sim::locomotion::jumpjet_movement::reclaim_owner_runtime;
using sim::locomotion::jumpjet_movement::reinstall_jumpjet_runtime;
using sim::locomotion::jumpjet_movement::release_jumpjet_occupation_before_foot_limbo;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::movement::locomotor::LocomotorState;

// Requests are kept as text with their arguments, so one comparison covers which call came, how
// often and for which id or point.
class FakeHost : public JumpjetOwnerHost {
 public:
  std::vector<std::string> calls;
  void complete_unload_by_jumpjet_move(std::uint64_t id) override { calls.push_back("unload " + std::to_string(id)); }
  void release_raw_receiver_at(std::uint64_t, const DriveCoord& at) override {
    calls.push_back("release " + std::to_string(at.x) + "," + std::to_string(at.y) + "," + std::to_string(at.z));
  }
};

// The payload is built for the same kind as the locomotor. A test that needs the two to disagree
// changes the kind afterwards.
GameEntity jumpjet(LocomotorKind kind = LocomotorKind::Jumpjet) {
  GameEntity e;
  e.stable_id = 41;
  e.position.put_location({600, 700, 208});
  LocomotorState locomotor;
  locomotor.kind = kind;
  locomotor.runtime_payload = LocomotorRuntimePayload::for_kind(kind, 0);
  e.locomotor = std::move(locomotor);
  e.lifecycle.in_limbo = false;
  return e;
}

JumpjetRuntime& runtime_of(GameEntity& e) { return *e.locomotor->runtime_payload.get_if<JumpjetRuntime>(); }

TEST(JumpjetOrders, RuntimeHandOver) {
  GameEntity e = jumpjet();
  runtime_of(e).phase = 3;
  ASSERT_TRUE(installed_jumpjet_runtime(e));
  EXPECT_EQ(installed_jumpjet_runtime(e)->phase, 3u);

  JumpjetRuntime record;
  // Reclaiming copies the entity's runtime into the record and reinstalling writes the record
  // back: phase 3 comes out, is changed to 4 and goes in again.
  reclaim_owner_runtime(e, record);
  EXPECT_EQ(record.phase, 3u);
  record.phase = 4;
  reinstall_jumpjet_runtime(e, record);
  EXPECT_EQ(runtime_of(e).phase, 4u);

  // A jumpjet payload under another kind is not installed.
  GameEntity walker = jumpjet();
  walker.locomotor->kind = LocomotorKind::Walk;
  EXPECT_FALSE(installed_jumpjet_runtime(walker));
  JumpjetRuntime kept;
  kept.phase = 2;
  reclaim_owner_runtime(walker, kept);
  EXPECT_EQ(kept.phase, 2u);
  reinstall_jumpjet_runtime(walker, record);
  // The record holds phase 4, so 0 proves that nothing was written under the Walk kind.
  EXPECT_EQ(runtime_of(walker).phase, 0u);
  GameEntity none;
  EXPECT_FALSE(installed_jumpjet_runtime(none));
}

TEST(JumpjetOrders, LiftOffEndsAnUnload) {
  struct Case {
    std::int32_t current;
    std::int32_t queued;
    bool ends;
  };
  // A queued 16 counts when current is -1; behind a current 2 it does not.
  for (const Case c : {Case{16, -1, true}, Case{-1, 16, true}, Case{2, 16, false}, Case{-1, -1, false}}) {
    GameEntity e = jumpjet();
    e.mission.current = c.current;
    e.mission.queued = c.queued;
    FakeHost host;
    jumpjet_lift_ends_unload(e, host);
    EXPECT_EQ(host.calls, c.ends ? std::vector<std::string>{"unload 41"} : std::vector<std::string>{})
        << c.current << " " << c.queued;
  }
}

TEST(JumpjetOrders, OccupationReleasedBeforeLimbo) {
  struct Case {
    const char* name;
    std::uint32_t phase;
    bool latched;
    DriveCoord destination;
    bool in_limbo;
    std::vector<std::string> calls;
  };
  const DriveCoord far{2000, 2100, 0};
  // On the ground the jumpjet's own position is released, latched or not. In the air its
  // destination is released, provided that it is latched and not all zero. In limbo nothing is
  // released.
  const Case cases[] = {
      {"grounded, unlatched", 0, false, far, false, {"release 600,700,208"}},
      {"grounded, latched", 0, true, far, false, {"release 600,700,208"}},
      {"flying, latched", 3, true, far, false, {"release 2000,2100,0"}},
      {"flying, unlatched", 3, false, far, false, {}},
      {"flying to nowhere", 3, true, DriveCoord{}, false, {}},
      {"in limbo", 0, true, far, true, {}},
  };
  for (const Case& c : cases) {
    GameEntity e = jumpjet();
    e.lifecycle.in_limbo = c.in_limbo;
    runtime_of(e).phase = c.phase;
    runtime_of(e).landing_latched = c.latched;
    runtime_of(e).destination = c.destination;
    FakeHost host;
    release_jumpjet_occupation_before_foot_limbo(e, host);
    EXPECT_EQ(host.calls, c.calls) << c.name;
    // The latch falls together with a release. Where none was made it keeps its value, so the
    // jumpjet flying to nowhere stays latched.
    EXPECT_EQ(runtime_of(e).landing_latched, c.calls.empty() && c.latched) << c.name;
  }
}

}  // namespace
