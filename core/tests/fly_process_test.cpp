/*
 * Drives the flight steps of one Fly aircraft and checks the speed, facing, height, position and
 * queued work they leave. World builds a 16 x 16 open map for the flyer, while FakeFlyServices
 * stands in for the rest of the game: tests set its fields to choose answers and read its log for
 * the calls made. A test calls a step directly, or through steer() for the horizontal one, then
 * reads the flyer back from the store, so add() must come before entity() or fly(). Distances are
 * in leptons, 256 to a cell; facings are 16-bit, 0 north and 16384 a quarter turn clockwise.
 */
#include "sim/world_movers/fly_process.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "path_grid_support.h"
#include "quiet_foot_marks.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/locomotion/fly_height.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/world/simulation.h"
#include "sim/world/substrate.h"
#include "track_marks_support.h"
#include "util/native_x87/sqrt_approx.h"

namespace {

using namespace track_marks_support;
using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::locomotion::fly_height::FlyRuntime;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::movement::locomotor::LocomotorState;
using sim::world::frame_effects::FrameEffects;
using sim::world::frame_hosts::StepResult;
using sim::world::frame_inputs::FrameInputs;
using Real64 = rules::saved_real::Real64;
namespace fp = sim::world::fly_process;
namespace fh = sim::locomotion::fly_height;

constexpr std::uint64_t kFlyer = 5;
constexpr std::uint64_t kPad = 8;
// The bits of the double 0.75: exponent field 0x3FE gives one half, the mantissa 1.5. Speeds are
// compared as bits, so an expected value must match exactly, with no rounding allowance.
constexpr std::uint64_t kThreeQuarters = 0x3FE8000000000000ull;
// The retail angles of a point due east and due south.
constexpr std::uint16_t kEast = 16383;
// A half turn is 32768 of 65536 steps; the computed angle comes out one below it, as kEast does
// below 16384. Tests that set a heading by hand use the round 16384 and 49152 instead.
constexpr std::uint16_t kSouth = 32767;

// An offset near due east whose retail length is `d`.
std::array<std::int32_t, 2> offset_measuring(std::int32_t d) {
  // The length is an approximation, so (d, 0) need not measure exactly d. The search tries small
  // sideways offsets until one does, which lets a test sit right on the edge of a distance band.
  for (std::int32_t y = 0; y < 64; ++y) {
    for (std::int32_t x = d - 8; x <= d + 8; ++x) {
      if (util::native_x87::sqrt_approx_length(std::array<std::int32_t, 2>{x, y}) == d) return {x, y};
    }
  }
  // This marks the test as failed but does not stop it, so a plain offset is still returned for
  // the caller to go on with.
  ADD_FAILURE() << "no offset measures " << d;
  return {d, 0};
}

using FakeMarks = quiet_foot_marks::QuietFootMarks;

// Records the calls that matter; answers come from its fields.
class FakeFlyServices final : public fp::FlyProcessServices {
 public:
  // Entries stand in call order and tests compare the whole log, so an unexpected call fails a
  // test just as a missing one does. Logging a further call here changes what the existing tests
  // see.
  std::vector<std::string> log;
  FakeMarks marks;
  bool crashed = false;
  // Left unset, the speed the step asks about comes back unchanged. A value replaces it: 0 holds
  // the flyer at its point, 256 moves it one cell in a step.
  std::optional<std::int32_t> speed;
  bool strafes = false;
  bool may_leave = true;
  DriveCoord scattered;
  std::optional<DriveCoord> dock;
  std::optional<DriveCoord> attack_cell;
  std::optional<DriveCoord> target;
  std::uint8_t pose = 0;
  bool sent_to_idle = false;
  fp::HunterSeekerHeight seeker;
  // Independent of seeker_lands, so a test can have the seeker start a landing and still report
  // that it did not act.
  bool seeker_acts = false;
  bool seeker_lands = false;

