#include "sim/world_movers/movement_wiring/air.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fly_orders_fake.h"
#include "fly_world_support.h"
#include "movement_neighbours_fake.h"
#include "sim/locomotion/teleport_movement.h"
#include "sim/occupancy/raw_occupation.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/active_locomotor.h"
#include "sim/world_movers/aircraft_destination.h"
#include "sim/world_movers/jumpjet_cruise.h"
#include "util/direction_tables/native_angle.h"

namespace {

using namespace fly_orders_fake;
using sim::world::Simulation;
namespace mw = sim::world::movement_wiring;

constexpr std::uint64_t kPlane = 5;

// Moves an object where the flight puts it and removes a crashed one; the
// landing's entry check and the crashed object's removal fail when told
// to.
class Neighbours final : public mw::QuietNeighbours {
 public:
  explicit Neighbours(const Simulation& world) : QuietNeighbours(world) {}

  std::vector<std::pair<int, int>> cells;
  std::vector<std::optional<NavTargetRef>> queued_destinations;
  std::vector<std::uint64_t> removed;
  std::vector<std::pair<std::int16_t, std::int16_t>> entry_checks;
  std::optional<util::Error> uninit_error;
  std::optional<util::Error> entry_error;
  std::vector<std::uint64_t> acquisitions;

  bool passive_target_acquire(Simulation&, FrameInputs&, std::uint64_t id) override {
    acquisitions.push_back(id);
    return true;
  }

  std::int32_t module_scaled_speed(const Simulation&, std::uint64_t, std::int32_t speed) const override {
    return speed;
  }
  void foot_set_location(Simulation& world, std::uint64_t id, const DriveCoord& at) override {
    auto& position = world.substrate.store.get_mut(id)->position;
    position.put_location({at.x, at.y, at.z});
    const std::pair<int, int> cell{position.rx, position.ry};
    if (cells.empty() || cells.back() != cell) cells.push_back(cell);
  }
  void queue_aircraft_destination(std::uint64_t, const std::optional<NavTargetRef>& target) override {
    queued_destinations.push_back(target);
  }
  util::Result<void> uninit_crashed(Simulation& world, FrameInputs&, std::uint64_t id) override {
    if (uninit_error) return std::unexpected(*uninit_error);
    removed.push_back(id);
    world.substrate.store.remove(id);
    return {};
  }
  util::Result<std::int32_t> aircraft_can_enter(Simulation&, std::uint64_t,
                                                sim::world::aircraft_fire_location::CellXy cell) override {
    entry_checks.push_back(cell);
    if (entry_error) return std::unexpected(*entry_error);
    return 0;
  }
  // The jumpjet orders' searches: a move lands one cell south of the cell
  // asked for; a stop lands where `stop_cell` says.
  using JumpjetCell = sim::locomotion::jumpjet_flight::CellXy;
  mutable std::vector<std::optional<bool>> bridge_facts;
  std::optional<JumpjetCell> stop_cell;
  std::optional<JumpjetCell> jumpjet_nearby_passable_cell(const Simulation&, std::uint64_t, JumpjetCell cell,
                                                          std::optional<bool> bridge) const override {
    bridge_facts.push_back(bridge);
    return JumpjetCell{cell.x, static_cast<std::int16_t>(cell.y + 1)};
  }
  std::optional<JumpjetCell> jumpjet_stop_search_cell(const Simulation&, std::uint64_t, JumpjetCell) const override {
    return stop_cell;
  }
  // The damage calls queued: the object and the amount.
  std::vector<std::pair<std::uint64_t, std::int32_t>> damage;
  void queue_damage_call(std::uint8_t, const sim::world::sim_combat_commit::DamageCall& call) override {
    damage.emplace_back(call.entity, call.damage);
  }
  std::uint32_t scenario = 0;
  std::uint32_t scenario_init(const Simulation&) const override { return scenario; }
  std::vector<std::string> landing_anims;
  util::Result<void> spawn_landing_anim(Simulation&, FrameInputs&, std::string_view name, const DriveCoord&) override {
    landing_anims.emplace_back(name);
    return {};
  }
};

struct Sky : FlyWorld {
  Neighbours neighbours{world};

