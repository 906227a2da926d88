/*
 * Flies a rocket through its mission states against a fake host that logs effects as text, so
 * tests can check the runtime fields and the order of effects. A test either arms the rocket with
 * move_to or sets mission_state directly, then calls process once per simulated frame and advances
 * host.now itself. Positions feed back: process moves the owner through the host and reads the new
 * location on the next call. The states run 1 pause, 2 tilt, 3 climb, 4 cruise and 5 closing in,
 * with 6 taking the place of the tilt for a cruise missile.
 */
#include "sim/locomotion/rocket_process.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"

namespace {

namespace rm = sim::locomotion::rocket_process;
using map::entities::EntityCategory;
using rm::RocketRuntime;
using rm::WorldCoord;
using sim::game_entity::GameEntity;
using sim::timer::CdTimer;
using util::native_x87::NativeF32Bits;

// Singles written as bits. The pitch parameters are fractions of a quarter turn while
// current_pitch is in radians, so a parameter of 1 becomes pi/2 and 0.5 becomes pi/4.
constexpr std::uint32_t kOne = 0x3F800000;
constexpr std::uint32_t kHalf = 0x3F000000;
// pi/2 and pi/4 cut to singles.
constexpr std::uint32_t kHalfPiSingle = 0x3FC90FDA;
constexpr std::uint32_t kQuarterPiSingle = 0x3F490FDA;

NativeF32Bits f32(std::uint32_t bits) { return NativeF32Bits::from_bits(bits); }

// Records every effect as a line; the owner moves only through
// set_location_marked.
class FakeRocketHost : public rm::RocketHost {
 public:
  // Starts as an aircraft at (1280, 1280) on height 0. A test that needs another start calls
  // place, which moves the entity without leaving a line in the log.
  FakeRocketHost() {
    entity = GameEntity::new_at_frame_from_constructor_word(1, 1, 0, 0, 0, 0, {}, 100, {}, EntityCategory::Aircraft, 0,
                                                            5, false, 0, 0);
    place({1280, 1280, 0});
    entity.lifecycle.object_alive = true;
  }
  void place(WorldCoord at) { entity.position.put_location({at.x, at.y, at.z}); }

  std::int32_t frame() const override { return now; }
  // Turns null once uninit has run, so a step that reads the owner after the rocket's removal gets
  // no entity here.
  const GameEntity* owner() const override { return gone ? nullptr : &entity; }
  // No map is supplied, so ground and bridge heights in these tests come from the host's own
  // values and not from cells.
  const rm::NativeCellQuery* query() const override { return nullptr; }
  bool extended_map() const override { return false; }
  // Read back from the entity rather than from a stored copy, so a move made through
  // set_location_marked is seen by the next process call. An entity without an exact height counts
  // as height 0.
  WorldCoord location() const override {
    const auto xy = sim::movement::ground_pose::position_world_xy(entity.position);
    return {xy.x, xy.y, entity.position.exact_z_leptons.value_or(0)};
  }
  std::int32_t type_speed() const override { return speed; }
  bool spawn_owner_is_elite() const override { return elite; }
  void set_facing(std::uint16_t facing) override { log.push_back(fmt::format("facing {}", facing)); }
  void mark(bool on) override { log.push_back(fmt::format("mark {}", on)); }
  // The position is left out of the line, so these tests pin an animation's name, its two numbers
  // and its place in the order, but not where it appears.
  void anim(std::string_view name, WorldCoord, std::int32_t a, std::int32_t b) override {
    log.push_back(fmt::format("anim {} {} {}", name, a, b));
  }
  void aux_sound() override { log.push_back("sound"); }
  rm::StructuralBridge structural_bridge_floor_and_deck() const override { return bridge; }
  void weapon_detonation(std::string_view weapon, WorldCoord at) override {
    log.push_back(fmt::format("weapon {} {} {} {}", weapon, at.x, at.y, at.z));
  }
  void explosion(std::int32_t damage, std::string_view warhead, WorldCoord at) override {
    log.push_back(fmt::format("explosion {} {} {} {} {}", damage, warhead, at.x, at.y, at.z));
  }
  void combat_light(std::int32_t damage, std::string_view warhead, WorldCoord) override {
    log.push_back(fmt::format("light {} {}", damage, warhead));
  }
  void area_damage(WorldCoord, std::int32_t damage, std::string_view warhead) override {
    log.push_back(fmt::format("damage {} {}", damage, warhead));
  }
  void remove_foot_mark() override { log.push_back("unmark"); }
  void submit_display() override { log.push_back("display"); }
  // Moves the entity for real as well as logging; without the move the climb would start from the
  // same height on each frame.
  void set_location_marked(WorldCoord at) override {
    place(at);
    log.push_back(fmt::format("move {} {} {}", at.x, at.y, at.z));
  }
  void aircraft_tracker_add() override { log.push_back("track"); }
  void aircraft_tracker_update_cell() override { log.push_back("track cell"); }
  void leave_air_tracking() override { log.push_back("untrack"); }
  bool playfield_contains(std::int32_t x, std::int32_t y) const override {
    return x >= 0 && y >= 0 && x < 40 && y < 40;
  }
  // Only sets a flag. The entity stays alive in memory, so a test can still read the host after
  // the rocket has removed itself.
  void uninit() override {
    log.push_back("uninit");
    gone = true;
  }

