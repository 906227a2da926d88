/*
 * Pins down voxel slope tables, slope blends and locomotor matrices against known numbers. Values
 * are passed as float bit patterns, so many checks demand an exact result, while blends and
 * table-based trig get small tolerances. The tests build upwards: table rows and quaternions
 * first, then blended rotations, facings and tilt frames, and at the end the locomotor matrices
 * composed from those parts. Expected matrices are put together from the same lower-level calls,
 * so an error in an early test usually explains failures in later ones.
 */
#include "map/voxel_pose.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "map/voxel_slope.h"
#include "util/native_trig.h"

namespace {

namespace vp = map::voxel_pose;
namespace vs = map::voxel_slope;
using util::native_affine::Matrix4;
using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;

// The bit cast carries the pattern over unchanged, so signed zeros and NaN reach the tested code
// just as written.
NativeF32Bits f32(float v) { return NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(v)); }
float as_float(NativeF32Bits v) { return std::bit_cast<float>(v.bits()); }
NativeF64Bits f64(double v) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v)); }

// Unequal halves expose a mix-up of the two sizes. The forwards lift of 0.5 radians is int(0.479 *
// 20) = 9 with the second half, but would be 4 with the first.
const vp::HalfSizes kHalf{f32(10), f32(20)};
const vp::Tilt kLevel{f32(0), f32(0)};

