#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "map/voxel_slope.h"
#include "sim/bounce/bounce_state.h"
#include "sim/bounce/quaternion.h"
#include "sim/particles/spark.h"
#include "sim/rng/sim_rng.h"
#include "util/save_codec/json.h"
#include "util/save_codec/save_codec.h"
#include "util/state_hasher.h"

namespace {

using sim::bounce::BounceDouble;
using sim::bounce::BounceFloat;
using sim::bounce::BounceState;
using sim::bounce::BounceStatus;
using sim::bounce::BounceTerrain;
using sim::bounce::LeptonPoint;
using sim::bounce::Quaternion;
using sim::bounce::Vector3;
using sim::rng::SimRng;
using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;
using util::native_x87::NativeX87Error;
using util::native_x87::X87Format;
namespace bounce = sim::bounce;
namespace save_codec = util::save_codec;

NativeF32Bits f(float value) { return NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(value)); }
NativeF64Bits d(double value) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(value)); }
float native(NativeF32Bits bits) { return std::bit_cast<float>(bits.bits()); }
Vector3 v3(float x, float y, float z) { return {f(x), f(y), f(z)}; }
// The bits of an exact double cut toward zero to a single.
NativeF32Bits chopped(double exact) {
  float nearest = static_cast<float>(exact);
  if (std::fabs(static_cast<double>(nearest)) > std::fabs(exact)) nearest = std::nextafter(nearest, 0.0f);
  return f(nearest);
}

// A generator whose raw draws are `words`, in order, then zeros.
SimRng scripted(const std::vector<std::uint32_t>& words) {
  sim::rng::RngTable table{};
  for (std::size_t i = 0; i < words.size(); ++i) table[i] = words[i];
  return *SimRng::from_parts(0, 0, 200, table);
}

const NativeF64Bits kGravity = NativeF64Bits::from_bits(bounce::kMeteorGravity);

// A map with one answer per question, and cell levels by point.
struct FakeTerrain final : BounceTerrain {
  std::int32_t ground = 0;
  std::optional<std::int32_t> deck;
  bool high_bridge = false;
  bool surface = false;
  std::uint8_t ramp_type = 0;
  std::function<std::int32_t(const LeptonPoint&)> level = [](const LeptonPoint&) { return 0; };
  std::function<std::int32_t(const LeptonPoint&)> ground_at;
  std::optional<std::uint8_t> cliff;
  mutable std::vector<std::pair<LeptonPoint, LeptonPoint>> cliff_asks;

  std::int32_t ground_height_leptons(const LeptonPoint& p) const override { return ground_at ? ground_at(p) : ground; }
  std::optional<std::int32_t> selected_fixed_deck_z(const LeptonPoint&) const override { return deck; }
  bool has_bounce_surface(const LeptonPoint&) const override { return surface; }
  std::uint8_t ramp(const LeptonPoint&) const override { return ramp_type; }
  std::int32_t cell_height_level(const LeptonPoint& p) const override { return level(p); }
  std::optional<std::uint8_t> cliff_face_direction(const LeptonPoint& from, const LeptonPoint& to) const override {
    cliff_asks.emplace_back(from, to);
    return cliff;
  }
  bool is_high_bridge(const LeptonPoint&) const override { return high_bridge; }
};

// A piece at `at` moving with `velocity`, no tumble.
BounceState piece(Vector3 at, Vector3 velocity, double elasticity = 0.5) {
  BounceState s;
  s.elasticity = d(elasticity);
  s.gravity = kGravity;
  for (std::size_t i = 0; i < 3; ++i) {
    s.position[i] = at[i];
    s.velocity[i] = velocity[i];
  }
  s.orientation = {BounceFloat{}, BounceFloat{}, BounceFloat{}, f(1.0f)};
  s.rotation = s.orientation;
  return s;
}