  // Hands over the log and leaves it empty, so an expectation covers only the effects since the
  // previous take.
  std::vector<std::string> take() { return std::exchange(log, {}); }

  GameEntity entity;
  std::int32_t now = 100;
  // The speed cap read through type_speed. With an acceleration of 5, a rocket starting from 0
  // needs eight frames to reach 40.
  std::int32_t speed = 40;
  bool elite = false;
  bool gone = false;
  rm::StructuralBridge bridge;
  std::vector<std::string> log;
};

// Shared settings; only the pause and tilt lengths vary by argument, and tests change other fields
// on their copy. The pitch goes from level (0) to straight up (1, a quarter turn), and regular and
// elite damage and warheads differ so that a mixed-up choice shows in the log.
rules::missile_spawn::MissileSpawnParams params(std::int32_t pause, std::int32_t tilt) {
  rules::missile_spawn::MissileSpawnParams p;
  p.pause_frames = pause;
  p.tilt_frames = tilt;
  p.pitch_initial = f32(0);
  p.pitch_final = f32(kOne);
  p.turn_rate = f32(0x3DCCCCCD);     // 0.1
  p.acceleration = f32(0x40A00000);  // 5
  p.altitude = 600;
  p.damage = 300;
  p.elite_damage = 450;
  p.body_length = 100;
  p.warhead = "Blast";
  p.elite_warhead = "BigBlast";
  return p;
}

// The defaults carry the V3TAKOFF and V3TRAIL animations and no weapon, so a detonation with them
// goes through the warhead.
const rm::RocketTypeExt kPlainExt{};
// Clears both animations, which keeps their lines out of logs that check something else.
const rm::RocketTypeExt kNoAnims{
    .weapon = std::nullopt, .elite_weapon = std::nullopt, .takeoff_anim = std::nullopt, .trailer_anim = std::nullopt};

// The first nonzero phase length decides the start: a pause of 10 gives state 1 for 10 frames, and
// a pause of 0 goes to state 2 with the tilt's length, even when that is 0 too.
TEST(RocketProcess, MoveToStartsInPauseOrTiltOnce) {
  struct Case {
    std::int32_t pause, tilt, state, duration;
  };
  for (const Case c : {Case{10, 4, 1, 10}, {0, 4, 2, 4}, {0, 0, 2, 0}}) {
    auto p = params(c.pause, c.tilt);
    p.pitch_initial = f32(kOne);
    RocketRuntime r;
    rm::move_to(r, p, {500, 600, 0}, 77);
    EXPECT_EQ(r.mission_state, c.state);
    EXPECT_EQ(r.mission_timer, CdTimer::started(77, c.duration));
    EXPECT_EQ(r.mission_timer_rate, c.duration);
    // 1 x pi/2 cut toward zero ends in DA, while rounding to nearest would end in DB, so this pins
    // the rounding as well as the value.
    EXPECT_EQ(r.current_pitch.bits(), kHalfPiSingle);
    EXPECT_EQ(r.destination, (sim::components::DriveCoord{500, 600, 0}));

    // A rocket already under way must ignore a new order. The second call uses another destination
    // and another frame, so a change to the target or a restarted timer would break the equality.
    const RocketRuntime before = r;
    rm::move_to(r, p, {9, 9, 9}, 90);
    EXPECT_EQ(r, before);
  }
}

TEST(RocketProcess, PauseTiltAndClimbInOrder) {
  FakeRocketHost host;
  host.place({1280, 1280, 0});
  const auto p = params(2, 4);
  RocketRuntime r;
  // Cleared by hand so that the check below proves the first pause frame sets it.
  r.resubmit_latch = false;
  rm::move_to(r, p, {2560, 1280, 0}, host.now);

  // Changed after move_to, so the runtime can only have picked up the elite flag during process.
  host.elite = true;
  rm::process(r, p, false, kPlainExt, host);
  EXPECT_EQ(r.mission_state, 1);
  EXPECT_TRUE(r.resubmit_latch);
  EXPECT_TRUE(r.spawner_is_elite);
  // The pause began at frame 100 and lasts 2, so at 102 it is over, and the tilt timer must start
  // from that same frame.
  host.now += 2;
  rm::process(r, p, false, kPlainExt, host);
  EXPECT_EQ(r.mission_state, 2);
  EXPECT_EQ(r.mission_timer, CdTimer::started(host.now, 4));

  // The tilt moves toward pi/2 and reaches it only when it ends.
  std::uint32_t last = 0;
  // Runs frames 102 to 105, the four frames of the tilt; the process call at 106 ends it.
  // Comparing bits as integers is valid because positive singles sort in the same order as their
  // bits.
  for (int i = 0; i < 4; ++i) {
    rm::process(r, p, false, kPlainExt, host);
    EXPECT_EQ(r.mission_state, 2);
    EXPECT_GE(r.current_pitch.bits(), last);
    EXPECT_LT(r.current_pitch.bits(), kHalfPiSingle);
    last = r.current_pitch.bits();
    ++host.now;
  }
  // Drops the lines of the pause and tilt so that the next check holds just the frame that leaves
  // the tilt.
  host.take();
  rm::process(r, p, false, kPlainExt, host);
  EXPECT_EQ(r.mission_state, 3);
  EXPECT_EQ(r.current_pitch.bits(), kHalfPiSingle);
  // Untracked: it joins the tracker; the trail follows at once (its timer
  // ran out long ago).
  EXPECT_EQ(host.take(), (std::vector<std::string>{"track", "anim V3TAKOFF 2 -10", "sound", "anim V3TRAIL 2 -10"}));

  // Gaining altitude: straight up at 5, 10, 15 ... capped at the type's 40.
  host.speed = 12;
  rm::process(r, p, false, kPlainExt, host);
  EXPECT_EQ(r.current_speed.bits(), 0x4014000000000000ull);  // 5
  // The speed goes 5, 10 and then 15, which the cap of 12 cuts. The speed is held as a double,
  // hence the 64-bit patterns.
  rm::process(r, p, false, kPlainExt, host);
  rm::process(r, p, false, kPlainExt, host);
  EXPECT_EQ(r.current_speed.bits(), 0x4028000000000000ull);  // 12
  // Each frame moves by the speed just reached, 5 + 10 + 12 = 27. The pitch is pi/2 bar a rounding
  // sliver, so x doesn't shift by a whole unit.
  EXPECT_EQ(host.location().z, 5 + 10 + 12);
  EXPECT_EQ(host.location().x, 1280);
}

// With a tilt of zero frames there is no fraction of the way to work out; a single process call
// must land on the full final pitch and go on to the climb.
TEST(RocketProcess, NoPauseAndNoTiltLeavesTiltOnTheFirstFrame) {
  FakeRocketHost host;
  const auto p = params(0, 0);
  RocketRuntime r;
  rm::move_to(r, p, {2560, 1280, 0}, host.now);
  rm::process(r, p, false, kNoAnims, host);
  EXPECT_EQ(r.mission_state, 3);
  EXPECT_EQ(r.current_pitch.bits(), kHalfPiSingle);
  // Without animations the trail still restarts its timer.
  EXPECT_EQ(host.take(), (std::vector<std::string>{"track", "sound"}));
  EXPECT_EQ(r.trailer_timer, CdTimer::started(host.now, 3));
}

// The start at 596 is 4 below the cruise altitude of 600, so one step of 5 passes it and the
// change of state shows one call later.
TEST(RocketProcess, ClimbReachingTheAltitudeStartsTheCruise) {
  FakeRocketHost host;
  host.place({1280, 1280, 596});
  const auto p = params(0, 0);
  RocketRuntime r;
  r.mission_state = 3;
  r.destination = {1280, 1280 + 512, 0};
  r.current_pitch = f32(kHalfPiSingle);
  rm::process(r, p, false, kNoAnims, host);
  EXPECT_EQ(r.mission_state, 3);  // the height is read before the move up to 601
  EXPECT_EQ(host.location().z, 601);
  rm::process(r, p, false, kNoAnims, host);
  EXPECT_EQ(r.mission_state, 4);
  // The horizontal distance left when the cruise begins, 1792 - 1280 = 512. Lazy flight later
  // measures its progress against it.
  EXPECT_EQ(r.cruise_start_distance, 512);
}

TEST(RocketProcess, PlainFlightLowersThePitchToZeroNotBelow) {
  struct Case {
    bool lazy;
    std::int32_t cruise_start;
  };
  // Lazy flight without a cruise start distance flies plainly.
  for (const Case c : {Case{false, 900}, {true, 0}}) {
    FakeRocketHost host;
    host.place({1280, 1280, 5000});
    auto p = params(0, 0);
    p.lazy_curve = c.lazy;
    RocketRuntime r;
    r.mission_state = 4;
    r.destination = {1280 + 1000, 1280, 0};
    r.cruise_start_distance = c.cruise_start;
    // Less than the turn rate of 0.1, so a full step down would end below zero; the expected bits
    // are exactly +0.
    r.current_pitch = f32(0x3D4CCCCD);  // 0.05
    rm::process(r, p, false, kNoAnims, host);
    EXPECT_EQ(r.current_pitch.bits(), 0u) << c.lazy;
    // 5000 above and 1000 away: closing in.
    EXPECT_EQ(r.mission_state, 5) << c.lazy;
    const auto log = host.take();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "facing 16383");  // east: a half turn is 32767
  }
}