TEST(VoxelSlope, TablesAndLookups) {
  // Telling entries against the decimals they were rounded from.
  struct Case {
    std::uint8_t slope;
    std::size_t index;
    float value;
  };
  // The twelve entries run as three rows of four, so indices 0, 5 and 10 are the diagonal and
  // index 3 ends the first row.
  const Case cases[] = {
      {1, 0, 0.8719697f},
      {1, 6, 1.19903125e-16f},
      {2, 2, 5.99515626e-17f},
      {3, 4, 0.00153398002f},
      {4, 5, 0.871970773f},
      {4, 1, 0.0f},
      {5, 8, 0.257122159f},
      {9, 8, 0.257122159f},
      {13, 9, -0.346700251f},
      {16, 10, 0.871970773f},
      {8, 3, 0.0f},
      {17, 0, 1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((*vs::slope_matrix(c.slope))[c.index], f32(c.value)) << int{c.slope} << "[" << c.index << "]";
  }
  // Slopes 9 to 12 have the same rows as 5 to 8, which is why cases 5 and 9 above expect the same
  // number.
  for (std::uint8_t s = 9; s <= 12; ++s) EXPECT_EQ(vs::slope_matrix(s), vs::slope_matrix(s - 4));
  // Slopes 17 to 20 still have a row, the flat one. From 21 on the lookup is empty, so callers
  // need their own fallback there.
  for (std::uint8_t s : {0, 17, 18, 19, 20}) EXPECT_EQ(vs::slope_matrix(s), vs::slope_matrix(0));
  EXPECT_EQ(vs::slope_matrix(21), std::nullopt);
  // The components run x, y, z, w. Slope 1 thus turns about the second axis by 2 * asin(0.2534),
  // about 0.512 radians, whose cosine is the 0.872 at index 0 of its matrix.
  EXPECT_EQ(vs::slope_quaternion(1), (vs::Quaternion{f32(0), f32(-0.253382027f), f32(0), f32(0.967366278f)}));
  EXPECT_EQ(vs::slope_quaternion(14)[1], f32(0.179173604f));
  // Where the table lookup would be empty, the 4x4 form falls back to the flat rotation.
  EXPECT_EQ(vp::compute_slope_rotation(25), vp::compute_slope_rotation(0));
  EXPECT_EQ(vp::compute_slope_rotation(0), Matrix4::identity());
  const Matrix4 four = vp::compute_slope_rotation(4);
  EXPECT_EQ(four.at(2, 1), f32(0.489557832f));  // r21 in column 1
  EXPECT_EQ(four.at(3, 3), f32(1));
}

TEST(VoxelSlope, Blend) {
  // Equal slopes give the table's row, not the quaternion's matrix.
  EXPECT_EQ(*vs::blend_matrix(5, 5, f64(0.5)), *vs::slope_matrix(5));
  // The ends of a blend come near the two rows.
  const auto start = vs::blend_matrix(0, 4, f64(0.0));
  const auto end = vs::blend_matrix(0, 4, f64(1.0));
  const auto half = vs::blend_matrix(0, 4, f64(0.5));
  // The loop dereferences these optionals, so the test has to stop here if one of them is empty.
  ASSERT_TRUE(start && end && half);
  // A blend with two different slopes goes through quaternions, so even its ends match the stored
  // rows only within 2e-3.
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_NEAR(as_float((*start)[i]), as_float((*vs::slope_matrix(0))[i]), 2e-3) << i;
    EXPECT_NEAR(as_float((*end)[i]), as_float((*vs::slope_matrix(4))[i]), 2e-3) << i;
  }
  EXPECT_NEAR(as_float((*half)[5]), std::cos(0.256), 2e-3);  // half of the ramp's 0.512 radians
  // Nearly opposite quaternions take the quarter-turn branch: a half blend
  // of w = 1 and w = -1 cancels instead of dividing by the sine of a half turn.
  const vs::Quaternion up{f32(0), f32(0), f32(0), f32(1)};
  const vs::Quaternion down{f32(0), f32(0), f32(0), f32(-1)};
  const auto opposite = vs::quaternion_slerp(up, down, f64(0.5));
  ASSERT_TRUE(opposite);
  // Masking off the sign bit accepts both +0 and -0 as the cancelled result.
  EXPECT_EQ((*opposite)[3].bits() & 0x7FFF'FFFFu, 0u);
  // Identical quaternions scale linearly.
  EXPECT_EQ(vs::quaternion_slerp(up, up, f64(0.25)), up);
}

TEST(VoxelPose, BlendRotation) {
  // The fields are the slope left, the slope entered, the elapsed count and the total. {1, 2, 3,
  // 6} is therefore 3 / 6 = 0.5 of the way from slope 1 to slope 2.
  const vp::VxlSlopeBlend base{1, 2, 1, 0};
  // Totals 0 and 1 divide by 1: the fraction is elapsed.
  EXPECT_EQ(vp::compute_slope_blend_rotation(base), (vp::compute_slope_blend_rotation({1, 2, 1, 1})));
  EXPECT_EQ(vp::compute_slope_blend_rotation(base), vp::slope_matrix_to_mat4(*vs::blend_matrix(1, 2, f64(1.0))));
  EXPECT_EQ(vp::compute_slope_blend_rotation({1, 2, 3, 6}),
            vp::slope_matrix_to_mat4(*vs::blend_matrix(1, 2, f64(0.5))));
  // A slope past the table counts as flat on its side.
  EXPECT_EQ(vp::compute_slope_blend_rotation({21, 5, 2, 4}), (vp::compute_slope_blend_rotation({0, 5, 2, 4})));
  // With the same slope on both sides the fraction 2 / 4 has no effect, and the result is the
  // plain slope rotation.
  EXPECT_EQ(vp::compute_slope_blend_rotation({3, 3, 2, 4}), vp::compute_slope_rotation(3));
}

TEST(VoxelPose, FacingAndTableRotation) {
  struct Case {
    std::uint8_t facing;
    std::int32_t step;
  };
  // The step is the facing minus 8, so facing 8 is step 0 and facing 0 is step -8. Facing 39 gives
  // step 31 and is the last one accepted, as 40 stops the program in the death test below.
  for (const Case c : {Case{0, -8}, Case{8, 0}, Case{31, 23}, Case{39, 31}}) {
    const auto sc = util::native_trig::native_sin_cos_by_step(c.step);
    ASSERT_TRUE(sc);
    EXPECT_EQ(vp::voxel_body_facing(c.facing),
              util::native_affine::rotate_z(Matrix4::identity(), sc->first, sc->second))
        << int{c.facing};
  }
  const auto [s, c] = vp::voxel_table_rotation(f32(0.5f));
  EXPECT_NEAR(as_float(s), std::sin(0.5), 1e-3);
  EXPECT_NEAR(as_float(c), std::cos(0.5), 1e-3);
  // The zero angle has to be exact, unlike 0.5 above, which may be off by up to 1e-3.
  EXPECT_EQ(vp::voxel_table_rotation(f32(0)), (vp::SineCosine{f32(0), f32(1)}));
}

// EXPECT_DEATH runs its statement in a child process and matches the text against what the child
// prints, so rewording a panic message breaks these checks.
TEST(VoxelPoseDeathTest, BrokenInvariants) {
  EXPECT_DEATH(vp::voxel_body_facing(40), "five-bit voxel facing fits native trig table");
  EXPECT_DEATH(vp::voxel_table_rotation(f32(INFINITY)), "finite voxel angle");
  // The frame stops on a NaN sideways angle, although voxel_tilt_applies below answers plainly for
  // NaN. That test is therefore no check for finite angles.
  EXPECT_DEATH(vp::voxel_tilt_frame({f32(NAN), f32(0)}, kHalf), "finite voxel angle");
}

TEST(VoxelPose, TiltTestAndFrame) {
  struct Case {
    float sideways, forwards;
    bool applies;
  };
  // The limit is 0.005 on the absolute angle, inclusive, and one axis is enough. Two angles of
  // 0.0049 do not add up to a tilt, and a NaN counts as no tilt on its own axis.
  const Case cases[] = {{0.005f, 0, true},   {0, -0.005f, true}, {0.0049f, 0.0049f, false},
                        {NAN, 0.006f, true}, {NAN, NAN, false},  {-0.2f, NAN, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(vp::voxel_tilt_applies({f32(c.sideways), f32(c.forwards)}), c.applies) << c.sideways << "," << c.forwards;
  }
  // Forwards 0.5: lift int(sin 0.5 * 20) = 9, pivot x = 20 - int(cos 0.5 * 20) = 3.
  const vp::TiltFrame frame = vp::voxel_tilt_frame({f32(0), f32(0.5f)}, kHalf);
  EXPECT_EQ(frame.lift.at(2, 3), f32(9));
  EXPECT_EQ(frame.lift.at(0, 3), f32(0));
  EXPECT_EQ(frame.pivot.at(0, 3), f32(3));
  EXPECT_EQ(frame.pivot.at(1, 3), f32(0));
  // Backwards and sideways turn the pivot's signs.
  const vp::TiltFrame back = vp::voxel_tilt_frame({f32(0.5f), f32(-0.5f)}, {f32(20), f32(20)});
  // The sum is truncated, not its parts: 9.589 + 9.589 = 19.18 gives 19, while cutting each part
  // first would give 18.
  EXPECT_EQ(back.lift.at(2, 3), f32(19));  // int(2 sin 0.5 * 20)
  EXPECT_EQ(back.pivot.at(0, 3), f32(-3));
  EXPECT_EQ(back.pivot.at(1, 3), f32(-3));
  // A level tilt frame does not move anything.
  const vp::TiltFrame level = vp::voxel_tilt_frame(kLevel, kHalf);
  EXPECT_EQ(level.lift, Matrix4::identity());
}

TEST(VoxelPose, LocomotorPoses) {
  const Matrix4 facing = vp::voxel_body_facing(12);
  // Flat ground without a tilt is the body facing alone.
  const Matrix4 flat = vp::ground_locomotor_matrix(0, std::nullopt, 12, {f32(0.001f), f32(-0.004f)}, kHalf);
  // Comparing as floats lets a zero match a zero of the other sign, which a comparison of bits
  // would reject.
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(as_float(flat.columns[i]), as_float(facing.columns[i])) << i;
  // A blend applies the tilt frame even when level.
  const vp::VxlSlopeBlend blend{0, 4, 1, 2};
  const vp::TiltFrame level = vp::voxel_tilt_frame(kLevel, kHalf);
  const Matrix4 s = vp::compute_slope_blend_rotation(blend);
  // The order is lift, slope, facing, pivot. Matrix products do not commute, so moving a factor
  // changes the pose.
  const auto expected = util::native_affine::matrix_product(
      *util::native_affine::matrix_product(*util::native_affine::matrix_product(level.lift, s), facing), level.pivot);
  // The slope argument 9 leaves no trace in the expected matrix: a given blend replaces it.
  EXPECT_EQ(vp::ground_locomotor_matrix(9, blend, 12, kLevel, kHalf), *expected);
  // Slopes past 16 are flat.
  EXPECT_EQ(vp::ground_locomotor_matrix(19, std::nullopt, 12, kLevel, kHalf),
            vp::ground_locomotor_matrix(0, std::nullopt, 12, kLevel, kHalf));

  // Negative zero counts as no rotation too.
  EXPECT_EQ(vp::normal_fly_locomotor_matrix(12, f32(-0.0f), f32(0)), facing);
  const auto [ps, pc] = vp::voxel_table_rotation(f32(0.3f));
  const auto [rs, rc] = vp::voxel_table_rotation(f32(-0.2f));
  using util::native_affine::rotate_x;
  using util::native_affine::rotate_y;
  // Normal flight turns about y first and then about x, while a crash turns about x first. The
  // inequality below fails if the two orders are ever merged.
  EXPECT_EQ(vp::normal_fly_locomotor_matrix(12, f32(0.3f), f32(-0.2f)), rotate_x(rotate_y(facing, ps, pc), rs, rc));
  EXPECT_EQ(vp::crash_fly_locomotor_matrix(12, {f32(-0.2f), f32(0.3f)}), rotate_y(rotate_x(facing, rs, rc), ps, pc));
  EXPECT_NE(vp::normal_fly_locomotor_matrix(12, f32(0.3f), f32(-0.2f)),
            vp::crash_fly_locomotor_matrix(12, {f32(-0.2f), f32(0.3f)}));
  // The tunnel pose has only the turn about y on top of the facing.
  EXPECT_EQ(vp::tunnel_locomotor_matrix(12, f32(0.3f)), rotate_y(facing, ps, pc));
}

}  // namespace