TEST(BounceState, ConstantsAreTheStatedFloats) {
  EXPECT_EQ(std::bit_cast<float>(bounce::kAxisDrawScale), 0.00001525902189314365386962890625f);
  EXPECT_EQ(std::bit_cast<double>(bounce::kMeteorGravity), 1.39999997615814208984375);
  EXPECT_EQ(std::bit_cast<double>(bounce::kMeteorGravity), static_cast<double>(1.4f));
}

TEST(BounceState, CliffMirrorsByDirection) {
  struct Case {
    std::uint8_t direction;
    Vector3 expected;
  };
  // Directions f and f + 4 share a mirror; 8 has one of its own.
  const Case cases[] = {{0, v3(3, -5, 7)}, {4, v3(3, -5, 7)},  {1, v3(5, 3, 7)},   {5, v3(5, 3, 7)}, {2, v3(-3, 5, 7)},
                        {6, v3(-3, 5, 7)}, {3, v3(-5, -3, 7)}, {7, v3(-5, -3, 7)}, {8, v3(0, 3, 5)}};
  for (const Case& c : cases) {
    const auto mirrored = BounceState::reflect_off_cliff(v3(3, 5, 7), d(1.0), c.direction);
    ASSERT_TRUE(mirrored) << int{c.direction};
    EXPECT_EQ(*mirrored, c.expected) << int{c.direction};
  }
  // The elasticity scales as a double: 0.1 is not cut to a single first.
  const auto scaled = BounceState::reflect_off_cliff(v3(1, 5, 7), d(0.1), 0);
  ASSERT_TRUE(scaled);
  EXPECT_EQ((*scaled)[0], chopped(0.1));
  EXPECT_NE((*scaled)[0], f(0.1f));
  EXPECT_EQ((*scaled)[1], chopped(-5 * 0.1));
  EXPECT_DEATH((void)BounceState::reflect_off_cliff(v3(1, 1, 1), d(1.0), 9), "0..8");
}

TEST(BounceState, GroundReflectionFlatSlopedAndUnmodelled) {
  const Vector3 v = v3(4, -6, -10);
  const auto flat = BounceState::reflect_off_ground(v, d(0.5), 0);
  ASSERT_TRUE(flat && *flat);
  EXPECT_EQ(**flat, v3(2, -3, 5));

  // A ramp goes through the slope reflection with the elasticity cut to a
  // single.
  const auto sloped = BounceState::reflect_off_ground(v, d(0.1), 1);
  ASSERT_TRUE(sloped && *sloped);
  const auto expected =
      sim::particles::spark::reflect_slope_vector_with_elasticity(v, *map::voxel_slope::slope_matrix(1), chopped(0.1));
  ASSERT_TRUE(expected);
  EXPECT_EQ(**sloped, *expected);
  EXPECT_NE(**sloped, **BounceState::reflect_off_ground(v, d(0.1), 0));

  // A ramp without a slope rotation has no reflection of its own.
  const auto unmodelled = BounceState::reflect_off_ground(v, d(0.5), 25);
  ASSERT_TRUE(unmodelled);
  EXPECT_FALSE(*unmodelled);
  const auto fallback = BounceState::reflect_off_ground_or_flat(v, d(0.5), 25);
  ASSERT_TRUE(fallback);
  EXPECT_EQ(*fallback, v3(2, -3, 5));
}

TEST(BounceState, CliffEntryRules) {
  struct Case {
    float old_z;
    float vz;
    float new_z;
    bool expected;
  };
  const Case cases[] = {
      {0, -0.001f, 0.5f, true},    // falling fast yet higher: the first rule
      {0, -0.001f, -1, false},     // falling fast and lower: the second rule
      {0, -0.00025f, 0.5f, true},  // below -0.0002: the first rule
      {0, -0.00025f, -0.5f, false},
      // -0.0002 as a single lies above the double threshold: not the first
      // rule, and the third finds no rise of more than one lepton.
      {0, -0.0002f, 0.5f, false},
      {0, 0, 1.5f, true},  // a rise of more than one lepton
      {0, 0, 1, false},
      {10, 2, 13.5f, true},
      {10, 2, 13, false},
  };
  for (const Case& c : cases) {
    const auto entered = BounceState::enters_cliff_face(f(c.old_z), f(c.vz), f(c.new_z));
    ASSERT_TRUE(entered);
    EXPECT_EQ(*entered, c.expected) << c.old_z << " " << c.vz << " " << c.new_z;
  }
}