// The height of 5000 over a distance of 512 would send a plain flight into state 5, as in the test
// above; a lazy one stays in state 4 and steers by its blend alone.
TEST(RocketProcess, LazyFlightBlendsTheFinalPitchWithTheAimAndNeverClosesIn) {
  FakeRocketHost host;
  host.place({1280, 1280, 5000});
  auto p = params(0, 0);
  p.lazy_curve = true;
  RocketRuntime r;
  r.mission_state = 4;
  r.destination = {1280, 1280 + 512, 0};
  r.cruise_start_distance = 512;
  rm::process(r, p, false, kNoAnims, host);
  // Still at the cruise start distance: all of the final pitch.
  EXPECT_EQ(r.current_pitch.bits(), kHalfPiSingle);
  EXPECT_EQ(r.mission_state, 4);
  EXPECT_FALSE(host.gone);
}

// A weapon replaces the whole explosion, light and damage sequence, and the elite flag picks the
// second weapon or the elite damage and warhead. Leaving the tracker comes first and uninit last,
// since the owner is gone after it.
TEST(RocketProcess, DetonationUsesTheWeaponOrTheWarheadAndRemovesTheRocket) {
  struct Case {
    rm::RocketTypeExt ext;
    bool elite;
    std::vector<std::string> expected;
  };
  rm::RocketTypeExt armed;
  armed.weapon = "Spark";
  armed.elite_weapon = "Flare";
  const Case cases[] = {
      {kPlainExt,
       false,
       {"untrack", "explosion 300 Blast 1380 1280 0", "light 300 Blast", "damage 300 Blast", "uninit"}},
      {kPlainExt,
       true,
       {"untrack", "explosion 450 BigBlast 1380 1280 0", "light 450 BigBlast", "damage 450 BigBlast", "uninit"}},
      {armed, false, {"untrack", "weapon Spark 1380 1280 0", "uninit"}},
      {armed, true, {"untrack", "weapon Flare 1380 1280 0", "uninit"}},
  };
  for (const Case& c : cases) {
    FakeRocketHost host;
    // 16384 faces east. With a level pitch the blast sits one body length ahead of the centre,
    // 1280 + 100 = 1380.
    host.entity.body_facing.current = 16384;
    rm::detonate(f32(0), c.elite, params(0, 0), c.ext, host);
    EXPECT_EQ(host.take(), c.expected);
    EXPECT_TRUE(host.gone);
  }
}

