/*
 * Checks that moving a vehicle by a plan leaves the same world as the serial drive code, and that
 * a frame a plan cannot carry comes back as Serial. Each test builds a small world with one unit,
 * bends it case by case, asks for a plan from a view of that world, and compares either the plan's
 * kind or the world after the plan is applied. Planning and applying are separate steps, so some
 * tests change the world between them or apply one plan twice to see it refused. Fake hosts give
 * fixed answers to the questions the planner and the serial step ask.
 */
#include "sim/movement/drive_plan.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "map/bridge_facts.h"
#include "move_plan_support.h"
#include "path_grid_support.h"
#include "rules/overlay_types.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/game_entity/saved_codec.h"
#include "sim/game_entity/wire.h"
#include "sim/locomotion/drive_track.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/movement/foot_mark.h"
#include "sim/movement/track_raw_mark.h"
#include "sim/movement/track_speed.h"
#include "sim/session/scenario_session.h"
#include "sim/world/world_hash_entity.h"
#include "sim/world_movers/track_points.h"
#include "sim/world_movers/track_requests.h"
#include "track_marks_support.h"
#include "util/direction.h"
#include "util/save_codec/json.h"

namespace {

using namespace track_marks_support;
using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::entity_store::HotRow;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::locomotion::track_process::TrackProgress;
using sim::movement::locomotor::LocomotorState;
using sim::movement::locomotor::MovementLayer;
using sim::world::frame_effects::FrameEffects;
using sim::world::frame_hosts::StepResult;
using sim::world::frame_inputs::FrameInputs;
using util::native_x87::NativeF64Bits;
namespace pp = sim::movement::parallel_pass;
using move_plan_support::kind_name;
using move_plan_support::OpenGate;
namespace tp = sim::world::track_points;
namespace ts = sim::movement::track_speed;

constexpr std::uint64_t kUnit = 4;
constexpr std::uint64_t kOther = 9;
// The one frame used by the world's session, the view, the batch and the digests. Timers, facings
// and sleeps in the tests are set relative to it, so those four must agree: a timer started at
// kFrame for 10 frames is still running when the plan is made.
constexpr std::uint32_t kFrame = 30;
// The head-to coordinate: the centre of cell (5, 5).
constexpr DriveCoord kHead{1408, 1408, 0};
// The bits of the double 1.0, the full speed fraction. The same fraction reads back as 65536 from
// applied_fraction().
constexpr std::uint64_t kOneBits = 0x3FF0000000000000ull;

// The point runner's services; an in-cell frame reaches none of them.
class InCellServices final : public FakeMarkServices, public tp::TrackPointsServices {
 public:
  class Marks final : public sim::movement::foot_mark::FootMarkHost {
   public:
    bool on_ground_display_layer(const GameEntity&) const override { return true; }
    // Discovery, arrival and the entry question fail the test when the serial step reaches them,
    // because each belongs to a change of cell and the compared cases stay in one cell. The other
    // services answer quietly, so a call to them is not reported.
    void discover_at_cell(std::uint64_t, std::uint16_t, std::uint16_t) override { ADD_FAILURE() << "discover"; }
    void foot_mark_raw(std::uint64_t, bool) override {}
    void recalc_track_cell(std::uint64_t) override {}
    void release_locomotor_occupation(std::uint64_t) override {}
    void stop_receiving_animation(std::uint64_t) override {}
  } marks;

  const sim::pathfinding::core::PathGrid* bridges() const override { return nullptr; }
  sim::movement::foot_mark::FootMarkHost& foot_mark_host() override { return marks; }
  StepResult<std::uint8_t> per_cell_process(Simulation&, FrameInputs&, std::uint64_t, std::uint8_t) override {
    ADD_FAILURE() << "arrival";
    return std::uint8_t{0};
  }
  StepResult<std::uint8_t> foot_can_enter(const Simulation&, std::uint64_t, std::int32_t, std::int32_t, std::uint8_t,
                                          std::int32_t) override {
    ADD_FAILURE() << "enter";
    return std::uint8_t{0};
  }
  StepResult<> uncloak_contacts_at_cell(Simulation&, FrameInputs&, std::uint64_t, std::int32_t, std::int32_t) override {
    return {};
  }
  void request_gate_open_for_cell(Simulation&, std::uint64_t, std::int32_t, std::int32_t) override {}
  void scatter_blocked_track_list(Simulation&, std::uint64_t, std::int32_t, std::int32_t) override {}
  bool pickup_crate(Simulation&, FrameInputs&, std::int32_t, std::int32_t, std::uint64_t) override { return true; }
  bool enter_idle_mode(Simulation&, FrameInputs&, std::uint64_t) override { return false; }
  StepResult<bool> track_reached_destination(const Simulation&, std::uint64_t, bool) override { return false; }
  bool cell_overlay_is_wall(const Simulation&, std::uint16_t, std::uint16_t) const override { return false; }
  bool is_crusher(const Simulation&, std::uint64_t) const override { return false; }
  void set_vehicle_crush(Simulation&, std::uint64_t) override {}
  void clear_at_rest(Simulation&, std::uint64_t) override {}
  void tilt_forward(Simulation&, std::uint64_t) override {}
};

// One frame's speed of `leptons` at the full fraction.
constexpr std::int32_t base_of(std::int32_t leptons) { return 15 * 65536 * leptons; }

class FixedTrackSpeed final : public ts::TrackSpeedHost {
 public:
  // Set by a test before it plans or steps. Both roads read their speed from this host, so a
  // difference between two worlds cannot come from the speed they were given.
  std::int32_t base = base_of(10);
  std::int32_t adjusted_speed(const GameEntity&) const override { return base; }
  std::int32_t world_z_leptons(const GameEntity&) const override { return 0; }
  bool cell_has_bridge(sim::movement::ground_pose::WorldXy) const override { return false; }
  std::optional<std::int32_t> ground_surface_z(sim::movement::ground_pose::WorldXy, bool) const override {
    return std::nullopt;
  }
  std::optional<ts::ModuleSpeedFactor> module_speed_factor(const GameEntity&) const override { return std::nullopt; }
};

class TypeLookup final : public sim::movement::foot_speed::SpeedHost {
 public:
  // The one type given for whatever entity is asked about. Null stands for a unit without a type,
  // which the crossing test uses.
  const rules::object_type::ObjectType* type = nullptr;
  std::optional<std::array<util::native_x87::NativeF32Bits, 3>> country_speed_mults(
      sim::intern::InternedId) const override {
    return std::nullopt;
  }
  std::int32_t veterancy_speed(const sim::movement::foot_speed::VeterancySpeedInputs&,
                               const GameEntity&) const override {
    return 0;
  }
  std::optional<NativeF64Bits> speed_modifier(const GameEntity&) const override { return std::nullopt; }
  const rules::object_type::ObjectType* object_type(const GameEntity&) const override { return type; }
};

// Every goal is reachable unless `reachable` is cleared.
class Zones final : public sim::movement::foot_path::FootPathHost {
 public:
  // Read when the plan is computed, so a case may clear it after the unit has been placed.
  bool reachable = true;
  std::optional<sim::movement::foot_path::FootRequester> requester(std::uint64_t) const override {
    sim::movement::foot_path::FootRequester r;
    r.type_zone = rules::locomotor_type::MovementZone::Normal;
    return r;
  }
  sim::movement::foot_path::RedirectThresholds thresholds() const override { return {}; }
  util::Result<bool> can_reach_navigation_cell(std::uint64_t, sim::movement::foot_path::Cell,
                                               rules::locomotor_type::MovementZone, bool) const override {
    return reachable;
  }
  bool has_map_cells() const override { return true; }
  util::Result<std::uint8_t> foot_can_enter_with_facts(std::uint64_t, sim::movement::foot_path::Cell) const override {
    return std::uint8_t{0};
  }
  util::Result<std::optional<sim::movement::foot_path::Cell>> nearby_passable_cell(
      std::uint64_t, sim::movement::foot_path::Cell, rules::locomotor_type::MovementZone) const override {
    return std::nullopt;
  }
  util::Result<std::int32_t> estimate_zone_cost(std::uint64_t, sim::movement::foot_path::Cell, bool,
                                                sim::movement::foot_path::Cell, bool) const override {
    return 0;
  }
  std::uint32_t raw_cell_flags(sim::movement::foot_path::Cell) const override { return 0; }
  bool ground_building_at(sim::movement::foot_path::Cell) const override { return false; }
};

// A flat 16 × 16 map with a Drive unit on row 0 (raw track 1 northward: point
// k lies 245 - 11k leptons south of the head), its head and destination
// kHead, the track valid.
struct Side {
  Simulation world = Simulation::construct({.seed = 3});
  RuleSet rules;
  InCellServices services;
  FixedTrackSpeed speed;
  TypeLookup types;
  OpenGate gate;
  Zones zones;
  // Members are built in the order they are declared, so rules has to stay above inputs, whose
  // initializer uses it.
  FrameInputs inputs{.rules = rules, .effects = FrameEffects{}, .tick_ms = 0, .frame_entities = {}};
  std::uint64_t slope_samples = 0;