TEST(BounceState, QuaternionProductOrderAndScale) {
  struct Case {
    Quaternion a;
    Quaternion b;
    Quaternion expected;
  };
  const Quaternion i{f(1), f(0), f(0), f(0)};
  const Quaternion j{f(0), f(1), f(0), f(0)};
  const Quaternion zero{};
  const Case cases[] = {
      {i, j, {f(0), f(0), f(1), f(0)}},
      {j, i, {f(0), f(0), f(-1), f(0)}},
      // Parts are divided by the sum of the squares, not by its root: 6/36.
      {{f(0), f(0), f(0), f(2)}, {f(0), f(0), f(0), f(3)}, {f(0), f(0), f(0), chopped(1.0 / 6.0)}},
      // A product of zero length comes back as it is.
      {zero, i, {f(0), f(0), f(0), f(0)}},
  };
  for (const Case& c : cases) {
    const auto product = bounce::quaternion_multiply(c.a, c.b);
    ASSERT_TRUE(product);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(native((*product)[k]), native(c.expected[k])) << k;
  }
  const auto bad = bounce::quaternion_multiply({NativeF32Bits::from_bits(0x7FC00000u), f(0), f(0), f(1)}, i);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), NativeX87Error::non_finite_input(X87Format::F32));
}

TEST(BounceState, QuaternionFromAxisAngle) {
  // The axis is cut to unit length; the half angle's sine scales it.
  const auto turn = bounce::quaternion_from_axis_angle(v3(3, 0, 4), f(3.14159265f));
  ASSERT_TRUE(turn);
  EXPECT_NEAR(native((*turn)[0]), 0.6, 1e-3);
  EXPECT_EQ(native((*turn)[1]), 0.0f);
  EXPECT_NEAR(native((*turn)[2]), 0.8, 1e-3);
  EXPECT_NEAR(native((*turn)[3]), 0.0, 1e-3);
  // No turn: the identity, whatever the axis.
  const auto none = bounce::quaternion_from_axis_angle(v3(0, 0, 0), f(0));
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, (Quaternion{f(0), f(0), f(0), f(1)}));
}

TEST(BounceState, InitDrawsTheAxisInOrder) {
  // Draws of 65535 are the zero axis: it stays unnormalised, and the turn
  // gives only the cosine part.
  SimRng zeros = scripted({65535, 65535, 65535});
  const auto still = BounceState::init({1, 2, 16777217}, d(0.5), kGravity, d(0.25), v3(1, 2, 3), d(1.0), zeros);
  ASSERT_TRUE(still);
  EXPECT_EQ(zeros.index_a(), 3) << "three draws";
  EXPECT_EQ(native(still->rotation[0]), 0.0f);
  EXPECT_EQ(native(still->rotation[1]), 0.0f);
  EXPECT_EQ(native(still->rotation[2]), 0.0f);
  EXPECT_NEAR(native(still->rotation[3]), std::cos(0.5), 1e-3);
  EXPECT_EQ(still->orientation_bits(), (Quaternion{f(0), f(0), f(0), f(1)}));
  // The position is stored through singles, truncating.
  EXPECT_EQ(still->position_bits(), v3(1, 2, 16777216));
  EXPECT_EQ(still->velocity_bits(), v3(1, 2, 3));
  EXPECT_EQ(NativeF64Bits(still->angular_velocity_magnitude), d(0.25));

  // The first draw is the axis's z, the third its x.
  SimRng first = scripted({131070, 65535, 65535});
  const auto about_z = BounceState::init({0, 0, 0}, d(0.5), kGravity, d(0), v3(0, 0, 0), d(3.14159265), first);
  ASSERT_TRUE(about_z);
  EXPECT_EQ(native(about_z->rotation[0]), 0.0f);
  EXPECT_EQ(native(about_z->rotation[1]), 0.0f);
  EXPECT_NEAR(native(about_z->rotation[2]), 1.0, 1e-3);
  SimRng third = scripted({65535, 65535, 0});
  const auto about_x = BounceState::init({0, 0, 0}, d(0.5), kGravity, d(0), v3(0, 0, 0), d(3.14159265), third);
  ASSERT_TRUE(about_x);
  EXPECT_NEAR(native(about_x->rotation[0]), -1.0, 1e-3);
  EXPECT_EQ(native(about_x->rotation[2]), 0.0f);
}