TEST(RocketProcess, FlightDetonatesOnTheGroundAndClosingInOnTheTarget) {
  {
    FakeRocketHost host;
    host.place({1280, 1280, 0});
    RocketRuntime r;
    r.mission_state = 4;
    // Far from the rocket in x and y, so it is the ground at height 0 and not nearness to the
    // target that sets off the detonation.
    r.destination = {5000, 5000, 0};
    rm::process(r, params(0, 0), false, kNoAnims, host);
    EXPECT_TRUE(host.gone);
  }
  struct Case {
    std::int32_t z;
    rm::StructuralBridge bridge;
    bool detonates;
  };
  // A level nose at 300 above a target at 0; under a deck at 350 over the
  // target's floor it detonates as well.
  for (const Case c :
       {Case{300, {}, false}, {300, {true, 0, 350}, true}, {300, {true, 0, 250}, false}, {0, {}, true}}) {
    FakeRocketHost host;
    host.place({1280, 1280, c.z});
    host.bridge = c.bridge;
    RocketRuntime r;
    r.destination = {1280 + 2000, 1280, 0};
    // predicted_impact does the detonation itself and reports it, so the return value and
    // host.gone must agree.
    EXPECT_EQ(rm::predicted_impact(r, params(0, 0), kNoAnims, host), c.detonates) << c.z;
    EXPECT_EQ(host.gone, c.detonates);
  }
}