  sim::movement::foot_mark::FootMarkHost& foot_mark_host() override { return marks; }
  void foot_set_location(Simulation& world, std::uint64_t id, const DriveCoord& at) override {
    log.push_back(fmt::format("locate {},{}", at.x, at.y));
    // Writes the point through to the stored entity, so the flyer really moves. The log leaves out
    // the height, which tests read from the position when they need it.
    world.substrate.store.get_mut(id)->position.put_location({at.x, at.y, at.z});
  }
  StepResult<bool> fly_crash_fall(Simulation&, FrameInputs&, std::uint64_t) override { return crashed; }
  bool hunter_seeker_process(Simulation& world, FrameInputs&, std::uint64_t id) override {
    log.push_back("seeker");
    if (seeker_lands) {
      // Set during the call, before the answer returns, so the calling step can find the landing
      // latch changed under it by its own seeker.
      world.substrate.store.get_mut(id)->locomotor->runtime_payload.get_if<FlyRuntime>()->landing = true;
    }
    return seeker_acts;
  }
  void commence_mission_if_ready(Simulation&, FrameInputs&, std::uint64_t) override { log.push_back("commence"); }
  void hunter_seeker_update_target(Simulation&, FrameInputs&, std::uint64_t) override {}
  fp::HunterSeekerHeight hunter_seeker_height(Simulation&, FrameInputs&, std::uint64_t) override { return seeker; }
  void hunter_seeker_detonate(Simulation&, FrameInputs&, std::uint64_t) override { log.push_back("detonate"); }
  std::int32_t module_scaled_speed(const Simulation&, std::uint64_t, std::int32_t s) const override {
    return speed.value_or(s);
  }
  bool aircraft_strafes(const Simulation&, const RuleSet&, std::uint64_t, std::int32_t) const override {
    return strafes;
  }
  std::optional<DriveCoord> attack_target_coordinate(const Simulation&, std::uint64_t) const override { return target; }
  bool aircraft_may_leave_map(const Simulation&, std::uint64_t) const override { return may_leave; }
  DriveCoord random_direction_coord(Simulation&, std::int32_t x, std::int32_t y, std::int32_t distance) override {
    log.push_back(fmt::format("scatter {},{} by {}", x, y, distance));
    return scattered;
  }
  std::optional<DriveCoord> building_dock_coordinate(const Simulation&, std::uint64_t building,
                                                     std::uint64_t) const override {
    // Answers for the pad alone, so a dock distance in a test proves that the step passed the
    // pad's id.
    return building == kPad ? dock : std::nullopt;
  }
  std::optional<DriveCoord> attack_cell_coordinate(Simulation&, FrameInputs&, std::uint64_t,
                                                   std::uint64_t building) override {
    log.push_back(fmt::format("attack cell near {}", building));
    return attack_cell;
  }
  std::uint8_t landing_direction(const Simulation&, const RuleSet&, std::uint64_t) const override { return pose; }
  StepResult<bool> begin_fly_landing(Simulation&, FrameInputs&, std::uint64_t) override {
    log.push_back("land");
    return sent_to_idle;
  }
  StepResult<> complete_fly_phase(Simulation&, FrameInputs&, std::uint64_t) override {
    log.push_back("phase");
    return {};
  }
  void deselect_over_player_shroud(Simulation&, FrameInputs&, std::uint64_t) override {}
  void queue_flight_step_tail(Simulation&, std::uint64_t id) override { log.push_back(fmt::format("tail {}", id)); }
  void queue_teardown(Simulation&, std::uint64_t id, std::int32_t reason) override {
    log.push_back(fmt::format("teardown {} reason {}", id, reason));
  }
};

DriveCoord centre(std::int32_t x, std::int32_t y, std::int32_t z) { return {x * 256 + 128, y * 256 + 128, z}; }

struct World {
  Simulation world = Simulation::construct({.seed = 7});
  RuleSet rules;
  FakeFlyServices services;
  // Members are initialised in the order they are declared, so rules has to stand before inputs,
  // which is built from it. Tests change rules after construction and expect the steps to see it
  // through inputs.
  FrameInputs inputs{.rules = rules, .effects = FrameEffects{}, .tick_ms = 0, .frame_entities = {}};

  World() {
    world.install_resolved_terrain_for_new_map(
        path_grid_support::grid_from_rows(std::vector<std::string_view>(16, "................")));
    // Added first, so FLYER is the front entry that type() returns. A pad's type added later goes
    // behind it.
    add_named_type(ObjectCategory::Aircraft, "FLYER");
  }

  // A type found by its name and in its category.
  rules::object_type::ObjectType& add_named_type(ObjectCategory category, const std::string& name) {
    // Read before add_type appends, so it is the index the new type will get: 0 for FLYER, then 1
    // for PAD. Reading it afterwards would issue a handle one past the type.
    const auto index = static_cast<std::uint32_t>(rules.objects.size());
    add_type(rules, category, name);
    rules.type_handles.insert_or_assign(name, rules.issue<rules::ruleset::TypeHandle>(index));
    return rules.objects.back();
  }
  rules::object_type::ObjectType& type() { return rules.objects.front(); }

