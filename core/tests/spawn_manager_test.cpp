/*
 * Tests the manager that builds, launches, recalls and reloads a carrier's aircraft or missiles,
 * at three levels. Plain record operations are called directly on a SpawnManagerState. The turn
 * logic runs against FakeSpawn, whose frame counter the test moves by hand and whose log shows the
 * effects in order. The last tests put a carrier into a full match, run frames and check children,
 * expiry, saving and the state hash. A turn acts only once the manager's update timer has run out,
 * so tests advance the clock or install an expired timer first.
 */
#include "sim/spawn_manager/spawn_ai.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "frame_match_support.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/intern/intern.h"
#include "sim/lifecycle/pointer_expiry.h"
#include "sim/lifecycle/uninit.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/snapshot/manager_stores.h"
#include "sim/spawn_manager/manager_ops.h"
#include "sim/spawn_manager/world_spawn.h"
#include "simulation_saved_support.h"
#include "util/save_codec/entry_points.h"
#include "wall_field_builders.h"

namespace {

namespace ops = sim::spawn_manager::manager_ops;
namespace ai = sim::spawn_manager::spawn_ai;
using rules::object_type::ObjectCategory;
using sim::combat::attack_target::CellTarget;
using sim::combat::attack_target::EntityTarget;
using sim::combat::attack_target::TargetKind;
using sim::spawn_manager::SpawnManagerMode;
using sim::spawn_manager::SpawnManagerState;
using sim::spawn_manager::SpawnSlot;
using sim::spawn_manager::SpawnSlotState;
using sim::timer::CdTimer;

// The timer of length 0 started at frame 0 has already run out at the fake's starting frame 100,
// so a slot made here does not wait unless a test gives it another timer.
SpawnSlot slot(std::optional<std::uint64_t> spawn, SpawnSlotState state, bool missile = false) {
  return SpawnSlot{spawn, state, CdTimer::started(0, 0), missile};
}

// A manager of `slots` over a scripted world: children are plain ids with a
// health, a cell, a height and ammunition; every effect is logged.
class FakeSpawn final : public ai::SpawnHost {
 public:
  static constexpr std::uint64_t kOwner = 1;

  SpawnManagerState m;
  // The clock stands still until advance is called; two turns without it happen in the same frame.
  std::int32_t now = 100;
  rules::object_type::ObjectType plane;
  rules::object_type::ObjectType missile;
  rules::object_type::ObjectType carrier;
  std::map<std::uint64_t, const rules::object_type::ObjectType*> types;
  std::map<std::uint64_t, std::int32_t> health;
  std::map<std::uint64_t, std::pair<std::int32_t, std::int32_t>> cells;
  std::map<std::uint64_t, std::int32_t> heights;
  std::map<std::uint64_t, std::int32_t> ammo;
  std::set<std::uint64_t> kamikaze;
  bool moving = false;
  bool fire = true;
  std::optional<std::int32_t> burst;
  // Starts away from 0 so that a reset by the manager can be seen.
  std::int32_t owner_burst_index = 3;
  bool spawn_missile = false;
  // Built children are numbered from 100, docked ones from 10, so the log tells them apart.
  std::uint64_t next_child = 100;
  std::vector<std::string> log;

  // The types map points at this object's own plane, missile and carrier members, so the object
  // has to stay where it was constructed.
  FakeSpawn() {
    missile.combat.missile_spawn = true;
    types[kOwner] = &carrier;
    health[kOwner] = 500;
    cells[kOwner] = {10, 10};
    heights[kOwner] = 0;
  }

  // A docked aircraft (or missile) child in each of the slots.
  void dock(std::size_t count, bool missiles = false) {
    // Slot i holds child 10 + i, and the slot's missile flag and the child's type are set from the
    // same argument so they agree.
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t c = 10 + i;
      m.slots.push_back(slot(c, SpawnSlotState::ReadyDocked, missiles));
      add_child(c, missiles ? missile : plane);
    }
  }
  // A new child stands in the owner's cell at height 0 with no ammunition entry. One put into the
  // ComingHome state is therefore close enough to dock at once.
  void add_child(std::uint64_t c, const rules::object_type::ObjectType& type) {
    types[c] = &type;
    health[c] = 100;
    cells[c] = cells[kOwner];
    heights[c] = 0;
  }
  void advance(std::int32_t frames) { now += frames; }
  std::vector<SpawnSlotState> states() const {
    std::vector<SpawnSlotState> out;
    for (const SpawnSlot& s : m.slots) out.push_back(s.state);
    return out;
  }