  Side() {
    world.install_resolved_terrain_for_new_map(
        path_grid_support::grid_from_rows(std::vector<std::string_view>(16, "................")));
    world.session.binary_frame = kFrame;
    add_type(rules, ObjectCategory::Vehicle, "Rover");
    // This points into this Side's own rules. The tests therefore change the type in place through
    // rules.objects.back() and add no further type, and a Side must not be copied or moved, since
    // the pointer would still lead to the old object.
    types.type = &rules.objects.back();
  }

  // Set before add_unit, which picks the locomotor kind and the track slots from it; serial_step
  // passes it on as well. The view and the job do not carry it, so the planner has to learn the
  // kind from the unit itself.
  bool ship = false;

  // Builds the unit complete and inserts it in one go, then returns the stored object, because the
  // local one has been moved from. The position and the cursor are independent arguments: a caller
  // chooses how far the unit stands from the point it is about to take.
  GameEntity& add_unit(DriveCoord at, std::uint32_t cursor, bool occupation) {
    GameEntity e = object_at(kUnit, EntityCategory::Unit, at.x, at.y, at.z);
    e.type_ref = world.interner.intern("Rover");
    e.lifecycle.in_limbo = false;
    const LocomotorKind kind = ship ? LocomotorKind::Ship : LocomotorKind::Drive;
    e.locomotor = LocomotorState{.kind = kind, .runtime_payload = LocomotorRuntimePayload::for_kind(kind, 0)};
    // A payload from for_kind has no installed track state yet, which the case "no installed track
    // state" below relies on. It is installed here before the progress, head, destination and
    // valid flag are stored.
    e.locomotor->ensure_installed_track_state();
    e.locomotor->store_track_progress(ship, TrackProgress{.turn_index = 0, .cursor = cursor});
    e.locomotor->store_track_head(ship, kHead);
    e.locomotor->store_track_destination(ship, kHead);
    e.locomotor->store_track_valid(ship, true);
    e.foot_speed.set_speed_fraction_native_bits(kOneBits);
    HotRow hot;
    hot.foot_occupation_enabled = occupation;
    world.substrate.store.insert_with_hot(std::move(e), hot);
    return *world.substrate.store.get_mut(kUnit);
  }

  // Takes the slot and its generation from the store at the moment of the call, so the unit must
  // have been added first.
  pp::MovementJob job() const {
    const auto slot = world.substrate.store.focused_slot(kUnit);
    return {kUnit, slot.index, slot.generation, true, std::nullopt};
  }

  // The smallest view the planner works with. It leaves crossing, track_entry, raw and
  // blockage_path_delay unset; tests about changing cells or starting a track fill those in on the
  // returned view. The view points into this Side, which has to outlive it.
  pp::ParallelMoveView view() const {
    pp::ParallelMoveView v{world.substrate.store, gate, world.resolved_terrain_grid(),
                           world.resolved_terrain_grid()->shared_cell_dummy_handle(), kFrame};
    v.speeds = &types;
    v.track_speeds = &speed;
    v.occupancy = &world.substrate.occupancy;
    v.foot_paths = &zones;
    return v;
  }

  pp::MovePlan plan() const { return pp::compute_one_mover(view(), job()); }

  // Runs a batch of one. In the BatchResult the first list has one flag per plan, 1 for applied
  // and 0 for refused, and the second holds the indexes of the refused plans, so {{1}, {}} is a
  // plain success and {{0}, {0}} a refusal.
  pp::BatchResult apply(const pp::MovePlan& plan) {
    pp::MoveWorld moved{world.substrate.store, slope_samples, kFrame, &world.substrate.occupancy};
    moved.raw = &world.substrate.raw_occupation;
    moved.terrain = world.resolved_terrain_grid();
    const pp::MovementJob j = job();
    return pp::apply_pure_movement_batch(moved, std::span(&j, 1), std::span(&plan, 1));
  }

  // The serial drive step of a unit on a valid track: the speed step, then
  // the frame's points.
  void serial_step() {
    GameEntity& e = *world.substrate.store.get_mut(kUnit);
    // The speed step comes first because the points are run with the budget it returns.
    const auto advance = ts::advance(e, world.substrate.store.hot_of(kUnit)->mover_facts, types.type, speed);
    ASSERT_TRUE(tp::try_run_track_points_observed(world, services, {kUnit, ship, false}, advance.speed, inputs, false));
  }