  // A powered aircraft at the point, facing north, flying to the
  // destination.
  GameEntity& add(DriveCoord at, DriveCoord destination = {}) {
    GameEntity e = object_at(kFlyer, EntityCategory::Aircraft, at.x, at.y, at.z);
    e.type_ref = world.interner.intern("FLYER");
    e.health.current = 100;
    e.mission_leaf = sim::mission::leaf::AircraftMissionLeaf{};
    e.locomotor = LocomotorState{.kind = LocomotorKind::Fly,
                                 .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Fly, 0)};
    // The entity is moved into the store here. The runtime values below go through fly(), which
    // finds the stored entity, so they must follow the insert.
    world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
    fly().destination = destination;
    // Current and target speed both start at full. A test about landing or ramping has to lower
    // the current speed itself, and a target still at one shows that no step rewrote it.
    fly().current_speed_bits = Real64::from_bits(fh::kSpeedOne);
    fly().target_speed_bits = Real64::from_bits(fh::kSpeedOne);
    return entity();
  }
  GameEntity& entity() { return *world.substrate.store.get_mut(kFlyer); }
  FlyRuntime& fly() { return *entity().locomotor->runtime_payload.get_if<FlyRuntime>(); }
  void add_pad(std::int32_t x, std::int32_t y) {
    add_named_type(ObjectCategory::Building, "PAD").behaviour.helipad = true;
    GameEntity e = object_at(kPad, EntityCategory::Structure, x * 256 + 128, y * 256 + 128, 0);
    e.type_ref = world.interner.intern("PAD");
    world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
    // Marks the pad as a structure in its cell's ground occupancy, so that a step given a point in
    // that cell can find the building there.
    world.substrate.occupancy.add(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), kPad,
                                  sim::movement::locomotor::MovementLayer::Ground, std::nullopt, true);
  }
  // The point steered to is passed in by the caller and is separate from fly().destination; most
  // tests give both the same value, but the pad test leaves the destination empty.
  StepResult<std::int32_t> steer(std::int32_t x, std::int32_t y) {
    return fp::fly_horizontal_step(world, inputs, kFlyer, x, y, services);
  }
  // The 8 x 8 playfield: W < x + y <= W + 2H, |x - y| < W.
  void bounds() {
    // With W and H both 8 this admits 8 < x + y <= 24. Cell (4, 5) is inside with a sum of 9, (3,
    // 5) is outside with 8, and (12, 4) is outside because x - y reaches 8.
    world.playfield_bounds =
        map::playfield::PlayfieldBounds{.base = 8, .off_fc = 0, .off_100 = 0, .off_104 = 8, .off_108 = 8};
    world.playfield_size_height = 8;
  }
};

// An unpowered spinner turns by its rate times 256 and the rate then moves one towards zero. From
// 1000 at rate 3 it gains 768, 512 and 256, ending at 2536.
TEST(FlyProcess, SpinTurnsByTheStepDownRateAndAPoweredFlyerStops) {
  World w;
  w.add(centre(4, 4, 600));
  w.entity().locomotor->powered = false;
  w.entity().body_facing.current = 1000;
  w.fly().spinning = true;
  w.fly().spin_rate = 3;
  std::vector<std::uint16_t> facings;
  for (int i = 0; i < 4; ++i) {
    fp::fly_spin_step(w.world, kFlyer);
    facings.push_back(w.entity().body_facing.current);
  }
  EXPECT_EQ(facings, (std::vector<std::uint16_t>{1768, 2280, 2536, 2536}));
  EXPECT_EQ(w.entity().body_facing.duration_frames, 0);
  // A rate of zero does not end the spin: the flag stays set and the facing holds until power
  // returns.
  EXPECT_TRUE(w.fly().spinning);

  // A negative rate turns the other way and also runs towards zero, so -2 takes off 512 and leaves
  // -1.
  w.fly().spin_rate = -2;
  fp::fly_spin_step(w.world, kFlyer);
  EXPECT_EQ(w.entity().body_facing.current, 2536 - 512);
  EXPECT_EQ(w.fly().spin_rate, -1);

  w.entity().locomotor->powered = true;
  fp::fly_spin_step(w.world, kFlyer);
  EXPECT_FALSE(w.fly().spinning);
  // Power clears the flag without a further turn, although the rate is still -1.
  EXPECT_EQ(w.entity().body_facing.current, 2536 - 512);
}