  std::int32_t frame() const override { return now; }
  std::uint64_t owner() const override { return kOwner; }
  SpawnManagerState& manager() override { return m; }
  const rules::object_type::ObjectType* child_type(std::uint64_t c) const override {
    const auto it = types.find(c);
    return it == types.end() ? nullptr : it->second;
  }
  const rules::object_type::ObjectType* owner_type() const override { return child_type(kOwner); }
  // A child without an entry has a huge supply, which is neither the empty 0 nor the special -1;
  // tests set an entry when ammunition matters.
  std::int32_t child_ammo(std::uint64_t c) const override {
    const auto it = ammo.find(c);
    return it == ammo.end() ? std::numeric_limits<std::int32_t>::max() : it->second;
  }
  std::pair<std::int32_t, std::int32_t> child_cell(std::uint64_t c) const override {
    const auto it = cells.find(c);
    // An unknown child is placed at -2, -2, a cell away from the owner at 10, 10, so it cannot
    // pass for one that has arrived.
    return it == cells.end() ? std::pair{-2, -2} : it->second;
  }
  std::pair<std::int32_t, std::int32_t> owner_cell() const override { return cells.at(kOwner); }
  // Gives both heights as a pair; the child's half is empty when the child is unknown.
  std::pair<std::optional<std::int32_t>, std::optional<std::int32_t>> child_height_over_owner(
      std::uint64_t c) const override {
    const auto it = heights.find(c);
    return {it == heights.end() ? std::nullopt : std::optional{it->second}, heights.at(kOwner)};
  }
  // An unknown or removed id has health 0 and so counts as dead.
  std::int32_t object_health(std::uint64_t id) const override {
    const auto it = health.find(id);
    return it == health.end() ? 0 : it->second;
  }
  bool owner_is_alive() const override { return object_health(kOwner) > 0; }
  bool owner_is_moving() const override { return moving; }
  bool owner_is_moving_now() const override { return false; }
  bool owner_locomotor_swap() const override { return false; }
  std::optional<std::int32_t> owner_weapon_burst() const override { return burst; }
  void reset_owner_burst_index() override { owner_burst_index = 0; }
  bool pool_is_cmisl() const override { return false; }
  bool pool_is_spawn_missile() const override { return spawn_missile; }
  bool can_fire_at(const TargetKind&) const override { return fire; }
  // The log records a cleared target as "none" but not which target was assigned.
  void assign_target(std::uint64_t c, const std::optional<TargetKind>& t) override {
    log.push_back("target " + std::to_string(c) + (t ? "" : " none"));
  }
  // "owner" is the fallback for the destination that is neither NearOwner nor ToTarget.
  void set_destination(std::uint64_t c, const ai::SpawnDestination& d) override {
    std::string where = "owner";
    if (const auto* near = std::get_if<ai::NearOwner>(&d)) where = "near " + std::to_string(near->direction);
    if (std::holds_alternative<ai::ToTarget>(d)) where = "target";
    log.push_back("go " + std::to_string(c) + " " + where);
  }
  void queue_mission(std::uint64_t c, std::uint32_t mission) override {
    log.push_back("mission " + std::to_string(c) + " " + std::to_string(mission));
  }
  // Firing sets the burst index back to 3, so finding 0 after a turn proves that the manager reset
  // it after the launch and not before.
  void launch(std::uint64_t c, bool b, std::int32_t parity) override {
    log.push_back("launch " + std::to_string(c) + (b ? " burst " + std::to_string(parity) : ""));
    owner_burst_index = 3;
  }
  void takeoff_anim(std::uint64_t) override {}
  void refill(std::uint64_t c) override { log.push_back("refill " + std::to_string(c)); }
  void limbo(std::uint64_t c) override { log.push_back("limbo " + std::to_string(c)); }
  // Dropping type and health makes later queries answer as for a child that is gone; its cell and
  // height entries stay behind.
  void uninit(std::uint64_t c) override {
    log.push_back("remove " + std::to_string(c));
    types.erase(c);
    health.erase(c);
  }
  // Ids are handed out in rising order and not used again, even after a removal.
  std::optional<std::uint64_t> construct_child() override {
    const std::uint64_t c = next_child++;
    add_child(c, plane);
    log.push_back("build " + std::to_string(c));
    return c;
  }
  // Keeps the id in the set as well as in the log, since in_kamikaze_list is answered from it.
  void kamikaze_push(std::uint64_t c, const std::optional<TargetKind>&) override {
    kamikaze.insert(c);
    log.push_back("kamikaze " + std::to_string(c));
  }
  bool in_kamikaze_list(std::uint64_t id) const override { return kamikaze.contains(id); }
  void remove_kamikaze_node(std::uint64_t id) override {
    kamikaze.erase(id);
    log.push_back("unlist " + std::to_string(id));
  }
  void restart_kamikaze_timer(std::int32_t) override {}
};

using Log = std::vector<std::string>;

// An owner gets a manager only when it names an aircraft type and a positive number of spawns. The
// type is found whatever the case of its name, "hornet" giving HORNET, and 200 requested slots are
// cut to 128.
TEST(SpawnManagerRecord, ANewManagerNeedsAircraftSpawnsAndHoldsAtMost128Slots) {
  rules::ruleset::RuleSet rules;
  wall_field::add_type(rules, ObjectCategory::Aircraft, "HORNET", 100, 20);
  wall_field::add_type(rules, ObjectCategory::Vehicle, "BUGGY", 100, 8);
  struct Case {
    std::optional<std::string> spawns;
    std::int32_t number;
    std::optional<std::size_t> slots;
  };
  for (const Case& c :
       {Case{"hornet", 3, 3}, Case{"HORNET", 200, 128}, Case{"HORNET", 0, std::nullopt},
        Case{"HORNET", -1, std::nullopt}, Case{"BUGGY", 3, std::nullopt}, Case{std::nullopt, 3, std::nullopt}}) {
    rules::object_type::ObjectType owner;
    owner.spawns = c.spawns;
    owner.combat.spawns_number = c.number;
    // A negative rate must be stored as 0, since the manager's rate is unsigned and -5 would
    // otherwise turn into a huge delay.
    owner.combat.spawn_regen_rate = -5;
    owner.combat.spawn_reload_rate = 30;
    sim::intern::StringInterner interner;
    const auto m = ops::init_spawn_manager(owner, rules, interner, 40);
    // The assertion compares presence first, so the slot count is read only where a manager is
    // expected.
    ASSERT_EQ(m.has_value(), c.slots.has_value()) << c.spawns.value_or("-") << " " << c.number;
    if (!m) continue;
    EXPECT_EQ(m->slots.size(), *c.slots);
    EXPECT_EQ(interner.name(m->spawn_type), "HORNET");
    EXPECT_EQ(m->regen_rate, 0u);
    EXPECT_EQ(m->reload_rate, 30u);
    for (const SpawnSlot& s : m->slots) {
      // New slots are empty with a rebuild delay of 0 from frame 40, which lets the first turn
      // fill them.
      EXPECT_EQ(s, (SpawnSlot{std::nullopt, SpawnSlotState::Regenerating, CdTimer::started(40, 0), false}));
    }
    // The first turn comes 20 frames after creation; the match tests below run 25 or 23 frames to
    // get past it.
    EXPECT_EQ(m->update_timer, CdTimer::started(40, 20));
    EXPECT_TRUE(m->spawn_timer.has_run_out(40));
    EXPECT_EQ(m->mode, SpawnManagerMode::Idle);
  }
}

