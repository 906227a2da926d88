/*
 * Drives an attacking or attacked building through its AI turn and checks what it fires, whom it
 * targets and what it reports. BuildingAttackTest builds a rule set and a match on a clear field
 * and adds tanks and towers by id; its tests then run one object's turn with visit, or call the
 * unit AI functions directly with a Recorder in place of the mission, firing and notice services.
 * The fixtures derived from it advance whole frames instead and compare state hashes between
 * worker counts. Objects belong to the current match, so build has to come before tower, tank and
 * house, and a later build drops whatever was added.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "cannon_rules.h"
#include "clear_field_support.h"
#include "forced_workers.h"
#include "live_object_support.h"
#include "quiet_ai_seams.h"
#include "rules/ini_parser.h"
#include "rules/projectile_type.h"
#include "rules/rules_type_references.h"
#include "rules/ruleset/rule_set.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/match/match.h"
#include "sim/match/open_questions/missions_and_unit_ai.h"
#include "sim/parallel/worker_pool.h"
#include "sim/unit_ai/building_attack.h"
#include "sim/unit_ai/building_hit_response.h"
#include "sim/unit_ai/building_steps.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "util/save_codec/save_codec.h"
#include "wall_field_builders.h"

namespace {

using Cell = std::pair<int, int>;
using map::entities::EntityCategory;
using sim::combat::attack_target::EntityTarget;
using sim::combat::combat_weapon::WeaponSlot;
using sim::entity_store::GameEntity;
using sim::world::techno_ai::BuildingDelayedFire;
using sim::world::techno_ai::DelayedWeapon;
using sim::world::techno_ai::PendingBuildingFire;
using sim::world::techno_ai::SupportBeam;
namespace unit_ai = sim::unit_ai;

// At 256 leptons a cell this is 1280. A target three cells off, at 768 leptons, is in reach; one
// fifteen rows off, at 3840 or more, is not.
constexpr std::int32_t kRange = 5 * 256;
constexpr std::int32_t kGuardAaRate = 12;

// The AI turn's neighbours, recording what the building asks of them.
class Recorder final : public unit_ai::MissionAuthority, public unit_ai::BuildingServices {
 public:
  bool queued_mission_commences(const sim::world::Simulation&, std::uint64_t, std::int32_t) const override {
    return true;
  }
  void mission_queue_exact(sim::world::Simulation&, std::uint64_t, std::int32_t, std::int32_t) override {}
  void clear_target_represented(sim::world::Simulation&, std::uint64_t) override {}
  void assign_target(sim::world::Simulation&, std::uint64_t id,
                     const std::optional<sim::combat::attack_target::TargetKind>& target) override {
    targets.emplace_back(id, target);
  }
  void assign_destination(sim::world::Simulation&, std::uint64_t,
                          const sim::combat::attack_target::TargetKind&) override {}
  void queue_mission(sim::world::Simulation&, std::uint64_t, std::int32_t) override {}
  void mission_assign_exact(sim::world::Simulation&, std::uint64_t, std::int32_t, std::int32_t) override {}
  // Returns true as if the shot had left, but touches neither the world nor the rearm timer. A
  // test with the Recorder therefore learns of a shot from the list of weapon indices, not from
  // the timer.
  bool fire_weapon(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&, std::uint64_t, std::int32_t index,
                   const std::optional<sim::combat::attack_target::TargetKind>&) override {
    fired.push_back(index);
    return true;
  }
  bool force_fire(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&, std::uint64_t, std::int32_t,
                  const sim::combat::attack_target::TargetKind&) override {
    return false;
  }
  void notify_house_under_attack(sim::world::Simulation&, const unit_ai::UnderAttackNotice& notice) override {
    notices.push_back(notice);
  }

  std::vector<std::pair<std::uint64_t, std::optional<sim::combat::attack_target::TargetKind>>> targets;
  std::vector<std::int32_t> fired;
  std::vector<unit_ai::UnderAttackNotice> notices;
  // The buildings' own missions only: nobody approaches or goes idle.
  class NoApproach final : public sim::match::open_questions::OpenUnitAiNeighbours {
   public:
    void approach_target(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&, std::uint64_t) override {}
    bool enter_idle_mode(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&, std::uint64_t,
                         bool) override {
      return false;
    }
    bool owns_foot_approach(const sim::world::Simulation&, const sim::world::frame_inputs::FrameInputs&,
                            std::uint64_t) const override {
      return false;
    }
    void assign_null_destination(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&,
                                 std::uint64_t) override {}
  } open;
  quiet_ai_seams::QuietScansAndDeaths quiet;
  // The Recorder passes itself twice, as mission authority and as building services. This member
  // has to stay below open and quiet, because its initialiser names them and members are built in
  // the order of their declaration.
  unit_ai::AiNeighbours neighbours{*this, quiet, open, quiet, *this};
};

// A clear field of 24 x 24 cells; tanks and a tower armed with the same
// cannon of five cells' range.
class BuildingAttackTest : public clear_field::ClearFieldTest {
 protected:
  void SetUp() override {
    ClearFieldTest::SetUp();
    write_clear_theater();
    // The file name has to match the one build passes to build_match, and the file must be written
    // before build runs. The map's size, 24, is the same number that clear_cells gets.
    loose("field.map", "[Map]\nSize=0,0,24,24\nLocalSize=0,0,24,24\nTheater=TEMPERATE\n" + clear_cells(24));
    build();
  }

  // Makes a new rule set and a new match on each call, so a test may call it again after SetUp to
  // start over, with art text if it needs some. Types, weapons and rates go in before build_match
  // runs. A failed ASSERT leaves just this function: the caller carries on, with the former match
  // still in place.
  void build(std::string_view art = "") {
    auto rules = std::make_shared<rules::ruleset::RuleSet>();
    const rules::weapon_type::WeaponType cannon =
        cannon_rules::add_cannon(*rules, {.range_leptons = kRange, .speed = 40, .projectile = "Shell"});
    rules::projectile_type::ProjectileType flak = rules->projectiles.front();
    flak.name = "Flak";
    flak.aa = true;
    rules->projectiles.push_back(flak);
    // The handle's number is the copy's place in the list: the shell is at 0 and the flak at 1.
    // This relies on add_cannon having left a single projectile, and the weapon handle below
    // relies on a single weapon in the same way.
    rules->projectile_names.insert_or_assign("Flak", rules->issue<rules::ruleset::ProjectileHandle>(1));
    rules::weapon_type::WeaponType flak_gun = cannon;
    flak_gun.name = "FlakGun";
    flak_gun.projectile = "Flak";
    rules->weapons.push_back(flak_gun);
    rules->weapon_names.insert_or_assign("FlakGun", rules->issue<rules::ruleset::WeaponHandle>(1));
    using rules::object_type::ObjectCategory;
    auto& tank = wall_field::add_type(*rules, ObjectCategory::Vehicle, "TANK", 300, 8);
    tank.weapon_names[0] = "Cannon";
    tank.projected.weapon_count = 1;
    wall_field::add_type(*rules, ObjectCategory::Aircraft, "PLANE", 100, 8);
    // The three building types differ in one point each: SHACK is made insignificant below,
    // FLAKTOWER carries the anti-air gun, and TOWER is the plain case. Strength 500 is also the
    // health that tower gives a new building.
    for (const std::string_view name : {"TOWER", "SHACK", "FLAKTOWER"}) {
      auto& tower = wall_field::add_type(*rules, ObjectCategory::Building, name, 500, 0);
      tower.weapon_names[0] = name == "FLAKTOWER" ? "FlakGun" : "Cannon";
      tower.projected.weapon_count = 1;
    }
    rules->objects[rules->type_handles.at("SHACK").index].building_services.insignificant = true;
    if (!art.empty()) {
      auto registry = rules::art_data::ArtRegistry::from_ini(rules::ini_parser::IniFile::load_plain(std::string(art)));
      ASSERT_TRUE(registry) << registry.error().message();
      rules->art_registry = std::move(*registry);
    }
    // Indexed by mission number: 1 is the attack and 5 the guard that the tests set on their
    // objects. The rates 40 and 20 are far from the delay of 1 expected after an attack step, so a
    // rate taken by mistake would show.
    auto& entries = rules->mission_control.entries;
    entries[1].rate = 40;
    entries[5].aa_rate = kGuardAaRate;
    entries[5].rate = 20;
    // The fixture and the match share this one rule set. That lets a test change a rule through
    // rules_ after the match is built, as the support delay and return fire cases do.
    rules_ = rules;
    auto store = open();
    auto built = sim::match::build_match(rules, store, "field.map", {.seed = 7});
    ASSERT_TRUE(built) << built.error().message();
    match_ = std::move(*built);
  }

  sim::world::Simulation& world() { return match_->world(); }
  // Dereferences the lookup unchecked, so the id must exist; tests that expect an object to be
  // gone ask the store with contains instead. Looking up anew on each call avoids holding a
  // reference while objects are added.
  GameEntity& get(std::uint64_t id) { return *world().substrate.store.get_mut(id); }
  sim::world::frame_inputs::FrameInputs inputs() { return {match_->rules(), {}, 0, {}}; }

  // The mission defaults to guard; the fights pass 1 to have the tank attack from the start.
  // Owner, mission and playfield flag are set before the tank joins the logic list, so it is
  // complete by its first turn.
  GameEntity& tank(std::uint64_t id, Cell at, std::string_view owner, std::int32_t mission = 5) {
    auto in = inputs();
    auto& e = wall_field::add_vehicle(world(), in, match_->movement(), id, at, "TANK", 300,
                                      rules::locomotor_type::LocomotorKind::Drive);
    e.owner = world().interner.intern(owner);
    e.mission.current = mission;
    // Entered the playfield, so that an attacker in range stays where it is.
    e.in_playfield.value = true;
    world().logic.join(id);
    return get(id);
  }

  // Assembles a building by hand. The marking call is given just the id, so type and position have
  // to be on the entity by then. The mission leaf must be the building kind, because tests read
  // its ready latch with std::get, which throws on another alternative.
  GameEntity& tower(std::uint64_t id, Cell at, std::string_view owner, std::string_view type = "TOWER") {
    auto& e = live_object::add(world(), id, EntityCategory::Structure, world().interner.intern(owner));
    e.type_ref = world().interner.intern(type);
    e.health.current = 500;
    e.position.put_world_xy(wall_field::in_cell(at));
    e.mission.current = 5;
    e.mission_leaf = sim::mission::leaf::BuildingMissionLeaf{};
    e.building.write() = sim::game_entity::BuildingPart::for_structure();
    auto in = inputs();
    wall_field::mark(world(), in, match_->movement(), id, true);
    world().logic.join(id);
    return get(id);
  }

  // Needed where house indices or the human flag matter, as in the retaliation test. Elsewhere an
  // interned owner name is enough.
  void house(std::string_view name, bool human) {
    auto added = sim::house::add_house(
        world(), sim::house::HouseState::fresh(world().interner.intern(name), 0, std::nullopt, human, 0, 1));
    ASSERT_TRUE(added) << added.error().message();
  }

  // One AI visit at the frame.
  void visit(std::uint64_t id, std::uint32_t frame) {
    // The frame is set by hand before the turn, so timers see the chosen time without the world
    // advancing. One object takes its turn here and the others stand still, which keeps a target
    // where the test put it.
    world().session.binary_frame = frame;
    auto in = inputs();
    auto visited = match_->frame_roles().missions->ai_visit(world(), in, id);
    ASSERT_TRUE(visited) << visited.error().message();
  }

  std::int32_t delay(std::uint64_t id) { return get(id).mission.dispatch_timer.duration; }
  // Stays 0 for a building that has not fired, so the tests use it as the sign of a real shot. It
  // needs the entity's seldom part to be present.
  std::int32_t rearm(std::uint64_t id) { return get(id).seldom->rearm_timer.duration(); }

  std::shared_ptr<rules::ruleset::RuleSet> rules_;
  std::unique_ptr<sim::match::Match> match_;
};

// Covers both ends of the attack step. The first target stands three rows away, well inside five
// cells, so the tower fires and stays on mission 1; the other two cannot be shot at, and the tower
// falls back to mission 5 with its target cleared.
TEST_F(BuildingAttackTest, TheAttackStepFiresAtATargetInRangeAndGoesBackToGuardWithout) {
  // In range: the shot leaves (the weapon rearms) and the tower is due
  // again after one frame.
  tower(3, {5, 5}, "Beta").mission.current = 1;
  tank(4, {5, 8}, "Alpha");
  get(3).attack_target.target = EntityTarget{4};
  visit(3, 20);
  EXPECT_EQ(delay(3), 1);
  EXPECT_GT(rearm(3), 0);
  EXPECT_EQ(get(3).mission.current, 1);
  EXPECT_EQ(std::get<sim::mission::leaf::BuildingMissionLeaf>(get(3).mission_leaf).ready_latch, 1);

  // Out of range, or gone: the target is dropped and the tower guards.
  struct Case {
    std::uint64_t target;
    const char* what;
  };
  // Fifteen rows from the towers at row 5 that the loop adds. Target 99 is never created, which
  // gives the second case a dangling id.
  tank(6, {5, 20}, "Alpha");
  // Incremented before use, so the cases get towers 11 and 12. A new tower for each case starts
  // with an unused rearm timer, and so the 0 expected below proves that this case fired nothing.
  std::uint64_t id = 10;
  for (const Case c : {Case{6, "out of range"}, Case{99, "gone"}}) {
    tower(++id, {10, 5}, "Beta").mission.current = 1;
    get(id).attack_target.target = EntityTarget{c.target};
    visit(id, 20);
    EXPECT_EQ(delay(id), 1) << c.what;
    EXPECT_EQ(get(id).mission.current, 5) << c.what;
    EXPECT_FALSE(get(id).attack_target.target.has_value()) << c.what;
    EXPECT_EQ(rearm(id), 0) << c.what;
  }
}

// Follows a delayed shot from arming to release. With a delay of 3 the count is 2 after frame 20,
// 1 after frame 21 and 0 at frame 22, where the shot leaves and the pending entry is cleared.
TEST_F(BuildingAttackTest, ADelayedFireArmsAndIsReleasedWhenItsDelayRunsOut) {
  // The art has to be there when the match is built, so the match from SetUp is replaced here,
  // before any object is added.
  build("[TOWER]\nIsAnimDelayedFire=yes\nDelayedFireDelay=3\n");
  tower(3, {5, 5}, "Beta").mission.current = 1;
  tank(4, {5, 8}, "Alpha");
  get(3).attack_target.target = EntityTarget{4};
  // The attack step arms the shot; the same turn counts it down once.
  visit(3, 20);
  ASSERT_TRUE(get(3).building->pending_building_fire.pending);
  EXPECT_EQ(*get(3).building->pending_building_fire.pending, (PendingBuildingFire{DelayedWeapon{}, 2}));
  // Arming is not firing: the weapon must not rearm until the release, or the wait would eat into
  // the reload time.
  EXPECT_EQ(rearm(3), 0);
  visit(3, 21);
  EXPECT_EQ(rearm(3), 0);
  visit(3, 22);
  EXPECT_FALSE(get(3).building->pending_building_fire.pending);
  EXPECT_GT(rearm(3), 0);

  // A shot whose target is gone by its release is dropped.
  Recorder recorder;
  sim::world::frame_inputs::FrameInputs in = inputs();
  // Both counts are due in a single call: 1 runs down to 0, and 0 is due already. The second
  // guards against counting below zero, which would leave the shot pending.
  for (const std::int32_t armed : {0, 1}) {
    unit_ai::arm_delayed_fire(world(), 3, armed, DelayedWeapon{WeaponSlot::Secondary});
    get(3).attack_target.target.reset();
    // False means that nothing was fired. The pending entry must still be cleared, since otherwise
    // a target picked later would receive this old shot.
    EXPECT_FALSE(unit_ai::process_delayed_fire(world(), in, 3, recorder.neighbours)) << armed;
    EXPECT_FALSE(get(3).building->pending_building_fire.pending) << armed;
  }
  EXPECT_TRUE(recorder.fired.empty());

  // A support beam resets the supporter and blocks it for the support
  // delay.
  rules_->prism_support.delay = 50;
  get(3).building.write().prism_support_count = 2;
  // The target is still unset from the loop above, yet the beam takes effect: unlike a weapon
  // shot, it carries its own end point. A count of 1 makes it due in the next call.
  unit_ai::arm_delayed_fire(world(), 3, 1, SupportBeam{{1, 2, 3}});
  unit_ai::process_delayed_fire(world(), in, 3, recorder.neighbours);
  EXPECT_EQ(get(3).building->prism_support_count, 0u);
  // The support delay from the rules, not a weapon's reload time, ends up on the rearm timer.
  EXPECT_EQ(rearm(3), 50);
}

// Calls the hit response directly with one combination of attacker and flags at a time. Notice and
// follow-up are separate results: the insignificant shack sends no notice but still queues its
// retaliation.
TEST_F(BuildingAttackTest, AHitWarnsTheOwnerAndQueuesTheRetaliation) {
  Recorder recorder;
  tower(3, {5, 5}, "Beta");
  tower(4, {8, 5}, "Beta", "SHACK");
  tank(5, {5, 8}, "Alpha");
  struct Case {
    std::uint64_t building;
    std::optional<std::uint64_t> attacker;
    // The low byte says whether the hit counts, and the high byte is carried into the notice.
    // 0x101 counts and passes on 1, 0x001 counts and passes on 0, and 0x100 does not count,
    // whatever its high byte holds.
    std::uint16_t flags;
    bool notice;
    bool follow_up;
  };
  const Case cases[] = {
      {3, std::nullopt, 0x101, false, false},  // no attacker
      {3, 99, 0x101, false, false},            // an attacker that is gone
      {3, 5, 0x100, false, false},             // a hit that does not count
      {4, 5, 0x101, false, true},              // insignificant: no notice
      {3, 5, 0x101, true, true},
      {3, 5, 0x001, true, true},
  };
  for (const Case& c : cases) {
    // Cleared for each case so that the size below speaks for that case alone. The follow-up list
    // is an output argument and starts empty for the same reason.
    recorder.notices.clear();
    std::vector<unit_ai::RetaliationFollowUp> follow_ups;
    const auto sent = unit_ai::building_hit_response(world(), *rules_, c.building, c.attacker, c.flags,
                                                     recorder.neighbours, follow_ups);
    // The response reports its notice twice, as the returned value and through the building
    // services. Both have to agree on whether there was one.
    EXPECT_EQ(sent.has_value(), c.notice) << c.building << " " << c.flags;
    EXPECT_EQ(recorder.notices.size(), c.notice ? 1u : 0u);
    if (c.notice) {
      const unit_ai::UnderAttackNotice expected{
          world().interner.intern("Beta"),        world().interner.intern("TOWER"), 5, 5, 1,
          static_cast<std::uint8_t>(c.flags >> 8)};
      EXPECT_EQ(*sent, expected);
    }
    std::vector<unit_ai::RetaliationFollowUp> expected_follow_ups;
    // The attacker may be dereferenced here because the cases that expect a follow-up all name
    // one.
    if (c.follow_up) expected_follow_ups.push_back({c.building, *c.attacker});
    EXPECT_EQ(follow_ups, expected_follow_ups);
  }
  // The alarm takes no attacker. The last case above left one notice in the list, and it is not
  // cleared, so the size of 2 means that just one of these two calls added a notice: the shack
  // stays silent here too.
  unit_ai::building_c4_alarm(world(), *rules_, 4, recorder.neighbours);
  unit_ai::building_c4_alarm(world(), *rules_, 3, recorder.neighbours);
  ASSERT_EQ(recorder.notices.size(), 2u);
  EXPECT_EQ(recorder.notices.back().second, 1);
}

// Each case makes one hit on a new tower and checks three outcomes: the attacker becomes the
// target, the body turns, or neither happens. The loss index is recorded in all of them, even when
// the attacker belongs to the same house.
TEST_F(BuildingAttackTest, TheRetaliationAnswersEnemiesOnTheGroundAndTurnsFromTheRest) {
  house("Alpha", false);
  house("Beta", false);
  house("Gamma", true);
  // A building stores the house that hit it as an index into the houses, not as a name, so the
  // expected values are looked up once the houses exist.
  const auto beta_index = static_cast<std::int32_t>(*world().houses.index_of(world().interner.intern("Beta")));
  const auto alpha_index = static_cast<std::int32_t>(*world().houses.index_of(world().interner.intern("Alpha")));
  tank(10, {5, 8}, "Alpha");
  tank(11, {6, 8}, "Beta");
  // Changes the category alone; the type remains TANK. The refusal to answer therefore comes from
  // the entity's category, not from its type.
  tank(12, {7, 8}, "Alpha").category = EntityCategory::Aircraft;
  // The target already held in one case. It is two cells off on both axes, about 2.8 cells away,
  // so the tower can fire at it and has no reason to switch.
  tank(13, {7, 7}, "Alpha");
  struct Case {
    const char* what;
    std::string_view owner;
    std::string_view type;
    std::uint64_t attacker;
    std::optional<std::uint64_t> current_target;
    bool return_fire;
    bool answers;
    bool turns;
    std::int32_t loss_index;
  };
  const Case cases[] = {
      {"computer answers a ground enemy", "Beta", "TOWER", 10, std::nullopt, false, true, false, alpha_index},
      {"own unit", "Beta", "TOWER", 11, std::nullopt, false, false, false, beta_index},
      {"keeps a target it can fire at", "Beta", "TOWER", 10, 13, false, false, false, alpha_index},
      {"an aircraft is not answered", "Beta", "TOWER", 12, std::nullopt, false, false, true, alpha_index},
      {"a human waits for return fire", "Gamma", "TOWER", 10, std::nullopt, false, false, true, alpha_index},
      {"a human with return fire", "Gamma", "TOWER", 10, std::nullopt, true, true, false, alpha_index},
      {"an anti-air primary never answers", "Beta", "FLAKTOWER", 10, std::nullopt, false, false, false, alpha_index},
  };
  std::uint64_t id = 20;
  for (const Case& c : cases) {
    Recorder recorder;
    // Changed in place before each hit. The two Gamma cases differ in this flag alone: without it
    // the human's tower turns, with it the tower takes the attacker as its target.
    rules_->general.player_return_fire = c.return_fire;
    tower(++id, {5, 5}, c.owner, c.type);
    if (c.current_target) get(id).attack_target.target = EntityTarget{*c.current_target};
    // Copied before the call, since the random state and the facing are judged by comparing before
    // and after.
    const auto rng_before = world().scenario_rng;
    const auto facing_before = get(id).body_facing;
    unit_ai::building_hit_retaliation(world(), *rules_, id, c.attacker, recorder.neighbours);
    EXPECT_EQ(get(id).building->building_loss_index, c.loss_index) << c.what;
    if (c.answers) {
      ASSERT_EQ(recorder.targets.size(), 1u) << c.what;
      EXPECT_EQ(recorder.targets[0].first, id);
      EXPECT_EQ(recorder.targets[0].second, sim::combat::attack_target::TargetKind{EntityTarget{c.attacker}});
    } else {
      EXPECT_TRUE(recorder.targets.empty()) << c.what;
    }
    // Turning draws one number; nothing else draws.
    auto drawn = rng_before;
    // Draws from the copy, so the world's generator stays untouched. The copy then shows the
    // number that a turn must have used and the state that a single draw leaves behind.
    const std::uint32_t draw = drawn.next_u32();
    // A stray draw matters even if its number is thrown away, because it shifts later results in
    // the simulation. Cases that do not turn must leave the state exactly as it was.
    EXPECT_EQ(world().scenario_rng.logical_state() == rng_before.logical_state(), !c.turns) << c.what;
    if (c.turns) {
      EXPECT_EQ(world().scenario_rng.logical_state(), drawn.logical_state()) << c.what;
      // The low eight bits of the draw become the high byte of the 16-bit facing. A draw of
      // 0x12345678 shifts to 0x34567800 and is cut to 0x7800, so the result is one of 256
      // directions.
      EXPECT_EQ(get(id).body_facing.current, static_cast<std::uint16_t>(draw << 8)) << c.what;
    } else {
      EXPECT_EQ(get(id).body_facing, facing_before) << c.what;
    }
  }
  rules_->general.player_return_fire = false;
}

// Spin is lost when two things hold: the building is not attacking, and its last shot lies far
// enough back. Each case breaks at most one of them.
TEST_F(BuildingAttackTest, AGattlingBuildingLosesItsSpinOnlyWhileItDoesNotAttack) {
  auto& spin = rules_->objects[rules_->type_handles.at("TOWER").index];
  spin.projected.is_gattling = true;
  spin.projected.gattling_stages.block[0] = 1;
  spin.projected.gattling_stages.block[14] = 10;  // RateDown
  // The last frame count that still passes for a recent shot. The spin holds at exactly this
  // number and decays at one more.
  const std::int32_t quiet = rules_->general.guard_area_targeting_delay + 5;
  struct Case {
    const char* what;
    std::int32_t mission;
    std::int32_t since_last_shot;
    // The spin and turret frame expected after each call in turn. In the first case 25 falls by 10
    // to 15 and 5, then stops at 0 rather than going to -5. The turret moves 2 frames while spin
    // is left, 1 in the call that uses it up, and then rests; an attacking tower moves 1 a call.
    std::vector<std::pair<std::int32_t, std::uint32_t>> value_and_turret;
  };
  const Case cases[] = {
      {"decays once quiet", 5, quiet + 1, {{15, 2}, {5, 4}, {0, 5}, {0, 5}}},
      {"keeps its spin after a recent shot", 5, quiet, {{25, 2}, {25, 4}}},
      {"keeps its spin while attacking", 1, quiet + 1, {{25, 1}, {25, 2}}},
  };
  std::uint64_t id = 10;
  for (const Case& c : cases) {
    // A new tower for each case, because the turret frame adds up from 0 over the calls.
    GameEntity& e = tower(++id, {5, 5}, "Beta");
    e.mission.current = c.mission;
    e.gattling = util::sparse::Sparse<sim::combat::gattling::GattlingState>::filled({.stage = 0, .value = 25});
    const std::int32_t frame = 500;
    world().session.binary_frame = frame;
    // Places the last shot the given number of frames before frame 500, so the cases set the time
    // passed and not an absolute frame.
    world().substrate.store.last_fire_frame_mut(id)->frame = frame - c.since_last_shot;
    for (const auto& [value, turret] : c.value_and_turret) {
      unit_ai::gattling_idle(world(), inputs(), id);
      EXPECT_EQ(get(id).gattling->value, value) << c.what;
      EXPECT_EQ(world().substrate.store.hot_of(id)->turret_anim_frame, turret) << c.what;
    }
  }
}

// Pins the exact saved bytes as well as the round trip. A round trip alone would still pass if
// writer and reader changed together, while saves written earlier would no longer load.
TEST(BuildingDelayedFireForm, SavedAsAnOptionOfThePendingFire) {
  EXPECT_EQ(*util::save_codec::serialize(BuildingDelayedFire{}), std::vector<std::uint8_t>{0});
  struct Case {
    PendingBuildingFire pending;
    std::vector<std::uint8_t> bytes;
    std::string json;
  };
  const Case cases[] = {
      {{DelayedWeapon{WeaponSlot::BunkerAir}, 7},
       {1, 7, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0},
       R"({"remaining_ticks":7,"fire":{"Weapon":"BunkerAir"}})"},
      {{SupportBeam{{1, -1, 2}}, 0},
       {1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0},
       R"({"remaining_ticks":0,"fire":{"SupportBeam":{"to":{"x":1,"y":-1,"z":2}}}})"},
  };
  for (const Case& c : cases) {
    const BuildingDelayedFire fire{c.pending};
    const auto bytes = util::save_codec::serialize(fire);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, c.bytes);
    EXPECT_EQ(util::save_codec::deserialize<BuildingDelayedFire>(*bytes)->value, fire);
    // The text form is taken from the pending fire itself, not from the option around it, so the
    // expected JSON shows no trace of the option.
    EXPECT_EQ(*util::save_codec::to_json_text(c.pending), c.json);
  }
  // Variant index 2 names no delayed fire.
  const std::vector<std::uint8_t> bad{1, 0, 0, 0, 0, 2, 0, 0, 0};
  // The data ends right after the index, so the error has to come from checking the index and not
  // from reading what would follow it.
  const auto read = util::save_codec::deserialize<BuildingDelayedFire>(bad);
  ASSERT_FALSE(read);
  EXPECT_NE(read.error().message().find("variant index 0 <= i < 2"), std::string::npos) << read.error().message();
}

// An Alpha tank attacks a Beta tower three cells north of it: the tower
// answers its attacker and its shots damage the tank.
class BuildingAttackFightTest : public BuildingAttackTest {
 protected:
  // Plays one fight from a new match and returns a state hash for each frame, so two runs can be
  // compared frame by frame. Building, worker count and objects follow the same order in each
  // call; otherwise the runs would not start alike. A worker count of 0 serves as the serial run.
  std::vector<std::uint64_t> fight(std::size_t workers, std::uint32_t frames, std::int32_t* tank_health) {
    build();
    // Kept as a named local so that it lives until the function returns. A temporary would be gone
    // before the first frame.
    const ForcedWorkers use(workers);
    world().native_unique_ids.emplace();
    // Inside the field's playfield.
    tower(3, {21, 10}, "Beta");
    tank(4, {21, 13}, "Alpha", 1).attack_target.target = EntityTarget{3};
    std::vector<std::uint64_t> hashes;
    for (std::uint32_t i = 0; i < frames; ++i) {
      auto advanced = world().advance_app_frame({}, match_->rules(), 0, false, {});
      // EXPECT and not ASSERT, because a fatal assertion cannot leave a function that returns a
      // value.
      EXPECT_TRUE(advanced) << advanced.error().message();
      hashes.push_back(world().state_hash());
    }
    // The tank may have been destroyed by now, in which case the store gives null and the health
    // counts as 0.
    const GameEntity* attacker = world().substrate.store.get(4);
    *tank_health = attacker != nullptr ? attacker->health.current : 0;
    return hashes;
  }
};

// The serial run first proves that there was a fight: the tank lost some of its 300 health, and
// the tower lost some of its 500 but still stands. Without this, two idle fields would also give
// equal hashes.
TEST_F(BuildingAttackFightTest, ABuildingUnderAttackRetaliatesTheSameWayAtEveryWorkerCount) {
  std::int32_t health = 0;
  const std::vector<std::uint64_t> serial = fight(0, 200, &health);
  EXPECT_LT(health, 300);
  ASSERT_TRUE(world().substrate.store.contains(3));
  EXPECT_LT(get(3).health.current, 500);
  std::int32_t again = 0;
  // A second serial run comes before the runs with workers. If it differs, the cause lies in the
  // setup or in leftover state, not in the threads.
  EXPECT_EQ(fight(0, 200, &again), serial);
  EXPECT_EQ(again, health);
  EXPECT_EQ(fight(1, 200, &again), serial);
  EXPECT_EQ(fight(3, 200, &again), serial);
}

}  // namespace

namespace {

// The Beta tower falls to the Alpha tank's first shot. A Beta tank docked
// on it goes down with it; one in contact three cells off is told, and
// drops its pending entry.
class DeadBuildingContactsTest : public BuildingAttackFightTest {
 protected:
  // Like fight, but also watches for the frame in which the tower disappears. 120 frames leave
  // time for the first shot to arrive.
  std::vector<std::uint64_t> run(std::size_t workers) {
    build();
    const auto& rows = rules::rules_type_references::kPointers;
    // The row's place in the key table is also its place in the pointers, so the entry is found by
    // key and not by a fixed number. The key must be in the table. It is set after build, because
    // build makes a new rule set.
    const auto row = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.key == "C4Warhead"; });
    rules_->type_references.pointers[static_cast<std::size_t>(row - rows.begin())] = "AP";
    const ForcedWorkers use(workers);
    world().native_unique_ids.emplace();
    tower(3, {21, 10}, "Beta").health.current = 10;
    tank(4, {21, 13}, "Alpha", 1).attack_target.target = EntityTarget{3};
    // Stands on the tower's own cell, which makes it the docked one; tank 6 waits three cells to
    // the west. Both name the tower as their pending entry, and the tower lists both as contacts,
    // so the link exists from either side.
    tank(5, {21, 10}, "Beta").pending_entry.id = 3;
    tank(6, {18, 10}, "Beta").pending_entry.id = 3;
    get(3).seldom->radio_contacts.write().slots = {5, 6};
    std::vector<std::uint64_t> hashes;
    for (std::uint32_t i = 0; i < 120; ++i) {
      auto advanced = world().advance_app_frame({}, match_->rules(), 0, false, {});
      EXPECT_TRUE(advanced) << advanced.error().message();
      hashes.push_back(world().state_hash());
      const auto& store = world().substrate.store;
      // Looks just once, at the end of the first frame without the tower, so later events cannot
      // change the answer. fell_ stays true between runs in one test, and the flags therefore
      // describe the first run.
      if (!fell_ && !store.contains(3)) {
        fell_ = true;
        // One shot of the cannon cannot kill a tank: the docked one went
        // down with the tower.
        docked_gone_ = !store.contains(5);
        // Tank 6 must still exist for its cleared entry to count; asking first also keeps get from
        // being dereferenced for a missing tank.
        told_ = store.contains(6) && !store.get(6)->pending_entry.id.has_value();
      }
    }
    return hashes;
  }

  bool fell_ = false;
  bool docked_gone_ = false;
  bool told_ = false;
};

TEST_F(DeadBuildingContactsTest, ADeadBuildingTakesItsDockedContactAndTellsTheOthersAtEveryWorkerCount) {
  const std::vector<std::uint64_t> serial = run(0);
  // Fatal, since the two flags after it mean nothing if the tower never fell.
  ASSERT_TRUE(fell_);
  EXPECT_TRUE(docked_gone_);
  EXPECT_TRUE(told_);
  EXPECT_EQ(run(1), serial);
  EXPECT_EQ(run(3), serial);
}

}  // namespace