  Sky() {
    auto& kestrel = type(ObjectCategory::Aircraft, "Kestrel");
    kestrel.movement.landable = true;
    kestrel.movement.speed = 12;
    GameEntity& e = add_flyer(kPlane, EntityCategory::Aircraft, centre(2, 4, 600), "Kestrel");
    e.mission_leaf = sim::mission::leaf::AircraftMissionLeaf{};
    fly(kPlane).moving = false;
  }

  sim::world::frame_hosts::StepResult<> send_to(const NavTargetRef& target) {
    mw::WorldModuleServices module(world, inputs, neighbours);
    mw::WorldAirServices air(module);
    return sim::world::aircraft_destination::assign_aircraft_destination(world, kPlane, target, inputs, air);
  }
  sim::world::frame_hosts::StepResult<sim::world::object_turn::MovementOutcome> frame() {
    ++world.session.binary_frame;
    mw::WorldMovement movement(world, inputs, neighbours);
    return sim::world::active_locomotor::turn_movement_step(world, inputs, kPlane, movement.hosts());
  }
  std::pair<int, int> cell() { return {entity(kPlane).position.rx, entity(kPlane).position.ry}; }
};

// An aircraft given a cell through the aircraft destination flies there
// frame by frame through the wired movement step, cell after cell along
// its row, starts its landing over the cell, asks whether it may land
// there, comes down and stops on the ground.
TEST(MovementWiringAir, AnAircraftSentToACellFliesThereThroughTheMovementStep) {
  Sky s;
  ASSERT_TRUE(s.send_to(NavTargetRef::cell(9, 4)));
  ASSERT_EQ(s.entity(kPlane).navigation.nav_com, NavTargetRef::cell(9, 4));
  EXPECT_EQ(s.fly(kPlane).destination.x, 9 * 256 + 128);
  EXPECT_TRUE(s.fly(kPlane).moving);

  for (int frame = 0; frame < 200 && s.cell() != std::pair{9, 4}; ++frame) ASSERT_TRUE(s.frame()) << frame;
  EXPECT_EQ(s.cell(), (std::pair{9, 4}));
  EXPECT_EQ(s.neighbours.cells,
            (std::vector<std::pair<int, int>>{{2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 4}, {9, 4}}));
  for (int frame = 0; frame < 100 && !s.fly(kPlane).landing; ++frame) ASSERT_TRUE(s.frame()) << frame;
  EXPECT_TRUE(s.fly(kPlane).landing);
  for (int frame = 0; frame < 300 && s.fly(kPlane).landing; ++frame) ASSERT_TRUE(s.frame()) << frame;
  EXPECT_FALSE(s.fly(kPlane).landing);
  EXPECT_FALSE(s.fly(kPlane).taking_off);
  EXPECT_FALSE(s.fly(kPlane).moving);
  EXPECT_TRUE(s.fly(kPlane).landing_effect_latched);
  ASSERT_FALSE(s.neighbours.entry_checks.empty());
  EXPECT_EQ(s.neighbours.entry_checks.back(), (std::pair<std::int16_t, std::int16_t>{9, 4}));
  EXPECT_EQ(s.entity(kPlane).position.exact_z_leptons.value_or(-1), 0);
  // Landed, it stays where it is.
  for (int frame = 0; frame < 20; ++frame) ASSERT_TRUE(s.frame()) << frame;
  EXPECT_EQ(s.cell(), (std::pair{9, 4}));
  EXPECT_EQ(s.entity(kPlane).position.exact_z_leptons.value_or(-1), 0);
}

// An aircraft on the ground sent to a far cell takes off: the take-off
// part runs once (it clears both phase flags on the frame it runs), the
// climb goes on through the height step and the aircraft flies off along
// its row.
TEST(MovementWiringAir, AnAircraftOnTheGroundTakesOffAndFliesToAFarCell) {
  Sky s;
  s.entity(kPlane).position.put_location({centre(2, 4, 0).x, centre(2, 4, 0).y, 0});
  ASSERT_TRUE(s.send_to(NavTargetRef::cell(12, 4)));
  ASSERT_TRUE(s.fly(kPlane).taking_off);
  EXPECT_EQ(s.fly(kPlane).target_height, 600);
  s.entity(kPlane).barrel_facing.reset();
  s.entity(kPlane).body_facing.snap(0x2000, 0);

  ASSERT_TRUE(s.frame());
  EXPECT_FALSE(s.fly(kPlane).taking_off);
  EXPECT_FALSE(s.fly(kPlane).landing);
  ASSERT_TRUE(s.entity(kPlane).barrel_facing);
  EXPECT_EQ(s.entity(kPlane).barrel_facing->current, 0x2000);
  std::int32_t height = s.entity(kPlane).position.exact_z_leptons.value_or(0);
  EXPECT_GT(height, 0);
  for (int frame = 0; frame < 300 && s.cell() != std::pair{12, 4}; ++frame) {
    ASSERT_TRUE(s.frame()) << frame;
    const std::int32_t now = s.entity(kPlane).position.exact_z_leptons.value_or(0);
    EXPECT_GE(now, height) << frame;
    height = now;
  }
  EXPECT_EQ(s.cell(), (std::pair{12, 4}));
  EXPECT_EQ(height, 600);
}

// A landing aircraft sent away takes off from where it is; after the
// frame's climb, past half the climb (600 leptons here) the body turns
// toward the destination, past two thirds the turret turns to the body
// instead; at the marks themselves the lower answer holds.
TEST(MovementWiringAir, ATakeOffTurnsTheBodyPastHalfAndTheTurretPastTwoThirds) {
  constexpr std::uint16_t kBody = 0x1000;
  constexpr std::uint16_t kTurret = 0x5000;
  struct Case {
    std::int32_t start;  // climbs 20 in the frame
    bool body_turns;
    bool turret_turns;
  };
  for (const Case c : {Case{100, false, false}, Case{280, false, false}, Case{281, true, false}, Case{380, true, false},
                       Case{381, false, true}}) {
    Sky s;
    s.entity(kPlane).position.put_location({centre(2, 4, 0).x, centre(2, 4, 0).y, c.start});
    s.entity(kPlane).body_facing.snap(kBody, 0);
    s.entity(kPlane).barrel_facing = s.entity(kPlane).body_facing;
    s.entity(kPlane).barrel_facing->snap(kTurret, 0);
    s.fly(kPlane).landing = true;
    ASSERT_TRUE(s.send_to(NavTargetRef::cell(12, 4)));
    ASSERT_TRUE(s.fly(kPlane).taking_off) << c.start;

    ASSERT_TRUE(s.frame()) << c.start;
    ASSERT_EQ(s.entity(kPlane).position.exact_z_leptons, c.start + 20);
    const auto heading = static_cast<std::uint16_t>(
        util::direction_tables::native_angle::facing16_from_delta(centre(12, 4, 0).x - centre(2, 4, 0).x, 0));
    EXPECT_EQ(s.entity(kPlane).body_facing.current, c.body_turns ? heading : kBody) << c.start;
    EXPECT_EQ(s.entity(kPlane).barrel_facing->current, c.turret_turns ? kBody : kTurret) << c.start;
    EXPECT_FALSE(s.fly(kPlane).taking_off) << c.start;
    EXPECT_FALSE(s.fly(kPlane).landing) << c.start;
  }
}

// The landing phase run on its own while a dropship comes down: its
// landing animation and its type's landing sound come once per landing, on
// the first call at or below 299 leptons, and never while it is higher.
// An aircraft type that cannot land is sent back to its flight level and
// cruise instead, and makes no landing effects.
TEST(MovementWiringAir, LandingEffectsComeOnceAtOrBelow299AndAnUnlandableAircraftCruises) {
  for (const bool landable : {true, false}) {
    Sky s;
    auto& ferry = s.type(ObjectCategory::Aircraft, "Ferry");
    ferry.movement.landable = landable;
    ferry.movement.is_dropship = true;
    ferry.behaviour.aux_sound2 = "TOUCHDOWN";
    s.entity(kPlane).type_ref = s.world.interner.intern("Ferry");
    s.entity(kPlane).locomotor->powered = true;
    s.fly(kPlane).landing = true;
    std::vector<std::size_t> anims;
    std::vector<std::size_t> sounds;
    for (const std::int32_t height : {400, 300, 299, 250, 120}) {
      s.entity(kPlane).position.put_location({centre(2, 4, 0).x, centre(2, 4, 0).y, height});
      mw::WorldModuleServices module(s.world, s.inputs, s.neighbours);
      mw::WorldAirServices air(module);
      ASSERT_TRUE(air.complete_fly_phase(s.world, s.inputs, kPlane)) << height;
      anims.push_back(s.neighbours.landing_anims.size());
      sounds.push_back(s.world.sound_events.size());
    }
    if (landable) {
      EXPECT_EQ(anims, (std::vector<std::size_t>{0, 0, 1, 1, 1}));
      EXPECT_EQ(sounds, (std::vector<std::size_t>{0, 0, 1, 1, 1}));
      EXPECT_EQ(s.neighbours.landing_anims.front(), "DROPLAND");
      EXPECT_TRUE(s.fly(kPlane).landing_effect_latched);
    } else {
      EXPECT_EQ(anims, (std::vector<std::size_t>{0, 0, 0, 0, 0}));
      EXPECT_EQ(sounds, (std::vector<std::size_t>{0, 0, 0, 0, 0}));
      EXPECT_TRUE(s.fly(kPlane).cruise_mode);
      EXPECT_FALSE(s.fly(kPlane).landing);
      EXPECT_EQ(s.fly(kPlane).target_height, 600);
    }
  }
}

// A dead aircraft inside the playfield falls one lepton faster each frame
// through the wired fall, and its impact removes it from the game: the
// step reports it gone.
TEST(MovementWiringAir, ADeadAircraftFallsFasterEachFrameAndItsImpactRemovesIt) {
  Sky s;
  s.world.playfield_bounds = map::playfield::PlayfieldBounds{.base = 4};
  s.world.playfield_size_height = 30;
  s.entity(kPlane).health.current = 0;
  std::vector<std::int32_t> heights;
  std::optional<sim::world::object_turn::MovementOutcome> last;
  for (int frame = 0; frame < 60 && s.world.substrate.store.get(kPlane) != nullptr; ++frame) {
    heights.push_back(s.entity(kPlane).position.exact_z_leptons.value_or(0));
    auto moved = s.frame();
    ASSERT_TRUE(moved) << frame << " " << moved.error().message();
    last = *moved;
  }
  EXPECT_EQ(s.neighbours.removed, (std::vector<std::uint64_t>{kPlane}));
  ASSERT_TRUE(last);
  EXPECT_TRUE(last->gone);
  ASSERT_GE(heights.size(), 4u);
  EXPECT_EQ((std::vector<std::int32_t>(heights.begin(), heights.begin() + 4)),
            (std::vector<std::int32_t>{600, 599, 597, 594}));
}

// A dead Fly infantryman of a Crashable type falls through the wired fall
// in a cell under a high bridge whose deck level is not set: its impact
// sets it on the bridge's 416 leptons, and it stays in the world.
TEST(MovementWiringAir, AFallingInfantrymansImpactSetsItDownThroughTheInfantryActions) {
  Sky s;
  constexpr std::uint64_t kDiver = kPlane + 3;
  std::vector<std::string> rows(16, std::string(16, '.'));
  rows[4][3] = 'b';
  s.world.install_resolved_terrain_for_new_map(
      fly_world_support::grid_of(std::vector<std::string_view>(rows.begin(), rows.end())));
  s.world.playfield_bounds = map::playfield::PlayfieldBounds{.base = 4};
  s.world.playfield_size_height = 30;
  s.type(ObjectCategory::Infantry, "Diver").movement.crashable = true;
  s.add_flyer(kDiver, EntityCategory::Infantry, centre(3, 4, 12), "Diver").health.current = 0;
  std::vector<std::int32_t> heights;
  std::optional<sim::world::object_turn::MovementOutcome> last;
  for (int frame = 0; frame < 5; ++frame) {
    ++s.world.session.binary_frame;
    mw::WorldMovement movement(s.world, s.inputs, s.neighbours);
    auto moved = sim::world::active_locomotor::turn_movement_step(s.world, s.inputs, kDiver, movement.hosts());
    ASSERT_TRUE(moved) << frame << " " << moved.error().message();
    last = *moved;
    heights.push_back(s.entity(kDiver).position.exact_z_leptons.value_or(-1));
  }
  EXPECT_EQ(heights, (std::vector<std::int32_t>{11, 9, 6, 2, 416}));
  ASSERT_TRUE(last);
  EXPECT_FALSE(last->gone);
  EXPECT_TRUE(s.world.substrate.store.get(kDiver) != nullptr);
}

// The null destination's Fly stop is the fly orders' stop over the air
// services: nothing for an aircraft at rest; a flying one gets the attack
// cell near its own cell queued as its destination.
TEST(MovementWiringAir, TheModuleServicesStopAFlyingAircraftThroughTheFlyOrders) {
  Sky s;
  {
    mw::WorldModuleServices module(s.world, s.inputs, s.neighbours);
    EXPECT_TRUE(module.fly_stop(kPlane));
  }
  EXPECT_TRUE(s.neighbours.queued_destinations.empty());
  ASSERT_TRUE(s.send_to(NavTargetRef::cell(9, 4)));
  for (int frame = 0; frame < 200 && s.cell() != std::pair{5, 4}; ++frame) ASSERT_TRUE(s.frame()) << frame;
  s.neighbours.queued_destinations.clear();
  mw::WorldModuleServices module(s.world, s.inputs, s.neighbours);
  EXPECT_TRUE(module.fly_stop(kPlane));
  ASSERT_EQ(s.neighbours.queued_destinations.size(), 1u);
  ASSERT_TRUE(s.neighbours.queued_destinations[0]);
  EXPECT_TRUE(std::holds_alternative<NavTargetRef::Cell>(s.neighbours.queued_destinations[0]->value));
}

// An error of the landing's entry check or of a crashed aircraft's removal
// ends the frame's movement step with the error, the object named.
TEST(MovementWiringAir, ErrorsOfTheLandingAndTheCrashImpactTravelUp) {
  for (const bool landing : {true, false}) {
    Sky s;
    if (landing) {
      ASSERT_TRUE(s.send_to(NavTargetRef::cell(9, 4)));
      s.neighbours.entry_error = util::Error("neighbour broke");
    } else {
      s.world.playfield_bounds = map::playfield::PlayfieldBounds{.base = 4};
      s.world.playfield_size_height = 30;
      s.entity(kPlane).health.current = 0;
      s.neighbours.uninit_error = util::Error("neighbour broke");
    }
    std::optional<sim::world::frame_error::FrameAdvanceError> error;
    for (int frame = 0; frame < 400 && !error; ++frame) {
      if (auto moved = s.frame(); !moved) error = moved.error();
    }
    ASSERT_TRUE(error) << landing;
    EXPECT_NE(error->cause.find("neighbour broke"), std::string::npos) << error->cause;
    EXPECT_EQ(error->entity_id, kPlane) << landing;
  }
}

// A chrono warp runs through the wired machine: the first frame starts the
// charge, the warp goes out once its 60 frames have passed (the object is
// then arriving, no longer being warped out) and the charge's end looks for
// a target through the neighbours.
TEST(MovementWiringAir, AChronoWarpChargesAndWarpsOutThroughTheWiredMachine) {
  Sky s;
  constexpr std::uint64_t kTank = kPlane + 2;
  GameEntity e = object_at(kTank, EntityCategory::Unit, centre(3, 3, 0).x, centre(3, 3, 0).y, 0);
  e.health.current = 100;
  e.locomotor = LocomotorState{.kind = LocomotorKind::Teleport,
                               .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Teleport, 0)};
  s.world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
  auto chrono = [&]() -> sim::locomotion::teleport_movement::ChronoWarp& {
    return *s.entity(kTank)
                .locomotor->runtime_payload.get_if<sim::locomotion::teleport_movement::TeleportRuntime>()
                ->chrono;
  };
  sim::locomotion::teleport_movement::ChronoWarp warp;
  warp.destination = centre(8, 8, 0);
  warp.latched = true;
  s.entity(kTank).locomotor->runtime_payload.get_if<sim::locomotion::teleport_movement::TeleportRuntime>()->chrono =
      warp;
  auto step = [&] {
    ++s.world.session.binary_frame;
    mw::WorldMovement movement(s.world, s.inputs, s.neighbours);
    return sim::world::active_locomotor::turn_movement_step(s.world, s.inputs, kTank, movement.hosts());
  };