TEST(FlyProcess, ApproachSpeedFollowsTheDistanceBands) {
  struct Case {
    std::int32_t d;
    std::uint64_t target;
  };
  // The pairs stand on both sides of the limits at 128, 512 and 768 leptons, that is half a cell,
  // two cells and three cells. A distance equal to a limit belongs to the faster band: 511 gives a
  // half, 512 three quarters.
  for (const Case c : {Case{127, 0}, Case{128, fh::kSpeedHalf}, Case{511, fh::kSpeedHalf}, Case{512, kThreeQuarters},
                       Case{767, kThreeQuarters}, Case{768, fh::kSpeedOne}}) {
    World w;
    const DriveCoord at = centre(2, 4, 600);
    const auto offset = offset_measuring(c.d);
    const DriveCoord to{at.x + offset[0], at.y + offset[1], 600};
    w.add(at, to);
    auto d = w.steer(to.x, to.y);
    ASSERT_TRUE(d);
    EXPECT_EQ(*d, c.d);
    EXPECT_EQ(w.fly().target_speed_bits.bits(), c.target) << c.d;
    // Full speed: no landing starts.
    EXPECT_TRUE(w.services.log.empty()) << c.d;
  }
}

TEST(FlyProcess, ASlowFlyerNearItsPointLandsUnlessInCruise) {
  for (const bool cruise : {false, true}) {
    World w;
    const DriveCoord at = centre(4, 4, 600);
    w.add(at, {at.x + 100, at.y, 600});
    // Replaces the full speed set by add(). At 100 leptons the target speed is zero, but the
    // landing also needs a slow current speed; the bands test shows a fast flyer just as near not
    // landing.
    w.fly().current_speed_bits = Real64::from_bits(0);
    w.fly().cruise_mode = cruise;
    ASSERT_TRUE(w.steer(at.x + 100, at.y));
    EXPECT_EQ(w.services.log, cruise ? std::vector<std::string>{} : std::vector<std::string>{"land"});
  }
}

TEST(FlyProcess, AStrafingFlyerFarOffTurnsOnlyWithinAQuarterTurn) {
  struct Case {
    std::int32_t distance;
    std::int32_t off;
    bool turns;
  };
  // At 700 leptons the flyer turns if its heading is at most 8192 off, an eighth of a circle to
  // either side: 8193 is refused and 8192 accepted. At 800 leptons the same 8193 no longer holds
  // it back.
  for (const Case c : {Case{700, 8193, false}, Case{700, 8192, true}, Case{700, -8193, false}, Case{800, 8193, true}}) {
    World w;
    const DriveCoord at = centre(4, 4, 600);
    w.add(at, {at.x + c.distance, at.y, 600});
    w.services.strafes = true;
    // The sum is an int and the facing 16 bits wide, so the cast wraps it round the circle. A
    // refused turn must leave exactly this value.
    const auto before = static_cast<std::uint16_t>(kEast + c.off);
    w.entity().body_facing.current = before;
    ASSERT_TRUE(w.steer(at.x + c.distance, at.y));
    EXPECT_EQ(w.entity().body_facing.current, c.turns ? kEast : before) << c.distance << " " << c.off;
  }
}

TEST(FlyProcess, ABuildingWithoutContactIsMeasuredAtItsAttackCell) {
  World w;
  const DriveCoord at = centre(2, 4, 600);
  w.add(at);
  w.add_pad(6, 4);
  const DriveCoord pad = centre(6, 4, 0);
  // Four cells south of the flyer, while the pad lies four cells east, so both measure 1024. The
  // log entry, not the distance, is what shows that the attack cell was used. The dock is one cell
  // away and would measure 256.
  w.services.attack_cell = centre(2, 8, 0);
  w.services.dock = centre(3, 4, 0);
  auto d = w.steer(pad.x, pad.y);
  ASSERT_TRUE(d);
  EXPECT_EQ(*d, 1024);
  EXPECT_EQ(w.services.log, std::vector<std::string>{"attack cell near 8"});
  // The heading still points at the destination point, east.
  EXPECT_EQ(w.entity().body_facing.current, kEast);

  // In radio contact the dock is the target point.
  w.services.log.clear();
  w.entity().seldom->radio_contacts.write().slots = {kPad};
  // The flyer has not moved, since steering sets heading, speed and height but not position. The
  // change from 1024 to 256 therefore comes from the radio contact alone.
  d = w.steer(pad.x, pad.y);
  ASSERT_TRUE(d);
  EXPECT_EQ(*d, 256);
  EXPECT_TRUE(w.services.log.empty());
}