// The first call may turn by only 0.1. With a rate of 1 the second would overshoot to -1.1, so it
// must stop at the angle to the target.
TEST(RocketProcess, ClosingInTurnsByTheTurnRateTowardTheTarget) {
  FakeRocketHost host;
  // 1000 above a target 1000 away: a slope of -1.
  host.place({1280, 1280, 1000});
  RocketRuntime r;
  r.mission_state = 5;
  r.destination = {1280 + 1000, 1280, 0};
  r.current_pitch = f32(0);
  auto p = params(0, 0);
  rm::process(r, p, false, kNoAnims, host);
  EXPECT_EQ(r.current_pitch.bits(), 0xBDCCCCCDu);  // -0.1
  p.turn_rate = f32(kOne);
  rm::process(r, p, false, kNoAnims, host);
  // The arc-tangent table's step below a slope of 1 (ratio 40/4096 of its
  // range): atan(0.9766).
  EXPECT_NEAR(std::bit_cast<float>(r.current_pitch.bits()), -0.7735f, 1e-3f);
}

// With no horizontal distance there is no finite slope, yet the answer must be exactly -pi/2 as a
// double. The target comes first and the rocket, 500 higher, second.
TEST(RocketProcess, TargetAngleIsMinusHalfPiStraightBelow) {
  const auto down = rm::target_angle({100, 100, 0}, {100, 100, 500}, false);
  EXPECT_EQ(util::native_x87::X87Chop53::store_f64(down).value(), 0xBFF921FB54442D18ull);
}