  ASSERT_TRUE(step());
  EXPECT_EQ(chrono().state, 1u);
  EXPECT_EQ(s.entity(kTank).being_warped_out, std::optional<bool>(true));
  int frames = 1;
  for (; frames < 100 && chrono().state == 1; ++frames) ASSERT_TRUE(step()) << frames;
  EXPECT_EQ(frames, 61);
  EXPECT_EQ(s.neighbours.acquisitions, (std::vector<std::uint64_t>{kTank}));
  ASSERT_TRUE(step());
  EXPECT_GE(chrono().state, 3u);
  EXPECT_EQ(s.entity(kTank).being_warped_out, std::optional<bool>(false));
  EXPECT_TRUE(chrono().warping_in);
  EXPECT_FALSE(chrono().latched);
}

// The rocket's and the jumpjet's speed factor is the object's own module
// speed term: none without terms, the factor's bits once a module sets one,
// and none for an id that names no object.
TEST(MovementWiringAir, TheAirSpeedFactorIsTheObjectsModuleSpeedTerm) {
  Sky s;
  mw::WorldModuleServices module(s.world, s.inputs, s.neighbours);
  mw::WorldAirServices air(module);
  mw::WorldJumpjetServices jumpjet(module);
  const sim::world::rocket_flight::RocketFlightServices& rocket = air;
  const sim::world::jumpjet_cruise::JumpjetCruiseServices& cruise = jumpjet;
  EXPECT_EQ(rocket.speed_factor(s.world, kPlane), std::nullopt);
  EXPECT_EQ(cruise.speed_factor(s.world, kPlane), std::nullopt);
  ASSERT_TRUE(s.entity(kPlane).seldom->module_modifiers.emplace().set_speed_factor(1.5));
  const auto factor = util::native_x87::NativeF64Bits::from_bits(0x3FF8000000000000ull);
  EXPECT_EQ(rocket.speed_factor(s.world, kPlane), factor);
  EXPECT_EQ(cruise.speed_factor(s.world, kPlane), factor);
  EXPECT_EQ(rocket.speed_factor(s.world, kPlane + 40), std::nullopt);
}

