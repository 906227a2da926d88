/*
 * Exercises the per-object AI turn of a simulated match: mission dispatch and its timers, target
 * upkeep, idle fallback, healing, and target scans computed ahead of use. The base fixture builds
 * rules and a match with a fixed seed, places objects straight into the world, and either gives
 * one object a single visit at a chosen frame or advances whole frames. Small tests set up one
 * state, visit once and read the entity back. The longer runs rebuild the match for each worker
 * count and compare a state hash per frame, so a difference in any hashed state shows at the frame
 * where it begins. Hand-written neighbours stand in where a test must force an answer or record a
 * call. Rules stay editable after the build, and a rebuild replaces both rules and match, so state
 * read from the world must be checked before the next run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "cannon_rules.h"
#include "clear_field_support.h"
#include "forced_workers.h"
#include "map/playfield.h"
#include "quiet_ai_seams.h"
#include "rules/animation_sequence.h"
#include "rules/infantry_sequence.h"
#include "rules/mission_data.h"
#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/motion/infantry_action.h"
#include "sim/game_entity/motion/navcom.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/lifecycle/pointer_expiry.h"
#include "sim/match/match.h"
#include "sim/match/open_questions/missions_and_unit_ai.h"
#include "sim/match/open_questions/vision_and_triggers.h"
#include "sim/object_pass/techno_ai/scan_batch.h"
#include "sim/object_pass/techno_ai/target_scan.h"
#include "sim/parallel/worker_pool.h"
#include "sim/session/scenario_session.h"
#include "sim/unit_ai/building_dispatch.h"
#include "sim/unit_ai/common_body.h"
#include "sim/unit_ai/foot_dispatch.h"
#include "sim/unit_ai/idle_mode.h"
#include "sim/unit_ai/object_visit.h"
#include "sim/unit_ai/shell.h"
#include "sim/unit_ai/target_upkeep.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "wall_field_builders.h"

namespace {

using Cell = std::pair<int, int>;
using map::entities::EntityCategory;
using sim::combat::attack_target::EntityTarget;
using TargetKindAlias = sim::combat::attack_target::TargetKind;
using sim::entity_store::GameEntity;
namespace unit_ai = sim::unit_ai;

// Distances are in leptons, 256 to a cell, so the cannon reaches 5 * 256 = 1280. Tests divide by
// 256 to compare with cell distances and square it to compare with squared lepton distances.
constexpr std::int32_t kRange = 5 * 256;
constexpr std::int32_t kHuntRate = 30;
constexpr std::int32_t kDeployFrames = 9;
// The same value fills all three entries of the rules' automatic deploy list, so the deploy test
// gets 30 whichever entry a house reads.
constexpr std::int32_t kAutoDeployDelay = 30;
constexpr std::int32_t kAttackRate = 40;
// Kept apart from Guard's ordinary rate of 20 set in build(), so a building's delay tells which of
// the two it used: 12 to 14 for the AA rate, 20 or more for the other.
constexpr std::int32_t kGuardAaRate = 12;

// A clear field of 24 x 24 cells; tanks armed with a cannon of five cells'
// range, a tower with the same cannon and an unarmed hut.
// Playfield bounds that hold every cell of the test field.
constexpr map::playfield::PlayfieldBounds kWholeFieldBounds{0, -100, -1, 1000, 1000};

// Holds the rules and the match built from them. The tests keep rules_ to change ranges, rates and
// abilities after the match exists, and expect the next visit to see the change. Objects are given
// ids by hand, mostly from 3 upward, and a test that adds several must keep the ids distinct
// itself.
class UnitAiTest : public clear_field::ClearFieldTest {
 protected:
  // The theater and the map file have to be written before build(), because build() opens the
  // store and loads field.map from it.
  void SetUp() override {
    ClearFieldTest::SetUp();
    write_clear_theater();
    loose("field.map", "[Map]\nSize=0,0,24,24\nLocalSize=0,0,24,24\nTheater=TEMPERATE\n" + clear_cells(24));
    build();
  }

  // Makes a complete new rule set and match, so a test can call it again to start a case with no
  // objects, houses or changed rules left over. References and pointers into the old world are
  // dead afterwards. The assertion on the result leaves only this function, not the test that
  // called it.
  void build() {
    auto rules = std::make_shared<rules::ruleset::RuleSet>();
    // This is the first weapon added, and tests reach it as weapons[0] when they change the range.
    cannon_rules::add_cannon(*rules, {.range_leptons = kRange, .speed = 40, .projectile = "Shell"});
    // TANK must stay the first object type: tests change its deploy time, its approach flag and
    // its veteran abilities through rules_->objects[0]. A type added above it would receive those
    // changes instead.
    auto& tank = wall_field::add_type(*rules, rules::object_type::ObjectCategory::Vehicle, "TANK", 300, 8);
    tank.weapon_names[0] = "Cannon";
    tank.projected.weapon_count = 1;
    auto& tower = wall_field::add_type(*rules, rules::object_type::ObjectCategory::Building, "TOWER", 500, 0);
    tower.weapon_names[0] = "Cannon";
    tower.projected.weapon_count = 1;
    // HUT and SHED are both unarmed buildings and differ in this flag alone, which lets the guard
    // test hold the fixed 100-frame wait against the idle body.
    wall_field::add_type(*rules, rules::object_type::ObjectCategory::Building, "HUT", 500, 0)
        .behaviour.has_stupid_guard_mode = true;
    wall_field::add_type(*rules, rules::object_type::ObjectCategory::Building, "SHED", 500, 0);
    // A vehicle by category but organic by role. The healing test uses it to show that the role,
    // not the category, picks the infantry arm. It carries no weapon, so it also serves as an
    // enemy that does not shoot back.
    wall_field::add_type(*rules, rules::object_type::ObjectCategory::Vehicle, "CRAWLER", 300, 8).role.organic = true;
    wall_field::add_type(*rules, rules::object_type::ObjectCategory::Aircraft, "PLANE", 100, 8);
    wall_field::add_type(*rules, rules::object_type::ObjectCategory::Infantry, "TROOPER", 100, 8);
    auto& soldier = wall_field::add_type(*rules, rules::object_type::ObjectCategory::Infantry, "SOLDIER", 100, 8);
    soldier.weapon_names[0] = "Cannon";
    soldier.projected.weapon_count = 1;
    // A deploy-firing deployer whose Deploy sequence runs kDeployFrames.
    auto& gunner = wall_field::add_type(*rules, rules::object_type::ObjectCategory::Infantry, "GUNNER", 100, 8);
    gunner.building_services.deployer = true;
    gunner.transport.deploy_fire = true;
    // The index runs parallel to the objects, one entry for each type. The line after it fills
    // back(), which is GUNNER only because GUNNER was added last. A new type must go above GUNNER,
    // or the sequences end up on the wrong type.
    rules->sequence_index.resize(rules->objects.size());
    rules->sequence_index.back() = rules::animation_sequence::build_sequence_set_from_records(
        std::vector<rules::infantry_sequence::InfantrySequenceEntry>(43, {0, kDeployFrames, 1, std::nullopt}));
    rules->ai_lists.ai_auto_deploy_frame_delay = {kAutoDeployDelay, kAutoDeployDelay, kAutoDeployDelay};
    // Clear land costs every ground mover its full speed.
    auto& clear = rules->land.rows[0].speed_costs;
    // The cost is stored as the bit pattern of a 32-bit float, so 1.0F is converted by bit_cast
    // and not by value. Foot, track and wheel get the same cost, which covers the infantry and the
    // vehicles the tests move.
    clear.foot = clear.track = clear.wheel =
        util::native_x87::NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(1.0F));
    // Entries are indexed by mission number: 15 is Hunt, 1 Attack and 5 Guard. The tests read
    // these rates back as the frames of the dispatch timer, usually with a draw of 0 to 2 added,
    // so a rate of 30 gives a delay of 30 to 32.
    auto& entries = rules->mission_control.entries;
    entries[15].rate = kHuntRate;
    entries[1].rate = kAttackRate;
    entries[5].aa_rate = kGuardAaRate;
    entries[5].rate = 20;
    // The fixture and the match share this one object, which is why a later write through rules_
    // reaches the running match.
    rules_ = rules;
    auto store = open();
    // The seed is fixed because the runs compared by hash each start from their own build. With
    // differing seeds the random draws, and so the hashes, could part without any fault in the
    // pass under test.
    auto built = sim::match::build_match(rules, store, "field.map", {.seed = 7});
    ASSERT_TRUE(built) << built.error().message();
    match_ = std::move(*built);
    // The tests stand and walk their objects anywhere on the 24 x 24 cells,
    // whose upper-left half lies outside the map's isometric playfield.
    match_->world().playfield_bounds = kWholeFieldBounds;
  }

  sim::world::Simulation& world() { return match_->world(); }
  // The lookup is dereferenced unchecked, so the id must be stored. Where an object may have been
  // destroyed, the tests ask store.contains first. After a visit they fetch the entity again and
  // do not lean on a reference taken before it.
  GameEntity& get(std::uint64_t id) { return *world().substrate.store.get_mut(id); }

  // Adds a TANK with 300 health and enters it in the logic list. A mission of -1 means none.
  // Several tanks may share a cell, which the table tests use. Interning the owner's name gives
  // the tank a side but no house state; a test that depends on human, computer, intelligence or
  // healing must call house() first.
  GameEntity& tank(std::uint64_t id, Cell at, std::string_view owner, std::int32_t mission = -1) {
    sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
    auto& e = wall_field::add_vehicle(world(), inputs, match_->movement(), id, at, "TANK", 300,
                                      rules::locomotor_type::LocomotorKind::Drive);
    e.owner = world().interner.intern(owner);
    e.mission.current = mission;
    // Entered the playfield, so that a tank in range stays where it is.
    e.in_playfield.value = true;
    // Joining is a separate step from storing the vehicle. The final get() then hands out a
    // reference looked up after both steps.
    world().logic.join(id);
    return get(id);
  }

  // An object of the category placed in the cell, taken from the tank's
  // record.
  GameEntity& other(std::uint64_t id, Cell at, EntityCategory category, std::string_view type) {
    // The object begins as Alpha's tank and is converted in place, so what is not replaced below
    // stays the tank's, including its 300 health. A TROOPER made here therefore starts above its
    // type's strength of 100 unless the test sets its health.
    GameEntity& e = tank(id, at, "Alpha");
    e.category = category;
    e.type_ref = world().interner.intern(type);
    // The leaf is a variant that must agree with the category: tests take it with std::get, which
    // throws on the wrong alternative. A Unit needs no change, since it keeps the leaf the tank
    // was given.
    if (category == EntityCategory::Infantry) e.mission_leaf = sim::mission::leaf::InfantryMissionLeaf{};
    if (category == EntityCategory::Aircraft) e.mission_leaf = sim::mission::leaf::AircraftMissionLeaf{};
    if (category == EntityCategory::Structure) {
      // A structure needs a building body as well as its leaf, because the guard and idle tests
      // read the body's state after the visit.
      e.mission_leaf = sim::mission::leaf::BuildingMissionLeaf{};
      e.building.write().building_body = sim::building_construction::BuildingBody{};
    }
    return e;
  }

  // Adds the house state behind an owner name. The human flag is what the berserk,
  // friendly-target, guard-pick and deploy tests vary. Like the other helpers with an assertion, a
  // failure returns from the helper and the test goes on.
  void house(std::string_view name, bool human) {
    auto added = sim::house::add_house(
        world(), sim::house::HouseState::fresh(world().interner.intern(name), 0, std::nullopt, human, 0, 1));
    ASSERT_TRUE(added) << added.error().message();
  }

  // One AI visit at the frame.
  void visit(std::uint64_t id, std::uint32_t frame) {
    // The frame is written straight into the session, so visits may skip ahead or use different
    // frames for different objects. Timers are judged against this number. Nothing else in the
    // world advances, unlike in the tests that run whole frames.
    world().session.binary_frame = frame;
    sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
    // The call goes through the missions role of the built match, so the real wiring of the
    // neighbours is tested along with the AI body. Two tests further down bypass this to supply
    // neighbours of their own.
    auto visited = match_->frame_roles().missions->ai_visit(world(), inputs, id);
    ASSERT_TRUE(visited) << visited.error().message();
  }

  // This is the length the timer was armed with, not the frames left. Right after a visit that
  // re-armed it the two are the same, which is how the tests use it.
  std::int32_t delay(std::uint64_t id) { return get(id).mission.dispatch_timer.duration; }

  std::shared_ptr<rules::ruleset::RuleSet> rules_;
  std::unique_ptr<sim::match::Match> match_;
};

TEST_F(UnitAiTest, TheFootHandlerRunsOnlyWhenDueAndReArmsWithItsDelay) {
  // low and high bound the armed delay, inclusive, because a random draw may be added to the rate.
  // rearmed is false where the handler reports no delay, and then the timer must still look as it
  // did when the tank was made.
  struct Case {
    std::string_view name;
    std::int32_t mission;
    std::int32_t low;
    std::int32_t high;
    bool rearmed = true;
  };
  const std::vector<Case> cases{
      {"no mission waits the idle delay", -1, 450, 450},
      {"a number above 31 is no mission", 32, 450, 450},
      {"a mission without a handler waits the idle delay", 0, 450, 450},
      {"hunt waits its rate and one draw", 15, kHuntRate, kHuntRate + 2},
      {"a move with nowhere to go idles and looks again next frame", 2, 1, 1},
      {"a vehicle's repair handler that reports no delay leaves the timer", 20, 0, 0, false},
  };
  std::uint64_t id = 3;
  for (const Case& c : cases) {
    tank(id, {2, 2}, "Alpha", c.mission);
    visit(id, 100);
    // A start frame of -1 marks a timer that was not started. Hunt at frame 100 must show start
    // 100 and a duration from 30 to 32, while the repair case must show start -1 and duration 0.
    EXPECT_EQ(get(id).mission.dispatch_timer.start_frame, c.rearmed ? 100 : -1) << c.name;
    EXPECT_GE(delay(id), c.low) << c.name;
    EXPECT_LE(delay(id), c.high) << c.name;
    ++id;
  }

  // A vehicle on Move closes its open door over its DeployTime.
  rules_->objects[0].building_services.deploy_time = 12;
  GameEntity& door = tank(id, {6, 6}, "Alpha", 2);
  door.door.phase = sim::door::DoorPhase::OpenStable;
  visit(id, 100);
  EXPECT_EQ(get(id).door.phase, sim::door::DoorPhase::Closing);
  EXPECT_EQ(get(id).door.timer, sim::timer::CdTimer::started(100, 12));
  ++id;

  // Each gate spoils one condition of an otherwise ready hunter. The whole timer is compared
  // before and after, so even a re-arm with the same length at another frame would be noticed.
  struct Gate {
    std::string_view name;
    void (*spoil)(GameEntity&);
  };
  // The running timer started at 95 for 10 frames, so at frame 100 it has 5 left. The other two
  // tanks have a timer that is due, and their health or dying flag alone must hold the handler
  // back.
  const std::vector<Gate> gates{
      {"a running timer", [](GameEntity& e) { e.mission.dispatch_timer = sim::timer::CdTimer::started(95, 10); }},
      {"no health", [](GameEntity& e) { e.health.current = 0; }},
      {"dying", [](GameEntity& e) { e.death.dying = true; }},
  };
  for (const Gate& g : gates) {
    GameEntity& e = tank(id, {4, 4}, "Alpha", 15);
    g.spoil(e);
    const sim::timer::CdTimer before = e.mission.dispatch_timer;
    visit(id, 100);
    EXPECT_EQ(get(id).mission.dispatch_timer, before) << g.name;
    ++id;
  }
}

TEST_F(UnitAiTest, AnAttackInTheCloseBandWaitsHalfTheDelay) {
  // The halving needs both a near target and a short range. The second case keeps the range of 512
  // and moves the target away, the third keeps the distance and raises the range by one lepton,
  // and either change restores the full delay.
  struct Case {
    std::string_view name;
    int target_x;
    std::int32_t range;
    bool halved;
  };
  const std::vector<Case> cases{
      {"300 leptons with range 512", 3, 512, true},
      {"800 leptons with range 512", 5, 512, false},
      {"300 leptons with range 513", 3, 513, false},
  };
  std::uint64_t id = 10;
  for (const Case& c : cases) {
    // The shared cannon is changed for both tanks before they are placed. The third case's 513
    // against 512 pins the edge of the range condition.
    rules_->weapons[0].range_leptons = c.range;
    GameEntity& target = tank(id + 1, {c.target_x, 2}, "Beta");
    // 300 and 812 leptons apart along x.
    target.position.sub_x = sim::movement::ground_pose::FixedI32::from_int(172);
    GameEntity& e = tank(id, {2, 2}, "Alpha", 1);
    e.attack_target.target = EntityTarget{id + 1};
    // With the target's sub-cell at 172 and the attacker at its cell's centre, 128, a target one
    // cell over is 256 + 172 - 128 = 300 leptons away. Three cells over gives 768 + 44 = 812.
    sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
    EXPECT_EQ(unit_ai::foot_dispatch_in_cadence_band(world(), inputs, id), c.halved) << c.name;
    visit(id, 200);
    // The full delay is 40 plus a draw of 0 to 2, so half of it is at most 42 / 2 = 21. The
    // unhalved branch needs 40 or more, so the two ranges cannot overlap and no draw can blur the
    // result.
    if (c.halved) {
      EXPECT_LE(delay(id), (kAttackRate + 2) / 2) << c.name;
    } else {
      EXPECT_GE(delay(id), kAttackRate) << c.name;
    }
    id += 2;
  }
}

TEST(UnitAiModuleAnswer, AModulesQueueAndDelayAreRangeChecked) {
  struct Case {
    unit_ai::HandlerAnswer given;
    unit_ai::HandlerAnswer checked;
  };
  // A queue of -1 means no mission. Within the table 5, 31 and 255 pass unchanged, while 32 and -7
  // turn into -1 without touching the delay. A negative delay is raised to 0 and leaves its queue
  // alone: {-5, 5} becomes {0, 5}.
  const std::vector<Case> cases{
      {{10, -1}, {10, -1}}, {{10, 31}, {10, 31}}, {{10, 255}, {10, 255}},
      {{10, 32}, {10, -1}}, {{10, -7}, {10, -1}}, {{-5, 5}, {0, 5}},
  };
  for (const Case& c : cases) {
    const unit_ai::HandlerAnswer got = unit_ai::checked_module_answer(c.given);
    EXPECT_EQ(got.delay, c.checked.delay) << c.given.delay << " " << c.given.queue;
    EXPECT_EQ(got.queue, c.checked.queue) << c.given.delay << " " << c.given.queue;
  }
}

TEST_F(UnitAiTest, TheEstimateFollowsTheHealth) {
  struct Case {
    std::string_view name;
    std::int32_t health;
    std::int32_t estimate;
    std::uint32_t frame;
    std::int32_t after;
  };
  // An estimate above the health falls to it at once, while one below climbs a point at a time and
  // only on some frames. The frames that raise it here, 4, 7 and 12, have the bit of value 4 set,
  // and 3 and 8 do not. A deep deficit is not climbed from where it stands: -40 becomes -29 in a
  // single step.
  const std::vector<Case> cases{
      {"ten above drops at once", 100, 110, 1, 100},  {"ten below rises on frame 4", 100, 90, 4, 91},
      {"ten below rises on frame 7", 100, 90, 7, 91}, {"ten below waits on frame 3", 100, 90, 3, 90},
      {"ten below waits on frame 8", 100, 90, 8, 90}, {"far below rises to -29", 100, -40, 12, -29},
  };
  std::uint64_t id = 3;
  for (const Case& c : cases) {
    tank(id, {2, 2}, "Alpha").health.current = c.health;
    world().substrate.store.estimated_health_mut(id)->value = c.estimate;
    // The step is called directly with its frame, so the session's frame plays no part and no
    // other piece of the visit can change the estimate.
    unit_ai::estimated_health_step(world(), id, static_cast<std::int32_t>(c.frame));
    EXPECT_EQ(world().substrate.store.estimated_health(id)->value, c.after) << c.name;
    ++id;
  }
}

TEST_F(UnitAiTest, TheShellsPreamblesFollowTheCategory) {
  // A vehicle's firing counter runs down to idle and stays there.
  tank(3, {2, 2}, "Alpha");
  // UINT32_MAX is the idle value of the unsigned counter. The second visit guards against a
  // further decrement, which would bring it to UINT32_MAX - 1.
  visit(3, 1);
  EXPECT_EQ(world().substrate.store.hot_of(3)->unit_firing_counter, UINT32_MAX);
  visit(3, 2);
  EXPECT_EQ(world().substrate.store.hot_of(3)->unit_firing_counter, UINT32_MAX);

  // An infantry at no health keeps it only in the exempt actions.
  for (const auto& [id, action, health] :
       std::vector<std::tuple<std::uint64_t, std::int32_t, std::int32_t>>{{4, 5, 1}, {5, 11, 0}, {6, 35, 0}}) {
    GameEntity& e = other(id, {3, 3}, EntityCategory::Infantry, "TROOPER");
    e.health.current = 0;
    std::get<sim::mission::leaf::InfantryMissionLeaf>(e.mission_leaf).doing = action;
    visit(id, 3);
    EXPECT_EQ(get(id).health.current, health) << "action " << action;
  }

  // An aircraft loses its action latch unless its mission keeps it.
  for (const auto& [id, mission, latch] :
       std::vector<std::tuple<std::uint64_t, std::int32_t, int>>{{7, 5, 0}, {8, 31, 1}, {9, 40, 0}}) {
    GameEntity& e = other(id, {5, 5}, EntityCategory::Aircraft, "PLANE");
    e.mission.current = mission;
    std::get<sim::mission::leaf::AircraftMissionLeaf>(e.mission_leaf).action_latch = 1;
    visit(id, 4);
    EXPECT_EQ(std::get<sim::mission::leaf::AircraftMissionLeaf>(get(id).mission_leaf).action_latch, latch)
        << "mission " << mission;
  }
}

TEST_F(UnitAiTest, AQueuedMissionBecomesCurrentAndANoneLeavesIt) {
  // The timer, started at 0 for 1000 frames, would have 950 left at frame 50. Hunt can run in this
  // visit only because the promotion makes the timer due. The promotion must also empty the queue,
  // note the frame and reset the handler's state, or Hunt would begin in the state Guard left
  // behind.
  GameEntity& e = tank(3, {2, 2}, "Alpha", 5);
  e.mission.queued = 15;
  e.mission.handler_state = 4;
  e.mission.dispatch_timer = sim::timer::CdTimer::started(0, 1000);
  visit(3, 50);
  EXPECT_EQ(get(3).mission.current, 15);
  EXPECT_EQ(get(3).mission.queued, -1);
  EXPECT_EQ(get(3).mission.mission_start_frame, 50u);
  EXPECT_EQ(get(3).mission.handler_state, 0u);
  // Due at once: the hunt ran in the same turn and re-armed its timer.
  EXPECT_EQ(get(3).mission.dispatch_timer.start_frame, 50);

  // Nothing is queued here, so the queue holds its empty value, which must not be taken for a
  // mission and overwrite Guard.
  tank(4, {4, 4}, "Alpha", 5);
  visit(4, 50);
  EXPECT_EQ(get(4).mission.current, 5);
}

TEST_F(UnitAiTest, BerserkEndsInGuardForAHumanAndHuntOtherwise) {
  house("Alpha", true);
  house("Beta", false);
  for (const auto& [id, owner, mission] :
       std::vector<std::tuple<std::uint64_t, std::string_view, std::int32_t>>{{3, "Alpha", 5}, {4, "Beta", 15}}) {
    GameEntity& e = tank(id, {2, 2}, owner);
    // The berserk state has one frame left, so the first visit ends it. Target 99 is not in the
    // store; a stale target alone is not dropped on Guard, as the passive-target test shows, so
    // its loss here comes from the berserk ending.
    e.berserk = {1, true};
    e.attack_target.target = EntityTarget{99};
    visit(id, 10);
    EXPECT_FALSE(get(id).berserk.active);
    EXPECT_FALSE(get(id).attack_target.target.has_value());
    // The queue is taken up by the next turn's promotion.
    visit(id, 11);
    EXPECT_EQ(get(id).mission.current, mission) << owner;
  }
}

TEST_F(UnitAiTest, BuildingsGuardByTheirWeaponsAndTheirRules) {
  // No handler: the idle delay.
  other(3, {2, 2}, EntityCategory::Structure, "TOWER").mission.current = 15;
  visit(3, 20);
  EXPECT_EQ(delay(3), 450);

  // Armed without a target: the AA rate and one draw; with one: Attack,
  // due again after one frame.
  other(4, {4, 4}, EntityCategory::Structure, "TOWER").mission.current = 5;
  // A delay of 12 to 14 shows the AA rate in use, as Guard's ordinary rate would give at least 20.
  // The ready latch set in this visit goes with the later step, where Attack commences without
  // waiting in the queue.
  visit(4, 20);
  EXPECT_GE(delay(4), kGuardAaRate);
  EXPECT_LE(delay(4), kGuardAaRate + 2);
  EXPECT_EQ(std::get<sim::mission::leaf::BuildingMissionLeaf>(get(4).mission_leaf).ready_latch, 1);
  get(4).attack_target.target = EntityTarget{99};
  // The second visit must fall on the frame the first delay runs out. Any earlier and the timer
  // would hold the handler back, leaving the new target unanswered.
  visit(4, 20 + delay(4));
  EXPECT_EQ(delay(4), 1);
  // The authority finds the building ready: Attack commences at once.
  EXPECT_EQ(get(4).mission.current, 1);
  EXPECT_EQ(get(4).mission.queued, -1);

  // Unarmed with the stupid guard mode: 100 frames.
  other(5, {6, 6}, EntityCategory::Structure, "HUT").mission.current = 5;
  visit(5, 20);
  EXPECT_EQ(delay(5), unit_ai::kStupidGuardDelay);

  // Unarmed without it: the first step begins the idle body.
  other(6, {8, 8}, EntityCategory::Structure, "SHED").mission.current = 5;
  // The unarmed building without the special guard mode uses three times the ordinary rate: 3 * 20
  // = 60, and up to 62 with the draw. The handler's own state and the building body's state both
  // move to 1, so the next dispatch would carry on from there.
  visit(6, 20);
  EXPECT_EQ(get(6).mission.handler_state, 1u);
  EXPECT_EQ(get(6).building->building_body->state, 1);
  EXPECT_GE(delay(6), 3 * 20);
  EXPECT_LE(delay(6), 3 * 20 + 2);

  // A dead building is not dispatched.
  other(7, {10, 10}, EntityCategory::Structure, "TOWER").mission.current = 5;
  get(7).health.current = 0;
  // The timer still equals a default one, which means the handler did not run: a dispatch of this
  // tower would have armed it with 12 to 14 frames.
  visit(7, 20);
  EXPECT_EQ(get(7).mission.dispatch_timer, sim::timer::CdTimer{});
}

TEST_F(UnitAiTest, AnInfantryWhoseTargetIsGoneFallsBackToGuard) {
  GameEntity& e = other(3, {2, 2}, EntityCategory::Infantry, "TROOPER");
  // Attack without a target is the state left behind when a target is gone. No target is set, so
  // the handler has nothing to fight and chooses the fallback.
  e.mission.current = 1;
  visit(3, 30);
  // An idle infantry is ready: the authority commences Guard at once.
  EXPECT_EQ(get(3).mission.current, 5);
  EXPECT_EQ(get(3).mission.queued, -1);

  // On attack-move nothing is queued.
  GameEntity& moving = other(4, {4, 4}, EntityCategory::Infantry, "TROOPER");
  moving.mission.current = 1;
  moving.seldom->mega_mission.attack_move = true;
  visit(4, 30);
  EXPECT_EQ(get(4).mission.queued, -1);
  EXPECT_EQ(get(4).mission.current, 1);
}

TEST_F(UnitAiTest, AComputerDropsItsFriendlyTargetAndAHumanKeepsIt) {
  house("Alpha", true);
  house("Beta", false);
  struct Case {
    std::string_view name;
    std::string_view owner;
    std::string_view target_owner;
    bool berserk;
    bool drops;
  };
  // The drop needs a computer owner, a target on its own side and no berserk. Each of the last
  // three cases breaks one of these conditions and must keep the target.
  const std::vector<Case> cases{
      {"a computer's own-house target goes", "Beta", "Beta", false, true},
      {"a human keeps its own-house target", "Alpha", "Alpha", false, false},
      {"a computer keeps an enemy target", "Beta", "Alpha", false, false},
      {"a berserk computer keeps any target", "Beta", "Beta", true, false},
  };
  std::uint64_t id = 10;
  sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
  for (const Case& c : cases) {
    tank(id + 1, {c.berserk ? 8 : 6, 6}, c.target_owner);
    GameEntity& e = tank(id, {2, 2}, c.owner, 5);
    e.attack_target.target = EntityTarget{id + 1};
    e.berserk.active = c.berserk;
    // A long timer keeps the berserk state alive through the visit. If it ran out, the end of
    // berserk would clear the target and hide what the case is about.
    e.berserk.timer = 100;
    // The predicate has to be asked before the visit, since the visit may already have removed the
    // target. Checking both shows that the visit acts on the predicate's answer.
    EXPECT_EQ(unit_ai::allied_target_drops(world(), inputs, id), c.drops) << c.name;
    visit(id, 40);
    EXPECT_EQ(get(id).attack_target.target.has_value(), !c.drops) << c.name;
    id += 2;
  }
}

TEST_F(UnitAiTest, APassiveTargetIsClearedWhenTheMissionWantsNone) {
  // Mission 0 does not want a passively acquired target, while 5 and 11 do. The target and the
  // acquired mark go or stay together; a mark left without a target would claim an acquisition
  // that no longer exists.
  for (const auto& [id, mission, kept] :
       std::vector<std::tuple<std::uint64_t, std::int32_t, bool>>{{3, 0, false}, {4, 5, true}, {5, 11, true}}) {
    GameEntity& e = tank(id, {2, 2}, "Alpha", mission);
    e.attack_target.target = EntityTarget{99};
    world().substrate.store.passive_scan_mut(id)->acquired = true;
    visit(id, 3);
    EXPECT_EQ(get(id).attack_target.target.has_value(), kept) << "mission " << mission;
    EXPECT_EQ(world().substrate.store.passive_scan(id)->acquired, kept) << "mission " << mission;
  }
}

TEST(UnitAiBehindCell, LeptonsBecomeCellsTowardZero) {
  using Cell16 = std::optional<std::pair<std::uint16_t, std::uint16_t>>;
  // Division truncates, so -100 / 256 is 0 and still a valid cell, where rounding down would give
  // -1. At -256 the quotient is a true -1 and there is no cell. At the top, 65535 * 256 + 255 is
  // the last lepton of cell 65535, and 65536 does not fit the 16-bit coordinate.
  EXPECT_EQ(unit_ai::behind_indicator_cell(-100, 300), (Cell16{{0, 1}}));
  EXPECT_EQ(unit_ai::behind_indicator_cell(-255, 0), (Cell16{{0, 0}}));
  EXPECT_EQ(unit_ai::behind_indicator_cell(-256, 0), std::nullopt);
  EXPECT_EQ(unit_ai::behind_indicator_cell(65535 * 256 + 255, 0), (Cell16{{65535, 0}}));
  EXPECT_EQ(unit_ai::behind_indicator_cell(0, 65536 * 256), std::nullopt);
}

TEST_F(UnitAiTest, AnAreaGuardKeepsToItsGuardPoint) {
  using sim::combat::attack_target::CellTarget;
  // AreaGuard has mission number 11. Its wait adds 1 to 5 to the rate rather than the 0 to 2 of
  // the other handlers, so 60 gives 61 to 65 and a delay equal to the bare rate is a failure.
  rules_->mission_control.entries[11].rate = 60;
  // Without a guard point the own cell becomes it; with no enemy about the
  // guard waits the rate and 1 to 5.
  tank(3, {2, 2}, "Alpha", 11);
  visit(3, 10);
  EXPECT_EQ(get(3).seldom->base_defense_response.archive_target, (std::optional<TargetKindAlias>{CellTarget{2, 2}}));
  EXPECT_GE(delay(3), 61);
  EXPECT_LE(delay(3), 65);

  // An enemy near the guard point is found once the guard's first
  // passive-scan timer has run out (frame 45), and looked at again after
  // one frame.
  tank(5, {12, 12}, "Beta");
  GameEntity& guard = tank(4, {10, 10}, "Alpha", 11);
  guard.seldom->base_defense_response.archive_target = CellTarget{10, 10};
  visit(4, 45);
  EXPECT_EQ(get(4).attack_target.target, (std::optional<TargetKindAlias>{EntityTarget{5}}));
  EXPECT_EQ(delay(4), 1);

  // Strayed beyond 1.1 times its threat range (2 x 1280 leptons), it drops
  // its target
  GameEntity& strayed = tank(6, {2, 20}, "Alpha", 11);
  strayed.seldom->base_defense_response.archive_target = CellTarget{2, 8};
  strayed.attack_target.target = EntityTarget{5};
  visit(6, 10);
  EXPECT_FALSE(get(6).attack_target.target.has_value());
  // and is sent back to the guard point through its mission.
  EXPECT_EQ(get(6).navigation.nav_com,
            (std::optional<sim::components::NavTargetRef>{sim::components::NavTargetRef::cell(2, 8)}));
  // 11 cells away is within the limit of 2816 leptons.
  GameEntity& near = tank(7, {20, 20}, "Alpha", 11);
  near.seldom->base_defense_response.archive_target = CellTarget{20, 9};
  near.attack_target.target = EntityTarget{5};
  // Same frame and same target as the strayed tank, so the distance from the guard point decides
  // between keeping the target and dropping it.
  visit(7, 10);
  EXPECT_TRUE(get(7).attack_target.target.has_value());
}

TEST(UnitAiIdleSelection, TheIdleMissionFollowsTargetDestinationAndReference) {
  // The selection reads its rules from this table alone and needs no world, so the test builds
  // just the table and marks mission 13 as a zombie.
  rules::mission_data::MissionControl control;
  control.entries[13].zombie = true;
  // current and reference are given separately because the choice treats them differently: an
  // infantry with no current mission but a reference of 8 keeps 8. The two special answers differ
  // in what the entry reports to its caller, and both leave the mission as it is.
  struct Case {
    std::string_view name;
    bool infantry;
    std::int32_t current;
    bool target;
    bool navigation;
    std::int32_t reference;
    std::int32_t chosen;
  };
  // The guard pick is passed in, so the selection can be tested without a house. When there is
  // nothing better to do, the number must come back unchanged.
  constexpr std::int32_t kPick = 11;
  // The same input can answer differently by kind. Mission 16 with a destination leaves a vehicle
  // alone, so its unloading is not broken off, but sends an infantryman on with 2. Returning from
  // guard leaves both in place, and the infantryman alone answers false.
  const std::vector<Case> cases{
      {"deliberate is left alone", true, 28, true, true, 28, unit_ai::kLeaveAlone},
      {"an infantry with a target attacks", true, -1, true, false, -1, 1},
      {"an infantry with a target keeps its capture", true, -1, true, false, 8, 8},
      {"a vehicle with a target and a destination moves", false, -1, true, true, -1, 2},
      {"an infantry with a destination keeps its sabotage", true, -1, false, true, 17, 17},
      {"an infantry back from guard is left, answering false", true, 5, false, false, 5, unit_ai::kLeaveFalse},
      {"a vehicle back from guard is left alone", false, 5, false, false, 5, unit_ai::kLeaveAlone},
      {"an infantry on area guard is left, answering false", true, 11, false, false, 11, unit_ai::kLeaveFalse},
      {"a zombie mission is left alone", false, 13, false, false, 13, unit_ai::kLeaveAlone},
      {"nothing to do takes the guard pick", true, -1, false, false, -1, kPick},
      {"a patrol is left alone", true, 25, true, false, 25, unit_ai::kLeaveAlone},
      {"an unloading vehicle is left alone", false, 16, false, true, 16, unit_ai::kLeaveAlone},
      {"an unloading infantry moves on", true, 16, false, true, 16, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unit_ai::foot_enter_idle_mode_selection(control, c.infantry, c.current, c.target, c.navigation,
                                                      c.reference, kPick),
              c.chosen)
        << c.name;
  }
}

TEST_F(UnitAiTest, TheGuardPickFollowsTheOwnersCleverness) {
  house("Alpha", true);
  house("Beta", false);
  sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
  // A computer's armed tank guards its area once its house is clever
  // enough; a human's waits for the ability.
  tank(3, {2, 2}, "Beta");
  EXPECT_EQ(unit_ai::infantry_idle_guard_pick(world(), inputs, 3), 5);
  // Equal to the threshold is enough: the house's intelligence is set to exactly guard_area and
  // the pick changes from Guard, 5, to AreaGuard, 11.
  world().houses.get_mut(world().interner.intern("Beta"))->current_iq = rules_->general.guard_area;
  EXPECT_EQ(unit_ai::infantry_idle_guard_pick(world(), inputs, 3), 11);
  tank(4, {4, 4}, "Alpha");
  EXPECT_EQ(unit_ai::infantry_idle_guard_pick(world(), inputs, 4), 5);
  // The human's tank needs the type's veteran ability and a rank that unlocks it. The bits
  // 0x40000000 written next are the float 2.0. The NaN afterwards keeps the ability but fails the
  // rank test, so the pick falls back to 5.
  rules_->objects[0].veteran_abilities.flags[static_cast<std::size_t>(rules::object_type::Ability::GuardArea)] = true;
  get(4).veterancy.raw = util::native_x87::NativeF32Bits::from_bits(0x40000000);
  EXPECT_EQ(unit_ai::infantry_idle_guard_pick(world(), inputs, 4), 11);
  // A NaN is no rank.
  get(4).veterancy.raw = util::native_x87::NativeF32Bits::from_bits(0x7FC00000);
  EXPECT_EQ(unit_ai::infantry_idle_guard_pick(world(), inputs, 4), 5);
}

// A tank whose target stands eleven cells north, beyond its cannon's reach:
// on Attack, or hunting when it may chase, it is sent to a cell within reach
// of the target; a hunter of a house without a state that may not chase
// drops the target instead.
TEST_F(UnitAiTest, AnAttackerOutOfReachIsSentWithinReachOrDropsItsTarget) {
  struct Case {
    std::string_view name;
    std::int32_t mission;
    bool may_chase;
    bool approaches;
  };
  // Each case takes two ids and a column of its own: ids 10, 12 and 14 give columns 19, 21 and 23.
  // Attacker and target stay in rows 22 and 11, so the distance is 11 cells in every case while
  // earlier pairs remain on the field.
  std::uint64_t id = 10;
  for (const Case& c :
       {Case{"attack", 1, false, true}, Case{"hunt", 15, true, true}, Case{"hunt without chasing", 15, false, false}}) {
    // The flag belongs to the tank type, so it holds for the tanks of earlier cases too. Those are
    // not visited again, and their results have been checked by then.
    rules_->objects[0].combat.can_approach_target = c.may_chase;
    tank(id + 1, {19 + static_cast<int>(id - 10), 11}, "Beta");
    GameEntity& e = tank(id, {19 + static_cast<int>(id - 10), 22}, "Alpha", c.mission);
    e.attack_target.target = EntityTarget{id + 1};
    visit(id, 200);
    const GameEntity& after = get(id);
    EXPECT_EQ(after.attack_target.target.has_value(), c.approaches) << c.name;
    ASSERT_EQ(after.navigation.nav_com.has_value(), c.approaches) << c.name;
    if (c.approaches) {
      // The destination may name something other than a cell, so the alternative is tested before
      // its coordinates are read.
      const auto* cell = std::get_if<sim::components::NavCell>(&after.navigation.nav_com->value);
      ASSERT_NE(cell, nullptr) << c.name;
      const sim::entity_store::GameEntity& target = get(id + 1);
      // The cell difference is turned into leptons and compared squared, which needs no root: the
      // limit is 1280 * 1280 = 1,638,400. The 64-bit type leaves ample room for the squares.
      const std::int64_t dx = (std::int64_t{cell->rx} - target.position.rx) * 256;
      const std::int64_t dy = (std::int64_t{cell->ry} - target.position.ry) * 256;
      EXPECT_LE(dx * dx + dy * dy, std::int64_t{kRange} * kRange) << c.name;
    }
    id += 2;
  }
}

// A computer hunter of a campaign that finds nothing is sent to the
// player's base (its alternate centre first); a human's hunter, one outside
// a campaign and one whose player has no base stay on Hunt.
TEST_F(UnitAiTest, AComputerHunterInACampaignThatFindsNothingMarchesOnThePlayersBase) {
  using sim::components::NavTargetRef;
  using sim::scenario_session::ScenarioGameMode;
  // An alternate centre of {0, 0} counts as not set, so the base centre is used. In the second
  // case {4, 6} wins over {10, 12}. A missing goal means the hunter must keep Hunt with neither a
  // queued mission nor a destination.
  struct Case {
    std::string_view name;
    ScenarioGameMode mode;
    bool human_hunter;
    std::optional<sim::house::Cell> base;
    sim::house::Cell alternate;
    std::optional<NavTargetRef> goal;
  };
  const std::vector<Case> cases{
      {"to the base centre",
       ScenarioGameMode::Campaign,
       false,
       sim::house::Cell{10, 12},
       {0, 0},
       NavTargetRef::cell(10, 12)},
      {"to the alternate centre",
       ScenarioGameMode::Campaign,
       false,
       sim::house::Cell{10, 12},
       {4, 6},
       NavTargetRef::cell(4, 6)},
      {"no base", ScenarioGameMode::Campaign, false, std::nullopt, {0, 0}, std::nullopt},
      {"a skirmish", ScenarioGameMode::Skirmish, false, sim::house::Cell{10, 12}, {0, 0}, std::nullopt},
      {"a human hunter", ScenarioGameMode::Campaign, true, sim::house::Cell{10, 12}, {0, 0}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each case gets a new match, because the houses, the game mode and the viewing house set
    // below would otherwise carry over, and tank 5 would already exist.
    build();
    house("Player", true);
    house("Beta", c.human_hunter);
    auto* player = world().houses.get_mut(world().interner.intern("Player"));
    player->base_center = c.base;
    player->alternate_base_center = c.alternate;
    world().session.game_mode = c.mode;
    // The session names the player's house by its interned value, so the name must be interned in
    // the current world. A value kept from before the rebuild would belong to another interner.
    world().session.view.current_house = world().interner.intern("Player").value;
    tank(5, {20, 20}, "Beta", 15);
    visit(5, 10);
    const auto& e = get(5);
    if (c.goal) {
      // Move may already be current or still be queued after one visit, depending on whether it
      // could commence at once. Either is accepted, and the destination is checked exactly.
      EXPECT_TRUE(e.mission.current == 2 || e.mission.queued == 2) << c.name;
      EXPECT_EQ(e.navigation.nav_com, c.goal) << c.name;
    } else {
      EXPECT_EQ(e.mission.current, 15) << c.name;
      EXPECT_EQ(e.mission.queued, -1) << c.name;
      EXPECT_FALSE(e.navigation.nav_com.has_value()) << c.name;
    }
  }
}

// Where a fight's tanks start: the Alpha pair and the Beta tank.
struct Lineup {
  // Cells are x and y, with smaller y to the north. Both sides are placed by cell alone, and
  // facing is left to how tanks are added.
  Cell alpha_a;
  Cell alpha_b;
  Cell beta;
};

// Inside the field's playfield. The tanks face north: the Alpha pair can
// fire at the Beta tank three cells north, which cannot turn back to them.
constexpr Lineup kWithinReach{{21, 13}, {22, 13}, {21, 10}};
// Eleven cells apart, more than twice the cannon's reach: both sides must
// close in before either can fire.
constexpr Lineup kOutOfReach{{19, 22}, {20, 22}, {19, 11}};

TEST(UnitAiCrateHeal, TheAmountIsTwiceTheStrengthsShareAndAtLeastOne) {
  struct Case {
    std::int32_t strength;
    std::uint16_t level;
    std::int32_t amount;
  };
  // The amount is strength * level * 2 / 100 in whole numbers. 30 at level 1 gives 60 / 100 = 0
  // and is raised to 1, as is a strength of 0; 300 at level 50 gives 300. For the last case the
  // product would pass the 32-bit range, so it stops at 2,147,483,647 before the division and
  // yields 21,474,836.
  const std::vector<Case> cases{{30, 1, 1}, {300, 50, 300}, {0, 3, 1}, {2'000'000'000, 2, 2'147'483'647 / 100}};
  for (const Case& c : cases) {
    EXPECT_EQ(sim::unit_ai::crate_heal_amount(c.strength, c.level), c.amount) << c.strength << " x " << c.level;
  }
}

TEST_F(UnitAiTest, DamagedObjectsHealFromTheirHousesArmOnTheArmsFramesOnly) {
  house("Alpha", false);
  auto* alpha = world().houses.get_mut(world().interner.intern("Alpha"));
  ASSERT_NE(alpha, nullptr);
  // A heal is the house's count times the amount. Three unit healers give 3 * 10 = 30 and two
  // infantry healers give 2 * 10 = 20, so the size of a heal also tells which arm it came from.
  alpha->self_heal_units = 3;
  alpha->self_heal_infantry = 2;
  rules_->general.self_heal_unit_amount = 10;
  rules_->general.self_heal_infantry_amount = 10;
  rules_->general.self_heal_unit_frames = 100;
  rules_->general.self_heal_infantry_frames = 50;
  struct Case {
    std::string_view name;
    EntityCategory category;
    std::string_view type;
    std::int32_t health;
    std::uint32_t frame;
    std::int32_t healed;
  };
  // Frame 150 is a multiple of the infantry's 50 but not of the units' 100, so the crawler's 20
  // points can come only from the infantry arm. The trooper at 99 gains 1 and not 20, because
  // healing stops at full strength. Frame 100 suits both arms, and the structure still gains
  // nothing.
  const std::vector<Case> cases{
      {"a vehicle on the units arm", EntityCategory::Unit, "TANK", 250, 300, 280},
      {"off the arm's frames", EntityCategory::Unit, "TANK", 250, 301, 250},
      {"an organic vehicle on the infantry arm", EntityCategory::Unit, "CRAWLER", 250, 150, 270},
      {"infantry one point below full", EntityCategory::Infantry, "TROOPER", 99, 50, 100},
      {"infantry at full strength", EntityCategory::Infantry, "TROOPER", 100, 50, 100},
      {"a structure on neither arm", EntityCategory::Structure, "SHED", 400, 100, 400},
  };
  std::uint64_t id = 10;
  for (const Case& c : cases) {
    other(id, {2 + static_cast<int>(id - 10) * 2, 2}, c.category, c.type).health.current = c.health;
    visit(id, c.frame);
    EXPECT_EQ(get(id).health.current, c.healed) << c.name;
    ++id;
  }
  // A frames value of 0 switches the arm off, even on frame 0.
  rules_->general.self_heal_unit_frames = 0;
  tank(30, {20, 20}, "Alpha").health.current = 250;
  visit(30, 0);
  EXPECT_EQ(get(30).health.current, 250);
}

// Neighbours whose other-mission handler fails, noting whether the steps
// after the dispatch ran.
class FailingHandlers final : public sim::unit_ai::MissionAuthority,
                              public sim::unit_ai::TargetScans,
                              public sim::match::open_questions::OpenUnitAiNeighbours {
 public:
  bool queued_mission_commences(const sim::world::Simulation&, std::uint64_t, std::int32_t) const override {
    return false;
  }
  void mission_queue_exact(sim::world::Simulation&, std::uint64_t, std::int32_t, std::int32_t) override {}
  void clear_target_represented(sim::world::Simulation&, std::uint64_t) override {}
  void assign_target(sim::world::Simulation&, std::uint64_t, const std::optional<TargetKindAlias>&) override {}
  void assign_destination(sim::world::Simulation&, std::uint64_t, const TargetKindAlias&) override {}
  void queue_mission(sim::world::Simulation&, std::uint64_t, std::int32_t) override {}
  void mission_assign_exact(sim::world::Simulation&, std::uint64_t, std::int32_t, std::int32_t) override {}
  // Acquisition comes after the mission dispatch in the turn. The flag therefore stays false when
  // the handler's error ends the turn in time.
  void passive_acquire_step(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&, std::uint64_t) override {
    acquired = true;
  }
  void approach_target(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&, std::uint64_t) override {}
  bool enter_idle_mode(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&, std::uint64_t, bool) override {
    return false;
  }
  void idle_navigation_list(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&, std::uint64_t) override {}
  std::optional<std::int32_t> idle_mission_decision(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&,
                                                    std::uint64_t, std::int32_t) override {
    return std::nullopt;
  }
  bool owns_foot_approach(const sim::world::Simulation&, const sim::world::frame_inputs::FrameInputs&,
                          std::uint64_t) const override {
    return false;
  }
  void assign_null_destination(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&,
                               std::uint64_t) override {}
  // The result has three meanings: an error stops the frame, an empty optional means no answer,
  // and a number is the handler's delay. This one returns the error, whose text the test looks for
  // in the visit's cause.
  util::Result<std::optional<std::int32_t>> other_mission(sim::world::Simulation&,
                                                          sim::world::frame_inputs::FrameInputs&, std::uint64_t,
                                                          std::int32_t) override {
    return std::unexpected(util::Error("the retreat has nowhere to go"));
  }
  sim::unit_ai::HandlerAnswer module_mission_step(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&,
                                                  std::uint64_t, std::int32_t,
                                                  sim::unit_ai::HandlerAnswer answer) override {
    return answer;
  }
  bool acquired = false;
};

// Buildings that neither fire nor announce.
class NoBuildings final : public sim::match::open_questions::OpenBuildingServices {
 public:
  bool fire_weapon(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&, std::uint64_t, std::int32_t,
                   const std::optional<sim::combat::attack_target::TargetKind>&) override {
    return false;
  }
  bool force_fire(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&, std::uint64_t, std::int32_t,
                  const sim::combat::attack_target::TargetKind&) override {
    return false;
  }
};

// A failing mission handler ends the object's turn before its acquisition
// and heals, and its stop stops the frame: the visit answers the error.
TEST_F(UnitAiTest, AFailingMissionHandlerStopsTheFrameWithItsCause) {
  house("Alpha", false);
  world().houses.get_mut(world().interner.intern("Alpha"))->self_heal_units = 3;
  rules_->general.self_heal_unit_frames = 100;
  // Mission 4 is one that reaches other_mission. The tank is damaged and frame 100 lies on the
  // unit healing interval, so its health would be up for healing if the turn went on past the
  // failed handler.
  tank(1, {4, 4}, "Alpha", 4).health.current = 250;
  FailingHandlers handlers;
  quiet_ai_seams::QuietScansAndDeaths deaths;
  NoBuildings buildings;
  sim::unit_ai::AiNeighbours neighbours{handlers, handlers, handlers, deaths, buildings};
  world().session.binary_frame = 100;
  sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
  // The visit is called directly with the test's own neighbours, because the match's role would
  // use its built ones. The error must also carry the object's id, so whoever receives the stopped
  // frame can tell whose turn failed.
  const auto visited = sim::unit_ai::object_ai_visit(world(), inputs, 1, neighbours);
  ASSERT_FALSE(visited);
  EXPECT_NE(visited.error().cause.find("the retreat has nowhere to go"), std::string::npos);
  EXPECT_EQ(visited.error().entity_id, 1U);
  EXPECT_FALSE(handlers.acquired);
  EXPECT_EQ(get(1).health.current, 250);
}

// The unit AI's neighbours for an infantry idle entry: the base answers as
// told, the navigation list and the modules' question are noted and the
// modules decide as told; the queued mission is kept.
class IdleNeighbours final : public sim::unit_ai::MissionAuthority,
                             public sim::unit_ai::TargetScans,
                             public sim::match::open_questions::OpenUnitAiNeighbours {
 public:
  bool queued_mission_commences(const sim::world::Simulation&, std::uint64_t, std::int32_t) const override {
    return false;
  }
  // Notes the mission without writing it to the entity. As queued_mission_commences answers false
  // as well, the entity's own mission does not change and the test can look at the chosen number
  // alone.
  void mission_queue_exact(sim::world::Simulation&, std::uint64_t, std::int32_t mission, std::int32_t) override {
    queued = mission;
  }
  void clear_target_represented(sim::world::Simulation&, std::uint64_t) override {}
  void assign_target(sim::world::Simulation&, std::uint64_t, const std::optional<TargetKindAlias>&) override {}
  void assign_destination(sim::world::Simulation&, std::uint64_t, const TargetKindAlias&) override {}
  void queue_mission(sim::world::Simulation&, std::uint64_t, std::int32_t) override {}
  void mission_assign_exact(sim::world::Simulation&, std::uint64_t, std::int32_t, std::int32_t) override {}
  void passive_acquire_step(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&, std::uint64_t) override {}
  void approach_target(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&, std::uint64_t) override {}
  bool enter_idle_mode(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&, std::uint64_t, bool) override {
    return base;
  }
  void idle_navigation_list(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&, std::uint64_t) override {
    listed = true;
  }
  // asked keeps the mission the entry chose before the modules had their say, and the prepared
  // decision is then returned. An empty decision means the modules leave the choice alone, which
  // is not the same as a decision of -1.
  std::optional<std::int32_t> idle_mission_decision(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&,
                                                    std::uint64_t, std::int32_t choice) override {
    asked = choice;
    return decision;
  }
  bool owns_foot_approach(const sim::world::Simulation&, const sim::world::frame_inputs::FrameInputs&,
                          std::uint64_t) const override {
    return false;
  }
  void assign_null_destination(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&,
                               std::uint64_t) override {}
  util::Result<std::optional<std::int32_t>> other_mission(sim::world::Simulation&,
                                                          sim::world::frame_inputs::FrameInputs&, std::uint64_t,
                                                          std::int32_t) override {
    return std::optional<std::int32_t>{};
  }
  sim::unit_ai::HandlerAnswer module_mission_step(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&,
                                                  std::uint64_t, std::int32_t,
                                                  sim::unit_ai::HandlerAnswer answer) override {
    return answer;
  }
  bool base = false;
  std::optional<std::int32_t> decision;
  bool listed = false;
  std::optional<std::int32_t> asked;
  std::optional<std::int32_t> queued;
};

// An infantry's idle entry answers its base step's answer; it tidies its
// navigation list only without a target and off Deliberate; the modules
// keep, replace or withdraw the chosen mission.
TEST_F(UnitAiTest, TheInfantryIdleEntryTidiesItsListAndHearsTheModules) {
  struct Case {
    std::string_view what;
    bool base;
    std::int32_t current;
    bool target;
    std::optional<std::int32_t> decision;
    bool listed;
    std::optional<std::int32_t> queued;
  };
  // The decisions cover the three outcomes. Empty or -1 keeps Guard, 5; a valid number such as 20
  // takes its place; 40 is beyond the mission numbers and results in nothing being queued. The
  // navigation list is tidied in all of these, since it does not depend on the modules.
  const Case kCases[] = {
      {"no module decides: Guard", false, 2, false, std::nullopt, true, 5},
      {"the base's answer is the entry's", true, 2, false, std::nullopt, true, 5},
      {"a decision naming no mission keeps Guard", false, 2, false, -1, true, 5},
      {"a decision with a mission replaces it", false, 2, false, 20, true, 20},
      {"a decision with no such mission withdraws it", false, 2, false, 40, true, std::nullopt},
      {"with a target: Attack, the list untouched", false, 2, true, std::nullopt, false, 1},
      {"Deliberate: left alone, the list untouched", true, 28, false, std::nullopt, false, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    build();
    GameEntity& e = other(3, {6, 6}, EntityCategory::Infantry, "TROOPER");
    e.mission.current = c.current;
    if (c.target) e.attack_target.target = EntityTarget{9};
    IdleNeighbours idle;
    idle.base = c.base;
    idle.decision = c.decision;
    quiet_ai_seams::QuietScansAndDeaths deaths;
    NoBuildings buildings;
    sim::unit_ai::AiNeighbours neighbours{idle, idle, idle, deaths, buildings};
    sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
    EXPECT_EQ(sim::unit_ai::infantry_enter_idle_mode(world(), inputs, 3, neighbours), c.base);
    EXPECT_EQ(idle.listed, c.listed);
    EXPECT_EQ(idle.queued, c.queued);
    // Deliberate, 28, is left alone and offers no choice to compare. In the other cases the
    // modules must hear the original choice, 1 with a target and 5 without, even when their
    // decision then replaces it.
    if (c.current != 28) {
      EXPECT_EQ(idle.asked, std::optional<std::int32_t>(c.target ? 1 : 5)) << "the modules hear the choice";
    }
  }
}

// Takes note of the objects that leave their teams.
class TeamLog final : public sim::match::open_questions::OpenTriggers {
 public:
  // Only the removal is recorded, in the order it happens. The fight looks for the destroyed
  // tank's id in this list.
  void team_remove_member(sim::world::Simulation&, std::uint64_t id) override { left.push_back(id); }
  std::vector<std::uint64_t> left;
};

// Two houses' tanks on Hunt: the hunters find their quarry, close in where
// they must, fire, and the other side is destroyed. The Beta tank is
// selected and in radio contact with both Alpha tanks; in the frame it
// leaves the world nothing refers to it any more.
class UnitAiFightTest : public UnitAiTest {
 protected:
  // With `batched`, the world has separate turn streams and the serial-path
  // switch off when `batched` is true, on when false.
  // With `scans_ahead`, the object passes compute their scans ahead
  // (true) or scan directly (false); the tanks take the mission.
  std::vector<std::uint64_t> fight(std::size_t workers, std::uint32_t frames, bool* destroyed,
                                   const Lineup& lineup = kWithinReach, std::optional<bool> batched = std::nullopt,
                                   std::optional<bool> scans_ahead = std::nullopt, std::int32_t mission = 15) {
    // Rebuilding first makes each fight independent of the last. It also means that world()
    // afterwards refers to the newest fight, so a test has to check survivors before it starts
    // another.
    build();
    const ForcedWorkers use(workers);
    world().native_unique_ids.emplace();
    // The switches are optional so that a fight can run with the world's own settings. This block
    // writes the whole serial_path value and must come before the scan block, which changes a
    // single bit of it.
    if (batched) {
      world().separate_turn_streams(true);
      world().serial_path = *batched ? 0 : 1;
    }
    if (scans_ahead) {
      namespace sb = sim::world::techno_ai::scan_batch;
      // Just the direct-scan bit is set or cleared, and the other bits keep what was chosen
      // before. The cast is needed because the bitwise operators widen the small type to int.
      sb::batch_target_scans(world());
      world().serial_path = static_cast<std::uint8_t>(*scans_ahead ? world().serial_path & ~sb::kDirectScansBit
                                                                   : world().serial_path | sb::kDirectScansBit);
    }
    // The log belongs to the fixture and outlives a rebuild, so removals from an earlier fight
    // must go, or expect_forgotten could pass on an old entry. The override is made after build()
    // because it applies to the new match.
    teams_.left.clear();
    match_->override_roles({.frame = {.triggers = &teams_}});
    tank(3, lineup.alpha_a, "Alpha", mission);
    tank(4, lineup.alpha_b, "Alpha", mission);
    // With 100 of 300 health the Beta tank falls sooner, which keeps the fight short and makes the
    // outcome the same side's loss.
    tank(5, lineup.beta, "Beta", mission).health.current = 100;
    get(5).seldom->selection = true;
    get(5).seldom->radio_contacts.write().slots = {3};
    get(3).seldom->radio_contacts.write().slots = {5};
    get(4).seldom->radio_contacts.write().slots = {5};
    std::vector<std::uint64_t> hashes;
    bool gone = false;
    for (std::uint32_t i = 0; i < frames; ++i) {
      auto advanced = world().advance_app_frame({}, match_->rules(), 0, false, {});
      EXPECT_TRUE(advanced) << advanced.error().message();
      // The compared runs differ in serial_path on purpose, so it is set to 0 on a copy before
      // hashing; otherwise the setting itself could make the hashes differ. The running world must
      // keep its value, as it steers the next frame.
      sim::world::Simulation copy = world().clone();
      copy.serial_path = 0;
      hashes.push_back(copy.state_hash());
      const GameEntity* beta = world().substrate.store.get(5);
      // A destroyed tank may be out of the store already or still be there marked as not alive.
      // Both count, and the check runs once, in the first such frame, because references must be
      // gone by then and not some frames later.
      if (!gone && (beta == nullptr || !beta->lifecycle.object_alive)) {
        gone = true;
        expect_forgotten(5);
      }
    }
    *destroyed = !world().substrate.store.contains(5);
    // The first tracks the moment of death, the second whether the tank has left the store by the
    // end. They must agree, so a dead tank that lingers in the store fails here.
    EXPECT_EQ(gone, *destroyed);
    return hashes;
  }

  // No stored object targets, contacts or otherwise names the object, its
  // own selection and contacts are gone and it has left its team.
  void expect_forgotten(std::uint64_t id) {
    // The whole store is walked, so an object added to a fight later is covered too. The object's
    // own entry is skipped, as it is examined separately below, where it may still be stored.
    for (const auto& [holder, entity] : world().substrate.store.stored()) {
      if (holder == id) continue;
      EXPECT_FALSE(sim::world::lifecycle::entity_names(entity, id)) << holder << " still names " << id;
      EXPECT_FALSE(entity.attack_target.target == std::optional<TargetKindAlias>(EntityTarget{id})) << holder;
      EXPECT_TRUE(std::ranges::find(entity.seldom->radio_contacts->slots, std::optional<std::uint64_t>(id)) ==
                  entity.seldom->radio_contacts->slots.end())
          << holder << " keeps its radio contact";
    }
    // The dead object may already have been erased, and then there is nothing of its own left to
    // look at. The team check below holds in both cases.
    if (const GameEntity* gone = world().substrate.store.get(id)) {
      EXPECT_FALSE(gone->seldom->selection);
      EXPECT_TRUE(std::ranges::all_of(gone->seldom->radio_contacts->slots, [](const auto& slot) { return !slot; }));
    }
    EXPECT_TRUE(std::ranges::find(teams_.left, id) != teams_.left.end());
  }

  TeamLog teams_;
};

TEST_F(UnitAiFightTest, HuntersFindEachOtherAndOneSideIsDestroyedTheSameWayAtEveryWorkerCount) {
  bool destroyed = false;
  // The first run without extra workers is the reference. The same run is then repeated before the
  // worker counts vary, so a hash that changes between identical runs is seen as such and not
  // blamed on the threads.
  const std::vector<std::uint64_t> serial = fight(0, 200, &destroyed);
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(world().substrate.store.contains(3));
  EXPECT_EQ(fight(0, 200, &destroyed), serial);
  EXPECT_EQ(fight(1, 200, &destroyed), serial);
  EXPECT_EQ(fight(3, 200, &destroyed), serial);
}

TEST_F(UnitAiFightTest, HuntersOutOfReachCloseInAndOneSideIsDestroyedTheSameWayAtEveryWorkerCount) {
  bool destroyed = false;
  // Given 600 frames rather than 200, because the tanks first have to cover most of 11 cells
  // before the cannon's reach of 5 allows a shot.
  const std::vector<std::uint64_t> serial = fight(0, 600, &destroyed, kOutOfReach);
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(world().substrate.store.contains(3) || world().substrate.store.contains(4));
  // The survivors came toward the Beta tank's start.
  for (const std::uint64_t id : {3, 4}) {
    // Either Alpha tank may fall in this fight, so a missing one is passed over. A survivor must
    // have a row below 22, which means it moved north toward the enemy.
    if (!world().substrate.store.contains(id)) continue;
    EXPECT_LT(get(id).position.ry, kOutOfReach.alpha_a.second) << "tank " << id;
  }
  EXPECT_EQ(fight(0, 600, &destroyed, kOutOfReach), serial);
  EXPECT_EQ(fight(1, 600, &destroyed, kOutOfReach), serial);
  EXPECT_EQ(fight(3, 600, &destroyed, kOutOfReach), serial);
}

TEST_F(UnitAiFightTest, WithTurnStreamsTheBatchedPassFightsAsTheSerialPassAtEveryWorkerCount) {
  bool destroyed = false;
  // The reference runs with separate turn streams but on the serial path, so that the path is the
  // one difference from the runs below. A fight without the streams could draw its random numbers
  // in another order.
  const std::vector<std::uint64_t> serial = fight(0, 200, &destroyed, kWithinReach, false);
  EXPECT_TRUE(destroyed);
  for (const std::size_t workers : {0u, 1u, 3u}) {
    destroyed = false;
    EXPECT_EQ(fight(workers, 200, &destroyed, kWithinReach, true), serial) << workers << " workers";
    EXPECT_TRUE(destroyed);
  }
}

// The harness of the scans computed ahead: guards acquire each other by
// their passive scans, and the fight with answers taken from the batch is,
// frame by frame, the fight of direct scans at every worker count.
TEST_F(UnitAiFightTest, GuardsScanningAheadFightFrameByFrameAsDirectScans) {
  constexpr std::int32_t kGuard = 5;
  bool destroyed = false;
  const std::vector<std::uint64_t> direct = fight(0, 200, &destroyed, kWithinReach, std::nullopt, false, kGuard);
  EXPECT_TRUE(destroyed);
  for (const std::size_t workers : {0u, 1u, 3u}) {
    // The counter runs on across fights, so it is read before each one. Its growth proves that
    // answers from the batch were really used; without that check the hashes could match simply
    // because every scan had been done directly.
    const std::uint64_t before = sim::world::techno_ai::scan_batch::taken_answers();
    EXPECT_EQ(fight(workers, 200, &destroyed, kWithinReach, std::nullopt, true, kGuard), direct)
        << workers << " workers";
    EXPECT_GT(sim::world::techno_ai::scan_batch::taken_answers(), before) << "no answer was taken ahead";
    EXPECT_TRUE(destroyed);
  }
}

// Two lines of a dozen tanks each, guards and hunters mixed: every frame of
// the melee with scans computed ahead has the hash of the melee of direct
// scans, at every worker count.
TEST_F(UnitAiFightTest, AMeleeOfManyTanksScanningAheadMatchesDirectScansFrameByFrame) {
  constexpr std::int32_t kGuard = 5;
  constexpr std::int32_t kHunt = 15;
  // Takes the place of fight() because it needs many more tanks and the number left at the end. It
  // returns both the hashes and that count, as the world is replaced by the next call.
  const auto melee = [&](std::size_t workers, bool scans_ahead) {
    build();
    const ForcedWorkers use(workers);
    world().native_unique_ids.emplace();
    namespace sb = sim::world::techno_ai::scan_batch;
    sb::batch_target_scans(world());
    world().serial_path = scans_ahead ? 0 : sb::kDirectScansBit;
    match_->override_roles({.frame = {.triggers = &teams_}});
    std::uint64_t id = 3;
    // Twelve turns add 24 tanks with ids 3 to 26. Alpha's hunters stand at x 6, 9, 12 and 15, and
    // Beta's come from x 4, 8 and 12, so both lines mix scanning guards with moving hunters. The
    // rows are five cells apart, which puts the cannon's reach right at the edge of the opening
    // distance.
    for (std::int32_t x = 4; x < 16; ++x) {
      tank(id++, {x, 15}, "Alpha", x % 3 == 0 ? kHunt : kGuard);
      tank(id++, {x + 2, 10}, "Beta", x % 4 == 0 ? kHunt : kGuard).health.current = 120;
    }
    std::vector<std::uint64_t> hashes;
    for (std::uint32_t i = 0; i < 300; ++i) {
      auto advanced = world().advance_app_frame({}, match_->rules(), 0, false, {});
      EXPECT_TRUE(advanced) << advanced.error().message();
      sim::world::Simulation copy = world().clone();
      copy.serial_path = 0;
      hashes.push_back(copy.state_hash());
    }
    return std::pair{hashes, world().substrate.store.len()};
  };
  const auto [direct, left] = melee(0, false);
  // A melee without losses would prove little, since destroyed tanks are what makes earlier scan
  // answers go stale. The count must therefore fall below the 24 placed.
  EXPECT_LT(left, 24u) << "no tank was destroyed";
  for (const std::size_t workers : {0u, 3u}) {
    const std::uint64_t before = sim::world::techno_ai::scan_batch::taken_answers();
    const auto [ahead, _] = melee(workers, true);
    ASSERT_EQ(ahead.size(), direct.size());
    // Comparing one frame at a time stops at the first difference and names the frame, where
    // comparing whole vectors would print 300 hashes.
    for (std::size_t frame = 0; frame < direct.size(); ++frame) {
      ASSERT_EQ(ahead[frame], direct[frame]) << workers << " workers, frame " << frame;
    }
    EXPECT_GT(sim::world::techno_ai::scan_batch::taken_answers(), before) << "no answer was taken ahead";
  }
}

// An answer computed ahead is given once, only to the caller it was made
// for, and never once what the scan read has changed: the scanner's key,
// its target's expiry or its target's side.
TEST_F(UnitAiTest, AScanAnswerComputedAheadIsTakenOnceAndOnlyWhileItStillStands) {
  namespace sb = sim::world::techno_ai::scan_batch;
  tank(3, {21, 13}, "Alpha", 5);
  tank(5, {21, 10}, "Beta", 5);
  const sim::combat::greatest_threat::ScanRequest passive{.kind = 0};
  sb::ScanBatch batch;
  sb::mark_batch(batch);
  // The answer is computed as the scan of the pass and not as a direct one, which the first
  // refusal below relies on. The outcome is checked before use, so the later refusals cannot come
  // from an answer that held no target.
  auto computed = sb::compute_scan(world(), match_->rules(), {3, passive, std::nullopt}, false);
  ASSERT_TRUE(computed);
  ASSERT_EQ(computed->outcome.target, (std::optional<TargetKindAlias>{EntityTarget{5}}));
  // Finishes whatever the batch still holds before putting the one entry in, so each step of the
  // test starts with a fresh, untaken answer. It reads computed by reference and picks up the
  // value computed anew further down.
  const auto install = [&](sb::ScanBatch& batch) {
    sb::finish_batched_scans(batch);
    sb::install_scan_answers(batch, {sb::ScanEntry{3, computed}});
  };
  const auto take = [&](sb::ScanBatch& batch, bool direct) {
    return sb::take_batched_scan(world(), batch, match_->rules(), 3, direct, passive, std::nullopt).has_value();
  };
  install(batch);
  // The order matters. The mismatched requests come first and must leave the entry untouched, then
  // the matching one takes it, and the repeat finds nothing. A refusal for a wrong caller is thus
  // different from a refusal for a stale answer, which uses the entry up.
  EXPECT_FALSE(take(batch, true)) << "a pass answer is not a direct one";
  EXPECT_FALSE(sb::take_batched_scan(world(), batch, match_->rules(), 3, false, {.kind = 2}, std::nullopt))
      << "another request";
  EXPECT_TRUE(take(batch, false)) << "the mismatches left the entry in place";
  EXPECT_FALSE(take(batch, false)) << "taken once";

  install(batch);
  batch.expired.insert(5);
  EXPECT_FALSE(take(batch, false)) << "the target expired";
  EXPECT_FALSE(take(batch, false)) << "a discarded answer is consumed";

  // The turn that follows adds 0x4000, a quarter of the 16-bit facing range, and the cast lets the
  // sum wrap. The facing is part of what the answer was computed for, so the entry no longer fits.
  install(batch);
  get(3).body_facing.snap(static_cast<std::uint16_t>(get(3).body_facing.current + 0x4000), 0);
  EXPECT_FALSE(take(batch, false)) << "the scanner turned";

  // The scanner has turned, so the old answer would be refused for that reason alone. A new one is
  // needed to make the change of owner the cause of the last refusal.
  computed = sb::compute_scan(world(), match_->rules(), {3, passive, std::nullopt}, false);
  ASSERT_TRUE(computed);
  install(batch);
  world().substrate.store.change_owner(5, world().interner.intern("Alpha"));
  EXPECT_FALSE(take(batch, false)) << "the target changed sides";
}

// An answer that found nothing stands only while nothing else was written:
// an enemy that arrived in reach after it was computed is found directly.
TEST_F(UnitAiTest, AnEmptyScanAnswerIsDroppedOnceAnotherObjectChanged) {
  namespace sb = sim::world::techno_ai::scan_batch;
  tank(3, {21, 13}, "Alpha", 5);
  // This enemy is 13 columns and 9 rows away, far beyond the reach of 5 cells, so the computed
  // answer is present but names no target.
  tank(5, {8, 4}, "Beta", 5);
  const sim::combat::greatest_threat::ScanRequest passive{.kind = 0};
  sb::ScanBatch batch;
  sb::mark_batch(batch);
  const auto computed = sb::compute_scan(world(), match_->rules(), {3, passive, std::nullopt}, false);
  ASSERT_TRUE(computed);
  ASSERT_FALSE(computed->outcome.target) << "the enemy starts out of reach";
  sb::install_scan_answers(batch, {sb::ScanEntry{3, computed}});
  EXPECT_TRUE(sb::turn_scan_finds_nothing(batch, 3, passive, std::nullopt));
  tank(6, {21, 10}, "Beta", 5);
  // A direct scan confirms that the newcomer can really be found. Without this the refusals below
  // would not show that the empty answer had become wrong.
  ASSERT_TRUE(
      sim::world::techno_ai::target_scan::threat_scan(world(), match_->rules(), 3, passive, std::nullopt).target)
      << "an enemy in reach";
  // Both ways of using the empty answer have to refuse it: the quick question whether the turn
  // finds nothing, and the taking of the entry. If either still trusted it, the scanner would pass
  // over the new enemy for that turn.
  EXPECT_FALSE(sb::turn_scan_finds_nothing(batch, 3, passive, std::nullopt));
  EXPECT_FALSE(sb::take_batched_scan(world(), batch, match_->rules(), 3, false, passive, std::nullopt));
}

// Orders that end in a running match: the tank falls back to Guard once
// nothing is left to do, the same way at every worker count.
class UnitAiIdleTest : public UnitAiTest {
 protected:
  // Collects what the test needs before the world is replaced by the next run. The hashes cover
  // the whole course, and the other fields describe tank 3 after the last frame.
  struct Outcome {
    std::vector<std::uint64_t> hashes;
    std::int32_t current = -1;
    std::int32_t queued = -1;
    bool destination = false;
    bool target = false;
    Cell cell;
  };

  // Tank 3 of Alpha takes the order; tank 5 of Beta stands at `beta`, weak
  // enough to fall to a few shots.
  Outcome run(std::size_t workers, bool attack, Cell beta, std::uint32_t frames) {
    build();
    const ForcedWorkers use(workers);
    world().native_unique_ids.emplace();
    tank(3, {4, 12}, "Alpha", attack ? 1 : 2);
    tank(5, beta, "Beta").health.current = 60;
    if (attack) {
      get(3).attack_target.target = EntityTarget{5};
    } else {
      // A move goes through the ordinary unit order, so path and destination are set up as for a
      // real order. The result must hold a value and that value must be true, since an order can
      // be refused without an error.
      sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
      auto ordered = wall_field::order_unit(world(), inputs, match_->movement(), 3, kGoal);
      EXPECT_TRUE(ordered && *ordered);
    }
    Outcome out;
    for (std::uint32_t i = 0; i < frames; ++i) {
      auto advanced = world().advance_app_frame({}, match_->rules(), 0, false, {});
      EXPECT_TRUE(advanced) << advanced.error().message();
      // The world is hashed directly, without the copy used in the fights, because these runs
      // share the same switches and differ only in the number of workers.
      out.hashes.push_back(world().state_hash());
    }
    const GameEntity& e = get(3);
    out.current = e.mission.current;
    out.queued = e.mission.queued;
    out.destination = e.navigation.nav_com.has_value();
    out.target = e.attack_target.target.has_value();
    out.cell = {e.position.rx, e.position.ry};
    return out;
  }

  static constexpr Cell kGoal{12, 12};
};

TEST_F(UnitAiIdleTest, AnEndedOrderFallsBackToGuardTheSameWayAtEveryWorkerCount) {
  struct Case {
    std::string_view what;
    bool attack;
    Cell beta;
  };
  // At (20, 20) the Beta tank is more than 11 cells from the goal, so the move ends undisturbed.
  // At (4, 9) it is three cells north of the attacker and can be shot without an approach.
  constexpr Case kCases[] = {
      {"a move whose goal is reached", false, {20, 20}},
      {"an attack whose target is destroyed", true, {4, 9}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const Outcome serial = run(0, c.attack, c.beta, 400);
    if (c.attack) {
      // This looks at the world of the serial run and must come before the loop over the workers,
      // whose runs rebuild it.
      EXPECT_FALSE(world().substrate.store.contains(5));
    } else {
      EXPECT_EQ(serial.cell, kGoal);
    }
    EXPECT_EQ(serial.current, 5);
    EXPECT_EQ(serial.queued, -1);
    EXPECT_FALSE(serial.destination);
    EXPECT_FALSE(serial.target);
    for (const std::size_t workers : {1u, 3u}) {
      EXPECT_EQ(run(workers, c.attack, c.beta, 400).hashes, serial.hashes) << workers << " workers";
    }
  }
}

// An infantryman on Move with two waypoints queued takes each at an idle
// entry of its own: the second only once its turn has cleared the latch the
// first entry set. The same way at every worker count.
TEST_F(UnitAiIdleTest, QueuedWaypointsAreTakenOneIdleEntryAtATime) {
  constexpr Cell kFirst{10, 12};
  constexpr Cell kSecond{10, 16};
  const auto walk = [&](std::size_t workers) {
    build();
    const ForcedWorkers use(workers);
    world().native_unique_ids.emplace();
    sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
    GameEntity& e = wall_field::add_infantry(world(), inputs, match_->movement(), 3, {4, 12}, "TROOPER", 100, true);
    e.owner = world().interner.intern("Alpha");
    e.mission.current = 2;
    e.in_playfield.value = true;
    world().logic.join(3);
    // Both waypoints are pushed to the front, so the second goes in first and ends up behind the
    // first. The soldier then walks from (4, 12) to (10, 12) and on to (10, 16).
    sim::movement::navcom::push_nav_queue_front(e, wall_field::cell_target(kSecond));
    sim::movement::navcom::push_nav_queue_front(get(3), wall_field::cell_target(kFirst));
    std::vector<std::uint64_t> hashes;
    for (int i = 0; i < 500; ++i) {
      auto advanced = world().advance_app_frame({}, match_->rules(), 0, false, {});
      EXPECT_TRUE(advanced) << advanced.error().message();
      hashes.push_back(world().state_hash());
    }
    return hashes;
  };
  const std::vector<std::uint64_t> serial = walk(0);
  const GameEntity& e = get(3);
  // Standing at the second waypoint with an empty queue and no destination shows that both were
  // used up in order. Guard, 5, is then the idle mission that follows the last entry.
  EXPECT_EQ((Cell{e.position.rx, e.position.ry}), kSecond);
  EXPECT_TRUE(e.navigation.nav_queue().empty());
  EXPECT_FALSE(e.navigation.nav_com.has_value());
  EXPECT_EQ(e.mission.current, 5);
  for (const std::size_t workers : {1u, 3u}) EXPECT_EQ(walk(workers), serial) << workers << " workers";
}

// An infantryman whose walk ends falls back to its idle mission in the
// frame it arrives, through its arrival's idle entry, and to the mission the
// unit AI's entry gives an infantryman standing there: Guard for a human's
// soldier, AreaGuard for an armed soldier of a computer clever enough. The
// same way at every worker count.
TEST_F(UnitAiIdleTest, AnInfantrymanArrivingFallsBackAsTheUnitAiEntryDoes) {
  struct Case {
    std::string_view what;
    bool human;
    std::int32_t fallback;
  };
  constexpr Case kCases[] = {
      {"a human's soldier", true, 5},
      {"a clever computer's soldier", false, 11},
  };
  constexpr Cell kStart{10, 20};
  constexpr Cell kGoal{15, 20};
  struct Walk {
    std::vector<std::uint64_t> hashes;
    std::optional<std::int32_t> on_arrival;
    std::int32_t current = -1;
    std::int32_t queued = -1;
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto soldier = [&](std::uint64_t id, Cell at) -> GameEntity& {
      sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
      GameEntity& e = wall_field::add_infantry(world(), inputs, match_->movement(), id, at, "SOLDIER", 100, true);
      e.owner = world().interner.intern("Alpha");
      e.mission.current = 2;
      e.in_playfield.value = true;
      world().logic.join(id);
      return get(id);
    };
    const auto setup = [&] {
      build();
      house("Alpha", c.human);
      // Both owners get the same intelligence, enough for AreaGuard, so the human flag alone
      // explains why one ends on Guard and the other on AreaGuard.
      world().houses.get_mut(world().interner.intern("Alpha"))->current_iq = match_->rules().general.guard_area;
    };
    const auto walk = [&](std::size_t workers) {
      setup();
      const ForcedWorkers use(workers);
      world().native_unique_ids.emplace();
      sim::movement::navcom::push_nav_queue_front(soldier(3, kStart), wall_field::cell_target(kGoal));
      Walk out;
      bool left = false;
      for (int i = 0; i < 400; ++i) {
        auto advanced = world().advance_app_frame({}, match_->rules(), 0, false, {});
        EXPECT_TRUE(advanced) << advanced.error().message();
        out.hashes.push_back(world().state_hash());
        const GameEntity& e = get(3);
        // The destination is empty before the walk begins as well as after it ends. Remembering
        // that one was set at some time keeps the start from being read as an arrival.
        left = left || e.navigation.nav_com.has_value();
        // Taken in the first frame in which the destination is gone and the soldier stands in the
        // goal cell. Later frames do not overwrite it, so a fallback that came a frame late would
        // be caught.
        if (left && !out.on_arrival && !e.navigation.nav_com && Cell{e.position.rx, e.position.ry} == kGoal) {
          out.on_arrival = e.mission.current;
        }
      }
      out.current = get(3).mission.current;
      out.queued = get(3).mission.queued;
      return out;
    };
    const Walk serial = walk(0);
    EXPECT_EQ(serial.on_arrival, std::optional<std::int32_t>(c.fallback)) << "in the frame it arrives";
    EXPECT_EQ(serial.current, c.fallback);
    EXPECT_EQ(serial.queued, -1);
    for (const std::size_t workers : {1u, 3u}) EXPECT_EQ(walk(workers).hashes, serial.hashes) << workers << " workers";

    // The unit AI's entry, for one standing at the goal with its walk over.
    setup();
    soldier(4, kGoal);
    match_->frame_roles().missions->enter_idle_mode(world(), 4);
    EXPECT_EQ(get(4).mission.current, c.fallback);
    EXPECT_EQ(get(4).mission.queued, -1);
  }
}

// The missions role's idle entry, by category. A ready object's queued
// mission commences at once; a building's stays queued.
TEST_F(UnitAiTest, TheIdleEntryChoosesTheMissionByCategory) {
  struct Case {
    std::string_view what;
    EntityCategory category;
    std::string_view type;
    std::int32_t before;
    std::int32_t current;
    std::int32_t queued;
  };
  // An expected queue of -1 beside a changed current mission means the choice commenced at once.
  // The building shows the opposite, with nothing current and 5 waiting. The aircraft stays on 2
  // with nothing queued.
  constexpr Case kCases[] = {
      {"an armed vehicle whose move ended", EntityCategory::Unit, "TANK", 2, 5, -1},
      {"a vehicle unloading is left alone", EntityCategory::Unit, "TANK", 16, 16, -1},
      {"an infantry whose move ended", EntityCategory::Infantry, "TROOPER", 2, 5, -1},
      {"an infantry already on guard queues nothing", EntityCategory::Infantry, "TROOPER", 5, 5, -1},
      {"a building", EntityCategory::Structure, "SHED", -1, -1, 5},
      {"an aircraft, whose idle entry is not built", EntityCategory::Aircraft, "PLANE", 2, 2, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    build();
    GameEntity& e =
        c.category == EntityCategory::Unit ? tank(3, {6, 6}, "Alpha") : other(3, {6, 6}, c.category, c.type);
    e.mission.current = c.before;
    // Starting the body at -1 makes the change visible: the entry must bring it to 1 in the same
    // call.
    if (c.category == EntityCategory::Structure) e.building.write().building_body->state = -1;
    match_->frame_roles().missions->enter_idle_mode(world(), 3);
    EXPECT_EQ(get(3).mission.current, c.current);
    EXPECT_EQ(get(3).mission.queued, c.queued);
    if (c.category == EntityCategory::Structure) {
      EXPECT_EQ(get(3).building_body_state(), std::optional<std::int32_t>(1)) << "the body is finished at once";
    }
  }
  // An object that is not stored is let be.
  match_->frame_roles().missions->enter_idle_mode(world(), 99);
  // The entry must return without creating the object; the call itself is also the test that an
  // unknown id does no harm.
  EXPECT_FALSE(world().substrate.store.contains(99));
}

// A hunting infantryman finds an enemy beyond its reach, closes in and
// fires, the same way at every worker count. The lineup stands on the
// map's cells inside its playfield, where the approach looks for its firing
// position.
TEST_F(UnitAiTest, AHuntingInfantrymanClosesInOnAnEnemyOutOfReachAndFires) {
  constexpr Cell kStart{10, 20};
  constexpr Cell kEnemy{20, 20};
  struct Outcome {
    std::vector<std::uint64_t> hashes;
    Cell cell;
    std::int32_t enemy_health = 0;
  };
  const auto hunt = [&](std::size_t workers) {
    build();
    const ForcedWorkers use(workers);
    world().native_unique_ids.emplace();
    sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
    GameEntity& e = wall_field::add_infantry(world(), inputs, match_->movement(), 3, kStart, "SOLDIER", 100, true);
    e.owner = world().interner.intern("Alpha");
    e.mission.current = 15;
    e.in_playfield.value = true;
    world().logic.join(3);
    // Unarmed, so that it does not fight back.
    other(5, kEnemy, EntityCategory::Unit, "CRAWLER").owner = world().interner.intern("Beta");
    Outcome out;
    for (int i = 0; i < 600; ++i) {
      auto advanced = world().advance_app_frame({}, match_->rules(), 0, false, {});
      EXPECT_TRUE(advanced) << advanced.error().message();
      out.hashes.push_back(world().state_hash());
    }
    out.cell = {get(3).position.rx, get(3).position.ry};
    // A destroyed enemy is no longer stored and is counted as 0 health, which lets one comparison
    // cover both a damaged and a destroyed target.
    out.enemy_health = world().substrate.store.contains(5) ? get(5).health.current : 0;
    return out;
  };
  const Outcome serial = hunt(0);
  // Start and enemy share row 20, so the distance along x is enough. It begins at 10 cells against
  // a reach of 1280 / 256 = 5, and the end position must lie within 5.
  EXPECT_GT(kEnemy.first - kStart.first, kRange / 256) << "the enemy starts out of reach";
  EXPECT_LE(std::abs(kEnemy.first - serial.cell.first), kRange / 256) << "closed in";
  EXPECT_LT(serial.enemy_health, 300) << "and fired";
  for (const std::size_t workers : {1u, 3u}) EXPECT_EQ(hunt(workers).hashes, serial.hashes) << workers << " workers";
}

// A computer's deploy-firing deployer that has held Guard or AreaGuard past
// its house's automatic deploy delay deploys in its dispatch and waits out
// its Deploy sequence; one whose delay has not passed, a human's and one with
// a destination keep their guard cadence.
TEST_F(UnitAiTest, AComputersDeployerDeploysOnceItsHouseDelayHasPassed) {
  constexpr std::int32_t kGuard = 5;
  constexpr std::int32_t kAreaGuard = 11;
  struct Case {
    std::string_view what;
    bool human;
    std::int32_t mission;
    std::uint32_t frame;
    bool destination;
    bool deploys;
  };
  // One frame more than the delay. Together with the case at exactly 30, which must not deploy, it
  // pins the comparison as strictly greater.
  constexpr std::uint32_t kPast = kAutoDeployDelay + 1;
  constexpr Case kCases[] = {
      {"a computer's on Guard past its delay", false, kGuard, kPast, false, true},
      {"a computer's on AreaGuard past its delay", false, kAreaGuard, kPast, false, true},
      {"a computer's at its delay", false, kGuard, kAutoDeployDelay, false, false},
      {"a human's past the delay", true, kGuard, kPast, false, false},
      {"a computer's with a destination", false, kGuard, kPast, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    build();
    house("Alpha", c.human);
    sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
    GameEntity& e = wall_field::add_infantry(world(), inputs, match_->movement(), 3, {10, 10}, "GUNNER", 100, true);
    e.owner = world().interner.intern("Alpha");
    e.mission.current = c.mission;
    // With the mission begun at frame 0, the visit's frame number is also the time the mission has
    // been held, so 31 means 31 frames on guard.
    e.mission.mission_start_frame = 0;
    e.in_playfield.value = true;
    if (c.destination) e.navigation.nav_com = wall_field::cell_target({14, 10});
    world().logic.join(3);
    visit(3, c.frame);
    const GameEntity& after = get(3);
    const auto* leaf = std::get_if<sim::mission::leaf::InfantryMissionLeaf>(&after.mission_leaf);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->doing == sim::movement::infantry_action::doing::kDeploy, c.deploys);
    EXPECT_EQ(after.is_deployed(), c.deploys);
    EXPECT_EQ(after.mission.current, c.mission);
    if (c.deploys) {
      // The timer is read at the visit's own frame, so the time left is the full wait. It equals
      // the 9 frames of the sequence and not a guard delay, which shows that the deploy set it.
      // The mission itself has not changed.
      EXPECT_EQ(after.mission.dispatch_timer.time_left(static_cast<std::int32_t>(c.frame)), kDeployFrames);
    }
  }
}

}  // namespace