TEST(SpawnManagerRecord, TargetNotesPausesCountsAndExpiryNames) {
  SpawnManagerState m;
  m.current_target = TargetKind{EntityTarget{7}};
  m.queued_target = TargetKind{EntityTarget{8}};
  // Firing at the current target leaves the queue alone, while firing at a different one replaces
  // whatever was queued.
  ops::note_fired_at(m, TargetKind{EntityTarget{7}});
  EXPECT_EQ(m.queued_target, TargetKind{EntityTarget{8}}) << "the current target is not queued again";
  ops::note_fired_at(m, TargetKind{CellTarget{3, 4}});
  EXPECT_EQ(m.queued_target, (TargetKind{CellTarget{3, 4}}));

  SpawnManagerState idle;
  idle.queued_target = TargetKind{EntityTarget{8}};
  ops::clear_spawn_manager_target(idle);
  EXPECT_TRUE(idle.queued_target) << "without a current target the queued one stays";
  ops::clear_spawn_manager_target(m);
  EXPECT_FALSE(m.queued_target);

  m.update_timer = CdTimer::started(100, 10);
  m.spawn_timer = CdTimer::started(0, 5);
  ops::pause_or_resume(m, true, 103);
  // Started at 100 for 10 frames and paused at 103, the timer keeps its remaining 7. The other
  // ended long before and keeps 0, not a negative rest.
  EXPECT_EQ(m.update_timer, (CdTimer{CdTimer::kStopped, 7}));
  EXPECT_EQ(m.spawn_timer, (CdTimer{CdTimer::kStopped, 0}));
  ops::pause_or_resume(m, false, 203);
  // Resumed at 203 with 7 left, it has 1 frame left at 209 and ends at 210; the 100 paused frames
  // do not count.
  EXPECT_EQ(m.update_timer.time_left(209), 1);
  EXPECT_TRUE(m.update_timer.has_run_out(210));

  m.current_target = TargetKind{CellTarget{1, 1}};
  m.queued_target = TargetKind{EntityTarget{5}};
  m.slots = {slot(9, SpawnSlotState::ReadyDocked), slot(std::nullopt, SpawnSlotState::Regenerating),
             slot(12, SpawnSlotState::InFlight), slot(13, SpawnSlotState::Reloading)};
  // Three slots hold a child. Ready and reloading ones both count as docked, and only the one in
  // flight counts as launching.
  EXPECT_EQ(ops::count_alive_spawns(m), 3);
  EXPECT_EQ(ops::count_docked_spawns(m), 2);
  EXPECT_EQ(ops::count_launching_spawns(m), 1);
  // The current target is a cell and adds no id, so the list holds the queued target 5 and then
  // the children in slot order.
  EXPECT_EQ(ops::expiry_names(m), (std::vector<std::uint64_t>{5, 9, 12, 13}));
  EXPECT_TRUE(ops::refers_to(m, 12));
  // The cell target at 1, 1 must not be taken for the entity with id 1.
  EXPECT_FALSE(ops::refers_to(m, 1));
}

// The round trip uses values off their defaults, with a filled and an empty slot and a cell
// target, so a field left out of the saved form would show up as a difference.
TEST(SpawnManagerRecord, SavedRecordRoundTripsAndRefusesAnUnknownSlotState) {
  SpawnManagerState m;
  m.spawn_type = sim::intern::InternedId{4};
  m.missile_family = rules::missile_spawn::MissileFamily::CMisl;
  m.slots = {slot(9, SpawnSlotState::Attacking), slot(std::nullopt, SpawnSlotState::Regenerating)};
  m.current_target = TargetKind{CellTarget{3, 4}};
  m.mode = SpawnManagerMode::Returning;
  const auto bytes = util::save_codec::serialize(m);
  ASSERT_TRUE(bytes) << bytes.error().message();
  const auto back = util::save_codec::deserialize<SpawnManagerState>(*bytes);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->value, m);

  SpawnSlot one = slot(std::nullopt, SpawnSlotState::Regenerating);
  auto slot_bytes = *util::save_codec::serialize(one);
  // The state index follows the presence byte of the absent spawn.
  ASSERT_EQ(slot_bytes[1], 6);
  EXPECT_EQ(util::save_codec::deserialize<SpawnSlot>(slot_bytes)->value.state, SpawnSlotState::Regenerating);
  // The states are numbered 0 to 6, so 7 is the first index that has to be refused.
  slot_bytes[1] = 7;
  const auto bad = util::save_codec::deserialize<SpawnSlot>(slot_bytes);
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().message().find("variant index 0 <= i < 7"), std::string::npos) << bad.error().message();
}

