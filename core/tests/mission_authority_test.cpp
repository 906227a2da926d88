/*
 * These tests cover how an object's mission changes: a request is queued, the queued mission
 * commences and becomes current, or a mission is assigned outright. Bare records serve the
 * functions that look only at the entity they are given, while World adds the store, types and
 * occupancy for those that find an object by id. A leaf for each category holds latches that can
 * delay the start or are cleared by it. The rest checks the delay between mission runs, the
 * lookups by mission number, the saved text forms and the writers of the leaves.
 */
#include "sim/mission/authority.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "live_object_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/mission/leaf_access.h"
#include "sim/mission/mission_id.h"
#include "sim/rng/sim_rng.h"
#include "sim/world/simulation.h"
#include "util/save_codec/json.h"
#include "wall_field_builders.h"

namespace {

namespace authority = sim::mission::authority;
namespace leaf = sim::mission::leaf;
using rules::mission_data::MissionType;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;

// Mission fields are plain signed numbers, with -1 for none, so the enum is cast once here.
constexpr std::int32_t m(MissionType type) { return static_cast<std::int32_t>(type); }

// The leaf must match the category, since the tests read it with std::get, which throws on another
// alternative. Unit leaves the switch and shares the final return, so there is a result on each
// path.
leaf::MissionLeafState leaf_of(EntityCategory category) {
  switch (category) {
    case EntityCategory::Infantry:
      return leaf::InfantryMissionLeaf{};
    case EntityCategory::Aircraft:
      return leaf::AircraftMissionLeaf{};
    case EntityCategory::Structure:
      return leaf::BuildingMissionLeaf{};
    case EntityCategory::Unit:
      break;
  }
  return leaf::UnitMissionLeaf{};
}

// An entity in no store, for rules that need nothing but the entity itself.
GameEntity record(EntityCategory category, std::int32_t current, std::int32_t queued) {
  GameEntity e;
  e.category = category;
  e.mission_leaf = leaf_of(category);
  e.mission.current = current;
  e.mission.queued = queued;
  return e;
}

struct World {
  rules::ruleset::RuleSet rules;
  sim::world::Simulation world;

