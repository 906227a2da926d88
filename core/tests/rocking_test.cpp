/*
 * Checks how objects tilt, swing and roll over: the state's own operations, the per-frame update,
 * the pushes and ion blasts that disturb it, and its saved form. The state is two angles and two
 * velocities, sideways and forwards, held in an optional that several entry points fill on first
 * use. Pushes and crushes change velocities, ion blasts change angles, and the update then moves
 * the angles by the velocities and reports a roll-over. Many expectations compare bits because the
 * sign of a zero and the last bit of a cut result matter here.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "rules/object_type.h"
#include "sim/game_entity/game_entity.h"
#include "sim/rocking/impulse.h"
#include "sim/rocking/ion_blast.h"
#include "sim/rocking/rocking.h"
#include "sim/rocking/rocking_system.h"
#include "util/save_codec/json.h"
#include "util/save_codec/save_codec.h"

namespace {

using sim::game_entity::EntityCategory;
using sim::game_entity::GameEntity;
using sim::rocking::RockingFloat;
using sim::rocking::RockingState;
using util::native_x87::NativeF32Bits;
namespace rocking = sim::rocking;
namespace save_codec = util::save_codec;

// Keeps the exact bits of the float, so -0 and infinities reach the code under test unchanged.
RockingFloat f(float value) { return RockingFloat::from_bits(std::bit_cast<std::uint32_t>(value)); }
float native(NativeF32Bits bits) { return std::bit_cast<float>(bits.bits()); }
// The bits of an exact double cut toward zero to a single.
std::uint32_t chopped(double exact) {
  // The cast rounds to nearest, which may land farther from zero than the exact value; one step
  // back toward zero then gives the cut. For 0.1 the nearest single is 0x3DCCCCCD, slightly too
  // large, so the result is 0x3DCCCCCC.
  float nearest = static_cast<float>(exact);
  if (std::fabs(static_cast<double>(nearest)) > std::fabs(exact)) {
    nearest = std::nextafter(nearest, 0.0f);
  }
  return std::bit_cast<std::uint32_t>(nearest);
}

// The swing limit on an axis under normal conditions; kTenth is the tighter forward limit while
// crushing slows a unit.
constexpr std::uint32_t kQuarter = 0x3F490FDBu;      // pi/4
constexpr std::uint32_t kTenth = 0x3EA0D97Cu;        // pi/10
constexpr std::uint32_t kPullChopped = 0x3BA3D70Au;  // the return pull cut to a single
// The step, -0.01, by which one update tips a sinking hull; its positive twin is made by clearing
// the sign bit.
constexpr std::uint32_t kMinusHundredth = 0xBC23D70Au;

TEST(Rocking, FixedRoundsToNearestEvenAndSaturates) {
  struct Case {
    float value;
    std::int32_t expected;
  };
  // Half of one fixed-point unit, which is 2^-16. The odd multiples are ties: 0.5 goes to 0, 1.5
  // and 2.5 both go to 2, and -1.5 goes to -2.
  const float half_step = std::ldexp(1.0f, -17);
  for (const Case c : {Case{1.0f, 65536}, Case{-1.0f, -65536}, Case{half_step, 0}, Case{3 * half_step, 2},
                       Case{5 * half_step, 2}, Case{-3 * half_step, -2}, Case{0.25f, 16384}, Case{-0.0f, 0},
                       Case{1e10f, std::numeric_limits<std::int32_t>::max()},
                       Case{-std::numeric_limits<float>::infinity(), std::numeric_limits<std::int32_t>::min()}}) {
    EXPECT_EQ(rocking::fixed(f(c.value)), c.expected) << c.value;
  }
  // A NaN has no nearest fixed value and can't be saturated, so the conversion must stop the
  // program instead of returning a number.
  EXPECT_DEATH(rocking::fixed(RockingFloat::from_bits(0x7FC00000u)), "NaN");
}

// Rates are in units of 1/65536, so -32768 gives -0.5 and 3 x 65536 gives 3. The first call fills
// the empty optional and the second replaces the velocities instead of adding to them.
TEST(Rocking, CrashSpinCreatesTheStateAndSetsTheVelocitiesFromFixedRates) {
  std::optional<RockingState> state;
  RockingState::spin_for_crash(state, -32768, 65536 * 3);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->vel_sideways, f(-0.5f));
  EXPECT_EQ(state->vel_forwards, f(3.0f));
  EXPECT_EQ(state->angle_sideways, f(0.0f));
  // A rate of one unit is 2^-16; 16,777,217 units lie halfway between two
  // singles and go to the even one.
  RockingState::spin_for_crash(state, 1, 16777217);
  EXPECT_EQ(state->vel_sideways, f(std::ldexp(1.0f, -16)));
  EXPECT_EQ(state->vel_forwards, f(256.0f));
}

// Angles are judged by their bits and velocities by value, so -0 passes for a velocity and fails
// for an angle.
TEST(Rocking, AtRestNeedsPlusZeroAnglesAndZeroVelocities) {
  RockingState state;
  EXPECT_TRUE(state.at_rest());
  state.vel_forwards = f(-0.0f);
  EXPECT_TRUE(state.at_rest()) << "a velocity of -0 still compares equal to 0";
  state.angle_sideways = f(-0.0f);
  EXPECT_FALSE(state.at_rest()) << "a -0 angle is not at rest";
  // Back to +0 so that the small velocity is the only thing left that can deny rest.
  state.angle_sideways = f(0.0f);
  state.vel_sideways = f(0.001f);
  EXPECT_FALSE(state.at_rest());
}

// The crush tilt sets -0.05 on an axis whose velocity compares as zero, and a NaN is expected to
// count as still. An axis already moving keeps its velocity. The overlay recoil has no such
// condition and builds up call by call.
TEST(Rocking, CrushTiltOnlyFromAStillForwardAxisAndOverlayRecoilAdds) {
  for (const std::uint32_t still : {0u, 0x80000000u, 0x7FC00000u}) {
    RockingState state;
    state.vel_forwards = RockingFloat::from_bits(still);
    state.tilt_after_unit_crush();
    EXPECT_EQ(state.vel_forwards.bits(), 0xBD4CCCCDu) << still;
  }
  RockingState moving;
  moving.vel_forwards = f(0.01f);
  moving.tilt_after_unit_crush();
  EXPECT_EQ(moving.vel_forwards, f(0.01f));

  RockingState recoil;
  recoil.recoil_after_overlay_crush();
  recoil.recoil_after_overlay_crush();
  EXPECT_EQ(recoil.vel_forwards.bits(), 0x3D23D70Au) << "0.02 twice, cut to the single nearest 0.04";
}

// The limit lies between two neighbouring singles: 0x40490FDB, the nearest to pi, is still upright
// and the next one up is not. Either axis and either sign is enough.
TEST(Rocking, RolledOverBeyondAHalfTurnEitherWay) {
  struct Case {
    std::uint32_t sideways;
    std::uint32_t forwards;
    bool rolled;
  };
  for (const Case c : {Case{0x40490FDBu, 0, false}, Case{0x40490FDCu, 0, true}, Case{0, 0xC0490FDCu, true},
                       Case{0xC0490FDBu, 0x40490FDBu, false}}) {
    RockingState state;
    state.angle_sideways = RockingFloat::from_bits(c.sideways);
    state.angle_forwards = RockingFloat::from_bits(c.forwards);
    EXPECT_EQ(rocking::self_destruct::needs_damage(state), c.rolled) << std::hex << c.sideways << " " << c.forwards;
  }
}

// One step of one axis: sideways picks the axis rules and limit is the largest swing as bits. The
// results are bits too, so +0 and -0 count as different outcomes.
struct AxisCase {
  const char* what;
  float angle;
  float velocity;
  bool sideways;
  std::uint32_t limit;
  std::uint32_t angle_after;
  std::uint32_t velocity_after;
};

TEST(Rocking, OneAxisStepsAsTheRetailSwing) {
  // The outward damping, 0.002, against a return pull of 0.005. In the overshoot case 0.7 + 0.2 =
  // 0.9 passes pi/4, so the angle stops there and the velocity becomes minus the pull. In the last
  // case 2.0 lies past pi/2, so the limit doesn't hold it: the angle becomes 2.5 and the velocity
  // 0.502, cut to a single.
  const std::uint32_t damp = 0x3B03126Fu;
  const std::vector<AxisCase> cases = {
      {"still with a small angle snaps level", 0.00001f, 0.0f, true, kQuarter, 0, 0},
      {"still: the angle snaps level and a -0 velocity becomes +0", 0.5f, -0.0f, false, kQuarter, 0, 0},
      {"overshoot stops at the limit and starts back", 0.7f, 0.2f, true, kQuarter, kQuarter,
       0x80000000u | kPullChopped},
      {"overshoot of the slowed forward limit", 0.3f, 0.05f, false, kTenth, kTenth, 0x80000000u | kPullChopped},
      {"crossing level ends at +0", 0.001f, -0.002f, true, kQuarter, 0, 0},
      {"crossing level the other way", -0.001f, 0.002f, false, kQuarter, 0, 0},
      {"beyond a right angle only the outward damping acts", 2.0f, 0.5f, true, kQuarter,
       std::bit_cast<std::uint32_t>(2.5f), chopped(0.5 + static_cast<double>(std::bit_cast<float>(damp)))},
  };
  for (const AxisCase& c : cases) {
    RockingFloat angle = f(c.angle);
    RockingFloat velocity = f(c.velocity);
    // The step writes its results back through the two locals, so each case needs fresh ones.
    rocking::rocking_system::advance_axis({angle, velocity}, c.sideways, NativeF32Bits::from_bits(c.limit));
    EXPECT_EQ(angle.bits(), c.angle_after) << c.what;
    EXPECT_EQ(velocity.bits(), c.velocity_after) << c.what;
  }
}

TEST(Rocking, TheSidewaysAxisDampsHarderWhileMovingAway) {
  // Moving away from level: the outward damping; returning: the pull.
  RockingFloat away_angle = f(0.1f);
  RockingFloat away = f(0.01f);
  rocking::rocking_system::advance_axis({away_angle, away}, true, NativeF32Bits::from_bits(kQuarter));
  // 0.01 - 0.002 = 0.008 for the sideways axis; the forward axis below loses 0.005 instead. The
  // tolerance absorbs the cut to singles.
  EXPECT_NEAR(native(away), 0.008f, 1e-7);
  RockingFloat forward_angle = f(0.1f);
  RockingFloat forward = f(0.01f);
  rocking::rocking_system::advance_axis({forward_angle, forward}, false, NativeF32Bits::from_bits(kQuarter));
  EXPECT_NEAR(native(forward), 0.005f, 1e-7) << "the forward axis always takes the pull";
}

// A unit with a level, motionless state and a default type; tests switch on only the flags they
// are about.
struct UpdateWorld {
  GameEntity object;
  rules::object_type::ObjectType type;
  UpdateWorld() {
    object.category = EntityCategory::Unit;
    object.rocking.emplace();
  }
};

// A sinking hull tips by a fixed 0.01 per update, up or down by its facing, and ignores its
// velocities. At -pi/4 it stops.
TEST(Rocking, SinkingHullsTipByFacingUntilAQuarterTurn) {
  struct Case {
    std::uint16_t facing;
    bool rises;
  };
  for (const Case c : {Case{0, false}, Case{8192, true}, Case{32768, true}, Case{40960, true}, Case{49152, false},
                       Case{57344, false}}) {
    UpdateWorld w;
    // Removed on purpose: a sinker must be selected for updating without a state, and the update
    // must then create it.
    w.object.rocking.reset();
    w.object.sinking.active = true;
    w.object.body_facing.current = c.facing;
    EXPECT_TRUE(rocking::rocking_system::updates(w.object));
    EXPECT_FALSE(rocking::rocking_system::update(w.object, w.type, 0));
    ASSERT_TRUE(w.object.rocking) << "created for a sinker";
    EXPECT_EQ(w.object.rocking->angle_forwards.bits(), c.rises ? (kMinusHundredth & 0x7FFFFFFFu) : kMinusHundredth)
        << c.facing;
  }
  UpdateWorld w;
  w.object.sinking.active = true;
  w.object.rocking->angle_forwards = RockingFloat::from_bits(0x80000000u | kQuarter);
  w.object.rocking->vel_forwards = f(0.3f);
  EXPECT_FALSE(rocking::rocking_system::update(w.object, w.type, 0));
  EXPECT_EQ(w.object.rocking->angle_forwards.bits(), 0x80000000u | kQuarter) << "stops tipping at a quarter turn";
  EXPECT_EQ(w.object.rocking->vel_forwards, f(0.3f)) << "velocities untouched";
}

// A crash has no pull and no damping, so eight frames at -0.25 give exactly -2, a sum without
// rounding. Balloon types are held at -pi/4 on both axes instead. Neither passes a half turn, so
// update keeps returning false.
TEST(Rocking, CrashingSpinsFreelyAndBalloonsAreClamped) {
  for (const bool balloon : {false, true}) {
    UpdateWorld w;
    w.type.movement.balloon_hover = balloon;
    w.object.crash.crashing = true;
    w.object.rocking->vel_sideways = f(-0.25f);
    w.object.rocking->vel_forwards = f(-0.25f);
    for (int frame = 0; frame < 8; ++frame) EXPECT_FALSE(rocking::rocking_system::update(w.object, w.type, frame));
    const std::uint32_t expected = balloon ? 0x80000000u | kQuarter : std::bit_cast<std::uint32_t>(-2.0f);
    EXPECT_EQ(w.object.rocking->angle_sideways.bits(), expected) << balloon;
    EXPECT_EQ(w.object.rocking->angle_forwards.bits(), expected) << balloon;
  }
  UpdateWorld up;
  up.type.movement.balloon_hover = true;
  up.object.crash.crashing = true;
  up.object.rocking->vel_sideways = f(0.5f);
  up.object.rocking->vel_forwards = f(0.5f);
  // Four frames at 0.5 come to 2.0. The sideways angle stops at pi/4 while the forward one runs
  // on.
  for (int frame = 0; frame < 4; ++frame) rocking::rocking_system::update(up.object, up.type, frame);
  EXPECT_EQ(up.object.rocking->angle_sideways.bits(), kQuarter);
  EXPECT_EQ(up.object.rocking->angle_forwards, f(2.0f)) << "the nose has no upper clamp";
}

// 0.3 + 0.05 = 0.35 lies between pi/10 (0.314) and pi/4 (0.785). The slowed unit stops at pi/10,
// while the structure keeps the wide limit and gets the plain sum, cut to a single.
TEST(Rocking, TheForwardLimitIsSlowedByCrushingExceptForStructures) {
  for (const EntityCategory category : {EntityCategory::Unit, EntityCategory::Structure}) {
    UpdateWorld w;
    w.object.category = category;
    w.object.foot_speed.crush_slowdown = true;
    w.object.rocking->angle_forwards = f(0.3f);
    w.object.rocking->vel_forwards = f(0.05f);
    EXPECT_TRUE(rocking::rocking_system::updates(w.object));
    EXPECT_FALSE(rocking::rocking_system::update(w.object, w.type, 0));
    EXPECT_EQ(w.object.rocking->angle_forwards.bits(),
              category == EntityCategory::Unit ? kTenth : chopped(double{0.3f} + double{0.05f}))
        << static_cast<int>(category);
  }
}

// A level state at rest is skipped. Crashing forces an update, but only when a state exists;
// unlike sinking, it doesn't create one.
TEST(Rocking, UpdateSelectionAndTheRollOverAnswer) {
  UpdateWorld rest;
  EXPECT_FALSE(rocking::rocking_system::updates(rest.object));
  rest.object.crash.crashing = true;
  EXPECT_TRUE(rocking::rocking_system::updates(rest.object));
  GameEntity bare;
  EXPECT_FALSE(rocking::rocking_system::updates(bare));
  bare.crash.crashing = true;
  EXPECT_FALSE(rocking::rocking_system::updates(bare)) << "crashing without a state";

  UpdateWorld rolled;
  // Already past a right angle, so the limit no longer holds the roll: 3.0 + 0.2 = 3.2 exceeds pi
  // and update answers true.
  rolled.object.rocking->angle_sideways = f(3.0f);
  rolled.object.rocking->vel_sideways = f(0.2f);
  EXPECT_TRUE(rocking::rocking_system::update(rolled.object, rolled.type, 0));
}

// The source lies 400 to the west at the same height, so the push travels due east; the facing set
// by each test decides which axis takes it.
rocking::impulse::RockerImpulse push(float strength) {
  rocking::impulse::RockerImpulse impulse;
  impulse.object = {1000, 500, 0};
  impulse.source = {600, 500, 0};
  impulse.strength = f(strength);
  return impulse;
}

// The push is 0.03 x strength here. Below 0.01 it is refused before a state is created, and above
// 0.05 it is cut.
TEST(Rocking, WeakPushesChangeNothingAndStrongOnesAreCut) {
  std::optional<RockingState> state;
  EXPECT_FALSE(rocking::impulse::apply_rocker_impulse(state, push(0.2f))) << "0.03 x 0.2 is below 0.01";
  EXPECT_FALSE(state) << "a refused push creates no state";
  auto off = push(100.0f);
  off.applies = false;
  EXPECT_FALSE(rocking::impulse::apply_rocker_impulse(state, off));
  EXPECT_FALSE(state);

  // The source lies straight behind a vehicle facing east (16,384 turns the
  // body a quarter clockwise from north): the whole push goes forward.
  auto strong = push(100.0f);
  strong.facing = 16384;
  ASSERT_TRUE(rocking::impulse::apply_rocker_impulse(state, strong));
  EXPECT_EQ(state->vel_forwards, f(0.05f)) << "0.03 x 100 is cut to 0.05";
  EXPECT_EQ(state->vel_sideways.bits(), 0x80000000u);
  EXPECT_EQ(state->angle_forwards, f(0.0f)) << "angles untouched";

  std::optional<RockingState> halved;
  // The halving comes after the cut: 3 is cut to 0.05 and then halved to 0.025. Halving first
  // would give 1.5, which would again be cut to 0.05.
  strong.full = false;
  ASSERT_TRUE(rocking::impulse::apply_rocker_impulse(halved, strong));
  EXPECT_EQ(halved->vel_forwards, f(0.05f / 2));

  // From the side, the push rolls the vehicle.
  std::optional<RockingState> side;
  auto sideways = push(100.0f);
  // Facing north puts the source straight to the left. Only the size of the roll is checked, and
  // the forward part just has to be near zero.
  sideways.facing = 0;
  ASSERT_TRUE(rocking::impulse::apply_rocker_impulse(side, sideways));
  EXPECT_NEAR(std::fabs(native(side->vel_sideways)), 0.05f, 1e-4);
  EXPECT_NEAR(native(side->vel_forwards), 0.0f, 1e-3);
}

// The push is divided by the weight, so zero gives infinity, which the upper cut turns into 0.05.
// With a strength of 0 the quotient is a NaN, and the lower check must refuse it, or the NaN would
// be stored as a velocity.
TEST(Rocking, AWeightOfZeroGivesTheStrongestPush) {
  std::optional<RockingState> state;
  auto weightless = push(0.5f);
  weightless.facing = 16384;
  weightless.weight = 0;
  ASSERT_TRUE(rocking::impulse::apply_rocker_impulse(state, weightless)) << "an infinite push is cut to 0.05";
  EXPECT_EQ(state->vel_forwards, f(0.05f));

  std::optional<RockingState> none;
  auto nothing = push(0.0f);
  nothing.weight = 0;
  EXPECT_FALSE(rocking::impulse::apply_rocker_impulse(none, nothing)) << "0 / 0 is a NaN and rejects the push";
  EXPECT_FALSE(none);
}

// The projected radius is 8 at the centre and grows with distance. A blast exactly on the object
// has no direction, so it returns false and creates no state.
TEST(Rocking, IonBlastRadiusAndTilt) {
  EXPECT_EQ(rocking::ion_blast::projected_radius({1000, 1000, 0}, {1000, 1000, 0}), 8);
  EXPECT_GT(rocking::ion_blast::projected_radius({1000, 1000, 0}, {1256, 1000, 0}), 8);

  std::optional<RockingState> same;
  EXPECT_FALSE(rocking::ion_blast::apply(same, {1000, 1000, 0}, {1000, 1000, 0}, 0, 1));
  EXPECT_FALSE(same);

  // Mirrored blasts tilt the object the opposite ways.
  std::optional<RockingState> east;
  std::optional<RockingState> west;
  ASSERT_TRUE(rocking::ion_blast::apply(east, {1300, 1000, 0}, {1000, 1000, 0}, 0, 3));
  ASSERT_TRUE(rocking::ion_blast::apply(west, {700, 1000, 0}, {1000, 1000, 0}, 0, 3));
  EXPECT_NE(east->angle_sideways.bits(), 0u);
  // Flipping the sign bit of one must give the other exactly, so the two tilts may differ in
  // direction but not by a single bit in size.
  EXPECT_EQ(east->angle_sideways.bits() ^ 0x80000000u, west->angle_sideways.bits());
  EXPECT_EQ(east->vel_sideways, f(0.0f)) << "velocities untouched";
}

TEST(Rocking, IonBlastTiltFollowsTheSlopeOfTheWave) {
  // A blast 300 leptons ahead of a vehicle facing east, at stage 3: the wave
  // height (sin(m) x 3.5 + 3) x 51 / o with o = K + 51 and m = (K - 7.1125 n
  // + 38) x 0.11; the forward tilt is minus its slope times 2 pi.
  const double k = 300;
  const double m = ((k - 3 * 7.1125) + 38) * 0.11;
  const double o = k + 51;
  // The quotient rule on the wave height, with 0.11 from the derivative of m. With K = 300, m is
  // about 34.83 and o is 351, which gives a slope of about -0.0547 and a forward tilt of about
  // +0.344.
  const double slope = (std::cos(m) * 0.11 * 51 * 3.5 * o - (std::sin(m) * 3.5 + 3) * 51) / (o * o);
  std::optional<RockingState> state;
  ASSERT_TRUE(rocking::ion_blast::apply(state, {1300, 1000, 0}, {1000, 1000, 0}, 16384, 3));
  EXPECT_NEAR(native(state->angle_forwards), -slope * 2 * 3.14159265358979, 1e-3);
  EXPECT_EQ(native(state->angle_sideways), 0.0f) << "no roll for a blast straight ahead";
}

// Each value is saved as the 32-bit word of its single, so four fields take 16 bytes. JSON holds
// the same words as unsigned integers: 0.5 is 0x3F000000, written 1056964608.
TEST(Rocking, SavedFormIsFourWordsAndRefusesNonFiniteValues) {
  RockingState state;
  state.angle_sideways = f(0.5f);
  state.vel_forwards = f(-0.25f);
  auto bytes = save_codec::serialize(state);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 16u);
  auto back = save_codec::deserialize<RockingState>(*bytes);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->value, state);
  auto json = save_codec::to_json_text(state);
  ASSERT_TRUE(json);
  EXPECT_EQ(*json,
            "{\"angle_sideways\":1056964608,\"angle_forwards\":0,\"vel_sideways\":0,\"vel_forwards\":3196059648}");

  for (const std::uint32_t bad : {0x7FC00000u, 0x7F800000u, 0xFF800000u}) {
    std::vector<std::uint8_t> broken = *bytes;
    // Bytes 4 to 7 hold the second field, angle_forwards, lowest byte first. A NaN and both
    // infinities must be refused, in the binary form and in JSON alike.
    for (int i = 0; i < 4; ++i) broken[4 + i] = static_cast<std::uint8_t>(bad >> (8 * i));
    auto refused = save_codec::deserialize<RockingState>(broken);
    ASSERT_FALSE(refused) << std::hex << bad;
    EXPECT_NE(refused.error().message().find("a saved rocking value is not a finite number"), std::string::npos)
        << refused.error().message();
    auto refused_json = save_codec::from_json_text<RockingState>(
        "{\"angle_sideways\":0,\"angle_forwards\":" + std::to_string(bad) + ",\"vel_sideways\":0,\"vel_forwards\":0}");
    ASSERT_FALSE(refused_json) << std::hex << bad;
    EXPECT_NE(refused_json.error().message().find("a saved rocking value is not a finite number"), std::string::npos);
  }
}

// With all four fields listed as lacking, the older form of the state is zero bytes long. Reading
// it must fill in level defaults instead of failing for want of data, and an empty JSON object
// must do the same.
TEST(Rocking, OlderSavesWithoutTheFieldsReadALevelState) {
  const RockingState current;
  static constexpr std::string_view kLacked[] = {"angle_sideways", "angle_forwards", "vel_sideways", "vel_forwards"};
  const save_codec::FieldList lists[] = {{"RockingState", kLacked}};
  auto older = save_codec::serialize_older(current, lists);
  ASSERT_TRUE(older);
  EXPECT_TRUE(older->empty());
  const save_codec::PreviousLayout previous{.lacking_fields = lists};
  std::vector<save_codec::Insertion> insertions;
  std::vector<save_codec::Removal> removals;
  auto back = save_codec::deserialize_previous_with_removals<RockingState>(*older, previous, insertions, removals);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->value, RockingState{});
  auto json = save_codec::from_json_text<RockingState>("{}");
  ASSERT_TRUE(json) << json.error().message();
  EXPECT_EQ(*json, RockingState{});
}

}  // namespace
