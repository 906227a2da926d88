/*
 * Drives the chrono warp state machine of one object from the order through charge, warp-out,
 * landing and cool-down, and checks the helpers around it for sounds, landing validation and
 * occupation marks. World joins a small Simulation with rules and FakeServices, whose callbacks
 * write lines to one log, so a test checks the order of side effects by comparing that log. Queued
 * damage goes to a separate kills list. A test first adds entities and, where needed, a ready-made
 * locomotor state, then sets the frame by hand and calls order or step.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "movement_neighbours_fake.h"
#include "path_grid_support.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/locomotion/jumpjet_movement.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/world/substrate.h"
#include "sim/world_movers/chrono_warp.h"
#include "track_marks_support.h"

namespace {

using namespace track_marks_support;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using rules::locomotor_type::LocomotorKind;
using rules::locomotor_type::MovementZone;
using rules::locomotor_type::SpeedType;
using sim::components::DriveCoord;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::locomotion::teleport_movement::TeleportPhase;
using sim::locomotion::teleport_movement::TeleportRuntime;
using sim::locomotion::teleport_movement::TeleportState;
using sim::movement::locomotor::LocomotorState;
using sim::timer::CdTimer;
using sim::world::frame_effects::FrameEffects;
using sim::world::frame_hosts::StepResult;
using sim::world::frame_inputs::FrameInputs;
namespace cw = sim::world::chrono_warp;
namespace tp = sim::locomotion::teleport_process;

constexpr std::uint64_t kActor = 5;
constexpr std::uint64_t kOther = 6;
constexpr std::int32_t kWaterTile = 500;
constexpr std::int32_t kLandTile = 1000;

// Gives the middle of a cell in leptons at height 0: centre(1, 1) is (384, 384, 0).
DriveCoord centre(std::int32_t x, std::int32_t y) { return {x * 256 + 128, y * 256 + 128, 0}; }

// Records the warp-out animations; every other answer is neutral.
class FakeTeleportHost final : public sim::world::movement_wiring::QuietTeleportHost {
 public:
  std::vector<std::string>* log = nullptr;
  // The position arrives in cells, not leptons. The unnamed arguments are left out of the log, so
  // no test here checks them.
  util::Result<void> spawn_anim(std::string_view name, std::int16_t x, std::int16_t y, std::int32_t, std::int32_t,
                                std::uint8_t) override {
    log->push_back(fmt::format("anim {} {},{}", name, x, y));
    return {};
  }
};

class FakeInvulnerable final : public sim::movement::bump_crush::CrushHost {
 public:
  std::vector<std::uint64_t> ids;
  bool is_allied(sim::intern::InternedId, sim::intern::InternedId) const override { return false; }
  // Protection depends only on the ids a test has listed, whatever the entity's own state.
  bool invulnerable(const GameEntity& e, std::int32_t) const override {
    return std::find(ids.begin(), ids.end(), e.stable_id) != ids.end();
  }
  bool is_open_gate(std::uint64_t) const override { return false; }
};

// Answers both the mark services and the warp services. The plain fields are answers that a test
// sets before it acts, while most callbacks only log their name and target, so the entity changes
// just where the code under test changes it or where a callback here does so itself.
class FakeServices final : public FakeMarkServices, public cw::ChronoWarpServices {
 public:
  std::vector<std::string> log;
  FakeTeleportHost teleport;
  FakeInvulnerable invulnerables;
  // The answer of mover_can_enter. The default 0 lets an object stay where it landed; tests put in
  // cw::kNoEntry for a refusal or a failure for an error.
  util::Result<std::int32_t> entry = 0;
  bool arrival_flag = true;
  bool finds_target = false;
  bool powered_center = false;
  std::optional<std::pair<std::int32_t, std::int32_t>> nearby;

  // The host writes through a raw pointer to this object's own log. A copy of FakeServices would
  // hold a host that still writes to the log of the original, so keep the object in place.
  FakeServices() { teleport.log = &log; }

  const sim::movement::bump_crush::CrushHost& crush_host() const override { return invulnerables; }
  const sim::pathfinding::core::PathGrid* bridges() const override { return nullptr; }
  void mark_all_occupation_bits(Simulation&, std::uint64_t, bool mark) override {
    log.push_back(mark ? "mark all" : "unmark all");
  }
  void foot_mark_remove(Simulation&, std::uint64_t) override { log.push_back("remove marks"); }
  util::Result<void> assign_destination_cell(Simulation&, FrameInputs&, std::uint64_t, std::int16_t x,
                                             std::int16_t y) override {
    log.push_back(fmt::format("destination {},{}", x, y));
    return {};
  }
  util::Result<void> foot_force_immediate_destination(Simulation&, FrameInputs&, std::uint64_t,
                                                      const DriveCoord& at) override {
    log.push_back(fmt::format("immediate {},{}", at.x, at.y));
    return {};
  }
  void force_track(Simulation&, FrameInputs&, std::uint64_t, const DriveCoord& at) override {
    log.push_back(fmt::format("track {},{},{}", at.x, at.y, at.z));
  }
  void assign_null_destination(Simulation&, FrameInputs&, std::uint64_t) override { log.push_back("null"); }
  tp::TeleportHost& teleport_host(Simulation&, FrameInputs&) override { return teleport; }
  StepResult<bool> per_cell_process(Simulation&, FrameInputs&, std::uint64_t) override {
    log.push_back("arrival");
    return arrival_flag;
  }
  // Really moves the entity, at height 0, and logs nothing. A landing made through it therefore
  // shows in the entity's position and not in the log.
  void foot_set_location_marked(Simulation& world, std::uint64_t id, std::int32_t x, std::int32_t y) override {
    world.substrate.store.get_mut(id)->position.put_location({x, y, 0});
  }
  void techno_mark_after_object(Simulation&, std::uint64_t) override {}
  void foot_place_down(Simulation&, std::uint64_t) override {}
  std::optional<bool> chronoshift_crushable(const Simulation&, std::uint64_t) const override { return true; }
  std::optional<std::pair<std::int32_t, std::int32_t>> nearby_passable_cell(const Simulation&, std::int32_t,
                                                                            std::int32_t, std::uint32_t,
                                                                            tp::TypeMovement, bool) const override {
    return nearby;
  }
  // The kills list doubles as the count of queued follow-ups, so a queued hit raises it and work
  // that must wait behind that hit can be told apart.
  std::size_t follow_up_count(const Simulation&) const override { return kills.size(); }
  // Only records the hit: the victim keeps its health and its place. The warhead appears under its
  // interned name, so the rules' Boom is logged as BOOM.
  void queue_damage(Simulation& world, std::uint64_t victim, std::int32_t damage,
                    sim::intern::InternedId warhead) override {
    kills.push_back(fmt::format("c4 {} {} {}", victim, damage, world.interner.name(warhead)));
  }
  void queue_chrono_walk(Simulation&, const cw::ChronoOccupantWalk&) override { log.push_back("walk later"); }
  void shorten_passive_scan_timer(Simulation&, std::uint64_t) override { log.push_back("scan soon"); }
  bool passive_target_acquire(Simulation&, FrameInputs&, std::uint64_t) override {
    log.push_back("acquire");
    return finds_target;
  }
  void enter_idle_mode(Simulation&, FrameInputs&, std::uint64_t) override { log.push_back("idle"); }
  bool has_powered_center(const Simulation&, sim::intern::InternedId) const override { return powered_center; }
  util::Result<std::int32_t> mover_can_enter(Simulation&, std::uint64_t, std::int32_t x, std::int32_t y) override {
    log.push_back(fmt::format("can enter {},{}", x, y));
    return entry;
  }
  void begin_living_ship_sinking(Simulation&, FrameInputs&, std::uint64_t id, bool announce) override {
    log.push_back(fmt::format("sink {} announce {}", id, announce));
  }
  util::Result<void> free_slaves_retaining_storage(Simulation&, FrameInputs&, std::uint64_t,
                                                   std::optional<std::uint64_t> by,
                                                   std::optional<sim::intern::InternedId>) override {
    log.push_back(fmt::format("free slaves by {}", by.value_or(0)));
    // The failure is deliberate. Validation must swallow it, as the sinking cases still expect a
    // successful result and, where it applies, the kill credit after this line.
    return util::fail("no slaves");
  }
  void record_manipulated_kill(Simulation&, FrameInputs&, std::uint64_t victim, std::uint64_t holder) override {
    log.push_back(fmt::format("credit kill {} via {}", victim, holder));
  }

  std::vector<std::string> kills;
};

struct World {
  Simulation world = Simulation::construct({.seed = 7});
  RuleSet rules;
  FakeServices services;
  // Members are initialised in the order they are declared, so rules must stay above inputs. Later
  // edits to rules are seen through inputs, which the sound test relies on when it resets the
  // rules' sound.
  FrameInputs inputs{.rules = rules, .effects = FrameEffects{}, .tick_ms = 0, .frame_entities = {}};

  // An 8 x 8 map; cell (3, 3) is open water, (4, 3) a bridge over water,
  // (5, 3) a road.
  explicit World(bool map = true) {
    add_c4_warhead(rules, "Boom");
    // The pointers are addressed by position in kPointers, so the index is looked up by key
    // instead of being written as a number. The key has to be in the table for the index to be
    // valid.
    const auto& rows = rules::rules_type_references::kPointers;
    const auto row = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.key == "WarpOut"; });
    rules.type_references.pointers[static_cast<std::size_t>(row - rows.begin())] = "WarpOut";
    rules.general.chrono_in_sound = "WarpIn";
    rules.general.chrono_out_sound = "WarpAway";
    // Without a map the rules are still filled in, so an order fails for its missing cells and for
    // no other reason.
    if (!map) return;
    ResolvedTerrainGrid grid = path_grid_support::grid_from_rows(std::vector<std::string_view>(8, "........"));
    grid.water_tiles.water_base = kWaterTile;
    grid.water_tiles.shore = kWaterTile + 100;
    // Land tiles lie past every water range (an unset range starts at -1).
    for (std::size_t i = 0; i < 64; ++i) grid.cells.at_mut(i).final_tile_index = kLandTile;
    // Rows are 8 cells wide, so index 3 * 8 + x is the cell (x, 3). The validation tests pick
    // their surroundings by choosing x in this row.
    for (const std::size_t x : {3, 4}) {
      auto& cell = grid.cells.at_mut(3 * 8 + x);
      cell.land_type = cw::kLandWater;
      cell.final_tile_index = kWaterTile;
    }
    // The land type stays water, so this flag alone separates the bridge cell (4, 3) from the open
    // water at (3, 3).
    grid.cells.at_mut(3 * 8 + 4).bridge_facts.raw_flags = 0x100;
    grid.cells.at_mut(3 * 8 + 5).land_type = cw::kLandRoad;
    world.install_resolved_terrain_for_new_map(std::move(grid));
  }

  rules::object_type::ObjectType& type(const std::string& name, ObjectCategory category) {
    return add_type(rules, category, name);
  }

  // Gives each entity a Drive locomotor; tests that begin inside a warp replace it afterwards. A
  // type name is only interned here, so the type itself has to be registered through type() for
  // its rules to be found.
  GameEntity& add(std::uint64_t id, EntityCategory category, DriveCoord at, const std::string& type_name = "") {
    GameEntity e = object_at(id, category, at.x, at.y, at.z);
    e.locomotor = LocomotorState{.kind = LocomotorKind::Drive,
                                 .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Drive, 0)};
    if (!type_name.empty()) e.type_ref = world.interner.intern(type_name);
    world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
    return *world.substrate.store.get_mut(id);
  }

  GameEntity& entity(std::uint64_t id = kActor) { return *world.substrate.store.get_mut(id); }
  cw::ChronoWarp* warp(std::uint64_t id = kActor) { return cw::chrono_warp_mut(world.substrate, id); }
  void at_frame(std::uint32_t frame) { world.session.binary_frame = frame; }

  util::Result<bool> order(DriveCoord to, std::uint64_t id = kActor) {
    return cw::foot_chrono_warp_to(world, inputs, services, id, to);
  }
  StepResult<bool> step(std::uint64_t id = kActor) { return cw::process_chrono_warp(world, inputs, services, id); }

  // Sounds are read from the simulation's own event list and not from the service log, so their
  // order relative to logged callbacks is not checked.
  std::vector<std::string> sounds() const {
    std::vector<std::string> out;
    for (const auto& event : world.sound_events.events()) {
      out.push_back(fmt::format("{} at {},{} z {}", std::get<std::string>(event.sound.value), event.cell_x,
                                event.cell_y, event.height));
    }
    return out;
  }
};

// Builds a record that is already in a given state, which lets a test enter the machine halfway.
// The timer and destination keep their defaults, so a test that needs a landing cell has to set
// it.
cw::ChronoWarp chrono_at(std::uint8_t state, std::uint8_t pending = 0, bool latched = false, bool warping_in = false) {
  cw::ChronoWarp warp;
  warp.state = state;
  warp.pending_state = pending;
  warp.latched = latched;
  warp.warping_in = warping_in;
  return warp;
}

TeleportState delay_of(CdTimer timer) {
  TeleportState warp;
  warp.phase = TeleportPhase::ChronoDelay;
  warp.delay_timer = timer;
  return warp;
}

// The chrono record and the plain teleport delay are separate optionals, so a runtime can carry
// either one, both or neither.
TeleportRuntime teleport_with(std::optional<cw::ChronoWarp> chrono, std::optional<TeleportState> warp = {}) {
  TeleportRuntime runtime;
  runtime.chrono = chrono;
  runtime.warp = warp;
  return runtime;
}

LocomotorState teleport_state_of(TeleportRuntime runtime) {
  // The payload is created for the Teleport kind first, so that get_if finds a TeleportRuntime to
  // overwrite.
  LocomotorState state{.kind = LocomotorKind::Teleport,
                       .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Teleport, 0)};
  *state.runtime_payload.get_if<TeleportRuntime>() = std::move(runtime);
  return state;
}

TEST(ChronoWarpAccessors, FindTheFirstTeleportRuntimeDownThePiggybackChain) {
  World w;
  GameEntity& e = w.add(kActor, EntityCategory::Unit, centre(1, 1));
  EXPECT_EQ(cw::chrono_warp(e), nullptr);
  EXPECT_FALSE(cw::chrono_warp_latch(e));

  // A stashed teleport runtime below an active one without a chrono record.
  LocomotorState below = teleport_state_of(teleport_with(chrono_at(3, 0, true)));
  LocomotorState top = teleport_state_of(teleport_with(std::nullopt, delay_of(CdTimer{})));
  top.piggyback = sim::movement::locomotor::StashedLocomotor(std::move(below));
  e.locomotor = std::move(top);
  ASSERT_NE(cw::chrono_warp(e), nullptr);
  // The two searches stop at different levels: state 3 comes from the stashed runtime because the
  // top one has no chrono record, while the delay checked below comes from the top one.
  EXPECT_EQ(cw::chrono_warp(e)->state, 3);
  EXPECT_TRUE(cw::chrono_warp_latch(e));
  ASSERT_NE(cw::teleport_state(e), nullptr);
  EXPECT_EQ(cw::teleport_state(e)->phase, TeleportPhase::ChronoDelay);
  // Lookup by entity and lookup by id must reach the same record, since changes made through one
  // have to be visible through the other. An unknown id gives null.
  EXPECT_EQ(cw::chrono_warp_mut(w.world.substrate, kActor), cw::chrono_warp_mut(e));
  EXPECT_EQ(cw::chrono_warp_mut(w.world.substrate, 99), nullptr);
}

TEST(ChronoWarpOrder, RefusesObjectsAlreadyWarpingOrProtected) {
  struct Case {
    std::string name;
    void (*setup)(World&);
  };
  const std::vector<Case> cases = {
      {"latched during the charge",
       [](World& w) { w.entity().locomotor = teleport_state_of(teleport_with(chrono_at(0, 0, true))); }},
      {"arriving",
       [](World& w) { w.entity().locomotor = teleport_state_of(teleport_with(chrono_at(0, 0, false, true))); }},
      {"being warped out", [](World& w) { w.entity().being_warped_out = true; }},
      {"teleport delay running",
       [](World& w) {
         // A delay that starts at frame 0 with length 1 is still running at frame 0.
         w.entity().locomotor = teleport_state_of(teleport_with(std::nullopt, delay_of(CdTimer{0, 1})));
       }},
      {"invulnerable", [](World& w) { w.services.invulnerables.ids.push_back(kActor); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    w.add(kActor, EntityCategory::Unit, centre(1, 1));
    c.setup(w);
    const auto answer = w.order(centre(6, 6));
    ASSERT_TRUE(answer.has_value());
    // A refusal is a plain false and not an error. The empty log shows that it is decided before
    // any mark is lifted or destination assigned.
    EXPECT_FALSE(*answer);
    EXPECT_TRUE(w.services.log.empty());
  }
}

TEST(ChronoWarpOrder, ErrorsNameWhatIsMissing) {
  {
    World w;
    EXPECT_EQ(w.order(centre(1, 1)).error().message(), "ChronoWarpTo missing actor");
  }
  {
    World w;
    w.add(kActor, EntityCategory::Unit, centre(1, 1)).locomotor.reset();
    EXPECT_EQ(w.order(centre(1, 1)).error().message(), "ChronoWarpTo actor has no locomotor");
  }
  {
    World w(false);
    w.add(kActor, EntityCategory::Unit, centre(1, 1));
    EXPECT_EQ(w.order(centre(1, 1)).error().message(), "ChronoWarpTo needs map cells");
    // The failed order must leave no half-made warp on the unit.
    EXPECT_EQ(cw::chrono_warp(w.entity()), nullptr);
  }
}

TEST(ChronoWarpOrder, StacksALatchedWarpOverTheUnitsLocomotor) {
  World w;
  w.at_frame(40);
  w.add(kActor, EntityCategory::Unit, centre(1, 1));
  // A bridge cell lands on the deck: 416 above the ground.
  const DriveCoord to = centre(4, 3);
  ASSERT_EQ(w.order(to), true);
  // The marks come off before the unit is sent anywhere. The destination is assigned again after
  // the null assignment, so that the unit ends up with its target cell and not with none.
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"remove marks", fmt::format("track {},{},416", to.x, to.y),
                                                      "destination 4,3", "null", "destination 4,3"}));
  const GameEntity& e = w.entity();
  EXPECT_EQ(e.locomotor->kind, LocomotorKind::Teleport);
  ASSERT_TRUE(e.locomotor->piggyback);
  EXPECT_EQ(e.locomotor->piggyback->kind, LocomotorKind::Drive);
  // The timer starts at the frame of the order with length 0, so the first step can act at once;
  // the real charge is set only there. The destination keeps the deck height of 416 and not the 0
  // that was asked for.
  const cw::ChronoWarp expected{.state = 0,
                                .pending_state = 0,
                                .timer = CdTimer{40, 0},
                                .destination = {to.x, to.y, 416},
                                .latched = true,
                                .warped_out = false,
                                .warping_in = false};
  EXPECT_EQ(*cw::chrono_warp(e), expected);
  // A second order is refused while latched.
  EXPECT_EQ(w.order(centre(6, 6)), false);
}

TEST(ChronoWarpOrder, InfantryWalkToTheirDestinationFirst) {
  World w;
  w.add(kActor, EntityCategory::Infantry, centre(1, 1));
  const DriveCoord to = centre(6, 2);
  ASSERT_EQ(w.order(to), true);
  // Infantry take another path than vehicles: the occupation bits are lifted first and set again
  // last, with an immediate move between them, and no track is forced.
  EXPECT_EQ(w.services.log,
            (std::vector<std::string>{"unmark all", "destination 6,2", fmt::format("immediate {},{}", to.x, to.y),
                                      "destination 6,2", "mark all"}));
}

// Runs a warped unit from the order to the end of the machine.
TEST(ChronoWarpMachine, ChargesWarpsLandsCoolsDownAndFinishes) {
  World w;
  w.type("Tank", ObjectCategory::Vehicle);
  // This delay becomes the length of the cool-down: arrival at frame 80 sets the timer to {80,
  // 30}, which is over at 110.
  w.add(kActor, EntityCategory::Unit, centre(1, 1), "Tank").seldom->chrono_warp_delay = 30;
  // Set so that the arrival below can be seen to clear it.
  w.entity().seldom->drop_credit.manipulated_by = kOther;
  w.at_frame(10);
  ASSERT_EQ(w.order(centre(6, 5)), true);
  w.services.log.clear();

  // State 0 starts the 60-frame charge.
  ASSERT_EQ(w.step(), false);
  EXPECT_EQ(w.warp()->state, 1);
  EXPECT_EQ(w.warp()->timer, (CdTimer{10, cw::kChargeFrames}));
  EXPECT_EQ(w.entity().being_warped_out, true);
  // The charge began at 10 and lasts 60 frames, so it still runs at 69 and is over at 70.
  w.at_frame(69);
  ASSERT_EQ(w.step(), false);
  EXPECT_EQ(w.warp()->state, 1);
  w.at_frame(70);
  ASSERT_EQ(w.step(), false);
  EXPECT_EQ(w.warp()->state, 2);
  // The unit looks for a target when the charge ends and goes idle only because finds_target is
  // false.
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"scan soon", "acquire", "idle"}));
  w.services.log.clear();

  // Warp out: the empty landing cell is free at once.
  ASSERT_EQ(w.step(), false);
  // State 3 is the wait for a blocked landing cell, so an empty cell leads from 2 straight to 4.
  EXPECT_EQ(w.warp()->state, 4);
  // The latch is dropped and warping_in set in the same step. Since either one makes an order
  // fail, there is no gap between leaving and arriving in which a second order could slip in.
  EXPECT_FALSE(w.warp()->latched);
  EXPECT_TRUE(w.warp()->warping_in);
  EXPECT_EQ(w.entity().being_warped_out, false);
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"anim WARPOUT 1,1", "remove marks"}));
  ASSERT_EQ(w.step(), false);
  EXPECT_EQ(w.warp()->state, 5);
  EXPECT_EQ(w.entity().position.rx, 6);
  EXPECT_EQ(w.entity().position.ry, 5);
  w.services.log.clear();

  // Arrival: validation, the per-cell arrival, the cool-down.
  w.at_frame(80);
  // The only step of this run that answers true; the steps before and after the arrival answer
  // false.
  ASSERT_EQ(w.step(), true);
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"can enter 6,5", "arrival", "null", "anim WARPOUT 6,5"}));
  EXPECT_EQ(w.warp()->state, 6);
  EXPECT_EQ(w.warp()->timer, (CdTimer{80, 30}));
  EXPECT_FALSE(w.entity().seldom->drop_credit.manipulated_by);
  // The sound list is not cleared between steps, so it holds the warp-out at the old cell followed
  // by the warp-in at the new one.
  EXPECT_EQ(w.sounds(), (std::vector<std::string>{"WARPAWAY at 1,1 z 0", "WARPIN at 6,5 z 0"}));
  w.services.log.clear();

  w.at_frame(110);
  ASSERT_EQ(w.step(), false);
  EXPECT_EQ(w.warp()->state, 7);
  EXPECT_FALSE(w.warp()->warping_in);
  // The last step removes the chrono record but leaves the Teleport runtime on the unit, which is
  // why the check below can still reach it.
  ASSERT_EQ(w.step(), false);
  EXPECT_EQ(cw::chrono_warp(w.entity()), nullptr);
  EXPECT_FALSE(w.entity().locomotor->runtime_payload.get_if<TeleportRuntime>()->requested);
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"scan soon", "acquire", "idle", "null"}));
}

TEST(ChronoWarpMachine, OccupiedLandingWaitsOrMovesOver) {
  // A building on the landing cell moves the destination to the nearby
  // passable cell and leaves the warp waiting in state 3.
  {
    World w;
    w.type("Tank", ObjectCategory::Vehicle);
    w.add(kActor, EntityCategory::Unit, centre(1, 1), "Tank");
    w.add(kOther, EntityCategory::Structure, centre(6, 5));
    // Enters at state 2 without an order, so the destination has to be written into the record by
    // hand.
    w.entity().locomotor = teleport_state_of(teleport_with(chrono_at(2)));
    w.warp()->destination = centre(6, 5);
    w.services.listed = {{kOther, false}};
    w.services.nearby = std::pair{7, 6};
    ASSERT_EQ(w.step(), false);
    EXPECT_EQ(w.warp()->state, 3);
    EXPECT_EQ(w.warp()->destination, centre(7, 6));
  }
  // A vehicle there is killed; the walk waits behind the kill.
  {
    World w;
    w.type("Tank", ObjectCategory::Vehicle).role.strength = 70;
    w.add(kActor, EntityCategory::Unit, centre(1, 1), "Tank");
    w.add(kOther, EntityCategory::Unit, centre(6, 5), "Tank");
    // Enters at state 3, so the occupant is met on a retry. The damage equals the strength of 70
    // from the victim's type, and the state stays at 3 because the landing has to be tried again
    // later.
    w.entity().locomotor = teleport_state_of(teleport_with(chrono_at(3)));
    w.warp()->destination = centre(6, 5);
    w.services.listed = {{kOther, false}};
    ASSERT_EQ(w.step(), false);
    EXPECT_EQ(w.services.kills, (std::vector<std::string>{"c4 6 70 BOOM"}));
    EXPECT_EQ(w.services.log, (std::vector<std::string>{"walk later"}));
    EXPECT_EQ(w.warp()->state, 3);
  }
}

TEST(ChronoWarpMachine, PendingStateJumpsAndSkipsTheValidation) {
  World w;
  w.type("Tank", ObjectCategory::Vehicle);
  // (3, 3) is open water, where a landing tank would normally sink; that makes the skipped
  // validation visible.
  w.add(kActor, EntityCategory::Unit, centre(3, 3), "Tank");
  w.entity().locomotor = teleport_state_of(teleport_with(chrono_at(0, 5)));
  // This step only takes over the pending state. The work of state 5 begins with the next step.
  ASSERT_EQ(w.step(), false);
  EXPECT_EQ(w.warp()->state, 5);
  // No sinking and no entry check; without a resolved landing point the
  // object settles at the origin.
  ASSERT_EQ(w.step(), true);
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"arrival", "null", "anim WARPOUT 0,0"}));
}

TEST(ChronoWarpMachine, ArrivalErrorTravelsUp) {
  World w;
  w.type("Tank", ObjectCategory::Vehicle);
  w.add(kActor, EntityCategory::Unit, centre(2, 2), "Tank");
  w.entity().locomotor = teleport_state_of(teleport_with(chrono_at(5)));
  w.services.entry = util::fail("no cell record");
  const auto stepped = w.step();
  ASSERT_FALSE(stepped.has_value());
  // The error names the state and the landing point, which is (0, 0) as none was resolved. The
  // state stays at 5, so the arrival does not count as done.
  EXPECT_EQ(stepped.error().cause, "chrono warp 5 entry at (0, 0): no cell record");
  EXPECT_EQ(stepped.error().entity_id, kActor);
  EXPECT_EQ(w.warp()->state, 5);
}

TEST(ChronoWarpTimer, EndsATeleportDelayAndGoesIdleWithoutATarget) {
  World w;
  w.add(kActor, EntityCategory::Unit, centre(1, 1));
  w.entity().locomotor = teleport_state_of(teleport_with(std::nullopt, delay_of(CdTimer{0, 5})));
  // The delay {0, 5} still runs at frame 4 and is over at 5, when the record is removed.
  w.at_frame(4);
  cw::teleport_timer_check(w.world, w.inputs, w.services, kActor);
  EXPECT_TRUE(w.entity().locomotor->runtime_payload.get_if<TeleportRuntime>()->warp);
  w.at_frame(5);
  // With a target found, the log ends at the search; otherwise an idle line would follow, as in
  // the full run of the machine.
  w.services.finds_target = true;
  cw::teleport_timer_check(w.world, w.inputs, w.services, kActor);
  EXPECT_FALSE(w.entity().locomotor->runtime_payload.get_if<TeleportRuntime>()->warp);
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"scan soon", "acquire"}));

  // With a target nothing is looked for; the chrono state still advances.
  World t;
  t.add(kActor, EntityCategory::Unit, centre(1, 1)).attack_target.target =
      sim::combat::attack_target::EntityTarget{kOther};
  // The default timer has already run out, so cool-down state 6 moves on to 7 in a single check.
  t.entity().locomotor = teleport_state_of(teleport_with(chrono_at(6, 0, false, true)));
  cw::teleport_timer_check(t.world, t.inputs, t.services, kActor);
  EXPECT_EQ(t.warp()->state, 7);
  EXPECT_FALSE(t.warp()->warping_in);
  EXPECT_TRUE(t.services.log.empty());
}

TEST(ChronoWarpSound, TypeSoundThenRulesSoundThenNone) {
  World w;
  w.type("Tank", ObjectCategory::Vehicle).behaviour.chrono_in_sound = "TankHere";
  w.add(kActor, EntityCategory::Unit, centre(2, 1), "Tank");
  // The last argument chooses the arrival sound when true and the departure sound when false. The
  // type names only an arrival sound, so the second call falls back to the rules, and the third,
  // made after the reset, adds no event.
  cw::teleport_warp_sound(w.world, w.inputs, kActor, true);
  cw::teleport_warp_sound(w.world, w.inputs, kActor, false);
  w.rules.general.chrono_out_sound.reset();
  cw::teleport_warp_sound(w.world, w.inputs, kActor, false);
  EXPECT_EQ(w.sounds(), (std::vector<std::string>{"TANKHERE at 2,1 z 0", "WARPAWAY at 2,1 z 0"}));
}

TEST(ChronoWarpValidation, SinksKillsOrKeepsByWhereTheObjectLanded) {
  struct Case {
    std::string name;
    EntityCategory category;
    SpeedType speed;
    bool powered_unit;
    bool powered_center;
    std::int32_t cell_x;
    std::int32_t entry;
    std::vector<std::string> log;
    std::vector<std::string> kills;
  };
  // The log tells which path was taken. A case that sinks at once has no entry line, one refused
  // by the entry answer shows that line first, and the kill credit appears only when the object
  // sinks at once, not for the refusal on the bridge.
  const std::vector<Case> cases = {
      {"hover without power needs stays",
       EntityCategory::Unit,
       SpeedType::Hover,
       false,
       false,
       3,
       0,
       {"can enter 3,3"},
       {}},
      {"powered hover with a powered centre stays",
       EntityCategory::Unit,
       SpeedType::Hover,
       true,
       true,
       3,
       0,
       {"can enter 3,3"},
       {}},
      {"powered hover without a centre sinks",
       EntityCategory::Unit,
       SpeedType::Hover,
       true,
       false,
       3,
       0,
       {"sink 5 announce false", "free slaves by 6", "credit kill 5 via 5"},
       {}},
      {"tank on water sinks, credited",
       EntityCategory::Unit,
       SpeedType::Track,
       false,
       false,
       3,
       0,
       {"sink 5 announce false", "free slaves by 6", "credit kill 5 via 5"},
       {}},
      {"infantry on water is killed",
       EntityCategory::Infantry,
       SpeedType::Foot,
       false,
       false,
       3,
       cw::kNoEntry,
       {"can enter 3,3"},
       {"c4 5 100 BOOM"}},
      {"tank refused on a bridge over water sinks",
       EntityCategory::Unit,
       SpeedType::Track,
       false,
       false,
       4,
       cw::kNoEntry,
       {"can enter 4,3", "sink 5 announce false", "free slaves by 6"},
       {}},
      {"tank refused on land is killed",
       EntityCategory::Unit,
       SpeedType::Track,
       false,
       false,
       1,
       cw::kNoEntry,
       {"can enter 1,3"},
       {"c4 5 100 BOOM"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    auto& type =
        w.type("Thing", c.category == EntityCategory::Infantry ? ObjectCategory::Infantry : ObjectCategory::Vehicle);
    type.movement.speed_type = c.speed;
    type.combat.powered_unit = c.powered_unit;
    type.role.strength = 100;
    w.services.powered_center = c.powered_center;
    w.services.entry = c.entry;
    // The holder set here is the 6 in the expected slave line.
    w.add(kActor, c.category, centre(c.cell_x, 3), "Thing").seldom->drop_credit.manipulated_by = kOther;
    ASSERT_TRUE(cw::chrono_post_warp_validation(w.world, w.inputs, w.services, kActor, c.cell_x, 3).has_value());
    EXPECT_EQ(w.services.log, c.log);
    EXPECT_EQ(w.services.kills, c.kills);
  }
}

TEST(ChronoWarpValidation, ExtensionRulesOnWater) {
  struct Case {
    std::string name;
    MovementZone zone;
    bool jump_jet;
    bool deactivated;
    std::vector<std::string> log;
  };
  // Each case lands on the open water at (3, 3). The amphibious unit gets as far as the entry
  // check and stays, while the same zone with the unit deactivated sinks before that check.
  const std::vector<Case> cases = {
      {"amphibious stays", MovementZone::Amphibious, false, false, {"can enter 3,3"}},
      {"deactivated amphibious sinks",
       MovementZone::Amphibious,
       false,
       true,
       {"sink 5 announce false", "credit kill 5 via 5"}},
      {"hover jumpjet sinks at once", MovementZone::Normal, true, false, {"sink 5 announce false"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    // Turns on the extension rules that these cases depend on.
    w.rules.onyx_plays = true;
    auto& type = w.type("Thing", ObjectCategory::Vehicle);
    type.movement.movement_zone = c.zone;
    type.movement.jump_jet = c.jump_jet;
    type.movement.speed_type = c.jump_jet ? SpeedType::Hover : SpeedType::Track;
    w.add(kActor, EntityCategory::Unit, centre(3, 3), "Thing").deactivated.value = c.deactivated;
    ASSERT_TRUE(cw::chrono_post_warp_validation(w.world, w.inputs, w.services, kActor, 3, 3).has_value());
    EXPECT_EQ(w.services.log, c.log);
  }
}

TEST(ChronoWarpValidation, InvulnerableOccupantKillsTheWarpedObject) {
  World w;
  w.type("Tank", ObjectCategory::Vehicle).role.strength = 300;
  w.add(kActor, EntityCategory::Unit, centre(1, 1), "Tank");
  w.add(kOther, EntityCategory::Unit, centre(1, 1), "Tank");
  // The warped object already stands in the cell, so it is listed beside the occupant. Exactly one
  // kill is expected, with the warped object as the victim and its type strength of 300 as the
  // damage.
  w.services.listed = {{kOther, false}, {kActor, false}};
  w.services.invulnerables.ids = {kOther};
  ASSERT_TRUE(cw::chrono_post_warp_validation(w.world, w.inputs, w.services, kActor, 1, 1).has_value());
  EXPECT_EQ(w.services.kills, (std::vector<std::string>{"c4 5 300 BOOM"}));
}

TEST(ChronoWarpValidation, NavalCaseGoesOnPastAnEntryError) {
  World w;
  auto& ship = w.type("Boat", ObjectCategory::Vehicle);
  ship.behaviour.naval = true;
  ship.role.strength = 50;
  w.add(kActor, EntityCategory::Unit, centre(5, 3), "Boat");
  // In state 5 of the machine an entry error for a tank is passed up. Here a naval unit stands on
  // the road cell (5, 3), and validation must go on past the error and kill it.
  w.services.entry = util::fail("no answer");
  ASSERT_TRUE(cw::chrono_post_warp_validation(w.world, w.inputs, w.services, kActor, 5, 3).has_value());
  EXPECT_EQ(w.services.kills, (std::vector<std::string>{"c4 5 50 BOOM"}));
}

TEST(ChronoWarpOccupation, ReleasedOnlyForATeleportOutOfLimbo) {
  World w;
  w.add(kActor, EntityCategory::Unit, centre(2, 2));
  const auto marked = [&] {
    // A cell without a record and a record with no ground bits both count as unmarked.
    const auto* cell = w.world.substrate.raw_occupation.cells().get(2, 2);
    return cell != nullptr && cell->ground != 0;
  };
  sim::world::track_marks::object_raw_receiver_at(w.world, w.services, {}, kActor, centre(2, 2), true);
  ASSERT_TRUE(marked());
  // The unit still has its Drive locomotor, so this call must leave the mark alone. After the
  // switch to an empty TeleportRuntime the same call clears it, so neither a chrono record nor a
  // delay is needed.
  cw::release_teleport_occupation_before_foot_limbo(w.world, w.inputs, w.services, kActor);
  EXPECT_TRUE(marked());
  w.entity().locomotor = teleport_state_of(TeleportRuntime{});
  cw::release_teleport_occupation_before_foot_limbo(w.world, w.inputs, w.services, kActor);
  EXPECT_FALSE(marked());
}

// Going into limbo, a teleporter lets go of the mark at its position, a
// grounded jumpjet of the one at its location, a flying jumpjet of the one
// at the landing it claimed (and then forgets the claim), but not of a
// landing it never claimed.
TEST(ChronoWarpOccupation, TheLocomotorsReleaseClearsTeleportAndJumpjetMarks) {
  using sim::locomotion::jumpjet_movement::JumpjetRuntime;
  struct Case {
    const char* name;
    std::optional<JumpjetRuntime> jumpjet;  // none: a teleporter
    bool cleared;
  };
  // Phase 0 is the grounded case. The destination is (2, 2) every time, so the phase and the latch
  // alone decide whether the mark there is released.
  const auto jumpjet = [](std::uint32_t phase, bool latched) {
    JumpjetRuntime runtime;
    runtime.phase = phase;
    runtime.landing_latched = latched;
    runtime.destination = centre(2, 2);
    return runtime;
  };
  const Case cases[] = {
      {"teleporter", std::nullopt, true},
      {"grounded jumpjet", jumpjet(0, false), true},
      {"jumpjet flying to its claimed landing", jumpjet(3, true), true},
      {"jumpjet flying to an unclaimed landing", jumpjet(3, false), false},
  };
  for (const Case& c : cases) {
    World w;
    // A flying jumpjet is elsewhere; its claim is at (2, 2).
    w.add(kActor, EntityCategory::Unit, c.jumpjet && c.jumpjet->phase != 0 ? centre(5, 5) : centre(2, 2));
    if (c.jumpjet) {
      LocomotorState state{.kind = LocomotorKind::Jumpjet,
                           .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Jumpjet, 0)};
      *state.runtime_payload.get_if<JumpjetRuntime>() = *c.jumpjet;
      w.entity().locomotor = std::move(state);
    } else {
      w.entity().locomotor = teleport_state_of(TeleportRuntime{});
    }
    const auto marked = [&] {
      const auto* cell = w.world.substrate.raw_occupation.cells().get(2, 2);
      return cell != nullptr && cell->ground != 0;
    };
    // The mark is put at (2, 2) whatever the unit's position, so for a jumpjet flying at (5, 5) it
    // can only belong to the landing.
    sim::world::track_marks::object_raw_receiver_at(w.world, w.services, {}, kActor, centre(2, 2), true);
    ASSERT_TRUE(marked()) << c.name;
    sim::world::track_marks::release_locomotor_occupation(w.world, w.services, {}, kActor);
    EXPECT_EQ(!marked(), c.cleared) << c.name;
    if (c.jumpjet && c.cleared) {
      // The grounded jumpjet starts with the latch off, so this check has effect only for the one
      // flying to a claimed landing.
      EXPECT_FALSE(w.entity().locomotor->runtime_payload.get_if<JumpjetRuntime>()->landing_latched) << c.name;
    }
  }
}

}  // namespace