TEST(BounceState, ThrowOnFlatGroundBouncesAndComesToRest) {
  FakeTerrain ground;
  SimRng rng(11);
  auto state = BounceState::init({512, 512, 300}, d(0.5), kGravity, d(0), v3(2, 1, 5), d(0.3), rng);
  ASSERT_TRUE(state);
  std::vector<BounceStatus> statuses;
  for (int frame = 0; frame < 400; ++frame) {
    const auto status = state->update(ground);
    ASSERT_TRUE(status) << status.error().message();
    statuses.push_back(*status);
    if (*status == BounceStatus::Bounced) {
      EXPECT_EQ(native(state->position[2]), 0.0f) << "snapped onto the ground, frame " << frame;
      EXPECT_GT(native(state->velocity[2]), 0.0f) << "thrown back up, frame " << frame;
    }
    if (*status == BounceStatus::AtRest) break;
  }
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.front(), BounceStatus::Flying);
  EXPECT_EQ(statuses.back(), BounceStatus::AtRest);
  EXPECT_GE(std::count(statuses.begin(), statuses.end(), BounceStatus::Bounced), 2);
  EXPECT_LT(statuses.size(), 400u);
  // The tumble went on: the attitude left the identity.
  EXPECT_NE(state->orientation_bits(), (Quaternion{f(0), f(0), f(0), f(1)}));
}

TEST(BounceState, FirstBounceHalvesAndReversesTheFall) {
  FakeTerrain ground;
  BounceState s = piece(v3(100, 100, 3), v3(8, 0, -10));
  s.rotation = {f(0.5f), f(-0.25f), f(0.125f), f(1.0f)};
  const auto status = s.update(ground);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, BounceStatus::Bounced);
  EXPECT_EQ(native(s.position[2]), 0.0f);
  EXPECT_EQ(native(s.position[0]), 108.0f);
  // The fall after gravity, reflected and halved.
  const float fallen = native(chopped(-10.0 - 1.39999997615814208984375));
  EXPECT_EQ(s.velocity_bits(), (Vector3{f(4), f(0), chopped(-(static_cast<double>(fallen) * 0.5))}));
  // The tumble reverses.
  EXPECT_EQ(s.rotation_bits(), (Quaternion{f(-0.5f), f(0.25f), f(-0.125f), f(1.0f)}));
}

TEST(BounceState, NearTheGroundOnlyABounceSurfaceStopsTheFlight) {
  struct Case {
    float z;
    bool surface;
    BounceStatus expected;
    bool snapped;
  };
  // Ground 200: a piece 0 to 150 above it flies on unless the cell has a
  // bounce surface; 100 or more below it is not snapped up.
  const Case cases[] = {
      {300, false, BounceStatus::Flying, false}, {300, true, BounceStatus::Bounced, true},
      {360, true, BounceStatus::Flying, false},  {150, false, BounceStatus::Bounced, true},
      {90, false, BounceStatus::Bounced, false},
  };
  for (const Case& c : cases) {
    FakeTerrain terrain;
    terrain.ground = 200;
    terrain.surface = c.surface;
    BounceState s = piece(v3(40, 40, c.z), v3(20, 0, 0));
    const auto status = s.update(terrain);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, c.expected) << c.z;
    const NativeF32Bits fallen = chopped(static_cast<double>(c.z) - 1.39999997615814208984375);
    EXPECT_EQ(s.position[2], BounceFloat(c.snapped ? f(200) : fallen)) << c.z;
  }
}