  // The digests and records of every object, and the raw marks.
  std::vector<std::string> state() const {
    std::vector<std::string> out;
    const auto& store = world.substrate.store;
    const auto objects = sim::world::world_hash::stored_objects(store);
    for (const std::uint64_t digest : sim::world::world_hash::entity_digests_serial(
             store, {}, sim::scenario_session::ScenarioSession{.binary_frame = kFrame}, objects)) {
      out.push_back(std::to_string(digest));
    }
    for (const GameEntity* e : objects) {
      out.push_back(*util::save_codec::to_json_text(sim::game_entity::wire::GameEntityWireRef::from_parts(*e, {}, 0)));
    }
    out.push_back(fmt::format("occupation {}", store.foot_occupation_enabled(kUnit)));
    for (std::uint16_t y = 0; y < 16; ++y) {
      for (std::uint16_t x = 0; x < 16; ++x) {
        // A cell that has an entry is written out even when both its marks are 0, so a road that
        // creates an empty entry differs from one that leaves the cell without any.
        if (const auto* cell = world.substrate.raw_occupation.cells().get(x, y)) {
          out.push_back(fmt::format("raw {},{}: {} {}", x, y, cell->ground, cell->deck));
        }
      }
    }
    return out;
  }
};

// With the head at y = 1408 and cells 256 leptons wide, point 0 is at y = 1653, point 10 at 1543
// and point 11 at 1532. The border between cells (5, 6) and (5, 5) is at 1536, so the step from
// point 10 to point 11 is the one that changes cell.
DriveCoord straight_point(std::uint32_t k) { return {kHead.x, kHead.y + 245 - 11 * static_cast<std::int32_t>(k), 0}; }

// Builds two equal worlds for each case, moves one by plan and batch and the other by the serial
// step, and compares their full state.
TEST(DrivePlan, AnInCellTrackStepGivesTheWorldOfTheSerialStep) {
  struct Case {
    std::string name;
    std::uint32_t cursor;
    std::int32_t leptons;
    bool occupation;
    std::function<void(Side&)> change;
  };
  const auto none = [](Side&) {};
  const std::vector<Case> cases = {
      {"two points and a residual step", 0, 15, false, none},
      {"a budget short of a point", 3, 5, false, none},
      {"the mark lifted on the first point", 1, 22, true,
       [](Side& s) {
         // The unit is already in the store when this runs, so its own cell can be read from its
         // position. The cell gets the track bit together with another bit, which shows whether
         // lifting the unit's mark leaves the other one as it was.
         const GameEntity& e = *s.world.substrate.store.get(kUnit);
         const auto xy = sim::movement::ground_pose::position_world_xy(e.position);
         s.world.substrate.raw_occupation.cells()
             .get_or_insert_with(static_cast<std::uint16_t>(xy.x / 256), static_cast<std::uint16_t>(xy.y / 256),
                                 [] { return sim::occupancy::RawCellOccupation{}; })
             .ground = sim::occupancy::kTrackBit | 0x01;
       }},
      {"half speed ramping", 2, 12, false,
       [](Side& s) {
         GameEntity& e = *s.world.substrate.store.get_mut(kUnit);
         // These bits are the double 0.5. With a target of 1.0 the speed fraction has to change
         // during the step, so both roads must also write the same new fraction.
         e.foot_speed.set_speed_fraction_native_bits(0x3FE0000000000000ull);
         e.locomotor->store_track_target_fraction_native(false, NativeF64Bits::from_bits(kOneBits));
       }},
      {"asleep before the step", 0, 15, false,
       [](Side& s) { s.world.substrate.store.sleep_until(kUnit, kFrame + 50, 0); }},
      // A ship's points are placed at height 0 before the ground sets it.
      {"a ship", 1, 22, true, none},
  };
  for (const Case& c : cases) {
    Side serial;
    Side pure;
    for (Side* s : {&serial, &pure}) {
      // The case is picked out by its name, so renaming it in the table means renaming it here.
      // The flag has to be set before add_unit reads it.
      s->ship = c.name == "a ship";
      s->speed.base = base_of(c.leptons);
      // One point short of the cursor's, so every case moves.
      s->add_unit(straight_point(c.cursor == 0 ? 0 : c.cursor - 1), c.cursor, c.occupation);
      c.change(*s);
    }
    const pp::MovePlan plan = pure.plan();
    ASSERT_EQ(kind_name(plan), "TrackStep") << c.name;
    EXPECT_EQ(pure.apply(plan), (pp::BatchResult{{1}, {}})) << c.name;
    // A copy taken before the step. The last check needs it: without proof that the unit moved,
    // two roads that both did nothing would also compare equal.
    const auto before = serial.world.substrate.store.get(kUnit)->position;
    serial.serial_step();
    EXPECT_EQ(pure.state(), serial.state()) << c.name;
    EXPECT_NE(serial.world.substrate.store.get(kUnit)->position, before) << c.name;
  }
}

// Each case starts from a step that would otherwise be planned and adds one thing that must send
// it to the serial road. Only the kind is checked; nothing is applied.
TEST(DrivePlan, FramesTheStepCannotExpressRunSerially) {
  struct Case {
    std::string name;
    std::uint32_t cursor;
    std::int32_t leptons;
    std::function<void(Side&)> change;
  };
  const auto none = [](Side&) {};
  const std::vector<Case> cases = {
      // A ship's table has no special rows.
      {"a ship on a special row", 0, 15,
       [](Side& s) {
         // Turns the Drive unit into a Ship by hand. The payload and kind are replaced first, then
         // the track state is installed again, and the values go in through the ship slots,
         // selected by true, since those stored by add_unit belonged to the old payload.
         auto& loco = *s.world.substrate.store.get_mut(kUnit)->locomotor;
         loco.runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Ship, 0);
         loco.kind = LocomotorKind::Ship;
         loco.ensure_installed_track_state();
         loco.store_track_progress(true, TrackProgress{.turn_index = 64, .cursor = 0});
         loco.store_track_head(true, kHead);
         loco.store_track_destination(true, kHead);
         loco.store_track_valid(true, true);
       }},
      // Point 11 lies in the head's cell.
      {"a point in the next cell", 10, 15, none},
      {"the track's end", 22, 20, none},
      {"no destination", 0, 15,
       [](Side& s) { s.world.substrate.store.get_mut(kUnit)->locomotor->store_track_destination(false, {}); }},
      {"no speed host", 0, 15, none},
      {"a stashed locomotor", 0, 15,
       [](Side& s) {
         auto& loco = *s.world.substrate.store.get_mut(kUnit)->locomotor;
         // Puts a second locomotor behind the active one, which is enough to keep the unit off the
         // planned road.
         loco.piggyback.boxed() = std::make_unique<LocomotorState>();
       }},
  };
  for (const Case& c : cases) {
    Side s;
    s.speed.base = base_of(c.leptons);
    // Unlike the first test, the unit stands exactly on its cursor's point. For the case at the
    // track's end that is point 22, only 245 - 242 = 3 leptons from the head, so a budget of 20
    // leptons runs past it.
    s.add_unit(straight_point(c.cursor), c.cursor, false);
    c.change(s);
    pp::ParallelMoveView view = s.view();
    // Cleared on the finished view, because view() sets the host each time it is called.
    if (c.name == "no speed host") view.track_speeds = nullptr;
    EXPECT_EQ(kind_name(pp::compute_one_mover(view, s.job())), "Serial") << c.name;
  }
}

