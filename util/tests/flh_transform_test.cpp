/*
 * Pins exact results for turning a quaternion into rotation rows and integer offsets into world
 * deltas. Inputs are raw 32-bit float patterns and comparisons are exact, so a change of rounding
 * fails a test. Angles are integers with 16384 as a quarter turn, and the basis selector picks how
 * an offset is rotated.
 */
#include "util/flh_transform.h"

#include <gtest/gtest.h>

#include <bit>

#include "util/native_quaternion.h"

namespace {

using util::native_x87::NativeF32Bits;
using util::native_x87::NativeX87Error;
using util::native_x87::X87Format;

NativeF32Bits f(float v) { return NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(v)); }

// Converts one row back to floats for comparison with literals; -0 equals 0 in that comparison, so
// the sign of a zero is not checked.
std::array<float, 4> row(const util::native_quaternion::RotationRows& rows, int r) {
  std::array<float, 4> out{};
  for (int c = 0; c < 4; ++c)
    out[static_cast<std::size_t>(c)] =
        std::bit_cast<float>(rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)].bits());
  return out;
}

TEST(NativeQuaternion, RotationRows) {
  using util::native_quaternion::quaternion_to_matrix;
  using R = std::array<float, 4>;
  auto identity = quaternion_to_matrix({f(0), f(0), f(0), f(1)});
  ASSERT_TRUE(identity);
  EXPECT_EQ(row(*identity, 0), (R{1, 0, 0, 0}));
  EXPECT_EQ(row(*identity, 1), (R{0, 1, 0, 0}));
  EXPECT_EQ(row(*identity, 2), (R{0, 0, 1, 0}));
  auto cycle = quaternion_to_matrix({f(0.5f), f(0.5f), f(0.5f), f(0.5f)});
  ASSERT_TRUE(cycle);
  EXPECT_EQ(row(*cycle, 0), (R{0, 0, 1, 0}));
  EXPECT_EQ(row(*cycle, 1), (R{1, 0, 0, 0}));
  EXPECT_EQ(row(*cycle, 2), (R{0, 1, 0, 0}));
  float h = 0.7071067690849304f;
  auto about_x = quaternion_to_matrix({f(h), f(0), f(0), f(h)});
  ASSERT_TRUE(about_x);
  // The float h is slightly below the root of 1/2, so the diagonal is not zero. About x it is
  // 2^-24, the gap between 1 and the float below it; about z it is about 3.42e-8, the value of 1 -
  // 2*h*h before 2*h*h is rounded to a float.
  EXPECT_EQ((*about_x)[1][1].bits(), 0x33800000u);
  EXPECT_EQ((*about_x)[2][2].bits(), 0x33800000u);
  EXPECT_EQ(row(*about_x, 1)[2], -0.9999999403953552f);
  EXPECT_EQ(row(*about_x, 2)[1], 0.9999999403953552f);
  auto about_z = quaternion_to_matrix({f(0), f(0), f(h), f(h)});
  ASSERT_TRUE(about_z);
  EXPECT_EQ((*about_z)[0][0].bits(), 0x331302AEu);
  EXPECT_EQ((*about_z)[1][1].bits(), 0x331302AEu);
  EXPECT_EQ(quaternion_to_matrix({f(0), NativeF32Bits::from_bits(0x7FC00000), f(0), f(1)}).error(),
            NativeX87Error::non_finite_input(X87Format::F32));
  // The square of 2^64 is 2^128, just past the float range. The same size in w passes below,
  // because the diagonal needs no square of w.
  EXPECT_EQ(quaternion_to_matrix({f(0), f(0x1p64f), f(0), f(0)}).error(),
            NativeX87Error::store_overflow(X87Format::F32));
  auto big_w = quaternion_to_matrix({f(0), f(0), f(0), f(0x1p64f)});
  ASSERT_TRUE(big_w);
  EXPECT_EQ(row(*big_w, 0), (R{1, 0, 0, 0}));
}

TEST(FlhTransform, FireCoordinates) {
  using util::flh_transform::FlhBasis;
  using util::flh_transform::native_flh_world_delta_xyz;
  using O = util::flh_transform::Offset;
  std::array<NativeF32Bits, 3> none{};
  FlhBasis absolute{2, {}};
  // At 16384 forward points along +x, at 0 along -y. The second offset is negated into world y
  // unless the flag mirrors it, as in the next case.
  EXPECT_EQ(native_flh_world_delta_xyz(100, 50, 20, none, {16384, 0, 0}, false, absolute), (O{100, -50, 20}));
  EXPECT_EQ(native_flh_world_delta_xyz(100, 50, 20, none, {16384, 0, 0}, true, absolute), (O{100, 50, 20}));
  EXPECT_EQ(native_flh_world_delta_xyz(100, 0, 0, none, {0, 0, 0}, false, absolute), (O{0, -100, 0}));
  FlhBasis body{0, {}};
  EXPECT_EQ(native_flh_world_delta_xyz(100, 0, 0, {f(10), f(0), f(0)}, {16384, 0, 0}, false, body), (O{99, -10, 0}));
  // A pose matrix basis: the identity pose with facing A relative to B.
  FlhBasis pose{1, util::native_affine::Matrix4::identity()};
  // The two equal angles cancel, so the identity pose leaves forward on +x.
  EXPECT_EQ(native_flh_world_delta_xyz(100, 0, 0, none, {16384, 16384, 0}, false, pose), (O{100, 0, 0}));
  // INT32_MIN has no positive int32 counterpart, so negating it must give INT32_MIN again.
  EXPECT_EQ(native_flh_world_delta_xyz(0, INT32_MIN, 0, none, {16384, 0, 0}, true, absolute), (O{0, INT32_MIN, 0}));
}

TEST(FlhTransform, BuildingBarrels) {
  using util::flh_transform::native_building_barrel_world_delta;
  using O = util::flh_transform::Offset;
  EXPECT_EQ(native_building_barrel_world_delta({0, 0, 0}, {0, 0, 0}, {100, 0, 0}, 16384, 16384), (O{100, 0, 0}));
  // The last angle is the elevation: 16384 is level and 0 points straight up, here with 99 instead
  // of 100.
  EXPECT_EQ(native_building_barrel_world_delta({0, 0, 0}, {0, 0, 0}, {100, 0, 0}, 16384, 0), (O{0, 0, 99}));
  EXPECT_EQ(native_building_barrel_world_delta({10, 20, 30}, {0, 0, 0}, {0, 0, 0}, 0, 0), (O{10, -20, 30}));
}

}  // namespace