// Turns fall on frames 110, 120 and 130 after the promotion at 100. The launch at 110 starts a
// 20-frame interval, so 120 launches nothing and 130 launches the second aircraft. The third is
// still docked at the end.
TEST(SpawnManagerAi, ACarrierPromotesItsTargetThenLaunchesOneAircraftEveryTwentyFrames) {
  FakeSpawn f;
  f.dock(3);
  f.m.queued_target = TargetKind{EntityTarget{50}};
  // The mode changes at the end of this turn, after the slots were looked at while it was still
  // idle; launching therefore waits for the next turn.
  ai::ai(f);
  EXPECT_EQ(f.m.current_target, TargetKind{EntityTarget{50}});
  EXPECT_EQ(f.m.mode, SpawnManagerMode::Launching);
  EXPECT_TRUE(f.log.empty()) << "slots are handled before the mode";

  ai::ai(f);
  EXPECT_TRUE(f.log.empty()) << "the update timer runs";
  const std::vector<Log> launches = {
      {"launch 10", "go 10 near 0", "mission 10 2"}, {}, {"launch 11", "go 11 near 0", "mission 11 2"}};
  for (std::size_t turn = 0; turn < launches.size(); ++turn) {
    f.advance(10);
    f.log.clear();
    ai::ai(f);
    Log expected = launches[turn];
    // A launched aircraft waits beside the owner while the others launch.
    if (turn >= 1) expected.insert(expected.begin(), {"go 10 near 4", "mission 10 2"});
    EXPECT_EQ(f.log, expected) << turn;
  }
  EXPECT_EQ(f.states(), (std::vector{SpawnSlotState::InFlight, SpawnSlotState::InFlight, SpawnSlotState::ReadyDocked}));
}

// Follows two aircraft through a whole cycle, from launch over attack and return to reloading.
// Each later block changes only ammunition, cells or heights and then runs one turn, so each state
// change has a single cause.
TEST(SpawnManagerAi, AircraftAttackTogetherThenComeHomeDockAndReload) {
  FakeSpawn f;
  f.m.reload_rate = 30;
  f.dock(2);
  f.m.current_target = TargetKind{EntityTarget{50}};
  f.m.mode = SpawnManagerMode::Launching;
  f.m.update_timer = CdTimer::started(0, 0);
  // The clock moves after each turn, so three turns run at 100, 120 and 140 and the clock is left
  // at 160. The 20-frame steps leave room for one launch per turn.
  for (int turn = 0; turn < 3; ++turn, f.advance(20)) ai::ai(f);
  EXPECT_EQ(f.states(), (std::vector{SpawnSlotState::Attacking, SpawnSlotState::Attacking}));
  EXPECT_EQ(f.m.mode, SpawnManagerMode::Returning);

  // Out of ammunition the first comes home; the target's loss sends the
  // other home too.
  f.ammo[10] = 0;
  // With -1 the second aircraft never runs empty, so only the missing target can send it home.
  f.ammo[11] = -1;
  f.m.current_target.reset();
  // Both are placed away from the owner; in the owner's cell they could dock as soon as they
  // turned back.
  f.cells[10] = {3, 3};
  f.cells[11] = {3, 3};
  f.log.clear();
  ai::ai(f);
  EXPECT_EQ(f.states(), (std::vector{SpawnSlotState::ComingHome, SpawnSlotState::ComingHome}));
  EXPECT_EQ(f.log,
            (Log{"go 10 owner", "target 10 none", "mission 10 2", "go 11 owner", "target 11 none", "mission 11 2"}));

  // Over the owner: 19 leptons up docks, 20 does not.
  f.cells[10] = f.cells[11] = f.cells[FakeSpawn::kOwner];
  f.heights[10] = 19;
  f.heights[11] = 20;
  f.advance(10);
  f.log.clear();
  ai::ai(f);
  EXPECT_EQ(f.states(), (std::vector{SpawnSlotState::Reloading, SpawnSlotState::ComingHome}));
  EXPECT_EQ(f.log, (Log{"limbo 10", "go 11 owner", "target 11 none", "mission 11 2"}));
  // Reloading starts at frame 170 and takes the manager's 30 frames, so it is over at 200, the
  // frame of the next turn.
  EXPECT_EQ(f.m.slots[0].timer, CdTimer::started(f.now, 30));
  EXPECT_EQ(f.m.mode, SpawnManagerMode::Returning) << "one is still coming home";

  f.heights[11] = 0;
  f.advance(30);
  f.log.clear();
  ai::ai(f);
  EXPECT_EQ(f.states(), (std::vector{SpawnSlotState::ReadyDocked, SpawnSlotState::Reloading}));
  EXPECT_EQ(f.log, (Log{"refill 10", "limbo 11"}));
  // The mode returns to idle once no aircraft is out, although the second is still reloading.
  EXPECT_EQ(f.m.mode, SpawnManagerMode::Idle);
}

// Ammunition is read differently in each state. While attacking, 0 sends the aircraft home and -1
// does not. While coming home, 2 sends it back to the target that still stands, but -1 lets it
// dock and reload.
TEST(SpawnManagerAi, AnAttackingAircraftWithUnlimitedAmmunitionKeepsAttacking) {
  struct Case {
    SpawnSlotState from;
    std::int32_t ammo;
    SpawnSlotState to;
  };
  for (const Case c : {Case{SpawnSlotState::Attacking, -1, SpawnSlotState::Attacking},
                       Case{SpawnSlotState::Attacking, 0, SpawnSlotState::ComingHome},
                       Case{SpawnSlotState::ComingHome, -1, SpawnSlotState::Reloading},
                       Case{SpawnSlotState::ComingHome, 2, SpawnSlotState::Attacking}}) {
    FakeSpawn f;
    f.dock(1);
    // The state is set by hand on a docked child, which stands in the owner's cell at height 0;
    // that is why the third case docks within the same turn.
    f.m.slots[0].state = c.from;
    f.ammo[10] = c.ammo;
    f.m.current_target = TargetKind{EntityTarget{50}};
    f.m.mode = SpawnManagerMode::Returning;
    f.m.update_timer = CdTimer::started(0, 0);
    ai::ai(f);
    EXPECT_EQ(f.m.slots[0].state, c.to) << static_cast<int>(c.from) << " " << c.ammo;
  }
}