// Plans the same step three times, changing only the path: with none, with one leaving the curve,
// and with one that follows it. Planning does not move the unit, so the three answers can be
// compared.
TEST(DrivePlan, AStepThatTurnsOffAtTheChainPointRunsSerially) {
  // Row 1 turns north to north-east on a curve with a chain point; a path
  // going on east leaves the curve there.
  const auto& row = sim::locomotion::drive_track::kTrackControl[1];
  const auto& span = sim::locomotion::drive_track::kTrackSpans[row.track];
  // The index is cast to unsigned and used to read the point table below, so a row without a chain
  // point has to stop the test here.
  ASSERT_GE(span.chain_check, 1);
  Side s;
  s.speed.base = base_of(8);
  s.add_unit(straight_point(0), 0, false);
  {
    GameEntity& e = *s.world.substrate.store.get_mut(kUnit);
    const auto cursor = static_cast<std::uint32_t>(span.chain_check);
    e.locomotor->store_track_progress(false, TrackProgress{.turn_index = 1, .cursor = cursor});
    // Table points are stored in one orientation and relative to the head. The row's flags turn
    // the point into this row's orientation, and adding the head gives the world position, so the
    // unit stands exactly on the chain point.
    const auto point = sim::locomotion::drive_track::raw_track_points(row.track)[cursor];
    const auto moved = sim::locomotion::drive_track::transform_track_point(point.x, point.y, 0, row.flags);
    e.position.put_location({kHead.x + moved.x, kHead.y + moved.y, 0});
  }
  // The kind the step has with no path set. The last check asks only that a path going on where
  // the curve ends gives the same kind.
  const auto in_cell = kind_name(s.plan());
  // Directions count eighths of a circle from north, so 2 is east, and 255 ends the path.
  s.world.substrate.store.get_mut(kUnit)->navigation.path_replay.directions = {2, 255};
  EXPECT_EQ(kind_name(s.plan()), "Serial");
  // Going on as the curve ends, the step stays pure when it stays in the cell.
  s.world.substrate.store.get_mut(kUnit)->navigation.path_replay.directions = {
      util::direction::direction_from_facing(row.end_facing), 255};
  EXPECT_EQ(kind_name(s.plan()), in_cell);
}

}  // namespace

namespace {

// Runs the same latched unit with and without a turret: without one it has to rest until the turn
// is over, with one it drives on.
TEST(DrivePlan, ALatchedTurnRestsUnlessTheTypeHasATurret) {
  for (const bool turret : {false, true}) {
    Side s;
    s.rules.objects.back().combat.turret = turret;
    s.speed.base = base_of(15);
    GameEntity& e = s.add_unit(straight_point(0), 0, false);
    e.locomotor->store_track_turn_latched(false, true);
    // A residual of 5 is stored so that the check below can see it dropped.
    e.locomotor->store_track_progress(false, TrackProgress{.turn_index = 0, .cursor = 0, .residual = 5});
    const auto start = e.position;
    const pp::MovePlan plan = s.plan();
    ASSERT_EQ(kind_name(plan), turret ? "TrackStep" : "TrackRest") << turret;
    EXPECT_EQ(s.apply(plan), (pp::BatchResult{{1}, {}}));
    const GameEntity& after = *s.world.substrate.store.get(kUnit);
    if (!turret) {
      // Resting keeps the place and drops the residual; the speed stays
      // while the track has a destination.
      EXPECT_EQ(after.locomotor->track_progress(false)->residual, 0);
      EXPECT_EQ(after.position, start);
      EXPECT_EQ(after.foot_speed.applied_fraction(), 65536u);
    } else {
      EXPECT_NE(after.position, start);
    }
  }
}

// A Drive unit at the centre of cell (3, 3) with an installed track state and
// no track.
GameEntity& parked(Side& s) {
  // add_unit gives its unit a running track, so the progress, valid flag, head, destination and
  // speed are all cleared again here. The track state itself stays installed, which the planner
  // needs to answer with anything but Serial.
  GameEntity& e = s.add_unit({3 * 256 + 128, 3 * 256 + 128, 0}, 0, false);
  e.locomotor->store_track_progress(false, TrackProgress{});
  e.locomotor->store_track_valid(false, false);
  e.locomotor->store_track_head(false, std::nullopt);
  e.locomotor->store_track_destination(false, std::nullopt);
  e.foot_speed.set_speed_fraction(0);
  return e;
}

// Starts a quarter turn two frames ago that lasts 64 frames.
void turn(GameEntity& e) {
  e.body_facing.rot_per_frame = 0x100;
  // A quarter turn is 0x4000 and the rate 0x100 a frame, which makes 64 frames. Begun at frame 28,
  // it has 62 frames left at kFrame, so the unit is still turning when the plan is made.
  e.body_facing.set(0x4000, kFrame - 2);
}

// Covers a unit with no track: it either gets a stop or goes to the serial road. A path, or a
// mission, does not change the answer by itself; a navigation target does, even when it is the
// cell the unit stands in.
TEST(DrivePlan, AnIdleVehicleStopsOrRunsSerially) {
  struct Case {
    std::string name;
    std::function<void(GameEntity&)> change;
    std::string kind;
  };
  const auto none = [](GameEntity&) {};
  const std::vector<Case> cases = {
      {"parked", none, "TrackStop"},
      {"turning", [](GameEntity& e) { turn(e); }, "TrackStop"},
      {"turn just ended", [](GameEntity& e) { e.locomotor->store_track_turn_latched(false, true); }, "Serial"},
      // No destination to drive to: the vehicle stays.
      {"a path without a destination",
       [](GameEntity& e) {
         e.navigation.path_replay.directions = {2, 255};
       },
       "TrackStop"},
      // With nothing to drive the serial turn rests it, whatever the mission.
      {"a Move mission", [](GameEntity& e) { e.mission.current = 2; }, "TrackStop"},
      {"a target cell of its own",
       [](GameEntity& e) { e.navigation.nav_com = sim::components::NavTargetRef::cell(3, 3); }, "Serial"},
      {"no installed track state",
       [](GameEntity& e) { e.locomotor->runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Drive, 0); },
       "Serial"},
  };
  for (const Case& c : cases) {
    Side s;
    c.change(parked(s));
    EXPECT_EQ(kind_name(s.plan()), c.kind) << c.name;
  }
}