  // Both missions default to -1, so an object starts idle unless a test says otherwise. The
  // returned reference is into the store, so later changes through it are seen by the functions
  // under test.
  GameEntity& add(std::uint64_t id, EntityCategory category, std::int32_t current = -1, std::int32_t queued = -1) {
    GameEntity& e = live_object::add(world, id, category);
    e.mission_leaf = leaf_of(category);
    e.mission.current = current;
    e.mission.queued = queued;
    e.health.current = 100;
    return e;
  }
  // The id must have been added before, as the pointer is not checked.
  const GameEntity& get(std::uint64_t id) const { return *world.substrate.store.get(id); }
  // A weapons factory at (10, 10).
  void add_factory(std::uint64_t id) {
    // Only the type carries the weapons factory flag; the object reaches it through its interned
    // type name. No cell is occupied here, so a test that needs the factory on the ground adds its
    // cells to the occupancy itself.
    auto& type = wall_field::add_type(rules, rules::object_type::ObjectCategory::Building, "YARD", 500, 0);
    type.building_services.weapons_factory = true;
    GameEntity& factory = add(id, EntityCategory::Structure);
    factory.type_ref = world.interner.intern("YARD");
    factory.position.rx = 10;
    factory.position.ry = 10;
  }
};

TEST(MissionAuthority, TheQueueStepKeepsSellingDeliberateAndLockedAircraftAndSkipsRepeats) {
  struct Case {
    const char* name;
    EntityCategory category;
    std::int32_t current;
    std::int32_t queued;
    std::int32_t request;
    // Being accepted and changing the queue are separate results. Asking for Move while Move is
    // current and nothing is queued is accepted, yet the queue stays at -1.
    bool accepted;
    std::int32_t queued_after;
  };
  // A repeat of the current mission still replaces a different one that waits: with Move current
  // and Attack queued, a request for Move leaves Move queued. A request of -1 is accepted and
  // changes nothing, so the queued Hunt stays. Deliberate and ParadropApproach refuse some
  // missions and take others, while the selling building refuses Guard.
  const std::vector<Case> cases = {
      {"same mission, nothing queued", EntityCategory::Unit, m(MissionType::Move), -1, m(MissionType::Move), true, -1},
      {"same mission over another queued", EntityCategory::Unit, m(MissionType::Move), m(MissionType::Attack),
       m(MissionType::Move), true, m(MissionType::Move)},
      {"selling building", EntityCategory::Structure, m(MissionType::Selling), -1, m(MissionType::Guard), false, -1},
      {"deliberate refuses guard", EntityCategory::Unit, m(MissionType::Deliberate), -1, m(MissionType::Guard), false,
       -1},
      {"deliberate takes move", EntityCategory::Unit, m(MissionType::Deliberate), -1, m(MissionType::Move), true,
       m(MissionType::Move)},
      {"no mission keeps the queue", EntityCategory::Unit, m(MissionType::Guard), m(MissionType::Hunt), -1, true,
       m(MissionType::Hunt)},
      {"paradropping aircraft refuses guard", EntityCategory::Aircraft, m(MissionType::ParadropApproach), -1,
       m(MissionType::Guard), false, -1},
      {"paradropping aircraft takes retreat", EntityCategory::Aircraft, m(MissionType::ParadropApproach), -1,
       m(MissionType::Retreat), true, m(MissionType::Retreat)},
      {"a number above 31 is outside the lock set", EntityCategory::Aircraft, m(MissionType::Retreat), -1, 40, false,
       -1},
  };
  for (const Case& c : cases) {
    GameEntity e = record(c.category, c.current, c.queued);
    // The latch starts at 1 so that clearing it can be seen.
    e.mission.movement_bypass_latch = 1;
    EXPECT_EQ(authority::queue_entity_mission_deferred(e, c.request), c.accepted) << c.name;
    EXPECT_EQ(e.mission.queued, c.queued_after) << c.name;
    EXPECT_EQ(e.mission.current, c.current) << c.name;
    // Only a queue change clears the latch.
    EXPECT_EQ(e.mission.movement_bypass_latch, c.queued_after != c.queued ? 0 : 1) << c.name;
  }
}

TEST(MissionAuthority, CommenceAndAssignmentRestartTheHandler) {
  GameEntity aircraft = record(EntityCategory::Aircraft, m(MissionType::Guard), -1);
  std::get<leaf::AircraftMissionLeaf>(aircraft.mission_leaf).action_latch = 1;
  // The return value tells whether a mission was started, not whether the aircraft changed: its
  // action latch is cleared even when nothing was queued.
  EXPECT_FALSE(authority::commence_entity_mission(aircraft, 40)) << "nothing queued";
  EXPECT_EQ(std::get<leaf::AircraftMissionLeaf>(aircraft.mission_leaf).action_latch, 0) << "cleared all the same";

  GameEntity spy = record(EntityCategory::Aircraft, m(MissionType::SpyplaneApproach), -1);
  std::get<leaf::AircraftMissionLeaf>(spy.mission_leaf).action_latch = 1;
  authority::commence_entity_mission(spy, 40);
  // With SpyplaneApproach as the current mission, the same call leaves the latch set.
  EXPECT_EQ(std::get<leaf::AircraftMissionLeaf>(spy.mission_leaf).action_latch, 1);

  GameEntity unit = record(EntityCategory::Unit, m(MissionType::Guard), m(MissionType::Hunt));
  unit.mission.suspended = m(MissionType::Attack);
  // The counters start away from zero so that the restart is visible after the commence.
  unit.mission.handler_state = 7;
  unit.mission.ai_counter = 9;
  ASSERT_TRUE(authority::commence_entity_mission(unit, 55));
  EXPECT_EQ(unit.mission.current, m(MissionType::Hunt));
  EXPECT_EQ(unit.mission.queued, -1);
  EXPECT_EQ(unit.mission.suspended, m(MissionType::Attack)) << "commence leaves the suspended mission";
  EXPECT_EQ(unit.mission.handler_state, 0u);
  EXPECT_EQ(unit.mission.ai_counter, 0u);
  EXPECT_EQ(unit.mission.mission_start_frame, 55u);
  // The timer begins at the commence frame, 55, with no duration.
  EXPECT_EQ(unit.mission.dispatch_timer, sim::timer::CdTimer::started(55, 0));

  GameEntity deliberate = record(EntityCategory::Unit, m(MissionType::Deliberate), m(MissionType::Move));
  // Assignment has a refusal of its own: Guard is not given to a Deliberate unit, and the Move
  // already queued survives the attempt.
  EXPECT_FALSE(authority::assign_entity_mission(deliberate, m(MissionType::Guard), 3));
  EXPECT_EQ(deliberate.mission.queued, m(MissionType::Move));
  GameEntity selling = record(EntityCategory::Structure, m(MissionType::Selling), -1);
  EXPECT_TRUE(authority::assign_entity_mission(selling, -1, 3)) << "assignment does not consult Selling";
  EXPECT_EQ(selling.mission.current, -1);
}

TEST(MissionAuthority, QueueExactCommencesOnlyWhenTheLiveWorldSaysReady) {
  World w;
  w.add_factory(20);

  // A unit whose radio contact in slot zero is the weapons factory
  // commences Move and Enter only.
  GameEntity& leaving = w.add(1, EntityCategory::Unit, m(MissionType::Guard));
  // Slot zero is the one that counts here, and it names the factory added above under id 20.
  leaving.seldom->radio_contacts.write().slots = {std::optional<std::uint64_t>{20}};
  // A true result means the call found its receiver and ran, not that the mission began. Hunt is
  // queued and waits, and only the mission fields show that.
  ASSERT_TRUE(authority::mission_queue_exact(w.world, w.rules, 1, m(MissionType::Hunt), true, 9));
  EXPECT_EQ(w.get(1).mission.current, m(MissionType::Guard));
  EXPECT_EQ(w.get(1).mission.queued, m(MissionType::Hunt));
  // Move takes the place of the waiting Hunt and begins in the same call, so frame 9 becomes its
  // start.
  ASSERT_TRUE(authority::mission_queue_exact(w.world, w.rules, 1, m(MissionType::Move), true, 9));
  EXPECT_EQ(w.get(1).mission.current, m(MissionType::Move));
  EXPECT_EQ(w.get(1).mission.mission_start_frame, 9u);

  // Without a contact, the cell below the factory's own (y + 1) holds a
  // unit back; another cell of the factory does not.
  struct Case {
    std::uint16_t x;
    std::uint16_t y;
    bool ready;
  };
  for (const Case c : {Case{10, 11, false}, Case{10, 10, true}, Case{11, 11, true}}) {
    // A new world for each case keeps the occupied cell of one from affecting the next.
    World on;
    on.add_factory(20);
    // The cell under the unit belongs to the factory in all three cases, so only its place
    // decides. With the factory at (10, 10), the unit is held at (10, 11) and free at (10, 10) and
    // (11, 11).
    on.world.substrate.occupancy.add(c.x, c.y, 20, sim::movement::locomotor::MovementLayer::Ground, std::nullopt, true);
    GameEntity& unit = on.add(2, EntityCategory::Unit, m(MissionType::Guard), m(MissionType::Hunt));
    unit.position.rx = c.x;
    unit.position.ry = c.y;
    EXPECT_EQ(authority::mission_ready_to_commence(on.world, on.rules, 2), c.ready) << c.x << "," << c.y;
  }

  // Infantry: ready by its action's record; buildings by their latch.
  GameEntity& soldier = w.add(3, EntityCategory::Infantry, m(MissionType::Guard), m(MissionType::Hunt));
  EXPECT_TRUE(authority::queued_mission_commences(w.world, w.rules, 3));
  // The two latches work in opposite ways: a set firing latch holds infantry back, while a
  // building waits until its ready latch is set.
  std::get<leaf::InfantryMissionLeaf>(soldier.mission_leaf).firing_sequence_latch = 1;
  EXPECT_FALSE(authority::mission_ready_to_commence(w.world, w.rules, 3));
  GameEntity& building = w.add(4, EntityCategory::Structure, m(MissionType::Guard), m(MissionType::Repair));
  EXPECT_FALSE(authority::mission_ready_to_commence(w.world, w.rules, 4));
  std::get<leaf::BuildingMissionLeaf>(building.mission_leaf).ready_latch = 1;
  EXPECT_TRUE(authority::mission_ready_to_commence(w.world, w.rules, 4));
  // Comparing with true checks two things at once, that there was no error and that the mission
  // started.
  EXPECT_EQ(authority::mission_building_ready_commence(w.world, 4, 12), true);
  EXPECT_EQ(w.get(4).mission.current, m(MissionType::Repair));
  // Starting uses up the latch, so it must be set again before it can let another mission begin.
  EXPECT_EQ(std::get<leaf::BuildingMissionLeaf>(w.get(4).mission_leaf).ready_latch, 0);
  // Object 1 exists but is a unit, and this call is for buildings, so the answer is an error and
  // not false.
  EXPECT_EQ(authority::mission_building_ready_commence(w.world, 1, 12).error().debug(), "Readiness(WorldLookup)");

  EXPECT_EQ(authority::mission_queue_exact(w.world, w.rules, 99, 5, true, 1).error().message(),
            "Mission receiver 99 does not exist");
  EXPECT_EQ(authority::mission_assign_exact(w.world, 99, 5, 1).error().debug(), "MissingReceiver(99)");
}

TEST(MissionAuthority, TheRateEpilogueIsTheRatePlusOneDrawOfZeroToTwo) {
  World w;
  w.rules.mission_control.entries[m(MissionType::Retreat)].rate = 30;
  sim::rng::SimRng generator(7);
  // The copy has the same state and so draws the same numbers, which lets the test work out the
  // expected delay without fixing what the generator yields.
  sim::rng::SimRng twin = generator;
  const std::uint32_t delay =
      authority::mission_rate_epilogue_for(generator, w.world.substrate.store, w.rules, 5, MissionType::Retreat);
  EXPECT_EQ(delay, 30 + twin.next_range_u32_inclusive(0, 2)) << "the missing object takes the fallback";
  // The next numbers agree only if both generators have moved on by the same amount, which would
  // fail if the call drew twice or not at all.
  EXPECT_EQ(generator.next_u32(), twin.next_u32()) << "exactly one draw";

  w.add(5, EntityCategory::Unit, m(MissionType::Guard));
  w.rules.mission_control.entries[m(MissionType::Guard)].rate = 14;
  // Now object 5 exists with Guard as its mission, so its rate of 14 is used and the Retreat
  // argument is ignored, which gives 14 to 16.
  const std::uint32_t guard =
      authority::mission_rate_epilogue_for(generator, w.world.substrate.store, w.rules, 5, MissionType::Retreat);
  EXPECT_GE(guard, 14u);
  EXPECT_LE(guard, 16u);
}

TEST(MissionRecord, LookupsAndForms) {
  rules::ruleset::RuleSet rules;
  sim::mission::MissionCom mission;
  // The current mission wins if there is one, else the queued one, else -1: first neither is set,
  // then only queued is 2, then current 7 hides it.
  EXPECT_EQ(mission.effective(), -1);
  mission.queued = 2;
  EXPECT_EQ(mission.effective(), 2);
  mission.current = 7;
  EXPECT_EQ(mission.effective(), 7);

  EXPECT_EQ(sim::mission::MissionId{28}.known(), MissionType::Deliberate);
  for (const std::int32_t outside : {32, -1, -2})
    EXPECT_EQ(sim::mission::MissionId{outside}.known(), MissionType::None);
  // Both -1 and 32 are None to known(), but they part here: an object without a mission may be
  // recruited, while one with a number outside the table may not.
  EXPECT_TRUE(sim::mission::mission_recruitable(rules, {-1}));
  EXPECT_FALSE(sim::mission::mission_recruitable(rules, {32}));
  EXPECT_TRUE(sim::mission::mission_recruitable(rules, {m(MissionType::Guard)}));
  rules.mission_control.entries[m(MissionType::Hunt)].recruitable = false;
  EXPECT_FALSE(sim::mission::mission_recruitable(rules, {m(MissionType::Hunt)}));
  mission.current = 40;
  // Mission 40 has no entry, so the lookup gives an empty result and does not read past the table.
  EXPECT_FALSE(sim::mission::current_control(rules, mission).has_value());

  mission.movement_bypass_latch = 1;
  // The whole text is compared, so renaming a field or changing the order of the keys fails here.
  // The fresh timer is written with start -1.
  EXPECT_EQ(*util::save_codec::to_json_text(mission),
            R"({"current":40,"suspended":-1,"queued":2,"movement_bypass_latch":1,"handler_state":0,)"
            R"("mission_start_frame":0,"ai_counter":0,"dispatch_timer":{"start_frame":-1,"duration":0}})");
  EXPECT_TRUE(sim::mission::debug_text(mission).starts_with(
      "MissionCom { current: MissionId(40), suspended: MissionId(-1), queued: MissionId(2), movement_bypass_latch: 1"))
      << sim::mission::debug_text(mission);

  sim::mission::SuspendedTarget saved;
  EXPECT_EQ(*util::save_codec::to_json_text(saved), "null");
  saved.value = sim::combat::attack_target::CellTarget{3, 4};
  const std::string text = *util::save_codec::to_json_text(saved);
  // The wrapper adds no layer of its own to the saved text, so either form can be read as the
  // other.
  EXPECT_EQ(text, *util::save_codec::to_json_text(saved.value)) << "written exactly as the optional target";
  auto parsed = util::save_codec::parse_json(text);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(util::save_codec::from_json<sim::mission::SuspendedTarget>(*parsed).value(), saved);
}

}  // namespace