TEST(BounceState, BridgeDeckLandingAndRising) {
  FakeTerrain bridge;
  bridge.high_bridge = true;
  bridge.deck = 624;
  // From above: lands exactly on the deck and bounces.
  BounceState down = piece(v3(300, 300, 640), v3(0, 0, -30));
  auto status = down.update(bridge);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, BounceStatus::Bounced);
  EXPECT_EQ(native(down.position[2]), 624.0f);
  EXPECT_GT(native(down.velocity[2]), 0.0f);
  // From below: put 20 leptons under the deck and sent back down.
  BounceState up = piece(v3(300, 300, 600), v3(0, 0, 40));
  status = up.update(bridge);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, BounceStatus::Bounced);
  EXPECT_EQ(native(up.position[2]), 604.0f);
  EXPECT_LT(native(up.velocity[2]), 0.0f);
  // Without a known deck it lies 416 above the ground.
  bridge.deck.reset();
  bridge.ground = 10;
  BounceState unknown = piece(v3(300, 300, 440), v3(0, 0, -30));
  status = unknown.update(bridge);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, BounceStatus::Bounced);
  EXPECT_EQ(native(unknown.position[2]), 426.0f);
}

TEST(BounceState, CliffRestoresTheOldMotionAndMirrorsIt) {
  struct Case {
    std::optional<std::uint8_t> direction;
    Vector3 velocity;
  };
  // The piece crosses from a level-0 cell into a level-4 cell whose ground
  // lies above it: the snap lifts it more than a lepton, a cliff entry.
  const Case cases[] = {{6, v3(-10, 0, 0)}, {std::nullopt, v3(20, 0, 0)}};
  for (const Case& c : cases) {
    FakeTerrain cliff;
    cliff.level = [](const LeptonPoint& p) { return p[0] >= 256 ? 4 : 0; };
    cliff.ground_at = [](const LeptonPoint& p) { return p[0] >= 256 ? 416 : 0; };
    cliff.cliff = c.direction;
    BounceState s = piece(v3(250, 128, 380), v3(20, 0, 0));
    const auto status = s.update(cliff);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, BounceStatus::Bounced);
    EXPECT_EQ(s.position_bits(), v3(250, 128, 380)) << "the old position";
    EXPECT_EQ(s.velocity_bits(), c.velocity);
    ASSERT_EQ(cliff.cliff_asks.size(), 1u);
    EXPECT_EQ(cliff.cliff_asks[0].first, (LeptonPoint{270, 128, 416})) << "asked from the new cell";
    EXPECT_EQ(cliff.cliff_asks[0].second, (LeptonPoint{250, 128, 380})) << "towards the old one";
  }
}

TEST(BounceState, RestCountsTheHeightAboveTheGround) {
  FakeTerrain ground;
  // Slow and on the ground: at rest, whatever the frame's status.
  BounceState slow = piece(v3(10, 10, 0), v3(1, 1, 0));
  for (const BounceStatus s : {BounceStatus::Flying, BounceStatus::Bounced}) {
    const auto status = slow.finish_tick(ground, s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, BounceStatus::AtRest);
  }
  // Slow but two leptons up: 2 x 1.4 truncates to 2, still at rest; three
  // up is not.
  BounceState two = piece(v3(10, 10, 2), v3(0, 0, 0));
  EXPECT_EQ(*two.finish_tick(ground, BounceStatus::Flying), BounceStatus::AtRest);
  BounceState three = piece(v3(10, 10, 3), v3(0, 0, 0));
  EXPECT_EQ(*three.finish_tick(ground, BounceStatus::Flying), BounceStatus::Flying);
  // Over a high bridge without a known deck, a height above 415 counts
  // from the deck.
  FakeTerrain bridge;
  bridge.high_bridge = true;
  BounceState on_deck = piece(v3(10, 10, 417), v3(0, 0, 0));
  EXPECT_EQ(*on_deck.finish_tick(bridge, BounceStatus::Bounced), BounceStatus::AtRest);
}