TEST(DrivePlan, AStopWritesItsMarksOnlyAndIsRefusedBesideAnotherObject) {
  // Turning: the latch is set and the mover woken.
  {
    Side s;
    turn(parked(s));
    // Put to sleep until frame 80 first, so that the wake frame of 0 checked below can only come
    // from applying the stop.
    s.world.substrate.store.sleep_until(kUnit, kFrame + 50, 0);
    const pp::MovePlan plan = s.plan();
    ASSERT_EQ(kind_name(plan), "TrackStop");
    EXPECT_EQ(s.apply(plan), (pp::BatchResult{{1}, {}}));
    EXPECT_EQ(s.world.substrate.store.get(kUnit)->locomotor->track_turn_latched(false), true);
    EXPECT_EQ(s.world.substrate.store.sleep_cell(s.job().slot).wake_frame, 0u);
  }
  // Parked with nothing to change: nothing is written, the mover sleeps on.
  {
    Side s;
    parked(s);
    s.world.substrate.store.sleep_until(kUnit, kFrame + 50, 0);
    // Taken after the unit is put to sleep and before planning, so that any write by the plan or
    // the batch would show.
    const auto before = s.state();
    const pp::MovePlan plan = s.plan();
    EXPECT_EQ(s.apply(plan), (pp::BatchResult{{1}, {}}));
    EXPECT_EQ(s.state(), before);
    EXPECT_EQ(s.world.substrate.store.sleep_cell(s.job().slot).wake_frame, kFrame + 50);
  }
  // Another object listed in its cell on its layer refuses a stop whose new
  // latch is 0; one on the deck does not.
  for (const MovementLayer layer : {MovementLayer::Ground, MovementLayer::Bridge}) {
    Side s;
    // Gives the stop a speed to clear, so an applied stop and a refused one can be told apart: 0
    // after the first, still 65536 after the second.
    parked(s).foot_speed.set_speed_fraction(65536);
    s.world.substrate.occupancy.add(3, 3, kOther, layer, std::nullopt, false);
    const pp::MovePlan plan = s.plan();
    ASSERT_EQ(kind_name(plan), "TrackStop");
    // The plan is a TrackStop on both layers. It is the batch that looks at the cell's listing and
    // refuses, so planning alone does not tell whether a stop will take place.
    const bool refused = layer == MovementLayer::Ground;
    EXPECT_EQ(s.apply(plan), (pp::BatchResult{{refused ? std::uint8_t{0} : std::uint8_t{1}},
                                              refused ? std::vector<std::size_t>{0} : std::vector<std::size_t>{}}));
    // Applied, the stop zeroes the speed of a vehicle with nowhere to go.
    EXPECT_EQ(s.world.substrate.store.get(kUnit)->foot_speed.applied_fraction(), refused ? 65536u : 0u);
  }
}

}  // namespace

namespace {

// A parked unit with its path's next step east and a destination there.
GameEntity& heading_east(Side& s) {
  // The unit stands in cell (3, 3), so its next cell is (4, 3), the one after it (5, 3) and its
  // destination (6, 3). It does not yet face east, which is why the planner's first answer is a
  // turn.
  GameEntity& e = parked(s);
  e.navigation.path_replay.directions = {2, 2, 255};
  e.locomotor->store_track_destination(false, DriveCoord{6 * 256 + 128, 3 * 256 + 128, 0});
  return e;
}

TEST(DrivePlan, ATurnTowardTheNextCellGivesTheWorldOfTheSerialTurn) {
  for (const std::uint16_t rate : {std::uint16_t{0}, std::uint16_t{0x200}}) {
    Side serial;
    Side pure;
    for (Side* s : {&serial, &pure}) heading_east(*s).body_facing.rot_per_frame = rate;
    const pp::MovePlan plan = pure.plan();
    ASSERT_EQ(kind_name(plan), "TrackFace") << rate;
    // One direction is 65536 / 8 = 8192 facing units, so east, direction 2, is 16384.
    EXPECT_EQ(std::get<pp::plan::TrackFace>(plan).facing, 2 * 8192);
    EXPECT_EQ(pure.apply(plan), (pp::BatchResult{{1}, {}}));
    // The serial turn is called directly with the same facing instead of through serial_step,
    // which is meant for a unit already on a valid track.
    sim::world::track_requests::track_do_turn(static_cast<std::int32_t>(kFrame), serial.world.substrate, kUnit,
                                              2 * 8192);
    EXPECT_EQ(pure.state(), serial.state()) << rate;
  }
}

// Changes one thing at a time on a unit about to set off east. The unit faces away in the cases
// that do not turn it, so the door and paralysis cases also show that those answers come before
// the turn.
TEST(DrivePlan, BeforeItsNextTrackAVehicleWaitsTurnsOrRunsSerially) {
  struct Case {
    std::string name;
    std::function<void(Side&, GameEntity&)> change;
    std::string kind;
  };
  const std::vector<Case> cases = {
      {"facing away", [](Side&, GameEntity&) {}, "TrackFace"},
      {"facing its next cell", [](Side&, GameEntity& e) { e.body_facing.current = 2 * 8192; }, "Serial"},
      {"a busy door", [](Side&, GameEntity& e) { e.door.phase = sim::door::DoorPhase::Opening; }, "TrackDoorWait"},
      {"no destination", [](Side&, GameEntity& e) { e.locomotor->store_track_destination(false, std::nullopt); },
       "TrackStop"},
      {"paralysed", [](Side&, GameEntity& e) { e.parasite.paralysis = sim::timer::CdTimer::started(kFrame, 20); },
       "TrackStop"},
      {"a structure in the next cell",
       [](Side& s, GameEntity&) {
         // The structure is put in the store as well as in the cell's listing, so that the planner
         // can look up the id it finds there.
         GameEntity gate = object_at(kOther, EntityCategory::Structure, 4 * 256 + 128, 3 * 256 + 128, 0);
         s.world.substrate.store.insert_with_hot(std::move(gate), HotRow{});
         s.world.substrate.occupancy.add(4, 3, kOther, MovementLayer::Ground, std::nullopt, false);
       },
       "Serial"},
      {"a stop step",
       [](Side&, GameEntity& e) {
         // Direction 8 lies outside the eight compass steps 0 to 7.
         e.navigation.path_replay.directions = {8, 255};
       },
       "Serial"},
      {"an unreachable destination",
       [](Side& s, GameEntity& e) {
         s.zones.reachable = false;
         // The zones are asked only for a unit inside the playfield, so both settings are needed;
         // the next case leaves this one out and gets its turn.
         e.in_playfield.value = true;
       },
       "Serial"},
      // Outside the playfield the zones are not asked.
      {"an unreachable destination off the playfield", [](Side& s, GameEntity&) { s.zones.reachable = false; },
       "TrackFace"},
      // A cell target never trims the path; an object target may.
      {"a cell to reach",
       [](Side&, GameEntity& e) { e.navigation.nav_com = sim::components::NavTargetRef::cell(9, 9); }, "TrackFace"},
      {"an object to reach",
       [](Side&, GameEntity& e) { e.navigation.nav_com = sim::components::NavTargetRef::object(kOther); }, "Serial"},
      {"a path off the map",
       [](Side&, GameEntity& e) {
         // Column 15 is the last of the 16, so a step east would lead to column 16, off the map.
         e.position.put_location({15 * 256 + 128, 3 * 256 + 128, 0});
       },
       "Serial"},
  };
  for (const Case& c : cases) {
    Side s;
    c.change(s, heading_east(s));
    EXPECT_EQ(kind_name(s.plan()), c.kind) << c.name;
  }
}

TEST(DrivePlan, ADoorWaitSetsTheBridgeMarkOfACrossingOntoADeck) {
  Side s;
  GameEntity& e = heading_east(s);
  e.door.phase = sim::door::DoorPhase::Opening;
  auto* terrain = &*s.world.resolved_terrain;
  const auto cell = terrain->native_cell_identity(4, 3);
  // Adds the bridge flag to the next cell and keeps the flags it already has. The unit's own cell
  // has none, so the step goes from the ground onto a deck.
  terrain->write_native_cell_flags(cell, terrain->native_cell_flags(cell) | map::bridge_facts::kStructuralBridgeFlag);
  const pp::MovePlan plan = s.plan();
  ASSERT_EQ(kind_name(plan), "TrackDoorWait");
  EXPECT_EQ(s.apply(plan), (pp::BatchResult{{1}, {}}));
  EXPECT_TRUE(s.world.substrate.store.get(kUnit)->seldom->runtime_bridge_transition.pending_mismatch);
}

}  // namespace