// The third argument of process selects the cruise missile path. Its takeoff animation comes in
// the pause rather than after the tilt, and state 6 lifts it by raise_rate per frame without
// tilting the nose.
TEST(RocketProcess, CruiseMissileRisesVerticallyThenClimbs) {
  FakeRocketHost host;
  host.place({1280, 1280, 0});
  auto p = params(1, 2);
  p.raise_rate = 30;
  RocketRuntime r;
  rm::move_to(r, p, {2560, 1280, 0}, host.now);
  // Set beforehand, so the first pause frame is expected to take the rocket off its mark, submit
  // it for display and mark it again.
  r.resubmit_latch = true;
  rm::process(r, p, true, kPlainExt, host);
  EXPECT_EQ(host.take(), (std::vector<std::string>{"anim V3TAKOFF 2 -10", "unmark", "display", "mark true"}));
  EXPECT_EQ(r.mission_state, 1);
  ++host.now;
  rm::process(r, p, true, kPlainExt, host);
  EXPECT_EQ(r.mission_state, 6);
  host.take();
  for (int i = 0; i < 2; ++i) {
    rm::process(r, p, true, kPlainExt, host);
    ++host.now;
  }
  // Two frames of state 6 at 30 each. The third call finds the timer run out and switches to the
  // climb with the pitch set straight to pi/2.
  EXPECT_EQ(host.location().z, 60);
  host.take();
  rm::process(r, p, true, kPlainExt, host);
  EXPECT_EQ(r.mission_state, 3);
  EXPECT_EQ(r.current_pitch.bits(), kHalfPiSingle);
  EXPECT_EQ(host.take(), (std::vector<std::string>{"sound", "track", "anim V3TRAIL 2 -10"}));
}

// The custom values apply only with a type, its custom flag and onyx_plays all in place; otherwise
// the defaults return. A custom missile without a takeoff animation gets none, not V3TAKOFF.
TEST(RocketProcess, TheExtensionComesFromACustomMissileUnderOnyx) {
  rules::ruleset::RuleSet rules;
  rules::object_type::ObjectType type;
  rules::onyx_techno_type::CustomMissileRules missile;
  missile.custom = true;
  missile.trailer_anim = "Smoke";
  missile.trailer_separation = 5;
  missile.weapons = {std::string("Spark"), std::nullopt};
  type.bound.techno_combat.missile = missile;

  const rm::RocketTypeExt fallback = rm::rocket_type_ext(&type, &rules);  // Onyx not in force
  EXPECT_EQ(fallback.takeoff_anim, std::optional<std::string>("V3TAKOFF"));
  EXPECT_EQ(fallback.trailer_separation, 3);
  rules.onyx_plays = true;
  const rm::RocketTypeExt custom = rm::rocket_type_ext(&type, &rules);
  EXPECT_EQ(custom.weapon, std::optional<std::string>("Spark"));
  EXPECT_EQ(custom.elite_weapon, std::nullopt);
  EXPECT_EQ(custom.takeoff_anim, std::nullopt);
  EXPECT_EQ(custom.trailer_anim, std::optional<std::string>("Smoke"));
  EXPECT_EQ(custom.trailer_separation, 5);
  type.bound.techno_combat.missile->custom = false;
  EXPECT_EQ(rm::rocket_type_ext(&type, &rules).trailer_anim, std::optional<std::string>("V3TRAIL"));
  EXPECT_EQ(rm::rocket_type_ext(nullptr, &rules).trailer_separation, 3);
}

TEST(RocketProcess, DrawKeysMarkTheLevelInitialAndFinalPitches) {
  auto p = params(0, 0);
  // Half of a quarter turn, so the initial pitch is pi/4, apart from both level and the final
  // pi/2.
  p.pitch_initial = f32(kHalf);
  struct Case {
    std::uint32_t pitch;
    std::optional<std::int32_t> key;
  };
  // pi/4 unrounded is not a single: the initial key never matches a stored
  // pitch.
  for (const Case c : {Case{0, 0},
                       {0x80000000u, 0},
                       {kQuarterPiSingle, std::nullopt},
                       {kHalfPiSingle, 64},
                       {0x7FC00000u, 0},
                       {kOne, std::nullopt}}) {
    RocketRuntime r;
    r.current_pitch = f32(c.pitch);
    EXPECT_EQ(rm::draw_key_bits(r, p), c.key) << std::hex << c.pitch;
  }
  // With an initial pitch of 0 a level rocket matches level and initial at once, and the key must
  // still be 0.
  p.pitch_initial = f32(0);
  RocketRuntime level;
  EXPECT_EQ(rm::draw_key_bits(level, p), 0);
}

}  // namespace