// A jumpjet descending onto its destination cell touches down in one
// frame of the wired movement step (its arrival is the ground modules'):
// it stops and gives its air slot back.
TEST(MovementWiringAir, AJumpjetTouchesDownThroughTheWiredCellArrival) {
  Sky s;
  GameEntity e = object_at(kPlane + 1, EntityCategory::Unit, centre(3, 3, 0).x, centre(3, 3, 0).y, 0);
  e.health.current = 100;
  e.locomotor = LocomotorState{.kind = LocomotorKind::Jumpjet,
                               .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Jumpjet, 0)};
  s.world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
  auto& runtime =
      *s.entity(kPlane + 1).locomotor->runtime_payload.get_if<sim::locomotion::jumpjet_movement::JumpjetRuntime>();
  runtime.phase = 4;
  runtime.moving = true;
  runtime.destination = centre(3, 3, 0);
  ASSERT_TRUE(s.world.substrate.set_cell_air_slot({3, 3}, true, kPlane + 1));

  mw::WorldMovement movement(s.world, s.inputs, s.neighbours);
  auto moved = sim::world::active_locomotor::turn_movement_step(s.world, s.inputs, kPlane + 1, movement.hosts());
  ASSERT_TRUE(moved) << moved.error().message();
  const auto after = sim::world::jumpjet_cruise::jumpjet_cruise_runtime(s.world, kPlane + 1);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->phase, 0u);
  EXPECT_FALSE(after->moving);
  EXPECT_FALSE(s.world.substrate.air_slots.holder(3, 3));
}

}  // namespace

