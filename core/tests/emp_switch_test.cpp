/*
 * Pins which host calls the EMP switch makes, and in what order, when an object is switched off,
 * announced, switched back on or counted down. Each test puts one object, id 1 of house 3, into a
 * store, calls a switch function with a recording host and compares the recorded list with the
 * expected one. The host's public fields are the answers the switch reads, so a test picks a
 * branch by setting them before the call. Host and store often serve several calls in a row, so
 * answers and entity state carry over until a test changes them, and the list is cleared between
 * steps.
 */
#include "sim/game_entity/emp_switch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entity_store_test_support.h"

namespace {

namespace sw = sim::game_entity::emp_switch;
using store_test::EntityCategory;
using store_test::EntityStore;
using store_test::GameEntity;
using store_test::HotRow;
using store_test::InternedId;
using Calls = std::vector<std::string>;

// Records every call in order as "name(arguments)".
struct FakeHost : sw::EmpSwitchHost {
  sw::EmpTypeFacts facts;
  std::int32_t fly_height = 0;
  bool human = false;
  // While this is empty the switch falls back on mission 15; a set value, such as 11 below, takes
  // its place in the recovery.
  std::optional<std::int32_t> recover;
  // Of the values used below, 0 and 2 hold back a building's reactivation, while 1 and 3 let it go
  // ahead.
  std::int32_t operational_state = 1;
  // The answer of techno_reactivate. True stands for a reactivation that left follow-ups, so the
  // switch must queue the rest of the recovery instead of finishing it at once.
  bool reactivation_queues = false;
  mutable Calls calls;

  void note(std::string call) const { calls.push_back(std::move(call)); }
  static std::string id(std::optional<std::uint64_t> v) { return v ? std::to_string(*v) : "none"; }