namespace {

// Every crossing tells no neighbour anything.
struct QuietCrossings final : pp::WalkCrossHost {
  // All three answers say that a crossing has nothing further to write, which is the condition for
  // planning it instead of running it serially.
  bool on_ground_layer(const GameEntity&) const override { return true; }
  bool cell_recalc_clean(std::uint16_t, std::uint16_t) const override { return true; }
  bool discovery_is_noop(const GameEntity&, std::uint16_t, std::uint16_t) const override { return true; }
};

// Takes the step from point 10 to point 11 that an earlier test sends to the serial road. Here the
// view has a crossing host and the unit is marked and listed, so the step can be planned.
TEST(DrivePlan, AStepIntoTheNextCellIsPlannedWhereTheSerialCrossingWritesNothingMore) {
  struct Case {
    std::string name;
    std::function<void(Side&, GameEntity&)> change;
    std::string kind;
  };
  const std::vector<Case> cases = {
      {"listed in its cell", [](Side&, GameEntity&) {}, "TrackStep"},
      {"a train", [](Side& s, GameEntity&) { s.rules.objects.back().movement.is_train = true; }, "Serial"},
      {"driving straight", [](Side&, GameEntity& e) { e.locomotor->store_drive_straight(true); }, "Serial"},
      {"not listed in its cell", [](Side&, GameEntity& e) { e.lifecycle.cell_marked = false; }, "Serial"},
      {"without a type", [](Side& s, GameEntity&) { s.types.type = nullptr; }, "Serial"},
  };
  const QuietCrossings crossings;
  for (const Case& c : cases) {
    Side s;
    s.speed.base = base_of(15);
    // Point 10 lies in cell (5, 6), point 11 in the head's cell (5, 5).
    GameEntity& e = s.add_unit(straight_point(10), 10, false);
    e.lifecycle.cell_marked = true;
    s.world.substrate.occupancy.add(5, 6, kUnit, MovementLayer::Ground, std::nullopt, false);
    // Runs after the unit has been marked and listed, so that a case can take the mark away again.
    c.change(s, e);
    pp::ParallelMoveView view = s.view();
    view.crossing = &crossings;
    const pp::MovePlan plan = pp::compute_one_mover(view, s.job());
    ASSERT_EQ(kind_name(plan), c.kind) << c.name;
    if (c.kind != "TrackStep") continue;
    const auto& step = std::get<pp::plan::TrackStep>(plan);
    // The first four numbers are the cell left and the cell entered, (5, 6) and (5, 5).
    EXPECT_EQ(step.crossing, (pp::plan::TrackCrossing{5, 6, 5, 5, 0, 0, 2}));
    // Applied, the listing moves with it.
    EXPECT_EQ(s.apply(plan), (pp::BatchResult{{1}, {}}));
    EXPECT_FALSE(s.world.substrate.occupancy.contains_entity(5, 6, kUnit));
    EXPECT_TRUE(s.world.substrate.occupancy.contains_entity(5, 5, kUnit));
    EXPECT_EQ(s.world.substrate.store.get(kUnit)->position.ry, 5);
  }
}

}  // namespace

// The next cell's move code, as the serial road's entry question answers;
// overlays (type 1, with the flags given) and crates in the cells listed,
// and a fresh target only when given.
struct FixedEntry final : pp::TrackEntryHost {
  // Empty means that the question cannot be answered without gathering more, which sends the unit
  // to the serial road. In the tests 0 is a free cell, 2 one to wait for and 7 one that refuses.
  std::optional<std::uint8_t> code;
  std::optional<util::native_x87::NativeF64Bits> target;
  std::set<std::pair<int, int>> overlays;
  // Shared by all listed overlay cells, since each of them answers type 1. Setting a flag here
  // changes every overlay in the test.
  rules::overlay_types::OverlayTypeFlags overlay_type;
  std::set<std::pair<int, int>> crates;
  std::optional<std::uint8_t> track_entry_code(const GameEntity&, map::cell_grid::NativeCellIdentity, std::uint8_t,
                                               std::int32_t) const override {
    return code;
  }
  std::optional<std::int32_t> track_overlay(std::uint16_t x, std::uint16_t y) const override {
    return overlays.contains({x, y}) ? std::optional<std::int32_t>(1) : std::nullopt;
  }
  const rules::overlay_types::OverlayTypeFlags* track_overlay_type(std::int32_t overlay) const override {
    return overlay == 1 ? &overlay_type : nullptr;
  }
  std::optional<util::native_x87::NativeF64Bits> fresh_track_target(const GameEntity&, std::int32_t, std::uint16_t,
                                                                    std::uint16_t) const override {
    return target;
  }
  bool crate_marked(std::uint16_t x, std::uint16_t y) const override { return crates.contains({x, y}); }
};