TEST(BounceState, EmulationFailuresComeBackAsErrors) {
  FakeTerrain ground;
  struct Case {
    BounceState state;
    NativeX87Error error;
  };
  BounceState nan_velocity = piece(v3(0, 0, 100), v3(1, 1, 1));
  nan_velocity.velocity[0] = BounceFloat::from_bits(0x7FC00000u);
  BounceState far = piece(v3(3e9f, 0, 100), v3(0, 0, 0));
  BounceState bad_gravity = piece(v3(0, 0, 100), v3(0, 0, 0));
  bad_gravity.gravity = BounceDouble::from_bits(0x7FF0000000000000ull);
  const Case cases[] = {{nan_velocity, NativeX87Error::non_finite_input(X87Format::F32)},
                        {far, NativeX87Error::integer_conversion()},
                        {bad_gravity, NativeX87Error::non_finite_input(X87Format::F64)}};
  for (const Case& c : cases) {
    BounceState s = c.state;
    const auto status = s.update(ground);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), c.error) << status.error().message();
  }
  SimRng rng(3);
  const auto init = BounceState::init({0, 0, 0}, d(0.5), kGravity, d(0), v3(0, 0, 0),
                                      NativeF64Bits::from_bits(0x7FF8000000000000ull), rng);
  ASSERT_FALSE(init);
  EXPECT_EQ(init.error(), NativeX87Error::non_finite_input(X87Format::F64));
}

TEST(BounceState, MeteorLaunch) {
  // w1 = 7 and w2 = -40: offsets -8 and -5, negated by the sign rule; the
  // third draw (13) takes frames off the base.
  SimRng rng = scripted({7, static_cast<std::uint32_t>(-40), 13});
  const auto launch = bounce::meteor_launch({1000, 2000, 0}, 70, d(-3.5), d(15), rng);
  ASSERT_TRUE(launch);
  EXPECT_EQ(rng.index_a(), 3) << "three draws";
  EXPECT_EQ(launch->frames, 57);
  EXPECT_EQ(launch->velocity, v3(5, 8, -3.5f)) << "x from the second word, y from the first";
  EXPECT_EQ(launch->start, (LeptonPoint{1000 - 57 * 5, 2000 - 57 * 8, 199}));
  // No negation when off2 is not below -off1.
  SimRng kept = scripted({20, 29, 0});
  const auto east = bounce::meteor_launch({0, 0, 0}, 70, d(-3.5), d(15), kept);
  ASSERT_TRUE(east);
  EXPECT_EQ(east->velocity, v3(14, 5, -3.5f));
  // The most negative word keeps its sign through the absolute value.
  SimRng lowest = scripted({0x80000000u, 15, 0});
  const auto low = bounce::meteor_launch({0, 0, 0}, 70, d(-3.5), d(15), lowest);
  ASSERT_TRUE(low);
  EXPECT_EQ(low->velocity[1], f(23)) << "-2^31 mod 30 is -8: -23, then negated";

  SimRng seeded(99);
  for (int i = 0; i < 200; ++i) {
    const auto any = bounce::meteor_launch({0, 0, 0}, bounce::kMeteorBaseFrames, d(-3.5), d(15), seeded);
    ASSERT_TRUE(any);
    EXPECT_GE(any->frames, 51);
    EXPECT_LE(any->frames, 70);
    for (std::size_t k = 0; k < 2; ++k) EXPECT_LE(std::fabs(native(any->velocity[k])), 15.0f);
  }
}