namespace {

using sim::locomotion::jumpjet_movement::JumpjetRuntime;

// A jumpjet of the category at the cell's centre, in the air at 300
// leptons.
JumpjetRuntime& add_jumpjet(Sky& s, std::uint64_t id, EntityCategory category, std::int32_t x, std::int32_t y) {
  GameEntity e = object_at(id, category, centre(x, y, 0).x, centre(x, y, 0).y, 300);
  e.health.current = 100;
  e.locomotor = LocomotorState{.kind = LocomotorKind::Jumpjet,
                               .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Jumpjet, 0)};
  s.world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
  return *s.entity(id).locomotor->runtime_payload.get_if<JumpjetRuntime>();
}

JumpjetRuntime& jumpjet(Sky& s, std::uint64_t id) {
  return *s.entity(id).locomotor->runtime_payload.get_if<JumpjetRuntime>();
}

// A landing jumpjet unit told to move through the aircraft move-to goes
// through the order machine over the world: the landing claimed at its old
// destination is withdrawn from the raw occupation, the nearby cell the
// search answers becomes its destination and NavCom, it takes off again at
// its cruising height, and the lift-off drops the deploy latch and ends
// its Unload mission. Only an owner that is not a unit tells the search
// the cell's bridge fact; an infantryman lands on a free spot of the cell.
TEST(MovementWiringAir, AJumpjetMoveToRunsTheOrderMachineOverTheWorld) {
  constexpr std::uint64_t kJet = kPlane + 4;
  constexpr std::uint64_t kTrooper = kPlane + 5;
  Sky s;
  JumpjetRuntime& runtime = add_jumpjet(s, kJet, EntityCategory::Unit, 3, 3);
  runtime.phase = 4;
  runtime.moving = true;
  runtime.landing_latched = true;
  runtime.destination = centre(3, 3, 0);
  runtime.params.height = 500;
  const sim::occupancy::RawCell landing = sim::occupancy::RawCell::at(3, 3);
  s.world.substrate.raw_occupation.write_occupant(landing, sim::movement::locomotor::MovementLayer::Ground,
                                                  sim::occupancy::kTrackBit, std::nullopt, true);
  s.entity(kJet).mission.current = static_cast<std::int32_t>(rules::mission_data::MissionType::Unload);
  s.entity(kJet).seldom->deploy_attachment.landing_for_deploy = true;

  mw::WorldModuleServices module(s.world, s.inputs, s.neighbours);
  mw::WorldAirServices air(module);
  EXPECT_TRUE(sim::world::fly_orders::aircraft_locomotor_move_to(s.world, s.inputs, kJet, centre(8, 4, 0), air));
  EXPECT_EQ(jumpjet(s, kJet).destination, centre(8, 5, 0));
  EXPECT_TRUE(jumpjet(s, kJet).moving);
  EXPECT_EQ(jumpjet(s, kJet).phase, 1u);
  EXPECT_EQ(jumpjet(s, kJet).flight.target_height, 500);
  EXPECT_FALSE(jumpjet(s, kJet).landing_latched);
  EXPECT_EQ(
      s.world.substrate.raw_occupation.occupant_at(landing, sim::movement::locomotor::MovementLayer::Ground).bits &
          sim::occupancy::kTrackBit,
      0);
  EXPECT_EQ(s.entity(kJet).navigation.nav_com, NavTargetRef::cell(8, 5));
  EXPECT_FALSE(s.entity(kJet).seldom->deploy_attachment.landing_for_deploy);
  EXPECT_EQ(s.neighbours.unloads_completed, (std::vector<std::uint64_t>{kJet}));
  EXPECT_EQ(s.neighbours.bridge_facts, (std::vector<std::optional<bool>>{std::nullopt}));

  add_jumpjet(s, kTrooper, EntityCategory::Infantry, 2, 2);
  EXPECT_TRUE(sim::world::fly_orders::aircraft_locomotor_move_to(s.world, s.inputs, kTrooper, centre(6, 6, 0), air));
  const DriveCoord spot = jumpjet(s, kTrooper).destination;
  EXPECT_EQ(std::pair(spot.x / 256, spot.y / 256), std::pair(6, 7));
  EXPECT_NE(spot, centre(6, 7, 0));
  EXPECT_TRUE(jumpjet(s, kTrooper).moving);
  EXPECT_EQ(s.neighbours.bridge_facts, (std::vector<std::optional<bool>>{std::nullopt, false}));
}