// The view of a vehicle that asks its next cell's entry: marked and listed
// in its cell, as the serial cell test lifts and puts back its marks.
pp::ParallelMoveView entry_view(Side& s, GameEntity& e, const FixedEntry& entry, const QuietCrossings& crossings) {
  // The mark and the listing are needed together, and the listing must name the cell the unit
  // stands in. Each call adds a listing, so a test calls this once per world. The view keeps
  // pointers to entry and crossings, which must live as long as it does.
  e.lifecycle.cell_marked = true;
  s.world.substrate.occupancy.add(e.position.rx, e.position.ry, kUnit, MovementLayer::Ground, std::nullopt, false);
  pp::ParallelMoveView v = s.view();
  v.track_entry = &entry;
  v.crossing = &crossings;
  v.raw = &s.world.substrate.raw_occupation;
  v.blockage_path_delay = 45;
  return v;
}

// Asks the entry question of a unit already facing east. Waiting can be planned only for a cell to
// wait for, while the path timer still runs, and when the unit's own marks would come back just as
// they were.
TEST(DrivePlan, ABlockedNextCellIsWaitedForUntilASearchIsDue) {
  struct Case {
    std::string name;
    std::optional<std::uint8_t> code;
    std::function<void(Side&, GameEntity&)> change;
    std::string kind;
  };
  const auto timer_runs = [](Side&, GameEntity& e) {
    // Ten frames from kFrame, so the timer is still running when the plan is made and no search is
    // due. Cases that set their own lambda call this first, so that the timer is not what sends
    // them to the serial road.
    e.navigation.path_runtime.movement_timer = sim::timer::CdTimer::started(kFrame, 10);
  };
  const std::vector<Case> cases = {
      {"a cell to wait for", 2, timer_runs, "TrackBlocked"},
      {"a search due", 2, [](Side&, GameEntity&) {}, "Serial"},
      {"a free cell", 0, timer_runs, "Serial"},
      {"a refusing cell", 7, timer_runs, "Serial"},
      {"an answer that gathers facts", std::nullopt, timer_runs, "Serial"},
      {"a train", 2,
       [&](Side& s, GameEntity& e) {
         timer_runs(s, e);
         s.rules.objects.back().movement.is_train = true;
       },
       "Serial"},
      // The serial cell test lifts and puts back the vehicle's own marks,
      // which must change nothing.
      {"not marked in its cell", 2,
       [&](Side& s, GameEntity& e) {
         timer_runs(s, e);
         e.lifecycle.cell_marked = false;
       },
       "Serial"},
      {"listed before another object", 2,
       [&](Side& s, GameEntity& e) {
         timer_runs(s, e);
         // Added after the unit, so the unit comes first in the cell's list. Taking it out and
         // putting it back could change that order. The other object is on the deck, which shows
         // that the whole cell counts and not just the unit's layer.
         s.world.substrate.occupancy.add(3, 3, kOther, MovementLayer::Bridge, std::nullopt, false);
       },
       "Serial"},
      {"its occupation on without its raw mark", 2,
       [&](Side& s, GameEntity& e) {
         timer_runs(s, e);
         // The unit was added with its occupation off. Turned on without a raw mark, putting the
         // marks back would set a bit that was not there before; the next case sets that bit first
         // and may wait.
         s.world.substrate.store.resume_foot_occupation(kUnit);
       },
       "Serial"},
      {"its occupation on with its raw mark", 2,
       [&](Side& s, GameEntity& e) {
         timer_runs(s, e);
         s.world.substrate.store.resume_foot_occupation(kUnit);
         sim::movement::track_raw_mark::set_bit(s.world.substrate.raw_occupation, {3 * 256 + 128, 3 * 256 + 128, 0},
                                                false, sim::occupancy::kTrackBit);
       },
       "TrackBlocked"},
  };
  for (const Case& c : cases) {
    Side s;
    GameEntity& e = heading_east(s);
    e.body_facing.current = 2 * 8192;
    FixedEntry entry;
    entry.code = c.code;
    const QuietCrossings crossings;
    pp::ParallelMoveView v = entry_view(s, e, entry, crossings);
    // Comes after entry_view, which marks and lists the unit; run earlier, a cleared mark would be
    // set again and the other object would be listed first. The view points at the live world, so
    // it sees these changes.
    c.change(s, *s.world.substrate.store.get_mut(kUnit));
    EXPECT_EQ(kind_name(pp::compute_one_mover(v, s.job())), c.kind) << c.name;
    // Every case is asked again without the delay. It sets the length of the blocked timer, so
    // without it not even the case that may wait can be planned.
    v.blockage_path_delay.reset();
    EXPECT_EQ(kind_name(pp::compute_one_mover(v, s.job())), "Serial") << c.name << " without the blockage delay";
  }
}

// Runs the wait once on a path not yet marked blocked and once on one already marked, to see that
// only the first starts the blocked timer.
TEST(DrivePlan, AWaitForABlockedCellMarksThePathAndRetiresTheTrack) {
  for (const bool marked : {false, true}) {
    Side s;
    GameEntity& e = heading_east(s);
    e.body_facing.current = 2 * 8192;
    e.navigation.path_runtime.movement_timer = sim::timer::CdTimer::started(kFrame, 10);
    e.navigation.path_runtime.scold_latch = 1;
    // Begun at frame 25 for 45 frames, so it still runs at frame 30 and differs from a timer
    // started now. If the wait restarted it, the comparison below would fail.
    const auto earlier = sim::timer::CdTimer::started(kFrame - 5, 45);
    if (marked) {
      e.navigation.path_runtime.path_blocked = true;
      e.navigation.path_runtime.blocked_timer = earlier;
    }
    e.locomotor->store_track_progress(false, TrackProgress{.turn_index = 3, .cursor = 0, .residual = 7});
    FixedEntry entry;
    entry.code = 2;
    const QuietCrossings crossings;
    const pp::ParallelMoveView v = entry_view(s, e, entry, crossings);
    const pp::MovePlan plan = pp::compute_one_mover(v, s.job());
    ASSERT_EQ(kind_name(plan), "TrackBlocked");
    EXPECT_EQ(s.apply(plan), (pp::BatchResult{{1}, {}}));
    const GameEntity& after = *s.world.substrate.store.get(kUnit);
    const auto& runtime = after.navigation.path_runtime;
    EXPECT_TRUE(runtime.path_blocked);
    // The new timer takes its 45 frames from the view's blockage_path_delay. An earlier one is
    // kept, so the time already waited still counts.
    EXPECT_EQ(runtime.blocked_timer, marked ? earlier : sim::timer::CdTimer::started(kFrame, 45)) << marked;
    EXPECT_EQ(runtime.scold_latch, 0);
    // The outer optional is empty without an installed track state, the inner one without a head;
    // value_or folds both into no head.
    EXPECT_FALSE(after.locomotor->track_head(false).value_or(std::nullopt));
    const auto progress = *after.locomotor->track_progress(false);
    EXPECT_EQ(progress.turn_index, TrackProgress::kNone);
    // The serial delay keeps the residual.
    EXPECT_EQ(progress.residual, 7);
  }
}