TEST(FlyProcess, TargetHeightIsTheFlightLevelOrTheCruiseHeight) {
  struct Case {
    bool cruise;
    bool dropship;
    std::int32_t d;
    std::int32_t height;
  };
  // The flight level is 900, the ground level 0, the destination 300 up.
  for (const Case c : {Case{false, false, 200, 900}, Case{true, false, 900, 900}, Case{true, false, 700, 300},
                       Case{false, true, 400, 300}, Case{false, true, 600, 900}}) {
    World w;
    w.type().movement.flight_level = 900;
    w.type().movement.is_dropship = c.dropship;
    const DriveCoord at = centre(2, 4, 600);
    w.add(at, {at.x + c.d, at.y, 300});
    w.fly().cruise_mode = c.cruise;
    ASSERT_TRUE(w.steer(at.x + c.d, at.y));
    EXPECT_EQ(w.fly().target_height, c.height) << c.cruise << c.dropship << c.d;
  }
}

TEST(FlyProcess, AnArmedFlyerCloseInFacesItsTargetAndAnUnarmedOneTheLandingDirection) {
  World w;
  const DriveCoord at = centre(4, 4, 600);
  w.add(at, {at.x + 100, at.y, 600});
  // Landing directions count in eighths of a circle, so 3 becomes 3 * 8192 = 24576. With no attack
  // target set, this is what the barrel takes.
  w.services.pose = 3;
  ASSERT_TRUE(w.steer(at.x + 100, at.y));
  ASSERT_TRUE(w.entity().barrel_facing);
  EXPECT_EQ(w.entity().barrel_facing->current, 3 * 8192);

  // The target cell is five cells due south of the flyer, so the barrel leaves the landing
  // direction for kSouth. The entity holds the target, but its point comes from the service, so
  // both are set.
  w.entity().attack_target.target = sim::combat::attack_target::CellTarget{4, 9};
  w.services.target = centre(4, 9, 0);
  ASSERT_TRUE(w.steer(at.x + 100, at.y));
  EXPECT_EQ(w.entity().barrel_facing->current, kSouth);
}

TEST(FlyProcess, ADetonatingHunterSeekerTurnsAndStops) {
  World w;
  w.rules.onyx_plays = true;
  const DriveCoord at = centre(4, 4, 600);
  w.add(at, {at.x + 600, at.y, 600});
  w.services.seeker.detonate = true;
  // A marker value: detonation ends the step before a height is chosen, so 77 must survive. The
  // heading is set earlier than that, and the distance returned is 0 rather than 600.
  w.fly().target_height = 77;
  auto d = w.steer(at.x + 600, at.y);
  ASSERT_TRUE(d);
  EXPECT_EQ(*d, 0);
  EXPECT_EQ(w.services.log, std::vector<std::string>{"detonate"});
  EXPECT_EQ(w.entity().body_facing.current, kEast);
  EXPECT_EQ(w.fly().target_height, 77);

  World hold;
  hold.rules.onyx_plays = true;
  hold.add(at, {at.x + 600, at.y, 600});
  // Without a detonation the height the seeker service gives becomes the target height, in place
  // of the flight level.
  hold.services.seeker.height = 250;
  ASSERT_TRUE(hold.steer(at.x + 600, at.y));
  EXPECT_EQ(hold.fly().target_height, 250);
}

TEST(FlyProcess, DropshipPitchGrowsInsideTheSlowdownDistance) {
  struct Case {
    std::int32_t d;
    std::int32_t pitch;
  };
  // The pitch does not fall in a straight line: 400 leptons still give half the pitch angle and
  // 100 the full one. The slowdown distance itself, 500, already counts as outside and gives none.
  for (const Case c : {Case{100, 1000}, Case{400, 500}, Case{500, 0}}) {
    World w;
    w.type().movement.is_dropship = true;
    w.type().movement.slowdown_distance = 500;
    w.type().movement.pitch_angle = 1000;
    const DriveCoord at = centre(4, 4, 600);
    w.add(at, {at.x + c.d, at.y, 600});
    w.fly().moving = true;
    // Speed 0 keeps the flyer where it was placed, so the distance in the case is the one the
    // pitch is worked out from.
    w.services.speed = 0;
    ASSERT_TRUE(fp::fly_update_flight_motion(w.world, w.inputs, kFlyer, w.services));
    EXPECT_EQ(w.entity().flight_attitude.pitch, c.pitch) << c.d;
  }
}