  // The const queries answer from the fields and leave no entry, so the expected lists hold
  // actions and no questions.
  sw::EmpTypeFacts type_facts(const GameEntity&) const override { return facts; }
  std::int32_t current_fly_height(const GameEntity&) const override { return fly_height; }
  bool is_human(InternedId) const override { return human; }
  bool counts_as_human(InternedId) const override { return human; }
  std::optional<std::int32_t> ai_recover_mission() const override { return recover; }
  std::int32_t building_operational_state(std::uint64_t) const override { return operational_state; }
  void run_follow_ups() override { note("follow_ups"); }
  void set_tech_recheck(InternedId h) override { note("tech_recheck(" + std::to_string(h.value) + ")"); }
  void mark_power_dirty(InternedId) override { note("power_dirty"); }
  void invalidate_house_power(InternedId) override { note("invalidate_power"); }
  void mark_radar_dirty(InternedId) override { note("radar_dirty"); }
  void set_building_stuff_enabled(std::uint64_t, bool on) override { note(on ? "stuff_on" : "stuff_off"); }
  void temporal_release_if_warping(std::uint64_t) override { note("temporal_release"); }
  void release_lifted_target(std::uint64_t) override { note("release_lifted"); }
  void leave_team(std::uint64_t) override { note("leave_team"); }
  void deactivate_with_reselection(std::uint64_t) override { note("deactivate_reselect"); }
  void techno_deactivate(std::uint64_t) override { note("deactivate"); }
  bool techno_reactivate(std::uint64_t) override {
    note("reactivate");
    return reactivation_queues;
  }
  void free_all_captures(std::uint64_t) override { note("free_captures"); }
  void update_spawn_manager(std::uint64_t, std::optional<std::uint64_t> firer) override {
    note("spawn_manager(" + id(firer) + ")");
  }
  void suspend_slaves(std::uint64_t) override { note("suspend_slaves"); }
  void resume_slaves(std::uint64_t) override { note("resume_slaves"); }
  void submit_under_attack_warning(InternedId, std::uint16_t x, std::uint16_t y, std::int32_t kind) override {
    note("warning(" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(kind) + ")");
  }
  void notify_house_under_attack(std::uint64_t, InternedId, std::int32_t kind) override {
    note("under_attack(" + std::to_string(kind) + ")");
  }
  void release_sparkle(std::uint64_t anim) override { note("release_sparkle(" + std::to_string(anim) + ")"); }
  void mission_queue_exact(std::uint64_t, std::optional<std::int32_t> mission, bool forced) override {
    note("mission(" + (mission ? std::to_string(*mission) : std::string("none")) + (forced ? ",forced)" : ")"));
  }
  // The stash is reduced to whether there is one, so the tests check its presence and not its
  // contents.
  void queue_finish_recovery(std::optional<sim::combat::base_defense_response::BaseDefenseResponseState> stash,
                             std::uint64_t, std::int32_t mission, bool retire) override {
    note("queue_recovery(" + std::string(stash ? "stash," : "none,") + std::to_string(mission) +
         (retire ? ",retire)" : ")"));
  }
  void queue_reactivate(std::uint64_t) override { note("queue_reactivate"); }
  void queue_tech_recheck(InternedId) override { note("queue_tech_recheck"); }
};

// The two cell coordinates differ so that a warning with x and y swapped would show. The default
// mission 5 is what the tests later look for as the remembered mission.
EntityStore store_with(EntityCategory category, std::int32_t mission = 5) {
  EntityStore store;
  GameEntity e = store_test::entity(1, 3, category);
  e.mission.current = mission;
  e.position.rx = 12;
  e.position.ry = 34;
  store.insert_with_hot(std::move(e), HotRow{});
  return store;
}

// The height stays 1 through the two lift steps, so the lift alone turns the answer from destroyed
// to switched off. Only the last step tests an aircraft on the ground.
TEST(EmpSwitch, AnAirborneAircraftIsDestroyedALandedOneSwitchedOff) {
  EntityStore store = store_with(EntityCategory::Aircraft);
  FakeHost host;
  host.fly_height = 1;
  // True leaves the destruction to the caller: the switch has made no host call and written no EMP
  // part by then.
  EXPECT_TRUE(sw::enable_onyx_emp(store, 1, 9, host));
  EXPECT_TRUE(host.calls.empty());
  EXPECT_FALSE(store.get(1)->emp.is_present());

  store.get_mut(1)->lift.write().swap_active = true;  // being lifted: switched off
  EXPECT_FALSE(sw::enable_onyx_emp(store, 1, 9, host));
  store.get_mut(1)->lift = {};
  store.get_mut(1)->lift.write().may_end = true;  // a lift that may end counts as lifted
  EXPECT_FALSE(sw::enable_onyx_emp(store, 1, 9, host));
  // The two lifted calls above recorded entries of their own, which must not count towards the
  // landed aircraft's list.
  host.calls.clear();
  store.get_mut(1)->lift = {};
  host.fly_height = 0;
  EXPECT_FALSE(sw::enable_onyx_emp(store, 1, 9, host));
  // Follow-ups run three times: after the team is left, after the spawn manager is updated with
  // firer 9, and at the very end. Moving a run would let later steps act before earlier
  // consequences are applied.
  EXPECT_EQ(host.calls, (Calls{"temporal_release", "release_lifted", "leave_team", "follow_ups", "deactivate_reselect",
                               "spawn_manager(9)", "follow_ups", "suspend_slaves", "follow_ups"}));
  // The mission held at the moment of switching off is kept, since the recovery later reads it.
  EXPECT_EQ(store.get(1)->emp->last_mission, 5);
}

TEST(EmpSwitch, SwitchingOffABuildingOfAHumanPlayer) {
  EntityStore store = store_with(EntityCategory::Structure, 18);  // constructing: not deactivated
  // With a capture manager present, free_captures appears in the list; the aircraft above is given
  // none and its list has no such call.
  store.get_mut(1)->capture_manager.emplace();
  FakeHost host;
  host.human = true;
  host.facts.radar = true;
  host.facts.base_normal = true;
  EXPECT_FALSE(sw::enable_onyx_emp(store, 1, std::nullopt, host));
  // The house's technology, power and radar are dealt with before the building's own links are
  // released. No deactivation call appears, because mission 18 holds it back, yet the mission is
  // still remembered. The missing firer reaches the spawn manager as none.
  EXPECT_EQ(host.calls, (Calls{"tech_recheck(3)", "power_dirty", "stuff_off", "follow_ups", "radar_dirty",
                               "temporal_release", "release_lifted", "free_captures", "spawn_manager(none)",
                               "follow_ups", "suspend_slaves", "under_attack(0)", "follow_ups"}));
  EXPECT_EQ(store.get(1)->emp->last_mission, 18);
}

TEST(EmpSwitch, AnnouncementsByKind) {
  struct Case {
    EntityCategory category;
    bool harvester;
    bool insignificant;
    Calls expected;
  };
  // With a human owner, a harvester gets a warning at its cell and a building an attack notice,
  // unless it is insignificant. The infantry row carries the harvester flag and still stays
  // silent, so the category counts as well as the flag.
  for (const Case& c : {Case{EntityCategory::Unit, true, false, {"warning(12,34,2)"}},
                        Case{EntityCategory::Unit, false, false, {}}, Case{EntityCategory::Structure, false, true, {}},
                        Case{EntityCategory::Structure, false, false, {"under_attack(0)"}},
                        Case{EntityCategory::Infantry, true, false, {}}}) {
    EntityStore store = store_with(c.category);
    FakeHost host;
    host.human = true;
    host.facts.harvester = c.harvester;
    host.facts.insignificant = c.insignificant;
    host.facts.base_normal = true;
    sw::announce_onyx_emp_attack(*store.get(1), host);
    EXPECT_EQ(host.calls, c.expected);
  }
}

TEST(EmpSwitch, SwitchingOnReactivatesAndRecovers) {
  EntityStore store = store_with(EntityCategory::Unit);
  store.get_mut(1)->deactivated.value = true;
  store.get_mut(1)->emp.write().sparkle = 44;
  FakeHost host;
  host.reactivation_queues = true;
  sw::disable_onyx_emp(store, 1, host);
  // The reactivation left follow-ups, so the call stops after queuing the recovery: slaves,
  // sparkle and mission are untouched until the queue is applied.
  EXPECT_EQ(host.calls, (Calls{"reactivate", "queue_recovery(none,15,retire)"}));
  EXPECT_EQ(store.get(1)->emp->sparkle, 44u);

  // The fake reactivates nothing, so the unit is still deactivated and still holds sparkle 44; the
  // same call can be repeated with the other answer.
  host.calls.clear();
  host.reactivation_queues = false;
  host.recover = 11;
  sw::disable_onyx_emp(store, 1, host);
  // Without follow-ups the whole recovery runs inside the call. The host is told to release
  // sparkle 44 and the entity's own reference to it is dropped, so it cannot be released twice.
  EXPECT_EQ(host.calls,
            (Calls{"reactivate", "spawn_manager(none)", "resume_slaves", "release_sparkle(44)", "mission(11)"}));
  EXPECT_FALSE(store.get(1)->emp->sparkle);

  // An operational deactivated building stashes its base-defence state.
  EntityStore building = store_with(EntityCategory::Structure);
  building.get_mut(1)->deactivated.value = true;
  host.calls.clear();
  // This answer has no effect while the state is 2, because techno_reactivate is not reached; the
  // recovery then runs at once. The recovery mission 11 also carries over from the unit, but no
  // mission call is expected for the building.
  host.reactivation_queues = true;
  host.facts.laser_fence_post = true;
  host.operational_state = 2;  // not operational: no reactivation
  sw::disable_onyx_emp(building, 1, host);
  EXPECT_EQ(host.calls,
            (Calls{"tech_recheck(3)", "invalidate_power", "stuff_on", "spawn_manager(none)", "resume_slaves"}));
  host.calls.clear();
  // Now the reactivation is reached and leaves follow-ups, so the recovery is queued with the
  // stash. Only the last call is compared, as the earlier ones are not the point here.
  host.operational_state = 3;
  sw::disable_onyx_emp(building, 1, host);
  EXPECT_EQ(host.calls.back(), "queue_recovery(stash,11,retire)");
}

TEST(EmpSwitch, RecoveryMissions) {
  struct Case {
    bool harvester;
    bool driver_killed;
    bool human;
    std::int32_t last_mission;
    std::int32_t recover;
    Calls expected;
  };
  // A harvester is forced to mission 7, or to 3 in the row where 3 was its last mission; a unit
  // with a killed driver is forced to 23. Any other human-owned unit gets no order, while a
  // computer-owned one gets the recovery mission unforced. The value 255 is passed on as no
  // mission at all.
  for (const Case& c :
       {Case{true, false, true, 5, 15, {"mission(7,forced)"}}, Case{true, false, false, 3, 15, {"mission(3,forced)"}},
        Case{false, true, true, 5, 15, {"mission(23,forced)"}}, Case{false, false, true, 5, 15, {}},
        Case{false, false, false, 5, 15, {"mission(15)"}}, Case{false, false, false, 5, 255, {"mission(none)"}}}) {
    EntityStore store = store_with(EntityCategory::Unit);
    store.get_mut(1)->emp.write().last_mission = c.last_mission;
    if (c.driver_killed) store.get_mut(1)->seldom->onyx.write().vehicle_driver.killed = true;
    FakeHost host;
    host.facts.harvester = c.harvester;
    host.human = c.human;
    sw::finish_onyx_emp_recovery(store, 1, std::nullopt, false, c.recover, host);
    // These two calls open the recovery in each row; the row's own calls come after them.
    Calls expected{"spawn_manager(none)", "resume_slaves"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(host.calls, expected) << c.last_mission << c.human;
  }
}

TEST(EmpSwitch, CountDownSwitchesOffThenOn) {
  EntityStore store = store_with(EntityCategory::Unit);
  store.get_mut(1)->emp.write().remaining = 2;
  FakeHost host;
  sw::tick_onyx_emp(store, 1, host);
  EXPECT_EQ(host.calls, Calls{"deactivate"});
  EXPECT_EQ(store.get(1)->emp->remaining, 1);
  host.calls.clear();
  // The frames go from 1 to 0 and the recovery runs. There is no reactivate entry because the
  // fake's deactivation never set the entity's deactivated flag, so there is nothing to
  // reactivate. Follow-ups run last.
  sw::tick_onyx_emp(store, 1, host);
  EXPECT_EQ(host.calls, (Calls{"spawn_manager(none)", "resume_slaves", "mission(15)", "follow_ups"}));
  host.calls.clear();
  sw::tick_onyx_emp(store, 1, host);  // no frames left: nothing
  EXPECT_TRUE(host.calls.empty());
}

TEST(EmpSwitch, OperabilityQueuesTheReactivationOfARecoveredBuilding) {
  struct Case {
    bool deactivated;
    std::int32_t remaining;
    std::int32_t state;
    bool queued;
  };
  // Only the first row meets all the conditions; each other row breaks one of them: state 0, state
  // 2, 3 frames left, or not deactivated. Both effects are queued and not carried out on the spot.
  for (const Case& c : {Case{true, 0, 1, true}, Case{true, 0, 0, false}, Case{true, 0, 2, false},
                        Case{true, 3, 1, false}, Case{false, 0, 1, false}}) {
    EntityStore store = store_with(EntityCategory::Structure);
    store.get_mut(1)->deactivated.value = c.deactivated;
    store.get_mut(1)->emp.write().remaining = c.remaining;
    FakeHost host;
    host.operational_state = c.state;
    sw::update_onyx_emp_operability(store, 1, host);
    EXPECT_EQ(host.calls, c.queued ? (Calls{"queue_reactivate", "queue_tech_recheck"}) : Calls{}) << c.state;
  }
}

}  // namespace