// The queued target is promoted and refused in a single turn, which leaves both target fields
// empty and the mode idle. Slot handling goes on regardless and fills the slot whose delay is
// over.
TEST(SpawnManagerAi, ATargetTheOwnerCannotFireAtIsDroppedAndEmptySlotsAreBuilt) {
  FakeSpawn f;
  f.fire = false;
  f.m.slots = {slot(std::nullopt, SpawnSlotState::Regenerating), slot(std::nullopt, SpawnSlotState::Regenerating)};
  // This delay runs from frame 100 to 105, so the second slot must still be empty after the turn
  // at 100.
  f.m.slots[1].timer = CdTimer::started(f.now, 5);
  f.m.queued_target = TargetKind{EntityTarget{50}};
  f.m.update_timer = CdTimer::started(0, 0);
  ai::ai(f);
  // A built aircraft goes into limbo at once: it is docked inside the owner and not yet on the
  // map.
  EXPECT_EQ(f.log, (Log{"build 100", "limbo 100"}));
  EXPECT_EQ(f.m.slots[0].spawn, 100u);
  EXPECT_EQ(f.states(), (std::vector{SpawnSlotState::ReadyDocked, SpawnSlotState::Regenerating}));
  EXPECT_FALSE(f.m.current_target);
  EXPECT_FALSE(f.m.queued_target);
  EXPECT_EQ(f.m.mode, SpawnManagerMode::Idle);
}

// Missile slots follow another path than aircraft: they launch only from an owner at rest, fly
// straight at the target and are then handed to the kamikaze tracker instead of returning.
TEST(SpawnManagerAi, MissileSlotsWaitForAStillOwnerLaunchFromBurstSidesAndJoinTheKamikazeTracker) {
  FakeSpawn f;
  f.carrier.combat.missile_spawn = true;
  // A burst of 2 makes the launches alternate between parity 0 and 1, seen as "burst 0" and "burst
  // 1" in the log.
  f.burst = 2;
  f.m.kamikaze_wait_frames = 50;
  f.dock(2, true);
  f.m.current_target = TargetKind{EntityTarget{50}};
  f.m.mode = SpawnManagerMode::Launching;
  f.m.update_timer = CdTimer::started(0, 0);
  f.moving = true;
  ai::ai(f);
  EXPECT_TRUE(f.log.empty()) << "a missile slot waits while its owner moves";

  f.moving = false;
  f.advance(10);
  ai::ai(f);
  // The missile is sent to the target directly, where an aircraft first went to a cell near its
  // owner.
  EXPECT_EQ(f.log, (Log{"launch 10 burst 0", "go 10 target", "mission 10 2"}));
  // The launch set the index to 3 in the fake, so 0 here means the reset came afterwards.
  EXPECT_EQ(f.owner_burst_index, 0);
  // The owner's 9-frame interval has run out after a 10-frame turn.
  f.advance(10);
  f.log.clear();
  ai::ai(f);
  // The second launch empties the last slot, and in the same turn both missiles move to the
  // tracker; the first had been waiting in flight for it.
  EXPECT_EQ(f.log, (Log{"launch 11 burst 1", "go 11 target", "mission 11 2", "kamikaze 10", "kamikaze 11"}));
  EXPECT_EQ(f.states(), (std::vector{SpawnSlotState::KamikazeWait, SpawnSlotState::KamikazeWait}));
  EXPECT_EQ(f.m.mode, SpawnManagerMode::Returning);
  EXPECT_FALSE(f.m.current_target) << "the missiles took the target with them";

  // The waits end through the expiry rule: a missile slot is rebuilt.
  f.advance(50);
  f.log.clear();
  ai::ai(f);
  EXPECT_EQ(f.states(), (std::vector{SpawnSlotState::Regenerating, SpawnSlotState::Regenerating}));
  EXPECT_FALSE(f.m.slots[0].spawn);
}

// Slots are written off from the last to the first. Child 12, out attacking, is given to the
// kamikaze tracker, while the docked 11 and 10 are removed. Every slot ends up empty, and the dead
// owner's slots get the full rebuild delay of 90.
TEST(SpawnManagerReactions, ADeadCarrierWritesItsChildrenOffAndClearsItsTargets) {
  FakeSpawn f;
  f.m.regen_rate = 90;
  f.dock(3);
  f.m.slots[2].state = SpawnSlotState::Attacking;
  f.m.current_target = TargetKind{EntityTarget{50}};
  f.m.mode = SpawnManagerMode::Returning;
  // Health has to be 0 before the expiry, since a living owner's slots would be written off
  // without the delay.
  f.health[FakeSpawn::kOwner] = 0;
  EXPECT_EQ(ai::pointer_expired_arms(f, FakeSpawn::kOwner), ai::ExpiryAnswer::OwnerGone);
  // The expiry arms return an answer and the caller passes it on; the children are written off
  // when that answer is followed.
  ai::follow_expiry(f, ai::ExpiryAnswer::OwnerGone);
  EXPECT_EQ(f.log, (Log{"kamikaze 12", "remove 11", "remove 10"}));
  for (const SpawnSlot& s : f.m.slots) {
    EXPECT_EQ(s, (SpawnSlot{std::nullopt, SpawnSlotState::Regenerating, CdTimer::started(f.now, 90), false}));
  }
  EXPECT_EQ(f.m.mode, SpawnManagerMode::Idle);
  EXPECT_FALSE(f.m.current_target);

  // A living owner (a change of house) rebuilds at once; a waiting missile
  // leaves the tracker and the world.
  FakeSpawn captured;
  captured.m.regen_rate = 90;
  captured.dock(1, true);
  captured.m.slots[0].state = SpawnSlotState::KamikazeWait;
  captured.kamikaze.insert(10);
  // The rate of 90 is ignored for an owner still alive, which gets a delay of 0. The missile is
  // taken off the tracker before it is removed, so the tracker does not keep an id that is gone.
  ai::kill_all_spawns(captured);
  EXPECT_EQ(captured.log, (Log{"unlist 10", "remove 10"}));
  EXPECT_EQ(captured.m.slots[0].timer, CdTimer::started(captured.now, 0));
}