TEST(FlyProcess, AStepOutOfThePlayfieldIsPulledBackThenScatteredThenRefused) {
  struct Case {
    std::string what;
    DriveCoord at;
    std::uint16_t facing;
    std::int32_t speed;
    DriveCoord scattered;
    std::vector<std::string> log;
  };
  // West from x 1152 at speed 256 reaches 896, cell (3, 5), outside; a pull of 128 gives 1024,
  // back in cell 4. At speed 512 the pull ends at 768, still outside, so a scatter point is asked
  // for from there. It is used if it lies inside, as (5, 5) does; with (1, 1) the flyer is not
  // moved at all.
  const Case cases[] = {
      // The retail table's westward step lands a lepton north.
      {"pulled right", centre(4, 5, 600), 49152, 256, {}, {"locate 1024,1407"}},
      {"pulled left", centre(11, 4, 600), 16384, 200, {}, {"locate 3016,1152"}},
      {"scattered", centre(4, 5, 600), 49152, 512, centre(5, 5, 0), {"scatter 768,1407 by 64", "locate 1408,1408"}},
      {"refused", centre(4, 5, 600), 49152, 512, centre(1, 1, 0), {"scatter 768,1407 by 64"}},
  };
  for (const Case& c : cases) {
    World w;
    w.bounds();
    // The destination is 2000 leptons off, far beyond the range where a landing starts, so the log
    // holds the boundary handling and nothing else.
    w.add(c.at, {c.at.x, c.at.y - 2000, 600});
    w.fly().moving = true;
    w.entity().body_facing.current = c.facing;
    w.services.speed = c.speed;
    w.services.scattered = c.scattered;
    ASSERT_TRUE(fp::fly_update_flight_motion(w.world, w.inputs, kFlyer, w.services));
    EXPECT_EQ(w.services.log, c.log) << c.what;
  }
  // A flyer that may not leave steps out.
  World w;
  w.bounds();
  w.add(centre(4, 5, 600), {0, 0, 0});
  w.fly().moving = true;
  w.entity().body_facing.current = 49152;
  w.services.speed = 256;
  // The same westward step as the first case, but without the 128 pull: the flyer is placed at
  // 896, outside the playfield.
  w.services.may_leave = false;
  ASSERT_TRUE(fp::fly_update_flight_motion(w.world, w.inputs, kFlyer, w.services));
  EXPECT_EQ(w.services.log, std::vector<std::string>{"locate 896,1407"});
}

TEST(FlyProcess, ArrivalStartsALandingAndDefersTheTailWhenSentToIdle) {
  for (const bool idle : {true, false}) {
    World w;
    const DriveCoord at = centre(4, 4, 600);
    // Placed on its own destination, so the distance is 0, and at half speed it is slow enough to
    // land.
    w.add(at, at);
    w.fly().moving = true;
    w.fly().current_speed_bits = Real64::from_bits(fh::kSpeedHalf);
    w.services.speed = 0;
    w.services.sent_to_idle = idle;
    auto ended = fp::fly_update_flight_motion(w.world, w.inputs, kFlyer, w.services);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(*ended);
    if (idle) {
      // When the landing sends the flyer to idle, the tail is queued instead of run, and the cell
      // mark waits for it. Otherwise the tail runs within the step, so the flyer is already marked
      // on return. Either way the step reports that the turn has not ended.
      EXPECT_EQ(w.services.log, (std::vector<std::string>{"locate 1152,1152", "land", "tail 5"}));
      EXPECT_FALSE(w.entity().lifecycle.cell_marked);
    } else {
      EXPECT_EQ(w.services.log, (std::vector<std::string>{"locate 1152,1152", "land"}));
      EXPECT_TRUE(w.entity().lifecycle.cell_marked);
    }
  }
}

TEST(FlyProcess, ACrashOrFallEndsTheTurnBeforeTheFlyerMoves) {
  World w;
  w.add(centre(4, 4, 600), centre(8, 4, 600));
  w.fly().moving = true;
  w.services.crashed = true;
  // A real speed, so an empty log proves that the crash answer stopped the step before the flyer
  // was placed.
  w.services.speed = 100;
  auto ended = fp::fly_update_flight_motion(w.world, w.inputs, kFlyer, w.services);
  ASSERT_TRUE(ended);
  EXPECT_TRUE(*ended);
  EXPECT_TRUE(w.services.log.empty());

  // An object that does not fly is left alone.
  w.entity().locomotor->kind = LocomotorKind::Walk;
  ended = fp::fly_update_flight_motion(w.world, w.inputs, kFlyer, w.services);
  ASSERT_TRUE(ended);
  EXPECT_FALSE(*ended);
  EXPECT_TRUE(w.services.log.empty());
}

TEST(FlyProcess, TheTailRampsTheSpeedAndMarksAnUnmarkedFlyer) {
  World w;
  w.add(centre(4, 4, 600));
  w.fly().current_speed_bits = Real64::from_bits(0);
  // The target speed is one from add(), so a call brings the current speed a tenth closer instead
  // of jumping to it.
  fp::fly_flight_step_tail(w.world, kFlyer, w.services);
  EXPECT_EQ(w.fly().current_speed_bits.bits(), fh::kSpeedTenth);
  EXPECT_TRUE(w.entity().lifecycle.cell_marked);

  w.entity().lifecycle.cell_marked = false;
  // A flyer in limbo is not on the map, so the tail must not mark a cell for it.
  w.entity().lifecycle.in_limbo = true;
  fp::fly_flight_step_tail(w.world, kFlyer, w.services);
  EXPECT_FALSE(w.entity().lifecycle.cell_marked);
}

