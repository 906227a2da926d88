/*
 * Exercises the steps of a crash: foot_crash begins it, fly_crash_fall lowers the object frame by
 * frame, and fly_crash_impact or jumpjet_crash_impact ends it, with smoke and sounds along the
 * way. A test typically builds a World, stores an object in it, sets its state and calls one step
 * with FakeCrashServices. The services that act write a line into a log, so the order of effects
 * is compared as a list of strings; a few of them also change the entity store. Random draws are
 * checked by replaying them on a copy of the scenario generator and comparing the two states.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "path_grid_support.h"
#include "sim/game_entity/crash.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/rng/sim_rng.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "track_marks_support.h"

namespace {

using namespace track_marks_support;
using rules::locomotor_type::LocomotorKind;
using sim::locomotion::runtime_payload::FlyRuntime;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::movement::locomotor::LocomotorState;
using sim::world::frame_effects::FrameEffects;
using sim::world::frame_inputs::FrameInputs;
namespace crash = sim::world::crash;

// The ids appear as bare digits in the expected log lines: "kill 5 by 9" is kPlane killed by
// kKiller.
constexpr std::uint64_t kPlane = 5;
constexpr std::uint64_t kKiller = 9;
constexpr std::uint64_t kContact = 12;

// Records every call in order; answers come from its fields.
class FakeCrashServices final : public crash::CrashServices {
 public:
  std::vector<std::string> log;
  std::vector<crash::KillCargoPassengers> cargo;
  bool initialising = false;
  bool human = true;
  bool hit = true;
  // The record-kill step removes the object.
  bool kill_removes = false;

  util::Result<void> dispatch_object_tag_event(Simulation&, FrameInputs&, std::uint64_t id, std::int32_t event,
                                               std::optional<std::uint64_t> source) override {
    log.push_back(fmt::format("tag {} {} from {}", event, id, source ? std::to_string(*source) : "none"));
    return {};
  }
  util::Result<void> raise_module_fatal_without_damage(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("module fatal {}", id));
    return {};
  }
  util::Result<void> record_the_kill_by_warhead(Simulation& world, FrameInputs&, std::uint64_t id,
                                                std::optional<std::uint64_t> killer) override {
    log.push_back(fmt::format("kill {} by {}", id, killer ? std::to_string(*killer) : "none"));
    if (kill_removes) world.substrate.store.remove(id);
    return {};
  }
  void transmit_radio_message(Simulation&, FrameInputs&, std::uint64_t from, std::uint64_t to,
                              std::uint8_t message) override {
    log.push_back(fmt::format("radio {} {} to {}", message, from, to));
  }
  void foot_stun(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("foot stun {}", id));
  }
  void techno_stun(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("techno stun {}", id));
  }
  void queue_kill_cargo_passengers(Simulation&, const crash::KillCargoPassengers& follow_up) override {
    log.push_back(fmt::format("follow-up {} {}", crash::kKillCargoPassengersKind, follow_up.transport));
    cargo.push_back(follow_up);
  }
  void announce_detach_all(Simulation&, std::uint64_t id) override { log.push_back(fmt::format("detach all {}", id)); }
  bool scenario_initialising(const Simulation&) const override { return initialising; }
  void display_layers_remove(Simulation&, std::uint64_t) override { log.push_back("layers remove"); }
  void unmark_entity_remove(Simulation&, std::uint64_t) override { log.push_back("unmark"); }
  void foot_set_location(Simulation& world, std::uint64_t id, const crash::WorldCoord& at) override {
    log.push_back(fmt::format("locate z {}", at.z));
    // The move is really made, since the fall test reads the height back after each call. The
    // object must still be stored, as the lookup is used unchecked.
    world.substrate.store.get_mut(id)->position.put_location({at.x, at.y, at.z});
  }
  void foot_mark_put(Simulation&, std::uint64_t) override { log.push_back("mark"); }
  void submit_entity_display(Simulation&, std::uint64_t) override { log.push_back("display"); }
  void admit_death_anim(Simulation&, FrameInputs&, std::string_view anim, const crash::WorldCoord& at) override {
    log.push_back(fmt::format("anim {} at {},{},{}", anim, at.x, at.y, at.z));
  }
  void queue_death_weapon_detonation(Simulation&, FrameInputs&, std::uint64_t id, bool overlays) override {
    log.push_back(fmt::format("death weapon {} {}", id, overlays));
  }
  util::Result<void> unit_death_explosion(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("explosion {}", id));
    return {};
  }
  util::Result<bool> falling_damage(Simulation&, FrameInputs&, std::uint64_t id,
                                    const std::optional<std::string>& warhead) override {
    log.push_back(fmt::format("falling {} {}", id, warhead.value_or("none")));
    return hit;
  }
  util::Result<void> uninit_with_context(Simulation& world, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("uninit {}", id));
    // Really removes the object, so code that goes on after the uninit meets an id that is no
    // longer stored.
    world.substrate.store.remove(id);
    return {};
  }
  bool house_is_human_player(const Simulation&, sim::intern::InternedId) const override { return human; }
  void emit_tied_sound(Simulation&, std::uint64_t id, const rules::sound_ini::SoundReference& sound,
                       const crash::WorldCoord& at) override {
    log.push_back(fmt::format("tied {} {} z {}", id,
                              sound == rules::sound_ini::SoundReference::by_name("Whine") ? "Whine" : "?", at.z));
  }
  void end_tied_sound(Simulation&, std::uint64_t id) override { log.push_back(fmt::format("end tied {}", id)); }
};

// Bundles what a crash call needs. Members are built in the order declared, and the initialiser of
// inputs reads rules, so rules has to stand before it.
struct World {
  Simulation world = Simulation::construct({.seed = 7});
  RuleSet rules;
  FakeCrashServices services;
  FrameInputs inputs{.rules = rules, .effects = FrameEffects{}, .tick_ms = 0, .frame_entities = {}};

  // An object of a named type at the lepton place, the height exact.
  GameEntity& add(std::uint64_t id, EntityCategory category, std::int32_t z, std::int32_t health = 100,
                  std::int32_t x = 8 * 256 + 128, std::int32_t y = 8 * 256 + 128) {
    // The default place is the middle of cell (8, 8): 8 * 256 + 128 = 2176 on each axis, where the
    // smoke test expects its animation.
    GameEntity e = object_at(id, category, x, y, z);
    e.health.current = health;
    e.type_ref = world.interner.intern(category == EntityCategory::Aircraft ? "JET" : "TANK");
    world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
    return object(id);
  }
  // Finds the type by name and adds it when it is not there yet, so repeated calls in one test
  // change the same entry. A Strength of 100 lets health values be read as percentages. add() does
  // not call this, so a test that needs the type's rules has to.
  rules::object_type::ObjectType& type(EntityCategory category) {
    const std::string name = category == EntityCategory::Aircraft ? "JET" : "TANK";
    const auto wanted = category == EntityCategory::Aircraft ? ObjectCategory::Aircraft : ObjectCategory::Vehicle;
    for (auto& t : rules.objects) {
      if (t.id == name) return t;
    }
    auto& added = add_type(rules, wanted, name);
    added.role.strength = 100;
    return added;
  }
  void fly(std::uint64_t id) {
    object(id).locomotor = LocomotorState{.kind = LocomotorKind::Fly,
                                          .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Fly, 0)};
  }
  // Needs an id that is still stored; after a step that may remove the object, ask stored() first.
  GameEntity& object(std::uint64_t id) { return *world.substrate.store.get_mut(id); }
  bool stored(std::uint64_t id) const { return world.substrate.store.contains(id); }
};

TEST(Crash, SpinRatesAreRandomFractionsOfTheSpreadInFixedPoint) {
  struct Case {
    std::int32_t r;
    std::uint64_t spread;
    bool floor;
    std::int32_t expected;
  };
  // The bit patterns of the doubles 0.15 and 0.1, the form in which spin_rate takes its spread and
  // its floor.
  constexpr std::uint64_t k015 = 0x3FC3333333333333ull;
  constexpr std::uint64_t k01 = 0x3FB999999999999Aull;
  // 0.1 is cut to 0.099999994 as a single: 6553.6 units; 0.25 at most.
  for (const Case c : {Case{0, k015, true, 6554}, Case{2147483646, k015, true, 16384}, Case{0, k01, false, 0},
                       Case{2147483646, k01, false, 6554}, Case{1073741823, k015, true, 11469}}) {
    // A rate is the draw's share of the spread, plus the floor of 0.1 where asked for, in units of
    // 1/65536. The draw 1073741823 is about half of the range: 0.5 * 0.15 + 0.1 = 0.175, and 0.175
    // * 65536 = 11468.8, rounded to 11469.
    EXPECT_EQ(crash::spin_rate(c.r, c.spread, c.floor, k01), c.expected) << c.r << " " << c.floor;
  }
}

// Not starting is a success that holds false, not an error, both for an object at height 0 and for
// an id that was never stored.
TEST(Crash, NothingHappensToAnObjectOnTheGround) {
  World w;
  w.add(kPlane, EntityCategory::Aircraft, 0);
  const auto before = w.world.scenario_rng;
  auto started = crash::foot_crash(w.world, w.inputs, kPlane, kKiller, w.services);
  ASSERT_TRUE(started);
  EXPECT_FALSE(*started);
  EXPECT_TRUE(w.services.log.empty());
  EXPECT_FALSE(w.object(kPlane).crash.crashing);
  EXPECT_EQ(w.world.scenario_rng.state(), before.state());
  auto absent = crash::foot_crash(w.world, w.inputs, 77, std::nullopt, w.services);
  ASSERT_TRUE(absent);
  EXPECT_FALSE(*absent);
}

TEST(Crash, AKilledAircraftRunsTheBookkeepingThenCrashesAndSpins) {
  World w;
  w.type(EntityCategory::Aircraft);
  w.add(kPlane, EntityCategory::Aircraft, 600);
  // The empty slot before the filled one must be passed over, which leaves a single radio line, to
  // contact 12.
  w.object(kPlane).seldom->radio_contacts.write().slots = {std::nullopt, kContact};
  // Replays on a copy the draws the crash has to make, in their order: the size of the sideways
  // spin, its sign, where 0 means negative, and the size of the forwards spin. Another order or
  // number of draws in the crash would shift the random numbers that follow.
  sim::rng::SimRng expected = w.world.scenario_rng;
  expected.next_range_i32_inclusive(0, 2147483646);
  const bool negative = expected.next_range_i32_inclusive(0, 1) == 0;
  expected.next_range_i32_inclusive(0, 2147483646);

  auto started = crash::foot_crash(w.world, w.inputs, kPlane, kKiller, w.services, {{{4, 2}}});
  ASSERT_TRUE(started);
  EXPECT_TRUE(*started);
  // Event 41 is raised twice, first without a source and then with the killer. The detach comes
  // last, after the cargo follow-up has been queued.
  const std::vector<std::string> steps = {"tag 38 5 from none", "tag 41 5 from none", "tag 41 5 from 9",
                                          "module fatal 5",     "kill 5 by 9",        "radio 3 5 to 12",
                                          "foot stun 5",        "follow-up 88 5",     "detach all 5"};
  EXPECT_EQ(w.services.log, steps);
  ASSERT_EQ(w.services.cargo.size(), 1u);
  EXPECT_EQ(w.services.cargo[0], (crash::KillCargoPassengers{kKiller, kPlane, {{4, 2}}, true}));

  const GameEntity& plane = w.object(kPlane);
  EXPECT_EQ(plane.health.current, 0);
  EXPECT_TRUE(plane.crash.crashing);
  ASSERT_TRUE(plane.rocking);
  const float sideways = std::bit_cast<float>(plane.rocking->vel_sideways.bits());
  const float forwards = std::bit_cast<float>(plane.rocking->vel_forwards.bits());
  EXPECT_EQ(sideways < 0, negative);
  // Sideways is the floor of 0.1 plus up to 0.15, so its size lies between 0.1 and 0.25; forwards
  // has neither floor nor sign and lies between 0 and 0.1. The slack of 1e-4 covers the rounding
  // to 1/65536.
  EXPECT_GE(std::abs(sideways), 0.1f - 1e-4f);
  EXPECT_LE(std::abs(sideways), 0.25f + 1e-4f);
  EXPECT_GE(forwards, 0.0f);
  EXPECT_LE(forwards, 0.1f + 1e-4f);
  EXPECT_EQ(w.world.scenario_rng.state(), expected.state()) << "three draws";
}

TEST(Crash, AnAlreadyDeadOrLiftedObjectKeepsItsHealthButCrashes) {
  {
    World w;
    // With health 0 from the start, the tag events, the fatal module and the kill record are left
    // out, and the log opens with the stun.
    w.add(kPlane, EntityCategory::Aircraft, 600, 0);
    ASSERT_TRUE(crash::foot_crash(w.world, w.inputs, kPlane, std::nullopt, w.services));
    EXPECT_EQ(w.services.log, (std::vector<std::string>{"foot stun 5", "follow-up 88 5", "detach all 5"}));
    EXPECT_TRUE(w.object(kPlane).crash.crashing);
  }
  World w;
  w.add(kPlane, EntityCategory::Unit, 600, 40);
  // The swap marks the object as held: the crash begins, yet its health is not set to 0 as it is
  // for a free aircraft.
  w.object(kPlane).lift.write().swap_active = true;
  ASSERT_TRUE(crash::foot_crash(w.world, w.inputs, kPlane, std::nullopt, w.services));
  EXPECT_EQ(w.object(kPlane).health.current, 40) << "held by a lifting locomotor";
  EXPECT_TRUE(w.object(kPlane).crash.crashing);
  EXPECT_TRUE(w.object(kPlane).rocking) << "still spins";
}

TEST(Crash, NoSpinForInfantryOrWhileTheScenarioIsSetUp) {
  for (const bool infantry : {true, false}) {
    World w;
    // Each pass has one reason against the spin: infantry in a running scenario, then an aircraft
    // while the scenario is set up. The crash itself still starts in both; the rocking and its
    // draws are what is missing.
    w.services.initialising = !infantry;
    w.add(kPlane, infantry ? EntityCategory::Infantry : EntityCategory::Aircraft, 600, 0);
    const auto before = w.world.scenario_rng;
    auto started = crash::foot_crash(w.world, w.inputs, kPlane, std::nullopt, w.services);
    ASSERT_TRUE(started);
    EXPECT_TRUE(*started);
    EXPECT_FALSE(w.object(kPlane).rocking) << infantry;
    EXPECT_EQ(w.world.scenario_rng.state(), before.state()) << infantry;
  }
  World onyx;
  onyx.rules.onyx_plays = true;
  onyx.type(EntityCategory::Aircraft).bound.techno_combat.movement.crash_spin = false;
  onyx.add(kPlane, EntityCategory::Aircraft, 600, 0);
  ASSERT_TRUE(crash::foot_crash(onyx.world, onyx.inputs, kPlane, std::nullopt, onyx.services));
  EXPECT_FALSE(onyx.object(kPlane).rocking) << "an Onyx type without CrashSpin";
}

// The kill step may take the object out of the store. The crash then ends with false and the kill
// is the last line of the log: no stun, follow-up or detach runs on an id that no longer exists.
TEST(Crash, AnObjectRemovedByItsKillDoesNotCrash) {
  World w;
  w.services.kill_removes = true;
  w.add(kPlane, EntityCategory::Aircraft, 600);
  auto started = crash::foot_crash(w.world, w.inputs, kPlane, std::nullopt, w.services);
  ASSERT_TRUE(started);
  EXPECT_FALSE(*started);
  EXPECT_EQ(w.services.log.back(), "kill 5 by none");
}

// Two ways to queue the same kind of follow-up: kill_passengers names the killer and sets the
// flag, onyx_kill_cargo has no killer and leaves the flag off. Neither needs the transport to be
// in the store.
TEST(Crash, KillCargoFollowUpsCarryTheKillerAndTheCrashFlag) {
  World w;
  crash::kill_passengers(w.world, w.services, kPlane, kKiller, {{{1, 2}}});
  crash::onyx_kill_cargo(w.world, w.services, kPlane, {{{3, 4}}});
  ASSERT_EQ(w.services.cargo.size(), 2u);
  EXPECT_EQ(w.services.cargo[0], (crash::KillCargoPassengers{kKiller, kPlane, {{1, 2}}, true}));
  EXPECT_EQ(w.services.cargo[1], (crash::KillCargoPassengers{std::nullopt, kPlane, {{3, 4}}, false}));
}

TEST(Crash, ADeadFlyObjectFallsFasterEachFrameInsideThePlayfield) {
  World w;
  // The fall moves an object just inside the playfield, so the bounds must be set; with these, the
  // default cell (8, 8) lies inside.
  w.world.playfield_bounds = map::playfield::PlayfieldBounds{.base = 10};
  w.world.playfield_size_height = 10;
  w.add(kPlane, EntityCategory::Aircraft, 4, 0);
  w.fly(kPlane);
  // The counter goes up by one and the object drops by the new count: 4 - 1 = 3, then 3 - 2 = 1,
  // then 1 - 3 = -2, which is below the ground, so the third call returns true.
  EXPECT_FALSE(crash::fly_crash_fall(w.world, kPlane, w.services));
  EXPECT_EQ(w.object(kPlane).position.exact_z_leptons, 3);
  EXPECT_FALSE(crash::fly_crash_fall(w.world, kPlane, w.services));
  EXPECT_EQ(w.object(kPlane).position.exact_z_leptons, 1);
  EXPECT_TRUE(crash::fly_crash_fall(w.world, kPlane, w.services)) << "down by 3 reaches the ground";
  EXPECT_EQ(w.object(kPlane).locomotor->runtime_payload.get_if<FlyRuntime>()->fall_counter, 3);
  // These five lines belong to the first call. The object leaves the display layers and is
  // unmarked before it moves, then is marked and shown again at its new height.
  EXPECT_EQ(std::vector<std::string>(w.services.log.begin(), w.services.log.begin() + 5),
            (std::vector<std::string>{"layers remove", "unmark", "locate z 3", "mark", "display"}));

  // Outside the diamond (cell 1,1) the fall is counted but the object stays.
  World outside;
  outside.world.playfield_bounds = map::playfield::PlayfieldBounds{.base = 10};
  outside.world.playfield_size_height = 10;
  outside.add(kPlane, EntityCategory::Aircraft, 50, 0, 1 * 256 + 128, 1 * 256 + 128);
  outside.fly(kPlane);
  EXPECT_FALSE(crash::fly_crash_fall(outside.world, kPlane, outside.services));
  EXPECT_EQ(outside.object(kPlane).position.exact_z_leptons, 50);
  EXPECT_EQ(outside.object(kPlane).locomotor->runtime_payload.get_if<FlyRuntime>()->fall_counter, 1);
  EXPECT_TRUE(outside.services.log.empty());

  // A living object, or one not flying Fly, does not fall.
  World alive;
  alive.add(kPlane, EntityCategory::Aircraft, 50, 10);
  alive.fly(kPlane);
  EXPECT_FALSE(crash::fly_crash_fall(alive.world, kPlane, alive.services));
  World jet;
  jet.add(kPlane, EntityCategory::Aircraft, 50, 0);
  EXPECT_FALSE(crash::fly_crash_fall(jet.world, kPlane, jet.services));
  EXPECT_TRUE(jet.services.log.empty());
}

// Health counts as a share of the Strength of 100. At exactly 0.25 there is no draw; at 0.24 the
// chance is 10 in 100, at health 0 it is 80 in 100. Under onyx_plays a type without an animation
// of its own makes no smoke and costs no draw, however low its health.
TEST(Crash, SmokeBehindAnAircraftBelowConditionRed) {
  struct Case {
    std::int32_t health;
    bool onyx;
    bool smoke_anim;
    std::int32_t chance;  // 0: no draw
  };
  for (const Case c : {Case{25, false, false, 0}, Case{24, false, false, 10}, Case{0, false, false, 80},
                       Case{10, true, false, 0}, Case{10, true, true, 10}, Case{0, true, true, 80}}) {
    World w;
    w.rules.onyx_plays = c.onyx;
    w.rules.general.condition_red = util::native_x87::NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(0.25));
    if (c.smoke_anim) w.type(EntityCategory::Aircraft).bound.techno_combat.damage.smoke_anim = "PUFF";
    w.type(EntityCategory::Aircraft);
    w.add(kPlane, EntityCategory::Aircraft, 300, c.health);
    sim::rng::SimRng expected = w.world.scenario_rng;
    // The short circuit matters: with a chance of 0 the copy must not advance, because the crash
    // code must not draw either. A draw from 0 to 99 below the chance is a hit, so a chance of 10
    // is met by 0 to 9.
    const bool drawn = c.chance != 0 && expected.next_range_i32_inclusive(0, 99) < c.chance;

    crash::aircraft_crash_smoke(w.world, w.inputs, kPlane, w.services);
    EXPECT_EQ(w.world.scenario_rng.state(), expected.state()) << c.health;
    if (drawn) {
      ASSERT_EQ(w.services.log.size(), 1u) << c.health;
      EXPECT_EQ(w.services.log[0], fmt::format("anim {} at 2176,2176,300", c.onyx ? "PUFF" : "SGRYSMK1"));
    } else {
      EXPECT_TRUE(w.services.log.empty()) << c.health;
    }
  }
}

TEST(Crash, FlyImpactPlaysTheWaterOrLandSoundAndRemovesTheObject) {
  struct Case {
    bool water;
    bool own_sound;
    const char* expected;
  };
  for (const Case c : {Case{true, true, "Splash"}, Case{true, false, "SplashAll"}, Case{false, true, "Thud"},
                       Case{false, false, "ThudAll"}}) {
    World w;
    auto cells = path_grid_support::open_cells(16, 16);
    if (c.water) {
      for (auto& cell : cells) cell.land_type = 2;
    }
    w.world.install_resolved_terrain_for_new_map(
        map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(16, 16, std::move(cells)));
    w.rules.general.impact_water_sound = "SplashAll";
    w.rules.general.impact_land_sound = "ThudAll";
    // A sound on the type wins over the general one, which is the fallback when the type has none.
    if (c.own_sound) {
      w.type(EntityCategory::Aircraft).behaviour.impact_water_sound = "Splash";
      w.type(EntityCategory::Aircraft).behaviour.impact_land_sound = "Thud";
    }
    w.type(EntityCategory::Aircraft);
    w.add(kPlane, EntityCategory::Aircraft, 300, 0);
    // The true passed here comes back as the last word of the death weapon line. The weapon is
    // queued before the uninit, while the object still exists.
    ASSERT_TRUE(crash::fly_crash_impact(w.world, w.inputs, kPlane, true, w.services));
    EXPECT_EQ(w.services.log, (std::vector<std::string>{"death weapon 5 true", "uninit 5"}));
    ASSERT_EQ(w.world.sound_events.events().size(), 1u);
    EXPECT_EQ(w.world.sound_events.events()[0].sound, rules::sound_ini::SoundReference::by_name(c.expected));
    EXPECT_EQ(w.world.sound_events.events()[0].height, 0) << "set down on the ground first";
    EXPECT_FALSE(w.stored(kPlane));
  }
}

TEST(Crash, JumpjetImpactByCategoryAndType) {
  struct Case {
    EntityCategory category;
    bool swap;
    bool crashable;
    bool balloon;
    std::vector<std::string> log;
    bool hit;
  };
  // An aircraft takes falling damage with the C4 warhead when swapped; otherwise nothing happens
  // to it. A crashable unit explodes, or with balloon hover fires its death weapon, and is removed
  // either way. A unit that is not crashable takes falling damage with the crush warhead when
  // swapped, otherwise nothing.
  const std::vector<Case> cases = {
      {EntityCategory::Aircraft, true, true, false, {"falling 5 C4"}, true},
      {EntityCategory::Aircraft, false, true, false, {}, false},
      {EntityCategory::Unit, false, true, false, {"explosion 5", "uninit 5"}, false},
      {EntityCategory::Unit, true, true, true, {"death weapon 5 false", "uninit 5"}, false},
      {EntityCategory::Unit, true, false, false, {"falling 5 CRUSH"}, true},
      {EntityCategory::Unit, false, false, false, {}, false},
  };
  for (const Case& c : cases) {
    World w;
    const auto& rows = rules::rules_type_references::kPointers;
    const std::pair<std::string_view, std::string> warheads[] = {{"C4Warhead", "C4"}, {"CrushWarhead", "CRUSH"}};
    // The pointers are kept in the order of kPointers, so the position of a key there is the index
    // for its name. The key must exist in that table for the index to be valid.
    for (const auto& [key, name] : warheads) {
      const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.key == key; });
      w.rules.type_references.pointers[static_cast<std::size_t>(row - rows.begin())] = name;
    }
    auto& type = w.type(c.category);
    type.movement.crashable = c.crashable;
    type.movement.balloon_hover = c.balloon;
    w.add(kPlane, c.category, 300, 0);
    w.object(kPlane).lift.write().swap_active = c.swap;
    // The impact has to clear this mark wherever the object survives, also in the rows where
    // nothing else happens to it.
    w.object(kPlane).seldom->drop_credit.manipulated_by = kKiller;
    auto hit = crash::jumpjet_crash_impact(w.world, w.inputs, kPlane, false, w.services);
    ASSERT_TRUE(hit);
    EXPECT_EQ(*hit, c.hit) << static_cast<int>(c.category) << c.swap << c.crashable;
    EXPECT_EQ(w.services.log, c.log) << static_cast<int>(c.category) << c.swap << c.crashable;
    if (w.stored(kPlane)) {
      EXPECT_FALSE(w.object(kPlane).seldom->drop_credit.manipulated_by);
    }
  }
}

// The start of a crash is found by comparing crash.crashing with crash.seen. The second call finds
// both set and stays silent, so two calls leave one set of lines.
TEST(Crash, CrashSoundsOnceWhenTheCrashBegins) {
  struct Case {
    bool human;
    bool suppressed;
    std::vector<std::string> log;
    bool voice;
  };
  // The voice is for a human house alone, while the crashing sound is heard for either. With
  // npatch_plays set both are dropped, but the tied sound is still ended.
  const std::vector<Case> cases = {
      {true, false, {"end tied 5", "tied 5 Whine z 300"}, true},
      {false, false, {"end tied 5", "tied 5 Whine z 300"}, false},
      {true, true, {"end tied 5"}, false},
  };
  for (const Case& c : cases) {
    World w;
    w.services.human = c.human;
    w.rules.npatch_plays = c.suppressed;
    auto& type = w.type(EntityCategory::Aircraft);
    type.behaviour.voice_crashing = "Mayday";
    type.behaviour.crashing_sound = "Whine";
    w.add(kPlane, EntityCategory::Aircraft, 300, 0);
    w.object(kPlane).seldom->drop_credit.being_manipulated = true;
    w.object(kPlane).crash.crashing = true;
    crash::crash_edge_sounds(w.world, w.inputs, kPlane, w.services);
    crash::crash_edge_sounds(w.world, w.inputs, kPlane, w.services);
    EXPECT_EQ(w.services.log, c.log) << "once, for " << c.human << c.suppressed;
    EXPECT_EQ(w.world.sound_events.events().size(), c.voice ? 1u : 0u);
    if (c.voice) {
      EXPECT_EQ(w.world.sound_events.events()[0].sound, rules::sound_ini::SoundReference::by_name("Mayday"));
    }
    EXPECT_TRUE(w.object(kPlane).crash.seen);
  }
  World cleared;
  cleared.add(kPlane, EntityCategory::Aircraft, 300, 0);
  // The opposite edge: seen is set but the object is not crashing. The tied sound is ended and
  // seen is cleared, which makes the object ready to sound again at a new crash.
  cleared.object(kPlane).crash.seen = true;
  crash::crash_edge_sounds(cleared.world, cleared.inputs, kPlane, cleared.services);
  EXPECT_EQ(cleared.services.log, (std::vector<std::string>{"end tied 5"})) << "no move sound holds it";
  EXPECT_FALSE(cleared.object(kPlane).crash.seen);
}

}  // namespace