// LostTarget is answered only when the current target goes and nothing is queued to take its
// place. Losing a queued target, a child or a stranger needs no further action from the caller.
TEST(SpawnManagerReactions, ExpiriesAnswerByWhatTheGoneEntityWas) {
  struct Case {
    std::string name;
    std::uint64_t expired;
    bool queued;
    std::int32_t child_health;
    ai::ExpiryAnswer answer;
    bool slot_reset;
  };
  for (const Case& c : {Case{"the last target", 50, false, 100, ai::ExpiryAnswer::LostTarget, false},
                        Case{"a target with one queued", 50, true, 100, ai::ExpiryAnswer::Done, false},
                        Case{"the queued target", 60, true, 100, ai::ExpiryAnswer::Done, false},
                        Case{"a living aircraft", 10, false, 100, ai::ExpiryAnswer::Done, false},
                        Case{"a dead aircraft", 10, false, 0, ai::ExpiryAnswer::Done, true},
                        Case{"the owner", FakeSpawn::kOwner, false, 100, ai::ExpiryAnswer::OwnerGone, false},
                        Case{"a stranger", 77, false, 100, ai::ExpiryAnswer::Done, false}}) {
    FakeSpawn f;
    f.m.regen_rate = 90;
    f.dock(1);
    // The child's health decides between two cases with the same expired id: at 100 the slot keeps
    // its aircraft, at 0 it is emptied and waits 90 frames.
    f.health[10] = c.child_health;
    f.m.current_target = TargetKind{EntityTarget{50}};
    if (c.queued) f.m.queued_target = TargetKind{EntityTarget{60}};
    EXPECT_EQ(ai::pointer_expired_arms(f, c.expired), c.answer) << c.name;
    EXPECT_EQ(!f.m.slots[0].spawn, c.slot_reset) << c.name;
    if (c.slot_reset) {
      EXPECT_EQ(f.m.slots[0].timer, CdTimer::started(f.now, 90)) << c.name;
    }
  }
}

TEST(SpawnManagerGeometry, CellsBesideTheOwnerStayOnTheMapAndLaunchFacingsWrap) {
  // The neighbour in direction 7 of the corner cell would lie off the map, so the result stays at
  // 0, 0.
  EXPECT_EQ(ai::cell_beside(0, 0, 7), (std::pair{0, 0}));
  EXPECT_EQ(ai::cell_beside(5, 5, 0), (std::pair{5, 4}));
  // 12 has the low bits 100, which is direction 4, one cell further along y.
  EXPECT_EQ(ai::cell_beside(5, 5, 4 + 8), (std::pair{5, 6})) << "only the low 3 bits count";
  namespace world_spawn = sim::spawn_manager::world_spawn;
  // The 16-bit facing is rounded to 8 bits: 0x407F is 127 past 64 * 256 and rounds down, 0x4080 is
  // 128 past and rounds up to 65.
  EXPECT_EQ(world_spawn::launch_facing(0), 0);
  EXPECT_EQ(world_spawn::launch_facing(0x4000), 64);
  EXPECT_EQ(world_spawn::launch_facing(0x407F), 64);
  EXPECT_EQ(world_spawn::launch_facing(0x4080), 65);
  // A whole turn is facing 0, not a truncated 256.
  EXPECT_EQ(world_spawn::launch_facing(0xFFFF), 0);
}

// A carrier on the live world: its manager is built with it and its first
// turns build its aircraft through the match's own answers.
class CarrierWorld {
 public:
  static constexpr std::uint64_t kCarrier = 3;

  // The carrier type has to be the last one added, because the manager is installed from
  // rules.objects.back(), and arm_carrier relies on the same position. The match is kept by
  // reference and must outlive this object.
  explicit CarrierWorld(frame_match::Match& m) : m_(m) {
    wall_field::add_type(m.rules, ObjectCategory::Aircraft, "HORNET", 100, 20);
    auto& carrier = wall_field::add_type(m.rules, ObjectCategory::Vehicle, "FLATTOP", 900, 4);
    carrier.spawns = "HORNET";
    carrier.combat.spawns_number = 2;
    carrier.combat.spawn_regen_rate = 50;
    carrier.combat.spawn_reload_rate = 30;
    m.world.native_unique_ids.emplace();
    sim::world::frame_inputs::FrameInputs inputs{m.rules, {}, 0, {}};
    auto& e = wall_field::add_vehicle(m.world, inputs, m.movement, kCarrier, {4, 4}, "FLATTOP", 900,
                                      rules::locomotor_type::LocomotorKind::Drive);
    sim::spawn_manager::world_spawn::install_spawn_manager(m.world, e, m.rules.objects.back(), m.rules);
    // Joining the logic list gives the carrier its turn in each frame; without it the manager
    // would never build anything.
    m.world.logic.join(kCarrier);
  }
  // Looks the carrier up on each call, so the result stays right after frames or after a loaded
  // world has replaced the old one. The carrier must still be in the store and have a manager.
  const SpawnManagerState& manager() const { return *m_.world.substrate.store.get(kCarrier)->spawn_manager; }

 private:
  frame_match::Match& m_;
};