TEST(FlyProcess, GuardTurnsIntoMoveOnlyForAFreeFlyer) {
  struct Case {
    std::string what;
    void (*set)(GameEntity&, FlyRuntime&);
    bool moves;
  };
  // The first case meets the conditions and moves; those after it break one condition apiece, so a
  // failure names the check that was lost.
  const Case cases[] = {
      {"guarding flyer", [](GameEntity&, FlyRuntime&) {}, true},
      {"airport bound", [](GameEntity&, FlyRuntime& f) { f.airport_bound = true; }, false},
      {"no navcom", [](GameEntity& e, FlyRuntime&) { e.navigation.nav_com.reset(); }, false},
      {"queued", [](GameEntity& e, FlyRuntime&) { e.mission.queued = 1; }, false},
      {"not guarding", [](GameEntity& e, FlyRuntime&) { e.mission.current = 1; }, false},
      {"dead", [](GameEntity& e, FlyRuntime&) { e.health.current = 0; }, false},
      {"walking", [](GameEntity& e, FlyRuntime&) { e.locomotor->kind = LocomotorKind::Walk; }, false},
  };
  for (const Case& c : cases) {
    World w;
    w.add(centre(4, 4, 600));
    w.entity().navigation.nav_com = sim::components::NavTargetRef::cell(9, 9);
    w.entity().mission.current = fp::kMissionGuard;
    w.entity().mission.movement_bypass_latch = 1;
    c.set(w.entity(), w.fly());
    // Read after the case has changed the entity, since one case queues a mission itself and that
    // mission must stay as it is.
    const std::int32_t queued = w.entity().mission.queued;
    fp::fly_guard_to_move(w.world.substrate, kFlyer);
    EXPECT_EQ(w.entity().mission.queued, c.moves ? fp::kMissionMove : queued) << c.what;
    // The bypass latch is cleared together with queuing the move; a refused flyer keeps both.
    EXPECT_EQ(w.entity().mission.movement_bypass_latch, c.moves ? 0 : 1) << c.what;
  }
}

TEST(FlyProcess, LandingDriftMovesFiveLeptonsUnlessEnteringAHelipad) {
  World w;
  // The destination is at x 1664 on the same y, so the drift of five leptons goes into x: 1000
  // becomes 1005. The height is left to other steps.
  w.add({1000, 1152, 600}, centre(6, 4, 0));
  fp::fly_landing_drift(w.world, w.rules, kFlyer);
  EXPECT_EQ(sim::movement::ground_pose::position_world_xy(w.entity().position),
            (sim::movement::ground_pose::WorldXy{1005, 1152}));
  EXPECT_EQ(w.entity().position.exact_z_leptons, 600);

  w.add_pad(6, 4);
  // The pad stands in the destination cell, and the flyer has the enter mission with the pad as
  // its navigation target. The drift then stops and x stays at 1005.
  w.entity().mission.current = fp::kMissionEnter;
  w.entity().navigation.nav_com = sim::components::NavTargetRef::object(kPad);
  fp::fly_landing_drift(w.world, w.rules, kFlyer);
  EXPECT_EQ(sim::movement::ground_pose::position_world_xy(w.entity().position),
            (sim::movement::ground_pose::WorldXy{1005, 1152}));
}

TEST(FlyProcess, PlayfieldLatchSetsMembershipOrTearsARetreatingFlyerDown) {
  struct Case {
    DriveCoord at;
    std::int32_t mission;
    bool inside;
    std::vector<std::string> log;
  };
  // Cell (5, 5) has a sum of 10 and is inside; (1, 1) has 2 and is outside. Outside, the
  // membership flag is cleared for both missions, but the teardown is queued for the retreating
  // flyer alone.
  for (const Case& c : {Case{centre(5, 5, 600), fp::kMissionRetreat, true, {}},
                        Case{centre(1, 1, 600), fp::kMissionRetreat, false, {"teardown 5 reason 10"}},
                        Case{centre(1, 1, 600), fp::kMissionGuard, false, {}}}) {
    World w;
    w.bounds();
    w.add(c.at);
    // The retreat is set as the queued mission, not the current one, so the latch has to look at
    // the queued one too.
    w.entity().mission.queued = c.mission;
    fp::fly_playfield_latch(w.world, kFlyer, w.services);
    EXPECT_EQ(w.entity().in_playfield.value, c.inside);
    EXPECT_EQ(w.services.log, c.log);
  }
}

