// The deaths a damage step leaves behind and the stun before them: how an infantry dies (its own
// sequence, an animation in its place, a crash, a mutation), a vehicle with
// death frames kept dying until its counter runs out, and the consequence
// commit that runs the death steps and removes the bodies in order.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fmt/format.h"
#include "rules/ruleset/rule_set.h"
#include "rules/shp_vehicle_sequence.h"
#include "sim/game_entity/game_entity.h"
#include "sim/lifecycle/damage_consequences.h"
#include "sim/lifecycle/death_frames.h"
#include "sim/lifecycle/infantry_death.h"
#include "sim/lifecycle/stun.h"
#include "sim/lifecycle/uninit.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "util/ascii.h"

namespace {

using rules::object_type::ObjectCategory;
using rules::ruleset::RuleSet;
using rules::ruleset::TypeHandle;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::entity_store::HotRow;
using sim::intern::InternedId;
using sim::world::Simulation;
namespace infantry_death = sim::world::infantry_death;
namespace death_frames = sim::world::death_frames;
namespace consequences = sim::world::damage_consequences;
using infantry_death::PostludeKind;
using Log = std::vector<std::string>;

// Answers for the world around a dying infantry: calls that act are logged, and the questions are
// answered from the fields. By default there is no water, no crash starts, a mutant does not fit
// and the height is 0.
struct FakeDeathWorld final : infantry_death::InfantryDeathHost {
  Log log;
  std::optional<std::array<std::int32_t, 3>> water;
  bool crash = false;
  bool fits = false;
  bool extension = false;
  std::int32_t height = 0;

  void stop_jumpjet(Simulation&, std::uint64_t id) override { log.push_back(fmt::format("stop {}", id)); }
  std::optional<std::array<std::int32_t, 3>> water_death_location(const Simulation&, std::uint64_t) const override {
    return water;
  }
  std::int32_t fly_height(const Simulation&, std::uint64_t) const override { return height; }
  std::optional<std::string> start_death_sequence(Simulation&, std::uint64_t id, bool second) override {
    // The flag picks the second death sequence, so the log shows Die1 or Die2 in front of the id.
    log.push_back(fmt::format("{} {}", second ? "Die2" : "Die1", id));
    return std::nullopt;
  }
  bool foot_crash(Simulation&, std::uint64_t id) override {
    log.push_back(fmt::format("crash {}", id));
    return crash;
  }
  bool mutant_fits(Simulation&, std::uint64_t) override { return fits; }
  void emit_death_anim(Simulation& world, std::string_view name, std::int32_t x, std::int32_t y, std::int32_t z,
                       std::optional<InternedId> house) override {
    // The house is printed by name, or as "-" when there is none, so a line also shows whether the
    // animation carries a house.
    log.push_back(fmt::format("anim {} {} {} {} {}", name, x, y, z, house ? world.interner.name(*house) : "-"));
  }
  void emit_water_splash(Simulation&, std::int32_t x, std::int32_t y, std::int32_t z) override {
    log.push_back(fmt::format("splash {} {} {}", x, y, z));
  }
  void emit_virus_particle(Simulation&, std::int32_t, std::int32_t, std::int32_t, std::optional<InternedId>,
                           InternedId) override {
    log.push_back("virus");
  }
  bool onyx() const override { return extension; }
};

// Invented types: a trooper, a robot that is not human, two flying
// troopers (one crashable) and two rovers, one drawn with death frames.
RuleSet death_rules() {
  RuleSet rules;
  const auto add = [&](ObjectCategory category, std::string name, auto&& set) {
    rules::object_type::ObjectType type;
    type.category = category;
    type.id = name;
    type.name = name;
    set(type);
    // The index has to be taken before the push, while the size is still the slot that the new
    // type will get. The handle is filed under the name in upper case.
    const auto index = static_cast<std::uint32_t>(rules.objects.size());
    rules.objects.push_back(std::move(type));
    rules.type_handles.insert_or_assign(util::ascii::uppercase(name), rules.issue<TypeHandle>(index));
  };
  // The names are in lower case here but come out in upper case: the dead body test expects BODY1
  // or BODY2.
  add(ObjectCategory::Infantry, "TROOPER", [](auto& t) { t.dead_bodies = {"body1", "body2"}; });
  add(ObjectCategory::Infantry, "ROBOT", [](auto& t) { t.ownership.not_human = true; });
  add(ObjectCategory::Infantry, "FLYER", [](auto& t) { t.movement.jump_jet = true; });
  add(ObjectCategory::Infantry, "FALLER", [](auto& t) {
    t.movement.jump_jet = true;
    t.movement.crashable = true;
  });
  add(ObjectCategory::Vehicle, "ROVER", [](auto&) {});
  add(ObjectCategory::Vehicle, "WRECKER", [](auto&) {});
  // WRECKER has an entry here and ROVER has none, which is what sets the two apart: the wrecker
  // goes on dying until its counter reaches 2, while a rover leaves at once.
  rules.unit_shp_read_states["WRECKER"] = rules::shp_vehicle_sequence::UnitShpReadState{};
  rules.unit_shp_read_states["WRECKER"].death_frames = 4;
  rules.unit_shp_read_states["WRECKER"].max_death_counter = 2;
  // Each animation is named after its index, so DIE3 in a log means that death kind 3 was used,
  // even where the death value given was another.
  for (std::uint32_t kind = 0; kind < rules::ruleset::general::kDeathKinds; ++kind) {
    rules.general.infantry_death_anims[kind] = fmt::format("DIE{}", kind);
  }
  return rules;
}

struct Fixture {
  Simulation world = Simulation::construct({.seed = 2});
  RuleSet rules = death_rules();
  FakeDeathWorld host;