TEST(SpawnManagerWorld, ACarrierBuildsItsAircraftDockedAndWritesThemOffWhenItChangesHands) {
  frame_match::Match m;
  CarrierWorld carrier(m);
  // 25 frames take the match past the manager's first update after 20, at which both empty slots
  // are filled.
  for (int f = 0; f < 25; ++f) ASSERT_TRUE(m.frame()) << f;
  std::vector<std::uint64_t> children;
  for (const SpawnSlot& s : carrier.manager().slots) {
    ASSERT_EQ(s.state, SpawnSlotState::ReadyDocked);
    ASSERT_TRUE(s.spawn);
    children.push_back(*s.spawn);
    const auto* child = m.world.substrate.store.get(*s.spawn);
    ASSERT_NE(child, nullptr);
    // A docked child is a real entity in the store with a link back to its carrier, but it is in
    // limbo and so not on the map.
    EXPECT_TRUE(child->in_limbo());
    EXPECT_EQ(child->category, sim::entity_store::EntityCategory::Aircraft);
    EXPECT_EQ(child->seldom->spawn_owner_id.id, CarrierWorld::kCarrier);
  }
  EXPECT_NE(children[0], children[1]);

  // The owner change's write-off: a living owner rebuilds at its next turn.
  m.roles().missions->kill_all_spawns(m.world, CarrierWorld::kCarrier);
  for (const SpawnSlot& s : carrier.manager().slots) {
    // The delay is 0, not the carrier's rate of 50, because the carrier is alive and only changes
    // hands.
    EXPECT_EQ(s, (SpawnSlot{std::nullopt, SpawnSlotState::Regenerating,
                            CdTimer::started(static_cast<std::int32_t>(m.world.session.binary_frame), 0), false}));
  }
  for (const std::uint64_t child : children) {
    const auto* gone = m.world.substrate.store.get(child);
    // A removed child may already have left the store or still be there marked as not alive; both
    // count as gone.
    EXPECT_TRUE(gone == nullptr || !gone->lifecycle.object_alive) << child;
  }
}

// Goes through the real removal and broadcast instead of calling the expiry arms, so it shows that
// the news of a death reaches the manager that has to hear it.
TEST(SpawnManagerWorld, ADeadChildsExpiryFreesItsSlotAndTheCarriersOwnWritesTheRestOff) {
  frame_match::Match m;
  CarrierWorld carrier(m);
  for (int f = 0; f < 25; ++f) ASSERT_TRUE(m.frame()) << f;
  const std::uint64_t first = *carrier.manager().slots[0].spawn;
  const std::uint64_t second = *carrier.manager().slots[1].spawn;
  // No frame runs after this point, so the same frame number holds for both write-offs below.
  const auto now = static_cast<std::int32_t>(m.world.session.binary_frame);
  sim::world::lifecycle::UninitContext context{.rules = &m.rules};
  // Health goes to 0 before the removal, because an expiry of a living aircraft leaves its slot
  // untouched.
  m.world.substrate.store.get_mut(first)->health.current = 0;
  sim::world::lifecycle::uninit_with_context(m.world, first, context);
  EXPECT_EQ(carrier.manager().slots[0],
            (SpawnSlot{std::nullopt, SpawnSlotState::Regenerating, CdTimer::started(now, 50), false}));
  EXPECT_EQ(carrier.manager().slots[1].spawn, second) << "the other child keeps its slot";

  // The carrier's own expiry reaches its manager: the dead owner's children
  // go, and every slot waits the rebuild delay.
  m.world.substrate.store.get_mut(CarrierWorld::kCarrier)->health.current = 0;
  sim::world::lifecycle::broadcast_pointer_expired(m.world, CarrierWorld::kCarrier, false, context);
  for (const SpawnSlot& s : carrier.manager().slots) {
    // Both slots show the rate of 50: the first from its own child's death, the second because its
    // carrier is dead.
    EXPECT_EQ(s, (SpawnSlot{std::nullopt, SpawnSlotState::Regenerating, CdTimer::started(now, 50), false}));
  }
  const auto* gone = m.world.substrate.store.get(second);
  EXPECT_TRUE(gone == nullptr || !gone->lifecycle.object_alive);
}

// Saves a world between two manager turns, loads it into a second match and runs both side by
// side. Equal hashes in every frame show that timers, slots and children came through complete.
TEST(SpawnManagerWorld, AManagerSavedMidCycleRunsOnAsTheOriginal) {
  frame_match::Match original;
  CarrierWorld carrier(original);
  for (int f = 0; f < 23; ++f) ASSERT_TRUE(original.frame()) << f;
  ASSERT_EQ(carrier.manager().slots[0].state, SpawnSlotState::ReadyDocked);

  auto snapshot = simulation_saved_support::snapshot_of(original.world);
  // Managers are captured into a store of their own beside the saved world, so they have to be
  // collected before writing and put back after reading.
  snapshot.manager_stores =
      sim::snapshot::manager_stores::ManagerStores::capture(original.world.substrate.store, original.world.bombs);
  auto bytes = util::save_codec::serialize(snapshot);
  ASSERT_TRUE(bytes) << bytes.error().message();
  auto read = util::save_codec::deserialize<simulation_saved_support::Snapshot>(*bytes);
  ASSERT_TRUE(read) << read.error().message();
  // The managers are installed while the loaded world is still separate; adopt then moves it,
  // managers included, into the live match.
  read->value.manager_stores.install(read->value.sim.substrate.store, read->value.sim.bombs);

  frame_match::Match restored;
  // Building the same carrier first gives the second match the same rules; its own world content
  // is then replaced by the adopted one.
  CarrierWorld rebuilt(restored);
  auto adopted = sim::snapshot::simulation_saved::adopt(restored.world, std::move(read->value.sim), restored.rules);
  ASSERT_TRUE(adopted) << adopted.error().message();
  ASSERT_EQ(rebuilt.manager(), carrier.manager());
  ASSERT_EQ(restored.world.state_hash(), original.world.state_hash());
  // Comparing after each frame, not only at the end, names the first frame in which the two runs
  // part.
  for (int f = 0; f < 60; ++f) {
    ASSERT_TRUE(original.frame() && restored.frame()) << f;
    ASSERT_EQ(restored.world.state_hash(), original.world.state_hash()) << f;
  }
}