TEST(FlyProcess, TheFlightStepRestoresTheLevelAndCommencesTheMissionOutsideAPhase) {
  struct Case {
    std::string what;
    bool landing;
    bool onyx;
    bool seeker_acts;
    bool seeker_lands;
    std::int32_t height;
    std::vector<std::string> log;
  };
  // A flyer that was landing before the step keeps height 0 and commences nothing. A seeker that
  // acts and lands holds back the mission, but the level is restored to 700 all the same.
  const Case cases[] = {
      {"cruising", false, false, false, false, 700, {"commence"}},
      {"landing", true, false, false, false, 0, {}},
      {"seeker acts", false, true, true, false, 700, {"seeker", "commence"}},
      {"seeker lands", false, true, true, true, 700, {"seeker"}},
      // A seeker that did not act keeps the latch read before it.
      {"seeker idle", false, true, false, true, 700, {"seeker", "commence"}},
  };
  for (const Case& c : cases) {
    World w;
    w.rules.onyx_plays = c.onyx;
    w.type().movement.flight_level = 700;
    w.add(centre(4, 4, 600));
    w.entity().body_facing.current = 4096;
    w.fly().target_height = 0;
    w.fly().landing = c.landing;
    w.services.seeker_acts = c.seeker_acts;
    w.services.seeker_lands = c.seeker_lands;
    auto ended = fp::fly_flight_step(w.world, w.inputs, kFlyer, w.services);
    ASSERT_TRUE(ended) << c.what;
    EXPECT_FALSE(*ended) << c.what;
    EXPECT_EQ(w.fly().target_height, c.height) << c.what;
    EXPECT_EQ(w.services.log, c.log) << c.what;
    ASSERT_TRUE(w.entity().barrel_facing) << c.what;
    // In these cases the barrel takes over the body's facing, landing or not.
    EXPECT_EQ(w.entity().barrel_facing->current, 4096) << c.what;
  }
}

TEST(FlyProcess, TheTurnsStepsRunOnlyForAPoweredLiveFlyer) {
  World w;
  const DriveCoord at = centre(4, 4, 600);
  w.add(at, {at.x + 600, at.y, 600});
  EXPECT_TRUE(fp::fly_horizontal_step_due(w.world, kFlyer));
  auto ran = fp::fly_horizontal_step_turn(w.world, w.inputs, kFlyer, w.services);
  ASSERT_TRUE(ran);
  EXPECT_TRUE(*ran);
  // 600 leptons fall in the band from 512 to 767, which shows that the turn's step steered to the
  // stored destination.
  EXPECT_EQ(w.fly().target_speed_bits.bits(), kThreeQuarters);
  ASSERT_TRUE(fp::fly_phase_step(w.world, w.inputs, kFlyer, w.services));
  EXPECT_EQ(w.services.log, std::vector<std::string>{"phase"});

  struct Case {
    std::string what;
    void (*set)(GameEntity&, FlyRuntime&);
  };
  // The flyer above passes the same check unchanged, so these cases show that one broken condition
  // is enough. A destination of all zeros counts as none.
  const Case cases[] = {
      {"unpowered", [](GameEntity& e, FlyRuntime&) { e.locomotor->powered = false; }},
      {"landing", [](GameEntity&, FlyRuntime& f) { f.landing = true; }},
      {"no destination", [](GameEntity&, FlyRuntime& f) { f.destination = {}; }},
      {"on the ground", [](GameEntity& e, FlyRuntime&) { e.position.exact_z_leptons = 0; }},
  };
  for (const Case& c : cases) {
    World v;
    v.add(at, {at.x + 600, at.y, 600});
    c.set(v.entity(), v.fly());
    EXPECT_FALSE(fp::fly_horizontal_step_due(v.world, kFlyer)) << c.what;
  }

  // A flyer that no longer flies is not steered.
  World v;
  v.add(at, {at.x + 600, at.y, 600});
  v.entity().locomotor->kind = LocomotorKind::Walk;
  auto d = v.steer(at.x + 600, at.y);
  ASSERT_TRUE(d);
  EXPECT_EQ(*d, 0);
  // Steering would have lowered this to three quarters at 600 leptons, so full speed shows that
  // the step left early.
  EXPECT_EQ(v.fly().target_speed_bits.bits(), fh::kSpeedOne);
}

}  // namespace