TEST(BounceState, MeteorGravityCompensationAndReadOuts) {
  BounceState s = piece(v3(1.9f, -1.9f, 3e9f), v3(0, 0, -3.5f));
  ASSERT_TRUE(s.compensate_meteor_gravity());
  EXPECT_EQ(s.velocity[2], BounceFloat(chopped(-3.5 + 1.39999997615814208984375)));
  EXPECT_EQ(s.position_leptons(), (LeptonPoint{1, -1, std::numeric_limits<std::int32_t>::max()}));
  s.position[0] = BounceFloat::from_bits(0x7FC00000u);
  s.position[1] = BounceFloat::from_bits(0xFF800000u);
  EXPECT_EQ(s.position_leptons(),
            (LeptonPoint{0, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()}));
  const auto rows = s.drawing_matrix();
  ASSERT_TRUE(rows);
  EXPECT_EQ((*rows)[0][0], f(1));
  EXPECT_EQ((*rows)[1][1], f(1));
  EXPECT_EQ((*rows)[2][2], f(1));
  EXPECT_EQ((*rows)[0][1], f(0));
}

TEST(BounceState, HashFoldsInItsOrder) {
  BounceState s = piece(v3(1, 2, 3), v3(4, 5, 6), 0.75);
  s.angular_velocity_magnitude = d(0.125);
  s.orientation = {f(7), f(8), f(9), f(10)};
  s.rotation = {f(11), f(12), f(13), f(14)};
  util::state_hasher::StateHasher expected;
  for (const double v : {0.75, 1.39999997615814208984375, 0.125}) expected.write_u64(std::bit_cast<std::uint64_t>(v));
  for (const float v : {1.0f, 4.0f, 2.0f, 5.0f, 3.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f, 14.0f}) {
    expected.write_u32(std::bit_cast<std::uint32_t>(v));
  }
  util::state_hasher::StateHasher hasher;
  s.hash_bits(hasher);
  EXPECT_EQ(hasher.finish(), expected.finish());
}

TEST(BounceState, SavedRecordRoundTripsAndRefusesNonFiniteValues) {
  BounceState s = piece(v3(1.5f, -2, 300), v3(4, 5, -6), 0.75);
  s.angular_velocity_magnitude = d(0.125);
  s.rotation = {f(0.5f), f(0), f(0), f(0.75f)};
  const auto bytes = save_codec::serialize(s);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 3u * 8 + 14u * 4);
  const auto back = save_codec::deserialize<BounceState>(*bytes);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->value, s);
  const auto json = save_codec::to_json_text(s);
  ASSERT_TRUE(json);
  const auto from_json = save_codec::from_json_text<BounceState>(*json);
  ASSERT_TRUE(from_json) << from_json.error().message();
  EXPECT_EQ(*from_json, s);
  std::string nan_json = *json;
  const std::string gravity_field = "\"gravity\":" + std::to_string(s.gravity.bits());
  ASSERT_NE(nan_json.find(gravity_field), std::string::npos) << nan_json;
  nan_json.replace(nan_json.find(gravity_field), gravity_field.size(),
                   "\"gravity\":" + std::to_string(0x7FF8000000000000ull));
  const auto refused_json = save_codec::from_json_text<BounceState>(nan_json);
  ASSERT_FALSE(refused_json);
  EXPECT_NE(refused_json.error().message().find("a saved bounce value is not a finite number"), std::string::npos);

  struct Broken {
    std::size_t offset;
    std::size_t width;
    std::uint64_t bits;
  };
  // The elasticity, the gravity's infinity, a position's NaN and a
  // rotation's infinity.
  for (const Broken b : {Broken{0, 8, 0x7FF8000000000000ull}, Broken{8, 8, 0xFFF0000000000000ull},
                         Broken{24, 4, 0x7FC00000u}, Broken{76, 4, 0x7F800000u}}) {
    std::vector<std::uint8_t> broken = *bytes;
    for (std::size_t i = 0; i < b.width; ++i) broken[b.offset + i] = static_cast<std::uint8_t>(b.bits >> (8 * i));
    const auto refused = save_codec::deserialize<BounceState>(broken);
    ASSERT_FALSE(refused) << b.offset;
    EXPECT_NE(refused.error().message().find("a saved bounce value is not a finite number"), std::string::npos)
        << refused.error().message();
  }
}

}  // namespace