// The carrier's launcher reaches the whole field.
void arm_carrier(rules::ruleset::RuleSet& rules) {
  rules::warhead_type::WarheadType warhead;
  warhead.name = "HornetWH";
  rules.warheads.push_back(warhead);
  // The name table maps to a handle made from the index of the entry just pushed, hence size() -
  // 1; issuing it before the push would point one entry too low.
  rules.warhead_names.insert_or_assign(
      warhead.name, rules.issue<rules::ruleset::WarheadHandle>(static_cast<std::uint32_t>(rules.warheads.size() - 1)));
  rules::weapon_type::WeaponType launcher;
  launcher.name = "HornetLauncher";
  launcher.warhead = warhead.name;
  launcher.spawner = true;
  launcher.damage = 1;
  // 256 * 40 gives 10240 leptons, well over the distance between the carrier at 4, 4 and the
  // target at 10, 6.
  launcher.range_leptons = 256 * 40;
  rules.weapons.push_back(launcher);
  rules.weapon_names.insert_or_assign(
      launcher.name, rules.issue<rules::ruleset::WeaponHandle>(static_cast<std::uint32_t>(rules.weapons.size() - 1)));
  rules.objects.back().weapon_names[0] = launcher.name;
}

TEST(SpawnManagerWorld, ACarrierLaunchesItsAircraftAtATargetAndRecallsThemWhenItStops) {
  frame_match::Match m;
  CarrierWorld carrier(m);
  arm_carrier(m.rules);
  // The aircraft are built and docked first, before there is an enemy, so the launch below starts
  // from full slots.
  for (int f = 0; f < 25; ++f) ASSERT_TRUE(m.frame()) << f;
  sim::world::frame_inputs::FrameInputs inputs{m.rules, {}, 0, {}};
  auto& enemy = wall_field::add_vehicle(m.world, inputs, m.movement, 9, {10, 6}, "ROVER", 300,
                                        rules::locomotor_type::LocomotorKind::Drive);
  // A house other than the carrier's makes the vehicle a hostile target.
  enemy.owner = sim::intern::InternedId{7};
  // The target is queued on the manager directly, in place of a shot by the carrier; the next turn
  // has to promote it by itself.
  m.world.substrate.store.get_mut(CarrierWorld::kCarrier)->spawn_manager->queued_target = TargetKind{EntityTarget{9}};

  // True once no slot is ready and docked. An empty slot would pass as well, which is why the loop
  // below asserts that each slot still has its child.
  const auto launched = [&] {
    return std::ranges::none_of(carrier.manager().slots,
                                [](const SpawnSlot& s) { return s.state == SpawnSlotState::ReadyDocked; });
  };
  // Stops at the first frame in which both are out, so the checks see them before they could
  // return; 80 frames are the limit.
  for (int f = 0; f < 80 && !launched(); ++f) ASSERT_TRUE(m.frame()) << f;
  ASSERT_TRUE(launched());
  EXPECT_EQ(carrier.manager().current_target, TargetKind{EntityTarget{9}});
  for (const SpawnSlot& s : carrier.manager().slots) {
    ASSERT_TRUE(s.spawn);
    EXPECT_FALSE(m.world.substrate.store.get(*s.spawn)->in_limbo()) << *s.spawn;
  }

  // The stop's clearing of the targets: every aircraft out turns for home.
  m.roles().missions->clear_all_spawn_targets(m.world, CarrierWorld::kCarrier);
  // Target and mode are reset at once, but the aircraft only turn round at the manager's next
  // turn, hence the frames run below.
  EXPECT_FALSE(carrier.manager().current_target);
  EXPECT_EQ(carrier.manager().mode, SpawnManagerMode::Idle);
  // An aircraft that was near may already have docked or reloaded by the time it is looked at, so
  // all three stages of returning are accepted.
  const auto homing = [&] {
    return std::ranges::all_of(carrier.manager().slots, [](const SpawnSlot& s) {
      return s.state == SpawnSlotState::ComingHome || s.state == SpawnSlotState::Reloading ||
             s.state == SpawnSlotState::ReadyDocked;
    });
  };
  for (int f = 0; f < 40 && !homing(); ++f) ASSERT_TRUE(m.frame()) << f;
  EXPECT_TRUE(homing());
}

// A field of the manager left out of the hash would let two diverged games pass as equal. A slot's
// state, its timer, the queued target and the mode are therefore altered one at a time, and each
// must move the hash.
TEST(SpawnManagerWorld, TheStateHashFoldsTheManagersRecord) {
  frame_match::Match m;
  CarrierWorld carrier(m);
  for (int f = 0; f < 25; ++f) ASSERT_TRUE(m.frame()) << f;
  const std::uint64_t docked = m.world.state_hash();
  // Applies one change, takes the hash and then restores the old record. The hash must return to
  // its first value, which also makes sure that the next change starts from the same state.
  const auto changed = [&](const auto& change) {
    SpawnManagerState& held = *m.world.substrate.store.get_mut(CarrierWorld::kCarrier)->spawn_manager;
    const SpawnManagerState before = held;
    change(held);
    const std::uint64_t hash = m.world.state_hash();
    m.world.substrate.store.get_mut(CarrierWorld::kCarrier)->spawn_manager.emplace(before);
    EXPECT_EQ(m.world.state_hash(), docked);
    return hash != docked;
  };
  EXPECT_TRUE(changed([](SpawnManagerState& s) { s.slots[1].state = SpawnSlotState::Reloading; }));
  EXPECT_TRUE(changed([](SpawnManagerState& s) { s.slots[0].timer = CdTimer::started(3, 4); }));
  EXPECT_TRUE(changed([](SpawnManagerState& s) { s.queued_target = TargetKind{CellTarget{5, 6}}; }));
  EXPECT_TRUE(changed([](SpawnManagerState& s) { s.mode = SpawnManagerMode::Returning; }));
}

}  // namespace