  GameEntity& add(std::uint64_t id, EntityCategory category, std::string type) {
    GameEntity e;
    e.stable_id = id;
    e.category = category;
    e.type_ref = world.interner.intern(type);
    e.owner = world.interner.intern("Blue");
    // The place works out to the point in kAt: 10 * 256 + 128 = 2688 and 20 * 256 + 64 = 5184,
    // while level 2 comes out as a height of 208, 104 for each level.
    e.position.rx = 10;
    e.position.ry = 20;
    e.position.sub_x = sim::movement::ground_pose::FixedI32::from_int(128);
    e.position.sub_y = sim::movement::ground_pose::FixedI32::from_int(64);
    e.position.z = 2;
    e.health.current = 50;
    e.lifecycle.object_alive = true;
    // Infantry needs this leaf: the paradrop cases fetch it with std::get, which throws when the
    // variant holds something else.
    if (category == EntityCategory::Infantry) e.mission_leaf = sim::mission::leaf::InfantryMissionLeaf{};
    world.substrate.store.insert_with_hot(std::move(e), HotRow{});
    return *world.substrate.store.get_mut(id);
  }

  // Both halves with a mode-2 context: what is removed joins `retire`.
  std::vector<std::uint64_t> die(std::uint64_t id, std::int32_t value, std::optional<std::string> extension = {}) {
    std::vector<std::uint64_t> retire;
    // The first half settles the manner of death and returns it as a postlude, which commit then
    // finishes. The killer's house is Red and the owner's is Blue, so a house in the log tells
    // which of the two was taken.
    auto postlude = infantry_death::begin_infantry_receiver_death(world, id, value, world.interner.intern("Red"),
                                                                  std::move(extension), rules, host);
    // Read before the postlude is moved into commit, as its contents are not to be relied on
    // afterwards.
    kind = postlude.kind;
    sim::world::lifecycle::UninitContext context{.rules = &rules, .mode = 2};
    infantry_death::commit(std::move(postlude), world, rules, retire, context, host);
    return retire;
  }
  PostludeKind kind = PostludeKind::Vanish;
};

// World point of the fixture: cell (10, 20) + (128, 64), level 2.
constexpr std::string_view kAt = "2688 5184 208";

TEST(InfantryDeath, TheDeathValueAndTheTypeDecideHowAnInfantryDies) {
  struct Case {
    std::string type;
    std::int32_t value;
    bool paradrop;
    PostludeKind kind;
    bool removed;
    Log log;
  };
  const std::string at(kAt);
  // Values 1 and 2 play a sequence of the infantry itself, so the body stays in the world and
  // retire is empty. Values 3, 8 and 10 show the animation of that number in its place and the
  // infantry goes; for 8 the animation carries the killer's house. Values 0 and 11 have no
  // animation, so the infantry goes without leaving a line in the log.
  const std::vector<Case> cases = {
      {"TROOPER", 1, false, PostludeKind::Sequence, false, {"Die1 1"}},
      {"TROOPER", 2, false, PostludeKind::Sequence, false, {"Die2 1"}},
      {"TROOPER", 3, false, PostludeKind::KindAnim, true, {"anim DIE3 " + at + " -"}},
      {"TROOPER", 8, false, PostludeKind::KindAnim, true, {"anim DIE8 " + at + " Red"}},
      {"TROOPER", 10, false, PostludeKind::KindAnim, true, {"anim DIE10 " + at + " -"}},
      {"TROOPER", 0, false, PostludeKind::Vanish, true, {}},
      {"TROOPER", 11, false, PostludeKind::Vanish, true, {}},
      // A paradropping infantry dies as death value 3; of the virus it
      // leaves the gas too.
      {"TROOPER", 1, true, PostludeKind::KindAnim, true, {"anim DIE3 " + at + " -"}},
      {"TROOPER", 8, true, PostludeKind::KindAnim, true, {"virus", "anim DIE3 " + at + " -"}},
      // Not human: always Die1, the gas for the virus.
      {"ROBOT", 5, false, PostludeKind::Sequence, false, {"Die1 1"}},
      {"ROBOT", 8, false, PostludeKind::Sequence, false, {"Die1 1", "virus"}},
      // A mutation that does not fit turns into Die2.
      {"TROOPER", 9, false, PostludeKind::Sequence, false, {"Die2 1"}},
      {"FLYER", 1, false, PostludeKind::KindAnim, true, {"stop 1", "anim DIE3 " + at + " -"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.add(1, EntityCategory::Infantry, c.type);
    // The flyer gets a Jumpjet locomotor, and its log opens with the stop. Its death value 1 then
    // turns into animation 3, as it does for a paradropping trooper.
    if (c.type == "FLYER") {
      f.world.substrate.store.get_mut(1)->locomotor =
          sim::movement::locomotor::LocomotorState{.kind = rules::locomotor_type::LocomotorKind::Jumpjet};
    }
    if (c.paradrop) {
      std::get<sim::mission::leaf::InfantryMissionLeaf>(f.world.substrate.store.get_mut(1)->mission_leaf).doing =
          infantry_death::kActionParadrop;
    }
    const auto retire = f.die(1, c.value);
    SCOPED_TRACE(fmt::format("{} {} paradrop {}", c.type, c.value, c.paradrop));
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_EQ(retire, c.removed ? std::vector<std::uint64_t>{1} : std::vector<std::uint64_t>{});
    EXPECT_EQ(f.host.log, c.log);
  }
}

TEST(InfantryDeath, CrashesMutationsAndWaterLeaveOrRemoveTheInfantry) {
  const std::string at(kAt);
  {
    // A crashable jumpjet that begins a crash stays in the world.
    Fixture f;
    f.add(1, EntityCategory::Infantry, "FALLER");
    // The crash is asked for first, then animation 3 is shown although the death value is 4.
    // Because the crash begins, retire stays empty.
    f.host.crash = true;
    EXPECT_TRUE(f.die(1, 4).empty());
    EXPECT_EQ(f.kind, PostludeKind::JumpjetCrash);
    EXPECT_EQ(f.host.log, (Log{"crash 1", "anim DIE3 " + at + " -"}));
  }
  {
    // The mutant fits: the animation carries the killer's house.
    Fixture f;
    f.add(1, EntityCategory::Infantry, "TROOPER");
    // Value 9 became Die2 in the table test, where the mutant did not fit. With room for it the
    // infantry is removed and the animation takes its place.
    f.host.fits = true;
    EXPECT_EQ(f.die(1, 9), (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(f.kind, PostludeKind::Mutate);
    EXPECT_EQ(f.host.log, (Log{"anim DIE9 " + at + " Red"}));
  }
  {
    // In water: the splash at the splash point; a mode-2 commit asks no crash.
    Fixture f;
    f.add(1, EntityCategory::Infantry, "FALLER");
    // The point comes from the host and not from the infantry's own position, and the splash
    // replaces the animation that value 3 would show on land.
    f.host.water = std::array<std::int32_t, 3>{100, 200, 0};
    EXPECT_EQ(f.die(1, 3), (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(f.kind, PostludeKind::WaterDeath);
    EXPECT_EQ(f.host.log, (Log{"splash 100 200 0"}));
  }
}

TEST(InfantryDeath, TheExtensionAnimationAppliesOnlyUnderOnyxNearTheGround) {
  struct Case {
    bool onyx;
    std::int32_t height;
    PostludeKind kind;
  };
  // The named animation needs both onyx and a height below 10: at 9 MELT is used, at 10 the
  // animation of value 4 returns. MELT carries the killer's house, DIE4 carries none.
  for (const Case c : {Case{true, 9, PostludeKind::NamedAnim}, Case{true, 10, PostludeKind::KindAnim},
                       Case{false, 0, PostludeKind::KindAnim}}) {
    Fixture f;
    f.add(1, EntityCategory::Infantry, "TROOPER");
    f.host.extension = c.onyx;
    f.host.height = c.height;
    EXPECT_EQ(f.die(1, 4, "MELT"), (std::vector<std::uint64_t>{1})) << c.onyx << " " << c.height;
    EXPECT_EQ(f.kind, c.kind);
    const std::string anim = c.kind == PostludeKind::NamedAnim ? "MELT" : "DIE4";
    const std::string house = c.kind == PostludeKind::NamedAnim ? "Red" : "-";
    EXPECT_EQ(f.host.log, (Log{fmt::format("anim {} {} {}", anim, kAt, house)}));
  }
}

TEST(InfantryDeath, TheDyingInfantryTakesGuardAtOnceUnlessItIsSellingOrDeliberate) {
  constexpr std::int32_t kAttack = 1;
  struct Case {
    std::int32_t current;
    std::int32_t queued;
    std::int32_t after;
  };
  // Attack gives way to Guard, and a queued Attack does not change that. Selling is kept. From the
  // deliberate mission the queued Attack is taken up instead of Guard. In all four rows the queue
  // ends up empty, which is -1.
  for (const Case c :
       {Case{kAttack, -1, infantry_death::kMissionGuard}, Case{kAttack, kAttack, infantry_death::kMissionGuard},
        Case{infantry_death::kMissionSelling, -1, infantry_death::kMissionSelling},
        Case{infantry_death::kMissionDeliberate, kAttack, kAttack}}) {
    Fixture f;
    // A frame other than 0 and a handler state of 7 make the reset visible: both differ from what
    // a fresh mission holds.
    f.world.session.binary_frame = 40;
    auto& e = f.add(1, EntityCategory::Infantry, "TROOPER");
    e.mission.current = c.current;
    e.mission.queued = c.queued;
    e.mission.handler_state = 7;
    // Value 1 plays a sequence and leaves the infantry in the store, so its mission can still be
    // read after the death.
    f.die(1, 1);
    const auto& mission = f.world.substrate.store.get(1)->mission;
    EXPECT_EQ(mission.current, c.after) << c.current << " " << c.queued;
    EXPECT_EQ(mission.queued, -1);
    // The reset is checked just where the mission changed. This covers the deliberate row too,
    // where Attack comes into force on frame 40.
    if (c.after != c.current) {
      EXPECT_EQ(mission.handler_state, 0u);
      EXPECT_EQ(mission.mission_start_frame, 40u);
      EXPECT_EQ(mission.dispatch_timer, sim::timer::CdTimer::started(40, 0));
    }
  }
}

TEST(InfantryDeath, AModeOneCommitUninitsAtOnceAndTheBodyComesFromTheWorldGenerator) {
  Fixture f;
  f.add(1, EntityCategory::Infantry, "TROOPER");
  f.add(2, EntityCategory::Infantry, "ROBOT");
  auto postlude =
      infantry_death::begin_infantry_receiver_death(f.world, 1, 3, std::nullopt, std::nullopt, f.rules, f.host);
  std::vector<std::uint64_t> retire;
  // With mode 1 nothing is handed over for later removal: commit uninits the infantry itself, so
  // retire stays empty and the object is already pending delete.
  sim::world::lifecycle::UninitContext context{.rules = &f.rules, .mode = 1};
  infantry_death::commit(std::move(postlude), f.world, f.rules, retire, context, f.host);
  EXPECT_TRUE(retire.empty());
  EXPECT_TRUE(sim::world::lifecycle::object_is_pending_delete(f.world, 1));

  Fixture g;
  g.add(1, EntityCategory::Infantry, "TROOPER");
  g.add(2, EntityCategory::Infantry, "ROBOT");
  auto expected_rng = g.world.scenario_rng;
  // The body costs one draw of the scenario generator, replayed here on a copy. The remainder
  // picks the entry: an even number gives 1 + 0, so BODY1, and an odd one gives 1 + 1, so BODY2.
  const std::uint32_t drawn = expected_rng.next_u32();
  EXPECT_TRUE(infantry_death::leave_dead_body(g.world, 1, g.rules, g.host));
  EXPECT_EQ(g.host.log, (Log{fmt::format("anim BODY{} {} -", 1 + drawn % 2, kAt)}));
  EXPECT_TRUE(g.world.scenario_rng.same_state_as(expected_rng));
  // No bodies of its own and none general: nothing, and no draw.
  EXPECT_FALSE(infantry_death::leave_dead_body(g.world, 2, g.rules, g.host));
  // Id 9 was never added; a missing object returns false and, like the robot without bodies, must
  // not cost a draw.
  EXPECT_FALSE(infantry_death::leave_dead_body(g.world, 9, g.rules, g.host));
  EXPECT_TRUE(g.world.scenario_rng.same_state_as(expected_rng));
}

struct Explosions final : death_frames::UnitDeathHost {
  Log log;
  void unit_death_explosion(Simulation&, std::uint64_t id) override { log.push_back(fmt::format("explode {}", id)); }
};

TEST(UnitDeath, AVehicleWithDeathFramesDiesWhenItsCounterReachesTheArtsLimit) {
  Fixture f;
  f.add(1, EntityCategory::Unit, "WRECKER");
  f.add(2, EntityCategory::Unit, "ROVER");
  auto& store = f.world.substrate.store;
  EXPECT_EQ(death_frames::defer_unit_death(store, f.world.interner, 2, f.rules), death_frames::Deferral::NotDeferred);
  // The vehicle has no health left. Deferring its death lifts the health back to 1 and starts the
  // counter at 0, so it stays in the world as a dying object.
  store.get_mut(1)->health.current = 0;
  EXPECT_EQ(death_frames::defer_unit_death(store, f.world.interner, 1, f.rules), death_frames::Deferral::DeferredNew);
  EXPECT_EQ(store.get(1)->health.current, 1);
  EXPECT_EQ(store.hot_of(1)->unit_death_counter, 0u);
  *store.unit_death_counter_mut(1) = 1;
  // It is already dying, so the counter of 1 must be kept: starting again from 0 at each further
  // call would drag out the death.
  EXPECT_EQ(death_frames::defer_unit_death(store, f.world.interner, 1, f.rules),
            death_frames::Deferral::DeferredRunning);
  EXPECT_EQ(store.hot_of(1)->unit_death_counter, 1u);

  Explosions host;
  sim::world::lifecycle::UninitContext context{.rules = &f.rules};
  // Not dying: nothing counts.
  EXPECT_FALSE(death_frames::unit_death_count(f.world, 2, context, host));
  // From a counter of 1 and a limit of 2, the first count leaves the wrecker dying and makes no
  // explosion. The second starts at the limit, so the wrecker explodes and becomes pending delete.
  EXPECT_FALSE(death_frames::unit_death_count(f.world, 1, context, host));
  EXPECT_TRUE(host.log.empty());
  EXPECT_TRUE(death_frames::unit_death_count(f.world, 1, context, host));
  EXPECT_EQ(host.log, (Log{"explode 1"}));
  EXPECT_TRUE(sim::world::lifecycle::object_is_pending_delete(f.world, 1));

  // A limit of 0 finishes on the first count.
  Fixture g;
  g.rules.unit_shp_read_states["WRECKER"].max_death_counter = 0;
  g.add(1, EntityCategory::Unit, "WRECKER");
  death_frames::defer_unit_death(g.world.substrate.store, g.world.interner, 1, g.rules);
  sim::world::lifecycle::UninitContext g_context{.rules = &g.rules};
  EXPECT_TRUE(death_frames::unit_death_count(g.world, 1, g_context, host));
}

// Notes the ids but leaves the bodies in the store, which lets the second commit of the test go
// through the same five objects again.
struct Retired final : consequences::Retirement {
  std::vector<std::uint64_t> ids;
  void retire(Simulation&, std::uint64_t id) override { ids.push_back(id); }
};

TEST(DamageConsequences, TheDeadGoThroughTheirDeathStepsAndLeaveInOrder) {
  Fixture f;
  f.add(1, EntityCategory::Structure, "ROVER");
  f.add(2, EntityCategory::Infantry, "TROOPER");
  f.add(3, EntityCategory::Unit, "WRECKER");
  f.add(4, EntityCategory::Infantry, "TROOPER");
  f.add(5, EntityCategory::Unit, "ROVER");
  // The death values decide who leaves: with 5, infantry 2 is replaced by an animation and
  // retired, while infantry 4 with value 1 is not.
  const std::vector<consequences::InfantryDeathFacts> facts = {{.id = 2, .death_value = 5},
                                                               {.id = 4, .death_value = 1}};
  consequences::DamageConsequences dead;
  // Id 6 was never added and has to be skipped. The order of this list is the order in which the
  // bodies leave.
  dead.death.uninit = {1, 2, 3, 4, 5, 6};
  dead.death.building_died = true;
  Retired retired;
  const auto flags = consequences::commit_consequences(
      dead, f.world, f.rules, {.infantry = &f.host, .defer_vehicle_deaths = true, .infantry_facts = facts}, retired,
      nullptr);
  // The trooper of death value 1 plays its sequence; the wrecker keeps
  // dying; an id already gone is passed over.
  EXPECT_EQ(retired.ids, (std::vector<std::uint64_t>{1, 2, 5}));
  EXPECT_EQ(f.host.log, (Log{fmt::format("anim DIE5 {} -", kAt), "Die1 4"}));
  // A counter of 0 shows that the wrecker has begun to die; that is why 3 is missing from the
  // retired ids.
  EXPECT_EQ(f.world.substrate.store.hot_of(3)->unit_death_counter, 0u);
  EXPECT_TRUE(flags.destroyed_structure);
  EXPECT_FALSE(flags.bridge_state_changed);

  // Without deferral and infantry steps every body leaves as it is listed.
  Retired plain;
  // The default options have no infantry host and no deferral, so trooper 4 and the wrecker are
  // retired as well. Id 6 is still passed over.
  EXPECT_EQ(consequences::commit_consequences(dead, f.world, f.rules, {}, plain, nullptr).destroyed_structure, true);
  EXPECT_EQ(plain.ids, (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
}

TEST(DamageConsequences, NothingToCommitTouchesNothing) {
  Fixture f;
  f.add(1, EntityCategory::Unit, "ROVER");
  Retired retired;
  EXPECT_EQ(consequences::commit_consequences({}, f.world, f.rules, {.infantry = &f.host}, retired, nullptr),
            sim::world::object_turn::CommitFlags{});
  EXPECT_TRUE(retired.ids.empty());
  // This host is given no Retirement. Its commit uninits the body itself, which is why the object
  // is pending delete at the end.
  consequences::WorldConsequences host;
  EXPECT_FALSE(host.overlay_changes_pending(f.world));
  EXPECT_FALSE(host.debris_admissions_pending(f.world));
  consequences::DamageConsequences dead;
  dead.death.uninit = {1};
  EXPECT_EQ(host.commit(dead, f.world, f.rules, {}), sim::world::object_turn::CommitFlags{});
  EXPECT_TRUE(sim::world::lifecycle::object_is_pending_delete(f.world, 1));
}

// Logs the calls a stun makes, in their order. slots is what radio_slots answers, so a test
// decides who is in radio contact.
struct FakeStun final : sim::world::lifecycle::StunHost {
  Log log;
  std::vector<std::optional<std::uint64_t>> slots;
  void assign_null_destination(Simulation&, std::uint64_t id) override { log.push_back(fmt::format("null {}", id)); }
  std::optional<std::string> stop_driver(Simulation&, std::uint64_t id) override {
    log.push_back(fmt::format("stop {}", id));
    return std::nullopt;
  }
  void clear_target(Simulation&, std::uint64_t id, bool walking) override {
    // The flag tells two ways of clearing the target apart: a foot object's log reads preflight, a
    // building's reads represented.
    log.push_back(fmt::format("target {} {}", id, walking ? "preflight" : "represented"));
  }
  void clear_spawn_manager_target(Simulation&, std::uint64_t id) override {
    log.push_back(fmt::format("spawn_target {}", id));
  }
  std::vector<std::optional<std::uint64_t>> radio_slots(const Simulation&, std::uint64_t) const override {
    return slots;
  }
  void transmit(Simulation&, std::uint64_t from, std::uint64_t to, std::uint8_t message) override {
    log.push_back(fmt::format("radio {} {} {}", from, to, message));
  }
  void kill_spawns(Simulation&, std::uint64_t id) override { log.push_back(fmt::format("spawns {}", id)); }
  void lifecycle_output(Simulation&, std::uint8_t kind, std::uint64_t value) override {
    log.push_back(fmt::format("output {} {}", kind, value));
  }
};

TEST(Stun, ABuildingLosesTargetRadioAndSpawnsButKeepsItsPathAndDriver) {
  Fixture f;
  auto& building = f.add(1, EntityCategory::Structure, "ROVER");
  building.attack_target.target = sim::combat::attack_target::EntityTarget{9};
  // This path must survive: the stun of a building leaves its directions alone and does not call
  // stop_driver.
  building.navigation.path_replay.directions = {2, 3};
  building.seldom->selection = true;
  FakeStun host;
  // The empty slot in the middle is passed over, so two radio lines follow, carrying message 3 to
  // 7 and then to 8.
  host.slots = {7, std::nullopt, 8};
  sim::world::lifecycle::UninitContext context{.rules = &f.rules, .mode = 1};
  sim::world::lifecycle::stun(f.world, 1, context, host);
  // The target is cleared before the destination, and the spawns are killed after the radio
  // contacts have been told.
  EXPECT_EQ(host.log, (Log{"target 1 represented", "spawn_target 1", "null 1", "radio 1 7 3", "radio 1 8 3", "spawns 1",
                           "output 26 1"}));
  EXPECT_EQ(f.world.substrate.store.get(1)->navigation.path_replay.directions, (std::vector<std::uint8_t>{2, 3}));
  EXPECT_FALSE(f.world.substrate.store.get(1)->seldom->selection);
  // Gone: nothing happens.
  host.log.clear();
  sim::world::lifecycle::stun(f.world, 5, context, host);
  EXPECT_TRUE(host.log.empty());
}

TEST(Stun, AFootObjectEndsItsPathAndStopsAndASwappedLocomotorKeepsItsSpawns) {
  struct Case {
    std::uint16_t cursor;
    bool swapped;
    std::vector<std::uint8_t> path;
    Log log;
  };
  // The path is ended by writing 255 at the cursor. At 1, {2, 3} becomes {2, 255}; at 0 it becomes
  // {255, 3}, with the step behind it left in place. A cursor of 2 is past the last step, so 255
  // is appended: {2, 3, 255}. The destination is cleared twice, once before the driver stops and
  // once after the target is cleared.
  const std::vector<Case> cases = {
      {1, false, {2, 255}, {"null 1", "stop 1", "target 1 preflight", "null 1", "spawns 1"}},
      {2, false, {2, 3, 255}, {"null 1", "stop 1", "target 1 preflight", "null 1", "spawns 1"}},
      {0, true, {255, 3}, {"null 1", "stop 1", "target 1 preflight", "null 1"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    auto& trooper = f.add(1, EntityCategory::Infantry, "TROOPER");
    trooper.locomotor = sim::movement::locomotor::LocomotorState{.kind = rules::locomotor_type::LocomotorKind::Walk};
    trooper.navigation.path_replay.directions = {2, 3};
    trooper.navigation.path_replay.cursor = c.cursor;
    // The swap makes the one difference in the calls: the closing spawns line is missing from that
    // row, while the path is ended as in the others.
    if (c.swapped) trooper.lift.write().swap_active = true;
    FakeStun host;
    sim::world::lifecycle::UninitContext context{.rules = &f.rules, .mode = 1};
    sim::world::lifecycle::stun(f.world, 1, context, host);
    EXPECT_EQ(f.world.substrate.store.get(1)->navigation.path_replay.directions, c.path) << c.cursor;
    EXPECT_EQ(host.log, c.log) << c.cursor;
  }
}

}  // namespace