// A moving jumpjet stopped as the null destination stops it moves toward
// the cell the stop's search finds (the move's own search then answers the
// cell south of it), at the floor there; with no cell found it
// is destroyed by its own health as damage and its destination is cleared.
// The cruise's stop does nothing while the scenario initialises.
TEST(MovementWiringAir, AJumpjetStopLandsNearbyOrDestroysTheJumpjet) {
  constexpr std::uint64_t kJet = kPlane + 4;
  struct Case {
    const char* name;
    std::optional<sim::locomotion::jumpjet_flight::CellXy> found;
    std::uint32_t scenario;
    bool cruise;
    DriveCoord destination;
    std::vector<std::pair<std::uint64_t, std::int32_t>> damage;
  };
  const Case cases[] = {
      {"lands nearby", sim::locomotion::jumpjet_flight::CellXy{7, 7}, 0, false, centre(7, 8, 0), {}},
      {"nowhere to land", std::nullopt, 0, false, {}, {{kJet, 100}}},
      {"the cruise's stop", std::nullopt, 0, true, {}, {{kJet, 100}}},
      {"the cruise's stop while the scenario initialises", std::nullopt, 1, true, centre(9, 9, 0), {}},
  };
  for (const Case& c : cases) {
    Sky s;
    JumpjetRuntime& runtime = add_jumpjet(s, kJet, EntityCategory::Unit, 3, 3);
    runtime.phase = 3;
    runtime.moving = true;
    runtime.destination = centre(9, 9, 0);
    s.neighbours.stop_cell = c.found;
    s.neighbours.scenario = c.scenario;
    mw::WorldModuleServices module(s.world, s.inputs, s.neighbours);
    if (c.cruise) {
      mw::WorldJumpjetServices cruise(module);
      cruise.jumpjet_stop_moving(s.world, s.inputs, kJet);
    } else {
      EXPECT_TRUE(module.jumpjet_stop(kJet)) << c.name;
    }
    EXPECT_EQ(jumpjet(s, kJet).destination, c.destination) << c.name;
    EXPECT_EQ(s.neighbours.damage, c.damage) << c.name;
  }
  // Without map cells the stop is refused.
  Sky s;
  add_jumpjet(s, kJet, EntityCategory::Unit, 3, 3).moving = true;
  s.world.resolved_terrain.reset();
  mw::WorldModuleServices module(s.world, s.inputs, s.neighbours);
  EXPECT_FALSE(module.jumpjet_stop(kJet));
}