namespace {

// A vehicle facing east at rest, whose next cell (4, 3) is free and whose
// fresh track runs at the full fraction.
struct FreshSide {
  Side s;
  FixedEntry entry;
  QuietCrossings crossings;
  FreshSide() {
    heading_east(s).body_facing.current = 2 * 8192;
    entry.code = 0;
    entry.target = NativeF64Bits::from_bits(kOneBits);
  }
  GameEntity& unit() { return *s.world.substrate.store.get_mut(kUnit); }
  // Goes through entry_view, which lists the unit anew on every call, so each FreshSide is planned
  // once.
  pp::MovePlan plan() { return pp::compute_one_mover(entry_view(s, unit(), entry, crossings), s.job()); }
};

// Starts from a unit whose start can be planned and changes one thing per case. The overlay cases
// tell the next cell (4, 3) from the cell after it (5, 3): an ordinary overlay does not matter in
// the first but does in the second.
TEST(DrivePlan, AFreshTrackStartsOnlyWhereTheSerialStartWritesNothingElse) {
  struct Case {
    std::string name;
    std::function<void(FreshSide&)> change;
    std::string kind;
  };
  // The last step of its path, its destination this far east of it.
  const auto last_step_with_destination = [](std::int32_t leptons) {
    // The distance is captured by value, because the returned function is called after this one
    // has ended. It counts from the unit's centre: 512 puts the destination at x = 1408, the
    // centre of cell (5, 3), and 600 puts it at 1496.
    return [leptons](FreshSide& f) {
      f.unit().navigation.path_replay.directions = {2, 255};
      f.unit().locomotor->store_track_destination(false, DriveCoord{3 * 256 + 128 + leptons, 3 * 256 + 128, 0});
    };
  };
  const std::vector<Case> cases = {
      {"a free next cell", [](FreshSide&) {}, "TrackFresh"},
      {"no fresh target answered", [](FreshSide& f) { f.entry.target.reset(); }, "Serial"},
      {"an ordinary overlay in the next cell",
       [](FreshSide& f) {
         f.entry.overlays.insert({4, 3});
       },
       "TrackFresh"},
      // A drive mover goes straight for a ground object listed beyond an
      // overlay there, which the batch may change.
      {"an ordinary overlay in the cell after it",
       [](FreshSide& f) {
         f.entry.overlays.insert({5, 3});
       },
       "Serial"},
      {"an ordinary overlay in the cell after it before a CrusherAll type",
       [](FreshSide& f) {
         f.entry.overlays.insert({5, 3});
         f.s.rules.objects.back().movement.movement_zone = rules::locomotor_type::MovementZone::CrusherAll;
       },
       "Serial"},
      {"a wall in the cell after it before a CrusherAll type",
       [](FreshSide& f) {
         // The same cell and the same zone as the case before; only the wall flag on the shared
         // overlay type turns the answer from Serial to TrackFresh.
         f.entry.overlays.insert({5, 3});
         f.entry.overlay_type.wall = true;
         f.s.rules.objects.back().movement.movement_zone = rules::locomotor_type::MovementZone::CrusherAll;
       },
       "TrackFresh"},
      {"a crate at the destination",
       [](FreshSide& f) {
         // Cell (6, 3) is where heading_east puts the destination.
         f.entry.crates.insert({6, 3});
       },
       "Serial"},
      {"an infantry in the next cell",
       [](FreshSide& f) {
         sim::movement::track_raw_mark::set_bit(f.s.world.substrate.raw_occupation, {4 * 256 + 128, 3 * 256 + 128, 0},
                                                false, 0x01);
       },
       "Serial"},
      // Without a further step the start searches a path unless its
      // destination is near.
      {"its destination 512 leptons on", last_step_with_destination(512), "TrackFresh"},
      {"its destination 600 leptons on", last_step_with_destination(600), "Serial"},
  };
  for (const Case& c : cases) {
    FreshSide f;
    c.change(f);
    EXPECT_EQ(kind_name(f.plan()), c.kind) << c.name;
  }
}

TEST(DrivePlan, AFreshTrackClaimsItsCellsOnceInABatch) {
  // Applied, the straight track east is selected and marked in its cell;
  // a second start into the same cell is refused.
  {
    FreshSide f;
    const pp::MovePlan plan = f.plan();
    ASSERT_EQ(kind_name(plan), "TrackFresh");
    const pp::MovementJob j = f.s.job();
    // Two copies of one job and plan, each fit to apply alone. The first claims the cell, so the
    // second must be refused from what the batch has just written and not from what the planner
    // saw.
    const std::vector<pp::MovementJob> jobs{j, j};
    const std::vector<pp::MovePlan> plans{plan, plan};
    pp::MoveWorld moved{f.s.world.substrate.store, f.s.slope_samples, kFrame, &f.s.world.substrate.occupancy};
    moved.raw = &f.s.world.substrate.raw_occupation;
    moved.terrain = f.s.world.resolved_terrain_grid();
    // The plan at index 0 is applied and the one at index 1 refused.
    EXPECT_EQ(pp::apply_pure_movement_batch(moved, jobs, plans), (pp::BatchResult{{1, 0}, {1}}));
    const GameEntity& after = *f.s.world.substrate.store.get(kUnit);
    // East going on east is row 18. Counting eight rows for each starting direction fits this, 2 *
    // 8 + 2, as well as rows 0 and 1 used above for north to north and north to north-east.
    EXPECT_EQ(after.locomotor->track_progress(false)->turn_index, 2u * 9);
    EXPECT_EQ(after.locomotor->track_valid(false), true);
    EXPECT_EQ(after.locomotor->track_head(false), (DriveCoord{4 * 256 + 128, 3 * 256 + 128, 0}));
    // The step into cell (4, 3) has been used up, so the path now stands at its second direction.
    EXPECT_EQ(after.navigation.path_replay.cursor, 1);
    EXPECT_EQ(f.s.world.substrate.raw_occupation.cells().get(4, 3)->ground, sim::occupancy::kTrackBit);
  }
  // A vehicle marked in the next cell since the plan was made refuses it,
  // and nothing is written.
  {
    FreshSide f;
    const pp::MovePlan plan = f.plan();
    ASSERT_EQ(kind_name(plan), "TrackFresh");
    sim::movement::track_raw_mark::set_bit(f.s.world.substrate.raw_occupation, {4 * 256 + 128, 3 * 256 + 128, 0}, false,
                                           sim::occupancy::kTrackBit);
    // Taken after the foreign mark is set, so the comparison covers only what the refused batch
    // might have written.
    const auto before = f.s.state();
    EXPECT_EQ(f.s.apply(plan), (pp::BatchResult{{0}, {0}}));
    EXPECT_EQ(f.s.state(), before);
  }
}

}  // namespace