namespace {

TEST(MissionLeaf, FreshLeavesWritersAndTheRepairStage) {
  const auto fresh = [](EntityCategory category) {
    return GameEntity::new_at_frame_from_constructor_word(1, 1, 0, 0, 0, 0, {}, 100, {}, category, 0, 5, false, 30, 0);
  };
  const GameEntity soldier = fresh(EntityCategory::Infantry);
  EXPECT_EQ(std::get<leaf::InfantryMissionLeaf>(soldier.mission_leaf).doing, -1);
  EXPECT_EQ(std::get<leaf::InfantryMissionLeaf>(soldier.mission_leaf).water_state, 2);
  EXPECT_EQ(soldier.mission.current, -1);
  // The 30 passed to the constructor comes back as the start of the dispatch timer.
  EXPECT_EQ(soldier.mission.dispatch_timer, sim::timer::CdTimer::started(30, 0));
  const GameEntity plane = fresh(EntityCategory::Aircraft);
  EXPECT_EQ(std::get<leaf::AircraftMissionLeaf>(plane.mission_leaf).transition_ready_latch, 1);
  EXPECT_EQ(std::get<leaf::AircraftMissionLeaf>(plane.mission_leaf).paradrop_passes, 5);

  leaf::MissionLeafState infantry = leaf::InfantryMissionLeaf{};
  // The accepted range is -1 to 42 with both ends included; the loop after this tries the first
  // number beyond each end.
  for (const std::int32_t ok : {-1, 42}) EXPECT_TRUE(leaf::set_infantry_doing_verified(infantry, ok));
  for (const std::int32_t bad : {43, -2}) {
    EXPECT_EQ(leaf::set_infantry_doing_verified(infantry, bad).error().debug(),
              "InvalidInfantryDoing(" + std::to_string(bad) + ")");
  }
  EXPECT_EQ(leaf::as_infantry(infantry)->doing, 42) << "a refused value leaves the leaf";

  GameEntity building = fresh(EntityCategory::Structure);
  // Reading this latch on a building gives 0, but writing it ends the process. EXPECT_DEATH runs
  // the write in a child process, so the building used below is untouched.
  EXPECT_EQ(leaf::foot_idle_entry_latch(building.mission_leaf), 0);
  EXPECT_DEATH(leaf::set_foot_idle_entry_latch(building.mission_leaf, 1), "Foot idle writer used for a Building");
  // The first call at frame 30 moves the stage to 1 and sets changed. A second call in the same
  // frame keeps 1 and resets changed to 0. At frame 31 the next stage is due, because a rate of 0
  // counts as one frame.
  EXPECT_EQ(leaf::advance_building_repair_progress(building.mission_leaf, 30), 1) << "due at once";
  EXPECT_EQ(std::get<leaf::BuildingMissionLeaf>(building.mission_leaf).repair_progress.changed, 1);
  EXPECT_EQ(leaf::advance_building_repair_progress(building.mission_leaf, 30), 1);
  EXPECT_EQ(std::get<leaf::BuildingMissionLeaf>(building.mission_leaf).repair_progress.changed, 0);
  EXPECT_EQ(leaf::advance_building_repair_progress(building.mission_leaf, 31), 2) << "the rate of 0 runs as 1";
}

}  // namespace