// A jumpjet infantryman given a foot destination through the walk services
// publishes it as its NavCom, flies toward a free spot of the cell its
// coordinate lies in and restarts its path timers; the unit destination's
// move-to answers the move's outcome.
TEST(MovementWiringAir, AJumpjetFootDestinationAndMoveToGoThroughTheWorldHost) {
  constexpr std::uint64_t kTrooper = kPlane + 5;
  Sky s;
  add_jumpjet(s, kTrooper, EntityCategory::Infantry, 2, 2);
  s.entity(kTrooper).navigation.path_runtime.path_blocked = true;
  s.world.session.binary_frame = 40;
  mw::WorldModuleServices module(s.world, s.inputs, s.neighbours);
  mw::WorldWalkServices walk(module, s.neighbours);
  EXPECT_TRUE(walk.jumpjet_foot_destination(s.world, s.inputs, kTrooper, NavTargetRef::cell(6, 6)));
  EXPECT_EQ(s.entity(kTrooper).navigation.nav_com, NavTargetRef::cell(6, 7));
  const DriveCoord spot = jumpjet(s, kTrooper).destination;
  EXPECT_EQ(std::pair(spot.x / 256, spot.y / 256), std::pair(6, 7));
  EXPECT_TRUE(jumpjet(s, kTrooper).moving);
  const auto& timers = s.entity(kTrooper).navigation.path_runtime;
  EXPECT_EQ(timers.blocked_timer, sim::timer::CdTimer::started(sim::world::world_reads::frame_of(s.world), 60));
  EXPECT_FALSE(timers.path_blocked);

  constexpr std::uint64_t kJet = kPlane + 4;
  add_jumpjet(s, kJet, EntityCategory::Unit, 3, 3).phase = 4;
  EXPECT_EQ(module.jumpjet_move_to(kJet, centre(5, 5, 0)), 1);
  EXPECT_EQ(jumpjet(s, kJet).destination, centre(5, 6, 0));
  // An order refused before it began (no jumpjet runtime) answers 255, not
  // the 2 of an order that was not carried out.
  EXPECT_EQ(module.jumpjet_move_to(kPlane, centre(5, 5, 0)), 255);
}

}  // namespace
